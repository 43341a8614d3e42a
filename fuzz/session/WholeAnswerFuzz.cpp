// One whole answer of the service, as a permissions request and a roles request take it: the
// session's answer path (head, side blocks, parse) and then the permission caches, which keep
// the answer in their own document and merge its override into the role's set. Run with
// -max_len=2097152, so that deep and wide answers are tried: the session refuses what it cannot
// hold with its own error, and nothing else may come out.
//
// Input: the answer as the service sends it over TLS (head, "</sv>", payload).
// Seeds: fuzz/session/whole-answer-seeds (answers of the local stand-in service and a 100 000
// levels deep one).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "fuzz/FuzzSupport.h"
#include "tests/client/core/QuarnelServerTestSupport.h"

using namespace quarnel_server_test;

namespace {

// The roles a permissions answer is merged with while the input answers the permissions request.
const char* const KnownRoles =
    "<sv td=\"2024-01-02T03:04:05\"></sv><qn:permissionroles xmlns:qn=\"quarnel-node-2.2\">"
    "<qn:permissionrole permissionroleid=\"1\" permissionsetid=\"1001\"><qn:permissionset permissionsetid=\"1001\" "
    "permissionmoduleid=\"1\" permissionusertypeid=\"0\"><qn:permission permissionsetid=\"1001\" "
    "permissionsubmoduleid=\"10\" accesspermissions=\"FF\" accesspermissionsmask=\"0\" grantpermissions=\"0F\" "
    "grantpermissionsmask=\"0\"/></qn:permissionset></qn:permissionrole></qn:permissionroles>";

void ReadPermissions(TQuarnelSubdomainPermissions& cache) {
  const TXMLNode kept = cache.GetObjectPermissions(1, 7);
  // Asked once: the second look is the cache's, whatever came back.
  FuzzRequire(cache.GetObjectPermissions(1, 7).IsSameNode(kept), "the answer is kept");
  if (kept) {
    FuzzRequire(kept.NodeType() == NODE_ELEMENT && SameText(kept.BaseName(), "permissions"),
                "only a permissions element is kept");
    (void)cache.TestObjectPermission(1, 1101, pmAccess, 7);
    (void)cache.NodeHasPermission(kept.ParentNode(), 1102, pmGrant);
  }
}

void ReadRoles(TQuarnelSubdomainPermissions& cache) {
  const TXMLNode roles = cache.GetRoles();
  if (!roles) return;
  for (const TXMLNode& role : roles.SelectNodes("qn:permissionrole"))
    (void)cache.RoleHasPermission(StrToIntDef(role.GetAttribute("permissionroleid"), -1), 0, 4, pmAccess, 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetPacketKey(TestPacketKey);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string answer(reinterpret_cast<const char*>(data), size);
  GQuarnelServer = std::make_unique<TQuarnelServer>("fuzz-whole-answer");
  TQuarnelServer& session = *GQuarnelServer;
  session.SetTransportKind(0);
  auto transport = std::make_unique<TFakeTransport>();
  bool inputIsRoles = false;
  transport->Responder = [&](const TFakeCall& call) {
    const bool roles = CallData(call).find("permissionroles") != std::string::npos;
    return Answer(roles != inputIsRoles ? std::string(KnownRoles) : answer);
  };
  session.SetTransport(std::move(transport));
  session.SetServer("h1.example");
  session.SetUserName("fuzzer");
  session.SetPassword(EncryptString("secret"));
  session.SetEncryptionKind(QuarnelEncryptionSSL);
  session.SetUserId("42");
  // First the input answers the permissions request (merged with the known roles), then the
  // roles request.
  for (const bool roles : {false, true}) {
    inputIsRoles = roles;
    TQuarnelSubdomainPermissions cache("acme");
    try {
      ReadPermissions(cache);
      ReadRoles(cache);
    } catch (const EQuarnelError&) {
    }
    FuzzRequire(session.BusyCount() == 0 && RequestsInProgress == 0, "the exchanges are counted down");
  }
  GQuarnelServer.reset();
  return 0;
}
