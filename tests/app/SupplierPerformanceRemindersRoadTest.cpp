// The reminders road as the sample buyer walks it in the composed program over the stand-in's
// sample scorecards: the supplier performance tab, the logistics scorecard, "Remin&ders...", a
// new reminder three days before the evaluations are due with its e-mail written in the
// composer, saved; a second login sees it beside the sample reminder. On the way the
// notifications page and its dialog are looked at.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "client/documents/ui/UnitFormSendEmail.h"
#include "client/performance/ui/UnitFormQVScorecardTriggerManagement.h"
#include "client/performance/ui/UnitFormQVScorecardTriggerProperties.h"
#include "client/performance/ui/UnitFrameQVSupplierPerformanceManagement.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/app/RoadTestSupport.h"

namespace {

// Plays the user by queuing a handler for each dialog before triggering the action that opens it;
// the handler fills the dialog in and returns its modal result. Dialogs opened from other dialogs
// are queued inside the handler of their parent, and Prompt.Done() after a trigger tells whether
// an expected one never came. OpenScorecard brings a login to the logistics scorecard and runs
// again after Close(), so the second half checks what was kept, not what the first windows still
// showed.
constexpr const char* RemindersRoadScorecard = "SC-2026-02 - Logistics partner review";

// Compares whole captions of direct children and returns the first match. A null node gives null
// back, so lookups can be chained and checked once at the end.
TTreeNode* RemindersRoadChild(TTreeNode* node, const std::string& text) {
  for (int i = 0; node && i < node->Count(); ++i)
    if (node->Item(i)->Text() == text) return node->Item(i);
  return nullptr;
}

// Does nothing unless ROAD_SCREENSHOTS names a folder, so an ordinary run neither resizes the
// window nor waits.
void RemindersRoadShot(QWidget& window, const std::string& name, int width, int height) {
  const char* folder = std::getenv("ROAD_SCREENSHOTS");
  if (!folder) return;
  window.showNormal();
  window.setGeometry(0, 0, width, height);
  QElapsedTimer timer;
  // Events are pumped for the full 1.5 seconds, with no early exit, to let the resized window lay
  // itself out and paint before it is grabbed.
  timer.start();
  while (timer.elapsed() < 1500) QApplication::processEvents(QEventLoop::AllEvents, 50);
  window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

// Takes column 0 of the top-level rows in display order, so comparing the result checks the row
// count and the order as well as the texts.
std::vector<std::string> RemindersRoadRows(QTreeWidget& tree) {
  std::vector<std::string> rows;
  for (int i = 0; i < tree.topLevelItemCount(); ++i) rows.push_back(tree.topLevelItem(i)->text(0).toStdString());
  return rows;
}

class SupplierPerformanceRemindersRoad : public road_test::TSuiteServiceRoad {
protected:
  // Failures here are thrown, because the ASSERT macros need a function returning void and this
  // one returns a reference.
  TFrameSupplierPerformanceManagement& OpenScorecard() {
    OpenWindow();
    Window->FrameQuarnelTreeView->SelectNode(Window->FrameQuarnelTreeView->Root()->Child(0));
    QTabBar* bar = Window->PageControl->TabBar();
    // The tab is found by its trimmed caption, so neither its position nor padding around the text
    // matters.
    for (int i = 0; i < bar->count(); ++i)
      if (bar->tabText(i).trimmed() == "Supplier Performance Management") bar->setCurrentIndex(i);
    auto* frame = dynamic_cast<TFrameSupplierPerformanceManagement*>(Window->SupplierPerformanceFrame());
    if (!frame) throw std::runtime_error("the supplier performance tab holds no scorecard frame");
    TTreeView& tree = *frame->FrameTreeView->TreeView;
    // Expanding on both sides of the selection leaves the node open even if selecting it changes
    // its children. Pending events then run before the caller searches below it. Null passes
    // through.
    const auto open = [&tree](TTreeNode* node) {
      if (node) {
        node->Expand(false);
        tree.SetSelected(node);
        node->Expand(false);
        QApplication::processEvents();
      }
      return node;
    };
    // If this branch is missing, mine is null, the next lookup yields null too, and the throw
    // below reports it.
    TTreeNode* mine = open(RemindersRoadChild(tree.GetFirstNode(), "My Scorecards"));
    if (!open(RemindersRoadChild(mine, RemindersRoadScorecard)))
      throw std::runtime_error("the logistics scorecard is not under My Scorecards");
    return *frame;
  }
};

TEST_F(SupplierPerformanceRemindersRoad, AReminderAddedBeforeTheDueDateIsThereInTheNextLogin) {
  TFrameSupplierPerformanceManagement& frame = OpenScorecard();
  ASSERT_TRUE(frame.ActionManageTriggers->isEnabled());
  EXPECT_EQ(frame.ActionManageTriggers->text().toStdString(), "Remin&ders...");
  // Queued before the trigger further down, since a modal window would otherwise open with nobody
  // to answer it. The captured locals are still alive then.
  Prompt.ExpectModal("TFormQVScorecardTriggerManagement", [&](IModalForm& modal) -> TModalResult {
    // The reference form of dynamic_cast throws on a form of another class, so a wrong window
    // cannot be driven by mistake.
    auto& window = dynamic_cast<TFormQVScorecardTriggerManagement&>(modal);
    EXPECT_EQ(window.Caption(), "Reminders and Notifications");
    TFrameQVScorecardTriggerReminders& reminders = *window.FrameQVScorecardTriggerReminders;
    EXPECT_EQ(RemindersRoadRows(*reminders.TreeView), (std::vector<std::string>{"1 weeks before due"}));
    EXPECT_NE(reminders.PageHTML().find("Logistics partner review closes in one week"), std::string::npos)
        << reminders.PageHTML();
    RemindersRoadShot(window, "screm-reminders", 1000, 600);

    Prompt.ExpectModal("TFormQVScorecardReminderProperties", [&](IModalForm& dialogModal) -> TModalResult {
      auto& dialog = dynamic_cast<TFormQVScorecardReminderProperties&>(dialogModal);
      EXPECT_EQ(dialog.Caption(), "Reminder Properties");
      // A new reminder starts at zero time before the evaluations "are due"; the handler changes
      // only the number and the unit.
      EXPECT_EQ(dialog.EditTimeSpan->value(), 0);
      EXPECT_EQ(dialog.ComboBoxEvent->currentText().toStdString(), "are due");
      EXPECT_EQ(dialog.ComboBoxFromAttendee->currentText().toStdString(), "Buyer Ltd (Tess Tester)")
          << "the buyer edits the scorecard and sends it";
      // The value 3 with unit index 2 gives the row "3 days before due" that is expected once the
      // dialog closes.
      dialog.EditTimeSpan->setValue(3);
      dialog.ComboBoxTimeType->setCurrentIndex(2);
      // click() emits clicked() as a user's press does, which setChecked() would not. The status
      // box tested next has to be enabled afterwards.
      dialog.CheckBoxEvaluateInternal->click();
      EXPECT_TRUE(dialog.CheckBoxNotStartedInternal->isEnabled());
      // With submitted unticked, the page in the second login reads "Not Started, Not Submitted".
      dialog.CheckBoxSubmittedInternal->setChecked(false);
      dialog.CheckBoxEditScorecard->setChecked(true);
      Prompt.ExpectModal("TFormSendEmail", [&](IModalForm& mailModal) -> TModalResult {
        auto& mail = dynamic_cast<TFormSendEmail&>(mailModal);
        mail.EditSubject->setText("Logistics review due in three days");
        mail.Composer().Text().SetBodyInnerHTML("<p>Please finish your carrier scores before Friday.</p>");
        mail.ButtonSave->Click();
        // Returning the result the form set itself, instead of a fixed mrOk, lets a refused save
        // show up in the calling dialog.
        return mail.ModalResult();
      });
      dialog.ButtonEmailDocument->click();
      // Two outer windows are still open here, so Done() speaks of expectations not yet reached,
      // not of windows not yet closed.
      EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
      EXPECT_EQ(dialog.EditEmailDocument->text().toStdString(), "Logistics review due in three days");
      RemindersRoadShot(dialog, "screm-reminder-properties", 620, 430);
      dialog.ButtonOK->click();
      return dialog.ModalResult();
    });
    reminders.ActionCreate->trigger();
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
    // The new reminder comes after the sample one, which is why the second login selects it as row
    // 1.
    EXPECT_EQ(RemindersRoadRows(*reminders.TreeView),
              (std::vector<std::string>{"1 weeks before due", "3 days before due"}));

    // The notifications page and its dialog, looked at and left as they were.
    window.PageControl->setCurrentIndex(1);
    TFrameQVScorecardTriggerNotifications& notifications = *window.FrameQVScorecardTriggerNotifications;
    EXPECT_EQ(RemindersRoadRows(*notifications.TreeView), (std::vector<std::string>{"Status becomes not submitted"}));
    RemindersRoadShot(window, "screm-notifications", 1000, 600);
    Prompt.ExpectModal("TFormQVScorecardNotificationProperties", [&](IModalForm& dialogModal) -> TModalResult {
      auto& dialog = dynamic_cast<TFormQVScorecardNotificationProperties&>(dialogModal);
      EXPECT_EQ(dialog.ComboBoxStatus->currentText().toStdString(), "Not Submitted");
      EXPECT_TRUE(dialog.CheckBoxExecutor->isChecked());
      EXPECT_TRUE(dialog.CheckBoxEditScorecard->isChecked());
      EXPECT_EQ(dialog.CheckBoxCreator->text().toStdString(), "Notification Creator (tess@buyer.example)");
      RemindersRoadShot(dialog, "screm-notification-properties", 560, 330);
      return mrCancel;
    });
    notifications.ActionEdit->trigger();
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
    // The management window is cancelled, yet the second login expects the new reminder. Keeping
    // it therefore must not depend on this window's result.
    return mrCancel;
  });
  frame.ActionManageTriggers->trigger();
  // An assertion, not an expectation: a second login would prove nothing if a dialog of the first
  // had been missed.
  ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();
  Close();

  // A second login: the new reminder is stored with its e-mail.
  TFrameSupplierPerformanceManagement& again = OpenScorecard();
  ASSERT_TRUE(again.ActionManageTriggers->isEnabled());
  Prompt.ExpectModal("TFormQVScorecardTriggerManagement", [&](IModalForm& modal) -> TModalResult {
    auto& window = dynamic_cast<TFormQVScorecardTriggerManagement&>(modal);
    TFrameQVScorecardTriggerReminders& reminders = *window.FrameQVScorecardTriggerReminders;
    EXPECT_EQ(RemindersRoadRows(*reminders.TreeView),
              (std::vector<std::string>{"1 weeks before due", "3 days before due"}));
    // Rows count from 0, so this is "3 days before due". Its page must show both the e-mail
    // subject and the chosen statuses.
    reminders.SelectRow(1);
    EXPECT_NE(reminders.PageHTML().find("Logistics review due in three days"), std::string::npos) << reminders.PageHTML();
    EXPECT_NE(reminders.PageHTML().find("Not Started, Not Submitted"), std::string::npos) << reminders.PageHTML();
    return mrCancel;
  });
  again.ActionManageTriggers->trigger();
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
}

}  // namespace
