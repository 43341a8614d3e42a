// The server session over a scripted transport: envelope, paths, answer splitting, status heads,
// redirects, the password time-out, parsing answers, loading and copying.

#include <gtest/gtest.h>

#include <thread>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalStringUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/os/Versions.h"
#include "tests/client/core/QuarnelServerTestSupport.h"

using namespace quarnel_server_test;

namespace {

// A fresh session is built per test, wired to a scripted UI and a fake transport that records
// calls and plays back queued or computed answers. Tests arrange answers through Fake, act through
// Session, and then read the recorded calls and the UI's call log.
class QuarnelServerTest : public ::testing::Test {
protected:
  // The request counter is shared by the whole process, so it is reset here; a count left over
  // from another test would upset the balance checks. The password is stored enciphered, as the
  // session expects it, and the encryption starts as SSL, so tests of the native path have to
  // switch it themselves.
  void SetUp() override {
    SetPacketKey(TestPacketKey);
    RequestsInProgress = 0;
    Session = std::make_unique<TQuarnelServer>("session-guid");
    Session->SetUI(&UI);
    // Connections that name "XMLHTTP" keep the fake.
    Session->SetTransportKind(0);
    // The raw pointer is taken before the move, because the unique_ptr is null afterwards. The
    // transport kind is set before the fake goes in, since changing the kind puts another
    // transport in its place.
    auto transport = std::make_unique<TFakeTransport>();
    Fake = transport.get();
    Session->SetTransport(std::move(transport));
    Session->SetServer("h1.example");
    Session->SetUserName("tester");
    Session->SetPassword(EncryptString("secret"));
    Session->SetEncryptionKind(QuarnelEncryptionSSL);
  }

  // Read at the moment of decoding, not when the call was made. A test that changes the encryption
  // between sending and inspecting would decode the recorded call the wrong way.
  bool Native() const { return Session->EncryptionKind() == QuarnelEncryptionNative; }
  // A request element of the qn namespace.
  static std::string Q(const std::string& name) { return "<qn:" + name + " xmlns:qn=\"quarnel-node-2.2\"/>"; }
  // Uses at(), so asking for a call that was not made throws and fails the test instead of reading
  // past the end of the recorded calls.
  TXMLNode Envelope(size_t call = 0) const { return CallEnvelope(Fake->Calls.at(call), Native()); }

  // A connection element of a navigation tree, with its own document.
  static TXMLNode Connection(const std::string& attributes, const std::string& children = {}) {
    // Attributes and children are pasted in as raw XML. Values with quotes or ampersands must be
    // escaped by the caller, as the test with a quoted connection name does. The qn prefix is
    // declared here, so children can use it without declaring it again.
    return LoadXML("<qn:connection xmlns:qn=\"quarnel-node-2.2\" " + attributes + ">" + children +
                   "</qn:connection>");
  }

  // Declared before Session and therefore destroyed after it, because the session holds this
  // object's address.
  TScriptedQuarnelServerUI UI;
  std::unique_ptr<TQuarnelServer> Session;
  // Owned by the session, not by the fixture. It is valid only as long as the session keeps this
  // transport; a test that changes the transport kind must install a fake of its own before it
  // relies on recorded calls again.
  TFakeTransport* Fake = nullptr;
};

// ---- Envelope ---------------------------------------------------------------------------------

TEST_F(QuarnelServerTest, EnvelopeCarriesTheAttributesInOrderAndTheRequestAsItStands) {
  // The id depends on the clock, so the envelope is compared in two pieces: the text up to the
  // opening quote of id, and the text after its value. Comparing text rather than parsed
  // attributes is what pins the order. The request holds an escaped ampersand to show that it is
  // inserted without a second round of escaping.
  Session->SetSubdomain("acme");
  Session->SetUserId("42");
  Session->SetCompanyId("7");
  Session->SetVersion("3.1.4.1");
  Session->SetCobrand("brand");
  Session->SetLanguageId("de");
  const std::string request = "<qn:get xmlns:qn=\"quarnel-node-2.2\" a=\"x&amp;y\"><b/></qn:get>";
  const std::string envelope = Session->BuildEnvelope(request);

  const std::string start = "<cl username=\"tester\" password=\"" + EncryptString("secret") +
                            "\" subdomain=\"acme\" userid=\"42\" version=\"3.1.4.1\" companyid=\"7\" "
                            "cobrand=\"brand\" langid=\"de\" id=\"";
  ASSERT_EQ(envelope.compare(0, start.size(), start), 0) << envelope;
  // Both version attributes are empty here because a user id is set, which makes the tail a fixed
  // text.
  const std::string end = "\" desktopwebbrowserversion=\"\" windowsversion=\"\">" + request + "</cl>";
  // Guards the substr below: with an envelope shorter than the tail, the unsigned subtraction
  // would wrap around and substr would throw.
  ASSERT_GE(envelope.size(), end.size());
  EXPECT_EQ(envelope.substr(envelope.size() - end.size()), end);
}

TEST_F(QuarnelServerTest, EnvelopeEscapesAttributeValuesSoOddUserNamesStillParse) {
  // The tab matters as much as the quotes. An XML parser turns a raw tab inside an attribute value
  // into a space, so the value comes back unchanged only if the tab was written as a character
  // reference.
  Session->SetUserName("a&b\"c<d>'e");
  Session->SetSubdomain("tab\there");
  const TXMLNode envelope = LoadXML(Session->BuildEnvelope("<x/>"));
  EXPECT_EQ(envelope.GetAttribute("username"), "a&b\"c<d>'e");
  EXPECT_EQ(envelope.GetAttribute("subdomain"), "tab\there");
  EXPECT_EQ(envelope.FirstChild().NodeName(), "x");
}

TEST_F(QuarnelServerTest, EnvelopeIdIsADayCountWithADotWhateverTheLocale) {
  // With these settings a locale-aware conversion would write a day count such as 45000.5 with a
  // comma, or put dots between the thousands. The id must come out with a decimal point
  // regardless, because it is read back with the dot-only parser below.
  TFormatSettings comma = FormatSettings();
  comma.DecimalSeparator = ',';
  comma.ThousandSeparator = '.';
  TFormatSettingsScope scope(comma);
  const TDateTime before = Now();
  const std::string id = LoadXML(Session->BuildEnvelope("<x/>")).GetAttribute("id");
  EXPECT_EQ(id.find(','), std::string::npos) << id;
  Extended value = 0;
  ASSERT_TRUE(TryStrToFloatDot(id, value)) << id;
  // Date values count days, so 1/86400 allows one second between taking the time here and building
  // the envelope.
  EXPECT_NEAR(static_cast<double>(value), before, 1.0 / 86400);
}

TEST_F(QuarnelServerTest, BrowserAndWindowsVersionsGoOnlyWithoutAUserId) {
  // Without a user id both versions are filled in; once one is set, the attributes stay in the
  // envelope but are empty.
  TXMLNode envelope = LoadXML(Session->BuildEnvelope("<x/>"));
  EXPECT_EQ(envelope.GetAttribute("windowsversion"), GetWindowsVersionNumber());
  EXPECT_EQ(envelope.GetAttribute("desktopwebbrowserversion"), Trim(GetIEVersion()));
  // Keeps the comparison with GetWindowsVersionNumber from passing merely because both sides are
  // empty. The browser version has no such check, so an empty one is accepted.
  EXPECT_FALSE(envelope.GetAttribute("windowsversion").empty());

  Session->SetUserId("42");
  envelope = LoadXML(Session->BuildEnvelope("<x/>"));
  EXPECT_EQ(envelope.GetAttribute("windowsversion"), "");
  EXPECT_EQ(envelope.GetAttribute("desktopwebbrowserversion"), "");
}

TEST_F(QuarnelServerTest, LanguageFollowsTheTranslationManagerUnlessSet) {
  // The current language is a global that other tests also read, so it is put back at the end. The
  // checks in between are EXPECT rather than ASSERT, because a fatal failure would return early
  // and leave the changed language behind.
  const std::string saved = GCurrentLanguage;
  GCurrentLanguage = "fr";
  EXPECT_EQ(LoadXML(Session->BuildEnvelope("<x/>")).GetAttribute("langid"), "fr");
  Session->SetLanguageId("nl");
  EXPECT_EQ(LoadXML(Session->BuildEnvelope("<x/>")).GetAttribute("langid"), "nl");
  GCurrentLanguage = saved;
}

TEST_F(QuarnelServerTest, SessionXmlCarriesTheIdsTheSettersWrite) {
  Session->SetCompanyId("7");
  Session->SetUserId("42");
  Session->SetSubdomainId("9");
  const TXMLNode xml = Session->SessionXml();
  EXPECT_EQ(xml.NodeName(), "root");
  EXPECT_EQ(xml.GetAttribute("thinclient"), "false");
  EXPECT_EQ(xml.GetAttribute("sessionid"), "session-guid");
  EXPECT_EQ(xml.GetAttribute("companyid"), "7");
  EXPECT_EQ(xml.GetAttribute("userid"), "42");
  EXPECT_EQ(xml.GetAttribute("subdomainid"), "9");
  // A session built without an id must still write the attribute. Presence is checked on its own,
  // so that the empty value below is known to come from an attribute that is really there.
  TQuarnelServer early;
  EXPECT_TRUE(early.SessionXml().HasAttribute("sessionid"));
  EXPECT_EQ(early.SessionXml().GetAttribute("sessionid"), "");
}

// ---- Paths ------------------------------------------------------------------------------------

TEST_F(QuarnelServerTest, SslPostsThePlainEnvelopeEvenWhenGetIsAsked) {
  // The second argument of SendRequest asks for GET, and SSL is expected to override it. The
  // envelope travels as readable text after data=, which is why the request can be searched for in
  // the post data.
  Fake->Answers.push_back(Answer(WireAnswer(Head(), "<qn:ok/>", false)));
  Session->SetUserId("42");
  const std::string reply = Session->SendRequest("<qn:get a=\"1\"/>", true);
  ASSERT_EQ(Fake->Calls.size(), 1u);
  const TFakeCall& call = Fake->Calls[0];
  EXPECT_TRUE(call.Post);
  EXPECT_EQ(call.Url, "https://h1.example/quarnelisapi/quarnelisapi.dll/ssl");
  EXPECT_EQ(call.PostData.compare(0, 8, "data=<cl"), 0) << call.PostData;
  EXPECT_NE(call.PostData.find("<qn:get a=\"1\"/></cl>"), std::string::npos);
  EXPECT_EQ(call.UserAgent, "Mozilla/3.0 (compatible; Kv9 42)");
  // On the wire the payload follows the closed status element; in the reply it has moved inside,
  // ahead of the closing tag.
  EXPECT_EQ(reply, Head() + "<qn:ok/></sv>");
  // The POST came from the encryption kind, not from a cleared flag, so a later native request may
  // still use GET.
  EXPECT_TRUE(Session->AllowGet());
}

TEST_F(QuarnelServerTest, NativeSendsTheEncipheredEnvelopeByGetOrPost) {
  Session->SetEncryptionKind(QuarnelEncryptionNative);
  // A responder computes an answer for each call, which suits three requests with the same reply.
  // The last argument of WireAnswer is true, so the payload is enciphered and the plain replies
  // below prove that the session deciphered it.
  Fake->Responder = [](const TFakeCall&) { return Answer(WireAnswer(Head(), "<qn:ok value=\"enciphered\"/>", true)); };

  EXPECT_EQ(Session->SendRequest(Q("a"), true), Head() + "<qn:ok value=\"enciphered\"/></sv>");
  EXPECT_EQ(Session->SendRequest(Q("b"), false), Head() + "<qn:ok value=\"enciphered\"/></sv>");
  // The third request asks for GET again, with the flag cleared. The flag wins over the argument.
  Session->SetAllowGet(false);
  Session->SendRequest(Q("c"), true);

  ASSERT_EQ(Fake->Calls.size(), 3u);
  const TFakeCall& get = Fake->Calls[0];
  EXPECT_FALSE(get.Post);
  EXPECT_EQ(get.PostData, "");
  // For GET the enciphered envelope is part of the URL, while for POST the URL ends at main and
  // the data goes in the body. The characters checked below need no percent-encoding in a query,
  // except that a plus sign is often read as a space by form decoders, so the text is pinned
  // exactly as it is sent.
  const std::string prefix = "http://h1.example/quarnelisapi/quarnelisapi.dll/main?data=";
  EXPECT_EQ(get.Url.compare(0, prefix.size(), prefix), 0) << get.Url;
  // 6-bit text, sent as it stands.
  EXPECT_EQ(CallData(get).find_first_not_of("+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
            std::string::npos);
  EXPECT_EQ(Envelope(0).FirstChild().NodeName(), "qn:a");
  EXPECT_TRUE(Fake->Calls[1].Post);
  EXPECT_EQ(Fake->Calls[1].Url, "http://h1.example/quarnelisapi/quarnelisapi.dll/main");
  EXPECT_EQ(Envelope(1).FirstChild().NodeName(), "qn:b");
  EXPECT_TRUE(Fake->Calls[2].Post) << "AllowGet cleared: POST";
}

TEST_F(QuarnelServerTest, UrlArgumentReplacesTheEndpoint) {
  // The answer has no status head, so it comes back as it is. The given address replaces the host,
  // the path and the ssl ending together.
  Fake->Answers.push_back(Answer("<qn:ok/>"));
  std::string reply;
  Session->SendRequest("<x/>", false, reply, false, "https://other/path");
  EXPECT_EQ(Fake->Calls.at(0).Url, "https://other/path");
  EXPECT_EQ(reply, "<qn:ok/>");
}

TEST_F(QuarnelServerTest, Get414SwitchesTheSessionToPostForGood) {
  Session->SetEncryptionKind(QuarnelEncryptionNative);
  // Three requests make four calls: the first is tried as GET, refused with 414 because the
  // address is too long, and repeated as POST with the same request. The caller sees only the
  // successful reply.
  Fake->Answers.push_back(Failure(414, "The server returned an error code of 414.  Please try again."));
  Fake->Answers.push_back(Answer(WireAnswer(Head(), "<qn:ok/>", true)));
  Fake->Answers.push_back(Answer(WireAnswer(Head(), "<qn:ok/>", true)));

  EXPECT_EQ(Session->SendRequest(Q("a"), true), Head() + "<qn:ok/></sv>");
  EXPECT_FALSE(Session->AllowGet());
  Session->SendRequest(Q("b"), Session->AllowGet());
  // The second request passes the cleared flag along, this one ignores it. Both must go out as
  // POST without another GET attempt, otherwise each long request would cost an extra round trip.
  Session->SendRequest(Q("c"), true);  // a caller that still asks for GET
  ASSERT_EQ(Fake->Calls.size(), 4u);
  EXPECT_FALSE(Fake->Calls[0].Post);
  EXPECT_TRUE(Fake->Calls[1].Post);
  EXPECT_EQ(Envelope(1).FirstChild().NodeName(), "qn:a");
  EXPECT_TRUE(Fake->Calls[2].Post);
  EXPECT_TRUE(Fake->Calls[3].Post);
}

TEST_F(QuarnelServerTest, OtherGetFailuresAreNotRetriedAndCarryBothMessages) {
  Session->SetEncryptionKind(QuarnelEncryptionNative);
  // Only one failure is queued, and one call is expected. The message is built from two layers:
  // the transport's own text with the status code, wrapped in the session's general explanation.
  // The exception keeps its transport type, so callers can still tell it from other errors.
  Fake->Answers.push_back(Failure(500, "The server returned an error code of 500.  Please try again."));
  try {
    Session->SendRequest("<qn:a/>", true);
    FAIL() << "no failure";
  } catch (const EHTTPTransportError& error) {
    const std::string expected =
        "The system cannot communicate with the server.  The following error occurred:\r\n\r\n"
        "HTTP Transport Error: 500 -- The server returned an error code of 500.  Please try again."
        "\r\n\r\nPlease check your Internet connection and try again.  If the problem persists, please "
        "contact the server administrator.";
    EXPECT_EQ(error.Message(), expected);
  }
  EXPECT_EQ(Fake->Calls.size(), 1u);
  // Status 500 says nothing about the length of the address, so GET stays allowed for the next
  // request.
  EXPECT_TRUE(Session->AllowGet());
}

// ---- Splitting answers ------------------------------------------------------------------------

struct TBlockCase {
  // One row for CutQuarnelBlock: the text before the call, the element name to look for, the block
  // expected back, and what must remain in the text. When nothing is cut, Block is empty and Rest
  // equals Text.
  const char* Text;
  const char* Name;
  const char* Block;
  const char* Rest;
};

class CutQuarnelBlockTest : public ::testing::TestWithParam<TBlockCase> {};

TEST_P(CutQuarnelBlockTest, CutsOnlyThatElement) {
  // The function changes its argument, so the text is copied into a local string and checked after
  // the call as well as the returned block.
  std::string text = GetParam().Text;
  EXPECT_EQ(CutQuarnelBlock(text, GetParam().Name), GetParam().Block);
  EXPECT_EQ(text, GetParam().Rest);
}

// In the first row the block between P and Q is returned and PQ stays. The row with a greater-than
// sign inside a quoted value checks that the tag does not end there: a search for the first such
// sign would cut in the middle of the attribute. In the empty-element row the later end tag
// belongs to nothing and stays in the text.
INSTANTIATE_TEST_SUITE_P(
    Blocks, CutQuarnelBlockTest,
    ::testing::Values(
        TBlockCase{"P<qn:pulse a=\"1\"><x/></qn:pulse>Q", "qn:pulse", "<qn:pulse a=\"1\"><x/></qn:pulse>", "PQ"},
        TBlockCase{"<qn:pages>1</qn:pages>", "qn:pages", "<qn:pages>1</qn:pages>", ""},
        // A longer name is another element.
        TBlockCase{"<qn:pagesize n=\"5\"/><qn:pages>2</qn:pages>", "qn:pages", "<qn:pages>2</qn:pages>",
                   "<qn:pagesize n=\"5\"/>"},
        TBlockCase{"<qn:pagesize n=\"5\"/>", "qn:pages", "", "<qn:pagesize n=\"5\"/>"},
        // An empty element is a block of its own.
        TBlockCase{"A<qn:pulse/>B</qn:pulse>", "qn:pulse", "<qn:pulse/>", "AB</qn:pulse>"},
        TBlockCase{"A<qn:pulse t=\"a>b\" />B", "qn:pulse", "<qn:pulse t=\"a>b\" />", "AB"},
        TBlockCase{"A<qn:pulse></qn:pulse>B", "qn:pulse", "<qn:pulse></qn:pulse>", "AB"},
        // Unclosed: nothing is cut.
        TBlockCase{"A<qn:pulse>B", "qn:pulse", "", "A<qn:pulse>B"},
        TBlockCase{"A<qn:pulse", "qn:pulse", "", "A<qn:pulse"},
        TBlockCase{"none", "qn:pulse", "", "none"}));

TEST_F(QuarnelServerTest, AnswerWithHeadKeepsPayloadAndSideBlocksInsideTheStatusElement) {
  // Both encryption kinds must give the same reply, since callers parse it without knowing how it
  // travelled. The order inside the status element is payload, then pulse, then pages.
  for (const bool native : {false, true}) {
    SCOPED_TRACE(native ? "native" : "ssl");
    Session->SetEncryptionKind(native ? QuarnelEncryptionNative : QuarnelEncryptionSSL);
    const std::string pulse = "<qn:pulse n=\"1\"><qn:beat/></qn:pulse>";
    const std::string pages = "<qn:pages count=\"3\"></qn:pages>";
    const std::string ns = " xmlns:qn=\"quarnel-node-2.2\"";
    Fake->Answers.push_back(Answer(WireAnswer(Head(" a=\"b\""), "<qn:payload><x/></qn:payload>", native, pulse + pages)));
    const std::string reply = Session->SendRequest("<x/>");
    EXPECT_EQ(reply, Head(" a=\"b\"") + "<qn:payload><x/></qn:payload>" + pulse + pages + "</sv>");
    // The payload and side blocks use the qn prefix without declaring it, so the reply is wrapped
    // in an element that does. Three children then prove that the blocks sit beside the payload
    // and not inside it.
    const TXMLNode root = LoadXML("<w" + ns + ">" + reply + "</w>").FirstChild();
    EXPECT_EQ(root.ChildNodes().Length(), 3);
  }
}

TEST_F(QuarnelServerTest, AnswerWithoutHeadLosesTheSideBlocks) {
  // The side blocks are cut from the answer first and put back into the status element afterwards.
  // With no such element there is no place for them, and just the payload is returned.
  Fake->Answers.push_back(Answer("<qn:payload/><qn:pulse>1</qn:pulse><qn:pages>2</qn:pages>"));
  EXPECT_EQ(Session->SendRequest("<x/>"), "<qn:payload/>");
}

TEST_F(QuarnelServerTest, NativePayloadInPlainXmlIsAnInvalidPacket) {
  Session->SetEncryptionKind(QuarnelEncryptionNative);
  // In native mode the text after the closed head must be cipher text in the 6-bit alphabet, and
  // angle brackets are not part of it. The general explanation has to surround the specific
  // reason, so both parts are looked for.
  Fake->Answers.push_back(Answer(Head() + "</sv><qn:plain/>"));
  try {
    Session->SendRequest("<x/>");
    FAIL() << "no failure";
  } catch (const EQuarnelError& error) {
    EXPECT_NE(error.Message().find("The system cannot communicate with the server."), std::string::npos);
    EXPECT_NE(error.Message().find("\r\n\r\nAn invalid data packet was received.\r\n\r\n"), std::string::npos);
  }
}

TEST_F(QuarnelServerTest, NativeCipherFailureIsWrappedButExpansionFailureIsNot) {
  Session->SetEncryptionKind(QuarnelEncryptionNative);
  // Three 6-bit characters carry 18 bits, while one Twofish block has 128, so deciphering fails
  // before anything is expanded.
  Fake->Answers.push_back(Answer(Head() + "</sv>ABC"));  // not whole cipher blocks
  try {
    Session->SendRequest("<x/>");
    FAIL() << "no failure";
  } catch (const ETwofishError& error) {
    // rfind with start position 0 matches only at the beginning, which makes it a prefix check.
    EXPECT_EQ(error.Message().rfind("The system cannot communicate with the server.", 0), 0u);
  }

  // A container whose checksum does not match.
  std::string container = CompressString(std::string(200, 'a') + std::string(200, 'b'), true);
  // Makes sure there is data after the header, so the byte changed next belongs to the compressed
  // data. The XOR with a non-zero value is certain to alter that byte.
  ASSERT_GT(container.size(), CompressHeaderSize);
  container.back() ^= 0x5A;
  // The altered container is enciphered correctly, so deciphering succeeds and the failure comes
  // from expansion. That error is expected without the text about communication, because the
  // exchange itself worked.
  Fake->Answers.push_back(Answer(Head() + "</sv>" + EncryptText(container, true)));
  try {
    Session->SendRequest("<x/>");
    FAIL() << "no failure";
  } catch (const EQuarnelError& error) {
    EXPECT_EQ(error.Message().find("cannot communicate"), std::string::npos) << error.Message();
  }
  // Both failures left the exchange by an exception, and the counters must be back at zero all the
  // same; otherwise the session would look busy from then on.
  EXPECT_EQ(RequestsInProgress.load(), 0);
  EXPECT_EQ(Session->BusyCount(), 0);
}

// ---- Exchange bookkeeping ---------------------------------------------------------------------

TEST_F(QuarnelServerTest, CountersCursorAndEventsStayBalancedOnEveryPath) {
  // The two handlers record a common list, so the final comparison checks their order as well as
  // their data. Checks inside the handlers look at the state at that moment: one request in
  // progress before sending, none after it.
  std::vector<std::string> events;
  Session->SetOnTransmittingData([&](void* sender, const std::string& data) {
    EXPECT_EQ(sender, nullptr);
    EXPECT_EQ(RequestsInProgress.load(), 1);
    EXPECT_TRUE(Session->IsBusy());
    events.push_back("before " + data);
  });
  // Runs once the exchange has been wound up, so a handler that opens a window does not do so
  // under a busy cursor.
  Session->SetOnTransmittedData([&](void* sender, const std::string& data) {
    EXPECT_EQ(sender, nullptr);
    EXPECT_FALSE(UI.BusyCursorShown) << "cursor restored before the event";
    EXPECT_EQ(RequestsInProgress.load(), 0);
    events.push_back("after " + data);
  });
  Fake->Answers.push_back(Answer("<ok/>"));
  Fake->Answers.push_back(Failure(0, "connection refused"));
  Session->SendRequest("<a/>");
  // A failed request raises, yet the second handler still runs, with empty data. Code that pairs
  // the two events, such as a progress display, can rely on getting both.
  EXPECT_THROW(Session->SendRequest("<b/>"), EQuarnelError);
  EXPECT_EQ((std::vector<std::string>{"before <a/>", "after <ok/>", "before <b/>", "after "}), events);
  EXPECT_EQ(RequestsInProgress.load(), 0);
  EXPECT_EQ(Session->BusyCount(), 0);
  EXPECT_FALSE(UI.BusyCursorShown);
  EXPECT_EQ(UI.BusyCursorShows, 2);
}

TEST_F(QuarnelServerTest, BusyCursorOnlyWhenSwitchedOnAndTheCursorIsTheDefault) {
  Fake->Responder = [](const TFakeCall&) { return Answer("<ok/>"); };
  // With the option off, the UI is not asked at all. With it on but another cursor showing, the UI
  // is asked once and no restore follows, since restoring would wipe out a cursor that someone
  // else had set.
  Session->SetBusyCursor(false);
  Session->SendRequest("<a/>");
  EXPECT_EQ(UI.CountCalls("ShowBusyCursor"), 0);
  Session->SetBusyCursor(true);
  UI.CursorIsDefault = false;
  Session->SendRequest("<a/>");
  EXPECT_EQ(UI.CountCalls("ShowBusyCursor"), 1);
  EXPECT_EQ(UI.CountCalls("RestoreDefaultCursor"), 0);
}

TEST_F(QuarnelServerTest, TransportKindChangeKeepsProxySettingsAndTheErrorHandler) {
  Session->SetProxyServer("proxy.local");
  Session->SetProxyPort(3128);
  Session->SetProxyUserName("pu");
  Session->SetProxyPassword("pp");
  // A new kind means a new transport object. The proxy values and the error handler were given to
  // the old one, so they have to be carried over; without the handler a failed exchange would not
  // raise.
  Session->SetTransportKind(1);
  EXPECT_EQ(Session->Transport().Kind(), THTTPTransportKind::tkLegacy);
  EXPECT_EQ(Session->ProxyServer(), "proxy.local");
  EXPECT_EQ(Session->ProxyPort(), 3128);
  EXPECT_EQ(Session->ProxyUserName(), "pu");
  EXPECT_EQ(Session->ProxyPassword(), "pp");
  EXPECT_TRUE(static_cast<bool>(Session->Transport().OnError()));
  // An unknown number falls back to XMLHTTP, which differs from the kind 2 that a new session
  // starts with.
  Session->SetTransportKind(9);
  EXPECT_EQ(Session->Transport().Kind(), THTTPTransportKind::tkXMLHTTP);
  try {
    // Calls the handler through the replaced transport, which proves that it works and is not
    // merely set. Outside an exchange the message lacks the general explanation that SendRequest
    // adds.
    Session->Transport().HandleError(503, "busy");
    FAIL() << "no failure";
  } catch (const EHTTPTransportError& error) {
    EXPECT_EQ(error.Message(), "HTTP Transport Error: 503 -- busy");
  }
  // Pins the defaults of a session that no setter has touched; the fixture changes the transport
  // kind and encryption, so they cannot be seen there.
  TQuarnelServer fresh;
  EXPECT_EQ(fresh.TransportKind(), 2);
  EXPECT_EQ(fresh.Transport().Kind(), THTTPTransportKind::tkAdvancedIE);
  EXPECT_EQ(fresh.EncryptionKind(), QuarnelEncryptionNative);
  EXPECT_TRUE(fresh.AllowGet());
  EXPECT_TRUE(fresh.BusyCursor());
}

// ---- Status heads and redirects ----------------------------------------------------------------

TEST_F(QuarnelServerTest, RedirectSendsTheSameRequestToTheNewServerAndRecordsIt) {
  Session->SetConnectionName("Main");
  // The node carries the same name as the session's connection, which is the condition for
  // recording the new server on it.
  UI.CurrentConnection = Connection("name=\"Main\" server=\"h1.example\"");
  Fake->Answers.push_back(Answer(WireAnswer(Head(" error=\"true\" type=\"redirect\" href=\"h2.example:8443\""), "", false)));
  Fake->Answers.push_back(Answer(WireAnswer(Head(), "<qn:ok/>", false)));

  EXPECT_EQ(Session->SendRequest(Q("q")), Head() + "<qn:ok/></sv>");
  ASSERT_EQ(Fake->Calls.size(), 2u);
  EXPECT_EQ(Fake->Calls[1].Url, "https://h2.example:8443/quarnelisapi/quarnelisapi.dll/ssl");
  EXPECT_EQ(Envelope(1).FirstChild().NodeName(), "qn:q");
  EXPECT_EQ(Session->Server(), "h2.example:8443");
  EXPECT_EQ(UI.CurrentConnection.GetAttribute("redirectedserver"), "h2.example:8443");
  EXPECT_EQ(UI.ConnectionNodeChangedCount, 1);
  // The repeated request runs within the first one's bookkeeping: two calls on the wire, but one
  // showing of the busy cursor and a counter that returns to zero.
  EXPECT_EQ(RequestsInProgress.load(), 0);
  EXPECT_EQ(UI.BusyCursorShows, 1);
}

TEST_F(QuarnelServerTest, RedirectLeavesTheNodeOfAnotherConnectionAlone) {
  Session->SetConnectionName("Main");
  // The selected node has a different name. The session still moves to the new server, but the
  // node must not be marked, or the other connection would later be opened on a server that is not
  // its own.
  UI.CurrentConnection = Connection("name=\"Other\"");
  Fake->Answers.push_back(Answer(WireAnswer(Head(" error=\"true\" type=\"redirect\" href=\"h2\""), "", false)));
  Fake->Answers.push_back(Answer("<ok/>"));
  Session->SendRequest("<q/>");
  EXPECT_EQ(Session->Server(), "h2");
  EXPECT_FALSE(UI.CurrentConnection.HasAttribute("redirectedserver"));
  EXPECT_EQ(UI.ConnectionNodeChangedCount, 0);
}

TEST_F(QuarnelServerTest, HeadsThatAreNoRedirects) {
  // The head is matched as text rather than parsed, so single quotes do not count although they
  // mean the same in XML. A redirect needs error true, type redirect and a non-empty href
  // together; each row breaks one of these or the spelling.
  const char* heads[] = {
      " error=\"true\" type=\"redirect\"",                // no href
      " error=\"true\" type=\"redirect\" href=\"\"",      // empty href
      " error=\"false\" type=\"redirect\" href=\"h2\"",
      " error='true' type='redirect' href='h2'",          // not the literal texts
      " error=\"true\" type=\"error\" href=\"h2\"",
  };
  for (const char* attributes : heads) {
    SCOPED_TRACE(attributes);
    Fake->Calls.clear();
    Fake->Answers.push_back(Answer(WireAnswer(Head(attributes, "text"), "", false)));
    Session->SendRequest("<q/>");
    EXPECT_EQ(Fake->Calls.size(), 1u);
    EXPECT_EQ(Session->Server(), "h1.example");
  }
  // Matching is textual, but the value found is still unescaped, so an escaped ampersand comes
  // back as one character.
  EXPECT_EQ(QuarnelRedirectTarget("<sv error=\"true\" type=\"redirect\" href=\"a&amp;b\"></sv>"), "a&b");
}

TEST_F(QuarnelServerTest, RedirectLoopEndsWithAClearError) {
  // The server keeps naming itself, so without a limit the session would resend forever.
  Fake->Responder = [](const TFakeCall&) {
    return Answer(WireAnswer(Head(" error=\"true\" type=\"redirect\" href=\"h1.example\""), "", false));
  };
  try {
    Session->SendRequest("<q/>");
    FAIL() << "no failure";
  } catch (const EQuarnelServerError& error) {
    EXPECT_NE(error.Message().find("The server redirected the request more than 10 times."), std::string::npos)
        << error.Message();
    EXPECT_EQ(error.Message().rfind("The system cannot communicate with the server.", 0), 0u);
  }
  // The original request and the permitted number of redirects are sent; the next redirect answer
  // ends in the error. With the limit of 10 named in the message that makes 11 calls.
  EXPECT_EQ(Fake->Calls.size(), static_cast<size_t>(MaxQuarnelRedirects + 1));
  EXPECT_EQ(RequestsInProgress.load(), 0);
}

TEST_F(QuarnelServerTest, RedirectToSomethingThatIsNoServerNameFails) {
  // The href becomes the host part of the next address, where an at sign or a slash would shift
  // what counts as the host. It is therefore checked before the switch: the old server stays set
  // and no second call is made.
  Fake->Answers.push_back(Answer(WireAnswer(Head(" error=\"true\" type=\"redirect\" href=\"evil@h2/x\""), "", false)));
  EXPECT_THROW(Session->SendRequest("<q/>"), EQuarnelServerError);
  EXPECT_EQ(Session->Server(), "h1.example");
  EXPECT_EQ(Fake->Calls.size(), 1u);
  for (const char* good : {"h2", "h2.example.com:8080", "127.0.0.1:1", "[::1]:443", "a_b-c"}) {
    EXPECT_TRUE(IsQuarnelServerName(good)) << good;
  }
  // The rejected names show the rules for ports: a colon needs digits after it, letters are
  // refused, and six digits are too many. A host is needed too, so empty brackets or a port alone
  // fail.
  for (const char* bad : {"", "h2/x", "u@h2", "h2:", "h2:123456", "h2:8a", "http://h2", "h 2", "[]", ":80"}) {
    EXPECT_FALSE(IsQuarnelServerName(bad)) << bad;
  }
}

// ---- Parsing answers --------------------------------------------------------------------------

TEST_F(QuarnelServerTest, ParseReplyGivesTheFirstChildOrTheRoot) {
  // Normally callers want the content and get the first element inside the status element; with
  // the second argument set they get the status element itself. A status element without content
  // gives an empty node, not an error.
  const std::string reply = Head() + "<qn:a xmlns:qn=\"quarnel-node-2.2\"/><qn:b xmlns:qn=\"quarnel-node-2.2\"/></sv>";
  EXPECT_EQ(Session->ParseReply(reply).NodeName(), "qn:a");
  EXPECT_EQ(Session->ParseReply(reply, true).NodeName(), "sv");
  EXPECT_TRUE(Session->ParseReply("<sv td=\"x\"></sv>").IsEmpty());
  EXPECT_TRUE(Session->ParseReply("<sv error=\"false\"/>").IsEmpty());
}

TEST_F(QuarnelServerTest, ParseReplyFastGivesAReaderOnTheFirstChildOrTheRoot) {
  // The reader is limited to the first child. Two more steps reach its end, and the next Read
  // returns false although qn:b still follows in the text, so a caller can loop until false
  // without running into a sibling.
  const std::string reply = Head() + "<qn:a n=\"1\"><c/></qn:a><qn:b/></sv>";
  std::unique_ptr<TFastXMLReader> reader = Session->ParseReplyFast(reply);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->GetNodeName(), "qn:a");
  EXPECT_EQ(reader->GetAttribute("n"), "1");
  ASSERT_TRUE(reader->Read());
  EXPECT_EQ(reader->GetNodeName(), "c");
  ASSERT_TRUE(reader->Read());
  EXPECT_EQ(reader->NodeType(), fxEndElement);
  EXPECT_FALSE(reader->Read()) << "only the first child";

  // Also checks that an XML declaration in front does not become the current node. An answer
  // without content gives a null reader, so callers must test the pointer before using it.
  reader = Session->ParseReplyFast("<?xml version=\"1.0\"?>" + reply, true);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->GetNodeName(), "sv");
  EXPECT_EQ(Session->ParseReplyFast("<sv td=\"x\"></sv>"), nullptr);
  EXPECT_EQ(Session->ParseReplyFast("<sv td=\"x\"/>"), nullptr);
}

TEST_F(QuarnelServerTest, InvalidXmlAnswer) {
  // Three different ways to be invalid, namely no text at all, text without markup, and an end tag
  // that does not match, give one and the same message, so parser details do not reach the user.
  for (const char* reply : {"", "garbage", "<sv><unclosed></sv>"}) {
    SCOPED_TRACE(reply);
    try {
      Session->ParseReply(reply);
      FAIL() << "no failure";
    } catch (const EQuarnelServerError& error) {
      EXPECT_EQ(error.Message(), "The server returned an invalid data response.  Please try again.");
    }
  }
  EXPECT_THROW(Session->ParseReplyFast("garbage"), EQuarnelServerError);
}

// Runs the same expectations against both parsers: the parameter true selects the fast reader,
// false the tree. They handle error heads by the same rules, so a change to one that misses the
// other fails here.
class QuarnelServerErrorAnswerTest : public QuarnelServerTest, public ::testing::WithParamInterface<bool> {
protected:
  // The parse result as "nil", "root <name>" or "child <name>"; raises as the session does.
  std::string Parse(const std::string& reply, bool returnRoot = false) {
    // Both branches give node and the element name, or nil for a null reader or an empty tree
    // node. Because the texts are the same, one expected value serves both parsers.
    if (GetParam()) {
      std::unique_ptr<TFastXMLReader> reader = Session->ParseReplyFast(reply, returnRoot);
      return reader ? "node " + reader->GetNodeName() : "nil";
    }
    const TXMLNode node = Session->ParseReply(reply, returnRoot);
    return node ? "node " + node.NodeName() : "nil";
  }
  // Returns the message, or the text no error, so a missing exception shows up as a plain text
  // difference. Just the server error type is caught; a different exception escapes and fails the
  // test.
  std::string ErrorOf(const std::string& reply) {
    try {
      Parse(reply);
    } catch (const EQuarnelServerError& error) {
      return error.Message();
    }
    return "no error";
  }
};

TEST_P(QuarnelServerErrorAnswerTest, ServiceErrorNamesTheServerAndTheText) {
  // The server name comes from the session, not from the answer.
  EXPECT_EQ(ErrorOf(Head(" error=\"true\" type=\"error\"", "Subdomain closed") + "</sv>"),
            "The server \"h1.example\" returned the following error:\r\n\r\nSubdomain closed\r\n\r\nPlease try again.");
}

TEST_P(QuarnelServerErrorAnswerTest, UpgradeAcceptedGivesTheRootDeclinedTheError) {
  const std::string reply = Head(" error=\"true\" type=\"upgrade\" updrifthref=\"http://u/x.exe\"", "Too old") + "</sv>";
  // The answers are used in order. The first parse is accepted and returns the status element even
  // though the caller did not ask for the root; the second is declined and ends in the server's
  // error text.
  UI.UpgradeAnswers = {true, false};
  EXPECT_EQ(Parse(reply), "node sv");
  EXPECT_NE(ErrorOf(reply).find("Too old"), std::string::npos);
  EXPECT_EQ(UI.CountCalls("OfferUpgrade http://u/x.exe 1"), 2);
}

TEST_P(QuarnelServerErrorAnswerTest, ExpiredPasswordRunsTheHandler) {
  const std::string reply = Head(" error=\"true\" type=\"passwordexpired\"", "Expired") + "</sv>";
  // With no handler set, the expired password is an ordinary error and the flag stays false.
  EXPECT_NE(ErrorOf(reply).find("Expired"), std::string::npos) << "no handler: the error";
  EXPECT_FALSE(Session->PasswordChanged());

  bool handle = true;
  int calls = 0;
  Session->SetOnPasswordExpired([&](TQuarnelServer& sender, bool& handled) {
    EXPECT_EQ(&sender, Session.get());
    ++calls;
    handled = handle;
  });
  // The handler reports success, so the parse raises nothing but also returns nothing: the answer
  // held no data, and the caller has to check PasswordChanged to find out why.
  EXPECT_EQ(Parse(reply), "nil");
  EXPECT_TRUE(Session->PasswordChanged());
  // When the handler does not handle it, the error is raised, yet the flag is true again. It
  // therefore tells that the handler ran, not that it succeeded.
  handle = false;
  EXPECT_NE(ErrorOf(reply).find("Expired"), std::string::npos);
  EXPECT_TRUE(Session->PasswordChanged());
  EXPECT_EQ(calls, 2);
  Parse(Head() + "<x/></sv>");
  EXPECT_FALSE(Session->PasswordChanged()) << "cleared by every parse";
}

// The lambda turns the parameter into the last part of the test name, so a failure shows at once
// which parser it came from.
INSTANTIATE_TEST_SUITE_P(DomAndFastReader, QuarnelServerErrorAnswerTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Fast" : "Dom"; });

// ---- Password time-out ------------------------------------------------------------------------

class QuarnelServerPasswordTest : public QuarnelServerTest {
protected:
  // The base version must run first, because it creates the session and the fake. The check is
  // skipped without a user id, so one is set here that matches the one on the time-out nodes.
  void SetUp() override {
    QuarnelServerTest::SetUp();
    Session->SetUserId("42");
    Fake->Responder = [](const TFakeCall&) { return Answer("<ok/>"); };
  }
  // A time-out node inside a connection element, last active secondsAgo.
  TXMLNode TimeoutNode(const std::string& timeout, const std::string& canSave, const std::string& saved,
                       double secondsAgo) {
    // The node is placed inside a connection element because accepting a saved password writes to
    // the parent as well. The values are passed as text, so tests can also supply missing or
    // malformed numbers.
    ConnectionElement = Connection("name=\"Main\"", "<qn:passwordtimeoutrequest forcepasswordtimeoutseconds=\"" +
                                                        timeout + "\" cansavepasswords=\"" + canSave +
                                                        "\" savepassword=\"" + saved + "\" userid=\"42\"/>");
    TXMLNode node = ConnectionElement.FirstChild();
    // Date values count days, so seconds are divided by 86400; 601 seconds become about 0.00696
    // days. The time is in UTC, as is the current time used for comparison in the tests.
    node.SetAttribute("lastactivitytime", DateTimeToISO(NowUTC() - secondsAgo / 86400.0));
    Session->SetPasswordTimeoutNode(node);
    return node;
  }
  // Keeps the parent within reach of the tests, which check its savepassword attribute after a
  // prompt.
  TXMLNode ConnectionElement;
};

TEST_F(QuarnelServerPasswordTest, NoPromptWhileNotTimedOut) {
  struct TCase {
    const char* Timeout;
    const char* CanSave;
    const char* Saved;
    double SecondsAgo;
  };
  // A million seconds is about 11.6 days, far beyond the 600-second limit, so those rows pass only
  // because the time-out is off, unreadable or waived by a saved password. The last two rows have
  // a working limit and stay below it.
  const TCase cases[] = {
      {"0", "0", "0", 1e6},      // no time-out
      {"-5", "0", "0", 1e6},     // below zero
      {"", "0", "0", 1e6},       // missing
      {"soon", "0", "0", 1e6},   // not a number
      {"600", "1", "1", 1e6},    // saved and saving allowed
      {"600", "0", "0", 60},     // within the time-out
      {"600.5", "0", "0", 590},  // decimal
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Timeout) + " " + c.CanSave + c.Saved);
    const TXMLNode node = TimeoutNode(c.Timeout, c.CanSave, c.Saved, c.SecondsAgo);
    Session->SendRequest("<q/>");
    EXPECT_EQ(UI.CountCalls("PromptPassword"), 0);
    // Even without a prompt the request counts as activity. The stored time was at least 60
    // seconds old, so a difference below five seconds proves that it was rewritten.
    EXPECT_LT(SecondsDifference(NowUTC(), ISOToDateTime(node.GetAttribute("lastactivitytime"))), 5.0);
  }
}

TEST_F(QuarnelServerPasswordTest, TimedOutPromptsUntilThePasswordMatches) {
  // 601 seconds against a limit of 600 is just over it. The first answer is wrong, so a message is
  // shown and the prompt repeats; the typed text is compared with the password the session holds
  // enciphered.
  const TXMLNode node = TimeoutNode("600", "1", "0", 601);
  UI.PasswordAnswers.push_back({true, "wrong", PasswordSaveStateNotSaved});
  UI.PasswordAnswers.push_back({true, "secret", PasswordSaveStateSaved});
  Session->SendRequest("<q/>");
  EXPECT_EQ(UI.Calls.front(), "PromptPassword Your password has timed out, please re-enter to continue: 0");
  EXPECT_EQ(UI.CountCalls("PromptPassword"), 2);
  EXPECT_EQ(UI.CountCalls("ShowMessage 2 Invalid password.  Please try again."), 1);
  EXPECT_EQ(node.GetAttribute("savepassword"), "1");
  EXPECT_EQ(ConnectionElement.GetAttribute("savepassword"), "1");
  // The choice to save goes to the time-out node and to the connection element, and the
  // connections are stored once. The wrong attempt must not store anything.
  EXPECT_EQ(UI.SaveConnectionsCount, 1);
  EXPECT_EQ(Fake->Calls.size(), 1u);
  // Fresh again: no prompt next time.
  Session->SendRequest("<q/>");
  EXPECT_EQ(UI.CountCalls("PromptPassword"), 2);
}

TEST_F(QuarnelServerPasswordTest, SavingNotAllowedOffersNoBoxAndSavesNothing) {
  // The node says the password is saved, but saving is not allowed, so it does not waive the
  // prompt as it does when both are 1. The dialog reports the saved state anyway, and the session
  // must ignore that.
  const TXMLNode node = TimeoutNode("60", "0", "1", 120);
  UI.PasswordAnswers.push_back({true, "secret", PasswordSaveStateSaved});
  Session->SendRequest("<q/>");
  EXPECT_EQ(UI.PromptSaveStates, (std::vector<int>{PasswordSaveStateNotOffered}));
  EXPECT_EQ(UI.SaveConnectionsCount, 0);
  EXPECT_FALSE(ConnectionElement.HasAttribute("savepassword"));
}

TEST_F(QuarnelServerPasswordTest, CancelEndsTheRequestBeforeAnythingIsSent) {
  // The check comes before the exchange starts, so cancelling leaves no recorded call and the
  // counter untouched.
  TimeoutNode("60", "1", "0", 120);
  UI.PasswordAnswers.push_back({false, "", 0});
  try {
    Session->SendRequest("<q/>");
    FAIL() << "no failure";
  } catch (const EQuarnelServerError& error) {
    EXPECT_EQ(error.Message(), "You will be unable to continue with this session without re-entering your password");
  }
  EXPECT_TRUE(Fake->Calls.empty());
  EXPECT_EQ(RequestsInProgress.load(), 0);
}

TEST_F(QuarnelServerPasswordTest, AnotherUserStartsTheClockAgain) {
  // An hour has passed against a limit of 60 seconds, which would normally prompt. The recorded
  // time belongs to user 41, though, and says nothing about user 42, so the node is handed to the
  // new user and the clock starts now.
  const TXMLNode node = TimeoutNode("60", "0", "0", 3600);
  node.SetAttribute("userid", "41");
  Session->SendRequest("<q/>");
  EXPECT_EQ(UI.CountCalls("PromptPassword"), 0);
  EXPECT_EQ(node.GetAttribute("userid"), "42");
}

TEST_F(QuarnelServerPasswordTest, SkippedOrWithoutUserOrNodeNothingIsChecked) {
  const TXMLNode node = TimeoutNode("60", "0", "0", 3600);
  std::string reply;
  // The fourth argument skips the check for this request. Next come an empty user id and an empty
  // node; the user id is put back before the node is removed, so each case is the only reason for
  // not asking.
  Session->SendRequest("<q/>", false, reply, true);
  Session->SetUserId("");
  Session->SendRequest("<q/>");
  EXPECT_EQ(UI.CountCalls("PromptPassword"), 0);
  Session->SetUserId("42");
  Session->SetPasswordTimeoutNode({});
  Session->SendRequest("<q/>");
  EXPECT_EQ(UI.CountCalls("PromptPassword"), 0);
  EXPECT_EQ(Fake->Calls.size(), 3u);
}

// ---- Loading a connection ---------------------------------------------------------------------

TEST_F(QuarnelServerTest, LoadConnectionReadsEveryAttribute) {
  // The user id is left empty on purpose: with one, and with no time-out node, loading would ask
  // the service, and by then the Legacy transport has replaced the fake.
  const TXMLNode connection = Connection(
      "name=\"Main\" username=\"u\" password=\"ENC\" subdomain=\"acme\" subdomainaccess=\"45\" "
      "subdomainversion=\"7.02\" server=\"s1\" redirectedserver=\"s2\" companyid=\"c\" userid=\"\" "
      "rootcompanyid=\"rc\" rootuserid=\"ru\" subdomainid=\"sd\" proxyserver=\"px\" proxyport=\"8080\" "
      "proxyusername=\"pu\" proxypassword=\"pp\" proxysafe=\"false\" transport=\"Legacy\" encryption=\"SSL\"");
  Session->LoadConnection(connection);
  EXPECT_EQ(Session->ConnectionName(), "Main");
  EXPECT_EQ(Session->UserName(), "u");
  EXPECT_EQ(Session->Password(), "ENC");
  EXPECT_EQ(Session->Subdomain(), "acme");
  EXPECT_EQ(Session->SubdomainAccess(), 45);
  // 45 is 101101 in binary, so flags 0, 2, 3 and 5 are set and flag 1 is clear.
  EXPECT_EQ(Session->AccessFlags().to_ulong(), 45ul);
  EXPECT_TRUE(Session->HasAccessFlag(0));
  EXPECT_FALSE(Session->HasAccessFlag(1));
  EXPECT_NEAR(static_cast<double>(Session->SubdomainVersion()), 7.02, 1e-12);
  // An earlier redirect recorded on the connection takes precedence over the original server,
  // which saves going through the redirect again.
  EXPECT_EQ(Session->Server(), "s2");
  EXPECT_EQ(Session->CompanyId(), "c");
  EXPECT_EQ(Session->RootCompanyId(), "rc");
  EXPECT_EQ(Session->RootUserId(), "ru");
  EXPECT_EQ(Session->SubdomainId(), "sd");
  EXPECT_EQ(Session->SessionXml().GetAttribute("subdomainid"), "sd");
  EXPECT_EQ(Session->ProxyServer(), "px");
  EXPECT_EQ(Session->ProxyPort(), 8080);
  EXPECT_EQ(Session->ProxyUserName(), "pu");
  EXPECT_EQ(Session->ProxyPassword(), "pp");
  // The lower-case text false in proxysafe turns GET off.
  EXPECT_FALSE(Session->AllowGet());
  EXPECT_EQ(Session->TransportKind(), 1);
  EXPECT_EQ(Session->EncryptionKind(), QuarnelEncryptionSSL);
  EXPECT_TRUE(Session->PasswordTimeoutNode().IsEmpty());
}

TEST_F(QuarnelServerTest, LoadConnectionDefaultsAndNames) {
  struct TCase {
    const char* Attributes;
    const char* Server;
    int Transport;
    int Encryption;
    bool AllowGet;
    int Access;
    int ProxyPort;
  };
  // Names are matched with exact case: XMLHTTP gives 0, while xmlhttp, like an unknown or missing
  // name, gives 2. An empty redirectedserver counts as none, and unreadable numbers become 0.
  // False with a capital letter does not turn GET off.
  const TCase cases[] = {
      {"server=\"s1\"", "s1", 2, 0, true, 0, 0},
      {"server=\"s1\" redirectedserver=\"\" transport=\"XMLHTTP\" encryption=\"Native\" proxysafe=\"False\"",
       "s1", 0, 1, true, 0, 0},
      {"transport=\"xmlhttp\" encryption=\"native\" subdomainaccess=\"x\" proxyport=\"p\"", "", 2, 0, true, 0, 0},
      {"transport=\"Advanced IE\" subdomainaccess=\"-1\"", "", 2, 0, true, -1, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Attributes);
    // The same session loads one row after another, so values from the row before must be cleared.
    // The third row names no server and has to end with an empty one, not with s1.
    Session->LoadConnection(Connection(c.Attributes));
    EXPECT_EQ(Session->Server(), c.Server);
    EXPECT_EQ(Session->TransportKind(), c.Transport);
    EXPECT_EQ(Session->EncryptionKind(), c.Encryption);
    EXPECT_EQ(Session->AllowGet(), c.AllowGet);
    EXPECT_EQ(Session->SubdomainAccess(), c.Access);
    EXPECT_EQ(Session->ProxyPort(), c.ProxyPort);
    EXPECT_EQ(Session->SubdomainVersion(), 0);
  }
  // The last row loaded -1, which has all bits set; the flag set holds six of them, while the raw
  // value stays -1.
  EXPECT_EQ(Session->AccessFlags().count(), 6u);
}

TEST_F(QuarnelServerTest, LoadConnectionKeepsTheCachedTimeoutNode) {
  const TXMLNode connection = Connection(
      "name=\"Main\" userid=\"42\" encryption=\"SSL\" transport=\"XMLHTTP\"",
      "<qn:passwordtimeoutrequest forcepasswordtimeoutseconds=\"60\"/>");
  // A node already stored in the connection is used directly. The fake has no answer queued, and
  // the absence of calls shows that the service was not asked.
  Session->LoadConnection(connection);
  EXPECT_TRUE(Fake->Calls.empty());
  EXPECT_EQ(Session->PasswordTimeoutNode(), connection.FirstChild());
}

TEST_F(QuarnelServerTest, LoadConnectionAsksTheServiceForTheTimeoutAndStoresItOnTheConnection) {
  // The name carries both quotes: it is compared as text, never put into an XPath expression.
  const std::string name = "Main \"x\" 'y'";
  const TXMLNode connection = Connection("name=\"" + QuarnelEscapeAttribute(name) +
                                         "\" userid=\"42\" server=\"s1\" encryption=\"SSL\" transport=\"XMLHTTP\"");
  // The stored connections include one named just Main with savepassword 0. Taking that entry
  // instead of the one with the full name would give 0 below, so the value 1 proves that the right
  // one was found.
  UI.ConnectionsDocument = LoadXML(
      "<qn:settings xmlns:qn=\"quarnel-node-2.2\"><qn:connections>"
      "<qn:connection name=\"Main\" savepassword=\"0\"/>"
      "<qn:connection name=\"" + QuarnelEscapeAttribute(name) + "\" savepassword=\"1\"/>"
      "</qn:connections><qn:options/></qn:settings>");
  Fake->Answers.push_back(Answer(WireAnswer(
      Head(), "<qn:passwordtimeoutrequest xmlns:qn=\"quarnel-node-2.2\" forcepasswordtimeoutseconds=\"900\" cansavepasswords=\"1\"/>",
      false)));
  Session->SetPassword(EncryptString("secret"));

  Session->LoadConnection(connection);
  ASSERT_EQ(Fake->Calls.size(), 1u);
  EXPECT_TRUE(Fake->Calls[0].Post);
  EXPECT_EQ(Envelope(0).FirstChild().NodeName(), "qn:passwordtimeoutrequest");
  const TXMLNode node = Session->PasswordTimeoutNode();
  ASSERT_FALSE(node.IsEmpty());
  // The node arrived in the document of the reply and must end up under the connection element.
  // That is what lets the next load find it without another request.
  EXPECT_EQ(node.ParentNode(), connection);
  EXPECT_EQ(node.GetAttribute("forcepasswordtimeoutseconds"), "900");
  EXPECT_EQ(node.GetAttribute("savepassword"), "1");

  // Loading the same element again keeps the node without asking.
  Session->LoadConnection(connection);
  EXPECT_EQ(Fake->Calls.size(), 1u);
  EXPECT_EQ(Session->PasswordTimeoutNode(), node);
}

TEST_F(QuarnelServerTest, LoadConnectionWithoutAStoredConnectionRemovesSavePassword) {
  const TXMLNode connection = Connection("name=\"New\" userid=\"42\" encryption=\"SSL\" transport=\"XMLHTTP\"");
  // The service's answer claims a saved password, but no stored connection has this name. The
  // local store decides, so the attribute is removed; if it stayed, the time-out could be waived
  // for a password that was never saved.
  Fake->Answers.push_back(Answer(WireAnswer(
      Head(), "<qn:passwordtimeoutrequest xmlns:qn=\"quarnel-node-2.2\" savepassword=\"1\"/>", false)));
  Session->LoadConnection(connection);
  ASSERT_FALSE(Session->PasswordTimeoutNode().IsEmpty());
  EXPECT_FALSE(Session->PasswordTimeoutNode().HasAttribute("savepassword"));
}

// ---- Copies -----------------------------------------------------------------------------------

void FillConnection(TQuarnelServer& session) {
  // The values differ from those of a new session, so a field that a copy leaves out shows up.
  // That is why GET and the busy cursor are switched off and the transport kind is 1. Setting the
  // kind also replaces the fixture's fake; tests that send afterwards install another.
  session.SetConnectionName("Main");
  session.SetUserName("u");
  session.SetPassword("P");
  session.SetServer("s");
  session.SetSubdomain("sub");
  session.SetSubdomainAccess(5);
  session.SetSubdomainVersion(7.5);
  session.SetTransportKind(1);
  session.SetEncryptionKind(QuarnelEncryptionSSL);
  session.SetCompanyId("c");
  session.SetUserId("42");
  session.SetRootCompanyId("rc");
  session.SetRootUserId("ru");
  session.SetRootSubdomain("rs");
  session.SetSubdomainId("sd");
  session.SetProxyServer("px");
  session.SetProxyPort(81);
  session.SetProxyUserName("pu");
  session.SetProxyPassword("pp");
  session.SetAllowGet(false);
  session.SetBusyCursor(false);
  session.SetVersion("1.2.3.4");
  session.SetCobrand("cb");
}

TEST_F(QuarnelServerTest, CopyOnTheSameThreadSharesUiHandlersAndNode) {
  FillConnection(*Session);
  int transmitted = 0;
  Session->SetOnTransmittedData([&](void*, const std::string&) { ++transmitted; });
  Session->SetOnPasswordExpired([](TQuarnelServer&, bool&) {});
  const TXMLNode node = Connection("name=\"Main\"", "<qn:passwordtimeoutrequest/>").FirstChild();
  Session->SetPasswordTimeoutNode(node);

  TQuarnelServer copy;
  // A plain copy is meant for the same thread, so it may share the UI, the transmission handlers
  // and the very same time-out node; activity on either session then renews one common clock.
  copy.CopyFrom(*Session);
  EXPECT_EQ(copy.ConnectionName(), "Main");
  EXPECT_EQ(copy.UserName(), "u");
  EXPECT_EQ(copy.Password(), "P");
  EXPECT_EQ(copy.Server(), "s");
  EXPECT_EQ(copy.Subdomain(), "sub");
  EXPECT_EQ(copy.AccessFlags().to_ulong(), 5ul);
  // The access value 5 arrives as flags 0 and 2, but the number itself is not copied. Code working
  // with a copy should ask for the flags.
  EXPECT_EQ(copy.SubdomainAccess(), 0) << "the raw value stays behind";
  EXPECT_EQ(copy.SubdomainVersion(), 7.5);
  EXPECT_EQ(copy.TransportKind(), 1);
  EXPECT_EQ(copy.Transport().Kind(), THTTPTransportKind::tkLegacy);
  EXPECT_EQ(copy.EncryptionKind(), QuarnelEncryptionSSL);
  EXPECT_EQ(copy.CompanyId(), "c");
  EXPECT_EQ(copy.UserId(), "42");
  EXPECT_EQ(copy.SessionXml().GetAttribute("userid"), "42");
  EXPECT_EQ(copy.RootCompanyId(), "rc");
  EXPECT_EQ(copy.RootUserId(), "ru");
  EXPECT_EQ(copy.SubdomainId(), "sd");
  EXPECT_EQ(copy.ProxyServer(), "px");
  EXPECT_EQ(copy.ProxyPort(), 81);
  EXPECT_EQ(copy.ProxyUserName(), "pu");
  EXPECT_EQ(copy.ProxyPassword(), "pp");
  EXPECT_FALSE(copy.AllowGet());
  EXPECT_FALSE(copy.BusyCursor());
  EXPECT_EQ(copy.Version(), "1.2.3.4");
  EXPECT_EQ(copy.Cobrand(), "cb");
  EXPECT_EQ(copy.SessionId(), "session-guid");
  EXPECT_EQ(&copy.UI(), &UI);
  EXPECT_FALSE(copy.IsWorkerCopy());
  EXPECT_TRUE(static_cast<bool>(copy.OnTransmittedData()));
  // The handler for expired passwords is left out, unlike the transmission handlers, so on a copy
  // an expired password is raised as an error unless a new handler is set.
  EXPECT_FALSE(static_cast<bool>(copy.OnPasswordExpired()));
  EXPECT_EQ(copy.PasswordTimeoutNode(), node);
}

TEST_F(QuarnelServerTest, WorkerCopyTouchesNothingOfTheMainThread) {
  FillConnection(*Session);
  Session->SetOnTransmittingData([](void*, const std::string&) {});
  Session->SetOnTransmittedData([](void*, const std::string&) {});
  const TXMLNode connection =
      Connection("name=\"Main\"", "<qn:passwordtimeoutrequest forcepasswordtimeoutseconds=\"60\" userid=\"42\"/>");
  const TXMLNode node = connection.FirstChild();
  // One day against a limit of 60 seconds, so the first request of the copy is certain to find the
  // session timed out.
  const std::string dayAgo = DateTimeToISO(NowUTC() - 1.0);  // timed out
  node.SetAttribute("lastactivitytime", dayAgo);
  Session->SetPasswordTimeoutNode(node);

  TQuarnelServer copy;
  // A worker copy gets the null UI, no transmission handlers and its own clone of the node in a
  // separate document, so the two threads do not share an XML tree.
  copy.CopyFrom(*Session, TQuarnelServerCopyMode::cmWorkerThread);
  EXPECT_TRUE(copy.IsWorkerCopy());
  EXPECT_EQ(&copy.UI(), &NullQuarnelServerUI());
  EXPECT_FALSE(static_cast<bool>(copy.OnTransmittingData()));
  EXPECT_FALSE(static_cast<bool>(copy.OnTransmittedData()));
  ASSERT_FALSE(copy.PasswordTimeoutNode().IsEmpty());
  EXPECT_NE(copy.PasswordTimeoutNode(), node);
  EXPECT_NE(copy.PasswordTimeoutNode().OwnerDocument(), node.OwnerDocument());
  EXPECT_EQ(copy.PasswordTimeoutNode().GetAttribute("forcepasswordtimeoutseconds"), "60");
  EXPECT_EQ(copy.UserId(), "42");
  // The language must be settled while copying, since the worker should not read the global that
  // the main thread may change.
  EXPECT_FALSE(copy.EffectiveLanguageId().empty());

  // Timed out on the worker: no prompt can be shown, so the request is refused there.
  auto transport = std::make_unique<TFakeTransport>();
  TFakeTransport* fake = transport.get();
  copy.SetTransport(std::move(transport));
  EXPECT_THROW(copy.SendRequest("<q/>"), EQuarnelServerError);
  EXPECT_TRUE(fake->Calls.empty());
  EXPECT_TRUE(UI.Calls.empty());
  // The refusal on the worker leaves the original time in place, so the main session will still
  // prompt on its own next request.
  EXPECT_EQ(node.GetAttribute("lastactivitytime"), dayAgo) << "the main thread's node is unchanged";
}

// An answer nested deeper than any real one is invalid data before a tree is built: a hundred
// thousand levels parsed, then overflowed the stack where the answer was copied into a cache.
TEST_F(QuarnelServerTest, AnswersNestedTooDeeplyAreInvalidData) {
  // The root is level 1 and the loop starts at 1, so depth 3 gives the root and two nested
  // elements, with inner in the deepest one. Accepted rows have at least two levels, so ParseReply
  // finds a first child.
  const auto answer = [](int depth, const std::string& inner = "") {
    std::string xml = "<qn:r xmlns:qn=\"quarnel-node-2.2\">";
    for (int i = 1; i < depth; ++i) xml += "<qn:a>";
    xml += inner;
    for (int i = 1; i < depth; ++i) xml += "</qn:a>";
    return xml + "</qn:r>";
  };
  struct TCase {
    const char* What;
    std::string Reply;
    bool Accepted;
  };
  // The limit lies between 256 and 257 levels. The CDATA and comment rows contain a hundred
  // thousand tags that are mere text; a check that counted tags without recognising these sections
  // would reject valid answers.
  const TCase cases[] = {
      {"255 levels", answer(255), true},
      {"256 levels", answer(256), true},
      {"257 levels", answer(257), false},
      {"100 000 levels", answer(100000), false},
      {"deep tags inside CDATA", answer(3, "<![CDATA[" + answer(100000) + "]]>"), true},
      {"deep tags inside a comment", answer(3, "<!--" + answer(100000) + "-->"), true},
  };
  const TXMLNode cache = LoadXML("<qn:root xmlns:qn=\"quarnel-node-2.2\"/>");
  for (const TCase& c : cases) {
    std::string message;
    TXMLNode first;
    try {
      first = Session->ParseReply(c.Reply);
    } catch (const EQuarnelError& error) {
      message = error.Message();
    }
    if (c.Accepted) {
      EXPECT_EQ(message, "") << c.What;
      ASSERT_TRUE(first) << c.What;
      // Appends the node to another document, the step at which excessive depth did harm, so
      // accepted answers are shown to survive it as well as the parse.
      EXPECT_EQ(cache.AppendChild(first).BaseName(), "a") << c.What;
    } else {
      EXPECT_EQ(message, "The server returned an invalid data response.  Please try again.") << c.What;
    }
  }
}

TEST_F(QuarnelServerTest, TextsAreTranslatedAndWorkerCopiesCarryTheirsFromTheMainThread) {
  const std::string saved = GCurrentLanguage;
  GCurrentLanguage = "de";
  // The folder does not exist, so no translation files are found and the texts added below are the
  // ones in use.
  SetTranslationManager(std::make_unique<TQuarnelTranslationManager>("/nonexistent-program-folder/"));
  TranslationManager()
      ->GetNamespace("de", QuarnelServerTextNamespace)
      ->Add("_CErrorInvalidXML", "The server returned an invalid data response.  Please try again.",
            "Ungültige Antwort des Servers.");
  TranslationManager()
      ->GetNamespace("de", PasswordDialogTextNamespace)
      ->Add("_CErrorPasswordTimeout",
            "You will be unable to continue with this session without re-entering your password",
            "Passwort abgelaufen.");
  // Gives the message of the exception, or no error if none came, so translated texts can be
  // compared directly.
  const auto messageOf = [](const std::function<void()>& action) {
    try {
      action();
    } catch (const EQuarnelError& error) {
      return error.Message();
    }
    return std::string("no error");
  };
  EXPECT_EQ(messageOf([&] { Session->ParseReply("garbage"); }), "Ungültige Antwort des Servers.");

  TQuarnelServer copy;
  copy.CopyFrom(*Session, TQuarnelServerCopyMode::cmWorkerThread);
  // Copying from a worker copy must hand on the texts that copy already holds. Looking them up
  // afresh would fail once the manager is gone.
  TQuarnelServer copyOfCopy;
  copyOfCopy.CopyFrom(copy, TQuarnelServerCopyMode::cmWorkerThread);
  // The main thread's manager goes away; the copies keep what they were given.
  SetTranslationManager(nullptr);
  GCurrentLanguage = saved;
  EXPECT_EQ(messageOf([&] { copy.ParseReply("garbage"); }), "Ungültige Antwort des Servers.");
  EXPECT_EQ(messageOf([&] { copyOfCopy.ParseReply("garbage"); }), "Ungültige Antwort des Servers.");
  // The main session looks its texts up when needed, so without a manager it falls back to the
  // English wording, while the copies keep the German one.
  EXPECT_EQ(messageOf([&] { Session->ParseReply("garbage"); }), "The server returned an invalid data response.  Please try again.");

  const TXMLNode node = Connection("name=\"Main\"", "<qn:passwordtimeoutrequest forcepasswordtimeoutseconds=\"1\" userid=\"42\"/>")
                            .FirstChild();
  // A limit of one second and a time far in the past make the time-out certain. As a worker copy
  // cannot prompt, the check raises at once, with the text from the password dialog's namespace.
  node.SetAttribute("lastactivitytime", "2000-01-01T00:00:00");
  copy.SetUserId("42");
  copy.SetPasswordTimeoutNode(node);
  EXPECT_EQ(messageOf([&] { copy.CheckPasswordTimeout(); }), "Passwort abgelaufen.");
}

TEST_F(QuarnelServerTest, RedirectOnAWorkerCopyReachesTheMainThreadLater) {
  FillConnection(*Session);
  // FillConnection left the session on the Legacy transport, so the kind is set back and a new
  // fake installed. It is kept in mainFake, because the fixture's Fake belonged to the transport
  // that was replaced.
  Session->SetTransportKind(0);
  auto mainTransport = std::make_unique<TFakeTransport>();
  TFakeTransport* mainFake = mainTransport.get();
  Session->SetTransport(std::move(mainTransport));
  mainFake->Responder = [](const TFakeCall&) { return Answer("<ok/>"); };
  UI.CurrentConnection = Connection("name=\"Main\" server=\"s\"");

  TQuarnelServer copy;
  copy.CopyFrom(*Session, TQuarnelServerCopyMode::cmWorkerThread);
  auto transport = std::make_unique<TFakeTransport>();
  TFakeTransport* fake = transport.get();
  copy.SetTransport(std::move(transport));
  fake->Answers.push_back(Answer(WireAnswer(Head(" error=\"true\" type=\"redirect\" href=\"s2\""), "", false)));
  fake->Answers.push_back(Answer("<ok/>"));

  std::thread worker([&] { copy.SendRequest("<q/>"); });
  // Joining before the checks makes the worker's writes visible here and keeps the test free of
  // races.
  worker.join();
  EXPECT_EQ(copy.Server(), "s2");
  EXPECT_EQ(fake->Calls.at(1).Url, "https://s2/quarnelisapi/quarnelisapi.dll/ssl");
  EXPECT_TRUE(UI.Calls.empty()) << "the worker called no window";
  // The copy moved to s2 at once, because its own repeated request needed it. The main session
  // does not change under the main thread's feet; the redirect waits until that thread asks for
  // it.
  EXPECT_EQ(Session->Server(), "s");

  // The main thread's next request applies it first.
  Session->SendRequest("<q/>");
  EXPECT_EQ(Session->Server(), "s2");
  // The waiting redirect is applied before the address is built, so the main session's first call
  // already goes to s2 and is not redirected itself.
  EXPECT_EQ(mainFake->Calls.at(0).Url, "https://s2/quarnelisapi/quarnelisapi.dll/ssl");
  EXPECT_EQ(UI.CurrentConnection.GetAttribute("redirectedserver"), "s2");
  EXPECT_EQ(UI.ConnectionNodeChangedCount, 1);
  // Applying takes the entries out of the queue, so a second call finds nothing and the window is
  // not told twice.
  Session->ApplyPendingRedirects();
  EXPECT_EQ(UI.ConnectionNodeChangedCount, 1) << "handed over once";
}

TEST_F(QuarnelServerTest, PendingRedirectOfAnotherConnectionOnlyTouchesThatConnection) {
  FillConnection(*Session);
  TQuarnelServer copy;
  copy.CopyFrom(*Session, TQuarnelServerCopyMode::cmWorkerThread);
  auto transport = std::make_unique<TFakeTransport>();
  TFakeTransport* fake = transport.get();
  copy.SetTransport(std::move(transport));
  fake->Answers.push_back(Answer(WireAnswer(Head(" error=\"true\" type=\"redirect\" href=\"s2\""), "", false)));
  fake->Answers.push_back(Answer("<ok/>"));
  copy.SendRequest("<q/>");

  // Meanwhile the main session moved to another connection.
  Session->SetConnectionName("Other");
  // The redirect was recorded for the connection named Main. By the time it is applied, both the
  // session and the selected node belong to Other, so neither may take over s2.
  Session->SetServer("t");
  UI.CurrentConnection = Connection("name=\"Other\" server=\"t\"");
  Session->ApplyPendingRedirects();
  EXPECT_EQ(Session->Server(), "t");
  EXPECT_FALSE(UI.CurrentConnection.HasAttribute("redirectedserver"));
}

TEST_F(QuarnelServerTest, SendUpdateWrapsTheFragment) {
  Fake->Answers.push_back(Answer("<ok/>"));
  std::string reply;
  // The fragment uses the qn prefix without declaring it. The qn:update element put around it
  // supplies the declaration, which is why the envelope can be parsed and the namespace read
  // below.
  Session->SendUpdate("<qn:user id=\"1\" modified=\"1\"/>", reply);
  EXPECT_EQ(reply, "<ok/>");
  const TXMLNode update = Envelope(0).FirstChild();
  EXPECT_EQ(update.NodeName(), "qn:update");
  EXPECT_EQ(update.NamespaceURI(), "quarnel-node-2.2");
  EXPECT_EQ(update.FirstChild().GetAttribute("id"), "1");
}

}  // namespace
