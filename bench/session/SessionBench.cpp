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
// Overhead = session time / bare time - 1 of the same pair (the bare rate over the session rate,
// less one). The paired benchmarks alternate one bare POST and one session request, which keeps
// the comparison fair on a loaded machine; the in-memory ones give the session's own work per
// request without any network.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <time.h>

#include <chrono>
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

// The same POST the session sends, set up as the one client sets it up: a new easy handle for
// every POST, or one kept handle (and connection).
class TBarePost {
public:
  explicit TBarePost(bool reuseHandle) : FReuse(reuseHandle) {
    TLocalService& service = *Services().Https;
    FUrl = service.BaseUrl() + QuarnelSslEndpointPath;
    TQuarnelServer envelopeMaker;
    envelopeMaker.SetUserName("tester");
    envelopeMaker.SetPassword(EncryptString("secret"));
    envelopeMaker.SetUserId("42");
    FBody = "data=" + envelopeMaker.BuildEnvelope(Request);
    FCAFile = SharedTestCertificate().CertFile;
    FUserAgent = FReuse ? "Mozilla/3.0 (compatible; Kv9 Indy 42)" : "Mozilla/4.0 (compatible; Kv9 Standard IE 42)";
    FHeaders = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    FHeaders = curl_slist_append(FHeaders, "Expect:");
    if (FReuse) FKept = curl_easy_init();
  }
  ~TBarePost() {
    if (FKept) curl_easy_cleanup(FKept);
    curl_slist_free_all(FHeaders);
  }

  // The answer's size.
  size_t Post() {
    CURL* handle = FReuse ? FKept : curl_easy_init();
    if (FReuse) curl_easy_reset(handle);
    FAnswer.clear();
    curl_easy_setopt(handle, CURLOPT_URL, FUrl.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_CAINFO, FCAFile.c_str());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, FUserAgent.c_str());
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(FBody.size()));
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, FBody.data());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, FHeaders);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &FAnswer);
    const CURLcode code = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (!FReuse) curl_easy_cleanup(handle);
    if (code != CURLE_OK || status != 200 || FAnswer.size() < Services().AnswerSize) {
      throw std::runtime_error(std::string("bare POST failed: ") + curl_easy_strerror(code));
    }
    return FAnswer.size();
  }
  const std::string& Answer() const { return FAnswer; }

private:
  bool FReuse;
  std::string FUrl;
  std::string FBody;
  std::string FCAFile;
  std::string FUserAgent;
  curl_slist* FHeaders = nullptr;
  CURL* FKept = nullptr;
  std::string FAnswer;
};

void BareCurlLoop(benchmark::State& state, bool reuseHandle) {
  TBarePost bare(reuseHandle);
  size_t bytes = 0;
  for (auto _ : state) bytes += bare.Post();
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// One bare POST and one session request in turn, each timed, so that both meet the same load
// of a shared machine; the counters give both rates and the session's overhead in percent.
void PairedLoop(benchmark::State& state, const char* transport, bool reuseHandle) {
  TBarePost bare(reuseHandle);
  auto session = MakeSession(*Services().Https, transport, "SSL");
  {
    // Before timing: both bring the service's answer. The wire is the head, "</sv>" and the
    // answer; the session hands it back inside the head (whose time may have moved on).
    const std::string expected = TenKilobyteAnswer();
    bare.Post();
    const std::string reply = session->SendRequest(Request, session->AllowGet());
    const std::string& wire = bare.Answer();
    const size_t close = wire.find("</sv>");
    const std::string tail = expected + "</sv>";
    if (close == std::string::npos || wire.compare(0, 4, "<sv ") != 0 || wire.substr(close + 5) != expected ||
        reply.size() != close + tail.size() || reply.compare(0, 4, "<sv ") != 0 ||
        reply.compare(close, tail.size(), tail) != 0) {
      state.SkipWithError("the session and the bare POST bring different answers");
      return;
    }
  }
  using TClock = std::chrono::steady_clock;
  TClock::duration bareTime{};
  TClock::duration sessionTime{};
  // CPU time of this thread for each side (the service's threads left out): the wall times
  // include the service's answer and the load of a shared machine.
  double bareCpu = 0;
  double sessionCpu = 0;
  const auto threadCpu = [] {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
  };
  // Which goes first alternates too.
  bool bareFirst = true;
  for (auto _ : state) {
    std::string reply;
    const double cpuStart = threadCpu();
    const auto start = TClock::now();
    if (bareFirst) bare.Post();
    else reply = session->SendRequest(Request, session->AllowGet());
    const auto middle = TClock::now();
    const double cpuMiddle = threadCpu();
    if (bareFirst) reply = session->SendRequest(Request, session->AllowGet());
    else bare.Post();
    const auto end = TClock::now();
    const double cpuEnd = threadCpu();
    if (reply.size() < Services().AnswerSize) throw std::runtime_error("short answer: " + reply);
    bareTime += bareFirst ? middle - start : end - middle;
    sessionTime += bareFirst ? end - middle : middle - start;
    bareCpu += bareFirst ? cpuMiddle - cpuStart : cpuEnd - cpuMiddle;
    sessionCpu += bareFirst ? cpuEnd - cpuMiddle : cpuMiddle - cpuStart;
    bareFirst = !bareFirst;
  }
  const double bareSeconds = std::chrono::duration<double>(bareTime).count();
  const double sessionSeconds = std::chrono::duration<double>(sessionTime).count();
  const double n = static_cast<double>(state.iterations());
  state.counters["bare_per_s"] = n / bareSeconds;
  state.counters["session_per_s"] = n / sessionSeconds;
  state.counters["overhead_pct"] = 100.0 * (sessionSeconds / bareSeconds - 1.0);
  state.counters["bare_cpu_us"] = 1e6 * bareCpu / n;
  state.counters["session_cpu_us"] = 1e6 * sessionCpu / n;
  state.counters["cpu_overhead_pct"] = 100.0 * (sessionCpu / bareCpu - 1.0);
}

void BM_Paired_XMLHTTP_SSL_vs_NewHandle(benchmark::State& state) { PairedLoop(state, "XMLHTTP", false); }
void BM_Paired_Legacy_SSL_vs_KeptHandle(benchmark::State& state) { PairedLoop(state, "Legacy", true); }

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

BENCHMARK(BM_Paired_XMLHTTP_SSL_vs_NewHandle)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Paired_Legacy_SSL_vs_KeptHandle)->UseRealTime()->MinTime(3.0);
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
