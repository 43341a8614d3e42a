// The scorecard design road as the sample buyer walks it in the composed program over the
// stand-in: "&New Scorecard..." opens the properties wizard (name and description, Atlas Freight
// as the subject, one of its users ticked to assess itself, the overall score as calculated
// metric), then the editor, whose save puts the inputs the overall score needs on a section of
// their own; the weightings leave the buyer out of one metric. A second login sees it all again
// through "&Edit Scorecard...".

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTreeWidget>

#include <cstdlib>
#include <string>
#include <vector>

#include "client/core/UnitCompanyPickerEntryPoint.h"
#include "client/performance/UnitQVScorecard.h"
#include "client/performance/ui/UnitFormQVScorecardEditor.h"
#include "client/performance/ui/UnitFormQVScorecardPropertiesWizard.h"
#include "client/performance/ui/UnitFormQVScorecardSelfAssessmentAttendees.h"
#include "client/performance/ui/UnitFormQVScorecardWeights.h"
#include "client/performance/ui/UnitFrameQVSupplierPerformanceManagement.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "client/suppliers/ui/UnitFormCompaniesAndUsers.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/app/RoadTestSupport.h"

namespace {

// Takes a scorecard from the wizard through the editor to the weightings by queued dialog
// handlers, then reopens it after a new login and compares the stored parts. The expectations for
// later windows are queued inside the handler of an earlier one, before the click or trigger that
// leads to them, and Prompt.Done() marks the points where none may be left. A picker installed by
// the fixture answers the choice of companies without a window. The second half reads the editor's
// working copy, so its figures follow from the entries made in the first: one subject, two
// attendees, one calculated metric and one weight.
constexpr const char* EditorRoadName = "Warehouse partners 2027";

// The picker as the user leaves it: the companies or users chosen, by mode.
class TEditorRoadPicker : public ICompanyPicker {
public:
  // Overwrites text in either case and returns whether it holds a choice. Company mode yields
  // Atlas Freight with id 9202 and true; another mode yields an empty text and false, as if
  // nothing had been picked.
  bool SelectCompaniesOrUsers(int mode, std::string& text) override {
    text = mode == cpmPickCompanies
               ? "<qn:companies xmlns:qn=\"quarnel-node-2.2\"><qn:company companyid=\"9202\" name=\"Atlas Freight\"/>"
                 "</qn:companies>"
               : "";
    return !text.empty();
  }
};

void EditorRoadShot(QWidget& window, const std::string& name, int width, int height) {
  const char* folder = std::getenv("ROAD_SCREENSHOTS");
  if (!folder) return;
  window.showNormal();
  window.setGeometry(0, 0, width, height);
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 1500) QApplication::processEvents(QEventLoop::AllEvents, 50);
  window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

// Reads one column of the top-level rows in display order; nested rows are left out.
std::vector<std::string> EditorRoadRows(QTreeWidget& list, int column = 0) {
  std::vector<std::string> rows;
  for (int i = 0; i < list.topLevelItemCount(); ++i) rows.push_back(list.topLevelItem(i)->text(column).toStdString());
  return rows;
}

// Matches a part of the caption, because scorecards stand in the tree with a number in front of
// their name and the number of the new one is not known beforehand. The first child that contains
// the text wins.
TTreeNode* EditorRoadChild(TTreeNode* node, const std::string& part) {
  for (int i = 0; node && i < node->Count(); ++i)
    if (node->Item(i)->Text().find(part) != std::string::npos) return node->Item(i);
  return nullptr;
}

// Pages marked as deleted stay in the schema's list, so they are skipped here; otherwise a removed
// section would still be counted among the names.
std::vector<std::string> SectionNames(TQVScorecard& scorecard) {
  std::vector<std::string> names;
  TQVSchemaPageList& pages = scorecard.GetSchema().GetPages();
  for (int i = 0; i < pages.Count(); ++i)
    if (!pages.GetItem(i).GetIsDeleted().GetAsBoolean()) names.push_back(pages.GetItem(i).GetName().GetAsString());
  return names;
}

class SupplierPerformanceScorecardEditorRoad : public road_test::TSuiteServiceRoad {
protected:
  // The factory is set after the base set-up, so nothing done there can replace it. It makes a new
  // picker on each request.
  void SetUp() override {
    TSuiteServiceRoad::SetUp();
    SetCompanyPickerFactory([] { return std::make_unique<TEditorRoadPicker>(); });
  }
  void TearDown() override {
    // The factory is set through a free function, not held by the fixture, so the test's picker
    // would otherwise remain for tests that run later in the same process.
    InstallCompanyPicker();
    TSuiteServiceRoad::TearDown();
  }

  // Used once for each login. It stops at the module's tab, leaving the tree alone, since the
  // first login creates its scorecard without selecting one.
  TFrameSupplierPerformanceManagement& OpenModule() {
    OpenWindow();
    Window->FrameQuarnelTreeView->SelectNode(Window->FrameQuarnelTreeView->Root()->Child(0));
    QTabBar* bar = Window->PageControl->TabBar();
    for (int i = 0; i < bar->count(); ++i)
      if (bar->tabText(i).trimmed() == "Supplier Performance Management") bar->setCurrentIndex(i);
    auto* frame = dynamic_cast<TFrameSupplierPerformanceManagement*>(Window->SupplierPerformanceFrame());
    if (!frame) throw std::runtime_error("the supplier performance tab holds no scorecard frame");
    return *frame;
  }
  // Returns the node it was given, null included, so a search and an opening can be nested in one
  // expression. The node is expanded again after the selection in case its children changed.
  TTreeNode* Open(TFrameSupplierPerformanceManagement& frame, TTreeNode* node) {
    if (node) {
      node->Expand(false);
      frame.FrameTreeView->TreeView->SetSelected(node);
      node->Expand(false);
      QApplication::processEvents();
    }
    return node;
  }
};

TEST_F(SupplierPerformanceScorecardEditorRoad, ANewScorecardIsLaidOutWeightedAndSeenAgainInTheNextLogin) {
  TFrameSupplierPerformanceManagement& frame = OpenModule();
  ASSERT_TRUE(frame.ActionNewScorecard->isEnabled());

  Prompt.ExpectModal("TFormQVScorecardPropertiesWizard", [&](IModalForm& modal) -> TModalResult {
    auto& wizard = dynamic_cast<TFormQVScorecardPropertiesWizard&>(modal);
    EXPECT_EQ(wizard.Caption(), "Scorecard Properties Wizard");
    EXPECT_EQ(wizard.ButtonNext->text().toStdString(), "Next >");
    EXPECT_FALSE(wizard.ButtonBack->isEnabled());
    EditorRoadShot(wizard, "scedit-wizard-general", 760, 520);
    // The name is still empty, so the click on Next must bring this message and leave the wizard
    // on page 0.
    Prompt.ExpectMessageDlg("Please specify a name for the scorecard.", mrOk);
    wizard.ButtonNext->click();
    EXPECT_EQ(wizard.PageControl->currentIndex(), 0) << "no name: the page stays";
    wizard.FrameGeneral->EditName->setText(EditorRoadName);
    // The line break matters: the second login expects it to come back as "<br />" in the stored
    // description.
    wizard.FrameGeneral->MemoDescription->setPlainText("Quarterly review\nof the warehouse partners");
    wizard.ButtonNext->click();

    EXPECT_EQ(wizard.PageControl->currentIndex(), 1);
    // No dialog is queued for this action, because the fixture's picker supplies the company
    // directly.
    wizard.FrameSubjects->ActionAddSubject->trigger();
    EXPECT_EQ(EditorRoadRows(*wizard.FrameSubjects->ListView), (std::vector<std::string>{"Atlas Freight"}));
    EditorRoadShot(wizard, "scedit-wizard-subjects", 760, 520);
    wizard.ButtonNext->click();

    EXPECT_EQ(wizard.PageControl->currentIndex(), 2);
    EXPECT_EQ(EditorRoadRows(*wizard.FrameAttendees->ListView), (std::vector<std::string>{"Tess Tester"}))
        << "the buyer starts as the scorecard's author";
    Prompt.ExpectModal("TFormQVScorecardSelfAssessmentAttendees", [&](IModalForm& dialogModal) -> TModalResult {
      auto& dialog = dynamic_cast<TFormQVScorecardSelfAssessmentAttendees&>(dialogModal);
      EXPECT_EQ(dialog.Caption(), "Self-Assessment Attendees");
      EXPECT_GE(dialog.ListView->topLevelItemCount(), 1);
      EXPECT_EQ(dialog.ListView->topLevelItem(0)->text(0).toStdString(), "Atlas Freight");
      // The action works on the selected rows, so the selection has to come before it. Ticking
      // also gives the row its role, read from column 2.
      dialog.ListView->topLevelItem(0)->setSelected(true);
      dialog.ActionCheckSelected->trigger();
      EXPECT_EQ(dialog.ListView->topLevelItem(0)->checkState(0), Qt::Checked);
      EXPECT_EQ(dialog.ListView->topLevelItem(0)->text(2).toStdString(), "Scorecard Supplier");
      EditorRoadShot(dialog, "scedit-self-assessments", 720, 440);
      return mrOk;
    });
    wizard.FrameAttendees->ActionSelfAssessments->trigger();
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
    // The buyer and the one ticked supplier user make two attendees. The weightings grid later
    // shows a column for each.
    EXPECT_EQ(wizard.FrameAttendees->ListView->topLevelItemCount(), 2);
    EditorRoadShot(wizard, "scedit-wizard-attendees", 760, 520);
    wizard.ButtonNext->click();

    EXPECT_EQ(wizard.PageControl->currentIndex(), 3);
    EXPECT_EQ(wizard.ButtonNext->text().toStdString(), "Finish");
    EXPECT_EQ(EditorRoadRows(*wizard.FrameMetrics->ListView), (std::vector<std::string>{"OnTimeRate", "OverallScore"}))
        << "the disabled service index is not offered";
    // Row 1 is OverallScore; OnTimeRate in row 0 stays unticked. The single tick is what makes the
    // two input metrics in the message below necessary.
    wizard.FrameMetrics->ListView->topLevelItem(1)->setCheckState(0, Qt::Checked);
    EditorRoadShot(wizard, "scedit-wizard-metrics", 760, 520);
    // The editor comes after the wizard's own questions.
    // Finishing puts the inputs of the overall score in place, on a section of their own.
    Prompt.ExpectMessageDlg(
        "The following metrics will be automatically added or enabled because they are required by calculated "
        "metrics:\r\n\r\nDeliveryScore\r\nQualityScore\r\n",
        mrOk);
    // Queued ahead of the click on Finish at the end of the wizard's handler. The inner parameter
    // hides the wizard's modal of the same name, so the cast applies to the editor.
    Prompt.ExpectModal("TFormQVScorecardEditor", [&](IModalForm& modal) -> TModalResult {
      auto& editor = dynamic_cast<TFormQVScorecardEditor&>(modal);
      EXPECT_EQ(editor.Caption(), std::string("Scorecard Editor: ") + EditorRoadName);
      EXPECT_TRUE(editor.IsModified()) << "a new scorecard counts as changed";
      EXPECT_FALSE(editor.ActionAddMetric->isEnabled());
      editor.ActionSave->trigger();
      // By now the message about the required metrics must have been answered as well, since it
      // was queued before the editor.
      EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
      EXPECT_TRUE(editor.IsSaved());
      EXPECT_FALSE(editor.WorkingCopy().IsNew()) << "the service gave the scorecard its id";
      EXPECT_EQ(SectionNames(editor.WorkingCopy()), (std::vector<std::string>{"Overall score"}));
      EditorRoadShot(editor, "scedit-editor", 1200, 760);

      Prompt.ExpectModal("TFormQVScorecardWeights", [&](IModalForm& weightsModal) -> TModalResult {
        auto& weights = dynamic_cast<TFormQVScorecardWeights&>(weightsModal);
        EXPECT_EQ(weights.Caption(), "Evaluator Weightings");
        QTableWidget& grid = *weights.GridInputMetrics;
        // One row for each input metric that was added, DeliveryScore and QualityScore; the
        // calculated overall score has none.
        EXPECT_EQ(grid.rowCount(), 2);
        EXPECT_EQ(grid.columnCount(), 3) << "the title column, the buyer and the supplier, whose role also evaluates";
        EXPECT_EQ(grid.item(0, 1)->checkState(), Qt::Checked);
        // Takes the buyer, column 1, out of the metric in row 0. Of the four cells only this one
        // changes, and the second login finds exactly one stored weight, with the value 0.
        grid.item(0, 1)->setCheckState(Qt::Unchecked);
        EditorRoadShot(weights, "scedit-weights", 820, 520);
        weights.ButtonOK->click();
        return weights.ModalResult();
      });
      editor.ActionScorecardWeights->trigger();
      EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
      // The first save had cleared the way, so the change can only come from the weightings. The
      // second save has to store it before the editor is left.
      EXPECT_TRUE(editor.IsModified());
      editor.ActionSave->trigger();
      EXPECT_FALSE(editor.IsModified());
      // Queued last, because this question belongs to leaving the editor: any earlier and the
      // Done() checks above would find it still pending. Answering no keeps the scorecard without
      // sessions.
      Prompt.ExpectMessageDlg("Evaluators cannot score subjects without a scheduled scorecard session. There are currently no sessions for this scorecard. Do you want to create sessions at this time? ", mrNo);
      return mrCancel;
    });
    wizard.ButtonNext->click();
    // Hands back what the wizard decided on Finish, so a refusal there is not covered up by a
    // fixed result.
    return wizard.ModalResult();
  });
  frame.ActionNewScorecard->trigger();
  // Stops the test if any window or question was missed, as the second login depends on the
  // scorecard being complete.
  ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();
  Close();

  // A second login: the scorecard is among the buyer's, whole.
  TFrameSupplierPerformanceManagement& again = OpenModule();
  TTreeView& tree = *again.FrameTreeView->TreeView;
  TTreeNode* mine = Open(again, EditorRoadChild(tree.GetFirstNode(), "My Scorecards"));
  // The branch must be opened before the scorecard is searched for, and the scorecard selected
  // before the edit action is looked at.
  ASSERT_NE(Open(again, EditorRoadChild(mine, EditorRoadName)), nullptr);
  ASSERT_TRUE(again.ActionEditScorecard->isEnabled());
  Prompt.ExpectModal("TFormQVScorecardEditor", [&](IModalForm& modal) -> TModalResult {
    auto& editor = dynamic_cast<TFormQVScorecardEditor&>(modal);
    TQVScorecard& stored = editor.WorkingCopy();
    EXPECT_EQ(stored.GetDescription().GetAsString(), "Quarterly review<br />of the warehouse partners");
    EXPECT_EQ(stored.GetAlwaysUseOptOut().GetAsInteger(), 1);
    EXPECT_EQ(stored.GetSubjects().GetItems().Count(), 1);
    // EXPECT_EQ lets the test run on after a failure, so the count is tested again before item 0
    // is read.
    if (stored.GetSubjects().GetItems().Count() > 0)
      EXPECT_EQ(stored.GetSubjects().GetItems().GetItem(0).GetName().GetAsString(), "Atlas Freight");
    EXPECT_EQ(stored.GetAttendees().GetItems().Count(), 2);
    EXPECT_EQ(SectionNames(stored), (std::vector<std::string>{"Overall score"}));
    // Three metrics are involved, but only OverallScore was ticked in the wizard; the two inputs
    // it needs are not counted in this list.
    EXPECT_EQ(stored.GetMetrics().GetItems().Count(), 1);
    EXPECT_EQ(stored.GetFieldWeights().GetItems().Count(), 1);
    if (stored.GetFieldWeights().GetItems().Count() > 0)
      EXPECT_EQ(stored.GetFieldWeights().GetItems().GetItem(0).GetWeight().GetAsFloat(), 0);
    // Opening a stored scorecard must not count as a change, unlike the new one, which was
    // modified from the start.
    EXPECT_FALSE(editor.IsModified());
    // The question returns on leaving because it was answered with no the first time, so there are
    // still no sessions.
    Prompt.ExpectMessageDlg("Evaluators cannot score subjects without a scheduled scorecard session. There are currently no sessions for this scorecard. Do you want to create sessions at this time? ", mrNo);
    return mrCancel;
  });
  again.ActionEditScorecard->trigger();
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
}

}  // namespace
