// "Project Activity" and "Adjust Activity Times" from the workflow window over the stand-in's
// sample project 102, driven through their controls: an activity created on all five pages, the
// award's date moved after its prerequisite, the sample's scheduling conflict resolved; each seen
// by a second window on a new login, and a change the service refuses leaving the copy as it was.
// With WORKFLOW_SCREENSHOT_DIR set the dialogs are saved there as pictures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/workflow/UnitWorkflowAdministration.h"
#include "client/workflow/UnitWorkflowDocument.h"
#include "client/workflow/ui/UnitFormWorkflowActivityEditor.h"
#include "client/workflow/ui/UnitFormWorkflowActivityTimes.h"
#include "client/workflow/ui/UnitFormWorkflowAdministrator.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestPaths.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/shell/PageLinkClicks.h"
#include "tests/platform/ui/ItemViewClicks.h"
#include "tests/client/workflow/ui/WorkflowWindowSupport.h"

namespace {

// Each test queues the dialogs and messages it expects on Prompt, then triggers an action of the
// workflow window; the action opens the dialog, and the queued handler works its controls while it
// is open. Finish sends the change to the service held in World, after which the test reads the
// window's own copy through form->Workflow(), the requests World recorded, and often a second
// window opened on a new login. Prompt and World come from the base fixture and are shared by both
// windows, so request counts and queued prompts cover the two together. Expectations have to be
// queued before the step that raises them.
void Shot(QWidget& window, const char* name) { workflow_test::SaveScreenshot(window, name); }

using item_view_clicks::ClickCheckBox;

// Adds to the base fixture only what these dialogs need: a choice of browser for the times dialog,
// a window opened in full mode, and two small helpers for use inside the modal handlers.
class ActivityWindows : public workflow_test::TWorkflowWindowTest {
protected:
  void SetUp() override {
    TWorkflowWindowTest::SetUp();
    // Only the presence of the variable counts, so even a value of 0 keeps the program's own
    // browser. Without it the times dialog gets a HeadlessBrowser, whose document the tests can
    // read and click without starting a real one.
    if (!std::getenv("WORKFLOW_REAL_BROWSER"))
      SetWorkflowActivityTimesBrowserFactory([](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
  }
  void TearDown() override {
    // The factory is set through a free function and outlives the fixture, so it is emptied here;
    // otherwise the next test in the same process would inherit the headless browser.
    SetWorkflowActivityTimesBrowserFactory({});
    TWorkflowWindowTest::TearDown();
  }

  std::unique_ptr<TFormWorkflowAdministrator> OpenWindow(TQuarnelServer& session) {
    return workflow_test::OpenSampleWindow(session, WorkflowModeFull, {});
  }
  // The cast is to a reference, so a modal of another class throws std::bad_cast at once instead
  // of handing a null pointer to the lines that follow.
  static TFormWorkflowActivityEditor& Editor(IModalForm& modal) { return dynamic_cast<TFormWorkflowActivityEditor&>(modal); }
  // In Qt setText does not emit textEdited, which stands for typing by the user, so the signal is
  // emitted by hand. The text is set first because the signal passes on what the edit then holds.
  static void Type(QLineEdit* edit, const char* text) {
    edit->setText(text);
    emit edit->textEdited(edit->text());
  }
};

// Walks the General, Date, Status, Attendees and Triggers pages in order with Next. Each page
// leaves one value behind that is looked up again at the end in what a second login reads, so a
// page that loses its input shows up there.
TEST_F(ActivityWindows, AnActivityCreatedOnAllPagesIsSeenInASecondSession) {
  auto form = OpenWindow(*GQuarnelServer);
  ASSERT_TRUE(form->ActionNewActivity->isEnabled());
  // Queued before the action is triggered further down: the trigger opens the dialog and runs this
  // handler before it returns.
  Prompt.ExpectModal("TFormWorkflowActivityEditor", [&](IModalForm& modal) -> TModalResult {
    auto& dialog = Editor(modal);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Project Activity");
    EXPECT_EQ(dialog.LabelTitle->text().toStdString(), "General Activity Information");
    EXPECT_FALSE(dialog.ButtonBack->isEnabled());
    EXPECT_FALSE(dialog.ButtonNext->isEnabled()) << "no name yet";
    Type(dialog.EditName, "Site visit");
    dialog.MemoDescription->setPlainText("Visit the two mills.\nTake photos.");
    // Choosing an index from code does not emit activated, which Qt keeps for a choice made by the
    // user, so the next line emits it. Index 6 is expected back as workflowactivitytypeid 6.
    dialog.ComboBoxType->setCurrentIndex(6);
    emit dialog.ComboBoxType->activated(6);  // Training
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Project Activity -- Site visit");
    Shot(dialog, "activity-general.png");
    dialog.ButtonNext->Click();

    EXPECT_EQ(dialog.LabelTitle->text().toStdString(), "Date and Time Settings");
    EXPECT_EQ(dialog.PageControl->ActivePage(), dialog.TabSheetDateTime);
    // One row for each of the sample's five activities; the new one is not offered as its own
    // prerequisite. The tree counts six once it is saved.
    EXPECT_EQ(dialog.ListViewDependencies->topLevelItemCount(), 5);
    // The survey, after the preparation: its prerequisite becomes implied.
    QTreeWidgetItem* survey = dialog.ListViewDependencies->topLevelItem(1);
    EXPECT_EQ(survey->text(0).toStdString(), "Supplier survey");
    survey->setCheckState(0, Qt::Checked);
    // A partial tick marks a prerequisite that follows from another one. It is shown but not
    // stored: the saved activity is expected to name activity 2, the survey, and not the row
    // implied by it.
    EXPECT_EQ(dialog.ListViewDependencies->topLevelItem(0)->checkState(0), Qt::PartiallyChecked);
    Shot(dialog, "activity-date.png");
    // The sample's award overlaps the preliminary bids: not this activity's conflict.
    dialog.ButtonNext->Click();
    // No question is queued for leaving the date page, and the flag has to stay false: a conflict
    // between two other activities must not make this editor change times.
    EXPECT_FALSE(dialog.TimesAdjusted());

    EXPECT_EQ(dialog.LabelTitle->text().toStdString(), "Activity Status");
    EXPECT_EQ(dialog.ListViewStatuses->topLevelItemCount(), 2);
    // This choice is what later reads back as allowattendeestatuschange 1.
    dialog.RadioButtonAttendees->click();
    // The name is asked for while the action runs, so the answer has to be waiting before the
    // trigger. The new status makes three with the two the page starts with.
    Prompt.ExpectInputQuery("Enter the name of the status:", true, "Visited");
    dialog.ActionNewStatusLevel->trigger();
    EXPECT_EQ(dialog.ListViewStatuses->topLevelItemCount(), 3);
    Shot(dialog, "activity-statuses.png");
    dialog.ButtonNext->Click();

    EXPECT_EQ(dialog.LabelTitle->text().toStdString(), "Activity Attendees");
    EXPECT_GE(dialog.CheckListBoxGroups->count(), 3);
    // The group is looked up by its text, so the order of the list does not matter. Ticking it is
    // expected to be stored as the group string |7|, with the key between bars.
    for (int i = 0; i < dialog.CheckListBoxGroups->count(); ++i)
      if (dialog.CheckListBoxGroups->item(i)->text() == "Project Bidder")
        dialog.CheckListBoxGroups->item(i)->setCheckState(Qt::Checked);
    EXPECT_EQ(dialog.ListViewAttendees->topLevelItemCount(), 2);
    EXPECT_EQ(dialog.ListViewAttendees->topLevelItem(0)->checkState(0), Qt::PartiallyChecked) << "through the group";
    EXPECT_EQ(dialog.ListViewAttendees->topLevelItem(0)->text(3).toStdString(), "Incomplete");
    Shot(dialog, "activity-attendees.png");
    dialog.ButtonNext->Click();

    EXPECT_EQ(dialog.LabelTitle->text().toStdString(), "Activity Triggers");
    // The last page uses the same button under another caption, so the click on ButtonNext below
    // finishes the dialog and saves.
    EXPECT_EQ(dialog.ButtonNext->Caption(), "Finish");
    EXPECT_GT(dialog.ListViewTriggers->topLevelItemCount(), 0);
    Shot(dialog, "activity-triggers.png");
    dialog.ButtonNext->Click();
    return mrNone;
  });
  form->ActionNewActivity->trigger();
  // Done is true once all that was queued has been used. Checking it first means that a dialog
  // that never opened is reported by Pending, and not as a puzzling missing activity.
  ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();
  // Looked up by name because the key is not known to the test: the service gives it out when the
  // activity is saved.
  const TXMLNode saved = form->Workflow().SelectSingleNode("qn:workflowactivity[@name='Site visit']");
  ASSERT_TRUE(saved);
  const std::string key = saved.GetAttribute("workflowactivityid");
  // find_first_not_of gives npos when all characters are digits, but also for an empty string,
  // hence the separate test for an empty key.
  EXPECT_TRUE(!key.empty() && key.find_first_not_of("0123456789") == std::string::npos) << "the service's key: " << key;
  // Activity 5 is the award. It still starts on 7 January at 08:00, before the bids end on 8
  // January at 17:00, so saving another activity has left the conflict alone.
  EXPECT_EQ(FindActivity(form->Workflow(), "5").GetAttribute("starttime"), "2027-01-07T08:00:00") << "left as it was";
  const std::string sent = World.RequestsOf("update").back();
  EXPECT_NE(sent.find("modifiedgeneralinformation=\"true\""), std::string::npos) << sent;
  // The line break typed into the memo becomes a br tag, and that tag is escaped in turn because
  // it travels as text inside the XML.
  EXPECT_NE(sent.find("Visit the two mills.&lt;br /&gt;Take photos."), std::string::npos);
  // Placed by its start among the others: today noon is after the forum's start.
  QTreeWidgetItem* activities = form->TreeViewWorkflow->topLevelItem(0)->child(0);
  // An ASSERT, because child(3) below would be a null pointer in a shorter tree.
  ASSERT_EQ(activities->childCount(), 6);
  EXPECT_EQ(activities->child(3)->text(0).toStdString(), "Site visit");

  // The second window fills its copy from the service, so what follows shows what was stored and
  // not merely what the first window kept in memory.
  auto session = SecondSession();
  auto second = OpenWindow(*session);
  const TXMLNode seen = FindActivity(second->Workflow(), key);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen.GetAttribute("workflowactivitytypeid"), "6");
  // The test sets no times, so these are the defaults: today at noon and exactly one day later.
  // The fixed dates hold only while the program takes 16 December 2026 as today.
  EXPECT_EQ(seen.GetAttribute("starttime"), "2026-12-16T12:00:00");
  EXPECT_EQ(seen.GetAttribute("endtime"), "2026-12-17T12:00:00");
  EXPECT_EQ(seen.GetAttribute("allowattendeestatuschange"), "1");
  EXPECT_EQ(seen.GetAttribute("attendeegroupsstring"), "|7|");
  EXPECT_EQ(GetNodeText(seen, "qn:prerequisites/qn:prerequisite/@prerequisiteactivityid"), "2") << "only the checked row";
  EXPECT_EQ(seen.SelectNodes("qn:statuses/qn:status").Count(), 3);
  // The count without a filter and the count by the activity's key must both be three. A status
  // still carrying the key used before the save would be in the first and missing from the second.
  EXPECT_EQ(seen.SelectNodes("qn:statuses/qn:status[@workflowactivityid='" + key + "']").Count(), 3) << "keys followed";
  EXPECT_FALSE(seen.HasAttribute("modified")) << "the service keeps no change markers";
}

// Opens the editor on the date page alone and accepts its offer to move the start. The award must
// begin when the preliminary bids end, and must keep the length it had when Finish was clicked.
TEST_F(ActivityWindows, TheAwardsDateIsMovedAfterItsPrerequisite) {
  auto form = OpenWindow(*GQuarnelServer);
  // The action works on the node selected in the tree, so the award is selected before it is
  // triggered.
  ASSERT_TRUE(form->SelectNode(wnkActivity, "workflowactivityid", "5"));
  Prompt.ExpectModal("TFormWorkflowActivityEditor", [&](IModalForm& modal) -> TModalResult {
    auto& dialog = Editor(modal);
    EXPECT_EQ(dialog.ButtonNext->Caption(), "Finish") << "one page";
    EXPECT_FALSE(dialog.ButtonBack->isEnabled());
    EXPECT_EQ(dialog.ListViewDependencies->topLevelItem(3)->checkState(0), Qt::Checked) << "the preliminary bids";
    // A nudge of the end's time so that something changed.
    dialog.Editor().SetEnd(dialog.Editor().End() + 1.0 / 24);
    // The end was changed on the editor object and not through the pickers, so the controls, with
    // the Finish button among them, have to be brought up to date by hand. Times count in days,
    // which makes 1.0 / 24 one hour.
    dialog.UpdateControls();
    // Raised by the click on the next line, so it is queued inside the handler. The answer mrYes
    // lets the dialog move the start to the end of the bids.
    Prompt.ExpectMessageDlg("The start time for this activity must be at least the end time of \"Preliminary bids\"", mrYes);
    dialog.ButtonNext->Click();
    return mrNone;
  });
  form->ActionActivityDateTime->trigger();
  ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();
  EXPECT_EQ(FindActivity(form->Workflow(), "5").GetAttribute("starttime"), "2027-01-08T17:00:00");

  auto session = SecondSession();
  auto second = OpenWindow(*session);
  const TXMLNode award = FindActivity(second->Workflow(), "5");
  EXPECT_EQ(award.GetAttribute("starttime"), "2027-01-08T17:00:00");
  // The award ran from 7 January 08:00 to 15 January 17:00, and the nudge made that 18:00, or
  // eight days and ten hours. Counted from the new start, 8 January 17:00, eight days lead to 16
  // January 17:00 and ten hours more to 17 January 03:00.
  EXPECT_EQ(award.GetAttribute("endtime"), "2027-01-17T03:00:00") << "eight days and ten hours, as the nudge left it";
}

// Resolves the conflict by postponing the award in the times dialog, checks that only the award is
// sent, then makes another change in the second window and cancels it.
TEST_F(ActivityWindows, AdjustActivityTimesResolvesTheSampleConflict) {
  auto form = OpenWindow(*GQuarnelServer);
  ASSERT_TRUE(form->ActionAdjustActivityTimes->isEnabled());
  Prompt.ExpectModal("TFormWorkflowActivityTimes", [&](IModalForm& modal) -> TModalResult {
    auto& dialog = dynamic_cast<TFormWorkflowActivityTimes&>(modal);
    EXPECT_EQ(dialog.LabelTitle->text().toStdString(), "Adjust Other Activity Times");
    const std::string conflicts = dialog.WebBrowserConflicts->GetBodyText();
    EXPECT_NE(conflicts.find("Award decision"), std::string::npos) << conflicts;
    EXPECT_NE(conflicts.find("Preliminary bids"), std::string::npos);
    // Finish stays off as long as an activity starts before one of its prerequisites has ended; it
    // comes on after the postponement below.
    EXPECT_FALSE(dialog.ButtonFinish->isEnabled());
    EXPECT_FALSE(dialog.ActionPostponeActivity->isEnabled()) << "nothing selected";
    // The chart's link selects; a disabled command says so.
    Prompt.ExpectMessageDlg("This action is not available at this time.", mrOk);
    dialog.ExecuteLinkAction("ActionCompressActivity", "");
    // A click on the chart's activity, as the browser delivers it.
    auto* chart = dynamic_cast<HeadlessBrowser*>(dialog.WebBrowserChart);
    // The cast gives null when the program's own browser is in use. The selection is then made
    // through the link action directly, so both branches reach the same state.
    if (chart) {
      // The link carries the command and the activity's key in its data attributes; together they
      // make the same call as ExecuteLinkAction in the other branch.
      EXPECT_NE(chart->GetDocumentHTML().find("data-action=\"ActionSelectActivity\" data-data=\"5\""), std::string::npos);
      page_links::EmulatePageScripts(*chart);
      EXPECT_TRUE(chart->ClickLink("Award decision"));
    } else {
      dialog.ExecuteLinkAction("ActionSelectActivity", "5");
    }
    EXPECT_EQ(dialog.Times().Selected().GetAttribute("name"), "Award decision");
    EXPECT_TRUE(dialog.ActionPostponeActivity->isEnabled());
    EXPECT_TRUE(dialog.ActionCompressActivity->isEnabled());
    Shot(dialog, "activity-times-conflict.png");
    dialog.ActionPostponeActivity->trigger();
    EXPECT_NE(dialog.WebBrowserConflicts->GetBodyText().find("No activity starts before one of its dependencies has ended."),
              std::string::npos);
    EXPECT_TRUE(dialog.ButtonFinish->isEnabled());
    Shot(dialog, "activity-times-resolved.png");
    dialog.ButtonFinish->Click();
    return mrNone;
  });
  form->ActionAdjustActivityTimes->trigger();
  ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();
  const std::string sent = World.RequestsOf("update").back();
  EXPECT_NE(sent.find("workflowactivityid=\"5\""), std::string::npos);
  // The whole attribute is searched for, so the award's reference to activity 4 as a prerequisite,
  // held in prerequisiteactivityid, does not count as a match.
  EXPECT_EQ(sent.find("workflowactivityid=\"4\""), std::string::npos) << "only what moved is sent";

  auto session = SecondSession();
  auto second = OpenWindow(*session);
  const TXMLNode award = FindActivity(second->Workflow(), "5");
  EXPECT_EQ(award.GetAttribute("starttime"), "2027-01-08T17:00:00");
  // Eight days after 8 January 17:00 is 16 January 17:00, and nine hours more give 17 January
  // 02:00. Postponing moves both ends and leaves the length alone.
  EXPECT_EQ(award.GetAttribute("endtime"), "2027-01-17T02:00:00") << "its eight days and nine hours kept";
  // The selected attribute is a mark the times dialog sets on its own working copy; it must not
  // reach the service.
  EXPECT_FALSE(award.HasAttribute("selected"));

  // Cancel after a move asks first.
  Prompt.ExpectModal("TFormWorkflowActivityTimes", [&](IModalForm& modal) -> TModalResult {
    auto& dialog = dynamic_cast<TFormWorkflowActivityTimes&>(modal);
    dialog.ExecuteLinkAction("ActionSelectActivity", "4");
    dialog.ActionOptimizeDependencies->trigger();
    EXPECT_TRUE(dialog.Times().Changed());
    Prompt.ExpectMessageDlg("By not clicking Finish, you will cancel any changes you have made.", mrYes);
    dialog.ButtonCancel->Click();
    return mrNone;
  });
  // The save above has already recorded an update, so the number is noted before the dialog opens
  // and compared afterwards. An empty list could not be expected here.
  const std::size_t updates = World.RequestsOf("update").size();
  second->ActionAdjustActivityTimes->trigger();
  EXPECT_EQ(World.RequestsOf("update").size(), updates) << "cancelled, nothing sent";
}

// A trigger deleted on the editor's Triggers page goes with the activity and the whole workflow
// is read again; the page's date link opens the editor on the date alone.
TEST_F(ActivityWindows, TriggersChangedInTheEditorGoWithTheActivity) {
  // Three dialogs in turn: the editor opened by a page link and cancelled, the times dialog to
  // clear the conflict, then the full editor on the bids, where the description is changed and a
  // trigger deleted in one save.
  auto form = OpenWindow(*GQuarnelServer);
  Prompt.ExpectModal("TFormWorkflowActivityEditor", [&](IModalForm& modal) -> TModalResult {
    auto& dialog = Editor(modal);
    // Mask 2 limits the editor to its date page. The test has selected nothing in the tree, so it
    // is the key in the link's data that picks the award.
    EXPECT_EQ(dialog.Editor().Mask(), 2);
    EXPECT_EQ(dialog.Editor().Name(), "Award decision");
    // Nothing was changed, so cancelling asks no question, and none is queued.
    return mrCancel;
  });
  form->ExecuteLinkAction("ActionActivityDateTimeBrowser", "workflowactivityid=5");
  ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();

  // The sample's conflict resolved first, so that the editor's date page has nothing to adjust.
  Prompt.ExpectModal("TFormWorkflowActivityTimes", [&](IModalForm& times) -> TModalResult {
    auto& adjust = dynamic_cast<TFormWorkflowActivityTimes&>(times);
    adjust.ExecuteLinkAction("ActionSelectActivity", "5");
    adjust.ActionPostponeActivity->trigger();
    adjust.ButtonFinish->Click();
    return mrNone;
  });
  form->ActionAdjustActivityTimes->trigger();
  ASSERT_TRUE(form->SelectNode(wnkActivity, "workflowactivityid", "4"));
  Prompt.ExpectModal("TFormWorkflowActivityEditor", [&](IModalForm& modal) -> TModalResult {
    auto& dialog = Editor(modal);
    dialog.Editor().SetDescription("Preliminary bids for every lot.");
    // Four clicks lead from the general page over date, statuses and attendees to the triggers.
    // The date page lets the second one pass without a question because the conflict was resolved
    // beforehand.
    dialog.ButtonNext->Click();
    dialog.ButtonNext->Click();
    dialog.ButtonNext->Click();
    dialog.ButtonNext->Click();
    EXPECT_EQ(dialog.PageControl->ActivePage(), dialog.TabSheetTriggers);
    // Rows whose second column reads (none) are left out; the others are selected together, so
    // that one deletion and one question cover them.
    for (int row = 0; row < dialog.ListViewTriggers->topLevelItemCount(); ++row)
      if (dialog.ListViewTriggers->topLevelItem(row)->text(1) != "(none)") dialog.ListViewTriggers->topLevelItem(row)->setSelected(true);
    Prompt.ExpectMessageDlg("Are you sure you want to delete the selected trigger(s)?", mrOk);
    dialog.ActionDeleteTrigger->trigger();
    dialog.ButtonNext->Click();
    return mrNone;
  });
  form->ActionActivityProperties->trigger();
  ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();
  const std::string sent = World.RequestsOf("update").back();
  // The blank after the name matters: without it the search would also match the workflowactivity
  // element that is meant to be sent.
  EXPECT_EQ(sent.find("<qn:workflow "), std::string::npos) << "the activity alone";
  EXPECT_NE(sent.find("modifiedtriggers=\"true\""), std::string::npos);
  // The deleted trigger still has to be named in the request, as the first one under the triggers
  // element. The text is matched exactly, with the namespace declaration ahead of the key.
  EXPECT_NE(sent.find("<qn:triggers><qn:trigger xmlns:qn=\"quarnel-node-2.2\" workflowtriggerid=\"82\""), std::string::npos) << sent;
  EXPECT_FALSE(FindTrigger(form->Workflow(), "82")) << "the reminder went";

  auto session = SecondSession();
  auto second = OpenWindow(*session);
  EXPECT_FALSE(FindTrigger(second->Workflow(), "82"));
  // Shows that the deletion took only the triggers of the activity being edited.
  EXPECT_TRUE(FindTrigger(second->Workflow(), "81")) << "the survey's trigger stays";
  EXPECT_EQ(FindActivity(second->Workflow(), "4").GetAttribute("description"), "Preliminary bids for every lot.");
}

// A click on a check box of the prerequisites, the groups or the attendees ticks it; the list is
// written again around the row Qt is still handling, and the dialog lives on.
TEST_F(ActivityWindows, ClickedCheckBoxesOfTheActivitysListsTick) {
  auto form = OpenWindow(*GQuarnelServer);
  ASSERT_TRUE(form->SelectNode(wnkActivity, "workflowactivityid", "4"));
  // The clicks are aimed at positions on the screen, so the dialog has to be visible and laid out
  // first; handling the waiting events lets Qt do that.
  const auto shown = [](TFormWorkflowActivityEditor& dialog) {
    dialog.resize(900, 700);
    dialog.show();
    QApplication::processEvents();
  };
  // The first row the user may tick, by its flags.
  const auto userCheckable = [](Qt::ItemFlags flags) {
    // Both flags are needed: Qt's item views ignore a click on the box of a row that is disabled
    // or not checkable by the user.
    return (flags & Qt::ItemIsUserCheckable) && (flags & Qt::ItemIsEnabled);
  };

  Prompt.ExpectModal("TFormWorkflowActivityEditor", [&](IModalForm& modal) -> TModalResult {
    auto& dialog = Editor(modal);
    shown(dialog);
    QTreeWidget* list = dialog.ListViewDependencies;
    int row = 0;
    while (row < list->topLevelItemCount() && !userCheckable(list->topLevelItem(row)->flags())) ++row;
    EXPECT_LT(row, list->topLevelItemCount()) << "a prerequisite to tick";
    // The handler returns a value, so gtest's ASSERT macros cannot be used in it. EXPECT records
    // the failure and the return keeps the lines below from using a row that does not exist.
    if (row == list->topLevelItemCount()) return mrCancel;
    // State and name are copied before the click because the list is written again by it.
    // Afterwards the row is fetched anew by its number, as a pointer kept from before might refer
    // to an item that is gone.
    const Qt::CheckState before = list->topLevelItem(row)->checkState(0);
    const std::string name = list->topLevelItem(row)->text(0).toStdString();
    ClickCheckBox(list, list->model()->index(row, 0));
    QApplication::processEvents();
    EXPECT_LT(row, list->topLevelItemCount());
    if (row >= list->topLevelItemCount()) return mrCancel;
    EXPECT_NE(list->topLevelItem(row)->checkState(0), before) << name;
    EXPECT_EQ(list->topLevelItem(row)->text(0).toStdString(), name);
    // The tick counts as a change, so the mrCancel returned below leads to this question.
    Prompt.ExpectMessageDlg("By not clicking Finish, you will cancel any changes you have made.", mrYes);
    return mrCancel;
  });
  form->ActionActivityDateTime->trigger();
  ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();

  Prompt.ExpectModal("TFormWorkflowActivityEditor", [&](IModalForm& modal) -> TModalResult {
    auto& dialog = Editor(modal);
    shown(dialog);
    // The groups ticked and unticked, each by a click, until the attendees stand on their own.
    QListWidget* groups = dialog.CheckListBoxGroups;
    const auto clickGroup = [&](int row) {
      const Qt::CheckState before = groups->item(row)->checkState();
      ClickCheckBox(groups, groups->model()->index(row, 0));
      QApplication::processEvents();
      EXPECT_NE(groups->item(row)->checkState(), before) << groups->item(row)->text().toStdString();
    };
    int first = -1;
    for (int row = 0; row < groups->count(); ++row)
      if (userCheckable(groups->item(row)->flags())) {
        // Remembers the first group that can be ticked and unticks those already ticked, so that
        // no attendee is covered by a group any more.
        if (first < 0) first = row;
        if (groups->item(row)->checkState() == Qt::Checked) clickGroup(row);
      }
    EXPECT_GE(first, 0) << "a group to tick";
    if (first < 0) return mrCancel;
    // Two clicks tick the group and untick it again. Both directions are tried, and the attendees
    // end up uncovered as before.
    clickGroup(first);
    clickGroup(first);

    QTreeWidget* attendees = dialog.ListViewAttendees;
    int attendee = 0;
    // A partial tick means that the attendee comes in through a group. The first row without one
    // can be ticked on its own.
    while (attendee < attendees->topLevelItemCount() && attendees->topLevelItem(attendee)->checkState(0) == Qt::PartiallyChecked)
      ++attendee;
    EXPECT_LT(attendee, attendees->topLevelItemCount()) << "an attendee on its own";
    if (attendee == attendees->topLevelItemCount()) return mrCancel;
    const Qt::CheckState attendeeBefore = attendees->topLevelItem(attendee)->checkState(0);
    ClickCheckBox(attendees, attendees->model()->index(attendee, 0));
    QApplication::processEvents();
    EXPECT_NE(attendees->topLevelItem(attendee)->checkState(0), attendeeBefore);
    Prompt.ExpectMessageDlg("By not clicking Finish, you will cancel any changes you have made.", mrYes);
    return mrCancel;
  });
  form->ActionActivityAttendees->trigger();
  ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();
}

// "Edit Time..." opens the editor on the date alone; what it finished takes the selected
// activity's place and the conflicts are computed again.
TEST_F(ActivityWindows, EditTimeReplacesTheSelectedActivity) {
  auto form = OpenWindow(*GQuarnelServer);
  Prompt.ExpectModal("TFormWorkflowActivityTimes", [&](IModalForm& modal) -> TModalResult {
    auto& dialog = dynamic_cast<TFormWorkflowActivityTimes&>(modal);
    EXPECT_FALSE(dialog.ActionEditSelectedActivity->isEnabled());
    dialog.ExecuteLinkAction("ActionSelectActivity", "5");
    EXPECT_TRUE(dialog.Times().Conflict());
    // Queued from inside the first handler: the editor opens on top of the times dialog when its
    // edit action is triggered below, and both are open at the same time.
    Prompt.ExpectModal("TFormWorkflowActivityEditor", [&](IModalForm& editor) -> TModalResult {
      auto& activity = Editor(editor);
      EXPECT_EQ(activity.Editor().Mask(), 2);
      activity.Editor().SetStart(ISOToDateTime("2027-01-13T08:00:00"));
      activity.UpdateControls();
      activity.ButtonNext->Click();  // no question: the times dialog resolves the conflicts itself
      return mrNone;
    });
    dialog.ActionEditSelectedActivity->trigger();
    EXPECT_EQ(dialog.Times().Selected().GetAttribute("starttime"), "2027-01-13T08:00:00");
    // Only the start was set, and the end follows with the length kept: 13 January 08:00 plus
    // eight days and nine hours is 21 January 17:00.
    EXPECT_EQ(dialog.Times().Selected().GetAttribute("endtime"), "2027-01-21T17:00:00");
    // The edited activity replaces the old element, so the mark has to be carried over, or the
    // dialog would be left without a selected activity.
    EXPECT_EQ(dialog.Times().Selected().GetAttribute("selected"), "true");
    EXPECT_FALSE(dialog.Times().Conflict());
    EXPECT_TRUE(dialog.ButtonFinish->isEnabled());
    dialog.ButtonFinish->Click();
    return mrNone;
  });
  form->ActionAdjustActivityTimes->trigger();
  ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();
  EXPECT_EQ(FindActivity(form->Workflow(), "5").GetAttribute("starttime"), "2027-01-13T08:00:00");
}

// Adjusted times are sent before their dialog closes: with the service gone the failure is told
// while the dialog is still open with the postponed activity, and the window's copy is as it was.
TEST_F(ActivityWindows, AFailedAdjustTimesSaveKeepsTheDialogOpenWithTheAdjustment) {
  auto form = OpenWindow(*GQuarnelServer);
  // The copy is kept as text, which later changes to the document cannot touch.
  const std::string before = form->Workflow().Xml();
  Prompt.ExpectModal("TFormWorkflowActivityTimes", [&](IModalForm& modal) -> TModalResult {
    auto& dialog = dynamic_cast<TFormWorkflowActivityTimes&>(modal);
    dialog.ExecuteLinkAction("ActionSelectActivity", "5");
    dialog.ActionPostponeActivity->trigger();
    EXPECT_TRUE(dialog.ButtonFinish->isEnabled());
    World.Service->Stop();
    dialog.ButtonFinish->Click();
    return mrNone;
  });
  std::string startWithTheMessage;
  // Called when the message comes up, the one moment that shows whether the dialog is still open.
  // If it had closed already, no form would match, the string would stay empty and the comparison
  // below would fail.
  Prompt.OnPrompt = [&](const TPromptCall& call) {
    if (call.Kind != TPromptKind::pkMessageDlg) return;
    for (TForm* open : TForm::Forms())
      if (auto* times = dynamic_cast<TFormWorkflowActivityTimes*>(open); times && times->IsModal())
        startWithTheMessage = times->Times().Selected().GetAttribute("starttime");
  };
  Prompt.ExpectMessageDlg("", mrOk);  // the failed connection
  form->ActionAdjustActivityTimes->trigger();
  ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();
  // The function holds references to local variables of this test, so it is removed before they go
  // out of scope.
  Prompt.OnPrompt = nullptr;
  EXPECT_EQ(startWithTheMessage, "2027-01-08T17:00:00") << "the dialog had closed before its save failed";
  EXPECT_EQ(form->Workflow().Xml(), before) << "the copy is as it was";
}

TEST_F(ActivityWindows, ARefusedSaveLeavesTheCopyAsItWas) {
  auto form = OpenWindow(*GQuarnelServer);
  ASSERT_TRUE(form->SelectNode(wnkActivity, "workflowactivityid", "3"));
  const std::string before = form->Workflow().Xml();
  Prompt.ExpectModal("TFormWorkflowActivityEditor", [&](IModalForm& modal) -> TModalResult {
    auto& dialog = Editor(modal);
    Type(dialog.EditName, "Questions and answers");
    // Meanwhile the forum is deleted in another session.
    auto session = SecondSession();
    // Deleted while the editor is already open: opening it still succeeds and only the save is
    // refused. The two keys, activity 3 and project 102, are all the request carries.
    TWorkflowService(*session).DeleteActivity(LoadWorkflowXML(
        "<qn:workflowactivity xmlns:qn=\"quarnel-node-2.2\" workflowactivityid=\"3\" internaleventid=\"102\"/>"));
    dialog.ButtonNext->Click();
    return mrNone;
  });
  // The refusal is told while the editor is still open with what was typed.
  std::string nameWithTheMessage;
  Prompt.OnPrompt = [&](const TPromptCall& call) {
    if (call.Text.find("The activity does not exist.") == std::string::npos) return;
    for (TForm* open : TForm::Forms())
      if (auto* editor = dynamic_cast<TFormWorkflowActivityEditor*>(open); editor && editor->IsModal())
        nameWithTheMessage = editor->EditName->text().toStdString();
  };
  Prompt.ExpectMessageDlg("The activity does not exist.", mrOk);
  form->ActionActivityGeneralInformation->trigger();
  ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();
  Prompt.OnPrompt = nullptr;
  EXPECT_EQ(nameWithTheMessage, "Questions and answers") << "the editor had closed before its save failed";
  EXPECT_EQ(form->Workflow().Xml(), before) << "the copy is as it was";
  // The window still lists the forum although the service has deleted it, because a refused save
  // does not renew the copy. The next action can therefore still be started on the selected node.
  EXPECT_EQ(FindActivity(form->Workflow(), "3").GetAttribute("name"), "Clarification forum");

  // The forum gone, its editor cannot even be opened.
  Prompt.ExpectMessageDlg("The activity does not exist.", mrOk);
  form->ActionActivityStatuses->trigger();
  EXPECT_EQ(form->Workflow().Xml(), before);
}

// Pictures of the pages and of "Adjust Activity Times" with the program's own browser for a
// person to look at: run under Xvfb with --gtest_also_run_disabled_tests, WORKFLOW_REAL_BROWSER=1
// and WORKFLOW_SCREENSHOT_DIR set to a folder.
TEST_F(ActivityWindows, DISABLED_TimesScreenshots) {
  ASSERT_NE(std::getenv("WORKFLOW_SCREENSHOT_DIR"), nullptr);
  auto form = OpenWindow(*GQuarnelServer);
  Prompt.ExpectModal("TFormWorkflowActivityTimes", [&](IModalForm& modal) -> TModalResult {
    auto& dialog = dynamic_cast<TFormWorkflowActivityTimes&>(modal);
    dialog.resize(1400, 900);
    dialog.ExecuteLinkAction("ActionSelectActivity", "5");
    EXPECT_TRUE(dialog.WebBrowserChart->WaitForDocument(20000));
    // Sixty rounds of 50 milliseconds give the browser about three seconds, with events handled
    // all the while, to paint the loaded chart before the picture is taken.
    for (int i = 0; i < 60; ++i) {
      QApplication::processEvents();
      usleep(50000);
    }
    Shot(dialog, "activity-times-browser.png");
    return mrCancel;
  });
  form->ActionAdjustActivityTimes->trigger();
}

}  // namespace
