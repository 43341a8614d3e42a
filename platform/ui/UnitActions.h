#pragma once
// Actions with execute and update handlers, their lists and image lists.
//
// An action's update handler runs when the event loop goes idle (for the action lists of every
// shown window) and before the action executes. Execute refuses a disabled action: after the
// update the action must be enabled for its execute handler to run. Menu items and tool-bar
// buttons execute their action the same way (UnitMenus.h).

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QAction>
#include <QIcon>
#include <QKeySequence>

class TActionList;

// Icons by index, shared by the actions, trees and lists that show them.
class TImageList : public QObject {
  Q_OBJECT

public:
  explicit TImageList(QObject* owner = nullptr, int width = 16, int height = 16);

  int Add(const QIcon& icon);
  int Count() const { return static_cast<int>(FIcons.size()); }
  // A null icon for an index outside the list.
  QIcon Icon(int index) const;
  void Clear();
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }

private:
  std::vector<QIcon> FIcons;
  int FWidth;
  int FHeight;
};

// "Ctrl+Insert", "Alt+F4", "Alt+Enter", "Del", "F5" as a key sequence; the empty sequence for an
// empty or unknown text.
QKeySequence TextToShortCut(const std::string& text);

class TAction : public QAction {
  Q_OBJECT

public:
  using TNotifyEvent = std::function<void(TAction* sender)>;

  // The action joins the list (at its end) when one is given.
  explicit TAction(TActionList* list, const std::string& name = {},
                   const std::string& caption = {});
  ~TAction() override;

  std::string Name() const;
  void SetName(const std::string& name);
  std::string Caption() const;
  void SetCaption(const std::string& caption);
  // "short|long": the short part is the tool tip, the long part the status text.
  std::string Hint() const;
  void SetHint(const std::string& hint);
  std::string ShortCut() const;
  void SetShortCut(const std::string& shortCut);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int index);
  bool Enabled() const { return isEnabled(); }
  void SetEnabled(bool value) { setEnabled(value); }
  bool Checked() const { return FChecked; }
  void SetChecked(bool value);
  bool Visible() const { return isVisible(); }
  void SetVisible(bool value) { setVisible(value); }
  // Execute toggles Checked first.
  bool AutoCheck() const { return FAutoCheck; }
  void SetAutoCheck(bool value);
  int Tag() const { return FTag; }
  void SetTag(int value) { FTag = value; }
  std::string Category() const { return FCategory; }
  void SetCategory(const std::string& value) { FCategory = value; }
  int HelpContext() const { return FHelpContext; }
  void SetHelpContext(int value) { FHelpContext = value; }

  TActionList* ActionList() const { return FActionList; }

  TNotifyEvent OnExecute;
  TNotifyEvent OnUpdate;

  // Runs the update handler; true when there is one. What it raises reaches the caller.
  bool Update();
  // Update, then, when the action is enabled, Checked toggled under AutoCheck and the execute
  // handler run. True when the handler ran; false for a disabled action or one without a
  // handler. What the handlers raise reaches the caller.
  bool Execute();

protected:
  bool event(QEvent* event) override;

private:
  friend class TActionList;
  void ApplyIcon();
  void Triggered();

  TActionList* FActionList = nullptr;
  int FImageIndex = -1;
  bool FChecked = false;
  bool FAutoCheck = false;
  int FTag = 0;
  int FHelpContext = 0;
  std::string FCategory;
};

class TActionList : public QObject {
  Q_OBJECT

public:
  // Shortcuts of the actions work while owner's window is active; the list's update handlers run
  // on idle while that window is shown.
  explicit TActionList(QObject* owner, const std::string& name = {});
  ~TActionList() override;

  std::string Name() const { return objectName().toStdString(); }

  // Makes an action at the end of the list.
  TAction* AddAction(const std::string& name, const std::string& caption = {},
                     TAction::TNotifyEvent onExecute = {}, TAction::TNotifyEvent onUpdate = {});
  int ActionCount() const { return static_cast<int>(FActions.size()); }
  TAction* Actions(int index) const;
  const std::vector<TAction*>& AllActions() const { return FActions; }
  // The first action of the name, comparing with or without regard to (ASCII) case.
  TAction* FindAction(const std::string& name, bool caseSensitive) const;

  TImageList* Images() const { return FImages; }
  void SetImages(TImageList* images);

  // The update handler of every action, in list order.
  void UpdateActions();
  // Whether the window the list belongs to is shown.
  bool IsShown() const;
  // The first enabled action of the list with the key sequence executes; true when one did.
  bool ExecuteShortCut(const QKeySequence& key);

  // One idle pass over the lists of every shown window (see TQuarnelApplication::Idle).
  static void UpdateShownLists();

  // The update handlers that run inside one UpdateActions or idle pass see the same round
  // number, so that they can share what they work out; 0 outside a round (a single Update).
  class TUpdateRound {
  public:
    TUpdateRound();
    ~TUpdateRound();
    TUpdateRound(const TUpdateRound&) = delete;
    TUpdateRound& operator=(const TUpdateRound&) = delete;

  private:
    bool FOuter;
  };
  static uint64_t CurrentUpdateRound();

private:
  friend class TAction;
  void Insert(TAction* action);
  void Remove(TAction* action);
  void IndexName(TAction* action, const std::string& name, bool add);
  QWidget* OwnerWidget() const;

  std::vector<TAction*> FActions;
  // By ASCII-lower-cased name, in list order.
  std::unordered_map<std::string, std::vector<TAction*>> FByName;
  TImageList* FImages = nullptr;
};
