// Deleting a sourcing project: <qn:update><qn:deleteevent internaleventid="..."/></qn:update>
// removes the project with everything inside it, so that it is gone from the project lists and
// a later request for it is refused. The answer is the request's element.

#include "GLOBAL/GlobalXMLUtilities.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

TServiceAnswer DeleteEvent(TServiceCall& call) {
  const TXMLNode update = ParseRequest(call);
  const std::vector<TXMLNode> children = ChildElements(update);
  if (children.size() != 1 || children[0].NodeName() != "qn:deleteevent") return {};
  const std::string id = children[0].GetAttribute("internaleventid");
  if (!IsIntegerText(id)) throw ELocalServiceRefusal("The request names no project.");
  if (!call.Store.HasObject({"qn:event", id}))
    throw ELocalServiceRefusal("The project " + id + " does not exist; it may have been deleted.");
  call.Store.Transaction([&] {
    const TXMLNode deletion = LoadXML(std::string("<qn:event ") + QnDeclaration + " deleted=\"true\"/>");
    deletion.SetAttribute("internaleventid", id);
    call.Store.ApplyUpdate(deletion, call.UserId);
  });
  return {true, children[0].Xml(), {}};
}

}  // namespace

TServiceModule ProjectDeletionModule() {
  return {"projectdeletion", {}, {}, {}, {{"update", DeleteEvent}}};
}
