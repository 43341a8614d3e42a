// The checks on leaving the wizard's pages, each over passing and failing documents.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelUserLocks.h"
#include "client/projects/UnitEventSetupDocument.h"
#include "client/projects/UnitEventSetupPageChecks.h"
#include "tests/client/documents/DocumentsPromptScript.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using projects_test::ErrorOf;
using projects_test::Qn;

// Both strings are spliced in as raw markup, so callers must pass well-formed XML and escape
// special characters themselves. Qn goes on the root because the children use the qn: prefix.
TXMLNode Event(const std::string& inner, const std::string& attributes = {}) {
  const TXMLNode event = LoadXML("<qn:event " + Qn + " " + attributes + ">" + inner + "</qn:event>");
  // Prepares the root for the qn: paths that the tests select with afterwards.
  EnsureQnSelection(event);
  return event;
}

// lots lots in one group, each with items items.
std::string LotsXml(int lots, int items) {
  // The total that counts is lots plus lots times items: 2000 lots of 4 items make 2000 + 8000 =
  // 10000.
  std::string xml = "<qn:lotgroups><qn:lotgroup lotgroupid=\"1\">";
  for (int l = 0; l < lots; ++l) {
    xml += "<qn:lot lotid=\"" + std::to_string(l + 1) + "\"><qn:items>";
    for (int i = 0; i < items; ++i) xml += "<qn:item/>";
    xml += "</qn:items></qn:lot>";
  }
  return xml + "</qn:lotgroup></qn:lotgroups>";
}

// Passing attributes replaces the default altogether, so a group given only a start time has no
// lotgroupid unless the caller adds one.
std::string Group(const std::string& lots, const std::string& attributes = "lotgroupid=\"1\"") {
  return "<qn:lotgroups><qn:lotgroup " + attributes + ">" + lots + "</qn:lotgroup></qn:lotgroups>";
}

// An empty expected text: the check passes; else its message contains the text.
void ExpectOutcome(const std::string& error, const std::string& expected, const std::string& context) {
  // The empty text needs its own branch: searching for an empty string succeeds in any message, so
  // the test below would accept every error.
  if (expected.empty()) {
    EXPECT_EQ(error, "") << context;
  } else {
    EXPECT_NE(error.find(expected), std::string::npos) << context << ": " << error;
  }
}

class EventSetupPageChecks : public projects_test::TDataObjectTest {};

TEST_F(EventSetupPageChecks, RequiredNamesAreListedInOrder) {
  // ErrorOf gives the message raised by the callable, or an empty string when nothing is raised,
  // so an empty result stands for a passed check.
  EXPECT_EQ(ErrorOf([] { CheckRequiredNames("P", "Long", "Short"); }), "");
  const std::string error = ErrorOf([] { CheckRequiredNames("", "Long", ""); });
  // The whole text is compared here, which fixes the order of the names, the comma between them
  // and the closing full stop. The filled-in long name must be missing from the list.
  EXPECT_EQ(error, "The following fields are required: Project name, Sponsor (short name).");
  EXPECT_EQ(ErrorOf([] { CheckRequiredNames("", "", ""); }),
            "The following fields are required: Project name, Sponsor (long name), Sponsor (short name).");
}

TEST_F(EventSetupPageChecks, LotAndItemCountAllowsTenThousand) {
  // The failing rows sit just over the limit, and the message gives the excess: 5001 lots with one
  // item each make 10002, hence "by 2."
  struct {
    int Lots, Items;
    std::string Error;
  } cases[] = {
      {5000, 1, ""},     // 5000 lots + 5000 items
      {2000, 4, ""},     // 2000 + 8000
      {1, 10000, "by 1."},  // 1 + 10000
      {5001, 1, "by 2."},
  };
  for (const auto& c : cases) {
    const TXMLNode event = Event(LotsXml(c.Lots, c.Items));
    const std::string error = ErrorOf([&] { CheckLotAndItemCount(event); });
    ExpectOutcome(error, c.Error, std::to_string(c.Lots) + "x" + std::to_string(c.Items));
  }
}

TEST_F(EventSetupPageChecks, LotGroupsAndLotsAndItemsPresent) {
  // A lot marked deleted does not count, so group 7 is treated as empty and named in the message.
  // A project without a live event may have no groups at all, and an additional empty qn:lotgroups
  // element beside a filled one does no harm.
  struct {
    std::string Inner;
    int Type;
    std::string Error;
  } cases[] = {
      {"", EventTypeReverse, "at least one lot group"},
      {"", EventTypeNoLiveEvent, ""},
      {Group("<qn:lot deleted=\"true\"/>", "lotgroupid=\"7\""), EventTypeReverse, "Lot Group 7 must contain"},
      {Group("<qn:lot lotid=\"3\"/>"), EventTypeReverse, ""},
      {Group("<qn:lot lotid=\"3\"/>") + "<qn:lotgroups/>", EventTypeReverse, ""},
  };
  for (const auto& c : cases) {
    const TXMLNode event = Event(c.Inner);
    const std::string error = ErrorOf([&] { CheckLotGroups(event, c.Type); });
    ExpectOutcome(error, c.Error, c.Inner);
  }
}

TEST_F(EventSetupPageChecks, LotsOfItemTypesNeedItemsAndPerUnitPricingNeedsEqualQuantities) {
  // A lot without a lottypeid is held to the same rule as type 2 and needs an item, while type 3
  // may stay empty.
  struct {
    std::string Lot;
    std::string Error;
  } cases[] = {
      {"<qn:lot lotid=\"4\"/>", "Lot 4 must contain at least one item"},
      {"<qn:lot lotid=\"5\" lottypeid=\"2\"/>", "Lot 5 must contain"},
      {"<qn:lot lotid=\"6\" lottypeid=\"3\"/>", ""},
      {"<qn:lot lotid=\"7\" lottypeid=\"1\"><qn:items><qn:item/></qn:items></qn:lot>", ""},
  };
  for (const auto& c : cases) {
    const TXMLNode event = Event(Group(c.Lot));
    const std::string error = ErrorOf([&] { CheckLotItemsAndPerUnitPricing(event); });
    ExpectOutcome(error, c.Error, c.Lot);
  }
  // Unequal quantities are not an error. The check changes the document instead: lot 1 with
  // quantities 5 and 6 has its flag set to 0, while lot 2 with 5 and 5 keeps 1.
  const TXMLNode event = Event(Group(
      "<qn:lot lotid=\"1\" perunitpricing=\"1\"><qn:items><qn:item quantity=\"5\"/><qn:item quantity=\"6\"/></qn:items></qn:lot>"
      "<qn:lot lotid=\"2\" perunitpricing=\"1\"><qn:items><qn:item quantity=\"5\"/><qn:item quantity=\"5\"/></qn:items></qn:lot>"));
  // This call must come before the attribute tests below, since it is what rewrites the flag. The
  // empty result shows that the change happens without stopping the user.
  EXPECT_EQ(ErrorOf([&] { CheckLotItemsAndPerUnitPricing(event); }), "");
  EXPECT_EQ(GetAttribute(SelectNode(event, "qn:lotgroups/qn:lotgroup/qn:lot[@lotid='1']"), "perunitpricing"), "0");
  EXPECT_EQ(GetAttribute(SelectNode(event, "qn:lotgroups/qn:lotgroup/qn:lot[@lotid='2']"), "perunitpricing"), "1");
}

TEST_F(EventSetupPageChecks, StartAgainstCeilingOrFloorByDirection) {
  // A reverse project fails when the start is above the limit, a forward one when it is below, and
  // equal prices pass. The values also need a numeric comparison: as text "100" sorts before "90",
  // which would let the first row through. Cutting off the fractions would make 100.25 and 100.5
  // equal and miss the floor error.
  struct {
    std::string Start, Limit;
    int Type;
    std::string Error;
  } cases[] = {
      {"100", "90", EventTypeReverse, "ceiling price less than the start price"},
      {"90", "100", EventTypeSealedReverse, ""},
      {"100", "100", EventTypeReverse, ""},
      {"100", "110", EventTypeForward, "floor price greater than the start price"},
      {"110", "100", EventTypeSealedForward, ""},
      {"100.5", "100.25", EventTypeForward, ""},
      {"100.25", "100.5", EventTypeForward, "floor price"},
      {"", "100", EventTypeReverse, ""},  // only items with both prices
  };
  for (const auto& c : cases) {
    // The same ceilingprice attribute carries the floor price in forward projects; only the
    // wording of the message changes with the type.
    std::string item = "<qn:item ceilingprice=\"" + c.Limit + "\"";
    // An empty start leaves the attribute out rather than writing an empty one, so the last row
    // covers an item that has a limit but no start price.
    if (!c.Start.empty()) item += " startprice=\"" + c.Start + "\"";
    const TXMLNode event = Event(Group("<qn:lot><qn:items>" + item + "/></qn:items></qn:lot>"));
    const std::string error = ErrorOf([&] { CheckStartAgainstLimitPrice(event, c.Type); });
    ExpectOutcome(error, c.Error, c.Start);
  }
}

TEST_F(EventSetupPageChecks, PriceColumnsEitherOnAllItemsOrNone) {
  // A column fails when one item of the lot has the price and another lacks it; on both items or
  // on neither it passes. The message names the lot and the first incomplete column, so a lot with
  // gaps in start and original price reports only the start price. The ceilingprice column is
  // called a floor price for the forward type.
  struct {
    std::string Items;
    int Type;
    std::string Error;
  } cases[] = {
      {"<qn:item qualificationprice=\"1\"/><qn:item/>", EventTypeReverse,
       "The lot \"Pumps\" contains at least one item with a qualification price"},
      {"<qn:item startprice=\"1\"/><qn:item/>", EventTypeReverse, "with a start price"},
      {"<qn:item ceilingprice=\"1\"/><qn:item/>", EventTypeReverse, "with a ceiling price"},
      {"<qn:item ceilingprice=\"1\"/><qn:item/>", EventTypeForward, "with a floor price"},
      {"<qn:item originalprice=\"1\"/><qn:item/>", EventTypeReverse, "with an original price"},
      // Start price is checked before the later columns.
      {"<qn:item startprice=\"1\"/><qn:item originalprice=\"2\"/>", EventTypeReverse, "with a start price"},
      {"<qn:item startprice=\"1\" originalprice=\"3\"/><qn:item startprice=\"2\" originalprice=\"4\"/>",
       EventTypeReverse, ""},
      {"<qn:item/><qn:item/>", EventTypeReverse, ""},
  };
  for (const auto& c : cases) {
    const TXMLNode event = Event(Group("<qn:lot name=\"Pumps\"><qn:items>" + c.Items + "</qn:items></qn:lot>"));
    const std::string error = ErrorOf([&] { CheckPriceColumnsComplete(event, c.Type); });
    ExpectOutcome(error, c.Error, c.Items);
  }
}

TEST_F(EventSetupPageChecks, PreliminaryDueDateAndPackages) {
  // The due date may equal the group's start time but not come after it: one second later already
  // fails. If either of the two is empty there is nothing to compare and the check passes.
  struct {
    std::string Due, Start;
    bool Fails;
  } dates[] = {{"2026-05-01T10:00:00Z", "2026-05-01T09:59:59Z", true},
               {"2026-05-01T10:00:00Z", "2026-05-01T10:00:00Z", false},
               {"2026-05-01T10:00:00Z", "", false},
               {"", "2026-05-01T09:00:00Z", false}};
  for (const auto& c : dates) {
    // The due date belongs to the event and the start time to the lot group. An empty value is
    // written as an empty attribute, not left out.
    const TXMLNode event =
        Event(Group("<qn:lot/>", "starttime=\"" + c.Start + "\""), "preliminarybidduedate=\"" + c.Due + "\"");
    EXPECT_EQ(!ErrorOf([&] { CheckPreliminaryBidDueDate(event); }).empty(), c.Fails) << c.Due << " " << c.Start;
  }
  // A lot with package="true" must hold at least one metalot, and a forward project may not have
  // such a lot even when it is filled. With package="false" the lot is passed over for both rules.
  struct {
    std::string Lot;
    int Type;
    std::string Error;
  } packages[] = {
      {"<qn:lot package=\"true\"><qn:metalots><qn:metalot/></qn:metalots></qn:lot>", EventTypeForward,
       "A forward project cannot contain"},
      {"<qn:lot package=\"true\"><qn:metalots><qn:metalot/></qn:metalots></qn:lot>", EventTypeReverse, ""},
      {"<qn:lot package=\"true\"/>", EventTypeReverse, "does not contain any packaged lots"},
      {"<qn:lot package=\"false\"/>", EventTypeForward, ""},
  };
  for (const auto& c : packages) {
    const TXMLNode event = Event(Group(c.Lot));
    const std::string error = ErrorOf([&] { CheckPackagedLots(event, c.Type); });
    ExpectOutcome(error, c.Error, c.Lot);
  }
}

// Lots 1..lots of the standard type and one ItemBid lot with items items, none mapped but lot 1.
TXMLNode UnmappedEvent(int lots, int items) {
  std::string xml;
  // Each lot gets the internal id L plus its number, and a name equal to its label, which is why
  // an expected line reads "Lot 2: Lot 2".
  for (int l = 1; l <= lots; ++l)
    xml += "<qn:lot internallotid=\"L" + std::to_string(l) + "\" lotid=\"" + std::to_string(l) + "\" name=\"Lot " +
           std::to_string(l) + "\"/>";
  // This lot has type 2, so its items are listed one by one and the lot itself gets no line. With
  // no items it adds nothing to the result.
  xml += "<qn:lot internallotid=\"IB\" lotid=\"99\" lottypeid=\"2\" name=\"Bundle\"><qn:items>";
  for (int i = 1; i <= items; ++i)
    xml += "<qn:item internalitemid=\"I" + std::to_string(i) + "\" itemid=\"" + std::to_string(i) +
           "\" name=\"Bolt\"/>";
  return Event(Group(xml + "</qn:items></qn:lot>"));
}

TXMLNode CellsWithLot1() {
  // The cell is matched to its lot through internallotid, so L1 here must stay equal to the id
  // that UnmappedEvent gives the first lot.
  const TXMLNode cells =
      LoadXML("<qn:excelbidcells " + Qn + "><qn:excelbidcell internallotid=\"L1\" worksheet=\"S\" cell=\"A1\"/></qn:excelbidcells>");
  EnsureQnSelection(cells);
  return cells;
}

TEST_F(EventSetupPageChecks, UnmappedLinesListLotsFirstAndCutAtTen) {
  // Lot 1 is the only mapped entry, so an event of n lots and m items has n - 1 + m unmapped
  // lines. For 3 lots and 2 items that gives the 4 lines below.
  const TXMLNode cells = CellsWithLot1();
  EXPECT_EQ(UnmappedExcelBidLines(UnmappedEvent(1, 0), cells), std::vector<std::string>{});
  EXPECT_EQ(UnmappedExcelBidLines(UnmappedEvent(3, 2), cells),
            (std::vector<std::string>{"Lot 2: Lot 2", "Lot 3: Lot 3", "Lot 99, Item 1: Bolt", "Lot 99, Item 2: Bolt"}));
  // Ten unmapped lines stay whole; eleven become ten and "...".
  EXPECT_EQ(UnmappedExcelBidLines(UnmappedEvent(1, 10), cells).size(), 10u);
  // Five unmapped lots and six items make eleven lines. The first ten stay, ending with item 5,
  // item 6 is dropped and the dots become the eleventh entry.
  const std::vector<std::string> cut = UnmappedExcelBidLines(UnmappedEvent(6, 6), cells);
  // An assertion that ends the test is needed here, because the lines below index up to entry 10.
  ASSERT_EQ(cut.size(), 11u);
  EXPECT_EQ(cut[0], "Lot 2: Lot 2");
  EXPECT_EQ(cut[9], "Lot 99, Item 5: Bolt");
  EXPECT_EQ(cut[10], "...");
}

TEST_F(EventSetupPageChecks, ExcelBidCellsWarningDecides) {
  TScriptedDocumentsPrompt prompt;
  const TXMLNode event = UnmappedEvent(2, 0);
  int asked = 0;
  // The cells are handed over as a callback, so the test can count how often they are asked for.
  // With the flag false the count must stay at 0, meaning that the cells are not even fetched.
  const auto cells = [&] {
    ++asked;
    return CellsWithLot1();
  };
  EXPECT_TRUE(CheckExcelBidCells(event, false, cells));
  EXPECT_EQ(asked, 0);
  // Each answer is scripted before the call that uses it. OK lets the user leave the page with
  // unmapped lines, Cancel makes the check return false.
  prompt.ExpectMessageDlg("do not have a corresponding Excel cell:\r\n\r\nLot 2: Lot 2\r\n\r\nWithout", mrOk);
  EXPECT_TRUE(CheckExcelBidCells(event, true, cells));
  prompt.ExpectMessageDlg("Lot 2: Lot 2", mrCancel);
  EXPECT_FALSE(CheckExcelBidCells(event, true, cells));
  EXPECT_TRUE(prompt.Done());
  // The single standard lot is mapped and the ItemBid lot is empty, so no line is left to warn
  // about and no answer is scripted.
  EXPECT_TRUE(CheckExcelBidCells(UnmappedEvent(1, 0), true, cells));
}

TEST_F(EventSetupPageChecks, LotGroupTimesAskAndReplaceTheGroup) {
  TScriptedDocumentsPrompt prompt;
  // Group 1 has both times and must be left alone; group 2 lacks only its end time, which is
  // enough to ask. The values are plain letters, so this test depends on a time being present, not
  // on its being a valid date.
  const TXMLNode event = Event(
      "<qn:lotgroups><qn:lotgroup lotgroupid=\"1\" starttime=\"a\" endtime=\"b\"/>"
      "<qn:lotgroup lotgroupid=\"2\" name=\"Steel\" starttime=\"a\"><qn:lot lotid=\"5\"/></qn:lotgroup></qn:lotgroups>");
  std::vector<std::string> edited;
  // Stands in for the time editor: it takes the group as XML text and returns the edited group.
  // The result is a fragment of its own, so it has to carry Qn again, and it keeps the lot so that
  // the replacement still has its content.
  const TEditLotGroupTimes edit = [&](const std::string& groupXml, const std::string&) {
    edited.push_back(groupXml);
    return "<qn:lotgroup " + Qn + " lotgroupid=\"2\" starttime=\"s\" endtime=\"e\"><qn:lot lotid=\"5\"/></qn:lotgroup>";
  };
  int rebound = 0;
  prompt.ExpectMessageDlg("The start and end times for Lot Group 2 (Steel) have not been set.", mrOk);
  // The result is true when a group was changed. The callback receives the new group as its second
  // node, so a caller can move whatever it had attached to the old one.
  EXPECT_TRUE(CheckLotGroupTimes(event, edit, [&](const TXMLNode&, const TXMLNode& g) {
    ++rebound;
    EXPECT_EQ(GetAttribute(g, "endtime"), "e");
  }));
  ASSERT_EQ(edited.size(), 1u);
  EXPECT_EQ(rebound, 1);
  // Still two groups, with the new one in second place, shows that the edited group takes the old
  // one's position and is not appended beside it.
  EXPECT_EQ(SelectNode(event, "qn:lotgroups").SelectNodes("qn:lotgroup").Length(), 2);
  EXPECT_EQ(GetAttribute(SelectNode(event, "qn:lotgroups/qn:lotgroup[2]"), "endtime"), "e");
  EXPECT_FALSE(CheckLotGroupTimes(event, edit));  // all set now

  const TXMLNode open = Event(Group("<qn:lot/>", "lotgroupid=\"3\""));
  // The two spaces are intended: this group has no name, and the space meant to go before it
  // remains.
  prompt.ExpectMessageDlg("Lot Group 3  have not been set", mrOk);
  // An empty string from the editor means that the user cancelled. The check then raises, so the
  // page cannot be left with the times unset.
  EXPECT_NE(ErrorOf([&] { CheckLotGroupTimes(open, [](const std::string&, const std::string&) { return std::string(); }); })
                .find("You have cancelled before setting the start and end times for Lot Group 3 "),
            std::string::npos);
  // The type is read from the event's own attribute here. Type 4 needs no times, so the group
  // without them brings up no question and the result is false.
  const TXMLNode noLive = Event(Group("<qn:lot/>"), "eventtype=\"4\"");
  EXPECT_FALSE(CheckLotGroupTimes(noLive, edit));
  EXPECT_TRUE(prompt.Done());
}

class EventSetupSettingsChecks : public projects_test::TDataObjectTest {
protected:
  // The base setup runs first, before the document is loaded. Every test starts with one factor
  // and two formulas, which gives both the question about factors and the one about disabled
  // formulas something to find.
  void SetUp() override {
    TDataObjectTest::SetUp();
    Document.LoadEventXML("<qn:event " + Qn + " internaleventid=\"-1\">"
                          "<qn:eventwexels><qn:eventwexel eventwexelid=\"1\"/></qn:eventwexels>"
                          "<qn:wexelformulas><qn:formulas><qn:formula wexelformulatypeid=\"2\"/>"
                          "<qn:formula wexelformulatypeid=\"1\"/></qn:formulas></qn:wexelformulas></qn:event>");
  }
  // The path is relative to the event element, and the document is read afresh on each call, so a
  // count reflects what the last check did.
  int Count(const std::string& xpath) { return Document.EventXML().SelectNodes(xpath).Length(); }
  TScriptedDocumentsPrompt Prompt;
  TEventSetupDocument Document;
};

// Cancel is not an error here: the check passes and the factor stays. OK takes the factor out of
// the document, so the third call has nothing to ask and goes straight to the display rule, where
// index 2 passed and index 1 fails.
TEST_F(EventSetupSettingsChecks, FormulasWithFactorsAskBeforeDeletingFactors) {
  TEventSettingsPageState state;
  state.WexelFormulasEnabled = true;
  state.BidDisplayIndex = 2;
  Prompt.ExpectMessageDlg("already contains Wexel Factors", mrCancel);
  EXPECT_EQ(ErrorOf([&] { CheckWexelFormulas(Document, state); }), "");
  EXPECT_EQ(Count("qn:eventwexels/qn:eventwexel"), 1);
  Prompt.ExpectMessageDlg("already contains Wexel Factors", mrOk);
  CheckWexelFormulas(Document, state);
  EXPECT_EQ(Count("qn:eventwexels/qn:eventwexel"), 0);
  // Item-level formulas need the "rank only" display.
  state.BidDisplayIndex = 1;
  EXPECT_NE(ErrorOf([&] { CheckWexelFormulas(Document, state); }).find("item-level formulas"), std::string::npos);
  EXPECT_TRUE(Prompt.Done());
}

// Cancel keeps the formulas, and index 0 then breaks the display rule. OK leaves no live formula,
// so the same index passes.
TEST_F(EventSetupSettingsChecks, DisablingFormulasMarksThemDeleted) {
  TEventSettingsPageState state;
  state.BidDisplayIndex = 0;
  Prompt.ExpectMessageDlg("disabled Wexel Formulas", mrCancel);
  EXPECT_NE(ErrorOf([&] { CheckWexelFormulas(Document, state); }).find("rank only"), std::string::npos);
  Prompt.ExpectMessageDlg("disabled Wexel Formulas", mrOk);
  EXPECT_EQ(ErrorOf([&] { CheckWexelFormulas(Document, state); }), "");
  // Both formulas are still in the document and only carry deleted="true", unlike the factors,
  // which are taken out.
  EXPECT_EQ(Count("qn:wexelformulas/qn:formulas/qn:formula[@deleted = 'true']"), 2);
  EXPECT_TRUE(Prompt.Done());
}

TEST_F(EventSetupSettingsChecks, FormulasFlaggedDeletedByTheFormulasWindowCountAsGone) {
  // The flag set here is isdeleted="1", a different attribute from the deleted="true" that the
  // check itself writes. Both must be treated as gone.
  for (const TXMLNode& formula : Document.EventXML().SelectNodes("qn:wexelformulas/qn:formulas/qn:formula"))
    formula.SetAttribute("isdeleted", "1");
  TEventSettingsPageState state;
  state.BidDisplayIndex = 1;
  // No item-level formula is left to need "rank only", and none to ask about when disabling.
  EXPECT_EQ(ErrorOf([&] { CheckWexelFormulas(Document, state); }), "");
  // A formula that was already flagged must not be marked a second time, so no deleted attribute
  // may appear.
  EXPECT_EQ(Count("qn:wexelformulas/qn:formulas/qn:formula[@deleted]"), 0);
  EXPECT_TRUE(Prompt.Done());
}

// Each table starts from a failing row, and the passing rows drop one of its conditions. Ordella
// fails only with a forward type, rank index 1 and the option set together. The competitor display
// fails only when it was changed, stands at index 0 and the permission is missing.
TEST_F(EventSetupSettingsChecks, OrdellaAndCompetitorDisplay) {
  struct {
    int Type, Rank;
    bool Ordella, Fails;
  } ordella[] = {{EventTypeForward, 1, true, true},
                 {EventTypeSealedForward, 1, true, true},
                 {EventTypeReverse, 1, true, false},
                 {EventTypeForward, 0, true, false},
                 {EventTypeForward, 1, false, false}};
  for (const auto& c : ordella) {
    // A new state for each row keeps settings from one row out of the next.
    TEventSettingsPageState state;
    state.BidRankIndex = c.Rank;
    state.Ordella = c.Ordella;
    EXPECT_EQ(!ErrorOf([&] { CheckOrdellaRankType(state, c.Type); }).empty(), c.Fails) << c.Type << c.Rank;
  }
  struct {
    bool Changed;
    int Index;
    bool Permission, Fails;
  } display[] = {{true, 0, false, true}, {false, 0, false, false}, {true, 1, false, false}, {true, 0, true, false}};
  for (const auto& c : display) {
    TEventSettingsPageState state;
    state.CompetitorDisplayChanged = c.Changed;
    state.CompanyDisplayIndex = c.Index;
    EXPECT_EQ(!ErrorOf([&] { CheckCompetitorDisplayPermission(state, c.Permission); }).empty(), c.Fails);
  }
}

// There must be exactly one owner, while having no message manager is allowed and two are not. A
// manager marked deleted is not counted. A missing isenabled counts as enabled; only "0" makes the
// person disabled.
TEST_F(EventSetupPageChecks, OwnerAndMessageManager) {
  const auto attendees = [](const std::string& inner) { return Event("<qn:attendees>" + inner + "</qn:attendees>"); };
  struct {
    std::string Attendees;
    std::string Error;
  } owners[] = {
      {"<qn:attendee isowner=\"1\"/><qn:attendee isowner=\"0\"/>", ""},
      {"<qn:attendee isowner=\"1\"/><qn:attendee isowner=\"1\"/>", "one and only one owner"},
      {"<qn:attendee isowner=\"0\"/>", "one and only one owner"},
      {"<qn:attendee isowner=\"1\" isenabled=\"0\"/>", "owner cannot be disabled"},
  };
  for (const auto& c : owners) {
    const TXMLNode event = attendees(c.Attendees);
    const std::string error = ErrorOf([&] { CheckOwner(event); });
    ExpectOutcome(error, c.Error, c.Attendees);
  }
  struct {
    std::string Attendees;
    std::string Error;
  } managers[] = {
      {"", ""},
      {"<qn:attendee ismessagemanager=\"1\"/><qn:attendee ismessagemanager=\"0\"/>", ""},
      {"<qn:attendee ismessagemanager=\"1\"/><qn:attendee ismessagemanager=\"1\"/>", "Multiple attendees"},
      {"<qn:attendee ismessagemanager=\"1\"/><qn:attendee ismessagemanager=\"1\" deleted=\"true\"/>", ""},
      {"<qn:attendee ismessagemanager=\"1\" isenabled=\"0\"/>", "message manager cannot be disabled"},
  };
  for (const auto& c : managers) {
    const TXMLNode event = attendees(c.Attendees);
    const std::string error = ErrorOf([&] { CheckMessageManager(event); });
    ExpectOutcome(error, c.Error, c.Attendees);
  }
}

// Rights read from the attendees' own attributes: type="1" bidder, perms="703 1204" held.
class SurveyInvitations : public projects_test::TDataObjectTest {
protected:
  // Fills each right with a small function that reads the test's own data. Those that use the
  // fixture's fields look at them when called, so a test may change Subdomain203 or Answers after
  // setup.
  void SetUp() override {
    TDataObjectTest::SetUp();
    Rights.CurrentUserID = "me";
    Rights.HasSubdomainPermission = [this](int p) { return p == 203 && Subdomain203; };
    Rights.UserType = [](const TXMLNode& a) { return std::stoi(GetAttribute(a, "type")); };
    Rights.HasPermission = [](const TXMLNode& n, int p) {
      // The spaces around both strings make the search match whole numbers only: 204 is not found
      // in "1204". The function takes any node, so it also serves the survey entries that carry
      // perms.
      return (" " + GetAttribute(n, "perms") + " ").find(" " + std::to_string(p) + " ") != std::string::npos;
    };
    Rights.FindRole = [this](const TXMLNode& a, const TXMLNode&, int type) {
      // The role number encodes the type, 40 for type 0 and 41 for type 1, so a test can tell
      // which kind was asked for. The value -1 means that no role is available.
      return GetAttribute(a, "norole") == "1" ? -1 : 40 + type;
    };
    Rights.DisplayName = [](const TXMLNode& a) { return GetAttribute(a, "name"); };
    Rights.Confirm = [this](const std::string& text) {
      Asked.push_back(text);
      // When the scripted answers run out the reply is mrCancel, so an unexpected question makes
      // the offer return false and still shows up in Asked.
      const int answer = Answers.empty() ? mrCancel : Answers.front();
      if (!Answers.empty()) Answers.erase(Answers.begin());
      return answer;
    };
  }
  // Adds the current user as attendee 100 with permission 703 and without the new mark, so the
  // user is not counted among the newcomers. Two surveys are included unless surveys is false, so
  // one accepted attendee ends up with two invitations.
  TXMLNode Project(const std::string& attendees, bool surveys = true) {
    return Event("<qn:attendees><qn:attendee userid=\"me\" eventattendeeid=\"100\" type=\"0\" perms=\"703\"/>" +
                 attendees + "</qn:attendees>" +
                 (surveys ? "<qn:eventpackage><qn:questionnaires>"
                            "<qn:questionnaire eventquestionnaireid=\"Q1\"/><qn:questionnaire eventquestionnaireid=\"Q2\"/>"
                            "</qn:questionnaires></qn:eventpackage>"
                          : ""));
  }
  int Invitations(const TXMLNode& event, const std::string& id) {
    return event.SelectNodes("qn:attendees/qn:attendee[@eventattendeeid = '" + id + "']/qn:invitetoquestionnaire")
        .Length();
  }
  TSurveyInvitationRights Rights;
  bool Subdomain203 = false;
  std::vector<int> Answers;
  std::vector<std::string> Asked;
};

TEST_F(SurveyInvitations, PromptsPerKindAndAnswers) {
  // Attendees 1 and 2 are new bidders and 4 is a new sponsor. Attendee 3 is a new bidder who
  // already holds 1204, and 5 is not new, so neither is counted or invited. This is why the
  // prompts say 2 bidders and 1 sponsor.
  const std::string newcomers =
      "<qn:attendee new=\"1\" eventattendeeid=\"1\" type=\"1\"/><qn:attendee new=\"1\" eventattendeeid=\"2\" type=\"1\"/>"
      "<qn:attendee new=\"1\" eventattendeeid=\"3\" type=\"1\" perms=\"1204\"/>"
      "<qn:attendee new=\"1\" eventattendeeid=\"4\" type=\"0\"/><qn:attendee eventattendeeid=\"5\" type=\"1\"/>";
  // No skips one kind and goes on to the next; Cancel ends the offer with false. The last row
  // shows that invitations already written for bidders stay when the sponsor question is
  // cancelled.
  struct {
    std::vector<int> Answers;
    bool Result;
    size_t Prompts;
    int BidderInvitations, SponsorInvitations;
  } cases[] = {
      {{mrYes, mrYes}, true, 2, 2, 2},
      {{mrNo, mrYes}, true, 2, 0, 2},
      {{mrCancel}, false, 1, 0, 0},
      {{mrYes, mrCancel}, false, 2, 2, 0},
  };
  for (const auto& c : cases) {
    // A fresh project for each row, because the offer writes into the document it is given.
    const TXMLNode event = Project(newcomers);
    Answers = c.Answers;
    Asked.clear();
    EXPECT_EQ(OfferSurveyInvitations(event, Rights), c.Result);
    // Checked with an assertion since the next lines read Asked by index.
    ASSERT_EQ(Asked.size(), c.Prompts);
    EXPECT_NE(Asked[0].find("You have invited 2 new bidder(s)"), std::string::npos) << Asked[0];
    if (c.Prompts > 1) {
      EXPECT_NE(Asked[1].find("You have invited 1 new sponsor(s)"), std::string::npos);
    }
    EXPECT_EQ(Invitations(event, "1"), c.BidderInvitations);
    EXPECT_EQ(Invitations(event, "3"), 0);
    EXPECT_EQ(Invitations(event, "4"), c.SponsorInvitations);
    EXPECT_EQ(Invitations(event, "5"), 0);
  }
  // The role follows the kind; a second pass starts over.
  const TXMLNode event = Project(newcomers);
  Answers = {mrYes, mrYes};
  ASSERT_TRUE(OfferSurveyInvitations(event, Rights));
  EXPECT_EQ(GetAttribute(SelectNode(event, "qn:attendees/qn:attendee[@eventattendeeid='1']/qn:invitetoquestionnaire[@eventquestionnaireid='Q2']"),
                         "permissionroleid"),
            "41");
  EXPECT_EQ(GetAttribute(SelectNode(event, "qn:attendees/qn:attendee[@eventattendeeid='4']/qn:invitetoquestionnaire"),
                         "permissionroleid"),
            "40");
  // The same event still holds the invitations from the pass above. Answering No to both kinds
  // must remove them, so running the offer again does not add to old results.
  Answers = {mrNo, mrNo};
  ASSERT_TRUE(OfferSurveyInvitations(event, Rights));
  EXPECT_EQ(event.SelectNodes("qn:attendees/qn:attendee/qn:invitetoquestionnaire").Length(), 0);
}

// The scripted Yes must stay unused. The first project has no surveys; the second has them, but in
// the administrator view the missing subdomain permission decides, although the user's own entry
// holds 703.
TEST_F(SurveyInvitations, NoSurveysOrNoRightsAskNothing) {
  Answers = {mrYes};
  EXPECT_TRUE(OfferSurveyInvitations(Project("<qn:attendee new=\"1\" eventattendeeid=\"1\" type=\"1\"/>", false), Rights));
  Rights.AdministratorView = true;  // without subdomain permission 203
  EXPECT_TRUE(OfferSurveyInvitations(Project("<qn:attendee new=\"1\" eventattendeeid=\"1\" type=\"1\"/>"), Rights));
  EXPECT_TRUE(Asked.empty());
}

TEST_F(SurveyInvitations, SurveyEntryRightDecidesPerSurveyWithoutProjectRight) {
  // Built by hand because Project always gives the user 703. Here the right comes from the user's
  // entry in each survey: Q1 has it with 902 and is enabled, while the entry in Q2 is disabled, so
  // only Q1 may be offered.
  const TXMLNode event = Event(
      "<qn:attendees><qn:attendee userid=\"me\" eventattendeeid=\"100\" type=\"0\"/>"
      "<qn:attendee new=\"1\" eventattendeeid=\"1\" type=\"1\"/></qn:attendees>"
      "<qn:eventpackage><qn:questionnaires>"
      "<qn:questionnaire eventquestionnaireid=\"Q1\"><qn:questionnaireattendee eventattendeeid=\"100\" isenabled=\"1\" perms=\"902\"/></qn:questionnaire>"
      "<qn:questionnaire eventquestionnaireid=\"Q2\"><qn:questionnaireattendee eventattendeeid=\"100\" isenabled=\"0\" perms=\"902\"/></qn:questionnaire>"
      "</qn:questionnaires></qn:eventpackage>");
  Answers = {mrYes};
  ASSERT_TRUE(OfferSurveyInvitations(event, Rights));
  const TXMLNodeList invitations = event.SelectNodes("qn:attendees/qn:attendee[@eventattendeeid='1']/qn:invitetoquestionnaire");
  ASSERT_EQ(invitations.Length(), 1);
  EXPECT_EQ(GetAttribute(invitations[0], "eventquestionnaireid"), "Q1");
}

TEST_F(SurveyInvitations, NoRoleRaisesAfterTheInvitationsWritten) {
  // Attendee 1 comes first and gets both invitations before attendee 2 fails. The escaped quotes
  // in the name must come back as plain quotes in the message.
  const TXMLNode event = Project("<qn:attendee new=\"1\" eventattendeeid=\"1\" type=\"1\"/>"
                                 "<qn:attendee new=\"1\" eventattendeeid=\"2\" type=\"1\" norole=\"1\" name=\"Ann &quot;B&quot;\"/>");
  Answers = {mrYes};
  const std::string error = ErrorOf([&] { OfferSurveyInvitations(event, Rights); });
  EXPECT_NE(error.find("You cannot set any survey role for \"Ann \"B\"\""), std::string::npos) << error;
  EXPECT_EQ(Invitations(event, "1"), 2);
  // The invitation element for the first survey is written before the role is looked up, so it
  // remains without a role when the error is raised, and the second survey is not reached. A
  // caller that catches the error is left with a partly changed document.
  EXPECT_EQ(Invitations(event, "2"), 1);
  EXPECT_EQ(GetAttribute(SelectNode(event, "qn:attendees/qn:attendee[@eventattendeeid='2']/qn:invitetoquestionnaire"),
                         "permissionroleid"),
            "");
}

}  // namespace
