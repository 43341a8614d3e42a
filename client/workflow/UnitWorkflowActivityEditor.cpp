/*
 * Holds the state of a page-by-page editor for one workflow activity. Load copies the workflow,
 * reads or creates the activity and fills the fields; Begin then shows the first page, and Next
 * and Back move through the pages in the mask. Statuses, invitations and triggers are changed
 * directly in the held XML and their row lists rebuilt from it, whereas name, type, times and
 * prerequisites wait in fields. ActivityXml and WorkflowXml join the two into the result.
 * Questions and sub-dialogs go through a prompt and callbacks supplied from outside.
 */
#include "client/workflow/UnitWorkflowActivityEditor.h"

#include <algorithm>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/documents/UnitQuarnelEmailMessages.h"
#include "client/workflow/UnitWorkflowActivityTimes.h"
#include "client/workflow/UnitWorkflowAdministration.h"
#include "client/workflow/UnitWorkflowViewData.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

std::string T(const char* literal) { return Translate(ActivityEditorNamespace, literal); }

const char* const SCaptionWithName = "_CFormCaptionWithName|Project Activity -- %s";
const char* const SCaptionWithoutName = "_CFormCaptionWithoutName|Project Activity";
const char* const SComplete = "_KWorkflowActivityStatusLevels|Complete";
const char* const SIncomplete = "_KWorkflowActivityStatusLevels|Incomplete";
const char* const SAnyObject = "_CAnyObject|(any)";
const char* const SCaptionStatusLevel = "_CCaptionStatusLevel|Status Name";
const char* const SPromptStatusLevel = "_CPromptStatusLevel|Enter the name of the status:";
const char* const SFormatDisabled = "_CFormatDisabled|%s (Disabled)";
const char* const SCaptionProjectOwner = "_CCaptionProjectOwner|Project Owner";
const char* const SCaptionAllDisabledAttendees = "_CCaptionAllDisabledAttendees|All Disabled Attendees";
const char* const SCaptionNoStatus = "_CCaptionNoStatus|(no status)";
const char* const SNoTriggerForEvent = "_CNoTriggerForEvent|(none)";
const char* const SChangeStatus = "_CExecutionTypes|Change Status";
const char* const SSendEmail = "_CExecutionTypes|Send E-mail";

// Everything except OK counts as a refusal, so callers can simply stop on false.
bool Ask(IQuarnelPrompt& prompt, const std::string& text, TMsgDlgType type) {
  return prompt.MessageDlg(text, type, TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) == mrOk;
}

// A colour stored on the status wins. Without one, level 0 gives green (008000) and another level
// dark red (800000).
std::string StatusColor(const TXMLNode& status) {
  const std::string color = status.GetAttribute("color");
  if (!color.empty()) return color;
  return status.GetAttribute("workflowactivitystatuslevelid") == "0" ? "008000" : "800000";
}

std::string LocalCaption(const std::string& isoUtc) { return LocalDateTimeCaption(isoUtc); }

// The name has to carry the qn: prefix, as in "qn:trigger", because that is the prefix the
// declaration binds; the XPath queries here look for elements in that namespace.
TXMLNode NewElement(const char* name) {
  return LoadWorkflowXML(std::string("<") + name + " xmlns:qn=\"" + WorkflowNamespaceURI + "\"/>");
}

}  // namespace

// The position is the activity type id, 0 to 9, so the order must stay: BuildObjects, for
// instance, lists documents for type 2 and questionnaires for types 4 and 9.
const std::vector<std::string>& ActivityTypeNames() {
  static const std::vector<std::string> names = {"Basic Activity", "Project Preparation", "Project Document", "Attachment",
                                                 "Survey",         "Forum",               "Training",         "Preliminary Bids",
                                                 "Live Event",     "Survey Evaluation"};
  return names;
}

// ---- Opening -----------------------------------------------------------------------------------------

void TWorkflowActivityEditor::Load(const TXMLNode& project, const TXMLNode& workflow, const TXMLNode& catalogue,
                                   const std::string& activityXml, int mask, const TXMLNode& roles, TDateTime nowUtc) {
  FProject = project;
  FCatalogue = catalogue;
  // Edits go to a copy, so the caller's tree stays as it was if the editor is cancelled. Without a
  // workflow an empty one stands in, and later queries need no test for null.
  FWorkflow = workflow ? CopyWorkflowElement(workflow)
                       : LoadWorkflowXML(std::string("<qn:workflow xmlns:qn=\"") + WorkflowNamespaceURI + "\"/>");
  FNow = nowUtc;
  // Bits that belong to no page are dropped.
  FMask = mask & ActivityMaskAll;
  FSortColumn = 0;
  FSortAscending = true;
  if (!activityXml.empty()) {
    FActivity = LoadWorkflowXML(activityXml);
    // An answer with a different root element is refused before a field is filled from it.
    if (FActivity.NodeName() != "qn:workflowactivity") throw EWorkflowError(Translate(WorkflowNamespace, SErrorNoWorkflowAnswer));
  } else {
    // A new activity starts with a fresh id and two statuses: row 0 is Complete with level 0, row
    // 1 is Incomplete with level 1 and is the default.
    FActivity = NewElement("qn:workflowactivity");
    for (const char* child : {"qn:attendeestatuses", "qn:workflownotes", "qn:statuses"}) AppendElement(FActivity, child);
    const std::string id = NewGuidString();
    FActivity.SetAttribute("workflowactivityid", id);
    const TXMLNode statuses = FActivity.SelectSingleNode("qn:statuses");
    for (int i = 0; i < 2; ++i) {
      const TXMLNode status = AppendElement(statuses, "qn:status");
      status.SetAttribute("workflowactivitystatusid", NewGuidString());
      status.SetAttribute("workflowactivityid", id);
      status.SetAttribute("name", T(i == 0 ? SComplete : SIncomplete));
      status.SetAttribute("sortorder", IntToStr(i));
      status.SetAttribute("isdefault", i == 0 ? "0" : "1");
      status.SetAttribute("workflowactivitystatuslevelid", i == 0 ? "0" : "1");
    }
  }
  // Keeps the roles that are not deleted and have a permission set for module 1. A missing user
  // type or sort order becomes -1, which puts the role ahead of those numbered from 0 in an
  // ascending sort.
  FRoles.clear();
  if (roles)
    for (const TXMLNode& role : roles.SelectNodes(".//qn:permissionrole[@isdeleted='0' and qn:permissionset/@permissionmoduleid='1']"))
      FRoles.push_back({role.GetAttribute("permissionroleid"), role.GetAttribute("name"),
                        StrToIntDef(GetNodeText(role, "qn:permissionset/@permissionusertypeid"), -1),
                        StrToIntDef(role.GetAttribute("sortorder"), -1)});
  // Has to follow the roles, the workflow and the time, because the group rows come from FRoles,
  // the dependencies and triggers from FWorkflow and the default times from FNow.
  FillFromActivity();
  // The first page in the mask is opened; with an empty mask the general page stays selected.
  FPage = aepGeneral;
  for (int page = 0; page < ActivityEditorPageCount; ++page)
    if (InMask(page)) {
      FPage = page;
      break;
    }
  // Filling the fields is not an edit, so the flag is cleared last.
  FModified = false;
  FTimesAdjusted = false;
}

// Rebuilds the fields and row lists from the held XML, at loading and again when CheckTimes takes
// over an adjusted workflow. The type and FTimesEditable must be set before the builders run:
// BuildTriggers and BuildObjects go by the type, and BuildDependencies locks its rows by the flag.
void TWorkflowActivityEditor::FillFromActivity() {
  // A missing or unreadable id becomes 0 and one outside the range is pulled to its nearest end,
  // so 12 becomes 9.
  FType = std::clamp(StrToIntDef(FActivity.GetAttribute("workflowactivitytypeid"), 0), 0, 9);
  FName = FActivity.GetAttribute("name").substr(0, 200);
  FDescription = BrTextToText(FActivity.GetAttribute("description"));
  FFixed = FActivity.GetAttribute("isfixed") == "1";
  // TDateTime counts in days, so adding 0.5 means noon. An activity without times gets noon today
  // to noon tomorrow, by the local date of FNow.
  const TDateTime today = DateOf(UTCToLocalDateTime(FNow));
  const std::string start = FActivity.GetAttribute("starttime");
  const std::string end = FActivity.GetAttribute("endtime");
  FStart = start.empty() ? today + 0.5 : UTCToLocalDateTime(WorkflowDateTime(start));
  FEnd = end.empty() ? today + 1.5 : UTCToLocalDateTime(WorkflowDateTime(end));
  // The times are locked only when three things hold together: a live event id is present, the
  // activity is fixed and its type is 8.
  FTimesEditable = !(!FActivity.GetAttribute("liveeventid").empty() && FFixed && FType == 8);
  FKeptDuration = FEnd - FStart;
  FAllowStatusChange = FActivity.GetAttribute("allowattendeestatuschange") == "1";
  BuildStatuses();
  BuildDependencies();
  FGroups.clear();
  // The key is the piece of text stored in attendeegroupsstring: a condition for the two built-in
  // groups, the role id for the others. The rows are ticked below by looking for their key in the
  // stored string.
  FGroups.push_back({"isowner=1", T(SCaptionProjectOwner), false});
  FGroups.push_back({"isenabled=0", T(SCaptionAllDisabledAttendees), false});
  for (const TActivityRoleEntry& role : FRoles) FGroups.push_back({role.Id, role.Name, false});
  const std::string groups = FActivity.GetAttribute("attendeegroupsstring");
  for (TActivityGroupRow& group : FGroups) group.Checked = ContainsGroup(groups, group.Key);
  BuildTriggers();
  BuildObjects();
}

// Kept apart from Load because showing the date page may raise a message, which needs the prompt
// to be in place.
void TWorkflowActivityEditor::Begin() { ShowPage(FPage); }

// Without a prompt an error is raised, so a missing prompt cannot pass for an answer to a
// question.
IQuarnelPrompt& TWorkflowActivityEditor::Prompt() const {
  if (!FPrompt) throw EWorkflowError("The activity editor has no prompt.");
  return *FPrompt;
}

// ---- Navigation ----------------------------------------------------------------------------------------

int TWorkflowActivityEditor::NextPage() const {
  // Pages outside the mask are skipped: with only the general and trigger pages in it, page 0 is
  // followed by page 4. The result -1 means that this is the last page.
  for (int page = FPage + 1; page < ActivityEditorPageCount; ++page)
    if (InMask(page)) return page;
  return -1;
}

int TWorkflowActivityEditor::PreviousPage() const {
  for (int page = FPage - 1; page >= 0; --page)
    if (InMask(page)) return page;
  return -1;
}

// On the last page the button finishes, which needs a change to have been made. The general page
// also demands a name.
bool TWorkflowActivityEditor::CanNext() const {
  if (!FModified && !HasNextPage()) return false;
  return FPage != aepGeneral || !FName.empty();
}

std::string TWorkflowActivityEditor::NextCaption() const { return T(HasNextPage() ? SActivityCaptionNext : SActivityCaptionFinish); }

std::string TWorkflowActivityEditor::Caption() const {
  return FName.empty() ? T(SCaptionWithoutName) : Format(T(SCaptionWithName), {FName});
}

std::string TWorkflowActivityEditor::PageTitle(int page) {
  static const char* const titles[] = {"General Activity Information", "Date and Time Settings", "Activity Status",
                                       "Activity Attendees", "Activity Triggers"};
  return page >= 0 && page < ActivityEditorPageCount ? titles[page] : "";
}

// The position is the page number; a number outside the table gives the general topic 7100.
int TWorkflowActivityEditor::PageHelpContext(int page) {
  static const int contexts[] = {7110, 7120, 7141, 7140, 7150};
  return page >= 0 && page < ActivityEditorPageCount ? contexts[page] : 7100;
}

// True means that the last page passed its check and the result can be taken. False covers both a
// page that was not accepted and a move to the next page, so the caller has to look at the current
// page to tell them apart. A check may also throw.
bool TWorkflowActivityEditor::Next() {
  if (!CanNext()) return false;
  if (!CheckPage(FPage)) return false;
  const int next = NextPage();
  if (next < 0) return true;
  ShowPage(next);
  return false;
}

// Leaves the page without checking it, and stays put on the first one.
void TWorkflowActivityEditor::Back() {
  const int previous = PreviousPage();
  if (previous >= 0) ShowPage(previous);
}

// The attendee rows are rebuilt on entry, because they show status names and colours that may have
// been edited on the status page before. The message about locked times appears each time the date
// page is entered.
void TWorkflowActivityEditor::ShowPage(int page) {
  FPage = page;
  if (page == aepDateTime && !FTimesEditable)
    Prompt().MessageDlg(T(SCannotModifyEventTimes), TMsgDlgType::mtWarning, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  if (page == aepAttendees) BuildAttendees();
}

bool TWorkflowActivityEditor::CheckPage(int page) {
  switch (page) {
    case aepGeneral:
      if (FName.empty()) return false;
      // A new type can make existing triggers unsuitable. If the trigger page is in the mask the
      // question waits until that page is left; otherwise this is the place to ask it.
      return InMask(aepTriggers) || CheckTriggerTypes();
    case aepDateTime:
      return CheckTimes();
    case aepAttendees:
      return CheckAttendees();
    case aepTriggers:
      return CheckTriggerTypes();
    default:
      return true;
  }
}

// ---- General -------------------------------------------------------------------------------------------

void TWorkflowActivityEditor::SetName(const std::string& name) {
  // The same limit of 200 bytes as in FillFromActivity.
  FName = name.substr(0, 200);
  FModified = true;
}

void TWorkflowActivityEditor::SetDescription(const std::string& text) {
  FDescription = text;
  FModified = true;
}

// A fixed activity keeps its type, and choosing the current type again is not a change. The
// objects are rebuilt first, because the attribute written next depends on the index they settle
// on. Triggers that do not suit the new type vanish from the rows but stay in the workflow until
// CheckTriggerTypes deals with them.
void TWorkflowActivityEditor::SetType(int type) {
  if (FFixed || type < 0 || type > 9 || type == FType) return;
  FType = type;
  BuildObjects();
  // The object the box now shows is the activity's: a box that fell back to "(any)" or to none
  // does not keep the object of the former type behind it.
  SetAttribute(FActivity, "workflowactivityobjectid",
               FObjectIndex >= 0 ? FObjects[static_cast<std::size_t>(FObjectIndex)].Id : std::string());
  BuildTriggers();
  FModified = true;
}

// Lists what an activity of this type can refer to. Documents, attachments and questionnaires for
// type 4 come with an "(any)" entry; type 9 uses questionnaires without it; the other types have
// no objects.
void TWorkflowActivityEditor::BuildObjects() {
  FObjects.clear();
  std::vector<TActivityObjectEntry> entries;
  const auto add = [&](const char* xpath, const char* name, const char* key) {
    // Without a project there is nothing to list, and at most "(any)" remains.
    if (!FProject) return;
    for (const TXMLNode& object : FProject.SelectNodes(xpath)) entries.push_back({object.GetAttribute(name), object.GetAttribute(key)});
  };
  bool any = true;
  switch (FType) {
    case 2: add("qn:eventpackage/qn:documents/qn:document", "name", "eventdocumentid"); break;
    case 3:
      add("qn:eventpackage/qn:attachments/qn:attachment[@isprivate='0' and @ispublished='1']", "filename", "attachmentid");
      break;
    case 4: add("qn:eventpackage/qn:questionnaires/qn:questionnaire", "name", "eventquestionnaireid"); break;
    case 9:
      add("qn:eventpackage/qn:questionnaires/qn:questionnaire", "name", "eventquestionnaireid");
      any = false;
      break;
    default: any = false; break;
  }
  // Sorted before "(any)" is put in front, so that entry stays first. Objects whose names compare
  // equal keep the project's order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TActivityObjectEntry& a, const TActivityObjectEntry& b) { return AnsiCompareText(a.Name, b.Name) < 0; });
  if (any) FObjects.push_back({T(SAnyObject), ""});
  FObjects.insert(FObjects.end(), entries.begin(), entries.end());
  FObjectIndex = -1;
  const std::string current = FActivity.GetAttribute("workflowactivityobjectid");
  // An empty id is not searched for: it means "(any)", which the next step selects as entry 0. For
  // type 9 with no stored object the index stays -1, meaning that nothing is chosen.
  for (std::size_t i = 0; i < FObjects.size(); ++i)
    if (!current.empty() && FObjects[i].Id == current) FObjectIndex = static_cast<int>(i);
  if (FObjectIndex < 0 && any) FObjectIndex = 0;
}

// The object belongs to the activity and its triggers alike, so the id is also written to the
// triggers that have a type, those marked deleted included.
void TWorkflowActivityEditor::SelectObject(int index) {
  if (index < 0 || index >= static_cast<int>(FObjects.size())) return;
  FObjectIndex = index;
  const std::string id = FObjects[static_cast<std::size_t>(index)].Id;
  SetAttribute(FActivity, "workflowactivityobjectid", id);
  for (const TXMLNode& trigger : ActivityTriggers(true))
    if (trigger.HasAttribute("workflowtriggertypeid")) SetAttribute(trigger, "objectid", id);
  FModified = true;
}

// ---- Date / Time -------------------------------------------------------------------------------------

bool TWorkflowActivityEditor::FixedPreliminaryBidsPublished() const {
  // Once the bids of a fixed activity of type 7 are published, its end time must not move.
  // SetStart, EndEditable and CheckTimes all consult this test.
  return FFixed && FActivity.GetAttribute("workflowactivitytypeid") == "7" && FProject &&
         FProject.GetAttribute("havebidspublished") == "1";
}

bool TWorkflowActivityEditor::EndEditable() const {
  // A fixed live event with more than one lot group has no freely chosen end: two groups lock it,
  // one leaves it open.
  const bool liveEventOfLots = FFixed && FActivity.GetAttribute("workflowactivitytypeid") == "8" && FProject &&
                               FProject.SelectNodes("qn:lotgroups/qn:lotgroup").Count() > 1;
  return FTimesEditable && !liveEventOfLots && !FixedPreliminaryBidsPublished();
}

// Equal times still give a formatted duration; the dashes appear only when the start lies after
// the end.
std::string TWorkflowActivityEditor::DurationText() const { return FStart > FEnd ? "---" : FormatDuration(FEnd, FStart); }

// Moves the end along so that the length is kept: 10:00 to 12:00 becomes 14:00 to 16:00 when the
// start is set to 14:00.
void TWorkflowActivityEditor::SetStart(TDateTime local) {
  FStart = local;
  if (!FixedPreliminaryBidsPublished()) FEnd = FStart + FKeptDuration;
  FModified = true;
}

// An end before the start is accepted here and gives a negative kept duration; CheckTimes rejects
// it when the page is left.
void TWorkflowActivityEditor::SetEnd(TDateTime local) {
  FEnd = local;
  FKeptDuration = FEnd - FStart;
  FModified = true;
}

// Makes one row for each other activity of the workflow. The implied states come last, because
// they are worked out from the ticks of the complete list.
void TWorkflowActivityEditor::BuildDependencies() {
  FDependencies.clear();
  const std::string id = ActivityId();
  for (const TXMLNode& other : WorkflowActivities(FWorkflow)) {
    const std::string otherId = other.GetAttribute("workflowactivityid");
    if (otherId == id) continue;
    TActivityDependencyRow row{otherId, other.GetAttribute("name"), LocalCaption(other.GetAttribute("starttime")),
                       LocalCaption(other.GetAttribute("endtime")), TActivityDependencyState::Unchecked};
    // An activity that already depends on this one is locked, since ticking it would close a
    // circle. The lock is tested before the stored prerequisite and takes precedence over it.
    if (!FTimesEditable || DependsOn(FWorkflow, other, FActivity))
      row.State = TActivityDependencyState::Locked;
    else if (FActivity.SelectSingleNode("qn:prerequisites/qn:prerequisite[@prerequisiteactivityid=" +
                                        XPathStringLiteral(otherId) + "]"))
      row.State = TActivityDependencyState::Checked;
    FDependencies.push_back(row);
  }
  SetImplied();
}

// Marks the activities that the ticked ones need themselves, starting afresh on each call. If C is
// ticked, C needs B and B needs A, then B and A become Implied, and unticking C returns both to
// Unchecked. A tick that becomes implied is replaced, so it does not come back when the activity
// that implied it is unticked.
void TWorkflowActivityEditor::SetImplied() {
  for (TActivityDependencyRow& row : FDependencies)
    if (row.State == TActivityDependencyState::Implied) row.State = TActivityDependencyState::Unchecked;
  std::vector<std::string> implied;
  for (const TActivityDependencyRow& row : FDependencies) {
    if (row.State != TActivityDependencyState::Checked) continue;
    const TXMLNode activity = FindActivity(FWorkflow, row.Id);
    if (!activity) continue;
    // Everything this prerequisite needs itself, however deep.
    std::vector<TXMLNode> pending{activity};
    // The list of visited ids lets the walk end even if prerequisites form a circle, and keeps an
    // activity reached by two paths from being expanded twice.
    std::vector<std::string> seen{row.Id};
    while (!pending.empty()) {
      const TXMLNode next = pending.back();
      pending.pop_back();
      for (const TXMLNode& prerequisite : PrerequisiteActivities(FWorkflow, next)) {
        const std::string key = prerequisite.GetAttribute("workflowactivityid");
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        seen.push_back(key);
        implied.push_back(key);
        pending.push_back(prerequisite);
      }
    }
  }
  for (TActivityDependencyRow& row : FDependencies)
    if (row.State != TActivityDependencyState::Locked && std::find(implied.begin(), implied.end(), row.Id) != implied.end())
      row.State = TActivityDependencyState::Implied;
}

// Locked and Implied rows do not react: the former may not be chosen and the latter follow from
// other ticks.
void TWorkflowActivityEditor::ToggleDependency(int index) {
  if (index < 0 || index >= static_cast<int>(FDependencies.size())) return;
  TActivityDependencyRow& row = FDependencies[static_cast<std::size_t>(index)];
  if (row.State == TActivityDependencyState::Unchecked)
    row.State = TActivityDependencyState::Checked;
  else if (row.State == TActivityDependencyState::Checked)
    row.State = TActivityDependencyState::Unchecked;
  else
    return;
  FModified = true;
  SetImplied();
}

// Settles the times in three steps: the end must not precede the start, the start should not
// precede the latest ticked prerequisite's end, and conflicts involving this activity must be
// resolved. False keeps the editor on the page.
bool TWorkflowActivityEditor::CheckTimes() {
  if (FEnd < FStart) throw EWorkflowError(T(SErrorEndTimeBeforeStartTime));
  // This flag skips the prerequisite and conflict steps, but not the test of start against end.
  if (FOpenedByTimes) return true;
  TXMLNode latest;
  for (const TActivityDependencyRow& row : FDependencies) {
    if (row.State != TActivityDependencyState::Checked) continue;
    const TXMLNode activity = FindActivity(FWorkflow, row.Id);
    // The end times are compared as text, which puts them in order of time as long as they share
    // the same ISO form.
    if (activity && (!latest || activity.GetAttribute("endtime") > latest.GetAttribute("endtime"))) latest = activity;
  }
  if (latest) {
    const TDateTime latestEnd = UTCToLocalDateTime(WorkflowDateTime(latest.GetAttribute("endtime")));
    if (FStart < latestEnd) {
      // The start would move to the prerequisite's end while the published end stays, leaving the
      // end before the start, so no offer is made.
      if (FEnd < latestEnd && FixedPreliminaryBidsPublished()) throw EWorkflowError(T(SErrorCannotAdjustPreBidTime));
      const TModalResult answer = Prompt().MessageDlg(
          Format(T(SPromptChangeStartTime), {latest.GetAttribute("name"), DateTimeToStr(latestEnd)}),
          TMsgDlgType::mtConfirmation, TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel});
      if (answer == mrCancel) return false;
      // Yes moves the activity and keeps its length: 9:00 to 11:00 with a prerequisite ending at
      // 10:00 becomes 10:00 to 12:00. If the end is held by published bids the activity gets
      // shorter. No leaves the times alone and goes on to the conflict check.
      if (answer == mrYes) {
        const TDateTime duration = FEnd - FStart;
        FStart = latestEnd;
        if (!FixedPreliminaryBidsPublished()) FEnd = latestEnd + duration;
        FKeptDuration = FEnd - FStart;
        FModified = true;
      }
    }
  }
  // The check needs the workflow with the pending edits in it, and works on a separate copy so
  // that the computed view data does not end up in FWorkflow.
  const TXMLNode copy = LoadWorkflowXML(WorkflowXml());
  ComputeViewData(copy, FProject, FCatalogue, FNow);
  // Conflicts between other activities are not this edit's to resolve.
  if (!FlagScheduleConflicts(copy) || !HasConflictsOfActivity(copy, ActivityId())) return true;
  // A refusal, a missing dialog and a cancelled dialog all end the same way, with the times
  // unaccepted and nothing replaced.
  if (!Ask(Prompt(), T(SPromptConflicts), TMsgDlgType::mtConfirmation)) return false;
  if (!FDialogs.ResolveConflicts) return false;
  const std::optional<std::string> adjusted = FDialogs.ResolveConflicts(copy.Xml());
  if (!adjusted) return false;
  const TXMLNode workflow = LoadWorkflowXML(*adjusted);
  const TXMLNode mine = FindActivity(workflow, ActivityId());
  if (!mine) return false;
  // The dialog may have moved other activities too, so the whole workflow is taken over.
  // WorkflowXml had put the pending edits of the mask's pages into the text handed to the dialog.
  // The activity is held as a separate copy again, and the fields must be refilled to match it.
  FWorkflow = workflow;
  FActivity = CopyWorkflowElement(mine);
  FillFromActivity();
  FTimesAdjusted = true;
  FModified = true;
  return true;
}

// ---- Status levels ---------------------------------------------------------------------------------

std::vector<TXMLNode> TWorkflowActivityEditor::StatusElements() const {
  // These are the elements of the activity itself, so setting an attribute on one edits the
  // activity. BuildStatuses walks them in the same order, which is why a row number fits both this
  // list and FStatuses.
  const TXMLNodeList list = FActivity.SelectNodes("qn:statuses/qn:status");
  return list.Nodes();
}

// The order of the elements decides, and sortorder is renumbered from 0 to match. After the first
// of three statuses is deleted, the remaining 1 and 2 become 0 and 1.
void TWorkflowActivityEditor::BuildStatuses() {
  FStatuses.clear();
  int position = 0;
  for (const TXMLNode& status : StatusElements()) {
    status.SetAttribute("sortorder", IntToStr(position++));
    const std::string level = status.GetAttribute("workflowactivitystatuslevelid");
    FStatuses.push_back({status.GetAttribute("workflowactivitystatusid"), status.GetAttribute("name"),
                         T(level == "1" ? SIncomplete : SComplete), StatusColor(status),
                         status.GetAttribute("isdefault") == "1"});
  }
}

void TWorkflowActivityEditor::SetAllowAttendeeStatusChange(bool value) {
  FAllowStatusChange = value;
  FModified = true;
}

// Asks until the name is acceptable or the user cancels. The comparison ignores case, so "done"
// clashes with "Done". The status being renamed is passed as the exception and may keep its own
// name; a new status passes an empty node.
bool TWorkflowActivityEditor::AskStatusName(std::string& name, const TXMLNode& except) {
  for (;;) {
    if (!Prompt().InputQuery(T(SCaptionStatusLevel), T(SPromptStatusLevel), name)) return false;
    const char* error = nullptr;
    if (name.empty()) error = SErrorNoStatusLevel;
    for (const TXMLNode& status : StatusElements())
      if (!error && !status.IsSameNode(except) && AnsiSameText(status.GetAttribute("name"), name)) error = SErrorStatusNameExists;
    if (!error) return true;
    Prompt().MessageDlg(T(error), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
}

// The new status goes to the end, with level 1 and not as the default; BuildStatuses gives it its
// sort order. Returns its row, or -1 if the user cancelled.
int TWorkflowActivityEditor::NewStatus() {
  std::string name;
  if (!AskStatusName(name, {})) return -1;
  const TXMLNode status = AppendElement(SelectOrCreateNode(FActivity, "qn:statuses", WorkflowNamespaceURI), "qn:status");
  status.SetAttribute("workflowactivitystatusid", NewGuidString());
  status.SetAttribute("workflowactivityid", ActivityId());
  status.SetAttribute("name", name);
  status.SetAttribute("isdefault", "0");
  status.SetAttribute("workflowactivitystatuslevelid", "1");
  BuildStatuses();
  FModified = true;
  return static_cast<int>(FStatuses.size()) - 1;
}

bool TWorkflowActivityEditor::EditStatus(int row) {
  const std::vector<TXMLNode> statuses = StatusElements();
  if (row < 0 || row >= static_cast<int>(statuses.size())) return false;
  const TXMLNode status = statuses[static_cast<std::size_t>(row)];
  std::string name = status.GetAttribute("name");
  if (!AskStatusName(name, status)) return false;
  status.SetAttribute("name", name);
  BuildStatuses();
  FModified = true;
  return true;
}

// Level 0 is stored as it is and another value as 1. Rows out of range are passed over.
void TWorkflowActivityEditor::SetStatusLevel(const std::vector<int>& rows, int level) {
  const std::vector<TXMLNode> statuses = StatusElements();
  for (int row : rows)
    if (row >= 0 && row < static_cast<int>(statuses.size()))
      statuses[static_cast<std::size_t>(row)].SetAttribute("workflowactivitystatuslevelid", level == 0 ? "0" : "1");
  BuildStatuses();
  FModified = true;
}

void TWorkflowActivityEditor::SetStatusColor(const std::vector<int>& rows, const std::string& rrggbb) {
  const std::vector<TXMLNode> statuses = StatusElements();
  for (int row : rows)
    if (row >= 0 && row < static_cast<int>(statuses.size()))
      statuses[static_cast<std::size_t>(row)].SetAttribute("color", UpperCase(rrggbb));
  BuildStatuses();
  FModified = true;
}

// Setting a default takes the mark from the others, so one status at most has it. Toggling the
// current default leaves none, and StatusEntries then offers "(no status)".
void TWorkflowActivityEditor::ToggleDefault(int row) {
  const std::vector<TXMLNode> statuses = StatusElements();
  if (row < 0 || row >= static_cast<int>(statuses.size())) return;
  const TXMLNode status = statuses[static_cast<std::size_t>(row)];
  if (status.GetAttribute("isdefault") == "1") {
    status.SetAttribute("isdefault", "0");
  } else {
    for (const TXMLNode& other : statuses)
      if (other.GetAttribute("isdefault") == "1") other.SetAttribute("isdefault", "0");
    status.SetAttribute("isdefault", "1");
  }
  BuildStatuses();
  FModified = true;
}

void TWorkflowActivityEditor::DeleteStatuses(const std::vector<int>& rows) {
  if (rows.empty() || !Ask(Prompt(), T(SPromptDeleteStatus), TMsgDlgType::mtConfirmation)) return;
  // The elements are collected before the first one is detached, so the row numbers keep their
  // meaning throughout the loop.
  const std::vector<TXMLNode> statuses = StatusElements();
  std::vector<int> ordered = rows;
  std::sort(ordered.begin(), ordered.end());
  const bool anyStatus = static_cast<bool>(FActivity.SelectSingleNode("qn:attendeestatuses/qn:attendeestatus[@workflowactivitystatusid]"));
  for (int row : ordered) {
    if (row < 0 || row >= static_cast<int>(statuses.size())) continue;
    const TXMLNode status = statuses[static_cast<std::size_t>(row)];
    const std::string id = status.GetAttribute("workflowactivitystatusid");
    const char* warning = nullptr;
    // The stronger warning is for a status that an attendee of this activity has. If attendees
    // merely have some status set, the milder one is shown, and with no status set there is no
    // second question.
    if (FActivity.SelectSingleNode("qn:attendeestatuses/qn:attendeestatus[@workflowactivitystatusid=" + XPathStringLiteral(id) + "]"))
      warning = SPromptAttendeeHasStatus;
    else if (anyStatus)
      warning = SPromptAttendeesMayHaveStatus;
    // A refusal ends the loop but does not undo it: for rows 0, 1 and 2 with a refusal at 1, row 0
    // is gone while 1 and 2 stay.
    if (warning && !Ask(Prompt(), Format(T(warning), {status.GetAttribute("name")}), TMsgDlgType::mtWarning)) break;
    status.Detach();
  }
  BuildStatuses();
  FModified = true;
}

// Returns the row where the status now stands, which is the old row if the target lies outside the
// list.
int TWorkflowActivityEditor::MoveStatus(int row, int delta) {
  const std::vector<TXMLNode> statuses = StatusElements();
  const int target = row + delta;
  if (row < 0 || row >= static_cast<int>(statuses.size()) || target < 0 || target >= static_cast<int>(statuses.size()))
    return row;
  const TXMLNode status = statuses[static_cast<std::size_t>(row)];
  const TXMLNode parent = status.ParentNode();
  const TXMLNode other = statuses[static_cast<std::size_t>(target)];
  status.Detach();
  // Moving up inserts before the target, moving down behind it. Moving A down by one in A, B, C
  // detaches A and inserts it before C, giving B, A, C. Behind the last element there is no next
  // sibling, and the status goes to the end.
  parent.InsertBefore(status, delta < 0 ? other : other.NextSibling());
  BuildStatuses();
  FModified = true;
  return target;
}

// ---- Attendees -------------------------------------------------------------------------------------

void TWorkflowActivityEditor::BuildAttendees() {
  // Builds the rows from the project's attendees and the activity's groups, invitations and
  // statuses. It must be run again after a change to one of these, and it ends by applying the
  // current sort.
  FAttendees.clear();
  const std::vector<TXMLNode> statuses = StatusElements();
  const TXMLNode defaultStatus = FActivity.SelectSingleNode("qn:statuses/qn:status[@isdefault='1']");
  for (const TXMLNode& attendee : ProjectAttendees(FProject)) {
    TActivityAttendeeRow row;
    row.Id = attendee.GetAttribute("eventattendeeid");
    row.Name = Format("%s, %s", {attendee.GetAttribute("lastname"), attendee.GetAttribute("firstname")});
    row.Company = attendee.GetAttribute("companyname");
    row.Email = attendee.GetAttribute("email");
    row.Enabled = attendee.GetAttribute("isenabled") == "1";
    row.RoleId = GetNodeText(attendee, "qn:permissions/@permissionroleid");
    for (const TActivityRoleEntry& role : FRoles)
      if (!row.RoleId.empty() && role.Id == row.RoleId) {
        row.Access = role.Name;
        row.UserType = role.UserType;
        row.RoleSortOrder = role.SortOrder;
      }
    if (!row.Enabled) row.Access = Format(T(SFormatDisabled), {row.Access});
    // Membership of a ticked group outranks a personal invitation, so an attendee with both shows
    // as Included.
    if (IsAttendeeInGroups(FActivity, attendee))
      row.State = TActivityAttendeeState::Included;
    else if (FActivity.SelectSingleNode("qn:attendees/qn:attendee[@eventattendeeid=" + XPathStringLiteral(row.Id) + "]"))
      row.State = TActivityAttendeeState::Invited;
    TXMLNode shown;
    if (row.State != TActivityAttendeeState::NotInvited) {
      const std::string statusId =
          GetNodeText(FActivity, "qn:attendeestatuses/qn:attendeestatus[@eventattendeeid=" + XPathStringLiteral(row.Id) +
                                     "]/@workflowactivitystatusid");
      for (const TXMLNode& status : statuses)
        if (!statusId.empty() && status.GetAttribute("workflowactivitystatusid") == statusId) shown = status;
      // An attendee without a status, or with one that no longer exists, is shown with the
      // default. This affects the row only; nothing is written to the activity.
      if (!shown) shown = defaultStatus;
    }
    if (shown) {
      row.StatusName = shown.GetAttribute("name");
      row.StatusColor = StatusColor(shown);
      row.StatusId = shown.GetAttribute("workflowactivitystatusid");
      row.StatusSortOrder = StrToIntDef(shown.GetAttribute("sortorder"), 0);
    } else {
      // Puts rows without a status behind the others in ascending order: two statuses have orders
      // 0 and 1, and such a row gets 3.
      row.StatusSortOrder = static_cast<int>(statuses.size()) + 1;
    }
    FAttendees.push_back(row);
  }
  SortRows();
}

// Adds or removes a personal invitation. An Included attendee comes from a group and is not
// altered here; that takes ToggleGroup.
void TWorkflowActivityEditor::ToggleAttendee(int index) {
  if (index < 0 || index >= static_cast<int>(FAttendees.size())) return;
  if (FFixed && FType == 4) throw EWorkflowError(T(SErrorCannotToggleQuestionnaireActivity));
  // This refers into FAttendees, which BuildAttendees clears, so it must not be used after that
  // call.
  const TActivityAttendeeRow& row = FAttendees[static_cast<std::size_t>(index)];
  if (row.State == TActivityAttendeeState::NotInvited) {
    const TXMLNode invited = AppendElement(SelectOrCreateNode(FActivity, "qn:attendees", WorkflowNamespaceURI), "qn:attendee");
    invited.SetAttribute("eventattendeeid", row.Id);
  } else if (row.State == TActivityAttendeeState::Invited) {
    RemoveNodes(FActivity, "qn:attendees/qn:attendee[@eventattendeeid=" + XPathStringLiteral(row.Id) + "]");
  }
  BuildAttendees();
  FModified = true;
}

void TWorkflowActivityEditor::ToggleGroup(int index) {
  if (index < 0 || index >= static_cast<int>(FGroups.size()) || !GroupsEnabled()) return;
  FGroups[static_cast<std::size_t>(index)].Checked = !FGroups[static_cast<std::size_t>(index)].Checked;
  // Bars enclose each key, so two ticked groups give "|isowner=1|isenabled=0|"; with none ticked
  // the text is empty.
  std::string groups;
  for (const TActivityGroupRow& group : FGroups)
    if (group.Checked) groups += group.Key + "|";
  SetAttribute(FActivity, "attendeegroupsstring", groups.empty() ? std::string() : "|" + groups);
  BuildAttendees();
  FModified = true;
}

void TWorkflowActivityEditor::SortAttendees(int column) {
  if (column == FSortColumn)
    FSortAscending = !FSortAscending;
  else {
    FSortColumn = column;
    FSortAscending = true;
  }
  SortRows();
}

void TWorkflowActivityEditor::SortRows() {
  // Equal keys keep their order ascending and turn it round descending.
  std::vector<std::pair<TActivityAttendeeRow, int>> rows;
  // The present position serves as the last key, because std::sort does not keep equal rows in
  // order by itself. Sorting by name and then by company therefore leaves the names in order
  // within a company.
  for (std::size_t i = 0; i < FAttendees.size(); ++i) rows.emplace_back(FAttendees[i], static_cast<int>(i));
  const int column = FSortColumn;
  const auto compare = [column](const std::pair<TActivityAttendeeRow, int>& a, const std::pair<TActivityAttendeeRow, int>& b) {
    int order = 0;
    switch (column) {
      case 1: order = AnsiCompareText(a.first.Company, b.first.Company); break;
      case 2:
        // Roles are ordered by user type first and by the role's own sort order within it.
        order = a.first.UserType != b.first.UserType ? (a.first.UserType < b.first.UserType ? -1 : 1)
                : a.first.RoleSortOrder != b.first.RoleSortOrder ? (a.first.RoleSortOrder < b.first.RoleSortOrder ? -1 : 1)
                                                                 : 0;
        break;
      case 3:
        order = a.first.StatusSortOrder == b.first.StatusSortOrder ? 0 : (a.first.StatusSortOrder < b.first.StatusSortOrder ? -1 : 1);
        break;
      default: order = AnsiCompareText(a.first.Name, b.first.Name); break;
    }
    return order != 0 ? order < 0 : a.second < b.second;
  };
  std::sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) { return FSortAscending ? compare(a, b) : compare(b, a); });
  FAttendees.clear();
  for (auto& [row, index] : rows) FAttendees.push_back(std::move(row));
}

std::vector<TActivityStatusEntry> TWorkflowActivityEditor::StatusEntries() const {
  std::vector<TActivityStatusEntry> entries;
  // "(no status)" is offered only when there is no default, since an attendee without a status
  // would otherwise be shown with the default one.
  if (!FActivity.SelectSingleNode("qn:statuses/qn:status[@isdefault='1']")) entries.push_back({"", T(SCaptionNoStatus), ""});
  for (const TActivityStatusRow& status : FStatuses) entries.push_back({status.Id, status.Name, status.Color});
  return entries;
}

// One invalid or uninvited row in the selection is enough to refuse the whole selection.
bool TWorkflowActivityEditor::CanEditAttendees(const std::vector<int>& rows) const {
  if (rows.empty()) return false;
  for (int row : rows)
    if (row < 0 || row >= static_cast<int>(FAttendees.size()) ||
        FAttendees[static_cast<std::size_t>(row)].State == TActivityAttendeeState::NotInvited)
      return false;
  return true;
}

void TWorkflowActivityEditor::SetAttendeeStatus(const std::vector<int>& rows, const std::string& statusId) {
  const TXMLNode statuses = SelectOrCreateNode(FActivity, "qn:attendeestatuses", WorkflowNamespaceURI);
  // The row numbers refer to the present sorting, so the list is rebuilt only after the loop.
  for (int row : rows) {
    if (row < 0 || row >= static_cast<int>(FAttendees.size())) continue;
    const std::string attendee = FAttendees[static_cast<std::size_t>(row)].Id;
    const std::string literal = XPathStringLiteral(attendee);
    TXMLNode status = statuses.SelectSingleNode("qn:attendeestatus[@eventattendeeid=" + literal + "]");
    if (!status) {
      // An attendee has one status element: the placeholder gives way.
      RemoveNodes(statuses, "qn:nonattendeestatus[@eventattendeeid=" + literal + "]");
      status = AppendElement(statuses, "qn:attendeestatus");
      status.SetAttribute("workflowactivityid", ActivityId());
      status.SetAttribute("eventattendeeid", attendee);
    }
    SetAttribute(status, "workflowactivitystatusid", statusId);
    // FNow is the UTC time handed to Load, not the moment of the click.
    status.SetAttribute("statusdatetime", DateTimeToISO(FNow));
    status.SetAttribute("modified", "true");
  }
  BuildAttendees();
  FModified = true;
}

bool TWorkflowActivityEditor::EditAttendeeStatus(int row) {
  if (row < 0 || row >= static_cast<int>(FAttendees.size()) || !FDialogs.EditAttendeeStatus) return false;
  const std::string attendee = FAttendees[static_cast<std::size_t>(row)].Id;
  const std::string literal = XPathStringLiteral(attendee);
  const TXMLNode old = FActivity.SelectSingleNode("qn:attendeestatuses/qn:attendeestatus[@eventattendeeid=" + literal + "]");
  // The dialog works on text, so cancelling it leaves the activity untouched. An attendee without
  // a status element gets a fresh one carrying just the two ids.
  std::string text = old ? old.Xml() : std::string();
  if (!old) {
    const TXMLNode fresh = NewElement("qn:attendeestatus");
    fresh.SetAttribute("workflowactivityid", ActivityId());
    fresh.SetAttribute("eventattendeeid", attendee);
    text = fresh.Xml();
  }
  const std::optional<std::string> edited = FDialogs.EditAttendeeStatus(text, FProject, FActivity);
  if (!edited) return false;
  const TXMLNode answer = LoadWorkflowXML(*edited);
  const TXMLNode statuses = SelectOrCreateNode(FActivity, "qn:attendeestatuses", WorkflowNamespaceURI);
  // The wildcard removes the old status as well as a placeholder for the attendee, so that the
  // answer becomes the one element for this person.
  RemoveNodes(statuses, "*[@eventattendeeid=" + literal + "]");
  const TXMLNode placed = AppendNodeCopy(answer, statuses);
  placed.SetAttribute("modified", "true");
  BuildAttendees();
  FModified = true;
  return true;
}

TXMLNode TWorkflowActivityEditor::AttendeesEmail(const std::vector<int>& rows) const {
  const TXMLNode email = NewEmailXML(0, "", "", "");
  for (int row : rows)
    if (row >= 0 && row < static_cast<int>(FAttendees.size()))
      AddEmailRecipient(email, 2, FAttendees[static_cast<std::size_t>(row)].Id, FAttendees[static_cast<std::size_t>(row)].Email);
  return email;
}

// A ticked group is enough even if nobody belongs to it at present. With neither a group nor an
// invitation the user may still go on by confirming.
bool TWorkflowActivityEditor::CheckAttendees() {
  for (const TActivityGroupRow& group : FGroups)
    if (group.Checked) return true;
  if (FActivity.SelectSingleNode("qn:attendees/qn:attendee")) return true;
  return Ask(Prompt(), T(SPromptValidateActivityAttendees), TMsgDlgType::mtConfirmation);
}

// ---- Triggers ----------------------------------------------------------------------------------------

std::vector<TXMLNode> TWorkflowActivityEditor::ActivityTriggers(bool withDeleted) const {
  // Deleted triggers stay in the workflow with a mark, so the caller says whether it wants them.
  // The nodes are those of FWorkflow, and a change to one reaches it directly.
  std::vector<TXMLNode> found;
  const std::string id = ActivityId();
  for (const TXMLNode& trigger : FWorkflow.SelectNodes("qn:triggers/qn:trigger[@workflowactivityid=" + XPathStringLiteral(id) + "]"))
    if (withDeleted || !IsDeleted(trigger)) found.push_back(trigger);
  return found;
}

// Gives one row per trigger, grouped by trigger type, and a "(none)" row with an empty id for a
// type without triggers. A type with two triggers thus takes two rows. Without a catalogue the
// list stays empty.
void TWorkflowActivityEditor::BuildTriggers() {
  FTriggers.clear();
  if (!FCatalogue) return;
  const std::string type = IntToStr(FType);
  const std::vector<TXMLNode> triggers = ActivityTriggers(false);
  for (const TXMLNode& triggerType : FCatalogue.SelectNodes("qn:workflowtriggertype")) {
    const std::string applies = triggerType.GetAttribute("workflowactivitytypeid");
    // A trigger type that names no activity type suits every activity.
    if (!applies.empty() && applies != type) continue;
    const std::string typeId = triggerType.GetAttribute("workflowtriggertypeid");
    const std::string name = triggerType.GetAttribute("name");
    bool any = false;
    for (const TXMLNode& trigger : triggers) {
      if (trigger.GetAttribute("workflowtriggertypeid") != typeId) continue;
      const std::string execution = trigger.GetAttribute("workflowtriggerexecutiontypeid");
      FTriggers.push_back({trigger.GetAttribute("workflowtriggerid"), typeId, name,
                           execution == "0" ? T(SChangeStatus) : execution == "1" ? T(SSendEmail) : std::string()});
      any = true;
    }
    if (!any) FTriggers.push_back({"", typeId, name, T(SNoTriggerForEvent)});
  }
}

// A filled row edits its trigger, a "(none)" row creates one of that row's type, and a negative
// row creates one with the type still open.
bool TWorkflowActivityEditor::EditTrigger(int row) {
  if (!FDialogs.EditTrigger) return false;
  if (row >= static_cast<int>(FTriggers.size())) return false;
  const std::string objectId = FObjectIndex >= 0 ? FObjects[static_cast<std::size_t>(FObjectIndex)].Id : std::string();
  TXMLNode trigger;
  if (row >= 0 && !FTriggers[static_cast<std::size_t>(row)].TriggerId.empty())
    trigger = FindTrigger(FWorkflow, FTriggers[static_cast<std::size_t>(row)].TriggerId);
  const bool isNew = !trigger;
  if (isNew) {
    trigger = NewElement("qn:trigger");
    trigger.SetAttribute("workflowactivityid", ActivityId());
    SetAttribute(trigger, "workflowtriggertypeid", row >= 0 ? FTriggers[static_cast<std::size_t>(row)].TypeId : std::string());
  }
  SetAttribute(trigger, "objectid", objectId);
  // The dialog receives the workflow and the activity as they would be saved now, parsed anew from
  // text, so it sees pending edits but cannot alter the held trees.
  const std::optional<std::string> edited = FDialogs.EditTrigger(FProject, LoadWorkflowXML(WorkflowXml()),
                                                                 LoadWorkflowXML(ActivityXml()), FCatalogue, trigger.Xml(), isNew);
  if (!edited) return false;
  const TXMLNode answer = LoadWorkflowXML(*edited);
  const TXMLNode placed = isNew ? AppendNodeCopy(answer, SelectOrCreateNode(FWorkflow, "qn:triggers", WorkflowNamespaceURI))
                                : ReplaceNode(trigger, answer);
  // Set after the answer is in place, so the trigger belongs to this activity whatever the dialog
  // returned.
  placed.SetAttribute("workflowactivityid", ActivityId());
  placed.SetAttribute("modified", "true");
  BuildTriggers();
  FModified = true;
  return true;
}

// Collects the triggers first and changes nothing until the user confirms. A "(none)" row among
// the chosen ones calls off the whole deletion.
void TWorkflowActivityEditor::DeleteTriggers(const std::vector<int>& rows) {
  std::vector<TXMLNode> chosen;
  for (int row : rows) {
    if (row < 0 || row >= static_cast<int>(FTriggers.size())) continue;
    const std::string id = FTriggers[static_cast<std::size_t>(row)].TriggerId;
    if (id.empty()) return;  // a "(none)" row has nothing to delete
    if (const TXMLNode trigger = FindTrigger(FWorkflow, id)) chosen.push_back(trigger);
  }
  if (chosen.empty() || !Ask(Prompt(), T(SPromptDeleteTriggers), TMsgDlgType::mtConfirmation)) return;
  // The triggers are marked and not removed, so the saved workflow still tells which ones are to
  // go.
  for (const TXMLNode& trigger : chosen) trigger.SetAttribute("deleted", "true");
  BuildTriggers();
  FModified = true;
}

// Looks for triggers whose type is meant for another activity type: one for type 4 is unsuitable
// once the activity has type 2. A trigger with an unknown type, or a type without a restriction,
// passes. Refusing the question returns false and keeps the editor on the page.
bool TWorkflowActivityEditor::CheckTriggerTypes() {
  const std::string type = IntToStr(FType);
  std::vector<TXMLNode> invalid;
  for (const TXMLNode& trigger : ActivityTriggers(true)) {
    const TXMLNode triggerType = FCatalogue ? FindTriggerType(FCatalogue, trigger.GetAttribute("workflowtriggertypeid")) : TXMLNode();
    const std::string applies = triggerType ? triggerType.GetAttribute("workflowactivitytypeid") : std::string();
    if (!applies.empty() && applies != type) invalid.push_back(trigger);
  }
  if (invalid.empty()) return true;
  if (!Ask(Prompt(), T(SPromptInvalidTriggerTypes), TMsgDlgType::mtWarning)) return false;
  for (const TXMLNode& trigger : invalid) trigger.SetAttribute("deleted", "true");
  BuildTriggers();
  FModified = true;
  return true;
}

// ---- Result --------------------------------------------------------------------------------------------

std::string TWorkflowActivityEditor::ActivityXml() const {
  // Starts from a copy, so FActivity keeps its state and the method can be called in the middle of
  // editing, as CheckTimes does. Each page in the mask writes its part and its own modified mark;
  // the fields of other pages stay as loaded.
  const TXMLNode activity = CopyWorkflowElement(FActivity);
  SetAttribute(activity, "internaleventid", FProject ? FProject.GetAttribute("internaleventid") : std::string());
  activity.SetAttribute("modified", "true");
  if (InMask(aepGeneral)) {
    activity.SetAttribute("modifiedgeneralinformation", "true");
    SetAttribute(activity, "name", FName);
    SetAttribute(activity, "description", TextToBrText(FDescription));
    activity.SetAttribute("workflowactivitytypeid", IntToStr(FType));
  }
  if (InMask(aepDateTime)) {
    activity.SetAttribute("modifieddatetime", "true");
    // The fields hold local time and the XML holds UTC, the reverse of the conversion in
    // FillFromActivity.
    activity.SetAttribute("starttime", DateTimeToISO(LocalToUTCDateTime(FStart)));
    activity.SetAttribute("endtime", DateTimeToISO(LocalToUTCDateTime(FEnd)));
    // The list is written anew from the ticked rows. Implied ones are left out, because they
    // already follow from the prerequisites of the ticked activities.
    RemoveNodes(activity, "qn:prerequisites");
    const TXMLNode prerequisites = AppendElement(activity, "qn:prerequisites");
    for (const TActivityDependencyRow& row : FDependencies)
      if (row.State == TActivityDependencyState::Checked)
        AppendElement(prerequisites, "qn:prerequisite").SetAttribute("prerequisiteactivityid", row.Id);
  }
  // The statuses themselves were edited in FActivity and are part of the copy already; only the
  // mark and the permission are missing.
  if (InMask(aepStatuses)) {
    activity.SetAttribute("modifiedstatuses", "true");
    activity.SetAttribute("allowattendeestatuschange", FAllowStatusChange ? "1" : "0");
  }
  if (InMask(aepAttendees)) {
    activity.SetAttribute("modifiedattendees", "true");
    // A personal invitation is dropped from the result when a group covers the attendee. FActivity
    // still has it, so unticking the group in the editor shows the attendee as Invited again.
    for (const TXMLNode& attendee : ProjectAttendees(FProject))
      if (IsAttendeeInGroups(activity, attendee))
        RemoveNodes(activity, "qn:attendees/qn:attendee[@eventattendeeid=" +
                                  XPathStringLiteral(attendee.GetAttribute("eventattendeeid")) + "]");
  }
  if (InMask(aepTriggers)) {
    activity.SetAttribute("modifiedtriggers", "true");
    const std::string objectId = FObjectIndex >= 0 ? FObjects[static_cast<std::size_t>(FObjectIndex)].Id : std::string();
    for (const TXMLNode& trigger : ActivityTriggers(true)) SetAttribute(trigger, "objectid", objectId);
  }
  return activity.Xml();
}

// Puts the current activity into a copy of the workflow, in place of the one with the same id. A
// new activity is not found there and is appended.
std::string TWorkflowActivityEditor::WorkflowXml() const {
  const TXMLNode workflow = CopyWorkflowElement(FWorkflow);
  const TXMLNode activity = LoadWorkflowXML(ActivityXml());
  if (const TXMLNode old = FindActivity(workflow, ActivityId()))
    ReplaceNode(old, activity);
  else
    AppendNodeCopy(activity, workflow);
  return workflow.Xml();
}
