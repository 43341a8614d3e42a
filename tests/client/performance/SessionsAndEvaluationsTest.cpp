// The sessions window's and the evaluation windows' decisions without their controls: the
// session dialog's periods, the rows and their order, deleting, the passed-reminders warning,
// reminder schedules from session dates, the evaluation manager's rows and states, and the
// evaluator's subjects, tree, page calls and sign-in page.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/performance/UnitQVScorecardTriggerUpdater.h"
#include "client/performance/UnitScorecardEvaluationEditing.h"
#include "client/performance/UnitScorecardEvaluationManagement.h"
#include "client/performance/UnitScorecardPermissions.h"
#include "client/performance/UnitScorecardSessionEditing.h"
#include "platform/rtl/SysUtils.h"
#include "tests/client/performance/PerformanceTestSupport.h"

using namespace performance_test;

namespace {

class SessionEditing : public TScorecardTest {};

// The dialog keeps the evaluation's date and time of day apart, so each moment is split here: the
// integer part of a TDateTime is the day and the remainder the time. 1 April 2026 at 09:00 gives
// that day and 9/24 = 0.375. The assessment values are passed on unsplit.
TSessionPropertiesValues Values(const std::string& name, TDateTime assessmentStart, TDateTime assessmentEnd,
                                TDateTime evaluationStart, TDateTime evaluationEnd) {
  TSessionPropertiesValues values;
  values.Name = name;
  values.AssessmentStart = assessmentStart;
  values.AssessmentEnd = assessmentEnd;
  values.EvaluationStartDate = static_cast<int>(evaluationStart);
  values.EvaluationStartTime = evaluationStart - static_cast<int>(evaluationStart);
  values.EvaluationEndDate = static_cast<int>(evaluationEnd);
  values.EvaluationEndTime = evaluationEnd - static_cast<int>(evaluationEnd);
  return values;
}

// In both periods the start may equal the end, so a one-day performance period and an evaluation
// starting and ending at 09:00 are valid. When both periods are reversed, only the message for the
// performance period appears, since checking stops at the first failure.
TEST_F(SessionEditing, TheDialogsPeriodsAreCheckedInOrder) {
  const TDateTime jan1 = EncodeDate(2026, 1, 1), mar31 = EncodeDate(2026, 3, 31);
  const TDateTime apr1 = EncodeDateTime(2026, 4, 1, 9, 0, 0, 0), apr15 = EncodeDateTime(2026, 4, 15, 17, 0, 0, 0);
  struct TCase {
    const char* What;
    // The last case has the same evaluation date twice and differs only in time, 09:00 against
    // 08:00. It fails only if the stored values join date and time again before they are compared.
    TSessionPropertiesValues Values;
    std::string Message;  // empty: valid
  } cases[] = {
      {"both periods in order", Values("Q1", jan1, mar31, apr1, apr15), ""},
      {"a one-day performance period", Values("Q1", jan1, jan1, apr1, apr15), ""},
      {"evaluation start and end the same minute", Values("Q1", jan1, mar31, apr1, apr1), ""},
      {"no name", Values("", jan1, mar31, apr1, apr15), "Please specify a session name."},
      {"performance period reversed", Values("Q1", mar31, jan1, apr1, apr15),
       "The assessment start date cannot be after the end date.  Please try again."},
      {"both reversed: the performance period is checked first", Values("Q1", mar31, jan1, apr15, apr1),
       "The assessment start date cannot be after the end date.  Please try again."},
      {"evaluation ends an hour before it starts, same day",
       Values("Q1", jan1, mar31, apr1, EncodeDateTime(2026, 4, 1, 8, 0, 0, 0)),
       "The evaluation start time cannot be after the end time.  Please try again."},
  };
  for (const TCase& c : cases) {
    auto session = Load<TQVScorecardSession>("<qn:scorecardsession/>");
    // Storing accepts values that are out of order; it is Validate, called afterwards, that
    // refuses them.
    StoreSessionProperties(*session, c.Values);
    EXPECT_EQ(MessageOf([&] { session->Validate(); }), c.Message) << c.What;
  }
}

TEST_F(SessionEditing, TheDialogReadsBackWhatItStoredAndProposesTodayAtNoon) {
  auto blank = Load<TQVScorecardSession>("<qn:scorecardsession/>");
  // The clock is given as 15:30 so that the proposals can be told apart from it: the dates must
  // drop the time, and the times must be noon rather than the current time.
  const TDateTime today = EncodeDateTime(2026, 12, 17, 15, 30, 0, 0);
  const TSessionPropertiesValues proposed = ReadSessionProperties(*blank, today);
  // All four dates of a session without stored dates come from the given day, as whole days.
  for (TDateTime date : {proposed.AssessmentStart, proposed.AssessmentEnd, proposed.EvaluationStartDate,
                         proposed.EvaluationEndDate})
    EXPECT_EQ(date, EncodeDate(2026, 12, 17));
  // Half a day, 0.5, is 12:00.
  EXPECT_DOUBLE_EQ(proposed.EvaluationStartTime, 0.5);
  EXPECT_DOUBLE_EQ(proposed.EvaluationEndTime, 0.5);
  EXPECT_FALSE(proposed.ShowReportsInPortal);

  TSessionPropertiesValues values = Values("Q4 2026 review", EncodeDate(2026, 10, 1), EncodeDate(2026, 12, 31),
                                           EncodeDateTime(2027, 1, 4, 8, 30, 0, 0), EncodeDateTime(2027, 1, 29, 17, 0, 0, 0));
  values.ShowReportsInPortal = true;
  // The values go into the same session that was blank above, so the second read has to prefer
  // stored dates over the proposals, although it is given the same day.
  StoreSessionProperties(*blank, values);
  EXPECT_EQ(blank->GetShowReportsInPortal().GetAsInteger(), 1);
  const TSessionPropertiesValues back = ReadSessionProperties(*blank, today);
  EXPECT_EQ(back.Name, "Q4 2026 review");
  EXPECT_EQ(back.AssessmentEnd, EncodeDate(2026, 12, 31));
  EXPECT_EQ(back.EvaluationStartDate, EncodeDate(2027, 1, 4));
  // 08:30 is 510 of 1440 minutes, about 0.354 of a day. The tolerance of 1e-6 days is below a
  // tenth of a second and absorbs the rounding of splitting and converting, while a shift by a
  // whole time zone would still fail.
  EXPECT_NEAR(back.EvaluationStartTime, (8 * 60 + 30) / 1440.0, 1e-6) << "local time survives the UTC store";
  EXPECT_NEAR(back.EvaluationEndTime, 17 / 24.0, 1e-6);
}

// Each session stands for one case. Session 1 has two evaluations, each with one removed side:
// attendee 8022 or subject 8012. Session 2 has the one evaluation whose attendee and subject are
// both live. Session 3 is deleted, and session 4 has no evaluations. The stored order differs from
// the order by name and from the order by end date, so a sort has something to move.
const char* const SteelSessions = R"(<qn:scorecard scorecardid="8001" defaultsubjectweight="1">
  <qn:scorecardattendees scorecardid="8001">
    <qn:scorecardattendee scorecardattendeeid="8021" userid="42" isdeleted="0"/>
    <qn:scorecardattendee scorecardattendeeid="8022" userid="601" isdeleted="1"/>
  </qn:scorecardattendees>
  <qn:scorecardsubjects scorecardid="8001">
    <qn:scorecardsubject scorecardsubjectid="8011" isdeleted="0"/>
    <qn:scorecardsubject scorecardsubjectid="8012" isdeleted="1"/>
  </qn:scorecardsubjects>
  <qn:scorecardsessions scorecardid="8001">
    <qn:scorecardsession scorecardsessionid="1" name="b early" assessmentendtime="2026-03-31T00:00:00">
      <qn:scorecardevaluations scorecardsessionid="1">
        <qn:scorecardevaluation scorecardevaluationid="11" scorecardattendeeid="8022" scorecardsubjectid="8011"/>
        <qn:scorecardevaluation scorecardevaluationid="12" scorecardattendeeid="8021" scorecardsubjectid="8012"/>
      </qn:scorecardevaluations>
    </qn:scorecardsession>
    <qn:scorecardsession scorecardsessionid="2" name="A late" assessmentendtime="2026-09-30T00:00:00">
      <qn:scorecardevaluations scorecardsessionid="2">
        <qn:scorecardevaluation scorecardevaluationid="13" scorecardattendeeid="8021" scorecardsubjectid="8011"/>
      </qn:scorecardevaluations>
    </qn:scorecardsession>
    <qn:scorecardsession scorecardsessionid="3" name="gone" assessmentendtime="2026-12-31T00:00:00" isdeleted="1"/>
    <qn:scorecardsession scorecardsessionid="4" name="c middle" assessmentendtime="2026-06-30T00:00:00"/>
  </qn:scorecardsessions>
  <qn:scorecardscheduledtriggers scorecardid="8001"/>
</qn:scorecard>)";

// Names are enough to recognise the rows, since no two sessions in the sample share one.
std::vector<std::string> SessionNames(const std::vector<TQVScorecardSession*>& sessions) {
  std::vector<std::string> names;
  for (TQVScorecardSession* session : sessions) names.push_back(session->GetName().GetAsString());
  return names;
}

TEST_F(SessionEditing, RowsSkipDeletedSessionsAndOpenByPerformanceEndLatestFirst) {
  auto scorecard = Load<TQVScorecard>(SteelSessions);
  TScorecardSessionsModel model(scorecard.get(), false);
  // Before any sort the rows come in stored order, without the deleted session 3.
  std::vector<TQVScorecardSession*> rows = model.Sessions();
  EXPECT_EQ(SessionNames(rows), (std::vector<std::string>{"b early", "A late", "c middle"}));
  // Column 3 is the end of the performance period. Descending, that gives 30 September, 30 June
  // and 31 March.
  TScorecardSessionsModel::Sort(rows, 3, false);
  EXPECT_EQ(SessionNames(rows), (std::vector<std::string>{"A late", "c middle", "b early"}));
  TScorecardSessionsModel::Sort(rows, 0, true);
  EXPECT_EQ(SessionNames(rows), (std::vector<std::string>{"A late", "b early", "c middle"})) << "names without case";
  // Column 6 is refused with an error rather than leaving the rows silently unsorted.
  EXPECT_EQ(MessageOf([&] { TScorecardSessionsModel::Sort(rows, 6, true); }), "invalid sort column");
  EXPECT_EQ(scorecard->GetSessions().GetItems().GetItem(0).GetName().GetAsString(), "b early")
      << "the window works on a copy";
}

// The question depends on whether live evaluations would be lost. An evaluation counts only when
// both its attendee and its subject are still on the scorecard, so session 1 alone gets the plain
// question, and adding session 2 to the selection changes it.
TEST_F(SessionEditing, OnlyEvaluationsOfLiveAttendeesAboutLiveSubjectsMakeTheDeletionQuestionGrave) {
  auto scorecard = Load<TQVScorecard>(SteelSessions);
  TScorecardSessionsModel model(scorecard.get(), false);
  std::vector<TQVScorecardSession*> rows = model.Sessions();
  EXPECT_STREQ(model.DeleteQuestion({rows[0]}), SPromptDeleteSessions)
      << "one evaluation by a removed attendee, one about a removed subject";
  EXPECT_STREQ(model.DeleteQuestion({rows[0], rows[1]}), SPromptDeleteSessionsWithEvaluations);
  // Session 2 has an id, so deleting it only marks it: it disappears from the rows but stays in
  // the XML that is sent on.
  model.DeleteSessions({rows[1]});
  EXPECT_TRUE(model.Changed());
  EXPECT_EQ(SessionNames(model.Sessions()), (std::vector<std::string>{"b early", "c middle"}));
  const std::string xml = model.WorkingCopy().GetSessions().GetXML();
  EXPECT_NE(xml.find("scorecardsessionid=\"2\""), std::string::npos) << "the service learns of the deletion";
  // A session the service never saw leaves the list at once.
  auto fresh = Load<TQVScorecardSession>("<qn:scorecardsession name=\"new one\"/>");
  TQVScorecardSession& added = model.AddSession(fresh->GetXML());
  EXPECT_EQ(added.GetScorecardID().GetAsString(), "8001");
  // With no id there is nothing to report, so the session is taken out of the list altogether and
  // its name no longer occurs in the XML.
  model.DeleteSessions({&added});
  EXPECT_EQ(model.WorkingCopy().GetSessions().GetXML().find("new one"), std::string::npos);
}

// Managing evaluations needs exactly one selected session, and then either the right on the
// scorecard or an attendee entry that has it. The scorecard's right is enough by itself, which is
// why the first call can pass no attendee check at all.
TEST_F(SessionEditing, TheCommandsFollowTheSelectionTheOpenerAndTheRights) {
  auto scorecard = Load<TQVScorecard>(SteelSessions);
  TScorecardSessionsModel model(scorecard.get(), false);
  const auto no = [] { return false; };
  const auto yes = [] { return true; };
  // The check accepts only the attendee whose user id is 42, which is 8021 in the sample.
  const auto attendeeMay = [](TQVScorecardAttendee& attendee) { return attendee.GetUserID().GetAsString() == "42"; };
  EXPECT_TRUE(model.CanManageEvaluations(1, yes, nullptr, "7"));
  EXPECT_TRUE(model.CanManageEvaluations(1, no, attendeeMay, "42"));
  // Attendee 42 would pass the check, so a refusal for user 7 shows that the model first picks the
  // attendee belonging to the current user and does not accept somebody else's right.
  EXPECT_FALSE(model.CanManageEvaluations(1, no, attendeeMay, "7")) << "not an attendee";
  EXPECT_FALSE(model.CanManageEvaluations(2, yes, attendeeMay, "42"));
  // Deleting works on several sessions at once, while editing two is refused.
  EXPECT_TRUE(model.CanDelete(2));
  EXPECT_FALSE(model.CanEdit(2));
  // The second argument says that the window was opened from the editor. That switches off
  // evaluations and reminders, even for a user with every right.
  TScorecardSessionsModel fromEditor(scorecard.get(), true);
  EXPECT_FALSE(fromEditor.CanManageEvaluations(1, yes, attendeeMay, "42"));
  EXPECT_FALSE(fromEditor.CanManageTriggers());
}

// ---- Reminder schedules ----------------------------------------------------------------------

const char* const Reminder = R"(<qn:scheduledtriggertemplate triggertemplateid="8061" triggerobjectname="qn:scorecardsession" datefield="evaluationendtime">
  <qn:scheduledtriggertimetemplates triggertemplateid="8061">
    <qn:scheduledtriggertimetemplate scheduledtriggertimetemplateid="81" triggertemplateid="8061" timeindays="-2" timetype="2"/>
    <qn:scheduledtriggertimetemplate scheduledtriggertimetemplateid="82" triggertemplateid="8061" timeindays="1" timetype="2"/>
  </qn:scheduledtriggertimetemplates>
  <qn:scheduledtriggers triggertemplateid="8061">
    <qn:scheduledtrigger triggerid="9001" triggertemplateid="8061" triggerobjectid="8103" datevalue="2027-01-31T16:00:00">
      <qn:scheduledtriggertimes triggerid="9001">
        <qn:scheduledtriggertime scheduledtriggertimeid="9101" triggerid="9001" scheduledtriggertimetemplateid="81" hasexecuted="1" isdeleted="0"/>
      </qn:scheduledtriggertimes>
    </qn:scheduledtrigger>
  </qn:scheduledtriggers>
</qn:scheduledtriggertemplate>)";

// The defaults describe a time that the trigger does not contain. This differs from a time that is
// present but deleted, and the cases below depend on the difference.
struct TTimeState {
  bool Present = false;
  bool Deleted = false;
  bool Executed = false;
};

// Times are matched by their time template, 81 for two days before and 82 for one day after,
// because newly added times have no known id. Deleted entries are returned too, so the caller can
// see that a time was switched off.
TTimeState TimeOf(TQVScheduledTrigger& trigger, const std::string& templateId) {
  TQVScheduledTriggerTimeList& times = trigger.GetTimes().GetList();
  for (int i = 0; i < times.Count(); ++i)
    if (times.GetItem(i).GetScheduledTriggerTimeTemplateID().GetAsString() == templateId)
      return {true, times.GetItem(i).GetIsDeleted().GetAsBoolean(), times.GetItem(i).GetHasExecuted().GetAsBoolean()};
  return {};
}

// The due moment is the session's end plus the template's days. An end of 1 March 2027 16:00 makes
// the -2 time due on 27 February 16:00: at 15:59 that day it is armed, and a day later it has
// passed. In the leap year 2028 the same step from 1 March lands on 28 February. A due moment
// equal to now counts as passed.
TEST_F(SessionEditing, RemindersAreArmedOrSwitchedOffFromTheSessionDateAcrossMonthEnds) {
  auto reminder = Load<TQVScheduledTriggerTemplate>(Reminder);
  struct TCase {
    const char* What;
    // Only 8103 has a trigger in the template, with a time for template 81 that is marked as
    // executed. The other ids have none, so their triggers are built from nothing and a passed
    // time is simply left out.
    const char* SessionId;
    const char* End;  // UTC
    TDateTime Now;    // UTC
    bool Past;
    // For 8103 the -2 time is due on 29 January 16:00. On 10 January it is still ahead, so the
    // stored time is armed again and its executed mark cleared. On 30 January it has passed, so
    // the stored time is marked deleted instead of vanishing.
    TTimeState Before;  // the -2 days time
    // For 8103 this time is not stored, so it must be added beside the existing one; it is due on
    // 1 February 16:00 and still ahead in both cases.
    TTimeState After;   // the +1 day time
  } cases[] = {
      {"ends tomorrow: two days before is gone, the day after is armed", "7001", "2027-03-01T16:00:00",
       EncodeDateTime(2027, 2, 28, 16, 0, 0, 0), true, {}, {true, false, false}},
      {"two days before 1 March is 27 February (not a leap year)", "7002", "2027-03-01T16:00:00",
       EncodeDateTime(2027, 2, 27, 15, 59, 0, 0), false, {true, false, false}, {true, false, false}},
      {"one day after 31 January is 1 February, due exactly now counts as passed", "7003", "2027-01-31T16:00:00",
       EncodeDateTime(2027, 2, 1, 16, 0, 0, 0), true, {}, {}},
      {"leap year: two days before 1 March 2028 is 28 February", "7004", "2028-03-01T00:00:00",
       EncodeDateTime(2028, 2, 27, 23, 0, 0, 0), false, {true, false, false}, {true, false, false}},
      {"a stored trigger keeps its times, re-armed and matched by template", "8103", "2027-01-31T16:00:00",
       EncodeDateTime(2027, 1, 10, 0, 0, 0, 0), false, {true, false, false}, {true, false, false}},
      {"a stored time whose moment passed is switched off, not dropped", "8103", "2027-01-31T16:00:00",
       EncodeDateTime(2027, 1, 30, 0, 0, 0, 0), true, {true, true, false}, {true, false, false}},
  };
  for (const TCase& c : cases) {
    auto session = Load<TQVScorecardSession>(std::string("<qn:scorecardsession scorecardsessionid=\"") + c.SessionId +
                                             "\" evaluationendtime=\"" + c.End + "\"/>");
    // The flag starts as the opposite of the expected value, so the case fails if the call leaves
    // it untouched.
    bool past = !c.Past;
    // All cases share one template object. The call returns a trigger of its own, so a case cannot
    // influence the next one.
    auto trigger = TQVScorecardTriggerUpdater::UpdateSessionTrigger(*reminder, *session, past, c.Now);
    ASSERT_NE(trigger, nullptr) << c.What;
    EXPECT_EQ(past, c.Past) << c.What;
    EXPECT_EQ(trigger->GetTriggerObjectID().GetAsString(), c.SessionId) << c.What;
    // The trigger keeps the session's date itself, in UTC, and not the shifted moments of its
    // times.
    EXPECT_EQ(DateTimeToISO(trigger->GetDateValue().GetAsUTCDateTime()), c.End) << c.What;
    const TTimeState before = TimeOf(*trigger, "81"), after = TimeOf(*trigger, "82");
    EXPECT_EQ(before.Present, c.Before.Present) << c.What;
    EXPECT_EQ(before.Deleted, c.Before.Deleted) << c.What;
    EXPECT_EQ(before.Executed, c.Before.Executed) << c.What;
    EXPECT_EQ(after.Present, c.After.Present) << c.What;
    EXPECT_EQ(after.Deleted, c.After.Deleted) << c.What;
    // An existing trigger is continued under its old id, 9001, instead of being replaced by a
    // second one for the same session.
    if (std::string(c.SessionId) == "8103") EXPECT_EQ(trigger->GetTriggerID().GetAsString(), "9001") << c.What;
  }
  // The last two cases worked from this stored trigger and added a time for template 82. The
  // stored one still has its single time, which shows that they worked on a copy.
  EXPECT_EQ(reminder->GetTriggers().GetList().GetItem(0).GetTimes().GetList().Count(), 1)
      << "the template's own trigger is left as it was";
}

// On 1 January both due moments, 29 January and 1 February, are still ahead, so the deletion mark
// can only come from the deleted session and not from passed times.
TEST_F(SessionEditing, ADeletedSessionsTriggerIsDeletedAndAnUnknownDateFieldIsRefused) {
  auto reminder = Load<TQVScheduledTriggerTemplate>(Reminder);
  auto session = Load<TQVScorecardSession>(
      "<qn:scorecardsession scorecardsessionid=\"8103\" evaluationendtime=\"2027-01-31T16:00:00\" isdeleted=\"1\"/>");
  bool past = false;
  EXPECT_TRUE(TQVScorecardTriggerUpdater::UpdateSessionTrigger(*reminder, *session, past, EncodeDate(2027, 1, 1))
                  ->GetIsDeleted()
                  .GetAsBoolean());
  // The session is still marked as deleted here, so the date field is checked even when the
  // trigger would only be deleted.
  reminder->GetDateField().SetAsString("assessmentstarttime");
  EXPECT_EQ(MessageOf([&] { TQVScorecardTriggerUpdater::UpdateSessionTrigger(*reminder, *session, past); }),
            "Unrecognized field: assessmentstarttime.");
  // A different case is enough for a refusal: "evaluationendtime" is known and "EvaluationEndTime"
  // is not, and the message repeats the name as it was given.
  reminder->GetDateField().SetAsString("EvaluationEndTime");
  EXPECT_EQ(MessageOf([&] { TQVScorecardTriggerUpdater::UpdateSessionTrigger(*reminder, *session, past); }),
            "Unrecognized field: EvaluationEndTime.")
      << "the names are exact";
}

// The session ends on 31 January 2026 at 16:00, so its reminders are due on 29 January and 1
// February. On 17 December both have passed; on 1 January neither has. The first check runs before
// any template exists, because without one there is nothing to miss.
TEST_F(SessionEditing, ANewSessionWarnsOnceAboutRemindersThatWillNotBeSent) {
  auto scorecard = Load<TQVScorecard>(SteelSessions);
  TScorecardSessionsModel model(scorecard.get(), false);
  auto past = Load<TQVScorecardSession>(
      "<qn:scorecardsession name=\"late\" evaluationendtime=\"2026-01-31T16:00:00\"/>");
  TQVScorecardSession& added = model.AddSession(past->GetXML());
  EXPECT_FALSE(model.HasPassedReminders(added, EncodeDate(2026, 12, 17))) << "no reminder templates";
  auto copy = Load<TQVScheduledTriggerTemplate>(Reminder);
  // The template is placed in the working copy, which is the one the model consults. The wrapping
  // element declares the qn prefix itself, since the text is handed over as a fragment of its own.
  model.WorkingCopy().GetScheduledTriggers().SetXML(
      std::string("<qn:scorecardscheduledtriggers xmlns:qn=\"quarnel-node-2.2\" scorecardid=\"8001\">") + copy->GetXML() +
      "</qn:scorecardscheduledtriggers>");
  EXPECT_TRUE(model.HasPassedReminders(added, EncodeDate(2026, 12, 17)));
  EXPECT_FALSE(model.HasPassedReminders(added, EncodeDate(2026, 1, 1)));
  // The template came with one trigger, for session 8103. Had the check kept the trigger it worked
  // out for the new session, there would be two.
  EXPECT_EQ(model.WorkingCopy().GetScheduledTriggers().GetItems().GetItem(0).GetTriggers().GetList().Count(), 1)
      << "the check stores nothing";
}

// FindStatus takes the evaluation status first and the permission second. The loaded entry fits
// both values, 0 and 1804, but is deleted and therefore not found.
TEST_F(SessionEditing, RecipientStatesIgnoreSwitchedOffEntries) {
  auto action = Load<TQVScorecardTriggerAlertAction>(
      "<qn:triggeralertaction triggeralertactionid=\"8071\"><qn:scorecardtriggeralertactionevaluationstatuses "
      "triggeralertactionid=\"8071\"><qn:scorecardtriggeralertactionevaluationstatus triggeralertactionid=\"8071\" "
      "permissionconst=\"1804\" evaluationstatustypeid=\"0\" isdeleted=\"1\"/></qn:scorecardtriggeralertactionevaluationstatuses>"
      "</qn:triggeralertaction>");
  TQVScorecardTriggerAlertActionEvaluationStatuses& statuses = action->GetEvaluationStatuses();
  EXPECT_EQ(statuses.FindStatus(0, 1804), nullptr);
  // The new entry takes the action's id from its list. Permission and status start unset, and
  // Validate asks for the permission first.
  TQVScorecardTriggerAlertActionEvaluationStatus& added = statuses.AddStatus();
  EXPECT_EQ(added.GetTriggerAlertActionID().GetAsString(), "8071");
  EXPECT_EQ(MessageOf([&] { added.Validate(); }), "Please specify a permission.");
  added.GetPermissionConst().SetAsInteger(1804);
  EXPECT_EQ(MessageOf([&] { added.Validate(); }), "Please specify an evaluation status.");
  // 0 is a real status here, so Validate has to tell "set to 0" from "not set": the same entry was
  // refused just before this line.
  added.GetEvaluationStatusTypeID().SetAsInteger(0);
  // Comparing addresses makes sure that the entry found is the one just added and not the deleted
  // one with the same values.
  EXPECT_EQ(statuses.FindStatus(0, 1804), &added);
  EXPECT_EQ(statuses.FindStatus(0, 1901), nullptr);
  EXPECT_EQ(statuses.FindStatus(1, 1804), nullptr);
  // The loaded action has no status element, so the list is supplied on first use and must already
  // carry the action's id.
  auto fresh = Load<TQVScorecardTriggerAlertAction>("<qn:triggeralertaction triggeralertactionid=\"7\"/>");
  EXPECT_EQ(fresh->GetEvaluationStatuses().GetTriggerAlertActionID().GetAsString(), "7");
}

// ---- The evaluation manager --------------------------------------------------------------------

const char* const ManagedScorecard = R"(<qn:scorecard scorecardid="8001">
  <qn:scorecardattendees scorecardid="8001">
    <qn:scorecardattendee scorecardattendeeid="1" firstname="Ann" lastname="zeta" companyname="B Co" isdeleted="0"/>
    <qn:scorecardattendee scorecardattendeeid="2" firstname="Bo" lastname="Alpha" companyname="A Co" isdeleted="0"/>
    <qn:scorecardattendee scorecardattendeeid="3" firstname="Cy" lastname="Mid" companyname="C Co" isdeleted="0"/>
    <qn:scorecardattendee scorecardattendeeid="4" firstname="Di" lastname="Gone" companyname="D Co" isdeleted="1"/>
    <qn:scorecardattendee scorecardattendeeid="5" firstname="Ed" lastname="Left" companyname="E Co" isdeleted="1"/>
    <qn:scorecardattendee scorecardattendeeid="6" firstname="Fi" lastname="Viewer" companyname="F Co" isdeleted="0"/>
  </qn:scorecardattendees>
</qn:scorecard>)";

// Attendee 3 has submitted, 2 has saved but not submitted, 4 was removed after submitting and 5
// was removed without submitting. Attendees 1 and 6 have no entry here, so nothing is known about
// their progress.
const char* const ManagedSession = R"(<qn:scorecardsession scorecardsessionid="8101" received="1">
  <qn:scorecardsessionattendees scorecardsessionid="8101">
    <qn:scorecardsessionattendee scorecardsessionattendeeid="31" scorecardsessionid="8101" scorecardattendeeid="3" isevaluationsubmitted="1" evaluationlastsavetime="2026-04-09T10:12:00" evaluationlastsubmittime="2026-04-09T10:15:00"/>
    <qn:scorecardsessionattendee scorecardsessionattendeeid="32" scorecardsessionid="8101" scorecardattendeeid="2" isevaluationsubmitted="0" evaluationlastsavetime="2026-04-10T08:00:00"/>
    <qn:scorecardsessionattendee scorecardsessionattendeeid="34" scorecardsessionid="8101" scorecardattendeeid="4" isevaluationsubmitted="1"/>
    <qn:scorecardsessionattendee scorecardsessionattendeeid="35" scorecardsessionid="8101" scorecardattendeeid="5" isevaluationsubmitted="0"/>
  </qn:scorecardsessionattendees>
  <qn:scorecardevaluations scorecardsessionid="8101">
    <qn:scorecardevaluation scorecardevaluationid="1" scorecardattendeeid="2" scorecardsubjectid="8011"/>
  </qn:scorecardevaluations>
</qn:scorecardsession>)";

class EvaluationManagement : public TScorecardTest {
protected:
  // The base class is set up first, since the XML is loaded with its help. The scorecard and the
  // session must exist before the model, which is built on both.
  void SetUp() override {
    TScorecardTest::SetUp();
    Scorecard = Load<TQVScorecard>(ManagedScorecard);
    Session = Load<TQVScorecardSession>(ManagedSession);
    // Everyone evaluates but attendee 6, who only views.
    Model = std::make_unique<TScorecardEvaluationManagerModel>(
        *Session, *Scorecard,
        [](TQVScorecardAttendee& attendee, int permission) {
          // The permission is part of the answer: asking for any other one gets a refusal, so the
          // evaluators listed below are those with the internal evaluation right.
          return attendee.GetScorecardAttendeeID().GetAsString() != "6" && permission == PermissionScorecardEvaluateInternal;
        },
        nullptr);
  }
  // Ids keep the row order, so comparing them checks which attendees are listed and how they are
  // sorted at once.
  std::vector<std::string> Ids(const std::vector<TQVScorecardAttendee*>& rows) {
    std::vector<std::string> ids;
    for (TQVScorecardAttendee* row : rows) ids.push_back(row->GetScorecardAttendeeID().GetAsString());
    return ids;
  }
  std::unique_ptr<TQVScorecard> Scorecard;
  std::unique_ptr<TQVScorecardSession> Session;
  // Declared last so that it is destroyed first, before the session and the scorecard it was built
  // on.
  std::unique_ptr<TScorecardEvaluationManagerModel> Model;
};

// Attendee 5 drops out as removed without a submission and 6 for lack of the right. Attendee 4 is
// removed as well but stays, because a submitted evaluation still needs its row.
TEST_F(EvaluationManagement, EvaluatorsAreListedWithTheirStatesAndRemovedOnesOnlyWhenTheySubmitted) {
  std::vector<TQVScorecardAttendee*> rows = Model->Rows();
  EXPECT_EQ(Ids(rows), (std::vector<std::string>{"1", "2", "3", "4"})) << "no viewer, no removed non-submitter";
  struct TCase {
    size_t Row;
    // The texts are name, company, state, last save and last submission. Without a session entry
    // the state is "Not Started" and both times are empty; with an entry it depends on the
    // submitted flag. The expected times are taken from the properties' own display text, so the
    // test does not rely on a date format or time zone.
    std::vector<std::string> Texts;
  } cases[] = {
      {0, {"Ann zeta", "B Co", "Not Started", "", ""}},
      {1, {"Bo Alpha", "A Co", "Not Submitted", Session->GetSessionAttendees().FindByAttendeeID("2")->GetEvaluationLastSaveTime().GetDisplayText(), ""}},
      {2, {"Cy Mid", "C Co", "Submitted", Session->GetSessionAttendees().FindByAttendeeID("3")->GetEvaluationLastSaveTime().GetDisplayText(),
           Session->GetSessionAttendees().FindByAttendeeID("3")->GetEvaluationLastSubmitTime().GetDisplayText()}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Model->RowTexts(*rows[c.Row]), c.Texts) << c.Row;
}

// Column 0 sorts by last name although the row shows the first name in front. For column 3 the
// missing save times of 1 and 4 come first, then 9 April for 3 and 10 April for 2. In column 4,
// descending, only 3 has a time, and the others keep their order 1, 2, 4: equal rows are not
// turned round.
TEST_F(EvaluationManagement, RowsSortByColumn) {
  struct TCase {
    int Column;
    bool Ascending;
    std::vector<std::string> Order;
  } cases[] = {
      {0, true, {"2", "4", "3", "1"}},   // last names without case: Alpha, Gone, Mid, zeta
      {1, false, {"4", "3", "1", "2"}},  // companies descending
      {2, true, {"1", "2", "3", "4"}},   // not submitted (stable: not started and not submitted mixed), then submitted
      {3, true, {"1", "4", "3", "2"}},   // without a save time first
      {4, false, {"3", "1", "2", "4"}},
  };
  for (const TCase& c : cases) {
    // Rows are fetched anew for each column. The sort keeps the order of equal rows, so the result
    // of the previous case would otherwise show through.
    std::vector<TQVScorecardAttendee*> rows = Model->Rows();
    Model->Sort(rows, c.Column, c.Ascending);
    EXPECT_EQ(Ids(rows), c.Order) << "column " << c.Column;
  }
  std::vector<TQVScorecardAttendee*> rows = Model->Rows();
  // The columns run from 0 to 4, matching the five texts of a row.
  EXPECT_EQ(MessageOf([&] { Model->Sort(rows, 5, true); }), "invalid sort column");
}

TEST_F(EvaluationManagement, RowsNotYetSavedAreRefused) {
  // The attendee is added without an id while the session has one, so the message can only concern
  // the attendee.
  TQVScorecardAttendee& fresh = Scorecard->GetAttendees().AddAttendee();
  EXPECT_EQ(MessageOf([&] { Model->CheckRow(fresh); }),
            "The attendee has not yet been saved.  Please save the scorecard and try again.");
  auto newSession = Load<TQVScorecardSession>("<qn:scorecardsession/>");
  // Here it is the other way round: the session has no id and the row is a saved attendee. No
  // permission check is passed, and only CheckRow is called on this model.
  TScorecardEvaluationManagerModel onNew(*newSession, *Scorecard, nullptr, nullptr);
  EXPECT_EQ(MessageOf([&] { onNew.CheckRow(*Model->Rows().front()); }),
            "The session has not yet been saved.  Please save the scorecard and try again.");
}

// ---- The evaluator -----------------------------------------------------------------------------

const char* const EvaluatedScorecard = R"(<qn:scorecard scorecardid="8001" defaultsubjectweight="1" defaultfieldweight="1">
  <qn:scorecardsubjects scorecardid="8001">
    <qn:scorecardsubject scorecardsubjectid="8011" name="Nordwerk"/>
    <qn:scorecardsubject scorecardsubjectid="8012" name="Sheffield"/>
    <qn:scorecardsubject scorecardsubjectid="8013" name="Atlas"/>
  </qn:scorecardsubjects>
  <qn:scorecardsubjectweights scorecardid="8001">
    <qn:scorecardsubjectweight scorecardattendeeid="8021" scorecardsubjectid="8012" weight="0"/>
  </qn:scorecardsubjectweights>
  <qn:scorecardfieldweights scorecardid="8001">
    <qn:scorecardfieldweight scorecardattendeeid="8021" schemafieldid="8225" weight="0"/>
    <qn:scorecardfieldweight scorecardattendeeid="8021" schemafieldid="8231" weight="0"/>
  </qn:scorecardfieldweights>
  <qn:schema schemaid="8001" name="Steel" received="1">
    <qn:schemapage schemapageid="8221" name="Delivery" sortorder="1" isvisible="1" isdeleted="0">
      <qn:schemafield schemafieldid="8223" schemafielddefinitionid="301" rownumber="1" isvisible="1" isdeleted="0"/>
      <qn:schemafield schemafieldid="8224" schemafielddefinitionid="302" rownumber="2" isvisible="1" isdeleted="0"/>
      <qn:schemafield schemafieldid="8225" schemafielddefinitionid="303" rownumber="3" isvisible="1" isdeleted="0"/>
    </qn:schemapage>
    <qn:schemapage schemapageid="8230" name="Weighted out" sortorder="2" isvisible="1" isdeleted="0">
      <qn:schemafield schemafieldid="8231" schemafielddefinitionid="303" rownumber="1" isvisible="1" isdeleted="0"/>
    </qn:schemapage>
    <qn:schemapage schemapageid="8240" name="Quality" sortorder="3" isvisible="1" isdeleted="0">
      <qn:schemafield schemafieldid="8241" schemafielddefinitionid="304" rownumber="1" isvisible="1" isdeleted="0"/>
    </qn:schemapage>
  </qn:schema>
</qn:scorecard>)";

class Evaluator : public TScorecardTest {};

// A subject is left out when its weight for this attendee is 0. Sheffield has such an entry;
// Nordwerk and Atlas have none and fall back to the scorecard's default of 1. They come in stored
// order, not by name.
TEST_F(Evaluator, SubjectsWithoutWeightAreLeftOutAndStatesFollowTheEvaluations) {
  auto scorecard = Load<TQVScorecard>(EvaluatedScorecard);
  auto attendee = Load<TQVScorecardAttendee>("<qn:scorecardattendee scorecardattendeeid=\"8021\"/>");
  auto session = Load<TQVScorecardSession>(R"(<qn:scorecardsession scorecardsessionid="8103">
    <qn:scorecardevaluations scorecardsessionid="8103">
      <qn:scorecardevaluation scorecardevaluationid="1" scorecardattendeeid="8021" scorecardsubjectid="8011" iscomplete="1"/>
      <qn:scorecardevaluation scorecardevaluationid="2" scorecardattendeeid="8022" scorecardsubjectid="8013" iscomplete="1"/>
    </qn:scorecardevaluations></qn:scorecardsession>)");
  std::vector<std::string> names;
  for (TQVScorecardSubject* subject : EvaluatedSubjects(*scorecard, *attendee)) names.push_back(subject->GetName().GetAsString());
  EXPECT_EQ(names, (std::vector<std::string>{"Nordwerk", "Atlas"}));
  TQVScorecardSubjectList& subjects = scorecard->GetSubjects().GetItems();
  EXPECT_EQ(SubjectEvaluationStatus(*session, *attendee, subjects.GetItem(0)), esvComplete);
  // Atlas has a complete evaluation, but by attendee 8022, so for 8021 it is not started.
  EXPECT_EQ(SubjectEvaluationStatus(*session, *attendee, subjects.GetItem(2)), esvNotStarted) << "another's evaluation";
  // The evaluation still exists, so clearing the flag gives incomplete and not "not started".
  session->GetEvaluations().GetItems().GetItem(0).GetIsComplete().SetAsBoolean(false);
  EXPECT_EQ(SubjectEvaluationStatus(*session, *attendee, subjects.GetItem(0)), esvIncomplete);
  // Nordwerk and Atlas follow the default, so changing it to 0 removes them too.
  scorecard->GetDefaultSubjectWeight().SetAsFloat(0);
  EXPECT_EQ(EvaluatedSubjects(*scorecard, *attendee).size(), 0u) << "a default weight of 0 leaves all out";
  EXPECT_EQ(JoinSubjectIDs({}), "");
  // The ids are joined with commas and no spaces and reach the page as one quoted argument.
  EXPECT_EQ(CheckSubjectsScript(JoinSubjectIDs({"8011", "8013"})), "CheckSpecificSubjects(\"8011,8013\")");
}

TEST_F(Evaluator, TheTreeHoldsShownPagesAndFieldsAndTheCallsNameThem) {
  auto scorecard = Load<TQVScorecard>(EvaluatedScorecard);
  auto attendee = Load<TQVScorecardAttendee>("<qn:scorecardattendee scorecardattendeeid=\"8021\"/>");
  // The literal uses the delimiter X because the display name "Delivery (1 to 5)" contains a
  // closing bracket followed by a quote, which would end a plain raw string.
  auto definitions = Load<TQVSchemaFieldDefinitions>(R"X(<qn:schemafielddefinitions schematypeid="2">
    <qn:schemafielddefinition schemafielddefinitionid="301" schemafieldtypeid="5" displayname="Delivery (1 to 5)"/>
    <qn:schemafielddefinition schemafielddefinitionid="302" schemafieldtypeid="5" displayname="Quality"/>
    <qn:schemafielddefinition schemafielddefinitionid="303" schemafieldtypeid="1" displayname="Remarks"/>
    <qn:schemafielddefinition schemafielddefinitionid="304" schemafieldtypeid="5" displayname="Audit score"/>
  </qn:schemafielddefinitions>)X");
  // Fields 8225 and 8231 weigh 0 for this attendee. The first leaves its page with two fields; the
  // second was the only one on its page, so that page goes as well. Quality keeps the number 3
  // although only two pages remain, so the numbers do not close the gap.
  const std::vector<TEvaluationTreeNode> nodes = BuildEvaluationTree(*scorecard, *attendee, definitions.get());
  std::vector<std::string> captions, scripts;
  for (const TEvaluationTreeNode& node : nodes) {
    // Two spaces per level put the depth into the text, so one comparison covers order, wording
    // and nesting.
    captions.push_back(std::string(node.Level * 2, ' ') + node.Caption);
    scripts.push_back(EvaluationNodeScript(&node));
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"Steel", "  1. Delivery", "    1.1. Delivery (1 to 5)", "    1.2. Quality",
                                                "  3. Quality", "    3.1. Audit score"}))
      << "a page whose only field weighs 0 disappears";
  // The calls pass the ids of the placed page and field, for example 8223, and not the definition
  // id 301 that supplies the caption. The root takes no argument.
  EXPECT_EQ(scripts, (std::vector<std::string>{"SelectScorecard()", "SelectSection(\"8221\")", "SelectMetric(\"8223\")",
                                               "SelectMetric(\"8224\")", "SelectSection(\"8240\")", "SelectMetric(\"8241\")"}));
  EXPECT_EQ(MessageOf([] { EvaluationNodeScript(nullptr); }), "Unknown tree node type");
  // The id contains quotes. Each one comes out with a backslash in front, so the whole id stays
  // inside the single argument of SelectSection.
  TEvaluationTreeNode odd{TEvaluationNodeKind::enkSection, "x", "1\");alert(\"x", 1};
  EXPECT_EQ(EvaluationNodeScript(&odd), "SelectSection(\"1\\\");alert(\\\"x\")") << "a quote cannot end the argument";
}

// A caption of exactly 100 characters is kept. With 101 it is cut to 97 and three dots are added,
// which makes 100 again.
TEST_F(Evaluator, CaptionsAreCutBeyondAHundredCharacters) {
  const std::string hundred(100, 'a');
  EXPECT_EQ(MetricCaptionText(hundred), hundred);
  EXPECT_EQ(MetricCaptionText(hundred + "b"), std::string(97, 'a') + "...");
  // Carriage return and line feed each become a space, hence the two in the middle, and the space
  // at the end is trimmed.
  EXPECT_EQ(MetricCaptionText("two\r\nlines "), "two  lines");
  std::string umlauts;
  // Each of these characters takes two bytes in UTF-8, so the text has 101 characters in 202
  // bytes.
  for (int i = 0; i < 101; ++i) umlauts += "\xC3\xBC";
  // 97 characters of two bytes and three dots make 197 bytes. Counting bytes instead would keep
  // fewer characters and could split one in half.
  EXPECT_EQ(MetricCaptionText(umlauts).size(), 97u * 2 + 3) << "cut between characters";
}

TEST_F(Evaluator, SubmittedOrClosedEvaluationsAreViewOnly) {
  auto attendee = Load<TQVScorecardAttendee>("<qn:scorecardattendee scorecardattendeeid=\"8023\"/>");
  // EvaluationEditMessage is given no clock, so the periods are set a day either side of the
  // current time. That leaves enough room for the run itself not to change a result.
  const std::string open = DateTimeToISO(NowUTC() - 1), later = DateTimeToISO(NowUTC() + 1);
  struct TCase {
    std::string Session;
    const char* Message;
  } cases[] = {
      {"evaluationstarttime=\"" + open + "\" evaluationendtime=\"" + later + "\"", ""},
      {"evaluationstarttime=\"" + later + "\" evaluationendtime=\"" + later + "\"", SPromptEvaluationNotOpen},
      {"evaluationstarttime=\"" + open + "\" evaluationendtime=\"" + open + "\"", SPromptEvaluationClosed},
  };
  for (const TCase& c : cases) {
    auto session = Load<TQVScorecardSession>("<qn:scorecardsession scorecardsessionid=\"8103\" received=\"1\" " +
                                             c.Session + "/>");
    EXPECT_STREQ(EvaluationEditMessage(nullptr, *session, *attendee), c.Message) << c.Session;
  }
  // The period is the same as in the open case above, so the submitted flag of attendee 8023 alone
  // makes the evaluation view-only.
  auto submitted = Load<TQVScorecardSession>(
      "<qn:scorecardsession scorecardsessionid=\"8103\" received=\"1\" evaluationstarttime=\"" + open +
      "\" evaluationendtime=\"" + later +
      "\"><qn:scorecardsessionattendees scorecardsessionid=\"8103\"><qn:scorecardsessionattendee "
      "scorecardsessionattendeeid=\"1\" scorecardsessionid=\"8103\" scorecardattendeeid=\"8023\" "
      "isevaluationsubmitted=\"1\"/></qn:scorecardsessionattendees></qn:scorecardsession>");
  EXPECT_STREQ(EvaluationEditMessage(nullptr, *submitted, *attendee), SPromptEvaluationAlreadySubmitted);
}

}  // namespace
