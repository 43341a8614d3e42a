#pragma once
// A transport that answers from a script instead of the network, and helpers that read back what
// the session sent.

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitHTTPTransport.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"

namespace quarnel_server_test {

inline constexpr const char* TestPacketKey = "SessionTestKey-7Hq2Lm9Xw4Rt6Vz1";

struct TFakeCall {
  bool Post = false;
  std::string Url;
  std::string PostData;
  std::string UserAgent;
};

struct TFakeAnswer {
  int Status = 200;
  std::string Body;
  // Fails through HandleError with the status and Message, as a kind does for a refused status.
  bool Fail = false;
  std::string Message;
};

inline TFakeAnswer Answer(std::string body) { return {200, std::move(body), false, {}}; }
inline TFakeAnswer Failure(int status, std::string message) { return {status, {}, true, std::move(message)}; }

class TFakeTransport : public THTTPTransport {
public:
  std::deque<TFakeAnswer> Answers;
  // When set, answers come from here instead of the queue.
  std::function<TFakeAnswer(const TFakeCall&)> Responder;
  std::vector<TFakeCall> Calls;

  THTTPTransportKind Kind() const override { return THTTPTransportKind::tkXMLHTTP; }

protected:
  std::string Exchange(bool post, TStream*) override {
    TFakeCall call{post, Url(), PostData(), UserAgent()};
    Calls.push_back(call);
    TFakeAnswer answer;
    if (Responder) {
      answer = Responder(call);
    } else if (!Answers.empty()) {
      answer = Answers.front();
      Answers.pop_front();
    }
    if (answer.Fail) {
      HandleError(answer.Status, answer.Message);
      return {};
    }
    SetLastStatus(answer.Status);
    return answer.Body;
  }
};

// The value after "data=" of a call: the query of a GET, the body of a POST.
inline std::string CallData(const TFakeCall& call) {
  if (call.Post) return call.PostData.compare(0, 5, "data=") == 0 ? call.PostData.substr(5) : std::string();
  const size_t at = call.Url.find("?data=");
  return at == std::string::npos ? std::string() : call.Url.substr(at + 6);
}

// The envelope element of a call, deciphered when native.
inline TXMLNode CallEnvelope(const TFakeCall& call, bool native) {
  const std::string data = CallData(call);
  return LoadXML(native ? DecryptText(data, true) : data);
}

inline std::string Head(const std::string& attributes = {}, const std::string& text = {}) {
  return "<sv td=\"2024-01-02T03:04:05\"" + attributes + ">" + text;
}

// An answer as the service sends it: head, "</sv>", payload (compressed and enciphered when
// native), side blocks.
inline std::string WireAnswer(const std::string& head, const std::string& payload, bool native,
                              const std::string& sideBlocks = {}) {
  const std::string wire = native && !payload.empty() ? EncryptText(CompressString(payload, true), true) : payload;
  return head + "</sv>" + wire + sideBlocks;
}

}  // namespace quarnel_server_test
