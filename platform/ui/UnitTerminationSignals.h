#pragma once
// SIGTERM (a desktop logout, kill) and SIGINT (Ctrl+C in a terminal) end the program the way a
// user would: the handler runs on the main thread's event loop, not in the signal handler, so
// that it may close the main window (close query, connections saved) like any other handler.
// The signal handler only writes the signal's number into a pipe that the loop watches. After
// the first delivery a signal has its default action again: a second one ends the program at
// once, should the window not close.
//
// One object at a time; it restores the previous actions when it goes.

#include <functional>

#include <QObject>

class QSocketNotifier;

class TTerminationSignals : public QObject {
  Q_OBJECT

public:
  explicit TTerminationSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
  ~TTerminationSignals() override;
  TTerminationSignals(const TTerminationSignals&) = delete;
  TTerminationSignals& operator=(const TTerminationSignals&) = delete;

private:
  void ReadSignals();

  std::function<void(int)> FOnSignal;
  QSocketNotifier* FNotifier = nullptr;
};
