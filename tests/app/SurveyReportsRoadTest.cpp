// The survey report road as the sample buyer walks it in the composed program over the stand-in's
// sample data: the site-safety survey's page, "View Responses", the buyer's own evaluation set to
// submitted so that it can be checked, every attendee and question checked, the weighted scores
// and the responses shown in the report tabs, the data exported to a workbook and to a zip the
// service makes, and the survey's report database saved, each read back independently; a second
// session shows the same weighted scores from what the first one saved.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTreeWidget>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/projects/UnitProjectExportEntryPoints.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireResponseManagement.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "client/shell/ui/UnitQuarnelNodeDisplay.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestFolders.h"
#include "tests/TestPaths.h"
#include "tests/app/RoadTestSupport.h"
#include "tests/platform/sheet/SheetTestSupport.h"
#include "tools/localservice/LocalService.h"

namespace {

class SurveyReportsRoad : public road_test::TRoad {
protected:
  void SetUp() override {
    Service = StartTestService(false);
    TRoad::SetUp();
    road_test::SaveDemoConnection(Service->Host(), "Local");
    SetShellOpenLauncher([this](const std::string& address, std::string&) {
      Opened.push_back(address);
      return true;
    });
    // The report library of this build rather than one beside the test program.
    InstallProjectExportEntryPoints(BuiltPath("Tabulary"));
  }
  void TearDown() override {
    InstallProjectExportEntryPoints();
    SetShellOpenLauncher({});
    TRoad::TearDown();
  }
  // The sample project picked and the site-safety survey's page shown.
  void ShowSurveyPage() { ASSERT_TRUE(TRoad::ShowSurveyPage("101", "6")); }
  static void Wait(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  static int RowOf(TFormQuestionnaireResponseManagement& form, const std::string& caption) {
    for (size_t i = 0; i < form.Model().Rows().size(); ++i)
      if (form.Model().Rows()[i].Caption == caption) return static_cast<int>(i);
    return -1;
  }
  // The active tab's page once it has loaded.
  static std::string ReportHtml(TFormQuestionnaireResponseManagement& form, int tab) {
    form.PageControl->setCurrentIndex(tab);
    IWebBrowser& browser = *form.Browsers[static_cast<size_t>(tab)];
    EXPECT_TRUE(browser.WaitForDocument(20000));
    return browser.GetDocumentHTML();
  }
  std::unique_ptr<TLocalService> Service;
  TScratchFolder Scratch{"road-reports"};
  std::vector<std::string> Opened;
};

TEST_F(SurveyReportsRoad, WeightedScoresOfASubmittedEvaluationAreReportedAgainInTheNextSession) {
  ShowSurveyPage();
  const std::string workbook = Scratch.File("site-safety.xlsx");
  Prompt.ExpectModal("TFormQuestionnaireResponseManagement", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormQuestionnaireResponseManagement&>(modal);
    EXPECT_EQ(form.PageControl->count(), 2);
    EXPECT_EQ(form.PageControl->tabText(0).toStdString(), "Weighted Scores");
    EXPECT_EQ(form.PageControl->tabText(1).toStdString(), "Responses");
    // The buyer's evaluation is saved but not submitted: no check box until it is submitted.
    const int tess = RowOf(form, "Tess Tester");
    if (tess < 0) { ADD_FAILURE() << "no row of the buyer"; return mrCancel; }
    EXPECT_EQ(form.Model().Rows()[tess].CheckState, rcsUnavailable);
    form.SelectRows({tess});
    EXPECT_TRUE(form.ActionSubmitted->isEnabled());
    form.ActionSubmitted->trigger();
    EXPECT_EQ(form.Model().Rows()[RowOf(form, "Tess Tester")].Status, "Submitted");
    form.ActionCheckAllAttendees->trigger();
    EXPECT_EQ(form.Model().Checked().size(), 3u);
    form.ActionCheckAllQuestions->trigger();

    // Bea's answer scored 8 of 10 by the only evaluator: 80 of the total score; Dis unscored.
    const std::string scores = ReportHtml(form, 0);
    EXPECT_NE(scores.find("Weighted totals"), std::string::npos) << "the chart's picture is on the page";
    EXPECT_NE(scores.find("<td>Bea Bidder</td>\n<td>Bids Inc</td>\n<td>80%</td>\n<td class=\"number\">80</td>"),
              std::string::npos)
        << scores;
    EXPECT_NE(scores.find("<td>Dis Abled</td>\n<td>Off Co</td>\n<td>0%</td>\n<td class=\"number\">0</td>"), std::string::npos);
    Wait(300);
    if (const char* folder = std::getenv("ROAD_SCREENSHOTS")) {
      form.showNormal();
      Wait(300);
      form.setGeometry(0, 0, 1400, 900);
      Wait(1500);
      form.grab().save(QString::fromStdString(std::string(folder) + "/survey-report-weighted-scores.png"));
      ReportHtml(form, 1);
      Wait(1500);
      form.grab().save(QString::fromStdString(std::string(folder) + "/survey-report-responses.png"));
    }
    const std::string responses = ReportHtml(form, 1);
    EXPECT_NE(responses.find("Every new employee takes a two-day induction"), std::string::npos) << responses;
    EXPECT_NE(responses.find("Induction and yearly refreshers."), std::string::npos) << "the evaluator's comment";

    // The data as a workbook, opened afterwards; read back by the workbook dump.
    Prompt.ExpectFileName(workbook);
    form.ActionExportDataToExcel->trigger();
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
    EXPECT_EQ(Opened, std::vector<std::string>{workbook});
    const std::map<std::string, std::string> dump = sheettest::DumpWorkbook(workbook);
    EXPECT_EQ(sheettest::Get(dump, "0.cells.A1"), "text|Site safety");
    EXPECT_EQ(sheettest::Get(dump, "0.cells.C2"), "text|Bea Bidder");
    EXPECT_EQ(sheettest::Get(dump, "0.cells.A3"), "text|1.1") << "a question number is text";
    EXPECT_EQ(sheettest::Get(dump, "0.cells.D3"), "text|New staff shadow a supervisor for their first week.");
    EXPECT_EQ(sheettest::Get(dump, "1.cells.D2"), "number|8");

    // With attachments the service makes a zip of the workbook and the files.
    const std::string archive = Scratch.File("site-safety.zip");
    ExpectSurveyArchive(archive);
    form.ActionExportDataWithAttachmentsToExcel->trigger();
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
    const std::string unpacked = UnpackArchive(archive, Scratch.File("unpacked"));
    const std::map<std::string, std::string> zipped = sheettest::DumpWorkbook(unpacked + "/Site safety.xlsx");
    EXPECT_EQ(sheettest::Get(zipped, "0.cells.C3"), "text|Bea Bidder (Bids Inc)");
    EXPECT_EQ(sheettest::Get(zipped, "0.cells.D3"),
              "text|Every new employee takes a two-day induction with a site walk, then a yearly refresher.");

    // The survey's report database, read back by Python's sqlite3.
    const std::string database = Scratch.File("site-safety.dat");
    EXPECT_TRUE(form.ActionExportCustomReportDatabase->isEnabled());
    Prompt.ExpectFileName(database);
    form.ActionExportCustomReportDatabase->trigger();
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
    const std::string query =
        "/usr/bin/python3 -c \"import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); print(c.execute("
        "'select q.number, a.text, s.score from Answer a join Question q on q.questionid = a.questionid and "
        "q.eventattendeeid is null left join EvaluationScore s on s.questionid = a.questionid and s.eventattendeeid = "
        "a.eventattendeeid where a.eventattendeeid = 501 order by q.number').fetchall())\" '" + database + "'";
    std::string rows;
    if (FILE* pipe = popen(query.c_str(), "r")) {
      char buffer[512];
      while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) rows.append(buffer, n);
      pclose(pipe);
    }
    EXPECT_EQ(rows,
              "[('1.1', 'Every new employee takes a two-day induction with a site walk, then a yearly refresher.', 8.0), "
              "('1.2', '1', None)]\n");
    return mrCancel;
  });
  Window->NodeDisplay().ExecutePageAction("ActionViewQuestionnaireResponses", "6");
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  Close();

  ShowSurveyPage();
  Prompt.ExpectModal("TFormQuestionnaireResponseManagement", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormQuestionnaireResponseManagement&>(modal);
    EXPECT_EQ(form.Model().Rows()[RowOf(form, "Tess Tester")].Status, "Submitted");
    form.ActionCheckAllAttendees->trigger();
    EXPECT_EQ(form.Model().Checked().size(), 3u) << "the submitted evaluation can be checked";
    form.ActionCheckAllQuestions->trigger();
    const std::string scores = ReportHtml(form, 0);
    EXPECT_NE(scores.find("<td>Bea Bidder</td>\n<td>Bids Inc</td>\n<td>80%</td>"), std::string::npos) << scores;
    return mrCancel;
  });
  Window->NodeDisplay().ExecutePageAction("ActionViewQuestionnaireResponses", "6");
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
}

}  // namespace
