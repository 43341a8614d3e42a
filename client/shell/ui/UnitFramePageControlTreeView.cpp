/*
 * Shows the pages of a page control as a flat tree, each node holding a weak link to its sheet. A
 * user's selection passes first through TreeViewChanging, where the page control's own handler may
 * refuse it, then through TreeViewChange, which switches the page and redraws the node entered and
 * the node left. FQuiet is raised while code moves the selection, so that such moves neither
 * switch pages nor run the page control's handlers. The tree does not watch the page control:
 * after pages are added, removed or renamed the host has to call Rebuild, RemovePage or a refresh
 * method.
 */
#include "client/shell/ui/UnitFramePageControlTreeView.h"

#include <QPainter>
#include <QColor>
#include <QPen>
#include <QPixmap>
#include <QPolygon>
#include <QVariant>
#include <QVBoxLayout>

#include "platform/ui/UnitActions.h"

namespace {

// 0 and 1 are empty; 2 marks a complete page, 3 an incomplete one; 4 points at the shown page;
// 5 is the quiet mark of the others.
QIcon StatePicture(int index) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  if (index == TFramePageControlTreeView::StateShownPage) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0));
    painter.drawPolygon(QPolygon({QPoint(5, 3), QPoint(12, 8), QPoint(5, 13)}));
  } else if (index == TFramePageControlTreeView::StateCompletePage) {
    painter.setPen(QPen(QColor(0, 128, 0), 2));
    painter.drawPolyline(QPolygon({QPoint(3, 8), QPoint(7, 12), QPoint(13, 4)}));
  } else if (index == TFramePageControlTreeView::StateIncompletePage) {
    painter.setPen(QPen(QColor(192, 0, 0), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPoint(8, 8), 4, 4);
  } else if (index == TFramePageControlTreeView::StateOtherPage) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(160, 160, 160));
    painter.drawEllipse(QPoint(8, 8), 2, 2);
  }
  return QIcon(pixmap);
}

// The sheet a node stands for (not owned by the node).
struct TPageLink {
  QPointer<TTabSheet> Sheet;
};

}  // namespace

TFramePageControlTreeView::TFramePageControlTreeView(QWidget* owner) : TQuarnelFrame(owner) {
  setObjectName("FramePageControlTreeView");
  ImageListState = new TImageList(this, 16, 16);
  // The position in this list is the number later given to SetStateIndex, so the two transparent
  // pictures must stay in front to keep the complete mark at 2 and the arrow at 4.
  for (int i = 0; i < 6; ++i) ImageListState->Add(StatePicture(i));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  TreeView = new TTreeView(this, "TreeView");
  TreeView->setFrameShape(QFrame::NoFrame);
  TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView->setAllColumnsShowFocus(true);
  TreeView->setRootIsDecorated(false);
  TreeView->setIndentation(19);
  TreeView->SetStateImages(ImageListState);
  layout->addWidget(TreeView);
  TreeView->OnChanging = [this](TTreeView*, TTreeNode* node, bool& allowChange) {
    TreeViewChanging(node, allowChange);
  };
  TreeView->OnChange = [this](TTreeView*, TTreeNode* node) { TreeViewChange(node); };
}

TFramePageControlTreeView::~TFramePageControlTreeView() {
  // The tree view is a child widget and is deleted after this object's members are gone, so no
  // selection change during its teardown may reach the handlers.
  FDestroying = true;
  TreeView->OnChanging = nullptr;
  TreeView->OnChange = nullptr;
}

void TFramePageControlTreeView::SetPageControl(TPageControl* pageControl) {
  FPageControl = pageControl;
  TreeView->SetItemHeight(PageItemHeight);
  Rebuild();
}

void TFramePageControlTreeView::Rebuild() {
  TreeView->setUpdatesEnabled(false);
  {
    // The old value is put back instead of false, so a call made while the tree is already quiet
    // leaves it quiet.
    const bool quiet = FQuiet;
    FQuiet = true;
    TreeView->ClearNodes();
    // Cleared after the nodes, because a selection change reported during the clearing can store a
    // node that is then deleted.
    FPreviousNode = nullptr;
    FQuiet = quiet;
    if (FPageControl)
      for (int i = 0; i < FPageControl->PageCount(); ++i) AddPageNode(FPageControl->Pages(i));
  }
  TreeView->setUpdatesEnabled(true);
  SelectActivePage();
}

TTreeNode* TFramePageControlTreeView::AddPageNode(TTabSheet* sheet) {
  TTreeNode* node = TreeView->AddChild(nullptr, sheet->Caption());
  node->SetData(std::make_shared<TPageLink>(TPageLink{sheet}));
  RefreshPageNode(node);
  return node;
}

void TFramePageControlTreeView::RefreshPageNode(TTreeNode* node) {
  if (!node) return;
  TTabSheet* sheet = PageOfNode(node);
  if (!sheet) return;
  node->SetText(sheet->Caption());
  // The picture follows the page index, so a change in page order makes the pictures of later
  // nodes wrong until they are refreshed.
  node->SetImageIndex(sheet->PageIndex());
  node->SetSelectedIndex(sheet->PageIndex());
  int state = StateOtherPage;
  // Selection outranks the host's answer: a page reported as psComplete gets 4 while its node is
  // selected and 2 once another is. Without a callback, or on psDefault, it stays at 5.
  if (node->Selected()) {
    state = StateShownPage;
  } else if (OnGetPageState) {
    const TPageState pageState = OnGetPageState(sheet);
    if (pageState == psComplete) state = StateCompletePage;
    if (pageState == psIncomplete) state = StateIncompletePage;
  }
  node->SetStateIndex(state);
  // The requirement is asked anew at each refresh; the empty variant removes an earlier maroon and
  // gives the default colour back.
  if (OnIsPageRequired && OnIsPageRequired(sheet))
    node->setForeground(0, QColor(128, 0, 0));
  else
    node->setData(0, Qt::ForegroundRole, QVariant());
}

void TFramePageControlTreeView::RefreshNodeAt(int index) { RefreshPageNode(TreeView->Node(index)); }

void TFramePageControlTreeView::RefreshPage(TTabSheet* sheet) {
  if (TTreeNode* node = NodeOfPage(sheet)) RefreshPageNode(node);
}

void TFramePageControlTreeView::RefreshAllNodes() {
  for (TTreeNode* node = TreeView->GetFirstNode(); node; node = node->GetNext()) RefreshPageNode(node);
}

void TFramePageControlTreeView::RemovePage(TTabSheet* sheet) {
  TTreeNode* node = NodeOfPage(sheet);
  if (!node) return;
  if (node == FPreviousNode) FPreviousNode = nullptr;
  const bool quiet = FQuiet;
  FQuiet = true;
  node->Delete();
  FQuiet = quiet;
  // The pages after a removed one can have moved up an index, and the selection may have moved
  // too, so all nodes are redrawn.
  RefreshAllNodes();
}

TTreeNode* TFramePageControlTreeView::NodeOfPage(const TTabSheet* sheet) const {
  if (!sheet) return nullptr;
  for (TTreeNode* node = TreeView->GetFirstNode(); node; node = node->GetNext())
    if (PageOfNode(node) == sheet) return node;
  return nullptr;
}

TTabSheet* TFramePageControlTreeView::PageOfNode(const TTreeNode* node) {
  auto* link = node ? node->DataAs<TPageLink>() : nullptr;
  return link ? link->Sheet.data() : nullptr;
}

void TFramePageControlTreeView::SelectActivePage() {
  if (!FPageControl) return;
  const bool quiet = FQuiet;
  FQuiet = true;
  const TTreeView::TForcedChange forced(TreeView);
  TreeView->SetSelected(NodeOfPage(FPageControl->ActivePage()));
  FQuiet = quiet;
  RefreshAllNodes();
}

void TFramePageControlTreeView::TreeViewChanging(TTreeNode*, bool& allowChange) {
  if (FDestroying) return;
  // With no node selected there is no page to leave, so the handler is not asked.
  if (!FQuiet && TreeView->Selected() && FPageControl && FPageControl->OnChanging) {
    FPageControl->OnChanging(TreeView, allowChange);
    // A refused change leaves FPreviousNode as it was, since no node is being left.
    if (!allowChange) return;
  }
  FPreviousNode = TreeView->Selected();
}

void TFramePageControlTreeView::TreeViewChange(TTreeNode* node) {
  if (FDestroying) return;
  if (!FQuiet && FPageControl) {
    // The page is switched before OnChange runs, so the handler already finds the new page active.
    FPageControl->SetActivePage(PageOfNode(node));
    if (FPageControl->OnChange) FPageControl->OnChange(TreeView);
  }
  RefreshPageNode(node);
  TTreeNode* previous = FPreviousNode;
  FPreviousNode = nullptr;
  // The node left still carries the arrow. Going from the first node to the third gives the third
  // state 4, then puts the first back to 2, 3 or 5.
  if (previous && previous != node && NodeOfPage(PageOfNode(previous)) == previous) RefreshPageNode(previous);
}
