/*
 * Searches a project's workflow XML, converts its times and line breaks, and carries out the
 * requests that load, change and delete its parts. The lookup functions return nodes of the tree
 * they are given, so a change to a result changes that tree. Most service methods build a text,
 * send it through RequestXml for reading or SendXmlUpdate for changes, and let Expect check the
 * reply and return it as a separate document. The service methods leave the caller's tree alone;
 * putting an answer in place is up to the caller.
 */
#include "client/workflow/UnitWorkflowDocument.h"

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitSMUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"

namespace {


// Marked noreturn, so the checks that call it need no return of their own for the failing case.
[[noreturn]] void NoAnswer() { throw EWorkflowError(Translate(WorkflowNamespace, SErrorNoWorkflowAnswer)); }

}  // namespace

// The XPath expressions here use the qn prefix, which has to be registered for each newly parsed
// document before the first selection.
TXMLNode LoadWorkflowXML(std::string_view xml) {
  const TXMLNode root = LoadXML(xml);
  EnsureQnSelection(root);
  return root;
}

// Going through text gives a document of its own with the element as root; changes to the copy do
// not reach the source.
TXMLNode CopyWorkflowElement(const TXMLNode& element) { return LoadWorkflowXML(element.Xml()); }

namespace {

// Both the prefixed name and the namespace must match, so a qn prefix bound to another namespace
// fails. An empty node fails too, which lets callers pass an answer untested.
bool IsWorkflowElement(const TXMLNode& node, const char* name) {
  return node && node.NodeType() == NODE_ELEMENT && node.NodeName() == name &&
         node.NamespaceURI() == WorkflowNamespaceURI;
}

}  // namespace

TXMLNode ReadWorkflowElement(std::string_view xml, const char* name) {
  const TXMLNode element = LoadWorkflowXML(xml);
  if (!IsWorkflowElement(element, name)) NoAnswer();
  return element;
}

// Only the exact text "true" counts; a missing attribute or "1" does not.
bool IsDeleted(const TXMLNode& element) { return element.GetAttribute("deleted") == "true"; }
bool IsFlagged(const TXMLNode& element) { return IsDeleted(element) || element.GetAttribute("modified") == "true"; }

// Elements flagged deleted can still be in the tree and are left out here. An empty node gives an
// empty list.
std::vector<TXMLNode> ListedElements(const TXMLNode& node, std::string_view xpath) {
  std::vector<TXMLNode> listed;
  if (!node) return listed;
  for (const TXMLNode& element : node.SelectNodes(xpath))
    if (!IsDeleted(element)) listed.push_back(element);
  return listed;
}

std::vector<TXMLNode> WorkflowActivities(const TXMLNode& workflow) {
  return ListedElements(workflow, "qn:workflowactivity");
}

// Unlike the lists, this lookup also finds an activity flagged deleted. The test for an empty
// identifier keeps it from matching an element whose attribute is empty.
TXMLNode FindActivity(const TXMLNode& workflow, const std::string& workflowActivityId) {
  if (!workflow || workflowActivityId.empty()) return {};
  return workflow.SelectSingleNode("qn:workflowactivity[@workflowactivityid=" + XPathStringLiteral(workflowActivityId) + "]");
}

std::vector<TXMLNode> ProjectAttendees(const TXMLNode& project) {
  return ListedElements(project, "qn:attendees/qn:attendee");
}

TXMLNode FindProjectAttendee(const TXMLNode& project, const std::string& eventAttendeeId) {
  if (!project || eventAttendeeId.empty()) return {};
  return project.SelectSingleNode("qn:attendees/qn:attendee[@eventattendeeid=" + XPathStringLiteral(eventAttendeeId) + "]");
}

TXMLNode FindAttendeeOfUser(const TXMLNode& project, const std::string& userId) {
  if (!project || userId.empty()) return {};
  return project.SelectSingleNode("qn:attendees/qn:attendee[@userid=" + XPathStringLiteral(userId) + "]");
}

std::vector<TXMLNode> ActivityNotes(const TXMLNode& activity) {
  return ListedElements(activity, "qn:workflownotes/qn:workflownote");
}

// These notes lie directly under the workflow and are told apart by attendee, while an activity's
// notes lie inside the activity.
std::vector<TXMLNode> AttendeeNotes(const TXMLNode& workflow, const std::string& eventAttendeeId) {
  if (eventAttendeeId.empty()) return {};
  return ListedElements(workflow, "qn:workflownote[@eventattendeeid=" + XPathStringLiteral(eventAttendeeId) + "]");
}

std::vector<TXMLNode> WorkflowTriggers(const TXMLNode& workflow) {
  return ListedElements(workflow, "qn:triggers/qn:trigger");
}

// Zero stands for "no time", so callers that show a time test for the empty text first, as
// LocalDateTimeCaption does.
TDateTime WorkflowDateTime(std::string_view isoText) { return isoText.empty() ? 0 : ISOToDateTime(isoText); }
std::string WorkflowDateTimeText(TDateTime value) { return DateTimeToISO(value); }

std::string LocalDateTimeCaption(const std::string& isoUtc) {
  if (isoUtc.empty()) return {};
  return DateTimeToStr(UTCToLocalDateTime(WorkflowDateTime(isoUtc)));
}

std::string TextToBrText(std::string_view text) {
  // The CR LF pairs must go first. "a", CR LF, "b" becomes one break this way; replacing the
  // single characters first would make two of it.
  return ReplaceWithBr(ReplaceWithBr(ReplaceWithBr(text, "\r\n"), "\r"), "\n");
}

// Every break comes back as CR LF, so text that had a lone CR or LF does not return character for
// character.
std::string BrTextToText(std::string_view text) { return ReplaceBr(text, "\r\n"); }

// Works on the catalogue it is given: types that are off leave that document, and the returned
// node is the same one.
TXMLNode FilterTriggerTypes(const TXMLNode& catalogue, const std::string& subdomain) {
  if (!catalogue) return catalogue;
  for (const TXMLNode& type : catalogue.SelectNodes("qn:workflowtriggertype")) {
    // A type without the enabled attribute is off as well.
    bool off = type.GetAttribute("enabled") != "1";
    // The exclusion list matters only inside a subdomain. An enabled type that lists "north" is
    // removed for "north" but stays for "south" and for an empty subdomain.
    if (!off && !subdomain.empty())
      off = static_cast<bool>(type.SelectSingleNode(
          "qn:workflowtriggerdisabledsublist/qn:workflowtriggerdisabledsub[@value=" + XPathStringLiteral(subdomain) + "]"));
    if (off) type.Detach();
  }
  return catalogue;
}

TXMLNode LoadTriggerTypeCatalogue(const std::string& path, const std::string& subdomain) {
  const TXMLNode catalogue = LoadDataFile(path);
  // Must come before the filter, whose selections use the qn prefix.
  EnsureQnSelection(catalogue);
  return FilterTriggerTypes(catalogue, subdomain);
}

TXMLNode FindTriggerType(const TXMLNode& catalogue, const std::string& workflowTriggerTypeId) {
  if (!catalogue || workflowTriggerTypeId.empty()) return {};
  return catalogue.SelectSingleNode("qn:workflowtriggertype[@workflowtriggertypeid=" + XPathStringLiteral(workflowTriggerTypeId) +
                                    "]");
}

// The trigger's own description wins. Without one, a type named "Reminder" gives "(Reminder)", and
// an unknown type gives "()".
std::string TriggerCaption(const TXMLNode& trigger, const TXMLNode& catalogue) {
  const std::string description = trigger.GetAttribute("description");
  if (!description.empty()) return description;
  const TXMLNode type = FindTriggerType(catalogue, trigger.GetAttribute("workflowtriggertypeid"));
  return "(" + (type ? type.GetAttribute("name") : std::string()) + ")";
}

bool CanEditWorkflow(const TXMLNode& project) {
  // A missing or non-numeric project id is passed on as -1 instead of raising.
  return HasPermission(109, 607, StrToIntDef(project.GetAttribute("internaleventid"), -1), pmAccess, GAdministratorView);
}

bool CanEditTriggers(const TXMLNode& project) {
  return HasPermission(112, 602, StrToIntDef(project.GetAttribute("internaleventid"), -1), pmAccess, GAdministratorView);
}

std::string WorkflowRequestXml(const std::string& internalEventId) {
  return "<qn:workflow xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"" + QuarnelEscapeAttribute(internalEventId) +
         "\" />";
}

// Collects what has to be saved: flagged activities and notes directly under the workflow in
// document order, then the flagged triggers. Each goes out with all its content. The flag must be
// on the item itself; one on something nested in an unflagged activity is not seen here.
std::string ChangedItemsXml(const TXMLNode& workflow, const std::string& internalEventId) {
  std::string content;
  for (TXMLNode child = workflow.FirstChild(); child; child = child.NextSibling()) {
    if (child.NodeType() != NODE_ELEMENT) continue;
    const std::string name = child.NodeName();
    if ((name == "qn:workflowactivity" || name == "qn:workflownote") && IsFlagged(child)) content += child.Xml();
  }
  std::string triggers;
  for (const TXMLNode& trigger : workflow.SelectNodes("qn:triggers/qn:trigger"))
    if (IsFlagged(trigger)) triggers += trigger.Xml();
  // The triggers need their parent element around them, which is added only when there is at least
  // one.
  if (!triggers.empty()) content += "<qn:triggers>" + triggers + "</qn:triggers>";
  // Empty text means nothing has changed, and SaveChangedItems then sends no request.
  if (content.empty()) return {};
  return "<qn:workflow xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"" + QuarnelEscapeAttribute(internalEventId) +
         "\">" + content + "</qn:workflow>";
}

std::string ElementWithoutChildrenXml(const TXMLNode& element) {
  // A shallow clone keeps the element's attributes, its identifiers among them, and drops the
  // children.
  const TXMLNode copy = element.CloneNode(false);
  return copy.Xml();
}

// ---- TWorkflowService ---------------------------------------------------------------------------

namespace {
// Counts the call as running for its whole length, failure included.
class TWorkflowBusyScope {
public:
  // The count goes down in the destructor, so an exception from the server call cannot leave it
  // raised.
  explicit TWorkflowBusyScope(int& busy) : FBusy(busy) { ++FBusy; }
  ~TWorkflowBusyScope() { --FBusy; }
  // A copy would lower the count a second time without having raised it.
  TWorkflowBusyScope(const TWorkflowBusyScope&) = delete;
  TWorkflowBusyScope& operator=(const TWorkflowBusyScope&) = delete;

private:
  int& FBusy;
};
}  // namespace

// The result may be empty; Expect turns that into an error for callers that need an element.
TXMLNode TWorkflowService::RequestXml(const std::string& xml) const {
  const TWorkflowBusyScope busy(FBusy);
  const TXMLNode answer = FServer.ParseReply(FServer.SendRequest(xml));
  if (answer) EnsureQnSelection(answer);
  return answer;
}

// An empty result is no error at this level, since deletions and trigger times do not read the
// answer.
TXMLNode TWorkflowService::SendXmlUpdate(const std::string& xml) const {
  const TWorkflowBusyScope busy(FBusy);
  // The first element inside the answer's qn:update.
  const TXMLNode answer = FServer.SendUpdateForItem(xml);
  if (answer) EnsureQnSelection(answer);
  return answer;
}

TXMLNode TWorkflowService::Expect(const TXMLNode& answer, const char* name) const {
  // Elements of another vocabulary under the same prefix would be read as none at all.
  if (!IsWorkflowElement(answer, name)) NoAnswer();
  // The caller gets a document of its own, independent of the server's reply.
  return CopyWorkflowElement(answer);
}

TXMLNode TWorkflowService::RequestProject(const TXMLNode& project) const {
  // The clone takes the extra attribute, so the caller's project element stays as it is, and its
  // children are not sent.
  const TXMLNode request = project.CloneNode(false);
  request.SetAttribute("eventinfo", "11");
  return Expect(RequestXml(request.Xml()), "qn:event");
}

TXMLNode TWorkflowService::RequestWorkflow(const std::string& internalEventId) const {
  return Expect(RequestXml(WorkflowRequestXml(internalEventId)), "qn:workflow");
}

TXMLNode TWorkflowService::RefreshElement(const TXMLNode& element) const {
  // Held in a local string because Expect receives a pointer into it. The answer must be the same
  // kind of element as the one sent.
  const std::string name = element.NodeName();
  return Expect(RequestXml(ElementWithoutChildrenXml(element)), name.c_str());
}

TXMLNode TWorkflowService::SaveChangedItems(const TXMLNode& workflow, const std::string& internalEventId) const {
  const std::string xml = ChangedItemsXml(workflow, internalEventId);
  // An empty result means there was nothing to send; an unusable answer raises instead.
  if (xml.empty()) return {};
  return Expect(SendXmlUpdate(xml), "qn:workflow");
}

TXMLNode TWorkflowService::SaveNote(const std::string& noteXml) const {
  return Expect(SendXmlUpdate(noteXml), "qn:workflownote");
}

// A deletion is the element's copy flagged deleted.
void TWorkflowService::SendDeleted(const TXMLNode& element) const {
  // The flag is set on a copy, so if sending fails the caller's element is not left marked as
  // deleted.
  const TXMLNode copy = CopyWorkflowElement(element);
  SetXmlDeletedFlag(copy);
  SendXmlUpdate(copy.Xml());
}

void TWorkflowService::DeleteNote(const TXMLNode& note) const { SendDeleted(note); }

TXMLNode TWorkflowService::SaveActivity(const std::string& activityXml) const {
  return Expect(SendXmlUpdate(activityXml), "qn:workflowactivity");
}

void TWorkflowService::DeleteActivity(const TXMLNode& activity) const { SendDeleted(activity); }

TXMLNode TWorkflowService::SaveAttendeeStatus(const std::string& statusXml) const {
  return Expect(SendXmlUpdate(statusXml), "qn:attendeestatus");
}

TXMLNode TWorkflowService::SaveTrigger(const std::string& triggerXml) const {
  return Expect(SendXmlUpdate(triggerXml), "qn:trigger");
}

void TWorkflowService::DeleteTrigger(const TXMLNode& trigger) const { SendDeleted(trigger); }

TXMLNode TWorkflowService::SetPendingItemStatus(const TXMLNode& item, bool execute) const {
  // The status goes onto a copy; the caller's item keeps its old one until the caller replaces it.
  const TXMLNode copy = CopyWorkflowElement(item);
  copy.SetAttribute("status", execute ? "execute" : "cancel");
  const TXMLNode answer = SendXmlUpdate(copy.Xml());
  // No element is a valid answer here and must be caught before Expect, which would raise on it.
  if (!answer) return {};
  return Expect(answer, "qn:triggerpendingitem");
}

void TWorkflowService::SetTriggerTimeStatus(const std::string& workflowTriggerTimeId, bool execute) const {
  SendXmlUpdate("<qn:triggertime xmlns:qn=\"quarnel-node-2.2\" workflowtriggertimeid=\"" +
                QuarnelEscapeAttribute(workflowTriggerTimeId) + "\" status=\"" + (execute ? "execute" : "cancel") +
                "\" />");
}

TXMLNode TWorkflowService::TemplateList() const {
  const std::string reply = FServer.SendRequest("<qn:workflowtemplates xmlns:qn=\"quarnel-node-2.2\" />");
  // The list is the answer's root or its first child, depending on how the service wraps it.
  TXMLNode answer = FServer.ParseReply(reply, true);
  // When the root is something else, its first child element is taken, whatever its name; the
  // check below decides whether it is the list.
  if (answer && answer.NodeName() != "qn:workflowtemplates") answer = answer.SelectSingleNode("*[1]");
  // Without any list the caller gets an empty one and can walk it without a test. An element of
  // another kind raises instead.
  if (!answer) return LoadWorkflowXML("<qn:workflowtemplates xmlns:qn=\"quarnel-node-2.2\"/>");
  if (!IsWorkflowElement(answer, "qn:workflowtemplates")) NoAnswer();
  return CopyWorkflowElement(answer);
}

// Returns the template element, not the workflow. The workflow arrives as text in the templatexml
// attribute and is parsed into the template here.
TXMLNode TWorkflowService::LoadTemplate(const std::string& templateXml) const {
  const TXMLNode answer = Expect(RequestXml(templateXml), "qn:workflowtemplate");
  TXMLNode stored;
  try {
    stored = AppendXmlFromAttribute(answer, "templatexml", true);
  } catch (const EXMLError&) {
    // Text that cannot be parsed and text with another root element, tested below, end in the same
    // message.
    throw EWorkflowError(Translate(WorkflowNamespace, SErrorTemplateHasNoWorkflow));
  }
  if (!IsWorkflowElement(stored, "qn:workflow"))
    throw EWorkflowError(Translate(WorkflowNamespace, SErrorTemplateHasNoWorkflow));
  return answer;
}

// The workflow goes out as packed character data inside the template element, not as child
// elements.
void TWorkflowService::SaveTemplate(const TXMLNode& templateElement, const std::string& workflowXml) const {
  const TXMLNode copy = CopyWorkflowElement(templateElement);
  for (TXMLNode child = copy.FirstChild(); child;) {
    // The next sibling is fetched before the removal, because a removed node no longer leads to
    // it.
    const TXMLNode next = child.NextSibling();
    // Old content has to go first, or it would be sent along with the new workflow.
    copy.RemoveChild(child);
    child = next;
  }
  AppendPackedCData(copy, workflowXml);
  SendXmlUpdate(copy.Xml());
}

// Needs only the identifier, in a request element of its own, whereas SendDeleted sends the whole
// element with a flag.
void TWorkflowService::DeleteTemplate(const std::string& workflowTemplateId) const {
  SendXmlUpdate("<qn:deleteworkflowtemplate xmlns:qn=\"quarnel-node-2.2\" workflowtemplateid=\"" +
                QuarnelEscapeAttribute(workflowTemplateId) + "\" />");
}
