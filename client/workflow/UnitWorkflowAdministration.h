#pragma once
// What the "Project Management" window decides without its widgets: the node kinds of its tree
// and the page each kind shows, the rights, the page rendering with its parameters, the link
// parameters of a page, and the commands on activities, triggers, pending executions and
// scheduled trigger times that need no dialog. Each command sends its change at once; the copy
// changes only after the service accepted it, so a refused change leaves it as it was.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "client/workflow/UnitWorkflowDocument.h"

// Node kinds, as the tree's image indexes number them.
enum TWorkflowNodeKind {
  wnkRoot = 0,
  wnkActivities = 1,
  wnkActivity = 2,
  wnkActivityStatuses = 3,
  wnkActivityStatus = 4,
  wnkActivityNotes = 5,
  wnkActivityNote = 6,
  wnkAttendees = 7,
  wnkAttendee = 8,
  wnkAttendeeStatuses = 9,
  wnkAttendeeActivityStatus = 10,
  wnkAttendeeNotes = 11,
  wnkAttendeeNote = 12,
  wnkCalendar = 13,
  wnkTriggers = 14,
  wnkTrigger = 15,
  wnkOverview = 16,
};

// The window's modes: everything, or the project's triggers only.
inline constexpr int WorkflowModeFull = 0;
inline constexpr int WorkflowModeTriggers = 1;

inline constexpr const char* WorkflowViewsFolder = "workflow/";

inline constexpr const char* SPromptDeleteActivity = "_CPromptDelete|Are you sure you want to delete the activity \"%s\"?";
inline constexpr const char* SErrorPrerequisites =
    "_CErrorPrerequisites|The activity \"%s\" cannot be deleted because one or more other activities require it as a "
    "dependency.  If you still wish to delete this activity, you must first remove all dependencies on this activity.";
inline constexpr const char* SErrorCannotEmail =
    "_CErrorCannotEmail|You are not authorized to e-mail the attendees of this project.";
inline constexpr const char* SPromptDeleteTrigger = "_CPromptDeleteTrigger|Are you sure you want to delete the selected trigger?";
inline constexpr const char* SErrorTriggerDoesNotExist =
    "_CErrorTriggerDoesNotExist|The specified trigger does not exist.  Please try refreshing the data.";
inline constexpr const char* SErrorExecuteTriggerItemDoesNotExist =
    "_CErrorExecuteTriggerItemDoesNotExist|This pending trigger item does not exist.  Please refresh your data and try "
    "again.";
inline constexpr const char* SErrorCancelTriggerItemDoesNotExist =
    "_CErrorCancelTriggerItemDoesNotExist|This pending trigger item does not exist.  Please refresh your data and try "
    "again.";
inline constexpr const char* SPromptExecuteTriggerItem =
    "_CPromptExecuteTriggerItem|Are you sure you want to execute this trigger now?";
inline constexpr const char* SPromptCancelTriggerItem =
    "_CPromptCancelTriggerItem|Are you sure you want to cancel this trigger now?";
inline constexpr const char* SErrorExecuteTriggerTimeDoesNotExist =
    "_CErrorExecuteTriggerTimeDoesNotExist| This trigger time does not exist.  Please refresh your data and try again.";
inline constexpr const char* SErrorCancelTriggerTimeDoesNotExist =
    "_CErrorCancelTriggerTimeDoesNotExist| This trigger time does not exist.  Please refresh your data and try again.";
inline constexpr const char* SPromptExecuteTriggerTime =
    "_CPromptExecuteTriggerTime|Are you sure you want to execute this trigger now?";
inline constexpr const char* SPromptCancelTriggerTime =
    "_CPromptCancelTriggerTime|Are you sure you want to cancel this trigger now?";

// ---- Rights ----------------------------------------------------------------------------------------

struct TWorkflowRights {
  bool Edit = false;      // 607, or 109 inside a subdomain
  bool Triggers = false;  // 602, or 112
  bool Email = false;     // 606, or 108
};
// (subdomain permission, project permission, project id, inside a subdomain): HasPermission.
using TWorkflowPermissionTest = std::function<bool(int, int, int, bool)>;
TWorkflowRights WorkflowRights(const TXMLNode& project, bool insideSubdomain, const TWorkflowPermissionTest& test = {});

// ---- Views -----------------------------------------------------------------------------------------

// "workflow/<name>.xsl" of the kind.
std::string WorkflowStyleSheet(int kind);
// qn:topnavigation with one qn:navigation per caption (the selected node's first), position 0, 1...
TXMLNode BuildTopNavigation(const std::vector<std::string>& captionsUpwards);

struct TWorkflowPage {
  TXMLNode Element;  // the selected node's
  int Kind = wnkRoot;
  TXMLNode Project, Workflow, Catalogue;
  std::vector<std::string> Captions;  // the selected node's caption, then its ancestors'
  bool CanEdit = false;
  TXMLNode PermissionRoles;  // may be empty
};
// The compiled style sheet of that name under the style-sheet root; one that cannot be read
// raises with its path.
class TXSLTemplate;
TXSLTemplate WorkflowStyleSheetTemplate(const std::string& name);
// The page's HTML from the kind's style sheet under the style-sheet root; the view data must be
// computed already.
std::string RenderWorkflowPage(const TWorkflowPage& page);

// ---- Page links ------------------------------------------------------------------------------------

// name=value pairs joined by "&" or "&amp;", in their order.
using TLinkParameters = std::vector<std::pair<std::string, std::string>>;
TLinkParameters ParseLinkParameters(const std::string& data);
// The first value of that name; empty when none.
std::string LinkParameter(const TLinkParameters& parameters, const std::string& name);

// ---- Commands --------------------------------------------------------------------------------------

// Raises SErrorPrerequisites when another activity requires it; else sends the deletion and takes
// the activity out of the copy.
void DeleteActivityFromCopy(const TWorkflowService& service, const TXMLNode& workflow, const TXMLNode& activity);
void DeleteTriggerFromCopy(const TWorkflowService& service, const TXMLNode& trigger);

TXMLNode FindTrigger(const TXMLNode& workflow, const std::string& workflowTriggerId);
TXMLNode FindPendingItem(const TXMLNode& workflow, const std::string& workflowTriggerPendingQueueId);
TXMLNode FindTriggerTime(const TXMLNode& workflow, const std::string& workflowTriggerTimeId);
// The item as the service answers it in its place, or out of its queue when no element came back.
void SendPendingItemStatus(const TWorkflowService& service, const TXMLNode& item, bool execute);
// executionstatusid 4 after execute, 0 after cancel.
void SendTriggerTimeStatus(const TWorkflowService& service, const TXMLNode& time, bool execute);

// The owner value, the role of an enabled attendee or "isenabled=0" in the activity's groups.
bool IsAttendeeInGroups(const TXMLNode& activity, const TXMLNode& attendee);
// A new e-mail (template type 0): with an attendee one "to" recipient with that address;
// otherwise every attendee of the activity's groups and then every one it names, once each, as
// "bcc" without address; no activity, no recipients.
TXMLNode AttendeesEmail(const TXMLNode& project, const TXMLNode& activity, const std::string& eventAttendeeId,
                        const std::string& email);
// The user's name, company and contact fields onto the attendee element.
void CopyUserOntoAttendee(const TXMLNode& user, const TXMLNode& attendee);

// The calendar month moved by that many months (same day); the name of a day of the shown month,
// and a name given to it (nothing sent).
void MoveCalendarMonth(const TXMLNode& workflow, int months);
std::string CalendarDay(const TXMLNode& workflow, int dayOfMonth);
std::string CalendarDateName(const TXMLNode& workflow, const std::string& date);
void NameCalendarDate(const TXMLNode& workflow, const std::string& date, const std::string& name);
