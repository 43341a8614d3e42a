// The projects module's part of the main window's module and developer commands against the
// stand-in: the bid-cell mapper on a project, and an award attachment opened by its id.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/projects/UnitAwardManagement.h"
#include "client/projects/ui/UnitProjectModuleCommands.h"
#include "client/shell/UnitModuleCommands.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "platform/ui/UnitForms.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/ui/ExcelBidTestSupport.h"
#include "tests/client/shell/NavigationTestSupport.h"

namespace {

using namespace projects_test;

// The fixture adds nothing to its base; it only gives these tests their own suite name.
class ProjectModuleCommands : public excelbid_test::TFormTest {};

TEST_F(ProjectModuleCommands, TestExcelBidsSendsTheMappersCellsOnlyOnOk) {
  permission_test::TSignedInWorld world;
  TFakeNavigationTreeHost host;
  TQuarnelNavigationTree tree(host);
  TNavigationNode node(nullptr, nkEvent);
  node.Data().SetXmlNode(LoadXML("<qn:event " + Qn + " internaleventid=\"610\" name=\"Bid project\"><qn:lotgroups>"
                                 "<qn:lotgroup><qn:lot internallotid=\"611\" lotid=\"1\" name=\"Coils\"/>"
                                 "</qn:lotgroup></qn:lotgroups></qn:event>"));
  // Gets one "opened" each time a scripted dialog runs, so the final count of two shows that the
  // cancelled mapper was really shown as well.
  std::vector<std::string> shownCells;
  // The inner handler copies result because it runs after script has returned, but it refers to
  // shownCells so that both runs fill the same list.
  const auto script = [&shownCells](TModalResult result) {
    return [&shownCells, result](IModalForm&) {
      shownCells.push_back("opened");
      return result;
    };
  };
  Prompt.ExpectModal("TFormExcelBidMapper", script(mrCancel));
  TestExcelBidsCommand(tree, node);
  // The cells are fetched before the user decides, so even a cancelled mapper costs one request.
  // That request names the project by the internaleventid of the node's XML, 610.
  ASSERT_EQ(world.RequestsOf("excelbidcells").size(), 1u);
  EXPECT_NE(world.RequestsOf("excelbidcells")[0].find("internaleventid=\"610\""), std::string::npos);
  EXPECT_TRUE(world.RequestsOf("update").empty()) << "cancelled: nothing sent";

  Prompt.ExpectModal("TFormExcelBidMapper", script(mrOk));
  TestExcelBidsCommand(tree, node);
  // The request log covers both runs. Since it held no update after the cancelled run, this single
  // one must come from the OK.
  ASSERT_EQ(world.RequestsOf("update").size(), 1u);
  const std::string sent = world.RequestsOf("update")[0];
  EXPECT_NE(sent.find("qn:excelbidcells"), std::string::npos) << sent;
  EXPECT_NE(sent.find("cell=\"C4\""), std::string::npos) << "the map the service gave, as the mapper left it";
  EXPECT_EQ(shownCells.size(), 2u);
}

TEST_F(ProjectModuleCommands, AnAwardAttachmentOpensByItsIdOrIsNotFound) {
  // Installing comes first, because the entry points copied on the next line would otherwise lack
  // OpenAwardDocument.
  InstallProjectModuleCommands();
  const TModuleCommandEntryPoints points = GetModuleCommandEntryPoints();
  ASSERT_TRUE(points.OpenAwardDocument);
  std::vector<std::string> opened;
  // Stands in for opening a link: it notes the address and reports success. It refers to the local
  // list, so it must be removed before the test ends.
  SetAwardLinkOpener([&opened](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  const TXMLNode award = LoadXML(
      "<qn:eventaward " + Qn + " eventawardid=\"7\"><qn:eventawarddocuments eventawardid=\"7\">"
      "<qn:eventawarddocument eventawarddocumentid=\"82\" eventawardid=\"7\" externallinktext=\"Terms\" "
      "externallinkurl=\"https://example.test/terms\"/></qn:eventawarddocuments></qn:eventaward>");
  // 82 is matched with eventawarddocumentid, not with the award's own id 7, and the link's address
  // goes to the opener unchanged.
  points.OpenAwardDocument(award, 82, true);
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.test/terms"});
  // The award has no document 83, so the call ends in an error whose text is compared here.
  EXPECT_EQ(ErrorOf([&] { points.OpenAwardDocument(award, 83, false); }),
            "The specified event award attachment was not found.");
  // The opener and the entry points outlive the test, so both are emptied to keep later tests from
  // calling into it.
  SetAwardLinkOpener({});
  UpdateModuleCommandEntryPoints([](TModuleCommandEntryPoints& all) { all = {}; });
}

}  // namespace
