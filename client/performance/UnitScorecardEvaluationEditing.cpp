/*
 * Works out what an attendee sees and may do in an evaluation: whether it can be edited, which
 * subjects and metrics count for them and how far each subject is. Weights drive the selection, as
 * a subject or metric without a positive weight is left out. BuildEvaluationTree turns the schema
 * into a flat list of nodes, and EvaluationNodeScript turns a chosen node into the call that
 * selects it on the page. EvaluationSignInPage wraps an evaluation address in a login form that
 * redirects to it.
 */
#include "client/performance/UnitScorecardEvaluationEditing.h"

#include "GLOBAL/GlobalStringUtilities.h"
#include "client/core/UnitModuleEntryPoints.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/performance/UnitPostHTMLForm.h"
#include "platform/rtl/Utf8Text.h"

namespace {

// The password goes over TLS, or to this machine itself (the local stand-in).
bool MayCarryPassword(const std::string& address) {
  if (SameText(Copy(address, 1, 8), "https://")) return true;
  // The colon or slash at the end closes the host name; without it, a longer name that merely
  // begins with localhost would match too. An address that stops right after the host matches none
  // of these.
  for (const char* loopback : {"http://127.0.0.1:", "http://127.0.0.1/", "http://localhost:", "http://localhost/"})
    if (SameText(Copy(address, 1, static_cast<int>(std::string(loopback).size())), loopback)) return true;
  return false;
}

}  // namespace

// An empty text means nothing stands in the way of editing. The attendee's own submission is
// tested before the session status, so someone who has submitted is told so even when the session
// is closed.
const char* EvaluationEditMessage(TQuarnelServer* server, TQVScorecardSession& session, TQVScorecardAttendee& attendee) {
  // A new session has nothing to fetch, and a received one is not asked for again. Without a
  // server the checks use what the session already holds.
  if (server && !session.IsNew() && !session.GetReceived().GetAsBoolean()) RequestDataObject(*server, session);
  if (TQVScorecardSessionAttendee* entry =
          session.GetSessionAttendees().FindByAttendeeID(attendee.GetScorecardAttendeeID().GetAsString()))
    if (entry->GetIsEvaluationSubmitted().GetAsBoolean()) return SPromptEvaluationAlreadySubmitted;
  switch (session.GetStatus().GetAsInteger()) {
    case sssFuture:
      return SPromptEvaluationNotOpen;
    case sssClosed:
      return SPromptEvaluationClosed;
    default:
      return "";
  }
}

// An entry for this attendee and subject wins over the default even when it is 0. With a default
// of 1 and an entry of 0 the result is 0, and EvaluatedSubjects drops the subject.
double ScorecardSubjectWeight(TQVScorecard& scorecard, TQVScorecardAttendee& attendee, TQVScorecardSubject& subject) {
  if (TQVScorecardSubjectWeight* weight = scorecard.GetSubjectWeights().GetItems().FindWeight(
          attendee.GetScorecardAttendeeID().GetAsString(), subject.GetScorecardSubjectID().GetAsString()))
    return weight->GetWeight().GetAsFloat();
  return scorecard.GetDefaultSubjectWeight().GetAsFloat();
}

// Follows the same rule as ScorecardSubjectWeight, for metrics: an entry of 0 takes the metric out
// of this attendee's tree whatever the default is.
double ScorecardFieldWeight(TQVScorecard& scorecard, TQVScorecardAttendee& attendee, TQVSchemaField& field) {
  if (TQVScorecardFieldWeight* weight = scorecard.GetFieldWeights().GetItems().FindWeight(
          attendee.GetScorecardAttendeeID().GetAsString(), field.GetSchemaFieldID().GetAsString()))
    return weight->GetWeight().GetAsFloat();
  return scorecard.GetDefaultFieldWeight().GetAsFloat();
}

// Returns the first evaluation that matches both IDs. The pointer belongs to the session, and
// nullptr means the attendee has none for this subject.
TQVScorecardEvaluation* FindSubjectEvaluation(TQVScorecardSession& session, TQVScorecardAttendee& attendee,
                                              TQVScorecardSubject& subject) {
  const std::string attendeeId = attendee.GetScorecardAttendeeID().GetAsString();
  const std::string subjectId = subject.GetScorecardSubjectID().GetAsString();
  TQVScorecardEvaluationList& evaluations = session.GetEvaluations().GetItems();
  for (int i = 0; i < evaluations.Count(); ++i) {
    TQVScorecardEvaluation& evaluation = evaluations.GetItem(i);
    if (evaluation.GetScorecardAttendeeID().GetAsString() == attendeeId &&
        evaluation.GetScorecardSubjectID().GetAsString() == subjectId)
      return &evaluation;
  }
  return nullptr;
}

int SubjectEvaluationStatus(TQVScorecardSession& session, TQVScorecardAttendee& attendee, TQVScorecardSubject& subject) {
  TQVScorecardEvaluation* evaluation = FindSubjectEvaluation(session, attendee, subject);
  // An evaluation object that is still new counts as not started, so merely creating one doesn't
  // change the status.
  if (!evaluation || evaluation->IsNew()) return esvNotStarted;
  return evaluation->GetIsComplete().GetAsBoolean() ? esvComplete : esvIncomplete;
}

// The pointers lead into the scorecard's own list and must not be used after that list changes.
std::vector<TQVScorecardSubject*> EvaluatedSubjects(TQVScorecard& scorecard, TQVScorecardAttendee& attendee) {
  std::vector<TQVScorecardSubject*> result;
  TQVScorecardSubjectList& subjects = scorecard.GetSubjects().GetItems();
  for (int i = 0; i < subjects.Count(); ++i)
    if (ScorecardSubjectWeight(scorecard, attendee, subjects.GetItem(i)) > 0) result.push_back(&subjects.GetItem(i));
  return result;
}

std::string JoinSubjectIDs(const std::vector<std::string>& ids) {
  std::string text;
  for (const std::string& id : ids) text += (text.empty() ? "" : ",") + id;
  return text;
}

std::string MetricCaptionText(const std::string& plainText) {
  std::string line;
  for (char c : plainText) line += (c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
  line = Trim(line);
  // Cut in characters, not bytes: a caption never ends inside one.
  if (Utf8CharacterCount(line) > 100) line = Utf8Left(line, 97) + "...";
  return line;
}

// The nodes come in display order with their depth as the last value: 0 for the schema, 1 for a
// section, 2 for a metric. Each section is directly followed by its metrics.
std::vector<TEvaluationTreeNode> BuildEvaluationTree(TQVScorecard& scorecard, TQVScorecardAttendee& attendee,
                                                     TQVSchemaFieldDefinitions* definitions) {
  TQVScorecardSchema& schema = scorecard.GetSchema();
  std::vector<TEvaluationTreeNode> nodes;
  nodes.push_back({TEvaluationNodeKind::enkSchema, schema.GetName().GetAsString(), schema.GetSchemaID().GetAsString(), 0});
  // Visibility is left out of this test on purpose of the loop below, which treats an invisible
  // metric with weight differently from one without weight.
  const auto shown = [&](TQVSchemaField& field) {
    return !field.GetIsDeleted().GetAsBoolean() && ScorecardFieldWeight(scorecard, attendee, field) > 0;
  };
  TQVSchemaPageList& pages = schema.GetPages();
  for (int p = 0; p < pages.Count(); ++p) {
    TQVSchemaPage& page = pages.GetItem(p);
    if (!page.GetIsVisible().GetAsBoolean() || page.GetIsDeleted().GetAsBoolean()) continue;
    TQVSchemaFieldList& fields = page.GetFields();
    // Metrics are gathered apart because the section node must come before them, and whether it is
    // added is known only after all fields have been seen.
    std::vector<TEvaluationTreeNode> metrics;
    bool anyShown = false;
    const int pagePosition = page.GetVisiblePosition(schema);
    for (int f = 0; f < fields.Count(); ++f) {
      TQVSchemaField& field = fields.GetItem(f);
      if (!shown(field)) continue;
      anyShown = true;
      // An invisible metric gets no node, but it has already set anyShown, so a section whose
      // weighted metrics are all invisible still appears, without children.
      if (!field.GetIsVisible().GetAsBoolean()) continue;
      TQVSchemaFieldDefinition* definition =
          definitions ? definitions->FindByID(field.GetSchemaFieldDefinitionID().GetAsString()) : nullptr;
      const bool statement = dynamic_cast<TQVStatementSchemaFieldDefinition*>(definition) != nullptr;
      // Without a definition the name is empty and the node counts as an input metric; its caption
      // is then just the number, such as "2.1. ".
      const std::string name = definition ? HtmlToPlainText(definition->GetDisplayName().GetAsString()) : std::string();
      metrics.push_back({statement ? TEvaluationNodeKind::enkStatementMetric : TEvaluationNodeKind::enkInputMetric,
                         Format("%d.%d. %s", {pagePosition, field.GetVisiblePosition(page), MetricCaptionText(name)}),
                         field.GetSchemaFieldID().GetAsString(), 2});
    }
    if (!anyShown) continue;
    nodes.push_back({TEvaluationNodeKind::enkSection, Format("%d. %s", {pagePosition, page.GetName().GetAsString()}),
                     page.GetSchemaPageID().GetAsString(), 1});
    nodes.insert(nodes.end(), metrics.begin(), metrics.end());
  }
  return nodes;
}

// Makes text fit between quotes in a script. It goes over the input one character at a time, so
// the backslashes it adds are not escaped again. The less-than sign is written as an escape, since
// a closing script tag within the text would otherwise end the script block.
std::string ScriptStringContent(const std::string& text) {
  std::string result;
  for (char c : text) {
    switch (c) {
      case '"': result += "\\\""; break;
      case '\'': result += "\\'"; break;
      case '\\': result += "\\\\"; break;
      case '\n': result += "\\n"; break;
      case '\r': result += "\\r"; break;
      case '<': result += "\\x3C"; break;
      default: result += c;
    }
  }
  return result;
}

std::string EvaluationNodeScript(const TEvaluationTreeNode* node) {
  if (!node) throw EQuarnelError(SErrorUnknownTreeNodeType);
  switch (node->Kind) {
    case TEvaluationNodeKind::enkSchema:
      return "SelectScorecard()";
    case TEvaluationNodeKind::enkSection:
      return "SelectSection(\"" + ScriptStringContent(node->ID) + "\")";
    case TEvaluationNodeKind::enkInputMetric:
    case TEvaluationNodeKind::enkStatementMetric:
      return "SelectMetric(\"" + ScriptStringContent(node->ID) + "\")";
  }
  // Reached only when Kind holds a value outside the cases above; a new kind needs a case of its
  // own or it ends here.
  throw EQuarnelError(SErrorUnknownTreeNodeType);
}

// Expects the comma-separated form that JoinSubjectIDs builds, such as "4,7,9", and passes it as a
// single string argument.
std::string CheckSubjectsScript(const std::string& ids) {
  return "CheckSpecificSubjects(\"" + ScriptStringContent(ids) + "\")";
}

std::string EvaluationAddress(TQVScorecardURLs& urls, TQVScorecardSession& session, TQVScorecardAttendee& attendee,
                              bool editable) {
  const std::string sessionId = session.GetScorecardSessionID().GetAsString();
  const std::string attendeeId = attendee.GetScorecardAttendeeID().GetAsString();
  return editable ? urls.FormatEditEvaluationURL(sessionId, attendeeId, 0, 0)
                  : urls.FormatViewEvaluationURL(sessionId, attendeeId, 0, 0);
}

std::string EvaluationSignInPage(TQVScorecardURLs& urls, const TQuarnelServer& server, const std::string& address) {
  const std::string login = urls.GetLoginURL();
  TPostHTMLForm form(login);
  // Sign-in goes to the root subdomain when there is one, else to the server's own. The next field
  // always names the server's own, as the one to view.
  form.SetField("subdomain", server.RootSubdomain().empty() ? server.Subdomain() : server.RootSubdomain());
  form.SetField("subdomaintoview", server.Subdomain());
  form.SetField("username", server.UserName());
  // The test is on the login address, because that is where the form is posted, not on the
  // redirect target. If it fails, the form has no password field at all.
  if (MayCarryPassword(login)) form.SetField("password", DecryptString(server.Password()));
  form.SetField("redirect", address);
  return form.GetHTML();
}
