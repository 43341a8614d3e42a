#pragma once
// Tree views whose handlers may refuse a selection change or an expansion, over nodes that carry
// a caption, an image index, owned data and an optional "has children" mark for nodes that fill
// their children when they are expanded.

#include <functional>
#include <memory>
#include <string>

#include <QItemSelectionModel>
#include <QPointer>
#include <QTreeWidget>

#include "platform/ui/UiTypes.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitMenus.h"

class TTreeView;

enum class TNodeAttachMode { naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert };

class TTreeNode : public QTreeWidgetItem {
public:
  TTreeNode();
  ~TTreeNode() override;

  std::string Text() const;
  void SetText(const std::string& text);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int index);
  int SelectedIndex() const { return FSelectedIndex; }
  void SetSelectedIndex(int index) { FSelectedIndex = index; }
  // The picture of the tree's state images drawn before the node's own (-1 for none).
  int StateIndex() const { return FStateIndex; }
  void SetStateIndex(int index);

  // Data the node owns; freed with the node or when replaced.
  void* Data() const { return FData.get(); }
  void SetData(std::shared_ptr<void> data) { FData = std::move(data); }
  template <class T>
  T* DataAs() const {
    return static_cast<T*>(FData.get());
  }

  TTreeView* TreeView() const;
  TTreeNode* Parent() const;
  int Count() const { return childCount(); }
  TTreeNode* Item(int index) const;
  // The position among its siblings.
  int Index() const;
  int Level() const;
  TTreeNode* GetFirstChild() const { return Item(0); }
  TTreeNode* GetLastChild() const { return Item(Count() - 1); }
  TTreeNode* GetNextSibling() const;
  TTreeNode* GetPrevSibling() const;
  // The next node in depth-first order.
  TTreeNode* GetNext() const;

  // Shows the expand mark even without children (children come when it is expanded).
  bool HasChildren() const;
  void SetHasChildren(bool value);
  bool Expanded() const { return isExpanded(); }
  void Expand(bool recursive);
  void Collapse(bool recursive);
  bool Selected() const;

  // Moves the node (with its children) relative to destination.
  void MoveTo(TTreeNode* destination, TNodeAttachMode mode);
  void DeleteChildren();
  // Removes the node from its tree and frees it with its children.
  void Delete();

  // An edit in place ends here (code sets the caption with SetText): the tree's OnEdited decides.
  void setData(int column, int role, const QVariant& value) override;

private:
  friend class TTreeView;
  void ApplyIcon();

  int FImageIndex = -1;
  int FSelectedIndex = -1;
  int FStateIndex = -1;
  std::shared_ptr<void> FData;
  // Cleared when the node is freed: a handler run from the node may free it.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

class TTreeView : public QTreeWidget {
  Q_OBJECT

public:
  explicit TTreeView(QWidget* parent = nullptr, const std::string& name = {});
  ~TTreeView() override;

  // A new node as the last (or first) child of parent; at the top level without a parent.
  TTreeNode* AddChild(TTreeNode* parent, const std::string& text);
  TTreeNode* AddChildFirst(TTreeNode* parent, const std::string& text);
  // A new node just before sibling.
  TTreeNode* Insert(TTreeNode* sibling, const std::string& text);
  // A new node just after sibling's last position among its siblings (the end of its level).
  TTreeNode* Add(TTreeNode* sibling, const std::string& text);

  int TopLevelCount() const { return topLevelItemCount(); }
  TTreeNode* TopLevelNode(int index) const;
  TTreeNode* GetFirstNode() const { return TopLevelNode(0); }
  // Every node, in depth-first order.
  int NodeCount() const;
  TTreeNode* Node(int index) const;
  // Frees every node.
  void ClearNodes();

  TTreeNode* Selected() const;
  // Asks OnChanging like a click does; false when the change was refused.
  bool SetSelected(TTreeNode* node);

  TImageList* Images() const { return FImages; }
  void SetImages(TImageList* images);
  TImageList* StateImages() const { return FStateImages; }
  void SetStateImages(TImageList* images);
  // Every row's height in pixels; 0 is the style's own.
  int ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int height);
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* menu) { FPopupMenu = menu; }

  TColor Color() const;
  void SetColor(TColor color);

  // Before the selection moves to node (nullptr: to no node): clearing AllowChange refuses it;
  // a handler that raises refuses it too.
  std::function<void(TTreeView* sender, TTreeNode* node, bool& allowChange)> OnChanging;
  std::function<void(TTreeView* sender, TTreeNode* node)> OnChange;
  // Before a node opens (by the user or by code); may fill its children or refuse.
  std::function<void(TTreeView* sender, TTreeNode* node, bool& allowExpansion)> OnExpanding;
  std::function<void(TTreeView* sender, TTreeNode* node)> OnCollapsed;
  std::function<void(TTreeView* sender)> OnDblClick;

  // Editing captions in place. ReadOnly (the default) allows no edit; otherwise OnEditing may
  // refuse to open the editor on a node, and OnEdited gets the typed text, may change it, and
  // keeps the old caption by clearing Accept or by raising.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value) { FReadOnly = value; }
  // Opens the editor on node's caption; false when it was refused.
  bool EditNode(TTreeNode* node);
  bool IsEditing() const { return state() == QAbstractItemView::EditingState; }
  std::function<void(TTreeView* sender, TTreeNode* node, bool& allowEdit)> OnEditing;
  std::function<void(TTreeView* sender, TTreeNode* node, std::string& text, bool& accept)> OnEdited;

  // Drags over the tree. Source is the control the drag began at (nullptr: another program) and
  // node the node under the point (nullptr: none); clearing Accept refuses a drop there. With a
  // handler the tree moves no node itself: OnDragDrop does what the drop means.
  std::function<void(TTreeView* sender, QObject* source, TTreeNode* node, bool& accept)> OnDragOver;
  std::function<void(TTreeView* sender, QObject* source, TTreeNode* node)> OnDragDrop;

  static TTreeNode* NodeOf(QTreeWidgetItem* item) { return dynamic_cast<TTreeNode*>(item); }

  // Selection moves that nobody may refuse (moves and deletions of nodes) for a scope.
  class TForcedChange {
  public:
    explicit TForcedChange(TTreeView* view);
    ~TForcedChange();
    TForcedChange(const TForcedChange&) = delete;
    TForcedChange& operator=(const TForcedChange&) = delete;

  private:
    TTreeView* FView;
    bool FSaved = false;
  };

protected:
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  friend class TTreeSelectionModel;
  friend class TTreeNode;
  bool CanChangeTo(const QModelIndex& index);
  bool NodeEdited(TTreeNode* node, std::string& text);
  bool AcceptsDrag(QDropEvent* event, TTreeNode*& node);
  void UpdateIconSize();
  void ItemExpanded(QTreeWidgetItem* item);

  QPointer<TImageList> FImages;
  QPointer<TImageList> FStateImages;
  int FItemHeight = 0;
  QPointer<TPopupMenu> FPopupMenu;
  bool FInExpanding = false;
  bool FForceChange = false;
  bool FReadOnly = true;
};

// The selection model of a tree view: a move of the current node the view refuses does not
// happen, and only the current node can be selected.
class TTreeSelectionModel : public QItemSelectionModel {
  Q_OBJECT

public:
  TTreeSelectionModel(QAbstractItemModel* model, TTreeView* view);

  void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
  void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;
  using QItemSelectionModel::select;

private:
  TTreeView* FView;
};
