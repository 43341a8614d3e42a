/*
 * Runs the contract management window: a tree of folders and searches, a grid with a page for the
 * chosen contract, a report and a dashboard. A new tree node ends in TreeViewChange, which picks
 * the page, and in RefreshActivePage, which draws a page only when it is out of date. The grid
 * shows lists it does not own, taken from the tree and the dashboard data, so a reload first takes
 * the list out of the grid. Commands made with AddAction go through Run, which turns exceptions
 * into messages.
 */
#include "client/contracts/ui/UnitFrameContractManagement.h"

#include <QApplication>
#include <QDockWidget>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <memory>
#include <string>
#include <vector>
#include <unordered_set>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/contracts/UnitContractTreeDragDrop.h"
#include "client/contracts/UnitQVContractSearch.h"
#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/contracts/UnitQVContracts.h"
#include "client/contracts/ui/UnitContractManagementCommands.h"
#include "client/contracts/ui/UnitFormQVContractAdministration.h"
#include "client/contracts/ui/UnitFormQVContractPropertiesWizard.h"
#include "client/contracts/ui/UnitFrameQVContractManagementSearch.h"
#include "client/contracts/ui/UnitFormQVContractsAttendeeManager.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/shell/UnitModuleCommands.h"
#include "client/shell/UnitQVDataObjectWebBrowserTransformer.h"
#include "client/shell/UnitQuarnelWindowRoutines.h"
#include "client/shell/UnitWebBrowserLinkExecutor.h"
#include "client/shell/ui/UnitTarvixBrowserActions.h"
#include "client/shell/ui/UnitWebBrowserObjectToImageConverter.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTreeView.h"

namespace {

constexpr int HelpContextContractList = 3003;
constexpr int HelpContextReport = 3002;
// The same number as for the report: both pages open one help topic.
constexpr int HelpContextDashboard = 3002;

// A function-local static, so all frames share one factory, and it is built on first use. A frame
// reads it while it is being constructed, so a factory set later reaches only frames created after
// that, while the properties wizard reads it again each time it opens.
TFrameBrowserFactory& BrowserFactory() {
  static TFrameBrowserFactory factory;
  return factory;
}

// Turns a missing connection into an exception, so callers can use the reference without a test of
// their own. Code that must also work without a connection, such as UpdateActions, tests
// GQuarnelServer itself instead.
TQuarnelServer& Session() {
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to the service.");
  return *GQuarnelServer;
}

inline constexpr const char* SReasonNoApprovalRight =
    "_CReasonNoApprovalRight|Contract administration needs the right to change the contract types and fields, the "
    "approval rules, the clause library or the document templates.";

// False while there is no permissions cache, so commands that hang on one of these rights are
// disabled until it exists.
bool CachedPermission(int permission) { return GQVPermissionsCache && GQVPermissionsCache->HasPermission(permission, 0); }

// A dynamic_cast of a null pointer gives null, so a missing tree node counts as no match and
// callers need not test for it first. Classes derived from T match too.
template <class T>
bool HelperIs(TTreeNodeHelperContractManagement* helper) {
  return dynamic_cast<T*>(helper) != nullptr;
}

}  // namespace

void TFrameContractManagement::SetBrowserFactory(TFrameBrowserFactory factory) { BrowserFactory() = std::move(factory); }

std::string TFrameContractManagement::Text(const char* literal) const {
  return ::Translate(SContractManagementNamespace, literal);
}

// Registers a command in the action list and on the frame itself. The callback is wrapped in Run,
// so an exception thrown by a command ends in a message instead of leaving the event handler. An
// empty shortCut means none; it must not be null, since its first character is read.
TAction* TFrameContractManagement::AddAction(const char* name, const char* caption, const char* shortCut,
                                              std::function<void()> run) {
  TAction* action = ActionList->AddAction(name, caption, [this, run = std::move(run)](TAction*) { Run(run); });
  if (*shortCut) {
    action->SetShortCut(shortCut);
    // The shortcut works only while the focus is in the widget or one of its children, so F5 or
    // Del pressed elsewhere in the host window does not reach this frame. The addAction call below
    // supplies the widget this context refers to.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  }
  addAction(action);
  return action;
}

// Builds the parts in the order they depend on each other: permission functions, actions, the
// menus and toolbar that take those actions, docks, pages, status bar, then the grid callbacks and
// the link executor. The closing UpdateActions reads the tree, the grid and the commands, so it
// has to stay behind all of them. The contract data itself is not requested in this body; ShowPage
// does that.
TFrameContractManagement::TFrameContractManagement(QWidget* parent)
    : TFrameQVContractManagement(parent),
      FDashboard(TQVContractDashboard::Create()),
      FFieldDefinitions(TQVSchemaFieldDefinitions::Create()),
      FContractTypes(TQVContractTypes::Create()),
      FApprovalRules(TQVContractApprovalRules::Create()),
      FUserSettings(TQVContractManagementUserSettings::Create()) {
  setObjectName("FrameQVContractManagement");
  // The functions given to the tree and the search panel below call this member each time they
  // run, so assigning another function later changes their answers as well.
  HasPermission = CachedPermission;
  // The session shows a child subdomain when it is not the login's own.
  ChildSubdomainViewed = [] {
    // All parts must hold: with no server, or with either subdomain name empty, the answer is
    // false, and names that differ only in case count as the same.
    return GQuarnelServer && !GQuarnelServer->Subdomain().empty() && !GQuarnelServer->RootSubdomain().empty() &&
           !SameText(GQuarnelServer->Subdomain(), GQuarnelServer->RootSubdomain());
  };
  OpenAdministration = ExecuteContractAdministration;
  AskExportFileName = [] {
    TFileDialogRequest request;
    request.Save = true;
    request.Filter = "Excel Workbook (*.xlsx)|*.xlsx|Excel 97-2003 Workbook (*.xls)|*.xls";
    request.DefaultExt = "xlsx";
    request.OverwritePrompt = true;
    // An empty name stands for a cancelled prompt, and ActionExportFieldsExecute stops on it.
    return QuarnelPrompt().PromptForFileName(request) ? request.FileName : std::string();
  };
  FFieldDefinitions->GetSchemaTypeID().SetAsInteger(0);
  // The keys have to be in place before ShowPage requests the settings, since that request is made
  // with this same object.
  if (GQuarnelServer) {
    FUserSettings->GetUserID().SetAsString(GQuarnelServer->UserId());
    FUserSettings->GetSubdomainID().SetAsString(GQuarnelServer->SubdomainId());
  }

  ActionList = new TActionList(this, "ActionList");
  ActionRefresh = AddAction("ActionRefresh", "&Refresh", "F5", [this] { ActionRefreshExecute(); });
  ActionNewFolder = AddAction("ActionNewFolder", "New &Folder", "", [this] { ActionNewFolderExecute(); });
  ActionSearch = AddAction("ActionSearch", "&Search", "", [this] { PanelSearch->setVisible(!PanelSearch->isVisible()); });
  ActionSearch->SetHint("Contract Search and Filters");
  ActionContractAdministration = AddAction("ActionContractAdministration", "Contract &Administration...", "",
                                           [this] { ActionContractAdministrationExecute(); });
  ActionNewContract = AddAction("ActionNewContract", "&New Contract...", "", [this] { ActionNewContractExecute(); });
  ActionEditContract = AddAction("ActionEditContract", "&Edit Contract...", "", [this] { ActionEditContractExecute(); });
  // The callbacks read FCommands only when they run, so it has to exist before the first command,
  // not before each AddAction.
  FCommands = std::make_unique<TContractManagementCommands>(*this);
  ActionImportContracts = AddAction("ActionImportContracts", "&Import Contracts...", "", [this] { FCommands->ImportContracts(); });
  ActionDelete = AddAction("ActionDelete", "&Delete", "Del", [this] { ActionDeleteExecute(); });
  ActionManageAttendees = AddAction("ActionManageAttendees", "&Manage Attendees...", "", [this] { ActionManageAttendeesExecute(); });
  ActionManageAttendees->SetHint("Manage Attendees in Multiple Contracts");
  ActionEmail = AddAction("ActionEmail", "&E-mail...", "", [this] { FCommands->EmailContract(); });
  ActionEmail->SetHint("E-mail the selected contract");
  ActionLinkContracts =
      AddAction("ActionLinkContracts", "Link Selected Contracts", "", [this] { FCommands->LinkSelectedContracts(false); });
  ActionUnlinkContracts =
      AddAction("ActionUnlinkContracts", "Unlink Selected Contracts", "", [this] { FCommands->LinkSelectedContracts(true); });
  ActionAuditLog = AddAction("ActionAuditLog", "Audit &Log...", "", [this] { ActionAuditLogExecute(); });
  ActionPrintPreview = AddAction("ActionPrintPreview", "Print Previe&w", "", [this] { ActionPrintPreviewExecute(ActiveBrowser()); });
  // The whole print job runs inside WithChartImages, because the page holds its chart pictures
  // only for the length of that call.
  ActionPrint = AddAction("ActionPrint", "&Print", "Ctrl+P",
                          [this] { WithChartImages([this] { ActionPrintExecute(ActiveBrowser()); }); });
  // Registered without a callback, since it only opens the menu that dropDown attaches to it
  // below.
  ActionExport = ActionList->AddAction("ActionExport", "&Export");
  ActionExportToWord = AddAction("ActionExportToWord", "Export Page to &Word", "",
                                 [this] { WithChartImagesForExport([this](const TExportPage& page) { ExportPageToWord(ActiveBrowser(), page); }); });
  ActionExportToExcel = AddAction("ActionExportToExcel", "Export Page to &Excel", "",
                                  [this] { WithChartImagesForExport([this](const TExportPage& page) { ExportPageToExcel(ActiveBrowser(), page); }); });
  ActionExportSelectedFieldsToExcel = AddAction("ActionExportSelectedFieldsToExcel", "Export &Selected Fields to Excel...", "",
                                                [this] { ActionExportFieldsExecute(false); });
  ActionExportAllFieldsToExcel = AddAction("ActionExportAllFieldsToExcel", "Export &All Fields to Excel...", "",
                                           [this] { ActionExportFieldsExecute(true); });
  ActionHelp = AddAction("ActionHelp", "&Help", "F1", [this] {
    const TPage page = ActivePage();
    ShowHelpTopic(page == pgContractList ? HelpContextContractList : page == pgReport ? HelpContextReport : HelpContextDashboard);
  });
  ActionExit = AddAction("ActionExit", "E&xit", "Alt+F4", [this] { CloseHostForm(); });
  // Page links of the contract view.
  AddAction("ActionWebBrowserDownloadAttachment", "ActionWebBrowserDownloadAttachment", "", [this] {
    // LinkParam reads the parameters the link executor holds at the moment the action runs, so
    // this group of actions makes sense only when started by a link in the page. They sit in no
    // menu or toolbar, which is why their captions are just their names.
    FCommands->OpenAttachment(LinkParam("contractdocumentid"), false);
  })->SetCategory("Web Browser");
  AddAction("ActionWebBrowserViewAttachment", "ActionWebBrowserViewAttachment", "", [this] {
    FCommands->OpenAttachment(LinkParam("contractdocumentid"), true);
  })->SetCategory("Web Browser");
  AddAction("ActionWebBrowserDownloadDocument", "ActionWebBrowserDownloadDocument", "", [this] {
    FCommands->OpenDocumentRevision(LinkParam("contractdocumentrevisionid"), false);
  })->SetCategory("Web Browser");
  AddAction("ActionWebBrowserViewDocument", "ActionWebBrowserViewDocument", "", [this] {
    FCommands->OpenDocumentRevision(LinkParam("contractdocumentrevisionid"), true);
  })->SetCategory("Web Browser");
  AddAction("ActionWebBrowserEmailAttendee", "ActionWebBrowserEmailAttendee", "", [this] {
    FCommands->EmailAttendee(LinkParam("contractpartyattendeeid"));
  })->SetCategory("Web Browser");
  AddAction("ActionWebBrowserPerformTransition", "ActionWebBrowserPerformTransition", "", [this] {
    // StrToInt raises on text that is not a number, and Run then shows the error, so a malformed
    // link performs no transition.
    FCommands->PerformTransition(StrToInt(LinkParam("value")));
  })->SetCategory("Web Browser");
  AddAction("ActionWebBrowserOverrideState", "ActionWebBrowserOverrideState", "", [this] { FCommands->OverrideState(); })
      ->SetCategory("Web Browser");
  AddAction("ActionWebBrowserAssignContract", "ActionWebBrowserAssignContract", "", [this] { FCommands->AssignContract(); })
      ->SetCategory("Web Browser");
  AddAction("ActionWebBrowserAddNote", "ActionWebBrowserAddNote", "", [this] { FCommands->AddNote(); })->SetCategory("Web Browser");
  AddAction("ActionWebBrowserSelectContract", "ActionWebBrowserSelectContract", "", [this] {
    // An id that is not a number becomes -1 in the search further down instead of raising an
    // error.
    const std::string id = LinkParam("contractid");
    TTreeNodeHelperContractManagement* helper = FrameTreeView->CurrentHelper();
    // An access-level root does not count as showing the contract, because its contract list page
    // is hidden (see TreeViewChange); the lookup then goes on to the search.
    if (FrameTreeView->CurrentList() && !HelperIs<TTreeNodeHelperAccessLevelRoot>(helper) &&
        FrameContractGrid->SelectContract(id, false))
      return;
    // Not in the list shown: found by its internal id, and selected when it is the one result.
    FrameSearch->SearchByInternalID(IntToStr(StrToIntDef(id, -1)));
    // Read again, because the search shows its results through the tree (OnSearchExecuted), so the
    // current list may now be another one.
    TQVContractList* results = FrameTreeView->CurrentList();
    if (results && results->Count() == 1) FrameContractGrid->SelectContract(results->GetItem(0).GetContractID().GetAsString(), false);
  })->SetCategory("Web Browser");

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  MenuBar = new QMenuBar(this);
  MenuBar->setObjectName("MenuBar");
  // Keeps the menu bar inside the frame; on platforms with a global menu bar Qt would otherwise
  // take it out of the window.
  MenuBar->setNativeMenuBar(false);
  QMenu* file = MenuBar->addMenu(Q(Text("&File")));
  file->addAction(ActionContractAdministration);
  file->addSeparator();
  file->addAction(ActionExit);
  QMenu* edit = MenuBar->addMenu(Q(Text("&Edit")));
  for (TAction* action : {ActionNewContract, ActionEditContract, ActionImportContracts}) edit->addAction(action);
  edit->addSeparator();
  edit->addAction(ActionNewFolder);
  edit->addAction(ActionDelete);
  QMenu* view = MenuBar->addMenu(Q(Text("&View")));
  view->addAction(ActionRefresh);
  view->addAction(ActionSearch);
  MenuBar->addMenu(Q(Text("&Help")))->addAction(ActionHelp);
  layout->addWidget(MenuBar);

  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  ToolBar->setMovable(false);
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  PopupMenu = new QMenu(this);
  const auto dropDown = [this](TAction* action, std::vector<TAction*> items) {
    auto* menu = new QMenu(this);
    for (TAction* item : items) menu->addAction(item);
    action->setMenu(menu);
    ToolBar->addAction(action);
    // The toolbar creates the button when the action is added, so this lookup has to follow
    // addAction. InstantPopup opens the menu on a plain click, as the two drop-down actions have
    // no work of their own.
    if (auto* button = qobject_cast<QToolButton*>(ToolBar->widgetForAction(action))) button->setPopupMode(QToolButton::InstantPopup);
  };
  // The context menu takes the same action objects as the toolbar, so one SetEnabled in
  // UpdateActions changes both places.
  for (TAction* action : {ActionNewContract, ActionEditContract, ActionManageAttendees, ActionEmail, ActionImportContracts}) {
    ToolBar->addAction(action);
    PopupMenu->addAction(action);
  }
  // The drop-down only opens its two commands.
  TAction* link = ActionLinkContractsDropDown = ActionList->AddAction("ActionLinkContractsDropDown", "Link Contracts");
  dropDown(link, {ActionLinkContracts, ActionUnlinkContracts});
  ToolBar->addSeparator();
  PopupMenu->addSeparator();
  for (TAction* action : {ActionNewFolder, ActionDelete, ActionRefresh}) {
    ToolBar->addAction(action);
    PopupMenu->addAction(action);
  }
  ToolBar->addSeparator();
  for (TAction* action : {ActionAuditLog, ActionSearch, ActionContractAdministration, ActionPrintPreview, ActionPrint})
    ToolBar->addAction(action);
  dropDown(ActionExport, {ActionExportToWord, ActionExportToExcel, ActionExportSelectedFieldsToExcel, ActionExportAllFieldsToExcel});
  ToolBar->addAction(ActionHelp);
  layout->addWidget(ToolBar);

  // The docks need a main window of their own inside the frame.
  DockHost = new QMainWindow(this);
  DockHost->setObjectName("DockHost");
  // A QMainWindow is a top-level window by default; this flag makes it an ordinary child that the
  // frame's layout can hold.
  DockHost->setWindowFlags(Qt::Widget);
  DockHost->setDockOptions(QMainWindow::AnimatedDocks);
  PanelContracts = new QDockWidget(Q(Text("Contracts")), DockHost);
  PanelContracts->setObjectName("PanelContracts");
  // Without the closable feature the tree's dock has no close button; unlike the search panel, it
  // has no command that would bring it back.
  PanelContracts->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  FrameTreeView = new TFrameQVContractManagementTreeView(PanelContracts);
  // My Contracts is left out while a child subdomain is viewed. When no ChildSubdomainViewed
  // function is set, it is shown.
  FrameTreeView->ShowsMyContracts = [this] { return !(ChildSubdomainViewed && ChildSubdomainViewed()); };
  FrameTreeView->ShowsAllContracts = [this] { return HasPermission(PermissionViewAllContracts); };
  FrameTreeView->OnChange = [this] { Run([this] { TreeViewChange(); }); };
  FrameTreeView->OnChanging = [this] {
    // Refuses the change while the grid is in the middle of an update, because the next step takes
    // away the list that update works on.
    if (FrameContractGrid->Model().IsUpdating()) return false;
    // Loading the next node may free the list the grid shows.
    FrameContractGrid->Model().SetContractList(nullptr);
    return true;
  };
  FrameTreeView->OnInternalDrop = [this] { Run([this] { RefreshActivePage(true); }); };
  FrameTreeView->OnExternalDragOver = [this](QObject* source, TTreeNode* target) { return TreeViewExternalDragOver(source, target); };
  FrameTreeView->OnExternalDrop = [this](QObject* source, TTreeNode* target) {
    Run([this, source, target] { TreeViewExternalDragDrop(source, target); });
  };
  FrameTreeView->OnDataObjectDeleted = [this](TQVDataObject& deleted) { FrameTreeViewDataObjectDeleted(deleted); };
  FrameTreeView->TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FrameTreeView->TreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
    // The menu's Delete then means the tree's node.
    SetTreeCommandFocus(true);
    // SetTreeCommandFocus updates the actions only when the flag changes, so they are brought up
    // to date here as well before the menu opens.
    UpdateActions();
    PopupMenu->popup(FrameTreeView->TreeView->viewport()->mapToGlobal(point));
  });
  // Remembers which of the two, tree or grid, last had the focus. Focus moving to a toolbar button
  // or the search panel changes nothing, so Delete still means the one the user worked in. The
  // grid is tested for null because this connection is made before the grid is created.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now && now == FrameTreeView->TreeView) SetTreeCommandFocus(true);
    if (now && FrameContractGrid && now == FrameContractGrid->Grid) SetTreeCommandFocus(false);
  });
  PanelContracts->setWidget(FrameTreeView);
  PanelContracts->setMinimumWidth(220);
  DockHost->addDockWidget(Qt::LeftDockWidgetArea, PanelContracts);
  PanelSearch = new QDockWidget(Q(Text("Search")), DockHost);
  PanelSearch->setObjectName("PanelSearch");
  FrameSearch = new TFrameQVContractManagementSearch(PanelSearch);
  FrameSearch->OnSearchExecuted = [this](TQVContractSearch& search) { FrameTreeView->ShowSearchResults(search); };
  FrameSearch->ShowsMyContracts = [this] { return !(ChildSubdomainViewed && ChildSubdomainViewed()); };
  FrameSearch->HasPermission = [this](int permission) { return HasPermission(permission); };
  // List changes go through SavedSearchesChanged: a new saved search is passed on so that it can
  // be selected, a new filter so that the grid takes it in, and a changed publish state passes
  // neither, as reloading the lists is enough.
  FrameSearch->OnSavedSearchCreated = [this](TQVContractSavedSearch& saved) { SavedSearchesChanged(&saved, nullptr); };
  FrameSearch->OnSavedSearchPublishChanged = [this](TQVContractSavedSearch&) { SavedSearchesChanged(nullptr, nullptr); };
  FrameSearch->OnFilterCreated = [this](TQVContractFilter& filter) { SavedSearchesChanged(nullptr, &filter); };
  FrameSearch->OnFilterPublishChanged = [this](TQVContractFilter&) { SavedSearchesChanged(nullptr, nullptr); };
  // The grid is told directly, without the reload of both lists that SavedSearchesChanged does.
  FrameSearch->OnFilterSaved = [this](TQVContractFilter& filter) { FrameContractGrid->Model().UpdateFilter(filter); };
  PanelSearch->setWidget(FrameSearch);
  DockHost->addDockWidget(Qt::BottomDockWidgetArea, PanelSearch);
  PanelSearch->hide();

  PageControlRight = new QTabWidget(DockHost);
  PageControlRight->setObjectName("PageControlRight");
  PageControlRight->setTabPosition(QTabWidget::South);
  auto* listPage = new QWidget(PageControlRight);
  listPage->setObjectName("TabSheetContractList");
  auto* listLayout = new QVBoxLayout(listPage);
  listLayout->setContentsMargins(0, 0, 0, 0);
  SplitterContractList = new QSplitter(Qt::Vertical, listPage);
  SplitterContractList->setObjectName("SplitterContractList");
  FrameContractGrid = new TFrameQVContractManagementContractGrid(SplitterContractList);
  FrameContractGrid->SetPopupMenu(PopupMenu);
  auto* itemPanel = new QWidget(SplitterContractList);
  itemPanel->setObjectName("PanelContractView");
  WebBrowserContractList = EmbedFrameBrowser(itemPanel, BrowserFactory(), FOwnedBrowsers[pgContractList]);
  SplitterContractList->addWidget(FrameContractGrid);
  SplitterContractList->addWidget(itemPanel);
  SplitterContractList->setStretchFactor(0, 1);
  SplitterContractList->setStretchFactor(1, 1);
  SplitterContractList->setSizes({360, 360});
  // Keeps the grid and the contract page from being dragged down to nothing.
  SplitterContractList->setChildrenCollapsible(false);
  listLayout->addWidget(SplitterContractList);
  auto* reportPage = new QWidget(PageControlRight);
  reportPage->setObjectName("TabSheetReport");
  WebBrowserReport = EmbedFrameBrowser(reportPage, BrowserFactory(), FOwnedBrowsers[pgReport]);
  auto* dashboardPage = new QWidget(PageControlRight);
  dashboardPage->setObjectName("TabSheetDashboard");
  WebBrowserDashboard = EmbedFrameBrowser(dashboardPage, BrowserFactory(), FOwnedBrowsers[pgDashboard]);
  // The tabs must be added in the order of the TPage values (list, report, dashboard), because a
  // TPage is used directly as a tab index in ActivePage, SetActivePage and SetPageVisible.
  PageControlRight->addTab(listPage, Q(Text("Contract List")));
  PageControlRight->addTab(reportPage, Q(Text("Report")));
  PageControlRight->addTab(dashboardPage, Q(Text("Dashboard")));
  connect(PageControlRight, &QTabWidget::currentChanged, this, [this] {
    // SetActivePage and SetPageVisible can also raise this signal; FChangingPage mutes those
    // cases, so that their callers decide when to draw. A tab chosen by the user is refreshed
    // without force, which keeps a page that is still up to date.
    if (!FChangingPage) Run([this] { RefreshActivePage(false); });
  });
  DockHost->setCentralWidget(PageControlRight);
  layout->addWidget(DockHost, 1);

  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName("StatusBar");
  StatusBar->setSizeGripEnabled(false);
  // Panel 0 holds the contract count, panel 1 the note on hidden contracts and panel 2 the
  // progress text; StatusText reads them by the same index.
  for (int i = 0; i < 3; ++i) {
    StatusPanels[i] = new QLabel(StatusBar);
    StatusPanels[i]->setObjectName(Q("StatusPanel" + std::to_string(i)));
    StatusPanels[i]->setMinimumWidth(i == 2 ? 200 : 220);
    StatusBar->addWidget(StatusPanels[i]);
  }
  ProgressBar = new QProgressBar(StatusBar);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setMaximumWidth(200);
  ProgressBar->setRange(0, 100);
  ProgressBar->hide();
  StatusBar->addPermanentWidget(ProgressBar);
  layout->addWidget(StatusBar);

  TContractGridModel& grid = FrameContractGrid->Model();
  grid.OnProgress = [this](const std::string& text, int percent) { SetProgress(text, percent); };
  grid.OnFiltersApplied = [this](int rows, int hidden) {
    (void)rows;
    FiltersApplied(hidden);
  };
  grid.OnMoveFilterExecuted = [this] { MoveFilterExecuted(); };
  FrameContractGrid->OnSelectionChanged = [this] { Run([this] { GridSelectionChanged(); }); };
  // The contract's page shows the user's marks: it follows a change of them.
  FrameContractGrid->OnMarksChanged = [this] { Run([this] { GridSelectionChanged(); }); };
  FrameContractGrid->OnDblClick = [this] { ActionEditContractExecute(); };

  // Connects links in the page to the action list by name. The three results differ: no value when
  // there is no such action, false when it exists but is disabled, and true once it has run, so a
  // link cannot start a command that UpdateActions has switched off.
  FLinkActions = std::make_unique<TFunctionWebBrowserActionList>([this](const std::string& name) -> std::optional<bool> {
    TAction* action = ActionList->FindAction(name, false);
    if (!action) return std::nullopt;
    if (!action->Enabled()) return false;
    action->Execute();
    return true;
  });
  FLinkExecutor = std::make_unique<TWebBrowserLinkExecutor>(WebBrowserContractList, FLinkActions.get());
  // Marking the request as handled keeps the browser's own context menu from appearing on the
  // three pages.
  for (IWebBrowser* browser : {WebBrowserContractList, WebBrowserReport, WebBrowserDashboard})
    browser->OnContextMenu = [](int, int, bool& handled) { handled = true; };
  UpdateActions();
}

TFrameContractManagement::~TFrameContractManagement() {
  // The executor goes first, because it was given plain pointers to the contract page's browser
  // and to FLinkActions.
  FLinkExecutor.reset();
  FCommands.reset();
  // Cleared before the list is taken away below, because that step could otherwise call back into
  // a frame whose commands are already gone.
  FrameContractGrid->Model().OnProgress = nullptr;
  FrameContractGrid->Model().OnFiltersApplied = nullptr;
  FrameContractGrid->Model().OnMoveFilterExecuted = nullptr;
  // The grid's rows and the tree's helpers point into the dashboard: both go first.
  FrameContractGrid->Model().SetContractList(nullptr);
  delete FrameTreeView;
  FrameTreeView = nullptr;
}

// The boundary between UI events and the code behind them. EAbort is a silent cancel and is caught
// first, or the general handler could report it as an error. Other standard exceptions show their
// text in a message box. The command stops where it failed, and whatever it did before that point
// stays done.
void TFrameContractManagement::Run(const std::function<void()>& command) {
  try {
    command();
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    QuarnelPrompt().MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
}

std::string TFrameContractManagement::LinkParam(const char* name) const {
  return FLinkExecutor ? FLinkExecutor->Params().Values(name) : std::string();
}

bool TFrameContractManagement::ExecuteLinkAction(const std::string& name, const std::string& parameters) {
  return FLinkExecutor->ExecuteAction(name, parameters);
}

// ---- The hosts' entry points --------------------------------------------------------------------

void TFrameContractManagement::ShowDashboard() { ShowPage(pgDashboard); }

// ShowPage comes first, because it loads the dashboard into the tree, and the saved search can be
// selected only among the nodes made from it.
void TFrameContractManagement::ShowSavedSearch(const std::string& savedSearchId) {
  ShowPage(pgContractList);
  FrameTreeView->SelectSavedSearch(savedSearchId);
}

void TFrameContractManagement::FocusTree() { FrameTreeView->TreeView->setFocus(); }

// Copies the grid's present layout and enabled filters into FUserSettings as XML and sends the
// whole object. Until this runs, the user's changes live only in the grid, and another ShowPage
// would load the stored settings over them.
void TFrameContractManagement::SaveUserSettings() {
  TContractGridModel& grid = FrameContractGrid->Model();
  FUserSettings->GetGridSettings().SetXML(grid.CaptureGridSettings()->GetXML());
  FUserSettings->GetEnabledFilters().SetXML(grid.EnabledFilters().GetXML());
  UpdateDataObject(Session(), *FUserSettings);
}

// Loads the window's data and hands it out in a fixed order. The field definitions and types reach
// the grid before its stored layout, which refers to them. The move filters run before the
// dashboard is requested, so that it is read after their moves. The tree comes last, as it is
// built from that dashboard.
void TFrameContractManagement::ShowPage(TPage page) {
  RequestDataObject(Session(), *FFieldDefinitions);
  RequestDataObject(Session(), *FContractTypes);
  RequestDataObject(Session(), *FUserSettings);
  RequestDataObject(Session(), *FApprovalRules);
  ExecuteMoveFilters(1, FUserSettings->GetEnabledFilters());
  ExecuteMoveFilters(0, FUserSettings->GetEnabledFilters());
  // Set with the change signal muted, so the page is not drawn while the grid and the tree are
  // still waiting for their data.
  SetActivePage(page);
  TContractGridModel& grid = FrameContractGrid->Model();
  grid.SetFieldDefinitions(FFieldDefinitions.get());
  grid.SetContractTypes(FContractTypes.get());
  grid.LoadGridSettings(FUserSettings->GetGridSettings());
  grid.RequestFilterCollection();
  grid.SetEnabledFilters(FUserSettings->GetEnabledFilters());
  FrameSearch->SetSearchDefinitions(FFieldDefinitions.get(), FContractTypes.get());
  // The starting point for RefreshActivePage, which draws the report again when the grid's
  // settings differ from this text.
  FLastReportSettings = grid.CaptureGridSettings()->GetXML();
  RequestDataObject(Session(), *FDashboard);
  FrameTreeView->LoadDashboard(*FDashboard);
  UpdateActions();
}

// Gathers the enabled filters that move contracts to accessLevel and sends them as one request;
// with none, nothing is sent. Stored ids that match no known filter are skipped. Example: of three
// enabled filters one only hides, one moves to level 0 and one to level 1; a call with level 1
// sends just the last.
void TFrameContractManagement::ExecuteMoveFilters(int accessLevel, TQVContractManagementEnabledFilters& enabled) {
  TQVContractFilters& filters = FDashboard->GetFilters();
  if (!filters.GetReceived().GetAsBoolean()) RequestDataObject(Session(), filters);
  std::unique_ptr<TQVExecuteContractMoveFilters> request = TQVExecuteContractMoveFilters::Create();
  int added = 0;
  TQVContractManagementEnabledFilterList& list = enabled.GetList();
  for (int i = 0; i < list.Count(); ++i) {
    auto* filter = filters.GetList().FindByKeyAs<TQVContractFilter>(list.GetItem(i).GetContractFilterID().GetText());
    if (!filter || !filter->HasMoveToAccessLevel() || filter->GetMoveToAccessLevel().GetLevel() != accessLevel) continue;
    request->AddFilter(filter->GetContractFilterID().GetAsString());
    ++added;
  }
  if (added > 0) RequestDataObject(Session(), *request);
}

// ---- Pages --------------------------------------------------------------------------------------

TFrameContractManagement::TPage TFrameContractManagement::ActivePage() const {
  // Qt gives -1 when no tab is current. That is read as page 0, since the result is used as an
  // index into FRefreshed.
  return static_cast<TPage>(std::max(PageControlRight->currentIndex(), 0));
}

bool TFrameContractManagement::PageVisible(TPage page) const { return PageControlRight->isTabVisible(page); }

// Hiding the current tab makes Qt move to another one, and the flag keeps that move from drawing a
// page in the middle of a tree change.
void TFrameContractManagement::SetPageVisible(TPage page, bool visible) {
  FChangingPage = true;
  PageControlRight->setTabVisible(page, visible);
  FChangingPage = false;
}

void TFrameContractManagement::SetActivePage(TPage page) {
  FChangingPage = true;
  PageControlRight->setCurrentIndex(page);
  FChangingPage = false;
}

IWebBrowser& TFrameContractManagement::ActiveBrowser() {
  switch (ActivePage()) {
    case pgReport: return *WebBrowserReport;
    case pgDashboard: return *WebBrowserDashboard;
    default: return *WebBrowserContractList;
  }
}

// Handles a new tree node in three steps: gives its condition to the search panel, shows the pages
// the node allows and picks one, then redraws with force, because pages drawn for the old node are
// out of date. FPreviousNodeClass is written at the end, since the choice of page needs the kind
// of node that was left.
void TFrameContractManagement::TreeViewChange() {
  TTreeNodeHelperContractManagement* helper = FrameTreeView->CurrentHelper();
  // The search panel edits the condition of the saved search or filter picked in the tree.
  if (auto* holder = dynamic_cast<TTreeNodeHelperContractSearchHolder*>(helper)) {
    if (auto* saved = dynamic_cast<TQVContractSavedSearch*>(&holder->Holder())) FrameSearch->EditSavedSearch(*saved);
    else if (auto* filter = dynamic_cast<TQVContractFilter*>(&holder->Holder())) FrameSearch->EditFilter(*filter);
  } else if (!dynamic_cast<TTreeNodeHelperContractSearch*>(helper)) {
    // A plain search node never gets here and keeps the panel as it is, because its results belong
    // to the condition entered there.
    FrameSearch->ClearSource();
  }
  const bool root = HelperIs<TTreeNodeHelperAccessLevelRoot>(helper);
  // At an access-level root only the dashboard remains.
  SetPageVisible(pgContractList, !root);
  SetPageVisible(pgReport, !root);
  SetPageVisible(pgDashboard, true);
  // Gives the page a node asks for, or -1 when there is no node or it has no wish; -1 leaves the
  // current page alone.
  const auto preferred = [&](TTreeNodeHelperContractManagement* h) -> int {
    if (!h) return -1;
    switch (h->PreferredPage()) {
      case TContractPage::cpDashboard: return pgDashboard;
      case TContractPage::cpContractList: return pgContractList;
      case TContractPage::cpReport: return pgReport;
      default: return -1;
    }
  };
  int wanted = preferred(helper);
  // A wanted page that is hidden gives way to the first visible one in the order dashboard, list,
  // report. The dashboard was made visible above, so one is found.
  if (wanted >= 0 && !PageVisible(static_cast<TPage>(wanted))) {
    wanted = -1;
    for (TPage page : {pgDashboard, pgContractList, pgReport})
      if (PageVisible(page)) {
        wanted = page;
        break;
      }
  }
  // The page follows the node only when it is the one the previous kind of node preferred, so
  // a page the user picked stays.
  int previous = -1;
  // The node that was left may be gone by now, so its preferred page is worked out from its class
  // alone. Comparing typeid values matches exact classes, so a new or derived kind of node has to
  // be added here, or the page will not follow when the user leaves it.
  if (FPreviousNodeClass == typeid(TTreeNodeHelperMyContracts) || FPreviousNodeClass == typeid(TTreeNodeHelperAllContracts))
    previous = pgDashboard;
  else if (FPreviousNodeClass == typeid(TTreeNodeHelperContractFolder) || FPreviousNodeClass == typeid(TTreeNodeHelperContractInbox) ||
           FPreviousNodeClass == typeid(TTreeNodeHelperContractSearch) ||
           FPreviousNodeClass == typeid(TTreeNodeHelperContractSavedSearch) ||
           FPreviousNodeClass == typeid(TTreeNodeHelperMyAssignedContracts))
    previous = pgContractList;
  // Example: the user leaves My Contracts, whose page is the dashboard, for a node that wants the
  // list. With the dashboard still active the page switches; if the user had turned to the report,
  // active differs from previous and the report stays. The first node chosen, or an active page
  // that is now hidden, switches in either case.
  const int active = PageControlRight->currentIndex();
  if (wanted >= 0 && wanted != active && (active == previous || FPreviousNodeClass == typeid(void) || !PageVisible(static_cast<TPage>(active))))
    SetActivePage(static_cast<TPage>(wanted));
  RefreshActivePage(true);
  FPreviousNodeClass = helper ? std::type_index(typeid(*helper)) : std::type_index(typeid(void));
}

// Draws the active page if it is out of date. With force the other pages are marked out of date
// too, but only the active one is drawn now; the others follow when their tab is opened, which
// saves requests for pages nobody looks at.
void TFrameContractManagement::RefreshActivePage(bool force) {
  if (force) FRefreshed.fill(false);
  const TPage page = ActivePage();
  TContractGridModel& grid = FrameContractGrid->Model();
  bool needed = !FRefreshed[page];
  // The report depends on the grid's layout, so a change there outdates it even though its flag is
  // still set. Comparing the XML finds such a change without the grid having to announce it.
  if (!needed && page == pgReport) needed = grid.CaptureGridSettings()->GetXML() != FLastReportSettings;
  if (!needed) return;
  // The tree may have moved on, so the grid must not keep the former node's list while another
  // page is drawn. It gets the current list when the list page is next refreshed.
  if (force && page != pgContractList) grid.SetContractList(nullptr);
  switch (page) {
    case pgContractList: {
      grid.SetContractList(FrameTreeView->CurrentList());
      TTreeNodeHelperContractManagement* helper = FrameTreeView->CurrentHelper();
      // The page under the grid starts with the tree node itself; GridSelectionChanged puts a
      // contract in its place once one is selected.
      ShowItem(helper ? helper->DataObject() : nullptr);
      break;
    }
    case pgReport: RenderReport(); break;
    case pgDashboard: RenderDashboard(); break;
    default: throw EQuarnelError(SUnknownTabsheet);
  }
  UpdateContractCount();
  UpdateActions();
  // Set only after the drawing succeeded, so a page whose drawing threw an exception is tried
  // again the next time.
  FRefreshed[page] = true;
}

// ---- Views --------------------------------------------------------------------------------------

TQVPermissionRoles* TFrameContractManagement::ContractRoles() {
  // The contract roles (module 3) of the viewed subdomain, asked for once.
  if (!FRolesRequested && GQuarnelServer) {
    // Set before the request, so a request that fails is not repeated with each page drawn. The
    // roles then stay null, and AddCommonParameters leaves that parameter out.
    FRolesRequested = true;
    auto roles = TQVDataObjectFactory::CreateObjectFromXML<TQVPermissionRoles>(
        "<qn:permissionroles xmlns:qn=\"quarnel-node-2.2\" permissionmoduleid=\"3\"/>", true);
    RequestDataObject(*GQuarnelServer, *roles);
    FContractRoles = std::move(roles);
  }
  return FContractRoles.get();
}

// Gives the style sheets the data they have in common. Roles, permissions and the user are left
// out when they are not available. baseAsXML changes only the parameter name under which the
// permissions are passed: ShowItem uses one name, the report and the dashboard the other, so it
// has to fit the style sheet.
void TFrameContractManagement::AddCommonParameters(TQVDataObjectWebBrowserTransformer& transformer, bool baseAsXML) {
  transformer.AddObjectParameter("GSchemaFieldDefinitions", *FFieldDefinitions);
  transformer.AddObjectParameter("GContractTypes", *FContractTypes);
  if (TQVPermissionRoles* roles = ContractRoles()) transformer.AddObjectParameter("GPermissionRoles", *roles);
  if (GQuarnelPermissions && IsSignedIn())
    if (const TXMLNode home = GQuarnelPermissions->GetConnectionPermissions().Root().GetRoles())
      transformer.AddParameter(baseAsXML ? "GBaseSubdomainPermissionsXML" : "GBaseSubdomainPermissions", TXSLValue(home));
  if (GQuarnelServer) {
    const TXMLNode user = LoadXML("<qn:user xmlns:qn=\"quarnel-node-2.2\"/>");
    user.SetAttribute("userid", GQuarnelServer->UserId());
    user.SetAttribute("username", GQuarnelServer->UserName());
    transformer.AddParameter("GUser", TXSLValue(user));
  }
}

// Draws one object on the page under the grid. Whatever is not a contract, null included, goes to
// the folder style sheet with an empty list of transitions; GridSelectionChanged relies on that to
// clear the page when several contracts are selected.
void TFrameContractManagement::ShowItem(TQVDataObject* object) {
  auto* contract = dynamic_cast<TQVContract*>(object);
  if (contract) {
    // A contract type can be in the list without its details. They are fetched when first needed
    // and stay in FContractTypes, so the next contract of that type needs no request.
    if (auto* type = FContractTypes->GetList().FindByKeyAs<TQVContractType>(contract->GetContractTypeID().GetAsString());
        type && !type->GetReceived().GetAsBoolean())
      RequestDataObject(Session(), *type);
  }
  TQVDataObjectWebBrowserTransformer transformer(contract ? SContractStyleSheet : SContractFolderStyleSheet);
  AddCommonParameters(transformer, true);
  transformer.AddStringParameter("GBreadcrumb", FrameTreeView->Breadcrumb(" > "));
  std::string transitions;
  if (contract) {
    // The available actions form a bit set. Bits 0 to 10 are written as numbers with a comma after
    // each one: bits 1 and 3, value 10, give "1,3,", and no bits give an empty string.
    const TContractActions actions = contract->GetContractStateID().GetAvailableActions();
    for (int action = 0; action <= 10; ++action)
      if (actions & (1u << action)) transitions += std::to_string(action) + ",";
  }
  transformer.AddStringParameter("GAvailableTransitions", transitions);
  transformer.AddStringParameter("GUserID", GQuarnelServer ? GQuarnelServer->UserId() : std::string());
  if (contract) {
    // The rules are requested anew for each drawing, apart from FApprovalRules. The pointers in
    // matching lead into this object, so it has to live until their XML has been read.
    std::unique_ptr<TQVContractApprovalRules> rules = TQVContractApprovalRules::Create();
    RequestDataObject(Session(), *rules);
    std::vector<TQVContractApprovalRule*> matching;
    rules->GetMatchingRules(*contract, FFieldDefinitions.get(), matching);
    std::string xml = "<qn:matchingapprovalrules xmlns:qn=\"quarnel-node-2.2\">";
    // With no matching rule the wrapper element stays empty, so the style sheet still gets a
    // well-formed node.
    for (TQVContractApprovalRule* rule : matching) xml += rule->GetXML();
    xml += "</qn:matchingapprovalrules>";
    transformer.AddParameter("GMatchingApprovalRules", TXSLValue(LoadXML(xml)));
  }
  FPageHTML[pgContractList] = transformer.Display(object, *WebBrowserContractList, false, GWebRootFolder);
  ++FRenderCount[pgContractList];
}

void TFrameContractManagement::RenderReport() {
  // Its destructor reports 100 percent, so the progress bar and its text are cleared on each way
  // out, also when a request or the drawing throws.
  struct TDone {
    TFrameContractManagement& Frame;
    ~TDone() { Frame.SetProgress(Frame.Text(SProgressGeneratingReport), 100); }
  } done{*this};
  SetProgress(Text(SProgressGeneratingReport), 0);
  // Blanks the page first, so the former report is not taken for the new one during loading.
  WebBrowserReport->LoadHTML("<html><body></body></html>", GWebRootFolder);
  TContractGridModel& grid = FrameContractGrid->Model();
  // One capture serves both the remembered text and the style sheet, so RefreshActivePage later
  // compares with exactly the settings this report was drawn with.
  std::unique_ptr<TQVGridSettings> settings = grid.CaptureGridSettings();
  FLastReportSettings = settings->GetXML();
  TQVDataObjectWebBrowserTransformer transformer(SContractListStyleSheet);
  AddCommonParameters(transformer, false);
  // The T is quoted because FormatDateTime would read it as a format letter. In this notation nn
  // stands for minutes, as mm already means months.
  transformer.AddStringParameter("GTimestamp", FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", NowUTC()));
  transformer.AddStringParameter("GBreadcrumb", FrameTreeView->Breadcrumb(" > "));
  transformer.AddObjectParameter("GGridSettings", *settings);
  transformer.AddObjectParameter("GContractFilters", grid.FilterCollection());
  transformer.AddObjectParameter("GEnabledFilters", grid.EnabledFilters());
  TTreeNodeHelperContractManagement* helper = FrameTreeView->CurrentHelper();
  TQVDataObject* object = helper && !HelperIs<TTreeNodeHelperContractSavedSearches>(helper) &&
                                  !HelperIs<TTreeNodeHelperContractFilters>(helper)
                              ? helper->DataObject()
                              : nullptr;
  // A folder's report lists its contracts: they are loaded first.
  if (auto* folder = dynamic_cast<TQVContractFolderBase*>(object); folder && !folder->GetContracts().GetReceived().GetAsBoolean())
    TContractPagination::LoadContracts(folder->GetContracts());
  FPageHTML[pgReport] = transformer.Display(object, *WebBrowserReport, false, GWebRootFolder);
  ++FRenderCount[pgReport];
}

void TFrameContractManagement::RenderDashboard() {
  // As in RenderReport, this ends the progress display also when the drawing throws.
  struct TDone {
    TFrameContractManagement& Frame;
    ~TDone() { Frame.SetProgress(Frame.Text(SProgressGeneratingDashboard), 100); }
  } done{*this};
  SetProgress(Text(SProgressGeneratingDashboard), 0);
  WebBrowserDashboard->LoadHTML("<html><body></body></html>", GWebRootFolder);
  TQVDataObjectWebBrowserTransformer transformer(SContractDashboardStyleSheet);
  AddCommonParameters(transformer, false);
  transformer.AddStringParameter("GTimestamp", FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", NowUTC()));
  transformer.AddStringParameter("GBreadcrumb", FrameTreeView->Breadcrumb(" > "));
  TTreeNodeHelperContractManagement* helper = FrameTreeView->CurrentHelper();
  TQVDataObject* object = nullptr;
  // For these three kinds of node, or with none selected, the style sheet gets no object and no
  // statistics are worked out.
  if (helper && !HelperIs<TTreeNodeHelperContractSavedSearches>(helper) && !HelperIs<TTreeNodeHelperContractFilters>(helper) &&
      !HelperIs<TTreeNodeHelperMyAssignedContracts>(helper)) {
    object = helper->DataObject();
    PrepareDashboardData(*object);
  }
  FPageHTML[pgDashboard] = transformer.Display(object, *WebBrowserDashboard, false, GWebRootFolder);
  ++FRenderCount[pgDashboard];
}

// Fills in the statistics before the style sheet reads them. For an access-level root they come
// from the service; for folders and searches they are counted here over the loaded contracts, less
// those that the enabled hide filters take out. Objects of other kinds stay as they are.
void TFrameContractManagement::PrepareDashboardData(TQVDataObject& object) {
  if (auto* root = dynamic_cast<TQVAccessLevelContracts*>(&object)) {
    // The request goes to a separate copy and only the statistics are taken over. Loading into
    // root itself could replace the folders and contracts that tree nodes and grid rows point to.
    std::unique_ptr<TQVDataObject> fresh = root->ClassType().Create();
    fresh->SetXML(root->GetXML());
    RequestDataObject(Session(), *fresh);
    root->GetStatistics().SetXML(static_cast<TQVContractDashboardRoot&>(*fresh).GetStatistics().GetXML());
    return;
  }
  // The contracts the enabled hide filters take out.
  TContractGridModel& grid = FrameContractGrid->Model();
  // A set of ids, so a contract found by several filters is still one entry, and the test for each
  // contract below stays quick.
  std::unordered_set<std::string> hidden;
  TQVContractFilterList& filters = grid.FilterCollection().GetList();
  for (int i = 0; i < filters.Count(); ++i) {
    TQVContractFilter& filter = filters.GetItem(i);
    // Has to come before the next test, which reads the filter's move target.
    if (!filter.GetReceived().GetAsBoolean()) RequestDataObject(Session(), filter);
    // Leaves the enabled filters that hide. A filter that moves contracts takes nothing out of the
    // count, because its work shows in which folder they lie.
    if (filter.HasMoveToAccessLevel() || !grid.IsFilterEnabled(filter.GetContractFilterID().GetAsString())) continue;
    if (!filter.GetSearch().GetReceived().GetAsBoolean()) TContractPagination::LoadSearchResults(filter.GetSearch());
    TQVContractList& results = filter.GetSearch().Results();
    for (int r = 0; r < results.Count(); ++r) hidden.insert(results.GetItem(r).GetContractID().GetAsString());
  }
  const auto compute = [&](TQVContractStatistics& statistics, TQVContractList& list) {
    // Set ahead of both Compute calls, so that the part on assigned contracts is worked out for
    // this user; without a connection the id is empty.
    statistics.GetMyAssignedContracts().GetUserID().SetAsString(GQuarnelServer ? GQuarnelServer->UserId() : std::string());
    // With nothing hidden the list is counted as it stands, which saves copying each contract.
    if (hidden.empty()) {
      statistics.Compute(list);
      return;
    }
    // The remaining contracts are copied into a temporary set, because the real list must keep the
    // hidden ones. With five contracts, two of them hidden, Compute sees three.
    std::unique_ptr<TQVContracts> shown = TQVContracts::Create();
    for (int i = 0; i < list.Count(); ++i)
      if (hidden.count(list.GetItem(i).GetContractID().GetAsString()) == 0) shown->AddContract().SetXML(list.GetItem(i).GetXML());
    statistics.Compute(shown->GetList());
  };
  if (auto* folder = dynamic_cast<TQVContractFolderBase*>(&object)) {
    if (!folder->GetContracts().GetReceived().GetAsBoolean()) TContractPagination::LoadContracts(folder->GetContracts());
    compute(folder->GetStatistics(), folder->GetContracts().GetList());
    return;
  }
  TQVContractSearch* search = dynamic_cast<TQVContractSearch*>(&object);
  // A saved search or a filter wraps a search. The wrapper is loaded first, because its search
  // cannot be run before its condition is known; a bare search skips this step.
  if (auto* holder = dynamic_cast<TQVContractSearchHolder*>(&object)) {
    if (!holder->GetReceived().GetAsBoolean()) RequestDataObject(Session(), *holder);
    search = &holder->GetSearch();
  }
  if (search) {
    if (!search->GetReceived().GetAsBoolean()) TContractPagination::LoadSearchResults(*search);
    compute(search->Statistics(), search->Results());
  }
}

// ---- Status, selection, filters -----------------------------------------------------------------

std::string TFrameContractManagement::StatusText(int panel) const {
  return panel >= 0 && panel < 3 ? StatusPanels[panel]->text().toStdString() : std::string();
}

void TFrameContractManagement::UpdateContractCount() {
  // A failed load gets its own message; otherwise it would look like a folder without contracts.
  if (FrameTreeView->CurrentLoadFailed()) {
    StatusPanels[0]->setText(Q(Text(SMessageContractListFailed)));
    return;
  }
  TTreeNodeHelperContractManagement* helper = FrameTreeView->CurrentHelper();
  TQVContractList* list = HelperIs<TTreeNodeHelperAccessLevelRoot>(helper) ? nullptr : FrameTreeView->CurrentList();
  // An empty list shows a count of zero, while no list at all, or an access-level root, clears the
  // panel.
  StatusPanels[0]->setText(list ? Q(Format(Text(SFormatContractCount), {list->Count()})) : QString());
}

void TFrameContractManagement::FiltersApplied(int hidden) {
  StatusPanels[1]->setText(hidden >= 1 ? Q(Format(Text(SMessageFiltersApplied), {hidden})) : QString());
  // The report and the dashboard both depend on the filters. They are only marked here, and
  // RefreshActivePage draws them when they are next opened.
  FRefreshed[pgReport] = false;
  FRefreshed[pgDashboard] = false;
}

// A value of 100 or more ends the display: the text is cleared and the bar is hidden and set back
// to zero. Negative values count as zero.
void TFrameContractManagement::SetProgress(const std::string& text, int percent) {
  StatusPanels[2]->setText(percent >= 100 ? QString() : Q(text));
  ProgressBar->setVisible(percent < 100);
  ProgressBar->setValue(percent >= 100 ? 0 : std::max(percent, 0));
  // Lets the text and the bar repaint during long work. User input is held back, so no click can
  // start another command halfway through this one, but other events are still delivered, so
  // callers must be in a state that allows that.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFrameContractManagement::GridSelectionChanged() {
  TContractGridModel& grid = FrameContractGrid->Model();
  TQVContract* contract = grid.SelectedContract();
  // The list can hold light records. The full contract is fetched when it is first selected, and
  // its row is redrawn because the loaded data may differ from what the row shows.
  if (contract && !contract->GetReceived().GetAsBoolean()) {
    RequestDataObject(Session(), *contract);
    FrameContractGrid->RefreshSelectedRows();
  }
  if (ActivePage() == pgContractList) {
    // A single contract shows its own page, an empty selection falls back to the tree node, and a
    // selection of several clears the page.
    if (contract) {
      ShowItem(contract);
    } else if (grid.SelectedContracts().empty()) {
      TTreeNodeHelperContractManagement* helper = FrameTreeView->CurrentHelper();
      ShowItem(helper ? helper->DataObject() : nullptr);
    } else {
      ShowItem(nullptr);
    }
  }
  UpdateActions();
}

void TFrameContractManagement::SavedSearchesChanged(TQVContractSavedSearch* created, TQVContractFilter* filter) {
  // The tree shows the lists as the service now holds them; the panel lets go of the old objects.
  const std::string id = created ? created->GetContractSavedSearchID().GetAsString() : std::string();
  // The id was copied above because the requests below may replace the object it came from. For
  // the same reason the panel and the grid let go of what they hold before anything is reloaded.
  FrameSearch->ClearSource();
  FrameContractGrid->Model().SetContractList(nullptr);
  // The flags are cleared before the requests, so if one fails, the lists count as not loaded and
  // code such as ExecuteMoveFilters asks for them again.
  FDashboard->GetSavedSearches().GetReceived().SetAsBoolean(false);
  FDashboard->GetFilters().GetReceived().SetAsBoolean(false);
  RequestDataObject(Session(), FDashboard->GetSavedSearches());
  RequestDataObject(Session(), FDashboard->GetFilters());
  if (filter) FrameContractGrid->Model().UpdateFilter(*filter);
  FrameTreeView->LoadDashboard(*FDashboard);
  // A search just saved shows what it finds.
  if (!id.empty() && FrameTreeView->SelectSavedSearch(id) && ActivePage() != pgContractList) {
    // TreeViewChange may have left the user on another page, so the list is brought forward here
    // to show the contracts found.
    SetActivePage(pgContractList);
    RefreshActivePage(true);
  }
}

// Contracts have changed folders on the service, so the lists of both root folders are marked as
// not loaded. The grid gives up its list before ReloadCurrent can replace it.
void TFrameContractManagement::MoveFilterExecuted() {
  FDashboard->GetMyContracts().GetRootFolder().GetContracts().GetReceived().SetAsBoolean(false);
  FDashboard->GetAllContracts().GetRootFolder().GetContracts().GetReceived().SetAsBoolean(false);
  FrameContractGrid->Model().SetContractList(nullptr);
  FrameTreeView->ReloadCurrent();
  RefreshActivePage(true);
}

// ---- Commands -----------------------------------------------------------------------------------

bool TFrameContractManagement::CanEditSelectedContract() {
  TQVContract* contract = FrameContractGrid->Model().SelectedContract();
  if (!contract) return false;
  // Two rights are weighed: the general one for all contracts, and the one the user holds as an
  // attendee of this contract. The branch of the tree decides which counts: under My Contracts
  // only the attendee's, under All Contracts only the general one, and elsewhere either is enough.
  const bool editAll = HasPermission(PermissionEditAllContracts);
  bool editOwn = false;
  if (GQuarnelServer)
    if (TQVContractPartyAttendee* attendee = contract->FindAttendeeByUser(GQuarnelServer->UserId(), false))
      editOwn = GQVPermissionsCache && GQVPermissionsCache->HasObjectPermission(&attendee->GetPermissions(), PermissionEditContract, 0);
  if (FrameTreeView->IsUnderMyContracts()) return editOwn;
  if (FrameTreeView->IsUnderAllContracts()) return editAll;
  return editOwn || editAll;
}

// Works out the states from the present tree node, selection, rights and focus each time, so
// callers need not say what has changed. It has to be called after a change in any of these, or
// menus and toolbar show the old states.
void TFrameContractManagement::UpdateActions() {
  TTreeNodeHelperContractManagement* helper = FrameTreeView->CurrentHelper();
  ActionRefresh->SetEnabled(GQuarnelServer != nullptr);
  ActionNewFolder->SetEnabled(FrameTreeView->HasCurrentFolder());
  // Any page of the window: types and fields, approval rules, clause library, document templates.
  const bool allowed = HasPermission(PermissionContractAdministrationTypes) || HasPermission(PermissionContractApprovalRules) ||
                       HasPermission(308) || HasPermission(310);
  ActionContractAdministration->SetEnabled(allowed);
  ActionContractAdministration->setToolTip(allowed ? QString() : QString::fromStdString(TranslatedText(SReasonNoApprovalRight)));
  ActionManageAttendees->SetVisible(HasPermission(PermissionEditAllContracts));
  ActionManageAttendees->SetEnabled(!FrameContractGrid->Model().SelectedContracts().empty());
  const bool root = HelperIs<TTreeNodeHelperAccessLevelRoot>(helper);
  // Exporting fields needs a list in the grid, and a root node does not count, as its contract
  // list page is hidden.
  const bool list = FrameTreeView->CurrentHelper() && !root && FrameContractGrid->Model().ContractList();
  // A selected contract is enough by itself; opening the log without one, and so not tied to a
  // single contract, takes the audit log right.
  ActionAuditLog->SetEnabled(FrameContractGrid->Model().SelectedContract() != nullptr ||
                             HasPermission(PermissionContractAuditLog));
  ActionExportSelectedFieldsToExcel->SetEnabled(list);
  ActionExportAllFieldsToExcel->SetEnabled(list);
  ActionNewContract->SetEnabled(HasPermission(PermissionCreateContracts));
  // A right that cannot be read (an attendee without a role) leaves the command disabled.
  bool canEdit = false;
  try {
    canEdit = CanEditSelectedContract();
  } catch (const std::exception&) {
  }
  ActionEditContract->SetEnabled(canEdit);
  ActionExport->SetEnabled(true);
  const size_t selected = FrameContractGrid->Model().SelectedContracts().size();
  ActionImportContracts->SetEnabled(GQuarnelServer != nullptr && HasPermission(PermissionCreateContracts));
  // Asks the side that ActionDeleteExecute would act on, using the same flag, so the command's
  // state fits the object it would remove.
  ActionDelete->SetEnabled(FTreeCommandFocus ? FrameTreeView->CanDeleteCurrent() : FCommands && FCommands->CanDelete());
  ActionEmail->SetEnabled(selected == 1);
  // A link needs at least two contracts, so the three link commands share this limit.
  ActionLinkContracts->SetEnabled(selected >= 2);
  ActionUnlinkContracts->SetEnabled(selected >= 2);
  ActionLinkContractsDropDown->SetEnabled(selected >= 2);
  ActionPrint->SetEnabled(true);
  ActionPrintPreview->SetEnabled(true);
}

void TFrameContractManagement::ActionRefreshExecute() {
  TTreeNodeHelperContractManagement* helper = FrameTreeView->CurrentHelper();
  if (!helper) return;
  TContractGridModel& grid = FrameContractGrid->Model();
  // Only inboxes and access-level roots run the move filters before loading, and just those for
  // their own level. Refreshing another node simply loads it again.
  if (HelperIs<TTreeNodeHelperContractInbox>(helper) || HelperIs<TTreeNodeHelperAccessLevelRoot>(helper)) {
    // A starting value only: the test above lets in an inbox or a root, and each sets its own
    // level below. That same test is what makes the static_cast valid.
    int level = calAllContracts;
    if (auto* inbox = dynamic_cast<TTreeNodeHelperContractInbox*>(helper)) level = inbox->Folder().AccessLevel();
    else level = static_cast<TTreeNodeHelperAccessLevelRoot*>(helper)->Root().AccessLevel();
    ExecuteMoveFilters(level, grid.EnabledFilters());
  }
  // The reload replaces the list the grid shows.
  grid.SetContractList(nullptr);
  FrameTreeView->ReloadCurrent();
  RefreshActivePage(true);
}

void TFrameContractManagement::ActionAuditLogExecute() {
  TAuditLogRequest request;
  request.Bound = true;  // the search runs at once
  request.ObjectType = 8;
  // With no single contract selected, the request names no object and so is not limited to one. An
  // id that is not a number is passed as 0.
  if (TQVContract* contract = FrameContractGrid->Model().SelectedContract()) {
    request.ObjectId = StrToIntDef(contract->GetContractID().GetAsString(), 0);
    request.ExternalId = contract->GetName().GetAsString();
  }
  // A function assigned to OpenAuditLog takes the place of the module's window. With neither of
  // them available, the command raises an error instead of doing nothing.
  if (OpenAuditLog) {
    OpenAuditLog(request);
    return;
  }
  const TModuleCommandEntryPoints modules = GetModuleCommandEntryPoints();
  if (!modules.ShowAuditLog) throw EQuarnelError(UnavailableCommandText("Audit &Log..."));
  // The window has no owner and keeps its own copy of the search.
  modules.ShowAuditLog(request, nullptr);
}

void TFrameContractManagement::ActionNewContractExecute() {
  // The method can be called without going through the action, so the action's state is tested
  // here as well.
  if (!ActionNewContract->Enabled()) return;
  OpenContractProperties(nullptr);
}

void TFrameContractManagement::ActionEditContractExecute() {
  // A double-click in the grid comes straight here, past the action's enabled state, so the right
  // to edit is tested again.
  if (!CanEditSelectedContract()) return;
  if (TQVContract* contract = FrameContractGrid->Model().SelectedContract()) OpenContractProperties(contract);
}

// Opens the wizard for the given contract, or for a new one when contract is null, and returns
// false if the user gives up. After a save it brings the local folder lists into line, tells the
// service the folder, applies the user's filters and selects the contract. Lists may be reloaded
// on the way, so the later steps find the contract by its id and not by the pointer passed in.
bool TFrameContractManagement::OpenContractProperties(TQVContract* contract) {
  const bool existing = contract != nullptr;
  // Requested even when it is already loaded, so that editing starts from what the service holds
  // now.
  if (contract) RequestDataObject(Session(), *contract);
  TFormQVContractPropertiesWizard dialog(window(), BrowserFactory());
  // Sent before the dialog closes, so that a failed send keeps what the user entered.
  dialog.OnSave = [this, &dialog] {
    // The copy refers to files already stored when it is sent.
    dialog.UploadPendingFiles();
    UpdateDataObject(Session(), dialog.GetContract());
  };
  if (!dialog.Execute(contract, *FContractTypes, *FFieldDefinitions)) return false;
  TQVContract& edited = dialog.GetContract();
  const std::string contractId = edited.GetContractID().GetAsString();

  // Where the contract now shows: the user's own contracts only while the user is one of its
  // attendees; the shared ones always.
  const bool party = GQuarnelServer && edited.FindAttendeeByUser(GQuarnelServer->UserId(), false) != nullptr;
  TQVContractFolderBase* current = FrameTreeView->CurrentFolder();
  const bool underMy = FrameTreeView->IsUnderMyContracts();
  const bool underAll = FrameTreeView->IsUnderAllContracts();
  const auto putInto = [&](TQVContractFolderBase& folder) {
    TQVContracts& contracts = folder.GetContracts();
    // A list not loaded yet comes from the service with the contract in it.
    if (!contracts.GetReceived().GetAsBoolean()) return;
    // Overwrites the contract where the folder already lists it and adds it otherwise, so saving
    // an existing contract does not give a second row.
    if (auto* shown = contracts.GetList().FindByKeyAs<TQVContract>(contractId))
      shown->SetXML(edited.GetXML());
    else
      contracts.AddContract().SetXML(edited.GetXML());
    contracts.GetList().Refresh();
  };
  // The lists changed below may include the one the grid shows, so the grid lets go of it first
  // and gets it back with the refresh.
  FrameContractGrid->Model().SetContractList(nullptr);
  TQVContractRootFolder& myRoot = FDashboard->GetMyContracts().GetRootFolder();
  // An attendee who saves in a folder under My Contracts keeps the contract in that folder; saved
  // from elsewhere, it goes to the root folder. A user who is no longer an attendee loses it from
  // My Contracts.
  if (party)
    putInto(underMy && current ? *current : myRoot);
  else
    myRoot.RemoveContract(edited);
  putInto(underAll && current ? *current : FDashboard->GetAllContracts().GetRootFolder());
  // Tells the service the same folder that putInto used locally. Nothing is sent when no folder is
  // open, or under My Contracts when the user is not an attendee, since the contract does not show
  // there.
  if (current && (!underMy || party)) {
    std::unique_ptr<TQVMoveContract> move = TQVMoveContract::Create();
    move->GetContractID().SetAsString(contractId);
    move->GetContractFolderID().SetAsString(current->FolderID());
    move->GetAccessLevel().SetAsInteger(current->AccessLevel());
    UpdateDataObject(Session(), *move);
  }
  // The user's enabled filters may move or hide what was just saved; the alert says so.
  FCommands->ApplyFiltersToContracts({&edited});

  // With a folder open, or for an existing contract under the assigned ones, a redraw is enough.
  // Otherwise the tree goes to the inbox where the contract can be found: that of My Contracts for
  // an attendee, that of All Contracts for others. If that inbox cannot be selected, the current
  // page is redrawn.
  if (current || (existing && FrameTreeView->IsUnderMyAssigned())) {
    RefreshActivePage(true);
  } else {
    const bool selected = party ? FrameTreeView->SelectMyContractsInbox() : FrameTreeView->SelectAllContractsInbox();
    if (!selected) RefreshActivePage(true);
  }
  // Looked up by id, because the refresh may have replaced the object. A filter may also have
  // taken the contract out of this list, hence the test for null that follows.
  FrameContractGrid->SelectContract(contractId, false);
  if (TQVContract* shown = FrameContractGrid->Model().SelectedContract()) {
    RequestDataObject(Session(), *shown);
    FrameContractGrid->RefreshSelectedRows();
  }
  UpdateActions();
  return true;
}

void TFrameContractManagement::ActionNewFolderExecute() {
  FrameTreeView->CreateFolder();
  UpdateActions();
}

void TFrameContractManagement::ActionContractAdministrationExecute() {
  if (!ActionContractAdministration->Enabled()) return;
  OpenAdministration(*FFieldDefinitions, *FContractTypes, *FApprovalRules);
  TContractGridModel& grid = FrameContractGrid->Model();
  // The administration window works on these same objects, so the pointers have not changed;
  // setting them again makes the grid take in the edited fields and types.
  grid.SetFieldDefinitions(FFieldDefinitions.get());
  grid.SetContractTypes(FContractTypes.get());
  RefreshActivePage(true);
}

void TFrameContractManagement::ActionExportFieldsExecute(bool allColumns) {
  const std::string fileName = AskExportFileName ? AskExportFileName() : std::string();
  if (fileName.empty()) return;
  TContractGridModel& grid = FrameContractGrid->Model();
  if (allColumns)
    grid.ExportAllColumns(fileName);
  else
    grid.ExportSelectedColumns(fileName);
}

void TFrameContractManagement::WithChartImages(const std::function<void()>& work) {
  // Charts drawn by controls in the page print as images of themselves; the page comes back after.
  WithPageObjectsAsImages(ActiveBrowser(), PageControlRight->currentWidget(), work);
}

void TFrameContractManagement::WithChartImagesForExport(const std::function<void(const TExportPage&)>& work) {
  // The other program gets the page's markup with its charts as pictures; the page stays as it is.
  WithPageObjectsAsImagesForExport(ActiveBrowser(), PageControlRight->currentWidget(), work);
}

void TFrameContractManagement::CloseHostForm() {
  // The frame does not know its host, so it walks up its parents to the nearest form. Without one,
  // Exit does nothing.
  for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget())
    if (auto* form = dynamic_cast<TForm*>(widget)) {
      form->close();
      return;
    }
}

// Registers how the frame is created, so that code asking for one needs only the base class. It
// has to run before the first frame is asked for. The new frame belongs to its Qt parent; with a
// null parent the caller has to delete it.
void InstallContractManagementFrame() {
  SetContractManagementFrameFactory([](QWidget* parent) -> TFrameQVContractManagement* {
    return new TFrameContractManagement(parent);
  });
}

// ---- Attendees of the selected contracts ----------------------------------------------------------

std::unique_ptr<TQVUpdateContractListAttendees> TFrameContractManagement::AttendeeUpdateOfSelection() {
  // Writes one document holding, for each selected contract, a head with its id and name followed
  // by its parties, and has the factory build the update object from it. The result is a copy, so
  // edits in the dialog do not touch the contracts in the grid.
  std::string xml = "<qn:updatecontractlistattendees xmlns:qn=\"quarnel-node-2.2\">";
  for (TQVContract* contract : FrameContractGrid->Model().SelectedContracts()) {
    // Light records carry no parties: the whole contract is fetched first.
    if (!contract->GetReceived().GetAsBoolean() && GQuarnelServer) RequestDataObject(*GQuarnelServer, *contract);
    const TXMLNode head = LoadXML("<qn:contract xmlns:qn=\"quarnel-node-2.2\"/>");
    head.SetAttribute("contractid", contract->GetContractID().GetAsString());
    head.SetAttribute("name", contract->GetName().GetAsString());
    TQVContractParties& parties = contract->GetParties();
    // The batches sent later contain the parties without the contract heads, so each set of
    // parties has to carry its contract's id itself.
    if (!parties.GetContractID().HasValue()) parties.GetContractID().SetAsString(contract->GetContractID().GetAsString());
    xml += head.Xml() + parties.GetXML();
  }
  xml += "</qn:updatecontractlistattendees>";
  return TQVDataObjectFactory::CreateObjectFromXML<TQVUpdateContractListAttendees>(xml, true);
}

void TFrameContractManagement::ActionManageAttendeesExecute() {
  if (FrameContractGrid->Model().SelectedContracts().empty()) return;
  // Declared before the dialog, so it is destroyed after it: both the dialog and its OnSave refer
  // to this object.
  std::unique_ptr<TQVUpdateContractListAttendees> update = AttendeeUpdateOfSelection();
  TFormQVContractsAttendeeManager dialog(this);
  // Sent before the dialog closes, so that a failed send keeps the edits; a second OK sends every
  // batch again (each states the contracts' whole parties).
  dialog.OnSave = [&update] {
    if (!GQuarnelServer) return;
    // Sent in batches of ten contracts.
    TQVContractPartiesList& all = update->GetPartiesList();
    // Example: 23 contracts go out as batches of 10, 10 and 3, the inner loop stopping early on
    // the last. A failed send leaves the loop by exception, and the batches sent before it have
    // already reached the service.
    for (int start = 0; start < all.Count(); start += 10) {
      std::string xml = "<qn:updatecontractlistattendees xmlns:qn=\"quarnel-node-2.2\">";
      for (int i = start; i < all.Count() && i < start + 10; ++i) xml += all.GetItem(i).GetXML();
      xml += "</qn:updatecontractlistattendees>";
      auto batch = TQVDataObjectFactory::CreateObjectFromXML<TQVUpdateContractListAttendees>(xml, true);
      UpdateDataObject(*GQuarnelServer, *batch);
    }
  };
  if (!dialog.Execute(*update) || !GQuarnelServer) return;
  // The edits were made on a copy, so the lists are loaded again to show them.
  ActionRefreshExecute();
}

// ---- Deleting, dragging and dropping in the tree ----------------------------------------------

void TFrameContractManagement::SetTreeCommandFocus(bool tree) {
  // Focus changes come often, and leaving early saves working out the command states each time.
  if (FTreeCommandFocus == tree) return;
  FTreeCommandFocus = tree;
  UpdateActions();
}

void TFrameContractManagement::ActionDeleteExecute() {
  // Goes by whichever of tree and grid last had the focus, so Delete chosen from the toolbar or a
  // menu still acts where the user was working.
  if (FTreeCommandFocus)
    FrameTreeView->DeleteCurrent(true);
  else
    FCommands->DeleteSelected();
}

void TFrameContractManagement::FrameTreeViewDataObjectDeleted(TQVDataObject& deleted) {
  // A deleted filter hides and moves nothing any more, and leaves the grid's "Filter" menu.
  if (auto* filter = dynamic_cast<TQVContractFilter*>(&deleted)) FrameContractGrid->Model().UpdateFilter(*filter);
}

// Accepts only drags that start in this window's own grid with contracts selected. The selected
// tree node serves as the place the contracts come from, since the grid shows that node's list.
bool TFrameContractManagement::TreeViewExternalDragOver(QObject* source, TTreeNode* target) {
  if (!source || source != FrameContractGrid->Grid) return false;
  if (FrameContractGrid->Model().SelectedContracts().empty()) return false;
  return TContractTreeDragDrop::CanDropContracts(FrameTreeView->PlaceOf(FrameTreeView->TreeView->Selected()),
                                                 FrameTreeView->PlaceOf(target));
}

void TFrameContractManagement::TreeViewExternalDragDrop(QObject* source, TTreeNode* target) {
  // The drop repeats the test made during the drag instead of relying on its last answer, as the
  // selection or the target may have changed since.
  if (!TreeViewExternalDragOver(source, target)) return;
  auto* targetHelper = dynamic_cast<TTreeNodeHelperContractFolderBase*>(TTreeViewHelper::NodeHelper(target));
  if (!targetHelper) return;
  // Copied before the grid lets go of its list, since the selection cannot be counted on after
  // that.
  const std::vector<TQVContract*> contracts = FrameContractGrid->Model().SelectedContracts();
  TQVContractFolderBase* from = FrameTreeView->CurrentFolder();
  // The lists are loaded again after the move: the grid lets go of the one it shows first (the
  // contracts themselves live on until then).
  FrameContractGrid->Model().SetContractList(nullptr);
  FrameTreeView->MoveContracts(contracts, from, targetHelper->Folder());
}
