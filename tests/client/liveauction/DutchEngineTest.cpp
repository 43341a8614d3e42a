// The Dutch price ladder, its times, the window statuses and arrangement, the accepted values
// and the validation of Dutch bids; the plain lot feedback beneath them.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "client/liveauction/DutchLiveEvent.h"
#include "client/liveauction/LiveEventProposedBid.h"
#include "tests/client/liveauction/LiveAuctionTestSupport.h"

namespace {

// TDateTime counts days, so a time of day is its seconds divided by 86400: 10:00 is 36000 / 86400
// = 0.41667. Such fractions are rarely exact in binary, which is why the tests compare results
// through SameSecond and not with EXPECT_EQ.
TDateTime At(int h, int m, int s) { return EncodeDate(2026, 1, 5) + (h * 3600 + m * 60 + s) / 86400.0; }

// Times compared to the second.
::testing::AssertionResult SameSecond(TDateTime expected, TDateTime actual) {
  // Rounding to whole seconds accepts a difference of less than half a second either way, enough
  // to absorb the floating-point error of adding fractions of a day.
  if (std::llround(DaysToSeconds(expected - actual)) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "off by " << DaysToSeconds(actual - expected) << " s";
}

// Builds the lot completely before handing it to the event, which owns it from then on; the
// returned pointer is for access and must not be deleted. The field name is "Lot" plus the id, and
// a name between percent signs in the formula refers to a bid value's field.
TDutchLiveEventLot* AddDutchLot(TLiveEvent& event, const std::string& id, const std::string& formula, int direction,
                                Extended min, Extended max, Extended interval, Extended gap) {
  auto lot = std::make_unique<TDutchLiveEventLot>(event);
  lot->SetId(id);
  lot->SetFieldName("Lot" + id);
  lot->SetFormula(formula);
  lot->SetBidDirection(static_cast<uint8_t>(direction));
  lot->SetMinPrice(min);
  lot->SetMaxPrice(max);
  lot->SetPriceInterval(interval);
  lot->SetPriceGap(gap);
  return static_cast<TDutchLiveEventLot*>(event.GetLots().Add(std::move(lot)));
}

// The lot must already belong to the event and must not be null, since it is dereferenced here. A
// null bidValue is allowed and leaves the window without bid values, as the arrangement test does.
// Ownership passes to the event as in AddDutchLot.
TDutchLiveEventBidWindow* AddDutchWindow(TLiveEvent& event, const std::string& id, int index, TLiveEventLot* lot,
                                         TLiveEventBidValue* bidValue) {
  auto window = std::make_unique<TDutchLiveEventBidWindow>(event);
  window->SetId(id);
  window->SetWindowIndex(index);
  window->SetIntervalSeconds(60);
  window->GetLots().Add(*lot);
  if (bidValue) window->GetBidValues().Add(*bidValue);
  return static_cast<TDutchLiveEventBidWindow*>(event.GetBidWindows().Add(std::move(window)));
}

// One Dutch lot over the bid value "Price" in one window starting at 10:00 with 60-second
// intervals, and two bidders.
struct TDutchWorld {
  // Members are constructed in this order, so the clock already reads 10:00 when the event is
  // created, and it is destroyed after the event.
  TTestClock Clock{At(10, 0, 0)};
  TDutchLiveEvent Event;
  TLiveEventBidValue* Price;
  TDutchLiveEventLot* Lot;
  TDutchLiveEventBidWindow* Window;
  TLiveEventBidder* Alice;
  TLiveEventBidder* Bob;

  // The defaults give a rising ladder from 100 to 200 in ten steps of 10 without gaps, so the
  // window runs from 10:00 to 10:10. Direction 0 rises from the minimum and 1 falls from the
  // maximum. The creation order matters: the formula names the bid value, and the window takes
  // both the lot and the bid value.
  explicit TDutchWorld(int direction = 0, Extended min = 100, Extended max = 200, Extended interval = 10,
                       Extended gap = 0) {
    Price = AddBidValue(Event, "bv1", "Price");
    Lot = AddDutchLot(Event, "1", "%Price%", direction, min, max, interval, gap);
    Window = AddDutchWindow(Event, "w1", 1, Lot, Price);
    Window->SetStartTime(1, At(10, 0, 0));
    Alice = AddBidder(Event, "a1", 1);
    Bob = AddBidder(Event, "a2", 2);
  }
  // Sets the flag together with the moment of the pause. The clock is left alone, so a case can
  // let the clock run on past the pause and check which of the two times counts.
  void Pause(TDateTime at) {
    Event.SetPaused(true);
    Event.SetPauseTime(at);
  }
};

// ---- Prices ------------------------------------------------------------------------------------

TEST(DutchPrices, IntervalCounts) {
  // Tells which check a row gets. Expected is read for Count rows alone; the other outcomes stand
  // for three different exceptions.
  enum TOutcome { Count, RangeError, IntervalError, Overflow };
  // The count is the price range divided by interval plus gap, rounded up. With a gap, an exact
  // division adds one more interval: 90 / 15 = 6, but 100 + 6 * 15 = 190 still starts a seventh
  // interval. Without a gap, 90 / 10 = 9 stays 9, because 190 is already the upper end of the
  // ninth.
  struct TCase {
    Extended Min, Max, I, G;
    TOutcome Outcome;
    int Expected;
  } cases[] = {
      {100, 200, 10, 0, Count, 10},
      {100, 200, 10, 5, Count, 7},   // 100 / 15 = 6.67
      {100, 190, 10, 5, Count, 7},   // 90 / 15 = 6 exactly, and a gap
      {100, 190, 10, 0, Count, 9},
      {150, 150, 10, 5, Count, 1},
      {150, 150, 0, 0, Count, 1},    // one price needs no interval
      {200, 100, 10, 0, RangeError, 0},
      {100, 200, 0, 0, IntervalError, 0},
      {100, 200, 5, -5, IntervalError, 0},
      {0, 1e12, 1e-3, 0, Overflow, 0},  // more intervals than a number holds
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Min << ".." << c.Max << " I " << c.I << " G " << c.G);
    TDutchWorld world(0, c.Min, c.Max, c.I, c.G);
    switch (c.Outcome) {
      case Count: EXPECT_EQ(c.Expected, world.Window->GetIntervalCount()); break;
      case RangeError:
        EXPECT_EQ("The minimum price must be less than or equal to the maximum price.",
                  MessageOf<EInvalidPriceRangeException>([&] { world.Window->GetIntervalCount(); }));
        break;
      // The sum of interval and gap is what must be positive: the row with interval 5 and gap -5
      // is refused although its interval alone is greater than zero.
      case IntervalError:
        EXPECT_EQ("The bid interval must be greater than zero.",
                  MessageOf<EInvalidPriceIntervalException>([&] { world.Window->GetIntervalCount(); }));
        break;
      // A range of 1e12 in steps of 0.001 makes 1e15 intervals, far more than an int can hold, so
      // the conversion has to raise an error and not wrap around.
      case Overflow: EXPECT_THROW(world.Window->GetIntervalCount(), EIntOverflow); break;
    }
  }
}

TEST(DutchPrices, IntervalPricesInBothDirections) {
  // Rising, interval n starts at minimum + (n - 1) * (interval + gap) and is cut off at the
  // maximum. With gap 5, interval 7 starts at 100 + 6 * 15 = 190 and ends at 200, or at 190 if
  // that is the maximum. Falling, the same steps are taken down from the maximum: 200 - 90 = 110
  // is the upper end of interval 7.
  struct TCase {
    int D;
    Extended Max, G;
    int N;
    Extended Low, High;
  } cases[] = {
      {0, 200, 0, 1, 100, 110}, {0, 200, 0, 10, 190, 200}, {0, 200, 5, 2, 115, 125}, {0, 200, 5, 7, 190, 200},
      {0, 190, 5, 7, 190, 190}, {1, 200, 0, 1, 190, 200}, {1, 200, 0, 10, 100, 110}, {1, 200, 5, 7, 100, 110},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "D " << c.D << " Max " << c.Max << " G " << c.G << " n " << c.N);
    TDutchWorld world(c.D, 100, c.Max, 10, c.G);
    // Minimum and maximum mean the lower and the higher price in both directions, not the first
    // and the last one reached: falling interval 1 gives 190 and 200.
    EXPECT_EQ(c.Low, world.Window->GetIntervalMinPrice(c.N));
    EXPECT_EQ(c.High, world.Window->GetIntervalMaxPrice(c.N));
  }
  // On a falling ladder the start price is the lot's maximum and the final price its minimum.
  TDutchWorld falling(1);
  EXPECT_EQ(200, falling.Window->GetStartPrice());
  EXPECT_EQ(100, falling.Window->GetFinalPrice());
}

TEST(DutchPrices, IntervalOfAPrice) {
  // A price on a step boundary belongs to the earlier interval. With gap 5 a step is 15, so 115 is
  // exactly one step above the minimum and gives interval 1, while 120 is 1.33 steps and gives 2.
  // The price 112 lies between 110 and 115 and so in the gap. Falling, 185 is 1.5 steps below 200
  // and gives interval 2.
  struct TCase {
    int D;
    Extended G, Price;
    int Expected;  // 0: the price lies in a gap
  } cases[] = {
      {0, 5, 100, 1}, {0, 5, 105, 1}, {0, 5, 110, 1}, {0, 5, 112, 0}, {0, 5, 115, 1}, {0, 5, 120, 2},
      {0, 0, 200, 10}, {1, 0, 200, 1}, {1, 0, 185, 2}, {1, 0, 100, 10},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "D " << c.D << " G " << c.G << " price " << c.Price);
    TDutchWorld world(c.D, 100, 200, 10, c.G);
    // Interval numbers start at 1, which leaves 0 free to mark the rows where an error is
    // expected.
    if (c.Expected)
      EXPECT_EQ(c.Expected, world.Window->GetIntervalForPrice(c.Price));
    else
      EXPECT_EQ("The specified price falls within a price gap of the lot, not within a price interval.  Therefore, "
                "the price is invalid for this lot.",
                MessageOf<EQuarnelError>([&] { world.Window->GetIntervalForPrice(c.Price); }));
  }
  // With interval and gap both zero, the start price can still be placed in interval 1 without
  // dividing by the step. A price further up needs the division and is refused, with a different
  // message from the one GetIntervalCount gives.
  TDutchWorld flat(0, 100, 200, 0, 0);
  EXPECT_EQ(1, flat.Window->GetIntervalForPrice(100));
  EXPECT_EQ("Invalid price interval.",
            MessageOf<EInvalidPriceIntervalException>([&] { flat.Window->GetIntervalForPrice(150); }));
}

// ---- Times -------------------------------------------------------------------------------------

TEST(DutchTimes, IntervalAndPriceIntervalTimes) {
  // Price 125 lies in interval 3, from 120 to 130, so its interval starts two minutes after 10:00
  // and ends after three. Price 99 is below the range and has no interval time at all.
  TDutchWorld world;
  EXPECT_TRUE(SameSecond(At(10, 0, 0), world.Window->GetIntervalStartTime(1)));
  EXPECT_TRUE(SameSecond(At(10, 10, 0), world.Window->GetIntervalEndTime(10)));
  EXPECT_TRUE(SameSecond(At(10, 2, 0), world.Window->GetPriceIntervalStartTime(125)));
  EXPECT_TRUE(SameSecond(At(10, 3, 0), world.Window->GetPriceIntervalEndTime(125)));
  EXPECT_EQ("The specified price is not within the lot's range.",
            MessageOf<EQuarnelError>([&] { world.Window->GetPriceIntervalStartTime(99); }));
  // The price intervals count from the start interval, the intervals from interval 1.
  world.Window->SetStartTime(3, At(10, 0, 0));
  EXPECT_TRUE(SameSecond(At(10, 0, 0), world.Window->GetPriceIntervalStartTime(125)));
  // With start interval 3 the two methods disagree on purpose: price 125 is in the start interval
  // itself and begins at 10:00, while GetIntervalStartTime(3) still adds two intervals of 60
  // seconds.
  EXPECT_TRUE(SameSecond(At(10, 2, 0), world.Window->GetIntervalStartTime(3)));
  // Paused seconds move the whole window.
  world.Window->SetSecondsPaused(30);
  EXPECT_TRUE(SameSecond(At(10, 0, 30), world.Window->GetStartTime()));
}

TEST(DutchTimes, CurrentInterval) {
  // An interval includes its first second and excludes its end: 10:00:59 is in interval 1 and
  // 10:01:00 in interval 2. Times before the start give the start interval and times after the end
  // the last one, 10. During a pause the pause time replaces the clock, so a pause at 10:02:30
  // holds interval 3 although the clock reads 10:08.
  struct TCase {
    TDateTime Now;
    int StartInterval;
    std::optional<TDateTime> Pause;
    int Expected;
  } cases[] = {
      {At(9, 50, 0), 1, {}, 1},        {At(10, 0, 59), 1, {}, 1},  {At(10, 1, 0), 1, {}, 2},
      {At(10, 9, 0), 1, {}, 10},       {At(11, 0, 0), 1, {}, 10},  {At(10, 0, 0), 3, {}, 3},
      {At(10, 8, 0), 1, At(10, 2, 30), 3}, {At(10, 8, 0), 1, At(9, 59, 0), 1},
  };
  for (const TCase& c : cases) {
    TDutchWorld world;
    world.Clock.Set(c.Now);
    world.Window->SetStartTime(c.StartInterval, At(10, 0, 0));
    if (c.Pause) world.Pause(*c.Pause);
    EXPECT_EQ(c.Expected, world.Window->GetCurrentInterval()) << DaysToSeconds(c.Now - At(10, 0, 0)) << " s";
  }
}

TEST(DutchTimes, CloseTimesPerCloseType) {
  // Price 130 is three whole steps above 100 and so belongs to interval 3, from 10:02 to 10:03.
  // Type 0 closes at the bid's own time if that falls in the interval; for the bid at 10:03:20 it
  // gives the interval's start, 10:02. Type 1 closes at the interval's end, and type 2 ignores the
  // bid. Without a bid all three wait for the end of the last interval, 10:10.
  struct TCase {
    uint8_t CloseType;
    std::optional<TDateTime> BidAt130;
    TDateTime Expected;
  } cases[] = {
      {0, {}, At(10, 10, 0)},           {1, {}, At(10, 10, 0)},           {2, {}, At(10, 10, 0)},
      {0, At(10, 2, 30), At(10, 2, 30)}, {0, At(10, 3, 20), At(10, 2, 0)}, {1, At(10, 2, 30), At(10, 3, 0)},
      {2, At(10, 2, 30), At(10, 10, 0)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "close type " << int(c.CloseType) << (c.BidAt130 ? " with bid" : ""));
    TDutchWorld world;
    world.Window->SetCloseType(c.CloseType);
    if (c.BidAt130) AddBid(world.Event, 1, world.Alice, world.Price, 130, *c.BidAt130);
    EXPECT_TRUE(SameSecond(c.Expected, world.Window->GetCloseTime()));
  }
  // Type 7 is none of the three kinds tested above, so GetCloseTime has to raise an error and not
  // fall back to one of them.
  TDutchWorld odd;
  AddBid(odd.Event, 1, odd.Alice, odd.Price, 130, At(10, 2, 30));
  odd.Window->SetCloseType(7);
  EXPECT_EQ("Unknown closing time type.", MessageOf<EQuarnelError>([&] { odd.Window->GetCloseTime(); }));
  // The final price of a laddered range that ends on a step boundary lies in the interval
  // before the last one.
  TDutchWorld boundary(0, 100, 190, 10, 5);
  // The final price 190 is 90 / 15 = 6 whole steps up, which places it in interval 6. The window
  // closes at that interval's end, 10:06, although GetIntervalCount gives 7 for the same range.
  EXPECT_TRUE(SameSecond(At(10, 6, 0), boundary.Window->GetCloseTime()));
}

TEST(DutchTimes, BestValueIsTheBestBidderInRange) {
  // On a rising ladder the lower value is the better one, because it was reached earlier. Bob's
  // 130 therefore beats Alice's 140, and her later 250 must not count since it lies above the
  // maximum of 200.
  TDutchWorld world;
  AddBid(world.Event, 1, world.Alice, world.Price, 140, At(10, 3, 10));
  AddBid(world.Event, 2, world.Bob, world.Price, 130, At(10, 2, 10));
  AddBid(world.Event, 3, world.Alice, world.Price, 250, At(10, 3, 20));  // beyond the range: left out
  TBidderValue best;
  world.Window->GetBestBidderValue(best);
  EXPECT_TRUE(best.Valid);
  EXPECT_EQ("a2", best.AttendeeId);
  EXPECT_EQ(130, best.Value);
}

// ---- Statuses and arrangement ------------------------------------------------------------------

TEST(DutchStatus, ThroughTheWindowsLife) {
  // The ladder runs from 10:00 to 10:10. Each limit already belongs to the next status: 10:00:00
  // is open, 10:10:00 is pending and 10:10:30 is closed after 30 pending seconds. With no pending
  // seconds the window goes straight to closed. A pause counts if it falls between start and
  // close; otherwise the clock decides.
  struct TCase {
    TDateTime Now;
    int PendingSeconds;
    std::optional<TDateTime> Pause;
    uint8_t Expected;
  } cases[] = {
      {At(9, 59, 59), 30, {}, BidWindowNotYetOpen},
      {At(10, 0, 0), 30, {}, BidWindowOpen},
      {At(10, 9, 59), 30, {}, BidWindowOpen},
      {At(10, 10, 0), 30, {}, BidWindowPending},
      {At(10, 10, 29), 30, {}, BidWindowPending},
      {At(10, 10, 30), 30, {}, BidWindowClosed},
      {At(10, 10, 0), 0, {}, BidWindowClosed},
      {At(10, 20, 0), 30, At(10, 5, 0), BidWindowPaused},
      {At(10, 10, 10), 30, At(10, 15, 0), BidWindowPending},   // paused after the close
      {At(9, 59, 0), 30, At(9, 59, 0), BidWindowNotYetOpen},  // not started yet
  };
  for (const TCase& c : cases) {
    TDutchWorld world;
    world.Clock.Set(c.Now);
    world.Window->SetPendingSeconds(c.PendingSeconds);
    if (c.Pause) world.Pause(*c.Pause);
    TDutchBidWindowFeedback feedback(world.Event, *world.Window, nullptr);
    EXPECT_EQ(c.Expected, feedback.GetStatus()) << DaysToSeconds(c.Now - At(10, 0, 0)) << " s";
  }
  // The clock still reads 10:00, before the end time of 10:30, yet a window placed by its end
  // reports closed. The arrangement below places the windows before the start window in this way,
  // and those are passed over when the event begins.
  TDutchWorld placedByEnd;
  placedByEnd.Window->SetEndTime(At(10, 30, 0));
  EXPECT_EQ(BidWindowClosed, TDutchBidWindowFeedback(placedByEnd.Event, *placedByEnd.Window, nullptr).GetStatus());
}

TEST(DutchArrangement, WindowsAroundTheStartWindow) {
  // Each window has ten intervals of 60 seconds, with 30 seconds between windows. Window 2 starts
  // at 12:00, so window 1 is placed backwards from there: it closes at 11:59:30 and starts ten
  // minutes earlier. With start interval 3, window 2 has eight intervals left and closes at 12:08,
  // which moves window 3 to 12:08:30.
  struct TCase {
    int StartInterval;
    TDateTime FirstStart, FirstClose, SecondClose, ThirdStart;
  } cases[] = {
      {1, At(11, 49, 30), At(11, 59, 30), At(12, 10, 0), At(12, 10, 30)},
      {3, At(11, 49, 30), At(11, 59, 30), At(12, 8, 0), At(12, 8, 30)},
  };
  for (const TCase& c : cases) {
    TTestClock clock(At(9, 0, 0));
    TDutchLiveEvent event;
    event.SetStartTime(At(12, 0, 0));
    event.SetStartWindowIndex(2);
    event.SetStartInterval(c.StartInterval);
    event.SetPreBufferSeconds(30);
    TDutchLiveEventBidWindow* windows[3];
    for (int i = 0; i < 3; ++i) {
      const std::string id = std::to_string(i + 1);
      // The constant formula "1" and the null bid value are enough here, because the arrangement
      // depends on the ladder and its times and not on bids.
      windows[i] = AddDutchWindow(event, "w" + id, i + 1, AddDutchLot(event, id, "1", 0, 100, 200, 10, 0), nullptr);
    }
    // Loaded computes the positions from the event's settings and its windows, so it has to come
    // after both are complete.
    event.Loaded();
    EXPECT_TRUE(SameSecond(c.FirstStart, windows[0]->GetStartTime()));
    EXPECT_TRUE(SameSecond(c.FirstClose, windows[0]->GetCloseTime()));
    EXPECT_FALSE(windows[0]->GetPositionedByStart());
    EXPECT_TRUE(SameSecond(At(12, 0, 0), windows[1]->GetStartTime()));
    EXPECT_TRUE(SameSecond(c.SecondClose, windows[1]->GetCloseTime()));
    EXPECT_TRUE(SameSecond(c.ThirdStart, windows[2]->GetStartTime()));
    EXPECT_TRUE(windows[2]->GetPositionedByStart());
  }
}

TEST(DutchArrangement, TheStartWindowMustBeDutch) {
  TDutchLiveEvent event;
  event.GetBidWindows().Add(std::make_unique<TTestBidWindow>(event, At(10, 0, 0), At(11, 0, 0)));
  EXPECT_EQ("The specified starting bid window is not Dutch.", MessageOf<EQuarnelError>([&] { event.Loaded(); }));
  // Window indexes count from 1 and the list from 0, so the error for start window 3 names index
  // 2.
  event.SetStartWindowIndex(3);
  EXPECT_EQ(std::string(Format(SListIndexError, {2})), MessageOf<EListError>([&] { event.Loaded(); }));
}

// ---- Accepted values and validation ------------------------------------------------------------

TEST(DutchBids, AcceptedValues) {
  struct TCase {
    TDateTime Now;
    Extended Value;
    bool Expected;
  } cases[] = {
      {At(10, 2, 30), 125, true},   // interval 3 is current
      {At(10, 2, 30), 115, true},   // an earlier interval
      {At(10, 2, 30), 135, false},  // interval 4 not reached yet
      {At(10, 2, 30), 95, false},   // below the range
      {At(9, 59, 0), 100, false},   // before the start
  };
  for (const TCase& c : cases) {
    TDutchWorld world;
    world.Clock.Set(c.Now);
    // The record is passed in directly and not added as a bid, so the outcome depends on the clock
    // and the ladder alone.
    TBidderValue record{true, "a1", 0, c.Value};
    EXPECT_EQ(c.Expected, world.Window->IsBidderValueAccepted(record)) << c.Value;
  }
  // A best value in an earlier interval stops the ladder there.
  TDutchWorld world;
  world.Clock.Set(At(10, 5, 0));
  world.Window->SetCloseType(DutchCloseAtBestBidIntervalEnd);
  AddBid(world.Event, 1, world.Bob, world.Price, 115, At(10, 1, 30));
  // The best value 115 lies in interval 2, so this close type ends the window at 10:02. Although
  // the clock would allow interval 6 by now, 125 in interval 3 stays out of reach, while 112 in
  // interval 2 is still accepted.
  EXPECT_FALSE(world.Window->IsBidderValueAccepted(TBidderValue{true, "a1", 0, 125}));
  EXPECT_TRUE(world.Window->IsBidderValueAccepted(TBidderValue{true, "a1", 0, 112}));
}

// The rows fill this struct by position, so a field inserted in the middle shifts the values of
// the rows below. The defaults let an accepted bid be written with four or five values.
struct TValidationCase {
  const char* Name;
  int Direction;
  TDateTime Now;
  Extended Amount;
  bool Paused = false;
  bool Automatic = false;
  std::optional<Extended> EarlierBid = {};
  const char* Expected = "";  // empty: accepted
};

class DutchValidation : public testing::TestWithParam<TValidationCase> {};

// ValidateBid returns true for a valid bid and reports a refusal by exception. The outcome stays
// empty if nothing is thrown, which matches the empty Expected of an accepted row.
TEST_P(DutchValidation, Messages) {
  const TValidationCase& c = GetParam();
  TDutchWorld world(c.Direction);
  world.Clock.Set(c.Now);
  // Keeps the window open after the earlier bid. Under close type 0 that bid of 125 at 10:02:05
  // would close the window before the tested bid at 10:02:30.
  world.Window->SetCloseType(DutchCloseAtFinalInterval);
  if (c.Paused) world.Pause(At(10, 1, 0));
  // Automatic bidding starts at 9:58, before the earliest clock time in the table. The 9:59 row
  // can therefore show that an automatic bid is accepted while the window is not yet open.
  if (c.Automatic) {
    world.Event.SetAutomaticBidsAllowed(true);
    world.Event.SetAutomaticBidStartTime(At(9, 58, 0));
  }
  // The earlier bid must come from the same bidder, since the "last bid" messages compare a
  // bidder's new amount with that bidder's own previous one.
  if (c.EarlierBid) AddBid(world.Event, 1, world.Alice, world.Price, *c.EarlierBid, At(10, 2, 5));
  TLiveEventProposedBid bid(world.Event);
  bid.SetSubmitter(world.Alice);
  bid.SetBidder(world.Alice);
  bid.SetBidValue(world.Price);
  bid.SetAmount(c.Amount);
  std::string outcome;
  try {
    EXPECT_TRUE(world.Event.ValidateBid(bid));
  } catch (const EBidSubmissionException& e) {
    outcome = e.what();
  }
  EXPECT_EQ(c.Expected, outcome);
}

// At 10:02:30 interval 3 is current: 120 to 130 rising, 170 to 180 falling.
INSTANTIATE_TEST_SUITE_P(
    Steps, DutchValidation,
    testing::Values(
        TValidationCase{"Inside", 0, At(10, 2, 30), 125},
        TValidationCase{"Paused", 0, At(10, 2, 30), 125, true, false, {},
                        "This bid cannot be submitted because the event has been paused."},
        TValidationCase{"NotOpen", 0, At(9, 59, 0), 100, false, false, {},
                        "This bid cannot be submitted because the bid window is not yet open."},
        TValidationCase{"EarlyAutomatic", 0, At(9, 59, 0), 150, false, true},
        TValidationCase{"Closed", 0, At(10, 10, 1), 195, false, false, {},
                        "This bid cannot be submitted because the bid window has already closed."},
        TValidationCase{"BelowMin", 0, At(10, 2, 30), 95, false, false, {},
                        "This bid cannot be submitted because it is less than the minimum price of 100."},
        TValidationCase{"AboveMax", 1, At(10, 2, 30), 205, false, false, {},
                        "This bid cannot be submitted because it exceeds the maximum price of 200."},
        TValidationCase{"Same", 0, At(10, 2, 30), 125, false, false, 125,
                        "You cannot submit a bid that is the same as your last bid."},
        TValidationCase{"Worse", 0, At(10, 2, 30), 128, false, false, 125,
                        "You cannot submit a bid that is worse than your last bid."},
        TValidationCase{"WorseFalling", 1, At(10, 2, 30), 172, false, false, 175,
                        "You cannot submit a bid that is worse than your last bid."},
        TValidationCase{"Better", 0, At(10, 2, 30), 122, false, false, 125},
        TValidationCase{"BelowInterval", 0, At(10, 2, 30), 115, false, false, {},
                        "This bid cannot be submitted because it is less than the minimum interval price of 120."},
        TValidationCase{"AboveInterval", 0, At(10, 2, 30), 135, false, false, {},
                        "This bid cannot be submitted because it exceeds the maximum interval price of 130."},
        TValidationCase{"AheadAutomaticRising", 0, At(10, 2, 30), 160, false, true},
        TValidationCase{"AheadAutomaticFalling", 1, At(10, 2, 30), 150, false, true},
        TValidationCase{"AboveIntervalFalling", 1, At(10, 2, 30), 185, false, false, {},
                        "This bid cannot be submitted because it exceeds the maximum interval price of 180."}),
    [](const testing::TestParamInfo<TValidationCase>& info) { return std::string(info.param.Name); });

TEST(DutchBids, AValueInNoWindowIsRefusedWithoutAnError) {
  TDutchWorld world;
  TLiveEventProposedBid bid(world.Event);
  // The window holds nothing but the bid value "Price", so this second one belongs to no window.
  // ValidateBid answers false here, unlike the refusals above, which are thrown.
  bid.SetBidValue(AddBidValue(world.Event, "bv2", "Other", 2));
  bid.SetAmount(125);
  EXPECT_FALSE(world.Event.ValidateBid(bid));
}

TEST(DutchBids, AutomaticStartTimeNeedsAutomaticBids) {
  TDutchLiveEvent event;
  EXPECT_EQ("The automatic bid start time could not be determined because automatic bids are not allowed.  Please "
            "read GetAutomaticBidsAllowed before reading this property.",
            MessageOf<EQuarnelError>([&] { event.GetAutomaticBidStartTime(); }));
}

// ---- Plain lot feedback ------------------------------------------------------------------------

struct TFeedbackWorld {
  // The event must stay the first member, because the initializers of the members below already
  // add records to it.
  TLiveEvent Event;
  TLiveEventBidValue* A = AddBidValue(Event, "bvA", "A", 1);
  TLiveEventBidValue* C = AddBidValue(Event, "bvC", "C", 2);
  // The formula uses A alone; C exists so that a test can place a bid that leaves this lot
  // unchanged.
  TLiveEventLot* Lot = AddLot(Event, "1", "LotA", "%A%");
  TLiveEventBidder* Alice = AddBidder(Event, "a1", 1);
  TLiveEventBidder* Bob = AddBidder(Event, "a2", 2);
  TFeedbackWorld() {
    for (TLiveEventBidValue* bidValue : {A, C}) {
      bidValue->SetQuantity(1);
      bidValue->SetQuantityPerBidValue(1);
    }
  }
};

TEST(LotFeedback, ValuesLeaveOutBiddersWithoutAValue) {
  TFeedbackWorld world;
  AddBid(world.Event, 1, world.Alice, world.A, 10);
  TLiveEventLotFeedback feedback(world.Event, *world.Lot, nullptr);
  auto values = feedback.GetValues();
  ASSERT_EQ(1, values->Count());
  EXPECT_EQ("a1", values->GetValue(0).AttendeeId);
  // Bob has no bid and was left out at first. With a default value he gets an entry too,
  // recognisable by bid number 0 since no bid stands behind it. GetValues reads the event anew on
  // each call, so the same feedback object sees the change.
  world.A->SetDefaultValue(50);
  values = feedback.GetValues();
  ASSERT_EQ(2, values->Count());
  EXPECT_EQ(0, values->GetValue(1).BidNumber);
  EXPECT_EQ(50, values->GetValue(1).Value);
  EXPECT_THROW(feedback.SortValues(*values), EAbstractError);
  EXPECT_EQ("not implemented yet", MessageOf<EQuarnelError>([&] { feedback.NotImplemented(); }));
}

TEST(LotFeedback, HistoryHoldsTheBidsThatChangedTheLot) {
  // Bid 2 goes to C, which the lot's formula does not use, so the history skips it and holds bids
  // 1 and 3.
  TFeedbackWorld world;
  AddBid(world.Event, 1, world.Alice, world.A, 10);
  AddBid(world.Event, 2, world.Alice, world.C, 5);
  AddBid(world.Event, 3, world.Alice, world.A, 12);
  TLiveEventLotFeedback feedback(world.Event, *world.Lot, nullptr);
  const auto history = feedback.GetBidderHistory(world.Alice);
  ASSERT_EQ(2, history->Count());
  EXPECT_EQ(1, history->GetValue(0).BidNumber);
  EXPECT_EQ(10, history->GetValue(0).Value);
  EXPECT_EQ(3, history->GetValue(1).BidNumber);
  EXPECT_EQ(12, history->GetValue(1).Value);
  TBidderValue then;
  // Asks for the lot's value as it stood at bid 2. Alice's 12 came with bid 3, so the answer is
  // still 10.
  feedback.GetBidderExtendedHistoricalValue(world.Alice, 2, then);
  EXPECT_EQ(10, then.Value);
}

TEST(LotFeedback, OriginalDifferences) {
  TFeedbackWorld world;
  world.A->SetOriginalValue(20);
  TLiveEventLotFeedback feedback(world.Event, *world.Lot, nullptr);
  // The -1 is a marker: an invalid record must return false and leave the output untouched.
  Extended value = -1;
  EXPECT_FALSE(feedback.GetOriginalDifference(TBidderValue{}, value));
  EXPECT_EQ(-1, value);
  // The difference is the original value minus the bid, 20 - 12 = 8, and the ratio divides that by
  // the original, 8 / 20 = 0.4. An original value of 0 therefore makes the ratio, but not the
  // difference, impossible.
  EXPECT_TRUE(feedback.GetOriginalDifference(TBidderValue{true, "a1", 1, 12}, value));
  EXPECT_EQ(8, value);
  EXPECT_TRUE(feedback.GetOriginalDifferenceRatio(TBidderValue{true, "a1", 1, 12}, value));
  EXPECT_NEAR(0.4, static_cast<double>(value), 1e-12);
  world.A->SetOriginalValue(0);
  EXPECT_THROW(feedback.GetOriginalDifferenceRatio(TBidderValue{true, "a1", 1, 12}, value), EZeroDivide);
}

}  // namespace
