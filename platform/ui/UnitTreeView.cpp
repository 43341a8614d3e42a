/*
 * Builds a tree control on QTreeWidget whose handlers can veto a selection change, an expansion, a
 * caption edit or a drop. Clicks and code alike reach the selection model, which asks CanChangeTo
 * before the current node moves; moves and deletions of nodes suspend that question with a
 * TForcedChange scope. Typed captions come back through the node's setData, which passes them to
 * NodeEdited. A veto is read from a flag that starts as a refusal, so a handler that does not
 * finish refuses. Nodes take pictures and row height from their view, so ApplyIcon has to run
 * again when a node joins a tree or those settings change.
 */
#include "platform/ui/UnitTreeView.h"

#include <algorithm>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QPainter>

#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitDragSource.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelApplication.h"

// ---- TTreeNode ----------------------------------------------------------------------------------

TTreeNode::TTreeNode() : QTreeWidgetItem(QTreeWidgetItem::UserType) {}

// Tells a setData call still on the stack that the node is gone. That call holds its own reference
// to the flag, so the flag outlives the node.
TTreeNode::~TTreeNode() { *FAlive = false; }

std::string TTreeNode::Text() const { return text(0).toStdString(); }

void TTreeNode::SetText(const std::string& text) { setText(0, QString::fromStdString(text)); }

// Only a value for column 0 under the edit role, on a node inside a view, counts as typing.
// SetText, icons and size hints use other roles and go straight to the base class.
void TTreeNode::setData(int column, int role, const QVariant& value) {
  TTreeView* view = TreeView();
  if (role != Qt::EditRole || column != 0 || !view) {
    QTreeWidgetItem::setData(column, role, value);
    return;
  }
  std::string text = value.toString().toStdString();
  // Copied before the handler runs, because the member itself is destroyed with the node.
  const std::shared_ptr<bool> alive = FAlive;
  // After NodeEdited returns, this may point to a freed node, so only the local flag is read
  // before going on.
  if (!view->NodeEdited(this, text) || !*alive) return;
  // The qualified call stores the text, perhaps changed by the handler, without asking OnEdited
  // again.
  QTreeWidgetItem::setData(0, Qt::DisplayRole, QString::fromStdString(text));
}

void TTreeNode::SetImageIndex(int index) {
  FImageIndex = index;
  ApplyIcon();
}

void TTreeNode::SetStateIndex(int index) {
  FStateIndex = index;
  ApplyIcon();
}

// Recomputes row height and icon from the view's settings and the node's two indexes. Outside a
// view both lists are null and the icon becomes empty.
void TTreeNode::ApplyIcon() {
  TTreeView* view = TreeView();
  // The row height goes with the pictures: both are set whenever a node joins a tree.
  if (view && view->ItemHeight() > 0) {
    setSizeHint(0, QSize(0, view->ItemHeight()));  // a valid size: the height counts
  } else if (data(0, Qt::SizeHintRole).isValid()) {
    // Removes a height set earlier, so that the style's own height counts again once ItemHeight is
    // back to 0.
    setData(0, Qt::SizeHintRole, QVariant());
  }
  TImageList* images = view ? view->Images() : nullptr;
  TImageList* states = view ? view->StateImages() : nullptr;
  if (!states) {
    setIcon(0, images ? images->Icon(FImageIndex) : QIcon());
    return;
  }
  // The state picture and the node's own side by side, as one icon.
  const int width = states->Width() + (images ? images->Width() : 0);
  const int height = std::max(states->Height(), images ? images->Height() : 0);
  // For example, 16x16 state pictures beside 24x24 node pictures give a 40x24 pixmap, with the
  // node's picture starting at x = 16.
  QPixmap both(width, height);
  both.fill(Qt::transparent);
  {
    // The block ends the painter before the pixmap is made into an icon.
    QPainter painter(&both);
    const QIcon state = states->Icon(FStateIndex);
    // A node without a state picture leaves that space transparent, so its own picture still lines
    // up with those of its siblings.
    if (!state.isNull()) painter.drawPixmap(0, 0, state.pixmap(states->Width(), states->Height()));
    if (images) {
      const QIcon own = images->Icon(FImageIndex);
      if (!own.isNull())
        painter.drawPixmap(states->Width(), 0, own.pixmap(images->Width(), images->Height()));
    }
  }
  setIcon(0, QIcon(both));
}

// Null while the node is in no tree, or in a tree widget of another class.
TTreeView* TTreeNode::TreeView() const { return qobject_cast<TTreeView*>(treeWidget()); }

TTreeNode* TTreeNode::Parent() const { return TTreeView::NodeOf(parent()); }

// An index out of range gives null. GetFirstChild and GetLastChild rely on this for a node without
// children, where Count() - 1 is -1.
TTreeNode* TTreeNode::Item(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return TTreeView::NodeOf(child(index));
}

// A node with neither parent nor view gives -1, which the sibling functions read as having no
// position.
int TTreeNode::Index() const {
  if (QTreeWidgetItem* owner = parent()) return owner->indexOfChild(const_cast<TTreeNode*>(this));
  if (QTreeWidget* view = treeWidget())
    return view->indexOfTopLevelItem(const_cast<TTreeNode*>(this));
  return -1;
}

// Counts the ancestors: 0 for a top-level node, 2 for a grandchild of one.
int TTreeNode::Level() const {
  int level = 0;
  for (QTreeWidgetItem* owner = parent(); owner; owner = owner->parent()) ++level;
  return level;
}

// Asks the parent, or the view for a top-level node, for the next position. Both give null past
// the last sibling.
TTreeNode* TTreeNode::GetNextSibling() const {
  const int index = Index();
  if (index < 0) return nullptr;
  if (QTreeWidgetItem* owner = parent()) return TTreeView::NodeOf(owner->child(index + 1));
  if (TTreeView* view = TreeView()) return view->TopLevelNode(index + 1);
  return nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const {
  const int index = Index();
  if (index <= 0) return nullptr;
  if (QTreeWidgetItem* owner = parent()) return TTreeView::NodeOf(owner->child(index - 1));
  if (TTreeView* view = TreeView()) return view->TopLevelNode(index - 1);
  return nullptr;
}

// Goes down first, then to the next sibling of the node or of its nearest ancestor that has one.
// With A holding B and C, followed by D, the walk is A, B, C, D: C has no next sibling, so A
// supplies D.
TTreeNode* TTreeNode::GetNext() const {
  if (childCount() > 0) return Item(0);
  for (const TTreeNode* node = this; node; node = node->Parent())
    if (TTreeNode* sibling = node->GetNextSibling()) return sibling;
  return nullptr;
}

// The mark alone is enough for true, so a caller cannot conclude that Item(0) exists.
bool TTreeNode::HasChildren() const {
  return childCount() > 0 || childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
}

// Clearing the mark does not hide real children: the expand sign then shows only while there are
// some.
void TTreeNode::SetHasChildren(bool value) {
  setChildIndicatorPolicy(value ? QTreeWidgetItem::ShowIndicator
                                : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// The node opens before its children are counted, since OnExpanding may fill them at that moment
// and the loop should reach the new ones too.
void TTreeNode::Expand(bool recursive) {
  setExpanded(true);
  if (!recursive) return;
  for (int i = 0; i < childCount(); ++i)
    if (TTreeNode* node = Item(i)) node->Expand(true);
}

// Closes the descendants first, so that opening this node again later shows its children closed.
void TTreeNode::Collapse(bool recursive) {
  if (recursive)
    for (int i = 0; i < childCount(); ++i)
      if (TTreeNode* node = Item(i)) node->Collapse(true);
  setExpanded(false);
}

bool TTreeNode::Selected() const {
  TTreeView* view = TreeView();
  return view && view->Selected() == this;
}

// The modes naAdd, naAddFirst and naInsert place the node on destination's level, the two child
// modes under it; without a destination it goes to the end of the top level. Selection and
// expansion are noted first, because taking the item out loses both.
void TTreeNode::MoveTo(TTreeNode* destination, TNodeAttachMode mode) {
  TTreeView* view = TreeView();
  if (!view || destination == this) return;
  const bool wasSelected = Selected();
  const bool wasExpanded = isExpanded();
  // Taking a node out and putting it back is no change of selection the handlers may see.
  const QSignalBlocker blocker(view->selectionModel());
  // Blocked signals do not stop the veto, which runs inside setCurrentIndex. Taking out the
  // current item makes Qt pick another, and that must go through.
  const TTreeView::TForcedChange forced(view);
  QTreeWidgetItem* self = parent() ? parent()->takeChild(Index())
                                   : view->takeTopLevelItem(Index());
  if (!self) return;
  auto insertAt = [view](QTreeWidgetItem* owner, int index, QTreeWidgetItem* item) {
    if (owner) {
      owner->insertChild(index, item);
    } else {
      view->insertTopLevelItem(index, item);
    }
  };
  if (!destination) {
    view->addTopLevelItem(self);
  } else {
    QTreeWidgetItem* owner = destination->parent();
    switch (mode) {
      case TNodeAttachMode::naAdd:
        // The end of destination's level, not the place right after destination.
        insertAt(owner, owner ? owner->childCount() : view->topLevelItemCount(), self);
        break;
      case TNodeAttachMode::naAddFirst:
        insertAt(owner, 0, self);
        break;
      case TNodeAttachMode::naAddChild:
        destination->addChild(self);
        break;
      case TNodeAttachMode::naAddChildFirst:
        destination->insertChild(0, self);
        break;
      case TNodeAttachMode::naInsert:
        // The index is read after the node was taken out, so it is already shifted: moving A
        // before C in A, B, C finds C at 1 and gives B, A, C.
        insertAt(owner, destination->Index(), self);
        break;
    }
  }
  // Only an item inside a view has an expanded state, so this has to follow the insertion.
  setExpanded(wasExpanded);
  if (wasSelected) view->setCurrentItem(self);
}

void TTreeNode::DeleteChildren() {
  // A deletion cannot be refused: the selection moves on without asking.
  const TTreeView::TForcedChange forced(TreeView());
  // The children leave the tree before they are destroyed.
  const QList<QTreeWidgetItem*> children = takeChildren();
  qDeleteAll(children);
}

// Works on a node in no tree as well, as TForcedChange accepts a null view. The scope ends after
// the node is freed, which is why it keeps its own pointer to the view.
void TTreeNode::Delete() {
  const TTreeView::TForcedChange forced(TreeView());
  if (QTreeWidgetItem* owner = parent()) {
    owner->removeChild(this);
  } else if (QTreeWidget* view = treeWidget()) {
    view->takeTopLevelItem(view->indexOfTopLevelItem(this));
  }
  delete this;
}

// ---- TTreeSelectionModel ------------------------------------------------------------------------

TTreeSelectionModel::TTreeSelectionModel(QAbstractItemModel* model, TTreeView* view)
    : QItemSelectionModel(model, view), FView(view) {}

// The veto has to sit here, before the base class acts, since currentChanged comes too late to
// refuse. Setting the same index again asks nothing.
void TTreeSelectionModel::setCurrentIndex(const QModelIndex& index,
                                          QItemSelectionModel::SelectionFlags command) {
  if (index != currentIndex() && !FView->CanChangeTo(index)) return;
  QItemSelectionModel::setCurrentIndex(index, command);
}

void TTreeSelectionModel::select(const QItemSelection& selection,
                                 QItemSelectionModel::SelectionFlags command) {
  // One node is selected: the current one. Anything else was refused before.
  const QModelIndex current = currentIndex();
  if (current.isValid() && (command & (QItemSelectionModel::Select | QItemSelectionModel::Clear))) {
    for (const QModelIndex& index : selection.indexes()) {
      // When a click on row 3 was refused and row 1 is still current, Qt goes on to select row 3;
      // this return keeps the highlight on row 1.
      if (index.row() != current.row() || index.parent() != current.parent()) return;
    }
    // A bare clear would leave the current node without its highlight.
    if (selection.isEmpty() && (command & QItemSelectionModel::Clear)) return;
  }
  QItemSelectionModel::select(selection, command);
}

// ---- TTreeView ----------------------------------------------------------------------------------

TTreeView::TTreeView(QWidget* parent, const std::string& name) : QTreeWidget(parent) {
  setObjectName(QString::fromStdString(name));
  setColumnCount(1);
  setHeaderHidden(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Comes before the connection below, which would otherwise listen to the model Qt created first.
  setSelectionModel(new TTreeSelectionModel(model(), this));
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) {
            if (!OnChange) return;
            TTreeNode* node = NodeOf(itemFromIndex(current));
            SafeCall(this, [this, node] { OnChange(this, node); });
          });
  connect(this, &QTreeWidget::itemExpanded, this, &TTreeView::ItemExpanded);
  connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
    // ItemExpanded closes a node again when its opening was refused; that is not a collapse the
    // handler should hear of.
    if (!OnCollapsed || FInExpanding) return;
    TTreeNode* node = NodeOf(item);
    SafeCall(this, [this, node] { OnCollapsed(this, node); });
  });
  connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) {
    if (OnDblClick) SafeCall(this, [this] { OnDblClick(this); });
  });
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
    // The position of a scroll area's request is relative to its viewport, hence the mapping from
    // there.
    if (FPopupMenu) FPopupMenu->popup(viewport()->mapToGlobal(position));
  });
}

TTreeView::~TTreeView() {
  // Freeing the nodes is no selection change a handler may see.
  OnChange = nullptr;
  OnChanging = nullptr;
}

// ApplyIcon has to follow the insertion: only then can the node find the view's pictures and row
// height.
TTreeNode* TTreeView::AddChild(TTreeNode* parent, const std::string& text) {
  auto* node = new TTreeNode();
  node->SetText(text);
  if (parent) {
    parent->addChild(node);
  } else {
    addTopLevelItem(node);
  }
  node->ApplyIcon();
  return node;
}

TTreeNode* TTreeView::AddChildFirst(TTreeNode* parent, const std::string& text) {
  auto* node = new TTreeNode();
  node->SetText(text);
  if (parent) {
    parent->insertChild(0, node);
  } else {
    insertTopLevelItem(0, node);
  }
  node->ApplyIcon();
  return node;
}

// The new node takes the sibling's index and pushes it one place on. Without a sibling it goes to
// the end of the top level.
TTreeNode* TTreeView::Insert(TTreeNode* sibling, const std::string& text) {
  if (!sibling) return AddChild(nullptr, text);
  auto* node = new TTreeNode();
  node->SetText(text);
  if (QTreeWidgetItem* owner = sibling->parent()) {
    owner->insertChild(sibling->Index(), node);
  } else {
    insertTopLevelItem(sibling->Index(), node);
  }
  node->ApplyIcon();
  return node;
}

// Only the sibling's parent matters: adding to A in the level A, B gives A, B, new.
TTreeNode* TTreeView::Add(TTreeNode* sibling, const std::string& text) {
  return AddChild(sibling ? sibling->Parent() : nullptr, text);
}

TTreeNode* TTreeView::TopLevelNode(int index) const {
  if (index < 0 || index >= topLevelItemCount()) return nullptr;
  return NodeOf(topLevelItem(index));
}

int TTreeView::NodeCount() const {
  int count = 0;
  for (TTreeNode* node = GetFirstNode(); node; node = node->GetNext()) ++count;
  return count;
}

// Counts from 0 along the same walk as NodeCount; a negative index or one past the end gives null.
// Each call starts again at the first node, so GetNext is cheaper for visiting them in turn.
TTreeNode* TTreeView::Node(int index) const {
  int position = 0;
  for (TTreeNode* node = GetFirstNode(); node; node = node->GetNext())
    if (position++ == index) return node;
  return nullptr;
}

void TTreeView::ClearNodes() {
  const TForcedChange forced(this);
  clear();
}

// Saves the old flag instead of assuming false, so scopes can nest: leaving the inner one keeps
// the outer one in force.
TTreeView::TForcedChange::TForcedChange(TTreeView* view) : FView(view) {
  if (FView) {
    FSaved = FView->FForceChange;
    FView->FForceChange = true;
  }
}

TTreeView::TForcedChange::~TForcedChange() {
  if (FView) FView->FForceChange = FSaved;
}

TTreeNode* TTreeView::Selected() const { return NodeOf(currentItem()); }

// A refusal happens inside setCurrentItem and is not reported, so it is found by comparing
// afterwards.
bool TTreeView::SetSelected(TTreeNode* node) {
  setCurrentItem(node);
  return Selected() == node;
}

// A node keeps the icon it was given, so a new list shows only after the nodes are redone.
void TTreeView::SetImages(TImageList* images) {
  FImages = images;
  UpdateIconSize();
  for (TTreeNode* node = GetFirstNode(); node; node = node->GetNext()) node->ApplyIcon();
}

void TTreeView::SetStateImages(TImageList* images) {
  FStateImages = images;
  UpdateIconSize();
  for (TTreeNode* node = GetFirstNode(); node; node = node->GetNext()) node->ApplyIcon();
}

void TTreeView::UpdateIconSize() {
  // With state pictures a node's icon holds both pictures side by side.
  if (!FStateImages) return;
  // The same sum and maximum as in ApplyIcon; a smaller size here would make Qt shrink the joined
  // picture.
  setIconSize(QSize(FStateImages->Width() + (FImages ? FImages->Width() : 0),
                    std::max(FStateImages->Height(), FImages ? FImages->Height() : 0)));
}

void TTreeView::SetItemHeight(int height) {
  FItemHeight = height;
  for (TTreeNode* node = GetFirstNode(); node; node = node->GetNext()) node->ApplyIcon();
}

TColor TTreeView::Color() const { return ControlColor(this); }

void TTreeView::SetColor(TColor color) { SetControlColor(this, color); }

// An invalid index gives a null node, which the handler sees as a move to no node.
bool TTreeView::CanChangeTo(const QModelIndex& index) {
  TTreeNode* node = NodeOf(itemFromIndex(index));
  if (FForceChange || node == Selected() || !OnChanging) return true;
  // A handler that raises refuses the change.
  bool allow = false;
  // A handler that leaves answer alone agrees; allow takes the answer over only when the handler
  // has returned normally.
  SafeCall(this, [&] {
    bool answer = true;
    OnChanging(this, node, answer);
    allow = answer;
  });
  return allow;
}

// Qt reports an expansion after it has happened, so a refusal is carried out by closing the node
// again.
void TTreeView::ItemExpanded(QTreeWidgetItem* item) {
  if (FInExpanding || !OnExpanding) return;
  TTreeNode* node = NodeOf(item);
  bool allow = false;
  SafeCall(this, [&] {
    bool answer = true;
    OnExpanding(this, node, answer);
    allow = answer;
  });
  if (!allow && node) {
    FInExpanding = true;
    node->setExpanded(false);
    FInExpanding = false;
  }
}

bool TTreeView::EditNode(TTreeNode* node) {
  if (!node || node->treeWidget() != this) return false;
  scrollToItem(node);
  // AllEditTriggers tells edit() that code is asking, so the view's own trigger settings do not
  // matter.
  return edit(indexFromItem(node), QAbstractItemView::AllEditTriggers, nullptr);
}

// Qt calls this for many clicks and key presses, so OnEditing is asked only when the trigger would
// open an editor and none is open yet.
bool TTreeView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  TTreeNode* node = NodeOf(itemFromIndex(index));
  const bool opens = trigger == QAbstractItemView::AllEditTriggers || (editTriggers() & trigger);
  if (FReadOnly || !node || !opens || IsEditing()) return QTreeWidget::edit(index, trigger, event);
  bool allow = false;
  SafeCall(this, [&] {
    bool answer = true;
    if (OnEditing) OnEditing(this, node, answer);
    allow = answer;
  });
  if (!allow) return false;
  // Qt opens an editor only on items with this flag, and new items come without it.
  node->setFlags(node->flags() | Qt::ItemIsEditable);
  return QTreeWidget::edit(index, trigger, event);
}

// The handler may change text in place, and setData stores what it finds there afterwards.
bool TTreeView::NodeEdited(TTreeNode* node, std::string& text) {
  if (!OnEdited) return true;
  // A handler that raises keeps the old caption.
  bool accepted = false;
  SafeCall(this, [&] {
    bool accept = true;
    OnEdited(this, node, text, accept);
    accepted = accept;
  });
  return accepted;
}

QMimeData* TTreeView::mimeData(const QList<QTreeWidgetItem*>& items) const {
  QMimeData* data = QTreeWidget::mimeData(items);
  // Lets the receiving control learn where the drag began. The base class gives no data when there
  // are no items to drag.
  if (data) MarkDragSource(*data, this);
  return data;
}

// Callers must have checked that OnDragOver is set. The node is filled in even when the answer is
// no, and is null over empty space.
bool TTreeView::AcceptsDrag(QDropEvent* event, TTreeNode*& node) {
  node = NodeOf(itemAt(event->position().toPoint()));
  QObject* source = DragSourceOf(*event);
  bool allow = false;
  SafeCall(this, [&] {
    bool answer = true;
    OnDragOver(this, source, node, answer);
    allow = answer;
  });
  return allow;
}

void TTreeView::dragEnterEvent(QDragEnterEvent* event) {
  // All three drag events test the same handler, so a drag is either wholly Qt's or wholly the
  // handlers'.
  if (!OnDragOver) {
    QTreeWidget::dragEnterEvent(event);
    return;
  }
  // Where a drop may end is asked as the drag moves.
  event->acceptProposedAction();
}

void TTreeView::dragMoveEvent(QDragMoveEvent* event) {
  if (!OnDragOver) {
    QTreeWidget::dragMoveEvent(event);
    return;
  }
  TTreeNode* node = nullptr;
  if (AcceptsDrag(event, node))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TTreeView::dropEvent(QDropEvent* event) {
  if (!OnDragOver) {
    QTreeWidget::dropEvent(event);
    return;
  }
  TTreeNode* node = nullptr;
  // Asked again at the drop, so that node and answer belong to this exact point.
  const bool accept = AcceptsDrag(event, node);
  // The drag moves nothing itself: a move action would take the dragged rows from their control.
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
  if (!accept || !OnDragDrop) return;
  QObject* source = DragSourceOf(*event);
  SafeCall(this, [&] { OnDragDrop(this, source, node); });
}
