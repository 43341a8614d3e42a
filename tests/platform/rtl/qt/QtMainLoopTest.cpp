// The main loop over Qt's event loop: a worker's end handler and a blocking call from it run on
// the GUI thread, and a timer that stops itself from its tick ticks once.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <thread>

#include "platform/rtl/qt/QtMainLoop.h"

namespace {

QCoreApplication& Application() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
  (void)app;
  return *QCoreApplication::instance();
}

void ProcessUntil(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

TEST(QtMainLoop, WorkerHandlersAndInvokeRunOnTheGuiThread) {
  Application();
  TQtMainLoop loop;
  std::thread::id invokedOn;
  std::thread::id finishedOn;
  bool finished = false;
  TWorkerThread thread(
      loop, [&] { loop.Invoke([&] { invokedOn = std::this_thread::get_id(); }); },
      [&] {
        finishedOn = std::this_thread::get_id();
        finished = true;
      });
  thread.Start();
  ProcessUntil([&] { return finished; });
  thread.Join();
  ASSERT_TRUE(finished);
  EXPECT_EQ(invokedOn, std::this_thread::get_id());
  EXPECT_EQ(finishedOn, std::this_thread::get_id());
  EXPECT_TRUE(loop.IsMainThread());
}

TEST(QtMainLoop, TimerStoppedFromItsTick) {
  Application();
  TQtMainLoop loop;
  TLoopTimer timer(loop);
  timer.SetInterval(10);
  int ticks = 0;
  timer.OnTimer = [&] {
    ++ticks;
    timer.SetEnabled(false);
  };
  timer.SetEnabled(true);
  ProcessUntil([&] { return ticks > 0; });
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(ticks, 1);
}
