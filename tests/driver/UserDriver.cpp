/*
 * Forks the application into a child process and drives it there as a user would: a second thread
 * runs the test's walk, and each step hops to the Qt main thread, finds a shown control by its
 * text and posts mouse or key events to the window system. A step that cannot be done yet raises
 * TStepError; Act repeats it until a deadline, and Step turns what is left into a recorded failure
 * and a TWalkStop that unwinds the walk. Widgets, models and page views may be touched only inside
 * OnMain. The child writes its failures to a results file, which the test's process reads back
 * once the child has ended. A local HTTPS service runs as another child of the test's process, so
 * a session has it stopped or started through a pair of request and answer files.
 */
#include "tests/driver/UserDriver.h"
#include "tests/TestPaths.h"

#include <gtest/gtest-spi.h>

#include <cstdio>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <QAbstractButton>
#include <QAccessible>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QDateTimeEdit>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTableView>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>
#include <QTimer>
#include <QTreeView>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include "app/UnitTarvixBrowserMain.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "platform/http/HttpClient.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace user_driver {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using QWSI = QWindowSystemInterface;

// How long OnMain waits for the main thread before Abandon reports it and ends the session's
// process. It is no TStepError, since a step repeated on a blocked main thread would only wait
// again.
constexpr int MainThreadAnswerMs = 90000;
// Counted by the test's process from the fork, so sign-in, all waits of the walk and the program's
// exit share it. When it runs out, the whole process group of the session is killed.
constexpr int SessionLimitSeconds = 600;
constexpr int StandInStartSeconds = 180;

// --- Processes of the test (before any session: no threads, so fork is plain)

std::vector<char*> Argv(const std::vector<std::string>& arguments) {
  // The pointers lead into the strings of the argument vector, so that vector must outlive the
  // result. The null at the end is what execv needs to know where the list stops.
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Runs a program with input on its standard input; its exit status (-1 when it did not end well).
int RunTool(const std::vector<std::string>& arguments, const std::string& input = {}, bool quiet = false) {
  // The tool reads its input from a pipe. Each process closes the end it does not use: if the
  // child kept its copy of the write end open, the tool would never see the end of its input.
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[0], 0);
    ::close(fds[0]);
    ::close(fds[1]);
    // What the tool prints on its standard output is always dropped; its error output stays
    // visible unless quiet is set, so that a failing tool can still say why.
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 1);
    if (null >= 0 && quiet) ::dup2(null, 2);
    ::execv(arguments[0].c_str(), Argv(arguments).data());
    ::_exit(127);
  }
  ::close(fds[0]);
  // A failed write is not reported on its own; the caller judges by the exit status alone. Closing
  // the write end next gives the tool its end of input, also when there was no input at all.
  if (!input.empty() && ::write(fds[1], input.data(), input.size()) < 0) {
  }
  ::close(fds[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A program that execv could not start comes back as 127, from the child's _exit; one killed by
  // a signal comes back as -1. Callers compare with 0 only.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const std::string& path);

// Asks with SIGTERM, looks 100 times at 50 ms intervals (about 5 s) whether the process has ended,
// then kills it and waits for good, so no zombie is left. The guard matters: kill with 0 or -1
// would reach the caller's own group or every process it may signal, and -1 is what TStandIn keeps
// while nothing runs. Works only for a child of the calling process, as waitpid does.
void EndProcess(pid_t pid, bool group) {
  if (pid <= 0) return;
  ::kill(group ? -pid : pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    int status = 0;
    const pid_t waited = ::waitpid(pid, &status, WNOHANG);
    if (waited == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(group ? -pid : pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// A file that does not exist or cannot be read gives an empty text, not an error. TStandIn::Start
// relies on that while it polls for output that may not be there yet, and Session reads the
// results of a session that wrote none as no failures.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// --- Texts as a user reads them

std::string S(const QString& text) { return text.toStdString(); }

// Without "&" markers ("&&" is a shown "&"), a trailing ellipsis, a label's colon and blanks.
std::string Plain(std::string text) {
  // A menu item's caption ends at its shortcut.
  if (const size_t tab = text.find('\t'); tab != std::string::npos) text.resize(tab);
  // Example: "&Save As...\tCtrl+S" is cut at the tab to "&Save As...", loses its marker here to
  // become "Save As...", and ends as "Save As" once the tail is taken off.
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      // The second "&" of a pair is kept and both are stepped over, so "Cut && Paste" becomes "Cut
      // & Paste"; a single "&" is dropped.
      if (i + 1 < text.size() && text[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += text[i];
  }
  const auto trim = [](std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    const size_t e = s.find_last_not_of(" \t\r\n");
    s = b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
  };
  trim(out);
  // Each tail is tried once, in this order, with a trim after each. "Name :" becomes "Name", and
  // "Name:..." loses first the dots and then the colon. With "Name...:" only the colon goes; both
  // sides of a comparison pass through here, so equal texts still come out equal.
  for (const char* tail : {". . .", "...", "\xE2\x80\xA6", ":"})
    if (out.size() >= std::strlen(tail) && out.compare(out.size() - std::strlen(tail), std::string::npos, tail) == 0) {
      out.resize(out.size() - std::strlen(tail));
      trim(out);
    }
  return out;
}

// The whole text must match, case included, after Plain has worked on both sides: "&Open..." and
// "Open" are the same, "Open file" is not. A control that shows no text never matches, whatever
// the caption.
bool Same(const QString& shown, const std::string& caption) {
  return !shown.isEmpty() && Plain(S(shown)) == Plain(caption);
}

// A label may hold HTML; its tags and entities would keep it from matching what a user reads, so
// rich text is rendered to plain text first.
QString ShownText(const QString& text) {
  return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// For error messages: {"a", "b"} gives "a", "b" in quotes. Beyond the limit the list ends in ",
// ...", and an empty list reads "nothing", so that a message never ends in a bare colon.
std::string Join(const std::vector<std::string>& items, size_t most = 40) {
  std::string out;
  for (size_t i = 0; i < items.size() && i < most; ++i) out += (i ? ", \"" : "\"") + items[i] + "\"";
  if (items.size() > most) out += ", ...";
  return out.empty() ? "nothing" : out;
}

// Runs a call on the main thread once the window system has delivered the input posted before
// it, so that a step sees what the earlier steps' input did.
template <class Run>
struct TAfterInput {
  // The functor posts a copy of itself again while input is queued, so the call it holds must be
  // copyable. Tries is raised before the copy is made and so travels with it.
  Run Call;
  int Tries = 0;
  void operator()() {
    // Comes back every 5 ms while events are queued, at most 999 times (about 5 s or more), and
    // then runs the call all the same. The timer lets the event loop turn in between; a loop in
    // place here would hold back the very input it waits for.
    if (QWSI::windowSystemEventsQueued() > 0 && ++Tries < 1000) {
      QTimer::singleShot(5, qApp, *this);
      return;
    }
    Call();
  }
};

// Says that a step cannot be done now: nothing found, disabled, still loading. Act catches it and
// tries again; outside Act, or after its deadline, Step reports the text as the test's failure.
struct TStepError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Thrown by Fail after the failure has been recorded, only to unwind the walk. It derives from
// nothing, so a handler for std::exception in a walk does not swallow it.
struct TWalkStop {};
// Thrown by OnMain and RunPageScript once the application has quit. It is kept apart from
// TStepError so that Act does not go on repeating a step against a program that is gone.
struct TProgramEnded {};

// --- What a user can reach (main thread only)

std::vector<QWidget*> ShownWindows() {
  // Popups and menus are top-level widgets too and are among these. The window handle is required
  // because input is posted to a QWindow, and a widget without one could take none.
  std::vector<QWidget*> windows;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowHandle() && w->windowType() != Qt::ToolTip &&
        w->windowType() != Qt::SplashScreen)
      windows.push_back(w);
  return windows;
}

// An open popup takes every click; else a modal dialog; else every shown window, the active one first.
std::vector<QWidget*> ReachableWindows() {
  if (QWidget* popup = QApplication::activePopupWidget()) return {popup};
  if (QWidget* modal = QApplication::activeModalWidget()) return {modal};
  std::vector<QWidget*> windows = ShownWindows();
  // The active window comes first and the rest keep their order. FindControl, FindInput and
  // FindRow take the first match, so a caption shown in two windows is found in the one the user
  // works in.
  if (QWidget* active = QApplication::activeWindow())
    std::stable_partition(windows.begin(), windows.end(), [active](QWidget* w) { return w == active; });
  return windows;
}

// The window itself first, if it is a T, then its descendants. isVisible is false for a widget
// inside a hidden parent, such as a tab page that is not in front, but true for one that is merely
// scrolled out of sight or covered.
template <class T>
std::vector<T*> Shown(QWidget* window) {
  std::vector<T*> found;
  if (auto* self = qobject_cast<T*>(window); self && self->isVisible()) found.push_back(self);
  for (T* child : window->findChildren<T*>())
    if (child->isVisible()) found.push_back(child);
  return found;
}

// --- Input through the window system, delivered later by the event loop

// A press into a window that is not the active one makes it active, as a window manager does on a
// click; the offscreen platform has none, so a dialog's owner stays inactive after the dialog closes.
void ActivateOnPress(QWindow* window) {
  // Popups and tool tips are left alone because they do not become the active window on a click.
  // The activation is queued like the press that PostMouse posts after it, so the window is active
  // by the time the press arrives.
  if (window == QGuiApplication::focusWindow() || window->type() == Qt::Popup || window->type() == Qt::ToolTip) return;
  QWSI::handleWindowActivated<QWSI::AsynchronousDelivery>(window, Qt::MouseFocusReason);
}

// Posts a move and then the given number of press and release pairs, and returns before any of
// them is delivered; the caller learns of the effect only in a later OnMain, which waits for the
// queue to empty. Two clicks at one place, posted back to back, reach the widget as a double
// click.
void PostMouse(QWidget* widget, QPoint at, Qt::MouseButton button, int clicks, Qt::KeyboardModifiers modifiers = {}) {
  QWidget* top = widget->window();
  QWindow* window = top->windowHandle();
  if (!window) throw TStepError("the window of the control is not shown");
  ActivateOnPress(window);
  // The window system speaks of places in a top-level window, not in a widget, so the point is
  // given both relative to that window and on the screen.
  const QPointF local = widget->mapTo(top, at);
  const QPointF global = widget->mapToGlobal(at);
  // The move comes first, with no button held, so that the pointer is over the control before it
  // is pressed, as with a real mouse.
  QWSI::handleMouseEvent<QWSI::AsynchronousDelivery>(window, local, global, Qt::NoButton, Qt::NoButton,
                                                     QEvent::MouseMove, modifiers);
  for (int i = 0; i < clicks; ++i) {
    // The first button argument is the set held after the event, the second the one that changed:
    // held and changed on the press, nothing held on the release.
    QWSI::handleMouseEvent<QWSI::AsynchronousDelivery>(window, local, global, button, button,
                                                       QEvent::MouseButtonPress, modifiers);
    QWSI::handleMouseEvent<QWSI::AsynchronousDelivery>(window, local, global, Qt::NoButton, button,
                                                       QEvent::MouseButtonRelease, modifiers);
  }
}

// The pointer moves over the widget; no window becomes active for it.
void PostMove(QWidget* widget, QPoint at) {
  QWindow* window = widget->window()->windowHandle();
  if (!window) throw TStepError("the window of the control is not shown");
  QWSI::handleMouseEvent<QWSI::AsynchronousDelivery>(window, widget->mapTo(widget->window(), at), widget->mapToGlobal(at),
                                                     Qt::NoButton, Qt::NoButton, QEvent::MouseMove);
}

void PostClick(QWidget* widget, QPoint at, int clicks = 1) { PostMouse(widget, at, Qt::LeftButton, clicks); }

// The same order of precedence as ReachableWindows: an open popup, a modal dialog, the active
// window. The focus window and then the first shown one serve when Qt names none of these; null
// comes back only when no window is shown.
QWindow* KeyWindow() {
  QWidget* target = QApplication::activePopupWidget();
  if (!target) target = QApplication::activeModalWidget();
  if (!target) target = QApplication::activeWindow();
  if (target && target->windowHandle()) return target->windowHandle();
  if (QWindow* focus = QGuiApplication::focusWindow()) return focus;
  const std::vector<QWidget*> windows = ShownWindows();
  return windows.empty() ? nullptr : windows.front()->windowHandle();
}

// The receiving window is chosen when the key is posted, not when it is delivered. If one key
// opens a dialog, keys posted in the same call still go to the old window; a walk has to wait for
// the dialog before it types on.
void PostKey(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  QWindow* window = KeyWindow();
  if (!window) throw TStepError("no window takes keys");
  QWSI::handleKeyEvent<QWSI::AsynchronousDelivery>(window, QEvent::KeyPress, key, modifiers, text);
  QWSI::handleKeyEvent<QWSI::AsynchronousDelivery>(window, QEvent::KeyRelease, key, modifiers, text);
}

// Qt's key codes for letters are those of the capitals, so 'c' is sent as Key_A + 2 = Key_C with
// the text "c", and 'C' as the same key with Shift. A newline is sent as the Return key, so in a
// dialog it can press the default button. Other characters use their own code as the key and carry
// the character as text.
void PostText(const QString& text) {
  for (const QChar c : text) {
    if (c == '\n') {
      PostKey(Qt::Key_Return, {}, "\r");
      continue;
    }
    int key = c.unicode();
    Qt::KeyboardModifiers modifiers;
    if (c >= 'a' && c <= 'z') key = Qt::Key_A + (c.unicode() - 'a');
    else if (c >= 'A' && c <= 'Z') modifiers = Qt::ShiftModifier;
    else if (c == '\t') key = Qt::Key_Tab;
    PostKey(key, modifiers, QString(c));
  }
}

void PostShortcut(const std::string& keys) {
  const QKeySequence sequence(QString::fromStdString(keys), QKeySequence::PortableText);
  // An empty text would otherwise post nothing and pass for a key press.
  if (sequence.isEmpty()) throw TStepError("\"" + keys + "\" names no key");
  // A sequence may hold several chords, as in "Ctrl+K, Ctrl+C"; each is pressed and released in
  // turn.
  for (int i = 0; i < sequence.count(); ++i) {
    const QKeyCombination combination = sequence[i];
    const int key = combination.key();
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    QString text;
    // With Ctrl, Alt or Meta a key produces no text, so none is sent. Without them edits need the
    // text: "A" alone names Key_A and is sent as "a", while "Shift+A" keeps the capital.
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
      if (key == Qt::Key_Return || key == Qt::Key_Enter) text = "\r";
      else if (key == Qt::Key_Escape) text = QString(QChar(27));
      else if (key == Qt::Key_Tab) text = "\t";
      else if (key == Qt::Key_Space) text = " ";
      else if (key >= 0x20 && key < 0x7f) {
        text = QString(QChar(key));
        if (!(modifiers & Qt::ShiftModifier)) text = text.toLower();
      }
    }
    PostKey(key, modifiers, text);
  }
}

// --- Controls by caption

struct TTarget {
  // The pointer is good only within the main-thread call that found it, as the program may delete
  // the widget afterwards. Steps therefore look the control up again in each call and never hand a
  // TTarget back to the walk.
  QWidget* Widget = nullptr;
  QRect Rect;  // in the widget's coordinates
  bool Enabled = true;
};

// What FindControl lists when it finds nothing: a button's text, or its tool tip where it has no
// text, as the search itself reads it.
std::vector<std::string> ShownCaptions(const std::vector<QWidget*>& windows) {
  std::vector<std::string> captions;
  for (QWidget* window : windows) {
    for (QAbstractButton* b : Shown<QAbstractButton>(window))
      if (!b->text().isEmpty()) captions.push_back(Plain(S(b->text())));
      else if (!b->toolTip().isEmpty()) captions.push_back(Plain(S(b->toolTip())));
    for (QTabBar* bar : Shown<QTabBar>(window))
      for (int i = 0; i < bar->count(); ++i) captions.push_back(Plain(S(bar->tabText(i))));
  }
  return captions;
}

// Where a user clicks a button: a check box or radio button on its mark (its widget may be far
// wider than its caption), any other in its middle.
QRect ClickRect(QAbstractButton* button) {
  const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
  if (!radio && !qobject_cast<QCheckBox*>(button)) return button->rect();
  // The style is asked for the size of the mark, since it differs between styles. A 16 by 16 mark
  // on a check box 200 wide and 30 high gives the rectangle at (0, 7), so the click goes to (7,
  // 14), far from the empty right part of the widget.
  const int width = button->style()->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth,
                                                 nullptr, button);
  const int height = button->style()->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorHeight : QStyle::PM_IndicatorHeight,
                                                  nullptr, button);
  return QRect(0, (button->height() - height) / 2, width, height);
}

// Gathers the matches from all reachable windows before choosing, because a disabled control may
// share its caption with an enabled one. A tool tip counts only for a button without text, such as
// a bare icon.
TTarget FindControl(const std::string& caption) {
  const std::vector<QWidget*> windows = ReachableWindows();
  std::vector<TTarget> found;
  for (QWidget* window : windows) {
    for (QAbstractButton* b : Shown<QAbstractButton>(window))
      if (Same(b->text(), caption) || Same(b->accessibleName(), caption) ||
          (b->text().isEmpty() && Same(b->toolTip(), caption)))
        found.push_back({b, ClickRect(b), b->isEnabled()});
    for (QTabBar* bar : Shown<QTabBar>(window))
      for (int i = 0; i < bar->count(); ++i)
        if (bar->isTabVisible(i) && Same(bar->tabText(i), caption))
          found.push_back({bar, bar->tabRect(i), bar->isEnabled() && bar->isTabEnabled(i)});
    // Only a group box with a check mark is a control. It is clicked in a fixed 12 by 12 square
    // near its top left corner rather than in its middle, where the controls inside it lie.
    for (QGroupBox* group : Shown<QGroupBox>(window))
      if (group->isCheckable() && Same(group->title(), caption)) found.push_back({group, QRect(8, 2, 12, 12), group->isEnabled()});
  }
  if (found.empty())
    throw TStepError("no control shows \"" + caption + "\"; shown: " + Join(ShownCaptions(windows)));
  // The first enabled match wins. If all are disabled the first of them is returned with Enabled
  // false, so that Click can say "is disabled" and IsEnabled can answer false, instead of both
  // claiming that nothing shows the caption.
  for (const TTarget& target : found)
    if (target.Enabled) return target;
  return found.front();
}

// The input control a label names: the label's buddy, else the nearest one to its right on its
// row, else the nearest below it.
QWidget* InputOf(QWidget* widget) {
  // The line edit inside a combo box or spin box is that control's.
  for (QWidget* p = widget->parentWidget(); p; p = p->parentWidget())
    if (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p)) return p;
  // Anything not inside a combo box or spin box stands for itself; the walk goes all the way up
  // the parents, so the depth of nesting does not matter.
  return widget;
}

std::vector<QWidget*> Inputs(QWidget* window) {
  std::vector<QWidget*> inputs;
  for (QWidget* w : Shown<QWidget>(window))
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
        qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w)) {
      // An editable combo box turns up twice, as itself and as its inner line edit. Both map to
      // the combo box and the second is dropped, so BoxInput counts one edit and FindInput does
      // not weigh it twice.
      QWidget* input = InputOf(w);
      if (std::find(inputs.begin(), inputs.end(), input) == inputs.end()) inputs.push_back(input);
    }
  return inputs;
}

// Three ways, in this order within each window: the buddy of a label of that text, the input
// placed nearest to that label, then an input whose accessible name is that text. A label that
// leads to no input does not end the search, as another of the same text may.
QWidget* FindInput(const std::string& label) {
  const std::vector<QWidget*> windows = ReachableWindows();
  std::vector<std::string> labels;
  for (QWidget* window : windows) {
    for (QLabel* l : Shown<QLabel>(window)) {
      const QString text = ShownText(l->text());
      if (!text.isEmpty()) labels.push_back(Plain(S(text)));
      if (!Same(text, label)) continue;
      if (l->buddy() && l->buddy()->isVisible()) return InputOf(l->buddy());
      // Label and inputs usually have different parents, so both are mapped to the window's
      // coordinates before they are compared.
      const QRect at(l->mapTo(window, QPoint(0, 0)), l->size());
      QWidget* best = nullptr;
      int bestScore = 1 << 30;
      for (QWidget* input : Inputs(window)) {
        const QRect r(input->mapTo(window, QPoint(0, 0)), input->size());
        int score = -1;
        // On the label's row the score is the gap to its right; below it, 2000 plus the gap
        // downwards. An edit 10 pixels to the right scores 10, one 5 pixels below scores 2005, so
        // an input on the row wins unless it is more than 2000 pixels away. Inputs that are
        // neither keep -1 and are passed over.
        if (r.left() >= at.right() - 4 && std::abs(r.center().y() - at.center().y()) <= std::max(at.height(), 12))
          score = r.left() - at.right();
        else if (r.top() >= at.bottom() - 4 && r.left() < at.right() && r.right() > at.left())
          score = 2000 + r.top() - at.bottom();
        if (score >= 0 && score < bestScore) bestScore = score, best = input;
      }
      if (best) return best;
    }
    // Reached only when no label of this window led to an input. It comes before the labels of the
    // next window, so the active window is searched completely first.
    for (QWidget* input : Inputs(window))
      if (Same(input->accessibleName(), label)) return input;
  }
  throw TStepError("no edit is labelled \"" + label + "\"; labels shown: " + Join(labels));
}

// The text as the control shows it: a spin box includes its prefix and suffix, a drop-down gives
// its chosen item. Null or any other kind of widget gives an empty text.
QString InputText(QWidget* input) {
  if (auto* e = qobject_cast<QLineEdit*>(input)) return e->text();
  if (auto* e = qobject_cast<QTextEdit*>(input)) return e->toPlainText();
  if (auto* e = qobject_cast<QPlainTextEdit*>(input)) return e->toPlainText();
  if (auto* e = qobject_cast<QAbstractSpinBox*>(input)) return e->text();
  if (auto* e = qobject_cast<QComboBox*>(input)) return e->currentText();
  return {};
}

// --- Rows of trees, lists and grids

struct TRow {
  // View and Index hold only until the model or the window changes, so a row is looked up again in
  // each main-thread call instead of being kept between calls.
  QAbstractItemView* View = nullptr;
  // The cell that shows the caption, which need not be in the first column. Other cells of the row
  // are reached with siblingAtColumn, whose number is the model's column, not its place on the
  // screen.
  QModelIndex Index;
};

// Every shown row of the view: in a tree the expanded ones, top to bottom.
template <class F>
void ForShownRows(QAbstractItemView* view, F&& each) {
  // Calls back for each shown cell, row by row, until the callback returns true. "Shown" means not
  // hidden and not inside a collapsed branch; rows that are scrolled out of sight are included,
  // and RequireRow scrolls to them.
  QAbstractItemModel* model = view->model();
  if (!model) return;
  const QModelIndex root = view->rootIndex();
  // Trees and tables show the columns that are not hidden; other views, such as lists and the
  // popup of a drop-down, show only the first column of a model that may have more.
  const auto columnShown = [view](int column) {
    if (auto* tree = qobject_cast<QTreeView*>(view)) return !tree->isColumnHidden(column);
    if (auto* table = qobject_cast<QTableView*>(view)) return !table->isColumnHidden(column);
    return column == 0;
  };
  if (auto* tree = qobject_cast<QTreeView*>(view)) {
    // indexBelow follows the expanded branches in the order of the screen, so no recursion is
    // needed. The column count is asked for each parent, since a model may give its branches
    // different numbers of columns.
    for (QModelIndex index = model->index(0, 0, root); index.isValid(); index = tree->indexBelow(index))
      for (int c = 0; c < model->columnCount(index.parent()); ++c)
        if (columnShown(c) && each(index.siblingAtColumn(c))) return;
    return;
  }
  // At most 5000 rows are looked at, which bounds the time one call holds the main thread; a row
  // beyond that is not found. Trees have no such limit.
  for (int r = 0; r < model->rowCount(root) && r < 5000; ++r) {
    if (auto* table = qobject_cast<QTableView*>(view); table && table->isRowHidden(r)) continue;
    if (auto* list = qobject_cast<QListView*>(view); list && list->isRowHidden(r)) continue;
    for (int c = 0; c < model->columnCount(root); ++c)
      if (columnShown(c) && each(model->index(r, c, root))) return;
  }
}

QString CellShown(const QModelIndex& index) { return index.data(Qt::DisplayRole).toString(); }

// Goes through the views in reach and stays with the first that shows the caption. With wantAll it
// runs through that view to its end, so the last match is returned. Callers that want only the
// list of texts pass "\x01", a caption ordinary rows do not show, with wantAll: nothing matches,
// every view is read, and up to 60 texts are gathered. No match gives a row whose View is null.
TRow FindRow(const std::string& caption, bool wantAll = false, std::vector<std::string>* shown = nullptr) {
  for (QWidget* window : ReachableWindows())
    for (QAbstractItemView* view : Shown<QAbstractItemView>(window)) {
      TRow found;
      ForShownRows(view, [&](const QModelIndex& index) {
        const QString text = CellShown(index);
        if (shown && !text.isEmpty() && shown->size() < 60) shown->push_back(Plain(S(text)));
        if (Same(text, caption)) {
          found = {view, index};
          return !wantAll;
        }
        return false;
      });
      if (found.View) return found;
    }
  return {};
}

// Raises where FindRow answers with null, so it suits attempts that Act repeats, while conditions
// for WaitUntil use FindRow. The second search runs only on failure and gathers texts for the
// message. Since the row is scrolled into sight here, its rectangle must be asked after this call,
// not before.
TRow RequireRow(const std::string& caption) {
  std::vector<std::string> shown;
  TRow row = FindRow(caption, false, nullptr);
  if (!row.View) {
    FindRow("\x01", true, &shown);
    throw TStepError("no row shows \"" + caption + "\"; rows shown: " + Join(shown));
  }
  // A user scrolls the row into sight first.
  row.View->scrollTo(row.Index);
  return row;
}

// In coordinates of the view's viewport. The click stays within 40 pixels of the cell's left edge,
// near its text: a cell 30 wide is hit at 15, one 300 wide at 40.
QPoint RowPoint(const TRow& row) {
  const QRect r = row.View->visualRect(row.Index);
  return QPoint(r.left() + std::min(r.width() / 2, 40), r.center().y());
}

// The view with the focus wins even if another grid comes earlier in the search, which is why the
// loop goes on after a fallback is found. The fallback is the first table, or the first tree with
// more than one column; a plain list is used only when it has the focus.
QAbstractItemView* GridView() {
  QAbstractItemView* fallback = nullptr;
  for (QWidget* window : ReachableWindows())
    for (QAbstractItemView* view : Shown<QAbstractItemView>(window)) {
      if (view->hasFocus() || view->viewport()->hasFocus()) return view;
      if (!fallback && (qobject_cast<QTableView*>(view) ||
                        (qobject_cast<QTreeView*>(view) && view->model() && view->model()->columnCount() > 1)))
        fallback = view;
    }
  if (!fallback) throw TStepError("no grid is shown");
  return fallback;
}

// --- Drawn tables, as assistive technology reads them

struct TTableCell {
  QWidget* Widget = nullptr;
  QAccessibleInterface* Cell = nullptr;  // the cell, or the named part of it
  // Empty when the cell is not in sight; ClickTableCell checks that before it uses the centre.
  QRect Rect;                            // global
};

// The cell (or its part) of a shown table that is no item view: the row and column found by the
// texts of their header cells.
TTableCell FindTableCell(const std::string& rowCaption, const std::string& columnCaption, const std::string& part) {
  // Rows and columns gather the header texts of all tables that were looked at, for the message
  // when no table has both.
  std::vector<std::string> rows, columns;
  bool anyTable = false;
  for (QWidget* window : ReachableWindows())
    for (QWidget* widget : Shown<QWidget>(window)) {
      // Item views are left to FindRow and GridView, which read their models; here only widgets
      // that draw a table themselves and describe it through the accessibility interface are
      // wanted.
      if (qobject_cast<QAbstractItemView*>(widget)) continue;
      QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
      QAccessibleTableInterface* table = face ? face->tableInterface() : nullptr;
      if (!table) continue;
      anyTable = true;
      int row = -1;
      int column = -1;
      // All cells are visited, because headers are told by their role and not by their place in
      // the first row or column. The first header of a text wins if the table shows it twice.
      for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c) {
          QAccessibleInterface* cell = table->cellAt(r, c);
          if (!cell) continue;
          const QString text = cell->text(QAccessible::Name);
          if (cell->role() == QAccessible::ColumnHeader && !text.isEmpty()) {
            columns.push_back(Plain(S(text)));
            if (column < 0 && Same(text, columnCaption)) column = c;
          } else if (cell->role() == QAccessible::RowHeader && !text.isEmpty()) {
            if (rows.size() < 60) rows.push_back(Plain(S(text)));
            if (row < 0 && Same(text, rowCaption)) row = r;
          }
        }
      // Both headers must belong to the same table; one found here and the other elsewhere leads
      // on to the next widget.
      if (row < 0 || column < 0) continue;
      QAccessibleInterface* cell = table->cellAt(row, column);
      if (part.empty()) return {widget, cell, cell->rect()};
      std::vector<std::string> parts;
      for (int i = 0; i < cell->childCount(); ++i) {
        QAccessibleInterface* piece = cell->child(i);
        if (!piece) continue;
        parts.push_back(Plain(S(piece->text(QAccessible::Name))));
        if (Same(piece->text(QAccessible::Name), part)) return {widget, piece, piece->rect()};
      }
      // The cell is the right one but lacks the part, so the search ends here with the parts it
      // does have, instead of going on to another table and reporting that the row was not found.
      throw TStepError("the cell \"" + rowCaption + "\" / \"" + columnCaption + "\" shows no \"" + part +
                       "\"; it shows: " + Join(parts));
    }
  if (!anyTable) throw TStepError("no drawn table is shown");
  throw TStepError("no drawn table shows the row \"" + rowCaption + "\" and the column \"" + columnCaption +
                   "\"; rows: " + Join(rows) + "; columns: " + Join(columns));
}

// --- Menus

QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

// Null gives an empty list, so a wait may ask before any menu is open. Separators, hidden actions
// and actions without a caption are left out, as a user has nothing to read there.
std::vector<TUser::TShownItem> ItemsOf(QMenu* menu) {
  std::vector<TUser::TShownItem> items;
  if (!menu) return items;
  for (QAction* action : menu->actions())
    if (!action->isSeparator() && action->isVisible() && !action->text().isEmpty())
      items.push_back({Plain(S(action->text())), action->isEnabled()});
  return items;
}

// Marks the disabled items, since a message that a menu item could not be chosen is best explained
// by the state of its neighbours.
std::string Captions(const std::vector<TUser::TShownItem>& items) {
  std::vector<std::string> names;
  for (const auto& item : items) names.push_back(item.Caption + (item.Enabled ? "" : " (disabled)"));
  return Join(names, 80);
}

// Opens a menu from a menu bar or a tool bar by a click on its caption.
void ClickMenuOpener(const std::string& caption) {
  std::vector<std::string> shown;
  for (QWidget* window : ReachableWindows()) {
    for (QMenuBar* bar : Shown<QMenuBar>(window))
      for (QAction* action : bar->actions()) {
        if (action->isVisible()) shown.push_back(Plain(S(action->text())));
        if (action->isVisible() && Same(action->text(), caption)) {
          PostClick(bar, bar->actionGeometry(action).center());
          return;
        }
      }
    for (QToolButton* button : Shown<QToolButton>(window)) {
      const QString text = button->text().isEmpty() ? button->toolTip() : button->text();
      if (!Same(text, caption) && !Same(button->accessibleName(), caption)) continue;
      if (!button->isEnabled()) throw TStepError("the menu \"" + caption + "\" is disabled");
      // A split button has two halves: a click in the middle would run its action, and only the
      // strip at its right edge opens the menu. Other buttons are clicked in the middle.
      const bool arrow = button->popupMode() == QToolButton::MenuButtonPopup;
      PostClick(button, arrow ? QPoint(button->width() - 5, button->height() / 2) : button->rect().center());
      return;
    }
    // Runs only if no button of this window matched, and serves the error message: buttons that
    // have a menu or a default action are listed by the text the search compares.
    for (QToolButton* button : Shown<QToolButton>(window))
      if (button->menu() || button->defaultAction())
        shown.push_back(Plain(S(button->text().isEmpty() ? button->toolTip() : button->text())));
  }
  throw TStepError("no menu \"" + caption + "\" is shown; menus and tool buttons shown: " + Join(shown));
}

// --- Pages in the browser

// A page a user looks at has finished loading a moment ago: a click on a page that is being
// replaced lands on the page that goes. The time of each view's last load is kept on the view.
constexpr qint64 PageRestMs = 400;

// Steady clock, so a change of the system time cannot make a page look rested or loading. The
// values mean something only within this process.
qint64 NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// The state is kept in dynamic properties of the view and so goes with it. The first property
// guards against connecting twice. How a view stood before the first look is unknown, so it counts
// as loaded at that moment. loadFinished also comes for a load that failed, so an error page comes
// to rest as well.
void WatchLoads(QWebEngineView* view) {
  if (view->property("roadWatched").toBool()) return;
  view->setProperty("roadWatched", true);
  view->setProperty("roadLoading", false);
  view->setProperty("roadLoadedAt", NowMs());
  QObject::connect(view, &QWebEngineView::loadStarted, view, [view] { view->setProperty("roadLoading", true); });
  QObject::connect(view, &QWebEngineView::loadFinished, view, [view] {
    view->setProperty("roadLoading", false);
    view->setProperty("roadLoadedAt", NowMs());
  });
}

// With a rest of 400 ms, a page that finished at 10000 is not at rest at 10300 and is at 10400.
// For the same reason a view seen for the first time is never at rest at once, and callers must
// ask again.
bool PageAtRest(QWebEngineView* view) {
  WatchLoads(view);
  return !view->property("roadLoading").toBool() && NowMs() - view->property("roadLoadedAt").toLongLong() >= PageRestMs;
}

// The pages shown where a user can reach them, the main page (the window's central browser, else
// the largest) first.
std::vector<QWebEngineView*> PageViews() {
  // The place in this list is the number by which the other page functions name a page. It holds
  // only while the shown views and their sizes stay the same, so it is worked out again for each
  // attempt.
  std::vector<QWebEngineView*> views;
  for (QWidget* window : ReachableWindows())
    for (QWebEngineView* view : Shown<QWebEngineView>(window)) {
      WatchLoads(view);
      views.push_back(view);
    }
  // The view with the object name "WebBrowser" goes first whatever its size; among the others the
  // larger area leads, and equal ones keep the order in which they were found.
  std::stable_sort(views.begin(), views.end(), [](QWebEngineView* a, QWebEngineView* b) {
    const bool ca = a->objectName() == "WebBrowser", cb = b->objectName() == "WebBrowser";
    if (ca != cb) return ca;
    return a->width() * a->height() > b->width() * b->height();
  });
  return views;
}

QWebEngineView* PageView(size_t which = 0) {
  const std::vector<QWebEngineView*> views = PageViews();
  if (which >= views.size()) throw TStepError(views.empty() ? "no page is shown" : "that page is not shown");
  return views[which];
}

// How many pages are shown, once every one of them has finished loading.
size_t RestingPageCount() {
  // A page that is still loading raises instead of being left out, so the Act around a page click
  // waits for all of them. With no page shown the answer is 0 without an error.
  const std::vector<QWebEngineView*> views = PageViews();
  for (QWebEngineView* view : views)
    if (!PageAtRest(view)) throw TStepError("a page is still loading");
  return views.size();
}

// A mouse click at that place (in CSS pixels) of the page PageView(which), as the window system
// gives it to the page's own widget.
void ClickPageAt(size_t which, double x, double y, const char* outside) {
  // The script measures in CSS pixels, the widget in its own: at a zoom of 1.25 an element at x =
  // 100 is clicked at 125. A point beyond the view raises, because the press would land on
  // whatever widget lies there.
  QWebEngineView* view = PageView(which);
  const double zoom = view->zoomFactor();
  const QPoint at(static_cast<int>(x * zoom), static_cast<int>(y * zoom));
  if (!view->rect().contains(at)) throw TStepError(outside);
  // The view is only a frame around the widget that Chromium draws into and that takes the input;
  // that one is the focus proxy. Its own coordinates may differ, hence the mapping.
  QWidget* target = view->focusProxy() ? view->focusProxy() : view;
  PostClick(target, target->mapFrom(view, at));
}

QString JsString(const std::string& text) {
  QString quoted = "\"";
  for (const QChar c : QString::fromStdString(text)) {
    if (c == '"' || c == '\\') quoted += '\\';
    if (c.unicode() < 0x20) quoted += QString("\\u%1").arg(c.unicode(), 4, 16, QChar('0'));
    else quoted += c;
  }
  return quoted + "\"";
}

// The centre of the element a user would click for text, scrolled into sight, in CSS pixels of
// the view; or the clickable texts shown when none matches.
const char* const FindClickableScript = R"JS(
(function (wanted) {
  if (document.readyState !== 'complete') return {loading: true};
  function norm(s) { return (s || '').replace(/[\s\u00a0]+/g, ' ').trim(); }
  function shown(e) { var r = e.getBoundingClientRect(); return r.width > 0 && r.height > 0; }
  function texts(e) { return [norm(e.innerText), norm(e.value), norm(e.title), norm(e.alt)]; }
  var groups = ['a, button, input[type=button], input[type=submit], input[type=reset], input[type=image], area',
                '[onclick], [role=button], [role=link], label, input, select', '*'];
  for (var g = 0; g < groups.length; ++g) {
    var list = document.querySelectorAll(groups[g]);
    var match = null;
    for (var i = 0; i < list.length; ++i) {
      var e = list[i];
      if (!shown(e) || texts(e).indexOf(wanted) < 0) continue;
      // The innermost element of that text in the last group.
      if (g < 2 || !match || match.contains(e)) match = e;
      if (g < 2) break;
    }
    if (match) {
      match.scrollIntoView({block: 'center', inline: 'center'});
      // A text wrapped over lines is clicked on its first line, where its words are: the middle
      // of its box may fall between them.
      var r = match.getBoundingClientRect(), boxes = match.getClientRects();
      for (var b = 0; b < boxes.length; ++b)
        if (boxes[b].width > 0 && boxes[b].height > 0) { r = boxes[b]; break; }
      return {x: r.left + r.width / 2, y: r.top + r.height / 2};
    }
  }
  var names = [];
  document.querySelectorAll('a, button, input[type=button], input[type=submit]').forEach(function (e) {
    if (shown(e) && names.length < 40) names.push(texts(e).filter(Boolean)[0] || '');
  });
  return {missing: names};
})
)JS";

}  // namespace

// --- The session's side of the driver, in the session's process

class TUser::TImpl {
public:
  explicit TImpl(std::string results) : FResultsFile(std::move(results)) {}

  // Runs f on the main thread and returns its result; a step error raised there comes back here.
  template <class F>
  auto OnMain(F f, bool afterInput = true) -> decltype(f()) {
    using R = decltype(f());
    // Shared between the waiting thread and the queued call, because the waiter may leave first
    // when the program ends; the call must then still have a place to put its result.
    struct TState {
      std::mutex Mutex;
      std::condition_variable Done;
      bool Finished = false;
      std::exception_ptr Error;
      std::conditional_t<std::is_void_v<R>, int, R> Value{};
    };
    // To be called from the script thread only. On the main thread it would wait for a call that
    // this same thread has to run, until the time limit ends the session.
    auto state = std::make_shared<TState>();
    {
      // The check and the post are done under one lock, which SetEnded takes too. So nothing is
      // posted after aboutToQuit has marked the end, when qApp may be going away.
      std::lock_guard lock(FMutex);
      if (FEnded) throw TProgramEnded();
      // The functor f is copied into the call, but what it captured by reference is not; such
      // variables must live until the call has run. The shared pointer is copied as well and keeps
      // the state alive.
      auto call = [state, f]() mutable {
            try {
              if constexpr (std::is_void_v<R>) f();
              else state->Value = f();
            } catch (...) {
              // An exception must not escape into Qt's event loop, so it is carried over and
              // raised again in the thread that asked.
              state->Error = std::current_exception();
            }
            // The result is written before the lock is taken. Setting Finished under the mutex is
            // what makes it visible to the waiter, who reads the result only after seeing
            // Finished.
            std::lock_guard lock(state->Mutex);
            state->Finished = true;
            state->Done.notify_all();
          };
      // By default the call waits until the input of earlier steps has been delivered. Callers
      // pass false when the queue itself is what they look at, as Fail does, or when the waiting
      // would disturb what they measure.
      if (afterInput) QMetaObject::invokeMethod(qApp, TAfterInput<decltype(call)>{call}, Qt::QueuedConnection);
      else QMetaObject::invokeMethod(qApp, call, Qt::QueuedConnection);
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(MainThreadAnswerMs);
    std::unique_lock lock(state->Mutex);
    while (!state->Finished) {
      // Waits in slices of 100 ms, since the end of the program does not signal this condition. A
      // result that is there is taken before the end is looked at, so an answer given just before
      // the quit is not lost.
      state->Done.wait_for(lock, std::chrono::milliseconds(100));
      if (state->Finished) break;
      if (Ended()) throw TProgramEnded();
      if (Clock::now() > deadline) {
        lock.unlock();
        Abandon("the program did not take input for " + std::to_string(MainThreadAnswerMs / 1000) +
                " s: its main thread is busy or blocked");
      }
    }
    if (state->Error) std::rethrow_exception(state->Error);
    if constexpr (!std::is_void_v<R>) return state->Value;
  }

  // A page script's result: the script runs in the page, its answer comes back on the main thread.
  QVariant RunPageScript(const QString& script, size_t which = 0) {
    // The page answers later, through a callback on the main thread. Waiting for it inside OnMain
    // would block the loop that has to deliver it, so OnMain only starts the script and the wait
    // happens here.
    struct TState {
      std::mutex Mutex;
      std::condition_variable Done;
      bool Finished = false;
      QVariant Value;
    };
    auto state = std::make_shared<TState>();
    OnMain([state, script, which] {
      PageView(which)->page()->runJavaScript(script, [state](const QVariant& value) {
        std::lock_guard lock(state->Mutex);
        state->Value = value;
        state->Finished = true;
        state->Done.notify_all();
      });
    });
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    std::unique_lock lock(state->Mutex);
    while (!state->Finished) {
      state->Done.wait_for(lock, std::chrono::milliseconds(100));
      if (state->Finished) break;
      if (Ended()) throw TProgramEnded();
      // A TStepError, unlike the time-out of OnMain: the view may have been closed or replaced
      // before it answered, and a repeated step may find a page that does.
      if (Clock::now() > deadline) throw TStepError("the page did not run a script within 60 s");
    }
    // A script without a usable result gives an invalid variant, which callers turn into an empty
    // text, list or map.
    return state->Value;
  }

  // The border between the driver's errors and the test's: both become a failure at the caller's
  // place, and Fail leaves with TWalkStop. Any other exception passes through and is reported when
  // it leaves the walk. Steps that only read use this directly and do not wait for their target.
  void Step(const TWhere& where, const std::function<void()>& step) {
    try {
      step();
    } catch (const TStepError& error) {
      Fail(error.what(), where);
    } catch (const TProgramEnded&) {
      Fail("the program has ended", where);
    }
  }

  // Until the edit beside that label (or a part of it) has the focus, as a click into it gives it.
  void WaitForFocusIn(const std::string& label) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!OnMain([label] {
      QWidget* input = FindInput(label);
      QWidget* focus = QApplication::focusWidget();
      // The focus often sits on the line edit inside a combo box or spin box while FindInput
      // returns the outer control, hence the test for an ancestor.
      return focus && (focus == input || input->isAncestorOf(focus));
    })) {
      if (Clock::now() > deadline) throw TStepError("the edit \"" + label + "\" did not take the focus on a click");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  // A user points at a row, then clicks where it is shown. The pointer's move is input, which a
  // program still busy with the step before (in a loop that holds input back) takes only once done;
  // the click place is found after that, as a window that grew at the end of that step moved its rows.
  void ClickRowShown(const std::string& caption, Qt::MouseButton button, int clicks) {
    // The first of two look-ups: it scrolls the row into sight and moves the pointer there. An
    // error here or in the second look-up goes to the Act around the call, which starts again with
    // the move.
    OnMain([caption] {
      const TRow row = RequireRow(caption);
      PostMove(row.View->viewport(), RowPoint(row));
    });
    const auto deadline = Clock::now() + std::chrono::milliseconds(TUser::WaitMs);
    // Asks without waiting for input, as OnMain's own wait gives up after a while and would hide a
    // queue that is still full. If the queue has not emptied in time, the click is tried all the
    // same.
    while (OnMain([] { return QWSI::windowSystemEventsQueued() > 0; }, false) && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    OnMain([caption, button, clicks] {
      const TRow row = RequireRow(caption);
      PostMouse(row.View->viewport(), RowPoint(row), button, clicks);
    });
  }

  // A step that waits, as a user does, until what it clicks is shown and enabled: the attempt is
  // repeated while it fails for want of its target.
  void Act(const TWhere& where, const std::function<void()>& attempt, int ms = TUser::WaitMs) {
    Step(where, [&] {
      const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
      while (true) {
        // The attempt runs at least once, even with no time given, and the deadline is looked at
        // only after a failure, so the last error becomes the message. An attempt must not raise
        // after it has posted a click, or the repetition would click twice. Success means that the
        // input was posted, not that the program has reacted.
        try {
          attempt();
          return;
        } catch (const TStepError&) {
          if (Clock::now() > deadline) throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  }

  // ClickPage's click, in one page only when given (defined with the page steps).
  void ClickInPages(const std::string& text, std::optional<size_t> only);

  // Polls until the condition holds on the main thread or ms have passed.
  void WaitUntil(const std::string& what, int ms, const TWhere& where, const std::function<bool()>& holds,
                 const std::function<std::string()>& shown = {}) {
    Step(where, [&] {
      const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
      while (true) {
        // Checked at least once, then about every 100 ms. Only a false answer is repeated: a
        // TStepError raised by the condition ends the wait as a failure, so conditions must answer
        // false for a target that is not there yet.
        if (OnMain(holds)) return;
        if (Clock::now() > deadline) {
          // Asked only at the end, so that a wait that succeeds does not pay for gathering all
          // shown texts. The seconds in the message are rounded down: 1500 ms reads as 1 s.
          const std::string seen = shown ? OnMain(shown) : std::string();
          throw TStepError("waited " + std::to_string(ms / 1000) + " s for " + what +
                           (seen.empty() ? std::string() : "; shown: " + seen));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  }

  // Records the failure at the caller's place, takes a picture of the windows and leaves with
  // TWalkStop, so code after a failed step does not run. Neither the count of pending input nor
  // the picture may hide the failure itself; their exceptions are dropped.
  [[noreturn]] void Fail(const std::string& message, const TWhere& where) {
    // Input the program has not taken yet explains a click that did nothing.
    int pending = 0;
    if (!Ended()) {
      try {
        // Must not wait for input first: that would drain the queue and always report none
        // pending.
        pending = OnMain([] { return QWSI::windowSystemEventsQueued(); }, false);
      } catch (...) {
      }
    }
    {
      // The lock is held only for this block. Screenshot takes the same mutex later, and it is not
      // recursive.
      std::lock_guard lock(FReportMutex);
      ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
          << message
          << (pending > 0 ? "; the program has not taken " + std::to_string(pending) + " input event(s) posted to it"
                          : std::string());
    }
    if (!Ended()) {
      try {
        Screenshot("failed-at-line-" + std::to_string(where.line()));
      } catch (...) {
      }
    }
    throw TWalkStop();
  }

  void Screenshot(const std::string& label) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "road";
    // The names of parameterised tests contain "/", which would be read as a folder:
    // "Road/Opens.First/0" becomes "Road_Opens.First_0".
    for (char& c : name)
      if (c == '/') c = '_';
    const std::string folder = BuiltPath("shots");
    const std::string prefix = folder + "/" + name + "-" + std::to_string(++FShots) + "-" + label;
    OnMain([folder, prefix] {
      fs::create_directories(folder);
      int i = 0;
      // Each shown window gives a file of its own, numbered from 1, so a dialog and the window
      // beneath it are both kept. The widget draws itself into the picture, which works without a
      // screen.
      for (QWidget* window : ShownWindows()) window->grab().save(QString::fromStdString(prefix + "-" + std::to_string(++i) + ".png"));
    });
    std::lock_guard lock(FReportMutex);
    std::cerr << "road screenshot: " << prefix << "-*.png\n";
  }

  // The main thread stopped answering: the failures so far are reported and the session ends.
  [[noreturn]] void Abandon(const std::string& message) {
    {
      std::lock_guard lock(FReportMutex);
      ADD_FAILURE() << message;
    }
    // Written here because the main thread, which would do it at the normal end, no longer
    // answers. Exit code 3 tells Session that the process stopped on purpose and that the results
    // explain why.
    WriteResults();
    ::_exit(3);
  }

  // Called on aboutToQuit and again once the program's run has returned; it is never taken back.
  // Since OnMain posts under the same mutex, no step can slip a call in after this returns.
  void SetEnded() {
    std::lock_guard lock(FMutex);
    FEnded = true;
  }
  bool Ended() {
    std::lock_guard lock(FMutex);
    return FEnded;
  }

  // The session's failures go to the test through a file, once.
  void WriteResults() {
    // Both the script thread and the main thread may reach this, depending on how the session
    // ends. The first writes the file; failures recorded after that are not in it.
    std::call_once(FWritten, [this] {
      std::lock_guard lock(FReportMutex);
      std::ofstream out(FResultsFile, std::ios::binary);
      for (int i = 0; i < FResults.size(); ++i) {
        const ::testing::TestPartResult& r = FResults.GetTestPartResult(i);
        if (!r.failed()) continue;
        const std::string file = r.file_name() ? r.file_name() : "";
        const std::string message = r.message() ? r.message() : "";
        out << (r.fatally_failed() ? 'F' : 'N') << ' ' << r.line_number() << ' ' << file.size() << ' '
            << message.size() << '\n'
            << file << message;
      }
    });
  }

  ::testing::TestPartResultArray FResults;
  // Taken while a failure is recorded from the script thread and while FResults is written out. It
  // is not recursive: whoever holds it must not call Fail, Screenshot, Abandon or WriteResults.
  std::mutex FReportMutex;

private:
  std::string FResultsFile;
  // Guards FEnded, and also the posting of calls in OnMain, so that the end cannot come between
  // the check and the post.
  std::mutex FMutex;
  bool FEnded = false;
  std::once_flag FWritten;
  int FShots = 0;
};

// --- TUser

void TUser::Fail(const std::string& message, TWhere where) { FImpl.Fail(message, where); }
void TUser::Screenshot(const std::string& label) {
  FImpl.Step(TWhere::current(), [&] { FImpl.Screenshot(label); });
}
bool TUser::ProgramEnded() const { return FImpl.Ended(); }

TUser::TRestFigures TUser::RestFigures() {
  // Measured without waiting for queued input, so that asking adds as little as possible to the
  // figures. There is no Step around it: if the program has ended, TProgramEnded goes straight to
  // the walk.
  return FImpl.OnMain([] {
    TRestFigures figures;
    if (TQuarnelApplication* application = Application()) figures.IdlePasses = application->IdlePassCount();
    figures.RequestsSent = HttpRequestsSent();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // User and system time of the whole process, all threads together, in seconds; 1 s 500000 us
    // of user time and 250000 us of system time give 1.75. The browser's helper processes are not
    // counted.
    figures.CpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return figures;
  }, false);
}

void TUser::Click(const std::string& caption, TWhere where) {
  FImpl.Act(where, [&] {
    FImpl.OnMain([caption] {
      const TTarget target = FindControl(caption);
      // Raised inside Act, so a disabled control is waited for like one that is not shown yet; the
      // failure comes only if it stays disabled.
      if (!target.Enabled) throw TStepError("\"" + caption + "\" is disabled");
      PostClick(target.Widget, target.Rect.center());
    });
  });
}

void TUser::DoubleClick(const std::string& caption, TWhere where) {
  FImpl.Act(where, [&] {
    FImpl.OnMain([caption] {
      const TTarget target = FindControl(caption);
      PostClick(target.Widget, target.Rect.center(), 2);
    });
  });
}

bool TUser::IsChecked(const std::string& caption, TWhere where) {
  bool checked = false;
  // Reads at once and does not wait: a control that is not shown is a failure, so a walk waits for
  // the window first. The same holds for IsEnabled and FieldText.
  FImpl.Step(where, [&] {
    checked = FImpl.OnMain([caption] {
      const TTarget target = FindControl(caption);
      if (auto* b = qobject_cast<QAbstractButton*>(target.Widget)) return b->isChecked();
      if (auto* g = qobject_cast<QGroupBox*>(target.Widget)) return g->isChecked();
      throw TStepError("\"" + caption + "\" has no check mark");
    });
  });
  return checked;
}

bool TUser::IsEnabled(const std::string& caption, TWhere where) {
  bool enabled = false;
  FImpl.Step(where, [&] { enabled = FImpl.OnMain([caption] { return FindControl(caption).Enabled; }); });
  return enabled;
}

bool TUser::ControlShown(const std::string& caption) {
  bool shown = false;
  FImpl.Step(TWhere::current(), [&] {
    shown = FImpl.OnMain([caption] {
      // Caught on the main thread already, so that an absent control becomes the answer false and
      // not a failure of the walk.
      try {
        FindControl(caption);
        return true;
      } catch (const TStepError&) {
        return false;
      }
    });
  });
  return shown;
}

void TUser::ClickInto(const std::string& label, TWhere where) {
  FImpl.Act(where, [&] {
    FImpl.OnMain([label] {
      QWidget* input = FindInput(label);
      if (!input->isEnabled()) throw TStepError("the edit \"" + label + "\" is disabled");
      QWidget* at = input;
      // The inner edit of an editable combo box or a spin box is clicked, away from the arrows,
      // which would open the list or change the value. The point is at most 12 pixels from the
      // left edge, so it also hits a narrow edit.
      if (auto* combo = qobject_cast<QComboBox*>(input); combo && combo->lineEdit()) at = combo->lineEdit();
      if (auto* spin = qobject_cast<QAbstractSpinBox*>(input); spin && spin->findChild<QLineEdit*>())
        at = spin->findChild<QLineEdit*>();
      PostClick(at, QPoint(std::min(at->width() / 4, 12), at->height() / 2));
    });
  });
  FImpl.Step(where, [&] {
    FImpl.WaitForFocusIn(label);
  });
}

void TUser::TypeInto(const std::string& label, const std::string& text, TWhere where) {
  // The edit typed into: what it shows is read from it even where typing opens a popup over its
  // window (a file name's completions).
  QPointer<QWidget> typedInto;
  FImpl.Act(where, [&] {
    FImpl.OnMain([label, &typedInto] {
      QWidget* input = FindInput(label);
      typedInto = input;
      if (!input->isEnabled()) throw TStepError("the edit \"" + label + "\" is disabled");
      QWidget* at = input;
      if (auto* combo = qobject_cast<QComboBox*>(input)) {
        // A list that takes no typing would let the keys pick items by their first letters; Choose
        // is the step for it.
        if (!combo->isEditable()) throw TStepError("\"" + label + "\" is a list to choose from, not an edit");
        at = combo->lineEdit();
      }
      if (auto* spin = qobject_cast<QAbstractSpinBox*>(input)) at = spin->findChild<QLineEdit*>() ? spin->findChild<QLineEdit*>() : input;
      PostClick(at, QPoint(std::min(at->width() / 2, 30), at->height() / 2));
    });
  });
  FImpl.Step(where, [&] {
    // The click has placed the caret once the edit has the focus.
    FImpl.WaitForFocusIn(label);
    FImpl.OnMain([text] {
      // Everything is selected first, so that the typed text replaces what was there. An empty
      // text types nothing: the old content stays, selected, and the wait below ends at once.
      PostShortcut("Ctrl+A");
      PostText(QString::fromStdString(text));
    });
    // What was typed has arrived once the edit shows it.
    const auto typed = Clock::now() + std::chrono::seconds(20);
    // Runs on the main thread only. If the edit has been deleted meanwhile the guarded pointer is
    // null, and the edit is looked up by its label again.
    const auto shown = [label, &typedInto] { return S(InputText(typedInto ? typedInto.data() : FindInput(label))); };
    // The text has to be contained, not equal, since the edit may add to it, as a spin box does
    // with a suffix.
    while (!FImpl.OnMain([&shown, text] { return shown().find(text) != std::string::npos; })) {
      if (Clock::now() > typed)
        throw TStepError("the edit \"" + label + "\" shows \"" + FImpl.OnMain(shown) + "\" after typing \"" + text + "\"");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
}

namespace {

// The edit a group box's title names: its only input.
QWidget* BoxInput(const std::string& group) {
  // The first group of that title decides. It must hold exactly one input; with none or several
  // the title would not say which is meant, so that raises with the count.
  std::vector<std::string> titles;
  for (QWidget* window : ReachableWindows())
    for (QGroupBox* box : Shown<QGroupBox>(window)) {
      titles.push_back(Plain(S(box->title())));
      if (!Same(box->title(), group)) continue;
      std::vector<QWidget*> inside;
      for (QWidget* input : Inputs(window))
        if (box->isAncestorOf(input)) inside.push_back(input);
      if (inside.size() != 1)
        throw TStepError("the group \"" + group + "\" holds " + std::to_string(inside.size()) + " edits, not one");
      return inside.front();
    }
  throw TStepError("no group is titled \"" + group + "\"; groups shown: " + Join(titles));
}

}  // namespace

void TUser::TypeIntoBox(const std::string& group, const std::string& text, TWhere where) {
  FImpl.Act(where, [&] {
    FImpl.OnMain([group] {
      QWidget* input = BoxInput(group);
      if (!input->isEnabled()) throw TStepError("the edit of \"" + group + "\" is disabled");
      QWidget* at = input;
      // In a text area the viewport, not the frame around it, receives mouse presses. The click
      // goes at most 10 pixels below the top, into the first line of a tall area.
      if (auto* area = qobject_cast<QAbstractScrollArea*>(input)) at = area->viewport();
      PostClick(at, QPoint(std::min(at->width() / 2, 30), std::min(at->height() / 2, 10)));
    });
  });
  FImpl.Step(where, [&] {
    const auto focused = Clock::now() + std::chrono::seconds(10);
    // The same wait as WaitForFocusIn, but the edit is found by its group's title instead of a
    // label.
    while (!FImpl.OnMain([group] {
      QWidget* input = BoxInput(group);
      QWidget* focus = QApplication::focusWidget();
      return focus && (focus == input || input->isAncestorOf(focus));
    })) {
      if (Clock::now() > focused) throw TStepError("the edit of \"" + group + "\" did not take the focus on a click");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    FImpl.OnMain([text] {
      PostShortcut("Ctrl+A");
      PostText(QString::fromStdString(text));
    });
    const auto typed = Clock::now() + std::chrono::seconds(20);
    while (!FImpl.OnMain([group, text] { return S(InputText(BoxInput(group))).find(text) != std::string::npos; })) {
      if (Clock::now() > typed)
        throw TStepError("the edit of \"" + group + "\" shows \"" +
                         FImpl.OnMain([group] { return S(InputText(BoxInput(group))); }) + "\" after typing \"" +
                         text + "\"");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
}

void TUser::TypeDate(const std::string& label, const std::string& text, TWhere where) {
  FImpl.Act(where, [&] {
    FImpl.OnMain([label] {
      auto* edit = qobject_cast<QDateTimeEdit*>(FindInput(label));
      if (!edit) throw TStepError("\"" + label + "\" labels no date or time edit");
      if (!edit->isEnabled()) throw TStepError("the edit \"" + label + "\" is disabled");
      QWidget* at = edit->findChild<QLineEdit*>() ? static_cast<QWidget*>(edit->findChild<QLineEdit*>()) : edit;
      PostClick(at, QPoint(std::min(at->width() / 2, 30), at->height() / 2));
    });
  });
  FImpl.Step(where, [&] {
    FImpl.WaitForFocusIn(label);
    FImpl.OnMain([label, text] {
      // A date edit works section by section, so only the first one is selected, by as many steps
      // to the right as it has letters or digits: for "04.01.2024" two steps select "04". The
      // first part typed then replaces that section.
      const QString shown = InputText(FindInput(label));
      int first = 0;
      while (first < shown.size() && shown[first].isLetterOrNumber()) ++first;
      PostShortcut("Home");
      for (int i = 0; i < first; ++i) PostShortcut("Shift+Right");
    });
    // Part by part, as the caret shows: a part that fills its section moves the caret on by
    // itself, and a separator typed then would skip the next section ("4 Jan" would keep the month).
    const QString whole = QString::fromStdString(text);
    // Splits the text into runs of letters or digits and what stands between them: "4 Jan 2024"
    // gives "4" and a blank, "Jan" and a blank, then "2024" and nothing. Each round takes at least
    // one character, so the loop ends for any text.
    for (qsizetype at = 0; at < whole.size();) {
      qsizetype end = at;
      while (end < whole.size() && whole[end].isLetterOrNumber()) ++end;
      qsizetype next = end;
      while (next < whole.size() && !whole[next].isLetterOrNumber()) ++next;
      const QString part = whole.mid(at, end - at), separator = whole.mid(end, next - end);
      // The section is noted before the part's keys are posted; they are delivered only after this
      // call returns.
      const int section = FImpl.OnMain([label, part] {
        auto* edit = qobject_cast<QDateTimeEdit*>(FindInput(label));
        const int index = edit ? edit->currentSectionIndex() : -1;
        PostText(part);
        return index;
      });
      // Runs once the part has been delivered. If the caret is still in the same section, the
      // separator is typed to leave it; if the edit has moved on by itself, it is left out. One at
      // the very end of the text is always typed, as no section follows that it could skip.
      FImpl.OnMain([label, section, separator, last = next >= whole.size()] {
        auto* edit = qobject_cast<QDateTimeEdit*>(FindInput(label));
        if (!separator.isEmpty() && (last || (edit && edit->currentSectionIndex() == section))) PostText(separator);
      });
      at = next;
    }
    const auto typed = Clock::now() + std::chrono::seconds(20);
    // Unlike TypeInto this asks for equality, so the text must be written exactly as the edit
    // formats it: where the edit shows "04.01.2024", typing "4.1.2024" runs into the time limit.
    while (!FImpl.OnMain([label, text] { return S(InputText(FindInput(label))) == text; })) {
      if (Clock::now() > typed)
        throw TStepError("the edit \"" + label + "\" shows \"" +
                         FImpl.OnMain([label] { return S(InputText(FindInput(label))); }) + "\" after typing \"" +
                         text + "\"");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
}

std::string TUser::FieldText(const std::string& label, TWhere where) {
  std::string text;
  FImpl.Step(where, [&] { text = FImpl.OnMain([label] { return S(InputText(FindInput(label))); }); });
  return text;
}

void TUser::Choose(const std::string& label, const std::string& item, TWhere where) {
  FImpl.Act(where, [&] {
    FImpl.OnMain([label] {
      auto* combo = qobject_cast<QComboBox*>(FindInput(label));
      if (!combo) throw TStepError("\"" + label + "\" labels no drop-down");
      if (!combo->isEnabled()) throw TStepError("the drop-down \"" + label + "\" is disabled");
      // The arrow opens the list of an editable combo box as of any other.
      PostClick(combo, QPoint(combo->width() - 8, combo->height() / 2));
    });
  });
  // The click above only opens the list. ChooseListItem waits for it, so the two halves have their
  // own time limits.
  ChooseListItem(item, where);
}

namespace {

// The drop-down nearest to the right of a button, on the button's row.
QComboBox* ComboBeside(const std::string& caption) {
  // Looks only in the window that holds the button. The gap is measured in that window's
  // coordinates, and of several drop-downs on the row the one with the smallest gap wins; on a tie
  // the first found stays.
  const TTarget button = FindControl(caption);
  QWidget* window = button.Widget->window();
  const QRect at(button.Widget->mapTo(window, QPoint(0, 0)), button.Widget->size());
  QComboBox* best = nullptr;
  int bestGap = 1 << 30;
  for (QWidget* input : Inputs(window)) {
    auto* combo = qobject_cast<QComboBox*>(input);
    if (!combo) continue;
    const QRect r(combo->mapTo(window, QPoint(0, 0)), combo->size());
    if (r.left() < at.right() - 4 || std::abs(r.center().y() - at.center().y()) > std::max(at.height(), 12)) continue;
    if (r.left() - at.right() < bestGap) bestGap = r.left() - at.right(), best = combo;
  }
  if (!best) throw TStepError("no drop-down is beside \"" + caption + "\"");
  return best;
}

}  // namespace

void TUser::ChooseBeside(const std::string& caption, const std::string& item, TWhere where) {
  FImpl.Act(where, [&] {
    FImpl.OnMain([caption] {
      QComboBox* combo = ComboBeside(caption);
      if (!combo->isEnabled()) throw TStepError("the drop-down beside \"" + caption + "\" is disabled");
      PostClick(combo, QPoint(combo->width() - 8, combo->height() / 2));
    });
  });
  ChooseListItem(item, where);
}

void TUser::ClickHeader(const std::string& caption, int occurrence, TWhere where) {
  FImpl.Act(where, [&] {
    FImpl.OnMain([caption, occurrence] {
      std::vector<std::string> shown;
      int seen = 0;
      for (QWidget* window : ReachableWindows())
        for (QHeaderView* header : Shown<QHeaderView>(window)) {
          if (header->orientation() != Qt::Horizontal || !header->model()) continue;
          // Goes by the places on the screen, so columns a user has moved are met in the order
          // shown; the model is asked by the logical number.
          for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (header->isSectionHidden(logical)) continue;
            const QString text = header->model()->headerData(logical, Qt::Horizontal).toString();
            shown.push_back(S(text));
            // The counter rises only for headers that match, since the right side is not evaluated
            // for others. The occurrence counts from 0: with 1, the first match is passed over and
            // the second clicked. It runs on across all grids in reach, which tells apart columns
            // of the same caption in two grids.
            if (!Same(text, caption) || seen++ != occurrence) continue;
            const int x = header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2;
            PostClick(header->viewport(), QPoint(x, header->height() / 2));
            return;
          }
        }
      throw TStepError("no column header shows \"" + caption + "\"; headers shown: " + Join(shown));
    });
  });
}

void TUser::RightClickHeader(const std::string& caption, TWhere where) {
  FImpl.Act(where, [&] {
    FImpl.OnMain([caption] {
      std::vector<std::string> shown;
      for (QWidget* window : ReachableWindows())
        for (QHeaderView* header : Shown<QHeaderView>(window)) {
          if (header->orientation() != Qt::Horizontal || !header->model()) continue;
          for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (header->isSectionHidden(logical)) continue;
            const QString text = header->model()->headerData(logical, Qt::Horizontal).toString();
            shown.push_back(S(text));
            // The first match is taken, as ClickHeader does with occurrence 0; only the mouse
            // button differs.
            if (!Same(text, caption)) continue;
            const int x = header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2;
            PostMouse(header->viewport(), QPoint(x, header->height() / 2), Qt::RightButton, 1);
            return;
          }
        }
      throw TStepError("no column header shows \"" + caption + "\"; headers shown: " + Join(shown));
    });
  });
}

void TUser::TypeIntoCell(const std::string& rowCaption, int column, const std::string& text, TWhere where) {
  // The click is expected to open the cell's editor, and the wait below fails if it does not. The
  // editor is left open after the typing: nothing here presses Enter, so the walk decides how the
  // value is taken over.
  ClickCell(rowCaption, column, where);
  // The editor is the focused widget inside the view's viewport, over the cell.
  const auto editor = [rowCaption, column]() -> QWidget* {
    // Everything is looked up anew on each call, as the view may rebuild its rows when the editor
    // opens. Focus on the view itself means that no editor is open, and an editor that lies
    // elsewhere in the view does not count: it must overlap the cell asked for.
    const TRow row = FindRow(rowCaption);
    if (!row.View) return nullptr;
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus == row.View || !row.View->viewport()->isAncestorOf(focus)) return nullptr;
    const QRect cell = row.View->visualRect(row.Index.siblingAtColumn(column));
    const QRect at(focus->mapTo(row.View->viewport(), QPoint(0, 0)), focus->size());
    return at.intersects(cell) ? focus : nullptr;
  };
  FImpl.WaitUntil("the editor of the cell in column " + std::to_string(column) + " of \"" + rowCaption + "\" to open",
                  WaitMs, where, [editor] { return editor() != nullptr; });
  FImpl.Step(where, [&] {
    FImpl.OnMain([text] {
      PostShortcut("Ctrl+A");
      PostText(QString::fromStdString(text));
    });
    const auto typed = Clock::now() + std::chrono::seconds(20);
    while (!FImpl.OnMain([editor, text] {
      QWidget* open = editor();
      // The focus may be on the line edit within a spin box or combo box used as the editor;
      // InputOf goes up to the control whose text is read.
      return open && S(InputText(InputOf(open))).find(text) != std::string::npos;
    })) {
      if (Clock::now() > typed) throw TStepError("the cell's editor does not show \"" + text + "\" after typing it");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
}

void TUser::ChooseListItem(const std::string& item, TWhere where) {
  FImpl.WaitUntil(
      "a drop-down list showing \"" + item + "\"", WaitMs, where,
      [item] {
        QWidget* popup = QApplication::activePopupWidget();
        // A menu is a popup too but holds no rows. While a popup is open ReachableWindows returns
        // it alone, so FindRow cannot be misled by the same text in a grid behind it.
        return popup && !qobject_cast<QMenu*>(popup) && FindRow(item).View;
      },
      [] {
        std::vector<std::string> shown;
        FindRow("\x01", true, &shown);
        return Join(shown);
      });
  FImpl.Step(where, [&] {
    FImpl.OnMain([item] {
      const TRow row = RequireRow(item);
      PostClick(row.View->viewport(), RowPoint(row));
    });
  });
}

// --- Menus

void TUser::ChooseMenu(const std::vector<std::string>& path, TWhere where) {
  if (path.empty()) return;
  // The first caption is a menu bar entry or a tool button and is waited for by Act. Each further
  // one is an item of the menu open at that time; clicking an item with a submenu makes that
  // submenu the active popup for the next. An empty path does nothing.
  FImpl.Act(where, [&] { FImpl.OnMain([first = path.front()] { ClickMenuOpener(first); }); });
  for (size_t i = 1; i < path.size(); ++i) ChooseOpenMenuItem(path[i], where);
}

std::vector<TUser::TShownItem> TUser::OpenMenuItems() {
  std::vector<TShownItem> items;
  FImpl.Step(TWhere::current(), [&] { items = FImpl.OnMain([] { return ItemsOf(OpenMenu()); }); });
  return items;
}

void TUser::ChooseOpenMenuItem(const std::string& item, TWhere where) {
  FImpl.WaitUntil(
      "a menu showing \"" + item + "\"", WaitMs, where,
      [item] {
        // Waits for the item to be shown, whatever its state. A disabled item then fails at once
        // in the step below, with the menu's items in the message, rather than after the full
        // waiting time.
        for (const TShownItem& shown : ItemsOf(OpenMenu()))
          if (Plain(shown.Caption) == Plain(item)) return true;
        return false;
      },
      [] { return Captions(ItemsOf(OpenMenu())); });
  FImpl.Step(where, [&] {
    FImpl.OnMain([item] {
      QMenu* menu = OpenMenu();
      for (QAction* action : menu->actions())
        if (action->isVisible() && !action->isSeparator() && Same(action->text(), item)) {
          if (!action->isEnabled())
            throw TStepError("the menu item \"" + item + "\" is disabled; items: " + Captions(ItemsOf(menu)));
          PostClick(menu, menu->actionGeometry(action).center());
          return;
        }
      throw TStepError("the menu lost \"" + item + "\"");
    });
  });
}

std::vector<TUser::TShownItem> TUser::MenuItems(const std::string& menu, TWhere where) {
  ChooseMenu({menu}, where);
  FImpl.WaitUntil("the menu \"" + menu + "\" to open", WaitMs, where, [] { return OpenMenu() != nullptr; });
  // The items' states are the ones the open menu shows once the idle pass after the click ran.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::vector<TShownItem> items = OpenMenuItems();
  // The menu must be closed again: as long as it is open it takes all clicks, and the next step
  // would find nothing but its items.
  FImpl.Step(where, [&] { FImpl.OnMain([] { PostShortcut("Escape"); }); });
  FImpl.WaitUntil("the menu \"" + menu + "\" to close", WaitMs, where, [] { return OpenMenu() == nullptr; });
  return items;
}

// --- Rows

void TUser::ClickRow(const std::string& caption, TWhere where) {
  FImpl.Act(where, [&] { FImpl.ClickRowShown(caption, Qt::LeftButton, 1); });
}

void TUser::DoubleClickRow(const std::string& caption, TWhere where) {
  FImpl.Act(where, [&] { FImpl.ClickRowShown(caption, Qt::LeftButton, 2); });
}

void TUser::RightClickRow(const std::string& caption, TWhere where) {
  FImpl.Act(where, [&] { FImpl.ClickRowShown(caption, Qt::RightButton, 1); });
}

void TUser::ExpandRow(const std::string& caption, TWhere where) {
  FImpl.Act(where, [&] {
    FImpl.OnMain([caption] {
      const TRow row = RequireRow(caption);
      auto* tree = qobject_cast<QTreeView*>(row.View);
      if (!tree) throw TStepError("\"" + caption + "\" is not a tree row");
      // A row that is open already is left alone, because a click on its arrow would close it.
      if (tree->isExpanded(row.Index.siblingAtColumn(0))) return;
      const QRect r = tree->visualRect(row.Index.siblingAtColumn(0));
      // The arrow is drawn in the indentation left of the row's first cell, in the middle of one
      // level: a cell starting at 40 with an indentation of 20 has its arrow around 30.
      const int x = r.left() - tree->indentation() / 2;
      if (x < 0 || !tree->rootIsDecorated()) {
        // No arrow to click: a double click opens the row.
        PostClick(tree->viewport(), RowPoint(row), 2);
        return;
      }
      PostClick(tree->viewport(), QPoint(x, r.center().y()));
    });
  });
  // Act is done as soon as the click is posted. This wait makes sure that the branch is open when
  // the step returns, so that the next one can look for rows inside it.
  FImpl.WaitUntil("the row \"" + caption + "\" to open", WaitMs, where, [caption] {
    const TRow row = FindRow(caption);
    auto* tree = qobject_cast<QTreeView*>(row.View);
    return tree && tree->isExpanded(row.Index.siblingAtColumn(0));
  });
}

void TUser::ClickRowCheck(const std::string& caption, int column, TWhere where) {
  FImpl.Act(where, [&] {
    FImpl.OnMain([caption, column] {
      const TRow row = RequireRow(caption);
      const QModelIndex index = row.Index.siblingAtColumn(column);
      // The style alone knows where it draws the check box, and its layout depends on the font,
      // the icon and the text of the item. The option is filled as for painting the cell, and the
      // style is then asked for the rectangle of the mark.
      QStyleOptionViewItem option;
      option.initFrom(row.View);
      // Set after initFrom, which puts the rectangle of the whole view there.
      option.rect = row.View->visualRect(index);
      option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
      if (!index.data(Qt::DecorationRole).isNull()) option.features |= QStyleOptionViewItem::HasDecoration;
      option.decorationSize = row.View->iconSize().isValid() ? row.View->iconSize() : QSize(16, 16);
      option.text = CellShown(index);
      option.font = row.View->font();
      const QRect check = row.View->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, row.View);
      PostClick(row.View->viewport(), check.center());
    });
  });
}

bool TUser::RowShown(const std::string& caption) {
  bool shown = false;
  FImpl.Step(TWhere::current(), [&] { shown = FImpl.OnMain([caption] { return FindRow(caption).View != nullptr; }); });
  return shown;
}

int TUser::RowsShowing(const std::string& caption, TWhere where) {
  int count = 0;
  FImpl.Step(where, [&] {
    count = FImpl.OnMain([caption] {
      int rows = 0;
      for (QWidget* window : ReachableWindows())
        for (QAbstractItemView* view : Shown<QAbstractItemView>(window)) {
          // A header shares its view's model; its "rows" are not rows a user sees.
          if (qobject_cast<QHeaderView*>(view)) continue;
          QPersistentModelIndex counted;
          ForShownRows(view, [&](const QModelIndex& index) {
            // Counts rows, not cells: a row that shows the caption in two columns counts once.
            // Cells of one row come one after the other, so remembering the last counted one is
            // enough. The parent is compared as well, since row numbers start again under each
            // branch of a tree.
            const bool sameRow = counted.isValid() && counted.row() == index.row() && counted.parent() == index.parent();
            if (!sameRow && Same(CellShown(index), caption)) {
              ++rows;
              counted = index;
            }
            return false;
          });
        }
      return rows;
    });
  });
  return count;
}

void TUser::ChooseOverflowCommand(const std::string& caption, TWhere where) {
  // The tool bar whose ">>" button holds the command, by the hidden action of that caption.
  QPointer<QToolBar> bar;
  // The reference captures are sound because Act does not return before the call on the main
  // thread has run. The bar is kept in a guarded pointer for the steps after it, as it may be
  // rebuilt when it opens.
  FImpl.Act(where, [&] {
    FImpl.OnMain([&] {
      for (QWidget* window : ReachableWindows())
        for (QToolButton* button : Shown<QToolButton>(window)) {
          auto* toolBar = qobject_cast<QToolBar*>(button->parentWidget());
          // This object name is the one Qt itself gives to the button at the end of a tool bar
          // that is too narrow.
          if (button->objectName() != "qt_toolbar_ext_button" || !toolBar) continue;
          for (QAction* action : toolBar->actions())
            if (Same(action->text(), caption) && action->isVisible()) {
              bar = toolBar;
              PostClick(button, button->rect().center());
              return;
            }
        }
      throw TStepError("no tool bar shows \"" + caption + "\" behind its overflow button");
    });
  });
  // A tool bar outside a main window opens the rest as a menu; a docked one widens in place.
  FImpl.WaitUntil(
      "the overflow of the tool bar to open", WaitMs, where,
      [&] {
        if (OpenMenu()) return true;
        if (!bar) return false;
        for (QToolButton* button : Shown<QToolButton>(bar))
          if (Same(button->text(), caption)) return true;
        return false;
      },
      [] { return std::string("neither a menu nor the command"); });
  FImpl.Step(where, [&] {
    FImpl.OnMain([&] {
      // Both forms of the opened overflow are handled: the command is an item of a menu or a
      // button that has become visible in the bar. A disabled command fails here without waiting.
      if (QMenu* menu = OpenMenu()) {
        for (QAction* action : menu->actions())
          if (action->isVisible() && !action->isSeparator() && Same(action->text(), caption)) {
            if (!action->isEnabled()) throw TStepError("\"" + caption + "\" is disabled");
            PostClick(menu, menu->actionGeometry(action).center());
            return;
          }
        throw TStepError("the overflow menu lacks \"" + caption + "\"; items: " + Captions(ItemsOf(menu)));
      }
      if (bar)
        for (QToolButton* button : Shown<QToolButton>(bar))
          if (Same(button->text(), caption)) {
            if (!button->isEnabled()) throw TStepError("\"" + caption + "\" is disabled");
            PostClick(button, button->rect().center());
            return;
          }
      throw TStepError("the tool bar lost \"" + caption + "\"");
    });
  });
}

bool TUser::RowHighlighted(const std::string& caption, TWhere where) {
  bool highlighted = false;
  FImpl.Act(where, [&] {
    highlighted = FImpl.OnMain([caption] {
      const TRow row = RequireRow(caption);
      QItemSelectionModel* selection = row.View->selectionModel();
      // Asks about the cell that shows the caption. The row is waited for, but its highlight is
      // read once, as it is at that moment.
      return selection && selection->isSelected(row.Index);
    });
  });
  return highlighted;
}

bool TUser::RowChecked(const std::string& caption, int column, TWhere where) {
  bool checked = false;
  FImpl.Act(where, [&] {
    checked = FImpl.OnMain([caption, column] {
      const TRow row = RequireRow(caption);
      const QVariant state = row.Index.siblingAtColumn(column).data(Qt::CheckStateRole);
      // No check state at all is told apart from an unchecked box; Act repeats it, since the model
      // may fill the column later. A partly checked box counts as not checked.
      if (!state.isValid()) throw TStepError("the row \"" + caption + "\" shows no check box in column " + std::to_string(column));
      return state.toInt() == Qt::Checked;
    });
  });
  return checked;
}

void TUser::ClickCell(int row, int column, TWhere where) {
  FImpl.Act(where, [&] {
    FImpl.OnMain([row, column] {
      QAbstractItemView* view = GridView();
      // Row and column count from 0 in the model, below the view's root, so in a tree only rows of
      // the top level can be named this way.
      const QModelIndex index = view->model()->index(row, column, view->rootIndex());
      if (!index.isValid()) throw TStepError("the grid has no cell " + std::to_string(row) + "," + std::to_string(column));
      view->scrollTo(index);
      PostClick(view->viewport(), view->visualRect(index).center());
    });
  });
}

void TUser::ClickCell(const std::string& rowCaption, int column, TWhere where) {
  FImpl.Act(where, [&] {
    FImpl.OnMain([rowCaption, column] {
      const TRow row = RequireRow(rowCaption);
      const QModelIndex index = row.Index.siblingAtColumn(column);
      if (!index.isValid()) throw TStepError("the row \"" + rowCaption + "\" has no column " + std::to_string(column));
      // The cell itself into sight, as a user scrolls a wide grid to the column first.
      row.View->scrollTo(index);
      PostClick(row.View->viewport(), row.View->visualRect(index).center());
    });
  });
}

std::string TUser::CellText(const std::string& rowCaption, int column, TWhere where) {
  std::string text;
  FImpl.Step(where, [&] {
    text = FImpl.OnMain([rowCaption, column] {
      const TRow row = RequireRow(rowCaption);
      // A column the row does not have gives an invalid index and so an empty text. The variant by
      // row number raises for a cell that does not exist. Neither waits for a text;
      // WaitForCellText does.
      return S(CellShown(row.Index.siblingAtColumn(column)));
    });
  });
  return text;
}

std::string TUser::CellText(int row, int column, TWhere where) {
  std::string text;
  FImpl.Step(where, [&] {
    text = FImpl.OnMain([row, column] {
      QAbstractItemView* view = GridView();
      const QModelIndex index = view->model()->index(row, column, view->rootIndex());
      if (!index.isValid()) throw TStepError("the grid has no cell " + std::to_string(row) + "," + std::to_string(column));
      return S(CellShown(index));
    });
  });
  return text;
}

void TUser::ClickTableCell(const std::string& rowCaption, const std::string& columnCaption, const std::string& part,
                           TWhere where) {
  FImpl.Act(where, [&] {
    FImpl.OnMain([&] {
      const TTableCell cell = FindTableCell(rowCaption, columnCaption, part);
      // Raised within Act, so a table that is still being laid out gets time to bring the cell
      // into sight.
      if (cell.Rect.isEmpty())
        throw TStepError("the cell \"" + rowCaption + "\" / \"" + columnCaption + "\" is not in sight");
      if (!cell.Widget->isEnabled()) throw TStepError("the table of \"" + rowCaption + "\" is disabled");
      // The press goes to the child under the point (a scrolled grid's viewport).
      QWidget* target = cell.Widget->childAt(cell.Widget->mapFromGlobal(cell.Rect.center()));
      // No child lies under the point, so the table widget takes the press itself. The point is
      // mapped from the screen once more for whichever widget was chosen.
      if (!target) target = cell.Widget;
      PostClick(target, target->mapFromGlobal(cell.Rect.center()));
    });
  });
}

std::string TUser::TableCellText(const std::string& rowCaption, const std::string& columnCaption,
                                 const std::string& part, TWhere where) {
  std::string text;
  FImpl.Act(where, [&] {
    text = FImpl.OnMain([&] {
      const TTableCell cell = FindTableCell(rowCaption, columnCaption, part);
      // A whole cell is read by its accessible name, which is its text. A part was found by its
      // name, so that would say nothing new; its value is returned instead.
      return S(cell.Cell->text(part.empty() ? QAccessible::Name : QAccessible::Value));
    });
  });
  return text;
}

// --- Keys

void TUser::Press(const std::string& keys, TWhere where) {
  // Goes to the window that has the keys and waits for no effect. The next step sees the result,
  // because its call on the main thread runs after the queued input has been delivered.
  FImpl.Step(where, [&] { FImpl.OnMain([keys] { PostShortcut(keys); }); });
}

void TUser::Type(const std::string& text, TWhere where) {
  FImpl.Step(where, [&] { FImpl.OnMain([text] { PostText(QString::fromStdString(text)); }); });
}

// --- Pages

namespace {

// The index among PageViews() of the page shown in the docked (or floating) panel of that caption.
size_t PanelPageIndex(const std::string& panel) {
  // Climbs from each page through its parents to a dock widget of that title, so the panel is
  // found docked or floating. The result is a place in the list of PageViews and shares its short
  // life.
  const std::vector<QWebEngineView*> views = PageViews();
  for (size_t i = 0; i < views.size(); ++i)
    for (QWidget* up = views[i]->parentWidget(); up; up = up->parentWidget())
      if (auto* dock = qobject_cast<QDockWidget*>(up); dock && Plain(S(dock->windowTitle())) == Plain(panel))
        return i;
  throw TStepError("no page is shown in a panel \"" + panel + "\"");
}

}  // namespace

// A click on what a page shows of that text, in the first of the pages (by their index among
// PageViews(); every page when none is given) that shows it.
void TUser::TImpl::ClickInPages(const std::string& text, std::optional<size_t> only) {
  const size_t count = OnMain(RestingPageCount);
  if (count == 0) throw TStepError("no page is shown");
  std::vector<std::string> names;
  for (size_t which = 0; which < count; ++which) {
    // With a panel given, the other pages are passed over and their links do not appear in the
    // message either.
    if (only && which != *only) continue;
    // The script answers in one of three ways: "loading" while the document is not complete, "x"
    // and "y" for a match it has scrolled into sight, or "missing" with the shown names. It
    // compares whole texts with blanks folded, and prefers links and buttons, then other elements
    // that take clicks, then the innermost element of any kind.
    const QVariantMap found = RunPageScript(QString(FindClickableScript) + "(" + JsString(text) + ")", which).toMap();
    if (found.contains("loading")) throw TStepError("a page is still loading");
    if (!found.contains("x")) {
      for (const QVariant& name : found.value("missing").toList()) names.push_back(S(name.toString()));
      continue;
    }
    const double x = found.value("x").toDouble(), y = found.value("y").toDouble();
    // A separate call, since the script's answer arrives on this thread and a click can be posted
    // only on the main one. Its errors reach the Act of the caller, which runs the search again
    // from the start.
    OnMain([x, y, which] { ClickPageAt(which, x, y, "the element lies outside the page's view"); });
    return;
  }
  throw TStepError("no page shows anything to click named \"" + text + "\"; links and buttons: " + Join(names));
}

void TUser::ClickPage(const std::string& text, TWhere where) {
  FImpl.Act(where, [&] { FImpl.ClickInPages(text, std::nullopt); });
}

void TUser::ClickPanelPage(const std::string& panel, const std::string& text, TWhere where) {
  // The panel's place is worked out in each attempt, because the order of the pages depends on
  // their sizes and may change while the windows are laid out.
  FImpl.Act(where, [&] { FImpl.ClickInPages(text, FImpl.OnMain([&] { return PanelPageIndex(panel); })); });
}

void TUser::ClickIntoPageEditor(TWhere where) {
  // The writing area (a page in design mode, else the outermost shown element that takes typing),
  // near its start, and whether it has the focus now.
  static const QString findEditor = QStringLiteral(
      "(function () { if (document.readyState !== 'complete') return {loading: true};"
      " var a = document.activeElement;"
      " function at(e, focused) { var r = e.getBoundingClientRect();"
      "  return {x: r.left + Math.min(12, r.width / 2), y: Math.max(r.top, 0) + Math.min(12, r.height / 2),"
      "          focused: focused && document.hasFocus()}; }"
      " if (document.designMode === 'on' && document.body) return at(document.body, true);"
      " var all = document.querySelectorAll('[contenteditable]');"
      " for (var i = 0; i < all.length; i++) { var e = all[i];"
      "  if (!e.isContentEditable || (e.parentElement && e.parentElement.isContentEditable)) continue;"
      "  var r = e.getBoundingClientRect(); if (r.width < 4 || r.height < 4) continue;"
      "  e.scrollIntoView({block: 'nearest'});"
      "  return at(e, !!a && (a === e || e.contains(a))); }"
      " return {}; })()");
  // The number of the page that was clicked, so that the wait below asks that page about its focus
  // and not another.
  size_t clicked = 0;
  FImpl.Act(where, [&] {
    const size_t count = FImpl.OnMain(RestingPageCount);
    for (size_t which = 0; which < count; ++which) {
      const QVariantMap found = FImpl.RunPageScript(findEditor, which).toMap();
      if (found.contains("loading")) throw TStepError("a page is still loading");
      // An empty answer means a page without a writing area; the next page is tried, and only when
      // none has one does the attempt fail.
      if (!found.contains("x")) continue;
      const double x = found.value("x").toDouble(), y = found.value("y").toDouble();
      FImpl.OnMain([x, y, which] { ClickPageAt(which, x, y, "the page's text area lies outside its view"); });
      clicked = which;
      return;
    }
    throw TStepError("no shown page has a text area to type into");
  });
  FImpl.Step(where, [&] {
    const auto deadline = Clock::now() + std::chrono::milliseconds(WaitMs);
    // The same script tells whether the area is focused, within its document and with the document
    // itself holding the focus. Typing before that would send the keys elsewhere.
    while (!FImpl.RunPageScript(findEditor, clicked).toMap().value("focused").toBool()) {
      if (Clock::now() > deadline) throw TStepError("the page's text area did not take the focus on a click");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
}

std::string TUser::PageText(TWhere where) {
  std::string text;
  // Reads the main page as it stands, even half loaded; a page without a body gives an empty text.
  // To wait for something use WaitForPageText.
  FImpl.Step(where, [&] { text = S(FImpl.RunPageScript("document.body ? document.body.innerText : ''").toString()); });
  return text;
}

std::string TUser::PanelPageText(const std::string& panel, TWhere where) {
  std::string text;
  FImpl.Step(where, [&] {
    const size_t which = FImpl.OnMain([&] { return PanelPageIndex(panel); });
    text = S(FImpl.RunPageScript("document.body ? document.body.innerText : ''", which).toString());
  });
  return text;
}

std::pair<int, int> TUser::PageViewSize(TWhere where) {
  std::pair<int, int> size;
  FImpl.Step(where, [&] {
    const QVariantList pair = FImpl.RunPageScript("[window.innerWidth, window.innerHeight]").toList();
    // In CSS pixels, so a zoomed page reports a smaller size than its widget has. The pair stays
    // 0, 0 if the page gives no answer.
    if (pair.size() == 2) size = {pair[0].toInt(), pair[1].toInt()};
  });
  return size;
}

std::vector<std::string> TUser::CutPageHeaders(TWhere where) {
  std::vector<std::string> cut;
  FImpl.Step(where, [&] {
    const size_t count = FImpl.OnMain([] { return PageViews().size(); });
    for (size_t which = 0; which < count; ++which) {
      // A header counts as cut when its content is more than one pixel wider than its cell, or
      // when its right edge lies more than one pixel beyond the page: content of 121 in a cell of
      // 120 is still whole, 122 is cut. Headers without width are passed over.
      const QVariantList list =
          FImpl.RunPageScript("Array.from(document.querySelectorAll('th')).filter(function (h) {"
                              "  var r = h.getBoundingClientRect();"
                              "  return r.width > 0 && (h.scrollWidth > h.clientWidth + 1 ||"
                              "    r.right > document.documentElement.clientWidth + 1);"
                              "}).map(function (h) { return h.innerText; })",
                              which)
              .toList();
      for (const QVariant& item : list) cut.push_back(S(item.toString()));
    }
  });
  return cut;
}

std::vector<std::pair<int, int>> TUser::PageImageSizes(const std::string& part, TWhere where) {
  std::vector<std::pair<int, int>> sizes;
  FImpl.Step(where, [&] {
    // Takes the images whose address contains the given part; an empty part takes all. The sizes
    // are the image's own, not those it is drawn at, and an image that did not load reports 0 by
    // 0.
    const QVariantList list =
        FImpl.RunPageScript("Array.from(document.images).filter(function (i) { return i.src.indexOf(" + JsString(part) +
                            ") >= 0; }).map(function (i) { return [i.naturalWidth, i.naturalHeight]; })")
            .toList();
    for (const QVariant& item : list) {
      const QVariantList pair = item.toList();
      if (pair.size() == 2) sizes.emplace_back(pair[0].toInt(), pair[1].toInt());
    }
  });
  return sizes;
}

void TUser::WaitForPageText(const std::string& text, int ms, TWhere where) {
  FImpl.Step(where, [&] {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    std::string shown;
    while (true) {
      // A page that is replaced or closed while it is read raises a TStepError, which here means
      // only that another look is needed. The end of the program is a different type and does stop
      // the wait.
      try {
        const size_t count = FImpl.OnMain([] { return PageViews().size(); });
        shown.clear();
        for (size_t which = 0; which < count; ++which) {
          const std::string page =
              S(FImpl.RunPageScript("document.readyState === 'complete' && document.body ? document.body.innerText : ''",
                                    which)
                    .toString());
          // Any shown page will do, and the text must appear exactly as rendered, case included. A
          // page still loading reads as empty and cannot match.
          if (page.find(text) != std::string::npos) return;
          shown += (which ? "\" and \"" : "") + page.substr(0, 400);
        }
      } catch (const TStepError&) {
        // The page went while it was read.
      }
      // Looked at between passes only. A script that gets no answer holds a pass for up to 60 s,
      // so the wait may last longer than ms.
      if (Clock::now() > deadline)
        throw TStepError("waited " + std::to_string(ms / 1000) + " s for a page to show \"" + text + "\"; pages show: \"" +
                         shown + "\"");
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
  });
}

void TUser::WaitForPageFieldText(const std::string& text, int ms, TWhere where) {
  static const QString script = QStringLiteral(
      "(function () { var e = document.activeElement; if (!e) return '';"
      " if (e.isContentEditable) return e.innerText || '';"
      " return typeof e.value === 'string' ? e.value : ''; })()");
  FImpl.Step(where, [&] {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    std::string shown;
    while (true) {
      try {
        const size_t count = FImpl.OnMain([] { return PageViews().size(); });
        shown.clear();
        for (size_t which = 0; which < count; ++which) {
          const std::string field = S(FImpl.RunPageScript(script, which).toString());
          // Equality here, where WaitForPageText looks for a part: the whole content of the
          // focused field counts. A page without a focused field reads as empty, so an empty text
          // is met by it.
          if (field == text) return;
          shown += (which ? "\" and \"" : "") + field.substr(0, 200);
        }
      } catch (const TStepError&) {
        // The page went while it was read.
      }
      if (Clock::now() > deadline)
        throw TStepError("waited " + std::to_string(ms / 1000) + " s for a page's field to show \"" + text +
                         "\"; the pages' focused fields show: \"" + shown + "\"");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
}

void TUser::WaitForPageChecked(const std::string& label, int ms, TWhere where) {
  // The label's whole text must match after trimming, and the control is the one HTML ties to that
  // label. Several labels may share a text; one with a checked control is enough.
  const QString script =
      QStringLiteral(
          "(function (text) { var labels = document.getElementsByTagName('label');"
          " for (var i = 0; i < labels.length; i++) {"
          "  if ((labels[i].innerText || '').trim() !== text) continue;"
          "  var c = labels[i].control; if (c && c.checked) return 'checked'; }"
          " return ''; })(") +
      JsString(label) + ")";
  FImpl.Step(where, [&] {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (true) {
      try {
        const size_t count = FImpl.OnMain([] { return PageViews().size(); });
        for (size_t which = 0; which < count; ++which)
          if (FImpl.RunPageScript(script, which).toString() == "checked") return;
      } catch (const TStepError&) {
        // The page went while it was read.
      }
      if (Clock::now() > deadline)
        throw TStepError("waited " + std::to_string(ms / 1000) + " s for the choice \"" + label + "\" to be shown checked");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
}

// --- Windows

namespace {

// Reads every shown window, also those a modal dialog blocks, as they can still be seen. The
// contents of browser pages are not among these texts; WaitForPageText reads those. The texts are
// raw, with "&" markers, and AnyContains takes care of that.
std::vector<std::string> AllShownTexts() {
  std::vector<std::string> texts;
  const auto add = [&texts](const QString& text) {
    if (!text.isEmpty()) texts.push_back(S(text));
  };
  for (QWidget* window : ShownWindows()) {
    add(window->windowTitle());
    for (QLabel* l : Shown<QLabel>(window)) add(ShownText(l->text()));
    for (QAbstractButton* b : Shown<QAbstractButton>(window)) add(b->text());
    for (QGroupBox* g : Shown<QGroupBox>(window)) add(g->title());
    // A docked panel's title bar.
    for (QDockWidget* d : Shown<QDockWidget>(window)) add(d->windowTitle());
    for (QTabBar* bar : Shown<QTabBar>(window))
      for (int i = 0; i < bar->count(); ++i) add(bar->tabText(i));
    for (QWidget* input : Inputs(window)) add(InputText(input));
    for (QStatusBar* bar : Shown<QStatusBar>(window)) add(bar->currentMessage());
    if (auto* menu = qobject_cast<QMenu*>(window))
      for (const TUser::TShownItem& item : ItemsOf(menu)) texts.push_back(item.Caption);
    for (QAbstractItemView* view : Shown<QAbstractItemView>(window))
      ForShownRows(view, [&](const QModelIndex& index) {
        add(CellShown(index));
        // Stops reading a view once this many texts are gathered, since this runs on the main
        // thread at each look of a wait.
        return texts.size() > 20000;
      });
  }
  return texts;
}

bool AnyContains(const std::vector<std::string>& texts, const std::string& text) {
  const std::string wanted = Plain(text);
  // Compared as shown first and then in plain form, so that "Save" is found in "Sa&ve". A part of
  // a text is enough.
  for (const std::string& shown : texts)
    if (shown.find(text) != std::string::npos || Plain(shown).find(wanted) != std::string::npos) return true;
  return false;
}

std::vector<std::string> Captions() {
  std::vector<std::string> captions;
  for (QWidget* window : ShownWindows()) captions.push_back(S(window->windowTitle()));
  return captions;
}

}  // namespace

void TUser::WaitForWindow(const std::string& caption, int ms, TWhere where) {
  FImpl.WaitUntil(
      "a window \"" + caption + "\"", ms, where, [caption] { return AnyContains(Captions(), caption); },
      [] { return Join(Captions()); });
}

void TUser::WaitForWindowGone(const std::string& caption, int ms, TWhere where) {
  FImpl.WaitUntil(
      "the window \"" + caption + "\" to close", ms, where, [caption] { return !AnyContains(Captions(), caption); },
      [] { return Join(Captions()); });
}

void TUser::CloseWindow(const std::string& caption, TWhere where) {
  FImpl.Act(where, [&] {
    FImpl.OnMain([caption] {
      for (QWidget* window : ShownWindows())
        if (S(window->windowTitle()).find(caption) != std::string::npos) {
          // The same event as from the close button of a window frame. The program may ask a
          // question or refuse, and this step does not wait for the outcome; WaitForWindowGone
          // does.
          QWSI::handleCloseEvent<QWSI::AsynchronousDelivery>(window->windowHandle());
          return;
        }
      throw TStepError("no window shows the caption \"" + caption + "\"; shown: " + Join(Captions()));
    });
  });
}

void TUser::WaitForText(const std::string& text, int ms, TWhere where) {
  FImpl.WaitUntil(
      "a window to show \"" + text + "\"", ms, where, [text] { return AnyContains(AllShownTexts(), text); },
      [] { return Join(AllShownTexts(), 60); });
}

void TUser::WaitForTextGone(const std::string& text, int ms, TWhere where) {
  FImpl.WaitUntil(
      "no window to show \"" + text + "\" any more", ms, where, [text] { return !AnyContains(AllShownTexts(), text); },
      [] { return Join(AllShownTexts(), 60); });
}

void TUser::WaitForRow(const std::string& caption, int ms, TWhere where) {
  FImpl.WaitUntil(
      "a row \"" + caption + "\"", ms, where, [caption] { return FindRow(caption).View != nullptr; },
      [] {
        std::vector<std::string> shown;
        FindRow("\x01", true, &shown);
        return Join(shown);
      });
}

void TUser::WaitForCellText(const std::string& rowCaption, int column, const std::string& text, int ms, TWhere where) {
  const auto shownText = [rowCaption, column]() -> std::string {
    const TRow row = FindRow(rowCaption);
    return row.View ? S(CellShown(row.Index.siblingAtColumn(column))) : std::string();
  };
  FImpl.WaitUntil(
      "the cell in column " + std::to_string(column) + " of \"" + rowCaption + "\" to show \"" + text + "\"", ms, where,
      [shownText, text] { return Same(QString::fromStdString(shownText()), text); },
      [shownText] { return "\"" + shownText() + "\""; });
}

namespace {
// Both the passing message and the permanent labels of each status bar, joined by " | "; a text
// that spans two of them is therefore not found as one.
std::string StatusOfWindows() {
  std::string text;
  for (QWidget* window : ShownWindows())
    for (QStatusBar* bar : Shown<QStatusBar>(window)) {
      if (!bar->currentMessage().isEmpty()) text += S(bar->currentMessage()) + " | ";
      for (QLabel* label : Shown<QLabel>(bar)) text += S(ShownText(label->text())) + " | ";
    }
  return text;
}
}  // namespace

void TUser::WaitForStatusText(const std::string& text, int ms, TWhere where) {
  FImpl.WaitUntil(
      "the status bar to show \"" + text + "\"", ms, where,
      [text] { return StatusOfWindows().find(text) != std::string::npos; }, [] { return StatusOfWindows(); });
}

std::vector<std::string> TUser::WindowCaptions() {
  std::vector<std::string> captions;
  FImpl.Step(TWhere::current(), [&] { captions = FImpl.OnMain([] { return Captions(); }); });
  return captions;
}

std::string TUser::StatusText() {
  std::string text;
  FImpl.Step(TWhere::current(), [&] { text = FImpl.OnMain([] { return StatusOfWindows(); }); });
  return text;
}

bool TUser::TextShown(const std::string& text) {
  bool shown = false;
  FImpl.Step(TWhere::current(), [&] { shown = FImpl.OnMain([text] { return AnyContains(AllShownTexts(), text); }); });
  return shown;
}

std::vector<std::string> TUser::ColumnCaptions() {
  std::vector<std::string> captions;
  FImpl.Step(TWhere::current(), [&] {
    captions = FImpl.OnMain([] {
      std::vector<std::string> shown;
      for (QWidget* window : ShownWindows())
        for (QHeaderView* header : Shown<QHeaderView>(window)) {
          if (header->orientation() != Qt::Horizontal || !header->model()) continue;
          // Goes by the places on the screen, so the captions come in the order a user reads them,
          // with hidden columns left out.
          for (int i = 0; i < header->count(); ++i) {
            const int section = header->logicalIndex(i);
            if (header->isSectionHidden(section)) continue;
            shown.push_back(S(header->model()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString()));
          }
        }
      return shown;
    });
  });
  return captions;
}

std::string TUser::ShownTextContaining(const std::string& part) {
  std::string found;
  FImpl.Step(TWhere::current(), [&] {
    found = FImpl.OnMain([part] {
      // Returns the whole text that contains the part, the first one met, so that a walk can read
      // a figure out of a sentence. Empty when nothing shows it.
      for (const std::string& shown : AllShownTexts())
        if (shown.find(part) != std::string::npos) return shown;
      return std::string();
    });
  });
  return found;
}

void TUser::Exit(TWhere where) {
  // RunSessionProcess calls this after each walk that ran to its end, so a walk that has left the
  // program itself must pass here without an error.
  if (FImpl.Ended()) return;
  FImpl.Step(where, [&] {
    const std::string dialog = FImpl.OnMain([] {
      QWidget* modal = QApplication::activeModalWidget();
      // The blank after the title makes the result non-empty even for a dialog without a title, so
      // an open dialog is always noticed. It would take the clicks meant for the menu.
      return modal ? S(modal->windowTitle()) + " " : std::string();
    });
    if (!dialog.empty()) throw TStepError("the dialog \"" + dialog + "\" is still open when the user leaves the program");
  });
  ChooseMenu({"File", "Exit"}, where);
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (!FImpl.Ended()) {
    if (Clock::now() > deadline) FImpl.Fail("the program did not end within 60 s of File > Exit", where);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void TUser::Crash(TWhere where) {
  if (FImpl.Ended()) FImpl.Fail("the program has ended already", where);
  // What the walk posted before is delivered first, as it would have been before the crash.
  FImpl.Step(where, [] {});
  // The session's failures so far, then the process ends without its clean-up; the session takes
  // exit code 3 as a walk that stopped where it stood.
  FImpl.WriteResults();
  // _exit writes out no buffered output, so it has to be done here.
  std::fflush(nullptr);
  ::_exit(3);
}

void TUser::EndBySignal(int signal, TWhere where) {
  if (FImpl.Ended()) FImpl.Fail("the program has ended already", where);
  ::kill(::getpid(), signal);
  // Whether the program leaves by itself depends on the session's EndsOnTerminationSignals. If
  // nothing handles the signal, the process dies at once and Session reports the signal as a
  // failure.
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (!FImpl.Ended()) {
    if (Clock::now() > deadline) FImpl.Fail("the program did not end within 60 s of the signal", where);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// --- The stand-in

TStandIn::TStandIn(std::string folder) : FFolder(std::move(folder)) {
  // The store and the mailbox lie in the road's folder and not in the service, so their contents
  // outlast a Stop and are there again after the next Start.
  FCertFile = FFolder + "/cert.pem";
  FKeyFile = FFolder + "/key.pem";
  FStore = FFolder + "/store.sqlite";
  FMailbox = FFolder + "/mailbox";
  fs::create_directories(FMailbox);
  // A certificate for 127.0.0.1 that only this road trusts.
  if (RunTool({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", FKeyFile, "-out", FCertFile,
               "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
              {}, true) != 0)
    throw std::runtime_error("openssl could not make the stand-in's certificate");
}

TStandIn::~TStandIn() { Stop(); }

std::string TStandIn::Host() const { return "127.0.0.1:" + std::to_string(FPort); }

void TStandIn::Start() {
  // Already running: nothing to do. Stop and a failed start set the number back to -1, so a
  // restart passes.
  if (FPid > 0) return;
  const std::string output = FFolder + "/service.out";
  // A restart must not read the address the last run wrote before this one truncates the file.
  ::unlink(output.c_str());
  // The port of the last run is passed again, so after a restart the service can be reached at the
  // address that the seeded connections already hold.
  const std::vector<std::string> arguments = {BuiltPath("localservice"), "--https", "--cert", FCertFile, "--key", FKeyFile,
                                              "--port", std::to_string(FPort), "--data",
                                              SourceDir() + "/tools/localservice/data", "--packet-key-file",
                                              std::string(BuiltPath("programs")) + "/data/packet.key", "--state", FStore,
                                              "--mailbox", FMailbox};
  FPid = ::fork();
  if (FPid < 0) throw std::runtime_error("cannot start the stand-in");
  if (FPid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The error output is appended, so messages from before a restart are kept, while the output
    // with the address starts afresh each time.
    const int err = ::open((FFolder + "/service.err").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (out >= 0) ::dup2(out, 1);
    if (err >= 0) ::dup2(err, 2);
    ::execv(arguments[0].c_str(), Argv(arguments).data());
    ::_exit(127);
  }
  // Seeding the store takes a second on a quiet machine, far longer on a loaded one or under the
  // sanitizers; the wait ends as soon as the stand-in says where it listens.
  const auto deadline = Clock::now() + std::chrono::seconds(StandInStartSeconds);
  while (true) {
    const std::string text = ReadFile(output);
    const size_t end = text.find('\n');
    if (end != std::string::npos) {
      const std::string line = text.substr(0, end);
      const size_t colon = line.rfind(':');
      if (line.rfind("listening on https://", 0) != 0 || colon == std::string::npos)
        throw std::runtime_error("the stand-in said: " + line);
      FPort = std::atoi(line.c_str() + colon + 1);
      return;
    }
    int status = 0;
    // A service that ended is noticed here at once instead of after the time limit. waitpid has
    // collected it, so the number is cleared; a later Stop would otherwise signal a process that
    // may by then be another one.
    if (::waitpid(FPid, &status, WNOHANG) == FPid) {
      FPid = -1;
      throw std::runtime_error("the stand-in ended at its start: " + ReadFile(FFolder + "/service.err"));
    }
    if (Clock::now() > deadline)
      throw std::runtime_error("the stand-in did not start within " + std::to_string(StandInStartSeconds) + " s");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Sends the fault's name and a number as "name value" to the service's control address and waits
// for the answer. The certificate is given as the authority because it is signed by itself.
// Anything but a completed 200 raises.
void TStandIn::QueueFault(const std::string& fault, int value) {
  THttpClient client;
  THttpRequest request;
  request.Method = THttpMethod::hmPost;
  request.Url = "https://" + Host() + "/_control/fault";
  request.CAFile = FCertFile;
  request.Body = fault + " " + std::to_string(value);
  const THttpResponse response = client.Perform(request);
  if (!response.Completed || response.Status != 200)
    throw std::runtime_error("the stand-in refused the fault " + fault + ": " + response.Error + response.Body);
}

void TStandIn::Stop() {
  EndProcess(FPid, false);
  FPid = -1;
}

// --- The road

void TUserRoad::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "tarvix-road.XXXXXX").string();
  // mkdtemp replaces the X's within the text, so the folder's real name is in pattern only after
  // this call.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  FFolder = pattern;
  // Data, settings, runtime files and caches of the user all point into the road's folder, so a
  // test neither sees nor changes those of the real user. They are set in the test's process and
  // reach each session through fork.
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) {
    const std::string path = FFolder + "/" + name;
    fs::create_directories(path);
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
    ::setenv(name, path.c_str(), 1);
  }
  // The desktop's default program: it keeps a copy of what it is asked to open.
  static const std::string searchPath = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  const std::string desktop = FFolder + "/desktop";
  fs::create_directories(desktop + "/opened");
  {
    std::ofstream script(desktop + "/xdg-open", std::ios::binary);
    // Each call takes the next number, and a file is copied under a hidden name and then renamed,
    // so OpenedFiles never meets a half-written copy. A second opened file "plan.txt" becomes
    // "0002-plan.txt"; an argument that is no file is kept as text in "0002.address".
    script << "#!/bin/sh\n"
              "n=$(ls \"" << desktop << "/opened\" | wc -l)\n"
              "n=$(printf '%04d' $((n + 1)))\n"
              "part=\"" << desktop << "/opened/.$n\"\n"
              "if [ -f \"$1\" ]; then cp -- \"$1\" \"$part\" && mv -- \"$part\" \"" << desktop
           << "/opened/$n-$(basename -- \"$1\")\"\n"
              "else printf '%s\\n' \"$1\" > \"$part\" && mv -- \"$part\" \"" << desktop << "/opened/$n.address\"; fi\n";
  }
  fs::permissions(desktop + "/xdg-open", fs::perms::owner_all, fs::perm_options::replace);
  ::setenv("PATH", (desktop + ":" + searchPath).c_str(), 1);
  FStandIn = std::make_unique<TStandIn>(FFolder);
  FStandIn->Start();
  ::setenv("QUARNEL_CA_FILE", FStandIn->CertFile().c_str(), 1);
  // Removed when not asked for, since the variable set by an earlier test would otherwise still be
  // in the environment of this process.
  if (StallSeconds > 0) ::setenv("QUARNEL_STALL_SECONDS", std::to_string(StallSeconds).c_str(), 1);
  else ::unsetenv("QUARNEL_STALL_SECONDS");

  // The demo user's connection with its password kept, as scripts/run seeds it.
  const std::string connections = ConnectionsFile();
  // The password goes through the tool's standard input; an empty line leaves the connection
  // without one, and Session then types it into the program's prompt.
  ASSERT_EQ(RunTool({BuiltPath("seedconnection"), std::string(BuiltPath("programs")) + "/", connections, ConnectionName,
                     FStandIn->Host(), "sample", "demo"},
                    KeepsPassword ? "demo\n" : "\n"),
            0);
  // The style sheets' extension library, registered for the user as the installation does.
  ASSERT_EQ(RunTool({BuiltPath("regsvr"), BuiltPath("Xformix")}), 0);
}

void TUserRoad::SessionAs(const std::string& login, const std::string& password,
                          const std::function<void(TUser&)>& walk) {
  // A road that has failed starts no further session; its state could not be relied on.
  if (HasFailure()) return;
  static const char* const Names[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"};
  std::vector<std::string> saved;
  for (const char* name : Names) saved.push_back(std::getenv(name) ? std::getenv(name) : "");
  // Each login has its own set of user folders, named after it, so a second session of the same
  // login finds what the first one left.
  const std::string desk = FFolder + "/desk-" + login;
  for (const char* name : Names) {
    const std::string path = desk + "/" + name;
    fs::create_directories(path);
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
    ::setenv(name, path.c_str(), 1);
  }
  const bool keeps = KeepsPassword;
  // ASSERT leaves the function it stands in. Inside this lambda it leaves only the lambda, so the
  // environment and KeepsPassword are put back below in every case.
  [&] {
    ASSERT_EQ(RunTool({BuiltPath("seedconnection"), std::string(BuiltPath("programs")) + "/",
                       desk + "/XDG_DATA_HOME/Quarnel/Bidvane Desktop/data/connections.ini", ConnectionName,
                       FStandIn->Host(), "sample", login},
                      password + "\n"),
              0);
    ASSERT_EQ(RunTool({BuiltPath("regsvr"), BuiltPath("Xformix")}), 0);
    // The connection has just been seeded with this login's password, so the session must not wait
    // for the prompt and type the default one.
    KeepsPassword = true;
    Session(walk);
  }();
  KeepsPassword = keeps;
  for (size_t i = 0; i < saved.size(); ++i) ::setenv(Names[i], saved[i].c_str(), 1);
}

std::string TUserRoad::ConnectionsFile() const {
  return FFolder + "/XDG_DATA_HOME/Quarnel/Bidvane Desktop/data/connections.ini";
}

// Waits until at least count entries are there or the time is up, and returns what there is; it
// does not fail by itself, so the caller checks the number. Files come back as paths of the
// copies, addresses as their text.
std::vector<std::string> TUserRoad::OpenedFiles(size_t count, int ms) const {
  // Each entry's name begins with its number in the order opened.
  std::vector<fs::path> entries;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (true) {
    entries.clear();
    std::error_code ignored;
    // Names that begin with a dot are copies still being written. With the error code given, a
    // folder that cannot be read counts as empty.
    for (const auto& entry : fs::directory_iterator(FFolder + "/desktop/opened", ignored))
      if (entry.path().filename().string()[0] != '.') entries.push_back(entry.path());
    if (entries.size() >= count || Clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The numbers have four digits with leading zeros, so sorting by name gives the order of
  // opening: "0002" comes before "0010".
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> files;
  for (const fs::path& entry : entries) {
    if (entry.extension() != ".address") {
      files.push_back(entry.string());
      continue;
    }
    std::string address = ReadFile(entry.string());
    while (!address.empty() && (address.back() == '\n' || address.back() == '\r')) address.pop_back();
    files.push_back(address);
  }
  return files;
}

void TUserRoad::StopStandIn() { SetStandInRunning(false); }

void TUserRoad::RestartStandIn() { SetStandInRunning(true); }

void TUserRoad::SetStandInRunning(bool running) {
  if (!FInSession) {
    if (running) FStandIn->Start();
    else FStandIn->Stop();
    return;
  }
  // The request and its answer are files the test's process looks for while the session runs.
  const std::string request = FFolder + "/standin.request", answer = FFolder + "/standin.answer";
  std::error_code ignored;
  // An answer left from an earlier request would be taken for the answer to this one.
  fs::remove(answer, ignored);
  {
    std::ofstream out(request + ".part", std::ios::binary);
    out << (running ? "start" : "stop");
  }
  // Renaming puts the complete file in place in one step, so the other process never reads a
  // half-written request.
  fs::rename(request + ".part", request);
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (!fs::exists(answer)) {
    if (Clock::now() > deadline) throw std::runtime_error("the test did not answer the stand-in request");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::string said = ReadFile(answer);
  fs::remove(answer, ignored);
  if (said != "done") throw std::runtime_error("the stand-in could not be " + std::string(running ? "started: " : "stopped: ") + said);
}

void TUserRoad::AnswerStandInRequest() {
  const std::string request = FFolder + "/standin.request", answer = FFolder + "/standin.answer";
  if (!fs::exists(request)) return;
  const std::string what = ReadFile(request);
  std::error_code ignored;
  fs::remove(request, ignored);
  std::string said = "done";
  try {
    if (what == "start") FStandIn->Start();
    else FStandIn->Stop();
  } catch (const std::exception& error) {
    // The error travels as the text of the answer and is raised in the session, where the walk
    // that asked for it can report it.
    said = error.what();
  }
  {
    std::ofstream out(answer + ".part", std::ios::binary);
    out << said;
  }
  fs::rename(answer + ".part", answer);
}

void TUserRoad::TearDown() {
  // The service goes first, since its store and output files are in the folder that is removed
  // next. After a failure the folder is kept for a look at its logs.
  FStandIn.reset();
  std::error_code ignored;
  if (!HasFailure()) fs::remove_all(FFolder, ignored);
  else std::cerr << "road folder kept: " << FFolder << "\n";
}

namespace {

// The session's process: the program on its main thread, the walk on the script thread.
[[noreturn]] void RunSessionProcess(const std::function<void(TUser&)>& walk, const std::string& resultsFile,
                                    bool endsOnSignals) {
  ::setpgid(0, 0);
  // A test that is killed takes its session with it.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
  // Chromium refuses to run its sandbox as root, which is common in containers. Like the two
  // settings above it leaves a value from the environment in force.
  if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);

  TUser::TImpl impl(resultsFile);
  // Declared outside the block, but joined within it: the script thread must have ended before the
  // reporter that catches its failures goes away.
  std::thread script;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &impl.FResults);
    TTarvixBrowserRunOptions options;
    options.ApplicationFolder = std::string(BuiltPath("programs")) + "/";
    options.CloseOnTerminationSignals = endsOnSignals;
    // The walk starts with the application object: what the start-up asks before the main window
    // shows (a password prompt) is answered by it too.
    options.Started = [&] {
      // Marks the end while the application object still exists, so a step that comes later raises
      // TProgramEnded instead of posting to it.
      QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&impl] { impl.SetEnded(); });
      script = std::thread([&impl, &walk] {
        TUser user(impl);
        try {
          walk(user);
          // Each walk ends with the program being left through its menu, so a program that cannot
          // close cleanly fails the test, even if the walk did not look at that.
          user.Exit();
        } catch (const TWalkStop&) {
        } catch (const TProgramEnded&) {
          std::lock_guard lock(impl.FReportMutex);
          ADD_FAILURE() << "the program ended during the walk";
        } catch (const std::exception& error) {
          std::lock_guard lock(impl.FReportMutex);
          ADD_FAILURE() << "the walk raised: " << error.what();
        }
        // A walk that stopped leaves the program as it was: its failures are reported and the
        // session's process ends where it stands (the test kills what it leaves).
        if (!impl.Ended() && impl.FResults.size() > 0) {
          impl.WriteResults();
          std::fflush(nullptr);
          ::_exit(3);
        }
      });
    };
    char name[] = "TarvixBrowser";
    char* argv[] = {name, nullptr};
    int argc = 1;
    // Runs the program's event loop on this thread until it quits; the walk goes on beside it in
    // the script thread.
    const int result = RunTarvixBrowser(argc, argv, options);
    // Covers a run that returned without aboutToQuit: a script thread that still waits for an
    // answer is released by this, and the join below would otherwise wait for the time limit.
    impl.SetEnded();
    if (script.joinable()) script.join();
    else ADD_FAILURE() << "the program did not start (exit code " << result << ")";
  }
  // By now the script thread has been joined, so all failures are in. They reach the test through
  // the file, while the exit code says only that the process ended in order. _exit keeps this
  // forked copy from going on with the test program's own end.
  impl.WriteResults();
  std::fflush(nullptr);
  ::_exit(0);
}

// The end of a failed session's log, without the offscreen platform's notes on what it cannot do.
void PrintSessionLog(const std::string& path) {
  std::istringstream in(ReadFile(path));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (line.find("This plugin does not support") == std::string::npos) lines.push_back(line);
  constexpr size_t Shown = 200;
  // Counted after the platform's notes have been dropped: of 250 lines left, the first 50 are
  // skipped and the heading says "its end".
  const size_t first = lines.size() > Shown ? lines.size() - Shown : 0;
  std::printf("--- the session's output%s (%s) ---\n", first ? ", its end" : "", path.c_str());
  for (size_t i = first; i < lines.size(); ++i) std::printf("%s\n", lines[i].c_str());
  std::printf("--- end of the session's output ---\n");
  std::fflush(stdout);
}

}  // namespace

void TUserRoad::Session(const std::function<void(TUser&)>& walk) {
  if (HasFailure()) return;
  const std::string results = FFolder + "/session-" + std::to_string(++FSessions) + ".results";
  const std::string logFile = FFolder + "/session-" + std::to_string(FSessions) + ".log";
  // Anything still buffered would be copied by fork and then printed by both processes.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Set in the child's copy only; it makes StopStandIn and RestartStandIn go by the files
    // instead of signalling a process that is no child of this one.
    FInSession = true;
    // The program's and the browser's chatter goes to the session's log, which the test shows
    // only when the session failed, so that a failure stands out in a long test log.
    const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (log >= 0) {
      ::dup2(log, 1);
      ::dup2(log, 2);
      ::close(log);
    }
    RunSessionProcess(
        [&walk, this](TUser& user) {
          // Without a kept password the program asks for it, the caret in its edit.
          if (!KeepsPassword) {
            user.WaitForWindow("Password Dialog", 60000);
            user.Type("demo");
            user.Click("OK");
          }
          // Signed in: the connection's page is shown.
          user.WaitForPageText("Subdomain version", 60000);
          walk(user);
        },
        results, EndsOnTerminationSignals);
  }
  ::setpgid(pid, pid);
  // Parent and child both set the process group, so it is in place whichever of them runs first;
  // the kill of the whole group below depends on it.
  int status = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(SessionLimitSeconds);
  bool ended = false;
  while (Clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    AnswerStandInRequest();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The browser's helper processes go with the session.
  ::kill(-pid, SIGKILL);
  // Three ends are told apart. A session that had to be killed is collected here and reported as
  // too slow; any exit code but 0 and 3, or a signal, is reported as a crash; with 0 and 3 the
  // results file alone decides.
  if (!ended) {
    ::waitpid(pid, &status, 0);
    ADD_FAILURE() << "the session did not end within " << SessionLimitSeconds << " s";
  } else if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3)) {
    ADD_FAILURE() << "the session's program "
                  << (WIFSIGNALED(status) ? "was killed by signal " + std::to_string(WTERMSIG(status))
                                          : "exited with " + std::to_string(WEXITSTATUS(status)));
  }
  // The session's failures, as the test's.
  const std::string text = ReadFile(results);
  std::istringstream in(text);
  char kind;
  int line;
  size_t fileSize, messageSize;
  // Reads what WriteResults wrote. A session that died before writing leaves no file, so the loop
  // does not run and the failure comes from its exit status.
  while (in >> kind >> line >> fileSize >> messageSize) {
    // Takes the line feed after the head. The two texts follow by their lengths, so a message may
    // hold line feeds of its own.
    in.get();
    std::string file(fileSize, '\0'), message(messageSize, '\0');
    in.read(file.data(), fileSize);
    in.read(message.data(), messageSize);
    // The session's own report began it already.
    if (message.rfind("Failed\n", 0) == 0) message.erase(0, 7);
    // Recorded again in the test's process, at the place in the walk where it arose. Fatal and
    // other failures are treated alike, since the walk they would have stopped is over.
    ADD_FAILURE_AT(file.empty() ? "unknown" : file.c_str(), line) << message;
  }
  if (HasFailure()) PrintSessionLog(logFile);
}

// --- For the censuses

void TUser::LookAtShown(const std::function<void()>& look) { FImpl.OnMain(look); }

namespace shown_input {

// These helpers do not go through OnMain. They are for code that LookAtShown already runs on the
// main thread, where OnMain would wait for itself.
void Click(QWidget* widget, QPoint at, int clicks) { PostClick(widget, at, clicks); }
void Shortcut(const std::string& keys) { PostShortcut(keys); }
void Text(const std::string& text) { PostText(QString::fromStdString(text)); }
QRect ButtonClickRect(QAbstractButton* button) { return ClickRect(button); }
// The qualified name is needed: within this namespace the bare name is this function, which would
// call itself without end.
std::vector<QWidget*> ReachableWindows() { return user_driver::ReachableWindows(); }

// What the window shows besides what its edits hold (the user's own typing).
std::vector<std::string> ShownTexts(QWidget* window) {
  std::vector<std::string> texts;
  const auto add = [&texts](const QString& text) {
    if (!text.isEmpty()) texts.push_back(S(text));
  };
  add(window->windowTitle());
  for (QLabel* l : Shown<QLabel>(window)) add(ShownText(l->text()));
  for (QAbstractButton* b : Shown<QAbstractButton>(window)) add(b->text());
  for (QGroupBox* g : Shown<QGroupBox>(window)) add(g->title());
  for (QTabBar* bar : Shown<QTabBar>(window))
    for (int i = 0; i < bar->count(); ++i) add(bar->tabText(i));
  for (QAbstractItemView* view : Shown<QAbstractItemView>(window))
    ForShownRows(view, [&](const QModelIndex& index) {
      add(CellShown(index));
      return texts.size() > 20000;
    });
  return texts;
}

}  // namespace shown_input

}  // namespace user_driver
