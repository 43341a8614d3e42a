// The preliminary-bid grid without its widgets: rows per attendee and lot kind, what typing and
// clearing a bid cell does to the project document, partial ItemBid lots, the dating of new
// bids, package lots and their percentages, and the user's number format.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/projects/UnitAttendeeBids.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/AttendeeBidsTestSupport.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using namespace permission_test;
using attendee_bids_test::ProjectXml;

// Drives a TAttendeeBids model without a window and checks both what it shows and what it writes
// into the project XML. A typical test loads a project, picks an attendee by company name, types
// into the bid column and then leaves the cell, since moving away, choosing another attendee or
// calling Finish is what stores the text or refuses it. Results are read from two sides: cell text
// from the model, and bid nodes selected straight from the event document. The model's clock is
// fixed at this constant, so the dates of new bids can be compared exactly.
const std::string Now = "2026-12-15T10:00:00";

class AttendeeBids : public ::testing::Test {
protected:
  // Runs before a test's first Load, so the role and permission answers that decide who is listed
  // and who is Permitted are already in place.
  void SetUp() override { attendee_bids_test::ServeAttendeeRoles(*World.Service); }

  // The attributes are spliced into the event's start tag after a fixed havebidspublished="0".
  // Passing that attribute again would duplicate it and make the XML malformed, so the dating test
  // strips the fixed one first.
  void Load(const std::string& eventAttributes = {}) { Model.LoadEvent(ProjectXml(eventAttributes)); }
  // FAIL returns from this helper only; the calling test carries on with whatever attendee was
  // shown before.
  void Show(const char* company) {
    for (size_t i = 0; i < Model.Attendees().size(); ++i)
      if (Model.Attendees()[i].Text == company) return Model.ChooseAttendee(static_cast<int>(i));
    FAIL() << company;
  }
  // Matches on a part of the name, first hit wins, so a lot or item is found without its "Lot 3: "
  // prefix. Row 0 holds the headings and is skipped. ADD_FAILURE is used because FAIL cannot
  // appear in a function that returns a value; row 1 then lets the caller go on.
  int RowOf(const std::string& name) const {
    for (int row = 1; row < Model.RowCount(); ++row)
      if (Model.CellText(0, row).find(name) != std::string::npos) return row;
    ADD_FAILURE() << name;
    return 1;
  }
  // Types into the bid cell of the row and leaves it for the first row (or the second, when it
  // is the first).
  void Type(const std::string& rowName, const std::string& text) {
    const int row = RowOf(rowName);
    Model.SelectCell(2, row);
    Model.SetEditText(2, row, text);
    // This move makes the model parse and store the text, so a refused value throws from here and
    // not from SetEditText.
    Model.SelectCell(2, row == 1 ? 2 : 1);
  }
  // The text depends on the selection: the selected bid cell gives the plain value being edited,
  // other rows give the formatted amount. Type moves away first, so after it this returns the
  // formatted form.
  std::string Bid(const std::string& rowName) const { return Model.CellText(2, RowOf(rowName)); }
  TXMLNode Event() const { return Model.Event(); }
  // Reads the document and not the grid, so bids flagged as deleted are counted as well. Tests
  // call it again after each edit because a bid may have been added or removed.
  TXMLNodeList BidsOn(const char* lotId, const char* attendee) const {
    return Event().SelectNodes(std::string("qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = '") + lotId +
                               "']/qn:bidhistory/qn:bid[@eventattendeeid = '" + attendee + "']");
  }

  TSignedInWorld World;
  // Declared after World, so the signed-in world exists before the model is built and outlives it.
  TAttendeeBids Model{[] { return ISOToDateTime(Now); }};
};

TEST_F(AttendeeBids, AttendeesCaptionAndHelpFollowTheProject) {
  Load();
  std::vector<std::string> names;
  for (const TBidChoice& c : Model.Attendees()) names.push_back(c.Text);
  EXPECT_EQ(names, (std::vector<std::string>{"Northwind", "Harbor", "Quiet Co"})) << "1204 holders left out";
  EXPECT_TRUE(Model.Attendees()[0].Permitted);
  EXPECT_FALSE(Model.Attendees()[2].Permitted) << "without 1205 drawn grey";

  struct TCase {
    const char* Type;
    const char* Caption;
    int Help;
  } const cases[] = {{"0", "Preliminary Bids", 4210}, {"1", "Sealed Bids", 4300}, {"3", "Sealed Bids", 4300},
                     {"2", "Preliminary Bids", 4210}};
  for (const TCase& c : cases) {
    // The same model is loaded again for each type, so the caption and help must follow the latest
    // project. Types 1 and 3 count as sealed, 0 and 2 as preliminary.
    Load(std::string("eventtype=\"") + c.Type + "\"");
    EXPECT_EQ(Model.Caption(), c.Caption) << c.Type;
    EXPECT_EQ(Model.HelpContext(), c.Help) << c.Type;
    EXPECT_NE(Model.Description().find(c.Help == 4300 ? "sealed bids" : "preliminary bids"), std::string::npos);
  }
}

TEST_F(AttendeeBids, NoAttendeeLeavesOneEmptyRowThatCannotBeEdited) {
  Load();
  EXPECT_EQ(Model.AttendeeIndex(), -1);
  // The heading plus one blank row: the grid keeps a body row even when there is nothing to list.
  ASSERT_EQ(Model.RowCount(), 2);
  EXPECT_EQ(Model.CellText(0, 0), "Lot");
  EXPECT_EQ(Model.CellText(1, 0), "Start Price");
  EXPECT_EQ(Model.CellText(2, 0), "Bid Amount");
  for (int col = 0; col < 3; ++col) EXPECT_EQ(Model.CellText(col, 1), "");
  EXPECT_FALSE(Model.Editing());
  EXPECT_FALSE(Model.CellEditable());
  EXPECT_FALSE(Model.AcceptsKey('1'));
  // Text sent to a cell that cannot be edited is dropped silently, so the caller needs no check of
  // its own.
  Model.SetEditText(2, 1, "5");
  EXPECT_EQ(Model.CellText(2, 1), "");
  EXPECT_NO_THROW(Model.Finish());
}

struct TRowsCase {
  const char* Attendee;
  std::vector<std::string> Names;
};

class AttendeeBidsRows : public AttendeeBids, public ::testing::WithParamInterface<TRowsCase> {};

// Northwind gets six rows: four lots plus the two items of lot 2. Harbor gets a seventh, lot 6,
// which Northwind's exclude element hides. Lot 5, the Lumora lot, is missing for both. Item rows
// follow their lot and are indented by five spaces.
TEST_P(AttendeeBidsRows, OnePerLotAndOnePerItemWithoutLumoraOrExclusions) {
  Load();
  Show(GetParam().Attendee);
  std::vector<std::string> names;
  for (int row = 1; row < Model.RowCount(); ++row) names.push_back(Model.CellText(0, row));
  EXPECT_EQ(names, GetParam().Names);
  EXPECT_TRUE(Model.Editing());
}

// The attendee name becomes part of the test name, where GoogleTest accepts only letters, digits
// and underscores. A name with a space, such as "Quiet Co", would need converting first.
INSTANTIATE_TEST_SUITE_P(
    Table, AttendeeBidsRows,
    ::testing::Values(TRowsCase{"Northwind",
                                {"Lot 1: Cartons", "Lot 2: Boxes", "     Item 1: Small", "     Item 2: Large",
                                 "Lot 3: Wrap", "Lot 4: Pakkor"}},
                      TRowsCase{"Harbor",
                                {"Lot 1: Cartons", "Lot 2: Boxes", "     Item 1: Small", "     Item 2: Large",
                                 "Lot 3: Wrap", "Lot 4: Pakkor", "Lot 6: Tape"}}),
    [](const ::testing::TestParamInfo<TRowsCase>& info) { return std::string(info.param.Attendee); });

TEST_F(AttendeeBids, CellsShowAmountsInTheLotsCurrency) {
  Load();
  Show("Northwind");
  // The symbol stands in front because the lot has currencybeforeamount="1"; Wrap lacks that
  // attribute and shows its currency code after the amount.
  EXPECT_EQ(Model.CellText(1, RowOf("Cartons")), "$100.00");
  EXPECT_EQ(Model.CellText(1, RowOf("Wrap")), "") << "no start price";
  // The selected first cell holds its value as it is edited; the others are formatted.
  EXPECT_EQ(Model.Row(), 1);
  EXPECT_EQ(Bid("Cartons"), "200");
  EXPECT_EQ(Model.EditStartText(), "200");
  EXPECT_EQ(Bid("Wrap"), "100.00 EUR") << "50 at the rate of 2";
  EXPECT_EQ(Bid("Boxes"), "");
  Model.SelectCell(2, RowOf("Wrap"));
  EXPECT_EQ(Bid("Cartons"), "$200.00");
  EXPECT_EQ(Bid("Wrap"), "100") << "in the lot's currency while edited";
  // The start price beside it is only looked at.
  Model.SelectCell(1, RowOf("Wrap"));
  EXPECT_FALSE(Model.CellEditable());
  EXPECT_EQ(Bid("Wrap"), "100.00 EUR");
  Model.SetEditText(1, RowOf("Wrap"), "7");
  EXPECT_EQ(Model.CellText(1, RowOf("Wrap")), "");
  // Nothing typed: the stored bid is left alone.
  EXPECT_FALSE(BidsOn("641", "71")[0].HasAttribute("modified"));
}

struct TTypingCase {
  const char* Name;
  const char* Attendee;
  const char* Row;
  const char* LotId;
  const char* AttendeeId;
  const char* Typed;
  const char* BidAmount;
  // Empty means the attribute is expected to be missing or blank, as it is for an attendee without
  // a Wexel factor.
  const char* WexelAmount;
  const char* Shown;
  bool Stored;  // the service's bid is changed in place
};

class AttendeeBidsTyping : public AttendeeBids, public ::testing::WithParamInterface<TTypingCase> {};

// The typed amount is divided by the lot's rate, and the attendee's factor is then added on top.
// For Harbor on Wrap, 20 / 2 = 10 goes into wexelamount and 10 x 1.1 = 11 into bidamount, while
// the cell still shows the 20.00 that was typed. Northwind has no factor, so 30 / 2 = 15 is stored
// as bidamount alone.
TEST_P(AttendeeBidsTyping, StoresTheBidInWireForm) {
  const TTypingCase c = GetParam();
  Load();
  Show(c.Attendee);
  Type(c.Row, c.Typed);
  const TXMLNodeList bids = BidsOn(c.LotId, c.AttendeeId);
  ASSERT_EQ(bids.Count(), 1);
  const TXMLNode bid = bids[0];
  EXPECT_EQ(GetAttribute(bid, "bidamount"), c.BidAmount);
  EXPECT_EQ(GetAttribute(bid, "wexelamount"), c.WexelAmount);
  EXPECT_EQ(GetAttribute(bid, "modified"), "true");
  // The stored bids in the fixture carry neither of these two flags, so the model has to write
  // them when it changes an existing bid as well as when it creates one.
  EXPECT_EQ(GetAttribute(bid, "ispreliminary"), "1");
  EXPECT_EQ(GetAttribute(bid, "isautopreliminary"), "0");
  EXPECT_EQ(Bid(c.Row), c.Shown);
  // A stored bid keeps its bidid and gets no bidguid. A bid made here is the reverse: no bidid,
  // and a 36-character bidguid, which is 32 hex digits and 4 hyphens without braces.
  if (c.Stored) {
    EXPECT_FALSE(GetAttribute(bid, "bidid").empty());
    EXPECT_EQ(GetAttribute(bid, "bidguid"), "");
  } else {
    EXPECT_EQ(GetAttribute(bid, "bidid"), "");
    EXPECT_EQ(GetAttribute(bid, "bidguid").size(), 36u) << GetAttribute(bid, "bidguid");
    EXPECT_EQ(GetAttribute(bid, "ispublished"), "0");
    EXPECT_EQ(GetAttribute(bid, "biddatetime"), Now);
    EXPECT_EQ(GetAttribute(bid, "internallotid"), c.LotId);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AttendeeBidsTyping,
    ::testing::Values(
        TTypingCase{"StoredBid", "Northwind", "Cartons", "641", "71", "150", "150", "", "$150.00", true},
        // Typed in the lot's currency at a rate of 2, stored halved.
        TTypingCase{"StoredBidAtRate", "Northwind", "Wrap", "643", "71", "30", "15", "", "30.00 EUR", true},
        TTypingCase{"NewBid", "Harbor", "Tape", "646", "72", "40", "44", "40", "40.00", false},
        // Harbor's 10 % factor: the typed amount is the Wexel amount.
        TTypingCase{"NewBidWithFactorAtRate", "Harbor", "Wrap", "643", "72", "20", "11", "10", "20.00 EUR", false}),
    [](const ::testing::TestParamInfo<TTypingCase>& info) { return std::string(info.param.Name); });

// All three ways out of the cell, moving, changing the attendee and finishing, must refuse the
// text and leave the selection and the document as they were.
TEST_F(AttendeeBids, NonNumericValueKeepsTheCellAndChangesNothing) {
  Load();
  Show("Northwind");
  const int row = RowOf("Wrap");
  Model.SelectCell(2, row);
  Model.SetEditText(2, row, "12x");
  EXPECT_THROW(Model.SelectCell(2, 1), EAttendeeBidsError);
  EXPECT_EQ(Model.Row(), row) << "the move is refused";
  EXPECT_EQ(GetAttribute(BidsOn("643", "71")[0], "bidamount"), "50");
  EXPECT_THROW(Model.ChooseAttendee(1), EAttendeeBidsError);
  EXPECT_EQ(Model.AttendeeIndex(), 0) << "the attendee shown stays";
  EXPECT_THROW(Model.Finish(), EAttendeeBidsError);
  // Replacing the bad text is enough to recover. Finish then stores the cell still being edited,
  // 12 / 2 = 6.
  Model.SetEditText(2, row, "12");
  EXPECT_NO_THROW(Model.Finish());
  EXPECT_EQ(GetAttribute(BidsOn("643", "71")[0], "bidamount"), "6");
}

// What clearing does depends on where the bid came from: a bid with a bidid stays in the document
// with deleted="true", while one made in this session is removed outright.
TEST_F(AttendeeBids, ClearingFlagsStoredBidsAndDropsNewOnes) {
  Load();
  Show("Northwind");
  Type("Cartons", "");
  ASSERT_EQ(BidsOn("641", "71").Count(), 1);
  EXPECT_EQ(GetAttribute(BidsOn("641", "71")[0], "deleted"), "true");
  EXPECT_EQ(Bid("Cartons"), "");

  Show("Harbor");
  Type("Tape", "40");
  ASSERT_EQ(BidsOn("646", "72").Count(), 1);
  Type("Tape", "");
  EXPECT_EQ(BidsOn("646", "72").Count(), 0) << "a bid made here leaves no trace";

  // Typing again after a deletion makes a new bid; the deleted one stays flagged.
  Show("Northwind");
  Type("Cartons", "120");
  const TXMLNodeList bids = BidsOn("641", "71");
  // The new bid comes after the flagged one, and the current bid must be the new one, not the
  // first match in the history.
  ASSERT_EQ(bids.Count(), 2);
  EXPECT_EQ(GetAttribute(bids[0], "deleted"), "true");
  EXPECT_EQ(GetAttribute(bids[1], "bidamount"), "120");
}

// An ItemBid lot is stored as one bid with an itembid for each item. It gets a bidamount only when
// every item has a value, and until then neither the attendee can be changed nor Finish succeed.
TEST_F(AttendeeBids, PartialItemBidLotsCannotBeLeftOrFinished) {
  Load();
  Show("Harbor");
  Show("Northwind");
  Type("Small", "10");
  ASSERT_EQ(BidsOn("642", "71").Count(), 1);
  const TXMLNode bid = BidsOn("642", "71")[0];
  EXPECT_FALSE(bid.HasAttribute("bidamount")) << "one of two items";
  EXPECT_EQ(Bid("Boxes"), "");
  EXPECT_FALSE(Model.IsCellEditable(2, RowOf("Boxes"))) << "the lot row is a total";

  // A try block instead of EXPECT_THROW, because the wording of the refusal is checked too.
  try {
    Model.ChooseAttendee(1);
    FAIL() << "partial bid left";
  } catch (const EAttendeeBidsError& e) {
    EXPECT_NE(std::string(e.what()).find("ItemBid lots that have partial bids"), std::string::npos);
  }
  EXPECT_EQ(Model.AttendeeIndex(), 0);
  EXPECT_THROW(Model.Finish(), EAttendeeBidsError);

  Type("Large", "20");
  // Quantity times item amount, summed over the items: 5 x 10 + 2 x 20 = 90. The lot row shows
  // this total and cannot be typed into.
  const TXMLNode complete = BidsOn("642", "71")[0];
  EXPECT_EQ(GetAttribute(complete, "bidamount"), "90") << "5 x 10 + 2 x 20";
  EXPECT_EQ(complete.SelectNodes("qn:itembid").Count(), 2);
  EXPECT_EQ(Bid("Boxes"), "$90.00");
  EXPECT_EQ(Bid("Large"), "$20.00");
  EXPECT_NO_THROW(Model.Finish());

  // Clearing both items removes the bid made here.
  Type("Small", "");
  EXPECT_FALSE(BidsOn("642", "71")[0].HasAttribute("bidamount"));
  Type("Large", "");
  EXPECT_EQ(BidsOn("642", "71").Count(), 0);
  EXPECT_EQ(Bid("Boxes"), "");
  // With both items empty the lot no longer counts as partial, so the switch refused earlier now
  // goes through.
  EXPECT_NO_THROW(Model.ChooseAttendee(1));
}

// Boxes has no bid history in the fixture, so one is added to the loaded document by hand. This
// happens before Show, so the rows are built with the bid already there.
TEST_F(AttendeeBids, ClearingTheLastItemOfAStoredBidFlagsItDeleted) {
  Load();
  const TXMLNode lot = SelectNode(Event(), "qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = '642']");
  const TXMLNode history = AppendElement(lot, "qn:bidhistory");
  const TXMLNode stored = LoadXML(
      "<qn:bid xmlns:qn=\"quarnel-node-2.2\" bidid=\"9003\" eventattendeeid=\"71\" internallotid=\"642\" "
      "bidamount=\"90\" biddatetime=\"2026-12-15T09:00:00\" ispublished=\"0\"><qn:itembid bidid=\"9003\" "
      "internalitemid=\"6421\" bidamount=\"10\"/><qn:itembid bidid=\"9003\" internalitemid=\"6422\" "
      "bidamount=\"20\"/></qn:bid>");
  AppendNodeCopy(stored, history);
  Show("Northwind");
  EXPECT_EQ(Bid("Boxes"), "$90.00");
  Type("Small", "");
  // One item cleared and one left makes a stored bid partial again, which is refused just like a
  // new one.
  EXPECT_THROW(Model.Finish(), EAttendeeBidsError);
  Type("Large", "");
  const TXMLNodeList bids = BidsOn("642", "71");
  ASSERT_EQ(bids.Count(), 1) << "the service's bid stays, flagged";
  EXPECT_EQ(GetAttribute(bids[0], "deleted"), "true");
  EXPECT_NO_THROW(Model.Finish());
}

// Now.c_str() is kept as a bare pointer in some cases. That works because Now is constant, lives
// for the whole run and is initialized before the table further down in the same file.
struct TDatingCase {
  const char* Name;
  const char* EventAttributes;
  const char* BidDateTime;
  const char* Published;
};

class AttendeeBidsDating : public AttendeeBids, public ::testing::WithParamInterface<TDatingCase> {};

// The clock says 10:00. A due date of 09:30 has passed and becomes the bid's date; one of 11:00
// has not, so the clock is used. Published and sealed projects take 08:00, the lot group's start
// time, and publication wins over the due date.
TEST_P(AttendeeBidsDating, NewBidsAreDatedByPublicationAndDueDate) {
  const TDatingCase c = GetParam();
  // rfNone replaces only the first match, which is the fixture's own flag, so a flag given by the
  // case survives. With no attributes given, no flag is left at all.
  Model.LoadEvent(StringReplace(ProjectXml(c.EventAttributes), "havebidspublished=\"0\" ", "", rfNone));
  Show("Harbor");
  Type("Tape", "40");
  ASSERT_EQ(BidsOn("646", "72").Count(), 1);
  const TXMLNode bid = BidsOn("646", "72")[0];
  EXPECT_EQ(GetAttribute(bid, "biddatetime"), c.BidDateTime);
  EXPECT_EQ(GetAttribute(bid, "ispublished"), c.Published);
  // The bid is found again as the current one: typing changes it instead of adding another.
  Type("Tape", "45");
  ASSERT_EQ(BidsOn("646", "72").Count(), 1);
  // 45 x 1.1 = 49.5 with Harbor's factor. The bid must be recognized even when it is dated hours
  // before the clock.
  EXPECT_EQ(GetAttribute(BidsOn("646", "72")[0], "bidamount"), "49.5");
}

INSTANTIATE_TEST_SUITE_P(
    Table, AttendeeBidsDating,
    ::testing::Values(
        TDatingCase{"AfterDueDate", "havebidspublished=\"0\" preliminarybidduedate=\"2026-12-15T09:30:00\"",
                    "2026-12-15T09:30:00", "0"},
        TDatingCase{"BeforeDueDate", "havebidspublished=\"0\" preliminarybidduedate=\"2026-12-15T11:00:00\"", Now.c_str(),
                    "0"},
        TDatingCase{"Published", "havebidspublished=\"1\" preliminarybidduedate=\"2026-12-15T09:30:00\"",
                    "2026-12-15T08:00:00", "1"},
        TDatingCase{"SealedBid", "havebidspublished=\"0\" eventtype=\"1\"", "2026-12-15T08:00:00", "0"},
        TDatingCase{"NoPublicationFlag", "", Now.c_str(), "0"}),
    [](const ::testing::TestParamInfo<TDatingCase>& info) { return std::string(info.param.Name); });

// The package covers lots 1 and 3 and takes a percentage in biddiscount instead of an amount. It
// can be edited only while the attendee has a live bid on both.
TEST_F(AttendeeBids, PackageLotsNeedEveryMemberBidAndKeepPercentagesAsTyped) {
  Load();
  Show("Harbor");
  const int package = RowOf("Pakkor");
  Model.SelectCell(2, package);
  EXPECT_FALSE(Model.CellEditable()) << "Harbor has no bids on lots 1 and 3";
  EXPECT_FALSE(Model.AcceptsKey('5'));
  Model.SetEditText(2, package, "5");
  EXPECT_EQ(Bid("Pakkor"), "");
  // Leaving the read-only cell must not create a bid out of the ignored text.
  Model.SelectCell(2, 1);
  EXPECT_EQ(BidsOn("644", "72").Count(), 0);

  Show("Northwind");
  Type("Pakkor", "5");
  ASSERT_EQ(BidsOn("644", "71").Count(), 1);
  const TXMLNode bid = BidsOn("644", "71")[0];
  EXPECT_EQ(GetAttribute(bid, "biddiscount"), "5") << "a rate of 2 must not scale a percentage";
  EXPECT_EQ(Bid("Pakkor"), "5%");
  Model.SelectCell(2, package);
  EXPECT_EQ(Bid("Pakkor"), "5") << "edited as typed";
  // Leaving it unchanged keeps the percentage; a second edit does not drift either.
  Model.SelectCell(2, 1);
  EXPECT_EQ(GetAttribute(BidsOn("644", "71")[0], "biddiscount"), "5");
  Type("Pakkor", "7.5");
  EXPECT_EQ(GetAttribute(BidsOn("644", "71")[0], "biddiscount"), "7.5");
  EXPECT_EQ(Bid("Pakkor"), "7.5%");

  // A deleted member bid makes the package read-only again.
  Type("Wrap", "");
  Model.SelectCell(2, package);
  EXPECT_FALSE(Model.CellEditable());
}

TEST_F(AttendeeBids, ValuesFollowTheUsersNumberFormat) {
  TFormatSettings settings = FormatSettings();
  settings.DecimalSeparator = ',';
  settings.ThousandSeparator = '.';
  // Set before the project is loaded, so loading, typing and display all run under the changed
  // separators.
  TFormatSettingsScope scope(settings);
  Load();
  Show("Northwind");
  EXPECT_TRUE(Model.AcceptsKey(','));
  EXPECT_FALSE(Model.AcceptsKey('.'));
  EXPECT_FALSE(Model.AcceptsKey('a'));
  EXPECT_TRUE(Model.AcceptsKey('-'));
  // Backspace arrives as a key like the others and has to pass, or typed text could not be
  // corrected.
  EXPECT_TRUE(Model.AcceptsKey('\b'));
  Type("Wrap", "12,5");
  // 12,5 / 2 = 6.25: the user's comma is used for parsing and display, while the XML keeps a dot.
  EXPECT_EQ(GetAttribute(BidsOn("643", "71")[0], "bidamount"), "6.25") << "stored with a dot";
  Model.SelectCell(2, RowOf("Wrap"));
  EXPECT_EQ(Bid("Wrap"), "12,5");
  Model.SetEditText(2, RowOf("Wrap"), "12.5");
  // The dot is the thousand separator here, yet "12.5" is refused and not read as 125.
  EXPECT_THROW(Model.SelectCell(2, 1), EAttendeeBidsError) << "a dot is no separator here";
}

}  // namespace

namespace {

// Switching formulas on must not change the rules above: one item of two gives no total and blocks
// Finish, both give 5 x 10 + 2 x 20 = 90, and a standard lot still stores the amount typed.
TEST_F(AttendeeBids, WexelFormulasTotalOnlyCompleteItemBids) {
  Load("wexelformulasenabled=\"1\"");
  Show("Northwind");
  Type("Small", "10");
  EXPECT_FALSE(BidsOn("642", "71")[0].HasAttribute("bidamount")) << "no total for one of two items";
  EXPECT_THROW(Model.Finish(), EAttendeeBidsError);
  Type("Large", "20");
  EXPECT_EQ(GetAttribute(BidsOn("642", "71")[0], "bidamount"), "90");
  EXPECT_EQ(Bid("Boxes"), "$90.00");
  Type("Cartons", "150");
  EXPECT_EQ(GetAttribute(BidsOn("641", "71")[0], "bidamount"), "150");
  EXPECT_EQ(Bid("Cartons"), "$150.00");
  EXPECT_NO_THROW(Model.Finish());
}

}  // namespace
