#pragma once
// What a buyer does to a running live event from the main window: pausing and resuming it,
// correcting its bid history (one management object that the service fills and that goes back
// whole on Finish) and placing a proxy bid for an attendee of a Dutch auction. The mediators hold
// the logic of the bid windows, so they are tested without any window.

#include <memory>
#include <string>
#include <vector>

#include "client/core/UnitQVMediator.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/liveauction/UnitQVLiveEvent.h"

inline constexpr const char* LiveEventBidsTextNamespace = "TMediatorQVLiveEventBids";
inline constexpr const char* LiveEventBidPropertiesTextNamespace = "TMediatorQVLiveEventBidProperties";
inline constexpr const char* DutchProxyBidTextNamespace = "TMediatorQVDutchProxyBidProperties";
inline constexpr const char* SLiveEventNoBidders = "_CNoBidders|(no qualified bidders)";
inline constexpr const char* SLiveEventSelectAttendee = "_CSelectAttendee|(select an attendee first)";
inline constexpr const char* SLiveEventNoLots = "_CNoLots|(no lots for this attendee)";
inline constexpr const char* SLiveEventFormatLotDisplay = "_CFormatLotDisplay|%s %d: %s";
inline constexpr const char* SLiveEventLotDisplayLot = "_CLotDisplayLot|Lot";
// The attendee's permission to bid.
inline constexpr int LiveEventBidPermission = 1205;

// ---- Pause and resume --------------------------------------------------------------------------

class TQVPauseLiveEvent : public TQVDataObject {
  QV_DATA_OBJECT(TQVPauseLiveEvent, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVForeignIDProperty& GetLiveEventID() { return GetPropertyNoDefault<TQVForeignIDProperty>("liveeventid"); }
};

class TQVResumeLiveEvent : public TQVDataObject {
  QV_DATA_OBJECT(TQVResumeLiveEvent, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVForeignIDProperty& GetLiveEventID() { return GetPropertyNoDefault<TQVForeignIDProperty>("liveeventid"); }
};

// Sends the pause (or resume) request for the live event. Nothing changes locally: the state
// arrives with the next polled event. The session's errors pass through.
void SendLiveEventPause(TQuarnelServer& server, const std::string& liveEventId, bool pause);

// ---- Bid management ----------------------------------------------------------------------------

class TQVLiveEventBidManagement : public TQVDataObject {
  QV_DATA_OBJECT(TQVLiveEventBidManagement, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void ClearCache() override;
  TQVForeignIDProperty& GetLiveEventID() { return GetPropertyNoDefault<TQVForeignIDProperty>("liveeventid"); }
  TQVLiveEventBidList& GetBids();
  TQVLiveEventBid& AddBid();
  // A bid not saved yet leaves the list and the element; a saved one is flagged isdeleted.
  void DeleteBid(TQVLiveEventBid& bid);

private:
  std::unique_ptr<TQVLiveEventBidList> FBids;
};

class TMediatorQVLiveEventBids : public TQVMediator {
public:
  // Requests the event's bids from the service.
  TMediatorQVLiveEventBids(TQuarnelServer& server, TQVLiveEvent& liveEvent);
  std::string_view ClassName() const override { return LiveEventBidsTextNamespace; }

  // The whole object in one update; the session's errors pass through and change nothing here.
  void Save();
  TQVLiveEventBid& CreateBid();
  void DeleteBid(TQVLiveEventBid& bid) { FManagement->DeleteBid(bid); }
  bool CanDeleteBid(TQVLiveEventBid&) const { return true; }
  TQVLiveEventBidList& GetBids() { return FManagement->GetBids(); }
  TQVLiveEventBidManagement& Management() { return *FManagement; }

  TQVLiveEventBidValue* GetBidValue(TQVLiveEventBid& bid) { return FLiveEvent.GetBidValueOfBid(&bid); }
  TQVLiveEventBidValueUnit* GetBidValueUnit(TQVLiveEventBid& bid) { return FLiveEvent.GetBidValueUnitOfBid(&bid); }
  TQVLiveEventLot* GetLot(TQVLiveEventBid& bid);
  TQVLiveEventAttendee* GetAttendee(TQVLiveEventBid& bid) { return FLiveEvent.GetAttendeeOfBid(&bid); }
  std::string FormatAmount(TQVLiveEventBid& bid);
  double GetRoundedAmount(TQVLiveEventBid& bid);
  std::unique_ptr<TQVLiveEventBid> CopyBid(TQVLiveEventBid& bid) { return TQVLiveEventBid::CreateCopy(bid); }
  void ApplyBid(const TQVLiveEventBid& copy, TQVLiveEventBid& bid) { bid.Replace(copy); }

  // The texts of a bid's row: lot caption, company, time, amount and the sort keys (lot index,
  // sortable time, rounded amount).
  struct TRow {
    std::string Lot, Company, Time, Amount, LotIndex, SortTime, RoundedAmount;
  };
  TRow RowOf(TQVLiveEventBid& bid);

private:
  TQuarnelServer& FServer;
  TQVLiveEvent& FLiveEvent;
  std::unique_ptr<TQVLiveEventBidManagement> FManagement;
};

// The lot caption "Lot 2: Sheets" of the bid windows.
std::string LiveEventLotDisplay(TQVLiveEventLot* lot);

// One entry of a bidder or lot list; no object for a placeholder.
struct TLiveEventChoice {
  std::string Caption;
  TQVLiveEventAttendee* Attendee = nullptr;
  TQVLiveEventLot* Lot = nullptr;
};

class TMediatorQVLiveEventBidProperties : public TQVMediator {
public:
  TMediatorQVLiveEventBidProperties(TQVLiveEvent& liveEvent, TQVLiveEventBid& bid) : FLiveEvent(liveEvent), FBid(bid) {}
  std::string_view ClassName() const override { return LiveEventBidPropertiesTextNamespace; }

  TQVLiveEventAttendee* GetAttendee() { return FLiveEvent.GetAttendeeOfBid(&FBid); }
  TQVLiveEventLot* GetLot();
  double GetAmount() { return FBid.GetAmount().GetAsFloat(); }
  TDateTime GetBidDateTime() { return FBid.GetBidDateTime().GetAsDateTime(); }
  void SetAttendee(TQVLiveEventAttendee* attendee);
  void SetLot(TQVLiveEventLot* lot);
  void SetBidValue(TQVLiveEventBidValue* bidValue);
  void SetBidDateTime(TDateTime local) { FBid.GetBidDateTime().SetAsDateTime(local); }
  void SetAmount(double value) { FBid.GetAmount().SetAsFloat(value); }

  // Attendees with a bidder id, sorted by company; the placeholder alone when there is none.
  std::vector<TLiveEventChoice> FillBidders();
  // The attendees without the permission to bid (shown in grey).
  std::vector<TQVLiveEventAttendee*> FillNonBidders();
  // The lots open to the attendee; a placeholder for none or no lot.
  std::vector<TLiveEventChoice> FillLots(TQVLiveEventAttendee* attendee);

private:
  TQVLiveEvent& FLiveEvent;
  TQVLiveEventBid& FBid;
};

// ---- The Dutch proxy bid -----------------------------------------------------------------------

class TMediatorQVDutchProxyBidProperties : public TQVMediator {
public:
  explicit TMediatorQVDutchProxyBidProperties(std::unique_ptr<TQVLiveEvent> liveEvent);
  std::string_view ClassName() const override { return DutchProxyBidTextNamespace; }

  TQVLiveEvent& LiveEvent() { return *FLiveEvent; }
  TQVLiveEventBidSubmission& Submission() { return *FSubmission; }
  int BidderCount() const { return static_cast<int>(FBidders.size()); }
  TQVLiveEventAttendee& Bidder(int index) { return *FBidders.at(static_cast<size_t>(index)); }
  void SelectBidder(TQVLiveEventAttendee& attendee);
  int LotCount() const { return static_cast<int>(FBidderLots.size()); }
  std::string LotName(int index);
  void SelectLot(int index);
  void ClearLot() { FSubmission->GetLiveEventBidValueID().Clear(); }
  void SetBidAmount(double amount) { FSubmission->GetBidAmount().SetAsFloat(amount); }
  // The attendee's best bid on the lot's first bid value: lowest on a reverse value, highest
  // otherwise; 0 without attendee, lot or bid.
  double GetBestBidAmount(TQVLiveEventAttendee* attendee, int lotIndex);
  bool CanSave();
  // Sends the submission and takes the verdict; the submission is renewed for the next bid
  // (the verdict removed). The session's errors pass through with the submission unchanged.
  void SaveBid(TQuarnelServer& server, std::string& message, bool& accepted);

private:
  std::unique_ptr<TQVLiveEvent> FLiveEvent;
  std::unique_ptr<TQVLiveEventBidSubmission> FSubmission;
  std::vector<TQVLiveEventAttendee*> FBidders;
  std::vector<TQVLiveEventLot*> FBidderLots;
};

// Registers the request objects of this file.
void RegisterLiveEventCommandDataObjects();
