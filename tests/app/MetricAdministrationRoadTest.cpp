// The metric administration road as the sample buyer walks it in the composed program over the
// stand-in's sample metrics: the supplier performance tab, "Metric Administration...", the tree
// by kind with the retired metrics last, a new input metric, a calculated metric over it typed
// as a custom formula, then the input metric renamed, which rewrites that formula; a second
// login sees all of it.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTreeWidget>

#include <cstdlib>
#include <string>
#include <vector>

#include "client/performance/UnitQVScorecardMetricDefinitions.h"
#include "client/performance/UnitScorecardMetricCatalogue.h"
#include "client/performance/ui/UnitFormQVScorecardCalculatedMetricProperties.h"
#include "client/performance/ui/UnitFormQVScorecardCalculatedMetricRules.h"
#include "client/performance/ui/UnitFormQVScorecardMetricSelect.h"
#include "client/performance/ui/UnitFormQVScorecardStatementMetricProperties.h"
#include "client/shell/ui/UnitFrameHTMLEditor.h"
#include "client/performance/ui/UnitFrameQVSystemMetricListView.h"
#include "client/performance/ui/UnitFormQVScorecardInputMetricProperties.h"
#include "client/performance/ui/UnitFormQVScorecardMetricAdministration.h"
#include "client/performance/ui/UnitFrameQVScorecardPropertyPanel.h"
#include "client/performance/ui/UnitFrameQVScorecardMetricAdministration.h"
#include "client/performance/ui/UnitFrameQVScorecardMetricWebBrowser.h"
#include "client/performance/ui/UnitFrameQVSupplierPerformanceManagement.h"
#include "client/performance/ui/UnitFrameQVSystemMetricTreeView.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitNextPropertyPanel.h"
#include "platform/ui/UnitPageControl.h"
#include "tests/app/RoadTestSupport.h"

namespace {

// Pictures are taken only when ROAD_SCREENSHOTS names a folder; ordinary runs return at once and
// are spared the wait below. The save result is not read, so a picture that cannot be written does
// not fail the road.
void MetricRoadShot(QWidget& window, const std::string& name, int width, int height) {
  const char* folder = std::getenv("ROAD_SCREENSHOTS");
  if (!folder) return;
  // A maximized window would not keep the size asked for, so it goes back to its normal state
  // before the geometry is set.
  window.showNormal();
  window.setGeometry(0, 0, width, height);
  // Events are pumped for the full 1500 ms rather than slept through, so that layout, painting and
  // timers run before the window is grabbed.
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 1500) QApplication::processEvents(QEventLoop::AllEvents, 50);
  window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

// Writes to the first row that has this caption and a parent; a top-level row with the same
// caption is passed over. An unknown caption is recorded as a failure but does not stop the test,
// so later checks may fail because of it.
void SetRow(TNextInspector& inspector, const std::string& caption, const std::string& value) {
  for (int i = 0; i < inspector.Count(); ++i)
    if (inspector.Item(i)->Caption() == caption && inspector.Item(i)->Parent()) {
      // The HTML row is tried first because it takes its value through its own setter; the other
      // rows take plain text.
      if (auto* html = dynamic_cast<TNxHTMLItem*>(inspector.Item(i)))
        html->SetHTML(value);
      else
        inspector.Item(i)->SetAsString(value);
      return;
    }
  ADD_FAILURE() << "no row " << caption;
}

// Both logins of the test go through OpenModule and Select, so they reach the metrics by the same
// steps a user would take. Window and Prompt come from the base fixture.
class MetricAdministrationRoad : public road_test::TSuiteServiceRoad {
protected:
  // The order matters: the window is opened, the first node under the root is selected, the tab is
  // chosen, and only then is the frame fetched. A missing frame throws because the ASSERT macros
  // need a void function and this one returns a reference. The reference is good only while this
  // window is open.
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

  // Looks only at the direct children of one kind's group, so an equal name under another kind is
  // not picked. Making the row current is what the browser page and the edit and delete actions
  // work from. A failed ASSERT leaves only this helper; the calling test goes on.
  static void Select(TFrameQVScorecardMetricAdministration& frame, TSystemMetricKind kind, const std::string& name) {
    QTreeWidgetItem* group = frame.FrameTreeView->GroupNode(kind);
    ASSERT_NE(group, nullptr);
    for (int i = 0; i < group->childCount(); ++i)
      if (group->child(i)->text(0).toStdString() == name) {
        frame.FrameTreeView->TreeView->setCurrentItem(group->child(i));
        return;
      }
    ADD_FAILURE() << name << " is not listed";
  }
};

TEST_F(MetricAdministrationRoad, MetricsCreatedAndRenamedAreThereInTheNextLogin) {
  TFrameSupplierPerformanceManagement& module = OpenModule();
  ASSERT_TRUE(module.ActionMetricAdministration->isEnabled());
  // Each dialog is answered by a handler queued before the action that opens it, since the action
  // does not return until the dialog is done. The handlers nest as the dialogs do, and that also
  // keeps the locals captured by reference alive.
  Prompt.ExpectModal("TFormQVScorecardMetricAdministration", [&](IModalForm& modal) -> TModalResult {
    // A cast to a reference throws std::bad_cast when another form arrives, so no null check
    // follows.
    auto& window = dynamic_cast<TFormQVScorecardMetricAdministration&>(modal);
    EXPECT_EQ(window.Caption(), "Metric Administration");
    TFrameQVScorecardMetricAdministration& frame = *window.FrameMetricAdministration;
    TFrameQVSystemMetricTreeView& tree = *frame.FrameTreeView;
    EXPECT_EQ(tree.GroupCaptions(TSystemMetricKind::Calculated),
              (std::vector<std::string>{"OnTimeRate", "OverallScore", "ServiceIndex"}))
        << "the disabled service index last";
    // ResponseTime would come before ScoreRemarks by name; its last place shows that retired
    // metrics follow the active ones.
    EXPECT_EQ(tree.GroupCaptions(TSystemMetricKind::Input),
              (std::vector<std::string>{"DeliveryScore", "QualityScore", "ScoreRemarks", "ResponseTime"}));
    EXPECT_EQ(tree.GroupCaptions(TSystemMetricKind::Statement), (std::vector<std::string>{"ScoringGuidance"}));
    // Child 2 is the third row, ServiceIndex, whose italic font sets it apart as disabled.
    EXPECT_TRUE(tree.GroupNode(TSystemMetricKind::Calculated)->child(2)->font(0).italic());
    // No step has selected a metric yet, so this checks the page the window shows on opening.
    EXPECT_NE(frame.FrameBrowser->PageHTML().find("On-time rate (percent)"), std::string::npos)
        << frame.FrameBrowser->PageHTML();
    Select(frame, TSystemMetricKind::Calculated, "OverallScore");
    EXPECT_NE(frame.FrameBrowser->PageHTML().find("Weights"), std::string::npos) << "a weighted average lists its rows";
    MetricRoadShot(window, "metrics-administration", 1000, 620);

    // A new input metric.
    Prompt.ExpectModal("TFormQVScorecardInputMetricProperties", [&](IModalForm& dialogModal) -> TModalResult {
      auto& dialog = dynamic_cast<TFormQVScorecardInputMetricProperties&>(dialogModal);
      EXPECT_EQ(dialog.Caption(), "Input Metric Properties");
      TNextInspector& inspector = *dialog.FrameInspector->NextInspector;
      SetRow(inspector, "Name", "PriceScore");
      SetRow(inspector, "Prompt", "Price (0 to 10)");
      MetricRoadShot(dialog, "metrics-input-metric", 520, 480);
      // The handler passes on the result the OK click left in the dialog instead of a fixed mrOk,
      // so the dialog itself decides whether the input is accepted.
      dialog.ButtonOK->click();
      return dialog.ModalResult();
    });
    frame.ActionNewInputMetric->trigger();
    // The outer handler is still running here, yet nothing may be pending: an expectation counts
    // as met once its dialog has arrived.
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
    EXPECT_EQ(tree.GroupCaptions(TSystemMetricKind::Input),
              (std::vector<std::string>{"DeliveryScore", "PriceScore", "QualityScore", "ScoreRemarks", "ResponseTime"}));

    // A calculated metric over it, typed as a custom formula.
    Prompt.ExpectModal("TFormQVScorecardCalculatedMetricProperties", [&](IModalForm& dialogModal) -> TModalResult {
      auto& dialog = dynamic_cast<TFormQVScorecardCalculatedMetricProperties&>(dialogModal);
      EXPECT_TRUE(dialog.RadioWeightedAverage->isChecked()) << "a new metric starts as a weighted average";
      dialog.EditName->setText("ValueScore");
      dialog.EditPrompt->setText("Value for money");
      // The switch to a custom formula comes before the typing, because the dialog opens in
      // weighted average mode.
      dialog.RadioCustomFormula->click();
      // A formula names a metric by its field name between percent signs. That is why a later
      // rename has to rewrite the text.
      dialog.MemoCustomFormula->setPlainText("%PriceScore% * 10");
      // The light green background marks a formula the dialog accepts; if the colour differs, the
      // dialog's own error text is printed.
      EXPECT_EQ(dialog.MemoCustomFormula->palette().color(QPalette::Base), QColor(204, 255, 204))
          << dialog.LabelFormulaError->text().toStdString();
      MetricRoadShot(dialog, "metrics-calculated-metric", 640, 720);
      // A look at the metric picker, left without a choice.
      Prompt.ExpectModal("TFormQVScorecardMetricSelect", [&](IModalForm& pickerModal) -> TModalResult {
        auto& picker = dynamic_cast<TFormQVScorecardMetricSelect&>(pickerModal);
        EXPECT_EQ(picker.Caption(), "Metric Selection");
        EXPECT_EQ(picker.FrameListView->RowTexts().front(), "DeliveryScore|Input Metric");
        MetricRoadShot(picker, "metrics-metric-selection", 560, 420);
        // Cancelling must leave the typed formula as it was; the comparison after the rename would
        // show an inserted name.
        return mrCancel;
      });
      dialog.ActionInsertMetric->trigger();
      // A rule: a missing price counts as 0.
      Prompt.ExpectModal("TFormQVScorecardCalculatedMetricRules", [&](IModalForm& rulesModal) -> TModalResult {
        auto& rules = dynamic_cast<TFormQVScorecardCalculatedMetricRules&>(rulesModal);
        Prompt.ExpectModal("TFormQVScorecardCalculatedMetricRuleProperties", [&](IModalForm& ruleModal) -> TModalResult {
          auto& rule = dynamic_cast<TFormQVScorecardCalculatedMetricRuleProperties&>(ruleModal);
          rule.EditConditionFormula->setText("%PriceScore%");
          // The operator constant serves as the combo box index, so the entries must stand in the
          // order of the constants. "Is undefined" compares with nothing, hence the disabled value
          // field checked next.
          rule.EditConditionOperator->setCurrentIndex(roIsUndefined);
          EXPECT_FALSE(rule.EditConditionValueFormula->isEnabled());
          rule.EditResultVariable->setText("%PriceScore%");
          rule.EditResultFormula->setText("0");
          MetricRoadShot(rule, "metrics-rule-properties", 620, 340);
          rule.ButtonOK->click();
          return rule.ModalResult();
        });
        rules.ActionAddRule->trigger();
        EXPECT_EQ(rules.GridHelper().RowCount(), 1);
        // A look at the rules import, left without a file.
        Prompt.ExpectModal("TFormQVScorecardCalculatedMetricRulesImport", [&](IModalForm& importModal) -> TModalResult {
          auto& import = dynamic_cast<TFormQVScorecardCalculatedMetricRulesImport&>(importModal);
          EXPECT_EQ(import.Caption(), "Import Metric Rules");
          EXPECT_EQ(import.GetRules().GetItems().Count(), 1) << "the import starts from the rules so far";
          MetricRoadShot(import, "metrics-rules-import", 720, 520);
          // The import is handed the one existing rule, so after the cancel the grid must still
          // show 1 row, neither 0 nor 2.
          return mrCancel;
        });
        rules.ActionImport->trigger();
        EXPECT_EQ(rules.GridHelper().RowCount(), 1);
        MetricRoadShot(rules, "metrics-rules", 640, 440);
        rules.ButtonOK->click();
        return rules.ModalResult();
      });
      dialog.ActionRules->trigger();
      // The rule is already in the dialog's definition once the rules window is accepted, before
      // the metric itself is.
      EXPECT_EQ(dialog.GetDefinition().GetRules().GetItems().Count(), 1);
      dialog.ButtonOK->click();
      return dialog.ModalResult();
    });
    frame.ActionNewCalculatedMetric->trigger();
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
    // ValueScore sorts after ServiceIndex by name but stands before it, because the disabled
    // metric stays last.
    EXPECT_EQ(tree.GroupCaptions(TSystemMetricKind::Calculated),
              (std::vector<std::string>{"OnTimeRate", "OverallScore", "ValueScore", "ServiceIndex"}));

    // The input metric renamed: the formula that uses it follows.
    Select(frame, TSystemMetricKind::Input, "PriceScore");
    Prompt.ExpectModal("TFormQVScorecardInputMetricProperties", [&](IModalForm& dialogModal) -> TModalResult {
      auto& dialog = dynamic_cast<TFormQVScorecardInputMetricProperties&>(dialogModal);
      // Only the name changes. The prompt "Price (0 to 10)" stays, and the second login looks for
      // it under the new name.
      SetRow(*dialog.FrameInspector->NextInspector, "Name", "PriceIndex");
      dialog.ButtonOK->click();
      return dialog.ModalResult();
    });
    frame.ActionEdit->trigger();
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
    // "%PriceScore% * 10" has become "%PriceIndex% * 10": the name between the percent signs is
    // replaced and the rest of the formula is kept.
    EXPECT_EQ(frame.MetricDefinitions()->FindByFieldName("ValueScore")->GetFormula().GetAsString(), "%PriceIndex% * 10");

    // A statement for the evaluators.
    Prompt.ExpectModal("TFormQVScorecardStatementMetricProperties", [&](IModalForm& dialogModal) -> TModalResult {
      auto& dialog = dynamic_cast<TFormQVScorecardStatementMetricProperties&>(dialogModal);
      EXPECT_EQ(dialog.Caption(), "Statement Editor");
      dialog.EditName->setText("PriceGuidance");
      dialog.FrameHTMLEditor->SetHTML("<p>Compare the quoted price with the market index.</p>");
      MetricRoadShot(dialog, "metrics-statement", 640, 480);
      dialog.ButtonOK->click();
      return dialog.ModalResult();
    });
    frame.ActionNewStatement->trigger();
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
    EXPECT_EQ(tree.GroupCaptions(TSystemMetricKind::Statement),
              (std::vector<std::string>{"PriceGuidance", "ScoringGuidance"}));

    // Deleting a metric a formula uses is refused.
    Select(frame, TSystemMetricKind::Input, "PriceIndex");
    // PriceIndex is used by both the formula and the rule of ValueScore. The second login lists it
    // again, which confirms the refusal left it in place.
    Prompt.ExpectMessageDlg("cannot be deleted because it is in use", mrOk);
    frame.ActionDelete->trigger();
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
    return mrOk;
  });
  module.ActionMetricAdministration->trigger();
  ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();
  // The first frame is not used after this point. What the second login shows has to come from
  // what was saved, not from the closed window.
  Close();

  // A second login.
  TFrameSupplierPerformanceManagement& again = OpenModule();
  Prompt.ExpectModal("TFormQVScorecardMetricAdministration", [&](IModalForm& modal) -> TModalResult {
    auto& window = dynamic_cast<TFormQVScorecardMetricAdministration&>(modal);
    TFrameQVScorecardMetricAdministration& frame = *window.FrameMetricAdministration;
    EXPECT_EQ(frame.FrameTreeView->GroupCaptions(TSystemMetricKind::Input),
              (std::vector<std::string>{"DeliveryScore", "PriceIndex", "QualityScore", "ScoreRemarks", "ResponseTime"}));
    TQVScorecardMetricDefinition* value = frame.MetricDefinitions()->FindByFieldName("ValueScore");
    EXPECT_NE(value, nullptr);
    // EXPECT_NE does not stop the handler, and ASSERT_NE cannot be used in a lambda that returns a
    // value, so the pointer is tested again before use.
    if (value) {
      EXPECT_EQ(value->GetFormula().GetAsString(), "%PriceIndex% * 10");
      EXPECT_EQ(value->GetFormulaTypeID().GetAsInteger(), mftCustom);
      EXPECT_EQ(value->GetRules().GetItems().Count(), 1);
      // The count is tested again for the same reason, before item 0 is read. The rule text must
      // carry the new name twice, in the condition and in the result.
      if (value->GetRules().GetItems().Count() > 0)
        EXPECT_EQ(value->GetRules().GetItems().GetItem(0).GetRuleText(),
                "If %PriceIndex% is undefined, then set %PriceIndex% = 0")
          << "the rename reached the rule too";
    }
    Select(frame, TSystemMetricKind::Input, "PriceIndex");
    EXPECT_NE(frame.FrameBrowser->PageHTML().find("Price (0 to 10)"), std::string::npos) << frame.FrameBrowser->PageHTML();
    Select(frame, TSystemMetricKind::Statement, "PriceGuidance");
    EXPECT_NE(frame.FrameBrowser->PageHTML().find("market index"), std::string::npos) << frame.FrameBrowser->PageHTML();
    return mrOk;
  });
  again.ActionMetricAdministration->trigger();
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
}

}  // namespace
