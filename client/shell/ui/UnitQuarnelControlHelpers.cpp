/*
 * Binds tree nodes and list items to XML nodes through a data object hung on each of them, and
 * adds helpers for enabling, colouring and hit-testing controls. The address of each data object
 * is kept in one shared set, which every lookup consults before it casts the untyped pointer.
 * Setters create the object on first need, while getters return an empty value without it. After a
 * tree node has been moved, SyncTreeNodeXmlPosition has to be called to move the XML and bind it
 * again. The set has no lock, so the helpers belong on the UI thread.
 */
#include "client/shell/ui/UnitQuarnelControlHelpers.h"

#include <cstring>
#include <memory>
#include <unordered_set>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelSessionHelpers.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTreeView.h"

namespace {

// The node data the helpers made, so that data of another kind is never taken for it.
std::unordered_set<const void*>& LiveNodeData() {
  static std::unordered_set<const void*> live;
  return live;
}

// The address leaves the set before the memory is freed; otherwise other data later allocated
// there would pass for node data. The cast is needed because deleting through a void pointer is
// undefined.
struct TNodeDataDeleter {
  void operator()(void* data) const {
    LiveNodeData().erase(data);
    delete static_cast<TQuarnelTreeNodeData*>(data);
  }
};

// The unique_ptr frees the object if the insert throws. From release on, the shared pointer's
// deleter is responsible for both the object and its entry in the set.
std::shared_ptr<void> NewNodeData() {
  auto data = std::make_unique<TQuarnelTreeNodeData>();
  LiveNodeData().insert(data.get());
  return std::shared_ptr<void>(data.release(), TNodeDataDeleter{});
}

TQuarnelTreeNodeData* KnownNodeData(void* data) {
  // The pointer is only compared by address here, never dereferenced, so data of an unknown type
  // does no harm.
  if (!data || !LiveNodeData().count(data)) return nullptr;
  return static_cast<TQuarnelTreeNodeData*>(data);
}

bool AcceptsChildControls(const QWidget* widget) {
  if (qobject_cast<const QGroupBox*>(widget) || qobject_cast<const TPanel*>(widget) ||
      qobject_cast<const TFrame*>(widget) || qobject_cast<const TTabSheet*>(widget) ||
      qobject_cast<const TPageControl*>(widget) || qobject_cast<const QStackedWidget*>(widget) ||
      qobject_cast<const QTabWidget*>(widget) || qobject_cast<const QScrollArea*>(widget))
    return true;
  // The plain classes are matched by exact name, because a cast to QWidget or QFrame would accept
  // their descendants too. A QLabel derives from QFrame but reports "QLabel", so it is not a
  // container.
  const char* className = widget->metaObject()->className();
  return std::strcmp(className, "QWidget") == 0 || std::strcmp(className, "QFrame") == 0;
}

// The topmost shown child control of parent at pos (parent's coordinates).
QWidget* ChildControlAt(QWidget* parent, const QPoint& pos) {
  const QObjectList& children = parent->children();
  // Qt keeps children in stacking order with the topmost last, hence the walk from the end.
  // isHidden looks at the child's own state, so it also works while the parent is not shown.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    auto* widget = qobject_cast<QWidget*>(*it);
    if (!widget || widget->isWindow() || widget->isHidden()) continue;
    if (widget->geometry().contains(pos)) return widget;
  }
  return nullptr;
}

// Qt sets this attribute when the widget itself was disabled, not when it merely inherits that
// from its parent. A group box on a disabled form therefore still counts as enabled.
bool OwnEnabled(const QWidget* widget) { return !widget->testAttribute(Qt::WA_ForceDisabled); }

bool IsInside(const TXMLNode& node, const TXMLNode& ancestor) {
  // The walk starts at the node itself, so a node counts as inside itself.
  for (TXMLNode at = node; at; at = at.ParentNode())
    if (at.IsSameNode(ancestor)) return true;
  return false;
}

}  // namespace

// ---- Tree nodes ---------------------------------------------------------------------------------

void SetTreeNodeImage(TTreeNode* node, int kind) {
  if (!node) return;
  node->SetImageIndex(kind);
  node->SetSelectedIndex(kind);
}

// Bits above the low byte are ignored: 0x105 gives 5. An image index of -1 gives 255, while -1 is
// returned only for a missing node.
int GetTreeNodeKind(const TTreeNode* node) { return node ? node->ImageIndex() & 0xFF : -1; }

TQuarnelTreeNodeData* GetTreeNodeData(const TTreeNode* node) { return node ? KnownNodeData(node->Data()) : nullptr; }

// The node must not be null; the setters below test it first. Data of another kind is replaced.
TQuarnelTreeNodeData& EnsureTreeNodeData(TTreeNode* node) {
  if (TQuarnelTreeNodeData* data = GetTreeNodeData(node)) return *data;
  node->SetData(NewNodeData());
  return *GetTreeNodeData(node);
}

void SetTreeNodeXml(TTreeNode* node, const TXMLNode& xml) {
  if (!node) return;
  TQuarnelTreeNodeData& data = EnsureTreeNodeData(node);
  data.SetXmlNode(xml);
  // Each binding gets a fresh id, even for the same XML node, so an id remembered from before no
  // longer matches. Only elements can carry the attribute; for other nodes the id lives in the
  // data alone.
  data.SetTreeNodeId(NewGuidString());
  if (xml && xml.NodeType() == NODE_ELEMENT) xml.SetAttribute("treenodeid", data.TreeNodeId());
}

TXMLNode GetTreeNodeXml(const TTreeNode* node) {
  const TQuarnelTreeNodeData* data = GetTreeNodeData(node);
  return data ? data->XmlNode() : TXMLNode();
}

std::string GetTreeNodeDataPath(const TTreeNode* node) {
  const TQuarnelTreeNodeData* data = GetTreeNodeData(node);
  return data ? data->DataPath() : std::string();
}

std::string GetTreeNodeId(const TTreeNode* node) {
  const TQuarnelTreeNodeData* data = GetTreeNodeData(node);
  return data ? data->TreeNodeId() : std::string();
}

int GetTreeNodeOwnerLevel(const TTreeNode* node) {
  const TQuarnelTreeNodeData* data = GetTreeNodeData(node);
  return data ? data->OwnerLevel() : 0;
}

void SetTreeNodeDataPath(TTreeNode* node, const std::string& xpath) {
  if (node) EnsureTreeNodeData(node).SetDataPath(xpath);
}

void SetTreeNodeOwnerLevel(TTreeNode* node, int count) {
  if (node) EnsureTreeNodeData(node).SetOwnerLevel(count);
}

void SetTreeNodeCaption(TTreeNode* node, const std::string& text) {
  if (node) node->SetText(EllipsizeText(text, 255));
}

// The data still refers to the XML node afterwards, so it can be inserted elsewhere.
void DetachTreeNodeXml(TTreeNode* node) { DetachNode(GetTreeNodeXml(node)); }

void FreeTreeNodeData(TTreeNode* node) {
  if (node) node->SetData(nullptr);
}

void SyncTreeNodeXmlPosition(TTreeNode* node) {
  const TXMLNode xml = GetTreeNodeXml(node);
  if (!xml) return;
  // The new place is found first: without one the XML stays where it is.
  TXMLNode parent;
  // The first relative that exists decides: if the parent node has no XML, the siblings are not
  // asked and the XML stays put.
  if (TTreeNode* parentNode = node->Parent()) {
    parent = GetTreeNodeXml(parentNode);
  } else if (TTreeNode* previous = node->GetPrevSibling()) {
    const TXMLNode previousXml = GetTreeNodeXml(previous);
    if (previousXml) parent = previousXml.ParentNode();
  } else if (TTreeNode* next = node->GetNextSibling()) {
    const TXMLNode nextXml = GetTreeNodeXml(next);
    if (nextXml) parent = nextXml.ParentNode();
  }
  // Inserting an element below itself would make a cycle. A top-level sibling's XML parent may
  // also be the document, which is refused because it is no element.
  if (!parent || parent.NodeType() != NODE_ELEMENT || IsInside(parent, xml)) return;
  TXMLNode before;
  // The next sibling's XML serves as the mark only if it is a direct child of the new parent. With
  // tree children A, moved, B the XML lands right before B's; if B's XML lies elsewhere, it goes
  // to the end.
  if (TTreeNode* next = node->GetNextSibling()) {
    const TXMLNode nextXml = GetTreeNodeXml(next);
    if (nextXml && !nextXml.IsSameNode(xml) && nextXml.ParentNode().IsSameNode(parent)) before = nextXml;
  }
  // A node of another document arrives as a copy; the original then leaves its old place.
  const TXMLNode inserted = parent.InsertBefore(xml, before);
  if (!inserted.IsSameNode(xml)) DetachNode(xml);
  // Binding again is needed because the inserted node may be a copy, and the data would otherwise
  // keep pointing to the detached original.
  SetTreeNodeXml(node, inserted);
}

// ---- List items ---------------------------------------------------------------------------------

TQuarnelTreeNodeData* GetListItemData(const TListItem* item) { return item ? KnownNodeData(item->Data()) : nullptr; }

void SetListItemXml(TListItem* item, const TXMLNode& xml) {
  if (!item) return;
  if (!GetListItemData(item)) item->SetData(NewNodeData());
  GetListItemData(item)->SetXmlNode(xml);
}

TXMLNode GetListItemXml(const TListItem* item) {
  const TQuarnelTreeNodeData* data = GetListItemData(item);
  return data ? data->XmlNode() : TXMLNode();
}

void DetachListItemXml(TListItem* item) { DetachNode(GetListItemXml(item)); }

void FreeListItemData(TListItem* item) {
  if (item) item->SetData(nullptr);
}

// ---- Controls and dialogs ---------------------------------------------------------------------

void EnableChildControls(QWidget* container) {
  if (!container) return;
  const bool enabled = OwnEnabled(container);
  for (QObject* child : container->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (!widget || widget->isWindow()) continue;
    // Set before descending, since the recursion reads the child's own flag and passes that on. A
    // child disabled individually beforehand is enabled again with its container.
    widget->setEnabled(enabled);
    if (AcceptsChildControls(widget)) EnableChildControls(widget);
  }
}

void EnableEditControl(QWidget* control, bool enabled) {
  if (!control) return;
  control->setEnabled(enabled);
  // Date and time edits are covered by QAbstractSpinBox; lists, trees and grids by
  // QAbstractItemView.
  const bool editControl = qobject_cast<QLineEdit*>(control) || qobject_cast<QComboBox*>(control) ||
                           qobject_cast<QPlainTextEdit*>(control) || qobject_cast<QTextEdit*>(control) ||
                           qobject_cast<QAbstractSpinBox*>(control) || qobject_cast<QAbstractItemView*>(control);
  if (editControl) {
    SetControlColor(control, enabled ? clWindow : clBtnFace);
    return;
  }
  if (qobject_cast<QAbstractButton*>(control)) return;
  throw EQuarnelError(SEnableEditControlUnsupported);
}

QWidget* FindControlAtPoint(QWidget* container, const QPoint& screenPoint) {
  if (!container) return nullptr;
  QWidget* current = container;
  while (QWidget* hit = ChildControlAt(current, current->mapFromGlobal(screenPoint))) {
    current = hit;
    // Stops at compound controls, so a combo box is returned rather than the line edit inside it.
    if (!AcceptsChildControls(hit)) break;
  }
  return current;
}

TModalResult MessageDlgOnTop(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) {
  return QuarnelPrompt().MessageDlg(text, type, buttons, helpContext, true);
}

void TreeLoadDoneHook(TTreeNode*) {}

void WizardFormCreateHook(TForm*) {}

std::string PickerDateAsUTC(const QDateEdit* picker) {
  // The day can change in the conversion: 2 March in a zone one hour ahead of UTC becomes 1 March,
  // 23:00:00. In the format, nn stands for minutes because mm is the month.
  const QDate date = picker->date();
  const TDateTime local = EncodeDate(date.year(), date.month(), date.day());
  return FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", LocalToUTCDateTime(local));
}
