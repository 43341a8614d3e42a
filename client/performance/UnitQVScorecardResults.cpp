#include "client/performance/UnitQVScorecardResults.h"

#include <algorithm>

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

constexpr const char* QnDeclaration = " xmlns:qn=\"quarnel-node-2.2\"";

std::string Key(std::string_view session, std::string_view subject, std::string_view item) {
  std::string key;
  key.reserve(session.size() + subject.size() + item.size() + 2);
  key.append(session).append("|").append(subject).append("|").append(item);
  return key;
}

std::string Attribute(std::string_view name, std::string_view value) {
  return " " + std::string(name) + "=\"" + XMLEncode(value) + "\"";
}

std::string ScoreAttributes(bool hasScore, Extended score, bool hasSelfScore, Extended selfScore) {
  std::string text;
  if (hasScore) text += Attribute("score", FloatToStrDot(score));
  if (hasSelfScore) text += Attribute("selfevaluationscore", FloatToStrDot(selfScore));
  return text;
}

}  // namespace

const TQVDataObjectClass TQVScorecardResults::ClassInfo =
    TQVDataObjectClass::Of<TQVScorecardResults>("TQVScorecardResults").WithElementName("qn:scorecardresults");

// ---- One evaluator's answer ---------------------------------------------------------------------------

TScorecardInputMetricEvaluatorResult::TScorecardInputMetricEvaluatorResult(TQVScorecardEvaluation& evaluation,
                                                                           TQVScorecardResults& results,
                                                                           TQVSchemaField& field)
    : FEvaluation(evaluation) {
  Load(results, field);
}

void TScorecardInputMetricEvaluatorResult::Load(TQVScorecardResults& results, TQVSchemaField& field) {
  TQVSchemaFieldDefinition* definition =
      results.FieldDefinitions() ? results.FieldDefinitions()->FindByID(field.GetSchemaFieldDefinitionID().GetAsString())
                                 : nullptr;
  TQVSchemaInstanceValue* value = definition ? FEvaluation.GetSchemaInstance().FindValueByDefinition(*definition) : nullptr;
  if (value && !value->GetOptOut().GetAsBoolean()) {
    TQVProperty* property = value->GetValueProperty();
    // The stored text always has "." as its decimal point, whatever the locale.
    FHasScore = property && property->HasValue() && TryStrToFloatDot(property->GetText(), FScore);
    if (!FHasScore) FScore = 0;
    FComment = value->GetComment().GetAsString();
  }
  TQVScorecard& scorecard = results.GetScorecard();
  const std::string attendeeId = FEvaluation.GetScorecardAttendeeID().GetAsString();
  TQVScorecardFieldWeight* fieldWeight =
      scorecard.GetFieldWeights().GetItems().FindWeight(attendeeId, field.GetSchemaFieldID().GetAsString());
  FFieldWeight = fieldWeight ? fieldWeight->GetWeight().GetAsFloat() : scorecard.GetDefaultFieldWeight().GetAsFloat();
  TQVScorecardSubjectWeight* subjectWeight = scorecard.GetSubjectWeights().GetItems().FindWeight(
      attendeeId, FEvaluation.GetScorecardSubjectID().GetAsString());
  FSubjectWeight =
      subjectWeight ? subjectWeight->GetWeight().GetAsFloat() : scorecard.GetDefaultSubjectWeight().GetAsFloat();
}

// ---- Metric results -----------------------------------------------------------------------------------

bool TScorecardMetricResults::IsSelfEvaluation(TQVScorecardEvaluation& evaluation) {
  TQVScorecardAttendee* attendee = FResults.FindAttendee(evaluation.GetScorecardAttendeeID().GetAsString());
  return attendee && FResults.IsSelfAssessorFor(*attendee, FSubject);
}

TScorecardInputMetricResults::TScorecardInputMetricResults(TQVScorecardResults& results, TQVPermissionRoles* roles,
                                                           TQVSchemaField& field, TQVScorecardSubject& subject,
                                                           TQVScorecardSession& session)
    : TScorecardMetricResults(results, roles, subject, session), FField(field) {
  TQVScorecardAttendeeList& attendees = results.GetScorecard().GetAttendees().GetItems();
  TQVScorecardEvaluations& evaluations = session.GetEvaluations();
  TQVScorecardSessionAttendees& sessionAttendees = session.GetSessionAttendees();
  const std::string subjectId = subject.GetScorecardSubjectID().GetAsString();
  for (int i = 0; i < attendees.Count(); ++i) {
    const std::string attendeeId = attendees.GetItem(i).GetScorecardAttendeeID().GetAsString();
    if (FindResult(attendeeId)) continue;
    TQVScorecardEvaluation* evaluation = evaluations.FindEvaluation(attendeeId, subjectId);
    TQVScorecardSessionAttendee* sessionAttendee = sessionAttendees.FindByAttendeeID(attendeeId);
    if (!evaluation || !sessionAttendee || !sessionAttendee->GetIsEvaluationSubmitted().GetAsBoolean() ||
        !evaluation->GetIsComplete().GetAsBoolean())
      continue;
    auto result = std::make_unique<TScorecardInputMetricEvaluatorResult>(*evaluation, results, field);
    (IsSelfEvaluation(*evaluation) ? FSelfAssessments : FEvaluators).push_back(std::move(result));
  }
  CalculateScore();
  CalculateSelfScore();
}

const TScorecardInputMetricEvaluatorResult* TScorecardInputMetricResults::FindResult(std::string_view attendeeId) const {
  for (const TList* list : {&FEvaluators, &FSelfAssessments})
    for (const auto& result : *list)
      if (result->Evaluation().GetScorecardAttendeeID().GetAsString() == attendeeId) return result.get();
  return nullptr;
}

void TScorecardInputMetricResults::CalculateScore() {
  Extended total = 0;
  bool weighted = false;
  for (const auto& result : FEvaluators) {
    if (!result->HasScore()) continue;
    total += result->CombinedWeight();
    weighted = weighted || result->CombinedWeight() > 0;
  }
  // Negative weights can cancel out; a share of a zero total has no value.
  FHasScore = weighted && total != 0;
  FScore = 0;
  if (!FHasScore) return;
  for (const auto& result : FEvaluators)
    if (result->HasScore()) FScore += result->CombinedWeight() / total * result->Score();
}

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

TScorecardCalculatedMetricResults::TScorecardCalculatedMetricResults(TQVScorecardResults& results,
                                                                     TQVPermissionRoles* roles,
                                                                     TQVScorecardMetricDefinition& definition,
                                                                     TQVScorecardSubject& subject,
                                                                     TQVScorecardSession& session)
    : TScorecardMetricResults(results, roles, subject, session), FDefinition(definition) {}

void TScorecardCalculatedMetricResults::Calculate() {
  FHasScore = Compute(FScoreVariables, false, FScore);
  FHasSelfScore = Compute(FSelfVariables, true, FSelfScore);
}

bool TScorecardCalculatedMetricResults::Compute(TScorecardCalculatedMetricVariables& store, bool self, Extended& value) {
  const auto resolve = [this, &store, self](TSimpleFormulaParser&, const std::string& name, Extended& result, bool& found) {
    if (found) return;
    if (const TScorecardCalculatedMetricVariable* stored = store.Find(name)) {
      found = stored->Found;
      result = stored->Value;
      return;
    }
    found = false;
    result = 0;
    TQVSchemaFieldDefinitions* fields = FResults.FieldDefinitions();
    TQVScorecardMetricDefinitions* metrics = FResults.MetricDefinitions();
    if (TQVSchemaFieldDefinition* input = fields ? fields->FindByFieldName(name) : nullptr) {
      TScorecardInputMetricResults& inputs =
          FResults.GetInputMetricResults(FSession, FSubject, FResults.FindSchemaField(*input));
      found = self ? inputs.HasSelfScore() : inputs.HasScore();
      result = self ? inputs.SelfScore() : inputs.Score();
    } else if (TQVScorecardMetricDefinition* metric = metrics ? metrics->FindByFieldName(name) : nullptr) {
      TScorecardCalculatedMetricResults& other = FResults.GetCalculatedMetricResults(FSession, FSubject, *metric);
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
  rules.Process(store);
  bool ok = false;
  std::string error;
  formulas.EvaluateFormulaText(FDefinition.GetFormula().GetAsString(), ok, error, value);
  if (!ok) value = 0;
  return ok;
}

// ---- The results object -------------------------------------------------------------------------------

TQVScorecardResults::~TQVScorecardResults() = default;

void TQVScorecardResults::ClearCache() {
  inherited::ClearCache();
  FInputResults.clear();
  FCalculatedResults.clear();
  FSelfAssessors.clear();
  FScorecard.reset();
  FSubjects.reset();
  FSessions.reset();
  FMetrics.reset();
  FFields.reset();
}

void TQVScorecardResults::Assign(TQVScorecardResults& other) {
  SetXML(other.GetXML());
  FFieldDefinitions = other.FFieldDefinitions;
  FMetricDefinitions = other.FMetricDefinitions;
  FRoles = other.FRoles;
}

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
    FFields->GetSchemaID().SetAsString(GetScorecard().GetSchemaID().GetAsString());
  }
  return *FFields;
}

void TQVScorecardResults::Prepare() {
  FInputResults.clear();
  FCalculatedResults.clear();
  TQVScorecard& scorecard = GetScorecard();
  const auto removeDeleted = [](auto& list) {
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
      if (field.GetIsDeleted().GetAsBoolean() || !definition ||
          dynamic_cast<TQVStatementSchemaFieldDefinition*>(definition))
        continue;
      fields.AddField().SetXML(field.GetXML());
    }
  }
}

bool TQVScorecardResults::IsSelfAssessorFor(TQVScorecardAttendee& attendee, TQVScorecardSubject& subject) {
  if (!FRoles) return false;
  // The role check reads the attendee's permissions against every role: once per attendee.
  auto found = FSelfAssessors.find(&attendee);
  if (found == FSelfAssessors.end()) found = FSelfAssessors.emplace(&attendee, attendee.IsSelfAssessor(*FRoles)).first;
  return found->second && attendee.GetCompanyID().GetAsString() == subject.GetCompanyID().GetAsString();
}

TQVScorecardAttendee* TQVScorecardResults::FindAttendee(std::string_view attendeeId) {
  return GetScorecard().GetAttendees().GetItems().FindByKeyAs<TQVScorecardAttendee>(attendeeId);
}

TScorecardInputMetricResults& TQVScorecardResults::GetInputMetricResults(TQVScorecardSession& session,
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

TScorecardCalculatedMetricResults& TQVScorecardResults::GetCalculatedMetricResults(
    TQVScorecardSession& session, TQVScorecardSubject& subject, TQVScorecardMetricDefinition& definition) {
  const std::string key = Key(session.GetScorecardSessionID().GetAsString(), subject.GetScorecardSubjectID().GetAsString(),
                              definition.GetScorecardMetricDefinitionID().GetAsString());
  auto it = FCalculatedResults.find(key);
  if (it != FCalculatedResults.end()) {
    // Saved metrics are free of cycles; stored data from elsewhere may not be.
    if (std::find(FComputing.begin(), FComputing.end(), it->second.get()) != FComputing.end())
      throw EQuarnelError(Format(::Translate(SCalculatedMetricNamespace, SErrorMetricRecursivelyUsed),
                                 {definition.GetFieldName().GetAsString()}));
    return *it->second;
  }
  it = FCalculatedResults
           .emplace(key, std::make_unique<TScorecardCalculatedMetricResults>(*this, FRoles, definition, subject, session))
           .first;
  TScorecardCalculatedMetricResults& results = *it->second;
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
  return definition ? &GetCalculatedMetricResults(session, subject, *definition) : nullptr;
}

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

void TQVScorecardResults::GetSubjectSessionResultsXML(TQVScorecardSubject& subject, TQVScorecardSession& session,
                                                      std::string& text) {
  text = "<qn:scorecardsubjectsessionresults";
  text += QnDeclaration;
  text += Attribute("scorecardsubjectid", subject.GetScorecardSubjectID().GetAsString());
  text += Attribute("scorecardsessionid", session.GetScorecardSessionID().GetAsString());
  text += ">";
  TQVScorecardAttendeeList& attendees = GetScorecard().GetAttendees().GetItems();
  TQVSchemaFieldList& fields = GetFields().GetList();
  for (int f = 0; f < fields.Count(); ++f) {
    TQVSchemaField& field = fields.GetItem(f);
    if (field.GetIsDeleted().GetAsBoolean()) continue;
    TScorecardInputMetricResults& results = GetInputMetricResults(session, subject, field);
    if (!results.HasScore() && !results.HasSelfScore()) continue;
    text += "<qn:inputmetricresult" + Attribute("schemafielddefinitionid", field.GetSchemaFieldDefinitionID().GetAsString()) +
            ScoreAttributes(results.HasScore(), results.Score(), results.HasSelfScore(), results.SelfScore()) + ">";
    for (int a = 0; a < attendees.Count(); ++a) {
      TQVScorecardAttendee& attendee = attendees.GetItem(a);
      const std::string attendeeId = attendee.GetScorecardAttendeeID().GetAsString();
      const TScorecardInputMetricEvaluatorResult* answer = results.FindResult(attendeeId);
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
  TQVScorecardMetricList& metrics = GetMetrics().GetItems();
  for (int m = 0; m < metrics.Count(); ++m) {
    TQVScorecardMetric& metric = metrics.GetItem(m);
    if (metric.GetIsDeleted().GetAsBoolean()) continue;
    TScorecardCalculatedMetricResults* results = GetCalculatedMetricResultsForMetric(session, subject, metric);
    if (!results || (!results->HasScore() && !results->HasSelfScore())) continue;
    text += "<qn:calculatedmetricresult" +
            Attribute("scorecardmetricdefinitionid", metric.GetScorecardMetricDefinitionID().GetAsString()) +
            ScoreAttributes(results->HasScore(), results->Score(), results->HasSelfScore(), results->SelfScore()) + "/>";
  }
  text += "</qn:scorecardsubjectsessionresults>";
}

void TQVScorecardResults::GetSubjectResultsXML(TQVScorecardSubject& subject, std::string& text) {
  text = "<qn:scorecardsubjectresults";
  text += QnDeclaration;
  text += Attribute("scorecardsubjectid", subject.GetScorecardSubjectID().GetAsString()) + ">";
  TQVScorecardSessionList& sessions = GetSessions().GetItems();
  std::string part;
  for (int s = 0; s < sessions.Count(); ++s) {
    GetSubjectSessionResultsXML(subject, sessions.GetItem(s), part);
    text += part;
  }
  text += "</qn:scorecardsubjectresults>";
}

void TQVScorecardResults::GetResultsXML(std::string& text) {
  text = "<qn:scorecardresults";
  text += QnDeclaration;
  text += Attribute("scorecardid", GetScorecard().GetScorecardID().GetAsString()) + ">";
  TQVScorecardSessionList& sessions = GetSessions().GetItems();
  TQVScorecardSubjectList& subjects = GetScorecard().GetSubjects().GetItems();
  std::string part;
  for (int s = 0; s < sessions.Count(); ++s) {
    TQVScorecardSession& session = sessions.GetItem(s);
    if (session.GetIsDeleted().GetAsBoolean()) continue;
    for (int j = 0; j < subjects.Count(); ++j) {
      TQVScorecardSubject& subject = subjects.GetItem(j);
      if (subject.GetIsDeleted().GetAsBoolean()) continue;
      GetSubjectSessionResultsXML(subject, session, part);
      text += part;
    }
  }
  text += "</qn:scorecardresults>";
}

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
    markup.insert(markup.size() - 1, "/");
    writer.WriteRaw(markup);
    for (int depth = 1; depth > 0 && reader.Read();) {
      if (reader.NodeType() == fxStartElement) ++depth;
      if (reader.NodeType() == fxEndElement) --depth;
    }
  }
  writer.Flush();
  text = writer.GetXML();
}
