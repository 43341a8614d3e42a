/*
 * Shows a dashboard of scorecards as a tree beside a browser page rendered from the selected node,
 * and opens the windows that edit scorecards, sessions, evaluations, metrics and reminders. A
 * selection change leads to TreeViewChange, which renders the page and then updates the actions.
 * Links in the page are resolved by name to the same kind of action as the menu uses, with their
 * parameters read through Param. The tree's helpers point into the dashboard's data, so nodes are
 * removed before the data under them is replaced. The constructor fetches no dashboard; Refresh
 * does.
 */
#include "client/performance/ui/UnitFrameQVSupplierPerformanceManagement.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitEmailEntryPoints.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/performance/UnitScorecardPermissions.h"
#include "client/performance/UnitScorecardRequests.h"
#include "client/performance/UnitScorecardProperties.h"
#include "client/performance/ui/UnitFormQVScorecardEditor.h"
#include "client/performance/ui/UnitFormQVScorecardEvaluationEditor.h"
#include "client/performance/ui/UnitFormQVScorecardReports.h"
#include "client/performance/ui/UnitFormQVScorecardEvaluationManager.h"
#include "client/performance/ui/UnitFormQVScorecardSessionProperties.h"
#include "client/performance/ui/UnitFormQVScorecardSessions.h"
#include "client/performance/ui/UnitFormQVScorecardTriggerManagement.h"
#include "client/performance/ui/UnitFormQVScorecardMetricAdministration.h"
#include "client/performance/ui/UnitFrameQVScorecardMetricWebBrowser.h"
#include "client/shell/UnitQVDataObjectWebBrowserTransformer.h"
#include "client/shell/UnitWebBrowserLinkExecutor.h"
#include "client/shell/ui/UnitFormQVSupplierPerformanceManagement.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr int HelpContext = 4701;

TFrameBrowserFactory& BrowserFactory() {
  static TFrameBrowserFactory factory;
  return factory;
}

// For code that cannot go on without a connection: the exception ends the command and Run displays
// it. Code that can work signed out tests GQuarnelServer itself.
TQuarnelServer& Session() {
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to the service.");
  return *GQuarnelServer;
}

}  // namespace

void TFrameSupplierPerformanceManagement::SetBrowserFactory(TFrameBrowserFactory factory) {
  // Each window class keeps a factory of its own, so they get copies and the move comes last. This
  // frame reads its factory in the constructor, so the call must precede construction.
  TFormQVScorecardTriggerManagement::SetBrowserFactory(factory);
  TFrameQVScorecardMetricWebBrowser::SetBrowserFactory(factory);
  TFormQVScorecardEditor::SetBrowserFactory(factory);
  BrowserFactory() = std::move(factory);
}

// Creates an action, registers it for lookup by name and routes its trigger through Run, so an
// exception in a handler ends as a message and does not escape into Qt's event loop.
QAction* TFrameSupplierPerformanceManagement::AddAction(const char* name, const char* caption, QKeySequence key,
                                                         std::function<void()> run) {
  auto* action = new QAction(Q(caption), this);
  action->setObjectName(name);
  if (!key.isEmpty()) {
    action->setShortcut(key);
    // Limits the shortcut to times when the focus is in this frame or one of its children, so F5
    // or F1 elsewhere in the host window is not taken.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  }
  connect(action, &QAction::triggered, this, [this, run = std::move(run)] { Run(run); });
  // The shortcut context is judged by the widgets an action is attached to, so the action has to
  // be added to the frame itself.
  addAction(action);
  FActions.push_back(action);
  return action;
}

QAction* TFrameSupplierPerformanceManagement::FindAction(const std::string& name) const {
  // A linear search over the registered actions. Null for an unknown name matters to the link
  // list, which reports it differently from a disabled action.
  for (QAction* action : FActions)
    if (SameText(action->objectName().toStdString(), name)) return action;
  return nullptr;
}

// The dashboard starts as an empty element and is filled in place later, so FDashboard can be
// dereferenced even before the first Refresh.
TFrameSupplierPerformanceManagement::TFrameSupplierPerformanceManagement(QWidget* parent)
    : TFrameQVSupplierPerformanceManagement(parent),
      FDashboard(TQVDataObjectFactory::CreateObjectFromXML<TQVScorecardDashboard>(
          "<qn:scorecarddashboard xmlns:qn=\"quarnel-node-2.2\"/>", true)) {
  ActionRefresh = AddAction("ActionRefresh", "&Refresh", QKeySequence(Qt::Key_F5), [this] { Refresh(); });
  ActionMetricAdministration =
      AddAction("ActionMetricAdministration", "Metric Administration...", {}, [this] { ManageMetrics(); });
  ActionNewScorecard = AddAction("ActionNewScorecard", "&New Scorecard...", {}, [this] { EditScorecard(nullptr); });
  ActionEditScorecard = AddAction("ActionEditScorecard", "&Edit Scorecard...", QKeySequence(Qt::ALT | Qt::Key_Return), [this] {
    // With no scorecard selected this does nothing. Passing the null helper on would open the
    // editor for a new scorecard.
    if (TTreeNodeHelperScorecard* helper = FrameTreeView->SelectedScorecardHelper()) EditScorecard(helper);
  });
  ActionDeleteScorecard = AddAction("ActionDeleteScorecard", "&Delete Scorecard...", {}, [this] { DeleteScorecard(); });
  ActionManageSessions = AddAction("ActionManageSessions", "&Manage Sessions...", {}, [this] { ManageSessions(); });
  ActionManageEvaluations = AddAction("ActionManageEvaluations", "Manage E&valuations...", {},
                                      [this] { ManageEvaluations(nullptr, nullptr); });
  ActionScorecardReporting =
      AddAction("ActionScorecardReporting", "Scorecard &Reporting...", {}, [this] { OpenReports(nullptr, nullptr); });
  ActionManageTriggers = AddAction("ActionManageTriggers", "Remin&ders...", {}, [this] { ManageTriggers(); });
  ActionHelp = AddAction("ActionHelp", "&Help Contents", QKeySequence(Qt::Key_F1), [] { ShowHelpTopic(HelpContext); });
  ActionExit = AddAction("ActionExit", "E&xit", {}, [this] { CloseHostForm(); });
  // Page links.
  AddAction("ActionWebBrowserExpandScorecard", "ActionWebBrowserExpandScorecard", {}, [this] {
    if (TTreeNode* node = FrameTreeView->TreeView->Selected()) {
      node->Expand(false);
      TreeViewChange();
    }
  });
  AddAction("ActionWebBrowserEditSession", "ActionWebBrowserEditSession", {}, [this] {
    TQVScorecard* scorecard = nullptr;
    // Owns the scorecard when the link has to fetch one. It must outlive the session reference,
    // which may point into it.
    std::unique_ptr<TQVScorecard> holder;
    EditSession(ResolveLinkSession(scorecard, holder));
  });
  AddAction("ActionWebBrowserManageEvaluations", "ActionWebBrowserManageEvaluations", {}, [this] {
    TQVScorecard* scorecard = nullptr;
    std::unique_ptr<TQVScorecard> holder;
    TQVScorecardSession& session = ResolveLinkSession(scorecard, holder);
    ManageEvaluations(&session, scorecard);
  });
  AddAction("ActionWebBrowserEvaluateSession", "ActionWebBrowserEvaluateSession", {}, [this] { OpenEvaluation(true); });
  AddAction("ActionWebBrowserViewEvaluation", "ActionWebBrowserViewEvaluation", {}, [this] { OpenEvaluation(false); });
  AddAction("ActionWebBrowserViewSessionReports", "ActionWebBrowserViewSessionReports", {}, [this] {
    TQVScorecard* scorecard = nullptr;
    std::unique_ptr<TQVScorecard> holder;
    TQVScorecardSession& session = ResolveLinkSession(scorecard, holder);
    OpenReports(scorecard, &session);
  });
  AddAction("ActionWebBrowserGoToScorecard", "ActionWebBrowserGoToScorecard", {}, [this] { GoToScorecardLink(); });
  AddAction("ActionWebBrowserBreadcrumbExecute", "ActionWebBrowserBreadcrumbExecute", {}, [this] { BreadcrumbLink(); });
  AddAction("ActionEmailAttendees", "ActionEmailAttendees", {}, [this] { EmailAttendees(); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  ToolbarMenu = new QMenuBar(this);
  ToolbarMenu->setObjectName("ToolbarMenu");
  // Keeps the menu inside the frame on platforms that would otherwise move it to a system-wide
  // bar.
  ToolbarMenu->setNativeMenuBar(false);
  QMenu* file = ToolbarMenu->addMenu(Q("&File"));
  file->addAction(ActionMetricAdministration);
  file->addSeparator();
  file->addAction(ActionExit);
  QMenu* edit = ToolbarMenu->addMenu(Q("&Edit"));
  for (QAction* action : {ActionNewScorecard, ActionEditScorecard, ActionDeleteScorecard}) edit->addAction(action);
  ToolbarMenu->addMenu(Q("&View"))->addAction(ActionRefresh);
  ToolbarMenu->addMenu(Q("&Help"))->addAction(ActionHelp);
  layout->addWidget(ToolbarMenu);

  Toolbar = new QToolBar(this);
  Toolbar->setObjectName("Toolbar");
  Toolbar->setMovable(false);
  Toolbar->setFloatable(false);
  Toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // One table feeds both the toolbar and the tree's context menu, so they keep the same order and
  // the same separators between groups.
  const std::vector<std::vector<QAction*>> groups = {{ActionMetricAdministration},
                                                     {ActionNewScorecard},
                                                     {ActionEditScorecard, ActionScorecardReporting, ActionManageTriggers},
                                                     {ActionManageSessions},
                                                     {ActionManageEvaluations},
                                                     {ActionRefresh, ActionHelp}};
  auto* popup = new QMenu(this);
  for (size_t i = 0; i < groups.size(); ++i) {
    if (i > 0) {
      Toolbar->addSeparator();
      popup->addSeparator();
    }
    for (QAction* action : groups[i]) {
      Toolbar->addAction(action);
      popup->addAction(action);
    }
  }
  layout->addWidget(Toolbar);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName("DockLeft");
  auto* panel = new QWidget(splitter);
  panel->setObjectName("ToolbarPanel");
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->setSpacing(0);
  ToolbarPanelCaption = new QLabel(Q("Tree View Navigation"), panel);
  ToolbarPanelCaption->setObjectName("ToolbarPanelCaption");
  ToolbarPanelCaption->setContentsMargins(4, 3, 4, 3);
  ApplyBackgroundColor(ToolbarPanelCaption);
  panelLayout->addWidget(ToolbarPanelCaption);
  TScorecardTreeContext context;
  // The tree gets callbacks, not values, so it sees the connection and permissions as they are
  // when it asks. Asking for the roles may send the first request for them.
  context.IsWithinChildSubdomain = [this] { return IsWithinChildSubdomain(); };
  context.HasSubdomainPermission = [](int permission) { return HasScorecardSubdomainPermission(permission); };
  context.UserID = [] { return GQuarnelServer ? GQuarnelServer->UserId() : std::string(); };
  context.ScorecardRoles = [this] { return ScorecardRoles(); };
  FrameTreeView = new TFrameQVSupplierPerformanceManagementTreeView(panel, std::move(context));
  FrameTreeView->AfterConstruction();
  // Rendering a page can fail or reach the service, so selection changes also go through Run.
  FrameTreeView->OnChange = [this](TFrameQVSupplierPerformanceManagementTreeView*) { Run([this] { TreeViewChange(); }); };
  FrameTreeView->TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FrameTreeView->TreeView, &QWidget::customContextMenuRequested, this,
          [this, popup](const QPoint& point) { popup->popup(FrameTreeView->TreeView->viewport()->mapToGlobal(point)); });
  panelLayout->addWidget(FrameTreeView);
  auto* browserPanel = new QWidget(splitter);
  browserPanel->setObjectName("PanelWebBrowser");
  WebBrowser = EmbedFrameBrowser(browserPanel, BrowserFactory(), FOwnedBrowser);
  splitter->addWidget(panel);
  splitter->addWidget(browserPanel);
  // Extra width goes to the browser panel; the tree panel keeps its size, 247 at first, when the
  // window grows.
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({247, 1000});
  layout->addWidget(splitter, 1);
  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName("StatusBar");
  StatusBar->setSizeGripEnabled(false);
  layout->addWidget(StatusBar);

  // Three answers for a link: no value when the name is not an action here, false when the action
  // is disabled, true once it was triggered. True does not mean success, since Run has already
  // turned a failure into a message.
  FLinkActions = std::make_unique<TFunctionWebBrowserActionList>([this](const std::string& name) -> std::optional<bool> {
    QAction* action = FindAction(name);
    if (!action) return std::nullopt;
    if (!action->isEnabled()) return false;
    action->trigger();
    return true;
  });
  // Built after the browser and the action list because it holds pointers to both.
  FLinkExecutor = std::make_unique<TWebBrowserLinkExecutor>(WebBrowser, FLinkActions.get());
  UpdateActions();
}

TFrameSupplierPerformanceManagement::~TFrameSupplierPerformanceManagement() {
  // The executor refers to the browser and the action list, so it goes first. The tree is then
  // deleted by hand: as a Qt child it would last until the base destructor, by which time the
  // FDashboard member is already gone.
  FLinkExecutor.reset();
  // The tree's helpers point into the dashboard: the tree goes first.
  delete FrameTreeView;
  FrameTreeView = nullptr;
}

// The common boundary for commands. EAbort ends a command silently, other standard exceptions
// become an error box, and in both cases the caller carries on normally.
void TFrameSupplierPerformanceManagement::Run(const std::function<void()>& command) {
  try {
    command();
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    QuarnelPrompt().MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
}

// True only when both names are known and differ: "north" under root "main" gives true, "main"
// under "main" gives false, and so does an empty name on either side.
bool TFrameSupplierPerformanceManagement::IsWithinChildSubdomain() const {
  return GQuarnelServer && !GQuarnelServer->Subdomain().empty() && !GQuarnelServer->RootSubdomain().empty() &&
         !SameText(GQuarnelServer->Subdomain(), GQuarnelServer->RootSubdomain());
}

TQVPermissionRoles* TFrameSupplierPerformanceManagement::ScorecardRoles() {
  if (!FRolesRequested && GQuarnelServer) {
    // Set before the request, so the roles are asked for once. If that request throws, later calls
    // return null and callers must cope with missing roles. Without a connection the flag stays
    // false and a later call can still fetch them.
    FRolesRequested = true;
    auto roles = TQVDataObjectFactory::CreateObjectFromXML<TQVPermissionRoles>(
        "<qn:permissionroles xmlns:qn=\"quarnel-node-2.2\" permissionmoduleid=\"4\"/>", true);
    RequestDataObject(*GQuarnelServer, *roles);
    FScorecardRoles = std::move(roles);
  }
  return FScorecardRoles.get();
}

// The request refills the existing dashboard object, so the tree is rebuilt straight after it to
// point at the new data, and only then is the page rendered.
void TFrameSupplierPerformanceManagement::Refresh() {
  RequestDataObject(Session(), *FDashboard);
  FrameTreeView->Rebuild(*FDashboard);
  TreeViewChange();
}

void TFrameSupplierPerformanceManagement::FocusTree() { FrameTreeView->TreeView->setFocus(); }

void TFrameSupplierPerformanceManagement::TreeViewChange() {
  ShowSelectedNode();
  UpdateActions();
}

// The walk starts at the node itself, so the My Scorecards node counts as being inside its own
// branch.
bool TFrameSupplierPerformanceManagement::IsInMyScorecards(TTreeNode* node) const {
  for (; node; node = node->Parent())
    if (dynamic_cast<TTreeNodeHelperMyScorecards*>(TTreeViewHelper::NodeHelper(node))) return true;
  return false;
}

// Lists the path from the selection upwards, numbered by distance. With a session selected under a
// scorecard in a list, the session is level 0, the scorecard 1 and the list 2. BreadcrumbLink
// takes the same numbers back.
TXMLNode TFrameSupplierPerformanceManagement::BreadcrumbsXML() const {
  const TXMLNode root = LoadXML("<breadcrumbs/>");
  int level = 0;
  for (TTreeNode* node = FrameTreeView->TreeView->Selected(); node; node = node->Parent(), ++level) {
    const TXMLNode crumb = root.OwnerDocument().CreateElement("breadcrumb", "");
    crumb.SetAttribute("caption", node->Text());
    crumb.SetAttribute("level", IntToStr(level));
    root.AppendChild(crumb);
  }
  return root;
}

void TFrameSupplierPerformanceManagement::ShowSelectedNode() {
  TTreeNodeHelperSPM* helper = FrameTreeView->SelectedHelper();
  // A node without a helper or a style sheet leaves the previous page, FPageStylesheet and
  // FPageHTML as they were.
  if (!helper) return;
  const std::string name = helper->GetStylesheet();
  if (name.empty()) return;
  TQVDataObjectWebBrowserTransformer transformer("scorecard/" + name);
  transformer.AddStringParameter("GNow", DateTimeToISO(NowUTC()));
  transformer.AddParameter("GBreadcrumbs", TXSLValue(BreadcrumbsXML()));
  // The first page shown with a connection triggers the roles request here. Without roles the
  // parameter is left out.
  if (TQVPermissionRoles* roles = ScorecardRoles())
    transformer.AddParameter("GPermissionsXML", TXSLValue(TQVDataObjectsDataParser::GetXMLNode(*roles)));
  if (GQuarnelPermissions && IsSignedIn())
    if (const TXMLNode home = GQuarnelPermissions->GetConnectionPermissions().Root().GetRoles())
      transformer.AddParameter("GBaseSubdomainPermissionsXML", TXSLValue(home));
  if (GQuarnelServer) {
    const TXMLNode user = LoadXML("<qn:user xmlns:qn=\"quarnel-node-2.2\"/>");
    user.SetAttribute("userid", GQuarnelServer->UserId());
    user.SetAttribute("username", GQuarnelServer->UserName());
    transformer.AddParameter("GUser", TXSLValue(user));
  }
  transformer.AddParameter("GInMyScorecards", TXSLValue(IsInMyScorecards(helper->Node())));
  transformer.AddParameter("GIsWithinChildSubdomain", TXSLValue(IsWithinChildSubdomain()));
  FPageStylesheet = name;
  FPageHTML = transformer.Display(helper->DataObject(), *WebBrowser, false, GWebRootFolder + "scorecard/");
}

// Besides greying out menu entries, the enabled state decides whether a page link naming one of
// these actions may run, because FLinkActions tests it before triggering.
void TFrameSupplierPerformanceManagement::UpdateActions() {
  TTreeNodeHelperScorecard* scorecard = FrameTreeView->SelectedScorecardHelper();
  const bool signedIn = GQuarnelServer != nullptr;
  ActionRefresh->setEnabled(signedIn);
  ActionNewScorecard->setEnabled(signedIn && HasScorecardSubdomainPermission(PermissionCreateScorecards));
  ActionEditScorecard->setEnabled(scorecard && scorecard->CanEdit());
  ActionDeleteScorecard->setEnabled(scorecard && scorecard->CanDelete());
  ActionManageSessions->setEnabled(scorecard && scorecard->CanEdit());
  // A session node itself must be selected, because the menu command passes no session and
  // ManageEvaluations then takes it from the selected node.
  ActionManageEvaluations->setEnabled(
      scorecard && dynamic_cast<TTreeNodeHelperSession*>(FrameTreeView->SelectedHelper()) != nullptr &&
      scorecard->CanManageEvaluations());
  ActionScorecardReporting->setEnabled(scorecard && scorecard->CanViewReports());
  // ManageTriggers works on the tree's scorecard without reloading it, so the action waits until
  // the scorecard has been received.
  ActionManageTriggers->setEnabled(scorecard && scorecard->IsReceived());
  ActionMetricAdministration->setEnabled(signedIn && HasScorecardSubdomainPermission(PermissionMetricAdministration));
}

// Reads a parameter of the current link. The result is empty while no executor exists, and callers
// treat an empty value like any other unusable one.
std::string TFrameSupplierPerformanceManagement::Param(const char* name) const {
  return FLinkExecutor ? FLinkExecutor->Params().Values(name) : std::string();
}

bool TFrameSupplierPerformanceManagement::ExecuteLinkAction(const std::string& name, const std::string& parameters) {
  return FLinkExecutor->ExecuteAction(name, parameters);
}

void TFrameSupplierPerformanceManagement::GoToScorecardLink() {
  const std::string branch = Param("myscorecards");
  // The three flags exclude each other: "1" gives false, false, true; "0" gives false, true,
  // false; a missing or different value gives true, false, false.
  FrameTreeView->GoToScorecard(Param("scorecardid"), branch != "1" && branch != "0", branch == "0", branch == "1");
}

void TFrameSupplierPerformanceManagement::BreadcrumbLink() {
  const std::string text = Param("level");
  // The default of -1 folds missing and non-numeric text into the negative case, so "2" passes
  // while "", "x" and "-3" raise the error with the original text.
  const int level = StrToIntDef(Trim(text), -1);
  if (level < 0) throw EQuarnelError(Format(Text(SErrorInvalidBreadcrumbLevel), {text}));
  FrameTreeView->SelectAncestor(level);
}

// Returns false only when the user cancels the prompt; a missing selection or a refused update
// leaves as an exception.
bool TFrameSupplierPerformanceManagement::DeleteScorecard() {
  TTreeNodeHelperScorecard* helper = FrameTreeView->SelectedScorecardHelper();
  if (!helper) throw EQuarnelError(Text(SErrorNoScorecardSelectedForDeletion));
  if (QuarnelPrompt().MessageDlg(Text(SPromptDeleteScorecard), TMsgDlgType::mtWarning,
                                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return false;
  TQVScorecard& scorecard = helper->Scorecard();
  // Deletion is a flag sent with an ordinary update, so it has to be set on the scorecard before
  // the request.
  scorecard.GetIsDeleted().SetAsBoolean(true);
  try {
    UpdateDataObject(Session(), scorecard);
  } catch (...) {
    // The service kept it: the tree goes on showing it as it is.
    scorecard.GetIsDeleted().SetAsBoolean(false);
    throw;
  }
  // Helper and scorecard belong to the nodes removed here, so neither is used after this call.
  FrameTreeView->RemoveScorecardNodes(*helper);
  TreeViewChange();
  return true;
}

void TFrameSupplierPerformanceManagement::CloseHostForm() {
  // The frame can be nested at any depth, so the nearest enclosing TForm is closed; with none
  // above it the command fails with an error.
  for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget())
    if (auto* form = dynamic_cast<TForm*>(widget)) {
      form->close();
      return;
    }
  throw EQuarnelError(Text(SErrorCannotClose));
}

// Fetched at first use and then shared by the windows that need it. The member is assigned only
// after the request succeeded, so a failure leaves it empty and the next call tries again.
TQVSchemaFieldDefinitions& TFrameSupplierPerformanceManagement::InputMetricDefinitions() {
  if (!FInputMetricDefinitions) {
    auto definitions = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaFieldDefinitions>(
        "<qn:schemafielddefinitions xmlns:qn=\"quarnel-node-2.2\" schematypeid=\"2\"/>", true);
    RequestDataObject(Session(), *definitions);
    FInputMetricDefinitions = std::move(definitions);
  }
  return *FInputMetricDefinitions;
}

void TFrameSupplierPerformanceManagement::ReloadScorecardNode(TTreeNodeHelperScorecard& helper) {
  // The children point into the scorecard's old element: they go before it is replaced.
  helper.DeleteChildren();
  helper.Reload();
}

// A scorecard can be listed under both My Scorecards and All Scorecards, each with its own node
// and data. After a change in one branch, this reloads the entry with the same ID in the other.
// Nothing happens when the node is null or not a scorecard, when the other branch is not shown, or
// when the ID is not listed there.
void TFrameSupplierPerformanceManagement::ReloadTwinScorecardNode(TTreeNode* node) {
  auto* helper = node ? dynamic_cast<TTreeNodeHelperScorecard*>(TTreeViewHelper::NodeHelper(node)) : nullptr;
  if (!helper) return;
  const std::string id = helper->Scorecard().GetScorecardID().GetAsString();
  const bool mine = IsInMyScorecards(node);
  TTreeNodeHelperScorecardList* branch = nullptr;
  if (mine && FrameTreeView->ShowsAllScorecards()) branch = FrameTreeView->AllScorecardsHelper();
  if (!mine && FrameTreeView->ShowsMyScorecards()) branch = FrameTreeView->MyScorecardsHelper();
  if (!branch) return;
  TTreeNode* list = branch->Node();
  // Only the direct children of the list are compared, and the loop stops at the first match
  // because the reload alters the tree.
  for (int i = 0; list && i < list->Count(); ++i)
    if (auto* twin = dynamic_cast<TTreeNodeHelperScorecard*>(TTreeViewHelper::NodeHelper(list->Item(i))))
      if (twin != helper && twin->Scorecard().GetScorecardID().GetAsString() == id) {
        ReloadScorecardNode(*twin);
        return;
      }
}

void TFrameSupplierPerformanceManagement::ManageSessions() {
  TTreeNodeHelperScorecard* helper = FrameTreeView->SelectedScorecardHelper();
  if (!helper) throw EQuarnelError(Text(SErrorNoScorecardSelected));
  TTreeNode* node = helper->Node();
  // The selection may be a session below the scorecard, and reloading deletes that node. Moving
  // the selection up to the scorecard first keeps it on a node that survives.
  FrameTreeView->Select(node);
  helper = FrameTreeView->SelectedScorecardHelper();
  // The window starts from the service's current data, not from what the tree last held.
  ReloadScorecardNode(*helper);
  TQVScorecard& scorecard = helper->Scorecard();
  auto window = CreateForm<TFormQVScorecardSessions>(nullptr, ScorecardRoles());
  // The window's copy is sent as it closes with OK: a refused save keeps the window open with the
  // edits, and the tree's scorecard takes them only once the service has.
  window->OnSave = [&] { UpdateDataObject(Session(), window->GetScorecard().GetSessions()); };
  if (!window->Execute(&scorecard, &InputMetricDefinitions(), false)) return;
  // The session nodes point into the list that the next line replaces, so they have to go first.
  helper->DeleteChildren();
  scorecard.GetSessions().SetXML(window->GetScorecard().GetSessions().GetXML());
  FrameTreeView->Select(node);
  // Fetches the scorecard once more, so the tree holds what the service stored and not merely the
  // window's copy; the other branch's entry follows.
  ReloadScorecardNode(*helper);
  ReloadTwinScorecardNode(node);
  TreeViewChange();
}

// Kept in the same member that ManageMetrics fills, so whichever runs first fetches the metrics
// and both then work on one collection.
TQVScorecardMetricDefinitions& TFrameSupplierPerformanceManagement::MetricDefinitions() {
  if (!FReportMetricDefinitions) {
    auto definitions = TQVDataObjectFactory::CreateObjectFromXML<TQVScorecardMetricDefinitions>(
        "<qn:scorecardmetricdefinitions xmlns:qn=\"quarnel-node-2.2\"/>", true);
    RequestDataObject(Session(), *definitions);
    FReportMetricDefinitions = std::move(definitions);
  }
  return *FReportMetricDefinitions;
}

// A null helper means a new scorecard. For an existing one its node is selected and reloaded
// first, so that the editor opens on current data and no child node is left pointing into the old.
void TFrameSupplierPerformanceManagement::EditScorecard(TTreeNodeHelperScorecard* helper) {
  TTreeNode* node = nullptr;
  if (helper) {
    node = helper->Node();
    FrameTreeView->Select(node);
    helper = FrameTreeView->SelectedScorecardHelper();
    ReloadScorecardNode(*helper);
  }
  // The editor receives these rules by reference. Declared before it, they are destroyed after it.
  std::unique_ptr<IScorecardRoleRules> rules = CreateConnectionScorecardRoleRules(Session());
  auto editor = CreateForm<TFormQVScorecardEditor>(nullptr, *rules, IsWithinChildSubdomain());
  if (!editor->Execute(helper ? &helper->Scorecard() : nullptr, &InputMetricDefinitions(), &MetricDefinitions())) return;
  if (helper) {
    // The editor has saved by now. The node is reselected because the reload removes anything
    // below it that could be selected.
    FrameTreeView->Select(node);
    ReloadScorecardNode(*helper);
    ReloadTwinScorecardNode(node);
    TreeViewChange();
    return;
  }
  // A new scorecard changes the dashboard's figures and lists: the dashboard comes again from the
  // service, and the new scorecard's node is selected in the branch that lists it.
  TQVScorecard& saved = editor->GetSavedScorecard();
  const std::string id = saved.GetScorecardID().GetAsString();
  // Whether the current user attends decides which branch is searched after the rebuild. ID and
  // attendance are read from the editor's saved copy, as the tree has no node for it yet.
  const bool attends = saved.HasAttendeeUser(Session().UserId());
  RequestDataObject(Session(), *FDashboard);
  FrameTreeView->Rebuild(*FDashboard);
  // If no branch lists the new scorecard, the selection stays as Rebuild left it.
  if (TTreeNode* found = FrameTreeView->FindScorecardNode(id, attends)) FrameTreeView->Select(found);
  TreeViewChange();
}

void TFrameSupplierPerformanceManagement::EmailAttendees() {
  TTreeNodeHelperScorecard* helper = FrameTreeView->SelectedScorecardHelper();
  if (!helper) throw EQuarnelError(Text(SErrorNoScorecardSelected));
  // The dashboard's lists carry scorecards without their attendees.
  if (!helper->IsReceived()) ReloadScorecardNode(*helper);
  TQVScorecard& scorecard = helper->Scorecard();
  // Roles may be null here when they could not be fetched.
  ExecuteSendEmailForm(ScorecardAttendeesEmail(scorecard, LiveScorecardAttendees(scorecard), ScorecardRoles()));
}

void TFrameSupplierPerformanceManagement::ManageTriggers() {
  TTreeNodeHelperScorecard* helper = FrameTreeView->SelectedScorecardHelper();
  if (!helper) throw EQuarnelError(Text(SErrorNoScorecardSelected));
  TQVScorecard& scorecard = helper->Scorecard();
  auto window = CreateForm<TFormQVScorecardTriggerManagement>(nullptr, ScorecardRoles());
  // Sent as the window closes: a failed send keeps it open with the edits.
  window->OnSave = [&] {
    // Closing without changes sends nothing.
    if (window->Changed()) SendScorecardTriggerLists(Session(), scorecard);
  };
  if (!window->Execute(scorecard)) return;
  TreeViewChange();
}

// The subdomain's metrics, shared with the reports window: what the administration changes
// the reports see.
void TFrameSupplierPerformanceManagement::ManageMetrics() {
  if (!FReportMetricDefinitions) {
    auto definitions = TQVDataObjectFactory::CreateObjectFromXML<TQVScorecardMetricDefinitions>(
        "<qn:scorecardmetricdefinitions xmlns:qn=\"quarnel-node-2.2\"/>", true);
    RequestDataObject(Session(), *definitions);
    FReportMetricDefinitions = std::move(definitions);
  }
  auto window = CreateForm<TFormQVScorecardMetricAdministration>();
  // Re-rendered whatever the window returns, since it works directly on the shared collection and
  // the page may show something it changed.
  window->Execute(FReportMetricDefinitions.get(), &InputMetricDefinitions());
  TreeViewChange();
}

void TFrameSupplierPerformanceManagement::EditSession(TQVScorecardSession& session) {
  // Completes the session from the service before the dialog opens. The dialog edits a copy, which
  // is taken over only after OK.
  RequestDataObject(Session(), session);
  auto dialog = CreateForm<TFormQVScorecardSessionProperties>();
  if (!dialog->Execute(&session)) return;
  session.SetXML(dialog->GetSession().GetXML());
  UpdateDataObject(Session(), session);
  // Reloading replaces the data the session reference may point into, so the session is not
  // touched from here on. The node is selected first because its children are deleted.
  if (TTreeNodeHelperScorecard* helper = FrameTreeView->SelectedScorecardHelper()) {
    TTreeNode* node = helper->Node();
    FrameTreeView->Select(node);
    ReloadScorecardNode(*helper);
    ReloadTwinScorecardNode(node);
  } else if (TTreeNodeHelperSPM* selected = FrameTreeView->SelectedHelper()) {
    // No scorecard is selected, as when the link was on a dashboard page, so only the selected
    // node's own data is fetched again.
    selected->Reload();
  }
  TreeViewChange();
}

void TFrameSupplierPerformanceManagement::ManageEvaluations(TQVScorecardSession* session, TQVScorecard* scorecard) {
  // The menu passes neither argument and the selection supplies both; a page link passes both,
  // already resolved.
  if (!session) {
    auto* node = dynamic_cast<TTreeNodeHelperSession*>(FrameTreeView->SelectedHelper());
    if (!node) throw EQuarnelError(Text(SErrorNoSessionSelected));
    session = &node->Session();
  }
  RequestDataObject(Session(), *session);
  if (!scorecard) {
    TTreeNodeHelperScorecard* helper = FrameTreeView->SelectedScorecardHelper();
    if (!helper) throw EQuarnelError(Text(SErrorNoScorecardSelected));
    scorecard = &helper->Scorecard();
  }
  auto manager = CreateForm<TFormQVScorecardEvaluationManager>(nullptr, ScorecardRoles());
  // The page is rendered again only when the manager reports true.
  if (manager->Execute(*session, *scorecard, &InputMetricDefinitions())) TreeViewChange();
}

// Finds the session a page link names. A selected scorecard takes precedence, and the link's
// scorecard ID is used only when none is selected. The returned reference points into the tree's
// data or into holder, so the caller must keep holder alive and finish with the session before
// reloading the node.
TQVScorecardSession& TFrameSupplierPerformanceManagement::ResolveLinkSession(TQVScorecard*& scorecard,
                                                                             std::unique_ptr<TQVScorecard>& holder) {
  const std::string scorecardId = Param("scorecardid");
  const std::string sessionId = Param("scorecardsessionid");
  if (TTreeNodeHelperScorecard* helper = FrameTreeView->SelectedScorecardHelper()) {
    scorecard = &helper->Scorecard();
  } else {
    holder = TQVDataObjectFactory::CreateObjectFromXML<TQVScorecard>(
        "<qn:scorecard xmlns:qn=\"quarnel-node-2.2\"/>", true);
    // An otherwise empty scorecard carrying just the ID serves as the request, and the answer
    // fills the same object.
    holder->GetScorecardID().SetAsString(scorecardId);
    RequestDataObject(Session(), *holder);
    scorecard = holder.get();
  }
  TQVScorecardSessionList& sessions = scorecard->GetSessions().GetItems();
  for (int i = 0; i < sessions.Count(); ++i)
    if (sessions.GetItem(i).GetScorecardSessionID().GetAsString() == sessionId) return sessions.GetItem(i);
  throw EQuarnelError(Text(SErrorSessionNotFound));
}

// Opens the current user's own evaluation of the linked session, for editing or for viewing. The
// user has to be among the scorecard's attendees.
void TFrameSupplierPerformanceManagement::OpenEvaluation(bool editable) {
  TQVScorecard* scorecard = nullptr;
  std::unique_ptr<TQVScorecard> holder;
  TQVScorecardSession& session = ResolveLinkSession(scorecard, holder);
  // Within a child subdomain the attendee lookup is not attempted, and the user gets the same
  // message as someone who is not an attendee.
  if (IsWithinChildSubdomain()) throw EQuarnelError(Text(SErrorAttendeeNotFound));
  TQVScorecardAttendee* attendee = scorecard->GetAttendees().FindByUserID(Session().UserId());
  if (!attendee) throw EQuarnelError(Text(SErrorAttendeeNotFound));
  // A request to edit falls back to viewing when CanEdit refuses; a view link passes false and
  // never asks.
  const bool mayEdit = editable && TFormQVScorecardEvaluationEditor::CanEdit(*scorecard, session, true, *attendee);
  auto editor = CreateForm<TFormQVScorecardEvaluationEditor>(nullptr, ScorecardRoles());
  if (!editor->Execute(*scorecard, session, mayEdit, &InputMetricDefinitions(), *attendee)) return;
  // The editor was given references into the scorecard, so it is destroyed before the reload below
  // replaces that data.
  editor.reset();
  if (TTreeNodeHelperSPM* selected = FrameTreeView->SelectedHelper()) {
    // A scorecard node has children pointing into its data and needs them deleted first; other
    // nodes reload directly.
    if (auto* scorecardNode = dynamic_cast<TTreeNodeHelperScorecard*>(selected))
      ReloadScorecardNode(*scorecardNode);
    else
      selected->Reload();
  }
  TreeViewChange();
}

void InstallSupplierPerformanceFrame() {
  // The shell creates the frame through this factory and its base type, so it needs no knowledge
  // of this class. It must be installed before the shell asks for the frame; the parent widget
  // owns the result.
  SetSupplierPerformanceFrameFactory([](QWidget* parent) -> TFrameQVSupplierPerformanceManagement* {
    return new TFrameSupplierPerformanceManagement(parent);
  });
}

void TFrameSupplierPerformanceManagement::OpenReports(TQVScorecard* scorecard, TQVScorecardSession* session) {
  // The menu passes no scorecard, so both come from the selection; a link brings its own pair and
  // skips the search. With a scorecard or list node selected and no session above it, session
  // stays null and the window opens for the scorecard alone.
  if (!scorecard) {
    TTreeNodeHelperScorecard* helper = FrameTreeView->SelectedScorecardHelper();
    if (!helper) throw EQuarnelError(Text("_CErrorNoScorecardSelectedForReporting|Please select a scorecard."));
    scorecard = &helper->Scorecard();
    // The session of the nearest session node at or above the selection.
    for (TTreeNode* node = FrameTreeView->TreeView->Selected(); node; node = node->Parent())
      if (auto* sessionHelper = dynamic_cast<TTreeNodeHelperSession*>(TTreeViewHelper::NodeHelper(node))) {
        session = &sessionHelper->Session();
        break;
      }
  }
  auto window = CreateForm<TFormQVScorecardReports>(nullptr, ScorecardRoles());
  window->ShowReports(*scorecard, &InputMetricDefinitions(), session, &MetricDefinitions());
}
