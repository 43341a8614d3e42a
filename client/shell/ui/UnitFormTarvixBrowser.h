#pragma once
// The main window: module tabs, menus and tool bars, the docked panels around the central
// browser, the status bar, the drawn title bar, the panel layout kept in the settings document
// and the saving of the connections when it closes. It is the navigation tree's host and holds
// the connection services the commands use. It binds the window commands, keeps the commands' states
// in step with the selection, shows the selected node's page through the node display and holds
// the navigation, heartbeat and project search panels.

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "client/shell/UnitLiveEventCommandEntryPoints.h"
#include "client/shell/UnitQuarnelCommandRules.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "client/shell/UnitQuarnelWindowRoutines.h"
#include "client/shell/ui/UnitFormEventSearch.h"
#include "client/shell/ui/UnitQuarnelNodeDisplay.h"
#include "client/shell/ui/UnitTarvixBrowserActions.h"
#include "client/shell/ui/UnitTarvixBrowserServices.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class QLabel;
class QTimer;
class QStatusBar;
class QtWebEngineBrowser;
class TAction;
class TActionList;
class TApplicationEvents;
class TComboBox;
class TActionListLinkTarget;
class TFrameNavigation;
class TFramePulseView;
class TFrameItemBidView;
class TFrameQuarnelTreeView;
class TWebBrowserLinkExecutor;
class TFrameQVContractManagement;
class TFrameQVSupplierPerformanceManagement;
class TFrameQVSupplierManagement;
class TFrameQVLumivax;
class TQuarnelServer;
class TDockablePanel;
class TDockSite;
class TMenuItem;
class TPageControl;
class TPanel;
class TTabSheet;
class TToolBar;
class ILiveEventView;
class ILiveEventViewHost;

// What the live-event view plugs in once it exists; each may be empty.
struct TTarvixBrowserHooks {
  std::function<void()> StopLiveEvent;
  std::function<void()> ClearItemBids;
  std::function<void()> FreeBidDialogs;
};

class TFormTarvixBrowser : public TQuarnelForm,
                           public INavigationTreeHost,
                           public INodeDisplayHost,
                           public IWindowRoutinesHost,
                           public ITarvixBrowserServicesHost,
                           public IEventSearchHost {
  Q_OBJECT

public:
  explicit TFormTarvixBrowser(QWidget* owner = nullptr);
  ~TFormTarvixBrowser() override;

  TFrameQuarnelTreeView* FrameQuarnelTreeView = nullptr;
  TFrameNavigation* FrameNavigation = nullptr;
  TFramePulseView* FramePulseView = nullptr;
  TFrameItemBidView* FrameItemBidView = nullptr;  // the module's, on PanelItemBidView
  TFrameEventSearch* FrameEventSearch = nullptr;
  TTarvixBrowserHooks Hooks;

  TPageControl* PageControl = nullptr;
  TTabSheet* TabsheetSourcing = nullptr;
  TTabSheet* TabsheetSupplierManagement = nullptr;
  TTabSheet* TabsheetContractManagement = nullptr;
  TTabSheet* TabsheetSupplierPerformanceManagement = nullptr;
  TTabSheet* TabsheetLumivax = nullptr;
  TDockSite* DockSite = nullptr;  // DockTop, DockLeft and DockRight around PanelWebBrowser
  TToolBar* Toolbar = nullptr;
  TToolBar* ToolbarEvent = nullptr;
  TToolBar* ToolbarLiveEvent = nullptr;
  TToolBar* ToolbarMainMenu = nullptr;
  TPanel* PanelWebBrowser = nullptr;
  QtWebEngineBrowser* WebBrowser = nullptr;
  TDockablePanel* PanelTreeView = nullptr;
  TDockablePanel* PanelNavigation = nullptr;
  TDockablePanel* PanelPulseView = nullptr;
  TDockablePanel* PanelItemBidView = nullptr;
  TDockablePanel* PanelEventSearch = nullptr;
  QStatusBar* StatusBar = nullptr;
  QLabel* StatusPanels[3] = {nullptr, nullptr, nullptr};
  TToolBar* ToolbarSystem = nullptr;
  TMenuItem* ButtonSystemMinimize = nullptr;
  TMenuItem* ButtonSystemRestore = nullptr;
  TMenuItem* ButtonSystemMaximize = nullptr;
  TMenuItem* ButtonSystemClose = nullptr;
  TActionList* ActionList = nullptr;
  TActionList* ActionListWebBrowser = nullptr;
  TApplicationEvents* ApplicationEvents = nullptr;
  TComboBox* ComboBoxLanguage = nullptr;
  // The submenus, the tree's pop-up menu and the tool bars built from ActionList.
  TMainWindowMenus Menus;

  void InitializeView();
  void UpdateCaption();
  // Writes the connections of the tree, the user options and the layout into the connections
  // file.
  void SaveConnections() override;

  // The tree's selection, its element, and the connection node (kind 1 to 3) at or above it.
  TNavigationNode* SelectedNode() const;
  TNavigationNode* SelectedNode() override { return std::as_const(*this).SelectedNode(); }
  TXMLNode SelectedNodeXml() const;
  TNavigationNode* SelectedConnectionNode() const;

  // ---- The tree's host ----
  TXMLNode ReloadConnections() override;
  bool PromptPassword(const std::string& prompt, std::string& password, int& saveState) override;
  void ShowWarning(const std::string& text) override;
  void ConnectionError(TNavigationNode& node, const std::exception& error, bool& handled) override;
  int CurrentPermissionUserType() override;
  std::string ProgramVersion() override;

  // ---- The selection's commands and views ----
  // The selection pass of the enabling rules: the selection globals, then the states applied to
  // actions, items and tool bars, then the idle pass.
  void UpdateCommandStates();
  const TCommandStates& CommandStates() const { return FCommandStates; }
  // The rules' view of the selection and the window now.
  TCommandContext CommandContext(bool withProjectSchema) const;
  void ShowSelectedNode();
  void UpdateNavigation();
  void SetupEventSearchPanel();
  TQuarnelNodeDisplay& NodeDisplay() { return *FNodeDisplay; }
  TWebBrowserLinkExecutor* LinkExecutor() const { return FLinkExecutor.get(); }
  TTarvixBrowserServices& Services() { return *FServices; }
  TProjectSchemaCache& ProjectSchemaCache() { return FProjectSchemaCache; }

  // ---- The node display's host ----
  TQuarnelNavigationTree& NavigationTree() override;
  IWebBrowser& CentralBrowser() override;
  TActionList& MainActionList() override { return *ActionList; }
  TNodeDisplayFlags& DisplayFlags() override { return FDisplayFlags; }
  std::string GetFusionChartsInfoXml() override;
  bool PulseViewVisible() override;
  void RefreshPulseView(const TXMLNode& nodeXml) override;
  // The live-event view the module put in place (nothing without one).
  void StartLiveEventView(TNavigationNode& node) override;
  void FocusBidAmount() override;
  void HandleLiveEventBidForm(TNavigationNode& node) override;
  ILiveEventView* LiveEventView() const { return FLiveEventView.get(); }
  // "ItemBids": hides the panel when it shows; else floats and shows it with the selected live
  // event's graph lot.
  void ActionShowItemBidViewExecute(TAction* sender);

  // ---- The routines' host ----
  void StopLiveEvent() override;
  void EditConnection(TNavigationNode* node) override { EditConnection(node, false); }
  void DeleteConnection(TNavigationNode* node) override { DeleteConnection(node, true); }
  void SubmitProfile(TNavigationNode* node) override;
  void ExecuteAction(const std::string& name) override;

  // ---- The services' host ----
  TMenuItem* LanguageMenu() override { return Menus.LanguageMenu; }
  TComboBox* LanguageComboBox() override { return ComboBoxLanguage; }
  bool SelectedIsTreeRoot() override;
  std::string ProgramFileVersion() override;

  // ---- The project search panel's host ----
  void SelectProjectById(const std::string& internalEventId, bool expand) override;

  // ---- Tree call-backs ----
  // allow comes in as the tree's own verdict (false while it is busy with a request).
  void TreeViewChanging(TNavigationNode* node, bool& allow);
  void TreeViewChange(TNavigationNode* node);
  void TreeViewDblClick();
  void UpdatedTreeNode(TNavigationNode* node);
  void UpdatingTreeNode(TNavigationNode* node);

  // ---- Connection services ----
  // The first-show connection: the welcome wizard without connections, connecting with one.
  void AutoConnect();
  // The connection wizard for node's connection, or for a new one without node; false on
  // cancel. A name that another connection has raises.
  bool EditConnection(TNavigationNode* node, bool welcomeMode);
  bool DeleteConnection(TNavigationNode* node, bool confirm);
  void TreeConnectionError(TNavigationNode* node, bool& result, const std::exception& error);
  // The global session's password-expired handler.
  void PromptPasswordExpired(TQuarnelServer& session, bool& result);
  bool ChangeLocalPassword();
  // 0: cancelled, nothing changed; 1: some server refused; 2: done.
  int UpdateConnectionsWithSamePassword(const TXMLNode& newUser, const std::string& oldPassword);

  // ---- Module frames ----
  void ResetModuleFrames(bool force) override;
  void SaveContractManagementSettings();
  TFrameQVContractManagement* ContractManagementFrame() const { return FContractManagementFrame; }
  TFrameQVSupplierPerformanceManagement* SupplierPerformanceFrame() const { return FSupplierPerformanceFrame; }
  TFrameQVSupplierManagement* SupplierManagementFrame() const { return FSupplierManagementFrame; }
  TFrameQVLumivax* LumivaxFrame() const { return FLumivaxFrame; }
  // Status panel 0 while a request of the session runs, and "Ready" once none runs any more.
  void QuarnelServerTransmittingData(const std::string& data);
  void QuarnelServerTransmittedData();
  // Status panel 1: the encryption of the global session.
  void UpdateSecurityStatus();
  void MaximizeToWorkArea();
  void RestoreNormalBounds();
  // The drawn title bar's buttons and strip.
  void ButtonSystemMinimizeClick();
  void ButtonSystemRestoreClick();
  void ButtonSystemMaximizeClick();
  void ButtonSystemCloseClick();
  void PageControlDblClick();
  // Border width and window region for the maximised or normal state.
  void FormResize();
  // Emptied on every connection change.
  void ClearProjectSchemaCache();

  // ---- Window commands ----
  void ActionShowConnectionsAndEventsExecute(TAction* sender);
  void ActionShowNavigationExecute(TAction* sender);
  void ActionShowEventSearchExecute(TAction* sender);
  // The heartbeat panel shown with the selected node's pulse, or hidden and blanked.
  void ActionShowPulseViewExecute(TAction* sender);
  void ActionHidePulseViewExecute();
  void ActionExitExecute();
  void ActionAboutExecute();
  void ActionUserSettingsExecute();
  void ActionLogOnExecute();

  // ---- Language and sounds ----
  // The language changed: the window, its frames, its status texts and the shown page again.
  void Translate() override;
  // The pause command's caption, hint, image and tag from its current state; unforced only when
  // the state turned.
  void UpdatePauseCaption(bool force);
  // Live events: pause or resume after the confirmation (the caption's image decides), and the
  // pause state of the shown live-event page, asked at most once a second: it only asks, and
  // the page's answer updates the state and the commands later.
  void ActionPauseEventExecute(TAction* sender);
  void AskLiveEventPauseState();
  int LivePagePauseState() const { return FLivePagePauseState; }
  // Status panel 2 shows the flag; save writes the options with the connections.
  void SetSoundsEnabled(bool enabled, bool save);
  void StatusBarPanels2DblClick();
  // Sees every event of the application: inside the central browser while it shows a dashboard,
  // the right button and F5 do not reach the page (F5 refreshes the node instead).
  void ApplicationEventsMessage(QObject* receiver, QEvent* event, bool& handled);
  bool Maximized() const { return FMaximized; }
  bool Closing() const { return FClosing; }

  // Where a point in client coordinates lies on the drawn frame, as the system's hit-test codes
  // (HTLEFT 10 ... HTBOTTOMRIGHT 17); 0 inside the rectangle inset by the border. A point on an
  // edge counts as outside.
  static int FrameHitTest(int x, int y, int width, int height, int border);

  // The caption's build suffix from the lines of "version.txt".
  static std::string BuildSuffix(const std::string& versionText);

protected:
  void FormCreate() override;
  void FormShow() override;
  void FormCloseQuery(bool& canClose) override;
  void FormClose(TCloseAction& action) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildLayout();
  void CreatePanelFrames();
  void BindWindowCommands();
  void ApplyFollowUps(const TAppliedCommandStates& applied);
  bool ProjectSchemaHasVisibleFields() const;
  void LoadUserOptions();
  void LoadLayout();
  void SaveLayout(const TXMLNode& settingsRoot) const;
  // "Ready", or the last notice in its place until the user's next click or key.
  void SetStatusReady();
  void ShowStatusNotice(const std::string& text);
  void PageControlChange();
  void HookTreeEvents();
  void HookServerUI(bool on);
  TNavigationNode* TreeRoot() const;
  void CountTreeNodes(int& count, TNavigationNode*& third) const;
  void Call(const std::function<void()>& hook) const {
    if (hook) hook();
  }

  bool FMaximized = false;
  bool FClosing = false;
  // The literal status panel 0 shows, for the language change.
  const char* FStatusLiteral = nullptr;
  // What the last command did, in words: outlives the "Ready" of the requests that follow it.
  std::string FStatusNotice;
  bool FShown = false;
  QRect FNormalBounds;
  int FBorderWidth = 3;
  // The connection-or-subdomain node before the last selection change.
  TNavigationNode* FPreviousConnectionNode = nullptr;
  TFrameQVContractManagement* FContractManagementFrame = nullptr;
  TFrameQVSupplierPerformanceManagement* FSupplierPerformanceFrame = nullptr;
  // Made on the portal tab's first showing and kept for the whole run.
  TFrameQVLumivax* FLumivaxFrame = nullptr;
  TFrameQVSupplierManagement* FSupplierManagementFrame = nullptr;

  TCommandStates FCommandStates;
  // What a live-event page last reported of its pause state, and when it was last asked.
  int FLivePagePauseState = 0;
  TDateTime FLastPauseQuery = 0;
  TLivePagePauseWatch FLivePageReads;
  // A live-event page tells its pause state only when asked: while one is shown it is asked every
  // second, and the commands (and the navigation panel with them) follow a change.
  QTimer* FLivePageWatch = nullptr;
  void WatchLivePage(bool shown);
  TNodeDisplayFlags FDisplayFlags;
  // Mutable: the context reads the cached schema, which may fetch it.
  mutable TProjectSchemaCache FProjectSchemaCache;
  TRequestedOnceCache FFusionChartsInfo;
  std::unique_ptr<TTarvixBrowserServices> FServices;
  std::unique_ptr<TQuarnelNodeDisplay> FNodeDisplay;
  std::unique_ptr<TActionListLinkTarget> FLinkTarget;
  std::unique_ptr<TWebBrowserLinkExecutor> FLinkExecutor;
  // Made with the window (HookLiveEvent); the view goes before its host.
  void HookLiveEvent();
  void HookItemBidView();
  std::unique_ptr<ILiveEventViewHost> FLiveEventHost;
  std::unique_ptr<ILiveEventView> FLiveEventView;
};
