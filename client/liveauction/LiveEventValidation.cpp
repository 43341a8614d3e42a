// The validation chain of a proposed bid: bid windows, then the bid value, then the lots that
// depend on it.
#include <algorithm>

#include "client/liveauction/LiveEvent.h"
#include "client/liveauction/LiveEventProposedBid.h"

// ---- Dependent lots ----------------------------------------------------------------------------

void TLiveEventProposedBid::AddDependentLot(TLiveEventLot* lot) {
  // Keeps a lot from being listed twice and ends the recursion when lots refer to each other in a
  // circle.
  if (std::find(FDependentLots.begin(), FDependentLots.end(), lot) != FDependentLots.end()) return;
  // Inserting before the first lot with an equal or higher index keeps the list sorted: 4 put into
  // 2, 7 gives 2, 4, 7.
  const auto at = std::find_if(FDependentLots.begin(), FDependentLots.end(),
                               [lot](const TLiveEventLot* l) { return l->GetLotIndex() >= lot->GetLotIndex(); });
  FDependentLots.insert(at, lot);
  TLiveEventLots& lots = FEvent->GetLots();
  // Lots that refer to this one depend on the bid value as well, so they are followed in turn. The
  // lot is already in the list at this point, which the check for repeats relies on.
  for (int i = 0; i < lots.Count(); ++i)
    if (lots.GetLot(i)->ReferencesLot(*lot)) AddDependentLot(lots.GetLot(i));
}

void TLiveEventProposedBid::BuildDependentLots() {
  FDependentLots.clear();
  // Without a bid value nothing can depend on it, and the list stays empty.
  if (FBidValue) {
    TLiveEventLots& lots = FEvent->GetLots();
    for (int i = 0; i < lots.Count(); ++i)
      if (lots.GetLot(i)->ReferencesBidValue(*FBidValue)) AddDependentLot(lots.GetLot(i));
  }
  FDependentLotsBuilt = true;
}

int TLiveEventProposedBid::DependentLotCount() {
  if (!FDependentLotsBuilt) BuildDependentLots();
  return static_cast<int>(FDependentLots.size());
}

TLiveEventLot* TLiveEventProposedBid::GetDependentLot(int index) {
  if (!FDependentLotsBuilt) BuildDependentLots();
  if (index < 0 || index >= static_cast<int>(FDependentLots.size()))
    throw EListError(Format(SListIndexError, {index}));
  return FDependentLots[static_cast<size_t>(index)];
}

// ---- The steps ---------------------------------------------------------------------------------

bool TLiveEventBidWindow::ValidateBid(TLiveEventProposedBid& bid) {
  // A window has no objection to a bid value it does not hold.
  if (!bid.GetBidValue() || !HoldsBidValue(*bid.GetBidValue())) return true;
  if (FEvent->GetPaused()) throw EBidSubmissionException(LiteralText(SBidEventPaused));
  // Read once, so both limits are checked against the same moment. A bid exactly at the start or
  // close time is accepted.
  const TDateTime now = UTCNow();
  if (GetStartTime() > now) throw EBidSubmissionException(LiteralText(SBidWindowNotYetOpen));
  if (now > GetCloseTime()) throw EBidSubmissionException(LiteralText(SBidWindowClosed));
  return true;
}

bool TLiveEventBidValue::ValidateBid(TLiveEventProposedBid& bid) {
  // The cast yields null for a missing submitter or one that is not a bidder, and neither is held
  // to this restriction.
  if (dynamic_cast<const TLiveEventBidder*>(bid.GetSubmitter()) && !FBiddersCanModify)
    throw EBidSubmissionException(LiteralText(SBiddersCannotModify));
  // The bid and its limits may be in different units, so both sides are compared in base units.
  const Extended amount = ToBaseUnits(bid.GetBidUnit(), bid.GetBidValueUnit(), bid.GetAmount());
  // A limit is shown in the units the bid was made in.
  const auto shown = [this, &bid](Extended limit) {
    // The factor is not applied again, because FromBaseUnits has already converted the limit.
    return FormatUnitValue(bid.GetBidValueUnit(), false, FSignificantDigits,
                           FromBaseUnits(bid.GetBidUnit(), bid.GetBidValueUnit(), limit));
  };
  if (FHasMinValue) {
    const Extended minimum = ToBaseUnits(FBidUnit, FBidValueUnit, FMinValue);
    // Compared at the precision of the bid value: with 2 digits and a minimum of 100, 99.995 still
    // passes and 99.99 is refused.
    if (TNumberUtilities::CompareAtDigits(FSignificantDigits, amount, minimum) < 0)
      throw EBidSubmissionException(Format(LiteralText(SBidBelowMinimum), {shown(minimum)}));
  }
  if (FHasMaxValue) {
    const Extended maximum = ToBaseUnits(FBidUnit, FBidValueUnit, FMaxValue);
    if (TNumberUtilities::CompareAtDigits(FSignificantDigits, amount, maximum) > 0)
      throw EBidSubmissionException(Format(LiteralText(SBidAboveMaximum), {shown(maximum)}));
  }
  return true;
}

// Lots accept the bid as it is; the step keeps their place in the chain.
bool TLiveEventLot::ValidateBid(TLiveEventProposedBid&) { return true; }

bool TLiveEvent::ValidateBid(TLiveEventProposedBid& bid) {
  TLiveEventBidValue* bidValue = bid.GetBidValue();
  if (!bidValue) throw EBidSubmissionException(LiteralText(SBidItemNotOpen));
  // Step 1: one open window that holds the bid value must accept it.
  bool result = false;
  int tried = 0;
  std::string lastError;
  for (int i = 0; i < FBidWindows->Count() && !result; ++i) {
    TLiveEventBidWindow* window = FBidWindows->GetWindow(i);
    // Windows passed over here do not count as tried, so when no window is left the bidder reads
    // that the item is not open.
    if (!window->HoldsBidValue(*bidValue) || !window->IsOpen()) continue;
    ++tried;
    try {
      result = window->ValidateBid(bid);
    } catch (const EBidSubmissionException& e) {
      // A refusal is held back because a later window may still accept the bid. If none does, the
      // reason of the last window tried is the one raised.
      lastError = e.Message();
    }
  }
  if (!result && tried == 0) throw EBidSubmissionException(LiteralText(SBidItemNotOpen));
  if (!result) throw EBidSubmissionException(lastError);
  // Step 2: the bid value's limits and rights.
  if (!bidValue->ValidateBid(bid)) return false;
  // Step 3: the lots that depend on it.
  for (int i = 0; i < bid.DependentLotCount(); ++i)
    if (!bid.GetDependentLot(i)->ValidateBid(bid)) return false;
  return true;
}
