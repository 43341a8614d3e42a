// What the developer items of the main window send: a file sent as an update comes back as it
// went when its elements are qn:echo; any other update goes on to the modules that keep objects.

#include "tools/localservice/handlers/Handlers.h"

namespace {

TServiceAnswer EchoUpdate(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::vector<TXMLNode> children = ChildElements(request);
  if (children.empty()) return {};
  std::string echoed;
  for (const TXMLNode& child : children) {
    if (child.NodeName() != "qn:echo") return {};
    echoed += child.Xml();
  }
  return {true, std::string("<qn:update ") + QnDeclaration + " status=\"ok\">" + echoed + "</qn:update>", {}};
}

}  // namespace

TServiceModule DeveloperToolsModule() {
  return {"developer", {}, {}, {}, {{"update", EchoUpdate}}};
}
