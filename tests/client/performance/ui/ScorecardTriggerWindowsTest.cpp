// The reminders window and its dialogs offscreen: the evaluator groups switch their status
// boxes, a group without a status keeps the dialog open, a cancelled new reminder leaves no
// element, a deleted one stays flagged, and a change is reported even after the page was left.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <memory>
#include <string>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/performance/UnitQVScorecard.h"
#include "client/performance/ui/UnitFormQVScorecardSessions.h"
#include "client/performance/ui/UnitFormQVScorecardTriggerManagement.h"
#include "client/performance/ui/UnitFormQVScorecardTriggerProperties.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestPaths.h"
#include "platform/ui/QtPrompt.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/platform/ui/RealInputSupport.h"

namespace {

// Tests the reminders window and its dialogs on a scorecard with one reminder, template 61, set at
// -2 days, and no change triggers. The reminder dialog edits a copy, which a test reads through
// Template(), whereas the management window works directly on the scorecard's lists. Most tests
// script the prompts and act inside the modal handler; one swaps in the real Qt prompt and drives
// the dialog with timers and mouse clicks. The stored statuses start out empty, so those found
// after OK come from the dialog.
constexpr const char* TriggerWindowsScorecard =
    "<qn:scorecard xmlns:qn=\"quarnel-node-2.2\" scorecardid=\"8001\">"
    "<qn:scorecardscheduledtriggers scorecardid=\"8001\">"
    "<qn:scheduledtriggertemplate triggertemplateid=\"61\" triggerobjectname=\"qn:scorecardsession\" "
    "datefield=\"evaluationendtime\"><qn:triggeralertaction triggeralertactionid=\"71\" triggertemplateid=\"61\" "
    "alerteruserid=\"42\"><qn:emaildocument subject=\"Due soon\" body=\"Please finish.\"/>"
    "<qn:triggeralertactionpermissionconsts triggeralertactionid=\"71\"><qn:triggeralertactionpermissionconst "
    "permissionconst=\"1801\" triggeralertactionid=\"71\"/></qn:triggeralertactionpermissionconsts>"
    "<qn:scorecardtriggeralertactionevaluationstatuses triggeralertactionid=\"71\" received=\"1\"/>"
    "</qn:triggeralertaction><qn:scheduledtriggertimetemplates triggertemplateid=\"61\">"
    "<qn:scheduledtriggertimetemplate scheduledtriggertimetemplateid=\"81\" triggertemplateid=\"61\" "
    "timeindays=\"-2\" timetype=\"2\"/></qn:scheduledtriggertimetemplates></qn:scheduledtriggertemplate>"
    "</qn:scorecardscheduledtriggers><qn:scorecardchangetriggers scorecardid=\"8001\"/></qn:scorecard>";

// Each test gets a freshly parsed Scorecard, so flags and edits made on it do not reach the next
// test. The globals and the browser factory are put back in TearDown.
class ScorecardTriggerWindows : public ::testing::Test {
protected:
  void SetUp() override {
    FSaved = GQVDataObjectXMLNamespaces;
    GQVDataObjectXMLNamespaces = "xmlns:qn=\"quarnel-node-2.2\"";
    RegisterScorecardDataObjects();
    FXslRoot = GXslRootFolder;
    FWebRoot = GWebRootFolder;
    GXslRootFolder = test_paths::SourceDir() + "/xslroot/en/";
    GWebRootFolder = test_paths::SourceDir() + "/webroot/";
    // The management window gets its browser from this factory. The parent widget is ignored, and
    // TearDown empties the factory because it belongs to the class and not to one window.
    TFormQVScorecardTriggerManagement::SetBrowserFactory([](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
    // Parsed last, once the namespaces are set and the data object types are registered.
    Scorecard = TQVDataObjectFactory::CreateObjectFromXML<TQVScorecard>(TriggerWindowsScorecard, true);
  }
  void TearDown() override {
    TFormQVScorecardTriggerManagement::SetBrowserFactory({});
    GXslRootFolder = FXslRoot;
    GWebRootFolder = FWebRoot;
    GQVDataObjectXMLNamespaces = FSaved;
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
  }
  // Declared first, so the signed-in world is built before the prompt and the scorecard and
  // destroyed after them.
  permission_test::TSignedInWorld World;
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
  std::unique_ptr<TQVScorecard> Scorecard;

private:
  std::string FSaved, FXslRoot, FWebRoot;
};

TEST_F(ScorecardTriggerWindows, AnEvaluatorGroupWithoutAStatusKeepsTheDialogOpen) {
  auto dialog = CreateForm<TFormQVScorecardReminderProperties>();
  Prompt.ExpectModal("TFormQVScorecardReminderProperties", [&](IModalForm&) -> TModalResult {
    EXPECT_TRUE(dialog->CheckBoxViewReports->isChecked());
    EXPECT_FALSE(dialog->CheckBoxNotStartedBidder->isEnabled()) << "the bidder group is off";
    // Switching the group on enables its three boxes and checks them, which the loop confirms
    // before it unchecks each one. That leaves a group without a status, the case OK must refuse.
    dialog->CheckBoxEvaluateBidder->click();
    for (QCheckBox* box : {dialog->CheckBoxNotStartedBidder, dialog->CheckBoxNotSubmittedBidder,
                           dialog->CheckBoxSubmittedBidder}) {
      EXPECT_TRUE(box->isEnabled());
      EXPECT_TRUE(box->isChecked());
      box->setChecked(false);
    }
    Prompt.ExpectMessageDlg("Please specify at least one evaluation status.", mrOk);
    dialog->ButtonOK->click();
    EXPECT_EQ(dialog->ModalResult(), mrNone) << "the dialog stays with its values";
    // One status is enough to make the group valid again, so the second OK closes the dialog.
    dialog->CheckBoxSubmittedBidder->setChecked(true);
    // Entered as a positive number of days before the due time; the template stores it as -4.
    dialog->EditTimeSpan->setValue(4);
    dialog->ButtonOK->click();
    return dialog->ModalResult();
  });
  ASSERT_TRUE(dialog->Execute(&Scorecard->GetScheduledTriggers().GetItems().GetItem(0),
                              Scorecard->GetAttendees().GetItems()));
  TQVScheduledTriggerTemplate& edited = dialog->Template();
  EXPECT_DOUBLE_EQ(edited.GetTimeTemplates().GetList().GetItem(0).GetTimeInDays().GetAsFloat(), -4);
  auto& action = dynamic_cast<TQVScorecardTriggerAlertAction&>(edited.GetAlertAction());
  // Of the three boxes just Submitted was checked at OK, so status 2 is found. The lookup for
  // status 0 gives null.
  EXPECT_NE(action.GetEvaluationStatuses().FindStatus(2, 1901), nullptr);
  EXPECT_EQ(action.GetEvaluationStatuses().FindStatus(0, 1901), nullptr);
  // The template passed to Execute still has its -2 days while the dialog's copy has -4.
  EXPECT_DOUBLE_EQ(
      Scorecard->GetScheduledTriggers().GetItems().GetItem(0).GetTimeTemplates().GetList().GetItem(0).GetTimeInDays().GetAsFloat(),
      -2)
      << "the scorecard waits for the page to take the copy";
}

// The same refusal under the real modal loop and a real message box: the box's OK leaves the
// dialog open with what the user changed.
TEST_F(ScorecardTriggerWindows, ARefusedOkUnderTheRealLoopKeepsTheDialogAndItsValues) {
  TQtPrompt qtPrompt;
  // Takes over from the fixture's scripted prompt until the end of the test. It is declared before
  // the dialog, so the dialog is destroyed while the real prompt is still in force.
  TQuarnelPromptScope real(qtPrompt);
  auto dialog = CreateForm<TFormQVScorecardReminderProperties>();
  real_input::TMessageBoxAnswerer answerer({"OK"});
  // Both start as false, so the checks at the end also fail if the timer that sets them never
  // runs.
  bool openAfterMessage = false, statusKept = false;
  QTimer guard;
  guard.setSingleShot(true);
  // Ends the modal loop after 30 seconds if the clicks below do not, so that a stuck dialog gives
  // a failed test and not a hanging one.
  QObject::connect(&guard, &QTimer::timeout, dialog.get(), [&] { dialog->SetModalResult(mrAbort); });
  guard.start(30000);
  // Execute blocks the test body, so the clicks are queued beforehand. The timer of 0 ms fires
  // once the dialog's event loop is running.
  QTimer::singleShot(0, dialog.get(), [&] {
    QTest::mouseClick(dialog->CheckBoxEvaluateBidder, Qt::LeftButton);
    for (QCheckBox* box : {dialog->CheckBoxNotStartedBidder, dialog->CheckBoxNotSubmittedBidder,
                           dialog->CheckBoxSubmittedBidder})
      QTest::mouseClick(box, Qt::LeftButton);
    QTest::mouseClick(dialog->ButtonOK, Qt::LeftButton);
    // The look at the dialog waits for the event loop. If the refused OK had closed the dialog, it
    // would no longer be visible and modal, and openAfterMessage would stay false.
    QTimer::singleShot(50, dialog.get(), [&] {
      openAfterMessage = dialog->isVisible() && dialog->IsModal();
      // What the user changed must survive the refusal: the group still on, its Submitted box
      // still off.
      statusKept = dialog->CheckBoxEvaluateBidder->isChecked() && !dialog->CheckBoxSubmittedBidder->isChecked();
      QTest::mouseClick(dialog->CheckBoxSubmittedBidder, Qt::LeftButton);
      QTest::mouseClick(dialog->ButtonOK, Qt::LeftButton);
    });
  });
  ASSERT_TRUE(dialog->Execute(&Scorecard->GetScheduledTriggers().GetItems().GetItem(0),
                              Scorecard->GetAttendees().GetItems()));
  EXPECT_TRUE(openAfterMessage) << "the refused OK closed the dialog";
  EXPECT_TRUE(statusKept);
  // Comparing the whole list shows that the message came exactly once, so the second OK raised no
  // other.
  EXPECT_EQ(answerer.Texts(), std::vector<std::string>{"Please specify at least one evaluation status."});
  auto& action = dynamic_cast<TQVScorecardTriggerAlertAction&>(dialog->Template().GetAlertAction());
  EXPECT_NE(action.GetEvaluationStatuses().FindStatus(2, 1901), nullptr);
}

TEST_F(ScorecardTriggerWindows, PagesCreateCancelAndDeleteOnTheScorecardsLists) {
  auto window = CreateForm<TFormQVScorecardTriggerManagement>();
  Prompt.ExpectModal("TFormQVScorecardTriggerManagement", [&](IModalForm&) -> TModalResult {
    TFrameQVScorecardTriggerReminders& reminders = *window->FrameQVScorecardTriggerReminders;
    EXPECT_EQ(reminders.TreeView->topLevelItemCount(), 1);
    // The caption is made from the stored -2: the sign becomes "before" and the number is shown
    // without it.
    EXPECT_EQ(reminders.TreeView->topLevelItem(0)->text(0).toStdString(), "2 days before due");
    EXPECT_TRUE(reminders.ActionEdit->isEnabled());
    EXPECT_NE(reminders.PageHTML().find("Due soon"), std::string::npos) << reminders.PageHTML();
    EXPECT_NE(reminders.PageHTML().find("Users with the view reports permission"), std::string::npos);
    // A new reminder cancelled: nothing stays in the list.
    Prompt.ExpectModal("TFormQVScorecardReminderProperties", [](IModalForm&) { return mrCancel; });
    reminders.ActionCreate->trigger();
    // Counts the elements in the data and not the rows, so an element added for the new reminder
    // and left behind by Cancel would show here.
    EXPECT_EQ(Scorecard->GetScheduledTriggers().GetItems().Count(), 1);
    EXPECT_EQ(Scorecard->GetScheduledTriggers().GetXML().find("scheduledtriggertemplate triggertemplateid=\"61\"") !=
                  std::string::npos,
              true);
    // A cancelled dialog must not mark the page as modified, otherwise closing the window would
    // report a change.
    EXPECT_FALSE(reminders.Modified());
    // Deleted: the node goes, the element stays flagged.
    Prompt.ExpectMessageDlg("Are you sure you want to delete the selected reminder?", mrOk);
    reminders.ActionDelete->trigger();
    EXPECT_EQ(reminders.TreeView->topLevelItemCount(), 0);
    EXPECT_FALSE(reminders.ActionEdit->isEnabled());
    // The scorecard itself carries the flag already, before the window closes, because the page
    // works on its lists and not on a copy.
    EXPECT_TRUE(Scorecard->GetScheduledTriggers().GetItems().GetItem(0).GetIsDeleted().GetAsBoolean());
    // Leaving the page and coming back reloads it; the change is still reported.
    window->PageControl->setCurrentIndex(1);
    EXPECT_EQ(window->FrameQVScorecardTriggerNotifications->TreeView->topLevelItemCount(), 0);
    window->PageControl->setCurrentIndex(0);
    // The reload clears the page's own mark, so the window has to remember the change itself;
    // Changed() still gives true.
    EXPECT_FALSE(reminders.Modified());
    EXPECT_TRUE(window->Changed());
    return mrCancel;
  });
  // True although the handler returned mrCancel: the result tells whether the lists changed, not
  // which button closed the window.
  EXPECT_TRUE(window->Execute(*Scorecard)) << "the callers send the lists";
  // The deleted reminder is still counted, since it is flagged and not removed.
  EXPECT_EQ(Scorecard->GetScheduledTriggers().GetItems().Count(), 1);
}

TEST_F(ScorecardTriggerWindows, NothingChangedReportsNothing) {
  auto window = CreateForm<TFormQVScorecardTriggerManagement>();
  Prompt.ExpectModal("TFormQVScorecardTriggerManagement", [&](IModalForm&) -> TModalResult {
    Prompt.ExpectModal("TFormQVScorecardNotificationProperties", [](IModalForm&) { return mrCancel; });
    // The notifications page is opened first, then its own create action is triggered and
    // cancelled. No element is added, so Execute reports false.
    window->PageControl->setCurrentIndex(1);
    window->FrameQVScorecardTriggerNotifications->ActionCreate->trigger();
    EXPECT_EQ(Scorecard->GetChangeTriggers().GetItems().Count(), 0);
    return mrCancel;
  });
  EXPECT_FALSE(window->Execute(*Scorecard));
}

TEST_F(ScorecardTriggerWindows, TheSessionsWindowOffersRemindersUnlessOpenedFromTheEditor) {
  // Each pass builds a new window and loads it without running it modally, so no prompt is queued.
  // The third argument of Load alone decides between the two results.
  for (const bool fromEditor : {false, true}) {
    auto window = CreateForm<TFormQVScorecardSessions>();
    window->Load(Scorecard.get(), nullptr, fromEditor);
    EXPECT_EQ(window->ActionManageTriggers->isEnabled(), !fromEditor);
  }
}

}  // namespace
