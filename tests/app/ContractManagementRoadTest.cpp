// The contract management road as the sample buyer walks it in the composed program over the
// stand-in's sample contracts: the main window's contract tab opens on the dashboard of My
// Contracts; All Contracts' Inbox down to the "Northern Europe" folder shows its two contracts in
// the grid; the unread one is read by picking it and tagged To-Do, a column is hidden, the list
// is exported to a workbook; closing the window saves the grid's settings, and a second session
// finds the marks, the tag and the layout again.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTabBar>
#include <QTableView>
#include <QThread>

#include "client/contracts/UnitContractGridModel.h"
#include "client/contracts/ui/UnitFrameContractManagement.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/app/RoadTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "GLOBAL/GlobalXMLUtilities.h"

namespace {

TTreeNode* ExpandedChild(TTreeNode* node, const std::string& text) {
  if (node) node->Expand(false);
  for (int i = 0; node && i < node->Count(); ++i)
    if (node->Item(i)->Text() == text) return node->Item(i);
  return nullptr;
}

TTreeNode* RootNamed(TTreeView& tree, const std::string& text) {
  for (int i = 0; i < tree.TopLevelCount(); ++i)
    if (tree.TopLevelNode(i)->Text() == text) return tree.TopLevelNode(i);
  return nullptr;
}

class ContractManagementRoad : public road_test::TSuiteServiceRoad {
protected:
  // The buyer signs on as the service's own connection answer has it: a sponsor.
  void SetUp() override {
    TSuiteServiceRoad::SetUp();
    TXMLNode answer = LoadXML(road_test::NavigationConnectionAnswer(road_test::SaveDemoConnection(Service->Host(), "Local")));
    answer.SetAttribute("permissionusertypeid", "0");
    Service->SetAnswer("connection", answer.Xml());
  }

  TFrameContractManagement& OpenContractTab() {
    OpenWindow();
    if (std::getenv("ROAD_SCREENSHOTS")) {
      // Shown before the tab is: showing the window later would rebuild its module frames.
      Window->move(0, 0);
      Window->resize(1400, 900);
      Window->show();
      Settle();
    }
    Window->FrameQuarnelTreeView->SelectNode(Window->FrameQuarnelTreeView->Root()->Child(0));
    EXPECT_TRUE(Window->TabsheetContractManagement->TabVisible()) << "the buyer manages contracts";
    QTabBar* bar = Window->PageControl->TabBar();
    for (int i = 0; i < bar->count(); ++i)
      if (bar->tabText(i).trimmed() == "Contract Management") bar->setCurrentIndex(i);
    auto* tab = dynamic_cast<TFrameContractManagement*>(Window->ContractManagementFrame());
    if (!tab) throw std::runtime_error("the contract tab holds no contract frame");
    return *tab;
  }

  // The folder the sample places 7001 and 7010 in, selected in the tree.
  static void SelectNorthernEurope(TFrameContractManagement& tab) {
    TTreeView& tree = *tab.FrameTreeView->TreeView;
    TTreeNode* folder =
        ExpandedChild(ExpandedChild(ExpandedChild(ExpandedChild(RootNamed(tree, "All Contracts"), "Inbox"), "Packaging"), "Cartons and trays"), "Northern Europe");
    if (!folder) throw std::runtime_error("the sample folder is not in the tree");
    tree.SetSelected(folder);
  }

  static std::vector<std::string> GridNames(TContractGridModel& grid) {
    std::vector<std::string> names;
    for (int row = 0; row < grid.RowCount(); ++row)
      if (grid.RowVisible(row)) names.push_back(grid.Cell(grid.ColumnByTag(cgcName), row));
    return names;
  }

  static void Settle() {
    for (int i = 0; i < 40; ++i) {
      QApplication::processEvents();
      QThread::msleep(100);
    }
  }

  // Under ROAD_SCREENSHOTS (on a display) the screen is saved there: the pages are drawn by the
  // browser outside the widget tree.
  void Shot(const std::string& name) {
    const char* folder = std::getenv("ROAD_SCREENSHOTS");
    if (!folder) return;
    Settle();
    Window->screen()->grabWindow(Window->winId()).save(QString::fromStdString(std::string(folder) + "/" + name));
  }
};

TEST_F(ContractManagementRoad, MarksTagsAndTheGridLayoutAreKeptForTheNextSession) {
  const std::string workbook = (std::filesystem::path(road_test::Folder()) / "contracts.xlsx").string();
  {
    TFrameContractManagement& tab = OpenContractTab();
    // The first showing: My Contracts' dashboard.
    EXPECT_EQ(tab.ActivePage(), TFrameContractManagement::pgDashboard);
    EXPECT_FALSE(tab.PageVisible(TFrameContractManagement::pgContractList)) << "a root shows its dashboard only";
    EXPECT_NE(tab.PageHTML(TFrameContractManagement::pgDashboard).find("Contracts by Type"), std::string::npos);
    EXPECT_EQ(tab.FrameTreeView->TreeView->Selected()->Text(), "My Contracts");
    Shot("contracts-dashboard.png");


    SelectNorthernEurope(tab);
    EXPECT_EQ(tab.ActivePage(), TFrameContractManagement::pgContractList) << "a folder prefers the contract list";
    TContractGridModel& grid = tab.FrameContractGrid->Model();
    ASSERT_EQ(GridNames(grid), (std::vector<std::string>{"Northwind Packaging - corrugated cartons 2026",
                                                         "Credit Pack Ltd. - display stands 2026"}));
    EXPECT_EQ(tab.StatusText(0), "2 contract(s) in this list");
    EXPECT_NE(tab.PageHTML(TFrameContractManagement::pgContractList).find("Northern Europe"), std::string::npos);
    ASSERT_TRUE(grid.IsUnread(1));

    // Picking the unread contract reads it and shows it below the grid; then it is tagged.
    QTableView& view = *tab.FrameContractGrid->Grid;
    view.selectRow(1);
    emit view.clicked(view.model()->index(1, 1));
    EXPECT_FALSE(grid.IsUnread(1));
    EXPECT_NE(tab.PageHTML(TFrameContractManagement::pgContractList).find("Credit Pack Ltd. - display stands 2026"),
              std::string::npos);
    ASSERT_TRUE(tab.FrameContractGrid->ActionTagContractToDo->isEnabled());
    tab.FrameContractGrid->ActionTagContractToDo->trigger();
    EXPECT_EQ(grid.RowColor(1), 0xFFFFCCu);
    grid.SetColumnVisible(grid.ColumnByTag(cgcDescription), false);
    Shot("contracts-list.png");

    // The list as a workbook.
    tab.AskExportFileName = [&] { return workbook; };
    ASSERT_TRUE(tab.ActionExportSelectedFieldsToExcel->Enabled());
    tab.ActionExportSelectedFieldsToExcel->Execute();
    TSheetWorkbook book;
    book.LoadFromFile(workbook);
    EXPECT_EQ(book.Sheet(0).Name(), "Contract List");
    EXPECT_EQ(book.Sheet(0).RawText(0, 2), "Credit Pack Ltd. - display stands 2026");
    EXPECT_TRUE(book.Sheet(0).ColumnHidden(1)) << "the description column the user hid";

    // The report page lists the folder's contracts in the grid's columns.
    tab.PageControlRight->setCurrentIndex(TFrameContractManagement::pgReport);
    EXPECT_NE(tab.PageHTML(TFrameContractManagement::pgReport).find("Credit Pack Ltd. - display stands 2026"), std::string::npos);
    EXPECT_EQ(tab.PageHTML(TFrameContractManagement::pgReport).find("Contract Description"), std::string::npos);
    Shot("contracts-report.png");
    // Closing the window sends the grid's settings.
    Window->close();
    Close();
  }

  // A second session: the marks, the tag and the hidden column are there again.
  TFrameContractManagement& again = OpenContractTab();
  SelectNorthernEurope(again);
  TContractGridModel& grid = again.FrameContractGrid->Model();
  ASSERT_EQ(grid.RowCount(), 2);
  EXPECT_FALSE(grid.IsUnread(1));
  EXPECT_EQ(grid.Glyph(1), cgiToDo);
  EXPECT_FALSE(grid.Column(grid.ColumnByTag(cgcDescription)).Visible);
  EXPECT_TRUE(grid.Column(grid.ColumnByTag(cgcName)).Visible);
}

}  // namespace

// The tab's frame is the buyer's work in progress: once made for the subdomain picked, a later
// update of a tree node of the same subdomain (a refresh) keeps it.
TEST_F(ContractManagementRoad, TheContractTabKeepsItsFolderWhenTheTreeUpdatesANode) {
  TFrameContractManagement& tab = OpenContractTab();
  SelectNorthernEurope(tab);
  ASSERT_EQ(tab.ActivePage(), TFrameContractManagement::pgContractList);

  TNavigationNode* connection = Window->FrameQuarnelTreeView->Root()->Child(0);
  Window->FrameQuarnelTreeView->RefreshNode(connection, true, true);
  Settle();
  ASSERT_EQ(Window->ContractManagementFrame(), &tab) << "the frame was made anew";
  EXPECT_EQ(tab.FrameTreeView->TreeView->Selected()->Text(), "Northern Europe");
  EXPECT_EQ(GridNames(tab.FrameContractGrid->Model()).size(), 2u);
}
