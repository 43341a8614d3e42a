// The live-event document: indexes and field names under deletion, relations, window links,
// the Dutch helpers, the auxiliary records and the registration.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/liveauction/UnitQVLiveEvent.h"
#include "platform/rtl/Exceptions.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using namespace projects_test;

// The fixture gives two views of one event: the tests change it through its typed lists, then
// compare those lists with the XML the object writes. Both views are needed because deletion works
// in two ways. A saved record is only flagged and stays in both, while a new one leaves both.
class LiveEventDocument : public TDataObjectTest {
protected:
  // The attributes argument replaces the default as a whole, so a caller that passes its own has
  // to repeat liveeventid if the test needs it. It is appended with no separator and must
  // therefore begin with a space.
  std::unique_ptr<TQVLiveEvent> Load(const std::string& inner, const std::string& attributes = " liveeventid=\"7\"") {
    return TQVDataObjectFactory::CreateObjectFromXML<TQVLiveEvent>(
        "<qn:liveevent2 " + Qn + attributes + ">" + inner + "</qn:liveevent2>", true);
  }
  // Counts in a fresh parse of the object's own XML, so the number reflects what would be written
  // out and not a cached list. The path is relative to the object's root element, and records
  // flagged as deleted are counted unless the path filters them.
  static int Count(TQVDataObject& object, const std::string& xpath) {
    const TXMLNode root = LoadXML(object.GetXML());
    EnsureQnSelection(root);
    return root.SelectNodes(xpath).Length();
  }
};

// Keeps the order of the input, so comparing the result with a literal vector checks the order of
// the lots as well as their presence.
std::vector<std::string> LotIds(const std::vector<TQVLiveEventLot*>& lots) {
  std::vector<std::string> ids;
  for (TQVLiveEventLot* lot : lots) ids.push_back(lot->GetLiveEventLotID().GetAsString());
  return ids;
}

// Names and indexes treat deleted lots differently. Lot1 is deleted but its name stays taken, and
// Lot2 is in use, so the new name is Lot3. The deleted lot's index 5 is ignored, the highest live
// index is 1, and the new lot gets 2.
TEST_F(LiveEventDocument, NewLotSkipsFieldNamesOfDeletedLotsAndTakesTheNextLiveIndex) {
  auto event = Load(
      "<qn:liveeventlots>"
      "<qn:liveeventlot liveeventlotid=\"1\" fieldname=\"Lot1\" lotindex=\"5\" isdeleted=\"1\"/>"
      "<qn:liveeventlot liveeventlotid=\"2\" fieldname=\"Lot2\" lotindex=\"1\"/>"
      "</qn:liveeventlots>",
      " liveeventid=\"7\" biddirectionid=\"1\"");
  TQVLiveEventLot& lot = event->AddLot();
  EXPECT_EQ(lot.GetFieldName().GetAsString(), "Lot3");
  EXPECT_EQ(lot.GetLotIndex().GetAsInteger(), 2);
  EXPECT_EQ(lot.GetLiveEventID().GetAsString(), "7");
  EXPECT_EQ(lot.GetBidDirectionID().GetAsInteger(), 1);
  // The deleted lot is still in the list, so the count is two loaded lots plus the new one.
  EXPECT_EQ(event->GetLots().Count(), 3);
  // The event's direction is copied, not linked.
  event->GetBidDirectionID().SetAsInteger(0);
  EXPECT_EQ(lot.GetBidDirectionID().GetAsInteger(), 1);

  // The loaded document has no bid values, so their numbering starts at 1 whatever names the lots
  // have reached.
  TQVLiveEventBidValue& value = event->AddBidValue();
  EXPECT_EQ(value.GetFieldName().GetAsString(), "BidValue1");
  EXPECT_EQ(value.GetBidValueIndex().GetAsInteger(), 1);
  // The event's direction is 0 by the time the bid value is made, so the value reads 0 while the
  // lot made earlier keeps 1.
  EXPECT_EQ(value.GetBidDirectionID().GetAsInteger(), 0);
  EXPECT_EQ(event->AddBidValue().GetFieldName().GetAsString(), "BidValue2");
  EXPECT_EQ(event->AddBidWindow().GetBidWindowIndex().GetAsInteger(), 1);
  EXPECT_EQ(event->AddBidWindow().GetBidWindowIndex().GetAsInteger(), 2);
}

// The highest index is taken over live lots only. With the single lot at index 3 flagged as
// deleted, the maximum falls back to 0 and the next lot starts again at 1.
TEST_F(LiveEventDocument, AllLotsFlaggedDeletedLeaveMaxIndexZero) {
  auto event = Load(
      "<qn:liveeventlots><qn:liveeventlot liveeventlotid=\"1\" lotindex=\"3\" isdeleted=\"1\"/></qn:liveeventlots>");
  EXPECT_EQ(event->GetMaxLotIndex(), 0);
  EXPECT_EQ(event->AddLot().GetLotIndex().GetAsInteger(), 1);
}

// Live lots must keep indexes without holes. Deleting lot 2 moves lot 3 from index 3 to 2 and lot
// 4 from 4 to 3, while lot 1, which lies before the gap, stays where it is.
TEST_F(LiveEventDocument, DeletingLotsClosesTheGapAndRemovesOnlyNewOnes) {
  auto event = Load(
      "<qn:liveeventlots>"
      "<qn:liveeventlot liveeventlotid=\"1\" lotindex=\"1\"/>"
      "<qn:liveeventlot liveeventlotid=\"2\" lotindex=\"2\"/>"
      "<qn:liveeventlot liveeventlotid=\"3\" lotindex=\"3\"/>"
      "<qn:liveeventlot liveeventlotid=\"4\" lotindex=\"4\"/>"
      "</qn:liveeventlots>");
  TQVLiveEventLotList& lots = event->GetLots();
  event->DeleteLot(lots.FindByID("2"));
  EXPECT_EQ(lots.Count(), 4);
  EXPECT_TRUE(lots.FindByID("2")->GetIsDeleted().GetAsBoolean());
  // The flagged lot keeps its old index 2, which lot 3 now holds as well. An index is therefore
  // unique among live lots only, and code that searches by index has to skip the deleted ones.
  EXPECT_EQ(lots.FindByID("2")->GetLotIndex().GetAsInteger(), 2);
  EXPECT_EQ(lots.FindByID("1")->GetLotIndex().GetAsInteger(), 1);
  EXPECT_EQ(lots.FindByID("3")->GetLotIndex().GetAsInteger(), 2);
  EXPECT_EQ(lots.FindByID("4")->GetLotIndex().GetAsInteger(), 3);

  TQVLiveEventLot& fresh = event->AddLot();
  EXPECT_EQ(fresh.GetLotIndex().GetAsInteger(), 4);
  // This lot was never saved, so it is taken out of the list and the XML instead of being flagged.
  // The counts below return to the four loaded lots, with lot 2 still the one flagged record.
  event->DeleteLot(&fresh);
  EXPECT_EQ(lots.Count(), 4);
  EXPECT_EQ(Count(*event, "qn:liveeventlots/qn:liveeventlot"), 4);
  EXPECT_EQ(Count(*event, "qn:liveeventlots/qn:liveeventlot[@isdeleted = '1']"), 1);
  // A null lot is accepted and does nothing; an exception here would fail the test.
  event->DeleteLot(nullptr);

  // Windows alike.
  TQVLiveEventBidWindow& w1 = event->AddBidWindow();
  TQVLiveEventBidWindow& w2 = event->AddBidWindow();
  // The first window is new, so it leaves the list at once, and the second moves from index 2 to
  // 1.
  event->DeleteBidWindow(&w1);
  EXPECT_EQ(event->GetBidWindows().Count(), 1);
  EXPECT_EQ(w2.GetBidWindowIndex().GetAsInteger(), 1);
}

// Deleting a bid value cascades to the bids that carry its identifier. Bids 1 and 3 refer to value
// 10 and are flagged, bid 2 refers to value 11 and is untouched, and value 11 closes the gap by
// moving from index 2 to 1.
TEST_F(LiveEventDocument, DeletingABidValueFlagsItsBidsAndRenumbers) {
  auto event = Load(
      "<qn:liveeventbidvalues>"
      "<qn:liveeventbidvalue liveeventbidvalueid=\"10\" bidvalueindex=\"1\" fieldname=\"A\"/>"
      "<qn:liveeventbidvalue liveeventbidvalueid=\"11\" bidvalueindex=\"2\" fieldname=\"B\"/>"
      "</qn:liveeventbidvalues>"
      "<qn:liveeventbids>"
      "<qn:liveeventbid liveeventbidid=\"1\" liveeventbidvalueid=\"10\"/>"
      "<qn:liveeventbid liveeventbidid=\"2\" liveeventbidvalueid=\"11\"/>"
      "<qn:liveeventbid liveeventbidid=\"3\" liveeventbidvalueid=\"10\"/>"
      "</qn:liveeventbids>");
  event->DeleteBidValue(event->GetBidValues().FindByID("10"));
  TQVLiveEventBidList& bids = event->GetBids();
  ASSERT_EQ(bids.Count(), 3);
  EXPECT_TRUE(bids.FindByID("1")->GetIsDeleted().GetAsBoolean());
  EXPECT_FALSE(bids.FindByID("2")->GetIsDeleted().GetAsBoolean());
  EXPECT_TRUE(bids.FindByID("3")->GetIsDeleted().GetAsBoolean());
  EXPECT_EQ(event->GetBidValues().FindByID("11")->GetBidValueIndex().GetAsInteger(), 1);
  // Value 10 was loaded with the document, so it is flagged and its element still counts.
  EXPECT_EQ(Count(*event, "qn:liveeventbidvalues/qn:liveeventbidvalue"), 2);

  // A new bid value leaves the document; its bids stay, flagged.
  TQVLiveEventBidValue& fresh = event->AddBidValue();
  // The bid is created straight in the document under the bids element, not through the list. The
  // list is refreshed afterwards so that the deletion below can find the bid and flag it.
  auto bid = TQVLiveEventBid::CreateNewChildAt(*event, "qn:liveeventbids");
  bid->GetLiveEventBidValueID().SetAsString(fresh.GetLiveEventBidValueID().GetAsString());
  bids.Refresh();
  event->DeleteBidValue(&fresh);
  EXPECT_EQ(Count(*event, "qn:liveeventbidvalues/qn:liveeventbidvalue"), 2);
  // Three flagged bids: 1 and 3 from the first deletion and the one just created. Bids are flagged
  // even when their bid value is removed outright.
  EXPECT_EQ(Count(*event, "qn:liveeventbids/qn:liveeventbid[@isdeleted = '1']"), 3);
}

// A lot uses a bid value when its formula holds the field name between percent signs, matched in
// full and by case. So %PriceNet% does not count as a use of Price, and %Price% is not a use of
// price.
TEST_F(LiveEventDocument, BidValuesBelongToLotsByTheWholeFieldName) {
  auto event = Load(
      "<qn:liveeventbidvalues>"
      "<qn:liveeventbidvalue liveeventbidvalueid=\"1\" fieldname=\"Price\"/>"
      "<qn:liveeventbidvalue liveeventbidvalueid=\"2\" fieldname=\"PriceNet\"/>"
      "<qn:liveeventbidvalue liveeventbidvalueid=\"3\" fieldname=\"price\"/>"
      "<qn:liveeventbidvalue liveeventbidvalueid=\"4\" fieldname=\"Fee\" isdeleted=\"1\"/>"
      "</qn:liveeventbidvalues>"
      "<qn:liveeventlots>"
      "<qn:liveeventlot liveeventlotid=\"1\" formula=\"%Price% * 2 + %Fee%\"/>"
      "<qn:liveeventlot liveeventlotid=\"2\" formula=\"%PriceNet%\"/>"
      "</qn:liveeventlots>");
  TQVLiveEventLot* lot = event->GetLots().FindByID("1");
  std::vector<std::string> ids;
  for (TQVLiveEventBidValue* value : event->GetBidValuesOfLot(lot))
    ids.push_back(value->GetLiveEventBidValueID().GetAsString());
  // Value 4 is returned although it is flagged as deleted, because only the formula decides.
  // Callers that want live values have to filter the result themselves.
  EXPECT_EQ(ids, (std::vector<std::string>{"1", "4"}));
  EXPECT_EQ(LotIds(event->GetLotsOfBidValue(event->GetBidValues().FindByID("2"))), std::vector<std::string>{"2"});
  EXPECT_TRUE(event->GetLotsOfBidValue(event->GetBidValues().FindByID("3")).empty());
  EXPECT_TRUE(event->GetBidValuesOfLot(nullptr).empty());
  EXPECT_FALSE(lot->UsesBidValue(nullptr));
}

// What happens to a removed link depends on the lot, not on the link. Every link here is made
// during the test, yet the link to the saved lot 5 is only flagged, while the link to the new lot
// leaves the document.
TEST_F(LiveEventDocument, WindowLinksReviveAndNewLotLinksLeaveTheDocument) {
  auto event = Load(
      "<qn:liveeventlots><qn:liveeventlot liveeventlotid=\"5\" formula=\"%A%\"/></qn:liveeventlots>"
      "<qn:liveeventbidvalues><qn:liveeventbidvalue liveeventbidvalueid=\"9\" fieldname=\"A\"/></qn:liveeventbidvalues>"
      "<qn:liveeventbidwindows><qn:liveeventbidwindow liveeventbidwindowid=\"3\"/></qn:liveeventbidwindows>");
  TQVLiveEventBidWindow& window = event->GetBidWindows().GetItem(0);
  TQVLiveEventLot* saved = event->GetLots().FindByID("5");
  window.AddLot(saved);
  // Adding the same lot twice must not make a second link, as the count of 1 below shows.
  window.AddLot(saved);
  EXPECT_EQ(window.GetLotLinks().Count(), 1);
  EXPECT_EQ(window.GetLotLinks().GetItem(0).GetLiveEventBidWindowID().GetAsString(), "3");
  window.RemoveLot(saved);
  EXPECT_FALSE(window.ContainsLot(saved));
  EXPECT_EQ(Count(window, "qn:liveeventbidwindowlots/qn:liveeventbidwindowlot[@isdeleted = '1']"), 1);
  // Adding the lot again clears the flag on the existing link instead of creating another, so the
  // count stays at 1.
  window.AddLot(saved);
  EXPECT_TRUE(window.ContainsLot(saved));
  EXPECT_EQ(window.GetLotLinks().Count(), 1);
  EXPECT_EQ(LotIds(event->GetLotsOfBidWindow(&window)), std::vector<std::string>{"5"});
  EXPECT_EQ(event->GetBidWindowsOfLot(saved).size(), 1u);

  TQVLiveEventLot& fresh = event->AddLot();
  window.AddLot(&fresh);
  EXPECT_EQ(window.GetLotLinks().Count(), 2);
  window.RemoveLot(&fresh);
  EXPECT_EQ(window.GetLotLinks().Count(), 1);
  EXPECT_EQ(Count(window, "qn:liveeventbidwindowlots/qn:liveeventbidwindowlot"), 1);
  window.RemoveLot(nullptr);
  window.AddLot(nullptr);

  // Lot 5 has the formula %A% and value 9 has the field name A, so the window gets a link to value
  // 9 through the lot's formula.
  event->AddLotBidValuesToBidWindow(&window, saved);
  EXPECT_TRUE(window.ContainsBidValue(event->GetBidValues().FindByID("9")));
  event->RemoveLotBidValuesFromBidWindow(&window, saved);
  EXPECT_FALSE(window.ContainsBidValue(event->GetBidValues().FindByID("9")));
  // The link to the saved bid value is flagged and stays in the list. The count alone does not
  // tell whether the window holds a value; ContainsBidValue does.
  EXPECT_EQ(window.GetBidValueLinks().Count(), 1);
}

// Only states 2 and 3 shut the attendee out of the lot. States 0 and 1 behave as if there were no
// exclusion record.
TEST_F(LiveEventDocument, ExclusionStatesDecideTheAttendeesLots) {
  struct TCase {
    // Null means that the document gets no exclusion element at all, which differs from a record
    // whose state is 0.
    const char* State;
    bool Excluded;
  } cases[] = {{"0", false}, {"1", false}, {"2", true}, {"3", true}, {nullptr, false}};
  for (const TCase& c : cases) {
    const std::string exclusion =
        c.State == nullptr ? std::string()
                           : std::string("<qn:liveeventlotexclusions><qn:liveeventlotexclusion liveeventlotid=\"1\" "
                                         "liveeventattendeeid=\"8\" exclusionstate=\"") +
                                 c.State + "\"/></qn:liveeventlotexclusions>";
    auto event = Load(
        "<qn:liveeventlots><qn:liveeventlot liveeventlotid=\"1\"/><qn:liveeventlot liveeventlotid=\"2\"/></qn:liveeventlots>"
        "<qn:liveeventattendees><qn:liveeventattendee liveeventattendeeid=\"8\"/></qn:liveeventattendees>" +
        exclusion);
    EXPECT_EQ(event->GetLotExclusions().IsExcluded("1", "8"), c.Excluded) << (c.State ? c.State : "none");
    const std::vector<std::string> expected =
        c.Excluded ? std::vector<std::string>{"2"} : std::vector<std::string>{"1", "2"};
    EXPECT_EQ(LotIds(event->GetLotsOfAttendee(&event->GetAttendees().GetItem(0))), expected);
    // An empty lot or attendee identifier never counts as excluded, even while a record for the
    // other identifier exists.
    EXPECT_FALSE(event->GetLotExclusions().IsExcluded("", "8"));
    EXPECT_FALSE(event->GetLotExclusions().IsExcluded("1", ""));
  }
}

// Lookups from a bid return null when a reference leads nowhere. Bid 1 has all its references in
// place, while bid 2 names the unknown bid value 99 and no attendee.
TEST_F(LiveEventDocument, LookupsOfABid) {
  auto event = Load(
      "<qn:liveeventbidvalues><qn:liveeventbidvalue liveeventbidvalueid=\"1\"/></qn:liveeventbidvalues>"
      "<qn:liveeventbidvalueunits><qn:liveeventbidvalueunit liveeventbidvalueunitid=\"4\"/></qn:liveeventbidvalueunits>"
      "<qn:liveeventattendees><qn:liveeventattendee liveeventattendeeid=\"8\" userid=\"55\"/></qn:liveeventattendees>"
      "<qn:liveeventlotoverrides><qn:liveeventlotoverride liveeventlotid=\"2\" formula=\"%BidAmount%\"/>"
      "<qn:liveeventlotoverride liveeventlotid=\"3\"/></qn:liveeventlotoverrides>"
      "<qn:liveeventlots><qn:liveeventlot liveeventlotid=\"2\"/></qn:liveeventlots>"
      "<qn:liveeventbids>"
      "<qn:liveeventbid liveeventbidid=\"1\" liveeventbidvalueid=\"1\" liveeventbidvalueunitid=\"4\" liveeventattendeeid=\"8\"/>"
      "<qn:liveeventbid liveeventbidid=\"2\" liveeventbidvalueid=\"99\" liveeventbidvalueunitid=\"4\"/>"
      "</qn:liveeventbids>");
  TQVLiveEventBid* known = event->GetBids().FindByID("1");
  TQVLiveEventBid* orphan = event->GetBids().FindByID("2");
  EXPECT_NE(event->GetBidValueOfBid(known), nullptr);
  EXPECT_NE(event->GetBidValueUnitOfBid(known), nullptr);
  EXPECT_NE(event->GetAttendeeOfBid(known), nullptr);
  EXPECT_EQ(event->GetBidValueOfBid(orphan), nullptr);
  // Unit 4 exists and the bid names it, yet the result is null. The bid value has to be found
  // before a unit is returned.
  EXPECT_EQ(event->GetBidValueUnitOfBid(orphan), nullptr);
  EXPECT_EQ(event->GetAttendeeOfBid(orphan), nullptr);
  EXPECT_EQ(event->GetBidValueOfBid(nullptr), nullptr);
  EXPECT_EQ(event->GetAttendees().FindByUserID("55"), &event->GetAttendees().GetItem(0));
  // An empty identifier finds nothing and gives null, so callers need no check of their own before
  // a lookup.
  EXPECT_EQ(event->GetAttendees().FindByUserID(""), nullptr);
  EXPECT_EQ(event->GetBids().FindByID(""), nullptr);
  EXPECT_EQ(event->GetLotOverridesOfLot(&event->GetLots().GetItem(0)).size(), 1u);
  // Without permission data an attendee has no permission.
  EXPECT_FALSE(event->GetAttendees().GetItem(0).HasPermission(1205));
}

TEST_F(LiveEventDocument, BidsOfABidValue) {
  auto event = Load(
      "<qn:liveeventbidvalues><qn:liveeventbidvalue liveeventbidvalueid=\"1\"/>"
      "<qn:liveeventbidvalue liveeventbidvalueid=\"x&quot;]|//*[&quot;\"/></qn:liveeventbidvalues>"
      "<qn:liveeventbids><qn:liveeventbid liveeventbidid=\"1\" liveeventbidvalueid=\"1\"/></qn:liveeventbids>");
  TQVLiveEventBidValue& value = event->GetBidValues().GetItem(0);
  EXPECT_EQ(value.GetBids()->Count(), 1);
  // A quote in the identifier stays part of the literal.
  EXPECT_EQ(event->GetBidValues().GetItem(1).GetBids()->Count(), 0);
  // A new child takes the key of the parent it is created from: a bid value fills the bid's value
  // identifier, and an attendee, as below, fills its attendee identifier.
  auto bid = TQVLiveEventBid::CreateNewChild(value);
  EXPECT_EQ(bid->GetLiveEventBidValueID().GetAsString(), "1");
  auto byAttendee = TQVLiveEventBid::CreateNewChild(*TQVLiveEventAttendee::CreateFromParser(
      TQVDataObjectFactory::CreateParserFromXML("<qn:liveeventattendee " + Qn + " liveeventattendeeid=\"8\"/>", true)));
  EXPECT_EQ(byAttendee->GetLiveEventAttendeeID().GetAsString(), "8");

  value.GetInternalItemID().SetAsString("77");
  // The loaded bid value has no item element. GetItem creates it on demand and passes on the
  // internal item identifier, leaving one qn:item in the XML.
  EXPECT_EQ(value.GetItem().GetInternalItemID().GetAsString(), "77");
  EXPECT_EQ(Count(value, "qn:item"), 1);
}

// Runs with and without a pause time, since the seconds must be reset in both cases. The deleted
// window is reset too, which is why two windows are expected.
TEST_F(LiveEventDocument, ClearPauseZeroesEveryWindow) {
  for (const char* pause : {" pausedatetime=\"2026-01-01T10:00:00\"", ""}) {
    auto event = Load(
        "<qn:liveeventbidwindows><qn:liveeventbidwindow secondspaused=\"12\"/>"
        "<qn:liveeventbidwindow isdeleted=\"1\" secondspaused=\"3\"/></qn:liveeventbidwindows>",
        std::string(" liveeventid=\"7\"") + pause);
    event->ClearPause();
    EXPECT_FALSE(event->GetPauseDateTime().HasValue());
    EXPECT_EQ(Count(*event, "qn:liveeventbidwindows/qn:liveeventbidwindow[@secondspaused = '0']"), 2) << pause;
  }
}

TEST(LiveEventAmounts, BuildAmountFormat) {
  // Negative digits count as none. The first two decimals are fixed zeros and further ones are
  // optional, so 4 gives two zeros followed by two # signs.
  const std::pair<int, const char*> cases[] = {{-1, ",#0"}, {0, ",#0"}, {1, ",#0.0"}, {2, ",#0.00"}, {4, ",#0.00##"}};
  for (const auto& [digits, format] : cases) EXPECT_EQ(BuildAmountFormat(digits), format) << digits;
}

// A helper is made when first asked for, and its absent attributes get defaults. The event is
// Dutch by its type 2, and lot 1 is Dutch because it has no type, while lot 2 has type 1 and no
// helper.
TEST_F(LiveEventDocument, DutchHelpersAreMadeWithTheirDefaults) {
  auto event = Load(
      "<qn:liveeventlots><qn:liveeventlot liveeventlotid=\"1\"/><qn:liveeventlot liveeventlotid=\"2\" "
      "liveeventlottypeid=\"1\"/></qn:liveeventlots>"
      "<qn:liveeventbidwindows><qn:liveeventbidwindow liveeventbidwindowid=\"1\">"
      "<qn:dutchliveeventbidwindow closetypeid=\"2\"/></qn:liveeventbidwindow></qn:liveeventbidwindows>",
      " liveeventid=\"7\" liveeventtypeid=\"2\"");
  auto& settings = dynamic_cast<TQVDutchLiveEventHelper&>(event->GetHelper());
  EXPECT_EQ(settings.GetStartBidWindowIndex().GetAsInteger(), 1);
  EXPECT_EQ(settings.GetStartInterval().GetAsInteger(), 1);
  EXPECT_EQ(settings.GetPreBufferSeconds().GetAsInteger(), 30);
  EXPECT_FALSE(settings.IsNew());

  TQVLiveEventLot& lot = event->GetLots().GetItem(0);
  auto& prices = dynamic_cast<TQVDutchLiveEventLotHelper&>(lot.GetHelper());
  EXPECT_EQ(Count(lot, "qn:dutchliveeventlot"), 1);
  EXPECT_EQ(prices.GetMinPrice().GetAsFloat(), 0);
  EXPECT_EQ(prices.GetMaxPrice().GetAsFloat(), 0);
  EXPECT_EQ(prices.GetPriceInterval().GetAsFloat(), 1);
  EXPECT_EQ(prices.GetPriceGap().GetAsFloat(), 0);
  // Creating the helper added an element to the lot but must not mark it as modified; otherwise
  // merely reading the prices would turn an untouched lot into a changed one.
  EXPECT_FALSE(lot.IsModified());
  prices.GetMaxPrice().SetAsFloat(12.5);
  EXPECT_TRUE(prices.IsModified());
  EXPECT_TRUE(lot.IsModified());
  // The lot reports the change by asking its helper, and its own modified attribute stays empty.
  // Code has to call IsModified and not read the attribute.
  EXPECT_EQ(lot.Parser().GetAttribute("modified"), "");

  auto& window = dynamic_cast<TQVDutchLiveEventBidWindowHelper&>(event->GetBidWindows().GetItem(0).GetHelper());
  // This helper element exists with only a close type. The missing interval gets its default of
  // 180, and the stored close type 2 is kept.
  EXPECT_EQ(window.GetTimeIntervalSeconds().GetAsInteger(), 180);
  EXPECT_EQ(window.GetCloseTypeID().GetAsInteger(), 2);

  // Standard records have no helper.
  EXPECT_THROW(event->GetLots().GetItem(1).GetHelper(), EAbstractError);
  auto standard = Load("", " liveeventid=\"7\" liveeventtypeid=\"0\"");
  EXPECT_THROW(standard->GetHelper(), EAbstractError);
}

// The heartbeats element is nested in another of the same name, hence the doubled GetHeartbeats
// call. Only the innermost record is marked, and the revision reports the change without being
// marked itself.
TEST_F(LiveEventDocument, RevisionIsModifiedThroughItsHeartbeats) {
  auto revision = TQVDataObjectFactory::CreateObjectFromXML<TQVLiveEventRevision>(
      "<qn:liveeventrevision " + Qn +
          " liveeventid=\"7\"><qn:liveeventheartbeats><qn:liveeventheartbeats><qn:liveeventheartbeat/>"
          "</qn:liveeventheartbeats></qn:liveeventheartbeats></qn:liveeventrevision>",
      true);
  EXPECT_FALSE(revision->IsModified());
  revision->GetHeartbeats().GetHeartbeats().GetItem(0).SetModified(true);
  EXPECT_TRUE(revision->IsModified());

  auto submission = TQVLiveEventBidSubmission::Create();
  EXPECT_TRUE(submission->IsNew());
}

TEST_F(LiveEventDocument, RegisteredUnderTheirElementNames) {
  RegisterLiveEventDataObjects();
  const std::pair<const char*, const TQVDataObjectClass*> classes[] = {
      {"qn:liveevent2", &TQVLiveEvent::ClassInfo},
      {"qn:liveeventlot", &TQVLiveEventLot::ClassInfo},
      {"qn:liveeventbidwindowbidvalue", &TQVLiveEventBidWindowBidValue::ClassInfo},
      {"qn:liveeventbidsubmission", &TQVLiveEventBidSubmission::ClassInfo},
      {"qn:liveeventbidvalueexclusion", &TQVLiveEventBidValueExclusion::ClassInfo},
      {"qn:dutchliveeventlot", &TQVDutchLiveEventLotHelper::ClassInfo},
      {"qn:messages", &TQVLiveEventMessages::ClassInfo},
  };
  // Objects are created from nothing but the element name, and their class is compared by the
  // address of its class record, so a registration under a wrong class fails even if the classes
  // are related.
  for (const auto& [element, cls] : classes) {
    auto object = CreateRegisteredDataObject("<" + std::string(element) + " " + Qn + "/>");
    ASSERT_NE(object, nullptr) << element;
    EXPECT_EQ(&object->ClassType(), cls) << element;
  }
}

}  // namespace
