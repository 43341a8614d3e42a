// A user's advanced project settings kept as defaults for new projects (qn:useradvancedsettings):
// stored per signed-in user by an update and answered when the element is asked for.
#include "GLOBAL/GlobalXMLUtilities.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

constexpr const char* SettingsElement = "qn:useradvancedsettings";

std::string UserOf(const TServiceCall& call) {
  if (call.UserId.empty()) throw ELocalServiceRefusal("The settings belong to no user.");
  return call.UserId;
}

// <qn:update><qn:useradvancedsettings .../></qn:update>: replaces the user's settings.
TServiceAnswer Update(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::vector<TXMLNode> children = ChildElements(request);
  if (children.size() != 1 || children.front().NodeName() != SettingsElement) return {};
  const TXMLNode settings = LoadXML(children.front().Xml());
  settings.SetAttribute("userid", UserOf(call));
  call.Store.Transaction([&] { call.Store.PutObject(settings); });
  return {true, std::string("<qn:update ") + QnDeclaration + " status=\"ok\">" + settings.Xml() + "</qn:update>", {}};
}

// <qn:useradvancedsettings/>: the user's settings, empty when none were stored.
TServiceAnswer Request(TServiceCall& call) {
  const std::string user = UserOf(call);
  const std::optional<std::string> stored = call.Store.ObjectXml({SettingsElement, user});
  if (stored) return {true, *stored, {}};
  return {true, std::string("<") + SettingsElement + " " + QnDeclaration + " userid=\"" + user + "\"/>", {}};
}

}  // namespace

TServiceModule AdvancedSettingsModule() {
  return {"advancedsettings", {{SettingsElement, "userid"}}, {}, {}, {{"update", Update}, {"useradvancedsettings", Request}}};
}
