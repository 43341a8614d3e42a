// Scenario solving: the sample model solved locally end to end, and the service's solver driven
// through the stand-in (waits, progress, stopping, the infeasible and error answers).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"
#include "client/optimization/UnitBidOptimizationHandler.h"
#include "platform/rtl/Exceptions.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/optimization/ScenarioTestSupport.h"

using namespace scenario_test;

namespace {

// Runs scenarios through TBidOptimizationHandler with the local solver and with the service's
// solver, and checks the op:solution document it leaves in ResultText. Both fixtures hold a
// TScenarioGlobals, which sets the process-wide solver choice and style sheet folder and puts them
// back, so a test may switch solvers midway. The service fixture replaces the handler's Wait with
// a recorder, so polling takes no real time, and reads back the requests received to check the
// order of commands. A refused or failed run must leave ResultText empty, while a stopped one
// still yields a result.
TXMLNode Solution(const TBidOptimizationHandler& handler) {
  const TXMLNode solution = LoadXML(handler.ResultText);
  EXPECT_EQ(solution.NodeName(), "op:solution");
  return solution;
}

TEST(ScenarioSolving, StatusChecksWaitLongerAsPollingGoesOn) {
  // The pairs sit on both sides of each step: checks 5 and 6, 20 and 21, and 40 and 41 are
  // neighbours with different waits. Check 500 shows that the wait stays at 30 seconds.
  const std::pair<int, int> waits[] = {{1, 2000}, {5, 2000}, {6, 5000}, {20, 5000}, {21, 10000}, {40, 10000}, {41, 30000}, {500, 30000}};
  for (const auto& [check, ms] : waits) EXPECT_EQ(StatusCheckWaitMs(check), ms) << check;
}

TEST(ScenarioSolving, OnlyTheLpsolveSwitchChoosesTheLocalSolver) {
  // The choice is process-wide and no fixture restores it here, so it is saved by hand and put
  // back at the end.
  const uint8_t saved = SolverChoice();
  SetSolverChoice(SolverChoiceService);
  // Neither the bare word without its slash nor a longer switch that merely begins with the right
  // letters may count. The second call shows that letter case does not matter.
  ApplySolverChoiceArguments({"/debugxml", "lpsolve", "/lpsolver"});
  EXPECT_EQ(SolverChoice(), SolverChoiceService);
  ApplySolverChoiceArguments({"/debugxml", "/LPSolve"});
  EXPECT_EQ(SolverChoice(), SolverChoiceLocal);
  SetSolverChoice(saved);
}

class LocalScenario : public ::testing::Test {
protected:
  // GoogleTest builds a new fixture object for each test, so the choice is set again before every
  // test and restored after it, even when the test changed it.
  TScenarioGlobals Globals{SolverChoiceLocal};
};

TEST_F(LocalScenario, TheSampleModelIsAwardedToTheCheapestBidders) {
  TBidOptimizationHandler handler;
  handler.Folder = Globals.Folder;
  handler.RunScenario(SampleModel(), ScenarioXml("<op:excludeitems/>"));
  const TXMLNode solution = Solution(handler);
  EXPECT_EQ(solution.GetAttribute("solver"), "LPSolve");
  EXPECT_EQ(solution.GetAttribute("status"), "1");
  EXPECT_NEAR(XmlStrToFloat(solution.GetAttribute("objectivevalue")), SampleAwardsCost, 1e-6);
  EXPECT_EQ(Awards(solution), SampleAwards);
  // Matching on local-name() finds the award without the op prefix being registered for selections
  // on this node.
  const TXMLNode award = solution.SelectSingleNode("*[local-name()='award'][@boitemgroupitemid='502']");
  EXPECT_EQ(award.GetAttribute("bidamount"), "14.3275");
  EXPECT_FALSE(award.HasAttribute("freightbidamount"));
  EXPECT_GE(XmlStrToFloat(solution.GetAttribute("totaltime")), 0);
  // The node keeps the solution too.
  EXPECT_TRUE(handler.ScenarioNode.SelectSingleNode("op:solution/op:award"));
  // Pins one row of the price table under its bidder header. The lowest figure, 598.4, stands
  // under B501, which agrees with the expected award 501>501=700. The CRLF line ends are part of
  // the match.
  EXPECT_NE(handler.ModelText.find(" B501 B503 B504 B506 :=\r\n I501 598.4 604.1 1456 1456\r\n"), std::string::npos);
}

TEST_F(LocalScenario, ExclusionsAndAdjustmentsChangeTheAwards) {
  // Bidder 504 is 10 percent dearer on entry 503 and entry 505 is left out.
  TBidOptimizationHandler handler;
  handler.RunScenario(SampleModel(),
                      ScenarioXml("<op:excludeitems><op:excludeitem boitemgroupitemid=\"505\"/></op:excludeitems>"
                                  "<op:adjustments><op:adjustment boitemgroupitemid=\"503\" eventattendeeid=\"504\" "
                                  "units=\"percent\" amount=\"10\"/></op:adjustments>"));
  const TXMLNode solution = Solution(handler);
  // Against SampleAwards, entry 503 moves from bidder 504 to bidder 501 with the same quantity of
  // 500, entry 505 disappears, and all other awards stay as they were.
  EXPECT_EQ(Awards(solution), std::string("501>501=700 502>503=30000 503>501=500 504>503=18000 ") + SampleAwardsPlantEast);
}

// A constraint of a type the installed model builder does not know: a scenario that holds one
// ends with an error naming it, never with a result.
TEST_F(LocalScenario, AScenarioWithAConstraintTheModelDoesNotHoldIsRefused) {
  // Running without a solver as well shows that the refusal comes from building the model and not
  // from solving it.
  for (const uint8_t choice : {SolverChoiceLocal, SolverChoiceNone}) {
    SetSolverChoice(choice);
    TBidOptimizationHandler handler;
    handler.Folder = Globals.Folder;
    try {
      handler.RunScenario(SampleModel(), ScenarioXml("<op:constraints><op:constraint constraintid=\"Q\" constrainttypeid=\"4\" "
                                                     "name=\"Quality first\"/></op:constraints>"));
      // ADD_FAILURE does not leave the test, so the second solver choice is still tried when the
      // first one wrongly yields a result.
      ADD_FAILURE() << "solved: " << handler.ResultText;
    } catch (const EXMLError& error) {
      EXPECT_EQ(std::string(error.what()), "The constraint \"Quality first\" is of type 4 (unknown), which the "
                                           "installed model builder does not model.");
    }
    EXPECT_TRUE(handler.ResultText.empty());
  }
}

TEST_F(LocalScenario, AStopFromTheProgressEventEndsTheSolveAsStopped) {
  TBidOptimizationHandler handler;
  int reports = 0;
  // The answer travels back through the go reference. Clearing it on the first report asks for the
  // stop before an objective value other than 0 has been seen.
  handler.OnProgress = [&](TScenarioProgress* progress, bool& go) {
    EXPECT_EQ(progress->ObjectiveValue, 0);
    ++reports;
    go = false;
  };
  handler.RunScenario(SampleModel(), ScenarioXml(""));
  // The number of reports is not fixed, but without at least one the stop was never asked for and
  // the status below would prove nothing.
  ASSERT_GT(reports, 0);
  EXPECT_EQ(Solution(handler).GetAttribute("status"), "7");
}

TEST_F(LocalScenario, WithoutSolverTheModelIsBuiltAndTheResultEmpty) {
  SetSolverChoice(SolverChoiceNone);
  TBidOptimizationHandler handler;
  handler.RunScenario(SampleModel(), ScenarioXml(""));
  EXPECT_TRUE(handler.ResultText.empty());
  // The model text is still produced when nothing solves it, so callers can read ModelText even
  // though ResultText is empty.
  EXPECT_NE(handler.ModelText.find("598.4\r\n604.1\r\n1456\r\n"), std::string::npos);
}

TEST_F(LocalScenario, SolverResultsBecomeAwardsVariablesAndInfeasibility) {
  TBidOptimizationHandler handler;
  // This run leaves a solution of its own in the scenario node. The WriteSolution call that
  // follows must replace it, which the count of one op:solution at the end checks.
  handler.RunScenario(SampleModel(), ScenarioXml(""));
  // Only a name with a usable entry and bidder becomes an award: AVolumeAwarded[I501,B503] with
  // value 7 reads as 501>503=7. I999, the bare B and the empty brackets must be passed over
  // without an error.
  handler.WriteSolution(
      "<solution status=\"3\" objectivevalue=\"0\" executionseconds=\"0.5\">"
      "<variable name=\"AVolumeAwarded[I501,B503]\" value=\"7\"/>"
      "<variable name=\"AVolumeAwarded[I999,B503]\" value=\"1\"/><variable name=\"AVolumeAwarded[I501,B]\" value=\"1\"/>"
      "<variable name=\"AVolumeAwarded[]\" value=\"1\"/>"
      "<infeasibility><variable name=\"x\" upperboundinfeasible=\"1\"/><constraint name=\"Demand\" infeasible=\"1\"/></infeasibility>"
      "<variable name=\"Total\" value=\"3\"/></solution>");
  const TXMLNode solution = Solution(handler);
  EXPECT_EQ(solution.GetAttribute("status"), "3");
  EXPECT_EQ(solution.GetAttribute("solvertime"), "0.5");
  EXPECT_EQ(Awards(solution), "501>503=7");
  EnsureSelectionNamespace(solution, "op", "xmlns:op='quarnel-optimization-1.0'");
  EXPECT_TRUE(solution.SelectSingleNode("op:infeasibility/op:variable[@name='x'][@upperboundinfeasible='1']"));
  EXPECT_TRUE(solution.SelectSingleNode("op:infeasibility/op:constraint[@name='Demand']"));
  std::string variables;
  for (const TXMLNode& variable : solution.SelectNodes("op:variables/op:variable")) variables += variable.GetAttribute("name") + " ";
  // The variable x is listed here as well as under op:infeasibility. The AVolumeAwarded names are
  // not listed, not even those that gave no award.
  EXPECT_EQ(variables, "x Total ");
  EXPECT_EQ(handler.ScenarioNode.SelectNodes("op:solution").Length(), 1);
}

// ---- The service's solver ----------------------------------------------------------------------

class ServiceScenario : public ::testing::Test, public permission_test::TSignedInWorld {
protected:
  TBidOptimizationHandler Handler;
  std::vector<int> Waits;
  TScenarioGlobals Globals{SolverChoiceService};

  void SetUp() override {
    // Notes the requested time and returns at once, so the tests can check long waits without
    // sleeping.
    Handler.Wait = [this](int ms, const std::atomic<bool>&) { Waits.push_back(ms); };
  }
  // The local names of the solver commands the stand-in received.
  std::vector<std::string> Commands() const {
    std::vector<std::string> names;
    for (const std::string& request : RequestsOf("solverequest")) {
      const TXMLNode root = LoadXML(request);
      // The packed model is a CDATA sibling of the solvemodel element, so only element nodes are
      // counted as commands.
      for (TXMLNode child = root.FirstChild(); child; child = child.NextSibling())
        if (child.NodeType() == NODE_ELEMENT) names.push_back(child.BaseName());
    }
    return names;
  }
  void Run(const std::string& scenarioName = "Base case") { Handler.RunScenario(SampleModel(), ScenarioXml("", scenarioName)); }
};

TEST_F(ServiceScenario, TheModelTravelsPackedAndTheResultComesBackAsAwards) {
  std::vector<TScenarioProgress> reports;
  // Each report is copied, because the pointer belongs to the handler and the values are checked
  // only after the run.
  Handler.OnProgress = [&](TScenarioProgress* progress, bool&) { reports.push_back(*progress); };
  {
    // Progress numbers are XML numbers whatever the user's locale.
    TFormatSettings comma = FormatSettings();
    comma.DecimalSeparator = ',';
    comma.ThousandSeparator = '.';
    TFormatSettingsScope scope(comma);
    Run();
  }
  EXPECT_EQ(Commands(), (std::vector<std::string>{"solvemodel", "checkmodel", "checkmodel", "checkmodel", "closemodel"}));
  // One wait comes before each check, so three checkmodel commands go with three waits. Only two
  // progress reports are expected from those three checks.
  EXPECT_EQ(Waits, (std::vector<int>{2000, 2000, 2000}));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_FALSE(reports[0].FeasibleSolutionFound);
  EXPECT_TRUE(reports[1].FeasibleSolutionFound);
  // These values have exact binary forms, so they can be compared without a tolerance.
  EXPECT_EQ(reports[1].ObjectiveValue, 1234567.5L);
  EXPECT_EQ(reports[1].RelaxedObjectiveValue, 1200000.25L);
  EXPECT_EQ(reports[1].ExecutionSeconds, 2.5L);

  // The model went enciphered and compressed, with the options of the model.
  const TXMLNode solve = LoadXML(RequestsOf("solverequest").front());
  const TXMLNode command = solve.FirstChild();
  EXPECT_EQ(command.GetAttribute("format"), "ampl");
  EXPECT_EQ(command.GetAttribute("asynchronous"), "true");
  EXPECT_EQ(command.GetAttribute("probing"), "1");
  EXPECT_EQ(command.GetAttribute("integralitytolerance"), "0.00001");
  ASSERT_EQ(command.NextSibling().NodeType(), NODE_CDATA_SECTION);
  // Unpacking runs in reverse of packing: the text is deciphered first and expanded second. The
  // result must equal ModelText to the byte.
  EXPECT_EQ(ExpandString(DecryptText(command.NextSibling().NodeValue(), true), true), Handler.ModelText);

  const TXMLNode solution = Solution(Handler);
  EXPECT_EQ(solution.GetAttribute("solver"), "CPLEX");
  EXPECT_EQ(solution.GetAttribute("status"), "1") << solution.Xml();
  // The stand-in solved the model it was sent, with lp_solve.
  EXPECT_GE(XmlStrToFloat(solution.GetAttribute("solvertime")), 0);
  EXPECT_NEAR(XmlStrToFloat(solution.GetAttribute("objectivevalue")), SampleAwardsCost, 1e-6);
  EXPECT_EQ(Awards(solution), SampleAwards);
}

TEST_F(ServiceScenario, ALongSolveWaitsLongerBetweenChecks) {
  Run("standin-slow");
  // The 42 waits are 5 of 2 seconds, 15 of 5, 20 of 10 and 2 of 30. The vector counts from 0, so
  // Waits[5] belongs to check 6 and Waits[40] to check 41.
  ASSERT_EQ(Waits.size(), 42u);
  EXPECT_EQ(Waits[0], 2000);
  EXPECT_EQ(Waits[4], 2000);
  EXPECT_EQ(Waits[5], 5000);
  EXPECT_EQ(Waits[20], 10000);
  EXPECT_EQ(Waits[40], 30000);
  EXPECT_EQ(Awards(Solution(Handler)), SampleAwards);
}

TEST_F(ServiceScenario, AStopCancelsTheModelThenClosesIt) {
  struct TCase {
    const char* Name;
    bool FromProgress;
  } cases[] = {{"stop requested while waiting", false}, {"progress answers Continue false", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both cases share one fixture, so the requests and waits of the first must be cleared or they
    // would be counted in the second.
    Service->ClearRequests();
    Waits.clear();
    if (c.FromProgress) {
      Handler.OnProgress = [](TScenarioProgress*, bool& go) { go = false; };
    } else {
      Handler.OnProgress = nullptr;
      Handler.Wait = [this](int ms, const std::atomic<bool>&) {
        Waits.push_back(ms);
        // The stop arrives during the second wait. The check that follows this wait is still sent,
        // hence two checkmodel commands before cancelmodel.
        if (Waits.size() == 2) Handler.RequestStop();
      };
    }
    // The second case also shows that the stop requested in the first does not linger, since its
    // model is sent and checked again. Its own stop comes after one check, before the Wait left
    // from the first case could count to 2.
    Run();
    const std::vector<std::string> expected =
        c.FromProgress ? std::vector<std::string>{"solvemodel", "checkmodel", "cancelmodel", "closemodel"}
                       : std::vector<std::string>{"solvemodel", "checkmodel", "checkmodel", "cancelmodel", "closemodel"};
    EXPECT_EQ(Commands(), expected);
    EXPECT_FALSE(Handler.ResultText.empty());
  }
}

TEST_F(ServiceScenario, Error1217ReadsAsInfeasible) {
  Run("standin-infeasible");
  const TXMLNode solution = Solution(Handler);
  // Status 3 is the same status an infeasible result carries in the local tests, so readers need
  // not tell the two apart. The message with the number is kept in the error attribute.
  EXPECT_EQ(solution.GetAttribute("status"), "3");
  EXPECT_NE(solution.GetAttribute("error").find("1217"), std::string::npos);
}

TEST_F(ServiceScenario, AnErrorAnswerEndsTheJobWithoutClosingTheModel) {
  try {
    Run("standin-error");
    FAIL() << "no error";
  } catch (const EQuarnelError& error) {
    EXPECT_STREQ(error.what(), "The solver stopped: out of memory.");
  }
  // No closemodel follows the error answer, unlike after a finished or cancelled solve.
  EXPECT_EQ(Commands(), (std::vector<std::string>{"solvemodel", "checkmodel", "checkmodel"}));
  EXPECT_TRUE(Handler.ResultText.empty());
}

TEST_F(ServiceScenario, AModelTheSheetsRefuseIsNeverSent) {
  EXPECT_THROW(Handler.RunScenario(SampleModel(), ScenarioXml("<op:constraints><op:constraint constrainttypeid=\"4\" "
                                                              "name=\"Volume discount\"/></op:constraints>")),
               EXMLError);
  // The model is built in full before the first command goes out, so a refusal leaves nothing on
  // the service to cancel or close.
  EXPECT_TRUE(Commands().empty());
  EXPECT_TRUE(Handler.ResultText.empty());
}

TEST_F(ServiceScenario, WithoutSolverNothingIsSent) {
  SetSolverChoice(SolverChoiceNone);
  Run();
  EXPECT_TRUE(Handler.ResultText.empty());
  EXPECT_TRUE(Commands().empty());
}

}  // namespace
