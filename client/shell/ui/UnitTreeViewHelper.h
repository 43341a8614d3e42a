#pragma once
// Controllers for trees of data objects: the tree helper hooks the tree's events once, and
// every node carries a node helper that knows its data object and answers what the node shows,
// which children it has, how it moves and what it takes on paste and drop. Modules subclass
// the node helper per kind of object and the factory to map their classes to helpers.

#include <functional>
#include <memory>
#include <string>

#include <QObject>
#include <QPoint>
#include <QPointer>

#include "client/core/UnitQVClipboard.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitTreeView.h"

class QAbstractItemDelegate;
class TImageListCheckBoxState;
class TQVDataObject;
class TTreeNodeHelper;
class TTreeViewHelper;

inline constexpr const char* SNoHelperClass = "No helper class available for data type: ";

// A node's check box, with the helper's check boxes on: the index of its state picture
// (TCheckBoxStateIndex; -1 while the tree shows no boxes) in the node's data under this role,
// drawn in a square of this width at the row's left edge, where a click toggles it. Readers that
// list what a tree shows find the boxes by it.
inline constexpr int TreeNodeStateIndexRole = Qt::UserRole + 0x4802;
inline constexpr int TreeNodeStateImageWidth = 16;

// A node-helper class: makes an unbound helper of its class. Nil means "ask the factory".
using TTreeNodeHelperClass = std::unique_ptr<TTreeNodeHelper> (*)();

template <class T>
std::unique_ptr<TTreeNodeHelper> MakeTreeNodeHelper() {
  return std::make_unique<T>();
}
template <class T>
constexpr TTreeNodeHelperClass TreeNodeHelperClassOf() {
  return &MakeTreeNodeHelper<T>;
}

class TTreeNodeHelperFactory {
public:
  virtual ~TTreeNodeHelperFactory() = default;
  // The base maps no class at all.
  virtual TTreeNodeHelperClass HelperClassFor(TQVDataObject* dataObject) const;
  // A new helper of helperClass (HelperClassFor the object when nil), created over the node.
  TTreeNodeHelper* CreateHelper(TTreeViewHelper* treeHelper, TTreeNode* node,
                                TTreeNodeHelperClass helperClass, TQVDataObject* dataObject) const;

  static const TTreeNodeHelperFactory& Instance();
};

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

class TTreeViewHelper : public QObject {
  Q_OBJECT

public:
  explicit TTreeViewHelper(TTreeView* treeView);
  ~TTreeViewHelper() override;

  TTreeView* TreeView() const { return FTreeView; }

  virtual void DoMouseDown(TMouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  virtual void CheckStateChanged(TTreeNode* node);
  virtual const TTreeNodeHelperFactory& HelperFactory() const;
  virtual int CompareHelpers(TTreeNodeHelper* a, TTreeNodeHelper* b);
  virtual TTreeNode* AddRootNode(TQVDataObject* dataObject, TTreeNodeHelperClass helperClass = nullptr);
  virtual void CutSelected();
  virtual void CopySelected();
  virtual void Paste();
  virtual bool MoveNode(TTreeNode* source, TTreeNode* target);
  virtual void Sort();
  virtual void PasteDataObject(TQVDataObject* dataObject, TTreeNode* target);
  static int ItemHeight(TTreeView* treeView);

  static void ApplyLook(TTreeView* treeView);
  static TTreeNodeHelper* NodeHelper(TTreeNode* node);
  void DeleteNode(TTreeNodeHelper* nodeHelper);
  template <class T>
  T* FindRootHelper() const {
    for (int i = 0; i < FTreeView->TopLevelCount(); ++i)
      if (auto* helper = dynamic_cast<T*>(NodeHelper(FTreeView->TopLevelNode(i)))) return helper;
    return nullptr;
  }
  std::string SelectedPath(const std::string& separator) const;
  bool CheckBoxes() const { return FCheckBoxes; }
  void SetCheckBoxes(bool on);
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool on);
  bool DragEnabled() const { return FDragEnabled; }
  void SetDragEnabled(bool on);
  void ClearMultiSelection();

  TQVDataObjectClipboard& Clipboard();
  TTreeNode* CutNode() const { return FCutNode; }
  TTreeNode* AnchorNode() const { return FAnchorNode; }
  TImageListCheckBoxState* StateImages() const { return FStateImages.get(); }
  // Whether the node is shown as cut.
  static bool IsNodeCut(const TTreeNode* node);

  std::function<void(TTreeViewHelper* sender, TTreeNode* node)> OnCheckStateChanged;

  // The area of a node's state image in the tree's client coordinates (empty without one).
  QRect StateIconRect(TTreeNode* node) const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Starts the tree's drag once the mouse went 3 pixels on; the drop is the module's.
  virtual void StartDrag();
  // The clock of the drag's press time.
  virtual TDateTime CurrentTime() const { return Now(); }

private:
  friend class TTreeNodeHelper;
  void NodeHelperDestroyed(TTreeNodeHelper* helper);
  void SetNodeCut(TTreeNode* node, bool cut);
  void DoChange(TTreeView* sender, TTreeNode* node);
  void DoChanging(TTreeView* sender, TTreeNode* node, bool& allowChange);
  void MouseMove(Qt::MouseButtons buttons, const QPoint& point);
  void MouseUp(Qt::MouseButton button);
  void SortChildren(TTreeNode* parent);
  void RefreshStateImages();

  TTreeView* FTreeView;
  std::function<void(TTreeView*, TTreeNode*, bool&)> FOldChanging;
  std::function<void(TTreeView*, TTreeNode*)> FOldChange;
  QPointer<QAbstractItemDelegate> FOldDelegate;
  QAbstractItemDelegate* FDelegate = nullptr;
  std::unique_ptr<TQVDataObjectClipboard> FClipboard;
  TTreeNode* FCutNode = nullptr;
  bool FCheckBoxes = false;
  std::unique_ptr<TImageListCheckBoxState> FStateImages;
  bool FDragEnabled = false;
  QPoint FPressPoint{-1, -1};
  TDateTime FPressTime = 0;
  bool FDragPending = false;
  QPoint FDragOrigin;
  bool FMultiSelect = false;
  TTreeNode* FAnchorNode = nullptr;
  bool FInMouseDown = false;
  Qt::KeyboardModifiers FPressModifiers;
};

class TTreeNodeHelper {
public:
  TTreeNodeHelper() = default;
  virtual ~TTreeNodeHelper();
  TTreeNodeHelper(const TTreeNodeHelper&) = delete;
  TTreeNodeHelper& operator=(const TTreeNodeHelper&) = delete;

  virtual TTreeNode* AddChild(TQVDataObject* dataObject, TTreeNodeHelperClass helperClass = nullptr);
  virtual const TTreeNodeHelperFactory& HelperFactory() const;
  virtual void DeleteChildren();
  virtual void RefreshChildren();
  virtual void RefreshAncestors();
  virtual void RefreshSiblings();
  virtual void Create(TTreeViewHelper* treeHelper, TQVDataObject* dataObject, TTreeNode* node);
  virtual int GetImageIndex() = 0;
  virtual std::string GetText() = 0;
  virtual int GetStateIndex() { return 0; }
  virtual bool IsReceived() { return true; }
  virtual void LoadChildren() {}
  virtual void RefreshNode();
  virtual void Reload();
  virtual void Save();
  virtual std::string GetStylesheet() { return {}; }
  virtual TTreeNode* InsertDataObject(TQVDataObject* dataObject, TTreeNode* beforeNode);
  virtual void ToggleCheck() {}
  virtual bool CanAcceptDrop(TTreeNodeHelper* helper);
  virtual bool AcceptDrop(TTreeNodeHelper* helper) { return CanAcceptDrop(helper); }
  virtual bool MoveTo(TTreeNode* target);
  virtual bool CanMoveUp();
  virtual bool CanMoveDown();
  virtual bool CanOutdent();
  virtual bool CanIndent();
  virtual void MoveUp();
  virtual void MoveDown();
  virtual void Outdent();
  virtual void Indent();

  static TTreeNodeHelper* FromNode(TTreeNode* node) { return TTreeViewHelper::NodeHelper(node); }
  template <class T>
  T* FindChild() const {
    for (int i = 0; i < FNode->Count(); ++i)
      if (auto* helper = dynamic_cast<T*>(FromNode(FNode->Item(i)))) return helper;
    return nullptr;
  }
  // The child helper of class T whose object's key text is id.
  template <class T>
  T* FindChildByID(const std::string& id) const {
    for (int i = 0; i < FNode->Count(); ++i)
      if (auto* helper = dynamic_cast<T*>(FromNode(FNode->Item(i))))
        if (helper->DataObjectID() == id) return helper;
    return nullptr;
  }
  // Itself or the nearest ancestor of class T.
  template <class T>
  T* FindAncestor() {
    for (TTreeNode* node = FNode; node != nullptr; node = node->Parent())
      if (auto* helper = dynamic_cast<T*>(FromNode(node))) return helper;
    return nullptr;
  }
  bool IsSelected() const { return FSelected; }
  void SetSelected(bool on);
  // Gives node a new helper over dataObject, then refreshes this helper and loads its children.
  void ReplaceHelper(TTreeNode* node, TQVDataObject* dataObject, TTreeNodeHelperClass helperClass = nullptr);

  TTreeViewHelper* TreeHelper() const { return FTreeHelper; }
  TTreeNode* Node() const { return FNode; }
  TQVDataObject* DataObject() const { return FDataObject; }
  // The key text of the object; empty without an object or a key.
  std::string DataObjectID() const;

private:
  friend class TTreeViewHelper;
  // Runs a move between the tree's begin- and end-update.
  void RunMove(const std::function<void()>& move);

  TTreeViewHelper* FTreeHelper = nullptr;
  TTreeNode* FNode = nullptr;
  TQVDataObject* FDataObject = nullptr;
  bool FSelected = false;
};
