// Step 6 of the sourcing cycle: "&New Scorecard..." over the project's suppliers with the overall
// score, the editor saved with a session made from its close, the buyer's evaluation scored and
// submitted in "Scorecard Evaluator", and the results exported from the reports window to a
// workbook read back with openpyxl. The second session finds the scorecard, its session, the
// submitted evaluation and the results again.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "client/performance/UnitQVScorecard.h"
#include "client/performance/ui/UnitFormQVScorecardEditor.h"
#include "client/performance/ui/UnitFormQVScorecardEvaluationEditor.h"
#include "client/performance/ui/UnitFormQVScorecardEvaluationManager.h"
#include "client/performance/ui/UnitFormQVScorecardPropertiesWizard.h"
#include "client/performance/ui/UnitFormQVScorecardReports.h"
#include "client/performance/ui/UnitFormQVScorecardSessionProperties.h"
#include "client/performance/ui/UnitFormQVScorecardSessions.h"
#include "client/performance/ui/UnitFrameQVSupplierPerformanceManagement.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitPickers.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/scenario/ContractAndScorecardSupport.h"
#include "tests/scenario/ScenarioCycle.h"

namespace scenario_cycle {

namespace {

// Typed into the session dialog and later matched in the tree, the evaluator's caption and the
// first column of the results, so the steps agree only as long as they all use this constant.
constexpr const char* SessionName = "First quarter 2027";

// The buyer's scores per supplier, in the suppliers' order: delivery and quality (1 to 5), and
// the overall score they give: ((0.5 * delivery / 5) + (0.5 * quality / 5)) * 100.
struct TScores {
  // Overall is written out by hand, so it has to be worked out again whenever a score changes. For
  // {3, 4}: 0.5 * 3 / 5 = 0.3 and 0.5 * 4 / 5 = 0.4, together 0.7, which gives 70.
  int Delivery, Quality, Overall;
};
// Row i belongs to supplier i. There must be at least as many rows as suppliers, since Evaluate
// expects two filled fields for each supplier and the loops over this table stop at its end.
constexpr TScores Scores[] = {{5, 4, 90}, {3, 4, 70}, {4, 4, 80}, {2, 3, 50}};

// Looks at direct children only, and the first whose text contains the part wins. A null node
// gives null, which lets calls be nested without a check at each level.
TTreeNode* ChildWith(TTreeNode* node, const std::string& part) {
  for (int i = 0; node && i < node->Count(); ++i)
    if (node->Item(i)->Text().find(part) != std::string::npos) return node->Item(i);
  return nullptr;
}

// Picked, then opened, as the user clicks down the tree: a node sent without its children
// gets them when picked.
TTreeNode* Open(TFrameSupplierPerformanceManagement& frame, TTreeNode* node) {
  if (node) {
    node->Expand(false);
    // Selecting is what fetches children that were not sent with the node, so the first Expand may
    // have nothing to show and the one after the selection opens what arrived. Pending events are
    // then run before a caller searches the children.
    frame.FrameTreeView->TreeView->SetSelected(node);
    node->Expand(false);
    QApplication::processEvents();
  }
  return node;
}

// Walks down from the root on each call and leaves the scorecard selected, which is the state the
// reporting action is used in. A missing level travels through ChildWith and Open as null, so the
// caller needs just one check on the result.
TTreeNode* OpenScorecard(TScenarioCycle& cycle, TFrameSupplierPerformanceManagement& frame) {
  TTreeView& tree = *frame.FrameTreeView->TreeView;
  TTreeNode* mine = Open(frame, ChildWith(tree.GetFirstNode(), "My Scorecards"));
  return Open(frame, ChildWith(mine, cycle.ScorecardName));
}

TTreeNode* OpenSession(TScenarioCycle& cycle, TFrameSupplierPerformanceManagement& frame) {
  TTreeNode* scorecard = OpenScorecard(cycle, frame);
  // Reads from the inside out: "Sessions" has to be opened before its children can be searched for
  // the session. The session ends up selected, ready for "Manage Evaluations".
  return Open(frame, ChildWith(Open(frame, ChildWith(scorecard, "Sessions")), SessionName));
}

// Takes one column of the top-level items in display order; nested items are not visited.
std::vector<std::string> Rows(QTreeWidget& list, int column = 0) {
  std::vector<std::string> rows;
  for (int i = 0; i < list.topLevelItemCount(); ++i) rows.push_back(list.topLevelItem(i)->text(column).toStdString());
  return rows;
}

// "Manage Sessions" from the editor's close: a session open for evaluation from yesterday on.
TModalResult NewSession(TScenarioCycle& cycle, IModalForm& modal) {
  // The cast is to a reference, so a window of another class throws std::bad_cast here instead of
  // leaving a null pointer to be used.
  auto& window = dynamic_cast<TFormQVScorecardSessions&>(modal);
  EXPECT_EQ(window.Caption(), "Manage Sessions");
  // The answer is queued before the action is triggered, because the dialog runs inside the
  // trigger call and Done() is checked as soon as that call returns. The other steps follow the
  // same order.
  cycle.Prompt->ExpectModal("TFormQVScorecardSessionProperties", [&](IModalForm& dialogModal) -> TModalResult {
    auto& dialog = dynamic_cast<TFormQVScorecardSessionProperties&>(dialogModal);
    dialog.EditName->setText(SessionName);
    // DateOf drops the time, so the periods are whole days. With today as 10 April 2027, the
    // assessment runs from 10 January to 9 April and the evaluation from 9 April to 10 May, which
    // makes the session open for evaluation at once.
    const TDateTime today = DateOf(Now());
    dialog.EditAssessmentPeriodStartDate->SetDateTime(today - 90);
    dialog.EditAssessmentPeriodEndDate->SetDateTime(today - 1);
    dialog.EditEvaluationPeriodStartDate->SetDateTime(today - 1);
    dialog.EditEvaluationPeriodEndDate->SetDateTime(today + 30);
    Shot(cycle, dialog, "scorecard-session-properties");
    dialog.ButtonOK->click();
    return dialog.ModalResult();
  });
  window.ActionNewSession->trigger();
  EXPECT_TRUE(cycle.Prompt->Done()) << cycle.Prompt->Pending();
  EXPECT_EQ(Rows(*window.ListView), std::vector<std::string>{SessionName});
  Shot(cycle, window, "scorecard-sessions");
  // Back in the editor, the new session is a change to save.
  cycle.Prompt->ExpectMessageDlg("Would you like to save your changes?", mrYes);
  // The answer queued just above is used only after this window has closed, so the Done() check in
  // this function comes too early to cover it. The check at the end of NewScorecard does.
  window.ButtonOK->click();
  return window.ModalResult();
}

// "&New Scorecard...": the wizard's pages, the editor saved, a session made on its close.
void NewScorecard(TScenarioCycle& cycle, TFrameSupplierPerformanceManagement& frame,
                  const std::vector<TCompanyChoice>& suppliers) {
  // A failed ASSERT leaves only this function, which is why RunScorecardSteps asks
  // HasFatalFailure() before going on.
  ASSERT_TRUE(frame.ActionNewScorecard->isEnabled());
  std::vector<std::string> names;
  for (const TCompanyChoice& supplier : suppliers) names.push_back(supplier.Name);
  // The handler and those nested in it capture by reference. That holds because they run while
  // ActionNewScorecard is being triggered, when the names and the cycle are still alive.
  cycle.Prompt->ExpectModal("TFormQVScorecardPropertiesWizard", [&](IModalForm& modal) -> TModalResult {
    auto& wizard = dynamic_cast<TFormQVScorecardPropertiesWizard&>(modal);
    EXPECT_EQ(wizard.Caption(), "Scorecard Properties Wizard");
    wizard.FrameGeneral->EditName->setText(QString::fromStdString(cycle.ScorecardName));
    wizard.FrameGeneral->MemoDescription->setPlainText("The awarded project's suppliers\nreviewed each quarter");
    Shot(cycle, wizard, "scorecard-wizard-general");
    wizard.ButtonNext->click();
    EXPECT_EQ(wizard.PageControl->currentIndex(), 1);

    // One trip through the picker per supplier, each checked with Done(), so a failure points at
    // the supplier that caused it.
    for (const std::string& name : names) {
      cycle.Prompt->ExpectModal("TFormCompaniesAndUsers", [&](IModalForm& picker) { return PickCompanies(picker, {name}); });
      wizard.FrameSubjects->ActionAddSubject->trigger();
      EXPECT_TRUE(cycle.Prompt->Done()) << cycle.Prompt->Pending();
    }
    std::vector<std::string> subjects = Rows(*wizard.FrameSubjects->ListView);
    // Both lists are sorted before comparing, so the check is about which subjects are present and
    // not about the order the wizard shows them in.
    std::sort(subjects.begin(), subjects.end());
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(subjects, sorted) << "the suppliers are the scorecard's subjects";
    Shot(cycle, wizard, "scorecard-wizard-subjects");
    wizard.ButtonNext->click();
    EXPECT_EQ(Rows(*wizard.FrameAttendees->ListView), std::vector<std::string>{"Tess Tester"})
        << "the buyer is the scorecard's author and evaluator";
    wizard.ButtonNext->click();

    // Pages count from 0: general, subjects, attendees, metrics. Three clicks on Next lead here.
    EXPECT_EQ(wizard.PageControl->currentIndex(), 3);
    QTreeWidget& metrics = *wizard.FrameMetrics->ListView;
    // Only the calculated metric is ticked. The metrics it needs are left to the wizard, which is
    // what the message expected below announces.
    for (int i = 0; i < metrics.topLevelItemCount(); ++i)
      if (metrics.topLevelItem(i)->text(0) == "OverallScore") metrics.topLevelItem(i)->setCheckState(0, Qt::Checked);
    Shot(cycle, wizard, "scorecard-wizard-metrics");
    cycle.Prompt->ExpectMessageDlg("automatically added or enabled because they are required by calculated metrics", mrOk);
    cycle.Prompt->ExpectModal("TFormQVScorecardEditor", [&](IModalForm& editorModal) -> TModalResult {
      auto& editor = dynamic_cast<TFormQVScorecardEditor&>(editorModal);
      EXPECT_EQ(editor.Caption(), "Scorecard Editor: " + cycle.ScorecardName);
      // Saving comes first because the new scorecard has its id only afterwards. The id is kept in
      // the cycle, and CheckScorecardInSecondSession does nothing when it is empty.
      editor.ActionSave->trigger();
      EXPECT_TRUE(editor.IsSaved());
      EXPECT_FALSE(editor.WorkingCopy().IsNew()) << "the service gave the scorecard its id";
      cycle.ScorecardId = editor.WorkingCopy().GetScorecardID().GetAsString();
      Shot(cycle, editor, "scorecard-editor");
      // Closing: no session yet, so one is made now; the editor saves it.
      cycle.Prompt->ExpectMessageDlg("Do you want to create sessions at this time?", mrYes);
      cycle.Prompt->ExpectModal("TFormQVScorecardSessions", [&](IModalForm& sessions) { return NewSession(cycle, sessions); });
      return mrCancel;
    });
    // This last Next sets off the whole chain queued above: the message about required metrics,
    // then the editor, then the question about sessions and the sessions window.
    wizard.ButtonNext->click();
    return wizard.ModalResult();
  });
  frame.ActionNewScorecard->trigger();
  ASSERT_TRUE(cycle.Prompt->Done()) << cycle.Prompt->Pending();
}

// The evaluator's page: each supplier's delivery and quality typed in; the number of fields filled.
int TypeScores(IWebBrowser& browser, const std::vector<TCompanyChoice>& suppliers) {
  // Builds a JavaScript object literal keyed by supplier name, such as
  // {'First':[5,4],'Second':[3,4]}. Overall is left out, since it is a result and not something
  // the buyer types.
  std::string table = "{";
  for (size_t i = 0; i < suppliers.size() && i < std::size(Scores); ++i) {
    std::string name;
    // A quote or backslash in a name is escaped so that it stays inside the single-quoted key;
    // O'Neil becomes O\'Neil.
    for (char c : suppliers[i].Name) name += c == '\'' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    table += (i ? "," : "") + std::string("'") + name + "':[" + std::to_string(Scores[i].Delivery) + "," +
             std::to_string(Scores[i].Quality) + "]";
  }
  table += "}";
  // Each column heading is matched to a supplier by its exact text, and its data-subject value
  // gives the ids of the two inputs. A field counts only if its value had to change, so four
  // suppliers on a blank page give 8, while a page already holding these scores gives 0.
  const std::string filled = browser
                                 .EvaluateScript("(function(){var s=" + table +
                                                 ",n=0;document.querySelectorAll('th[data-subject]').forEach(function(th){"
                                                 "var v=s[th.textContent];if(!v)return;var id=th.getAttribute('data-subject');"
                                                 "var d=document.getElementById('value_'+id+'_301'),"
                                                 "q=document.getElementById('value_'+id+'_302');"
                                                 "if(d&&d.value!=String(v[0])){d.value=v[0];n++;}"
                                                 "if(q&&q.value!=String(v[1])){q.value=v[1];n++;}});return String(n);})()")
                                 .value_or("0");
  // A script that returns nothing has become "0" by now, so it shows up as a wrong count in the
  // caller's comparison.
  return std::atoi(filled.c_str());
}

// "Manage Evaluations" on the session: the buyer's row, "Scorecard Evaluator", scored, saved and
// submitted.
void Evaluate(TScenarioCycle& cycle, TFrameSupplierPerformanceManagement& frame, const std::vector<TCompanyChoice>& suppliers) {
  // Opening the session also selects it; the page and the enabled action checked next both depend
  // on that selection.
  ASSERT_NE(OpenSession(cycle, frame), nullptr) << "the session is in the tree";
  EXPECT_EQ(frame.PageStylesheet(), "ScorecardSession.xsl");
  ASSERT_TRUE(frame.ActionManageEvaluations->isEnabled());
  cycle.Prompt->ExpectModal("TFormQVScorecardEvaluationManager", [&](IModalForm& modal) -> TModalResult {
    auto& manager = dynamic_cast<TFormQVScorecardEvaluationManager&>(modal);
    EXPECT_EQ(manager.Caption(), "Manage Evaluations");
    int tess = -1;
    for (int i = 0; i < manager.ListView->topLevelItemCount(); ++i)
      if (manager.ListView->topLevelItem(i)->text(0) == "Tess Tester") tess = i;
    EXPECT_GE(tess, 0) << "the buyer evaluates";
    // ASSERT macros need a function returning void, so a handler that returns a modal result uses
    // EXPECT and then leaves by itself. Going on would use row -1.
    if (tess < 0) return mrCancel;
    EXPECT_EQ(manager.ListView->topLevelItem(tess)->text(2).toStdString(), "Not Started");
    manager.SelectRow(tess);
    Shot(cycle, manager, "scorecard-evaluation-manager");
    cycle.Prompt->ExpectModal("TFormQVScorecardEvaluationEditor", [&](IModalForm& editorModal) -> TModalResult {
      auto& editor = dynamic_cast<TFormQVScorecardEvaluationEditor&>(editorModal);
      EXPECT_EQ(editor.Caption(), std::string("Scorecard Evaluator (") + SessionName + ": Tess Tester)");
      EXPECT_TRUE(WaitFor([&] { return editor.PageLoaded(); })) << editor.WebBrowser->LocationURL();
      // The failed EXPECT above does not stop the handler, so this return keeps the scripts from
      // running against a page that has not loaded.
      if (!editor.PageLoaded()) return mrCancel;
      // Reads the cell afresh on each call, which is what allows the wait below to poll it.
      const auto status = [&](int row) { return editor.ListViewSubjects->topLevelItem(row)->text(1).toStdString(); };
      EXPECT_EQ(editor.ListViewSubjects->topLevelItemCount(), static_cast<int>(suppliers.size()));
      editor.CheckAll(true);
      // Two fields per supplier, delivery and quality, all of which must have been changed by the
      // script.
      EXPECT_EQ(TypeScores(*editor.WebBrowser, suppliers), static_cast<int>(2 * suppliers.size()));
      Shot(cycle, editor, "scorecard-evaluator");
      editor.ActionSaveEvaluations->trigger();
      // Submitting has to wait until the save has brought every row to "Complete". An empty list
      // would pass this loop at once; the row count checked earlier rules that out.
      EXPECT_TRUE(WaitFor([&] {
        for (int row = 0; row < editor.ListViewSubjects->topLevelItemCount(); ++row)
          if (status(row) != "Complete") return false;
        return true;
      })) << status(0);
      editor.ActionSubmitEvaluations->trigger();
      // Submitting leads to a page with its own confirm button, so the click waits for that
      // element to exist. The outcome is judged by the next wait, on the address reaching
      // "saved=2".
      WaitFor([&] { return editor.WebBrowser->EvaluateScript("String(!!document.getElementById('ConfirmSubmit'))").value_or("") == "true"; });
      editor.WebBrowser->ExecScript("document.getElementById('ConfirmSubmit').click();");
      EXPECT_TRUE(WaitFor([&] { return editor.WebBrowser->LocationURL().find("saved=2") != std::string::npos; }))
          << editor.WebBrowser->LocationURL();
      EXPECT_TRUE(editor.Result());
      return mrCancel;
    });
    manager.ActionEdit->trigger();
    EXPECT_TRUE(cycle.Prompt->Done()) << cycle.Prompt->Pending();
    // The item is fetched again by its row and not kept from before the edit, so the check reads
    // what the list holds now.
    EXPECT_EQ(manager.ListView->topLevelItem(tess)->text(2).toStdString(), "Submitted");
    return mrCancel;
  });
  frame.ActionManageEvaluations->trigger();
  ASSERT_TRUE(cycle.Prompt->Done()) << cycle.Prompt->Pending();
}

// "Scorecard Reporting...": the results exported to a workbook ("Export Scorecard Results...").
void ExportResults(TScenarioCycle& cycle, TFrameSupplierPerformanceManagement& frame, const std::string& path,
                   const std::string& shot) {
  // Selects the scorecard again, because Evaluate and the second session's check leave the session
  // selected.
  ASSERT_NE(OpenScorecard(cycle, frame), nullptr);
  ASSERT_TRUE(frame.ActionScorecardReporting->isEnabled());
  // Clears any workbook from an earlier run, so that what is read back can only come from this
  // export. A path that does not exist is no error.
  std::filesystem::remove(path);
  cycle.Prompt->ExpectModal("TFormQVScorecardReports", [&](IModalForm& modal) -> TModalResult {
    auto& window = dynamic_cast<TFormQVScorecardReports&>(modal);
    EXPECT_EQ(window.Caption(), "Supplier Performance Management Reports");
    // The export waits until the window's site is signed in, since the window can be shown before
    // that.
    EXPECT_TRUE(WaitFor([&] { return window.Site().SignedIn(); })) << window.WebBrowser->LocationURL();
    Shot(cycle, window, shot);
    EXPECT_TRUE(window.ActionExportScorecardResults->isEnabled());
    // Both answers are queued before the trigger: first the path to save to, then No to opening
    // the file, so no spreadsheet program is started during the test.
    cycle.Prompt->ExpectFileName(path);
    cycle.Prompt->ExpectMessageDlg("Would you like to open this file now?", mrNo);
    window.ActionExportScorecardResults->trigger();
    EXPECT_TRUE(cycle.Prompt->Done()) << cycle.Prompt->Pending();
    return mrCancel;
  });
  frame.ActionScorecardReporting->trigger();
  ASSERT_TRUE(cycle.Prompt->Done()) << cycle.Prompt->Pending();
}

// The results sheet read with openpyxl: one "session|subject|delivery|quality|overall" line per
// row below the heading, in the sheet's order.
std::string ReadResults(const std::string& path) {
  // The first line printed is the sheet's title and cell A1 with a space between, the second is
  // the headings in row 3, and data starts at row 4. data_only gives the stored values of formula
  // cells instead of the formulas. Empty cells print as nothing and wholly empty rows are skipped.
  return RunPython(
      "import sys, openpyxl\n"
      "ws = openpyxl.load_workbook(sys.argv[1], data_only=True).worksheets[0]\n"
      "print(ws.title, ws['A1'].value)\n"
      "print('|'.join(str(ws.cell(3, c).value) for c in range(1, 6)))\n"
      "for r in range(4, ws.max_row + 1):\n"
      "    cells = [ws.cell(r, c).value for c in range(1, 6)]\n"
      "    if any(v is not None for v in cells): print('|'.join('' if v is None else str(v) for v in cells))\n",
      {path});
}

// What the results should read: the buyer's scores and the overall scores they give.
std::string ExpectedResults(const TScenarioCycle& cycle, const std::vector<TCompanyChoice>& suppliers) {
  // Must match ReadResults character for character, line ends included. A supplier's line looks
  // like "First quarter 2027|name|5|4|90", and the suppliers have to come in the same order as in
  // the sheet.
  std::string text = "Comparison " + cycle.ScorecardName + "\nSession|Subject|1.1 Delivery (1 to 5)|1.2 Quality (1 to 5)|Overall score\n";
  for (size_t i = 0; i < suppliers.size() && i < std::size(Scores); ++i)
    text += std::string(SessionName) + "|" + suppliers[i].Name + "|" + std::to_string(Scores[i].Delivery) + "|" +
            std::to_string(Scores[i].Quality) + "|" + std::to_string(Scores[i].Overall) + "\n";
  return text;
}

}  // namespace

// Runs the stages in the only order that works: the scorecard and its session must exist before an
// evaluation can be made, and the evaluation must be submitted before the results are compared.
// The names, id and path are left in the cycle for later use.
void RunScorecardSteps(TScenarioCycle& cycle) {
  const std::vector<TCompanyChoice> suppliers = CycleSuppliers(cycle);
  // Set before the first step, since the wizard, the tree search and the workbook's name all use
  // it. Without a project name it becomes "Sourcing cycle 2027 suppliers".
  cycle.ScorecardName = (cycle.ProjectName.empty() ? std::string("Sourcing cycle 2027") : cycle.ProjectName) + " suppliers";
  TFrameSupplierPerformanceManagement& frame = PerformanceTab(cycle);
  NewScorecard(cycle, frame, suppliers);
  if (::testing::Test::HasFatalFailure()) return;
  Evaluate(cycle, frame, suppliers);
  if (::testing::Test::HasFatalFailure()) return;
  cycle.ResultsWorkbookPath = StepFolder("scorecard") + "/" + cycle.ScorecardName + " Results.xlsx";
  ExportResults(cycle, frame, cycle.ResultsWorkbookPath, "scorecard-reports");
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_EQ(ReadResults(cycle.ResultsWorkbookPath), ExpectedResults(cycle, suppliers));
}

// Creates and scores nothing: it looks up what the first session stored and exports the results
// again. Without a scorecard id there is nothing to look for, so it returns without a check.
void CheckScorecardInSecondSession(TScenarioCycle& cycle) {
  if (cycle.ScorecardId.empty()) return;
  const std::vector<TCompanyChoice> suppliers = CycleSuppliers(cycle);
  TFrameSupplierPerformanceManagement& frame = PerformanceTab(cycle);
  ASSERT_NE(OpenScorecard(cycle, frame), nullptr) << "the scorecard is among the buyer's";
  // Has to come before OpenSession, which selects another node and with it another page.
  EXPECT_NE(frame.PageHTML().find(SessionName), std::string::npos) << "the scorecard's page lists its session";
  ASSERT_NE(OpenSession(cycle, frame), nullptr) << "the session is under the scorecard";
  Shot(cycle, *cycle.Window(), "scorecard-session-second-session");
  cycle.Prompt->ExpectModal("TFormQVScorecardEvaluationManager", [&](IModalForm& modal) -> TModalResult {
    auto& manager = dynamic_cast<TFormQVScorecardEvaluationManager&>(modal);
    // Without this flag, a list that lacks the buyer's row would pass, because the checks inside
    // the loop would never run.
    bool found = false;
    for (int i = 0; i < manager.ListView->topLevelItemCount(); ++i)
      if (manager.ListView->topLevelItem(i)->text(0) == "Tess Tester") {
        found = true;
        EXPECT_EQ(manager.ListView->topLevelItem(i)->text(2).toStdString(), "Submitted");
        EXPECT_FALSE(manager.ListView->topLevelItem(i)->text(4).isEmpty()) << "the submission time";
      }
    EXPECT_TRUE(found) << "the buyer's evaluation";
    return mrCancel;
  });
  frame.ActionManageEvaluations->trigger();
  EXPECT_TRUE(cycle.Prompt->Done()) << cycle.Prompt->Pending();
  // The results the stored evaluations give, exported again.
  const std::string again = StepFolder("scorecard-again") + "/" + cycle.ScorecardName + " Results.xlsx";
  // Goes to a folder of its own, so the first session's workbook is not replaced. The same
  // expected text is used for both exports, which shows that the stored scores still give the same
  // results.
  ExportResults(cycle, frame, again, "scorecard-reports-second-session");
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_EQ(ReadResults(again), ExpectedResults(cycle, suppliers));
}

}  // namespace scenario_cycle
