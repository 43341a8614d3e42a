/*
 * Lists the evaluators of one session, works out how far each has come, formats and sorts the
 * rows, and sends changed submissions to the service. The session entry found by attendee ID holds
 * the submitted flag and the two times, while the session's evaluations tell begun from not
 * started. Display and sorting only look an entry up; the two methods that call the service create
 * a missing one first. FModified is set after a request has returned, so a request that throws
 * leaves it as it was.
 */
#include "client/performance/UnitScorecardEvaluationManagement.h"

#include <algorithm>

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/performance/UnitScorecardPermissions.h"
#include "client/performance/UnitScorecardSessionEditing.h"

namespace {

int EvaluatorOrder(double difference) { return difference < 0 ? -1 : (difference > 0 ? 1 : 0); }

// A row without the time sorts before one with it.
int CompareEvaluatorTimes(TQVDateTimeProperty* first, TQVDateTimeProperty* second) {
  const bool a = first && first->HasValue();
  const bool b = second && second->HasValue();
  // With only the second time present the flags give 0 - 1, so the first row sorts earlier. With
  // both missing they give 0 and no time is read.
  if (!a || !b) return EvaluatorOrder(static_cast<int>(a) - static_cast<int>(b));
  return EvaluatorOrder(first->GetAsUTCDateTime() - second->GetAsUTCDateTime());
}

}  // namespace

// Session and scorecard are held by reference and must outlive the model. Either callback may be
// empty; the methods that use them handle that.
TScorecardEvaluationManagerModel::TScorecardEvaluationManagerModel(TQVScorecardSession& session, TQVScorecard& scorecard,
                                                                   TAttendeePermission permission, TTranslate translate)
    : FSession(session), FScorecard(scorecard), FPermission(std::move(permission)), FTranslate(std::move(translate)) {}

bool TScorecardEvaluationManagerModel::IsEvaluator(TQVScorecardAttendee& attendee) {
  // Without a permission callback nobody counts as an evaluator, so Rows returns an empty list.
  if (!FPermission) return false;
  for (int permission : {PermissionScorecardEvaluateInternal, PermissionScorecardSelfAssessInternal,
                         PermissionScorecardEvaluateBidder, PermissionScorecardSelfAssessBidder})
    if (FPermission(attendee, permission)) return true;
  return false;
}

std::vector<TQVScorecardAttendee*> TScorecardEvaluationManagerModel::Rows() {
  std::vector<TQVScorecardAttendee*> rows;
  TQVScorecardAttendeeList& attendees = FScorecard.GetAttendees().GetItems();
  for (int i = 0; i < attendees.Count(); ++i) {
    TQVScorecardAttendee& attendee = attendees.GetItem(i);
    if (!attendee.GetIsDeleted().GetAsBoolean()) {
      if (IsEvaluator(attendee)) rows.push_back(&attendee);
      continue;
    }
    // A removed attendee needs a submitted entry in this session and still has to hold the right;
    // one who merely began an evaluation is left out.
    TQVScorecardSessionAttendee* entry = SessionEntry(attendee);
    if (entry && entry->GetIsEvaluationSubmitted().GetAsBoolean() && IsEvaluator(attendee)) rows.push_back(&attendee);
  }
  return rows;
}

TQVScorecardSessionAttendee* TScorecardEvaluationManagerModel::SessionEntry(TQVScorecardAttendee& attendee) {
  return FSession.GetSessionAttendees().FindByAttendeeID(attendee.GetScorecardAttendeeID().GetAsString());
}

TQVScorecardSessionAttendee& TScorecardEvaluationManagerModel::EnsureSessionEntry(TQVScorecardAttendee& attendee) {
  if (TQVScorecardSessionAttendee* entry = SessionEntry(attendee)) return *entry;
  TQVScorecardSessionAttendees& entries = FSession.GetSessionAttendees();
  TQVScorecardSessionAttendee& entry = entries.AddSessionAttendee();
  entry.GetScorecardAttendeeID().SetAsString(attendee.GetScorecardAttendeeID().GetAsString());
  // The entry joined the list before it had its attendee ID, so the index is rebuilt once the ID
  // is set.
  entries.GetItems().BuildKeyIndex();
  return entry;
}

int TScorecardEvaluationManagerModel::Status(TQVScorecardAttendee& attendee) {
  TQVScorecardSessionAttendee* entry = SessionEntry(attendee);
  // The entry is decisive: without one the answer is not started, and the evaluations are not
  // searched.
  if (!entry) return sesNotStarted;
  if (entry->GetIsEvaluationSubmitted().GetAsBoolean()) return sesSubmitted;
  const std::string id = attendee.GetScorecardAttendeeID().GetAsString();
  TQVScorecardEvaluationList& evaluations = FSession.GetEvaluations().GetItems();
  // One evaluation by this attendee, about whichever subject, is enough to count as begun.
  for (int i = 0; i < evaluations.Count(); ++i)
    if (evaluations.GetItem(i).GetScorecardAttendeeID().GetAsString() == id) return sesNotSubmitted;
  return sesNotStarted;
}

std::vector<std::string> TScorecardEvaluationManagerModel::RowTexts(TQVScorecardAttendee& attendee) {
  const char* literals[] = {SNotStarted, SNotSubmitted, SSubmitted};
  // The status is used directly as an index, so the order of the literals must follow the values
  // of the ses constants.
  const int status = Status(attendee);
  TQVScorecardSessionAttendee* entry = SessionEntry(attendee);
  const auto time = [&](TQVDateTimeProperty* property) {
    return property && property->HasValue() ? property->GetDisplayText() : std::string();
  };
  // The order of these texts matches the column numbers in Compare. Without a translator the part
  // after the bar is shown: "_CSubmitted|Submitted" gives "Submitted", and a literal with no bar
  // stays whole because npos + 1 wraps to 0.
  return {attendee.GetFirstName().GetAsString() + " " + attendee.GetLastName().GetAsString(),
          attendee.GetCompanyName().GetAsString(),
          FTranslate ? FTranslate(literals[status]) : std::string(literals[status]).substr(std::string(literals[status]).find('|') + 1),
          time(entry ? &entry->GetEvaluationLastSaveTime() : nullptr),
          time(entry ? &entry->GetEvaluationLastSubmitTime() : nullptr)};
}

int TScorecardEvaluationManagerModel::Compare(TQVScorecardAttendee& first, TQVScorecardAttendee& second, int column) {
  TQVScorecardSessionAttendee* a = SessionEntry(first);
  TQVScorecardSessionAttendee* b = SessionEntry(second);
  switch (column) {
    case 0:
      // The cell shows the first name before the last, but the order goes by last name alone.
      return EvaluatorOrder(AnsiCompareText(first.GetLastName().GetAsString(), second.GetLastName().GetAsString()));
    case 1:
      return EvaluatorOrder(AnsiCompareText(first.GetCompanyName().GetAsString(), second.GetCompanyName().GetAsString()));
    case 2: {
      // Only the submitted flag counts here: submitted against anything else gives 1 - 0, while
      // not started and not submitted compare as equal.
      const int x = a && a->GetIsEvaluationSubmitted().GetAsBoolean() ? 1 : 0;
      const int y = b && b->GetIsEvaluationSubmitted().GetAsBoolean() ? 1 : 0;
      return EvaluatorOrder(x - y);
    }
    case 3:
      return CompareEvaluatorTimes(a ? &a->GetEvaluationLastSaveTime() : nullptr, b ? &b->GetEvaluationLastSaveTime() : nullptr);
    case 4:
      return CompareEvaluatorTimes(a ? &a->GetEvaluationLastSubmitTime() : nullptr,
                          b ? &b->GetEvaluationLastSubmitTime() : nullptr);
    default:
      throw EQuarnelError(SErrorInvalidSortColumn);
  }
}

void TScorecardEvaluationManagerModel::Sort(std::vector<TQVScorecardAttendee*>& rows, int column, bool ascending) {
  std::stable_sort(rows.begin(), rows.end(), [&](TQVScorecardAttendee* a, TQVScorecardAttendee* b) {
    const int order = Compare(*a, *b, column);
    // Descending tests for a positive order instead of reversing the result, so equal rows keep
    // their earlier sequence in both directions.
    return ascending ? order < 0 : order > 0;
  });
}

void TScorecardEvaluationManagerModel::CheckRow(TQVScorecardAttendee& attendee) {
  const auto text = [this](const char* literal) {
    if (FTranslate) return FTranslate(literal);
    const std::string whole = literal;
    return whole.substr(whole.find('|') + 1);
  };
  if (attendee.IsNew()) throw EQuarnelError(text(SErrorAttendeeNotSaved));
  if (FSession.IsNew()) throw EQuarnelError(text(SErrorSessionNotSaved));
}

bool TScorecardEvaluationManagerModel::SetSubmitted(TQuarnelServer& server, TQVScorecardAttendee& attendee,
                                                    bool submitted) {
  // Checked before an entry is made, so a refused row leaves the session without a new entry.
  CheckRow(attendee);
  TQVScorecardSessionAttendee& entry = EnsureSessionEntry(attendee);
  if (entry.GetIsEvaluationSubmitted().GetAsBoolean() == submitted) return false;
  entry.GetIsEvaluationSubmitted().SetAsBoolean(submitted);
  try {
    UpdateDataObject(server, entry);
  } catch (...) {
    // The service kept the old state: so does the row.
    entry.GetIsEvaluationSubmitted().SetAsBoolean(!submitted);
    throw;
  }
  FSession.GetSessionAttendees().GetItems().BuildKeyIndex();
  FModified = true;
  return true;
}

void TScorecardEvaluationManagerModel::ReloadSessionEntry(TQuarnelServer& server, TQVScorecardAttendee& attendee) {
  TQVScorecardSessionAttendee& entry = EnsureSessionEntry(attendee);
  if (entry.IsNew()) {
    // Not known here yet: the service made it when the evaluation was saved; the session has it.
    RequestDataObject(server, FSession);
  } else {
    RequestDataObject(server, entry);
  }
  FModified = true;
}
