// The survey editor's scores, tables and clipboard as the sample buyer walks them in the composed
// program over the stand-in's sample data: survey 5 of the sample project opened by "Edit
// Questionnaire", a score range of the numeric question edited, a row inserted into the table
// through its grid page, the survey saved over HTTPS and seen again in a second session; then a
// question copied from survey 5 and pasted into the library's survey template in another editor
// window, with new ids and its option sets merged.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QSpinBox>
#include <QTreeWidget>

#include <cstdlib>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/documents/ui/UnitSurveyTemplateEditor.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireEditor.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireScoreRange.h"
#include "client/questionnaires/ui/UnitFrameQuestionnaireNumericScores.h"
#include "client/questionnaires/ui/UnitFrameQuestionnaireTableEditor.h"
#include "client/shell/ui/UnitQuarnelNodeDisplay.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/app/RoadTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/LocalStore.h"

namespace {

class SurveyScoresRoad : public road_test::TRoad {
protected:
  void SetUp() override {
    Service = StartTestService(false);
    TRoad::SetUp();
    road_test::SaveDemoConnection(Service->Host(), "Local");
  }
  static QTreeWidgetItem* ItemOf(TFormQuestionnaireEditor& form, const std::string& questionId) {
    for (TSurveyNode* node : form.Model().Tree().Nodes())
      if (node->IsItem() && node->Element.GetAttribute("questionid") == questionId) return form.ItemOf(node);
    return nullptr;
  }
  static std::string Rows(QTreeWidget* list) {
    std::string text;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      text += list->topLevelItem(i)->text(0).toStdString() + "=" + list->topLevelItem(i)->text(1).toStdString() + "; ";
    return text;
  }
  static void Screenshot(QWidget& window, const char* name) {
    const char* folder = std::getenv("ROAD_SCREENSHOTS");
    if (!folder) return;
    window.show();
    // The pages load in the browsers meanwhile.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
  }
  std::unique_ptr<TLocalService> Service;
};

TEST_F(SurveyScoresRoad, RangesAndTableRowsAreSavedAndAQuestionIsPastedIntoATemplate) {
  OpenCurrentProject("101");
  Prompt.ExpectModal("TFormQuestionnaireEditor", [&](IModalForm& modal) {
    auto& form = dynamic_cast<TFormQuestionnaireEditor&>(modal);
    // The numeric question's ranges: the open upper range scores 4 from now on.
    form.TreeViewSurvey->setCurrentItem(ItemOf(form, "5"));
    TFrameQuestionnaireNumericScores* scores = form.PanelNumericScores;
    EXPECT_EQ(Rows(scores->ListViewNumericScores), "0 - 50=1; 51 - 250=3; > 251=5; ");
    scores->ListViewNumericScores->setCurrentItem(scores->ListViewNumericScores->topLevelItem(2));
    Prompt.ExpectModal("TFormQuestionnaireScoreRange", [&](IModalForm& dialog) {
      auto& range = dynamic_cast<TFormQuestionnaireScoreRange&>(dialog);
      EXPECT_EQ(range.Model.Minimum, 250.0);
      range.Model.SetScore(4);
      EXPECT_TRUE(range.Finish());
      return mrOk;
    });
    scores->ActionEditNumericScore->trigger();
    EXPECT_EQ(Rows(scores->ListViewNumericScores), "0 - 50=1; 51 - 250=3; > 251=4; ");
    Screenshot(form, "scores-panel");

    // The table: its grid page, a click on the numeric cell, a row inserted above it.
    form.TreeViewSurvey->setCurrentItem(ItemOf(form, "12"));
    TFrameQuestionnaireTableEditor& table = *form.TableEditor;
    EXPECT_TRUE(form.PanelTableEditor->isVisibleTo(&form));
    IWebBrowser& page = *table.WebBrowserTableEditor;
    EXPECT_TRUE(page.WaitForDocument(20000));
    EXPECT_NE(page.GetDocumentHTML().find("Returned deliveries"), std::string::npos) << page.GetDocumentHTML();
    page.SetFormFieldValue("ActionForm", "ActionForm_SelectedRow", "2");
    page.SetFormFieldValue("ActionForm", "ActionForm_SelectedColumn", "1");
    table.ExecutePageAction("ActionTableEditorSelectCell", "");
    EXPECT_EQ(form.Model().Panel().Element().GetAttribute("questionid"), "13");
    table.ActionInsertTableRow->trigger();
    EXPECT_EQ(table.EditRowCount->value(), 3);
    EXPECT_TRUE(page.WaitForDocument(20000));
    Screenshot(form, "table-editor");
    form.ActionSaveSurvey->trigger();
    EXPECT_FALSE(form.ActionSaveSurvey->isEnabled()) << "saved";
    return mrOk;
  });
  Window->NodeDisplay().ExecutePageAction("ActionEditQuestionnaire", "5");
  EXPECT_TRUE(Prompt.Done());
  Close();

  // A second session sees the range and the row; what only the open editor used is not stored.
  OpenCurrentProject("101");
  Prompt.ExpectModal("TFormQuestionnaireEditor", [&](IModalForm& modal) {
    auto& form = dynamic_cast<TFormQuestionnaireEditor&>(modal);
    const TXMLNode survey = form.Model().Questionnaire();
    EXPECT_EQ(GetNodeText(survey, ".//eq:question[@questionid='5']/eq:scoreranges/eq:scorerange[@id='3']/@score"), "4");
    EXPECT_EQ(survey.SelectNodes(".//eq:table[@questionid='12']/eq:rows/eq:row").Length(), 3);
    EXPECT_EQ(GetNodeText(survey, ".//eq:table[@questionid='12']/eq:cells/eq:cell[@questionid='13']/@row"), "3");
    EXPECT_FALSE(NodeExists(survey, ".//eq:table[@selectedrow or @selectedcol or @focused]"));
    EXPECT_FALSE(NodeExists(survey, ".//eq:cell[@saved]"));
    form.TreeViewSurvey->setCurrentItem(ItemOf(form, "5"));
    EXPECT_EQ(Rows(form.PanelNumericScores->ListViewNumericScores), "0 - 50=1; 51 - 250=3; > 251=4; ");
    // Copy the certification question with its sub-question.
    form.TreeViewSurvey->setCurrentItem(ItemOf(form, "2"));
    form.ActionCopy->trigger();
    return mrOk;
  });
  Window->NodeDisplay().ExecutePageAction("ActionEditQuestionnaire", "5");
  EXPECT_TRUE(Prompt.Done());

  // The library's survey template in another editor window: pasted before its first question.
  ASSERT_TRUE(static_cast<bool>(SurveyTemplateEditor()));
  Prompt.ExpectModal("TFormQuestionnaireEditor", [&](IModalForm& modal) {
    auto& form = dynamic_cast<TFormQuestionnaireEditor&>(modal);
    EXPECT_EQ(form.Caption(), "Survey Editor - Pipe Supply Survey");
    form.TreeViewSurvey->setCurrentItem(ItemOf(form, "0"));
    form.ActionPaste->trigger();
    QTreeWidgetItem* pipes = form.TreeViewSurvey->topLevelItem(0)->child(0);
    EXPECT_EQ(pipes->childCount(), 3);
    if (pipes->childCount() != 3 || pipes->child(0)->childCount() != 1) return mrCancel;
    EXPECT_EQ(pipes->child(0)->text(0).toStdString(), "1.1. Is the company certified to ISO 9001?");
    EXPECT_EQ(pipes->child(0)->child(0)->text(0).toStdString(), "1.1.1. Level of the certification");
    const TXMLNode survey = form.Model().Questionnaire();
    EXPECT_EQ(GetNodeText(survey, ".//eq:question[@number='1.1']/@questionid"), "3") << "new ids";
    EXPECT_EQ(GetNodeText(survey, ".//eq:question[@number='1.1.1']/@parentquestionid"), "3");
    // The sets came along: Rating stays, the two new ones follow it.
    EXPECT_EQ(GetNodeText(survey, ".//eq:optionset[@name='Yes / No']/@optionsetid"), "2");
    EXPECT_EQ(GetNodeText(survey, ".//eq:question[@number='1.1']/@optionsetid"), "2");
    EXPECT_EQ(GetNodeText(survey, ".//eq:question[@number='1.1.1']/@optionsetid"), "3");
    EXPECT_EQ(survey.SelectNodes(".//eq:optionset").Length(), 3);
    Prompt.ExpectMessageDlg("Would you like to save your changes to the template?", mrNo);
    return static_cast<int>(mrCancel);
  });
  SurveyTemplateEditor()(
      "<qn:questionnairetemplate xmlns:qn=\"quarnel-node-2.2\" includetemplate=\"false\" "
      "eventquestionnairetemplateid=\"9001\"/>",
      false);
  EXPECT_TRUE(Prompt.Done());
}

}  // namespace
