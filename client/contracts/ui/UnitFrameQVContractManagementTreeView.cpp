/*
 * Shows the contract dashboard as a tree whose node helpers wrap data objects, fetch them from the
 * service when they are selected or expanded, and delete, rename or move them there. A selection
 * runs through TreeViewChange to the helper's Select, which loads what is lacking, and then to the
 * owner's OnChange, after which CurrentList and CurrentFolder tell what to show. Helpers hold
 * pointers into the dashboard and into FSearch, so nodes have to go, or change helper, before
 * those objects do. Changes are sent to the service before nodes are moved or removed, so a
 * refusal leaves the tree as it was.
 */
#include "client/contracts/ui/UnitFrameQVContractManagementTreeView.h"

#include <QAbstractItemView>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

#include "client/contracts/UnitQVContracts.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTreeView.h"

namespace {

// Throws while there is no connection, so callers get a reportable error instead of dereferencing
// a null server.
TQuarnelServer& Session() {
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to the service.");
  return *GQuarnelServer;
}

// Only the OK button counts as consent; another result leaves the object alone.
bool TreeConfirmed(const std::string& text) {
  return QuarnelPrompt().MessageDlg(text, TMsgDlgType::mtConfirmation, TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) ==
         mrOk;
}

// Sent with the deletion mark; a refusal takes the mark off again, so that the node stays.
void SendDeletion(TQVDataObject& object, TQVBooleanProperty& isDeleted) {
  // The mark is set first because the object itself is what gets sent, and the mark is what tells
  // the service of the deletion.
  isDeleted.SetAsBoolean(true);
  try {
    UpdateDataObject(Session(), object);
  } catch (...) {
    isDeleted.SetAsBoolean(false);
    throw;
  }
}

// The owner hears of it, then the node goes (the selection moving to the parent, else a
// sibling). The helper is freed with its node.
void DeletedNode(TTreeNodeHelper& helper, TQVDataObject& object) {
  // The tree helper is fetched first and the node deleted last: the owner's handler still sees the
  // object and its node in place, and nothing may use the node helper after DeleteNode.
  auto* tree = dynamic_cast<TTreeViewHelperContractManagement*>(helper.TreeHelper());
  if (tree && tree->OnDataObjectDeleted) tree->OnDataObjectDeleted(object);
  if (tree) {
    TTreeView::TForcedChange forced(tree->TreeView());
    tree->DeleteNode(&helper);
  }
}

// Names the nodes that CompareHelpers must order by caption alone, without looking at their
// images.
bool SortedByCaption(TTreeNodeHelper* helper) {
  return dynamic_cast<TTreeNodeHelperContractFolder*>(helper) || dynamic_cast<TTreeNodeHelperContractSearchHolder*>(helper);
}

}  // namespace

std::string TTreeNodeHelperContractManagement::Text(const char* literal) const {
  return Translate(SContractTreeNamespace, literal);
}

// ---- Roots --------------------------------------------------------------------------------------

void TTreeNodeHelperAccessLevelRoot::LoadChildren() {
  // Clearing first keeps a repeated load from doubling the Inbox. The node is marked as having
  // children even before anything is received, so that the user can expand it and OnExpanding can
  // load it.
  DeleteChildren();
  if (IsReceived()) AddChild(&Root().GetRootFolder(), TreeNodeHelperClassOf<TTreeNodeHelperContractInbox>());
  Node()->SetHasChildren(true);
}

// Getting the list may send a request: it does so whenever the received flag is off, with the
// root's access level put on the list beforehand so that the answer is for this tree. The pointer
// refers to the root's own list, so the caller must not free it.
TQVContractList* TTreeNodeHelperAccessLevelRoot::ContractList() {
  TQVContractsByAccessLevel& list = Root().GetContractsByAccessLevel();
  if (!list.GetReceived().GetAsBoolean()) {
    list.GetAccessLevel().SetLevel(Root().AccessLevel());
    RequestDataObject(Session(), list);
  }
  return &list.GetList();
}

void TTreeNodeHelperAccessLevelRoot::Select() {
  // The flat list is asked for again when next needed.
  Root().GetContractsByAccessLevel().GetReceived().SetAsBoolean(false);
  // The root itself is loaded only once; just the flat list is renewed on each selection, and only
  // when ContractList is called.
  if (!IsReceived()) Reload();
}

// Loads on the first selection only; later ones show what is already there until a reload is asked
// for.
void TTreeNodeHelperMyAssignedContracts::Select() {
  if (!IsReceived()) Reload();
}

// ---- Folders ------------------------------------------------------------------------------------

void TTreeNodeHelperContractFolderBase::LoadChildren() {
  // Old child nodes go before the list is read again, so a repeated load makes no duplicates.
  // Sub-folders marked as deleted stay in the list but get no node.
  DeleteChildren();
  if (IsReceived()) {
    TQVContractFolderList& folders = Folder().GetFolders().GetList();
    for (int i = 0; i < folders.Count(); ++i)
      if (!folders.GetItem(i).GetIsDeleted().GetAsBoolean())
        AddChild(&folders.GetItem(i), TreeNodeHelperClassOf<TTreeNodeHelperContractFolder>());
    if (TreeHelper()) TreeHelper()->Sort();
  }
  // A folder not yet received counts as having children, since only expanding it can tell. Once
  // received, the real nodes decide: with two sub-folders both marked deleted, Count is 0 and the
  // node can no longer be expanded.
  Node()->SetHasChildren(!IsReceived() || Node()->Count() > 0);
}

// The flag is cleared before the inherited reload so that it applies to that request. The
// contracts are then loaded in a step of their own, so a reload renews both the sub-folders and
// the contract list.
void TTreeNodeHelperContractFolderBase::Reload() {
  Folder().GetReturnFullRecords().SetAsBoolean(false);
  TTreeNodeHelperContractManagement::Reload();
  TContractPagination::LoadContracts(Folder().GetContracts());
}

void TTreeNodeHelperContractFolderBase::Select() {
  // A received folder is only redrawn from what is in memory. Otherwise it is loaded, with one
  // more attempt if the first leaves it not received; there is no further retry.
  if (IsReceived()) {
    RefreshNode();
  } else {
    Reload();
    if (!IsReceived()) Reload();
  }
  // Reload has normally loaded the contracts already. This covers a folder that is itself received
  // while its contract list is not, for example after something cleared the list's flag.
  if (!Folder().GetContracts().GetReceived().GetAsBoolean()) TContractPagination::LoadContracts(Folder().GetContracts());
}

// The image changes with the expanded state, which is why folders must not be sorted by image. A
// helper without a node counts as collapsed.
int TTreeNodeHelperContractFolder::GetImageIndex() { return Node() && Node()->Expanded() ? 5 : 4; }

// Returns false only when the user declines. A refusal by the service comes out as an exception
// from SendDeletion, before the node is touched. DeletedNode frees this helper, so no member may
// be used after it.
bool TTreeNodeHelperContractFolder::Delete(bool confirm) {
  TQVContractFolder& folder = ContractFolder();
  if (confirm && !TreeConfirmed(Format(Text(SPromptDeleteContractFolder), {folder.GetName().GetAsString()}))) return false;
  SendDeletion(folder, folder.GetIsDeleted());
  DeletedNode(*this, folder);
  return true;
}

// ---- Searches, saved searches and filters -------------------------------------------------------

void TTreeNodeHelperContractSearch::Select() {
  // Results are fetched once per search object; ShowSearchResults puts a new copy under the node
  // when another search is run.
  if (!Search().GetReceived().GetAsBoolean()) TContractPagination::LoadSearchResults(Search());
}

// Builds the nodes from the list already in memory and sends no request. Items marked as deleted
// are passed over, so they do not come back when the group is rebuilt.
void TTreeNodeHelperContractSavedSearches::LoadChildren() {
  DeleteChildren();
  TQVContractSavedSearchList& list = SavedSearches().GetList();
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean())
      AddChild(&list.GetItem(i), TreeNodeHelperClassOf<TTreeNodeHelperContractSavedSearch>());
}

void TTreeNodeHelperContractFilters::LoadChildren() {
  DeleteChildren();
  TQVContractFilterList& list = Filters().GetList();
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean())
      AddChild(&list.GetItem(i), TreeNodeHelperClassOf<TTreeNodeHelperContractFilter>());
}

// The holder is reloaded first and the search is taken from it afterwards, so the results belong
// to the condition just received.
void TTreeNodeHelperContractSearchHolder::Reload() {
  TTreeNodeHelperContractManagement::Reload();
  TContractPagination::LoadSearchResults(Holder().GetSearch());
}

// Shared by the helpers of saved searches and filters, which supply their own prompt and note. As
// with folders, false means the user declined, and the helper is gone once DeletedNode returns.
bool TTreeNodeHelperContractSearchHolder::Delete(bool confirm) {
  TQVContractSearchHolder& holder = Holder();
  if (confirm) {
    std::string text = Format(Text(DeletePrompt()), {holder.GetName().GetAsString()});
    // The note for public items is added after formatting, so only the prompt has its placeholder
    // filled with the name.
    if (holder.GetIsPublic().GetAsBoolean()) text += Text(DeletePublicNote());
    if (!TreeConfirmed(text)) return false;
  }
  SendDeletion(holder, holder.GetIsDeleted());
  DeletedNode(*this, holder);
  return true;
}

// Runs the search on the first selection only; picking the node again keeps the results until
// Reload.
void TTreeNodeHelperContractSearchHolder::Select() {
  if (!IsReceived()) Reload();
}

// Orders siblings by image and then by caption, unless either one is sorted by caption. For
// example, an expanded folder "A" has image 5 and a collapsed "B" image 4: by image B would come
// first and the order would change with expansion, while by caption A stays ahead. A missing
// helper compares as equal.
int TTreeViewHelperContractManagement::CompareHelpers(TTreeNodeHelper* a, TTreeNodeHelper* b) {
  if (!a || !b) return 0;
  if (SortedByCaption(a) || SortedByCaption(b)) return AnsiCompareText(a->GetText(), b->GetText());
  if (const int byImage = a->GetImageIndex() - b->GetImageIndex(); byImage != 0) return byImage;
  return AnsiCompareText(a->GetText(), b->GetText());
}

// ---- The frame ----------------------------------------------------------------------------------

TFrameQVContractManagementTreeView::TFrameQVContractManagementTreeView(QWidget* parent) : TQuarnelFrame(parent) {
  setObjectName("FrameQVContractManagementTreeView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  TreeView = new TTreeView(this);
  TreeView->setObjectName("TreeView");
  TreeView->setFrameShape(QFrame::NoFrame);
  TreeView->SetColor(RGB(238, 243, 250));
  TreeView->setIndentation(19);
  TreeView->SetReadOnly(false);
  layout->addWidget(TreeView);
  // The owner can veto leaving the current node, for instance by returning false from its handler;
  // with no handler set, the change is allowed.
  TreeView->OnChanging = [this](TTreeView*, TTreeNode*, bool& allow) {
    if (OnChanging && !OnChanging()) allow = false;
  };
  TreeView->OnChange = [this](TTreeView*, TTreeNode* node) { TreeViewChange(node); };
  // Children are loaded the first time a node is expanded. If that node is also the selected one,
  // its data has just changed without a selection change, so the owner is told here.
  TreeView->OnExpanding = [this](TTreeView*, TTreeNode* node, bool&) {
    auto* helper = dynamic_cast<TTreeNodeHelperContractManagement*>(TTreeViewHelper::NodeHelper(node));
    if (!helper) return;
    if (!helper->IsReceived()) {
      helper->Reload();
      if (node == TreeView->Selected() && OnChange) OnChange();
    }
  };
  // Only nodes with a folder helper can be renamed in place; the parent is checked later, in
  // OnEdited.
  TreeView->OnEditing = [](TTreeView*, TTreeNode* node, bool& allow) {
    allow = dynamic_cast<TTreeNodeHelperContractFolder*>(TTreeViewHelper::NodeHelper(node)) != nullptr;
  };
  TreeView->OnEdited = [](TTreeView*, TTreeNode* node, std::string& text, bool& accept) {
    auto* helper = dynamic_cast<TTreeNodeHelperContractFolder*>(TTreeViewHelper::NodeHelper(node));
    auto* parent = node->Parent() ? dynamic_cast<TTreeNodeHelperContractFolderBase*>(TTreeViewHelper::NodeHelper(node->Parent()))
                                  : nullptr;
    // The parent is needed because the new name is checked against the folder that contains it;
    // without both helpers the edit is turned down.
    if (!helper || !parent) {
      accept = false;
      return;
    }
    TQVContractFolder& folder = helper->ContractFolder();
    const std::string before = folder.GetName().GetAsString();
    // An unchanged name is accepted without a request.
    if (text == before) return;
    // The name is put on the folder before the checks because both the validation and Save work on
    // the object, not on the edited text.
    folder.GetName().SetAsString(text);
    try {
      folder.ValidateInFolder(parent->Folder());
      helper->Save();
    } catch (...) {
      // A refused name leaves the folder as the service keeps it.
      folder.GetName().SetAsString(before);
      accept = false;
      throw;
    }
  };
  FTreeHelper = std::make_unique<TTreeViewHelperContractManagement>(TreeView);
  // The owner's handler is looked up when a deletion happens, so it may be assigned after the
  // frame is built.
  FTreeHelper->OnDataObjectDeleted = [this](TQVDataObject& deleted) {
    if (OnDataObjectDeleted) OnDataObjectDeleted(deleted);
  };
  // Folders are dragged inside the tree; the grid's rows are dropped on folders.
  TreeView->setDragEnabled(true);
  TreeView->setAcceptDrops(true);
  TreeView->viewport()->setAcceptDrops(true);
  TreeView->setDragDropMode(QAbstractItemView::DragDrop);
  // In a drag that starts in the tree, the selected node is taken as the one being dragged. Other
  // sources are accepted only if the owner has a handler that agrees.
  TreeView->OnDragOver = [this](TTreeView*, QObject* source, TTreeNode* node, bool& accept) {
    if (source == TreeView)
      accept = TContractTreeDragDrop::CanDropFolder(PlaceOf(TreeView->Selected()), PlaceOf(node));
    else
      accept = source && OnExternalDragOver && OnExternalDragOver(source, node);
  };
  // Splits by source just as OnDragOver does. DropFolder tests the places again itself, so it does
  // not depend on the earlier answer.
  TreeView->OnDragDrop = [this](TTreeView*, QObject* source, TTreeNode* node) {
    if (source == TreeView)
      DropFolder(TreeView->Selected(), node);
    else if (source && OnExternalDrop)
      OnExternalDrop(source, node);
  };
}

TFrameQVContractManagementTreeView::~TFrameQVContractManagementTreeView() {
  // The helpers point into the dashboard and the search: the nodes go first.
  FTreeHelper.reset();
  // This cannot be left to the base class: members such as FSearch are destroyed before QWidget
  // deletes its child widgets, and the nodes would outlive what they refer to.
  TreeView->ClearNodes();
}

// Rebuilds the roots from the dashboard, which is kept by pointer and must therefore outlive the
// nodes. A root whose condition has no handler is shown. Can be called again, since the old nodes
// are cleared first.
void TFrameQVContractManagementTreeView::LoadDashboard(TQVContractDashboard& dashboard) {
  FDashboard = &dashboard;
  TreeView->setUpdatesEnabled(false);
  {
    TTreeView::TForcedChange forced(TreeView);
    TreeView->ClearNodes();
  }
  if (!ShowsMyContracts || ShowsMyContracts())
    FTreeHelper->AddRootNode(&dashboard.GetMyContracts(), TreeNodeHelperClassOf<TTreeNodeHelperMyContracts>());
  FTreeHelper->AddRootNode(&dashboard.GetMyAssignedContracts(), TreeNodeHelperClassOf<TTreeNodeHelperMyAssignedContracts>());
  if (!ShowsAllContracts || ShowsAllContracts())
    FTreeHelper->AddRootNode(&dashboard.GetAllContracts(), TreeNodeHelperClassOf<TTreeNodeHelperAllContracts>());
  FTreeHelper->AddRootNode(&dashboard.GetSavedSearches(), TreeNodeHelperClassOf<TTreeNodeHelperContractSavedSearches>());
  // The last search results belong to the frame and not to the dashboard, so they reappear after
  // the dashboard is loaded anew.
  if (FSearch) FTreeHelper->AddRootNode(FSearch.get(), TreeNodeHelperClassOf<TTreeNodeHelperContractSearch>());
  FTreeHelper->AddRootNode(&dashboard.GetFilters(), TreeNodeHelperClassOf<TTreeNodeHelperContractFilters>());
  // The order in which the roots were added does not matter; CompareHelpers decides it.
  FTreeHelper->Sort();
  TreeView->setUpdatesEnabled(true);
  // The first node ends up selected and loaded. If it already is the selected one, setting it
  // again would bring no change event, so the handler is called directly.
  if (TTreeNode* first = TreeView->GetFirstNode()) {
    TTreeView::TForcedChange forced(TreeView);
    if (TreeView->Selected() == first)
      TreeViewChange(first);
    else
      TreeView->SetSelected(first);
  }
}

void TFrameQVContractManagementTreeView::TreeViewChange(TTreeNode* node) {
  // The flag tells only of the latest selection, so it is cleared before each attempt and set
  // again if Select throws.
  FLoadFailed = false;
  if (auto* helper = dynamic_cast<TTreeNodeHelperContractManagement*>(TTreeViewHelper::NodeHelper(node))) {
    try {
      helper->Select();
    } catch (...) {
      // The pages and the status follow the node picked even when its list failed, so that
      // nothing of the previous node is shown as its; then the failure is reported.
      FLoadFailed = true;
      if (OnChange) OnChange();
      throw;
    }
  }
  if (OnChange) OnChange();
}

// Null both when nothing is selected and when the node has no contract helper, so callers need
// just one check.
TTreeNodeHelperContractManagement* TFrameQVContractManagementTreeView::CurrentHelper() const {
  TTreeNode* node = TreeView->Selected();
  return node ? dynamic_cast<TTreeNodeHelperContractManagement*>(TTreeViewHelper::NodeHelper(node)) : nullptr;
}

// May send a request and so may throw, because a root's ContractList fetches its list when it is
// not received.
TQVContractList* TFrameQVContractManagementTreeView::CurrentList() const {
  TTreeNodeHelperContractManagement* helper = CurrentHelper();
  return helper ? helper->ContractList() : nullptr;
}

TQVContractFolderBase* TFrameQVContractManagementTreeView::CurrentFolder() const {
  auto* helper = dynamic_cast<TTreeNodeHelperContractFolderBase*>(CurrentHelper());
  return helper ? &helper->Folder() : nullptr;
}

// Climbs from the selected node to its root, the selected node included, so a root counts as being
// under itself. Without a selection the answer is false.
template <class T>
bool TFrameQVContractManagementTreeView::IsUnder() const {
  for (TTreeNode* node = TreeView->Selected(); node; node = node->Parent())
    if (dynamic_cast<T*>(TTreeViewHelper::NodeHelper(node))) return true;
  return false;
}

bool TFrameQVContractManagementTreeView::IsUnderMyContracts() const { return IsUnder<TTreeNodeHelperMyContracts>(); }
bool TFrameQVContractManagementTreeView::IsUnderAllContracts() const { return IsUnder<TTreeNodeHelperAllContracts>(); }
bool TFrameQVContractManagementTreeView::IsUnderMyAssigned() const {
  return IsUnder<TTreeNodeHelperMyAssignedContracts>();
}

// Walks upwards and puts each caption in front. With C selected inside B inside A and " / " as
// separator, the text grows from "C" to "B / C" to "A / B / C". It is empty when nothing is
// selected.
std::string TFrameQVContractManagementTreeView::Breadcrumb(const std::string& separator) const {
  std::string text;
  for (TTreeNode* node = TreeView->Selected(); node; node = node->Parent())
    text = node->Text() + (text.empty() ? std::string() : separator + text);
  return text;
}

bool TFrameQVContractManagementTreeView::CanDeleteCurrent() const {
  TTreeNodeHelperContractManagement* helper = CurrentHelper();
  return helper && helper->CanDelete();
}

bool TFrameQVContractManagementTreeView::HasFocus() const { return TreeView->hasFocus(); }

// Works only while a folder node is selected and throws otherwise. The folder is stored under a
// generated name first and then opened for editing, so abandoning the edit still leaves a stored
// folder.
TTreeNodeHelperContractFolder& TFrameQVContractManagementTreeView::CreateFolder() {
  auto* parent = dynamic_cast<TTreeNodeHelperContractFolderBase*>(CurrentHelper());
  if (!parent) throw EQuarnelError(::Translate(SContractTreeNamespace, SErrorCannotCreateFolder));
  TQVContractFolders& folders = parent->Folder().GetFolders();
  // The name is made before AddFolder, while the parent's list does not yet contain the new entry.
  const std::string name = TQVContractFolder::MakeNewFolderName(parent->Folder());
  TQVContractFolder& folder = folders.AddFolder();
  folder.GetName().SetAsString(name);
  try {
    UpdateDataObject(Session(), folder);
  } catch (...) {
    // Not stored: the new folder leaves the list again.
    folders.GetList().Remove(folder);
    throw;
  }
  // The node is added, its parent expanded and the node selected before editing starts, so the
  // editor opens on a visible node. The rename then goes through OnEdited like any other.
  TTreeNode* node = parent->AddChild(&folder, TreeNodeHelperClassOf<TTreeNodeHelperContractFolder>());
  parent->Node()->SetHasChildren(true);
  parent->Node()->Expand(false);
  TreeView->SetSelected(node);
  TreeView->EditNode(node);
  return *static_cast<TTreeNodeHelperContractFolder*>(TTreeViewHelper::NodeHelper(node));
}

// Keeps a copy of its own, so the node does not depend on how long the caller's search lives or on
// later changes to it.
void TFrameQVContractManagementTreeView::ShowSearchResults(TQVContractSearch& search) {
  std::unique_ptr<TQVContractSearch> copy = TQVContractSearch::CreateCopy(search);
  TTreeNode* found = nullptr;
  for (int i = 0; i < TreeView->TopLevelCount(); ++i)
    if (dynamic_cast<TTreeNodeHelperContractSearch*>(TTreeViewHelper::NodeHelper(TreeView->TopLevelNode(i))))
      found = TreeView->TopLevelNode(i);
  if (found) {
    // The node keeps its place; its helper changes over to the new copy.
    FTreeHelper->HelperFactory().CreateHelper(FTreeHelper.get(), found, TreeNodeHelperClassOf<TTreeNodeHelperContractSearch>(),
                                              copy.get());
    // The helper must already point to the new copy here, because this assignment frees the
    // previous search. The other way round, the node would briefly refer to a freed object.
    FSearch = std::move(copy);
  } else {
    FSearch = std::move(copy);
    found = FTreeHelper->AddRootNode(FSearch.get(), TreeNodeHelperClassOf<TTreeNodeHelperContractSearch>());
    FTreeHelper->Sort();
  }
  // Either way TreeViewChange runs and the helper's Select loads the results if the copy has none
  // yet. A node already selected needs the direct call.
  if (TreeView->Selected() == found)
    TreeViewChange(found);
  else
    TreeView->SetSelected(found);
}

// Selects the group first and then the matching child. If the id is not found the result is false
// and the selection stays on the group; if there is no such group, the selection is not touched.
bool TFrameQVContractManagementTreeView::SelectSavedSearch(const std::string& savedSearchId) {
  TTreeNode* group = nullptr;
  for (int i = 0; i < TreeView->TopLevelCount(); ++i)
    if (dynamic_cast<TTreeNodeHelperContractSavedSearches*>(TTreeViewHelper::NodeHelper(TreeView->TopLevelNode(i))))
      group = TreeView->TopLevelNode(i);
  if (!group) return false;
  group->Expand(false);
  TreeView->SetSelected(group);
  for (int i = 0; i < group->Count(); ++i) {
    auto* helper = dynamic_cast<TTreeNodeHelperContractSavedSearch*>(TTreeViewHelper::NodeHelper(group->Item(i)));
    if (helper && helper->DataObjectID() == savedSearchId) {
      TreeView->SetSelected(group->Item(i));
      return true;
    }
  }
  return false;
}

bool TFrameQVContractManagementTreeView::SelectInbox(TTreeNode* root) {
  if (!root) return false;
  // Expanding normally loads the root through OnExpanding. The check that follows covers a root
  // that is still not received, for example because it was expanded before.
  root->Expand(false);
  if (auto* helper = dynamic_cast<TTreeNodeHelperContractManagement*>(TTreeViewHelper::NodeHelper(root));
      helper && !helper->IsReceived())
    helper->Reload();
  // The first child is taken as the Inbox, the one node that the root's LoadChildren adds. True is
  // returned even if there is no child to select.
  if (root->Count() > 0) TreeView->SetSelected(root->Item(0));
  return true;
}

// False when the root was left out by LoadDashboard, as happens when ShowsMyContracts says no.
bool TFrameQVContractManagementTreeView::SelectMyContractsInbox() {
  TTreeNodeHelperMyContracts* root = FTreeHelper->FindRootHelper<TTreeNodeHelperMyContracts>();
  return SelectInbox(root ? root->Node() : nullptr);
}

bool TFrameQVContractManagementTreeView::SelectAllContractsInbox() {
  TTreeNodeHelperAllContracts* root = FTreeHelper->FindRootHelper<TTreeNodeHelperAllContracts>();
  return SelectInbox(root ? root->Node() : nullptr);
}

// Does not call OnChange itself, so a caller that shows the list has to refresh its view
// afterwards.
void TFrameQVContractManagementTreeView::ReloadCurrent() {
  TTreeNodeHelperContractManagement* helper = CurrentHelper();
  if (!helper) return;
  helper->Reload();
  helper->Node()->Expand(false);
}

// Throws if the node cannot be deleted, while false means that the user declined. CanDeleteCurrent
// lets a caller find out beforehand.
bool TFrameQVContractManagementTreeView::DeleteCurrent(bool confirm) {
  TTreeNodeHelperContractManagement* helper = CurrentHelper();
  if (!helper || !helper->CanDelete()) throw EQuarnelError(::Translate(SContractTreeNamespace, SErrorCannotDeleteSelectedNode));
  return helper->Delete(confirm);
}

// All contracts go in a single request; if it fails, the exception leaves both folders' lists as
// they were. The source may be null when the contracts do not come from a folder, and only the
// target is then reloaded.
void TFrameQVContractManagementTreeView::MoveContracts(const std::vector<TQVContract*>& contracts, TQVContractFolderBase* source,
                                                       TQVContractFolderBase& target) {
  std::unique_ptr<TQVMoveContracts> moves = TQVMoveContracts::Create();
  TContractTreeDragDrop::FillMoveContracts(*moves, contracts, target);
  UpdateDataObject(Session(), *moves);
  for (TQVContractFolderBase* folder : {source, &target}) {
    if (!folder) continue;
    folder->GetContracts().GetReceived().SetAsBoolean(false);
    TContractPagination::LoadContracts(folder->GetContracts());
  }
  if (OnChange) OnChange();
}

// Takes the contract out of the dashboard and out of the kept search results, so neither goes on
// showing it. Works on memory only and sends nothing.
void TFrameQVContractManagementTreeView::RemoveContract(TQVContract& contract) {
  if (FDashboard) FDashboard->RemoveContract(contract);
  if (!FSearch) return;
  TQVContractList& results = FSearch->Results();
  // Compares by id, since the results may hold a different object for the same contract. Going
  // backwards keeps the remaining indexes valid: after item 2 of 4 is removed, the old item 3
  // moves to 2, which has been checked already, and the loop goes on with 1.
  for (int i = results.Count() - 1; i >= 0; --i)
    if (results.GetItem(i).GetContractID().GetAsString() == contract.GetContractID().GetAsString()) results.Remove(results.GetItem(i));
}

// Describes a node for the drag and drop rules without exposing the tree to them. A null node, or
// one without a helper, gives the default place.
TContractTreePlace TFrameQVContractManagementTreeView::PlaceOf(TTreeNode* node) const {
  TContractTreePlace place;
  TTreeNodeHelper* helper = node ? TTreeViewHelper::NodeHelper(node) : nullptr;
  if (!helper) return place;
  using K = TContractTreeNodeKind;
  if (dynamic_cast<TTreeNodeHelperMyContracts*>(helper))
    place.Kind = K::ctnMyContracts;
  else if (dynamic_cast<TTreeNodeHelperAllContracts*>(helper))
    place.Kind = K::ctnAllContracts;
  else if (dynamic_cast<TTreeNodeHelperMyAssignedContracts*>(helper))
    place.Kind = K::ctnMyAssigned;
  else if (dynamic_cast<TTreeNodeHelperContractInbox*>(helper))
    place.Kind = K::ctnInbox;
  else if (dynamic_cast<TTreeNodeHelperContractFolder*>(helper))
    place.Kind = K::ctnFolder;
  else if (dynamic_cast<TTreeNodeHelperContractSearch*>(helper))
    place.Kind = K::ctnSearchResults;
  else if (dynamic_cast<TTreeNodeHelperContractSavedSearches*>(helper))
    place.Kind = K::ctnSavedSearches;
  else if (dynamic_cast<TTreeNodeHelperContractSavedSearch*>(helper))
    place.Kind = K::ctnSavedSearch;
  else if (dynamic_cast<TTreeNodeHelperContractFilters*>(helper))
    place.Kind = K::ctnFilters;
  else if (dynamic_cast<TTreeNodeHelperContractFilter*>(helper))
    place.Kind = K::ctnFilter;
  // Only the Inbox and folders have a path and an access level; for other kinds the kind is
  // enough.
  if (place.Kind != K::ctnInbox && place.Kind != K::ctnFolder) return place;
  TTreeNode* at = node;
  for (; at; at = at->Parent()) {
    auto* folder = dynamic_cast<TTreeNodeHelperContractFolderBase*>(TTreeViewHelper::NodeHelper(at));
    if (!folder) break;
    // Inserting at the front turns the upward walk into a path from the top down: for folder B
    // inside folder A it is {B}, then {A, B}. The loop stops at the first node that is not a
    // folder, which is where the root is looked for.
    place.Path.insert(place.Path.begin(), &folder->Folder());
  }
  // The tree a folder belongs to is its root's, whatever its own element says.
  if (auto* root = at ? dynamic_cast<TTreeNodeHelperAccessLevelRoot*>(TTreeViewHelper::NodeHelper(at)) : nullptr)
    place.AccessLevel = root->Root().AccessLevel();
  return place;
}

// Returns false with nothing changed if the rules or the helpers do not fit. The move is sent
// first, so a refusal throws while the nodes and lists are still in their old state.
bool TFrameQVContractManagementTreeView::DropFolder(TTreeNode* dragged, TTreeNode* target) {
  if (!TContractTreeDragDrop::CanDropFolder(PlaceOf(dragged), PlaceOf(target))) return false;
  auto* helper = dynamic_cast<TTreeNodeHelperContractFolder*>(TTreeViewHelper::NodeHelper(dragged));
  auto* parentHelper = dynamic_cast<TTreeNodeHelperContractFolderBase*>(TTreeViewHelper::NodeHelper(dragged->Parent()));
  auto* targetHelper = dynamic_cast<TTreeNodeHelperContractFolderBase*>(TTreeViewHelper::NodeHelper(target));
  if (!helper || !parentHelper || !targetHelper) return false;
  TQVContractFolder& folder = helper->ContractFolder();
  TContractTreeDragDrop::SendFolderMove(folder, targetHelper->Folder(),
                                        [](TQVDataObject& object) { UpdateDataObject(Session(), object); });
  // The id is copied now because the folder reference should not be relied on once TransferFolder
  // has taken the folder out of its old list.
  const std::string id = folder.FolderID();
  TQVContractFolderBase& oldParent = parentHelper->Folder();
  {
    TTreeView::TForcedChange forced(TreeView);
    // The node goes before the folder changes lists, so that no helper points to it meanwhile. The
    // dragged helper is unusable from here on; only the parent's and the target's are used below.
    FTreeHelper->DeleteNode(helper);
  }
  TQVContractFolder* moved = TContractTreeDragDrop::TransferFolder(folder, oldParent, targetHelper->Folder());
  // If the last sub-folder was dragged away, the old parent can no longer be expanded.
  parentHelper->Node()->SetHasChildren(parentHelper->Node()->Count() > 0);
  TTreeNode* node = nullptr;
  if (moved) {
    node = targetHelper->AddChild(moved, TreeNodeHelperClassOf<TTreeNodeHelperContractFolder>());
    FTreeHelper->Sort();
  } else {
    // Its sub-folders were never loaded: asked for now, the moved folder among them.
    targetHelper->Reload();
    // The reload made new nodes and objects, so the moved folder can be found again only by its
    // id. If it is not among them, node stays null and the selection is not set.
    for (int i = 0; i < target->Count(); ++i)
      if (TTreeViewHelper::NodeHelper(target->Item(i))->DataObjectID() == id) node = target->Item(i);
  }
  target->SetHasChildren(true);
  target->Expand(false);
  if (node) TreeView->SetSelected(node);
  // Told last, when the tree already shows the folder in its new place.
  if (OnInternalDrop) OnInternalDrop();
  return true;
}
