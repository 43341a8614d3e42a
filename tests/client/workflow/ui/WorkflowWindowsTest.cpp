// The workflow window over the stand-in's sample project 102, driven as a user drives it: a note
// written in "Project Note" and deleted again, a template saved under an existing name and laid
// over the project; each seen again by a second window on a new login. With
// WORKFLOW_SCREENSHOT_DIR set the windows are also saved there as pictures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <utility>
#include <memory>
#include <set>
#include <unistd.h>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitEmailEntryPoints.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/workflow/UnitWorkflowDocument.h"
#include "client/workflow/ui/UnitFormWorkflowAdministrator.h"
#include "client/workflow/ui/UnitFormWorkflowNote.h"
#include "client/workflow/ui/UnitFormWorkflowTemplateSelect.h"
#include "platform/os/Folders.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelServerUI.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestPaths.h"
#include "tests/client/shell/PageLinkClicks.h"
#include "tests/client/workflow/ui/WorkflowWindowSupport.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace {

using workflow_test::SaveScreenshot;

// The signed-in buyer with every project permission of the sample subdomain's roles.
class WorkflowWindows : public workflow_test::TWorkflowWindowTest {
protected:
  // With no rights given, the empty default reaches OpenSampleWindow, which calls
  // SetPermissionTest only for a filled one, so the window keeps its own permission test. A test
  // passes a callback only when it wants to narrow the rights.
  std::unique_ptr<TFormWorkflowAdministrator> OpenWindow(TQuarnelServer& session, int mode = WorkflowModeFull,
                                                         TWorkflowPermissionTest rights = {}) {
    return workflow_test::OpenSampleWindow(session, mode, std::move(rights));
  }
  // The markup of the shown page, for checks on classes, inline styles and attributes. PageText
  // returns the body text alone and would miss them.
  static std::string PageHtml(TFormWorkflowAdministrator& form) { return form.WebBrowser->GetDocumentHTML(); }
};

TEST_F(WorkflowWindows, TheWindowShowsTheSampleWorkflow) {
  auto form = OpenWindow(*GQuarnelServer);
  EXPECT_EQ(form->windowTitle().toStdString(), "Project Management -- Project #P-102: Paper tender");
  QTreeWidgetItem* root = form->TreeViewWorkflow->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  // The count is asserted, not just expected, because child() returns null beyond the last index
  // and the lines below dereference children 0, 1 and 4.
  ASSERT_EQ(root->childCount(), 5) << "Activities, Attendees, Overview, Calendar, Triggers";
  EXPECT_EQ(root->child(0)->childCount(), 5) << "five activities";
  EXPECT_EQ(root->child(1)->childCount(), 2) << "two attendees";
  EXPECT_EQ(root->child(4)->childCount(), 2) << "two triggers";
  // The survey's statuses list both bidders; the forum's gets a placeholder for the second.
  ASSERT_TRUE(form->SelectNode(wnkActivity, "workflowactivityid", "3"));
  // SelectNode makes the node it finds the current item, so the statuses are read from there. They
  // hang below the activity's first child, one row for each attendee.
  QTreeWidgetItem* statuses = form->TreeViewWorkflow->currentItem()->child(0);
  ASSERT_EQ(statuses->childCount(), 2);
  EXPECT_EQ(statuses->child(1)->text(0).toStdString(), "Reams Ltd (Rob Reams)");
  // The placeholder has an element name of its own, nonattendeestatus, so the copy can tell an
  // attendee without a status from one with an attendeestatus, while the tree lists both alike.
  EXPECT_TRUE(form->Workflow().SelectSingleNode(
      "qn:workflowactivity[@workflowactivityid='3']/qn:attendeestatuses/qn:nonattendeestatus[@eventattendeeid='504']"));
  EXPECT_NE(PageText(*form).find("Clarification forum"), std::string::npos);
  EXPECT_TRUE(form->CanEdit());
  SaveScreenshot(*form, "workflow-window.png");
}

TEST_F(WorkflowWindows, ANoteWrittenOnAnAttendeesStatusIsSeenInASecondWindow) {
  auto form = OpenWindow(*GQuarnelServer);
  // Attendee 504 has a status node under the forum as well as under the survey, so this lookup
  // relies on the search meeting the survey first. The dialog's activity box, checked below,
  // confirms which one was taken.
  ASSERT_TRUE(form->SelectNode(wnkActivityStatus, "eventattendeeid", "504"));  // the survey's
  EXPECT_TRUE(form->ActionAddWorkflowNote->isEnabled());
  // The script must be in place before the command runs, since the dialog opens inside
  // ActionAddWorkflowNoteExecute. It closes the dialog through the Finish button and returns
  // mrNone, not a result of its own, so the button's own path is what gets tested.
  Prompt.ExpectModal("TFormWorkflowNote", [&](IModalForm& modal) {
    auto& note = dynamic_cast<TFormWorkflowNote&>(modal);
    EXPECT_EQ(note.windowTitle().toStdString(), "Project Note");
    EXPECT_TRUE(note.RadioButtonAttendee->isEnabled()) << "both targets are offered";
    EXPECT_FALSE(note.ComboBoxActivities->isEnabled()) << "each box is fixed to the status";
    EXPECT_EQ(note.ComboBoxActivities->currentText().toStdString(), "Supplier survey");
    EXPECT_EQ(note.ComboBoxAttendees->currentText().toStdString(), "Reams Ltd (Rob Reams)");
    EXPECT_FALSE(note.ButtonFinish->isEnabled()) << "nothing changed yet";
    // This choice decides where the note goes. With the attendee as target the saved element
    // carries eventattendeeid 504 and no workflowactivityid, although the dialog was opened from
    // an activity's status.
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
  // The line break typed in the memo is stored as a br tag, and since the note is text inside XML
  // the tag itself travels escaped.
  EXPECT_NE(World.RequestsOf("update").back().find("Called about the survey.&lt;br /&gt;Will answer by Friday."),
            std::string::npos);

  auto session = SecondSession();
  auto second = OpenWindow(*session);
  // The second window loads the project through its own login, so finding the note by its id
  // proves that it was stored and does not just sit in the first window's copy.
  ASSERT_TRUE(second->SelectNode(wnkAttendeeNote, "workflowactivitynoteid", saved.GetAttribute("workflowactivitynoteid")));
  EXPECT_NE(PageText(*second).find("Will answer by Friday."), std::string::npos);

  // Deleted in the second window, gone for the first after a refresh.
  Prompt.ExpectMessageDlg("Are you sure you want to delete the specified note?", mrOk);
  // The first window still holds the note in its own copy at this point. Only its refresh below
  // loads the project again, after which the same lookup has to fail.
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
    // The stored template is called "Standard tender". The different case is deliberate: names are
    // compared without regard to case, so this one asks to overwrite, and the next dialog still
    // lists a single row.
    dialog.EditTemplateName->setText("STANDARD tender");
    // QLineEdit does not emit textEdited for a setText from code, so the test has the dialog
    // recompute its controls itself before it presses the button.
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
  // The template was saved from this same project with its five activities. Five afterwards means
  // they were replaced; laying them beside the old ones would give ten.
  EXPECT_EQ(WorkflowActivities(form->Workflow()).size(), 5u);

  auto session = SecondSession();
  auto second = OpenWindow(*session);
  const std::vector<TXMLNode> activities = WorkflowActivities(second->Workflow());
  ASSERT_EQ(activities.size(), 5u);
  // The project's first start was 30 November 08:00, 16 days and 2 hours before the window's
  // clock. The template moves it by whole days to the clock's date, 16 December, and keeps the
  // time of day at 08:00.
  EXPECT_EQ(activities[0].GetAttribute("starttime"), "2026-12-16T08:00:00") << "the earliest start moved to today";
  EXPECT_TRUE(second->Workflow().SelectNodes(".//qn:attendeestatus").Empty()) << "statuses do not come with a template";
  // The two note counts differ only in their path. Notes below a workflowactivity belong to that
  // activity and go with it, while a workflownote directly under the project belongs to an
  // attendee and is kept.
  EXPECT_EQ(second->Workflow().SelectNodes("qn:workflowactivity//qn:workflownote").Count(), 0)
      << "the old activities' notes went with them";
  EXPECT_EQ(second->Workflow().SelectNodes("qn:workflownote").Count(), 1) << "an attendee's note stays with the project";
  // The fixed survey kept the project's survey object.
  EXPECT_EQ(GetNodeText(second->Workflow(), "qn:workflowactivity[@workflowactivitytypeid='4']/@workflowactivityobjectid"), "1");
}

TEST_F(WorkflowWindows, TheTemplateDialogSortsDeletesAndFindsTypedNames) {
  TWorkflowService service(*GQuarnelServer);
  // A second template is made from project 102's workflow straight through the service, without a
  // window, so that the list has two rows whose order can be seen to change.
  SaveAsTemplate(service, LoadWorkflowXML("<qn:workflowtemplate xmlns:qn=\"quarnel-node-2.2\" name=\"Annual paper\"/>"),
                 service.RequestWorkflow("102"));
  auto dialog = CreateForm<TFormWorkflowTemplateSelect>(service);
  dialog->Load(TWorkflowTemplateMode::Save);
  ASSERT_EQ(dialog->ListViewTemplates->topLevelItemCount(), 2);
  EXPECT_EQ(dialog->ListViewTemplates->topLevelItem(0)->text(0).toStdString(), "Annual paper");
  // The list is already in ascending order on this column, so asking for the same column again
  // turns it round: "Standard tender" comes to row 0 and "Annual paper" to row 1.
  dialog->SortByColumn(0);
  EXPECT_EQ(dialog->ListViewTemplates->topLevelItem(0)->text(0).toStdString(), "Standard tender") << "reversed";
  // Typing selects the first name it begins, without writing the name back.
  dialog->EditTemplateName->setText("ann");
  // The signal is sent by hand because setText does not emit textEdited. After the reversal "ann"
  // has to find row 1, which also shows that the prefix search ignores case and follows the
  // displayed order.
  emit dialog->EditTemplateName->textEdited("ann");
  EXPECT_EQ(dialog->SelectedRow(), 1);
  EXPECT_EQ(dialog->EditTemplateName->text().toStdString(), "ann");

  // The two answers are used up in order by the two DeleteExecute calls below: the first is
  // cancelled and keeps both rows, the second is confirmed. Both act on the selected row, "Annual
  // paper", which the typed prefix left selected.
  Prompt.ExpectMessageDlg("Deleting this template will remove it for all users.", mrCancel)
      .ExpectMessageDlg("Deleting this template will remove it for all users.", mrOk);
  dialog->DeleteExecute();
  EXPECT_EQ(dialog->ListViewTemplates->topLevelItemCount(), 2) << "cancelled";
  dialog->DeleteExecute();
  ASSERT_EQ(dialog->ListViewTemplates->topLevelItemCount(), 1);
  TWorkflowTemplateList stored;
  // The second session and the service are temporaries that live until the end of this statement,
  // so the whole load has to happen inside it. A service kept in a variable would outlive its
  // session.
  stored.Load(TWorkflowService(*SecondSession()).TemplateList());
  ASSERT_EQ(stored.Rows().size(), 1u);
  EXPECT_EQ(stored.Rows()[0].Name, "Standard tender");
}

// Each view is drawn by its style sheet from the computed values: the Gantt bars stand at
// 16 pixels a day from the earliest start, the calendar's month begins on its weekday.
TEST_F(WorkflowWindows, EachKindShowsItsViewDrawnFromTheComputedValues) {
  auto form = OpenWindow(*GQuarnelServer);
  // An empty Attribute means that the node is found by its kind alone, as for the root or the
  // attendees. Otherwise SelectNode looks for the element with that attribute value.
  struct TCase {
    int Kind;
    const char* Attribute;
    const char* Value;
    std::vector<std::string> Texts;
  };
  // The body text joins neighbouring table cells without a separator. That is why the second
  // attendees row expects the address followed directly by 42, which is two columns, 4 and 2, and
  // not one number.
  const std::vector<TCase> cases = {
      {wnkRoot, "", "", {"Project Management", "Project preparation", "Week 1", "Award decision"}},
      {wnkActivity, "workflowactivityid", "3",
       {"Clarification forum", "Forum", "Questions on the delivery terms are answered in the forum.", "Open questions (default)"}},
      {wnkActivityStatus, "eventattendeeid", "503", {"Supplier survey", "Submitted with all certificates."}},
      {wnkAttendees, "", "", {"Attendees", "Paper Co (Paula Paper)", "rob.reams@reams.example"}},
      {wnkAttendees, "", "", {"Paper Co (Paula Paper)paula.paper@paperco.example42"}},  // 4 activities, 2 complete
      {wnkAttendee, "eventattendeeid", "504", {"Reams Ltd (Rob Reams)", "Asked for a few more days for the survey.", "Not submitted"}},
      {wnkOverview, "", "", {"Overview", "2 executions", "Reminder before the preliminary bids close"}},
      {wnkCalendar, "", "", {"Calendar: December 2026", "Supplier survey starts", "Clarification forum ends"}},
      {wnkTriggers, "", "", {"Triggers", "Survey Response", "Send the e-mail \"Preliminary bids close soon\"", "Approve"}},
      {wnkTrigger, "workflowtriggerid", "82", {"Scheduled times", "2 days before the end", "3 hours before the end", "Enabled"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Kind);
    // Both branches have to give a bool. setCurrentItem returns nothing, so the comma operator
    // runs it first and then yields whether the window reports the wanted kind.
    ASSERT_TRUE(*c.Attribute ? form->SelectNode(c.Kind, c.Attribute, c.Value)
                             : (form->TreeViewWorkflow->setCurrentItem(
                                    c.Kind == wnkRoot ? form->TreeViewWorkflow->topLevelItem(0)
                                                      : [&]() -> QTreeWidgetItem* {
                                                          // The tree keeps each node's kind in the item data
                                                          // under Qt::UserRole + 1. The walk returns the first
                                                          // item of the kind, which is enough for kinds that
                                                          // occur once.
                                                          for (QTreeWidgetItemIterator it(form->TreeViewWorkflow); *it; ++it)
                                                            if ((*it)->data(0, Qt::UserRole + 1).toInt() == c.Kind) return *it;
                                                          // Without a match the current item becomes null, the
                                                          // kind comparison fails and the assertion stops the
                                                          // test before a wrong page is read.
                                                          return nullptr;
                                                        }()),
                                form->SelectedKind() == c.Kind));
    const std::string text = PageText(*form);
    for (const std::string& expected : c.Texts) EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
  // The survey starts 7 days after the preparation, the forum 14: 84 and 168 pixels in at 12 a
  // day, each 4 days 9 hours long; now is 16 days 2 hours after the first start.
  form->TreeViewWorkflow->setCurrentItem(form->TreeViewWorkflow->topLevelItem(0));
  // The loop above ends on a trigger's page, so the root is selected again before this, because
  // the Gantt chart is drawn on the root's page.
  const std::string gantt = PageHtml(*form);
  // Worked through at 12 pixels a day: 4 days 9 hours are 4.375 days, 52.5 pixels, rounded to 53.
  // The line for now stands at 16 days 2 hours, about 16.083 days, which gives 193.
  EXPECT_NE(gantt.find("left: 84px; width: 53px"), std::string::npos) << gantt;
  EXPECT_NE(gantt.find("left: 168px; width: 53px"), std::string::npos);
  EXPECT_NE(gantt.find("class=\"nowline\" style=\"left: 193px\""), std::string::npos);
  EXPECT_NE(gantt.find("class=\"bar overdue\" title=\"Supplier survey\""), std::string::npos) << "Reams Ltd has not submitted";
  // December 2026 begins on a Tuesday: two empty cells before the 1st.
  ASSERT_TRUE(form->SelectNode(wnkCalendar, "internaleventid", "102"));
  const std::string calendar = PageHtml(*form);
  // The week starts on Sunday here, so Sunday and Monday stay empty before Tuesday the 1st. The
  // expected string runs on into the first real day, which rules out a third empty cell.
  EXPECT_NE(calendar.find("<td class=\"outside\"></td><td class=\"outside\"></td><td class=\"day\">"), std::string::npos)
      << calendar;
  EXPECT_NE(calendar.find("class=\"day today\""), std::string::npos) << "the 16th is today";
}

// Each command against the stand-in: what it sends, what the copy holds after the answer, what
// the page shows again; and a second window on a new login sees the same.
TEST_F(WorkflowWindows, CommandsSendTheirElementAndTheAnswerTakesItsPlace) {
  auto form = OpenWindow(*GQuarnelServer);
  // Run scripts the prompt and gives the command; the loop below does the checking. Gone and
  // Present are paths into the window's copy, and an empty Gone or PageLacks means that there is
  // nothing of that sort to check.
  struct TCase {
    const char* Name;
    std::function<void()> Run;
    std::string Sent;     // in the update's text
    std::string Gone;     // no longer in the copy
    std::string Present;  // in the copy after the answer
    int ShowKind;
    std::string PageHas, PageLacks;
  };
  // Returns a closure that runs a link by name, as a page would. It keeps the two pointers as they
  // are, which works because the callers pass string literals; the text of a temporary string
  // would be gone by the time the closure runs.
  const auto link = [&form](const char* name, const char* data) { return [&form, name, data] { form->ExecuteLinkAction(name, data); }; };
  // The rows run in this order on one window and build on each other. The second expects no
  // pending execution at all, true only once the first has removed 95, and the scheduled times 86
  // and 87 need trigger 82, which the last row deletes.
  const std::vector<TCase> cases = {
      {"approve a pending execution",
       [&] {
         Prompt.ExpectMessageDlg("Are you sure you want to execute this trigger now?", mrOk);
         link("ActionExecuteTriggerPendingItem", "workflowtriggerpendingqueueid=95")();
       },
       "workflowtriggerpendingqueueid=\"95\" workflowtriggerid=\"81\" eventattendeeid=\"504\" "
       "createddatetime=\"2026-12-10T09:12:00\" status=\"execute\"",
       ".//qn:triggerpendingitem[@workflowtriggerpendingqueueid='95']", ".//qn:triggerpendingitem[@workflowtriggerpendingqueueid='9801']",
       wnkTriggers, "Paper Co (Paula Paper)", "Reams Ltd (Rob Reams)"},
      {"reject a pending execution",
       [&] {
         Prompt.ExpectMessageDlg("Are you sure you want to cancel this trigger now?", mrOk);
         link("ActionCancelTriggerPendingItem", "workflowtriggerpendingqueueid=9801")();
       },
       "workflowtriggerpendingqueueid=\"9801\" workflowtriggerid=\"81\" eventattendeeid=\"503\" "
       "createddatetime=\"2026-12-09T10:16:00\" status=\"cancel\"",
       ".//qn:triggerpendingitem", "qn:triggers/qn:trigger[@workflowtriggerid='81']", wnkTriggers,
       "No execution waits for approval.", "Approve"},
      {"execute a scheduled time",
       [&] {
         // A scheduled time is sent as a bare element with just its id and the new status, while a
         // pending execution goes out with its trigger, attendee and creation time. The expected
         // text covers the whole element, so an extra attribute would fail here.
         Prompt.ExpectMessageDlg("Are you sure you want to execute this trigger now?", mrOk);
         link("ActionExecuteTriggerTime", "workflowtriggertimeid=86")();
       },
       "<qn:triggertime xmlns:qn=\"quarnel-node-2.2\" workflowtriggertimeid=\"86\" status=\"execute\" />", "",
       ".//qn:triggertime[@workflowtriggertimeid='86' and @executionstatusid='4']", wnkTrigger, "Executed", ""},
      {"cancel a scheduled time",
       [&] {
         Prompt.ExpectMessageDlg("Are you sure you want to cancel this trigger now?", mrOk);
         link("ActionCancelTriggerTime", "workflowtriggertimeid=87")();
       },
       "<qn:triggertime xmlns:qn=\"quarnel-node-2.2\" workflowtriggertimeid=\"87\" status=\"cancel\" />", "",
       ".//qn:triggertime[@workflowtriggertimeid='87' and @executionstatusid='0']", wnkTrigger, "Disabled", ""},
      {"delete an activity",
       [&] {
         // A failed ASSERT inside a lambda leaves only the lambda, not the test. The loop still
         // notices, because no update is sent and its count assertion then ends the test.
         ASSERT_TRUE(form->SelectNode(wnkActivity, "workflowactivityid", "5"));
         Prompt.ExpectMessageDlg("Are you sure you want to delete the activity \"Award decision\"?", mrOk);
         // The deletion goes through the QAction and not through a direct call of the window's
         // method, so the connection between the two is covered as well.
         form->ActionDeleteActivity->trigger();
       },
       "workflowactivityid=\"5\"", "qn:workflowactivity[@workflowactivityid='5']", "qn:workflowactivity[@workflowactivityid='4']",
       wnkRoot, "Preliminary bids", "Award decision"},
      {"delete a trigger",
       [&] {
         ASSERT_TRUE(form->SelectNode(wnkTrigger, "workflowtriggerid", "82"));
         Prompt.ExpectMessageDlg("Are you sure you want to delete the selected trigger?", mrOk);
         form->ActionDeleteTrigger->trigger();
       },
       "workflowtriggerid=\"82\"", "qn:triggers/qn:trigger[@workflowtriggerid='82']",
       "qn:triggers/qn:trigger[@workflowtriggerid='81']", wnkTriggers, "Survey submitted", "Reminder before"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // These rows leave the selection alone, so the trigger has to be selected before the command.
    // Its page, read afterwards, then shows whether the answer was drawn again without the user
    // selecting anything.
    if (c.ShowKind == wnkTrigger) {
      ASSERT_TRUE(form->SelectNode(wnkTrigger, "workflowtriggerid", "82"));
    }
    // The count is taken before the command so that exactly one new update can be demanded: none
    // would mean that the change stayed local, two that it was sent twice.
    const std::size_t sentBefore = World.RequestsOf("update").size();
    c.Run();
    ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();
    ASSERT_EQ(World.RequestsOf("update").size(), sentBefore + 1) << "sent at once";
    EXPECT_NE(World.RequestsOf("update").back().find(c.Sent), std::string::npos) << World.RequestsOf("update").back();
    // Name is a plain character pointer, so one side is made a std::string to compare the text and
    // not the addresses. Only the two deletions have to carry the deleted mark.
    if (c.Name == std::string("delete an activity") || c.Name == std::string("delete a trigger")) {
      EXPECT_NE(World.RequestsOf("update").back().find("deleted=\"true\""), std::string::npos);
    }
    if (!c.Gone.empty()) {
      EXPECT_FALSE(form->Workflow().SelectSingleNode(c.Gone)) << c.Gone;
    }
    EXPECT_TRUE(form->Workflow().SelectSingleNode(c.Present)) << c.Present;
    // The Triggers node has no trigger id of its own and is therefore looked up with an empty
    // value. Rows about an activity go back to the root instead, since the node they had selected
    // no longer exists.
    if (c.ShowKind == wnkTriggers) {
      ASSERT_TRUE(form->SelectNode(wnkTriggers, "workflowtriggerid", "")) << "the Triggers node";
    }
    if (c.ShowKind != wnkTrigger && c.ShowKind != wnkTriggers) form->TreeViewWorkflow->setCurrentItem(form->TreeViewWorkflow->topLevelItem(0));
    const std::string page = PageText(*form);
    EXPECT_NE(page.find(c.PageHas), std::string::npos) << c.PageHas << "\n" << page;
    // An empty text has to be skipped here: find returns 0 for it, which would count as found and
    // fail the row.
    if (!c.PageLacks.empty()) {
      EXPECT_EQ(page.find(c.PageLacks), std::string::npos) << c.PageLacks << "\n" << page;
    }
  }

  auto session = SecondSession();
  auto second = OpenWindow(*session);
  // Everything from here on is read from a project loaded by a new login, so it shows the summed
  // effect of the six commands as stored. Five activities less the deleted one leave four.
  const TXMLNode seen = second->Workflow();
  EXPECT_FALSE(seen.SelectSingleNode(".//qn:triggerpendingitem"));
  EXPECT_EQ(GetNodeText(seen, "qn:workflowactivity[@workflowactivityid='2']/qn:attendeestatuses/"
                              "qn:attendeestatus[@eventattendeeid='504']/@workflowactivitystatusid"),
            "21")
      << "the approved execution set the survey status";
  EXPECT_FALSE(FindActivity(seen, "5"));
  EXPECT_FALSE(FindTrigger(seen, "82")) << "its times went with it";
  EXPECT_EQ(WorkflowActivities(seen).size(), 4u);
}

// A change the service refuses leaves the copy as it was and says why; one the copy no longer
// has, or a dependency, stops before anything is sent.
TEST_F(WorkflowWindows, ARefusedChangeLeavesTheCopyAsItWas) {
  auto first = OpenWindow(*GQuarnelServer);
  auto session = SecondSession();
  // This window must be opened before the first one changes anything. Opened later it would load
  // the changed project, and there would be nothing stale to refuse.
  auto stale = OpenWindow(*session);
  // The first window approves and deletes; the second still shows both.
  Prompt.ExpectMessageDlg("Are you sure you want to execute this trigger now?", mrOk);
  first->ExecuteLinkAction("ActionExecuteTriggerPendingItem", "workflowtriggerpendingqueueid=95");
  ASSERT_TRUE(first->SelectNode(wnkTrigger, "workflowtriggerid", "82"));
  Prompt.ExpectMessageDlg("Are you sure you want to delete the selected trigger?", mrOk);
  first->ActionDeleteTrigger->trigger();

  // The copy is kept as text, so the comparisons below catch any difference, including a stray
  // attribute that a refused command might leave behind.
  const std::string before = stale->Workflow().Xml();
  // Two prompts follow each other: the confirmation, since the stale copy still holds the item,
  // and then the service's refusal, shown as a message.
  Prompt.ExpectMessageDlg("Are you sure you want to cancel this trigger now?", mrOk)
      .ExpectMessageDlg("The pending execution does not exist.", mrOk);
  stale->ExecuteLinkAction("ActionCancelTriggerPendingItem", "workflowtriggerpendingqueueid=95");
  ASSERT_TRUE(stale->SelectNode(wnkTrigger, "workflowtriggerid", "82"));
  Prompt.ExpectMessageDlg("Are you sure you want to delete the selected trigger?", mrOk)
      .ExpectMessageDlg("The trigger does not exist.", mrOk);
  stale->ActionDeleteTrigger->trigger();
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  EXPECT_EQ(stale->Workflow().Xml(), before) << "nothing changed in the copy";
  // A deletion is sent with deleted="true" on the element. After the refusal that mark must not
  // remain in the copy, or the trigger would count as deleted in this window alone.
  EXPECT_FALSE(FindTrigger(stale->Workflow(), "82").HasAttribute("deleted"));
  EXPECT_EQ(stale->SelectedKind(), wnkTrigger) << "the trigger is still shown";

  // Nothing is sent for a dependency or for a link to what the copy does not hold.
  const std::size_t sent = World.RequestsOf("update").size();
  // The confirmation is asked before the dependency is checked, so both prompts are expected. The
  // check is made on the window's own copy, which is why the number of updates stays the same.
  ASSERT_TRUE(stale->SelectNode(wnkActivity, "workflowactivityid", "1"));
  Prompt.ExpectMessageDlg("Are you sure you want to delete the activity \"Project preparation\"?", mrOk)
      .ExpectMessageDlg("cannot be deleted because one or more other activities require it", mrOk);
  stale->ActionDeleteActivity->trigger();
  // Ids that the copy does not hold bring up their message at once, without a confirmation first.
  // One message for each of the two links is all that may appear.
  Prompt.ExpectMessageDlg("This pending trigger item does not exist.", mrOk)
      .ExpectMessageDlg(" This trigger time does not exist.", mrOk);
  stale->ExecuteLinkAction("ActionExecuteTriggerPendingItem", "workflowtriggerpendingqueueid=404");
  stale->ExecuteLinkAction("ActionCancelTriggerTime", "workflowtriggertimeid=404");
  // Cancel on a confirmation sends nothing either.
  Prompt.ExpectMessageDlg("Are you sure you want to execute this trigger now?", mrCancel);
  // The first window has already deleted trigger 82 with its times, but this copy still holds time
  // 86. The confirmation is therefore asked, and the cancelled answer ends the command before the
  // service could refuse it.
  stale->ExecuteLinkAction("ActionExecuteTriggerTime", "workflowtriggertimeid=86");
  EXPECT_EQ(World.RequestsOf("update").size(), sent);
  EXPECT_TRUE(FindActivity(stale->Workflow(), "1"));
  EXPECT_EQ(stale->Workflow().Xml(), before);
}

// The rights: 607 edits the workflow, 602 the triggers, 606 e-mails attendees, tested on the
// project; inside a subdomain 109, 112 and 108 of the subdomain.
TEST_F(WorkflowWindows, RightsFollowTheProjectOrTheSubdomainPermissions) {
  struct TCase {
    bool Inside;
    std::set<int> Granted;
    bool Edit, Triggers, Email;
  };
  // Ids count only in their own scope. The fifth row grants all the subdomain ids outside a
  // subdomain and the last one all the project ids inside it, and neither yields a right.
  const std::vector<TCase> cases = {
      {false, {607, 602, 606}, true, true, true},   {false, {607}, true, false, false},
      {false, {602}, false, true, false},            {false, {606}, false, false, true},
      {false, {109, 112, 108}, false, false, false}, {true, {109, 112, 108}, true, true, true},
      {true, {112}, false, true, false},             {true, {607, 602, 606}, false, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.Inside ? "subdomain " : "project ") << c.Granted.size());
    std::vector<int> projectIds;
    // The callback gets both candidate ids together with the scope and picks the one that applies.
    // It also records the object it was asked about, so the id can be checked after the call.
    const TWorkflowPermissionTest test = [&](int subdomain, int project, int objectId, bool inside) {
      projectIds.push_back(objectId);
      return c.Granted.count(inside ? subdomain : project) > 0;
    };
    const TWorkflowRights rights = WorkflowRights(LoadWorkflowXML("<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"102\"/>"),
                                                  c.Inside, test);
    EXPECT_EQ(rights.Edit, c.Edit);
    EXPECT_EQ(rights.Triggers, c.Triggers);
    EXPECT_EQ(rights.Email, c.Email);
    // The expected vector is three times 102: one question for each of the three rights, each
    // about the project itself, also when the subdomain's permissions decide.
    EXPECT_EQ(projectIds, std::vector<int>(3, 102)) << "the project's own id";
  }

  // The window follows them: without 607 nothing of the workflow is edited, the pages offer no
  // status links; with 602 only, triggers are still deleted.
  auto form = OpenWindow(*GQuarnelServer, WorkflowModeFull, [](int, int project, int, bool) { return project == 602; });
  EXPECT_FALSE(form->CanEdit());
  ASSERT_TRUE(form->SelectNode(wnkActivity, "workflowactivityid", "2"));
  EXPECT_FALSE(form->ActionDeleteActivity->isEnabled());
  EXPECT_FALSE(form->ActionAddWorkflowNote->isEnabled());
  EXPECT_FALSE(form->ActionOpenFromTemplate->isEnabled());
  EXPECT_EQ(PageText(*form).find("Set status..."), std::string::npos);
  ASSERT_TRUE(form->SelectNode(wnkTrigger, "workflowtriggerid", "81"));
  EXPECT_TRUE(form->ActionDeleteTrigger->isEnabled());
  Prompt.ExpectMessageDlg("You are not authorized to e-mail the attendees of this project.", mrOk);
  form->ExecuteLinkAction("ActionEmailAttendee", "eventattendeeid=503&amp;email=paula.paper@paperco.example");
}

TEST_F(WorkflowWindows, TheTriggersModeShowsOnlyTheTriggers) {
  auto form = OpenWindow(*GQuarnelServer, WorkflowModeTriggers);
  EXPECT_EQ(form->windowTitle().toStdString(), "Triggers -- Project #P-102: Paper tender");
  // In this mode the Triggers node is itself the top of the tree and is selected from the start.
  // There is no project root above it, which matters for the links at the end of the test.
  ASSERT_EQ(form->TreeViewWorkflow->topLevelItemCount(), 1);
  EXPECT_EQ(form->SelectedKind(), wnkTriggers);
  EXPECT_EQ(form->TreeViewWorkflow->topLevelItem(0)->childCount(), 2);
  // Each action is checked for both states, because an action that is hidden but still enabled
  // could be run by its shortcut or by a page link.
  for (QAction* action : {form->ActionNewActivity, form->ActionDeleteActivity, form->ActionAddWorkflowNote,
                          form->ActionDeleteWorkflowNote, form->ActionAdjustActivityTimes, form->ActionOpenFromTemplate,
                          form->ActionSaveTemplateAs, form->ActionActivityDateTime}) {
    EXPECT_FALSE(action->isVisible()) << action->objectName().toStdString();
    EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
  }
  EXPECT_TRUE(form->ActionEditTriggerProperties->isVisible());
  EXPECT_NE(PageText(*form).find("Survey submitted: mark the supplier as submitted"), std::string::npos);
  // A page's link to a trigger selects its node.
  form->ExecuteLinkAction("trigger", "context=@workflowtriggerid=\"82\"");
  EXPECT_EQ(form->SelectedElement().GetAttribute("workflowtriggerid"), "82");
  // The root the link would start from does not exist here.
  Prompt.ExpectMessageDlg("This action is not available at this time.", mrOk);
  form->ExecuteLinkAction("workflow", "context=qn:workflowactivity[@workflowactivityid=\"2\"]");
}

// The developer's "Show XML": the selected node's element goes to a private file of its own (never a fixed shared path) and is shown.
TEST_F(WorkflowWindows, ShowXmlWritesTheSelectedElementToAPrivateFile) {
  // The button sits in the toolbar as a widget, and a toolbar shows or hides such a widget through
  // the action that wraps it. So the action is looked up by its widget and asked; a button that is
  // not in the toolbar counts as not shown.
  const auto shown = [](TFormWorkflowAdministrator& window) {
    for (QAction* action : window.ToolbarTriggers->actions())
      if (window.ToolbarTriggers->widgetForAction(action) == window.ButtonShowXML) return action->isVisible();
    return false;
  };
  // The signed-in world reads its data files as plain XML: the developer switch is on.
  ASSERT_TRUE(GDebugXml);
  auto form = OpenWindow(*GQuarnelServer);
  EXPECT_TRUE(shown(*form));
  ASSERT_TRUE(form->SelectNode(wnkActivity, "workflowactivityid", "3"));
  Prompt.ExpectMessage();
  const std::string path = form->ShowXMLExecute();
  ASSERT_FALSE(path.empty());
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // path begins with the temporary folder.
  EXPECT_EQ(path.rfind(GetTempFolder(), 0), 0u) << path;
  // The mask drops the special mode bits, and what is left must be exactly read and write for the
  // owner. A file that the group or others could read fails here.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::ifstream in(path);
  // The extra parentheses round the first iterator are needed: without them the line would declare
  // a function and not a string.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const TXMLNode written = LoadXML(text);
  ASSERT_TRUE(written);
  EXPECT_EQ(written.GetAttribute("workflowactivityid"), "3");
  // A second call gets a file of its own.
  Prompt.ExpectMessage();
  EXPECT_NE(form->ShowXMLExecute(), path);
}

// While a request is on its way, the tree keeps its selection and Refresh is off.
TEST_F(WorkflowWindows, TheTreeStaysWhereItIsWhileARequestRuns) {
  auto form = OpenWindow(*GQuarnelServer);
  ASSERT_TRUE(form->SelectNode(wnkActivity, "workflowactivityid", "3"));
  // A user interface that runs one piece of code in the middle of a request. The session calls
  // ShowBusyCursor while a request is under way, which gives the test a moment that it could not
  // otherwise reach from a single thread.
  struct TMidRequestUI : TScriptedQuarnelServerUI {
    std::function<void()> During;
    bool ShowBusyCursor() override {
      // The function is taken out of During before it is called, so a further busy cursor, even
      // one raised from inside the call, does not run it again.
      if (During) std::exchange(During, {})();
      return TScriptedQuarnelServerUI::ShowBusyCursor();
    }
  } ui;
  bool refreshOff = false;
  QTreeWidgetItem* otherItem = form->TreeViewWorkflow->topLevelItem(0)->child(1);
  // Plays the user who clicks another node during the request. The result goes into a flag that
  // starts as false, so the later check also fails if this code was never reached.
  ui.During = [&] {
    form->TreeViewWorkflow->setCurrentItem(otherItem);
    form->UpdateActionStates();
    refreshOff = !form->ActionRefresh->isEnabled();
  };
  GQuarnelServer->SetUI(&ui);
  form->ActionRefreshExecute();
  // The session holds only a pointer to the interface, so the world's own one is put back before
  // the local object goes out of scope.
  GQuarnelServer->SetUI(&World.UI);
  EXPECT_TRUE(refreshOff);
  EXPECT_EQ(form->SelectedElement().GetAttribute("workflowactivityid"), "3");
  EXPECT_NE(form->TreeViewWorkflow->currentItem(), otherItem);
  form->UpdateActionStates();
  EXPECT_TRUE(form->ActionRefresh->isEnabled());
}

// Links by name: unknown actions do nothing, disabled ones say so, the calendar moves by the
// link's number and names a day, tree targets select their node.
TEST_F(WorkflowWindows, PageLinksRunActionsAndSelectNodes) {
  auto form = OpenWindow(*GQuarnelServer);
  // Nothing is scripted here, so any prompt that the unknown name raised would be reported by the
  // fixture's TearDown as unexpected.
  form->ExecuteLinkAction("ActionNoSuchThing", "1");
  EXPECT_TRUE(Prompt.Done());
  // A status link naming an activity the copy does not have.
  Prompt.ExpectMessageDlg("This action is not available at this time.", mrOk);
  form->ExecuteLinkAction("ActionEditAttendeeStatus", "workflowactivityid=404&eventattendeeid=504");

  ASSERT_TRUE(form->SelectNode(wnkCalendar, "internaleventid", "102"));
  // The steps add up from December 2026: 1 leads to January 2027, "x" is not a number and leaves
  // the month alone, and -2 goes from January back to November 2026.
  for (const auto& [data, month] : std::vector<std::pair<std::string, std::string>>{
           {"1", "January 2027"}, {"x", "January 2027"}, {"-2", "November 2026"}}) {
    form->ExecuteLinkAction("ActionCalendarChangeMonth", data);
    EXPECT_NE(PageText(*form).find("Calendar: " + month), std::string::npos) << data;
  }
  EXPECT_NE(PageText(*form).find("Project preparation starts"), std::string::npos) << "30 November";
  Prompt.ExpectInputQuery("Enter Date Name:", true, "Kick-off");
  // The link carries only the day. The month comes from the calendar as it was left by the loop
  // above, November 2026, so 30 becomes 2026-11-30 in the copy.
  form->ExecuteLinkAction("ActionCalendarDateProperties", "30");
  EXPECT_EQ(GetNodeText(form->Workflow(), "qn:calendar/qn:calendardates/qn:calendardate/@date"), "2026-11-30T00:00:00");
  EXPECT_NE(PageHtml(*form).find("background-color: #CCFFCC"), std::string::npos);
  EXPECT_NE(PageText(*form).find("Kick-off"), std::string::npos);

  form->ExecuteLinkAction("workflow", "context=qn:workflowactivity[@workflowactivityid=\"4\"]");
  EXPECT_EQ(form->SelectedElement().GetAttribute("name"), "Preliminary bids");
  form->ExecuteLinkAction("attendees", "context=qn:attendee[@eventattendeeid=\"504\"]");
  EXPECT_EQ(form->SelectedKind(), wnkAttendee);
  // The page's path upwards: two levels from an attendee is the root.
  form->ExecuteLinkAction("ActionNavigateTreeNodeParent", "2");
  EXPECT_EQ(form->SelectedKind(), wnkRoot);
  Prompt.ExpectMessageDlg("This action is not available at this time.", mrOk);
  // The path is cut off in the middle of a condition. A path that cannot be parsed ends in the
  // same message as a target that is not available.
  form->ExecuteLinkAction("workflow", "context=qn:workflowactivity[");
}

// A click on a page's link, as the browser delivers it (the page's request, not a call of the
// window's handler), runs the window's action or selects the tree node it names.
TEST_F(WorkflowWindows, ClickedPageLinksReachTheWindow) {
  auto form = OpenWindow(*GQuarnelServer);
  // The test needs the headless browser's own methods for clicking. A cast to a reference throws
  // std::bad_cast if the window was given some other browser, as under WORKFLOW_REAL_BROWSER.
  auto& page = dynamic_cast<HeadlessBrowser&>(*form->WebBrowser);
  page_links::EmulatePageScripts(page);
  ASSERT_TRUE(form->SelectNode(wnkCalendar, "internaleventid", "102"));
  ASSERT_NE(PageText(*form).find("Calendar: December 2026"), std::string::npos);
  ASSERT_TRUE(page.ClickLink("Next month \u203a"));
  EXPECT_NE(PageText(*form).find("Calendar: January 2027"), std::string::npos) << PageText(*form);
  // Two clicks back from January 2027 give November 2026. The second click lands on a page drawn
  // after the first, so the links of a redrawn page are shown to work as well.
  ASSERT_TRUE(page.ClickLink("\u2039 Previous month"));
  ASSERT_TRUE(page.ClickLink("\u2039 Previous month"));
  EXPECT_NE(PageText(*form).find("Calendar: November 2026"), std::string::npos) << PageText(*form);

  // The Gantt chart's activity link selects the activity's node, whose page follows.
  form->TreeViewWorkflow->setCurrentItem(form->TreeViewWorkflow->topLevelItem(0));
  // The activity links are on the root's page, so the root has to be selected first. The click
  // moves the tree, and the page that follows has the link used for the way back.
  ASSERT_TRUE(page.ClickLink("Preliminary bids"));
  EXPECT_EQ(form->SelectedKind(), wnkActivity);
  EXPECT_EQ(form->SelectedElement().GetAttribute("name"), "Preliminary bids");
  // The path upwards on that page goes back to the root.
  ASSERT_TRUE(page.ClickLink("Project Management"));
  EXPECT_EQ(form->SelectedKind(), wnkRoot);
}

// E-mail from a page: one attendee as "to" with the link's address, or the activity's attendees
// (its groups, then the ones it names, once each) as blind copies; the composer gets template 10.
TEST_F(WorkflowWindows, EmailGoesToTheLinkedAttendeeOrTheActivitysAttendees) {
  std::vector<std::pair<std::string, int>> opened;
  TEmailEntryPoints points;
  // Stands in for the composer: it writes each recipient as type, attendee id and address joined
  // by colons, so an order or a missing address can be read from one string. It returns true as if
  // the form had been shown.
  points.ShowSendEmailForm = [&opened](const TXMLNode&, const TXMLNode& email, int templateType) {
    std::string recipients;
    // Matching on the local name finds the recipients whatever namespace prefix the e-mail element
    // uses.
    for (const TXMLNode& to : email.SelectNodes(".//*[local-name()='recipient']"))
      recipients += to.GetAttribute("type") + ":" + to.GetAttribute("eventattendeeid") + ":" + to.GetAttribute("address") + " ";
    opened.emplace_back(recipients, templateType);
    return true;
  };
  SetEmailEntryPoints(points);
  auto form = OpenWindow(*GQuarnelServer);
  ASSERT_TRUE(form->SelectNode(wnkActivity, "workflowactivityid", "2"));
  // The link's data separates its parts with an escaped ampersand. The expected result has the id
  // and the address apart, so that form has to be split correctly too.
  form->ExecuteLinkAction("ActionEmailAttendee", "eventattendeeid=504&amp;email=rob.reams@reams.example");
  form->ExecuteLinkAction("ActionEmailAttendee", "");
  ASSERT_TRUE(form->SelectNode(wnkActivity, "workflowactivityid", "5"));  // owner group and Paper Co by name
  // Empty data means the attendees of the selected activity. Activity 5 names a group and an
  // attendee, yet only 503 is expected, and once.
  form->ExecuteLinkAction("ActionEmailAttendee", "");
  // The entry point writes into the local list by reference, so it is removed while that list
  // still exists.
  SetEmailEntryPoints({});
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[0].first, "to:504:rob.reams@reams.example ");
  EXPECT_EQ(opened[1].first, "bcc:503: bcc:504: ");
  EXPECT_EQ(opened[2].first, "bcc:503: ");
  for (const auto& [recipients, type] : opened) EXPECT_EQ(type, 10) << recipients;
}

// A right click in a page names the element of its row: the window's menu offers what is enabled
// for it, a note opens in its dialog.
TEST_F(WorkflowWindows, ThePagesMenuWorksOnTheElementUnderTheMouse) {
  auto form = OpenWindow(*GQuarnelServer);
  ASSERT_TRUE(form->SelectNode(wnkActivity, "workflowactivityid", "3"));
  auto& page = dynamic_cast<HeadlessBrowser&>(*form->WebBrowser);
  const std::string html = PageHtml(*form);
  const std::string note = "qn:workflowactivity[@workflowactivityid=\"3\"]/qn:workflownotes/qn:workflownote[@workflowactivitynoteid=\"61\"]";
  // The path contains double quotes, so the page puts the attribute in single ones. Checking it
  // here ties the path set by hand below to one that the page really offers.
  ASSERT_NE(html.find("data-context='" + note + "'"), std::string::npos) << html;

  // Lists the menu's actions by object name and leaves out separators. A count of exactly 1 later
  // on also shows that an entry is not added again each time the menu opens.
  const auto shown = [&form] {
    std::vector<std::string> names;
    for (QAction* action : form->PopupMenuBrowser->actions())
      if (!action->isSeparator()) names.push_back(action->objectName().toStdString());
    return names;
  };
  // The window reads the element under the mouse from this field, so it is filled first and the
  // menu raised after it. The coordinates do not choose the row here.
  ASSERT_TRUE(page.SetElementValue("MenuContext", "qn:workflowactivity[@workflowactivityid=\"3\"]"));
  ASSERT_TRUE(page.ContextMenu(10, 10));
  EXPECT_EQ(form->ContextElement().GetAttribute("name"), "Clarification forum");
  EXPECT_EQ(form->ActionEditPropertiesWebBrowser->text().toStdString(), "&Edit Activity Properties...");
  EXPECT_TRUE(form->ActionEditPropertiesWebBrowser->isEnabled());
  std::vector<std::string> names = shown();
  EXPECT_EQ(std::count(names.begin(), names.end(), "ActionEditPropertiesWebBrowser"), 1) << "shown while enabled";
  EXPECT_EQ(std::count(names.begin(), names.end(), "ActionDeleteActivity"), 1);
  form->PopupMenuBrowser->hide();

  ASSERT_TRUE(page.SetElementValue("MenuContext", note));
  ASSERT_TRUE(page.ContextMenu(10, 10));
  // The caption follows the kind of element that the path leads to. The tree still has the
  // activity selected, so the text proves that the menu works on the note and not on the
  // selection.
  EXPECT_EQ(form->ActionEditPropertiesWebBrowser->text().toStdString(), "&Edit Note Properties...");
  names = shown();
  ASSERT_EQ(std::count(names.begin(), names.end(), "ActionEditPropertiesWebBrowser"), 1);
  form->PopupMenuBrowser->hide();
  Prompt.ExpectModal("TFormWorkflowNote", [&](IModalForm& modal) {
    auto& dialog = dynamic_cast<TFormWorkflowNote&>(modal);
    EXPECT_EQ(dialog.ComboBoxActivities->currentText().toStdString(), "Clarification forum");
    dialog.MemoNotes->setPlainText("Questions on the delivery terms are answered.");
    dialog.ButtonFinish->Click();
    return mrNone;
  });
  form->ActionEditPropertiesWebBrowser->trigger();
  // The update carries the existing note's id, so the note was changed in place and no second one
  // was added.
  EXPECT_NE(World.RequestsOf("update").back().find("workflowactivitynoteid=\"61\""), std::string::npos);
  EXPECT_NE(PageText(*form).find("Questions on the delivery terms are answered."), std::string::npos);

  // What the page names must parse; what it does not name leaves no context.
  ASSERT_TRUE(page.SetElementValue("MenuContext", "qn:workflowactivity["));
  ASSERT_TRUE(page.ContextMenu(10, 10));
  // A path that cannot be parsed must also clear the note left from the previous menu. Otherwise
  // the command would go on editing an element that is no longer under the mouse.
  EXPECT_FALSE(form->ContextElement());
  EXPECT_EQ(form->ActionEditPropertiesWebBrowser->text().toStdString(), "&Edit Properties...");
  form->PopupMenuBrowser->hide();
}

// Pictures of the six views with the program's own browser for a person to look at: run under
// Xvfb with --gtest_also_run_disabled_tests and WORKFLOW_SCREENSHOT_DIR set to a folder.
TEST_F(WorkflowWindows, DISABLED_SixViewsScreenshots) {
  const char* folder = std::getenv("WORKFLOW_SCREENSHOT_DIR");
  ASSERT_NE(folder, nullptr);
  // Clearing the factory makes the window create its own browser instead of the headless one set
  // by the fixture. It has to happen before the window is opened.
  SetWorkflowAdministratorBrowserFactory({});
  auto form = OpenWindow(*GQuarnelServer);
  // Selects the first node of a kind, and leaves the selection alone if there is none. It serves
  // for kinds that occur once; the activity and the trigger are named by id because there are
  // several of each.
  const auto select = [&form](int kind) {
    for (QTreeWidgetItemIterator it(form->TreeViewWorkflow); *it; ++it)
      if ((*it)->data(0, Qt::UserRole + 1).toInt() == kind) {
        form->TreeViewWorkflow->setCurrentItem(*it);
        return;
      }
  };
  const std::vector<std::pair<std::function<void()>, const char*>> views = {
      {[&] { select(wnkRoot); }, "gantt"},
      {[&] { form->SelectNode(wnkActivity, "workflowactivityid", "2"); }, "activity"},
      {[&] { select(wnkAttendees); }, "attendees"},
      {[&] { select(wnkOverview); }, "overview"},
      {[&] { select(wnkCalendar); }, "calendar"},
      {[&] { form->SelectNode(wnkTrigger, "workflowtriggerid", "82"); }, "trigger"},
      {[&] { select(wnkTriggers); }, "triggers"},
  };
  for (const auto& [show, name] : views) {
    show();
    // A page that is not ready within 20 seconds is noted as a failure, but the loop goes on, so
    // the pictures of the other views are still saved.
    EXPECT_TRUE(form->WebBrowser->WaitForDocument(20000)) << name;
    // The real browser paints a little later.
    for (int i = 0; i < 40; ++i) {
      // Forty rounds of 50 milliseconds give the page about two seconds. The events are processed
      // in each round because painting needs the event loop; one long sleep would hold it up.
      QApplication::processEvents();
      usleep(50000);
    }
    form->grab().save(QString::fromStdString(std::string(folder) + "/workflow-" + name + ".png"));
  }
}

}  // namespace
