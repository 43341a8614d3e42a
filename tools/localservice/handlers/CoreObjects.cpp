// The data-object road every module uses: a node, list or object asked for by its element,
// data-object requests and updates, and updates of fragments. All answer from the store.

#include "GLOBAL/GlobalXMLUtilities.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

std::string ObjectOrEmpty(TLocalStore& store, const TStoreKey& key) {
  const std::optional<std::string> xml = store.ObjectXml(key);
  return xml ? *xml : std::string();
}

// <qn:requestdataobject parsertype="..."><![CDATA[packed object]]></qn:requestdataobject>: the
// object as the store has it; an object it does not have comes back without data, which the
// client reports as deleted.
TServiceAnswer RequestDataObject(TServiceCall& call) {
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  const TStoreKey key = call.Store.KeyOf(object);
  return {true, PackedObjectAnswer(ObjectOrEmpty(call.Store, key)), {}};
}

// The same with the object's changes: stored in one transaction, answered with the object as
// the store now has it (new ids included).
TServiceAnswer UpdateDataObject(TServiceCall& call) {
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  std::string answer;
  call.Store.Transaction([&] {
    const std::vector<TStoreKey> touched = call.Store.ApplyUpdate(object, call.UserId);
    answer = touched.empty() ? std::string() : ObjectOrEmpty(call.Store, touched.front());
  });
  return {true, PackedObjectAnswer(answer), {}};
}

// <qn:update>fragment</qn:update>: every element of the fragment, all in one transaction; the
// answer carries the objects as stored (a deleted one is not there).
TServiceAnswer UpdateObjects(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  std::string objects;
  call.Store.Transaction([&] {
    std::vector<TStoreKey> updated;
    for (TXMLNode child = request.FirstChild(); child; child = child.NextSibling()) {
      if (child.NodeType() != NODE_ELEMENT) continue;
      const std::vector<TStoreKey> touched = call.Store.ApplyUpdate(child, call.UserId);
      if (!touched.empty()) updated.push_back(touched.front());
    }
    for (const TStoreKey& key : updated) objects += ObjectOrEmpty(call.Store, key);
  });
  std::string answer = std::string("<qn:update ") + QnDeclaration + " status=\"ok\"";
  return {true, objects.empty() ? answer + "/>" : answer + ">" + objects + "</qn:update>", {}};
}

// A node or list the tree asks for by sending its element: the store's object of that element
// and key. Requests for anything else, readable or not, go on to the fixtures.
// A Dutch project names its live event by a shallow qn:liveevent2 child, which the wizard
// requests on its own: the stored live event that belongs to the project.
void AppendLiveEventReference(TServiceCall& call, const TXMLNode& project) {
  if (project.GetAttribute("eventtype") != "9") return;
  for (const TXMLNode& child : ChildElements(project))
    if (child.NodeName() == "qn:liveevent2") return;
  const std::string projectId = project.GetAttribute("internaleventid");
  for (const TStoreKey& key : call.Store.Objects("qn:liveevent2")) {
    const std::optional<std::string> xml = call.Store.ObjectXml(key);
    if (!xml || LoadXML(*xml).GetAttribute("internaleventid") != projectId) continue;
    const TXMLNode reference = project.OwnerDocument().CreateElement("qn:liveevent2", "quarnel-node-2.2");
    reference.SetAttribute("liveeventid", key.Id);
    project.AppendChild(reference);
    return;
  }
}

TServiceAnswer Node(TServiceCall& call) {
  TXMLNode request;
  try {
    request = LoadXML(call.Request.RequestXml);
  } catch (const std::exception&) {
    return {};
  }
  const std::string element = request.NodeName();
  if (!call.Store.IsKnown(element)) return {};
  const std::string keyName = call.Store.KeyAttribute(element);
  const std::string id = keyName.empty() ? std::string() : request.GetAttribute(keyName);
  if (!keyName.empty() && id.empty()) return {};
  const std::optional<std::string> xml = call.Store.ObjectXml({element, id});
  if (!xml) return {};
  // The element comes whole: the client takes it as received (its commands wait for that), and so
  // are a project's attendees.
  const TXMLNode answer = LoadXML(*xml);
  if (!answer.HasAttribute("received")) answer.SetAttribute("received", "true");
  if (element == "qn:event") {
    for (const TXMLNode& child : ChildElements(answer))
      if (child.NodeName() == "qn:attendees") child.SetAttribute("received", "true");
    AppendLiveEventReference(call, answer);
  }
  AppendLivePageAddress(call, answer);
  return {true, answer.Xml(), {}};
}

}  // namespace

TServiceModule CoreObjectsModule() {
  return {
      "objects",
      {
          {"qn:currentevents", ""},
          {"qn:historicalevents", ""},
          {"qn:event", "internaleventid"},
          {"qn:lot", "internallotid"},
          {"qn:attendee", "eventattendeeid"},
          {"qn:document", "eventdocumentid"},
          {"qn:attachment", "attachmentid"},
          {"qn:tasklist", ""},
          {"qn:task", "taskid"},
          {"qn:subdomaininfo", ""},
          {"qn:eventstatus", "eventstatusid"},
          {"qn:subdomainclass", "subdomainclassid"},
          {"qn:permissionroles", ""},
          {"qn:permissionrole", "permissionroleid"},
          {"qn:users", ""},
          {"qn:user", "userid"},
      },
      // The project setup wizard's lock covers the project.
      {{0, "qn:event"}},
      {"currentevents", "historicalevents", "event", "projectsample", "tasklist", "subdomaininfo", "permissionroles", "users"},
      {
          {"requestdataobject", RequestDataObject},
          {"updatedataobject", UpdateDataObject},
          {"update", UpdateObjects},
          {"*", Node},
      },
  };
}
