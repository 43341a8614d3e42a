/*
 * Runs commands from clicks, shortcuts and idle time, and keeps their state and names in step with
 * Qt. A trigger from Qt enters through Triggered, or through event when several actions share a
 * key, and both ways end in Execute, which updates the action before it decides whether to run it.
 * Each TActionList owns its actions, indexes them by name and enters itself in a global registry,
 * which the idle pass and the shared-shortcut search walk. Handlers may add or destroy actions and
 * lists, so the loops that call them work on copies made of QPointers. The registry, the update
 * counter and the round number are plain globals without locks, so all this belongs to one thread.
 */
#include "platform/ui/UnitActions.h"
#include "platform/ui/ActionUpdatePass.h"

#include <algorithm>

#include <QPointer>
#include <QShortcutEvent>
#include <QWidget>

#include "platform/rtl/MainLoop.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {

// Built at the first call, so a list created during static initialisation finds it ready. It holds
// the lists in order of creation; the constructor and destructor of TActionList keep it free of
// dead pointers.
std::vector<TActionList*>& Lists() {
  static std::vector<TActionList*> lists;
  return lists;
}

// The original key names that Qt spells otherwise.
std::string QtKeyName(const std::string& name) {
  static const struct {
    const char* Original;
    const char* Qt;
  } names[] = {{"BkSp", "Backspace"}, {"Enter", "Return"},  {"PgDn", "PgDown"},
               {"Insert", "Ins"},     {"Delete", "Del"},    {"Escape", "Esc"}};
  for (const auto& entry : names)
    if (SameText(name, entry.Original)) return entry.Qt;
  // A name not in the table goes on as it is, and QKeySequence judges it.
  return name;
}

// Cuts at a "+" only when some text stands before it: "Ctrl+F5" gives "Ctrl" and "F5", and
// "Ctrl++" gives "Ctrl" and "+".
std::vector<std::string> SplitPlus(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  for (size_t i = 0; i < text.size(); ++i) {
    // A "+" at the end is the key itself ("Ctrl++").
    if (text[i] == '+' && !part.empty()) {
      parts.push_back(part);
      part.clear();
    } else {
      part += text[i];
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

}  // namespace

// ---- TImageList ---------------------------------------------------------------------------------

TImageList::TImageList(QObject* owner, int width, int height)
    : QObject(owner), FWidth(width), FHeight(height) {}

// The index returned stays good until Clear, as icons are only added at the end.
int TImageList::Add(const QIcon& icon) {
  FIcons.push_back(icon);
  return Count() - 1;
}

// An action without an image has index -1 and so gets the null icon here.
QIcon TImageList::Icon(int index) const {
  if (index < 0 || index >= Count()) return {};
  return FIcons[static_cast<size_t>(index)];
}

void TImageList::Clear() { FIcons.clear(); }

// The last part is the key and those before it are modifiers, so "Ctrl+Enter" is rebuilt as
// "Ctrl+Return" before Qt reads it. One unknown modifier voids the whole text instead of binding
// the bare key.
QKeySequence TextToShortCut(const std::string& text) {
  const std::vector<std::string> parts = SplitPlus(Trim(text));
  if (parts.empty()) return {};
  std::string qtText;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string modifier = Trim(parts[i]);
    if (SameText(modifier, "Ctrl")) qtText += "Ctrl+";
    else if (SameText(modifier, "Shift")) qtText += "Shift+";
    else if (SameText(modifier, "Alt")) qtText += "Alt+";
    else return {};
  }
  qtText += QtKeyName(Trim(parts.back()));
  const QKeySequence sequence =
      QKeySequence::fromString(QString::fromStdString(qtText), QKeySequence::PortableText);
  // Qt can also answer an unreadable key name with Key_unknown, which must not be bound as if it
  // were a key.
  if (sequence.isEmpty() || sequence[0].key() == Qt::Key_unknown) return {};
  return sequence;
}

// ---- TAction ------------------------------------------------------------------------------------

TAction::TAction(TActionList* list, const std::string& name, const std::string& caption)
    : QAction(list) {
  // The name is set before Insert below, which files the action under it.
  setObjectName(QString::fromStdString(name));
  if (!caption.empty()) SetCaption(caption);
  // Execute lets exceptions through, and Qt does not support them leaving a slot, hence SafeCall.
  connect(this, &QAction::triggered, this, [this] { SafeCall(this, [this] { Triggered(); }); });
  if (list) list->Insert(this);
}

TAction::~TAction() {
  // Null when the list itself is being destroyed, as its destructor clears the pointer first.
  if (FActionList) FActionList->Remove(this);
}

std::string TAction::Name() const { return objectName().toStdString(); }

void TAction::SetName(const std::string& name) { setObjectName(QString::fromStdString(name)); }

std::string TAction::Caption() const { return text().toStdString(); }

void TAction::SetCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }

std::string TAction::Hint() const {
  // Qt makes a tool tip up from the text when none is set: that is no hint.
  const QString automatic = QString(text()).remove(QLatin1Char('&'));
  const std::string shortHint = toolTip() == automatic ? std::string() : toolTip().toStdString();
  const std::string longHint = statusTip().toStdString();
  // A long part alone comes out as "|long", so that SetHint splits it the same way again.
  return longHint.empty() ? shortHint : shortHint + "|" + longHint;
}

void TAction::SetHint(const std::string& hint) {
  // Only the first bar splits: "a|b|c" gives the tool tip "a" and the status text "b|c". A hint
  // without a bar clears the earlier status text.
  const size_t bar = hint.find('|');
  setToolTip(QString::fromStdString(bar == std::string::npos ? hint : hint.substr(0, bar)));
  setStatusTip(bar == std::string::npos ? QString() : QString::fromStdString(hint.substr(bar + 1)));
}

// Gives the first sequence only, in Qt's spelling: after SetShortCut("Enter") this returns
// "Return", without the number-pad key.
std::string TAction::ShortCut() const {
  return shortcut().toString(QKeySequence::PortableText).toStdString();
}

void TAction::SetShortCut(const std::string& shortCut) {
  const QKeySequence sequence = TextToShortCut(shortCut);
  QList<QKeySequence> sequences;
  if (!sequence.isEmpty()) {
    sequences.append(sequence);
    // Enter on the number pad is the same key to the original platform.
    if (sequence[0].key() == Qt::Key_Return)
      sequences.append(QKeySequence(QKeyCombination(sequence[0].keyboardModifiers(), Qt::Key_Enter)));
  }
  // An empty or unreadable text leaves the list empty, which removes the shortcuts the action had.
  setShortcuts(sequences);
}

void TAction::SetImageIndex(int index) {
  // A new icon repaints every button and item of the action: only for a new index.
  if (index == FImageIndex) return;
  FImageIndex = index;
  ApplyIcon();
}

// The action takes its own icon from the list, so a change in the image list shows only after this
// runs again.
void TAction::ApplyIcon() {
  TImageList* images = FActionList ? FActionList->Images() : nullptr;
  setIcon(images ? images->Icon(FImageIndex) : QIcon());
}

// Checkable goes on before the check mark and comes off after it, as Qt shows a mark only on a
// checkable action. Without AutoCheck, an unchecked action thus turns back into a plain item with
// no empty check box.
void TAction::SetChecked(bool value) {
  FChecked = value;
  if (value || FAutoCheck) setCheckable(true);
  setChecked(value);
  if (!value && !FAutoCheck) setCheckable(false);
}

void TAction::SetAutoCheck(bool value) {
  FAutoCheck = value;
  // Setting the same value again makes the action checkable, or plain, to suit the new mode.
  SetChecked(FChecked);
}

namespace {
// A count and not a flag, since an update handler may update another action: when the inner one
// ends, the count falls from 2 to 1 and the outer still counts as running.
int GActionUpdates = 0;
}  // namespace

bool ActionUpdateRunning() { return GActionUpdates > 0; }

// Both guards are objects, so they end with the call even when the handler throws; otherwise
// ActionUpdateRunning would stay true for good.
bool TAction::Update() {
  if (!OnUpdate) return false;
  TNetworkWaitBan noNetwork;
  struct TRunning {
    TRunning() { ++GActionUpdates; }
    ~TRunning() { --GActionUpdates; }
  } running;
  OnUpdate(this);
  return true;
}

bool TAction::Execute() {
  // The update comes first because its handler may enable or disable the action, and the next line
  // must see the fresh state.
  Update();
  if (!isEnabled()) return false;
  // Toggled before the handler, which therefore sees the new value. This also happens when there
  // is no execute handler, although the result is then false.
  if (FAutoCheck) SetChecked(!FChecked);
  if (!OnExecute) return false;
  OnExecute(this);
  return true;
}

void TAction::Triggered() {
  // Qt toggles a checkable action by itself; only Execute changes Checked here.
  if (isCheckable() && isChecked() != FChecked) setChecked(FChecked);
  Execute();
}

namespace {

// The nearest widget above the list in the object tree, or null when it hangs under no widget.
QWidget* ListOwnerWidget(const QObject* list) {
  for (QObject* owner = list->parent(); owner; owner = owner->parent())
    if (auto* widget = qobject_cast<QWidget*>(owner)) return widget;
  return nullptr;
}

// Counts the widget itself: a top-level window has depth 1, a frame directly on it 2, and null 0.
int WidgetDepth(const QWidget* widget) {
  int depth = 0;
  for (; widget; widget = widget->parentWidget()) ++depth;
  return depth;
}

// Gathers the lists whose owner is visible in the receiver's window, orders them from the
// innermost outwards and gives the key to the first that binds it. With a window list at depth 1
// and a frame list at depth 3 both binding F5, the frame's list is asked and the window's is not.
void ExecuteSharedShortCut(TActionList& receiver, const QKeySequence& key) {
  QWidget* owner = ListOwnerWidget(&receiver);
  QWidget* window = owner ? owner->window() : nullptr;
  std::vector<std::pair<int, TActionList*>> lists;  // by depth of the owner, deepest first
  bool receiverShown = false;
  for (TActionList* list : Lists()) {
    QWidget* widget = ListOwnerWidget(list);
    if (!widget || !window || widget->window() != window || !widget->isVisible()) continue;
    receiverShown = receiverShown || list == &receiver;
    lists.emplace_back(WidgetDepth(widget), list);
  }
  // A stable sort, so lists at equal depth keep their order of creation.
  std::stable_sort(lists.begin(), lists.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  // A receiver that was not gathered, such as one with no owner widget, is still tried, but after
  // all the others.
  if (!receiverShown) lists.emplace_back(0, &receiver);
  std::vector<QPointer<TActionList>> order;
  for (const auto& entry : lists) order.emplace_back(entry.second);
  // The innermost list that binds the key decides, even when its command is off just now.
  for (const QPointer<TActionList>& list : order) {
    if (!list) continue;
    const auto& actions = list->AllActions();
    if (std::none_of(actions.begin(), actions.end(), [&key](TAction* a) { return a->shortcuts().contains(key); }))
      continue;
    // The result is left unused on purpose of the rule above: a refusal does not pass the key to
    // an outer list.
    list->ExecuteShortCut(key);
    return;
  }
}

}  // namespace

bool TAction::event(QEvent* event) {
  if (event->type() == QEvent::Shortcut) {
    auto* shortcut = static_cast<QShortcutEvent*>(event);
    if (shortcut->isAmbiguous()) {
      // Several actions share the key: the first enabled one of a list runs, as the original
      // action lists do; of several lists the one of the innermost shown frame (a module
      // frame's command rather than the window's own); frames not shown (another tab's) take
      // no keys.
      if (FActionList) {
        const QKeySequence key = shortcut->key();
        SafeCall(this, [this, key] { ExecuteSharedShortCut(*FActionList, key); });
      }
      // The event counts as handled even when nothing ran, so QAction does not see the ambiguous
      // key. A key with a single taker goes on to QAction, which emits triggered.
      return true;
    }
  }
  return QAction::event(event);
}

// ---- TActionList --------------------------------------------------------------------------------

TActionList::TActionList(QObject* owner, const std::string& name) : QObject(owner) {
  setObjectName(QString::fromStdString(name));
  Lists().push_back(this);
}

// The base class deletes the actions only after FActions and FByName are gone, so a call to Remove
// from their destructors would touch dead members.
TActionList::~TActionList() {
  auto& lists = Lists();
  lists.erase(std::remove(lists.begin(), lists.end(), this), lists.end());
  // The actions are children and die after this body; they must not call back.
  for (TAction* action : FActions) action->FActionList = nullptr;
}

TAction* TActionList::AddAction(const std::string& name, const std::string& caption,
                                TAction::TNotifyEvent onExecute, TAction::TNotifyEvent onUpdate) {
  // The constructor of the action puts it into this list, which also owns it as its parent;
  // inserting it here again would list it twice.
  auto* action = new TAction(this, name, caption);
  action->OnExecute = std::move(onExecute);
  action->OnUpdate = std::move(onUpdate);
  return action;
}

TAction* TActionList::Actions(int index) const {
  if (index < 0 || index >= ActionCount()) return nullptr;
  return FActions[static_cast<size_t>(index)];
}

TAction* TActionList::FindAction(const std::string& name, bool caseSensitive) const {
  const auto found = FByName.find(LowerCase(name));
  if (found == FByName.end()) return nullptr;
  // front() is valid because IndexName drops an entry as soon as its last action goes.
  if (!caseSensitive) return found->second.front();
  // "Open" and "open" share the key "open", so the exact spelling is compared among the actions
  // filed there.
  for (TAction* action : found->second)
    if (action->Name() == name) return action;
  return nullptr;
}

void TActionList::IndexName(TAction* action, const std::string& name, bool add) {
  const std::string key = LowerCase(name);
  if (add) {
    FByName[key].push_back(action);
    return;
  }
  const auto found = FByName.find(key);
  if (found == FByName.end()) return;
  auto& actions = found->second;
  actions.erase(std::remove(actions.begin(), actions.end(), action), actions.end());
  if (actions.empty()) FByName.erase(found);
}

// The images are borrowed, not owned: the destructor leaves them alone, and they must outlive
// their use here.
void TActionList::SetImages(TImageList* images) {
  FImages = images;
  for (TAction* action : FActions) action->ApplyIcon();
}

namespace {
// GUpdateRound is the running round, or 0 between rounds. GLastUpdateRound only grows, so a result
// kept under an old number is not mistaken for a current one.
uint64_t GUpdateRound = 0;
uint64_t GLastUpdateRound = 0;
}

// One round of updates: what the handlers work out from the same state they may share.
TActionList::TUpdateRound::TUpdateRound() : FOuter(GUpdateRound == 0) {
  // Only the outermost object takes a number. The idle pass opens round 1, say, and each
  // UpdateActions inside it stays in round 1; the next pass gets 2.
  if (FOuter) GUpdateRound = ++GLastUpdateRound;
}

TActionList::TUpdateRound::~TUpdateRound() {
  if (FOuter) GUpdateRound = 0;
}

uint64_t TActionList::CurrentUpdateRound() { return GUpdateRound; }

void TActionList::UpdateActions() {
  TUpdateRound round;
  // A handler may add or delete actions. Added ones wait for the next round, and deleted ones turn
  // null in the copy and are skipped.
  const std::vector<QPointer<TAction>> actions(FActions.begin(), FActions.end());
  for (const QPointer<TAction>& action : actions)
    if (action) SafeCall(action, [&action] { action->Update(); });
}

QWidget* TActionList::OwnerWidget() const {
  for (QObject* owner = parent(); owner; owner = owner->parent())
    if (auto* widget = qobject_cast<QWidget*>(owner)) return widget;
  return nullptr;
}

bool TActionList::IsShown() const {
  QWidget* owner = OwnerWidget();
  // Asks the window and not the owner, so a list on a hidden tab of a shown window is still
  // updated, though ExecuteSharedShortCut passes it over.
  return owner && owner->window()->isVisible();
}

bool TActionList::ExecuteShortCut(const QKeySequence& key) {
  const std::vector<QPointer<TAction>> actions(FActions.begin(), FActions.end());
  for (const QPointer<TAction>& action : actions) {
    if (!action || !action->shortcuts().contains(key)) continue;
    // Execute updates the action first, so whether it is enabled is decided at this moment. When
    // two actions have F5 and the first is disabled, the second runs.
    if (action->Execute()) return true;
  }
  return false;
}

void TActionList::Insert(TAction* action) {
  action->FActionList = this;
  FActions.push_back(action);
  IndexName(action, action->Name(), true);
  // The index follows a rename; the old name is what the index holds until then.
  connect(action, &QObject::objectNameChanged, this, [this, action, old = action->Name()](const QString& name) mutable {
    // The signal comes after the name has changed, so the entry can be found only under the name
    // remembered in the lambda, which is then renewed for the next rename.
    IndexName(action, old, false);
    old = name.toStdString();
    IndexName(action, old, true);
  });
  action->ApplyIcon();
  // A shortcut works only for an action placed on a widget of the active window.
  if (QWidget* owner = OwnerWidget()) owner->addAction(action);
}

// Called from the destructor of TAction, while its QObject part and thus its name still exist.
// That name is the one in the index, because the rename connection keeps the two equal.
void TActionList::Remove(TAction* action) {
  FActions.erase(std::remove(FActions.begin(), FActions.end(), action), FActions.end());
  IndexName(action, action->Name(), false);
  disconnect(action, &QObject::objectNameChanged, this, nullptr);
  action->FActionList = nullptr;
}

void TActionList::UpdateShownLists() {
  TUpdateRound round;
  // Handlers may open or close windows. The copy keeps the walk valid, and IsShown is asked when a
  // list's turn comes, so a window closed earlier in the pass is left out.
  const std::vector<QPointer<TActionList>> lists(Lists().begin(), Lists().end());
  for (const QPointer<TActionList>& list : lists)
    if (list && list->IsShown()) list->UpdateActions();
}
