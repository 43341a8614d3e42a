// Data-object requests and updates, downloads and uploads, against the local stand-in service
// over verified HTTPS (SSL) and over HTTP with the native cipher.

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "GLOBAL/Streams.h"
#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVDataParser.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"
#include "client/core/UnitQuarnelServer.h"
#include "platform/http/HttpClient.h"
#include "platform/os/Folders.h"
#include "tests/client/core/CoreTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/TestCertificate.h"

namespace {

// Validate says no while the attribute invalid is set.
class TRequestLot : public TQVDataObject {
  QV_DATA_OBJECT(TRequestLot, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  // Reads the attribute on each call, so a test can make the same object valid by setting invalid
  // to an empty value.
  bool Validate() override { return Parser().GetAttribute("invalid").empty(); }
};

}  // namespace

// The element name links XML whose root is qn:reqlot to this class. The definition stands outside
// the unnamed namespace, between its two blocks, which is allowed because the global namespace
// encloses it.
const TQVDataObjectClass TRequestLot::ClassInfo =
    TQVDataObjectClass::Of<TRequestLot>("TRequestLot").WithElementName("qn:reqlot");

namespace {

namespace fs = std::filesystem;

// The text of the CDATA section of a request element.
std::string CDataOf(const std::string& requestXml) {
  const size_t start = requestXml.find("<![CDATA[");
  // Taking the first end marker is enough because packed text never contains "]", as the
  // PackedText test checks for its samples.
  const size_t end = requestXml.find("]]>");
  if (start == std::string::npos || end == std::string::npos) return {};
  // The opening marker is 9 characters long. With it at position 10 and the end marker at 25, the
  // text starts at 19 and is 6 characters long. If either marker is missing, the result is empty.
  return requestXml.substr(start + 9, end - start - 9);
}

// Builds an answer in the form the client expects: the object's XML packed and placed in a CDATA
// section. Packing leaves no markup characters, so nothing needs escaping.
std::string ObjectAnswer(const std::string& objectXml) {
  return "<qn:dataobject xmlns:qn=\"quarnel-node-2.2\"><![CDATA[" + PackText(objectXml) + "]]></qn:dataobject>";
}

// Names of the files in a folder.
std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  // The order of a directory listing is unspecified. The test that expects two names therefore
  // sorts the result before it compares.
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

// Runs every test against a local service with one of the two encryption kinds, given by the
// parameter. Events of the session are recorded in Transmitting and Transmitted, and the service
// records what reached it, so tests can compare both ends of an exchange.
class Requests : public ::testing::TestWithParam<uint8_t> {
protected:
  void SetUp() override {
    SetPacketKey(LocalServiceTestPacketKey());
    // The HTTPS client verifies the service's certificate, so the test certificate has to be known
    // as a CA file before the first connection. TearDown clears it again.
    SetHttpCAFile(SharedTestCertificate().CertFile);
    // A process-wide counter. It starts from zero so that ExpectExchangeClosed can demand zero
    // after each exchange.
    RequestsInProgress = 0;
    FSavedNamespaces = GQVDataObjectXMLNamespaces;
    GQVDataObjectXMLNamespaces = "xmlns:qn=\"quarnel-node-2.2\"";
    // Permission to upload a file is process-wide too. A path allowed in one test must not make a
    // refusal in another test fail.
    ClearAllowedUploadFiles();

    Service = StartTestService(GetParam() == QuarnelEncryptionSSL);
    Session = std::make_unique<TQuarnelServer>("requests-session");
    Session->SetUI(&UI);
    // The user id 42 given here comes back in the tests as the userid attribute of updates and
    // inside the user agent of uploads.
    Connection = LoadXML("<qn:connection xmlns:qn=\"quarnel-node-2.2\" name=\"Local\" server=\"" + Service->Host() +
                         "\" username=\"tester\" password=\"" + EncryptString("secret") +
                         "\" userid=\"42\" encryption=\"" + (GetParam() == QuarnelEncryptionSSL ? "SSL" : "Native") +
                         "\"/>");
    Session->LoadConnection(Connection);
    Session->SetOnTransmittingData([this](void*, const std::string& data) { Transmitting.push_back(data); });
    Session->SetOnTransmittedData([this](void*, const std::string& data) { Transmitted.push_back(data); });
    // Request counts in the tests start here, whatever setting up the session may have sent.
    Service->ClearRequests();

    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The name of a parameterised test contains a slash, as in FailedUploadsCleanUp/SSL. Left in,
    // it would make a nested folder; replaced, it gives FailedUploadsCleanUp_SSL.
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    Folder = fs::temp_directory_path() / ("requests-test-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    // Taken after Folder is made. If both lie in the same temporary directory, Folder is already
    // part of the list and does not look like a leftover file later.
    TempFilesBefore = FilesIn(GetTempFolder());
  }
  void TearDown() override {
    fs::remove_all(Folder);
    ClearAllowedUploadFiles();
    GQVDataObjectXMLNamespaces = FSavedNamespaces;
    SetHttpCAFile("");
  }

  std::unique_ptr<TRequestLot> Lot(const std::string& xml, bool freeThreaded = true) {
    return TQVDataObjectFactory::CreateObjectFromXML<TRequestLot>(xml, freeThreaded);
  }

  // Checks that an exchange has ended completely, whether it succeeded or failed: no request
  // counted, the busy cursor gone, and one transmitted event for each transmitting event.
  void ExpectExchangeClosed() {
    EXPECT_EQ(RequestsInProgress.load(), 0);
    EXPECT_FALSE(UI.BusyCursorShown);
    EXPECT_EQ(Transmitting.size(), Transmitted.size());
  }

  std::unique_ptr<TLocalService> Service;
  std::unique_ptr<TQuarnelServer> Session;
  TScriptedQuarnelServerUI UI;
  TXMLNode Connection;
  std::vector<std::string> Transmitting;
  std::vector<std::string> Transmitted;
  fs::path Folder;
  std::vector<std::string> TempFilesBefore;
  std::string FSavedNamespaces;
};

// Supplies the suffix of the test names, so results read as SSL or Native instead of as parameter
// numbers.
std::string KindName(const ::testing::TestParamInfo<uint8_t>& info) {
  return info.param == QuarnelEncryptionSSL ? "SSL" : "Native";
}

// ---- Data objects --------------------------------------------------------------------------------

TEST(PackedText, CompressedThenSixBitText) {
  const std::string longText(500, 'x');
  // The samples are the empty text, one too short to be worth compressing and one of 500 equal
  // letters that shrinks well. Each must survive the round trip.
  for (const std::string& text : {std::string(), std::string("<short/>"), longText}) {
    const std::string packed = PackText(text);
    EXPECT_EQ(packed, EncodeSixBitText(CompressString(text, true)));
    // The packed text sits inside a CDATA section, where "]]>" would end it early. None of these
    // characters may occur.
    EXPECT_EQ(packed.find_first_of("]<>&"), std::string::npos);
    EXPECT_EQ(UnpackText(packed), text);
  }
  EXPECT_LT(PackText(longText).size(), longText.size()) << "long texts travel compressed";
  EXPECT_EQ(DecodeSixBitText(PackText("<short/>")), "<short/>") << "short texts stay as they are";
}

TEST_P(Requests, RequestLoadsTheServicesStateIntoTheObject) {
  // Covers both kinds of parser, since the request tells the service which one the object uses:
  // parsertype is "1" for free-threaded and "0" otherwise.
  for (const bool freeThreaded : {false, true}) {
    const std::string name(300, 'n');
    auto lot = Lot("<qn:reqlot xmlns:qn=\"quarnel-node-2.2\" lotid=\"7\" name=\"" + name + "\"/>", freeThreaded);
    // Taken before the request, because the answer replaces the object's state and the XML sent
    // could not be rebuilt from it afterwards.
    const std::string sent = lot->GetRequestXML();
    Service->SetAnswer("requestdataobject",
                       ObjectAnswer("<qn:reqlot xmlns:qn=\"quarnel-node-2.2\" lotid=\"7\" name=\"Steel\" "
                                    "status=\"open\"><qn:note>from the service</qn:note></qn:reqlot>"));
    EXPECT_TRUE(RequestDataObject(*Session, *lot));

    const TLocalServiceRequest seen = Service->LastRequest();
    EXPECT_EQ(seen.Method, "POST") << "never by GET";
    EXPECT_EQ(seen.RootName, "requestdataobject");
    const std::string parserType = freeThreaded ? "1" : "0";
    EXPECT_EQ(seen.RequestXml, "<qn:requestdataobject xmlns:qn=\"quarnel-node-2.2\" parsertype=\"" + parserType +
                                   "\"><![CDATA[" + PackText(sent) + "]]></qn:requestdataobject>");
    // Undoes the packing in reverse order, six-bit text first and then expansion, to show that the
    // service can recover exactly the XML the object produced.
    EXPECT_EQ(ExpandString(DecodeSixBitText(CDataOf(seen.RequestXml)), true), sent);

    // The answer overwrites the 300-letter name with "Steel", and status, which the object did not
    // have before, appears.
    EXPECT_EQ(lot->Parser().GetAttribute("name"), "Steel");
    EXPECT_EQ(lot->Parser().GetAttribute("status"), "open");
    EXPECT_NE(lot->GetXML().find("from the service"), std::string::npos);
  }
  ExpectExchangeClosed();
}

TEST_P(Requests, UpdateValidatesSendsAndTakesTheNewState) {
  auto lot = Lot("<qn:reqlot xmlns:qn=\"quarnel-node-2.2\" invalid=\"1\" name=\"New\" modified=\"1\"/>");
  // A failed validation is reported by returning false, not by an exception, and it comes before
  // any traffic.
  EXPECT_FALSE(UpdateDataObject(*Session, *lot));
  EXPECT_EQ(Service->RequestCount(), 0u) << "nothing sent for an invalid object";

  lot->Parser().SetAttribute("invalid", "");
  // Taken after the invalid attribute is emptied and before the call, so it is the XML that should
  // travel.
  const std::string sent = lot->GetUpdateXML();
  Service->SetAnswer("updatedataobject", ObjectAnswer("<qn:reqlot xmlns:qn=\"quarnel-node-2.2\" lotid=\"901\" name=\"New\"/>"));
  EXPECT_TRUE(UpdateDataObject(*Session, *lot));
  const TLocalServiceRequest seen = Service->LastRequest();
  EXPECT_EQ(seen.RootName, "updatedataobject");
  EXPECT_EQ(seen.Attribute("userid"), "42");
  EXPECT_EQ(UnpackText(CDataOf(seen.RequestXml)), sent);
  EXPECT_EQ(lot->Parser().GetAttribute("lotid"), "901") << "the id the service gave";
  // The object started with modified="1". The answer has no such attribute, so taking over the new
  // state clears the mark.
  EXPECT_FALSE(lot->IsModified());
}

TEST_P(Requests, AnswersWithoutObjectData) {
  const std::string noData =
      "The server returned no data for the specified object. The object may have been deleted. Please try again.";
  // Four answers that are well-formed but hold no usable object: no content, plain text in place
  // of CDATA, an empty CDATA section, and a CDATA section that is not the first child. All give
  // the same message.
  const char* const answers[] = {
      "<qn:dataobject xmlns:qn=\"quarnel-node-2.2\"/>",
      "<qn:dataobject xmlns:qn=\"quarnel-node-2.2\">plain text</qn:dataobject>",
      "<qn:dataobject xmlns:qn=\"quarnel-node-2.2\"><![CDATA[]]></qn:dataobject>",
      "<qn:dataobject xmlns:qn=\"quarnel-node-2.2\"><qn:child/><![CDATA[x]]></qn:dataobject>",
  };
  auto lot = Lot("<qn:reqlot xmlns:qn=\"quarnel-node-2.2\" lotid=\"7\"/>");
  for (const char* answer : answers) {
    Service->SetAnswer("requestdataobject", answer);
    EXPECT_EQ(ErrorOf([&] { RequestDataObject(*Session, *lot); }), noData) << answer;
    EXPECT_EQ(lot->Parser().GetAttribute("lotid"), "7") << "the object stays as it was";
  }
  // A head without payload.
  Service->PushStatusHead(TLocalService::NormalHead());
  EXPECT_EQ(ErrorOf([&] { RequestDataObject(*Session, *lot); }), noData);
  // Error answers are the session's.
  Service->PushStatusHead(TLocalService::ErrorHead("Lot 7 is locked"));
  // An error the service reports itself must reach the user with its own text and must not be
  // replaced by the message about missing data.
  EXPECT_EQ(ErrorOf([&] { RequestDataObject(*Session, *lot); }),
            "The server \"" + Service->Host() + "\" returned the following error:\r\n\r\nLot 7 is locked\r\n\r\nPlease try again.");
  ExpectExchangeClosed();
}

// ---- Downloads -----------------------------------------------------------------------------------

TEST_P(Requests, DownloadGetsWithoutAndPostsWithPostData) {
  const std::string address = Session->EndpointUrl();
  const fs::path target = Folder / "answer.xml";
  // Remembered because only the growth counts: two downloads must show the cursor two more times,
  // whatever was shown before.
  const int cursorShows = UI.BusyCursorShows;

  EXPECT_TRUE(DownloadToFile(*Session, address, target.string()));
  TLocalServiceRequest seen = Service->LastRequest();
  EXPECT_EQ(seen.Method, "GET");
  // The request target is the address without scheme and host, so the expected value starts at the
  // path.
  EXPECT_EQ(seen.Target, address.substr(address.find("/quarnelisapi")));
  EXPECT_NE(ReadFile(target).find("The request carries no data."), std::string::npos) << "the body as it came";

  const std::string envelope = Session->BuildEnvelope("<qn:update xmlns:qn=\"quarnel-node-2.2\"/>");
  // A download sends its post data unchanged, as the body check below shows, so with the native
  // cipher the caller has to encrypt the envelope beforehand.
  const std::string data = GetParam() == QuarnelEncryptionNative ? EncryptString(envelope) : envelope;
  EXPECT_TRUE(DownloadToFile(*Session, address, target.string(), "data=" + data));
  seen = Service->LastRequest();
  EXPECT_EQ(seen.Method, "POST");
  EXPECT_EQ(seen.Body, "data=" + data);
  // The service records its answer in plain form, but the file must hold what came over the wire.
  // The head up to and including "</sv>", 5 characters, is plain in both cases. With the native
  // cipher the rest was compressed and then encrypted, so the test repeats these steps in that
  // order; over SSL the rest is compared as it is.
  EXPECT_EQ(ReadFile(target), seen.Answer.substr(0, seen.Answer.find("</sv>") + 5) +
                                  (GetParam() == QuarnelEncryptionNative
                                       ? EncryptText(CompressString(seen.Answer.substr(seen.Answer.find("</sv>") + 5), true), true)
                                       : seen.Answer.substr(seen.Answer.find("</sv>") + 5)))
      << "no cipher or expansion applied";

  // Downloads raise both events, but with empty data: the content goes to the file and is not
  // passed to the handlers.
  EXPECT_EQ(Transmitting, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(Transmitted, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(UI.BusyCursorShows, cursorShows + 2);
  ExpectExchangeClosed();
  // The target is the only file left, so whatever was used while receiving has been renamed or
  // removed.
  EXPECT_EQ(FilesIn(Folder), (std::vector<std::string>{"answer.xml"}));
}

// Downloads and uploads are exchanges of the session like its requests: it is busy while they
// run, also when they fail, and idle afterwards.
TEST_P(Requests, SessionIsBusyDuringDownloadsAndUploads) {
  std::vector<bool> busyWhileSending;
  std::vector<int> countAfter;
  // These handlers replace the recording ones of the fixture, so Transmitting and Transmitted stay
  // empty in this test.
  Session->SetOnTransmittingData([&](void*, const std::string&) { busyWhileSending.push_back(Session->IsBusy()); });
  Session->SetOnTransmittedData([&](void*, const std::string&) { countAfter.push_back(Session->BusyCount()); });

  const fs::path target = Folder / "answer.xml";
  EXPECT_TRUE(DownloadToFile(*Session, Session->EndpointUrl(), target.string()));
  // The fault applies to the second download, so the busy state is also checked for an exchange
  // that fails.
  Service->PushFault(TLocalServiceFault::lsfStatus500);
  EXPECT_NE(ErrorOf([&] { DownloadToFile(*Session, Session->EndpointUrl(), target.string()); }), "");

  const fs::path chosen = Folder / "sheet.txt";
  WriteFile(chosen, "content");
  AllowUploadFile(chosen.string());
  std::string reply;
  UploadAttachment(*Session,
                   LoadXML("<qn:attachment xmlns:qn=\"quarnel-node-2.2\" filename=\"" + chosen.string() +
                           "\" updatedfile=\"true\" sendmode=\"none\"/>"),
                   reply);

  // One entry for each exchange: the good download, the failed one and the upload. With sendmode
  // none the upload has no second request that would add a fourth.
  EXPECT_EQ(busyWhileSending, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(countAfter, (std::vector<int>{0, 0, 0})) << "counted down before the reply is handed on";
  EXPECT_FALSE(Session->IsBusy());
  EXPECT_EQ(RequestsInProgress.load(), 0);
  EXPECT_FALSE(UI.BusyCursorShown);
}

TEST_P(Requests, FailedDownloadKeepsTheFileThatWasThere) {
  const fs::path target = Folder / "report.pdf";
  WriteFile(target, "precious");
  // Two different ways to fail: an answer with an error status, and a connection that breaks off.
  // Neither may touch the existing file, so received data must not go into it before the download
  // has succeeded.
  for (const TLocalServiceFault fault : {TLocalServiceFault::lsfStatus500, TLocalServiceFault::lsfDropConnection}) {
    Service->PushFault(fault);
    const std::string message = ErrorOf([&] { DownloadToFile(*Session, Session->EndpointUrl(), target.string()); });
    EXPECT_EQ(message.rfind("HTTP Transport Error: ", 0), 0u) << message;
    EXPECT_EQ(ReadFile(target), "precious");
    EXPECT_EQ(FilesIn(Folder), (std::vector<std::string>{"report.pdf"})) << "no partial file left";
  }
  ExpectExchangeClosed();

  // A folder that does not exist: the platform's create error, before anything is sent.
  Service->ClearRequests();
  // The folder "missing" was never created. The file is opened before the request, so the error
  // comes up with no traffic at all.
  const std::string message =
      ErrorOf([&] { DownloadToFile(*Session, Session->EndpointUrl(), (Folder / "missing" / "x").string()); });
  EXPECT_EQ(message.rfind("Cannot create file", 0), 0u) << message;
  EXPECT_EQ(Service->RequestCount(), 0u);
}

TEST_P(Requests, NamesFromTheServiceStayInTheirFolder) {
  // Covers parent steps with both kinds of slash, an absolute path, the two dot names, an empty
  // name, control characters and a name that ends in a slash. The last one is ordinary and has to
  // work as well.
  const std::string hostile[] = {"../../etc/passwd", "..\\..\\boot.ini", "/abs/olute.txt", "..", ".",
                                 "", "a\x01\x1f\x7f" "b.txt", "dir/", "ok name.txt"};
  const std::string folder = Folder.string();
  for (const std::string& name : hostile) {
    const std::string path = LocalPathForServiceName(folder, name);
    const fs::path parent = fs::path(path).parent_path();
    // The parent has to be the folder itself; a subfolder of it would fail too.
    EXPECT_EQ(parent, Folder) << name;
    const std::string base = fs::path(path).filename().string();
    EXPECT_NE(base, "..");
    EXPECT_NE(base, ".");
    EXPECT_FALSE(base.empty()) << name;
    EXPECT_EQ(base.find_first_of("/\\\x01\x1f"), std::string::npos) << name;
    // A name that stays in its folder is not enough, it must also be usable, so something is
    // really stored under each one.
    EXPECT_TRUE(DownloadToFile(*Session, Session->EndpointUrl(), path)) << name;
    EXPECT_TRUE(fs::exists(path)) << name;
  }
  EXPECT_EQ(LocalPathForServiceName(folder, "../../etc/passwd"), folder + "/passwd");
  // Walks subfolders as well, so a file or directory created one level down would be found.
  for (const auto& entry : fs::recursive_directory_iterator(Folder)) EXPECT_EQ(entry.path().parent_path(), Folder);
}

// ---- Uploads -------------------------------------------------------------------------------------

TEST_P(Requests, AttachmentTravelsAsATemporaryCopyOfTheChosenFile) {
  const fs::path chosen = Folder / "Quote 2024.xlsx";
  // Long enough not to fit a small buffer, with a different ending so that a cut-off upload fails
  // the comparison.
  const std::string content = std::string(30000, 'q') + "end";
  WriteFile(chosen, content);
  AllowUploadFile(chosen.string());  // as the file dialog does

  const TXMLNode attachment =
      LoadXML("<qn:attachment xmlns:qn=\"quarnel-node-2.2\" filename=\"" + chosen.string() +
              "\" updatedfile=\"true\" sendmode=\"none\"/>");
  // Starts with a value so that the check shows the reply is cleared, not just left alone.
  std::string reply = "stale";
  UploadAttachment(*Session, attachment, reply);
  EXPECT_EQ(reply, "") << "sendmode none";

  ASSERT_EQ(Service->RequestCount(), 1u);
  const TLocalServiceRequest seen = Service->LastRequest();
  EXPECT_EQ(seen.Path, LocalServiceUploadPath);
  EXPECT_EQ(seen.Method, "POST");
  EXPECT_NE(seen.UserAgent.find(" 42)"), std::string::npos) << seen.UserAgent;
  EXPECT_EQ(attachment.GetAttribute("filename"), "Quote 2024.xlsx");
  const std::string uploaded = attachment.GetAttribute("uploadedfilename");
  // The uploaded name is 36 generated characters plus the original extension: 36 + 5 for ".xlsx"
  // makes 41. The user's own file name stays in the filename attribute, without its folder.
  EXPECT_EQ(uploaded.size(), 36u + 5u) << uploaded;
  EXPECT_EQ(uploaded.substr(36), ".xlsx");
  EXPECT_EQ(seen.UploadFileName, uploaded) << "the multipart file name is the base name";
  EXPECT_EQ(ReadFile(seen.StoredFile), content);
  EXPECT_TRUE(fs::exists(chosen));
  EXPECT_EQ(FilesIn(GetTempFolder()), TempFilesBefore) << "the copy is gone";
  // The copy had to be permitted for its own upload. That permission must end with the copy, or
  // the list would keep paths that no longer exist.
  EXPECT_FALSE(IsUploadFileAllowed(GetTempFolder() + uploaded));
  ASSERT_EQ(Transmitting.size(), 1u);
  // The event carries the element in its final state, so the attributes are rewritten before the
  // handler is called.
  EXPECT_EQ(Transmitting[0], attachment.Xml());
  EXPECT_NE(Transmitted[0].find("qn:upload"), std::string::npos) << "the upload's answer";
  ExpectExchangeClosed();

  // The next request of the session is an ordinary form post again.
  Session->SendRequest("<qn:update xmlns:qn=\"quarnel-node-2.2\"/>");
  EXPECT_EQ(Service->LastRequest().ContentType.rfind("application/x-www-form-urlencoded", 0), 0u);
}

TEST_P(Requests, SendModesAfterTheFile) {
  const fs::path chosen = Folder / "terms.txt";
  WriteFile(chosen, "terms of supply");
  AllowUploadFile(chosen.string());
  // Only "send" passes on the attachment element itself. An empty mode and an unknown one both
  // fall back to an update request.
  struct TCase {
    const char* SendMode;
    const char* Root;
  } cases[] = {{"send", "attachment"}, {"", "update"}, {"other", "update"}};
  for (const TCase& c : cases) {
    Service->ClearRequests();
    const TXMLNode attachment = LoadXML("<qn:attachment xmlns:qn=\"quarnel-node-2.2\" filename=\"" + chosen.string() +
                                        "\" updatedfile=\"true\" sendmode=\"" + c.SendMode + "\"/>");
    std::string reply;
    UploadAttachment(*Session, attachment, reply);
    const std::vector<TLocalServiceRequest> seen = Service->Requests();
    // The file goes first and the follow-up second, because the follow-up names the uploaded file
    // by its generated name.
    ASSERT_EQ(seen.size(), 2u) << c.SendMode;
    EXPECT_EQ(seen[0].Path, LocalServiceUploadPath);
    EXPECT_EQ(seen[1].RootName, c.Root) << c.SendMode;
    EXPECT_NE(seen[1].RequestXml.find("uploadedfilename=\"" + attachment.GetAttribute("uploadedfilename") + "\""),
              std::string::npos)
        << seen[1].RequestXml;
    EXPECT_EQ(seen[1].RequestXml.find(Folder.string()), std::string::npos) << "no local folder reaches the service";
    // The expected element depends on the request: an update is answered with qn:update, an
    // attachment with qn:result.
    EXPECT_NE(reply.find(std::string("qn:") + (std::string(c.Root) == "update" ? "update" : "result")), std::string::npos)
        << reply;
  }
}

TEST_P(Requests, FileTheClientWroteIsKept) {
  const fs::path written = Folder / "edited document.docx";
  WriteFile(written, "edited");
  AllowUploadFile(written.string());  // the client wrote it
  const TXMLNode attachment =
      LoadXML("<qn:attachment xmlns:qn=\"quarnel-node-2.2\" filename=\"C:\\Users\\me\\original.docx\" tempfilename=\"" +
              written.string() + "\" updatedfile=\"true\" sendmode=\"none\"/>");
  std::string reply;
  UploadAttachment(*Session, attachment, reply);
  // A file the client wrote is sent directly under its own base name; no copy with a generated
  // name is made, and so nothing is deleted afterwards.
  EXPECT_EQ(Service->LastRequest().UploadFileName, "edited document.docx");
  EXPECT_EQ(attachment.GetAttribute("uploadedfilename"), "edited document.docx");
  EXPECT_EQ(attachment.GetAttribute("filename"), "original.docx");
  // The attribute holds a local path, so it is taken out of the element after use.
  EXPECT_FALSE(attachment.HasAttribute("tempfilename"));
  EXPECT_EQ(ReadFile(written), "edited") << "kept after the upload";
  EXPECT_TRUE(IsUploadFileAllowed(written.string()));
}

TEST_P(Requests, FilesNamedOnlyByTheServiceAreRefused) {
  const fs::path secret = Folder / "id_rsa";
  WriteFile(secret, "private key");
  const std::string refusal = "The file \"" + secret.string() +
                              "\" cannot be sent: it was neither chosen by you nor written by this program.";
  // The path can arrive in either of two attributes, filename or tempfilename, and the refusal has
  // to cover both.
  const std::string elements[] = {
      "<qn:attachment xmlns:qn=\"quarnel-node-2.2\" filename=\"" + secret.string() + "\" updatedfile=\"true\"/>",
      "<qn:attachment xmlns:qn=\"quarnel-node-2.2\" filename=\"x.txt\" tempfilename=\"" + secret.string() +
          "\" updatedfile=\"true\"/>",
  };
  for (const std::string& xml : elements) {
    const TXMLNode attachment = LoadXML(xml);
    std::string reply;
    try {
      UploadAttachment(*Session, attachment, reply);
      FAIL() << "not refused: " << xml;
    } catch (const EQuarnelUploadError& error) {
      EXPECT_EQ(error.Message(), refusal);
    }
    // Compared with a fresh parse of the same XML: the permission check comes before any attribute
    // is rewritten.
    EXPECT_EQ(attachment.Xml(), LoadXML(xml).Xml()) << "the element is untouched";
  }
  fs::create_symlink(secret, Folder / "link");
  AllowUploadFile((Folder / "other.txt").string());
  // Allowing a different file in the same folder does not help the link, because permission goes
  // by file and not by folder.
  EXPECT_FALSE(IsUploadFileAllowed((Folder / "link").string()));

  std::string reply;
  // The argument true asks for the file to be deleted after sending. The refusal has to come
  // before that step, as the next check confirms.
  EXPECT_THROW(UploadFile(*Session, secret.string(), true, TXMLNode(), reply), EQuarnelUploadError);
  EXPECT_EQ(ReadFile(secret), "private key") << "a refused file is not deleted";
  EXPECT_EQ(Service->RequestCount(), 0u);
  ExpectExchangeClosed();

  // Once the user chose it, the same file goes, whichever way a path leads to it.
  AllowUploadFile((Folder / "." / "id_rsa").string());
  EXPECT_TRUE(IsUploadFileAllowed((Folder / "link").string()));
  EXPECT_TRUE(IsUploadFileAllowed((Folder / "sub" / ".." / "id_rsa").string()));
  EXPECT_FALSE(IsUploadFileAllowed((Folder / "id_rsa2").string()));
  UploadFile(*Session, secret.string(), false, TXMLNode(), reply);
  EXPECT_EQ(Service->LastRequest().UploadFileName, "id_rsa");
}

TEST_P(Requests, NoFileWithoutUpdatedFile) {
  // With updatedfile false no file is read, so the path in filename need not exist here and needs
  // no permission.
  const TXMLNode attachment = LoadXML(
      "<qn:attachment xmlns:qn=\"quarnel-node-2.2\" filename=\"/srv/service/side/name.pdf\" updatedfile=\"false\" "
      "sendmode=\"send\"/>");
  std::string reply;
  UploadAttachment(*Session, attachment, reply);
  ASSERT_EQ(Service->RequestCount(), 1u) << "only the sendmode step";
  EXPECT_EQ(Service->LastRequest().RootName, "attachment");
  EXPECT_EQ(attachment.GetAttribute("filename"), "name.pdf");
  // A generated name is assigned even though nothing was uploaded: 36 characters followed by the
  // extension of the original.
  EXPECT_EQ(attachment.GetAttribute("uploadedfilename").substr(36), ".pdf");
  EXPECT_EQ(FilesIn(GetTempFolder()), TempFilesBefore) << "no temporary copy left behind";
}

TEST_P(Requests, FailedUploadsCleanUp) {
  const fs::path chosen = Folder / "big.bin";
  WriteFile(chosen, std::string(5000, 'b'));
  AllowUploadFile(chosen.string());
  const TXMLNode attachment = LoadXML("<qn:attachment xmlns:qn=\"quarnel-node-2.2\" filename=\"" + chosen.string() +
                                      "\" updatedfile=\"true\"/>");
  // Hits the first request, which is the upload itself. The follow-up must then not be sent, since
  // it would name a file the service never received.
  Service->PushFault(TLocalServiceFault::lsfStatus500);
  std::string reply;
  const std::string message = ErrorOf([&] { UploadAttachment(*Session, attachment, reply); });
  EXPECT_EQ(message.rfind("HTTP Transport Error: ", 0), 0u) << message;
  EXPECT_EQ(Service->RequestCount(), 1u) << "no sendmode step after a failed upload";
  EXPECT_EQ(FilesIn(GetTempFolder()), TempFilesBefore) << "the copy is deleted on failure too";
  EXPECT_FALSE(Session->Transport().Multipart());
  ExpectExchangeClosed();

  // A chosen file that has gone: the platform's file error, nothing sent.
  Service->ClearRequests();
  const fs::path gone = Folder / "gone.txt";
  // A path can be allowed before the file exists or after it has gone. The error below is
  // therefore the one from opening the file and not the refusal.
  AllowUploadFile(gone.string());
  const std::string missing = ErrorOf([&] { UploadFile(*Session, gone.string(), false, TXMLNode(), reply); });
  EXPECT_EQ(missing.rfind("Cannot open file \"" + gone.string() + "\"", 0), 0u) << missing;
  const TXMLNode goneAttachment = LoadXML("<qn:attachment xmlns:qn=\"quarnel-node-2.2\" filename=\"" + gone.string() +
                                          "\" updatedfile=\"true\"/>");
  // The attachment path copies the file before it is sent, so the same error comes from an earlier
  // step. It must leave no copy behind either.
  EXPECT_EQ(ErrorOf([&] { UploadAttachment(*Session, goneAttachment, reply); }).rfind("Cannot open file", 0), 0u);
  EXPECT_EQ(Service->RequestCount(), 0u);
  EXPECT_EQ(FilesIn(GetTempFolder()), TempFilesBefore);
  ExpectExchangeClosed();
}

TEST_P(Requests, ATransmitHandlerThatRaisesLeavesNoFileAndNoMultipartMode) {
  const fs::path chosen = Folder / "sheet.txt";
  WriteFile(chosen, "content");
  const fs::path target = Folder / "answer.xml";
  // The handler raises once before the data is sent and once after the answer has arrived, because
  // different things have to be cleaned up at these points.
  for (const bool whenSending : {true, false}) {
    const auto raise = [](void*, const std::string&) { throw EQuarnelError("handler failed"); };
    const auto quiet = [](void*, const std::string&) {};
    // The two lambdas have different types, so both are converted to the event type to give the
    // conditional expression one common type.
    Session->SetOnTransmittingData(whenSending ? TQuarnelServerTransmitEvent(raise) : TQuarnelServerTransmitEvent(quiet));
    Session->SetOnTransmittedData(whenSending ? TQuarnelServerTransmitEvent(quiet) : TQuarnelServerTransmitEvent(raise));

    EXPECT_EQ(ErrorOf([&] { DownloadToFile(*Session, Session->EndpointUrl(), target.string()); }), "handler failed");
    std::vector<std::string> files = FilesIn(Folder);
    std::sort(files.begin(), files.end());
    // If the first handler raises, nothing has been downloaded and no file may appear. If the
    // second one raises, the download is already complete, so answer.xml stays in place.
    const std::vector<std::string> expected =
        whenSending ? std::vector<std::string>{"sheet.txt"} : std::vector<std::string>{"answer.xml", "sheet.txt"};
    EXPECT_EQ(files, expected) << "no part file left (sending: " << whenSending << ")";
    // Removes the finished download of this round. In a round that produced none the call does
    // nothing, since a missing file is no error for fs::remove.
    fs::remove(target);

    AllowUploadFile(chosen.string());
    std::string reply;
    const TXMLNode attachment = LoadXML("<qn:attachment xmlns:qn=\"quarnel-node-2.2\" filename=\"" +
                                        chosen.string() + "\" updatedfile=\"true\" sendmode=\"none\"/>");
    EXPECT_EQ(ErrorOf([&] { UploadAttachment(*Session, attachment, reply); }), "handler failed");
    EXPECT_FALSE(Session->Transport().Multipart()) << "sending: " << whenSending;
    EXPECT_EQ(FilesIn(GetTempFolder()), TempFilesBefore) << "the copy is removed (sending: " << whenSending << ")";
    ExpectExchangeClosed();
  }
}

TEST(UploadNames, TemporaryNameAndAddress) {
  const std::string name = MakeTempUploadFileName("/home/me/My Report.final.PDF");
  EXPECT_EQ(name.rfind(GetTempFolder(), 0), 0u);
  // The name is the temporary folder, 36 generated characters and the extension. Only the part
  // after the last dot counts, so ".final" is dropped and ".PDF" keeps its capitals, 4 characters.
  EXPECT_EQ(name.size(), GetTempFolder().size() + 36 + 4);
  EXPECT_EQ(name.substr(name.size() - 4), ".PDF");
  EXPECT_NE(MakeTempUploadFileName("a.txt"), MakeTempUploadFileName("a.txt"));
  // The backslash counts as a separator on this platform too. Otherwise the dot in "dir.d" would
  // make ".d\\noext" the extension and the name would be longer.
  EXPECT_EQ(MakeTempUploadFileName("C:\\dir.d\\noext").size(), GetTempFolder().size() + 36);
  EXPECT_EQ(ExtractFileExt(MakeTempUploadFileName("x.t/..\x01")), "") << "an extension is a plain one";

  TQuarnelServer session;
  // The port is part of the server name and must survive in both addresses; the encryption kind
  // changes only the scheme.
  session.SetServer("host.example:8443");
  session.SetEncryptionKind(QuarnelEncryptionSSL);
  EXPECT_EQ(UploadUrl(session), "https://host.example:8443/quarnelisapi/attachments/upload.asp");
  session.SetEncryptionKind(QuarnelEncryptionNative);
  EXPECT_EQ(UploadUrl(session), "http://host.example:8443/quarnelisapi/attachments/upload.asp");
}

// Runs each parameterised test twice, once for each kind, with KindName giving the suffix. The
// plain tests PackedText and UploadNames run once, as they do not depend on the connection.
INSTANTIATE_TEST_SUITE_P(Encryption, Requests, ::testing::Values(QuarnelEncryptionSSL, QuarnelEncryptionNative),
                         KindName);

}  // namespace
