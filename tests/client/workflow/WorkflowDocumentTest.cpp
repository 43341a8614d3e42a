// The document rules: the changed-items update carries only flagged elements; the trigger-type
// catalogue (the installed data/workflow.ini among them) is filtered by enabled and subdomain; the
// note dialog's targets, radio buttons and Finish follow the note's keys; saved notes land where
// their target keeps them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/workflow/UnitWorkflowDocument.h"
#include "client/workflow/UnitWorkflowNotes.h"
#include "tests/TestPaths.h"

namespace {

// Exercises the workflow document functions and the note editor purely in memory: XML literals are
// parsed into trees, the functions run on them, and attributes are read back. Workflow and Project
// are the shared fixtures, and a test parses its own tree from them, because nodes act as handles
// and a change made through one shows up in the tree. Workflow mixes flagged elements (activities
// 2 and 3, note 7, trigger 21) with plain ones, so filters have something to leave out. Attendee
// keys 501 and 502 tie its notes to Project. One test also reads the installed catalogue from the
// source tree.
const char* const Workflow =
    "<qn:workflow xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"9\">"
    "<qn:workflowactivity workflowactivityid=\"1\" name=\"Survey\"><qn:workflownotes>"
    "<qn:workflownote workflowactivitynoteid=\"5\" workflowactivityid=\"1\" notes=\"a\"/></qn:workflownotes></qn:workflowactivity>"
    "<qn:workflowactivity workflowactivityid=\"2\" name=\"Bids\" modified=\"true\"/>"
    "<qn:workflowactivity workflowactivityid=\"3\" name=\"Gone\" deleted=\"true\"/>"
    "<qn:workflownote workflowactivitynoteid=\"6\" eventattendeeid=\"501\" notes=\"b\"/>"
    "<qn:workflownote workflowactivitynoteid=\"7\" eventattendeeid=\"502\" notes=\"c\" modified=\"true\"/>"
    "<qn:triggers><qn:trigger workflowtriggerid=\"20\"/><qn:trigger workflowtriggerid=\"21\" deleted=\"true\"/></qn:triggers>"
    "</qn:workflow>";

// User 42 is attendee 501, which lets the editor turn a signed-in user into a submitter; user 99,
// tried later, matches no attendee here.
const char* const Project =
    "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"9\"><qn:attendees>"
    "<qn:attendee eventattendeeid=\"501\" userid=\"42\" companyname=\"Buyer Ltd\" firstname=\"Tess\" lastname=\"Tester\"/>"
    "<qn:attendee eventattendeeid=\"502\" userid=\"77\" companyname=\"Paper Co\" firstname=\"Paula\" lastname=\"Paper\"/>"
    "</qn:attendees></qn:event>";

// The update text is parsed again, so the test checks its structure rather than its exact
// spelling.
TEST(WorkflowDocument, TheChangedItemsUpdateCarriesOnlyFlaggedElements) {
  const TXMLNode workflow = LoadWorkflowXML(Workflow);
  const TXMLNode update = LoadWorkflowXML(ChangedItemsXml(workflow, "9"));
  EXPECT_EQ(update.GetAttribute("internaleventid"), "9");
  std::vector<std::string> sent;
  // An activity has no note key and a note beneath the workflow has no activity key, so joining
  // both attributes yields the one that exists. The triggers container has neither and ends in a
  // bare colon. Comparing whole vectors fixes the order as well.
  for (TXMLNode child = update.FirstChild(); child; child = child.NextSibling())
    sent.push_back(child.NodeName() + ":" + child.GetAttribute("workflowactivityid") +
                   child.GetAttribute("workflowactivitynoteid"));
  EXPECT_EQ(sent, (std::vector<std::string>{"qn:workflowactivity:2", "qn:workflowactivity:3", "qn:workflownote:7",
                                            "qn:triggers:"}));
  // The container travels with its flagged child only: trigger 20 carries no flag and is left out.
  EXPECT_EQ(update.SelectNodes("qn:triggers/qn:trigger").Count(), 1);
  EXPECT_EQ(GetNodeText(update, "qn:triggers/qn:trigger/@workflowtriggerid"), "21");

  // The nodes are const handles, yet removing an attribute changes the workflow tree itself. Each
  // flagged element here has just one of the two markers, so one of the two removals finds
  // nothing.
  for (const TXMLNode& flagged : workflow.SelectNodes(".//*[@modified or @deleted]")) {
    flagged.RemoveAttribute("modified");
    flagged.RemoveAttribute("deleted");
  }
  EXPECT_EQ(ChangedItemsXml(workflow, "9"), "") << "nothing flagged: nothing to send";
  // Parsed afresh, because the loop above also took the deleted marker off activity 3; the
  // stripped tree would list three activities.
  EXPECT_EQ(WorkflowActivities(LoadWorkflowXML(Workflow)).size(), 2u) << "lists skip deleted elements";
  EXPECT_EQ(AttendeeNotes(LoadWorkflowXML(Workflow), "501").size(), 1u);
}

// One type for each outcome: enabled, disabled, switched off for this subdomain, and switched off
// for another subdomain only.
TEST(WorkflowDocument, TheCatalogueKeepsEnabledTypesOfTheSubdomain) {
  const TXMLNode catalogue = FilterTriggerTypes(
      LoadWorkflowXML(
          "<qn:workflowtriggertypes xmlns:qn=\"quarnel-node-2.2\">"
          "<qn:workflowtriggertype workflowtriggertypeid=\"1\" name=\"On\" enabled=\"1\"/>"
          "<qn:workflowtriggertype workflowtriggertypeid=\"2\" name=\"Off\" enabled=\"0\"/>"
          "<qn:workflowtriggertype workflowtriggertypeid=\"3\" name=\"Not here\" enabled=\"1\"><qn:workflowtriggerdisabledsublist>"
          "<qn:workflowtriggerdisabledsub value=\"acme\"/></qn:workflowtriggerdisabledsublist></qn:workflowtriggertype>"
          "<qn:workflowtriggertype workflowtriggertypeid=\"4\" name=\"Elsewhere off\" enabled=\"1\"><qn:workflowtriggerdisabledsublist>"
          "<qn:workflowtriggerdisabledsub value=\"other\"/></qn:workflowtriggerdisabledsublist></qn:workflowtriggertype>"
          "</qn:workflowtriggertypes>"),
      "acme");
  std::vector<std::string> kept;
  for (const TXMLNode& type : catalogue.SelectNodes("qn:workflowtriggertype")) kept.push_back(type.GetAttribute("name"));
  EXPECT_EQ(kept, (std::vector<std::string>{"On", "Elsewhere off"}));
  // Type 2 is the disabled one, so the filtered catalogue no longer has a name for it and the
  // parentheses stay empty.
  const TXMLNode trigger = LoadWorkflowXML("<qn:trigger xmlns:qn=\"quarnel-node-2.2\" workflowtriggertypeid=\"2\"/>");
  EXPECT_EQ(TriggerCaption(trigger, catalogue), "()") << "a filtered type names nothing";
  trigger.SetAttribute("workflowtriggertypeid", "1");
  EXPECT_EQ(TriggerCaption(trigger, catalogue), "(On)");
  // A description wins over the type name and is shown without parentheses.
  trigger.SetAttribute("description", "Reminder");
  EXPECT_EQ(TriggerCaption(trigger, catalogue), "Reminder");
  // Pasted into the predicate unquoted, this key would make the condition true for every activity,
  // and a node would come back.
  EXPECT_FALSE(FindActivity(LoadWorkflowXML(Workflow), "1' or '1'='1")) << "keys reach XPath as literals";
}

// Reads data/workflow.ini itself, so editing that catalogue can require a change to the
// expectations here.
TEST(WorkflowDocument, TheInstalledCatalogueOffersTypesForEveryObjectAndSchedules) {
  // The flag is global to the process, so it is on for the load alone and off again before the
  // checks.
  GDebugXml = true;
  const TXMLNode catalogue = LoadTriggerTypeCatalogue(test_paths::SourceDir() + "/data/workflow.ini", "acme");
  GDebugXml = false;
  std::vector<std::string> objects;
  int scheduledFromStart = 0, scheduledFromEnd = 0;
  for (const TXMLNode& type : catalogue.SelectNodes("qn:workflowtriggertype")) {
    EXPECT_FALSE(type.GetAttribute("name").empty());
    // The conditional yields one of the two counters itself, so the increment lands on the chosen
    // one. A type without a schedule must list at least one status instead.
    if (type.GetAttribute("isscheduled") == "1")
      ++(type.GetAttribute("isactivitystart") == "1" ? scheduledFromStart : scheduledFromEnd);
    else
      EXPECT_TRUE(type.SelectSingleNode("qn:workflowtriggerstatuses/qn:workflowtriggerstatus")) << type.Xml();
    // A type without an activity type gives an empty string, which is what the last entry of the
    // list below looks for.
    objects.push_back(type.GetAttribute("workflowactivitytypeid"));
  }
  for (const char* object : {"1", "2", "3", "4", ""})
    EXPECT_NE(std::find(objects.begin(), objects.end(), object), objects.end()) << object;
  // Exact counts: another scheduled type in the catalogue would have to be reflected here.
  EXPECT_EQ(scheduledFromStart, 1);
  EXPECT_EQ(scheduledFromEnd, 1);
}

// One row holds the two keys given to NewNoteXml and the editor state expected right after Load.
// An empty key means the note has no such target.
struct TNoteCase {
  const char* Name;
  const char* Activity;  // the note's keys
  const char* Attendee;
  bool RadiosEnabled;
  bool AttendeeChecked;
  // Positions count from 0 in the lists the editor offers: Survey 0 and Bids 1, Buyer Ltd 0 and
  // Paper Co 1. -1 means nothing is selected.
  int ActivityIndex;
  int AttendeeIndex;
};

TEST(WorkflowDocument, TheNoteDialogFollowsTheNotesKeys) {
  const TXMLNode project = LoadWorkflowXML(Project);
  const TXMLNode workflow = LoadWorkflowXML(Workflow);
  // In the last row, activity 3 is marked deleted, so the list holds only Survey and Bids. Its key
  // matches neither, the index is -1, and the radio buttons stay usable so that a target can still
  // be chosen.
  const std::vector<TNoteCase> cases = {
      {"an attendee's status in an activity: both targets, boxes fixed", "2", "502", true, true, 1, 1},
      {"an activity only: fixed to it", "1", "", false, false, 0, -1},
      {"an attendee only: fixed to it", "", "501", false, true, -1, 0},
      {"an activity that is not listed", "3", "", true, false, -1, -1},
  };
  for (const TNoteCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TWorkflowNoteEditor editor;
    editor.Load(NewNoteXml(c.Activity, c.Attendee), project, workflow);
    EXPECT_EQ(editor.ActivityNames(), (std::vector<std::string>{"Survey", "Bids"}));
    EXPECT_EQ(editor.AttendeeNames(), (std::vector<std::string>{"Buyer Ltd (Tess Tester)", "Paper Co (Paula Paper)"}));
    EXPECT_EQ(editor.RadioButtonsEnabled(), c.RadiosEnabled);
    EXPECT_EQ(editor.AttendeeChecked(), c.AttendeeChecked);
    EXPECT_EQ(editor.ActivityIndex(), c.ActivityIndex);
    EXPECT_EQ(editor.AttendeeIndex(), c.AttendeeIndex);
    // Loading and preselecting a target do not count as a change.
    EXPECT_FALSE(editor.Modified());
    EXPECT_FALSE(editor.CanFinish());
  }

  // Both keys known: choosing the activity sends the note without the attendee.
  TWorkflowNoteEditor editor;
  editor.Load(NewNoteXml("2", "502"), project, workflow);
  // With both keys given, only the radio buttons offer a choice; the boxes stay fixed to Bids and
  // Paper Co.
  EXPECT_FALSE(editor.ActivityBoxEnabled());
  EXPECT_FALSE(editor.AttendeeBoxEnabled());
  // False picks the activity as the target, true the attendee.
  editor.CheckTarget(false);
  EXPECT_EQ(editor.ActivityIndex(), 1);
  editor.SetText("Line one\r\nLine two");
  ASSERT_TRUE(editor.CanFinish());
  // User 42 is looked up among the project's attendees and becomes submitter 501. The time is
  // passed in, so the result does not depend on the clock.
  const TXMLNode note = LoadWorkflowXML(editor.NoteXml("42", ISOToDateTime("2026-12-16T09:00:00")));
  EXPECT_EQ(note.GetAttribute("workflowactivityid"), "2");
  EXPECT_FALSE(note.HasAttribute("eventattendeeid"));
  EXPECT_EQ(note.GetAttribute("submitterattendeeid"), "501");
  EXPECT_EQ(note.GetAttribute("notes"), "Line one<br />Line two");
  EXPECT_EQ(note.GetAttribute("notedatetime"), "2026-12-16T09:00:00");
  // The editor still knows the attendee key from Load although the previous XML left it out, so
  // the target can be switched back.
  editor.CheckTarget(true);
  const TXMLNode reassigned = LoadWorkflowXML(editor.NoteXml("99", ISOToDateTime("2026-12-16T09:00:00")));
  EXPECT_EQ(reassigned.GetAttribute("eventattendeeid"), "502");
  EXPECT_FALSE(reassigned.HasAttribute("workflowactivityid"));
  EXPECT_FALSE(reassigned.HasAttribute("submitterattendeeid")) << "the signed-in user is no attendee";

  // An existing note shows its lines and finishes only once changed.
  TWorkflowNoteEditor existing;
  // Loads the XML the first editor wrote, which closes the circle: the break element turns back
  // into a CR LF pair.
  existing.Load(note.Xml(), project, workflow);
  EXPECT_EQ(existing.Text(), "Line one\r\nLine two");
  EXPECT_FALSE(existing.CanFinish());
  // CanFinish depends on whether the text differs from what was loaded, not on whether SetText was
  // called.
  existing.SetText("Line one\r\nLine two");
  EXPECT_FALSE(existing.CanFinish()) << "the same text is no change";
  // This text does differ from the loaded one, so it is the second condition, a text that is not
  // empty, that holds Finish back.
  existing.SetText("");
  EXPECT_FALSE(existing.CanFinish()) << "an empty note";
  existing.SetText("Line one");
  EXPECT_TRUE(existing.CanFinish());
}

// The three placements run on one tree and build on each other: the node returned by the first is
// the old note handed to the second.
TEST(WorkflowDocument, ASavedNoteLandsWhereItsTargetKeepsNotes) {
  const TXMLNode workflow = LoadWorkflowXML(Workflow);
  // Starts false so that the first call has to set it; the second call then has to clear it.
  bool replaced = false;
  // Edited in place.
  const TXMLNode edited = PlaceSavedNote(
      workflow, workflow.SelectSingleNode(".//qn:workflownote[@workflowactivitynoteid='5']"),
      LoadWorkflowXML("<qn:workflownote xmlns:qn=\"quarnel-node-2.2\" workflowactivitynoteid=\"5\" workflowactivityid=\"1\" notes=\"a2\"/>"),
      &replaced);
  EXPECT_TRUE(replaced);
  EXPECT_EQ(GetNodeText(workflow, "qn:workflowactivity[@workflowactivityid='1']/qn:workflownotes/qn:workflownote/@notes"), "a2");
  // Reassigned from the activity to an attendee: it moves under the workflow.
  PlaceSavedNote(workflow, edited,
                 LoadWorkflowXML("<qn:workflownote xmlns:qn=\"quarnel-node-2.2\" workflowactivitynoteid=\"5\" "
                                 "eventattendeeid=\"502\" notes=\"a3\"/>"),
                 &replaced);
  EXPECT_FALSE(replaced);
  EXPECT_TRUE(ActivityNotes(FindActivity(workflow, "1")).empty());
  // Note 7 was already there, and the moved note 5 joins it.
  EXPECT_EQ(AttendeeNotes(workflow, "502").size(), 2u);
  // A new note of an activity without a notes list gets one.
  PlaceSavedNote(workflow, TXMLNode(),
                 LoadWorkflowXML("<qn:workflownote xmlns:qn=\"quarnel-node-2.2\" workflowactivitynoteid=\"8\" workflowactivityid=\"2\"/>"));
  // Activity 2 has no notes element in the fixture, so the list had to be created before the note
  // could go in. The empty node passed above stands for no earlier note.
  EXPECT_EQ(ActivityNotes(FindActivity(workflow, "2")).size(), 1u);
}

}  // namespace
