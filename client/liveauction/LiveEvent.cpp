/*
 * Implements the in-memory auction model: the owning lists of bid values, lots, windows, units and
 * attendees, and the small rules on them. Each list's Add reads the keys from the object itself,
 * so Ids and field names must be set before an object is added. Lots, bids and windows refer to
 * other objects by raw pointer, while TLiveEvent owns the lists and tears them down in a fixed
 * order. Optional values, such as a default or a pause time, sit beside a flag, and their getters
 * raise when the flag is off.
 */
#include "client/liveauction/LiveEvent.h"

#include "client/liveauction/LiveEventBids.h"
#include "client/liveauction/LiveEventMessengers.h"
#include "client/liveauction/LiveEventProposedBid.h"

// ---- Bid values --------------------------------------------------------------------------------

Extended TLiveEventBidValue::GetOriginalValue() const {
  // The stored value starts at 0, which could also be a real amount, so the flag alone tells an
  // absent value from a zero one.
  if (!FHasOriginalValue) throw EQuarnelError(LiteralText(SNoOriginalValue));
  return FOriginalValue;
}

Extended TLiveEventBidValue::GetDefaultValue() const {
  if (!FHasDefaultValue) throw EQuarnelError(LiteralText(SNoDefaultValue));
  return FDefaultValue;
}

// ---- Attendees ---------------------------------------------------------------------------------

std::string TLiveEventBidder::AliasOf(int bidderNumber) {
  static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string alias;
  int n = bidderNumber;
  // Letters are found from last to first in a base 26 without a zero, hence the n - 1. For 28, 27
  // % 26 = 1 gives B and n becomes 1, which puts A in front: AB. Zero or a negative number yields
  // an empty alias.
  while (n > 0) {
    alias.insert(alias.begin(), Letters[(n - 1) % 26]);
    n = (n - 1) / 26;
  }
  return alias;
}

void TLiveEventBidder::SetBidderNumber(int value) {
  FBidderNumber = value;
  FAlias = AliasOf(value);
}

bool TLiveEventBidder::CheckEnabled() const {
  if (!GetEnabled()) throw EBidSubmissionException(LiteralText(SBidderDisabled));
  return true;
}

TLiveEventAttendees::TLiveEventAttendees() : FAll(true) {}

TLiveEventAttendee* TLiveEventAttendees::Add(std::unique_ptr<TLiveEventAttendee> attendee) {
  // The Id is copied first, because the pointer is moved away in the next call.
  const std::string id = attendee->GetId();
  TLiveEventAttendee* added = FAll.Add(std::move(attendee), id);
  // The runtime type decides who counts as a bidder. FBidders only points at objects held by FAll.
  if (auto* bidder = dynamic_cast<TLiveEventBidder*>(added)) FBidders.push_back(bidder);
  return added;
}

TLiveEventAttendee* TLiveEventAttendees::FindByID(const std::string& id) const {
  TLiveEventAttendee* found = FAll.FindByID(id);
  // A look-up by Id has no index to report, so the message carries -1.
  if (!found) throw EStringListError(Format(SListIndexError, {-1}));
  return found;
}

TLiveEventBidder* TLiveEventAttendees::GetBidder(int index) const {
  if (index < 0 || index >= BidderCount()) throw EListError(Format(SListIndexError, {index}));
  return FBidders[static_cast<size_t>(index)];
}

void TLiveEventAttendees::Clear() {
  // The borrowed pointers go first, so that none is left pointing at an attendee FAll has freed.
  FBidders.clear();
  FAll.Clear();
}

// ---- Lots --------------------------------------------------------------------------------------

bool TLiveEventLot::ReferencesBidValue(const TLiveEventBidValue& bidValue) const {
  return ReferencesField(bidValue.GetFieldName());
}

bool TLiveEventLot::ReferencesField(const std::string& name) const {
  // The percent signs on both sides make it a whole-name match: in "%Price%*2" the name Price is
  // found, but Pri is not.
  return FFormula.find("%" + name + "%") != std::string::npos;
}

bool TLiveEventLot::ReferencesLot(const TLiveEventLot& lot) const { return ReferencesField(lot.GetFieldName()); }

const std::string& TLiveEventLot::FormulaFor(const TLiveEventAttendee* attendee) const {
  // A null attendee gets the shared formula. The override map does not exist until the first
  // override is set.
  if (attendee && FFormulaOverrides) {
    const auto found = FFormulaOverrides->find(attendee);
    if (found != FFormulaOverrides->end()) return found->second;
  }
  return FFormula;
}

void TLiveEventLot::SetFormulaOverride(const TLiveEventAttendee* attendee, std::string formula) {
  if (!FFormulaOverrides) FFormulaOverrides = std::make_unique<std::unordered_map<const TLiveEventAttendee*, std::string>>();
  (*FFormulaOverrides)[attendee] = std::move(formula);
}

// ---- Lists -------------------------------------------------------------------------------------

int TLiveEventBidValues::Compare(const TLiveEventObject& a, const TLiveEventObject& b) const {
  // Negative, zero or positive as the first index is lower, equal or higher: 2 against 5 gives -3.
  return As(a).GetBidValueIndex() - As(b).GetBidValueIndex();
}

TLiveEventBidValue* TLiveEventBidValues::Add(std::unique_ptr<TLiveEventBidValue> item) {
  // Both keys are copied before the move, as the arguments of one call may be evaluated in any
  // order.
  const std::string id = item->GetId();
  const std::string name = item->GetFieldName();
  return TTypedIndexList::Add(std::move(item), id, name);
}

TLiveEventBidValue* TLiveEventBidValues::Add(TLiveEventBidValue& item) {
  return TTypedIndexList::Add(item, item.GetId(), item.GetFieldName());
}

TLiveEventBidValue* TLiveEventBidValues::FindByFieldName(const std::string& name) const {
  return static_cast<TLiveEventBidValue*>(FindByName(name));
}

int TLiveEventLots::Compare(const TLiveEventObject& a, const TLiveEventObject& b) const {
  return As(a).GetLotIndex() - As(b).GetLotIndex();
}

TLiveEventLot* TLiveEventLots::Add(std::unique_ptr<TLiveEventLot> item) {
  const std::string id = item->GetId();
  const std::string name = item->GetFieldName();
  return TTypedIndexList::Add(std::move(item), id, name);
}

TLiveEventLot* TLiveEventLots::Add(TLiveEventLot& item) { return TTypedIndexList::Add(item, item.GetId(), item.GetFieldName()); }

TLiveEventLot* TLiveEventLots::FindByFieldName(const std::string& name) const {
  return static_cast<TLiveEventLot*>(FindByName(name));
}

int TLiveEventBidWindows::Compare(const TLiveEventObject& a, const TLiveEventObject& b) const {
  return As(a).GetWindowIndex() - As(b).GetWindowIndex();
}

TLiveEventBidWindow* TLiveEventBidWindows::Add(std::unique_ptr<TLiveEventBidWindow> item) {
  const std::string id = item->GetId();
  return TTypedIndexList::Add(std::move(item), id);
}

TLiveEventBidUnit* TLiveEventBidUnits::Add(std::unique_ptr<TLiveEventBidUnit> item) {
  const std::string id = item->GetId();
  return TTypedIndexList::Add(std::move(item), id);
}

TLiveEventBidValueUnit* TLiveEventBidValueUnits::Add(std::unique_ptr<TLiveEventBidValueUnit> item) {
  const std::string id = item->GetId();
  return TTypedIndexList::Add(std::move(item), id);
}

// ---- Bid windows -------------------------------------------------------------------------------

TLiveEventBidWindow::TLiveEventBidWindow(TLiveEvent& event) : FEvent(&event) {}

TDateTime TLiveEventBidWindow::GetStartTime() const { throw EAbstractError(SAbstractError); }

TDateTime TLiveEventBidWindow::GetCloseTime() const { throw EAbstractError(SAbstractError); }

TDateTime TLiveEventBidWindow::GetPendingEndTime() const {
  // TDateTime counts in days, so the seconds are converted: 43200 pending seconds add 0.5. The
  // virtual GetCloseTime lets a derived window supply the base time.
  return static_cast<double>(GetCloseTime() + SecondsToDays(FPendingSeconds));
}

bool TLiveEventBidWindow::ContainsTime(TDateTime t) const { return GetStartTime() <= t && t <= GetCloseTime(); }

bool TLiveEventBidWindow::IsOpen() const {
  // The clock is read once, so both bounds are tested against the same moment.
  const TDateTime now = UTCNow();
  return GetStartTime() <= now && now <= GetCloseTime();
}

bool TLiveEventBidWindow::HoldsBidValue(const TLiveEventBidValue& bidValue) const {
  // Membership goes by Id, so a different object with the same Id also counts.
  return FBidValues.FindByID(bidValue.GetId()) != nullptr;
}

// ---- The event ---------------------------------------------------------------------------------

TLiveEvent::TLiveEvent()
    : FStartTime(UTCNow()),
      FInstantMessenger(std::make_unique<TLiveEventInstantMessenger>()),
      FBidValues(std::make_unique<TLiveEventBidValues>(true)),
      FLots(std::make_unique<TLiveEventLots>(true)),
      FBids(std::make_unique<TLiveEventBids>()),
      FBidUnits(std::make_unique<TLiveEventBidUnits>(true)),
      FBidValueUnits(std::make_unique<TLiveEventBidValueUnits>(true)),
      FBidWindows(std::make_unique<TLiveEventBidWindows>(true)),
      FAttendees(std::make_unique<TLiveEventAttendees>()),
      FMessenger(std::make_unique<TLiveEventMessenger>()) {}

TLiveEvent::~TLiveEvent() {
  // Whatever refers to something else goes before it.
  FInstantMessenger.reset();
  // Bids point at attendees, bid values and units. Implicit destruction runs in reverse order of
  // declaration and would free the attendees before the bids.
  FBids.reset();
  // Windows list lots and bid values that the event's own lists hold, so they go before both.
  FBidWindows.reset();
  FLots.reset();
  FBidValues.reset();
  FAttendees.reset();
  FMessenger.reset();
  // Units go last, since bids, lots and bid values all point at them.
  FBidUnits.reset();
  FBidValueUnits.reset();
}

TDateTime TLiveEvent::GetPauseTime() const {
  // Clearing the paused flag leaves the old FPauseTime in place, so the flag must be tested before
  // the time is used.
  if (!FPaused) throw EQuarnelError(LiteralText(SEventNotPaused));
  return FPauseTime;
}
