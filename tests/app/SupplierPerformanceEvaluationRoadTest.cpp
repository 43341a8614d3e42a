// The evaluation road as the sample buyer walks it in the composed program over the stand-in's
// sample scorecards: the supplier performance tab, the logistics scorecard's open session, "Manage
// Evaluations", the buyer's own row edited in "Scorecard Evaluator" on the service's page, saved
// and submitted; a second login sees the evaluation submitted. On the way the sessions window and
// the session dialog are looked at.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTabBar>
#include <QTreeWidget>

#include <cstdlib>
#include <functional>
#include <string>

#include "client/performance/ui/UnitFormQVScorecardEvaluationEditor.h"
#include "client/performance/ui/UnitFormQVScorecardEvaluationManager.h"
#include "client/performance/ui/UnitFormQVScorecardSessionProperties.h"
#include "client/performance/ui/UnitFormQVScorecardSessions.h"
#include "client/performance/ui/UnitFrameQVSupplierPerformanceManagement.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/app/RoadTestSupport.h"

namespace {

// Takes a scorecard evaluation from the tree to its submitted state through nested dialogs: a
// handler is queued on Prompt, the action is triggered, and the trigger returns once the handler
// has answered. The fixture opens the tab and walks the tree by node text to the session that the
// manage actions work on. The evaluator's web page loads and saves asynchronously, so the test
// pumps events until a condition holds or time runs out. Closing the window between the two passes
// makes the second read the status from a new login.
constexpr const char* LogisticsScorecardCaption = "SC-2026-02 - Logistics partner review";

// Looks at direct children only and wants the exact text. A null node gives null, so lookups can
// be chained: if "My Scorecards" is missing, the steps after it yield null as well.
TTreeNode* EvaluationRoadChild(TTreeNode* node, const std::string& text) {
  for (int i = 0; node && i < node->Count(); ++i)
    if (node->Item(i)->Text() == text) return node->Item(i);
  return nullptr;
}

// Pumps events in slices of up to 50 ms, which keeps windows and pages working during the wait. A
// condition that already holds returns at once without handling events; one that is always false
// makes this a plain pause.
bool EvaluationRoadWait(const std::function<bool()>& done, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 50);
  // Asked once more, so a condition met during the last slice still counts.
  return done();
}

void EvaluationRoadShot(QWidget& window, const std::string& name, int width = 1400, int height = 900) {
  const char* folder = std::getenv("ROAD_SCREENSHOTS");
  if (!folder) return;
  // A maximised window would not keep the size given next, so it is put back to normal first.
  window.showNormal();
  window.setGeometry(0, 0, width, height);
  // The condition is never met, so this is a fixed pause of 1.5 seconds for the page to be drawn
  // at the new size.
  EvaluationRoadWait([] { return false; }, 1500);
  window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

// Joins the columns for failure messages: cells A, B and C give "A|B|C". A row out of range gives
// "(none)".
std::string EvaluationRoadRow(QTreeWidget& list, int row) {
  QTreeWidgetItem* item = list.topLevelItem(row);
  if (!item) return "(none)";
  std::string text;
  for (int i = 0; i < item->columnCount(); ++i) text += (i ? "|" : "") + item->text(i).toStdString();
  return text;
}

class SupplierPerformanceEvaluationRoad : public road_test::TSuiteServiceRoad {
protected:
  // Throws when the frame is missing, as a reference cannot report that. The frame belongs to the
  // open window, so it must be fetched again after Close().
  TFrameSupplierPerformanceManagement& OpenModuleTab() {
    OpenWindow();
    Window->FrameQuarnelTreeView->SelectNode(Window->FrameQuarnelTreeView->Root()->Child(0));
    QTabBar* bar = Window->PageControl->TabBar();
    for (int i = 0; i < bar->count(); ++i)
      if (bar->tabText(i).trimmed() == "Supplier Performance Management") bar->setCurrentIndex(i);
    auto* frame = dynamic_cast<TFrameSupplierPerformanceManagement*>(Window->SupplierPerformanceFrame());
    if (!frame) throw std::runtime_error("the supplier performance tab holds no scorecard frame");
    return *frame;
  }
  // The logistics scorecard's open session selected in the tree.
  TTreeNode* SelectSession(TFrameSupplierPerformanceManagement& frame) {
    TTreeView& tree = *frame.FrameTreeView->TreeView;
    // Each node is picked, then opened: objects sent without their children come when picked.
    const auto open = [&tree](TTreeNode* node) {
      if (node) {
        node->Expand(false);
        tree.SetSelected(node);
        // Repeated because the children may have arrived only with the selection, when the first
        // call had nothing to open.
        node->Expand(false);
        QApplication::processEvents();
      }
      // A null node passes through untouched, so a failed step carries on to the end of the walk.
      return node;
    };
    TTreeNode* mine = open(EvaluationRoadChild(tree.GetFirstNode(), "My Scorecards"));
    TTreeNode* scorecard = open(EvaluationRoadChild(mine, LogisticsScorecardCaption));
    // Records why the walk is about to fail. With no children there is no "Sessions" node, so the
    // method goes on to return null and the caller's assertion stops the test.
    if (scorecard && scorecard->Count() == 0)
      ADD_FAILURE() << "expanded " << scorecard->isExpanded() << " policy " << scorecard->childIndicatorPolicy()
                    << " received "
                    << dynamic_cast<TTreeNodeHelperSPM*>(TTreeViewHelper::NodeHelper(scorecard))->IsReceived()
                    << " pending " << Prompt.Pending();
    TTreeNode* sessions = open(EvaluationRoadChild(scorecard, "Sessions"));
    TTreeNode* session = open(EvaluationRoadChild(sessions, "Second half 2026"));
    return session;
  }
};

TEST_F(SupplierPerformanceEvaluationRoad, AnEvaluationEditedFromTheManagerIsSubmittedInTheNextLogin) {
  TFrameSupplierPerformanceManagement& frame = OpenModuleTab();
  const auto dump = [&frame] {
    std::string text;
    // A std::function, because a lambda held by auto cannot call itself by name. The loop covers
    // the siblings and the recursion the children; depth 2 indents by four spaces.
    std::function<void(TTreeNode*, int)> walk = [&](TTreeNode* node, int depth) {
      for (; node; node = node->GetNextSibling()) {
        text += std::string(depth * 2, ' ') + node->Text() + "\n";
        if (node->Count()) walk(node->Item(0), depth + 1);
      }
    };
    walk(frame.FrameTreeView->TreeView->GetFirstNode(), 0);
    return text;
  };
  ASSERT_NE(SelectSession(frame), nullptr) << dump();
  EXPECT_EQ(frame.PageStylesheet(), "ScorecardSession.xsl");

  // The sessions window and the session dialog, looked at and left without a change.
  ASSERT_TRUE(frame.ActionManageSessions->isEnabled());
  Prompt.ExpectModal("TFormQVScorecardSessions", [&](IModalForm& modal) -> TModalResult {
    // A cast to a reference throws std::bad_cast if another kind of window was opened, so no null
    // check is needed.
    auto& window = dynamic_cast<TFormQVScorecardSessions&>(modal);
    EXPECT_EQ(window.Caption(), "Manage Sessions");
    EXPECT_EQ(window.ListView->topLevelItemCount(), 1);
    EXPECT_EQ(window.ListView->topLevelItem(0)->text(1).toStdString(), "Open for Evaluation");
    EXPECT_TRUE(window.ActionManageTriggers->isEnabled()) << "the reminders window opens from here";
    window.ListView->topLevelItem(0)->setSelected(true);
    EXPECT_TRUE(window.ActionEditSession->isEnabled());
    EXPECT_TRUE(window.ActionManageEvaluations->isEnabled()) << "the buyer manages the scorecard's evaluations";
    EvaluationRoadShot(window, "perfsess-sessions", 900, 420);
    // Queued inside the running handler, just before the trigger that opens the dialog. Done() is
    // expected to hold while the outer handler is still running, so an expectation counts as met
    // before its handler returns.
    Prompt.ExpectModal("TFormQVScorecardSessionProperties", [&](IModalForm& dialogModal) -> TModalResult {
      auto& dialog = dynamic_cast<TFormQVScorecardSessionProperties&>(dialogModal);
      EXPECT_EQ(dialog.EditName->text().toStdString(), "Second half 2026");
      EvaluationRoadShot(dialog, "perfsess-session-properties", 576, 347);
      return mrCancel;
    });
    window.ActionEditSession->trigger();
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
    return mrCancel;
  });
  frame.ActionManageSessions->trigger();
  ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();
  // The tree is walked again instead of keeping a node pointer across the sessions window, which
  // also makes the session the selected node again.
  ASSERT_NE(SelectSession(frame), nullptr);

  ASSERT_TRUE(frame.ActionManageEvaluations->isEnabled());
  Prompt.ExpectModal("TFormQVScorecardEvaluationManager", [&](IModalForm& modal) -> TModalResult {
    auto& manager = dynamic_cast<TFormQVScorecardEvaluationManager&>(modal);
    EXPECT_EQ(manager.Caption(), "Manage Evaluations");
    int tess = -1;
    for (int i = 0; i < manager.ListView->topLevelItemCount(); ++i)
      if (manager.ListView->topLevelItem(i)->text(0) == "Tess Tester") tess = i;
    EXPECT_GE(tess, 0) << EvaluationRoadRow(*manager.ListView, 0);
    // Leaves before -1 is used as a row, for which topLevelItem would give null.
    if (tess < 0) return mrCancel;
    EXPECT_EQ(manager.ListView->topLevelItem(tess)->text(2).toStdString(), "Not Submitted");
    manager.SelectRow(tess);
    EvaluationRoadShot(manager, "perfsess-evaluation-manager", 900, 400);
    EXPECT_TRUE(manager.ActionEdit->isEnabled());
    Prompt.ExpectModal("TFormQVScorecardEvaluationEditor", [&](IModalForm& editorModal) -> TModalResult {
      auto& editor = dynamic_cast<TFormQVScorecardEvaluationEditor&>(editorModal);
      EXPECT_EQ(editor.Caption(), "Scorecard Evaluator (Second half 2026: Tess Tester)");
      // The page loads only while events are handled, so the wait has to pump them; it gives up
      // after 30 seconds.
      EXPECT_TRUE(EvaluationRoadWait([&] { return editor.PageLoaded(); }, 30000)) << editor.WebBrowser->LocationURL();
      if (!editor.PageLoaded()) return mrCancel;
      EXPECT_TRUE(editor.ActionSaveEvaluations->isEnabled());
      // Fetches the item anew on each call, so it holds no pointer to an item that the refresh
      // after saving might replace.
      const auto status = [&](int row) { return editor.ListViewSubjects->topLevelItem(row)->text(1).toStdString(); };
      EXPECT_EQ(editor.ListViewSubjects->topLevelItemCount(), 2);
      EXPECT_EQ(status(0), "Incomplete");
      EXPECT_EQ(status(1), "Not Started");
      editor.CheckAll(true);
      editor.SelectTreeNode(2);
      EvaluationRoadShot(editor, "perfsess-evaluator");
      editor.WebBrowser->ExecScript(
          "document.getElementById('value_8013_301').value='5';"
          "document.getElementById('value_8014_301').value='4';"
          "document.getElementById('value_8014_303').value='Two missed pick-up slots in November.';");
      // The script call is not awaited, so this gives the page a moment to take the values before
      // they are saved.
      EvaluationRoadWait([] { return false; }, 300);
      editor.ActionSaveEvaluations->trigger();
      // Row 1 started as "Not Started", so its change to "Complete" marks the end of the save; row
      // 0 is then read without a wait of its own.
      EXPECT_TRUE(EvaluationRoadWait([&] { return status(1) == "Complete"; }, 30000)) << status(1);
      EXPECT_EQ(status(0), "Complete");
      EXPECT_EQ(editor.CheckedSubjectIDs().size(), 2u) << "the checks survive the refresh";
      // The action only leads to a confirmation on the page. After a short pause for it to appear,
      // the scripted click on its button does the submitting.
      editor.ActionSubmitEvaluations->trigger();
      EvaluationRoadWait([] { return false; }, 300);
      editor.WebBrowser->ExecScript("document.getElementById('ConfirmSubmit').click();");
      EXPECT_TRUE(EvaluationRoadWait([&] { return editor.WebBrowser->LocationURL().find("saved=2") != std::string::npos; },
                            30000))
          << editor.WebBrowser->LocationURL();
      EXPECT_TRUE(editor.Result());
      return mrCancel;
    });
    manager.ActionEdit->trigger();
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
    // Uses the row index found before the editor was opened, so it relies on the list keeping its
    // order.
    EXPECT_EQ(manager.ListView->topLevelItem(tess)->text(2).toStdString(), "Submitted");
    return mrCancel;
  });
  frame.ActionManageEvaluations->trigger();
  ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();
  Close();

  // A second login: the buyer's evaluation is submitted.
  TFrameSupplierPerformanceManagement& again = OpenModuleTab();
  ASSERT_NE(SelectSession(again), nullptr);
  Prompt.ExpectModal("TFormQVScorecardEvaluationManager", [&](IModalForm& modal) -> TModalResult {
    auto& manager = dynamic_cast<TFormQVScorecardEvaluationManager&>(modal);
    // Without this flag, a list lacking the buyer's row would skip the checks in the loop and the
    // test would still pass.
    bool found = false;
    for (int i = 0; i < manager.ListView->topLevelItemCount(); ++i)
      if (manager.ListView->topLevelItem(i)->text(0) == "Tess Tester") {
        found = true;
        EXPECT_EQ(manager.ListView->topLevelItem(i)->text(2).toStdString(), "Submitted");
        EXPECT_FALSE(manager.ListView->topLevelItem(i)->text(4).isEmpty()) << "the submission time";
      }
    EXPECT_TRUE(found);
    return mrCancel;
  });
  again.ActionManageEvaluations->trigger();
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
}

}  // namespace
