#pragma once
// The scenarios a window asks to solve run one at a time, in the order asked, each on a worker
// thread of its own; progress and the end of each run reach the window on the main thread.
//
// A job's handler is shared with the run that uses it: a job freed while its thread runs leaves
// the handler to the thread, which is cancelled, stops at its next progress report and frees it.
// No event of that thread reaches the window afterwards, and a window never waits for a
// scenario thread. The program's teardown does: CancelAndJoinScenarioThreads ends every run
// still going before the globals the runs use are freed.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/optimization/UnitBidOptimizationHandler.h"
#include "platform/rtl/MainLoop.h"

class TBidOptimizationScenarioQueue;
class TBidOptimizationScenarioHandler;

inline constexpr uint8_t ScenarioJobNeverStarted = 0;
inline constexpr uint8_t ScenarioJobRunning = 1;
inline constexpr uint8_t ScenarioJobEnded = 2;

// Main thread, at the program's teardown: cancels every scenario run that has not ended (those
// of closed windows too) and waits until their threads have ended. A run waiting for the main
// thread stops waiting; a solve stops at its next progress report, a model translation within
// a few milliseconds.
void CancelAndJoinScenarioThreads();
// Scenario threads that have not ended yet (main thread).
int RunningScenarioThreadCount();

// One run of one job on its own thread. Made and started by the job on the main thread; it keeps
// itself alive until its thread has ended.
class TBidOptimizationScenarioThread : public std::enable_shared_from_this<TBidOptimizationScenarioThread> {
public:
  TBidOptimizationScenarioThread(TMainLoop& loop, std::shared_ptr<TBidOptimizationHandler> handler,
                                 std::string modelText, std::string scenarioText);
  ~TBidOptimizationScenarioThread();
  TBidOptimizationScenarioThread(const TBidOptimizationScenarioThread&) = delete;
  TBidOptimizationScenarioThread& operator=(const TBidOptimizationScenarioThread&) = delete;

  // Main thread. Ended runs on the main thread when the run ends, unless terminated first.
  void Start(std::function<void()> ended);
  // Main thread: no event of this thread runs any more; the solve stops at its next report.
  void Terminate();
  // Main thread: waits until the thread has ended (after Terminate, promptly).
  void Join();
  bool Running() const { return FThread && FThread->IsRunning(); }
  bool Terminated() const { return FTerminated; }
  const std::string& ErrorText() const { return FErrorText; }

  // Main thread, (the progress record, var Continue).
  TScenarioProgressEvent OnProgress;

private:
  void Execute();
  void Run();
  // Scenario thread.
  void ReportProgress(TScenarioProgress* progress, bool& go);
  // Scenario thread: runs work on the main thread and waits for it, unless the thread is
  // terminated first (then the work, when its turn comes, does nothing). False when it did not run.
  bool InvokeUnlessTerminated(const std::function<void()>& work);

  TMainLoop* FLoop;
  std::shared_ptr<TBidOptimizationHandler> FHandler;
  TScenarioProgress FProgress;
  bool FContinue = true;
  std::string FModelText;
  std::string FScenarioText;
  std::string FErrorText;
  std::atomic<bool> FTerminated{false};
  std::mutex FWaitLock;
  std::condition_variable FWaitChanged;
  std::shared_ptr<TBidOptimizationScenarioThread> FSelf;  // while the thread runs
  std::unique_ptr<TWorkerThread> FThread;
};

// One job: a scenario that was run in the window, with its handler.
class TBidOptimizationScenarioHandler {
public:
  explicit TBidOptimizationScenarioHandler(TMainLoop& loop);
  ~TBidOptimizationScenarioHandler();
  TBidOptimizationScenarioHandler(const TBidOptimizationScenarioHandler&) = delete;
  TBidOptimizationScenarioHandler& operator=(const TBidOptimizationScenarioHandler&) = delete;

  void Start();
  void SetFolder(const std::string& folder) { FHandler->Folder = folder; }

  TBidOptimizationHandler& Handler() const { return *FHandler; }
  bool HasThread() const { return FThread != nullptr; }
  std::string ModelText;
  std::string ScenarioText;
  std::string ErrorText;
  uint8_t State = ScenarioJobNeverStarted;
  std::function<void(TBidOptimizationScenarioHandler&)> OnFinished;
  std::function<void(TBidOptimizationScenarioHandler&, TScenarioProgress*, bool&)> OnProgress;

private:
  void ThreadEnded();

  TMainLoop* FLoop;
  std::shared_ptr<TBidOptimizationHandler> FHandler;
  std::shared_ptr<TBidOptimizationScenarioThread> FThread;
};

class TBidOptimizationScenarioQueue {
public:
  // The program's main loop unless one is given.
  explicit TBidOptimizationScenarioQueue(TMainLoop* loop = nullptr);
  ~TBidOptimizationScenarioQueue();
  TBidOptimizationScenarioQueue(const TBidOptimizationScenarioQueue&) = delete;
  TBidOptimizationScenarioQueue& operator=(const TBidOptimizationScenarioQueue&) = delete;

  // All on the main thread.
  int AddJob(const std::string& modelText, const std::string& scenarioText);
  void UpdateJob(int index, const std::string& modelText, const std::string& scenarioText);
  void Enqueue(int index);
  void StartNext();
  // For RequestStop; raises EListError for an index that is no job.
  TBidOptimizationHandler& GetJobHandler(int index);

  bool Busy() const;
  int JobCount() const;
  std::vector<int> Pending() const;
  uint8_t JobState(int index) const;
  std::string Folder() const;
  void SetFolder(const std::string& folder);

  // (queue, job index, state 1 started / 2 ended, error text)
  std::function<void(TBidOptimizationScenarioQueue&, int, uint8_t, const std::string&)> OnStateChange;
  // (queue, job index, progress record, var Continue)
  std::function<void(TBidOptimizationScenarioQueue&, int, TScenarioProgress*, bool&)> OnProgress;

private:
  void JobFinished(TBidOptimizationScenarioHandler& job);
  void JobProgress(TBidOptimizationScenarioHandler& job, TScenarioProgress* progress, bool& go);
  TBidOptimizationScenarioHandler& Job(int index) const;

  TMainLoop* FLoop;
  // Guards every field; handlers called under it may call the queue again.
  mutable std::recursive_mutex FLock;
  std::vector<std::unique_ptr<TBidOptimizationScenarioHandler>> FJobs;
  std::deque<int> FPending;
  std::string FFolder;
  bool FBusy = false;
};
