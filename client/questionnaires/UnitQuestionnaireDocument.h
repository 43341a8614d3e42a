#pragma once
// The questionnaire document: the eq vocabulary inside the qn:questionnaire and
// qn:questionnairetemplate wrappers, read and written through the DOM. Every window of the
// module goes through these readers and writers: which elements count (deleted="1" and
// enabled="0" are skipped), the defaults of absent attributes, numbering, identifiers, rounding
// to the survey's significant digits, and the questionnaire-attendee record. The requests that
// carry surveys and templates to the service are in UnitQuestionnaireRequests.h.

#include <string>
#include <string_view>
#include <vector>

#include "client/core/UnitQuarnelShellUtilities.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

QUARNEL_DECLARE_ERROR(EQuestionnaireError, EQuarnelError)

inline constexpr const char* QuestionnaireQnNamespaceURI = "quarnel-node-2.2";
inline constexpr const char* QuestionnaireEqNamespaceURI = "quarnel-questionnaire-1.0";
// The survey editor's texts, which its panels, tree and clipboard share.
inline constexpr const char* QuestionnaireEditorTextNamespace = "TFormQuestionnaireEditor";
// Both prefixes, as every selection of the module declares them.
inline constexpr const char* QuestionnaireSelectionNamespaces =
    "xmlns:qn=\"quarnel-node-2.2\" xmlns:eq=\"quarnel-questionnaire-1.0\"";
inline constexpr const char* SErrorNoQuestionnaire =
    "_CErrorNoQuestionnaire|The survey document has no questionnaire.  It may be damaged; it was not opened.";
inline constexpr const char* SErrorNoFreeIdentifier =
    "_CErrorNoFreeIdentifier|The survey has no free identifier left for a new element.";

// Response states (publishtypeid of a questionnaire-attendee record).
enum TQuestionnaireResponseState {
  qrsNotStarted = 0,
  qrsSavedNotSubmitted = 1,
  qrsSubmitted = 2,
  qrsOpened = 3,
};

// Permissions tested on questionnaire-attendee records.
inline constexpr int PermissionSurveyAdministration = 902;
inline constexpr int PermissionSurveyAdministrationAll = 903;
inline constexpr int PermissionSurveyRespondent = 904;
inline constexpr int PermissionSurveyRespondentAlternate = 1301;
inline constexpr int PermissionSurveyEvaluator = 905;
inline constexpr int PermissionSurveyEditResponses = 906;
inline constexpr int PermissionSurveyEditEvaluations = 907;
inline constexpr int PermissionSurveyViewReports = 908;
inline constexpr int PermissionSurveySeeRespondentNames = 909;
inline constexpr int PermissionSurveyChangeResponseState = 911;
inline constexpr int PermissionSurveyLockResponses = 912;

// Default of the survey's significant digits and of the shown score range and weight.
inline constexpr int DefaultSurveySignificantDigits = 2;
inline constexpr double DefaultMinScore = 0;
inline constexpr double DefaultMaxScore = 10;
inline constexpr double DefaultQuestionWeight = 10;

// ---- Loading ----------------------------------------------------------------------------------

// Declares qn and eq for selections on the node's document (keeping what is declared there).
void EnsureQuestionnaireSelection(const TXMLNode& node);
// Parses a survey, template, response or attendee text with both prefixes declared.
TXMLNode LoadQuestionnaireXML(std::string_view xml);
// The eq:questionnaire of a wrapper (or the node itself when it is one); raises
// SErrorNoQuestionnaire when there is none.
TXMLNode QuestionnaireRoot(const TXMLNode& node);
// The empty survey and the empty template.
std::string EmptySurveyXml();
std::string EmptyTemplateXml();

// ---- Reading ------------------------------------------------------------------------------------

// The element children of a node with that qualified name (all element children when empty).
std::vector<TXMLNode> ChildElementsNamed(const TXMLNode& node, std::string_view name = {});
bool IsDeletedElement(const TXMLNode& element);   // deleted="1"
bool IsExcludedElement(const TXMLNode& element);  // enabled="0"
// Neither deleted nor excluded.
bool IsIncludedElement(const TXMLNode& element);
bool IsFlagSet(const TXMLNode& element, std::string_view name);  // "1"
void SetFlag(const TXMLNode& element, std::string_view name, bool value);

// The sections, in document order: not deleted, and included unless withExcluded.
std::vector<TXMLNode> QuestionnaireSections(const TXMLNode& root, bool withExcluded = false);
bool IsQuestionItem(const TXMLNode& element);  // eq:question or eq:table
// The section's top-level questions and tables, the sub-items of an item (by parentquestionid),
// not deleted and included unless withExcluded.
std::vector<TXMLNode> SectionTopItems(const TXMLNode& section, bool withExcluded = false);
std::vector<TXMLNode> ItemSubItems(const TXMLNode& section, const TXMLNode& item, bool withExcluded = false);
// The eq:question elements directly below a section (not table cells), deleted ones skipped.
std::vector<TXMLNode> SectionQuestions(const TXMLNode& root);

// The section or item is private, or its section is.
bool IsPrivateItem(const TXMLNode& element);
// The survey's significant digits: the wrapper's significantdigits, 2 when absent or not an
// integer from 0 to 999.
int SurveySignificantDigits(const TXMLNode& node);
// Rounded half away from zero to the digits, and its document text ("." separator).
double RoundSurveyValue(int digits, double value);
std::string SurveyNumberText(int digits, double value);
// The display mask of a number with that many decimals: "0." and as many "#" (just "0" for none).
std::string DigitsFormatMask(int digits);
// The bounds of a numeric question until its digits are set.
inline constexpr const char* UnsetDigitsFormatMask = "0.########";
// A number shown through such a mask, "." as separator.
std::string MaskedNumberText(std::string_view mask, double value);
// A number attribute; the default when absent or not a number.
double NumberAttribute(const TXMLNode& element, std::string_view name, double defaultValue);

// The question text: the first child of eq:name when it exists, else the name attribute.
std::string QuestionText(const TXMLNode& item);

// ---- Numbering and identifiers ------------------------------------------------------------------

// Recomputes number on every included section, question and table (see the module's rules:
// private sections take letters, others integers; private items take letters).
void RenumberQuestionnaire(const TXMLNode& root);

// The question identifiers of one editor window: the first request is one more than the largest
// questionid of questions, tables and cells (deleted included), 0 when there is none; later ones
// count on from there.
class TQuestionIdAllocator {
public:
  int Next(const TXMLNode& root);
  void Reset() { FStarted = false; }

private:
  bool FStarted = false;
  int FLast = 0;
};
// One more than the largest optionsetid (deleted included), at least 1.
int NextOptionSetId(const TXMLNode& root);
// One more than the largest optionid of the set (deleted included), at least 1.
int NextOptionId(const TXMLNode& optionSet);

// The option sets, not deleted, in document order; the set of an id (deleted skipped).
std::vector<TXMLNode> QuestionnaireOptionSets(const TXMLNode& root);
TXMLNode FindOptionSet(const TXMLNode& root, const std::string& optionSetId);
std::vector<TXMLNode> OptionSetOptions(const TXMLNode& optionSet);

// Removes every deleted element and every eq:weights (what a template is saved without).
void RemoveDeletedAndWeights(const TXMLNode& root);

// ---- Questionnaire-attendee records -------------------------------------------------------------

// publishtypeid, 0 when absent or unknown.
TQuestionnaireResponseState AttendeeResponseState(const TXMLNode& record);
bool IsSurveyRespondent(const TXMLNode& record);  // 904 or 1301
bool IsSurveyEvaluator(const TXMLNode& record);   // 905
bool IsEnabledAttendee(const TXMLNode& record);   // isenabled="1"
// The enabled record of a project attendee in the attendee document; nothing when none.
TXMLNode FindQuestionnaireAttendee(const TXMLNode& attendees, const std::string& eventAttendeeId);
