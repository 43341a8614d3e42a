// "Pivot &Grid..." of the analysis window on the solved sample scenario: the window's caption,
// tool bar and grid, a field moved between the areas and one filtered, the workbook export read
// back by openpyxl, and the commands a scenario without a solution leaves disabled.

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTableView>
#include <QToolBar>

#include <filesystem>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/optimization/ui/UnitFormBidOptimizationAnalysis.h"
#include "client/optimization/ui/UnitFormPivotGrid.h"
#include "client/optimization/ui/UnitFramePivotGrid.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/os/Folders.h"
#include "platform/rtl/MainLoop.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestPaths.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/platform/sheet/SheetTestSupport.h"

namespace {

// Opens the pivot grid from the analysis window on a solved scenario and follows one change
// through the grid into the exported workbook. The constructor points the globals at the source
// tree's style sheets and a headless browser, and the destructor puts them back. Open builds the
// window on project 101 and Scenario finds the tree node to select, which decides whether the
// pivot command is enabled. The checks on the pivot window run inside a callback queued in Prompt
// before the command is executed, and the file name for the export is queued in the same way.
class PivotGridWindow : public ::testing::Test, public permission_test::TSignedInWorld {
protected:
  // The members that remember the old globals have default initialisers, which run before this
  // body, so they hold the values from before the change.
  PivotGridWindow() {
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    GDebugXml = true;
    SetBidOptimizationAnalysisBrowserFactory([](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
  }
  ~PivotGridWindow() override {
    SetBidOptimizationAnalysisBrowserFactory({});
    GXslRootFolder = FXslRoot;
    GDebugXml = FDebugXml;
  }
  std::unique_ptr<TFormBidOptimizationAnalysis> Open() {
    TBidOptimizationAnalysisServices services = DefaultBidOptimizationAnalysisServices();
    services.UserId = [] { return std::string("42"); };
    services.SubdomainPermission = [](int) { return true; };
    services.ProjectPermission = [](int, int) { return true; };
    services.AttendeePermission = [](const TXMLNode&, int) { return false; };
    auto form = std::make_unique<TFormBidOptimizationAnalysis>(nullptr, services, &Loop);
    EXPECT_TRUE(form->Analysis().Open(LoadXML("<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\"/>")));
    return form;
  }
  // Looks in the published scenarios first and then in the user's own, skipping a group that is
  // not in the tree. Returns a pointer the tree still owns, or null if no child has the id.
  static TOptimizationNode* Scenario(TBidOptimizationAnalysis& a, const std::string& id) {
    for (int kind : {okPublished, okMyScenarios})
      if (TOptimizationNode* group = a.FindNodeOfKind(kind))
        for (auto& child : group->Children)
          if (child->Element.GetAttribute("boscenarioid") == id) return child.get();
    return nullptr;
  }

  TManualLoop Loop;
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};

private:
  std::string FXslRoot = GXslRootFolder;
  bool FDebugXml = GDebugXml;
};

// Texts in the order of the bar, so one comparison checks captions, order and that no further
// action has slipped in.
std::vector<std::string> ToolbarTexts(QToolBar* bar) {
  std::vector<std::string> texts;
  for (QAction* action : bar->actions()) texts.push_back(action->text().toStdString());
  return texts;
}

TEST_F(PivotGridWindow, TheSolvedScenarioIsPivotedMovedFilteredAndExported) {
  auto form = Open();
  TBidOptimizationAnalysis& a = form->Analysis();
  // The sample's second scenario has no solution: nothing to pivot or export.
  form->SelectNode(Scenario(a, "9002"));
  EXPECT_FALSE(form->ActionPivotGrid->Enabled());
  EXPECT_FALSE(form->ActionExportDataToExcel->Enabled());
  TOptimizationNode* solved = Scenario(a, "9001");
  a.Expand(solved);
  // The node is looked up again after Expand instead of reusing the earlier pointer, so the
  // selection does not depend on the tree nodes surviving the expansion.
  form->SelectNode(Scenario(a, "9001"));
  ASSERT_TRUE(form->ActionPivotGrid->Enabled());
  EXPECT_TRUE(form->ActionExportDataToExcel->Enabled());

  const std::string folder = MakePrivateTempSubfolder("pivot-window-");
  const std::string workbook = folder + "pivot.xlsx";
  Prompt.ExpectModal("TFormPivotGrid", [&](IModalForm& modal) -> TModalResult {
    auto& pivot = dynamic_cast<TFormPivotGrid&>(modal);
    EXPECT_EQ(pivot.Caption(), "Pivot Grid (Project #P-101: Steel tender -- Lowest cost)");
    EXPECT_EQ(ToolbarTexts(pivot.Toolbar), (std::vector<std::string>{"&Design Report...", "Page &Setup...",
                                                                     "Print Previe&w...", "&Print...", "&Export", "Help"}));
    EXPECT_EQ(pivot.ActionHelpContents->iconText().toStdString(), "&Help") << "the button's caption";
    EXPECT_FALSE(pivot.ActionDesignReport->Enabled());
    EXPECT_NE(pivot.ActionDesignReport->Hint().find("not available in this version"), std::string::npos);
    TFramePivotGrid& frame = *pivot.FramePivotGrid;
    QAbstractItemModel* model = frame.PivotGrid->model();
    // Two header rows, the three plants with their items, the grand total; bidders across.
    EXPECT_EQ(model->index(1, 0).data().toString().toStdString(), "Item Group");
    // The grand total is found from the row and column counts, not from fixed positions: it is the
    // last row, and its overall sum is in the last column.
    EXPECT_EQ(model->index(model->rowCount() - 1, 0).data().toString().toStdString(), "Grand Total");
    EXPECT_EQ(model->data(model->index(model->rowCount() - 1, model->columnCount() - 1)).toString().toStdString(),
              "3,505,243.20");
    EXPECT_EQ(frame.ListOf(TPivotArea::Hidden)->count(), 5);

    // Clears a maximised or full-screen state first, so that the size set next is the one the
    // picture is taken at.
    pivot.setWindowState(Qt::WindowNoState);
    pivot.resize(1400, 900);
    pivot.show();
    QApplication::processEvents();
    std::filesystem::create_directories("/tmp/optcmd-shots");
    pivot.grab().save("/tmp/optcmd-shots/pivot-grid-1400x900.png");

    // The bidders into the rows and a filter on one plant: the total follows.
    frame.MoveField("bidder", TPivotArea::Row);
    EXPECT_EQ(frame.ListOf(TPivotArea::Row)->count(), 3);
    // With the bidders moved into the rows nothing is left across the top, so the three row fields
    // take columns 0 to 2 and the single data column is number 3, the one the total is read from
    // below.
    EXPECT_EQ(model->columnCount(), 4) << "three row fields and the data field";
    // Excluding two of the three plants leaves Plant North, so the grand total must differ from
    // the unfiltered sum.
    frame.SetExcludedValues("itemgroup", {"2. Plant South", "3. Plant East"});
    const std::string total = model->index(model->rowCount() - 1, 3).data().toString().toStdString();
    EXPECT_NE(total, "3,505,243.20");
    pivot.grab().save("/tmp/optcmd-shots/pivot-grid-moved-1400x900.png");

    // Queued before the export runs, because the command asks for a file name.
    Prompt.ExpectFileName(workbook);
    pivot.ActionExportToExcel->Execute();
    const std::map<std::string, std::string> dump = sheettest::DumpWorkbook(workbook);
    EXPECT_EQ(sheettest::Get(dump, "0.cells.A1"), "text|Project #P-101: Steel tender -- Lowest cost");
    // The first data row of the sheet, showing that the export follows the fields as they are
    // arranged in the window. Plant North is the one plant the filter left in.
    EXPECT_EQ(sheettest::Get(dump, "0.cells.A4"), "text|1. Plant North");
    return mrCancel;
  });
  form->ActionPivotGrid->Execute();
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  // The workbook has been read back inside the callback by now, so its private folder can go.
  std::filesystem::remove_all(folder);
}

}  // namespace
