// Wexel factors: the factor editor's stored and shown amounts, the lot box, the assignment states
// per lot choice with their refusals, and what the assignments store.

#include <gtest/gtest.h>

#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/projects/UnitWexelFactors.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using projects_test::ErrorOf;
using projects_test::Qn;

// Checks how Wexel factors are edited, listed and assigned to one bidder. TWexelFactorEditor turns
// a name, a type and an amount into factor XML. TAttendeeWexels takes that XML through PutFactor,
// keeps its rows sorted and gives each row a state for the chosen lot entry. A press changes the
// state under the current choice; choosing another lot or asking for the result then writes it to
// the attendeewexel elements. The tests read that XML back through Parse, which readies the node
// for queries with the qn prefix.
TXMLNode Parse(const std::string& xml) {
  const TXMLNode node = LoadXML(xml);
  EnsureQnSelection(node);
  return node;
}

// A percent amount is stored as a fraction: 3.25 is divided by 100 to give 0.0325, and the shown
// text multiplies it back to +3.25%. A nominal amount is stored as it is, with the sign, the
// grouping and the decimals added for display. Two decimals are the minimum, so 12.5 shows as
// +12.50 while -0.125% keeps its third.
TEST(WexelFactorEditor, StoresFractionsAndShowsSignedAmounts) {
  struct Case {
    int type;
    double amount;
    const char* stored;
    const char* shown;
  } cases[] = {
      {1, 3.25, "0.0325", "+3.25%"},
      {0, -5000, "-5000", "-5,000.00"},
      {0, 12.5, "12.5", "+12.50"},
      {1, -0.125, "-0.00125", "-0.125%"},
  };
  for (const Case& c : cases) {
    TWexelFactorEditor editor;
    // An empty string starts a new factor; Finish is refused until the fields below are filled in.
    editor.Load({});
    EXPECT_FALSE(editor.FinishEnabled());
    editor.SetName("Freight");
    editor.SetFactorType(c.type);
    editor.SetAmount(c.amount);
    EXPECT_TRUE(editor.FinishEnabled());
    EXPECT_NO_THROW(editor.CheckFinish());
    const TXMLNode factor = Parse(editor.GetFactorXML());
    EXPECT_EQ(factor.GetAttribute("factor"), c.stored) << c.amount;
    EXPECT_EQ(factor.GetAttribute("ispercent"), c.type == 1 ? "1" : "0");
    EXPECT_EQ(factor.GetAttribute("modified"), "true");
    EXPECT_FALSE(factor.GetAttribute("eventwexelid").empty()) << "a new factor has its id";
    EXPECT_EQ(WexelFactorAmountText(factor), c.shown);
  }
}

TEST(WexelFactorEditor, ZeroIsRefusedAndATypeSwitchKeepsTheShownAmount) {
  TWexelFactorEditor editor;
  editor.Load("<qn:eventwexel " + Qn + " eventwexelid=\"5\" name=\"Rebate\" ispercent=\"1\" factor=\"0.0325\"/>");
  EXPECT_DOUBLE_EQ(static_cast<double>(editor.Amount()), 3.25);
  EXPECT_FALSE(editor.Changed());
  EXPECT_FALSE(editor.FinishEnabled()) << "nothing changed yet";

  // The switch to nominal keeps the shown 3.25, not the stored 0.0325, so the same number becomes
  // a flat amount and is written without the division by 100.
  editor.SetFactorType(0);
  EXPECT_DOUBLE_EQ(static_cast<double>(editor.Amount()), 3.25);
  EXPECT_EQ(Parse(editor.GetFactorXML()).GetAttribute("factor"), "3.25") << "the type of the moment decides";

  // SetAmount accepts the zero; the refusal comes from CheckFinish, whose text is compared
  // exactly, down to the two spaces between its sentences.
  editor.SetAmount(0);
  EXPECT_EQ(ErrorOf([&] { editor.CheckFinish(); }),
            "The Wexel factor must be a value other than zero.  Please adjust the value and try again.");
  editor.SetName("");
  EXPECT_FALSE(editor.FinishEnabled());
}

// Attendee 7: an all-lots percent assignment of P and a lot assignment of N on lot 10.
// Lots 10 (standard), 20 (ItemBid), 30 (excluded for 7), 40 (package).
std::string ProjectXml(const std::string& attendeeExtra = {}) {
  // The extra XML lands inside attendee 7, before the fixed exclusion of lot 30, so a test can
  // exclude more lots without a second project. An assignment without internallotid is the
  // all-lots one.
  return "<qn:event " + Qn + R"( internaleventid="101">
  <qn:attendees>
    <qn:attendee eventattendeeid="7">)" + attendeeExtra + R"(<qn:exclude internallotid="30" state="0"/></qn:attendee>
    <qn:attendee eventattendeeid="8"/>
  </qn:attendees>
  <qn:lotgroups><qn:lotgroup>
    <qn:lot internallotid="10" lotid="1" name="Copper" lottypeid="1"/>
    <qn:lot internallotid="20" lotid="2" name="Parts" lottypeid="2"/>
    <qn:lot internallotid="30" lotid="3" name="Zinc" lottypeid="1"/>
    <qn:lot internallotid="40" lotid="4" name="Bundle" lottypeid="3" package="true"/>
  </qn:lotgroup></qn:lotgroups>
  <qn:eventwexels>
    <qn:eventwexel eventwexelid="1" name="percent" ispercent="1" factor="0.05">
      <qn:attendeewexel eventattendeeid="7" eventwexelid="1"/>
    </qn:eventwexel>
    <qn:eventwexel eventwexelid="2" name="Nominal" ispercent="0" factor="-100">
      <qn:attendeewexel eventattendeeid="7" internallotid="10" eventwexelid="2"/>
      <qn:attendeewexel eventattendeeid="8" internallotid="10" eventwexelid="2"/>
    </qn:eventwexel>
    <qn:eventwexel eventwexelid="3" name="Old" ispercent="0" factor="1" deleted="true"/>
  </qn:eventwexels>
</qn:event>)";
}

// Opens the project for bidder 7 before each test. Rows are looked up by caption because adding,
// renaming or sorting factors moves their numbers.
class AttendeeWexelsTest : public ::testing::Test {
protected:
  void SetUp() override { Model.Load(ProjectXml(), "7"); }
  int Row(const char* name) {
    for (size_t i = 0; i < Model.Rows().size(); ++i)
      if (Model.Rows()[i].Caption == name) return static_cast<int>(i);
    return -1;
  }
  // Row gives -1 for a caption that is not listed, which is no index, so this may be asked for
  // listed factors alone.
  int State(const char* name) { return Model.Rows()[Row(name)].State; }
  TAttendeeWexels Model;
};

TEST_F(AttendeeWexelsTest, LotBoxSkipsExcludedAndPackageLots) {
  // Two group entries come first, then lots 10 and 20, so choice 2 means lot 10 and choice 3 lot
  // 20 in the tests below.
  ASSERT_EQ(Model.LotEntries().size(), 4u);
  EXPECT_EQ(Model.LotEntries()[0].Caption, "All Standard and ItemBid Lots");
  EXPECT_EQ(Model.LotEntries()[1].Caption, "All Standard Lots");
  EXPECT_EQ(Model.LotEntries()[2].Caption, "Lot 1: Copper");
  EXPECT_EQ(Model.LotEntries()[3].Caption, "Lot 2: Parts");
  EXPECT_EQ(Model.LotChoice(), 0);
  // Deleted factors are not listed; the rest sorted by name, case-insensitively.
  ASSERT_EQ(Model.Rows().size(), 2u);
  EXPECT_EQ(Model.Rows()[0].Caption, "Nominal");
  EXPECT_EQ(Model.Rows()[1].AmountText, "+5.00%");

  // Excluded from every other lot: only the package is left, which never counts.
  TAttendeeWexels none;
  // One exclusion has state 2, the other no state at all, and the fixed one for lot 30 has state
  // 0; the lot is left out in each case.
  none.Load(ProjectXml("<qn:exclude internallotid=\"10\" state=\"2\"/><qn:exclude internallotid=\"20\"/>"), "7");
  ASSERT_EQ(none.LotEntries().size(), 1u);
  EXPECT_EQ(none.LotEntries()[0].Caption, "(no lots for this attendee)");
  // With no lot to choose, the choice is -1 and the rows show 0, yet asking for the result must
  // still work.
  EXPECT_EQ(none.LotChoice(), -1);
  for (const TWexelFactorRow& row : none.Rows()) EXPECT_EQ(row.State, 0);
  EXPECT_NO_THROW(none.GetEventWexelsXML());

  EXPECT_THROW(Model.Load(ProjectXml(), "99"), EWexelError);
}

// State 0 is unassigned, 1 assigned under this very choice, 2 reached through the all-lots
// assignment and 3 not available here. On lot 10 the percent factor is therefore 2, as its
// assignment names no lot, while the nominal one is 1. Both group entries take one kind of factor:
// percent for choice 0, nominal for choice 1.
TEST_F(AttendeeWexelsTest, StatesPerChoiceWithTheirRefusals) {
  struct Case {
    int choice;
    int percent, nominal;
    const char* nominalMessage;  // pressing the nominal row
    const char* percentMessage;
  } cases[] = {
      {0, 1, 3, "The selection 'All Standard and ItemBid Lots' can only have Percent Wexels applied", ""},
      {1, 3, 0, "", "The selection 'All Standard Lots' can only have Nominal Wexels applied"},
      {2, 2, 1, "", ""},
      {3, 2, 3, "", ""},  // an ItemBid lot takes no nominal factor, without a message
  };
  for (const Case& c : cases) {
    // Loading again keeps the presses of one case from reaching the next.
    Model.Load(ProjectXml(), "7");
    Model.ChooseLot(c.choice);
    EXPECT_EQ(State("percent"), c.percent) << c.choice;
    EXPECT_EQ(State("Nominal"), c.nominal) << c.choice;
    if (*c.nominalMessage) {
      EXPECT_EQ(ErrorOf([&] { Model.PressState(Row("Nominal")); }), c.nominalMessage);
      EXPECT_EQ(State("Nominal"), 3);
    }
    if (*c.percentMessage) EXPECT_EQ(ErrorOf([&] { Model.PressState(Row("percent")); }), c.percentMessage);
    if (c.choice == 3) {
      // The flag is cleared after the lot was chosen, so a true below can come from the press
      // alone.
      Model.SetChanged(false);
      Model.PressState(Row("Nominal"));
      EXPECT_EQ(State("Nominal"), 3);
      EXPECT_TRUE(Model.Changed()) << "a press that raises nothing changes the dialog";
      Model.PressState(Row("percent"));
      EXPECT_EQ(State("percent"), 2) << "reached through all lots: never toggled";
    }
  }
}

TEST_F(AttendeeWexelsTest, UncheckSwitchAndCheckAgainLeavesAnAssignment) {
  Model.ChooseLot(2);
  Model.PressState(Row("Nominal"));
  EXPECT_EQ(State("Nominal"), 0);
  // Leaving lot 10 is what writes the unchecked state: the stored assignment is flagged as deleted
  // instead of being removed.
  Model.ChooseLot(3);
  const TXMLNode assignment =
      Model.Project().SelectSingleNode("qn:eventwexels/qn:eventwexel[@eventwexelid='2']/qn:attendeewexel[@eventattendeeid='7']");
  EXPECT_EQ(assignment.GetAttribute("deleted"), "true");
  Model.ChooseLot(2);
  EXPECT_EQ(State("Nominal"), 0);
  Model.PressState(Row("Nominal"));

  // No other lot is chosen after the last press, so this call has to store the current choice
  // itself.
  const TXMLNode wexels = Parse(Model.GetEventWexelsXML());
  const TXMLNodeList mine = wexels.SelectNodes("qn:eventwexel[@eventwexelid='2']/qn:attendeewexel[@eventattendeeid='7']");
  // Checking again must revive the flagged element. A second one beside it would make the count 2
  // and assign the factor twice.
  ASSERT_EQ(mine.Length(), 1);
  EXPECT_FALSE(mine[0].HasAttribute("deleted"));
  EXPECT_EQ(mine[0].GetAttribute("modified"), "true");
  EXPECT_EQ(wexels.SelectSingleNode("qn:eventwexel[@eventwexelid='2']").GetAttribute("modified"), "true");
  EXPECT_FALSE(wexels.SelectSingleNode("qn:eventwexel[@eventwexelid='2']/qn:attendeewexel[@eventattendeeid='8']")
                   .HasAttribute("modified"))
      << "another bidder's assignment stays as it was";
}

TEST_F(AttendeeWexelsTest, NewFactorsAssignAndDeletedOnesLeaveTheList) {
  TWexelFactorEditor editor;
  editor.Load({});
  editor.SetName("Alpha");
  editor.SetFactorType(1);
  editor.SetAmount(-2);
  Model.SetChanged(false);
  // Row -1 adds a factor, and the result is its place after sorting, here before Nominal and
  // percent.
  const int row = Model.PutFactor(-1, editor.GetFactorXML());
  EXPECT_TRUE(Model.Changed());
  ASSERT_EQ(row, 0) << "sorted by name";
  EXPECT_EQ(Model.Rows()[row].State, 0);
  Model.PressState(row);
  Model.ChooseLot(2);  // stores the all-lots choice
  const std::string id = Model.Rows()[Row("Alpha")].Factor.GetAttribute("eventwexelid");
  // Under the all-lots choice the press made this an assignment of its own; seen from lot 10 it is
  // inherited, hence 2.
  EXPECT_EQ(Model.Rows()[Row("Alpha")].State, 2);

  // Editing keeps the assignments that travel with the factor element.
  TWexelFactorEditor edit;
  edit.Load(Model.FactorXML(Row("Alpha")));
  edit.SetName("Beta");
  // A row number of 0 or more replaces that factor. The new name also moves it in the list, so
  // later lines look it up as Beta.
  Model.PutFactor(Row("Alpha"), edit.GetFactorXML());
  EXPECT_EQ(Model.Rows().back().Caption, "percent");
  EXPECT_EQ(State("Beta"), 2);

  Model.DeleteFactor(Row("Nominal"));
  const TXMLNode wexels = Parse(Model.GetEventWexelsXML());
  const TXMLNode added = wexels.SelectSingleNode("qn:eventwexel[@name='Beta']/qn:attendeewexel");
  ASSERT_TRUE(added);
  EXPECT_EQ(added.GetAttribute("eventwexelid"), id);
  EXPECT_FALSE(added.HasAttribute("internallotid"));
  EXPECT_EQ(wexels.SelectSingleNode("qn:eventwexel[@eventwexelid='2']").GetAttribute("deleted"), "true");
  EXPECT_EQ(wexels.SelectNodes("qn:eventwexel[@eventwexelid='2']/qn:attendeewexel").Length(), 2)
      << "a deleted factor keeps its assignments";

  // Every bidder's list leaves the deleted factor out.
  std::string project = ProjectXml();
  const TXMLNode reloaded = Parse(project);
  // Puts the edited factors in the place of the old ones, so bidder 8 is loaded from what bidder
  // 7's dialog stored.
  ReplaceNode(reloaded.SelectSingleNode("qn:eventwexels"), wexels);
  TAttendeeWexels other;
  other.Load(reloaded.Xml(), "8");
  for (const TWexelFactorRow& r : other.Rows()) EXPECT_NE(r.Caption, "Nominal");
}

// Twenty factors of 7 and twenty of -7 give the sort many ties. A comparison that put each of two
// equal amounts before the other would contradict itself and could spoil the order or worse.
TEST_F(AttendeeWexelsTest, AmountSortTreatsEqualAmountsAsEqual) {
  for (int i = 0; i < 40; ++i) {
    TWexelFactorEditor editor;
    editor.Load({});
    editor.SetName("F" + std::to_string(i));
    editor.SetAmount(i % 2 ? 7 : -7);
    Model.PutFactor(-1, editor.GetFactorXML());
  }
  Model.SortByColumn(1);
  EXPECT_TRUE(Model.SortAscending());
  for (size_t i = 1; i < Model.Rows().size(); ++i) EXPECT_LE(Model.Rows()[i - 1].Value, Model.Rows()[i].Value);
  // The same column again reverses the order; another column, as below, starts ascending.
  Model.SortByColumn(1);
  EXPECT_FALSE(Model.SortAscending());
  EXPECT_EQ(Model.Rows().front().Value, 7);
  Model.SortByColumn(0);
  EXPECT_TRUE(Model.SortAscending());
  EXPECT_EQ(Model.Rows().front().Caption, "F0");
}

// The attendee id holds both kinds of quote, so wrapping it in either kind would end an XPath
// literal too early, and the lot id could close a predicate with its bracket. Both must come back
// unchanged after being escaped in the XML and parsed again.
TEST(AttendeeWexelsIds, AQuoteInAnIdNeitherBreaksQueriesNorXml) {
  const std::string xml = "<qn:event " + Qn +
                          "><qn:attendees><qn:attendee eventattendeeid=\"7&quot;'x\"/></qn:attendees>"
                          "<qn:lotgroups><qn:lotgroup><qn:lot internallotid=\"1&quot;]\" lotid=\"1\" name=\"A\" "
                          "lottypeid=\"1\"/></qn:lotgroup></qn:lotgroups></qn:event>";
  TAttendeeWexels model;
  model.Load(xml, "7\"'x");
  TWexelFactorEditor editor;
  editor.Load({});
  editor.SetName("N");
  editor.SetAmount(5);
  const int row = model.PutFactor(-1, editor.GetFactorXML());
  // Entries 0 and 1 are the groups, so 2 is the one lot of this project.
  model.ChooseLot(2);
  model.PressState(row);
  const TXMLNode wexels = Parse(model.GetEventWexelsXML());
  const TXMLNode assignment = wexels.SelectSingleNode("qn:eventwexel/qn:attendeewexel");
  ASSERT_TRUE(assignment);
  EXPECT_EQ(assignment.GetAttribute("eventattendeeid"), "7\"'x");
  EXPECT_EQ(assignment.GetAttribute("internallotid"), "1\"]");
}

}  // namespace
