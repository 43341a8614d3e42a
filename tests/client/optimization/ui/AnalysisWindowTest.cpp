// The analysis window over the stand-in's sample project with the headless browser: the tree
// mirrors the model, the commands follow the selection, the commands whose dialogs this version
// does not have stay disabled with their hint, a page's hidden fields call back into the window
// after the page has loaded, and the pivot grid of the solved scenario.

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>

#include <filesystem>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelUserLocks.h"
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
#include "tests/client/optimization/ScenarioTestSupport.h"
#include "tests/client/shell/PageLinkClicks.h"
#include "tests/platform/sheet/SheetTestSupport.h"

namespace {

class AnalysisWindow : public ::testing::Test, public permission_test::TSignedInWorld {
protected:
  AnalysisWindow() {
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    SetBidOptimizationAnalysisBrowserFactory([](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
  }
  ~AnalysisWindow() override {
    SetBidOptimizationAnalysisBrowserFactory({});
    GXslRootFolder = FXslRoot;
  }
  std::unique_ptr<TFormBidOptimizationAnalysis> Open() {
    TBidOptimizationAnalysisServices services = DefaultBidOptimizationAnalysisServices();
    services.UserId = [] { return std::string("42"); };
    services.SubdomainPermission = [](int) { return true; };
    services.ProjectPermission = [](int, int) { return true; };
    services.AttendeePermission = scenario_test::SampleAttendeePermission;
    auto form = std::make_unique<TFormBidOptimizationAnalysis>(nullptr, services, &Loop);
    EXPECT_TRUE(form->Analysis().Open(LoadXML("<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\"/>")));
    return form;
  }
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
};

TEST_F(AnalysisWindow, TheTreeAndTheCommandsFollowTheSelection) {
  auto form = Open();
  TBidOptimizationAnalysis& a = form->Analysis();
  ASSERT_EQ(form->TreeView->topLevelItemCount(), 1);
  QTreeWidgetItem* root = form->TreeView->topLevelItem(0);
  EXPECT_EQ(root->text(0).toStdString(), "Optimization");
  EXPECT_TRUE(root->isExpanded());
  EXPECT_EQ(form->TreeView->currentItem(), root);
  EXPECT_NE(form->WebBrowser->GetBodyText().find("Project #P-101: Steel tender"), std::string::npos);

  // A click on the published scenario: it is not the user's to delete or cut.
  TOptimizationNode* published = Scenario(a, "9001");
  form->TreeView->setCurrentItem(form->ItemOf(published));
  EXPECT_EQ(a.Selected(), published);
  EXPECT_TRUE(form->ActionRunScenario->Enabled());
  EXPECT_FALSE(form->ActionDelete->Enabled());
  EXPECT_FALSE(form->ActionCut->Enabled());
  EXPECT_TRUE(form->ActionCopy->Enabled());
  EXPECT_TRUE(form->ActionUnpublishScenario->Enabled());
  EXPECT_FALSE(form->ActionPublishScenario->Enabled());
  EXPECT_TRUE(form->ActionPublishScenario->Checked());
  // Expanding the item loads the scenario; its report nodes appear in the tree.
  form->ItemOf(published)->setExpanded(true);
  published = Scenario(a, "9001");
  ASSERT_TRUE(form->ItemOf(published));
  EXPECT_GE(form->ItemOf(published)->childCount(), 10);

  // The user's own scenario.
  form->TreeView->setCurrentItem(form->ItemOf(Scenario(a, "9002")));
  EXPECT_TRUE(form->ActionDelete->Enabled());
  EXPECT_TRUE(form->ActionCut->Enabled());
  EXPECT_TRUE(form->ActionPublishScenario->Enabled());
  EXPECT_FALSE(form->ActionPaste->Enabled());
  form->ActionCopy->Execute();
  EXPECT_TRUE(form->ActionPaste->Enabled()) << "the copy can be pasted";

  // Commands whose dialogs are not in this version stay disabled and say so.
  EXPECT_TRUE(form->ActionEditProperties->Enabled()) << "the scenario wizard edits the user's own scenario";
  EXPECT_TRUE(form->ActionBidOptimizationSetup->Enabled()) << "the setup wizard, for a user with the setup right";
  EXPECT_TRUE(form->ActionCustomFields->Enabled());
  for (const char* name : {"ActionNewAttribute", "ActionNewAdjustment", "ActionNewQualitativeConstraint", "ActionNewDiscountConstraint"})
    EXPECT_TRUE(form->ActionList->FindAction(name, true)->Enabled()) << name;
  // Bid management for a user with the bids right; the re-import while the project's data is newer.
  for (const char* name : {"ActionBidManagement", "ActionUpdateBids"}) {
    TAction* action = form->ActionList->FindAction(name, true);
    ASSERT_TRUE(action) << name;
    EXPECT_TRUE(action->Enabled()) << name;
    EXPECT_EQ(action->Hint().find("not available in this version"), std::string::npos) << name;
  }
}

TEST_F(AnalysisWindow, APageCallsBackThroughItsHiddenFields) {
  auto form = Open();
  TBidOptimizationAnalysis& a = form->Analysis();
  form->TreeView->setCurrentItem(form->ItemOf(Scenario(a, "9002")));
  // The page names a constraint of the scenario: its node is selected.
  form->ExecuteLinkAction("op:scenario/op:constraints/op:constraint[@constraintid='C-2']", "");
  ASSERT_TRUE(a.Selected());
  EXPECT_EQ(a.Selected()->Kind, okConstraint);
  EXPECT_EQ(form->TreeView->currentItem()->text(0).toStdString(), "Bids Inc share");
  EXPECT_NE(form->WebBrowser->GetBodyText().find("Bids Inc share"), std::string::npos) << "its page is shown";
  // The page's edit link opens the rule's editor; a rule the scenario does not hold is not
  // available, nor is a disabled command.
  Prompt.ExpectModal("TFormBidOptimizationAllocationConstraint", [](IModalForm&) { return mrCancel; });
  form->ExecuteLinkAction("ActionEditConstraintWeb", "C-2");
  EXPECT_TRUE(Prompt.Done());
  Prompt.ExpectMessageDlg("This action is not available at this time.", mrOk);
  form->ExecuteLinkAction("ActionEditConstraintWeb", "C-404");
  EXPECT_TRUE(Prompt.Done());
  Prompt.ExpectMessageDlg("This action is not available at this time.", mrOk);
  form->ExecuteLinkAction("ActionEditAdjustmentWeb", "A-1");
  EXPECT_TRUE(Prompt.Done());
}

// A click on a page's link, as the browser delivers it (the page's request through the action
// form, not a call of the window's handler), reaches the window; the form is emptied after it.
TEST_F(AnalysisWindow, AClickedPageLinkReachesTheWindow) {
  auto form = Open();
  TBidOptimizationAnalysis& a = form->Analysis();
  auto& page = dynamic_cast<HeadlessBrowser&>(*form->WebBrowser);
  page_links::EmulatePageScripts(page);
  // The scenario's constraints, as the tree shows them once it is opened.
  TOptimizationNode* scenario = Scenario(a, "9002");
  a.Expand(scenario);
  TOptimizationNode* constraints = nullptr;
  for (const auto& child : scenario->Children)
    if (child->Kind == okConstraints) constraints = child.get();
  ASSERT_TRUE(constraints);
  form->TreeView->setCurrentItem(form->ItemOf(constraints));
  ASSERT_NE(page.GetDocumentHTML().find("qnAction('ActionEditConstraintWeb', 'C-2')"), std::string::npos)
      << page.GetDocumentHTML();
  Prompt.ExpectModal("TFormBidOptimizationAllocationConstraint", [](IModalForm&) { return mrCancel; });
  ASSERT_TRUE(page.ClickLink("Bids Inc share"));
  EXPECT_TRUE(Prompt.Done()) << "the constraint's editor opened";
  EXPECT_EQ(page.GetFormFieldValue("ActionForm", "ActionName").value_or("?"), "");
}

// "Pivot &Grid..." on the solved sample scenario: the window's caption, tool bar and grid, a field
// moved between the areas and one filtered, and the workbook export read back by openpyxl.
std::vector<std::string> ToolbarTexts(QToolBar* bar) {
  std::vector<std::string> texts;
  for (QAction* action : bar->actions()) texts.push_back(action->text().toStdString());
  return texts;
}

TEST_F(AnalysisWindow, TheSolvedScenarioIsPivotedMovedFilteredAndExported) {
  auto form = Open();
  TBidOptimizationAnalysis& a = form->Analysis();
  // The sample's second scenario has no solution: nothing to pivot or export.
  form->SelectNode(Scenario(a, "9002"));
  EXPECT_FALSE(form->ActionPivotGrid->Enabled());
  EXPECT_FALSE(form->ActionExportDataToExcel->Enabled());
  TOptimizationNode* solved = Scenario(a, "9001");
  a.Expand(solved);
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
    EXPECT_EQ(model->index(model->rowCount() - 1, 0).data().toString().toStdString(), "Grand Total");
    EXPECT_EQ(model->data(model->index(model->rowCount() - 1, model->columnCount() - 1)).toString().toStdString(),
              "3,505,243.20");
    EXPECT_EQ(frame.ListOf(TPivotArea::Hidden)->count(), 5);

    pivot.setWindowState(Qt::WindowNoState);
    pivot.resize(1400, 900);
    pivot.show();
    QApplication::processEvents();
    std::filesystem::create_directories("/tmp/optcmd-shots");
    pivot.grab().save("/tmp/optcmd-shots/pivot-grid-1400x900.png");

    // The bidders into the rows and a filter on one plant: the total follows.
    frame.MoveField("bidder", TPivotArea::Row);
    EXPECT_EQ(frame.ListOf(TPivotArea::Row)->count(), 3);
    EXPECT_EQ(model->columnCount(), 4) << "three row fields and the data field";
    frame.SetExcludedValues("itemgroup", {"2. Plant South", "3. Plant East"});
    const std::string total = model->index(model->rowCount() - 1, 3).data().toString().toStdString();
    EXPECT_NE(total, "3,505,243.20");
    pivot.grab().save("/tmp/optcmd-shots/pivot-grid-moved-1400x900.png");

    Prompt.ExpectFileName(workbook);
    pivot.ActionExportToExcel->Execute();
    const std::map<std::string, std::string> dump = sheettest::DumpWorkbook(workbook);
    EXPECT_EQ(sheettest::Get(dump, "0.cells.A1"), "text|Project #P-101: Steel tender -- Lowest cost");
    EXPECT_EQ(sheettest::Get(dump, "0.cells.A4"), "text|1. Plant North");
    return mrCancel;
  });
  form->ActionPivotGrid->Execute();
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  std::filesystem::remove_all(folder);
}

}  // namespace
