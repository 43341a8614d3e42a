/*
 * Models a session as a data object that owns two child collections, its evaluations and its
 * attendee records. Values live in named properties, so a getter hands back a reference through
 * which callers read, write or test a value. Items are keyed by a pair of ids, which lets a
 * collection find one from the ids a caller holds. The session status is derived from a moment in
 * time when asked for, so reading it may also write it. A serial number lets outside caches notice
 * that a session's content was replaced.
 */
#pragma once
// Sessions of a scorecard (a performance period judged and an evaluation period open for
// scoring), the attendees' submission records of a session and the evaluations: one attendee's
// answers about one subject as a schema instance of the scorecard's schema.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVProperties.h"
#include "client/schemas/UnitQVSchemaInstance.h"
#include "client/schemas/UnitQVSchemaStatusProperties.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

QUARNEL_DECLARE_ERROR(EQVScorecardSessionError, EQuarnelError)

inline constexpr const char* SErrorNoSessionName = "_CErrorNoSessionName|Please specify a session name.";
// Here and below, the part before the bar is the constant's name with _C in place of the leading
// S, and the part after it is the English wording. Keep the two names in step when adding a
// message.
inline constexpr const char* SErrorNoSessionEvaluationStartTime =
    "_CErrorNoSessionEvaluationStartTime|Please specify an evaluation start date.";
inline constexpr const char* SErrorNoSessionEvaluationEndTime =
    "_CErrorNoSessionEvaluationEndTime|Please specify an evaluation end date.";
inline constexpr const char* SErrorNoSessionAssessmentStartTime =
    "_CErrorNoSessionAssessmentStartTime|Please specify an assessment start time.";
inline constexpr const char* SErrorNoSessionAssessmentEndTime =
    "_CErrorNoSessionAssessmentEndTime|Please specify an assessment end time.";
inline constexpr const char* SErrorSessionAssessmentTimeInvalid =
    "_CErrorSessionAssessmentTimeInvalid|The assessment start date cannot be after the end date.  Please try again.";
inline constexpr const char* SErrorSessionEvaluationTimeInvalid =
    "_CErrorSessionEvaluationTimeInvalid|The evaluation start time cannot be after the end time.  Please try again.";

// Session states.
inline constexpr int sssFuture = 0;
inline constexpr int sssOpen = 1;
inline constexpr int sssClosed = 2;

// An attendee's evaluation work in a session.
inline constexpr int sesNotStarted = 0;
// These are plain ints that overlap the session states above: 1 is both sssOpen and
// sesNotSubmitted. The compiler won't notice if one set is used where the other is meant.
inline constexpr int sesNotSubmitted = 1;
inline constexpr int sesSubmitted = 2;

// Constructors come unchanged from the base; the table of literals is what makes this a session
// status.
class TQVScorecardSessionStatusProperty : public TQVSchemaStatusProperty {
public:
  using TQVSchemaStatusProperty::TQVSchemaStatusProperty;

protected:
  // A span owns nothing, so the override has to return a table that outlives the call, such as a
  // static array.
  std::span<const char* const> Literals() const override;
};

// Joins one session to one attendee. The record has an id of its own besides the two foreign ids
// that form its list key.
class TQVScorecardSessionAttendee : public TQVDataObject {
  QV_DATA_OBJECT(TQVScorecardSessionAttendee, TQVDataObject)
public:
  // Gives generic code a way to this object's own id without knowing the concrete type.
  TQVIDProperty* GetIDProperty() override { return &GetScorecardSessionAttendeeID(); }
  TQVIDProperty& GetScorecardSessionAttendeeID() {
    return GetPropertyNoDefault<TQVIDProperty>("scorecardsessionattendeeid");
  }
  TQVForeignIDProperty& GetScorecardSessionID() { return GetPropertyNoDefault<TQVForeignIDProperty>("scorecardsessionid"); }
  TQVForeignIDProperty& GetScorecardAttendeeID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("scorecardattendeeid");
  }
  // With a default of false, a record that lacks the value reads as not submitted. The times below
  // have no default, so test HasValue to tell a missing one from a real one.
  TQVBooleanProperty& GetIsEvaluationSubmitted() {
    return GetProperty<TQVBooleanProperty>("isevaluationsubmitted", false);
  }
  TQVDateTimeProperty& GetEvaluationLastSaveTime() {
    return GetPropertyNoDefault<TQVDateTimeProperty>("evaluationlastsavetime");
  }
  TQVDateTimeProperty& GetEvaluationLastSubmitTime() {
    return GetPropertyNoDefault<TQVDateTimeProperty>("evaluationlastsubmittime");
  }
};

// Keyed by session id + "|" + attendee id.
class TQVScorecardSessionAttendeeList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVScorecardSessionAttendeeList, TQVDataObjectList)
public:
  // Narrows the return type of the base method, so callers get the concrete class without a cast.
  TQVScorecardSessionAttendee& GetItem(int index) override { return ItemAs<TQVScorecardSessionAttendee>(index); }
  // Order counts: session 12 and attendee 7 give "12|7", which is a different key from "7|12".
  std::string GetKey(int index) override;
};

// The collection carries the session id itself, so a lookup needs just the attendee id to complete
// the pair.
class TQVScorecardSessionAttendees : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVScorecardSessionAttendees, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetScorecardSessionID() { return GetPropertyNoDefault<TQVForeignIDProperty>("scorecardsessionid"); }
  TQVScorecardSessionAttendeeList& GetItems() { return GetItemsAs<TQVScorecardSessionAttendeeList>(); }
  TQVScorecardSessionAttendee& AddSessionAttendee();
  // A pointer result leaves room for a miss, so test it for null. The record still belongs to the
  // collection.
  TQVScorecardSessionAttendee* FindByAttendeeID(std::string_view attendeeId);
};

class TQVScorecardEvaluation : public TQVDataObject {
  QV_DATA_OBJECT(TQVScorecardEvaluation, TQVDataObject)
public:
  ~TQVScorecardEvaluation() override;
  TQVIDProperty* GetIDProperty() override { return &GetScorecardEvaluationID(); }
  void ClearCache() override;
  // Only a changed answer counts, not the evaluation's own attributes.
  bool IsModified() const override;

  TQVIDProperty& GetScorecardEvaluationID() { return GetPropertyNoDefault<TQVIDProperty>("scorecardevaluationid"); }
  TQVForeignIDProperty& GetScorecardAttendeeID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("scorecardattendeeid");
  }
  TQVForeignIDProperty& GetScorecardSubjectID() { return GetPropertyNoDefault<TQVForeignIDProperty>("scorecardsubjectid"); }
  TQVForeignIDProperty& GetSchemaInstanceID() { return GetPropertyNoDefault<TQVForeignIDProperty>("schemainstanceid"); }
  TQVBooleanProperty& GetIsComplete() { return GetProperty<TQVBooleanProperty>("iscomplete", false); }
  TQVDateTimeProperty& GetLastSavedTime() { return GetPropertyNoDefault<TQVDateTimeProperty>("lastsavedtime"); }

  // Linked through schemainstanceid in both directions.
  TQVSchemaInstance& GetSchemaInstance();

private:
  // Owned here, so a reference from GetSchemaInstance is good only while this pointer keeps the
  // same object.
  std::unique_ptr<TQVSchemaInstance> FSchemaInstance;
};

// Keyed by attendee id + "|" + subject id.
class TQVScorecardEvaluationList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVScorecardEvaluationList, TQVDataObjectList)
public:
  TQVScorecardEvaluation& GetItem(int index) override { return ItemAs<TQVScorecardEvaluation>(index); }
  // The attendee id comes first here, whereas in the session attendee key it comes second.
  std::string GetKey(int index) override;
};

class TQVScorecardEvaluations : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVScorecardEvaluations, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetScorecardSessionID() { return GetPropertyNoDefault<TQVForeignIDProperty>("scorecardsessionid"); }
  TQVBooleanProperty& GetIncludeAllEvaluationData() {
    return GetProperty<TQVBooleanProperty>("includeallevaluationdata", false);
  }
  TQVScorecardEvaluationList& GetItems() { return GetItemsAs<TQVScorecardEvaluationList>(); }
  // The arguments follow the order of the key. Both are string views, so swapping them compiles
  // and simply looks for another pair.
  TQVScorecardEvaluation* FindEvaluation(std::string_view attendeeId, std::string_view subjectId);
};

class TQVScorecardSession : public TQVDataObject {
  QV_DATA_OBJECT(TQVScorecardSession, TQVDataObject)
public:
  ~TQVScorecardSession() override;
  TQVIDProperty* GetIDProperty() override { return &GetScorecardSessionID(); }
  void ClearCache() override;
  bool Validate() override;

  TQVIDProperty& GetScorecardSessionID() { return GetPropertyNoDefault<TQVIDProperty>("scorecardsessionid"); }
  TQVForeignIDProperty& GetScorecardID() { return GetPropertyNoDefault<TQVForeignIDProperty>("scorecardid"); }
  TQVStringProperty& GetName() { return GetPropertyNoDefault<TQVStringProperty>("name"); }
  // The assessment period is held as dates while the evaluation period is held as date-times, so
  // only the latter can begin or end within a day.
  TQVDateProperty& GetAssessmentStartTime() { return GetPropertyNoDefault<TQVDateProperty>("assessmentstarttime"); }
  TQVDateProperty& GetAssessmentEndTime() { return GetPropertyNoDefault<TQVDateProperty>("assessmentendtime"); }
  TQVDateTimeProperty& GetEvaluationStartTime() {
    return GetPropertyNoDefault<TQVDateTimeProperty>("evaluationstarttime");
  }
  TQVDateTimeProperty& GetEvaluationEndTime() { return GetPropertyNoDefault<TQVDateTimeProperty>("evaluationendtime"); }
  // An integer without a default, unlike the two flags below, so an unset value has to be told
  // apart with HasValue.
  TQVIntegerProperty& GetShowReportsInPortal() { return GetPropertyNoDefault<TQVIntegerProperty>("showreportsinportal"); }
  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }
  // A mark rather than a removal. The trigger updater copies it to the session's trigger, so both
  // are marked alike.
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }

  // The status recomputed against the local time now (written only when it differs).
  TQVScorecardSessionStatusProperty& GetStatus() { return GetStatusAt(Now()); }
  // Taking the moment as an argument lets several sessions be judged against one instant. Pass
  // local time, as GetStatus does with Now(); the trigger updater works in UTC instead.
  TQVScorecardSessionStatusProperty& GetStatusAt(TDateTime now);

  TQVScorecardEvaluations& GetEvaluations();
  TQVScorecardSessionAttendees& GetSessionAttendees();

  // Unique to this object and changed when its content is read again (ClearCache): a session
  // made where a freed one was, or whose evaluations were replaced, is told apart by it.
  uint64_t ContentSerial() const { return FContentSerial; }

private:
  // The stored status without recomputing, kept private so that outside callers go through
  // GetStatus or GetStatusAt. A session with no stored status starts as sssFuture.
  TQVScorecardSessionStatusProperty& StatusProperty() {
    return GetProperty<TQVScorecardSessionStatusProperty>("status", sssFuture);
  }
  // Static because the numbering has to be shared by the sessions to keep their serials apart.
  static uint64_t NextContentSerial();
  std::unique_ptr<TQVScorecardEvaluations> FEvaluations;
  std::unique_ptr<TQVScorecardSessionAttendees> FSessionAttendees;
  // Set before any constructor body runs, so no session is ever seen without a serial. A cache
  // that noted 5 and now reads another number must drop what it kept, even if the address is the
  // same.
  uint64_t FContentSerial = NextContentSerial();
};

// Unlike the two lists above, it defines no key of its own: a session has a single id and needs no
// pair.
class TQVScorecardSessionList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVScorecardSessionList, TQVDataObjectList)
public:
  TQVScorecardSession& GetItem(int index) override { return ItemAs<TQVScorecardSession>(index); }
};

class TQVScorecardSessions : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVScorecardSessions, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetScorecardID() { return GetPropertyNoDefault<TQVForeignIDProperty>("scorecardid"); }
  TQVScorecardSessionList& GetItems() { return GetItemsAs<TQVScorecardSessionList>(); }
  // The new session stays with this collection; the caller gets a reference to fill in.
  TQVScorecardSession& AddSession();
};
