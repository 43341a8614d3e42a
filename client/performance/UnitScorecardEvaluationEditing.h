#pragma once
// What "Scorecard Evaluator" decides without its controls: whether the attendee may still edit,
// the subjects the attendee evaluates with their states, the tree of sections and metrics, the
// calls into the evaluation page's script, and the sign-in page that leads to it.

#include <string>
#include <vector>

#include "client/performance/UnitQVScorecard.h"
#include "client/performance/UnitQVScorecardDashboard.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"

class TQuarnelServer;

inline constexpr const char* SPromptEvaluationAlreadySubmitted =
    "_CPromptEvaluationAlreadySubmitted|This evaluation has already been submitted to the scorecard administrator and "
    "can not be changed. You will be able to view the evaluation but not make any changes. If you need to make any "
    "revisions, please contact the scorecard administrator.";
inline constexpr const char* SPromptEvaluationNotOpen =
    "_CPromptEvaluationNotOpen|This evaluation cannot be edited at this time because the evaluation period has not "
    "yet opened.  You will be able to view the evaluation but not make any changes.";
inline constexpr const char* SPromptEvaluationClosed =
    "_CPromptEvaluationClosed|This evaluation cannot be edited at this time because the evaluation period has "
    "expired.  You will be able to view the evaluation but not make any changes.";
inline constexpr const char* SCaptionScorecardEvaluator = "_CCaption|Scorecard Evaluator (%s: %s)";
inline constexpr const char* SErrorUnknownTreeNodeType = "Unknown tree node type";
inline constexpr const char* SArrayScorecardEvaluationStatus[] = {"_CArrayScorecardEvaluationStatus|Not Started",
                                                                  "_CArrayScorecardEvaluationStatus|Incomplete",
                                                                  "_CArrayScorecardEvaluationStatus|Complete"};

// A subject's evaluation by the attendee: 0 not started, 1 incomplete, 2 complete.
inline constexpr int esvNotStarted = 0;
inline constexpr int esvIncomplete = 1;
inline constexpr int esvComplete = 2;

// The message that makes the evaluation view-only (the session asked for first when it has not
// come whole); empty when the attendee may edit.
const char* EvaluationEditMessage(TQuarnelServer* server, TQVScorecardSession& session, TQVScorecardAttendee& attendee);

// The attendee's weight of a subject and of a field: the explicit one, else the default.
double ScorecardSubjectWeight(TQVScorecard& scorecard, TQVScorecardAttendee& attendee, TQVScorecardSubject& subject);
double ScorecardFieldWeight(TQVScorecard& scorecard, TQVScorecardAttendee& attendee, TQVSchemaField& field);

// The first evaluation of the attendee about the subject; nullptr when none.
TQVScorecardEvaluation* FindSubjectEvaluation(TQVScorecardSession& session, TQVScorecardAttendee& attendee,
                                              TQVScorecardSubject& subject);
int SubjectEvaluationStatus(TQVScorecardSession& session, TQVScorecardAttendee& attendee, TQVScorecardSubject& subject);
// The subjects the attendee evaluates (weight above 0), in list order.
std::vector<TQVScorecardSubject*> EvaluatedSubjects(TQVScorecard& scorecard, TQVScorecardAttendee& attendee);
// The ids joined by "," (empty for none).
std::string JoinSubjectIDs(const std::vector<std::string>& ids);

enum class TEvaluationNodeKind { enkSchema, enkSection, enkInputMetric, enkStatementMetric };

struct TEvaluationTreeNode {
  TEvaluationNodeKind Kind = TEvaluationNodeKind::enkSchema;
  std::string Caption;
  std::string ID;  // schemapageid of a section, schemafieldid of a metric
  int Level = 0;   // 0 schema, 1 section, 2 metric
};

// The tree in display order: the schema, then each shown page with its shown fields.
std::vector<TEvaluationTreeNode> BuildEvaluationTree(TQVScorecard& scorecard, TQVScorecardAttendee& attendee,
                                                     TQVSchemaFieldDefinitions* definitions);
// A display name as one plain-text line, cut to 97 characters and "..." beyond 100.
std::string MetricCaptionText(const std::string& plainText);
// The page's script call for the node; SErrorUnknownTreeNodeType for none.
std::string EvaluationNodeScript(const TEvaluationTreeNode* node);
// "CheckSpecificSubjects("ids")".
std::string CheckSubjectsScript(const std::string& ids);
// A script string literal's content: quotes, backslashes and line breaks escaped.
std::string ScriptStringContent(const std::string& text);

// The evaluation page's address for the session and the attendee, editable or view-only.
std::string EvaluationAddress(TQVScorecardURLs& urls, TQVScorecardSession& session, TQVScorecardAttendee& attendee,
                              bool editable);
// The page that signs the user in at the login address and leads on to the address. The password
// travels only to an HTTPS login address.
std::string EvaluationSignInPage(TQVScorecardURLs& urls, const TQuarnelServer& server, const std::string& address);
