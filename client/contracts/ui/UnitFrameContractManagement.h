#pragma once
// The Contract Management module on one frame (the main window's contract tab, and the host
// window "Contract Management"): the menu bar and tool bar, the dockable "Contracts" tree, the
// "Search" panel, the status bar, and the pages "Contract List" (the grid over the view of the
// selected contract or folder), "Report" and "Dashboard". The frame loads the user's settings,
// the contract fields and types and the dashboard when a host first shows it, keeps every page's
// rendering until it is stale, and sends the user's grid settings back when a host asks.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "client/contracts/UnitQVContractApprovalRules.h"
#include "client/contracts/UnitQVContractDashboard.h"
#include "client/contracts/UnitQVContractManagementUserSettings.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/contracts/UnitQVContracts.h"
#include "client/contracts/ui/UnitFrameQVContractManagementContractGrid.h"
#include "client/contracts/ui/UnitFrameQVContractManagementTreeView.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/shell/UnitModuleCommands.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "client/shell/ui/UnitModuleFrames.h"

class IWebBrowser;
struct TExportPage;
class QDockWidget;
class QLabel;
class QMainWindow;
class QObject;
class TTreeNode;
class QMenu;
class QMenuBar;
class QProgressBar;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QToolBar;
class TAction;
class TActionList;
class TFunctionWebBrowserActionList;
class TQVPermissionRoles;
class TWebBrowserLinkExecutor;
class TContractManagementCommands;
class TFrameQVContractManagementSearch;

inline constexpr const char* SContractManagementNamespace = "TFrameQVContractManagement";
inline constexpr const char* SProgressGeneratingReport = "_CProgressGeneratingReport|Generating Report...";
inline constexpr const char* SProgressGeneratingDashboard = "_CProgressGeneratingDashboard|Generating Dashboard...";
inline constexpr const char* SFormatContractCount = "_CFormatContractCount|%d contract(s) in this list";
inline constexpr const char* SMessageContractListFailed = "_CMessageContractListFailed|The list could not be loaded.";
inline constexpr const char* SMessageFiltersApplied = "_CMessageFiltersApplied|%d contract(s) hidden by filters";
inline constexpr const char* SUnknownTabsheet = "Unknown tabsheet to refresh";
inline constexpr const char* SContractStyleSheet = "contracts/qvcontract.xsl";
inline constexpr const char* SContractFolderStyleSheet = "contracts/qvcontractfolder.xsl";
inline constexpr const char* SContractListStyleSheet = "contracts/qvcontractlist.xsl";
inline constexpr const char* SContractDashboardStyleSheet = "contracts/qvcontractdashboard.xsl";

// Rights the frame tests (in the login subdomain).
inline constexpr int PermissionCreateContracts = 302;
inline constexpr int PermissionEditAllContracts = 304;
inline constexpr int PermissionContractAuditLog = 315;
// Object right on one contract.
inline constexpr int PermissionEditContract = 1002;

class TFrameContractManagement : public TFrameQVContractManagement {
  Q_OBJECT

public:
  enum TPage { pgContractList = 0, pgReport = 1, pgDashboard = 2 };

  explicit TFrameContractManagement(QWidget* parent = nullptr);
  ~TFrameContractManagement() override;

  // The hosts' entry points.
  void ShowDashboard() override;
  // The contract list with the saved search of that id selected.
  void OpenContractList(const std::string& savedSearchId) override { ShowSavedSearch(savedSearchId); }
  void ShowSavedSearch(const std::string& savedSearchId);
  void FocusTree() override;
  // The grid's layout and enabled filters sent as the user's settings; a failure is raised.
  void SaveUserSettings() override;

  void ShowPage(TPage page);
  void RefreshActivePage(bool force);
  void UpdateActions();
  // The views.
  void ShowItem(TQVDataObject* object);
  void RenderReport();
  void RenderDashboard();
  void PrepareDashboardData(TQVDataObject& object);
  void ExecuteMoveFilters(int accessLevel, TQVContractManagementEnabledFilters& enabled);
  // The progress in the status bar; 100 or more ends it.
  void SetProgress(const std::string& text, int percent);
  TPage ActivePage() const;
  bool PageVisible(TPage page) const;
  // The browser of the active page.
  IWebBrowser& ActiveBrowser();
  bool CanEditSelectedContract();
  // Runs a page link's action with its "|"-separated name=value parameters; true when one ran.
  bool ExecuteLinkAction(const std::string& name, const std::string& parameters);
  // The commands that change contracts (workflow links, import, link, delete, filter notices).
  TContractManagementCommands& Commands() { return *FCommands; }

  // Whether the signed-in user holds a permission; by default the permission cache.
  std::function<bool(int permission)> HasPermission;
  // Whether the main window shows a child subdomain.
  std::function<bool()> ChildSubdomainViewed;
  // The administration window; tests replace it.
  std::function<void(TQVSchemaFieldDefinitions&, TQVContractTypes&, TQVContractApprovalRules&)> OpenAdministration;
  // Opens the audit log of contracts (object type 8); unset: the administration module's window.
  std::function<void(const TAuditLogRequest&)> OpenAuditLog;
  // Asks for the file of a grid export; empty when the user cancels. Tests replace it.
  std::function<std::string()> AskExportFileName;
  // Tests put a headless browser in place; the program shows the WebEngine one.
  static void SetBrowserFactory(TFrameBrowserFactory factory);

  TQVSchemaFieldDefinitions& FieldDefinitions() { return *FFieldDefinitions; }
  TQVContractTypes& ContractTypes() { return *FContractTypes; }
  TQVContractApprovalRules& ApprovalRules() { return *FApprovalRules; }
  TQVContractDashboard& Dashboard() { return *FDashboard; }
  TQVContractManagementUserSettings& UserSettings() { return *FUserSettings; }
  // What the pages show last (empty before their first rendering).
  const std::string& PageHTML(TPage page) const { return FPageHTML[page]; }
  int RenderCount(TPage page) const { return FRenderCount[page]; }
  std::string StatusText(int panel) const;

  QMainWindow* DockHost = nullptr;
  QMenuBar* MenuBar = nullptr;
  QToolBar* ToolBar = nullptr;
  QDockWidget* PanelContracts = nullptr;
  QDockWidget* PanelSearch = nullptr;
  TFrameQVContractManagementTreeView* FrameTreeView = nullptr;
  TFrameQVContractManagementContractGrid* FrameContractGrid = nullptr;
  TFrameQVContractManagementSearch* FrameSearch = nullptr;
  QTabWidget* PageControlRight = nullptr;
  QSplitter* SplitterContractList = nullptr;
  IWebBrowser* WebBrowserContractList = nullptr;
  IWebBrowser* WebBrowserReport = nullptr;
  IWebBrowser* WebBrowserDashboard = nullptr;
  QStatusBar* StatusBar = nullptr;
  QLabel* StatusPanels[3] = {nullptr, nullptr, nullptr};
  QProgressBar* ProgressBar = nullptr;
  QMenu* PopupMenu = nullptr;

  TActionList* ActionList = nullptr;
  TAction* ActionRefresh = nullptr;
  TAction* ActionNewFolder = nullptr;
  TAction* ActionSearch = nullptr;
  TAction* ActionContractAdministration = nullptr;
  TAction* ActionNewContract = nullptr;
  TAction* ActionEditContract = nullptr;
  TAction* ActionImportContracts = nullptr;
  TAction* ActionDelete = nullptr;
  TAction* ActionManageAttendees = nullptr;
  TAction* ActionEmail = nullptr;
  TAction* ActionLinkContracts = nullptr;
  TAction* ActionUnlinkContracts = nullptr;
  TAction* ActionLinkContractsDropDown = nullptr;
  TAction* ActionAuditLog = nullptr;
  TAction* ActionPrintPreview = nullptr;
  TAction* ActionPrint = nullptr;
  TAction* ActionExport = nullptr;
  TAction* ActionExportToWord = nullptr;
  TAction* ActionExportToExcel = nullptr;
  TAction* ActionExportSelectedFieldsToExcel = nullptr;
  TAction* ActionExportAllFieldsToExcel = nullptr;
  TAction* ActionHelp = nullptr;
  TAction* ActionExit = nullptr;

  void ActionRefreshExecute();
  void ActionNewContractExecute();
  void ActionEditContractExecute();
  // The properties dialog over the contract (none: a new one); on OK the contract is sent and
  // placed in the folder lists. True on OK.
  bool OpenContractProperties(TQVContract* contract);
  void ActionNewFolderExecute();
  void ActionAuditLogExecute();
  void ActionContractAdministrationExecute();
  void ActionExportFieldsExecute(bool allColumns);
  // The selected contracts' parties in one update, changed in "Manage Attendees (Multiple
  // Contracts)" and sent after OK.
  void ActionManageAttendeesExecute();
  std::unique_ptr<TQVUpdateContractListAttendees> AttendeeUpdateOfSelection();
  // Delete: the tree's node when the tree has the commands (its menu, its focus), else the grid's
  // selected contracts.
  void ActionDeleteExecute();
  void SetTreeCommandFocus(bool tree);
  bool TreeHasCommandFocus() const { return FTreeCommandFocus; }
  // Grid rows over a tree node: accepted onto another folder of the same tree; dropped, moved.
  bool TreeViewExternalDragOver(QObject* source, TTreeNode* target);
  void TreeViewExternalDragDrop(QObject* source, TTreeNode* target);
  void FrameTreeViewDataObjectDeleted(TQVDataObject& deleted);

private:
  TAction* AddAction(const char* name, const char* caption, const char* shortCut, std::function<void()> run);
  void Run(const std::function<void()>& command);
  void TreeViewChange();
  void GridSelectionChanged();
  void FiltersApplied(int hidden);
  void MoveFilterExecuted();
  void SavedSearchesChanged(TQVContractSavedSearch* created, TQVContractFilter* filter);
  void UpdateContractCount();
  void SetPageVisible(TPage page, bool visible);
  void SetActivePage(TPage page);
  TQVPermissionRoles* ContractRoles();
  void AddCommonParameters(class TQVDataObjectWebBrowserTransformer& transformer, bool baseAsXML);
  void CloseHostForm();
  void WithChartImages(const std::function<void()>& work);
  void WithChartImagesForExport(const std::function<void(const TExportPage&)>& work);
  std::string Text(const char* literal) const;
  std::string LinkParam(const char* name) const;

  std::unique_ptr<TQVContractDashboard> FDashboard;
  std::unique_ptr<TQVSchemaFieldDefinitions> FFieldDefinitions;
  std::unique_ptr<TQVContractTypes> FContractTypes;
  std::unique_ptr<TQVContractApprovalRules> FApprovalRules;
  std::unique_ptr<TQVContractManagementUserSettings> FUserSettings;
  std::unique_ptr<TQVPermissionRoles> FContractRoles;
  bool FRolesRequested = false;
  std::array<std::unique_ptr<IWebBrowser>, 3> FOwnedBrowsers;
  std::unique_ptr<TFunctionWebBrowserActionList> FLinkActions;
  std::unique_ptr<TWebBrowserLinkExecutor> FLinkExecutor;
  std::unique_ptr<TContractManagementCommands> FCommands;
  std::string FLastReportSettings;
  std::array<bool, 3> FRefreshed{false, false, false};
  std::array<std::string, 3> FPageHTML;
  std::array<int, 3> FRenderCount{0, 0, 0};
  std::type_index FPreviousNodeClass = typeid(void);
  bool FChangingPage = false;
  bool FTreeCommandFocus = false;
};

// Puts the tab's frame factory in place (the start-up hub calls it).
void InstallContractManagementFrame();
