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

#include <lpsolve/lp_lib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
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

void BM_Handler(benchmark::State& state) {
  const std::string model = AwardModel();
  for (auto _ : state) {
    auto handler = CreateScenarioSolverHandler(nullptr);
    handler->LoadModelText(model, smfMathProg);
    handler->Execute();
    std::string xml;
    handler->GetSolutionXml(xml);
    benchmark::DoNotOptimize(xml);
  }
}

void RunAnchor(benchmark::State& state, const std::string& model) {
  const std::string folder = MakePrivateTempSubfolder("BENCH");
  const std::string modelFile = folder + "model.mod";
  WriteNewPrivateFile(modelFile, model);
  int run = 0;
  for (auto _ : state) {
    const std::string mps = folder + "model" + std::to_string(run) + ".mps";
    const std::string output = folder + "output" + std::to_string(run++) + ".txt";
    TProcess glpsol;
    TProcessOptions options;
    options.NullInput = true;
    options.OutputFile = output;
    glpsol.Start({MathProgTranslatorSettings().Program, "--check", "--wfreemps", mps, "-m", modelFile}, options);
    glpsol.WaitFor();
    lprec* lp = read_freeMPS(const_cast<char*>(mps.c_str()), CRITICAL);
    put_logfunc(lp, Quiet, nullptr);
    set_verbose(lp, 6);
    set_scaling(lp, (get_scaling(lp) & ~7) | SCALE_MEAN);
    solve(lp);
    benchmark::DoNotOptimize(get_objective(lp));
    delete_lp(lp);
  }
  std::filesystem::remove_all(folder);
}

void BM_Anchor(benchmark::State& state) { RunAnchor(state, AwardModel()); }

void BM_ScenarioJob(benchmark::State& state) {
  UseSourceStylesheets();
  const std::string model = ScenarioModel();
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

// The award of a 500-item, 20-bidder model, built and solved locally (the run the analysis
// window queues), against the solver on the model file that run builds. Goal: at most 1.5x.
constexpr int LargeEntries = 500;
constexpr int LargeBidders = 20;

void BM_LargeScenarioJob(benchmark::State& state) {
  UseSourceStylesheets();
  const std::string model = ScenarioModel(LargeEntries, LargeBidders);
  for (auto _ : state) {
    TBidOptimizationHandler handler;
    handler.Folder = GetTempFolder();
    handler.RunScenario(model, Scenario);
    benchmark::DoNotOptimize(handler.ResultText);
  }
}

void BM_LargeScenarioAnchor(benchmark::State& state) {
  UseSourceStylesheets();
  TBidOptimizationHandler handler;
  handler.Folder = GetTempFolder();
  handler.RunScenario(ScenarioModel(LargeEntries, LargeBidders), Scenario);
  RunAnchor(state, handler.ModelText);
}

BENCHMARK(BM_LargeScenarioAnchor)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_LargeScenarioJob)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_ThreadJobWithoutProgress)->Unit(benchmark::kMillisecond)->Repetitions(20)->ReportAggregatesOnly(true);
BENCHMARK(BM_QueuedJobWithProgress)->Unit(benchmark::kMillisecond)->Repetitions(20)->ReportAggregatesOnly(true);
BENCHMARK(BM_Anchor)->Unit(benchmark::kMillisecond)->Repetitions(20)->ReportAggregatesOnly(true);
BENCHMARK(BM_Handler)->Unit(benchmark::kMillisecond)->Repetitions(20)->ReportAggregatesOnly(true);
BENCHMARK(BM_ScenarioAnchor)->Unit(benchmark::kMillisecond)->Repetitions(20)->ReportAggregatesOnly(true);
BENCHMARK(BM_ScenarioJob)->Unit(benchmark::kMillisecond)->Repetitions(20)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
