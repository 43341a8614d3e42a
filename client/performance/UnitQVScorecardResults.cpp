/*
 * Turns the answers of a scorecard's evaluators into weighted scores per session, subject and
 * field, evaluates the calculated metrics on top of them, and writes both as XML. Table reads the
 * data objects once into numbered arrays, InputCell and CalculatedCell (or InputColumn and
 * DirectColumn in bulk) fill score cells from them, and the Write methods print the cells. A cell
 * the table could not read is computed by the metric result classes from the data objects instead.
 * The cell methods use FTable unchecked, so an entry point must first call CurrentTable, which
 * drops a table whose lists have changed. ClearScores makes computed cells stale by raising the
 * generation, while Prepare and ClearCache discard the table as well.
 */
#include "client/performance/UnitQVScorecardResults.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <type_traits>
#include <unordered_map>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/FastXMLWriter.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/performance/UnitScorecardListSupport.h"
#include "client/performance/UnitWeightedAverageFormulaBuilder.h"
#include "client/schemas/UnitQVSchemaInstance.h"
#include "platform/rtl/Exceptions.h"

namespace {

// Starts with a space so that it can directly follow an element name. The element for one subject
// and session repeats it even inside a larger document, since GetSubjectSessionResultsXML also
// returns that element on its own.
constexpr const char* QnDeclaration = " xmlns:qn=\"quarnel-node-2.2\"";

// Session S1, subject J2 and field F3 give "S1|J2|F3"; the 2 in the reserve is for the two bars.
// Keys of different triples stay different as long as the IDs hold no bar themselves.
std::string Key(std::string_view session, std::string_view subject, std::string_view item) {
  std::string key;
  key.reserve(session.size() + subject.size() + item.size() + 2);
  key.append(session).append("|").append(subject).append("|").append(item);
  return key;
}

// Encodes the value itself, unlike AppendAttribute, which expects text already encoded. Passing
// encoded text here would encode it twice.
std::string Attribute(std::string_view name, std::string_view value) {
  return " " + std::string(name) + "=\"" + XMLEncode(value) + "\"";
}

// A score that does not exist is left out of the markup, so a reader can tell it from a real score
// of 0.
std::string ScoreAttributes(bool hasScore, Extended score, bool hasSelfScore, Extended selfScore) {
  std::string text;
  if (hasScore) text += Attribute("score", FloatToStrDot(score));
  if (hasSelfScore) text += Attribute("selfevaluationscore", FloatToStrDot(selfScore));
  return text;
}

// FloatToStrDot's text: whole numbers below 10^15 are their digits, so most answers skip the
// general conversion.
void AppendNumber(std::string& text, Extended value) {
  // NaN fails the first comparison and an infinity the second, so both go to the general
  // conversion. The bound also keeps the cast to a 64-bit integer within range.
  if (value == std::trunc(value) && std::fabs(value) < 1e15L) {
    // At most 15 digits and a sign are written, from the back of the buffer towards the front: 305
    // is stored as 5, then 0, then 3.
    char digits[24];
    char* end = digits + sizeof digits;
    char* first = end;
    int64_t whole = static_cast<int64_t>(value);
    const bool negative = whole < 0;
    // The negation is done in unsigned arithmetic: -42 is first 2^64 - 42, and 0 minus that wraps
    // round to 42.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(whole) : static_cast<uint64_t>(whole);
    // The test comes after the first digit, so that 0 gives "0" and not an empty text.
    do {
      *--first = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude);
    if (negative) *--first = '-';
    text.append(first, end);
    return;
  }
  text += FloatToStrDot(value);
}

// The value goes in as it stands, so the caller encodes it once. The table keeps its IDs encoded
// for this reason, and the literals "1" and "0" need no encoding.
void AppendAttribute(std::string& text, std::string_view name, std::string_view encodedValue) {
  text += ' ';
  text += name;
  text += "=\"";
  text += encodedValue;
  text += '"';
}

void AppendNumberAttribute(std::string& text, std::string_view name, Extended value) {
  text += ' ';
  text += name;
  text += "=\"";
  AppendNumber(text, value);
  text += '"';
}

void AppendScoreAttributes(std::string& text, bool hasScore, Extended score, bool hasSelfScore, Extended selfScore) {
  if (hasScore) AppendNumberAttribute(text, "score", score);
  if (hasSelfScore) AppendNumberAttribute(text, "selfevaluationscore", selfScore);
}

// The bytes of an extended value that hold it (the rest of its storage is padding).
constexpr size_t ExtendedBytes = std::numeric_limits<Extended>::digits == 64 ? 10 : sizeof(Extended);

// An answer's flags in the table.
constexpr uint8_t afEvaluatorScore = 1;  // counted, from an evaluator, with a score
constexpr uint8_t afSelfScore = 2;       // counted, from a self-assessor, with a score
// Set for an answer whose evaluation is submitted and complete, even when it has neither score nor
// comment.
constexpr uint8_t afCounted = 4;
// Goes together with one of the first two flags, so the writer can ask for a score without asking
// whose it is. A self-assessor's answer with score and comment holds 4 + 8 + 2 + 16 = 30.
constexpr uint8_t afScored = 8;
constexpr uint8_t afComment = 16;

}  // namespace

const TQVDataObjectClass TQVScorecardResults::ClassInfo =
    TQVDataObjectClass::Of<TQVScorecardResults>("TQVScorecardResults").WithElementName("qn:scorecardresults");

// ---- One evaluator's answer ---------------------------------------------------------------------------

TScorecardInputMetricEvaluatorResult::TScorecardInputMetricEvaluatorResult(TQVScorecardEvaluation& evaluation,
                                                                           TQVScorecardResults& results,
                                                                           TQVSchemaField& field)
    : FAttendeeId(evaluation.GetScorecardAttendeeID().GetAsString()) {
  // FAttendeeId must be set before this call, since Load looks up both weights by it.
  Load(evaluation, results, field);
}

namespace {

// What an evaluation answers for a field definition (none: no answer).
struct TAnswerReading {
  // While this is false, Score stays 0.
  bool HasScore = false;
  Extended Score = 0;
  std::string Comment;
};

// Without a definition or a stored value, or with the value opted out, the answer is not touched
// at all. The caller therefore passes a fresh TAnswerReading, whose defaults mean no score and no
// comment.
void ReadAnswer(TQVScorecardEvaluation& evaluation, TQVSchemaFieldDefinition* definition, TAnswerReading& answer) {
  TQVSchemaInstanceValue* value = definition ? evaluation.GetSchemaInstance().FindValueByDefinition(*definition) : nullptr;
  if (value && !value->GetOptOut().GetAsBoolean()) {
    TQVProperty* property = value->GetValueProperty();
    // The stored text always has "." as its decimal point, whatever the locale.
    answer.HasScore = property && property->HasValue() && TryStrToFloatDot(property->GetText(), answer.Score);
    // Whatever a failed parse left in Score is overwritten, so that an unscored answer holds 0.
    if (!answer.HasScore) answer.Score = 0;
    // The comment is taken whether or not the text was a number: an answer may consist of a
    // comment alone, and the writers print such an answer too.
    answer.Comment = value->GetComment().GetAsString();
  }
}

// A weight set for this attendee and field wins; otherwise the scorecard's default field weight
// applies. The table and the evaluator results both read through here, which keeps their weights
// equal.
Extended ReadFieldWeight(TQVScorecard& scorecard, std::string_view attendeeId, std::string_view schemaFieldId) {
  TQVScorecardFieldWeight* weight = scorecard.GetFieldWeights().GetItems().FindWeight(attendeeId, schemaFieldId);
  return weight ? weight->GetWeight().GetAsFloat() : scorecard.GetDefaultFieldWeight().GetAsFloat();
}

// Same lookup by attendee and subject, with the scorecard's default subject weight behind it.
Extended ReadSubjectWeight(TQVScorecard& scorecard, std::string_view attendeeId, std::string_view subjectId) {
  TQVScorecardSubjectWeight* weight = scorecard.GetSubjectWeights().GetItems().FindWeight(attendeeId, subjectId);
  return weight ? weight->GetWeight().GetAsFloat() : scorecard.GetDefaultSubjectWeight().GetAsFloat();
}

}  // namespace

// Reads one attendee's answer to one field. A field whose definition is not known gives no answer,
// yet its weights are read all the same.
void TScorecardInputMetricEvaluatorResult::Load(TQVScorecardEvaluation& evaluation, TQVScorecardResults& results,
                                                TQVSchemaField& field) {
  TQVSchemaFieldDefinition* definition =
      results.FieldDefinitions() ? results.FieldDefinitions()->FindByID(field.GetSchemaFieldDefinitionID().GetAsString())
                                 : nullptr;
  TAnswerReading answer;
  ReadAnswer(evaluation, definition, answer);
  FHasScore = answer.HasScore;
  FScore = answer.Score;
  FComment = std::move(answer.Comment);
  TQVScorecard& scorecard = results.GetScorecard();
  FFieldWeight = ReadFieldWeight(scorecard, FAttendeeId, field.GetSchemaFieldID().GetAsString());
  FSubjectWeight = ReadSubjectWeight(scorecard, FAttendeeId, evaluation.GetScorecardSubjectID().GetAsString());
}

// ---- Metric results -----------------------------------------------------------------------------------

bool TScorecardMetricResults::IsSelfEvaluation(TQVScorecardEvaluation& evaluation) {
  // An evaluation whose attendee is not on the scorecard counts as an evaluator's, not as a
  // self-assessment.
  TQVScorecardAttendee* attendee = FResults.FindAttendee(evaluation.GetScorecardAttendeeID().GetAsString());
  return attendee && FResults.IsSelfAssessorFor(*attendee, FSubject);
}

TScorecardInputMetricResults::TScorecardInputMetricResults(TQVScorecardResults& results, TQVPermissionRoles* roles,
                                                           TQVSchemaField& field, TQVScorecardSubject& subject,
                                                           TQVScorecardSession& session)
    : TScorecardMetricResults(results, roles, subject, session), FField(field) {
  // The two calculations run over the lists that Gather fills, so it has to come first.
  Gather();
  CalculateScore();
  CalculateSelfScore();
}

// Takes scores the table has already computed and reads no answers. The lists per attendee stay
// empty until FindResult asks for one, which spares the data objects when just the scores are
// wanted.
TScorecardInputMetricResults::TScorecardInputMetricResults(TQVScorecardResults& results, TQVPermissionRoles* roles,
                                                           TQVSchemaField& field, TQVScorecardSubject& subject,
                                                           TQVScorecardSession& session, bool hasScore,
                                                           Extended score, bool hasSelfScore, Extended selfScore)
    : TScorecardMetricResults(results, roles, subject, session), FField(field) {
  FHasScore = hasScore;
  FScore = score;
  FHasSelfScore = hasSelfScore;
  FSelfScore = selfScore;
}

// Reads the counted answers from the data objects and sorts them into evaluators and
// self-assessments, in the order of the scorecard's attendee list. It can run from the const
// FindResult, so it fills the lists from a const method.
void TScorecardInputMetricResults::Gather() const {
  FGathered = true;
  // IsSelfEvaluation is not const, as it may fill the cache of self-assessors in the results
  // object.
  auto& self = const_cast<TScorecardInputMetricResults&>(*this);
  TQVScorecardAttendeeList& attendees = FResults.GetScorecard().GetAttendees().GetItems();
  TQVScorecardEvaluations& evaluations = FSession.GetEvaluations();
  TQVScorecardSessionAttendees& sessionAttendees = FSession.GetSessionAttendees();
  const std::string subjectId = FSubject.GetScorecardSubjectID().GetAsString();
  for (int i = 0; i < attendees.Count(); ++i) {
    const std::string attendeeId = attendees.GetItem(i).GetScorecardAttendeeID().GetAsString();
    // An attendee listed twice is taken once, otherwise the weight would count double.
    if (FindGathered(attendeeId)) continue;
    TQVScorecardEvaluation* evaluation = evaluations.FindEvaluation(attendeeId, subjectId);
    TQVScorecardSessionAttendee* sessionAttendee = sessionAttendees.FindByAttendeeID(attendeeId);
    // Both marks are required: the attendee has submitted for the session, and this evaluation is
    // complete. Table applies the same test, and the two have to agree for both paths to give one
    // score.
    if (!evaluation || !sessionAttendee || !sessionAttendee->GetIsEvaluationSubmitted().GetAsBoolean() ||
        !evaluation->GetIsComplete().GetAsBoolean())
      continue;
    auto result = std::make_unique<TScorecardInputMetricEvaluatorResult>(*evaluation, FResults, FField);
    (self.IsSelfEvaluation(*evaluation) ? FSelfAssessments : FEvaluators).push_back(std::move(result));
  }
}

// Searches just what has been gathered so far, which lets Gather use it to spot a repeated
// attendee while it is still filling the lists.
const TScorecardInputMetricEvaluatorResult* TScorecardInputMetricResults::FindGathered(std::string_view attendeeId) const {
  for (const TList* list : {&FEvaluators, &FSelfAssessments})
    for (const auto& result : *list)
      if (result->AttendeeID() == attendeeId) return result.get();
  return nullptr;
}

// The answer belongs to this object and lives as long as it does. Null means that the attendee has
// no counted answer.
const TScorecardInputMetricEvaluatorResult* TScorecardInputMetricResults::FindResult(std::string_view attendeeId) const {
  if (!FGathered) Gather();
  return FindGathered(attendeeId);
}

// Weighted average over the evaluators who gave a score. Weights 1 and 3 with scores 4 and 8 make
// a total of 4 and 0.25 * 4 + 0.75 * 8 = 7. An evaluator without a score is missing from the total
// too, so the others' shares still add up to 1.
void TScorecardInputMetricResults::CalculateScore() {
  Extended total = 0;
  bool weighted = false;
  for (const auto& result : FEvaluators) {
    if (!result->HasScore()) continue;
    total += result->CombinedWeight();
    // At least one weight must be above zero. Two weights of -1 have a total of -2 that could be
    // divided by, but they still give no score.
    weighted = weighted || result->CombinedWeight() > 0;
  }
  // Negative weights can cancel out; a share of a zero total has no value.
  FHasScore = weighted && total != 0;
  FScore = 0;
  if (!FHasScore) return;
  // The weight is divided by the total before it is multiplied by the score, the same order as in
  // InputCell; changing one of them could make the last digits differ.
  for (const auto& result : FEvaluators)
    if (result->HasScore()) FScore += result->CombinedWeight() / total * result->Score();
}

// A plain mean: the weights play no part in self-assessments. Scores 3 and 4 give 3.5, and no
// scored self-assessment at all gives no score.
void TScorecardInputMetricResults::CalculateSelfScore() {
  Extended sum = 0;
  int count = 0;
  for (const auto& result : FSelfAssessments) {
    if (!result->HasScore()) continue;
    sum += result->Score();
    ++count;
  }
  FHasSelfScore = count > 0;
  FSelfScore = count > 0 ? sum / count : 0;
}

// Computes nothing yet. CalculatedResults calls Calculate once the object is in its cache, because
// a formula that leads back to this metric must find it there.
TScorecardCalculatedMetricResults::TScorecardCalculatedMetricResults(TQVScorecardResults& results,
                                                                     TQVPermissionRoles* roles,
                                                                     TQVScorecardMetricDefinition& definition,
                                                                     TQVScorecardSubject& subject,
                                                                     TQVScorecardSession& session)
    : TScorecardMetricResults(results, roles, subject, session), FDefinition(definition) {}

// For scores taken from the table; Calculate is not called on such an object.
TScorecardCalculatedMetricResults::TScorecardCalculatedMetricResults(
    TQVScorecardResults& results, TQVPermissionRoles* roles, TQVScorecardMetricDefinition& definition,
    TQVScorecardSubject& subject, TQVScorecardSession& session, bool hasScore, Extended score, bool hasSelfScore,
    Extended selfScore)
    : TScorecardMetricResults(results, roles, subject, session), FDefinition(definition) {
  FHasScore = hasScore;
  FScore = score;
  FHasSelfScore = hasSelfScore;
  FSelfScore = selfScore;
}

// The formula runs twice, over evaluator scores and over self-assessments. Each run has its own
// variable store, since one name stands for a different value in each.
void TScorecardCalculatedMetricResults::Calculate() {
  FHasScore = Compute(FScoreVariables, false, FScore);
  FHasSelfScore = Compute(FSelfVariables, true, FSelfScore);
}

// Runs the metric's rules and then its formula, and returns whether the formula gave a value. Both
// use one store, so a name that a rule's formula has resolved is not looked up again.
bool TScorecardCalculatedMetricResults::Compute(TScorecardCalculatedMetricVariables& store, bool self, Extended& value) {
  const auto resolve = [this, &store, self](TSimpleFormulaParser&, const std::string& name, Extended& result, bool& found) {
    // A name that has a value before it gets here keeps it.
    if (found) return;
    // Misses are stored as well as hits, so a name that stands for nothing is searched for once
    // per run.
    if (const TScorecardCalculatedMetricVariable* stored = store.Find(name)) {
      found = stored->Found;
      result = stored->Value;
      return;
    }
    found = false;
    result = 0;
    TQVSchemaFieldDefinitions* fields = FResults.FieldDefinitions();
    TQVScorecardMetricDefinitions* metrics = FResults.MetricDefinitions();
    // A field takes precedence over a metric of the same name. Table resolves names in the same
    // order, and the two must not drift apart.
    if (TQVSchemaFieldDefinition* input = fields ? fields->FindByFieldName(name) : nullptr) {
      // FindSchemaField raises when the definition has no live field in the schema; an absent
      // score, in contrast, just leaves the variable not found.
      TScorecardInputMetricResults& inputs = FResults.InputResults(FSession, FSubject, FResults.FindSchemaField(*input));
      found = self ? inputs.HasSelfScore() : inputs.HasScore();
      result = self ? inputs.SelfScore() : inputs.Score();
    } else if (TQVScorecardMetricDefinition* metric = metrics ? metrics->FindByFieldName(name) : nullptr) {
      // This may start the computation of the other metric. CalculatedResults notices when the
      // chain returns to a metric still being computed.
      TScorecardCalculatedMetricResults& other = FResults.CalculatedResults(FSession, FSubject, *metric);
      found = self ? other.HasSelfScore() : other.HasScore();
      result = self ? other.SelfScore() : other.Score();
    }
    store.Put(name, found, result);
  };
  const TScorecardCalculatedMetricFormulaEvaluator formulas(resolve);
  TScorecardCalculatedMetricRuleProcessor rules(FDefinition);
  rules.SetFormulaTextEvent([&formulas](const std::string& text, bool& ok, std::string& error, Extended& result) {
    formulas.EvaluateFormulaText(text, ok, error, result);
  });
  // The rules have to run before the formula, while the store is still open to what they resolve.
  rules.Process(store);
  bool ok = false;
  std::string error;
  formulas.EvaluateFormulaText(FDefinition.GetFormula().GetAsString(), ok, error, value);
  // A formula that fails counts as no score, with the value forced to 0; the error text is not
  // passed on.
  if (!ok) value = 0;
  return ok;
}


// ---- The answer table ---------------------------------------------------------------------------------

struct TQVScorecardResults::TInputCell {
  // A table's generation starts at 1 and ClearScores steps over 0, so 0 marks a cell that was not
  // computed yet.
  uint32_t Generation = 0;
  bool HasScore = false;
  bool HasSelfScore = false;
  Extended Score = 0;
  Extended SelfScore = 0;
};

// Both scores of one metric for one session and subject. They are computed together, so one
// generation covers the two.
struct TQVScorecardResults::TCalculatedCell {
  uint32_t Generation = 0;
  // True from the moment CalculatedCell starts on the cell until it ends. Meeting the cell again
  // in that time means that the metric depends on itself.
  bool Computing = false;
  bool HasScore = false;
  bool HasSelfScore = false;
  Extended Score = 0;
  Extended SelfScore = 0;
};

namespace scorecard_results {

// What a variable of a compiled metric stands for.
struct TVariableTarget {
  // A name is unknown (vkNone), a field with a table column (vkInput), a field in the schema but
  // not among the results' fields (vkInputOutside), a field definition without a live field
  // (vkMissingField), or another metric (vkMetric).
  enum TKind { vkNone, vkInput, vkInputOutside, vkMissingField, vkMetric };
  TKind Kind = vkNone;
  // A field slot for vkInput and a metric slot for vkMetric; the other kinds keep -1.
  int Slot = -1;
  TQVSchemaField* Field = nullptr;
  // What looking up the field raised. It is raised again when a formula reads the name, so
  // building the table does not fail over a name that may not be read.
  std::exception_ptr Error;
};

// One metric definition with its formula names already resolved to slots, so that computing it for
// a further session or subject searches no names.
struct TCompiledMetric {
  TQVScorecardMetricDefinition* Definition = nullptr;
  std::unique_ptr<TScorecardCalculatedMetricProgram> Program;
  std::exception_ptr Error;             // what reading the rules raised
  std::vector<TVariableTarget> Targets;  // one per name of the program
  // Every variable is a table cell or nothing, and nothing it runs raises: its cells can be
  // computed from the cells it reads alone, in any order.
  bool Direct = false;
};

using TSlots = std::unordered_map<std::string, int>;

// -1 means that the table does not number this ID. Callers test for it and turn to the data
// objects or skip the item.
int SlotOf(const TSlots& slots, const std::string& id) {
  const auto found = slots.find(id);
  return found == slots.end() ? -1 : found->second;
}

}  // namespace scorecard_results

using namespace scorecard_results;

// The answers of the children read once into numbers, so that computing a score reads no data
// object per answer. Sessions, subjects, fields, metric definitions and attendees are numbered
// by their IDs, as the result keys are.
struct TQVScorecardResults::TAnswerTable {
  // One per position in the attendee list, repeats included, because the writers print by list
  // position. Entries with the same ID share one slot and so one answer.
  struct TAttendeeEntry {
    TQVScorecardAttendee* Attendee;
    int Slot;
    std::string Id;  // encoded
  };
  // An item that is not marked deleted, in list order. The slot leads to its cells, and the text
  // is encoded once here rather than at each use.
  template <class T>
  struct TLive {
    int Slot;
    T* Object;
    std::string Id;  // the attribute written for it, encoded
  };

  // What the table was read from; another shape makes it stale.
  std::vector<const void*> ShapePointers;
  std::string ShapeTexts;
  char DecimalSeparator = '.';

  // Each list of objects is indexed by slot, and the map beside it leads from ID to slot. The
  // first object seen with an ID stands for it.
  std::vector<TQVScorecardSession*> Sessions;
  TSlots SessionSlots;
  std::vector<TQVScorecardSubject*> Subjects;
  TSlots SubjectSlots;
  std::vector<TQVSchemaField*> Fields;
  TSlots FieldSlots;
  std::vector<TCompiledMetric> Metrics;
  TSlots MetricSlots;
  TSlots AttendeeSlots;
  // Distinct attendee IDs, the width of every row per attendee. Entries can be longer than this.
  size_t Attendees = 0;
  std::vector<TAttendeeEntry> Entries;
  std::vector<uint8_t> EntrySelf;  // [subject][entry]: a self-assessor for the subject

  // Per answer, [session][subject][field][attendee].
  std::vector<uint8_t> Flags;
  // 0 where there is no score; the flags tell that apart from a score of 0.
  std::vector<Extended> Scores;
  // By the same index as Flags and Scores, with entries just for answers whose afComment flag is
  // set.
  std::unordered_map<size_t, std::string> Comments;
  // Combined weights, [subject][field][attendee].
  std::vector<Extended> Weights;
  // Per subject and field, its weighting: subjects and fields whose weights are the same bits
  // share one.
  std::vector<uint32_t> Weighting;
  // Each scored evaluator's share of the total weight, [weighting][attendee], for the
  // evaluators of Shared: cells where the same evaluators scored share the divisions.
  struct TShares {
    uint32_t Generation = 0;
    // The attendees these shares were computed for, one bit per slot. One set is remembered per
    // weighting, so another set overwrites it.
    uint64_t Scored = 0;
    bool HasScore = false;
  };
  std::vector<TShares> Shared;
  std::vector<Extended> Shares;
  // Per cell: the table could not read it; the data objects answer instead.
  std::vector<uint8_t> OnObjects;
  // Per cell, with at most 64 attendees: the evaluators and the self-assessors who scored, and
  // whether every evaluator's score is a double too; then it is read as one, since an 80-bit
  // load costs several plain ones.
  std::vector<uint64_t> EvaluatorMasks, SelfMasks;
  std::vector<uint8_t> DoubleScores;
  // Per answer, by Column: the answers of a subject's and field's sessions one after the other.
  std::vector<double> ScoreDoubles;

  // What GetResultsXML writes, in order.
  std::vector<TLive<TQVScorecardSession>> LiveSessions;
  std::vector<TLive<TQVScorecardSubject>> LiveSubjects;
  std::vector<TLive<TQVSchemaField>> LiveFields;
  std::vector<TLive<TQVScorecardMetric>> LiveMetrics;  // slot -1: no known definition
  // The direct metrics, each after the direct metrics it reads.
  std::vector<int> DirectOrder;
  // Per metric slot: a live metric of the scorecard.
  std::vector<uint8_t> MetricPlaced;
  // The cells CalculateScores computes: live sessions by live subjects by live fields and
  // metrics, each list counted with its repeats.
  size_t LiveCells = 0;

  // Compared with the generation in each cell. Raising it makes the computed cells stale at once,
  // without walking over them.
  uint32_t Generation = 1;
  std::vector<TInputCell> InputCells;
  std::vector<TCalculatedCell> CalculatedCells;
  // Result objects handed out by reference to callers who ask for one. The vectors stay empty
  // until the first request, since writing the XML mostly needs just the cells.
  std::vector<std::unique_ptr<TScorecardInputMetricResults>> InputObjects;
  std::vector<std::unique_ptr<TScorecardCalculatedMetricResults>> CalculatedObjects;

  // A session's and subject's fields side by side, as the document is written.
  size_t Cell(int session, int subject, int field) const {
    // With 2 subjects and 3 fields, session 1, subject 0 and field 2 give (1 * 2 + 0) * 3 + 2 = 8.
    return (static_cast<size_t>(session) * Subjects.size() + static_cast<size_t>(subject)) * Fields.size() +
           static_cast<size_t>(field);
  }
  // By subject and field, then session: the sums walk a subject's and field's sessions.
  size_t Column(int session, int subject, int field) const {
    // With 3 fields and 4 sessions, the same session 1, subject 0 and field 2 give (0 * 3 + 2) * 4
    // + 1 = 9, and the next session lies right behind it at 10. An index from Cell must not be
    // used on ScoreDoubles, nor this one on the other arrays.
    return (static_cast<size_t>(subject) * Fields.size() + static_cast<size_t>(field)) * Sessions.size() +
           static_cast<size_t>(session);
  }
  // The metrics of one session and subject lie side by side, so DirectColumn can take the address
  // of metric 0 and index it by slot.
  size_t CalculatedIndex(int session, int subject, int metric) const {
    return (static_cast<size_t>(session) * Subjects.size() + static_cast<size_t>(subject)) * Metrics.size() +
           static_cast<size_t>(metric);
  }
};

// Defined here, where TAnswerTable is a complete type, as delete requires.
void TQVScorecardResults::TTableDeleter::operator()(TAnswerTable* table) const { delete table; }

namespace {

// Numbers the items by ID in list order. A repeated ID keeps its first slot and object, so the
// function can be called for a second list of the same kind and adds just the IDs that are new.
// Deleted items are numbered too.
template <class TList, class TId>
void AddSlots(TList& list, TSlots& slots, std::vector<decltype(&list.GetItem(0))>& objects, TId id) {
  for (int i = 0; i < list.Count(); ++i) {
    auto& item = list.GetItem(i);
    if (slots.emplace(id(item), static_cast<int>(objects.size())).second) objects.push_back(&item);
  }
}

}  // namespace

// Builds the fingerprint that CurrentTable compares: which objects are in the lists, in what
// order, with which IDs and deletion marks. Weights and formulas are not part of it, so a change
// to those alone does not replace the table; Prepare or ClearCache does.
void TQVScorecardResults::ReadShape(std::vector<const void*>& pointers, std::string& texts) {
  // Another set of definitions or roles changes what names and attendees mean, so their addresses
  // are compared as well.
  pointers.assign({FFieldDefinitions, FMetricDefinitions, FRoles});
  texts.clear();
  const auto add = [&](TQVDataObject& item, const std::string& id, bool deleted) {
    pointers.push_back(&item);
    texts += id;
    // The mark also ends the ID, so that "A" followed by "BC" cannot read the same as "AB"
    // followed by "C".
    texts += deleted ? '\1' : '\2';
  };
  TQVScorecard& scorecard = GetScorecard();
  TQVScorecardSessionList& sessions = GetSessions().GetItems();
  for (int i = 0; i < sessions.Count(); ++i) {
    TQVScorecardSession& session = sessions.GetItem(i);
    add(session, session.GetScorecardSessionID().GetAsString(), session.GetIsDeleted().GetAsBoolean());
    // Another session object, even one made at a freed one's address, has another serial.
    texts += std::to_string(session.ContentSerial());
  }
  // Subjects come from the scorecard and from the results' own list, and the table numbers both.
  for (TQVScorecardSubjectList* subjects : {&scorecard.GetSubjects().GetItems(), &GetSubjects().GetItems()})
    for (int i = 0; i < subjects->Count(); ++i)
      add(subjects->GetItem(i), subjects->GetItem(i).GetScorecardSubjectID().GetAsString(),
          subjects->GetItem(i).GetIsDeleted().GetAsBoolean());
  TQVSchemaFieldList& fields = GetFields().GetList();
  for (int i = 0; i < fields.Count(); ++i)
    add(fields.GetItem(i), fields.GetItem(i).GetSchemaFieldID().GetAsString(), fields.GetItem(i).GetIsDeleted().GetAsBoolean());
  TQVScorecardMetricList& metrics = GetMetrics().GetItems();
  for (int i = 0; i < metrics.Count(); ++i)
    add(metrics.GetItem(i), metrics.GetItem(i).GetScorecardMetricDefinitionID().GetAsString(),
        metrics.GetItem(i).GetIsDeleted().GetAsBoolean());
  TQVScorecardAttendeeList& attendees = scorecard.GetAttendees().GetItems();
  for (int i = 0; i < attendees.Count(); ++i)
    add(attendees.GetItem(i), attendees.GetItem(i).GetScorecardAttendeeID().GetAsString(), false);
}

// Returns the table, building it if there is none. The new one is filled in a local and installed
// at the very end, so an exception on the way leaves the previous state in place.
TQVScorecardResults::TAnswerTable& TQVScorecardResults::Table() {
  // The shape is not compared here. InputResults and CalculatedResults come through this method in
  // the middle of a computation, when callers hold references into the table; CurrentTable makes
  // the comparison before a computation starts.
  if (FTable && FTable->DecimalSeparator == FormatSettings().DecimalSeparator) return *FTable;
  std::unique_ptr<TAnswerTable, TTableDeleter> table(new TAnswerTable);
  TAnswerTable& t = *table;
  t.DecimalSeparator = FormatSettings().DecimalSeparator;
  ReadShape(t.ShapePointers, t.ShapeTexts);
  TQVScorecard& scorecard = GetScorecard();

  AddSlots(GetSessions().GetItems(), t.SessionSlots, t.Sessions,
           [](TQVScorecardSession& item) { return item.GetScorecardSessionID().GetAsString(); });
  const auto subjectId = [](TQVScorecardSubject& item) { return item.GetScorecardSubjectID().GetAsString(); };
  // The scorecard's subjects are numbered first, so a subject found in both lists is represented
  // by the scorecard's object.
  AddSlots(scorecard.GetSubjects().GetItems(), t.SubjectSlots, t.Subjects, subjectId);
  AddSlots(GetSubjects().GetItems(), t.SubjectSlots, t.Subjects, subjectId);
  AddSlots(GetFields().GetList(), t.FieldSlots, t.Fields,
           [](TQVSchemaField& item) { return item.GetSchemaFieldID().GetAsString(); });
  TQVScorecardAttendeeList& attendees = scorecard.GetAttendees().GetItems();
  std::vector<std::string> attendeeIds;
  for (int i = 0; i < attendees.Count(); ++i) {
    TQVScorecardAttendee& attendee = attendees.GetItem(i);
    const std::string id = attendee.GetScorecardAttendeeID().GetAsString();
    const auto slot = t.AttendeeSlots.emplace(id, static_cast<int>(attendeeIds.size()));
    if (slot.second) attendeeIds.push_back(id);
    // Added even when the ID was seen before, with the slot it got the first time.
    t.Entries.push_back({&attendee, slot.first->second, XMLEncode(id)});
  }
  t.Attendees = attendeeIds.size();

  // Live lists as GetResultsXML walks them.
  TQVScorecardSessionList& sessions = GetSessions().GetItems();
  for (int i = 0; i < sessions.Count(); ++i) {
    TQVScorecardSession& session = sessions.GetItem(i);
    // A deleted session has a slot from above, so it can still be asked for by object, but it is
    // not computed in bulk or written.
    if (session.GetIsDeleted().GetAsBoolean()) continue;
    const std::string id = session.GetScorecardSessionID().GetAsString();
    t.LiveSessions.push_back({SlotOf(t.SessionSlots, id), &session, XMLEncode(id)});
  }
  TQVScorecardSubjectList& subjects = scorecard.GetSubjects().GetItems();
  for (int i = 0; i < subjects.Count(); ++i) {
    TQVScorecardSubject& subject = subjects.GetItem(i);
    if (subject.GetIsDeleted().GetAsBoolean()) continue;
    const std::string id = subject.GetScorecardSubjectID().GetAsString();
    t.LiveSubjects.push_back({SlotOf(t.SubjectSlots, id), &subject, XMLEncode(id)});
  }
  TQVSchemaFieldList& fields = GetFields().GetList();
  for (int i = 0; i < fields.Count(); ++i) {
    TQVSchemaField& field = fields.GetItem(i);
    if (field.GetIsDeleted().GetAsBoolean()) continue;
    // The field is numbered by its own ID but written under the ID of its definition, so the two
    // texts differ here.
    t.LiveFields.push_back({SlotOf(t.FieldSlots, field.GetSchemaFieldID().GetAsString()), &field,
                            XMLEncode(field.GetSchemaFieldDefinitionID().GetAsString())});
  }
  // Metric definitions: those placed, then those their formulas name.
  const auto metricSlot = [&t](TQVScorecardMetricDefinition& definition) {
    const auto slot = t.MetricSlots.emplace(definition.GetScorecardMetricDefinitionID().GetAsString(),
                                            static_cast<int>(t.Metrics.size()));
    // Appends a definition the first time it is named. The loop over Metrics below calls this as
    // well, so the vector can grow and move while it is being walked.
    if (slot.second) t.Metrics.emplace_back().Definition = &definition;
    return slot.first->second;
  };
  TQVScorecardMetricList& metrics = GetMetrics().GetItems();
  for (int i = 0; i < metrics.Count(); ++i) {
    TQVScorecardMetric& metric = metrics.GetItem(i);
    if (metric.GetIsDeleted().GetAsBoolean()) continue;
    const std::string id = metric.GetScorecardMetricDefinitionID().GetAsString();
    TQVScorecardMetricDefinition* definition = FMetricDefinitions ? FMetricDefinitions->FindByID(id) : nullptr;
    // A metric with an unknown definition keeps its place with slot -1; it is skipped when scores
    // are computed and written.
    t.LiveMetrics.push_back({definition ? metricSlot(*definition) : -1, &metric, XMLEncode(id)});
  }
  // The size is read again in each round, because the formulas compiled here can add the metrics
  // they name, which are then compiled in turn. If a placed metric A reads B and B reads C, the
  // list grows from one to three. The reference below is to the definition itself, which stays put
  // when the vector moves.
  for (size_t m = 0; m < t.Metrics.size(); ++m) {
    TQVScorecardMetricDefinition& definition = *t.Metrics[m].Definition;
    std::unique_ptr<TScorecardCalculatedMetricProgram> program;
    try {
      program = std::make_unique<TScorecardCalculatedMetricProgram>(definition);
    } catch (...) {
      // Kept for CalculatedCell to raise again, so that a metric with unreadable rules does not
      // stop the table from serving the others.
      t.Metrics[m].Error = std::current_exception();
      continue;
    }
    std::vector<TVariableTarget> targets;
    for (const std::string& name : program->Names()) {
      TVariableTarget target;
      if (TQVSchemaFieldDefinition* input = FFieldDefinitions ? FFieldDefinitions->FindByFieldName(name) : nullptr) {
        try {
          TQVSchemaField& field = FindSchemaField(*input);
          target.Field = &field;
          target.Slot = SlotOf(t.FieldSlots, field.GetSchemaFieldID().GetAsString());
          // FindSchemaField searches the scorecard's schema, while the slots come from the
          // results' own fields. A field found in the first but not in the second has no cell and
          // is read through InputResults.
          target.Kind = target.Slot >= 0 ? TVariableTarget::vkInput : TVariableTarget::vkInputOutside;
        } catch (...) {
          target.Kind = TVariableTarget::vkMissingField;
          target.Error = std::current_exception();
        }
      } else if (TQVScorecardMetricDefinition* other =
                     FMetricDefinitions ? FMetricDefinitions->FindByFieldName(name) : nullptr) {
        target.Kind = TVariableTarget::vkMetric;
        target.Slot = metricSlot(*other);
      }
      targets.push_back(std::move(target));
    }
    // The metric is looked up by index again, since metricSlot may have moved the vector after the
    // round began.
    t.Metrics[m].Program = std::move(program);
    t.Metrics[m].Targets = std::move(targets);
  }
  // A metric that is here because some formula names it gets computed but not written, and
  // CalculateScores leaves it out of its count.
  t.MetricPlaced.assign(t.Metrics.size(), 0);
  for (const auto& live : t.LiveMetrics)
    if (live.Slot >= 0) t.MetricPlaced[static_cast<size_t>(live.Slot)] = 1;
  const auto counted = [](const auto& list) {
    return static_cast<size_t>(std::count_if(list.begin(), list.end(), [](const auto& live) { return live.Slot >= 0; }));
  };
  // 2 sessions, 3 subjects, 4 fields and 1 metric make 2 * 3 * (4 + 1) = 30 cells.
  t.LiveCells = counted(t.LiveSessions) * counted(t.LiveSubjects) * (counted(t.LiveFields) + counted(t.LiveMetrics));
  // Marks the metrics that qualify as direct by their own variables; whether the metrics they read
  // qualify too is settled in the loop after this one.
  std::vector<uint8_t> plain(t.Metrics.size(), 0);
  for (size_t m = 0; m < t.Metrics.size(); ++m) {
    const TCompiledMetric& compiled = t.Metrics[m];
    // A metric whose rules could not be read, or with an operator not known, may raise when it
    // runs, so it is left to CalculatedCell.
    if (compiled.Error || !compiled.Program || compiled.Program->HasUnknownOperator()) continue;
    bool readsOnly = true;
    const std::vector<TVariableTarget>& targets = compiled.Targets;
    for (size_t n = 0; n < targets.size() && readsOnly; ++n) {
      const TVariableTarget::TKind kind = targets[n].Kind;
      // The two kinds left out need the data objects or raise an error, and DirectColumn can do
      // neither.
      readsOnly = kind == TVariableTarget::vkNone || kind == TVariableTarget::vkInput || kind == TVariableTarget::vkMetric;
      // The store answers a key with what its first name read: names of one key must agree.
      for (size_t other = 0; other < n && readsOnly; ++other)
        if (compiled.Program->NameKey(uint32_t(other)) == compiled.Program->NameKey(uint32_t(n)))
          readsOnly = targets[other].Kind == kind && targets[other].Slot == targets[n].Slot;
    }
    plain[m] = readsOnly;
  }
  // A metric reading a metric comes after it; one in a cycle never does.
  for (bool placed = true; placed;) {
    // A round places the metrics whose metric inputs are all placed, and a round that places none
    // ends the loop. If A reads B and B reads fields alone, round one passes over A and places B,
    // and round two places A, so the order is B, A. Two metrics that read each other wait for one
    // another and stay out, which leaves them to the cycle check in CalculatedCell.
    placed = false;
    for (size_t m = 0; m < t.Metrics.size(); ++m) {
      TCompiledMetric& compiled = t.Metrics[m];
      if (!plain[m] || compiled.Direct) continue;
      const bool ready = std::all_of(compiled.Targets.begin(), compiled.Targets.end(), [&t](const TVariableTarget& target) {
        return target.Kind != TVariableTarget::vkMetric || t.Metrics[static_cast<size_t>(target.Slot)].Direct;
      });
      if (!ready) continue;
      // Set right away, so a later metric that reads this one can still be placed in the same
      // round.
      compiled.Direct = true;
      t.DirectOrder.push_back(static_cast<int>(m));
      placed = true;
    }
  }

  // The answers.
  const size_t sessionCount = t.Sessions.size(), subjectCount = t.Subjects.size(), fieldCount = t.Fields.size();
  const size_t attendeeCount = t.Attendees;
  const size_t cells = sessionCount * subjectCount * fieldCount;
  t.Flags.assign(cells * attendeeCount, 0);
  t.Scores.assign(cells * attendeeCount, 0);
  t.OnObjects.assign(cells, 0);
  t.Weights.assign(subjectCount * fieldCount * attendeeCount, 0);
  // Weights that raised when read. This matters just where the attendee turns out to have a
  // counted answer; then the cell is handed to the data objects, which read the weight again.
  std::vector<uint8_t> weightUnread(t.Weights.size(), 0);
  std::vector<TQVSchemaFieldDefinition*> definitions(fieldCount, nullptr);
  std::vector<std::string> fieldIds(fieldCount);
  for (size_t f = 0; f < fieldCount; ++f) {
    fieldIds[f] = t.Fields[f]->GetSchemaFieldID().GetAsString();
    if (FFieldDefinitions) definitions[f] = FFieldDefinitions->FindByID(t.Fields[f]->GetSchemaFieldDefinitionID().GetAsString());
  }
  std::vector<std::string> subjectIds(subjectCount);
  for (size_t s = 0; s < subjectCount; ++s) subjectIds[s] = t.Subjects[s]->GetScorecardSubjectID().GetAsString();
  for (size_t s = 0; s < subjectCount; ++s)
    for (size_t a = 0; a < attendeeCount; ++a) {
      Extended subjectWeight = 0;
      bool subjectRead = true;
      try {
        subjectWeight = ReadSubjectWeight(scorecard, attendeeIds[a], subjectIds[s]);
      } catch (...) {
        subjectRead = false;
      }
      for (size_t f = 0; f < fieldCount; ++f) {
        // The layout of Weights: subject, then field, then attendee. Sessions do not appear,
        // because a weight does not depend on them.
        const size_t index = (s * fieldCount + f) * attendeeCount + a;
        if (!subjectRead) {
          weightUnread[index] = 1;
          continue;
        }
        try {
          // The combined weight is the product: field weight 0.5 and subject weight 2 give 1.
          t.Weights[index] = ReadFieldWeight(scorecard, attendeeIds[a], fieldIds[f]) * subjectWeight;
        } catch (...) {
          weightUnread[index] = 1;
        }
      }
    }
  // By list entry rather than by slot, since two entries with one ID can be different attendee
  // objects with different permissions.
  t.EntrySelf.assign(subjectCount * t.Entries.size(), 0);
  for (size_t s = 0; s < subjectCount; ++s)
    for (size_t e = 0; e < t.Entries.size(); ++e) {
      try {
        t.EntrySelf[s * t.Entries.size() + e] = IsSelfAssessorFor(*t.Entries[e].Attendee, *t.Subjects[s]);
      } catch (...) {
        // Written through the data objects, which raise it again.
        for (size_t session = 0; session < sessionCount; ++session)
          for (size_t f = 0; f < fieldCount; ++f) t.OnObjects[t.Cell(int(session), int(s), int(f))] = 1;
      }
    }
  for (size_t session = 0; session < sessionCount; ++session) {
    TQVScorecardEvaluations& evaluations = t.Sessions[session]->GetEvaluations();
    TQVScorecardSessionAttendees& sessionAttendees = t.Sessions[session]->GetSessionAttendees();
    for (size_t s = 0; s < subjectCount; ++s)
      for (size_t a = 0; a < attendeeCount; ++a) {
        const auto cellOf = [&](size_t f) { return t.Cell(int(session), int(s), int(f)); };
        try {
          TQVScorecardEvaluation* evaluation = evaluations.FindEvaluation(attendeeIds[a], subjectIds[s]);
          TQVScorecardSessionAttendee* sessionAttendee = sessionAttendees.FindByAttendeeID(attendeeIds[a]);
          // The same test as in Gather. What fails it keeps flags of 0 and so takes part in no sum
          // and no output.
          if (!evaluation || !sessionAttendee || !sessionAttendee->GetIsEvaluationSubmitted().GetAsBoolean() ||
              !evaluation->GetIsComplete().GetAsBoolean())
            continue;
          // Found by ID, as IsSelfEvaluation does it, so that a repeated attendee is judged by the
          // same object on both paths.
          TQVScorecardAttendee* attendee = FindAttendee(attendeeIds[a]);
          const bool self = attendee && IsSelfAssessorFor(*attendee, *t.Subjects[s]);
          for (size_t f = 0; f < fieldCount; ++f) {
            const size_t index = cellOf(f) * attendeeCount + a;
            // Without its weight the evaluator's share cannot be computed, and that would change
            // every other share in the cell too.
            if (weightUnread[(s * fieldCount + f) * attendeeCount + a]) {
              t.OnObjects[cellOf(f)] = 1;
              continue;
            }
            try {
              TAnswerReading answer;
              ReadAnswer(*evaluation, definitions[f], answer);
              uint8_t flags = afCounted;
              // The score flags divide the answers in two: a self-assessor's score goes into the
              // plain mean alone, an evaluator's into the weighted average alone.
              if (answer.HasScore) flags |= afScored | (self ? afSelfScore : afEvaluatorScore);
              if (!answer.Comment.empty()) {
                flags |= afComment;
                t.Comments.emplace(index, std::move(answer.Comment));
              }
              t.Flags[index] = flags;
              t.Scores[index] = answer.Score;
            } catch (...) {
              // One unreadable answer moves the whole cell to the data objects, because a score
              // needs all of its answers.
              t.OnObjects[cellOf(f)] = 1;
            }
          }
        } catch (...) {
          // The evaluation or the attendee could not be read, and that concerns every field of
          // this session and subject.
          for (size_t f = 0; f < fieldCount; ++f) t.OnObjects[cellOf(f)] = 1;
        }
      }
  }
  // A mask has one bit per attendee, so it covers 64 of them. With more, these arrays stay empty,
  // and InputCell and CalculateScores test the number before they use them.
  if (attendeeCount <= 64) {
    t.EvaluatorMasks.assign(cells, 0);
    t.SelfMasks.assign(cells, 0);
    t.DoubleScores.assign(cells, 1);
    t.ScoreDoubles.assign(cells * attendeeCount, 0);
    for (size_t session = 0; session < sessionCount; ++session)
      for (size_t s = 0; s < subjectCount; ++s)
        for (size_t f = 0; f < fieldCount; ++f)
          for (size_t a = 0; a < attendeeCount; ++a) {
            const size_t cell = t.Cell(int(session), int(s), int(f));
            const size_t index = cell * attendeeCount + a;
            const double near = static_cast<double>(t.Scores[index]);
            // The same answers in a second order, by subject and field first, so that InputColumn
            // reads neighbouring memory while it goes through the sessions.
            t.ScoreDoubles[t.Column(int(session), int(s), int(f)) * attendeeCount + a] = near;
            if (t.Flags[index] & afEvaluatorScore) {
              t.EvaluatorMasks[cell] |= uint64_t(1) << a;
              // One score that changes when rounded to a double rules out the double path for its
              // cell. Where Extended is wider than a double, 0.5 passes, but 0.1 held at full
              // width does not. Self-assessments are not tested, as SelfScore reads the full
              // values.
              if (static_cast<Extended>(near) != t.Scores[index]) t.DoubleScores[cell] = 0;
            } else if (t.Flags[index] & afSelfScore) {
              t.SelfMasks[cell] |= uint64_t(1) << a;
            }
          }
  }
  // Two subject and field pairs whose attendees all have the same weights get one number, and with
  // it one set of shares. With default weights throughout there is a single number for the whole
  // table.
  std::map<std::string, uint32_t> weightings;
  t.Weighting.assign(subjectCount * fieldCount, 0);
  for (size_t w = 0; w < t.Weighting.size(); ++w) {
    std::string bits;
    // Just the bytes that carry the value are compared. Padding may hold anything and would set
    // equal weights apart.
    for (size_t a = 0; a < attendeeCount; ++a)
      bits.append(reinterpret_cast<const char*>(&t.Weights[w * attendeeCount + a]), ExtendedBytes);
    // A new row of weights gets the next free number, while a known row returns the number it
    // already has.
    t.Weighting[w] = weightings.emplace(std::move(bits), static_cast<uint32_t>(weightings.size())).first->second;
  }
  t.InputCells.assign(cells, {});
  t.Shared.assign(weightings.size(), {});
  t.Shares.assign(weightings.size() * attendeeCount, 0);
  t.CalculatedCells.assign(sessionCount * subjectCount * t.Metrics.size(), {});
  // Has to come before the new table is installed, as it takes the result objects out of the old
  // one. Callers may still hold references to them.
  RetireResults();
  FTable = std::move(table);
  return *FTable;
}

// For entry from outside: compares the lists with those the table was built from and replaces the
// table if they differ. References to cells do not survive that, but result objects do, in
// FRetired.
TQVScorecardResults::TAnswerTable& TQVScorecardResults::CurrentTable() {
  if (FTable) {
    std::vector<const void*> pointers;
    std::string texts;
    ReadShape(pointers, texts);
    if (pointers != FTable->ShapePointers || texts != FTable->ShapeTexts) {
      // The objects are moved out first, since resetting the table would destroy them.
      RetireResults();
      FTable.reset();
    }
  }
  return Table();
}

// Empties the result caches without destroying what was handed out: the objects move to FRetired
// and stay there until ClearScores.
void TQVScorecardResults::RetireResults() {
  const auto retire = [this](auto& object) {
    // Places nobody asked for are null.
    if (!object) return;
    object->Retire();
    FRetired.push_back(std::move(object));
  };
  if (FTable) {
    for (auto& object : FTable->InputObjects) retire(object);
    for (auto& object : FTable->CalculatedObjects) retire(object);
    // Left empty, not full of nulls, so that InputResults sizes the vector again when it is next
    // needed.
    FTable->InputObjects.clear();
    FTable->CalculatedObjects.clear();
  }
  // The caches by key hold the sessions, subjects and evaluations they were read from.
  for (auto& entry : FInputResults) retire(entry.second);
  for (auto& entry : FCalculatedResults) retire(entry.second);
  FInputResults.clear();
  FCalculatedResults.clear();
  // An attendee removed and another made in its place may share its address.
  FSelfAssessors.clear();
}

// Divides the weights of the evaluators in the mask by their total, or returns the division
// already made. Weights 1 and 3 with both bits set give 0.25 and 0.75; with just the second bit
// set, its share is 1. The result holds until the next call for the same weighting with another
// mask. Needs at most 64 attendees.
const Extended* TQVScorecardResults::Shares(int subject, int field, uint64_t scored, bool& hasScore) {
  TAnswerTable& t = *FTable;
  const size_t count = t.Attendees;
  const size_t weighting = static_cast<size_t>(subject) * t.Fields.size() + static_cast<size_t>(field);
  const size_t group = t.Weighting[weighting];
  TAnswerTable::TShares& shared = t.Shared[group];
  Extended* shares = &t.Shares[group * count];
  // The first call for a weighting finds generation 0 and always computes, even for an empty mask,
  // which would otherwise equal the initial one.
  if (shared.Generation != t.Generation || shared.Scored != scored) {
    const Extended* weights = &t.Weights[weighting * count];
    Extended total = 0;
    bool weighted = false;
    // Clearing the lowest set bit visits the attendees in ascending order: 1010 in binary gives
    // attendee 1 and then 3. Ascending slots are also the order in which Gather lists them, so the
    // sums add up alike.
    for (uint64_t rest = scored; rest; rest &= rest - 1) {
      const int a = std::countr_zero(rest);
      total += weights[a];
      weighted = weighted || weights[a] > 0;
    }
    // Negative weights can cancel out; a share of a zero total has no value.
    shared.HasScore = weighted && total != 0;
    if (shared.HasScore)
      for (uint64_t rest = scored; rest; rest &= rest - 1) {
        const int a = std::countr_zero(rest);
        shares[a] = weights[a] / total;
      }
    shared.Generation = t.Generation;
    shared.Scored = scored;
  }
  // When this is false, the shares may still be those of an earlier mask, so callers must not read
  // them.
  hasScore = shared.HasScore;
  return shares;
}

// Plain mean over the self-assessors' bits, read from the full-width scores. An empty mask gives
// no score and 0. The index is one from Cell, not from Column.
void TQVScorecardResults::SelfScore(size_t index, TInputCell& cell) {
  TAnswerTable& t = *FTable;
  const Extended* scores = &t.Scores[index * t.Attendees];
  Extended sum = 0;
  int count = 0;
  for (uint64_t rest = t.SelfMasks[index]; rest; rest &= rest - 1) {
    sum += scores[std::countr_zero(rest)];
    ++count;
  }
  cell.HasSelfScore = count > 0;
  cell.SelfScore = count > 0 ? sum / count : 0;
}

// Returns the cell for one session, subject and field, computing it if this generation has not
// done so. The three objects serve just the cells the table could not read. The reference stays
// good until the table is replaced.
const TQVScorecardResults::TInputCell& TQVScorecardResults::InputCell(int session, int subject, int field,
                                                                      TQVScorecardSession& sessionObject,
                                                                      TQVScorecardSubject& subjectObject,
                                                                      TQVSchemaField& fieldObject) {
  TAnswerTable& t = *FTable;
  const size_t index = t.Cell(session, subject, field);
  TInputCell& cell = t.InputCells[index];
  if (cell.Generation == t.Generation) return cell;
  if (t.OnObjects[index]) {
    // This can raise. The generation is set after the values, so a cell whose reading failed stays
    // uncomputed and the next caller sees the error as well.
    TScorecardInputMetricResults& results = ObjectInputMetricResults(sessionObject, subjectObject, fieldObject);
    cell.HasScore = results.HasScore();
    cell.Score = results.Score();
    cell.HasSelfScore = results.HasSelfScore();
    cell.SelfScore = results.SelfScore();
    cell.Generation = t.Generation;
    return cell;
  }
  const size_t count = t.Attendees;
  const Extended* scores = &t.Scores[index * count];
  // The same sums in the same order as over the evaluator results.
  Extended score = 0;
  if (count <= 64) {
    SelfScore(index, cell);
    // A share depends only on the weights of the evaluators who scored.
    const uint64_t scored = t.EvaluatorMasks[index];
    const Extended* shares = Shares(subject, field, scored, cell.HasScore);
    if (cell.HasScore) {
      // Both branches give the same sum, as a score that is exact as a double loses nothing when
      // read as one.
      if (t.DoubleScores[index]) {
        const double* near = &t.ScoreDoubles[t.Column(session, subject, field) * count];
        for (uint64_t rest = scored; rest; rest &= rest - 1) {
          const int a = std::countr_zero(rest);
          score += shares[a] * near[a];
        }
      } else {
        for (uint64_t rest = scored; rest; rest &= rest - 1) {
          const int a = std::countr_zero(rest);
          score += shares[a] * scores[a];
        }
      }
    }
  } else {
    // Without masks, one walk over the flags gathers both totals and a second one adds up the
    // shares. The rules are those of Shares and SelfScore, so a change there belongs here too.
    const uint8_t* flags = &t.Flags[index * count];
    const Extended* weights = &t.Weights[(static_cast<size_t>(subject) * t.Fields.size() + static_cast<size_t>(field)) * count];
    Extended selfSum = 0;
    int selfCount = 0;
    Extended total = 0;
    bool weighted = false;
    for (size_t a = 0; a < count; ++a)
      if (flags[a] & afEvaluatorScore) {
        total += weights[a];
        weighted = weighted || weights[a] > 0;
      } else if (flags[a] & afSelfScore) {
        selfSum += scores[a];
        ++selfCount;
      }
    cell.HasSelfScore = selfCount > 0;
    cell.SelfScore = selfCount > 0 ? selfSum / selfCount : 0;
    cell.HasScore = weighted && total != 0;
    if (cell.HasScore)
      for (size_t a = 0; a < count; ++a)
        if (flags[a] & afEvaluatorScore) score += weights[a] / total * scores[a];
  }
  // Set even when there is no score, where it is 0.
  cell.Score = score;
  cell.Generation = t.Generation;
  return cell;
}

namespace {

// Four sums over one set of shares side by side, each share loaded once and each sum stored once,
// into its cell's score. Out of line, so that the sums have the x87 registers to themselves.
template <class TCell>
[[gnu::noinline]] void SumFour(const Extended* shares, uint64_t scored, const double* d0, const double* d1,
                               const double* d2, const double* d3, TCell& c0, TCell& c1, TCell& c2, TCell& c3) {
  // Takes the same shares in the same attendee order as the single sum in InputCell, so working on
  // four at a time leaves the results as they are.
  Extended s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  for (uint64_t rest = scored; rest; rest &= rest - 1) {
    const int a = std::countr_zero(rest);
    const Extended share = shares[a];
    s0 += share * d0[a];
    s1 += share * d1[a];
    s2 += share * d2[a];
    s3 += share * d3[a];
  }
  c0.Score = s0;
  c1.Score = s1;
  c2.Score = s2;
  c3.Score = s3;
}

}  // namespace

// Fills the cells of one subject and field for the live sessions and returns how many it computed.
// It passes over cells already computed, cells on the data objects and cells with a score that is
// not exact as a double; InputCell takes those. Needs at most 64 attendees, since it reads the
// masks.
size_t TQVScorecardResults::InputColumn(int subject, int field) {
  TAnswerTable& t = *FTable;
  const size_t count = t.Attendees;
  // Cells of sessions whose evaluators scored alike share the shares: four at a time, each
  // share is loaded once and the four sums run side by side.
  size_t block[4], column[4];
  int filled = 0;
  size_t computed = 0;
  uint64_t blockScored = 0;
  // Computes the waiting cells and empties the block. One call to Shares is enough, because all of
  // them have the mask blockScored.
  const auto flush = [&] {
    if (filled == 0) return;
    computed += static_cast<size_t>(filled);
    bool hasScore = false;
    const Extended* shares = Shares(subject, field, blockScored, hasScore);
    const uint32_t generation = t.Generation;
    const auto finish = [&](int k) -> TInputCell& {
      TInputCell& cell = t.InputCells[block[k]];
      // Most of the work is saved where nobody assessed themselves, as the sum is then not even
      // started.
      if (t.SelfMasks[block[k]]) {
        SelfScore(block[k], cell);
      } else {
        cell.HasSelfScore = false;
        // +0 is all zero bytes: written as plain ones, not as an extended store.
        std::memset(static_cast<void*>(&cell.SelfScore), 0, sizeof cell.SelfScore);
      }
      cell.HasScore = hasScore;
      cell.Generation = generation;
      return cell;
    };
    // Four sums need a full block and shares that exist. finish fills in everything but the score
    // and returns the cell, and SumFour then stores the score into it.
    if (hasScore && filled == 4) {
      SumFour(shares, blockScored, &t.ScoreDoubles[column[0] * count], &t.ScoreDoubles[column[1] * count],
              &t.ScoreDoubles[column[2] * count], &t.ScoreDoubles[column[3] * count], finish(0), finish(1), finish(2),
              finish(3));
    } else {
      // Up to three cells at the end of a run, or cells without a score, which get 0.
      for (int k = 0; k < filled; ++k) {
        Extended sum = 0;
        if (hasScore) {
          const double* near = &t.ScoreDoubles[column[k] * count];
          for (uint64_t rest = blockScored; rest; rest &= rest - 1) {
            const int a = std::countr_zero(rest);
            sum += shares[a] * near[a];
          }
        }
        finish(k).Score = sum;
      }
    }
    filled = 0;
  };
  for (const auto& session : t.LiveSessions) {
    if (session.Slot < 0) continue;
    const size_t index = t.Cell(session.Slot, subject, field);
    if (t.InputCells[index].Generation == t.Generation || t.OnObjects[index] || !t.DoubleScores[index]) continue;
    const uint64_t scored = t.EvaluatorMasks[index];
    // A block holds one mask. Sessions with masks A, A, B, A are computed as two, one and one:
    // runs are used as they come, and the sessions are not sorted to make longer ones.
    if (filled > 0 && scored != blockScored) flush();
    blockScored = scored;
    column[filled] = t.Column(session.Slot, subject, field);
    block[filled++] = index;
    if (filled == 4) flush();
  }
  // The last block is rarely full and would be lost without this call.
  flush();
  return computed;
}

// Computes one direct metric over the live sessions and subjects and returns how many cells it
// filled. The input cells must have been computed before, and the direct metrics taken in
// DirectOrder, because nothing it reads is computed on demand.
size_t TQVScorecardResults::DirectColumn(int metric) {
  TAnswerTable& t = *FTable;
  const TCompiledMetric& compiled = t.Metrics[static_cast<size_t>(metric)];
  const TScorecardCalculatedMetricProgram& program = *compiled.Program;
  const TVariableTarget* targets = compiled.Targets.data();
  const size_t targetCount = compiled.Targets.size();
  const uint32_t generation = t.Generation;
  size_t computed = 0;
  for (const auto& session : t.LiveSessions) {
    if (session.Slot < 0) continue;
    for (const auto& subject : t.LiveSubjects) {
      if (subject.Slot < 0) continue;
      TCalculatedCell& cell = t.CalculatedCells[t.CalculatedIndex(session.Slot, subject.Slot, metric)];
      if (cell.Generation == generation) continue;
      // Variables are then read by slot from these two rows, without working out an index for
      // each.
      const TInputCell* inputs = &t.InputCells[t.Cell(session.Slot, subject.Slot, 0)];
      const TCalculatedCell* metrics = &t.CalculatedCells[t.CalculatedIndex(session.Slot, subject.Slot, 0)];
      // A cell reading one not computed (read through the data objects) is left to the
      // computation in order.
      bool ready = true;
      for (size_t n = 0; n < targetCount; ++n) {
        const TVariableTarget& target = targets[n];
        if (target.Kind == TVariableTarget::vkInput) ready = ready && inputs[target.Slot].Generation == generation;
        if (target.Kind == TVariableTarget::vkMetric) ready = ready && metrics[target.Slot].Generation == generation;
      }
      if (!ready) continue;
      // Whether evaluator or self scores are wanted is passed as a type, so the choice is made
      // when compiling and costs nothing per variable.
      const auto compute = [&](auto self, bool& has, Extended& value) {
        const auto take = [](const auto& from, Extended& result) {
          if constexpr (decltype(self)::value) {
            result = from.SelfScore;
            return from.HasSelfScore;
          } else {
            result = from.Score;
            return from.HasScore;
          }
        };
        has = program.ComputeDirect(
            [&](uint32_t name, Extended& result) {
              const TVariableTarget& target = targets[name];
              if (target.Kind == TVariableTarget::vkInput) return take(inputs[target.Slot], result);
              if (target.Kind == TVariableTarget::vkMetric) return take(metrics[target.Slot], result);
              // A name that stands for nothing is reported as not found; a metric that could hold
              // any other kind is not in DirectOrder.
              return false;
            },
            value);
      };
      compute(std::false_type{}, cell.HasScore, cell.Score);
      compute(std::true_type{}, cell.HasSelfScore, cell.SelfScore);
      cell.Computing = false;
      // Marked last, once both scores are in place, since a metric later in the order takes this
      // as permission to read them.
      cell.Generation = generation;
      ++computed;
    }
  }
  return computed;
}

// Computes a metric for one session and subject on demand, together with the cells it reads, by
// calling itself for other metrics. The cell is marked before work begins: if A reads B and B
// reads A, the second visit to A finds it current but still computing, and raises an error where
// it would otherwise recurse without end.
const TQVScorecardResults::TCalculatedCell& TQVScorecardResults::CalculatedCell(int session, int subject, int metric,
                                                                                TQVScorecardSession& sessionObject,
                                                                                TQVScorecardSubject& subjectObject) {
  TAnswerTable& t = *FTable;
  TCalculatedCell& cell = t.CalculatedCells[t.CalculatedIndex(session, subject, metric)];
  TCompiledMetric& compiled = t.Metrics[static_cast<size_t>(metric)];
  if (cell.Generation == t.Generation) {
    // Saved metrics are free of cycles; stored data from elsewhere may not be.
    if (cell.Computing)
      throw EQuarnelError(Format(::Translate(SCalculatedMetricNamespace, SErrorMetricRecursivelyUsed),
                                 {compiled.Definition->GetFieldName().GetAsString()}));
    return cell;
  }
  // The reference stays valid through the nested calls, as the vector of cells is not resized
  // after the table is built.
  cell = {};
  cell.Generation = t.Generation;
  cell.Computing = true;
  try {
    // The error from compiling surfaces here, when the metric is first needed.
    if (compiled.Error) std::rethrow_exception(compiled.Error);
    for (const bool self : {false, true}) {
      const auto resolve = [&](uint32_t name, Extended& value, bool& found) {
        const TVariableTarget& target = compiled.Targets[name];
        switch (target.Kind) {
          case TVariableTarget::vkInput: {
            // A cell that CalculateScores has filled already is read directly, which saves the
            // call in the usual case.
            const TInputCell& computed = t.InputCells[t.Cell(session, subject, target.Slot)];
            const TInputCell& input = computed.Generation == t.Generation
                                          ? computed
                                          : InputCell(session, subject, target.Slot, sessionObject, subjectObject, *target.Field);
            found = self ? input.HasSelfScore : input.HasScore;
            value = self ? input.SelfScore : input.Score;
            break;
          }
          case TVariableTarget::vkInputOutside: {
            // The table has no column for this field, so its answers come from a result object
            // cached by key.
            TScorecardInputMetricResults& input = InputResults(sessionObject, subjectObject, *target.Field);
            found = self ? input.HasSelfScore() : input.HasScore();
            value = self ? input.SelfScore() : input.Score();
            break;
          }
          case TVariableTarget::vkMissingField:
            std::rethrow_exception(target.Error);
          case TVariableTarget::vkMetric: {
            const TCalculatedCell& other = CalculatedCell(session, subject, target.Slot, sessionObject, subjectObject);
            found = self ? other.HasSelfScore : other.HasScore;
            value = self ? other.SelfScore : other.Score;
            break;
          }
          // An unknown name leaves the value and the found mark as they came in.
          default:
            break;
        }
      };
      Extended value = 0;
      const bool ok = compiled.Program->Compute(resolve, value);
      (self ? cell.HasSelfScore : cell.HasScore) = ok;
      (self ? cell.SelfScore : cell.Score) = value;
    }
  } catch (...) {
    // Otherwise the next read in this generation would take the broken-off computation for a
    // cycle.
    cell.Computing = false;
    throw;
  }
  cell.Computing = false;
  return cell;
}

// ---- The results object -------------------------------------------------------------------------------

TQVScorecardResults::~TQVScorecardResults() = default;

// Scores and table go before the children, because they hold pointers to the sessions, subjects
// and fields about to be destroyed.
void TQVScorecardResults::ClearCache() {
  inherited::ClearCache();
  ClearScores();
  FTable.reset();
  FSelfAssessors.clear();
  FScorecard.reset();
  FSubjects.reset();
  FSessions.reset();
  FMetrics.reset();
  FFields.reset();
}

// Forgets the scores but keeps the answers read into the table, so they can be computed again
// without the data objects. It destroys every result object handed out, retired ones included, and
// references to them end here.
void TQVScorecardResults::ClearScores() {
  FInputResults.clear();
  FCalculatedResults.clear();
  FRetired.clear();
  if (!FTable) return;
  FTable->InputObjects.clear();
  FTable->CalculatedObjects.clear();
  // A cell counts as computed only in the generation it was computed in.
  if (++FTable->Generation == 0) {
    // After 2^32 steps the counter comes back to 0, which means not computed. Resetting the cells
    // and starting again at 1 keeps a very old cell from passing as current.
    for (TInputCell& cell : FTable->InputCells) cell.Generation = 0;
    for (TCalculatedCell& cell : FTable->CalculatedCells) cell.Generation = 0;
    FTable->Generation = 1;
  }
}

// The children are carried over as XML, while the definitions and roles are shared: both objects
// point to the same ones afterwards.
void TQVScorecardResults::Assign(TQVScorecardResults& other) {
  SetXML(other.GetXML());
  FFieldDefinitions = other.FFieldDefinitions;
  FMetricDefinitions = other.FMetricDefinitions;
  FRoles = other.FRoles;
}

// Makes a child on first use and gives it the scorecard's ID. The getters below can therefore
// return references and are never without an object.
template <class T>
T& TQVScorecardResults::Child(std::unique_ptr<T>& slot) {
  if (!slot) {
    slot = T::CreateChild(*this);
    TakeOwnerKey(slot->GetScorecardID(), GetScorecardID().GetAsString());
  }
  return *slot;
}

TQVScorecard& TQVScorecardResults::GetScorecard() {
  if (!FScorecard) {
    FScorecard = TQVScorecard::CreateChild(*this);
    // An ID without a value is not passed on, so the scorecard's own stays without one too.
    if (GetScorecardID().HasValue()) FScorecard->GetScorecardID().SetAsString(GetScorecardID().GetAsString());
  }
  return *FScorecard;
}

TQVScorecardSubjects& TQVScorecardResults::GetSubjects() { return Child(FSubjects); }
TQVScorecardSessions& TQVScorecardResults::GetSessions() { return Child(FSessions); }
TQVScorecardMetrics& TQVScorecardResults::GetMetrics() { return Child(FMetrics); }

TQVSchemaFields& TQVScorecardResults::GetFields() {
  if (!FFields) {
    FFields = TQVSchemaFields::CreateChild(*this);
    // Fields belong to a schema, so this child takes the schema's ID from the scorecard and not
    // the scorecard's own.
    FFields->GetSchemaID().SetAsString(GetScorecard().GetSchemaID().GetAsString());
  }
  return *FFields;
}

// Copies into the results what the scorecard holds now: sessions, subjects, metrics and the fields
// that can be answered. The table and scores are dropped first, as they point into the lists
// replaced here.
void TQVScorecardResults::Prepare() {
  ClearScores();
  FTable.reset();
  TQVScorecard& scorecard = GetScorecard();
  const auto removeDeleted = [](auto& list) {
    // Runs backwards, because removing an item moves the ones behind it forward and a forward loop
    // would skip the next.
    for (int i = list.Count() - 1; i >= 0; --i)
      if (list.GetItem(i).GetIsDeleted().GetAsBoolean()) list.Remove(list.GetItem(i));
  };
  FSelfAssessors.clear();
  // Copied node for node: a scorecard's sessions carry every evaluation.
  GetSessions().Replace(scorecard.GetSessions());
  removeDeleted(GetSessions().GetItems());
  GetSubjects().Replace(scorecard.GetSubjects());
  GetMetrics().Replace(scorecard.GetMetrics());
  removeDeleted(GetMetrics().GetItems());

  TQVSchemaFields& fields = GetFields();
  // Prepare can be called again, and without this the fields would be added a second time.
  fields.GetList().Clear();
  TQVSchemaPageList& pages = scorecard.GetSchema().GetPages();
  for (int p = 0; p < pages.Count(); ++p) {
    TQVSchemaPage& page = pages.GetItem(p);
    if (page.GetIsDeleted().GetAsBoolean()) continue;
    TQVSchemaFieldList& placed = page.GetFields();
    for (int f = 0; f < placed.Count(); ++f) {
      TQVSchemaField& field = placed.GetItem(f);
      TQVSchemaFieldDefinition* definition =
          FFieldDefinitions ? FFieldDefinitions->FindByID(field.GetSchemaFieldDefinitionID().GetAsString()) : nullptr;
      // Left out are deleted fields, fields whose definition is not known, and statements. The
      // type check needs the definition, so the null test has to stand before it.
      if (field.GetIsDeleted().GetAsBoolean() || !definition ||
          dynamic_cast<TQVStatementSchemaFieldDefinition*>(definition))
        continue;
      // The results get field objects of their own, apart from those in the schema. That is why
      // fields are matched by ID throughout and not by address.
      fields.AddField().SetXML(field.GetXML());
    }
  }
}

// True for an attendee with self-assessor rights whose company is also the subject's. Without
// roles nobody is a self-assessor, and all answers count as evaluators'. The cache goes by the
// attendee's address, so it has to be emptied whenever attendees may have been replaced.
bool TQVScorecardResults::IsSelfAssessorFor(TQVScorecardAttendee& attendee, TQVScorecardSubject& subject) {
  if (!FRoles) return false;
  // The role check reads the attendee's permissions against every role: once per attendee.
  auto found = FSelfAssessors.find(&attendee);
  if (found == FSelfAssessors.end()) found = FSelfAssessors.emplace(&attendee, attendee.IsSelfAssessor(*FRoles)).first;
  // The company test depends on the subject and is made at each call; just the role check is
  // cached.
  return found->second && attendee.GetCompanyID().GetAsString() == subject.GetCompanyID().GetAsString();
}

TQVScorecardAttendee* TQVScorecardResults::FindAttendee(std::string_view attendeeId) {
  return GetScorecard().GetAttendees().GetItems().FindByKeyAs<TQVScorecardAttendee>(attendeeId);
}

// Brings the table up to date and computes the live cells in three steps: answers in bulk, direct
// metrics in bulk, and then whatever those two left over. GetResultsXML relies on this to have
// checked the table.
void TQVScorecardResults::CalculateScores() {
  TAnswerTable& t = CurrentTable();
  // The answer cells first, by subject and field over the sessions (none of them raises);
  // then every score in order, which finds those computed.
  // Counted are the cells of the live lists; with the count complete (and no list naming a
  // cell twice), the pass in order would find every cell computed.
  size_t computed = 0;
  if (t.Attendees <= 64)
    for (const auto& subject : t.LiveSubjects)
      if (subject.Slot >= 0)
        for (const auto& field : t.LiveFields)
          if (field.Slot >= 0) computed += InputColumn(subject.Slot, field.Slot);
  // The direct metrics next, over the cells whose inputs are computed.
  for (const int metric : t.DirectOrder) {
    // Metrics that are just read by others are computed here but not counted, because LiveCells
    // does not include them.
    const size_t cells = DirectColumn(metric);
    if (t.MetricPlaced[static_cast<size_t>(metric)]) computed += cells;
  }
  // A cell on the data objects, or a metric caught in a cycle, keeps the count short. The pass
  // below then computes it, and errors come up in the order of the document.
  if (computed == t.LiveCells) return;
  for (const auto& session : t.LiveSessions)
    for (const auto& subject : t.LiveSubjects) {
      if (session.Slot < 0 || subject.Slot < 0) continue;
      for (const auto& field : t.LiveFields)
        if (field.Slot >= 0 && t.InputCells[t.Cell(session.Slot, subject.Slot, field.Slot)].Generation != t.Generation)
          InputCell(session.Slot, subject.Slot, field.Slot, *session.Object, *subject.Object, *field.Object);
      for (const auto& metric : t.LiveMetrics)
        if (metric.Slot >= 0 &&
            t.CalculatedCells[t.CalculatedIndex(session.Slot, subject.Slot, metric.Slot)].Generation != t.Generation)
          CalculatedCell(session.Slot, subject.Slot, metric.Slot, *session.Object, *subject.Object);
    }
}

// Computes from the data objects, not from the table, and caches by the three IDs. InputCell uses
// it for cells the table could not read, so it must not go back to InputCell.
TScorecardInputMetricResults& TQVScorecardResults::ObjectInputMetricResults(TQVScorecardSession& session,
                                                                            TQVScorecardSubject& subject,
                                                                            TQVSchemaField& field) {
  const std::string key = Key(session.GetScorecardSessionID().GetAsString(), subject.GetScorecardSubjectID().GetAsString(),
                              field.GetSchemaFieldID().GetAsString());
  auto it = FInputResults.find(key);
  if (it == FInputResults.end())
    it = FInputResults.emplace(key, std::make_unique<TScorecardInputMetricResults>(*this, FRoles, field, subject, session))
             .first;
  return *it->second;
}

// Checks the table first and then shares its work with InputResults. The result belongs to this
// object and lasts until ClearScores.
TScorecardInputMetricResults& TQVScorecardResults::GetInputMetricResults(TQVScorecardSession& session,
                                                                         TQVScorecardSubject& subject,
                                                                         TQVSchemaField& field) {
  CurrentTable();
  return InputResults(session, subject, field);
}

TScorecardCalculatedMetricResults& TQVScorecardResults::GetCalculatedMetricResults(
    TQVScorecardSession& session, TQVScorecardSubject& subject, TQVScorecardMetricDefinition& definition) {
  CurrentTable();
  return CalculatedResults(session, subject, definition);
}

// Looks the three objects up by ID and wraps the cell in a result object. It leaves the shape
// unchecked because formulas call it during a computation.
TScorecardInputMetricResults& TQVScorecardResults::InputResults(TQVScorecardSession& session,
                                                                TQVScorecardSubject& subject, TQVSchemaField& field) {
  TAnswerTable& t = Table();
  const int s = SlotOf(t.SessionSlots, session.GetScorecardSessionID().GetAsString());
  const int j = SlotOf(t.SubjectSlots, subject.GetScorecardSubjectID().GetAsString());
  const int f = SlotOf(t.FieldSlots, field.GetSchemaFieldID().GetAsString());
  // An object the table does not number has no cell to read, so its answers are gathered from the
  // objects passed in.
  if (s < 0 || j < 0 || f < 0 || t.OnObjects[t.Cell(s, j, f)]) return ObjectInputMetricResults(session, subject, field);
  const TInputCell& cell = InputCell(s, j, f, session, subject, field);
  // Sized once for all cells; the objects are held by pointer, so a reference handed out does not
  // depend on the vector.
  if (t.InputObjects.empty()) t.InputObjects.resize(t.InputCells.size());
  auto& object = t.InputObjects[t.Cell(s, j, f)];
  if (!object)
    object = std::make_unique<TScorecardInputMetricResults>(*this, FRoles, field, subject, session, cell.HasScore,
                                                            cell.Score, cell.HasSelfScore, cell.SelfScore);
  return *object;
}

// Returns a metric's result from the table where session, subject and definition are all numbered.
// Otherwise it computes through the data objects, with a cache by key and a cycle check of its
// own.
TScorecardCalculatedMetricResults& TQVScorecardResults::CalculatedResults(TQVScorecardSession& session,
                                                                          TQVScorecardSubject& subject,
                                                                          TQVScorecardMetricDefinition& definition) {
  TAnswerTable& t = Table();
  const std::string definitionId = definition.GetScorecardMetricDefinitionID().GetAsString();
  const int s = SlotOf(t.SessionSlots, session.GetScorecardSessionID().GetAsString());
  const int j = SlotOf(t.SubjectSlots, subject.GetScorecardSubjectID().GetAsString());
  const int m = SlotOf(t.MetricSlots, definitionId);
  if (s >= 0 && j >= 0 && m >= 0) {
    const TCalculatedCell& cell = CalculatedCell(s, j, m, session, subject);
    if (t.CalculatedObjects.empty()) t.CalculatedObjects.resize(t.CalculatedCells.size());
    auto& object = t.CalculatedObjects[t.CalculatedIndex(s, j, m)];
    if (!object)
      object = std::make_unique<TScorecardCalculatedMetricResults>(*this, FRoles, definition, subject, session, cell.HasScore,
                                                                   cell.Score, cell.HasSelfScore, cell.SelfScore);
    return *object;
  }
  const std::string key =
      Key(session.GetScorecardSessionID().GetAsString(), subject.GetScorecardSubjectID().GetAsString(), definitionId);
  auto it = FCalculatedResults.find(key);
  if (it != FCalculatedResults.end()) {
    // Saved metrics are free of cycles; stored data from elsewhere may not be.
    if (std::find(FComputing.begin(), FComputing.end(), it->second.get()) != FComputing.end())
      throw EQuarnelError(Format(::Translate(SCalculatedMetricNamespace, SErrorMetricRecursivelyUsed),
                                 {definition.GetFieldName().GetAsString()}));
    return *it->second;
  }
  // Put into the cache before it is computed, so that a formula leading back to it finds it there
  // and the check above can act.
  it = FCalculatedResults
           .emplace(key, std::make_unique<TScorecardCalculatedMetricResults>(*this, FRoles, definition, subject, session))
           .first;
  // Refers to the object and not to its place in the map, as nested calls can add entries
  // meanwhile.
  TScorecardCalculatedMetricResults& results = *it->second;
  // The metrics now being computed, innermost last. Each call removes its own entry on success and
  // on error alike, otherwise a later request would look like a cycle.
  FComputing.push_back(&results);
  try {
    results.Calculate();
  } catch (...) {
    FComputing.pop_back();
    throw;
  }
  FComputing.pop_back();
  return results;
}

TScorecardCalculatedMetricResults* TQVScorecardResults::GetCalculatedMetricResultsForMetric(TQVScorecardSession& session,
                                                                                           TQVScorecardSubject& subject,
                                                                                           TQVScorecardMetric& metric) {
  if (!FMetricDefinitions) return nullptr;
  TQVScorecardMetricDefinition* definition =
      FMetricDefinitions->FindByID(metric.GetScorecardMetricDefinitionID().GetAsString());
  // Null if the metric's definition is unknown; a known metric without a score still returns an
  // object.
  return definition ? &GetCalculatedMetricResults(session, subject, *definition) : nullptr;
}

// Finds the first live field with this definition, in page order, skipping deleted pages with all
// they hold. It raises if there is none, which Table keeps as vkMissingField.
TQVSchemaField& TQVScorecardResults::FindSchemaField(TQVSchemaFieldDefinition& definition) {
  const std::string id = definition.GetSchemaFieldDefinitionID().GetAsString();
  TQVSchemaPageList& pages = GetScorecard().GetSchema().GetPages();
  for (int p = 0; p < pages.Count(); ++p) {
    TQVSchemaPage& page = pages.GetItem(p);
    if (page.GetIsDeleted().GetAsBoolean()) continue;
    TQVSchemaFieldList& fields = page.GetFields();
    for (int f = 0; f < fields.Count(); ++f) {
      TQVSchemaField& field = fields.GetItem(f);
      if (!field.GetIsDeleted().GetAsBoolean() && field.GetSchemaFieldDefinitionID().GetAsString() == id) return field;
    }
  }
  throw EQuarnelError(Translate(SErrorInputMetricNotInScorecard));
}

// ---- Writing ------------------------------------------------------------------------------------------

void TQVScorecardResults::WriteInputMetricResult(std::string& text, TQVSchemaField& field,
                                                 TScorecardInputMetricResults& results, TQVScorecardSubject& subject) {
  // Nothing is written for a field without any score, so a comment on a field that nobody scored
  // does not appear either.
  if (!results.HasScore() && !results.HasSelfScore()) return;
  TQVScorecardAttendeeList& attendees = GetScorecard().GetAttendees().GetItems();
  text += "<qn:inputmetricresult" + Attribute("schemafielddefinitionid", field.GetSchemaFieldDefinitionID().GetAsString()) +
          ScoreAttributes(results.HasScore(), results.Score(), results.HasSelfScore(), results.SelfScore()) + ">";
  // In attendee list order and with repeats, just as the table's Entries are walked, so both
  // writers give the same sequence.
  for (int a = 0; a < attendees.Count(); ++a) {
    TQVScorecardAttendee& attendee = attendees.GetItem(a);
    const std::string attendeeId = attendee.GetScorecardAttendeeID().GetAsString();
    const TScorecardInputMetricEvaluatorResult* answer = results.FindResult(attendeeId);
    // An answer is written for its score or its comment; a counted answer with neither is passed
    // over.
    if (!answer || (!answer->HasScore() && answer->Comment().empty())) continue;
    const bool self = IsSelfAssessorFor(attendee, subject);
    text += "<qn:inputmetricscore" + Attribute("scorecardattendeeid", attendeeId) +
            Attribute("isselfevaluation", self ? "1" : "0");
    if (answer->HasScore()) text += Attribute("score", FloatToStrDot(answer->Score()));
    if (!answer->Comment().empty()) text += Attribute("comment", answer->Comment());
    text += "/>";
  }
  text += "</qn:inputmetricresult>";
}

// A session or subject the table does not number: everything through the data objects.
void TQVScorecardResults::WriteSubjectSessionObjects(std::string& text, TQVScorecardSubject& subject,
                                                     TQVScorecardSession& session) {
  // Must produce the same elements and attributes in the same order as WriteSubjectSession does
  // from the table; a change to one needs the same change in the other.
  text += "<qn:scorecardsubjectsessionresults";
  text += QnDeclaration;
  text += Attribute("scorecardsubjectid", subject.GetScorecardSubjectID().GetAsString());
  text += Attribute("scorecardsessionid", session.GetScorecardSessionID().GetAsString());
  text += ">";
  TQVSchemaFieldList& fields = GetFields().GetList();
  for (int f = 0; f < fields.Count(); ++f) {
    TQVSchemaField& field = fields.GetItem(f);
    if (field.GetIsDeleted().GetAsBoolean()) continue;
    WriteInputMetricResult(text, field, InputResults(session, subject, field), subject);
  }
  TQVScorecardMetricList& metrics = GetMetrics().GetItems();
  for (int m = 0; m < metrics.Count(); ++m) {
    TQVScorecardMetric& metric = metrics.GetItem(m);
    if (metric.GetIsDeleted().GetAsBoolean()) continue;
    TQVScorecardMetricDefinition* definition =
        FMetricDefinitions ? FMetricDefinitions->FindByID(metric.GetScorecardMetricDefinitionID().GetAsString()) : nullptr;
    TScorecardCalculatedMetricResults* results = definition ? &CalculatedResults(session, subject, *definition) : nullptr;
    // A metric that gave no score of either kind leaves no trace in the document.
    if (!results || (!results->HasScore() && !results->HasSelfScore())) continue;
    text += "<qn:calculatedmetricresult" +
            Attribute("scorecardmetricdefinitionid", metric.GetScorecardMetricDefinitionID().GetAsString()) +
            ScoreAttributes(results->HasScore(), results->Score(), results->HasSelfScore(), results->SelfScore()) + "/>";
  }
  text += "</qn:scorecardsubjectsessionresults>";
}

// For callers who have objects and not slots. It finds the slots by ID and passes subjects or
// sessions without one to the data objects.
void TQVScorecardResults::WriteSubjectSession(std::string& text, TQVScorecardSubject& subject,
                                              TQVScorecardSession& session) {
  TAnswerTable& t = *FTable;
  const int s = SlotOf(t.SessionSlots, session.GetScorecardSessionID().GetAsString());
  const int j = SlotOf(t.SubjectSlots, subject.GetScorecardSubjectID().GetAsString());
  if (s < 0 || j < 0) {
    WriteSubjectSessionObjects(text, subject, session);
    return;
  }
  WriteSubjectSession(text, s, j, subject, session);
}

// Writes from the table's cells and computes those that are missing, so it works with or without
// CalculateScores before it.
void TQVScorecardResults::WriteSubjectSession(std::string& text, int s, int j, TQVScorecardSubject& subject,
                                              TQVScorecardSession& session) {
  TAnswerTable& t = *FTable;
  text += "<qn:scorecardsubjectsessionresults";
  text += QnDeclaration;
  AppendAttribute(text, "scorecardsubjectid", XMLEncode(subject.GetScorecardSubjectID().GetAsString()));
  AppendAttribute(text, "scorecardsessionid", XMLEncode(session.GetScorecardSessionID().GetAsString()));
  text += '>';
  const size_t count = t.Attendees;
  // This subject's row, read by list entry and not by attendee slot.
  const uint8_t* self = &t.EntrySelf[static_cast<size_t>(j) * t.Entries.size()];
  for (const auto& live : t.LiveFields) {
    // Cells the table could not read are written through the result object, whose FindResult
    // gathers the answers. Just this field takes the longer way.
    if (live.Slot < 0 || t.OnObjects[t.Cell(s, j, live.Slot)]) {
      WriteInputMetricResult(text, *live.Object, InputResults(session, subject, *live.Object), subject);
      continue;
    }
    const TInputCell& cell = InputCell(s, j, live.Slot, session, subject, *live.Object);
    if (!cell.HasScore && !cell.HasSelfScore) continue;
    text += "<qn:inputmetricresult";
    AppendAttribute(text, "schemafielddefinitionid", live.Id);
    AppendScoreAttributes(text, cell.HasScore, cell.Score, cell.HasSelfScore, cell.SelfScore);
    text += '>';
    const size_t first = t.Cell(s, j, live.Slot) * count;
    for (size_t e = 0; e < t.Entries.size(); ++e) {
      const size_t index = first + static_cast<size_t>(t.Entries[e].Slot);
      const uint8_t flags = t.Flags[index];
      // afCounted alone is no reason to write anything.
      if (!(flags & (afScored | afComment))) continue;
      text += "<qn:inputmetricscore";
      AppendAttribute(text, "scorecardattendeeid", t.Entries[e].Id);
      AppendAttribute(text, "isselfevaluation", self[e] ? "1" : "0");
      if (flags & afScored) AppendNumberAttribute(text, "score", t.Scores[index]);
      // The flag is set together with the entry in Comments, so at finds one.
      if (flags & afComment) AppendAttribute(text, "comment", XMLEncode(t.Comments.at(index)));
      text += "/>";
    }
    text += "</qn:inputmetricresult>";
  }
  for (const auto& live : t.LiveMetrics) {
    if (live.Slot < 0) continue;
    // Can raise for a metric that depends on itself. The callers build their text in a local,
    // which keeps the caller's string unharmed.
    const TCalculatedCell& cell = CalculatedCell(s, j, live.Slot, session, subject);
    if (!cell.HasScore && !cell.HasSelfScore) continue;
    text += "<qn:calculatedmetricresult";
    AppendAttribute(text, "scorecardmetricdefinitionid", live.Id);
    AppendScoreAttributes(text, cell.HasScore, cell.Score, cell.HasSelfScore, cell.SelfScore);
    text += "/>";
  }
  text += "</qn:scorecardsubjectsessionresults>";
}

void TQVScorecardResults::GetSubjectSessionResultsXML(TQVScorecardSubject& subject, TQVScorecardSession& session,
                                                      std::string& text) {
  CurrentTable();
  std::string written;
  // Written into a local first: if a metric raises, the text passed in stays as it was.
  WriteSubjectSession(written, subject, session);
  text = std::move(written);
}

void TQVScorecardResults::GetSubjectResultsXML(TQVScorecardSubject& subject, std::string& text) {
  CurrentTable();
  std::string written = "<qn:scorecardsubjectresults";
  written += QnDeclaration;
  written += Attribute("scorecardsubjectid", subject.GetScorecardSubjectID().GetAsString()) + ">";
  TQVScorecardSessionList& sessions = GetSessions().GetItems();
  // The cells are computed as they are written, since only one subject is wanted and
  // CalculateScores would do them all.
  for (int s = 0; s < sessions.Count(); ++s) WriteSubjectSession(written, subject, sessions.GetItem(s));
  written += "</qn:scorecardsubjectresults>";
  text = std::move(written);
}

// Writes the whole document, sessions outside and subjects inside. Computing everything first
// means that the writing below mostly finds its cells ready.
void TQVScorecardResults::GetResultsXML(std::string& text) {
  CalculateScores();
  TAnswerTable& t = *FTable;
  std::string written;
  // The length of the previous document is a good guess for this one and spares the string from
  // growing step by step.
  written.reserve(FResultsSize);
  written = "<qn:scorecardresults";
  written += QnDeclaration;
  written += Attribute("scorecardid", GetScorecard().GetScorecardID().GetAsString()) + ">";
  for (const auto& session : t.LiveSessions)
    for (const auto& subject : t.LiveSubjects) {
      if (session.Slot < 0 || subject.Slot < 0)
        WriteSubjectSessionObjects(written, *subject.Object, *session.Object);
      else
        WriteSubjectSession(written, session.Slot, subject.Slot, *subject.Object, *session.Object);
    }
  written += "</qn:scorecardresults>";
  FResultsSize = written.size();
  text = std::move(written);
}

// Returns the object's XML with the scorecard and session elements emptied: their tags and
// attributes stay, and everything inside them goes. All other markup is copied unchanged.
void TQVScorecardResults::GetReducedXML(std::string& text) {
  TFastXMLReader reader;
  reader.LoadFromString(GetXML());
  TFastXMLWriter writer;
  while (reader.Read()) {
    const TFastXMLNodeType type = reader.NodeType();
    const bool emptied = type == fxStartElement &&
                         (reader.GetNodeName() == "qn:scorecard" || reader.GetNodeName() == "qn:scorecardsession");
    if (!emptied) {
      writer.WriteRaw(reader.GetNodeMarkup());
      continue;
    }
    std::string markup = reader.GetNodeMarkup();
    // Turns the start tag into an empty element by putting a slash before its last character:
    // <qn:scorecard id="1"> becomes <qn:scorecard id="1"/>.
    markup.insert(markup.size() - 1, "/");
    writer.WriteRaw(markup);
    // Skips to the end tag that matches. The emptied element counts as 1, a child's start tag
    // makes 2, its end tag 1 again, and the element's own end tag 0. That end tag is swallowed
    // too, as the slash has already closed the element. Input that ends early also ends the loop.
    for (int depth = 1; depth > 0 && reader.Read();) {
      if (reader.NodeType() == fxStartElement) ++depth;
      if (reader.NodeType() == fxEndElement) --depth;
    }
  }
  writer.Flush();
  text = writer.GetXML();
}
