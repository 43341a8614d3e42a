// The scenario queue: jobs run one at a time in the order added, failures are reported with the
// next job starting, progress reaches the window on the main thread, and a window closed while a
// job runs gets no event afterwards and never waits for the thread.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/optimization/UnitBidOptimizationScenarioQueue.h"
#include "platform/rtl/MainLoop.h"
#include "platform/rtl/Exceptions.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/optimization/ScenarioTestSupport.h"

using namespace scenario_test;

namespace {

// The window's side: every event of the queue as text.
struct TWindow {
  std::vector<std::string> Events;
  int Ended = 0;
  void Bind(TBidOptimizationScenarioQueue& queue) {
    queue.OnStateChange = [this](TBidOptimizationScenarioQueue&, int index, uint8_t state, const std::string& error) {
      Events.push_back(std::to_string(index) + ":" + std::to_string(state) + (error.empty() ? "" : " " + error));
      if (state == ScenarioJobEnded) ++Ended;
    };
  }
};

// Runs posted work until the condition holds (or a generous limit passes).
template <class Condition>
bool PumpUntil(TManualLoop& loop, Condition condition) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    loop.WaitAndRunPending(50);
  }
  return true;
}

class ScenarioQueue : public ::testing::Test {
protected:
  TScenarioGlobals Globals{SolverChoiceLocal};
  TManualLoop Loop;
  TWindow Window;
};

TEST_F(ScenarioQueue, JobsRunOneAtATimeInTheOrderAdded) {
  TBidOptimizationScenarioQueue queue(&Loop);
  Window.Bind(queue);
  queue.SetFolder(Globals.Folder);
  const int first = queue.AddJob(SampleModel(), ScenarioXml(""));
  const int failing = queue.AddJob("<op:event", ScenarioXml(""));
  const int third = queue.AddJob(SampleModel(), ScenarioXml("<op:excludeitems><op:excludeitem boitemgroupitemid=\"505\"/></op:excludeitems>"));
  EXPECT_EQ(queue.GetJobHandler(third).Folder, Globals.Folder);
  queue.Enqueue(third);  // waiting already
  queue.StartNext();
  EXPECT_TRUE(queue.Busy());
  queue.StartNext();  // busy: nothing
  queue.Enqueue(first);  // running: waiting at the head already
  EXPECT_EQ(queue.Pending(), (std::vector<int>{first, failing, third}));
  EXPECT_EQ(queue.JobState(first), ScenarioJobRunning);
  EXPECT_EQ(queue.JobState(third), ScenarioJobNeverStarted);

  ASSERT_TRUE(PumpUntil(Loop, [&] { return Window.Ended == 3; }));
  ASSERT_EQ(Window.Events.size(), 6u);
  EXPECT_EQ(Window.Events[0], "0:1");
  EXPECT_EQ(Window.Events[1], "0:2");
  EXPECT_EQ(Window.Events[2], "1:1");
  EXPECT_EQ(Window.Events[3].rfind("1:2 Cannot load XML", 0), 0u) << Window.Events[3];
  EXPECT_EQ(Window.Events[4], "2:1");
  EXPECT_EQ(Window.Events[5], "2:2");
  EXPECT_FALSE(queue.Busy());
  EXPECT_TRUE(queue.Pending().empty());
  EXPECT_EQ(Awards(LoadXML(queue.GetJobHandler(first).ResultText)), SampleAwards);
  EXPECT_EQ(Awards(LoadXML(queue.GetJobHandler(third).ResultText)),
            std::string("501>501=700 502>503=30000 503>504=500 504>503=18000 ") + SampleAwardsPlantEast);

  // A job runs again with new texts; a failed one succeeds once its model is mended.
  queue.UpdateJob(failing, SampleModel(), ScenarioXml(""));
  queue.Enqueue(failing);
  queue.StartNext();
  ASSERT_TRUE(PumpUntil(Loop, [&] { return Window.Ended == 4; }));
  EXPECT_EQ(Window.Events.back(), "1:2");
  EXPECT_EQ(queue.JobState(failing), ScenarioJobEnded);
  EXPECT_THROW(queue.Enqueue(3), EListError);
}

TEST_F(ScenarioQueue, AStateHandlerMayCallTheQueueAgain) {
  TBidOptimizationScenarioQueue queue(&Loop);
  const int job = queue.AddJob(SampleModel(), ScenarioXml(""));
  std::vector<std::string> seen;
  queue.OnStateChange = [&](TBidOptimizationScenarioQueue& q, int index, uint8_t state, const std::string&) {
    // Re-entrant lock: the handler runs under it and may read the queue.
    seen.push_back(std::to_string(state) + (q.Busy() ? " busy" : " idle") + " " + std::to_string(q.JobState(index)));
    if (state == ScenarioJobEnded) q.GetJobHandler(index).RequestStop();
  };
  queue.StartNext();
  ASSERT_TRUE(PumpUntil(Loop, [&] { return seen.size() == 2; }));
  EXPECT_EQ(seen[0], "1 busy 0");
  EXPECT_EQ(seen[1], "2 idle 2");
  EXPECT_EQ(queue.JobState(job), ScenarioJobEnded);
}

TEST_F(ScenarioQueue, AJobThatCannotStartEndsWithItsErrorAndTheNextOneRuns) {
  TBidOptimizationScenarioQueue queue(&Loop);
  queue.SetFolder(Globals.Folder);
  const int first = queue.AddJob(SampleModel(), ScenarioXml(""));
  const int second = queue.AddJob(SampleModel(), ScenarioXml(""));
  std::vector<std::string> events;
  queue.OnStateChange = [&](TBidOptimizationScenarioQueue& q, int index, uint8_t state, const std::string& error) {
    events.push_back(std::to_string(index) + ":" + std::to_string(state) + (error.empty() ? "" : " " + error) +
                     (q.Busy() ? " busy" : ""));
    // The window cannot start the first job (its tree node is gone, say).
    if (index == first && state == ScenarioJobRunning) throw EQuarnelError("The scenario node is gone.");
  };
  EXPECT_NO_THROW(queue.StartNext());
  ASSERT_TRUE(PumpUntil(Loop, [&] { return queue.JobState(second) == ScenarioJobEnded; }));
  EXPECT_EQ(events, (std::vector<std::string>{"0:1 busy", "0:2 The scenario node is gone.", "1:1 busy", "1:2"}));
  EXPECT_EQ(queue.JobState(first), ScenarioJobEnded);
  EXPECT_FALSE(queue.Busy());
  EXPECT_TRUE(queue.Pending().empty());
  EXPECT_EQ(Awards(LoadXML(queue.GetJobHandler(second).ResultText)), SampleAwards);
  // The first job may be run again.
  queue.Enqueue(first);
  queue.OnStateChange = nullptr;
  queue.StartNext();
  ASSERT_TRUE(PumpUntil(Loop, [&] { return !queue.Busy(); }));
  EXPECT_EQ(Awards(LoadXML(queue.GetJobHandler(first).ResultText)), SampleAwards);
}

// A closed window leaves its running job to the thread. The program's teardown cancels it and
// waits for its end, also when the thread waits for the main thread, which no longer runs
// posted work by then.
TEST_F(ScenarioQueue, TheTeardownEndsARunWaitingForTheMainThread) {
  SetSolverChoice(SolverChoiceNone);  // the run waits for the main thread to build the model
  auto token = std::make_shared<int>(0);
  const std::weak_ptr<int> handlerAlive = token;
  {
    TBidOptimizationScenarioQueue queue(&Loop);
    Window.Bind(queue);
    const int job = queue.AddJob(SampleModel(), ScenarioXml(""));
    queue.GetJobHandler(job).Wait = [token = std::move(token)](int, const std::atomic<bool>&) {};
    queue.StartNext();
    EXPECT_EQ(RunningScenarioThreadCount(), 1);
  }
  CancelAndJoinScenarioThreads();
  EXPECT_EQ(RunningScenarioThreadCount(), 0);
  EXPECT_FALSE(handlerAlive.expired());  // its last reference goes on the main loop
  Loop.RunPending();
  EXPECT_TRUE(handlerAlive.expired());
  EXPECT_EQ(Window.Events, (std::vector<std::string>{"0:1"}));
}

// ---- With the service's solver ---------------------------------------------------------------

// A wait that holds the scenario thread until the test lets it go.
struct TGate {
  std::mutex Lock;
  std::condition_variable Changed;
  bool Entered = false;
  bool Open = false;
  void Pass() {
    std::unique_lock<std::mutex> guard(Lock);
    Entered = true;
    Changed.notify_all();
    Changed.wait(guard, [this] { return Open; });
  }
  void WaitEntered() {
    std::unique_lock<std::mutex> guard(Lock);
    Changed.wait(guard, [this] { return Entered; });
  }
  void Release() {
    std::lock_guard<std::mutex> guard(Lock);
    Open = true;
    Changed.notify_all();
  }
};

class ServiceScenarioQueue : public ::testing::Test, public permission_test::TSignedInWorld {
protected:
  TScenarioGlobals Globals{SolverChoiceService};
  TManualLoop Loop;
  TWindow Window;

  int Count(const std::string& command) const {
    int count = 0;
    for (const std::string& request : RequestsOf("solverequest")) count += request.find("opt:" + command) != std::string::npos;
    return count;
  }
};

TEST_F(ServiceScenarioQueue, ProgressReachesTheWindowOnTheMainThread) {
  TBidOptimizationScenarioQueue queue(&Loop);
  Window.Bind(queue);
  const int job = queue.AddJob(SampleModel(), ScenarioXml(""));
  queue.GetJobHandler(job).Wait = [](int, const std::atomic<bool>&) {};
  std::vector<long double> objectives;
  const std::thread::id main = std::this_thread::get_id();
  queue.OnProgress = [&](TBidOptimizationScenarioQueue&, int index, TScenarioProgress* progress, bool& go) {
    EXPECT_EQ(std::this_thread::get_id(), main);
    EXPECT_EQ(index, job);
    EXPECT_TRUE(go);
    objectives.push_back(progress->ObjectiveValue);
  };
  queue.StartNext();
  ASSERT_TRUE(PumpUntil(Loop, [&] { return Window.Ended == 1; }));
  EXPECT_EQ(Window.Events, (std::vector<std::string>{"0:1", "0:2"}));
  EXPECT_EQ(objectives, (std::vector<long double>{0, 1234567.5L}));
  EXPECT_EQ(Awards(LoadXML(queue.GetJobHandler(job).ResultText)), SampleAwards);
}

TEST_F(ServiceScenarioQueue, AWindowClosedWhileAJobRunsHearsNothingMore) {
  struct TCase {
    const char* Name;
    bool DuringProgress;  // closed while the thread reports progress to the main thread
  } cases[] = {{"while waiting", false}, {"while reporting progress", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Service->ClearRequests();
    Window = {};
    auto gate = std::make_shared<TGate>();
    auto token = std::make_shared<int>(0);
    const std::weak_ptr<int> handlerAlive = token;
    int progressEvents = 0;
    {
      auto queue = std::make_unique<TBidOptimizationScenarioQueue>(&Loop);
      Window.Bind(*queue);
      queue->OnProgress = [&](TBidOptimizationScenarioQueue&, int, TScenarioProgress*, bool&) { ++progressEvents; };
      const int job = queue->AddJob(SampleModel(), ScenarioXml(""));
      // The wait holds the last reference to the token: it goes when the handler goes.
      queue->GetJobHandler(job).Wait = [gate, token = std::move(token), c](int, const std::atomic<bool>&) {
        if (!c.DuringProgress) gate->Pass();
      };
      queue->StartNext();
      if (c.DuringProgress) {
        // The first check answers "running", so the thread asks the main thread about progress
        // and waits for it; nothing runs the posted report before the window is gone.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (Count("checkmodel") == 0 && std::chrono::steady_clock::now() < limit)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      } else {
        gate->WaitEntered();
      }
      EXPECT_EQ(Window.Events, (std::vector<std::string>{"0:1"}));
      queue.reset();  // must not wait for the thread
    }
    gate->Release();
    ASSERT_TRUE(PumpUntil(Loop, [&] { return handlerAlive.expired(); }));
    EXPECT_EQ(Window.Events, (std::vector<std::string>{"0:1"}));
    EXPECT_EQ(progressEvents, 0);
    EXPECT_EQ(Count("cancelmodel"), 1);
    EXPECT_EQ(Count("closemodel"), 1);
    Loop.RunPending();
  }
}

// A run busy with a step that does not look at stop requests (a long request to the service,
// say) outlives its window; the teardown waits for it.
TEST_F(ServiceScenarioQueue, TheTeardownWaitsForARunOfAClosedWindow) {
  auto first = std::make_shared<std::atomic<bool>>(true);
  {
    TBidOptimizationScenarioQueue queue(&Loop);
    Window.Bind(queue);
    const int job = queue.AddJob(SampleModel(), ScenarioXml(""));
    queue.GetJobHandler(job).Wait = [first](int, const std::atomic<bool>&) {
      if (first->exchange(false)) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    };
    queue.StartNext();
  }
  EXPECT_EQ(RunningScenarioThreadCount(), 1);
  CancelAndJoinScenarioThreads();
  EXPECT_EQ(RunningScenarioThreadCount(), 0);
  Loop.RunPending();
  EXPECT_EQ(Window.Events, (std::vector<std::string>{"0:1"}));
  EXPECT_EQ(Count("cancelmodel"), 1);  // the run saw the stop once its step was done
}

}  // namespace
