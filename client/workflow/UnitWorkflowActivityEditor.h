#pragma once
// The "Project Activity" dialog without its widgets: one activity of the workflow created or
// edited over five pages (general information, date and time with the dependencies, status
// levels, attendees, triggers) of which the caller's page mask picks those that take part; each
// page's check when Next leaves it; and the activity and workflow it hands back after Finish.
//
// The activity is a private copy. Triggers live in the workflow, so the editor works on a
// private copy of the workflow as well: trigger edits go there, the caller takes them from
// WorkflowXml after Finish, and Cancel leaves the caller's workflow as it was. Prompts go through
// the prompt the window hands in; the dialogs the pages open (the attendee status, the trigger properties, the
// activity times) are hooks the window fills. Times are UTC ISO texts in the elements and local
// times in the pickers.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/workflow/UnitWorkflowDocument.h"
#include "platform/ui/UnitQuarnelPrompt.h"

inline constexpr const char* ActivityEditorNamespace = "TFormWorkflowActivityEditor";

// Pages in mask-bit order.
enum TActivityEditorPage { aepGeneral = 0, aepDateTime = 1, aepStatuses = 2, aepAttendees = 3, aepTriggers = 4 };
inline constexpr int ActivityEditorPageCount = 5;
inline constexpr int ActivityMaskAll = 31;

inline constexpr const char* SActivityCaptionNext = "_CCaptionNext|Next >";
inline constexpr const char* SActivityCaptionFinish = "_CCaptionFinish|Finish";
inline constexpr const char* SCannotModifyEventTimes =
    "_CCannotModifyEventTimes|You must go to Lots and Items Setup to modify live event times.";
inline constexpr const char* SErrorEndTimeBeforeStartTime =
    "_CErrorEndTimeBeforeStartTime|The end time cannot be before the start time.";
inline constexpr const char* SErrorCannotAdjustPreBidTime =
    "_CErrorCannotAdjustPreBidTime|Because the preliminary bids have been published for this project, the end time of "
    "this activity cannot change.  However, the required start time must occur after this end time, which cannot "
    "occur.  Please remove one or more dependencies and try again.";
inline constexpr const char* SPromptChangeStartTime =
    "_CPromptChangeStartTime|The start time for this activity must be at least the end time of \"%s\".  Would you "
    "like to automatically set the start time of this activity to %s?";
inline constexpr const char* SPromptConflicts =
    "_CPromptConflicts|The project contains scheduling conflicts, where activities are overlapping with their "
    "dependencies.  All conflicts must be resolved before continuing.  Would you like to resolve the conflicts?";
inline constexpr const char* SPromptActivityCanClose =
    "_CPromptCanClose|By not clicking Finish, you will cancel any changes you have made.  Are you sure you want to "
    "cancel your changes?";
inline constexpr const char* SErrorNoStatusLevel =
    "_CErrorNoStatusLevel|The status level must be at least one character.  Please try again.";
inline constexpr const char* SErrorStatusNameExists =
    "_CErrorStatusNameExists|The specified status level already exists.  Please try again.";
inline constexpr const char* SPromptDeleteStatus = "_CPromptDelete|Are you sure you want to delete the selected status level(s)?";
inline constexpr const char* SPromptAttendeeHasStatus =
    "_CPromptAttendeeHasStatus|WARNING: At least one attendee has the status level \"%s\".  Deleting this status "
    "level will reset the status of the affected attendees.  Are you sure you want to delete this status level?";
inline constexpr const char* SPromptAttendeesMayHaveStatus =
    "_CPromptAttendeesMayHaveStatus|WARNING: Some attendees may have the status level \"%s\".  Deleting this status "
    "level will reset the status of the affected attendees.  Are you sure you want to delete this status level?";
inline constexpr const char* SErrorCannotToggleQuestionnaireActivity =
    "_CErrorCannotToggleQuestionnaireActivity|Attendees cannot be added or removed within this activity.  Only "
    "respondents can be invited to this activity.  To change the permissions of a user, please use the Survey Editor.";
inline constexpr const char* SPromptValidateActivityAttendees =
    "_CPromptValidateAttendees|You have not invited any attendees to this activity.  Are you sure you want to continue?";
inline constexpr const char* SPromptDeleteTriggers = "_CPromptDeleteTrigger|Are you sure you want to delete the selected trigger(s)?";
inline constexpr const char* SPromptInvalidTriggerTypes =
    "_CPromptInvalidTriggerTypes|This activity contains triggers that must be associated with a different activity "
    "type.  Saving the current activity type will remove any of this activity's triggers that are associated with "
    "other activity types.  Would you like to remove these triggers and continue?";

// The activity type names by workflowactivitytypeid, "Basic Activity" to "Survey Evaluation".
const std::vector<std::string>& ActivityTypeNames();

enum class TActivityDependencyState { Unchecked, Checked, Locked, Implied };
struct TActivityDependencyRow {
  std::string Id, Name, Start, End;  // start and end in local time, format "c"
  TActivityDependencyState State = TActivityDependencyState::Unchecked;
};

struct TActivityObjectEntry {
  std::string Name, Id;  // "(any)" has no id
};

struct TActivityStatusRow {
  std::string Id, Name, Level, Color;  // Color: RRGGBB
  bool IsDefault = false;
};

enum class TActivityAttendeeState { NotInvited, Invited, Included };
struct TActivityAttendeeRow {
  std::string Id, Name, Company, Access, Email;
  bool Enabled = true;
  TActivityAttendeeState State = TActivityAttendeeState::NotInvited;
  std::string StatusName, StatusColor, StatusId;
  int StatusSortOrder = 0;
  int UserType = -1, RoleSortOrder = -1;
  std::string RoleId;
};

struct TActivityGroupRow {
  std::string Key, Name;
  bool Checked = false;
};

struct TActivityStatusEntry {
  std::string Id, Name, Color;  // "(no status)" has no id
};

struct TActivityTriggerRow {
  std::string TriggerId, TypeId, Action, Execution;  // no trigger id: the type's "(none)" row
};

struct TActivityRoleEntry {
  std::string Id, Name;
  int UserType = -1, SortOrder = -1;
};

// The dialogs the pages open; each gives the edited XML, nothing when it was cancelled.
struct TActivityEditorDialogs {
  // The Activity Times dialog on the workflow text; the adjusted workflow after its Finish.
  std::function<std::optional<std::string>(const std::string& workflowXml)> ResolveConflicts;
  // The attendee status dialog (status text, project, activity).
  std::function<std::optional<std::string>(const std::string& statusXml, const TXMLNode& project,
                                           const TXMLNode& activity)>
      EditAttendeeStatus;
  // The trigger properties wizard (project, workflow, activity, catalogue, trigger text, new).
  std::function<std::optional<std::string>(const TXMLNode& project, const TXMLNode& workflow, const TXMLNode& activity,
                                           const TXMLNode& catalogue, const std::string& triggerXml, bool isNew)>
      EditTrigger;
};

class TWorkflowActivityEditor {
public:
  // activityXml empty: a new activity with the two default statuses from today 12:00 to tomorrow
  // 12:00 local time. roles: the subdomain's qn:permissionroles (may be empty).
  void Load(const TXMLNode& project, const TXMLNode& workflow, const TXMLNode& catalogue, const std::string& activityXml,
            int mask, const TXMLNode& roles, TDateTime nowUtc);
  void SetDialogs(TActivityEditorDialogs dialogs) { FDialogs = std::move(dialogs); }
  // Where the pages ask their questions; set before anything asks.
  void SetPrompt(IQuarnelPrompt& prompt) { FPrompt = &prompt; }
  // Opened by the Activity Times dialog: the time check stops after its end-before-start test.
  void SetOpenedByTimes(bool value) { FOpenedByTimes = value; }
  // What showing the first page does (the live-event warning, the attendee list).
  void Begin();

  // ---- Navigation ----
  int Mask() const { return FMask; }
  int Page() const { return FPage; }
  bool InMask(int page) const { return (FMask >> page) & 1; }
  bool HasNextPage() const { return NextPage() >= 0; }
  bool CanGoBack() const { return PreviousPage() >= 0; }
  bool CanNext() const;
  std::string NextCaption() const;
  // The page's check, then the next page; true when it was the last page and the dialog
  // finishes. A check that fails keeps the page (errors are raised).
  bool Next();
  void Back();
  bool Modified() const { return FModified; }
  bool TimesAdjusted() const { return FTimesAdjusted; }
  std::string Caption() const;
  static std::string PageTitle(int page);
  static int PageHelpContext(int page);

  // ---- General ----
  const std::string& Name() const { return FName; }
  const std::string& Description() const { return FDescription; }  // CR LF line breaks
  int Type() const { return FType; }
  bool Fixed() const { return FFixed; }
  void SetName(const std::string& name);
  void SetDescription(const std::string& text);
  void SetType(int type);
  const std::vector<TActivityObjectEntry>& Objects() const { return FObjects; }
  int ObjectIndex() const { return FObjectIndex; }
  void SelectObject(int index);

  // ---- Date / Time ----
  TDateTime Start() const { return FStart; }
  TDateTime End() const { return FEnd; }
  bool TimesEditable() const { return FTimesEditable; }
  bool EndEditable() const;
  std::string DurationText() const;
  void SetStart(TDateTime local);
  void SetEnd(TDateTime local);
  const std::vector<TActivityDependencyRow>& Dependencies() const { return FDependencies; }
  void ToggleDependency(int row);
  // The check when Next leaves the page.
  bool CheckTimes();

  // ---- Status levels ----
  const std::vector<TActivityStatusRow>& Statuses() const { return FStatuses; }
  bool AllowAttendeeStatusChange() const { return FAllowStatusChange; }
  void SetAllowAttendeeStatusChange(bool value);
  // The name asked for until it is valid; the new row, -1 when cancelled.
  int NewStatus();
  bool EditStatus(int row);
  void SetStatusLevel(const std::vector<int>& rows, int level);
  void SetStatusColor(const std::vector<int>& rows, const std::string& rrggbb);
  void ToggleDefault(int row);
  void DeleteStatuses(const std::vector<int>& rows);
  // The row's new place.
  int MoveStatus(int row, int delta);

  // ---- Attendees ----
  const std::vector<TActivityAttendeeRow>& Attendees() const { return FAttendees; }
  const std::vector<TActivityGroupRow>& Groups() const { return FGroups; }
  const std::vector<TActivityRoleEntry>& Roles() const { return FRoles; }
  bool GroupsEnabled() const { return !(FFixed && FType == 4); }
  void BuildAttendees();
  void ToggleAttendee(int row);
  void ToggleGroup(int index);
  void SortAttendees(int column);
  std::vector<TActivityStatusEntry> StatusEntries() const;
  void SetAttendeeStatus(const std::vector<int>& rows, const std::string& statusId);
  bool EditAttendeeStatus(int row);
  // Edit and Set Status need every selected row invited or included.
  bool CanEditAttendees(const std::vector<int>& rows) const;
  // A new e-mail with the rows' attendees as blind copies.
  TXMLNode AttendeesEmail(const std::vector<int>& rows) const;
  bool CheckAttendees();

  // ---- Triggers ----
  const std::vector<TActivityTriggerRow>& Triggers() const { return FTriggers; }
  // row -1: a new trigger without a type.
  bool EditTrigger(int row);
  void DeleteTriggers(const std::vector<int>& rows);
  bool CheckTriggerTypes();

  // ---- Result ----
  const TXMLNode& Project() const { return FProject; }
  const TXMLNode& Activity() const { return FActivity; }
  const TXMLNode& Workflow() const { return FWorkflow; }
  std::string ActivityId() const { return FActivity.GetAttribute("workflowactivityid"); }
  std::string ActivityXml() const;
  std::string WorkflowXml() const;

private:
  int NextPage() const;
  int PreviousPage() const;
  void ShowPage(int page);
  bool CheckPage(int page);
  void FillFromActivity();
  void BuildObjects();
  void BuildDependencies();
  void SetImplied();
  void BuildStatuses();
  void BuildTriggers();
  void SortRows();
  bool AskStatusName(std::string& name, const TXMLNode& except);
  std::vector<TXMLNode> StatusElements() const;
  std::vector<TXMLNode> ActivityTriggers(bool withDeleted) const;
  TXMLNode ActivityWithDialog() const;
  bool FixedPreliminaryBidsPublished() const;

  TXMLNode FProject, FWorkflow, FCatalogue, FActivity;
  TActivityEditorDialogs FDialogs;
  IQuarnelPrompt* FPrompt = nullptr;
  IQuarnelPrompt& Prompt() const;
  int FMask = ActivityMaskAll;
  int FPage = aepGeneral;
  bool FModified = false, FTimesAdjusted = false, FOpenedByTimes = false;
  TDateTime FNow = 0;
  std::string FName, FDescription;
  int FType = 0;
  bool FFixed = false, FTimesEditable = true;
  TDateTime FStart = 0, FEnd = 0, FKeptDuration = 0;
  bool FAllowStatusChange = false;
  std::vector<TActivityObjectEntry> FObjects;
  int FObjectIndex = -1;
  std::vector<TActivityDependencyRow> FDependencies;
  std::vector<TActivityStatusRow> FStatuses;
  std::vector<TActivityAttendeeRow> FAttendees;
  std::vector<TActivityGroupRow> FGroups;
  std::vector<TActivityRoleEntry> FRoles;
  std::vector<TActivityTriggerRow> FTriggers;
  int FSortColumn = 0;
  bool FSortAscending = true;
};
