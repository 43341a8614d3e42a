#pragma once
// The project workflow (qn:workflow) as one DOM element, read and written here only: its
// elements, the update rules, the trigger-type catalogue of data/workflow.ini and every request
// the workflow windows send. No data objects: callers edit the elements of their copy and send
// them through TWorkflowService, whose answers replace the elements.
//
// Update rules: a writer that creates or changes an element sets modified="true"; deleting sets
// deleted="true" and keeps the element until the service has accepted the update; lists skip
// deleted elements; the changed-items update carries only flagged elements. Elements made here
// get a GUID without braces as their key until the service assigns one. Date-times are UTC ISO
// texts, compared as texts and turned into local time only to be shown.

#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

class TQuarnelServer;

QUARNEL_DECLARE_ERROR(EWorkflowError, EQuarnelError)

// Translation namespace of the module's own messages.
inline constexpr const char* WorkflowNamespace = "TFormWorkflowAdministrator";
inline constexpr const char* WorkflowNamespaceURI = "quarnel-node-2.2";
// The trigger-type catalogue, in the data folder of the layout.
inline constexpr const char* WorkflowCatalogueFile = "workflow.ini";

inline constexpr const char* SErrorNoWorkflowAnswer =
    "_CErrorNoWorkflowAnswer|The server did not return the expected workflow data.  Please try again.";
inline constexpr const char* SErrorTemplateHasNoWorkflow =
    "_CErrorTemplateHasNoWorkflow|The selected template does not contain a workflow.";

// ---- Parsing and flags ---------------------------------------------------------------------------

// A workflow text parsed into a document of its own with the qn prefix for XPath. Raises
// EXMLParseError for text that is not well-formed.
TXMLNode LoadWorkflowXML(std::string_view xml);
// A service answer's text as the element of that name in the workflow namespace; anything else
// raises SErrorNoWorkflowAnswer (and text that is not XML its parse error).
TXMLNode ReadWorkflowElement(std::string_view xml, const char* name);
// A deep copy of the element as the root of a new document (qn prefix set).
TXMLNode CopyWorkflowElement(const TXMLNode& element);

bool IsDeleted(const TXMLNode& element);
// modified or deleted.
bool IsFlagged(const TXMLNode& element);
// The elements the XPath selects under node, without the deleted ones.
std::vector<TXMLNode> ListedElements(const TXMLNode& node, std::string_view xpath);

// ---- Look-ups ------------------------------------------------------------------------------------

std::vector<TXMLNode> WorkflowActivities(const TXMLNode& workflow);  // not deleted
TXMLNode FindActivity(const TXMLNode& workflow, const std::string& workflowActivityId);
std::vector<TXMLNode> ProjectAttendees(const TXMLNode& project);
TXMLNode FindProjectAttendee(const TXMLNode& project, const std::string& eventAttendeeId);
// The attendee entry of the signed-in user (by userid); nothing when the user is not one.
TXMLNode FindAttendeeOfUser(const TXMLNode& project, const std::string& userId);
// The notes of an activity, and the notes of an attendee that live directly under the workflow.
std::vector<TXMLNode> ActivityNotes(const TXMLNode& activity);
std::vector<TXMLNode> AttendeeNotes(const TXMLNode& workflow, const std::string& eventAttendeeId);
std::vector<TXMLNode> WorkflowTriggers(const TXMLNode& workflow);  // not deleted

// ---- Date-times ------------------------------------------------------------------------------------

// An ISO text as a date-time (0 for an empty or unreadable text), and back (to the second).
TDateTime WorkflowDateTime(std::string_view isoText);
std::string WorkflowDateTimeText(TDateTime value);
// The UTC text in local time with format "c"; empty for an empty text.
std::string LocalDateTimeCaption(const std::string& isoUtc);

// ---- Multi-line texts ------------------------------------------------------------------------------

// Line breaks (CR LF, LF or CR) written as "<br />", and back to CR LF.
std::string TextToBrText(std::string_view text);
std::string BrTextToText(std::string_view text);

// ---- The trigger-type catalogue -------------------------------------------------------------------

// Removes every qn:workflowtriggertype whose enabled is not "1" and every one whose disabled
// list names the subdomain; the root.
TXMLNode FilterTriggerTypes(const TXMLNode& catalogue, const std::string& subdomain);
// The catalogue file read (LoadDataFile) and filtered.
TXMLNode LoadTriggerTypeCatalogue(const std::string& path, const std::string& subdomain);
TXMLNode FindTriggerType(const TXMLNode& catalogue, const std::string& workflowTriggerTypeId);
// The trigger's description, else the type's name in parentheses ("()" for an unknown type).
std::string TriggerCaption(const TXMLNode& trigger, const TXMLNode& catalogue);

// ---- Rights ----------------------------------------------------------------------------------------

// Editing the workflow: subdomain permission 109 while the main window's selection lies under a
// subdomain node (GAdministratorView), else project permission 607 on the project.
bool CanEditWorkflow(const TXMLNode& project);
// Triggers: 112, else 602.
bool CanEditTriggers(const TXMLNode& project);

// ---- Requests --------------------------------------------------------------------------------------

// <qn:workflow internaleventid="..."/>.
std::string WorkflowRequestXml(const std::string& internalEventId);
// The changed-items update: every activity and attendee note of the copy carrying modified or
// deleted, then the flagged triggers inside qn:triggers; empty when nothing is flagged.
std::string ChangedItemsXml(const TXMLNode& workflow, const std::string& internalEventId);
// The element with its attributes only.
std::string ElementWithoutChildrenXml(const TXMLNode& element);

// The service's side of every workflow request. Each call parses the answer (service errors
// raise their message) and checks the answer element's name where one is expected; nothing the
// caller holds is changed here.
class TWorkflowService {
public:
  explicit TWorkflowService(TQuarnelServer& server) : FServer(server) {}
  TQuarnelServer& Server() const { return FServer; }
  // True while a request or an update of this service is on its way (its answer not yet read).
  bool Busy() const { return FBusy > 0; }

  // The answer element of a request or an update; nothing for an answer root without children.
  TXMLNode RequestXml(const std::string& xml) const;
  TXMLNode SendXmlUpdate(const std::string& xml) const;

  // The project element with attendees (eventinfo "11").
  TXMLNode RequestProject(const TXMLNode& project) const;
  TXMLNode RequestWorkflow(const std::string& internalEventId) const;
  // The full element for one without children (activity, trigger or workflow).
  TXMLNode RefreshElement(const TXMLNode& element) const;
  // The changed-items update; the workflow as it now stands, nothing when nothing was flagged.
  TXMLNode SaveChangedItems(const TXMLNode& workflow, const std::string& internalEventId) const;
  // The saved note (a qn:workflownote); a deleted note's answer is not used.
  TXMLNode SaveNote(const std::string& noteXml) const;
  void DeleteNote(const TXMLNode& note) const;
  TXMLNode SaveActivity(const std::string& activityXml) const;
  void DeleteActivity(const TXMLNode& activity) const;
  TXMLNode SaveAttendeeStatus(const std::string& statusXml) const;
  TXMLNode SaveTrigger(const std::string& triggerXml) const;
  void DeleteTrigger(const TXMLNode& trigger) const;
  // A copy of the pending item with status "execute" or "cancel"; the item as it now stands,
  // nothing when the service removed it.
  TXMLNode SetPendingItemStatus(const TXMLNode& item, bool execute) const;
  void SetTriggerTimeStatus(const std::string& workflowTriggerTimeId, bool execute) const;

  // Templates: the list (qn:workflowtemplates), one template with its stored workflow appended
  // as a child (templatexml parsed and removed), saving with the packed workflow, deleting.
  TXMLNode TemplateList() const;
  TXMLNode LoadTemplate(const std::string& templateXml) const;
  void SaveTemplate(const TXMLNode& templateElement, const std::string& workflowXml) const;
  void DeleteTemplate(const std::string& workflowTemplateId) const;

private:
  TXMLNode Expect(const TXMLNode& answer, const char* name) const;
  void SendDeleted(const TXMLNode& element) const;
  TQuarnelServer& FServer;
  mutable int FBusy = 0;
};
