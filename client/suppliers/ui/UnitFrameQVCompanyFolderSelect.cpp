/*
 * Shows the company categories as a tree of folders and reports the one selected. Load requests
 * the root and Rebuild puts it into the tree and expands it; a folder that has not been received
 * is loaded when its node is expanded, and its sub-categories then become child nodes. The nodes
 * point to category objects held by Root, so the nodes have to be cleared before Root is replaced
 * or destroyed.
 */
#include "client/suppliers/ui/UnitFrameQVCompanyFolderSelect.h"

#include <QApplication>
#include <QStyle>
#include <QVBoxLayout>

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/suppliers/UnitQVCompany.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitTreeView.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"

namespace {

// These are positions in the image list, so the constructor must add the closed icon first and the
// open one second.
constexpr int FolderClosedImage = 0;
constexpr int FolderOpenImage = 1;

}  // namespace

// ---- Node helper ------------------------------------------------------------------------------------

TQVCompanyCategory* TTreeNodeHelperCompanyFolderSelect::Category() const {
  return dynamic_cast<TQVCompanyCategory*>(DataObject());
}

std::string TTreeNodeHelperCompanyFolderSelect::GetText() {
  TQVCompanyCategory* category = Category();
  if (!category) return {};
  if (dynamic_cast<TQVCompanyCategoryRoot*>(category)) return TQVCompanyCategory::RootCategoryName(*category);
  return category->GetName().GetAsString();
}

int TTreeNodeHelperCompanyFolderSelect::GetImageIndex() {
  return Node() && Node()->Expanded() ? FolderOpenImage : FolderClosedImage;
}

bool TTreeNodeHelperCompanyFolderSelect::IsReceived() {
  TQVCompanyCategory* category = Category();
  // A new folder counts as received because the server knows nothing about it that could be
  // loaded.
  return category && (category->IsNew() || category->GetReceived().GetAsBoolean());
}

void TTreeNodeHelperCompanyFolderSelect::LoadChildren() {
  Node()->DeleteChildren();
  TQVCompanyCategory* category = Category();
  const bool received = IsReceived();
  if (category && received) {
    TQVCompanyCategoryList& list = category->GetCategories().GetList();
    for (int i = 0; i < list.Count(); ++i)
      AddChild(&list.GetItem(i), TreeNodeHelperClassOf<TTreeNodeHelperCompanyFolderSelect>());
  }
  // The expander on an unreceived folder is what lets the user expand it and so trigger the
  // loading. Once received, a folder with three sub-folders keeps it and one with none loses it.
  Node()->SetHasChildren(!received || Node()->Count() > 0);
}

// ---- Frame ------------------------------------------------------------------------------------------

TFrameQVCompanyFolderSelect::TFrameQVCompanyFolderSelect(QWidget* parent) : TQuarnelFrame(parent) {
  SetName("FrameQVCompanyFolderSelect");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  TreeView = new TTreeView(this, "TreeView");
  TreeView->SetReadOnly(true);
  FImages = new TImageList(this);
  FImages->Add(QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon));
  FImages->Add(QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon));
  TreeView->SetImages(FImages);
  layout->addWidget(TreeView);
  FHelper = std::make_unique<TTreeViewHelperCompanyFolderSelect>(TreeView);
  TreeView->OnExpanding = [this](TTreeView*, TTreeNode* node, bool&) {
    SafeCall(this, [node] {
      auto* helper = dynamic_cast<TTreeNodeHelperCompanyFolderSelect*>(TTreeNodeHelper::FromNode(node));
      // A received folder is skipped, so collapsing and expanding it again sends no further
      // request.
      if (helper && !helper->IsReceived()) helper->Reload();
    });
  };
  // The icon depends on the expanded state, which has changed only by the time of this signal, so
  // the node is refreshed here and not in OnExpanding.
  connect(TreeView, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem* item) {
    if (TTreeNodeHelper* helper = TTreeNodeHelper::FromNode(TTreeView::NodeOf(item))) helper->RefreshNode();
  });
  TreeView->OnCollapsed = [](TTreeView*, TTreeNode* node) {
    if (TTreeNodeHelper* helper = TTreeNodeHelper::FromNode(node)) helper->RefreshNode();
  };
  TreeView->OnDblClick = [this](TTreeView*) {
    if (OnDblClick && SelectedFolder()) OnDblClick(this);
  };
}

TFrameQVCompanyFolderSelect::~TFrameQVCompanyFolderSelect() {
  // The nodes' helpers point into the root: the tree goes first.
  TreeView->ClearNodes();
  FHelper.reset();
}

void TFrameQVCompanyFolderSelect::Load() {
  // An existing root object is filled again rather than replaced, so nodes still in the tree keep
  // a valid target until Rebuild clears them.
  if (!Root) Root = TQVCompanyCategoryRoot::Create();
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to the service.");
  RequestDataObject(*GQuarnelServer, *Root);
  Rebuild();
}

void TFrameQVCompanyFolderSelect::Rebuild() {
  // Painting is held back so that the emptied tree does not flicker before the new nodes are in.
  TreeView->setUpdatesEnabled(false);
  TreeView->ClearNodes();
  if (Root) {
    TTreeNode* node = FHelper->AddRootNode(Root.get(), TreeNodeHelperClassOf<TTreeNodeHelperCompanyFolderSelect>());
    TreeView->SetSelected(node);
    node->Expand(false);
    if (TTreeNodeHelper* helper = TTreeNodeHelper::FromNode(node)) helper->RefreshNode();
  }
  TreeView->setUpdatesEnabled(true);
}

TQVCompanyCategory* TFrameQVCompanyFolderSelect::SelectedFolder() const {
  auto* helper = dynamic_cast<TTreeNodeHelperCompanyFolderSelect*>(TTreeNodeHelper::FromNode(TreeView->Selected()));
  return helper ? helper->Category() : nullptr;
}
