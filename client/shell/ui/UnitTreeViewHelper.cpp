/*
 * Binds a helper object to each node it adds to a TTreeView, so that the node shows the text,
 * image and check state of a data object. AddRootNode and AddChild make an empty node, the factory
 * hangs a helper on it, and the helper's Create fills the node and loads its children.
 * TTreeViewHelper hooks the tree's change handlers, events and delegate to add multi-selection,
 * check boxes, cut and paste, sorting and dragging. Nodes own their helpers, and a dying helper
 * reports back so that the cut and anchor pointers are cleared. The tree must outlive its
 * TTreeViewHelper, whose destructor still uses it.
 */
#include "client/shell/ui/UnitTreeViewHelper.h"

#include <QApplication>
#include <QDrag>
#include <QFontMetrics>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <vector>

#include "client/shell/UnitHelperClipboard.h"
#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/qt/QtClipboard.h"
#include "client/shell/ui/UnitCheckBoxImageList.h"
#include "platform/rtl/Exceptions.h"

namespace {

// The helper a node's data holds, recorded beside the data so that other data never passes for
// a helper.
constexpr int HelperRole = Qt::UserRole + 0x4801;
constexpr int StateIndexRole = TreeNodeStateIndexRole;
constexpr int CutRole = Qt::UserRole + 0x4803;
// Set on the tree widget by ApplyLook and read by the delegate's sizeHint; while it is unset, rows
// keep the height Qt works out.
constexpr const char* ItemHeightProperty = "quarnelItemHeight";
constexpr int StateImageWidth = TreeNodeStateImageWidth;

// Counts the node itself as inside the branch, and gives false for a null node, so callers can
// pass an empty selection unchecked.
bool IsBelowOrSame(TTreeNode* node, TTreeNode* ancestor) {
  for (; node != nullptr; node = node->Parent())
    if (node == ancestor) return true;
  return false;
}

// Draws flagged nodes of a multi-selection, state images and the row height of the look.
class TTreeHelperDelegate : public QStyledItemDelegate {
public:
  TTreeHelperDelegate(TTreeViewHelper* helper, QObject* parent)
      : QStyledItemDelegate(parent), FHelper(helper) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem opt(option);
    TTreeNode* node = TTreeView::NodeOf(FHelper->TreeView()->itemFromIndex(index));
    TTreeNodeHelper* helper = TTreeViewHelper::NodeHelper(node);
    if (helper && FHelper->MultiSelect()) {
      TTreeView* tree = FHelper->TreeView();
      // With multi-selection the helpers' FSelected flags decide what looks selected, so the
      // tree's own state is dropped first and set again just for flagged rows while the tree has
      // the focus.
      opt.state &= ~QStyle::State_Selected;
      if (helper->IsSelected()) {
        if (tree->hasFocus()) {
          opt.state |= QStyle::State_Selected;
        } else {
          opt.backgroundBrush = opt.palette.brush(QPalette::Button);
          opt.palette.setColor(QPalette::Text, opt.palette.color(QPalette::ButtonText));
        }
      }
    }
    const QVariant state = index.data(StateIndexRole);
    if (FHelper->CheckBoxes() && state.isValid() && state.toInt() >= 0 && FHelper->StateImages()) {
      // Centres the image in the row: an image of 16 in a row of 20 starts 2 below the top.
      // StateIconRect repeats this sum for hit testing, so the two must change together.
      const QRect box(opt.rect.left(), opt.rect.top() + (opt.rect.height() - StateImageWidth) / 2,
                      StateImageWidth, StateImageWidth);
      FHelper->StateImages()->Icon(state.toInt()).paint(painter, box);
      // Moving the left edge makes the inherited paint draw icon and text to the right of the box;
      // sizeHint adds the same width so that the text is not cut short.
      opt.rect.setLeft(opt.rect.left() + StateImageWidth);
    }
    QStyledItemDelegate::paint(painter, opt, index);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QVariant height = FHelper->TreeView()->property(ItemHeightProperty);
    if (height.isValid()) size.setHeight(height.toInt());
    if (FHelper->CheckBoxes()) size.setWidth(size.width() + StateImageWidth);
    return size;
  }

private:
  TTreeViewHelper* FHelper;
};

}  // namespace

// ---- TTreeNodeHelperFactory -----------------------------------------------------------------

TTreeNodeHelperClass TTreeNodeHelperFactory::HelperClassFor(TQVDataObject* dataObject) const {
  // This factory knows no helper classes: a caller that passes no class ends here with an
  // exception naming the data object's class, or with an empty name for a null object.
  const std::string name = dataObject ? std::string(dataObject->ClassName()) : std::string();
  throw EQuarnelError(SNoHelperClass + name);
}

TTreeNodeHelper* TTreeNodeHelperFactory::CreateHelper(TTreeViewHelper* treeHelper, TTreeNode* node,
                                                      TTreeNodeHelperClass helperClass,
                                                      TQVDataObject* dataObject) const {
  // An explicit class wins; the factory is asked only when none is given.
  if (helperClass == nullptr) helperClass = HelperClassFor(dataObject);
  std::unique_ptr<TTreeNodeHelper> helper = helperClass();
  TTreeNodeHelper* result = helper.get();
  // The node owns its helper from here on.
  node->SetData(std::shared_ptr<void>(helper.release(),
                                      [](void* p) { delete static_cast<TTreeNodeHelper*>(p); }));
  // The mark repeats the pointer just stored as data, and NodeHelper trusts the data only while
  // both agree. Both are set before Create, since that may load children and look up this helper.
  // If Create throws, the node already owns the helper and frees it when the caller deletes the
  // node.
  node->setData(0, HelperRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(result)));
  result->Create(treeHelper, dataObject, node);
  return result;
}

const TTreeNodeHelperFactory& TTreeNodeHelperFactory::Instance() {
  static const TTreeNodeHelperFactory factory;
  return factory;
}

// ---- TTreeViewHelper ------------------------------------------------------------------------

TTreeViewHelper::TTreeViewHelper(TTreeView* treeView) : FTreeView(treeView) {
  // The handlers found here are still called from DoChanging and DoChange, and the destructor puts
  // them back. That undoes the hooking correctly only if nobody else has replaced them in the
  // meantime, so several helpers on one tree must go in reverse order.
  FOldChanging = FTreeView->OnChanging;
  FOldChange = FTreeView->OnChange;
  FTreeView->OnChanging = [this](TTreeView* sender, TTreeNode* node, bool& allow) {
    DoChanging(sender, node, allow);
  };
  FTreeView->OnChange = [this](TTreeView* sender, TTreeNode* node) { DoChange(sender, node); };
  FOldDelegate = FTreeView->itemDelegate();
  FDelegate = new TTreeHelperDelegate(this, FTreeView);
  FTreeView->setItemDelegate(FDelegate);
  // Two filters are needed because focus events reach the tree itself while mouse events reach its
  // viewport.
  FTreeView->installEventFilter(this);
  FTreeView->viewport()->installEventFilter(this);
  FAnchorNode = FTreeView->Selected();
}

TTreeViewHelper::~TTreeViewHelper() {
  FTreeView->viewport()->removeEventFilter(this);
  FTreeView->removeEventFilter(this);
  FTreeView->OnChanging = FOldChanging;
  FTreeView->OnChange = FOldChange;
  // The old delegate goes back before FDelegate is deleted, so that the view is not left without
  // one.
  if (FOldDelegate) FTreeView->setItemDelegate(FOldDelegate);
  delete FDelegate;
  // The nodes keep their helpers; they no longer report to this helper.
  for (TTreeNode* node = FTreeView->GetFirstNode(); node; node = node->GetNext())
    if (TTreeNodeHelper* helper = NodeHelper(node)) helper->FTreeHelper = nullptr;
  FTreeView->setProperty(ItemHeightProperty, QVariant());
}

// Runs before the tree handles the press, so FAnchorNode is still the anchor of the earlier click
// and the tree's selection has not yet followed this one.
void TTreeViewHelper::DoMouseDown(TMouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  const QPoint point(x, y);
  TTreeNode* node = TTreeView::NodeOf(FTreeView->itemAt(point));
  if (node && FCheckBoxes && StateIconRect(node).contains(point)) {
    if (TTreeNodeHelper* helper = NodeHelper(node)) {
      helper->ToggleCheck();
      CheckStateChanged(node);
    }
  }
  // Selecting on a right press makes commands that read the tree's selection, such as
  // CopySelected, act on the row under the pointer.
  if (node && button == TMouseButton::mbRight) FTreeView->SetSelected(node);
  if (FDragEnabled && button == TMouseButton::mbLeft) {
    FPressPoint = point;
    FPressTime = CurrentTime();
  }
  if (node && FMultiSelect && button == TMouseButton::mbLeft) {
    // Ctrl on the anchor toggles its flag here. Ctrl on another node is left to DoChange, which
    // flags the newly selected node and, with Ctrl down, keeps the other flags.
    if ((shift & Qt::ControlModifier) && node == FAnchorNode) {
      if (TTreeNodeHelper* helper = NodeHelper(node)) helper->FSelected = !helper->FSelected;
    } else if ((shift & Qt::ShiftModifier) && FAnchorNode && node != FAnchorNode) {
      // Every node between the two by position in the whole tree, both ends included.
      int from = -1;
      int to = -1;
      int index = 0;
      for (TTreeNode* n = FTreeView->GetFirstNode(); n; n = n->GetNext(), ++index) {
        if (n == node) from = index;
        if (n == FAnchorNode) to = index;
      }
      // Taking the smaller and larger index lets the range run either way: a click at 2 with the
      // anchor at 6 flags 2 to 6. Flags outside the range stay as they are. An index of -1 means
      // the walk did not meet the node, and then nothing is flagged.
      if (from >= 0 && to >= 0) {
        index = 0;
        for (TTreeNode* n = FTreeView->GetFirstNode(); n; n = n->GetNext(), ++index)
          if (index >= std::min(from, to) && index <= std::max(from, to))
            if (TTreeNodeHelper* helper = NodeHelper(n)) helper->FSelected = true;
      }
    }
    FTreeView->viewport()->update();
  }
}

void TTreeViewHelper::CheckStateChanged(TTreeNode* node) {
  if (OnCheckStateChanged) OnCheckStateChanged(this, node);
}

const TTreeNodeHelperFactory& TTreeViewHelper::HelperFactory() const {
  return TTreeNodeHelperFactory::Instance();
}

// Treats all nodes as equal, which together with the stable sort in SortChildren leaves their
// order unchanged.
int TTreeViewHelper::CompareHelpers(TTreeNodeHelper*, TTreeNodeHelper*) { return 0; }

TTreeNode* TTreeViewHelper::AddRootNode(TQVDataObject* dataObject, TTreeNodeHelperClass helperClass) {
  // Repeated for each root node, so the row height follows the image list and font the tree has by
  // now.
  ApplyLook(FTreeView);
  TTreeNode* node = FTreeView->AddChild(nullptr, {});
  try {
    HelperFactory().CreateHelper(this, node, helperClass, dataObject);
  } catch (...) {
    // Without this a failed creation would leave an empty node with no usable helper in the tree.
    node->Delete();
    throw;
  }
  return node;
}

void TTreeViewHelper::CutSelected() {
  // Must come first: CopySelected unmarks an earlier cut node and clears FCutNode, which would
  // undo a mark set before it. The node itself stays in the tree until Paste.
  CopySelected();
  if (FCutNode) SetNodeCut(FCutNode, false);
  FCutNode = FTreeView->Selected();
  if (FCutNode) SetNodeCut(FCutNode, true);
}

void TTreeViewHelper::CopySelected() {
  TTreeNode* selected = FTreeView->Selected();
  TTreeNodeHelper* helper = NodeHelper(selected);
  CopyDataObjectToClipboard(Clipboard(), helper ? helper->DataObject() : nullptr);
  // A plain copy ends a pending cut, so the next Paste inserts the data instead of moving a node.
  if (FCutNode) SetNodeCut(FCutNode, false);
  FCutNode = nullptr;
}

void TTreeViewHelper::Paste() {
  if (!Clipboard().HasData()) return;
  // A move needs both a cut node and a clipboard that still reports the data as its own; once
  // something else has been copied, the clipboard's content is pasted instead. FCutNode is cleared
  // at the end, so a second Paste no longer moves.
  if (FCutNode && Clipboard().IsOwnData()) {
    TTreeNode* source = FCutNode;
    MoveNode(source, FTreeView->Selected());
    // The move may have deleted the cut node.
    if (FCutNode) SetNodeCut(FCutNode, false);
  } else {
    TTreeNode* target = FTreeView->Selected();
    PasteDataObjectsFromClipboard(Clipboard(), [this, target](TQVDataObject& object) {
      PasteDataObject(&object, target);
    });
  }
  FCutNode = nullptr;
}

// With this default, pasting a cut node leaves the tree as it was and just takes away the cut
// look.
bool TTreeViewHelper::MoveNode(TTreeNode*, TTreeNode*) { return false; }

void TTreeViewHelper::Sort() {
  FTreeView->setUpdatesEnabled(false);
  SortChildren(nullptr);
  FTreeView->setUpdatesEnabled(true);
}

// A null parent stands for the top level. Each level is put in order before the recursion enters
// its nodes. CompareHelpers gets null for a node without a helper, so an override has to cope with
// that.
void TTreeViewHelper::SortChildren(TTreeNode* parent) {
  const int count = parent ? parent->Count() : FTreeView->TopLevelCount();
  // The order is worked out on a copy, because moving nodes shifts the indexes they are read by.
  std::vector<TTreeNode*> nodes;
  for (int i = 0; i < count; ++i)
    nodes.push_back(parent ? parent->Item(i) : FTreeView->TopLevelNode(i));
  std::stable_sort(nodes.begin(), nodes.end(), [this](TTreeNode* a, TTreeNode* b) {
    return CompareHelpers(NodeHelper(a), NodeHelper(b)) < 0;
  });
  // Positions before i are already final. For A, B, C wanted as C, A, B, the first pass puts C
  // before A, and the next two find their nodes in place, so one move is enough.
  for (size_t i = 0; i < nodes.size(); ++i) {
    TTreeNode* current = parent ? parent->Item(static_cast<int>(i))
                                : FTreeView->TopLevelNode(static_cast<int>(i));
    if (current != nodes[i]) nodes[i]->MoveTo(current, TNodeAttachMode::naInsert);
  }
  for (TTreeNode* node : nodes) SortChildren(node);
}

void TTreeViewHelper::PasteDataObject(TQVDataObject* dataObject, TTreeNode* target) {
  // An object pasted on no node, or on a node without a helper, is dropped without an error.
  if (TTreeNodeHelper* helper = NodeHelper(target)) helper->InsertDataObject(dataObject, nullptr);
}

// Images 16 high give rows of 20. Without an image list the font decides, measured on letters that
// reach both above and below the baseline.
int TTreeViewHelper::ItemHeight(TTreeView* treeView) {
  if (TImageList* images = treeView->Images()) return images->Height() + 4;
  return QFontMetrics(treeView->font()).boundingRect(QStringLiteral("Wg")).height() + 4;
}

void TTreeViewHelper::ApplyLook(TTreeView* treeView) {
  treeView->setIndentation(10);
  treeView->setProperty(ItemHeightProperty, ItemHeight(treeView));
  // Setting the property does not itself lay the rows out again; this makes the view ask sizeHint
  // for the new height.
  treeView->doItemsLayout();
}

TTreeNodeHelper* TTreeViewHelper::NodeHelper(TTreeNode* node) {
  if (node == nullptr || node->Data() == nullptr) return nullptr;
  // Data set by other code after the helper no longer matches the mark, so it yields null instead
  // of being cast to a type it does not have.
  const QVariant mark = node->data(0, HelperRole);
  if (!mark.isValid() || mark.value<quintptr>() != reinterpret_cast<quintptr>(node->Data()))
    return nullptr;
  return static_cast<TTreeNodeHelper*>(node->Data());
}

// Deletes the helper along with its node, so the caller must not use nodeHelper afterwards.
void TTreeViewHelper::DeleteNode(TTreeNodeHelper* nodeHelper) {
  if (nodeHelper == nullptr) return;
  TTreeNode* node = nodeHelper->Node();
  // The selection leaves the doomed branch first, to the parent, else the previous sibling, else
  // the next. If none exists, the selection is set to null.
  if (IsBelowOrSame(FTreeView->Selected(), node)) {
    TTreeNode* next = node->Parent();
    if (!next) next = node->GetPrevSibling();
    if (!next) next = node->GetNextSibling();
    FTreeView->SetSelected(next);
  }
  node->Delete();
}

std::string TTreeViewHelper::SelectedPath(const std::string& separator) const {
  std::string path;
  // Climbs from the selected node and puts each ancestor in front: for B under A under Root and
  // the separator "/", path grows from "B" to "A/B" to "Root/A/B". Without a selection it stays
  // empty.
  for (TTreeNode* node = FTreeView->Selected(); node; node = node->Parent())
    path = node == FTreeView->Selected() ? node->Text() : node->Text() + separator + path;
  return path;
}

void TTreeViewHelper::SetCheckBoxes(bool on) {
  FCheckBoxes = on;
  // The images are made on first use and kept when the boxes are switched off. The flag is set
  // before the refresh, because RefreshNode reads it to choose between a state and -1.
  if (on && !FStateImages) FStateImages = std::make_unique<TImageListCheckBoxState>();
  RefreshStateImages();
}

void TTreeViewHelper::RefreshStateImages() {
  for (TTreeNode* node = FTreeView->GetFirstNode(); node; node = node->GetNext())
    if (TTreeNodeHelper* helper = NodeHelper(node)) helper->RefreshNode();
  // Rows with check boxes are wider, so their sizes have to be asked for again.
  FTreeView->doItemsLayout();
}

void TTreeViewHelper::SetMultiSelect(bool on) {
  FMultiSelect = on;
  if (!on) ClearMultiSelection();
}

void TTreeViewHelper::SetDragEnabled(bool on) { FDragEnabled = on; }

void TTreeViewHelper::ClearMultiSelection() {
  // Sets the flags back to the tree's own selection rather than to nothing, so the selected node
  // stays flagged.
  for (TTreeNode* node = FTreeView->GetFirstNode(); node; node = node->GetNext())
    if (TTreeNodeHelper* helper = NodeHelper(node)) helper->FSelected = node->Selected();
  FTreeView->viewport()->update();
}

TQVDataObjectClipboard& TTreeViewHelper::Clipboard() {
  if (!FClipboard) FClipboard = std::make_unique<TQVDataObjectClipboard>(QtSystemClipboard());
  return *FClipboard;
}

bool TTreeViewHelper::IsNodeCut(const TTreeNode* node) {
  return node && node->data(0, CutRole).toBool();
}

void TTreeViewHelper::SetNodeCut(TTreeNode* node, bool cut) {
  node->setData(0, CutRole, cut ? QVariant(true) : QVariant());
  // An empty QVariant takes the colour override away, so the node falls back to the tree's normal
  // text colour when the cut ends.
  node->setData(0, Qt::ForegroundRole,
                cut ? QVariant(FTreeView->palette().brush(QPalette::Disabled, QPalette::Text)) : QVariant());
}

// Gives an empty rectangle, which contains no point, when there is no box to hit: boxes off, a
// state of -1, or a row that is not shown, such as one under a collapsed parent.
QRect TTreeViewHelper::StateIconRect(TTreeNode* node) const {
  if (!node || !FCheckBoxes || node->data(0, StateIndexRole).toInt() < 0) return {};
  const QRect row = FTreeView->visualItemRect(node);
  if (row.isEmpty()) return {};
  return QRect(row.left(), row.top() + (row.height() - StateImageWidth) / 2, StateImageWidth,
               StateImageWidth);
}

// FCutNode and FAnchorNode are plain pointers; clearing them here keeps Paste and the range
// selection from using a deleted node. Paste relies on this when a move deletes the cut node.
void TTreeViewHelper::NodeHelperDestroyed(TTreeNodeHelper* helper) {
  if (helper->FNode == FCutNode) FCutNode = nullptr;
  if (helper->FNode == FAnchorNode) FAnchorNode = nullptr;
}

void TTreeViewHelper::DoChange(TTreeView* sender, TTreeNode* node) {
  if (FMultiSelect) {
    if (TTreeNodeHelper* helper = NodeHelper(node)) helper->FSelected = true;
    // During a press its own modifiers count; the application's follow only real input.
    const Qt::KeyboardModifiers mods =
        FInMouseDown ? FPressModifiers : QApplication::keyboardModifiers();
    // Without Shift or Ctrl the click starts afresh and just the tree's own selection stays
    // flagged. The earlier handler is called after this, so it sees the final flags.
    if (!(mods & (Qt::ShiftModifier | Qt::ControlModifier))) ClearMultiSelection();
  }
  if (FOldChange) FOldChange(sender, node);
}

void TTreeViewHelper::DoChanging(TTreeView* sender, TTreeNode* node, bool& allowChange) {
  if (FOldChanging) FOldChanging(sender, node, allowChange);
  // Read while the change is still being asked for, and only if the earlier handler did not refuse
  // it. After a mouse press, eventFilter moves the anchor on to the pressed node.
  if (allowChange && FMultiSelect) FAnchorNode = sender->Selected();
}

// Dragging takes two steps. The first move off the press point within a second of the press sets
// the origin, then a distance of 3 from there starts the drag: pressed at (10,10), moved to
// (11,10), the drag starts at (13,11), as 2 + 1 = 3.
void TTreeViewHelper::MouseMove(Qt::MouseButtons buttons, const QPoint& point) {
  if (!FDragEnabled || !(buttons & Qt::LeftButton)) return;
  if (FDragPending) {
    if ((point - FDragOrigin).manhattanLength() >= 3) {
      // Cleared before StartDrag, whose exec does not return until the drag ends; moves handled
      // meanwhile must not start a second one.
      FDragPending = false;
      StartDrag();
    }
    return;
  }
  if (point != FPressPoint && CurrentTime() - FPressTime < 1.0 / 86400) {
    FDragPending = true;
    FDragOrigin = point;
  }
}

void TTreeViewHelper::MouseUp(Qt::MouseButton button) {
  if (button != Qt::LeftButton) return;
  FPressPoint = QPoint(-1, -1);
  // Times count in days, so this lies a full day back and the one-second test in MouseMove fails
  // until the next press.
  FPressTime = CurrentTime() - 1;
  FDragPending = false;
}

void TTreeViewHelper::StartDrag() {
  auto* drag = new QDrag(FTreeView);
  auto* mime = new QMimeData();
  // The format name alone marks the drag as a tree node; the data stays empty. The drag object
  // takes over the mime data, and Qt disposes of the drag, so neither is deleted here.
  mime->setData(QStringLiteral("application/x-quarnel-tree-node"), QByteArray());
  drag->setMimeData(mime);
  drag->exec(Qt::MoveAction | Qt::CopyAction);
}

bool TTreeViewHelper::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FTreeView) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
      FTreeView->viewport()->update();
    return false;
  }
  if (watched != FTreeView->viewport()) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      // The press sent again below passes through this filter a second time and has to reach the
      // viewport untouched, or it would be handled twice and sent without end.
      if (FInMouseDown) return false;
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint point = mouse->position().toPoint();
      const TMouseButton button = mouse->button() == Qt::RightButton  ? TMouseButton::mbRight
                                  : mouse->button() == Qt::LeftButton ? TMouseButton::mbLeft
                                                                      : TMouseButton::mbMiddle;
      TTreeNode* pressed = TTreeView::NodeOf(FTreeView->itemAt(point));
      DoMouseDown(button, mouse->modifiers(), point.x(), point.y());
      // The tree's own handling runs now, so that the anchor follows the selection it makes.
      FInMouseDown = true;
      // Stored before the event is sent, because DoChange runs inside that call and reads them.
      FPressModifiers = mouse->modifiers();
      QPointer<QObject> guard(watched);
      QCoreApplication::sendEvent(watched, event);
      // Handling the press can destroy the tree; then no member is touched any more. True is
      // returned because the viewport has already had the event.
      if (!guard) return true;
      FInMouseDown = false;
      // DoChanging left the anchor on the earlier selection. Once the press has really selected
      // its node, the anchor moves there, so the next Shift click ranges from the last click.
      if (pressed && NodeHelper(pressed) && FTreeView->Selected() == pressed) FAnchorNode = pressed;
      return true;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      MouseMove(mouse->buttons(), mouse->position().toPoint());
      return false;
    }
    case QEvent::MouseButtonRelease:
      MouseUp(static_cast<QMouseEvent*>(event)->button());
      return false;
    default:
      return false;
  }
}

// ---- TTreeNodeHelper ------------------------------------------------------------------------

TTreeNodeHelper::~TTreeNodeHelper() {
  if (FTreeHelper) FTreeHelper->NodeHelperDestroyed(this);
}

// Create runs inside this call and loads children in turn, so a single call can build a whole
// branch. On failure the new node is removed together with what was added below it.
TTreeNode* TTreeNodeHelper::AddChild(TQVDataObject* dataObject, TTreeNodeHelperClass helperClass) {
  TTreeNode* node = FNode->TreeView()->AddChild(FNode, {});
  try {
    HelperFactory().CreateHelper(FTreeHelper, node, helperClass, dataObject);
  } catch (...) {
    node->Delete();
    throw;
  }
  return node;
}

const TTreeNodeHelperFactory& TTreeNodeHelper::HelperFactory() const {
  return TTreeNodeHelperFactory::Instance();
}

void TTreeNodeHelper::DeleteChildren() {
  TTreeView* tree = FNode->TreeView();
  TTreeNode* selected = tree ? tree->Selected() : nullptr;
  // A selection inside the branch moves up to this node before the children go; one elsewhere is
  // left alone.
  if (selected && selected != FNode && IsBelowOrSame(selected, FNode)) tree->SetSelected(FNode);
  FNode->DeleteChildren();
}

// Goes down through all levels, but does not enter the branch of a child that has no helper.
void TTreeNodeHelper::RefreshChildren() {
  for (int i = 0; i < FNode->Count(); ++i) {
    if (TTreeNodeHelper* child = FromNode(FNode->Item(i))) {
      child->RefreshNode();
      child->RefreshChildren();
    }
  }
}

void TTreeNodeHelper::RefreshAncestors() {
  for (TTreeNode* node = FNode->Parent(); node; node = node->Parent())
    if (TTreeNodeHelper* helper = FromNode(node)) helper->RefreshNode();
}

// Covers the siblings on both sides with their branches; this node itself is not refreshed.
void TTreeNodeHelper::RefreshSiblings() {
  auto refresh = [](TTreeNode* node) {
    if (TTreeNodeHelper* helper = FromNode(node)) {
      helper->RefreshNode();
      helper->RefreshChildren();
    }
  };
  for (TTreeNode* node = FNode->GetPrevSibling(); node; node = node->GetPrevSibling()) refresh(node);
  for (TTreeNode* node = FNode->GetNextSibling(); node; node = node->GetNextSibling()) refresh(node);
}

// The fields come first because RefreshNode and LoadChildren work on them. Called by the factory
// once the node already owns this helper.
void TTreeNodeHelper::Create(TTreeViewHelper* treeHelper, TQVDataObject* dataObject, TTreeNode* node) {
  FTreeHelper = treeHelper;
  FDataObject = dataObject;
  FNode = node;
  FSelected = node->Selected();
  RefreshNode();
  LoadChildren();
}

void TTreeNodeHelper::RefreshNode() {
  FNode->SetText(GetText());
  const int image = GetImageIndex();
  FNode->SetImageIndex(image);
  FNode->SetSelectedIndex(image);
  // A state of -1 means no box: the delegate draws none and StateIconRect is empty.
  FNode->setData(0, StateIndexRole,
                 FTreeHelper && FTreeHelper->CheckBoxes() ? GetStateIndex() : -1);
}

// Needs a data object, since it is dereferenced unchecked. The expanded state is noted first
// because loading the children anew can lose it.
void TTreeNodeHelper::Reload() {
  const bool expanded = FNode->Expanded();
  RequestDataObject(*GQuarnelServer, *FDataObject);
  RefreshNode();
  LoadChildren();
  if (expanded) FNode->Expand(false);
}

void TTreeNodeHelper::Save() {
  // If the update throws, the node keeps its old text and children. Otherwise both are taken
  // afresh from the object as the update left it.
  UpdateDataObject(*GQuarnelServer, *FDataObject);
  RefreshNode();
  LoadChildren();
}

// The defaults here and below refuse: nothing is inserted, dropped or moved unless a helper class
// provides for it.
TTreeNode* TTreeNodeHelper::InsertDataObject(TQVDataObject*, TTreeNode*) { return nullptr; }

bool TTreeNodeHelper::CanAcceptDrop(TTreeNodeHelper*) { return false; }

bool TTreeNodeHelper::MoveTo(TTreeNode*) { return false; }

// Each of these four tests mirrors the guard at the start of its move method, so the pairs must be
// kept in step.
bool TTreeNodeHelper::CanMoveUp() { return FNode->GetPrevSibling() != nullptr; }
bool TTreeNodeHelper::CanMoveDown() { return FNode->GetNextSibling() != nullptr; }
bool TTreeNodeHelper::CanOutdent() { return FNode->Parent() != nullptr; }
bool TTreeNodeHelper::CanIndent() { return FNode->GetPrevSibling() != nullptr; }

// Repainting is switched back on even if the move throws; otherwise the tree would stay frozen on
// screen.
void TTreeNodeHelper::RunMove(const std::function<void()>& move) {
  TTreeView* tree = FNode->TreeView();
  tree->setUpdatesEnabled(false);
  try {
    move();
  } catch (...) {
    tree->setUpdatesEnabled(true);
    throw;
  }
  tree->setUpdatesEnabled(true);
}

void TTreeNodeHelper::MoveUp() {
  TTreeNode* previous = FNode->GetPrevSibling();
  if (!previous) return;
  RunMove([&] { FNode->MoveTo(previous, TNodeAttachMode::naInsert); });
}

void TTreeNodeHelper::MoveDown() {
  TTreeNode* next = FNode->GetNextSibling();
  if (!next) return;
  RunMove([&] {
    // Nodes can be inserted only before another, so moving down means going before the next but
    // one: B in A, B, C, D goes before D, giving A, C, B, D. With no such node it is added at the
    // end.
    if (TTreeNode* after = next->GetNextSibling()) {
      FNode->MoveTo(after, TNodeAttachMode::naInsert);
    } else {
      FNode->MoveTo(next, TNodeAttachMode::naAdd);
    }
  });
}

void TTreeNodeHelper::Outdent() {
  TTreeNode* parent = FNode->Parent();
  if (!parent) return;
  RunMove([&] {
    // Lands directly behind its former parent, by going before the parent's next sibling.
    if (TTreeNode* after = parent->GetNextSibling()) {
      FNode->MoveTo(after, TNodeAttachMode::naInsert);
    } else {
      // The end of the grandparent's children, or of the root level.
      FNode->MoveTo(parent, TNodeAttachMode::naAdd);
    }
  });
}

void TTreeNodeHelper::Indent() {
  TTreeNode* previous = FNode->GetPrevSibling();
  if (!previous) return;
  RunMove([&] {
    // Expanded so that the moved node does not vanish into a collapsed branch.
    previous->Expand(false);
    FNode->MoveTo(previous, TNodeAttachMode::naAddChild);
  });
}

void TTreeNodeHelper::SetSelected(bool on) {
  // Without multi-selection the tree's own selection is used, and a call with false does nothing.
  // With it, just the flag changes, and the repaint makes the delegate show it.
  if (!FTreeHelper || !FTreeHelper->MultiSelect()) {
    if (on) FNode->TreeView()->SetSelected(FNode);
    return;
  }
  if (FSelected != on) {
    FSelected = on;
    FNode->TreeView()->viewport()->update();
  }
}

void TTreeNodeHelper::ReplaceHelper(TTreeNode* node, TQVDataObject* dataObject,
                                    TTreeNodeHelperClass helperClass) {
  // Found out beforehand, because CreateHelper may delete this helper and its members could not be
  // read afterwards.
  const bool replacesSelf = FromNode(node) == this;
  HelperFactory().CreateHelper(FTreeHelper, node, helperClass, dataObject);
  // This helper is gone when it was the node's own; the new one refreshed itself.
  if (replacesSelf) return;
  RefreshNode();
  LoadChildren();
}

std::string TTreeNodeHelper::DataObjectID() const {
  if (!FDataObject) return {};
  // The raw text: reading the key of a new object through its getter would give it one.
  try {
    TQVIDProperty* id = FDataObject->GetIDProperty();
    return id ? id->GetText() : std::string();
  } catch (const EAbstractError&) {
    // An object that does not implement the ID property counts as having an empty ID, like a
    // missing object or property.
    return {};
  }
}
