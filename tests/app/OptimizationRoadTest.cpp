// The optimisation road as the sample buyer walks it in the composed program over the stand-in's
// own sample data: "Optimization..." on the steel tender, a new scenario under My Scenarios, run
// with the local solver ("/lpsolve"), its award report, the window closed (lock released), and a
// second session that finds the scenario with its award. A sealed project is refused.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>
#include <memory>
#include <string>

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QTableView>
#include <QTreeWidget>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "app/UnitTarvixBrowserStartup.h"
#include "client/core/UnitQuarnelConnections.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelUserLocks.h"
#include "client/optimization/UnitBidOptimizationAnalysis.h"
#include "client/optimization/ui/UnitFormBidOptimizationAnalysis.h"
#include "client/optimization/ui/UnitFormPivotGrid.h"
#include "client/optimization/ui/UnitFramePivotGrid.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "platform/os/Folders.h"
#include "tests/platform/sheet/SheetTestSupport.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestFolders.h"
#include "tests/app/RoadTestSupport.h"
#include "tests/client/shell/NavigationTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/LocalStore.h"

namespace {

template <class Condition>
bool ProcessUntil(Condition condition) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

TOptimizationNode* FindScenario(TOptimizationNode* node, const std::string& id) {
  if (!node) return nullptr;
  if (IsScenarioKind(node->Kind) && node->Element.GetAttribute("boscenarioid") == id) return node;
  for (auto& child : node->Children)
    if (TOptimizationNode* found = FindScenario(child.get(), id)) return found;
  return nullptr;
}

class OptimizationRoad : public road_test::TSuiteServiceRoad {
protected:
  void SetUp() override {
    TSuiteServiceRoad::SetUp();
    FChoice = SolverChoice();
    // As "/lpsolve" on the command line.
    ApplySolverChoiceArguments({"/lpsolve"});
  }
  void TearDown() override {
    SetSolverChoice(FChoice);
    TRoad::TearDown();
  }
  TNavigationNode& OpenSteelTender() { return OpenCurrentProject("101"); }
  TXMLNode Stored(const std::string& id) {
    const std::optional<std::string> xml = Service->Store().ObjectXml({"qn:scenario", id});
    if (!xml) return {};
    const TXMLNode scenario = LoadXML(*xml);
    EnsureSelectionNamespace(scenario, "op", "xmlns:op='quarnel-optimization-1.0'");
    return scenario;
  }


private:
  uint8_t FChoice = SolverChoiceService;
};

TEST_F(OptimizationRoad, ANewScenarioIsSolvedSavedAndFoundInTheNextSession) {
  OpenSteelTender();
  TAction& optimization = Command("ActionDecisionAnalysis");
  EXPECT_EQ(optimization.Caption(), "Optimization...");
  ASSERT_TRUE(optimization.Enabled()) << "the buyer may analyse the project";

  std::string id;
  Prompt.ExpectModal("TFormBidOptimizationAnalysis", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormBidOptimizationAnalysis&>(modal);
    TBidOptimizationAnalysis& a = form.Analysis();
    [&] {
      EXPECT_EQ(form.Caption(), "Ruroredi Vivevirivora Analysis");
      EXPECT_TRUE(GUseMSXML4) << "the MSXML 4 mode is on while the window is open";
      EXPECT_TRUE(a.UserLock().Locked());
      ASSERT_EQ(form.TreeView->topLevelItemCount(), 1);
      QTreeWidgetItem* root = form.TreeView->topLevelItem(0);
      EXPECT_EQ(root->text(0).toStdString(), "Optimization");
      ASSERT_GE(root->childCount(), 2);
      EXPECT_EQ(root->child(0)->text(0).toStdString(), "Published Scenarios");
      EXPECT_EQ(root->child(0)->child(0)->text(0).toStdString(), "Lowest cost");
      EXPECT_EQ(root->child(1)->text(0).toStdString(), "My Scenarios");

      form.SelectNode(a.FindNodeOfKind(okMyScenarios));
      ASSERT_TRUE(form.ActionNewScenario->Enabled());
      form.ActionNewScenario->Execute();
      TOptimizationNode* node = a.Selected();
      ASSERT_TRUE(node && node->Kind == okScenario);
      id = node->Element.GetAttribute("boscenarioid");
      EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << "numbered by the service";
      EXPECT_EQ(form.ItemOf(node)->text(0).toStdString(), "New Scenario");
      ASSERT_TRUE(form.ActionRunScenario->Enabled());
      form.ActionRunScenario->Execute();
      EXPECT_FALSE(form.ActionRunScenario->Enabled()) << "queued or running";
      ASSERT_TRUE(ProcessUntil([&] { return a.RunningJobId < 0 && !a.Queue().Busy() && a.Queue().Pending().empty(); }));
      QCoreApplication::processEvents();
      node = FindScenario(a.Root(), id);
      ASSERT_TRUE(node);
      EXPECT_EQ(node->Kind, okScenario);
      ASSERT_TRUE(node->Element.SelectSingleNode("op:solution"));
      EXPECT_EQ(node->Element.SelectSingleNode("op:solution").GetAttribute("objectivevalue"), "3505243.2");

      // The award report: the page of the award, with the cost in the project's currency.
      TOptimizationNode* award = nullptr;
      for (auto& child : node->Children)
        if (child->Kind == okAwardReport) award = child.get();
      ASSERT_TRUE(award);
      form.SelectNode(award);
      ASSERT_TRUE(form.WebBrowser->WaitForDocument(20000));
      ProcessUntil([&] { return form.WebBrowser->GetBodyText().find("Total") != std::string::npos; });
      const std::string text = form.WebBrowser->GetBodyText();
      EXPECT_NE(text.find("Award Report: New Scenario"), std::string::npos) << text.substr(0, 300);
      EXPECT_NE(text.find("3,505,243.20"), std::string::npos);
      EXPECT_NE(text.find("Lakeside Films"), std::string::npos);
      form.setWindowState(Qt::WindowNoState);
      form.resize(1400, 900);
      // The page follows the new size once the browser has laid it out again.
      const auto shown = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
      ProcessUntil([&] { return std::chrono::steady_clock::now() > shown; });
      form.grab().save(QString::fromStdString(TestOutputPath("road-optimization-award.png")));
      form.grab().save("/tmp/optwin-analysis-1400x900.png");
    }();
    form.ActionClose->Execute();
    return mrNone;
  });
  optimization.Execute();
  EXPECT_TRUE(Prompt.Done());
  EXPECT_FALSE(GUseMSXML4) << "switched off with the window";
  ASSERT_FALSE(id.empty());
  const TXMLNode stored = Stored(id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored.SelectSingleNode("op:solution").GetAttribute("status"), "1");
  EXPECT_EQ(stored.SelectNodes("op:solution/op:award").Length(), 22);

  // The next session: the scenario is listed under My Scenarios and keeps its award.
  Close();
  OpenSteelTender();
  Prompt.ExpectModal("TFormBidOptimizationAnalysis", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormBidOptimizationAnalysis&>(modal);
    TBidOptimizationAnalysis& a = form.Analysis();
    [&] {
      TOptimizationNode* node = FindScenario(a.Root(), id);
      ASSERT_TRUE(node) << "listed again";
      EXPECT_EQ(node->Parent->Kind, okMyScenarios);
      form.ItemOf(node)->setExpanded(true);
      node = FindScenario(a.Root(), id);
      ASSERT_TRUE(node->Element.SelectSingleNode("op:solution/op:award")) << "loaded with its award";
    }();
    form.ActionClose->Execute();
    return mrNone;
  });
  Command("ActionDecisionAnalysis").Execute();
  EXPECT_TRUE(Prompt.Done());
}

// A stand-in of its own: the data reset below takes the sample's scenarios away.
class OptimizationModelCommandsRoad : public OptimizationRoad {};

TEST_F(OptimizationModelCommandsRoad, PivotGridExportsAndADataResetSeenInTheNextSession) {
  std::vector<std::string> opened;
  SetShellOpenLauncher([&opened](const std::string& address, std::string&) {
    opened.push_back(address);
    return true;
  });
  const std::string folder = MakePrivateTempSubfolder("optimization-road-");
  const std::string pivotBook = folder + "pivot.xlsx";
  const std::string solutionBook = folder + "solution.xlsx";
  const std::string database = folder + "scenario.dat";
  const std::string warning =
      "WARNING: Re-importing the project data into decision optimization will delete ALL scenarios!  Are you sure you "
      "want to continue?";
  OpenSteelTender();
  Prompt.ExpectModal("TFormBidOptimizationAnalysis", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormBidOptimizationAnalysis&>(modal);
    TBidOptimizationAnalysis& a = form.Analysis();
    [&] {
      TOptimizationNode* node = FindScenario(a.Root(), "9001");
      ASSERT_TRUE(node);
      form.ItemOf(node)->setExpanded(true);
      form.SelectNode(FindScenario(a.Root(), "9001"));
      ASSERT_TRUE(form.ActionPivotGrid->Enabled()) << "the published scenario is solved";
      form.setWindowState(Qt::WindowNoState);
      form.resize(1400, 900);
      ASSERT_TRUE(form.WebBrowser->WaitForDocument(20000));
      const auto laidOut = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
      ProcessUntil([&] { return std::chrono::steady_clock::now() > laidOut; });
      form.grab().save(QString::fromStdString(TestOutputPath("road-optimization-model-commands.png")));

      Prompt.ExpectModal("TFormPivotGrid", [&](IModalForm& pivotModal) -> TModalResult {
        auto& pivot = dynamic_cast<TFormPivotGrid&>(pivotModal);
        EXPECT_EQ(pivot.Caption(), "Pivot Grid (Project #P-101: Steel tender -- Lowest cost)");
        QAbstractItemModel* grid = pivot.FramePivotGrid->PivotGrid->model();
        EXPECT_EQ(grid->index(grid->rowCount() - 1, grid->columnCount() - 1).data().toString().toStdString(),
                  "3,505,243.20");
        pivot.resize(1400, 900);
        pivot.show();
        QCoreApplication::processEvents();
        pivot.grab().save(QString::fromStdString(TestOutputPath("road-optimization-pivot-grid.png")));
        Prompt.ExpectFileName(pivotBook);
        pivot.ActionExportToExcel->Execute();
        return mrCancel;
      });
      form.ActionPivotGrid->Execute();
      const std::map<std::string, std::string> pivotDump = sheettest::DumpWorkbook(pivotBook);
      EXPECT_EQ(sheettest::Get(pivotDump, "0.cells.A1"), "text|Project #P-101: Steel tender -- Lowest cost");
      EXPECT_EQ(sheettest::Get(pivotDump, "0.cells.A5"), "text|1. Plant North");

      Prompt.ExpectFileName(solutionBook);
      form.ActionExportDataToExcel->Execute();
      EXPECT_EQ(opened, std::vector<std::string>{solutionBook}) << "opened with the desktop's program";
      const std::map<std::string, std::string> solutionDump = sheettest::DumpWorkbook(solutionBook);
      EXPECT_EQ(sheettest::Get(solutionDump, "0.cells.B2"), "text|Lowest cost");
      EXPECT_EQ(sheettest::Get(solutionDump, "0.cells.B4"), "number|3505243.2");

      // The scenario's report database, exported through "Custom Reports" > "Export Database".
      ASSERT_TRUE(form.ActionCustomReports->Visible()) << "the demo user may run custom reports";
      TAction* exportSingle = form.ActionList->FindAction("ActionExportCustomReportDatabase_SingleScenario", true);
      ASSERT_TRUE(exportSingle && exportSingle->Enabled());
      EXPECT_EQ(exportSingle->Caption(), "Export Single Scenario");
      Prompt.ExpectFileName(database);
      exportSingle->Execute();
      // Read by Python's sqlite3: the 22 awards join their solution.
      EXPECT_EQ(std::system(("/usr/bin/python3 -c \"import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); "
                             "n=c.execute('SELECT count(*) FROM ScenarioAward a JOIN ScenarioSolution s USING "
                             "(boscenarioid, scenariosolutionid)').fetchone()[0]; sys.exit(0 if n == 22 else 1)\" '" +
                             database + "'")
                                .c_str()),
                0);

      // The project's data changed since the analysis was built: reset it.
      ASSERT_TRUE(form.ActionUpdateData->Enabled());
      Prompt.ExpectMessageDlg(warning, mrOk);
      form.ActionUpdateData->Execute();
      EXPECT_FALSE(FindScenario(a.Root(), "9001"));
      EXPECT_FALSE(form.ActionUpdateData->Enabled()) << "the data is up to date";
    }();
    form.ActionClose->Execute();
    return mrNone;
  });
  Command("ActionDecisionAnalysis").Execute();
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  SetShellOpenLauncher({});

  // The next session: the model is the rebuilt one and no scenario is left.
  Close();
  OpenSteelTender();
  Prompt.ExpectModal("TFormBidOptimizationAnalysis", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormBidOptimizationAnalysis&>(modal);
    TBidOptimizationAnalysis& a = form.Analysis();
    EXPECT_EQ(a.EventXml.GetAttribute("bidoptimizationrevision"), "8");
    EXPECT_FALSE(FindScenario(a.Root(), "9001"));
    EXPECT_FALSE(FindScenario(a.Root(), "9002"));
    EXPECT_FALSE(form.ActionUpdateData->Enabled());
    form.ActionClose->Execute();
    return mrNone;
  });
  Command("ActionDecisionAnalysis").Execute();
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

TEST_F(OptimizationRoad, ASealedProjectIsRefused) {
  TNavigationNode& project = OpenSteelTender();
  project.Element().RemoveAttribute("unsealeddatetime");
  Service->ClearRequests();
  try {
    Command("ActionDecisionAnalysis").Execute();
    ADD_FAILURE() << "opened";
  } catch (const EQuarnelError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Optimization is unavailable while the project is sealed.  Please try again once the project has been "
              "unsealed.");
  }
  for (const TLocalServiceRequest& request : Service->Requests()) EXPECT_NE(request.RootName, "userlock");
}

}  // namespace
