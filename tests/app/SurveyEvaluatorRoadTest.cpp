// The survey evaluation road as the sample buyer walks it in the composed program over the
// stand-in's sample data: the site-safety survey's page, "Evaluate", both respondents checked,
// a score refused and corrected, the evaluation saved and submitted, and a second session in
// which it is submitted. Then "View Responses": a response reopened by the administrator, which
// the next session sees, the lock out of reach outside a child subdomain; and the sample survey's
// two evaluators listed, the second one's evaluation marked submitted for the next session.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireEvaluator.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireResponseManagement.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "client/shell/ui/UnitQuarnelNodeDisplay.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestFolders.h"
#include "tests/app/RoadTestSupport.h"
#include "tests/client/shell/NavigationTestSupport.h"
#include "tests/platform/sheet/SheetTestSupport.h"
#include "tools/localservice/LocalService.h"

namespace {

class SurveyEvaluatorRoad : public road_test::TRoad {
protected:
  void SetUp() override {
    Service = StartTestService(false);
    TRoad::SetUp();
    road_test::SaveDemoConnection(Service->Host(), "Local");
  }
  // The sample project picked and the site-safety survey's page shown.
  void ShowSurveyPage() { ASSERT_TRUE(TRoad::ShowSurveyPage("101", "6")); }
  static int NodeOf(TFormQuestionnaireEvaluator& form, const std::string& questionId) {
    for (size_t i = 0; i < form.Model().Nodes().size(); ++i)
      if (form.Model().Nodes()[i].Element.GetAttribute("questionid") == questionId) return static_cast<int>(i);
    return -1;
  }
  static void Wait(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  static void Screenshot(QWidget& window, const std::string& name) {
    if (const char* folder = std::getenv("ROAD_SCREENSHOTS")) {
      window.showNormal();
      Wait(300);
      window.setGeometry(0, 0, 1400, 900);
      Wait(1500);
      window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    }
  }
  std::unique_ptr<TLocalService> Service;
  TScratchFolder Scratch{"road-evaluator"};
};

constexpr const char* ScoreOfBea = "QuestionID=1;EventAttendeeID=501;Type=Score";
constexpr const char* ScoreOfDis = "QuestionID=1;EventAttendeeID=502;Type=Score";

TEST_F(SurveyEvaluatorRoad, AnEvaluationScoredSavedAndSubmittedIsSubmittedInTheNextSession) {
  ShowSurveyPage();
  EXPECT_NE(Window->CentralBrowser().GetDocumentHTML().find("qnAction('ActionEvaluateQuestionnaire', '6')"),
            std::string::npos);
  Prompt.ExpectModal("TFormQuestionnaireEvaluator", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormQuestionnaireEvaluator&>(modal);
    EXPECT_EQ(form.Caption(), "Survey Evaluator");
    EXPECT_EQ(form.PageControl->count(), 3);
    EXPECT_EQ(form.ListView->topLevelItemCount(), 2) << "two respondents";
    EXPECT_EQ(form.ListView->topLevelItem(0)->text(0).toStdString(), "Bea Bidder");
    form.ActionCheckAllAttendees->trigger();
    EXPECT_EQ(form.Model().Checked().size(), 2u);
    form.TreeView->setCurrentItem(form.TreeItemOf(NodeOf(form, "1")));
    IWebBrowser& page = *form.ActiveBrowser();
    EXPECT_TRUE(page.WaitForDocument(20000));
    EXPECT_EQ(page.GetElementValue(ScoreOfBea).value_or("<none>"), "8") << "the score saved before";
    // A score out of range keeps the user on the page.
    EXPECT_TRUE(page.SetElementValue(ScoreOfBea, "9"));
    EXPECT_TRUE(page.SetElementValue(ScoreOfDis, "12"));
    Prompt.ExpectMessageDlg("Please enter a valid number between 0 and 10 for question 1.1", mrOk);
    EXPECT_TRUE(form.ActionSave->isEnabled());
    form.ActionSave->trigger();
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
    EXPECT_FALSE(form.Model().Saved());
    EXPECT_TRUE(page.SetElementValue(ScoreOfDis, "6.5"));
    // Each view once: the scores, the summary of the whole survey and the preview.
    for (int tab : {1, 2, 0}) {
      form.PageControl->setCurrentIndex(tab);
      EXPECT_TRUE(form.ActiveBrowser()->WaitForDocument(20000));
      Screenshot(form, "survey-evaluator-" + form.PageControl->tabText(tab).replace(' ', '-').toLower().toStdString());
    }
    EXPECT_EQ(GetNodeText(form.Model().Evaluation(), "eq:question/eq:evalscore[@eventattendeeid='502']/@score"), "6.5")
        << "leaving the page read it";
    EXPECT_FALSE(form.ListView->isEnabled() && form.Model().ViewOnly(form.ActiveView()));

    // The checked respondents' answers as a zip made by the service: the workbook read back by openpyxl.
    const std::string archive = Scratch.File("site-safety.zip");
    ExpectSurveyArchive(archive);
    form.ActionExportAttachmentsToExcel->trigger();
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
    const std::string unpacked = UnpackArchive(archive, Scratch.File("unpacked"));
    const std::map<std::string, std::string> dump = sheettest::DumpWorkbook(unpacked + "/Site safety.xlsx");
    EXPECT_EQ(sheettest::Get(dump, "0.cells.A3"), "text|1.1");
    EXPECT_EQ(sheettest::Get(dump, "0.cells.C3"), "text|Bea Bidder (Bids Inc)");
    EXPECT_EQ(sheettest::Get(dump, "0.cells.D4"), "text|New staff shadow a supervisor for their first week.");
    form.ActionSave->trigger();
    EXPECT_TRUE(form.Model().Saved());
    EXPECT_FALSE(form.Model().Modified());
    Prompt.ExpectMessageDlg(
        "By submitting your evaluation, all information you have entered will be made available to the adminstrator "
        "for review.  You may not make any more changes to this evaluation.  Are you sure you would like to submit "
        "your evaluation now?",
        mrOk);
    Prompt.ExpectMessageDlg("Thank you.  Your evaluation has been submitted for review.  Would you like to close the "
                            "editor now?",
                            mrCancel);
    form.ActionPublish->trigger();
    EXPECT_EQ(form.Model().PublishState(), 2);
    EXPECT_FALSE(form.ActionPublish->isEnabled());
    return mrOk;
  });
  Window->NodeDisplay().ExecutePageAction("ActionEvaluateQuestionnaire", "6");
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  Close();

  // A second session: the evaluation is submitted and says so.
  ShowSurveyPage();
  Prompt.ExpectMessageDlg(
      "This evaluation has already been submitted to the project administrator, so it cannot be saved or submitted "
      "again.  Any changes you make cannot be saved.  If you need to make any revisions, please contact the project "
      "administrator.",
      mrOk);
  Prompt.ExpectModal("TFormQuestionnaireEvaluator", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormQuestionnaireEvaluator&>(modal);
    EXPECT_EQ(form.Model().PublishState(), 2);
    EXPECT_EQ(GetNodeText(form.Model().Evaluation(), "eq:question/eq:evalscore[@eventattendeeid='501']/@score"), "9");
    EXPECT_EQ(GetNodeText(form.Model().Evaluation(), "eq:question/eq:evalscore[@eventattendeeid='502']/@score"), "6.5");
    EXPECT_FALSE(form.ActionPublish->isEnabled());
    return mrCancel;
  });
  Window->NodeDisplay().ExecutePageAction("ActionEvaluateQuestionnaire", "6");
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
}

TEST_F(SurveyEvaluatorRoad, AResponseReopenedInResponseManagementIsReopenedInTheNextSession) {
  ShowSurveyPage();
  Prompt.ExpectModal("TFormQuestionnaireResponseManagement", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormQuestionnaireResponseManagement&>(modal);
    EXPECT_EQ(form.Caption(), "Survey Response Management");
    std::vector<std::string> rows;
    for (int i = 0; i < form.ListView->topLevelItemCount(); ++i)
      rows.push_back(form.ListView->topLevelItem(i)->text(0).toStdString() + "|" +
                     form.ListView->topLevelItem(i)->text(2).toStdString());
    EXPECT_EQ(rows, (std::vector<std::string>{"Bea Bidder|Submitted", "Dis Abled|Submitted", "Tess Tester|Not Submitted"}));
    // The lock is only offered within a child subdomain; the survey's responses are unlocked.
    EXPECT_FALSE(form.ActionLockResponses->isEnabled());
    EXPECT_EQ(form.ButtonLock->text().toStdString(), "Lock Responses");
    Screenshot(form, "survey-response-management");
    form.SelectRows({0});
    EXPECT_TRUE(form.ActionEditResponse->isEnabled());
    EXPECT_TRUE(form.ActionNotSubmitted->isEnabled());
    form.ActionNotSubmitted->trigger();
    EXPECT_EQ(form.ListView->topLevelItem(0)->text(2).toStdString(), "Not Submitted");
    return mrCancel;
  });
  Window->NodeDisplay().ExecutePageAction("ActionViewQuestionnaireResponses", "6");
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  Close();

  ShowSurveyPage();
  Prompt.ExpectModal("TFormQuestionnaireResponseManagement", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormQuestionnaireResponseManagement&>(modal);
    bool found = false;
    for (const TManagementRow& row : form.Model().Rows())
      if (row.Record.GetAttribute("eventattendeeid") == "501") {
        found = true;
        EXPECT_EQ(row.Status, "Not Submitted");
      }
    EXPECT_TRUE(found);
    return mrCancel;
  });
  Window->NodeDisplay().ExecutePageAction("ActionViewQuestionnaireResponses", "6");
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
}

// The sample survey's two evaluators in "View Responses": both listed as evaluators beside the
// respondent; the second one's evaluation marked submitted, which the next session sees.
TEST_F(SurveyEvaluatorRoad, TheSampleSurveysTwoEvaluatorsAreListedAndOneIsMarkedSubmittedForTheNextSession) {
  ASSERT_TRUE(TRoad::ShowSurveyPage("101", "5"));
  const auto rows = [](TFormQuestionnaireResponseManagement& form) {
    std::vector<std::string> shown;
    for (const TManagementRow& row : form.Model().Rows())
      shown.push_back(row.Caption + (row.Evaluator ? " (evaluator)|" : "|") + row.Status);
    std::sort(shown.begin(), shown.end());
    return shown;
  };
  Prompt.ExpectModal("TFormQuestionnaireResponseManagement", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormQuestionnaireResponseManagement&>(modal);
    EXPECT_EQ(rows(form), (std::vector<std::string>{"Bea Bidder|Not Submitted", "Dis Abled (evaluator)|Not Started",
                                                    "Tess Tester (evaluator)|Not Started"}));
    Screenshot(form, "survey-response-management-two-evaluators");
    for (int i = 0; i < static_cast<int>(form.Model().Rows().size()); ++i)
      if (form.Model().Rows()[static_cast<size_t>(i)].Record.GetAttribute("eventattendeeid") == "502") form.SelectRows({i});
    EXPECT_TRUE(form.ActionSubmitted->isEnabled());
    form.ActionSubmitted->trigger();
    return mrCancel;
  });
  Window->NodeDisplay().ExecutePageAction("ActionViewQuestionnaireResponses", "5");
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  Close();

  ASSERT_TRUE(TRoad::ShowSurveyPage("101", "5"));
  Prompt.ExpectModal("TFormQuestionnaireResponseManagement", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormQuestionnaireResponseManagement&>(modal);
    EXPECT_EQ(rows(form), (std::vector<std::string>{"Bea Bidder|Not Submitted", "Dis Abled (evaluator)|Submitted",
                                                    "Tess Tester (evaluator)|Not Started"}));
    return mrCancel;
  });
  Window->NodeDisplay().ExecutePageAction("ActionViewQuestionnaireResponses", "5");
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
}

}  // namespace
