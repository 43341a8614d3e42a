/*
 * Shows a tree of classes with check boxes and returns the ticked categories as XML. Load stores
 * the document, the classes and the kind, and Refresh passes them to the handler, which fills the
 * tree through an adapter and keeps the ticks. Mouse presses on a check box are caught by an event
 * filter and go to the handler through ToggleNode. The handler can be absent; the document then
 * passes through unchanged.
 */
#include "client/admin/ui/UnitFrameClassificationSelect.h"

#include <QMouseEvent>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/shell/ui/UnitCheckBoxImageList.h"
#include "platform/ui/UnitTreeView.h"

// ---- The frame ----------------------------------------------------------------------------------------

TFrameClassificationSelect::TFrameClassificationSelect(QWidget* owner) : TQuarnelFrame(owner) {
  setObjectName("FrameClassificationSelect");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  TreeView = new TTreeView(this, "TreeView");
  auto* states = new TImageListCheckBoxState(this);
  states->LoadImages();
  FStateImages = states;
  TreeView->SetStateImages(FStateImages);
  layout->addWidget(TreeView);
  FTreeAdapter = std::make_unique<TTreeViewClassificationTree>(*TreeView, 0, true);
  // The handler works on the adapter, so the adapter is created first. The members are declared in
  // the same order, which destroys the handler before the adapter.
  FHandler = CreateClassificationTreeViewHandler(*FTreeAdapter, false, 0);
  TreeView->OnExpanding = [this](TTreeView*, TTreeNode* node, bool&) {
    if (FHandler) FHandler->NodeExpanding(TTreeViewClassificationTree::C(node));
  };
  // Qt delivers mouse presses in an item view to its viewport, so a filter on the tree itself
  // would miss them.
  TreeView->viewport()->installEventFilter(this);
}

// The tree view is a child widget and outlives the members, so the nodes are cleared here, while
// the adapter still exists. The handler goes first and so is not called for nodes being freed.
TFrameClassificationSelect::~TFrameClassificationSelect() {
  FHandler.reset();
  TreeView->ClearNodes();
}

void TFrameClassificationSelect::Load(const std::string& dataXml, const TXMLNode& classes, int kind) {
  FKind = kind;
  FClasses = classes;
  if (!FClasses) {
    const TXMLNode info = GetSubdomainInfo();
    if (info) {
      // The query below uses the qn prefix, which has to be known to the document first.
      EnsureQnSelection(info);
      FClasses = info.SelectSingleNode("qn:subdomainclasses");
    }
  }
  FDataXml = dataXml;
  Refresh();
}

void TFrameClassificationSelect::Refresh() {
  {
    // The handler forgets its nodes before the tree frees them.
    for (int i = TreeView->NodeCount() - 1; FHandler && i >= 0; --i)
      FHandler->NodeDeleted(TTreeViewClassificationTree::C(TreeView->Node(i)));
    TTreeView::TForcedChange forced(TreeView);
    TreeView->ClearNodes();
  }
  // Without supplier management's handler there is no tree: the data stays as it came.
  if (!FHandler) return;
  FHandler->Load(nullptr, IClassificationTreeViewHandler::cmCheck, FKind, FClasses, FDataXml);
  // Expanding needs the nodes that Load has just created.
  FHandler->ExpandClasses();
  if (TTreeNode* first = TreeView->GetFirstNode()) TreeView->scrollToItem(first);
}

// Ticks live in the handler and are not written to FDataXml, which is the answer only when there
// is no handler.
std::string TFrameClassificationSelect::GetXML() { return FHandler ? FHandler->GetClassDataXml() : FDataXml; }

// A missing required class is reported by an exception from the handler; the return value is true
// whenever the call returns at all.
bool TFrameClassificationSelect::ValidateRequired() {
  if (FHandler) FHandler->ValidateRequiredClasses();
  return true;
}

void TFrameClassificationSelect::ToggleNode(TTreeNode* node) {
  if (node && FHandler) FHandler->HookedMouseDown(TTreeViewClassificationTree::C(node), true);
}

bool TFrameClassificationSelect::eventFilter(QObject* watched, QEvent* event) {
  if (watched == TreeView->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    TTreeNode* node = TTreeView::NodeOf(TreeView->itemAt(mouse->pos()));
    // The check box is the first picture of the row.
    if (node && node->StateIndex() > 0) {
      const QRect row = TreeView->visualItemRect(node);
      // The check box takes the first 18 pixels of the row: with a left edge of 40, x from 40 to
      // 57 toggles and 58 does not. The press is passed to the base filter either way.
      if (mouse->pos().x() >= row.left() && mouse->pos().x() < row.left() + 18) ToggleNode(node);
    }
  }
  return TQuarnelFrame::eventFilter(watched, event);
}
