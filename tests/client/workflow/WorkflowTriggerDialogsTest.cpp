// The trigger wizard's pages and checks (each trigger type with what it applies to, its object
// statuses and actions), the element it writes, the trigger-time dialog's offsets and statuses,
// and the two attendee-status dialogs, on small fixtures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/workflow/UnitWorkflowAttendeeStatus.h"
#include "client/workflow/UnitWorkflowDocument.h"
#include "client/workflow/UnitWorkflowTriggerTime.h"
#include "client/workflow/UnitWorkflowTriggerWizard.h"

namespace {

// Drives the classes behind the trigger and attendee-status dialogs with XML held in string
// literals, and checks them through their accessors and through the element they return. The
// wizard tests share a fixture that parses the literals and loads one wizard from them; a test
// then enters a page, toggles or selects something, and reads the written trigger back. The other
// dialogs are loaded directly, largely from tables of cases. The current time is handed in, so
// results do not depend on the day of the run. Identifiers such as 502 or 61 link the literals, so
// changing one affects several tests.
const char* const Project =
    "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"9\" name=\"Paper tender\"><qn:attendees>"
    "<qn:attendee eventattendeeid=\"501\" userid=\"42\" companyname=\"Buyer Ltd\" firstname=\"Tess\" lastname=\"Tester\" "
    "isenabled=\"1\" isowner=\"1\"><qn:permissions permissionroleid=\"5\"/></qn:attendee>"
    "<qn:attendee eventattendeeid=\"502\" userid=\"77\" companyname=\"Paper Co\" firstname=\"Paula\" lastname=\"Paper\" "
    "isenabled=\"1\" isowner=\"0\"><qn:permissions permissionroleid=\"7\"/></qn:attendee>"
    "<qn:attendee eventattendeeid=\"503\" userid=\"78\" companyname=\"Off &amp; Co\" firstname=\"Dis\" lastname=\"Abled\" "
    "isenabled=\"0\" isowner=\"0\"><qn:permissions permissionroleid=\"7\"/></qn:attendee>"
    "<qn:attendee eventattendeeid=\"504\" userid=\"79\" companyname=\"Aardvark Ltd\" firstname=\"Mo\" lastname=\"Manager\" "
    "isenabled=\"1\" isowner=\"0\" ismessagemanager=\"1\"><qn:permissions permissionroleid=\"5\"/></qn:attendee>"
    "</qn:attendees><qn:eventpackage>"
    "<qn:documents><qn:document eventdocumentid=\"11\" name=\"Terms\"/></qn:documents>"
    "<qn:attachments><qn:attachment attachmentid=\"21\" filename=\"spec.pdf\" isprivate=\"0\"/>"
    "<qn:attachment attachmentid=\"22\" filename=\"internal.xls\" isprivate=\"1\"/></qn:attachments>"
    "<qn:questionnaires><qn:questionnaire eventquestionnaireid=\"31\" name=\"Survey\"/></qn:questionnaires>"
    "</qn:eventpackage></qn:event>";

// Activity 1 (a survey) has a default status, activity 2 none.
const char* const Workflow =
    "<qn:workflow xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"9\">"
    "<qn:workflowactivity workflowactivityid=\"1\" name=\"Supplier survey\" workflowactivitytypeid=\"4\" "
    "starttime=\"2026-12-07T08:00:00\" endtime=\"2026-12-11T17:00:00\"><qn:statuses>"
    "<qn:status workflowactivitystatusid=\"61\" name=\"Submitted\" isdefault=\"0\" workflowactivitystatuslevelid=\"0\"/>"
    "<qn:status workflowactivitystatusid=\"62\" name=\"Not submitted\" isdefault=\"1\" color=\"FF8000\"/>"
    "</qn:statuses><qn:attendeestatuses>"
    "<qn:attendeestatus workflowactivityid=\"1\" eventattendeeid=\"502\" workflowactivitystatusid=\"61\"/>"
    "</qn:attendeestatuses></qn:workflowactivity>"
    "<qn:workflowactivity workflowactivityid=\"2\" name=\"Bids\" workflowactivitytypeid=\"7\" "
    "starttime=\"2026-12-14T08:00:00\" endtime=\"2026-12-18T17:00:00\"><qn:statuses>"
    "<qn:status workflowactivitystatusid=\"71\" name=\"Bid\" isdefault=\"0\"/></qn:statuses></qn:workflowactivity>"
    "</qn:workflow>";

// A type's workflowactivitytypeid ties it to activities of that kind. Types 5, 6 and 14 have none
// and therefore suit every activity here. For the two scheduled types, isactivitystart selects
// whether times count from the activity's start or its end. Attachment deliberately has no
// statuses, which gives the tests a type with an object list but an empty status list.
const char* const Types =
    "<qn:workflowtriggertypes xmlns:qn=\"quarnel-node-2.2\">"
    "<qn:workflowtriggertype workflowtriggertypeid=\"1\" name=\"Project status\" workflowactivitytypeid=\"1\" isscheduled=\"0\">"
    "<qn:workflowtriggerstatuses><qn:workflowtriggerstatus name=\"Opened\"/><qn:workflowtriggerstatus name=\"Closed\"/>"
    "</qn:workflowtriggerstatuses></qn:workflowtriggertype>"
    "<qn:workflowtriggertype workflowtriggertypeid=\"2\" name=\"Document\" workflowactivitytypeid=\"2\" isscheduled=\"0\">"
    "<qn:workflowtriggerstatuses><qn:workflowtriggerstatus name=\"Accepted\"/></qn:workflowtriggerstatuses></qn:workflowtriggertype>"
    "<qn:workflowtriggertype workflowtriggertypeid=\"3\" name=\"Attachment\" workflowactivitytypeid=\"3\" isscheduled=\"0\"/>"
    "<qn:workflowtriggertype workflowtriggertypeid=\"4\" name=\"Survey response\" workflowactivitytypeid=\"4\" isscheduled=\"0\">"
    "<qn:workflowtriggerstatuses><qn:workflowtriggerstatus name=\"Started\"/><qn:workflowtriggerstatus name=\"Submitted\"/>"
    "</qn:workflowtriggerstatuses></qn:workflowtriggertype>"
    "<qn:workflowtriggertype workflowtriggertypeid=\"5\" name=\"Any status\" isscheduled=\"0\"/>"
    "<qn:workflowtriggertype workflowtriggertypeid=\"6\" name=\"From start\" isscheduled=\"1\" isactivitystart=\"1\"/>"
    "<qn:workflowtriggertype workflowtriggertypeid=\"14\" name=\"From end\" isscheduled=\"1\" isactivitystart=\"0\"/>"
    "</qn:workflowtriggertypes>";

// Of these four roles two become attendee groups: 5 and 7. Role 1 has module 0 and role 8 is
// deleted, and neither may show up in the wizard's groups. Role 7 differs from role 5 in
// permissionusertypeid, which keeps its holders out of the list of e-mail senders.
const char* const Roles =
    "<qn:permissionroles xmlns:qn=\"quarnel-node-2.2\">"
    "<qn:permissionrole permissionroleid=\"1\" name=\"Administrator\" sortorder=\"1\" isdeleted=\"0\">"
    "<qn:permissionset permissionmoduleid=\"0\" permissionusertypeid=\"0\"/></qn:permissionrole>"
    "<qn:permissionrole permissionroleid=\"5\" name=\"Project Manager\" sortorder=\"5\" isdeleted=\"0\">"
    "<qn:permissionset permissionmoduleid=\"1\" permissionusertypeid=\"0\"/></qn:permissionrole>"
    "<qn:permissionrole permissionroleid=\"7\" name=\"Project Bidder\" sortorder=\"7\" isdeleted=\"0\">"
    "<qn:permissionset permissionmoduleid=\"1\" permissionusertypeid=\"1\"/></qn:permissionrole>"
    "<qn:permissionrole permissionroleid=\"8\" name=\"Old role\" sortorder=\"8\" isdeleted=\"1\">"
    "<qn:permissionset permissionmoduleid=\"1\" permissionusertypeid=\"0\"/></qn:permissionrole>"
    "</qn:permissionroles>";

// An element without key, type or activity, as the starting point for a new trigger; whatever the
// tests read from it later was put there by the wizard.
const std::string NewTrigger = "<qn:trigger xmlns:qn=\"quarnel-node-2.2\"/>";

// Google Test builds a new fixture object for every test, so the nodes are parsed afresh and edits
// cannot leak from one test to the next. Within one test, repeated calls of Open share the same
// nodes and the same wizard, and Load has to start the wizard over.
class TriggerWizard : public ::testing::Test {
protected:
  // The expected execution times are written exactly as the stored times plus the offset, which
  // holds only while local time equals UTC. The zone is set by a free function and not on the
  // wizard, so TearDown has to undo it for the tests that follow.
  void SetUp() override { SetLocalTimeZone("UTC"); }
  void TearDown() override { SetLocalTimeZone(""); }

  // activityId empty: opened without an activity.
  void Open(const std::string& triggerXml, const std::string& activityId = {}, bool isNew = false) {
    // This moment lies after the end of activity 1 (11 December, 17:00) and inside activity 2 (14
    // to 18 December). The test of the time page relies on it: an executed time counted from
    // activity 1 is already past. The clock is set before Load so that loading can use it too.
    Wizard.SetClock([] { return ISOToDateTime("2026-12-16T10:00:00"); });
    // The last argument is the signed-in user. 42 is the userid of attendee 501, Tess Tester,
    // which is why she is the preselected sender when the trigger stores none.
    Wizard.Load(ProjectNode, WorkflowNode, FindActivity(WorkflowNode, activityId), TypesNode, triggerXml, isNew, RolesNode, "42");
  }
  // Chooses by name because SelectType takes a position in the filtered list, and that position
  // moves: "Survey response" is at 3 without an activity but at 0 for activity 1.
  void ChooseType(const std::string& name) {
    const auto& names = Wizard.TypeNames();
    const auto it = std::find(names.begin(), names.end(), name);
    // A failed ASSERT returns from this helper only. The calling test carries on with the type it
    // had before, so further failures after this message may just be its consequences.
    ASSERT_NE(it, names.end()) << name;
    Wizard.SelectType(static_cast<int>(it - names.begin()));
  }
  // Finishes the wizard and parses the text again, so the checks see what a reader of the stored
  // trigger would see and not the wizard's working copy. It may be called repeatedly, with edits
  // in between.
  TXMLNode Result() { return LoadWorkflowXML(Wizard.GetTriggerXml()); }

  // The four attendees cover the cases the tests need: 501 is owner and manager, 502 an enabled
  // bidder, 503 a disabled bidder, 504 a second manager. One of the two attachments is private, so
  // that a list can be checked for leaving it out.
  TXMLNode ProjectNode = LoadWorkflowXML(Project);
  TXMLNode WorkflowNode = LoadWorkflowXML(Workflow);
  TXMLNode TypesNode = LoadWorkflowXML(Types);
  TXMLNode RolesNode = LoadWorkflowXML(Roles);
  TWorkflowTriggerWizard Wizard;
};

// Turns a list into one comparable text. Items are not escaped, so names holding a comma, like
// "Abled, Dis", bring extra commas into the expected text. An empty list gives "", and an empty
// first item leaves no comma behind it.
std::string Joined(const std::vector<std::string>& texts) {
  std::string result;
  for (const std::string& text : texts) result += (result.empty() ? "" : ",") + text;
  return result;
}

// Each type with the objects it applies to, the label of its object status and the statuses; a
// new trigger has no activity, so the box is open.
TEST_F(TriggerWizard, EachTypeOffersItsObjectsAndStatuses) {
  // Selected is the expected object position, with -1 for no selection. An empty Objects or
  // Statuses stands for an empty list, and the checks below derive the state of the box and the
  // status position from that.
  struct TCase {
    const char* Type;
    const char* Objects;
    int Selected;
    const char* Label;
    const char* Statuses;
  };
  // Only the project itself fits a project status, so that list has no "(any)". The attachment
  // list lacks the private internal.xls. A scheduled type lists the activities and starts at -1,
  // since it needs a deliberate choice where the others can start at their first entry.
  const std::vector<TCase> cases = {
      {"Project status", "Paper tender", 0, "&Status:", "Opened,Closed"},
      {"Document", "(any),Terms", 0, "Document &Status:", "Accepted"},
      {"Attachment", "(any),spec.pdf", 0, "Attachment &Status:", ""},
      {"Survey response", "(any),Survey", 0, "Response &Status:", "Started,Submitted"},
      {"Any status", "", -1, "&Status:", ""},
      {"From start", "Supplier survey,Bids", -1, "&Status:", ""},
  };
  // The wizard is loaded again for every case, so the object and status picked for one type cannot
  // influence the next.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Type);
    Open(NewTrigger, {}, true);
    EXPECT_EQ(Joined(Wizard.TypeNames()), "Project status,Document,Attachment,Survey response,Any status,From start,From end");
    ChooseType(c.Type);
    EXPECT_EQ(Joined(Wizard.ObjectNames()), c.Objects);
    EXPECT_EQ(Wizard.ObjectIndex(), c.Selected);
    // The first character is the terminator exactly when the expected list is empty, so this asks
    // for an open box whenever there is something to choose from.
    EXPECT_EQ(Wizard.ObjectBoxEnabled(), *c.Objects != 0);
    EXPECT_EQ(Wizard.ObjectStatusLabel(), c.Label);
    EXPECT_EQ(Joined(Wizard.ObjectStatusNames()), c.Statuses);
    // A type with statuses starts at its first one; without any, the position is -1 and not 0.
    EXPECT_EQ(Wizard.ObjectStatusIndex(), *c.Statuses ? 0 : -1);
    // A scheduled type has no single execution mode to show, because its times can carry a mode of
    // their own in executionmodeid.
    EXPECT_EQ(Wizard.ExecutionModeShown(), !Wizard.IsScheduled());
    // Without an activity only the e-mail is offered.
    Wizard.EnterExecutionPage();
    EXPECT_TRUE(Wizard.SendEmail());
    EXPECT_FALSE(Wizard.ExecutionChoicesEnabled());
    // The call has no effect here: the alternative to the e-mail is changing an activity's status,
    // and no activity is set whose status could change.
    Wizard.SetSendEmail(false);
    EXPECT_TRUE(Wizard.SendEmail());
  }
}

// With an activity: only the types of its object (or of none) are listed, Applies To is fixed,
// and both actions are offered with the activity's statuses.
TEST_F(TriggerWizard, AnActivitysTriggerListsItsOwnTypesAndBothActions) {
  Open("<qn:trigger xmlns:qn=\"quarnel-node-2.2\" workflowactivityid=\"1\" workflowtriggertypeid=\"4\" objectid=\"31\" "
       "objectstatusid=\"5\" newworkflowactivitystatusid=\"61\"/>",
       "1");
  // Activity 1 has workflowactivitytypeid 4, so types 1 to 3 drop out and the types without such
  // an identifier stay. The stored type 4 thereby moves to position 0.
  EXPECT_EQ(Joined(Wizard.TypeNames()), "Survey response,Any status,From start,From end");
  EXPECT_EQ(Wizard.TypeIndex(), 0);
  // Position 0 is "(any)", so the questionnaire with identifier 31 is at 1.
  EXPECT_EQ(Wizard.ObjectIndex(), 1) << "the stored survey";
  EXPECT_FALSE(Wizard.ObjectBoxEnabled());
  // objectstatusid holds a position in the type's status list and not a key. The list has
  // positions 0 and 1, so the stored 5 fits neither. The next check shows that the correction also
  // reaches the trigger element, not just the box.
  EXPECT_EQ(Wizard.ObjectStatusIndex(), 0) << "a stored position past the list selects the first";
  EXPECT_EQ(Wizard.Trigger().GetAttribute("objectstatusid"), "0");
  EXPECT_FALSE(Wizard.SendEmail()) << "execution type 0 is the status change";
  EXPECT_EQ(Joined(Wizard.NewStatusNames()), "Submitted,Not submitted") << "a default status: no (no status)";
  EXPECT_EQ(Wizard.NewStatusIndex(), 0);
  // Replacing the stored 5 by 0 while loading must not count as a change by the user.
  EXPECT_FALSE(Wizard.Modified());
  EXPECT_TRUE(Wizard.CanGoNext(twpProperties));
  EXPECT_TRUE(Wizard.CanGoNext(twpExecution));
  Wizard.SetSendEmail(true);
  EXPECT_FALSE(Wizard.CanGoNext(twpExecution)) << "an e-mail needs its document";

  // Activity 2 has no default: "(no status)" comes first and is chosen for an empty status.
  Open("<qn:trigger xmlns:qn=\"quarnel-node-2.2\" workflowactivityid=\"2\" workflowtriggertypeid=\"5\"/>", "2");
  // The choice depends on whether the activity has a default status. Activity 1 has one, so there
  // is always a real status to fall back on; activity 2 has none and needs an entry for an
  // attendee without a status.
  EXPECT_EQ(Joined(Wizard.NewStatusNames()), "(no status),Bid");
  EXPECT_EQ(Wizard.NewStatusIndex(), 0);
  const TXMLNode written = Result();
  // "(no status)" is written by leaving the attribute out, not as an empty value. The execution
  // type, by contrast, is written as 0 although the stored element did not have it.
  EXPECT_FALSE(written.HasAttribute("newworkflowactivitystatusid"));
  EXPECT_EQ(written.GetAttribute("workflowtriggerexecutiontypeid"), "0");
}

// A scheduled type picks its activity from Applies To: the activity becomes current, its
// reference time is the start or end, and the performer group is greyed.
TEST_F(TriggerWizard, AScheduledTypeTakesItsActivityFromAppliesTo) {
  Open(NewTrigger, {}, true);
  ChooseType("From end");
  EXPECT_FALSE(Wizard.CanGoNext(twpProperties)) << "no activity chosen";
  EXPECT_FALSE(Wizard.CurrentActivity());
  // front() relies on the performer group being the first entry, an order that the test of the
  // groups pins down through their captions.
  EXPECT_EQ(Wizard.Groups().front().Check, tckUncheckedGrey);
  // The list of a scheduled type holds the activities without a leading "(any)", so position 1 is
  // the second activity, "Bids". The choice goes into workflowactivityid, and for a scheduled type
  // no objectid is written.
  Wizard.SelectObject(1);
  EXPECT_EQ(Wizard.Trigger().GetAttribute("workflowactivityid"), "2");
  EXPECT_EQ(Wizard.CurrentActivity().GetAttribute("name"), "Bids");
  // Type 14 counts from the end and type 6 from the start. Switching the type below keeps the
  // chosen activity and just moves the reference time from 18 December, 17:00 to 14 December,
  // 08:00.
  EXPECT_EQ(Wizard.ReferenceTime(), "2026-12-18T17:00:00");
  EXPECT_TRUE(Wizard.ExecutionChoicesEnabled());
  EXPECT_TRUE(Wizard.HasNextPage(twpAttendees));
  ChooseType("From start");
  EXPECT_EQ(Wizard.ReferenceTime(), "2026-12-14T08:00:00");

  // Type 14 without an activity is refused before the page is left.
  Open(NewTrigger, {}, true);
  ChooseType("From end");
  // Null means that the page may be left. The ASSERT stops the test here if no message comes back,
  // before its text is compared.
  ASSERT_NE(Wizard.PageError(twpProperties), nullptr);
  EXPECT_STREQ(Wizard.PageError(twpProperties), SPromptNoActivities);
  Wizard.SelectObject(0);
  EXPECT_EQ(Wizard.PageError(twpProperties), nullptr);
}

// Groups cover attendees: a covered attendee shows the greyed check, cannot be toggled and loses
// its own entry on Finish; the group string lists the checked values in order.
TEST_F(TriggerWizard, GroupsCoverAttendeesAndTheStringListsThem) {
  Open(NewTrigger, "1", true);
  EXPECT_FALSE(Wizard.Trigger().GetAttribute("workflowtriggerid").empty()) << "a new trigger gets its key";
  // Kept to check below that an attendee's entry points back to the generated key, which differs
  // from trigger to trigger and cannot be written as a literal.
  const std::string id = Wizard.TriggerId();
  std::vector<std::string> captions;
  // The three fixed groups come first and the roles follow by sort order. ToggleGroup takes
  // positions in this list, so a new group in front would shift the numbers used below.
  for (const TTriggerCheckItem& group : Wizard.Groups()) captions.push_back(group.Caption);
  EXPECT_EQ(Joined(captions),
            "The attendee who triggered the action,Project Owner,All Disabled Attendees,Project Manager,Project Bidder");
  Wizard.EnterAttendeePage();
  std::vector<std::string> names;
  for (const TTriggerAttendeeRow& row : Wizard.Attendees()) names.push_back(row.Name + "|" + row.Access);
  // The rows are ordered by "last name, first name", and the disabled attendee is listed too,
  // marked in the access text.
  EXPECT_EQ(Joined(names), "Abled, Dis|Project Bidder (Disabled),Manager, Mo|Project Manager,Paper, Paula|Project Bidder,"
                           "Tester, Tess|Project Manager");
  // Looks the row up again on each call, because the position depends on the sorting. An unknown
  // identifier gives -1, which the casts below would turn into a huge index, so the identifiers
  // asked for must exist in the project literal.
  const auto rowOf = [this](const std::string& attendeeId) {
    for (std::size_t i = 0; i < Wizard.Attendees().size(); ++i)
      if (Wizard.Attendees()[i].EventAttendeeId == attendeeId) return static_cast<int>(i);
    return -1;
  };
  // Texts, not addresses: each unit may hold its own copy of the literal.
  EXPECT_STREQ(Wizard.PageQuestion(twpAttendees), SPromptValidateAttendees) << "nobody receives it";
  Wizard.ToggleAttendee(rowOf("502"));
  EXPECT_EQ(Wizard.Attendees()[static_cast<std::size_t>(rowOf("502"))].Check, tckChecked);
  // The name comes from the activity's own attendee statuses, where 502 has status 61.
  EXPECT_EQ(Wizard.Attendees()[static_cast<std::size_t>(rowOf("502"))].StatusName, "Submitted");
  EXPECT_EQ(Wizard.PageQuestion(twpAttendees), nullptr);
  EXPECT_EQ(GetNodeText(Wizard.Trigger(), "qn:triggerattendees/qn:triggerattendee[@eventattendeeid='502']/@workflowtriggerid"), id);

  Wizard.ToggleGroup(4);  // Project Bidder
  Wizard.ToggleGroup(1);  // Project Owner
  Wizard.ToggleGroup(0);  // the performer
  // The groups were toggled in the order 4, 1, 0, yet the string follows the list: performer,
  // owner, then the role by its identifier 7. Bars stand before, between and after the values.
  EXPECT_EQ(Wizard.GroupString(), "|executetoperformer|isowner=1|7|");
  // 502 was checked individually before and now holds role 7 through its group, so the grey check
  // replaces the plain one.
  EXPECT_EQ(Wizard.Attendees()[static_cast<std::size_t>(rowOf("502"))].Check, tckCheckedGrey);
  EXPECT_EQ(Wizard.Attendees()[static_cast<std::size_t>(rowOf("501"))].Check, tckCheckedGrey) << "the owner";
  // 503 has role 7 as well, but a role group reaches enabled attendees only. Disabled ones are
  // covered by their own group, which the last part of this test switches on.
  EXPECT_EQ(Wizard.Attendees()[static_cast<std::size_t>(rowOf("503"))].Check, tckUnchecked) << "disabled: not by role";
  Wizard.ToggleAttendee(rowOf("502"));
  EXPECT_EQ(Wizard.Attendees()[static_cast<std::size_t>(rowOf("502"))].Check, tckCheckedGrey) << "greyed stays";
  const TXMLNode written = Result();
  EXPECT_EQ(written.GetAttribute("attendeegroupsstring"), "|executetoperformer|isowner=1|7|");
  // The performer is stored twice, as a value in the group string and as an attribute of its own,
  // and both have to agree.
  EXPECT_EQ(written.GetAttribute("executetoperformer"), "1");
  // The entry made by the first toggle of 502 has to go, since the group for role 7 now stands for
  // that attendee.
  EXPECT_FALSE(written.SelectSingleNode("qn:triggerattendees/qn:triggerattendee")) << "covered by its group";

  // Only the disabled group: nobody individually, still no question.
  Open(NewTrigger, "1", true);
  Wizard.EnterAttendeePage();
  Wizard.ToggleGroup(2);
  EXPECT_EQ(Wizard.PageQuestion(twpAttendees), nullptr);
  EXPECT_EQ(Wizard.Attendees()[static_cast<std::size_t>(rowOf("503"))].Check, tckCheckedGrey);
}

// A click on the column already sorted by reverses the order, while a click on another column
// starts ascending. After loading, the list is sorted by column 0, so the first SortAttendees(0)
// already reverses it.
TEST_F(TriggerWizard, AttendeesSortByTheClickedColumn) {
  Open(NewTrigger, "1", true);
  const auto order = [this] {
    std::vector<std::string> ids;
    for (const TTriggerAttendeeRow& row : Wizard.Attendees()) ids.push_back(row.EventAttendeeId);
    return Joined(ids);
  };
  EXPECT_EQ(order(), "503,504,502,501") << "by name";
  Wizard.SortAttendees(0);
  EXPECT_EQ(order(), "501,502,504,503") << "again: reversed";
  Wizard.SortAttendees(1);
  EXPECT_EQ(order(), "504,501,503,502") << "by company, case-insensitive";
  // Both managers have sort order 5 and both bidders 7, so the column leaves two ties. The
  // expected order within them matches the order by company and also the order by name.
  Wizard.SortAttendees(2);
  EXPECT_EQ(order(), "504,501,503,502") << "by the role's sort order";
}

// Status exclusions: only with an activity; an unchecked status writes one qn:excludestatus (for
// "(no status)" without the status key), a checked one removes it, "any status" clears them.
TEST_F(TriggerWizard, StatusExclusionsReachTheTriggerOnFinish) {
  Open("<qn:trigger xmlns:qn=\"quarnel-node-2.2\" workflowtriggerid=\"80\" workflowactivityid=\"2\" workflowtriggertypeid=\"5\">"
       "<qn:excludestatuses><qn:excludestatus workflowtriggerid=\"80\" workflowactivitystatusid=\"71\"/></qn:excludestatuses>"
       "</qn:trigger>",
       "2");
  Wizard.EnterAttendeePage();
  ASSERT_TRUE(Wizard.StatusPanelShown());
  ASSERT_EQ(Wizard.Statuses().size(), 2u);
  EXPECT_EQ(Wizard.Statuses()[0].Caption, "(no status)");
  // The stored exclusion of status 71 alone switches the panel to selected statuses; no separate
  // attribute says so.
  EXPECT_TRUE(Wizard.OnlySelectedStatuses());
  EXPECT_EQ(Wizard.Statuses()[1].Check, tckUnchecked);
  // The two toggles swap the states: "(no status)" was checked and becomes excluded, "Bid" was
  // excluded and becomes checked. Exactly one exclusion therefore remains, and it is a different
  // one from the one loaded.
  Wizard.ToggleStatus(0);
  Wizard.ToggleStatus(1);
  TXMLNode written = Result();
  ASSERT_EQ(written.SelectNodes("qn:excludestatuses/qn:excludestatus").Count(), 1);
  EXPECT_FALSE(written.SelectSingleNode("qn:excludestatuses/qn:excludestatus").HasAttribute("workflowactivitystatusid"));
  EXPECT_EQ(GetNodeText(written, "qn:excludestatuses/qn:excludestatus/@workflowtriggerid"), "80");
  Wizard.SetOnlySelectedStatuses(false);
  // When any status will do, every entry counts as chosen. That shows as a grey check, and the
  // earlier exclusion of "(no status)" is gone from the result.
  EXPECT_EQ(Wizard.Statuses()[0].Check, tckCheckedGrey);
  Wizard.ToggleStatus(0);
  EXPECT_EQ(Wizard.Statuses()[0].Check, tckCheckedGrey) << "the list is disabled";
  written = Result();
  EXPECT_EQ(written.SelectNodes("qn:excludestatuses/qn:excludestatus").Count(), 0);

  Open(NewTrigger, {}, true);
  Wizard.EnterAttendeePage();
  EXPECT_FALSE(Wizard.StatusPanelShown());
  EXPECT_TRUE(Wizard.Statuses().empty());
}

// What Finish writes for each action, and the times: kept for a scheduled type (mode 2 always),
// dropped otherwise.
TEST_F(TriggerWizard, TheResultFollowsTheActionAndTheType) {
  // A scheduled e-mail trigger that carries everything the two actions treat differently: sender,
  // template, blind copy, document, times, and an execution mode of 1 that does not fit a
  // scheduled type.
  const std::string stored =
      "<qn:trigger xmlns:qn=\"quarnel-node-2.2\" workflowtriggerid=\"82\" workflowactivityid=\"1\" workflowtriggertypeid=\"6\" "
      "workflowtriggerexecutiontypeid=\"1\" emaildocumentid=\"85\" executionmodeid=\"1\" emailtemplateid=\"3\" "
      "sendemailfromuserid=\"79\" sendemailautobcc=\"1\">"
      "<qn:emaildocument emaildocumentid=\"85\" subject=\"Reminder\" received=\"true\"/>"
      "<qn:triggertimes><qn:triggertime workflowtriggertimeid=\"86\" timespan=\"-2\" timetype=\"2\"/></qn:triggertimes>"
      "</qn:trigger>";
  Open(stored, "1");
  EXPECT_TRUE(Wizard.SendEmail());
  EXPECT_EQ(Wizard.EmailSubject(), "Reminder");
  EXPECT_TRUE(Wizard.SendFromUser());
  // The senders are sorted by company and hold the two managers. Userid 79 belongs to attendee 504
  // at Aardvark Ltd, hence position 0.
  EXPECT_EQ(Joined(Wizard.SenderNames()), "Aardvark Ltd (Mo Manager),Buyer Ltd (Tess Tester)") << "sponsor side only";
  EXPECT_EQ(Wizard.SenderIndex(), 0);
  TXMLNode written = Result();
  // The stored element had neither modified nor internaleventid; both are added on writing, even
  // though the test changed nothing. The 9 is the identifier of the project.
  EXPECT_EQ(written.GetAttribute("modified"), "true");
  EXPECT_EQ(written.GetAttribute("internaleventid"), "9");
  EXPECT_EQ(written.GetAttribute("sendemailfromuserid"), "79");
  EXPECT_EQ(written.GetAttribute("sendemailautobcc"), "1");
  // An option absent from the stored element is written out as "0" and not left out.
  EXPECT_EQ(written.GetAttribute("sendemailreadreceipt"), "0");
  EXPECT_EQ(written.GetAttribute("executionmodeid"), "2") << "scheduled";
  EXPECT_FALSE(written.HasAttribute("objectid"));
  EXPECT_TRUE(written.SelectSingleNode("qn:triggertimes/qn:triggertime"));

  // Starts over from the same text, so the changes below are measured against the stored trigger
  // and not against the result above.
  Open(stored, "1");
  ChooseType("Survey response");
  Wizard.SetSendEmail(false);
  Wizard.SetSendFromUser(false);
  Wizard.SetExecutionMode(1);
  // Position 1 in the list "Submitted,Not submitted" is status 62.
  Wizard.SelectNewStatus(1);
  written = Result();
  EXPECT_EQ(written.GetAttribute("workflowtriggerexecutiontypeid"), "0");
  EXPECT_EQ(written.GetAttribute("newworkflowactivitystatusid"), "62");
  // With the status change chosen, template and sender are removed altogether, whereas the
  // blind-copy option stays as an attribute and falls back to "0".
  for (const char* removed : {"emailtemplateid", "sendemailfromuserid"}) EXPECT_FALSE(written.HasAttribute(removed)) << removed;
  EXPECT_EQ(written.GetAttribute("sendemailautobcc"), "0");
  EXPECT_EQ(written.GetAttribute("executionmodeid"), "1");
  EXPECT_EQ(written.GetAttribute("objectid"), "") << "(any)";
  EXPECT_EQ(written.GetAttribute("workflowactivityid"), "1");
  EXPECT_FALSE(written.SelectSingleNode("qn:triggertimes")) << "not scheduled";
  EXPECT_TRUE(written.SelectSingleNode("qn:emaildocument")) << "the document stays";

  // Without a stored sender the signed-in user is preselected.
  Open(NewTrigger, {}, true);
  EXPECT_FALSE(Wizard.SendFromUser());
  // User 42 is the second sender by company. The preselection fills the box only: while sending
  // from a user is off, no sender may reach the trigger.
  EXPECT_EQ(Wizard.SenderIndex(), 1);
  EXPECT_FALSE(Result().HasAttribute("sendemailfromuserid"));
}

// The time page: texts in the stored unit, ordered by offset, grey once executed and past.
TEST_F(TriggerWizard, TheTimesShowInTheirUnitsAndPastExecutedOnesAreLocked) {
  // Four times counted from the end of activity 1, stored in a different order from the one shown.
  // The second has nothing but an offset, to check the defaults: days, immediate execution and
  // enabled.
  Open("<qn:trigger xmlns:qn=\"quarnel-node-2.2\" workflowactivityid=\"1\" workflowtriggertypeid=\"14\"><qn:triggertimes>"
       "<qn:triggertime workflowtriggertimeid=\"1\" timespan=\"1.5\" timetype=\"2\" executionstatusid=\"1\"/>"
       "<qn:triggertime workflowtriggertimeid=\"2\" timespan=\"0\"/>"
       "<qn:triggertime workflowtriggertimeid=\"3\" timespan=\"-0.125\" timetype=\"1\" executionmodeid=\"1\" executionstatusid=\"4\"/>"
       "<qn:triggertime workflowtriggertimeid=\"4\" timespan=\"-14\" timetype=\"3\" executionmodeid=\"0\" executionstatusid=\"0\"/>"
       "</qn:triggertimes></qn:trigger>",
       "1");
  const std::vector<TTriggerTimeRow> rows = Wizard.Times();
  ASSERT_EQ(rows.size(), 4u);
  // Sorted by offset, so the stored fourth comes first. The end is 11 December, 17:00: minus 14
  // days gives 27 November, minus 0.125 days is 3 hours and gives 14:00, plus 1.5 days gives 13
  // December, 05:00. An offset of 0 reads as "before".
  const std::vector<std::vector<std::string>> expected = {
      {"2 week(s) before", "Disabled", "Disabled", "2026-11-27T17:00:00"},
      {"3 hour(s) before", "Require Approval", "Executed", "2026-12-11T14:00:00"},
      {"0 day(s) before", "Execute Immediately", "Enabled", "2026-12-11T17:00:00"},
      {"1.5 day(s) after", "Execute Immediately", "Enabled", "2026-12-13T05:00:00"},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].TimeText, expected[i][0]);
    EXPECT_EQ(rows[i].ModeText, expected[i][1]);
    EXPECT_EQ(rows[i].StatusText, expected[i][2]);
    EXPECT_EQ(rows[i].ExecutionTime, DateTimeToStr(ISOToDateTime(expected[i][3])));
  }
  // Both conditions are needed for the lock. Row 0 lies even further in the past than row 1, but
  // it was not executed and stays editable.
  EXPECT_FALSE(rows[1].Editable) << "executed and past";
  EXPECT_TRUE(rows[0].Editable);
  // The numbers are positions in the sorted rows, not identifiers. One locked row is enough to
  // refuse deleting the whole selection.
  EXPECT_FALSE(Wizard.CanEditTimes({1}));
  EXPECT_FALSE(Wizard.CanDeleteTimes({0, 1}));
  EXPECT_TRUE(Wizard.CanDeleteTimes({0, 2}));
  EXPECT_FALSE(Wizard.CanEditTimes({0, 2})) << "one at a time";

  EXPECT_FALSE(Wizard.CanGoNext(twpTime)) << "nothing changed";
  Wizard.DeleteTimes({0});
  EXPECT_EQ(Wizard.Times().size(), 3u);
  // An empty node as second argument adds a time; passing an existing time's node replaces that
  // one. The rows are sorted again each time: -1 day goes in front of the 3 hours, and as 2 days
  // the same time moves behind the 1.5 days. Positions taken before a change must not be reused.
  Wizard.SetTime("<qn:triggertime xmlns:qn=\"quarnel-node-2.2\" workflowtriggertimeid=\"9\" timespan=\"-1\"/>", TXMLNode());
  EXPECT_EQ(Wizard.Times().front().Time.GetAttribute("workflowtriggertimeid"), "9");
  Wizard.SetTime("<qn:triggertime xmlns:qn=\"quarnel-node-2.2\" workflowtriggertimeid=\"9\" timespan=\"2\"/>",
                 Wizard.Times().front().Time);
  EXPECT_EQ(Wizard.Times().back().TimeText, "2 day(s) after");
  EXPECT_TRUE(Wizard.CanGoNext(twpTime));
}

// ---- The trigger-time dialog -----------------------------------------------------------------------

TEST(TriggerTime, OffsetsAndUnitsGoIntoTheElement) {
  // The offset is stored as signed days whatever the unit, while the dialog shows an unsigned
  // amount, a unit and a direction. Loading and writing must give the stored offset back, unless
  // the amount had to be limited or could not be read.
  struct TCase {
    const char* Stored;  // timespan, timetype
    double Amount;
    bool After;
    int Unit;
    const char* Written;
  };
  // A month counts as 30 days and a year as 365, so 60 and 730 days both give 2. Half a day is 720
  // minutes. 50 days would be 1200 hours, but the amount stops at 999, and 999 / 24 writes 41.625.
  // Text that is no number loads as 0 days before.
  const std::vector<TCase> cases = {
      {"timespan=\"1.5\" timetype=\"2\"", 1.5, true, ttuDays, "1.5"},
      {"timespan=\"-0.125\" timetype=\"1\"", 3, false, ttuHours, "-0.125"},
      {"timespan=\"0\"", 0, false, ttuDays, "0"},
      {"timespan=\"-14\" timetype=\"3\"", 2, false, ttuWeeks, "-14"},
      {"timespan=\"60\" timetype=\"4\"", 2, true, ttuMonths, "60"},
      {"timespan=\"730\" timetype=\"5\"", 2, true, ttuYears, "730"},
      {"timespan=\"0.5\" timetype=\"0\"", 720, true, ttuMinutes, "0.5"},
      {"timespan=\"50\" timetype=\"1\"", 999, true, ttuHours, "41.625"},
      {"timespan=\"soon\"", 0, false, ttuDays, "0"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Stored);
    TWorkflowTriggerTime time;
    time.Load(std::string("<qn:triggertime xmlns:qn=\"quarnel-node-2.2\" workflowtriggertimeid=\"7\" ") + c.Stored + "/>", "");
    EXPECT_DOUBLE_EQ(time.Amount(), c.Amount);
    EXPECT_EQ(time.After(), c.After);
    EXPECT_EQ(time.Unit(), c.Unit);
    const TXMLNode written = LoadWorkflowXML(time.TriggerTimeXml());
    EXPECT_EQ(written.GetAttribute("timespan"), c.Written);
    EXPECT_EQ(written.GetAttribute("timetype"), IntToStr(c.Unit));
    EXPECT_EQ(written.GetAttribute("workflowtriggertimeid"), "7");
  }
  // Typed in: 3 hours before is an eighth of a day.
  TWorkflowTriggerTime time;
  time.Load("", "");
  time.SetUnit(ttuHours);
  time.SetAmount(3);
  time.SetAfter(false);
  EXPECT_EQ(LoadWorkflowXML(time.TriggerTimeXml()).GetAttribute("timespan"), "-0.125");
  // The limit of 999 holds for a typed amount just as for a loaded one.
  time.SetAmount(5000);
  EXPECT_DOUBLE_EQ(time.Amount(), 999);
}

TEST(TriggerTime, TheStatusFollowsTheModeAndTheExecutedBox) {
  struct TCase {
    const char* Stored;  // "" for a new time
    int Mode;
    bool ClearExecuted;
    int Status;
  };
  // Three rules meet here. Executing, pending and executed survive a change of mode. Otherwise the
  // status follows the mode: enabled for both active modes, disabled for the disabled one,
  // whatever was stored. Clearing the executed box gives up the protection, so the last case
  // returns to enabled.
  const std::vector<TCase> cases = {
      {"", temExecuteImmediately, false, tesEnabled},
      {"executionstatusid=\"0\"", temRequireApproval, false, tesEnabled},
      {"executionstatusid=\"2\"", temExecuteImmediately, false, tesExecuting},
      {"executionstatusid=\"3\"", temRequireApproval, false, tesPendingApproval},
      {"executionstatusid=\"1\"", temDisabled, false, tesDisabled},
      {"executionstatusid=\"4\"", temDisabled, false, tesExecuted},
      {"executionstatusid=\"4\"", temExecuteImmediately, false, tesExecuted},
      {"executionstatusid=\"4\"", temExecuteImmediately, true, tesEnabled},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Stored) + " mode " + IntToStr(c.Mode));
    TWorkflowTriggerTime time;
    // An empty text makes the dialog create a new time with a key of its own; otherwise the stored
    // attributes are wrapped in an element with key 7.
    time.Load(*c.Stored ? std::string("<qn:triggertime xmlns:qn=\"quarnel-node-2.2\" workflowtriggertimeid=\"7\" ") + c.Stored + "/>"
                        : std::string(),
              "");
    if (!*c.Stored) {
      EXPECT_EQ(time.Mode(), temExecuteImmediately);
      EXPECT_FALSE(time.Element().GetAttribute("workflowtriggertimeid").empty());
    }
    // The box can be used only for a stored status 4. Searching for the quoted digit works because
    // c.Stored holds nothing but the status attribute.
    EXPECT_EQ(time.ExecutedEnabled(), std::string(c.Stored).find("\"4\"") != std::string::npos);
    time.SetMode(c.Mode);
    if (c.ClearExecuted) time.SetExecuted(false);
    const TXMLNode written = LoadWorkflowXML(time.TriggerTimeXml());
    EXPECT_EQ(written.GetAttribute("executionstatusid"), IntToStr(c.Status));
    EXPECT_EQ(written.GetAttribute("executionmodeid"), IntToStr(c.Mode));
  }
  TWorkflowTriggerTime time;
  time.Load("", "");
  // The box works in one direction: it can clear a stored execution, but it cannot claim one for a
  // time that has not run.
  time.SetExecuted(true);
  EXPECT_FALSE(time.Executed()) << "never set by the user";
}

TEST(TriggerTime, APassedMomentAsksBeforeOk) {
  const TDateTime now = ISOToDateTime("2026-12-16T10:00:00");
  struct TCase {
    const char* Reference;
    double Days;  // signed
    int Mode;
    const char* Question;
  };
  // The reference is 12:00 and now is 10:00. A quarter of a day before gives 06:00, which has
  // passed; two hours before gives 10:00, which is not yet past, so the comparison is strict. A
  // disabled time will not run and needs no question. Without a reference there is no moment to
  // compare, however large the offset.
  const std::vector<TCase> cases = {
      {"2026-12-16T12:00:00", -0.25, temExecuteImmediately, SPromptExecuteImmediately},
      {"2026-12-16T12:00:00", -0.25, temRequireApproval, SPromptRequireApproval},
      {"2026-12-16T12:00:00", -0.25, temDisabled, nullptr},
      {"2026-12-16T12:00:00", -2.0 / 24, temExecuteImmediately, nullptr},  // the moment is now
      {"2026-12-16T12:00:00", 1, temExecuteImmediately, nullptr},
      {"", -100, temExecuteImmediately, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Reference) + " " + FloatToStrDot(c.Days));
    TWorkflowTriggerTime time;
    time.Load("", c.Reference);
    time.SetUnit(ttuHours);
    // The dialog takes the amount without a sign, so the sign of Days is split off and passed as
    // the direction.
    time.SetAmount(std::abs(c.Days) * 24);
    time.SetAfter(c.Days > 0);
    time.SetMode(c.Mode);
    const char* question = time.PastTimeQuestion(now);
    if (c.Question)
      EXPECT_STREQ(question, c.Question);
    else
      EXPECT_EQ(question, nullptr);
  }
}

// ---- The attendee status dialogs --------------------------------------------------------------------

TEST(AttendeeStatus, TheStatusBoxFollowsTheDefaultStatus) {
  const TXMLNode workflow = LoadWorkflowXML(Workflow);
  const TXMLNode project = LoadWorkflowXML(Project);
  struct TCase {
    const char* Activity;
    const char* StoredStatus;
    const char* Names;
    int Index;
  };
  // A status that the activity does not have counts like none: activity 1 falls back to its
  // default 62 at position 1, activity 2 to "(no status)" at position 0.
  const std::vector<TCase> cases = {
      {"1", "", "Submitted,Not submitted", 1},        // the default, no way to remove it
      {"1", "61", "Submitted,Not submitted", 0},
      {"1", "99", "Submitted,Not submitted", 1},      // gone from the activity
      {"2", "", "(no status),Bid", 0},
      {"2", "99", "(no status),Bid", 0},
      {"2", "71", "(no status),Bid", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Activity) + " " + c.StoredStatus);
    // With no stored status the attribute is still there but empty, which has to be read the same
    // way as an absent one.
    const std::string xml = std::string("<qn:attendeestatus xmlns:qn=\"quarnel-node-2.2\" workflowactivityid=\"") + c.Activity +
                            "\" eventattendeeid=\"503\" workflowactivitystatusid=\"" + c.StoredStatus + "\"/>";
    TWorkflowAttendeeStatusEditor editor;
    editor.Load(xml, project, FindActivity(workflow, c.Activity), "(no status)", ISOToDateTime("2026-12-16T10:00:00"));
    EXPECT_EQ(Joined(editor.Choices().Names), c.Names);
    EXPECT_EQ(editor.StatusIndex(), c.Index);
    EXPECT_EQ(editor.AttendeeName(), "Off & Co (Dis Abled)");
    TWorkflowActivityResponseEditor response;
    // This editor gets the whole workflow and finds the activity through the identifier in the
    // element, while the other one is handed the activity. Its last text is for an activity that
    // cannot be found. Both must offer the same choices.
    response.Load(project, workflow, xml, "(no status)", "gone");
    EXPECT_EQ(Joined(response.Choices().Names), c.Names);
    EXPECT_EQ(response.StatusIndex(), c.Index);
    // Every entry returns its own identifier; "(no status)" none at all.
    for (int i = 0; i < static_cast<int>(response.Choices().Ids.size()); ++i) {
      // Names and Ids run in parallel, and an empty identifier belongs to "(no status)". Choosing
      // that entry has to remove the attribute which the loaded element already had.
      response.SelectStatus(i);
      const TXMLNode written = LoadWorkflowXML(response.StatusXml());
      EXPECT_EQ(written.GetAttribute("workflowactivitystatusid"), response.Choices().Ids[static_cast<std::size_t>(i)]);
      EXPECT_EQ(written.HasAttribute("workflowactivitystatusid"), !response.Choices().Ids[static_cast<std::size_t>(i)].empty());
    }
  }
}

TEST(AttendeeStatus, TheAdministratorsTimeAndNotesAreWritten) {
  const TXMLNode workflow = LoadWorkflowXML(Workflow);
  const TXMLNode project = LoadWorkflowXML(Project);
  // In December Berlin is one hour ahead of UTC, so a mix-up of local and stored time shows up as
  // a difference of an hour in either direction. This test has no fixture and must reset the zone
  // itself at its end.
  SetLocalTimeZone("Europe/Berlin");
  // Line breaks in notes are stored as an escaped break tag, and the editor shows them as carriage
  // return and line feed. Writing turns them back.
  const std::string stored =
      "<qn:attendeestatus xmlns:qn=\"quarnel-node-2.2\" workflowactivityid=\"1\" eventattendeeid=\"502\" "
      "workflowactivitystatusid=\"61\" statusdatetime=\"2026-12-09T10:15:00\" notes=\"One&lt;br /&gt;Two\"/>";
  TWorkflowAttendeeStatusEditor editor;
  editor.Load(stored, project, FindActivity(workflow, "1"), "(no status)", ISOToDateTime("2026-12-16T12:00:00"));
  EXPECT_EQ(DateTimeToISO(editor.StatusTime()), "2026-12-09T11:15:00") << "shown in local time";
  EXPECT_EQ(editor.Notes(), "One\r\nTwo");
  // Nothing has been changed yet, so there is nothing to finish.
  EXPECT_FALSE(editor.CanFinish());
  // A status chosen first takes the time now; a time edited first stays.
  editor.SelectStatus(1, ISOToDateTime("2026-12-16T12:00:00"));
  EXPECT_EQ(DateTimeToISO(editor.StatusTime()), "2026-12-16T12:00:00");
  // From here on the time counts as set by hand, so the later choice of a status at 12:30 must
  // leave it alone.
  editor.SetStatusTime(ISOToDateTime("2026-12-10T09:00:00"));
  editor.SelectStatus(0, ISOToDateTime("2026-12-16T12:30:00"));
  EXPECT_EQ(DateTimeToISO(editor.StatusTime()), "2026-12-10T09:00:00");
  editor.SetNotes("Checked\r\nagain");
  EXPECT_TRUE(editor.CanFinish());
  const TXMLNode written = LoadWorkflowXML(editor.StatusXml());
  // The last choice leads back to the stored status 61; what differs from the loaded element is
  // the time and the notes.
  EXPECT_EQ(written.GetAttribute("workflowactivitystatusid"), "61");
  EXPECT_EQ(written.GetAttribute("statusdatetime"), "2026-12-10T08:00:00") << "back in UTC";
  EXPECT_EQ(written.GetAttribute("notes"), "Checked<br />again");
  EXPECT_EQ(written.GetAttribute("eventattendeeid"), "502");

  // The attendee's answer never carries a time.
  TWorkflowActivityResponseEditor response;
  response.Load(project, workflow, stored, "(no status)", "gone");
  EXPECT_EQ(response.Comment(), "One\r\nTwo");
  response.SetComment("Done");
  // The loaded element has a statusdatetime, so it must be removed on writing and not just left
  // unset.
  EXPECT_FALSE(LoadWorkflowXML(response.StatusXml()).HasAttribute("statusdatetime"));
  SetLocalTimeZone("");
}

TEST(AttendeeStatus, TheAnswerLinkFindsTheUserAndPutsTheAnswerInPlace) {
  // The project as the main window holds it: its workflow inside.
  std::string workflow = Workflow;
  // The trailing space limits the match to the opening tag, because "qn:workflowactivity" also
  // begins with these 11 characters. The closing tag is found from the end by its bracket. The
  // replacement covers the 11 characters of the name, so the space and the bracket stay.
  workflow.replace(workflow.find("qn:workflow "), 11, "qn:eventworkflow");
  workflow.replace(workflow.rfind("qn:workflow>"), 11, "qn:eventworkflow");
  std::string text = Project;
  // Placed right before the closing tag, the workflow becomes the last child of the project.
  text.insert(text.find("</qn:event>"), workflow);
  const TXMLNode project = LoadWorkflowXML(text);
  ASSERT_TRUE(project.SelectSingleNode("qn:eventworkflow/qn:workflowactivity"));
  // No attendee has userid 1234, so there is nobody to answer for.
  EXPECT_THROW(PrepareActivityResponse(project, "1234", "1", "You are not invited to this project."), EWorkflowError);
  // User 77 is attendee 502, who already has status 61 in activity 1, so that element comes back.
  // User 78 is attendee 503 without an entry in activity 2, so a new element is made that carries
  // both identifiers.
  TActivityResponse existing = PrepareActivityResponse(project, "77", "1", "x");
  EXPECT_EQ(LoadWorkflowXML(existing.StatusXml).GetAttribute("workflowactivitystatusid"), "61");
  TActivityResponse fresh = PrepareActivityResponse(project, "78", "2", "x");
  EXPECT_EQ(LoadWorkflowXML(fresh.StatusXml).GetAttribute("eventattendeeid"), "503");
  EXPECT_EQ(LoadWorkflowXML(fresh.StatusXml).GetAttribute("workflowactivityid"), "2");
  TWorkflowActivityResponseEditor response;
  // Activity 404 is not in the workflow; the editor refuses to load instead of showing an empty
  // choice.
  EXPECT_THROW(response.Load(project, existing.Workflow,
                             "<qn:attendeestatus xmlns:qn=\"quarnel-node-2.2\" workflowactivityid=\"404\" eventattendeeid=\"502\"/>",
                             "(no status)", "The specified activity does not exist."),
               EWorkflowError);

  // The answer is put into the project's own tree: the checks below read the project node, not the
  // response. For 502 the old entry has to be replaced, so the count stays 1 and the status
  // becomes 62.
  PlaceActivityResponse(existing, LoadWorkflowXML("<qn:attendeestatus xmlns:qn=\"quarnel-node-2.2\" workflowactivityid=\"1\" "
                                                  "eventattendeeid=\"502\" workflowactivitystatusid=\"62\"/>"));
  // Activity 2 had no list of attendee statuses at all, so the list has to be created before the
  // answer can go into it.
  PlaceActivityResponse(fresh, LoadWorkflowXML("<qn:attendeestatus xmlns:qn=\"quarnel-node-2.2\" workflowactivityid=\"2\" "
                                               "eventattendeeid=\"503\" workflowactivitystatusid=\"71\"/>"));
  EXPECT_EQ(project.SelectNodes("qn:eventworkflow/qn:workflowactivity[@workflowactivityid='1']/qn:attendeestatuses/*").Count(), 1);
  EXPECT_EQ(GetNodeText(project, "qn:eventworkflow/qn:workflowactivity[@workflowactivityid='1']/qn:attendeestatuses/"
                                 "qn:attendeestatus/@workflowactivitystatusid"),
            "62");
  EXPECT_EQ(GetNodeText(project, "qn:eventworkflow/qn:workflowactivity[@workflowactivityid='2']/qn:attendeestatuses/"
                                 "qn:attendeestatus/@workflowactivitystatusid"),
            "71");
}

}  // namespace
