/*
 * Checks the in-memory model of a live auction: keyed lists of bid values, lots and attendees, the
 * store that files bids by attendee and bid value, bidding windows and bidder aliases. The tests
 * fill a local event or bid store through the support helpers and query it back, so no model state
 * passes from one test to the next. Where time matters, a TTestClock is created before the objects
 * that read it. Error cases compare the exact message text, so rewording a message in the model
 * breaks them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/liveauction/LiveEvent.h"
#include "client/liveauction/LiveEventBids.h"
#include "client/liveauction/LiveEventProposedBid.h"
#include "tests/client/liveauction/LiveAuctionTestSupport.h"

namespace {

// Reads by position, so comparing the result checks the order and the number of items together.
std::vector<std::string> IdsOf(const TLiveEventBidValues& list) {
  std::vector<std::string> ids;
  for (int i = 0; i < list.Count(); ++i) ids.push_back(list.GetItem(i)->GetId());
  return ids;
}

std::vector<int> NumbersOf(const std::vector<TLiveEventBid*>& bids) {
  std::vector<int> numbers;
  for (const TLiveEventBid* bid : bids) numbers.push_back(bid->GetNumber());
  return numbers;
}

// Counts how often it is freed.
class TCountedBidValue : public TLiveEventBidValue {
public:
  explicit TCountedBidValue(int& freed) : FFreed(freed) {}
  // The override compiles only because the base destructor is virtual, so freeing the item through
  // a base pointer still counts. The counter is held by reference and must outlive the item.
  ~TCountedBidValue() override { ++FFreed; }

private:
  int& FFreed;
};

}  // namespace

// Aliases count like spreadsheet columns, in base 26 without a zero digit. 26 is Z and 27 starts
// again at AA; 702 = 26 * 26 + 26 is ZZ, so 703 is the first with three letters.
TEST(LiveEventModel, BidderAliases) {
  const struct {
    int Number;
    const char* Alias;
  } cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {28, "AB"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}};
  for (const auto& c : cases) {
    TLiveEventBidder bidder;
    bidder.SetBidderNumber(c.Number);
    EXPECT_EQ(bidder.GetAlias(), c.Alias) << c.Number;
    EXPECT_EQ(bidder.GetBidderNumber(), c.Number);
  }
  // A new bidder already reports number 1 but has no alias. The loop above got "A" for the same
  // number, so it is SetBidderNumber that brings the alias.
  TLiveEventBidder fresh;
  EXPECT_EQ(fresh.GetBidderNumber(), 1);
  EXPECT_EQ(fresh.GetAlias(), "");
  fresh.SetEnabled(false);
  EXPECT_EQ(MessageOf<EBidSubmissionException>([&] { fresh.CheckEnabled(); }),
            "The bid cannot be submitted because the bidder is disabled.");
}

TEST(LiveEventModel, SortingKeepsEqualKeysInLoadOrder) {
  TLiveEvent event;
  const struct {
    const char* Id;
    int Index;
  } loaded[] = {{"a", 2}, {"b", 1}, {"c", 2}, {"d", 1}, {"e", 0}, {"f", 2}};
  for (const auto& l : loaded) AddBidValue(event, l.Id, std::string("F") + l.Id, l.Index);
  // The sort has to be stable. Index 0 gives e, index 1 gives b then d, and index 2 gives a, c, f,
  // each group in the order it was loaded.
  event.GetBidValues().Sort();
  EXPECT_EQ(IdsOf(event.GetBidValues()), (std::vector<std::string>{"e", "b", "d", "a", "c", "f"}));
  // Ids and names moved with their items.
  EXPECT_EQ(event.GetBidValues().GetId(3), "a");
  EXPECT_EQ(event.GetBidValues().FindByFieldName("Fc")->GetId(), "c");

  // Lots follow the same rule. Positions 2 and 5 are the last of their groups of equal indexes,
  // where a lost load order would show.
  for (const auto& l : loaded) AddLot(event, l.Id, std::string("L") + l.Id, "1", l.Index);
  event.GetLots().Sort();
  EXPECT_EQ(event.GetLots().GetLot(0)->GetId(), "e");
  EXPECT_EQ(event.GetLots().GetLot(2)->GetId(), "d");
  EXPECT_EQ(event.GetLots().GetLot(5)->GetId(), "f");

  // Units have no order.
  for (const char* id : {"u1", "u2"}) {
    auto unit = std::make_unique<TLiveEventBidUnit>();
    unit->SetId(id);
    event.GetBidUnits().Add(std::move(unit));
  }
  EXPECT_EQ(MessageOf<EAbstractError>([&] { event.GetBidUnits().Sort(); }), "Abstract Error");
  // The refused sort must leave the list as it was.
  EXPECT_EQ(event.GetBidUnits().GetItem(0)->GetId(), "u1");
}

TEST(LiveEventModel, KeyedListLookupsAddsAndDeletes) {
  TLiveEvent event;
  int freed = 0;
  auto counted = std::make_unique<TCountedBidValue>(freed);
  counted->SetId("BV-1");
  counted->SetFieldName("unitprice");
  TLiveEventBidValues& values = event.GetBidValues();
  values.Add(std::move(counted));
  AddBidValue(event, "bv-2", "größe");
  AddBidValue(event, "bv-3", "UnitPrice");  // the first of equal keys is found

  // Keys are compared without regard to case, so BV-1 and bv-3 share one field name and the item
  // at the lower position wins.
  EXPECT_EQ(values.FindByFieldName("UnitPrice")->GetId(), "BV-1");
  EXPECT_EQ(values.FindByID("bv-1")->GetFieldName(), "unitprice");
  // Case is ignored beyond ASCII too: Ö has to match ö.
  EXPECT_EQ(values.FindByFieldName("GRÖßE")->GetId(), "bv-2");
  EXPECT_EQ(values.FindByFieldName("Missing"), nullptr);
  EXPECT_EQ(values.FindByID(""), nullptr);

  // Formulas, unlike list lookups, do respect case. "%UnitPrice%" refers to bv-3 but not to bv-1,
  // whose field is spelled "unitprice", and a mere beginning of the name does not count.
  TLiveEventLot* lot = AddLot(event, "l1", "Lot1", "%UnitPrice% * 2");
  EXPECT_FALSE(lot->ReferencesBidValue(*values.FindByID("bv-1")));
  EXPECT_TRUE(lot->ReferencesBidValue(*values.FindByID("bv-3")));
  EXPECT_FALSE(lot->ReferencesField("UnitPric"));

  // Items of another class are refused.
  TObjectIndexList& plain = values;
  EXPECT_EQ(MessageOf<EQuarnelError>([&] { plain.AddObject(lot, "x", "y"); }), "invalid class");
  // The refused lot must not leave a half-made entry behind.
  EXPECT_EQ(values.Count(), 3);

  // Moving BV-1 to the end makes bv-3 the first of the two equal keys. Lookups therefore follow
  // the current positions, not the order in which items were added.
  values.Move(0, 2);
  EXPECT_EQ(IdsOf(values), (std::vector<std::string>{"bv-2", "bv-3", "BV-1"}));
  EXPECT_EQ(values.FindByFieldName("unitprice")->GetId(), "bv-3");
  // The event's list owns its items, so Delete frees the value exactly once and its id can no
  // longer be found.
  values.Delete(2);
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(values.FindByID("BV-1"), nullptr);
  EXPECT_THROW(values.Delete(5), EListError);

  // A window's lists do not own their items.
  TTestBidWindow window(event, 1, 2);
  window.GetBidValues().Add(*values.GetItem(0));
  window.GetBidValues().Clear();
  EXPECT_EQ(values.GetItem(0)->GetId(), "bv-2");
}

TEST(LiveEventModel, BidValueFlagsAndMissingValues) {
  TLiveEventBidValue value;
  EXPECT_FALSE(value.HasMinValue());
  // Setting a minimum also raises its flag, and the flag can be lowered again separately.
  value.SetMinValue(3);
  EXPECT_TRUE(value.HasMinValue());
  value.SetHasMinValue(false);
  EXPECT_FALSE(value.HasMinValue());
  EXPECT_TRUE(value.GetBiddersCanView());
  EXPECT_TRUE(value.GetBiddersCanModify());
  EXPECT_FALSE(value.GetAlwaysUseNewestBid());
  EXPECT_EQ(value.GetBidValueIndex(), 1);
  EXPECT_EQ(MessageOf<EQuarnelError>([&] { value.GetDefaultValue(); }),
            "This bid value has no default value.  Please check for a default value using HasDefaultValue().");
  EXPECT_EQ(MessageOf<EQuarnelError>([&] { value.GetOriginalValue(); }),
            "This bid value has no original value.  Please check for a original value using HasOriginalValue().");
  // Zero is a real default. Presence is not judged by the value, so the getter now returns 0 where
  // it raised before.
  value.SetDefaultValue(0);
  EXPECT_EQ(value.GetDefaultValue(), 0);
}

TEST(LiveEventModel, BidsAreFiledInNumberOrder) {
  TTestClock clock(45000.5);
  TLiveEvent event;
  TLiveEventBidValue* price = AddBidValue(event, "bv1", "Price");
  TLiveEventBidValue* freight = AddBidValue(event, "bv2", "Freight");
  TLiveEventAttendee* a = AddBidder(event, "a", 1);
  TLiveEventAttendee* b = AddBidder(event, "b", 2);
  TLiveEventBids& bids = event.GetBids();

  // An empty store answers every question.
  EXPECT_EQ(bids.LatestBid(a, price), nullptr);
  std::vector<TLiveEventBid*> list;
  bids.GetBidsOfAttendee(b, list);
  EXPECT_TRUE(list.empty());

  // The last argument is the amount. Within a's Price cell it runs 1, 2, 3, 4 in filing order,
  // which tells the two bids numbered 5 apart.
  AddBid(event, 10, a, freight, 1);
  AddBid(event, 5, a, price, 1);
  AddBid(event, 3, a, price, 2);  // lower than the cell's bids: to the front
  AddBid(event, 8, a, price, 3);
  AddBid(event, 5, a, price, 4);  // an equal number goes after
  AddBid(event, 4, b, price, 5);
  // The cell grows from 5 to 3, 5, then 3, 5, 8, and the second 5 lands behind the first. The
  // latest bid is the one with the highest number, 8, not the one filed last.
  bids.GetBids(a, price, list);
  EXPECT_EQ(NumbersOf(list), (std::vector<int>{3, 5, 5, 8}));
  EXPECT_EQ(list[1]->GetAmount(), 1);
  EXPECT_EQ(list[2]->GetAmount(), 4);
  EXPECT_EQ(bids.LatestBid(a, price)->GetNumber(), 8);
  EXPECT_EQ(bids.LatestBid(a, freight)->GetNumber(), 10);
  EXPECT_EQ(bids.LatestBid(b, price)->GetNumber(), 4);
  EXPECT_EQ(bids.LatestBid(b, freight), nullptr);
  // A bid value first met once bids are filed keeps every cell's latest bid where it was.
  TLiveEventBidValue* duty = AddBidValue(event, "bv3", "Duty");
  EXPECT_EQ(bids.LatestBid(b, duty), nullptr);
  AddBid(event, 12, b, duty, 6);
  AddBid(event, 11, b, duty, 7);  // a lower number does not become the latest
  EXPECT_EQ(bids.LatestBid(b, duty)->GetNumber(), 12);
  EXPECT_EQ(bids.LatestBid(a, price)->GetNumber(), 8);
  EXPECT_EQ(bids.LatestBid(a, freight)->GetNumber(), 10);
  EXPECT_EQ(bids.LatestBid(b, price)->GetNumber(), 4);
  EXPECT_EQ(bids.LatestBid(a, duty), nullptr);
  EXPECT_EQ(bids.FindBid(5)->GetAmount(), 1);  // the first with that number
  // An unknown number raises an error here, whereas LatestBid answers null for an empty cell.
  EXPECT_EQ(MessageOf<EListError>([&] { bids.FindBid(99); }), "List index out of bounds (-1)");

  // Rows in the order they were made: Price was asked for first.
  list.clear();
  bids.GetBidsOfAttendee(a, list);
  // Bid 10 on Freight was filed before the others yet comes last, because the LatestBid call on
  // the empty store had already made the row for Price.
  EXPECT_EQ(NumbersOf(list), (std::vector<int>{3, 5, 5, 8, 10}));

  TLiveEventBid bid;
  EXPECT_EQ(bid.GetBidTime(), 45000.5);
  EXPECT_EQ(bids.Count(), 8);
  bids.Clear();
  EXPECT_EQ(bids.Count(), 0);
  EXPECT_EQ(bids.LatestBid(a, price), nullptr);
}

// An attendee's column is remembered on the attendee; a second store and a store cleared and
// filled in another order must each still find their own cells.
TEST(LiveEventModel, EachBidStoreKeepsItsOwnColumns) {
  TTestClock clock(45000.5);
  TLiveEvent event;
  TLiveEventBidValue* price = AddBidValue(event, "bv1", "Price");
  TLiveEventAttendee* a = AddBidder(event, "a", 1);
  TLiveEventAttendee* b = AddBidder(event, "b", 2);
  TLiveEventBids first, second;
  first.AddBid(1, a, price, 45000.1, 10, nullptr, nullptr);
  first.AddBid(2, b, price, 45000.1, 20, nullptr, nullptr);
  second.AddBid(3, b, price, 45000.1, 30, nullptr, nullptr);  // b is the second store's first column
  second.AddBid(4, a, price, 45000.1, 40, nullptr, nullptr);
  // If a column remembered from one store were used in the other, the wrong bidder's bid would
  // come back: a sits in the second column of the second store, which in the first store holds b's
  // bid 2. The second round repeats the reads after each store has been used.
  for (int round = 0; round < 2; ++round) {  // reads alternating between the stores
    EXPECT_EQ(first.LatestBid(a, price)->GetNumber(), 1);
    EXPECT_EQ(second.LatestBid(a, price)->GetNumber(), 4);
    EXPECT_EQ(first.LatestBid(b, price)->GetNumber(), 2);
    EXPECT_EQ(second.LatestBid(b, price)->GetNumber(), 3);
  }
  std::vector<TLiveEventBid*> list;
  second.GetBidsOfAttendee(a, list);
  EXPECT_EQ(NumbersOf(list), (std::vector<int>{4}));

  first.Clear();
  first.AddBid(5, b, price, 45000.1, 50, nullptr, nullptr);  // b now in the column a had
  // A stale column would return b's bid 5 here. The attendee has no bid since the clear, so the
  // answer must be null.
  EXPECT_EQ(first.LatestBid(a, price), nullptr);
  EXPECT_EQ(first.LatestBid(b, price)->GetNumber(), 5);
  EXPECT_EQ(second.LatestBid(a, price)->GetNumber(), 4);
  EXPECT_EQ(second.LatestBid(b, price)->GetNumber(), 3);
  // Asked again after the second store has found its own column for a.
  EXPECT_EQ(first.LatestBid(a, price), nullptr);

}

TEST(LiveEventModel, EventWindowsAttendeesAndLots) {
  // The clock must exist before the event, which takes its start time from it.
  TTestClock clock(45100.0);
  TLiveEvent event;
  EXPECT_EQ(event.GetStartTime(), 45100.0);
  EXPECT_EQ(MessageOf<EQuarnelError>([&] { event.GetPauseTime(); }), "The event is currently not paused");
  event.SetPaused(true);
  event.SetPauseTime(45100.5);
  EXPECT_EQ(event.GetPauseTime(), 45100.5);

  TLiveEventBidWindow plain(event);
  EXPECT_EQ(MessageOf<EAbstractError>([&] { plain.IsOpen(); }), "Abstract Error");
  TTestBidWindow window(event, 45099.0, 45101.0);
  EXPECT_EQ(window.GetPendingEndTime(), 45101.0);
  // Times are counted in days, so 3600 seconds add 1/24. Until they are set, the pending end
  // equals the plain end.
  window.SetPendingSeconds(3600);
  EXPECT_DOUBLE_EQ(window.GetPendingEndTime(), 45101.0 + 1.0 / 24);
  EXPECT_TRUE(window.IsOpen());
  // The end itself still belongs to the window. The pending hour does not widen ContainsTime:
  // 45101.01 is refused although the pending end is about 45101.04.
  EXPECT_TRUE(window.ContainsTime(45101.0));
  EXPECT_FALSE(window.ContainsTime(45101.01));
  clock.Set(45101.5);
  EXPECT_FALSE(window.IsOpen());

  TLiveEventAttendee* buyer = AddAttendee(event, "Buyer");
  TLiveEventBidder* bidder = AddBidder(event, "b1", 3);
  TLiveEventAttendees& attendees = event.GetAttendees();
  EXPECT_EQ(attendees.Count(), 2);
  EXPECT_EQ(attendees.BidderCount(), 1);
  // GetBidder counts bidders only, so index 0 is the bidder although the buyer was added first.
  EXPECT_EQ(attendees.GetBidder(0), bidder);
  EXPECT_EQ(attendees.FindByID("buyer"), buyer);
  // An unknown attendee raises an error, while the bid value list returns null for a missing id.
  EXPECT_EQ(MessageOf<EListError>([&] { attendees.FindByID("nobody"); }), "List index out of bounds (-1)");

  TLiveEventLot* lot = AddLot(event, "l1", "Lot1", "%Price%");
  EXPECT_EQ(lot->FormulaFor(bidder), "%Price%");
  // A second override for the same bidder replaces the first. Attendees without an override get
  // the lot's own formula.
  lot->SetFormulaOverride(bidder, "%Price% * 2");
  lot->SetFormulaOverride(bidder, "%Price% * 3");
  EXPECT_EQ(lot->FormulaFor(bidder), "%Price% * 3");
  EXPECT_EQ(lot->FormulaFor(buyer), "%Price%");
  // The temporary pointer lives until the end of the whole expression, so the reference stays
  // valid during the call.
  EXPECT_TRUE(lot->ValidateBid(*std::make_unique<TLiveEventProposedBid>(event)));
}
