// What the project wizard's attendees page asks of the service beyond the project itself: a
// project's event package (its surveys and their attendees, to check a removal), and the user
// record of a supplier-database user who is not yet kept by the user administration (the
// company by user id and the stored users are the suppliers' and objects' answers). Attendees
// travel with the project's update.

#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

// The subdomain roles a directory user holds by user type: a supplier or a buyer.
constexpr const char* BidderUserRole = "15";
constexpr const char* SponsorUserRole = "3";

// <qn:eventpackage internaleventid="..."/>: the stored project's package with its surveys; an
// empty package for a project without one.
TServiceAnswer EventPackage(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::string id = request.GetAttribute("internaleventid");
  if (!IsIntegerText(id)) throw ELocalServiceRefusal("The project id \"" + id + "\" is not a number.");
  const TXMLNode project = StoredObject(call.Store, {"qn:event", id});
  if (!project) throw ELocalServiceRefusal("The project " + id + " does not exist; it may have been deleted.");
  EnsureQnSelection(project);
  TXMLNode package = project.SelectSingleNode("qn:eventpackage");
  const TXMLNode answer = LoadXML(package ? package.Xml() : std::string("<qn:eventpackage ") + QnDeclaration + "/>");
  answer.SetAttribute("internaleventid", id);
  return {true, answer.Xml(), {}};
}

// <qn:user userid="..."/> for a user of the supplier database that the store does not keep: the
// directory's record with its subdomain role.
TServiceAnswer DirectoryUser(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::string id = request.GetAttribute("userid");
  // The objects' road answers the users the store keeps.
  if (!IsIntegerText(id) || call.Store.HasObject({"qn:user", id})) return {};
  std::string text = call.Store.File("suppliers/companydirectory.xml").value_or("");
  if (text.empty()) text = call.Fixture("companydirectory");
  if (text.empty()) return {};
  const TXMLNode directory = LoadXML(text);
  EnsureQnSelection(directory);
  const TXMLNode found = directory.SelectSingleNode("qn:company/qn:users/qn:user[@userid = \"" + id + "\"]");
  if (!found) return {};
  const TXMLNode user = LoadXML(found.Xml());
  user.SetAttribute("received", "true");
  // A user the directory keeps without a role (one added there by hand) gets the role of its type.
  EnsureQnSelection(user);
  if (user.SelectSingleNode("qn:permissions")) return {true, user.Xml(), {}};
  const bool bidder = user.GetAttribute("permissionusertypeid") == "1";
  const TXMLNode permissions = AppendElement(user, "qn:permissions");
  permissions.SetAttribute("objectid", SubdomainId(call));
  permissions.SetAttribute("permissionmoduleid", "0");
  permissions.SetAttribute("permissionroleid", bidder ? BidderUserRole : SponsorUserRole);
  permissions.SetAttribute("userid", id);
  return {true, user.Xml(), {}};
}

}  // namespace

TServiceModule AttendeesModule() {
  return {
      "attendees",
      {},
      {},
      {},
      {{"eventpackage", EventPackage}, {"user", DirectoryUser}},
  };
}
