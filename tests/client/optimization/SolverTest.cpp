// The solver layer over lp_solve: the formats and their errors, the statuses of small models,
// the solver result document, stopping, and MathProg models through the translator.

#include <gtest/gtest.h>

#include <lpsolve/lp_lib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/optimization/UnitLPSolverHandler.h"
#include "client/optimization/UnitMathProgTranslator.h"
#include "platform/os/DebugLog.h"
#include "platform/os/Folders.h"
#include "platform/os/Process.h"
#include "platform/rtl/SysUtils.h"
#include "tests/client/optimization/MathProgFileAccessCases.h"
#include "tests/client/optimization/ScenarioTestSupport.h"

namespace {

// Loads, solves and fetches in that order, since the solution document is empty until a solve has
// run. The solver stays with the caller, who can still ask it for things such as ReadMode. An
// ESolverError from the load passes straight through to the test.
std::string SolveText(TLPSolverHandler& solver, const std::string& text, int format) {
  solver.LoadModelText(text, format);
  solver.Execute();
  std::string xml;
  solver.GetSolutionXml(xml);
  return xml;
}

// The solution document's attribute, or the value of the named variable.
std::string Attribute(const std::string& xml, const std::string& name) {
  return LoadXML(xml).GetAttribute(name);
}
// The name goes through XPathStringLiteral because MathProg names such as award[3,A] hold brackets
// and a comma that XPath would otherwise read as syntax. A variable without an element gives
// "absent", which keeps a value left out of the document apart from one written as a number.
std::string Variable(const std::string& xml, const std::string& name) {
  const TXMLNode variable = LoadXML(xml).SelectSingleNode("variable[@name=" + XPathStringLiteral(name) + "]");
  return variable ? variable.GetAttribute("value") : "absent";
}

// Silences lp_solve's full verbosity for the tests and keeps what it said.
class Solver : public ::testing::Test {
protected:
  void SetUp() override {
    // The sink captures this fixture, so TearDown has to put the former sink back before the
    // fixture dies; otherwise later log output would append to a destroyed string.
    FPrevious = SetDebugLogSink([this](std::string_view text) { Log += text; });
  }
  void TearDown() override { SetDebugLogSink(std::move(FPrevious)); }
  std::string Log;

private:
  TDebugLogSink FPrevious;
};

// A small award: three entries, two bidders, each entry to exactly one bidder, bidder B at most
// two entries. B is cheaper everywhere but saves least on entry 3, which goes to A: 6 + 7 + 11.
const char* const AwardMathProg = R"(
set E := 1..3;
set B := {'A', 'B'};
param price{E, B};
var award{E, B} binary;
minimize cost: sum{e in E, b in B} price[e, b] * award[e, b];
s.t. one{e in E}: sum{b in B} award[e, b] = 1;
s.t. limitB: sum{e in E} award[e, 'B'] <= 2;
data;
param price:  A  B :=
  1  10 6
  2  12 7
  3  11 8;
end;
)";

// Letter and digit name bidder and entry, so a3 here is award[3,'A'] in the MathProg text. The
// three one rows and limitB make the same four constraints.
const char* const AwardLP = R"(/* the same award in lp_solve's LP format */
min: 10 a1 + 6 b1 + 12 a2 + 7 b2 + 11 a3 + 8 b3;
one1: a1 + b1 = 1;
one2: a2 + b2 = 1;
one3: a3 + b3 = 1;
limitB: b1 + b2 + b3 <= 2;
bin a1, b1, a2, b2, a3, b3;
)";

}  // namespace

// Without limitB, B would take everything for 6 + 7 + 8 = 21. Moving one entry to A costs 4, 5 or
// 3 more, so entry 3 moves and the optimum is 24. It is unique, which lets the test fix single
// variables as well as the objective.
TEST_F(Solver, TheSameAwardSolvesAlikeInEveryReadableFormat) {
  // The columns between INTORG and INTEND are integer, and their upper bounds of 1 make them
  // binary like those of the other two texts. The N row is the objective, so four constraint rows
  // remain.
  const std::string freeMps =
      "NAME award\nROWS\n N cost\n E one1\n E one2\n E one3\n L limitB\nCOLUMNS\n"
      " MARKER 'MARKER' 'INTORG'\n a1 cost 10 one1 1\n b1 cost 6 one1 1\n b1 limitB 1\n"
      " a2 cost 12 one2 1\n b2 cost 7 one2 1\n b2 limitB 1\n a3 cost 11 one3 1\n b3 cost 8 one3 1\n"
      " b3 limitB 1\n MARKER 'MARKER' 'INTEND'\nRHS\n RHS one1 1 one2 1\n RHS one3 1 limitB 2\n"
      "BOUNDS\n UP BND a1 1\n UP BND b1 1\n UP BND a2 1\n UP BND b2 1\n UP BND a3 1\n UP BND b3 1\nENDATA\n";
  struct TCase {
    const char* Name;
    std::string Text;
    int Format;
    // Name of the variable that gives entry 3 to bidder A, as each format spells it: LP and MPS
    // keep the written name, MathProg builds it from the subscripts, without the quotes around A.
    std::string EntryOneToA;
  } cases[] = {
      {"LP", AwardLP, smfLP, "a3"},
      {"free MPS", freeMps, smfFreeMPS, "a3"},
      {"MathProg", AwardMathProg, smfMathProg, "award[3,A]"},
      {"MathProg (format 7)", AwardMathProg, smfMathProgData, "award[3,A]"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TLPSolverHandler solver;
    const std::string xml = SolveText(solver, c.Text, c.Format);
    EXPECT_EQ(Attribute(xml, "status"), "1");
    EXPECT_EQ(Attribute(xml, "objectivevalue"), "24");
    EXPECT_EQ(Attribute(xml, "constraintcount"), "4");
    EXPECT_EQ(Variable(xml, c.EntryOneToA), "1");
    // Of the six variables three are 1 and three are 0. The document leaves the zeros out, so
    // exactly one variable per entry is listed.
    EXPECT_EQ(LoadXML(xml).SelectNodes("variable").Length(), 3) << xml;
    // The read mode groups the formats: 1 for LP, 0 for free MPS, and 2 for both MathProg numbers.
    EXPECT_EQ(solver.ReadMode(), c.Format == smfLP ? 1 : c.Format == smfFreeMPS ? 0 : 2);
  }
}

// With y = 1 the cap leaves x = 2.5 and z = 13; with y = 0 it leaves x = 3.5 and z = 12. A lost
// constant would give 8, and a lost sense would minimise to 5.
TEST_F(Solver, MathProgKeepsTheObjectivesSenseAndConstant) {
  TLPSolverHandler solver;
  const std::string xml = SolveText(solver,
                                    "var x >= 0, <= 4; var y binary;\n"
                                    "maximize z: 2 * x + 3 * y + 5;\n"
                                    "s.t. cap: x + y <= 3.5;\nend;\n",
                                    smfMathProg);
  EXPECT_EQ(Attribute(xml, "objectivevalue"), "13");  // 2 * 2.5 + 3 + 5
  EXPECT_EQ(Variable(xml, "x"), "2.5");
  EXPECT_EQ(Attribute(xml, "constraintcount"), "1");  // the objective's own row is no constraint
}

TEST_F(Solver, EachUnreadableModelFailsItsLoadClearly) {
  struct TCase {
    const char* Name;
    std::string Text;
    int Format;
    // Compared as a prefix, so a message may go on with further detail after this text.
    std::string Message;
  } cases[] = {
      {"SAV", "anything", smfSAV, "Unsupported model format: SAV"},
      {"LPFML", "anything", smfLPFML, "Error loading model"},
      {"LINDO", "anything", smfLINDO, "Error loading model"},
      {"CPLEX", "anything", smfCPLEX, "Error loading model"},
      {"broken LP", "min: 3 x +;\nc1: >= ;", smfLP, "Error loading model"},
      {"broken MPS", "NAME x\nROWS\n Q bad\n", smfFreeMPS, "Error loading model"},
      // The fault names the line of the model, not the translator's private file.
      {"MathProg syntax", "var x >= 0;\nminimize z: x +;\nend;\n", smfMathProg, "Error loading model: line 2: syntax error"},
      {"MathProg file table", "set S;\ntable t IN 'CSV' 'data.csv': S <- [s];\nend;\n", smfMathProg,
       "Error loading model: line 2: a table statement is not allowed in a model"},
      {"MathProg redirected printf", "var x >= 0;\nminimize z: x;\nprintf \"%g\", 1 > \"/tmp/x.txt\";\nend;\n",
       smfMathProg, "Error loading model: line 3: writing printf output to a file is not allowed in a model"},
      {"MathProg appended display", "param p := 1;\nvar x;\nminimize z: x;\ns.t. c: x >= p;\ndisplay p >> 'log';\nend;\n",
       smfMathProg, "Error loading model: line 5: writing display output to a file is not allowed in a model"},
      {"unknown format", "anything", 9, "Error loading model: unknown model format 9"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TLPSolverHandler solver;
    try {
      solver.LoadModelText(c.Text, c.Format);
      // Reached when the load did not throw. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "no error";
    } catch (const ESolverError& error) {
      const std::string what = error.what();
      EXPECT_EQ(what.substr(0, c.Message.size()), c.Message) << what;
      // A translator fault must not carry the path of the temporary copy to the user. The next
      // check also catches the bare file name, should the folder have been cut off.
      EXPECT_EQ(what.find(GetTempFolder()), std::string::npos) << what;
      EXPECT_EQ(what.find("model.mod"), std::string::npos) << what;
    }
  }
}

// Raising x and y together keeps x - y at 0, within c, while 2 * x + y - 3 grows without end. The
// constant does not show in the result: the objective is written as plain infinity, and no
// variables are listed.
TEST_F(Solver, AnUnboundedMathProgMaximisationRunsToPlusInfinity) {
  const std::string model = "var x >= 0;\nvar y >= 0;\nmaximize z: 2 * x + y - 3;\ns.t. c: x - y <= 4;\nend;\n";
  TLPSolverHandler solver;
  const std::string xml = SolveText(solver, model, smfMathProg);
  EXPECT_EQ(Attribute(xml, "status"), "4") << xml;
  EXPECT_EQ(Attribute(xml, "objectivevalue"), "1E30") << xml;
  EXPECT_FALSE(LoadXML(xml).SelectSingleNode("variable")) << xml;
  // The expected status is confirmed by a second verdict on the same text, so that the test does
  // not rest on the handler alone.
  EXPECT_EQ(scenario_test::GlpsolVerdict(model), "unbounded");
}

TEST_F(Solver, AModelMayWriteOnlyToTheRunsOwnOutputFile) {
  const std::string folder = MakePrivateTempSubfolder("OUT");
  const std::string own = folder + "run.txt";
  // The second printf has two > signs: the one inside the braces is a comparison in the indexing
  // condition, the one after the arguments is the redirection. The check has to tell them apart
  // and accept the statement because its target is the run's own file.
  const std::string model = "param p := 7;\nprintf \"%d\\n\", p > \"" + own +
                            "\";\nprintf {i in 1..2: i > 1} \"%d\", i > \"" + own +
                            "\";\nvar x >= p;\nminimize z: x;\nend;\n";
  TLPSolverHandler solver;
  // The name must be set before the load, because the load is where file access is judged and a
  // refused model throws.
  solver.SetOutputFileName(own);
  const std::string xml = SolveText(solver, model, smfMathProg);
  EXPECT_EQ(Attribute(xml, "objectivevalue"), "7");
  EXPECT_TRUE(std::filesystem::exists(own));

  // The same text fails for a solver whose output file is another one in the same folder:
  // permission belongs to the exact file, not to its folder.
  TLPSolverHandler other;
  other.SetOutputFileName(folder + "other.txt");
  EXPECT_THROW(other.LoadModelText(model, smfMathProg), ESolverError);
  std::filesystem::remove_all(folder);
}

// Statements that write a file are found by their tokens wherever they stand; texts that only
// look like them pass and solve.
TEST_F(Solver, StatementsThatTouchFilesAreRefusedWhereverTheyStand) {
  const std::string folder = MakePrivateTempSubfolder("ACC");
  const std::string watched = folder + "written.txt";
  for (const mathprog_cases::TFileAccessCase& c : mathprog_cases::FileAccessCases) {
    SCOPED_TRACE(c.What);
    const std::string model = mathprog_cases::FileAccessModel(c, watched);
    TLPSolverHandler solver;
    if (c.Refused) {
      // Refused twice, by the checker called directly and by the load, so that a load which
      // skipped the checker would show up too.
      EXPECT_THROW(CheckMathProgFileAccess(model, ""), ESolverError) << model;
      EXPECT_THROW(solver.LoadModelText(model, smfMathProg), ESolverError) << model;
    } else {
      EXPECT_NO_THROW(CheckMathProgFileAccess(model, "")) << model;
      // Each accepted case must also solve, to the objective of 2 they share; passing the check
      // alone would not show that the text is still a working model.
      EXPECT_EQ(Attribute(SolveText(solver, model, smfMathProg), "objectivevalue"), "2") << model;
    }
    // Holds for both branches: a refused model must not have written before its refusal, and an
    // accepted one merely looks as if it wrote.
    EXPECT_FALSE(std::filesystem::exists(watched)) << model;
  }
  std::filesystem::remove_all(folder);
}

TEST_F(Solver, TheTranslatorsFaultsFailTheLoadAndLeaveNoFiles) {
  // The settings are shared by the whole process and reached by reference, so a copy is kept here
  // and assigned back at the end; later tests would otherwise run one of the fake translators.
  const TMathProgTranslatorSettings saved = MathProgTranslatorSettings();
  const std::string folder = MakePrivateTempSubfolder("FAKE");
  const std::string crashing = folder + "crash.sh";
  const std::string slow = folder + "slow.sh";
  // The script prints a word and then kills itself with SIGSEGV, which is signal 11 in the
  // expected message. The word is looked for in the log at the end, showing that a crashed
  // translator's output is kept.
  WriteNewPrivateFile(crashing, "#!/bin/sh\necho translating\nkill -SEGV $$\n");
  // With exec the shell becomes the sleep itself, so ending the started process ends the wait and
  // leaves no child running.
  WriteNewPrivateFile(slow, "#!/bin/sh\nexec sleep 30\n");
  std::filesystem::permissions(crashing, std::filesystem::perms::owner_all);
  std::filesystem::permissions(slow, std::filesystem::perms::owner_all);
  struct TCase {
    const char* Name;
    std::string Program;
    int TimeLimit;
    std::string Message;
    bool Cancelled = false;
  } cases[] = {
      {"missing", folder + "none", 5, "Error loading model: Cannot start"},
      {"crash", crashing, 5, "Error loading model: the model translator ended with signal 11"},
      {"time limit", slow, 1, "Error loading model: the model translator did not finish within 1 seconds"},
      // A cancelled run does not wait for the translator's time limit.
      {"cancelled", slow, 60, "Error loading model: the model translation was cancelled", true},
  };
  // Counted once the test's own folder exists, so that folder does not upset the comparison. A
  // default-constructed directory iterator is the end of the range. Anything else adding or
  // removing entries in the temporary folder during the loop would change the count.
  const auto before = std::distance(std::filesystem::directory_iterator(GetTempFolder()), {});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    MathProgTranslatorSettings().Program = c.Program;
    MathProgTranslatorSettings().TimeLimitSeconds = c.TimeLimit;
    TLPSolverHandler solver;
    // Answers true from the first call, so the run counts as cancelled as soon as it is asked.
    if (c.Cancelled) solver.SetCancelCheck([] { return true; });
    const auto start = std::chrono::steady_clock::now();
    try {
      solver.LoadModelText(AwardMathProg, smfMathProg);
      ADD_FAILURE() << "no error";
    } catch (const ESolverError& error) {
      EXPECT_EQ(std::string(error.what()).substr(0, c.Message.size()), c.Message);
    }
    // The script sleeps 30 seconds and the limit is 60, so returning in under 30 shows that the
    // load waited for neither.
    if (c.Cancelled) EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(GetTempFolder()), {}), before);
  }
  EXPECT_NE(Log.find("translating"), std::string::npos);
  MathProgTranslatorSettings() = saved;
  std::filesystem::remove_all(folder);
}

// What lp_solve's own command says of an LP text: the status of the scale and, when optimal,
// the objective value as it prints it.
std::string LpSolveCommandVerdict(const std::string& text) {
  const std::string folder = MakePrivateTempSubfolder("LPS");
  WriteNewPrivateFile(folder + "model.lp", text);
  TProcess command;
  TProcessOptions options;
  options.NullInput = true;
  options.OutputFile = folder + "output.txt";
  std::string verdict = "not run";
  if (command.Start({"/usr/bin/lp_solve", "-S4", folder + "model.lp"}, options)) {
    // The output file is read after the command has ended; earlier it could be incomplete.
    command.WaitFor();
    std::ifstream file(folder + "output.txt");
    const std::string output((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The label is 28 characters long, which is the offset used below to cut out the rest of its
    // line. A line ending in 2.00000000 thus becomes "1 2.00000000", status first.
    const size_t value = output.find("Value of objective function:");
    if (output.find("This problem is infeasible") != std::string::npos) verdict = "3";
    else if (output.find("This problem is unbounded") != std::string::npos) verdict = "4";
    else if (value != std::string::npos) verdict = "1 " + Trim(output.substr(value + 28, output.find('\n', value) - value - 28));
    else verdict = output;
  }
  std::filesystem::remove_all(folder);
  return verdict;
}

TEST_F(Solver, StatusesOfSmallModels) {
  // A knapsack whose relaxation is fractional, so that branching finds several solutions.
  const std::string knapsack =
      "max: 5 x1 + 4 x2 + 3 x3 + 7 x4 + 6 x5 + 2 x6;\n"
      "c1: 2 x1 + 3 x2 + 1 x3 + 4 x4 + 5 x5 + 1.5 x6 <= 7.5;\n"
      "x1 <= 1; x2 <= 1; x3 <= 1; x4 <= 1; x5 <= 1; x6 <= 1;\nint x1, x2, x3, x4, x5, x6;\n";
  struct TCase {
    const char* Name;
    std::string Text;
    bool BreakAtFirst;
    std::string Status;
    std::string Objective;   // as the solver result writes it
    std::string Command;     // lp_solve's command on the same text; empty: not compared
  } cases[] = {
      {"optimal", "min: x + y;\nc1: x + y >= 2;\n", false, "1", "2", "1 2.00000000"},
      {"infeasible", "min: x;\nc1: x >= 5;\nc2: x <= 3;\nc3: y <= 10;\n", false, "3", "", "3"},
      // Unbounded: the objective runs off to the infinity of the model's own sense.
      {"unbounded maximisation", "max: x;\nc1: x >= 1;\n", false, "4", "1E30", "4"},
      {"unbounded minimisation", "min: -x - y;\nc1: x - y <= 1;\n", false, "4", "-1E30", "4"},
      {"sub-optimal at the first solution", knapsack, true, "2", "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TLPSolverHandler solver;
    solver.LoadModelText(c.Text, smfLP);
    // Set after the load, which replaces lp_solve's model, and before the solve it should
    // influence. Branch and bound then ends at its first integer solution, reported as status 2.
    if (c.BreakAtFirst) set_break_at_first(solver.Model(), TRUE);
    solver.Execute();
    std::string xml;
    solver.GetSolutionXml(xml);
    EXPECT_EQ(Attribute(xml, "status"), c.Status) << xml;
    if (!c.Objective.empty()) EXPECT_EQ(Attribute(xml, "objectivevalue"), c.Objective) << xml;
    if (!c.Command.empty()) EXPECT_EQ(LpSolveCommandVerdict(c.Text), c.Command);
    if (c.Status == "3") {
      // What could not be met: c1 or c2 (either can give way), never c3, which binds nothing.
      const TXMLNode solution = LoadXML(xml);
      EXPECT_FALSE(solution.SelectSingleNode("variable"));
      // c1 wants x at 5 or more and c2 at 3 or less, so the solver may report either one. The test
      // therefore asks for at least one flagged row and does not fix which.
      const TXMLNodeList rows = solution.SelectNodes("infeasibility/constraint[@infeasible='1']");
      EXPECT_GE(rows.Length(), 1) << xml;
      for (int i = 0; i < rows.Length(); ++i) EXPECT_NE(rows.Item(i).GetAttribute("name"), "c3") << xml;
      // Equal counts mean that the infeasibility element holds nothing besides flagged
      // constraints; rows that were met are not listed.
      EXPECT_EQ(solution.SelectNodes("infeasibility/*").Length(), rows.Length()) << xml;
    }
  }
}

// Not run and still running share 5. Codes with no place of their own on the scale, such as a
// numerical failure, become 0.
TEST(SolverStatus, LPSolveStatusesMapToTheScale) {
  const std::pair<int, uint8_t> cases[] = {{NOTRUN, 5}, {OPTIMAL, 1},   {SUBOPTIMAL, 2}, {INFEASIBLE, 3},
                                           {UNBOUNDED, 4}, {USERABORT, 7}, {TIMEOUT, 6},   {RUNNING, 5},
                                           {DEGENERATE, 0}, {NUMFAILURE, 0}, {PRESOLVED, 0}};
  for (const auto& [lpStatus, status] : cases) EXPECT_EQ(SolverStatusOfLPSolve(lpStatus), status) << lpStatus;
}

TEST_F(Solver, AStopEndsTheSolveAsStopped) {
  const std::string knapsack =
      "max: 5 x1 + 4 x2 + 3 x3 + 7 x4 + 6 x5 + 2 x6;\n"
      "c1: 2 x1 + 3 x2 + 1 x3 + 4 x4 + 5 x5 + 1.5 x6 <= 7.5;\nint x1, x2, x3, x4, x5, x6;\n";
  struct TCase {
    const char* Name;
    // True stops through the solver handed to the event and leaves the go flag alone; false clears
    // the flag and does not call Stop. Both must end in status 7.
    bool ThroughStop;
  } cases[] = {{"Stop from the progress event", true}, {"Continue answered false", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TLPSolverHandler solver;
    int calls = 0;
    solver.SetOnProgress([&](TBaseSolver& self, TSolverProgress* progress, bool& go) {
      ++calls;
      EXPECT_EQ(progress->ObjectiveValue, -1);
      if (c.ThroughStop) self.Stop();
      else go = false;
    });
    solver.LoadModelText(knapsack, smfLP);
    solver.Execute();
    std::string xml;
    solver.GetSolutionXml(xml);
    // Also proves that the expectation inside the event was really checked, since it would pass
    // unnoticed if no event came.
    EXPECT_GT(calls, 0);
    EXPECT_EQ(Attribute(xml, "status"), "7");
  }
}

TEST_F(Solver, TheSolutionDocumentWaitsForASolveAndSkipsTinyValues) {
  TLPSolverHandler solver;
  // Starts non-empty to show that asking without a result clears the caller's string instead of
  // leaving old text in it.
  std::string xml = "stale";
  solver.GetSolutionXml(xml);
  EXPECT_EQ(xml, "");
  // Maximising pushes each variable to its row's limit: a = 0.0001 is left out, b = 0.00011 is
  // kept, and c = -0.00005 is left out. The bound c >= -1 is needed because variables start at 0
  // by default, which would make c3 impossible to meet.
  solver.LoadModelText("max: a + b + c;\nc1: a <= 0.0001;\nc2: b <= 0.00011;\nc3: c <= -0.00005;\nc >= -1;\n", smfLP);
  solver.GetSolutionXml(xml);
  EXPECT_EQ(xml, "");
  solver.Execute();
  solver.GetSolutionXml(xml);
  EXPECT_EQ(Variable(xml, "a"), "absent");
  EXPECT_EQ(Variable(xml, "b"), "0.00011");
  EXPECT_EQ(Variable(xml, "c"), "absent");
  const TXMLNode root = LoadXML(xml);
  for (const char* name : {"status", "objectivevalue", "iterationcount", "constraintcount", "branchcount", "executionseconds"})
    EXPECT_TRUE(root.HasAttribute(name)) << name;
  EXPECT_GE(solver.ExecutionSeconds(), 0);
  // A new load forgets the old result.
  solver.LoadModelText("min: x;\nx >= 1;\n", smfLP);
  solver.GetSolutionXml(xml);
  EXPECT_EQ(xml, "");
}

TEST_F(Solver, TheScenarioHandlerUsesMeanScalingAndLUSOL) {
  auto handler = CreateScenarioSolverHandler(nullptr);
  // The low three bits of lp_solve's scaling mode hold the scaling type; the higher bits are
  // option flags, masked off so that they do not disturb the comparison.
  EXPECT_EQ(get_scaling(handler->Model()) & 7, SCALE_MEAN);
  EXPECT_EQ(handler->BasisFactorization(), "bfp_LUSOL");
  // Settings survive a load, which replaces lp_solve's model.
  handler->LoadModelText(AwardLP, smfLP);
  EXPECT_EQ(get_scaling(handler->Model()) & 7, SCALE_MEAN);
  EXPECT_EQ(get_verbose(handler->Model()), 6);
  handler->Execute();
  EXPECT_EQ(handler->Result().GetStatus(), ssOptimal);
}

// lp_solve's detailed levels end a solve with a sensitivity report it works out first: only a
// read debug log asks for those levels. The figures stay available to whoever asks for them.
TEST(SolverSensitivity, WorkedOutDuringTheSolveOnlyWhileTheDebugLogIsRead) {
  for (const bool read : {false, true}) {
    SCOPED_TRACE(read ? "log read" : "log unread");
    TDebugLogSink previous = SetDebugLogSink(read ? TDebugLogSink([](std::string_view) {}) : TDebugLogSink());
    // Puts the former sink back on every way out of the loop body, including the early returns of
    // the skip and the ASSERT macros. It refers to previous and is declared after it, so it is
    // destroyed first, while previous still exists.
    struct TRestore {
      TDebugLogSink& Sink;
      ~TRestore() { SetDebugLogSink(std::move(Sink)); }
    } restore{previous};
    // The log can count as read even without a sink, and then the unread case cannot be set up.
    // The skip leaves the whole test, so the read case does not run either.
    if (!read && DebugLogRead()) GTEST_SKIP() << "QUARNEL_DEBUG_LOG is set";
    auto handler = CreateScenarioSolverHandler(nullptr);
    handler->LoadModelText("max: 2x + 3y;\nc1: x + y <= 4;\nc2: x + 3y <= 6;\n", smfLP);
    handler->Execute();
    ASSERT_EQ(handler->Result().GetStatus(), ssOptimal);
    // Both rows bind at x = 3, y = 1, giving 6 + 3 = 9. The shadow prices 1.5 and 0.5 give the
    // same: 1.5 * 4 + 0.5 * 6 = 9.
    EXPECT_DOUBLE_EQ(handler->Result().GetObjectiveValue(), 9);
    // Looks into lp_solve's own structure to see whether the solve already worked out the
    // sensitivity ranges. This must come before the request below, which makes lp_solve work them
    // out if they are lacking.
    EXPECT_EQ(handler->Model()->dualsfrom != nullptr, read);
    // The level reads 6 after the solve in both cases, so an unread log leaves no lasting change
    // in the model's setting.
    EXPECT_EQ(get_verbose(handler->Model()), 6);
    REAL *duals = nullptr, *from = nullptr, *till = nullptr;
    // The pointers lead into memory that the model owns, so nothing is freed here, and they are of
    // use only while the handler lives.
    ASSERT_TRUE(get_ptr_sensitivity_rhs(handler->Model(), &duals, &from, &till));
    EXPECT_DOUBLE_EQ(duals[0], 1.5);  // c1's shadow price
  }
}

TEST(GlpkProblem, TheProblemTextReadsWithItsDefaults) {
  const TGlpkProblem problem = ParseGlpkProblem(
      "p mip max 3 3 4\nn p m\nn z z\ni 1 f\nn i 1 z\ni 2 d -2 7\nn i 2 r\nn i 3 e\n"
      "j 1 c l 0\nn j 1 a\nn j 2 b\nj 3 i u 5\nn j 3 c\na 0 0 3\na 0 1 2\na 1 1 2\na 2 1 1\na 2 3 -1\na 3 2 1\ne o f\n");
  EXPECT_TRUE(problem.Maximize);
  EXPECT_TRUE(problem.Mip);
  // Comes from the line a 0 0 3: row 0 is the objective, and column 0 in it is the constant term.
  EXPECT_EQ(problem.ObjectiveConstant, 3);
  EXPECT_EQ(problem.Rows[2].Type, 's');  // no row line: fixed at 0
  EXPECT_TRUE(problem.Columns[1].Binary);  // no column line in a MIP: binary
  EXPECT_EQ(problem.Columns[2].Type, 'u');
  EXPECT_EQ(problem.Columns[2].Kind, 'i');
  // The a lines of row 0 go to the objective and are not counted, which leaves the four
  // coefficients announced in the header.
  EXPECT_EQ(problem.Entries.size(), 4u);
  // In order: empty text, a header short of a field, a row number beyond the one declared, column
  // 0 in a constraint row, an unknown line type, and a missing end line.
  for (const char* bad : {"", "p lp min 1 1\n", "p lp min 1 1 1\ni 2 f\ne o f\n", "p lp min 1 1 1\na 1 0 3\ne o f\n",
                          "p lp min 1 1 1\nq\ne o f\n", "p lp min 1 1 1\n",
                          // counts no text could back: refused before anything is sized
                          "p lp min 1111111111 1 1\ne o f\n", "p lp min 1 2000000000 1\ne o f\n"})
    EXPECT_THROW(ParseGlpkProblem(bad), ESolverError) << bad;
}
