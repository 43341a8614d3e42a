#pragma once
// The contract module's search panel: the search grid over contract and custom fields with a
// tool bar that runs the condition, saves it as a named saved search, hide filter or move filter
// (into a folder picked from the "Move Filter..." menu), saves
// changes back to the saved search or filter being edited, publishes and unpublishes them, and
// shows a saved search in the dashboard.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/contracts/UnitQVContractSearch.h"
#include "platform/ui/UnitQuarnelFrame.h"

class TAction;
class TActionList;
class TContractManagementSearchGridHelper;
class TFrameSearchGrid;
class TQVContractTypes;
class TQVSchemaFieldDefinitions;
class QMenu;
class TQVContractFolders;
class TToolBar;

inline constexpr const char* SContractSearchFrameNamespace = "TFrameQVContractManagementSearch";
inline constexpr int ContractSearchHelpContext = 3080;
inline constexpr const char* SCaptionCreateContractSavedSearch = "_CCaptionCreateSavedSearch|Create Saved Search";
inline constexpr const char* SPromptCreateContractSavedSearch = "_CPromptCreateSavedSearch|Enter the name of the saved search:";
inline constexpr const char* SCaptionCreateFilter = "_CCaptionCreateFilter|Create Hide Filter";
inline constexpr const char* SPromptCreateFilter = "_CPromptCreateFilter|Enter the name of the hide filter:";
inline constexpr const char* SCaptionCreateMoveFilter = "_CCaptionCreateMoveFilter|Create Move Filter";
inline constexpr const char* SPromptCreateMoveFilter = "_CPromptCreateMoveFilter|Enter the name of the move filter:";
inline constexpr const char* SNothingToSave = "Nothing to save";
inline constexpr const char* SErrorPublishNoSavedSearch =
    "_CErrorPublishNoSavedSearch|The search cannot be published because it has not yet been saved.";
inline constexpr const char* SErrorSavedSearchAlreadyPublished = "_CErrorSavedSearchAlreadyPublished|This saved search is already published.";
inline constexpr const char* SPromptPublish = "_CPromptPublish|Are you sure you want to publish this search to make it available to all users?";
inline constexpr const char* SPromptPublished = "_CPromptPublished|The saved search has been published.";
inline constexpr const char* SErrorUnpublishNoSavedSearch =
    "_CErrorUnpublishNoSavedSearch|The search cannot be unpublished because it has not yet been saved.";
inline constexpr const char* SErrorSavedSearchNotPublished = "_CErrorSavedSearchNotPublished|This saved search is not published.";
inline constexpr const char* SPromptUnpublishOther =
    "_CPromptUnpublishOther|Are you sure you want to unpublish this saved search?  WARNING: The owner of this search is %s.  "
    "By unpublishing it, only the owner will be able to view and execute this search.  Therefore, it will be removed from "
    "your list of saved searches, in addition to all users except the owner.";
inline constexpr const char* SPromptUnpublishSelf =
    "_CPromptUnpublishSelf|Are you sure you want to unpublish this saved search?  Doing so will prevent other users from "
    "viewing and executing this search.";
inline constexpr const char* SPromptUnpublished = "_CPromptUnpublished|The saved search has been unpublished.";
inline constexpr const char* SErrorPublishNoFilter =
    "_CErrorPublishNoFilter|The filter cannot be published because it has not yet been saved.";
inline constexpr const char* SErrorCannotPublishMoveFilter =
    "_CErrorCannotPublishMoveFilter|Move filters cannot be published because the folders that the contracts will be moved to "
    "are private to each user.";
inline constexpr const char* SErrorFilterAlreadyPublished = "_CErrorFilterAlreadyPublished|This filter is already published.";
inline constexpr const char* SPromptPublishFilter =
    "_CPromptPublishFilter|Are you sure you want to publish this filter to make it available to all users?";
inline constexpr const char* SPromptPublishedFilter = "_CPromptPublishedFilter|The filter has been published.";
inline constexpr const char* SErrorUnpublishNoFilter =
    "_CErrorUnpublishNoFilter|The filter cannot be unpublished because it has not yet been saved.";
inline constexpr const char* SErrorFilterNotPublished = "_CErrorFilterNotPublished|This filter is not published.";
inline constexpr const char* SPromptUnpublishFilterOther =
    "_CPromptUnpublishFilterOther|Are you sure you want to unpublish this filter?  WARNING: The owner of this filter is %s.  "
    "By unpublishing it, only the owner will be able to view and execute this filter.  Therefore, it will be removed from "
    "your list of filters, in addition to all users except the owner.";
inline constexpr const char* SPromptUnpublishFilterSelf =
    "_CPromptUnpublishFilterSelf|Are you sure you want to unpublish this filter?  Doing so will prevent other users from "
    "viewing and executing this filter.";
inline constexpr const char* SPromptUnpublishedFilter = "_CPromptUnpublishedFilter|The filter has been unpublished.";

class TFrameQVContractManagementSearch : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVContractManagementSearch(QWidget* parent = nullptr);
  ~TFrameQVContractManagementSearch() override;

  // Neither is owned; the empty search is built anew.
  void SetSearchDefinitions(TQVSchemaFieldDefinitions* definitions, TQVContractTypes* types);
  // A new search from the grid's condition; the caller owns it.
  std::unique_ptr<TQVContractSearch> CurrentSearch();
  void ExecuteSearch();
  void ShowSearch(TQVContractSearch& search);
  // The object stays the caller's; Save sends it.
  void EditSavedSearch(TQVContractSavedSearch& savedSearch);
  void EditFilter(TQVContractFilter& filter);
  void ClearSource();
  void SearchByInternalID(const std::string& id);
  TQVContractSavedSearch* SourceSavedSearch() const { return FSavedSearch; }
  TQVContractFilter* SourceFilter() const { return FFilter; }

  void CreateSavedSearch();
  void CreateHideFilter();
  // "Move Filter...": the root folders the user sees, each folder with sub-folders a submenu
  // filled when it first opens (its own entry first); an entry makes a move filter into it.
  void ButtonCreateMoveFilterPopup();
  // A hide filter that also moves what it finds into the folder (empty id: the root's Inbox).
  void CreateMoveFilter(int accessLevel, const std::string& folderId);
  void Save();
  void PublishSavedSearch(bool publish);
  void PublishFilter(bool publish);
  void ToggleDisplayInDashboard();
  void UpdateActions();

  // Events to the owner.
  std::function<void(TQVContractSearch& search)> OnSearchExecuted;
  std::function<void(TQVContractSavedSearch& savedSearch)> OnSavedSearchCreated;
  std::function<void(TQVContractSavedSearch& savedSearch)> OnSavedSearchSaved;
  std::function<void(TQVContractSavedSearch& savedSearch)> OnSavedSearchPublishChanged;
  std::function<void(TQVContractFilter& filter)> OnFilterCreated;
  std::function<void(TQVContractFilter& filter)> OnFilterSaved;
  std::function<void(TQVContractFilter& filter)> OnFilterPublishChanged;
  // Whether the signed-in user holds a permission in the home subdomain; by default the cache.
  std::function<bool(int permission)> HasPermission;
  // Whether the user's own contracts are offered as a place (not while a child subdomain is viewed).
  std::function<bool()> ShowsMyContracts;

  TFrameSearchGrid* FrameSearchGrid = nullptr;
  TToolBar* ToolBar = nullptr;
  TActionList* ActionList = nullptr;
  TAction* ActionExecuteSearch = nullptr;
  TAction* ActionCreateSavedSearch = nullptr;
  TAction* ActionCreateHideFilter = nullptr;
  TAction* ActionCreateFilter = nullptr;
  TAction* ActionCreateMoveFilter = nullptr;
  QMenu* MenuMoveFilter = nullptr;
  TAction* ActionSave = nullptr;
  TAction* ActionPublish = nullptr;
  TAction* ActionUnpublish = nullptr;
  TAction* ActionPublishFilter = nullptr;
  TAction* ActionUnpublishFilter = nullptr;
  TAction* ActionDisplayInDashboard = nullptr;
  TAction* ActionSearchHelp = nullptr;

private:
  // The validated condition without results, for storing in a saved search or filter.
  std::string ConditionXML();
  bool ConfirmUnpublish(TQVContractSearchHolder& holder, const char* other, const char* self);
  std::string Text(const char* literal) const;
  void AddMoveFilterEntry(QMenu* menu, int accessLevel, const std::string& folderId, const std::string& caption);

  std::unique_ptr<TContractManagementSearchGridHelper> FHelper;
  // The sub-folder lists the move-filter menu asked for, kept while the menu may show them.
  std::vector<std::unique_ptr<TQVContractFolders>> FMenuFolders;
  TQVContractSavedSearch* FSavedSearch = nullptr;
  TQVContractFilter* FFilter = nullptr;
};
