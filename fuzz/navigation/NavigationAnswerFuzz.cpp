// The navigation tree over the answers a service sends: a connection expanded, the first of its
// children expanded, then the connection refreshed (F5). Each answer is stored in its node's place
// and the connections saved: whatever comes back, only the tree's own errors come out, the
// connections keep one connection element each, and a node keeps an element of its own kind.
//
// Input: the answers of the transport in turn (as the service sends them over TLS), cut at NUL
// bytes; the transport answers nothing more after the last.
// Seeds: fuzz/navigation/seeds (answers of the local stand-in service).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitHTTPTransport.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "fuzz/FuzzSupport.h"
#include "tests/client/core/QuarnelServerTestSupport.h"
#include "tests/client/shell/NavigationTestSupport.h"

using namespace quarnel_server_test;

namespace {

void RequireConnectionsKept(const TFakeNavigationTreeHost& host, TQuarnelNavigationTree& tree) {
  const TXMLNodeList connections = host.Connections.SelectNodes("*");
  FuzzRequire(connections.Count() == 2, "one element per connection");
  for (const TXMLNode& connection : connections)
    FuzzRequire(connection.BaseName() == "connection", "only connection elements among the connections");
  const TNavigationNode* node = tree.Root()->Child(0);
  FuzzRequire(node->Element() && node->Element().BaseName() == "connection", "the node keeps a connection");
}

void Try(const std::function<void()>& step) {
  try {
    step();
  } catch (const EQuarnelError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetPacketKey(TestPacketKey);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> answers =
      FuzzSplit(std::string_view(reinterpret_cast<const char*>(data), size), 8);
  // Every transport the session makes (an answer may name another kind) answers from the input.
  std::deque<std::string> queue(answers.begin(), answers.end());
  SetHTTPTransportFactory([&queue](int) {
    auto transport = std::make_unique<TFakeTransport>();
    transport->Responder = [&queue](const TFakeCall&) {
      if (queue.empty()) return Answer({});
      const std::string answer = std::move(queue.front());
      queue.pop_front();
      return Answer(answer);
    };
    return transport;
  });
  GQuarnelServer = std::make_unique<TQuarnelServer>("fuzz-navigation");
  {
    const std::string password = EncryptString("secret");
    TXMLNode settings = LoadXML(
        "<qn:settings xmlns:qn=\"quarnel-node-2.2\"><qn:connections>"
        "<qn:connection name=\"Local\" server=\"h1.example\" username=\"tester\" transport=\"XMLHTTP\" "
        "encryption=\"SSL\" savepassword=\"1\" password=\"" + password + "\"/>"
        "<qn:connection name=\"Other\" server=\"h2.example\" username=\"demo\" transport=\"XMLHTTP\" "
        "encryption=\"SSL\"/></qn:connections></qn:settings>");
    SetDocumentSelectionNamespaces(settings.OwnerDocument(), "xmlns:qn=\"quarnel-node-2.2\"");
    TFakeNavigationTreeHost host;
    host.Connections = settings.SelectSingleNode("qn:connections");
    TQuarnelNavigationTree tree(host);
    tree.InitializeTree();
    TNavigationNode* connection = tree.Root()->Child(0);
    Try([&] { tree.Expand(connection); });
    RequireConnectionsKept(host, tree);
    if (connection->Count() > 0) {
      TNavigationNode* child = connection->Child(0);
      const int kind = child->Kind();
      const std::string name = child->Element() ? child->Element().BaseName() : std::string();
      Try([&] { tree.Expand(child); });
      // The child may be gone (a refresh of its owner rebuilt the children), else it kept its kind.
      if (connection->Count() > 0 && connection->Child(0) == child && child->Kind() == kind && child->Element())
        FuzzRequire(child->Element().BaseName() == name, "an answer of another kind is not stored");
    }
    Try([&] { tree.RefreshNode(connection, true, true); });
    RequireConnectionsKept(host, tree);
  }
  GQuarnelServer.reset();
  SetHTTPTransportFactory({});
  return 0;
}
