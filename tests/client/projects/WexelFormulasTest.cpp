// Wexel formulas: the live check and test calculator over the formula engine, the variables per
// level, the bidders' apply states with the one-formula rule, the stored formula and the list of
// fields and formulas; a formula and a field made here evaluated by the amount transformer.

#include <gtest/gtest.h>

#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/projects/UnitWexelFormulaFields.h"
#include "client/projects/UnitWexelFormulas.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using projects_test::ErrorOf;
using projects_test::Qn;

// Checks Wexel formulas from typing to use. TFormulaWexels holds the fields and formulas of a
// project, and TFormulaWexelProperties edits one formula on a copy passed as XML, checking it
// against the fields and the other formulas of that list. Selecting bidders and pressing tree
// nodes adds or flags apply elements in the copy, and PutFormula brings the result back into the
// list. The last test appends the whole list to the project and lets TWexelFormulaTransformer
// compute amounts from it, forward and inverse.
TXMLNode ParseFormulas(const std::string& xml) {
  const TXMLNode node = LoadXML(xml);
  EnsureQnSelection(node);
  return node;
}

// The event type is a parameter because type 9 ties formulas to lots; the other tests use 0, where
// the level can change.
std::string FormulasProjectXml(const char* eventType = "0") {
  return "<qn:event " + Qn + " internaleventid=\"101\" biddisplaytype=\"1\" wexelformulasenabled=\"1\" eventtype=\"" +
         eventType + R"(">
  <qn:attendees>
    <qn:attendee eventattendeeid="7" companyname="Acme" firstname="Ann" lastname="Ames"/>
    <qn:attendee eventattendeeid="8" companyname="Bolt" firstname="Ben" lastname="Bell"/>
  </qn:attendees>
  <qn:lotgroups><qn:lotgroup>
    <qn:lot internallotid="10" lotid="1" name="Copper" lottypeid="1"/>
    <qn:lot internallotid="20" lotid="2" name="Parts" lottypeid="2"><qn:items>
      <qn:item internalitemid="201" itemid="1" name="Bolt"/><qn:item internalitemid="202" itemid="2" name="Nut"/>
    </qn:items></qn:lot>
    <qn:lot internallotid="30" lotid="3" name="Bundle" lottypeid="3"/>
  </qn:lotgroup></qn:lotgroups>
</qn:event>)";
}

// Formula 50 (another one) applies lot 20 to Bolt (8); formula 60 (edited) lot 10 to Acme (7).
const std::string FormulasXml = "<qn:wexelformulas " + Qn + R"( internaleventid="101">
  <qn:wexelfields>
    <qn:wexelfield eventwexelfieldid="1" name="CustomDiscountField" defaultvalue="0.9" appliestoitems="0" isdeleted="0"/>
    <qn:wexelfield eventwexelfieldid="2" name="Duty" defaultvalue="2" appliestoitems="1" isdeleted="0"/>
    <qn:wexelfield eventwexelfieldid="3" name="Gone" defaultvalue="1" appliestoitems="0" isdeleted="1"/>
  </qn:wexelfields>
  <qn:formulas>
    <qn:formula eventwexelformulaid="50" name="Other" wexelformulatypeid="0" isdeleted="0" formula="%BidAmount% + 10">
      <qn:bidder eventattendeeid="8"><qn:apply internallotid="20" attendeewexelformulaid="500"/></qn:bidder>
    </qn:formula>
    <qn:formula eventwexelformulaid="60" name="Mine" wexelformulatypeid="0" isdeleted="0" formula="%BidAmount% * 1.05" description="a&lt;br /&gt;b">
      <qn:bidder eventattendeeid="7"><qn:apply internallotid="10" attendeewexelformulaid="600"/></qn:bidder>
    </qn:formula>
    <qn:formula eventwexelformulaid="70" name="Old" wexelformulatypeid="0" isdeleted="1" formula="%BidAmount%">
      <qn:bidder eventattendeeid="8"><qn:apply internallotid="10" attendeewexelformulaid="700"/></qn:bidder>
    </qn:formula>
  </qn:formulas>
</qn:wexelformulas>)";

// Holds a project, its list and one formula under edit, opened on formula 60 unless a test calls
// Open again.
class WexelFormulaTest : public ::testing::Test {
protected:
  void SetUp() override { Open(FormulasProjectXml(), "60"); }
  void Open(const std::string& projectXml, const char* formulaId) {
    Project = ParseFormulas(projectXml);
    // The list comes first because the formula below is looked up in it and loaded with its root,
    // the source of the fields and of the other formulas.
    List.Load(FormulasXml, Project);
    std::vector<TXMLNode> bidders;
    for (const TXMLNode& a : Project.SelectNodes("qn:attendees/qn:attendee")) bidders.push_back(a);
    // An empty id leaves a null node, which becomes an empty string for Load and so starts a new
    // formula.
    const TXMLNode formula =
        *formulaId ? List.Root().SelectSingleNode(std::string("qn:formulas/qn:formula[@eventwexelformulaid='") + formulaId + "']")
                   : TXMLNode();
    Formula.Load(formula ? formula.Xml() : std::string(), List.Root(), Project, bidders);
  }
  // Finds a tree node by the internal id of its lot or item. The result is -1 when the tree leaves
  // it out, so State may be asked for nodes that are in the tree.
  int Node(const char* key) {
    for (size_t i = 0; i < Formula.Tree().size(); ++i)
      if (Formula.Tree()[i].Key == key) return static_cast<int>(i);
    return -1;
  }
  int State(const char* key) { return Formula.Tree()[Node(key)].State; }
  TXMLNode Project;
  TFormulaWexels List;
  TFormulaWexelProperties Formula;
};

// Each accepted formula is evaluated forward and then back from the result. For 200 the second
// case gives (200 + 1000) * 1.05 = 1260, and the inverse must return 1260 / 1.05 - 1000 = 200. The
// refused ones include a formula without BidAmount, one that multiplies it by itself, a division
// by zero, an open bracket and unknown, deleted or item-level variables.
TEST_F(WexelFormulaTest, LiveCheckAndInverse) {
  struct Case {
    const char* text;
    int level;
    bool valid;
    double adjusted;  // for BidAmount 200 with the variables at 1
  } cases[] = {
      {"%BidAmount% * 1.05", 0, true, 210},
      {"(%BidAmount% + 1000) * 1.05", 0, true, 1260},
      {"%BidAmount% * %CustomDiscountField%", 0, true, 200},
      {"%BidAmount% + %Duty%", 1, true, 201},
      {"%BidAmount% + %Duty%", 0, false, 0},  // an item field is no variable of a lot formula
      {"%BidAmount% + %Gone%", 1, false, 0},
      {"1000 * 1.05", 0, false, 0},
      {"%BidAmount% * %BidAmount%", 0, false, 0},
      {"%BidAmount% / 0", 0, false, 0},
      {"%BidAmount% * (1.05", 0, false, 0},
      {"%BidAmount% * %Unknown%", 0, false, 0},
  };
  for (const Case& c : cases) {
    // The level decides which fields count as variables: the same Duty formula passes at level 1
    // and fails at level 0. Both level and text are set in each pass, as the editor is shared by
    // the cases.
    Formula.SetLevel(c.level);
    Formula.SetFormulaText(c.text);
    EXPECT_EQ(Formula.Check().Valid, c.valid) << c.text << ": " << Formula.Check().Error;
    EXPECT_EQ(Formula.Check().Error.empty(), c.valid) << c.text;
    if (!c.valid) {
      // The page check gives one general message whatever the cause; the precise one is in
      // Check().Error.
      EXPECT_EQ(ErrorOf([&] { Formula.CheckFirstPage(); }), "Please enter a valid formula before continuing.");
      continue;
    }
    const TXMLNode stored = ParseFormulas(Formula.GetFormulaXML());
    TSimpleFormulaParser parser;
    parser.SetVariableDelimiter("%");
    // Both fields are set to 1 whether or not the formula uses them, so multiplying by one keeps
    // 200 and adding one gives 201.
    for (const char* name : {"CustomDiscountField", "Duty"}) parser.SetVariable(name, 1);
    parser.SetVariable("BidAmount", 200);
    parser.SetPostfixFormula(stored.GetAttribute("postfixformula"));
    const Extended adjusted = parser.Evaluate();
    EXPECT_NEAR(static_cast<double>(adjusted), c.adjusted, 1e-9) << c.text;
    // The inverse formula uses the same variable name for its input, so the adjusted amount takes
    // the place of 200 here.
    parser.SetVariable("BidAmount", adjusted);
    parser.SetPostfixFormula(stored.GetAttribute("inverseformula"));
    EXPECT_NEAR(static_cast<double>(parser.Evaluate()), 200, 1e-9) << c.text;
  }
}

TEST_F(WexelFormulaTest, VariablesPerLevelAndTheTestCalculator) {
  EXPECT_EQ(Formula.Name(), "Mine");
  EXPECT_EQ(Formula.Description(), "a\nb");
  // Duty applies to items and Gone is deleted, so neither is offered at lot level.
  EXPECT_EQ(Formula.InsertFieldNames(), (std::vector<std::string>{"BidAmount", "CustomDiscountField"}));
  // The test grid has every field not deleted, whatever the level.
  ASSERT_EQ(Formula.TestRows().size(), 3u);
  EXPECT_EQ(Formula.TestRows()[2].Name, "Duty");
  EXPECT_EQ(Formula.TestRows()[1].Value, "0.9");
  // BidAmount has no default and waits for a value, while the fields start with theirs, such as
  // 0.9.
  EXPECT_EQ(Formula.TestResult(), "The variable \"BidAmount\" requires a test value.");

  Formula.SetFormulaText("%BidAmount% * %CustomDiscountField%");
  // Row 0 is BidAmount, and 1000 * 0.9 gives 900. The result follows every change of text or test
  // value, without a separate call to compute it.
  Formula.SetTestValue(0, "1000");
  EXPECT_EQ(Formula.TestResult(), "900");
  Formula.SetTestValue(1, "");
  EXPECT_EQ(Formula.TestResult(), "The variable \"CustomDiscountField\" requires a test value.");
  Formula.SetTestValue(1, "0.5");
  EXPECT_EQ(Formula.TestResult(), "500");
  // The test value 0.5 makes the divisor 0.5 - 0.5 = 0, so the calculator has to show an error.
  Formula.SetFormulaText("%BidAmount% / (%CustomDiscountField% - 0.5)");
  EXPECT_FALSE(Formula.TestResult().empty());
  EXPECT_NE(Formula.TestResult(), "500") << "the engine's error, not an old result";

  Formula.SetLevel(1);
  EXPECT_EQ(Formula.InsertFieldNames(), (std::vector<std::string>{"BidAmount", "CustomDiscountField", "Duty"}));
  EXPECT_TRUE(Formula.NeedsRankOnlyWarning());
  Formula.SetName("");
  EXPECT_EQ(ErrorOf([&] { Formula.CheckFirstPage(); }), "Please specify a formula name before continuing.");

  // With event type 9 the SetLevel call is ignored without an exception, and the level stays 0.
  Open(FormulasProjectXml("9"), "60");
  EXPECT_TRUE(Formula.LevelFixed());
  Formula.SetLevel(1);
  EXPECT_EQ(Formula.Level(), 0) << "a Dutch project keeps lots";
}

// A node shows 3 with no bidder selected, 1 when none of the selected ones has the apply, 2 when
// all have it and 4 when they differ. Acme has lot 10 and Bolt does not, so lot 10 is 4 in
// whichever order they are selected.
TEST_F(WexelFormulaTest, ApplyStatesDoNotDependOnBidderOrder) {
  for (bool reversed : {false, true}) {
    Formula.FillBidders();
    Formula.FillTree();
    EXPECT_EQ(State("10"), 3) << "no bidder selected";
    Formula.SelectBidder(reversed ? 1 : 0, true);
    Formula.SelectBidder(reversed ? 0 : 1, true);
    EXPECT_EQ(State("10"), 4);
    // Bolt's apply on lot 20 belongs to formula 50, and this state counts the edited formula
    // alone.
    EXPECT_EQ(State("20"), 1);
    EXPECT_EQ(Node("30"), -1) << "package lots take no formula";
    // A bidder has a summary too: Acme applies the formula to lot 10 but not to lot 20, which
    // gives 4, and Bolt has none, which gives 0.
    EXPECT_EQ(Formula.Bidders()[0].State, 4);
    EXPECT_EQ(Formula.Bidders()[1].State, 0);
    Formula.SelectAllBidders(false);
  }
  Formula.SelectBidder(0, true);
  EXPECT_EQ(State("10"), 2);
  // The apply on lot 10 has the stored id 600, so the first press flags it and the second takes
  // the flag off again, with the element kept throughout.
  Formula.PressNode(Node("10"));
  EXPECT_EQ(State("10"), 1);
  EXPECT_EQ(ParseFormulas(Formula.GetFormulaXML()).SelectSingleNode("qn:bidder/qn:apply[@internallotid='10']").GetAttribute("deleted"),
            "true")
      << "a stored apply is flagged";
  Formula.PressNode(Node("10"));
  EXPECT_FALSE(Formula.Formula().SelectSingleNode("qn:bidder/qn:apply[@internallotid='10']").HasAttribute("deleted"));
}

TEST_F(WexelFormulaTest, AnotherFormulaRefusesAndEarlierBiddersKeepTheirApplies) {
  const std::string message =
      "The bidder \"Bolt (Ben Bell)\" already has a formula associated with \"2. Parts\".  Each bidder may only have "
      "one formula specified for each lot or item.";
  Formula.SelectBidder(1, true);
  // The whole XML is compared, so a refused press may not leave even an empty bidder element or a
  // flag behind.
  const std::string before = Formula.Formula().Xml();
  EXPECT_EQ(ErrorOf([&] { Formula.PressNode(Node("20")); }), message);
  EXPECT_EQ(Formula.Formula().Xml(), before);

  Formula.SelectBidder(0, true);  // Acme comes first in the list
  // CheckAll does not roll back: what it applied before reaching Bolt on lot 20 stays, though the
  // call ends in an exception.
  EXPECT_EQ(ErrorOf([&] { Formula.CheckAll(); }), message);
  const TXMLNode added = Formula.Formula().SelectSingleNode("qn:bidder[@eventattendeeid='7']/qn:apply[@internallotid='20']");
  ASSERT_TRUE(added);
  EXPECT_EQ(added.GetAttribute("modified"), "true");
  EXPECT_FALSE(added.HasAttribute("attendeewexelformulaid"));

  // Lot 10 came before the refusal; a deleted formula holds nothing, so Bolt took it.
  EXPECT_TRUE(Formula.Formula().SelectSingleNode("qn:bidder[@eventattendeeid='8']/qn:apply[@internallotid='10']"));
}

TEST_F(WexelFormulaTest, ItemLevelSummariesFilterAndTheSwitchDropsLotApplies) {
  Formula.SelectBidder(0, true);
  Formula.PressNode(Node("20"));  // a new lot apply next to the stored one on 10
  Formula.SetLevel(1);
  Formula.FillBidders();
  // The states need a selected bidder; without one the nodes would show 3.
  Formula.SelectBidder(0, true);
  Formula.FillTree();
  ASSERT_EQ(Formula.Tree().size(), 3u) << "the ItemBid lot and its items";
  // At item level a lot has no apply of its own and sums up its items, so the lot apply made above
  // does not count and the state is 1.
  EXPECT_EQ(State("20"), 1);
  Formula.PressNode(Node("201"));
  EXPECT_EQ(State("201"), 2);
  EXPECT_EQ(State("20"), 4) << "items in both states";
  // Pressing a lot in the mixed state completes it: 201 keeps its apply and 202 gets one.
  Formula.PressNode(Node("20"));
  EXPECT_EQ(State("202"), 2);
  EXPECT_EQ(State("20"), 2);

  Formula.FillTree("nut");
  // The match ignores case, and the lot stays in the tree as the parent of the item found.
  ASSERT_EQ(Formula.Tree().size(), 2u);
  EXPECT_EQ(Formula.Tree()[1].Caption, "2. Nut");
  Formula.FillTree("COPPER");
  EXPECT_TRUE(Formula.Tree().empty()) << "lot 10 is no ItemBid lot";

  const TXMLNode stored = ParseFormulas(Formula.GetFormulaXML());
  EXPECT_EQ(stored.GetAttribute("wexelformulatypeid"), "1");
  // The lot apply with id 600 is flagged, because it has been stored before.
  EXPECT_EQ(stored.SelectSingleNode("qn:bidder/qn:apply[@internallotid='10']").GetAttribute("deleted"), "true");
  EXPECT_FALSE(stored.SelectSingleNode("qn:bidder/qn:apply[@internallotid='20']")) << "never stored: dropped";
  EXPECT_EQ(stored.SelectNodes("qn:bidder/qn:apply[@internalitemid]").Length(), 2);
}

TEST_F(WexelFormulaTest, StoredTextMarksAChangedFormula) {
  // The mark depends on the formula text having changed, so an untouched formula must come out
  // without it.
  EXPECT_FALSE(ParseFormulas(Formula.GetFormulaXML()).HasAttribute("modifiedformula"));
  Formula.SetFormulaText("%BidAmount%*1.1");
  const TXMLNode stored = ParseFormulas(Formula.GetFormulaXML());
  EXPECT_EQ(stored.GetAttribute("modifiedformula"), "true");
  EXPECT_EQ(stored.GetAttribute("isdeleted"), "0");
  EXPECT_EQ(stored.GetAttribute("description"), "a<br />b");

  Open(FormulasProjectXml(), "");
  const TXMLNode fresh = Formula.Formula();
  EXPECT_EQ(fresh.GetAttribute("internaleventid"), "101");
  // A new formula has an id from the start, before it is put into the list.
  EXPECT_FALSE(fresh.GetAttribute("eventwexelformulaid").empty());
}

TEST_F(WexelFormulaTest, ListPutsDeletesAndPreviews) {
  // Deleted entries are not counted, which leaves out Gone here and Old below. Mine comes before
  // Other although the XML has them the other way round.
  EXPECT_EQ(List.Fields().size(), 2u);
  ASSERT_EQ(List.Formulas().size(), 2u);
  EXPECT_EQ(List.Formulas()[0].GetAttribute("name"), "Mine");

  Open(FormulasProjectXml(), "");
  Formula.SetName("New one");
  Formula.SetFormulaText("%BidAmount% + 1");
  // An empty node as the first argument adds the formula; an existing node is replaced, as the
  // last test does.
  const TXMLNode added = List.PutFormula({}, Formula.GetFormulaXML());
  EXPECT_EQ(added.GetAttribute("modified"), "true");
  EXPECT_TRUE(List.Changed());
  EXPECT_EQ(List.Formulas().size(), 3u);

  const TXMLNode mine = List.Root().SelectSingleNode("qn:formulas/qn:formula[@eventwexelformulaid='60']");
  // With one formula selected the preview is that very node and no copy. With nothing selected on
  // the fields' side it is the group of fields.
  EXPECT_TRUE(List.PreviewNode(true, {mine}).IsSameNode(mine));
  EXPECT_EQ(List.PreviewNode(false, {}).NodeName(), "qn:wexelfields");
  // One call, two outcomes: the formula just added is removed, while the stored one stays in the
  // XML with isdeleted set to 1.
  List.DeleteElements({added, mine});
  EXPECT_EQ(mine.GetAttribute("isdeleted"), "1");
  EXPECT_FALSE(List.Root().SelectSingleNode("qn:formulas/qn:formula[@name='New one']")) << "never stored: removed";
  EXPECT_EQ(List.Formulas().size(), 1u);

  TFormulaWexels empty;
  // An empty list still gets a root that carries the project's event id.
  empty.Load({}, Project);
  EXPECT_EQ(ParseFormulas(empty.GetFormulasXML()).GetAttribute("internaleventid"), "101");
}

// A field and a formula made by these editors, evaluated by the amount transformer both ways.
TEST_F(WexelFormulaTest, TransformerEvaluatesWhatTheEditorsStore) {
  // Acme comes first in the project, so it is column 1 of the grid and bidder 0 of the formula,
  // and Bolt is bidder 1.
  std::vector<TXMLNode> bidders;
  for (const TXMLNode& a : Project.SelectNodes("qn:attendees/qn:attendee")) bidders.push_back(a);
  TFormulaWexelFieldProperties field;
  field.Load({}, Project, bidders);
  field.SetName("Freight");
  field.SetDefaultValue(5);
  field.SetCell(1, 1, "20");  // Acme on Copper
  field.StoreFieldGrid();
  // The field has to be in the list before the formula is loaded from its root, or Freight would
  // be an unknown variable and the check below would fail.
  List.PutField({}, field.GetFieldXML());

  TFormulaWexelProperties formula;
  const TXMLNode mine = List.Root().SelectSingleNode("qn:formulas/qn:formula[@eventwexelformulaid='60']");
  formula.Load(mine.Xml(), List.Root(), Project, bidders);
  formula.SetFormulaText("%BidAmount% * 1.05 + %Freight%");
  ASSERT_TRUE(formula.Check().Valid) << formula.Check().Error;
  // Acme needs no press, as formula 60 already applies to it on lot 10. Bolt's apply there belongs
  // to a deleted formula and does not stand in the way.
  formula.SelectBidder(1, true);
  formula.PressNode(0);  // Bolt on Copper: the field's default
  List.PutFormula(mine, formula.GetFormulaXML());

  // The transformer is given the project alone, so the formulas have to be copied into it first.
  AppendNodeCopy(ParseFormulas(List.GetFormulasXML()), Project);
  TWexelFormulaTransformer forward(false), inverse(true);
  // Acme has its own freight of 20: 100 * 1.05 + 20 = 125, and back (125 - 20) / 1.05 = 100. Bolt
  // falls back on the default 5: 100 * 1.05 + 5 = 110, and back (110 - 5) / 1.05 = 100.
  EXPECT_NEAR(static_cast<double>(forward.TransformLotAmount(Project, 7, 10, 100)), 125, 1e-9);
  EXPECT_NEAR(static_cast<double>(inverse.TransformLotAmount(Project, 7, 10, 125)), 100, 1e-9);
  EXPECT_NEAR(static_cast<double>(forward.TransformLotAmount(Project, 8, 10, 100)), 110, 1e-9);
  EXPECT_NEAR(static_cast<double>(inverse.TransformLotAmount(Project, 8, 10, 110)), 100, 1e-9);
}

}  // namespace
