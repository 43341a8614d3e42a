/*
 * Hands work from other threads to the main loop, runs repeating timers on it, and provides a loop
 * whose clock and queue are driven by hand. Invoke and the worker threads both go through Post, so
 * a worker's end handler runs when the loop gets to it and not when the work ends. In the manual
 * loop the lock guards the queue alone; its timers and clock must stay on the thread that drives
 * it.
 */
#include "platform/rtl/MainLoop.h"

#include <chrono>
#include <exception>
#include <future>

namespace {
std::atomic<TMainLoop*> GMainLoop{nullptr};
// A count lets bans nest, and being per thread it leaves workers free to wait while the main
// thread is banned.
thread_local int GNetworkWaitBans = 0;
}

std::atomic<int> GRefusedNetworkWaits{0};

bool NetworkWaitsBanned() { return GNetworkWaitBans > 0; }
void CountRefusedNetworkWait() { ++GRefusedNetworkWaits; }
int RefusedNetworkWaits() { return GRefusedNetworkWaits.load(); }
TNetworkWaitBan::TNetworkWaitBan() { ++GNetworkWaitBans; }
TNetworkWaitBan::~TNetworkWaitBan() { --GNetworkWaitBans; }

TMainLoop* InstalledMainLoop() { return GMainLoop.load(); }
void InstallMainLoop(TMainLoop* loop) { GMainLoop.store(loop); }

void TMainLoop::Invoke(const std::function<void()>& work) {
  if (IsMainThread()) {
    work();
    return;
  }
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  // Capturing work by reference holds because this call blocks below until it has run. The promise
  // is shared because std::function needs a copyable callable.
  Post([done, &work] {
    try {
      work();
      done->set_value();
    } catch (...) {
      done->set_exception(std::current_exception());
    }
  });
  finished.get();
}

// ---- TLoopTimer ------------------------------------------------------------------------------------

void TLoopTimer::SetInterval(int intervalMs) {
  if (intervalMs == FInterval) return;
  FInterval = intervalMs;
  if (Enabled()) {
    // SetEnabled(true) alone would return early on a running timer, so it is stopped first.
    SetEnabled(false);
    SetEnabled(true);
  }
}

void TLoopTimer::SetEnabled(bool enabled) {
  if (enabled == Enabled()) return;
  if (enabled) {
    // OnTimer is read at each tick, so it can be set or replaced while the timer runs.
    FTimerId = FLoop->StartTimer(FInterval, [this] {
      if (OnTimer) OnTimer();
    });
  } else {
    FLoop->StopTimer(FTimerId);
    FTimerId = 0;
  }
}

// ---- TManualLoop -----------------------------------------------------------------------------------

void TManualLoop::Post(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> guard(FLock);
    FQueue.push_back(std::move(work));
  }
  FPosted.notify_all();
}

int TManualLoop::StartTimer(int intervalMs, std::function<void()> tick) {
  // Ids start at 1, which leaves 0 free as TLoopTimer's mark for a stopped timer.
  const int id = FNextId++;
  FTimers[id] = {intervalMs, FNow + intervalMs, std::move(tick)};
  return id;
}

void TManualLoop::StopTimer(int id) { FTimers.erase(id); }

void TManualLoop::Advance(int ms) {
  const int64_t target = FNow + ms;
  for (;;) {
    // The earliest due timer up to the target; a tick may stop or start timers.
    auto next = FTimers.end();
    for (auto it = FTimers.begin(); it != FTimers.end(); ++it)
      if (it->second.Due <= target && (next == FTimers.end() || it->second.Due < next->second.Due)) next = it;
    if (next == FTimers.end()) break;
    FNow = next->second.Due;
    // Moved on from its due time, before the tick: with interval 100 from time 0, Advance(250)
    // fires at 100 and 200 and leaves 300 due.
    next->second.Due += next->second.Interval;
    // A copy, because a tick that stops its own timer erases the entry.
    std::function<void()> tick = next->second.Tick;
    tick();
  }
  FNow = target;
}

int TManualLoop::RunPending() {
  int count = 0;
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard<std::mutex> guard(FLock);
      if (FQueue.empty()) return count;
      // Taken out under the lock but run outside it, so the work may itself call Post.
      work = std::move(FQueue.front());
      FQueue.pop_front();
    }
    work();
    ++count;
  }
}

bool TManualLoop::WaitAndRunPending(int timeoutMs) {
  {
    std::unique_lock<std::mutex> guard(FLock);
    if (!FPosted.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return !FQueue.empty(); }))
      return false;
  }
  return RunPending() > 0;
}

// ---- TWorkerThread ---------------------------------------------------------------------------------

TWorkerThread::TWorkerThread(TMainLoop& loop, std::function<void()> work, std::function<void()> finished)
    : FLoop(&loop), FWork(std::move(work)), FFinished(std::move(finished)) {}

TWorkerThread::~TWorkerThread() {
  Cancel();
  Join();
}

void TWorkerThread::Start() {
  // An earlier run must be joined before another Start: assigning over a joinable std::thread
  // terminates the program.
  FState->Running = true;
  FThread = std::thread([this, state = FState] {
    try {
      FWork();
    } catch (...) {
      // Work reports its own errors; nothing may escape a thread.
    }
    state->Running = false;
    // The handler is looked up on the main thread, where a cancel cannot race it; the posted
    // work holds only the shared state, so it is harmless after the thread object is gone.
    std::function<void()> finished = FFinished;
    FLoop->Post([state, finished] {
      if (!state->Cancelled && finished) finished();
    });
  });
}

void TWorkerThread::Join() {
  // Skips a thread that was not started or is already joined, and a call from the worker itself,
  // which would wait for its own end.
  if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}
