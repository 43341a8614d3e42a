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
  if (const TXMLNode user = SignedInUser(call)) {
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

// The signed-in user's permissions on an object: the fixture's entry for the user's own role.
TServiceAnswer Permissions(TServiceCall& call) {
  const TXMLNode user = SignedInUser(call);
  const std::string fixture = call.Fixture("permissions");
  if (!user || fixture.empty()) return {};
  const TXMLNode answer = LoadXML(fixture);
  answer.SetAttribute("userid", call.UserId);
  const std::string role = SubdomainRole(user);
  if (!role.empty()) answer.SetAttribute("permissionroleid", role);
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

// The resource library and the portal's sign-on form: pages this service serves.
TServiceAnswer ResourceLibrary(TServiceCall& call) {
  const TXMLNode answer = LoadXML(std::string("<qn:resourcelibrary ") + QnDeclaration + "/>");
  answer.SetAttribute("resourcelibraryurl", ServiceAddress(call) + LocalServicePortalLibraryPath);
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
       {"resourcelibrary", ResourceLibrary}, {"resourceauthentication", ResourceAuthentication},
       {"lumivax", Lumivax}, {"lumivaxauthentication", LumivaxAuthentication}},
  };
}
