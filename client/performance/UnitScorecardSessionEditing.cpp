/*
 * Holds session edits in a working copy of a scorecard, and converts a session's dates to and from
 * separate day and time values. Sessions hands out pointers into that copy, which sorting, the
 * evaluation check and deletion take back. Adding, replacing and deleting change the copy and set
 * one changed flag; the source scorecard is not written here, so the caller has to carry the
 * result over.
 */
#include "client/performance/UnitScorecardSessionEditing.h"

#include <algorithm>
#include <cmath>

#include "client/performance/UnitQVScorecardTriggerUpdater.h"
#include "client/performance/UnitScorecardRequests.h"

namespace {

// A TDateTime counts days, with the time as the fraction: 45000.75 splits into day 45000 and 0.75,
// which is 18:00.
TDateTime SessionDatePart(TDateTime value) { return std::floor(value); }
TDateTime SessionTimePart(TDateTime value) { return value - std::floor(value); }

// Tests the sign of the double, since times can differ by less than a day: 0.25 cast to int would
// be 0 and report a tie.
int SessionOrder(double difference) { return difference < 0 ? -1 : (difference > 0 ? 1 : 0); }

// An absent date counts as 0, so in ascending order it comes before every date with a positive
// value.
double SessionDateValue(TQVDateProperty& property) { return property.HasValue() ? property.GetAsDate() : 0; }
double SessionUTCValue(TQVDateTimeProperty& property) { return property.HasValue() ? property.GetAsUTCDateTime() : 0; }

}  // namespace

TSessionPropertiesValues ReadSessionProperties(TQVScorecardSession& session, TDateTime today) {
  TSessionPropertiesValues values;
  today = SessionDatePart(today);
  constexpr TDateTime noon = 0.5;
  values.Name = session.GetName().GetAsString();
  values.AssessmentStart =
      session.GetAssessmentStartTime().HasValue() ? SessionDatePart(session.GetAssessmentStartTime().GetAsDate()) : today;
  values.AssessmentEnd =
      session.GetAssessmentEndTime().HasValue() ? SessionDatePart(session.GetAssessmentEndTime().GetAsDate()) : today;
  const auto split = [&](TQVDateTimeProperty& property, TDateTime& date, TDateTime& time) {
    if (property.HasValue()) {
      const TDateTime local = property.GetAsDateTime();
      date = SessionDatePart(local);
      time = SessionTimePart(local);
    } else {
      date = today;
      time = noon;
    }
  };
  split(session.GetEvaluationStartTime(), values.EvaluationStartDate, values.EvaluationStartTime);
  split(session.GetEvaluationEndTime(), values.EvaluationEndDate, values.EvaluationEndTime);
  // Just 1 reads as true; an absent value or another number reads as false, and storing then
  // writes 0.
  values.ShowReportsInPortal =
      session.GetShowReportsInPortal().HasValue() && session.GetShowReportsInPortal().GetAsInteger() == 1;
  return values;
}

// Takes the whole day from a date and the fraction from a time, so a date of 45000.6 with a time
// of 45123.25 stores 45000.25. Dates that were absent when read are stored as real values.
void StoreSessionProperties(TQVScorecardSession& session, const TSessionPropertiesValues& values) {
  session.GetName().SetAsString(values.Name);
  session.GetAssessmentStartTime().SetAsDate(SessionDatePart(values.AssessmentStart));
  session.GetAssessmentEndTime().SetAsDate(SessionDatePart(values.AssessmentEnd));
  session.GetEvaluationStartTime().SetAsDateTime(SessionDatePart(values.EvaluationStartDate) +
                                                 SessionTimePart(values.EvaluationStartTime));
  session.GetEvaluationEndTime().SetAsDateTime(SessionDatePart(values.EvaluationEndDate) + SessionTimePart(values.EvaluationEndTime));
  session.GetShowReportsInPortal().SetAsInteger(values.ShowReportsInPortal ? 1 : 0);
}

TScorecardSessionsModel::TScorecardSessionsModel(TQVScorecard* source, bool openedFromScorecardEditor)
    : FSource(source), FFromEditor(openedFromScorecardEditor) {
  // An empty scorecard element takes the place of a null source, so the other methods can use the
  // working copy without a null check.
  FWorkingCopy = TQVDataObjectFactory::CreateObjectFromXML<TQVScorecard>(
      source ? source->GetXML() : std::string("<qn:scorecard xmlns:qn=\"quarnel-node-2.2\"/>"), true);
}

TScorecardSessionsModel::~TScorecardSessionsModel() = default;

// The pointers lead into the working copy's list. Fetch them again after a deletion, which takes a
// new session out of the list and flags a known one.
std::vector<TQVScorecardSession*> TScorecardSessionsModel::Sessions() {
  std::vector<TQVScorecardSession*> result;
  TQVScorecardSessionList& list = FWorkingCopy->GetSessions().GetItems();
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean()) result.push_back(&list.GetItem(i));
  return result;
}

int TScorecardSessionsModel::Compare(TQVScorecardSession& first, TQVScorecardSession& second, int column) {
  switch (column) {
    case 0:
      return SessionOrder(AnsiCompareText(first.GetName().GetAsString(), second.GetName().GetAsString()));
    case 1:
      return SessionOrder(first.GetStatus().GetAsInteger() - second.GetStatus().GetAsInteger());
    case 2:
      return SessionOrder(SessionDateValue(first.GetAssessmentStartTime()) - SessionDateValue(second.GetAssessmentStartTime()));
    case 3:
      return SessionOrder(SessionDateValue(first.GetAssessmentEndTime()) - SessionDateValue(second.GetAssessmentEndTime()));
    case 4:
      return SessionOrder(SessionUTCValue(first.GetEvaluationStartTime()) - SessionUTCValue(second.GetEvaluationStartTime()));
    case 5:
      return SessionOrder(SessionUTCValue(first.GetEvaluationEndTime()) - SessionUTCValue(second.GetEvaluationEndTime()));
    default:
      throw EQuarnelError(SErrorInvalidSortColumn);
  }
}

void TScorecardSessionsModel::Sort(std::vector<TQVScorecardSession*>& sessions, int column, bool ascending) {
  // Descending swaps the test instead of reversing the result, so sessions that tie keep their
  // earlier order both ways. With fewer than two sessions Compare is not called, and a bad column
  // raises nothing.
  std::stable_sort(sessions.begin(), sessions.end(), [&](TQVScorecardSession* a, TQVScorecardSession* b) {
    const int order = Compare(*a, *b, column);
    return ascending ? order < 0 : order > 0;
  });
}

bool TScorecardSessionsModel::HaveEvaluations(const std::vector<TQVScorecardSession*>& sessions) {
  TQVScorecardAttendeeList& attendees = FWorkingCopy->GetAttendees().GetItems();
  TQVScorecardSubjects& subjects = FWorkingCopy->GetSubjects();
  // An ID that matches no attendee counts as not live, like a deleted one, so evaluations left
  // behind by removed attendees do not bring up the stronger warning.
  const auto liveAttendee = [&](const std::string& id) {
    for (int i = 0; i < attendees.Count(); ++i)
      if (attendees.GetItem(i).GetScorecardAttendeeID().GetAsString() == id)
        return !attendees.GetItem(i).GetIsDeleted().GetAsBoolean();
    return false;
  };
  for (TQVScorecardSession* session : sessions) {
    TQVScorecardEvaluationList& evaluations = session->GetEvaluations().GetItems();
    for (int i = 0; i < evaluations.Count(); ++i) {
      TQVScorecardEvaluation& evaluation = evaluations.GetItem(i);
      TQVScorecardSubject* subject = subjects.FindByID(evaluation.GetScorecardSubjectID().GetAsString());
      if (liveAttendee(evaluation.GetScorecardAttendeeID().GetAsString()) && subject &&
          !subject->GetIsDeleted().GetAsBoolean())
        return true;
    }
  }
  return false;
}

const char* TScorecardSessionsModel::DeleteQuestion(const std::vector<TQVScorecardSession*>& sessions) {
  return HaveEvaluations(sessions) ? SPromptDeleteSessionsWithEvaluations : SPromptDeleteSessions;
}

void TScorecardSessionsModel::DeleteSessions(const std::vector<TQVScorecardSession*>& sessions) {
  for (TQVScorecardSession* session : sessions)
    DeleteScorecardObject(FWorkingCopy->GetSessions().GetItems(), *session);
  if (!sessions.empty()) FChanged = true;
}

TQVScorecardSession& TScorecardSessionsModel::AddSession(const std::string& editedXml) {
  TQVScorecardSession& session = FWorkingCopy->GetSessions().AddSession();
  // The dialog's copy carries its own temporary key; the new element takes it whole.
  session.SetXML(editedXml);
  // Must follow SetXML, which would overwrite it with whatever scorecard ID the dialog's XML
  // holds.
  session.GetScorecardID().SetAsString(FWorkingCopy->GetScorecardID().GetAsString());
  // The XML brought its own key, so the index is rebuilt for lookups to find the session by it.
  FWorkingCopy->GetSessions().GetItems().BuildKeyIndex();
  FChanged = true;
  return session;
}

// The key index is not rebuilt here, so the edited XML must keep the session's key.
void TScorecardSessionsModel::ReplaceSession(TQVScorecardSession& session, const std::string& editedXml) {
  session.SetXML(editedXml);
  FChanged = true;
}

bool TScorecardSessionsModel::HasPassedReminders(TQVScorecardSession& session, TDateTime nowUTC) {
  TQVScheduledTriggerTemplateList& templates = FWorkingCopy->GetScheduledTriggers().GetItems();
  for (int i = 0; i < templates.Count(); ++i) {
    TQVScheduledTriggerTemplate& reminder = templates.GetItem(i);
    if (reminder.GetIsDeleted().GetAsBoolean()) continue;
    // UpdateSessionTrigger answers through this flag, so each reminder starts from false; the
    // first one that is past ends the search.
    bool past = false;
    try {
      TQVScorecardTriggerUpdater::UpdateSessionTrigger(reminder, session, past, nowUTC);
    } catch (const EQuarnelError&) {
      // A template on a date the session does not have schedules nothing for it.
      continue;
    }
    if (past) return true;
  }
  return false;
}

bool TScorecardSessionsModel::CanManageEvaluations(int selected, const std::function<bool()>& hasSubdomainPermission,
                                                   const std::function<bool(TQVScorecardAttendee&)>& hasAttendeePermission,
                                                   const std::string& userId) {
  if (selected != 1 || FFromEditor) return false;
  // An empty permission function counts as a refusal, because calling an empty std::function
  // throws. The attendee is looked up just when the subdomain permission has not already settled
  // the answer.
  if (hasSubdomainPermission && hasSubdomainPermission()) return true;
  TQVScorecardAttendee* attendee = FWorkingCopy->GetAttendees().FindByUserID(userId);
  return attendee && hasAttendeePermission && hasAttendeePermission(*attendee);
}
