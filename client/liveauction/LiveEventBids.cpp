/*
 * Keeps each bid in a deque and points to it from a hash by number and from a grid of cells, one
 * column per attendee and one row per bid value. Columns and rows are made the first time they are
 * asked for, so even a read can grow the store. FLatest repeats the last bid of each cell in one
 * flat array whose stride is the row count, so it must be reshaped whenever the grid gains a
 * column or a row.
 */
#include "client/liveauction/LiveEventBids.h"

#include <algorithm>

size_t TLiveEventBids::FindColumn(const TLiveEventAttendee* attendee) {
  const auto [it, added] = FColumnOf.try_emplace(attendee, FAttendeeColumns.size());
  if (added) {
    FAttendeeColumns.push_back(attendee);
    FGrid.emplace_back();
    // A new column goes at the end, so existing offsets hold: with 3 rows, a third column takes
    // FLatest from 6 to 9 entries.
    FLatest.resize(FLatest.size() + FBidValueRows.size(), nullptr);
  }
  // Remembering the column on the attendee lets ColumnOf skip the hash next time; a null attendee
  // has a column too, but is looked up here each time.
  if (attendee != nullptr) attendee->FBidsColumn = it->second;
  return it->second;
}

size_t TLiveEventBids::FindRow(const TLiveEventBidValue* bidValue) {
  TRowHint& hint = FRowHints[RowHintOf(bidValue)];
  const auto [it, added] = FRowOf.try_emplace(bidValue, FBidValueRows.size());
  if (added) {
    // Every column's latest bids move to the longer stride.
    const size_t rows = FBidValueRows.size();
    // The stride changes, so entries must move: going from 2 to 3 rows, column 1 row 0 shifts from
    // index 2 to index 3.
    std::vector<TLiveEventBid*> latest(FAttendeeColumns.size() * (rows + 1), nullptr);
    for (size_t column = 0; column < FAttendeeColumns.size(); ++column)
      std::copy_n(FLatest.begin() + static_cast<ptrdiff_t>(column * rows), rows,
                  latest.begin() + static_cast<ptrdiff_t>(column * (rows + 1)));
    FLatest = std::move(latest);
    FBidValueRows.push_back(bidValue);
    ++FRowsStamp;
  }
  hint = {bidValue, it->second};
  return it->second;
}

std::vector<TLiveEventBid*>& TLiveEventBids::CellOf(const TLiveEventAttendee* attendee,
                                                    const TLiveEventBidValue* bidValue) {
  const size_t row = RowOf(bidValue);
  const size_t column = ColumnOf(attendee);
  // Taken only after ColumnOf, which may append to FGrid and so move its columns.
  auto& cells = FGrid[column];
  // A column grows to the rows when one of its cells is first asked for.
  if (cells.size() <= row) cells.resize(FBidValueRows.size());
  return cells[row];
}

TLiveEventBid* TLiveEventBids::AddBid(int number, TLiveEventAttendee* attendee, TLiveEventBidValue* bidValue,
                                      TDateTime bidTime, Extended amount, TLiveEventBidValueUnit* bidValueUnit,
                                      TLiveEventBidUnit* bidUnit) {
  std::vector<TLiveEventBid*>& cell = CellOf(attendee, bidValue);
  // A deque does not move its elements when it grows at the end, so the pointers in the cells and
  // in FByNumber stay valid.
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
  const size_t row = RowOf(bidValue);
  const size_t column = ColumnOf(attendee);
  // Takes the cell's end, not the new bid: number 5 added after number 7 leaves 7 the latest.
  FLatest[column * FBidValueRows.size() + row] = cell.back();
  return raw;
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
  // Row numbers start again from 0, so an old hint would name a wrong row.
  FRowHints = {};
  ++FRowsStamp;
  FGrid.clear();
  FLatest.clear();
  FAttendeeColumns.clear();
  FColumnOf.clear();
  FBidValueRows.clear();
  FRowOf.clear();
  FByNumber.clear();
  FBids.clear();
}
