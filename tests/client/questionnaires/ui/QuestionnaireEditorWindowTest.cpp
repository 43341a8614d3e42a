// "Survey Editor" offscreen with headless browsers on the stand-in's sample survey (as a survey
// not saved yet, so that no request is sent): the tree control mirrors the editor's tree, the
// commands follow the selection, a panel that does not validate keeps the selection, and the
// window as the user sees it at 1400x900.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>
#include <QTreeWidget>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/documents/ui/UnitDocumentsPromptUI.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireEditor.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireEditorMultipleQuestions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"
#include "client/shell/ui/UnitFrameHTMLEditor.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestPaths.h"
#include "tests/client/questionnaires/SampleSurvey.h"
#include "tests/client/questionnaires/ui/EditorWindowFixture.h"

namespace {

class QuestionnaireEditorWindow : public TEditorWindowFixture {
protected:
  QuestionnaireEditorWindow() : TEditorWindowFixture("editor-window") {}
};

TEST_F(QuestionnaireEditorWindow, TheTreeAndThePanelFollowTheSelectionAndTheWindowAsItLooks) {
  TFormQuestionnaireEditor form(nullptr, &Server);
  const std::string project = "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\"/>";
  ASSERT_TRUE(form.Load(false, SampleSurveyAsNew(), false, &project));
  EXPECT_EQ(form.Caption(), "Survey Editor - Supplier qualification");
  QTreeWidget* tree = form.TreeViewSurvey;
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* root = tree->topLevelItem(0);
  ASSERT_EQ(root->childCount(), 3);
  EXPECT_EQ(root->child(0)->text(0).toStdString(), "Company");
  EXPECT_EQ(root->child(0)->child(1)->child(0)->text(0).toStdString(), "1.2.1. Level of the certification");
  EXPECT_EQ(Item(form, "11")->checkState(0), Qt::Unchecked);
  EXPECT_FALSE(form.ActionDelete->isEnabled()) << "the root is selected";
  EXPECT_FALSE(form.ActionSaveSurvey->isEnabled()) << "nothing changed yet";
  // A survey (not a template) has its properties, attendees and evaluator weighting.
  EXPECT_TRUE(form.ActionSurveyProperties->isEnabled());
  EXPECT_TRUE(form.ActionSurveyAttendees->isEnabled());
  EXPECT_TRUE(form.ActionEvaluatorWeighting->isEnabled());

  // A question: the panel shows its type and flags.
  tree->setCurrentItem(Item(form, "2"));
  EXPECT_EQ(form.ComboBoxQuestionType->currentText().toStdString(), "Yes / No");
  EXPECT_EQ(form.ComboBoxQuestionForm->currentText().toStdString(), "Radio List");
  EXPECT_TRUE(form.CheckBoxCanAutoScore->isChecked());
  EXPECT_TRUE(form.ActionMoveRight->isEnabled());
  EXPECT_FALSE(form.ActionMoveLeft->isEnabled());
  EXPECT_TRUE(form.ActionNewSubQuestion->isEnabled());

  // The type list changes the panel at once; the document waits for the selection to leave.
  form.ComboBoxQuestionType->setCurrentIndex(TypeShortAnswer);
  EXPECT_FALSE(form.ComboBoxQuestionForm->isEnabled());
  EXPECT_FALSE(form.CheckBoxCanAutoScore->isChecked());
  EXPECT_EQ(form.Model().Selected()->Element.GetAttribute("optionsetid"), "1");
  tree->setCurrentItem(Item(form, "5"));
  EXPECT_EQ(GetNodeText(form.Model().Questionnaire(), ".//eq:question[@questionid='2']/@type"), "smalltext");
  EXPECT_TRUE(form.ActionSaveSurvey->isEnabled());

  // The move command moves the item in the control too.
  form.ActionMoveUp->trigger();
  root = tree->topLevelItem(0);  // the control is built again
  EXPECT_EQ(root->child(0)->child(2)->text(0).toStdString(), "1.3. Number of employees");
  EXPECT_EQ(tree->currentItem()->text(0).toStdString(), "1.3. Number of employees");

  form.show();
  QApplication::processEvents();
  EXPECT_EQ(form.width(), 1400);
  EXPECT_EQ(form.height(), 900);
  if (const char* folder = std::getenv("QUESTIONNAIRE_SCREENSHOT_DIR"))
    form.grab().save(QString::fromStdString(std::string(folder) + "/surveyeditor.png"));
  form.hide();
  // Closing with changes asks; No closes without saving.
  Prompt.ExpectMessageDlg("Would you like to save your changes to the survey?", mrNo);
  bool canClose = false;
  form.Model().CloseQuery() ? canClose = true : canClose = false;
  EXPECT_TRUE(canClose);
}

TEST_F(QuestionnaireEditorWindow, APanelThatDoesNotValidateKeepsTheSelection) {
  TFormQuestionnaireEditor form(nullptr, &Server);
  ASSERT_TRUE(form.Load(false, SampleSurveyAsNew(), false));
  QTreeWidget* tree = form.TreeViewSurvey;
  tree->setCurrentItem(Item(form, "10"));
  ASSERT_EQ(form.Model().Selected()->Element.GetAttribute("questionid"), "10");
  form.WebBrowserQuestion->SetHTML(TFrameHTMLEditor::WrapHTML(""));
  Prompt.ExpectMessageDlg("Please enter the question.", mrOk);
  tree->setCurrentItem(Item(form, "9"));
  EXPECT_EQ(tree->currentItem(), Item(form, "10"));
  EXPECT_EQ(form.Model().Selected()->Element.GetAttribute("questionid"), "10");
  // A template has no attendees to weigh and no publish states.
  TFormQuestionnaireEditor templ(nullptr, &Server);
  ASSERT_TRUE(templ.Load(true, "<qn:questionnairetemplate xmlns:qn=\"quarnel-node-2.2\"/>", true));
  EXPECT_FALSE(templ.PageControl->isTabVisible(3));
  EXPECT_FALSE(templ.ActionPublish->isEnabled());
  EXPECT_TRUE(templ.ActionSaveTemplateAs->isEnabled());
}

// "Edit Multiple Questions" formats the selected questions' texts in its hidden HTML editor and
// writes them back as the panel writes question texts.
TEST_F(QuestionnaireEditorWindow, TheFormattingCommandsRunOverEverySelectedQuestion) {
  HeadlessBrowser* hidden = nullptr;
  SetQuestionnaireEditorBrowserFactory([&](QWidget*) {
    auto browser = std::make_unique<HeadlessBrowser>();
    hidden = browser.get();
    return browser;
  });
  TFormQuestionnaireEditorMultipleQuestions form;
  form.Load(QuestionnaireRoot(LoadQuestionnaireXML(SampleSurveyText())).Xml(), 2);
  EXPECT_FALSE(form.ButtonRemoveFormat->isEnabled()) << "nothing selected";
  form.ListViewQuestions->topLevelItem(0)->setSelected(true);
  form.ListViewQuestions->topLevelItem(1)->setSelected(true);
  ASSERT_TRUE(form.ButtonRemoveFormat->isEnabled());
  EXPECT_FALSE(form.ButtonOK->isEnabled());
  form.ButtonRemoveFormat->click();
  ASSERT_NE(hidden, nullptr);
  int removed = 0;
  for (const auto& command : hidden->Commands()) removed += LowerCase(command.Name) == "removeformat";
  EXPECT_EQ(removed, 2);
  EXPECT_TRUE(form.ButtonOK->isEnabled());
  const TXMLNode edited = LoadQuestionnaireXML(form.GetQuestionnaireXML());
  EXPECT_EQ(GetNodeText(edited, ".//eq:question[@questionid='2']/@name"), "Is the company certified to ISO 9001?")
      << "below subdomain version 7.02 the text is the name attribute";
}

// Attach File refuses a template and, in a survey not saved yet, asks to save first; declining
// stops before the attachment dialog opens and leaves the survey unsaved.
TEST_F(QuestionnaireEditorWindow, AttachFileNeedsASavedSurveyOfAProject) {
  TFormQuestionnaireEditor templ(nullptr, &Server);
  ASSERT_TRUE(templ.Load(true, "<qn:questionnairetemplate xmlns:qn=\"quarnel-node-2.2\"/>", true));
  Prompt.ExpectMessageDlg("You cannot attach a file directly to a template.", mrOk);
  templ.ActionAttachFile->trigger();

  TFormQuestionnaireEditor form(nullptr, &Server);
  const std::string project = "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\"/>";
  ASSERT_TRUE(form.Load(false, SampleSurveyAsNew(), true, &project));
  form.TreeViewSurvey->setCurrentItem(Item(form, "1"));
  Prompt.ExpectMessageDlg("You must first save the questionnaire before attaching a file.", mrCancel);
  form.ActionAttachFile->trigger();
  EXPECT_FALSE(form.Model().Saved());
  EXPECT_TRUE(form.Model().Wrapper().GetAttribute("eventquestionnaireid").empty());
  EXPECT_TRUE(form.Model().AttachmentItems().empty());
  Prompt.ExpectMessageDlg("Would you like to save your changes to the survey?", mrNo);
  EXPECT_TRUE(form.Model().CloseQuery());
}

}  // namespace
