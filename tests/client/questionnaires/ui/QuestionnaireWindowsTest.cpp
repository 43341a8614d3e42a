// The survey windows offscreen over the sample survey of the stand-in's data: the custom types
// with the override question and the deletion of a used set, several questions at once with the
// inspector's agreement rule, and the editor's seams that open them.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/questionnaires/UnitQuestionnaireEditorDialogs.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireEditorMultipleQuestions.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireOptionSets.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitNextPropertyPanel.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestPaths.h"
#include "tests/client/questionnaires/SampleSurvey.h"

namespace {

// The sample survey's questionnaire, as the stand-in serves it.
std::string SampleQuestionnaire() {
  // The windows take the questionnaire element alone, so the survey text is parsed, its
  // questionnaire root picked out and serialised again. Each call parses anew, so one test's edits
  // cannot reach another's input.
  return QuestionnaireRoot(LoadQuestionnaireXML(SampleSurveyText())).Xml();
}

// Writes a picture only when QUESTIONNAIRE_SCREENSHOT_DIR names a folder; unset or empty, it
// returns before touching the window, so an ordinary run leaves no files. The name is appended to
// the folder after a slash.
void SaveScreenshot(QWidget& window, const char* name) {
  const char* folder = std::getenv("QUESTIONNAIRE_SCREENSHOT_DIR");
  if (folder == nullptr || !*folder) return;
  // Lets pending layout and paint events run first, so that the grab shows the state the test has
  // just set.
  QApplication::processEvents();
  window.grab().save(QString::fromStdString(std::string(folder) + "/" + name));
}

// Scripts the answers to prompts for one test. Prompt must stay declared before Scope: Scope is
// built on a reference to it, and members are destroyed in reverse order, so the prompt outlives
// the scope.
class QuestionnaireWindows : public ::testing::Test {
protected:
  void TearDown() override {
    // Checks both directions: a scripted prompt that never came fails the test, and so does one
    // that came without being scripted.
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
    for (const auto& call : Prompt.Unexpected) ADD_FAILURE() << "unexpected prompt: " << call;
  }
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
};

// Finds a top-level row by the exact text of its first column; the first match wins and child
// items are not searched. Returns null when there is none, so a changed caption in the sample
// breaks the callers that use the row directly.
QTreeWidgetItem* Row(QTreeWidget* list, const std::string& text) {
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->text(0).toStdString() == text) return list->topLevelItem(i);
  return nullptr;
}

// The lambda plays the user while Execute waits on the modal form, so it has to be registered
// before Execute is called. The checks on the resulting XML follow once the form has closed.
TEST_F(QuestionnaireWindows, CustomTypesAskHowOverridesFollowAndHandBackTheWholeQuestionnaire) {
  TFormQuestionnaireOptionSets form;
  Prompt.ExpectModal("TFormQuestionnaireOptionSets", [&](IModalForm&) {
    EXPECT_EQ(form.Caption(), "Survey Custom Types");
    EXPECT_EQ(form.TreeViewOptionSets->topLevelItemCount(), 2);
    EXPECT_EQ(form.ListViewOptions->topLevelItemCount(), 2) << "the Yes / No set is selected first";
    EXPECT_FALSE(form.EditOptionName->isEnabled()) << "no option selected yet";
    EXPECT_FALSE(form.ActionSave->isEnabled());
    // Yes scores 10 by default; question 1.2 overrides it with 8.
    form.ListViewOptions->setCurrentItem(Row(form.ListViewOptions, "No"));
    EXPECT_TRUE(form.EditOptionName->isEnabled());
    form.EditDefaultScore->setText("2.5");
    form.EditDefaultScore->CommitText();
    EXPECT_EQ(form.ListViewOptions->currentItem()->text(1).toStdString(), "2.5");
    EXPECT_TRUE(form.ActionSave->isEnabled());
    // Registered before the change of set and the save, because the question about overrides comes
    // up inside this outer prompt while the form is still open.
    Prompt.ExpectModal("TFormQuestionnaireOverrideScoreDialog", [&](IModalForm& modal) {
      auto& dialog = dynamic_cast<TFormQuestionnaireOverrideScoreDialog&>(modal);
      EXPECT_EQ(dialog.Caption(), "Override Scores?");
      SaveScreenshot(dialog, "overridescores.png");
      dialog.RadioButtonUntouchedQuestions->setChecked(true);
      return mrOk;
    });
    form.TreeViewOptionSets->setCurrentItem(Row(form.TreeViewOptionSets, "Certification level"));
    EXPECT_EQ(form.ListViewOptions->topLevelItemCount(), 3) << "the withdrawn option is not listed";
    SaveScreenshot(form, "optionsets.png");
    form.ActionSave->trigger();
    EXPECT_FALSE(form.ActionSave->isEnabled());
    form.ActionClose->trigger();
    // The form has already been closed through its own action, so the script adds no result;
    // Execute still has to return true.
    return mrNone;
  });
  ASSERT_TRUE(form.Execute(SampleQuestionnaire(), 2));
  EXPECT_TRUE(form.QuestionsChanged());
  const TXMLNode result = LoadQuestionnaireXML(form.QuestionnaireXML());
  // The default of "No" became 2.5, but question 2 holds a score of its own for option 2. With the
  // "untouched questions" choice that score stays 0 instead of following to 2.5.
  EXPECT_EQ(GetNodeText(result, ".//eq:question[@questionid='2']/eq:scores/eq:score[@optionid='2']/@score"), "0")
      << "the overriding question keeps its old score for the changed option";
  EXPECT_EQ(result.SelectNodes(".//@originalscore").Count(), 0);
}

// Uses Load instead of Execute, so no modal prompt is involved and the actions are triggered
// directly on the form.
TEST_F(QuestionnaireWindows, DeletingAUsedCustomTypeTurnsItsQuestionsIntoShortAnswers) {
  TFormQuestionnaireOptionSets form;
  form.Load(SampleQuestionnaire(), 2);
  form.TreeViewOptionSets->setCurrentItem(Row(form.TreeViewOptionSets, "Certification level"));
  // Delete has to act on the set and not on an option; the first message expected below names the
  // set.
  form.OptionsFocused = false;
  Prompt.ExpectMessageDlg("Are you sure you want to delete the option set \"Certification level\"?", mrOk)
      .ExpectMessageDlg("Deleting this option set will force these questions to become Short Answer.", mrOk);
  form.ActionDelete->trigger();
  EXPECT_EQ(form.TreeViewOptionSets->topLevelItemCount(), 1);
  form.ActionSave->trigger();
  const TXMLNode result = LoadQuestionnaireXML(form.QuestionnaireXML());
  // Questions 3 and 10 are the ones using the set; "Short Answer" in the message is stored as the
  // type smalltext.
  for (const char* id : {"3", "10"})
    EXPECT_EQ(GetNodeText(result, std::string(".//eq:question[@questionid='") + id + "']/@type"), "smalltext") << id;
  // The set leaves the tree, which drops from two rows to one, but stays in the XML marked as
  // deleted.
  EXPECT_EQ(GetNodeText(result, ".//eq:optionset[@optionsetid='2']/@deleted"), "1");
  // A blank option name is refused on saving and nothing is saved.
  form.ActionNewOption->trigger();
  Prompt.ExpectMessageDlg("Options cannot have a blank name.", mrOk);
  form.ActionSave->trigger();
  // Save stays enabled after the refusal, since the changes are still pending.
  EXPECT_TRUE(form.ActionSave->isEnabled());
}

TEST_F(QuestionnaireWindows, EditMultipleQuestionsShowsOnlyAgreedValuesAndAppliesToAllSelected) {
  TFormQuestionnaireEditorMultipleQuestions form;
  Prompt.ExpectModal("TFormQuestionnaireEditorMultipleQuestions", [&](IModalForm&) {
    EXPECT_EQ(form.Caption(), "Edit Multiple Questions");
    // 1.1, 1.2, 1.2.1, 1.a, 1.3, A.a, A.b, 2.2 and the unchecked one: no statement, no deleted
    // question, no table.
    EXPECT_EQ(form.ListViewQuestions->topLevelItemCount(), 9);
    EXPECT_NE(Row(form.ListViewQuestions, "1.1. Registered company name"), nullptr);
    EXPECT_NE(Row(form.ListViewQuestions, "--- Quality manager's name"), nullptr);
    EXPECT_FALSE(form.Inspector->isEnabled());
    EXPECT_FALSE(form.ButtonOK->isEnabled());
    // Selecting adds to the selection here, so after the second call both questions are being
    // edited together.
    Row(form.ListViewQuestions, "1.1. Registered company name")->setSelected(true);
    Row(form.ListViewQuestions, "1.3. Number of employees")->setSelected(true);
    EXPECT_TRUE(form.Inspector->isEnabled());
    EXPECT_FALSE(form.CategoryNumeric->Visible());
    EXPECT_FALSE(form.CategoryText->Visible());
    EXPECT_FALSE(form.CategoryMultipleChoice->Visible());
    EXPECT_EQ(form.ItemOfTag(mqtRequired)->AsString(), "Yes");
    // An empty value means that the selected questions disagree; the two types differ, which is
    // also why no type-specific category is visible above.
    EXPECT_EQ(form.ItemOfTag(mqtType)->AsString(), "");
    EXPECT_EQ(form.ItemOfTag(mqtMaxScore)->AsString(), "") << "one has 5, the other none";
    // Giving both questions the same type makes them agree, so the multiple choice category
    // appears, with its form already filled in.
    form.InspectorChange(form.ItemOfTag(mqtType), "Yes / No");
    EXPECT_EQ(form.ItemOfTag(mqtType)->AsString(), "Yes / No");
    EXPECT_TRUE(form.CategoryMultipleChoice->Visible());
    EXPECT_EQ(form.ItemOfTag(mqtOptionForm)->AsString(), "Radio List");
    Prompt.ExpectMessageDlg("is not a valid number", mrOk);
    // Text that is no number brings up the message; the next change shows that a valid weight is
    // still accepted afterwards.
    form.InspectorChange(form.ItemOfTag(mqtQuestionWeight), "heavy");
    form.InspectorChange(form.ItemOfTag(mqtQuestionWeight), "12.5");
    EXPECT_EQ(form.ItemOfTag(mqtQuestionWeight)->AsString(), "12.5");
    EXPECT_TRUE(form.ButtonOK->isEnabled());
    SaveScreenshot(form, "multiplequestions.png");
    form.ButtonOK->click();
    return mrNone;
  });
  ASSERT_TRUE(form.Execute(SampleQuestionnaire(), 2));
  const TXMLNode result = LoadQuestionnaireXML(form.GetQuestionnaireXML());
  // Ids 1 and 5 are the questions numbered 1.1 and 1.3. The XML holds stored values, not captions:
  // "Yes / No" becomes option set 1 and "Radio List" becomes radio.
  for (const char* id : {"1", "5"}) {
    const std::string at = std::string(".//eq:question[@questionid='") + id + "']";
    EXPECT_EQ(GetNodeText(result, at + "/@optionsetid"), "1") << id;
    EXPECT_EQ(GetNodeText(result, at + "/@form"), "radio") << id;
    EXPECT_EQ(GetNodeText(result, at + "/@weight"), "12.5") << id;
  }
}

// All questions are selected and edited before cancelling, so Execute has to report false although
// there were changes to apply.
TEST_F(QuestionnaireWindows, CancelLeavesTheSurveyAsItWasEvenAfterEdits) {
  const std::string original = SampleQuestionnaire();
  TFormQuestionnaireEditorMultipleQuestions form;
  Prompt.ExpectModal("TFormQuestionnaireEditorMultipleQuestions", [&](IModalForm&) {
    form.ButtonSelectAll->click();
    form.InspectorChange(form.ItemOfTag(mqtPrivate), "Yes");
    form.ButtonCancel->click();
    return mrNone;
  });
  EXPECT_FALSE(form.Execute(original, 2));
  EXPECT_EQ(original, SampleQuestionnaire());
}

TEST_F(QuestionnaireWindows, TheEditorsSeamsOpenTheseWindows) {
  // The dialogs must be installed before the seam is used; each call below then opens its window,
  // and a cancelled window makes the call return false.
  InstallQuestionnaireEditorDialogs();
  ASSERT_TRUE(HasQuestionnaireEditorDialogs());
  Prompt.ExpectModal("TFormQuestionnaireOptionSets", [&](IModalForm&) { return mrCancel; });
  TQuestionnaireOptionSetsResult result;
  EXPECT_FALSE(QuestionnaireEditorDialogs().EditOptionSets(SampleQuestionnaire(), 2, result));
  Prompt.ExpectModal("TFormQuestionnaireEditorMultipleQuestions", [&](IModalForm&) { return mrCancel; });
  std::string edited;
  EXPECT_FALSE(QuestionnaireEditorDialogs().EditMultipleQuestions(SampleQuestionnaire(), 2, edited));
}

}  // namespace
