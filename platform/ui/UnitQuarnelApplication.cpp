#include "platform/ui/UnitQuarnelApplication.h"

#include <algorithm>
#include <cstdio>

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QAction>
#include <QTimer>
#include <QWidget>
#include <QtCore/private/qcoreapplication_p.h>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/MainLoop.h"
#include "platform/ui/TypeCheckExemption.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

std::function<void()> GBeepHandler;

// The message of anything a handler may raise.
void ShowDefault(const std::exception& error) {
  QuarnelPrompt().MessageDlg(error.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
}

// Shows an exception without a TQuarnelApplication.
void ShowWithoutApplication(QObject* sender, const std::exception& error) {
  TPromptOwnerScope owner(WindowOfObject(sender));
  ShowDefault(error);
}

// The input events that QApplication::notify hands from a widget to its parents in turn. Its
// frames hold guards for that walk, so what a handler raises must be caught before it reaches
// them.
bool IsPropagatedInput(QEvent::Type type) {
  switch (type) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TabletMove:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::GestureOverride:
      return true;
    default:
      return false;
  }
}

// What comes from outside the program's own updates: input, a reply or a posted call, a timer,
// a window shown, closed or activated. Only these earn an idle pass; what an idle pass causes by
// itself (repaints, layouts, changed actions) does not, or the loop would never sleep.
using TActivity = TQuarnelApplication::TActivity;

TActivity ActivityOf(QObject* receiver, QEvent* event) {
  const QEvent::Type type = event->type();
  if (IsPropagatedInput(type)) return TActivity::User;
  if (type >= QEvent::User) return TActivity::Background;
  switch (type) {
    case QEvent::Timer:
    case QEvent::SockAct:
    case QEvent::SockClose:
    case QEvent::MetaCall:
      return TActivity::Background;
    case QEvent::Quit:
    case QEvent::FocusIn:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ApplicationStateChange:
    case QEvent::Close:
    case QEvent::Shortcut:
    case QEvent::FileOpen:
      return TActivity::User;
    case QEvent::Show:
    case QEvent::Hide:
      return receiver->isWidgetType() && static_cast<QWidget*>(receiver)->isWindow() ? TActivity::User
                                                                                     : TActivity::None;
    default:
      return TActivity::None;
  }
}

// Background work (a browser engine's own timers while a page loads, a stream of replies) comes
// in events a few milliseconds apart: its pass waits until the stream has been quiet this long,
// and never longer than the bound after the stream's first event.
constexpr int BackgroundSettleMs = 40;
constexpr int BackgroundBoundMs = 250;
// How long after the user's input what follows still counts as its own.
constexpr int UserEchoMs = 500;

}  // namespace

// The last application event filter: it delivers the input events above to the widget itself
// (its own event filters, then its event handler) inside a try, which is where Qt's own delivery
// would do it, and tells Qt the event was dealt with.
class TQuarnelApplication::TDispatchGuard : public QObject {
public:
  explicit TDispatchGuard(TQuarnelApplication* application) : QObject(application), FApplication(application) {}

protected:
  QUARNEL_ANY_QOBJECT bool eventFilter(QObject* receiver, QEvent* event) override {
    if (!receiver->isWidgetType() || !IsPropagatedInput(event->type())) return false;
    auto* widget = static_cast<QWidget*>(receiver);
    // What QApplication's delivery does for a widget between the application's filters and the
    // widget's own; layouts take none of these events.
    if (event->type() == QEvent::DragEnter &&
        (!QApplication::activePopupWidget() || QApplication::activePopupWidget() == widget->window()))
      widget->setAttribute(Qt::WA_UnderMouse, true);
    else if (event->type() == QEvent::DragLeave)
      widget->setAttribute(Qt::WA_UnderMouse, false);
    try {
      if (!QCoreApplicationPrivate::sendThroughObjectEventFilters(receiver, event)) {
        receiver->event(event);
        QCoreApplicationPrivate::setEventSpontaneous(event, false);
      }
    } catch (...) {
      // The handler had the event; its parents do not get it as well.
      event->accept();
      FApplication->HandleException(receiver, std::current_exception());
    }
    return true;
  }

private:
  TQuarnelApplication* FApplication;
};

// ---- TQuarnelApplication ------------------------------------------------------------------------

TQuarnelApplication::TQuarnelApplication(int& argc, char** argv)
    : QApplication(argc, argv) {
  // Made in the body: its parenting is an event, and notify() reads the members set above.
  FIdleTimer = new QTimer(this);
  // Installed first, so that it runs after every application filter installed later.
  installEventFilter(new TDispatchGuard(this));
  FIdleTimer->setSingleShot(true);
  FIdleTimer->setInterval(0);
  connect(FIdleTimer, &QTimer::timeout, this, [this] {
    FActivity = TActivity::None;
    Idle();
  });
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
            &TQuarnelApplication::AboutToBlock);
  }
}

TQuarnelApplication::~TQuarnelApplication() = default;

bool TQuarnelApplication::notify(QObject* receiver, QEvent* event) {
  // What comes from outside earns one idle pass after the burst (the user's at once, background
  // work's once it settles); the idle pass's own timer earns none.
  if (receiver != FIdleTimer) {
    switch (ActivityOf(receiver, event)) {
      case TActivity::User:
        FActivity = TActivity::User;
        FSinceUser.start();
        break;
      case TActivity::Background:
        if (FActivity == TActivity::User) break;
        // What the user's input sets going (a posted call, a reply to a click) is the user's.
        if (FSinceUser.isValid() && FSinceUser.elapsed() < UserEchoMs) {
          FActivity = TActivity::User;
        } else if (FActivity == TActivity::None) {
          FActivity = TActivity::Background;
          FBackgroundSince.start();
        }
        break;
      case TActivity::None:
        break;
    }
  }
  // Input events are caught inside their delivery (TDispatchGuard); this is the last resort for
  // the others (timers, posted calls, paint), whose delivery holds nothing to unwind.
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    HandleException(receiver, std::current_exception());
    return false;
  }
}

void TQuarnelApplication::AboutToBlock() {
  // Runs as a zero timer rather than here, so that the handlers run inside notify and may do
  // anything a handler may do. Only after other events, or the loop would never sleep.
  if (FInIdle || FActivity == TActivity::None) return;
  if (FActivity == TActivity::User) {
    if (!FIdleTimer->isActive() || FIdleTimer->interval() != 0) FIdleTimer->start(0);
    return;
  }
  // Background only: wait for the stream to settle, up to its bound.
  const qint64 waited = FBackgroundSince.elapsed();
  const int settle = int(std::clamp<qint64>(BackgroundBoundMs - waited, 0, BackgroundSettleMs));
  // Each quiet moment of a stream puts its pass off again, until the bound.
  if (!FIdleTimer->isActive() || FIdleTimer->interval() > settle || settle == BackgroundSettleMs)
    FIdleTimer->start(settle);
}

void TQuarnelApplication::Idle() {
  if (FInIdle) return;
  FInIdle = true;
  ++FIdlePasses;
  TNetworkWaitBan noNetwork;
  const std::vector<TApplicationEvents*> events = FEvents;
  for (TApplicationEvents* handler : events) {
    if (std::find(FEvents.begin(), FEvents.end(), handler) == FEvents.end()) continue;
    if (!handler->OnIdle) continue;
    SafeCall(handler, [handler] {
      bool done = true;
      handler->OnIdle(done);
    });
  }
  TActionList::UpdateShownLists();
  FInIdle = false;
}

void TQuarnelApplication::ProcessMessages() { QCoreApplication::processEvents(); }

std::string TQuarnelApplication::Title() const { return applicationDisplayName().toStdString(); }

void TQuarnelApplication::SetTitle(const std::string& title) {
  setApplicationDisplayName(QString::fromStdString(title));
}

void TQuarnelApplication::AddEvents(TApplicationEvents* events) {
  FEvents.insert(FEvents.begin(), events);
}

void TQuarnelApplication::RemoveEvents(TApplicationEvents* events) {
  FEvents.erase(std::remove(FEvents.begin(), FEvents.end(), events), FEvents.end());
}

void TQuarnelApplication::HandleException(QObject* sender, std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const EAbort&) {
    // Silent by definition.
  } catch (const std::exception& e) {
    ShowException(sender, e);
  } catch (...) {
    ShowException(sender, EQuarnelError("Unknown exception"));
  }
}

void TQuarnelApplication::ShowException(QObject* sender, const std::exception& error) {
  TPromptOwnerScope owner(WindowOfObject(sender));
  try {
    if (OnException) {
      OnException(sender, error);
      return;
    }
    for (TApplicationEvents* events : FEvents) {
      if (events->OnException) {
        events->OnException(sender, error);
        return;
      }
    }
    ShowDefault(error);
  } catch (const std::exception& nested) {
    // Showing failed as well; nothing may leave the event loop, so it goes to the log.
    std::fprintf(stderr, "%s\n(while showing: %s)\n", nested.what(), error.what());
  } catch (...) {
    std::fprintf(stderr, "%s\n", error.what());
  }
}

TQuarnelApplication* Application() { return qobject_cast<TQuarnelApplication*>(qApp); }

QWidget* WindowOfObject(QObject* object) {
  for (QObject* current = object; current; current = current->parent()) {
    if (auto* widget = qobject_cast<QWidget*>(current)) {
      // A popup menu is a window of its own; the operation belongs to the window it opened from.
      if (widget->isWindow() && (widget->windowType() == Qt::Popup) && widget->parentWidget())
        return widget->parentWidget()->window();
      if (widget->windowType() != Qt::Popup) return widget->window();
    }
    if (auto* action = qobject_cast<QAction*>(current)) {
      for (QObject* associated : action->associatedObjects()) {
        auto* widget = qobject_cast<QWidget*>(associated);
        if (widget && widget->window()->windowType() != Qt::Popup) return widget->window();
      }
    }
  }
  return nullptr;
}

void HandleException(QObject* sender, std::exception_ptr error) {
  if (TQuarnelApplication* application = Application()) {
    application->HandleException(sender, std::move(error));
    return;
  }
  try {
    std::rethrow_exception(error);
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    try {
      ShowWithoutApplication(sender, e);
    } catch (const std::exception& nested) {
      std::fprintf(stderr, "%s\n(while showing: %s)\n", nested.what(), e.what());
    }
  } catch (...) {
    std::fprintf(stderr, "Unknown exception\n");
  }
}

// ---- Prompt owner, beep -----------------------------------------------------------------------

namespace {
QPointer<QWidget> GPromptOwnerWithoutApplication;
}

TPromptOwnerScope::TPromptOwnerScope(QWidget* owner) {
  if (TQuarnelApplication* application = Application()) {
    FSaved = application->PromptOwner();
    application->SetPromptOwner(owner);
  } else {
    FSaved = GPromptOwnerWithoutApplication;
    GPromptOwnerWithoutApplication = owner;
  }
}

TPromptOwnerScope::~TPromptOwnerScope() {
  if (TQuarnelApplication* application = Application()) {
    application->SetPromptOwner(FSaved);
  } else {
    GPromptOwnerWithoutApplication = FSaved;
  }
}

QWidget* CurrentPromptOwner() {
  if (TQuarnelApplication* application = Application()) return application->PromptOwner();
  return GPromptOwnerWithoutApplication;
}

void MessageBeep() {
  if (GBeepHandler) {
    GBeepHandler();
  } else {
    QApplication::beep();
  }
}

void SetBeepHandler(std::function<void()> handler) { GBeepHandler = std::move(handler); }

// ---- TApplicationEvents -----------------------------------------------------------------------

TApplicationEvents::TApplicationEvents(QObject* owner) : QObject(owner) {
  if (TQuarnelApplication* application = Application()) application->AddEvents(this);
  if (qApp) {
    qApp->installEventFilter(this);
    FState = QGuiApplication::applicationState();
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
              const bool wasActive = FState == Qt::ApplicationActive;
              FState = state;
              const bool isActive = state == Qt::ApplicationActive;
              if (isActive && !wasActive && OnActivate) SafeCall(this, OnActivate);
              if (!isActive && wasActive && OnDeactivate) SafeCall(this, OnDeactivate);
            });
  }
}

TApplicationEvents::~TApplicationEvents() {
  if (TQuarnelApplication* application = Application()) application->RemoveEvents(this);
}

bool TApplicationEvents::eventFilter(QObject* watched, QEvent* event) {
  if (!OnMessage) return false;
  bool handled = false;
  SafeCall(this, [&] { OnMessage(watched, event, handled); });
  return handled;
}
