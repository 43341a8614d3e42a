/*
 * Reads what the program's windows currently show, for a script that runs on a thread of its own:
 * a page's clickable controls, its identity, its text and the rows of a tree. Each read is queued
 * to the main thread as a lambda, and the script thread waits on a shared result object until it
 * is filled or a time limit passes. The three page reads go through one helper that picks the page
 * and runs JavaScript in it, while the tree read queues its own lambda but picks the window by the
 * same page search. Having no page gives an empty result, whereas a timeout is reported through
 * the user object. The functions must be called off the main thread, which would otherwise block
 * the very work it waits for.
 */
#include "tests/driver/PageCensus.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QMetaObject>
#include <QTreeView>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace user_driver {
namespace {

using CensusClock = std::chrono::steady_clock;

// The walk runs on the script thread: what it reads of the windows is read on the main thread,
// within a bound so that a program that stopped answering fails the walk instead of hanging it.
template <class R>
class TMainCall {
public:
  void Set(R value) {
    std::lock_guard lock(FMutex);
    FValue = std::move(value);
    FDone = true;
    FReady.notify_all();
  }
  // Returns false on timeout. The flag is tested under the lock, so a value set before the wait
  // began is seen at once and a spurious wakeup does not end the wait.
  bool WaitFor(std::chrono::milliseconds limit) {
    std::unique_lock lock(FMutex);
    return FReady.wait_for(lock, limit, [this] { return FDone; });
  }
  // Meaningful only after WaitFor returned true; before that it yields the default-constructed
  // value.
  R Value() {
    std::lock_guard lock(FMutex);
    return FValue;
  }

private:
  std::mutex FMutex;
  std::condition_variable FReady;
  bool FDone = false;
  R FValue{};
};

// Bounds one wait, not a whole read: a page read waits first for the main thread and then for the
// script, so it can take up to 60 s.
constexpr std::chrono::seconds MainAnswerLimit{30};

// The page a user looks at: of the windows a user can reach (a modal dialog, else every shown
// window, the active one first), the first that shows pages, and there its central browser, else
// its largest page.
QWebEngineView* MainPageView() {
  std::vector<QWidget*> windows;
  if (QWidget* modal = QApplication::activeModalWidget()) windows.push_back(modal);
  else {
    if (QWidget* active = QApplication::activeWindow()) windows.push_back(active);
    // The active window is already at the front of the list, so it is skipped here.
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible() && window != QApplication::activeWindow()) windows.push_back(window);
  }
  // The first window that shows pages: its central browser, else its largest page.
  for (QWidget* window : windows) {
    QWebEngineView* best = nullptr;
    for (QWebEngineView* view : window->findChildren<QWebEngineView*>()) {
      if (!view->isVisible()) continue;
      // The name wins over size, even when a larger view was met earlier in the loop.
      if (view->objectName() == "WebBrowser") return view;
      // Compares areas: 800 by 600 (480000) replaces 300 by 900 (270000). On a tie the earlier
      // view stays.
      if (!best || view->width() * view->height() > best->width() * best->height()) best = view;
    }
    if (best) return best;
  }
  return nullptr;
}

// A type of its own lets callers treat a missing page as an empty result; they must catch it
// before std::exception, from which it also derives.
struct TNoPage : std::runtime_error {
  TNoPage() : std::runtime_error("no page is shown") {}
};

// The script's answer; raises TNoPage when no page is shown, and a runtime error when the program
// or the page did not answer in time.
QVariant RunInMainPage(const QString& script) {
  // Shared ownership, because the queued lambda or the page's callback may still run after this
  // function has thrown on a timeout.
  auto call = std::make_shared<TMainCall<QVariant>>();
  auto started = std::make_shared<TMainCall<bool>>();
  QMetaObject::invokeMethod(
      qApp,
      [call, started, script] {
        QWebEngineView* view = MainPageView();
        // Answered before the script starts, so that the waiting thread can tell a missing page
        // from a slow one.
        started->Set(view != nullptr);
        // The script runs asynchronously; its callback delivers the answer later, after this
        // lambda has returned.
        if (view) view->page()->runJavaScript(script, [call](const QVariant& value) { call->Set(value); });
      },
      Qt::QueuedConnection);
  if (!started->WaitFor(MainAnswerLimit)) throw std::runtime_error("the program did not answer within 30 s");
  if (!started->Value()) throw TNoPage();
  if (!call->WaitFor(MainAnswerLimit)) throw std::runtime_error("the page did not run a script within 30 s");
  return call->Value();
}

// Mirrors what TUser::ClickPage looks for: the clickable elements, by their first non-empty text.
const char* const ListControlsScript = R"JS(
(function () {
  if (document.readyState !== 'complete') return {loading: true};
  function norm(s) { return (s || '').replace(/[\s\u00a0]+/g, ' ').trim(); }
  function shown(e) {
    var r = e.getBoundingClientRect();
    if (r.width <= 0 || r.height <= 0) return false;
    var s = window.getComputedStyle(e);
    return s.visibility !== 'hidden' && s.display !== 'none';
  }
  var list = document.querySelectorAll(
      'a, button, input[type=button], input[type=submit], input[type=reset], input[type=image], area,' +
      ' [onclick], [role=button], [role=link]');
  var seen = {}, out = [];
  for (var i = 0; i < list.length; ++i) {
    var e = list[i];
    if (!shown(e)) continue;
    // A clickable inside another one is the same target to a user.
    var up = e.parentElement, inner = false;
    for (; up; up = up.parentElement)
      if (up.matches && up.matches('a, button, [onclick], [role=button], [role=link]')) { inner = true; break; }
    if (inner) continue;
    var tag = e.tagName.toLowerCase();
    if (tag === 'a' && !e.hasAttribute('href') && !e.hasAttribute('onclick')) continue;
    var text = [norm(e.innerText), norm(e.value), norm(e.title), norm(e.alt)].filter(Boolean)[0] || '';
    if (!text || seen[text]) continue;
    seen[text] = true;
    var disabled = !!e.disabled || e.getAttribute('aria-disabled') === 'true' ||
        (e.classList && e.classList.contains('disabled'));
    out.push({text: text, kind: (tag === 'a' || e.getAttribute('role') === 'link') ? 'link' : 'button',
              enabled: !disabled, reason: disabled ? norm(e.title) : ''});
  }
  return {controls: out};
})()
)JS";

}  // namespace

std::vector<TPageControl> ShownPageControls(TUser& user, TWhere where) {
  const auto deadline = CensusClock::now() + std::chrono::milliseconds(TUser::WaitMs);
  while (true) {
    QVariantMap answer;
    try {
      answer = RunInMainPage(ListControlsScript).toMap();
    } catch (const TNoPage&) {
      return {};
    } catch (const std::exception& error) {
      user.Fail(std::string("the page's links could not be read: ") + error.what(), where);
    }
    // The key is present only once the document is complete. A loading page, or an answer that is
    // not a map, leads to another try.
    if (answer.contains("controls")) {
      std::vector<TPageControl> controls;
      for (const QVariant& item : answer.value("controls").toList()) {
        const QVariantMap map = item.toMap();
        // The order must match the fields of TPageControl. A disabled button "Save" titled "No
        // changes" becomes "Save", "button", false, "No changes"; an enabled control has an empty
        // reason.
        controls.push_back({map.value("text").toString().toStdString(), map.value("kind").toString().toStdString(),
                            map.value("enabled").toBool(), map.value("reason").toString().toStdString()});
      }
      return controls;
    }
    // Checked after the read, so the page is asked at least once.
    if (CensusClock::now() > deadline) user.Fail("the page did not finish loading", where);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
}

std::string ShownPageIdentity(TUser& user, TWhere where) {
  // The mark is kept on the page's window object: repeated calls on one document return the same
  // string, and a newly loaded document gets a new one.
  static const QString script = QStringLiteral(
      "(function () { if (!window.__shownPageIdentity)"
      "  window.__shownPageIdentity = String(Date.now()) + '-' + String(Math.random());"
      " return window.__shownPageIdentity; })()");
  try {
    return RunInMainPage(script).toString().toStdString();
  } catch (const TNoPage&) {
    return {};
  } catch (const std::exception& error) {
    user.Fail(std::string("the page could not be read: ") + error.what(), where);
  }
}

std::string ShownPageText(TUser& user, TWhere where) {
  try {
    // A page still loading gives an empty string at once, without a retry, just as a missing page
    // does.
    return RunInMainPage(QStringLiteral("document.readyState === 'complete' && document.body ? document.body.innerText : ''"))
        .toString()
        .toStdString();
  } catch (const TNoPage&) {
    return {};
  } catch (const std::exception& error) {
    user.Fail(std::string("the page could not be read: ") + error.what(), where);
  }
}

std::vector<std::string> ShownTreeRows(TUser& user, TWhere where) {
  auto call = std::make_shared<TMainCall<std::vector<std::string>>>();
  QMetaObject::invokeMethod(
      qApp,
      [call] {
        std::vector<std::string> rows;
        // The tallest tree of the window that shows the main page.
        QTreeView* tree = nullptr;
        if (QWebEngineView* page = MainPageView())
          for (QTreeView* view : page->window()->findChildren<QTreeView*>())
            if (view->isVisible() && (!tree || view->height() > tree->height())) tree = view;
        // Walks the first column in display order; indexBelow steps into expanded branches only,
        // so children of collapsed rows are left out.
        if (tree && tree->model())
          for (QModelIndex index = tree->model()->index(0, 0, tree->rootIndex()); index.isValid();
               index = tree->indexBelow(index))
            rows.push_back(index.data(Qt::DisplayRole).toString().toStdString());
        // Set even when no tree was found, so that the waiting thread gets an empty list instead
        // of running into the time limit.
        call->Set(rows);
      },
      Qt::QueuedConnection);
  if (!call->WaitFor(MainAnswerLimit)) user.Fail("the program did not answer within 30 s", where);
  return call->Value();
}

}  // namespace user_driver
