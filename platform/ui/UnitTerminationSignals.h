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
#include <QPointer>
#include <QTimer>

class QSocketNotifier;
class QWidget;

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

// The end a termination signal asks for, as a user would close the program: the topmost modal
// window is closed as its close box closes it (Cancel; a form may still ask about its edits), then
// the next one, then the main window. A question shown meanwhile is left for the user to answer.
// Whatever still stands when the grace period runs out stays as it is: the last save runs and
// every event loop ends, so the program is gone within the grace period and a moment.
class TOrderlyEnd : public QObject {
public:
  TOrderlyEnd(std::function<void()> closeMain, std::function<void()> lastSave, int graceMs = 4000,
              QObject* parent = nullptr);

  // Starts the end; a second call changes nothing.
  void Begin();

private:
  void Step();
  void GiveUp();

  std::function<void()> FCloseMain;
  std::function<void()> FLastSave;
  int FGraceMs;
  bool FBegun = false;
  bool FMainClosed = false;
  QPointer<QWidget> FClosedModal;
  QTimer FSteps;
  QTimer FGrace;
};
