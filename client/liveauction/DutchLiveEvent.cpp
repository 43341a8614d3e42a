/*
 * Places the windows of a Dutch event in time, works out each window's price ladder and decides
 * whether a proposed bid may be taken. Loaded fixes the windows' start times and must run before
 * the times mean anything; after that, intervals, closing times and the current price are computed
 * anew on each call from the start time, the lot's prices, the pauses and the bids. The best bid
 * feeds back into this: it can set a window's close, which in turn limits later bids. The feedback
 * and evaluator classes restate the prices in one viewer's terms, and the window's ValidateBid
 * checks against those.
 */
#include "client/liveauction/DutchLiveEvent.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "client/liveauction/LiveEventBids.h"
#include "client/liveauction/LiveEventProposedBid.h"

namespace {

// Times are day fractions, so the seconds are converted before adding; a negative count moves the
// time back, as the pre-buffer calls do.
TDateTime AddSeconds(TDateTime t, Extended seconds) {
  return static_cast<double>(t + SecondsToDays(static_cast<double>(seconds)));
}

// Whole seconds between two times held as day fractions: a time that is a whole second after
// another must not read as a hair less.
Extended SecondsBetween(TDateTime from, TDateTime to) {
  // Rounds to the millisecond. Two times 60 s apart may differ by 59.9999999 s as day fractions;
  // truncating that over a 60 s interval would give 0 whole intervals instead of 1.
  return std::round(DaysToSeconds(to - from) * 1000.0) / 1000.0;
}

// An interval number; a ladder too long to count in one is the integer-overflow error.
int IntervalNumber(int64_t n) {
  // The range check must come before the cast, which would otherwise yield a wrong interval number
  // without notice.
  if (n > INT32_MAX || n < INT32_MIN) throw EIntOverflow("Arithmetic overflow");
  return static_cast<int>(n);
}

}  // namespace

// ---- The event ---------------------------------------------------------------------------------

TDutchLiveEvent::TDutchLiveEvent() : FAutomaticBidStartTime(UTCNow()) {}

// The field holds the construction time until it is set, so the check keeps callers from taking
// that for a real setting. Callers test GetAutomaticBidsAllowed first, as the window's ValidateBid
// does.
TDateTime TDutchLiveEvent::GetAutomaticBidStartTime() const {
  if (!FAutomaticBidsAllowed) throw EQuarnelError(LiteralText(SDutchAutomaticBidsNotAllowed));
  return FAutomaticBidStartTime;
}

void TDutchLiveEvent::Loaded() {
  TLiveEventBidWindows& windows = GetBidWindows();
  // FStartWindowIndex counts from 1, list positions from 0.
  const int at = FStartWindowIndex - 1;
  auto* start = dynamic_cast<TDutchLiveEventBidWindow*>(windows.GetWindow(at));
  if (!start) throw EQuarnelError(LiteralText(SErrorStartBidWindowNotDutch));
  start->SetStartTime(FStartInterval, GetStartTime());
  // The windows are sorted by index, so the start window's position stands for its index.
  for (int i = at - 1; i >= 0; --i) {
    // Works backwards from the start window, because each end is derived from the start of the
    // window after it, which must already be placed. With a start at 10:00:00 and a pre-buffer of
    // 30 s, the window before ends at 9:59:30. The first window that is not Dutch ends the chain,
    // and those before it keep their times.
    auto* window = dynamic_cast<TDutchLiveEventBidWindow*>(windows.GetWindow(i));
    if (!window) break;
    window->SetEndTime(AddSeconds(windows.GetWindow(i + 1)->GetStartTime(), -FPreBufferSeconds));
  }
  for (int i = at + 1; i < windows.Count(); ++i) {
    // Works forwards, since each start depends on the close of the window before. That close may
    // come from a best bid, so a window that a bid closes early lets its successors start earlier
    // too. Each of them begins at interval 1.
    auto* window = dynamic_cast<TDutchLiveEventBidWindow*>(windows.GetWindow(i));
    if (!window) break;
    window->SetStartTime(1, AddSeconds(windows.GetWindow(i - 1)->GetCloseTime(), FPreBufferSeconds));
  }
}

// Has two ways to refuse: false, or an exception from one of the checks it calls. The dependent
// lots are asked last, once the window and the bid value have agreed.
bool TDutchLiveEvent::ValidateBid(TLiveEventProposedBid& bid) {
  TLiveEventBidValue* bidValue = bid.GetBidValue();
  if (!bidValue) return false;
  TLiveEventBidWindows& windows = GetBidWindows();
  TLiveEventBidWindow* holder = nullptr;
  for (int i = 0; i < windows.Count() && !holder; ++i)
    if (windows.GetWindow(i)->HoldsBidValue(*bidValue)) holder = windows.GetWindow(i);
  if (!holder || !holder->ValidateBid(bid)) return false;
  if (!bidValue->ValidateBid(bid)) return false;
  for (int i = 0; i < bid.DependentLotCount(); ++i)
    if (!bid.GetDependentLot(i)->ValidateBid(bid)) return false;
  return true;
}

// ---- The window: prices ------------------------------------------------------------------------

TDutchLiveEventBidWindow::TDutchLiveEventBidWindow(TLiveEvent& event)
    : TLiveEventBidWindow(event), FStartTimeBase(UTCNow()) {
  // Copied once, at construction: a later change of the event's pre-buffer does not reach this
  // window. In an event that is not Dutch it stays 0.
  if (auto* dutch = dynamic_cast<TDutchLiveEvent*>(&event)) FPreBufferSeconds = dutch->GetPreBufferSeconds();
}

TDutchLiveEventLot& TDutchLiveEventBidWindow::GetLot() const {
  auto* lot = dynamic_cast<TDutchLiveEventLot*>(GetLots().GetLot(0));
  if (!lot) throw EInvalidCast(SInvalidCast);
  return *lot;
}

Extended TDutchLiveEventBidWindow::GetStartPrice() const {
  const TDutchLiveEventLot& lot = GetLot();
  return lot.GetBidDirection() == 1 ? lot.GetMaxPrice() : lot.GetMinPrice();
}

Extended TDutchLiveEventBidWindow::GetFinalPrice() const {
  const TDutchLiveEventLot& lot = GetLot();
  return lot.GetBidDirection() == 1 ? lot.GetMinPrice() : lot.GetMaxPrice();
}

// This method and GetIntervalMinPrice call each other, but in opposite bid directions, so the
// calls end after one step: the edge nearer the start price is computed directly and the other
// derived from it. For prices 100 to 200, interval 10 and gap 5, interval 2 runs from 175 to 185
// when falling and from 115 to 125 when rising.
Extended TDutchLiveEventBidWindow::GetIntervalMaxPrice(int n) const {
  const TDutchLiveEventLot& lot = GetLot();
  if (lot.GetBidDirection() == 1) return lot.GetMaxPrice() - Step() * (n - 1);
  return std::min(GetIntervalMinPrice(n) + lot.GetPriceInterval(), lot.GetMaxPrice());
}

Extended TDutchLiveEventBidWindow::GetIntervalMinPrice(int n) const {
  const TDutchLiveEventLot& lot = GetLot();
  // The limit cuts the last interval short. Falling from 200 to 100 by 30 without a gap, interval
  // 4 starts at 110 and would end at 80; it ends at 100.
  if (lot.GetBidDirection() == 1) return std::max(GetIntervalMaxPrice(n) - lot.GetPriceInterval(), lot.GetMinPrice());
  return lot.GetMinPrice() + Step() * (n - 1);
}

int TDutchLiveEventBidWindow::GetIntervalCount() const {
  const TDutchLiveEventLot& lot = GetLot();
  const int range = TNumberUtilities::Compare(lot.GetMinPrice(), lot.GetMaxPrice());
  // A lot with a single price has one interval whatever its step, so this is decided before the
  // step is checked.
  if (range == 0) return 1;
  if (range > 0) throw EInvalidPriceRangeException(LiteralText(SDutchInvalidPriceRange));
  const Extended step = Step();
  if (step <= 0) throw EInvalidPriceIntervalException(LiteralText(SDutchBidIntervalNotPositive));
  // From 100 to 200 with a step of 15 this is 6.67, rounded up to 7 intervals. From 100 to 190 it
  // is exactly 6, and a gap adds the seventh, which holds 190 alone when rising.
  Extended q = (lot.GetMaxPrice() - lot.GetMinPrice()) / step;
  // With a gap, a range that ends exactly on a step boundary has one more interval (a single
  // price) at its end.
  if (lot.GetPriceGap() > 0 && TNumberUtilities::Compare(q, TNumberUtilities::Round(q)) == 0) q = q + 1;
  return IntervalNumber(TNumberUtilities::RoundUpToInt(q));
}

int TDutchLiveEventBidWindow::GetIntervalForPrice(Extended price) const {
  const Extended start = GetStartPrice();
  // The start price needs its own case: its distance of 0 would round up to interval 0, and
  // intervals count from 1.
  if (TNumberUtilities::Compare(price, start) == 0) return 1;
  const Extended step = Step();
  if (step <= 0) throw EInvalidPriceIntervalException(LiteralText(SDutchInvalidPriceInterval));
  // The distance from the start price serves both directions alike. It also hides on which side of
  // the start a price lies, so callers with unchecked prices must test the range first. Without a
  // gap, a price on a boundary belongs to the earlier interval: 10 from the start with a step of
  // 10 gives 1.
  const Extended q = std::fabs(price - start) / step;
  // The fraction times the step is how far the price lies into its step. With interval 10 and gap
  // 5, a price 28 from the start lies 13 into the second step, past the 10 that count, and is
  // refused.
  if (GetLot().GetPriceGap() > 0 && TNumberUtilities::Compare(step * Frac(q), GetLot().GetPriceInterval()) > 0)
    throw EQuarnelError(LiteralText(SDutchPriceInGap));
  return IntervalNumber(TNumberUtilities::RoundUpToInt(q));
}

// ---- The window: times -------------------------------------------------------------------------

TDateTime TDutchLiveEventBidWindow::GetStartTime() const { return AddSeconds(FStartTimeBase, GetSecondsPaused()); }

TDateTime TDutchLiveEventBidWindow::GetIntervalStartTime(int n) const {
  return AddSeconds(GetStartTime(), static_cast<Extended>(n - 1) * FIntervalSeconds);
}

TDateTime TDutchLiveEventBidWindow::GetIntervalEndTime(int n) const {
  return AddSeconds(GetIntervalStartTime(n), FIntervalSeconds);
}

TDateTime TDutchLiveEventBidWindow::GetPriceIntervalStartTime(Extended price) const {
  const TDutchLiveEventLot& lot = GetLot();
  if (TNumberUtilities::Compare(price, lot.GetMinPrice()) < 0 || TNumberUtilities::Compare(price, lot.GetMaxPrice()) > 0)
    throw EQuarnelError(LiteralText(SDutchPriceOutOfRange));
  // The window's start time is the start of FStartIntervalNumber, not of interval 1. With start
  // interval 3 and 60 s intervals, a price in interval 5 begins 120 s after the start, and one in
  // interval 1 lies 120 s before it.
  return AddSeconds(GetStartTime(),
                    static_cast<Extended>(GetIntervalForPrice(price) - FStartIntervalNumber) * FIntervalSeconds);
}

TDateTime TDutchLiveEventBidWindow::GetPriceIntervalEndTime(Extended price) const {
  return AddSeconds(GetPriceIntervalStartTime(price), FIntervalSeconds);
}

int TDutchLiveEventBidWindow::GetCurrentInterval() const {
  const TLiveEvent& event = GetEvent();
  const TDateTime start = GetStartTime();
  if (event.GetPaused() && event.GetPauseTime() < start) return 1;
  // While the event is paused the pause time stands in for the clock, so the ladder does not move
  // on.
  const TDateTime t = event.GetPaused() ? event.GetPauseTime() : UTCNow();
  if (t < start) return 1;
  // Counts completed intervals: 150 s at 60 s each gives 2, which with start interval 1 makes
  // interval 3. The result is capped at the last interval, where the ladder stays once it has run
  // out.
  const int64_t elapsed = Trunc(DivideExtended(SecondsBetween(start, t), FIntervalSeconds));
  return IntervalNumber(std::min<int64_t>(GetIntervalCount(), elapsed + FStartIntervalNumber));
}

// Leaving out the close lets neighbouring windows meet without sharing a moment: a window that
// Loaded starts one pre-buffer after the previous close begins to contain times at that close,
// provided both pre-buffers agree.
bool TDutchLiveEventBidWindow::ContainsTime(TDateTime t) const {
  return AddSeconds(GetStartTime(), -FPreBufferSeconds) <= t && t < GetCloseTime();
}

void TDutchLiveEventBidWindow::SetStartTime(int interval, TDateTime time) {
  FStartTimeBase = time;
  FStartIntervalNumber = interval;
  FPositionedByStart = true;
}

void TDutchLiveEventBidWindow::SetEndTime(TDateTime time) {
  // Puts the start at the wanted end for a moment, to measure the window's length through
  // GetCloseTime, then moves it back by that length. For 12:00 and a ten-minute ladder the trial
  // close is 12:10, so the base becomes 11:50. The interval number must be reset before measuring,
  // because the close depends on it.
  FStartTimeBase = time;
  FStartIntervalNumber = 1;
  const TDateTime close = GetCloseTime();
  FStartTimeBase = static_cast<double>(time - (close - time));
  FPositionedByStart = false;
}

TDateTime TDutchLiveEventBidWindow::GetCloseTime() const {
  // Without a lot there is no price ladder to run: the window closes as it opens.
  if (GetLots().Count() == 0) return GetStartTime();
  TBidderValue best;
  GetBestBidderValue(best);
  // Without a valid best value the full ladder runs, whatever the close type.
  if (!best.Valid) return GetPriceIntervalEndTime(GetFinalPrice());
  switch (FCloseType) {
    case DutchCloseAtBestBid:
      return GetBestBidClosingTime(best);
    case DutchCloseAtBestBidIntervalEnd:
      return GetPriceIntervalEndTime(best.Value);
    case DutchCloseAtFinalInterval:
      return GetPriceIntervalEndTime(GetFinalPrice());
    default:
      throw EQuarnelError(LiteralText(SDutchUnknownCloseType));
  }
}

// ---- The window: bids --------------------------------------------------------------------------

void TDutchLiveEventBidWindow::GetBestBidderValue(TBidderValue& record) const {
  // Cleared first, so that a lot without values leaves Valid false, which callers test before they
  // use the record.
  ClearBidderValue(record);
  TDutchLotFeedback feedback(GetEvent(), GetLot(), nullptr);
  const std::unique_ptr<TBidderValueList> values = feedback.GetValues();
  if (values->Count() == 0) return;
  values->Sort(Direction());
  record = values->GetValue(0);
}

TDateTime TDutchLiveEventBidWindow::GetBestBidClosingTime(const TBidderValue& record) const {
  const TDateTime s = GetPriceIntervalStartTime(record.Value);
  const TDateTime e = GetPriceIntervalEndTime(record.Value);
  TDateTime t = record.BidNumber != 0 ? GetEvent().GetBids().FindBid(record.BidNumber)->GetBidTime() : s;
  // A bid made before the ladder reached its price, as automatic bids can be, closes the window
  // when that price's interval begins, not at the bid's own time. A value from defaults only has
  // no bid and closes there as well.
  if (t < s || t > e) t = s;
  return t;
}

bool TDutchLiveEventBidWindow::IsBidderValueAccepted(const TBidderValue& record) const {
  const TDutchLiveEventLot& lot = GetLot();
  // Must stay ahead of GetIntervalForPrice below, which gives an interval number even for prices
  // outside the range.
  if (TNumberUtilities::Compare(record.Value, lot.GetMinPrice()) < 0 ||
      TNumberUtilities::Compare(record.Value, lot.GetMaxPrice()) > 0)
    return false;
  if (UTCNow() < GetStartTime()) return false;
  const int n = GetIntervalForPrice(record.Value);
  if (n > GetIntervalCount()) return false;
  if (record.BidNumber != 0 && GetEvent().GetBids().FindBid(record.BidNumber)->GetBidTime() > GetCloseTime())
    return false;
  // The ladder has not come to this price yet.
  if (GetCurrentInterval() < n) return false;
  if (FCloseType != DutchCloseAtFinalInterval) {
    TBidderValue best;
    GetBestBidderValue(best);
    // A better value in an earlier interval has already stopped the ladder before this one. When
    // the window closes at the final interval nothing stops the ladder, so the test is left out.
    if (best.Valid && GetIntervalForPrice(best.Value) < n) return false;
  }
  return true;
}

// Refuses by raising, with a message for the bidder, and returns true when every check has passed.
// The checks run from the event's state through the lot's limits and the bidder's own history to
// the current interval, so the first one that fails decides the message.
bool TDutchLiveEventBidWindow::ValidateBid(TLiveEventProposedBid& bid) {
  TLiveEvent& event = GetEvent();
  const Extended amount = ToBaseUnits(bid.GetBidUnit(), bid.GetBidValueUnit(), bid.GetAmount());
  auto* dutchEvent = dynamic_cast<TDutchLiveEvent*>(&event);
  const bool automatic = dutchEvent && dutchEvent->GetAutomaticBidsAllowed();
  const TLiveEventAttendee* viewer = bid.GetBidder();
  TDutchLiveEventLot& lot = GetLot();
  const uint8_t direction = lot.GetBidDirection();
  const auto shown = [&lot](Extended x) {
    return FormatUnitValue(lot.GetBidValueUnit(), false, lot.GetSignificantDigits(), x);
  };
  const auto inLotUnits = [&lot](Extended x) { return ToBaseUnits(nullptr, lot.GetBidValueUnit(), x); };

  if (event.GetPaused()) throw EBidSubmissionException(LiteralText(SBidEventPaused));
  const TDateTime now = UTCNow();
  // An automatic bid may come before the window opens, once the automatic start time is reached.
  // The flag is tested first because GetAutomaticBidStartTime raises without it, and dutchEvent
  // may be null.
  if (GetStartTime() > now && !(automatic && dutchEvent->GetAutomaticBidStartTime() <= now))
    throw EBidSubmissionException(LiteralText(SBidWindowNotYetOpen));
  if (now > GetCloseTime()) throw EBidSubmissionException(LiteralText(SBidWindowClosed));

  TDutchLotFeedback lotFeedback(event, lot, viewer);
  if (direction == 0) {
    const Extended m = lotFeedback.GetLotMinPrice();
    if (TNumberUtilities::Compare(amount, inLotUnits(m)) < 0)
      throw EBidSubmissionException(Format(LiteralText(SDutchBidBelowMinPrice), {shown(m)}));
  }
  if (direction == 1) {
    const Extended m = lotFeedback.GetLotMaxPrice();
    if (TNumberUtilities::Compare(amount, inLotUnits(m)) > 0)
      throw EBidSubmissionException(Format(LiteralText(SDutchBidAboveMaxPrice), {shown(m)}));
  }
  const std::unique_ptr<TBidderValueList> history = lotFeedback.GetBidderHistory(viewer);
  if (history->Count() > 0) {
    history->Sort(direction);
    // Sorting has put the bidder's best value first. In direction 0, a best of 100 against a new
    // 110 compares below zero and is refused as worse; in direction 1, 200 against 190 compares
    // above zero and is refused likewise.
    const int r = TNumberUtilities::Compare(history->GetValue(0).Value, amount);
    if ((r < 0 && direction == 0) || (r > 0 && direction == 1))
      throw EBidSubmissionException(LiteralText(SDutchBidWorseThanLast));
    if (r == 0) throw EBidSubmissionException(LiteralText(SDutchBidSameAsLast));
  }
  TDutchBidWindowFeedback windowFeedback(event, *this, viewer);
  // An automatic bid may name a price the ladder has yet to reach: below the current interval when
  // prices fall, above it when they rise. Only the limit on that side is waived; the other still
  // holds.
  if (!(direction == 1 && automatic)) {
    const Extended m = windowFeedback.GetIntervalMinPrice();
    if (TNumberUtilities::Compare(amount, m) < 0)
      throw EBidSubmissionException(Format(LiteralText(SDutchBidBelowIntervalMinPrice), {shown(m)}));
  }
  if (!(direction == 0 && automatic)) {
    const Extended m = windowFeedback.GetIntervalMaxPrice();
    if (TNumberUtilities::Compare(amount, m) > 0)
      throw EBidSubmissionException(Format(LiteralText(SDutchBidAboveIntervalMaxPrice), {shown(m)}));
  }
  return true;
}

// ---- Feedback ----------------------------------------------------------------------------------

void TDutchLotFeedback::SortValues(TBidderValueList& list) {
  // The least important key is sorted first. Each sort is stable, so the value decides in the end,
  // bid time breaks its ties and bid number breaks those; another order of calls would change the
  // ranking.
  list.SortByBidNumber(true);
  list.SortByBidTime(true);
  list.SortByValue(GetLot().GetBidDirection(), true);
}

std::unique_ptr<TBidderValueList> TDutchLotFeedback::GetValues() {
  // Drops the kept range, so that AcceptsValue takes it afresh from the lot's present prices and
  // then reuses it for further records instead of running two evaluators for each.
  FRangeKnown = false;
  return TLiveEventLotFeedback::GetValues();
}

bool TDutchLotFeedback::AcceptsValue(const TBidderValue& record) {
  if (!FRangeKnown) {
    FRangeMin = GetLotMinPrice();
    FRangeMax = GetLotMaxPrice();
    FRangeKnown = true;
  }
  // Both limits are included. A value that is not a number passes too, since both comparisons are
  // false for it; TBidderValueList::Sort places it last.
  return !(record.Value < FRangeMin) && !(record.Value > FRangeMax);
}

Extended TDutchLotFeedback::GetLotMaxPrice() {
  TDutchLotMaxPriceEvaluator evaluator(GetEvent(), GetViewer());
  evaluator.SetLot(*FDutchLot);
  Extended value = 0;
  if (!evaluator.EvaluateLotValue(*FDutchLot, GetViewer(), value))
    throw EQuarnelError(LiteralText(SDutchMaxPriceUnknown));
  // Rounded down here and up for the minimum, so the rounded limits never reach outside the exact
  // range.
  return TNumberUtilities::RoundDownTo(FDutchLot->GetSignificantDigits(), value);
}

Extended TDutchLotFeedback::GetLotMinPrice() {
  TDutchLotMinPriceEvaluator evaluator(GetEvent(), GetViewer());
  evaluator.SetLot(*FDutchLot);
  Extended value = 0;
  if (!evaluator.EvaluateLotValue(*FDutchLot, GetViewer(), value))
    throw EQuarnelError(LiteralText(SDutchMinPriceUnknown));
  return TNumberUtilities::RoundUpTo(FDutchLot->GetSignificantDigits(), value);
}

uint8_t TDutchBidWindowFeedback::GetStatus() {
  // Loaded places the windows ahead of the start window by their end, so they report closed
  // whatever the clock says.
  if (!FDutchWindow->GetPositionedByStart()) return BidWindowClosed;
  return TLiveEventBidWindowFeedback::GetStatus();
}

int TDutchBidWindowFeedback::GetCurrentInterval() {
  TBidderValue best;
  FDutchWindow->GetBestBidderValue(best);
  if (best.Valid && FDutchWindow->IsBidderValueAccepted(best) && FDutchWindow->GetCloseType() != DutchCloseAtFinalInterval)
    return FDutchWindow->GetIntervalForPrice(best.Value);
  return FDutchWindow->GetCurrentInterval();
}

Extended TDutchBidWindowFeedback::GetIntervalMaxPrice() {
  const int n = GetCurrentInterval();
  const TDutchLiveEventLot& lot = FDutchWindow->GetLot();
  TDutchBidWindowCurrentIntervalMaxPriceEvaluator evaluator(GetEvent(), GetViewer());
  // The ladder's price for the interval is fixed on the lot first; evaluating the lot then gives
  // that price in the viewer's terms.
  evaluator.SetPrice(lot, FDutchWindow->GetIntervalMaxPrice(n));
  Extended value = 0;
  evaluator.EvaluateLotValue(lot, GetViewer(), value);
  return TNumberUtilities::RoundDownTo(lot.GetSignificantDigits(), value);
}

Extended TDutchBidWindowFeedback::GetIntervalMinPrice() {
  const int n = GetCurrentInterval();
  const TDutchLiveEventLot& lot = FDutchWindow->GetLot();
  TDutchBidWindowCurrentIntervalMinPriceEvaluator evaluator(GetEvent(), GetViewer());
  evaluator.SetPrice(lot, FDutchWindow->GetIntervalMinPrice(n));
  Extended value = 0;
  evaluator.EvaluateLotValue(lot, GetViewer(), value);
  return TNumberUtilities::RoundUpTo(lot.GetSignificantDigits(), value);
}

// ---- Price evaluators --------------------------------------------------------------------------

void TDutchPriceEvaluator::Keep(const TLiveEventLot& lot, Extended price) {
  // The evaluator keeps a pointer to the lot, which must outlive it. The price goes to two places:
  // EvaluateBidValue answers with FPrice, and the override fixes the lot's own value.
  FLot = &lot;
  FPrice = price;
  SetLotOverride(&lot, price);
}

bool TDutchPriceEvaluator::EvaluateBidValue(const TLiveEventBidValue& bidValue, const TLiveEventAttendee* attendee,
                                            Extended& value) {
  // Before Keep has run FLot is null, and the base class evaluates as usual; it also handles bid
  // values that the kept lot does not reference.
  if (FLot && FLot->ReferencesBidValue(bidValue)) {
    value = FPrice;
    return true;
  }
  return TLiveEventValueEvaluator::EvaluateBidValue(bidValue, attendee, value);
}
