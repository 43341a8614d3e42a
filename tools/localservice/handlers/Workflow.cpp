// Project workflows and workflow templates: each project's qn:workflow is kept whole in the
// store; activities, notes, attendee statuses, triggers, pending items and trigger times sent by
// the client are merged into it, new elements get whole-number keys (references to their client
// GUIDs follow), and the client's markers and computed attributes are dropped. Templates keep
// their heads in one list and their stored workflows one a file.

#include <functional>
#include <map>
#include <set>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "GLOBAL/GlobalStringUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"
#include "platform/rtl/SysUtils.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

// Names this part in the store's seed marks; EnsureWorkflowSeeded tests and sets it, so the sample
// data is written once per store.
constexpr const char* SeedPart = "workflow";
// One counter serves the elements of every project's workflow, whatever their kind, so an activity
// and a trigger never draw the same new number. Templates count in a file of their own.
constexpr const char* LastIdFile = "workflow-lastid";
constexpr const char* TemplateListFile = "workflowtemplates.xml";
constexpr const char* LastTemplateIdFile = "workflowtemplate-lastid";

std::string WorkflowFile(const std::string& projectId) { return "workflow-" + projectId + ".xml"; }
std::string TemplateFile(const std::string& id) { return "workflowtemplate-" + id + ".xml"; }

// Gives back the root element, not a document node, so the relative XPaths below start at
// qn:workflow or at the template list itself.
TXMLNode Parse(const std::string& text) {
  const TXMLNode root = LoadXML(text);
  EnsureQnSelection(root);
  return root;
}

// Takes the larger of the stored number and floor, adds one and writes it back before returning.
// With "1000" in the file and a floor of 1000 the result is 1001; a missing or unreadable counter
// counts as 0, so the floor decides. Each call uses up a number, even when the caller refuses the
// item afterwards.
std::string NextId(TServiceCall& call, const char* file, int floor) {
  const std::optional<std::string> last = call.Store.File(file);
  const int next = std::max(StrToIntDef(last ? *last : std::string(), 0), floor) + 1;
  call.Store.PutFile(file, IntToStr(next), "42");
  return IntToStr(next);
}

// Handlers call this before they read any workflow or template file. Once it has run the template
// list exists, which is what lets the template functions dereference File(TemplateListFile)
// without a test. The mark is set last, inside the same transaction as the files it vouches for.
void EnsureWorkflowSeeded(TServiceCall& call) {
  if (call.Store.IsSeeded(SeedPart)) return;
  call.Store.Transaction([&] {
    for (const char* project : {"101", "102"}) {
      const std::string workflow = call.Fixture(std::string("workflow-") + project);
      // A fixture without a workflow writes no file; StoredWorkflow then supplies an empty one for
      // that project.
      if (workflow.find("<qn:workflow") != std::string::npos)
        call.Store.PutFile(WorkflowFile(project), Parse(workflow).Xml(), "42");
    }
    const TXMLNode list = Parse(std::string("<qn:workflowtemplates ") + QnDeclaration + "/>");
    const std::string sample = call.Fixture("workflowtemplate-9501");
    if (sample.find("<qn:workflowtemplate") != std::string::npos) {
      const TXMLNode stored = Parse(sample);
      // The sample is split the way SaveTemplate splits a sent template: the workflow goes to a
      // file of its own and the list gets the head.
      const TXMLNode content = stored.SelectSingleNode("qn:workflow");
      if (content) call.Store.PutFile(TemplateFile("9501"), content.Xml(), "42");
      // The import is shallow, so the list takes the head's attributes and not the workflow
      // beneath it.
      list.AppendChild(list.OwnerDocument().ImportNode(stored, false));
    }
    // Written even when there was no sample, because later code relies on the list being there.
    call.Store.PutFile(TemplateListFile, list.Xml(), "42");
    call.Store.PutFile(LastIdFile, "1000", "42");
    call.Store.PutFile(LastTemplateIdFile, "9501", "42");
    call.Store.MarkSeeded(SeedPart);
  });
}

// Parses a fresh tree on each call, so changes to it are lost unless the caller hands it to
// PutWorkflow. A project without a file gets an empty workflow that carries its id; reading does
// not create the file.
TXMLNode StoredWorkflow(TServiceCall& call, const std::string& projectId) {
  const std::optional<std::string> text = call.Store.File(WorkflowFile(projectId));
  if (!text) return Parse(std::string("<qn:workflow ") + QnDeclaration + " internaleventid=\"" + projectId + "\"/>");
  return Parse(*text);
}

// Replaces the whole file. Callers merge into a tree from StoredWorkflow and finish their checks
// first, so a refused change never gets this far.
void PutWorkflow(TServiceCall& call, const std::string& projectId, const TXMLNode& workflow) {
  call.Store.PutFile(WorkflowFile(projectId), workflow.Xml(), call.UserId);
}

// The projects whose workflow the store holds, or whose project element is stored.
std::vector<std::string> KnownProjects(TServiceCall& call) {
  // The two seeded projects are searched even if they have no stored qn:event, and the set keeps
  // them from appearing twice when they do.
  std::set<std::string> ids{"101", "102"};
  for (const TStoreKey& key : call.Store.Objects("qn:event")) ids.insert(key.Id);
  return {ids.begin(), ids.end()};
}

// The project whose stored workflow holds an element the XPath selects.
std::string ProjectHolding(TServiceCall& call, const std::string& xpath) {
  // The first project with a match wins. The XPath starts at the qn:workflow root, so
  // "qn:workflowactivity[...]" sees direct children only, while ".//" is needed for deeper
  // elements. Each call may parse every stored workflow, so it is best used when the request does
  // not name the project.
  for (const std::string& id : KnownProjects(call)) {
    if (!call.Store.File(WorkflowFile(id))) continue;
    if (StoredWorkflow(call, id).SelectSingleNode(xpath)) return id;
  }
  return {};
}

// Looks through the stored projects first and then their workflows. The search is on the text and
// includes the closing quote, so attendee 12 does not match eventattendeeid="123".
std::string ProjectOfAttendee(TServiceCall& call, const std::string& eventAttendeeId) {
  if (eventAttendeeId.empty()) return {};
  for (const TStoreKey& key : call.Store.Objects("qn:event")) {
    const std::optional<std::string> xml = call.Store.ObjectXml(key);
    if (xml && xml->find("eventattendeeid=\"" + eventAttendeeId + "\"") != std::string::npos) return key.Id;
  }
  return ProjectHolding(call, ".//*[@eventattendeeid=" + XPathStringLiteral(eventAttendeeId) + "]");
}

// The item's own internaleventid wins, without a check that such a project is stored; otherwise
// the activity it names leads to the project. An empty result means neither helped, and callers
// then try another way or refuse.
std::string ProjectOf(TServiceCall& call, const TXMLNode& item) {
  const std::string id = item.GetAttribute("internaleventid");
  if (IsIntegerText(id)) return id;
  const std::string activity = item.GetAttribute("workflowactivityid");
  if (!activity.empty()) {
    const std::string project = ProjectHolding(call, "qn:workflowactivity[@workflowactivityid=" + XPathStringLiteral(activity) + "]");
    if (!project.empty()) return project;
  }
  return {};
}

// What only the client keeps: change markers, tree bookkeeping and computed values.
void StripClientMarkers(const TXMLNode& element) {
  // These are removed from the element and all its descendants. "deleted" and "status" also carry
  // the client's orders, so callers read them from the sent item, never from a stripped copy. Only
  // attributes go here: qn:status elements stay.
  static const char* const names[] = {"modified", "deleted", "allowfixeddeletion", "modifiedgeneralinformation",
                                      "modifieddatetime", "modifiedstatuses", "modifiedattendees", "modifiedtriggers",
                                      "selected", "treenodeid", "duration", "completeduration", "completiontime",
                                      "startlocation", "currenttime", "currenttimelocation", "scheduleddatetime",
                                      "status", "received"};
  for (const TXMLNode& node : element.SelectNodes("descendant-or-self::*")) {
    for (const char* name : names) node.RemoveAttribute(name);
    // The names are collected first so that the attribute list is not changed while it is being
    // walked.
    std::vector<std::string> bookkeeping;
    for (const TXMLNode& attribute : node.Attributes())
      if (attribute.NodeName().rfind("treenode_", 0) == 0) bookkeeping.push_back(attribute.NodeName());
    for (const std::string& name : bookkeeping) node.RemoveAttribute(name);
  }
  RemoveNodes(element, "descendant-or-self::qn:calendar | .//qn:nonattendeestatus");
}

// Keys the client made (GUIDs, or none) become whole numbers; references to a replaced key follow.
void AssignKeys(TServiceCall& call, const TXMLNode& workflow) {
  // One kind of element whose key the service hands out. References lists the attributes, on any
  // element, that can hold such a key and must change with it; an empty list means only the
  // element's own key is replaced.
  struct TKind {
    const char* Element;
    const char* Key;
    std::vector<const char*> References;
  };
  static const std::vector<TKind> kinds = {
      {"qn:workflowactivity", "workflowactivityid", {"workflowactivityid", "prerequisiteactivityid"}},
      {"qn:status", "workflowactivitystatusid", {"workflowactivitystatusid", "newworkflowactivitystatusid"}},
      {"qn:trigger", "workflowtriggerid", {"workflowtriggerid"}},
      {"qn:workflownote", "workflowactivitynoteid", {}},
      {"qn:prerequisite", "workflowactivityprerequisiteid", {}},
      {"qn:triggertime", "workflowtriggertimeid", {}},
      {"qn:excludestatus", "workflowtriggerexcludestatusid", {}},
      {"qn:emaildocument", "emaildocumentid", {"emaildocumentid"}},
  };
  // Runs over the whole workflow, not just the new part, which is harmless because whole-number
  // keys are skipped. New elements must already be merged in, since references are followed only
  // inside this tree.
  for (const TKind& kind : kinds) {
    for (const TXMLNode& element : workflow.SelectNodes(std::string("descendant-or-self::") + kind.Element)) {
      const std::string old = element.GetAttribute(kind.Key);
      if (IsIntegerText(old)) continue;
      // Say the counter stands at 1000 and a new activity has the key "{A}": it becomes 1001, and
      // so do a trigger's workflowactivityid and another activity's prerequisiteactivityid that
      // held "{A}". An element with no key at all just gets the number, as nothing can refer to
      // it.
      const std::string fresh = NextId(call, LastIdFile, 1000);
      if (!old.empty())
        for (const char* reference : kind.References)
          for (const TXMLNode& user : workflow.SelectNodes("descendant-or-self::*[@" + std::string(reference) + "=" +
                                                           XPathStringLiteral(old) + "]"))
            user.SetAttribute(reference, fresh);
      // Still needed after the loop above: kinds without references and elements without an old
      // key have not been given the number yet.
      element.SetAttribute(kind.Key, fresh);
    }
  }
}

// Searches at any depth and returns the first match. An empty value finds nothing, so a new
// element sent without a key is never taken for a stored one whose key is empty too.
TXMLNode FindKeyed(const TXMLNode& workflow, const std::string& element, const std::string& key,
                   const std::string& value) {
  if (value.empty()) return {};
  return workflow.SelectSingleNode(".//" + element + "[@" + key + "=" + XPathStringLiteral(value) + "]");
}

// Puts a copy of the sent element in place of the stored one with its key, or appends it to parent.
TXMLNode Upsert(const TXMLNode& workflow, const TXMLNode& parent, const TXMLNode& sent, const std::string& key) {
  // The sent element belongs to the request's document, so it has to be imported before it can be
  // placed in the workflow. A replaced element keeps its position, and parent matters only for a
  // new one. The replacement is whole: children the client did not send back are not carried over
  // from the stored element.
  const TXMLNode copy = workflow.OwnerDocument().ImportNode(sent, true);
  StripClientMarkers(copy);
  if (const TXMLNode old = FindKeyed(workflow, sent.NodeName(), key, sent.GetAttribute(key)))
    return ReplaceNode(old, copy);
  return parent.AppendChild(copy);
}

// An unknown or empty key changes nothing; callers that must refuse it check beforehand.
void RemoveKeyed(const TXMLNode& workflow, const TXMLNode& sent, const std::string& key) {
  if (const TXMLNode old = FindKeyed(workflow, sent.NodeName(), key, sent.GetAttribute(key))) old.Detach();
}

// Returns the saved activity as a node of the workflow tree, so keys assigned later show in it, or
// an empty node after a deletion. The caller still has to run AssignKeys, CheckActivities and
// PutWorkflow.
TXMLNode SaveActivityInto(const TXMLNode& workflow, const TXMLNode& activity) {
  if (IsTrueFlag(activity.GetAttribute("deleted"))) {
    const std::string key = activity.GetAttribute("workflowactivityid");
    if (const TXMLNode old = FindKeyed(workflow, "qn:workflowactivity", "workflowactivityid", key)) {
      old.Detach();
      // What hangs on the activity goes with it: its triggers and other activities' dependencies
      // on it. A dependency left behind would make CheckActivities refuse the deletion.
      RemoveNodes(workflow, "qn:triggers/qn:trigger[@workflowactivityid=" + XPathStringLiteral(key) + "]");
      RemoveNodes(workflow, ".//qn:prerequisite[@prerequisiteactivityid=" + XPathStringLiteral(key) + "]");
    }
    return {};
  }
  // Triggers the activity editor hands back with the activity live in the workflow's list.
  const TXMLNode sentTriggers = activity.SelectSingleNode("qn:triggers");
  TXMLNode saved = Upsert(workflow, workflow, activity, "workflowactivityid");
  // The triggers are dropped from the stored copy only; sentTriggers still points into the request
  // and is read below.
  RemoveNodes(saved, "qn:triggers");
  if (sentTriggers) {
    const TXMLNode triggers = SelectOrCreateNode(workflow, "qn:triggers", "quarnel-node-2.2");
    // Triggers are merged one by one. Stored triggers that the editor did not send stay, and one
    // goes only when it is flagged deleted.
    for (const TXMLNode& trigger : sentTriggers.SelectNodes("qn:trigger")) {
      if (IsTrueFlag(trigger.GetAttribute("deleted")))
        RemoveKeyed(workflow, trigger, "workflowtriggerid");
      else
        Upsert(workflow, triggers, trigger, "workflowtriggerid");
    }
  }
  return saved;
}

// What the service refuses in the activities it keeps: no name, an end before the start, a
// dependency on an activity it does not hold, dependencies that lead back to the activity.
void CheckActivities(const TXMLNode& workflow) {
  // Throws at the first breach and changes nothing. It belongs after AssignKeys: until then, new
  // activities without a key would share the empty entry in the map below and their dependencies
  // would be mixed.
  const TXMLNodeList activities = workflow.SelectNodes("qn:workflowactivity");
  std::map<std::string, std::vector<std::string>> prerequisites;
  for (const TXMLNode& activity : activities) {
    if (activity.GetAttribute("name").empty()) throw ELocalServiceRefusal("The activity has no name.");
    // The times are compared as text, which orders them properly only while both have the same
    // zero-padded form: "09:30" sorts before "10:00", but "9:30" would not. Equal times pass, and
    // so does an activity with just one of them.
    const std::string start = activity.GetAttribute("starttime"), end = activity.GetAttribute("endtime");
    if (!start.empty() && !end.empty() && end < start)
      throw ELocalServiceRefusal("The activity \"" + activity.GetAttribute("name") + "\" ends before it starts.");
    // Taking the reference creates an entry even for an activity without dependencies, so every
    // activity has its place in the map before the search starts.
    std::vector<std::string>& links = prerequisites[activity.GetAttribute("workflowactivityid")];
    for (const TXMLNode& link : activity.SelectNodes("qn:prerequisites/qn:prerequisite")) {
      const std::string id = link.GetAttribute("prerequisiteactivityid");
      // A link with an empty id is refused here as well, since FindKeyed finds nothing for it.
      if (!FindKeyed(workflow, "qn:workflowactivity", "workflowactivityid", id))
        throw ELocalServiceRefusal("The activity \"" + activity.GetAttribute("name") + "\" depends on an activity that does not exist.");
      links.push_back(id);
    }
  }
  // Depth first; an activity met again on its own path closes a cycle.
  std::map<std::string, int> state;  // 1 on the path, 2 done
  // With 1001 depending on 1002 and 1002 on 1001, the walk marks both as on the path, meets 1001
  // again in state 1 and reports a cycle. State 2 keeps a shared prerequisite from being mistaken
  // for one: if 1001 needs 1002 and 1003, and both need 1004, the second visit to 1004 returns at
  // once.
  std::function<bool(const std::string&)> cycle = [&](const std::string& id) {
    if (state[id] == 1) return true;
    if (state[id] == 2) return false;
    state[id] = 1;
    for (const std::string& next : prerequisites[id])
      if (cycle(next)) return true;
    state[id] = 2;
    return false;
  };
  // Starts from each activity in turn, because dependencies may form several separate groups;
  // those already done cost only a lookup.
  for (const auto& [id, links] : prerequisites)
    if (cycle(id)) throw ELocalServiceRefusal("The activities' dependencies form a cycle.");
}

// Deleting a trigger that is not stored passes silently, which suits a merge of a whole workflow;
// SaveItem refuses that case itself for a trigger sent alone.
TXMLNode SaveTriggerInto(const TXMLNode& workflow, const TXMLNode& trigger) {
  if (IsTrueFlag(trigger.GetAttribute("deleted"))) {
    RemoveKeyed(workflow, trigger, "workflowtriggerid");
    return {};
  }
  const TXMLNode triggers = SelectOrCreateNode(workflow, "qn:triggers", "quarnel-node-2.2");
  return Upsert(workflow, triggers, trigger, "workflowtriggerid");
}

TXMLNode SaveNoteInto(const TXMLNode& workflow, const TXMLNode& note) {
  // The stored note is removed wherever it is, so an edited note that now names another activity
  // does not stay behind in the old one. If a refusal follows, only the parsed tree has lost it,
  // as the caller has not written anything yet.
  RemoveKeyed(workflow, note, "workflowactivitynoteid");
  if (IsTrueFlag(note.GetAttribute("deleted"))) return {};
  const std::string activityId = note.GetAttribute("workflowactivityid");
  // A note with an activity goes into that activity's qn:workflownotes; one that names only an
  // attendee is placed directly under the workflow.
  TXMLNode parent = workflow;
  if (!activityId.empty()) {
    const TXMLNode activity = FindKeyed(workflow, "qn:workflowactivity", "workflowactivityid", activityId);
    if (!activity) throw ELocalServiceRefusal("The note's activity does not exist.");
    parent = SelectOrCreateNode(activity, "qn:workflownotes", "quarnel-node-2.2");
  } else if (note.GetAttribute("eventattendeeid").empty()) {
    throw ELocalServiceRefusal("A note belongs to an activity or an attendee.");
  }
  const TXMLNode copy = workflow.OwnerDocument().ImportNode(note, true);
  StripClientMarkers(copy);
  return parent.AppendChild(copy);
}

// Adds, replaces or removes what was sent and leaves other stored elements alone, so absence is
// not deletion. Children are taken in the order sent: a note on a new activity has to come after
// that activity, or SaveNoteInto refuses it. Other element names are ignored.
TXMLNode MergeWorkflow(TServiceCall& call, const TXMLNode& workflow, const TXMLNode& sent) {
  for (TXMLNode child = sent.FirstChild(); child; child = child.NextSibling()) {
    if (child.NodeType() != NODE_ELEMENT) continue;
    const std::string name = child.NodeName();
    if (name == "qn:workflowactivity")
      SaveActivityInto(workflow, child);
    else if (name == "qn:workflownote")
      SaveNoteInto(workflow, child);
    else if (name == "qn:triggers")
      for (const TXMLNode& trigger : child.SelectNodes("qn:trigger")) SaveTriggerInto(workflow, trigger);
  }
  SetAttribute(workflow, "scrolltop", sent.GetAttribute("scrolltop"));
  // Waits until everything is merged, so that new elements that refer to each other by client
  // GUIDs are all in the tree when the keys change.
  AssignKeys(call, workflow);
  CheckActivities(workflow);
  return workflow;
}

// Decides whether a child of an update belongs to this module. Names that alone do not settle it
// count only with a workflow key on them, so the same name without the key is left to other
// handlers.
bool IsWorkflowItem(const TXMLNode& item) {
  const std::string name = item.NodeName();
  if (name == "qn:workflow" || name == "qn:workflowactivity" || name == "qn:workflownote" ||
      name == "qn:deleteworkflowtemplate")
    return true;
  if (name == "qn:trigger") return item.HasAttribute("workflowtriggerid") || item.HasAttribute("workflowactivityid");
  if (name == "qn:attendeestatus") return item.HasAttribute("workflowactivityid");
  if (name == "qn:triggerpendingitem") return item.HasAttribute("workflowtriggerpendingqueueid");
  if (name == "qn:triggertime") return item.HasAttribute("workflowtriggertimeid");
  if (name == "qn:workflowtemplate") {
    // A template is taken only when it carries text, the packed workflow that SaveTemplate
    // unpacks.
    for (TXMLNode child = item.FirstChild(); child; child = child.NextSibling())
      if (child.NodeType() == NODE_CDATA_SECTION || child.NodeType() == NODE_TEXT) return true;
  }
  return false;
}

// An approved execution of a status trigger gives its attendee the trigger's status in the
// trigger's activity; an e-mail trigger's execution sends nothing here.
void ExecutePendingItem(TServiceCall& call, const TXMLNode& workflow, const TXMLNode& item) {
  // Found through the item's ancestors, so the item must still be in the workflow tree when this
  // is called.
  const TXMLNode trigger = item.SelectSingleNode("ancestor::qn:trigger");
  if (!trigger || trigger.GetAttribute("workflowtriggerexecutiontypeid") != "0") return;
  const TXMLNode activity =
      FindKeyed(workflow, "qn:workflowactivity", "workflowactivityid", trigger.GetAttribute("workflowactivityid"));
  const std::string attendee = item.GetAttribute("eventattendeeid");
  // No refusal here: if the activity is gone or no attendee is named, no status is set, and the
  // caller removes the pending item all the same.
  if (!activity || attendee.empty()) return;
  const TXMLNode statuses = SelectOrCreateNode(activity, "qn:attendeestatuses", "quarnel-node-2.2");
  TXMLNode status = statuses.SelectSingleNode("qn:attendeestatus[@eventattendeeid=" + XPathStringLiteral(attendee) + "]");
  // An attendee's existing entry is reused, which keeps one status per attendee and activity.
  if (!status) {
    status = AppendElement(statuses, "qn:attendeestatus");
    status.SetAttribute("workflowactivityid", activity.GetAttribute("workflowactivityid"));
    status.SetAttribute("eventattendeeid", attendee);
  }
  SetAttribute(status, "workflowactivitystatusid", trigger.GetAttribute("newworkflowactivitystatusid"));
  status.SetAttribute("statusdatetime", DateTimeToISO(call.Now()));
}

std::string RequireProject(TServiceCall& call, const TXMLNode& item) {
  const std::string project = ProjectOf(call, item);
  if (project.empty()) throw ELocalServiceRefusal("The workflow's project is not known.");
  return project;
}

std::string UserName(TServiceCall& call, const char* attribute) {
  const TXMLNode user = SignedInUser(call);
  return user ? user.GetAttribute(attribute) : std::string();
}

std::string SaveTemplate(TServiceCall& call, const TXMLNode& head) {
  // The packed text may be split over several text and CDATA nodes, so they are joined before
  // decoding.
  std::string packed;
  for (TXMLNode child = head.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_CDATA_SECTION || child.NodeType() == NODE_TEXT) packed += child.NodeValue();
  TXMLNode content;
  try {
    // The steps undo the packing from the outside in: decrypt, expand, then parse. A failure in
    // any of them becomes the one refusal below.
    content = Parse(ExpandString(DecryptText(packed, true), true));
  } catch (const std::exception&) {
    throw ELocalServiceRefusal("The template's workflow could not be unpacked.");
  }
  if (content.NodeName() != "qn:workflow") throw ELocalServiceRefusal("The template does not carry a qn:workflow.");
  StripClientMarkers(content);
  const TXMLNode list = Parse(*call.Store.File(TemplateListFile));
  std::string id = head.GetAttribute("workflowtemplateid");
  // No id means a new template. An id that is not in the list is refused rather than created, so
  // clients cannot choose template ids.
  TXMLNode entry = id.empty() ? TXMLNode() : FindKeyed(list, "qn:workflowtemplate", "workflowtemplateid", id);
  if (!id.empty() && !entry) throw ELocalServiceRefusal("The workflow template does not exist.");
  if (entry && entry.GetAttribute("readonly") == "1") throw ELocalServiceRefusal("The workflow template is read-only.");
  if (!entry) {
    // The floor equals the seeded template's id, so the first template saved in a new store
    // becomes 9502.
    id = NextId(call, LastTemplateIdFile, 9501);
    entry = AppendElement(list, "qn:workflowtemplate");
    entry.SetAttribute("workflowtemplateid", id);
    entry.SetAttribute("readonly", "0");
  }
  SetAttribute(entry, "name", head.GetAttribute("name"));
  SetAttribute(entry, "lastmodifiedfirstname", UserName(call, "firstname"));
  SetAttribute(entry, "lastmodifiedlastname", UserName(call, "lastname"));
  SetAttribute(entry, "lastmodifiedcompanyname", UserName(call, "companyname"));
  entry.SetAttribute("lastmodifieddatetime", DateTimeToISO(call.Now()));
  // The workflow is stored with the keys the client sent, as AssignKeys is not run on templates.
  // The file and the list belong together, and the transaction in UpdateWorkflow spans both
  // writes.
  call.Store.PutFile(TemplateFile(id), content.Xml(), call.UserId);
  call.Store.PutFile(TemplateListFile, list.Xml(), call.UserId);
  // The answer is the head alone; Template serves the workflow with it.
  return entry.Xml();
}

std::string DeleteTemplate(TServiceCall& call, const TXMLNode& request) {
  const TXMLNode list = Parse(*call.Store.File(TemplateListFile));
  const TXMLNode entry =
      FindKeyed(list, "qn:workflowtemplate", "workflowtemplateid", request.GetAttribute("workflowtemplateid"));
  if (!entry) throw ELocalServiceRefusal("The workflow template does not exist.");
  if (entry.GetAttribute("readonly") == "1") throw ELocalServiceRefusal("The workflow template is read-only.");
  // Only the head is removed and the workflow's file remains. Template looks in the list first, so
  // it no longer serves that file, and the counter does not go back, so no later template gets the
  // id.
  entry.Detach();
  call.Store.PutFile(TemplateListFile, list.Xml(), call.UserId);
  return {};
}

// Saves one item and returns the XML to put in the answer, empty after a deletion. Each branch
// finds the project, loads its workflow afresh, checks, changes and writes it, so a later item in
// the same update sees what an earlier one did. Refusals are thrown.
std::string SaveItem(TServiceCall& call, const TXMLNode& item) {
  const std::string name = item.NodeName();
  if (name == "qn:workflowtemplate") return SaveTemplate(call, item);
  if (name == "qn:deleteworkflowtemplate") return DeleteTemplate(call, item);
  if (name == "qn:workflow") {
    const std::string project = item.GetAttribute("internaleventid");
    if (!IsIntegerText(project)) throw ELocalServiceRefusal("The workflow's project is not known.");
    const TXMLNode merged = MergeWorkflow(call, StoredWorkflow(call, project), item);
    PutWorkflow(call, project, merged);
    return merged.Xml();
  }
  if (name == "qn:workflownote") {
    std::string project =
        ProjectHolding(call, ".//qn:workflownote[@workflowactivitynoteid=" +
                                 XPathStringLiteral(item.GetAttribute("workflowactivitynoteid")) + "]");
    // A stored note's own place decides the project. Without a key the search above could only
    // have hit a note whose key is empty, so its result is dropped; the item's project or activity
    // is tried next, then its attendee.
    if (project.empty() || !item.GetAttribute("workflowactivitynoteid").size()) project = ProjectOf(call, item);
    if (project.empty()) project = ProjectOfAttendee(call, item.GetAttribute("eventattendeeid"));
    if (project.empty()) throw ELocalServiceRefusal("The note's project is not known.");
    const TXMLNode workflow = StoredWorkflow(call, project);
    const TXMLNode saved = SaveNoteInto(workflow, item);
    // The returned note is a node of this tree, so its XML below already shows the number assigned
    // here.
    AssignKeys(call, workflow);
    PutWorkflow(call, project, workflow);
    return saved ? saved.Xml() : std::string();
  }
  if (name == "qn:workflowactivity") {
    const std::string project = RequireProject(call, item);
    const TXMLNode workflow = StoredWorkflow(call, project);
    // SaveActivityInto would let this pass silently, so a lone deletion of an unknown activity is
    // refused here.
    if (IsTrueFlag(item.GetAttribute("deleted")) &&
        !FindKeyed(workflow, "qn:workflowactivity", "workflowactivityid", item.GetAttribute("workflowactivityid")))
      throw ELocalServiceRefusal("The activity does not exist.");
    // A key the service gave names an activity it still holds; a client key is a new one.
    const std::string key = item.GetAttribute("workflowactivityid");
    // For example, "1005" with no such activity stored is refused, perhaps deleted meanwhile,
    // while an unknown GUID or an empty key passes and gets a number from AssignKeys.
    if (IsIntegerText(key) && !FindKeyed(workflow, "qn:workflowactivity", "workflowactivityid", key))
      throw ELocalServiceRefusal("The activity does not exist.");
    const TXMLNode saved = SaveActivityInto(workflow, item);
    AssignKeys(call, workflow);
    // Checked after the change but before it is written: a refusal discards the parsed tree, and
    // the stored workflow stays as it was.
    CheckActivities(workflow);
    PutWorkflow(call, project, workflow);
    return saved ? saved.Xml() : std::string();
  }
  if (name == "qn:trigger") {
    std::string project = ProjectOf(call, item);
    if (project.empty())
      project = ProjectHolding(call, "qn:triggers/qn:trigger[@workflowtriggerid=" +
                                         XPathStringLiteral(item.GetAttribute("workflowtriggerid")) + "]");
    if (project.empty()) throw ELocalServiceRefusal("The trigger's project is not known.");
    const TXMLNode workflow = StoredWorkflow(call, project);
    const bool deleted = IsTrueFlag(item.GetAttribute("deleted"));
    if (deleted && !FindKeyed(workflow, "qn:trigger", "workflowtriggerid", item.GetAttribute("workflowtriggerid")))
      throw ELocalServiceRefusal("The trigger does not exist.");
    // A deletion needs only the key, so the type and the activity are checked only when the
    // trigger is kept. A trigger that names no activity is accepted.
    if (!deleted && !IsIntegerText(item.GetAttribute("workflowtriggertypeid")))
      throw ELocalServiceRefusal("The trigger has no trigger type.");
    const std::string activity = item.GetAttribute("workflowactivityid");
    if (!deleted && !activity.empty() && !FindKeyed(workflow, "qn:workflowactivity", "workflowactivityid", activity))
      throw ELocalServiceRefusal("The trigger's activity does not exist.");
    const TXMLNode saved = SaveTriggerInto(workflow, item);
    // Has to come before the e-mail documents are stored, so that the document and the workflow
    // that names it carry the same whole-number emaildocumentid.
    AssignKeys(call, workflow);
    // Its e-mail document is kept whole for the client's request; the workflow names it.
    if (saved)
      for (const TXMLNode& document : saved.SelectNodes("qn:emaildocument")) call.Store.PutObject(document);
    PutWorkflow(call, project, workflow);
    return saved ? saved.Xml() : std::string();
  }
  if (name == "qn:attendeestatus") {
    const std::string project = RequireProject(call, item);
    const TXMLNode workflow = StoredWorkflow(call, project);
    const TXMLNode activity =
        FindKeyed(workflow, "qn:workflowactivity", "workflowactivityid", item.GetAttribute("workflowactivityid"));
    const std::string attendee = item.GetAttribute("eventattendeeid");
    if (!activity || attendee.empty()) throw ELocalServiceRefusal("The attendee status has no activity or attendee.");
    const std::string status = item.GetAttribute("workflowactivitystatusid");
    // An empty status is let through, so an entry without a chosen status can be saved. The search
    // is within this activity, so another activity's status does not pass.
    if (!status.empty() && !FindKeyed(activity, "qn:status", "workflowactivitystatusid", status))
      throw ELocalServiceRefusal("The status is not one of the activity's statuses.");
    const TXMLNode statuses = SelectOrCreateNode(activity, "qn:attendeestatuses", "quarnel-node-2.2");
    // Removes the attendee's earlier entry first, which keeps one entry per attendee in the
    // activity.
    RemoveNodes(statuses, "*[@eventattendeeid=" + XPathStringLiteral(attendee) + "]");
    const TXMLNode copy = statuses.AppendChild(workflow.OwnerDocument().ImportNode(item, true));
    StripClientMarkers(copy);
    // An administrator sets the time; an attendee's own answer is timed here.
    if (copy.GetAttribute("statusdatetime").empty()) copy.SetAttribute("statusdatetime", DateTimeToISO(call.Now()));
    PutWorkflow(call, project, workflow);
    return copy.Xml();
  }
  if (name == "qn:triggerpendingitem") {
    const std::string key = item.GetAttribute("workflowtriggerpendingqueueid");
    // Used twice, to find the project and then to pick the item from the freshly parsed workflow,
    // so the second lookup finds what the first one did.
    const std::string xpath = "qn:triggers/qn:trigger/qn:triggerpendingqueue/qn:triggerpendingitem["
                              "@workflowtriggerpendingqueueid=" + XPathStringLiteral(key) + "]";
    const std::string project = ProjectHolding(call, xpath);
    if (project.empty()) throw ELocalServiceRefusal("The pending execution does not exist.");
    // Here status is the client's order, execute or cancel, and not a state to be stored.
    const std::string status = item.GetAttribute("status");
    if (status != "execute" && status != "cancel") throw ELocalServiceRefusal("The pending execution's status is not known.");
    const TXMLNode workflow = StoredWorkflow(call, project);
    const TXMLNode stored = workflow.SelectSingleNode(xpath);
    // Must run before the Detach below, because it reaches the trigger through the item's
    // ancestors. Both orders end with the item leaving the queue.
    if (status == "execute") ExecutePendingItem(call, workflow, stored);
    stored.Detach();
    PutWorkflow(call, project, workflow);
    return {};
  }
  if (name == "qn:triggertime") {
    const std::string xpath = "qn:triggers/qn:trigger/qn:triggertimes/qn:triggertime[@workflowtriggertimeid=" +
                              XPathStringLiteral(item.GetAttribute("workflowtriggertimeid")) + "]";
    const std::string project = ProjectHolding(call, xpath);
    if (project.empty()) throw ELocalServiceRefusal("The trigger time does not exist.");
    const std::string status = item.GetAttribute("status");
    if (status != "execute" && status != "cancel") throw ELocalServiceRefusal("The trigger time's status is not known.");
    const TXMLNode workflow = StoredWorkflow(call, project);
    const TXMLNode time = workflow.SelectSingleNode(xpath);
    // Unlike a pending item, a trigger time stays in its list and is only marked. Executing it
    // records the time but sets no attendee's status here, and cancelling leaves any earlier
    // executiondatetime in place.
    time.SetAttribute("executionstatusid", status == "execute" ? "4" : "0");
    if (status == "execute") time.SetAttribute("executiondatetime", DateTimeToISO(call.Now()));
    PutWorkflow(call, project, workflow);
    return time.Xml();
  }
  return {};
}

TServiceAnswer UpdateWorkflow(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  EnsureQnSelection(request);
  std::vector<TXMLNode> items;
  for (TXMLNode child = request.FirstChild(); child; child = child.NextSibling()) {
    if (child.NodeType() != NODE_ELEMENT) continue;
    // One child that is not a workflow item hands the whole update on, before anything is seeded
    // or saved, so an update is never half handled here.
    if (!IsWorkflowItem(child)) return {};
    items.push_back(child);
  }
  if (items.empty()) return {};
  EnsureWorkflowSeeded(call);
  std::string objects;
  // One transaction spans all items. A refusal leaves it by exception, so the items after it are
  // not tried and no answer is built.
  call.Store.Transaction([&] {
    for (const TXMLNode& item : items) objects += SaveItem(call, item);
  });
  return {true, std::string("<qn:update ") + QnDeclaration + " status=\"ok\">" + objects + "</qn:update>", {}};
}

// A project without a stored workflow is answered with an empty one, not an error; only an id that
// is not a whole number is refused.
TServiceAnswer Workflow(TServiceCall& call) {
  EnsureWorkflowSeeded(call);
  const std::string project = ParseRequest(call).GetAttribute("internaleventid");
  if (!IsIntegerText(project)) return {true, {}, "The workflow's project is not known."};
  return {true, StoredWorkflow(call, project).Xml(), {}};
}

// A project load by one of its attendees: the project carries its workflow (qn:eventworkflow) as
// the store holds it now, so its page can offer the attendee's answers. Passes on.
TServiceAnswer ProjectWithWorkflow(TServiceCall& call) {
  TXMLNode request;
  try {
    // A request that cannot be parsed is not answered here, like every other early return in this
    // function.
    request = ParseRequest(call);
  } catch (const std::exception&) {
    return {};
  }
  const std::string project = request.GetAttribute("internaleventid");
  if (!IsIntegerText(project) || !call.Store.HasObject({"qn:event", project})) return {};
  EnsureWorkflowSeeded(call);
  if (!call.Store.File(WorkflowFile(project))) return {};
  const std::optional<std::string> stored = call.Store.ObjectXml({"qn:event", project});
  // A plain text search for the user's id anywhere in the stored project; a user who does not
  // appear in it gets the project without this refresh.
  if (!stored || stored->find("userid=\"" + call.UserId + "\"") == std::string::npos) return {};
  const TXMLNode workflow = StoredWorkflow(call, project);
  // The update holds nothing but the project's id and the workflow, and ApplyUpdate merges it into
  // the stored project. Loading a project therefore writes to the store.
  const TXMLNode update = Parse(std::string("<qn:event ") + QnDeclaration + " internaleventid=\"" + project + "\"/>");
  const TXMLNode copy = AppendElement(update, "qn:eventworkflow");
  CopyAttributes(workflow, copy);
  // Only what the page and the answer need: the activities with their statuses.
  for (const TXMLNode& activity : workflow.SelectNodes("qn:workflowactivity")) {
    // The parts are cut from the placed copy, so the workflow's own file keeps them. Triggers and
    // attendee notes directly under the workflow are not copied at all, since only activities are
    // selected.
    const TXMLNode placed = AppendNodeCopy(activity, copy);
    RemoveNodes(placed, "qn:workflownotes | qn:prerequisites | qn:attendees");
  }
  try {
    call.Store.Transaction([&] { call.Store.ApplyUpdate(update, call.UserId); });
  } catch (const ELocalServiceRefusal&) {
    // A project locked by another user is served as it is.
  }
  return {};
}

TServiceAnswer Activity(TServiceCall& call) {
  EnsureWorkflowSeeded(call);
  const TXMLNode request = ParseRequest(call);
  const std::string key = request.GetAttribute("workflowactivityid");
  const std::string xpath = "qn:workflowactivity[@workflowactivityid=" + XPathStringLiteral(key) + "]";
  std::string project = request.GetAttribute("internaleventid");
  // A whole-number project in the request confines the lookup to that project; the search through
  // all of them runs only without one.
  if (!IsIntegerText(project)) project = ProjectHolding(call, xpath);
  const TXMLNode activity = project.empty() ? TXMLNode() : StoredWorkflow(call, project).SelectSingleNode(xpath);
  if (!activity) return {true, {}, "The activity does not exist."};
  return {true, activity.Xml(), {}};
}

TServiceAnswer Trigger(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  // Without this key the request is for another kind of trigger and is passed on.
  if (!request.HasAttribute("workflowtriggerid")) return {};
  EnsureWorkflowSeeded(call);
  const std::string xpath =
      "qn:triggers/qn:trigger[@workflowtriggerid=" + XPathStringLiteral(request.GetAttribute("workflowtriggerid")) + "]";
  const std::string project = ProjectHolding(call, xpath);
  const TXMLNode trigger = project.empty() ? TXMLNode() : StoredWorkflow(call, project).SelectSingleNode(xpath);
  if (!trigger) return {true, {}, "The trigger does not exist."};
  return {true, trigger.Xml(), {}};
}

TServiceAnswer Templates(TServiceCall& call) {
  EnsureWorkflowSeeded(call);
  return {true, Parse(*call.Store.File(TemplateListFile)).Xml(), {}};
}

TServiceAnswer Template(TServiceCall& call) {
  EnsureWorkflowSeeded(call);
  const std::string id = ParseRequest(call).GetAttribute("workflowtemplateid");
  const TXMLNode list = Parse(*call.Store.File(TemplateListFile));
  const TXMLNode entry = FindKeyed(list, "qn:workflowtemplate", "workflowtemplateid", id);
  // Read only when the head is in the list, so a leftover file of a deleted template is not
  // served. A missing head and a missing file get the same answer.
  const std::optional<std::string> content = entry ? call.Store.File(TemplateFile(id)) : std::nullopt;
  if (!content) return {true, {}, "The workflow template does not exist."};
  // Set on the parsed list only and never written back, so the stored list keeps its heads small.
  entry.SetAttribute("templatexml", *content);
  return {true, entry.Xml(), {}};
}

}  // namespace

// Maps request names to their handlers. "update", "event" and "trigger" may return an empty answer
// to pass the request on; the others always answer.
TServiceModule WorkflowModule() {
  return {
      "workflow",
      {},
      {},
      {},
      {
          {"update", UpdateWorkflow},
          {"workflow", Workflow},
          {"workflowactivity", Activity},
          {"event", ProjectWithWorkflow},
          {"trigger", Trigger},
          {"workflowtemplates", Templates},
          {"workflowtemplate", Template},
      },
  };
}
