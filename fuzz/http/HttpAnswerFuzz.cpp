// The HTTP client's answer handling under a real socket: a loopback server sends the input as
// the whole answer (status line, headers, chunking, redirects, early close) to a GET or POST.
// It must end with an answer or an error, never take more than the answer limit, and never
// follow a redirect.
//
// Input: one flag byte (bit 0: POST; bit 1: the body streamed through OnData), then the answer.
// Seeds: fuzz/http/seeds.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "fuzz/FuzzSupport.h"
#include "platform/http/HttpClient.h"

namespace {

constexpr int64_t KLimit = 64 * 1024;

// Answers each connection with the current input once the request's head has arrived.
class TAnswerServer {
public:
  TAnswerServer() {
    FListener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    FuzzRequire(::bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
    FuzzRequire(::listen(FListener, 8) == 0, "listen");
    socklen_t length = sizeof address;
    ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length);
    FPort = ntohs(address.sin_port);
    std::thread([this] { Serve(); }).detach();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(FPort) + "/answer"; }
  void SetAnswer(std::string answer) {
    std::lock_guard<std::mutex> lock(FLock);
    FAnswer = std::move(answer);
  }

private:
  void Serve() {
    while (true) {
      const int connection = ::accept(FListener, nullptr, nullptr);
      if (connection < 0) continue;
      std::string head;
      char buffer[4096];
      while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        head.append(buffer, static_cast<size_t>(got));
      }
      std::string answer;
      {
        std::lock_guard<std::mutex> lock(FLock);
        answer = FAnswer;
      }
      ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
      ::shutdown(connection, SHUT_WR);
      // Drain what the client still sends (a POST body) so that the close does not reset.
      while (::recv(connection, buffer, sizeof buffer, 0) > 0) {
      }
      ::close(connection);
    }
  }

  int FListener = -1;
  int FPort = 0;
  std::mutex FLock;
  std::string FAnswer;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TAnswerServer server;
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  server.SetAnswer(std::string(reinterpret_cast<const char*>(data + 1), size - 1));

  THttpClient client;
  THttpRequest request;
  request.Url = server.Url();
  request.Method = (flags & 1) ? THttpMethod::hmPost : THttpMethod::hmGet;
  request.Body = "a=1&b=2";
  request.FreshConnection = true;
  request.TimeoutMs = 3000;
  request.MaxAnswerBytes = KLimit;
  int64_t streamed = 0;
  if (flags & 2) request.OnData = [&](int, std::string_view piece) { streamed += static_cast<int64_t>(piece.size()); };
  const THttpResponse response = client.Perform(request);
  FuzzRequire(static_cast<int64_t>(response.Body.size()) <= KLimit && streamed <= KLimit, "answer limit kept");
  FuzzRequire(response.Completed || !response.Error.empty(), "a failure carries its text");
  if (flags & 2) FuzzRequire(response.Body.empty(), "a streamed body stays out of the response");
  return 0;
}
