/*
 * Supports the workflow views: it works out editing rights, picks and runs the style sheet for a
 * page, parses link parameters, and looks up or edits nodes in a local copy of the workflow.
 * Deletions and status changes go to the service first and touch the copy only after the call
 * returns, so an exception leaves the copy as it was. Lookups by key share one helper that yields
 * an empty node for a missing workflow or an empty value. The calendar functions keep the shown
 * month and the named dates inside the workflow's qn:calendar node.
 */
#include "client/workflow/UnitWorkflowAdministration.h"

#include <cmath>

#include "GLOBAL/GlobalFastStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/documents/UnitQuarnelEmailMessages.h"
#include "client/workflow/UnitWorkflowViewData.h"
#include "platform/xml/XmlXslt.h"

namespace {

std::string Tr(const char* text) { return Translate(WorkflowNamespace, text); }

// The value is quoted as an XPath literal, so it may contain quotes. The path and key go in as
// they are and must be well-formed XPath.
TXMLNode SelectKeyed(const TXMLNode& workflow, const std::string& path, const char* key, const std::string& value) {
  if (!workflow || value.empty()) return {};
  return workflow.SelectSingleNode(path + "[@" + key + "=" + XPathStringLiteral(value) + "]");
}

}  // namespace

TWorkflowRights WorkflowRights(const TXMLNode& project, bool insideSubdomain, const TWorkflowPermissionTest& test) {
  // A missing project, or an id that is no number, becomes -1, and the permission tests still run
  // with it.
  const int projectId = StrToIntDef(project ? project.GetAttribute("internaleventid") : std::string(), -1);
  // A supplied test replaces HasPermission entirely. Each right is asked for with a pair of
  // numbers, first the subdomain permission and then the project one.
  const auto has = [&](int subdomainPermission, int projectPermission) {
    if (test) return test(subdomainPermission, projectPermission, projectId, insideSubdomain);
    return HasPermission(subdomainPermission, projectPermission, projectId, pmAccess, insideSubdomain);
  };
  TWorkflowRights rights;
  rights.Edit = has(109, 607);
  rights.Triggers = has(112, 602);
  rights.Email = has(108, 606);
  return rights;
}

std::string WorkflowStyleSheet(int kind) {
  // Any kind the switch does not list falls back to the Gantt chart, so a new kind with its own
  // sheet needs a case here.
  const char* name = "gantt";
  switch (kind) {
    case wnkActivity:
    case wnkActivityStatuses:
    case wnkActivityStatus:
    case wnkActivityNotes:
    case wnkActivityNote:
    case wnkAttendeeActivityStatus:
      name = "activity";
      break;
    case wnkAttendees:
    case wnkAttendee:
    case wnkAttendeeStatuses:
    case wnkAttendeeNotes:
    case wnkAttendeeNote:
      name = "attendees";
      break;
    case wnkCalendar:
      name = "calendar";
      break;
    case wnkTriggers:
    case wnkTrigger:
      name = "triggers";
      break;
    case wnkOverview:
      name = "overview";
      break;
    default:
      break;
  }
  return std::string(WorkflowViewsFolder) + name + ".xsl";
}

// Positions count from 0 in the order given, so three captions get 0, 1 and 2, and the caller's
// order decides which level is position 0.
TXMLNode BuildTopNavigation(const std::vector<std::string>& captionsUpwards) {
  // The root declares the qn prefix that the appended entries use.
  const TXMLNode navigation = LoadWorkflowXML("<qn:topnavigation xmlns:qn=\"quarnel-node-2.2\"/>");
  int position = 0;
  for (const std::string& caption : captionsUpwards) {
    const TXMLNode entry = AppendElement(navigation, "qn:navigation");
    entry.SetAttribute("position", IntToStr(position++));
    entry.SetAttribute("text", caption);
  }
  return navigation;
}

TXSLTemplate WorkflowStyleSheetTemplate(const std::string& name) {
  const std::string path = GXslRootFolder + name;
  try {
    return GetStylesheet(path);
  } catch (const std::exception& error) {
    // Errors while fetching the sheet become EWorkflowError with the path on a second line, so
    // callers handle one type and see which sheet was wanted. Errors of the later transformation
    // do not pass through here.
    throw EWorkflowError(std::string(error.what()) + "\r\n" + path);
  }
}

// The page's Element is the node transformed, while the whole workflow travels as a parameter so
// that the sheet can look beyond that element. The catalogue and permission roles are passed only
// when present.
std::string RenderWorkflowPage(const TWorkflowPage& page) {
  TXSLProcessor processor = WorkflowStyleSheetTemplate(WorkflowStyleSheet(page.Kind)).CreateProcessor();
  processor.AddParameter("event", page.Project);
  processor.AddParameter("workflow", page.Workflow);
  processor.AddParameter("nodetype", IntToStr(page.Kind));
  processor.AddParameter("TopNavigation", BuildTopNavigation(page.Captions));
  if (page.Catalogue) processor.AddParameter("WorkflowINI", page.Catalogue);
  if (page.PermissionRoles) processor.AddParameter("GPermissionsXML", page.PermissionRoles);
  processor.AddParameter("GCanEditWorkflow", page.CanEdit ? "true" : "false");
  return processor.Transform(page.Element);
}

// Pairs keep their order and duplicates, and no percent-decoding takes place. For example
// "id=5&amp;filter=a=b&new" gives id with "5", filter with "a=b" and new with an empty value.
TLinkParameters ParseLinkParameters(const std::string& data) {
  TLinkParameters parameters;
  // Must happen before splitting; otherwise the cut at "&" would leave "amp;" at the front of the
  // next name.
  const std::string text = FastStringReplace(data, "&amp;", "&", true);
  std::size_t start = 0;
  // At the last pair, end equals the text size, so start becomes size plus one and the loop ends.
  // An empty text makes one pass that adds nothing.
  while (start <= text.size()) {
    std::size_t end = text.find('&', start);
    if (end == std::string::npos) end = text.size();
    const std::string pair = text.substr(start, end - start);
    // Skips the empty pieces that a doubled, leading or trailing "&" produces.
    if (!pair.empty()) {
      // Only the first "=" separates name from value, so a value may contain more of them.
      const std::size_t equals = pair.find('=');
      if (equals == std::string::npos)
        parameters.emplace_back(pair, std::string());
      else
        parameters.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
    }
    start = end + 1;
  }
  return parameters;
}

// The first of several equal names wins. An absent parameter and one with an empty value both give
// an empty text.
std::string LinkParameter(const TLinkParameters& parameters, const std::string& name) {
  for (const auto& [key, value] : parameters)
    if (key == name) return value;
  return {};
}

void DeleteActivityFromCopy(const TWorkflowService& service, const TXMLNode& workflow, const TXMLNode& activity) {
  const std::string key = activity.GetAttribute("workflowactivityid");
  // An activity that another one still names as prerequisite is refused before the service is
  // called, so no link is left pointing at nothing. An activity without a key passes this test,
  // since the lookup finds nothing for an empty value.
  if (SelectKeyed(workflow, "qn:workflowactivity/qn:prerequisites/qn:prerequisite", "prerequisiteactivityid", key))
    throw EWorkflowError(Format(Tr(SErrorPrerequisites), {activity.GetAttribute("name")}));
  // Detaching comes second so that a failed deletion leaves the activity in the copy.
  service.DeleteActivity(activity);
  activity.Detach();
}

void DeleteTriggerFromCopy(const TWorkflowService& service, const TXMLNode& trigger) {
  service.DeleteTrigger(trigger);
  trigger.Detach();
}

TXMLNode FindTrigger(const TXMLNode& workflow, const std::string& workflowTriggerId) {
  return SelectKeyed(workflow, "qn:triggers/qn:trigger", "workflowtriggerid", workflowTriggerId);
}

TXMLNode FindPendingItem(const TXMLNode& workflow, const std::string& workflowTriggerPendingQueueId) {
  return SelectKeyed(workflow, "qn:triggers/qn:trigger/qn:triggerpendingqueue/qn:triggerpendingitem",
                     "workflowtriggerpendingqueueid", workflowTriggerPendingQueueId);
}

TXMLNode FindTriggerTime(const TXMLNode& workflow, const std::string& workflowTriggerTimeId) {
  return SelectKeyed(workflow, "qn:triggers/qn:trigger/qn:triggertimes/qn:triggertime", "workflowtriggertimeid",
                     workflowTriggerTimeId);
}

void SendPendingItemStatus(const TWorkflowService& service, const TXMLNode& item, bool execute) {
  const TXMLNode answer = service.SetPendingItemStatus(item, execute);
  // The service's answer takes the place of the item in the copy; an empty answer removes the
  // item. After either, the caller's node is no longer part of the workflow.
  if (answer)
    ReplaceNode(item, answer);
  else
    item.Detach();
}

void SendTriggerTimeStatus(const TWorkflowService& service, const TXMLNode& time, bool execute) {
  service.SetTriggerTimeStatus(time.GetAttribute("workflowtriggertimeid"), execute);
  // No answer is read back here, so the copy's status is set by hand to match the request just
  // sent.
  time.SetAttribute("executionstatusid", execute ? "4" : "0");
}

bool IsAttendeeInGroups(const TXMLNode& activity, const TXMLNode& attendee) {
  const std::string groups = activity.GetAttribute("attendeegroupsstring");
  // The attendee's own isowner value forms the group name, so a value of "1" looks for
  // "isowner=1". This test comes first and therefore also admits disabled attendees.
  if (ContainsGroup(groups, "isowner=" + attendee.GetAttribute("isowner"))) return true;
  // Anything but "0" counts as enabled, including a missing attribute. Enabled attendees match by
  // permission role; disabled ones match only the isenabled=0 group, whatever their role.
  if (attendee.GetAttribute("isenabled") != "0")
    return ContainsGroup(groups, GetNodeText(attendee, "qn:permissions/@permissionroleid"));
  return ContainsGroup(groups, "isenabled=0");
}

TXMLNode AttendeesEmail(const TXMLNode& project, const TXMLNode& activity, const std::string& eventAttendeeId,
                        const std::string& email) {
  const TXMLNode message = NewEmailXML(0, "", "", "");
  EnsureQnSelection(message);
  // A given attendee id means a message to that one person; the activity and its groups are then
  // ignored.
  if (!eventAttendeeId.empty()) {
    AddEmailRecipient(message, 0, eventAttendeeId, email);
    return message;
  }
  if (!activity) return message;
  std::vector<std::string> added;
  const auto add = [&](const std::string& id) {
    // An attendee may match a group and also be listed on the activity itself; remembering the ids
    // gives each one recipient entry. Attendees without an id are passed over.
    if (id.empty() || std::find(added.begin(), added.end(), id) != added.end()) return;
    added.push_back(id);
    AddEmailRecipient(message, 2, id, "");
  };
  // Group members from the project come first, then the attendees listed on the activity, so
  // recipients appear in that order.
  for (const TXMLNode& attendee : ProjectAttendees(project))
    if (IsAttendeeInGroups(activity, attendee)) add(attendee.GetAttribute("eventattendeeid"));
  for (const TXMLNode& attendee : activity.SelectNodes("qn:attendees/qn:attendee"))
    add(attendee.GetAttribute("eventattendeeid"));
  return message;
}

void CopyUserOntoAttendee(const TXMLNode& user, const TXMLNode& attendee) {
  // These fields have the same name on both nodes, so one loop can copy them.
  for (const char* name : {"userid", "firstname", "lastname", "companyname", "email"})
    SetAttribute(attendee, name, user.GetAttribute(name));
  // A user keeps its number as "telephone"; the attendee shows it as "phone".
  SetAttribute(attendee, "phone", user.GetAttribute("telephone"));
}

// Creates the calendar node if needed. A negative count goes back: from 1 March, -1 gives 1
// February.
void MoveCalendarMonth(const TXMLNode& workflow, int months) {
  const TXMLNode calendar = SelectOrCreateNode(workflow, "qn:calendar", WorkflowNamespaceURI);
  TDateTime start = WorkflowDateTime(calendar.GetAttribute("monthdate"));
  // Zero stands for no month set yet, and the current month is used instead. Starting from day 1
  // avoids a day such as the 31st, which shorter months lack.
  if (start == 0) {
    int year = 0, month = 0, day = 0;
    DecodeDate(Now(), year, month, day);
    start = EncodeDate(year, month, 1);
  }
  calendar.SetAttribute("monthdate", WorkflowDateTimeText(IncMonth(start, months)));
}

std::string CalendarDay(const TXMLNode& workflow, int dayOfMonth) {
  const TXMLNode calendar = workflow.SelectSingleNode("qn:calendar");
  const TDateTime start = calendar ? WorkflowDateTime(calendar.GetAttribute("monthdate")) : 0;
  // Rounding down drops any time of day. Day 1 is the month date itself, hence the minus one: from
  // 1 March, day 15 adds 14 days and gives 15 March. The day is not checked against the month's
  // length, so a larger number runs into the next month.
  return WorkflowDateTimeText(std::floor(start) + dayOfMonth - 1);
}

std::string CalendarDateName(const TXMLNode& workflow, const std::string& date) {
  // The date is matched as exact text, so it must be written in the same form as when it was
  // stored.
  const TXMLNode named = SelectKeyed(workflow, "qn:calendar/qn:calendardates/qn:calendardate", "date", date);
  return named ? named.GetAttribute("name") : std::string();
}

void NameCalendarDate(const TXMLNode& workflow, const std::string& date, const std::string& name) {
  const TXMLNode calendar = SelectOrCreateNode(workflow, "qn:calendar", WorkflowNamespaceURI);
  const TXMLNode dates = SelectOrCreateNode(calendar, "qn:calendardates", WorkflowNamespaceURI);
  // Looking for an existing entry first means that naming a date again renames it instead of
  // adding a second one.
  TXMLNode named = SelectKeyed(workflow, "qn:calendar/qn:calendardates/qn:calendardate", "date", date);
  if (!named) named = AppendElement(dates, "qn:calendardate");
  SetAttribute(named, "name", name);
  // For a new entry this sets the key by which later lookups find it.
  named.SetAttribute("date", date);
  named.SetAttribute("backgroundcolor", "CCFFCC");
}
