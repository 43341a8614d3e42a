// The constraint road as the sample buyer walks it in the composed program over the stand-in's
// own sample data: "Optimization..." on the steel tender, "Edit..." of the constrained scenario
// under My Scenarios, a new exclusion constraint in the wizard that keeps Lakeside Films from
// every item, the scenario run with the local solver ("/lpsolve") to an award without that
// bidder, and a second session that finds the constraint in the tree and in the stored scenario.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/optimization/UnitBidOptimizationAnalysis.h"
#include "client/optimization/ui/UnitFormBidOptimizationAnalysis.h"
#include "client/optimization/ui/UnitFormBidOptimizationExclusionConstraint.h"
#include "client/optimization/ui/UnitFormBidOptimizationScenarioProperties.h"
#include "client/optimization/ui/UnitFrameConstraintBidderSelect.h"
#include "client/optimization/ui/UnitFrameConstraintItemSelect.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/app/RoadTestSupport.h"
#include "tests/app/ScenarioRoadSupport.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/LocalStore.h"

namespace {

using namespace scenario_road;

// The test never types this name; the exclusion editor composes it from the chosen bidder and the
// untouched item choice. The same text is then looked up in the wizard, in the analysis tree and
// again in the second session, so a change to the editor's naming breaks all of these checks.
constexpr const char* ExclusionName = "Exclusion: Lakeside Films (Lena Lake) / Entire Package";

class ConstraintRoad : public TScenarioRoad {};

TEST_F(ConstraintRoad, AnExclusionAddedInTheWizardChangesTheAwardAndIsSeenInTheNextSession) {
  OpenCurrentProject("101");
  // The script for the dialog is registered before the command that opens it is executed further
  // down, and it runs while the dialog is open.
  Prompt.ExpectModal("TFormBidOptimizationAnalysis", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormBidOptimizationAnalysis&>(modal);
    TBidOptimizationAnalysis& a = form.Analysis();
    // The checks sit in an inner lambda without a result because the ASSERT macros return from the
    // function with no value, which the outer lambda cannot do. A failed ASSERT leaves only this
    // inner lambda, so the form is still closed below.
    [&] {
      TOptimizationNode* node = FindScenarioNode(a.Root(), "9002");
      ASSERT_TRUE(node);
      EXPECT_EQ(node->Parent->Kind, okMyScenarios);
      form.ItemOf(node)->setExpanded(true);
      // The node is looked up again by its id after expanding, so the test does not rely on the
      // earlier pointer outliving a change to the tree. The same is done after the wizard and
      // after the run.
      node = FindScenarioNode(a.Root(), "9002");
      form.SelectNode(node);
      // The new-constraint commands of the built editors are available on an own scenario.
      EXPECT_TRUE(form.ActionList->FindAction("ActionNewExclusionConstraint", true)->Enabled());
      EXPECT_TRUE(form.ActionList->FindAction("ActionNewQualitativeConstraint", true)->Enabled());
      ASSERT_TRUE(form.ActionEditProperties->Enabled());
      Prompt.ExpectModal("TFormBidOptimizationScenarioProperties", [&](IModalForm& wizardModal) -> TModalResult {
        auto& wizard = dynamic_cast<TFormBidOptimizationScenarioProperties&>(wizardModal);
        wizard.ActionNextExecute();
        wizard.ActionNextExecute();
        EXPECT_EQ(wizard.PageIndex(), 2);
        EXPECT_TRUE(wizard.ActionList->FindAction("ActionNewQualitativeConstraint", true)->Enabled());
        TAction* add = wizard.ActionList->FindAction("ActionNewExclusionConstraint", true);
        EXPECT_TRUE(add->Enabled());
        Prompt.ExpectModal("TFormBidOptimizationExclusionConstraint", [&](IModalForm& editorModal) -> TModalResult {
          auto& editor = dynamic_cast<TFormBidOptimizationExclusionConstraint&>(editorModal);
          TFrameConstraintBidderSelect& bidders = *editor.FrameConstraintBidderSelect;
          bidders.RadioButtonBidder->click();
          // Stays -1 when no entry starts with the bidder's name. That case is reported with
          // ADD_FAILURE, since ASSERT cannot be used where a result must be returned, and the
          // editor is cancelled instead of selecting index -1.
          int lakeside = -1;
          for (int i = 0; i < bidders.ComboBoxBidder->count(); ++i)
            if (bidders.ComboBoxBidder->itemText(i).startsWith("Lakeside Films")) lakeside = i;
          if (lakeside < 0) {
            ADD_FAILURE() << "Lakeside Films is not offered";
            return mrCancel;
          }
          bidders.ComboBoxBidder->SetItemIndex(lakeside);
          // The change handler is called by hand, so the editor reacts to the choice without the
          // test relying on SetItemIndex to raise it.
          bidders.ComboBoxBidder->OnChange(bidders.ComboBoxBidder);
          // With a single bidder chosen the multi-way type must be unavailable; the stored rule
          // accordingly has no maxbidders attribute, as checked at the end of the session.
          EXPECT_FALSE(editor.RadioButtonExclusionTypeMultiWay->isEnabled());
          editor.resize(760, 640);
          Shot(editor, "/tmp/constr-shots", "road-exclusion-bidders.png");
          editor.ActionNextExecute();
          // The first item choice is already set and is left alone, which gives the name its
          // "Entire Package" part.
          EXPECT_TRUE(editor.FrameConstraintItemSelect->RadioButtons[0]->isChecked());
          EXPECT_TRUE(editor.ActionNext->Enabled()) << "changed";
          EXPECT_EQ(editor.EditName->text().toStdString(), ExclusionName);
          editor.ActionNextExecute();
          return mrNone;
        });
        add->Execute();
        // The new rule is listed under its kind.
        QTreeWidgetItem* root = wizard.TreeViewConstraints->topLevelItem(0);
        // The group is taken by its fixed position, and the caption check shows when that position
        // has moved. Two children are expected, the new rule being the last at index 1; the count
        // is tested again before child(1) is dereferenced.
        QTreeWidgetItem* exclusions = root->child(4);
        EXPECT_EQ(exclusions->text(0).toStdString(), "Exclusion Constraints");
        EXPECT_EQ(exclusions->childCount(), 2);
        if (exclusions->childCount() == 2) {
          EXPECT_EQ(exclusions->child(1)->text(0).toStdString(), ExclusionName);
        }
        wizard.resize(1100, 700);
        Shot(wizard, "/tmp/constr-shots", "road-wizard-constraints.png");
        wizard.ActionNextExecute();
        wizard.ActionNextExecute();
        EXPECT_TRUE(wizard.ActionNext->Enabled()) << "the new constraint is a change";
        wizard.ActionNextExecute();
        return mrNone;
      });
      form.ActionEditProperties->Execute();
      node = FindScenarioNode(a.Root(), "9002");
      ASSERT_TRUE(node);
      EXPECT_TRUE(FindNamed(node, okConstraint, ExclusionName)) << "the tree shows the rule";
      form.SelectNode(node);
      ASSERT_TRUE(form.ActionRunScenario->Enabled());
      form.ActionRunScenario->Execute();
      // The run finishes asynchronously. A negative job id alone is not enough: requests may still
      // be in progress or pending in the queue, so all three conditions must hold before the
      // solution is read.
      ASSERT_TRUE(WaitUntil([&] { return a.RunningJobId < 0 && !a.Queue().Busy() && a.Queue().Pending().empty(); }));
      QCoreApplication::processEvents();
      node = FindScenarioNode(a.Root(), "9002");
      ASSERT_TRUE(node);
      const TXMLNode solution = node->Element.SelectSingleNode("op:solution");
      ASSERT_TRUE(solution);
      EXPECT_EQ(solution.GetAttribute("status"), "1");
      // The award to 501 shows that the solver really awarded something; without it, the missing
      // award to 506 would also hold for an empty solution.
      EXPECT_TRUE(node->Element.SelectSingleNode("op:solution/op:award[@eventattendeeid = '501']"));
      EXPECT_FALSE(node->Element.SelectSingleNode("op:solution/op:award[@eventattendeeid = '506']"))
          << "Lakeside Films is excluded";
      form.setWindowState(Qt::WindowNoState);
      form.resize(1400, 900);
      if (TOptimizationNode* rule = FindNamed(node, okConstraint, ExclusionName)) form.SelectNode(rule);
      const auto shown = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
      // Used as a plain delay of 1.5 seconds before the picture is taken: the condition turns true
      // only once the deadline has passed, and the result is ignored.
      WaitUntil([&] { return std::chrono::steady_clock::now() > shown; });
      Shot(form, "/tmp/constr-shots", "road-analysis-constraint-1400x900.png");
    }();
    form.ActionClose->Execute();
    return mrNone;
  });
  Command("ActionDecisionAnalysis").Execute();
  EXPECT_TRUE(Prompt.Done());
  // Read from the store after the form has closed, so these checks cover what was saved and not
  // just what the form displayed.
  const TXMLNode stored = Stored("9002");
  ASSERT_TRUE(stored);
  const TXMLNode rule = stored.SelectSingleNode("op:scenario/op:constraints/op:constraint[@eventattendeeid = '506']");
  ASSERT_TRUE(rule);
  EXPECT_EQ(rule.GetAttribute("constrainttypeid"), "5");
  EXPECT_FALSE(rule.HasAttribute("maxbidders"));
  EXPECT_EQ(stored.SelectSingleNode("op:solution").GetAttribute("status"), "1");
  EXPECT_FALSE(stored.SelectSingleNode("op:solution/op:award[@eventattendeeid = '506']"));

  // The next session lists the rule under the scenario's exclusion constraints.
  Close();
  OpenCurrentProject("101");
  Prompt.ExpectModal("TFormBidOptimizationAnalysis", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormBidOptimizationAnalysis&>(modal);
    TBidOptimizationAnalysis& a = form.Analysis();
    [&] {
      TOptimizationNode* node = FindScenarioNode(a.Root(), "9002");
      ASSERT_TRUE(node);
      form.ItemOf(node)->setExpanded(true);
      node = FindScenarioNode(a.Root(), "9002");
      TOptimizationNode* rule = FindNamed(node, okConstraint, ExclusionName);
      ASSERT_TRUE(rule);
      EXPECT_EQ(rule->Parent->Caption, "Exclusion Constraints");
      form.SelectNode(rule);
      EXPECT_TRUE(form.ActionEditProperties->Enabled()) << "its editor is built";
    }();
    form.ActionClose->Execute();
    return mrNone;
  });
  Command("ActionDecisionAnalysis").Execute();
  EXPECT_TRUE(Prompt.Done());
}

}  // namespace
