/*
 * Builds the list of statuses an activity offers, holds a user's edits to one attendee's status
 * until they are read back as XML, and fits an answer into the project's workflow. Both editors
 * work alike: Load parses the text into an element of their own, the setters change plain fields
 * and raise FModified, and StatusXml writes the fields into that element. For an answer link,
 * PrepareActivityResponse runs first, its StatusXml feeds an editor, and PlaceActivityResponse
 * takes the same response record together with the service's reply.
 */
#include "client/workflow/UnitWorkflowAttendeeStatus.h"

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/workflow/UnitWorkflowDocument.h"

// An empty identifier skips the search and goes straight to the default. With Ids "", "7", "9" and
// no default, "9" gives 2, while "" and an unknown "5" both give 0, the entry without status. With
// a default at entry 1, "" and "5" give 1.
int TActivityStatusChoices::IndexOf(const std::string& id) const {
  if (!id.empty())
    for (std::size_t i = 0; i < Ids.size(); ++i)
      if (Ids[i] == id) return static_cast<int>(i);
  if (DefaultIndex >= 0) return DefaultIndex;
  return Names.empty() ? -1 : 0;
}

// An empty activity still yields one entry, the caption with an empty identifier.
TActivityStatusChoices ActivityStatusChoices(const TXMLNode& activity, const std::string& noStatusCaption) {
  TActivityStatusChoices choices;
  const std::vector<TXMLNode> statuses = activity ? ListedElements(activity, "qn:statuses/qn:status") : std::vector<TXMLNode>();
  // Whether a default exists must be known before the first entry is added, because the extra
  // entry in front shifts all later indexes by one.
  bool hasDefault = false;
  for (const TXMLNode& status : statuses) hasDefault = hasDefault || status.GetAttribute("isdefault") == "1";
  if (!hasDefault) {
    choices.Names.push_back(noStatusCaption);
    // The empty identifier keeps Ids as long as Names; both are read with the same index.
    choices.Ids.emplace_back();
  }
  for (const TXMLNode& status : statuses) {
    // The first default wins if several are flagged. The size before the push is the index this
    // status is about to get.
    if (choices.DefaultIndex < 0 && status.GetAttribute("isdefault") == "1")
      choices.DefaultIndex = static_cast<int>(choices.Names.size());
    choices.Names.push_back(status.GetAttribute("name"));
    choices.Ids.push_back(status.GetAttribute("workflowactivitystatusid"));
  }
  return choices;
}

namespace {

// An index outside the list, such as -1, gives an empty identifier, the same value as the entry
// without status.
std::string ChosenId(const TActivityStatusChoices& choices, int index) {
  return index >= 0 && index < static_cast<int>(choices.Ids.size()) ? choices.Ids[static_cast<std::size_t>(index)]
                                                                    : std::string();
}

}  // namespace

// ---- Attendee Status ---------------------------------------------------------------------------------

void TWorkflowAttendeeStatusEditor::Load(const std::string& statusXml, const TXMLNode& project, const TXMLNode& activity,
                                         const std::string& noStatusCaption, TDateTime nowLocal) {
  // Text with another root element raises here, before any field has changed.
  FStatus = ReadWorkflowElement(statusXml, "qn:attendeestatus");
  FProject = project;
  FActivity = activity;
  FChoices = ActivityStatusChoices(activity, noStatusCaption);
  // An identifier the activity no longer lists falls back as in IndexOf, and StatusXml would then
  // write the fallback's identifier.
  FStatusIndex = FChoices.IndexOf(FStatus.GetAttribute("workflowactivitystatusid"));
  const std::string time = FStatus.GetAttribute("statusdatetime");
  // The element stores UTC while FTime is local; StatusXml converts back.
  FTime = time.empty() ? nowLocal : UTCToLocalDateTime(WorkflowDateTime(time));
  FNotes = BrTextToText(FStatus.GetAttribute("notes"));
  FModified = false;
  FTimeTouched = false;
}

std::string TWorkflowAttendeeStatusEditor::ActivityName() const { return FActivity ? FActivity.GetAttribute("name") : std::string(); }

std::string TWorkflowAttendeeStatusEditor::AttendeeName() const {
  const TXMLNode attendee = FindProjectAttendee(FProject, FStatus.GetAttribute("eventattendeeid"));
  return attendee ? GetUserDisplayName(attendee) : std::string();
}

void TWorkflowAttendeeStatusEditor::SelectStatus(int index, TDateTime nowLocal) {
  // An index outside the list changes nothing and does not count as a modification.
  if (index < 0 || index >= static_cast<int>(FChoices.Names.size())) return;
  FStatusIndex = index;
  // FTimeTouched stays false here, so a second choice moves the time again; only SetStatusTime
  // stops that.
  if (!FTimeTouched) FTime = nowLocal;
  FModified = true;
}

void TWorkflowAttendeeStatusEditor::SetStatusTime(TDateTime local) {
  FTime = local;
  FTimeTouched = true;
  FModified = true;
}

void TWorkflowAttendeeStatusEditor::SetNotes(const std::string& text) {
  FNotes = text;
  FModified = true;
}

// Although const, this writes into the element behind FStatus. Attributes not named here go out as
// they were loaded.
std::string TWorkflowAttendeeStatusEditor::StatusXml() const {
  SetAttribute(FStatus, "workflowactivitystatusid", ChosenId(FChoices, FStatusIndex));
  FStatus.SetAttribute("statusdatetime", DateTimeToISO(LocalToUTCDateTime(FTime)));
  SetAttribute(FStatus, "notes", TextToBrText(FNotes));
  return FStatus.Xml();
}

// ---- Activity Status ---------------------------------------------------------------------------------

void TWorkflowActivityResponseEditor::Load(const TXMLNode& project, const TXMLNode& workflow, const std::string& statusXml,
                                           const std::string& noStatusCaption, const std::string& noActivityText) {
  FProject = project;
  FStatus = ReadWorkflowElement(statusXml, "qn:attendeestatus");
  FActivity = workflow ? FindActivity(workflow, FStatus.GetAttribute("workflowactivityid")) : TXMLNode();
  // ActivityName reads FActivity without a test of its own and relies on Load having got past this
  // line.
  if (!FActivity) throw EWorkflowError(noActivityText);
  FChoices = ActivityStatusChoices(FActivity, noStatusCaption);
  FStatusIndex = FChoices.IndexOf(FStatus.GetAttribute("workflowactivitystatusid"));
  FComment = BrTextToText(FStatus.GetAttribute("notes"));
  FModified = false;
}

std::string TWorkflowActivityResponseEditor::ActivityName() const { return FActivity.GetAttribute("name"); }

void TWorkflowActivityResponseEditor::SelectStatus(int index) {
  if (index < 0 || index >= static_cast<int>(FChoices.Names.size())) return;
  FStatusIndex = index;
  FModified = true;
}

void TWorkflowActivityResponseEditor::SetComment(const std::string& text) {
  FComment = text;
  FModified = true;
}

std::string TWorkflowActivityResponseEditor::StatusXml() const {
  SetAttribute(FStatus, "workflowactivitystatusid", ChosenId(FChoices, FStatusIndex));
  SetAttribute(FStatus, "notes", TextToBrText(FComment));
  // A status loaded from the workflow may still carry the time of an earlier answer, which must
  // not go out with the new one.
  FStatus.RemoveAttribute("statusdatetime");
  return FStatus.Xml();
}

// ---- The main window's answer link ------------------------------------------------------------------

std::string NewAttendeeStatusXml(const std::string& workflowActivityId, const std::string& eventAttendeeId) {
  // The namespace is declared on the element itself because the text is later parsed on its own.
  // Setting the identifiers through the DOM leaves their escaping to Xml().
  const TXMLNode fresh = LoadWorkflowXML(std::string("<qn:attendeestatus xmlns:qn=\"") + WorkflowNamespaceURI + "\"/>");
  fresh.SetAttribute("workflowactivityid", workflowActivityId);
  fresh.SetAttribute("eventattendeeid", eventAttendeeId);
  return fresh.Xml();
}

TActivityResponse PrepareActivityResponse(const TXMLNode& project, const std::string& userId,
                                          const std::string& workflowActivityId, const std::string& notInvitedText) {
  // The qn prefix must be known to the document before the XPath lookups below.
  if (project) EnsureQnSelection(project);
  const TXMLNode attendee = project && !userId.empty() ? FindAttendeeOfUser(project, userId) : TXMLNode();
  if (!attendee) throw EWorkflowError(notInvitedText);
  TActivityResponse response;
  response.EventAttendeeId = attendee.GetAttribute("eventattendeeid");
  response.WorkflowActivityId = workflowActivityId;
  response.Workflow = project.SelectSingleNode("qn:eventworkflow");
  const TXMLNode activity = response.Workflow ? FindActivity(response.Workflow, workflowActivityId) : TXMLNode();
  const TXMLNode status = activity ? activity.SelectSingleNode("qn:attendeestatuses/qn:attendeestatus[@eventattendeeid=" +
                                                               XPathStringLiteral(response.EventAttendeeId) + "]")
                                   : TXMLNode();
  // An activity that is not found also gets a fresh status here;
  // TWorkflowActivityResponseEditor::Load is what raises for it.
  response.StatusXml = status ? status.Xml() : NewAttendeeStatusXml(workflowActivityId, response.EventAttendeeId);
  return response;
}

// Activity and old status are looked up again by identifier, so nodes replaced since
// PrepareActivityResponse do no harm. Without an answer, a workflow or the activity, the result is
// empty and nothing changes.
TXMLNode PlaceActivityResponse(const TActivityResponse& response, const TXMLNode& answer) {
  if (!answer || !response.Workflow) return {};
  const TXMLNode activity = FindActivity(response.Workflow, response.WorkflowActivityId);
  if (!activity) return {};
  const TXMLNode old = activity.SelectSingleNode("qn:attendeestatuses/qn:attendeestatus[@eventattendeeid=" +
                                                 XPathStringLiteral(response.EventAttendeeId) + "]");
  // Replacing rather than appending keeps a single status per attendee in the activity.
  if (old) return ReplaceNode(old, answer);
  const TXMLNode statuses = SelectOrCreateNode(activity, "qn:attendeestatuses", WorkflowNamespaceURI);
  return AppendNodeCopy(answer, statuses);
}
