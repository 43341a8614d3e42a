// Reminders and notifications as their dialogs and pages edit them: offsets and units into the
// trigger elements, recipients switched off instead of removed, the checks on OK, and the two
// trigger lists sent to the stand-in over HTTPS and read back by a second login; a notification
// nobody receives is refused and the store keeps what it had.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/performance/UnitScorecardPermissions.h"
#include "client/performance/UnitScorecardTriggerEditing.h"
#include "platform/rtl/SysUtils.h"
#include "tests/client/core/ConnectionTestSupport.h"
#include "tests/client/performance/PerformanceTestSupport.h"

using namespace performance_test;

namespace {

// Ignores the first argument and returns what follows the first '|' of the literal, so "x|before"
// gives "before". Without a '|', find returns npos, npos + 1 wraps to 0 and the whole text comes
// back.
std::string Plain(const char*, const char* literal) {
  const std::string text = literal;
  return text.substr(text.find('|') + 1);
}

class TriggerEditing : public TScorecardTest {};

TEST_F(TriggerEditing, OffsetsAndUnitsBecomeTheTriggerElementsAndTheCaption) {
  struct Case {
    double Span;
    int Unit;
    int Event;
    double Days;
    const char* Field;
    const char* Caption;
  };
  // The expected days are the span times the unit's length, negated because a reminder runs ahead
  // of its event: 2 weeks are -14, 90 minutes are -90/1440 = -0.0625. A month counts as 30 days
  // and a year as 365, whatever the calendar says. Event 0 picks the start field ("open") and 1
  // the end field ("due").
  const Case cases[] = {
      {2, 3, 0, -14, "evaluationstarttime", "2 weeks before open"},
      {2, 2, 1, -2, "evaluationendtime", "2 days before due"},
      {90, 0, 0, -0.0625, "evaluationstarttime", "90 minutes before open"},
      {1.5, 1, 1, -0.0625, "evaluationendtime", "1.5 hours before due"},
      {3, 4, 1, -90, "evaluationendtime", "3 months before due"},
      {1, 5, 0, -365, "evaluationstarttime", "1 years before open"},
      {0, 2, 1, 0, "evaluationendtime", "0 days before due"},
  };
  for (const Case& c : cases) {
    TScorecardReminderEditor editor(nullptr);
    TReminderValues values = editor.Read("42");
    values.TimeSpan = c.Span;
    values.TimeType = c.Unit;
    values.Event = c.Event;
    editor.Store(values);
    TQVScheduledTriggerTimeTemplate& time = editor.Template().GetTimeTemplates().GetList().GetItem(0);
    // Compared with a tolerance because the days come from floating-point arithmetic on fractions
    // of a day.
    EXPECT_NEAR(time.GetTimeInDays().GetAsFloat(), c.Days, 1e-12) << c.Caption;
    EXPECT_EQ(time.GetTimeType().GetAsInteger(), c.Unit) << c.Caption;
    EXPECT_EQ(editor.Template().GetDateField().GetAsString(), c.Field) << c.Caption;
    // The caption joins number, unit and event without a singular form, hence "1 years before
    // open".
    EXPECT_EQ(ReminderCaption(editor.Template(), Plain), c.Caption);
    // Read back as the dialog shows it.
    TScorecardReminderEditor again(&editor.Template());
    // 90 minutes and 1.5 hours both store -0.0625 days, so the days alone cannot restore what the
    // user typed. The stored time type decides the unit, and the span is worked out from it.
    const TReminderValues shown = again.Read("");
    EXPECT_NEAR(shown.TimeSpan, c.Span, 1e-9) << c.Caption;
    EXPECT_EQ(shown.TimeType, c.Unit);
    EXPECT_EQ(shown.Event, c.Event);
  }
}

TEST_F(TriggerEditing, ANewReminderStartsAtTheDueDateWithTheDefaultSender) {
  TScorecardReminderEditor editor(nullptr);
  const TReminderValues values = editor.Read("42");
  EXPECT_EQ(values.TimeSpan, 0);
  EXPECT_EQ(values.TimeType, 2);
  EXPECT_EQ(values.Event, 1);
  EXPECT_EQ(values.SenderUserID, "42");
  EXPECT_TRUE(editor.Read("").SenderUserID.empty()) << "inside a child subdomain nobody is preselected";
  // The editor must build the scorecard's own kind of alert action, since that is the class
  // holding the evaluation statuses the dialog edits.
  EXPECT_NE(dynamic_cast<TQVScorecardTriggerAlertAction*>(&editor.Template().GetAlertAction()), nullptr);
  EXPECT_FALSE(editor.NeedsEvaluationStatuses()) << "a new action has nothing stored to ask for";
}

TEST_F(TriggerEditing, RecipientsAndStatusesAreSwitchedOffNotRemoved) {
  // A stored reminder with three recipient constants and one status entry, of type 1 for constant
  // 1901. The status list is already part of the element, so the editor is expected not to ask for
  // it.
  auto stored = Load<TQVScheduledTriggerTemplate>(
      "<qn:scheduledtriggertemplate triggertemplateid=\"5\" triggerobjectname=\"qn:scorecardsession\" "
      "datefield=\"evaluationendtime\"><qn:triggeralertaction triggeralertactionid=\"7\" triggertemplateid=\"5\" "
      "alerteruserid=\"42\"><qn:emaildocument subject=\"Due soon\" body=\"Please finish.\"/>"
      "<qn:triggeralertactionpermissionconsts triggeralertactionid=\"7\">"
      "<qn:triggeralertactionpermissionconst permissionconst=\"1801\" triggeralertactionid=\"7\"/>"
      "<qn:triggeralertactionpermissionconst permissionconst=\"1901\" triggeralertactionid=\"7\"/>"
      "<qn:triggeralertactionpermissionconst permissionconst=\"1902\" triggeralertactionid=\"7\"/>"
      "</qn:triggeralertactionpermissionconsts><qn:scorecardtriggeralertactionevaluationstatuses "
      "triggeralertactionid=\"7\" received=\"1\"><qn:scorecardtriggeralertactionevaluationstatus "
      "triggeralertactionid=\"7\" permissionconst=\"1901\" evaluationstatustypeid=\"1\"/>"
      "</qn:scorecardtriggeralertactionevaluationstatuses></qn:triggeralertaction>"
      "<qn:scheduledtriggertimetemplates triggertemplateid=\"5\"><qn:scheduledtriggertimetemplate "
      "scheduledtriggertimetemplateid=\"9\" triggertemplateid=\"5\" timeindays=\"-2\" timetype=\"2\"/>"
      "</qn:scheduledtriggertimetemplates></qn:scheduledtriggertemplate>");
  TScorecardReminderEditor editor(stored.get());
  EXPECT_FALSE(editor.NeedsEvaluationStatuses());
  TReminderValues values = editor.Read("");
  EXPECT_EQ(values.SenderUserID, "42");
  EXPECT_TRUE(values.ViewReports);
  EXPECT_FALSE(values.EditScorecard);
  EXPECT_TRUE(values.EvaluateBidder);
  EXPECT_FALSE(values.EvaluateInternal);
  // The array index is the evaluation status type id: the single stored entry with id 1 sets only
  // the middle flag.
  EXPECT_EQ(values.BidderStatuses, (std::array<bool, 3>{false, true, false}));
  EXPECT_EQ(values.Subject, "Due soon");

  values.ViewReports = false;
  // Moves the choice from status 1 to status 0. Store then has to switch off the stored entry and
  // append a new one, which makes the two entries counted below.
  values.BidderStatuses = {true, false, false};
  editor.Store(values);
  ASSERT_TRUE(MessageOf([&] { editor.Validate(values); }).empty()) << MessageOf([&] { editor.Validate(values); });
  TQVTriggerAlertAction& action = editor.Template().GetAlertAction();
  TQVTriggerAlertActionPermissionConstList& recipients = action.GetPermissionConsts().GetList();
  ASSERT_EQ(recipients.Count(), 3) << "switched off, not removed";
  // Entry 0 is the constant 1801, the one that unchecking ViewReports switches off. It stays in
  // the list with its deleted flag set.
  EXPECT_TRUE(recipients.GetItem(0).GetIsDeleted().GetAsBoolean());
  // A cast to a reference throws std::bad_cast if the action is of another class, so the test
  // fails here instead of going on with a wrong object.
  auto& statuses = dynamic_cast<TQVScorecardTriggerAlertAction&>(action).GetEvaluationStatuses();
  ASSERT_EQ(statuses.GetItems().Count(), 2);
  EXPECT_TRUE(statuses.GetItems().GetItem(0).GetIsDeleted().GetAsBoolean()) << "not submitted switched off";
  // Compares addresses: the lookup must return the appended entry itself, not the switched-off one
  // before it.
  EXPECT_EQ(statuses.FindStatus(0, PermissionScorecardEvaluateBidder), &statuses.GetItems().GetItem(1));

  // Checked again: the same entry comes back on.
  values.ViewReports = true;
  editor.Store(values);
  // Still three entries: Store finds the switched-off constant and clears its flag. Appending a
  // second 1801 would give four.
  EXPECT_EQ(editor.Template().GetAlertAction().GetPermissionConsts().GetList().Count(), 3);
  EXPECT_FALSE(editor.Template().GetAlertAction().GetPermissionConsts().GetList().GetItem(0).GetIsDeleted().GetAsBoolean());

  // A checked evaluator group needs a status.
  values.BidderStatuses = {false, false, false};
  // EvaluateBidder is still set from Read, so clearing its three statuses leaves a checked group
  // with nothing to select by, which Validate refuses.
  editor.Store(values);
  EXPECT_EQ(MessageOf([&] { editor.Validate(values); }), "Please specify at least one evaluation status.");
  // Nobody at all: the alert's own check.
  TReminderValues nobody = values;
  // Once both evaluator groups are unchecked, their empty status arrays no longer matter, and the
  // missing recipient is the one complaint left. Store comes first so that the template matches
  // the values being validated.
  nobody.ViewReports = nobody.EditScorecard = nobody.EvaluateBidder = nobody.EvaluateInternal = false;
  editor.Store(nobody);
  EXPECT_EQ(MessageOf([&] { editor.Validate(nobody); }), "Please specify at least one recipient for this alert.");
}

TEST_F(TriggerEditing, ANewNotificationWatchesSubmissionAndNeedsARecipient) {
  TScorecardNotificationEditor editor(nullptr);
  TNotificationValues values = editor.Read("42");
  EXPECT_EQ(values.Status, 0);
  // With no creator stored yet, the proposed user is returned.
  EXPECT_EQ(editor.CreatorUserID("42"), "42");
  editor.Store(values, "42");
  EXPECT_EQ(editor.Template().GetChangedField().GetAsString(), "isevaluationsubmitted");
  EXPECT_EQ(editor.Template().GetNewValue().GetAsString(), "0");
  EXPECT_EQ(editor.Template().GetTriggerObjectName().GetAsString(), "qn:scorecardsessionattendee");
  EXPECT_EQ(editor.Action().GetCreatorUserID().GetAsString(), "42");
  // Subject and body are filled in first so that the missing recipient is what Validate reports.
  editor.Action().GetEmailDocument().GetSubject().SetAsString("Submitted");
  editor.Action().GetEmailDocument().GetBody().SetAsString("An evaluator submitted.");
  EXPECT_EQ(MessageOf([&] { editor.Template().Validate(); }), "Please specify at least one recipient for this alert.");
  values.Status = 1;
  values.EditScorecard = true;
  // One recipient flag is enough to pass. The same call turns Status 1 into the new value "1",
  // which the caption shows as "submitted".
  editor.Store(values, "42");
  EXPECT_TRUE(MessageOf([&] { editor.Template().Validate(); }).empty());
  EXPECT_EQ(editor.Template().GetNewValue().GetAsString(), "1");
  EXPECT_EQ(NotificationCaption(editor.Template(), Plain), "Status becomes submitted");
  // The stored creator is kept; it is not replaced by whoever edits.
  editor.Store(values, "77");
  EXPECT_EQ(editor.Action().GetCreatorUserID().GetAsString(), "42");
}

// ---- Against the stand-in ----------------------------------------------------------------------------

class TriggerService : public connection_test::TConnectionWorld {
protected:
  void SetUp() override {
    connection_test::TConnectionWorld::SetUp();
    // The namespace string is a global shared by the whole process. It is saved before being
    // replaced so that TearDown can put it back for the tests that run later.
    FSavedNamespaces = GQVDataObjectXMLNamespaces;
    GQVDataObjectXMLNamespaces = "xmlns:qn=\"quarnel-node-2.2\"";
    RegisterScorecardDataObjects();
    Service = StartTestService(true);
    // A fixed clock keeps the service's idea of the present independent of the day the test runs.
    Service->SetClock([] { return EncodeDateTime(2026, 12, 16, 12, 0, 0, 0); });
    Session = &ConnectGlobalSession(*Service);
  }
  void TearDown() override {
    GQVDataObjectXMLNamespaces = FSavedNamespaces;
    connection_test::TConnectionWorld::TearDown();
  }
  // Logs in to the same service through a separate server object, so whatever it reads comes from
  // the service and not from objects the first session has changed. It uses the fixture's UI and
  // must not outlive it.
  std::unique_ptr<TQuarnelServer> SecondSession() {
    auto server = std::make_unique<TQuarnelServer>("second-session");
    server->SetUI(&UI);
    server->LoadConnection(LoadDataXml(ConnectionXml(*Service, {}, "tester", "secret")));
    return server;
  }
  // Starts from an element that holds only the id and lets the request fill in the rest. The
  // caller owns the result.
  std::unique_ptr<TQVScorecard> Scorecard(TQuarnelServer& server, const std::string& id) {
    auto scorecard = Load<TQVScorecard>("<qn:scorecard scorecardid=\"" + id + "\"/>");
    RequestDataObject(server, *scorecard);
    return scorecard;
  }
  std::unique_ptr<TLocalService> Service;
  // Not owned: points at the session ConnectGlobalSession returned by reference.
  TQuarnelServer* Session = nullptr;

private:
  std::string FSavedNamespaces;
};

TEST_F(TriggerService, RemindersAndNotificationsAreCreatedEditedDeletedAndReadBackInTheNextLogin) {
  auto logistics = Scorecard(*Session, "8002");
  // ASSERT rather than EXPECT, because the lines below index element 0 and must not run on an
  // empty list.
  ASSERT_EQ(LiveReminders(*logistics).size(), 1u);
  ASSERT_EQ(LiveNotifications(*logistics).size(), 1u);
  EXPECT_EQ(ReminderCaption(*LiveReminders(*logistics)[0], Plain), "1 weeks before due");
  EXPECT_EQ(NotificationCaption(*LiveNotifications(*logistics)[0], Plain), "Status becomes not submitted");

  // The sample reminder's status filters are asked for when its dialog opens.
  TScorecardReminderEditor sample(LiveReminders(*logistics)[0]);
  // Has to come before Read, which takes the status flags from the list this request fills.
  if (sample.NeedsEvaluationStatuses()) RequestDataObject(*Session, sample.Action().GetEvaluationStatuses());
  TReminderValues sampleValues = sample.Read("42");
  EXPECT_TRUE(sampleValues.EvaluateInternal);
  EXPECT_EQ(sampleValues.InternalStatuses, (std::array<bool, 3>{true, true, false}));
  // Edited: three days before they open, internal evaluators who have not started only.
  sampleValues.TimeSpan = 3;
  sampleValues.Event = 0;
  sampleValues.InternalStatuses = {true, false, false};
  sample.Store(sampleValues);
  sample.Validate(sampleValues);
  // The editor works on its own template, so its XML is copied back into the scorecard's list.
  // Without this the edit would not be among the lists sent.
  LiveReminders(*logistics)[0]->SetXML(sample.Template().GetXML());

  // A new reminder, as the page adds it: two hours before the evaluations are due.
  TQVScheduledTriggerTemplate& added = AddReminder(*logistics);
  TScorecardReminderEditor editor(&added);
  TReminderValues values = editor.Read("42");
  values.TimeSpan = 2;
  values.TimeType = 1;
  values.EditScorecard = true;
  // Written straight to the action after Read. Store leaves the mail text alone, as the second
  // login still finds this subject.
  editor.Action().GetEmailDocument().GetSubject().SetAsString("Two hours left");
  editor.Action().GetEmailDocument().GetBody().SetAsString("The logistics review closes in two hours.");
  editor.Store(values);
  editor.Validate(values);
  added.SetXML(editor.Template().GetXML());
  // Passes the same moment as the service's fixed clock.
  EXPECT_FALSE(ReminderHasPassedSessions(*logistics, added, EncodeDateTime(2026, 12, 16, 12, 0, 0, 0)));

  // A cancelled new notification leaves nothing behind; the sample one is deleted.
  TQVChangeTriggerTemplate& cancelled = AddNotification(*logistics);
  RemoveNewNotification(*logistics, cancelled);
  // Counts the raw items, switched-off ones included, to show that an unsaved entry is really
  // taken out. The stored one below is only flagged, so the service can be told to delete it.
  EXPECT_EQ(logistics->GetChangeTriggers().GetItems().Count(), 1);
  LiveNotifications(*logistics)[0]->GetIsDeleted().SetAsBoolean(true);
  SendScorecardTriggerLists(*Session, *logistics);
  // Item 1 is the added reminder, behind the sample at 0. It stops being new once the service's
  // answer has been applied to it.
  EXPECT_FALSE(logistics->GetScheduledTriggers().GetItems().GetItem(1).IsNew()) << "the answer carries the new ids";

  auto server = SecondSession();
  auto again = Scorecard(*server, "8002");
  const std::vector<TQVScheduledTriggerTemplate*> reminders = LiveReminders(*again);
  ASSERT_EQ(reminders.size(), 2u);
  EXPECT_EQ(ReminderCaption(*reminders[0], Plain), "3 weeks before open");
  EXPECT_EQ(ReminderCaption(*reminders[1], Plain), "2 hours before due");
  TScorecardReminderEditor reread(reminders[0]);
  if (reread.NeedsEvaluationStatuses()) RequestDataObject(*server, reread.Action().GetEvaluationStatuses());
  EXPECT_EQ(reread.Read("").InternalStatuses, (std::array<bool, 3>{true, false, false}));
  TScorecardReminderEditor second(reminders[1]);
  EXPECT_EQ(second.Read("").Subject, "Two hours left");
  EXPECT_TRUE(second.Read("").EditScorecard);
  EXPECT_TRUE(LiveNotifications(*again).empty()) << "the deleted notification is gone";
}

TEST_F(TriggerService, ANotificationWithoutRecipientsIsRefusedAndTheStoreKeepsItsLists) {
  auto logistics = Scorecard(*Session, "8002");
  TQVChangeTriggerTemplate& added = AddNotification(*logistics);
  TScorecardNotificationEditor editor(&added);
  TNotificationValues values = editor.Read("42");
  values.Status = 1;
  // No recipient flag has been set, so the new notification goes out with nobody to receive it.
  editor.Store(values, "42");
  editor.Action().GetEmailDocument().GetSubject().SetAsString("Submitted");
  editor.Action().GetEmailDocument().GetBody().SetAsString("An evaluator submitted.");
  added.SetXML(editor.Template().GetXML());
  // The sample one loses its recipients too, so the refusal must leave it as it was.
  TQVTriggerAlertAction& sample = LiveNotifications(*logistics)[0]->GetAlertAction();
  // Both of the sample's recipients are switched off, but only in this session's copy. If the
  // service stored part of a refused list, the checks at the end would see it.
  sample.GetAlertExecutingUser().SetAsBoolean(false);
  SetRecipientConstant(sample, PermissionScorecardEdit, false);
  // Looks for the message as a part of the text, so wording added around it does not matter.
  EXPECT_NE(MessageOf([&] { UpdateDataObject(*Session, logistics->GetChangeTriggers()); })
                .find("Please specify at least one recipient for this alert."),
            std::string::npos);

  // The temporary session is gone at the end of this statement. The scorecard lives on and may be
  // read, but nothing more can be requested through that session.
  auto again = Scorecard(*SecondSession(), "8002");
  // Exactly one: the new notification was not stored, and the sample is still there with both
  // recipients checked below.
  ASSERT_EQ(LiveNotifications(*again).size(), 1u);
  TQVTriggerAlertAction& stored = LiveNotifications(*again)[0]->GetAlertAction();
  EXPECT_TRUE(stored.GetAlertExecutingUser().GetAsBoolean());
  EXPECT_TRUE(HasRecipientConstant(stored, PermissionScorecardEdit));
}

}  // namespace
