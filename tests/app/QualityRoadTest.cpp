// The quality road as the sample buyer walks it in the composed program over the stand-in's own
// sample data: "Optimization..." on the steel tender, "Edit..." of the constrained scenario, a new
// qualitative constraint in the wizard that asks every awarded bidder for a "Quality score" of at
// least 3.8, the scenario run with the local solver ("/lpsolve") to an award without Lakeside
// Films (no score: the field's default 3), and a second session that finds the constraint in the
// tree, opens it in its editor and finds the stored values.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/optimization/UnitBidOptimizationAnalysis.h"
#include "client/optimization/ui/UnitFormBidOptimizationAnalysis.h"
#include "client/optimization/ui/UnitFormBidOptimizationQualitativeConstraint.h"
#include "client/optimization/ui/UnitFormBidOptimizationScenarioProperties.h"
#include "client/optimization/ui/UnitFrameConstraintItemSelect.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/app/RoadTestSupport.h"
#include "tests/app/ScenarioRoadSupport.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/LocalStore.h"

namespace {

using namespace scenario_road;

// The test never types this name: the editor is expected to fill it in by itself. The same text is
// then the key for finding the rule in the wizard's tree, the analysis tree and the second
// session, so a change to the editor's wording shows up in all of these checks.
constexpr const char* QualityName = "Qualitative: Any Bidder / Entire Package";

class QualityRoad : public TScenarioRoad {};

TEST_F(QualityRoad, AQualityFloorAddedInTheWizardLeavesOutTheBidderBelowItAndIsSeenInTheNextSession) {
  OpenCurrentProject("101");
  // Expectations are set before the action that opens their form, because the handler runs while
  // that action executes. The forms nest here: the analysis handler expects the wizard, and the
  // wizard's handler expects the constraint editor.
  Prompt.ExpectModal("TFormBidOptimizationAnalysis", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormBidOptimizationAnalysis&>(modal);
    TBidOptimizationAnalysis& a = form.Analysis();
    // The ASSERT macros return from the function they stand in, and that function must return
    // void, while the handler returns a modal result. In this inner lambda a failed ASSERT skips
    // only the remaining steps, and the form is still closed afterwards.
    [&] {
      TOptimizationNode* node = FindScenarioNode(a.Root(), "9002");
      ASSERT_TRUE(node);
      form.ItemOf(node)->setExpanded(true);
      // Looked up afresh after expanding, and again after the wizard and after the run, instead of
      // relying on a node pointer taken before the tree changed.
      node = FindScenarioNode(a.Root(), "9002");
      form.SelectNode(node);
      for (const char* name : {"ActionNewQualitativeConstraint", "ActionNewDiscountConstraint", "ActionNewAttribute", "ActionNewAdjustment"})
        EXPECT_TRUE(form.ActionList->FindAction(name, true)->Enabled()) << name;
      ASSERT_TRUE(form.ActionEditProperties->Enabled());
      Prompt.ExpectModal("TFormBidOptimizationScenarioProperties", [&](IModalForm& wizardModal) -> TModalResult {
        auto& wizard = dynamic_cast<TFormBidOptimizationScenarioProperties&>(wizardModal);
        wizard.ActionNextExecute();
        wizard.ActionNextExecute();
        // The index counts from 0, so two steps on from the first page give 2, the page with the
        // constraints.
        EXPECT_EQ(wizard.PageIndex(), 2);
        TAction* add = wizard.ActionList->FindAction("ActionNewQualitativeConstraint", true);
        EXPECT_TRUE(add->Enabled());
        Prompt.ExpectModal("TFormBidOptimizationQualitativeConstraint", [&](IModalForm& editorModal) -> TModalResult {
          auto& editor = dynamic_cast<TFormBidOptimizationQualitativeConstraint&>(editorModal);
          EXPECT_TRUE(editor.FrameConstraintItemSelect->RadioButtons[0]->isChecked()) << "the entire package";
          EXPECT_FALSE(editor.FrameConstraintItemSelect->PanelBidType->isVisibleTo(&editor));
          editor.resize(760, 680);
          Shot(editor, "/tmp/qualdisc-shots", "road-qualitative-items.png");
          editor.ActionNextExecute();
          EXPECT_EQ(editor.PageIndex(), 1);
          // With exactly one entry, index 0 below can only mean this field.
          EXPECT_EQ(editor.ComboBoxCustomField->count(), 1) << "the sample's one numeric bidder field";
          EXPECT_EQ(editor.ComboBoxCustomField->itemText(0).toStdString(), "Quality score");
          EXPECT_FALSE(editor.ActionNext->Enabled()) << "nothing changed yet";
          // A click, unlike setChecked, also emits the button's clicked signal, so the editor sees
          // what a user's click would give it.
          editor.CheckBoxApplyBidderIndividually->click();
          editor.ComboBoxCustomField->SetItemIndex(0);
          // The change handler is called by hand so that the choice counts as the user's, whether
          // or not setting the index from code raises it.
          editor.ComboBoxCustomField->OnChange(editor.ComboBoxCustomField);
          // The floor has to lie above the field's default for the test to tell anything: a bidder
          // without a score counts as 3, and 3 is below 3.8, so that bidder drops out. A floor of
          // 3 or less would let it stay.
          editor.EditMinimum->SetValue(3.8);
          EXPECT_TRUE(editor.ActionNext->Enabled());
          EXPECT_EQ(editor.EditName->text().toStdString(), QualityName);
          Shot(editor, "/tmp/qualdisc-shots", "road-qualitative-options.png");
          editor.ActionNextExecute();
          // The Next step above has already finished the editor, so the handler adds no result of
          // its own. The second session's handler presses nothing and therefore has to return
          // mrCancel.
          return mrNone;
        });
        add->Execute();
        // Checked right after the action, while the outer forms are still open: it shows that the
        // editor really came up, since a handler that never ran would report no failures.
        EXPECT_TRUE(Prompt.Done());
        QTreeWidgetItem* root = wizard.TreeViewConstraints->topLevelItem(0);
        QTreeWidgetItem* qualitative = root->child(2);
        EXPECT_EQ(qualitative->text(0).toStdString(), "Qualitative Constraints");
        EXPECT_EQ(qualitative->childCount(), 1);
        // EXPECT does not stop the test, so the count is tested again before the child is used.
        if (qualitative->childCount() == 1) EXPECT_EQ(qualitative->child(0)->text(0).toStdString(), QualityName);
        // From page 2, three more steps take the wizard through its remaining pages and finish it.
        wizard.ActionNextExecute();
        wizard.ActionNextExecute();
        wizard.ActionNextExecute();
        return mrNone;
      });
      form.ActionEditProperties->Execute();
      node = FindScenarioNode(a.Root(), "9002");
      ASSERT_TRUE(node);
      EXPECT_TRUE(FindNamed(node, okConstraint, QualityName)) << "the tree shows the rule";
      form.SelectNode(node);
      ASSERT_TRUE(form.ActionRunScenario->Enabled());
      form.ActionRunScenario->Execute();
      // The run goes on after Execute returns. All three conditions are needed: with the job over,
      // a request may still be under way or waiting in the queue, and the solution read below
      // could be out of date.
      ASSERT_TRUE(WaitUntil([&] { return a.RunningJobId < 0 && !a.Queue().Busy() && a.Queue().Pending().empty(); }));
      QCoreApplication::processEvents();
      node = FindScenarioNode(a.Root(), "9002");
      ASSERT_TRUE(node);
      const TXMLNode solution = node->Element.SelectSingleNode("op:solution");
      ASSERT_TRUE(solution);
      EXPECT_EQ(solution.GetAttribute("status"), "1");
      // The award to 503 gives the next check its meaning: a solution with no awards at all would
      // also lack 506.
      EXPECT_TRUE(node->Element.SelectSingleNode("op:solution/op:award[@eventattendeeid = '503']"));
      EXPECT_FALSE(node->Element.SelectSingleNode("op:solution/op:award[@eventattendeeid = '506']"))
          << "Lakeside Films has no quality score and gets the default 3";
      form.setWindowState(Qt::WindowNoState);
      form.resize(1400, 900);
      if (TOptimizationNode* rule = FindNamed(node, okConstraint, QualityName)) form.SelectNode(rule);
      // A pause of 1500 ms before the picture, written as a condition that comes true with time.
      const auto shown = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
      WaitUntil([&] { return std::chrono::steady_clock::now() > shown; });
      Shot(form, "/tmp/qualdisc-shots", "road-analysis-qualitative-1400x900.png");
    }();
    // Outside the inner lambda, so that the form closes even when an ASSERT above has cut the
    // steps short.
    form.ActionClose->Execute();
    return mrNone;
  });
  Command("ActionDecisionAnalysis").Execute();
  EXPECT_TRUE(Prompt.Done());
  // Read from the stored scenario and not from the form, so the checks below cover what was saved.
  const TXMLNode stored = Stored("9002");
  ASSERT_TRUE(stored);
  // Takes the first constraint of this type, which is the new one because the wizard's qualitative
  // group held a single entry.
  const TXMLNode rule = stored.SelectSingleNode("op:scenario/op:constraints/op:constraint[@constrainttypeid = '3']");
  ASSERT_TRUE(rule);
  EXPECT_EQ(rule.GetAttribute("bocustomfieldid"), "801");
  EXPECT_EQ(rule.GetAttribute("minimum"), "3.8");
  // A maximum left empty is stored as no attribute at all; the second session reads it back as
  // null, not as zero.
  EXPECT_FALSE(rule.HasAttribute("maximum"));
  // The test never chooses a threshold type, so this is the value the editor supplies by itself.
  EXPECT_EQ(rule.GetAttribute("thresholdtype"), "average");
  EXPECT_EQ(rule.GetAttribute("applybidderindividually"), "1");
  EXPECT_EQ(stored.SelectSingleNode("op:solution").GetAttribute("status"), "1");
  EXPECT_FALSE(stored.SelectSingleNode("op:solution/op:award[@eventattendeeid = '506']"));

  // The next session lists the rule under the qualitative constraints and its editor shows it.
  Close();
  // The first window and its analysis are gone by now, so the rule found from here on can only
  // have been read back from what was saved.
  OpenCurrentProject("101");
  Prompt.ExpectModal("TFormBidOptimizationAnalysis", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormBidOptimizationAnalysis&>(modal);
    TBidOptimizationAnalysis& a = form.Analysis();
    [&] {
      TOptimizationNode* node = FindScenarioNode(a.Root(), "9002");
      ASSERT_TRUE(node);
      form.ItemOf(node)->setExpanded(true);
      node = FindScenarioNode(a.Root(), "9002");
      TOptimizationNode* found = FindNamed(node, okConstraint, QualityName);
      ASSERT_TRUE(found);
      EXPECT_EQ(found->Parent->Caption, "Qualitative Constraints");
      form.SelectNode(found);
      ASSERT_TRUE(form.ActionEditProperties->Enabled()) << "its editor is built";
      Prompt.ExpectModal("TFormBidOptimizationQualitativeConstraint", [&](IModalForm& editorModal) -> TModalResult {
        auto& editor = dynamic_cast<TFormBidOptimizationQualitativeConstraint&>(editorModal);
        EXPECT_EQ(editor.ComboBoxCustomField->ItemIndex(), 0);
        // The value has been through the text "3.8" and back, so it is compared with the few units
        // of rounding this macro allows.
        EXPECT_DOUBLE_EQ(editor.EditMinimum->Value(), 3.8);
        EXPECT_TRUE(editor.EditMaximum->IsNull());
        EXPECT_TRUE(editor.CheckBoxApplyBidderIndividually->isChecked());
        // Cancelling leaves the stored rule as it was; this session only reads.
        return mrCancel;
      });
      form.ActionEditProperties->Execute();
      EXPECT_TRUE(Prompt.Done());
    }();
    form.ActionClose->Execute();
    return mrNone;
  });
  Command("ActionDecisionAnalysis").Execute();
  EXPECT_TRUE(Prompt.Done());
}

}  // namespace
