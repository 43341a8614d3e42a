#include "client/liveauction/BidderValueList.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

#include "client/liveauction/LiveEventBids.h"

void ClearBidderValue(TBidderValue& record) {
  record.Valid = false;
  record.AttendeeId.clear();
  record.BidNumber = 0;
  record.Value = 0;
}

int TBidderValueList::Add(const TBidderValue& record) {
  FItems.push_back(record);
  return Count() - 1;
}

TBidderValue TBidderValueList::GetValue(int index) const {
  if (index < 0 || index >= Count()) throw EListError(Format(SListIndexError, {index}));
  return FItems[static_cast<size_t>(index)];
}

std::vector<TDateTime> TBidderValueList::BidTimes() {
  std::vector<TDateTime> times(FItems.size(), 0.0);
  FMissingBids.clear();
  TLiveEventBids& bids = FEvent->GetBids();
  for (size_t i = 0; i < FItems.size(); ++i) {
    const int number = FItems[i].BidNumber;
    if (number == 0) continue;
    try {
      times[i] = bids.FindBid(number)->GetBidTime();
    } catch (const EListError&) {
      // One lost bid must not keep the lot's other bidders from their places.
      times[i] = std::numeric_limits<TDateTime>::infinity();
      FMissingBids.push_back(number);
    }
  }
  return times;
}

namespace {

// Sorts items by after (a, b): whether a must come after b. Ascending keeps equal neighbours in
// order (a stable sort); descending swaps whenever a need not come after b, as a bubble sort
// with the decision turned round does, equal neighbours included. The keys are read before
// anything moves, so no comparison raises half-way.
template <class After>
void SortItems(std::vector<TBidderValue>& items, bool ascending, After after) {
  std::vector<size_t> order(items.size());
  std::iota(order.begin(), order.end(), size_t{0});
  if (ascending) {
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return after(b, a); });
  } else {
    for (size_t pass = 0; pass < order.size(); ++pass)
      for (size_t i = 0; i + 1 < order.size(); ++i)
        if (!after(order[i], order[i + 1])) std::swap(order[i], order[i + 1]);
  }
  std::vector<TBidderValue> sorted;
  sorted.reserve(items.size());
  for (const size_t i : order) sorted.push_back(std::move(items[i]));
  items = std::move(sorted);
}

void CheckDirection(int direction, size_t count) {
  if (count >= 2 && direction != 0 && direction != 1) throw EQuarnelError(LiteralText(SInvalidBidDirection));
}

}  // namespace

void TBidderValueList::SortByBidNumber(bool ascending) {
  SortItems(FItems, ascending, [this](size_t a, size_t b) { return FItems[a].BidNumber > FItems[b].BidNumber; });
}

void TBidderValueList::SortByBidTime(bool ascending) {
  if (FItems.size() < 2) return;
  const std::vector<TDateTime> times = BidTimes();
  SortItems(FItems, ascending, [&times](size_t a, size_t b) { return times[a] > times[b]; });
}

void TBidderValueList::SortByValue(int direction, bool ascending) {
  CheckDirection(direction, FItems.size());
  // Exact comparison: ties are broken by the earlier sorts, not by a tolerance.
  if (direction == 0)
    SortItems(FItems, ascending, [this](size_t a, size_t b) { return FItems[a].Value > FItems[b].Value; });
  else
    SortItems(FItems, ascending, [this](size_t a, size_t b) { return FItems[a].Value < FItems[b].Value; });
}

void TBidderValueList::Sort(int direction) {
  if (FItems.size() < 2) return;
  // One sort on the three keys gives what the three stable sorts in a row give: the value
  // decides, the bid time breaks its ties, the bid number breaks those, and the place in the
  // list the rest, which makes it stable without a buffer. The keys are sorted side by side
  // and the records moved into place once.
  const std::vector<TDateTime> times = BidTimes();
  struct TKey {
    Extended Value;
    TDateTime Time;
    int BidNumber;
    uint32_t Index;
  };
  std::vector<TKey> keys(FItems.size());
  for (size_t i = 0; i < FItems.size(); ++i) {
    const TBidderValue& item = FItems[i];
    keys[i] = {item.Value, times[i], item.BidNumber, static_cast<uint32_t>(i)};
  }
  // The bid times are looked up before the direction is checked, as the sorts in a row do.
  CheckDirection(direction, FItems.size());
  const bool lowerFirst = direction == 0;
  std::sort(keys.begin(), keys.end(), [lowerFirst](const TKey& x, const TKey& y) {
    // A value that is not a number goes last, so that the order stays a strict one.
    const bool xNaN = std::isnan(x.Value);
    const bool yNaN = std::isnan(y.Value);
    if (xNaN != yNaN) return yNaN;
    if (!xNaN && x.Value != y.Value) return lowerFirst ? x.Value < y.Value : x.Value > y.Value;
    if (x.Time != y.Time) return x.Time < y.Time;
    if (x.BidNumber != y.BidNumber) return x.BidNumber < y.BidNumber;
    return x.Index < y.Index;
  });
  // Place i takes the record from keys[i].Index, one cycle of the permutation at a time.
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].Index == i) continue;
    TBidderValue held = std::move(FItems[i]);
    size_t place = i;
    for (;;) {
      const size_t from = keys[place].Index;
      keys[place].Index = static_cast<uint32_t>(place);
      if (from == i) {
        FItems[place] = std::move(held);
        break;
      }
      FItems[place] = std::move(FItems[from]);
      place = from;
    }
  }
}
