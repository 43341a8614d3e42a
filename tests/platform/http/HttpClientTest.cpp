/*
 * Runs THttpClient against servers started inside the test process on loopback ports. Most tests
 * start a TTestServer, whose path decides how it answers, send requests with Perform, and then
 * compare the response with what the server recorded. TDyingConnectionServer speaks HTTP over raw
 * sockets, because its test needs a connection closed at an exact point. The servers work on their
 * own threads, so what they record is behind a mutex or atomic. The answer limit, CA file,
 * low-speed limit and installed wait are process-wide, so a test that changes one must put it back
 * before it ends.
 */
#include "platform/http/HttpClient.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tools/localservice/TestCertificate.h"

namespace {

// One request as the server received it. A header the client did not send is left as empty text,
// which is how the tests check for absence.
struct TSeen {
  std::string Method;
  std::string Target;
  std::string Body;
  std::string UserAgent;
  std::string ContentType;
  std::string Expect;
  std::string Custom;
  // The client's end of the connection. Two requests with the same port came over one kept
  // connection, a different port means a new one.
  int RemotePort = 0;
};

// A small server on loopback that answers by path and remembers what it saw.
class TTestServer {
public:
  // Returns only when the server is accepting, so a test can send at once. The port is bound
  // before the thread starts, which makes FPort fixed by the time Url() can be called.
  explicit TTestServer(bool https) {
    if (https) {
      const TTestCertificate& certificate = SharedTestCertificate();
      FServer = std::make_unique<httplib::SSLServer>(certificate.CertFile.c_str(), certificate.KeyFile.c_str());
    } else {
      FServer = std::make_unique<httplib::Server>();
    }
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
      Remember(request);
      Answer(request, response);
    };
    FServer->set_tcp_nodelay(true);
    // Both routes match any path; Answer makes the real choice. Other methods have no handler
    // here.
    FServer->Get(".*", handler);
    FServer->Post(".*", handler);
    FPort = FServer->bind_to_any_port("127.0.0.1");
    // Thrown before the thread exists, so there is nothing to join on this way out.
    if (FPort <= 0) throw std::runtime_error("cannot bind the test server");
    FThread = std::thread([this] { FServer->listen_after_bind(); });
    while (!FServer->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // stop() makes listen_after_bind return, and only then can the join finish. Without the join,
  // destroying a running std::thread would end the process.
  ~TTestServer() {
    FServer->stop();
    FThread.join();
  }

  // The host can be replaced to reach the same server under another name, as the certificate test
  // does with localhost.
  std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const {
    return std::string(FHttps() ? "https://" : "http://") + host + ":" + std::to_string(FPort) + path;
  }
  int Port() const { return FPort; }
  // Hands out a copy made under the lock, so a test can walk through it while handler threads go
  // on adding.
  std::vector<TSeen> Seen() {
    std::lock_guard<std::mutex> guard(FLock);
    return FSeen;
  }
  // Compares the whole target, query included, so "/a?x=1" is no hit for "/a".
  int Hits(const std::string& target) {
    int hits = 0;
    for (const TSeen& seen : Seen()) hits += seen.Target == target ? 1 : 0;
    return hits;
  }

private:
  // Asks the server object itself for its kind, so the scheme in Url() cannot drift from the
  // choice made in the constructor.
  bool FHttps() const { return dynamic_cast<httplib::SSLServer*>(FServer.get()) != nullptr; }

  // Called before Answer, so a request is already on record when its client gets the response. The
  // copy is filled outside the lock and only the append is guarded.
  void Remember(const httplib::Request& request) {
    TSeen seen;
    seen.Method = request.method;
    // The target keeps its escapes as they came over the wire, while Answer uses the decoded path.
    // The escaping test depends on the raw form.
    seen.Target = request.target;
    seen.Body = request.body;
    seen.UserAgent = request.get_header_value("User-Agent");
    seen.ContentType = request.get_header_value("Content-Type");
    seen.Expect = request.get_header_value("Expect");
    seen.Custom = request.get_header_value("X-Custom");
    seen.RemotePort = request.remote_port;
    std::lock_guard<std::mutex> guard(FLock);
    FSeen.push_back(seen);
  }

  static void Answer(const httplib::Request& request, httplib::Response& response) {
    const std::string& path = request.path;
    if (path.rfind("/status/", 0) == 0) {
      // The prefix "/status/" is 8 characters long, so "/status/404" gives status 404 and the body
      // "body-404".
      response.status = std::atoi(path.substr(8).c_str());
      response.set_content("body-" + path.substr(8), "text/plain");
    } else if (path == "/redirect") {
      response.status = 302;
      response.set_header("Location", "/target");
      response.set_content("moved", "text/plain");
    } else if (path == "/slow") {
      // Longer than the 100 ms timeout of the failure test, and long enough for an installed wait
      // to be polled several times.
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
      response.set_content("late", "text/plain");
    } else if (path == "/trickle") {
      // A byte every 300 ms, up to 100 of them: a server that is alive but all but stalled.
      response.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
        // The offset is the number of bytes already sent. With one byte per call the end comes
        // after 100 calls, about 30 seconds.
        if (offset >= 100) {
          sink.done();
          return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Passing on a failed write ends the answer once the client has gone. Otherwise the
        // handler would sleep through the rest of the trickle and hold up the server's shutdown.
        return sink.write("t", 1);
      });
    } else if (path == "/big") {
      response.set_content(std::string(300000, 'x'), "application/octet-stream");
    } else if (path == "/big-chunked") {
      // No announced length: 300 pieces of 1000 bytes.
      response.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
        // The offset grows by 1000 a call, so it lands exactly on 300000 after 300 pieces.
        if (offset >= 300000) {
          sink.done();
        } else {
          const std::string piece(1000, 'y');
          sink.write(piece.data(), piece.size());
        }
        return true;
      });
    } else {
      // Paths without a rule of their own echo the body, so a plain GET is answered with just
      // "echo:".
      response.set_content("echo:" + request.body, "text/plain");
    }
  }

  std::unique_ptr<httplib::Server> FServer;
  std::thread FThread;
  int FPort = 0;
  std::mutex FLock;
  std::vector<TSeen> FSeen;
};

// Sets the address alone and leaves every other option at its default, which makes it a GET. Tests
// change single fields on the result.
THttpRequest Get(const std::string& url) {
  THttpRequest request;
  request.Url = url;
  return request;
}

// Sets an environment variable for one test.
class TScopedEnvironment {
public:
  // Remembers whether the variable existed at all, since unset and empty can mean different things
  // to a reader. The old value is copied before setenv, which may invalidate the pointer from
  // getenv.
  TScopedEnvironment(const char* name, const std::string& value) : FName(name) {
    if (const char* old = std::getenv(name)) {
      FHad = true;
      FOld = old;
    }
    setenv(name, value.c_str(), 1);
  }
  ~TScopedEnvironment() {
    if (FHad) setenv(FName, FOld.c_str(), 1);
    else unsetenv(FName);
  }

private:
  // Only the pointer is kept, so the name must outlive this object. The tests pass literals.
  const char* FName;
  bool FHad = false;
  std::string FOld;
};

// A keep-alive server that answers the first request of the first connection, then reads the
// second request on that connection whole and closes it without a word (as a server that
// carried the request out and died); later connections are answered again. Counts requests.
class TDyingConnectionServer {
public:
  // The port in the address stays zero, so the system picks a free one. Listening starts before
  // the thread does, so a client may connect before Serve reaches accept.
  TDyingConnectionServer() {
    FListener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(FListener, 4) != 0)
      throw std::runtime_error("cannot bind the test server");
    // Reads back the port the system chose, which Url() needs.
    socklen_t length = sizeof address;
    ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length);
    FPort = ntohs(address.sin_port);
    FThread = std::thread([this] { Serve(); });
  }
  // The shutdown wakes a blocked accept, and Serve then returns. A Serve still waiting in
  // ReadRequest goes on only when the client sends more or closes, so the client should be
  // destroyed first, as it is when declared after the server.
  ~TDyingConnectionServer() {
    ::shutdown(FListener, SHUT_RDWR);
    ::close(FListener);
    FThread.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(FPort) + "/update"; }
  int Requests() const { return FRequests; }

private:
  // One request: the head up to the blank line and then Content-Length bytes; false at the end.
  static bool ReadRequest(int connection) {
    std::string data;
    char buffer[4096];
    size_t headEnd = std::string::npos;
    size_t length = 0;
    while (true) {
      // The search stops once the end of the head is found, so a blank line inside the body cannot
      // move it.
      if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
        const size_t at = data.find("Content-Length: ");
        // "Content-Length: " is 16 characters, so the number starts at that distance. A match
        // after the head belongs to the body and is ignored.
        if (at != std::string::npos && at < headEnd) length = std::stoul(data.substr(at + 16));
      }
      // The 4 is the blank line itself. For the 12-byte body "<qn:update/>" the request is whole
      // at headEnd + 16 bytes; without a length it ends with the head.
      if (headEnd != std::string::npos && data.size() >= headEnd + 4 + length) return true;
      const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
      // Zero means the client closed the connection and a negative value is an error. Both end the
      // request loop in Serve.
      if (got <= 0) return false;
      data.append(buffer, static_cast<size_t>(got));
    }
  }
  static void Answer(int connection) {
    // The announced length tells the client where the answer ends without a close, so it can keep
    // the connection. MSG_NOSIGNAL stops a vanished client from killing the test process with
    // SIGPIPE.
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: keep-alive\r\n\r\nok";
    ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
  }
  // Serves one connection at a time on the single thread; the next is accepted only after the
  // current one is closed.
  void Serve() {
    for (int connections = 0;; ++connections) {
      const int connection = ::accept(FListener, nullptr, nullptr);
      if (connection < 0) return;
      for (int request = 0; ReadRequest(connection); ++request) {
        // Counted as soon as it is read whole, so the request that never gets an answer counts
        // too.
        ++FRequests;
        if (connections == 0 && request == 1) break;  // dies after taking the second request
        Answer(connection);
      }
      ::close(connection);
    }
  }

  int FListener = -1;
  int FPort = 0;
  std::atomic<int> FRequests{0};
  std::thread FThread;
};

}  // namespace

TEST(HttpClient, ReturnsEveryStatusWithItsBody) {
  TTestServer server(false);
  THttpClient client;
  for (int status : {200, 400, 404, 414, 500}) {
    SCOPED_TRACE(status);
    const THttpResponse response = client.Perform(Get(server.Url("/status/" + std::to_string(status))));
    EXPECT_TRUE(response.Completed);
    EXPECT_EQ(response.Status, status);
    EXPECT_EQ(response.Body, "body-" + std::to_string(status));
    // The first 13 characters cover the version, the status and the blank after it, as in
    // "HTTP/1.1 404 ". The reason text is left open.
    EXPECT_EQ(response.StatusLine.substr(0, 13), "HTTP/1.1 " + std::to_string(status) + " ");
  }
}

TEST(HttpClient, PostSendsBodyHeadersAndUserAgentExactly) {
  TTestServer server(false);
  THttpClient client;
  THttpRequest request = Get(server.Url("/echo"));
  request.Method = THttpMethod::hmPost;
  // The explicit length carries the body past its zero byte. Without it the string would end after
  // the first 29 characters and the test would not cover binary content.
  request.Body = std::string("data=<cl a=\"1+1\">x&amp;y</cl>\0tail", 33);
  request.Headers = {"Content-Type: application/x-www-form-urlencoded", "X-Custom: yes"};
  request.UserAgent = "Mozilla/4.0 (compatible; test 42)";
  const THttpResponse response = client.Perform(request);
  ASSERT_TRUE(response.Completed) << response.Error;
  EXPECT_EQ(response.Body, "echo:" + request.Body);
  const TSeen seen = server.Seen().back();
  EXPECT_EQ(seen.Method, "POST");
  EXPECT_EQ(seen.Body, request.Body);
  EXPECT_EQ(seen.ContentType, "application/x-www-form-urlencoded");
  EXPECT_EQ(seen.Custom, "yes");
  EXPECT_EQ(seen.UserAgent, request.UserAgent);
  // libcurl can add "Expect: 100-continue" to a POST by itself; none may arrive here.
  EXPECT_EQ(seen.Expect, "");

  // Options of one exchange do not leak into the next on the same handle.
  const THttpResponse plain = client.Perform(Get(server.Url("/echo")));
  ASSERT_TRUE(plain.Completed);
  EXPECT_EQ(server.Seen().back().Method, "GET");
  EXPECT_EQ(server.Seen().back().UserAgent, "");
  EXPECT_EQ(server.Seen().back().Custom, "");
}

TEST(HttpClient, APostIsNeverSentAgainOnItsOwnWhenAReusedConnectionDies) {
  TDyingConnectionServer server;
  THttpClient client;
  THttpRequest request = Get(server.Url());
  request.Method = THttpMethod::hmPost;
  request.Body = "<qn:update/>";
  ASSERT_TRUE(client.Perform(request).Completed);
  // The kept connection takes the second update and dies: the caller hears of it, and the
  // update reached the server once.
  const THttpResponse died = client.Perform(request);
  EXPECT_FALSE(died.Completed);
  EXPECT_FALSE(died.Error.empty());
  // libcurl may resend a request by itself when a reused connection closes without an answer. That
  // would have made the count 3: one answered, one lost, one resent.
  EXPECT_EQ(server.Requests(), 2);
  // A retry the user asks for goes out on a new connection.
  EXPECT_TRUE(client.Perform(request).Completed);
  EXPECT_EQ(server.Requests(), 3);
}

TEST(HttpClient, NeverFollowsRedirects) {
  TTestServer server(false);
  THttpClient client;
  const THttpResponse response = client.Perform(Get(server.Url("/redirect")));
  ASSERT_TRUE(response.Completed);
  EXPECT_EQ(response.Status, 302);
  EXPECT_EQ(response.Body, "moved");
  // The redirect points back to this server, so following it would leave a hit here and return
  // status 200 instead of 302.
  EXPECT_EQ(server.Hits("/target"), 0);
}

TEST(HttpClient, KeepsConnectionsUnlessAFreshOneIsAsked) {
  TTestServer server(false);
  THttpClient client;
  client.Perform(Get(server.Url("/a")));
  client.Perform(Get(server.Url("/b")));
  THttpRequest fresh = Get(server.Url("/c"));
  fresh.FreshConnection = true;
  client.Perform(fresh);
  client.Perform(fresh);
  const std::vector<TSeen> seen = server.Seen();
  // The checks below index four entries, so the test must stop here if any request is missing.
  ASSERT_EQ(seen.size(), 4u);
  // The first two requests share a connection. Each fresh one must differ from the request before
  // it, even when that was fresh as well.
  EXPECT_EQ(seen[0].RemotePort, seen[1].RemotePort);
  EXPECT_NE(seen[2].RemotePort, seen[1].RemotePort);
  EXPECT_NE(seen[3].RemotePort, seen[2].RemotePort);
}

TEST(HttpClient, BlanksInAUrlGoAsEscapesAndPlusAndAmpersandStay) {
  TTestServer server(false);
  THttpClient client;
  const THttpResponse response = client.Perform(Get(server.Url("/q?data=<cl a=\"1+2&3\">\t</cl>")));
  ASSERT_TRUE(response.Completed) << response.Error;
  // Only the space and the tab are replaced. Quotes, angle brackets, plus and ampersand reach the
  // server as written.
  EXPECT_EQ(server.Seen().back().Target, "/q?data=<cl%20a=\"1+2&3\">%09</cl>");
}

TEST(HttpClient, QueryTextEscapingRoundTrips) {
  struct TCase {
    std::string Text;
    std::string Escaped;
  };
  const TCase cases[] = {
      {"+-09AZaz&=", "+-09AZaz&="},
      {"<cl a=\"x\">", "<cl%20a=\"x\">"},
      {"100% #1", "100%25%20%231"},
      {"\r\n\x7f\xc3\xa9", "%0D%0A%7F%C3%A9"},
  };
  // Each pair is checked in both directions. The percent sign must itself be escaped for this to
  // work: "100%" becomes "100%25", which turns back into "100%".
  for (const TCase& c : cases) {
    EXPECT_EQ(EscapeHttpQueryText(c.Text), c.Escaped);
    EXPECT_EQ(UnescapeHttpQueryText(c.Escaped), c.Text);
  }
  // A plus is not a blank, and a broken escape stays as it is.
  EXPECT_EQ(UnescapeHttpQueryText("a+b%2"), "a+b%2");
  // "%zz" has no hex digits and "%4" has one too few, so neither is decoded.
  EXPECT_EQ(UnescapeHttpQueryText("%zz%4"), "%zz%4");
}

TEST(HttpClient, StreamsTheBodyAndReportsProgress) {
  TTestServer server(false);
  THttpClient client;
  THttpRequest request = Get(server.Url("/big"));
  std::string streamed;
  std::set<int> statuses;
  // With this callback set, the body goes here piece by piece and response.Body stays empty.
  request.OnData = [&](int status, std::string_view data) {
    statuses.insert(status);
    streamed.append(data);
  };
  int64_t lastReceived = -1;
  int64_t lastTotal = -1;
  int calls = 0;
  request.OnProgress = [&](int64_t received, int64_t total) {
    // Reports may repeat a value but not go back. Starting from -1 lets a first report of 0 pass.
    EXPECT_GE(received, lastReceived);
    lastReceived = received;
    lastTotal = total;
    ++calls;
  };
  const THttpResponse response = client.Perform(request);
  ASSERT_TRUE(response.Completed);
  EXPECT_TRUE(response.Body.empty());
  EXPECT_EQ(streamed, std::string(300000, 'x'));
  EXPECT_EQ(statuses, std::set<int>{200});
  EXPECT_GT(calls, 0);
  EXPECT_EQ(lastReceived, 300000);
  // The total is known because /big announces its length.
  EXPECT_EQ(lastTotal, 300000);
}

TEST(HttpClient, AnAnswerOverTheLimitIsAbortedWhileItArrives) {
  TTestServer server(false);
  THttpClient client;
  struct TCase {
    const char* Path;
    int64_t Limit;
    bool Streamed;
    bool Completes;
  };
  const TCase cases[] = {
      {"/big", 100000, false, false},          // announced length over the limit
      {"/big-chunked", 100000, false, false},  // no length: cut off on the way
      {"/big-chunked", 100000, true, false},
      {"/big", 300000, true, true},            // exactly at the limit
      {"/big-chunked", 300000, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Path) + " limit " + std::to_string(c.Limit) + (c.Streamed ? " streamed" : ""));
    THttpRequest request = Get(server.Url(c.Path));
    request.MaxAnswerBytes = c.Limit;
    int64_t streamed = 0;
    if (c.Streamed) request.OnData = [&](int, std::string_view data) { streamed += static_cast<int64_t>(data.size()); };
    const THttpResponse response = client.Perform(request);
    EXPECT_EQ(response.Completed, c.Completes);
    // The bytes end up either in the callback or in Body, so the amount is taken from whichever
    // the case uses. It must stay within the limit even when the transfer is cut off.
    const int64_t taken = c.Streamed ? streamed : static_cast<int64_t>(response.Body.size());
    EXPECT_LE(taken, c.Limit);
    if (c.Completes) {
      EXPECT_EQ(taken, 300000);
      EXPECT_TRUE(response.Error.empty());
    } else {
      EXPECT_EQ(response.Error, HttpAnswerTooLargeError(c.Limit));
    }
  }
  // The process-wide limit applies where the request sets none; the client works on afterwards.
  SetHttpMaxAnswerBytes(1000);
  const THttpResponse limited = client.Perform(Get(server.Url("/big")));
  // Zero brings the default back, as the check below confirms. Until then the small limit would
  // apply to other requests in the process.
  SetHttpMaxAnswerBytes(0);
  EXPECT_EQ(limited.Error, HttpAnswerTooLargeError(1000));
  EXPECT_EQ(HttpMaxAnswerBytes(), KDefaultHttpMaxAnswerBytes);
  const THttpResponse again = client.Perform(Get(server.Url("/big-chunked")));
  EXPECT_TRUE(again.Completed);
  EXPECT_EQ(again.Body.size(), 300000u);
}

TEST(HttpClient, AnExceptionInACallbackComesOutAfterTheTransfer) {
  TTestServer server(false);
  THttpClient client;
  THttpRequest request = Get(server.Url("/big"));
  // An exception must not pass through libcurl's C code, so it has to be held back until the
  // transfer is over and then thrown from Perform.
  request.OnData = [](int, std::string_view) { throw std::logic_error("sink full"); };
  // The inner catch checks the text and throws again, so the outer macro can still check the type.
  EXPECT_THROW(
      {
        try {
          client.Perform(request);
        } catch (const std::logic_error& error) {
          EXPECT_STREQ(error.what(), "sink full");
          throw;
        }
      },
      std::logic_error);

  THttpRequest progress = Get(server.Url("/big"));
  progress.OnProgress = [](int64_t received, int64_t) {
    // Waits for the first bytes, so the exception strikes during the transfer and not in a report
    // made before it.
    if (received > 0) throw std::runtime_error("cancelled");
  };
  EXPECT_THROW(client.Perform(progress), std::runtime_error);

  // The client stays usable.
  const THttpResponse response = client.Perform(Get(server.Url("/status/200")));
  EXPECT_TRUE(response.Completed);
  EXPECT_EQ(response.Body, "body-200");
}

TEST(HttpClient, FailuresCarryLibcurlsText) {
  THttpClient client;
  int port = 0;
  {
    // The server lives only in this block. Afterwards nothing listens on its port, so the
    // connection is refused.
    TTestServer gone(false);
    port = gone.Port();
  }
  const THttpResponse refused = client.Perform(Get("http://127.0.0.1:" + std::to_string(port) + "/"));
  EXPECT_FALSE(refused.Completed);
  EXPECT_EQ(refused.Status, 0);
  EXPECT_FALSE(refused.Error.empty());

  TTestServer server(false);
  THttpRequest slow = Get(server.Url("/slow"));
  slow.TimeoutMs = 100;
  const THttpResponse late = client.Perform(slow);
  EXPECT_FALSE(late.Completed);
  EXPECT_EQ(late.CurlCode, 28);  // CURLE_OPERATION_TIMEDOUT
  // Leaves out the first letter so that both "Timed out" and "timed out" match.
  EXPECT_NE(late.Error.find("imed out"), std::string::npos) << late.Error;

  const THttpResponse other = client.Perform(Get("ftp://127.0.0.1/"));
  EXPECT_FALSE(other.Completed);
}

TEST(HttpClient, HttpsIsVerifiedAgainstTheExtraCAFile) {
  TTestServer server(true);
  const std::string caFile = SharedTestCertificate().CertFile;
  THttpClient client;

  // Not trusted without the CA file.
  THttpResponse response = client.Perform(Get(server.Url("/status/200")));
  EXPECT_FALSE(response.Completed);
  EXPECT_NE(response.Error.find("certificate"), std::string::npos) << response.Error;
  // The handshake fails before any HTTP is sent, so the handler must have seen nothing.
  EXPECT_EQ(server.Seen().size(), 0u);

  THttpRequest trusted = Get(server.Url("/status/200"));
  // The server's own certificate file doubles as the CA file here.
  trusted.CAFile = caFile;
  response = client.Perform(trusted);
  ASSERT_TRUE(response.Completed) << response.Error;
  EXPECT_EQ(response.Body, "body-200");

  // A kept connection or session of the trusted exchange does not let an untrusted one through.
  response = client.Perform(Get(server.Url("/status/200")));
  EXPECT_FALSE(response.Completed);

  // The certificate names 127.0.0.1 only.
  THttpRequest mismatch = Get(server.Url("/status/200", "localhost"));
  // With the CA supplied, the host name is the one thing left that can fail.
  mismatch.CAFile = caFile;
  response = client.Perform(mismatch);
  EXPECT_FALSE(response.Completed);
  EXPECT_NE(response.Error.find("localhost"), std::string::npos) << response.Error;
}

TEST(HttpClient, TheProcessWideCAFileAppliesToEveryClient) {
  TTestServer server(true);
  SetHttpCAFile(SharedTestCertificate().CertFile);
  THttpClient client;
  const THttpResponse response = client.Perform(Get(server.Url("/status/200")));
  // Cleared before the ASSERT, which leaves the test on failure and would otherwise keep the
  // setting in force for later tests.
  SetHttpCAFile("");
  ASSERT_TRUE(response.Completed) << response.Error;
  EXPECT_EQ(HttpCAFile(), "");

  THttpClient other;
  EXPECT_FALSE(other.Perform(Get(server.Url("/status/200"))).Completed);
}

TEST(HttpClient, ProxyModes) {
  TTestServer proxy(false);
  THttpClient client;

  // Names under .invalid never resolve, so an answer proves that the request went through the
  // proxy. The ordinary test server can play that part because a plain HTTP proxy gets the full
  // address as its target.
  THttpRequest explicitProxy = Get("http://service.invalid/path?x=1");
  explicitProxy.ProxyMode = THttpProxyMode::pmExplicit;
  explicitProxy.Proxy = {"127.0.0.1", proxy.Port(), "user", "pass"};
  THttpResponse response = client.Perform(explicitProxy);
  ASSERT_TRUE(response.Completed) << response.Error;
  EXPECT_EQ(proxy.Seen().back().Target, "http://service.invalid/path?x=1");

  TScopedEnvironment environment("http_proxy", "http://127.0.0.1:" + std::to_string(proxy.Port()));
  // An empty list keeps exceptions from the machine's own environment from steering the request
  // past the proxy.
  TScopedEnvironment noProxy("no_proxy", "");
  THttpRequest system = Get("http://other.invalid/");
  system.ProxyMode = THttpProxyMode::pmSystem;
  response = client.Perform(system);
  ASSERT_TRUE(response.Completed) << response.Error;
  EXPECT_EQ(proxy.Seen().back().Target, "http://other.invalid/");

  // Without a proxy the environment is ignored: the made-up host cannot be resolved.
  THttpRequest direct = Get("http://direct.invalid/");
  direct.ProxyMode = THttpProxyMode::pmNone;
  const size_t before = proxy.Seen().size();
  response = client.Perform(direct);
  EXPECT_FALSE(response.Completed);
  EXPECT_EQ(proxy.Seen().size(), before);
}

namespace {

using TClock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time cannot disturb the measured spans.
double SecondsSince(TClock::time_point start) {
  return std::chrono::duration<double>(TClock::now() - start).count();
}

// A wait that counts its calls and asks to cancel once the exchange has run for CancelAfterMs.
class TCountingWait : public IHttpWait {
public:
  // A negative value turns cancelling off, so Poll then returns false however long the exchange
  // lasts.
  int CancelAfterMs = -1;
  // Runs inside Poll, before the cancel check, and lets a test start work in the middle of an
  // exchange.
  std::function<void()> OnPoll;
  std::atomic<int> Begins{0};
  std::atomic<int> Polls{0};
  std::atomic<int> Ends{0};
  TClock::time_point Started;
  TClock::time_point CancelledAt;

  void Begin() override {
    ++Begins;
    Started = TClock::now();
  }
  bool Poll() override {
    ++Polls;
    if (OnPoll) OnPoll();
    // The time runs from Begin, not from the first poll. Returning true asks for the cancel, and
    // CancelledAt lets the test measure how soon Perform obeys.
    if (CancelAfterMs >= 0 && TClock::now() - Started >= std::chrono::milliseconds(CancelAfterMs)) {
      CancelledAt = TClock::now();
      return true;
    }
    return false;
  }
  void End() override { ++Ends; }
};

// Installs the wait for the length of a scope. It must be declared after the wait it points to, so
// that it is destroyed first and no dangling pointer stays installed.
struct TWaitInstalled {
  explicit TWaitInstalled(IHttpWait& wait) { InstallHttpWait(&wait); }
  ~TWaitInstalled() { InstallHttpWait(nullptr); }
};

}  // namespace

TEST(HttpClient, ATricklingAnswerEndsAtTheLowSpeedLimit) {
  TTestServer server(false);
  struct TCase {
    const char* Name;
    bool ProcessWide;
  };
  for (const TCase& c : {TCase{"the request's limit", false}, TCase{"the process-wide limit", true}}) {
    SCOPED_TRACE(c.Name);
    THttpRequest request = Get(server.Url("/trickle"));
    if (c.ProcessWide) {
      // Asks for at least 10 bytes a second over one second. The trickle brings about 3, so it
      // falls below the limit although data keeps coming.
      SetHttpLowSpeedLimit(10, 1);
    } else {
      request.LowSpeedBytes = 10;
      request.LowSpeedSeconds = 1;
    }
    THttpClient client;
    const auto start = TClock::now();
    const THttpResponse response = client.Perform(request);
    // Zeros restore the defaults, which the checks after the loop confirm. In the case that sets
    // the limit on the request this changes nothing.
    SetHttpLowSpeedLimit(0, 0);
    EXPECT_FALSE(response.Completed);
    // Ending for slowness must not look like a cancel by the user.
    EXPECT_FALSE(response.Cancelled);
    EXPECT_NE(response.Error.find("too slow"), std::string::npos) << response.Error;
    // The whole trickle would take 30 s.
    EXPECT_LT(SecondsSince(start), 15.0);
  }
  EXPECT_EQ(HttpLowSpeedBytes(), KDefaultHttpLowSpeedBytes);
  EXPECT_EQ(HttpLowSpeedSeconds(), KDefaultHttpLowSpeedSeconds);
}

TEST(HttpClient, TheWaitIsPolledDuringTheExchangeAndItsCancelEndsItAtOnce) {
  TTestServer server(false);
  TCountingWait wait;
  // At a byte every 300 ms, only about two bytes can have arrived by then, far from the full 100.
  wait.CancelAfterMs = 700;
  TWaitInstalled installed(wait);
  THttpClient client;
  std::string received;
  THttpRequest request = Get(server.Url("/trickle"));
  request.OnData = [&](int, std::string_view data) { received.append(data); };
  const THttpResponse response = client.Perform(request);
  EXPECT_TRUE(response.Cancelled);
  EXPECT_FALSE(response.Completed);
  EXPECT_LT(std::chrono::duration<double>(TClock::now() - wait.CancelledAt).count(), 2.0);
  EXPECT_LT(received.size(), 100u);
  EXPECT_EQ(wait.Begins, 1);
  EXPECT_EQ(wait.Ends, 1);
  // Polled at least every 50 ms, not only when data came (a byte every 300 ms).
  EXPECT_GE(wait.Polls, 5);

  // The client serves the next exchange as before.
  wait.CancelAfterMs = -1;
  const THttpResponse next = client.Perform(Get(server.Url("/status/200")));
  EXPECT_TRUE(next.Completed);
  EXPECT_EQ(next.Body, "body-200");
  // The wait is still installed, so the second exchange begins and ends it once more.
  EXPECT_EQ(wait.Begins, 2);
  EXPECT_EQ(wait.Ends, 2);
}

TEST(HttpClient, TheWaitServesNeitherOtherThreadsNorExchangesStartedFromIt) {
  TTestServer server(false);
  TCountingWait wait;
  TWaitInstalled installed(wait);

  THttpResponse fromWorker;
  std::thread worker([&] {
    THttpClient client;
    // Lasts 600 ms, so a wait that wrongly served this thread would have been polled by the end.
    fromWorker = client.Perform(Get(server.Url("/slow")));
  });
  worker.join();
  EXPECT_TRUE(fromWorker.Completed);
  EXPECT_EQ(wait.Polls, 0);

  // An exchange started while the wait polls runs plainly, without polling the wait again.
  THttpClient inner;
  THttpResponse nested;
  int nestedPolls = -1;
  wait.OnPoll = [&] {
    // Only the first poll that completes a nested exchange counts; later ones return here and
    // leave its result alone.
    if (nestedPolls >= 0) return;
    const int before = wait.Polls;
    nested = inner.Perform(Get(server.Url("/status/201")));
    // The difference leaves out polls made before the nested exchange, so any value above 0 would
    // come from the exchange itself.
    nestedPolls = wait.Polls - before;
  };
  THttpClient outer;
  const THttpResponse response = outer.Perform(Get(server.Url("/slow")));
  EXPECT_TRUE(response.Completed);
  EXPECT_EQ(response.Body, "late");
  EXPECT_TRUE(nested.Completed);
  EXPECT_EQ(nested.Status, 201);
  EXPECT_EQ(nestedPolls, 0);
  // Only the outer exchange may have begun the wait; one from the worker or the nested exchange
  // would raise the count.
  EXPECT_EQ(wait.Begins, 1);
}
