// Supplier management: saved company searches, stored through the data-object road and listed
// per user.

#include "GLOBAL/GlobalXMLUtilities.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

bool IsTrue(const std::string& text) { return text == "1" || text == "true" || text == "True"; }

// <qn:companysavedsearches userid="..."/> asked for as a data object: the saved searches of that
// user that are not flagged deleted, in id order; a signed-in user sees only their own. Every
// other object goes on to the next handler.
TServiceAnswer RequestSavedSearches(TServiceCall& call) {
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  if (object.NodeName() != "qn:companysavedsearches") return {};
  const std::string userId = object.GetAttribute("userid");
  const TXMLNode list = LoadXML(std::string("<qn:companysavedsearches ") + QnDeclaration + "/>");
  if (!userId.empty()) list.SetAttribute("userid", userId);
  const bool allowed = call.UserId.empty() || call.UserId == userId;
  for (const TStoreKey& key : allowed ? call.Store.Objects("qn:companysavedsearch") : std::vector<TStoreKey>{}) {
    const std::optional<std::string> xml = call.Store.ObjectXml(key);
    if (!xml) continue;
    const TXMLNode saved = LoadXML(*xml);
    if (saved.GetAttribute("userid") != userId || IsTrue(saved.GetAttribute("isdeleted"))) continue;
    list.AppendChild(list.OwnerDocument().ImportNode(saved, true));
  }
  return {true, PackedObjectAnswer(list.Xml()), {}};
}

}  // namespace

TServiceModule SuppliersModule() {
  return {
      "suppliers",
      {{"qn:companysavedsearch", "companysavedsearchid"}},
      {},
      {"companysavedsearch"},
      {{"requestdataobject", RequestSavedSearches}},
  };
}
