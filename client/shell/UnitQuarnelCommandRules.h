#pragma once
// When the main window's commands are enabled, checked and visible, decided without widgets.
//
// The window describes the selection and its own state in a TCommandContext (the selected node
// with its ancestors, the session's user and access flags, the panels, the browser, the
// live-event poller and the permission tests) and applies what ComputeCommandStates answers to
// its actions, menu items and tool bars. Only what a rule decides is set in a state: a field
// left empty keeps the value the action has (e.g. View Audit Log without a selection).
//
// Two passes make the answer: the selection pass (sponsor view, then the project actions) that
// runs after every selection change and node update, and the idle pass of the actions with
// update handlers of their own.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

class TNavigationNode;

// Namespace of the texts the rules hand out (the main window's).
inline constexpr const char* CommandRulesTextNamespace = "TFormTarvixBrowser";

inline constexpr const char* SCaptionResume = "_CCaptionResume|Resume Event";
inline constexpr const char* SHintResume = "_CHintResume|Resume the currently selected event";
inline constexpr const char* SCaptionPause = "_CCaptionPause|Pause Event";
inline constexpr const char* SHintPause = "_CHintPause|Temporarily pause the currently selected event";
inline constexpr int PauseImageIndex = 17;
inline constexpr int ResumeImageIndex = 16;

// Names of the menu items and tool-bar buttons whose visibility the rules decide beside their
// actions' (the menus are built by the shell under these names).
namespace CommandItems {
inline constexpr const char* GraphSettings = "MainMenuItemGraphSettings";              // live-event group
inline constexpr const char* SendInstantMessage = "MainMenuItemSendInstantMessage";    // live-event group
inline constexpr const char* ButtonSendInstantMessage = "ToolbarButtonSendInstantMessage";
inline constexpr const char* ResourceLibrary = "MainMenuItemResourceLibrary";          // "&Help"
inline constexpr const char* ButtonResourceLibrary = "ToolbarButtonResourceLibrary";
inline constexpr const char* ContractManagement = "MenuItemContractManagement";        // administration group
inline constexpr const char* ActionContractManagement = "MenuItemActionContractManagement";
inline constexpr const char* DecisionAnalysis = "MainMenuItemDecisionAnalysis";
inline constexpr const char* ActionDecisionAnalysis = "MenuItemActionDecisionAnalysis";
inline constexpr const char* WorkflowManagement = "MainMenuItemWorkflowManagement";
inline constexpr const char* ActionWorkflowManagement = "MenuItemActionWorkflowManagement";
inline constexpr const char* EditTimeline = "MainMenuItemEditTimeline";
inline constexpr const char* ActionEditTimeline = "MenuItemActionEditTimeline";
inline constexpr const char* ButtonForum = "ToolbarButtonForum";
inline constexpr const char* ButtonShowItemBidView = "ToolbarButtonShowItemBidView";
}  // namespace CommandItems

// One node of the selection's path.
struct TCommandNode {
  int Kind = -1;
  TXMLNode Xml;
};

// What the live-event poller reports.
struct TLiveEventPollerInfo {
  bool Running = false;
  bool PollingWindowOpen = false;  // the event's own window for its type
  bool InTimeWindow = false;       // start - 5 s to latest pending + 5 s, or paused
  bool Sealed = false;
  bool Disabled = false;
  bool Historical = false;
  bool Paused = false;             // the event has a pausedatetime
  int EventId = -1;
  int AttendeePermissionUserType = -1;  // of the poller's attendee node; -1 without one
  int GraphLot = -1;                    // the lot the poller's graph and item-bids panel show
};

// Last pause states a live-event page reported.
enum TLivePagePauseState : int {
  lppNotAsked = 0,
  lppNoAnswer = 1,
  lppOtherAnswer = 2,
  lppRunning = 3,
  lppPaused = 4,
};

struct TCommandContext {
  // The selected node first, then its ancestors up to the root; empty without a selection.
  std::vector<TCommandNode> Path;
  std::string UserId;            // the session's
  int AccessFlags = 0;           // bits 0 to 5 of the connection's subdomainaccess
  bool SelectedShowsDashboard = false;
  bool ProjectSchemaHasVisibleFields = false;

  bool TreeFrameExists = true;
  bool TreeBusy = false;
  bool TreePanelVisible = true;
  bool NavigationPanelVisible = true;
  bool EventSearchPanelVisible = false;
  bool PulseViewPanelVisible = false;
  bool ItemBidPanelVisible = false;

  bool BrowserCanCopy = false;
  bool BrowserCanPrint = false;
  bool BrowserCanPrintPreview = false;
  bool Closing = false;

  int LivePagePauseState = lppNotAsked;
  TLiveEventPollerInfo LiveEvent;

  // Permission tests of the signed-in user (access permission). Empty tests answer false.
  std::function<bool(int permission)> SubdomainPermission;
  // module: 1 project, 2 questionnaire (the permission model's module numbers).
  std::function<bool(int permission, int module, const std::string& objectId)> ObjectPermission;
  // A user or attendee element holding its own permissions.
  std::function<bool(const TXMLNode& user, int permission)> UserPermission;
};

// The path of a navigation-tree node (the node first, then its ancestors).
std::vector<TCommandNode> CommandPathOf(const TNavigationNode* node);
// Binds the context's tests to the global permission service.
void UseGlobalPermissions(TCommandContext& context);

// What the selection means for the permission checks everywhere (the G* selection globals and
// the window's sponsor view).
struct TSelectionView {
  bool Connected = false;
  int UserType = 4;            // GUserType
  int PermissionUserType = 1;  // GPermissionUserType
  bool SponsorView = false;    // FSponsorView
  bool AdministratorView = false;
  bool WithinListedSubdomain = false;
};
TSelectionView ComputeSelectionView(const std::vector<TCommandNode>& path);

struct TCommandState {
  std::optional<bool> Enabled;
  std::optional<bool> Visible;
  std::optional<bool> Checked;
  std::optional<std::string> Caption;  // a translation literal
  std::optional<std::string> Hint;     // a translation literal
  std::optional<int> ImageIndex;
  std::optional<int> Tag;
  // The action whose caption, hint, image and handlers this one takes over (the forum action).
  std::string TakeOverFrom;
};

struct TCommandStates {
  TSelectionView View;
  std::map<std::string, TCommandState> Actions;
  std::map<std::string, bool> ItemVisible;  // CommandItems by name
  std::optional<bool> ProjectToolbarVisible;
  std::optional<bool> LiveEventToolbarVisible;
  // The item-bids panel must close: its action is disabled while the panel shows.
  bool HideItemBidPanel = false;

  // The state of the action; nullptr when no rule decides it.
  const TCommandState* Find(const std::string& action) const;
  // The rule's enabled state; false when no rule decides it.
  bool IsEnabled(const std::string& action) const;
  TCommandState& operator[](const std::string& action) { return Actions[action]; }
};

// The survey action of an attendee: an enabled survey-attendee entry of the user's attendee
// that holds 902, 903, 906, 907 or 908.
bool CanUseSurveysAsAttendee(const TXMLNode& projectXml, const std::string& userId,
                             const std::function<bool(const TXMLNode& user, int permission)>& userPermission);

// Sponsor view: the Administration carrier and the two tool bars.
void UpdateSponsorView(const TCommandContext& context, TCommandStates& states);
// The project actions after a selection change, in their order (later rules read earlier ones).
void UpdateProjectActions(const TCommandContext& context, TCommandStates& states);
// The actions with update handlers of their own.
void ComputeIdleCommandStates(const TCommandContext& context, TCommandStates& states);
// The names of the actions ComputeIdleCommandStates decides.
const std::vector<std::string>& IdleCommandNames();
// All three passes.
TCommandStates ComputeCommandStates(const TCommandContext& context);
