// The sessions window and the session dialog offscreen: a period refused keeps the dialog open,
// and the window's rows, commands and deletion.

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>
#include <string>

#include "client/core/UnitQVDataObject.h"
#include "client/performance/UnitQVScorecard.h"
#include "client/performance/ui/UnitFormQVScorecardSessionProperties.h"
#include "client/performance/ui/UnitFormQVScorecardSessions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitPickers.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Runs the two session forms without a user. A test queues the next expected prompt in Prompt,
// then calls Execute or triggers an action; the queued handler works the form's fields and buttons
// while it is modal and returns the modal result. Prompts that a click raises are queued inside
// the handler, ahead of that click. What the user sees is checked in the handler, what the form
// stored mostly after Execute returns. SetUp puts the XML namespaces and data object types in
// place before a test parses its scorecard.
class ScorecardSessionWindows : public ::testing::Test {
protected:
  void SetUp() override {
    // The namespaces are a global that outlives the test, so the old value is kept for TearDown to
    // put back.
    FSaved = GQVDataObjectXMLNamespaces;
    GQVDataObjectXMLNamespaces = "xmlns:qn=\"quarnel-node-2.2\"";
    RegisterScorecardDataObjects();
  }
  void TearDown() override {
    GQVDataObjectXMLNamespaces = FSaved;
    // A queued prompt that never came would otherwise go unnoticed, because its handler and the
    // checks in it simply would not run.
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
  }
  TScriptedQuarnelPrompt Prompt;
  // Declared after Prompt because it is built from it: members are destroyed in reverse order, so
  // Prompt outlives the scope.
  TQuarnelPromptScope Scope{Prompt};

private:
  std::string FSaved;
};

TEST_F(ScorecardSessionWindows, AReversedEvaluationPeriodKeepsTheDialogOpen) {
  auto dialog = CreateForm<TFormQVScorecardSessionProperties>();
  Prompt.ExpectModal("TFormQVScorecardSessionProperties", [&](IModalForm&) -> TModalResult {
    dialog->EditName->setText("Q4 2026 review");
    dialog->EditEvaluationPeriodStartDate->SetDateTime(EncodeDate(2027, 1, 10));
    dialog->EditEvaluationPeriodEndDate->SetDateTime(EncodeDate(2027, 1, 9));
    // Queued before the click, since the message comes up while click() is still running.
    Prompt.ExpectMessageDlg("The evaluation start time cannot be after the end time.  Please try again.", mrOk);
    dialog->ButtonOK->click();
    EXPECT_EQ(dialog->ModalResult(), mrNone) << "the dialog stays";
    // Done here shows that the first OK raised the message. The second OK below has nothing
    // queued, so it must pass without a prompt.
    EXPECT_TRUE(Prompt.Done());
    // Correcting the end alone is enough: the start stays at 10 January and 31 January is after
    // it.
    dialog->EditEvaluationPeriodEndDate->SetDateTime(EncodeDate(2027, 1, 31));
    dialog->ButtonOK->click();
    return dialog->ModalResult();
  });
  ASSERT_TRUE(dialog->Execute(nullptr));
  EXPECT_EQ(dialog->GetSession().GetName().GetAsString(), "Q4 2026 review");
  // Date and time of day are compared apart, because the stored end is not midnight. The test
  // entered just a date, yet the fraction is 0.5, half a day; the tolerance of 1e-6 day is about
  // 0.09 seconds.
  EXPECT_EQ(DateOf(dialog->GetSession().GetEvaluationEndTime().GetAsDateTime()), EncodeDate(2027, 1, 31));
  EXPECT_NEAR(TimeOf(dialog->GetSession().GetEvaluationEndTime().GetAsDateTime()), 0.5, 1e-6) << "noon proposed";
}

TEST_F(ScorecardSessionWindows, ADeletedSessionLeavesTheListAndStaysFlaggedInTheWorkingCopy) {
  // Q1 ends on 31 March and Q2 on 30 June, so the list shows them in the reverse of their order in
  // the XML: row 0 is Q2, row 1 is Q1.
  auto scorecard = TQVDataObjectFactory::CreateObjectFromXML<TQVScorecard>(
      "<qn:scorecard xmlns:qn=\"quarnel-node-2.2\" scorecardid=\"8001\"><qn:scorecardsessions scorecardid=\"8001\">"
      "<qn:scorecardsession scorecardsessionid=\"1\" name=\"Q1\" assessmentendtime=\"2026-03-31T00:00:00\"/>"
      "<qn:scorecardsession scorecardsessionid=\"2\" name=\"Q2\" assessmentendtime=\"2026-06-30T00:00:00\"/>"
      "</qn:scorecardsessions></qn:scorecard>",
      true);
  auto window = CreateForm<TFormQVScorecardSessions>();
  Prompt.ExpectModal("TFormQVScorecardSessions", [&](IModalForm&) -> TModalResult {
    EXPECT_EQ(window->ListView->topLevelItem(0)->text(0).toStdString(), "Q2") << "latest performance end first";
    EXPECT_FALSE(window->ActionDeleteSession->isEnabled());
    // Row 1 is Q1. Deleting needs a selection, which is why the action was disabled a line
    // earlier.
    window->ListView->topLevelItem(1)->setSelected(true);
    EXPECT_TRUE(window->ActionDeleteSession->isEnabled());
    EXPECT_FALSE(window->ActionManageEvaluations->isEnabled()) << "no rights without a signed-in user";
    Prompt.ExpectMessageDlg("Are you sure you wish to delete the selected session?", mrOk);
    window->ActionDeleteSession->trigger();
    // The row goes at once, from two to one, while the element behind it stays in the data with a
    // flag.
    EXPECT_EQ(window->ListView->topLevelItemCount(), 1);
    EXPECT_TRUE(window->Model().Changed());
    return mrOk;
  });
  ASSERT_TRUE(window->Execute(scorecard.get(), nullptr, false));
  // Item 0 is Q1, which was row 1 in the list: items keep the order of the XML, rows follow the
  // end date.
  EXPECT_TRUE(window->GetScorecard().GetSessions().GetItems().GetItem(0).GetIsDeleted().GetAsBoolean())
      << window->GetScorecard().GetSessions().GetXML();
  EXPECT_FALSE(scorecard->GetSessions().GetItems().GetItem(0).GetIsDeleted().GetAsBoolean()) << "the source waits for OK";
}

TEST_F(ScorecardSessionWindows, AnAddedOrEditedSessionTakesItsPlaceInTheListsOrder) {
  // The two sessions end on 31 March and 30 September, which leaves room for one between them.
  auto scorecard = TQVDataObjectFactory::CreateObjectFromXML<TQVScorecard>(
      "<qn:scorecard xmlns:qn=\"quarnel-node-2.2\" scorecardid=\"8001\"><qn:scorecardsessions scorecardid=\"8001\">"
      "<qn:scorecardsession scorecardsessionid=\"1\" name=\"Q1\" assessmentstarttime=\"2026-01-01T00:00:00\" "
      "assessmentendtime=\"2026-03-31T00:00:00\"/>"
      "<qn:scorecardsession scorecardsessionid=\"2\" name=\"Q3\" assessmentstarttime=\"2026-07-01T00:00:00\" "
      "assessmentendtime=\"2026-09-30T00:00:00\"/>"
      "</qn:scorecardsessions></qn:scorecard>",
      true);
  auto window = CreateForm<TFormQVScorecardSessions>();
  const auto rows = [&] {
    std::vector<std::string> names;
    for (int i = 0; i < window->ListView->topLevelItemCount(); ++i)
      names.push_back(window->ListView->topLevelItem(i)->text(0).toStdString());
    return names;
  };
  // Gives the name of the current row if it is also selected, otherwise an empty string, so a row
  // that is current but has lost its selection fails the comparison.
  const auto selected = [&] {
    QTreeWidgetItem* item = window->ListView->currentItem();
    return item && item->isSelected() ? item->text(0).toStdString() : std::string();
  };
  Prompt.ExpectModal("TFormQVScorecardSessions", [&](IModalForm&) -> TModalResult {
    EXPECT_EQ(rows(), (std::vector<std::string>{"Q3", "Q1"}));
    // A session between the two goes between them, selected.
    Prompt.ExpectModal("TFormQVScorecardSessionProperties", [&](IModalForm& modal) -> TModalResult {
      auto& dialog = dynamic_cast<TFormQVScorecardSessionProperties&>(modal);
      dialog.EditName->setText("Q2");
      dialog.EditAssessmentPeriodStartDate->SetDateTime(EncodeDate(2026, 4, 1));
      // 30 June lies between the ends of Q1 and Q3, and this date decides the row. The evaluation
      // period in 2030 does not move it to the top.
      dialog.EditAssessmentPeriodEndDate->SetDateTime(EncodeDate(2026, 6, 30));
      dialog.EditEvaluationPeriodStartDate->SetDateTime(EncodeDate(2030, 7, 1));
      dialog.EditEvaluationPeriodEndDate->SetDateTime(EncodeDate(2030, 7, 31));
      dialog.ButtonOK->click();
      return dialog.ModalResult();
    });
    window->ActionNewSession->trigger();
    EXPECT_EQ(rows(), (std::vector<std::string>{"Q3", "Q2", "Q1"}));
    EXPECT_EQ(selected(), "Q2");
    // An edit that moves a session's end moves its row, and it stays selected.
    window->ListView->clearSelection();
    // After the insertion row 2 is Q1. Clearing the selection leaves the current item where it
    // was, so the row is made both selected and current.
    window->ListView->topLevelItem(2)->setSelected(true);
    window->ListView->setCurrentItem(window->ListView->topLevelItem(2));
    Prompt.ExpectModal("TFormQVScorecardSessionProperties", [&](IModalForm& modal) -> TModalResult {
      auto& dialog = dynamic_cast<TFormQVScorecardSessionProperties&>(modal);
      // Q1's end moves from 31 March to 31 December, past Q3's 30 September, so it goes from the
      // last row to the first.
      dialog.EditAssessmentPeriodEndDate->SetDateTime(EncodeDate(2026, 12, 31));
      dialog.EditEvaluationPeriodStartDate->SetDateTime(EncodeDate(2030, 7, 1));
      dialog.EditEvaluationPeriodEndDate->SetDateTime(EncodeDate(2030, 7, 31));
      dialog.ButtonOK->click();
      return dialog.ModalResult();
    });
    window->ActionEditSession->trigger();
    EXPECT_EQ(rows(), (std::vector<std::string>{"Q1", "Q3", "Q2"}));
    EXPECT_EQ(selected(), "Q1");
    return mrCancel;
  });
  window->Execute(scorecard.get(), nullptr, false);
}

}  // namespace
