#include "tools/localservice/LocalService.h"
#include "tests/TestPaths.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <chrono>
#include <thread>
#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/contracts/UnitQVContractSearch.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVDataParser.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/schemas/UnitQVSchemaSearch.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "client/shell/UnitQVCustomSearch.h"
#include "platform/http/HttpClient.h"
#include "tests/client/optimization/MathProgFileAccessCases.h"
#include "tests/tools/localservice/StandInProcess.h"
#include "tools/localservice/TestCertificate.h"

// POSIX leaves the declaration of this variable to the program. It is handed to posix_spawn so
// that the child inherits the environment of the test.
extern char** environ;

namespace {

// Binds the qn prefix. It goes into requests and into expected payloads alike, so a payload
// comparison also covers the declaration.
const std::string Qn = "xmlns:qn=\"quarnel-node-2.2\"";

// Reduces a fixture file to the text the service is expected to send: without XML declaration,
// outer line breaks and leading comments. Tests compare it with AfterHead, character by character.
std::string FixtureText(const std::string& name) {
  std::ifstream in(DefaultLocalServiceDataFolder() + "/answers/" + name);
  std::stringstream text;
  text << in.rdbuf();
  std::string payload = text.str();
  // The file has to start with an XML declaration. Without "?>" the search gives npos, npos + 2
  // wraps round to 1, and only the first character is cut. A file that cannot be opened leaves an
  // empty text, for which substr(1) throws std::out_of_range, so a missing fixture cannot pass as
  // an empty one.
  payload = payload.substr(payload.find("?>") + 2);
  while (!payload.empty() && (payload.front() == '\n' || payload.front() == '\r')) payload.erase(0, 1);
  while (!payload.empty() && (payload.back() == '\n' || payload.back() == '\r')) payload.pop_back();
  // A leading comment describes the fixture and is not served.
  while (payload.rfind("<!--", 0) == 0) {
    // The 3 skips "-->". White space after the comment goes too, so that the loop recognises a
    // second comment directly behind the first.
    payload = payload.substr(payload.find("-->") + 3);
    while (!payload.empty() && std::isspace(static_cast<unsigned char>(payload.front()))) payload.erase(0, 1);
  }
  return payload;
}

// Everything after the status head's "</sv>".
std::string AfterHead(const std::string& answer) {
  const size_t end = answer.find("</sv>");
  // The 5 is the length of "</sv>". An answer without a head gives the same empty string as a head
  // with nothing behind it, so an empty result alone does not tell the two apart.
  return end == std::string::npos ? std::string() : answer.substr(end + 5);
}

// Returns the head without its closing "</sv>", or an empty string if there is none. A check that
// something is absent from the head therefore also passes when the head itself is missing.
std::string HeadOf(const std::string& answer) {
  const size_t end = answer.find("</sv>");
  return end == std::string::npos ? std::string() : answer.substr(0, end);
}

// Gives each test its own service, reached over plain HTTP, and its own client. Queued heads,
// faults, added users and recorded requests therefore cannot leak from one test into the next.
class LocalServiceTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Comes first because EncryptString takes no key argument: the key must be in place before
    // Envelope enciphers a password and before the service has to decipher one.
    SetPacketKey(LocalServiceTestPacketKey());
    SetUsePrivateCipherInstances(true);
    FService = StartTestService(false);
  }
  void TearDown() override { FService.reset(); }

  // Only the password is processed here. User, request and extra go in as they are, so a caller
  // that needs escaped attribute values escapes them itself. Extra has to begin with a space, as
  // in " cobrand=\"x\"", because it follows directly after a closing quote.
  std::string Envelope(const std::string& request, const std::string& user = "tester",
                       const std::string& password = "secret", const std::string& extra = "") {
    return "<cl username=\"" + user + "\" password=\"" + EncryptString(password) + "\" subdomain=\"demo\"" + extra +
           ">" + request + "</cl>";
  }

  // Sends the body unchanged, without percent-encoding, although the header announces a form. The
  // tests depend on this to show that the service takes the data value literally. The control
  // paths are reached through it as well.
  THttpResponse Post(const std::string& path, const std::string& body) {
    THttpRequest request;
    request.Method = THttpMethod::hmPost;
    request.Url = FService->BaseUrl() + path;
    request.Body = body;
    request.Headers = {"Content-Type: application/x-www-form-urlencoded"};
    return FClient.Perform(request);
  }

  // Leaves the method at its default, which is GET. The target is appended as given, so whatever
  // cannot stand in a URL must be escaped by the caller.
  THttpResponse GetTarget(const std::string& target, long timeoutMs = 0) {
    THttpRequest request;
    request.Url = FService->BaseUrl() + target;
    request.TimeoutMs = timeoutMs;
    return FClient.Perform(request);
  }

  // A plain request through the SSL path; the answer text.
  std::string Ask(const std::string& request) {
    const THttpResponse response = Post(LocalServiceSslPath, "data=" + Envelope(request));
    // EXPECT rather than ASSERT, because googletest's ASSERT macros return without a value and so
    // need a void function. After a failure the body is still returned and the test goes on.
    EXPECT_TRUE(response.Completed) << response.Error;
    EXPECT_EQ(response.Status, 200);
    return response.Body;
  }

  // The solver result of a model solved by the service's solver: solved, then closed.
  TXMLNode SolveThroughService(const std::string& model) {
    // Takes two requests: the first hands over the model and yields a model id, the second closes
    // that model and brings the result. The result comes back packed in a CDATA section.
    const std::string op = "xmlns:op=\"quarnel-optimization-1.0\"";
    const std::string opt = "xmlns:opt=\"quarnel-optserver-1.0\"";
    // Compressed first, then enciphered; the last line of the method undoes the steps in the
    // opposite order.
    const std::string packed = EncryptText(CompressString(model, true), true);
    const TXMLNode solved = LoadXML(AfterHead(Ask("<op:solverequest " + op + "><opt:solvemodel " + opt +
                                                  " format=\"ampl\"/><![CDATA[" + packed + "]]></op:solverequest>")));
    // This id is the only link between the two requests. An empty one is reported here with the
    // whole answer, since the close request could not name the model.
    const std::string id = solved.GetAttribute("modelid");
    EXPECT_FALSE(id.empty()) << solved.Xml();
    const std::string closed = AfterHead(Ask("<op:solverequest " + op + "><opt:closemodel " + opt + " modelid=\"" + id +
                                             "\"/></op:solverequest>"));
    const size_t start = closed.find("<![CDATA[");
    // A close answer without CDATA becomes an element that has no status, so the callers'
    // comparisons with "0", "1" or "3" fail instead of this method cutting at a wrong position.
    if (start == std::string::npos) return LoadXML("<nothing/>");
    // The 9 is the length of "<![CDATA["; the cut runs from there up to the next "]]>".
    const std::string cdata = closed.substr(start + 9, closed.find("]]>", start) - start - 9);
    return LoadXML(ExpandString(DecryptText(cdata, true), true));
  }

  // Held by pointer so that a test can swap the service for one with other options or with HTTPS.
  std::unique_ptr<TLocalService> FService;
  // One client serves the whole test and may keep its connection open between requests, which
  // matters where the service breaks a connection off.
  THttpClient FClient;
};

}  // namespace

// The value holds a bare "+" and "&". Ordinary form decoding would turn the first into a space and
// end the value at the second, so equality with the envelope shows that neither happens.
TEST_F(LocalServiceTest, ReadsTheDataValueLiterallyFromBodyAndTarget) {
  const std::string request = "<qn:update " + Qn + ">a+b&amp;c & d</qn:update>";
  const std::string envelope = Envelope(request, "tester", "secret", " cobrand=\"x+y&z\"");

  THttpResponse response = Post(LocalServiceSslPath, "data=" + envelope);
  ASSERT_TRUE(response.Completed) << response.Error;
  TLocalServiceRequest seen = FService->LastRequest();
  EXPECT_EQ(seen.Data, envelope);
  EXPECT_EQ(seen.Attribute("cobrand"), "x+y&z");
  // The content of the envelope is recorded as text, not parsed and written again: "&amp;" and the
  // bare "&" both survive.
  EXPECT_EQ(seen.RequestXml, request);
  EXPECT_EQ(seen.RootName, "update");
  EXPECT_TRUE(seen.PasswordAccepted);
  EXPECT_FALSE(seen.Native);
  EXPECT_EQ(seen.ContentType, "application/x-www-form-urlencoded");

  // A GET carries the same text; only %XX escapes are decoded, "+" stays a plus.
  response = GetTarget(std::string(LocalServiceSslPath) + "?data=" + EscapeHttpQueryText(envelope));
  ASSERT_TRUE(response.Completed) << response.Error;
  seen = FService->LastRequest();
  EXPECT_EQ(seen.Method, "GET");
  EXPECT_EQ(seen.Envelope, envelope);
  EXPECT_EQ(seen.Attribute("cobrand"), "x+y&z");
  EXPECT_EQ(seen.RequestXml, request);
}

// Requests that no handler takes.
TEST_F(LocalServiceTest, AnswersFromTheFixtureOfTheRootElement) {
  // Pairs a request with the fixture file whose text must come back.
  struct TCase {
    std::string Request;
    std::string Fixture;
  };
  // The root's local name selects the fixture. In the second case a declaration and a comment
  // precede the root and a child follows it, yet "test" is found. A name without a fixture and a
  // root without a prefix both fall back to default.xml.
  const TCase cases[] = {
      {"<qn:passwordtimeoutrequest " + Qn + " />", "passwordtimeoutrequest.xml"},
      {"<?xml version=\"1.0\"?><!-- first --><qn:test " + Qn + "><x/></qn:test>", "test.xml"},
      {"<qn:nosuchrequest " + Qn + "/>", "default.xml"},
      {"<plain/>", "default.xml"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Request);
    const std::string answer = Ask(c.Request);
    // Shows that there is a head at all. With no head, HeadOf would be empty and the search for
    // "error" on the next line would prove nothing.
    EXPECT_EQ(HeadOf(answer).substr(0, 9), "<sv td=\"2");
    EXPECT_EQ(HeadOf(answer).find("error"), std::string::npos);
    EXPECT_EQ(AfterHead(answer), FixtureText(c.Fixture));
    // Checked apart from FixtureText, so that a declaration or comment left in place by both sides
    // would still be noticed.
    EXPECT_EQ(AfterHead(answer).substr(0, 4), "<qn:");
  }

  // A test's own answer replaces the fixture; pulse and pages blocks come after the payload.
  FService->SetAnswer("update", "<qn:done " + Qn + "/>\n<qn:pulse a=\"1\"><qn:beat/></qn:pulse><qn:pages n=\"2\"/></qn:pages>");
  EXPECT_EQ(AfterHead(Ask("<qn:update " + Qn + "/>")),
            "<qn:done " + Qn + "/><qn:pulse a=\"1\"><qn:beat/></qn:pulse><qn:pages n=\"2\"/></qn:pages>");
}

TEST_F(LocalServiceTest, AConnectionComesBackWithTheServicesOwnAttributesAdded) {
  // Enciphered once and kept, so that the echoed attribute can be compared with exactly the text
  // that was sent.
  const std::string password = EncryptString("secret");
  const TXMLNode answer = LoadDataXml(AfterHead(Ask(
      "<qn:connection " + Qn + " name=\"Local\" server=\"svc.example:8443\" username=\"tester\" password=\"" +
      password + "\" subdomain=\"demo\" savepassword=\"1\" userid=\"1\" received=\"false\" treenodeid=\"{T}\"/>")));
  ASSERT_EQ(answer.NodeName(), "qn:connection");
  // The client's own attributes come back as sent; the placeholder mark does not.
  const std::pair<const char*, std::string> echoed[] = {
      {"name", "Local"},  {"server", "svc.example:8443"}, {"username", "tester"}, {"password", password},
      {"subdomain", "demo"}, {"savepassword", "1"},        {"treenodeid", "{T}"},
  };
  for (const auto& [name, value] : echoed) EXPECT_EQ(answer.GetAttribute(name), value) << name;
  // The mark goes from the connection element only; the two children of its projects selected
  // further down still carry it.
  EXPECT_FALSE(answer.HasAttribute("received"));
  // The service's own win over what the client sent, and its content comes along.
  EXPECT_EQ(answer.GetAttribute("userid"), "42");
  EXPECT_EQ(answer.GetAttribute("cansavepasswords"), "1");
  EXPECT_EQ(answer.GetAttribute("subdomainid"), "7");
  EXPECT_FALSE(answer.GetAttribute("maxbrowserversion").empty());
  EXPECT_EQ(answer.SelectNodes("qn:projects/*[@received = 'false']").Length(), 2);

  // A test's own connection answer is served as it stands.
  FService->SetAnswer("connection", "<qn:connection " + Qn + " cansavepasswords=\"0\"/>");
  // The name sent with this request does not appear in the answer: with an answer set by the test
  // there is no merging of attributes.
  EXPECT_EQ(AfterHead(Ask("<qn:connection " + Qn + " name=\"Local\"/>")),
            "<qn:connection " + Qn + " cansavepasswords=\"0\"/>");
}

TEST_F(LocalServiceTest, NativeRequestsAreDecipheredAndAnswersCompressedThenEnciphered) {
  const std::string request = "<qn:passwordtimeoutrequest " + Qn + " />";
  const std::string payload = "<qn:big " + Qn + ">" + std::string(500, 'z') + "</qn:big>";
  FService->SetAnswer("passwordtimeoutrequest", payload + "<qn:pulse live=\"1\"></qn:pulse>");

  // The password is enciphered twice on this path, once by Envelope as an attribute value and once
  // more as part of the whole envelope.
  const THttpResponse response = Post(LocalServiceNativePath, "data=" + EncryptString(Envelope(request)));
  ASSERT_TRUE(response.Completed) << response.Error;
  const TLocalServiceRequest seen = FService->LastRequest();
  EXPECT_TRUE(seen.Native);
  EXPECT_EQ(seen.RootName, "passwordtimeoutrequest");
  EXPECT_TRUE(seen.PasswordAccepted);

  // What the client does: head off, side blocks out, then decipher and expand.
  std::string rest = AfterHead(response.Body);
  // The block can be found by a plain search because it stays outside the enciphered text, like
  // the head.
  const size_t pulse = rest.find("<qn:pulse");
  ASSERT_NE(pulse, std::string::npos);
  EXPECT_EQ(rest.substr(pulse), "<qn:pulse live=\"1\"></qn:pulse>");
  rest.resize(pulse);
  ASSERT_FALSE(rest.empty());
  EXPECT_NE(rest[0], '<');
  const std::string compressed = DecryptText(rest, true);
  // Looked at between the two steps: the mark of compressed text appears right after deciphering,
  // which shows that the service compresses first and enciphers second.
  EXPECT_EQ(compressed.substr(0, 5), "SPIS\x1A");
  EXPECT_EQ(ExpandString(compressed, true), payload);

  // A plain text on the native path cannot be deciphered.
  const THttpResponse plain = Post(LocalServiceNativePath, "data=" + Envelope(request));
  // The refusal is readable without deciphering, so an error head travels as plain text on the
  // native path too.
  EXPECT_NE(HeadOf(plain.Body).find("type=\"error\">The request could not be deciphered"), std::string::npos)
      << plain.Body;
}

TEST_F(LocalServiceTest, ChecksTheEncipheredPassword) {
  struct TCase {
    std::string User;
    std::string Password;
    bool Accepted;
  };
  FService->SetUser("added", "p+w&d");
  // The first two users are known without any set-up, the third was added just above. The refused
  // ones cover a password that differs only in case, an unknown user and an empty pair.
  const TCase cases[] = {
      {"tester", "secret", true}, {"demo", "demo", true},       {"added", "p+w&d", true},
      {"tester", "Secret", false}, {"nobody", "secret", false}, {"", "", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.User + "/" + c.Password);
    const THttpResponse response =
        Post(LocalServiceSslPath, "data=" + Envelope("<qn:update " + Qn + "/>", c.User, c.Password));
    // Read from the service's record and not from the answer, so the decision and the way it is
    // reported are checked separately.
    EXPECT_EQ(FService->LastRequest().PasswordAccepted, c.Accepted);
    if (c.Accepted) {
      EXPECT_EQ(AfterHead(response.Body), FixtureText("update.xml"));
    } else {
      EXPECT_NE(HeadOf(response.Body).find("error=\"true\" type=\"error\">Invalid user name or password."),
                std::string::npos);
      EXPECT_EQ(AfterHead(response.Body), "");
    }
  }
}

// The session escapes the envelope's attribute values; the service looks users up and records
// the attributes by their decoded values.
TEST_F(LocalServiceTest, EnvelopeAttributesAreDecoded) {
  // The service is given the decoded name, while the envelope below carries the escaped one. They
  // match only if the attribute is decoded before the user is looked up.
  FService->SetUser("Smith & \"Sons\"", "pw");
  const THttpResponse response = Post(
      LocalServiceSslPath, "data=" + Envelope("<qn:update " + Qn + "/>", "Smith &amp; &quot;Sons&quot;", "pw",
                                              " cobrand=\"a&lt;b&gt;c &apos;d&apos;\" langid=\"&#9;x&#10;&#13;&#228;\""));
  const TLocalServiceRequest seen = FService->LastRequest();
  EXPECT_TRUE(seen.PasswordAccepted);
  EXPECT_EQ(AfterHead(response.Body), FixtureText("update.xml"));
  EXPECT_EQ(seen.Attribute("username"), "Smith & \"Sons\"");
  EXPECT_EQ(seen.Attribute("cobrand"), "a<b>c 'd'");
  // Numeric references are decoded to UTF-8: &#228; is U+00E4 and becomes the two bytes C3 A4,
  // while 9, 10 and 13 become tab, line feed and carriage return.
  EXPECT_EQ(seen.Attribute("langid"), "\tx\n\r\xC3\xA4");
  EXPECT_EQ(seen.RequestXml, "<qn:update " + Qn + "/>") << "the content stays as it came";

  // Decoding is one pass: an escaped reference stays a reference.
  Post(LocalServiceSslPath, "data=" + Envelope("<qn:update " + Qn + "/>", "tester", "secret", " cobrand=\"&amp;amp;\""));
  // "&amp;amp;" holds one reference followed by "amp;". One pass gives "&amp;"; a second would
  // shorten it to "&".
  EXPECT_EQ(FService->LastRequest().Attribute("cobrand"), "&amp;");
}

TEST_F(LocalServiceTest, QueuedStatusHeadsReplaceOneAnswerEach) {
  const std::string heads[] = {
      TLocalService::ErrorHead("Bid <closed> & gone"),
      TLocalService::RedirectHead("127.0.0.1:1234"),
      TLocalService::UpgradeHead("http://127.0.0.1/update.dat?a=1&b=2", "Upgrade required"),
      TLocalService::PasswordExpiredHead("Your password has expired"),
  };
  // All heads are queued before the first request. The loop after it shows that they are used in
  // the order they were pushed, one per request.
  for (const std::string& head : heads) FService->PushStatusHead(head);
  for (const std::string& head : heads) {
    SCOPED_TRACE(head);
    // The helpers build a head without its closing tag, which the service adds. Nothing follows
    // it, so a queued head also takes the place of the payload.
    EXPECT_EQ(Ask("<qn:update " + Qn + "/>"), head + "</sv>");
  }
  // With the queue used up, the same request gets its usual fixture again.
  EXPECT_EQ(AfterHead(Ask("<qn:update " + Qn + "/>")), FixtureText("update.xml"));

  // The forms the client tests for.
  EXPECT_NE(heads[0].find(" error=\"true\" type=\"error\">Bid &lt;closed&gt; &amp; gone"), std::string::npos);
  EXPECT_NE(heads[1].find(" error=\"true\" type=\"redirect\" href=\"127.0.0.1:1234\">"), std::string::npos);
  EXPECT_NE(heads[2].find(" type=\"upgrade\" updrifthref=\"http://127.0.0.1/update.dat?a=1&amp;b=2\">"),
            std::string::npos);
  EXPECT_NE(heads[3].find(" type=\"passwordexpired\">"), std::string::npos);
}

TEST_F(LocalServiceTest, AnOverLongGetIsAnswered414) {
  // The service from SetUp is stopped first, because the length limit is passed in when a service
  // is started.
  FService.reset();
  TLocalServiceOptions options;
  options.MaxGetTargetLength = 300;
  FService = StartTestService(false, options);

  const std::string shortTarget = std::string(LocalServiceSslPath) + "?data=" + EscapeHttpQueryText(Envelope("<a/>"));
  // Guards the test itself: the target includes an enciphered password and percent escapes, and if
  // it grew to 300 characters the next check would no longer stand for the short case.
  ASSERT_LT(shortTarget.size(), 300u);
  EXPECT_EQ(GetTarget(shortTarget).Status, 200);

  // The 300 letters alone reach the limit, so path, envelope and escapes push the target past it
  // whatever their length.
  const std::string envelope = Envelope("<a>" + std::string(300, 'q') + "</a>");
  const THttpResponse response = GetTarget(std::string(LocalServiceSslPath) + "?data=" + EscapeHttpQueryText(envelope));
  EXPECT_EQ(response.Status, 414);
  // A refused request is recorded as well, together with the status it was answered with.
  EXPECT_EQ(FService->LastRequest().Status, 414);
  // The same request by POST goes through.
  EXPECT_EQ(Post(LocalServiceSslPath, "data=" + envelope).Status, 200);
}

TEST_F(LocalServiceTest, UploadsAreStoredUnderTheirBaseNameOnly) {
  struct TCase {
    std::string FileName;
    std::string Stored;  // empty: refused
  };
  // Both kinds of slash count as separators, and only the part after the last one is kept. ".."
  // and "dir/" leave no usable name and are refused with 400.
  const TCase cases[] = {
      {"/tmp/work/3F2504E0-4F89-11D3-9A0C-0305E82C3301.pdf", "3F2504E0-4F89-11D3-9A0C-0305E82C3301.pdf"},
      {"../../etc/evil.txt", "evil.txt"},
      {"C:\\Users\\x\\..\\report.doc", "report.doc"},
      {"..", ""},
      {"dir/", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.FileName);
    const std::string boundary = "----------121524103045123";
    // The length is given because the text contains a zero byte, at which a plain C string would
    // end after 5 of its 18 bytes. The CRLF inside checks that a line break is not taken for the
    // end of the part.
    const std::string content = std::string("bytes\0with\r\nbreaks", 18);
    // Inside the body each boundary is preceded by two more dashes, and the last one is also
    // followed by two. The header further down names the boundary without them.
    const std::string body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                             c.FileName + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content +
                             "\r\n--" + boundary + "--\r\n";
    THttpRequest request;
    request.Method = THttpMethod::hmPost;
    request.Url = FService->BaseUrl() + LocalServiceUploadPath;
    request.Body = body;
    request.Headers = {"Content-Type: multipart/form-data; boundary=" + boundary};
    const THttpResponse response = FClient.Perform(request);
    ASSERT_TRUE(response.Completed) << response.Error;
    const TLocalServiceRequest seen = FService->LastRequest();
    // The record keeps the name as the client sent it, path included; only the stored file uses
    // the shortened form.
    EXPECT_EQ(seen.UploadFileName, c.FileName);
    if (c.Stored.empty()) {
      EXPECT_EQ(response.Status, 400);
      EXPECT_EQ(seen.StoredFile, "");
    } else {
      EXPECT_EQ(response.Status, 200);
      EXPECT_EQ(response.Body, FixtureText("upload.xml"));
      EXPECT_EQ(seen.StoredFile, FService->UploadFolder() + "/" + c.Stored);
      EXPECT_EQ(seen.UploadSize, content.size());
      // Read back in binary mode and compared as a whole, so a changed line break or a cut at the
      // zero byte would show.
      std::ifstream stored(seen.StoredFile, std::ios::binary);
      std::stringstream bytes;
      bytes << stored.rdbuf();
      EXPECT_EQ(bytes.str(), content);
    }
  }
  // Nothing left the upload folder.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(FService->UploadFolder()).parent_path() / "evil.txt"));
}

TEST_F(LocalServiceTest, FaultsHitOneRequestEach) {
  const std::string request = "data=" + Envelope("<qn:update " + Qn + "/>");
  // Four faults are queued at once, and the next four requests meet them in this order. A request
  // added in between would shift all that follow.
  FService->PushFault(TLocalServiceFault::lsfStatus500);
  FService->PushFault(TLocalServiceFault::lsfEmptyBody);
  FService->PushFault(TLocalServiceFault::lsfMalformedXml);
  FService->PushFault(TLocalServiceFault::lsfDropConnection);

  THttpResponse response = Post(LocalServiceSslPath, request);
  EXPECT_EQ(response.Status, 500);
  response = Post(LocalServiceSslPath, request);
  EXPECT_EQ(response.Status, 200);
  EXPECT_EQ(response.Body, "");
  response = Post(LocalServiceSslPath, request);
  EXPECT_EQ(response.Status, 200);
  // Only the payload is damaged: status and head look normal, so the fault shows first when the
  // payload is parsed.
  EXPECT_EQ(AfterHead(response.Body).substr(0, 10), "<qn:broken");
  // On a kept connection libcurl would repeat the request once on a new one.
  THttpRequest fresh;
  fresh.Method = THttpMethod::hmPost;
  fresh.Url = FService->BaseUrl() + LocalServiceSslPath;
  fresh.Body = request;
  fresh.FreshConnection = true;
  response = FClient.Perform(fresh);
  EXPECT_FALSE(response.Completed);
  // No status line arrives before the connection closes, so the client has no HTTP status to
  // report.
  EXPECT_EQ(response.Status, 0);
  // The service records a dropped request after it closed the connection.
  for (int i = 0; i < 100 && FService->LastRequest().Status != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The wait above ends after at most 100 rounds of 10 ms, about one second, so a missing record
  // makes this check fail instead of hanging the test.
  EXPECT_EQ(FService->LastRequest().Status, 0);

  // A delay longer than the client waits.
  FService->PushFault(TLocalServiceFault::lsfDelay, 250);
  THttpRequest impatient;
  impatient.Method = THttpMethod::hmPost;
  impatient.Url = FService->BaseUrl() + LocalServiceSslPath;
  impatient.Body = request;
  impatient.TimeoutMs = 50;
  response = FClient.Perform(impatient);
  EXPECT_FALSE(response.Completed);
  // In libcurl 28 is the code for a timeout: the client gives up after 50 ms while the answer is
  // held back for 250 ms.
  EXPECT_EQ(response.CurlCode, 28);

  response = Post(LocalServiceSslPath, request);
  EXPECT_EQ(AfterHead(response.Body), FixtureText("update.xml"));
}

TEST_F(LocalServiceTest, HostileAnswersComeWithANormalHeadOneRequestEach) {
  const std::string request = "data=" + Envelope("<qn:connection " + Qn + "/>");
  const std::string qnr = "<qn:r xmlns:qn=\"quarnel-node-2.2\">";
  struct TCase {
    // Posted to the control path as it stands: the name of the fault and, where it has one, its
    // size.
    const char* Control;
    std::string Payload;
  };
  const TCase cases[] = {
      {"deep 50", qnr + [] {
         // Opens fifty elements and then closes them all, so each lies inside the one before; they
         // are not siblings.
         std::string open, close;
         for (int i = 0; i < 50; ++i) open += "<a>", close += "</a>";
         return open + close;
       }() + "</qn:r>"},
      {"hugetext 1000", qnr + "<t>" + std::string(1000, 'A') + "</t></qn:r>"},
      {"many 400", qnr + [&] {
         // Items are added until the opening tag and the items reach the size asked for. The tag
         // has 34 characters and an item 4, so 91 items give 398, one more is added, and the text
         // stands at 402 before the closing tag.
         std::string items;
         while (qnr.size() + items.size() < 400) items += "<i/>";
         return items;
       }() + "</qn:r>"},
      {"wrong", qnr + "<t>A</t></qn:r>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Control);
    ASSERT_EQ(Post("/_control/fault", c.Control).Status, 200);
    const THttpResponse response = Post(LocalServiceSslPath, request);
    EXPECT_EQ(response.Status, 200);
    // With no error in the head a client takes the answer for a success and goes on to the
    // payload, which is where these faults lie.
    EXPECT_EQ(HeadOf(response.Body).find("error="), std::string::npos) << HeadOf(response.Body);
    EXPECT_EQ(AfterHead(response.Body), c.Payload);
  }
  // The native path enciphers them as any answer.
  FService->PushFault(TLocalServiceFault::lsfWrongElement);
  const THttpResponse native = Post(LocalServiceNativePath, "data=" + EncryptString(Envelope("<qn:connection " + Qn + "/>")));
  EXPECT_EQ(ExpandString(DecryptText(AfterHead(native.Body), true), true), qnr + "<t>A</t></qn:r>");
  // The defaults are the sizes that harm.
  EXPECT_EQ(LocalServiceHostilePayload(TLocalServiceFault::lsfDeepNesting, 0).size(), qnr.size() + 700000 + 7);
  // Size 0 selects the default. In the nesting check above, one level "<a></a>" takes 7
  // characters, so 700000 stand for 100000 levels, and the last 7 are "</qn:r>".
  EXPECT_GE(LocalServiceHostilePayload(TLocalServiceFault::lsfHugeText, 0).size(), 20000000u);
  // The next request is answered as ever.
  EXPECT_NE(AfterHead(Post(LocalServiceSslPath, request).Body).find("<qn:connection"), std::string::npos);
}

// An answer with its digits blanked: two answers to the same request differ only in the server's
// time, which may pass a second between them.
static std::string WithoutDigits(std::string text) {
  // Each digit is replaced, not removed, so the length stays the same and the comparison with the
  // first half of an answer still cuts at the same place.
  for (char& c : text)
    if (c >= '0' && c <= '9') c = '0';
  return text;
}

TEST_F(LocalServiceTest, ATrickledAnswerArrivesWholeButSlowlyAndACutOneStopsHalfway) {
  const std::string request = "data=" + Envelope("<qn:update " + Qn + "/>");
  // Fetched without a fault first: its text and its length are the measure for both faults below.
  const THttpResponse normal = Post(LocalServiceSslPath, request);
  ASSERT_TRUE(normal.Completed);

  FService->PushFault(TLocalServiceFault::lsfTrickle, 5);
  int pieces = 0;
  std::string body;
  THttpRequest trickled;
  trickled.Method = THttpMethod::hmPost;
  trickled.Url = FService->BaseUrl() + LocalServiceSslPath;
  trickled.Body = request;
  // Collects the answer while it arrives and counts the pieces. The view is copied at once, since
  // body has to outlive the call.
  trickled.OnData = [&](int, std::string_view data) {
    ++pieces;
    body.append(data);
  };
  const auto start = std::chrono::steady_clock::now();
  const THttpResponse slow = FClient.Perform(trickled);
  EXPECT_TRUE(slow.Completed) << slow.Error;
  EXPECT_EQ(WithoutDigits(body), WithoutDigits(normal.Body));
  // Many pieces (how many the client takes at once depends on the machine).
  EXPECT_GT(pieces, 10);
  // A lower bound that grows with the answer and leaves room for timing: with 5 ms and a body of
  // 200 bytes, at least 500 ms must have passed.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5 * normal.Body.size() / 2));

  FService->PushFault(TLocalServiceFault::lsfCutAnswer);
  // The copy takes the OnData callback along, and that callback still writes to the same body,
  // which is why body is emptied before the next request.
  THttpRequest cut = trickled;
  body.clear();
  cut.FreshConnection = true;
  const THttpResponse stopped = FClient.Perform(cut);
  EXPECT_FALSE(stopped.Completed);
  EXPECT_EQ(stopped.CurlCode, 18);  // a partial answer
  // The cut comes at half the length, rounded down: 100 bytes of a 201-byte answer.
  EXPECT_EQ(WithoutDigits(body), WithoutDigits(normal.Body.substr(0, normal.Body.size() / 2)));
}

TEST_F(LocalServiceTest, RecordsRequestsAndResetForgetsThem) {
  Ask("<qn:one " + Qn + "/>");
  Ask("<qn:two " + Qn + "/>");
  // Requests are returned in the order they arrived, each with the answer it was given.
  const std::vector<TLocalServiceRequest> requests = FService->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].RootName, "one");
  EXPECT_EQ(requests[1].RootName, "two");
  EXPECT_EQ(requests[1].Path, LocalServiceSslPath);
  EXPECT_EQ(requests[1].Attribute("subdomain"), "demo");
  EXPECT_EQ(HeadOf(requests[1].Answer).substr(0, 3), "<sv");

  // A queued head and an answer of its own are left pending on purpose, so that Reset has more to
  // clear than the list of requests.
  FService->PushStatusHead(TLocalService::ErrorHead("x"));
  FService->SetAnswer("two", "<changed/>");
  FService->Reset();
  EXPECT_EQ(FService->RequestCount(), 0u);
  EXPECT_THROW(FService->LastRequest(), ELocalServiceError);
  // One request tests both: a leftover head would leave the payload empty, and a leftover answer
  // would give "<changed/>".
  EXPECT_EQ(AfterHead(Ask("<qn:two " + Qn + "/>")), FixtureText("default.xml"));
}

TEST_F(LocalServiceTest, ControlPathsSteerTheServiceFromOutside) {
  // The head is queued before the fault, yet the first request below gets the 500 and the second
  // the redirect. A fault comes first and leaves the queued head for the next request.
  EXPECT_EQ(Post("/_control/head", TLocalService::RedirectHead("h2")).Status, 200);
  EXPECT_EQ(Post("/_control/fault", "500").Status, 200);
  // An unknown fault name is refused and queues nothing; otherwise the requests below would meet
  // one fault too many.
  EXPECT_EQ(Post("/_control/fault", "nonsense").Status, 400);
  // The root element to answer for is named in the query. The declaration and the line breaks
  // around the element are dropped, as the third request below shows.
  EXPECT_EQ(Post("/_control/answer?root=one", "<?xml version=\"1.0\"?>\n<mine/>\n").Status, 200);

  EXPECT_EQ(Post(LocalServiceSslPath, "data=" + Envelope("<qn:one/>")).Status, 500);
  EXPECT_EQ(AfterHead(Ask("<qn:one/>")), "");
  EXPECT_EQ(AfterHead(Ask("<qn:one/>")), "<mine/>");

  const THttpResponse log = GetTarget("/_control/log");
  // Requests to control paths are not listed. The one that met the fault has "-" in place of a
  // root name.
  EXPECT_EQ(log.Body,
            "POST /quarnelisapi/quarnelisapi.dll/ssl - 500\n"
            "POST /quarnelisapi/quarnelisapi.dll/ssl one 200\n"
            "POST /quarnelisapi/quarnelisapi.dll/ssl one 200\n");
  EXPECT_EQ(Post("/_control/reset", "").Status, 200);
  EXPECT_EQ(FService->RequestCount(), 0u);
  EXPECT_EQ(GetTarget("/nowhere").Status, 404);
}

// The service's solver refuses the models the client's own check refuses, and writes nothing
// they name; the others it solves.
TEST_F(LocalServiceTest, TheSolverRefusesModelsThatTouchFilesAsTheClientDoes) {
  std::string pattern = (std::filesystem::temp_directory_path() / "standin-access-XXXXXX").string();
  // mkdtemp writes the final name over the X characters, so it needs a modifiable string. From
  // here on pattern is the path of the new directory.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::string watched = pattern + "/written.txt";
  for (const mathprog_cases::TFileAccessCase& c : mathprog_cases::FileAccessCases) {
    SCOPED_TRACE(c.What);
    const std::string model = mathprog_cases::FileAccessModel(c, watched);
    const TXMLNode result = SolveThroughService(model);
    // A refusal is a result with status "0" and an error text, not a failed request, so it arrives
    // through the same two steps as a solution.
    if (c.Refused) {
      EXPECT_EQ(result.GetAttribute("status"), "0") << model;
      EXPECT_NE(result.GetAttribute("error").find("read or write files"), std::string::npos) << result.Xml();
    } else {
      EXPECT_EQ(result.GetAttribute("status"), "1") << result.Xml() << model;
    }
    // Checked for solved models too: a model may pass only if running it leaves the watched file
    // unwritten.
    EXPECT_FALSE(std::filesystem::exists(watched)) << model;
    std::error_code ignored;
    // Keeps one failing case from making the following ones fail as well. With the error_code
    // overload a failed removal does not throw.
    std::filesystem::remove(watched, ignored);
  }
  std::filesystem::remove_all(pattern);
}

// An infeasible model's result names the rows GLPK finds outside their bounds, a name too
// long for glpsol's column included; a model whose relaxation is feasible names none.
TEST_F(LocalServiceTest, TheSolverNamesTheRowsGlpkFindsInfeasible) {
  struct TCase {
    const char* What;
    const char* Model;
    std::vector<std::string> Rows;
  };
  // In the first model x is capped at 10, so Need, which asks for 20, cannot hold, while y = 5
  // satisfies the other two rows. In the second, x = 30 breaks the cap of 10. In the third, 1 and
  // 0.5 add up to 1.5 once fractions are allowed, so no row is to blame.
  const TCase cases[] = {
      {"two rows that cannot both hold",
       "var x >= 0, <= 10;\nvar y >= 0;\nminimize z: x + y;\ns.t. Need: x >= 20;\ns.t. Roomy: x + y <= 100;\n"
       "s.t. ASharePortionWithALongName: y = 5;\nend;\n",
       {"Need"}},
      {"a fixed row against a cap", "var x >= 0;\nminimize z: x;\ns.t. Cap: x <= 10;\ns.t. Exactly: x = 30;\nend;\n", {"Cap"}},
      {"binaries that cannot make a half", "var y{1..2} binary;\nminimize z: y[1];\ns.t. Half: y[1] + y[2] = 1.5;\nend;\n", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const TXMLNode result = SolveThroughService(c.Model);
    EXPECT_EQ(result.GetAttribute("status"), "3") << result.Xml();
    // The element is present even when no row is named, so an empty list is a finding and not a
    // missing analysis.
    EXPECT_TRUE(result.SelectSingleNode("infeasibility")) << result.Xml();
    std::vector<std::string> rows;
    for (const TXMLNode& row : result.SelectNodes("infeasibility/constraint[@infeasible = '1']")) rows.push_back(row.GetAttribute("name"));
    EXPECT_EQ(rows, c.Rows) << result.Xml();
  }
}

TEST_F(LocalServiceTest, HttpsWithTheTestCertificate) {
  // Assignment starts the HTTPS service before the plain one from SetUp is destroyed.
  FService = StartTestService(true);
  ASSERT_EQ(FService->BaseUrl().substr(0, 8), "https://");
  THttpRequest request;
  request.Method = THttpMethod::hmPost;
  request.Url = FService->BaseUrl() + LocalServiceSslPath;
  request.Body = "data=" + Envelope("<qn:update " + Qn + "/>");
  // The client is told to trust the test certificate for this request; the system's own list would
  // not include it.
  request.CAFile = SharedTestCertificate().CertFile;
  THttpResponse response = FClient.Perform(request);
  ASSERT_TRUE(response.Completed) << response.Error;
  EXPECT_EQ(AfterHead(response.Body), FixtureText("update.xml"));

  // Only the host part of the address changes; port and trusted certificate stay the same. The
  // failure expected here therefore concerns the name, not the trust.
  request.Url = "https://localhost:" + std::to_string(FService->Port()) + LocalServiceSslPath;
  response = FClient.Perform(request);
  EXPECT_FALSE(response.Completed);
}

// Starts the program by hand, without the helper class, because its standard output is what is
// tested first: the address has to be printed there before a client can connect.
TEST(LocalServiceProgram, PrintsItsAddressAndServes) {
  SetPacketKey(LocalServiceTestPacketKey());
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child the writing end becomes standard output, and the reading end, which only the test
  // uses, is closed.
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  std::string program = BuiltPath("localservice");
  // Port 0 lets the system pick a free port, so parallel runs do not collide. The real number is
  // known only from the printed line. The list must end with a null pointer.
  std::vector<char*> argv = {program.data(), const_cast<char*>("--http"), const_cast<char*>("--port"),
                             const_cast<char*>("0"), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The test gives up its own writing end. While it stayed open, the read below would never see
  // the end of the pipe if the program exited without printing a line.
  close(output[1]);

  std::string line;
  char c = 0;
  while (read(output[0], &c, 1) == 1 && c != '\n') line += c;
  close(output[0]);
  const std::string prefix = "listening on http://127.0.0.1:";
  ASSERT_EQ(line.substr(0, prefix.size()), prefix) << line;

  THttpClient client;
  THttpRequest request;
  request.Method = THttpMethod::hmPost;
  // "listening on " has 13 characters, so the rest of the line is the base address.
  request.Url = line.substr(13) + LocalServiceNativePath;
  request.Body = "data=" + EncryptString("<cl username=\"tester\" password=\"" + EncryptString("secret") +
                                        "\"><qn:update " + Qn + "/></cl>");
  const THttpResponse response = client.Perform(request);
  // The program is stopped and waited for before the answer is checked, because a failing ASSERT
  // leaves the test at once and would leave the process running.
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(response.Completed) << response.Error;
  EXPECT_EQ(ExpandString(DecryptText(AfterHead(response.Body), true), true), FixtureText("update.xml"));
  // A process ended by the signal itself would not count as exited, so this shows that the program
  // handles SIGTERM and returns on its own.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The program runs none of the client's start-up: what the client's data objects need there it
// sets up itself. A contract search, as the contract grid sends it, is evaluated over the stored
// contracts through the client's search classes.
// Faults given on the command line meet the first requests, in order.
TEST(LocalServiceProgram, FaultsOnTheCommandLineMeetTheFirstRequests) {
  SetPacketKey(LocalServiceTestPacketKey());
  // Here a colon joins a fault and its size, where the control path takes a space. "deep:3" gives
  // the three nested elements expected below.
  TStandInProcess service(BuiltPath("localservice"), {"--fault", "wrong", "--fault", "deep:3", "--fault", "500"});
  THttpClient client;
  // Builds a complete request on each call, so the four calls below differ only in the fault they
  // meet.
  const auto ask = [&] {
    THttpRequest request;
    request.Method = THttpMethod::hmPost;
    request.Url = service.BaseUrl() + LocalServiceSslPath;
    request.CAFile = service.CAFile();
    request.Body = "data=<cl username=\"tester\" password=\"" + EncryptString("secret") + "\"><qn:update " + Qn +
                   "/></cl>";
    return client.Perform(request);
  };
  const std::string qnr = "<qn:r xmlns:qn=\"quarnel-node-2.2\">";
  EXPECT_EQ(AfterHead(ask().Body), qnr + "<t>A</t></qn:r>");
  EXPECT_EQ(AfterHead(ask().Body), qnr + "<a><a><a></a></a></a></qn:r>");
  EXPECT_EQ(ask().Status, 500);
  EXPECT_EQ(AfterHead(ask().Body), FixtureText("update.xml"));
}

TEST(LocalServiceProgram, AnswersTheClientsContractSearchOverHttps) {
  SetPacketKey(LocalServiceTestPacketKey());
  SetUsePrivateCipherInstances(true);
  // The client's side of this test builds its search as the client's start-up leaves it able to.
  const std::string savedNamespaces = GQVDataObjectXMLNamespaces;
  // A global that other tests in this process share. It is put back as soon as the request text is
  // built, before the first ASSERT that could leave the test early.
  GQVDataObjectXMLNamespaces = QuarnelDataNamespaceDeclarations;
  RegisterSchemaDataObjects();
  RegisterSearchDataObjects();
  RegisterSchemaSearchDataObjects();
  RegisterContractSearchDataObjects();
  // The value 7101 in the clause is the contracttypeid by which the expected contracts are picked
  // from the samples further down.
  std::unique_ptr<TQVContractSearch> search = TQVDataObjectFactory::CreateObjectFromXML<TQVContractSearch>(
      "<qn:contractsearch " + Qn + "><qn:searchclausegroup operator=\"0\"><qn:searchclauses>"
      "<qn:contractsearchclause contractsearchfield=\"2\" operator=\"0\" value=\"7101\"/>"
      "</qn:searchclauses></qn:searchclausegroup></qn:contractsearch>",
      true);
  search->GetReturnFullRecords().SetAsBoolean(false);
  const std::string requestXml = RequestDataObjectXML(*search);
  GQVDataObjectXMLNamespaces = savedNamespaces;

  TStandInProcess service(BuiltPath("localservice"));
  THttpClient client;
  THttpRequest request;
  request.Method = THttpMethod::hmPost;
  request.Url = service.BaseUrl() + LocalServiceSslPath;
  request.CAFile = service.CAFile();
  request.Headers = {"Content-Type: application/x-www-form-urlencoded"};
  request.Body = "data=<cl username=\"tester\" password=\"" + EncryptString("secret") + "\" subdomain=\"sample\">" +
                 requestXml + "</cl>";
  const THttpResponse response = client.Perform(request);
  ASSERT_TRUE(response.Completed) << response.Error;
  ASSERT_EQ(response.Status, 200);
  ASSERT_EQ(HeadOf(response.Body).find("error=\"true\""), std::string::npos) << response.Body;
  const std::string payload = AfterHead(response.Body);
  const size_t open = payload.find("<![CDATA[");
  ASSERT_NE(open, std::string::npos) << payload;
  // The payload is an element whose CDATA section holds the packed search. It has to be cut out
  // and unpacked before it can be parsed.
  const TXMLNode answer = LoadXML(UnpackText(payload.substr(open + 9, payload.find("]]>", open) - open - 9)));
  EnsureQnSelection(answer);
  ASSERT_EQ(answer.NodeName(), "qn:contractsearch");

  // Every sample contract of that type, and only those.
  const TXMLNode sample = LoadXML("<x " + Qn + ">" + FixtureText("contractsamples.xml") + "</x>");
  EnsureQnSelection(sample);
  std::vector<std::string> expected, found;
  for (const TXMLNode& contract : sample.SelectNodes("//qn:contract[@contracttypeid = \"7101\"]"))
    expected.push_back(contract.GetAttribute("contractid"));
  for (const TXMLNode& contract : answer.SelectNodes("qn:searchresults/qn:contract"))
    found.push_back(contract.GetAttribute("contractid"));
  // Without a matching sample both lists would be empty and equal, and the comparison would pass
  // without testing the search.
  ASSERT_FALSE(expected.empty());
  // Vectors are compared by position, so the contracts must also come back in the order of the
  // sample file, with none repeated.
  EXPECT_EQ(found, expected);
  EXPECT_EQ(service.Stop(), 0);
}
