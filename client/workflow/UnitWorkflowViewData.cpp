/*
 * Derives what the workflow views display and writes it back as attributes and elements on the
 * workflow's own XML. ComputeViewData is the entry that runs the steps: progress of each activity,
 * the month calendar, then the scheduled moments of trigger times. Progress rests on the attendee
 * helpers, which decide who takes part in an activity and which status element speaks for them.
 * The steps share no state but the document, and stored start and end times are read as UTC.
 * Results from an earlier run are overwritten or removed, so the computation can be repeated on
 * the same document.
 */
#include "client/workflow/UnitWorkflowViewData.h"

#include <cmath>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/workflow/UnitWorkflowDocument.h"

namespace {


int DayOfMonth(TDateTime value) {
  int year = 0, month = 0, day = 0;
  DecodeDate(value, year, month, day);
  return day;
}

TDateTime WholeDays(TDateTime value) { return std::floor(value); }

// 9999-12-31, the last day a date-time text can name.
constexpr double MaxWorkflowDays = 2958465;

}  // namespace

// The bars around the value force a whole-entry match: "12" is found in "|12|30|" but not in
// "|112|". An entry lacking a bar on either side is not found.
bool ContainsGroup(const std::string& groups, const std::string& value) {
  return groups.find("|" + value + "|") != std::string::npos;
}

// Takes part by being listed by id, or else by group: the owner flag first, then the role for an
// enabled attendee or the disabled group for a disabled one.
bool IsAttendeeInActivity(const TXMLNode& activity, const TXMLNode& attendee) {
  const std::string id = attendee.GetAttribute("eventattendeeid");
  if (!id.empty() && activity.SelectSingleNode("qn:attendees/qn:attendee[@eventattendeeid=" + XPathStringLiteral(id) + "]"))
    return true;
  const std::string groups = activity.GetAttribute("attendeegroupsstring");
  if (ContainsGroup(groups, "isowner=" + attendee.GetAttribute("isowner"))) return true;
  // A disabled attendee never matches through the role, even if that role's group is selected. Any
  // value other than "0" counts as enabled.
  if (attendee.GetAttribute("isenabled") != "0") {
    const std::string role = GetNodeText(attendee, "qn:permissions/@permissionroleid");
    return !role.empty() && ContainsGroup(groups, role);
  }
  return ContainsGroup(groups, "isenabled=0");
}

// Returns a null node when the attendee has no id or no status is found. With create set, a
// missing status is added, but only for someone who takes part in the activity.
TXMLNode FindAttendeeStatus(const TXMLNode& activity, const TXMLNode& attendee, bool create) {
  const std::string id = attendee.GetAttribute("eventattendeeid");
  if (id.empty()) return {};
  const std::string key = "[@eventattendeeid=" + XPathStringLiteral(id) + "]";
  if (TXMLNode status = activity.SelectSingleNode("qn:attendeestatuses/qn:attendeestatus" + key)) return status;
  if (TXMLNode status = activity.SelectSingleNode("qn:attendeestatuses/qn:nonattendeestatus" + key)) return status;
  if (!create || !IsAttendeeInActivity(activity, attendee)) return {};
  const TXMLNode statuses = SelectOrCreateNode(activity, "qn:attendeestatuses", WorkflowNamespaceURI);
  // The new element carries no workflowactivitystatusid yet; the caller has to supply the status.
  const TXMLNode status = AppendElement(statuses, "qn:nonattendeestatus");
  status.SetAttribute("eventattendeeid", id);
  SetAttribute(status, "workflowactivityid", activity.GetAttribute("workflowactivityid"));
  return status;
}

// Works in days, in two passes: the first settles each activity's completion and finds the
// earliest start, the second places every start relative to it.
void ComputeActivityProgress(const TXMLNode& workflow, const TXMLNode& project, TDateTime nowUtc) {
  workflow.SetAttribute("currenttime", WorkflowDateTimeText(nowUtc));
  const std::vector<TXMLNode> activities = WorkflowActivities(workflow);
  const std::vector<TXMLNode> attendees = ProjectAttendees(project);
  bool haveReference = false;
  TDateTime reference = 0;
  for (const TXMLNode& activity : activities) {
    const TDateTime start = WorkflowDateTime(activity.GetAttribute("starttime"));
    const TDateTime end = WorkflowDateTime(activity.GetAttribute("endtime"));
    if (!haveReference || start < reference) reference = start;
    haveReference = true;
    activity.SetAttribute("duration", FloatToStr(end - start));

    bool complete = true;
    bool haveCandidate = false;
    TDateTime latest = 0;
    // An activity that defines no statuses skips this check and counts as complete at its end
    // time.
    if (activity.SelectSingleNode("qn:statuses/qn:status")) {
      const TXMLNode defaultStatus = activity.SelectSingleNode("qn:statuses/qn:status[@isdefault='1']");
      // Level 0 is the one that counts as complete; this result stands in for attendees who have
      // no status element.
      const bool defaultComplete =
          defaultStatus && defaultStatus.GetAttribute("workflowactivitystatuslevelid") == "0";
      bool anyTakesPart = false;
      for (const TXMLNode& attendee : attendees) {
        if (!IsAttendeeInActivity(activity, attendee)) continue;
        anyTakesPart = true;
        // Passes false so that computing progress adds no status elements to the document.
        const TXMLNode status = FindAttendeeStatus(activity, attendee, false);
        if (!status) {
          if (!defaultComplete) {
            complete = false;
            break;
          }
          continue;
        }
        const std::string statusId = status.GetAttribute("workflowactivitystatusid");
        const TXMLNode definition =
            statusId.empty() ? TXMLNode()
                             : activity.SelectSingleNode("qn:statuses/qn:status[@workflowactivitystatusid=" +
                                                         XPathStringLiteral(statusId) + "]");
        // A level that is not a number reads as 1 and so keeps the activity open.
        const int level = StrToIntDef(definition.GetAttribute("workflowactivitystatuslevelid"), 1);
        if (level != 0) {
          complete = false;
          break;
        }
        // A status without its moment adds no candidate: it would date the completion to day 0.
        const std::string when = status.GetAttribute("statusdatetime");
        if (when.empty()) continue;
        const TDateTime moment = WorkflowDateTime(when);
        if (!haveCandidate || moment > latest) latest = moment;
        haveCandidate = true;
      }
      // Nobody has acted on an activity nobody takes part in: it stands at its default status.
      if (!anyTakesPart) complete = defaultComplete;
    }
    TDateTime finish = 0;
    if (complete) {
      // The last attendee to finish dates the completion: moments 5.5 and 7.25 give 7.25. Without
      // a dated status the planned end is used.
      finish = haveCandidate ? latest : end;
      activity.SetAttribute("completiontime", WorkflowDateTimeText(finish));
    } else {
      activity.RemoveAttribute("completiontime");
      // An open activity stretches to the present once overdue: start 10, end 12 and now 13 give a
      // duration of 2 but a completeduration of 3.
      finish = end > nowUtc ? end : nowUtc;
    }
    activity.SetAttribute("completeduration", FloatToStr(finish - start));
  }
  if (!haveReference) reference = UTCToLocalDateTime(nowUtc);
  // Needs its own loop because the earliest start is known only after all activities have been
  // read.
  for (const TXMLNode& activity : activities)
    activity.SetAttribute("startlocation",
                          FloatToXmlStr(WorkflowDateTime(activity.GetAttribute("starttime")) - reference));
  workflow.SetAttribute("currenttimelocation", nowUtc >= reference ? FloatToXmlStr(nowUtc - reference) : "0");
}

// Keeps the month already stored in the calendar, so the displayed month survives a recomputation;
// only the items are rebuilt. Month limits are in local time.
void BuildCalendar(const TXMLNode& workflow, TDateTime nowUtc) {
  const TDateTime nowLocal = UTCToLocalDateTime(nowUtc);
  TXMLNode calendar = workflow.SelectSingleNode("qn:calendar");
  // Captures the calendar by reference because the element may be created only after this point.
  const auto currentMonth = [&calendar, nowLocal] {
    int year = 0, month = 0, day = 0;
    DecodeDate(nowLocal, year, month, day);
    const TDateTime start = EncodeDate(year, month, 1);
    calendar.SetAttribute("monthdate", WorkflowDateTimeText(start));
    return start;
  };
  TDateTime monthStart = 0;
  if (calendar) {
    monthStart = WorkflowDateTime(calendar.GetAttribute("monthdate"));
    RemoveNodes(calendar, "qn:calendaritems");
  } else {
    calendar = AppendElement(workflow, "qn:calendar");
    monthStart = currentMonth();
  }
  TDateTime monthEnd = 0;
  try {
    monthEnd = IncMonth(monthStart, 1);
  } catch (const EConvertError&) {
    // A month with no next one in the calendar's range shows the current month instead.
    monthStart = currentMonth();
    monthEnd = IncMonth(monthStart, 1);
  }
  const TXMLNode items = AppendElement(calendar, "qn:calendaritems");
  for (const TXMLNode& activity : WorkflowActivities(workflow)) {
    for (const char* type : {"start", "end"}) {
      const std::string text = activity.GetAttribute(std::string(type) + "time");
      if (text.empty()) continue;
      const TDateTime local = UTCToLocalDateTime(WorkflowDateTime(text));
      // The upper limit is exclusive: midnight on 1 March belongs to March, not February.
      if (local < monthStart || local >= monthEnd) continue;
      const TXMLNode item = AppendElement(items, "qn:calendaritem");
      SetAttribute(item, "workflowactivityid", activity.GetAttribute("workflowactivityid"));
      item.SetAttribute("type", type);
      // The text stays in UTC while the day is local: 23:30 UTC on the 31st, seen at UTC+2, falls
      // on day 1 of the next month.
      item.SetAttribute("datetime", text);
      item.SetAttribute("day", IntToStr(DayOfMonth(local)));
    }
  }
  calendar.SetAttribute("startdayofweek", IntToStr(DayOfWeek(monthStart)));
  calendar.SetAttribute("daysinmonth",
                        IntToStr(static_cast<int>(WholeDays(monthEnd) - WholeDays(monthStart))));
  if (nowLocal >= monthStart && nowLocal < monthEnd)
    calendar.SetAttribute("currentday", IntToStr(DayOfMonth(nowLocal)));
  else
    calendar.RemoveAttribute("currentday");
}

// Triggers without times, or whose activity is not found, are left untouched.
void ScheduleTriggerTimes(const TXMLNode& workflow, const TXMLNode& catalogue) {
  for (const TXMLNode& trigger : workflow.SelectNodes("qn:triggers/qn:trigger")) {
    const TXMLNodeList times = trigger.SelectNodes("qn:triggertimes/qn:triggertime");
    if (times.Empty()) continue;
    const TXMLNode activity = FindActivity(workflow, trigger.GetAttribute("workflowactivityid"));
    if (!activity) continue;
    const TXMLNode type = FindTriggerType(catalogue, trigger.GetAttribute("workflowtriggertypeid"));
    // An unknown trigger type counts from the activity's end.
    const bool fromStart = type && type.GetAttribute("isactivitystart") == "1";
    const TDateTime reference = WorkflowDateTime(activity.GetAttribute(fromStart ? "starttime" : "endtime"));
    for (const TXMLNode& time : times) {
      // The offset is in days and may be negative: -1.5 against a reference of 100 schedules 98.5.
      double span = XmlStrToFloatDef(time.GetAttribute("timespan"), 0);
      // An offset that leaves the calendar (or is no number) reads as unreadable.
      if (!std::isfinite(span) || std::fabs(reference + span) > MaxWorkflowDays) span = 0;
      time.SetAttribute("scheduleddatetime", WorkflowDateTimeText(reference + span));
    }
  }
}

// One nowUtc serves both time-dependent steps, so the current time and the calendar's current day
// agree.
void ComputeViewData(const TXMLNode& workflow, const TXMLNode& project, const TXMLNode& catalogue, TDateTime nowUtc) {
  ComputeActivityProgress(workflow, project, nowUtc);
  BuildCalendar(workflow, nowUtc);
  ScheduleTriggerTimes(workflow, catalogue);
}
