#include "client/liveauction/LiveEventBids.h"

#include <algorithm>

size_t TLiveEventBids::ColumnOf(const TLiveEventAttendee* attendee) {
  const auto [it, added] = FColumnOf.try_emplace(attendee, FAttendeeColumns.size());
  if (added) FAttendeeColumns.push_back(attendee);
  return it->second;
}

size_t TLiveEventBids::RowOf(const TLiveEventBidValue* bidValue) {
  const auto [it, added] = FRowOf.try_emplace(bidValue, FBidValueRows.size());
  if (added) {
    FBidValueRows.push_back(bidValue);
    FGrid.emplace_back();
  }
  return it->second;
}

std::vector<TLiveEventBid*>& TLiveEventBids::CellOf(const TLiveEventAttendee* attendee,
                                                    const TLiveEventBidValue* bidValue) {
  const size_t row = RowOf(bidValue);
  const size_t column = ColumnOf(attendee);
  auto& cells = FGrid[row];
  // Rows grow to the columns when a cell is first asked for.
  if (cells.size() <= column) cells.resize(FAttendeeColumns.size());
  return cells[column];
}

TLiveEventBid* TLiveEventBids::AddBid(int number, TLiveEventAttendee* attendee, TLiveEventBidValue* bidValue,
                                      TDateTime bidTime, Extended amount, TLiveEventBidValueUnit* bidValueUnit,
                                      TLiveEventBidUnit* bidUnit) {
  auto bid = std::make_unique<TLiveEventBid>();
  bid->SetNumber(number);
  bid->SetAttendee(attendee);
  bid->SetBidValue(bidValue);
  bid->SetBidTime(bidTime);
  bid->SetAmount(amount);
  bid->SetBidValueUnit(bidValueUnit);
  bid->SetBidUnit(bidUnit);
  std::vector<TLiveEventBid*>& cell = CellOf(attendee, bidValue);
  TLiveEventBid* raw = bid.get();
  FBids.push_back(std::move(bid));
  FByNumber.try_emplace(number, raw);
  // Before the first bid with a higher number, after those with an equal one.
  const auto at = std::upper_bound(cell.begin(), cell.end(), number,
                                   [](int n, const TLiveEventBid* b) { return n < b->GetNumber(); });
  cell.insert(at, raw);
  return raw;
}

TLiveEventBid* TLiveEventBids::LatestBid(const TLiveEventAttendee* attendee, const TLiveEventBidValue* bidValue) {
  const std::vector<TLiveEventBid*>& cell = CellOf(attendee, bidValue);
  return cell.empty() ? nullptr : cell.back();
}

TLiveEventBid* TLiveEventBids::FindBid(int number) const {
  const auto found = FByNumber.find(number);
  if (found == FByNumber.end()) throw EStringListError(Format(SListIndexError, {-1}));
  return found->second;
}

const std::vector<TLiveEventBid*>& TLiveEventBids::GetCell(const TLiveEventAttendee* attendee,
                                                           const TLiveEventBidValue* bidValue) {
  return CellOf(attendee, bidValue);
}

void TLiveEventBids::GetBids(const TLiveEventAttendee* attendee, const TLiveEventBidValue* bidValue,
                             std::vector<TLiveEventBid*>& list) {
  const std::vector<TLiveEventBid*>& cell = CellOf(attendee, bidValue);
  list.insert(list.end(), cell.begin(), cell.end());
}

void TLiveEventBids::GetBidsOfAttendee(const TLiveEventAttendee* attendee, std::vector<TLiveEventBid*>& list) {
  const size_t column = ColumnOf(attendee);
  for (const auto& cells : FGrid)
    if (column < cells.size()) list.insert(list.end(), cells[column].begin(), cells[column].end());
}

void TLiveEventBids::Clear() {
  FGrid.clear();
  FAttendeeColumns.clear();
  FColumnOf.clear();
  FBidValueRows.clear();
  FRowOf.clear();
  FByNumber.clear();
  FBids.clear();
}
