// The survey editor's score ranges offscreen on the stand-in's sample survey: the list and the
// graph of the sample's numeric question, deleting a stored range (the default range closes the
// scale again), adding one through "Numeric Field Score Range" with its overlap check, and the
// panel as the user sees it at 1400x900.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QChartView>
#include <QCheckBox>
#include <QLineSeries>
#include <QTreeWidget>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/documents/ui/UnitDocumentsPromptUI.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireEditor.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireScoreRange.h"
#include "client/questionnaires/ui/UnitFrameQuestionnaireNumericScores.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestPaths.h"
#include "tests/client/questionnaires/SampleSurvey.h"
#include "tests/client/questionnaires/ui/EditorWindowFixture.h"

namespace {

std::string Rows(QTreeWidget* list) {
  std::string text;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    text += list->topLevelItem(i)->text(0).toStdString() + "=" + list->topLevelItem(i)->text(1).toStdString() + "; ";
  return text;
}

class QuestionnaireScoresWindow : public TEditorWindowFixture {
protected:
  QuestionnaireScoresWindow() : TEditorWindowFixture("scores-window") {}
};

TEST_F(QuestionnaireScoresWindow, TheRangesOfTheNumericQuestionAreListedDrawnAndEdited) {
  TFormQuestionnaireEditor form(nullptr, &Server);
  ASSERT_TRUE(form.Load(false, SampleSurveyAsNew(), false));
  TFrameQuestionnaireNumericScores* scores = form.PanelNumericScores;
  form.TreeViewSurvey->setCurrentItem(Item(form, "5"));
  EXPECT_EQ(Rows(scores->ListViewNumericScores), "0 - 50=1; 51 - 250=3; > 251=5; ")
      << "the later of two meeting ranges excludes the value; whole numbers";
  EXPECT_TRUE(scores->ListViewNumericScores->isEnabled());
  EXPECT_TRUE(scores->GraphNumericScores->isVisibleTo(&form));
  EXPECT_EQ(scores->SeriesNumericScores->count(), 6);
  EXPECT_FALSE(scores->ActionDeleteNumericScore->isEnabled()) << "no row selected";

  // Deleting the open upper range: the default range closes the scale at the maximum score.
  scores->ListViewNumericScores->setCurrentItem(scores->ListViewNumericScores->topLevelItem(2));
  EXPECT_TRUE(scores->ActionDeleteNumericScore->isEnabled());
  Prompt.ExpectMessageDlg("Are you sure you want to delete the specified range?", mrOk);
  scores->ActionDeleteNumericScore->trigger();
  EXPECT_EQ(Rows(scores->ListViewNumericScores), "0 - 50=1; 51 - 250=3; > 251=5; ");
  scores->ListViewNumericScores->setCurrentItem(scores->ListViewNumericScores->topLevelItem(2));
  EXPECT_TRUE(scores->ActionEditNumericScore->isEnabled());
  EXPECT_FALSE(scores->ActionDeleteNumericScore->isEnabled()) << "a default row";
  EXPECT_TRUE(form.Model().Modified());

  // A new range that overlaps is refused and the dialog stays; a fitting one is stored.
  Prompt.ExpectModal("TFormQuestionnaireScoreRange", [&](IModalForm& modal) {
    auto& dialog = dynamic_cast<TFormQuestionnaireScoreRange&>(modal);
    EXPECT_FALSE(dialog.ButtonFinish->isEnabled()) << "nothing changed yet";
    dialog.Model.SetMinimum(200.0);
    dialog.Model.SetMaximum(400.0);
    dialog.Model.SetScore(4);
    Prompt.ExpectMessageDlg(
        "This range cannot be saved because it overlaps with 1 existing range(s):\r\n\r\n50 - 250\r\n\r\nPlease adjust "
        "the ranges so no overlapping occurs and try again.",
        mrOk);
    EXPECT_FALSE(dialog.Finish());
    dialog.Model.SetMinimum(250.0);
    EXPECT_TRUE(dialog.Finish());
    return mrOk;
  });
  scores->ActionAddNumericScore->trigger();
  EXPECT_EQ(Rows(scores->ListViewNumericScores), "0 - 50=1; 51 - 250=3; 251 - 400=4; > 401=5; ");
  EXPECT_EQ(GetNodeText(form.Model().Selected()->Element, "eq:scoreranges/eq:scorerange[last()]/@id"), "3")
      << "the largest id left plus one";

  // Auto-score off greys the list and hides the graph; the ranges stay.
  form.CheckBoxCanAutoScore->click();
  EXPECT_FALSE(scores->ListViewNumericScores->isEnabled());
  EXPECT_EQ(scores->ListViewNumericScores->topLevelItemCount(), 0);
  EXPECT_FALSE(scores->GraphNumericScores->isVisibleTo(&form));
  EXPECT_EQ(form.Model().Selected()->Element.SelectNodes("eq:scoreranges/eq:scorerange").Length(), 3);
  form.CheckBoxCanAutoScore->click();

  // Typed numbers are shown through the masks on leaving the field: the survey's two digits for
  // the scores, the question's own digits for the bounds.
  const auto type = [](QLineEdit* edit, const char* text) {
    edit->setText(text);
    emit edit->textEdited(text);
    edit->setModified(true);
    emit edit->editingFinished();
    return edit->text().toStdString();
  };
  EXPECT_EQ(type(form.SpinEditMaxScore, "5.256"), "5.26");
  EXPECT_EQ(type(form.SpinEditQuestionWeight, "3.0"), "3");
  EXPECT_EQ(type(form.EditMaxValue, "999.6"), "1000") << "no decimals";
  type(form.EditSignificantDigits, "1");
  EXPECT_EQ(type(form.EditMaxValue, "999.66"), "999.7");
  EXPECT_EQ(form.Model().Panel().MaxValue.Text, "999.7");

  form.show();
  QApplication::processEvents();
  if (const char* folder = std::getenv("QUESTIONNAIRE_SCREENSHOT_DIR"))
    form.grab().save(QString::fromStdString(std::string(folder) + "/scores-panel.png"));
  form.hide();
  Prompt.ExpectMessageDlg("Would you like to save your changes to the survey?", mrNo);
  EXPECT_TRUE(form.Model().CloseQuery());
}

}  // namespace
