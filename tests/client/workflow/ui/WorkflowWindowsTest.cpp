// The workflow window over the stand-in's sample project 102, driven as a user drives it: a note
// written in "Project Note" and deleted again, a template saved under an existing name and laid
// over the project; each seen again by a second window on a new login. With
// WORKFLOW_SCREENSHOT_DIR set the windows are also saved there as pictures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextBrowser>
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
#include "client/workflow/ui/UnitFormWorkflowNote.h"
#include "client/workflow/ui/UnitFormWorkflowTemplateSelect.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestPaths.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace {

void SaveScreenshot(QWidget& window, const char* name) {
  const char* folder = std::getenv("WORKFLOW_SCREENSHOT_DIR");
  if (folder == nullptr || !*folder) return;
  QApplication::processEvents();
  window.grab().save(QString::fromStdString(std::string(folder) + "/" + name));
}

// The signed-in buyer with every project permission of the sample subdomain's roles.
class WorkflowWindows : public ::testing::Test {
protected:
  void SetUp() override {
    SetLocalTimeZone("UTC");
    std::filesystem::copy_file(test_paths::SourceDir() + "/data/workflow.ini", GDataFolder + WorkflowCatalogueFile,
                               std::filesystem::copy_options::overwrite_existing);
  }
  void TearDown() override {
    SetLocalTimeZone("");
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
    EXPECT_TRUE(Prompt.Unexpected.empty()) << Prompt.Unexpected.front();
  }

  std::unique_ptr<TFormWorkflowAdministrator> OpenWindow(TQuarnelServer& session) {
    auto form = CreateForm<TFormWorkflowAdministrator>(session);
    form->SetClock([] { return ISOToDateTime("2026-12-16T10:00:00"); });
    form->resize(1200, 800);
    form->Initialize(LoadXML(
        "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"102\" eventid=\"P-102\" name=\"Paper tender\"/>"));
    form->show();
    return form;
  }

  // A new login over the same stand-in and store.
  std::unique_ptr<TQuarnelServer> SecondSession() {
    auto server = std::make_unique<TQuarnelServer>("second-session");
    server->SetUI(&World.UI);
    server->LoadConnection(World.Connection);
    return server;
  }

  permission_test::TSignedInWorld World;
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
};

TEST_F(WorkflowWindows, TheWindowShowsTheSampleWorkflow) {
  auto form = OpenWindow(*GQuarnelServer);
  EXPECT_EQ(form->windowTitle().toStdString(), "Project Management -- Project #P-102: Paper tender");
  QTreeWidgetItem* root = form->TreeViewWorkflow->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->childCount(), 2);
  EXPECT_EQ(root->child(0)->childCount(), 5) << "five activities";
  EXPECT_EQ(root->child(1)->childCount(), 2) << "two attendees";
  // The survey's statuses list both bidders; the forum's gets a placeholder for the second.
  ASSERT_TRUE(form->SelectNode(wnkActivity, "workflowactivityid", "3"));
  QTreeWidgetItem* statuses = form->TreeViewWorkflow->currentItem()->child(0);
  ASSERT_EQ(statuses->childCount(), 2);
  EXPECT_EQ(statuses->child(1)->text(0).toStdString(), "Reams Ltd (Rob Reams)");
  EXPECT_TRUE(form->Workflow().SelectSingleNode(
      "qn:workflowactivity[@workflowactivityid='3']/qn:attendeestatuses/qn:nonattendeestatus[@eventattendeeid='504']"));
  EXPECT_NE(form->BrowserView->toPlainText().toStdString().find("Clarification forum"), std::string::npos);
  EXPECT_TRUE(form->CanEdit());
  SaveScreenshot(*form, "workflow-window.png");
}

TEST_F(WorkflowWindows, ANoteWrittenOnAnAttendeesStatusIsSeenInASecondWindow) {
  auto form = OpenWindow(*GQuarnelServer);
  ASSERT_TRUE(form->SelectNode(wnkActivityStatus, "eventattendeeid", "504"));  // the survey's
  EXPECT_TRUE(form->ActionAddWorkflowNote->isEnabled());
  Prompt.ExpectModal("TFormWorkflowNote", [&](IModalForm& modal) {
    auto& note = dynamic_cast<TFormWorkflowNote&>(modal);
    EXPECT_EQ(note.windowTitle().toStdString(), "Project Note");
    EXPECT_TRUE(note.RadioButtonAttendee->isEnabled()) << "both targets are offered";
    EXPECT_FALSE(note.ComboBoxActivities->isEnabled()) << "each box is fixed to the status";
    EXPECT_EQ(note.ComboBoxActivities->currentText().toStdString(), "Supplier survey");
    EXPECT_EQ(note.ComboBoxAttendees->currentText().toStdString(), "Reams Ltd (Rob Reams)");
    EXPECT_FALSE(note.ButtonFinish->isEnabled()) << "nothing changed yet";
    note.RadioButtonAttendee->click();
    note.MemoNotes->setPlainText("Called about the survey.\nWill answer by Friday.");
    EXPECT_TRUE(note.ButtonFinish->isEnabled());
    SaveScreenshot(note, "project-note.png");
    note.ButtonFinish->Click();
    return mrNone;
  });
  form->ActionAddWorkflowNoteExecute();
  EXPECT_EQ(form->SelectedKind(), wnkAttendeeNote) << "the note shows under the attendee";
  const TXMLNode saved = form->SelectedElement();
  EXPECT_EQ(saved.GetAttribute("eventattendeeid"), "504");
  EXPECT_FALSE(saved.HasAttribute("workflowactivityid"));
  EXPECT_NE(World.RequestsOf("update").back().find("Called about the survey.&lt;br /&gt;Will answer by Friday."),
            std::string::npos);

  auto session = SecondSession();
  auto second = OpenWindow(*session);
  ASSERT_TRUE(second->SelectNode(wnkAttendeeNote, "workflowactivitynoteid", saved.GetAttribute("workflowactivitynoteid")));
  EXPECT_NE(second->BrowserView->toPlainText().toStdString().find("Will answer by Friday."), std::string::npos);

  // Deleted in the second window, gone for the first after a refresh.
  Prompt.ExpectMessageDlg("Are you sure you want to delete the specified note?", mrOk);
  second->ActionDeleteWorkflowNoteExecute();
  form->ActionRefreshExecute();
  EXPECT_FALSE(form->SelectNode(wnkAttendeeNote, "workflowactivitynoteid", saved.GetAttribute("workflowactivitynoteid")));
}

TEST_F(WorkflowWindows, ATemplateSavedOverAnExistingNameIsLaidOverTheProject) {
  auto form = OpenWindow(*GQuarnelServer);
  Prompt.ExpectModal("TFormWorkflowTemplateSelect", [&](IModalForm& modal) {
    auto& dialog = dynamic_cast<TFormWorkflowTemplateSelect&>(modal);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Save Workflow Template");
    EXPECT_EQ(dialog.ButtonOK->Caption(), "Save");
    EXPECT_TRUE(dialog.EditTemplateName->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.ButtonOK->isEnabled());
    dialog.EditTemplateName->setText("STANDARD tender");
    dialog.UpdateControls();
    SaveScreenshot(dialog, "template-save.png");
    dialog.ButtonOK->Click();
    return mrNone;
  });
  Prompt.ExpectMessageDlg("The template \"STANDARD tender\" already exists.", mrOk);
  form->ActionSaveTemplateAsExecute();

  Prompt.ExpectModal("TFormWorkflowTemplateSelect", [&](IModalForm& modal) {
    auto& dialog = dynamic_cast<TFormWorkflowTemplateSelect&>(modal);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Workflow Template Select");
    EXPECT_FALSE(dialog.EditTemplateName->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.ListViewTemplates->topLevelItemCount(), 1) << "overwritten, not added";
    EXPECT_EQ(dialog.SelectedRow(), 0) << "the first template is selected";
    dialog.ButtonOK->Click();
    return mrNone;
  });
  form->ActionOpenFromTemplateExecute();
  EXPECT_EQ(WorkflowActivities(form->Workflow()).size(), 5u);

  auto session = SecondSession();
  auto second = OpenWindow(*session);
  const std::vector<TXMLNode> activities = WorkflowActivities(second->Workflow());
  ASSERT_EQ(activities.size(), 5u);
  EXPECT_EQ(activities[0].GetAttribute("starttime"), "2026-12-16T08:00:00") << "the earliest start moved to today";
  EXPECT_TRUE(second->Workflow().SelectNodes(".//qn:attendeestatus").Empty()) << "statuses do not come with a template";
  EXPECT_EQ(second->Workflow().SelectNodes("qn:workflowactivity//qn:workflownote").Count(), 0)
      << "the old activities' notes went with them";
  EXPECT_EQ(second->Workflow().SelectNodes("qn:workflownote").Count(), 1) << "an attendee's note stays with the project";
  // The fixed survey kept the project's survey object.
  EXPECT_EQ(GetNodeText(second->Workflow(), "qn:workflowactivity[@workflowactivitytypeid='4']/@workflowactivityobjectid"), "1");
}

TEST_F(WorkflowWindows, TheTemplateDialogSortsDeletesAndFindsTypedNames) {
  TWorkflowService service(*GQuarnelServer);
  SaveAsTemplate(service, LoadWorkflowXML("<qn:workflowtemplate xmlns:qn=\"quarnel-node-2.2\" name=\"Annual paper\"/>"),
                 service.RequestWorkflow("102"));
  auto dialog = CreateForm<TFormWorkflowTemplateSelect>(service);
  dialog->Load(TWorkflowTemplateMode::Save);
  ASSERT_EQ(dialog->ListViewTemplates->topLevelItemCount(), 2);
  EXPECT_EQ(dialog->ListViewTemplates->topLevelItem(0)->text(0).toStdString(), "Annual paper");
  dialog->SortByColumn(0);
  EXPECT_EQ(dialog->ListViewTemplates->topLevelItem(0)->text(0).toStdString(), "Standard tender") << "reversed";
  // Typing selects the first name it begins, without writing the name back.
  dialog->EditTemplateName->setText("ann");
  emit dialog->EditTemplateName->textEdited("ann");
  EXPECT_EQ(dialog->SelectedRow(), 1);
  EXPECT_EQ(dialog->EditTemplateName->text().toStdString(), "ann");

  Prompt.ExpectMessageDlg("Deleting this template will remove it for all users.", mrCancel)
      .ExpectMessageDlg("Deleting this template will remove it for all users.", mrOk);
  dialog->DeleteExecute();
  EXPECT_EQ(dialog->ListViewTemplates->topLevelItemCount(), 2) << "cancelled";
  dialog->DeleteExecute();
  ASSERT_EQ(dialog->ListViewTemplates->topLevelItemCount(), 1);
  TWorkflowTemplateList stored;
  stored.Load(TWorkflowService(*SecondSession()).TemplateList());
  ASSERT_EQ(stored.Rows().size(), 1u);
  EXPECT_EQ(stored.Rows()[0].Name, "Standard tender");
}

}  // namespace
