// The values written before each display: activity progress at the edges of an activity's times,
// calendar months across month and year ends in several time zones, and trigger times counted
// from an activity's start or end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/workflow/UnitWorkflowDocument.h"
#include "client/workflow/UnitWorkflowViewData.h"

namespace {

// Sets the process's local time zone for the length of a scope, since the calendar code has no
// zone parameter. It keeps no record of the zone that was set before, so an inner scope would not
// bring an outer one back. It must be a named variable; a temporary would end before the next
// statement.
class ZoneScope {
public:
  explicit ZoneScope(const char* zone) { SetLocalTimeZone(zone); }
  ~ZoneScope() { SetLocalTimeZone(""); }
};

// The texts carry no zone suffix and stand for UTC, like the starttime and endtime attributes;
// only calendar days are worked out in the local zone.
TDateTime At(const char* iso) { return ISOToDateTime(iso); }

// Attendees: 1 and 2 enabled with roles 7 and 8, 3 disabled, 4 the owner.
const char* const ProjectXml =
    "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"9\"><qn:attendees>"
    "<qn:attendee eventattendeeid=\"1\" isenabled=\"1\" isowner=\"0\"><qn:permissions permissionroleid=\"7\"/></qn:attendee>"
    "<qn:attendee eventattendeeid=\"2\" isenabled=\"1\" isowner=\"0\"><qn:permissions permissionroleid=\"8\"/></qn:attendee>"
    "<qn:attendee eventattendeeid=\"3\" isenabled=\"0\" isowner=\"0\"><qn:permissions permissionroleid=\"7\"/></qn:attendee>"
    "<qn:attendee eventattendeeid=\"4\" isenabled=\"1\" isowner=\"1\"><qn:permissions permissionroleid=\"1\"/></qn:attendee>"
    "</qn:attendees></qn:event>";

// Two statuses: 10 complete (level 0), 11 incomplete; defaultId names the default one.
std::string Statuses(const char* defaultId) {
  std::string xml = "<qn:statuses>";
  // The list holds both pairs as const char* pairs, so the id is turned into a std::string before
  // the comparison; comparing the pointers would not compare the text. An id that is neither 10
  // nor 11 leaves both statuses with isdefault 0.
  for (const auto& [id, level] : {std::pair{"10", "0"}, std::pair{"11", "1"}})
    xml += std::string("<qn:status workflowactivitystatusid=\"") + id + "\" workflowactivitystatuslevelid=\"" + level +
           "\"" + (std::string(defaultId) == id ? " isdefault=\"1\"" : " isdefault=\"0\"") + "/>";
  return xml + "</qn:statuses>";
}

// One attendee's status entry. With an empty time the statusdatetime attribute is left out
// altogether, which is how a case gives a level-0 status without its moment.
std::string Status(const char* attendee, const char* statusId, const char* when = "") {
  return std::string("<qn:attendeestatus eventattendeeid=\"") + attendee + "\" workflowactivitystatusid=\"" + statusId +
         "\"" + (*when ? std::string(" statusdatetime=\"") + when + "\"" : std::string()) + "/>";
}

// One activity of two days, 2026-03-10 08:00 to 2026-03-12 08:00 UTC.
TXMLNode Workflow(const std::string& groups, const std::string& content) {
  // Both arguments are pasted in unescaped, so they must already be valid XML. The root declares
  // the qn prefix, which lets the fragments in content use it without declaring it again.
  return LoadWorkflowXML(
      "<qn:workflow xmlns:qn=\"quarnel-node-2.2\"><qn:workflowactivity workflowactivityid=\"1\" "
      "starttime=\"2026-03-10T08:00:00\" endtime=\"2026-03-12T08:00:00\" attendeegroupsstring=\"" + groups + "\">" +
      content + "</qn:workflowactivity></qn:workflow>");
}

// Durations are stored as text counting days, so they are parsed back to numbers and compared with
// a tolerance instead of as strings.
double Days(const TXMLNode& activity, const char* name) { return StrToFloat(activity.GetAttribute(name)); }

// Each case puts its groups and statuses into a fresh copy of the same two-day activity and runs
// ComputeActivityProgress once, so no result carries over from one case to the next.
TEST(WorkflowViewData, ActivityProgressByAttendeeStatuses) {
  ZoneScope zone("UTC");
  struct TCase {
    const char* Name;
    std::string Groups;
    std::string Content;
    const char* Now;
    const char* Completion;  // empty: incomplete
    // In days from the activity's start. A completed activity counts up to its completion, so
    // 2026-03-10 08:00 to 2026-03-12 20:00 gives 2.5. An incomplete one counts up to its end or to
    // now, whichever is later, so now at 2026-03-15 08:00 gives 5.
    double CompleteDuration;
  };
  // Groups are tokens between bars: a number picks attendees by permission role, while name=value
  // picks them by an attribute. So |7| brings in attendee 1 but not 2, whose role is 8, and
  // |isenabled=0|isowner=1| brings in 3 and 4. The later of their two moments, 2026-03-12 20:00,
  // is then the completion time.
  const std::vector<TCase> cases = {
      {"no statuses: complete at its end", "|7|", "", "2026-03-01T00:00:00", "2026-03-12T08:00:00", 2},
      {"the latest level-0 moment of the taking-part attendees", "|isenabled=0|isowner=1|",
       Statuses("11") + "<qn:attendeestatuses>" + Status("3", "10", "2026-03-11T12:00:00") +
           Status("4", "10", "2026-03-12T20:00:00") + "</qn:attendeestatuses>",
       "2026-03-20T00:00:00", "2026-03-12T20:00:00", 2.5},
      {"a placeholder counts as level 1 even when the default is complete", "|7|",
       Statuses("10") + "<qn:attendeestatuses><qn:nonattendeestatus eventattendeeid=\"1\"/></qn:attendeestatuses>",
       "2026-03-11T08:00:00", "", 2},
      {"no status element and a complete default: complete at its end", "|7|", Statuses("10"), "2026-03-11T08:00:00",
       "2026-03-12T08:00:00", 2},
      {"no default status: incomplete", "|7|",
       "<qn:statuses><qn:status workflowactivitystatusid=\"10\" workflowactivitystatuslevelid=\"0\"/></qn:statuses>",
       "2026-03-11T08:00:00", "", 2},
      {"incomplete after its end reaches to now", "|7|", Statuses("11"), "2026-03-15T08:00:00", "", 5},
      {"incomplete exactly at its end", "|7|", Statuses("11"), "2026-03-12T08:00:00", "", 2},
      {"a status missing from the list counts as level 1", "|7|",
       Statuses("10") + "<qn:attendeestatuses>" + Status("1", "99", "2026-03-11T00:00:00") + "</qn:attendeestatuses>",
       "2026-03-11T08:00:00", "", 2},
      {"an attendee outside the groups is not asked", "|7|",
       Statuses("10") + "<qn:attendeestatuses>" + Status("2", "11") + "</qn:attendeestatuses>", "2026-03-11T08:00:00",
       "2026-03-12T08:00:00", 2},
      {"a listed attendee takes part without a group", "",
       Statuses("10") + "<qn:attendees><qn:attendee eventattendeeid=\"2\"/></qn:attendees><qn:attendeestatuses>" +
           Status("2", "11") + "</qn:attendeestatuses>",
       "2026-03-11T08:00:00", "", 2},
      // Nobody has acted on an activity nobody takes part in: its default status tells.
      {"nobody takes part, an incomplete default: incomplete", "|99|", Statuses("11"), "2026-03-11T08:00:00", "", 2},
      {"nobody takes part, a complete default: complete at its end", "", Statuses("10"), "2026-03-11T08:00:00",
       "2026-03-12T08:00:00", 2},
      {"nobody takes part and no default status: incomplete", "",
       "<qn:statuses><qn:status workflowactivitystatusid=\"10\" workflowactivitystatuslevelid=\"0\"/></qn:statuses>",
       "2026-03-11T08:00:00", "", 2},
      {"a level-0 status without its moment completes at the end", "|7|",
       Statuses("11") + "<qn:attendeestatuses>" + Status("1", "10") + "</qn:attendeestatuses>", "2026-03-20T00:00:00",
       "2026-03-12T08:00:00", 2},
  };
  const TXMLNode project = LoadWorkflowXML(ProjectXml);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TXMLNode workflow = Workflow(c.Groups, c.Content);
    // The node refers into the workflow's own document, so what ComputeActivityProgress writes
    // through workflow can be read here afterwards. Its const does not protect the XML, as the
    // next call shows.
    const TXMLNode activity = workflow.SelectSingleNode("qn:workflowactivity");
    // An old value is planted so that the incomplete cases prove the attribute gets removed, not
    // merely that it was never written.
    activity.SetAttribute("completiontime", "stale");
    ComputeActivityProgress(workflow, project, At(c.Now));
    EXPECT_EQ(workflow.GetAttribute("currenttime"), c.Now);
    // The planned length, end minus start, stays at 2 days whatever the statuses or the current
    // time say.
    EXPECT_NEAR(Days(activity, "duration"), 2, 1e-9);
    if (*c.Completion)
      EXPECT_EQ(activity.GetAttribute("completiontime"), c.Completion);
    else
      EXPECT_FALSE(activity.HasAttribute("completiontime"));
    EXPECT_NEAR(Days(activity, "completeduration"), c.CompleteDuration, 1e-9);
    // Asks for attendee 4 because one case already has a placeholder for attendee 1 in its input,
    // which a broader query would find.
    EXPECT_FALSE(activity.SelectSingleNode("qn:attendeestatuses/qn:nonattendeestatus[@eventattendeeid='4']"))
        << "computing never adds placeholders";
  }
}

// Locations are days from the earliest start among the activities that are not deleted. Here that
// is activity 2 at 2026-03-10 12:00, so activity 1, starting 2026-03-12 00:00, lies at 1.5.
TEST(WorkflowViewData, LocationsCountFromTheEarliestStart) {
  ZoneScope zone("UTC");
  const TXMLNode project = LoadWorkflowXML(ProjectXml);
  // The earliest activity stands second and the deleted one starts earlier still, so neither
  // taking the first node nor forgetting the deleted flag would give the expected numbers.
  const TXMLNode workflow = LoadWorkflowXML(
      "<qn:workflow xmlns:qn=\"quarnel-node-2.2\">"
      "<qn:workflowactivity workflowactivityid=\"1\" starttime=\"2026-03-12T00:00:00\" endtime=\"2026-03-13T00:00:00\"/>"
      "<qn:workflowactivity workflowactivityid=\"2\" starttime=\"2026-03-10T12:00:00\" endtime=\"2026-03-11T00:00:00\"/>"
      "<qn:workflowactivity workflowactivityid=\"3\" starttime=\"2026-03-01T00:00:00\" endtime=\"2026-03-02T00:00:00\" "
      "deleted=\"true\"/></qn:workflow>");
  ComputeActivityProgress(workflow, project, At("2026-03-11T12:00:00"));
  EXPECT_EQ(GetNodeText(workflow, "qn:workflowactivity[@workflowactivityid='1']/@startlocation"), "1.5");
  EXPECT_EQ(GetNodeText(workflow, "qn:workflowactivity[@workflowactivityid='2']/@startlocation"), "0");
  EXPECT_EQ(workflow.GetAttribute("currenttimelocation"), "1") << "a deleted activity does not count";
  // Running again on the same workflow overwrites the earlier location. Now is half a day before
  // the earliest start, and the result is held at 0 instead of becoming -0.5.
  ComputeActivityProgress(workflow, project, At("2026-03-10T00:00:00"));
  EXPECT_EQ(workflow.GetAttribute("currenttimelocation"), "0") << "now before the earliest start";
}

// Now, Start and End are UTC texts, while MonthDate, ExpectedMonth and the days in Items and
// CurrentDay belong to the calendar of Zone.
struct TCalendarCase {
  const char* Name;
  const char* Zone;
  const char* MonthDate;  // empty: no calendar yet
  const char* Now;
  const char* Start;
  const char* End;
  std::vector<std::string> Items;  // type:day
  const char* ExpectedMonth;
  // Weekday of the month's first day, with Sunday as 1: 1 February 2026 is a Sunday and gives 1, 1
  // January 2027 is a Friday and gives 6.
  int StartDayOfWeek;
  int DaysInMonth;
  const char* CurrentDay;  // empty: absent
};

TEST(WorkflowViewData, CalendarMonthsAcrossMonthAndYearEndsAndZones) {
  // An activity gives an item only for an edge whose local day falls in the shown month. In New
  // York 2026-12-01 04:00 UTC is still 23:00 on 30 November, so that start is left out, while
  // 2027-01-01 03:00 UTC is 22:00 on 31 December and gives end:31. In Auckland, 13 hours ahead,
  // now at 2026-12-31 10:00 UTC is 23:00 on 31 December, so the January calendar has no current
  // day.
  const std::vector<TCalendarCase> cases = {
      {"the current month when there is none", "UTC", "", "2026-02-14T10:00:00", "2026-01-31T23:30:00",
       "2026-02-02T10:00:00", {"end:2"}, "2026-02-01T00:00:00", 1, 28, "14"},
      {"a UTC evening on the last of January is the first of February in Berlin", "Europe/Berlin",
       "2026-02-01T00:00:00", "2026-03-05T12:00:00", "2026-01-31T23:30:00", "2026-02-27T23:30:00",
       {"start:1", "end:28"}, "2026-02-01T00:00:00", 1, 28, ""},
      {"the year's last evening in New York, the month's first day before it", "America/New_York",
       "2026-12-01T00:00:00", "2026-12-31T23:30:00", "2026-12-01T04:00:00", "2027-01-01T03:00:00", {"end:31"},
       "2026-12-01T00:00:00", 3, 31, "31"},
      {"New Year in Auckland begins in the UTC December", "Pacific/Auckland", "2027-01-01T00:00:00",
       "2026-12-31T10:00:00", "2026-12-31T11:30:00", "2027-01-31T10:59:59", {"start:1", "end:31"},
       "2027-01-01T00:00:00", 6, 31, ""},
      {"a leap February", "UTC", "2028-02-01T00:00:00", "2028-02-29T23:59:59", "2028-02-29T00:00:00",
       "2028-03-01T00:00:00", {"start:29"}, "2028-02-01T00:00:00", 3, 29, "29"},
      {"a stored month with no month after it gives the current month", "UTC", "9999-12-01T00:00:00",
       "2026-02-14T10:00:00", "2026-02-03T08:00:00", "2026-03-02T10:00:00", {"start:3"}, "2026-02-01T00:00:00", 1, 28,
       "14"},
  };
  for (const TCalendarCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Declared inside the loop so that it is in force before BuildCalendar runs and ends with its
    // own case.
    ZoneScope zone(c.Zone);
    std::string calendar;
    // The existing calendar starts with a wrong current day and a leftover item, both of which
    // must go, and with a named day that must survive the rebuild.
    if (*c.MonthDate)
      calendar = std::string("<qn:calendar monthdate=\"") + c.MonthDate +
                 "\" currentday=\"9\"><qn:calendaritems><qn:calendaritem day=\"5\"/></qn:calendaritems>"
                 "<qn:calendardates><qn:calendardate date=\"2026-02-10T00:00:00\" name=\"Kick-off\"/></qn:calendardates>"
                 "</qn:calendar>";
    const TXMLNode workflow = LoadWorkflowXML(
        std::string("<qn:workflow xmlns:qn=\"quarnel-node-2.2\"><qn:workflowactivity workflowactivityid=\"7\" starttime=\"") +
        c.Start + "\" endtime=\"" + c.End + "\"/>" + calendar + "</qn:workflow>");
    BuildCalendar(workflow, At(c.Now));
    const TXMLNode node = workflow.SelectSingleNode("qn:calendar");
    ASSERT_TRUE(node);
    // Building over an existing calendar must not leave a second one beside it.
    EXPECT_EQ(workflow.SelectNodes("qn:calendar").Count(), 1);
    EXPECT_EQ(node.GetAttribute("monthdate"), c.ExpectedMonth);
    std::vector<std::string> items;
    // Items are gathered in document order and compared as a list, so an activity's start has to
    // come before its end.
    for (const TXMLNode& item : node.SelectNodes("qn:calendaritems/qn:calendaritem")) {
      items.push_back(item.GetAttribute("type") + ":" + item.GetAttribute("day"));
      EXPECT_EQ(item.GetAttribute("workflowactivityid"), "7");
      EXPECT_EQ(item.GetAttribute("datetime"), item.GetAttribute("type") == "start" ? c.Start : c.End)
          << "the UTC text as stored";
    }
    EXPECT_EQ(items, c.Items);
    EXPECT_EQ(node.SelectNodes("qn:calendaritems").Count(), 1) << "the old items are replaced";
    // These attributes are text, so the expected numbers are converted before comparing.
    EXPECT_EQ(node.GetAttribute("startdayofweek"), IntToStr(c.StartDayOfWeek));
    EXPECT_EQ(node.GetAttribute("daysinmonth"), IntToStr(c.DaysInMonth));
    EXPECT_EQ(node.GetAttribute("currentday"), c.CurrentDay);
    if (*c.MonthDate) {
      EXPECT_TRUE(node.SelectSingleNode("qn:calendardates/qn:calendardate")) << "named days stay";
    }
  }
}

// A trigger's time is its activity's start or end plus the timespan in days, where the sign gives
// before or after. The catalogue entry's isactivitystart decides which edge is used.
TEST(WorkflowViewData, TriggerTimesFromOffsetsBeforeAndAfterStartAndEnd) {
  const TXMLNode catalogue = FilterTriggerTypes(
      LoadWorkflowXML("<qn:workflowtriggertypes xmlns:qn=\"quarnel-node-2.2\">"
                      "<qn:workflowtriggertype workflowtriggertypeid=\"6\" enabled=\"1\" isscheduled=\"1\" isactivitystart=\"1\"/>"
                      "<qn:workflowtriggertype workflowtriggertypeid=\"7\" enabled=\"1\" isscheduled=\"1\" isactivitystart=\"0\"/>"
                      "<qn:workflowtriggertype workflowtriggertypeid=\"8\" enabled=\"0\" isscheduled=\"1\" isactivitystart=\"1\"/>"
                      "</qn:workflowtriggertypes>"),
      "acme");
  struct TCase {
    const char* Type;
    const char* Timespan;
    const char* Expected;
  };
  // With the activity running from 2026-05-01 12:00 to 2026-05-03 12:00, type 7 and -0.125 means
  // three hours before the end, 09:00. Unknown type 99 counts from the end. So does disabled type
  // 8, although its entry says start: the filtered catalogue no longer offers it, and a day later
  // is 2026-05-04 instead of 2026-05-02. A timespan that is not a number counts as 0 and gives the
  // start itself.
  const std::vector<TCase> cases = {
      {"6", "-1", "2026-04-30T12:00:00"},     {"6", "0.25", "2026-05-01T18:00:00"},
      {"7", "-0.5", "2026-05-03T00:00:00"},   {"7", "2", "2026-05-05T12:00:00"},
      {"7", "-0.125", "2026-05-03T09:00:00"}, {"99", "1", "2026-05-04T12:00:00"},
      {"8", "1", "2026-05-04T12:00:00"},      {"6", "abc", "2026-05-01T12:00:00"},
  };
  std::string triggers;
  // The case's index becomes the trigger id, which the checks below use to find each result again.
  for (std::size_t i = 0; i < cases.size(); ++i)
    triggers += "<qn:trigger workflowtriggerid=\"" + IntToStr(static_cast<int>(i)) +
                "\" workflowactivityid=\"1\" workflowtriggertypeid=\"" + cases[i].Type +
                "\"><qn:triggertimes><qn:triggertime timespan=\"" + cases[i].Timespan +
                "\"/></qn:triggertimes></qn:trigger>";
  // Its type 6 is in the catalogue and its timespan is valid, so the absent activity 2 is the only
  // reason for its time to stay.
  triggers +=
      "<qn:trigger workflowtriggerid=\"gone\" workflowactivityid=\"2\" workflowtriggertypeid=\"6\"><qn:triggertimes>"
      "<qn:triggertime timespan=\"1\" scheduleddatetime=\"2025-01-01T00:00:00\"/></qn:triggertimes></qn:trigger>";
  const TXMLNode workflow = LoadWorkflowXML(
      "<qn:workflow xmlns:qn=\"quarnel-node-2.2\"><qn:workflowactivity workflowactivityid=\"1\" "
      "starttime=\"2026-05-01T12:00:00\" endtime=\"2026-05-03T12:00:00\"/><qn:triggers>" + triggers +
      "</qn:triggers></qn:workflow>");
  ScheduleTriggerTimes(workflow, catalogue);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(std::string("type ") + cases[i].Type + " timespan " + cases[i].Timespan);
    EXPECT_EQ(GetNodeText(workflow, "qn:triggers/qn:trigger[@workflowtriggerid='" + IntToStr(static_cast<int>(i)) +
                                        "']/qn:triggertimes/qn:triggertime/@scheduleddatetime"),
              cases[i].Expected);
  }
  EXPECT_EQ(GetNodeText(workflow, "qn:triggers/qn:trigger[@workflowtriggerid='gone']//@scheduleddatetime"),
            "2025-01-01T00:00:00")
      << "a trigger whose activity is gone keeps its old time";
}

// Checks at least one result from each of the three steps after a single ComputeViewData call:
// progress, calendar and trigger times.
TEST(WorkflowViewData, ViewDataOfTheSampleKindRunsAllThreeInOrder) {
  ZoneScope zone("Europe/Berlin");
  const TXMLNode project = LoadWorkflowXML(ProjectXml);
  const TXMLNode catalogue = LoadWorkflowXML(
      "<qn:workflowtriggertypes xmlns:qn=\"quarnel-node-2.2\"><qn:workflowtriggertype workflowtriggertypeid=\"7\" "
      "enabled=\"1\" isscheduled=\"1\" isactivitystart=\"0\"/></qn:workflowtriggertypes>");
  const TXMLNode workflow = Workflow("|7|", Statuses("11"));
  // This fragment is loaded as a document of its own before being appended, so it has to declare
  // the qn namespace itself for the qn: paths to match it.
  workflow.AppendChild(LoadWorkflowXML("<qn:triggers xmlns:qn=\"quarnel-node-2.2\"><qn:trigger workflowactivityid=\"1\" "
                                       "workflowtriggertypeid=\"7\"><qn:triggertimes><qn:triggertime timespan=\"-1\"/>"
                                       "</qn:triggertimes></qn:trigger></qn:triggers>"));
  ComputeViewData(workflow, project, catalogue, At("2026-03-11T08:00:00"));
  EXPECT_EQ(workflow.GetAttribute("currenttime"), "2026-03-11T08:00:00");
  // The workflow came without a calendar, so the current month, March, is built. Now is 09:00 on
  // the 11th in Berlin, and both edges of the activity fall in March, hence two items.
  EXPECT_EQ(GetNodeText(workflow, "qn:calendar/@currentday"), "11");
  EXPECT_EQ(workflow.SelectNodes("qn:calendar/qn:calendaritems/qn:calendaritem").Count(), 2);
  // One day before the end at 2026-03-12 08:00. It equals now only because of the values chosen
  // here; the time is counted from the activity's end.
  EXPECT_EQ(GetNodeText(workflow, "qn:triggers/qn:trigger//@scheduleddatetime"), "2026-03-11T08:00:00");
}

}  // namespace
