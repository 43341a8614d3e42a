// The constraint editors as windows, offscreen on the stand-in's sample model and its constrained
// scenario: the frames' controls, the allocation list and its portion dialog, the limit's checks,
// the exclusion type, the custom editor's guard and its refusal of a sheet that does not compile.
// Each window is grabbed once to /tmp/constr-shots.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include <filesystem>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/optimization/ui/UnitBidOptimizationConstraintEditorForms.h"
#include "client/optimization/ui/UnitFormBidOptimizationAllocationConstraint.h"
#include "client/optimization/ui/UnitFormBidOptimizationCustomConstraint.h"
#include "client/optimization/ui/UnitFormBidOptimizationExclusionConstraint.h"
#include "client/optimization/ui/UnitFormBidOptimizationLimitConstraint.h"
#include "client/optimization/ui/UnitFrameConstraintBidderSelect.h"
#include "client/optimization/ui/UnitFrameConstraintItemSelect.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/optimization/ScenarioTestSupport.h"

namespace {

// Showing the window and processing events lets layout and painting finish before the grab. The
// window stays shown afterwards, and the exclusion test relies on that when it asks a panel
// whether it is visible.
void Snap(QWidget& window, const std::string& name) {
  window.show();
  QApplication::processEvents();
  std::filesystem::create_directories("/tmp/constr-shots");
  window.grab().save(QString::fromStdString("/tmp/constr-shots/" + name));
}

// Registers the op prefix for XPath on the document. Without it the op: paths in SampleBidders and
// Rule could not be resolved. The tests read saved constraints through plain LoadXML, so they
// stick to attributes and local-name() there.
TXMLNode Parse(const std::string& xml) {
  const TXMLNode node = LoadXML(xml);
  EnsureSelectionNamespace(node, "op", "xmlns:op='quarnel-optimization-1.0'");
  return node;
}

// The sample's bidders: its qualified attendees (the permission roles are the session's).
TConstraintBidderList SampleBidders() {
  // The path is relative to the node passed in, so that node has to be the event itself, as the
  // root of Model is. An attendee without isqualifiedbidder = '1' is left out of the bidder
  // choices.
  return [](const TXMLNode& event) { return event.SelectNodes("op:attendees/op:attendee[@isqualifiedbidder = '1']"); };
}

// GoogleTest builds a new fixture for each test, so both documents are parsed afresh and no prompt
// expectation carries over from one test to the next.
class ConstraintDialogs : public ::testing::Test {
protected:
  TXMLNode Model = Parse(scenario_test::SampleModel());
  TXMLNode Scenario = Parse(scenario_test::SampleConstrainedScenario());
  std::string Rule(const char* id) {
    // Finds the rule by its id and returns it serialised, the form in which LoadConstraint takes a
    // constraint. The id goes into a quoted XPath literal as it stands, so it must not contain an
    // apostrophe.
    return Scenario.SelectSingleNode(std::string("op:scenario/op:constraints/op:constraint[@constraintid='") + id + "']").Xml();
  }
  // Scope refers to Prompt, so Prompt has to be declared first: members are destroyed in reverse
  // order and the scope must end while its prompt still exists.
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
};

// Starts from a stored multi-way rule with a maximum of 2 and narrows it to one bidder. The change
// is followed from the controls, across the page turn, into the saved XML, where the maximum must
// be gone and the name kept.
TEST_F(ConstraintDialogs, TheExclusionEditorAsksForTheBiddersFirstAndOneBidderForcesTheSimpleType) {
  auto form = CreateForm<TFormBidOptimizationExclusionConstraint>(nullptr, SampleBidders());
  form->LoadConstraint(Rule("C-1"), Model, Scenario);
  form->resize(760, 640);
  EXPECT_EQ(form->Caption(), "Exclusion Constraint");
  EXPECT_EQ(form->PageIndex(), 0);
  EXPECT_TRUE(form->RadioButtonExclusionTypeMultiWay->isChecked());
  EXPECT_EQ(form->EditMaxBidders->Text(), "2");
  EXPECT_EQ(form->EditName->text().toStdString(), "At most two bidders");
  EXPECT_EQ(form->ButtonFinish->text().toStdString(), "Next >");
  Snap(*form, "exclusion-bidders.png");
  // One bidder: simple, and the type cannot be chosen.
  form->FrameConstraintBidderSelect->RadioButtonBidder->click();
  // The index is set from code, so the change handler is called by hand to make the editor react
  // as it would to a user's choice. The radio buttons need no such call, because click() emits
  // their signals.
  form->FrameConstraintBidderSelect->ComboBoxBidder->SetItemIndex(1);
  form->FrameConstraintBidderSelect->ComboBoxBidder->OnChange(form->FrameConstraintBidderSelect->ComboBoxBidder);
  EXPECT_TRUE(form->RadioButtonExclusionTypeSimple->isChecked());
  EXPECT_FALSE(form->RadioButtonExclusionTypeMultiWay->isEnabled());
  EXPECT_TRUE(form->EditMaxBidders->Text().empty());
  form->ActionNextExecute();
  EXPECT_EQ(form->PageIndex(), 1);
  EXPECT_EQ(form->ButtonFinish->text().toStdString(), "Finish");
  // isVisible() is true only when the parents are shown as well. The earlier Snap has shown the
  // window and the items page is now current, so false here means that the panel itself is hidden.
  EXPECT_FALSE(form->FrameConstraintItemSelect->PanelBidType->isVisible()) << "the bid type is not the exclusion's";
  form->FrameConstraintItemSelect->RadioButtons[1]->click();
  form->FrameConstraintItemSelect->ComboBoxes[1]->SetItemIndex(1);
  form->FrameConstraintItemSelect->ComboBoxes[1]->OnChange(form->FrameConstraintItemSelect->ComboBoxes[1]);
  Snap(*form, "exclusion-items.png");
  // Recomputes the buttons directly, so that the check below reads a state derived from the item
  // group just chosen.
  form->UpdateButtons();
  EXPECT_TRUE(form->ActionNext->Enabled());
  const TXMLNode saved = LoadXML(form->GetConstraintXml());
  EXPECT_FALSE(saved.HasAttribute("maxbidders"));
  // Both ids come from the second entry of their lists: bidder index 1 is attendee 503, and index
  // 1 of the second item option is group 402.
  EXPECT_EQ(saved.GetAttribute("eventattendeeid"), "503");
  EXPECT_EQ(saved.GetAttribute("boitemgroupid"), "402");
  EXPECT_EQ(saved.GetAttribute("name"), "At most two bidders") << "the typed name stays";
}

TEST_F(ConstraintDialogs, TheAllocationEditorListsItsPortionsAndAddsOneThroughThePortionDialog) {
  auto form = CreateForm<TFormBidOptimizationAllocationConstraint>(nullptr, SampleBidders());
  form->LoadConstraint(Rule("C-2"), Model, Scenario);
  form->resize(820, 660);
  EXPECT_EQ(form->Caption(), "Allocation Constraint");
  // The window has not been shown yet, so isVisible() would be false whatever the panel's state.
  // isVisibleTo() asks whether the panel would appear once the form does.
  EXPECT_TRUE(form->FrameConstraintItemSelect->PanelBidType->isVisibleTo(form.get())) << "the steel tender is a freight model";
  Snap(*form, "allocation-items.png");
  form->ActionNextExecute();
  // Two rows stand for one stored portion. The stored 30 percent is listed as 25 - 35%, five
  // points either way, and the first row is the remainder open to any bidder: 100 - 30 = 70, hence
  // 65 - 75%.
  ASSERT_EQ(form->ListView->topLevelItemCount(), 2);
  EXPECT_EQ(form->ListView->topLevelItem(0)->text(0).toStdString(), "65 - 75%");
  EXPECT_EQ(form->ListView->topLevelItem(0)->text(1).toStdString(), "(any)");
  EXPECT_EQ(form->ListView->topLevelItem(1)->text(0).toStdString(), "25 - 35%");
  EXPECT_EQ(form->ComboBoxAllocateUnits->ItemIndex(), 1) << "Total Cost";
  EXPECT_FALSE(form->ActionNext->Enabled()) << "nothing changed yet";
  // A second portion: 20 percent to Paper Co, shared by at most one bidder.
  Prompt.ExpectModal("TFormBidOptimizationAllocationProperties", [&](IModalForm& modal) -> TModalResult {
    auto& portion = dynamic_cast<TFormBidOptimizationAllocationProperties&>(modal);
    // With 30 percent already allotted, 70 is both the proposed value and the upper bound, which
    // keeps the portions from adding up to more than 100.
    EXPECT_EQ(portion.EditPercent->Value(), 70) << "the uncovered share";
    EXPECT_EQ(portion.EditPercent->MaxValue(), 70);
    portion.EditPercent->SetValue(20);
    portion.FrameConstraintBidderSelect->RadioButtonBidderAttribute->click();
    EXPECT_FALSE(portion.ActionFinish->Enabled()) << "no bidder attribute in the sample";
    // Going back to any bidder gives the portion a complete choice again, so it can be finished.
    // The row added later is therefore not tied to a particular bidder.
    portion.FrameConstraintBidderSelect->RadioButtonAny->click();
    portion.RadioButtonBidderCountSpecify->click();
    EXPECT_TRUE(portion.ComboBoxBidderCount->isEnabled());
    // The index is not the count: entry 2 of this list is saved as a biddercount of 1 with the
    // type max.
    portion.ComboBoxBidderCount->SetItemIndex(2);
    portion.UpdateControls();
    portion.resize(600, 560);
    Snap(portion, "allocation-portion.png");
    EXPECT_TRUE(portion.ActionFinish->Enabled());
    return mrOk;
  });
  form->ActionAddAllocation->Execute();
  EXPECT_TRUE(Prompt.Done());
  // The new portion is appended after the stored one and gets the same five point margin: 20
  // becomes 15 - 25%.
  ASSERT_EQ(form->ListView->topLevelItemCount(), 3);
  EXPECT_EQ(form->ListView->topLevelItem(1)->text(0).toStdString(), "25 - 35%");
  EXPECT_EQ(form->ListView->topLevelItem(2)->text(0).toStdString(), "15 - 25%");
  EXPECT_EQ(form->ListView->topLevelItem(2)->text(2).toStdString(), "1");
  EXPECT_TRUE(form->ActionNext->Enabled());
  Snap(*form, "allocation-portions.png");
  const TXMLNode saved = LoadXML(form->GetConstraintXml());
  // Three rows are listed but two allocations are saved, since the remainder row is derived and
  // not part of the rule. local-name() is used because this document has no op prefix registered.
  EXPECT_EQ(saved.SelectNodes("*[local-name()='allocation']").Count(), 2);
  const TXMLNode added = saved.SelectSingleNode("*[local-name()='allocation'][@percent='20']");
  ASSERT_TRUE(added);
  EXPECT_EQ(added.GetAttribute("biddercounttype"), "max");
  EXPECT_EQ(added.GetAttribute("biddercount"), "1");
}

// The default name follows the items chosen at once, in every editor with one.
TEST_F(ConstraintDialogs, TheDefaultNameFollowsTheItemsChosenAtOnce) {
  // A click on another option than the one chosen, as a user makes it.
  const auto chooseOther = [](TFrameConstraintItemSelect& frame) {
    // The text is taken once, before any click, and each attempt is compared with it. An option
    // whose click leaves the text as it was does not count, and the loop goes on to the next.
    const std::string before = frame.Selection().GetSelectionText();
    for (int o = 0; o < TConstraintItemSelection::OptionCount; ++o) {
      QRadioButton* button = frame.RadioButtons[o];
      // A disabled button ignores click(), and clicking the option already chosen would change
      // nothing, so both are passed over.
      if (!button->isEnabled() || button->isChecked()) continue;
      button->click();
      if (frame.Selection().GetSelectionText() != before) return true;
    }
    // No option altered the selection text. The callers assert on the result, so the name checks
    // never run against an unchanged selection.
    return false;
  };
  auto allocation = CreateForm<TFormBidOptimizationAllocationConstraint>(nullptr, SampleBidders());
  allocation->LoadConstraint("", Model, Scenario);
  ASSERT_TRUE(chooseOther(*allocation->FrameConstraintItemSelect));
  // The name is read straight after the click, without turning the page, so it must have been
  // updated by the click itself.
  EXPECT_EQ(allocation->EditName->text().toStdString(),
            allocation->FrameConstraintItemSelect->Selection().GetSelectionText() + " Allocation");
  auto limit = CreateForm<TFormBidOptimizationLimitConstraint>(nullptr, SampleBidders());
  limit->LoadConstraint("", Model, Scenario);
  ASSERT_TRUE(chooseOther(*limit->FrameConstraintItemSelect));
  // A limit's default name also carries the bidder part, as in "Limit: Any Bidder / Entire
  // Package", so the item text is searched for within it and not compared as a whole.
  EXPECT_NE(limit->EditName->text().toStdString().find(limit->FrameConstraintItemSelect->Selection().GetSelectionText()),
            std::string::npos)
      << limit->EditName->text().toStdString();
}

// An empty constraint text starts a new rule, so the units, amount and type saved at the end come
// from the editor's defaults and the choices made here.
TEST_F(ConstraintDialogs, TheLimitEditorOffersItsBoxesByTheBiddersAndRefusesPercentsOverAHundred) {
  auto form = CreateForm<TFormBidOptimizationLimitConstraint>(nullptr, SampleBidders());
  form->LoadConstraint("", Model, Scenario);
  form->resize(760, 660);
  EXPECT_EQ(form->Caption(), "Limit Constraint");
  Snap(*form, "limit-items.png");
  form->ActionNextExecute();
  EXPECT_FALSE(form->CheckBoxApplyBidderIndividually->isEnabled()) << "any bidder";
  EXPECT_TRUE(form->CheckBoxApplyAwardedBidders->isEnabled());
  EXPECT_EQ(form->EditName->text().toStdString(), "Limit: Any Bidder / Entire Package");
  form->ComboBoxUnits->SetItemIndex(2);
  form->ComboBoxUnits->OnChange(form->ComboBoxUnits);
  // Just over the bound of 100. The button is still enabled with this amount: the range is checked
  // when the command executes, not when its state is computed.
  form->EditAmount->SetValue(100.5);
  Snap(*form, "limit-options.png");
  EXPECT_TRUE(form->ActionNext->Enabled());
  // Caught by hand so that the message can be examined too. After the refusal the same form goes
  // on, and an amount of 40 is accepted.
  try {
    form->ActionNextExecute();
    ADD_FAILURE() << "accepted";
  } catch (const EQuarnelError& error) {
    EXPECT_NE(std::string(error.what()).find("For percent limits"), std::string::npos);
  }
  form->EditAmount->SetValue(40);
  form->ActionNextExecute();
  const TXMLNode saved = LoadXML(form->GetConstraintXml());
  EXPECT_EQ(saved.GetAttribute("units"), "percentunits");
  EXPECT_EQ(saved.GetAttribute("amount"), "40");
  EXPECT_EQ(saved.GetAttribute("constrainttypeid"), "2");
}

TEST_F(ConstraintDialogs, TheCustomEditorIsGuardedAndRefusesASheetThatDoesNotCompile) {
  auto form = CreateForm<TFormBidOptimizationCustomConstraint>(nullptr);
  // Without a stored password the installation has no custom constraints.
  form->StoredPassword = [] { return std::string(); };
  // The two messages are answered in this order: accepting the warning leads on to the password
  // notice, and EditConstraint then returns false. Cancelling the warning, as done next, ends the
  // check with no second message.
  Prompt.ExpectMessageDlg("WARNING: Creation of custom constraints", mrOk);
  Prompt.ExpectMessageDlg("keeps no password", mrOk);
  EXPECT_FALSE(form->EditConstraint("<op:constraint xmlns:op='quarnel-optimization-1.0' constrainttypeid='0'/>", Model, Scenario));
  EXPECT_TRUE(Prompt.Done());
  Prompt.ExpectMessageDlg("WARNING: Creation of custom constraints", mrCancel);
  EXPECT_FALSE(form->ConfirmExpert());
  EXPECT_TRUE(Prompt.Done());

  // Loading directly does not ask the questions EditConstraint asks, so no prompt is queued. The
  // constraint brings no stylesheet, hence the skeleton in the editor, and no description, which
  // keeps Finish disabled until one is typed.
  form->LoadConstraint("<op:constraint xmlns:op='quarnel-optimization-1.0' constrainttypeid='0' constraintid='C'/>", Model);
  form->resize(1300, 860);
  EXPECT_EQ(form->MemoConstraintText->toPlainText().toStdString(), TCustomConstraintEdit::SkeletonStylesheet());
  EXPECT_NE(form->MemoEventXML->toPlainText().toStdString().find("Steel tender"), std::string::npos);
  EXPECT_FALSE(form->ActionFinish->Enabled());
  form->MemoDescription->setPlainText("At most 500 tonnes\nfrom Bids Inc");
  EXPECT_TRUE(form->ActionFinish->Enabled());
  Snap(*form, "custom.png");
  form->MemoDataText->setPlainText("<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>\n"
                                   "<xsl:include href='/etc/passwd'/></xsl:stylesheet>");
  // The refusal leaves the form usable: once the data sheet is emptied, the same command goes
  // through and the constraint can be saved.
  EXPECT_THROW(form->ActionFinishExecute(), EQuarnelError);
  form->MemoDataText->setPlainText("");
  form->ActionFinishExecute();
  const TXMLNode saved = LoadXML(form->GetConstraintXml());
  // The description is kept in an attribute, so the typed line break is stored as break markup
  // within the text.
  EXPECT_EQ(saved.GetAttribute("description"), "At most 500 tonnes<br />from Bids Inc");
}

// The class name comes from Qt's meta-object, so an editor class has to declare Q_OBJECT or it
// would report its base class here. Type 4 has no editor, and the factory returns null for it.
TEST_F(ConstraintDialogs, EachBuiltTypeHasItsEditorAndTheOthersNone) {
  for (const int type : {0, 1, 2, 3, 5, 8}) {
    auto editor = CreateConstraintEditor(type, nullptr, SampleBidders());
    ASSERT_TRUE(editor) << type;
    EXPECT_EQ(editor->Caption(), ConstraintEditorKind(type)->Caption);
    EXPECT_EQ(std::string(editor->metaObject()->className()), ConstraintEditorKind(type)->ClassName);
  }
  EXPECT_FALSE(CreateConstraintEditor(4, nullptr));
}

}  // namespace
