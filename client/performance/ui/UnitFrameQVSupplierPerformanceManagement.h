#pragma once
// The supplier-performance module as one frame: the scorecard tree on the left, the selected
// node's page in the embedded browser, the menu bar and tool bar. Links of the pages run the
// frame's actions by name. The frame owns the dashboard the tree shows.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/performance/UnitQVScorecardDashboard.h"
#include "client/performance/UnitQVScorecardMetricDefinitions.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/performance/ui/UnitFrameQVSupplierPerformanceManagementTreeView.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "client/shell/ui/UnitModuleFrames.h"

class IWebBrowser;
class QAction;
class QLabel;
class QMenuBar;
class QStatusBar;
class QToolBar;
class TFunctionWebBrowserActionList;
class TQVPermissionRoles;
class TWebBrowserLinkExecutor;
class QSplitter;

inline constexpr const char* SErrorNoScorecardSelected = "_CErrorNoScorecardSelected|Please select a scorecard.";
inline constexpr const char* SErrorNoScorecardSelectedForDeletion =
    "_CErrorNoScorecardSelectedForDeletion|Please select a scorecard.";
inline constexpr const char* SPromptDeleteScorecard =
    "_CPromptDeleteScorecard|Deleting this scorecard will also delete all sessions and evaluations in this scorecard.  "
    "Are you sure you wish to delete this scorecard?";
inline constexpr const char* SErrorInvalidBreadcrumbLevel =
    "_CErrorInvalidBreadcrumbLevel|An invalid breadcrumb level \"%s\" was specified";
inline constexpr const char* SErrorCannotClose = "_CErrorCannotClose|Could not find the window to close.";
inline constexpr const char* SErrorNoSessionSelected = "_CErrorNoSessionSelected|Please select a session.";
inline constexpr const char* SErrorSessionNotFound =
    "_CErrorSessionNotFound|The specified session was not found.  Please try again.";
inline constexpr const char* SErrorAttendeeNotFound =
    "_CErrorAttendeeNotFound|You cannot evaluate because you are not an attendee of this scorecard.";

class TFrameSupplierPerformanceManagement : public TFrameQVSupplierPerformanceManagement {
  Q_OBJECT

public:
  explicit TFrameSupplierPerformanceManagement(QWidget* parent = nullptr);
  ~TFrameSupplierPerformanceManagement() override;

  void Refresh() override;
  void FocusTree() override;

  // The selected node's page through its style sheet; nothing when the node names none.
  void ShowSelectedNode();
  void UpdateActions();
  // Runs a page link's action with its "|"-separated name=value parameters; true when one ran.
  bool ExecuteLinkAction(const std::string& name, const std::string& parameters);
  // The breadcrumbs document of the selected node (the node first, level 0).
  TXMLNode BreadcrumbsXML() const;
  bool IsInMyScorecards(TTreeNode* node) const;
  bool DeleteScorecard();
  void CloseHostForm();
  void ManageSessions();
  // "Reminders and Notifications" for the selected scorecard; both trigger lists sent after a change.
  void ManageTriggers();
  void ManageMetrics();
  // The session's properties, sent to the service after OK.
  void EditSession(TQVScorecardSession& session);
  // Without a session, the selected session node's; without a scorecard, the selected one.
  void ManageEvaluations(TQVScorecardSession* session, TQVScorecard* scorecard);
  void OpenEvaluation(bool editable);
  // "Supplier Performance Management Reports" for the scorecard (the selected one when none) and
  // the session, which may be none.
  void OpenReports(TQVScorecard* scorecard, TQVScorecardSession* session);
  // The input metrics' definitions, asked for on first use and kept.
  TQVSchemaFieldDefinitions& InputMetricDefinitions();
  // The calculated metrics' definitions, asked for on first use and kept.
  TQVScorecardMetricDefinitions& MetricDefinitions();
  // "Scorecard Editor" for the scorecard of the node, or for a new scorecard without one.
  void EditScorecard(TTreeNodeHelperScorecard* helper);

  TQVScorecardDashboard& Dashboard() { return *FDashboard; }
  // The page shown last (empty before the first).
  const std::string& PageHTML() const { return FPageHTML; }
  const std::string& PageStylesheet() const { return FPageStylesheet; }

  // Tests put a headless browser in place; the program shows the WebEngine one.
  static void SetBrowserFactory(TFrameBrowserFactory factory);

  QMenuBar* ToolbarMenu = nullptr;
  QToolBar* Toolbar = nullptr;
  QLabel* ToolbarPanelCaption = nullptr;
  TFrameQVSupplierPerformanceManagementTreeView* FrameTreeView = nullptr;
  IWebBrowser* WebBrowser = nullptr;
  QStatusBar* StatusBar = nullptr;

  QAction* ActionRefresh = nullptr;
  QAction* ActionMetricAdministration = nullptr;
  QAction* ActionNewScorecard = nullptr;
  QAction* ActionEditScorecard = nullptr;
  QAction* ActionDeleteScorecard = nullptr;
  QAction* ActionManageSessions = nullptr;
  QAction* ActionManageEvaluations = nullptr;
  QAction* ActionScorecardReporting = nullptr;
  QAction* ActionManageTriggers = nullptr;
  QAction* ActionHelp = nullptr;
  QAction* ActionExit = nullptr;

private:
  QAction* AddAction(const char* name, const char* caption, QKeySequence key, std::function<void()> run);
  QAction* FindAction(const std::string& name) const;
  void Run(const std::function<void()>& command);
  void TreeViewChange();
  std::string Param(const char* name) const;
  TQVPermissionRoles* ScorecardRoles();
  bool IsWithinChildSubdomain() const;
  void GoToScorecardLink();
  void EmailAttendees();
  // The scorecard and session a page link names; a scorecard not in the tree comes into holder.
  TQVScorecardSession& ResolveLinkSession(TQVScorecard*& scorecard, std::unique_ptr<TQVScorecard>& holder);
  void ReloadTwinScorecardNode(TTreeNode* node);
  void ReloadScorecardNode(TTreeNodeHelperScorecard& helper);
  void BreadcrumbLink();
  std::string Text(const char* literal) const { return TranslatedText(literal); }

  std::unique_ptr<TQVScorecardDashboard> FDashboard;
  std::unique_ptr<TQVSchemaFieldDefinitions> FInputMetricDefinitions;
  std::unique_ptr<TQVScorecardMetricDefinitions> FReportMetricDefinitions;
  std::unique_ptr<TQVPermissionRoles> FScorecardRoles;
  bool FRolesRequested = false;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  std::unique_ptr<TFunctionWebBrowserActionList> FLinkActions;
  std::unique_ptr<TWebBrowserLinkExecutor> FLinkExecutor;
  std::vector<QAction*> FActions;
  std::string FPageHTML;
  std::string FPageStylesheet;
  std::string FLinkParameters;
};

// Puts the module tab's frame in place and the main window's module command (the start-up hub
// calls it).
void InstallSupplierPerformanceFrame();
