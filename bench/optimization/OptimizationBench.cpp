// A 30 x 100 award model in MathProg (100 entries to 30 bidders, each bidder with a capacity)
// solved through TLPSolverHandler: LoadModelText, Execute, GetSolutionXml.
// The anchor in the same run is the same translator and solver by hand: glpsol writes the text
// as free MPS, lp_solve reads that file and solves it with the same options. Goal: at most
// 1.05x the anchor.
// The scenario job on a model document of the same size and prices (model builder, style sheets,
// translator, solver, solution), against the anchor on the MathProg text the job builds. Goal: at
// most 2x that anchor.
// The same job through the scenario queue on its own thread, with progress going to a busy main
// loop (one that looks at posted work every 2 ms), against the job run on a thread without
// progress while the main loop is equally busy. Goal: the round trips of the abort callback to
// the main thread cost at most 5 % of the run.
#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <lpsolve/lp_lib.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/optimization/UnitBidOptimizationHandler.h"
#include "client/optimization/UnitBidOptimizationScenarioQueue.h"
#include "client/optimization/UnitLPSolverHandler.h"
#include "client/optimization/UnitMathProgTranslator.h"
#include "platform/os/Folders.h"
#include "platform/os/Process.h"
#include "tests/TestPaths.h"

namespace {

constexpr int Entries = 100;
constexpr int Bidders = 30;

std::string AwardModel() {
  std::ostringstream model;
  model << "set E := 1.." << Entries << ";\nset B := 1.." << Bidders << ";\n"
        << "param price{E, B};\nparam capacity{B};\n"
        << "var x{E, B} binary;\n"
        << "minimize cost: sum{e in E, b in B} price[e, b] * x[e, b];\n"
        << "s.t. one{e in E}: sum{b in B} x[e, b] = 1;\n"
        << "s.t. cap{b in B}: sum{e in E} x[e, b] <= capacity[b];\n"
        << "data;\nparam price :";
  for (int b = 1; b <= Bidders; ++b) model << " " << b;
  model << " :=\n";
  unsigned seed = 12345;
  for (int e = 1; e <= Entries; ++e) {
    model << e;
    for (int b = 1; b <= Bidders; ++b) {
      seed = seed * 1103515245u + 12345u;
      model << " " << 100 + (seed >> 16) % 400;
    }
    model << "\n";
  }
  model << ";\nparam capacity :=";
  for (int b = 1; b <= Bidders; ++b) model << " " << b << " " << 2 + b % 4;
  model << ";\nend;\n";
  return model.str();
}

// The bid price of entry e (1-based) by bidder b, as the award model above has it.
std::vector<std::vector<int>> Prices(int entries = Entries, int bidders = Bidders) {
  std::vector<std::vector<int>> prices(entries + 1, std::vector<int>(bidders + 1));
  unsigned seed = 12345;
  for (int e = 1; e <= entries; ++e)
    for (int b = 1; b <= bidders; ++b) {
      seed = seed * 1103515245u + 12345u;
      prices[e][b] = 100 + (seed >> 16) % 400;
    }
  return prices;
}

// The same prices as a model document: one item and one entry of one unit per row, every
// bidder bidding on every item.
std::string ScenarioModel(int entries = Entries, int bidders = Bidders) {
  const std::vector<std::vector<int>> prices = Prices(entries, bidders);
  std::ostringstream model;
  model << "<op:event xmlns:op=\"quarnel-optimization-1.0\" internaleventid=\"1\" bomodeltypeid=\"0\"><op:items>";
  for (int e = 1; e <= entries; ++e) model << "<op:item boitemid=\"" << e << "\"/>";
  model << "</op:items><op:itemgroups><op:itemgroup boitemgroupid=\"1\">";
  for (int e = 1; e <= entries; ++e)
    model << "<op:itemgroupitem boitemgroupitemid=\"" << e << "\" boitemgroupid=\"1\" boitemid=\"" << e << "\" quantity=\"1\"/>";
  model << "</op:itemgroup></op:itemgroups><op:attendees>";
  for (int b = 1; b <= bidders; ++b) model << "<op:attendee eventattendeeid=\"" << b << "\" isqualifiedbidder=\"1\"/>";
  model << "</op:attendees><op:bids>";
  for (int b = 1; b <= bidders; ++b) {
    model << "<op:bid eventattendeeid=\"" << b << "\">";
    for (int e = 1; e <= entries; ++e) model << "<op:biditem boitemid=\"" << e << "\" bidamount=\"" << prices[e][b] << "\"/>";
    model << "</op:bid>";
  }
  model << "</op:bids></op:event>";
  return model.str();
}

constexpr const char* Scenario =
    "<qn:scenario xmlns:qn=\"quarnel-node-2.2\" xmlns:op=\"quarnel-optimization-1.0\" boscenarioid=\"1\">"
    "<op:scenario boscenarioid=\"1\"/></qn:scenario>";

void UseSourceStylesheets() {
  GXslRootFolder = SourceDir() + "/xslroot/en/";
  GDebugXml = true;
  SetSolverChoice(SolverChoiceLocal);
}

void __WINAPI Quiet(lprec*, void*, char*) {}

// The translator runs as a child process, which the benchmark's CPU time leaves out: its CPU
// time per iteration is reported as child_cpu_ms.
double ChildCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct TChildCpu {
  benchmark::State& State;
  double Start = ChildCpuSeconds();
  ~TChildCpu() {
    State.counters["child_cpu_ms"] =
        benchmark::Counter((ChildCpuSeconds() - Start) * 1e3, benchmark::Counter::kAvgIterations);
  }
};

// A solved award: the objective and every entry's bidder (1-based; 0: none, -1: more than one).
struct TAward {
  double Objective = 0;
  std::vector<int> BidderOf;
  bool operator==(const TAward&) const = default;
};

// "x[e,b]" or "x_e_b"-style names as glpsol writes them: the two numbers in order.
bool EntryAndBidder(const std::string& name, int& e, int& b) {
  return std::sscanf(name.c_str(), "%*[^0-9]%d%*[^0-9]%d", &e, &b) == 2;
}

void Assign(TAward& award, int e, int b) {
  if (e < 1 || e >= static_cast<int>(award.BidderOf.size())) return;
  int& slot = award.BidderOf[static_cast<size_t>(e)];
  slot = slot == 0 ? b : -1;
}

// The anchors run glpsol themselves (posix_spawn, its output to /dev/null: the product's
// translator writes its terminal output to a file nobody reads) in a folder of their own.
int RunQuiet(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct TAnchorFolder {
  std::string Folder;
  std::string ModelFile;
  explicit TAnchorFolder(const std::string& model) {
    std::string pattern = (std::filesystem::temp_directory_path() / "optimization-anchor-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    Folder = pattern + "/";
    ModelFile = Folder + "model.mod";
    std::ofstream(ModelFile, std::ios::binary) << model;
  }
  ~TAnchorFolder() { std::filesystem::remove_all(Folder); }
  TAnchorFolder(const TAnchorFolder&) = delete;
  TAnchorFolder& operator=(const TAnchorFolder&) = delete;
};

constexpr const char* Glpsol = "/usr/bin/glpsol";

// The toolchain by hand: glpsol writes free MPS, lp_solve reads and solves it with the product's
// scaling, at NORMAL verbosity as the product solves while its debug log is unread, and printing
// nothing.
struct TAnchorRun : TAnchorFolder {
  int Run = 0;
  using TAnchorFolder::TAnchorFolder;

  // The solved model (deleted by the caller).
  lprec* Solve() {
    const std::string mps = Folder + "model" + std::to_string(Run++) + ".mps";
    if (RunQuiet({Glpsol, "--check", "--wfreemps", mps, "-m", ModelFile}) != 0) return nullptr;
    lprec* lp = read_freeMPS(const_cast<char*>(mps.c_str()), CRITICAL);
    std::filesystem::remove(mps);
    if (!lp) return nullptr;
    put_logfunc(lp, Quiet, nullptr);
    set_outputfile(lp, const_cast<char*>(""));
    set_verbose(lp, NORMAL);
    set_scaling(lp, (get_scaling(lp) & ~7) | SCALE_MEAN);
    solve(lp);
    return lp;
  }

  TAward SolveAward(int entries) {
    TAward award;
    award.BidderOf.assign(static_cast<size_t>(entries) + 1, 0);
    lprec* lp = Solve();
    if (!lp) return award;
    award.Objective = get_objective(lp);
    const int columns = get_Ncolumns(lp);
    std::vector<double> values(static_cast<size_t>(columns));
    get_variables(lp, values.data());
    for (int c = 1; c <= columns; ++c) {
      int e = 0, b = 0;
      if (values[static_cast<size_t>(c - 1)] > 0.5 && EntryAndBidder(get_col_name(lp, c), e, b)) Assign(award, e, b);
    }
    delete_lp(lp);
    return award;
  }
};

// glpsol alone: it reads the same MathProg text and solves it with GLPK's own solver.
struct TGlpsolRun : TAnchorFolder {
  using TAnchorFolder::TAnchorFolder;
  bool Solve() { return RunQuiet({Glpsol, "-m", ModelFile}) == 0; }
  // The objective of glpsol's solution report ("Objective:  cost = 58889 (MINimum)"); NaN if none.
  double Objective() {
    const std::string report = Folder + "report.txt";
    if (RunQuiet({Glpsol, "-m", ModelFile, "-o", report}) != 0) return std::nan("");
    std::ifstream in(report);
    std::string line;
    while (std::getline(in, line)) {
      const size_t at = line.find("Objective:");
      const size_t equals = line.find('=', at);
      if (at != std::string::npos && equals != std::string::npos) return std::strtod(line.c_str() + equals + 1, nullptr);
    }
    return std::nan("");
  }
};

std::string Attribute(xmlNodePtr node, const char* name) {
  xmlChar* value = xmlGetProp(node, BAD_CAST name);
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

template <class Visit>
void EachElement(xmlNodePtr node, Visit visit) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    visit(node);
    EachElement(node->children, visit);
  }
}

// The handler's solution document read with libxml2: "solution" with "variable" children.
TAward AwardOfSolutionXml(const std::string& xml, int entries) {
  TAward award;
  award.BidderOf.assign(static_cast<size_t>(entries) + 1, 0);
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
  if (!doc) return award;
  EachElement(xmlDocGetRootElement(doc), [&](xmlNodePtr node) {
    const std::string name = reinterpret_cast<const char*>(node->name);
    int e = 0, b = 0;
    if (name == "solution") award.Objective = std::stod(Attribute(node, "objectivevalue"));
    else if (name == "variable" && std::stod(Attribute(node, "value")) > 0.5 && EntryAndBidder(Attribute(node, "name"), e, b))
      Assign(award, e, b);
  });
  xmlFreeDoc(doc);
  return award;
}

// The scenario job's solution in its scenario: the objective and its awards (item group item id
// and attendee id are the entry and bidder numbers of ScenarioModel). Each award's amount must be
// the bidder's price for that entry, and the amounts must add up to the objective.
TAward AwardOfScenario(const std::string& xml, int entries, int bidders, std::string& error) {
  TAward award;
  award.BidderOf.assign(static_cast<size_t>(entries) + 1, 0);
  const std::vector<std::vector<int>> prices = Prices(entries, bidders);
  double total = 0;
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
  if (!doc) {
    error = "the scenario does not parse";
    return award;
  }
  EachElement(xmlDocGetRootElement(doc), [&](xmlNodePtr node) {
    const std::string name = reinterpret_cast<const char*>(node->name);
    if (name == "solution" && !Attribute(node, "objectivevalue").empty())
      award.Objective = std::stod(Attribute(node, "objectivevalue"));
    if (name != "award") return;
    const int e = std::stoi(Attribute(node, "boitemgroupitemid"));
    const int b = std::stoi(Attribute(node, "eventattendeeid"));
    const double amount = std::stod(Attribute(node, "bidamount"));
    const double quantity = std::stod(Attribute(node, "quantity"));
    if (e < 1 || e > entries || b < 1 || b > bidders || amount != prices[e][b]) error = "an award's amount is not its price";
    total += amount * quantity;
    Assign(award, e, b);
  });
  xmlFreeDoc(doc);
  if (total != award.Objective) error = "the awards do not add up to the objective";
  return award;
}

bool EveryEntryAwardedOnce(const TAward& award) {
  for (size_t e = 1; e < award.BidderOf.size(); ++e)
    if (award.BidderOf[e] <= 0) return false;
  return true;
}

void RunAnchor(benchmark::State& state, const std::string& model) {
  TAnchorRun anchor(model);
  TChildCpu childCpu{state};
  for (auto _ : state) {
    lprec* lp = anchor.Solve();
    benchmark::DoNotOptimize(get_objective(lp));
    delete_lp(lp);
  }
}

// Before timing: the scenario job and the anchor on the text it builds award every entry once to
// the same bidders at the same objective.
bool CheckScenario(benchmark::State& state, TBidOptimizationHandler& handler, int entries, int bidders) {
  std::string error;
  const TAward job = AwardOfScenario(handler.ScenarioNode.Xml(), entries, bidders, error);
  TAnchorRun anchor(handler.ModelText);
  const TAward bare = anchor.SolveAward(entries);
  TGlpsolRun glpsol(handler.ModelText);
  const double glpkObjective = glpsol.Objective();
  if (error.empty() && !EveryEntryAwardedOnce(job)) error = "the job leaves an entry unawarded or awards it twice";
  if (error.empty() && !(job == bare)) error = "the job and the toolchain anchor award differently";
  if (error.empty() && !(std::fabs(glpkObjective - job.Objective) <= 1e-6 * std::fabs(job.Objective)))
    error = "glpsol alone finds another objective";
  if (!error.empty()) state.SkipWithError(error.c_str());
  return error.empty();
}

void BM_Handler(benchmark::State& state) {
  const std::string model = AwardModel();
  {
    // Before timing: the handler and the anchor award every entry once to the same bidders at the
    // same objective.
    auto handler = CreateScenarioSolverHandler(nullptr);
    handler->LoadModelText(model, smfMathProg);
    handler->Execute();
    std::string xml;
    handler->GetSolutionXml(xml);
    const TAward solved = AwardOfSolutionXml(xml, Entries);
    TAnchorRun anchor(model);
    const TAward bare = anchor.SolveAward(Entries);
    if (!EveryEntryAwardedOnce(solved) || !(solved == bare)) {
      state.SkipWithError("the handler and the anchor award differently");
      return;
    }
  }
  TChildCpu childCpu{state};
  for (auto _ : state) {
    auto handler = CreateScenarioSolverHandler(nullptr);
    handler->LoadModelText(model, smfMathProg);
    handler->Execute();
    std::string xml;
    handler->GetSolutionXml(xml);
    benchmark::DoNotOptimize(xml);
  }
}

void BM_Anchor(benchmark::State& state) { RunAnchor(state, AwardModel()); }

void BM_ScenarioJob(benchmark::State& state) {
  UseSourceStylesheets();
  const std::string model = ScenarioModel();
  {
    TBidOptimizationHandler handler;
    handler.Folder = GetTempFolder();
    handler.RunScenario(model, Scenario);
    if (!CheckScenario(state, handler, Entries, Bidders)) return;
  }
  TChildCpu childCpu{state};
  for (auto _ : state) {
    TBidOptimizationHandler handler;
    handler.Folder = GetTempFolder();
    handler.RunScenario(model, Scenario);
    benchmark::DoNotOptimize(handler.ResultText);
  }
}

void BM_ScenarioAnchor(benchmark::State& state) {
  UseSourceStylesheets();
  TBidOptimizationHandler handler;
  handler.Folder = GetTempFolder();
  handler.RunScenario(ScenarioModel(), Scenario);
  RunAnchor(state, handler.ModelText);
}

// A main loop that is busy: it spins for 2 ms between two looks at its posted work.
template <class Condition>
void BusyMainLoop(TManualLoop& loop, Condition done) {
  while (!done()) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
    while (std::chrono::steady_clock::now() < until) {
    }
    loop.RunPending();
  }
}

void BM_QueuedJobWithProgress(benchmark::State& state) {
  UseSourceStylesheets();
  const std::string model = ScenarioModel();
  TManualLoop loop;
  TBidOptimizationScenarioQueue queue(&loop);
  queue.SetFolder(GetTempFolder());
  int ended = 0;
  int reports = 0;
  queue.OnStateChange = [&](TBidOptimizationScenarioQueue&, int, uint8_t stateChange, const std::string&) {
    if (stateChange == ScenarioJobEnded) ++ended;
  };
  queue.OnProgress = [&](TBidOptimizationScenarioQueue&, int, TScenarioProgress*, bool&) { ++reports; };
  const int job = queue.AddJob(model, Scenario);
  queue.StartNext();
  BusyMainLoop(loop, [&] { return ended == 1; });
  for (auto _ : state) {
    queue.Enqueue(job);
    queue.StartNext();
    const int target = ended + 1;
    BusyMainLoop(loop, [&] { return ended == target; });
  }
  state.counters["reports"] = benchmark::Counter(reports, benchmark::Counter::kAvgIterations);
}

void BM_ThreadJobWithoutProgress(benchmark::State& state) {
  UseSourceStylesheets();
  const std::string model = ScenarioModel();
  TManualLoop loop;
  for (auto _ : state) {
    std::atomic<bool> done{false};
    TBidOptimizationHandler handler;
    handler.Folder = GetTempFolder();
    std::thread run([&] {
      handler.RunScenario(model, Scenario);
      loop.Post([&] { done = true; });
    });
    BusyMainLoop(loop, [&] { return done.load(); });
    run.join();
    benchmark::DoNotOptimize(handler.ResultText);
  }
}

}  // namespace

// The award of a model of 5, 50 and 500 items and 20 bidders, built and solved locally (the run
// the analysis window queues), against the toolchain by hand on the model file that run builds
// (glpsol to free MPS, lp_solve) and against glpsol alone solving that file. Goal: the job at
// most 1.5x glpsol alone (CPU of the process and its children).
constexpr int LargeBidders = 20;

// The MathProg text the job builds for the size.
const std::string& LargeModelText(int entries) {
  static std::map<int, std::string> texts;
  std::string& text = texts[entries];
  if (text.empty()) {
    UseSourceStylesheets();
    TBidOptimizationHandler handler;
    handler.Folder = GetTempFolder();
    handler.RunScenario(ScenarioModel(entries, LargeBidders), Scenario);
    text = handler.ModelText;
  }
  return text;
}

bool CheckLarge(benchmark::State& state, int entries) {
  static std::map<int, bool> checked;
  const auto found = checked.find(entries);
  if (found != checked.end()) {
    if (!found->second) state.SkipWithError("the job and its anchors disagree");
    return found->second;
  }
  UseSourceStylesheets();
  TBidOptimizationHandler handler;
  handler.Folder = GetTempFolder();
  handler.RunScenario(ScenarioModel(entries, LargeBidders), Scenario);
  return checked[entries] = CheckScenario(state, handler, entries, LargeBidders);
}

void BM_LargeScenarioJob(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  if (!CheckLarge(state, entries)) return;
  UseSourceStylesheets();
  const std::string model = ScenarioModel(entries, LargeBidders);
  TChildCpu childCpu{state};
  for (auto _ : state) {
    TBidOptimizationHandler handler;
    handler.Folder = GetTempFolder();
    handler.RunScenario(model, Scenario);
    benchmark::DoNotOptimize(handler.ResultText);
  }
}

void BM_LargeScenarioAnchor(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  if (!CheckLarge(state, entries)) return;
  RunAnchor(state, LargeModelText(entries));
}

void BM_LargeScenarioGlpsol(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  if (!CheckLarge(state, entries)) return;
  TGlpsolRun glpsol(LargeModelText(entries));
  TChildCpu childCpu{state};
  for (auto _ : state)
    if (!glpsol.Solve()) state.SkipWithError("glpsol failed");
}

// The argument is the number of items.
BENCHMARK(BM_LargeScenarioGlpsol)->Arg(5)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_LargeScenarioAnchor)->Arg(5)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_LargeScenarioJob)->Arg(5)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_ThreadJobWithoutProgress)->Unit(benchmark::kMillisecond)->Repetitions(20)->ReportAggregatesOnly(true);
BENCHMARK(BM_QueuedJobWithProgress)->Unit(benchmark::kMillisecond)->Repetitions(20)->ReportAggregatesOnly(true);
BENCHMARK(BM_Anchor)->Unit(benchmark::kMillisecond)->Repetitions(20)->ReportAggregatesOnly(true);
BENCHMARK(BM_Handler)->Unit(benchmark::kMillisecond)->Repetitions(20)->ReportAggregatesOnly(true);
BENCHMARK(BM_ScenarioAnchor)->Unit(benchmark::kMillisecond)->Repetitions(20)->ReportAggregatesOnly(true);
BENCHMARK(BM_ScenarioJob)->Unit(benchmark::kMillisecond)->Repetitions(20)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
