// The qualitative and discount constraint editors, the discount factor, attribute and adjustment
// dialogs as windows, offscreen on the stand-in's sample model and its quality scenario (9003).
// Each window is grabbed once to /tmp/qualdisc-shots.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include <filesystem>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/optimization/ui/UnitFormBidOptimizationAdjustmentProperties.h"
#include "client/optimization/ui/UnitFormBidOptimizationAttributeProperties.h"
#include "client/optimization/ui/UnitFormBidOptimizationDiscountConstraint.h"
#include "client/optimization/ui/UnitFormBidOptimizationQualitativeConstraint.h"
#include "client/optimization/ui/UnitFrameConstraintBidderSelect.h"
#include "client/optimization/ui/UnitFrameConstraintItemSelect.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/optimization/ScenarioTestSupport.h"
#include "tests/platform/ui/RealInputSupport.h"

namespace {

// Works the rule editors as windows on parsed sample XML, with no service behind them. The fixture
// parses the model and scenario 9003; a test takes one element of the scenario as text, loads it
// into an editor with both trees, works the controls and parses the XML the editor gives back.
// Some tests set values and call the execute methods directly, while others send real clicks and
// keys through ShowActive and TypeAndTab, because input arriving a character at a time takes a
// different path. RuleSnap takes the pictures along the way.
void RuleSnap(QWidget& window, const std::string& name) {
  window.show();
  QApplication::processEvents();
  std::filesystem::create_directories("/tmp/qualdisc-shots");
  window.grab().save(QString::fromStdString("/tmp/qualdisc-shots/" + name));
}

// Binds the op prefix on each parsed document, so the XPath lookups in the tests work on the
// samples and on the XML an editor returns.
TXMLNode RuleParse(const std::string& xml) {
  const TXMLNode node = LoadXML(xml);
  EnsureSelectionNamespace(node, "op", "xmlns:op='quarnel-optimization-1.0'");
  return node;
}

// The editors get their bidders through this callback; here it lists the attendees marked as
// qualified, with no permission check.
TConstraintBidderList RuleSampleBidders() {
  return [](const TXMLNode& event) { return event.SelectNodes("op:attendees/op:attendee[@isqualifiedbidder = '1']"); };
}

// A new fixture is made for each test, so both trees are parsed afresh and a test may change Model
// without affecting the next one.
class RuleDialogs : public ::testing::Test {
protected:
  TXMLNode Model = RuleParse(scenario_test::SampleModel());
  TXMLNode Scenario =
      RuleParse(scenario_test::ReadText(SourceDir() + "/tools/localservice/data/answers/scenario-9003.xml"));
  std::string Element(const std::string& path) { return Scenario.SelectSingleNode(path).Xml(); }
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
};

// The window shown and active, so that keys and the focus move as a user's do.
void ShowActive(QWidget& window) {
  window.show();
  window.activateWindow();
  // Keys go to the focused widget of the active window, so the test waits for the activation
  // before it types.
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
}

// Clicks into the edit, replaces its text key by key and leaves it with Tab.
void TypeAndTab(QLineEdit* edit, const char* text) {
  // The click gives the edit the focus, Ctrl+A and Backspace clear it, and each typed key then
  // raises its own edit signal, so handlers also see half-typed text. Tab moves the focus on,
  // which makes the edit finish its input.
  QTest::mouseClick(edit, Qt::LeftButton);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, text);
  QTest::keyClick(edit, Qt::Key_Tab);
}

TEST_F(RuleDialogs, TheQualitativeEditorOffersTheBidderFieldsAndParksApplyIndividually) {
  auto form = CreateForm<TFormBidOptimizationQualitativeConstraint>(nullptr, RuleSampleBidders());
  form->LoadConstraint(Element("op:scenario/op:constraints/op:constraint[@constraintid='C-31']"), Model, Scenario);
  form->resize(760, 680);
  EXPECT_EQ(form->Caption(), "Qualitative Constraint");
  RuleSnap(*form, "qualitative-items.png");
  form->ActionNextExecute();
  EXPECT_EQ(form->PageIndex(), 1);
  EXPECT_EQ(form->ComboBoxCustomField->currentText().toStdString(), "Quality score");
  EXPECT_EQ(form->ComboBoxThresholdType->currentText().toStdString(), "average");
  EXPECT_DOUBLE_EQ(form->EditMinimum->Value(), 3.5);
  // A bound that is absent from the element shows as null, not as 0, which would be a real limit.
  EXPECT_TRUE(form->EditMaximum->IsNull());
  EXPECT_TRUE(form->CheckBoxApplyBidderIndividually->isChecked());
  EXPECT_EQ(form->ButtonFinish->text().toStdString(), "Finish");
  RuleSnap(*form, "qualitative-options.png");
  // One bidder: the box is unchecked and disabled; any bidder brings the check back.
  form->FrameConstraintBidderSelect->RadioButtonBidder->click();
  // Applying a rule to each bidder separately has no meaning for one bidder, so the box is cleared
  // and locked. The editor still remembers the earlier choice and restores it when any bidder is
  // picked again.
  EXPECT_FALSE(form->CheckBoxApplyBidderIndividually->isEnabled());
  EXPECT_FALSE(form->CheckBoxApplyBidderIndividually->isChecked());
  form->FrameConstraintBidderSelect->RadioButtonAny->click();
  EXPECT_TRUE(form->CheckBoxApplyBidderIndividually->isChecked());
  // Both bounds emptied: Finish refuses.
  form->EditMinimum->SetNull(true);
  // One bound is enough: the same call succeeds below once a maximum of 4.5 is set, with the
  // minimum still empty.
  EXPECT_THROW(form->ActionNextExecute(), std::exception);
  form->EditMaximum->SetValue(4.5);
  form->ActionNextExecute();
  const TXMLNode saved = RuleParse(form->GetConstraintXml());
  // An empty bound is left out of the XML, not written as an empty value.
  EXPECT_FALSE(saved.HasAttribute("minimum"));
  EXPECT_EQ(saved.GetAttribute("maximum"), "4.5");
  // A model without a numeric bidder field opens no editor.
  Model.SelectSingleNode("op:customfields/op:customfield[@bocustomfieldid='801']").SetAttribute("isnumeric", "0");
  auto none = CreateForm<TFormBidOptimizationQualitativeConstraint>(nullptr, RuleSampleBidders());
  EXPECT_THROW(none->LoadConstraint("", Model, Scenario), std::exception);
}

TEST_F(RuleDialogs, TheDiscountEditorListsItsFactorsAndAddsOneThroughTheFactorDialog) {
  auto form = CreateForm<TFormBidOptimizationDiscountConstraint>(nullptr, RuleSampleBidders());
  form->LoadConstraint(Element("op:scenario/op:constraints/op:constraint[@constraintid='C-32']"), Model, Scenario);
  form->resize(760, 700);
  EXPECT_EQ(form->Caption(), "Discount / Fixed Cost Constraint");
  ASSERT_EQ(form->ListView->topLevelItemCount(), 1);
  QTreeWidgetItem* row = form->ListView->topLevelItem(0);
  EXPECT_EQ(row->text(0).toStdString(), "Entire Package");
  EXPECT_EQ(row->text(1).toStdString(), "-3%");
  EXPECT_EQ(row->text(2).toStdString(), "40000");
  EXPECT_FALSE(form->ButtonBack->isEnabled());
  EXPECT_TRUE(form->ActionFinish->Enabled());
  Prompt.ExpectModal("TFormBidOptimizationDiscountFactorProperties", [&](IModalForm& modal) -> TModalResult {
    auto& factor = dynamic_cast<TFormBidOptimizationDiscountFactorProperties&>(modal);
    EXPECT_TRUE(factor.RadioButtonDiscount->isChecked());
    EXPECT_TRUE(factor.RadioButtonPercent->isChecked());
    EXPECT_TRUE(factor.RadioButtonUnits->isChecked());
    // The dialog has not been shown yet, so isVisible would be false for any child. isVisibleTo
    // tells whether the panel would appear once the dialog does.
    EXPECT_FALSE(factor.FrameConstraintItemSelect->PanelApplyIndividually->isVisibleTo(&factor));
    factor.resize(760, 640);
    RuleSnap(factor, "discount-factor-items.png");
    factor.ActionNextExecute();
    EXPECT_FALSE(factor.ActionNext->Enabled()) << "nothing changed yet";
    // Neither an amount nor a minimum is refused.
    factor.RadioButtonAdditionalCost->click();
    // The execute method is called directly so that the refusal is tested apart from the enabled
    // state. Setting an amount of 10 alone is then enough to pass.
    EXPECT_THROW(factor.ActionNextExecute(), std::exception);
    factor.EditDiscountAmount->SetValue(10);
    RuleSnap(factor, "discount-factor-properties.png");
    factor.ActionNextExecute();
    return mrNone;
  });
  form->ActionAddDiscountFactor->Execute();
  EXPECT_TRUE(Prompt.Done());
  ASSERT_EQ(form->ListView->topLevelItemCount(), 2);
  // An additional cost is kept as a positive amount and shown as 10%, while the discount in the
  // first row shows as -3%.
  EXPECT_EQ(form->ListView->topLevelItem(1)->text(1).toStdString(), "10%");
  RuleSnap(*form, "discount-constraint.png");
  // Deleting asks first; Cancel keeps the factor.
  form->ListView->topLevelItem(0)->setSelected(true);
  Prompt.ExpectMessageDlg("Are you sure you want to delete the selected factor(s)?", mrCancel);
  form->ActionDeleteDiscountFactor->Execute();
  EXPECT_EQ(form->ListView->topLevelItemCount(), 2);
  const TXMLNode saved = RuleParse(form->GetConstraintXml());
  ASSERT_EQ(saved.SelectNodes("op:factor").Length(), 2);
  // The list index starts at 0 and the stored number at 1, so the added factor is entry 1 with
  // number 2.
  EXPECT_EQ(saved.SelectNodes("op:factor")[1].GetAttribute("discountamount"), "10");
  EXPECT_EQ(saved.SelectNodes("op:factor")[1].GetAttribute("number"), "2");
}

TEST_F(RuleDialogs, TheAttributeDialogChecksItsMembersAndRefusesACycle) {
  auto form = CreateForm<TFormBidOptimizationAttributeProperties>(nullptr, RuleSampleBidders());
  form->LoadAttribute(Element("op:scenario/op:attributes/op:attribute[@attributeid='AT-1']"), Model, Scenario);
  form->resize(640, 620);
  EXPECT_EQ(form->Caption(), "Ruroredi Vivevirivora Attribute Properties");
  EXPECT_EQ(form->ComboBoxAttributeType->currentText().toStdString(), "Bidder");
  EXPECT_EQ(form->MemoDescription->toPlainText().toStdString(), "Mills audited this year");
  EXPECT_FALSE(form->ActionFinish->Enabled()) << "nothing changed yet";
  int checked = 0;
  QTreeWidgetItem* preferred = nullptr;
  for (int i = 0; i < form->ListViewAppliesTo->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = form->ListViewAppliesTo->topLevelItem(i);
    // Counts the members checked on loading, and remembers the row of the other bidder attribute
    // for the cycle below.
    if (item->checkState(0) == Qt::Checked) ++checked;
    if (item->text(0) == "Preferred suppliers") preferred = item;
  }
  EXPECT_EQ(checked, 2);
  ASSERT_TRUE(preferred) << "the other bidder attribute is offered";
  RuleSnap(*form, "attribute-properties.png");
  // Audited mills inside Preferred suppliers inside Audited mills: refused.
  preferred->setCheckState(0, Qt::Checked);
  EXPECT_TRUE(form->ActionFinish->Enabled());
  // The message is checked too, since any other failure of Finish would also throw.
  try {
    form->ActionFinishExecute();
    ADD_FAILURE() << "the cycle was accepted";
  } catch (const std::exception& error) {
    EXPECT_NE(std::string(error.what()).find("is specified more than once"), std::string::npos) << error.what();
  }
  // The filter keeps the checks of the rows it hides.
  form->EditFilter->setText("reams");
  form->ApplyFilter();
  // One row matches the filter, so the checked rows among the others are out of the list at this
  // moment.
  EXPECT_EQ(form->ListViewAppliesTo->topLevelItemCount(), 1);
  form->EditFilter->setText("");
  form->ApplyFilter();
  const TXMLNode saved = RuleParse(form->GetAttributeXml());
  // The two members loaded plus the attribute checked above. The XML is built from the edit as it
  // stands, even though Finish refused it, so it shows that filtering lost none of the checks.
  EXPECT_EQ(saved.SelectNodes("op:attributelink").Length(), 3);
}

TEST_F(RuleDialogs, ABoundTypedKeyByKeyKeepsItsDecimalPoint) {
  auto form = CreateForm<TFormBidOptimizationQualitativeConstraint>(nullptr, RuleSampleBidders());
  form->LoadConstraint(Element("op:scenario/op:constraints/op:constraint[@constraintid='C-31']"), Model, Scenario);
  form->resize(760, 680);
  ShowActive(*form);
  QTest::mouseClick(form->ButtonFinish, Qt::LeftButton);
  ASSERT_EQ(form->PageIndex(), 1);
  // Passes through the half-typed text "3." on the way. If the edit were rewritten from its number
  // after each key, the point would be dropped and the next key would give 32.
  TypeAndTab(form->EditMinimum, "3.2");
  EXPECT_EQ(form->EditMinimum->text().toStdString(), "3.2");
  // Checks the editor's own value, not just the text in the box, and stops before an empty
  // optional is dereferenced.
  ASSERT_TRUE(form->Edit().Minimum.has_value());
  EXPECT_DOUBLE_EQ(*form->Edit().Minimum, 3.2);
  QTest::mouseClick(form->ButtonFinish, Qt::LeftButton);
  EXPECT_EQ(RuleParse(form->GetConstraintXml()).GetAttribute("minimum"), "3.2");
}

TEST_F(RuleDialogs, ANegativePercentTypedKeyByKeyIsKept) {
  auto form = CreateForm<TFormBidOptimizationAdjustmentProperties>(nullptr, RuleSampleBidders());
  form->LoadAdjustment(Element("op:scenario/op:adjustments/op:adjustment[@adjustmentid='AD-1']"), Model, Scenario);
  form->resize(760, 640);
  ShowActive(*form);
  QTest::mouseClick(form->ButtonFinish, Qt::LeftButton);
  // The first key leaves a lone minus sign, which is not a number yet, and "-2." follows later.
  // Neither may be cleared or rewritten while the user is still typing.
  TypeAndTab(form->EditPercent, "-2.5");
  EXPECT_EQ(form->EditPercent->text().toStdString(), "-2.5");
  EXPECT_DOUBLE_EQ(form->Edit().Percent, -2.5);
  QTest::mouseClick(form->ButtonFinish, Qt::LeftButton);
  const TXMLNode saved = RuleParse(form->GetAdjustmentXml());
  EXPECT_EQ(saved.GetAttribute("amount"), "-2.5");
}

TEST_F(RuleDialogs, TheAdjustmentDialogKeepsBothAmountsWhileTheKindChanges) {
  auto form = CreateForm<TFormBidOptimizationAdjustmentProperties>(nullptr, RuleSampleBidders());
  form->LoadAdjustment(Element("op:scenario/op:adjustments/op:adjustment[@adjustmentid='AD-1']"), Model, Scenario);
  form->resize(760, 640);
  EXPECT_EQ(form->Caption(), "Adjustment Properties");
  EXPECT_FALSE(form->FrameConstraintItemSelect->PanelApplyIndividually->isVisibleTo(form.get()));
  RuleSnap(*form, "adjustment-items.png");
  form->ActionNextExecute();
  EXPECT_TRUE(form->FrameConstraintBidderSelect->RadioButtonBidderAttribute->isChecked());
  EXPECT_TRUE(form->RadioButtonPercent->isChecked());
  EXPECT_EQ(form->EditPercent->text().toStdString(), "-2");
  EXPECT_TRUE(form->EditBidAmount->IsNull());
  RuleSnap(*form, "adjustment-options.png");
  form->RadioButtonBidAmount->click();
  // Picking the other kind empties and disables this edit, but the editor keeps -2 aside and puts
  // it back when the percentage is chosen again. The bid amount of 12.5 is kept in the same way.
  EXPECT_TRUE(form->EditPercent->IsNull());
  EXPECT_FALSE(form->EditPercent->isEnabled());
  form->EditBidAmount->SetValue(12.5);
  form->RadioButtonPercent->click();
  EXPECT_EQ(form->EditPercent->text().toStdString(), "-2") << "the percentage comes back";
  form->RadioButtonBidAmount->click();
  EXPECT_DOUBLE_EQ(form->EditBidAmount->Value(), 12.5);
  EXPECT_TRUE(form->ActionNext->Enabled());
  form->ActionNextExecute();
  const TXMLNode saved = RuleParse(form->GetAdjustmentXml());
  // Just the chosen kind is written: units says money and amount holds 12.5, with the remembered
  // percentage left out. The bidder attribute loaded with the adjustment is carried over
  // unchanged.
  EXPECT_EQ(saved.GetAttribute("units"), "money");
  EXPECT_EQ(saved.GetAttribute("amount"), "12.5");
  EXPECT_EQ(saved.GetAttribute("eventattendeeattributeid"), "AT-1");
}

}  // namespace
