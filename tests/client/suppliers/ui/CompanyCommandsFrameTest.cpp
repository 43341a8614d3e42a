// The workspace's folder, filing, delete and export commands and its dashboard, offscreen against
// the stand-in: changes are sent, mirrored in the tree and lists, and seen again after a reload.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QStackedWidget>

#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/shell/ui/UnitQuarnelControlHelpers.h"
#include "client/suppliers/UnitCompanyCommands.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitListView.h"
#include "tests/client/suppliers/ui/CompaniesAndUsersFixture.h"

namespace {

class CompanyCommands : public CompaniesAndUsers {
protected:
  void SetUp() override {
    CompaniesAndUsers::SetUp();
    // The style sheets of the source tree, read as plain text.
    GXslRootFolder = std::string(QUARNEL_SOURCE_DIR) + "/xslroot/en/";
    GDebugXml = true;
    GQuarnelServer->SetCompanyId("420");
  }
  TTreeNode* RootNode() const { return Frame().RootCategoryNode(); }
  TTreeNode* Folder(const std::string& caption) const { return Child(RootNode(), caption); }
  void Select(TTreeNode* node) const { Frame().TreeViewCategories->SetSelected(node); }
  void SelectUsers(std::initializer_list<int> rows) const {
    TListView* list = Frame().ListViewUsers;
    list->selectionModel()->clearSelection();
    for (int row : rows)
      list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  bool Enabled(TAction* action) const {
    action->Update();
    return action->Enabled();
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
};

TEST_F(CompanyCommands, EnableRulesFollowFocusSelectionAndNode) {
  TFrameCompaniesAndUsers& frame = Open(wmBrowse);
  Select(RootNode());
  frame.SetCommandFocus(TWorkspaceFocus::wfList);
  SelectRows({RowOf("Atlas Freight")});
  // The test session lacks 501 and 502: a company selection may not be filed.
  EXPECT_FALSE(Enabled(frame.ActionCopy));
  EXPECT_FALSE(Enabled(frame.ActionCut));
  EXPECT_TRUE(Enabled(frame.ActionExportSelectedCompanyCSV));
  EXPECT_TRUE(Enabled(frame.ActionExportToXML));
  EXPECT_FALSE(Enabled(frame.ActionRemoveFromCategory));
  EXPECT_FALSE(Enabled(frame.ActionPaste));                // empty clipboard
  SelectRows({RowOf("Logistics")});
  EXPECT_FALSE(Enabled(frame.ActionCopy));
  EXPECT_TRUE(Enabled(frame.ActionRename));
  frame.SetCommandFocus(TWorkspaceFocus::wfTree);
  EXPECT_FALSE(Enabled(frame.ActionRename));  // the root folder
  EXPECT_TRUE(Enabled(frame.ActionNewCategory));
  // Commands of later windows and of modules not installed keep their reason.
  for (TAction* action : {frame.ActionNewCompany, frame.ActionNewUser, frame.ActionEditProperties,
                          frame.ActionMergeCompanies, frame.ActionCompareCompanies, frame.ActionAssignProfile,
                          frame.ActionEmailUsers, frame.ActionViewUserActivityAuditLog}) {
    EXPECT_FALSE(Enabled(action)) << action->Name();
    EXPECT_FALSE(action->Hint().empty()) << action->Name();
  }
}

TEST_F(CompanyCommands, ANewFolderComesFirstOnBothSidesAndIsRenamedWithItsNewId) {
  TFrameCompaniesAndUsers& frame = Open(wmBrowse);
  Select(RootNode());
  frame.SetCommandFocus(TWorkspaceFocus::wfTree);
  ASSERT_TRUE(frame.ActionNewCategory->Execute());
  ASSERT_GT(frame.Rows().Count(), 0);
  EXPECT_EQ(frame.Rows().RowXml(0).GetAttribute("name"), "New Category");
  EXPECT_EQ(RootNode()->Item(0)->Text(), "New Category");
  const std::string id = GetTreeNodeXml(RootNode()->Item(0)).GetAttribute("categoryid");
  EXPECT_FALSE(id.empty());
  frame.RenameCategoryRow(0, "Plate");
  EXPECT_EQ(RootNode()->Item(0)->Text(), "Plate");
  EXPECT_EQ(GetTreeNodeXml(RootNode()->Item(0)).GetAttribute("categoryid"), id);
  Open(wmBrowse);
  ASSERT_NE(Folder("Plate"), nullptr);
  EXPECT_EQ(GetTreeNodeXml(Folder("Plate")).GetAttribute("categoryid"), id);
}

TEST_F(CompanyCommands, ACopiedFolderMovesAndAFolderIsNotPastedBelowItself) {
  TFrameCompaniesAndUsers& frame = Open(wmBrowse);
  Select(RootNode());
  SelectRows({RowOf("Logistics")});
  std::string clip;
  frame.CopySelection(clip);
  TTreeNode* steel = Folder("Steel suppliers");
  Select(steel);
  frame.PasteInto(steel, clip);
  EXPECT_EQ(Folder("Logistics"), nullptr);
  EXPECT_NE(Child(steel, "Logistics"), nullptr);
  EXPECT_EQ(GetTreeNodeXml(RootNode()).SelectNodes("//qn:companycategory[@name = 'Logistics']").Count(), 1);
  // Steel into its own sub-folder: refused before anything is sent.
  Select(RootNode());
  SelectRows({RowOf("Steel suppliers")});
  frame.CopySelection(clip);
  const int updates = Requests("update");
  EXPECT_THROW(frame.PasteInto(Child(steel, "Sheet metal"), clip), EQuarnelError);
  EXPECT_EQ(Requests("update"), updates);
  Open(wmBrowse);
  Select(Folder("Steel suppliers"));
  EXPECT_NE(Child(Folder("Steel suppliers"), "Logistics"), nullptr);
}

TEST_F(CompanyCommands, RemovingTheLastFolderOfACompanyShowsItAtTheRoot) {
  TFrameCompaniesAndUsers& frame = Open(wmBrowse);
  TTreeNode* logistics = Folder("Logistics");
  Select(logistics);
  frame.SetCommandFocus(TWorkspaceFocus::wfList);
  SelectRows({RowOf("Rhein Logistik AG")});
  frame.RemoveFromCategory();
  EXPECT_EQ(RowOf("Rhein Logistik AG"), -1);
  EXPECT_TRUE(frame.RootCategoryXml().SelectSingleNode("qn:company[@name = 'Rhein Logistik AG']"));
  Open(wmBrowse);
  Select(RootNode());
  EXPECT_GE(RowOf("Rhein Logistik AG"), 0);
}

TEST_F(CompanyCommands, DeletesRefuseTheOwnCompanyAndStopAtCancel) {
  TFrameCompaniesAndUsers& frame = Open(wmBrowse);
  Select(RootNode());
  frame.SetCommandFocus(TWorkspaceFocus::wfList);
  const int updates = Requests("update");
  SelectRows({RowOf("Buyer Ltd"), RowOf("Atlas Freight")});
  EXPECT_THROW(frame.DeleteFromDatabase(), EQuarnelError);
  SelectRows({RowOf("Atlas Freight"), RowOf("Hollow Works"), RowOf("Legacy Metals")});
  Prompt.ExpectMessageDlg("Atlas Freight", mrOk).ExpectMessageDlg("Hollow Works", mrCancel);
  frame.DeleteFromDatabase();
  EXPECT_EQ(Requests("update"), updates);
  EXPECT_GE(RowOf("Legacy Metals"), 0);
  // Users: the first confirmed stays deleted when the second is cancelled.
  SelectRows({RowOf("Atlas Freight")});
  QCoreApplication::processEvents();
  ASSERT_EQ(frame.ListViewUsers->ItemCount(), 2);
  frame.SetCommandFocus(TWorkspaceFocus::wfUsers);
  SelectUsers({0, 1});
  Prompt.ExpectMessageDlg("WARNING: Deleting the user", mrOk).ExpectMessageDlg("WARNING: Deleting the user", mrCancel);
  frame.DeleteFromDatabase();
  EXPECT_EQ(Requests("update"), updates + 1);
  Open(wmBrowse);
  Select(RootNode());
  SelectRows({RowOf("Atlas Freight")});
  QCoreApplication::processEvents();
  EXPECT_EQ(Frame().ListViewUsers->ItemCount(), 1);
}

TEST_F(CompanyCommands, ExportsAreReadBack) {
  TFrameCompaniesAndUsers& frame = Open(wmBrowse);
  Select(RootNode());
  frame.SetCommandFocus(TWorkspaceFocus::wfList);
  SelectRows({RowOf("Atlas Freight")});
  const std::string xml = Root + "companies.xml";
  Prompt.ExpectFileName(xml);
  ASSERT_NO_THROW(frame.ExportToXml());
  EXPECT_NE(ReadFile(xml).find("companyid=\"9202\""), std::string::npos);
  EXPECT_NE(ReadFile(xml).find("ratlas"), std::string::npos);
  QCoreApplication::processEvents();
  frame.SetCommandFocus(TWorkspaceFocus::wfUsers);
  SelectUsers({0});
  const std::string users = Root + "users.csv";
  Prompt.ExpectFileName(users);
  ASSERT_NO_THROW(frame.ExportUserCsv());
  const std::string csv = ReadFile(users);
  EXPECT_EQ(csv.rfind("\"Company\",\"First Name\"", 0), 0u) << csv;
  EXPECT_NE(csv.find("\"ratlas\""), std::string::npos) << csv;
  frame.SetCommandFocus(TWorkspaceFocus::wfList);
  SelectRows({RowOf("Atlas Freight"), RowOf("Hollow Works")});
  const std::string companies = Root + "companies.csv";
  Prompt.ExpectFileName(companies).ExpectMessageDlg("launch", mrNo);
  ASSERT_NO_THROW(frame.ExportCompanyCsv(true));
  const std::string text = ReadFile(companies);
  EXPECT_NE(text.find("\"Atlas Freight\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"Hollow Works\""), std::string::npos) << text;
  EXPECT_EQ(text.find("Buyer Ltd"), std::string::npos) << text;
}

TEST_F(CompanyCommands, ADropNeedsTheRightAndADraggedFolderMoves) {
  TFrameCompaniesAndUsers& frame = Open(wmBrowse);
  Select(Folder("Logistics"));
  SelectRows({RowOf("Rhein Logistik AG")});
  const int updates = Requests("update");
  // Without the right to edit the selection a drop does nothing.
  frame.ActionMoveDraggedItems->SetEnabled(false);
  frame.DropOn(Folder("Steel suppliers"), nullptr, true);
  EXPECT_FALSE(frame.ActionMoveDraggedItems->Enabled());
  // A dragged folder: Move only; Cancel runs nothing.
  frame.DropOn(Folder("Steel suppliers"), Folder("Logistics"), true);
  EXPECT_TRUE(frame.ActionMoveDraggedItems->Enabled());
  EXPECT_FALSE(frame.ActionCopyDraggedItems->Enabled());
  EXPECT_EQ(Requests("update"), updates);
  frame.MoveDraggedItems();
  EXPECT_EQ(Requests("update"), updates + 1);
  EXPECT_EQ(Folder("Logistics"), nullptr);
  EXPECT_NE(Child(Folder("Steel suppliers"), "Logistics"), nullptr);
}

TEST_F(CompanyCommands, TheDashboardNeeds1401AndShowsTheServiceFiguresWithLinks) {
  Form = CreateForm<TFormCompaniesAndUsers>();
  Form->Frame->ShowDashboard = true;
  Form->Frame->DashboardBrowserFactory = [](QWidget*) { return std::make_unique<HeadlessBrowser>(); };
  Form->Frame->Initialize(wmBrowse);
  TFrameCompaniesAndUsers& frame = Frame();
  // The test session lacks 1401: no Dashboard node.
  ASSERT_FALSE(HasSubdomainPermission(1401));
  EXPECT_EQ(frame.DashboardNode(), nullptr);
  EXPECT_EQ(frame.TreeViewCategories->TopLevelNode(0), frame.RootCategoryNode());
  frame.ShowDashboardPage();
  const std::string& html = frame.DashboardHtml();
  EXPECT_EQ(frame.PageControlRight->currentWidget(), frame.TabSheetDashboard);
  EXPECT_NE(html.find("Preferred metal suppliers"), std::string::npos) << html;
  EXPECT_NE(html.find("ActionWebBrowserNavigateToSavedSearch', 'companysavedsearchid=1'"), std::string::npos) << html;
  EXPECT_NE(html.find("Nordwerk Components GmbH"), std::string::npos);
  frame.NavigateToSavedSearch("1");
  EXPECT_EQ(frame.TreeViewCategories->Selected()->ImageIndex(), wiSavedSearch);
  frame.NavigateToSavedSearch("999");
  EXPECT_EQ(frame.TreeViewCategories->Selected()->ImageIndex(), wiSavedSearch);
}

}  // namespace
