#pragma once
// The application object: what a handler raises never crosses Qt's event loop (nor Qt's delivery
// of input events from a widget to its parents, which is caught inside). An EAbort stays
// silent; any other exception is shown by the window that started the operation (an error box
// with OK through the prompt, or the OnException handler of the application or of an
// application-events component). When the event loop goes idle the application runs the idle
// handlers and the update handlers of the actions of every shown window.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

class QTimer;
class TApplicationEvents;

class TQuarnelApplication : public QApplication {
  Q_OBJECT

public:
  TQuarnelApplication(int& argc, char** argv);
  ~TQuarnelApplication() override;

  bool notify(QObject* receiver, QEvent* event) override;

  // Shows the exception as described above; sender names the window that started the operation.
  void HandleException(QObject* sender, std::exception_ptr error);
  // Set by the main window; takes the place of the error box.
  std::function<void(QObject* sender, const std::exception& error)> OnException;

  // One idle pass now: the idle handlers, then the update handlers of the actions of every shown
  // window. The event loop runs it by itself whenever it is about to wait after other events.
  void Idle();
  void ProcessMessages();
  // What has come since the last idle pass: the user's input earns a pass at once, background
  // work (timers, replies, posted calls) one after its stream settles.
  enum class TActivity { None, Background, User };
  // How many idle passes have run.
  uint64_t IdlePassCount() const { return FIdlePasses; }

  // The window prompts are shown over (the one whose operation failed, while its exception is
  // shown); nothing means the active window.
  QWidget* PromptOwner() const { return FPromptOwner; }
  void SetPromptOwner(QWidget* owner) { FPromptOwner = owner; }

  std::string Title() const;
  void SetTitle(const std::string& title);

  // Application-events components, newest first.
  void AddEvents(TApplicationEvents* events);
  void RemoveEvents(TApplicationEvents* events);

private:
  class TDispatchGuard;
  void AboutToBlock();
  void ShowException(QObject* sender, const std::exception& error);

  QTimer* FIdleTimer = nullptr;
  TActivity FActivity = TActivity::User;
  QElapsedTimer FBackgroundSince;
  QElapsedTimer FSinceUser;
  bool FInIdle = false;
  uint64_t FIdlePasses = 0;
  QPointer<QWidget> FPromptOwner;
  std::vector<TApplicationEvents*> FEvents;
};

// The application object, or nullptr when the running one is not a TQuarnelApplication.
TQuarnelApplication* Application();

// The top-level window of a control, of an action (through the widgets it is placed on) or of
// any object below a widget; nullptr when there is none.
QWidget* WindowOfObject(QObject* object);

// Shows what a handler raised (see TQuarnelApplication::HandleException); works without a
// TQuarnelApplication too.
void HandleException(QObject* sender, std::exception_ptr error);

// Runs a handler so that nothing it raises leaves it: the exception is shown on sender's window.
template <class F>
void SafeCall(QObject* sender, F&& handler) {
  try {
    std::forward<F>(handler)();
  } catch (...) {
    HandleException(sender, std::current_exception());
  }
}

// The window prompts are shown over now (see PromptOwner); nullptr for the active window.
QWidget* CurrentPromptOwner();

// Shows prompts over a window for a scope.
class TPromptOwnerScope {
public:
  explicit TPromptOwnerScope(QWidget* owner);
  ~TPromptOwnerScope();
  TPromptOwnerScope(const TPromptOwnerScope&) = delete;
  TPromptOwnerScope& operator=(const TPromptOwnerScope&) = delete;

private:
  QPointer<QWidget> FSaved;
};

// The hourglass for a scope.
class THourglass {
public:
  THourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~THourglass() { QApplication::restoreOverrideCursor(); }
  THourglass(const THourglass&) = delete;
  THourglass& operator=(const THourglass&) = delete;
};

// The system's default sound; tests count the calls through the handler.
void MessageBeep();
void SetBeepHandler(std::function<void()> handler);

// The application events of one window: its exception, idle, activation and message handlers.
class TApplicationEvents : public QObject {
  Q_OBJECT

public:
  explicit TApplicationEvents(QObject* owner = nullptr);
  ~TApplicationEvents() override;

  std::function<void(QObject* sender, const std::exception& error)> OnException;
  // Runs at every idle pass; Done is ignored (every pass runs every handler).
  std::function<void(bool& done)> OnIdle;
  std::function<void()> OnActivate;
  std::function<void()> OnDeactivate;
  // Sees every event of the application before it is delivered; Handled drops the event.
  std::function<void(QObject* receiver, QEvent* event, bool& handled)> OnMessage;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  Qt::ApplicationState FState = Qt::ApplicationInactive;
};
