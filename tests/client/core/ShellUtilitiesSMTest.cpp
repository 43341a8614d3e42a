// The supplier-management routines without windows: ISO dates in local time, attribute helpers,
// column fitting, temporary copies, the developer text file, and the cache of the signed-in
// company.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "QuarnelServerTestSupport.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitSMUtilities.h"
#include "platform/os/Folders.h"

namespace fs = std::filesystem;
using namespace quarnel_server_test;

namespace {

// Gives the message of the std::exception that the call throws, or an empty text if it throws
// nothing. Comparing the result with a message therefore also fails when no error was raised;
// anything thrown that is not a std::exception passes through.
template <class F>
std::string Failure(F&& call) {
  try {
    call();
  } catch (const std::exception& error) {
    return error.what();
  }
  return {};
}

// Binary mode keeps CR LF as it stands in the file, which the comparison of the text dump relies
// on.
std::string ReadSavedFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SMUtilities, IsoTextsAreUtcAndValuesLocal) {
  // Berlin is one hour ahead of UTC in January and two in July, so 12:00 becomes 13:00 and 14:00.
  // The offset must be that of the converted date, not of today.
  SetLocalTimeZone("Europe/Berlin");
  EXPECT_DOUBLE_EQ(ISOUTCToLocalDateTime("2024-01-15T12:00:00"), EncodeDateTime(2024, 1, 15, 13, 0, 0, 0));
  EXPECT_DOUBLE_EQ(ISOUTCToLocalDateTime("2024-07-15T12:00:00"), EncodeDateTime(2024, 7, 15, 14, 0, 0, 0));
  EXPECT_EQ(LocalDateTimeToISOUTC(EncodeDateTime(2024, 7, 15, 14, 0, 0, 0)), "2024-07-15T12:00:00");
  EXPECT_EQ(Failure([] { ISOUTCToLocalDateTime(""); }), "No ISO date time was specified.");
  SetLocalTimeZone("");
}

TEST(SMUtilities, AttributeHelpers) {
  const TXMLNode element = LoadXML("<e name=\"Old\" a=\"1\" b=\"2\" c=\"3\"/>");
  SetXmlModifiedFlag(element);
  EXPECT_EQ(element.GetAttribute("modified"), "true");
  // Clearing the flag removes the attribute; it does not write "false".
  SetXmlModified(element, false);
  EXPECT_FALSE(element.HasAttribute("modified"));
  SetXmlModified(element, true);
  EXPECT_EQ(element.GetAttribute("modified"), "true");

  // The current value is copied to old_name, so this has to come before the attribute is changed.
  KeepOldAttributeValue(element, "name");
  element.SetAttribute("name", "New");
  KeepOldAttributeValue(element, "a");
  EXPECT_EQ(element.GetAttribute("old_name"), "Old");
  EXPECT_EQ(element.GetAttribute("old_a"), "1");
  KeepOldAttributeValue(element, "name");
  EXPECT_EQ(element.GetAttribute("old_name"), "New") << "a later call replaces the kept value";

  // Names are separated by semicolons. Blanks around a name are ignored, and so are empty parts
  // and names the element does not have.
  RemoveXmlAttributes(element, " a ; ;c;missing;");
  EXPECT_FALSE(element.HasAttribute("a"));
  EXPECT_FALSE(element.HasAttribute("c"));
  EXPECT_EQ(element.GetAttribute("b"), "2");
}

TEST(SMUtilities, ColumnsShareTheWidthInProportion) {
  struct TCase {
    std::vector<int> Widths;
    int Available;
    std::vector<int> Expected;
  };
  // The results add up to the available width. For 100, 200, 100 in 333 the shares are 83.25,
  // 166.5 and 83.25, which become 83, 167 and 83. For 1 and 1000 in 200 the first share would be
  // 0.2; it is raised to 8 and the other column gives up the difference.
  const TCase cases[] = {
      {{100, 100}, 300, {150, 150}},
      {{50, 150}, 400, {100, 300}},
      {{100, 200, 100}, 333, {83, 167, 83}},
      {{1, 1000}, 200, {8, 192}},   // at least 8 pixels
      {{0, 0, 0}, 300, {100, 100, 100}},  // no widths to go by: equal shares
      {{40}, 250, {250}},
      {{}, 100, {}},
  };
  for (const TCase& c : cases) EXPECT_EQ(FitColumnWidths(c.Widths, c.Available), c.Expected);
}

class SMFilesTest : public ::testing::Test {
protected:
  void SetUp() override {
    FFolder = fs::temp_directory_path() / ("sm-files-" + std::to_string(::getpid()));
    fs::remove_all(FFolder);
    fs::create_directories(FFolder);
    // Stands in for the desktop: addresses are recorded, not opened. The function holds this
    // fixture's pointer, so TearDown has to take it out before the fixture goes.
    SetShellOpenLauncher([this](const std::string& address, std::string&) {
      Opened.push_back(address);
      return true;
    });
  }
  void TearDown() override {
    SetShellOpenLauncher({});
    ForgetClientWrittenFiles();
    fs::remove_all(FFolder);
  }
  std::string Path(const std::string& name) const { return (FFolder / name).string(); }

  fs::path FFolder;
  std::vector<std::string> Opened;
};

TEST_F(SMFilesTest, TemporaryCopiesHaveGuidNamesAndGoWithTheirRegister) {
  std::ofstream(Path("contract.pdf")) << "pdf";
  std::string copy;
  {
    // The inner block ends the register's life while the test goes on, so that the deletion in its
    // destructor can be checked afterwards.
    TTempFileRegister files(Path("temp"));
    fs::create_directories(Path("temp"));
    copy = CopyToTempFolder(files, Path("contract.pdf"));
    EXPECT_EQ(fs::path(copy).parent_path(), fs::path(Path("temp")));
    const std::string name = fs::path(copy).filename().string();
    // A GUID without braces has 36 characters, and the extension of the source adds 4.
    EXPECT_EQ(name.size(), 36u + 4u);
    EXPECT_EQ(name.substr(36), ".pdf");
    EXPECT_EQ(ReadSavedFile(copy), "pdf");
    EXPECT_EQ(files.Files(), std::vector<std::string>{copy});
    EXPECT_TRUE(IsClientWrittenFile(copy));

    EXPECT_EQ(Failure([&] { CopyToTempFolder(files, Path("missing.doc")); }),
              "The file " + Path("missing.doc") +
                  " could not be copied to a temporary location.  If the file is open in another application, please "
                  "close it.  If the file is not open, make sure you have the necessary disk space.");
    // The copy that failed must not be entered in the register, which still holds just the first
    // one.
    EXPECT_EQ(files.Files().size(), 1u);
  }
  EXPECT_FALSE(fs::exists(copy)) << "the register deletes its files";

  TTempFileRegister inTemp;
  EXPECT_EQ(inTemp.Folder(), GetTempFolder());
}

TEST_F(SMFilesTest, DeveloperTextFilesGoToThePrivateFolderUnderASafeName) {
  // The folder steps and the control character are dropped from the name, so the file ends up
  // directly in the temporary folder.
  const std::string path = DumpXmlToTextFile("../../evil\x01name", "<a><b>x</b></a>");
  EXPECT_EQ(fs::path(path).parent_path().string() + "/", GetTempFolder());
  EXPECT_EQ(fs::path(path).filename().string(), "evilname.txt");
  EXPECT_EQ(ReadSavedFile(path), IndentXMLText("<a><b>x</b></a>") + "\r\n");
  EXPECT_EQ(Opened, std::vector<std::string>{fs::weakly_canonical(path).string()});

  const std::string second = DumpXmlToTextFile("../../evil\x01name", "<a/>");
  EXPECT_NE(second, path) << "an earlier file is never overwritten";
  // These two lie outside the fixture's folder, so TearDown would not remove them.
  fs::remove(path);
  fs::remove(second);
}

// The global session over a scripted transport for the company cache.
class SupplierManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetPacketKey(TestPacketKey);
    FSaved = std::move(GQuarnelServer);
    GQuarnelServer = std::make_unique<TQuarnelServer>("supplier-manager");
    GQuarnelServer->SetTransportKind(0);
    auto transport = std::make_unique<TFakeTransport>();
    // The plain pointer is taken before ownership moves to the session; it stays valid as long as
    // that session keeps the transport.
    Fake = transport.get();
    GQuarnelServer->SetTransport(std::move(transport));
    GQuarnelServer->SetServer("h1.example");
    GQuarnelServer->SetUserName("tester");
    GQuarnelServer->SetPassword(EncryptString("secret"));
    GQuarnelServer->SetEncryptionKind(QuarnelEncryptionSSL);
    GQuarnelServer->SetUserId("42");
    GQuarnelServer->SetCompanyId("3");
    GQuarnelServer->SetSubdomain("acme");
  }
  void TearDown() override { GQuarnelServer = std::move(FSaved); }

  // Queues the two answers in the order the manager asks for them: the company first, then the
  // subdomain. The company answer names "fromcompany" as its subdomain, so a test can tell whether
  // a request used that name or the session's own.
  void AnswerCompanyAndSubdomain(const std::string& companyId, const std::string& subdomainName, int subdomainId) {
    Fake->Answers.push_back(Answer(WireAnswer(
        Head(), "<qn:companyinfo xmlns:qn=\"quarnel-node-2.2\" companyid=\"" + companyId +
                    "\" name=\"Acme Ltd\" subdomain=\"fromcompany\"/>",
        false)));
    Fake->Answers.push_back(Answer(WireAnswer(Head(),
                                              "<qn:subdomain xmlns:qn=\"quarnel-node-2.2\" name=\"" + subdomainName +
                                                  "\" subdomainid=\"" + std::to_string(subdomainId) + "\"/>",
                                              false)));
  }
  TXMLNode Request(size_t call) const { return CallEnvelope(Fake->Calls.at(call), false).FirstChild(); }

  TFakeTransport* Fake = nullptr;

private:
  std::unique_ptr<TQuarnelServer> FSaved;
};

TEST_F(SupplierManagerTest, AsksAgainOnlyAfterTheSessionMovedToAnotherSubdomain) {
  TSupplierManager manager;
  AnswerCompanyAndSubdomain("3", "Acme Buyers", 17);
  EXPECT_EQ(manager.GetSubdomainName(), "Acme Buyers");
  EXPECT_EQ(manager.GetSubdomainID(), 17);
  EXPECT_EQ(manager.GetSubdomainIDText(), "17");
  EXPECT_EQ(manager.CompanyID(), 3);
  EXPECT_EQ(manager.CompanyName(), "Acme Ltd");
  // Five getters were called, but they share one pair of requests.
  ASSERT_EQ(Fake->Calls.size(), 2u);
  EXPECT_EQ(Request(0).NodeName(), "qn:companyinfo");
  EXPECT_EQ(Request(1).NodeName(), "qn:subdomain");
  EXPECT_EQ(Request(1).GetAttribute("name"), "acme");
  EXPECT_EQ(Request(1).GetAttribute("received"), "false");

  manager.Refresh();
  EXPECT_EQ(Fake->Calls.size(), 2u);

  // A change of the session's subdomain makes the cached data outdated. Company and subdomain are
  // both asked for again, so the second subdomain request is call number 3.
  GQuarnelServer->SetSubdomain("");
  AnswerCompanyAndSubdomain("3", "From Company", 18);
  EXPECT_EQ(manager.GetSubdomainID(), 18);
  ASSERT_EQ(Fake->Calls.size(), 4u);
  EXPECT_EQ(Request(3).GetAttribute("name"), "fromcompany") << "the company's own subdomain when the session has none";
}

TEST_F(SupplierManagerTest, NothingWithoutACompanyAndNoSubdomainForAnotherCompany) {
  TSupplierManager manager;
  // Without a company id there is nothing to ask for: no call goes out and the id reads -666, the
  // same value as after a failed look-up.
  GQuarnelServer->SetCompanyId("");
  EXPECT_EQ(manager.GetSubdomainID(), -666);
  EXPECT_TRUE(Fake->Calls.empty());

  GQuarnelServer->SetCompanyId("3");
  // The session belongs to company 3 but the answer speaks of 4, so the look-up stops there and
  // the queued subdomain answer is never fetched.
  AnswerCompanyAndSubdomain("4", "Other", 1);
  EXPECT_EQ(manager.GetSubdomainID(), -666);
  EXPECT_EQ(Fake->Calls.size(), 1u) << "an answer for another company asks nothing further";
  EXPECT_EQ(manager.CachedSubdomain(), "acme");

  InitializeSupplierManager();
  ASSERT_NE(GSupplierManager, nullptr);
  FinalizeSupplierManager();
  EXPECT_EQ(GSupplierManager, nullptr);
}

}  // namespace
