#pragma once
// Main-thread scheduling for model code: repeating timers, work handed back to the main thread
// from workers, and worker threads whose end handler runs on the main thread. The program
// installs a loop over Qt's event loop (platform/rtl/qt); tests drive a TManualLoop by hand.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class TMainLoop {
public:
  virtual ~TMainLoop() = default;
  // Queues work to run on the main thread; callable from any thread.
  virtual void Post(std::function<void()> work) = 0;
  // A repeating timer on the main thread; the id stops it.
  virtual int StartTimer(int intervalMs, std::function<void()> tick) = 0;
  virtual void StopTimer(int id) = 0;
  virtual bool IsMainThread() const = 0;
  // Runs work on the main thread and waits until it has run (at once on the main thread).
  // What work raises is raised here.
  void Invoke(const std::function<void()>& work);
};

// While an idle pass or an action's update handler runs, nothing may wait on the network: code
// that would fetch asks first and answers from what it already has (main thread only).
bool NetworkWaitsBanned();
// What refused a network wait for that reason counts it here (tests read it).
void CountRefusedNetworkWait();
int RefusedNetworkWaits();
class TNetworkWaitBan {
public:
  TNetworkWaitBan();
  ~TNetworkWaitBan();
  TNetworkWaitBan(const TNetworkWaitBan&) = delete;
  TNetworkWaitBan& operator=(const TNetworkWaitBan&) = delete;
};

// The installed loop; EQuarnelError-free: nullptr when none is installed.
TMainLoop* InstalledMainLoop();
void InstallMainLoop(TMainLoop* loop);

// A timer component: an interval, an enabled state and a tick handler.
class TLoopTimer {
public:
  explicit TLoopTimer(TMainLoop& loop) : FLoop(&loop) {}
  ~TLoopTimer() { SetEnabled(false); }
  TLoopTimer(const TLoopTimer&) = delete;
  TLoopTimer& operator=(const TLoopTimer&) = delete;

  int Interval() const { return FInterval; }
  // A running timer restarts with the new interval.
  void SetInterval(int intervalMs);
  bool Enabled() const { return FTimerId != 0; }
  void SetEnabled(bool enabled);
  std::function<void()> OnTimer;

private:
  TMainLoop* FLoop;
  int FInterval = 1000;
  int FTimerId = 0;
};

// A loop for tests: its clock moves only by Advance and posted work runs only in RunPending.
class TManualLoop : public TMainLoop {
public:
  TManualLoop() : FMainThread(std::this_thread::get_id()) {}
  void Post(std::function<void()> work) override;
  int StartTimer(int intervalMs, std::function<void()> tick) override;
  void StopTimer(int id) override;
  bool IsMainThread() const override { return std::this_thread::get_id() == FMainThread; }

  // Moves the clock on, firing every timer that falls due, in time order.
  void Advance(int ms);
  // Runs what has been posted so far (and what that posts); returns how many ran.
  int RunPending();
  // Waits up to timeoutMs for posted work, then runs it; false when nothing came.
  bool WaitAndRunPending(int timeoutMs);
  int64_t NowMs() const { return FNow; }

private:
  struct TTimer {
    int Interval;
    int64_t Due;
    std::function<void()> Tick;
  };
  std::thread::id FMainThread;
  std::mutex FLock;
  std::condition_variable FPosted;
  std::deque<std::function<void()>> FQueue;
  std::map<int, TTimer> FTimers;
  int FNextId = 1;
  int64_t FNow = 0;
};

// Work on a thread of its own. When the work ends, Finished runs on the main loop, unless the
// thread was cancelled before that: a cancelled thread hands nothing back. The destructor
// cancels and joins, so no work outlives its owner.
class TWorkerThread {
public:
  TWorkerThread(TMainLoop& loop, std::function<void()> work, std::function<void()> finished);
  ~TWorkerThread();
  TWorkerThread(const TWorkerThread&) = delete;
  TWorkerThread& operator=(const TWorkerThread&) = delete;

  void Start();
  // Main thread: the end handler will not run.
  void Cancel() { FState->Cancelled = true; }
  bool IsCancelled() const { return FState->Cancelled; }
  bool IsRunning() const { return FState->Running; }
  void Join();

private:
  struct TState {
    std::atomic<bool> Cancelled{false};
    std::atomic<bool> Running{false};
  };
  TMainLoop* FLoop;
  std::function<void()> FWork;
  std::function<void()> FFinished;
  std::shared_ptr<TState> FState = std::make_shared<TState>();
  std::thread FThread;
};
