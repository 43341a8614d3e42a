// The scenario model builder: numbering, the event data, the price, capacity and freight
// matrices with the scenario's adjustments, the custom constraints' sheets and the placeholders.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/optimization/UnitBidOptimizationHandler.h"
#include "platform/rtl/Exceptions.h"
#include "tests/client/optimization/ScenarioTestSupport.h"

using namespace scenario_test;

namespace {

// Items 1 (priced per 4), 2 (priced per unit) and 3 (priced per 0.5); group 11 holds entries
// 21 (item 1, 10 units) and 22 (item 2, 5), group 12 entries 23 (item 1, 20), 24 (item 2, none)
// and 25 (item 3, 1). Bidders 31 and 32 are qualified, 33 is not.
std::string Model(const std::string& bids, const std::string& extra = {}, const std::string& modelType = "0") {
  // Both bids and extra are spliced in as raw XML, so a test can add freight tables or custom
  // fields after op:bids. Item 2 has no pricedper and counts as priced per 1; it has no volume
  // either, which makes its freight by volume 0. Entry 24 has quantity 0 and so gets no row in the
  // matrices.
  return "<op:event xmlns:op=\"quarnel-optimization-1.0\" internaleventid=\"77\" bomodeltypeid=\"" + modelType +
         "\" name=\"Small\">"
         "<op:items><op:item boitemid=\"1\" pricedper=\"4\" weight=\"2\" volume=\"0.5\" name=\"Bolt\"/>"
         "<op:item boitemid=\"2\" weight=\"3\"/><op:item boitemid=\"3\" pricedper=\"0.5\"/></op:items>"
         "<op:itemgroups><op:itemgroup boitemgroupid=\"11\">"
         "<op:itemgroupitem boitemgroupitemid=\"21\" boitemgroupid=\"11\" boitemid=\"1\" quantity=\"10\"/>"
         "<op:itemgroupitem boitemgroupitemid=\"22\" boitemgroupid=\"11\" boitemid=\"2\" quantity=\"5\"/>"
         "</op:itemgroup><op:itemgroup boitemgroupid=\"12\">"
         "<op:itemgroupitem boitemgroupitemid=\"23\" boitemgroupid=\"12\" boitemid=\"1\" quantity=\"20\"/>"
         "<op:itemgroupitem boitemgroupitemid=\"24\" boitemgroupid=\"12\" boitemid=\"2\" quantity=\"0\"/>"
         "<op:itemgroupitem boitemgroupitemid=\"25\" boitemgroupid=\"12\" boitemid=\"3\" quantity=\"1\"/>"
         "</op:itemgroup></op:itemgroups>"
         "<op:attendees><op:attendee eventattendeeid=\"31\" isqualifiedbidder=\"1\"/>"
         "<op:attendee eventattendeeid=\"32\" isqualifiedbidder=\"1\"><qn:permissions xmlns:qn=\"quarnel-node-2.2\"/></op:attendee>"
         "<op:attendee eventattendeeid=\"33\"/></op:attendees>"
         "<op:bids>" + bids + "</op:bids>" + extra + "</op:event>";
}

// Runs the builder up to the matrices.
void Build(TBidOptimizationHandler& handler, const std::string& model, const std::string& scenario) {
  // The order matters. The event data comes out as text and must be parsed into EventData before
  // rows and bidders can be looked up. The placeholder price must be known before the matrices are
  // built, because cells without a bid are filled with it.
  handler.NumberScenario(scenario);
  handler.LoadModel(model);
  handler.MakeOutputFileName();
  std::string eventText;
  handler.BuildEventData(eventText);
  handler.EventData = LoadXML(eventText);
  handler.FindPlaceholderPrice();
  handler.BuildPriceMatrices();
}

// One expected matrix cell. Entry and Bidder are ids, not positions, because entries without a
// quantity get no row and would shift fixed indexes.
struct TCell {
  const char* Entry;
  const char* Bidder;
  long double Price;     // AdjustedBids
  long double Capacity;  // Capacities
};

// Placeholder is the highest bidamount in the model plus 1, or 0 without bids. The raw amount
// counts, before division by pricedper: a bid of 100 per 4 units gives 101, not 26. Bids that are
// otherwise ignored count too: amounts 1, 2 and 3 from unusable bids give 4.
struct TPriceCase {
  const char* Name;
  const char* Bids;
  std::string Scenario;  // op:scenario content
  long double Placeholder;
  std::vector<TCell> Cells;
};

class ScenarioPrices : public ::testing::TestWithParam<TPriceCase> {
protected:
  TScenarioGlobals Globals{SolverChoiceLocal};
};

TEST_P(ScenarioPrices, CellsHoldTheAdjustedUnitPricesAndCapacities) {
  const TPriceCase& c = GetParam();
  TBidOptimizationHandler handler;
  // A cell with a usable bid holds the adjusted price per unit and the entry's quantity as
  // capacity. A cell without one holds the adjusted placeholder price and capacity 0.
  Build(handler, Model(c.Bids), ScenarioXml(c.Scenario));
  EXPECT_EQ(handler.PlaceholderPrice, c.Placeholder);
  for (const TCell& cell : c.Cells) {
    const int row = handler.RowIndex(cell.Entry);
    const int column = handler.BidderIndex(cell.Bidder);
    // An unknown id gives -1, so the test stops here before it could index a matrix with it.
    ASSERT_GE(row, 0) << cell.Entry;
    ASSERT_GE(column, 0) << cell.Bidder;
    // Percentages leave rounding errors in the prices, so these are compared with a tolerance.
    // Capacities are plain copies of quantities and must match exactly.
    EXPECT_NEAR(static_cast<double>(handler.AdjustedBids[row][column]), static_cast<double>(cell.Price), 1e-9)
        << cell.Entry << "/" << cell.Bidder;
    EXPECT_EQ(handler.Capacities[row][column], cell.Capacity) << cell.Entry << "/" << cell.Bidder;
  }
}

// One attribute for each of the four types: A0 names bidder 32, A1 group 12, A2 item 2 and A3
// entry 21. A3 also names 99, which is no entry of the model, to show that an unknown member is
// skipped.
const char* Attributes =
    "<op:attributes>"
    "<op:attribute attributeid=\"A0\" attributetypeid=\"0\"><op:attributelink applicationid=\"32\"/></op:attribute>"
    "<op:attribute attributeid=\"A1\" attributetypeid=\"1\"><op:attributelink applicationid=\"12\"/></op:attribute>"
    "<op:attribute attributeid=\"A2\" attributetypeid=\"2\"><op:attributelink applicationid=\"2\"/></op:attribute>"
    "<op:attribute attributeid=\"A3\" attributetypeid=\"3\"><op:attributelink applicationid=\"21\"/>"
    "<op:attributelink applicationid=\"99\"/></op:attribute></op:attributes>";

// An adjustment names an attribute by its id, so both have to be in the same scenario.
std::string WithAttributes(const std::string& adjustment) {
  return std::string(Attributes) + "<op:adjustments>" + adjustment + "</op:adjustments>";
}

// Item 1 is priced per 4 units, so this bid means 25 a unit for entries 21 and 23. The placeholder
// price becomes 101.
const char* OneItemBid = "<op:bid eventattendeeid=\"31\"><op:biditem boitemid=\"1\" bidamount=\"100\"/></op:bid>";

// Percentages are summed before they are applied: two of 10 give 25 x 1.2 = 30, not 30.25, and a
// cell without a bid gives 101 x 1.2 = 121.2. An adjustment without units counts as percent. Money
// replaces the price but leaves the capacity alone, so 50 on a cell without a bid keeps capacity
// 0. A bid of 100 per 0.5 units is 200 a unit, which is not below 101, so that cell stays as if
// nobody had bid.
INSTANTIATE_TEST_SUITE_P(
    Builder, ScenarioPrices,
    ::testing::Values(
        TPriceCase{"NoBidsAtAll", "", "", 0, {{"21", "31", 0, 0}, {"25", "32", 0, 0}}},
        TPriceCase{"ItemBidPricedPerFour", OneItemBid, "", 101,
                   {{"21", "31", 25, 10}, {"23", "31", 25, 20}, {"21", "32", 101, 0}, {"22", "31", 101, 0}}},
        TPriceCase{"EntryBidOverridesLowerItemBid",
                   "<op:bid eventattendeeid=\"31\"><op:biditem boitemgroupitemid=\"22\" bidamount=\"30\"/>"
                   "<op:biditem boitemid=\"2\" bidamount=\"10\"/></op:bid>",
                   "", 31, {{"22", "31", 30, 5}}},
        TPriceCase{"LowerOfTwoItemBidsWins",
                   "<op:bid eventattendeeid=\"32\"><op:biditem boitemid=\"2\" bidamount=\"12\"/>"
                   "<op:biditem boitemid=\"2\" bidamount=\"9\"/><op:biditem boitemid=\"2\" bidamount=\"11\"/></op:bid>",
                   "", 13, {{"22", "32", 9, 5}}},
        TPriceCase{"ItemBidNotBelowThePlaceholderLeavesTheCell",
                   "<op:bid eventattendeeid=\"31\"><op:biditem boitemid=\"3\" bidamount=\"100\"/></op:bid>", "", 101,
                   {{"25", "31", 101, 0}}},
        TPriceCase{"BidsOfUnknownOrUnqualifiedBiddersAreIgnored",
                   "<op:bid eventattendeeid=\"33\"><op:biditem boitemid=\"2\" bidamount=\"1\"/></op:bid>"
                   "<op:bid eventattendeeid=\"31\"><op:biditem boitemgroupitemid=\"24\" bidamount=\"2\"/>"
                   "<op:biditem boitemid=\"9\" bidamount=\"3\"/></op:bid>",
                   "", 4, {{"22", "31", 4, 0}, {"22", "32", 4, 0}}},
        TPriceCase{"MoneyAdjustmentSetsACellWithoutBid", OneItemBid,
                   "<op:adjustments><op:adjustment boitemgroupitemid=\"22\" eventattendeeid=\"32\" units=\"money\" "
                   "amount=\"50\"/></op:adjustments>",
                   101, {{"22", "32", 50, 0}, {"22", "31", 101, 0}}},
        TPriceCase{"PercentagesAddUp", OneItemBid,
                   "<op:adjustments><op:adjustment units=\"percent\" amount=\"10\"/>"
                   "<op:adjustment amount=\"10\"/></op:adjustments>",
                   101, {{"21", "31", 30, 10}, {"25", "32", 121.2L, 0}}},
        TPriceCase{"ByItemGroup", OneItemBid,
                   "<op:adjustments><op:adjustment boitemgroupid=\"12\" amount=\"-20\"/></op:adjustments>", 101,
                   {{"21", "31", 25, 10}, {"23", "31", 20, 20}}},
        TPriceCase{"ByItem", OneItemBid,
                   "<op:adjustments><op:adjustment boitemid=\"1\" eventattendeeid=\"31\" amount=\"100\"/></op:adjustments>",
                   101, {{"21", "31", 50, 10}, {"23", "31", 50, 20}, {"21", "32", 101, 0}}},
        TPriceCase{"ByBidderAttribute", OneItemBid,
                   WithAttributes("<op:adjustment eventattendeeattributeid=\"A0\" units=\"money\" amount=\"7\"/>"),
                   101, {{"21", "31", 25, 10}, {"21", "32", 7, 0}, {"25", "32", 7, 0}}},
        TPriceCase{"ByItemGroupAttribute", OneItemBid,
                   WithAttributes("<op:adjustment itemgroupattributeid=\"A1\" units=\"money\" amount=\"7\"/>"),
                   101, {{"21", "31", 25, 10}, {"23", "31", 7, 20}, {"25", "32", 7, 0}}},
        TPriceCase{"ByItemAttribute", OneItemBid,
                   WithAttributes("<op:adjustment itemattributeid=\"A2\" units=\"money\" amount=\"7\"/>"), 101,
                   {{"22", "31", 7, 0}, {"21", "31", 25, 10}}},
        TPriceCase{"ByEntryAttributeIgnoringUnknownMembers", OneItemBid,
                   WithAttributes("<op:adjustment itemgroupitemattributeid=\"A3\" units=\"money\" amount=\"7\"/>"),
                   101, {{"21", "31", 7, 10}, {"21", "32", 7, 0}, {"23", "31", 25, 20}}},
        TPriceCase{"FreightOnlyAdjustmentLeavesPrices", OneItemBid,
                   "<op:adjustments><op:adjustment bidtype=\"1\" units=\"money\" amount=\"7\"/></op:adjustments>", 101,
                   {{"21", "31", 25, 10}}}),
    [](const ::testing::TestParamInfo<TPriceCase>& info) { return std::string(info.param.Name); });

// The tests outside the price table share the same local solver setup, created anew for each of
// them.
class ScenarioBuilder : public ::testing::Test {
protected:
  TScenarioGlobals Globals{SolverChoiceLocal};
};

TEST_F(ScenarioBuilder, NumbersConstraintsAllocationsAndAttributes) {
  TBidOptimizationHandler handler;
  // Numbers start at 0 and run through the whole scenario, not within a parent: the allocation of
  // the third constraint gets 2, after the two of the first. Constraints, allocations and
  // attributes have separate counters.
  handler.NumberScenario(ScenarioXml(
      "<op:constraints><op:constraint constraintid=\"a\"><op:allocation/><op:allocation/></op:constraint>"
      "<op:constraint constraintid=\"b\"/><op:constraint constraintid=\"c\"><op:allocation/></op:constraint>"
      "</op:constraints><op:attributes><op:attribute/><op:attribute/></op:attributes>"));
  std::string numbers;
  // A union is returned in document order, so the text shows the numbers in the order in which the
  // nodes stand. The two letters are the start of the element name.
  for (const TXMLNode& node : handler.ScenarioNode.SelectNodes(".//op:constraint | .//op:allocation | .//op:attribute"))
    numbers += node.BaseName().substr(0, 2) + node.GetAttribute("constraintnumber") +
               node.GetAttribute("allocationnumber") + node.GetAttribute("attributenumber") + " ";
  EXPECT_EQ(numbers, "co0 al0 al1 co1 co2 al2 at0 at1 ");
}

TEST_F(ScenarioBuilder, EventDataKeepsEntriesThatAreNeitherExcludedNorEmpty) {
  TBidOptimizationHandler handler;
  Build(handler, Model(OneItemBid, "<op:customfields><op:customfield bocustomfieldid=\"5\"/></op:customfields>"),
        ScenarioXml("<op:excludeitems><op:excludeitem boitemgroupitemid=\"21\"/></op:excludeitems>"));
  const TXMLNode event = handler.EventData;
  EXPECT_EQ(event.GetAttribute("internaleventid"), "77");
  EXPECT_EQ(event.GetAttribute("name"), "Small");
  // Entry numbers start at 1 and run on across groups. Entry 21 is excluded and 24 is empty, so
  // 22, 23 and 25 get 1, 2 and 3 without gaps.
  std::string entries;
  for (const TXMLNode& entry : event.SelectNodes("op:itemgroups/op:itemgroup/op:itemgroupitem"))
    entries += entry.ParentNode().GetAttribute("boitemgroupid") + "/" + entry.GetAttribute("boitemgroupitemid") + "#" +
               entry.GetAttribute("itemgroupitemnumber") + " ";
  EXPECT_EQ(entries, "11/22#1 12/23#2 12/25#3 ");
  // RowIds follows the same order as the entry numbers, but its indexes start at 0. An entry that
  // was left out has no row, which RowIndex reports as -1.
  EXPECT_EQ(handler.RowIds, (std::vector<std::string>{"22", "23", "25"}));
  EXPECT_EQ(handler.RowIndex("21"), -1);
  EXPECT_EQ(handler.RowIndex("24"), -1);
  // Qualified attendees reappear under op:bidders, numbered from 1. Attendee 33 is not qualified
  // and gets neither a number nor a matrix column.
  std::string bidders;
  for (const TXMLNode& bidder : event.SelectNodes("op:bidders/op:bidder"))
    bidders += bidder.GetAttribute("eventattendeeid") + "#" + bidder.GetAttribute("biddernumber") + " ";
  EXPECT_EQ(bidders, "31#1 32#2 ");
  // Item 1 has five attributes in the model and four in the event data, so the copy is selective.
  // Custom fields are carried over, while the bids and attendees elements are not.
  EXPECT_EQ(event.SelectSingleNode("op:items/op:item[@boitemid='1']").Attributes().Length(), 4);
  EXPECT_TRUE(event.SelectSingleNode("op:customfields/op:customfield[@bocustomfieldid='5']"));
  EXPECT_FALSE(event.SelectSingleNode("op:bids | op:attendees"));
}

TEST_F(ScenarioBuilder, AGroupWithoutKeptEntriesIsLeftOutAndNestedGroupsStayWellFormed) {
  // Group 2 holds a nested group followed by an entry of its own. The event data is written as
  // text, so group 3 must be closed before e2 is written; otherwise e2 would land in the wrong
  // group or the text would not parse. Group 1 has a single entry of quantity 0 and disappears
  // with it.
  const std::string model =
      "<op:event xmlns:op=\"quarnel-optimization-1.0\" bomodeltypeid=\"0\"><op:itemgroups>"
      "<op:itemgroup boitemgroupid=\"1\"><op:itemgroupitem boitemgroupitemid=\"e0\" boitemid=\"i\" quantity=\"0\"/></op:itemgroup>"
      "<op:itemgroup boitemgroupid=\"2\"><op:itemgroup boitemgroupid=\"3\">"
      "<op:itemgroupitem boitemgroupitemid=\"e1\" boitemgroupid=\"3\" boitemid=\"i\" quantity=\"4\"/></op:itemgroup>"
      "<op:itemgroupitem boitemgroupitemid=\"e2\" boitemgroupid=\"2\" boitemid=\"i\" quantity=\"1\"/></op:itemgroup>"
      "</op:itemgroups></op:event>";
  TBidOptimizationHandler handler;
  Build(handler, model, ScenarioXml(""));
  EXPECT_FALSE(handler.EventData.SelectSingleNode(".//op:itemgroup[@boitemgroupid='1']"));
  EXPECT_TRUE(handler.EventData.SelectSingleNode(
      "op:itemgroups/op:itemgroup[@boitemgroupid='2']/op:itemgroup[@boitemgroupid='3']/op:itemgroupitem[@boitemgroupitemid='e1']"));
  EXPECT_TRUE(handler.EventData.SelectSingleNode(
      "op:itemgroups/op:itemgroup[@boitemgroupid='2']/op:itemgroupitem[@boitemgroupitemid='e2']"));
}

TEST_F(ScenarioBuilder, FreightIsChargedByVolumeOrWeightAndAllowsShipping) {
  // Carrier 31 charges group 11 by volume (5 per unit of volume), carrier 32 group 12 by weight.
  const std::string freight =
      "<op:freightsheets><op:freightsheet bofreightsheetid=\"8\" freightunittypeid=\"1\" maximumunits=\"9\" name=\"x\">"
      "<op:freightbrackets><op:freightbracket bofreightsheetbracketid=\"81\"/></op:freightbrackets></op:freightsheet>"
      "</op:freightsheets><op:freightbids><op:freightbid eventattendeeid=\"31\"/></op:freightbids>"
      "<op:freightselection><op:freightbidder eventattendeeid=\"31\" freightunittypeid=\"1\" pricedper=\"2\">"
      "<op:freightbidderitemgroup boitemgroupid=\"11\" bidamount=\"10\"/></op:freightbidder>"
      "<op:freightbidder eventattendeeid=\"32\" freightunittypeid=\"0\">"
      "<op:freightbidderitemgroup boitemgroupid=\"12\" bidamount=\"1.5\"/></op:freightbidder></op:freightselection>";
  // The freight selection type decides ModelKind: 1 and 2 both give kind 1, 3 gives kind 2, and 0
  // or a missing attribute gives kind 0.
  struct TCase {
    const char* SelectionType;
    uint8_t Kind;
  } cases[] = {{"0", 0}, {"1", 1}, {"2", 1}, {"3", 2}, {"", 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.SelectionType);
    TBidOptimizationHandler handler;
    const std::string attribute = *c.SelectionType ? std::string(" freightselectiontypeid=\"") + c.SelectionType + "\"" : "";
    // The model is a freight model in every row, so the differences between rows come from the
    // scenario's selection type alone.
    Build(handler, Model(OneItemBid, freight, "1"),
          ScenarioXml("<op:adjustments><op:adjustment bidtype=\"2\" units=\"percent\" amount=\"5\"/></op:adjustments>",
                      "Freight", attribute));
    ASSERT_EQ(handler.ModelKind, c.Kind);
    // For kind 0 the freight sheets and bids stay out of the event data, although the model has
    // them.
    EXPECT_EQ(static_cast<bool>(handler.EventData.SelectSingleNode("op:freightsheets/op:freightsheet/op:freightbrackets")),
              c.Kind != 0);
    EXPECT_EQ(static_cast<bool>(handler.EventData.SelectSingleNode("op:freightbids/op:freightbid")), c.Kind != 0);
    const int e21 = handler.RowIndex("21"), e22 = handler.RowIndex("22"), e23 = handler.RowIndex("23");
    const int b31 = handler.BidderIndex("31"), b32 = handler.BidderIndex("32");
    // Prices and freight both take the 5 percent of bid type 2.
    EXPECT_NEAR(static_cast<double>(handler.AdjustedBids[e21][b31]), 25 * 1.05, 1e-9);
    // Without freight in play no bidder is barred from an entry and nothing is charged, so the
    // amounts below do not apply.
    if (c.Kind == 0) {
      EXPECT_EQ(handler.CanShip[e21][b32], 1);
      EXPECT_EQ(handler.FreightCosts[e21][b31], 0);
      continue;
    }
    // Carrier 31 bids 10 per 2 units of volume, which is 5. One unit of item 1 has volume 0.5, and
    // the 5 percent come on top: 5 x 0.5 x 1.05 = 2.625. Carrier 32 has no pricedper, so its 1.5
    // is multiplied by the weight of 2 directly: 1.5 x 2 x 1.05 = 3.15.
    EXPECT_NEAR(static_cast<double>(handler.FreightCosts[e21][b31]), 5 * 0.5 * 1.05, 1e-9);  // volume of item 1
    EXPECT_NEAR(static_cast<double>(handler.FreightCosts[e22][b31]), 0, 1e-12);              // item 2 has no volume
    EXPECT_NEAR(static_cast<double>(handler.FreightCosts[e23][b32]), 1.5 * 2 * 1.05, 1e-9);  // weight of item 1
    // Permission to ship comes from the carrier's bid on the group, not from the cost. Carrier 31
    // may ship entry 22 at cost 0, while 32 has no bid on group 11 and may not.
    EXPECT_EQ(handler.CanShip[e22][b31], 1);
    EXPECT_EQ(handler.CanShip[e22][b32], 0);
    EXPECT_EQ(handler.CanShip[e23][b32], 1);
  }
}

TEST_F(ScenarioBuilder, BadNumbersRaise) {
  // ZeroDivide separates the two failures: text that is no number raises EConvertError, a
  // pricedper of 0 raises EZeroDivide. A missing bidamount belongs to the first kind and is not
  // read as 0.
  struct TCase {
    const char* Bids;
    const char* Extra;
    bool ZeroDivide;
  } cases[] = {
      {"<op:bid eventattendeeid=\"31\"><op:biditem boitemid=\"1\" bidamount=\"12,5\"/></op:bid>", "", false},
      {"<op:bid eventattendeeid=\"31\"><op:biditem boitemid=\"1\"/></op:bid>", "", false},
      {"", "<op:freightselection><op:freightbidder eventattendeeid=\"31\"><op:freightbidderitemgroup boitemgroupid=\"11\" bidamount=\"x\"/></op:freightbidder></op:freightselection>", false},
      {"", "<op:freightselection><op:freightbidder eventattendeeid=\"31\" pricedper=\"0\"><op:freightbidderitemgroup boitemgroupid=\"11\" bidamount=\"3\"/></op:freightbidder></op:freightselection>", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Bids + std::string(c.Extra));
    TBidOptimizationHandler handler;
    // The freight tables are read only when freight is in play, so the scenario sets a selection
    // type; without it the last two rows would have nothing to trip over.
    const auto build = [&] { Build(handler, Model(c.Bids, c.Extra, "1"), ScenarioXml("", "x", " freightselectiontypeid=\"1\"")); };
    if (c.ZeroDivide)
      EXPECT_THROW(build(), EZeroDivide);
    else
      EXPECT_THROW(build(), EConvertError);
  }
  // An item priced per 0 units.
  const std::string zeroPricedPer = "<op:event xmlns:op=\"quarnel-optimization-1.0\"><op:items><op:item boitemid=\"1\" pricedper=\"0\"/></op:items>"
      "<op:itemgroups><op:itemgroup boitemgroupid=\"1\"><op:itemgroupitem boitemgroupitemid=\"2\" boitemid=\"1\" quantity=\"1\"/>"
      "</op:itemgroup></op:itemgroups><op:attendees><op:attendee eventattendeeid=\"3\" isqualifiedbidder=\"1\"/></op:attendees>"
      "<op:bids><op:bid eventattendeeid=\"3\"><op:biditem boitemid=\"1\" bidamount=\"5\"/></op:bid></op:bids></op:event>";
  // Here the zero is on the item instead of the freight bidder. The bid of 5 has to be turned into
  // a price per unit, so building the prices divides by it.
  TBidOptimizationHandler handler;
  EXPECT_THROW(Build(handler, zeroPricedPer, ScenarioXml("")), EZeroDivide);
  // Text that is not well formed is refused while the scenario is read, before a model is needed.
  EXPECT_THROW(handler.NumberScenario("<qn:scenario"), EXMLError);
}

TEST_F(ScenarioBuilder, PlaceholdersTakeTheBlockLayoutOfTheSolverChoice) {
  TBidOptimizationHandler handler;
  Build(handler, Model(OneItemBid), ScenarioXml(""));
  // The costs are overwritten after the build to show the number format: at most four decimals,
  // without trailing zeros. 0.00125 is 12.5 ten-thousandths and becomes 0.0012, 0.00135 is 13.5
  // and becomes 0.0014, and 2.000049 becomes 2.
  handler.FreightCosts[0][0] = 0.00125L;  // halfway: to the even neighbour
  handler.FreightCosts[0][1] = 0.00135L;
  handler.FreightCosts[1][0] = 2.000049L;
  // Placeholders are found whatever their case. The second capacity placeholder stays in the text,
  // because the matrix data goes in once; the file name replaces both of its marks.
  const std::string model = "a<!AdjustedBidData!>b<!freightbiddata!>c<!CANSHIPDATA!>d<!CapacityData!>e<!capacitydata!>f<!FileName!><!filename!>";
  std::string text;
  handler.FillPlaceholders(model, text);
  // With the local solver a matrix is written as a table: a header with the bidder ids after a B,
  // then a line for each entry with its id after an I. Lines end in CRLF.
  const std::string header = " B31 B32 :=\r\n";
  EXPECT_EQ(text, "a" + header + " I21 25 101\r\n I22 101 101\r\n I23 25 101\r\n I25 101 101\r\n" +
                      "b" + header + " I21 0.0012 0.0014\r\n I22 2 0\r\n I23 0 0\r\n I25 0 0\r\n" +
                      "c" + header + " I21 1 1\r\n I22 1 1\r\n I23 1 1\r\n I25 1 1\r\n" +
                      "d" + header + " I21 10 0\r\n I22 0 0\r\n I23 20 0\r\n I25 0 0\r\n" +
                      "e<!capacitydata!>f" + handler.OutputFileName + handler.OutputFileName);
  // A search that may match at position 0 alone tests for a prefix: the output file lies in the
  // handler's folder.
  EXPECT_EQ(handler.OutputFileName.rfind(handler.Folder, 0), 0u);
  // The output file name belongs to the scenario node, not to its op:scenario.
  EXPECT_EQ(handler.ScenarioNode.GetAttribute("outputfilename"), handler.OutputFileName);
  EXPECT_FALSE(handler.ScenarioNode.SelectSingleNode("op:scenario").HasAttribute("outputfilename"));

  // Without a solver choice the matrix becomes bare numbers, one to a line, row by row and bidder
  // by bidder: entry 21 gives 10 and 0, entry 23 gives 20 and 0. The text argument is replaced,
  // not appended to.
  SetSolverChoice(SolverChoiceNone);
  handler.FillPlaceholders("<!CapacityData!>", text);
  EXPECT_EQ(text, "10\r\n0\r\n0\r\n0\r\n20\r\n0\r\n0\r\n0\r\n");
}

// A scenario with one custom constraint whose model sheet is given, and one discount constraint.
std::string CustomConstraintScenario(const std::string& sheet) {
  // The sheet is set through SetAttribute so that its quotes and angle brackets are escaped. The
  // first constraint has type 0, whose constraintxsl is run; the second has type 8, whose
  // constraintxsl must be left alone. The empty dataxsl beside data "stale" checks that no sheet
  // means no change.
  const TXMLNode scenario = LoadXML(ScenarioXml(
      "<op:constraints><op:constraint constrainttypeid=\"0\" dataxsl=\"\" data=\"stale\"/>"
      "<op:constraint constrainttypeid=\"8\" constraintxsl=\"ignored\"/></op:constraints>"));
  EnsureSelectionNamespace(scenario, "op", "xmlns:op='quarnel-optimization-1.0'");
  scenario.SelectSingleNode("op:scenario/op:constraints/op:constraint").SetAttribute("constraintxsl", sheet);
  return scenario.Xml();
}

TEST_F(ScenarioBuilder, TheModelTextCarriesCustomConstraintsAndEveryPlaceholder) {
  // The constraint's sheet sees the event data and the scenario node; its line breaks travel as
  // "<br />".
  const std::string sheet =
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
      "xmlns:op=\"quarnel-optimization-1.0\"><br /><xsl:output method=\"text\"/>"
      "<xsl:param name=\"GEvent\"/><xsl:param name=\"GScenarioRoot\"/>"
      "<xsl:template match=\"/\">s.t. Custom: AVolumeAwarded['I<xsl:value-of "
      "select=\"$GEvent/op:itemgroups/op:itemgroup/op:itemgroupitem/@boitemgroupitemid\"/>', 'B31'] &gt;= "
      "<xsl:value-of select=\"count($GScenarioRoot//op:constraint)\"/>;</xsl:template></xsl:stylesheet>";
  TBidOptimizationHandler handler;
  Build(handler, Model(OneItemBid), CustomConstraintScenario(sheet));
  std::string text;
  // A constraint of a type the installed sheets do not know: the model is refused, after the
  // custom constraints were rendered.
  handler.ScenarioNode.SelectSingleNode("op:scenario/op:constraints/op:constraint[2]").SetAttribute("constrainttypeid", "4");
  // The custom constraints are rendered onto the scenario node first, so their results can be read
  // there even though the build ends in an exception.
  EXPECT_THROW(handler.BuildModelText(handler.ScenarioNode, text), EXMLError);
  const TXMLNode custom = handler.ScenarioNode.SelectSingleNode("op:scenario/op:constraints/op:constraint");
  // The value of a node set is its first node, here entry 21, and the scenario has two constraints
  // at this point. That gives I21 and 2.
  EXPECT_EQ(custom.GetAttribute("constraint"), "s.t. Custom: AVolumeAwarded['I21', 'B31'] >= 2;");
  EXPECT_EQ(custom.GetAttribute("data"), "stale");  // an empty sheet leaves its output alone
  const TXMLNode discount = handler.ScenarioNode.SelectSingleNode("op:scenario/op:constraints/op:constraint[2]");
  // The sheet text "ignored" was not run, as this constraint is not of type 0.
  EXPECT_FALSE(discount.HasAttribute("constraint"));
  // Without it the model is built (the sheet counts one constraint now).
  discount.ParentNode().RemoveChild(discount);
  // The second build runs the sheet again on the changed scenario, so the bound drops from 2 to 1
  // and replaces the earlier result.
  handler.BuildModelText(handler.ScenarioNode, text);
  EXPECT_NE(text.find("s.t. Custom: AVolumeAwarded['I21', 'B31'] >= 1;\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("stale\r\nend;"), std::string::npos) << text;
  // BuildModelText leaves the matrix and file name marks in the text; FillPlaceholders puts the
  // values in afterwards. The sets, in contrast, are written here, and I24 is missing from them
  // because entry 24 is empty.
  for (const char* placeholder : {"<!AdjustedBidData!>", "<!FreightBidData!>", "<!CanShipData!>", "<!CapacityData!>", "<!FileName!>"})
    EXPECT_NE(text.find(placeholder), std::string::npos) << placeholder;
  EXPECT_NE(text.find("var AVolumeAwarded{I, B}"), std::string::npos);
  EXPECT_NE(text.find("set I := I21 I22 I23 I25;"), std::string::npos) << text;
  EXPECT_NE(text.find("set B := B31 B32;"), std::string::npos);
}

TEST_F(ScenarioBuilder, AConstraintTypeTheSheetsDoNotModelIsRefusedByName) {
  struct TCase {
    const char* Type;  // constrainttypeid; empty: absent
    const char* Named;
  } cases[] = {{"4", "type 4 (unknown)"}, {"7", "type 7 (unknown)"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Type);
    // The refusal has to hold for all three values of ModelKind. Kind 0 needs a plain model, kinds
    // 1 and 2 a freight model with selection type 1 or 3.
    for (int kind = 0; kind < 3; ++kind) {
      TBidOptimizationHandler handler;
      const std::string type = *c.Type ? std::string(" constrainttypeid=\"") + c.Type + "\"" : std::string();
      Build(handler, Model(OneItemBid, {}, kind == 0 ? "0" : "1"),
            ScenarioXml("<op:constraints><op:constraint constrainttypeid=\"0\"/><op:constraint name=\"Split\"" + type +
                            "/></op:constraints>",
                        "Base case", kind == 0 ? "" : kind == 1 ? " freightselectiontypeid=\"1\"" : " freightselectiontypeid=\"3\""));
      ASSERT_EQ(handler.ModelKind, kind);
      std::string text;
      // The message is compared as well as the type, hence the catch. If nothing is raised,
      // ADD_FAILURE reports the text that was built.
      try {
        handler.BuildModelText(handler.ScenarioNode, text);
        ADD_FAILURE() << "built: " << text;
      } catch (const EXMLError& error) {
        EXPECT_EQ(std::string(error.what()), std::string("The constraint \"Split\" is of ") + c.Named +
                                                 ", which the installed model builder does not model.");
      }
    }
  }
}

// ---- The installed model solved --------------------------------------------------------------

// The awards of a result as "entry>bidder=quantity@bidamount", sorted by entry.
std::string PricedAwards(const std::string& resultText) {
  // The awards are read by walking the children, which skips text nodes and other elements.
  // Sorting makes the result independent of the order in which the solver returns them.
  std::vector<std::string> awards;
  const TXMLNode solution = LoadXML(resultText);
  for (TXMLNode award = solution.FirstChild(); award; award = award.NextSibling())
    if (award.NodeType() == NODE_ELEMENT && award.BaseName() == "award")
      awards.push_back(award.GetAttribute("boitemgroupitemid") + ">" + award.GetAttribute("eventattendeeid") + "=" +
                       award.GetAttribute("quantity") + "@" + award.GetAttribute("bidamount"));
  std::sort(awards.begin(), awards.end());
  std::string text;
  for (const std::string& award : awards) text += (text.empty() ? "" : " ") + award;
  return text;
}

TEST_F(ScenarioBuilder, EntriesNobodyBidOnAreAwardedAtThePlaceholderPrice) {
  // Only bidder 31 bids, on item 1 (entries 21 and 23): entries 22 and 25 have no bid at all.
  // Bidder 32 is 10 percent dearer, so the unbid entries go to 31 at the placeholder price too.
  TBidOptimizationHandler handler;
  // The folder must be set before the run, because the output file name is built from it.
  handler.Folder = Globals.Folder;
  handler.RunScenario(Model(OneItemBid), ScenarioXml("<op:adjustments><op:adjustment eventattendeeid=\"32\" "
                                                     "units=\"percent\" amount=\"10\"/></op:adjustments>"));
  const TXMLNode solution = LoadXML(handler.ResultText);
  EXPECT_EQ(solution.GetAttribute("status"), "1") << handler.ResultText;
  // For entries 22 and 25 bidder 31 costs 101 a unit and bidder 32 costs 101 x 1.1 = 111.1, so 31
  // gets them. Both are awarded in full although nobody bid on them.
  EXPECT_EQ(PricedAwards(handler.ResultText), "21>31=10@25 22>31=5@101 23>31=20@25 25>31=1@101");
  // 10 x 25 + 20 x 25 + 5 x 101 + 1 x 101, as GLPK's own solver finds it on the same model.
  EXPECT_EQ(solution.GetAttribute("objectivevalue"), "1356");
  // Solving the same model text a second way guards against an error in how the result is read
  // back, which the awards alone might hide.
  EXPECT_EQ(GlpsolVerdict(handler.ModelText), "optimal 1356");
}

TEST_F(ScenarioBuilder, AnInfeasibleScenarioNamesWhatCouldNotBeMet) {
  // Entry 21 holds 10 units, but a custom constraint asks for 1000 of them from bidder 31.
  const std::string sheet =
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:output method=\"text\"/>"
      "<xsl:template match=\"/\">s.t. Impossible: AVolumeAwarded['I21', 'B31'] &gt;= 1000;</xsl:template></xsl:stylesheet>";
  const TXMLNode scenario = LoadXML(ScenarioXml("<op:constraints><op:constraint constrainttypeid=\"0\"/></op:constraints>"));
  EnsureSelectionNamespace(scenario, "op", "xmlns:op='quarnel-optimization-1.0'");
  scenario.SelectSingleNode("op:scenario/op:constraints/op:constraint").SetAttribute("constraintxsl", sheet);
  TBidOptimizationHandler handler;
  handler.Folder = Globals.Folder;
  handler.RunScenario(Model(OneItemBid), scenario.Xml());
  const TXMLNode solution = LoadXML(handler.ResultText);
  // The result is queried with the op prefix below, so the prefix must be registered on it first.
  EnsureSelectionNamespace(solution, "op", "xmlns:op='quarnel-optimization-1.0'");
  EXPECT_EQ(solution.GetAttribute("status"), "3") << handler.ResultText;
  EXPECT_EQ(GlpsolVerdict(handler.ModelText), "infeasible");
  // The rows that cannot all hold: the custom constraint, the entry's demand or its supply.
  const TXMLNodeList rows = solution.SelectNodes("op:infeasibility/op:constraint[@infeasible='1']");
  // Rows that conflict can be reported in different combinations, so the test asks for at least
  // one and accepts three names, not a fixed list.
  ASSERT_GE(rows.Length(), 1) << handler.ResultText;
  for (const TXMLNode& row : rows) {
    const std::string name = row.GetAttribute("name");
    EXPECT_TRUE(name == "Impossible" || name == "Demand[I21]" || name == "Supply[I21,B31]") << name;
  }
}

TEST_F(ScenarioBuilder, CustomSheetsFromTheServiceReachNoFiles) {
  // The file holds a marker text. If a sheet managed to read it, the marker would turn up in the
  // model text or on the scenario node.
  const std::string secret = Globals.Folder + "secret.xml";
  {
    // The inner block closes the stream, so the content is on disk before the first sheet runs.
    std::ofstream file(secret);
    file << "<secret>hidden-value</secret>";
  }
  // Three ways to a file: reading through document(), pulling in a sheet with xsl:include, and
  // writing through exsl:document.
  const std::string sheets[] = {
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:output method=\"text\"/>"
      "<xsl:template match=\"/\"><xsl:value-of select=\"document('" + secret + "')\"/></xsl:template></xsl:stylesheet>",
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:include href=\"" + secret +
          "\"/></xsl:stylesheet>",
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
      "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\"><xsl:template match=\"/\">"
      "<exsl:document href=\"" + Globals.Folder + "written.txt\" method=\"text\">x</exsl:document></xsl:template></xsl:stylesheet>",
  };
  for (const std::string& sheet : sheets) {
    SCOPED_TRACE(sheet);
    TBidOptimizationHandler handler;
    Build(handler, Model(OneItemBid), CustomConstraintScenario(sheet));
    std::string text;
    // EXMLError is the one exception accepted here; another type would leave the loop and fail the
    // test.
    try {
      handler.BuildModelText(handler.ScenarioNode, text);
    } catch (const EXMLError&) {
      // Refusing the sheet is as good as reading nothing.
    }
    EXPECT_EQ(text.find("hidden-value"), std::string::npos);
    // Sheet output is stored on the constraint element too, so the node is searched as well as the
    // text. This matters when the build raises and leaves the text empty.
    EXPECT_EQ(handler.ScenarioNode.Xml().find("hidden-value"), std::string::npos);
  }
  // Checked once after the loop, when the writing sheet has had its turn.
  EXPECT_FALSE(std::filesystem::exists(Globals.Folder + "written.txt"));
}

}  // namespace
