// Cut, Copy and Paste of survey items between two "Survey Editor" windows offscreen through the
// system clipboard: the copied question arrives in the other window with new ids, text from
// another program is refused with the editor's message; with the question text focused the same
// commands edit the text and leave the tree and the system clipboard alone.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTreeWidget>

#include <fstream>
#include <sstream>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/documents/ui/UnitDocumentsPromptUI.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireEditor.h"
#include "client/shell/ui/UnitFrameHTMLEditor.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestPaths.h"
#include "tests/client/questionnaires/SampleSurvey.h"
#include "tests/client/questionnaires/ui/EditorWindowFixture.h"

namespace {

class QuestionnaireClipboardWindow : public TEditorWindowFixture {
protected:
  QuestionnaireClipboardWindow() : TEditorWindowFixture("clipboard-window") {}
  void SetUp() override {
    TEditorWindowFixture::SetUp();
    SetPacketKey("clipboard-window-test-key-012345");
  }
  void TearDown() override {
    ClearPacketKey();
    TEditorWindowFixture::TearDown();
  }
};

TEST_F(QuestionnaireClipboardWindow, AQuestionCopiedInOneWindowIsPastedInAnother) {
  TFormQuestionnaireEditor source(nullptr, &Server);
  TFormQuestionnaireEditor target(nullptr, &Server);
  ASSERT_TRUE(source.Load(false, SampleSurveyAsNew(), false));
  ASSERT_TRUE(target.Load(false, SampleSurveyAsNew(), false));
  ASSERT_TRUE(source.TreeFocused());
  source.TreeViewSurvey->setCurrentItem(Item(source, "5"));
  EXPECT_TRUE(source.ActionCopy->isEnabled());
  source.ActionCopy->trigger();
  const std::string text = QGuiApplication::clipboard()->text().toStdString();
  EXPECT_EQ(text.find("Number of employees"), std::string::npos) << "enciphered";

  target.TreeViewSurvey->setCurrentItem(target.TreeViewSurvey->topLevelItem(0)->child(2));  // "Quality"
  target.ActionPaste->trigger();
  QTreeWidgetItem* quality = target.TreeViewSurvey->topLevelItem(0)->child(2);
  ASSERT_EQ(quality->childCount(), 5);
  EXPECT_EQ(quality->child(4)->text(0).toStdString(), "2.4. Number of employees")
      << "after the table; the unchecked question takes no number";
  const TXMLNode pasted = target.Model().Questionnaire().SelectSingleNode(".//eq:question[@questionid='14']");
  ASSERT_TRUE(pasted);
  EXPECT_EQ(pasted.SelectNodes("eq:scoreranges/eq:scorerange").Length(), 3) << "with its score ranges";
  EXPECT_TRUE(target.ActionSaveSurvey->isEnabled());

  // Cut in the source removes the question there.
  source.ActionCut->trigger();
  EXPECT_EQ(Item(source, "5"), nullptr);

  // Text from another program.
  QGuiApplication::clipboard()->setText("Quarterly figures");
  Prompt.ExpectMessageDlg("There is no survey content on the clipboard.", mrOk);
  target.ActionPaste->trigger();
  EXPECT_EQ(target.TreeViewSurvey->topLevelItem(0)->child(2)->childCount(), 5);

  Prompt.ExpectMessageDlg("Would you like to save your changes to the survey?", mrNo);
  EXPECT_TRUE(source.Model().CloseQuery());
  Prompt.ExpectMessageDlg("Would you like to save your changes to the survey?", mrNo);
  EXPECT_TRUE(target.Model().CloseQuery());
}

TEST_F(QuestionnaireClipboardWindow, WithTheQuestionTextFocusedTheCommandsEditTheText) {
  TFormQuestionnaireEditor form(nullptr, &Server);
  ASSERT_TRUE(form.Load(false, SampleSurveyAsNew(), false));
  form.TreeViewSurvey->setCurrentItem(Item(form, "5"));
  auto* browser = dynamic_cast<HeadlessBrowser*>(form.WebBrowserQuestion->Browser());
  ASSERT_NE(browser, nullptr);
  ASSERT_NE(browser->GetBodyText().find("Number of employees"), std::string::npos);
  // The enabling follows the text editor: nothing is selected to cut, but copying and pasting work.
  browser->SetCommandState("Cut", {true, false, false, {}});
  browser->SetCommandState("Copy", {true, true, false, {}});
  browser->SetCommandState("Paste", {true, true, false, {}});
  QGuiApplication::clipboard()->setText("Quarterly figures");
  const int questions = static_cast<int>(form.Model().Tree().Nodes().size());

  form.show();
  form.activateWindow();
  QApplication::setActiveWindow(&form);
  form.WebBrowserQuestion->setFocus();
  QCoreApplication::processEvents();
  ASSERT_FALSE(form.TreeFocused());
  EXPECT_FALSE(form.ActionCut->isEnabled());
  EXPECT_TRUE(form.ActionCopy->isEnabled());
  EXPECT_TRUE(form.ActionPaste->isEnabled());

  browser->SelectAll();
  form.ActionCopy->trigger();
  EXPECT_NE(browser->ClipboardText().find("Number of employees"), std::string::npos) << "the text was copied";
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Quarterly figures") << "no survey item was copied";
  // Back in the tree the commands act on the items again; a selection later allows cutting text.
  form.TreeViewSurvey->setFocus();
  QCoreApplication::processEvents();
  EXPECT_TRUE(form.TreeFocused());
  EXPECT_TRUE(form.ActionCut->isEnabled());
  browser->SetCommandState("Cut", {true, true, false, {}});
  form.WebBrowserQuestion->setFocus();
  QCoreApplication::processEvents();
  ASSERT_TRUE(form.ActionCut->isEnabled());
  form.ActionCut->trigger();
  EXPECT_EQ(browser->Commands().back().Name, "Cut");
  EXPECT_NE(Item(form, "5"), nullptr) << "the question stays in the tree";

  // Paste takes only the text, even when the clipboard holds formatted text.
  browser->SetClipboard("Staff count", "<b>Staff count</b>");
  browser->SelectAll();
  form.ActionPaste->trigger();
  EXPECT_EQ(browser->GetBodyText(), "Staff count");
  EXPECT_EQ(browser->GetBodyHTML().find("<b>"), std::string::npos);
  EXPECT_EQ(static_cast<int>(form.Model().Tree().Nodes().size()), questions) << "nothing pasted into the tree";

  form.hide();
  Prompt.ExpectMessageDlg("Would you like to save your changes to the survey?", mrNo);
  EXPECT_TRUE(form.Model().CloseQuery());
}

}  // namespace
