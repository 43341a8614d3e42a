// The sourcing projects' requests: a project's messages, answered from the store (their update
// is the data-object road's: new messages get ids, deleted ones go), the clone of a project,
// stored as a new project holding the parts its flags name and listed with the current projects,
// and a project's award asked for by the project (its changes travel with the project's update).

#include <map>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "platform/rtl/SysUtils.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

void Descendants(const TXMLNode& node, std::vector<TXMLNode>& out) {
  for (const TXMLNode& child : ChildElements(node)) {
    out.push_back(child);
    Descendants(child, out);
  }
}

void RemoveAll(const TXMLNode& root, const char* xpath) {
  for (const TXMLNode& node : root.SelectNodes(xpath)) node.Detach();
}

bool Flag(const TXMLNode& request, const char* name) { return request.GetAttribute(name) == "true"; }

TXMLNode StoredProject(TServiceCall& call, const std::string& id) {
  if (id.empty()) throw ELocalServiceRefusal("The request names no project.");
  const std::optional<std::string> xml = call.Store.ObjectXml({"qn:event", id});
  if (!xml) throw ELocalServiceRefusal("The project " + id + " does not exist; it may have been deleted.");
  return LoadXML(*xml);
}

// <qn:messages internaleventid="..."/>: the project's messages as stored, none when it has none.
TServiceAnswer Messages(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::string id = request.GetAttribute("internaleventid");
  StoredProject(call, id);
  if (const std::optional<std::string> stored = call.Store.ObjectXml({"qn:messages", id})) return {true, *stored, {}};
  const TXMLNode empty = LoadXML(std::string("<qn:messages ") + QnDeclaration + "/>");
  empty.SetAttribute("internaleventid", id);
  return {true, empty.Xml(), {}};
}

// Every object inside the copy gets a temporary key (and whatever refers to it follows), so that
// the store gives the clone objects of its own; users stay where they are.
void RekeyInnerObjects(TServiceCall& call, const TXMLNode& project, const std::string& sourceId) {
  std::vector<TXMLNode> inner;
  Descendants(project, inner);
  std::map<std::pair<std::string, std::string>, std::string> keys;  // (attribute, old) -> temporary
  keys[{"internaleventid", sourceId}] = "clone-event";
  for (const TXMLNode& element : inner) {
    if (element.NodeName() == "qn:user") {
      element.Detach();
      continue;
    }
    if (!call.Store.IsKnown(element.NodeName())) continue;
    const std::string key = call.Store.KeyAttribute(element.NodeName());
    const std::string value = key.empty() ? std::string() : element.GetAttribute(key);
    if (!value.empty()) keys[{key, value}] = "clone-" + element.BaseName() + "-" + value;
  }
  inner.clear();
  Descendants(project, inner);
  inner.push_back(project);
  for (const TXMLNode& element : inner)
    for (const TXMLNode& attribute : element.Attributes()) {
      const auto found = keys.find({attribute.NodeName(), attribute.NodeValue()});
      if (found != keys.end()) element.SetAttribute(attribute.NodeName(), found->second);
    }
}

// <qn:update><qn:cloneevent name=... newstarttime=... flags...><qn:event .../></qn:cloneevent>:
// the stored project copied with the parts asked for; the answer is the new project as the
// current projects list it.
TServiceAnswer CloneEvent(TServiceCall& call) {
  const TXMLNode update = ParseRequest(call);
  const std::vector<TXMLNode> children = ChildElements(update);
  if (children.size() != 1 || children[0].NodeName() != "qn:cloneevent") return {};
  const TXMLNode request = children[0];
  const TXMLNode source = request.SelectSingleNode("*[local-name() = 'event']");
  if (!source) throw ELocalServiceRefusal("The clone request carries no project.");
  const std::string name = request.GetAttribute("name");
  if (name.empty()) throw ELocalServiceRefusal("The clone request names no project.");
  const std::string sourceId = source.GetAttribute("internaleventid");
  const TXMLNode project = StoredProject(call, sourceId);
  EnsureQnSelection(project);

  if (!Flag(request, "lots")) RemoveAll(project, "qn:lotgroups");
  if (!Flag(request, "bids")) RemoveAll(project, "qn:lotgroups/qn:lotgroup/qn:lot/qn:bidhistory");
  if (!Flag(request, "attendees")) RemoveAll(project, "qn:attendees");
  if (!Flag(request, "eventpackage")) {
    RemoveAll(project, "qn:eventpackage/qn:documents");
    RemoveAll(project, "qn:eventpackage/qn:attachments");
  }
  if (!Flag(request, "eventforum")) RemoveAll(project, "qn:eventforum");
  if (!Flag(request, "eventquestionnaires")) RemoveAll(project, "qn:eventpackage/qn:questionnaires");
  if (!Flag(request, "eventquestionnaireattendees"))
    RemoveAll(project, "qn:eventpackage/qn:questionnaires/qn:questionnaire/qn:questionnaireattendees");
  RekeyInnerObjects(call, project, sourceId);
  project.SetAttribute("name", name);
  project.RemoveAttribute("eventid");
  if (!request.GetAttribute("newstarttime").empty()) project.SetAttribute("starttime", request.GetAttribute("newstarttime"));

  TXMLNode listed;
  call.Store.Transaction([&] {
    const std::vector<TStoreKey> touched = call.Store.ApplyUpdate(project, call.UserId);
    const std::string newId = touched.front().Id;
    listed = ListWithCurrentProjects(call, newId, name);
    if (Flag(request, "eventmessages")) {
      if (const std::optional<std::string> stored = call.Store.ObjectXml({"qn:messages", sourceId})) {
        const TXMLNode messages = LoadXML(*stored);
        messages.SetAttribute("internaleventid", newId);
        for (const TXMLNode& message : ChildElements(messages)) message.RemoveAttribute("messageid");
        call.Store.ApplyUpdate(messages, call.UserId);
      }
    }
  });
  return {true, listed.Xml(), {}};
}

// A stand-alone award asked for by its project (no eventawardid): the project's award as stored,
// or an empty one for a project without an award. Any other object goes on to the objects.
TServiceAnswer RequestAward(TServiceCall& call) {
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  if (object.NodeName() != "qn:eventaward" || !object.GetAttribute("eventawardid").empty()) return {};
  const std::string projectId = object.GetAttribute("internaleventid");
  StoredProject(call, projectId);
  for (const TStoreKey& key : call.Store.Objects("qn:eventaward")) {
    const std::optional<TStoreKey> parent = call.Store.ParentOf(key);
    if (parent && parent->Element == "qn:event" && parent->Id == projectId)
      return {true, PackedObjectAnswer(*call.Store.ObjectXml(key)), {}};
  }
  const TXMLNode empty = LoadXML(std::string("<qn:eventaward ") + QnDeclaration + "/>");
  empty.SetAttribute("internaleventid", projectId);
  return {true, PackedObjectAnswer(empty.Xml()), {}};
}

// ---- The project as its data object reads it -----------------------------------------------------
// The store keeps a project as the tree and the wizard read it (lot groups, qn:attendees, settings
// as attributes of the project). The project's data object (award management, the data-object
// test) reads its own names: qn:lots/qn:lot/qn:items/qn:item, qn:eventattendees/qn:eventattendee,
// and the settings as qn:eventsettings/qn:eventsetting entries, beside the award. The view is made
// on the way out and taken apart on the way in.

// The setting types in the order of their ids (eventsettingtypeid is the position plus one).
constexpr const char* SettingNames[] = {
    "autoextendseconds", "spotlightseconds", "contractlength", "significantdigits", "deleted",
    "timezoneid",        "tsname",           "tscontact",      "adminname",         "admincontact",
    "paymentterms",      "decisionperiod",   "shipmentdate",   "destination",       "pendingseconds",
    "currencyid",        "safetynetpercent", "forumenddatetime", "autoextendtype",  "acceptpreliminarybids",
    "exchangerate",      "refresheventseconds"};
// The project's settings are entries of application type 3.
constexpr const char* SettingApplicationType = "3";

constexpr const char* ProjectObjectAttributes[] = {"internaleventid", "originalvalue", "projectedsavings",
                                                    "implementedsavings"};
constexpr const char* LotObjectAttributes[] = {"internallotid", "lotid", "name", "currencyid", "canopen"};
constexpr const char* ItemObjectAttributes[] = {"internalitemid", "boitemgroupitemid", "description", "destination",
                                                 "name",           "originalprice",     "partnumber",  "pricedperunits",
                                                 "quantity",       "volume",            "weight"};
constexpr const char* AttendeeObjectAttributes[] = {"eventattendeeid", "companyname", "firstname", "lastname"};

// "deleted" names a setting type but on a project it asks for the project's deletion.
bool IsSettingAttribute(const std::string& name) {
  if (name == "deleted") return false;
  for (const char* setting : SettingNames)
    if (name == setting) return true;
  return false;
}

template <size_t N>
void CopyNamed(const TXMLNode& from, const TXMLNode& to, const char* const (&names)[N]) {
  for (const char* name : names)
    if (from.HasAttribute(name)) to.SetAttribute(name, from.GetAttribute(name));
}

TXMLNode FirstChildNamed(const TXMLNode& parent, const char* name) {
  for (const TXMLNode& child : ChildElements(parent))
    if (child.NodeName() == name) return child;
  return {};
}

std::string SettingId(const std::string& projectId, int typeId) {
  return std::to_string(std::stoll(projectId) * 100 + typeId);
}

std::string ProjectObjectView(const TXMLNode& project) {
  EnsureQnSelection(project);
  const std::string id = project.GetAttribute("internaleventid");
  const TXMLNode view = LoadXML(std::string("<qn:event ") + QnDeclaration + "/>");
  CopyNamed(project, view, ProjectObjectAttributes);

  const TXMLNode lots = AppendElement(view, "qn:lots");
  lots.SetAttribute("internaleventid", id);
  // A project made through its data object keeps its lots as it sent them.
  for (const TXMLNode& lot : project.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot | qn:lots/qn:lot")) {
    const TXMLNode entry = AppendElement(lots, "qn:lot");
    CopyNamed(lot, entry, LotObjectAttributes);
    entry.SetAttribute("internaleventid", id);
    const TXMLNode items = AppendElement(entry, "qn:items");
    items.SetAttribute("internallotid", lot.GetAttribute("internallotid"));
    for (const TXMLNode& item : lot.SelectNodes("qn:items/qn:item")) CopyNamed(item, AppendElement(items, "qn:item"), ItemObjectAttributes);
  }

  const TXMLNode attendees = AppendElement(view, "qn:eventattendees");
  attendees.SetAttribute("internaleventid", id);
  for (const TXMLNode& attendee : project.SelectNodes("qn:attendees/qn:attendee")) {
    const TXMLNode entry = AppendElement(attendees, "qn:eventattendee");
    CopyNamed(attendee, entry, AttendeeObjectAttributes);
    if (const TXMLNode permissions = FirstChildNamed(attendee, "qn:permissions")) AppendNodeCopy(permissions, entry, true);
  }

  const TXMLNode settings = AppendElement(view, "qn:eventsettings");
  settings.SetAttribute("applicationid", id);
  settings.SetAttribute("applicationtypeid", SettingApplicationType);
  int typeId = 0;
  for (const char* name : SettingNames) {
    ++typeId;
    if (!IsSettingAttribute(name) || project.GetAttribute(name).empty()) continue;
    const TXMLNode setting = AppendElement(settings, "qn:eventsetting");
    setting.SetAttribute("internaleventsettingid", SettingId(id, typeId));
    setting.SetAttribute("applicationid", id);
    setting.SetAttribute("applicationtypeid", SettingApplicationType);
    setting.SetAttribute("eventsettingtypeid", std::to_string(typeId));
    setting.SetAttribute("name", name);
    setting.SetAttribute("settingvalue", project.GetAttribute(name));
  }

  if (const TXMLNode award = FirstChildNamed(project, "qn:eventaward")) AppendNodeCopy(award, view, true);
  return view.Xml();
}

bool IsProjectObjectView(const TXMLNode& object) {
  for (const char* name : {"qn:lots", "qn:eventattendees", "qn:eventsettings"})
    if (FirstChildNamed(object, name)) return true;
  return false;
}

// The view sent back, as the update of the stored project: the project's own attributes, the
// settings as its attributes and the award as it came. Lots and attendees are the wizard's to
// change; what the view says of them is not taken.
TXMLNode ProjectUpdateOf(const TXMLNode& view) {
  const TXMLNode update = LoadXML(std::string("<qn:event ") + QnDeclaration + "/>");
  CopyNamed(view, update, ProjectObjectAttributes);
  for (const TXMLNode& setting : ChildElements(FirstChildNamed(view, "qn:eventsettings"))) {
    const std::string name = LowerCase(setting.GetAttribute("name"));
    if (!IsSettingAttribute(name)) continue;
    update.SetAttribute(name, IsTrueFlag(setting.GetAttribute("isdeleted")) ? std::string() : setting.GetAttribute("settingvalue"));
  }
  if (const TXMLNode award = FirstChildNamed(view, "qn:eventaward")) {
    const TXMLNode copy = AppendNodeCopy(award, update, true);
    copy.SetAttribute("internaleventid", view.GetAttribute("internaleventid"));
  }
  return update;
}

// <qn:requestdataobject> of a qn:event: the stored project in its data object's names.
TServiceAnswer RequestProjectObject(TServiceCall& call) {
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  if (object.NodeName() != "qn:event") return {};
  const std::string id = object.GetAttribute("internaleventid");
  EnsureLazyProject(call, id);
  const TXMLNode stored = IsIntegerText(id) ? StoredObject(call.Store, {"qn:event", id}) : TXMLNode();
  return {true, PackedObjectAnswer(stored ? ProjectObjectView(stored) : std::string()), {}};
}

// <qn:updatedataobject> of a project in its data object's names: stored as the project's update,
// answered with the view of the project as stored. A project sent as the tree holds it, and a new
// one, go on to the objects.
TServiceAnswer UpdateProjectObject(TServiceCall& call) {
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  if (object.NodeName() != "qn:event" || !IsProjectObjectView(object)) return {};
  const std::string id = object.GetAttribute("internaleventid");
  EnsureLazyProject(call, id);
  if (!IsIntegerText(id) || !call.Store.HasObject({"qn:event", id})) return {};
  std::string answer;
  call.Store.Transaction([&] {
    call.Store.ApplyUpdate(ProjectUpdateOf(object), call.UserId);
    answer = ProjectObjectView(StoredProject(call, id));
  });
  return {true, PackedObjectAnswer(answer), {}};
}

}  // namespace

TServiceModule ProjectsModule() {
  return {
      "projects",
      {{"qn:messages", "internaleventid"},
       {"qn:message", "messageid"},
       {"qn:eventaward", "eventawardid"},
       {"qn:eventawarddetail", "eventawarddetailid"},
       {"qn:eventawarddocument", "eventawarddocumentid"},
       {"qn:eventawardnote", "eventawardnoteid"},
       {"qn:fusionchartsinfo", ""}},
      {},
      // The sample project 102's content (projectsample) is seeded with the objects, after the
      // project lists, so that the lists keep their order.
      {"messages", "fusionchartsinfo"},
      {{"messages", Messages},
       {"update", CloneEvent},
       {"requestdataobject", RequestAward},
       {"requestdataobject", RequestProjectObject},
       {"updatedataobject", UpdateProjectObject}},
  };
}
