/*
 * Answers what one lot or one bid window shows to a viewer by passing each question about values
 * to an evaluator made for that call. An evaluator reports success as a bool and fills a record or
 * a number, and the methods here turn failure into a skipped entry, a cleared record or a false
 * result. Differences and ratios build on the extended original value. The window status needs no
 * evaluator and compares one clock reading with the window's times.
 */
#include "client/liveauction/LiveEventFeedback.h"

#include <vector>

#include "client/liveauction/LiveEventBids.h"
#include "client/liveauction/LiveEventValueEvaluators.h"

void TLiveEventLotFeedback::SortValues(TBidderValueList&) { throw EAbstractError(SAbstractError); }

void TLiveEventLotFeedback::NotImplemented() { throw EQuarnelError(SFeedbackNotImplemented); }

std::unique_ptr<TBidderValueList> TLiveEventLotFeedback::GetValues() {
  auto list = std::make_unique<TBidderValueList>(GetEvent());
  TLiveEventValueEvaluator evaluator(GetEvent(), GetViewer());
  TLiveEventAttendees& attendees = GetEvent().GetAttendees();
  for (int i = 0; i < attendees.BidderCount(); ++i) {
    TBidderValue record;
    if (evaluator.EvaluateBidderValue(*FLot, attendees.GetBidder(i), record) && AcceptsValue(record))
      list->Add(record);
  }
  return list;
}

bool TLiveEventLotFeedback::GetOriginalValue(Extended& value) {
  TLiveEventOriginalValueEvaluator evaluator(GetEvent(), GetViewer());
  return evaluator.EvaluateLotValue(*FLot, nullptr, value);
}

bool TLiveEventLotFeedback::GetExtendedOriginalValue(Extended& value) {
  TLiveEventExtendedOriginalValueEvaluator evaluator(GetEvent(), GetViewer());
  return evaluator.EvaluateLotValue(*FLot, nullptr, value);
}

void TLiveEventLotFeedback::GetBidderValue(const TLiveEventAttendee* attendee, TBidderValue& record) {
  TLiveEventValueEvaluator evaluator(GetEvent(), GetViewer());
  if (!evaluator.EvaluateBidderValue(*FLot, attendee, record)) ClearBidderValue(record);
}

void TLiveEventLotFeedback::GetBidderExtendedValue(const TLiveEventAttendee* attendee, TBidderValue& record) {
  TLiveEventExtendedValueEvaluator evaluator(GetEvent(), GetViewer());
  if (!evaluator.EvaluateBidderValue(*FLot, attendee, record)) ClearBidderValue(record);
}

void TLiveEventLotFeedback::GetBidderExtendedHistoricalValue(const TLiveEventAttendee* attendee, int bidNumber,
                                                             TBidderValue& record) {
  TLiveEventExtendedHistoricalValueEvaluator evaluator(GetEvent(), GetViewer());
  evaluator.SetMaxBidNumber(bidNumber);
  if (!evaluator.EvaluateBidderValue(*FLot, attendee, record)) ClearBidderValue(record);
}

std::unique_ptr<TBidderValueList> TLiveEventLotFeedback::GetBidderHistory(const TLiveEventAttendee* attendee) {
  auto list = std::make_unique<TBidderValueList>(GetEvent());
  TLiveEventLotHistoricalValueEvaluator evaluator(GetEvent(), GetViewer());
  std::vector<TLiveEventBid*> bids;
  GetEvent().GetBids().GetBidsOfAttendee(attendee, bids);
  for (const TLiveEventBid* bid : bids) {
    evaluator.SetMaxBidNumber(bid->GetNumber());
    TBidderValue record;
    evaluator.EvaluateBidderValue(*FLot, attendee, record);
    // The cap makes the evaluator value the lot as it stood right after this bid. With the
    // attendee's bids 3, 5 and 8, a record that still carries number 3 at cap 5 shows that bid 5
    // did not change this lot, so only 3 and 8 are listed.
    if (record.Valid && record.BidNumber == bid->GetNumber()) list->Add(record);
  }
  list->SortByBidNumber(true);
  return list;
}

bool TLiveEventLotFeedback::GetOriginalDifference(const TBidderValue& record, Extended& value) {
  Extended original = 0;
  if (!record.Valid || !GetExtendedOriginalValue(original)) return false;
  value = original - record.Value;
  return true;
}

bool TLiveEventLotFeedback::GetOriginalDifferenceRatio(const TBidderValue& record, Extended& value) {
  Extended original = 0;
  if (!record.Valid || !GetExtendedOriginalValue(original)) return false;
  // With an original of 200 and a record value of 150 this gives (200 - 150) / 200 = 0.25. A
  // record value above a positive original gives a negative ratio.
  value = DivideExtended(original - record.Value, original);
  return true;
}

uint8_t TLiveEventBidWindowFeedback::GetStatus() {
  const TDateTime now = UTCNow();
  // The order of the tests decides the answer. A window that starts later is not yet open even
  // while the event is paused, and the pause is tested before open and pending because the clock
  // runs on during it. The end times are exclusive: at exactly the close time the window is no
  // longer open.
  if (FWindow->GetStartTime() > now) return BidWindowNotYetOpen;
  TLiveEvent& event = GetEvent();
  if (event.GetPaused() && FWindow->ContainsTime(event.GetPauseTime())) return BidWindowPaused;
  if (now < FWindow->GetCloseTime()) return BidWindowOpen;
  if (now < FWindow->GetPendingEndTime()) return BidWindowPending;
  return BidWindowClosed;
}
