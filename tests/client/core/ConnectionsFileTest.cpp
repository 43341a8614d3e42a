// The connections file: what a connection keeps when written, the order and layout of the file,
// its storage, and the values read from connection records.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdint>

#include <filesystem>

#include "ConnectionTestSupport.h"
#include "client/core/UnitQuarnelConnections.h"

namespace {

using connection_test::ReadRaw;
using connection_test::TConnectionWorld;

// Puts the given elements under one qn:connections root that binds the qn prefix, so the fragments
// in the tests can use qn: names without declaring the namespace themselves.
TXMLNode TreeRoot(const std::string& connections) {
  return LoadDataXml("<qn:connections xmlns:qn=\"quarnel-node-2.2\">" + connections + "</qn:connections>");
}

// Attributes is pasted unchanged into the start tag of a connection, so it must be well-formed
// attribute text. Kept tells whether the written copy should still carry the password.
struct TPasswordCase {
  const char* Attributes;
  bool Kept;
};

class ConnectionsFilePassword : public ::testing::TestWithParam<TPasswordCase> {};

TEST_P(ConnectionsFilePassword, KeptOnlyWhenSavedAndAllowed) {
  const TPasswordCase c = GetParam();
  // The password is present in every case, so the outcome depends on the two flags alone.
  const TXMLNode root = BuildConnectionsDocument(
      TreeRoot(std::string("<qn:connection name=\"A\" password=\"ENC\" ") + c.Attributes + "/>"), nullptr);
  const std::vector<TXMLNode> written = ConnectionElements(root);
  // Stops the test here on a wrong count, since the next line indexes the first element.
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].HasAttribute("password"), c.Kept) << c.Attributes;
}

// Both flags must be exactly "1". A missing flag counts as off, and "true" is not taken for "1".
INSTANTIATE_TEST_SUITE_P(Cases, ConnectionsFilePassword,
                         ::testing::Values(TPasswordCase{"savepassword=\"1\" cansavepasswords=\"1\"", true},
                                           TPasswordCase{"savepassword=\"1\" cansavepasswords=\"0\"", false},
                                           TPasswordCase{"savepassword=\"1\"", false},
                                           TPasswordCase{"savepassword=\"0\" cansavepasswords=\"1\"", false},
                                           TPasswordCase{"cansavepasswords=\"1\"", false},
                                           TPasswordCase{"savepassword=\"true\" cansavepasswords=\"1\"", false}));

TEST(ConnectionsFile, CopiesAreShallowWithoutSessionAttributesAndInTreeOrder) {
  // B stands before A so that sorting by name would show, and qn:other between them must be
  // skipped. B's two children are there to prove that a copy takes attributes only.
  const TXMLNode tree = TreeRoot(
      "<qn:connection name=\"B\" server=\"b.example\" redirectedserver=\"r.example\" companyid=\"7\" userid=\"8\" "
      "usertype=\"1\" permissionusertypeid=\"2\" permissionroleid=\"3\" rootuserid=\"9\" subdomainid=\"4\" "
      "treenodeid=\"G\" received=\"true\" cansavepasswords=\"1\" maxbrowserversion=\"9.1\">"
      "<qn:passwordtimeoutrequest forcepasswordtimeoutseconds=\"60\"/><qn:currentevents/></qn:connection>"
      "<qn:other name=\"not a connection\"/>"
      "<qn:connection name=\"A\" server=\"a.example\"/>");
  const TXMLNode root = BuildConnectionsDocument(tree, nullptr);
  const std::vector<TXMLNode> written = ConnectionElements(root);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0].GetAttribute("name"), "B");
  EXPECT_EQ(written[1].GetAttribute("name"), "A");
  EXPECT_FALSE(written[0].HasChildNodes());
  for (const char* gone : {"redirectedserver", "companyid", "userid", "usertype", "permissionusertypeid",
                           "permissionroleid"})
    EXPECT_FALSE(written[0].HasAttribute(gone)) << gone;
  // These stay although some look like the dropped ones: userid goes but rootuserid is kept, and
  // subdomainid stays too.
  for (const char* kept : {"server", "rootuserid", "subdomainid", "treenodeid", "received", "cansavepasswords",
                           "maxbrowserversion"})
    EXPECT_TRUE(written[0].HasAttribute(kept)) << kept;
  // The tree's own elements are not touched.
  const TXMLNode original = FindConnectionByName(tree, "B");
  // Had attributes or children been removed in place instead of from a copy, the tree would have
  // lost them by now.
  EXPECT_EQ(original.GetAttribute("userid"), "8");
  EXPECT_TRUE(original.HasChildNodes());
  // Children of qn:settings in the file's order: connections, options, layout.
  TQuarnelBrowserUserSettings options;
  options.SetSounds(1);
  options.SetDefaultLanguage("de");
  // The callback receives the qn:settings element and appends its own child, which must land after
  // the connections and the options.
  const TXMLNode full = BuildConnectionsDocument(tree, &options, [](const TXMLNode& settings) {
    AppendElement(settings, "qn:formtarvixbrowser").SetAttribute("treevisible", "1");
  });
  std::vector<std::string> names;
  // Walking the siblings checks the order and also fails on an additional child.
  for (TXMLNode child = full.FirstChild(); child; child = child.NextSibling()) names.push_back(child.NodeName());
  EXPECT_EQ(names, (std::vector<std::string>{"qn:connections", "qn:options", "qn:formtarvixbrowser"}));
  EXPECT_EQ(GetAttribute(SelectNode(full, "qn:options"), "defaultlanguage"), "de");
  EXPECT_EQ(GetAttribute(SelectNode(full, "qn:options"), "sounds"), "1");
}

TEST(ConnectionsFile, NamesAreComparedAsTextNeverAsXPath) {
  // The first name carries quotes and an always-true XPath condition as plain text; a search for
  // Local must still come back empty.
  const TXMLNode tree = TreeRoot(
      "<qn:connection name=\"x&quot; or &quot;1&quot;=&quot;1\"/><qn:connection name=\"Quoted &quot;one&quot;\"/>"
      "<qn:connection name=\"quoted &quot;one&quot;\"/>");
  EXPECT_FALSE(FindConnectionByName(tree, "Local"));
  EXPECT_EQ(FindConnectionByName(tree, "Quoted \"one\"").GetAttribute("name"), "Quoted \"one\"");
  // The last two names differ only in the case of their first letter. A search that ignored case
  // would stop at index 1 instead of 2.
  EXPECT_EQ(FindConnectionByName(tree, "quoted \"one\""), ConnectionElements(tree)[2]);
  // The search also accepts a qn:settings root, where the connections lie one level deeper and are
  // not the first child.
  const TXMLNode settings = LoadDataXml(
      "<qn:settings xmlns:qn=\"quarnel-node-2.2\"><qn:options/><qn:connections><qn:connection name=\"S\"/>"
      "</qn:connections></qn:settings>");
  EXPECT_TRUE(FindConnectionByName(settings, "S"));
}

// One record's attributes and the values expected from them. Transport 0 is XMLHTTP, 1 Legacy and
// 2 Advanced IE; Encryption 0 is SSL and 1 Native.
struct TRecordCase {
  const char* Attributes;
  int Transport;
  int Encryption;
  int ProxyPort;
  bool ProxySafe;
  const char* Location;
};

TEST(ConnectionsFile, RecordValues) {
  // The empty row gives the defaults. Names are case-sensitive: "xmlhttp" falls back to 2,
  // "native" to 0, and "False" leaves the proxy safe. Port " 3128" is read as 3128, but "80x"
  // gives 0. A subdomain is joined with a slash, so "h:81" and "acme" give "h:81/acme", and
  // without a server "/only" remains.
  const TRecordCase cases[] = {
      {"", 2, 0, 0, true, ""},
      {"transport=\"XMLHTTP\" encryption=\"Native\" proxyport=\"8080\" proxysafe=\"false\" server=\"h\"", 0, 1, 8080,
       false, "h"},
      {"transport=\"xmlhttp\" encryption=\"native\" proxyport=\"80x\" proxysafe=\"False\" server=\"h:81\" "
       "subdomain=\"acme\"",
       2, 0, 0, true, "h:81/acme"},
      {"transport=\"Legacy\" encryption=\"SSL\" proxyport=\" 3128\" proxysafe=\"true\"", 1, 0, 3128, true, ""},
      {"transport=\"Advanced IE\" encryption=\"\" proxysafe=\"\" subdomain=\"only\"", 2, 0, 0, true, "/only"},
  };
  for (const TRecordCase& c : cases) {
    const TXMLNode connection =
        LoadDataXml(std::string("<qn:connection xmlns:qn=\"quarnel-node-2.2\" ") + c.Attributes + "/>");
    EXPECT_EQ(ConnectionTransportKind(connection), c.Transport) << c.Attributes;
    EXPECT_EQ(ConnectionEncryptionKind(connection), c.Encryption) << c.Attributes;
    EXPECT_EQ(ConnectionProxyPort(connection), c.ProxyPort) << c.Attributes;
    EXPECT_EQ(ConnectionProxySafe(connection), c.ProxySafe) << c.Attributes;
    EXPECT_EQ(ConnectionServerLocation(connection), c.Location) << c.Attributes;
  }
  EXPECT_EQ(TransportNameOfKind(0), "XMLHTTP");
  EXPECT_EQ(TransportNameOfKind(1), "Legacy");
  // Numbers outside the known kinds get the fallback name: 7 gives Advanced IE, and 3 below gives
  // SSL.
  EXPECT_EQ(TransportNameOfKind(7), "Advanced IE");
  EXPECT_EQ(EncryptionNameOfKind(1), "Native");
  EXPECT_EQ(EncryptionNameOfKind(3), "SSL");
}

class ConnectionsFileStorage : public TConnectionWorld {};

TEST_F(ConnectionsFileStorage, WrittenPrivateAndEncipheredIntoANewFolder) {
  const TXMLNode tree = TreeRoot(
      "<qn:connection name=\"A\" server=\"a.example\" password=\"ENC\" savepassword=\"1\" cansavepasswords=\"1\" "
      "received=\"false\"/>");
  // The fixture creates only the program folders, so this save has to make user/data itself.
  SaveConnectionsFile(tree, GConnectionsFile, nullptr);
  EXPECT_EQ(connection_test::ReadRaw(GConnectionsFile).find("a.example"), std::string::npos)
      << "the file is enciphered";
  struct stat st {};
  ASSERT_EQ(::stat(GConnectionsFile.c_str(), &st), 0);
  // The mask strips the file type bits and leaves the permissions: read and write for the owner
  // alone, plus search on the folder below.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((Root + "user/data").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  const TXMLNode reread = LoadDataFile(GConnectionsFile);
  const TXMLNode connection = FindConnectionByName(reread, "A");
  ASSERT_TRUE(connection);
  EXPECT_EQ(connection.GetAttribute("password"), "ENC");
  EXPECT_EQ(connection.GetAttribute("received"), "false");
  // The options element is written even though no settings were passed.
  EXPECT_TRUE(SelectNode(reread, "qn:options"));
}

TEST_F(ConnectionsFileStorage, DeveloperSwitchWritesPlainXml) {
  // The fixture's saved globals put this switch back after the test.
  GDebugXml = true;
  SaveConnectionsFile(TreeRoot("<qn:connection name=\"Dev\" server=\"dev.example\"/>"), Root + "user/data/plain.ini",
                      nullptr);
  const std::string text = ReadRaw(Root + "user/data/plain.ini");
  EXPECT_NE(text.find("name=\"Dev\""), std::string::npos) << text;
  // Parsing the raw text directly shows that no deciphering step is needed.
  EXPECT_TRUE(FindConnectionByName(LoadDataXml(text), "Dev"));
}

TEST_F(ConnectionsFileStorage, AFailedWriteRaisesTheFileError) {
  // A file where the folder should be: neither the folder nor the file can be made, even by root.
  std::filesystem::create_directories(Root + "user");
  // The temporary stream closes at the end of this statement, so the blocking file exists before
  // the save starts.
  std::ofstream(Root + "user/blocked") << "not a folder";
  EXPECT_THROW(SaveConnectionsFile(TreeRoot("<qn:connection name=\"New\"/>"), Root + "user/blocked/data/connections.ini",
                                   nullptr),
               EInOutError);
}

// Each save keeps the file it replaces as connections.ini.bak; a save that breaks off while the
// new file is written (here: the file size limit, which holds even for root) leaves the old file
// whole, and no temporary file behind.
TEST_F(ConnectionsFileStorage, ASaveKeepsThePreviousCopyAndOneThatFailsMidwayLeavesTheOldFile) {
  const std::string backup = ConnectionsBackupFileName(GConnectionsFile);
  EXPECT_EQ(backup, GConnectionsFile + ".bak");
  SaveConnectionsFile(TreeRoot("<qn:connection name=\"A\" server=\"a.example\"/>"), GConnectionsFile, nullptr);
  const std::string first = ReadRaw(GConnectionsFile);
  EXPECT_FALSE(std::filesystem::exists(backup)) << "nothing to keep before the first save";
  SaveConnectionsFile(TreeRoot("<qn:connection name=\"B\" server=\"b.example\" username=\"bee\"/>"), GConnectionsFile,
                      nullptr);
  const std::string second = ReadRaw(GConnectionsFile);
  // If both saves gave equal bytes, the backup comparison below could not tell which one was kept.
  ASSERT_NE(second, first);
  EXPECT_EQ(ReadRaw(backup), first);
  struct stat st {};
  ASSERT_EQ(::stat(backup.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(FindConnectionByName(LoadDataFile(backup), "A"));

  // Many connections whose names do not compress: far beyond the limit set below.
  std::string many;
  // A fixed start value makes the names the same on every run. Unsigned arithmetic wraps at 32
  // bits, and bits 16 to 19 pick the digit: the first step gives 3554416254, hence "c".
  std::uint32_t noise = 12345;
  // Each name holds 24 hex digits of 4 bits, or 12 bytes of noise. 3000 names make about 36000
  // bytes even when packed tightly, well over the 16384 allowed.
  for (int i = 0; i < 3000; ++i) {
    std::string name;
    for (int k = 0; k < 24; ++k) {
      noise = noise * 1103515245u + 12345u;
      name += "0123456789abcdef"[(noise >> 16) & 15];
    }
    many += "<qn:connection name=\"" + name + "\" server=\"" + name + ".example\"/>";
  }
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
  // ignored, the write fails with an error instead.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again without privileges.
  limited.rlim_cur = 16 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  bool raised = false;
  try {
    SaveConnectionsFile(TreeRoot(many), GConnectionsFile, nullptr);
  } catch (const EInOutError&) {
    // The outcome is only noted here, so the limit and the handler are back before the checks run.
    raised = true;
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // Restored after the limit, so no write meets the low limit with the default action in force.
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_TRUE(raised);
  EXPECT_EQ(ReadRaw(GConnectionsFile), second);
  EXPECT_TRUE(FindConnectionByName(LoadDataFile(GConnectionsFile), "B"));
  // A leftover temporary file under any other name in the folder fails here.
  for (const auto& entry : std::filesystem::directory_iterator(Root + "user/data")) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "connections.ini" || name == "connections.ini.bak") << name;
  }
}

}  // namespace
