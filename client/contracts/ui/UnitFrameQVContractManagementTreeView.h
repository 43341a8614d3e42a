#pragma once
// The contract module's left pane: the user's own and the shared contracts with their folder
// trees (each root's folder shown as its Inbox), the contracts assigned to the user, the last
// search's results, the saved searches and the filters. Selecting a node decides which contract
// list the grid shows and which object the views render. Folders are created under a folder or
// Inbox, renamed in place, dragged under another folder of their tree and deleted; saved searches
// and filters are deleted here too. What may drop where is decided by TContractTreeDragDrop.

#include <functional>
#include <memory>
#include <string>

#include <vector>

#include "client/contracts/UnitContractTreeDragDrop.h"
#include "client/contracts/UnitQVContractDashboard.h"
#include "client/shell/ui/UnitTreeViewHelper.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QObject;
class TTreeNode;
class TTreeView;

inline constexpr const char* SCaptionMyContracts = "_CCaptionMyContracts|My Contracts";
inline constexpr const char* SCaptionMyAssignedContracts = "_CCaptionAllContracts|Contracts Assigned to Me";
inline constexpr const char* SCaptionAllContracts = "_CCaptionAllContracts|All Contracts";
inline constexpr const char* SCaptionContractInbox = "_CCaptionInbox|Inbox";
inline constexpr const char* SCaptionContractSearchResults = "_CCaptionSearchResults|Search Results";
inline constexpr const char* SCaptionContractSavedSearches = "_CCaptionSavedSearches|Saved Searches";
inline constexpr const char* SCaptionContractFilters = "_CCaptionFilters|Contract Filters";
inline constexpr const char* SErrorCannotCreateFolder = "_CErrorCannotCreateFolder|A folder cannot be created at this time.";
inline constexpr const char* SErrorCannotDeleteSelectedNode =
    "_CErrorCannotDeleteSelectedNode|The selected item cannot be deleted.  Please try again.";
inline constexpr const char* SPromptDeleteContractFolder =
    "_CPromptDeleteFolder|Are you sure you want to delete the folder \"%s\" and its sub-folders?  You cannot undo this "
    "action!\r\n\r\nNOTE: All contract(s) under this folder and its sub-folders will be moved to the inbox.\r\nIf you "
    "would like to see them, please click on the \"Refresh\" button when selected on the inbox.";
inline constexpr const char* SPromptDeleteContractSavedSearch = "_CPromptDeleteSavedSearch|Are you sure you want to delete the saved search \"%s\"?  ";
inline constexpr const char* SPromptDeleteContractPublicSearch =
    "_CPromptDeletePublicSearch|Note: This search has been published, so deleting this search will affect all users.";
inline constexpr const char* SPromptDeleteContractFilter = "_CPromptDeleteFilter|Are you sure you want to delete the filter \"%s\"?  ";
inline constexpr const char* SPromptDeleteContractPublicFilter =
    "_CPromptDeletePublicFilter|Note: This filter has been published, so deleting this filter will affect all users.";
inline constexpr const char* SContractTreeNamespace = "TFrameQVContractManagementTreeView";

// View the shared contracts.
inline constexpr int PermissionViewAllContracts = 303;

// The pages of the module frame a node prefers.
enum class TContractPage { cpNone, cpContractList, cpReport, cpDashboard };

class TTreeNodeHelperContractManagement : public TTreeNodeHelper {
public:
  virtual bool CanDelete() { return false; }
  virtual bool Delete(bool confirm) {
    (void)confirm;
    return false;
  }
  // The contracts the node stands for; nullptr for the group nodes.
  virtual TQVContractList* ContractList() { return nullptr; }
  virtual TContractPage PreferredPage() { return TContractPage::cpNone; }
  // Loads what the node needs when it is selected.
  virtual void Select() {}
  std::string Text(const char* literal) const;
};

class TTreeNodeHelperMyContracts;
class TTreeNodeHelperAllContracts;

// A root of one access level.
class TTreeNodeHelperAccessLevelRoot : public TTreeNodeHelperContractManagement {
public:
  TQVAccessLevelContracts& Root() { return *static_cast<TQVAccessLevelContracts*>(DataObject()); }
  bool IsReceived() override { return Root().GetReceived().GetAsBoolean(); }
  void LoadChildren() override;
  TQVContractList* ContractList() override;
  TContractPage PreferredPage() override { return TContractPage::cpDashboard; }
  void Select() override;
};

class TTreeNodeHelperMyContracts : public TTreeNodeHelperAccessLevelRoot {
public:
  int GetImageIndex() override { return 0; }
  std::string GetText() override { return Text(SCaptionMyContracts); }
};

class TTreeNodeHelperAllContracts : public TTreeNodeHelperAccessLevelRoot {
public:
  int GetImageIndex() override { return 2; }
  std::string GetText() override { return Text(SCaptionAllContracts); }
};

class TTreeNodeHelperMyAssignedContracts : public TTreeNodeHelperContractManagement {
public:
  TQVMyAssignedContracts& Assigned() { return *static_cast<TQVMyAssignedContracts*>(DataObject()); }
  int GetImageIndex() override { return 1; }
  std::string GetText() override { return Text(SCaptionMyAssignedContracts); }
  bool IsReceived() override { return Assigned().GetReceived().GetAsBoolean(); }
  TQVContractList* ContractList() override { return &Assigned().GetContracts().GetList(); }
  TContractPage PreferredPage() override { return TContractPage::cpContractList; }
  void Select() override;
};

// A folder or a root's Inbox: its sub-folders once received, its contracts in full records.
class TTreeNodeHelperContractFolderBase : public TTreeNodeHelperContractManagement {
public:
  TQVContractFolderBase& Folder() { return *static_cast<TQVContractFolderBase*>(DataObject()); }
  bool IsReceived() override { return Folder().GetReceived().GetAsBoolean(); }
  void LoadChildren() override;
  void Reload() override;
  TQVContractList* ContractList() override { return &Folder().GetContracts().GetList(); }
  TContractPage PreferredPage() override { return TContractPage::cpContractList; }
  void Select() override;
};

class TTreeNodeHelperContractInbox : public TTreeNodeHelperContractFolderBase {
public:
  int GetImageIndex() override { return 3; }
  std::string GetText() override { return Text(SCaptionContractInbox); }
};

class TTreeNodeHelperContractFolder : public TTreeNodeHelperContractFolderBase {
public:
  TQVContractFolder& ContractFolder() { return *static_cast<TQVContractFolder*>(DataObject()); }
  int GetImageIndex() override;
  std::string GetText() override { return ContractFolder().GetName().GetAsString(); }
  bool CanDelete() override { return true; }
  bool Delete(bool confirm) override;
};

// A search's results: the frame's own copy of the last search.
class TTreeNodeHelperContractSearch : public TTreeNodeHelperContractManagement {
public:
  TQVContractSearch& Search() { return *static_cast<TQVContractSearch*>(DataObject()); }
  int GetImageIndex() override { return 9; }
  std::string GetText() override { return Text(SCaptionContractSearchResults); }
  TQVContractList* ContractList() override { return &Search().Results(); }
  TContractPage PreferredPage() override { return TContractPage::cpContractList; }
  void Select() override;
};

class TTreeNodeHelperContractSavedSearches : public TTreeNodeHelperContractManagement {
public:
  TQVContractSavedSearches& SavedSearches() { return *static_cast<TQVContractSavedSearches*>(DataObject()); }
  int GetImageIndex() override { return 6; }
  std::string GetText() override { return Text(SCaptionContractSavedSearches); }
  bool IsReceived() override { return SavedSearches().GetReceived().GetAsBoolean(); }
  void LoadChildren() override;
};

// A saved search or a filter: its search's results, loaded in full records.
class TTreeNodeHelperContractSearchHolder : public TTreeNodeHelperContractManagement {
public:
  TQVContractSearchHolder& Holder() { return *static_cast<TQVContractSearchHolder*>(DataObject()); }
  std::string GetText() override { return Holder().GetName().GetAsString(); }
  bool IsReceived() override {
    return Holder().GetReceived().GetAsBoolean() && Holder().GetSearch().GetReceived().GetAsBoolean();
  }
  void Reload() override;
  bool CanDelete() override { return true; }
  bool Delete(bool confirm) override;
  TQVContractList* ContractList() override { return &Holder().GetSearch().Results(); }
  void Select() override;

protected:
  // The confirmation's first text (with the name) and the note added for a published one.
  virtual const char* DeletePrompt() const = 0;
  virtual const char* DeletePublicNote() const = 0;
};

class TTreeNodeHelperContractSavedSearch : public TTreeNodeHelperContractSearchHolder {
public:
  int GetImageIndex() override { return Holder().GetIsPublic().GetAsBoolean() ? 7 : 8; }
  TContractPage PreferredPage() override { return TContractPage::cpContractList; }

protected:
  const char* DeletePrompt() const override { return SPromptDeleteContractSavedSearch; }
  const char* DeletePublicNote() const override { return SPromptDeleteContractPublicSearch; }
};

class TTreeNodeHelperContractFilters : public TTreeNodeHelperContractManagement {
public:
  TQVContractFilters& Filters() { return *static_cast<TQVContractFilters*>(DataObject()); }
  int GetImageIndex() override { return 10; }
  std::string GetText() override { return Text(SCaptionContractFilters); }
  bool IsReceived() override { return Filters().GetReceived().GetAsBoolean(); }
  void LoadChildren() override;
};

class TTreeNodeHelperContractFilter : public TTreeNodeHelperContractSearchHolder {
public:
  int GetImageIndex() override { return Holder().GetIsPublic().GetAsBoolean() ? 11 : 12; }

protected:
  const char* DeletePrompt() const override { return SPromptDeleteContractFilter; }
  const char* DeletePublicNote() const override { return SPromptDeleteContractPublicFilter; }
};

// Folders, saved searches and filters by caption; the others by image, then caption.
class TTreeViewHelperContractManagement : public TTreeViewHelper {
public:
  using TTreeViewHelper::TTreeViewHelper;
  int CompareHelpers(TTreeNodeHelper* a, TTreeNodeHelper* b) override;
  // A folder, saved search or filter deleted on the service (its node is about to go).
  std::function<void(TQVDataObject& deleted)> OnDataObjectDeleted;
};

class TFrameQVContractManagementTreeView : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVContractManagementTreeView(QWidget* parent = nullptr);
  ~TFrameQVContractManagementTreeView() override;

  // Whether a root is shown: My Contracts only while no child subdomain is viewed, All
  // Contracts with the right to view them. Set by the owner.
  std::function<bool()> ShowsMyContracts;
  std::function<bool()> ShowsAllContracts;

  // Builds the roots from the dashboard (not owned) and selects the first.
  void LoadDashboard(TQVContractDashboard& dashboard);
  TTreeNodeHelperContractManagement* CurrentHelper() const;
  TQVContractList* CurrentList() const;
  TQVContractFolderBase* CurrentFolder() const;
  bool HasCurrentFolder() const { return CurrentFolder() != nullptr; }
  bool IsUnderMyContracts() const;
  bool IsUnderAllContracts() const;
  bool IsUnderMyAssigned() const;
  // The captions from the root to the selected node.
  std::string Breadcrumb(const std::string& separator) const;
  // True while the selected node's list could not be loaded when it was picked: what it shows is
  // not its contracts.
  bool CurrentLoadFailed() const { return FLoadFailed; }
  bool CanDeleteCurrent() const;
  bool HasFocus() const;

  // A new folder under the current folder or Inbox, stored, selected and opened for renaming.
  TTreeNodeHelperContractFolder& CreateFolder();
  // The last search's results as the Search Results node (replaced in place when there is one).
  void ShowSearchResults(TQVContractSearch& search);
  bool SelectSavedSearch(const std::string& savedSearchId);
  bool SelectMyContractsInbox();
  bool SelectAllContractsInbox();
  // A selected node's data again: requested, redrawn, its contracts loaded.
  void ReloadCurrent();
  // The selected folder, saved search or filter deleted (with the confirmation); raises for any
  // other node. True when it was deleted.
  bool DeleteCurrent(bool confirm);
  // The contracts moved into the target in one request, then the lists of the source (when given)
  // and of the target loaded again.
  void MoveContracts(const std::vector<TQVContract*>& contracts, TQVContractFolderBase* source, TQVContractFolderBase& target);
  // The contract taken out of the roots' folders and the last search's results.
  void RemoveContract(TQVContract& contract);
  // The node as the drop rules see it (a place of no kind for none).
  TContractTreePlace PlaceOf(TTreeNode* node) const;
  // A folder node dropped on a folder or Inbox node: sent under it and shown as its child. A
  // refused drop leaves the tree as it was.
  bool DropFolder(TTreeNode* dragged, TTreeNode* target);

  // The owner's handlers: after a selection, before one (may refuse).
  std::function<void()> OnChange;
  std::function<bool()> OnChanging;
  // A folder moved under another; rows of another control over a node (accept or not) and
  // dropped on it; a folder, saved search or filter deleted.
  std::function<void()> OnInternalDrop;
  std::function<bool(QObject* source, TTreeNode* target)> OnExternalDragOver;
  std::function<void(QObject* source, TTreeNode* target)> OnExternalDrop;
  std::function<void(TQVDataObject& deleted)> OnDataObjectDeleted;

  TTreeView* TreeView = nullptr;
  TTreeViewHelperContractManagement* TreeHelper() const { return FTreeHelper.get(); }

private:
  void TreeViewChange(TTreeNode* node);
  bool SelectInbox(TTreeNode* root);
  template <class T>
  bool IsUnder() const;

  TQVContractDashboard* FDashboard = nullptr;
  std::unique_ptr<TTreeViewHelperContractManagement> FTreeHelper;
  std::unique_ptr<TQVContractSearch> FSearch;
  bool FLoadFailed = false;
};
