// The session's own requests: a connection and the signed-in user's permissions, answered
// with the identity and role the store holds for the user who signed in, a password change, and
// the addresses of the portal pages it serves.

#include <optional>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

// The user's role in the subdomain: its qn:permissions entry of module 0.
std::string SubdomainRole(const TXMLNode& user) {
  for (TXMLNode child = user.FirstChild(); child; child = child.NextSibling())
    if (child.NodeName() == "qn:permissions" && child.GetAttribute("permissionmoduleid") == "0")
      return child.GetAttribute("permissionroleid");
  return {};
}

// The signed-in user as the user administration keeps them, else as the supplier database does
// (a supplier's user).
TXMLNode SignedInIdentity(TServiceCall& call) {
  if (const TXMLNode user = SignedInUser(call)) return user;
  if (!IsIntegerText(call.UserId)) return {};
  const TXMLNode directory = SupplierDirectory(call);
  EnsureQnSelection(directory);
  return directory.SelectSingleNode("qn:company/qn:users/qn:user[@userid = " + XPathStringLiteral(call.UserId) + "]");
}

// The service answers a connection by sending the client's connection element back with its
// own attributes (the fixture's, which win) and content, then the signed-in user's identity.
TServiceAnswer Connection(TServiceCall& call) {
  const std::string fixture = call.Fixture("connection");
  if (fixture.empty()) return {};
  TXMLNode answer;
  try {
    answer = LoadXML(fixture);
  } catch (const std::exception&) {
    return {true, fixture, {}};
  }
  try {
    const TXMLNode request = LoadXML(call.Request.RequestXml);
    for (const TXMLNode& attribute : request.Attributes()) {
      const std::string name = attribute.NodeName();
      // The placeholder mark goes: the answer is the received element.
      if (name == "received" || name == "xmlns" || name.rfind("xmlns:", 0) == 0) continue;
      if (!answer.HasAttribute(name)) answer.SetAttribute(name, attribute.NodeValue());
    }
  } catch (const std::exception&) {
    // A request that cannot be read gets the fixture as it stands.
  }
  if (const TXMLNode user = SignedInIdentity(call)) {
    const std::string company = user.GetAttribute("companyid");
    answer.SetAttribute("userid", call.UserId);
    answer.SetAttribute("rootuserid", call.UserId);
    if (!company.empty()) {
      answer.SetAttribute("companyid", company);
      answer.SetAttribute("rootcompanyid", company);
    }
    if (user.HasAttribute("permissionusertypeid"))
      answer.SetAttribute("permissionusertypeid", user.GetAttribute("permissionusertypeid"));
    const std::string role = SubdomainRole(user);
    if (!role.empty()) answer.SetAttribute("permissionroleid", role);
  }
  return {true, answer.Xml(), {}};
}

// The sample's administrator role: a user who holds it in the subdomain holds it on every
// object, so that the demo user reaches every command.
constexpr const char* AdministratorRole = "1";

bool IsPermissionModule(const std::string& module) {
  return module == "0" || module == "1" || module == "2" || module == "3" || module == "4";
}

// The entry (qn:permissions) the store gives the signed-in user on an object of a module: its
// subdomain entry for the subdomain, else its entry as an attendee of the project, survey,
// contract or scorecard; nothing where it takes no part.
TXMLNode ObjectEntry(TServiceCall& call, const TXMLNode& user, const std::string& module, const std::string& objectId) {
  EnsureQnSelection(user);
  const TXMLNode subdomain = user.SelectSingleNode("qn:permissions[@permissionmoduleid = \"0\"]");
  if (module == "0" || (subdomain && subdomain.GetAttribute("permissionroleid") == AdministratorRole)) return subdomain;
  if (!IsIntegerText(objectId)) return {};
  const std::string me = XPathStringLiteral(call.UserId);
  if (module == "2") return SurveyPermissions(call, objectId);
  TXMLNode object;
  std::string path;
  if (module == "1") {
    EnsureLazyProject(call, objectId);
    object = StoredObject(call.Store, {"qn:event", objectId});
    path = "qn:attendees/qn:attendee[@userid = " + me + "]/qn:permissions";
  } else if (module == "3") {
    object = StoredObject(call.Store, {"qn:contract", objectId});
    path = "qn:contractparties/qn:contractparty/qn:contractpartyattendee[@userid = " + me + "]/qn:permissions";
  } else {
    object = StoredObject(call.Store, {"qn:scorecard", objectId});
    path = "qn:scorecardattendees/qn:scorecardattendee[(@userid = " + me + ") and not(@isdeleted = \"1\")]/qn:permissions";
  }
  if (!object) return {};
  EnsureQnSelection(object);
  return object.SelectSingleNode(path);
}

// <qn:permissions permissionmoduleid="M" objectid="O" userid="U"/>: the signed-in user's rights on
// that object, answered for that module and object: the role of its entry there and the entry's
// own set, if any; no role where it takes no part.
TServiceAnswer Permissions(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::string module = request.HasAttribute("permissionmoduleid") ? request.GetAttribute("permissionmoduleid") : "0";
  const std::string objectId = request.GetAttribute("objectid");
  if (!IsPermissionModule(module)) throw ELocalServiceRefusal("The permission module \"" + module + "\" is not known.");
  if (!objectId.empty() && !IsIntegerText(objectId))
    throw ELocalServiceRefusal("The object id \"" + objectId + "\" is not a number.");
  const TXMLNode user = SignedInIdentity(call);
  TXMLNode entry;
  std::string userId = call.UserId;
  if (user) {
    entry = ObjectEntry(call, user, module, objectId);
  } else {
    // A login without an identity of its own speaks as the fixtures' user, whose entry holds on
    // any object.
    const std::string fixture = call.Fixture("permissions");
    if (fixture.empty()) return {};
    entry = LoadXML(fixture);
    userId = entry.GetAttribute("userid");
  }
  const TXMLNode answer = NewElement("qn:permissions", {{"permissionmoduleid", module}});
  answer.SetAttribute("objectid", objectId.empty() && entry ? entry.GetAttribute("objectid") : objectId);
  answer.SetAttribute("userid", userId);
  if (entry) {
    if (entry.HasAttribute("permissionroleid")) answer.SetAttribute("permissionroleid", entry.GetAttribute("permissionroleid"));
    for (const TXMLNode& set : ChildElements(entry))
      if (set.NodeName() == "qn:permissionset") AppendNodeCopy(set, answer);
  }
  return {true, answer.Xml(), {}};
}

// A password change: with the login's own old password the new one signs in from then on. A
// service that takes any password (no password check) takes the change and keeps the login.
TServiceAnswer ChangePassword(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::optional<TStoreLogin> login = call.Store.Login(call.Request.Attribute("username"));
  const std::string oldPassword = request.GetAttribute("oldpassword");
  const std::string newPassword = request.GetAttribute("newpassword");
  if (newPassword.empty()) return {true, {}, "The new password must not be empty."};
  if (!login || oldPassword != login->Password) {
    if (call.Request.PasswordAccepted) return {true, {}, "The old password is not correct."};
    return {true, {}, {}};
  }
  call.Store.PutLogin({login->UserName, newPassword, login->UserId}, true);
  return {true, {}, {}};
}

// The resource library, the help and the portal's sign-on form: pages this service serves.
TServiceAnswer ResourceLibrary(TServiceCall& call) {
  const TXMLNode answer = LoadXML(std::string("<qn:resourcelibrary ") + QnDeclaration + "/>");
  answer.SetAttribute("resourcelibraryurl", ServiceAddress(call) + LocalServicePortalLibraryPath);
  return {true, answer.Xml(), {}};
}

// The help the desktop client opens: this service's own help pages.
TServiceAnswer Help(TServiceCall& call) {
  const TXMLNode answer = LoadXML(std::string("<qn:help ") + QnDeclaration + "/>");
  answer.SetAttribute("href", ServiceAddress(call) + LocalServicePortalHelpPath);
  answer.SetAttribute("filenameformat", "topic_%d.htm");
  return {true, answer.Xml(), {}};
}

TServiceAnswer ResourceAuthentication(TServiceCall& call) {
  const TXMLNode answer = LoadXML(std::string("<qn:resourceauthentication ") + QnDeclaration + "/>");
  answer.SetAttribute("authenticationurl", ServiceAddress(call) + LocalServicePortalSignOnPath);
  return {true, answer.Xml(), {}};
}

// The analytics portal's address for a subdomain and its sign-on: pages this service serves.
TServiceAnswer Lumivax(TServiceCall& call) {
  const TXMLNode answer = LoadXML(std::string("<qn:lumivax ") + QnDeclaration + "/>");
  answer.SetAttribute("lumivaxurl", ServiceAddress(call) + LocalServiceAnalysisPortalPath + "%s/");
  return {true, answer.Xml(), {}};
}

TServiceAnswer LumivaxAuthentication(TServiceCall& call) {
  const TXMLNode answer = LoadXML(std::string("<qn:lumivaxauthentication ") + QnDeclaration + "/>");
  answer.SetAttribute("authenticationurl", ServiceAddress(call) + LocalServiceAnalysisSignOnPath);
  return {true, answer.Xml(), {}};
}

}  // namespace

TServiceModule CoreSessionModule() {
  return {
      "session",
      {},
      {},
      {},
      {{"connection", Connection}, {"permissions", Permissions}, {"changepassword", ChangePassword},
       {"help", Help}, {"resourcelibrary", ResourceLibrary}, {"resourceauthentication", ResourceAuthentication},
       {"lumivax", Lumivax}, {"lumivaxauthentication", LumivaxAuthentication}},
  };
}
