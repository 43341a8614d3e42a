#pragma once
// The store of all bids of an event: found by number, and by attendee and bid value in cells
// that hold one attendee's bids on one bid value in number order.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "client/liveauction/LiveEvent.h"

class TLiveEventBids : public TLiveEventObject {
public:
  TLiveEventBids() = default;

  // Creates the bid and files it after the bids of its cell with a lower or equal number.
  TLiveEventBid* AddBid(int number, TLiveEventAttendee* attendee, TLiveEventBidValue* bidValue,
                        TDateTime bidTime, Extended amount, TLiveEventBidValueUnit* bidValueUnit,
                        TLiveEventBidUnit* bidUnit);
  // The highest-numbered bid of the cell, or none.
  // Inline: every variable read of an evaluation comes here.
  TLiveEventBid* LatestBid(const TLiveEventAttendee* attendee, const TLiveEventBidValue* bidValue) {
    const size_t row = RowOf(bidValue);
    const size_t column = ColumnOf(attendee);
    return FLatest[column * FBidValueRows.size() + row];
  }
  // For evaluations that read many cells of one attendee: a bid value's row (made when it is
  // new), and the latest bids of an attendee's cells by row (its column made when it is new).
  // Row numbers hold while RowsStamp stays as it is; the cells only until the next bid or new
  // row or column.
  size_t RowNumber(const TLiveEventBidValue* bidValue) { return RowOf(bidValue); }
  uint64_t RowsStamp() const { return FRowsStamp; }
  TLiveEventBid* const* LatestBidsOf(const TLiveEventAttendee* attendee) {
    const size_t column = ColumnOf(attendee);
    return FLatest.data() + column * FBidValueRows.size();
  }
  // Requires an existing number; any other is the list-index error. Of equal numbers, the
  // first added.
  TLiveEventBid* FindBid(int number) const;
  // The cell's bids in number order.
  const std::vector<TLiveEventBid*>& GetCell(const TLiveEventAttendee* attendee, const TLiveEventBidValue* bidValue);
  void GetBids(const TLiveEventAttendee* attendee, const TLiveEventBidValue* bidValue,
               std::vector<TLiveEventBid*>& list);
  // For every bid value in the order its row was made, the attendee's bids in number order.
  void GetBidsOfAttendee(const TLiveEventAttendee* attendee, std::vector<TLiveEventBid*>& list);
  int Count() const { return static_cast<int>(FBids.size()); }
  void Clear();

private:
  // Asking for an attendee or bid value not seen yet makes its column or row.
  size_t ColumnOf(const TLiveEventAttendee* attendee) {
    if (attendee != nullptr) {
      const size_t column = attendee->FBidsColumn;
      if (column < FAttendeeColumns.size() && FAttendeeColumns[column] == attendee) return column;
    }
    return FindColumn(attendee);
  }
  size_t RowOf(const TLiveEventBidValue* bidValue) {
    const TRowHint& hint = FRowHints[RowHintOf(bidValue)];
    if (hint.BidValue == bidValue && bidValue) return hint.Row;
    return FindRow(bidValue);
  }
  size_t FindColumn(const TLiveEventAttendee* attendee);
  size_t FindRow(const TLiveEventBidValue* bidValue);
  std::vector<TLiveEventBid*>& CellOf(const TLiveEventAttendee* attendee, const TLiveEventBidValue* bidValue);

  std::vector<const TLiveEventAttendee*> FAttendeeColumns;
  // Columns by address, for an attendee whose own column number belongs to another store (or to
  // none): asked once per attendee while he stays in this store.
  std::unordered_map<const TLiveEventAttendee*, size_t> FColumnOf;
  std::vector<const TLiveEventBidValue*> FBidValueRows;
  std::unordered_map<const TLiveEventBidValue*, size_t> FRowOf;
  std::deque<TLiveEventBid> FBids;  // in the order of addition, side by side in memory
  std::unordered_map<int, TLiveEventBid*> FByNumber;
  // Kept by column, so that one attendee's cells lie together; rows are in creation order.
  std::vector<std::vector<std::vector<TLiveEventBid*>>> FGrid;  // [column][row]
  // The last bid of every cell side by side, [column * rows + row]: what evaluations read most.
  std::vector<TLiveEventBid*> FLatest;
  // Rows asked for lately, by a hash of the bid value's address: the evaluation goes through the
  // bid values of a formula for every attendee in turn. Rows are only added (or all cleared), so
  // a hint stays true.
  struct TRowHint {
    const TLiveEventBidValue* BidValue = nullptr;
    size_t Row = 0;
  };
  static constexpr size_t RowHintCount = 32;
  static size_t RowHintOf(const TLiveEventBidValue* bidValue) {
    // Fibonacci hashing of the address without its alignment bits.
    return static_cast<size_t>(((reinterpret_cast<uintptr_t>(bidValue) >> 4) * 0x9E3779B97F4A7C15ull) >> 59);
  }
  std::array<TRowHint, RowHintCount> FRowHints{};
  uint64_t FRowsStamp = 0;  // changes when a row is made or all are cleared
};
