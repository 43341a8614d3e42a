#pragma once
// What the program's tests share.

#include <functional>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace app_test {

// Runs the event loop until done or the time is up.
inline bool WaitFor(const std::function<bool()>& done, int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

}  // namespace app_test
