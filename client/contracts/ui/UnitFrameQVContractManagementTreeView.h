#pragma once
// The contract module's left pane: the user's own and the shared contracts with their folder
// trees (each root's folder shown as its Inbox), the contracts assigned to the user, the last
// search's results, the saved searches and the filters. Selecting a node decides which contract
// list the grid shows and which object the views render. Folders are created under a folder or
// Inbox and renamed in place.

#include <functional>
#include <memory>
#include <string>

#include "client/contracts/UnitQVContractDashboard.h"
#include "client/shell/ui/UnitTreeViewHelper.h"
#include "platform/ui/UnitQuarnelFrame.h"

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
  TQVContractList* ContractList() override { return &Holder().GetSearch().Results(); }
  void Select() override;
};

class TTreeNodeHelperContractSavedSearch : public TTreeNodeHelperContractSearchHolder {
public:
  int GetImageIndex() override { return Holder().GetIsPublic().GetAsBoolean() ? 7 : 8; }
  TContractPage PreferredPage() override { return TContractPage::cpContractList; }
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
};

// Folders, saved searches and filters by caption; the others by image, then caption.
class TTreeViewHelperContractManagement : public TTreeViewHelper {
public:
  using TTreeViewHelper::TTreeViewHelper;
  int CompareHelpers(TTreeNodeHelper* a, TTreeNodeHelper* b) override;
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

  // The owner's handlers: after a selection, before one (may refuse).
  std::function<void()> OnChange;
  std::function<bool()> OnChanging;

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
};
