/*
 * Carries one bid through validation: who submits it, for whom, on which bid value, and how much
 * in which units. The caller fills it through the setters and passes it to the event's
 * ValidateBid, whose steps read it and raise EBidSubmissionException with one of the texts below.
 * The object owns none of what it points to. Its list of dependent lots is worked out once and
 * then kept, so the bid value has to be set before that list is first asked for.
 */
#pragma once
// A bid to validate, and the error that carries every rejection of a bid.

#include <vector>

#include "client/liveauction/LiveEvent.h"
#include "platform/rtl/Exceptions.h"

// Its message is the reason shown to the bidder.
QUARNEL_DECLARE_ERROR(EBidSubmissionException, EQuarnelError)

inline constexpr const char* SBidItemNotOpen =
    "_CBidItemNotOpen|This bid cannot be submitted because this item is not open for bidding at this time.";
// The part before the bar is a key; the validation raises the text after it, which LiteralText
// cuts out.
inline constexpr const char* SBidEventPaused =
    "_CBidEventPaused|This bid cannot be submitted because the event has been paused.";
inline constexpr const char* SBidWindowNotYetOpen =
    "_CBidWindowNotYetOpen|This bid cannot be submitted because the bid window is not yet open.";
inline constexpr const char* SBidWindowClosed =
    "_CBidWindowClosed|This bid cannot be submitted because the bid window has already closed.";
inline constexpr const char* SBiddersCannotModify = "_CBiddersCannotModify|Bidders cannot submit a bid for this value.";
// The placeholder receives the limit converted to the units of the bid, not those of the bid
// value.
inline constexpr const char* SBidBelowMinimum =
    "_CBidBelowMinimum|This bid cannot be submitted because it is below the minimum allowed value of %s.";
inline constexpr const char* SBidAboveMaximum =
    "_CBidAboveMaximum|This bid cannot be submitted because it is above the maximum allowed value of %s.";

class TLiveEventProposedBid {
public:
  // The event is kept by address and has to outlive the proposed bid.
  explicit TLiveEventProposedBid(TLiveEvent& event) : FEvent(&event) {}

  TLiveEvent& GetEvent() const { return *FEvent; }
  TLiveEventAttendee* GetSubmitter() const { return FSubmitter; }
  // The right to change a bid value is judged by the submitter, not by the bidder.
  void SetSubmitter(TLiveEventAttendee* value) { FSubmitter = value; }
  TLiveEventAttendee* GetBidder() const { return FBidder; }
  void SetBidder(TLiveEventAttendee* value) { FBidder = value; }
  TLiveEventBidValue* GetBidValue() const { return FBidValue; }
  // Does not discard a list of dependent lots that has already been built.
  void SetBidValue(TLiveEventBidValue* value) { FBidValue = value; }
  Extended GetAmount() const { return FAmount; }
  // The amount is in the units set below; validation converts it to base units before comparing.
  void SetAmount(Extended value) { FAmount = value; }
  TLiveEventBidUnit* GetBidUnit() const { return FBidUnit; }
  void SetBidUnit(TLiveEventBidUnit* value) { FBidUnit = value; }
  TLiveEventBidValueUnit* GetBidValueUnit() const { return FBidValueUnit; }
  void SetBidValueUnit(TLiveEventBidValueUnit* value) { FBidValueUnit = value; }

  // Every lot that depends on the bid value directly or through other lots, once each, in
  // lot-index order; built on first use.
  int DependentLotCount();
  TLiveEventLot* GetDependentLot(int index);

private:
  void BuildDependentLots();
  void AddDependentLot(TLiveEventLot* lot);

  TLiveEvent* FEvent;
  TLiveEventAttendee* FSubmitter = nullptr;
  TLiveEventAttendee* FBidder = nullptr;
  TLiveEventBidValue* FBidValue = nullptr;
  Extended FAmount = 0;
  TLiveEventBidUnit* FBidUnit = nullptr;
  TLiveEventBidValueUnit* FBidValueUnit = nullptr;
  std::vector<TLiveEventLot*> FDependentLots;
  // A separate flag, because an empty list is a valid result and must not cause another build.
  bool FDependentLotsBuilt = false;
};
