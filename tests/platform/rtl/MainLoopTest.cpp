// The manual main loop and worker threads: timers fire in time order and follow their interval,
// a finished thread's handler runs on the loop, a cancelled one hands nothing back, and a blocking
// call onto the loop from a worker returns what ran there.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/MainLoop.h"

TEST(MainLoop, TimersFollowTheManualClock) {
  TManualLoop loop;
  std::vector<std::string> ticks;
  TLoopTimer fast(loop);
  TLoopTimer slow(loop);
  fast.SetInterval(300);
  slow.SetInterval(500);
  fast.OnTimer = [&] { ticks.push_back("fast@" + std::to_string(loop.NowMs())); };
  slow.OnTimer = [&] {
    ticks.push_back("slow@" + std::to_string(loop.NowMs()));
    // A tick may stop its own timer.
    slow.SetEnabled(false);
  };
  fast.SetEnabled(true);
  slow.SetEnabled(true);
  loop.Advance(1000);
  EXPECT_EQ(ticks, (std::vector<std::string>{"fast@300", "slow@500", "fast@600", "fast@900"}));
  // A new interval restarts a running timer from now.
  fast.SetInterval(50);
  ticks.clear();
  loop.Advance(100);
  EXPECT_EQ(ticks, (std::vector<std::string>{"fast@1050", "fast@1100"}));
  fast.SetEnabled(false);
  loop.Advance(1000);
  EXPECT_EQ(ticks.size(), 2u);
  EXPECT_FALSE(slow.Enabled());
}

TEST(MainLoop, FinishedRunsOnTheLoopUnlessCancelled) {
  TManualLoop loop;
  for (const bool cancel : {false, true}) {
    std::atomic<bool> release{false};
    std::thread::id workedOn;
    std::thread::id finishedOn;
    int finished = 0;
    TWorkerThread thread(
        loop,
        [&] {
          workedOn = std::this_thread::get_id();
          while (!release) std::this_thread::yield();
        },
        [&] {
          finishedOn = std::this_thread::get_id();
          ++finished;
        });
    thread.Start();
    EXPECT_TRUE(thread.IsRunning());
    if (cancel) thread.Cancel();
    release = true;
    ASSERT_TRUE(loop.WaitAndRunPending(5000));
    thread.Join();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_NE(workedOn, std::this_thread::get_id());
    EXPECT_EQ(finished, cancel ? 0 : 1) << cancel;
    if (!cancel) EXPECT_EQ(finishedOn, std::this_thread::get_id());
  }
}

TEST(MainLoop, AThreadFreedWhileRunningIsJoinedAndHandsNothingBack) {
  TManualLoop loop;
  int finished = 0;
  {
    TWorkerThread thread(
        loop, [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }, [&] { ++finished; });
    thread.Start();
  }
  loop.RunPending();
  EXPECT_EQ(finished, 0);
}

TEST(MainLoop, InvokeFromAWorkerRunsOnTheLoopAndPassesErrorsBack) {
  TManualLoop loop;
  std::thread::id ranOn;
  std::string error;
  TWorkerThread thread(
      loop,
      [&] {
        loop.Invoke([&] { ranOn = std::this_thread::get_id(); });
        try {
          loop.Invoke([] { throw std::runtime_error("refused"); });
        } catch (const std::runtime_error& e) {
          error = e.what();
        }
      },
      {});
  thread.Start();
  // Two blocking calls, then the end.
  int ran = 0;
  while (ran < 3 && loop.WaitAndRunPending(5000)) ++ran;
  thread.Join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(error, "refused");
  // On the loop's own thread the call runs at once.
  int direct = 0;
  loop.Invoke([&] { ++direct; });
  EXPECT_EQ(direct, 1);
}
