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
#include "client/optimization/ui/UnitFormBidOptimizationFreightSelection.h"
#include "client/optimization/ui/UnitFormBidOptimizationScenarioProperties.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "platform/ui/UnitControls.h"
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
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

void Snap(QWidget& window, const std::string& name) {
  window.show();
  QCoreApplication::processEvents();
  std::filesystem::create_directories("/tmp/optdlg-shots");
  window.grab().save(QString::fromStdString("/tmp/optdlg-shots/" + name));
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
      // The wizard: a name, one entry left out, freight left out with a bracket forced for the
      // carrier, then Finish.
      Prompt.ExpectModal("TFormBidOptimizationScenarioProperties", [&](IModalForm& wizardModal) -> TModalResult {
        auto& wizard = dynamic_cast<TFormBidOptimizationScenarioProperties&>(wizardModal);
        EXPECT_EQ(wizard.Caption(), "Scenario Properties");
        EXPECT_EQ(wizard.ButtonNext->text().toStdString(), "Next >");
        wizard.resize(1100, 700);
        Snap(wizard, "scenario-wizard-name.png");
        EXPECT_THROW(wizard.ActionNextExecute(), EQuarnelError) << "a scenario needs a name";
        wizard.EditName->setText("Road scenario");
        emit wizard.EditName->textEdited("Road scenario");
        wizard.MemoDescription->setPlainText("Made on the road");
        wizard.ActionNextExecute();
        EXPECT_EQ(wizard.PageIndex(), 1);
        QTreeWidgetItem* groups = wizard.TreeViewItems->topLevelItem(0);
        EXPECT_EQ(groups->text(0).toStdString(), "All Item Groups");
        QTreeWidgetItem* south = groups->child(1);
        EXPECT_EQ(south->text(0).toStdString(), "2. Plant South");
        south->child(2)->setCheckState(0, Qt::Unchecked);
        EXPECT_EQ(south->checkState(0), Qt::PartiallyChecked);
        // The summary page of the selected node beside the tree.
        wizard.TreeViewItems->setCurrentItem(south);
        wizard.show();
        EXPECT_TRUE(wizard.WebBrowserItems->WaitForDocument(20000));
        ProcessUntil([&] { return wizard.WebBrowserItems->GetBodyText().find("individual items") != std::string::npos; });
        EXPECT_NE(wizard.WebBrowserItems->GetBodyText().find("3 of 4 individual items"), std::string::npos)
            << wizard.WebBrowserItems->GetBodyText().substr(0, 300);
        const auto drawn = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
        ProcessUntil([&] { return std::chrono::steady_clock::now() > drawn; });
        Snap(wizard, "scenario-wizard-items.png");
        wizard.ActionNextExecute();
        EXPECT_TRUE(wizard.ActionList->FindAction("ActionNewAllocationConstraint", true)->Enabled());
        EXPECT_FALSE(wizard.ActionList->FindAction("ActionNewQualitativeConstraint", true)->Enabled())
            << "the qualitative editor comes later";
        Snap(wizard, "scenario-wizard-constraints.png");
        wizard.ActionNextExecute();
        wizard.ActionNextExecute();
        EXPECT_EQ(wizard.PageIndex(), 4) << "the steel tender is a freight model";
        EXPECT_EQ(wizard.ButtonNext->text().toStdString(), "Finish");
        EXPECT_TRUE(wizard.RadioButtonFreightConservativeEstimation->isChecked());
        Snap(wizard, "scenario-wizard-freight.png");
        EXPECT_TRUE(wizard.ActionNext->Enabled()) << "the name was changed";
        // The sample's only carrier bids no goods: with freight no bidder could ship, so this
        // scenario leaves freight out; its overrides are kept for later.
        wizard.RadioButtonFreightExclude->setChecked(true);
        Prompt.ExpectModal("TFormBidOptimizationFreightSelection", [&](IModalForm& freightModal) -> TModalResult {
          auto& freight = dynamic_cast<TFormBidOptimizationFreightSelection&>(freightModal);
          EXPECT_EQ(freight.Caption(), "Freight Selection");
          EXPECT_FALSE(freight.ActionFinish->Enabled());
          // The carrier of the sample's freight bid.
          int harbor = -1;
          for (size_t i = 0; i < freight.Model().Carriers().size(); ++i)
            if (freight.Model().Carriers()[i].Caption.rfind("Harbor Box Co.", 0) == 0) harbor = static_cast<int>(i);
          if (harbor < 0) {
            ADD_FAILURE() << "the carrier is not listed";
            return mrCancel;
          }
          EXPECT_FALSE(freight.Model().Carriers()[harbor].QualifiedBidder) << "drawn grey";
          freight.ComboBoxBidder->SetItemIndex(harbor);
          EXPECT_TRUE(freight.ChooseCarrier(harbor));
          EXPECT_EQ(freight.Grid->item(1, 0)->text().toStdString(), "1. Plant North");
          EXPECT_EQ(freight.Grid->item(1, 2)->text().toStdString(), "€38.00");
          freight.resize(900, 500);
          Snap(freight, "freight-selection.png");
          // Plant North: the bracket from 0 units in place of the chosen one.
          EXPECT_TRUE(freight.SelectCell(1, 1));
          EXPECT_TRUE(freight.ActionUseBracket->Enabled());
          freight.ActionUseBracket->Execute();
          EXPECT_TRUE(freight.ActionFinish->Enabled());
          freight.ActionFinish->Execute();
          return mrNone;
        });
        wizard.ButtonAdvancedFreight->click();
        EXPECT_TRUE(wizard.ActionNext->Enabled()) << "changed in the dialog";
        wizard.ActionNextExecute();
        return mrNone;
      });
      form.ActionNewScenario->Execute();
      TOptimizationNode* node = a.Selected();
      ASSERT_TRUE(node && node->Kind == okScenario);
      id = node->Element.GetAttribute("boscenarioid");
      EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << "numbered by the service";
      EXPECT_EQ(form.ItemOf(node)->text(0).toStdString(), "Road scenario");
      ASSERT_TRUE(form.ActionRunScenario->Enabled());
      form.ActionRunScenario->Execute();
      EXPECT_FALSE(form.ActionRunScenario->Enabled()) << "queued or running";
      ASSERT_TRUE(ProcessUntil([&] { return a.RunningJobId < 0 && !a.Queue().Busy() && a.Queue().Pending().empty(); }));
      QCoreApplication::processEvents();
      node = FindScenario(a.Root(), id);
      ASSERT_TRUE(node);
      EXPECT_EQ(node->Kind, okScenario);
      ASSERT_TRUE(node->Element.SelectSingleNode("op:solution"));
      // Without entry 505 (800 bars at 688.20).
      EXPECT_NEAR(XmlStrToFloatDef(node->Element.SelectSingleNode("op:solution").GetAttribute("objectivevalue"), 0),
                  3505243.2 - 800 * 688.2, 1e-4);

      // The award report: the page of the award, with the cost in the project's currency.
      TOptimizationNode* award = nullptr;
      for (auto& child : node->Children)
        if (child->Kind == okAwardReport) award = child.get();
      ASSERT_TRUE(award);
      form.SelectNode(award);
      ASSERT_TRUE(form.WebBrowser->WaitForDocument(20000));
      ProcessUntil([&] { return form.WebBrowser->GetBodyText().find("Total") != std::string::npos; });
      const std::string text = form.WebBrowser->GetBodyText();
      EXPECT_NE(text.find("Award Report: Road scenario"), std::string::npos) << text.substr(0, 300);
      EXPECT_NE(text.find("2,954,683.20"), std::string::npos);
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
  EXPECT_EQ(stored.SelectNodes("op:solution/op:award").Length(), 21);
  EXPECT_EQ(stored.GetAttribute("description"), "Made on the road");
  EXPECT_TRUE(stored.SelectSingleNode("op:scenario/op:excludeitems/op:excludeitem[@boitemgroupitemid = '505']"));
  const TXMLNode override_ = stored.SelectSingleNode("op:scenario/op:freightoverrides/op:freightoverride");
  ASSERT_TRUE(override_);
  EXPECT_EQ(override_.GetAttribute("eventattendeeid"), "505");
  EXPECT_EQ(override_.GetAttribute("boitemgroupid"), "401");
  EXPECT_EQ(override_.GetAttribute("bofreightsheetbracketid"), "711");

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
      // "Edit..." shows the saved settings again.
      form.SelectNode(node);
      ASSERT_TRUE(form.ActionEditProperties->Enabled());
      Prompt.ExpectModal("TFormBidOptimizationScenarioProperties", [&](IModalForm& wizardModal) -> TModalResult {
        auto& wizard = dynamic_cast<TFormBidOptimizationScenarioProperties&>(wizardModal);
        EXPECT_EQ(wizard.EditName->text().toStdString(), "Road scenario");
        EXPECT_EQ(wizard.MemoDescription->toPlainText().toStdString(), "Made on the road");
        EXPECT_EQ(wizard.TreeViewItems->topLevelItem(0)->child(1)->child(2)->checkState(0), Qt::Unchecked);
        return mrCancel;
      });
      form.ActionEditProperties->Execute();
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
