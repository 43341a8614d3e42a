// What allocation, limit and exclusion constraints do to the award: small models whose right
// award is known, solved by the local solver through the installed model builder, with and
// without each constraint; and the sample scenario that holds an exclusion and an allocation.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/optimization/UnitBidOptimizationHandler.h"
#include "platform/os/Folders.h"
#include "platform/os/Process.h"
#include "tests/client/optimization/ScenarioTestSupport.h"

using namespace scenario_test;

namespace {

// Two entries of 100 units in one group (E1 of item 1, E2 of item 2) and three bidders:
//          E1     E2
//   B1     10     13
//   B2   12.5     11
//   B3     15     20
// Unconstrained: E1 to B1, E2 to B2, cost 2100.
const std::string SmallModel = ThreeBidderModel();

// Bidders 2 and 3 share the attribute "Locals".
constexpr const char* Attributes = R"(<op:attributes>
  <op:attribute attributeid="L" attributetypeid="0" name="Locals"><op:attributelink applicationid="2"/><op:attributelink applicationid="3"/></op:attribute>
</op:attributes>)";

struct TSolved {
  std::string Status;
  double Cost = 0;
  std::string Awards;
};

class ConstraintAward : public ::testing::Test {
protected:
  TSolved Solve(const std::string& constraints, const std::string& model = SmallModel) {
    TBidOptimizationHandler handler;
    handler.Folder = Globals.Folder;
    handler.RunScenario(model, ScenarioXml(std::string(Attributes) + "<op:constraints>" + constraints + "</op:constraints>"));
    const TXMLNode solution = LoadXML(handler.ResultText);
    TSolved solved;
    solved.Status = solution.GetAttribute("status");
    solved.Cost = static_cast<double>(XmlStrToFloatDef(solution.GetAttribute("objectivevalue"), -1));
    solved.Awards = Awards(solution);
    LastModel = handler.ModelText;
    return solved;
  }
  TScenarioGlobals Globals{SolverChoiceLocal};
  std::string LastModel;
};

TEST_F(ConstraintAward, EachConstraintChangesTheAwardAsItsRuleSays) {
  struct TCase {
    const char* What;
    const char* Constraints;
    const char* Awards;
    double Cost;
  };
  const TCase cases[] = {
      {"no constraint", "", "E1>1=100 E2>2=100", 2100},
      {"simple exclusion of bidder 1 everywhere",
       R"(<op:constraint constrainttypeid="5" eventattendeeid="1"/>)", "E1>2=100 E2>2=100", 2350},
      {"simple exclusion of bidder 2 from item 2 only",
       R"(<op:constraint constrainttypeid="5" eventattendeeid="2" boitemid="2"/>)", "E1>1=100 E2>1=100", 2300},
      {"at most one bidder may be awarded the package",
       R"(<op:constraint constrainttypeid="5" maxbidders="1"/>)", "E1>1=100 E2>1=100", 2300},
      {"at most two of the locals: no change",
       R"(<op:constraint constrainttypeid="5" eventattendeeattributeid="L" maxbidders="2"/>)", "E1>1=100 E2>2=100", 2100},
      {"30 percent of the units to bidder 3, no tolerance",
       R"(<op:constraint constrainttypeid="1" tolerance="0" units="units"><op:allocation allocationid="A" percent="30" eventattendeeid="3"/></op:constraint>)",
       "E1>1=40 E1>3=60 E2>2=100", 2400},
      {"the same with the default tolerance of 5 points",
       R"(<op:constraint constrainttypeid="1" units="units"><op:allocation allocationid="A" percent="30" eventattendeeid="3"/></op:constraint>)",
       "E1>1=50 E1>3=50 E2>2=100", 2350},
      {"30 percent of each entry to bidder 3",
       R"(<op:constraint constrainttypeid="1" tolerance="0" applyindividually="1"><op:allocation allocationid="A" percent="30" eventattendeeid="3"/></op:constraint>)",
       "E1>1=70 E1>3=30 E2>2=70 E2>3=30", 2520},
      {"30 percent of entry E2 to bidder 1",
       R"(<op:constraint constrainttypeid="1" tolerance="0" boitemgroupitemid="E2"><op:allocation allocationid="A" percent="30" eventattendeeid="1"/></op:constraint>)",
       "E1>1=100 E2>1=30 E2>2=70", 2160},
      {"bidder 1 gets no more than 50 units",
       R"(<op:constraint constrainttypeid="2" eventattendeeid="1" amounttype="max" amount="50" units="units"/>)",
       "E1>1=50 E1>2=50 E2>2=100", 2225},
      {"bidder 3 gets at least 10 units",
       R"(<op:constraint constrainttypeid="2" eventattendeeid="3" amounttype="min" amount="10" units="units"/>)",
       "E1>1=90 E1>3=10 E2>2=100", 2150},
      {"no bidder gets more than 60 percent of the units of each entry",
       R"(<op:constraint constrainttypeid="2" amounttype="max" amount="60" units="percentunits" applyindividually="1"/>)",
       "E1>1=60 E1>2=40 E2>1=40 E2>2=60", 2280},
      {"the locals together get at most 550 of money",
       R"(<op:constraint constrainttypeid="2" eventattendeeattributeid="L" amounttype="max" amount="550" units="money"/>)",
       "E1>1=100 E2>1=50 E2>2=50", 2200},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const TSolved solved = Solve(c.Constraints);
    EXPECT_EQ(solved.Status, "1") << LastModel;
    EXPECT_EQ(solved.Awards, c.Awards) << LastModel;
    EXPECT_NEAR(solved.Cost, c.Cost, 1e-6);
  }
}

// Awards as entry > bidder > quantity.
using TAwardTable = std::map<std::string, std::map<std::string, double>>;

TAwardTable AwardTable(const std::string& awards) {
  TAwardTable table;
  std::istringstream words(awards);
  for (std::string word; words >> word;) {
    const size_t arrow = word.find('>');
    const size_t equals = word.find('=');
    table[word.substr(0, arrow)][word.substr(arrow + 1, equals - arrow - 1)] +=
        static_cast<double>(XmlStrToFloat(word.substr(equals + 1)));
  }
  return table;
}

// Runs a program to its end in folder; its terminal output.
std::string RunToEnd(const std::vector<std::string>& arguments, const std::string& folder, const std::string& name) {
  TProcess process;
  TProcessOptions options;
  options.NullInput = true;
  options.OutputFile = folder + name;
  if (!process.Start(arguments, options)) return "not started: " + process.Error();
  process.WaitFor();
  return ReadText(folder + name);
}

// The award of a built model as GLPK's own solver finds it: the model is given a solve and a
// print of every awarded volume before its data.
TAwardTable GlpsolAwards(const std::string& model, std::string& log) {
  const std::string folder = MakePrivateTempSubfolder("GLP");
  std::string text = model;
  const size_t data = text.find("\ndata;");
  text.insert(data + 1, "solve;\nfor {i in I, b in B: AVolumeAwarded[i, b] > 1e-7} "
                        "printf \"AWARD %s %s %.12g\\n\", substr(i, 2), substr(b, 2), AVolumeAwarded[i, b];\n");
  WriteNewPrivateFile(folder + "model.mod", text);
  log = RunToEnd({"/usr/bin/glpsol", "--math", folder + "model.mod"}, folder, "terminal.txt");
  TAwardTable table;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string tag, entry, bidder;
    double quantity = 0;
    if (words >> tag >> entry >> bidder >> quantity && tag == "AWARD") table[entry][bidder] += quantity;
  }
  if (log.find("OPTIMAL") == std::string::npos) table.clear();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return table;
}

// The award of a built model as the lp_solve program finds it, from the free MPS that glpsol
// writes of it.
TAwardTable LpSolveAwards(const std::string& model, std::string& log) {
  const std::string folder = MakePrivateTempSubfolder("LPS");
  WriteNewPrivateFile(folder + "model.mod", model);
  log = RunToEnd({"/usr/bin/glpsol", "--math", folder + "model.mod", "--check", "--wfreemps", folder + "model.mps"}, folder,
                 "translate.txt");
  log += RunToEnd({"/usr/bin/lp_solve", "-fmps", folder + "model.mps", "-S3"}, folder, "terminal.txt");
  TAwardTable table;
  const size_t values = log.find("Actual values of the variables:");
  if (values != std::string::npos) {
    std::istringstream lines(log.substr(values));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line) && line.rfind("Actual values", 0) != 0) {
      std::istringstream words(line);
      std::string name;
      double quantity = 0;
      // AVolumeAwarded[IE1,B2]
      if (!(words >> name >> quantity) || name.rfind("AVolumeAwarded[I", 0) != 0 || quantity <= 1e-7) continue;
      const size_t comma = name.find(",B");
      table[name.substr(16, comma - 16)][name.substr(comma + 2, name.size() - comma - 3)] += quantity;
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return table;
}

// Every bidder's share of the award, by units or by cost at the small model's prices.
std::map<std::string, double> Shares(const TAwardTable& awards, bool money) {
  const std::map<std::string, std::map<std::string, double>> price = {
      {"E1", {{"1", 10}, {"2", 12.5}, {"3", 15}}}, {"E2", {{"1", 13}, {"2", 11}, {"3", 20}}}};
  std::map<std::string, double> shares;
  double total = 0;
  for (const auto& [entry, bidders] : awards)
    for (const auto& [bidder, quantity] : bidders) {
      const double amount = money ? quantity * price.at(entry).at(bidder) : quantity;
      shares[bidder] += amount;
      total += amount;
    }
  for (auto& [bidder, share] : shares) share = 100 * share / total;
  return shares;
}

// A split of the whole business holds every bidder's share within the band the dialog shows
// (percent plus or minus the tolerance), on the upper side as well as the lower, whichever
// solver reads the model.
TEST_F(ConstraintAward, EveryBidderOfASplitGetsAShareWithinItsBand) {
  struct TCase {
    const char* What;
    const char* Units;
    const char* Tolerance;
    std::map<std::string, double> Percent;  // bidder -> share
  };
  const TCase cases[] = {
      // Unbounded above, bidder 2 (cheapest on E2) took 50 percent of the units.
      {"60 / 20 / 20 of the units, tolerance 5", "units", "5", {{"1", 60}, {"2", 20}, {"3", 20}}},
      {"60 / 20 / 20 of the cost, tolerance 5", "money", "5", {{"1", 60}, {"2", 20}, {"3", 20}}},
      {"20 / 30 / 50 of the units, tolerance 2.5", "units", "2.5", {{"1", 20}, {"2", 30}, {"3", 50}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::string constraint = std::string("<op:constraint constrainttypeid=\"1\" units=\"") + c.Units + "\" tolerance=\"" +
                             c.Tolerance + "\">";
    for (const auto& [bidder, percent] : c.Percent)
      constraint += "<op:allocation allocationid=\"A" + bidder + "\" percent=\"" + FloatToXmlStr(percent) +
                    "\" eventattendeeid=\"" + bidder + "\"/>";
    constraint += "</op:constraint>";
    const TSolved solved = Solve(constraint);
    ASSERT_EQ(solved.Status, "1") << LastModel;
    std::string glpsolLog, lpSolveLog;
    const std::pair<const char*, TAwardTable> solvers[] = {
        {"the program's solver", AwardTable(solved.Awards)},
        {"glpsol", GlpsolAwards(LastModel, glpsolLog)},
        {"lp_solve", LpSolveAwards(LastModel, lpSolveLog)},
    };
    const double tolerance = static_cast<double>(XmlStrToFloat(c.Tolerance));
    for (const auto& [solver, awards] : solvers) {
      SCOPED_TRACE(solver);
      ASSERT_FALSE(awards.empty()) << glpsolLog << lpSolveLog << LastModel;
      const std::map<std::string, double> shares = Shares(awards, std::string(c.Units) == "money");
      for (const auto& [bidder, percent] : c.Percent) {
        const double share = shares.count(bidder) ? shares.at(bidder) : 0;
        EXPECT_GE(share, percent - tolerance - 1e-3) << "bidder " << bidder;
        EXPECT_LE(share, percent + tolerance + 1e-3) << "bidder " << bidder << "\n" << LastModel;
      }
    }
  }
}

// Rules that cannot be met make the scenario infeasible instead of being dropped.
TEST_F(ConstraintAward, RulesThatCannotBeMetAreReportedInfeasible) {
  const char* impossible[] = {
      // Everyone is excluded.
      R"(<op:constraint constrainttypeid="5"/>)",
      // Bidder 1 must get at least 300 of the 200 units.
      R"(<op:constraint constrainttypeid="2" eventattendeeid="1" amounttype="min" amount="300" units="units"/>)",
      // Every bidder must get at least 40 percent of the units.
      R"(<op:constraint constrainttypeid="2" amounttype="min" amount="40" units="percentunits"/>)",
      // An allocation to the members of an attribute that has none.
      R"(<op:constraint constrainttypeid="1" tolerance="0"><op:allocation allocationid="A" percent="50" eventattendeeattributeid="none"/></op:constraint>)",
  };
  for (const char* constraint : impossible) {
    SCOPED_TRACE(constraint);
    EXPECT_EQ(Solve(constraint).Status, "3") << LastModel;
  }
}

TEST_F(ConstraintAward, BidderCountsAndAwardedBiddersBindWhatTheySay) {
  // E1 must be shared by exactly two bidders: the cheapest keeps almost all of it.
  TSolved solved = Solve(R"(<op:constraint constrainttypeid="1" tolerance="0" boitemgroupitemid="E1">
      <op:allocation allocationid="A" percent="100" biddercount="2"/></op:constraint>)");
  EXPECT_EQ(solved.Status, "1") << LastModel;
  std::set<std::string> sharing;
  for (const std::string& award : {std::string("E1>1"), std::string("E1>2"), std::string("E1>3")})
    if (solved.Awards.find(award) != std::string::npos) sharing.insert(award);
  EXPECT_EQ(sharing.size(), 2u) << solved.Awards;
  // Any bidder that gets some must get at least 150 of money: bidder 3 gets nothing rather than
  // a small share; without the flag every bidder must get it.
  solved = Solve(R"(<op:constraint constrainttypeid="2" amounttype="min" amount="150" units="money" applyawardedbidders="1"/>)");
  EXPECT_EQ(solved.Awards, "E1>1=100 E2>2=100") << LastModel;
  solved = Solve(R"(<op:constraint constrainttypeid="2" amounttype="min" amount="150" units="money"/>)");
  EXPECT_EQ(solved.Status, "1");
  EXPECT_NE(solved.Awards.find(">3="), std::string::npos) << solved.Awards;
}

// A custom constraint's sheets come from users: reading or writing a local file stops the run
// before anything is solved, and no file is written.
TEST_F(ConstraintAward, ACustomConstraintThatReadsOrWritesALocalFileIsRefused) {
  const std::string written = Globals.Folder + "written.txt";
  const std::string sheets[] = {
      "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'><xsl:output method='text'/>"
      "<xsl:template match='/'>s.t. X: <xsl:value-of select=\"document('/etc/passwd')\"/>;</xsl:template></xsl:stylesheet>",
      "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' xmlns:exsl='http://exslt.org/common' "
      "extension-element-prefixes='exsl'><xsl:output method='text'/><xsl:template match='/'><exsl:document href='" + written +
          "' method='text'>owned</exsl:document></xsl:template></xsl:stylesheet>",
  };
  for (const std::string& sheet : sheets) {
    SCOPED_TRACE(sheet);
    TBidOptimizationHandler handler;
    handler.Folder = Globals.Folder;
    const TXMLNode rule = LoadXML("<op:constraint xmlns:op='quarnel-optimization-1.0' constrainttypeid='0' name='Sneaky'/>");
    rule.SetAttribute("constraintxsl", sheet);
    std::string scenario = ScenarioXml(std::string("<op:constraints>") + rule.Xml() + "</op:constraints>");
    EXPECT_ANY_THROW(handler.RunScenario(SmallModel, scenario));
    EXPECT_TRUE(handler.ResultText.empty());
    EXPECT_FALSE(std::filesystem::exists(written));
  }
}

// The stand-in's sample scenario: at most two bidders, and 30 percent of the cost to Bids Inc.
TEST_F(ConstraintAward, TheSampleScenarioWithAnExclusionAndAnAllocationSolves) {
  TBidOptimizationHandler handler;
  handler.Folder = Globals.Folder;
  handler.RunScenario(SampleModel(), SampleConstrainedScenario());
  const TXMLNode solution = LoadXML(handler.ResultText);
  ASSERT_EQ(solution.GetAttribute("status"), "1") << handler.ModelText;
  std::map<std::string, double> cost;
  double total = 0;
  for (TXMLNode award = solution.FirstChild(); award; award = award.NextSibling()) {
    if (award.NodeType() != NODE_ELEMENT || award.BaseName() != "award") continue;
    const double amount = static_cast<double>(XmlStrToFloat(award.GetAttribute("bidamount")) *
                                              XmlStrToFloat(award.GetAttribute("quantity")));
    cost[award.GetAttribute("eventattendeeid")] += amount;
    total += amount;
  }
  EXPECT_LE(cost.size(), 2u);
  EXPECT_GE(cost["501"] / total, 0.25 - 1e-9);
  EXPECT_GT(XmlStrToFloat(solution.GetAttribute("objectivevalue")), SampleAwardsCost);
}

}  // namespace
