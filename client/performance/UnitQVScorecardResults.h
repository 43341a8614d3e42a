#pragma once
// A scorecard's results, computed on the client from the downloaded evaluations: per session,
// subject and metric one score over the evaluators (weighted per evaluator) and one over the
// self-assessments. Input metrics are averaged; calculated metrics are computed from those
// averages with their rules and formulas. Nothing is sent to the service.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/UnitQVDataObject.h"
#include "client/performance/UnitCalculatedMetricFormulaEvaluator.h"
#include "client/performance/UnitQVScorecard.h"
#include "client/performance/UnitQVScorecardMetricDefinitions.h"
#include "client/performance/UnitQVScorecardSessions.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"

inline constexpr const char* SErrorInputMetricNotInScorecard =
    "_CErrorInputMetricNotInScorecard|The specified input metric does not exist in the scorecard.";

class TQVPermissionRoles;
class TQVScorecardResults;

// One evaluator's answer for one input metric, read from the evaluation: it keeps no link to the
// evaluation, which goes when its session leaves the results' list.
class TScorecardInputMetricEvaluatorResult {
public:
  TScorecardInputMetricEvaluatorResult(TQVScorecardEvaluation& evaluation, TQVScorecardResults& results,
                                       TQVSchemaField& field);
  const std::string& AttendeeID() const { return FAttendeeId; }
  bool HasScore() const { return FHasScore; }
  Extended Score() const { return FScore; }
  const std::string& Comment() const { return FComment; }
  Extended FieldWeight() const { return FFieldWeight; }
  Extended SubjectWeight() const { return FSubjectWeight; }
  Extended CombinedWeight() const { return FFieldWeight * FSubjectWeight; }

private:
  void Load(TQVScorecardEvaluation& evaluation, TQVScorecardResults& results, TQVSchemaField& field);

  std::string FAttendeeId;
  bool FHasScore = false;
  Extended FScore = 0;
  std::string FComment;
  Extended FFieldWeight = 0;
  Extended FSubjectWeight = 0;
};

class TScorecardMetricResults {
public:
  TScorecardMetricResults(TQVScorecardResults& results, TQVPermissionRoles* roles, TQVScorecardSubject& subject,
                          TQVScorecardSession& session)
      : FResults(results), FRoles(roles), FSubject(subject), FSession(session) {}
  virtual ~TScorecardMetricResults() = default;
  bool HasScore() const { return FHasScore; }
  Extended Score() const { return FScore; }
  bool HasSelfScore() const { return FHasSelfScore; }
  Extended SelfScore() const { return FSelfScore; }
  bool IsSelfEvaluation(TQVScorecardEvaluation& evaluation);
  // The lists changed: the session, subject or field may be gone, so nothing more is read
  // through them; the scores stay.
  virtual void Retire() const {}

protected:
  TQVScorecardResults& FResults;
  TQVPermissionRoles* FRoles;
  TQVScorecardSubject& FSubject;
  TQVScorecardSession& FSession;
  bool FHasScore = false;
  Extended FScore = 0;
  bool FHasSelfScore = false;
  Extended FSelfScore = 0;
};

class TScorecardInputMetricResults : public TScorecardMetricResults {
public:
  TScorecardInputMetricResults(TQVScorecardResults& results, TQVPermissionRoles* roles, TQVSchemaField& field,
                               TQVScorecardSubject& subject, TQVScorecardSession& session);
  // Scores the results object has computed from its answer table; the answers themselves are
  // read when first asked for.
  TScorecardInputMetricResults(TQVScorecardResults& results, TQVPermissionRoles* roles, TQVSchemaField& field,
                               TQVScorecardSubject& subject, TQVScorecardSession& session, bool hasScore,
                               Extended score, bool hasSelfScore, Extended selfScore);
  // The counted answer of an attendee, evaluator or self-assessor; nullptr when none counts.
  // Results retired when the lists changed answer only what they had read before.
  const TScorecardInputMetricEvaluatorResult* FindResult(std::string_view attendeeId) const;
  void Retire() const override { FGathered = true; }

private:
  void Gather() const;
  const TScorecardInputMetricEvaluatorResult* FindGathered(std::string_view attendeeId) const;
  void CalculateScore();
  void CalculateSelfScore();

  using TList = std::vector<std::unique_ptr<TScorecardInputMetricEvaluatorResult>>;
  TQVSchemaField& FField;
  mutable bool FGathered = false;
  mutable TList FEvaluators;
  mutable TList FSelfAssessments;
};

class TScorecardCalculatedMetricResults : public TScorecardMetricResults {
public:
  TScorecardCalculatedMetricResults(TQVScorecardResults& results, TQVPermissionRoles* roles,
                                    TQVScorecardMetricDefinition& definition, TQVScorecardSubject& subject,
                                    TQVScorecardSession& session);
  // Scores the results object has computed with the definition's compiled program.
  TScorecardCalculatedMetricResults(TQVScorecardResults& results, TQVPermissionRoles* roles,
                                    TQVScorecardMetricDefinition& definition, TQVScorecardSubject& subject,
                                    TQVScorecardSession& session, bool hasScore, Extended score, bool hasSelfScore,
                                    Extended selfScore);
  void Calculate();

private:
  // Computes into one store; false when the formula cannot be computed.
  bool Compute(TScorecardCalculatedMetricVariables& store, bool self, Extended& value);

  TQVScorecardMetricDefinition& FDefinition;
  TScorecardCalculatedMetricVariables FScoreVariables;
  TScorecardCalculatedMetricVariables FSelfVariables;
};

class TQVScorecardResults : public TQVDataObject {
  QV_DATA_OBJECT(TQVScorecardResults, TQVDataObject)
public:
  ~TQVScorecardResults() override;
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void ClearCache() override;

  TQVForeignIDProperty& GetScorecardID() { return GetPropertyNoDefault<TQVForeignIDProperty>("scorecardid"); }

  void Assign(TQVScorecardResults& other);
  void SetFieldDefinitions(TQVSchemaFieldDefinitions* definitions) { FFieldDefinitions = definitions; }
  void SetMetricDefinitions(TQVScorecardMetricDefinitions* definitions) { FMetricDefinitions = definitions; }
  void SetPermissionRoles(TQVPermissionRoles* roles) { FRoles = roles; }
  TQVSchemaFieldDefinitions* FieldDefinitions() const { return FFieldDefinitions; }
  TQVScorecardMetricDefinitions* MetricDefinitions() const { return FMetricDefinitions; }
  TQVPermissionRoles* PermissionRoles() const { return FRoles; }

  TQVScorecard& GetScorecard();
  TQVScorecardSubjects& GetSubjects();
  TQVScorecardSessions& GetSessions();
  TQVScorecardMetrics& GetMetrics();
  TQVSchemaFields& GetFields();

  // Fills the children from the scorecard, which the owner has loaded whole.
  void Prepare();
  // Computes every score GetResultsXML writes, in the order it writes them. The answers are
  // read from the children into a numeric table on the first score asked for; the table lives
  // as long as the scores.
  void CalculateScores();
  // Drops the computed scores and keeps the answer table (the children are unchanged).
  void ClearScores();

  // Each call first checks the lists against the table: after a session, subject, field or
  // metric was removed or added, everything is read again and no result of the old lists is
  // handed out.
  TScorecardInputMetricResults& GetInputMetricResults(TQVScorecardSession& session, TQVScorecardSubject& subject,
                                                      TQVSchemaField& field);
  TScorecardCalculatedMetricResults& GetCalculatedMetricResults(TQVScorecardSession& session,
                                                                TQVScorecardSubject& subject,
                                                                TQVScorecardMetricDefinition& definition);
  // nullptr when the placed metric names no known definition.
  TScorecardCalculatedMetricResults* GetCalculatedMetricResultsForMetric(TQVScorecardSession& session,
                                                                         TQVScorecardSubject& subject,
                                                                         TQVScorecardMetric& metric);
  // The field placed on a live page for the definition; raises when the scorecard has none.
  TQVSchemaField& FindSchemaField(TQVSchemaFieldDefinition& definition);

  void GetResultsXML(std::string& text);
  void GetSubjectResultsXML(TQVScorecardSubject& subject, std::string& text);
  void GetSubjectSessionResultsXML(TQVScorecardSubject& subject, TQVScorecardSession& session, std::string& text);
  // The object's XML without the content of the scorecard and session elements.
  void GetReducedXML(std::string& text);

  // The attendee of the scorecard with that id, or nullptr.
  TQVScorecardAttendee* FindAttendee(std::string_view attendeeId);
  // A self-assessor under the permission roles, rating its own company.
  bool IsSelfAssessorFor(TQVScorecardAttendee& attendee, TQVScorecardSubject& subject);

private:
  struct TAnswerTable;
  // Defined with the table, so that the inline constructors need not know it.
  struct TTableDeleter {
    void operator()(TAnswerTable* table) const;
  };
  struct TInputCell;
  struct TCalculatedCell;

  template <class T>
  T& Child(std::unique_ptr<T>& slot);
  // The table, read from the children when first needed; CurrentTable reads it again when the
  // lists it was read from have changed since.
  TAnswerTable& Table();
  TAnswerTable& CurrentTable();
  void ReadShape(std::vector<const void*>& pointers, std::string& texts);
  // Every result handed out or cached refers to the lists as they were: kept for who holds
  // one, never handed out again.
  void RetireResults();
  // The results of the current table, for callers that have checked it is current.
  TScorecardInputMetricResults& InputResults(TQVScorecardSession& session, TQVScorecardSubject& subject,
                                             TQVSchemaField& field);
  TScorecardCalculatedMetricResults& CalculatedResults(TQVScorecardSession& session, TQVScorecardSubject& subject,
                                                       TQVScorecardMetricDefinition& definition);
  // Each scored evaluator's share of the total weight, for the evaluators who scored (at most
  // 64 attendees); hasScore false when the weights give no share.
  const Extended* Shares(int subject, int field, uint64_t scored, bool& hasScore);
  void SelfScore(size_t index, TInputCell& cell);
  // The cells of a subject and field over the sessions, where the table holds them as doubles.
  // Both answer how many cells they computed.
  size_t InputColumn(int subject, int field);
  // A direct metric's cells over the sessions and subjects, where the cells it reads are computed.
  size_t DirectColumn(int metric);
  // Cells by slot; the objects answer for a cell the table could not read.
  const TInputCell& InputCell(int session, int subject, int field, TQVScorecardSession& sessionObject,
                              TQVScorecardSubject& subjectObject, TQVSchemaField& fieldObject);
  const TCalculatedCell& CalculatedCell(int session, int subject, int metric, TQVScorecardSession& sessionObject,
                                        TQVScorecardSubject& subjectObject);
  // The input results read through the data objects, answer by answer.
  TScorecardInputMetricResults& ObjectInputMetricResults(TQVScorecardSession& session, TQVScorecardSubject& subject,
                                                         TQVSchemaField& field);
  void WriteSubjectSession(std::string& text, TQVScorecardSubject& subject, TQVScorecardSession& session);
  void WriteSubjectSession(std::string& text, int session, int subject, TQVScorecardSubject& subjectObject,
                           TQVScorecardSession& sessionObject);
  void WriteInputMetricResult(std::string& text, TQVSchemaField& field, TScorecardInputMetricResults& results,
                              TQVScorecardSubject& subject);
  void WriteSubjectSessionObjects(std::string& text, TQVScorecardSubject& subject, TQVScorecardSession& session);

  TQVSchemaFieldDefinitions* FFieldDefinitions = nullptr;
  TQVScorecardMetricDefinitions* FMetricDefinitions = nullptr;
  TQVPermissionRoles* FRoles = nullptr;

  std::unique_ptr<TQVScorecard> FScorecard;
  std::unique_ptr<TQVScorecardSubjects> FSubjects;
  std::unique_ptr<TQVScorecardSessions> FSessions;
  std::unique_ptr<TQVScorecardMetrics> FMetrics;
  std::unique_ptr<TQVSchemaFields> FFields;

  std::map<std::string, std::unique_ptr<TScorecardInputMetricResults>, std::less<>> FInputResults;
  std::map<std::string, std::unique_ptr<TScorecardCalculatedMetricResults>, std::less<>> FCalculatedResults;
  // Calculated results being computed: a stored cycle is refused instead of followed.
  std::vector<const TScorecardCalculatedMetricResults*> FComputing;
  std::map<const TQVScorecardAttendee*, bool> FSelfAssessors;
  std::unique_ptr<TAnswerTable, TTableDeleter> FTable;
  // Results handed out before the lists changed: their scores stay valid until the scores are
  // cleared.
  std::vector<std::unique_ptr<TScorecardMetricResults>> FRetired;
  size_t FResultsSize = 0;  // the last results document's, to reserve the next

  friend class TScorecardCalculatedMetricResults;
};

