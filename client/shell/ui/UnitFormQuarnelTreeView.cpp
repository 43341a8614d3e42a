/*
 * Keeps a tree widget in step with a navigation model that owns the real nodes, and passes the
 * user's clicks back to that model. Two maps tie each shown model node to its widget item; the
 * model's events add, change and remove items, and the widget's events call Select, Expand and
 * Collapse on the model. Changes made on the model's behalf run under TMirror, which makes the
 * widget's handlers ignore them. Operations that may alter nodes run under TFollow, which calls
 * Synchronize at the end to bring the widget back to the model's state.
 */
#include "client/shell/ui/UnitFormQuarnelTreeView.h"

#include <QEvent>
#include <QFileInfo>
#include <QHideEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "client/shell/ui/UnitTreeViewHelper.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {

// Draws demonstration projects in italics and grey (the grey gives way to the selection colours)
// and gives every row the frame's height.
class TNavigationTreeDelegate : public QStyledItemDelegate {
public:
  TNavigationTreeDelegate(TFrameQuarnelTreeView* frame, QObject* parent)
      : QStyledItemDelegate(parent), FFrame(frame) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The height is read from the frame at each query, so a changed height takes effect once the
    // tree lays out its items again.
    size.setHeight(FFrame->ItemHeight());
    return size;
  }

protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // The base call has put the item's own grey into the option's text colour. Selected or focused
    // rows get the tree's normal text brush back; other rows keep the grey.
    if (!(option->state & (QStyle::State_Selected | QStyle::State_HasFocus))) return;
    TNavigationNode* node = FFrame->NodeOf(TTreeView::NodeOf(FFrame->TreeView->itemFromIndex(index)));
    if (TFrameQuarnelTreeView::IsDemoNode(node))
      option->palette.setBrush(QPalette::Text, FFrame->TreeView->palette().brush(QPalette::Text));
  }

private:
  TFrameQuarnelTreeView* FFrame;
};

// The stand-in picture of a node kind when the strip is missing: a coloured square.
QIcon DrawnKindImage(int kind) {
  QPixmap pixmap(NavigationImageSize, NavigationImageSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  // Steps of 47 degrees keep neighbouring kinds apart in hue, and the remainder wraps round the
  // circle: kind 7 gives 329, kind 8 gives 376, which becomes 16.
  const QColor colour = QColor::fromHsv((kind * 47) % 360, 150, 210);
  painter.fillRect(QRect(2, 2, 12, 12), colour);
  painter.setPen(colour.darker(160));
  painter.drawRect(QRect(2, 2, 11, 11));
  painter.end();
  return QIcon(pixmap);
}

}  // namespace

// Widget changes made to follow the model: the widget's own events must not reach the model.
class TFrameQuarnelTreeView::TMirror {
public:
  // A counter rather than a flag, because mirrors nest: Synchronize holds one while ShowNode makes
  // another, and when the inner one ends the count drops from 2 to 1, so the widget's events stay
  // ignored.
  explicit TMirror(TFrameQuarnelTreeView& frame) : FFrame(frame), FForced(frame.TreeView) { ++FFrame.FMirroring; }
  ~TMirror() { --FFrame.FMirroring; }
  TMirror(const TMirror&) = delete;
  TMirror& operator=(const TMirror&) = delete;

private:
  TFrameQuarnelTreeView& FFrame;
  TTreeView::TForcedChange FForced;
};

// After a model operation, also one that raised, the widget shows what the model has.
class TFrameQuarnelTreeView::TFollow {
public:
  // The transmit handlers are handed over before the operation, so that data it sends already
  // reaches them.
  explicit TFollow(TFrameQuarnelTreeView& frame) : FFrame(frame) { FFrame.HandTransmitHandlers(); }
  ~TFollow() {
    // This destructor may run while an exception from the operation is on its way out; a second
    // one leaving it would end the program.
    try {
      FFrame.Synchronize();
    } catch (...) {
      // Showing the tree must not turn an operation's own error into another one.
    }
  }
  TFollow(const TFollow&) = delete;
  TFollow& operator=(const TFollow&) = delete;

private:
  TFrameQuarnelTreeView& FFrame;
};

TFrameQuarnelTreeView::TFrameQuarnelTreeView(QWidget* owner, INavigationTreeHost& host)
    : TQuarnelFrame(owner), FTree(std::make_unique<TQuarnelNavigationTree>(host)) {
  SetName("FrameQuarnelTreeView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  TreeView = new TTreeView(this, "TreeView");
  layout->addWidget(TreeView);

  ImageListNodeTypes = new TImageList(this, NavigationImageSize, NavigationImageSize);
  ImageListNodeTypes->setObjectName(QStringLiteral("ImageListNodeTypes"));
  LoadImages();
  TreeView->SetImages(ImageListNodeTypes);
  TreeView->setIconSize(QSize(NavigationImageSize, NavigationImageSize));

  TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView->setIndentation(19);
  TreeView->setMouseTracking(true);  // hot tracking
  TreeView->SetColor(NavigationTreeColor);
  // The selection stays visible while the tree has no focus.
  QPalette palette = TreeView->palette();
  palette.setBrush(QPalette::Inactive, QPalette::Highlight, palette.brush(QPalette::Active, QPalette::Highlight));
  palette.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                   palette.brush(QPalette::Active, QPalette::HighlightedText));
  TreeView->setPalette(palette);
  TreeView->setItemDelegate(new TNavigationTreeDelegate(this, TreeView));
  // Qt delivers an item view's mouse events to its viewport, so the filter must sit there and not
  // on the tree itself.
  TreeView->viewport()->installEventFilter(this);

  // Hooked last, when the widget and its images are complete, since the handlers use both.
  HookModel();
  HookWidget();
}

// The order matters. Handlers on both sides are removed first, so that emptying the widget does
// not call the model and destroying the model does not reach back into this frame. The maps are
// emptied once their items are gone, and the model goes last.
TFrameQuarnelTreeView::~TFrameQuarnelTreeView() {
  FDestroying = true;
  TreeView->viewport()->removeEventFilter(this);
  TreeView->OnChanging = nullptr;
  TreeView->OnChange = nullptr;
  TreeView->OnExpanding = nullptr;
  TreeView->OnCollapsed = nullptr;
  TreeView->OnDblClick = nullptr;
  FTree->Events() = TNavigationTreeEvents();
  {
    TMirror mirror(*this);
    TreeView->ClearNodes();
  }
  FTreeNodes.clear();
  FNodes.clear();
  FTree.reset();
}

void TFrameQuarnelTreeView::LoadImages() {
  ImageListNodeTypes->Clear();
  QPixmap strip;
  if (!GWebRootFolder.empty()) {
    const QString file = QString::fromStdString(GWebRootFolder + NavigationImagesFile);
    if (QFileInfo::exists(file)) strip.load(file);
  }
  for (int kind = 0; kind < NavigationKindCount; ++kind) {
    const int left = kind * NavigationImageSize;
    // Each kind has its slice of the strip, kind 3 starting three image widths from the left. A
    // strip too narrow for all kinds serves the ones it covers, and the rest get drawn squares, so
    // the list always has one image per kind and the kind can serve as the image index.
    if (!strip.isNull() && strip.height() >= NavigationImageSize && strip.width() >= left + NavigationImageSize)
      ImageListNodeTypes->Add(QIcon(strip.copy(left, 0, NavigationImageSize, NavigationImageSize)));
    else
      ImageListNodeTypes->Add(DrawnKindImage(kind));
  }
}

void TFrameQuarnelTreeView::HookModel() {
  TNavigationTreeEvents& events = FTree->Events();
  events.OnNodeAdded = [this](TNavigationNode& node) { NodeAdded(node); };
  events.OnNodeDeleting = [this](TNavigationNode& node) { NodeDeleting(node); };
  events.OnNodeChanged = [this](TNavigationNode& node) { ShowNode(node); };
  events.OnTreeViewChange = [this](TNavigationNode* node) {
    if (OnTreeViewChange) OnTreeViewChange(TreeView, node);
  };
  // A selection made without the widget (a page's link, a command) shows in it at once.
  events.OnSelectionChanged = [this](TNavigationNode*) {
    // While a mirror is active the widget is already being brought into line, so a nested pass is
    // not started.
    if (!FMirroring) Synchronize();
  };
  events.OnTreeViewChanging = [this](TNavigationNode* node, bool& allow) {
    // A change the widget's own changing event passed on has been asked about already.
    if (!FChangeAsked && OnTreeViewChanging) OnTreeViewChanging(TreeView, node, allow);
  };
  events.OnTreeViewExpanding = [this](TNavigationNode& node, bool& allow) {
    if (OnTreeViewExpanding) OnTreeViewExpanding(TreeView, &node, allow);
  };
  events.OnUpdatingTreeNode = [this](TNavigationNode* node) {
    if (OnUpdatingTreeNode) OnUpdatingTreeNode(this, node);
  };
  events.OnUpdatedTreeNode = [this](TNavigationNode* node) {
    if (OnUpdatedTreeNode) OnUpdatedTreeNode(this, node);
  };
  events.OnNotice = [this](const std::string& text) {
    if (OnNotice) OnNotice(text);
  };
  events.OnBeginUpdate = [this] {
    // Brackets can nest: only the outermost begin stops painting, and only its matching end starts
    // it again and synchronizes.
    if (FUpdateDepth++ == 0) TreeView->setUpdatesEnabled(false);
  };
  events.OnEndUpdate = [this] {
    if (--FUpdateDepth > 0) return;
    // An end without a begin would leave -1, and the next begin would then not see 0 and would not
    // stop painting; the depth is therefore put back to 0.
    FUpdateDepth = 0;
    TreeView->setUpdatesEnabled(true);
    try {
      Synchronize();
    } catch (...) {
    }
  };
}

void TFrameQuarnelTreeView::HookWidget() {
  TreeView->OnChanging = [this](TTreeView*, TTreeNode* treeNode, bool& allow) {
    if (FMirroring) return;
    // The model's quiet selections never come this way: they are mirrored.
    if (FTree->IsBusy()) {
      allow = false;
      return;
    }
    if (OnTreeViewChanging) OnTreeViewChanging(TreeView, NodeOf(treeNode), allow);
  };
  TreeView->OnChange = [this](TTreeView*, TTreeNode* treeNode) {
    if (FMirroring) return;
    TFollow follow(*this);
    // Clears the flag also when Select raises. As it is declared after the follow object it is
    // destroyed first, so the flag is down again by the time the tree is synchronized.
    struct TAsked {
      bool& Flag;
      ~TAsked() { Flag = false; }
    } asked{FChangeAsked};
    // The widget has already asked OnTreeViewChanging for this change; the flag stops the model's
    // own changing event from asking a second time.
    FChangeAsked = true;
    FTree->Select(NodeOf(treeNode));
  };
  TreeView->OnExpanding = [this](TTreeView*, TTreeNode* treeNode, bool& allow) {
    if (FMirroring) return;
    TNavigationNode* node = NodeOf(treeNode);
    if (!node) return;
    TFollow follow(*this);
    // The model decides whether the node opens, and what it answers is passed to the widget.
    allow = FTree->Expand(node);
  };
  TreeView->OnCollapsed = [this](TTreeView*, TTreeNode* treeNode) {
    if (FMirroring) return;
    FTree->Collapse(NodeOf(treeNode));
  };
  TreeView->OnDblClick = [this](TTreeView*) {
    if (OnTreeViewDblClick) OnTreeViewDblClick(TreeView);
  };
}

// ---- Mirroring ----------------------------------------------------------------------------------

TTreeNode* TFrameQuarnelTreeView::TreeNodeOf(TNavigationNode* node) const {
  // Null or a node that has no item gives nullptr, which callers use to skip nodes that are not
  // shown.
  const auto it = FTreeNodes.find(node);
  return it == FTreeNodes.end() ? nullptr : it->second;
}

TNavigationNode* TFrameQuarnelTreeView::NodeOf(TTreeNode* node) const {
  const auto it = FNodes.find(node);
  return it == FNodes.end() ? nullptr : it->second;
}

// A demonstration project is an event node whose XML element carries isdemo="1"; null and nodes
// without an element give false.
bool TFrameQuarnelTreeView::IsDemoNode(const TNavigationNode* node) {
  return node && node->Kind() == nkEvent && node->Element() && node->Element().GetAttribute("isdemo") == "1";
}

void TFrameQuarnelTreeView::NodeAdded(TNavigationNode& node) {
  TTreeNode* parent = nullptr;
  if (node.Parent()) {
    parent = TreeNodeOf(node.Parent());
    // A child whose parent has no item is not shown either, and gets no entry in the maps.
    if (!parent) return;
  }
  TMirror mirror(*this);
  TTreeNode* treeNode = nullptr;
  const int index = node.Index();
  const int count = parent ? parent->Count() : TreeView->TopLevelCount();
  // With three siblings, index 0 to 2 inserts before the item now at that place, while 3 or a
  // negative index appends.
  if (index >= 0 && index < count)
    treeNode = TreeView->Insert(parent ? parent->Item(index) : TreeView->TopLevelNode(index), node.Caption());
  else
    treeNode = TreeView->AddChild(parent, node.Caption());
  // Both maps must be filled before ShowNode, which looks the item up and would otherwise do
  // nothing.
  FTreeNodes[&node] = treeNode;
  FNodes[treeNode] = &node;
  ShowNode(node);
}

void TFrameQuarnelTreeView::NodeDeleting(TNavigationNode& node) {
  // The owner hears of the deletion while the node still has its item and map entries, so it can
  // still look things up.
  if (!FDestroying && OnTreeViewDeletion) SafeCall(TreeView, [&] { OnTreeViewDeletion(TreeView, &node); });
  TTreeNode* treeNode = TreeNodeOf(&node);
  if (!treeNode) return;
  // The model deletes children first; forget anything still below the node all the same.
  std::vector<TTreeNode*> pending{treeNode};
  while (!pending.empty()) {
    TTreeNode* current = pending.back();
    pending.pop_back();
    const auto it = FNodes.find(current);
    if (it != FNodes.end()) {
      FTreeNodes.erase(it->second);
      FNodes.erase(it);
    }
    for (int i = 0; i < current->Count(); ++i) pending.push_back(current->Item(i));
  }
  TMirror mirror(*this);
  treeNode->Delete();
}

// Copies the caption, image, child flag and demonstration look from the model node to its item.
// Most values are compared first, so repeated passes over an unchanged tree write little. A node
// without an item is skipped.
void TFrameQuarnelTreeView::ShowNode(TNavigationNode& node) {
  TTreeNode* treeNode = TreeNodeOf(&node);
  if (!treeNode) return;
  TMirror mirror(*this);
  if (treeNode->Text() != node.Caption()) treeNode->SetText(node.Caption());
  if (treeNode->ImageIndex() != node.Kind()) treeNode->SetImageIndex(node.Kind());
  treeNode->SetSelectedIndex(node.Kind());
  // An item with no child items gets the flag written even when it already reports the same value.
  if (treeNode->HasChildren() != node.HasChildrenFlag() || treeNode->Count() == 0)
    treeNode->SetHasChildren(node.HasChildrenFlag());
  const bool demo = IsDemoNode(&node);
  if (treeNode->font(0).italic() != demo) {
    QFont font = TreeView->font();
    font.setItalic(demo);
    treeNode->setFont(0, font);
  }
  const QVariant foreground = treeNode->data(0, Qt::ForegroundRole);
  if (demo && !foreground.isValid())
    treeNode->setForeground(0, TreeView->palette().brush(QPalette::Disabled, QPalette::Text));
  else if (!demo && foreground.isValid())
    treeNode->setData(0, Qt::ForegroundRole, QVariant());
}

// Inside an update bracket this does nothing; the outermost end event makes up for it with one
// pass. Nodes and their expanded state come first and the selection last, so scrolling to the
// selected item works on the final layout.
void TFrameQuarnelTreeView::Synchronize() {
  if (FDestroying || FUpdateDepth > 0) return;
  TMirror mirror(*this);
  FTree->ForEachNode([this](TNavigationNode& node) {
    ShowNode(node);
    if (TTreeNode* treeNode = TreeNodeOf(&node))
      if (treeNode->Expanded() != node.Expanded()) treeNode->setExpanded(node.Expanded());
  });
  TTreeNode* selected = TreeNodeOf(FTree->Selected());
  if (TreeView->Selected() != selected) {
    // A null item, when the model has no selection or its node is not shown, leaves the widget
    // without a current item.
    TreeView->setCurrentItem(selected);
    if (selected) TreeView->scrollToItem(selected);
  }
}

// GQuarnelServer is the session current at this moment, so the handlers are given again around
// operations instead of once. A handler the owner has not set leaves the session's own in place.
void TFrameQuarnelTreeView::HandTransmitHandlers() {
  if (!GQuarnelServer) return;
  if (OnTransmittingData) GQuarnelServer->SetOnTransmittingData(OnTransmittingData);
  if (OnTransmittedData) GQuarnelServer->SetOnTransmittedData(OnTransmittedData);
}

// ---- Operations ---------------------------------------------------------------------------------

void TFrameQuarnelTreeView::SetPopupMenu(TPopupMenu* menu) { FPopupMenu = menu; }

void TFrameQuarnelTreeView::InitializeTree() {
  TFollow follow(*this);
  // Set before the layout call, which asks the delegate for the row heights.
  FItemHeight = NavigationItemHeight;
  TreeView->doItemsLayout();
  FTree->InitializeTree();
}

void TFrameQuarnelTreeView::RefreshNode(TNavigationNode* node, bool force, bool reload) {
  TFollow follow(*this);
  FTree->RefreshNode(node, force, reload);
}

void TFrameQuarnelTreeView::LoadNodeData(TNavigationNode* node, bool force, TXMLNode& reply, bool replaceInTree) {
  TFollow follow(*this);
  FTree->LoadNodeData(node, force, reply, replaceInTree);
}

void TFrameQuarnelTreeView::UpdateNode(TNavigationNode* node, const std::string& xml, bool reload) {
  TFollow follow(*this);
  FTree->UpdateNode(node, xml, reload);
}

TQuarnelServer* TFrameQuarnelTreeView::ApplyNodeConnection(TNavigationNode* node) {
  TQuarnelServer* session = FTree->ApplyNodeConnection(node);
  // Handed over after the call, so that the session current once the connection has been applied
  // has them.
  HandTransmitHandlers();
  return session;
}

void TFrameQuarnelTreeView::RefreshNodeCaption(TNavigationNode* node) {
  TFollow follow(*this);
  FTree->RefreshNodeCaption(node);
}

void TFrameQuarnelTreeView::SetNodeDataPath(TNavigationNode* node) { FTree->SetNodeDataPath(node); }

// Changes the model first; the widget then takes the selection over under a mirror, so its
// changing and change handlers do not run for it.
void TFrameQuarnelTreeView::SelectNodeQuietly(TNavigationNode* node) {
  TFollow follow(*this);
  FTree->SelectNodeQuietly(node);
}

void TFrameQuarnelTreeView::DeleteNodeSafely(TNavigationNode* node) {
  TFollow follow(*this);
  FTree->DeleteNodeSafely(node);
}

TNavigationNode* TFrameQuarnelTreeView::AddConnectionNode(const TXMLNode& element) {
  TFollow follow(*this);
  return FTree->AddConnectionNode(element);
}

void TFrameQuarnelTreeView::DeleteChildNodes(TNavigationNode* node) {
  TFollow follow(*this);
  FTree->DeleteChildNodes(node);
}

// Acts on the widget's item and holds no mirror, so an expanding event this causes goes on to the
// model as a click's would. A node without an item is ignored.
void TFrameQuarnelTreeView::ExpandNode(TNavigationNode* node) {
  if (TTreeNode* treeNode = TreeNodeOf(node)) treeNode->Expand(false);
}

void TFrameQuarnelTreeView::CollapseNode(TNavigationNode* node) {
  if (TTreeNode* treeNode = TreeNodeOf(node)) treeNode->Collapse(false);
}

// Goes through the widget without a mirror, unlike SelectNodeQuietly, so the owner's changing
// handler can be asked. A node without an item passes nullptr.
void TFrameQuarnelTreeView::SelectNode(TNavigationNode* node) { TreeView->SetSelected(TreeNodeOf(node)); }

void TFrameQuarnelTreeView::Translate() {
  TQuarnelFrame::Translate();
  // Without a model there are no captions to refresh, and TFollow would have nothing to
  // synchronize with.
  if (!FTree) return;
  TFollow follow(*this);
  FTree->RefreshAllCaptions();
}

// ---- Queries ------------------------------------------------------------------------------------

TQuarnelNavigationTree& TFrameQuarnelTreeView::Tree() { return *FTree; }
const TQuarnelNavigationTree& TFrameQuarnelTreeView::Tree() const { return *FTree; }
TNavigationNode* TFrameQuarnelTreeView::Selected() const { return FTree->Selected(); }
TNavigationNode* TFrameQuarnelTreeView::Root() const { return FTree->Root(); }
bool TFrameQuarnelTreeView::IsBusy() const { return FTree->IsBusy(); }

// The static queries from here on hand the node to the model class, so they need no frame and the
// rules about nodes stay in one place.
TNavigationNode* TFrameQuarnelTreeView::ConnectionNode(TNavigationNode* node) {
  return TQuarnelNavigationTree::ConnectionNode(node);
}
TNavigationNode* TFrameQuarnelTreeView::ConnectionOrSubdomainNode(TNavigationNode* node) {
  return TQuarnelNavigationTree::ConnectionOrSubdomainNode(node);
}
TNavigationNode* TFrameQuarnelTreeView::OwnerProjectNode(TNavigationNode* node) {
  return TQuarnelNavigationTree::OwnerProjectNode(node);
}
TNavigationNode* TFrameQuarnelTreeView::FindAncestorOfKind(TNavigationNode* node, int kind) {
  return TQuarnelNavigationTree::FindAncestorOfKind(node, kind);
}
bool TFrameQuarnelTreeView::IsInChildSubdomain(const TNavigationNode* node) {
  return TQuarnelNavigationTree::IsInChildSubdomain(node);
}
bool TFrameQuarnelTreeView::SelectedIsInChildSubdomain() const { return FTree->SelectedIsInChildSubdomain(); }
bool TFrameQuarnelTreeView::SelectedIsInListedSubdomain() const { return FTree->SelectedIsInListedSubdomain(); }
bool TFrameQuarnelTreeView::IsLiveEventNode(const TNavigationNode* node) {
  return TQuarnelNavigationTree::IsLiveEventNode(node);
}
bool TFrameQuarnelTreeView::IsLiveEvent2Node(const TNavigationNode* node) {
  return TQuarnelNavigationTree::IsLiveEvent2Node(node);
}
bool TFrameQuarnelTreeView::IsAwardNode(const TNavigationNode* node) { return TQuarnelNavigationTree::IsAwardNode(node); }
bool TFrameQuarnelTreeView::RefreshesOnSelect(const TNavigationNode* node) {
  return TQuarnelNavigationTree::RefreshesOnSelect(node);
}
bool TFrameQuarnelTreeView::ForcesReloadOnSelect(const TNavigationNode* node) {
  return TQuarnelNavigationTree::ForcesReloadOnSelect(node);
}
bool TFrameQuarnelTreeView::ShowsDashboard(const TNavigationNode* node) const { return FTree->ShowsDashboard(node); }

// ---- Mouse and showing state --------------------------------------------------------------------

bool TFrameQuarnelTreeView::RightButtonPress(const QPoint& point) {
  // The point is in viewport coordinates. A press on empty space finds no node and leaves the
  // selection alone, but the menu still opens.
  TNavigationNode* node = NodeOf(TTreeView::NodeOf(TreeView->itemAt(point)));
  if (node) SelectNodeQuietly(node);
  // Tested after the selection, so a model that is busy by then gets no menu whose commands could
  // act on it.
  if (!FTree->IsBusy() && FPopupMenu) {
    const QPoint global = TreeView->viewport()->mapToGlobal(point);
    FPopupMenu->Popup(global.x(), global.y());
  }
  return true;
}

bool TFrameQuarnelTreeView::eventFilter(QObject* watched, QEvent* event) {
  if (TreeView && watched == TreeView->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::RightButton) {
      // The tree's own press handling would move the selection as a user's change.
      SafeCall(TreeView, [&] { RightButtonPress(mouse->position().toPoint()); });
      // Returning true swallows the right press. Other buttons fall through to the base filter and
      // on to the tree.
      return true;
    }
  }
  return TQuarnelFrame::eventFilter(watched, event);
}

// The row height is read only after the look has been applied, and the new layout comes last
// because the delegate takes its height from FItemHeight.
void TFrameQuarnelTreeView::ApplyLook() {
  TTreeViewHelper::ApplyLook(TreeView);
  FItemHeight = TTreeViewHelper::ItemHeight(TreeView);
  TreeView->doItemsLayout();
}

// The base class handles the event first. The look is worked out again at each showing, and
// hideEvent does the same at each hiding, so the row height set by InitializeTree holds only until
// the next of these.
void TFrameQuarnelTreeView::showEvent(QShowEvent* event) {
  TQuarnelFrame::showEvent(event);
  ApplyLook();
}

void TFrameQuarnelTreeView::hideEvent(QHideEvent* event) {
  TQuarnelFrame::hideEvent(event);
  ApplyLook();
}
