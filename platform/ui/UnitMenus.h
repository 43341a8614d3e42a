#pragma once
// Menus, tool bars and dockable panels.
//
// A menu item may be bound to an action: it shows the action's caption, hint, image, shortcut
// text, enabled and checked state, and a click executes the action (refused when the action's
// update leaves it disabled). The item keeps a visibility of its own: it is shown when both the
// item and its action are visible, so the same action can be hidden in one menu only. An item
// with sub-items shows them as a submenu; a group placed on several menus or tool bars through
// a link (AddLink) is the same items everywhere.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>

class TAction;

class TMenuItem : public QAction {
  Q_OBJECT

public:
  explicit TMenuItem(QObject* owner = nullptr, const std::string& name = {},
                     const std::string& caption = {});
  ~TMenuItem() override;

  std::string Name() const { return objectName().toStdString(); }
  std::string Caption() const;
  void SetCaption(const std::string& caption);

  TAction* Action() const { return FAction; }
  void SetAction(TAction* action);

  // The item's own visibility.
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  bool Enabled() const { return isEnabled(); }
  // For an item without an action; an action's item follows the action.
  void SetEnabled(bool value);
  int Tag() const { return FTag; }
  void SetTag(int value) { FTag = value; }

  // Sub-items (the item becomes a submenu).
  TMenuItem* Add(TMenuItem* item);
  TMenuItem* AddNew(const std::string& name, const std::string& caption = {},
                    TAction* action = nullptr);
  void AddSeparator();
  int Count() const { return static_cast<int>(FItems.size()); }
  TMenuItem* Items(int index) const;
  const std::vector<TMenuItem*>& SubItems() const { return FItems; }
  // Frees every sub-item.
  void Clear();
  QMenu* SubMenu();

  // A click on an item without an action.
  std::function<void(TMenuItem* sender)> OnClick;
  // The submenu is about to open (items filled when opened).
  std::function<void(TMenuItem* sender)> OnPopup;

  // What a click does: the action's Execute, or OnClick.
  void Click();

private:
  void SyncFromAction();
  void ApplyVisible();
  void AboutToShow();

  QPointer<TAction> FAction;
  QMetaObject::Connection FActionChanged;
  bool FVisible = true;
  int FTag = 0;
  std::string FCaption;
  std::vector<TMenuItem*> FItems;
  std::unique_ptr<QMenu> FMenu;
};

// Puts the items of group on a menu, tool bar or menu bar through a link: the same items, so
// they show and hide together everywhere.
void AddLink(QWidget* container, TMenuItem* group);

class TPopupMenu : public QMenu {
  Q_OBJECT

public:
  explicit TPopupMenu(QWidget* owner = nullptr, const std::string& name = {});

  TMenuItem* Add(TMenuItem* item);
  void AddSeparator() { addSeparator(); }
  // The popup shows the sub-items of source, read again every time it opens.
  void SetLinkSubitems(TMenuItem* source);
  // Runs before the popup opens.
  std::function<void(TPopupMenu* sender)> OnPopup;
  // Opens at a screen position.
  void Popup(int x, int y);

private:
  void AboutToShow();
  QPointer<TMenuItem> FLinkSource;
};

// A menu bar whose top items are menu items with submenus.
class TMainMenu : public QMenuBar {
  Q_OBJECT

public:
  explicit TMainMenu(QWidget* owner = nullptr, const std::string& name = {});
  TMenuItem* Add(TMenuItem* item);
};

// A tool bar: items show their image (their caption when they have none); an item with
// sub-items opens them as a menu at once.
class TToolBar : public QToolBar {
  Q_OBJECT

public:
  explicit TToolBar(QWidget* parent = nullptr, const std::string& name = {},
                    const std::string& caption = {});

  std::string Caption() const { return windowTitle().toStdString(); }
  void SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }
  TMenuItem* AddItem(TMenuItem* item);
  void AddLink(TMenuItem* group);

private:
  void StyleButton(TMenuItem* item);
};

class QHBoxLayout;
class QVBoxLayout;

// Tool bars in rows on a panel of their own ("PanelToolBars"), so that a narrow window cuts
// none off: Add fills the current row, NextRow starts another.
class TToolBarRows {
public:
  explicit TToolBarRows(QWidget* owner);
  QWidget* Panel() const { return FPanel; }
  TToolBar* Add(const char* name, const char* caption, std::initializer_list<TMenuItem*> items);
  void NextRow();
  // Ends the last row.
  void Finish();

private:
  QWidget* FPanel;
  QVBoxLayout* FRows;
  QHBoxLayout* FRow = nullptr;
};

// A dockable panel with a caption; closing it by its close button runs OnClose.
class TDockablePanel : public QDockWidget {
  Q_OBJECT

public:
  explicit TDockablePanel(QWidget* parent = nullptr, const std::string& name = {},
                          const std::string& caption = {});

  std::string Caption() const { return windowTitle().toStdString(); }
  void SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }
  void SetClient(QWidget* client) { setWidget(client); }

  std::function<void(TDockablePanel* sender)> OnClose;

protected:
  void closeEvent(QCloseEvent* event) override;
};

// A place for tool-bar docks and dockable panels around a client control, inside any widget
// (a form, a tab sheet).
class TDockSite : public QMainWindow {
  Q_OBJECT

public:
  explicit TDockSite(QWidget* parent = nullptr, const std::string& name = {});

  void SetClient(QWidget* client) { setCentralWidget(client); }
  void AddToolBar(TToolBar* toolBar, Qt::ToolBarArea area = Qt::TopToolBarArea);
  void AddPanel(TDockablePanel* panel, Qt::DockWidgetArea area = Qt::LeftDockWidgetArea);
  // The width of a panel docked at the left or right.
  int DockedWidth(TDockablePanel* panel) const;
  void SetDockedWidth(const std::vector<TDockablePanel*>& panels, int width);
};
