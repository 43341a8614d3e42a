/*
 * Runs the HTTP transports and the multipart form stream mostly against servers on the local
 * machine, so the checks cover what travels over the wire and not just the setters. A typical test
 * starts a server, creates a transport by kind, sets its URL and body and runs one exchange. It
 * then compares three things: the returned text or exception, the state left in the transport, and
 * the request the server recorded. Many tests loop over the kinds and pin down where they differ,
 * such as accepted statuses, connection reuse, proxy use and progress totals.
 */
#include "client/core/UnitHTTPTransport.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <thread>

#include "client/core/UnitQuarnelCipher.h"
#include "platform/http/HttpClient.h"
#include "tests/client/core/CoreTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/TestCertificate.h"

namespace {

// One recorded request. Target is the request target as sent, so it holds a whole URL when the
// client speaks to a proxy. The header fields are empty when the header was absent.
struct TSeen {
  std::string Method;
  std::string Target;
  std::string Body;
  std::string UserAgent;
  std::string ContentType;
  std::string Pragma;
  // The client's own port; two requests with the same value came over one connection.
  int RemotePort = 0;
};

// Answers /status/N with that status and "body-N", /empty with nothing, anything else with the
// request's body; remembers what it saw.
class TEchoServer {
public:
  // Binds first, then listens on a second thread, and returns only once the server runs, so a test
  // can send its first request right after construction.
  TEchoServer() {
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
      {
        // The handler runs on the server's threads while tests read FSeen from theirs. Recording
        // comes before the answer is built, so a test that holds an answer will also find its
        // request here.
        std::lock_guard<std::mutex> guard(FLock);
        FSeen.push_back({request.method, request.target, request.body, request.get_header_value("User-Agent"),
                         request.get_header_value("Content-Type"), request.get_header_value("Pragma"),
                         request.remote_port});
      }
      if (request.path.rfind("/status/", 0) == 0) {
        // The prefix is 8 characters long, so "/status/404" leaves "404" as the number and gives
        // the body "body-404".
        response.status = std::atoi(request.path.substr(8).c_str());
        response.set_content("body-" + request.path.substr(8), "text/plain");
      } else if (request.path == "/empty") {
        response.set_content("", "text/plain");
      } else if (request.path == "/big") {
        response.set_content(std::string(200000, 'b'), "text/plain");
      } else if (request.is_multipart_form_data()) {
        // The server has taken the parts apart; one value part comes back.
        std::string parts;
        // Parts are joined without a separator: a single field a with the value b comes back as
        // "echo-multipart:a=b".
        for (const auto& [name, part] : request.files) parts += name + "=" + part.content;
        response.set_content("echo-multipart:" + parts, "text/plain");
      } else {
        // A GET has no body, so its answer is just "echo:".
        response.set_content("echo:" + request.body, "text/plain");
      }
    };
    FServer.set_tcp_nodelay(true);
    // Both methods share one handler for all paths; the choice by path is made inside it.
    FServer.Get(".*", handler);
    FServer.Post(".*", handler);
    // The system picks a free port, so several servers can live side by side. FPort is set before
    // the thread starts, because Url() and Port() depend on it.
    FPort = FServer.bind_to_any_port("127.0.0.1");
    FThread = std::thread([this] { FServer.listen_after_bind(); });
    while (!FServer.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~TEchoServer() {
    // Stopping makes listen_after_bind return, without which the join would wait forever. The join
    // must come before the members go away, since the handler uses FLock and FSeen.
    FServer.stop();
    FThread.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(FPort) + path; }
  int Port() const { return FPort; }
  // Needs at least one recorded request, as back() on an empty vector is undefined.
  TSeen Last() {
    std::lock_guard<std::mutex> guard(FLock);
    return FSeen.back();
  }
  // Returns a copy, so the caller can index it without holding the lock.
  std::vector<TSeen> Seen() {
    std::lock_guard<std::mutex> guard(FLock);
    return FSeen;
  }

private:
  httplib::Server FServer;
  std::thread FThread;
  int FPort = 0;
  std::mutex FLock;
  std::vector<TSeen> FSeen;
};

// The base class's own behaviour, without a network.
class TFakeTransport : public THTTPTransport {
public:
  THTTPTransportKind Kind() const override { return THTTPTransportKind::tkXMLHTTP; }
  std::string Answer;
  int Status = 200;

protected:
  std::string Exchange(bool, TStream* target) override {
    if (Status != 200) {
      HandleError(Status, "failed");
      return {};
    }
    if (target) target->WriteString(Answer);
    return Answer;
  }
};

// The loops over this array cover only the kinds listed, so a new kind goes untested by them until
// it is added.
const THTTPTransportKind AllKinds[] = {THTTPTransportKind::tkXMLHTTP, THTTPTransportKind::tkLegacy,
                                       THTTPTransportKind::tkAdvancedIE};

// Goes through the factory's integer, so the enum values must agree with the numbers 0, 1 and 2
// that KindsByNumberAndName checks.
std::unique_ptr<THTTPTransport> Make(THTTPTransportKind kind) { return CreateHTTPTransport(static_cast<int>(kind)); }

// A uniquely named folder that is removed with its contents when the object goes out of scope,
// also when a test leaves early.
class TTempFolder {
public:
  TTempFolder() {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/quarnel-transport-XXXXXX";
    FPath = mkdtemp(pattern);
  }
  ~TTempFolder() {
    // The overload with an error code reports failure through it, so a folder that can't be
    // deleted doesn't throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  std::string File(const std::string& name, const std::string& content) const {
    const std::string path = FPath + "/" + name;
    // The temporary stream is closed at the end of this statement, so the content is in the file
    // before the path is returned. Binary mode keeps the bytes as given.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  const std::string& Path() const { return FPath; }

private:
  std::string FPath;
};

}  // namespace

TEST(HTTPTransport, KindsByNumberAndName) {
  EXPECT_EQ(CreateHTTPTransport(0)->Kind(), THTTPTransportKind::tkXMLHTTP);
  EXPECT_EQ(CreateHTTPTransport(1)->Kind(), THTTPTransportKind::tkLegacy);
  EXPECT_EQ(CreateHTTPTransport(2)->Kind(), THTTPTransportKind::tkAdvancedIE);
  // An unknown number falls back to tkXMLHTTP, whereas an unknown name below falls back to
  // tkAdvancedIE.
  EXPECT_EQ(CreateHTTPTransport(7)->Kind(), THTTPTransportKind::tkXMLHTTP);
  EXPECT_EQ(HTTPTransportKindOfName("XMLHTTP"), THTTPTransportKind::tkXMLHTTP);
  EXPECT_EQ(HTTPTransportKindOfName("Legacy"), THTTPTransportKind::tkLegacy);
  EXPECT_EQ(HTTPTransportKindOfName("Advanced IE"), THTTPTransportKind::tkAdvancedIE);
  // Names are matched with their case: "legacy" is not "Legacy" and so counts as unknown.
  EXPECT_EQ(HTTPTransportKindOfName("legacy"), THTTPTransportKind::tkAdvancedIE);
  EXPECT_EQ(HTTPTransportKindOfName(""), THTTPTransportKind::tkAdvancedIE);
  for (THTTPTransportKind kind : AllKinds) EXPECT_EQ(HTTPTransportKindOfName(HTTPTransportName(kind)), kind);
}

TEST(HTTPTransport, BaseStateResetAndAssign) {
  TFakeTransport base;
  // A new transport already reports 200, so this value alone doesn't prove that an exchange took
  // place. Reset() brings it to 0.
  EXPECT_EQ(base.LastStatus(), 200);
  EXPECT_EQ(base.ProxyPort(), 80);
  EXPECT_TRUE(base.RaiseOnError());
  EXPECT_GT(base.LastActivity(), 0);
  base.SetUserAgentParam("42");
  EXPECT_EQ(base.UserAgent(), "Mozilla/3.0 (compatible; Kv9 42)");
  base.Reset();
  EXPECT_EQ(base.LastStatus(), 0);

  // The values differ from the defaults where those are known, such as 3128 against port 80 and
  // false against true for RaiseOnError, so a field that Assign skipped would show up.
  TAdvancedIEHTTPTransport source;
  source.SetUrl("http://h/x");
  source.SetPostData("data=1");
  source.SetProxyServer("proxy");
  source.SetProxyPort(3128);
  source.SetProxyUserName("u");
  source.SetProxyPassword("p");
  source.SetContentType("text/xml");
  source.SetUserAgentParam("7");
  source.SetMultipart(true);
  source.SetRaiseOnError(false);
  int errors = 0;
  source.SetOnError([&](THTTPTransport&, int, const std::string&) { ++errors; });
  source.SetOnProgress([](THTTPTransport&, int64_t, int64_t) {});

  TIndyHTTPTransport target;
  // Source and target are of different kinds. The user agent parameter 7 is carried over, but the
  // text around it comes from the target, which gives "Indy 7" below.
  target.Assign(source);
  EXPECT_EQ(target.Url(), "http://h/x");
  EXPECT_EQ(target.PostData(), "data=1");
  EXPECT_EQ(target.ProxyServer(), "proxy");
  EXPECT_EQ(target.ProxyPort(), 3128);
  EXPECT_EQ(target.ProxyUserName(), "u");
  EXPECT_EQ(target.ProxyPassword(), "p");
  EXPECT_EQ(target.ContentType(), "text/xml");
  EXPECT_TRUE(target.Multipart());
  EXPECT_FALSE(target.RaiseOnError());
  EXPECT_TRUE(static_cast<bool>(target.OnProgress()));
  // Calling the target's handler raises the counter captured by the source's handler, which proves
  // that the callback itself was carried over.
  target.OnError()(target, 1, "x");
  EXPECT_EQ(errors, 1);
  // The user agent stays the kind's own.
  EXPECT_EQ(target.UserAgent(), "Mozilla/3.0 (compatible; Kv9 Indy 7)");
}

TEST(HTTPTransport, EachKindSendsItsUserAgent) {
  TEchoServer server;
  const std::pair<THTTPTransportKind, std::string> cases[] = {
      {THTTPTransportKind::tkLegacy, "Mozilla/3.0 (compatible; Kv9 Indy 42)"},
      {THTTPTransportKind::tkAdvancedIE, "Mozilla/4.0 (compatible; Kv9 Advanced IE 42)"},
      {THTTPTransportKind::tkXMLHTTP, "Mozilla/4.0 (compatible; Kv9 Standard IE 42)"},
  };
  for (const auto& [kind, agent] : cases) {
    SCOPED_TRACE(agent);
    auto transport = Make(kind);
    transport->SetUserAgentParam("42");
    EXPECT_EQ(transport->UserAgent(), agent);
    transport->SetUrl(server.Url("/echo"));
    transport->GetToString();
    // The getter was checked above; this checks the header that really arrived.
    EXPECT_EQ(server.Last().UserAgent, agent);
    EXPECT_EQ(server.Last().Method, "GET");
  }
}

TEST(HTTPTransport, ContentTypeOfAPost) {
  TEchoServer server;
  TMultiPartFormDataStream multipart;
  multipart.AddFormField("a", "b");
  const std::string multipartBody = multipart.GetAsText();
  struct TCase {
    std::string ContentType;
    bool Multipart;
    std::string Body;
    std::string Expected;
  };
  // An explicit content type wins, even with the multipart flag set. Without one, the flag decides
  // between the form type and the multipart type. The transport gets only the flag and the body
  // text, so the boundary it announces has to come from that text.
  const TCase cases[] = {
      {"", false, "data=<cl/>", "application/x-www-form-urlencoded"},
      {"text/xml; charset=utf-8", false, "data=<cl/>", "text/xml; charset=utf-8"},
      {"", true, multipartBody, multipart.ContentType()},
      {"text/plain", true, multipartBody, "text/plain"},
  };
  for (THTTPTransportKind kind : AllKinds) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(HTTPTransportName(kind)) + " " + c.Expected);
      auto transport = Make(kind);
      transport->SetUrl(server.Url("/echo"));
      transport->SetContentType(c.ContentType);
      transport->SetMultipart(c.Multipart);
      transport->SetPostData(c.Body);
      EXPECT_EQ(transport->RequestContentType(), c.Expected);
      // The server takes the body apart only when the header says multipart. The same multipart
      // text sent as text/plain comes back whole, so the raw body can be compared just in the
      // cases that were not parsed.
      const bool parsed = c.Expected.rfind("multipart/", 0) == 0;
      EXPECT_EQ(transport->PostToString(), parsed ? "echo-multipart:a=b" : "echo:" + c.Body);
      EXPECT_EQ(server.Last().Method, "POST");
      EXPECT_EQ(server.Last().ContentType, c.Expected);
      if (!parsed) {
        EXPECT_EQ(server.Last().Body, c.Body);
      }
    }
  }
  // The multipart type is the stream's own.
  EXPECT_EQ(multipart.ContentType(), "multipart/form-data; boundary=" + multipart.Boundary());
}

TEST(HTTPTransport, AcceptedStatusesAndErrorTexts) {
  TEchoServer server;
  struct TCase {
    THTTPTransportKind Kind;
    std::string Path;
    bool Answered;
    std::string Text;  // the answer, or the failure's message
    // Expected after success and failure alike, and also the status the error handler receives.
    // For tkLegacy it stays 0 whatever the server answered.
    int LastStatus;
  };
  const std::string code = "The server returned an error code of ";
  // Of the statuses tried, tkLegacy accepts 200 and 201, tkAdvancedIE 200 and 400, and tkXMLHTTP
  // just 200 with a body. An empty 200 therefore fails for tkXMLHTTP with a message of its own
  // while its status remains 200. The 302 comes without a Location header, so there is nothing to
  // follow.
  const TCase cases[] = {
      {THTTPTransportKind::tkLegacy, "/status/200", true, "body-200", 0},
      {THTTPTransportKind::tkLegacy, "/status/201", true, "body-201", 0},
      {THTTPTransportKind::tkLegacy, "/status/400", false, "HTTP/1.1 400 Bad Request", 0},
      {THTTPTransportKind::tkLegacy, "/status/404", false, "HTTP/1.1 404 Not Found", 0},
      {THTTPTransportKind::tkLegacy, "/status/500", false, "HTTP/1.1 500 Internal Server Error", 0},
      {THTTPTransportKind::tkLegacy, "/empty", true, "", 0},
      {THTTPTransportKind::tkAdvancedIE, "/status/200", true, "body-200", 200},
      {THTTPTransportKind::tkAdvancedIE, "/status/400", true, "body-400", 400},
      {THTTPTransportKind::tkAdvancedIE, "/status/201", false, code + "201.  Please try again.", 201},
      {THTTPTransportKind::tkAdvancedIE, "/status/404", false, code + "404.  Please try again.", 404},
      {THTTPTransportKind::tkAdvancedIE, "/status/500", false, code + "500.  Please try again.", 500},
      {THTTPTransportKind::tkAdvancedIE, "/empty", true, "", 200},
      {THTTPTransportKind::tkXMLHTTP, "/status/200", true, "body-200", 200},
      {THTTPTransportKind::tkXMLHTTP, "/status/400", false, code + "400.  Please try again.", 400},
      {THTTPTransportKind::tkXMLHTTP, "/status/404", false, code + "404.  Please try again.", 404},
      {THTTPTransportKind::tkXMLHTTP, "/status/302", false, code + "302.  Please try again.", 302},
      {THTTPTransportKind::tkXMLHTTP, "/empty", false, "An error occurred while retrieving the data.", 200},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(HTTPTransportName(c.Kind)) + " " + c.Path);
    auto transport = Make(c.Kind);
    std::vector<std::pair<int, std::string>> errors;
    transport->SetOnError([&](THTTPTransport&, int status, const std::string& message) {
      errors.emplace_back(status, message);
    });
    transport->SetUrl(server.Url(c.Path));
    // Both methods run on the same transport, so the outcome of the GET must not colour that of
    // the POST.
    for (bool post : {false, true}) {
      errors.clear();
      try {
        const std::string answer = post ? transport->PostToString() : transport->GetToString();
        // RaiseOnError is on by default, so reaching this line means the answer was accepted; a
        // case that ought to fail is caught here.
        EXPECT_TRUE(c.Answered);
        EXPECT_EQ(answer, c.Text);
        EXPECT_TRUE(errors.empty());
      } catch (const EHTTPTransportError& error) {
        EXPECT_FALSE(c.Answered);
        EXPECT_EQ(error.Message(), c.Text);
        // The handler runs exactly once, before the exception comes out. This is an ASSERT because
        // the lines below index the vector.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].first, c.LastStatus);
        EXPECT_EQ(errors[0].second, c.Text);
      }
      EXPECT_EQ(transport->LastStatus(), c.LastStatus);
    }
  }
}

TEST(HTTPTransport, ErrorHandlerAndRaiseOnError) {
  TEchoServer server;
  for (THTTPTransportKind kind : AllKinds) {
    SCOPED_TRACE(HTTPTransportName(kind));
    auto transport = Make(kind);
    transport->SetUrl(server.Url("/status/500"));

    // Without raising the exchange ends quietly with nothing.
    transport->SetRaiseOnError(false);
    int calls = 0;
    transport->SetOnError([&](THTTPTransport&, int, const std::string&) { ++calls; });
    EXPECT_EQ(transport->GetToString(), "");
    TMemoryStream stream;
    transport->GetToStream(stream);
    EXPECT_EQ(stream.Size(), 0);
    // One call for each of the two exchanges: turning off the exception doesn't silence the
    // handler.
    EXPECT_EQ(calls, 2);

    // A handler's own exception is what comes out.
    transport->SetOnError([](THTTPTransport&, int status, const std::string& message) {
      throw EQuarnelError(Format("HTTP Transport Error: %d -- %s", {status, message}));
    });
    // The transport's own exception is caught first. If it is derived from EQuarnelError, the
    // opposite order would hide a replaced exception.
    try {
      transport->GetToString();
      ADD_FAILURE() << "no exception";
    } catch (const EHTTPTransportError&) {
      ADD_FAILURE() << "the handler's exception was replaced";
    } catch (const EQuarnelError& error) {
      // The fixed text before the status is 22 characters long, counting the final space.
      EXPECT_EQ(error.Message().substr(0, 22), "HTTP Transport Error: ");
    }
  }
}

TEST(HTTPTransport, NoAnswerAtAllReportsStatusZeroWithLibcurlsText) {
  int port = 0;
  {
    // The server lives only inside this block, which leaves a port number where nothing listens
    // any more, so the connection is refused.
    TEchoServer gone;
    port = gone.Port();
  }
  for (THTTPTransportKind kind : AllKinds) {
    SCOPED_TRACE(HTTPTransportName(kind));
    auto transport = Make(kind);
    transport->SetUrl("http://127.0.0.1:" + std::to_string(port) + "/");
    try {
      transport->GetToString();
      ADD_FAILURE() << "no exception";
    } catch (const EHTTPTransportError& error) {
      EXPECT_NE(error.Message().find("127.0.0.1"), std::string::npos) << error.Message();
    }
    // A new transport starts at 200, so 0 shows that the failed exchange set the status itself.
    EXPECT_EQ(transport->LastStatus(), 0);
  }
}

TEST(HTTPTransport, StreamsAndFilesGetOnlyAcceptedAnswers) {
  TEchoServer server;
  TTempFolder folder;
  for (THTTPTransportKind kind : AllKinds) {
    SCOPED_TRACE(HTTPTransportName(kind));
    auto transport = Make(kind);
    transport->SetUrl(server.Url("/big"));
    TMemoryStream stream;
    transport->GetToStream(stream);
    // The answer is large enough to arrive in several pieces, and they must add up to the full
    // 200000 bytes.
    EXPECT_EQ(stream.Size(), 200000);

    const std::string path = folder.Path() + "/answer.txt";
    transport->SetUrl(server.Url("/echo"));
    transport->SetPostData("data=file");
    transport->PostToFile(path);
    EXPECT_EQ(ReadFile(path), "echo:data=file");
    // Writes to the same file again. "echo:" is shorter than "echo:data=file", so leftovers of the
    // first answer would show if the file were not truncated.
    transport->GetToFile(path);
    EXPECT_EQ(ReadFile(path), "echo:");

    transport->SetUrl(server.Url("/status/404"));
    TMemoryStream failed;
    EXPECT_THROW(transport->PostToStream(failed), EHTTPTransportError);
    // The server did send "body-404", but the text of a refused answer must not reach the caller's
    // stream.
    EXPECT_EQ(failed.Size(), 0);
  }
}

TEST(HTTPTransport, OnlyLegacyKeepsItsConnection) {
  TEchoServer server;
  for (THTTPTransportKind kind : AllKinds) {
    SCOPED_TRACE(HTTPTransportName(kind));
    auto transport = Make(kind);
    transport->SetUrl(server.Url("/echo"));
    // The server's list keeps growing across the kinds, so each round looks only at the two
    // entries from this position on.
    const size_t before = server.Seen().size();
    transport->GetToString();
    transport->GetToString();
    const std::vector<TSeen> seen = server.Seen();
    ASSERT_EQ(seen.size(), before + 2);
    // An equal client port means the second request reused the connection; a different one means a
    // new connection was opened.
    if (kind == THTTPTransportKind::tkLegacy) EXPECT_EQ(seen[before].RemotePort, seen[before + 1].RemotePort);
    else EXPECT_NE(seen[before].RemotePort, seen[before + 1].RemotePort);
    EXPECT_EQ(seen.back().Pragma, kind == THTTPTransportKind::tkAdvancedIE ? "no-cache" : "");
  }
}

TEST(HTTPTransport, ProgressOfEachKind) {
  TEchoServer server;
  for (THTTPTransportKind kind : AllKinds) {
    SCOPED_TRACE(HTTPTransportName(kind));
    auto transport = Make(kind);
    transport->SetUrl(server.Url("/big"));
    // Starts at a value no exchange reports, so a handler that is never called fails the checks
    // below.
    int64_t lastReceived = -1;
    int64_t lastTotal = 0;
    transport->SetOnProgress([&](THTTPTransport& sender, int64_t received, int64_t total) {
      EXPECT_EQ(&sender, transport.get());
      lastReceived = received;
      lastTotal = total;
    });
    transport->GetToString();
    EXPECT_EQ(lastReceived, 200000);
    EXPECT_EQ(transport->Received(), 200000);
    // The server sends the same response to each kind, yet tkAdvancedIE reports -1 as the total
    // and the others the real size.
    EXPECT_EQ(lastTotal, kind == THTTPTransportKind::tkAdvancedIE ? -1 : 200000);
    EXPECT_EQ(transport->Total(), lastTotal);
  }
}

TEST(HTTPTransport, ProxySettingsOfEachKind) {
  TEchoServer proxy;
  TEchoServer direct;
  // libcurl takes proxy settings from the environment, which would upset the tkXMLHTTP case. The
  // variables stay removed for the rest of the process.
  unsetenv("http_proxy");
  unsetenv("HTTP_PROXY");
  for (THTTPTransportKind kind : AllKinds) {
    SCOPED_TRACE(HTTPTransportName(kind));
    auto transport = Make(kind);
    transport->SetProxyServer("127.0.0.1");
    transport->SetProxyPort(proxy.Port());
    // The second server merely plays the proxy: it records the request and answers it itself,
    // without forwarding to the direct one.
    const size_t before = proxy.Seen().size();
    transport->SetUrl(direct.Url("/echo"));
    transport->GetToString();
    if (kind == THTTPTransportKind::tkXMLHTTP) {
      // The system's settings apply, and there are none.
      EXPECT_EQ(proxy.Seen().size(), before);
    } else {
      ASSERT_EQ(proxy.Seen().size(), before + 1);
      // A client sends a proxy the absolute URL as the request target, not just the path.
      EXPECT_EQ(proxy.Last().Target, direct.Url("/echo"));
    }
  }
}

TEST(HTTPTransport, A414IsVisibleToTheSessionExceptWithLegacy) {
  TLocalServiceOptions options;
  // The 300 letters in the URL below exceed this limit by themselves, so each GET gets a 414
  // whatever the base path's length.
  options.MaxGetTargetLength = 200;
  options.CheckPasswords = false;
  auto service = StartTestService(false, options);
  const std::string longUrl = service->BaseUrl() + LocalServiceSslPath + "?data=" + std::string(300, 'A');
  const std::pair<THTTPTransportKind, int> cases[] = {
      {THTTPTransportKind::tkXMLHTTP, 414}, {THTTPTransportKind::tkAdvancedIE, 414}, {THTTPTransportKind::tkLegacy, 0}};
  for (const auto& [kind, status] : cases) {
    SCOPED_TRACE(HTTPTransportName(kind));
    auto transport = Make(kind);
    transport->SetUrl(longUrl);
    EXPECT_THROW(transport->GetToString(), EHTTPTransportError);
    EXPECT_EQ(transport->LastStatus(), status);
    // The service's own record shows that the tkLegacy request was answered with 414 too, although
    // that transport reports 0.
    EXPECT_EQ(service->LastRequest().Status, 414);
  }
}

TEST(HTTPTransport, EveryKindReachesTheServiceOverVerifiedHttps) {
  SetPacketKey(LocalServiceTestPacketKey());
  auto service = StartTestService(true);
  // Set through a free function and not on a transport, so one call serves the transports created
  // in the loop.
  SetHttpCAFile(SharedTestCertificate().CertFile);
  const std::string envelope = "<cl username=\"tester\" password=\"" + EncryptString("secret") +
                               "\"><qn:update xmlns:qn=\"quarnel-node-2.2\"/></cl>";
  for (THTTPTransportKind kind : AllKinds) {
    SCOPED_TRACE(HTTPTransportName(kind));
    auto transport = Make(kind);
    transport->SetUrl(service->BaseUrl() + LocalServiceSslPath);
    transport->SetPostData("data=" + envelope);
    const std::string answer = transport->PostToString();
    EXPECT_NE(answer.find("</sv><qn:update"), std::string::npos) << answer;
    // The service has removed the "data=" prefix and must hold the envelope exactly as it was
    // sent.
    EXPECT_EQ(service->LastRequest().Envelope, envelope);

    // Only the host name changes; port, path, body and CA file stay the same. The exchange must
    // still fail, so knowing the issuer is not enough when the host doesn't match.
    transport->SetUrl("https://localhost:" + std::to_string(service->Port()) + LocalServiceSslPath);
    EXPECT_THROW(transport->PostToString(), EHTTPTransportError);
  }
  SetHttpCAFile("");
}

TEST(MultiPartFormDataStream, LayoutOfAFilePart) {
  TTempFolder folder;
  // The explicit length keeps the zero byte in the middle, where a plain C string would end. The
  // 18 bytes are the 17 written characters plus the literal's own terminating zero.
  const std::string content = std::string("line one\r\n\0binary", 18);
  const std::string path = folder.File("3F2504E0.pdf", content);
  TMultiPartFormDataStream stream;
  EXPECT_TRUE(std::regex_match(stream.Boundary(), std::regex("-{8}[0-9]{15}")));
  EXPECT_EQ(stream.ContentType(), "multipart/form-data; boundary=" + stream.Boundary());
  // A stream without parts already counts its closing line.
  EXPECT_EQ(stream.Size(), static_cast<int64_t>(stream.ClosingLine().size()));

  // The result is the new size of the whole stream, closing line included, and not the length of
  // the part.
  const int64_t size = stream.AddFile("file", path, "application/octet-stream");
  const std::string header = "--" + stream.Boundary() + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                             path + "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
  const std::string closing = "--" + stream.Boundary() + "--\r\n";
  EXPECT_EQ(stream.ClosingLine(), closing);
  // The 2 stands for the line end after the content. The closing line adds 29: two dashes, the
  // boundary of 23 characters, two more dashes and a line end.
  EXPECT_EQ(size, static_cast<int64_t>(header.size() + content.size() + 2 + closing.size()));
  EXPECT_EQ(stream.Size(), size);
  const std::string expected = header + content + "\r\n" + closing;
  EXPECT_EQ(stream.GetAsText(), expected);

  // A value part, and reading in small pieces after a seek to the start.
  stream.AddFormField("note", "x y");
  // A new part goes in before the closing line, which must stay last. The expected text is
  // therefore the old one without its closing, then the new part, then the closing again.
  const std::string both = expected.substr(0, expected.size() - closing.size()) + "--" + stream.Boundary() +
                           "\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nx y\r\n" + closing;
  EXPECT_EQ(stream.GetAsText(), both);
  stream.Seek(0, soBeginning);
  std::string pieces;
  // Seven bytes is far less than a header, so the reads stop and resume in the middle of headers,
  // contents and line ends.
  char buffer[7];
  int64_t n = 0;
  while ((n = stream.Read(buffer, sizeof buffer)) > 0) pieces.append(buffer, static_cast<size_t>(n));
  EXPECT_EQ(pieces, both);
  // Reading at the end keeps returning 0 and is not an error.
  EXPECT_EQ(stream.Read(buffer, sizeof buffer), 0);
  // A negative offset from the end lands on the first byte of the closing line. The cast comes
  // before the minus because size() is unsigned.
  stream.Seek(-static_cast<int64_t>(closing.size()), soEnd);
  EXPECT_EQ(stream.Read(buffer, 2), 2);
  EXPECT_EQ(std::string(buffer, 2), "--");

  EXPECT_THROW(stream.Write("x", 1), EStreamError);
  try {
    stream.SetSize(0);
  } catch (const EStreamError& error) {
    EXPECT_EQ(error.Message(), "Unsupported operation.");
  }
  // A missing file is noticed when it is added, not later while reading.
  EXPECT_THROW(stream.AddFile("file", folder.Path() + "/missing.bin", "application/octet-stream"), EFOpenError);
}

TEST(MultiPartFormDataStream, QuotesAndLineEndsCannotBreakTheHeader) {
  TTempFolder folder;
  // Linux allows quotes and line ends in file names. Left as they are, they would end the quoted
  // value or start a new header line.
  const std::string path = folder.File("a\"b\r\nc.txt", "x");
  TMultiPartFormDataStream stream;
  stream.AddFile("file", path, "text/plain");
  const std::string text = stream.GetAsText();
  // The quote becomes %22, the carriage return %0D and the line feed %0A. The search text ends
  // with the real closing quote and line end, so the header must continue properly after the name.
  EXPECT_NE(text.find("filename=\"" + folder.Path() + "/a%22b%0D%0Ac.txt\"\r\n"), std::string::npos) << text;
}

TEST(MultiPartFormDataStream, AnUploadReachesTheServiceUnderItsBaseName) {
  TLocalServiceOptions options;
  auto service = StartTestService(false, options);
  TTempFolder folder;
  const std::string content(5000, 'u');
  const std::string path = folder.File("upload-copy.bin", content);
  TMultiPartFormDataStream stream;
  stream.AddFile("file", path, "application/octet-stream");

  TAdvancedIEHTTPTransport transport;
  transport.SetUrl(service->BaseUrl() + LocalServiceUploadPath);
  transport.SetMultipart(true);
  transport.SetPostData(stream.GetAsText());
  const std::string answer = transport.PostToString();
  EXPECT_NE(answer.find("qn:upload"), std::string::npos) << answer;

  const TLocalServiceRequest seen = service->LastRequest();
  // The transport was given only the text of the stream, so this also shows that the boundary was
  // recovered from the body.
  EXPECT_EQ(seen.ContentType, stream.ContentType());
  // The full client path travels as the file name; the service drops the folders and stores the
  // file under "upload-copy.bin" in its own upload folder.
  EXPECT_EQ(seen.UploadFileName, path);
  EXPECT_EQ(seen.StoredFile, service->UploadFolder() + "/upload-copy.bin");
  EXPECT_EQ(ReadFile(seen.StoredFile), content);
}
