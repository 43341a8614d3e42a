// The main window's enabling rules over small trees: who sees the administration commands, what
// a project's state and the user's permissions enable, and the live-event commands.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "client/shell/UnitQuarnelCommandRules.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

namespace {

// A tree as XML: every element is a node, its "kind" attribute the node kind.
class CommandRulesTest : public ::testing::Test {
protected:
  // Replaces the whole document, so contexts for the new tree have to be built after the call. The
  // qn prefix must be bound again each time, because it belongs to the document just created and
  // XPath queries that use the prefix depend on it.
  void Load(const std::string& xml) {
    FDocument = TXMLDocument::Create();
    FDocument.LoadXML(xml);
    FDocument.SetSelectionNamespaces("xmlns:qn=\"quarnel-node-2.2\"");
  }
  // The path from the element with id="..." up to the root.
  std::vector<TCommandNode> PathTo(const std::string& id) const {
    // The selected node comes first and the root last; the live-event test relies on this when it
    // changes Path.front(). The id is pasted between single quotes in the XPath, so it must not
    // contain one itself.
    std::vector<TCommandNode> path;
    TXMLNode node = FDocument.DocumentElement().SelectSingleNode("//*[@id = '" + id + "']");
    EXPECT_FALSE(node.IsEmpty()) << id;
    // The walk stops at the document node above the root, which is not an element. A wrong id only
    // records a failure and returns an empty path, which the rules then see as no selection. Every
    // element from the selected one upwards needs a numeric kind.
    for (; node && node.NodeType() == NODE_ELEMENT; node = node.ParentNode())
      path.push_back({StrToInt(node.GetAttribute("kind")), node});
    return path;
  }
  // The permission callbacks keep a pointer to the fixture and read FSubdomain and FObject when
  // called, so later changes to those sets reach an existing context. AccessFlags is copied, so
  // FAccessFlags must be set before this call. UserId 7 matches the userid that Attendee writes.
  TCommandContext Context(const std::string& id) {
    TCommandContext context;
    if (!id.empty()) context.Path = PathTo(id);
    context.UserId = "7";
    context.AccessFlags = FAccessFlags;
    context.SubdomainPermission = [this](int p) { return FSubdomain.count(p) > 0; };
    // The answer depends on the permission number alone; module and object id are only recorded.
    // Each question is logged before it is answered, so refused ones appear too, for example
    // "910/2/9" for permission 910, module 2, object 9.
    context.ObjectPermission = [this](int p, int module, const std::string& objectId) {
      FAsked.push_back(Format("%d/%d/%s", {p, module, objectId}));
      return FObject.count(p) > 0;
    };
    // A survey attendee's permissions: the numbers in its "perms" attribute.
    context.UserPermission = [](const TXMLNode& user, int p) {
      // Both sides are padded with spaces so that only whole numbers match: 905 is found in "904
      // 905", while 90 is not.
      return (" " + user.GetAttribute("perms") + " ").find(" " + IntToStr(p) + " ") != std::string::npos;
    };
    return context;
  }

  // A sponsor (0) or bidder (1) connection with a project.
  static std::string Tree(int permissionUserType, const std::string& projectAttributes,
                          const std::string& projectContent = {}) {
    // The user type stays 2 and only the permission type varies. Both extra arguments go in as raw
    // XML: the attributes must not repeat id, kind or internaleventid, and the content becomes the
    // first children of the project. The value 55 is what the live-event tests use as EventId.
    return "<qn:root xmlns:qn=\"quarnel-node-2.2\" kind=\"0\">"
           "<qn:connection id=\"connection\" kind=\"2\" usertype=\"2\" permissionusertypeid=\"" +
           IntToStr(permissionUserType) +
           "\"><qn:currentevents id=\"current\" kind=\"4\">"
           "<qn:event id=\"project\" kind=\"6\" internaleventid=\"55\" " +
           projectAttributes + ">" + projectContent +
           "<qn:document id=\"document\" kind=\"31\"/><qn:attachment id=\"attachment\" kind=\"33\"/>"
           "<qn:attendee id=\"attendee\" kind=\"14\"/>"
           "<qn:questionnaire id=\"survey\" kind=\"41\" eventquestionnaireid=\"9\"/>"
           "<qn:liveevent id=\"live\" kind=\"23\"/><qn:liveevent2 id=\"page\" kind=\"51\"/>"
           "</qn:event></qn:currentevents></qn:connection></qn:root>";
  }
  // The userid ties this entry to the user of Context, and the 70 is what a survey's
  // questionnaireattendee entry must name to belong to the same user. Without an id or kind these
  // elements cannot be selected through PathTo.
  static std::string Attendee(const std::string& enabled) {
    return "<qn:attendees><qn:attendee userid=\"7\" eventattendeeid=\"70\" isenabled=\"" + enabled +
           "\"/></qn:attendees>";
  }

  TXMLDocument FDocument;
  // Permission numbers held in the subdomain. An empty set refuses everything, which is how each
  // test starts, since GoogleTest builds a new fixture per test.
  std::set<int> FSubdomain;
  // Permission numbers held on objects, whichever object is asked about.
  std::set<int> FObject;
  int FAccessFlags = 0;
  // Grows over all computations of one test and is not cleared in between, so a check for an entry
  // covers everything asked so far.
  std::vector<std::string> FAsked;
};

// ---- The selection view ----------------------------------------------------------------------

TEST_F(CommandRulesTest, SelectionViewFollowsTheConnectionAndTheSubdomainsAbove) {
  // One tree holds all the situations: a connection with both type attributes, one with neither,
  // one whose values are not numbers, and a bidder connection with a subdomain inside a subdomains
  // list and another directly below the connection.
  Load("<qn:root xmlns:qn=\"quarnel-node-2.2\" kind=\"0\">"
       "<qn:connection id=\"sponsor\" kind=\"2\" usertype=\"3\" permissionusertypeid=\"0\"/>"
       "<qn:connection id=\"plain\" kind=\"1\"/>"
       "<qn:connection id=\"odd\" kind=\"3\" usertype=\"x\" permissionusertypeid=\"two\"/>"
       "<qn:connection id=\"bidder\" kind=\"2\" usertype=\"1\" permissionusertypeid=\"1\">"
       "<qn:event id=\"bidderproject\" kind=\"6\"/>"
       "<qn:subdomains kind=\"37\"><qn:subdomain id=\"listed\" kind=\"38\">"
       "<qn:event id=\"listedproject\" kind=\"6\"/></qn:subdomain></qn:subdomains>"
       "<qn:subdomain id=\"unlisted\" kind=\"38\"/>"
       "</qn:connection></qn:root>");
  struct Case {
    const char* Id;
    bool Connected;
    int UserType, PermissionUserType;
    bool Sponsor, Administrator, Listed;
  };
  // Missing and unreadable types both fall back to 4 and 1. Below a subdomain the two types remain
  // those of the connection, here 1 and 1, while the sponsor and administrator views turn true.
  // Listed also needs the kind 37 node in between, which "unlisted" lacks.
  const Case cases[] = {
      {"", false, 4, 1, false, false, false},
      {"sponsor", true, 3, 0, true, false, false},
      {"plain", true, 4, 1, false, false, false},
      {"odd", true, 4, 1, false, false, false},
      {"bidderproject", true, 1, 1, false, false, false},
      // A bidder working inside a child subdomain works there as its sponsor.
      {"listedproject", true, 1, 1, true, true, true},
      {"listed", true, 1, 1, true, true, true},
      {"unlisted", true, 1, 1, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Id);
    // No element has an empty id, so PathTo would record a failure for the first case; an empty
    // path is passed instead.
    const TSelectionView view = ComputeSelectionView(*c.Id ? PathTo(c.Id) : std::vector<TCommandNode>{});
    EXPECT_EQ(view.Connected, c.Connected);
    EXPECT_EQ(view.UserType, c.UserType);
    EXPECT_EQ(view.PermissionUserType, c.PermissionUserType);
    EXPECT_EQ(view.SponsorView, c.Sponsor);
    EXPECT_EQ(view.AdministratorView, c.Administrator);
    EXPECT_EQ(view.WithinListedSubdomain, c.Listed);

    // The same selection goes through the full computation, to tie the visibility of the
    // administration command and the project toolbar to SponsorView rather than to the
    // connection's own type.
    const TCommandStates states = ComputeCommandStates(Context(c.Id));
    EXPECT_EQ(states.Find("ActionAdministration")->Visible, c.Sponsor);
    EXPECT_EQ(states.ProjectToolbarVisible, c.Sponsor);
    EXPECT_EQ(states.LiveEventToolbarVisible, false);
  }
}

TEST_F(CommandRulesTest, LiveEventToolbarOnlyForASponsorOnALiveEvent) {
  // Type 0 is the sponsor. The kind 23 node brings up the toolbar for it, while the kind 51 page
  // does so for neither type.
  for (int type : {0, 1}) {
    Load(Tree(type, "received=\"true\""));
    EXPECT_EQ(ComputeCommandStates(Context("live")).LiveEventToolbarVisible, type == 0);
    EXPECT_EQ(ComputeCommandStates(Context("page")).LiveEventToolbarVisible, false);
  }
}

// ---- Project actions ---------------------------------------------------------------------------

TEST_F(CommandRulesTest, NoSelectionDisablesProjectActionsAndLeavesTheAuditLogAlone) {
  Load(Tree(0, "received=\"true\""));
  // Rights are granted generously so that the disabled actions below can only be due to the
  // missing selection.
  FSubdomain = {101, 103, 108, 110, 111, 114, 501, 502};
  FObject = {602, 606, 608, 611};
  const TCommandStates states = ComputeCommandStates(Context(""));
  for (const char* action : {"ActionNewEvent", "ActionEditEventProperties", "ActionCloneEvent", "ActionDeleteEvent",
                             "ActionSendEmail", "ActionEventBids", "ActionAwardManagement", "ActionDocuments",
                             "ActionEditTimeline", "ActionForum", "ActionCompaniesAndUsers"})
    EXPECT_FALSE(states.IsEnabled(action)) << action;
  // Enabled has three states. Here it must be unset, or the command absent, which differs from a
  // stored false: the rules make no statement about the audit log when nothing is selected.
  const TCommandState* audit = states.Find("ActionViewAuditLog");
  EXPECT_TRUE(audit == nullptr || !audit->Enabled.has_value());
  // Nothing asks for a project's permissions without a project.
  EXPECT_TRUE(FAsked.empty());
}

// One selection with its rights and the full expected outcome. Enabled has to name every action of
// ProjectActions that should be on, because the test also fails for an enabled action that is not
// listed.
struct ProjectCase {
  const char* Name;
  int PermissionUserType;
  const char* Selected;
  const char* ProjectAttributes;
  const char* AttendeeEnabled;  // "" none
  std::set<int> Subdomain;
  std::set<int> Object;
  std::set<std::string> Enabled;  // of the actions checked below
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// ProjectCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ProjectCase& c, std::ostream* os) { *os << c.Name; }

// Only these names are compared. An action named in a case's Enabled set but absent from this list
// is not checked at all, so a new action has to be added here as well.
const char* const ProjectActions[] = {
    "ActionNewEvent",       "ActionEditEventProperties", "ActionLotsAndItems",      "ActionCloneEvent",
    "ActionDeleteEvent",    "ActionSendEmail",           "ActionEmailAttendeeWebBrowser", "ActionEventBids",
    "ActionAwardManagement", "ActionEventTriggers",      "ActionEditTimeline",      "ActionDocuments",
    "ActionEditDocument",   "ActionDeleteDocument",      "ActionEditAttachment",    "ActionDownloadMultipleAttachments",
    "ActionEditSelectedAttendee", "ActionEditSelectedCompany", "ActionRunReport",   "ActionViewAuditLog",
    "ActionCustomReports",  "ActionExportToXML"};

// Combines the tree and permission helpers of the fixture with GetParam, so the parameterised
// cases run on the same setup as the plain tests.
class ProjectActionsTest : public CommandRulesTest, public ::testing::WithParamInterface<ProjectCase> {};

TEST_P(ProjectActionsTest, EnablesWhatThePermissionsAndTheProjectAllow) {
  const ProjectCase& c = GetParam();
  // An empty AttendeeEnabled leaves out the attendees element altogether, which is a different
  // case from an entry with isenabled="0".
  const std::string attendee = *c.AttendeeEnabled ? Attendee(c.AttendeeEnabled) : std::string();
  // Every case has one lot, so a disabled action cannot be put down to a project without lots.
  const std::string lots = "<qn:lotgroups><qn:lotgroup><qn:lot/></qn:lotgroup></qn:lotgroups>";
  Load(Tree(c.PermissionUserType, c.ProjectAttributes, attendee + lots));
  FSubdomain = c.Subdomain;
  FObject = c.Object;
  const TCommandStates states = ComputeCommandStates(Context(c.Selected));
  // Compares in both directions: a listed action must be on and an unlisted one off.
  for (const char* action : ProjectActions)
    EXPECT_EQ(states.IsEnabled(action), c.Enabled.count(action) > 0) << action;
}

// What comes on in the cases below when 602 is held, the project is received and the attendee
// entry is enabled. With any of the three missing, as in DisabledAttendee, NotReceived or
// SelectedAttachmentWithoutEdit, none of these actions is expected.
const std::set<std::string> EditActions = {"ActionEditEventProperties", "ActionLotsAndItems", "ActionEventTriggers",
                                           "ActionAwardManagement", "ActionEditTimeline", "ActionDocuments",
                                           "ActionCustomReports", "ActionExportToXML"};

// Takes the base by value and extends that copy, so EditActions stays the same for the other
// cases. A name that is already present changes nothing.
std::set<std::string> With(std::set<std::string> base, std::initializer_list<const char*> more) {
  for (const char* name : more) base.insert(name);
  return base;
}

// The case name becomes part of the test name, so it must be unique and made of characters
// GoogleTest accepts there. Selection matters besides rights: SponsorRights selects a document and
// gains its edit and delete actions, while SelectedAttendee gains the attendee and company ones.
// ActionNewEvent survives in NotReceived because it does not need the project's content.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectActionsTest,
    ::testing::Values(
        // A bidder attendee with editing rights on the project.
        ProjectCase{"AttendeeEdits", 1, "project", "received=\"true\"", "1", {}, {602, 616, 612},
                    With(EditActions, {"ActionDownloadMultipleAttachments", "ActionRunReport", "ActionViewAuditLog"})},
        // A disabled attendee entry takes editing away despite 602.
        ProjectCase{"DisabledAttendee", 1, "project", "received=\"true\"", "0", {}, {602},
                    {"ActionDownloadMultipleAttachments", "ActionRunReport"}},
        ProjectCase{"NoAttendee", 1, "project", "received=\"true\"", "", {}, {602},
                    {"ActionDownloadMultipleAttachments", "ActionRunReport"}},
        // Not loaded yet: nothing of the project, even with every right.
        ProjectCase{"NotReceived", 0, "project", "received=\"false\"", "1", {101, 103, 107, 108, 110, 111},
                    {602, 605, 606, 608, 611}, {"ActionNewEvent"}},
        // The sponsor's project-level rights.
        ProjectCase{"SponsorRights", 0, "document", "received=\"true\"", "1", {101, 118}, {602, 606, 608, 611},
                    With(EditActions, {"ActionNewEvent", "ActionCloneEvent", "ActionDeleteEvent", "ActionSendEmail",
                                       "ActionEmailAttendeeWebBrowser", "ActionEventBids", "ActionEditDocument",
                                       "ActionDeleteDocument", "ActionDownloadMultipleAttachments"})},
        ProjectCase{"SelectedAttendee", 0, "attendee", "received=\"true\"", "1", {}, {602},
                    With(EditActions, {"ActionEditSelectedAttendee", "ActionEditSelectedCompany",
                                       "ActionDownloadMultipleAttachments"})},
        ProjectCase{"SelectedAttachmentWithoutEdit", 0, "attachment", "received=\"true\"", "1", {}, {},
                    {"ActionDownloadMultipleAttachments"}}),
    [](const ::testing::TestParamInfo<ProjectCase>& info) { return std::string(info.param.Name); });

TEST_F(CommandRulesTest, AdministratorViewTestsSubdomainConstants) {
  // The connection itself is a bidder's and the project has no attendee entry. The administrator
  // view comes solely from the listed subdomain above the project.
  Load("<qn:root xmlns:qn=\"quarnel-node-2.2\" kind=\"0\">"
       "<qn:connection kind=\"2\" permissionusertypeid=\"1\"><qn:subdomains kind=\"37\"><qn:subdomain kind=\"38\">"
       "<qn:event id=\"project\" kind=\"6\" internaleventid=\"55\" received=\"true\" hasworkflow=\"1\">"
       "<qn:lotgroups><qn:lotgroup><qn:lot/></qn:lotgroup></qn:lotgroups>"
       "<qn:questionnaire id=\"survey\" kind=\"41\" eventquestionnaireid=\"9\"/></qn:event>"
       "</qn:subdomain></qn:subdomains></qn:connection></qn:root>");
  // The access flags stay the same for the whole test, so the change from disabled to enabled
  // further down comes from the subdomain permissions alone.
  FAccessFlags = 2 | 4 | 16;
  FObject = {602, 605, 606, 607, 608, 611, 701, 805, 910, 909};  // project-level: ignored here
  TCommandStates states = ComputeCommandStates(Context("project"));
  for (const char* action : {"ActionEditEventProperties", "ActionCloneEvent", "ActionDeleteEvent", "ActionSendEmail",
                             "ActionEventBids", "ActionWorkflowManagement", "ActionSkellanManagement",
                             "ActionDecisionAnalysis", "ActionEventTriggers", "ActionViewAuditLog", "ActionProperties"})
    EXPECT_FALSE(states.IsEnabled(action)) << action;
  // Award management needs only a loaded project in this view.
  EXPECT_TRUE(states.IsEnabled("ActionAwardManagement"));

  // FObject keeps its values; only the subdomain numbers are new. Before this FSubdomain was
  // empty, so each action below moves from off to on through this set.
  FSubdomain = {103, 108, 109, 110, 111, 112, 117, 201, 401, 114};
  states = ComputeCommandStates(Context("project"));
  for (const char* action : {"ActionEditEventProperties", "ActionCloneEvent", "ActionDeleteEvent", "ActionSendEmail",
                             "ActionEventBids", "ActionWorkflowManagement", "ActionSkellanManagement",
                             "ActionDecisionAnalysis", "ActionEventTriggers", "ActionViewAuditLog"})
    EXPECT_TRUE(states.IsEnabled(action)) << action;
  // Alt+Enter, the properties command, edits the project where the project node has none of its own.
  EXPECT_TRUE(states.IsEnabled("ActionProperties"));
  // On a survey the audit log needs 208 instead of 114.
  EXPECT_FALSE(ComputeCommandStates(Context("survey")).IsEnabled("ActionViewAuditLog"));
  // 114 is still held and was not enough for the survey, so 208 is what makes the difference in
  // the next check.
  FSubdomain.insert(208);
  EXPECT_TRUE(ComputeCommandStates(Context("survey")).IsEnabled("ActionViewAuditLog"));
}

TEST_F(CommandRulesTest, SurveyAuditLogTestsTheSurveyObject) {
  Load(Tree(1, "received=\"true\"", Attendee("1")));
  FObject = {909, 910};
  EXPECT_TRUE(ComputeCommandStates(Context("survey")).IsEnabled("ActionViewAuditLog"));
  // The question must name the survey and not the project: 9 is the eventquestionnaireid of the
  // survey node, whereas the project's internaleventid is 55.
  EXPECT_NE(std::find(FAsked.begin(), FAsked.end(), "910/2/9"), FAsked.end());
  // 910 alone does not suffice; with 909 taken away the command goes off.
  FObject = {910};
  EXPECT_FALSE(ComputeCommandStates(Context("survey")).IsEnabled("ActionViewAuditLog"));
  // Other kinds never offer it.
  FObject = {612, 616, 909, 910};
  // All four audit permissions are held, so the refusal is due to the kind of the selected node.
  EXPECT_FALSE(ComputeCommandStates(Context("live")).IsEnabled("ActionViewAuditLog"));
}

// Runs all four combinations of workflow and access flag 4 with the same rights. With a workflow
// but without the flag, neither action is enabled: management lacks its flag, and the timeline is
// ruled out by the workflow.
TEST_F(CommandRulesTest, TimelineAndWorkflowManagementAreNeverOfferedTogether) {
  for (const char* workflow : {"1", "0"}) {
    for (int flags : {0, 4}) {
      SCOPED_TRACE(std::string(workflow) + "/" + IntToStr(flags));
      Load(Tree(1, std::string("received=\"true\" hasworkflow=\"") + workflow + "\"", Attendee("1")));
      FAccessFlags = flags;
      FObject = {602, 607};
      const TCommandStates states = ComputeCommandStates(Context("project"));
      const bool management = states.IsEnabled("ActionWorkflowManagement");
      const bool timeline = states.IsEnabled("ActionEditTimeline");
      EXPECT_FALSE(management && timeline);
      EXPECT_EQ(management, std::string(workflow) == "1" && flags == 4);
      EXPECT_EQ(timeline, std::string(workflow) == "0");
      for (const char* item : {CommandItems::WorkflowManagement, CommandItems::ActionWorkflowManagement})
        EXPECT_EQ(states.ItemVisible.at(item), management);
      // The timeline items are the counterpart of the management items, not of the timeline
      // action. For workflow 1 and flags 0 they are visible although ActionEditTimeline is
      // disabled. Using at() makes the test fail if the rules set no visibility for an item.
      for (const char* item : {CommandItems::EditTimeline, CommandItems::ActionEditTimeline})
        EXPECT_EQ(states.ItemVisible.at(item), !management);
    }
  }
}

TEST_F(CommandRulesTest, SurveysAsAttendeeNeedAnEnabledEntryWithAResponsePermission) {
  struct Case {
    const char* Entry;
    bool Expected;
  };
  // An entry counts if it names attendee 70, is enabled and holds a fitting permission. 903 and
  // 908 fit, 904 and 905 do not. The last two rows hold 902 but fail for other reasons: one entry
  // is disabled, the other belongs to attendee 71.
  const Case cases[] = {
      {"<qn:questionnaireattendee eventattendeeid=\"70\" isenabled=\"1\" perms=\"903\"/>", true},
      {"<qn:questionnaireattendee eventattendeeid=\"70\" isenabled=\"1\" perms=\"908\"/>", true},
      {"<qn:questionnaireattendee eventattendeeid=\"70\" isenabled=\"1\" perms=\"904 905\"/>", false},
      {"<qn:questionnaireattendee eventattendeeid=\"70\" isenabled=\"0\" perms=\"902\"/>", false},
      {"<qn:questionnaireattendee eventattendeeid=\"71\" isenabled=\"1\" perms=\"902\"/>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Entry);
    // A survey with the user's entry after one without it.
    const std::string package =
        "<qn:eventpackage><qn:questionnaires><qn:questionnaire/><qn:questionnaire>" + std::string(c.Entry) +
        "</qn:questionnaire></qn:questionnaires></qn:eventpackage>";
    // Not loaded and without 701 to 704: the entry alone decides.
    Load(Tree(1, "received=\"false\"", Attendee("1") + package));
    EXPECT_EQ(ComputeCommandStates(Context("project")).IsEnabled("ActionSkellanManagement"), c.Expected);
  }
  // No entry for the user at all.
  Load(Tree(1, "received=\"true\""));
  // This project is loaded, yet it has neither an attendee nor a survey entry and no rights are
  // held, so loading alone does not enable the command.
  EXPECT_FALSE(ComputeCommandStates(Context("project")).IsEnabled("ActionSkellanManagement"));
  // Project rights with the survey access flag.
  Load(Tree(1, "received=\"true\"", Attendee("1")));
  // The second way in: no questionnaireattendee entry exists here, and permission 703 together
  // with access flag 2 enables the command.
  FObject = {703};
  FAccessFlags = 2;
  EXPECT_TRUE(ComputeCommandStates(Context("project")).IsEnabled("ActionSkellanManagement"));
}

TEST_F(CommandRulesTest, ForumTakesOverTheAdministratorsOrTheAttendeesCommand) {
  struct Case {
    const char* Attendee;
    const char* ForumEnabled;
    bool Administrator;
    const char* TakesOver;
    bool Enabled;
  };
  // Which command is taken over depends only on the administrator right, even while the forum is
  // unusable: the last row still names ActionForumQuestions but is disabled. Enabling needs both
  // an enabled attendee entry and isforumenabled="1", for administrators too.
  const Case cases[] = {
      {"1", "1", false, "ActionSubmitForumQuestion", true},
      {"0", "1", false, "ActionSubmitForumQuestion", false},
      {"1", "0", false, "ActionSubmitForumQuestion", false},
      {"1", "1", true, "ActionForumQuestions", true},
      {"0", "1", true, "ActionForumQuestions", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Attendee) + c.ForumEnabled + (c.Administrator ? "a" : ""));
    Load(Tree(1, std::string("received=\"true\" isforumenabled=\"") + c.ForumEnabled + "\"", Attendee(c.Attendee)));
    // 603 is the object permission that makes the user a forum administrator.
    FObject = c.Administrator ? std::set<int>{603} : std::set<int>{};
    const TCommandStates states = ComputeCommandStates(Context("project"));
    EXPECT_EQ(states.Find("ActionForum")->TakeOverFrom, c.TakesOver);
    EXPECT_EQ(states.IsEnabled("ActionForum"), c.Enabled);
    EXPECT_EQ(states.IsEnabled("ActionEditForumQuestion"), c.Administrator && c.Enabled);
    // A bidder sees the forum button while the forum is usable.
    EXPECT_EQ(states.ItemVisible.at(CommandItems::ButtonForum), c.Enabled);
  }
}

TEST_F(CommandRulesTest, ModuleCommandsFollowConnectionSponsorAndAccessFlags) {
  Load(Tree(1, "received=\"true\""));
  // These subdomain rights stay in force to the end of the test. Later differences come from the
  // connection type, the access flags or the missing selection.
  FSubdomain = {301, 1401, 1502, 1701, 508, 516, 501, 502, 114, 208, 504};
  FAccessFlags = 8;
  TCommandStates states = ComputeCommandStates(Context("project"));
  // Contracts are a sponsor's module.
  EXPECT_FALSE(states.IsEnabled("ActionContractManagement"));
  EXPECT_FALSE(states.IsEnabled("ActionWebBrowserContractSearch"));
  for (const char* action : {"ActionSupplierManagement", "ActionLumivax", "ActionSupplierPerformanceManagement"}) {
    EXPECT_TRUE(states.IsEnabled(action)) << action;
    // Enabled and Visible are decided separately: for a bidder these commands are on but hidden,
    // so neither value may be derived from the other.
    EXPECT_EQ(states.Find(action)->Visible, false) << action;
  }
  // The resource library needs its access flag as well as 508.
  EXPECT_FALSE(states.IsEnabled("ActionResourceLibrary"));
  EXPECT_FALSE(states.ItemVisible.at(CommandItems::ButtonResourceLibrary));
  EXPECT_TRUE(states.IsEnabled("ActionAuditLogSearch"));
  EXPECT_EQ(states.Find("ActionAuditLogSearch")->Visible, true);
  EXPECT_EQ(states.Find("ActionPermissionsAndRoles")->Visible, false);
  EXPECT_TRUE(states.IsEnabled("ActionSubdomainOptions"));
  // A bidder sees the instant-message button, a sponsor the live-event group's items.
  EXPECT_TRUE(states.ItemVisible.at(CommandItems::ButtonSendInstantMessage));
  EXPECT_FALSE(states.ItemVisible.at(CommandItems::GraphSettings));

  // Same rights, now on a sponsor's connection. The flags have to be set before the next Context
  // call, which copies them.
  Load(Tree(0, "received=\"true\""));
  FAccessFlags = 8 | 32;
  states = ComputeCommandStates(Context("project"));
  EXPECT_TRUE(states.IsEnabled("ActionContractManagement"));
  EXPECT_TRUE(states.IsEnabled("ActionWebBrowserContractManagement"));
  // The action is enabled while this item stays hidden, so item visibility has to be checked on
  // its own.
  EXPECT_FALSE(states.ItemVisible.at(CommandItems::ContractManagement));
  EXPECT_TRUE(states.IsEnabled("ActionResourceLibrary"));
  EXPECT_TRUE(states.ItemVisible.at(CommandItems::ResourceLibrary));
  EXPECT_FALSE(states.ItemVisible.at(CommandItems::ButtonSendInstantMessage));
  EXPECT_TRUE(states.ItemVisible.at(CommandItems::SendInstantMessage));

  // Without a connection nothing of the modules.
  states = ComputeCommandStates(Context(""));
  for (const char* action : {"ActionSupplierManagement", "ActionLumivax", "ActionSupplierPerformanceManagement"})
    EXPECT_FALSE(states.IsEnabled(action)) << action;
}

// ---- The idle pass -----------------------------------------------------------------------------

TEST_F(CommandRulesTest, PauseFollowsThePageStateOrThePoller) {
  Load(Tree(0, "received=\"true\""));
  FObject = {610};
  struct Case {
    const char* Selected;
    int PageState;
    bool Window, Disabled, Paused;
    bool Enabled;
    const char* Caption;
  };
  // A "page" selection is judged by PageState, a "live" one by the poller. So "live" with
  // lppPaused but no polling window stays disabled, and with a window its Paused flag decides the
  // caption. A project gets no pause command, whatever both say.
  const Case cases[] = {
      {"page", lppNotAsked, false, false, false, false, SCaptionPause},
      {"page", lppNoAnswer, false, false, false, false, SCaptionPause},
      {"page", lppOtherAnswer, false, false, false, false, SCaptionPause},
      {"page", lppRunning, false, false, false, true, SCaptionPause},
      {"page", lppPaused, false, false, false, true, SCaptionResume},
      {"live", lppPaused, false, false, true, false, SCaptionPause},
      {"live", lppNotAsked, true, false, false, true, SCaptionPause},
      {"live", lppNotAsked, true, false, true, true, SCaptionResume},
      {"live", lppNotAsked, true, true, false, false, SCaptionPause},
      {"project", lppPaused, true, false, true, false, SCaptionPause},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Selected) + IntToStr(c.PageState) + (c.Window ? "w" : "") + (c.Paused ? "p" : ""));
    TCommandContext context = Context(c.Selected);
    context.LivePagePauseState = c.PageState;
    context.LiveEvent.PollingWindowOpen = c.Window;
    context.LiveEvent.Disabled = c.Disabled;
    context.LiveEvent.Paused = c.Paused;
    // Equals the internaleventid that Tree gives the project, so the poller's event is the one
    // selected.
    context.LiveEvent.EventId = 55;
    const TCommandStates states = ComputeCommandStates(context);
    const TCommandState& pause = *states.Find("ActionPauseEvent");
    // Enabled is optional, and an unset value equals neither true nor false. Rows expecting false
    // therefore require the rules to store a false.
    EXPECT_EQ(pause.Enabled, c.Enabled);
    EXPECT_EQ(*pause.Caption, c.Caption);
    // Image and tag go with the caption and are set for disabled rows too, which show the pause
    // look with tag 0. Only a caption of SCaptionResume brings the resume image and tag 1.
    EXPECT_EQ(*pause.ImageIndex, std::string(c.Caption) == SCaptionResume ? ResumeImageIndex : PauseImageIndex);
    EXPECT_EQ(*pause.Tag, std::string(c.Caption) == SCaptionResume ? 1 : 0);
  }
  // Without the right nothing is offered.
  FObject.clear();
  // The same selection and page state as the enabled lppRunning row above, so only the cleared
  // permission can turn the command off.
  TCommandContext context = Context("page");
  context.LivePagePauseState = lppRunning;
  EXPECT_FALSE(ComputeCommandStates(context).IsEnabled("ActionPauseEvent"));
}

TEST_F(CommandRulesTest, LiveEventCommandsOfThePoller) {
  Load(Tree(1, "received=\"true\""));
  FObject = {610};
  TCommandContext context = Context("live");
  // One context is changed step by step through the test, so each stage inherits what earlier ones
  // set. Starting from default values leaves the polling window closed and every flag not set
  // below at its default.
  context.LiveEvent = {};
  context.LiveEvent.Running = true;
  context.LiveEvent.InTimeWindow = true;
  context.LiveEvent.EventId = 55;
  context.LiveEvent.AttendeePermissionUserType = 1;
  context.ItemBidPanelVisible = true;
  context.PulseViewPanelVisible = true;

  TCommandStates states = ComputeCommandStates(context);
  // Proxy bids only need the time window; messages need the event's polling window.
  EXPECT_TRUE(states.IsEnabled("ActionSubmitProxyBid"));
  EXPECT_FALSE(states.IsEnabled("ActionSendMessage"));
  EXPECT_FALSE(states.IsEnabled("ActionSendInstantMessage"));
  EXPECT_TRUE(states.IsEnabled("ActionShowPulseView"));
  EXPECT_EQ(states.Find("ActionShowPulseView")->Checked, true);
  EXPECT_TRUE(states.IsEnabled("ActionShowItemBidView"));
  EXPECT_FALSE(states.HideItemBidPanel);
  // A bidder's attendee does not change the graph.
  EXPECT_FALSE(states.IsEnabled("ActionGraphSettings"));

  // The tree still has a bidder's connection. The attendee's own permission type, now 0, is what
  // enables the graph settings and takes away the item bids.
  context.LiveEvent.PollingWindowOpen = true;
  context.LiveEvent.AttendeePermissionUserType = 0;
  states = ComputeCommandStates(context);
  EXPECT_TRUE(states.IsEnabled("ActionSendMessage"));
  EXPECT_TRUE(states.IsEnabled("ActionSendInstantMessage"));
  EXPECT_TRUE(states.IsEnabled("ActionGraphSettings"));
  // Only a bidder follows the item bids; the open panel must close.
  EXPECT_FALSE(states.IsEnabled("ActionShowItemBidView"));
  // Asked for because ItemBidPanelVisible is still true while its command has just gone off; in
  // the first stage the panel was open with the command on, and nothing had to be hidden.
  EXPECT_TRUE(states.HideItemBidPanel);
  EXPECT_FALSE(states.ItemVisible.at(CommandItems::ButtonShowItemBidView));

  context.LiveEvent.Sealed = true;
  context.LiveEvent.Historical = true;
  states = ComputeCommandStates(context);
  EXPECT_FALSE(states.IsEnabled("ActionGraphSettings"));
  EXPECT_FALSE(states.IsEnabled("ActionShowPulseView"));

  // Closing the window stops what depends on the poller.
  context.LiveEvent.Sealed = context.LiveEvent.Historical = false;
  context.Closing = true;
  states = ComputeCommandStates(context);
  for (const char* action : {"ActionGraphSettings", "ActionShowPulseView", "ActionShowItemBidView"})
    EXPECT_FALSE(states.IsEnabled(action)) << action;

  // The instant messenger can be switched off on the node.
  context.Closing = false;
  // Path.front() is the selected live event. The polling window is still open and the command was
  // enabled under these conditions before, so the attribute alone switches it off.
  context.Path.front().Xml.SetAttribute("isinstantmessengerenabled", "0");
  EXPECT_FALSE(ComputeCommandStates(context).IsEnabled("ActionSendInstantMessage"));
}

TEST_F(CommandRulesTest, TreeAndBrowserCommands) {
  Load(Tree(0, "received=\"true\""));
  struct Case {
    const char* Selected;
    bool PanelVisible, Busy;
    bool Properties, DeleteConnection, Refresh;
  };
  // The three commands react differently. Hiding the tree panel turns off properties and
  // connection deletion but not refresh; a busy tree turns off properties and refresh but not
  // deletion. The project row has no properties command because no editing right is held here.
  const Case cases[] = {
      {"connection", true, false, true, true, true},
      {"connection", false, false, false, false, true},
      {"connection", true, true, false, true, false},
      {"survey", true, false, true, false, true},
      {"project", true, false, false, false, true},
      {"", true, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Selected) + (c.PanelVisible ? "v" : "") + (c.Busy ? "b" : ""));
    TCommandContext context = Context(c.Selected);
    context.TreePanelVisible = c.PanelVisible;
    context.TreeBusy = c.Busy;
    // Only printing is allowed by the browser state; copying is left at its default, which is why
    // ActionCopy is expected off in every row.
    context.BrowserCanPrint = true;
    context.EventSearchPanelVisible = true;
    const TCommandStates states = ComputeCommandStates(context);
    EXPECT_EQ(states.IsEnabled("ActionProperties"), c.Properties);
    EXPECT_EQ(states.IsEnabled("ActionDeleteConnection"), c.DeleteConnection);
    EXPECT_EQ(states.IsEnabled("ActionRefresh"), c.Refresh);
    EXPECT_TRUE(states.IsEnabled("ActionPrint"));
    EXPECT_FALSE(states.IsEnabled("ActionCopy"));
    // The check mark follows the panel's visibility alone, whatever is selected and whether or not
    // the tree is busy.
    EXPECT_EQ(states.Find("ActionShowConnectionsAndEvents")->Checked, c.PanelVisible);
    EXPECT_EQ(states.Find("ActionShowEventSearch")->Checked, true);
    EXPECT_EQ(states.IsEnabled("ActionQuestionnaireProperties"), std::string(c.Selected) == "survey");
  }
}

}  // namespace
