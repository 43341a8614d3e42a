#pragma once
// Bidder values of one lot and their ranking: best value first, then the earlier contributing
// bid, then the lower bid number.

#include <string>
#include <vector>

#include "client/liveauction/LiveEventNumbers.h"

class TLiveEvent;

inline constexpr const char* SInvalidBidDirection = "_CInvalidBidDirection|Invalid bid direction";

struct TBidderValue {
  bool Valid = false;
  std::string AttendeeId;
  // The highest number among the attendee's bids that went into the value; 0 for defaults only.
  int BidNumber = 0;
  Extended Value = 0;
};

void ClearBidderValue(TBidderValue& record);

class TBidderValueList {
public:
  explicit TBidderValueList(TLiveEvent& event) : FEvent(&event) {}
  virtual ~TBidderValueList() = default;

  virtual int Add(const TBidderValue& record);
  // The ranking for a lot's bid direction: 0 lower values are better, 1 higher values are better;
  // any other direction raises "Invalid bid direction" once two entries are compared.
  virtual void Sort(int direction);

  void Clear() { FItems.clear(); }
  int Count() const { return static_cast<int>(FItems.size()); }
  TBidderValue GetValue(int index) const;
  // Stable sorts; ascending false turns each decision round, as the engine never asks.
  void SortByValue(int direction, bool ascending);
  void SortByBidNumber(bool ascending);
  void SortByBidTime(bool ascending);
  // The bid numbers of entries whose bid the event's store lacks, found by the last sort that
  // looked up bid times. Such an entry still ranks by its value, after the others among equals;
  // the rest of the lot is ranked as usual.
  const std::vector<int>& MissingBids() const { return FMissingBids; }

private:
  // The bid time of an entry: that of its bid, 0 for an entry from defaults only, and after
  // every time for a bid the store lacks (noted in FMissingBids).
  std::vector<TDateTime> BidTimes();
  TLiveEvent* FEvent;
  std::vector<TBidderValue> FItems;
  std::vector<int> FMissingBids;
};
