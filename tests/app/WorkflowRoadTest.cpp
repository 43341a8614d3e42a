// The workflow road as the sample buyer walks it in the composed program over the stand-in's own
// sample data: the paper tender under Current Projects, "Project Management..." from the main
// window, a note written on an attendee's status in "Project Note", and a second session that
// finds the note where it was left; an execution waiting for approval approved from a page's
// link and seen again in the next session, and "Project Triggers..." showing the triggers alone;
// an attendee's user edited from the tree and seen so in the next session; a trigger added there in "Trigger Properties" and deleted again, and the buyer's own answer to
// an activity from the project page's "Respond...", each seen in the next session; last, a new
// activity made in "Project Activity", whose date page sends the buyer to "Adjust Activity Times"
// to resolve the sample's overlapping award, found with the award moved in the next session.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/admin/ui/UnitFormUserProperties.h"
#include "client/core/UnitQuarnelConnections.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitQuarnelNodeDisplay.h"
#include "client/workflow/UnitWorkflowAdministration.h"
#include "platform/browser/IWebBrowser.h"
#include "client/workflow/UnitWorkflowDocument.h"
#include "client/workflow/ui/UnitFormWorkflowAdministrator.h"
#include "client/workflow/ui/UnitFormWorkflowAttendeeStatusResponse.h"
#include "client/workflow/ui/UnitFormWorkflowNote.h"
#include "client/workflow/ui/UnitFormWorkflowScheduleTriggerTime.h"
#include "client/workflow/ui/UnitFormWorkflowTriggerProperties.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestFolders.h"
#include "tests/app/RoadTestSupport.h"
#include "tests/client/shell/NavigationTestSupport.h"
#include "tools/localservice/LocalService.h"

namespace {

class WorkflowRoad : public road_test::TSuiteServiceRoad {
protected:
  void OpenPaperTender() { OpenCurrentProject("102"); }
  // "Project Management..." on the paper tender, the script run in the window.
  void ManagePaperTender(const std::function<void(TFormWorkflowAdministrator&)>& script) {
    ASSERT_NO_FATAL_FAILURE(OpenPaperTender());
    Prompt.ExpectModal("TFormWorkflowAdministrator", [&](IModalForm& modal) -> TModalResult {
      script(dynamic_cast<TFormWorkflowAdministrator&>(modal));
      return mrCancel;
    });
    Command("ActionWorkflowManagement").Execute();
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  }

};

TEST_F(WorkflowRoad, ANoteOnAnAttendeesStatusIsThereInTheNextSession) {
  ASSERT_NO_FATAL_FAILURE(OpenPaperTender());
  TAction& command = Command("ActionWorkflowManagement");
  EXPECT_EQ(command.Caption(), "Project Management...");
  ASSERT_TRUE(command.Enabled()) << "the buyer manages the project's workflow";

  std::string noteId;
  Prompt.ExpectModal("TFormWorkflowAdministrator", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormWorkflowAdministrator&>(modal);
    EXPECT_EQ(form.windowTitle().toStdString(), "Project Management -- Project #P-102: Paper tender");
    EXPECT_EQ(WorkflowActivities(form.Workflow()).size(), 5u);
    EXPECT_TRUE(form.SelectNode(wnkActivityStatus, "eventattendeeid", "503"));
    Prompt.ExpectModal("TFormWorkflowNote", [&](IModalForm& dialog) -> TModalResult {
      auto& note = dynamic_cast<TFormWorkflowNote&>(dialog);
      note.RadioButtonAttendee->click();
      note.MemoNotes->setPlainText("Certificates checked.\nAll valid until 2028.");
      note.ButtonFinish->Click();
      return mrNone;
    });
    form.ActionAddWorkflowNoteExecute();
    EXPECT_EQ(form.SelectedKind(), wnkAttendeeNote);
    noteId = form.SelectedElement().GetAttribute("workflowactivitynoteid");
    form.grab().save(QString::fromStdString(TestOutputPath("road-workflow-window.png")));
    return mrCancel;
  });
  command.Execute();
  EXPECT_FALSE(noteId.empty());
  Close();

  ASSERT_NO_FATAL_FAILURE(OpenPaperTender());
  Prompt.ExpectModal("TFormWorkflowAdministrator", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormWorkflowAdministrator&>(modal);
    EXPECT_TRUE(form.SelectNode(wnkAttendeeNote, "workflowactivitynoteid", noteId)) << "the note is kept";
    EXPECT_EQ(BrTextToText(form.SelectedElement().GetAttribute("notes")),
              "Certificates checked.\r\nAll valid until 2028.");
    EXPECT_EQ(form.SelectedElement().GetAttribute("eventattendeeid"), "503");
    return mrCancel;
  });
  Command("ActionWorkflowManagement").Execute();
}

TEST_F(WorkflowRoad, AnApprovedExecutionIsThereInTheNextSessionAndTriggersOpenAlone) {
  ASSERT_NO_FATAL_FAILURE(OpenPaperTender());
  Prompt.ExpectModal("TFormWorkflowAdministrator", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormWorkflowAdministrator&>(modal);
    EXPECT_EQ(form.Mode(), WorkflowModeFull);
    EXPECT_TRUE(FindPendingItem(form.Workflow(), "95"));
    Prompt.ExpectMessageDlg("Are you sure you want to execute this trigger now?", mrOk);
    form.ExecuteLinkAction("ActionExecuteTriggerPendingItem", "workflowtriggerpendingqueueid=95");
    EXPECT_FALSE(FindPendingItem(form.Workflow(), "95")) << "the answer removed it";
    return mrCancel;
  });
  Command("ActionWorkflowManagement").Execute();
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  Close();

  ASSERT_NO_FATAL_FAILURE(OpenPaperTender());
  Prompt.ExpectModal("TFormWorkflowAdministrator", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormWorkflowAdministrator&>(modal);
    EXPECT_FALSE(FindPendingItem(form.Workflow(), "95"));
    EXPECT_TRUE(FindPendingItem(form.Workflow(), "9801")) << "the other one still waits";
    EXPECT_EQ(GetNodeText(form.Workflow(), "qn:workflowactivity[@workflowactivityid='2']/qn:attendeestatuses/"
                                           "qn:attendeestatus[@eventattendeeid='504']/@workflowactivitystatusid"),
              "21")
        << "the approved survey trigger set Reams Ltd's status";
    return mrCancel;
  });
  Command("ActionWorkflowManagement").Execute();
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  Close();

  // The steel tender, which the buyer attends with the project's edit rights.
  ASSERT_NO_FATAL_FAILURE(OpenCurrentProject("101"));
  TAction& triggers = Command("ActionEventTriggers");
  EXPECT_EQ(triggers.Caption(), "Project Triggers...");
  ASSERT_TRUE(triggers.Enabled()) << "the buyer manages the project's triggers";
  Prompt.ExpectModal("TFormWorkflowAdministrator", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormWorkflowAdministrator&>(modal);
    EXPECT_EQ(form.Mode(), WorkflowModeTriggers);
    EXPECT_EQ(form.windowTitle().toStdString().rfind("Triggers -- Project #P-101: ", 0), 0u) << form.windowTitle().toStdString();
    EXPECT_EQ(form.TreeViewWorkflow->topLevelItemCount(), 1);
    EXPECT_EQ(form.SelectedKind(), wnkTriggers);
    EXPECT_FALSE(form.ActionNewActivity->isVisible());
    return mrCancel;
  });
  triggers.Execute();
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
}

TEST_F(WorkflowRoad, AnAttendeesUserIsEditedFromTheTree) {
  ASSERT_NO_FATAL_FAILURE(OpenPaperTender());
  Service->ClearRequests();
  Prompt.ExpectModal("TFormWorkflowAdministrator", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormWorkflowAdministrator&>(modal);
    EXPECT_TRUE(form.SelectNode(wnkAttendee, "eventattendeeid", "504"));
    EXPECT_TRUE(form.ActionEditUserProperties->isEnabled());
    // The sample user has no user name yet: the buyer gives one.
    Prompt.ExpectModal("TFormUserProperties", [&](IModalForm&) -> TModalResult {
      TFormUserProperties* user = nullptr;
      for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<TFormUserProperties*>(widget)) user = found;
      EXPECT_NE(user, nullptr);
      if (!user) return mrCancel;
      EXPECT_EQ(user->EditFirstName->text().toStdString(), "Rob");
      user->EditPhoneNumber->setText("+44 20 7946 0504");
      user->EditUserName->setText("rreams");
      user->EditPassword->setText("Reams-2026!");
      while (user->ModalResult() == mrNone && user->ActionNext->Enabled()) {
        const QWidget* page = user->PageControl->ActivePage();
        user->ActionNext->Execute();
        if (user->PageControl->ActivePage() == page && user->ModalResult() == mrNone) break;
      }
      return mrNone;
    });
    form.ActionEditUserProperties->trigger();
    // The window is loaded again with the attendee of that user selected.
    EXPECT_EQ(form.SelectedKind(), wnkAttendee);
    EXPECT_EQ(form.SelectedElement().GetAttribute("userid"), "506");
    return mrCancel;
  });
  Command("ActionWorkflowManagement").Execute();
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  bool saved = false;
  for (const TLocalServiceRequest& request : Service->Requests())
    saved = saved || request.RequestXml.find("+44 20 7946 0504") != std::string::npos;
  EXPECT_TRUE(saved) << "the user went to the service with the new phone";
  Close();

  // The next session's project shows the attendee as the user now is.
  ManagePaperTender([&](TFormWorkflowAdministrator& form) {
    ASSERT_TRUE(form.SelectNode(wnkAttendee, "eventattendeeid", "504"));
    EXPECT_EQ(form.SelectedElement().GetAttribute("phone"), "+44 20 7946 0504");
    EXPECT_EQ(form.SelectedElement().GetAttribute("firstname"), "Rob");
  });
}
// "Project Triggers..." on the steel tender: a scheduled e-mail trigger added in the wizard is
// there in the next session and deleted again.
TEST_F(WorkflowRoad, ATriggerAddedInTheWizardIsThereInTheNextSession) {
  ASSERT_NO_FATAL_FAILURE(OpenCurrentProject("101"));
  std::string triggerId;
  Prompt.ExpectModal("TFormWorkflowAdministrator", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormWorkflowAdministrator&>(modal);
    EXPECT_EQ(form.TreeViewWorkflow->topLevelItem(0)->childCount(), 1) << "the sample's reminder";
    EXPECT_TRUE(form.ActionAddTrigger->isEnabled());
    Prompt.ExpectModal("TFormWorkflowTriggerProperties", [&](IModalForm& dialog) -> TModalResult {
      auto& wizard = dynamic_cast<TFormWorkflowTriggerProperties&>(dialog);
      wizard.ComboBoxTriggerType->setCurrentIndex(wizard.ComboBoxTriggerType->findText("Scheduled from Activity Start"));
      wizard.ComboBoxObject->setCurrentIndex(wizard.ComboBoxObject->findText("Drawing review"));
      wizard.ButtonNext->Click();
      // The e-mail's document is the sample reminder's text: here the status change instead.
      wizard.RadioButtonChangeStatus->click();
      wizard.ComboBoxNewStatus->setCurrentIndex(wizard.ComboBoxNewStatus->findText("Questions raised"));
      wizard.ButtonNext->Click();
      if (QTreeWidgetItem* owner = wizard.ListViewAttendeeGroups->topLevelItem(1)) owner->setCheckState(0, Qt::Checked);
      wizard.ButtonNext->Click();
      Prompt.ExpectModal("TFormWorkflowScheduleTriggerTime", [&](IModalForm& timeDialog) -> TModalResult {
        auto& time = dynamic_cast<TFormWorkflowScheduleTriggerTime&>(timeDialog);
        time.EditTimeSpan->setValue(60);
        time.ComboBoxIsAfter->setCurrentIndex(1);
        time.ButtonOK->click();
        return mrNone;
      });
      wizard.ButtonAddTime->Click();
      wizard.grab().save(QString::fromStdString(TestOutputPath("road-trigger-wizard.png")));
      wizard.ButtonNext->Click();
      return mrNone;
    });
    form.ActionAddTrigger->trigger();
    EXPECT_EQ(form.SelectedKind(), wnkTrigger);
    triggerId = form.SelectedElement().GetAttribute("workflowtriggerid");
    return mrCancel;
  });
  Command("ActionEventTriggers").Execute();
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  ASSERT_FALSE(triggerId.empty());
  Close();

  ASSERT_NO_FATAL_FAILURE(OpenCurrentProject("101"));
  Prompt.ExpectModal("TFormWorkflowAdministrator", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormWorkflowAdministrator&>(modal);
    EXPECT_TRUE(form.SelectNode(wnkTrigger, "workflowtriggerid", triggerId)) << "kept by the service";
    EXPECT_EQ(form.SelectedElement().GetAttribute("attendeegroupsstring"), "|isowner=1|");
    EXPECT_EQ(GetNodeText(form.SelectedElement(), "qn:triggertimes/qn:triggertime/@timespan"), "60");
    Prompt.ExpectMessageDlg("Are you sure you want to delete the selected trigger?", mrOk);
    form.ActionDeleteTrigger->trigger();
    EXPECT_FALSE(FindTrigger(form.Workflow(), triggerId));
    return mrCancel;
  });
  Command("ActionEventTriggers").Execute();
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
}

// The project page offers the buyer's answer to the activities open to attendees; the answer is on
// the page and in the next session.
TEST_F(WorkflowRoad, AnAttendeesAnswerFromTheProjectPageIsThereInTheNextSession) {
  TNavigationNode& project = OpenCurrentProject("101");
  IWebBrowser& page = Window->CentralBrowser();
  ASSERT_TRUE(page.WaitForDocument(20000));
  ASSERT_NE(page.GetDocumentHTML().find("qnAction('ActionEditActivityResponse', '201')"), std::string::npos)
      << page.GetDocumentHTML();
  Prompt.ExpectModal("TFormWorkflowAttendeeStatusResponse", [&](IModalForm& modal) -> TModalResult {
    auto& dialog = dynamic_cast<TFormWorkflowAttendeeStatusResponse&>(modal);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Activity Status");
    EXPECT_EQ(dialog.LabelActivityName->text().toStdString(), "Drawing review");
    EXPECT_EQ(dialog.ComboBoxStatus->currentText().toStdString(), "(no status)") << "no default status";
    dialog.ComboBoxStatus->setCurrentIndex(dialog.ComboBoxStatus->findText("Questions raised"));
    dialog.MemoComment->setPlainText("Which steel grade applies to lot 2?");
    dialog.grab().save(QString::fromStdString(TestOutputPath("road-activity-status.png")));
    dialog.ButtonFinish->Click();
    return mrNone;
  });
  Window->NodeDisplay().ExecutePageAction("ActionEditActivityResponse", "201");
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  const std::string path = "qn:eventworkflow/qn:workflowactivity[@workflowactivityid='201']/qn:attendeestatuses/"
                           "qn:attendeestatus[@eventattendeeid='500']";
  EXPECT_EQ(GetNodeText(project.Element(), path + "/@workflowactivitystatusid"), "212");
  Close();

  TNavigationNode& again = OpenCurrentProject("101");
  EXPECT_EQ(GetNodeText(again.Element(), path + "/@notes"), "Which steel grade applies to lot 2?");
  EXPECT_FALSE(GetNodeText(again.Element(), path + "/@statusdatetime").empty()) << "timed by the service";
}

}  // namespace
