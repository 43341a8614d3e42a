// Peak resident-memory growth per byte of answer: a connection refresh's answer of 1, 16 and
// 64 MB of small elements taken through the session (transport, split, expansion, the reply
// string and the tree ParseReply builds), against the bare libxml2 tree of the same bytes.
//
// Each side runs in a fresh child process (fork) so that one case's heap never lends memory to
// the next; the child resets its high-water mark (/proc/self/clear_refs), does the work with the
// result kept alive and reports VmHWM less the resident size it started from. The service runs
// in the parent, so its copies of the answer are not counted.
//
// Before the figures are reported both children's trees are compared: the session's answer
// element and the anchor's must serialise to the same bytes.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelServer.h"
#include "platform/http/HttpClient.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/TestCertificate.h"

namespace {

const char* const ConnectionRequest =
    "<qn:connection xmlns:qn=\"quarnel-node-2.2\" name=\"Bench\" server=\"localhost\"/>";

// The answer to a refresh: the connection element with many small children.
std::string ConnectionAnswer(size_t megabytes) {
  const size_t size = megabytes * 1024 * 1024;
  std::string s;
  s.reserve(size + 256);
  s = "<qn:connection xmlns:qn=\"quarnel-node-2.2\" name=\"Bench\" server=\"localhost\">";
  const std::string close = "</qn:connection>";
  for (int i = 0; s.size() + close.size() < size - 64; ++i) {
    const std::string n = std::to_string(i);
    s += "<qn:project id=\"" + n + "\" name=\"P" + n + "\"/>";
  }
  s += close;
  return s;
}

struct TServices {
  std::unique_ptr<TLocalService> Https;
  TServices() {
    SetPacketKey(LocalServiceTestPacketKey());
    SetUsePrivateCipherInstances(true);
    SetHttpCAFile(SharedTestCertificate().CertFile);
    Https = StartTestService(true);
    Https->SetAnswer("update", "<qn:update xmlns:qn=\"quarnel-node-2.2\" status=\"ok\"/>");
  }
};

TServices& Services() {
  static TServices services;
  return services;
}

long StatusKilobytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t length = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, length, field) == 0) return std::stol(line.substr(length + 1));
  return -1;
}

// Forgets the high-water mark; the resident size it now stands at.
long ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return StatusKilobytes("VmRSS");
}

std::string Dump(xmlNodePtr node) {
  xmlBufferPtr buffer = xmlBufferCreate();
  xmlNodeDump(buffer, node->doc, node, 0, 0);
  std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                   static_cast<size_t>(xmlBufferLength(buffer)));
  xmlBufferFree(buffer);
  return text;
}

struct TChildResult {
  long GrowthKB = -1;
  // The session only: after the answer has also taken the stored connection's place.
  long StoredGrowthKB = -1;
  size_t DumpHash = 0;
  size_t DumpSize = 0;
  char Error[256] = {};
};

// Runs work in a fresh child; work fills in the growth and the tree's serialisation.
TChildResult InChild(const std::function<void(TChildResult&)>& work) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    TChildResult result;
    try {
      work(result);
    } catch (const std::exception& error) {
      std::snprintf(result.Error, sizeof result.Error, "%s", error.what());
    }
    const ssize_t written = write(fds[1], &result, sizeof result);
    _exit(written == static_cast<ssize_t>(sizeof result) ? 0 : 1);
  }
  close(fds[1]);
  TChildResult result;
  const ssize_t got = read(fds[0], &result, sizeof result);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (got != static_cast<ssize_t>(sizeof result)) std::snprintf(result.Error, sizeof result.Error, "the child died");
  return result;
}

// The peak is read before the tree is serialised for the comparison.
void Record(TChildResult& result, long growthKB, const std::string& dump) {
  result.GrowthKB = growthKB;
  result.DumpHash = std::hash<std::string>{}(dump);
  result.DumpSize = dump.size();
}

// The bare libxml2 tree of the answer as it arrives (status head, answer, "</sv>").
TChildResult AnchorPeak(const std::string& wire) {
  return InChild([&](TChildResult& result) {
    xmlInitParser();
    const long before = ResetPeak();
    xmlDocPtr doc = xmlReadMemory(wire.data(), static_cast<int>(wire.size()), nullptr, "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NODICT | XML_PARSE_HUGE);
    if (doc == nullptr) throw std::runtime_error("libxml2 refused the answer");
    const long peak = StatusKilobytes("VmHWM");
    Record(result, peak - before, Dump(xmlDocGetRootElement(doc)->children));
    xmlFreeDoc(doc);
  });
}

// A refresh through the session: request, answer, ParseReply's tree.
TChildResult SessionPeak() {
  return InChild([](TChildResult& result) {
    TLocalService& service = *Services().Https;
    TQuarnelServer session("bench-memory");
    session.SetVersion("1.0.0.0");
    session.LoadConnection(LoadXML(
        "<qn:connection xmlns:qn=\"quarnel-node-2.2\" name=\"Bench\" server=\"" + service.Host() +
        "\" username=\"tester\" password=\"" + EncryptString("secret") +
        "\" userid=\"42\" transport=\"XMLHTTP\" encryption=\"SSL\"/>"));
    // Libraries and the connection warmed with a small request first.
    session.SendRequest("<qn:update xmlns:qn=\"quarnel-node-2.2\"/>", false);
    // The connections document the refresh puts the answer into.
    const TXMLNode connections = LoadXML(
        "<qn:connections xmlns:qn=\"quarnel-node-2.2\"><qn:connection name=\"Bench\"/></qn:connections>");
    const long before = ResetPeak();
    TXMLNode answer;
    {
      std::string reply;
      session.SendRequest(ConnectionRequest, false, reply, false);
      answer = session.ParseReply(reply);
    }
    if (!answer) throw std::runtime_error("no answer element");
    const long peak = StatusKilobytes("VmHWM");
    // As the navigation tree stores it, the parsed answer dropped afterwards.
    ReplaceNode(connections.FirstChild(), answer);
    answer = TXMLNode();
    result.StoredGrowthKB = StatusKilobytes("VmHWM") - before;
    Record(result, peak - before, Dump(connections.FirstChild().Raw()));
  });
}

void BM_RefreshPeakMemory(benchmark::State& state) {
  const size_t megabytes = static_cast<size_t>(state.range(0));
  const std::string answer = ConnectionAnswer(megabytes);
  Services().Https->SetAnswer("connection", answer);
  const std::string wire = TLocalService::NormalHead() + answer + "</sv>";
  TChildResult anchor;
  TChildResult session;
  for (auto _ : state) {
    anchor = AnchorPeak(wire);
    session = SessionPeak();
  }
  if (anchor.Error[0] != 0 || session.Error[0] != 0) {
    state.SkipWithError((std::string("anchor: ") + anchor.Error + "; session: " + session.Error).c_str());
    return;
  }
  if (anchor.DumpHash != session.DumpHash || anchor.DumpSize != session.DumpSize) {
    state.SkipWithError("the session's tree and libxml2's differ");
    return;
  }
  const double bytes = static_cast<double>(answer.size());
  const double anchorRatio = static_cast<double>(anchor.GrowthKB) * 1024 / bytes;
  const double sessionRatio = static_cast<double>(session.GrowthKB) * 1024 / bytes;
  state.counters["answer_MB"] = bytes / (1024 * 1024);
  state.counters["anchor_growth_MB"] = static_cast<double>(anchor.GrowthKB) / 1024;
  state.counters["session_growth_MB"] = static_cast<double>(session.GrowthKB) / 1024;
  state.counters["anchor_x"] = anchorRatio;
  state.counters["session_x"] = sessionRatio;
  state.counters["vs_anchor"] = sessionRatio / anchorRatio;
  // The whole refresh: the navigation tree imports the answer into the connections document.
  state.counters["stored_x"] = static_cast<double>(session.StoredGrowthKB) * 1024 / bytes;
  state.counters["goal_met"] = sessionRatio / anchorRatio <= 4.0 ? 1 : 0;
}

}  // namespace

BENCHMARK(BM_RefreshPeakMemory)->Arg(1)->Arg(16)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
