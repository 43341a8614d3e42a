// "Project Activity" without its widgets: the pages a mask walks, each page's check and what it
// refuses, the dependency states, status levels, attendee groups and triggers, and the activity
// it hands back. Local time is UTC here.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/workflow/UnitWorkflowActivityEditor.h"
#include "client/workflow/UnitWorkflowDocument.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Ann enabled (role 7), Bob disabled (role 7), Olga the owner and disabled (role 5); two
// questionnaires and a document.
const char* const ProjectXml =
    "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"9\" havebidspublished=\"1\"><qn:attendees>"
    "<qn:attendee eventattendeeid=\"1\" firstname=\"Ann\" lastname=\"Ash\" companyname=\"Ash Ltd\" isenabled=\"1\" isowner=\"0\" email=\"ann@ash.example\"><qn:permissions permissionroleid=\"7\"/></qn:attendee>"
    "<qn:attendee eventattendeeid=\"2\" firstname=\"Bob\" lastname=\"Birch\" companyname=\"Birch plc\" isenabled=\"0\" isowner=\"0\"><qn:permissions permissionroleid=\"7\"/></qn:attendee>"
    "<qn:attendee eventattendeeid=\"3\" firstname=\"Olga\" lastname=\"Oak\" companyname=\"Buyer Co\" isenabled=\"0\" isowner=\"1\"><qn:permissions permissionroleid=\"5\"/></qn:attendee>"
    "</qn:attendees><qn:eventpackage><qn:documents><qn:document eventdocumentid=\"40\" name=\"Terms\"/></qn:documents>"
    "<qn:questionnaires><qn:questionnaire eventquestionnaireid=\"8\" name=\"Zeta survey\"/>"
    "<qn:questionnaire eventquestionnaireid=\"9\" name=\"Alpha survey\"/></qn:questionnaires></qn:eventpackage></qn:event>";

// Role 6 is deleted and role 8 belongs to module 2, so neither may show up as an attendee group.
// The user types 0 and 1 of roles 5 and 7 decide the order when attendees are sorted by access.
const char* const RolesXml =
    "<qn:permissionroles xmlns:qn=\"quarnel-node-2.2\">"
    "<qn:permissionrole permissionroleid=\"5\" name=\"Project Manager\" isdeleted=\"0\" sortorder=\"5\"><qn:permissionset permissionmoduleid=\"1\" permissionusertypeid=\"0\"/></qn:permissionrole>"
    "<qn:permissionrole permissionroleid=\"6\" name=\"Gone\" isdeleted=\"1\" sortorder=\"6\"><qn:permissionset permissionmoduleid=\"1\" permissionusertypeid=\"0\"/></qn:permissionrole>"
    "<qn:permissionrole permissionroleid=\"7\" name=\"Project Bidder\" isdeleted=\"0\" sortorder=\"7\"><qn:permissionset permissionmoduleid=\"1\" permissionusertypeid=\"1\"/></qn:permissionrole>"
    "<qn:permissionrole permissionroleid=\"8\" name=\"Survey Author\" isdeleted=\"0\" sortorder=\"8\"><qn:permissionset permissionmoduleid=\"2\" permissionusertypeid=\"0\"/></qn:permissionrole>"
    "</qn:permissionroles>";

// Type 71 for every activity, 72 for surveys, 73 for documents.
const char* const CatalogueXml =
    "<qn:workflowtriggertypes xmlns:qn=\"quarnel-node-2.2\">"
    "<qn:workflowtriggertype workflowtriggertypeid=\"71\" name=\"Status change\" enabled=\"1\"/>"
    "<qn:workflowtriggertype workflowtriggertypeid=\"72\" name=\"Survey response\" enabled=\"1\" workflowactivitytypeid=\"4\"/>"
    "<qn:workflowtriggertype workflowtriggertypeid=\"73\" name=\"Document read\" enabled=\"1\" workflowactivitytypeid=\"2\"/>"
    "</qn:workflowtriggertypes>";

// 1 <- 2 <- 3, and 5 needs 4 (the activity edited below); 4 has two triggers of type 72.
const char* const WorkflowXml =
    "<qn:workflow xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"9\">"
    "<qn:workflowactivity workflowactivityid=\"1\" name=\"Prepare\" starttime=\"2026-03-01T08:00:00\" endtime=\"2026-03-03T08:00:00\"/>"
    "<qn:workflowactivity workflowactivityid=\"2\" name=\"Survey\" starttime=\"2026-03-03T08:00:00\" endtime=\"2026-03-06T08:00:00\">"
    "<qn:prerequisites><qn:prerequisite prerequisiteactivityid=\"1\"/></qn:prerequisites></qn:workflowactivity>"
    "<qn:workflowactivity workflowactivityid=\"3\" name=\"Forum\" starttime=\"2026-03-06T08:00:00\" endtime=\"2026-03-09T08:00:00\">"
    "<qn:prerequisites><qn:prerequisite prerequisiteactivityid=\"2\"/></qn:prerequisites></qn:workflowactivity>"
    "<qn:workflowactivity workflowactivityid=\"4\" name=\"Bids\" starttime=\"2026-03-10T08:00:00\" endtime=\"2026-03-12T08:00:00\"/>"
    "<qn:workflowactivity workflowactivityid=\"5\" name=\"Award\" starttime=\"2026-03-12T08:00:00\" endtime=\"2026-03-13T08:00:00\">"
    "<qn:prerequisites><qn:prerequisite prerequisiteactivityid=\"4\"/></qn:prerequisites></qn:workflowactivity>"
    "<qn:triggers>"
    "<qn:trigger workflowtriggerid=\"81\" workflowactivityid=\"4\" workflowtriggertypeid=\"72\" workflowtriggerexecutiontypeid=\"0\"/>"
    "<qn:trigger workflowtriggerid=\"82\" workflowactivityid=\"4\" workflowtriggertypeid=\"72\" workflowtriggerexecutiontypeid=\"1\"/>"
    "</qn:triggers></qn:workflow>";

// The defaults give a survey (type 4) that the owner group is invited to. That group matters:
// without any invitation, leaving the Attendees page raises a question that the tests walking
// through it do not expect.
std::string Activity4(const std::string& attributes = "workflowactivitytypeid=\"4\"", const std::string& content = "",
                      const std::string& groups = "|isowner=1|") {
  // Open is the default status at level 1 and Complete has level 0. Tests rely on both: attendees
  // without a status of their own show Open, and sorting by status puts Complete first.
  return "<qn:workflowactivity xmlns:qn=\"quarnel-node-2.2\" workflowactivityid=\"4\" name=\"Bids\" "
         "starttime=\"2026-03-10T08:00:00\" endtime=\"2026-03-12T08:00:00\" attendeegroupsstring=\"" + groups + "\" " +
         attributes + "><qn:statuses>"
         "<qn:status workflowactivitystatusid=\"50\" name=\"Complete\" workflowactivitystatuslevelid=\"0\" isdefault=\"0\"/>"
         "<qn:status workflowactivitystatusid=\"51\" name=\"Open\" workflowactivitystatuslevelid=\"1\" isdefault=\"1\"/>"
         "</qn:statuses>" + content + "</qn:workflowactivity>";
}

// One editor object serves a whole test, which may open several activities in turn. Whatever a
// test sets on the editor beside the loaded data has to be set back by that test if it could
// disturb the next Open.
class ActivityEditor : public ::testing::Test {
protected:
  // Expected times are compared as literal texts, so the zone is pinned to keep them the same on
  // every machine.
  void SetUp() override { SetLocalTimeZone("UTC"); }
  // A scripted answer that was never asked for fails the test here. This is what proves that a
  // question really came up, even where the test checks nothing else about it.
  void TearDown() override {
    SetLocalTimeZone("");
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
  }
  // The prompt goes in before Load and Begin because opening can itself ask something, as the live
  // event in the dependency test does. An empty activityXml opens a new activity.
  TWorkflowActivityEditor& Open(const std::string& activityXml, int mask, const char* workflow = WorkflowXml) {
    Editor.SetPrompt(Prompt);
    // The last argument is the editor's current time, 10 March 15:30. It is the source of the
    // expected start of a new activity and of the expected statusdatetime.
    Editor.Load(LoadWorkflowXML(ProjectXml), LoadWorkflowXML(workflow), LoadWorkflowXML(CatalogueXml), activityXml, mask,
                LoadWorkflowXML(RolesXml), ISOToDateTime("2026-03-10T15:30:00"));
    Editor.Begin();
    return Editor;
  }
  // Parses what the editor would hand back, which can differ from Editor.Activity(): an invitation
  // by name that a group also covers is still in the latter and gone from the former.
  TXMLNode Result() const { return LoadWorkflowXML(Editor.ActivityXml()); }

  TScriptedQuarnelPrompt Prompt;
  // Declared after Prompt because it refers to it; members are destroyed in reverse order, so the
  // scope ends while the prompt still exists.
  TQuarnelPromptScope Scope{Prompt};
  TWorkflowActivityEditor Editor;
};

// Bit n of the mask stands for page n: 1 is General, 2 the dates, 4 the statuses, 8 the attendees
// and 16 the triggers. A mask of 0 still shows General.
TEST_F(ActivityEditor, TheMaskChoosesThePagesNextWalks) {
  struct TCase {
    int Mask;
    std::vector<int> Pages;
  };
  // For example 2 | 8 is binary 01010, so bits 1 and 3 are set and Next goes from the dates
  // straight to the attendees.
  const std::vector<TCase> cases = {
      {31, {aepGeneral, aepDateTime, aepStatuses, aepAttendees, aepTriggers}},
      {1, {aepGeneral}}, {2, {aepDateTime}}, {4, {aepStatuses}}, {8, {aepAttendees}}, {16, {aepTriggers}},
      {2 | 8, {aepDateTime, aepAttendees}}, {0, {aepGeneral}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Mask);
    Open(Activity4(), c.Mask);
    EXPECT_EQ(Editor.Page(), c.Pages.front());
    EXPECT_FALSE(Editor.CanGoBack());
    EXPECT_EQ(Editor.NextCaption(), c.Pages.size() == 1 ? "Finish" : "Next >");
    // On a single page the button is already Finish and stays unavailable until something has
    // changed; with more pages to come, Next is available at once.
    EXPECT_EQ(Editor.CanNext(), c.Pages.size() > 1) << "nothing changed cannot be finished";
    // The description counts as a change whichever pages the mask holds, so this one call makes
    // Finish possible in every case of the table.
    Editor.SetDescription("Changed.");
    std::vector<int> walked{Editor.Page()};
    // Next returns true when the editor finishes and false both when it moves on and when it stays
    // put. Comparing pages tells the last two apart and keeps a refused page from looping forever.
    while (!Editor.Next()) {
      ASSERT_NE(Editor.Page(), walked.back()) << "stuck";
      walked.push_back(Editor.Page());
    }
    EXPECT_EQ(walked, c.Pages);
    EXPECT_EQ(Editor.NextCaption(), "Finish");
    if (c.Pages.size() > 1) {
      // Finishing leaves the editor on its last page, so Back can still be tried: with 2 | 8 it
      // returns from the attendees to the dates, skipping the statuses.
      Editor.Back();
      EXPECT_EQ(Editor.Page(), c.Pages[c.Pages.size() - 2]) << "back to the previous page of the mask";
    }
    // Only the sections of the mask are marked in the result.
    const TXMLNode result = Result();
    // The order must follow the page numbers, since the loop below uses one index for both the
    // name and the mask bit.
    const char* sections[] = {"modifiedgeneralinformation", "modifieddatetime", "modifiedstatuses", "modifiedattendees",
                              "modifiedtriggers"};
    // The mask decides, not the pages seen: with mask 0 General was shown, yet no section is
    // marked.
    for (int page = 0; page < ActivityEditorPageCount; ++page)
      EXPECT_EQ(result.HasAttribute(sections[page]), ((c.Mask >> page) & 1) != 0) << sections[page];
    EXPECT_EQ(result.GetAttribute("modified"), "true");
    EXPECT_EQ(result.GetAttribute("internaleventid"), "9");
  }
}

// The current time is 15:30, yet the start is noon of the same day, so it is not moved on for
// being past. The end follows one day later, which gives the duration of 1d 0h 0m 0s.
TEST_F(ActivityEditor, ANewActivityStartsTodayAtNoonWithTwoStatuses) {
  Open("", ActivityMaskAll);
  EXPECT_EQ(Editor.Caption(), "Project Activity");
  EXPECT_FALSE(Editor.CanNext()) << "no name yet";
  ASSERT_EQ(Editor.Statuses().size(), 2u);
  EXPECT_EQ(Editor.Statuses()[0].Name, "Complete");
  EXPECT_FALSE(Editor.Statuses()[0].IsDefault);
  EXPECT_EQ(Editor.Statuses()[1].Name, "Incomplete");
  EXPECT_TRUE(Editor.Statuses()[1].IsDefault);
  EXPECT_EQ(Editor.DurationText(), "1d 0h 0m 0s");
  Editor.SetName("Kick-off");
  EXPECT_TRUE(Editor.CanNext());
  EXPECT_EQ(Editor.Caption(), "Project Activity -- Kick-off");
  const TXMLNode result = Result();
  EXPECT_EQ(result.GetAttribute("starttime"), "2026-03-10T12:00:00");
  EXPECT_EQ(result.GetAttribute("endtime"), "2026-03-11T12:00:00");
  EXPECT_EQ(result.GetAttribute("workflowactivitytypeid"), "0");
  // The generated key has to be on the statuses too, because they refer to their activity by it;
  // the query below finds both of them through it.
  const std::string id = result.GetAttribute("workflowactivityid");
  EXPECT_EQ(id.size(), 36u) << "a GUID until the service gives its key";
  EXPECT_EQ(result.SelectNodes("qn:statuses/qn:status[@workflowactivityid='" + id + "']").Count(), 2);
  EXPECT_TRUE(result.SelectSingleNode("qn:attendeestatuses") && result.SelectSingleNode("qn:workflownotes"));
  EXPECT_TRUE(LoadWorkflowXML(Editor.WorkflowXml()).SelectSingleNode("qn:workflowactivity[@name='Kick-off']"))
      << "appended to the workflow copy";
}

// The checks run in order: end before start, then the start against the prerequisites, then
// conflicts. A hopeless state throws, while a question answered with Cancel makes Next return
// false; either way the page stays.
TEST_F(ActivityEditor, TheDateChecksRefuseOrAdjust) {
  // An end before the start stays on the page.
  Open(Activity4(), 2);
  // The start is still the 10th, so an end on the 9th has no duration to show and the text becomes
  // dashes.
  Editor.SetEnd(ISOToDateTime("2026-03-09T08:00:00"));
  EXPECT_EQ(Editor.DurationText(), "---");
  EXPECT_THROW(Editor.Next(), EWorkflowError);
  EXPECT_EQ(Editor.Page(), aepDateTime);

  // A start before the prerequisite's end: Cancel stays, Yes moves the start keeping the length.
  Open(Activity4(), 2);
  // The activity ran from the 10th to the 12th; moving the start to the 8th carries the end to the
  // 10th, two days later.
  Editor.SetStart(ISOToDateTime("2026-03-08T08:00:00"));
  EXPECT_EQ(Editor.End(), ISOToDateTime("2026-03-10T08:00:00")) << "the end keeps the duration";
  Editor.ToggleDependency(2);  // Forum ends on the 9th
  Prompt.ExpectMessageDlg("must be at least the end time of \"Forum\"", mrCancel);
  EXPECT_FALSE(Editor.Next());
  // Yes moves the start from the 8th to Forum's end on the 9th. The two days are kept, so the end
  // goes from the 10th to the 11th.
  Prompt.ExpectMessageDlg("must be at least the end time of \"Forum\"", mrYes);
  EXPECT_TRUE(Editor.Next());
  EXPECT_EQ(Result().GetAttribute("starttime"), "2026-03-09T08:00:00");
  EXPECT_EQ(Result().GetAttribute("endtime"), "2026-03-11T08:00:00");

  // No goes on to the conflict check, which finds the overlap; OK opens the times dialog and its
  // adjusted workflow becomes the editor's.
  Open(Activity4(), 2);
  Editor.SetStart(ISOToDateTime("2026-03-08T08:00:00"));
  Editor.ToggleDependency(2);
  std::string handed;
  TActivityEditorDialogs dialogs;
  // Stands in for the times dialog: it records the workflow it was given, moves activity 4 to the
  // 9th and returns the result. Returning no value would mean that the user cancelled.
  dialogs.ResolveConflicts = [&](const std::string& xml) -> std::optional<std::string> {
    handed = xml;
    const TXMLNode adjusted = LoadWorkflowXML(xml);
    FindActivity(adjusted, "4").SetAttribute("starttime", "2026-03-09T08:00:00");
    return adjusted.Xml();
  };
  Editor.SetDialogs(dialogs);
  // No declines the move, so the overlap with Forum is still there when conflicts are looked for.
  // Cancel on that second question ends the attempt before the dialog opens, hence the empty
  // record.
  Prompt.ExpectMessageDlg("must be at least the end time", mrNo).ExpectMessageDlg("scheduling conflicts", mrCancel);
  EXPECT_FALSE(Editor.Next());
  EXPECT_TRUE(handed.empty());
  Prompt.ExpectMessageDlg("must be at least the end time", mrNo).ExpectMessageDlg("scheduling conflicts", mrOk);
  EXPECT_TRUE(Editor.Next());
  EXPECT_NE(handed.find("conflict=\"true\""), std::string::npos) << "the copy it hands on has the conflicts flagged";
  EXPECT_TRUE(Editor.TimesAdjusted());
  EXPECT_EQ(Result().GetAttribute("starttime"), "2026-03-09T08:00:00");

  // Opened from the times dialog only the end-before-start test runs.
  Open(Activity4(), 2);
  // The start on the 8th overlaps Forum just as before, but no question is scripted: in this mode
  // neither the prerequisite check nor the conflict check may speak up.
  Editor.SetOpenedByTimes(true);
  Editor.SetStart(ISOToDateTime("2026-03-08T08:00:00"));
  Editor.ToggleDependency(2);
  EXPECT_TRUE(Editor.Next());
  // Set back because the same editor is opened again below and has to run the full checks.
  Editor.SetOpenedByTimes(false);

  // Fixed preliminary bids of a published project keep their end: a start that must follow a
  // later prerequisite end cannot be reached.
  Open(Activity4("isfixed=\"1\" workflowactivitytypeid=\"7\""), 2);
  EXPECT_FALSE(Editor.EndEditable());
  // Here moving the start changes the length instead of the end, the opposite of what the ordinary
  // activity above does.
  Editor.SetStart(ISOToDateTime("2026-03-05T08:00:00"));
  EXPECT_EQ(Editor.End(), ISOToDateTime("2026-03-12T08:00:00")) << "the end stays";
  // With the end on the 8th and Forum ending on the 9th, no start can both follow Forum and
  // precede the end. Offering to move the start would be pointless, so Next throws without asking.
  Editor.SetEnd(ISOToDateTime("2026-03-08T08:00:00"));
  Editor.ToggleDependency(2);
  EXPECT_THROW(Editor.Next(), EWorkflowError);
}

// The date page must not make the user answer for overlaps elsewhere in the workflow; the conflict
// question comes up when activity 4 itself is one side of the overlap.
TEST_F(ActivityEditor, OnlyConflictsOfTheEditedActivityHoldTheDatePage) {
  // The forum starts before the survey it depends on has ended: a conflict of two other activities.
  std::string workflow = WorkflowXml;
  const std::string forum = "name=\"Forum\" starttime=\"2026-03-06T08:00:00\"";
  // The text searched for has to match WorkflowXml exactly. If that constant changes, find returns
  // npos and replace throws, so the test cannot silently run on a workflow without the conflict.
  workflow.replace(workflow.find(forum), forum.size(), "name=\"Forum\" starttime=\"2026-03-05T08:00:00\"");
  int asked = 0;
  TActivityEditorDialogs dialogs;
  dialogs.ResolveConflicts = [&](const std::string&) -> std::optional<std::string> {
    ++asked;
    return std::nullopt;
  };
  Open(Activity4(), 2, workflow.c_str());
  Editor.SetDialogs(dialogs);
  // Moving the start one hour back counts as the change that Finish needs. The end follows to
  // 07:00 on the 12th, still before Award starts at 08:00, so no new conflict arises.
  Editor.SetStart(ISOToDateTime("2026-03-10T07:00:00"));
  EXPECT_TRUE(Editor.Next()) << "the others' conflict does not hold this activity";
  EXPECT_EQ(asked, 0);

  // Ending after its dependant starts puts this activity into a conflict: it is asked about.
  Open(Activity4(), 2, workflow.c_str());
  Editor.SetDialogs(dialogs);
  // Award needs activity 4 and starts on the 12th at 08:00. An end at 12:00 overlaps it by four
  // hours, which is a conflict on the dependant's side.
  Editor.SetEnd(ISOToDateTime("2026-03-12T12:00:00"));
  Prompt.ExpectMessageDlg("scheduling conflicts", mrOk);
  EXPECT_FALSE(Editor.Next()) << "a cancelled times dialog keeps the page";
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Editor.Page(), aepDateTime);
}

// A row is implied when a checked activity already needs it, directly or through others, and
// locked when it depends on the edited activity, since checking it would close a circle.
TEST_F(ActivityEditor, DependenciesAreCheckedImpliedOrLocked) {
  Open(Activity4("", "<qn:prerequisites><qn:prerequisite prerequisiteactivityid=\"2\"/></qn:prerequisites>"), 2);
  // Each row's state number picks a letter by position, so the letters have to follow the order of
  // the state's enumerators.
  const auto states = [&] {
    std::string text;
    for (const TActivityDependencyRow& row : Editor.Dependencies())
      text += row.Name + ":" + "UCLI"[static_cast<int>(row.State)] + " ";
    return text;
  };
  EXPECT_EQ(states(), "Prepare:I Survey:C Forum:U Award:L ") << "Award needs Bids: it cannot be a prerequisite";
  // Forum needs Survey, and Survey needs Prepare. Checking Forum therefore turns Survey from
  // checked to implied, and Prepare stays implied.
  Editor.ToggleDependency(2);
  EXPECT_EQ(states(), "Prepare:I Survey:I Forum:C Award:L ");
  Editor.ToggleDependency(3);
  Editor.ToggleDependency(0);
  EXPECT_EQ(states(), "Prepare:I Survey:I Forum:C Award:L ") << "locked and implied rows do not change";
  // Implied rows are not stored: once Forum is checked, Survey's own link is gone and Forum's is
  // the single one left.
  EXPECT_EQ(Result().SelectNodes("qn:prerequisites/qn:prerequisite").Count(), 1);
  EXPECT_EQ(GetNodeText(Result(), "qn:prerequisites/qn:prerequisite/@prerequisiteactivityid"), "3");

  // A live event the service placed: nothing of its times is editable and the page says so.
  Prompt.ExpectMessageDlg("You must go to Lots and Items Setup to modify live event times.", mrOk);
  Open(Activity4("isfixed=\"1\" workflowactivitytypeid=\"8\" liveeventid=\"3\""), 2);
  EXPECT_FALSE(Editor.TimesEditable());
  EXPECT_EQ(states(), "Prepare:L Survey:L Forum:L Award:L ");
}

TEST_F(ActivityEditor, StatusNamesAreUniqueIgnoringCase) {
  // Ann holds status 51 (Open) explicitly. That decides which of the two warnings Open gets when
  // the statuses are deleted at the end.
  Open(Activity4("", "<qn:attendeestatuses><qn:attendeestatus eventattendeeid=\"1\" workflowactivitystatusid=\"51\"/>"
                     "</qn:attendeestatuses>"),
       4);
  // A refused name leads back to the input box, so one NewStatus call runs through all five
  // prompts: empty is refused, COMPLETE clashes with Complete, and three blanks are accepted.
  Prompt.ExpectInputQuery("Enter the name of the status:", true, "")
      .ExpectMessageDlg("The status level must be at least one character.", mrOk)
      .ExpectInputQuery("Enter the name of the status:", true, "COMPLETE")
      .ExpectMessageDlg("The specified status level already exists.", mrOk)
      .ExpectInputQuery("Enter the name of the status:", true, "   ");
  EXPECT_EQ(Editor.NewStatus(), 2);
  ASSERT_EQ(Editor.Statuses().size(), 3u);
  EXPECT_EQ(Editor.Statuses()[2].Name, "   ") << "blanks are a name";
  EXPECT_EQ(Editor.Statuses()[2].Level, "Incomplete");
  EXPECT_EQ(Editor.Statuses()[2].Color, "800000");

  // The second argument is a distance: minus two takes the new status from the third place to the
  // first, and Open becomes third with sort order 2.
  Editor.MoveStatus(2, -2);
  EXPECT_EQ(Editor.Statuses()[0].Name, "   ");
  EXPECT_EQ(GetNodeText(Editor.Activity(), "qn:statuses/qn:status[@name='Open']/@sortorder"), "2") << "renumbered";
  // Colours are stored in upper case whatever way they were typed.
  Editor.SetStatusColor({0}, "1a2b3c");
  EXPECT_EQ(Editor.Statuses()[0].Color, "1A2B3C");

  // Without a default the choices begin with "(no status)".
  Editor.ToggleDefault(2);
  EXPECT_FALSE(Editor.Activity().SelectSingleNode("qn:statuses/qn:status[@isdefault='1']"));
  EXPECT_EQ(Editor.StatusEntries().front().Name, "(no status)");
  Editor.ToggleDefault(1);
  EXPECT_TRUE(Editor.Statuses()[1].IsDefault);
  EXPECT_EQ(Editor.StatusEntries().front().Name, "   ");

  // Deleting asks once, then for each status an attendee may have; Cancel keeps that one and the rest.
  Prompt.ExpectMessageDlg("Are you sure you want to delete the selected status level(s)?", mrOk)
      .ExpectMessageDlg("Some attendees may have the status level \"Complete\"", mrOk)
      .ExpectMessageDlg("At least one attendee has the status level \"Open\"", mrCancel);
  Editor.DeleteStatuses({1, 2});
  ASSERT_EQ(Editor.Statuses().size(), 2u);
  EXPECT_EQ(Editor.Statuses()[1].Name, "Open");
}

TEST_F(ActivityEditor, GroupsIncludeAttendeesByOwnerRoleOrDisabled) {
  const auto states = [&] {
    std::string text;
    for (const TActivityAttendeeRow& row : Editor.Attendees()) text += "NIG"[static_cast<int>(row.State)];
    return text;
  };
  Open(Activity4("", "<qn:attendees><qn:attendee eventattendeeid=\"1\"/></qn:attendees>", ""), 8);
  ASSERT_EQ(Editor.Groups().size(), 4u) << "owner, disabled, then the project roles not deleted";
  EXPECT_EQ(Editor.Groups()[2].Name, "Project Manager");
  EXPECT_EQ(Editor.Groups()[3].Name, "Project Bidder");
  EXPECT_EQ(states(), "INN");
  EXPECT_EQ(Editor.Attendees()[1].Access, "Project Bidder (Disabled)");
  Editor.ToggleGroup(3);  // Project Bidder
  EXPECT_EQ(Editor.Activity().GetAttribute("attendeegroupsstring"), "|7|");
  EXPECT_EQ(states(), "GNN") << "Bob is disabled: his role does not count";
  Editor.ToggleGroup(0);  // Project Owner
  EXPECT_EQ(states(), "GNG") << "the owner counts whether enabled or not";
  Editor.ToggleGroup(1);
  // The string lists owner, disabled and then roles, the order of the group list, although the
  // role was checked first here.
  EXPECT_EQ(Editor.Activity().GetAttribute("attendeegroupsstring"), "|isowner=1|isenabled=0|7|");
  EXPECT_EQ(states(), "GGG");
  // Ann was invited by name and is now covered by a group: dropped at Finish.
  EXPECT_TRUE(Editor.Activity().SelectSingleNode("qn:attendees/qn:attendee[@eventattendeeid='1']"));
  EXPECT_FALSE(Result().SelectSingleNode("qn:attendees/qn:attendee[@eventattendeeid='1']"));
  // The groups are read again in each round because toggling changes their checked state. Role 5
  // was never checked and is passed over.
  for (int i = 0; i < 4; ++i)
    if (Editor.Groups()[static_cast<std::size_t>(i)].Checked) Editor.ToggleGroup(i);
  EXPECT_FALSE(Editor.Activity().HasAttribute("attendeegroupsstring")) << "no group, no string";

  // Without any invitation the page asks before it is left.
  Editor.ToggleAttendee(0);
  EXPECT_EQ(states(), "NNN");
  Prompt.ExpectMessageDlg("You have not invited any attendees to this activity.", mrCancel)
      .ExpectMessageDlg("You have not invited any attendees to this activity.", mrOk);
  EXPECT_FALSE(Editor.Next());
  EXPECT_TRUE(Editor.Next());

  // A survey the service placed takes its respondents from the survey.
  Open(Activity4("isfixed=\"1\" workflowactivitytypeid=\"4\""), 8);
  EXPECT_FALSE(Editor.GroupsEnabled());
  EXPECT_THROW(Editor.ToggleAttendee(0), EWorkflowError);
}

TEST_F(ActivityEditor, AttendeeStatusesAndTheirSortOrder) {
  // Ann is marked as a non-attendee here, yet role 7 covers her and she still shows the default
  // status. Setting a status later has to replace that mark.
  Open(Activity4("", "<qn:attendeestatuses><qn:nonattendeestatus eventattendeeid=\"1\"/></qn:attendeestatuses>",
                 "|7|isowner=1|"),
       8);
  ASSERT_EQ(Editor.Attendees().size(), 3u);
  EXPECT_EQ(Editor.Attendees()[0].StatusName, "Open") << "the default";
  EXPECT_EQ(Editor.Attendees()[1].StatusName, "") << "Bob takes no part";
  // One selected row that takes no part is enough to refuse the whole selection: Bob blocks the
  // first pair, while Ann and Olga can be edited together.
  EXPECT_FALSE(Editor.CanEditAttendees({0, 1}));
  EXPECT_TRUE(Editor.CanEditAttendees({0, 2}));
  Editor.SetAttendeeStatus({0}, "50");
  const TXMLNode status = Editor.Activity().SelectSingleNode("qn:attendeestatuses/qn:attendeestatus[@eventattendeeid='1']");
  ASSERT_TRUE(status);
  EXPECT_EQ(status.GetAttribute("workflowactivitystatusid"), "50");
  EXPECT_EQ(status.GetAttribute("statusdatetime"), "2026-03-10T15:30:00");
  EXPECT_EQ(status.GetAttribute("modified"), "true");
  EXPECT_FALSE(Editor.Activity().SelectSingleNode("qn:attendeestatuses/qn:nonattendeestatus")) << "one element an attendee";
  EXPECT_EQ(Editor.Attendees()[0].StatusName, "Complete");

  // By status: Ann (Complete, 0), Olga (Open, 1), Bob (none); by access the two bidders are
  // equal and keep their order, or turn it round descending.
  const auto names = [&] {
    std::string text;
    for (const TActivityAttendeeRow& row : Editor.Attendees()) text += row.Name.substr(0, 3);
    return text;
  };
  // Column 3 is the status. Sorting by the column already in use reverses the direction, and a row
  // without a status comes last ascending and first descending.
  Editor.SortAttendees(3);
  EXPECT_EQ(names(), "AshOakBir");
  Editor.SortAttendees(3);
  EXPECT_EQ(names(), "BirOakAsh");
  // Row numbers refer to the order on display. After the descending sort it is Bir, Oak, Ash, so
  // row 1 is Olga.
  Editor.SetAttendeeStatus({1}, "51");  // Oak gets Open explicitly: equal to nothing else
  Editor.SortAttendees(2);             // Access: user type 0 (Manager) before 1 (Bidder); equal keep order
  EXPECT_EQ(names(), "OakBirAsh");
  Editor.SortAttendees(2);
  EXPECT_EQ(names(), "AshBirOak") << "equal rows turn round too";
  // The last sort brought Ann to row 0, so the mail has to go to the address of the row shown
  // there.
  const TXMLNode email = Editor.AttendeesEmail({0});
  EXPECT_EQ(GetNodeText(email, ".//*[local-name()='recipient']/@address"), "ann@ash.example");
}

TEST_F(ActivityEditor, TriggersOfAnotherActivityTypeAreRemovedAfterOneQuestion) {
  Open(Activity4(), ActivityMaskAll);
  // A trigger type without triggers gets one row marked (none), otherwise there is a row for each
  // trigger. Type 73 is missing because it belongs to documents and this activity is a survey.
  std::string rows;
  for (const TActivityTriggerRow& row : Editor.Triggers()) rows += row.Action + "/" + row.Execution + "; ";
  EXPECT_EQ(rows, "Status change/(none); Survey response/Change Status; Survey response/Send E-mail; ");
  // The two survey triggers vanish from the rows but are still in the workflow; they are dealt
  // with when the Triggers page is left.
  Editor.SetType(2);  // Project Document
  rows.clear();
  for (const TActivityTriggerRow& row : Editor.Triggers()) rows += row.Action + "/" + row.Execution + "; ";
  EXPECT_EQ(rows, "Status change/(none); Document read/(none); ");
  // Leaving General does not check while the Triggers page is to come; leaving Triggers does.
  for (int page = 0; page < 4; ++page) EXPECT_FALSE(Editor.Next());
  EXPECT_EQ(Editor.Page(), aepTriggers);
  Prompt.ExpectMessageDlg("triggers that must be associated with a different activity type", mrCancel)
      .ExpectMessageDlg("triggers that must be associated with a different activity type", mrOk);
  EXPECT_FALSE(Editor.Next());
  EXPECT_TRUE(Editor.Next());
  // The triggers are not taken out of the document: they stay with a deleted mark, which is what
  // is counted here.
  const TXMLNode workflow = LoadWorkflowXML(Editor.WorkflowXml());
  EXPECT_EQ(workflow.SelectNodes("qn:triggers/qn:trigger[@deleted='true']").Count(), 2);
  EXPECT_EQ(GetNodeText(workflow, "qn:workflowactivity[@workflowactivityid='4']/@workflowactivitytypeid"), "2");

  // Deleting asks, and skips a "(none)" row.
  Open(Activity4(), 16);
  Prompt.ExpectMessageDlg("Are you sure you want to delete the selected trigger(s)?", mrOk);
  Editor.DeleteTriggers({1});
  EXPECT_EQ(Editor.Triggers().size(), 2u);
  Editor.DeleteTriggers({0, 1});
  EXPECT_EQ(Editor.Triggers().size(), 2u) << "a (none) row is selected: nothing asked, nothing deleted";
}

// Entries are sorted by name, not by key: Alpha survey has key 9 and comes before Zeta survey with
// key 8. Object 8 is therefore at index 1, or at index 2 where (any) comes first.
TEST_F(ActivityEditor, TheObjectBoxOffersTheTypesObjectsSortedByName) {
  struct TCase {
    const char* Name;
    int Type;
    const char* Object;
    std::vector<std::string> Entries;
    int Selected;
  };
  // Key 77 names no survey, so the selection falls to (any) at index 0. A type without objects has
  // an empty list and index -1.
  const std::vector<TCase> cases = {
      {"a survey evaluation has no (any)", 9, "8", {"Alpha survey", "Zeta survey"}, 1},
      {"a survey falls back to (any)", 4, "77", {"(any)", "Alpha survey", "Zeta survey"}, 0},
      {"a document", 2, "40", {"(any)", "Terms"}, 1},
      {"a basic activity has none", 0, "", {}, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Open(Activity4("workflowactivitytypeid=\"" + std::to_string(c.Type) + "\" workflowactivityobjectid=\"" + c.Object + "\""), 1);
    std::vector<std::string> entries;
    for (const TActivityObjectEntry& entry : Editor.Objects()) entries.push_back(entry.Name);
    EXPECT_EQ(entries, c.Entries);
    EXPECT_EQ(Editor.ObjectIndex(), c.Selected);
  }
  // Choosing an object names it on the activity and on the activity's triggers.
  Open(Activity4(), 1);
  // Index 2 is Zeta survey, after (any) and Alpha survey, so key 8 is written to the activity and
  // to both of its triggers.
  Editor.SelectObject(2);
  EXPECT_EQ(Editor.Activity().GetAttribute("workflowactivityobjectid"), "8");
  EXPECT_EQ(LoadWorkflowXML(Editor.WorkflowXml()).SelectNodes("qn:triggers/qn:trigger[@objectid='8']").Count(), 2);
  // A type whose box falls back to (any) does not keep the former type's object.
  Editor.SetType(2);
  EXPECT_FALSE(Editor.Activity().HasAttribute("workflowactivityobjectid"));
}

}  // namespace
