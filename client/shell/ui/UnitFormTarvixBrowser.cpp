/*
 * Drives the client's main window: it builds the widgets, connects them to the session and saves
 * the user's layout and options. Work comes in three stages: the constructor builds the widget
 * tree, FormCreate hooks the session, the browser and the application's events, and the first
 * FormShow loads the tree and settings and signs in. After that, session callbacks drive the
 * status bar, and mouse events drive a window that has no system frame. The globals for the
 * server, settings and connections file are shared with the rest of the client. Callbacks that
 * capture the window must be cleared before it goes, which the destructor does.
 */
#include "client/shell/ui/UnitFormTarvixBrowser.h"

#include "client/shell/UnitLiveEventCommandEntryPoints.h"
#include "client/shell/UnitLiveEventViewEntryPoint.h"
#include "client/shell/UnitQuarnelTLB.h"

#include <fstream>
#include <sstream>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QPainterPath>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QWindow>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

#include "GLOBAL/UnitMSXMLCache.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelConnections.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/shell/UnitQVFusionCharts.h"
#include "client/shell/UnitWebBrowserLinkExecutor.h"
#include "client/shell/ui/UnitGraphXMLReader.h"
#include "client/shell/ui/UnitFormNavigation.h"
#include "client/shell/ui/UnitFormPulseView.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitWebBrowserActionListAdapter.h"
#include "client/shell/ui/UnitModuleFrames.h"
#include "client/shell/ui/UnitShellQuarnelServerUI.h"
#include "platform/browser/qt/QtWebEngineBrowser.h"
#include "platform/com/ComObj.h"
#include "platform/os/Folders.h"
#include "platform/os/Versions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// FStatusLiteral holds one of these pointers and is compared with SStatusReady by address, so code
// that sets it must assign the constant itself and not a copy of its text.
const char* const SStatusReady = "_CStatusReady|Ready";
const char* const SStatusReceiving = "_CStatusReceiving|Receiving. . .";
const char* const SStatusSendingAndReceiving = "_CStatusSendingAndReceiving|Sending and Receiving. . .";
const char* const SSecuritySsl = "_CSecurityArray|128-bit SSL Encryption Security";
const char* const SSecurityNative = "_CSecurityArray|128-bit Native Encryption Security";
const char* const SErrorCannotCloseApplication =
    "_CErrorCannotCloseApplication|To close the application, please close the web browser.";
// SaveLayout writes this element and LoadLayout looks it up by the same name, so renaming it loses
// the layouts users have already saved.
const char* const SLayoutElement = "qn:formtarvixbrowser";
const char* const SCaptionSoundsEnabled = "_CCaptionSoundsEnabled|Sounds Enabled";
const char* const SHintSoundsEnabled = "_CHintSoundsEnabled|Double-click to disable sounds";
const char* const SCaptionSoundsDisabled = "_CCaptionSoundsDisabled|Sounds Disabled";
const char* const SHintSoundsDisabled = "_CHintSoundsDisabled|Double-click to enable sounds";

const TColor CFormColor = 0xB27E56;
const TColor CPageControlColor = 0xE4BEA1;

// The first element child of parent with the qualified name; nothing when there is none.
TXMLNode ChildElement(const TXMLNode& parent, const std::string& name) {
  // An empty parent gives an empty result, so LoadLayout and SaveConnections can pass
  // GSettingsDocument without testing it first.
  if (!parent) return {};
  for (TXMLNode child = parent.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && child.NodeName() == name) return child;
  return {};
}

constexpr int NavigationPanelMinimumHeight = 180;
// Until the user sets a width of their own, the tree's names and the panels' captions fit.
constexpr int LeftPanelsDefaultWidth = 260;

// The client takes its name from the panel: "PanelTreeView" gets a client called
// "PanelTreeViewClient". The client is set before the site takes the panel in.
TDockablePanel* MakePanel(TDockSite* site, const char* name, const char* caption, Qt::DockWidgetArea area) {
  auto* panel = new TDockablePanel(site, name, caption);
  auto* client = new TPanel(panel, std::string(name) + "Client");
  panel->SetClient(client);
  site->AddPanel(panel, area);
  return panel;
}

// Changes a single point of the node display: the extension object comes from
// CreateXformixExtensionObject. FormCreate creates the display with this window and binds it to
// the browser.
class TMainWindowNodeDisplay : public TQuarnelNodeDisplay {
public:
  using TQuarnelNodeDisplay::TQuarnelNodeDisplay;

protected:
  std::shared_ptr<IXSLExtensionObject> CreateExtensionObject() override { return CreateXformixExtensionObject(); }
};

}  // namespace

// Builds the window without reading the installation's files or touching the session; both wait
// for FormCreate.
TFormTarvixBrowser::TFormTarvixBrowser(QWidget* owner)
    : TQuarnelForm(owner), FFusionChartsInfo([]() -> std::unique_ptr<TQVDataObject> { return TQVFusionChartsInfo::Create(); }) {
  SetName("FormTarvixBrowser");
  SetBorderStyle(TFormBorderStyle::bsNone);
  SetPosition(TPosition::poDefault);
  SetCaption("Bidvane Desktop v");
  setMinimumSize(640, 480);
  BuildLayout();
  FLivePageReads.OnChange = [this](int state) {
    SafeCall(this, [this, state] {
      // A report that repeats the known state is dropped, so the commands are updated just when
      // the state differs from the last one seen.
      if (state == FLivePagePauseState) return;
      FLivePagePauseState = state;
      UpdateCommandStates();
    });
  };
}

// Cuts the links that lead back into the window while its members are still whole. A new callback
// that captures this and is stored in an object outliving these members needs a matching line
// here.
TFormTarvixBrowser::~TFormTarvixBrowser() {
  // The application's events keep coming while the widget tree goes.
  ApplicationEvents->OnMessage = {};
  // The browser outlives these members (it goes with the widget tree): no handler may reach them.
  FLinkExecutor.reset();
  WebBrowser->OnDocumentComplete = {};
  WebBrowser->OnDownloadBegin = {};
  WebBrowser->OnDownloadComplete = {};
  // The update handlers installed by BuildLayout capture this to build the command context and to
  // apply follow-ups, so they go before the members they read.
  for (TAction* action : ActionList->AllActions()) action->OnUpdate = {};
  // Nor may the live-event poller.
  if (const auto install = GetLiveEventCommandEntryPoints().InstallConnectionFailurePrompts) {
    // A set with nothing but the owner filled in replaces the earlier prompts and leaves no
    // callback into this window behind.
    TLiveEventFailureActions none;
    none.Owner = this;
    install(std::move(none));
  }
  // The session outlives the window: it must not call back into it.
  HookServerUI(false);
  if (GQuarnelServer) {
    GQuarnelServer->SetOnTransmittingData({});
    GQuarnelServer->SetOnTransmittedData({});
    GQuarnelServer->SetOnPasswordExpired({});
  }
  // The permission caches keep copies of the window's sessions, hooks and all.
  if (GQVPermissionsCache) GQVPermissionsCache->Clear();
  // The tree's deletion events must not reach a half-destroyed window.
  if (FrameQuarnelTreeView) {
    FrameQuarnelTreeView->OnUpdatingTreeNode = {};
    FrameQuarnelTreeView->OnUpdatedTreeNode = {};
    FrameQuarnelTreeView->OnTreeViewChange = {};
    FrameQuarnelTreeView->OnTreeViewChanging = {};
    FrameQuarnelTreeView->OnTreeViewDblClick = {};
    FrameQuarnelTreeView->OnTransmittingData = {};
    FrameQuarnelTreeView->OnTransmittedData = {};
    FrameQuarnelTreeView->OnNotice = {};
  }
}

// Installs or removes the callbacks the server UI uses to reach this window. The whole set is
// handed over in one call, so passing on as false sends empty hooks and thereby takes the earlier
// ones off.
void TFormTarvixBrowser::HookServerUI(bool on) {
  TShellQuarnelServerUI::TMainWindowHooks hooks;
  if (on) {
    hooks.CurrentConnectionNode = [this] {
      TNavigationNode* node = SelectedConnectionNode();
      return node ? node->Element() : TXMLNode();
    };
    // Puts a changed connection element behind the selected connection node. Nothing happens when
    // no connection is selected or the element is empty.
    hooks.ConnectionNodeChanged = [this](const TXMLNode& connection) {
      TNavigationNode* node = SelectedConnectionNode();
      if (!node || !connection) return;
      // A fresh tree-node id marks the element as the node's again.
      const std::string id = NewGuidString();
      // The node and the element must carry the same id, so one new value is written to both;
      // setting it on just one side would break the match.
      node->Data().SetXmlNode(connection);
      node->Data().SetTreeNodeId(id);
      connection.SetAttribute("treenodeid", id);
    };
    hooks.SaveConnections = [this] { SaveConnections(); };
    hooks.CloseMainWindow = [this] { Close(); };
  }
  ShellQuarnelServerUI().SetMainWindowHooks(std::move(hooks));
}

// Runs once, from the constructor. The order counts: the dock site must exist before its tool bars
// and panels, and the action lists must be filled before the menus are built and the commands
// bound, since those steps take their actions from them.
void TFormTarvixBrowser::BuildLayout() {
  ActionList = new TActionList(this, "ActionList");
  ActionListWebBrowser = new TActionList(this, "ActionListWebBrowser");
  ApplicationEvents = new TApplicationEvents(this);
  ApplicationEvents->setObjectName("ApplicationEvents");

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(FBorderWidth, FBorderWidth, FBorderWidth, FBorderWidth);
  PageControl = new TPageControl(this, "PageControl");
  layout->addWidget(PageControl);
  TabsheetSourcing = new TTabSheet(PageControl, "TabsheetSourcing", "   Sourcing   ");
  TabsheetSupplierManagement =
      new TTabSheet(PageControl, "TabsheetSupplierManagement", "   Supplier Information Management   ");
  TabsheetContractManagement =
      new TTabSheet(PageControl, "TabsheetContractManagement", "   Contract Management   ");
  TabsheetSupplierPerformanceManagement = new TTabSheet(
      PageControl, "TabsheetSupplierPerformanceManagement", "  Supplier Performance Management    ");
  TabsheetLumivax = new TTabSheet(PageControl, "TabsheetLumivax", "   Analytics   ");
  PageControl->SetActivePage(TabsheetSourcing);
  PageControl->OnChange = [this](QObject*) { PageControlChange(); };
  // The empty strip beside the tabs can belong to the page control or to its tab bar, so both are
  // watched; eventFilter turns presses there into moving the window.
  PageControl->installEventFilter(this);
  PageControl->TabBar()->installEventFilter(this);

  auto* sourcingLayout = new QVBoxLayout(TabsheetSourcing);
  sourcingLayout->setContentsMargins(0, 0, 0, 0);
  DockSite = new TDockSite(TabsheetSourcing, "DockSite");
  sourcingLayout->addWidget(DockSite);

  Toolbar = new TToolBar(DockSite, "Toolbar", "Toolbar");
  ToolbarEvent = new TToolBar(DockSite, "ToolbarEvent", "Project");
  ToolbarLiveEvent = new TToolBar(DockSite, "ToolbarLiveEvent", "Live Event");
  ToolbarMainMenu = new TToolBar(DockSite, "ToolbarMainMenu", "Main Menu");
  ComboBoxLanguage = new TComboBox(Toolbar, "ComboBoxLanguage");
  // A list of the installed languages: nothing to type.
  ComboBoxLanguage->SetStyle(TComboBoxStyle::csDropDownList);
  Toolbar->addWidget(ComboBoxLanguage);
  auto* labelProject = new QLabel("Project:", ToolbarEvent);
  labelProject->setObjectName("LabelProject");
  ToolbarEvent->addWidget(labelProject);
  auto* labelLiveEvent = new QLabel("Live Event:", ToolbarLiveEvent);
  labelLiveEvent->setObjectName("LabelLiveEvent");
  ToolbarLiveEvent->addWidget(labelLiveEvent);
  const char* const menus[][2] = {{"MainMenuItemFile", "&File"},     {"MainMenuItemAdministration", "Administration"},
                                  {"MainMenuItemAction", "&Action"}, {"MainMenuItemView", "&View"},
                                  {"MainMenuItemUser", "&User"},     {"MainMenuItemHelp", "&Help"}};
  for (const auto& menu : menus) ToolbarMainMenu->AddItem(new TMenuItem(this, menu[0], menu[1]));
  DockSite->AddToolBar(ToolbarMainMenu);
  DockSite->AddToolBar(Toolbar);
  DockSite->AddToolBar(ToolbarEvent);
  DockSite->AddToolBar(ToolbarLiveEvent);

  PanelWebBrowser = new TPanel(DockSite, "PanelWebBrowser");
  auto* browserLayout = new QVBoxLayout(PanelWebBrowser);
  browserLayout->setContentsMargins(0, 0, 0, 0);
  WebBrowser = new QtWebEngineBrowser(PanelWebBrowser);
  WebBrowser->setObjectName("WebBrowser");
  browserLayout->addWidget(WebBrowser);
  DockSite->SetClient(PanelWebBrowser);

  // The tree, navigation and heartbeat frames join these panels when they are built.
  PanelTreeView = MakePanel(DockSite, "PanelTreeView", "Connections and Projects", Qt::LeftDockWidgetArea);
  PanelNavigation = MakePanel(DockSite, "PanelNavigation", "Navigation", Qt::LeftDockWidgetArea);
  PanelPulseView = MakePanel(DockSite, "PanelPulseView", "Heartbeat View", Qt::LeftDockWidgetArea);
  PanelItemBidView = MakePanel(DockSite, "PanelItemBidView", "ItemBids", Qt::RightDockWidgetArea);
  PanelEventSearch = MakePanel(DockSite, "PanelEventSearch", "Project Search", Qt::RightDockWidgetArea);
  QWidget* treeClient = PanelTreeView->widget();
  FrameQuarnelTreeView = new TFrameQuarnelTreeView(treeClient, *this);
  FrameQuarnelTreeView->setObjectName("FrameQuarnelTreeView");
  auto* treeLayout = new QVBoxLayout(treeClient);
  treeLayout->setContentsMargins(0, 0, 0, 0);
  treeLayout->addWidget(FrameQuarnelTreeView);
  // The navigation's links need some lines of their own below the tree.
  PanelNavigation->widget()->setMinimumHeight(NavigationPanelMinimumHeight);
  // These three panels start hidden. The saved layout covers the visibility of the tree and
  // navigation panels alone, so LoadLayout does not bring these back.
  PanelPulseView->hide();
  PanelItemBidView->hide();
  PanelEventSearch->hide();
  // This width stands until LoadLayout finds a positive saved one.
  DockSite->SetDockedWidth({PanelTreeView, PanelNavigation, PanelPulseView}, LeftPanelsDefaultWidth);

  StatusBar = new QStatusBar(DockSite);
  StatusBar->setObjectName("StatusBar");
  // Panel 0 shows the transfer status or a notice and stretches over the spare width, panel 1
  // shows the kind of encryption, and panel 2 shows the sounds setting and switches it.
  for (int i = 0; i < 3; ++i) {
    StatusPanels[i] = new QLabel(StatusBar);
    StatusPanels[i]->setObjectName(QString("StatusPanel%1").arg(i));
    StatusBar->addWidget(StatusPanels[i], i == 0 ? 1 : 0);
  }
  StatusPanels[2]->setToolTip("Double-click to enable sounds");
  // QLabel has no double-click signal, so the window watches the label's events and handles the
  // double click in eventFilter.
  StatusPanels[2]->installEventFilter(this);
  DockSite->setStatusBar(StatusBar);

  ToolbarSystem = new TToolBar(this, "ToolbarSystem");
  ButtonSystemMinimize = new TMenuItem(this, "ButtonSystemMinimize", "Minimize");
  ButtonSystemRestore = new TMenuItem(this, "ButtonSystemRestore", "Restore");
  ButtonSystemMaximize = new TMenuItem(this, "ButtonSystemMaximize", "Maximize");
  ButtonSystemClose = new TMenuItem(this, "ButtonSystemClose", "Close");
  ButtonSystemMinimize->OnClick = [this](TMenuItem*) { ButtonSystemMinimizeClick(); };
  ButtonSystemRestore->OnClick = [this](TMenuItem*) { ButtonSystemRestoreClick(); };
  ButtonSystemMaximize->OnClick = [this](TMenuItem*) { ButtonSystemMaximizeClick(); };
  ButtonSystemClose->OnClick = [this](TMenuItem*) { ButtonSystemCloseClick(); };
  for (TMenuItem* button : {ButtonSystemMinimize, ButtonSystemRestore, ButtonSystemMaximize, ButtonSystemClose})
    ToolbarSystem->AddItem(button);
  // The buttons end the tab row, so the tabs never run under them.
  PageControl->SetCornerWidget(ToolbarSystem);

  CreateMainWindowActions(*ActionList, *ActionListWebBrowser, nullptr);
  // The menu builder takes its targets from the window and its commands from ActionList, so it has
  // to follow both the tool bar items and CreateMainWindowActions.
  Menus = BuildMainWindowMenus(FindMainWindowMenuTargets(this), *ActionList, this);
  FrameQuarnelTreeView->SetPopupMenu(Menus.PopupMenuTreeView);
  FServices = std::make_unique<TTarvixBrowserServices>(*this);
  BindWindowCommands();
  InstallCommandUpdateHandlers(
      *ActionList, [this] { return CommandContext(false); }, &Menus,
      [this](const TAppliedCommandStates& applied) { ApplyFollowUps(applied); });
}

// The panels' frames read their forms from the installation, which FormCreate may expect.
void TFormTarvixBrowser::CreatePanelFrames() {
  // Gives the panel's widget a layout without margins so that the frame fills it. A widget accepts
  // a single layout, so a panel must be filled once; PanelTreeView already got its layout in
  // BuildLayout.
  const auto fill = [](TDockablePanel* panel, QWidget* frame) {
    auto* layout = new QVBoxLayout(panel->widget());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
  };
  FrameNavigation = new TFrameNavigation(PanelNavigation->widget());
  FrameNavigation->setObjectName("FrameNavigation");
  FrameNavigation->BindNavigationActions(ActionList);
  fill(PanelNavigation, FrameNavigation);
  FramePulseView = new TFramePulseView(PanelPulseView->widget());
  FramePulseView->setObjectName("FramePulseView");
  fill(PanelPulseView, FramePulseView);
  FrameEventSearch = new TFrameEventSearch(PanelEventSearch->widget(), this);
  FrameEventSearch->setObjectName("FrameEventSearch");
  fill(PanelEventSearch, FrameEventSearch);
}

// Connects the finished window to the session and the application, then opens the start page. The
// members set up here are used by the handlers of later events, so the hooks come before the first
// navigation.
void TFormTarvixBrowser::FormCreate() {
  SetColor(CFormColor);
  PageControl->SetColor(CPageControlColor);
  // Must be false before MaximizeToWorkArea at the end of this method, which returns at once when
  // the flag is set.
  FMaximized = false;
  // Set before the session is told the version below and before UpdateCaption shows it.
  GVersion = GetFileVersion(GetApplicationFileName());
  FClosing = false;
  GAdministratorView = false;
  GWithinListedSubdomain = false;
  HookTreeEvents();
  HookLiveEvent();
  if (GQuarnelServer) {
    GQuarnelServer->SetVersion(GVersion);
    GQuarnelServer->SetOnTransmittingData([this](void*, const std::string& data) { QuarnelServerTransmittingData(data); });
    GQuarnelServer->SetOnTransmittedData([this](void*, const std::string&) { QuarnelServerTransmittedData(); });
    GQuarnelServer->SetOnPasswordExpired(
        [this](TQuarnelServer& session, bool& result) { PromptPasswordExpired(session, result); });
  }
  HookServerUI(true);
  ApplicationEvents->OnMessage = [this](QObject* receiver, QEvent* event, bool& handled) {
    ApplicationEventsMessage(receiver, event, handled);
  };
  ClearProjectSchemaCache();
  CreatePanelFrames();
  // The display's handlers go on the browser first: the link executor chains itself in front.
  FNodeDisplay = std::make_unique<TMainWindowNodeDisplay>(*this);
  FNodeDisplay->BindBrowser(*WebBrowser);
  // The executor receives a raw pointer to this target, so the target has to live at least as
  // long; the destructor resets the executor before the members are destroyed.
  FLinkTarget = std::make_unique<TActionListLinkTarget>(ActionListWebBrowser);
  FLinkExecutor = std::make_unique<TWebBrowserLinkExecutor>(WebBrowser, FLinkTarget.get());
  FServices->BuildLanguageMenu();
  ComboBoxLanguage->OnChange = [this](TComboBox* combo) {
    FServices->ComboBoxLanguageChange(combo->Text());
  };
  UpdateCommandStates();
  SetStatusReady();
  // The browser serves the pages' files (style sheets, pictures) from the web root, and the
  // pictures of the charts the views draw.
  WebBrowser->SetWebRootFolder(GWebRootFolder);
  if (!GApplicationDataFolder.empty()) WebBrowser->AddServedFolder(GraphImagesFolder(GApplicationDataFolder));
  // The file name is appended directly, so GWebRootFolder has to end with a separator. Without a
  // blank.html in that folder the browser opens about:blank instead.
  const std::string blank = GWebRootFolder + "blank.html";
  WebBrowser->Navigate(QFile::exists(QString::fromStdString(blank)) ? blank : std::string("about:blank"));
  MaximizeToWorkArea();
}

// A window can be shown many times, but the view is initialized on the first show. The flag is set
// before the call because signing in can run the event loop, and a show arriving meanwhile must
// not start it all again.
void TFormTarvixBrowser::FormShow() {
  if (FShown) return;
  FShown = true;
  InitializeView();
}

void TFormTarvixBrowser::InitializeView() {
  UpdateCaption();
  FrameQuarnelTreeView->InitializeTree();
  // The saved layout and options (read with the tree) before signing in: that waits on the
  // service and may ask for a password, the window showing meanwhile, and the connections file
  // it saves keeps them.
  LoadUserOptions();
  LoadLayout();
  AutoConnect();
  // Read after AutoConnect, so the panel reflects the session as the sign-in left it.
  UpdateSecurityStatus();
}

void TFormTarvixBrowser::QuarnelServerTransmittingData(const std::string& data) {
  // The size of the outgoing data picks the text: a request of 1024 bytes or less counts as mainly
  // receiving, while 1025 bytes already shows the sending and receiving text.
  FStatusLiteral = data.size() <= 1024 ? SStatusReceiving : SStatusSendingAndReceiving;
  StatusPanels[0]->setText(QString::fromStdString(" " + TranslatedText(FStatusLiteral)));
  // The status shows while the request runs; a key or click taken here would pick another node
  // inside this request's operation (refused while the tree loads, or answered with the commands
  // of the node being left).
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFormTarvixBrowser::QuarnelServerTransmittedData() {
  // While the counter shows requests still running, the transfer text stays. With two in progress,
  // the end of the first leaves the count at 1 and returns here; the second brings it to 0 and
  // restores the ready text.
  if (RequestsInProgress.load() != 0) return;
  SetStatusReady();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// With no server object the panel is emptied. The native kind gets its own text, and every other
// kind is shown as SSL.
void TFormTarvixBrowser::UpdateSecurityStatus() {
  std::string text;
  if (GQuarnelServer)
    text = TranslatedText(GQuarnelServer->EncryptionKind() == QuarnelEncryptionNative ? SSecurityNative : SSecuritySsl);
  StatusPanels[1]->setText(QString::fromStdString(text));
}

// Picks the branch and revision out of the version file's lines and ignores the other lines.
// "Branch: main" and "Revision: 4711" give " [main - r4711] ". Both values are needed: if either
// is absent or empty, the result is empty. If a line is repeated, the last one counts.
std::string TFormTarvixBrowser::BuildSuffix(const std::string& versionText) {
  std::string branch;
  std::string revision;
  std::istringstream lines(versionText);
  std::string line;
  while (std::getline(lines, line)) {
    // The file is read in binary mode, so Windows line ends leave a carriage return here that
    // would otherwise end up in the caption.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The prefix with its space is 8 characters long, and "Revision: " below is 10; substr must
    // skip exactly that many.
    if (line.rfind("Branch: ", 0) == 0) branch = line.substr(8);
    else if (line.rfind("Revision: ", 0) == 0) revision = line.substr(10);
  }
  if (branch.empty() || revision.empty()) return {};
  return Format(" [%s - r%s] ", {branch, revision});
}

// Reads version.txt anew on each call, including after a change of language. A missing file is no
// error: the caption then has no branch and revision part.
void TFormTarvixBrowser::UpdateCaption() {
  std::string suffix;
  std::ifstream file(GApplicationFolder + "version.txt", std::ios::binary);
  if (file) {
    std::ostringstream text;
    text << file.rdbuf();
    suffix = BuildSuffix(text.str());
  }
  SetCaption(Format("%s %s %s (%s)", {GetApplicationTitle(), GVersion, suffix, GLocalUserName}));
}

void TFormTarvixBrowser::LoadUserOptions() {
  if (GUserSettings && GSettingsDocument) GUserSettings->LoadFromXml(GSettingsDocument);
  // Shows the loaded value without saving. A save at this point would pass through SaveLayout
  // while the panels still have their default layout, before LoadLayout has read the user's.
  SetSoundsEnabled(GUserSettings && GUserSettings->Sounds() != 0, false);
}

// Applies the saved panel visibility and width. Just the text "0" hides a panel, so with no saved
// layout both panels are shown.
void TFormTarvixBrowser::LoadLayout() {
  const TXMLNode layout = ChildElement(GSettingsDocument, SLayoutElement);
  const auto attribute = [&](const char* name) { return layout ? layout.GetAttribute(name) : std::string(); };
  PanelTreeView->setVisible(attribute("connectionsvisible") != "0");
  PanelNavigation->setVisible(attribute("navigationvisible") != "0");
  // A missing or unreadable width becomes -1 and, like 0, is ignored, which leaves the default
  // from BuildLayout. A saved "312" sets the left panels to 312.
  const int width = StrToIntDef(attribute("leftwidth"), -1);
  if (width > 0) DockSite->SetDockedWidth({PanelTreeView, PanelNavigation, PanelPulseView}, width);
}

void TFormTarvixBrowser::SaveLayout(const TXMLNode& settingsRoot) const {
  TXMLNode layout = ChildElement(settingsRoot, SLayoutElement);
  // An existing element is reused, so repeated saves update one layout entry and do not pile up
  // new ones.
  if (!layout) layout = settingsRoot.OwnerDocument().AppendNewElement(settingsRoot, SLayoutElement, "quarnel-node-2.2");
  // The panels' own flags: a window closed before it was shown keeps its layout.
  layout.SetAttribute("connectionsvisible", PanelTreeView->isHidden() ? "0" : "1");
  layout.SetAttribute("navigationvisible", PanelNavigation->isHidden() ? "0" : "1");
  layout.SetAttribute("leftwidth", IntToStr(DockSite->DockedWidth(PanelTreeView)));
}

// Writes the connections, the user's settings and the window layout together, so a change to any
// of them goes through here.
void TFormTarvixBrowser::SaveConnections() {
  TNavigationNode* root = TreeRoot();
  // The tree's root element is preferred because it is what the user works on. When there is no
  // tree yet, the connections in the settings document take its place, so an early save does not
  // lose them.
  const TXMLNode connections =
      root && root->Element() ? root->Element() : ChildElement(GSettingsDocument, QuarnelConnectionsElement);
  const TXMLNode document = BuildConnectionsDocument(connections, GUserSettings.get(),
                                                     [this](const TXMLNode& settings) { SaveLayout(settings); });
  if (GConnectionsFile.empty()) return;
  WriteConnectionsFile(document, GConnectionsFile);
}

// Refuses to close while automation objects are still counted and tells the user to close the web
// browser first. Otherwise canClose keeps the value the caller gave it.
void TFormTarvixBrowser::FormCloseQuery(bool& canClose) {
  if (GetAutomationObjectCount() != 0) {
    canClose = false;
    MessageDlg(TranslatedText(SErrorCannotCloseApplication), TMsgDlgType::mtInformation,
               TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
}

// Live event work stops before anything is saved. The saves belong here and not in the destructor,
// because SaveConnections reads the tree and the panels, which still exist at this point.
void TFormTarvixBrowser::FormClose(TCloseAction& action) {
  (void)action;
  StopLiveEvent();
  if (FLiveEventView) FLiveEventView->CloseWindows();
  FClosing = true;
  SaveContractManagementSettings();
  SaveConnections();
}

void TFormTarvixBrowser::SetStatusReady() {
  FStatusLiteral = SStatusReady;
  // A pending notice takes the place of the ready text, so it comes back after a transfer has
  // overwritten the panel.
  StatusPanels[0]->setText(QString::fromStdString(FStatusNotice.empty() ? TranslatedText(SStatusReady) : FStatusNotice));
}

void TFormTarvixBrowser::ShowStatusNotice(const std::string& text) {
  // Seen from the application's first event on, so that the user's next click or key ends it.
  if (FStatusNotice.empty()) QCoreApplication::instance()->installEventFilter(this);
  FStatusNotice = text;
  // During a transfer the notice is just stored; SetStatusReady shows it once the transfer is
  // over.
  if (FStatusLiteral == SStatusReady) SetStatusReady();
}

// ---- Language and sounds -------------------------------------------------------------------------

void TFormTarvixBrowser::Translate() {
  TQuarnelForm::Translate();
  UpdateCaption();
  UpdateSecurityStatus();
  // A null literal means that no status has been set yet and is treated as ready.
  if (FStatusLiteral == SStatusReady || !FStatusLiteral)
    SetStatusReady();
  else
    StatusPanels[0]->setText(QString::fromStdString(" " + TranslatedText(FStatusLiteral)));
  // Forced, because the pause command's tag is the same in the new language and an unforced call
  // would leave the old caption.
  UpdatePauseCaption(true);
  SetSoundsEnabled(GUserSettings && GUserSettings->Sounds() != 0, false);
  // Views take the new language's style sheets.
  if (GMSXMLCache) GMSXMLCache->ClearTemplates();
  if (FrameQuarnelTreeView) FrameQuarnelTreeView->Translate();
  if (FrameNavigation) FrameNavigation->Translate();
  if (FrameEventSearch) FrameEventSearch->Translate();
  // Draws the current page again in the new language. It has to follow ClearTemplates, or the view
  // could be built from the style sheets cached for the old language.
  ShowSelectedNode();
  if (FramePulseView) FramePulseView->Translate();
}

// Copies the computed state of the pause command to its action. The action's tag records which
// state it shows, so an unforced call returns when the tag already matches; a state without a tag
// counts as 0.
void TFormTarvixBrowser::UpdatePauseCaption(bool force) {
  TAction* action = ActionList->FindAction("ActionPauseEvent", true);
  const auto found = FCommandStates.Actions.find("ActionPauseEvent");
  if (!action || found == FCommandStates.Actions.end()) return;
  const TCommandState& state = found->second;
  const int tag = state.Tag ? *state.Tag : 0;
  if (!force && action->Tag() == tag) return;
  // The global function is named explicitly because the member Translate hides it here. A caption,
  // hint or image that the state lacks leaves the action's own value in place.
  if (state.Caption) action->SetCaption(::Translate(CommandRulesTextNamespace, *state.Caption));
  if (state.Hint) action->SetHint(::Translate(CommandRulesTextNamespace, *state.Hint));
  if (state.ImageIndex) action->SetImageIndex(*state.ImageIndex);
  action->SetTag(tag);
}

// Sets the option and refreshes the panel's text and tool tip together. Callers that merely show a
// loaded or translated value pass save as false, which avoids writing the connections file; the
// user's own switch passes true.
void TFormTarvixBrowser::SetSoundsEnabled(bool enabled, bool save) {
  if (GUserSettings) GUserSettings->SetSounds(enabled ? 1 : 0);
  StatusPanels[2]->setText(QString::fromStdString(TranslatedText(enabled ? SCaptionSoundsEnabled : SCaptionSoundsDisabled)));
  StatusPanels[2]->setToolTip(QString::fromStdString(TranslatedText(enabled ? SHintSoundsEnabled : SHintSoundsDisabled)));
  if (save) SaveConnections();
}

void TFormTarvixBrowser::StatusBarPanels2DblClick() {
  SetSoundsEnabled(!(GUserSettings && GUserSettings->Sounds() != 0), true);
}

// Takes right clicks, context menus and F5 away from the browser while the selected node shows a
// dashboard, and turns F5 into the refresh command. Other events and other widgets pass through
// untouched.
void TFormTarvixBrowser::ApplicationEventsMessage(QObject* receiver, QEvent* event, bool& handled) {
  const QEvent::Type type = event->type();
  // The type is tested before the cast, since the event is a mouse event for these types alone.
  const bool rightButton = (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) &&
                           static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
  const bool f5 = type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F5;
  if (!rightButton && !f5 && type != QEvent::ContextMenu) return;
  auto* widget = qobject_cast<QWidget*>(receiver);
  // The browser's input can arrive at a widget nested inside it, so its descendants count as well
  // as the browser itself.
  if (!widget || !WebBrowser || !(widget == WebBrowser || WebBrowser->isAncestorOf(widget))) return;
  if (!FrameQuarnelTreeView || !FrameQuarnelTreeView->ShowsDashboard(SelectedNode())) return;
  handled = true;
  if (f5) ExecuteAction("ActionRefresh");
}

// Without a system frame the window does its own maximizing and fills the screen's available area,
// which leaves out task bars. The early return matters: a second call would store the maximized
// bounds as the normal ones, and restoring would then change nothing.
void TFormTarvixBrowser::MaximizeToWorkArea() {
  if (FMaximized) return;
  FNormalBounds = geometry();
  // Set before the geometry changes, because the resize event leads to FormResize, which reads the
  // flag to choose border and mask.
  FMaximized = true;
  QScreen* screen = this->screen();
  if (screen) setGeometry(screen->availableGeometry());
  ButtonSystemRestore->SetVisible(true);
  ButtonSystemMaximize->SetVisible(false);
}

void TFormTarvixBrowser::RestoreNormalBounds() {
  // Cleared before the geometry changes for the same reason: FormResize must already see a normal
  // window to bring back the border and the rounded corners.
  FMaximized = false;
  setGeometry(FNormalBounds);
  ButtonSystemRestore->SetVisible(false);
  ButtonSystemMaximize->SetVisible(true);
}

void TFormTarvixBrowser::ButtonSystemMinimizeClick() { showMinimized(); }

void TFormTarvixBrowser::ButtonSystemRestoreClick() { RestoreNormalBounds(); }

void TFormTarvixBrowser::ButtonSystemMaximizeClick() { MaximizeToWorkArea(); }

void TFormTarvixBrowser::ButtonSystemCloseClick() { Close(); }

void TFormTarvixBrowser::PageControlDblClick() { FMaximized ? RestoreNormalBounds() : MaximizeToWorkArea(); }

void TFormTarvixBrowser::ClearProjectSchemaCache() { FProjectSchemaCache.Clear(); }

void TFormTarvixBrowser::resizeEvent(QResizeEvent* event) {
  TQuarnelForm::resizeEvent(event);
  FormResize();
}

// Fits the border and the outline to the window's state. A normal window keeps a strip of 3 pixels
// that mousePressEvent uses for resizing; a maximized one has none.
void TFormTarvixBrowser::FormResize() {
  FBorderWidth = FMaximized ? 0 : 3;
  layout()->setContentsMargins(FBorderWidth, FBorderWidth, FBorderWidth, FBorderWidth);
  if (FMaximized) {
    // A mask left from the normal size would cut the larger window down to the old outline.
    clearMask();
  } else {
    QPainterPath path;
    // The mask is a fixed region in pixels, so it has to be rebuilt for each new size.
    path.addRoundedRect(QRectF(0, 0, width(), height()), 6, 6);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
  }
}

// Tells which edge or corner a point lies on, with 0 for the inside. In a window 800 by 600 with a
// border of 3, x = 2 and y = 300 give 10, and x = 797 at the same height gives 11, as both limits
// are inclusive. The point (2, 2) gives 13.
int TFormTarvixBrowser::FrameHitTest(int x, int y, int width, int height, int border) {
  const int left = border;
  const int top = border;
  const int right = width - border;
  const int bottom = height - border;
  const bool outLeft = x <= left;
  const bool outRight = x >= right;
  const bool outTop = y <= top;
  const bool outBottom = y >= bottom;
  // Corners come first, since a corner point also passes the tests for its two single edges below.
  if (outTop && outLeft) return 13;      // HTTOPLEFT
  if (outBottom && outLeft) return 16;   // HTBOTTOMLEFT
  if (outTop && outRight) return 14;     // HTTOPRIGHT
  if (outBottom && outRight) return 17;  // HTBOTTOMRIGHT
  if (outLeft) return 10;                // HTLEFT
  if (outRight) return 11;               // HTRIGHT
  if (outTop) return 12;                 // HTTOP
  if (outBottom) return 15;              // HTBOTTOM
  return 0;
}

void TFormTarvixBrowser::mousePressEvent(QMouseEvent* event) {
  // Without a system frame the border strip resizes the window.
  if (event->button() == Qt::LeftButton && !FMaximized && FBorderWidth > 0 && windowHandle()) {
    const QPoint point = event->position().toPoint();
    Qt::Edges edges;
    switch (FrameHitTest(point.x(), point.y(), width(), height(), FBorderWidth)) {
      case 13: edges = Qt::TopEdge | Qt::LeftEdge; break;
      case 16: edges = Qt::BottomEdge | Qt::LeftEdge; break;
      case 14: edges = Qt::TopEdge | Qt::RightEdge; break;
      case 17: edges = Qt::BottomEdge | Qt::RightEdge; break;
      case 10: edges = Qt::LeftEdge; break;
      case 11: edges = Qt::RightEdge; break;
      case 12: edges = Qt::TopEdge; break;
      case 15: edges = Qt::BottomEdge; break;
      default: break;
    }
    // No edge is set for a point inside the strip's limits, and the platform may decline the
    // resize; in both cases the press goes on to the base class.
    if (edges && windowHandle()->startSystemResize(edges)) {
      event->accept();
      return;
    }
  }
  TQuarnelForm::mousePressEvent(event);
}

bool TFormTarvixBrowser::eventFilter(QObject* watched, QEvent* event) {
  if (!FStatusNotice.empty() && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)) {
    // The first press or key anywhere ends the notice and takes the filter off the application
    // again. The event is not consumed, so the click or key still does its normal work.
    FStatusNotice.clear();
    QCoreApplication::instance()->removeEventFilter(this);
    if (FStatusLiteral == SStatusReady) SetStatusReady();
  }
  if (watched == StatusPanels[2] && event->type() == QEvent::MouseButtonDblClick) {
    SafeCall(this, [this] { StatusBarPanels2DblClick(); });
    return true;
  }
  // The page control's empty strip is the title bar: a press drags the window, a double click
  // toggles between the work area and the normal bounds.
  if ((watched == PageControl || watched == PageControl->TabBar()) &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // The position is relative to the watched widget, so it is compared with the tabs just when
    // that widget is the tab bar. tabAt returns -1 beside the tabs.
    const bool onTab = watched == PageControl->TabBar() &&
                       PageControl->TabBar()->tabAt(mouse->position().toPoint()) >= 0;
    if (event->type() == QEvent::MouseButtonDblClick) {
      SafeCall(this, [this] { PageControlDblClick(); });
      return true;
    }
    // A press on a tab is passed on so that it can change the page, and a maximized window is not
    // moved.
    if (mouse->button() == Qt::LeftButton && !FMaximized && !onTab && windowHandle()) {
      windowHandle()->startSystemMove();
      return true;
    }
  }
  return TQuarnelForm::eventFilter(watched, event);
}
