// The module commands' own steps: the audit-log object of a node, identifiers a page hands over,
// the node a password reset names, the node-XML file and a file sent as an update to the stand-in.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/shell/UnitModuleCommands.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "platform/rtl/Exceptions.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/shell/NavigationTestSupport.h"

namespace {

// Tests the helpers behind the module commands separately, from finding the audit-log object of an
// element to sending a file to the server. The lookups run over tables of inputs, including ones
// that must yield nothing. The password-reset cases need a navigation tree built from a settings
// document through a fake host, and the sending test needs a signed-in world whose recorded
// requests show what went out. This namespace declaration is spliced into the test XML and also
// registered for selecting by the qn prefix.
const std::string Qn = "xmlns:qn=\"quarnel-node-2.2\"";

TEST(ModuleCommands, AuditLogObjectByElement) {
  struct TCase {
    const char* Xml;
    std::optional<int> Type;
    std::optional<int> Id;
    const char* ExternalId;
  } cases[] = {
      {"<qn:event internaleventid=\"101\" eventid=\"T-7\" name=\"Steel\"/>", 1, 101, "T-7"},
      {"<qn:questionnaire eventquestionnaireid=\"4\" name=\"Safety\"/>", 2, 4, "Safety"},
      {"<qn:bid bidid=\"55\" name=\"x\"/>", 3, 55, "55"},
      {"<qn:document eventdocumentid=\"8\" name=\"Terms\"/>", 4, 8, "Terms"},
      {"<qn:attachment attachmentid=\"9\" name=\"a.pdf\"/>", 5, 9, "a.pdf"},
      {"<qn:company companyid=\"3\" name=\"Acme\"/>", 6, 3, "Acme"},
      {"<qn:user userid=\"42\" username=\"tester\" name=\"T\"/>", 7, 42, "tester"},
      {"<qn:contract contractid=\"12\" name=\"Supply\"/>", 8, 12, "Supply"},
      {"<qn:permissionrole permissionroleid=\"2\" name=\"Buyer\"/>", 9, 2, "Buyer"},
      // No name: the external id stays unset; an id that is no number is not taken.
      {"<qn:company companyid=\"3 or 1=1\"/>", 6, std::nullopt, ""},
      // Not in the list: bound to an object without type or id.
      {"<qn:lot internallotid=\"1\" name=\"Coils\"/>", std::nullopt, std::nullopt, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Xml);
    std::string xml = c.Xml;
    // Puts the declaration right after the element name, at the first space. A row therefore needs
    // at least one attribute: without a space, find returns npos and insert throws.
    xml.insert(xml.find(' '), " " + Qn);
    const TXMLNode element = LoadXML(xml);
    const TAuditLogRequest request = AuditLogRequestOf(&element);
    EXPECT_TRUE(request.Bound);
    EXPECT_EQ(request.ObjectType, c.Type);
    EXPECT_EQ(request.ObjectId, c.Id);
    // The external id is not simply the name: the event row expects its eventid "T-7", the bid row
    // its number "55" and the user row its username "tester".
    EXPECT_EQ(request.ExternalId, c.ExternalId);
  }
  const TAuditLogRequest none = AuditLogRequestOf(nullptr);
  EXPECT_FALSE(none.Bound);
  // With no element at all the type is a set 0, whereas an unlisted element leaves it unset; Bound
  // also tells the two apart.
  EXPECT_EQ(none.ObjectType, 0);
  EXPECT_FALSE(none.ObjectId);
}

TEST(ModuleCommands, PageIdentifiersAreWholeNumbersOnly) {
  // Surrounding blanks and a minus sign are accepted, but the rest must be digits throughout.
  // "99999999999" does not fit a 32-bit int and gives no value instead of a wrapped one.
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"12", 12}, {" 7 ", 7}, {"-1", -1}, {"", std::nullopt}, {"12\"] | //qn:user[\"", std::nullopt},
      {"3 or 1=1", std::nullopt}, {"abc", std::nullopt}, {"99999999999", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(PageIdentifier(text), expected) << text;
}

class ResetPasswordNodes : public ::testing::Test {
protected:
  void SetUp() override {
    Settings = LoadXML("<qn:settings " + Qn + "><qn:connections><qn:connection name=\"One\" username=\"a\"/>"
                       "<qn:connection name=\"Two\" username=\"b\"/></qn:connections></qn:settings>");
    SetDocumentSelectionNamespaces(Settings.OwnerDocument(), Qn);
    // Has to be in place before InitializeTree, which makes the child nodes from these
    // connections.
    Host.Connections = Settings.SelectSingleNode("qn:connections");
    Tree.InitializeTree();
  }
  TXMLNode Settings;
  // Declared before Tree, which is constructed from it, so the host also outlives the tree.
  TFakeNavigationTreeHost Host;
  TQuarnelNavigationTree Tree{Host};
};

TEST_F(ResetPasswordNodes, NegativeTakesTheSelectionsConnectionOtherwiseTheAbsoluteIndex) {
  TNavigationNode* root = Tree.Root();
  ASSERT_EQ(root->Count(), 2);
  TNavigationNode* two = root->Child(1);
  struct TCase {
    // Any negative number means the selected node, so -1 and -5 act alike. Other numbers count
    // through the tree from the root at 0: with two connections, 1 is "One", 2 is "Two" and 3
    // finds nothing.
    int Tag;
    TNavigationNode* Selected;
    TNavigationNode* Expected;
  } cases[] = {
      {-1, two, two},
      {-5, root->Child(0), root->Child(0)},
      {-1, root, nullptr},  // the root is no connection
      {-1, nullptr, nullptr},
      {0, two, root},
      {1, nullptr, root->Child(0)},
      {2, nullptr, two},
      {3, two, nullptr},  // past the end of the tree
      {1000000, two, nullptr},
  };
  for (const TCase& c : cases) EXPECT_EQ(ResetPasswordNode(Tree, c.Selected, c.Tag), c.Expected) << c.Tag;
}

TEST(ModuleCommands, NodeXmlGoesOneElementPerLineIntoAPrivateFile) {
  const TXMLNode element = LoadXML("<qn:event " + Qn + " internaleventid=\"1\"><qn:lots><qn:lot lotid=\"1\"/>"
                                   "</qn:lots></qn:event>");
  std::string path;
  const std::string text = WriteNodeXmlFile(element, &path);
  // The file is named after the element without its prefix, so qn:event gives event.xml.
  EXPECT_EQ(std::filesystem::path(path).filename(), "event.xml");
  std::ifstream in(path);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, text);
  EXPECT_NE(text.find("\n\t<qn:lots>"), std::string::npos) << text;
  // Indentation is one tab per level below the root element, so the lot inside lots gets two.
  EXPECT_NE(text.find("\n\t\t<qn:lot lotid=\"1\"/>"), std::string::npos) << text;
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask drops the file-type bits; 0600 leaves reading and writing to the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Each call writes a file of its own.
  std::string second;
  WriteNodeXmlFile(element, &second);
  EXPECT_NE(second, path);
  // The files sit in directories of their own, so the parent directory is removed along with each
  // file.
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
  std::filesystem::remove_all(std::filesystem::path(second).parent_path());
}

TEST(ModuleCommands, AFileSentAsAnUpdateComesBackFromTheStandIn) {
  permission_test::TSignedInWorld world;
  // The process id keeps test runs at the same time from sharing a file.
  const std::string path = std::filesystem::temp_directory_path() / ("sendfile-" + std::to_string(getpid()) + ".xml");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before SendFileAsUpdate reads it.
  std::ofstream(path) << "<qn:echo " << Qn << " note=\"sent as it is\"/>";
  const std::string reply = SendFileAsUpdate(*GQuarnelServer, path);
  EXPECT_NE(reply.find("<qn:echo"), std::string::npos) << reply;
  EXPECT_NE(reply.find("note=\"sent as it is\""), std::string::npos) << reply;
  ASSERT_EQ(world.RequestsOf("update").size(), 1u);
  EXPECT_NE(world.RequestsOf("update")[0].find("sent as it is"), std::string::npos);
  std::filesystem::remove(path);
  // The file is gone by now. The error together with the unchanged request count shows that
  // reading comes before sending.
  EXPECT_THROW(SendFileAsUpdate(*GQuarnelServer, path), EInOutError);
  EXPECT_EQ(world.RequestsOf("update").size(), 1u) << "nothing sent for a missing file";
}

}  // namespace
