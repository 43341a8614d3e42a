// The session's answer path over a scripted transport: status head, redirects, splitting off the
// side blocks, deciphering and expansion, then ParseReply and ParseReplyFast over the reply.
// Whatever the service sends, the session follows a bounded number of redirects, keeps a valid
// server name and fails only with its own errors.
//
// Input: one flag byte, then the answers of the transport in turn, cut at NUL bytes. An answer
// "!NNN message" fails with status NNN (414 makes a GET fall back to POST).
//   bit 0: native encryption; bit 1: the harness enciphers the payload (the text after "</sv>"
//   up to a side block) as the service would; bit 2: ParseReply returns the root; bit 3: GET
//   allowed and asked for; bit 4: a second request after the first; bit 5: an expired password
//   is handled.
// Seeds: fuzz/session/seeds (answers of the local stand-in service).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "GLOBAL/FastXMLReader.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"
#include "client/core/UnitQuarnelServer.h"
#include "fuzz/FuzzSupport.h"
#include "tests/client/core/QuarnelServerTestSupport.h"

using namespace quarnel_server_test;

namespace {

std::string EncipherPayload(const std::string& answer) {
  const size_t head = answer.find("</sv>");
  const size_t start = head == std::string::npos ? 0 : head + 5;
  size_t end = answer.find("<qn:pulse", start);
  end = std::min(end, answer.find("<qn:pages", start));
  if (end == std::string::npos) end = answer.size();
  const std::string payload = answer.substr(start, end - start);
  if (payload.empty()) return answer;
  return answer.substr(0, start) + EncryptText(CompressString(payload, true), true) + answer.substr(end);
}

TFakeAnswer ScriptedAnswer(const std::string& piece, bool encipher) {
  if (piece.size() >= 4 && piece[0] == '!') {
    int status = 0;
    for (size_t i = 1; i < 4; ++i) status = status * 10 + (piece[i] >= '0' && piece[i] <= '9' ? piece[i] - '0' : 0);
    return Failure(status, piece.substr(4));
  }
  return Answer(encipher ? EncipherPayload(piece) : piece);
}

void ReadAll(TFastXMLReader* reader) {
  if (!reader) return;
  for (int i = 0; i < 100000 && reader->Read(); ++i) {
    (void)reader->GetNodeName();
    (void)reader->GetAttributes();
  }
}

void Parse(TQuarnelServer& session, const std::string& reply, bool returnRoot) {
  try {
    TXMLNode node = session.ParseReply(reply, returnRoot);
    if (node) (void)node.Xml();
  } catch (const EQuarnelError&) {
  }
  try {
    ReadAll(session.ParseReplyFast(reply, returnRoot).get());
  } catch (const EQuarnelError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetPacketKey(TestPacketKey);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const bool native = flags & 1;
  const bool encipher = native && (flags & 2);
  const bool returnRoot = flags & 4;
  const bool get = flags & 8;
  const std::vector<std::string> pieces =
      FuzzSplit(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), 32);

  TQuarnelServer session("fuzz-session");
  session.SetTransportKind(0);
  auto transport = std::make_unique<TFakeTransport>();
  TFakeTransport* fake = transport.get();
  session.SetTransport(std::move(transport));
  session.SetServer("h1.example");
  session.SetUserName("fuzzer");
  session.SetPassword(EncryptString("secret"));
  session.SetEncryptionKind(native ? QuarnelEncryptionNative : QuarnelEncryptionSSL);
  session.SetAllowGet(get);
  session.SetOnPasswordExpired([flags](TQuarnelServer&, bool& handled) { handled = flags & 32; });
  for (const std::string& piece : pieces) fake->Answers.push_back(ScriptedAnswer(piece, encipher));

  const int requests = flags & 16 ? 2 : 1;
  for (int request = 0; request < requests; ++request) {
    const size_t callsBefore = fake->Calls.size();
    std::string reply;
    bool answered = false;
    try {
      session.SendRequest("<qn:get xmlns:qn=\"quarnel-node-2.2\"/>", get, reply);
      answered = true;
    } catch (const EQuarnelError&) {
    }
    // Each redirect costs one call, a refused GET one more.
    FuzzRequire(fake->Calls.size() - callsBefore <= 2 * (MaxQuarnelRedirects + 1), "redirects are bounded");
    FuzzRequire(IsQuarnelServerName(session.Server()), "the server name stays valid");
    FuzzRequire(session.BusyCount() == 0 && RequestsInProgress == 0, "the exchange is counted down");
    if (answered) Parse(session, reply, returnRoot);
  }
  // The parsers over the raw answers too, which reach them without a valid head.
  if (!pieces.empty()) Parse(session, pieces.front(), returnRoot);
  return 0;
}
