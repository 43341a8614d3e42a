// The site-safety survey's "View Responses" as the sample buyer walks it in the composed program
// over the stand-in's sample data: a response reopened by the administrator, which the next
// session sees, the lock out of reach outside a child subdomain.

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

// Each test starts a local service of its own and drives the composed program against it. A test
// queues a script with Prompt.ExpectModal first and triggers the page action after, because the
// window opens and runs its script inside that call. Service outlives Close, so a second
// ShowSurveyPage in the same test reads back what the first session stored.
class SurveyEvaluatorRoad : public road_test::TRoad {
protected:
  void SetUp() override {
    // The service starts first because SaveDemoConnection needs its host.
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
  // Events are processed instead of sleeping, so the window can lay out and paint while the time
  // passes.
  static void Wait(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  static void Screenshot(QWidget& window, const std::string& name) {
    // Without ROAD_SCREENSHOTS the helper returns at once, so an ordinary run pays none of the
    // waiting below.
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

TEST_F(SurveyEvaluatorRoad, AResponseReopenedInResponseManagementIsReopenedInTheNextSession) {
  ShowSurveyPage();
  Prompt.ExpectModal("TFormQuestionnaireResponseManagement", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormQuestionnaireResponseManagement&>(modal);
    EXPECT_EQ(form.Caption(), "Survey Response Management");
    std::vector<std::string> rows;
    // Name and status are joined into one string per row, so a single comparison checks the order,
    // the people and their states.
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
    // The list shows the new status at once. The script then returns mrCancel, so the second
    // session proves that the change does not depend on closing the window with OK.
    form.ActionNotSubmitted->trigger();
    EXPECT_EQ(form.ListView->topLevelItem(0)->text(2).toStdString(), "Not Submitted");
    return mrCancel;
  });
  Window->NodeDisplay().ExecutePageAction("ActionViewQuestionnaireResponses", "6");
  // Done fails when a queued window never opened; without it the checks inside the script could be
  // skipped unnoticed.
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  Close();

  ShowSurveyPage();
  Prompt.ExpectModal("TFormQuestionnaireResponseManagement", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormQuestionnaireResponseManagement&>(modal);
    bool found = false;
    // The row is looked up by attendee id in the model, not by its place in the list. The found
    // flag is needed because a missing row would otherwise pass without a single check.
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

}  // namespace
