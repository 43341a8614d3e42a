// The trigger wizard, the trigger-time dialog and the attendee status dialog driven from the
// workflow window over the stand-in's sample project 102 on HTTPS, as a user clicks through them:
// a trigger created, edited and deleted, a scheduled time changed from the page, an attendee's
// status set from its link; each seen again by a second window on a new login, and a refused
// change leaving the window's copy as it was. With WORKFLOW_SCREENSHOT_DIR set the dialogs are
// also saved there as pictures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/workflow/UnitWorkflowDocument.h"
#include "client/workflow/ui/UnitFormWorkflowAdministrator.h"
#include "client/workflow/ui/UnitFormWorkflowAttendeeStatus.h"
#include "client/workflow/ui/UnitFormWorkflowScheduleTriggerTime.h"
#include "client/workflow/ui/UnitFormWorkflowTriggerProperties.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/http/HttpClient.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitPickers.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestPaths.h"
#include "tests/client/workflow/ui/WorkflowWindowSupport.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tools/localservice/TestCertificate.h"

namespace {

using workflow_test::SaveScreenshot;

// The fixture moves the session to a service on HTTPS and opens windows with every right granted;
// the tests then queue handlers on Prompt, trigger an action or a page link, and work the dialog
// from inside the handler. Rows and choices are found by the text the user sees. A scheduled time
// is stored as a signed number of days from its reference point, so the dialogs' number, unit and
// before or after are compared with values such as -2 or -0.25. Results are read from the window's
// copy and, for changes that were saved, from a second login as well.
int IndexOf(QComboBox* box, const char* text) { return box->findText(QString::fromUtf8(text)); }

// Looks in the first column for the exact text. Without a match the result is null, and with
// several the first one is taken.
QTreeWidgetItem* ItemOf(QTreeWidget* list, const char* text) {
  const QList<QTreeWidgetItem*> found = list->findItems(QString::fromUtf8(text), Qt::MatchExactly, 0);
  return found.isEmpty() ? nullptr : found.front();
}

// The signed-in buyer on the stand-in over HTTPS, every project right granted.
class WorkflowTriggerWindows : public workflow_test::TWorkflowWindowTest {
protected:
  // The order matters. The base creates the world and its connection, the certificate must be
  // known before the first HTTPS request, and the new service must be running before its host can
  // be written into the connection. LoadConnection comes last, so that the session takes up the
  // changed address and encryption.
  void SetUp() override {
    TWorkflowWindowTest::SetUp();
    SetHttpCAFile(SharedTestCertificate().CertFile);
    World.Service = StartTestService(true);
    World.Connection.SetAttribute("server", World.Service->Host());
    World.Connection.SetAttribute("encryption", "SSL");
    GQuarnelServer->LoadConnection(World.Connection);
  }

  // The function passed on answers true whatever right is asked for, so a disabled action in these
  // tests comes from the state of the window and not from missing rights.
  std::unique_ptr<TFormWorkflowAdministrator> OpenWindow(TQuarnelServer& session, int mode = WorkflowModeFull) {
    return workflow_test::OpenSampleWindow(session, mode, [](int, int, int, bool) { return true; });
  }
};

TEST_F(WorkflowTriggerWindows, ATriggerIsCreatedEditedAndDeletedThroughTheWindow) {
  auto form = OpenWindow(*GQuarnelServer);
  // The node for the triggers as a whole has no key of its own, so the kind alone selects it.
  ASSERT_TRUE(form->SelectNode(wnkTriggers, "", ""));
  ASSERT_TRUE(form->ActionAddTrigger->isEnabled());
  EXPECT_TRUE(form->ActionAddTrigger->toolTip().isEmpty() ||
              form->ActionAddTrigger->toolTip().toStdString().find("not available") == std::string::npos);

  // A reminder two days before the preliminary bids close, changing the bidders' status.
  Prompt.ExpectModal("TFormWorkflowTriggerProperties", [&](IModalForm& modal) -> TModalResult {
    auto& wizard = dynamic_cast<TFormWorkflowTriggerProperties&>(modal);
    wizard.resize(700, 560);
    EXPECT_EQ(wizard.windowTitle().toStdString(), "Trigger Properties");
    EXPECT_EQ(wizard.LabelTitle->text().toStdString(), "Trigger Properties");
    EXPECT_FALSE(wizard.ButtonBack->isEnabled());
    EXPECT_FALSE(wizard.ButtonNext->isEnabled()) << "no type chosen";
    // If the text were missing, IndexOf would give -1 and the box would be left without a choice,
    // which the checks below would then show.
    wizard.ComboBoxTriggerType->setCurrentIndex(IndexOf(wizard.ComboBoxTriggerType, "Scheduled from Activity End"));
    EXPECT_FALSE(wizard.PanelExecutionMode->isVisibleTo(&wizard)) << "scheduled";
    EXPECT_TRUE(wizard.ComboBoxObject->isEnabled());
    wizard.ComboBoxObject->setCurrentIndex(IndexOf(wizard.ComboBoxObject, "Preliminary bids"));
    wizard.EditDescription->setText("Two days before the bids close");
    // A signal is an ordinary member function and can be called like this. It is needed because
    // setText does not report an edit by the user.
    wizard.EditDescription->textEdited(wizard.EditDescription->text());
    SaveScreenshot(wizard, "trigger-wizard-properties.png");
    wizard.ButtonNext->Click();
    EXPECT_EQ(wizard.PageIndex(), twpExecution);
    EXPECT_TRUE(wizard.RadioButtonChangeStatus->isEnabled()) << "the chosen activity is current";
    wizard.RadioButtonChangeStatus->click();
    // Expected back below as newworkflowactivitystatusid 52.
    wizard.ComboBoxNewStatus->setCurrentIndex(IndexOf(wizard.ComboBoxNewStatus, "No bid"));
    SaveScreenshot(wizard, "trigger-wizard-execution.png");
    wizard.ButtonNext->Click();
    EXPECT_EQ(wizard.PageIndex(), twpAttendees);
    EXPECT_EQ(wizard.ButtonNext->Caption(), "Next >") << "a scheduled type has a time page";
    QTreeWidgetItem* bidders = ItemOf(wizard.ListViewAttendeeGroups, "Project Bidder");
    EXPECT_FALSE(wizard.ListViewAttendeeGroups->topLevelItem(0)->flags() & Qt::ItemIsUserCheckable) << "performer greyed";
    if (bidders) bidders->setCheckState(0, Qt::Checked);
    // The attendee was not ticked herself: her tick follows from the Project Bidder group, and
    // only the group is looked for in the saved trigger, as |7|.
    EXPECT_EQ(ItemOf(wizard.ListViewAttendees, "Paper, Paula")->checkState(0), Qt::Checked) << "covered by the group";
    SaveScreenshot(wizard, "trigger-wizard-attendees.png");
    wizard.ButtonNext->Click();
    EXPECT_EQ(wizard.PageIndex(), twpTime);
    EXPECT_EQ(wizard.ButtonNext->Caption(), "Finish");
    EXPECT_FALSE(wizard.ButtonNext->isEnabled()) << "no time yet";
    // Queued while the wizard's own handler is running; the time dialog opens on top of the wizard
    // at the click on ButtonAddTime.
    Prompt.ExpectModal("TFormWorkflowScheduleTriggerTime", [&](IModalForm& timeModal) -> TModalResult {
      auto& time = dynamic_cast<TFormWorkflowScheduleTriggerTime&>(timeModal);
      EXPECT_EQ(time.windowTitle().toStdString(), "Schedule the Trigger Time");
      EXPECT_TRUE(time.RadioButtonExecuteImmediately->isChecked());
      EXPECT_FALSE(time.CheckBoxExecuted->isEnabled());
      time.EditTimeSpan->setValue(2);
      // The first entry means before, which turns the 2 into a negative span: the row reads 2
      // day(s) before and the service stores -2.
      time.ComboBoxIsAfter->setCurrentIndex(0);
      SaveScreenshot(time, "trigger-time-dialog.png");
      time.ButtonOK->click();
      return mrNone;
    });
    wizard.ButtonAddTime->Click();
    EXPECT_EQ(wizard.ListViewTriggerTimes->topLevelItemCount(), 1);
    if (wizard.ListViewTriggerTimes->topLevelItemCount() != 1) return mrCancel;
    EXPECT_EQ(wizard.ListViewTriggerTimes->topLevelItem(0)->text(0).toStdString(), "2 day(s) before");
    // The bids end on 8 January 2027 at 17:00, and two days earlier is 6 January at 17:00. The
    // expected text is made with the program's own formatting, so the check does not depend on how
    // dates are written.
    EXPECT_EQ(wizard.ListViewTriggerTimes->topLevelItem(0)->text(3).toStdString(),
              DateTimeToStr(ISOToDateTime("2027-01-06T17:00:00")));
    SaveScreenshot(wizard, "trigger-wizard-time.png");
    wizard.ButtonNext->Click();
    return mrNone;
  });
  form->ActionAddTrigger->trigger();
  ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();
  ASSERT_EQ(form->SelectedKind(), wnkTrigger);
  const TXMLNode created = form->SelectedElement();
  const std::string id = created.GetAttribute("workflowtriggerid");
  // StrToIntDef gives 0 for a key that is not a number, so this one check covers both a missing
  // key and one outside the range the service hands out.
  EXPECT_GT(StrToIntDef(id, 0), 1000) << "the service's key";
  EXPECT_EQ(created.GetAttribute("attendeegroupsstring"), "|7|");
  EXPECT_EQ(created.GetAttribute("newworkflowactivitystatusid"), "52");
  EXPECT_EQ(GetNodeText(created, "qn:triggertimes/qn:triggertime/@timespan"), "-2");
  EXPECT_EQ(form->TreeViewWorkflow->currentItem()->text(0).toStdString(), "Two days before the bids close");

  // Edited from the tree: the description only.
  Prompt.ExpectModal("TFormWorkflowTriggerProperties", [&](IModalForm& modal) -> TModalResult {
    auto& wizard = dynamic_cast<TFormWorkflowTriggerProperties&>(modal);
    EXPECT_EQ(wizard.ComboBoxTriggerType->currentText().toStdString(), "Scheduled from Activity End");
    EXPECT_FALSE(wizard.ComboBoxObject->isEnabled()) << "the trigger's activity is fixed";
    wizard.EditDescription->setText("Reminder before the bids close");
    wizard.EditDescription->textEdited(wizard.EditDescription->text());
    // The wizard has four pages, so at most four clicks are needed. The loop ends as soon as
    // Finish has set a result, and does not click again on a wizard that is done.
    for (int page = 0; page < 4 && wizard.ModalResult() == mrNone; ++page) wizard.ButtonNext->Click();
    return mrNone;
  });
  form->ActionEditPropertiesExecute();
  ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();
  EXPECT_EQ(FindTrigger(form->Workflow(), id).GetAttribute("description"), "Reminder before the bids close");

  // A second login sees it, with its scheduled time on the page.
  {
    // The block ends this session and its window before the trigger is deleted, so the last check
    // is made by a login that never saw the trigger.
    auto session = SecondSession();
    auto second = OpenWindow(*session);
    ASSERT_TRUE(second->SelectNode(wnkTrigger, "workflowtriggerid", id));
    EXPECT_NE(PageText(*second).find("Reminder before the bids close"), std::string::npos);
    EXPECT_EQ(GetNodeText(second->SelectedElement(), "qn:triggertimes/qn:triggertime/@timespan"), "-2");
  }

  // Deleted; a third login no longer has it.
  ASSERT_TRUE(form->SelectNode(wnkTrigger, "workflowtriggerid", id));
  Prompt.ExpectMessageDlg("Are you sure you want to delete the selected trigger?", mrOk);
  form->ActionDeleteTrigger->trigger();
  EXPECT_FALSE(FindTrigger(form->Workflow(), id));
  auto session = SecondSession();
  auto third = OpenWindow(*session);
  EXPECT_FALSE(FindTrigger(third->Workflow(), id));
  // The two that came with the sample are left, so the deletion took nothing else.
  EXPECT_EQ(WorkflowTriggers(third->Workflow()).size(), 2u);
}

// Cancel asks once the wizard holds changes; a refused save leaves the window's copy as it was.
TEST_F(WorkflowTriggerWindows, CancelAsksAndARefusedSaveChangesNothing) {
  auto form = OpenWindow(*GQuarnelServer, WorkflowModeTriggers);
  ASSERT_TRUE(form->SelectNode(wnkTrigger, "workflowtriggerid", "82"));
  EXPECT_TRUE(form->ActionEditTriggerProperties->isEnabled());
  // Taken as text, so that it cannot change along with the selected element.
  const std::string before = form->SelectedElement().Xml();
  Prompt.ExpectModal("TFormWorkflowTriggerProperties", [&](IModalForm& modal) -> TModalResult {
    auto& wizard = dynamic_cast<TFormWorkflowTriggerProperties&>(modal);
    wizard.EditDescription->setText("Changed");
    wizard.EditDescription->textEdited(wizard.EditDescription->text());
    wizard.ButtonCancel->Click();
    return mrNone;
  });
  // Queued after the dialog because the question comes up while the wizard is being cancelled;
  // mrYes confirms that the change is to be dropped.
  Prompt.ExpectMessageDlg("By not clicking Finish, you will cancel any changes you have made.", mrYes);
  form->ActionEditTriggerProperties->trigger();
  EXPECT_EQ(form->SelectedElement().Xml(), before);

  Prompt.ExpectModal("TFormWorkflowTriggerProperties", [&](IModalForm& modal) -> TModalResult {
    auto& wizard = dynamic_cast<TFormWorkflowTriggerProperties&>(modal);
    EXPECT_EQ(wizard.EditEmailDocument_->text().toStdString(), "Preliminary bids close soon");
    wizard.EditDescription->setText("Refused");
    wizard.EditDescription->textEdited(wizard.EditDescription->text());
    for (int page = 0; page < 4 && wizard.ModalResult() == mrNone; ++page) wizard.ButtonNext->Click();
    // Pushed after the last click and still in time: Finish only sets the wizard's result here,
    // and the save goes out once this handler has returned. The fault then meets that save and no
    // earlier request.
    World.Service->PushFault(TLocalServiceFault::lsfStatus500);
    return mrNone;
  });
  // The text is left empty because the wording of the failure is not what this test checks.
  Prompt.ExpectMessageDlg("", mrOk);
  form->ActionEditTriggerProperties->trigger();
  EXPECT_EQ(FindTrigger(form->Workflow(), "82").GetAttribute("description"), "Reminder before the preliminary bids close");
}

// A scheduled time changed from the page's link goes to the service with its trigger.
TEST_F(WorkflowTriggerWindows, AScheduledTimeIsChangedFromThePage) {
  // The link names the time by its key, 87, and the dialog opens on that time alone, without the
  // wizard. The change is checked in this window and on a second login, and then a key that does
  // not exist is tried.
  auto form = OpenWindow(*GQuarnelServer);
  ASSERT_TRUE(form->SelectNode(wnkTrigger, "workflowtriggerid", "82"));
  EXPECT_NE(PageText(*form).find("Edit..."), std::string::npos);
  Prompt.ExpectModal("TFormWorkflowScheduleTriggerTime", [&](IModalForm& modal) -> TModalResult {
    auto& time = dynamic_cast<TFormWorkflowScheduleTriggerTime&>(modal);
    EXPECT_DOUBLE_EQ(time.EditTimeSpan->value(), 3);
    EXPECT_EQ(time.ComboBoxTimeType->currentText().toStdString(), "hour(s)");
    EXPECT_EQ(time.ComboBoxIsAfter->currentText().toStdString(), "before");
    EXPECT_TRUE(time.RadioButtonRequireApproval->isChecked());
    // Six hours before the reference point is 6 / 24 of a day with a minus sign, hence the -0.25
    // expected below. The unit and the direction stay as the dialog loaded them.
    time.EditTimeSpan->setValue(6);
    time.ButtonOK->click();
    return mrNone;
  });
  form->ExecuteLinkAction("ActionEditTriggerTimeWebBrowser", "workflowtriggertimeid=87");
  EXPECT_EQ(GetNodeText(form->Workflow(), ".//qn:triggertime[@workflowtriggertimeid='87']/@timespan"), "-0.25");
  auto session = SecondSession();
  auto second = OpenWindow(*session);
  EXPECT_EQ(GetNodeText(second->Workflow(), ".//qn:triggertime[@workflowtriggertimeid='87']/@timespan"), "-0.25");
  // No dialog is queued for the unknown key: the message has to come instead of one.
  Prompt.ExpectMessageDlg("This trigger time does not exist.", mrOk);
  form->ExecuteLinkAction("ActionEditTriggerTimeWebBrowser", "workflowtriggertimeid=404");
}

// The changed time is sent before its dialog closes: with the service gone the failure is told
// while the dialog is still open with the typed span, and the window's copy keeps the stored time.
TEST_F(WorkflowTriggerWindows, AFailedTimeSaveKeepsTheDialogOpenWithTheTypedSpan) {
  auto form = OpenWindow(*GQuarnelServer);
  ASSERT_TRUE(form->SelectNode(wnkTrigger, "workflowtriggerid", "82"));
  const std::string before = GetNodeText(form->Workflow(), ".//qn:triggertime[@workflowtriggertimeid='87']/@timespan");
  Prompt.ExpectModal("TFormWorkflowScheduleTriggerTime", [&](IModalForm& modal) -> TModalResult {
    auto& time = dynamic_cast<TFormWorkflowScheduleTriggerTime&>(modal);
    time.EditTimeSpan->setValue(6);
    // Stopped only after the dialog has opened, so that loading the time succeeds and the failure
    // falls on the save that the click on OK starts.
    World.Service->Stop();
    time.ButtonOK->click();
    return mrNone;
  });
  // Starts at 0, which differs from the typed 6: if no time dialog is open when the message
  // appears, the value stays 0 and the comparison below fails.
  double spanWithTheMessage = 0;
  Prompt.OnPrompt = [&](const TPromptCall& call) {
    if (call.Kind != TPromptKind::pkMessageDlg) return;
    // The form is recognised by its class and by still being modal, so a dialog that has already
    // ended does not count as open.
    for (TForm* open : TForm::Forms())
      if (auto* time = dynamic_cast<TFormWorkflowScheduleTriggerTime*>(open); time && time->IsModal())
        spanWithTheMessage = time->EditTimeSpan->value();
  };
  Prompt.ExpectMessageDlg("", mrOk);  // the failed connection
  form->ExecuteLinkAction("ActionEditTriggerTimeWebBrowser", "workflowtriggertimeid=87");
  ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();
  // The function refers to a local variable and must not be called after this test has ended.
  Prompt.OnPrompt = nullptr;
  EXPECT_DOUBLE_EQ(spanWithTheMessage, 6) << "the dialog had closed before its save failed";
  EXPECT_EQ(GetNodeText(form->Workflow(), ".//qn:triggertime[@workflowtriggertimeid='87']/@timespan"), before);
}

// "Set status..." on the activity's page: the attendee's status, time and notes are sent and a
// second login sees them.
TEST_F(WorkflowTriggerWindows, AnAttendeesStatusIsSetFromThePage) {
  auto form = OpenWindow(*GQuarnelServer);
  ASSERT_TRUE(form->SelectNode(wnkActivity, "workflowactivityid", "3"));
  EXPECT_NE(PageText(*form).find("Set status..."), std::string::npos);
  Prompt.ExpectModal("TFormWorkflowAttendeeStatus", [&](IModalForm& modal) -> TModalResult {
    auto& dialog = dynamic_cast<TFormWorkflowAttendeeStatus&>(modal);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Attendee Status");
    EXPECT_EQ(dialog.LabelActivityName->text().toStdString(), "Clarification forum");
    EXPECT_EQ(dialog.LabelAttendeeName->text().toStdString(), "Reams Ltd (Rob Reams)");
    EXPECT_EQ(dialog.ComboBoxStatus->currentText().toStdString(), "Open questions") << "the default";
    EXPECT_FALSE(dialog.ButtonFinish->isEnabled());
    dialog.ComboBoxStatus->setCurrentIndex(IndexOf(dialog.ComboBoxStatus, "Questions answered"));
    SetPickers(dialog.DatePickerStatus, dialog.TimePickerStatus, ISOToDateTime("2026-12-15T09:30:00"));
    // Setting the pickers from code is followed by their change handler, called by hand, so that
    // the dialog takes the new time as it would take one picked by the user.
    dialog.DatePickerStatus->OnChange(dialog.DatePickerStatus);
    dialog.MemoNotes->setPlainText("Answered by phone.\nConfirmed in writing.");
    SaveScreenshot(dialog, "attendee-status-dialog.png");
    dialog.ButtonFinish->Click();
    return mrNone;
  });
  // The link's data holds two keys joined by an ampersand, as an attendee's status belongs to one
  // activity and one attendee together.
  form->ExecuteLinkAction("ActionEditAttendeeStatus", "workflowactivityid=3&eventattendeeid=504");
  // The same path is used on both windows, so the copy that made the change and the one read
  // afresh are held to the same place in the document.
  const std::string path = "qn:workflowactivity[@workflowactivityid='3']/qn:attendeestatuses/qn:attendeestatus[@eventattendeeid='504']";
  EXPECT_EQ(GetNodeText(form->Workflow(), path + "/@workflowactivitystatusid"), "41");
  // An attendee who has not answered yet stands in the document as a nonattendeestatus element. It
  // must be replaced and not joined by the real status, or the attendee would be listed twice.
  EXPECT_FALSE(form->Workflow().SelectSingleNode(
      "qn:workflowactivity[@workflowactivityid='3']/qn:attendeestatuses/qn:nonattendeestatus[@eventattendeeid='504']"))
      << "the placeholder took the answer";
  auto session = SecondSession();
  auto second = OpenWindow(*session);
  EXPECT_EQ(GetNodeText(second->Workflow(), path + "/@statusdatetime"), "2026-12-15T09:30:00");
  // The line break of the notes is stored as a br tag.
  EXPECT_EQ(GetNodeText(second->Workflow(), path + "/@notes"), "Answered by phone.<br />Confirmed in writing.");

  // From the tree: the status node's Edit Properties, cancelled, sends nothing.
  ASSERT_TRUE(form->SelectNode(wnkActivity, "workflowactivityid", "3"));
  QTreeWidgetItem* status = form->TreeViewWorkflow->currentItem()->child(0)->child(0);
  form->TreeViewWorkflow->setCurrentItem(status);
  EXPECT_TRUE(form->ActionEditProperties->isEnabled());
  // Clears the record of the save made above, so that an empty list at the end speaks for the
  // cancelled dialog alone.
  World.Service->ClearRequests();
  Prompt.ExpectModal("TFormWorkflowAttendeeStatus", [&](IModalForm&) -> TModalResult { return mrCancel; });
  form->ActionEditPropertiesExecute();
  EXPECT_TRUE(World.RequestsOf("update").empty());
}

}  // namespace
