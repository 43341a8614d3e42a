#include "client/liveauction/LiveEventBids.h"

#include <algorithm>

size_t TLiveEventBids::ColumnOf(const TLiveEventAttendee* attendee) {
  if (attendee == FLastAttendee && FLastColumn != SIZE_MAX) return FLastColumn;
  const auto [it, added] = FColumnOf.try_emplace(attendee, FAttendeeColumns.size());
  if (added) {
    FAttendeeColumns.push_back(attendee);
    FGrid.emplace_back();
  }
  FLastAttendee = attendee;
  FLastColumn = it->second;
  return it->second;
}

size_t TLiveEventBids::RowOf(const TLiveEventBidValue* bidValue) {
  if (bidValue == FLastBidValue && FLastRow != SIZE_MAX) return FLastRow;
  // An event has few bid values: a look along the rows beats hashing.
  if (FBidValueRows.size() <= 16) {
    for (size_t row = 0; row < FBidValueRows.size(); ++row)
      if (FBidValueRows[row] == bidValue) {
        FLastBidValue = bidValue;
        FLastRow = row;
        return row;
      }
  }
  const auto [it, added] = FRowOf.try_emplace(bidValue, FBidValueRows.size());
  if (added) FBidValueRows.push_back(bidValue);
  FLastBidValue = bidValue;
  FLastRow = it->second;
  return it->second;
}

std::vector<TLiveEventBid*>& TLiveEventBids::CellOf(const TLiveEventAttendee* attendee,
                                                    const TLiveEventBidValue* bidValue) {
  const size_t row = RowOf(bidValue);
  const size_t column = ColumnOf(attendee);
  auto& cells = FGrid[column];
  // A column grows to the rows when one of its cells is first asked for.
  if (cells.size() <= row) cells.resize(FBidValueRows.size());
  return cells[row];
}

TLiveEventBid* TLiveEventBids::AddBid(int number, TLiveEventAttendee* attendee, TLiveEventBidValue* bidValue,
                                      TDateTime bidTime, Extended amount, TLiveEventBidValueUnit* bidValueUnit,
                                      TLiveEventBidUnit* bidUnit) {
  std::vector<TLiveEventBid*>& cell = CellOf(attendee, bidValue);
  TLiveEventBid* raw = &FBids.emplace_back();
  raw->SetNumber(number);
  raw->SetAttendee(attendee);
  raw->SetBidValue(bidValue);
  raw->SetBidTime(bidTime);
  raw->SetAmount(amount);
  raw->SetBidValueUnit(bidValueUnit);
  raw->SetBidUnit(bidUnit);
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
  const auto& cells = FGrid[ColumnOf(attendee)];
  for (const auto& cell : cells) list.insert(list.end(), cell.begin(), cell.end());
}

void TLiveEventBids::Clear() {
  FLastAttendee = nullptr;
  FLastColumn = SIZE_MAX;
  FLastBidValue = nullptr;
  FLastRow = SIZE_MAX;
  FGrid.clear();
  FAttendeeColumns.clear();
  FColumnOf.clear();
  FBidValueRows.clear();
  FRowOf.clear();
  FByNumber.clear();
  FBids.clear();
}
