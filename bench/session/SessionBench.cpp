// Requests per second through the server session against a bare libcurl POST loop, both to the
// in-process stand-in service, with answers of 10 KB.
//
// The yardstick pairs:
//   XMLHTTP kind, SSL encryption (https): a new client, and so a new TLS connection, for every
//     exchange; the bare loop makes a new easy handle for every POST.
//   Legacy kind, SSL encryption: one kept-alive connection; the bare loop reuses one handle.
// Beside them, as figures: the native encryption (http, enciphered and compressed both ways)
// and the default "Advanced IE" kind.
//
// Overhead = 1 - session rate / bare rate of the same pair.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"
#include "client/core/UnitQuarnelServer.h"
#include "platform/http/HttpClient.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/TestCertificate.h"

namespace {

const char* const Request = "<qn:update xmlns:qn=\"quarnel-node-2.2\"/>";

// About 10 KB of answer: rows of attributes, as a list answer looks.
std::string TenKilobyteAnswer() {
  std::string rows;
  for (int i = 0; rows.size() < 10 * 1024 - 200; ++i) {
    rows += "<qn:row id=\"" + std::to_string(1000 + i) + "\" name=\"Supplier " + std::to_string(i) +
            "\" amount=\"" + std::to_string(i * 37 % 10000) + ".25\" status=\"open\"/>";
  }
  return "<qn:update xmlns:qn=\"quarnel-node-2.2\" status=\"ok\">" + rows + "</qn:update>";
}

struct TServices {
  std::unique_ptr<TLocalService> Https;
  std::unique_ptr<TLocalService> Http;
  size_t AnswerSize = 0;

  TServices() {
    SetPacketKey(LocalServiceTestPacketKey());
    SetUsePrivateCipherInstances(true);
    SetHttpCAFile(SharedTestCertificate().CertFile);
    Https = StartTestService(true);
    Http = StartTestService(false);
    const std::string answer = TenKilobyteAnswer();
    AnswerSize = answer.size();
    Https->SetAnswer("update", answer);
    Http->SetAnswer("update", answer);
  }
};

TServices& Services() {
  static TServices services;
  return services;
}

std::unique_ptr<TQuarnelServer> MakeSession(TLocalService& service, const char* transport, const char* encryption) {
  auto session = std::make_unique<TQuarnelServer>("bench-session");
  session->SetVersion("1.0.0.0");
  session->LoadConnection(LoadXML(
      "<qn:connection xmlns:qn=\"quarnel-node-2.2\" name=\"Bench\" server=\"" + service.Host() +
      "\" username=\"tester\" password=\"" + EncryptString("secret") + "\" userid=\"42\" transport=\"" + transport +
      "\" encryption=\"" + encryption + "\"/>"));
  return session;
}

void SessionLoop(benchmark::State& state, TLocalService& service, const char* transport, const char* encryption) {
  auto session = MakeSession(service, transport, encryption);
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string reply = session->SendRequest(Request, session->AllowGet());
    if (reply.size() < Services().AnswerSize) throw std::runtime_error("short answer: " + reply);
    bytes += reply.size();
    benchmark::DoNotOptimize(reply.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

size_t AppendBody(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// The same POST the session sends, set up as the one client sets it up.
void BareCurlLoop(benchmark::State& state, bool reuseHandle) {
  TLocalService& service = *Services().Https;
  const std::string url = service.BaseUrl() + QuarnelSslEndpointPath;
  TQuarnelServer envelopeMaker;
  envelopeMaker.SetUserName("tester");
  envelopeMaker.SetPassword(EncryptString("secret"));
  envelopeMaker.SetUserId("42");
  const std::string body = "data=" + envelopeMaker.BuildEnvelope(Request);
  const std::string caFile = SharedTestCertificate().CertFile;
  const std::string userAgent = reuseHandle ? "Mozilla/3.0 (compatible; Kv9 Indy 42)"
                                            : "Mozilla/4.0 (compatible; Kv9 Standard IE 42)";
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
  headers = curl_slist_append(headers, "Expect:");

  CURL* kept = reuseHandle ? curl_easy_init() : nullptr;
  size_t bytes = 0;
  std::string answer;
  for (auto _ : state) {
    CURL* handle = reuseHandle ? kept : curl_easy_init();
    if (reuseHandle) curl_easy_reset(handle);
    answer.clear();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
    const CURLcode code = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (!reuseHandle) curl_easy_cleanup(handle);
    if (code != CURLE_OK || status != 200 || answer.size() < Services().AnswerSize) {
      throw std::runtime_error(std::string("bare POST failed: ") + curl_easy_strerror(code));
    }
    bytes += answer.size();
  }
  if (kept) curl_easy_cleanup(kept);
  curl_slist_free_all(headers);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_BareCurl_NewHandle_Https(benchmark::State& state) { BareCurlLoop(state, false); }
void BM_Session_XMLHTTP_SSL(benchmark::State& state) { SessionLoop(state, *Services().Https, "XMLHTTP", "SSL"); }
void BM_BareCurl_KeptHandle_Https(benchmark::State& state) { BareCurlLoop(state, true); }
void BM_Session_Legacy_SSL(benchmark::State& state) { SessionLoop(state, *Services().Https, "Legacy", "SSL"); }
void BM_Session_XMLHTTP_Native(benchmark::State& state) { SessionLoop(state, *Services().Http, "XMLHTTP", "Native"); }
void BM_Session_AdvancedIE_SSL(benchmark::State& state) {
  SessionLoop(state, *Services().Https, "Advanced IE", "SSL");
}
void BM_Session_AdvancedIE_Native(benchmark::State& state) {
  SessionLoop(state, *Services().Http, "Advanced IE", "Native");
}

// The session's own work per request, over a transport that hands back the service's wire
// answer from memory: envelope, enciphering, splitting, deciphering and expanding.
class TCannedTransport : public THTTPTransport {
public:
  std::string Wire;
  THTTPTransportKind Kind() const override { return THTTPTransportKind::tkXMLHTTP; }

protected:
  std::string Exchange(bool, TStream*) override { return Wire; }
};

void SessionInMemory(benchmark::State& state, bool native) {
  Services();  // the packet key
  const std::string payload = TenKilobyteAnswer();
  auto session = std::make_unique<TQuarnelServer>("bench-session");
  session->SetUserName("tester");
  session->SetPassword(EncryptString("secret"));
  session->SetUserId("42");
  session->SetServer("127.0.0.1:1");
  session->SetEncryptionKind(native ? QuarnelEncryptionNative : QuarnelEncryptionSSL);
  auto transport = std::make_unique<TCannedTransport>();
  transport->Wire = TLocalService::NormalHead() + "</sv>" +
                    (native ? EncryptText(CompressString(payload, true), true) : payload);
  session->SetTransport(std::move(transport));
  for (auto _ : state) {
    const std::string reply = session->SendRequest(Request, session->AllowGet());
    benchmark::DoNotOptimize(reply.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_SessionOnly_SSL(benchmark::State& state) { SessionInMemory(state, false); }
void BM_SessionOnly_Native(benchmark::State& state) { SessionInMemory(state, true); }

BENCHMARK(BM_SessionOnly_SSL);
BENCHMARK(BM_SessionOnly_Native);
BENCHMARK(BM_BareCurl_NewHandle_Https)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Session_XMLHTTP_SSL)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_BareCurl_KeptHandle_Https)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Session_Legacy_SSL)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Session_XMLHTTP_Native)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Session_AdvancedIE_SSL)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Session_AdvancedIE_Native)->UseRealTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
