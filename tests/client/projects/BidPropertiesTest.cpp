// The bid properties dialog's decisions: which bidders and lots it offers in each window, the
// amount it shows and writes back through exchange rates and Wexel factors, the preliminary
// flag, the proxy-bid window's start value and decrement, and the Dorvik button.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/projects/UnitBidProperties.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using namespace permission_test;

// Builds one project as XML text, feeds it to TBidProperties and compares what the dialog would
// offer, show and write. BidAttendee and BidProjectXml make the event, and the fixture answers the
// permission requests that decide who counts as a bidder. A test then keeps to an order:
// UpdateEvent, LoadBid where the modal editor needs a bid, ChooseBidder, ChooseLot, and only then
// amounts or values, since the lots depend on the bidder and the amounts on both. The table-driven
// suites derive from the same fixture, so their expected numbers rest on the bids, rates and
// factors in BidProjectXml.
std::string BidAttendee(int id, int role, const std::string& name, const std::string& extra = {}) {
  return "<qn:attendee eventattendeeid=\"" + IntToStr(id) + "\" userid=\"" + IntToStr(500 + id) +
         "\" isenabled=\"1\" companyname=\"" + name + "\">" + PermissionsXml(55, 1, role, 500 + id, {}, false, false) +
         extra + "</qn:attendee>";
}

// Lots: 1 standard, 2 ItemBid, 3 at rate 2, 4 Pakkor over 1 and 3, 5 Lumora over 1 and 2, 6 a
// Pakkor package over 3 at rate 2. Bidder 71 bid on 1, 2 and 3 and is excluded from 5; 72 (a
// 10 % Wexel factor) bid on 1 only; 73 holds 1204 and is no bidder; 75 lacks 1205.
std::string BidProjectXml(const std::string& eventAttributes = {}, const std::string& lotOneAttributes = {}) {
  // Both parameters are pasted as they are into the start tags of the event and of lot 1, so they
  // must be complete attribute text. The default decrement of 1 is added only if lotOneAttributes
  // has none, because an element with the same attribute twice is not well-formed XML. The stored
  // amounts fit together: 220 for bidder 72 is 200 plus 10 %, 50 on lot 2 is 5 pieces at 10, and
  // 50 on lot 3 shows as 100 at rate 2. Bidder 72's bid carries the lot group's start time, which
  // the preliminary test relies on.
  return "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"610\" " + eventAttributes +
         "><qn:lotgroups><qn:lotgroup internallotgroupid=\"6101\" starttime=\"2026-12-15T08:00:00\">"
         "<qn:lot internallotid=\"611\" lotid=\"1\" lottypeid=\"1\" name=\"Cartons\" significantdigits=\"2\" "
         "currencysymbol=\"$\" currencybeforeamount=\"1\" " +
         (lotOneAttributes.find("minimumbiddecrement") == std::string::npos ? "minimumbiddecrement=\"1\" " : "") +
         lotOneAttributes + ">"
         "<qn:bidhistory><qn:bid eventattendeeid=\"71\" internallotid=\"611\" bidamount=\"200\" "
         "biddatetime=\"2026-12-15T09:00:00\" ispublished=\"1\"/>"
         "<qn:bid eventattendeeid=\"72\" internallotid=\"611\" bidamount=\"220\" wexelamount=\"200\" "
         "biddatetime=\"2026-12-15T08:00:00\" ispublished=\"0\"/></qn:bidhistory></qn:lot>"
         "<qn:lot internallotid=\"612\" lotid=\"2\" lottypeid=\"2\" name=\"Boxes\" significantdigits=\"2\">"
         "<qn:items><qn:item internalitemid=\"6121\" name=\"Small\" quantity=\"5\" pricedper=\"1\"/></qn:items>"
         "<qn:bidhistory><qn:bid eventattendeeid=\"71\" internallotid=\"612\" bidamount=\"50\">"
         "<qn:itembid internalitemid=\"6121\" bidamount=\"10\"/></qn:bid></qn:bidhistory></qn:lot>"
         "<qn:lot internallotid=\"613\" lotid=\"3\" lottypeid=\"1\" name=\"Wrap\" significantdigits=\"2\" "
         "exchangerate=\"2\" currencycode=\"EUR\"><qn:bidhistory><qn:bid eventattendeeid=\"71\" "
         "internallotid=\"613\" bidamount=\"50\"/></qn:bidhistory></qn:lot>"
         "<qn:lot internallotid=\"614\" lotid=\"4\" lottypeid=\"3\" package=\"true\" name=\"Pakkor\">"
         "<qn:metalots><qn:metalot internallotid=\"611\"/><qn:metalot internallotid=\"613\"/></qn:metalots></qn:lot>"
         "<qn:lot internallotid=\"615\" lotid=\"5\" lottypeid=\"4\" package=\"true\" name=\"Lumora\">"
         "<qn:metalots><qn:metalot internallotid=\"611\"/><qn:metalot internallotid=\"612\"/></qn:metalots></qn:lot>"
         "<qn:lot internallotid=\"616\" lotid=\"6\" lottypeid=\"3\" package=\"true\" name=\"Wrap set\" "
         "exchangerate=\"2\"><qn:metalots><qn:metalot internallotid=\"613\"/></qn:metalots></qn:lot>"
         "</qn:lotgroup></qn:lotgroups><qn:attendees>" +
         BidAttendee(71, 11, "Northwind", "<qn:exclude internallotid=\"615\"/>") + BidAttendee(72, 11, "Harbor") +
         BidAttendee(73, 10, "Lakeside") + BidAttendee(75, 12, "Quiet Co") +
         "</qn:attendees><qn:eventwexels><qn:wexelgroup><qn:attendeewexel eventattendeeid=\"72\" ispercent=\"1\" "
         "factor=\"0.1\"/></qn:wexelgroup></qn:eventwexels></qn:event>";
}

// Keeps the order of the choices, so comparing the result with a list checks the sequence as well
// as the texts.
std::vector<std::string> BidTexts(const std::vector<TBidChoice>& choices) {
  std::vector<std::string> texts;
  for (const TBidChoice& c : choices) texts.push_back(c.Text);
  return texts;
}

// GoogleTest creates a new fixture object for each test, so prepared answers and changes to World
// do not carry over from one test to the next.
class BidProperties : public ::testing::Test {
protected:
  // The three roles differ only in their bits for group 11. Role 10 has bits 3 and 4 and its
  // holder is left out of the bidders, role 11 has bit 4 alone and gives a permitted bidder, and
  // role 12 has neither, so its holder is listed but not permitted. Changing a bit here changes
  // which attendees the tests below expect.
  void SetUp() override {
    World.Service->SetAnswer("permissionroles", RolesXml({{10, 1, 1, {{11, Bits({3, 4})}}},
                                                          {11, 1, 1, {{11, Bits({4})}}},
                                                          {12, 1, 1, {{11, 0}}}}));
    World.Service->SetAnswer("permissions", PermissionsXml(7, 0, 1, 42));
  }
  // Makes a tree from newly built text on each call, so a test may remove or change nodes without
  // touching another test's project.
  static TXMLNode Project(const std::string& eventAttributes = {}, const std::string& lotOne = {}) {
    return QnElement(BidProjectXml(eventAttributes, lotOne));
  }
  // Reads from the root element of the given text. An attribute that was not written compares
  // equal to "", which the tables use for amounts that must be absent.
  static std::string Attr(const std::string& xml, const char* name) { return GetAttribute(LoadXML(xml), name); }

  // As a member it is constructed before SetUp runs, which needs its Service to register the
  // answers.
  TSignedInWorld World;
};

// Attendee 73 is missing because of its role, while 75 stays in the list with Permitted false. The
// dialog thus separates attendees who are no bidders from bidders who may not bid at present.
TEST_F(BidProperties, BiddersAreTheQualifiedAttendees) {
  TBidProperties model(bpmBidProperties, true);
  model.UpdateEvent(Project());
  const std::vector<TBidChoice> bidders = model.Bidders();
  EXPECT_EQ(BidTexts(bidders), (std::vector<std::string>{"Northwind", "Harbor", "Quiet Co"})) << "1204 holders left out";
  EXPECT_TRUE(bidders[0].Permitted);
  EXPECT_FALSE(bidders[2].Permitted) << "without 1205 drawn grey";

  // Without attendees the list is not empty but holds one placeholder with no node, so code that
  // takes a choice has to test Node first. Lots() does the same as long as no bidder is chosen.
  TBidProperties empty(bpmBidProperties, true);
  empty.UpdateEvent(QnElement("<qn:event internaleventid=\"1\"/>"));
  ASSERT_EQ(empty.Bidders().size(), 1u);
  EXPECT_FALSE(empty.Bidders()[0].Node);
  EXPECT_EQ(empty.Bidders()[0].Text, "(no qualified bidders)");
  EXPECT_EQ(BidTexts(empty.Lots()), std::vector<std::string>{"(select an attendee first)"});
}

// One row of the lot table. Modal selects the window mode as well as the constructor's flag, and
// Lots is compared in display order.
struct TLotsCase {
  const char* Name;
  bool Modal;
  const char* Bidder;
  std::vector<std::string> Lots;
};

class BidPropertiesLots : public BidProperties, public ::testing::WithParamInterface<TLotsCase> {};

TEST_P(BidPropertiesLots, OfferedPerBidder) {
  const TLotsCase c = GetParam();
  // The two arguments change together: the bid editor is tested as the modal window and the
  // proxy-bid window as the modeless one.
  TBidProperties model(c.Modal ? bpmBidProperties : bpmProxyBid, c.Modal);
  model.UpdateEvent(Project());
  // The bidder has to be set before Lots() is read, because availability is worked out from that
  // attendee's bids and exclusions. Without this step the list would hold only the placeholder.
  model.ChooseBidder(model.FindBidder(c.Bidder));
  EXPECT_EQ(BidTexts(model.Lots()), c.Lots);
}

// Bidder 71 has bids on 611 and 613, which opens package 614, and the bid on 613 alone opens 616.
// Bidder 72 has only a bid on 611, so both packages fail for want of 613. Bidder 75 has no bids
// and keeps just the three single lots, which need no earlier bid. The function at the end turns
// Name into the test name, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, BidPropertiesLots,
    ::testing::Values(
        // The modal editor never offers a Lumora lot and ignores exclusions.
        TLotsCase{"ModalFullBidder", true, "71",
                  {"Lot 1: Cartons", "Lot 2: Boxes", "Lot 3: Wrap", "Lot 4: Pakkor", "Lot 6: Wrap set"}},
        // The proxy window honours the exclusion of lot 5 and would offer Lumora otherwise.
        TLotsCase{"ProxyExcluded", false, "71",
                  {"Lot 1: Cartons", "Lot 2: Boxes", "Lot 3: Wrap", "Lot 4: Pakkor", "Lot 6: Wrap set"}},
        // A package needs a non-deleted bid on every packaged lot.
        TLotsCase{"ModalPartialBidder", true, "72", {"Lot 1: Cartons", "Lot 2: Boxes", "Lot 3: Wrap"}},
        TLotsCase{"NoBids", false, "75", {"Lot 1: Cartons", "Lot 2: Boxes", "Lot 3: Wrap"}}),
    [](const ::testing::TestParamInfo<TLotsCase>& info) { return std::string(info.param.Name); });

TEST_F(BidProperties, ProxyWindowOffersLumoraWhenNotExcluded) {
  const TXMLNode project = Project();
  // 71 loses the exclusion and gains no bid history change: Lumora (611, 612) is then offered.
  SelectNode(project, "qn:attendees/qn:attendee[@eventattendeeid = '71']")
      .RemoveChild(SelectNode(project, "qn:attendees/qn:attendee[@eventattendeeid = '71']/qn:exclude"));
  // The exclusion is removed before the model gets the project, so the proxy window sees bidder 71
  // with bids on both packaged lots and nothing that bars lot 5.
  TBidProperties proxy(bpmProxyBid, false);
  proxy.UpdateEvent(project);
  proxy.ChooseBidder(proxy.FindBidder("71"));
  // Index 4 is the fifth entry: lots 1 to 4 come first, and Lumora takes its place in document
  // order ahead of lot 6.
  EXPECT_EQ(BidTexts(proxy.Lots())[4], "Lot 5: Lumora");
  // A deleted bid does not count for a package.
  SelectNode(project, "qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = '612']/qn:bidhistory/qn:bid")
      .SetAttribute("deleted", "true");
  // There is no second UpdateEvent here. The model works on the same nodes as the test, so the
  // deleted mark set on the bid for 612 counts at once and package 615 loses one of its two
  // required bids.
  EXPECT_FALSE(proxy.IsLotAvailable(proxy.FindLot("615")));
}

// One row of the amount table. The written values are compared as text, so "50" would not match
// "50.00".
struct TAmountCase {
  const char* Name;
  const char* Bidder;
  const char* Lot;
  Extended Typed;           // entered in the modal editor
  const char* BidAmount;    // written
  const char* WexelAmount;  // written ("" when removed)
  const char* Discount;
};

class BidPropertiesAmounts : public BidProperties, public ::testing::WithParamInterface<TAmountCase> {};

// Enters an amount for a new bid and inspects the XML that would be sent. LoadBid with an empty
// text starts that new bid, and the bidder and lot must follow it, because they supply the Wexel
// factor and the exchange rate for the conversion.
TEST_P(BidPropertiesAmounts, WrittenThroughRateAndWexelFactors) {
  const TAmountCase c = GetParam();
  TBidProperties model(bpmBidProperties, true);
  model.UpdateEvent(Project());
  model.LoadBid({});
  model.ChooseBidder(model.FindBidder(c.Bidder));
  model.ChooseLot(model.FindLot(c.Lot));
  // Stops here if the lot is not available to the bidder; otherwise the amount checks would fail
  // for a reason that has nothing to do with the conversion.
  ASSERT_TRUE(model.Lot());
  model.SetAmount(c.Typed);
  const std::string xml = model.GetBidXML();
  EXPECT_EQ(Attr(xml, "bidamount"), c.BidAmount) << xml;
  EXPECT_EQ(Attr(xml, "wexelamount"), c.WexelAmount) << xml;
  EXPECT_EQ(Attr(xml, "biddiscount"), c.Discount) << xml;
  EXPECT_EQ(Attr(xml, "internaleventid"), "610");
  EXPECT_EQ(Attr(xml, "modified"), "true");
  EXPECT_EQ(Attr(xml, "isautopreliminary"), "0");
}

// At rate 2 the typed 100 is divided and written as 50. With the 10 % factor the typed 200 is kept
// as wexelamount and 200 * 1.1 = 220 becomes bidamount. For a package the 5 is a percentage, so it
// goes unconverted into both bidamount and biddiscount.
INSTANTIATE_TEST_SUITE_P(Table, BidPropertiesAmounts,
                         ::testing::Values(TAmountCase{"Plain", "71", "611", 150, "150", "", ""},
                                           TAmountCase{"RateTwo", "71", "613", 100, "50", "", ""},
                                           TAmountCase{"WexelFactor", "72", "611", 200, "220", "200", ""},
                                           TAmountCase{"PackagePercent", "71", "614", 5, "5", "", "5"}),
                         [](const ::testing::TestParamInfo<TAmountCase>& info) { return std::string(info.param.Name); });

// Checks that loading and writing are inverse to each other. If one direction applied a rate or
// factor and the other did not, a bid would change its value just by being opened and saved.
TEST_F(BidProperties, StoredBidsShowInTheLotCurrencyAndRoundTrip) {
  const TXMLNode project = Project();
  TBidProperties model(bpmBidProperties, true);
  model.UpdateEvent(project);
  // Returns the bid as text, so the model loads it as it would a bid received from elsewhere and
  // the project's own node stays as it was.
  const auto stored = [&](const char* lot, const char* bidder) {
    return SelectNode(project, std::string("qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = '") + lot +
                                   "']/qn:bidhistory/qn:bid[@eventattendeeid = '" + bidder + "']")
        .Xml();
  };
  model.LoadBid(stored("613", "71"));
  EXPECT_DOUBLE_EQ(static_cast<double>(model.Amount()), 100) << "50 at rate 2";
  EXPECT_EQ(Attr(model.GetBidXML(), "bidamount"), "50") << "written back unchanged";

  // The stored bid has both 220 and 200. The editor shows the 200 the bidder entered, and writing
  // applies the factor once more to get back to 220.
  model.LoadBid(stored("611", "72"));
  EXPECT_DOUBLE_EQ(static_cast<double>(model.Amount()), 200) << "the bidder's Wexel amount";
  const std::string again = model.GetBidXML();
  EXPECT_EQ(Attr(again, "bidamount"), "220");
  EXPECT_EQ(Attr(again, "wexelamount"), "200");

  // A package percentage stays as typed on a lot at rate 2, edit after edit.
  model.LoadBid("<qn:bid xmlns:qn=\"quarnel-node-2.2\" eventattendeeid=\"71\" internallotid=\"616\" "
                "biddiscount=\"4\"/>");
  // Lot 616 is open to bidder 71 only through the bid on 613. Without a lot the percentage checks
  // below would have nothing to work on.
  ASSERT_TRUE(model.Lot());
  EXPECT_DOUBLE_EQ(static_cast<double>(model.Amount()), 4);
  EXPECT_EQ(model.CurrencyCaption(), "(percent discount)");
  // Feeds the written text back in as a second edit. A percentage passed through rate 2 would come
  // back as 8 or 2 instead of 4.
  model.LoadBid(model.GetBidXML());
  EXPECT_DOUBLE_EQ(static_cast<double>(model.Amount()), 4);
}

// Switches one model from an ItemBid lot to a standard lot, because the danger lies in item prices
// staying behind in the bid when the lot changes.
TEST_F(BidProperties, ItemBidsAreKeptOnlyOnItemBidLots) {
  TBidProperties proxy(bpmProxyBid, false);
  proxy.UpdateEvent(Project());
  proxy.ChooseBidder(proxy.FindBidder("71"));
  proxy.ChooseLot(proxy.FindLot("612"));
  EXPECT_TRUE(proxy.ItemBidsButtonVisible());
  EXPECT_FALSE(proxy.CanSubmit()) << "the last bid's item bids must be entered again";
  EXPECT_FALSE(proxy.SubmitEnabled(true));
  // Choosing the lot loads the bidder's last bid on it, so 200 appears without SetAmount and the
  // bid can be submitted right away.
  proxy.ChooseLot(proxy.FindLot("611"));
  EXPECT_DOUBLE_EQ(static_cast<double>(proxy.Amount()), 200) << "the bidder's last bid on the lot";
  EXPECT_TRUE(proxy.SubmitEnabled(true));
  EXPECT_FALSE(proxy.SubmitEnabled(false)) << "no handler in the modeless window";
  const std::string xml = proxy.GetBidXML();
  // The bid has no child elements left: the price for item 6121 belongs to lot 612 and must not be
  // sent with a bid on 611.
  EXPECT_EQ(LoadXML(xml).SelectNodes("*").Length(), 0);
  EXPECT_EQ(Attr(xml, "bidamount"), "200");
}

// The first half uses a project whose bids are not yet published, where the flag is forced on and
// locked. The second half uses a published one, where the flag follows from the bid's time.
TEST_F(BidProperties, PreliminaryFlagBeforeAndAfterPublishing) {
  {
    TBidProperties model(bpmBidProperties, true);
    model.UpdateEvent(Project());
    model.LoadBid({});
    EXPECT_FALSE(model.PreliminaryEnabled());
    model.ChooseBidder(model.FindBidder("71"));
    model.ChooseLot(model.FindLot("611"));
    model.SetAmount(10);
    EXPECT_EQ(Attr(model.GetBidXML(), "ispreliminary"), "1") << "every bid before publishing";
  }
  TBidProperties model(bpmBidProperties, true);
  model.UpdateEvent(Project("havebidspublished=\"1\""));
  model.LoadBid({});
  EXPECT_TRUE(model.PreliminaryEnabled());
  // A bid newly made after publication is marked as published from the start, which is why it
  // needs no warning further down.
  EXPECT_EQ(GetAttribute(model.Bid(), "ispublished"), "1");
  model.ChooseBidder(model.FindBidder("71"));
  model.ChooseLot(model.FindLot("611"));
  EXPECT_EQ(Attr(model.GetBidXML(), "ispreliminary"), "0") << "timed now";
  // Setting the flag moves the bid's time to the start of the lot group. The pickers are locked
  // from then on, since a time picked by hand would contradict the flag.
  model.SetPreliminary(true);
  EXPECT_FALSE(model.PickersEnabled());
  const std::string xml = model.GetBidXML();
  EXPECT_EQ(Attr(xml, "ispreliminary"), "1") << "timed at the lot group's start";
  EXPECT_EQ(Attr(xml, "biddatetime"), "2026-12-15T08:00:00");
  EXPECT_FALSE(model.NeedsPublishWarning());

  // An earlier, unpublished bid after publication asks first.
  model.LoadBid(SelectNode(model.Event(), "qn:lotgroups/qn:lotgroup/qn:lot/qn:bidhistory/qn:bid[@ispublished = '0']")
                    .Xml());
  // The selected bid is bidder 72's on lot 1. Its time of 08:00 equals the lot group's starttime,
  // so the flag is derived as set although the bid has no ispreliminary attribute, and for this
  // stored bid the user cannot change it.
  EXPECT_TRUE(model.Preliminary()) << "its time is the start time";
  EXPECT_FALSE(model.PreliminaryEnabled());
  EXPECT_TRUE(model.NeedsPublishWarning());
}

// One row of the value table. Start and Decrement are display texts with currency sign and two
// decimals, and "---" means that there is no start value.
struct TValuesCase {
  const char* Name;
  const char* EventAttributes;
  const char* LotAttributes;
  const char* Bidder;
  const char* Start;
  const char* Decrement;
};

class BidPropertiesValues : public BidProperties, public ::testing::WithParamInterface<TValuesCase> {};

TEST_P(BidPropertiesValues, StartAndDecrementAsTheBidderSeesThem) {
  const TValuesCase c = GetParam();
  const TXMLNode project = Project(c.EventAttributes, c.LotAttributes);
  // The case name has an effect here: only names that contain "Winning" get a winning bid of 150.
  // Renaming such a case changes its data. The path finds the first lot, which is 611.
  if (std::string(c.Name).find("Winning") != std::string::npos)
    AppendElement(SelectNode(project, "qn:lotgroups/qn:lotgroup/qn:lot"), "qn:metadata")
        .SetAttribute("winningbidamount", "150");
  TBidProperties proxy(bpmProxyBid, false);
  proxy.UpdateEvent(project);
  proxy.ChooseBidder(proxy.FindBidder(c.Bidder));
  proxy.ChooseLot(proxy.FindLot("611"));
  const TBidProperties::TBidValues values = proxy.BidValues();
  EXPECT_EQ(values.StartLowBid, c.Start);
  EXPECT_EQ(values.MinBidDecrement, c.Decrement);
}

// A winning bid of 150 replaces the start price of 180 under display type 1 but not under type 3.
// For bidder 72 the factor is undone, 220 / 1.1 = 200 and 1 / 1.1 = 0.909, shown as 0.91. A
// decrement of 0.001 would round to zero at two digits, so it becomes 0.01, and -0.001 becomes
// -0.01, away from zero in both directions.
INSTANTIATE_TEST_SUITE_P(
    Table, BidPropertiesValues,
    ::testing::Values(TValuesCase{"NoStart", "", "", "71", "---", "$1.00"},
                      TValuesCase{"Start", "", "startprice=\"180\"", "71", "$180.00", "$1.00"},
                      TValuesCase{"WinningBelowStart", "biddisplaytype=\"1\"", "startprice=\"180\"", "71", "$150.00",
                                  "$1.00"},
                      TValuesCase{"WinningIgnoredForDisplayType3", "biddisplaytype=\"3\"", "startprice=\"180\"", "71",
                                  "$180.00", "$1.00"},
                      TValuesCase{"WexelInverse", "", "startprice=\"220\"", "72", "$200.00", "$0.91"},
                      TValuesCase{"TinyDecrementUp", "", "minimumbiddecrement=\"0.001\"", "71", "---", "$0.01"},
                      TValuesCase{"NegativeDecrementDown", "", "minimumbiddecrement=\"-0.001\"", "71", "---",
                                  "$-0.01"}),
    [](const ::testing::TestParamInfo<TValuesCase>& info) { return std::string(info.param.Name); });

// The text is kept as given, because the default decrement is left out once the attribute is
// named.
TEST_F(BidProperties, ABadDecrementRaises) {
  TBidProperties proxy(bpmProxyBid, false);
  proxy.UpdateEvent(Project({}, "minimumbiddecrement=\"abc\""));
  proxy.ChooseBidder(proxy.FindBidder("71"));
  proxy.ChooseLot(proxy.FindLot("611"));
  // Only BidValues runs inside ErrorOf, so the error must arise when the values are computed.
  // Choosing the lot with the bad text has to work without one.
  EXPECT_NE(projects_test::ErrorOf([&] { proxy.BidValues(); }), "");
}

// The decision depends on the event id, and an id that is not a number gives false instead of an
// error.
TEST_F(BidProperties, DorvikProjects) {
  EXPECT_TRUE(TBidProperties::IsDorvikProject(QnElement("<qn:event internaleventid=\"10121\"/>")));
  EXPECT_FALSE(TBidProperties::IsDorvikProject(QnElement("<qn:event internaleventid=\"10122\"/>")));
  EXPECT_FALSE(TBidProperties::IsDorvikProject(QnElement("<qn:event internaleventid=\"x\"/>")));
}

}  // namespace
