// What qualitative and discount constraints and adjustments do to the award: small models whose
// right award is known, solved by the local solver through the installed model builder.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/optimization/UnitBidOptimizationHandler.h"
#include "tests/client/optimization/ScenarioTestSupport.h"

using namespace scenario_test;

namespace {

// Two entries of 100 units in one group (E1 of item 1, E2 of item 2) and three bidders:
//          E1     E2    quality   quality of item 1 / item 2
//   B1     10     13       2         1 / 5
//   B2   12.5     11       4         5 / 1
//   B3     15     20    (none)      (none)
// Unconstrained: E1 to B1, E2 to B2, cost 2100. Bidder 3 has no quality data: the default 0.
const std::string RuleModel = ThreeBidderModel(R"(  <op:customfields>
    <op:customfield bocustomfieldid="Q" name="Quality" isnumeric="1" defaultvalue="0" firstdimension="4" seconddimension="0">
      <op:data eventattendeeid="1" value="2"/><op:data eventattendeeid="2" value="4"/>
    </op:customfield>
    <op:customfield bocustomfieldid="QI" name="Item quality" isnumeric="1" defaultvalue="0" firstdimension="2" seconddimension="4">
      <op:data boitemid="1" eventattendeeid="1" value="1"/><op:data boitemid="2" eventattendeeid="1" value="5"/>
      <op:data boitemid="1" eventattendeeid="2" value="5"/><op:data boitemid="2" eventattendeeid="2" value="1"/>
    </op:customfield>
  </op:customfields>
)");

// "Locals" holds bidders 2 and 3; "Everyone local" holds only the attribute "Locals".
constexpr const char* RuleAttributes = R"(<op:attributes>
  <op:attribute attributeid="L" attributetypeid="0" name="Locals"><op:attributelink applicationid="2"/><op:attributelink applicationid="3"/></op:attribute>
  <op:attribute attributeid="P" attributetypeid="0" name="Everyone local"><op:attributelink attributeid="L"/></op:attribute>
</op:attributes>)";

// What the checks need from a solution. In the tests below status "1" goes with a solved award and
// "3" with a scenario that no award can satisfy. Awards is one text with entry, bidder and
// quantity: "E1>2=100" gives 100 units of entry E1 to bidder 2.
struct TRuleSolved {
  std::string Status;
  double Cost = 0;
  std::string Awards;
};

// Runs the small three-bidder model against one piece of scenario after another. GoogleTest builds
// a new fixture for each test, so the globals and the last model text are not carried from one
// test to the next.
class RuleAward : public ::testing::Test {
protected:
  // Puts the bidder attributes in front of the given content, so that a constraint or adjustment
  // can refer to "L" or "P" without declaring them. Empty content gives the scenario with
  // attributes but no rules. A new handler is used per call, which keeps a case independent of the
  // one before.
  TRuleSolved Solve(const std::string& content) {
    TBidOptimizationHandler handler;
    handler.Folder = Globals.Folder;
    handler.RunScenario(RuleModel, ScenarioXml(std::string(RuleAttributes) + content));
    const TXMLNode solution = LoadXML(handler.ResultText);
    // Kept for the failure messages, which print the model that was solved. If the run or the
    // parsing above throws, the text of the previous call is still here.
    LastModel = handler.ModelText;
    // A missing or unreadable objective value becomes -1, which matches none of the expected
    // costs, so it shows up as a failed check instead of passing for an award that costs nothing.
    return {solution.GetAttribute("status"), static_cast<double>(XmlStrToFloatDef(solution.GetAttribute("objectivevalue"), -1)),
            Awards(solution)};
  }
  TScenarioGlobals Globals{SolverChoiceLocal};
  std::string LastModel;
};

// One scenario and the award it must lead to. Content goes in as it stands after the attributes;
// Awards is compared as a whole text, so the order of the entries matters as well as the
// quantities.
struct TRuleCase {
  const char* What;
  const char* Content;
  const char* Awards;
  double Cost;
};

// The solver comes in as a callback because Solve is protected: the lambda written inside a test
// body may call it, this free function may not. The model text is taken by reference for a similar
// reason of timing, as every call of the callback replaces it and the messages below must print
// the new one.
void ExpectCases(RuleAward& fixture, std::initializer_list<TRuleCase> cases, std::string& lastModel,
                 const std::function<TRuleSolved(const std::string&)>& solve) {
  (void)fixture;
  for (const TRuleCase& c : cases) {
    // Adds the case's description to the failures inside this round of the loop, which otherwise
    // would all point at the same lines.
    SCOPED_TRACE(c.What);
    const TRuleSolved solved = solve(c.Content);
    // Not fatal, so a failed case does not hide the results of the ones after it.
    EXPECT_EQ(solved.Status, "1") << lastModel;
    EXPECT_EQ(solved.Awards, c.Awards) << lastModel;
    // The solver works in floating point, so the cost gets a small tolerance; the closest costs
    // expected in these tables lie far further apart.
    EXPECT_NEAR(solved.Cost, c.Cost, 1e-4) << lastModel;
  }
}

}  // namespace

// With individual application a bidder must meet the bound by itself; otherwise bidders may
// balance each other. For the whole award, an average of 3.5 over 200 units needs 700 points,
// which 150 units at quality 4 and 50 at quality 2 give. The 50 cheaper units go where bidder 1
// saves 2.50 each: 2350 - 125 = 2225.
TEST_F(RuleAward, QualitativeConstraintsKeepTheQualityOfTheAwardWithinTheirBounds) {
  // The absolute bound counts quality times units: 800 points need all 200 units at quality 4.
  // With the per-item quality, bidder 1 alone averages (1 + 5) / 2 = 3 and costs 2300, which beats
  // bidder 2 alone at 2350, while the unconstrained split leaves both at an average of 1.
  ExpectCases(*this,
              {
                  {"no constraint", "", "E1>1=100 E2>2=100", 2100},
                  {"each awarded bidder's quality at least 3: the cheapest bidder is left out",
                   R"(<op:constraints><op:constraint constrainttypeid="3" bocustomfieldid="Q" thresholdtype="average" minimum="3" applybidderindividually="1"/></op:constraints>)",
                   "E1>2=100 E2>2=100", 2350},
                  {"the average quality of the whole award at least 3.5",
                   R"(<op:constraints><op:constraint constrainttypeid="3" bocustomfieldid="Q" thresholdtype="average" minimum="3.5" applybidderindividually="0"/></op:constraints>)",
                   "E1>1=50 E1>2=50 E2>2=100", 2225},
                  {"a floor on bolts only leaves the nuts alone",
                   R"(<op:constraints><op:constraint constrainttypeid="3" bocustomfieldid="Q" boitemid="1" thresholdtype="average" minimum="3" applybidderindividually="1"/></op:constraints>)",
                   "E1>2=100 E2>2=100", 2350},
                  {"an absolute total of at least 800 quality points",
                   R"(<op:constraints><op:constraint constrainttypeid="3" bocustomfieldid="Q" thresholdtype="absolute" minimum="800"/></op:constraints>)",
                   "E1>2=100 E2>2=100", 2350},
                  {"a per-item quality: each bidder's average at least 3",
                   R"(<op:constraints><op:constraint constrainttypeid="3" bocustomfieldid="QI" thresholdtype="average" minimum="3" applybidderindividually="1"/></op:constraints>)",
                   "E1>1=100 E2>1=100", 2300},
                  {"a maximum that the award already keeps changes nothing",
                   R"(<op:constraints><op:constraint constrainttypeid="3" bocustomfieldid="Q" thresholdtype="average" maximum="4" applybidderindividually="1"/></op:constraints>)",
                   "E1>1=100 E2>2=100", 2100},
              },
              LastModel, [this](const std::string& content) { return Solve(content); });
  // No bidder has a quality of 5 or more: nothing can be awarded.
  EXPECT_EQ(Solve(R"(<op:constraints><op:constraint constrainttypeid="3" bocustomfieldid="Q" minimum="5" applybidderindividually="1"/></op:constraints>)").Status,
            "3")
      << LastModel;
}

// A negative amount lowers the cost and a positive one raises it. Reaching the threshold exactly
// is enough: 200 units earn 20 percent off 2350, giving 1880, while 201 cannot be reached. At 15
// percent from 100 units, bidder 2 alone would cost 1997.50, so the split at 1000 + 935 = 1935
// stays cheaper.
TEST_F(RuleAward, DiscountConstraintsPayOffOnlyWhenTheirRequirementsAreMet) {
  // Money amounts count once, not per unit: 1500 - 600 + 1100 = 2000, and 2100 + 400 loses against
  // 2350. With two factors the requirement of one governs the discount of the other, 2300 less 20
  // percent being 1840. The minimum in money is held against the value before the discount: 2350
  // reaches 2000, although 1762.50 is what remains to be paid.
  ExpectCases(*this,
              {
                  {"20 percent off everything from bidder 2 for all 200 units: worthwhile",
                   R"(<op:constraints><op:constraint constrainttypeid="8" eventattendeeid="2">
                        <op:factor discountamount="-20" discountunits="percent" minimum="200" minimumunits="units"/></op:constraint></op:constraints>)",
                   "E1>2=100 E2>2=100", 1880},
                  {"the same discount above an unreachable threshold changes nothing",
                   R"(<op:constraints><op:constraint constrainttypeid="8" eventattendeeid="2">
                        <op:factor discountamount="-20" discountunits="percent" minimum="201" minimumunits="units"/></op:constraint></op:constraints>)",
                   "E1>1=100 E2>2=100", 2100},
                  {"15 percent from 100 units: the award stays, what it costs drops",
                   R"(<op:constraints><op:constraint constrainttypeid="8" eventattendeeid="2">
                        <op:factor discountamount="-15" discountunits="percent" minimum="100" minimumunits="units"/></op:constraint></op:constraints>)",
                   "E1>1=100 E2>2=100", 1935},
                  {"600 off once when bidder 3 gets all the bolts",
                   R"(<op:constraints><op:constraint constrainttypeid="8" eventattendeeid="3">
                        <op:factor boitemid="1" discountamount="-600" discountunits="money" minimum="100" minimumunits="units"/></op:constraint></op:constraints>)",
                   "E1>3=100 E2>2=100", 2000},
                  {"a fixed cost of 400 for doing any business with bidder 1",
                   R"(<op:constraints><op:constraint constrainttypeid="8" eventattendeeid="1">
                        <op:factor discountamount="400" discountunits="money"/></op:constraint></op:constraints>)",
                   "E1>2=100 E2>2=100", 2350},
                  {"a requirement factor (all the nuts) and a discount factor (20 percent off everything)",
                   R"(<op:constraints><op:constraint constrainttypeid="8" eventattendeeid="1">
                        <op:factor boitemid="2" discountamount="0" minimum="100" minimumunits="units"/>
                        <op:factor discountamount="-20" discountunits="percent"/></op:constraint></op:constraints>)",
                   "E1>1=100 E2>1=100", 1840},
                  {"a minimum in money: 25 percent off from an award worth 2000",
                   R"(<op:constraints><op:constraint constrainttypeid="8" eventattendeeid="2">
                        <op:factor discountamount="-25" discountunits="percent" minimum="2000" minimumunits="money"/></op:constraint></op:constraints>)",
                   "E1>2=100 E2>2=100", 1762.5},
              },
              LastModel, [this](const std::string& content) { return Solve(content); });
}

// Prices are changed per bid, and the award then follows from the new prices. An amount in money
// with bid type 0 replaces the price, so bidder 3's 15 becomes 9 and E1 costs 900. A percentage is
// applied to the old price: 12.50 less 30 percent is 8.75, below bidder 1's 10.
TEST_F(RuleAward, AdjustmentsChangeThePricesBeforeSolving) {
  // In the last case "P" holds no bidder itself, only the attribute "L" with bidders 2 and 3.
  // Their prices rise by half, bidder 2's E2 from 11 to 16.50, so bidder 1 wins both entries at
  // 1000 + 1300 = 2300. Without the step into the child attribute the award would stay split.
  ExpectCases(*this,
              {
                  {"an exact amount of 9 for bidder 3's bolts",
                   R"(<op:adjustments><op:adjustment eventattendeeid="3" boitemid="1" units="money" amount="9" bidtype="0"/></op:adjustments>)",
                   "E1>3=100 E2>2=100", 2000},
                  {"30 percent off bidder 2's bolts",
                   R"(<op:adjustments><op:adjustment eventattendeeid="2" boitemgroupitemid="E1" units="percent" amount="-30"/></op:adjustments>)",
                   "E1>2=100 E2>2=100", 1975},
                  {"a penalty of 50 percent for the members of a child attribute",
                   R"(<op:adjustments><op:adjustment eventattendeeattributeid="P" units="percent" amount="50"/></op:adjustments>)",
                   "E1>1=100 E2>1=100", 2300},
              },
              LastModel, [this](const std::string& content) { return Solve(content); });
}

TEST_F(RuleAward, BidderAttributesReachTheMembersOfTheirChildAttributesInConstraints) {
  // Everyone local is excluded: only bidder 1 is left.
  const TRuleSolved solved = Solve(R"(<op:constraints><op:constraint constrainttypeid="5" eventattendeeattributeid="P"/></op:constraints>)");
  // E2 is the telling entry: without the exclusion it would go to bidder 2 at 11, ahead of bidder
  // 1 at 13.
  EXPECT_EQ(solved.Awards, "E1>1=100 E2>1=100") << LastModel;
}

// The stand-in's sample scenario with a quality floor of 3.8 for every bidder on its own: Lakeside
// Films (no score: the default 3) is left out, and the award stays feasible.
TEST_F(RuleAward, TheSampleScenarioWithAQualityFloorLeavesOutTheBidderBelowIt) {
  std::string scenario = SampleConstrainedScenario();
  // Goes in front of the closing tag, so the sample's own constraints stay in force beside the new
  // one. If the tag were not found, insert would throw, and the test would fail rather than solve
  // the scenario without the floor.
  scenario.insert(scenario.find("</op:constraints>"),
                  R"(<op:constraint constraintid="Q" constrainttypeid="3" bocustomfieldid="801" thresholdtype="average" minimum="3.8" applybidderindividually="1"/>)");
  // Set up by hand, because Solve is tied to the small model. LastModel is not filled on this
  // path, so the messages print the handler's own text.
  TBidOptimizationHandler handler;
  handler.Folder = Globals.Folder;
  handler.RunScenario(SampleModel(), scenario);
  const TXMLNode solution = LoadXML(handler.ResultText);
  // Fatal, since a scenario without a solution could have no awards at all and would then pass the
  // check that bidder 506 is absent.
  ASSERT_EQ(solution.GetAttribute("status"), "1") << handler.ModelText;
  // The bidder's number is searched with the signs around it, so that a longer number or a
  // quantity containing 506 does not match.
  EXPECT_EQ(Awards(solution).find(">506="), std::string::npos) << Awards(solution);
  // Bidder 503 must still win something, which shows that the floor has not emptied the award.
  EXPECT_NE(Awards(solution).find(">503="), std::string::npos) << Awards(solution);
}

// The stand-in's third sample scenario (a quality floor of 3.5, Paper Co's volume discount and a
// bonus for the audited mills) solves; Lakeside Films, below the floor, gets nothing.
TEST_F(RuleAward, TheSampleQualityAndDiscountScenarioSolves) {
  // Read from the source tree, so the test depends on that file being there and on its contents,
  // unlike the scenarios written out above.
  std::string scenario = ReadText(SourceDir() + "/tools/localservice/data/answers/scenario-9003.xml");
  TBidOptimizationHandler handler;
  handler.Folder = Globals.Folder;
  handler.RunScenario(SampleModel(), scenario);
  const TXMLNode solution = LoadXML(handler.ResultText);
  // Has to hold before the absence of a bidder means anything; on failure the model is printed.
  ASSERT_EQ(solution.GetAttribute("status"), "1") << handler.ModelText;
  EXPECT_EQ(Awards(solution).find(">506="), std::string::npos) << Awards(solution);
}
