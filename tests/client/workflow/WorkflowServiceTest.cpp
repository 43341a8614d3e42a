// The workflow's requests against the stand-in over HTTPS: what one session saves (notes,
// templates laid over another project, statuses, pending items) a second session sees, also after
// the service restarts over the same store; malformed answers are refused clearly.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/workflow/UnitWorkflowAdministration.h"
#include "client/workflow/UnitWorkflowDocument.h"
#include "client/workflow/UnitWorkflowNotes.h"
#include "client/workflow/UnitWorkflowTemplates.h"
#include "tests/client/core/ConnectionTestSupport.h"
#include "tools/localservice/LocalStore.h"

namespace {

// Drives the workflow client through real logins to a local service and checks what comes back.
// SetUp starts the service over a state file, and NewSession logs in, on request after a restart
// over that same file. Tests save through one session and read through a later one, so a result
// cannot come from the first client's own tree; RequestsOf and the service's request log show what
// was actually sent. Expected keys and counts come from the sample projects, mainly 102, and
// change together with that data.
class WorkflowService : public connection_test::TConnectionWorld {
protected:
  // The state file has to be in Options before the service starts. The fixed zone keeps day
  // calculations the same on every machine.
  void SetUp() override {
    connection_test::TConnectionWorld::SetUp();
    SetLocalTimeZone("UTC");
    Options.StateFile = Root + "store.db";
    Service = StartTestService(true, Options);
  }
  // The service stops first, while what the base fixture set up is still in place.
  void TearDown() override {
    Service.reset();
    SetLocalTimeZone("");
    connection_test::TConnectionWorld::TearDown();
  }

  // A new login; with restart the service is stopped and started again over the same store.
  TWorkflowService NewSession(bool restart = false) {
    // The reset needs its own step: a plain assignment would build the new service before
    // destroying the old one, and two would be open over one store.
    if (restart) {
      Service.reset();
      Service = StartTestService(true, Options);
    }
    return TWorkflowService(ConnectGlobalSession(*Service));
  }

  // Keeps the order of the log, so back() is the latest matching request. Callers that use back()
  // must already have caused one, since it is undefined on an empty vector.
  std::vector<std::string> RequestsOf(const std::string& root) const {
    std::vector<std::string> texts;
    for (const TLocalServiceRequest& request : Service->Requests())
      if (request.RootName == root) texts.push_back(request.RequestXml);
    return texts;
  }

  // Kept as a member so that a restart uses the same state file as the first start.
  TLocalServiceOptions Options;
  std::unique_ptr<TLocalService> Service;
};

TEST_F(WorkflowService, TheSampleProjectsWorkflowIsServed) {
  const TWorkflowService service = NewSession();
  // The event key alone is enough to ask for a project; the notes test sends nothing else.
  const TXMLNode project = service.RequestProject(LoadWorkflowXML(
      "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"102\" eventid=\"P-102\" name=\"Paper tender\"/>"));
  EXPECT_EQ(ProjectAttendees(project).size(), 2u);
  const TXMLNode workflow = service.RequestWorkflow("102");
  EXPECT_EQ(WorkflowActivities(workflow).size(), 5u);
  EXPECT_EQ(WorkflowTriggers(workflow).size(), 2u);
  EXPECT_EQ(workflow.SelectNodes(".//qn:attendeestatus").Count(), 3);
  EXPECT_TRUE(Service->LastRequest().Https);
  // Takes the element the client holds and returns the service's present version of it, with its
  // notes.
  const TXMLNode activity = service.RefreshElement(FindActivity(workflow, "3"));
  EXPECT_EQ(activity.GetAttribute("name"), "Clarification forum");
  // The sample's single forum note is the baseline for the tests that add one or have one refused.
  EXPECT_EQ(ActivityNotes(activity).size(), 1u);
}

// One note is created and another edited in the first session. Both are then read by a second
// login and again after a restart, and finally one is deleted.
TEST_F(WorkflowService, NotesRoundTripIntoASecondSessionAndAfterARestart) {
  TWorkflowService service = NewSession();
  const TXMLNode project = service.RequestProject(LoadWorkflowXML(
      "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"102\"/>"));
  const TXMLNode workflow = service.RequestWorkflow("102");

  // A note on the forum activity, written on two lines.
  TWorkflowNoteEditor editor;
  editor.Load(NewNoteXml("3", ""), project, workflow);
  editor.SetText("Forum closes Friday.\r\nLate questions go by e-mail.");
  ASSERT_TRUE(editor.CanFinish());
  const std::string sent = editor.NoteXml("42", ISOToDateTime("2026-12-16T09:00:00"));
  const TXMLNode saved = service.SaveNote(sent);
  // Looks at the raw request text: inside an attribute the break element has to travel escaped, or
  // the XML would not be well formed.
  EXPECT_NE(RequestsOf("update").back().find("notes=\"Forum closes Friday.&lt;br /&gt;Late questions go by e-mail.\""),
            std::string::npos)
      << RequestsOf("update").back();
  const std::string noteId = saved.GetAttribute("workflowactivitynoteid");
  // The service gives the new note an integer key, by which the later sessions look for it.
  EXPECT_TRUE(IsIntegerText(noteId)) << saved.Xml();
  // Starts true so that the call has to clear it: with an empty old node there is nothing to
  // replace.
  bool replaced = true;
  PlaceSavedNote(workflow, TXMLNode(), saved, &replaced);
  EXPECT_FALSE(replaced);
  // The sample's own note plus the new one.
  EXPECT_EQ(ActivityNotes(FindActivity(workflow, "3")).size(), 2u);

  // The attendee's note from the sample moves to the survey activity.
  const TXMLNode attendeeNote = workflow.SelectSingleNode("qn:workflownote[@workflowactivitynoteid='62']");
  // Stops here if the sample note is missing, because its XML is loaded next. Note 62 has only its
  // attendee as a target and keeps it: the edit below goes back into the same place.
  ASSERT_TRUE(attendeeNote);
  TWorkflowNoteEditor again;
  again.Load(attendeeNote.Xml(), project, workflow);
  EXPECT_FALSE(again.RadioButtonsEnabled()) << "a note with one known target stays with it";
  again.SetText("Asked for a few more days for the survey; granted until Monday.");
  const TXMLNode resaved = service.SaveNote(again.NoteXml("42", ISOToDateTime("2026-12-16T09:05:00")));
  // The same key comes back, so the save changed the stored note instead of adding another.
  EXPECT_EQ(resaved.GetAttribute("workflowactivitynoteid"), "62");
  PlaceSavedNote(workflow, attendeeNote, resaved, &replaced);
  EXPECT_TRUE(replaced);

  // The first pass shows that logins share the running service's data, the second that the data is
  // read back from the store file.
  for (bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "after a restart" : "second session");
    const TWorkflowService next = NewSession(restart);
    const TXMLNode stored = next.RequestWorkflow("102");
    // The path goes through activity 3, so it proves where the note is kept as well as that it
    // exists. The key came from the service and is quoted as a literal.
    const TXMLNode note = stored.SelectSingleNode(
        "qn:workflowactivity[@workflowactivityid='3']/qn:workflownotes/qn:workflownote[@workflowactivitynoteid=" +
        XPathStringLiteral(noteId) + "]");
    ASSERT_TRUE(note) << stored.Xml();
    // The service stores the text with break elements; converting it gives the two original lines.
    EXPECT_EQ(BrTextToText(note.GetAttribute("notes")), "Forum closes Friday.\r\nLate questions go by e-mail.");
    EXPECT_EQ(note.GetAttribute("notedatetime"), "2026-12-16T09:00:00");
    EXPECT_FALSE(note.HasAttribute("modified")) << "the service keeps no change marker";
    EXPECT_FALSE(note.HasAttribute("eventattendeeid"));
    EXPECT_EQ(GetNodeText(stored, "qn:workflownote[@workflowactivitynoteid='62']/@notes"),
              "Asked for a few more days for the survey; granted until Monday.");
  }

  // Deleting is kept too.
  TWorkflowService last = NewSession();
  last.DeleteNote(last.RequestWorkflow("102").SelectSingleNode("qn:workflownote[@workflowactivitynoteid='62']"));
  // A fresh login asks again, so the answer cannot be the tree the note was deleted from.
  EXPECT_FALSE(NewSession().RequestWorkflow("102").SelectSingleNode("qn:workflownote[@workflowactivitynoteid='62']"));
}

// Follows a template all the way: saved from project 102, listed and loaded in a second session,
// applied to project 101, saved there, and read back after a restart.
TEST_F(WorkflowService, ATemplateSavedFromOneProjectIsLaidOverAnother) {
  TWorkflowService service = NewSession();
  const TXMLNode workflow = service.RequestWorkflow("102");
  TWorkflowTemplateList list;
  list.Load(service.TemplateList());
  // Asserted because the first row is read next.
  ASSERT_EQ(list.Rows().size(), 1u);
  EXPECT_EQ(list.Rows()[0].Name, "Standard tender");
  EXPECT_EQ(list.Rows()[0].User, "Tess Tester (Buyer Ltd)");
  // The new name matches no listed template, so a fresh template element is made for it.
  // SaveAsTemplate then sends that element with the workflow inside.
  SaveAsTemplate(service, LoadWorkflowXML(SaveModeTemplateXml(list, "Paper & board")), workflow);
  const std::string sentTemplate = RequestsOf("update").back();
  // The ampersand in the name must be escaped in the request, while the lookup below uses the
  // plain character.
  EXPECT_NE(sentTemplate.find("name=\"Paper &amp; board\""), std::string::npos);
  EXPECT_NE(sentTemplate.find("<![CDATA["), std::string::npos) << "the workflow travels packed";

  TWorkflowService second = NewSession();
  list.Load(second.TemplateList());
  const int row = list.FindName("PAPER & BOARD");
  // A negative row would turn into a huge index in the cast below.
  ASSERT_GE(row, 0);
  const TXMLNode answer = second.LoadTemplate(list.Rows()[static_cast<std::size_t>(row)].Element.Xml());
  const TXMLNode stored = answer.SelectSingleNode("qn:workflow");
  ASSERT_TRUE(stored);
  // The packed text has been unpacked: the workflow is now a child element, and the attribute that
  // carried it is gone.
  EXPECT_FALSE(answer.HasAttribute("templatexml"));
  EXPECT_EQ(stored.SelectNodes("qn:workflowactivity").Count(), 5);
  // Each path names something tied to project 102, such as its people, notes, object links or
  // stored row keys. No match may remain in the template.
  for (const char* gone : {".//qn:attendeestatus", ".//qn:attendees/qn:attendee", ".//qn:workflownote",
                           ".//qn:triggerpendingitem", "qn:calendar", "qn:workflowactivity/@internaleventid",
                           "qn:workflowactivity/@workflowactivityobjectid", "qn:triggers/qn:trigger/@objectid",
                           "qn:triggers/qn:trigger/@internaleventid", ".//qn:triggertime/@workflowtriggertimeid",
                           ".//@workflowactivityprerequisiteid", ".//@workflowtriggerexcludestatusid"})
    EXPECT_FALSE(stored.SelectSingleNode(gone)) << gone;

  // Laid over project 101, which has no workflow yet: only the template's kinds arrive.
  const TXMLNode target = second.RequestWorkflow("101");
  const TXMLNode t = ApplyTemplate(answer, target, "101", ISOToDateTime("2026-12-16T10:00:00"));
  // Only flagged elements are sent, so the save works because ApplyTemplate marked what it brought
  // in. The service must answer with a node, not an empty one.
  const TXMLNode result = second.SaveChangedItems(t, "101");
  ASSERT_TRUE(result);

  const TWorkflowService third = NewSession(true);
  const TXMLNode seen = third.RequestWorkflow("101");
  const std::vector<TXMLNode> activities = WorkflowActivities(seen);
  // The template held five activities, so three were dropped. Asserted because both rows are
  // indexed below.
  ASSERT_EQ(activities.size(), 2u) << "fixed activities the project lacks are dropped: " << seen.Xml();
  EXPECT_EQ(activities[0].GetAttribute("name"), "Project preparation");
  // Only the date moves; the time of day, 08:00, is that of the sample.
  EXPECT_EQ(activities[0].GetAttribute("starttime"), "2026-12-16T08:00:00") << "moved to today";
  EXPECT_EQ(activities[1].GetAttribute("name"), "Award decision");
  // By now the template's own keys have been exchanged for integers from the service, and the
  // activities belong to project 101.
  for (const TXMLNode& activity : activities) {
    EXPECT_TRUE(IsIntegerText(activity.GetAttribute("workflowactivityid")));
    EXPECT_EQ(activity.GetAttribute("internaleventid"), "101");
    EXPECT_FALSE(activity.HasAttribute("modified"));
  }
  // Links must follow the exchange of keys: a prerequisite still holding a template key would find
  // no activity.
  for (const TXMLNode& prerequisite : seen.SelectNodes(".//qn:prerequisite"))
    EXPECT_TRUE(FindActivity(seen, prerequisite.GetAttribute("prerequisiteactivityid"))) << "no prerequisite on a dropped activity";
  EXPECT_EQ(WorkflowTriggers(seen).size(), 0u) << "both sample triggers belonged to dropped fixed activities";
}

// Three separate changes are made in one session, and a single restart then checks them all from
// the store.
TEST_F(WorkflowService, AttendeeStatusesPendingItemsAndTriggerTimesAreKept) {
  TWorkflowService service = NewSession();
  const TXMLNode status = service.SaveAttendeeStatus(
      "<qn:attendeestatus xmlns:qn=\"quarnel-node-2.2\" workflowactivityid=\"3\" eventattendeeid=\"504\" "
      "workflowactivitystatusid=\"41\" notes=\"All answered.\"/>");
  // The request gave no time, so the service filled one in.
  EXPECT_FALSE(status.GetAttribute("statusdatetime").empty());
  const TXMLNode workflow = service.RequestWorkflow("102");
  const TXMLNode item = workflow.SelectSingleNode(".//qn:triggerpendingitem[@workflowtriggerpendingqueueid='95']");
  ASSERT_TRUE(item);
  // Approving executes the item, and the empty result tells the client that there is nothing left
  // to show.
  EXPECT_FALSE(service.SetPendingItemStatus(item, true)) << "an executed item is gone";
  service.SetTriggerTimeStatus("87", false);

  const TXMLNode seen = NewSession(true).RequestWorkflow("102");
  EXPECT_EQ(GetNodeText(seen, "qn:workflowactivity[@workflowactivityid='3']/qn:attendeestatuses/"
                              "qn:attendeestatus[@eventattendeeid='504']/@workflowactivitystatusid"),
            "41");
  EXPECT_FALSE(seen.SelectSingleNode(".//qn:triggerpendingitem[@workflowtriggerpendingqueueid='95']"));
  // This status was never saved directly; it is a side effect of approving item 95.
  EXPECT_EQ(GetNodeText(seen, "qn:workflowactivity[@workflowactivityid='2']/qn:attendeestatuses/"
                              "qn:attendeestatus[@eventattendeeid='504']/@workflowactivitystatusid"),
            "21")
      << "the approved survey trigger set its status";
  // Passing false above is stored as 0.
  EXPECT_EQ(GetNodeText(seen, ".//qn:triggertime[@workflowtriggertimeid='87']/@executionstatusid"), "0");
}

// Triggers the wizard writes: created with the service's keys (its e-mail document served back
// whole), edited, deleted; refused without a type or with an unknown activity, and an attendee
// status keeps the administrator's time unless it names a status the activity does not have.
TEST_F(WorkflowService, TriggersAndStatusesAreKeptAndBadOnesRefused) {
  TWorkflowService service = NewSession();
  // The keys sent are made up by the client. The service replaces those of the trigger, its e-mail
  // document and its time with integers.
  const TXMLNode created = service.SaveTrigger(
      "<qn:trigger xmlns:qn=\"quarnel-node-2.2\" workflowtriggerid=\"6F1C2A30-0000-4000-8000-000000000001\" "
      "workflowactivityid=\"4\" workflowtriggertypeid=\"6\" internaleventid=\"102\" modified=\"true\" "
      "workflowtriggerexecutiontypeid=\"1\" emaildocumentid=\"6F1C2A30-0000-4000-8000-000000000002\">"
      "<qn:emaildocument emaildocumentid=\"6F1C2A30-0000-4000-8000-000000000002\" subject=\"Bids open\" body=\"Dear bidder\" "
      "received=\"true\" modified=\"true\"/>"
      "<qn:triggertimes><qn:triggertime workflowtriggertimeid=\"6F1C2A30-0000-4000-8000-000000000003\" timespan=\"-1\"/>"
      "</qn:triggertimes></qn:trigger>");
  const std::string id = created.GetAttribute("workflowtriggerid");
  ASSERT_TRUE(IsIntegerText(id)) << created.Xml();
  EXPECT_FALSE(created.HasAttribute("modified"));
  const std::string documentId = created.GetAttribute("emaildocumentid");
  // The document key stands in two places, on the trigger and on the document itself, and both
  // must change together.
  EXPECT_EQ(GetNodeText(created, "qn:emaildocument/@emaildocumentid"), documentId);
  EXPECT_TRUE(IsIntegerText(GetNodeText(created, "qn:triggertimes/qn:triggertime/@workflowtriggertimeid")));
  const TXMLNode document =
      service.RequestXml("<qn:emaildocument xmlns:qn=\"quarnel-node-2.2\" emaildocumentid=\"" + documentId + "\"/>");
  EXPECT_EQ(document.GetAttribute("body"), "Dear bidder");
  EXPECT_EQ(document.GetAttribute("received"), "true");

  // Works on a copy so that the answer stays as received. The service has cleared the marker, so
  // modified has to be set again before the next save.
  const TXMLNode edited = CopyWorkflowElement(created);
  edited.SetAttribute("description", "Remind the bidders");
  edited.SetAttribute("modified", "true");
  service.SaveTrigger(edited.Xml());
  // In order: no trigger type, an activity that does not exist, and the deletion of an unknown
  // trigger.
  for (const char* refused :
       {"<qn:trigger xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"102\" workflowtriggerid=\"G1\"/>",
        "<qn:trigger xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"102\" workflowtriggertypeid=\"6\" workflowactivityid=\"404\"/>",
        "<qn:trigger xmlns:qn=\"quarnel-node-2.2\" workflowtriggerid=\"404\" deleted=\"true\"/>"})
    EXPECT_THROW(service.SaveTrigger(refused), EQuarnelError) << refused;
  const TXMLNode status = service.SaveAttendeeStatus(
      "<qn:attendeestatus xmlns:qn=\"quarnel-node-2.2\" workflowactivityid=\"3\" eventattendeeid=\"504\" "
      "workflowactivitystatusid=\"42\" statusdatetime=\"2026-12-15T09:30:00\"/>");
  EXPECT_EQ(status.GetAttribute("statusdatetime"), "2026-12-15T09:30:00");
  // Status 21 belongs to activity 2, not 3. The refusal must leave the stored 42 alone, which is
  // read back after the restart.
  EXPECT_THROW(service.SaveAttendeeStatus("<qn:attendeestatus xmlns:qn=\"quarnel-node-2.2\" workflowactivityid=\"3\" "
                                          "eventattendeeid=\"504\" workflowactivitystatusid=\"21\"/>"),
               EQuarnelError)
      << "another activity's status";

  TWorkflowService second = NewSession(true);
  TXMLNode seen = second.RequestWorkflow("102");
  // Needs no catalogue, because the description saved with the edit is the caption.
  EXPECT_EQ(TriggerCaption(FindTrigger(seen, id), TXMLNode()), "Remind the bidders");
  // The sample's two and the created one; the refused triggers left nothing behind.
  EXPECT_EQ(WorkflowTriggers(seen).size(), 3u);
  EXPECT_EQ(GetNodeText(seen, "qn:workflowactivity[@workflowactivityid='3']/qn:attendeestatuses/"
                              "qn:attendeestatus[@eventattendeeid='504']/@workflowactivitystatusid"),
            "42");
  second.DeleteTrigger(FindTrigger(seen, id));
  seen = NewSession().RequestWorkflow("102");
  EXPECT_FALSE(FindTrigger(seen, id));
  EXPECT_EQ(WorkflowTriggers(seen).size(), 2u);
}

TEST_F(WorkflowService, NothingFlaggedSendsNothingAndBadAnswersAreRefused) {
  TWorkflowService service = NewSession();
  const TXMLNode workflow = service.RequestWorkflow("102");
  // Empties the log so that the count below covers SaveChangedItems alone.
  Service->ClearRequests();
  // A freshly loaded workflow has no markers, so the result is an empty node and no request goes
  // out.
  EXPECT_FALSE(service.SaveChangedItems(workflow, "102"));
  EXPECT_EQ(Service->RequestCount(), 0u);

  // Spoils the answer to the next request, which must surface as the client's own error type and
  // not as an empty workflow.
  Service->PushFault(TLocalServiceFault::lsfMalformedXml);
  EXPECT_THROW(service.RequestWorkflow("102"), EQuarnelError);
  // A trigger the service does not have.
  EXPECT_THROW(service.RefreshElement(LoadWorkflowXML("<qn:trigger xmlns:qn=\"quarnel-node-2.2\" workflowtriggerid=\"404\"/>")),
               EQuarnelError);
  // Written out instead of using EXPECT_THROW because the message is checked too: it has to say
  // that a note was concerned.
  try {
    service.SaveNote("<qn:workflownote xmlns:qn=\"quarnel-node-2.2\" workflowactivityid=\"999\" notes=\"x\"/>");
    FAIL() << "a note of an unknown activity is refused";
  } catch (const EQuarnelError& error) {
    EXPECT_NE(std::string(error.what()).find("note"), std::string::npos) << error.what();
  }
  EXPECT_EQ(ActivityNotes(FindActivity(NewSession().RequestWorkflow("102"), "3")).size(), 1u) << "nothing was lost";
}

}  // namespace
