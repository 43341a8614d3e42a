// The bid list's model on a small project: the rows and their order, the refusals, deletions
// inside packages, package bids completed, spreadsheet bids taken in and the changes to post.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObject.h"
#include "client/projects/UnitEventBids.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using projects_test::ErrorOf;

// Lots 1 (id 11) and 2 (id 12, rate 2, euros) with a Pakkor package 3 (13) and a Lumora package
// 4 (14) over both. Bidder 71 bid on both lots and the Pakkor package; 72 on lot 1 only, once as
// a preliminary bid at the group's start.
const char* BidsProjectXml = R"(<qn:event xmlns:qn="quarnel-node-2.2" internaleventid="900" eventtype="0">
  <qn:lotgroups>
    <qn:lotgroup starttime="2026-12-15T08:00:00">
      <qn:lot internallotid="11" lotid="1" lottypeid="1" name="Cartons" currencysymbol="$" currencybeforeamount="1">
        <qn:bidhistory>
          <qn:bid bidid="1" eventattendeeid="71" internallotid="11" bidamount="200" biddatetime="2026-12-15T09:00:00" ispublished="1"/>
          <qn:bid bidid="2" eventattendeeid="72" internallotid="11" bidamount="150" biddatetime="2026-12-15T08:00:00" ispublished="0"/>
          <qn:bid bidid="3" eventattendeeid="72" internallotid="11" bidamount="140" biddatetime="2026-12-15T09:10:00" deleted="true"/>
        </qn:bidhistory>
      </qn:lot>
      <qn:lot internallotid="12" lotid="2" lottypeid="1" name="Wrap" exchangerate="2" currencycode="EUR">
        <qn:bidhistory>
          <qn:bid bidid="4" eventattendeeid="71" internallotid="12" bidamount="5" biddatetime="2026-12-15T09:30:00"/>
        </qn:bidhistory>
      </qn:lot>
      <qn:lot internallotid="13" lotid="3" lottypeid="3" package="true" name="Pakkor" currencysymbol="$" currencybeforeamount="1">
        <qn:metalots><qn:metalot internallotid="11"/><qn:metalot internallotid="12"/></qn:metalots>
        <qn:bidhistory>
          <qn:bid bidid="5" eventattendeeid="71" internallotid="13" bidamount="190" biddiscount="12.5" biddatetime="2026-12-15T09:40:00"/>
        </qn:bidhistory>
      </qn:lot>
      <qn:lot internallotid="14" lotid="4" lottypeid="4" package="true" name="Lumora">
        <qn:metalots><qn:metalot internallotid="11"/><qn:metalot internallotid="12"/></qn:metalots>
        <qn:bidhistory>
          <qn:bid bidid="6" eventattendeeid="71" internallotid="14" bidamount="0" biddiscount="0" biddatetime="2026-12-15T09:30:00"/>
        </qn:bidhistory>
      </qn:lot>
    </qn:lotgroup>
  </qn:lotgroups>
  <qn:attendees>
    <qn:attendee eventattendeeid="71" companyname="Acme"/>
    <qn:attendee eventattendeeid="72" companyname="beta Boxes"/>
  </qn:attendees>
</qn:event>)";

// The error constants have a part before a bar that never reaches the user; this leaves the part
// after it, "key|Text" becoming "Text". Without a bar, find answers npos, and npos + 1 wraps to 0,
// so the whole text comes back.
std::string Plain(const char* literal) {
  const std::string text = literal;
  return text.substr(text.find('|') + 1);
}

class EventBids : public projects_test::TDataObjectTest {
protected:
  // The base class is set up first, as the data objects used by Seal rely on it. All rights are
  // granted, so that a test has to take one away to see a refusal.
  void SetUp() override {
    TDataObjectTest::SetUp();
    Bids.Load(BidsProjectXml);
    Bids.Rights = {true, true, true};
  }
  // The two states differ only in unsealeddatetime: a state that has it is unsealed, one without
  // it is sealed. Each call hands a new state object over to the model.
  void Seal(bool sealed) {
    std::string xml = "<qn:projectsealedbidstate " + projects_test::Qn + " internaleventid=\"900\"";
    xml += sealed ? "/>" : " unsealeddatetime=\"2026-12-15T10:00:00\"/>";
    Bids.SetSealedBidState(TQVDataObjectFactory::CreateObjectFromXML<TQVProjectSealedBidState>(xml, true));
  }
  // Searches the document anew on each call, so it finds the current element even after an edit
  // has replaced the old one. An unknown id gives an empty node, which tests as false.
  TXMLNode Bid(const std::string& bidId) const {
    return SelectNode(Bids.EventNode(), "qn:lotgroups/qn:lotgroup/qn:lot/qn:bidhistory/qn:bid[@bidid = '" + bidId + "']");
  }
  // Reduces rows to their bid ids, so that a whole order can be compared at once and a failure
  // prints it.
  std::vector<std::string> Ids(const std::vector<TBidRow>& rows) const {
    std::vector<std::string> ids;
    for (const TBidRow& row : rows) ids.push_back(GetAttribute(row.Bid, "bidid"));
    return ids;
  }
  // GetChangesXML does more than collect: it also completes package bids and drops those that have
  // lost their basis. A test should therefore make its edits before calling this.
  TXMLNode Changes() {
    const TXMLNode changes = LoadXML(Bids.GetChangesXML());
    EnsureQnSelection(changes);
    return changes;
  }

  TEventBids Bids;
};

TEST_F(EventBids, RowsShowEveryLiveBidOutsideLumoraLotsInLotOrder) {
  // Bid 2 comes before bid 1 although it is second in the XML, because it was placed an hour
  // earlier.
  const std::vector<TBidRow> rows = Bids.Rows();
  ASSERT_EQ(Ids(rows), (std::vector<std::string>{"2", "1", "4", "5"}))
      << "by lot, then time; the deleted bid and the Lumora bid are left out";
  EXPECT_EQ(rows[0].Caption, "Lot 1: Cartons");
  EXPECT_EQ(rows[0].Company, "beta Boxes");
  EXPECT_EQ(rows[0].Time, "Preliminary Bid") << "placed at the group's start";
  EXPECT_NE(rows[1].Time, "Preliminary Bid");
  // The text shown depends on zone and format, so only its presence is checked. The key below
  // keeps the stored form, which sorts by time when compared as text.
  EXPECT_FALSE(rows[1].Time.empty());
  EXPECT_EQ(rows[1].TimeKey, "2026-12-15T09:00:00");
  EXPECT_TRUE(rows[0].Unpublished);
  EXPECT_FALSE(rows[1].Unpublished);
  EXPECT_FALSE(rows[2].Unpublished) << "only ispublished 0 is unpublished";
  EXPECT_EQ(rows[1].Amount, "$200.00");
  EXPECT_EQ(rows[2].Amount, "10.00 EUR") << "5 at rate 2";
  // The key holds the converted amount, 5 x 2 = 10. Sorting on the stored 5 would compare figures
  // in different currencies.
  EXPECT_EQ(rows[2].AmountKey, "10");
  EXPECT_EQ(rows[3].Amount, "12.5% ($190.00)") << "a stored package bid shows its percentage and its amount";

  // A package percentage edited here shows alone, as typed, and sorts by the percentage.
  const TXMLNode package = Bid("5");
  package.SetAttribute("modified", "true");
  package.SetAttribute("biddiscount", "7");
  const TBidRow edited = Bids.FormatRow(package);
  EXPECT_EQ(edited.Amount, "7.0%");
  EXPECT_EQ(edited.AmountKey, "7");

  // The sort key is blanked along with the text; with the real key left in place, sorting by
  // amount would give away the order of sealed bids.
  Seal(true);
  for (const TBidRow& row : Bids.Rows()) {
    EXPECT_EQ(row.Amount, "--- sealed ---");
    EXPECT_EQ(row.AmountKey, "0");
  }
  // The amounts return unharmed, since sealing affects only the rows and not the bids.
  Seal(false);
  EXPECT_EQ(Bids.Rows()[1].Amount, "$200.00");
}

TEST_F(EventBids, SortingIsStableWithAConsistentComparison) {
  // Two rows of bidder 72 at equal amounts on the same lot, then other rows.
  const TXMLNode twin = Bid("2");
  const TXMLNode history = twin.ParentNode();
  // The copy is added at the end of the history, behind the deleted bid, and still comes directly
  // after its twin because lot and time are equal.
  const TXMLNode copy = history.AppendChild(twin.CloneNode(true));
  copy.SetAttribute("bidid", "7");
  const std::vector<TBidRow> base = Bids.Rows();
  ASSERT_EQ(Ids(base), (std::vector<std::string>{"2", "7", "1", "4", "5"}));

  // A sort needs a comparison that calls no row smaller than itself; otherwise its result is
  // undefined.
  for (const TBidRow& row : base)
    for (int key : {int(bskCompany), int(bskLot), int(bskTime), int(bskAmount)})
      EXPECT_EQ(TEventBids::CompareRows(row, row, key), 0) << "equal keys compare equal, key " << key;

  // By amount the keys are 10, 150, 150, 190 and 200: the stored package bid sorts by its 190, not
  // by its 12.5 percent. Descending order is not the ascending list reversed, as the twins 2 and 7
  // stay in that order both ways.
  struct TCase {
    int Key;
    bool Ascending;
    std::vector<std::string> Expected;
  } cases[] = {
      {bskAmount, true, {"4", "2", "7", "5", "1"}},
      {bskAmount, false, {"1", "5", "2", "7", "4"}},
      {bskCompany, true, {"1", "4", "5", "2", "7"}},  // any case: "Acme" before "beta Boxes"
      {bskCompany, false, {"2", "7", "1", "4", "5"}},
      {bskLot, false, {"5", "4", "2", "7", "1"}},
      {bskTime, true, {"2", "7", "1", "4", "5"}},
  };
  for (const TCase& c : cases) {
    // Each case sorts a fresh copy, because the order among equal rows is the order they started
    // in.
    std::vector<TBidRow> rows = base;
    TEventBids::SortRows(rows, c.Key, c.Ascending);
    EXPECT_EQ(Ids(rows), c.Expected) << "key " << c.Key << (c.Ascending ? " ascending" : " descending");
  }
}

TEST_F(EventBids, RightsAndTheSealedStateRefuseTheirActions) {
  // Deleting and unpublishing remain possible while sealed, since neither reveals an amount. All
  // seven actions hang on the same right, though each has its own message.
  struct TCase {
    const char* Name;
    std::function<void(TEventBids&)> Check;
    const char* NoRight;  // the message without the right
    const char* Sealed;   // the message while sealed; nullptr: allowed while sealed
  } cases[] = {
      {"create", [](TEventBids& b) { b.CheckCreateBid(); }, SErrorNotAuthorizedToCreateBids, SErrorCannotCreateBidsWhileSealed},
      {"edit", [](TEventBids& b) { b.CheckEditBid(); }, SErrorNotAuthorizedToEditBids, SErrorCannotEditBidsWhileSealed},
      {"delete", [](TEventBids& b) { b.CheckDeleteBids(); }, SErrorNotAuthorizedToDeleteBids, nullptr},
      {"preliminary", [](TEventBids& b) { b.CheckPreliminaryBids(); }, SErrorNotAuthorizedToEditPreliminaryBids,
       SErrorCannotEditPreliminaryBidsWhileSealed},
      {"upload", [](TEventBids& b) { b.CheckUploadExcelBid(); }, SErrorNotAuthorizedToSubmitExcelBids,
       SErrorCannotSubmitExcelBidsWhileSealed},
      {"publish", [](TEventBids& b) { b.CheckPublish(true); }, SErrorNotAuthorizedToPublishBids,
       SErrorCannotPublishBidsWhileSealed},
      {"unpublish", [](TEventBids& b) { b.CheckPublish(false); }, SErrorNotAuthorizedToPublishBids, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Restored for each row, as the previous one ended with the right taken away.
    Bids.Rights = {true, true, true};
    Seal(false);
    EXPECT_EQ(ErrorOf([&] { c.Check(Bids); }), "");
    Seal(true);
    EXPECT_EQ(ErrorOf([&] { c.Check(Bids); }), c.Sealed ? Plain(c.Sealed) : "");
    // The project is still sealed at this point, so both reasons to refuse apply and the message
    // tells which is tested first.
    Bids.Rights.CanEditBids = false;
    EXPECT_EQ(ErrorOf([&] { c.Check(Bids); }), Plain(c.NoRight)) << "the right is tested first";
  }
  // Unsealing and resealing have rights of their own: being allowed to edit bids does not help
  // here, and lacking it below does no harm.
  Bids.Rights = {true, false, false};
  EXPECT_EQ(ErrorOf([&] { Bids.CheckUnseal(); }), Plain(SErrorNotAuthorizedToUnseal));
  EXPECT_EQ(ErrorOf([&] { Bids.CheckReseal(); }), Plain(SErrorNotAuthorizedToReseal));
  Bids.Rights = {false, true, true};
  EXPECT_EQ(ErrorOf([&] { Bids.CheckUnseal(); }), "");
  EXPECT_EQ(ErrorOf([&] { Bids.CheckReseal(); }), "");
}

TEST_F(EventBids, ActionStatesFollowThePublishedFlagTheEndTimeAndTheSealedState) {
  // The two moments lie on either side of the end time set below, so the same project can be seen
  // both running and over.
  const TDateTime before = EncodeDate(2026, 12, 1);
  const TDateTime after = EncodeDate(2027, 1, 15);
  const TXMLNode project = Bids.EventNode();
  project.SetAttribute("endtime", "2027-01-01T12:00:00");
  // havebidspublished decides which action is offered: 0 offers publishing, 1 offers taking it
  // back. Only publishing in a sealed-bid project has to wait for the end time.
  struct TCase {
    const char* Type;
    const char* Published;
    TDateTime Now;
    bool Publishing;
    bool Enabled;
  } cases[] = {
      {"0", "0", before, true, true},   // other projects: always
      {"1", "0", before, true, false},  // a sealed-bid project before its end
      {"3", "0", after, true, true},
      {"1", "1", before, false, true},  // unpublishing: always
  };
  for (const TCase& c : cases) {
    project.SetAttribute("eventtype", c.Type);
    project.SetAttribute("havebidspublished", c.Published);
    const TEventBidsActionStates states = Bids.ActionStates(c.Now, 0, false);
    EXPECT_EQ(states.Publishing, c.Publishing) << c.Type << c.Published;
    EXPECT_EQ(states.PublishEnabled, c.Enabled) << c.Type << c.Published;
  }
  // The second argument is the number of selected bids: with two, deleting is possible but the
  // properties, which show one bid, are not. The last argument says whether the subdomain seals
  // projects.
  TEventBidsActionStates states = Bids.ActionStates(before, 2, true);
  EXPECT_FALSE(states.BidPropertiesEnabled);
  EXPECT_TRUE(states.DeleteEnabled);
  EXPECT_FALSE(states.UploadExcelVisible);
  EXPECT_FALSE(states.UnsealVisible) << "no sealed state: unsealed";
  EXPECT_TRUE(states.ResealVisible);
  EXPECT_FALSE(Bids.ActionStates(before, 1, false).ResealVisible) << "the subdomain seals no projects";
  project.SetAttribute("allowexcelbids", "1");
  // Sealing swaps the two actions, unseal for reseal, so at most one of them is on offer.
  Seal(true);
  states = Bids.ActionStates(before, 1, true);
  EXPECT_TRUE(states.BidPropertiesEnabled);
  EXPECT_TRUE(states.UploadExcelVisible);
  EXPECT_TRUE(states.UnsealVisible);
  EXPECT_FALSE(states.ResealVisible);
}

TEST_F(EventBids, DeletingInsidePackages) {
  // Pakkor: the bidder's only bid on lot 2 holds up the package bid.
  EXPECT_FALSE(Bids.CanDeleteBid(Bid("4")));
  EXPECT_EQ(ErrorOf([&] { Bids.DeleteBid(Bid("4")); }), Plain(SErrorDeletePackageLot));
  // A refused deletion must leave no mark, or the bid would still go out with the changes.
  EXPECT_FALSE(Bid("4").HasAttribute("deleted"));
  // With another bid on the lot it may go; so may a bid of a bidder without a package bid.
  const TXMLNode second = Bid("4").ParentNode().AppendChild(Bid("4").CloneNode(true));
  second.SetAttribute("bidid", "");
  second.SetAttribute("bidguid", "{new}");
  EXPECT_TRUE(Bids.CanDeleteBid(Bid("4")));
  // Bid 2 is its bidder's only live bid on lot 1, but bidder 72 has no package bid that would
  // depend on it.
  EXPECT_TRUE(Bids.CanDeleteBid(Bid("2")));
  // Deleting both, from the top: the second is refused once the first is gone; the first stays
  // deleted.
  EXPECT_EQ(ErrorOf([&] {
              Bids.DeleteBid(Bid("4"));
              Bids.DeleteBid(second);
            }),
            Plain(SErrorDeletePackageLot));
  // Each deletion is checked against the state left by the one before, and an error does not undo
  // those already made.
  EXPECT_EQ(GetAttribute(Bid("4"), "deleted"), "true");
  EXPECT_FALSE(second.HasAttribute("deleted"));
  // Once the package bid is gone the lot bid may go too.
  Bids.DeleteBid(Bid("5"));
  Bids.DeleteBid(second);

  // Lumora: the deletion is allowed, and the changes drop the bidder's package bid.
  const TXMLNode changes = Changes();
  EXPECT_EQ(GetAttribute(changes, "internaleventid"), "900");
  EXPECT_EQ(GetAttribute(SelectNode(changes, "qn:bid[@bidid = '6']"), "deleted"), "true");
  EXPECT_TRUE(SelectNode(changes, "qn:bid[@bidid = '5'][@deleted = 'true']"));
  EXPECT_TRUE(SelectNode(changes, "qn:bid[@bidid = '4'][@deleted = 'true']"));
  EXPECT_FALSE(SelectNode(changes, "qn:bid[@bidid = '1']")) << "unchanged bids are not sent";
}

TEST_F(EventBids, PackageBidsAreCompletedForBiddersOnEveryPackagedLot) {
  // Bidder 72 bids on lot 2 as well: 09:00 would be its earliest on lot 1 but 08:00 is; 09:20 on lot 2.
  const TXMLNode history = Bid("4").ParentNode();
  const TXMLNode bid = AppendElement(history, "qn:bid");
  for (auto [name, value] : {std::pair{"eventattendeeid", "72"}, {"internallotid", "12"}, {"bidamount", "4"},
                             {"biddatetime", "2026-12-15T09:20:00"}, {"modified", "true"}})
    bid.SetAttribute(name, value);
  const TXMLNode changes = Changes();
  for (const char* lot : {"13", "14"}) {
    // The package bid is dated when the bidder first had a bid on every lot: 08:00 on lot 1 and
    // 09:20 on lot 2 give 09:20. The deleted bid of 09:10 plays no part.
    const TXMLNode added = SelectNode(changes, std::string("qn:bid[@eventattendeeid = '72'][@internallotid = '") + lot + "']");
    ASSERT_TRUE(added) << lot;
    EXPECT_EQ(GetAttribute(added, "biddatetime"), "2026-12-15T09:20:00") << "the later of the earliest times";
    EXPECT_EQ(GetAttribute(added, "bidamount"), "0");
    EXPECT_EQ(GetAttribute(added, "biddiscount"), "0");
    EXPECT_EQ(GetAttribute(added, "ispublished"), "0");
    // A bid made here has no id from the service yet, so the guid has to identify it.
    EXPECT_FALSE(GetAttribute(added, "bidguid").empty());
  }
  EXPECT_FALSE(SelectNode(changes, "qn:bid[@eventattendeeid = '71'][@internallotid = '13']"))
      << "bidder 71 has its package bids";
  // Asking for the changes may happen more than once, so the bids made the first time must not be
  // made again.
  EXPECT_EQ(Changes().SelectNodes("qn:bid").Count(), changes.SelectNodes("qn:bid").Count())
      << "completing again adds nothing";

  // After publication a package bid made before the group's start is dated at the start.
  TEventBids late;
  late.Load(BidsProjectXml);
  SetAttribute(late.EventNode(), "havebidspublished", "1");
  // With the start moved to 10:00, the 09:20 worked out from the lots lies before it and is raised
  // to 10:00. The published flag of the project passes to the new bid.
  SelectNode(late.EventNode(), "qn:lotgroups/qn:lotgroup").SetAttribute("starttime", "2026-12-15T10:00:00");
  const TXMLNode h = SelectNode(late.EventNode(), "qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = '12']/qn:bidhistory");
  const TXMLNode b = AppendElement(h, "qn:bid");
  b.SetAttribute("eventattendeeid", "72");
  b.SetAttribute("internallotid", "12");
  b.SetAttribute("biddatetime", "2026-12-15T09:20:00");
  const TXMLNode lateChanges = LoadXML(late.GetChangesXML());
  EnsureQnSelection(lateChanges);
  const TXMLNode dated = SelectNode(lateChanges, "qn:bid[@eventattendeeid = '72'][@internallotid = '13']");
  EXPECT_EQ(GetAttribute(dated, "biddatetime"), "2026-12-15T10:00:00");
  EXPECT_EQ(GetAttribute(dated, "ispublished"), "1");
}

TEST_F(EventBids, EditedAndNewBidsAreFlaggedAndSavedChangesDropTheFlags) {
  // The edited text replaces the element in the history, so from here on the returned node is the
  // one to use and the old one is detached. The bid keeps its bidid and needs no guid.
  const TXMLNode edited = Bids.StoreEditedBid(
      Bid("1"), "<qn:bid " + projects_test::Qn +
                    " bidid=\"1\" eventattendeeid=\"71\" internallotid=\"11\" bidamount=\"180\" biddatetime=\"2026-12-15T09:00:00\"/>");
  EXPECT_EQ(SelectNode(Bids.EventNode(), "qn:lotgroups/qn:lotgroup/qn:lot/qn:bidhistory/qn:bid[@bidid = '1']").GetAttribute("bidamount"),
            "180")
      << "the old element left the history";
  EXPECT_EQ(Bids.EventNode().SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot/qn:bidhistory/qn:bid[@bidid = '1']").Count(), 1);
  EXPECT_EQ(GetAttribute(edited, "modified"), "true");
  EXPECT_FALSE(edited.HasAttribute("bidguid"));

  // An empty node in place of the old bid means a new one. Its internallotid alone decides whose
  // history receives it, so a lot unknown to the project has to be refused.
  const TXMLNode added = Bids.StoreEditedBid(
      {}, "<qn:bid " + projects_test::Qn + " eventattendeeid=\"72\" internallotid=\"12\" bidamount=\"3\" biddatetime=\"2026-12-15T11:00:00\"/>");
  EXPECT_FALSE(GetAttribute(added, "bidguid").empty());
  EXPECT_EQ(GetAttribute(added.ParentNode().ParentNode(), "internallotid"), "12");
  EXPECT_EQ(ErrorOf([&] {
              Bids.StoreEditedBid({}, "<qn:bid " + projects_test::Qn + " eventattendeeid=\"72\" internallotid=\"99\"/>");
            }),
            "The bid names no lot of this project.");

  const TXMLNode changes = Changes();
  EXPECT_TRUE(SelectNode(changes, "qn:bid[@bidid = '1'][@modified = 'true']"));
  EXPECT_TRUE(SelectNode(changes, "qn:bid[@bidid = '3'][@deleted = 'true']"));
  // Bidder 72 is now on both lots, so new package bids with guids are sent too; the lot in the
  // path singles out the bid entered here.
  EXPECT_TRUE(SelectNode(changes, "qn:bid[@bidguid][@internallotid = '12']"));

  // To be called once the changes are stored: it removes the deleted bids and the flags, without
  // which the same changes would be posted again next time.
  Bids.ChangesSaved();
  EXPECT_FALSE(Bid("3")) << "deleted bids leave the document";
  EXPECT_TRUE(Bids.EventNode().SelectNodes("//qn:bid[@modified]").Empty());
  const std::string reload = Bids.ReloadRequestXML();
  const TXMLNode request = LoadXML(reload);
  EXPECT_EQ(GetAttribute(request, "eventinfo"), "7");
  EXPECT_EQ(GetAttribute(request, "internaleventid"), "900");
  EXPECT_FALSE(request.FirstChild()) << "no children";
}

TEST_F(EventBids, SpreadsheetBidsNewToTheBidderAreTakenIn) {
  const std::string upload = "<qn:submitbids " + projects_test::Qn + " internaleventid=\"900\" userid=\"5\" updatedfile=\"true\"/>";
  // Builds a submission for bidder 71 from pairs of lot and amount, leaving out dates and guids,
  // which the model adds on its own.
  const auto submit = [](std::vector<std::pair<const char*, const char*>> lotsAndAmounts) {
    std::string xml = "<qn:submitbids " + projects_test::Qn + ">";
    for (auto [lot, amount] : lotsAndAmounts)
      xml += std::string("<qn:bid eventattendeeid=\"71\" internallotid=\"") + lot + "\" bidamount=\"" + amount + "\"/>";
    return xml + "</qn:submitbids>";
  };
  // Lot 1 repeats the latest bid, lot 2 and the Pakkor package are new, lot 99 is not in the project.
  EXPECT_EQ(Bids.AddExcelBids(upload, submit({{"11", "200"}, {"12", "12"}, {"13", "8"}, {"99", "1"}}),
                              "2026-12-15T12:00:00"),
            2);
  // The flag tells the bid taken in from the stored bid 4, which has none. Of the four lines two
  // count: 200 equals the latest bid on lot 1 and lot 99 is passed over without an error.
  const TXMLNode lot2 = SelectNode(Bids.EventNode(), "qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = '12']/qn:bidhistory/qn:bid[@modified]");
  ASSERT_TRUE(lot2);
  // The spreadsheet holds the lot's own currency, so the amount is divided by the rate before it
  // is stored, 12 / 2 = 6, the reverse of what the rows do for display.
  EXPECT_EQ(GetAttribute(lot2, "bidamount"), "6") << "12 at rate 2";
  EXPECT_FALSE(lot2.HasAttribute("wexelamount")) << "no Wexel adjustment";
  EXPECT_EQ(GetAttribute(lot2, "biddatetime"), "2026-12-15T12:00:00");
  EXPECT_EQ(GetAttribute(lot2, "ispublished"), "0");
  EXPECT_FALSE(GetAttribute(lot2, "bidguid").empty());
  const TXMLNode package = SelectNode(Bids.EventNode(), "qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = '13']/qn:bidhistory/qn:bid[@modified]");
  // For the package the figure in the amount column is a percentage and goes to the discount.
  EXPECT_EQ(GetAttribute(package, "biddiscount"), "8");
  const TXMLNodeList stored = Bids.StoreExcelFile().SelectNodes("*");
  ASSERT_EQ(stored.Count(), 1);
  // This mark was not in the upload and is added when it is kept, while the user's id passes
  // through unchanged.
  EXPECT_EQ(GetAttribute(stored.Item(0), "isbidmanagement"), "true");
  EXPECT_EQ(GetAttribute(stored.Item(0), "userid"), "5");

  // Nothing new: no bid added, the submission kept all the same.
  EXPECT_EQ(Bids.AddExcelBids(upload, submit({{"11", "200"}}), "2026-12-15T12:05:00"), 0);
  EXPECT_EQ(Bids.StoreExcelFile().SelectNodes("*").Count(), 2);
  // No bids at all: refused, nothing kept.
  EXPECT_EQ(ErrorOf([&] { Bids.AddExcelBids(upload, "", "2026-12-15T12:05:00"); }), Plain(SErrorImportNoBids));
  EXPECT_EQ(Bids.StoreExcelFile().SelectNodes("*").Count(), 2);
  // A fresh load forgets the submissions.
  Bids.Load(BidsProjectXml);
  // Loading has to clear them, or submissions made for one project could be stored with the next.
  EXPECT_EQ(Bids.StoreExcelFile().SelectNodes("*").Count(), 0);
}

TEST_F(EventBids, ThePreliminaryDueDateLiesAheadOnlyWhenSetAndLater) {
  EXPECT_FALSE(Bids.PreliminaryBidsDueLater(EncodeDate(2026, 12, 1)));
  // The date lies between the two moments asked about, so the first finds it ahead and the second
  // finds it past. With no date, as above, nothing is due.
  Bids.EventNode().SetAttribute("preliminarybidduedate", "2026-12-20T12:00:00");
  EXPECT_TRUE(Bids.PreliminaryBidsDueLater(EncodeDate(2026, 12, 1)));
  EXPECT_FALSE(Bids.PreliminaryBidsDueLater(EncodeDate(2026, 12, 25)));
}

}  // namespace
