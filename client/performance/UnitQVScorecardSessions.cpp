/*
 * Holds the sessions of a scorecard with their attendees and evaluations, as data objects
 * registered by class descriptors and element names. A session creates its two child containers on
 * first access and passes its id down to them; an evaluation does the same with the schema
 * instance that carries its answers. Lookups go through composite text keys, so the GetKey methods
 * and the Find methods must build the same text. Clearing a cache drops the children, and the next
 * access builds them anew. A session also derives its status from the evaluation period and checks
 * its own fields in Validate.
 */
#include "client/performance/UnitQVScorecardSessions.h"

#include <atomic>

#include "client/performance/UnitScorecardListSupport.h"

namespace {

using Cls = TQVDataObjectClass;
using ListCls = TQVDataObjectListClass;

// GetStatusAt stores the status as an integer, so the order here has to stay in step with the sss
// constants.
constexpr const char* SessionStatusLiterals[] = {"_CArraySessionStatus|Future", "_CArraySessionStatus|Open for Evaluation",
                                                 "_CArraySessionStatus|Closed"};

}  // namespace

std::span<const char* const> TQVScorecardSessionStatusProperty::Literals() const { return SessionStatusLiterals; }

// The descriptors are initialised in the order they are written: item, then list, then container.
// Each one passes on a descriptor defined above it, so moving a container above its list would
// hand over an object not yet initialised.
const Cls TQVScorecardSessionAttendee::ClassInfo =
    Cls::Of<TQVScorecardSessionAttendee>("TQVScorecardSessionAttendee").WithElementName("qn:scorecardsessionattendee");
const ListCls TQVScorecardSessionAttendeeList::ClassInfo =
    ListCls::Of<TQVScorecardSessionAttendeeList>("TQVScorecardSessionAttendeeList")
        .WithItemClass(TQVScorecardSessionAttendee::ClassInfo);
const Cls TQVScorecardSessionAttendees::ClassInfo =
    Cls::Of<TQVScorecardSessionAttendees>("TQVScorecardSessionAttendees")
        .WithElementName("qn:scorecardsessionattendees")
        .WithList(TQVScorecardSessionAttendeeList::ClassInfo, "qn:scorecardsessionattendee");
const Cls TQVScorecardEvaluation::ClassInfo =
    Cls::Of<TQVScorecardEvaluation>("TQVScorecardEvaluation").WithElementName("qn:scorecardevaluation");
const ListCls TQVScorecardEvaluationList::ClassInfo =
    ListCls::Of<TQVScorecardEvaluationList>("TQVScorecardEvaluationList").WithItemClass(TQVScorecardEvaluation::ClassInfo);
const Cls TQVScorecardEvaluations::ClassInfo =
    Cls::Of<TQVScorecardEvaluations>("TQVScorecardEvaluations")
        .WithElementName("qn:scorecardevaluations")
        .WithList(TQVScorecardEvaluationList::ClassInfo, "qn:scorecardevaluation");
const Cls TQVScorecardSession::ClassInfo =
    Cls::Of<TQVScorecardSession>("TQVScorecardSession").WithElementName("qn:scorecardsession");
const ListCls TQVScorecardSessionList::ClassInfo =
    ListCls::Of<TQVScorecardSessionList>("TQVScorecardSessionList").WithItemClass(TQVScorecardSession::ClassInfo);
const Cls TQVScorecardSessions::ClassInfo = Cls::Of<TQVScorecardSessions>("TQVScorecardSessions")
                                                .WithElementName("qn:scorecardsessions")
                                                .WithList(TQVScorecardSessionList::ClassInfo, "qn:scorecardsession");

// ---- Session attendees ----------------------------------------------------------------------------------

std::string TQVScorecardSessionAttendeeList::GetKey(int index) {
  TQVScorecardSessionAttendee& item = GetItem(index);
  return item.GetScorecardSessionID().GetAsString() + "|" + item.GetScorecardAttendeeID().GetAsString();
}

// The key named here is the first half of the list key; an item without it would not be found by
// FindByAttendeeID.
TQVScorecardSessionAttendee& TQVScorecardSessionAttendees::AddSessionAttendee() {
  return AppendListItemWithKey<TQVScorecardSessionAttendee>(*this, "scorecardsessionid");
}

// The session half of the key comes from this container, which GetSessionAttendees has given its
// session's id. For session S1 and attendee A7 the text looked up is "S1|A7".
TQVScorecardSessionAttendee* TQVScorecardSessionAttendees::FindByAttendeeID(std::string_view attendeeId) {
  return GetItems().FindByKeyAs<TQVScorecardSessionAttendee>(GetScorecardSessionID().GetAsString() + "|" +
                                                             std::string(attendeeId));
}

// ---- Evaluations ----------------------------------------------------------------------------------------

TQVScorecardEvaluation::~TQVScorecardEvaluation() = default;

void TQVScorecardEvaluation::ClearCache() {
  inherited::ClearCache();
  FSchemaInstance.reset();
}

// The ids are matched in one direction or the other when the instance is created: an id already on
// the evaluation goes to the instance, otherwise the evaluation takes over the instance's id.
// Either way both name the same instance afterwards.
TQVSchemaInstance& TQVScorecardEvaluation::GetSchemaInstance() {
  if (!FSchemaInstance) {
    FSchemaInstance = TQVSchemaInstance::CreateChild(*this);
    if (GetSchemaInstanceID().HasValue())
      FSchemaInstance->GetSchemaInstanceID().SetAsString(GetSchemaInstanceID().GetAsString());
    else
      GetSchemaInstanceID().SetAsString(FSchemaInstance->GetSchemaInstanceID().GetAsString());
  }
  return *FSchemaInstance;
}

// Only the answer values count; a change to the evaluation's own properties is not reported here.
// The cast is needed because asking may create the instance and so set the evaluation's schema
// instance id.
bool TQVScorecardEvaluation::IsModified() const {
  TQVSchemaInstanceValueList& values = const_cast<TQVScorecardEvaluation&>(*this).GetSchemaInstance().GetValues();
  for (int i = 0; i < values.Count(); ++i)
    if (values.GetItem(i).IsModified()) return true;
  return false;
}

// Attendee first, subject second: FindEvaluation joins its arguments in the same order, as in
// "A7|S2".
std::string TQVScorecardEvaluationList::GetKey(int index) {
  TQVScorecardEvaluation& item = GetItem(index);
  return item.GetScorecardAttendeeID().GetAsString() + "|" + item.GetScorecardSubjectID().GetAsString();
}

TQVScorecardEvaluation* TQVScorecardEvaluations::FindEvaluation(std::string_view attendeeId, std::string_view subjectId) {
  return GetItems().FindByKeyAs<TQVScorecardEvaluation>(std::string(attendeeId) + "|" + std::string(subjectId));
}

// ---- Sessions -------------------------------------------------------------------------------------------

TQVScorecardSession::~TQVScorecardSession() = default;

void TQVScorecardSession::ClearCache() {
  inherited::ClearCache();
  FEvaluations.reset();
  FSessionAttendees.reset();
  // A serial remembered from before the clearing no longer matches, even if the same content is
  // loaded again.
  FContentSerial = NextContentSerial();
}

// One counter serves all sessions, so two sessions do not share a serial either. The first value
// is 1, and the atomic increment keeps the numbers distinct across threads.
uint64_t TQVScorecardSession::NextContentSerial() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

// The reference holds until ClearCache drops the container; fetch it again after that.
TQVScorecardEvaluations& TQVScorecardSession::GetEvaluations() {
  if (!FEvaluations) {
    FEvaluations = TQVScorecardEvaluations::CreateChild(*this);
    TakeOwnerKey(FEvaluations->GetScorecardSessionID(), GetScorecardSessionID().GetAsString());
  }
  return *FEvaluations;
}

TQVScorecardSessionAttendees& TQVScorecardSession::GetSessionAttendees() {
  if (!FSessionAttendees) {
    FSessionAttendees = TQVScorecardSessionAttendees::CreateChild(*this);
    TakeOwnerKey(FSessionAttendees->GetScorecardSessionID(), GetScorecardSessionID().GetAsString());
  }
  return *FSessionAttendees;
}

// Both ends of the evaluation period count as open. With a period from 9:00 to 17:00 the status is
// future at 8:59, open at 9:00 and at 17:00, and closed at 17:01. Without a start the session is
// closed; with a past start but no end it is closed too.
TQVScorecardSessionStatusProperty& TQVScorecardSession::GetStatusAt(TDateTime now) {
  TQVDateTimeProperty& start = GetEvaluationStartTime();
  TQVDateTimeProperty& end = GetEvaluationEndTime();
  int status = sssClosed;
  if (start.HasValue() && start.GetAsDateTime() <= now && end.HasValue() && end.GetAsDateTime() >= now)
    status = sssOpen;
  else if (start.HasValue() && start.GetAsDateTime() > now)
    status = sssFuture;
  TQVScorecardSessionStatusProperty& property = StatusProperty();
  // Writing only a different status leaves the property untouched when repeated calls give the
  // same answer.
  if (!property.HasValue() || property.GetAsInteger() != status) property.SetAsInteger(status);
  return property;
}

// Throws at the first rule broken, with the translated message, so it returns true or not at all.
// The presence checks come first because the comparisons below read those values.
bool TQVScorecardSession::Validate() {
  const auto fail = [this](const char* literal) { throw EQVScorecardSessionError(Translate(literal)); };
  if (!GetName().HasValue()) fail(SErrorNoSessionName);
  if (!GetEvaluationStartTime().HasValue()) fail(SErrorNoSessionEvaluationStartTime);
  if (!GetEvaluationEndTime().HasValue()) fail(SErrorNoSessionEvaluationEndTime);
  if (!GetAssessmentStartTime().HasValue()) fail(SErrorNoSessionAssessmentStartTime);
  if (!GetAssessmentEndTime().HasValue()) fail(SErrorNoSessionAssessmentEndTime);
  // The assessment period is compared by date, the evaluation period below with its time of day.
  // Equal ends pass in both.
  if (GetAssessmentEndTime().GetAsDate() < GetAssessmentStartTime().GetAsDate()) fail(SErrorSessionAssessmentTimeInvalid);
  if (GetEvaluationEndTime().GetAsDateTime() < GetEvaluationStartTime().GetAsDateTime())
    fail(SErrorSessionEvaluationTimeInvalid);
  return true;
}

TQVScorecardSession& TQVScorecardSessions::AddSession() {
  return AppendListItemWithKey<TQVScorecardSession>(*this, "scorecardid");
}
