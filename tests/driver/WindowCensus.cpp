/*
 * Walks a shown window of the running program as a user would, typing, ticking, picking and paging
 * through its controls, and counts what it did beside the faults and notes it found. The walk runs
 * on the script thread: it finds widgets and posts input inside short looks on the main thread,
 * then polls further looks until the effect is seen. Controls in sight are used up first, then an
 * unvisited tab is shown, then a wizard's next page, and windows that open in between are answered
 * so that the walk can go on. A watching thread compares a timer's beat on the main thread with
 * the clock and charges long gaps to the step named last. Further functions read a window's
 * settled state, cancel it without saving, list what the main window offers, clear windows lying
 * over it and append the figures to a table.
 */
#include "tests/driver/WindowCensus.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <qpa/qwindowsysteminterface.h>

#include "client/shell/ui/UnitCheckBoxImageList.h"
#include "client/shell/ui/UnitTreeViewHelper.h"
#include "platform/rtl/SysUtils.h"

namespace user_driver {

// Unity batches join this unit with the driver's: its own helpers keep to a namespace of their own.
namespace census_parts {

using Clock = std::chrono::steady_clock;

// The main thread stamps its beats with this clock and the watching thread subtracts them, so it
// has to be one that a change of the system time does not move.
int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The time the thread has stood ready without a processor, from its scheduler figures
// ("running waiting slices" in nanoseconds); 0 where the kernel keeps none.
int64_t ReadyWaitNs(long tid) {
  // The thread is named by its kernel id, so the watching thread can read the main thread's
  // figures as well as the main thread can. Where the result is 0 on both readings, the difference
  // taken in Watch is 0 too and the whole gap counts as the main thread's own time.
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
  int64_t running = 0, waiting = 0;
  if (!(in >> running >> waiting)) return 0;
  return waiting;
}

// Sanitizers slow every turn down several times.
int ScaledLimit(int ms) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A limit of 1000 ms becomes 5000 ms here.
  return ms * 5;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  // This test is nested below the one for __has_feature itself, because a compiler without that
  // operator could not parse the call in a shared condition.
  return ms * 5;
#else
  return ms;
#endif
#else
  return ms;
#endif
}

}  // namespace census_parts

// Gives callers the factor the watch applies to its own limit, so that limits they set themselves
// stretch alike.
int SanitizerScaled(int ms) { return census_parts::ScaledLimit(ms); }

using census_parts::ReadyWaitNs;
using census_parts::SteadyNs;

// Shared by the timer on the main thread, which writes it, and the watching thread, which reads
// it; hence the atomics. Both hold it through a shared_ptr, as the timer may go on beating after
// the watch has been destroyed.
struct TMainThreadWatch::TBeat {
  std::atomic<int64_t> AtNs{0};
  std::atomic<int64_t> ReadyWaitAtNs{0};
  std::atomic<long> Tid{0};
  QPointer<QTimer> Timer;
};

// The look has returned before the thread starts, so Watch finds a thread id and a first beat.
// Started earlier it could read a beat of 0 and take the whole clock value for a stall.
TMainThreadWatch::TMainThreadWatch(TUser& user, int limitMs)
    : FLimitMs(census_parts::ScaledLimit(limitMs)), FBeat(std::make_shared<TBeat>()) {
  std::shared_ptr<TBeat> beat = FBeat;
  user.LookAtShown([beat] {
    // Has to be asked on the main thread itself. The kernel's id is needed, not a std::thread::id,
    // since it names the thread's folder under /proc.
    beat->Tid = static_cast<long>(::syscall(SYS_gettid));
    const auto mark = [beat] {
      // The waiting figure is stored before the time, and Watch reads them the other way round. A
      // reader that sees a new time therefore never pairs it with the waiting figure of an earlier
      // beat.
      beat->ReadyWaitAtNs = ReadyWaitNs(beat->Tid);
      beat->AtNs = SteadyNs();
    };
    mark();
    // Created inside the look, so the timer belongs to the main thread and beats whenever an event
    // loop turns there, a modal dialog's own loop included. The application owns it.
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, mark);
    timer->start();
    beat->Timer = timer;
  });
  FThread = std::thread([this] { Watch(); });
}

TMainThreadWatch::~TMainThreadWatch() {
  // The thread works on this object's members, so it is joined before they go. It notices the flag
  // after its current sleep, within about 50 ms.
  FStop = true;
  if (FThread.joinable()) FThread.join();
  // The beat's timer goes with the application; it only marks a time.
}

// The step is set from the script thread and also from inside looks on the main thread, while the
// watching thread reads it for its report; the lock covers all three.
void TMainThreadWatch::SetStep(const std::string& step) {
  std::lock_guard lock(FMutex);
  FStep = step;
}

// Swapping empties the list under the lock, so a stall is handed out once and the next call
// returns what came after it.
std::vector<std::string> TMainThreadWatch::TakeStalls() {
  std::lock_guard lock(FMutex);
  std::vector<std::string> stalls;
  stalls.swap(FStalls);
  return stalls;
}

void TMainThreadWatch::Watch() {
  using census_parts::Clock;
  // The time of the beat already reported. During a single long stall the beat stays the same
  // while this loop wakes every 50 ms, and the comparison keeps that from adding a line on each
  // wake.
  int64_t reportedBeat = -1;
  while (!FStop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int64_t at = FBeat->AtNs, waitAt = FBeat->ReadyWaitAtNs;
    // Time spent ready but without a processor is the machine's load, not the program's. With the
    // last beat 900 ms ago and 300 ms of that spent waiting, 900 - 300 - 20 = 580 ms are charged
    // to the turn. A negative difference, as when the figures can no longer be read, counts as 0.
    const int64_t readyWait = ReadyWaitNs(FBeat->Tid) - waitAt;
    // The beat's own interval is no part of the turn.
    const int64_t ownMs = (SteadyNs() - at - std::max<int64_t>(readyWait, 0)) / 1000000 - 20;
    if (ownMs > FLongestMs) FLongestMs = static_cast<int>(ownMs);
    // The report is made while the stall still lasts, as soon as the limit is passed, so it
    // carries the step that was set at that moment and the limit rather than the full length.
    if (ownMs > FLimitMs && reportedBeat != at) {
      reportedBeat = at;
      std::lock_guard lock(FMutex);
      FStalls.push_back(FStep + ": the main thread did not turn for over " + std::to_string(FLimitMs) + " ms");
    }
  }
}

namespace census_parts {

using Clock = std::chrono::steady_clock;

std::string S(const QString& text) { return text.toStdString(); }

// A caption without its "&" markers and surrounding blanks.
std::string Plain(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // Skips the marker and takes the character after it as it stands: "&Save && close" gives "Save
    // & close". A "&" at the very end marks nothing and is kept.
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return S(out.trimmed());
}

// The shown window of that caption (a dialog before the main window).
QWidget* CensusWindow(const std::string& caption) {
  // The caption may be any part of a title. The active modal dialog comes first because it is what
  // a user can reach while it is open.
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && S(modal->windowTitle()).find(caption) != std::string::npos) return modal;
  QWidget* found = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || S(w->windowTitle()).find(caption) == std::string::npos) continue;
    // A window that is not a main window is taken at once, while a main window is only remembered.
    // A main window whose title also contains the caption therefore does not hide the dialog that
    // was meant.
    if (!qobject_cast<QMainWindow*>(w)) return w;
    if (!found) found = w;
  }
  return found;
}

// For use inside a look, which passes the exception on to the script thread. Code that has to cope
// with a window that may have closed uses CensusWindow and tests for null.
QWidget* RequireWindow(const std::string& caption) {
  QWidget* window = CensusWindow(caption);
  if (!window) throw std::runtime_error("no window \"" + caption + "\" is shown");
  return window;
}

// Whether a user sees the control: shown, enabled and not scrolled out of sight.
bool InSight(QWidget* w) {
  // A disabled control is passed over here but not marked as done, so the walk takes it up once
  // another control has enabled it.
  if (!w->isVisible() || !w->isEnabled()) return false;
  QWidget* window = w->window();
  // The rectangle is cut by each parent's in turn, all in the window's coordinates. A control at
  // height 500 inside a scroll area that shows 0 to 300 ends up empty and counts as out of sight.
  // Being covered by a sibling is not noticed.
  QRect shown(w->mapTo(window, QPoint(0, 0)), w->size());
  for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
    shown &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
  return !shown.isEmpty() && window->rect().intersects(shown);
}

bool InsideOf(QWidget* w, const std::function<bool(QWidget*)>& is) {
  // The climb stops at the widget's own window without testing it, so a popup's contents do not
  // count as inside the control that opened the popup.
  for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
    if (is(p)) return true;
  return false;
}

// Keeps inner parts from being walked on their own: the line edit of a spin box or combo box is
// handled through its owner. The last test recognises a view's viewport, and so the editors a view
// opens over its cells.
bool PartOfCompound(QWidget* w) {
  return InsideOf(w, [](QWidget* p) {
    return qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QComboBox*>(p) ||
           (p->parentWidget() && qobject_cast<QAbstractItemView*>(p->parentWidget()));
  });
}

// Asked by class name, which works through Qt's meta object without the class being declared here.
bool IsFloatEdit(QWidget* w) { return w->inherits("TFloatSpinEdit"); }

// What the control shows as its value, in the form in which the walk typed it. The order of the
// casts matters: QSpinBox and QDoubleSpinBox are tried before QAbstractSpinBox, from which they
// derive, and date edits fall to that last case. Anything else, null included, gives an empty
// text.
QString InputText(QWidget* input) {
  if (auto* e = qobject_cast<QLineEdit*>(input)) return e->text();
  if (auto* e = qobject_cast<QTextEdit*>(input)) return e->toPlainText();
  if (auto* e = qobject_cast<QPlainTextEdit*>(input)) return e->toPlainText();
  // What was typed, without the prefix and suffix a spin box shows around it ("3 min").
  if (auto* e = qobject_cast<QSpinBox*>(input)) return e->cleanText();
  if (auto* e = qobject_cast<QDoubleSpinBox*>(input)) return e->cleanText();
  if (auto* e = qobject_cast<QAbstractSpinBox*>(input)) return e->findChild<QLineEdit*>() ? e->findChild<QLineEdit*>()->text() : e->text();
  if (auto* e = qobject_cast<QComboBox*>(input)) return e->currentText();
  return {};
}

std::string Describe(QWidget* w) {
  std::string name = S(w->objectName());
  if (name.empty()) name = S(w->accessibleName());
  return std::string(w->metaObject()->className()) + (name.empty() ? "" : " " + name);
}

enum class TKind { None, Text, Number, Date, Box, DropDown, List };

// The widget is held weakly, because a step may make the program delete it, and later looks test
// for that. Kind None means that no control was found.
struct TControl {
  QPointer<QWidget> Widget;
  TKind Kind = TKind::None;
  std::string Name;
};

// The first control in sight of the window not walked yet.
TControl NextControl(QWidget* window, const std::set<const void*>& done) {
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (done.count(w) || !InSight(w)) continue;
    TKind kind = TKind::None;
    // A date edit is also an abstract spin box, so it has to be tested first or it would be given
    // numbers. Read-only edits and empty drop-downs get no kind and stay unmarked, which lets the
    // walk come back to them if they change.
    if (auto* date = qobject_cast<QDateTimeEdit*>(w)) kind = date->isReadOnly() ? TKind::None : TKind::Date;
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) kind = spin->isReadOnly() ? TKind::None : TKind::Number;
    else if (auto* combo = qobject_cast<QComboBox*>(w)) kind = combo->count() > 0 ? TKind::DropDown : TKind::None;
    else if (auto* line = qobject_cast<QLineEdit*>(w)) {
      // The program's own number edit is found in this branch, as a line edit, and goes to the
      // number cases instead of the long text.
      if (!line->isReadOnly() && !PartOfCompound(w)) kind = IsFloatEdit(w) ? TKind::Number : TKind::Text;
    } else if (auto* text = qobject_cast<QTextEdit*>(w)) kind = text->isReadOnly() ? TKind::None : TKind::Text;
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) kind = plain->isReadOnly() ? TKind::None : TKind::Text;
    else if (qobject_cast<QCheckBox*>(w)) kind = TKind::Box;
    else if (qobject_cast<QAbstractItemView*>(w) && !PartOfCompound(w)) kind = TKind::List;
    if (kind != TKind::None) return {w, kind, Describe(w)};
  }
  return {};
}

// Rows of a view in the order shown (a tree's expanded ones), at most most.
std::vector<QModelIndex> ShownRows(QAbstractItemView* view, size_t most) {
  std::vector<QModelIndex> rows;
  QAbstractItemModel* model = view->model();
  if (!model) return rows;
  const QModelIndex root = view->rootIndex();
  if (auto* tree = qobject_cast<QTreeView*>(view)) {
    // Starts at the first row below the view's root and follows indexBelow, which enters expanded
    // nodes and leaves out what collapsed ones hide.
    for (QModelIndex index = model->index(0, 0, root); index.isValid() && rows.size() < most; index = tree->indexBelow(index))
      rows.push_back(index);
    return rows;
  }
  for (int r = 0; r < model->rowCount(root) && rows.size() < most; ++r) {
    if (auto* table = qobject_cast<QTableView*>(view); table && table->isRowHidden(r)) continue;
    if (auto* list = qobject_cast<QListView*>(view); list && list->isRowHidden(r)) continue;
    rows.push_back(model->index(r, 0, root));
  }
  return rows;
}

bool ColumnShown(QAbstractItemView* view, int column) {
  if (auto* tree = qobject_cast<QTreeView*>(view)) return !tree->isColumnHidden(column);
  if (auto* table = qobject_cast<QTableView*>(view)) return !table->isColumnHidden(column);
  return column == 0;
}

// Asks the style where it draws the check mark, as a click elsewhere in the cell would select the
// row without ticking it. The option has to say whether the cell has text and an icon, since the
// style lays out the mark beside them; without a valid icon size 16 by 16 is assumed.
QRect CheckRect(QAbstractItemView* view, const QModelIndex& index) {
  QStyleOptionViewItem option;
  option.initFrom(view);
  option.rect = view->visualRect(index);
  option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
  if (!index.data(Qt::DecorationRole).isNull()) option.features |= QStyleOptionViewItem::HasDecoration;
  option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
  option.text = index.data(Qt::DisplayRole).toString();
  option.font = view->font();
  return view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
}

// The cell's place in the view, or an empty rectangle where it is out of sight.
QRect CellInSight(QAbstractItemView* view, const QModelIndex& index) {
  // The centre decides because that is where cells are clicked: one cut by the edge still counts
  // while its centre shows.
  const QRect r = view->visualRect(index);
  return view->viewport()->rect().contains(r.center()) ? r : QRect();
}

QAbstractButton* ButtonOf(QWidget* window, const std::vector<std::string>& captions) {
  // The captions are in order of preference and form the outer loop. With "OK" before "Close" a
  // window that has both answers OK, whichever button was created first.
  for (const std::string& caption : captions)
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
      if (b->isVisible() && b->isEnabled() && Plain(b->text()) == caption) return b;
  return nullptr;
}

// The answer to a question on the way out that saves nothing: "Close without saving?" is
// affirmed, "Save the changes?" denied. None where the window asks no yes-or-no question.
QAbstractButton* AnswerNotSaving(QWidget* window) {
  // A message with only OK or Cancel returns null here, and the caller picks a button from its own
  // list.
  if (!ButtonOf(window, {"Yes"}) && !ButtonOf(window, {"No"})) return nullptr;
  QString question;
  for (const std::string& t : shown_input::ShownTexts(window)) question += QString::fromStdString(t) + " ";
  // The phrases are tried before the word "save", because a warning such as "Your changes will not
  // be saved" contains it too. That one is answered Yes, "Save the changes?" is answered No, and a
  // question that speaks of neither is answered Yes.
  bool keepsNothing = false;
  for (const char* phrase : {"without", "discard", "lose", "cancel all", "not be saved", "cancel your changes",
                             "cancel any changes"})
    keepsNothing = keepsNothing || question.contains(phrase, Qt::CaseInsensitive);
  const bool offersSaving = !keepsNothing && question.contains("save", Qt::CaseInsensitive);
  return offersSaving ? ButtonOf(window, {"No", "Discard", "Cancel"}) : ButtonOf(window, {"Yes", "OK"});
}

// Markup of the data shown as text: an entity or a tag where plain text belongs.
const std::regex& MarkupPattern() {
  // Built on the first call and kept. The text the walk types does not match: its "<" is never
  // closed by a ">" and its "&" is followed by a blank. Fields still showing it at the end are
  // therefore not reported as markup.
  static const std::regex pattern(
      R"(&(lt|gt|amp|quot|apos|nbsp|#[0-9]+);|<\s*/?\s*(b|i|u|br|p|div|span|font|a|html|body|table|tr|td|li|ul)(\s[^>]*)?/?>)",
      std::regex::icase);
  return pattern;
}

// The census's text: 300 characters with what markup and quoting take apart.
std::string CensusText() {
  // The head is 23 characters long, so the filling starts with 'x' (23 % 26) and goes on y, z, a,
  // b. A letter depends only on its offset, which makes a lost or doubled key visible as a break
  // in the alphabet.
  std::string text = "Census a < b & \"c\" 'd' ";
  while (text.size() < 300) text += static_cast<char>('a' + text.size() % 26);
  return text;
}

struct TNumberCase {
  std::string Text;
  double Value;
};

// The texts use the program's own separators. With "." and "," the decimal cases are "3.2", "-2.5"
// and "1,234.5"; Value holds the same number for comparing with a control's limits.
std::vector<TNumberCase> NumberCases(bool integer) {
  const TFormatSettings& fs = FormatSettings();
  const std::string d(1, fs.DecimalSeparator), t(1, fs.ThousandSeparator);
  if (integer) return {{"3", 3}, {"-2", -2}, {"1" + t + "234", 1234}};
  return {{"3" + d + "2", 3.2}, {"-2" + d + "5", -2.5}, {"1" + t + "234" + d + "5", 1234.5}};
}

// The list a cell's drop-down editor shows (its popup, opened by the click that opened the editor),
// or none.
QWidget* CellEditorList(QAbstractItemView* view) {
  QWidget* popup = QApplication::activePopupWidget();
  // A menu is a popup too but belongs to no cell editor.
  if (!view || !popup || qobject_cast<QMenu*>(popup)) return nullptr;
  // Climbs from the popup to the combo box that owns it, then asks whether that box lies over this
  // view's cells. The list of a drop-down elsewhere in the window is thus not mistaken for an
  // editor.
  for (QWidget* p = popup->parentWidget(); p; p = p->parentWidget())
    if (qobject_cast<QComboBox*>(p)) return view->viewport()->isAncestorOf(p) ? popup : nullptr;
  return nullptr;
}

// The walk through one window, on the script thread.
class TWindowWalk {
  // Row is the position among the rows shown, as ShownRows lists them. A position is kept instead
  // of a model index because a click may make the program rebuild its model, which would leave the
  // index invalid.
  struct TCell {
    int Row, Column;
  };
  using TCellAt = std::function<QModelIndex(const TCell&)>;

public:
  TWindowWalk(TUser& user, std::string caption, TMainThreadWatch& watch, bool wizardPages)
      : FUser(user), FCaption(std::move(caption)), FWatch(watch), FWizardPages(wizardPages) {}

  // The one pass over the window. A control that raises becomes a fault and the walk goes on with
  // the next, but a window that has disappeared raises outside the try block and ends the walk for
  // the caller.
  TWindowFigures Run() {
    // The bound also counts rounds that only turn a tab or a page. It ends a walk in a window that
    // keeps producing new controls.
    for (int round = 0; round < 400; ++round) {
      const TControl next = Look([this] { return NextControl(RequireWindow(FCaption), FDone); });
      if (next.Kind == TKind::None) {
        // Reached when nothing in sight is left to do. Controls are finished before a tab is
        // switched because switching hides them, and the next round then finds those of the new
        // tab. A wizard's page is turned after its tabs are used up.
        if (!ShowNextTab() && !(FWizardPages && ShowNextPage())) break;
        continue;
      }
      // Marked before it is handled, so that a control that raises is not tried again in the next
      // round.
      FDone.insert(next.Widget.data());
      FWatch.SetStep(FCaption + " / " + next.Name);
      try {
        switch (next.Kind) {
          case TKind::Text: TypeText(next); break;
          case TKind::Number: TypeNumbers(next); break;
          case TKind::Date: TypeDate(next); break;
          case TKind::Box: ClickBox(next); break;
          case TKind::DropDown: PickItem(next); break;
          case TKind::List: WalkList(next); break;
          case TKind::None: break;
        }
      } catch (const std::runtime_error& error) {
        FFigures.Faults.push_back(next.Name + ": " + error.what());
      }
      // A refused value or a ticked box may have opened a window over this one, which would take
      // the next control's input.
      AnswerInterruption(next.Name);
    }
    CheckMarkup();
    return FFigures;
  }

private:
  template <class F>
  auto Look(F f) -> decltype(f()) {
    using R = decltype(f());
    if constexpr (std::is_void_v<R>) {
      FUser.LookAtShown(f);
    } else {
      // The result can be written through a reference because LookAtShown returns after the look
      // has run. Its type has to have a default value.
      R result{};
      FUser.LookAtShown([&result, &f] { result = f(); });
      return result;
    }
  }

  // Polls until holds answers true or ms pass; whether it did.
  bool Until(int ms, const std::function<bool()>& holds) {
    // The condition is tested before the time, so it is looked at once even when ms is 0. The
    // sleep happens on the script thread and leaves the main thread free to do what is waited for.
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (true) {
      if (Look(holds)) return true;
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
  }

  // A click into the edit and a wait until it has the focus.
  bool Focus(const TControl& c) {
    QPointer<QWidget> w = c.Widget;
    Look([w] {
      if (!w) return;
      QWidget* at = w;
      // The click goes to the spin box's inner line edit, as one on the arrows would change the
      // value.
      if (auto* spin = qobject_cast<QAbstractSpinBox*>(w.data()); spin && spin->findChild<QLineEdit*>()) at = spin->findChild<QLineEdit*>();
      // Near the left end, clear of buttons on the right: x is 30 in an edit 400 wide, but 20 in
      // one only 40 wide.
      shown_input::Click(at, QPoint(std::min(at->width() / 2, 30), at->height() / 2));
    });
    const bool focused = Until(5000, [w] {
      QWidget* focus = QApplication::focusWidget();
      // A compound control may keep the focus in a child. Callers leave the control after a false
      // answer, so it is noted but not counted as a typed field.
      return w && focus && (focus == w || w->isAncestorOf(focus));
    });
    if (!focused) FFigures.Notes.push_back(c.Name + ": took no focus on a click");
    return focused;
  }

  // Selects what the edit holds, types text key by key and answers what it shows once it shows
  // the text or a while has passed.
  std::string Type(const TControl& c, const std::string& text) {
    QPointer<QWidget> w = c.Widget;
    // Selecting everything first makes the typed text replace the old content instead of joining
    // it.
    Look([text] {
      shown_input::Shortcut("Ctrl+A");
      shown_input::Text(text);
    });
    const QString wanted = QString::fromStdString(text);
    // An edit that rejects or changes the text uses up the whole wait. That is no error here: the
    // caller compares what is shown and decides.
    Until(10000, [w, wanted] { return !w || InputText(w) == wanted; });
    return Look([w] { return w ? S(InputText(w)) : std::string("(the edit has gone)"); });
  }

  void TypeText(const TControl& c) {
    if (!Focus(c)) return;
    const std::string text = CensusText();
    // Stands for "no limit" and stays for multi-line edits, which have no maximum length to ask
    // for.
    int most = 1 << 30;
    Look([&most, w = c.Widget] {
      if (auto* line = qobject_cast<QLineEdit*>(w.data())) most = line->maxLength();
    });
    const std::string shown = Type(c, text);
    ++FFigures.Fields;
    // An edit that takes 50 characters is expected to show exactly the first 50 of the 300; a
    // shorter or altered text is a fault.
    const std::string expected = text.substr(0, std::min<size_t>(text.size(), most));
    if (shown != expected) FFigures.Faults.push_back(c.Name + ": typed \"" + expected + "\", shows \"" + shown + "\"");
  }

  void TypeNumbers(const TControl& c) {
    if (!Focus(c)) return;
    // The defaults describe the program's own number edit, which sets nothing below. Min equal to
    // Max stands for "no limits", so all its cases count as fitting.
    struct TRange {
      bool Integer = false, Checked = true;
      double Min = 0, Max = 0;
      int Decimals = 15;
    } range;
    Look([&range, w = c.Widget] {
      if (auto* spin = qobject_cast<QSpinBox*>(w.data())) {
        range = {true, true, double(spin->minimum()), double(spin->maximum()), 0};
      } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(w.data())) {
        range = {false, true, spin->minimum(), spin->maximum(), spin->decimals()};
      } else if (!IsFloatEdit(w.data())) {
        range.Checked = false;  // a spin box of another kind
      }
    });
    for (const TNumberCase& number : NumberCases(range.Integer)) {
      const std::string shown = Type(c, number.Text);
      // A spin box keeps within its limits and decimals; the program's own number edit keeps
      // whatever is typed until it is left.
      const bool fits = range.Min == range.Max ||
                        (number.Value >= range.Min && number.Value <= range.Max &&
                         (number.Value == static_cast<long long>(number.Value) || range.Decimals >= 1));
      if (shown == number.Text) continue;
      const std::string what = c.Name + ": typed \"" + number.Text + "\", shows \"" + shown + "\"";
      // A fault needs a control whose limits are known, a number within them and decimals allowed;
      // integer spin boxes get notes in either case. A decimal box from 0 to 10 with two decimals
      // must show 3.2, while its refusals of -2.5 and 1234.5 are only noted.
      if (range.Checked && fits && !range.Integer) FFigures.Faults.push_back(what);
      else FFigures.Notes.push_back(what);
    }
    ++FFigures.Fields;
    ++FFigures.Numbers;
  }

  // A date typed section by section, as the caret moves on by itself when a section is full.
  void TypeDate(const TControl& c) {
    if (!Focus(c)) return;
    QPointer<QWidget> w = c.Widget;
    std::string wanted;
    bool inRange = true;
    Look([w, &wanted, &inRange] {
      auto* edit = qobject_cast<QDateTimeEdit*>(w.data());
      if (!edit) return;
      // The edit's own time is kept, so only the date part changes. Whether the moment lies within
      // the edit's limits decides at the end if a different display is a fault or a note.
      const QDateTime at(QDate(2027, 3, 14), edit->time());
      inRange = at >= edit->minimumDateTime() && at <= edit->maximumDateTime();
      wanted = S(edit->locale().toString(at, edit->displayFormat()));
      const QString shown = InputText(edit);
      // Counts the characters of the first section. "01.02.2026" gives 2, so Home and two
      // Shift+Right select "01", which the first typed part then replaces.
      int first = 0;
      while (first < shown.size() && shown[first].isLetterOrNumber()) ++first;
      shown_input::Shortcut("Home");
      for (int i = 0; i < first; ++i) shown_input::Shortcut("Shift+Right");
    });
    const QString whole = QString::fromStdString(wanted);
    // Cuts the text into parts and the separators after them: "14.03.2027" is typed as "14", "03"
    // and "2027", with "." following the first two where it is needed.
    for (qsizetype at = 0; at < whole.size();) {
      qsizetype end = at;
      while (end < whole.size() && whole[end].isLetterOrNumber()) ++end;
      qsizetype next = end;
      while (next < whole.size() && !whole[next].isLetterOrNumber()) ++next;
      const std::string part = S(whole.mid(at, end - at)), separator = S(whole.mid(end, next - end));
      // The section is read before the keys are delivered, as they are only posted here. The next
      // look runs after their delivery and can tell whether the caret has moved.
      const int section = Look([w, part] {
        auto* edit = qobject_cast<QDateTimeEdit*>(w.data());
        const int index = edit ? edit->currentSectionIndex() : -1;
        shown_input::Text(part);
        return index;
      });
      // If the edit is still in the same section the separator moves it on. If it has already
      // moved by itself the separator is left out, as it could act on the next section. One that
      // closes the whole text is typed in either case.
      Look([w, section, separator, last = next >= whole.size()] {
        auto* edit = qobject_cast<QDateTimeEdit*>(w.data());
        if (!separator.empty() && (last || (edit && edit->currentSectionIndex() == section))) shown_input::Text(separator);
      });
      at = next;
    }
    Until(10000, [w, whole] { return !w || InputText(w) == whole; });
    const std::string shown = Look([w] { return w ? S(InputText(w)) : std::string(); });
    ++FFigures.Fields;
    ++FFigures.Dates;
    if (shown != wanted) (inRange ? FFigures.Faults : FFigures.Notes).push_back(c.Name + ": typed the date \"" + wanted + "\", shows \"" + shown + "\"");
  }

  void ClickBox(const TControl& c) {
    QPointer<QWidget> w = c.Widget;
    bool before = false;
    // The state is read in the same look that posts the click, so it is certainly the one before
    // it. The box stays as the click leaves it.
    Look([w, &before] {
      auto* box = qobject_cast<QCheckBox*>(w.data());
      if (!box) return;
      before = box->isChecked();
      shown_input::Click(box, shown_input::ButtonClickRect(box).center());
    });
    ++FFigures.Boxes;
    // A box may rightly refuse a change, so an unchanged one is a note. One that was deleted by
    // its click ends the wait at once.
    if (!Until(1500, [w, before] { return !w || qobject_cast<QCheckBox*>(w.data())->isChecked() != before; }))
      FFigures.Notes.push_back(c.Name + ": kept its state on a click");
  }

  void PickItem(const TControl& c) {
    QPointer<QWidget> w = c.Widget;
    Look([w] {
      // Close to the right edge lies the arrow, which opens the list of an editable box too; a
      // click in its text would only place the caret.
      if (w) shown_input::Click(w, QPoint(w->width() - 8, w->height() / 2));
    });
    const auto popup = [] {
      QWidget* p = QApplication::activePopupWidget();
      return p && !qobject_cast<QMenu*>(p) ? p : nullptr;
    };
    if (!Until(5000, [popup] { return popup() != nullptr; })) {
      FFigures.Faults.push_back(c.Name + ": its list did not open on a click");
      return;
    }
    std::string picked;
    Look([w, popup, &picked] {
      auto* combo = qobject_cast<QComboBox*>(w.data());
      QAbstractItemView* view = popup()->findChild<QAbstractItemView*>();
      if (!combo || !view) return;
      // Looks for the first enabled item in sight that is not the current one. With item 0
      // current, row 0 is remembered, then row 1 replaces it and ends the loop. A list that offers
      // nothing but its current item has that one clicked again.
      QModelIndex chosen;
      for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r) {
        const QModelIndex index = view->model()->index(r, combo->modelColumn(), view->rootIndex());
        if (!(index.flags() & Qt::ItemIsEnabled) || CellInSight(view, index).isNull()) continue;
        if (!chosen.isValid() || r != combo->currentIndex()) chosen = index;
        if (r != combo->currentIndex()) break;
      }
      if (!chosen.isValid()) return;
      picked = S(chosen.data(Qt::DisplayRole).toString());
      shown_input::Click(view->viewport(), view->visualRect(chosen).center());
    });
    if (!Until(5000, [popup] { return popup() == nullptr; })) {
      FFigures.Faults.push_back(c.Name + ": its list stayed open after a click on \"" + picked + "\"");
      // An open list would take the input meant for the controls that follow.
      Look([] { shown_input::Shortcut("Escape"); });
      return;
    }
    ++FFigures.DropDowns;
    // The choice may have raised a question whose answer changes the box, so it is settled before
    // the text is read.
    AnswerInterruption(c.Name);
    const std::string shown = Look([w] { return w ? S(qobject_cast<QComboBox*>(w.data())->currentText()) : std::string("(gone)"); });
    if (shown != picked && shown != "(gone)")
      FFigures.Notes.push_back(c.Name + ": picked \"" + picked + "\", shows \"" + shown + "\"");
  }

  // Every check box in sight in the list, on its mark; then the editor of each editable cell of
  // its first rows, opened by a click.
  void WalkList(const TControl& c) {
    QPointer<QWidget> w = c.Widget;
    std::vector<TCell> checks, edits;
    // The cells are gathered first and used afterwards, since the clicks may change the model
    // being read. Up to 40 shown rows are searched for check boxes, and the first 3 for editable
    // cells; a cell that shows a check box is not also opened as an editor.
    Look([w, &checks, &edits] {
      auto* view = qobject_cast<QAbstractItemView*>(w.data());
      if (!view || !view->model()) return;
      const std::vector<QModelIndex> rows = ShownRows(view, 40);
      for (size_t r = 0; r < rows.size(); ++r)
        for (int column = 0; column < view->model()->columnCount(rows[r].parent()); ++column) {
          if (!ColumnShown(view, column)) continue;
          const QModelIndex index = rows[r].siblingAtColumn(column);
          const Qt::ItemFlags flags = index.flags();
          if (!(flags & Qt::ItemIsEnabled) || CellInSight(view, index).isNull()) continue;
          // A tree widget's items are checkable by default; a check box is shown where a check state is.
          if ((flags & Qt::ItemIsUserCheckable) && index.data(Qt::CheckStateRole).isValid()) checks.push_back({int(r), column});
          else if ((flags & Qt::ItemIsEditable) && r < 3 && view->editTriggers() != QAbstractItemView::NoEditTriggers)
            edits.push_back({int(r), column});
        }
    });
    // Finds the cell again from its position on each look. Rows removed or a view deleted in the
    // meantime give an invalid index, which the users of this function test for.
    const TCellAt at = [w](const TCell& cell) -> QModelIndex {
      auto* view = qobject_cast<QAbstractItemView*>(w.data());
      if (!view) return {};
      const std::vector<QModelIndex> rows = ShownRows(view, cell.Row + 1);
      return size_t(cell.Row) < rows.size() ? rows[cell.Row].siblingAtColumn(cell.Column) : QModelIndex();
    };
    for (const TCell& cell : checks) {
      QVariant before;
      const bool clicked = Look([w, at, cell, &before] {
        const QModelIndex index = at(cell);
        auto* view = qobject_cast<QAbstractItemView*>(w.data());
        // Tested again, because an earlier click may have scrolled the cell away or removed it.
        // Such a cell is skipped without a note.
        if (!index.isValid() || !view || CellInSight(view, index).isNull()) return false;
        before = index.data(Qt::CheckStateRole);
        shown_input::Click(view->viewport(), CheckRect(view, index).center());
        return true;
      });
      if (!clicked) continue;
      ++FFigures.Boxes;
      // A row that has vanished counts as an answer to the click, as does a changed state.
      if (!Until(1500, [at, cell, before] {
            const QModelIndex index = at(cell);
            return !index.isValid() || index.data(Qt::CheckStateRole) != before;
          }))
        FFigures.Notes.push_back(c.Name + ": the check in row " + std::to_string(cell.Row) + ", column " +
                                 std::to_string(cell.Column) + " kept its state on a click");
      AnswerInterruption(c.Name);
    }
    for (const TCell& cell : edits) OpenCellEditor(c, w, at, cell);
    ClickStateBoxes(c, w, at);
  }

  // The check boxes a tree draws as its nodes' state pictures (no check state of the item): each
  // in sight clicked in its square at the row's left edge, and seen to change its picture. A
  // greyed box (its parent's box unticked) takes no click, as a user sees: the rows are clicked
  // from the last up, children before their parent.
  static bool ClickableStateBox(const QModelIndex& index) {
    // Accepts just the plain ticked and unticked pictures; other state pictures, greyed ones among
    // them, are left alone.
    const QVariant state = index.data(TreeNodeStateIndexRole);
    return state.isValid() && (state.toInt() == CBSUNCHECKED || state.toInt() == CBSCHECKED) &&
           (index.flags() & Qt::ItemIsEnabled);
  }

  void ClickStateBoxes(const TControl& c, QPointer<QWidget> w, const TCellAt& at) {
    std::vector<TCell> boxes;
    Look([w, &boxes] {
      auto* view = qobject_cast<QAbstractItemView*>(w.data());
      if (!view || !view->model()) return;
      const std::vector<QModelIndex> rows = ShownRows(view, 40);
      for (size_t r = 0; r < rows.size(); ++r)
        if (ClickableStateBox(rows[r]) && !CellInSight(view, rows[r]).isNull()) boxes.push_back({int(r), 0});
    });
    // Parents stand above their children in the list of shown rows, so reversing it puts the
    // children first.
    std::reverse(boxes.begin(), boxes.end());
    for (const TCell& cell : boxes) {
      QVariant before;
      const bool clicked = Look([w, at, cell, &before] {
        const QModelIndex index = at(cell);
        auto* view = qobject_cast<QAbstractItemView*>(w.data());
        // Whether the box takes a click is asked again, since the boxes clicked before may have
        // changed its picture.
        if (!index.isValid() || !view || !ClickableStateBox(index) || CellInSight(view, index).isNull()) return false;
        before = index.data(TreeNodeStateIndexRole);
        const QRect row = view->visualRect(index);
        // The row's rectangle starts at the state picture, so half the picture's width from its
        // left edge is the middle of the square.
        shown_input::Click(view->viewport(), QPoint(row.left() + TreeNodeStateImageWidth / 2, row.center().y()));
        return true;
      });
      if (!clicked) continue;
      ++FFigures.Boxes;
      if (!Until(1500, [at, cell, before] {
            const QModelIndex index = at(cell);
            return !index.isValid() || index.data(TreeNodeStateIndexRole) != before;
          }))
        FFigures.Notes.push_back(c.Name + ": the check box of row " + std::to_string(cell.Row) + " kept its state on a click");
      AnswerInterruption(c.Name);
    }
  }

  void OpenCellEditor(const TControl& c, QPointer<QWidget> w, const TCellAt& at, const TCell& cell) {
    const int row = cell.Row, column = cell.Column;
    const auto click = [&](int clicks) {
      return Look([w, at, cell, clicks] {
        auto* view = qobject_cast<QAbstractItemView*>(w.data());
        const QModelIndex index = at(cell);
        if (!view || !index.isValid()) return false;
        const QRect r = CellInSight(view, index);
        if (r.isNull()) return false;
        shown_input::Click(view->viewport(), r.center(), clicks);
        return true;
      });
    };
    // An open editor is recognised by the focus lying on a widget inside the viewport. The view
    // having the focus itself means that the cell is merely selected.
    const auto editorOpen = [w] {
      auto* view = qobject_cast<QAbstractItemView*>(w.data());
      QWidget* focus = QApplication::focusWidget();
      return view && focus && focus != view && view->viewport()->isAncestorOf(focus);
    };
    // A drop-down editor may show its list at once.
    const auto listOpen = [w] { return CellEditorList(qobject_cast<QAbstractItemView*>(w.data())) != nullptr; };
    const auto editorOrList = [editorOpen, listOpen] { return editorOpen() || listOpen(); };
    if (!click(1)) return;
    bool open = Until(1000, editorOrList);
    // A double click is tried when a single one opened nothing within a second, as views differ in
    // which of them starts an edit. If the first click opened a window instead, that is answered
    // and the second click left out.
    if (!open && !AnswerInterruption(c.Name) && click(2)) open = Until(1000, editorOrList);
    if (!open) {
      // Where the double click led to a window, its own note tells what happened and the one about
      // the missing editor is not added.
      if (!AnswerInterruption(c.Name))
        FFigures.Notes.push_back(c.Name + ": no editor opened on the cell in row " + std::to_string(row) +
                                 ", column " + std::to_string(column));
      return;
    }
    ++FFigures.Cells;
    // The list is closed before the editor, since Escape goes to the popup first. The two are
    // waited for separately so that exactly as many Escapes are sent as there are things to close.
    if (Look(listOpen)) {
      Look([] { shown_input::Shortcut("Escape"); });
      Until(3000, [listOpen] { return !listOpen(); });
      // The editor may have closed with its list; an Escape past it would close the window.
      if (!Look(editorOpen)) return;
    }
    // Escape ends the edit without taking its value over, so opening cells leaves the data as it
    // was.
    Look([] { shown_input::Shortcut("Escape"); });
    Until(3000, [editorOpen] { return !editorOpen(); });
    // A drop-down editor's list may still be open.
    Look([] {
      QWidget* p = QApplication::activePopupWidget();
      if (p && !qobject_cast<QMenu*>(p)) shown_input::Shortcut("Escape");
    });
  }

  // Shows one unvisited tab per call and leaves its controls to the next round. Tabs are
  // remembered by bar and index, so the tab shown at the start is clicked once as well. A bar
  // nested in another tab is found once it comes into sight.
  bool ShowNextTab() {
    const bool clicked = Look([this] {
      QWidget* window = RequireWindow(FCaption);
      for (QTabBar* bar : window->findChildren<QTabBar*>()) {
        if (!InSight(bar)) continue;
        for (int i = 0; i < bar->count(); ++i) {
          const auto key = std::make_pair(static_cast<const void*>(bar), i);
          if (FTabsShown.count(key) || !bar->isTabVisible(i) || !bar->isTabEnabled(i)) continue;
          FTabsShown.insert(key);
          // Set before the click is delivered, so that a slow switch is charged to this tab and
          // not to the last control.
          FWatch.SetStep(FCaption + " / tab " + S(bar->tabText(i)));
          shown_input::Click(bar, bar->tabRect(i).center());
          return true;
        }
      }
      return false;
    });
    if (clicked) {
      ++FFigures.Tabs;
      AnswerInterruption("a tab");
    }
    return clicked;
  }

  // The pages a wizard shows now: the current page of each of its stacks in sight.
  static std::vector<const void*> ShownPages(QWidget* window) {
    // The addresses are compared and not followed, so a page deleted in the meantime does no harm.
    std::vector<const void*> pages;
    if (!window) return pages;
    for (QStackedWidget* stack : window->findChildren<QStackedWidget*>())
      if (InSight(stack)) pages.push_back(stack->currentWidget());
    return pages;
  }

  // The wizard's next page by a click on its "Next >" (never on Finish); whether it turned.
  bool ShowNextPage() {
    // Bounds the walk through a wizard that goes round in a circle.
    if (FFigures.Pages >= 12) return false;
    std::vector<const void*> before;
    const bool clicked = Look([this, &before] {
      QWidget* window = CensusWindow(FCaption);
      QAbstractButton* next = window ? ButtonOf(window, {"Next >"}) : nullptr;
      if (!next) return false;
      // Taken before the click is delivered, as the old pages are the measure of whether the
      // wizard turned.
      before = ShownPages(window);
      FWatch.SetStep(FCaption + " / Next >");
      shown_input::Click(next, next->rect().center());
      return true;
    });
    if (!clicked) return false;
    const bool asked = AnswerInterruption("Next >");
    // When the wizard answered with a message it has probably refused to go on, so the wait is
    // shorter. A change of any stack in sight counts as a turn; without one, Run ends its walk.
    const bool turned = Until(asked ? 1000 : 5000, [this, &before] {
      QWidget* window = CensusWindow(FCaption);
      return window && ShownPages(window) != before;
    });
    if (!turned) {
      FFigures.Notes.push_back("Next > kept the page");
      return false;
    }
    ++FFigures.Pages;
    return true;
  }

  // A window the last step opened over this one (a message on a refused value, a question, a
  // dialog of a cell), noted and closed without saving; whether there was one.
  bool AnswerInterruption(const std::string& after) {
    // Answering one window may open another, so up to five are dealt with in a row. The first look
    // that finds none ends the loop, and false is returned if that was the very first.
    bool any = false;
    for (int i = 0; i < 5; ++i) {
      struct TAsked {
        bool Shown = false;
        std::string Title, Text;
      } asked;
      Look([this, &asked] {
        // A popup lies above everything else and is closed before any dialog is looked at.
        if (QWidget* p = QApplication::activePopupWidget()) {
          shown_input::Shortcut("Escape");
          asked = {true, "a popup " + std::string(p->metaObject()->className()), ""};
          return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        QWidget* own = CensusWindow(FCaption);
        // The walked window may itself be the active modal dialog, and that one must not be
        // answered.
        if (!modal || modal == own) return;
        asked.Shown = true;
        asked.Title = S(modal->windowTitle());
        for (const std::string& t : shown_input::ShownTexts(modal)) asked.Text += t + " | ";
        // OK comes first to confirm a message; a question without OK gets No before Cancel. With
        // none of these captions Escape is left.
        QAbstractButton* answer = ButtonOf(modal, {"OK", "Close", "No", "Cancel"});
        if (answer) shown_input::Click(answer, answer->rect().center());
        else shown_input::Shortcut("Escape");
      });
      if (!asked.Shown) return any;
      any = true;
      FFigures.Notes.push_back(after + " opened \"" + asked.Title + "\": " + asked.Text);
      // Waits until the answer has taken effect, or the next look would find the same window and
      // note it twice.
      Until(5000, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        return !QApplication::activePopupWidget() && (!modal || modal == CensusWindow(FCaption));
      });
    }
    return any;
  }

  void CheckMarkup() {
    // Looks at the window as it stands when the walk ends, so texts of tabs and pages left behind
    // are included only if the window still shows them. It raises if the window has closed.
    const std::vector<std::string> texts = Look([this] { return shown_input::ShownTexts(RequireWindow(FCaption)); });
    for (const std::string& text : texts)
      if (std::regex_search(text, MarkupPattern())) FFigures.Faults.push_back("shows markup: \"" + text.substr(0, 200) + "\"");
  }

  TUser& FUser;
  std::string FCaption;
  TMainThreadWatch& FWatch;
  bool FWizardPages;
  TWindowFigures FFigures;
  std::set<const void*> FDone;
  std::set<std::pair<const void*, int>> FTabsShown;
};

// The pages the window shows: what the window shows of its object may follow them (an editor's
// text style box is filled once the editor's page has started, a moment after it has loaded).
struct TPages {
  bool Shown = false, Loading = false;
};
// Hidden browser views are left out, so a page loading out of sight does not hold up WindowState.
TPages PagesOf(QWidget* window) {
  TPages pages;
  for (QWebEngineView* view : window->findChildren<QWebEngineView*>()) {
    if (!view->isVisible() || !view->page()) continue;
    pages.Shown = true;
    pages.Loading = pages.Loading || view->page()->isLoading();
  }
  return pages;
}

// One text for all the window holds, made to be compared with another taken later. Unlike the walk
// it takes in hidden and disabled controls too, so a value on a tab that is not shown still makes
// a difference. Views are read up to 500 rows, a check state in [ ] and a state picture in { }.
std::string StateOf(QWidget* window) {
  std::ostringstream out;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    const std::string name = Describe(w);
    if (auto* date = qobject_cast<QDateTimeEdit*>(w)) out << name << " = " << S(date->text()) << '\n';
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) out << name << " = " << S(spin->text()) << '\n';
    else if (auto* combo = qobject_cast<QComboBox*>(w)) out << name << " = " << S(combo->currentText()) << '\n';
    else if (auto* line = qobject_cast<QLineEdit*>(w)) {
      if (!PartOfCompound(w)) out << name << " = " << S(line->text()) << '\n';
    } else if (auto* text = qobject_cast<QTextEdit*>(w)) out << name << " = " << S(text->toPlainText()) << '\n';
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) out << name << " = " << S(plain->toPlainText()) << '\n';
    else if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isCheckable() &&
                                                               (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)))
      out << name << " " << Plain(button->text()) << " = " << button->isChecked() << '\n';
    else if (auto* view = qobject_cast<QAbstractItemView*>(w); view && !PartOfCompound(w) && view->model()) {
      for (const QModelIndex& row : ShownRows(view, 500)) {
        out << name << " row:";
        for (int column = 0; column < view->model()->columnCount(row.parent()); ++column) {
          const QModelIndex index = row.siblingAtColumn(column);
          out << " | " << S(index.data(Qt::DisplayRole).toString());
          const QVariant check = index.data(Qt::CheckStateRole);
          if (check.isValid()) out << " [" << check.toInt() << "]";
          // A check box drawn as the node's state picture.
          const QVariant state = index.data(TreeNodeStateIndexRole);
          if (state.isValid() && state.toInt() > CBSNONE) out << " {" << state.toInt() << "}";
        }
        out << '\n';
      }
    }
  }
  return out.str();
}

}  // namespace census_parts

TWindowFigures WalkWindow(TUser& user, const std::string& caption, TMainThreadWatch& watch, bool wizardPages) {
  return census_parts::TWindowWalk(user, caption, watch, wizardPages).Run();
}

std::string WindowState(TUser& user, const std::string& caption) {
  std::string last;
  const auto deadline = census_parts::Clock::now() + std::chrono::seconds(15);
  // A window with pages is still for longer: their scripts start after they have loaded.
  for (int same = 0, needed = 2; same < needed && census_parts::Clock::now() < deadline;) {
    std::string now;
    census_parts::TPages pages;
    user.LookAtShown([&now, &pages, caption] {
      QWidget* window = census_parts::RequireWindow(caption);
      now = census_parts::StateOf(window);
      pages = census_parts::PagesOf(window);
    });
    if (pages.Shown) needed = 5;
    same = now == last && !pages.Loading ? same + 1 : 0;
    last = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  return last;
}

// Returns what the window asked on its way out, empty when it closed without a question. A window
// that is not shown at all counts as closed.
std::string CancelWindow(TUser& user, const std::string& caption) {
  std::string asked;
  const auto deadline = census_parts::Clock::now() + std::chrono::seconds(30);
  bool cancelled = false, closeByTitleBar = false;
  while (census_parts::Clock::now() < deadline) {
    bool gone = false;
    user.LookAtShown([&] {
      QWidget* window = census_parts::CensusWindow(caption);
      if (!window) {
        gone = true;
        return;
      }
      // A popup would swallow the click on Cancel, so it is closed first and the window is looked
      // at again in the next round.
      if (QWidget* p = QApplication::activePopupWidget()) {
        Q_UNUSED(p);
        shown_input::Shortcut("Escape");
        return;
      }
      QWidget* modal = QApplication::activeModalWidget();
      if (modal && modal != window) {
        // A question on the way out: never save.
        std::string text;
        for (const std::string& t : shown_input::ShownTexts(modal)) text += t + " ";
        asked += census_parts::S(modal->windowTitle()) + ": " + text;
        // A message that is no yes-or-no question falls through to its OK.
        QAbstractButton* answer = census_parts::AnswerNotSaving(modal);
        if (!answer) answer = census_parts::ButtonOf(modal, {"Yes", "OK", "No"});
        if (answer) shown_input::Click(answer, answer->rect().center());
        else shown_input::Shortcut("Escape");
        return;
      }
      // Cancel is clicked once. The later rounds only answer what comes up and wait for the window
      // to go.
      if (cancelled) return;
      cancelled = true;
      if (QAbstractButton* cancel = census_parts::ButtonOf(window, {"Cancel", "Close"})) shown_input::Click(cancel, cancel->rect().center());
      else closeByTitleBar = true;
    });
    // A window without a Cancel closes by its title bar's button.
    if (closeByTitleBar) {
      // CloseWindow is a step of its own that calls into the main thread, so it is run after the
      // look and not from inside it.
      closeByTitleBar = false;
      user.CloseWindow(caption);
    }
    if (gone) return asked;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  user.Fail("the window \"" + caption + "\" did not close on Cancel" + (asked.empty() ? "" : "; it asked " + asked),
            TWhere::current());
}

namespace census_parts {

QWidget* MainWindowShown() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->inherits("TFormTarvixBrowser")) return w;
  return nullptr;
}

// The wait form tells the user to wait; it offers nothing to answer unless it shows its Cancel.
bool WaitFormWithoutCancel(QWidget* w) {
  if (w->objectName() != "FormWait") return false;
  for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
    if (b->isVisible()) return false;
  return true;
}

// The window over the main window a user deals with first: a popup, a modal dialog, else the
// active window when it is not the main window, else any other shown window.
QWidget* WindowOver() {
  // Popups come first, as they take the input while they are open. The loop over the other windows
  // leaves out what a user has nothing to answer in, such as tooltips, splash screens and docked
  // or floating panels.
  if (QWidget* popup = QApplication::activePopupWidget()) return popup;
  if (QWidget* modal = QApplication::activeModalWidget(); modal && !WaitFormWithoutCancel(modal)) return modal;
  QWidget* main = MainWindowShown();
  if (QWidget* active = QApplication::activeWindow(); active && active != main && !WaitFormWithoutCancel(active)) return active;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != main && !WaitFormWithoutCancel(w) && w->isVisible() && w->windowHandle() && w->isWindow() && w->windowType() != Qt::ToolTip &&
        w->windowType() != Qt::SplashScreen && !qobject_cast<QMenu*>(w) && !w->inherits("QDockWidget"))
      return w;
  return nullptr;
}

// Collects the paths from the actions the menu holds, without opening it. A submenu adds its own
// entries and no path for itself.
void MenuPathsOf(QMenu* menu, std::vector<std::string> path, std::vector<std::vector<std::string>>& paths) {
  for (QAction* action : menu->actions()) {
    if (action->isSeparator() || !action->isVisible() || !action->isEnabled() || action->text().isEmpty()) continue;
    std::vector<std::string> here = path;
    // Some texts carry their shortcut after a tab: "&Open\tCtrl+O" gives "Open", the caption by
    // which a step can click it.
    here.push_back(Plain(action->text().section('\t', 0, 0)));
    if (action->menu()) MenuPathsOf(action->menu(), here, paths);
    else paths.push_back(here);
  }
}

}  // namespace census_parts

TOffered Offered(TUser& user) {
  TOffered offered;
  user.LookAtShown([&offered] {
    // With another window in front the main window's commands cannot be reached, so that window is
    // reported and the lists stay empty.
    if (QWidget* over = census_parts::WindowOver()) {
      offered.WindowOver = true;
      offered.Over = census_parts::S(over->windowTitle());
      return;
    }
    QWidget* main = census_parts::MainWindowShown();
    if (!main) return;
    for (QMenuBar* bar : main->findChildren<QMenuBar*>()) {
      if (!census_parts::InSight(bar)) continue;
      for (QAction* action : bar->actions())
        if (action->menu() && action->isVisible() && action->isEnabled())
          census_parts::MenuPathsOf(action->menu(), {census_parts::Plain(action->text())}, offered.MenuPaths);
    }
    // The menus a tool bar's buttons drop down.
    for (QToolButton* button : main->findChildren<QToolButton*>()) {
      // A tool button may carry its menu itself or through its default action.
      QMenu* menu = button->menu() ? button->menu() : button->defaultAction() ? button->defaultAction()->menu() : nullptr;
      if (!menu || button->text().isEmpty() || !census_parts::InSight(button)) continue;
      census_parts::MenuPathsOf(menu, {census_parts::Plain(button->text())}, offered.MenuPaths);
    }
    for (QTreeView* tree : main->findChildren<QTreeView*>()) {
      if (!census_parts::InSight(tree) || !tree->model()) continue;
      for (const QModelIndex& row : census_parts::ShownRows(tree, 200)) {
        const std::string caption = census_parts::S(row.data(Qt::DisplayRole).toString());
        if (caption.empty()) continue;
        offered.Rows.push_back(caption);
        // Such a row stands in both lists: it can be clicked, and it hides children that are not
        // in Rows until it is expanded.
        if (tree->model()->hasChildren(row) && !tree->isExpanded(row)) offered.Expandable.push_back(caption);
      }
    }
    for (QTabBar* bar : main->findChildren<QTabBar*>()) {
      if (!census_parts::InSight(bar)) continue;
      // A tab scrolled out of its bar is left out, as its centre could not be clicked.
      for (int i = 0; i < bar->count(); ++i)
        if (bar->isTabVisible(i) && bar->isTabEnabled(i) && !bar->tabRect(i).isEmpty() &&
            bar->rect().contains(bar->tabRect(i).center()))
          offered.Tabs.push_back(census_parts::Plain(bar->tabText(i)));
    }
  });
  return offered;
}

// Closes the windows over the main one, one at a time, and returns what was done to each. With ok
// an OK button is preferred on the first try.
std::vector<std::string> AnswerWindowsOver(TUser& user, bool ok) {
  std::vector<std::string> answered;
  const auto deadline = census_parts::Clock::now() + std::chrono::seconds(60);
  // Held weakly: a closed window turns it to null, so a new window at the same address is not
  // taken for the old one.
  QPointer<QWidget> last;
  int triesOnLast = 0;
  while (census_parts::Clock::now() < deadline) {
    bool none = false, byTitleBar = false;
    std::string title;
    user.LookAtShown([&] {
      QWidget* over = census_parts::WindowOver();
      if (!over) {
        none = true;
        return;
      }
      // The same window again: its answer is on its way, or it refused it (a refused OK is cancelled).
      if (over == last && ++triesOnLast % 10 != 0) return;
      if (over != last) triesOnLast = 0;
      const bool again = over == last;
      last = over;
      title = census_parts::S(over->windowTitle());
      if (qobject_cast<QMenu*>(over) || over == QApplication::activePopupWidget()) {
        shown_input::Shortcut("Escape");
        answered.push_back("a popup: Escape");
        return;
      }
      std::vector<std::string> order = {"Cancel", "Close", "No"};
      // OK is offered once per window. If the window is still there at the next answer, Cancel
      // comes first.
      if (ok && !again) order.insert(order.begin(), "OK");
      QAbstractButton* answer = census_parts::AnswerNotSaving(over);
      if (!answer) answer = census_parts::ButtonOf(over, order);
      if (answer) {
        answered.push_back("\"" + title + "\": " + census_parts::Plain(answer->text()));
        shown_input::Click(answer, answer->rect().center());
      } else {
        answered.push_back("\"" + title + "\": its title bar's close");
        byTitleBar = true;
      }
    });
    if (none) return answered;
    if (byTitleBar) {
      // The close is asked for in a look of its own and delivered later by the event loop.
      // Delivered at once, a close that opens a modal question would keep the look from returning.
      user.LookAtShown([&] {
        if (QWidget* over = census_parts::WindowOver(); over && over->windowHandle())
          QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(over->windowHandle());
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  user.Fail("the windows over the main window did not close: " + std::to_string(answered.size()) + " answers given",
            TWhere::current());
}

void AppendCensusRow(const std::string& file, const std::string& window, const std::string& entry,
                     const TWindowFigures& f) {
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  // Asked before the file is opened, because opening it for appending creates it. The heading is
  // thus written once, also into a file that exists but is empty.
  const bool fresh = !std::filesystem::exists(file) || std::filesystem::file_size(file) == 0;
  std::ofstream out(file, std::ios::app);
  if (fresh) out << "window\tentry point\tfields typed\tnumbers\tdates\tboxes ticked\tdrop-downs\tcells\ttabs\tpages\tfaults\tnotes\n";
  const auto joined = [](const std::vector<std::string>& items) {
    std::string all;
    for (const std::string& item : items) {
      // A tab or line break inside a message would split the row, so both become blanks and a row
      // stays one line with the heading's twelve columns.
      std::string one = item;
      std::replace(one.begin(), one.end(), '\t', ' ');
      std::replace(one.begin(), one.end(), '\n', ' ');
      all += (all.empty() ? "" : " ; ") + one;
    }
    return all;
  };
  out << window << '\t' << entry << '\t' << f.Fields << '\t' << f.Numbers << '\t' << f.Dates << '\t' << f.Boxes << '\t'
      << f.DropDowns << '\t' << f.Cells << '\t' << f.Tabs << '\t' << f.Pages << '\t' << joined(f.Faults) << '\t' << joined(f.Notes) << '\n';
}

}  // namespace user_driver
