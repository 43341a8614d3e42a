/*
 * Turns a snapshot of the selection, session and panels into the enabled, visible and checked
 * states of the main window's commands. ComputeCommandStates fills one TCommandStates in three
 * passes: sponsor view, project actions, idle actions. The last two each build a TRules, which
 * works out the view and the project from the path and then writes states by action name. Order
 * matters inside and between the passes, because later rules read states that earlier ones stored.
 * Permission tests arrive as functions in the context, which UseGlobalPermissions can bind to the
 * global service.
 */
#include "client/shell/UnitQuarnelCommandRules.h"

#include <algorithm>
#include <initializer_list>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Works because the connection kinds are consecutive numbers; a kind inserted between them would
// count as a connection too.
bool IsConnectionKind(int kind) { return kind >= nkConnection && kind <= nkConnectionFailed; }

bool KindIn(int kind, std::initializer_list<int> kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}


// Finds the user's own entry in the project's attendee list. An empty project and a user who is
// not on the list both give an empty node, so the caller has to test the result.
TXMLNode MyAttendee(const TXMLNode& projectXml, const std::string& userId) {
  if (projectXml.IsEmpty()) return {};
  EnsureQnSelection(projectXml);
  return projectXml.SelectSingleNode("qn:attendees/qn:attendee[@userid = " + XPathStringLiteral(userId) + "]");
}

// What the rules read of the context, worked out once.
class TRules {
public:
  // Keeps references to the context and the states, so it must not outlive either; each pass
  // builds one on the stack for a single run. It also rewrites the view in the states, so a pass
  // run on its own still leaves a view that fits its path.
  TRules(const TCommandContext& context, TCommandStates& states) : C(context), S(states) {
    V = S.View = ComputeSelectionView(C.Path);
    if (!C.Path.empty()) {
      Selected = &C.Path.front();
      SelectedKind = Selected->Kind;
    }
    // Climbs from the selection towards the root and stops at the nearest event, RFI or
    // connection. With the path attendee, attendees, event, connection the project is the event;
    // with current events, connection the climb ends at the connection and Project stays empty.
    for (const TCommandNode& node : C.Path)
      if (IsConnectionKind(node.Kind) || node.Kind == nkEvent || node.Kind == nkRfi) {
        if (node.Kind == nkEvent || node.Kind == nkRfi) Project = node.Xml;
        break;
      }
    // Only the exact text "true" counts here. This is stricter than IsReceived in the navigation
    // tree, which also accepts a missing attribute.
    Received = !Project.IsEmpty() && Project.GetAttribute("received") == "true";
    EventId = Project.IsEmpty() ? -1 : StrToIntDef(Project.GetAttribute("internaleventid"), -1);
    const TXMLNode attendee = MyAttendee(Project, C.UserId);
    EnabledAttendee = !attendee.IsEmpty() && attendee.GetAttribute("isenabled") == "1";
  }

  // An unset std::function converts to false, so a missing test answers no instead of raising an
  // exception when it is called.
  bool Sub(int permission) const { return C.SubdomainPermission && C.SubdomainPermission(permission); }
  bool Obj(int permission, int module, const std::string& objectId) const {
    return C.ObjectPermission && C.ObjectPermission(permission, module, objectId);
  }
  // Without a project, or with an id that is not a number, the object asked about is "-1".
  bool Event(int permission) const { return Obj(permission, pmoProject, IntToStr(EventId)); }
  bool SubAny(std::initializer_list<int> permissions) const {
    return std::any_of(permissions.begin(), permissions.end(), [this](int p) { return Sub(p); });
  }
  bool EventAny(std::initializer_list<int> permissions) const {
    return std::any_of(permissions.begin(), permissions.end(), [this](int p) { return Event(p); });
  }
  // The subdomain constant in the administrator view, the object constant on the event otherwise.
  bool Either(int subdomainPermission, int objectPermission, int eventId) const {
    // The event id is a parameter because the idle rules also ask about the poller's event, which
    // need not be the selected project.
    return V.AdministratorView ? Sub(subdomainPermission)
                               : Obj(objectPermission, pmoProject, IntToStr(eventId));
  }
  // Bits count from zero: with AccessFlags 40, which is 32 + 8, Flag(3) and Flag(5) are true and
  // the others are false.
  bool Flag(int bit) const { return (C.AccessFlags & (1 << bit)) != 0; }
  bool HasLots() const { return !Project.IsEmpty() && !Project.SelectSingleNode("qn:lotgroups/qn:lotgroup/qn:lot").IsEmpty(); }
  bool HasWorkflow() const { return !Project.IsEmpty() && Project.GetAttribute("hasworkflow") == "1"; }

  // Writing through the index creates the entry, and the entry is what makes Find report that a
  // rule decided this action.
  void Enable(const char* action, bool value) { S[action].Enabled = value; }
  void Show(const char* action, bool value) { S[action].Visible = value; }
  // Reads what an earlier rule stored, so the action asked about must have been decided before
  // this call; otherwise the answer is false.
  bool Enabled(const char* action) const { return S.IsEnabled(action); }
  void Item(const char* item, bool visible) { S.ItemVisible[item] = visible; }

  const TCommandContext& C;
  TCommandStates& S;
  TSelectionView V;
  // Points into the context's path, so the path must not change while the rules run.
  const TCommandNode* Selected = nullptr;
  int SelectedKind = -1;
  TXMLNode Project;
  bool Received = false;
  int EventId = -1;
  bool EnabledAttendee = false;
};

// Two values carry most of these rules: received, meaning that the project's data is loaded, and
// edit, meaning that it is loaded and the user may change it. The administrator branch and the
// attendee branch set the same actions from different permission numbers, so an action added to
// one needs a rule in the other, or its state stays unset in that view.
void ProjectActions(TRules& r) {
  const TSelectionView& v = r.V;
  r.Enable("ActionNewEvent", v.SponsorView && r.Sub(101));
  r.Enable("ActionCompaniesAndUsers", v.SponsorView && (r.Sub(501) || r.Sub(502)));

  bool edit = false;
  // Administrators need the subdomain right 103. Other users must be an enabled attendee and hold
  // 602 on the event. Without a loaded project edit stays false in both views.
  if (!r.Project.IsEmpty() && r.Received)
    edit = v.AdministratorView ? r.Sub(103) : (r.EnabledAttendee && r.Event(602));
  r.Enable("ActionEditEventProperties", edit);
  for (const char* action : {"ActionLotsAndItems", "ActionEditAttendees", "ActionEventMessages"})
    r.Enable(action, edit);
  r.Enable("ActionProjectFields", edit && r.C.ProjectSchemaHasVisibleFields);

  r.Enable("ActionExport", !r.C.SelectedShowsDashboard);
  for (const char* action : {"ActionExportToXML", "ActionExportToCSV", "ActionExportDataToExcel"})
    r.Enable(action, edit);

  const bool received = r.Received;
  if (v.AdministratorView) {
    r.Enable("ActionCloneEvent", received && r.Sub(111));
    r.Enable("ActionSendEmail", received && r.Sub(108));
    r.Enable("ActionEventBids", received && r.HasLots() && r.SubAny({107, 117, 118}));
    r.Enable("ActionWorkflowManagement", received && r.Flag(2) && r.HasWorkflow() && r.SubAny({109, 116}));
    r.Enable("ActionDeleteEvent", received && r.Sub(110));
    r.Enable("ActionSkellanManagement", received && r.SubAny({201, 202, 203, 204}) && r.Flag(1));
    r.Enable("ActionDecisionAnalysis", received && r.Flag(4) && r.Sub(401));
    r.Enable("ActionEventTriggers", received && r.Sub(112));
    r.Enable("ActionAwardManagement", received);
    // A selected node of another kind stores false, whereas no selection stores nothing at all.
    if (r.Selected) {
      bool audit = false;
      if (KindIn(r.SelectedKind, {nkEvent, nkDocument, nkAttachment})) audit = r.Sub(114);
      else if (r.SelectedKind == nkQuestionnaire) audit = r.Sub(208);
      r.Enable("ActionViewAuditLog", audit);
    }
  } else {
    r.Enable("ActionCloneEvent", received && r.Event(611));
    r.Enable("ActionSendEmail", received && r.Event(606));
    // Two of the rights are asked on the event, but the subdomain right 118 is enough on its own,
    // also outside the administrator view.
    r.Enable("ActionEventBids", received && r.HasLots() && (r.Event(605) || r.Event(618) || r.Sub(118)));
    r.Enable("ActionWorkflowManagement", received && r.Flag(2) && r.HasWorkflow() && r.EventAny({607, 617}));
    r.Enable("ActionDeleteEvent", received && r.Event(608));
    bool surveys = received && r.EventAny({701, 702, 703, 704}) && r.Flag(1);
    // A second way in for users without event-wide survey rights: an enabled entry in a single
    // survey is enough. This test does not look at received or the access flag, and it searches
    // the project's XML, so it runs only when the first test has failed.
    if (!surveys) surveys = CanUseSurveysAsAttendee(r.Project, r.C.UserId, r.C.UserPermission);
    r.Enable("ActionSkellanManagement", surveys);
    r.Enable("ActionDecisionAnalysis", received && r.Flag(4) && r.Event(805));
    r.Enable("ActionEventTriggers", edit);
    r.Enable("ActionAwardManagement", edit);
    if (r.Selected) {
      bool audit = false;
      if (KindIn(r.SelectedKind, {nkEvent, nkDocument, nkAttachment})) {
        audit = r.Event(616) && r.Event(612);
      } else if (r.SelectedKind == nkQuestionnaire) {
        const std::string survey = r.Selected->Xml.IsEmpty() ? std::string()
                                                             : r.Selected->Xml.GetAttribute("eventquestionnaireid");
        // Both rights must be held on the survey itself; the id tested is the questionnaire's, not
        // the event's.
        audit = r.Obj(910, pmoQuestionnaire, survey) && r.Obj(909, pmoQuestionnaire, survey);
      }
      r.Enable("ActionViewAuditLog", audit);
    }
  }
  // Copies a state that both branches above have just set, so it has to come after them.
  r.Enable("ActionEmailAttendeeWebBrowser", r.Enabled("ActionSendEmail"));

  r.Item(CommandItems::GraphSettings, v.SponsorView);
  r.Item(CommandItems::SendInstantMessage, v.SponsorView);
  r.Item(CommandItems::ButtonSendInstantMessage, v.Connected && !v.SponsorView);

  r.Enable("ActionResourceLibrary", r.Flag(5) && r.Sub(508));
  r.Item(CommandItems::ResourceLibrary, r.Flag(5));
  r.Item(CommandItems::ButtonResourceLibrary, r.Flag(5));

  const bool contracts = v.SponsorView && r.Flag(3) && r.Sub(301);
  r.Enable("ActionContractManagement", contracts);
  // The two menu entries stay hidden whatever the rights are; only the enabled states of the
  // actions follow the contracts rule.
  r.Item(CommandItems::ContractManagement, false);
  r.Item(CommandItems::ActionContractManagement, false);
  r.Enable("ActionWebBrowserContractManagement", contracts);
  r.Enable("ActionWebBrowserContractSearch", contracts);

  r.Enable("ActionLumivax", v.Connected && r.Sub(1502));
  r.Show("ActionLumivax", false);
  r.Enable("ActionSupplierManagement", v.Connected && r.Sub(1401));
  r.Show("ActionSupplierManagement", false);
  r.Enable("ActionSupplierPerformanceManagement", v.Connected && r.Sub(1701));
  r.Show("ActionSupplierPerformanceManagement", false);

  // Visibility and enabling come from different rules: 516 shows the action here, and edit enables
  // it further down.
  r.Show("ActionCustomReports", r.Sub(516));
  r.Enable("ActionSubdomainOptions", r.SubAny({504, 506, 514, 515, 521}));
  // The four rights are needed together. A user who lacks one of them does not see the action,
  // rather than seeing it greyed.
  const bool auditSearch = r.Sub(501) && r.Sub(502) && r.Sub(114) && r.Sub(208);
  r.Enable("ActionAuditLogSearch", auditSearch);
  r.Show("ActionAuditLogSearch", auditSearch);
  r.Enable("ActionWebBrowserAuditLogSearch", auditSearch);
  r.Enable("ActionPermissionsAndRoles", false);
  r.Show("ActionPermissionsAndRoles", false);

  r.Item(CommandItems::DecisionAnalysis, r.Flag(4));
  r.Item(CommandItems::ActionDecisionAnalysis, r.Flag(4));

  // Timeline editing and workflow management exclude each other: a project with a workflow
  // has its timeline in the workflow.
  r.Enable("ActionEditTimeline", edit && !r.HasWorkflow());
  // Exactly one of the two menu pairs is visible. A project whose workflow the user may not manage
  // still shows the timeline entry, but the rule above has disabled its action because the project
  // has a workflow.
  const bool workflow = r.Enabled("ActionWorkflowManagement");
  r.Item(CommandItems::WorkflowManagement, workflow);
  r.Item(CommandItems::ActionWorkflowManagement, workflow);
  r.Item(CommandItems::EditTimeline, !workflow);
  r.Item(CommandItems::ActionEditTimeline, !workflow);

  r.Enable("ActionCustomReports", edit);
  r.Enable("ActionRunReport", received && KindIn(r.SelectedKind, {nkCurrentEvents, nkHistoricalEvents, nkEvent}));
  r.Enable("ActionExportCustomReportDatabase", r.Enabled("ActionRunReport"));

  r.Enable("ActionDocuments", edit);
  r.Enable("ActionCreateNewDocument", edit);
  r.Enable("ActionEditEventDocument", edit);
  r.Enable("ActionEditDocument", edit && r.SelectedKind == nkDocument);
  r.Enable("ActionDeleteDocument", r.Enabled("ActionEditDocument"));

  for (const char* action : {"ActionAttachments", "ActionAddAttachment", "ActionPublishAttachments"})
    r.Enable(action, edit);
  r.Enable("ActionEditEventAttachment", edit);
  r.Enable("ActionDownloadMultipleAttachments", received);
  r.Enable("ActionEditAttachment", edit && r.SelectedKind == nkAttachment);
  r.Enable("ActionDeleteAttachment", r.Enabled("ActionEditAttachment"));

  const bool attendee = edit && r.SelectedKind == nkAttendee;
  for (const char* action : {"ActionEditSelectedAttendee", "ActionEditSelectedUser", "ActionEditSelectedCompany"})
    r.Enable(action, attendee);

  r.Enable("ActionLibraryDocuments", r.Sub(513));
  r.Enable("ActionReviewProfile", r.Sub(1406));

  // The forum: administrators administer it, attendees ask questions.
  const bool forumOpen = !r.Project.IsEmpty() && received && r.Project.GetAttribute("isforumenabled") == "1";
  // The reference stays valid while other actions are written below, because std::map does not
  // move its elements when new ones are inserted.
  TCommandState& forum = r.S["ActionForum"];
  bool forumEnabled;
  // Without a project nobody administers a forum (and there is no object to test).
  const bool forumAdministrator = (v.AdministratorView || r.EventId >= 0) && r.Either(106, 603, r.EventId);
  if (forumAdministrator) {
    forum.TakeOverFrom = "ActionForumQuestions";
    // In the administrator view no attendee entry is needed. A user who administers the forum
    // through 603 on the event must also be an enabled attendee of it.
    forumEnabled = (r.EnabledAttendee || v.AdministratorView) && forumOpen;
    r.Enable("ActionEditForumQuestion", forumEnabled);
  } else {
    forum.TakeOverFrom = "ActionSubmitForumQuestion";
    forumEnabled = r.EnabledAttendee && forumOpen;
    r.Enable("ActionEditForumQuestion", false);
  }
  forum.Enabled = forumEnabled;
  r.Item(CommandItems::ButtonForum, forumEnabled && !v.SponsorView);
}

// Decides the commands whose inputs can change without a new selection. Live events come in two
// forms that are judged differently: nkPraxel and nkLiveEvent by what the poller reports,
// nkLiveEvent2 by the pause state its page last gave. On other nodes the live-event commands end
// up disabled, apart from the graph settings, which do not look at the node's kind.
void IdleActions(TRules& r) {
  const TCommandContext& c = r.C;
  const TLiveEventPollerInfo& poller = c.LiveEvent;
  const int kind = r.SelectedKind;
  const bool pollerNode = kind == nkPraxel || kind == nkLiveEvent;
  const bool pageNode = kind == nkLiveEvent2;
  // Asked only where a rule needs them: an object test may fetch the object's permissions.
  const auto pollerAllowed = [&r, &poller] { return r.Either(105, 610, poller.EventId); };
  // The page belongs to the selected project, so the project's id is asked; the test above uses
  // the id that the poller reports.
  const auto pageAllowed = [&r] { return r.Either(105, 610, r.EventId); };

  bool pause = false;
  // A page that was not asked, did not answer or answered something else can be neither paused nor
  // resumed. The permission comes last in both conditions, so it is asked only when the rest
  // already holds.
  if (pageNode) pause = (c.LivePagePauseState == lppRunning || c.LivePagePauseState == lppPaused) && pageAllowed();
  else if (pollerNode) pause = poller.PollingWindowOpen && !poller.Disabled && pollerAllowed();
  TCommandState& pauseState = r.S["ActionPauseEvent"];
  pauseState.Enabled = pause;
  const bool paused = pageNode ? c.LivePagePauseState == lppPaused : poller.Paused;
  // Resume is offered only while the command is enabled; a paused event the user may not control
  // shows the Pause texts. Both branches write the same four fields, because a field left unset
  // would keep the text or image of the other state. Tag 1 stands for resume, 0 for pause.
  if (pause && paused) {
    pauseState.Caption = SCaptionResume;
    pauseState.Hint = SHintResume;
    pauseState.ImageIndex = ResumeImageIndex;
    pauseState.Tag = 1;
  } else {
    pauseState.Caption = SCaptionPause;
    pauseState.Hint = SHintPause;
    pauseState.ImageIndex = PauseImageIndex;
    pauseState.Tag = 0;
  }

  bool message = false, proxyBid = false;
  if (pageNode) {
    message = proxyBid = pageAllowed();
  } else if (pollerNode) {
    message = poller.PollingWindowOpen && !poller.Disabled && pollerAllowed();
    // Proxy bids follow the time window and messages the polling window, so one command can be
    // enabled without the other.
    proxyBid = poller.InTimeWindow && !poller.Disabled && pollerAllowed();
  }
  r.Enable("ActionSendMessage", message);
  r.Enable("ActionSubmitProxyBid", proxyBid);

  // The kind is tested first because Selected is null without a selection; kind is then -1 and the
  // dereference is not reached. A missing attribute allows instant messages, only "0" turns them
  // off.
  const bool instantMessages = kind == nkLiveEvent && poller.PollingWindowOpen && !r.Selected->Xml.IsEmpty() &&
                               r.Selected->Xml.GetAttribute("isinstantmessengerenabled") != "0" &&
                               (!r.V.AdministratorView || r.Sub(105));
  r.Enable("ActionSendInstantMessage", instantMessages);

  bool pulse = false;
  if (pollerNode) pulse = !c.Closing && poller.Running && !poller.Historical && !poller.Disabled && pollerAllowed();
  else if (pageNode) pulse = pageAllowed();
  r.Enable("ActionShowPulseView", pulse);
  r.S["ActionShowPulseView"].Checked = c.PulseViewPanelVisible;

  const bool itemBids = !c.Closing && poller.Running && kind == nkLiveEvent && !r.V.AdministratorView &&
                        poller.AttendeePermissionUserType == putBidder && !poller.Disabled;
  r.Enable("ActionShowItemBidView", itemBids);
  r.S["ActionShowItemBidView"].Checked = c.ItemBidPanelVisible;
  r.Item(CommandItems::ButtonShowItemBidView, itemBids);
  // Assigned on each run, so an earlier request to close the panel does not linger once the panel
  // is gone or the action is allowed again.
  r.S.HideItemBidPanel = !itemBids && c.ItemBidPanelVisible;

  // The last part lets the administrator view pass and asks user type 0 of everybody else. The -1
  // that stands for no attendee node therefore fails outside that view.
  r.Enable("ActionGraphSettings", !c.Closing && poller.Running && !poller.Sealed &&
                                      !(!r.V.AdministratorView && poller.AttendeePermissionUserType != 0));

  // Alt+Enter is one command: the selected node's own properties, else its project's settings.
  r.Enable("ActionProperties", (c.TreePanelVisible && r.Selected &&
                                KindIn(kind, {1, 2, 3, nkProfile, nkQuestionnaire, nkCompanyProfile}) && !c.TreeBusy) ||
                                   r.Enabled("ActionEditEventProperties"));
  r.Enable("ActionDeleteConnection", c.TreePanelVisible && IsConnectionKind(kind));
  r.Enable("ActionRefresh", c.TreeFrameExists && !c.TreeBusy);
  r.Enable("ActionCopy", c.BrowserCanCopy);
  r.Enable("ActionPrintPreview", c.BrowserCanPrintPreview);
  r.Enable("ActionPrint", c.BrowserCanPrint);
  r.Enable("ActionQuestionnaireProperties", kind == nkQuestionnaire);
  r.S["ActionShowNavigation"].Checked = c.NavigationPanelVisible;
  r.S["ActionShowConnectionsAndEvents"].Checked = c.TreePanelVisible;
  r.S["ActionShowEventSearch"].Checked = c.EventSearchPanelVisible;
}

}  // namespace

// A null node gives an empty path, which the rules read as no selection.
std::vector<TCommandNode> CommandPathOf(const TNavigationNode* node) {
  std::vector<TCommandNode> path;
  for (; node; node = node->Parent()) path.push_back({node->Kind(), node->Element()});
  return path;
}

void UseGlobalPermissions(TCommandContext& context) {
  context.SubdomainPermission = [](int permission) { return HasSubdomainPermission(permission); };
  // Object ids arrive as text; one that is not a number is asked about as -1.
  context.ObjectPermission = [](int permission, int, const std::string& objectId) {
    return HasObjectPermission(permission, StrToIntDef(objectId, -1));
  };
  context.UserPermission = [](const TXMLNode& user, int permission) { return UserHasPermission(user, permission); };
}

// The path runs from the selection to the root, so the first match is the nearest. For event,
// current events, subdomain, subdomains, connection the subdomain is at index 2 and the connection
// at 4: the view is connected, administrator and within a listed subdomain, and sponsor view holds
// whatever the user type is.
TSelectionView ComputeSelectionView(const std::vector<TCommandNode>& path) {
  TSelectionView view;
  const auto kindAt = [&path](int kind) {
    return std::find_if(path.begin(), path.end(), [kind](const TCommandNode& node) { return node.Kind == kind; });
  };
  const auto connection =
      std::find_if(path.begin(), path.end(), [](const TCommandNode& node) { return IsConnectionKind(node.Kind); });
  const auto subdomain = kindAt(nkSubdomain);
  view.AdministratorView = subdomain != path.end();
  // AdministratorView is tested first because subdomain + 1 would step past the end when no
  // subdomain was found.
  view.WithinListedSubdomain =
      view.AdministratorView && std::any_of(subdomain + 1, path.end(), [](const TCommandNode& node) {
        return node.Kind == nkSubdomains;
      });
  view.Connected = connection != path.end();
  if (view.Connected && !connection->Xml.IsEmpty()) {
    // The fallbacks 4 and 1 equal the defaults of TSelectionView, so a connection without these
    // attributes reads like one without an element.
    view.UserType = StrToIntDef(Trim(connection->Xml.GetAttribute("usertype")), 4);
    view.PermissionUserType = StrToIntDef(Trim(connection->Xml.GetAttribute("permissionusertypeid")), 1);
  }
  // Anyone working inside a child subdomain of the tree works there as its sponsor.
  view.SponsorView = view.PermissionUserType == putSponsor || (view.AdministratorView && subdomain < connection);
  return view;
}

const TCommandState* TCommandStates::Find(const std::string& action) const {
  const auto it = Actions.find(action);
  return it == Actions.end() ? nullptr : &it->second;
}

bool TCommandStates::IsEnabled(const std::string& action) const {
  const TCommandState* state = Find(action);
  // An action that was given only a visibility has an entry but no enabled value, and counts as
  // disabled here.
  return state && state->Enabled.value_or(false);
}

// Works in two steps: the user id leads to the event attendee id in the project's attendee list,
// and that id leads to the user's entry in each survey. The search ends at the first enabled entry
// with a matching permission. Without a userPermission function the global UserHasPermission is
// asked.
bool CanUseSurveysAsAttendee(const TXMLNode& projectXml, const std::string& userId,
                             const std::function<bool(const TXMLNode& user, int permission)>& userPermission) {
  if (projectXml.IsEmpty()) return false;
  EnsureQnSelection(projectXml);
  const TXMLNode attendeeId = projectXml.SelectSingleNode("qn:attendees/qn:attendee[@userid = " +
                                                          XPathStringLiteral(userId) + "]/@eventattendeeid");
  // Without an id there is nothing to match the survey entries by, so the search ends before it
  // starts.
  if (attendeeId.IsEmpty() || attendeeId.NodeValue().empty()) return false;
  const std::string entryPath =
      "qn:questionnaireattendee[@eventattendeeid = " + XPathStringLiteral(attendeeId.NodeValue()) + "]";
  for (const TXMLNode& survey : projectXml.SelectNodes("qn:eventpackage/qn:questionnaires/qn:questionnaire")) {
    const TXMLNode entry = survey.SelectSingleNode(entryPath);
    if (entry.IsEmpty() || entry.GetAttribute("isenabled") != "1") continue;
    for (int permission : {902, 903, 906, 907, 908})
      if (userPermission ? userPermission(entry, permission) : UserHasPermission(entry, permission)) return true;
  }
  return false;
}

void UpdateSponsorView(const TCommandContext& context, TCommandStates& states) {
  states.View = ComputeSelectionView(context.Path);
  const bool sponsor = states.View.SponsorView;
  states["ActionAdministration"].Enabled = sponsor;
  states["ActionAdministration"].Visible = sponsor;
  states.ProjectToolbarVisible = sponsor;
  // Only nkLiveEvent itself brings up this bar; selecting a node of kind nkLiveEvent2 hides it.
  states.LiveEventToolbarVisible = sponsor && !context.Path.empty() && context.Path.front().Kind == nkLiveEvent;
}

void UpdateProjectActions(const TCommandContext& context, TCommandStates& states) {
  TRules rules(context, states);
  ProjectActions(rules);
}

// Needs states that already hold the project pass: ActionProperties falls back on
// ActionEditEventProperties, and on empty states that half of its rule would be false.
void ComputeIdleCommandStates(const TCommandContext& context, TCommandStates& states) {
  TRules rules(context, states);
  IdleActions(rules);
}

// Kept in step with IdleActions by hand: an action added there has to be named here as well.
const std::vector<std::string>& IdleCommandNames() {
  static const std::vector<std::string> names = {
      "ActionPauseEvent",     "ActionSendMessage",      "ActionSubmitProxyBid",  "ActionSendInstantMessage",
      "ActionShowPulseView",  "ActionShowItemBidView",  "ActionGraphSettings",   "ActionProperties",
      "ActionDeleteConnection", "ActionRefresh",        "ActionCopy",            "ActionPrintPreview",
      "ActionPrint",          "ActionQuestionnaireProperties", "ActionShowNavigation",
      "ActionShowConnectionsAndEvents", "ActionShowEventSearch"};
  return names;
}

TCommandStates ComputeCommandStates(const TCommandContext& context) {
  TCommandStates states;
  UpdateSponsorView(context, states);
  UpdateProjectActions(context, states);
  ComputeIdleCommandStates(context, states);
  return states;
}
