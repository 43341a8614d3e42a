/*
 * Builds menus, menu bars, tool bars and dock panels on Qt widgets around one kind of item, a
 * QAction that can mirror a bound action. The action's changed signal flows into SyncFromAction,
 * which copies its look and state to the item; a click flows back through Click to the action or,
 * without one, to OnClick. Sub-items sit in FItems for lookup and in a QMenu made on first need,
 * and both must be kept in step. The containers hold the same item objects rather than copies, so
 * a change to an item shows wherever it was placed. Ownership follows QObject parents: an item
 * without a parent is adopted by the container it is added to.
 */
#include "platform/ui/UnitMenus.h"

#include <algorithm>

#include <QBoxLayout>
#include <QCloseEvent>
#include <QToolButton>

#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {

// A menu shows the text after a tab as the shortcut column; the item itself takes no shortcut,
// so the key stays the action's alone.
QString ItemText(const QString& caption, const QKeySequence& shortcut) {
  if (shortcut.isEmpty()) return caption;
  return caption + QLatin1Char('\t') + shortcut.toString(QKeySequence::NativeText);
}

// What a tool button shows of an item: its caption alone, without the shortcut column, the "&"
// markers and a "..." (as a button's own text leaves them out).
QString ButtonText(QString caption) {
  caption.remove(QLatin1String("..."));
  // A doubled "&" stands for a real ampersand, so it is parked under a control character while the
  // single markers are stripped. "Cut && &Paste..." becomes "Cut & Paste".
  caption.replace(QLatin1String("&&"), QLatin1String("\x01"));
  caption.remove(QLatin1Char('&'));
  caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return caption;
}

}  // namespace

// ---- TMenuItem ----------------------------------------------------------------------------------

TMenuItem::TMenuItem(QObject* owner, const std::string& name, const std::string& caption)
    : QAction(owner) {
  setObjectName(QString::fromStdString(name));
  if (!caption.empty()) SetCaption(caption);
  connect(this, &QAction::triggered, this, [this] { SafeCall(this, [this] { Click(); }); });
}

TMenuItem::~TMenuItem() {
  // Sub-items may outlive this item or be freed later as its children; either way their destroyed
  // signal must not reach FItems once it is gone.
  for (TMenuItem* item : FItems) disconnect(item, nullptr, this, nullptr);
  // The action lets go of the menu before the unique_ptr frees it.
  if (FMenu) setMenu<QMenu*>(nullptr);
}

std::string TMenuItem::Caption() const {
  // Undoes ItemText: the part before the tab is the caption, with its "&" markers still in it.
  return text().section(QLatin1Char('\t'), 0, 0).toStdString();
}

void TMenuItem::SetCaption(const std::string& caption) {
  // With "&Save" and an action on Ctrl+S, the text becomes "&Save", a tab and "Ctrl+S". The next
  // change of a bound action replaces this caption with the action's own.
  setText(ItemText(QString::fromStdString(caption), FAction ? FAction->shortcut() : QKeySequence()));
  setIconText(ButtonText(QString::fromStdString(caption)));
  if (FMenu) FMenu->setTitle(QString::fromStdString(caption));
}

void TMenuItem::SetAction(TAction* action) {
  // The old connection goes first, or the item would keep reacting to an action it no longer
  // shows.
  if (FActionChanged) disconnect(FActionChanged);
  FAction = action;
  if (action) {
    FActionChanged = connect(action, &QAction::changed, this, &TMenuItem::SyncFromAction);
    SyncFromAction();
  } else {
    // Without an action the item keeps the text, icon and state it last copied; its visibility is
    // worked out again from its own flag.
    ApplyVisible();
  }
}

void TMenuItem::SyncFromAction() {
  if (!FAction) return;
  setText(ItemText(FAction->text(), FAction->shortcut()));
  setIconText(ButtonText(FAction->text()));
  if (FMenu) FMenu->setTitle(FAction->text());
  setToolTip(FAction->toolTip());
  setStatusTip(FAction->statusTip());
  setIcon(FAction->icon());
  setEnabled(FAction->isEnabled());
  // Checkable is set before the check mark, since the mark has a meaning on a checkable action
  // alone.
  setCheckable(FAction->isCheckable());
  setChecked(FAction->isChecked());
  ApplyVisible();
}

void TMenuItem::SetVisible(bool value) {
  FVisible = value;
  ApplyVisible();
}

void TMenuItem::ApplyVisible() { setVisible(FVisible && (!FAction || FAction->isVisible())); }

void TMenuItem::SetEnabled(bool value) { setEnabled(value); }

TMenuItem* TMenuItem::Add(TMenuItem* item) {
  // An item that already has a parent keeps it, and Clear later leaves such an item alive.
  if (!item->parent()) item->setParent(this);
  FItems.push_back(item);
  // By the time this runs the item is mostly destroyed, so its address is compared and nothing in
  // it is read.
  connect(item, &QObject::destroyed, this, [this](QObject* gone) {
    FItems.erase(std::remove(FItems.begin(), FItems.end(), gone), FItems.end());
  });
  SubMenu()->addAction(item);
  return item;
}

TMenuItem* TMenuItem::AddNew(const std::string& name, const std::string& caption,
                             TAction* action) {
  // The new item is owned by this one, so Clear frees it. The action is set before Add, so the
  // item enters the menu with its text and state in place.
  auto* item = new TMenuItem(this, name, caption);
  if (action) item->SetAction(action);
  return Add(item);
}

void TMenuItem::AddSeparator() { SubMenu()->addSeparator(); }

TMenuItem* TMenuItem::Items(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FItems[static_cast<size_t>(index)];
}

void TMenuItem::Clear() {
  // The loop works on a copy with FItems already empty, and each item is disconnected before it is
  // deleted, so the destroyed handler cannot change a list in use. Items with another parent are
  // taken off the menu but not freed.
  const std::vector<TMenuItem*> items = FItems;
  FItems.clear();
  for (TMenuItem* item : items) {
    disconnect(item, nullptr, this, nullptr);
    if (FMenu) FMenu->removeAction(item);
    if (item->parent() == this) delete item;
  }
  // Separators are in the menu but not in FItems, so they go here.
  if (FMenu) FMenu->clear();
}

QMenu* TMenuItem::SubMenu() {
  if (!FMenu) {
    // The menu has no parent and setMenu takes no ownership; FMenu alone frees it.
    FMenu = std::make_unique<QMenu>();
    FMenu->setTitle(QString::fromStdString(Caption()));
    connect(FMenu.get(), &QMenu::aboutToShow, this, [this] { SafeCall(this, [this] { AboutToShow(); }); });
    setMenu(FMenu.get());
    // A tool button that shows the item before it had sub-items opens the menu on a click too,
    // not only after a long press.
    for (QObject* shown : associatedObjects())
      if (auto* button = qobject_cast<QToolButton*>(shown)) button->setPopupMode(QToolButton::InstantPopup);
  }
  return FMenu.get();
}

void TMenuItem::AboutToShow() {
  // Opening a menu updates the actions of its items first, as the original menus do.
  for (TMenuItem* item : FItems)
    if (TAction* action = item->Action()) SafeCall(action, [action] { action->Update(); });
  if (OnPopup) OnPopup(this);
}

void TMenuItem::Click() {
  if (FAction) {
    // Qt toggled a checkable item; the action decides.
    setChecked(FAction->isChecked());
    FAction->Execute();
    return;
  }
  if (OnClick) OnClick(this);
}

void AddLink(QWidget* container, TMenuItem* group) {
  if (!container || !group) return;
  // A TToolBar goes through its own AddLink so that its buttons are styled too. Both ways take the
  // items present now; sub-items added to the group later do not follow.
  if (auto* toolBar = qobject_cast<TToolBar*>(container)) {
    toolBar->AddLink(group);
    return;
  }
  for (TMenuItem* item : group->SubItems()) container->addAction(item);
}

// ---- TPopupMenu ---------------------------------------------------------------------------------

TPopupMenu::TPopupMenu(QWidget* owner, const std::string& name) : QMenu(owner) {
  setObjectName(QString::fromStdString(name));
  connect(this, &QMenu::aboutToShow, this, [this] { SafeCall(this, [this] { AboutToShow(); }); });
}

TMenuItem* TPopupMenu::Add(TMenuItem* item) {
  if (!item->parent()) item->setParent(this);
  addAction(item);
  return item;
}

void TPopupMenu::SetLinkSubitems(TMenuItem* source) { FLinkSource = source; }

void TPopupMenu::AboutToShow() {
  if (FLinkSource) {
    // Taking an action off does not free it, so the source's items survive. Items put here with
    // Add are taken off as well once a source is set.
    for (QAction* action : actions()) removeAction(action);
    TMenuItem* source = FLinkSource;
    // The source's own popup handler fills or filters its items first.
    for (TMenuItem* item : source->SubItems())
      if (TAction* action = item->Action()) action->Update();
    if (source->OnPopup) source->OnPopup(source);
    // The actions are read from the source's menu, not from SubItems, so its separators come
    // along, and after its handler, so they are the current ones.
    addActions(source->SubMenu()->actions());
  }
  if (OnPopup) OnPopup(this);
}

void TPopupMenu::Popup(int x, int y) { popup(QPoint(x, y)); }

// ---- TMainMenu ----------------------------------------------------------------------------------

TMainMenu::TMainMenu(QWidget* owner, const std::string& name) : QMenuBar(owner) {
  setObjectName(QString::fromStdString(name));
}

TMenuItem* TMainMenu::Add(TMenuItem* item) {
  if (!item->parent()) item->setParent(this);
  addAction(item);
  return item;
}

// ---- TToolBar -----------------------------------------------------------------------------------

TToolBar::TToolBar(QWidget* parent, const std::string& name, const std::string& caption)
    : QToolBar(QString::fromStdString(caption), parent) {
  setObjectName(QString::fromStdString(name));
  setToolButtonStyle(Qt::ToolButtonIconOnly);
}

TMenuItem* TToolBar::AddItem(TMenuItem* item) {
  if (!item->parent()) item->setParent(this);
  addAction(item);
  StyleButton(item);
  return item;
}

void TToolBar::AddLink(TMenuItem* group) {
  for (TMenuItem* item : group->SubItems()) {
    addAction(item);
    StyleButton(item);
  }
}

void TToolBar::StyleButton(TMenuItem* item) {
  // The button exists once the action is on the bar, so this has to follow addAction.
  auto* button = qobject_cast<QToolButton*>(widgetForAction(item));
  if (!button) return;
  if (item->Count() > 0 || item->menu<QMenu*>()) button->setPopupMode(QToolButton::InstantPopup);
  // Chosen when the item is added, so its icon or action should be set before that.
  if (item->icon().isNull()) button->setToolButtonStyle(Qt::ToolButtonTextOnly);
}

// ---- TDockablePanel -----------------------------------------------------------------------------

TDockablePanel::TDockablePanel(QWidget* parent, const std::string& name, const std::string& caption)
    : QDockWidget(QString::fromStdString(caption), parent) {
  setObjectName(QString::fromStdString(name));
}

void TDockablePanel::closeEvent(QCloseEvent* event) {
  SafeCall(this, [this] {
    // Runs before the base handles the event; the handler gets no say in whether the panel closes.
    if (OnClose) OnClose(this);
  });
  QDockWidget::closeEvent(event);
}

// ---- TDockSite ----------------------------------------------------------------------------------

TDockSite::TDockSite(QWidget* parent, const std::string& name) : QMainWindow(parent) {
  setObjectName(QString::fromStdString(name));
  // A main window is a window of its own unless told otherwise.
  setWindowFlags(Qt::Widget);
}

void TDockSite::AddToolBar(TToolBar* toolBar, Qt::ToolBarArea area) { addToolBar(area, toolBar); }

void TDockSite::AddPanel(TDockablePanel* panel, Qt::DockWidgetArea area) {
  addDockWidget(area, panel);
}

int TDockSite::DockedWidth(TDockablePanel* panel) const { return panel ? panel->width() : 0; }

void TDockSite::SetDockedWidth(const std::vector<TDockablePanel*>& panels, int width) {
  QList<QDockWidget*> docks;
  QList<int> sizes;
  for (TDockablePanel* panel : panels) {
    docks.append(panel);
    // resizeDocks pairs the two lists by position, so the width is repeated for each panel.
    sizes.append(width);
  }
  resizeDocks(docks, sizes, Qt::Horizontal);
}

TToolBarRows::TToolBarRows(QWidget* owner) : FPanel(new QWidget(owner)), FRows(new QVBoxLayout(FPanel)) {
  FPanel->setObjectName("PanelToolBars");
  FRows->setContentsMargins(2, 2, 2, 2);
  FRows->setSpacing(0);
  FRow = new QHBoxLayout();
  FRow->setSpacing(4);
  FRows->addLayout(FRow);
}

TToolBar* TToolBarRows::Add(const char* name, const char* caption, std::initializer_list<TMenuItem*> items) {
  auto* toolBar = new TToolBar(FPanel, name, caption);
  toolBar->setIconSize(QSize(16, 16));
  toolBar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  for (TMenuItem* item : items) toolBar->AddItem(item);
  FRow->addWidget(toolBar);
  return toolBar;
}

void TToolBarRows::NextRow() {
  // The stretch takes the spare width and keeps the bars at the left. NextRow closes the row it
  // leaves, so the last row needs Finish: Add, Add, NextRow, Add, Finish gives a row of two bars
  // and a row of one.
  FRow->addStretch();
  FRow = new QHBoxLayout();
  FRow->setSpacing(4);
  FRows->addLayout(FRow);
}

void TToolBarRows::Finish() { FRow->addStretch(); }
