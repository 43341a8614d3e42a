// Start-up of the real program until its connection page is shown: the program is started with
// one saved connection (password kept) to the stand-in, so it connects at once. Each iteration
// is a fresh process with fresh user folders; the display and the service are set up outside
// the timing.

#include <chrono>
#include <stdexcept>

#include <benchmark/benchmark.h>

#include "tests/program/ProgramRun.h"

static void BM_StartToConnectionPage(benchmark::State& state) {
  for (auto _ : state) {
    TProgramRun run;
    const auto start = std::chrono::steady_clock::now();
    run.Start();
    const bool shown = run.WaitForPage(
        [](const TProgramPage& page) { return page.Title.find(TProgramRun::ConnectionName) != std::string::npos; },
        60000);
    const auto end = std::chrono::steady_clock::now();
    run.Stop();
    if (!shown) {
      state.SkipWithError("the connection page was not shown");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}
BENCHMARK(BM_StartToConnectionPage)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
