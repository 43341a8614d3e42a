// Cut, Copy and Paste of survey items between two "Survey Editor" windows offscreen through the
// system clipboard: the copied question arrives in the other window with new ids, text from
// another program is refused with the editor's message.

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
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestPaths.h"

namespace {

std::string SampleSurvey() {
  std::ifstream file(SourceDir() + "/tools/localservice/data/answers/questionnaire-5.xml");
  std::stringstream text;
  text << file.rdbuf();
  const TXMLNode wrapper = LoadQuestionnaireXML(text.str());
  wrapper.RemoveAttribute("eventquestionnaireid");
  return wrapper.Xml();
}

class QuestionnaireClipboardWindow : public ::testing::Test {
protected:
  void SetUp() override {
    SetQuestionnaireEditorBrowserFactory([](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
    InstallDocumentsPrompt();
    Server.SetSubdomainAccess(63);
    Server.SetSubdomainVersion(8.3);
    SetPacketKey("clipboard-window-test-key-012345");
  }
  void TearDown() override {
    ClearPacketKey();
    SetQuestionnaireEditorBrowserFactory({});
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
    for (const auto& call : Prompt.Unexpected) ADD_FAILURE() << "unexpected prompt: " << call;
  }
  static QTreeWidgetItem* Item(TFormQuestionnaireEditor& form, const std::string& questionId) {
    for (TSurveyNode* node : form.Model().Tree().Nodes())
      if (node->IsItem() && node->Element.GetAttribute("questionid") == questionId) return form.ItemOf(node);
    return nullptr;
  }
  TQuarnelServer Server{"clipboard-window"};
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
};

TEST_F(QuestionnaireClipboardWindow, AQuestionCopiedInOneWindowIsPastedInAnother) {
  TFormQuestionnaireEditor source(nullptr, &Server);
  TFormQuestionnaireEditor target(nullptr, &Server);
  ASSERT_TRUE(source.Load(false, SampleSurvey(), false));
  ASSERT_TRUE(target.Load(false, SampleSurvey(), false));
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

}  // namespace
