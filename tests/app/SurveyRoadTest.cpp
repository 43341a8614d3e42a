// The survey road as the sample buyer walks it in the composed program over the stand-in's own
// sample data: the sample project under Current Projects, its survey opened by the page's "Edit
// Questionnaire", a question retyped and the survey saved in the survey editor, and a second
// session in which the editor shows the change; a save the service refuses keeps the editor open
// with its changes.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTreeWidget>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireEditor.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "client/shell/ui/UnitQuarnelNodeDisplay.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/app/RoadTestSupport.h"
#include "tests/client/shell/NavigationTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/LocalStore.h"

namespace {

class SurveyRoad : public road_test::TRoad {
protected:
  void SetUp() override {
    Service = StartTestService(false);
    TRoad::SetUp();
    road_test::SaveDemoConnection(Service->Host(), "Local");
  }
  TNavigationNode& OpenSampleProject() {
    OpenWindow();
    const auto childOfKind = [](TNavigationNode* parent, int kind) -> TNavigationNode* {
      for (int i = 0; parent && i < parent->Count(); ++i)
        if (parent->Child(i)->Kind() == kind) return parent->Child(i);
      return nullptr;
    };
    TNavigationNode* current = childOfKind(
        childOfKind(Window->FrameQuarnelTreeView->Root()->Child(0), nkProjects), nkCurrentEvents);
    if (current) Window->FrameQuarnelTreeView->ExpandNode(current);
    if (!current || current->Count() == 0) throw std::runtime_error("no current projects");
    for (int i = 0; i < current->Count(); ++i)
      if (current->Child(i)->Element().GetAttribute("internaleventid") == "101") return PickProject(*current->Child(i));
    throw std::runtime_error("no sample project 101");
  }
  static QTreeWidgetItem* ItemOf(TFormQuestionnaireEditor& form, const std::string& questionId) {
    for (TSurveyNode* node : form.Model().Tree().Nodes())
      if (node->IsItem() && node->Element.GetAttribute("questionid") == questionId) return form.ItemOf(node);
    return nullptr;
  }
  static void Screenshot(QWidget& window, const char* name) {
    if (const char* folder = std::getenv("ROAD_SCREENSHOTS")) {
      window.show();
      // The question's page loads in the browser meanwhile.
      QElapsedTimer timer;
      timer.start();
      while (timer.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 50);
      window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    }
  }
  std::unique_ptr<TLocalService> Service;
};

TEST_F(SurveyRoad, EditQuestionnaireSavesTheSurveyForTheNextSession) {
  TNavigationNode& project = OpenSampleProject();
  EXPECT_TRUE(Command("ActionEditQuestionnaire").Enabled());
  // The survey's page under the project's surveys offers the command with the survey's id.
  TNavigationNode* survey = nullptr;
  const std::function<void(TNavigationNode*, int)> find = [&](TNavigationNode* node, int depth) {
    for (int i = 0; node && !survey && i < node->Count(); ++i) {
      TNavigationNode* child = node->Child(i);
      if (child->Kind() == nkQuestionnaire) survey = child;
      if (depth > 0 && (child->Kind() == nkQuestionnaires || child->Kind() == nkEventPackage)) {
        Window->FrameQuarnelTreeView->ExpandNode(child);
        find(child, depth - 1);
      }
    }
  };
  find(&project, 2);
  ASSERT_NE(survey, nullptr) << "the sample project lists its survey";
  Window->FrameQuarnelTreeView->SelectNode(survey);
  IWebBrowser& page = Window->CentralBrowser();
  ASSERT_TRUE(page.WaitForDocument(20000));
  EXPECT_NE(page.GetDocumentHTML().find("qnAction('ActionEditQuestionnaire', '5')"), std::string::npos)
      << page.GetDocumentHTML();
  Prompt.ExpectModal("TFormQuestionnaireEditor", [&](IModalForm& modal) {
    auto& form = dynamic_cast<TFormQuestionnaireEditor&>(modal);
    EXPECT_EQ(form.Caption(), "Survey Editor - Supplier qualification");
    form.TreeViewSurvey->setCurrentItem(ItemOf(form, "1"));
    EXPECT_EQ(form.ComboBoxQuestionType->currentText().toStdString(), "Short Answer");
    form.ComboBoxQuestionType->setCurrentIndex(TypeLongAnswer);
    EXPECT_TRUE(form.ActionSaveSurvey->isEnabled());
    Screenshot(form, "survey-editor");
    // The preview of the section shows its questions through the installation's sheet.
    form.TreeViewSurvey->setCurrentItem(form.TreeViewSurvey->topLevelItem(0)->child(0));
    form.PageControl->setCurrentIndex(1);
    EXPECT_TRUE(form.WebBrowserPreview->WaitForDocument(20000));
    const std::string preview = form.WebBrowserPreview->GetDocumentHTML();
    EXPECT_NE(preview.find("Registered <b>company name</b>"), std::string::npos) << preview;
    EXPECT_NE(preview.find("Level of the certification"), std::string::npos);
    Screenshot(form, "survey-editor-preview");
    form.PageControl->setCurrentIndex(0);
    form.ActionSaveSurvey->trigger();
    EXPECT_FALSE(form.ActionSaveSurvey->isEnabled()) << "saved";
    return mrOk;
  });
  Window->NodeDisplay().ExecutePageAction("ActionEditQuestionnaire", "5");
  EXPECT_TRUE(Prompt.Done());
  Close();

  // A second session: the editor opens the survey as it was saved.
  OpenSampleProject();
  Prompt.ExpectModal("TFormQuestionnaireEditor", [&](IModalForm& modal) {
    auto& form = dynamic_cast<TFormQuestionnaireEditor&>(modal);
    form.TreeViewSurvey->setCurrentItem(ItemOf(form, "1"));
    EXPECT_EQ(form.ComboBoxQuestionType->currentText().toStdString(), "Long Answer");
    EXPECT_EQ(GetNodeText(form.Model().Questionnaire(), ".//eq:question[@questionid='1']/@type"), "longtext") << form.Model().Questionnaire().SelectSingleNode(".//eq:question[@questionid='1']").Xml();
    EXPECT_FALSE(form.Model().AnyModified());
    return mrOk;
  });
  Window->NodeDisplay().ExecutePageAction("ActionEditQuestionnaire", "5");
  EXPECT_TRUE(Prompt.Done());
}

TEST_F(SurveyRoad, ASaveTheServiceRefusesKeepsTheEditorOpenWithItsChanges) {
  OpenSampleProject();
  Prompt.ExpectModal("TFormQuestionnaireEditor", [&](IModalForm& modal) {
    auto& form = dynamic_cast<TFormQuestionnaireEditor&>(modal);
    form.TreeViewSurvey->setCurrentItem(ItemOf(form, "5"));
    form.ComboBoxQuestionType->setCurrentIndex(TypeShortAnswer);
    // Another user has taken the survey's edit lock over meanwhile: the service refuses the save.
    Service->Store().Lock("force", 1, "5", "other-session", "43");
    Prompt.ExpectMessageDlg(
        "You cannot save your changes, because another user (Bea Bidder) has taken ownership of this editor and is "
        "currently editing it.  Please contact this user for more information.",
        mrOk);
    form.ActionSaveSurvey->trigger();
    EXPECT_TRUE(form.ActionSaveSurvey->isEnabled()) << "the changes wait for another save";
    EXPECT_TRUE(form.Model().QuestionsModified());
    EXPECT_EQ(form.ComboBoxQuestionType->currentText().toStdString(), "Short Answer");
    // Closing asks, and Cancel keeps the window open.
    Prompt.ExpectMessageDlg("Would you like to save your changes to the survey?", mrCancel);
    EXPECT_FALSE(form.Model().CloseQuery());
    // The window closes when the user lets the changes go.
    Prompt.ExpectMessageDlg("Would you like to save your changes to the survey?", mrNo);
    return mrCancel;
  });
  Window->NodeDisplay().ExecutePageAction("ActionEditQuestionnaire", "5");
  EXPECT_TRUE(Prompt.Done());
}

}  // namespace
