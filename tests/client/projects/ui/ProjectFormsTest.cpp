// The messages and clone dialogs driven as a user drives them, through the scripted prompt; and
// the messages command with the real dialog against the stand-in service.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTimeEdit>

#include <functional>
#include <memory>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/projects/UnitProjectCommands.h"
#include "client/projects/ui/UnitFormCloneEvent.h"
#include "client/projects/ui/UnitFormEventMessages.h"
#include "client/projects/ui/UnitProjectEntryPoints.h"
#include "client/shell/UnitProjectCommandEntryPoints.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/shell/NavigationTestSupport.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using namespace projects_test;


// The messages are out of time order, and the deleted one lies between the other two by time. A
// list that did not sort or did not filter would therefore differ visibly from "b", "a".
const std::string ThreeMessages = "<qn:messages " + Qn +
                                  " internaleventid=\"101\">"
                                  "<qn:message messageid=\"1\" messagedatetime=\"2026-09-30T08:00:00\" messagetext=\"a\"/>"
                                  "<qn:message messageid=\"2\" messagedatetime=\"2026-09-30T10:00:00\" messagetext=\"b\"/>"
                                  "<qn:message messageid=\"3\" messagedatetime=\"2026-09-30T09:00:00\" messagetext=\"c\" "
                                  "deleted=\"true\"/></qn:messages>";

class ProjectForms : public ::testing::Test {
protected:
  // A fixed zone makes the displayed times the same on every machine. Berlin is two hours ahead of
  // UTC on the summer dates used here. TearDown sets the zone back to empty so that the setting
  // does not stay behind for other tests.
  void SetUp() override { SetLocalTimeZone("Europe/Berlin"); }
  void TearDown() override {
    SetLocalTimeZone("");
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
    EXPECT_TRUE(Prompt.Unexpected.empty());
  }
  // Reads one column from top to bottom. A negative index means the caption, where the message
  // list has its time; 0 is the first sub item, the text.
  static std::vector<std::string> Column(TListView* list, int subItem) {
    std::vector<std::string> texts;
    for (int i = 0; i < list->ItemCount(); ++i)
      texts.push_back(subItem < 0 ? list->Items(i)->Caption() : list->Items(i)->SubItem(subItem));
    return texts;
  }
  TScriptedQuarnelPrompt Prompt;
  // Declared after Prompt so that it is destroyed first, while the prompt it refers to is still
  // alive.
  TQuarnelPromptScope Scope{Prompt};
};

}  // namespace

TEST_F(ProjectForms, MessagesListNewestFirstAndAnUnchangedEditLeavesFinishDisabled) {
  auto form = CreateForm<TFormEventMessages>();
  Prompt.ExpectModal("TFormEventMessages", [&](IModalForm&) {
    EXPECT_EQ(Column(form->ListView, 0), (std::vector<std::string>{"b", "a"})) << "the deleted message is not shown";
    // The stored times are UTC: 10:00 becomes 12:00 PM and 08:00 becomes 10:00 AM in the zone set
    // by the fixture.
    EXPECT_EQ(Column(form->ListView, -1), (std::vector<std::string>{"9/30 12:00 PM", "9/30 10:00 AM"}));
    EXPECT_FALSE(form->ActionFinish->Enabled());
    EXPECT_FALSE(form->ButtonBack->isEnabled());
    form->ListView->Items(1)->SetSelected(true);
    // Enabled states are refreshed explicitly before they are read, because the test does not wait
    // for the application to do it when idle.
    form->ActionList->UpdateActions();
    EXPECT_TRUE(form->ActionEditMessage->Enabled());
    // Answers the question with the text the message already has. The edit is confirmed, but as
    // nothing differs Finish has to stay disabled.
    Prompt.ExpectInputQuery("Enter the message text:", true, "a");
    form->ListView->OnDblClick(form->ListView);
    form->ActionList->UpdateActions();
    EXPECT_FALSE(form->ActionFinish->Enabled()) << "nothing changed";
    return mrCancel;
  });
  EXPECT_FALSE(form->Execute(ThreeMessages));
  // The first message in the XML is still the one of 08:00, although the list shows it last:
  // sorting is a matter of display and leaves the order and the stored times alone.
  EXPECT_EQ(GetAttribute(LoadXML(form->GetXML()).FirstChild(), "messagedatetime"), "2026-09-30T08:00:00");
}

TEST_F(ProjectForms, MessagesCreateEditDeleteAndBlank) {
  auto form = CreateForm<TFormEventMessages>();
  Prompt.ExpectModal("TFormEventMessages", [&](IModalForm&) {
    // A blank text is refused and changes nothing.
    Prompt.ExpectInputQuery("Enter the message text:", true, "");
    // The refusal reaches the caller as an exception, and the list must still have its two rows.
    EXPECT_EQ(ErrorOf([&] { form->ActionCreateNewMessage->Execute(); }), "The message cannot be blank.  Please try again.");
    EXPECT_EQ(form->ListView->ItemCount(), 2);
    // A new message goes on top, selected alone.
    form->ListView->Items(1)->SetSelected(true);
    Prompt.ExpectInputQuery("Enter the message text:", true, "Fresh");
    form->ActionCreateNewMessage->Execute();
    EXPECT_EQ(Column(form->ListView, 0), (std::vector<std::string>{"Fresh", "b", "a"}));
    EXPECT_EQ(form->ListView->SelectedIndexes(), std::vector<int>{0});
    EXPECT_TRUE(form->ActionFinish->Enabled());
    // Deleting two asks the plural question; Cancel keeps them.
    form->ListView->Items(1)->SetSelected(true);
    form->ListView->Items(2)->SetSelected(true);
    // Takes the new message out of the selection, which leaves "b" and "a". Editing needs a single
    // message, so its action must be disabled for these two.
    form->ListView->Items(0)->SetSelected(false);
    form->ActionList->UpdateActions();
    EXPECT_FALSE(form->ActionEditMessage->Enabled());
    // The wording follows the number of selected rows. The same deletion is asked twice, once
    // cancelled with three rows left and once confirmed with one left.
    Prompt.ExpectMessageDlg("Are you sure you want to delete the selected messages?", mrCancel);
    form->ActionDeleteMessage->Execute();
    EXPECT_EQ(form->ListView->ItemCount(), 3);
    Prompt.ExpectMessageDlg("Are you sure you want to delete the selected messages?", mrOk);
    form->ActionDeleteMessage->Execute();
    EXPECT_EQ(Column(form->ListView, 0), (std::vector<std::string>{"Fresh"}));
    form->ListView->Items(0)->SetSelected(true);
    // With one row selected the question is in the singular. Cancel keeps "Fresh", which the sent
    // XML must contain.
    Prompt.ExpectMessageDlg("Are you sure you want to delete the selected message?", mrCancel);
    form->ActionDeleteMessage->Execute();
    form->ActionFinish->Execute();
    return mrNone;
  });
  ASSERT_TRUE(form->Execute(ThreeMessages));
  const TXMLNode sent = LoadXML(form->GetXML());
  EnsureQnSelection(sent);
  // Deleted messages are marked, not removed: "c" came in deleted, and "b" and "a" were added by
  // the confirmed question, which makes three.
  EXPECT_EQ(sent.SelectNodes("qn:message[@deleted = 'true']").Length(), 3);
  EXPECT_EQ(GetAttribute(sent.SelectSingleNode("qn:message[@messagetext = 'Fresh']"), "modified"), "true");
}

TEST_F(ProjectForms, MessagesCommandWithTheDialogAgainstTheStandIn) {
  permission_test::TSignedInWorld world;
  auto form = CreateForm<TFormEventMessages>();
  Prompt.ExpectModal("TFormEventMessages", [&](IModalForm&) {
    EXPECT_EQ(form->ListView->ItemCount(), 3);
    Prompt.ExpectInputQuery("Enter the message text:", true, "Saved through the dialog");
    form->ActionCreateNewMessage->Execute();
    // Queued after the messages were loaded, so the error meets the next request, the update that
    // follows Finish.
    world.Service->PushStatusHead(TLocalService::ErrorHead("Try again later."));
    // After the failed update the dialog comes back on the edited list.
    Prompt.ExpectModal("TFormEventMessages", [&](IModalForm&) {
      EXPECT_EQ(form->ListView->Items(0)->SubItem(0), "Saved through the dialog") << "the edits are kept";
      form->ActionList->UpdateActions();
      // Finish must be enabled without another edit, or the user could not send the kept changes
      // again.
      EXPECT_TRUE(form->ActionFinish->Enabled());
      form->ActionFinish->Execute();
      return mrNone;
    });
    form->ActionFinish->Execute();
    return mrNone;
  });
  std::vector<std::string> errors;
  // The command returns true as its second try succeeds; the failure of the first is passed to the
  // callback, so one error is expected.
  EXPECT_TRUE(EditProjectMessages(*GQuarnelServer, "101", *form,
                                  [&](const std::exception& error) { errors.push_back(error.what()); }));
  EXPECT_EQ(errors.size(), 1u);
  // Asks the service again rather than trusting the dialog. Exactly one copy of the text shows
  // that the failed try left none behind.
  const TXMLNode stored = GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(EventMessagesRequest("101")));
  EnsureQnSelection(stored);
  EXPECT_EQ(stored.SelectNodes("qn:message[@messagetext = 'Saved through the dialog']").Length(), 1);
}

TEST_F(ProjectForms, CloneNameStartTimeAndParts) {
  auto form = CreateForm<TFormCloneEvent>();
  const TXMLNode source = LoadXML("<qn:event " + Qn + " internaleventid=\"101\"/>");
  // "Clone of Project: " has 18 characters, so 183 more make 201, one over the 200 that remain:
  // the expected name keeps 182 of them.
  source.SetAttribute("name", std::string(183, 'x'));
  // LoadSource itself shows the warning, so it has to be queued before the call.
  Prompt.ExpectMessage("will be truncated");
  form->LoadSource(source.Xml());
  EXPECT_EQ(form->EditEventName->text().toStdString(), "Clone of Project: " + std::string(182, 'x'));
  // Without a start: today at noon, pickers disabled.
  EXPECT_FALSE(form->DateTimePickerStartDate->isEnabled());
  EXPECT_FALSE(form->DateTimePickerStartTime->isEnabled());
  EXPECT_EQ(form->DateTimePickerStartTime->time(), QTime(12, 0));
  // The start is a day count with the time as its fraction. Cutting off the whole days leaves 0.5,
  // which is noon.
  EXPECT_DOUBLE_EQ(form->StartTime() - static_cast<double>(static_cast<long long>(form->StartTime())), 0.5);

  form->CheckBoxBids->setChecked(true);
  // The handler is run directly with attendees still ticked, so the dependent boxes are brought up
  // to date before the click below.
  form->CheckBoxAttendeesClick();
  form->CheckBoxSurveyResponsesAndEvaluations->setChecked(true);
  // Unticks the attendees. Bids and survey answers depend on them, so both boxes must be cleared
  // as well as disabled; otherwise a hidden choice would still go into the clone.
  form->CheckBoxAttendees->click();
  EXPECT_FALSE(form->CheckBoxBids->isEnabled());
  EXPECT_FALSE(form->CheckBoxBids->isChecked());
  EXPECT_FALSE(form->CheckBoxSurveyResponsesAndEvaluations->isEnabled());
  EXPECT_FALSE(form->CheckBoxSurveyResponsesAndEvaluations->isChecked());
  form->CheckBoxAttendees->click();
  EXPECT_TRUE(form->CheckBoxBids->isEnabled());
  EXPECT_FALSE(form->CheckBoxBids->isChecked()) << "enabled again, still unchecked";

  form->ActionList->UpdateActions();
  EXPECT_TRUE(form->ActionFinish->Enabled());
  form->EditEventName->clear();
  form->ActionList->UpdateActions();
  EXPECT_FALSE(form->ActionFinish->Enabled()) << "no name, no Finish";

  // A source with a start shows it in local time.
  auto timed = CreateForm<TFormCloneEvent>();
  // 12:30 UTC is 14:30 in Berlin in July, and the picker has to show the local time.
  timed->LoadSource("<qn:event " + Qn + " name=\"T\" starttime=\"2026-07-01T12:30:00\"/>");
  EXPECT_TRUE(timed->DateTimePickerStartDate->isEnabled());
  EXPECT_EQ(timed->DateTimePickerStartDate->date(), QDate(2026, 7, 1));
  EXPECT_EQ(timed->DateTimePickerStartTime->time(), QTime(14, 30));
  timed->DateTimePickerStartTime->setTime(QTime(15, 0));
  // The way back: 15:00 local is written as 13:00 UTC.
  EXPECT_EQ(LoadXML(timed->GetCloneXML()).GetAttribute("newstarttime"), "2026-07-01T13:00:00");
}

TEST_F(ProjectForms, CloneFinishRefusalsKeepTheDialogOpen) {
  auto form = CreateForm<TFormCloneEvent>();
  // The source holds one bid and one questionnaire, the two things the refusals below are about.
  form->LoadSource("<qn:event " + Qn + " name=\"P\"><qn:lotgroups><qn:lotgroup><qn:lot><qn:bidhistory><qn:bid/>"
                   "</qn:bidhistory></qn:lot></qn:lotgroup></qn:lotgroups><qn:eventpackage><qn:questionnaires>"
                   "<qn:questionnaire/></qn:questionnaires></qn:eventpackage></qn:event>");
  // Says that new projects will be sealed. This, together with the ticked Bids box, is what causes
  // the first refusal.
  form->SetSubdomainInfo(LoadXML("<qn:subdomaininfo " + Qn + " sealedprojects=\"1\"/>"));
  form->CheckBoxBids->setChecked(true);
  EXPECT_EQ(ErrorOf([&] { form->ActionFinishExecute(); }),
            "The bids cannot be cloned because the new project will be sealed.  Please uncheck the Bids selection and "
            "try again.");
  EXPECT_EQ(form->ModalResult(), mrNone);
  // Bids stays ticked, so both reasons to refuse now apply. The message expected is the one about
  // surveys, which means that check comes before the one for bids.
  form->CheckBoxSurveyResponsesAndEvaluations->setChecked(true);
  EXPECT_NE(ErrorOf([&] { form->ActionFinishExecute(); }).find("one or more surveys in this project are locked"),
            std::string::npos);
  // With both boxes cleared neither reason applies, and the same form can finish after two
  // refusals.
  form->CheckBoxBids->setChecked(false);
  form->CheckBoxSurveyResponsesAndEvaluations->setChecked(false);
  EXPECT_EQ(ErrorOf([&] { form->ActionFinishExecute(); }), "");
  EXPECT_EQ(form->ModalResult(), mrOk);
}

// What the program installs at start: the shell's project commands reach this module's dialogs.
TEST_F(ProjectForms, TheInstalledCommandsOpenTheDialogs) {
  permission_test::TSignedInWorld world;
  InstallProjectCommandEntryPoints();
  const TProjectCommandEntryPoints points = GetProjectCommandEntryPoints();
  // Fatal checks, as the rest of the test calls both entry points.
  ASSERT_TRUE(points.EventMessages);
  ASSERT_TRUE(points.CloneEvent);
  TFakeNavigationTreeHost host;
  TQuarnelNavigationTree tree(host);
  TNavigationNode project(nullptr, nkEvent);
  project.Data().SetXmlNode(LoadXML("<qn:event " + Qn + " internaleventid=\"101\" name=\"Steel tender\"/>"));

  Prompt.ExpectModal("TFormEventMessages", [](IModalForm&) { return mrCancel; });
  points.EventMessages(tree, project);
  // The messages are fetched once to fill the dialog, and cancelling it must not cause a second
  // request.
  EXPECT_EQ(world.RequestsOf("messages").size(), 1u);

  Prompt.ExpectModal("TFormCloneEvent", [](IModalForm&) { return mrCancel; });
  points.CloneEvent(tree, project);
  EXPECT_TRUE(world.RequestsOf("update").empty()) << "cancelled: nothing sent";

  // The same node now holds a project of type 9. No dialog is scripted this time, so the refusal
  // has to come before one opens.
  project.Data().SetXmlNode(LoadXML("<qn:event " + Qn + " internaleventid=\"101\" eventtype=\"9\"/>"));
  EXPECT_EQ(ErrorOf([&] { points.CloneEvent(tree, project); }),
            "The cloning of Dutch Auctions is not allowed at this time.");
  // The entry points are shared by the whole program, so they are emptied here to keep later tests
  // from reaching these dialogs.
  SetProjectCommandEntryPoints({});
}
