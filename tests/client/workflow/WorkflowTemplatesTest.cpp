// Templates: the stored form drops exactly what belongs to one project and keeps the workflow's
// own links under new keys; laid over a project, fixed activities pair by type and times move by
// whole days; the dialog's list sorts and matches names ignoring case.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/workflow/UnitWorkflowDocument.h"
#include "client/workflow/UnitWorkflowTemplates.h"

namespace {

// Checks how a project's workflow becomes a template, how a template is laid over another project,
// and how the template list behaves. Everything runs on XML literals: BuildTemplateXml gets its
// e-mail through a callback, and ApplyTemplate takes the current time as an argument, so neither a
// service nor the clock plays a part. The local time zone is a setting for the whole process and
// affects the day calculations, so tests that depend on it hold a ZoneScope for as long as they
// need the zone.
class ZoneScope {
public:
  explicit ZoneScope(const char* zone) { SetLocalTimeZone(zone); }
  // Runs also when a failed assertion leaves a test early, so a zone cannot leak into the next
  // test.
  ~ZoneScope() { SetLocalTimeZone(""); }
};

// Keys are deliberately used from several places: activity 1 by a prerequisite and the trigger,
// status 10 by the trigger and its exclusion, document 30 by the trigger and its child. New keys
// must therefore be handed out consistently.
const char* const ProjectWorkflow =
    "<qn:workflow xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"9\">"
    "<qn:workflowactivity workflowactivityid=\"1\" internaleventid=\"9\" workflowactivityobjectid=\"55\" selected=\"true\" "
    "name=\"Survey\" workflowactivitytypeid=\"4\" starttime=\"2026-03-01T08:00:00\" endtime=\"2026-03-02T08:00:00\">"
    "<qn:attendees><qn:attendee eventattendeeid=\"501\"/></qn:attendees>"
    "<qn:attendeestatuses><qn:attendeestatus eventattendeeid=\"501\" workflowactivityid=\"1\" workflowactivitystatusid=\"10\"/>"
    "<qn:nonattendeestatus eventattendeeid=\"502\" workflowactivityid=\"1\"/></qn:attendeestatuses>"
    "<qn:workflownotes><qn:workflownote workflowactivitynoteid=\"5\" workflowactivityid=\"1\" notes=\"x\"/></qn:workflownotes>"
    "<qn:statuses><qn:status workflowactivitystatusid=\"10\" workflowactivityid=\"1\" name=\"Done\"/></qn:statuses>"
    "</qn:workflowactivity>"
    "<qn:workflowactivity workflowactivityid=\"2\" name=\"Bids\" workflowactivitytypeid=\"0\" starttime=\"2026-03-03T08:00:00\" "
    "endtime=\"2026-03-04T08:00:00\"><qn:prerequisites><qn:prerequisite workflowactivityprerequisiteid=\"77\" "
    "prerequisiteactivityid=\"1\"/></qn:prerequisites></qn:workflowactivity>"
    "<qn:workflowactivity workflowactivityid=\"3\" name=\"Dropped\" deleted=\"true\"/>"
    "<qn:workflownote workflowactivitynoteid=\"6\" eventattendeeid=\"501\" notes=\"y\"/>"
    "<qn:calendar monthdate=\"2026-03-01T00:00:00\"/>"
    "<qn:triggers><qn:trigger workflowtriggerid=\"20\" workflowactivityid=\"1\" internaleventid=\"9\" objectid=\"55\" "
    "sendemailfromuserid=\"42\" newworkflowactivitystatusid=\"10\" emaildocumentid=\"30\">"
    "<qn:emaildocument emaildocumentid=\"30\" received=\"false\" subject=\"summary\"/>"
    "<qn:triggerattendees><qn:triggerattendee workflowtriggerid=\"20\" eventattendeeid=\"501\"/></qn:triggerattendees>"
    "<qn:excludestatuses><qn:excludestatus workflowtriggerexcludestatusid=\"40\" workflowtriggerid=\"20\" "
    "workflowactivitystatusid=\"10\"/></qn:excludestatuses>"
    "<qn:triggertimes><qn:triggertime workflowtriggertimeid=\"50\" timespan=\"-1\" executionmodeid=\"0\" executionstatusid=\"4\"/>"
    "<qn:triggertime workflowtriggertimeid=\"51\" timespan=\"1\" executionmodeid=\"1\" executionstatusid=\"4\"/></qn:triggertimes>"
    "<qn:triggerpendingqueue><qn:triggerpendingitem workflowtriggerpendingqueueid=\"60\"/></qn:triggerpendingqueue>"
    "</qn:trigger></qn:triggers></qn:workflow>";

// Two halves: first what must have gone, then whether the links among the remaining elements still
// meet.
TEST(WorkflowTemplates, TheStoredFormDropsWhatBelongsToTheProject) {
  const TXMLNode workflow = LoadWorkflowXML(ProjectWorkflow);
  // Kept as text because a second node handle would show the same changes as the first.
  const std::string before = workflow.Xml();
  int emailRequests = 0;
  // Stands in for fetching the full e-mail. The document in the workflow is only a summary, and
  // what the callback returns takes its place. One trigger with one document means exactly one
  // call.
  const TXMLNode stored = BuildTemplateXml(workflow, [&emailRequests](const TXMLNode& email) {
    ++emailRequests;
    EXPECT_EQ(email.GetAttribute("emaildocumentid"), "30");
    return LoadWorkflowXML("<qn:emaildocument xmlns:qn=\"quarnel-node-2.2\" emaildocumentid=\"30\" received=\"true\" "
                           "subject=\"Reminder\" body=\"Full text\"/>");
  });
  EXPECT_EQ(workflow.Xml(), before) << "the window's copy is untouched";
  EXPECT_EQ(emailRequests, 1);
  // The paths cover whole elements as well as single attributes. For the attendees it is the
  // entries that must go; the path says nothing about their container.
  for (const char* gone :
       {"qn:workflowactivity/qn:attendees/qn:attendee", ".//qn:attendeestatus", ".//qn:nonattendeestatus",
        ".//qn:workflownote", "qn:calendar", ".//@workflowactivityprerequisiteid", ".//qn:triggerattendee",
        ".//qn:triggerpendingitem", ".//@workflowtriggertimeid", ".//@workflowtriggerexcludestatusid",
        "qn:workflowactivity/@internaleventid", "qn:workflowactivity/@workflowactivityobjectid",
        "qn:workflowactivity/@selected", "qn:workflowactivity[@name='Dropped']", "qn:triggers/qn:trigger/@internaleventid",
        "qn:triggers/qn:trigger/@objectid", "qn:triggers/qn:trigger/@sendemailfromuserid"})
    EXPECT_FALSE(stored.SelectSingleNode(gone)) << gone;

  // What stays is linked under new keys.
  const TXMLNode survey = stored.SelectSingleNode("qn:workflowactivity[@name='Survey']");
  // Looked up by name, since the old keys no longer exist in the stored form.
  const TXMLNode bids = stored.SelectSingleNode("qn:workflowactivity[@name='Bids']");
  ASSERT_TRUE(survey && bids);
  const std::string surveyKey = survey.GetAttribute("workflowactivityid");
  EXPECT_NE(surveyKey, "1");
  EXPECT_EQ(surveyKey.find('{'), std::string::npos) << "no braces";
  // The prerequisite held key 1 and must now hold whatever new key Survey was given.
  EXPECT_EQ(GetNodeText(bids, "qn:prerequisites/qn:prerequisite/@prerequisiteactivityid"), surveyKey);
  const TXMLNode trigger = stored.SelectSingleNode("qn:triggers/qn:trigger");
  EXPECT_EQ(trigger.GetAttribute("workflowactivityid"), surveyKey);
  EXPECT_NE(trigger.GetAttribute("workflowtriggerid"), "20");
  // Status 10 gets one new key, and the trigger's target status and its exclusion, checked below,
  // must both show that same key.
  const std::string statusKey = GetNodeText(survey, "qn:statuses/qn:status/@workflowactivitystatusid");
  EXPECT_NE(statusKey, "10");
  EXPECT_EQ(GetNodeText(survey, "qn:statuses/qn:status/@workflowactivityid"), surveyKey);
  EXPECT_EQ(trigger.GetAttribute("newworkflowactivitystatusid"), statusKey);
  EXPECT_EQ(GetNodeText(trigger, "qn:excludestatuses/qn:excludestatus/@workflowactivitystatusid"), statusKey);
  EXPECT_EQ(GetNodeText(trigger, "qn:excludestatuses/qn:excludestatus/@workflowtriggerid"),
            trigger.GetAttribute("workflowtriggerid"));
  EXPECT_EQ(GetNodeText(trigger, "qn:emaildocument/@subject"), "Reminder") << "the full e-mail replaced the summary";
  // The fetched document came back with key 30, so it has to be given its new key after it
  // replaced the summary.
  EXPECT_NE(trigger.GetAttribute("emaildocumentid"), "30");
  EXPECT_EQ(GetNodeText(trigger, "qn:emaildocument/@emaildocumentid"), trigger.GetAttribute("emaildocumentid"));
  // The timespan serves as a label for each time. Both start with execution status 4: the one with
  // mode 0 ends at 0, the one with mode 1 at 1.
  std::vector<std::string> statuses;
  for (const TXMLNode& time : trigger.SelectNodes("qn:triggertimes/qn:triggertime"))
    statuses.push_back(time.GetAttribute("timespan") + "=" + time.GetAttribute("executionstatusid"));
  EXPECT_EQ(statuses, (std::vector<std::string>{"-1=0", "1=1"})) << "enabled unless never executed";
}

// A project workflow of fixed activities: a two-hour Live Event and a Forum with a trigger.
const char* const TargetWorkflow =
    "<qn:workflow xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"102\">"
    "<qn:workflowactivity workflowactivityid=\"11\" name=\"Auction of 3 May\" workflowactivitytypeid=\"8\" isfixed=\"1\" "
    "workflowactivityobjectid=\"900\" starttime=\"2026-05-03T14:00:00\" endtime=\"2026-05-03T16:00:00\"><qn:statuses/></qn:workflowactivity>"
    "<qn:workflowactivity workflowactivityid=\"12\" name=\"Forum\" workflowactivitytypeid=\"5\" isfixed=\"1\" "
    "workflowactivityobjectid=\"102\" starttime=\"2026-05-10T08:00:00\" endtime=\"2026-05-12T08:00:00\"/>"
    "<qn:triggers><qn:trigger workflowtriggerid=\"21\" workflowactivityid=\"12\" description=\"Forum post\"/></qn:triggers>"
    "</qn:workflow>";

// A template: a Live Event of one day, a Survey with a trigger and an activity that needs it.
TXMLNode TemplateAnswer() {
  // Letter keys cannot collide with the project's numeric ones, so each element's origin can be
  // told in the merged tree. Review needs both A and B, which lets the test see one link stay and
  // the other go.
  return LoadWorkflowXML(
      "<qn:workflowtemplate xmlns:qn=\"quarnel-node-2.2\" workflowtemplateid=\"9501\"><qn:workflow>"
      "<qn:workflowactivity workflowactivityid=\"A\" name=\"Live event\" workflowactivitytypeid=\"8\" isfixed=\"1\" "
      "starttime=\"2026-01-01T09:00:00\" endtime=\"2026-01-02T09:00:00\"/>"
      "<qn:workflowactivity workflowactivityid=\"B\" name=\"Survey\" workflowactivitytypeid=\"4\" isfixed=\"1\" "
      "starttime=\"2026-01-03T09:00:00\" endtime=\"2026-01-04T09:00:00\"/>"
      "<qn:workflowactivity workflowactivityid=\"C\" name=\"Review\" workflowactivitytypeid=\"0\" "
      "starttime=\"2026-01-05T09:00:00\" endtime=\"2026-01-06T09:00:00\"><qn:prerequisites>"
      "<qn:prerequisite prerequisiteactivityid=\"B\"/><qn:prerequisite prerequisiteactivityid=\"A\"/></qn:prerequisites>"
      "</qn:workflowactivity><qn:triggers>"
      "<qn:trigger workflowtriggerid=\"TA\" workflowactivityid=\"A\"><qn:emaildocument emaildocumentid=\"E\"/></qn:trigger>"
      "<qn:trigger workflowtriggerid=\"TB\" workflowactivityid=\"B\"/></qn:triggers>"
      "</qn:workflow></qn:workflowtemplate>");
}

// Covers the three cases for fixed activities: the type in both trees, only in the project, and
// only in the template.
TEST(WorkflowTemplates, LaidOverAProjectFixedActivitiesPairByType) {
  ZoneScope zone("UTC");
  const TXMLNode workflow = LoadWorkflowXML(TargetWorkflow);
  // The 10th of a month; the earliest activity (the template's Live Event) starts on the 1st.
  const TXMLNode t = ApplyTemplate(TemplateAnswer(), workflow, "102", ISOToDateTime("2026-01-10T15:00:00"));
  // Returns an empty node when the key is absent, which the check for a dropped activity relies
  // on.
  const auto activity = [&t](const char* key) {
    return t.SelectSingleNode(std::string("qn:workflowactivity[@workflowactivityid='") + key + "']");
  };

  // Live Event in both: the template's takes the project's object, name and duration.
  const TXMLNode live = activity("A");
  EXPECT_EQ(live.GetAttribute("workflowactivityobjectid"), "900");
  EXPECT_EQ(live.GetAttribute("name"), "Auction of 3 May");
  // From 1 to 10 January is nine days, and the 09:00 start is kept.
  EXPECT_EQ(live.GetAttribute("starttime"), "2026-01-10T09:00:00") << "moved by nine whole days";
  // The project's event runs from 14:00 to 16:00, so the end is 09:00 plus two hours rather than
  // the template's full day.
  EXPECT_EQ(live.GetAttribute("endtime"), "2026-01-10T11:00:00") << "the project's two hours";
  EXPECT_EQ(live.GetAttribute("modified"), "true");
  EXPECT_EQ(live.GetAttribute("internaleventid"), "102");
  // The template's trigger follows its activity and is tied to the project's object.
  EXPECT_EQ(GetNodeText(t, "qn:triggers/qn:trigger[@workflowtriggerid='TA']/@objectid"), "900");
  // The document needs its own marker as well as the trigger, since the update is built from
  // flagged elements.
  EXPECT_EQ(GetNodeText(t, "qn:triggers/qn:trigger[@workflowtriggerid='TA']/qn:emaildocument/@modified"), "true");
  const TXMLNode oldLive = activity("11");
  // The project's own Live Event gives way to the template's copy, so it is marked for deletion
  // instead of being removed; the service has to be told. As a fixed activity it also carries the
  // attribute that allows this.
  EXPECT_EQ(oldLive.GetAttribute("deleted"), "true");
  EXPECT_EQ(oldLive.GetAttribute("allowfixeddeletion"), "true");
  EXPECT_FALSE(oldLive.HasChildNodes()) << "deleted copies carry attributes only";

  // Forum only in the project: kept with its trigger.
  EXPECT_FALSE(activity("12").HasAttribute("deleted"));
  EXPECT_FALSE(t.SelectSingleNode("qn:triggers/qn:trigger[@workflowtriggerid='21']/@deleted"));

  // Survey only in the template: dropped with the prerequisite on it and its trigger.
  EXPECT_FALSE(activity("B"));
  EXPECT_FALSE(t.SelectSingleNode("qn:triggers/qn:trigger[@workflowtriggerid='TB']"));
  // Of the two prerequisites only the one on A is left, because B did not make it into the
  // project.
  EXPECT_EQ(GetNodeText(activity("C"), "qn:prerequisites/qn:prerequisite/@prerequisiteactivityid"), "A");
  EXPECT_EQ(activity("C").SelectNodes("qn:prerequisites/qn:prerequisite").Count(), 1);

  // The changed-items update carries the template's and the project's elements as flagged.
  const std::string update = ChangedItemsXml(t, "102");
  // Activity 11 goes out for its deletion, C as something new.
  EXPECT_NE(update.find("workflowactivityid=\"11\""), std::string::npos);
  EXPECT_NE(update.find("workflowactivityid=\"C\""), std::string::npos);
}

// Each row gives the whole result of one shift, so the date shows which day the count started
// from.
TEST(WorkflowTemplates, TheOffsetIsWholeDaysFromTheLocalStartToTodayInUTC) {
  struct TCase {
    const char* Zone;
    const char* Start;  // the template's only activity
    const char* Now;
    const char* Expected;
  };
  // In Auckland the start is already 2 January, so reaching 10 January takes eight days and gives
  // the 9th. In New York it is still 31 December, so it takes ten and gives the 11th. The two UTC
  // rows show that the hour of the current time does not matter: both move by nine days.
  const std::vector<TCase> cases = {
      {"UTC", "2026-01-01T09:00:00", "2026-01-10T00:00:00", "2026-01-10T09:00:00"},
      {"UTC", "2026-01-01T09:00:00", "2026-01-10T23:59:59", "2026-01-10T09:00:00"},
      // 2 January 00:30 in Auckland's summer.
      {"Pacific/Auckland", "2026-01-01T11:30:00", "2026-01-10T12:00:00", "2026-01-09T11:30:00"},
      // 31 December 22:00 in New York.
      {"America/New_York", "2026-01-01T03:00:00", "2026-01-10T12:00:00", "2026-01-11T03:00:00"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Zone) + " " + c.Now);
    // Lives for one pass of the loop, so each case sets its own zone.
    ZoneScope zone(c.Zone);
    // An ordinary activity that is not fixed, so it survives even though the project is empty.
    // Start and end are equal, so both must move by the same amount.
    const TXMLNode answer = LoadWorkflowXML(
        std::string("<qn:workflowtemplate xmlns:qn=\"quarnel-node-2.2\"><qn:workflow><qn:workflowactivity "
                    "workflowactivityid=\"C\" workflowactivitytypeid=\"0\" starttime=\"") +
        c.Start + "\" endtime=\"" + c.Start + "\"/></qn:workflow></qn:workflowtemplate>");
    const TXMLNode t =
        ApplyTemplate(answer, LoadWorkflowXML("<qn:workflow xmlns:qn=\"quarnel-node-2.2\"/>"), "7", ISOToDateTime(c.Now));
    EXPECT_EQ(GetNodeText(t, "qn:workflowactivity/@starttime"), c.Expected);
    EXPECT_EQ(GetNodeText(t, "qn:workflowactivity/@endtime"), c.Expected);
  }
  ZoneScope zone("UTC");
  const TXMLNode t = ApplyTemplate(TemplateAnswer(), LoadWorkflowXML("<qn:workflow xmlns:qn=\"quarnel-node-2.2\"/>"),
                                   "7", ISOToDateTime("2026-01-10T12:00:00"));
  EXPECT_FALSE(t.SelectSingleNode("qn:workflowactivity[@workflowactivityid='A']"))
      << "no project Live Event: the template's is dropped";
  // With A and B gone, C is the earliest and moves five days, from the 5th to the 10th. Had A
  // still counted, the shift would be nine days and C would land on the 14th.
  EXPECT_EQ(GetNodeText(t, "qn:workflowactivity[@workflowactivityid='C']/@starttime"), "2026-01-10T09:00:00")
      << "the offset counts from what is left";
}

// The steps share one list, and each sort changes the row numbers that the later lookups expect.
TEST(WorkflowTemplates, TheListSortsAndMatchesNamesIgnoringCase) {
  ZoneScope zone("UTC");
  TWorkflowTemplateList list;
  list.Load(LoadWorkflowXML(
      "<qn:workflowtemplates xmlns:qn=\"quarnel-node-2.2\">"
      "<qn:workflowtemplate workflowtemplateid=\"1\" name=\"beta\" lastmodifieddatetime=\"2026-02-01T00:00:00\"/>"
      "<qn:workflowtemplate workflowtemplateid=\"2\" name=\"Alpha\" readonly=\"1\" lastmodifiedfirstname=\"Tess\"/>"
      "<qn:workflowtemplate workflowtemplateid=\"3\" name=\"Gamma &amp; co\" lastmodifieddatetime=\"2026-01-01T00:00:00\"/>"
      "</qn:workflowtemplates>"));
  const auto names = [&list] {
    std::string text;
    for (const TWorkflowTemplateRow& row : list.Rows()) text += row.Name + ";";
    return text;
  };
  // Sorted by name from the start. Comparing bytes would put the capital G before the small b.
  EXPECT_EQ(names(), "Alpha;beta;Gamma & co;");
  // The name is put together as first name, space, last name, then the company in parentheses.
  // With only the first name known, two spaces and empty parentheses remain.
  EXPECT_EQ(list.Rows()[0].User, "Tess  ()");
  EXPECT_TRUE(list.Rows()[0].ReadOnly);
  list.SortBy(TWorkflowTemplateColumn::Name);
  EXPECT_EQ(names(), "Gamma & co;beta;Alpha;") << "a second click reverses";
  // Another column starts in ascending order again. Alpha has no date and comes first, then
  // January, then February.
  list.SortBy(TWorkflowTemplateColumn::Date);
  EXPECT_EQ(names(), "Alpha;Gamma & co;beta;") << "by the date as a number; none is 0";
  // Row numbers refer to the current order, by date, where beta is last.
  EXPECT_EQ(list.FindName("BETA"), 2);
  EXPECT_EQ(list.FindPrefix("ga", 0), 1);
  EXPECT_EQ(list.FindPrefix("zz", 0), -1);
  // A name already listed gives back that row's element with its key and its stored spelling, not
  // the spelling typed here.
  EXPECT_EQ(SaveModeTemplateXml(list, "BETA"), list.Rows()[2].Element.Xml()) << "overwrites the listed one";
  // An unknown name yields a new element without a key. Parsing it back shows that the reserved
  // characters were escaped when it was written.
  const TXMLNode fresh = LoadWorkflowXML(SaveModeTemplateXml(list, "New <one> & \"quoted\""));
  EXPECT_EQ(fresh.GetAttribute("name"), "New <one> & \"quoted\"");
  EXPECT_FALSE(fresh.HasAttribute("workflowtemplateid"));
}

// A read-only template must be refused on the client before any request is tried.
TEST(WorkflowTemplates, SavingOverAReadOnlyTemplateIsRefused) {
  const TXMLNode readOnly =
      LoadWorkflowXML("<qn:workflowtemplate xmlns:qn=\"quarnel-node-2.2\" workflowtemplateid=\"2\" readonly=\"1\"/>");
  // The refusal comes before anything is sent: this session has no service behind it.
  TQuarnelServer server("offline");
  TWorkflowService service(server);
  try {
    SaveAsTemplate(service, readOnly, LoadWorkflowXML(ProjectWorkflow));
    // Reached only if nothing was thrown. An exception of a type the handler does not match, such
    // as one from a failed connection, escapes it and fails the test too.
    FAIL();
  } catch (const EWorkflowError& error) {
    // The message must name the reason, so that this refusal can be told from other workflow
    // errors.
    EXPECT_NE(std::string(error.what()).find("read-only"), std::string::npos);
  }
}

}  // namespace
