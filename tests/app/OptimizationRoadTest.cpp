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
#include "client/optimization/ui/UnitFormBidOptimizationSolverOptions.h"
#include "client/optimization/ui/UnitFormBidOptimizationFreightSheetProperties.h"
#include "client/optimization/ui/UnitFormBidOptimizationImportItems.h"
#include "client/optimization/ui/UnitFormBidOptimizationItemGroupProperties.h"
#include "client/optimization/ui/UnitFormBidOptimizationSetupWizard.h"
#include "client/shell/ui/UnitFrameImport.h"
#include <QSpinBox>
#include <QTreeWidget>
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

// Keeps the Qt event loop turning until the condition holds, since queued jobs, timers and browser
// pages make progress only while events are processed. The condition is tested before the limit,
// so one that already holds returns true at once. After 60 seconds the result is false. Callers
// that ignore the result check the awaited state themselves right afterwards.
template <class Condition>
bool ProcessUntil(Condition condition) {
  // The steady clock doesn't follow changes of the system time, so such a change can neither cut
  // the wait short nor stretch it.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    // The 20 ms cap one pass, so the condition and the limit are looked at again even when events
    // keep coming in.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Searches depth first, a node before its children, and returns the first scenario with this id,
// or null for a null node or no match. From the root it covers published scenarios as well as the
// user's own. The result is a plain pointer into the tree, so the tests search again after a step
// that may rebuild nodes instead of keeping an old pointer.
TOptimizationNode* FindScenario(TOptimizationNode* node, const std::string& id) {
  if (!node) return nullptr;
  // The kind is tested along with the id, so a report node below a scenario isn't taken for the
  // scenario even if its element carries the same id.
  if (IsScenarioKind(node->Kind) && node->Element.GetAttribute("boscenarioid") == id) return node;
  for (auto& child : node->Children)
    if (TOptimizationNode* found = FindScenario(child.get(), id)) return found;
  return nullptr;
}

// Saves a picture of a window under the folder named by ROAD_SCREENSHOTS, or under the default
// when the variable isn't set. The window is shown and events are processed first, so that layout
// and painting are done before the grab. The result of save isn't checked, so an unwritten picture
// doesn't fail a test.
void Snap(QWidget& window, const std::string& name) {
  window.show();
  QCoreApplication::processEvents();
  const char* chosen = std::getenv("ROAD_SCREENSHOTS");
  const std::string folder = chosen ? chosen : "/tmp/optdlg-shots";
  std::filesystem::create_directories(folder);
  window.grab().save(QString::fromStdString(folder + "/" + name));
}

// The setup road's windows, grabbed for a look.
void SetupShot(QWidget& window, const std::string& name) {
  window.show();
  QCoreApplication::processEvents();
  // The folder is fixed here, so ROAD_SCREENSHOTS doesn't move these pictures. A folder that
  // exists already is no error.
  std::filesystem::create_directories("/tmp/optwiz-shots");
  window.grab().save(QString::fromStdString("/tmp/optwiz-shots/" + name));
}

// The fixture shared by the optimisation tests. The solver choice is set through free functions
// and outlives a single test, so it is switched to the local solver before each test and put back
// afterwards. The helpers open the sample project and read a scenario as the service has stored
// it.
class OptimizationRoad : public road_test::TSuiteServiceRoad {
protected:
  void SetUp() override {
    TSuiteServiceRoad::SetUp();
    // Must be read before the arguments are applied. Taken later, it would hold the local solver,
    // and TearDown would hand that on to the tests that follow.
    FChoice = SolverChoice();
    // As "/lpsolve" on the command line.
    ApplySolverChoiceArguments({"/lpsolve"});
  }
  // GoogleTest runs this also after a failed ASSERT in the test body, so a broken test doesn't
  // leave its solver choice behind.
  void TearDown() override {
    SetSolverChoice(FChoice);
    TRoad::TearDown();
  }
  // "101" is the project's id. The setup test reads the optimisation model from the store under
  // the same number, as op:event 101.
  TNavigationNode& OpenSteelTender() { return OpenCurrentProject("101"); }
  // Reads the scenario from the service's store and not from the client's tree, so a check on it
  // proves that the data was saved. An unknown id gives an empty node, which callers test before
  // they read from it.
  TXMLNode Stored(const std::string& id) {
    const std::optional<std::string> xml = Service->Store().ObjectXml({"qn:scenario", id});
    if (!xml) return {};
    const TXMLNode scenario = LoadXML(*xml);
    // The XPath queries of the tests use the prefix "op", so it has to be bound to the namespace
    // before the node is handed out.
    EnsureSelectionNamespace(scenario, "op", "xmlns:op='quarnel-optimization-1.0'");
    return scenario;
  }


private:
  // The initial value stands only until SetUp stores the choice that is really in force.
  uint8_t FChoice = SolverChoiceService;
};

// Each window is announced with ExpectModal before the action that opens it. Execute returns only
// after the dialog is over, so the handler is the only place where the test can work with the open
// window. Handlers nest in the same way for dialogs opened from dialogs. Handlers end with mrNone
// once they have run the window's own closing action, and with mrCancel to leave a dialog without
// its changes.
TEST_F(OptimizationRoad, ANewScenarioIsSolvedSavedAndFoundInTheNextSession) {
  OpenSteelTender();
  TAction& optimization = Command("ActionDecisionAnalysis");
  EXPECT_EQ(optimization.Caption(), "Optimization...");
  ASSERT_TRUE(optimization.Enabled()) << "the buyer may analyse the project";

  // Filled inside the handler and used after it, to find the scenario in the store and again in
  // the second session.
  std::string id;
  Prompt.ExpectModal("TFormBidOptimizationAnalysis", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormBidOptimizationAnalysis&>(modal);
    TBidOptimizationAnalysis& a = form.Analysis();
    // ASSERT macros leave a function with a plain return, which doesn't compile in a handler that
    // returns a TModalResult. The inner lambda returns void, so they can be used here. A failed
    // ASSERT leaves only this lambda, and the window is still closed below it.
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

      // "Solver Options..." shows the model's settings; Cancel keeps them.
      ASSERT_TRUE(form.ActionSolverOptions->Enabled());
      // Has to be in place before the action runs, because Execute opens the dialog and comes back
      // only when it has ended. That is also why Done can be checked on the very next line.
      Prompt.ExpectModal("TFormBidOptimizationSolverOptions", [&](IModalForm& optionsModal) -> TModalResult {
        auto& options = dynamic_cast<TFormBidOptimizationSolverOptions&>(optionsModal);
        EXPECT_EQ(options.Caption(), "Solver Options");
        Snap(options, "solver-options.png");
        return mrCancel;
      });
      form.ActionSolverOptions->Execute();
      EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();

      // The scenario is created with My Scenarios selected. The second session checks that this
      // folder is its parent.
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
        // The step is called directly and not through the button, so the error comes straight back
        // to EXPECT_THROW. The wizard stays on its first page, as the next successful call leads
        // to page 1.
        EXPECT_THROW(wizard.ActionNextExecute(), EQuarnelError) << "a scenario needs a name";
        wizard.EditName->setText("Road scenario");
        // Qt emits textEdited only for typing, not for setText. The signal is sent by hand so that
        // the wizard sees the name as a user's change.
        emit wizard.EditName->textEdited("Road scenario");
        wizard.MemoDescription->setPlainText("Made on the road");
        wizard.ActionNextExecute();
        // Pages count from 0: name, items, constraints, adjustments and freight, so freight is
        // page 4, where the Next button reads "Finish".
        EXPECT_EQ(wizard.PageIndex(), 1);
        QTreeWidgetItem* groups = wizard.TreeViewItems->topLevelItem(0);
        EXPECT_EQ(groups->text(0).toStdString(), "All Item Groups");
        QTreeWidgetItem* south = groups->child(1);
        EXPECT_EQ(south->text(0).toStdString(), "2. Plant South");
        // The third entry of Plant South, stored later as excluded entry 505. One of four entries
        // is now off, so the group shows as partially checked and the summary page must say "3 of
        // 4 individual items".
        south->child(2)->setCheckState(0, Qt::Unchecked);
        EXPECT_EQ(south->checkState(0), Qt::PartiallyChecked);
        // The summary page of the selected node beside the tree.
        wizard.TreeViewItems->setCurrentItem(south);
        wizard.show();
        EXPECT_TRUE(wizard.WebBrowserItems->WaitForDocument(20000));
        // A loaded document may not have its text in place yet, so the text is awaited as well. If
        // it never comes, the check below fails and prints what the page held.
        ProcessUntil([&] { return wizard.WebBrowserItems->GetBodyText().find("individual items") != std::string::npos; });
        EXPECT_NE(wizard.WebBrowserItems->GetBodyText().find("3 of 4 individual items"), std::string::npos)
            << wizard.WebBrowserItems->GetBodyText().substr(0, 300);
        // A plain pause: the condition looks only at the clock, while events go on being
        // processed. It gives the browser a second to paint before the picture is taken.
        const auto drawn = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
        ProcessUntil([&] { return std::chrono::steady_clock::now() > drawn; });
        Snap(wizard, "scenario-wizard-items.png");
        wizard.ActionNextExecute();
        EXPECT_TRUE(wizard.ActionList->FindAction("ActionNewAllocationConstraint", true)->Enabled());
        EXPECT_TRUE(wizard.ActionList->FindAction("ActionNewQualitativeConstraint", true)->Enabled());
        Snap(wizard, "scenario-wizard-constraints.png");
        wizard.ActionNextExecute();
        EXPECT_EQ(wizard.PageIndex(), 3);
        Snap(wizard, "scenario-wizard-adjustments.png");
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
          // Compares only the start of the caption, since rfind from position 0 can match nowhere
          // else, so text after the name does no harm. The loop runs to the end, so with several
          // matches the last one counts.
          for (size_t i = 0; i < freight.Model().Carriers().size(); ++i)
            if (freight.Model().Carriers()[i].Caption.rfind("Harbor Box Co.", 0) == 0) harbor = static_cast<int>(i);
          // An ASSERT can't be used here because the handler returns a value. The failure is
          // recorded by hand, and the dialog is cancelled before -1 could be used as an index.
          if (harbor < 0) {
            ADD_FAILURE() << "the carrier is not listed";
            return mrCancel;
          }
          EXPECT_FALSE(freight.Model().Carriers()[harbor].QualifiedBidder) << "drawn grey";
          // The same index serves the combo box and the model's carrier list, so the test relies
          // on both having the same order.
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
        // On the last page this step is "Finish": it ends the wizard, and the new scenario is the
        // selected node when the action returns.
        wizard.ActionNextExecute();
        return mrNone;
      });
      form.ActionNewScenario->Execute();
      TOptimizationNode* node = a.Selected();
      ASSERT_TRUE(node && node->Kind == okScenario);
      id = node->Element.GetAttribute("boscenarioid");
      // No character outside 0 to 9 may be found. An empty id would get through this check too,
      // which is why the id is tested for being empty after the window has closed.
      EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << "numbered by the service";
      EXPECT_EQ(form.ItemOf(node)->text(0).toStdString(), "Road scenario");
      ASSERT_TRUE(form.ActionRunScenario->Enabled());
      form.ActionRunScenario->Execute();
      EXPECT_FALSE(form.ActionRunScenario->Enabled()) << "queued or running";
      // Running only puts the scenario in the queue, and the work moves on while events are
      // processed. All three conditions are needed: no job running, the queue not busy and nothing
      // pending. With one alone, the moment between two jobs could pass for the end.
      ASSERT_TRUE(ProcessUntil([&] { return a.RunningJobId < 0 && !a.Queue().Busy() && a.Queue().Pending().empty(); }));
      // One more pass for events that the end of the job may have left in the queue, before the
      // tree is read.
      QCoreApplication::processEvents();
      // Searched again by id, so that no pointer from before the run is used, in case the run has
      // replaced the node.
      node = FindScenario(a.Root(), id);
      ASSERT_TRUE(node);
      EXPECT_EQ(node->Kind, okScenario);
      ASSERT_TRUE(node->Element.SelectSingleNode("op:solution"));
      // Without entry 505 (800 bars at 688.20).
      EXPECT_NEAR(XmlStrToFloatDef(node->Element.SelectSingleNode("op:solution").GetAttribute("objectivevalue"), 0),
                  3505243.2 - 800 * 688.2, 1e-4);

      // The award report: the page of the award, with the cost in the project's currency.
      TOptimizationNode* award = nullptr;
      // The reports are direct children of the scenario, so a search one level deep is enough.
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
      // The window state is cleared before the resize, so that a maximised window takes on the
      // fixed size of the picture.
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
  // Runs the whole session: it returns only after the handler above has closed the window. What
  // follows therefore looks at the state after closing.
  optimization.Execute();
  EXPECT_TRUE(Prompt.Done());
  EXPECT_FALSE(GUseMSXML4) << "switched off with the window";
  // Stops here if the handler never got as far as reading the id, since the store lookups below
  // would mean nothing without it.
  ASSERT_FALSE(id.empty());
  const TXMLNode stored = Stored(id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored.SelectSingleNode("op:solution").GetAttribute("status"), "1");
  // One award fewer than the 22 of the "Lowest cost" scenario, in step with the one entry that was
  // left out.
  EXPECT_EQ(stored.SelectNodes("op:solution/op:award").Length(), 21);
  EXPECT_EQ(stored.GetAttribute("description"), "Made on the road");
  EXPECT_TRUE(stored.SelectSingleNode("op:scenario/op:excludeitems/op:excludeitem[@boitemgroupitemid = '505']"));
  // The override is stored although the scenario leaves freight out, so it is there if freight is
  // turned on later. The 505 checked below is an eventattendeeid and has nothing to do with the
  // excluded entry 505 above.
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
      // Expanding the item makes the client load the scenario's details. The node is looked up
      // again afterwards, because loading may put a new one in its place.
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
        // The same path through the tree, second group and third entry, that was unticked in the
        // first session.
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

// Works on the published sample scenario 9001. The exports come first and the data reset last,
// because the reset deletes the scenarios that the exports need.
TEST_F(OptimizationModelCommandsRoad, PivotGridExportsAndADataResetSeenInTheNextSession) {
  std::vector<std::string> opened;
  // Stands in for the desktop: it notes each address and reports success without starting a
  // program. It holds a reference to a local variable, so it has to be taken out again before the
  // test ends.
  SetShellOpenLauncher([&opened](const std::string& address, std::string&) {
    opened.push_back(address);
    return true;
  });
  // File names are appended without a separator, so the folder's path has to end with one.
  const std::string folder = MakePrivateTempSubfolder("optimization-road-");
  const std::string pivotBook = folder + "pivot.xlsx";
  const std::string solutionBook = folder + "solution.xlsx";
  const std::string database = folder + "scenario.dat";
  // The full text for the message expected further down, with its two spaces between the
  // sentences.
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
      // Time for the page to follow the new window size before the picture is taken.
      const auto laidOut = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
      ProcessUntil([&] { return std::chrono::steady_clock::now() > laidOut; });
      form.grab().save(QString::fromStdString(TestOutputPath("road-optimization-model-commands.png")));

      Prompt.ExpectModal("TFormPivotGrid", [&](IModalForm& pivotModal) -> TModalResult {
        auto& pivot = dynamic_cast<TFormPivotGrid&>(pivotModal);
        EXPECT_EQ(pivot.Caption(), "Pivot Grid (Project #P-101: Steel tender -- Lowest cost)");
        QAbstractItemModel* grid = pivot.FramePivotGrid->PivotGrid->model();
        // The bottom right cell holds the grand total, shown with separators. The solution
        // workbook must hold the same amount as the plain number 3505243.2.
        EXPECT_EQ(grid->index(grid->rowCount() - 1, grid->columnCount() - 1).data().toString().toStdString(),
                  "3,505,243.20");
        pivot.resize(1400, 900);
        pivot.show();
        QCoreApplication::processEvents();
        pivot.grab().save(QString::fromStdString(TestOutputPath("road-optimization-pivot-grid.png")));
        // The answer for the file dialog has to be ready before the export asks for a name.
        Prompt.ExpectFileName(pivotBook);
        pivot.ActionExportToExcel->Execute();
        return mrCancel;
      });
      form.ActionPivotGrid->Execute();
      // The dump maps a key of sheet index and cell, such as "0.cells.A5", to type and value
      // joined by a bar. A number stored as text would therefore fail a check for "number|". The
      // workbook can be read here because the export was finished before the pivot window closed.
      const std::map<std::string, std::string> pivotDump = sheettest::DumpWorkbook(pivotBook);
      EXPECT_EQ(sheettest::Get(pivotDump, "0.cells.A1"), "text|Project #P-101: Steel tender -- Lowest cost");
      EXPECT_EQ(sheettest::Get(pivotDump, "0.cells.A5"), "text|1. Plant North");

      Prompt.ExpectFileName(solutionBook);
      form.ActionExportDataToExcel->Execute();
      // The list must hold exactly this one file, so it also shows that the pivot export opened
      // nothing through the launcher.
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
      // The reset asks before it deletes, so the answer mrOk is laid ready before the action runs.
      Prompt.ExpectMessageDlg(warning, mrOk);
      form.ActionUpdateData->Execute();
      // The open window must drop the scenario at once, not just in the next session.
      EXPECT_FALSE(FindScenario(a.Root(), "9001"));
      EXPECT_FALSE(form.ActionUpdateData->Enabled()) << "the data is up to date";
    }();
    form.ActionClose->Execute();
    return mrNone;
  });
  Command("ActionDecisionAnalysis").Execute();
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  // Takes out the launcher that refers to this test's local list, before the second session
  // starts.
  SetShellOpenLauncher({});

  // The next session: the model is the rebuilt one and no scenario is left.
  Close();
  OpenSteelTender();
  Prompt.ExpectModal("TFormBidOptimizationAnalysis", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormBidOptimizationAnalysis&>(modal);
    TBidOptimizationAnalysis& a = form.Analysis();
    // This handler uses only EXPECT checks, which don't return, so it needs no inner lambda.
    // Scenario 9002 is looked for as well as 9001, because the reset has to remove them all.
    EXPECT_EQ(a.EventXml.GetAttribute("bidoptimizationrevision"), "8");
    EXPECT_FALSE(FindScenario(a.Root(), "9001"));
    EXPECT_FALSE(FindScenario(a.Root(), "9002"));
    EXPECT_FALSE(form.ActionUpdateData->Enabled());
    form.ActionClose->Execute();
    return mrNone;
  });
  Command("ActionDecisionAnalysis").Execute();
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  // With an error code remove_all doesn't throw, so a leftover temporary file can't fail the test.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// A stand-in of its own: the setup changes the sample model.
class OptimizationSetupRoad : public OptimizationRoad {};

// "Setup..." on the steel tender: items with their groups and quantities imported from a workbook
// that openpyxl wrote, a quantity of Plant North changed in "Item Group Properties", a bracket
// added to the road freight sheet, Finish; the next session finds all of it in the model.
TEST_F(OptimizationSetupRoad, TheSetupWizardsChangesAreSavedAndSeenInTheNextSession) {
  const std::string folder = MakePrivateTempSubfolder("optimization-setup-road-");
  const std::string book = folder + "quantities.xlsx";
  // A heading and three rows. "Steel strapping" appears in two plants, so the rows bring two new
  // items and two new groups. The list of items must grow from 20 to 22 and that of groups from 3
  // to 5. An ASSERT, because nothing below works without the workbook.
  ASSERT_EQ(std::system(("/usr/bin/python3 -c \"import openpyxl,sys; b=openpyxl.Workbook(); s=b.active; "
                         "s.title='Quantities'; s.append(['Plant', 'Item', 'Quantity', 'Weight']); "
                         "s.append(['Plant West', 'Wire mesh roll', 120, 45.5]); "
                         "s.append(['Plant West', 'Steel strapping', 800, 0.3]); "
                         "s.append(['Yard East', 'Steel strapping', 50, 0.3]); b.save(sys.argv[1])\" '" +
                         book + "'")
                            .c_str()),
            0);
  OpenSteelTender();
  Prompt.ExpectModal("TFormBidOptimizationAnalysis", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormBidOptimizationAnalysis&>(modal);
    [&] {
      EXPECT_EQ(form.ActionBidOptimizationSetup->Caption(), "Setup...");
      ASSERT_TRUE(form.ActionBidOptimizationSetup->Enabled()) << "the buyer may set the model up";
      EXPECT_TRUE(form.ActionCustomFields->Enabled());
      // The dialogs nest up to three deep here: the analysis window, the setup wizard and the
      // dialogs opened from it. Each handler is registered inside the one for the window that
      // opens it.
      Prompt.ExpectModal("TFormBidOptimizationSetupWizard", [&](IModalForm& wizardModal) -> TModalResult {
        auto& wizard = dynamic_cast<TFormBidOptimizationSetupWizard&>(wizardModal);
        [&] {
          EXPECT_EQ(wizard.Caption(), "Bid Optimization Setup Wizard");
          EXPECT_TRUE(wizard.UserLock().Locked()) << "the setup lock is held";
          ASSERT_EQ(wizard.ListViewItems->topLevelItemCount(), 20);
          EXPECT_EQ(wizard.ListViewItems->topLevelItem(1)->text(3).toStdString(), "100 Sheet");
          EXPECT_EQ(wizard.ButtonNext->text().toStdString(), "Next >");
          EXPECT_FALSE(wizard.ActionBack->Enabled());
          wizard.resize(1000, 640);
          SetupShot(wizard, "setup-wizard-items.png");
          // The workbook: groups, items and quantities.
          Prompt.ExpectModal("TFormBidOptimizationImportItems", [&](IModalForm& importModal) -> TModalResult {
            auto& import = dynamic_cast<TFormBidOptimizationImportItems&>(importModal);
            import.RadioButtonImportItemGroups->setChecked(true);
            import.FrameImport->EditFileName->setText(QString::fromStdString(book));
            SetupShot(import, "setup-import-items-file.png");
            import.FrameImport->ActionNextExecute();
            import.FrameImport->Params.EditStartImport->setValue(2);
            TFrameImportModel& rows = import.FrameImport->Model();
            // The import starts at row 2, so the heading isn't counted and three rows remain.
            EXPECT_EQ(rows.RowCount(), 3);
            const int fields[4] = {0, 1, 10, 4};  // group name, item name, quantity, weight
            // The position in the array is the workbook's column and the value is the field it
            // fills, so the third column goes to field 10, the quantity. The assignment has to
            // come before the last step, which carries out the import.
            for (int column = 0; column < 4; ++column) rows.SetColumnFieldIndex(column, fields[column]);
            import.FrameImport->RefreshPreview();
            SetupShot(import, "setup-import-items-columns.png");
            import.FrameImport->ActionNextExecute();
            return mrNone;
          });
          wizard.ActionImportItems->Execute();
          // Index 20 is the first row after the 20 sample items, so the checks below look at the
          // first imported item.
          ASSERT_EQ(wizard.ListViewItems->topLevelItemCount(), 22);
          EXPECT_EQ(wizard.ListViewItems->topLevelItem(20)->text(1).toStdString(), "Wire mesh roll");
          EXPECT_EQ(wizard.ListViewItems->topLevelItem(20)->text(5).toStdString(), "45.5");
          wizard.ActionNextExecute();
          ASSERT_EQ(wizard.PageIndex(), 1);
          // The imported groups follow the three of the sample: index 3 is Plant West, numbered 4
          // because the shown numbers start at 1, and index 4 is Yard East.
          ASSERT_EQ(wizard.ListViewItemGroups->topLevelItemCount(), 5);
          EXPECT_EQ(wizard.ListViewItemGroups->topLevelItem(3)->text(1).toStdString(), "Plant West");
          EXPECT_EQ(wizard.ListViewItemGroups->topLevelItem(3)->text(0).toStdString(), "4");
          EXPECT_EQ(wizard.ActionNewItemGroup->Caption(), "&New Destination...") << "a freight model";
          SetupShot(wizard, "setup-wizard-destinations.png");
          // Plant North: 750 tonnes of hot-rolled coil instead of 700.
          wizard.SelectRow(slItemGroups, 0);
          ASSERT_TRUE(wizard.ActionEditItemGroupProperties->Enabled());
          Prompt.ExpectModal("TFormBidOptimizationItemGroupProperties", [&](IModalForm& groupModal) -> TModalResult {
            auto& group = dynamic_cast<TFormBidOptimizationItemGroupProperties&>(groupModal);
            EXPECT_EQ(group.EditName->text().toStdString(), "Plant North");
            // As many rows as there are items after the import, so the new items can be given
            // quantities here too.
            EXPECT_EQ(group.Grid->rowCount(), 22);
            EXPECT_EQ(group.Grid->item(0, 0)->text().toStdString(), "Hot-rolled coil");
            EXPECT_EQ(group.Grid->item(0, 1)->text().toStdString(), "700");
            EXPECT_FALSE(group.ActionFinish->Enabled()) << "nothing changed yet";
            // The cell is made current before its text changes, as it would be for a user typing
            // into it. The change is what enables Finish.
            group.Grid->setCurrentCell(0, 1);
            group.Grid->item(0, 1)->setText("750");
            EXPECT_TRUE(group.ActionFinish->Enabled());
            group.resize(640, 560);
            SetupShot(group, "setup-item-group.png");
            group.ActionFinish->Execute();
            return mrNone;
          });
          wizard.ActionEditItemGroupProperties->Execute();
          wizard.ActionNextExecute();
          ASSERT_EQ(wizard.PageIndex(), 2);
          EXPECT_EQ(wizard.ButtonNext->text().toStdString(), "Finish");
          // Road freight: a bracket from 5,000 units.
          wizard.SelectRow(slFreightSheets, 0);
          Prompt.ExpectModal("TFormBidOptimizationFreightSheetProperties", [&](IModalForm& sheetModal) -> TModalResult {
            auto& sheet = dynamic_cast<TFormBidOptimizationFreightSheetProperties&>(sheetModal);
            [&] {
              EXPECT_EQ(sheet.EditName->text().toStdString(), "Road freight");
              sheet.ActionNextExecute();
              ASSERT_EQ(sheet.PageIndex(), 1);
              ASSERT_EQ(sheet.ListViewFreightBrackets->topLevelItemCount(), 3);
              // Lays ready the answer to the input box that the next action opens.
              Prompt.ExpectInputQuery("Please enter the minimum freight units", true, "5000");
              sheet.ActionNewFreightBracketPartialLoad->Execute();
              // The new bracket goes in at index 1 and not at the end, and the fixed load rate
              // stays last, moving on to index 3.
              ASSERT_EQ(sheet.ListViewFreightBrackets->topLevelItemCount(), 4);
              EXPECT_EQ(sheet.ListViewFreightBrackets->topLevelItem(1)->text(0).toStdString(), "5,000 +");
              EXPECT_EQ(sheet.ListViewFreightBrackets->topLevelItem(3)->text(0).toStdString(), "(fixed load rate)");
              EXPECT_FALSE(sheet.ActionNewFreightBracketFullLoad->Enabled());
              SetupShot(sheet, "setup-freight-brackets.png");
              sheet.ActionNextExecute();
              // The numbers agree with the five destinations and the four brackets, so the group
              // import and the new bracket both show up in the freight map.
              EXPECT_EQ(sheet.GridFreight->rowCount(), 5);
              EXPECT_EQ(sheet.GridFreight->columnCount(), 4);
              SetupShot(sheet, "setup-freight-map.png");
              ASSERT_TRUE(sheet.ActionNext->Enabled()) << "a bracket was added";
              sheet.ActionNextExecute();
            }();
            return mrNone;
          });
          wizard.ActionEditFreightSheetProperties->Execute();
          ASSERT_TRUE(wizard.ActionNext->Enabled());
          // This is the wizard's Finish. The edits made in its dialogs reach the service with this
          // step, and the analysis window loads the model again.
          wizard.ActionNextExecute();
        }();
        return mrNone;
      });
      form.ActionBidOptimizationSetup->Execute();
      // Checked while the window is still open, because the analysis must work on the saved model
      // and not on the one it had loaded before the setup.
      EXPECT_TRUE(SelectNode(form.Analysis().EventXml, "op:itemgroups/op:itemgroup[@name = 'Plant West']"))
          << "the model was loaded again";
    }();
    form.ActionClose->Execute();
    return mrNone;
  });
  Command("ActionDecisionAnalysis").Execute();
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();

  // Read from the service's store, so the checks below see what was saved and not the client's
  // copy.
  const TXMLNode model = LoadXML(*Service->Store().ObjectXml({"op:event", "101"}));
  EnsureSelectionNamespace(model, "op", "xmlns:op='quarnel-optimization-1.0'");
  // Group 401 is Plant North and item 301 the hot-rolled coil, whose quantity was changed from 700
  // to 750.
  EXPECT_EQ(model.SelectSingleNode("op:itemgroups/op:itemgroup[@boitemgroupid='401']/op:itemgroupitem[@boitemid='301']")
                .GetAttribute("quantity"),
            "750");
  const TXMLNode mesh = model.SelectSingleNode("op:items/op:item[@name='Wire mesh roll']");
  ASSERT_TRUE(mesh);
  // The test can't know which number the service gives out, so it checks only that there is one
  // and uses it to find the item's entry below.
  EXPECT_TRUE(IsIntegerText(mesh.GetAttribute("boitemid"))) << "numbered by the service";
  // The item's visible number, which follows on from the 20 sample items, as opposed to the
  // boitemid given by the service.
  EXPECT_EQ(mesh.GetAttribute("id"), "21");
  EXPECT_EQ(mesh.GetAttribute("pricedper"), "1");
  EXPECT_EQ(mesh.GetAttribute("pricedperunits"), "Unit");
  const TXMLNode west = model.SelectSingleNode("op:itemgroups/op:itemgroup[@name='Plant West']");
  ASSERT_TRUE(west);
  // Found by the item's new number and not by its name. An entry still holding a temporary number
  // from the client would not be matched.
  const TXMLNode roll = west.SelectSingleNode("op:itemgroupitem[@boitemid = '" + mesh.GetAttribute("boitemid") + "']");
  ASSERT_TRUE(roll) << "the entry follows the item's new number";
  EXPECT_EQ(roll.GetAttribute("quantity"), "120");
  EXPECT_EQ(roll.GetAttribute("boitemgroupid"), west.GetAttribute("boitemgroupid"));
  EXPECT_TRUE(IsIntegerText(roll.GetAttribute("boitemgroupitemid")));
  // The stored minimum is the plain number, while the list in the dialog shows it as "5,000 +".
  const TXMLNode bracket = model.SelectSingleNode("op:freightsheets/op:freightsheet/op:freightbrackets/op:freightbracket[@minimum='5000']");
  ASSERT_TRUE(bracket);
  EXPECT_TRUE(IsIntegerText(bracket.GetAttribute("bofreightsheetbracketid")));
  // Looks through the whole document, so a marker left at any depth would be found.
  EXPECT_TRUE(model.SelectNodes("//*[@modified or @deleted]").Empty()) << "no change markers are stored";
  EXPECT_EQ(model.SelectNodes("op:bids/op:bid").Length(), 4) << "the bids stay";

  // The next session: the wizard lists what was saved.
  Close();
  OpenSteelTender();
  Prompt.ExpectModal("TFormBidOptimizationAnalysis", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormBidOptimizationAnalysis&>(modal);
    Prompt.ExpectModal("TFormBidOptimizationSetupWizard", [&](IModalForm& wizardModal) -> TModalResult {
      auto& wizard = dynamic_cast<TFormBidOptimizationSetupWizard&>(wizardModal);
      EXPECT_EQ(wizard.ListViewItems->topLevelItemCount(), 22);
      EXPECT_EQ(wizard.ListViewItemGroups->topLevelItemCount(), 5);
      EXPECT_EQ(wizard.ListViewItemGroups->topLevelItem(4)->text(1).toStdString(), "Yard East");
      EXPECT_FALSE(wizard.ActionNext->Enabled() && wizard.PageIndex() == 2) << "nothing changed";
      // Cancel leaves the saved model as it is.
      return mrCancel;
    });
    form.ActionBidOptimizationSetup->Execute();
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
  // A project without this attribute counts as sealed. It is taken from the client's own copy, so
  // the refusal comes from what the client knows and the store isn't changed.
  project.Element().RemoveAttribute("unsealeddatetime");
  // Opening the project has sent requests of its own. They are cleared so that the check at the
  // end sees only what the command sends.
  Service->ClearRequests();
  try {
    Command("ActionDecisionAnalysis").Execute();
    // Reached only if the command doesn't throw. Without it the test would pass although the
    // window had opened.
    ADD_FAILURE() << "opened";
  } catch (const EQuarnelError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Optimization is unavailable while the project is sealed.  Please try again once the project has been "
              "unsealed.");
  }
  // The refusal has to come before the lock is requested, or a sealed project could be left locked
  // for others.
  for (const TLocalServiceRequest& request : Service->Requests()) EXPECT_NE(request.RootName, "userlock");
}

}  // namespace
