// Start-up of the real program until its connection page is shown: the program is started with
// one saved connection (password kept) to the stand-in, so it connects at once. Each iteration
// is a fresh process with fresh user folders; the display and the service are set up outside
// the timing.
//
// The time is split into its phases, each a counter in milliseconds (medians over the
// repetitions):
// - process_ms: starting and ending a process that does nothing (/bin/true), the floor of any
//   program;
// - libraries_ms: the program started with a switch that ends it on entering main, less the
//   floor: loading and relocating its libraries and their static initialisers;
// - first_window_ms: from there until the browser engine lists the first page of the program's
//   first window;
// - connection_page_ms: from the first page listed until the connection page is shown.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "tests/program/ProgramRun.h"
#include "tests/TestPaths.h"

namespace {

using TClock = std::chrono::steady_clock;

double Milliseconds(TClock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

// Starts the program with its output thrown away and waits for it: the time it took.
double RunToEnd(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = TClock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + arguments[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  const auto end = TClock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(arguments[0] + " failed");
  return Milliseconds(end - start);
}

void BM_StartToConnectionPage(benchmark::State& state) {
  const std::string program = std::string(BuiltPath("programs")) + "/TarvixBrowser";
  double process = 0, libraries = 0, firstWindow = 0, connectionPage = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const double floor = RunToEnd({"/bin/true"});
    // The registration switches end the program as main begins.
    const double toMain = RunToEnd({program, "-regserver"});
    TProgramRun run;
    state.ResumeTiming();
    const auto start = TClock::now();
    run.Start();
    const bool listed = run.WaitForPage([](const TProgramPage&) { return true; }, 60000);
    const auto firstPage = TClock::now();
    const bool shown = listed && run.WaitForPage(
        [](const TProgramPage& page) { return page.Title.find(TProgramRun::ConnectionName) != std::string::npos; },
        60000);
    const auto end = TClock::now();
    run.Stop();
    if (!shown) {
      state.SkipWithError("the connection page was not shown");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    process = floor;
    libraries = toMain - floor;
    firstWindow = Milliseconds(firstPage - start) - toMain;
    connectionPage = Milliseconds(end - firstPage);
  }
  // One iteration a repetition: the counters are that iteration's phases.
  state.counters["process_ms"] = process;
  state.counters["libraries_ms"] = libraries;
  state.counters["first_window_ms"] = firstWindow;
  state.counters["connection_page_ms"] = connectionPage;
}

}  // namespace

BENCHMARK(BM_StartToConnectionPage)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
