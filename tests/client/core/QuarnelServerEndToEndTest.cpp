// The server session against the local stand-in service, over HTTP and verified HTTPS, with
// every transport kind and both encryption kinds.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelRequestCancel.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/http/HttpClient.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/TestCertificate.h"

namespace {

// The service's RequestXml is compared with this text character by character, so a transport that
// reformats the request would fail the tests.
const char* const UpdateRequest = "<qn:update xmlns:qn=\"quarnel-node-2.2\"/>";

struct TKindCase {
  THTTPTransportKind Transport;
  uint8_t Encryption;
};

// GoogleTest accepts only letters, digits and underscores in a parameter name and requires each
// name to be unique. The upload test also builds its file name from this.
std::string CaseName(const TKindCase& c) {
  std::string name = c.Transport == THTTPTransportKind::tkXMLHTTP  ? "XMLHTTP"
                     : c.Transport == THTTPTransportKind::tkLegacy ? "Legacy"
                                                                   : "AdvancedIE";
  return name + (c.Encryption == QuarnelEncryptionSSL ? "_SSL" : "_Native");
}

class QuarnelServerEndToEnd : public ::testing::Test {
protected:
  // These settings are not tied to a session and must be in place before one connects. Client and
  // service need the same packet key for the native encryption, and the CA file vouches for the
  // service's certificate. The counter is reset so that a leftover from a failed test does not
  // spoil the checks for zero.
  void SetUp() override {
    SetPacketKey(LocalServiceTestPacketKey());
    SetHttpCAFile(SharedTestCertificate().CertFile);
    RequestsInProgress = 0;
  }
  // Takes the test certificate out again, so that tests outside this fixture do not trust it.
  void TearDown() override { SetHttpCAFile(""); }

  // SSL goes to https, Native to http: each encryption kind's endpoint has its scheme.
  static std::unique_ptr<TLocalService> StartFor(uint8_t encryption, TLocalServiceOptions options = {}) {
    return StartTestService(encryption == QuarnelEncryptionSSL, std::move(options));
  }

  // The values are joined into the XML without escaping, so the host and user id must not contain
  // markup characters. Tests with unusual user names set them on the session after connecting. The
  // password is passed in its encrypted form.
  static TXMLNode ConnectionElement(const TLocalService& service, THTTPTransportKind transport, uint8_t encryption,
                                    const std::string& userId = "42") {
    return LoadXML("<qn:connection xmlns:qn=\"quarnel-node-2.2\" name=\"Local\" server=\"" + service.Host() +
                   "\" username=\"tester\" password=\"" + EncryptString("secret") + "\" userid=\"" + userId +
                   "\" transport=\"" + HTTPTransportName(transport) + "\" encryption=\"" +
                   (encryption == QuarnelEncryptionSSL ? "SSL" : "Native") + "\"/>");
  }

  // Loading the connection already sends a request for the password time-out, so the service must
  // be running by then. Tests that count requests call ClearRequests after this. The UI is set
  // first so that it is there during loading.
  std::unique_ptr<TQuarnelServer> Connect(const TLocalService& service, THTTPTransportKind transport,
                                          uint8_t encryption, const std::string& userId = "42") {
    auto session = std::make_unique<TQuarnelServer>("e2e-session");
    session->SetUI(&UI);
    // Kept in the fixture so that a test can inspect the attributes and child nodes that the
    // session adds to it.
    Connection = ConnectionElement(service, transport, encryption, userId);
    session->LoadConnection(Connection);
    return session;
  }

  // Sessions hold a pointer to this object. As a fixture member it outlives the sessions, which
  // are locals of the test bodies.
  TScriptedQuarnelServerUI UI;
  TXMLNode Connection;
};

class QuarnelServerEveryKind : public QuarnelServerEndToEnd, public ::testing::WithParamInterface<TKindCase> {};

TEST_P(QuarnelServerEveryKind, RoundTripThroughTheService) {
  const TKindCase c = GetParam();
  auto service = StartFor(c.Encryption);
  auto session = Connect(*service, c.Transport, c.Encryption);
  EXPECT_EQ(session->Transport().Kind(), c.Transport);

  // Loading asked for the time-out answer and keeps it on the connection.
  ASSERT_FALSE(session->PasswordTimeoutNode().IsEmpty());
  EXPECT_EQ(session->PasswordTimeoutNode().ParentNode(), Connection);
  EXPECT_EQ(session->PasswordTimeoutNode().GetAttribute("cansavepasswords"), "1");
  // Nothing has been sent since Connect, so the last request the service saw is the one made by
  // loading.
  EXPECT_EQ(service->LastRequest().RootName, "passwordtimeoutrequest");

  // The second argument permits a GET but does not force one.
  const std::string reply = session->SendRequest(UpdateRequest, session->AllowGet());
  const TXMLNode answer = session->ParseReply(reply);
  ASSERT_FALSE(answer.IsEmpty()) << reply;
  EXPECT_EQ(answer.NodeName(), "qn:update");
  EXPECT_EQ(answer.GetAttribute("status"), "ok");

  const TLocalServiceRequest seen = service->LastRequest();
  EXPECT_TRUE(seen.PasswordAccepted);
  EXPECT_EQ(seen.Native, c.Encryption == QuarnelEncryptionNative);
  // With GET allowed, the native packet travels in the URL, while the SSL kind still posts.
  EXPECT_EQ(seen.Method, c.Encryption == QuarnelEncryptionNative ? "GET" : "POST");
  EXPECT_EQ(seen.RequestXml, UpdateRequest);
  EXPECT_EQ(seen.Attribute("username"), "tester");
  EXPECT_EQ(seen.Attribute("userid"), "42");
  // The user id is the last item inside the user agent's parentheses, hence the search for the
  // closing one as well.
  EXPECT_NE(seen.UserAgent.find(" 42)"), std::string::npos) << seen.UserAgent;
  EXPECT_EQ(RequestsInProgress.load(), 0);
}

TEST_P(QuarnelServerEveryKind, UserNamesWithMarkupCharactersSignIn) {
  const TKindCase c = GetParam();
  auto service = StartFor(c.Encryption);
  // The name holds each of the five characters that XML reserves. It must be escaped once on the
  // way out: without escaping the envelope would break, and with double escaping the service would
  // read back "&amp;".
  const std::string user = "O'Neil & \"Partners\" <EU>";
  service->SetUser(user, "p&w\"d");
  auto session = Connect(*service, c.Transport, c.Encryption);
  // The session was connected as "tester", so name and password are replaced here, and the next
  // request must already carry them.
  session->SetUserName(user);
  session->SetPassword(EncryptString("p&w\"d"));

  session->SendRequest(UpdateRequest, session->AllowGet());
  const TLocalServiceRequest seen = service->LastRequest();
  EXPECT_EQ(seen.Attribute("username"), user);
  EXPECT_TRUE(seen.PasswordAccepted);
  EXPECT_EQ(seen.RequestXml, UpdateRequest);
}

TEST_P(QuarnelServerEveryKind, EveryStatusHead) {
  const TKindCase c = GetParam();
  auto service = StartFor(c.Encryption);
  auto session = Connect(*service, c.Transport, c.Encryption);

  // A pushed head goes with the next answer only, so each block below queues one and sends one
  // request.
  service->PushStatusHead(TLocalService::ErrorHead("Subdomain <closed> & locked"));
  try {
    session->ParseReply(session->SendRequest(UpdateRequest));
    FAIL() << "no failure";
  } catch (const EQuarnelServerError& error) {
    // The text with its markup characters must reach the user as written, neither escaped nor cut
    // at the angle bracket.
    EXPECT_EQ(error.Message(), "The server \"" + service->Host() +
                                   "\" returned the following error:\r\n\r\nSubdomain <closed> & locked\r\n\r\nPlease try again.");
  }

  service->PushStatusHead(TLocalService::UpgradeHead("http://updates.example/setup.exe", "Update required"));
  // Scripts the user's consent to the upgrade. The offer must be made exactly once and carry the
  // address from the head.
  UI.UpgradeAnswers.push_back(true);
  EXPECT_EQ(session->ParseReply(session->SendRequest(UpdateRequest)).NodeName(), "sv");
  EXPECT_EQ(UI.CountCalls("OfferUpgrade http://updates.example/setup.exe 1"), 1);

  service->PushStatusHead(TLocalService::PasswordExpiredHead("Expired"));
  // The handler reports the expiry as handled. The parser then returns no reader instead of
  // raising an error, and the session notes that the password has changed.
  session->SetOnPasswordExpired([](TQuarnelServer&, bool& handled) { handled = true; });
  std::unique_ptr<TFastXMLReader> none = session->ParseReplyFast(session->SendRequest(UpdateRequest));
  EXPECT_EQ(none, nullptr);
  EXPECT_TRUE(session->PasswordChanged());

  service->PushStatusHead(TLocalService::NormalHead());
  const std::string reply = session->SendRequest(UpdateRequest);
  // The same reply is parsed twice. With true the call hands out the head itself; without it, it
  // looks for a payload, and here there is none.
  EXPECT_EQ(session->ParseReply(reply, true).NodeName(), "sv");
  EXPECT_TRUE(session->ParseReply(reply).IsEmpty()) << "a head without payload";

  // SendRequest follows the redirect itself, so the caller sees just the ordinary answer to the
  // repeated request. The target is the same service, which makes one instance enough.
  service->PushStatusHead(TLocalService::RedirectHead(service->Host()));
  EXPECT_EQ(session->ParseReply(session->SendRequest(UpdateRequest)).NodeName(), "qn:update");
  EXPECT_EQ(Connection.GetAttribute("redirectedserver"), "") << "no current connection node in this UI";
}

TEST_P(QuarnelServerEveryKind, StatusesOfTheTransportKind) {
  const TKindCase c = GetParam();
  auto service = StartFor(c.Encryption);
  auto session = Connect(*service, c.Transport, c.Encryption);
  // Queues the fault, sends a POST and returns the message of the transport error, or "answered"
  // if none was raised. The word lets the switch below treat acceptance of an empty body as an
  // expected result.
  const auto failure = [&](TLocalServiceFault fault, int times = 1) -> std::string {
    for (int i = 0; i < times; ++i) service->PushFault(fault);
    try {
      session->SendRequest(UpdateRequest, false);
    } catch (const EHTTPTransportError& error) {
      EXPECT_EQ(error.Message().rfind("The system cannot communicate with the server.", 0), 0u);
      return error.Message();
    }
    return "answered";
  };

  // Connecting has already sent a request. Clearing here makes the limit of three below count just
  // the three calls that follow.
  service->ClearRequests();
  const std::string status500 = failure(TLocalServiceFault::lsfStatus500);
  const std::string empty = failure(TLocalServiceFault::lsfEmptyBody);
  // A kept-alive connection that dies before any answer is not tried again on its own: the
  // update may have been carried out, so the user hears of the failure and may retry.
  const std::string dropped = failure(TLocalServiceFault::lsfDropConnection);
  // (A connection dropped by the stand-in may go before it records the request.)
  EXPECT_LE(service->RequestCount(), 3u) << "no update reached the service twice";
  // The kinds report the same faults differently. An empty body is an error for XMLHTTP but an
  // answer for the other two, and Legacy reports a 500 under code 0 with the status line as its
  // text.
  switch (c.Transport) {
    case THTTPTransportKind::tkXMLHTTP:
      EXPECT_NE(status500.find("HTTP Transport Error: 500 -- The server returned an error code of 500.  Please try again."),
                std::string::npos) << status500;
      EXPECT_NE(empty.find("HTTP Transport Error: 200 -- An error occurred while retrieving the data."),
                std::string::npos) << empty;
      break;
    case THTTPTransportKind::tkAdvancedIE:
      EXPECT_NE(status500.find("HTTP Transport Error: 500 -- The server returned an error code of 500."),
                std::string::npos) << status500;
      EXPECT_EQ(empty, "answered");
      break;
    case THTTPTransportKind::tkLegacy:
      EXPECT_NE(status500.find("HTTP Transport Error: 0 -- HTTP/1.1 500"), std::string::npos) << status500;
      EXPECT_EQ(empty, "answered");
      break;
  }
  EXPECT_NE(dropped.find("HTTP Transport Error: 0 -- "), std::string::npos) << dropped;

  // Malformed XML is still a complete HTTP answer, so sending must succeed and the failure must
  // come from ParseReply.
  service->PushFault(TLocalServiceFault::lsfMalformedXml);
  const std::string broken = session->SendRequest(UpdateRequest);
  EXPECT_THROW(session->ParseReply(broken), EQuarnelServerError);
  // The failed requests must have given back what they took: the request counter, the busy count
  // and the busy cursor. A path that skips this would leave the user with a busy cursor.
  EXPECT_EQ(RequestsInProgress.load(), 0);
  EXPECT_EQ(session->BusyCount(), 0);
  EXPECT_FALSE(UI.BusyCursorShown);

  // And it still works afterwards.
  EXPECT_EQ(session->ParseReply(session->SendRequest(UpdateRequest)).NodeName(), "qn:update");
}

// A wait that asks to cancel once the exchange has run for a while (as a click on Cancel does).
class TCancellingWait : public IHttpWait {
public:
  // Restarts the clock for each exchange, which lets one instance serve both requests of the test.
  void Begin() override { FStarted = std::chrono::steady_clock::now(); }
  // Asks for cancellation after 300 ms, well before the 2000 ms after which the delayed service
  // would answer.
  bool Poll() override { return std::chrono::steady_clock::now() - FStarted > std::chrono::milliseconds(300); }
  void End() override {}

private:
  std::chrono::steady_clock::time_point FStarted;
};

TEST_P(QuarnelServerEveryKind, ACancelledWaitSaysWhatWasNotDoneAndLeavesTheSessionReady) {
  const TKindCase c = GetParam();
  auto service = StartFor(c.Encryption);
  auto session = Connect(*service, c.Transport, c.Encryption);

  // A cancelled wait names what was not done, by the request's kind.
  TCancellingWait wait;
  // Installed after Connect, so the request made by loading does not run under it.
  InstallHttpWait(&wait);
  struct TCase {
    const char* Request;
    const char* Message;
  };
  // The two requests must give different messages: a cancelled update says so, and other requests
  // get the general text.
  for (const TCase& k : {TCase{UpdateRequest, SUpdateCancelled}, TCase{QuarnelPasswordTimeoutRequest, SRequestCancelled}}) {
    service->PushFault(TLocalServiceFault::lsfDelay, 2000);
    // Starting with a text makes it visible that the cancelled call clears the reply and does not
    // just leave it alone.
    std::string reply = "before";
    try {
      session->SendRequest(k.Request, false, reply);
      ADD_FAILURE() << "a cancelled request answered";
    } catch (const EHTTPTransportCancelled& error) {
      EXPECT_EQ(error.Message(), DefaultTextOfLiteral(k.Message));
    }
    EXPECT_EQ(reply, "");
  }
  // Must come before the local wait object goes out of scope, as the installed pointer would
  // otherwise dangle. It also lets the last request run to its end.
  InstallHttpWait(nullptr);
  EXPECT_EQ(RequestsInProgress.load(), 0);
  EXPECT_EQ(session->BusyCount(), 0);
  EXPECT_FALSE(UI.BusyCursorShown);
  EXPECT_EQ(session->ParseReply(session->SendRequest(UpdateRequest)).NodeName(), "qn:update");
}

// Answers of the kinds that are small by nature (the password's state, rights, locks) are refused
// past their own bound, far below the process-wide one; an answer as large to another kind
// still arrives whole, and so does a small kind's next, normal answer.
TEST_P(QuarnelServerEveryKind, SmallAnswerKindsAreRefusedPastTheirOwnBound) {
  const TKindCase c = GetParam();
  auto service = StartFor(c.Encryption);
  auto session = Connect(*service, c.Transport, c.Encryption);
  // 2 MiB lies above the bound of the small kinds and below the general one, since the update
  // request further down accepts an answer of this size.
  const int huge = 2 * 1024 * 1024;
  const std::string tooLarge = HttpAnswerTooLargeError(QuarnelSmallAnswerBytes);
  // The permissions request begins with an XML declaration, so the kind has to be found behind it
  // and not just at the start of the text.
  for (const char* request :
       {QuarnelPasswordTimeoutRequest,
        "<?xml version=\"1.0\"?><qn:permissions xmlns:qn=\"quarnel-node-2.2\" permissionmoduleid=\"0\" objectid=\"1\" "
        "userid=\"42\"/>",
        "<qn:userlock xmlns:qn=\"quarnel-node-2.2\" requesttype=\"get\" userlocktypeid=\"1\" applicationid=\"1\"/>"}) {
    service->PushFault(TLocalServiceFault::lsfHugeText, huge);
    try {
      session->SendRequest(request, false);
      ADD_FAILURE() << "a " << huge << "-byte answer was taken for " << request;
    } catch (const EQuarnelError& error) {
      // The message is searched, not compared whole, so the transport may put its own words around
      // it.
      EXPECT_NE(error.Message().find(tooLarge), std::string::npos) << error.Message();
    }
  }
  EXPECT_EQ(session->ParseReply(session->SendRequest(QuarnelPasswordTimeoutRequest)).NodeName(), "qn:passwordtimeoutrequest");
  service->PushFault(TLocalServiceFault::lsfHugeText, huge);
  EXPECT_GT(session->SendRequest(UpdateRequest).size(), static_cast<size_t>(huge));
  // 0 means that the request has no bound of its own, which is why the large answer above came
  // through.
  EXPECT_EQ(QuarnelAnswerLimitOf(UpdateRequest), 0);
}

TEST_F(QuarnelServerEndToEnd, AStalledAnswerEndsAtTheLowSpeedLimit) {
  auto service = StartFor(QuarnelEncryptionNative);
  auto session = Connect(*service, THTTPTransportKind::tkAdvancedIE, QuarnelEncryptionNative);
  // libcurl measures the speed over the last seconds, the request's body included: a limit above
  // the body's size makes a short test of a service that says nothing for 6 s.
  SetHttpLowSpeedLimit(1000, 1);
  service->PushFault(TLocalServiceFault::lsfDelay, 6000);
  const auto start = std::chrono::steady_clock::now();
  try {
    session->SendRequest(UpdateRequest, false);
    ADD_FAILURE() << "a stalled answer was taken";
  } catch (const EHTTPTransportError& error) {
    EXPECT_EQ(error.Message().rfind("The system cannot communicate with the server.", 0), 0u) << error.Message();
    EXPECT_NE(error.Message().find("too slow"), std::string::npos) << error.Message();
  }
  // The limit belongs to the process and not to the session, so it is put back before other tests
  // run.
  SetHttpLowSpeedLimit(0, 0);
  // The service stays silent for 6 s, so ending within 5.5 s shows that the limit stopped the wait
  // and not the late answer.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.5);
}

TEST_P(QuarnelServerEveryKind, UploadThroughTheSessionsTransport) {
  const TKindCase c = GetParam();
  auto service = StartFor(c.Encryption);
  auto session = Connect(*service, c.Transport, c.Encryption);
  // The process id and the case name keep test processes that run at the same time from sharing a
  // file.
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("session-upload-" + std::to_string(::getpid()) + "-" + CaseName(c) + ".bin");
  const std::string content(20000, 'q');
  // The temporary stream is closed at the end of this statement, so the whole content is on disk
  // before AddFile is given the path.
  std::ofstream(file, std::ios::binary) << content;

  TMultiPartFormDataStream body;
  body.AddFile("file", file.string(), "application/octet-stream");
  THTTPTransport& transport = session->Transport();
  transport.SetUrl(service->BaseUrl() + LocalServiceUploadPath);
  // The flag goes with the multipart body. The service's record must show the body's own content
  // type, whose boundary is needed to split the parts.
  transport.SetMultipart(true);
  transport.SetPostData(body.GetAsText());
  const std::string answer = transport.PostToString();
  // The session goes on using this transport, and the flag would otherwise stay set for its next
  // request.
  transport.SetMultipart(false);
  std::filesystem::remove(file);

  EXPECT_NE(answer.find("qn:upload"), std::string::npos) << answer;
  const TLocalServiceRequest seen = service->LastRequest();
  EXPECT_EQ(seen.UploadSize, content.size());
  EXPECT_EQ(seen.ContentType, body.ContentType());
  // The session's next request is an ordinary form post again.
  session->SendRequest(UpdateRequest);
  // Just the beginning is compared, which leaves room for parameters such as a character set.
  EXPECT_EQ(service->LastRequest().ContentType.rfind("application/x-www-form-urlencoded", 0), 0u);
}

// Three transports with two encryptions give six runs of each test, with names such as
// XMLHTTP_SSL.
INSTANTIATE_TEST_SUITE_P(Kinds, QuarnelServerEveryKind,
                         ::testing::Values(TKindCase{THTTPTransportKind::tkXMLHTTP, QuarnelEncryptionSSL},
                                           TKindCase{THTTPTransportKind::tkLegacy, QuarnelEncryptionSSL},
                                           TKindCase{THTTPTransportKind::tkAdvancedIE, QuarnelEncryptionSSL},
                                           TKindCase{THTTPTransportKind::tkXMLHTTP, QuarnelEncryptionNative},
                                           TKindCase{THTTPTransportKind::tkLegacy, QuarnelEncryptionNative},
                                           TKindCase{THTTPTransportKind::tkAdvancedIE, QuarnelEncryptionNative}),
                         [](const ::testing::TestParamInfo<TKindCase>& info) { return CaseName(info.param); });

// ---- HTTPS ------------------------------------------------------------------------------------

TEST_F(QuarnelServerEndToEnd, HttpsIsVerified) {
  auto service = StartFor(QuarnelEncryptionSSL);
  auto session = Connect(*service, THTTPTransportKind::tkAdvancedIE, QuarnelEncryptionSSL);
  // A success first, so that the failures below can be put down to the one thing changed each
  // time.
  EXPECT_EQ(session->ParseReply(session->SendRequest(UpdateRequest)).NodeName(), "qn:update");

  // The certificate names 127.0.0.1 only.
  session->SetServer("localhost:" + std::to_string(service->Port()));
  EXPECT_THROW(session->SendRequest(UpdateRequest), EHTTPTransportError);

  // Without the test certificate nothing vouches for the service.
  session->SetServer(service->Host());
  SetHttpCAFile("");
  EXPECT_THROW(session->SendRequest(UpdateRequest), EHTTPTransportError);
  EXPECT_EQ(RequestsInProgress.load(), 0);
}

TEST_F(QuarnelServerEndToEnd, OddUserNameArrivesIntactInAWellFormedEnvelope) {
  TLocalServiceOptions options;
  // The user set below is not known to the service, and this test is about the envelope and not
  // about signing in.
  options.CheckPasswords = false;
  for (const uint8_t encryption : {QuarnelEncryptionSSL, QuarnelEncryptionNative}) {
    auto service = StartFor(encryption, options);
    // The empty user id is deliberate: the envelope then carries the Windows version, which is
    // checked at the end.
    auto session = Connect(*service, THTTPTransportKind::tkXMLHTTP, encryption, "");
    session->SetUserName("O'Brien & \"Sons\" <uk>");
    // The request holds entities that a second escaping would change, and "+" and "%", which a
    // missing URL encoding would turn into something else.
    const std::string request = "<qn:find xmlns:qn=\"quarnel-node-2.2\" text=\"a&amp;b &lt; c\">+%&amp;</qn:find>";
    session->SendRequest(request);
    const TLocalServiceRequest seen = service->LastRequest();
    EXPECT_EQ(seen.RequestXml, request) << "the request is not touched";
    const TXMLNode envelope = LoadXML(seen.Envelope);
    EXPECT_EQ(envelope.GetAttribute("username"), "O'Brien & \"Sons\" <uk>");
    // The envelope is parsed once, so "a&amp;b &lt; c" must come out as plain text with one level
    // of escaping removed.
    EXPECT_EQ(envelope.FirstChild().GetAttribute("text"), "a&b < c");
    EXPECT_FALSE(envelope.GetAttribute("windowsversion").empty()) << "no user id yet";
  }
}

// ---- Redirects and 414 --------------------------------------------------------------------------

TEST_F(QuarnelServerEndToEnd, RedirectToAnotherServiceIsFollowedAndRecorded) {
  for (const uint8_t encryption : {QuarnelEncryptionSSL, QuarnelEncryptionNative}) {
    SCOPED_TRACE(encryption == QuarnelEncryptionSSL ? "SSL" : "Native");
    auto first = StartFor(encryption);
    auto second = StartFor(encryption);
    auto session = Connect(*first, THTTPTransportKind::tkXMLHTTP, encryption);
    // Names the connection as the UI's current one. Without this the redirect is followed but not
    // recorded, as the status head test shows.
    UI.CurrentConnection = Connection;
    first->ClearRequests();

    first->PushStatusHead(TLocalService::RedirectHead(second->Host()));
    const TXMLNode answer = session->ParseReply(session->SendRequest(UpdateRequest, true));
    EXPECT_EQ(answer.NodeName(), "qn:update");
    // Each service sees one request: the first answers with the redirect, and the second gets the
    // repeated update.
    EXPECT_EQ(first->RequestCount(), 1u);
    ASSERT_EQ(second->RequestCount(), 1u);
    EXPECT_EQ(second->LastRequest().RootName, "update");
    EXPECT_EQ(session->Server(), second->Host());
    EXPECT_EQ(Connection.GetAttribute("redirectedserver"), second->Host());

    // A session loaded from that connection later starts at the second service.
    TQuarnelServer later;
    later.SetUI(&UI);
    later.LoadConnection(Connection);
    EXPECT_EQ(later.Server(), second->Host());
    Connection.RemoveAttribute("redirectedserver");
  }
}

TEST_F(QuarnelServerEndToEnd, RedirectLoopThroughTheServiceEnds) {
  auto service = StartFor(QuarnelEncryptionNative);
  auto session = Connect(*service, THTTPTransportKind::tkAdvancedIE, QuarnelEncryptionNative);
  service->ClearRequests();
  // More heads are queued than the session may follow, so the loop ends at the session's own limit
  // and not because the service runs out of redirects.
  for (int i = 0; i < MaxQuarnelRedirects + 5; ++i) service->PushStatusHead(TLocalService::RedirectHead(service->Host()));
  try {
    session->SendRequest(UpdateRequest);
    FAIL() << "no failure";
  } catch (const EQuarnelServerError& error) {
    EXPECT_NE(error.Message().find("redirected the request more than 10 times"), std::string::npos) << error.Message();
  }
  // The first request plus ten followed redirects make 11; the redirect in the eleventh answer
  // raises the error.
  EXPECT_EQ(service->RequestCount(), static_cast<size_t>(MaxQuarnelRedirects + 1));
}

TEST_F(QuarnelServerEndToEnd, TooLongGetIsRepeatedAsPostAndThenAlwaysPost) {
  TLocalServiceOptions options;
  // The limit lies between the two requests: the small one fits into a GET target, and the one
  // with 2000 extra characters does not.
  options.MaxGetTargetLength = 1200;
  auto service = StartFor(QuarnelEncryptionNative, options);
  for (const THTTPTransportKind kind : {THTTPTransportKind::tkXMLHTTP, THTTPTransportKind::tkAdvancedIE}) {
    SCOPED_TRACE(HTTPTransportName(kind));
    // A new session for each kind, because the switch to POST is remembered by the session.
    auto session = Connect(*service, kind, QuarnelEncryptionNative);
    service->ClearRequests();
    const std::string small = UpdateRequest;
    const std::string large = "<qn:update xmlns:qn=\"quarnel-node-2.2\" note=\"" + std::string(2000, 'n') + "\"/>";

    EXPECT_EQ(session->ParseReply(session->SendRequest(small, session->AllowGet())).NodeName(), "qn:update");
    EXPECT_EQ(session->ParseReply(session->SendRequest(large, session->AllowGet())).NodeName(), "qn:update");
    EXPECT_FALSE(session->AllowGet());
    // GET is allowed explicitly here, but the session remembers the 414 and posts even this short
    // request.
    session->SendRequest(small, true);
    const std::vector<TLocalServiceRequest> seen = service->Requests();
    // In order: the small GET, the large GET refused with 414, the same large request as POST, and
    // the small one as POST. The caller made just three calls.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].Method + " " + std::to_string(seen[0].Status), "GET 200");
    EXPECT_EQ(seen[1].Method + " " + std::to_string(seen[1].Status), "GET 414");
    EXPECT_EQ(seen[2].Method + " " + std::to_string(seen[2].Status), "POST 200");
    EXPECT_EQ(seen[2].RequestXml, large);
    EXPECT_EQ(seen[3].Method, "POST");
  }

  // The legacy kind never sees the 414, so there is nothing to fall back on.
  auto legacy = Connect(*service, THTTPTransportKind::tkLegacy, QuarnelEncryptionNative);
  const std::string large = "<qn:update xmlns:qn=\"quarnel-node-2.2\" note=\"" + std::string(2000, 'n') + "\"/>";
  EXPECT_THROW(legacy->SendRequest(large, true), EHTTPTransportError);
  // The failure did not count as a 414, so the session goes on allowing GET.
  EXPECT_TRUE(legacy->AllowGet());
}

// ---- Worker copies ------------------------------------------------------------------------------

TEST_F(QuarnelServerEndToEnd, WorkerCopiesSendInParallelWithoutTouchingTheShell) {
  // As after start-up: every cipher call has its own instance.
  struct TPrivateCiphers {
    // The guard switches the setting back even if the test leaves early. It is declared before the
    // service and the sessions, so it is destroyed after them.
    TPrivateCiphers() { SetUsePrivateCipherInstances(true); }
    ~TPrivateCiphers() { SetUsePrivateCipherInstances(false); }
  } privateCiphers;
  auto service = StartFor(QuarnelEncryptionNative);
  auto global = Connect(*service, THTTPTransportKind::tkXMLHTTP, QuarnelEncryptionNative);
  UI.CurrentConnection = Connection;
  // Drops the calls recorded while connecting, so that an empty list at the end means the workers
  // made none.
  UI.Calls.clear();
  // Set before the copies are made, so a copy that took over the handler would fail the test.
  global->SetOnTransmittedData([](void*, const std::string&) { ADD_FAILURE() << "main-thread handler on a worker"; });

  constexpr int Workers = 4;
  constexpr int PerWorker = 15;
  std::vector<std::unique_ptr<TQuarnelServer>> copies;
  // All copies are made on the main thread before a worker starts, and each is then used by one
  // thread only.
  for (int i = 0; i < Workers; ++i) {
    copies.push_back(std::make_unique<TQuarnelServer>());
    copies.back()->CopyFrom(*global, TQuarnelServerCopyMode::cmWorkerThread);
  }
  // The first answer to reach a worker is a redirect to the same service.
  service->PushStatusHead(TLocalService::RedirectHead(service->Host()));

  std::atomic<int> answered{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < Workers; ++i) {
    // The index is captured by value because the loop variable changes while the threads run. The
    // rest is captured by reference, which holds because the threads are joined before these
    // locals end.
    threads.emplace_back([&, i] {
      for (int k = 0; k < PerWorker; ++k) {
        const std::string reply = copies[i]->SendRequest(UpdateRequest, copies[i]->AllowGet());
        if (copies[i]->ParseReply(reply).NodeName() == "qn:update") ++answered;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  // 4 workers with 15 requests each make 60 answers, the redirected one included, because its
  // request is repeated.
  EXPECT_EQ(answered.load(), Workers * PerWorker);
  EXPECT_EQ(RequestsInProgress.load(), 0);
  // The streamed message is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(UI.Calls.empty()) << UI.Calls.front();
  // A worker does not write to the shared connection node; the redirect stays pending until the
  // main thread asks for it.
  EXPECT_FALSE(Connection.HasAttribute("redirectedserver"));

  // Run on the main thread after the join, this carries the pending redirect into the connection
  // and tells the UI once.
  global->ApplyPendingRedirects();
  EXPECT_EQ(Connection.GetAttribute("redirectedserver"), service->Host());
  EXPECT_EQ(UI.ConnectionNodeChangedCount, 1);
}

}  // namespace
