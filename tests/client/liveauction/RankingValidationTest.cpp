/*
 * Exercises two parts of bidding: how a bidder value list ranks its entries, and how an event
 * accepts or refuses a proposed bid. The ranking fixture stores four bids in an event, and list
 * entries refer to them by number, so ties on value are settled through the stored bid times. The
 * validation fixture sets the clock inside one open window; its tests then change limits, windows,
 * pause state or submitter and mostly read the text of the refusal.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "client/liveauction/BidderValueList.h"
#include "client/liveauction/LiveEventProposedBid.h"
#include "tests/client/liveauction/LiveAuctionTestSupport.h"

namespace {

// Bids 1 to 4 at the given times; entries name the bid their value came from.
class Ranking : public ::testing::Test {
protected:
  Ranking() {
    price = AddBidValue(event, "bv1", "Price");
    bidder = AddBidder(event, "a", 1);
    // Index 0 is filler so that times[n] belongs to bid n. Bids 3 and 4 share a time, which leaves
    // only their numbers to separate them.
    const TDateTime times[] = {0, 45000.3, 45000.1, 45000.2, 45000.2};
    for (int n = 1; n <= 4; ++n) AddBid(event, n, bidder, price, n, times[n]);
  }

  std::vector<std::string> Ranked(const std::vector<TBidderValue>& entries, int direction) {
    TBidderValueList list(event);
    for (const TBidderValue& e : entries) list.Add(e);
    list.Sort(direction);
    std::vector<std::string> ids;
    for (int i = 0; i < list.Count(); ++i) ids.push_back(list.GetValue(i).AttendeeId);
    return ids;
  }

  TLiveEvent event;
  TLiveEventBidValue* price;
  TLiveEventBidder* bidder;
};

TBidderValue Entry(const char* id, Extended value, int bidNumber) { return {true, id, bidNumber, value}; }

// In the first case 8 beats 10, and of the two eights bid 2 at .1 precedes bid 3 at .2. Bid number
// 0 marks an entry made of defaults only, which has no bid to look up and goes ahead of an equal
// bid.
TEST_F(Ranking, BestValueThenEarlierBidThenLowerNumber) {
  // Bid 2 (time .1) is earlier than bid 3 (.2) and 4 (.2); bid 1 the latest (.3).
  const struct {
    const char* Name;
    std::vector<TBidderValue> Entries;
    // Direction 0 ranks the lowest value first, 1 the highest; 7 is invalid but passes with one
    // entry, as nothing is compared. NaN is neither less nor greater than any number, so it needs
    // a fixed place for the order to be consistent.
    int Direction;
    std::vector<std::string> Expected;
  } cases[] = {
      {"lower is better, the earlier 8 first",
       {Entry("ten", 10, 1), Entry("late8", 8, 3), Entry("early8", 8, 2)}, 0, {"early8", "late8", "ten"}},
      {"higher is better", {Entry("ten", 10, 1), Entry("late8", 8, 3), Entry("early8", 8, 2)}, 1,
       {"ten", "early8", "late8"}},
      {"equal values and times: the lower bid number", {Entry("four", 5, 4), Entry("three", 5, 3)}, 0,
       {"three", "four"}},
      {"defaults only come before a bid of the same value",
       {Entry("bid", 5, 2), Entry("defaults", 5, 0), Entry("better", 4, 1)}, 0, {"better", "defaults", "bid"}},
      {"values are compared exactly", {Entry("more", 5.0000000000001L, 2), Entry("less", 5, 3)}, 0,
       {"less", "more"}},
      {"one entry with another direction", {Entry("only", 5, 1)}, 7, {"only"}},
      {"a value that is not a number goes last",
       {Entry("nan", std::numeric_limits<Extended>::quiet_NaN(), 1), Entry("two", 2, 2), Entry("one", 1, 3)}, 1,
       {"two", "one", "nan"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Ranked(c.Entries, c.Direction), c.Expected) << c.Name;
}

TEST_F(Ranking, AnInvalidDirectionRaisesOnceTwoEntriesAreCompared) {
  TBidderValueList list(event);
  list.Add(Entry("x", 1, 1));
  list.Add(Entry("y", 2, 2));
  EXPECT_EQ(MessageOf<EQuarnelError>([&] { list.Sort(7); }), "Invalid bid direction");
  EXPECT_EQ(MessageOf<EQuarnelError>([&] { list.SortByValue(2, true); }), "Invalid bid direction");
  // The failed sorts leave the entries in the order they were added.
  EXPECT_EQ(list.GetValue(0).AttendeeId, "x");
  EXPECT_EQ(list.Count(), 2);
}

// A bid entry missing from the store costs only its own tie-break: the others rank as usual and
// the list names the missing bid.
TEST_F(Ranking, AnEntryWhoseBidIsMissingRanksAfterItsEqualsAndIsReported) {
  TBidderValueList list(event);
  for (const TBidderValue& e : {Entry("lost", 8, 99), Entry("late8", 8, 3), Entry("ten", 10, 1), Entry("early8", 8, 2)})
    list.Add(e);
  list.Sort(0);
  std::vector<std::string> ids;
  for (int i = 0; i < list.Count(); ++i) ids.push_back(list.GetValue(i).AttendeeId);
  EXPECT_EQ(ids, (std::vector<std::string>{"early8", "late8", "lost", "ten"}));
  // Bid 99 ties on value with two entries yet is named once, and the later sort by time does not
  // name it twice.
  EXPECT_EQ(list.MissingBids(), std::vector<int>{99});
  list.SortByBidTime(true);
  EXPECT_EQ(list.GetValue(list.Count() - 1).AttendeeId, "lost");
  EXPECT_EQ(list.MissingBids(), std::vector<int>{99});
  // An invalid direction still raises, after the times were sought.
  EXPECT_EQ(MessageOf<EQuarnelError>([&] { list.Sort(7); }), "Invalid bid direction");
}

TEST_F(Ranking, SingleSortsAndTheirReversal) {
  TBidderValueList list(event);
  for (const TBidderValue& e : {Entry("b3", 1, 3), Entry("b1", 2, 1), Entry("b2", 3, 2)}) list.Add(e);
  const auto ids = [&] {
    std::string s;
    for (int i = 0; i < list.Count(); ++i) s += list.GetValue(i).AttendeeId + " ";
    return s;
  };
  list.SortByBidNumber(true);
  EXPECT_EQ(ids(), "b1 b2 b3 ");
  list.SortByBidTime(true);  // times .3, .1, .2
  EXPECT_EQ(ids(), "b2 b3 b1 ");
  list.SortByBidNumber(false);
  EXPECT_EQ(ids(), "b3 b2 b1 ");
  // Direction 1 puts the highest value first: b2 has 3, b1 has 2 and b3 has 1.
  list.SortByValue(1, true);
  EXPECT_EQ(ids(), "b2 b1 b3 ");
  EXPECT_TRUE(list.MissingBids().empty());
}

// One bid value in one window, open now.
class Validation : public ::testing::Test {
protected:
  // The clock stands halfway through the window from 45000.0 to 45001.0, so a plain bid is
  // accepted until a test changes something.
  Validation() : clock(45000.5) {
    price = AddBidValue(event, "bv1", "Price");
    price->SetSignificantDigits(2);
    bidder = AddBidder(event, "b", 1);
    buyer = AddAttendee(event, "buyer");
    window = AddWindow("w1", 45000.0, 45001.0, 1);
    window->GetBidValues().Add(*price);
  }

  // The window moves into the event, so the returned pointer is only borrowed. The cast is valid
  // because the object was created as a TTestBidWindow.
  TTestBidWindow* AddWindow(const std::string& id, TDateTime start, TDateTime close, int index) {
    auto w = std::make_unique<TTestBidWindow>(event, start, close);
    w->SetId(id);
    w->SetWindowIndex(index);
    return static_cast<TTestBidWindow*>(event.GetBidWindows().Add(std::move(w)));
  }

  TLiveEventProposedBid Proposed(Extended amount, TLiveEventAttendee* submitter) {
    TLiveEventProposedBid bid(event);
    bid.SetSubmitter(submitter);
    bid.SetBidder(bidder);
    bid.SetBidValue(price);
    bid.SetAmount(amount);
    return bid;
  }

  // Gives the text of the refusal, or "(nothing raised)" from the helper when the bid is accepted.
  std::string Rejection(Extended amount, TLiveEventAttendee* submitter) {
    TLiveEventProposedBid bid = Proposed(amount, submitter);
    return MessageOf<EBidSubmissionException>([&] { event.ValidateBid(bid); });
  }

  TTestClock clock;
  TLiveEvent event;
  TLiveEventBidValue* price;
  TLiveEventBidder* bidder;
  TLiveEventAttendee* buyer;
  TTestBidWindow* window;
};

// Limits are compared at the 2 digits set in the fixture: 9.995 is half a step below 10 and
// passes, 9.989 is more than a step below and fails. Likewise 100.004 passes and 100.02 fails.
TEST_F(Validation, LimitsAtSignificantDigits) {
  price->SetMinValue(10);
  price->SetMaxValue(100);
  const char* below = "This bid cannot be submitted because it is below the minimum allowed value of %s.";
  const char* above = "This bid cannot be submitted because it is above the maximum allowed value of %s.";
  const struct {
    Extended Amount;
    bool Accepted;
    std::string Message;
  } cases[] = {
      {9.995L, true, ""},
      {9.989L, false, Format(below, {"10"})},
      {100.004L, true, ""},
      {100.02L, false, Format(above, {"100"})},
      {50, true, ""},
  };
  for (const auto& c : cases) {
    TLiveEventProposedBid bid = Proposed(c.Amount, bidder);
    if (c.Accepted)
      EXPECT_TRUE(event.ValidateBid(bid)) << static_cast<double>(c.Amount);
    else
      EXPECT_EQ(Rejection(c.Amount, bidder), c.Message) << static_cast<double>(c.Amount);
  }
  // In the proposed bid's unit.
  TLiveEventBidValueUnit dollars;
  dollars.SetPrefix("$");
  TLiveEventProposedBid bid = Proposed(9.989L, bidder);
  bid.SetBidValueUnit(&dollars);
  // The refusal shows the limit in the bid's unit with 2 decimals, $10.00 instead of 10.
  EXPECT_EQ(MessageOf<EBidSubmissionException>([&] { event.ValidateBid(bid); }), Format(below, {"$10.00"}));
}

TEST_F(Validation, WindowsMustBeOpenAndTheEventRunning) {
  const std::string notOpen = "This bid cannot be submitted because this item is not open for bidding at this time.";
  EXPECT_EQ(Rejection(5, bidder), "(nothing raised)");
  clock.Set(45002.0);  // the only window has closed
  EXPECT_EQ(Rejection(5, bidder), notOpen);
  clock.Set(45000.5);
  event.SetPaused(true);
  EXPECT_EQ(Rejection(5, bidder), "This bid cannot be submitted because the event has been paused.");
  event.SetPaused(false);
  // The clock is back inside the window and the pause is over, so only the missing bid value can
  // cause the refusal; its text is the same as for a closed window.
  window->GetBidValues().Clear();  // no window holds the bid value
  EXPECT_EQ(Rejection(5, bidder), notOpen);

  // A later window holding it is open.
  TTestBidWindow* later = AddWindow("w2", 45000.4, 45000.6, 2);
  // One open window holding the value is enough: w2 runs from 45000.4 to 45000.6 and the clock is
  // at 45000.5.
  later->GetBidValues().Add(*price);
  EXPECT_EQ(Rejection(5, bidder), "(nothing raised)");

  // The window's own checks, asked directly.
  TLiveEventProposedBid bid = Proposed(5, bidder);
  // Just before w2 opens, and further down just after it closes: asked directly, a window gives
  // its own reason instead of the event's general text.
  clock.Set(45000.3);
  EXPECT_EQ(MessageOf<EBidSubmissionException>([&] { later->ValidateBid(bid); }),
            "This bid cannot be submitted because the bid window is not yet open.");
  clock.Set(45000.7);
  EXPECT_EQ(MessageOf<EBidSubmissionException>([&] { later->ValidateBid(bid); }),
            "This bid cannot be submitted because the bid window has already closed.");
  EXPECT_TRUE(window->ValidateBid(bid));  // does not hold the value
}

TEST_F(Validation, APlainWindowsMissingTimesReachTheCaller) {
  auto plain = std::make_unique<TLiveEventBidWindow>(event);
  plain->SetId("plain");
  // Index 0 puts this window ahead of w1 once sorted, so its missing times are met before w1,
  // which is open and holds the same value.
  plain->SetWindowIndex(0);
  plain->GetBidValues().Add(*price);
  event.GetBidWindows().Add(std::move(plain));
  event.GetBidWindows().Sort();
  TLiveEventProposedBid bid = Proposed(5, bidder);
  EXPECT_THROW(event.ValidateBid(bid), EAbstractError);
}

TEST_F(Validation, OnlyBuyerSideAttendeesMayBidOnValuesBiddersCannotModify) {
  price->SetBiddersCanModify(false);
  // Both bids name the same bidder; only the submitter differs, so the right to bid hangs on who
  // submits.
  EXPECT_EQ(Rejection(5, bidder), "Bidders cannot submit a bid for this value.");
  EXPECT_EQ(Rejection(5, buyer), "(nothing raised)");
}

// A uses Price, and B and C use A, so all three depend on the bid although B and C do not name
// Price. A and B also refer to each other, so following the formulas without noting lots already
// found would not end. D uses another name and stays out.
TEST_F(Validation, DependentLotsOnceEachInLotIndexOrder) {
  AddLot(event, "lc", "C", "%A% + 1", 3);
  AddLot(event, "la", "A", "%Price% + %B%", 1);
  AddLot(event, "lb", "B", "%A% * 2", 2);
  AddLot(event, "ld", "D", "%Freight%", 0);
  AddLot(event, "le", "E", "%price%", 4);  // other letter case: no reference
  // The lots were added as lc, la, lb with indexes 3, 1, 2; sorting gives the order expected
  // below.
  event.GetLots().Sort();
  TLiveEventProposedBid bid = Proposed(5, bidder);
  std::vector<std::string> ids;
  for (int i = 0; i < bid.DependentLotCount(); ++i) ids.push_back(bid.GetDependentLot(i)->GetId());
  EXPECT_EQ(ids, (std::vector<std::string>{"la", "lb", "lc"}));
  EXPECT_TRUE(event.ValidateBid(bid));
}

}  // namespace
