/*
 * Lets an evaluator score the answers to a survey: it loads the survey, the project's attendees
 * and their records, builds a question tree and a respondent table, and renders pages by
 * stylesheet. LoadSurveyResponseData supplies the data for the model's constructor. Afterwards
 * Render shows a page, CollectPageInput moves typed scores into the eq:evaluation element of the
 * evaluator's own record, Save sends that element and Submit only changes the record's state, so
 * saving comes first. Tree, rows and FChecked refer to nodes of the loaded documents, so marks set
 * on an element are seen by later steps. ArchiveRequest works on copies to build an export.
 */
#include "client/questionnaires/UnitQuestionnaireEvaluator.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/UnitSMUtilities.h"
#include "client/questionnaires/UnitQuestionnaireRequests.h"
#include "client/questionnaires/UnitQuestionnaireResponseEditor.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlXslt.h"

namespace {

// These literals go whole to Translate, and Format fills the placeholders afterwards. Their number
// and order must match the argument lists at the calls, for example minimum, maximum, question
// number for SErrorEnterValue.
const char* const SCaptionHiddenName = "_CHiddenNameFormat|Respondent %s";
const char* const SNotSaved = "_CNotSaved|Not Started";
const char* const SSaved = "_CSaved|Not Submitted";
const char* const SOpened = "_COpened|Opened";
const char* const SSubmitted = "_CSubmitted|Submitted";
const char* const SPromptCannotViewResponses =
    "_CPromptCannotViewResponses|The responses have not yet been unlocked by the administrator.  Therefore, you "
    "cannot view the responses at this time.";
const char* const SErrorNoRespondents =
    "_CErrorNoRespondents|There are no respondents invited to this survey at this time, so there is nothing to "
    "evaluate.\r\n\r\nClick OK to preview survey only.";
const char* const SErrorResponsesNotComplete =
    "_CErrorResponsesNotComplete|The responses cannot be evaluated at this time because respondents are still "
    "working on their responses.\r\n\r\nClick OK to preview survey only.";
const char* const SPromptSubmitted =
    "_CPrompt|This evaluation has already been submitted to the project administrator, so it cannot be saved or "
    "submitted again.  Any changes you make cannot be saved.  If you need to make any revisions, please contact the "
    "project administrator.";
const char* const SPromptDueDateExpired =
    "_CPromptDueDateExpired|The evaluation due date for this survey has expired. You may no longer save revisions or "
    "submit an evaluation.";
const char* const SPromptNoSurveys =
    "_CPromptNoMirevo|Surveys are not enabled for this domain.  Any changes you make cannot be saved.  To enable "
    "surveys, please contact your account representative.";
const char* const SErrorEnterValue = "_CErrorEnterValue|Please enter a valid number between %d and %d for question %s";
const char* const SErrorSignificantDigits =
    "_CErrorSignificantDigits|Please enter a maximum of %d decimal places for question %s";
const char* const SErrorEnterInteger = "_CErrorEnterInteger|Please enter a valid integer between %d and %d for question %s";
const char* const SErrorIncomplete =
    "_CErrorIncomplete|You cannot submit your evaluation until you have entered scores for every response to every "
    "question requiring a score.  Please continue your evaluation and resubmit when complete.\r\nThe first "
    "incomplete score found was question %s for %s";
const char* const SErrorNotEvaluator =
    "_CErrorNotEvaluator|You are not an evaluator of this survey, so it cannot be evaluated.";
const char* const SErrorFieldName =
    "_CErrorFieldName|The page field \"%s\" does not name a question, a respondent and a type; the page cannot be read.";
const char* const SErrorNotWholeNumber = "_CErrorNotWholeNumber|The survey document holds \"%s\" where a whole number belongs.";
const char* const SErrorInvalidReply = "_CErrorInvalidReply|The service's answer could not be read.";

std::string EvaluatorText(const char* literal) { return Translate(EvaluatorNamespace, literal); }

// Throws on text that is not a whole number, where StrToIntDef would carry on with a substitute.
// Loading thus stops at a damaged digits or state attribute instead of working with a wrong one.
int StrictInt(const std::string& text) {
  int value = 0;
  if (!TryStrToInt(Trim(text), value)) throw EQuestionnaireError(Format(EvaluatorText(SErrorNotWholeNumber), {text}));
  return value;
}

// An absent or unreadable UTC date counts as long past.
bool IsPast(const std::string& isoUtc) {
  try {
    return Now() > ISOUTCToLocalDateTime(isoUtc);
  } catch (const std::exception&) {
    return true;
  }
}

// Tests whether the attributes are present, not what they say: even enabled="1" makes an element
// not plain. ExcludeUnweightedSections relies on this when it writes enabled="0".
bool Plain(const TXMLNode& element) { return !element.HasAttribute("enabled") && !element.HasAttribute("deleted"); }

// Limits the caption to 255 bytes: a text of 300 bytes keeps its first 252 and gets three dots.
std::string Caption(const std::string& number, const std::string& text) {
  std::string caption = number + ". " + text;
  if (caption.size() > 255) caption = caption.substr(0, 252) + "...";
  return caption;
}

std::string LinesToBreaks(std::string value) {
  // The pair must be replaced before the single line feed, or each "\r\n" would leave a stray
  // carriage return in front of its break.
  value = StringReplace(value, "\r\n", "<br />", rfReplaceAll);
  // The page's text areas hand over bare line feeds.
  return StringReplace(value, "\n", "<br />", rfReplaceAll);
}

int CompareText(const std::string& a, const std::string& b) {
  const std::string la = LowerCase(a), lb = LowerCase(b);
  return la < lb ? -1 : la > lb ? 1 : 0;
}

}  // namespace

// ---- Loading ----------------------------------------------------------------------------------------

TXMLNode RecordDocument(const TXMLNode& record, const char* name) {
  // A null record gives a null node, so callers can test the result once instead of testing the
  // record first.
  return record ? record.SelectSingleNode(name) : TXMLNode();
}

TXMLNode ProjectAttendee(const TXMLNode& attendees, const std::string& eventAttendeeId) {
  // An empty id is refused here because the query would otherwise look for attendees whose id
  // attribute is empty.
  if (!attendees || eventAttendeeId.empty()) return {};
  EnsureQuestionnaireSelection(attendees);
  return attendees.SelectSingleNode("qn:attendee[@eventattendeeid = " + XPathStringLiteral(eventAttendeeId) + "]");
}

std::string RecordStatusText(const TXMLNode& record, const char* textNamespace) {
  const std::string state = record.GetAttribute("publishtypeid");
  const char* literal = state == "0" ? SNotSaved : state == "1" ? SSaved : state == "3" ? SOpened : SSubmitted;
  return Translate(textNamespace, literal);
}

// An absent date and an unreadable one both give an empty text, so one bad date in a record does
// not stop the table from being filled.
std::string RecordDateText(const TXMLNode& record, const char* attribute) {
  const std::string iso = record.GetAttribute(attribute);
  if (iso.empty()) return {};
  try {
    return DateTimeToStr(ISOUTCToLocalDateTime(iso));
  } catch (const std::exception&) {
    return {};
  }
}

// Turns the responsexml text of each record into a child element, which RecordDocument can then
// find by name. The attribute is removed before the text is parsed, so a second call finds nothing
// to unpack and cannot add the document twice. A blank text leaves the record without a document.
void UnpackRecordDocuments(const TXMLNode& records) {
  EnsureQuestionnaireSelection(records);
  for (const TXMLNode& record : records.SelectNodes("qn:questionnaireattendee[@responsexml]")) {
    const std::string text = record.GetAttribute("responsexml");
    record.RemoveAttribute("responsexml");
    if (Trim(text).empty()) continue;
    const TXMLNode document = LoadQuestionnaireXML(text);
    if (document.NodeName() != "eq:response" && document.NodeName() != "eq:evaluation")
      throw EQuestionnaireError(EvaluatorText(SErrorInvalidReply));
    AppendNodeCopy(document, record);
  }
}

// The order of the requests is fixed by the data: the survey comes first because its
// internaleventid and eventquestionnaireid are needed to ask for the attendees and the records.
// The optional step callback is told 0, 1 and 2 just before each part begins.
TSurveyResponseData LoadSurveyResponseData(TQuarnelServer& server, const std::string& surveyXml,
                                           const std::function<void(int step)>& step) {
  TSurveyResponseData data;
  if (step) step(0);
  const TXMLNode passed = LoadQuestionnaireXML(surveyXml);
  // The caller may pass the full survey or only its wrapper. A wrapper without an eq:questionnaire
  // child is used just for its id, and the survey is requested from the server.
  data.Survey = passed.SelectSingleNode("eq:questionnaire") ? passed
                                                             : RequestQuestionnaire(server, passed.GetAttribute("eventquestionnaireid"));
  if (step) step(1);
  std::string reply = server.SendRequest("<qn:attendees xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"" +
                                         QuarnelEscapeAttribute(data.Survey.GetAttribute("internaleventid")) + "\"/>");
  const TXMLNode attendees = server.ParseReply(reply);
  if (!attendees || attendees.NodeName() != "qn:attendees") throw EQuestionnaireError(EvaluatorText(SErrorInvalidReply));
  data.ProjectAttendees = LoadQuestionnaireXML(attendees.Xml());
  if (step) step(2);
  data.Records = RequestQuestionnaireAttendees(server, data.Survey.GetAttribute("eventquestionnaireid"), true);
  UnpackRecordDocuments(data.Records);
  // Keeps the attributes of the records' root without the records themselves, as a text that later
  // changes to the records do not touch.
  const TXMLNode head = LoadXML("<qn:questionnaireattendees xmlns:qn=\"quarnel-node-2.2\"/>");
  CopyAttributes(data.Records, head);
  data.RecordsHead = head.Xml();
  return data;
}

// Null definitions give an empty list. The two flags are set only by the exact text "true"; other
// values and absent attributes count as false.
std::vector<TEvaluatorView> EvaluatorViews(const TXMLNode& definitions) {
  std::vector<TEvaluatorView> views;
  if (!definitions) return views;
  EnsureSelectionNamespace(definitions, "qnxsl", "xmlns:qnxsl=\"quarnel-2.2-xsl\"");
  for (const TXMLNode& view : definitions.SelectNodes("qnxsl:responsemanagement/qnxsl:evaluation"))
    views.push_back({view.GetAttribute("name"), GXslRootFolder + view.GetAttribute("href"),
                     view.GetAttribute("includeall") == "true", view.GetAttribute("viewonly") == "true"});
  return views;
}

// The order of the steps matters. Sections are excluded before BuildTree, which skips what they
// mark, and the due date, visibility and name settings are known before FillRows, which derives
// check states and names from them.
TQuestionnaireEvaluatorModel::TQuestionnaireEvaluatorModel(TSurveyResponseData data, const std::string& evaluatorId,
                                                           TOptions options, std::vector<TEvaluatorView> views)
    : FData(std::move(data)), FEvaluatorId(evaluatorId), FOptions(options), FViews(std::move(views)) {
  FViewHidden.assign(FViews.size(), false);
  FQuestionnaire = QuestionnaireRoot(FData.Survey);
  EnsureQuestionnaireSelection(FQuestionnaire);
  // A survey made from a template may carry no digits of its own: the surveys' default holds.
  FDigits = FData.Survey.HasAttribute("significantdigits") ? StrictInt(FData.Survey.GetAttribute("significantdigits"))
                                                            : DefaultSurveySignificantDigits;
  ExcludeUnweightedSections();
  FResponsesDue = IsPast(FData.Survey.GetAttribute("duedatetime"));
  // An empty unlock date means that responses are still locked. They can then be seen only with
  // the ChildSubdomain option, and the notice is added in either case.
  FResponsesLocked = FData.Survey.GetAttribute("responseunlockdatetime").empty();
  FCanSeeResponses = !FResponsesLocked || FOptions.ChildSubdomain;
  if (FResponsesLocked) FNotices.push_back({false, EvaluatorText(SPromptCannotViewResponses)});

  // The respondents, and the evaluator's own record.
  int submitted = 0;
  for (const TXMLNode& record : FData.Records.SelectNodes("qn:questionnaireattendee[@isenabled = \"1\"]")) {
    // The evaluator's own id is tested first, so an evaluator who also answers the survey is not
    // listed among the respondents to be scored.
    if (record.GetAttribute("eventattendeeid") == FEvaluatorId) {
      FRecord = record;
    } else if (IsSurveyRespondent(record)) {
      FRespondents.push_back(record);
      if (record.GetAttribute("publishtypeid") == "2") ++submitted;
    }
  }
  if (!FRecord) throw EQuestionnaireError(EvaluatorText(SErrorNotEvaluator));
  const bool nothing = FRespondents.empty();
  // With 5 enabled respondents, 3 of them submitted and the due date still ahead, 3 < 5 makes the
  // survey incomplete. Once the date has passed, or with ShowAllPages, missing submissions no
  // longer count.
  const bool incomplete = !FResponsesDue && submitted < static_cast<int>(FRespondents.size()) && !FOptions.ShowAllPages;
  if (nothing)
    FNotices.push_back({false, EvaluatorText(SErrorNoRespondents)});
  else if (incomplete)
    FNotices.push_back({false, EvaluatorText(SErrorResponsesNotComplete)});
  // Leaves only the view-only pages, so the survey can be previewed but not scored. ShowAllPages
  // keeps the other pages even when there are no respondents.
  if ((nothing || incomplete) && !FOptions.ShowAllPages)
    for (size_t i = 0; i < FViews.size(); ++i) FViewHidden[i] = !FViews[i].ViewOnly;

  // Guarantees an evaluation element from here on. Render, CollectPageInput and Save use the
  // result of Evaluation() without testing it for null.
  if (!Evaluation()) FRecord.AppendChild(FRecord.OwnerDocument().CreateElement("eq:evaluation", QuestionnaireEqNamespaceURI));
  // The evaluators' due date closes the evaluation only when the survey enforces it. With
  // forceevaluatorduedatetime other than "1", a past date has no effect here.
  FClosed = FData.Survey.GetAttribute("forceevaluatorduedatetime") == "1" &&
            IsPast(FData.Survey.GetAttribute("evaluatorduedatetime"));
  // An evaluator who has saved nothing yet has a record without a state.
  FPublishState = FRecord.HasAttribute("publishtypeid") ? StrictInt(FRecord.GetAttribute("publishtypeid")) : 0;
  // At most one of these notices is given, and the order ranks them: an evaluation already
  // submitted is reported before an expired date, and that before disabled surveys. The first two
  // do not concern an administrator.
  if (FPublishState == qrsSubmitted && !FOptions.Administrator)
    FNotices.push_back({true, EvaluatorText(SPromptSubmitted)});
  else if (!FOptions.Administrator && FClosed)
    FNotices.push_back({true, EvaluatorText(SPromptDueDateExpired)});
  else if (!FOptions.SurveysEnabled)
    FNotices.push_back({true, EvaluatorText(SPromptNoSurveys)});
  FHideNames = !UserHasPermission(FRecord, PermissionSurveySeeRespondentNames);
  // Taken after the empty evaluation has been added, so that addition is part of the starting
  // text. Save and Submit renew the text when they succeed.
  FRecordText = FRecord.Xml();
  BuildTree();
  FillRows();
}

TXMLNode TQuestionnaireEvaluatorModel::Evaluation() const { return RecordDocument(FRecord, "eq:evaluation"); }

// Takes sections out of this evaluator's view when they carry no weight for them: either their own
// weight is "0", or the other evaluators' weights already make up 100. With others at 60 and 40,
// nothing is left for this evaluator even if no weight of their own is written.
void TQuestionnaireEvaluatorModel::ExcludeUnweightedSections() {
  const std::string id = XPathStringLiteral(FEvaluatorId);
  for (const TXMLNode& section : FQuestionnaire.SelectNodes("eq:sections/eq:section")) {
    bool excluded = GetNodeText(section, "eq:weights/eq:weight[@eventattendeeid = " + id + "]/@value") == "0";
    if (!excluded) {
      const TXMLNodeList others = section.SelectNodes("eq:weights/eq:weight[@eventattendeeid != " + id + "]");
      double sum = 0;
      for (int i = 0; i < others.Length(); ++i) sum += XmlStrToFloatDef(others.Item(i).GetAttribute("value"), 0);
      // The sum is compared with a tolerance because fractional weights added as doubles may miss
      // 100 by a tiny amount.
      excluded = others.Length() > 0 && std::fabs(sum - 100) < 1e-9;
    }
    if (!excluded) continue;
    section.SetAttribute("enabled", "0");
    // The items are marked as well as the section, so a test on an item alone gives the same
    // answer as one on its section.
    for (const TXMLNode& child : ChildElementsNamed(section))
      if (IsQuestionItem(child)) child.SetAttribute("enabled", "0");
  }
}

TXMLNode TQuestionnaireEvaluatorModel::RecordOf(const std::string& eventAttendeeId) const {
  for (const TXMLNode& record : FRespondents)
    if (record.GetAttribute("eventattendeeid") == eventAttendeeId) return record;
  return {};
}

// Looks for a question or a table directly inside a section and ignores deleted ones. Table cells
// have ids too but are not found here.
TXMLNode TQuestionnaireEvaluatorModel::ItemOfQuestionId(const std::string& questionId) const {
  const std::string id = XPathStringLiteral(questionId);
  return FQuestionnaire.SelectSingleNode("(eq:sections/eq:section/eq:question[(@questionid = " + id +
                                         ") and (not(@deleted))] | eq:sections/eq:section/eq:table[(@questionid = " + id +
                                         ") and (not(@deleted))])[1]");
}

// ---- Views ------------------------------------------------------------------------------------------

bool TQuestionnaireEvaluatorModel::ViewVisible(int view) const {
  return view >= 0 && view < static_cast<int>(FViews.size()) && !FViewHidden[view];
}

// An index outside the list counts as view-only, so with no view selected CollectPageInput reads
// nothing and CanSave and CanPublish refuse.
bool TQuestionnaireEvaluatorModel::ViewOnly(int view) const {
  return view < 0 || view >= static_cast<int>(FViews.size()) || FViews[view].ViewOnly;
}

int TQuestionnaireEvaluatorModel::FirstVisibleView() const {
  for (size_t i = 0; i < FViews.size(); ++i)
    if (!FViewHidden[i]) return static_cast<int>(i);
  return -1;
}

// ---- Tree -------------------------------------------------------------------------------------------

void TQuestionnaireEvaluatorModel::BuildTree() {
  // The selected attribute doubles as the mark for "already in the tree". Marks from an earlier
  // build must go first, or AddItemNodes would skip every question when the tree is rebuilt.
  for (const TXMLNode& marked : FQuestionnaire.SelectNodes(".//*[@selected]")) marked.RemoveAttribute("selected");
  FNodes.clear();
  const TXMLNode sections = FQuestionnaire.SelectSingleNode("eq:sections");
  if (!sections) return;
  sections.SetAttribute("selected", "true");
  // The root has parent -1 and always index 0, which the sections name as their parent. The last
  // number tells the sort of node: 0 root, 1 section, 2 question, 5 table, and 3, 4 and 6 for the
  // private forms of the last three.
  FNodes.push_back({sections, -1, FQuestionnaire.GetAttribute("name"), 0});
  for (const TXMLNode& section : ChildElementsNamed(sections, "eq:section")) {
    if (!Plain(section)) continue;
    // A section is shown only if it has at least one plain item without a parent question. One
    // that holds nothing but sub-questions gets no node of its own.
    bool any = false;
    for (const TXMLNode& child : ChildElementsNamed(section))
      if (IsQuestionItem(child) && Plain(child) && child.GetAttribute("parentquestionid").empty()) any = true;
    if (!any) continue;
    const bool isPrivate = section.GetAttribute("private") == "1";
    section.SetAttribute("selected", "true");
    FNodes.push_back({section, 0,
                      Caption(section.GetAttribute("number"),
                              StringReplace(section.GetAttribute("name"), "<br />", " ", rfReplaceAll)),
                      isPrivate ? 3 : 1});
    AddItemNodes(static_cast<int>(FNodes.size()) - 1, section, {}, isPrivate);
  }
}

// Adds nodes depth first, so a parent stands in FNodes before its children. Without an item it
// takes the section's top-level items; with one it takes the items naming it as parent, searched
// in all plain sections because a sub-question may lie in another section than its parent. The
// parent is passed as an index because FNodes grows during the recursion, which could invalidate a
// reference.
void TQuestionnaireEvaluatorModel::AddItemNodes(int parent, const TXMLNode& section, const TXMLNode& item,
                                                bool sectionPrivate) {
  std::vector<TXMLNode> children;
  if (item) {
    const std::string parentId = item.GetAttribute("questionid");
    // Top-level items have an empty parentquestionid, so an item without an id would otherwise
    // match all of them as its children.
    if (parentId.empty()) return;
    for (const TXMLNode& s : ChildElementsNamed(FQuestionnaire.SelectSingleNode("eq:sections"), "eq:section"))
      if (Plain(s))
        for (const TXMLNode& child : ChildElementsNamed(s))
          if (IsQuestionItem(child) && child.GetAttribute("parentquestionid") == parentId) children.push_back(child);
  } else {
    for (const TXMLNode& child : ChildElementsNamed(section))
      if (IsQuestionItem(child) && child.GetAttribute("parentquestionid").empty()) children.push_back(child);
  }
  for (const TXMLNode& child : children) {
    if (!Plain(child)) continue;
    // A cycle of parents in a damaged survey stops at the element already in the tree.
    if (child.GetAttribute("selected") == "true") continue;
    const bool isPrivate = sectionPrivate || child.GetAttribute("private") == "1";
    const bool table = child.NodeName() == "eq:table";
    child.SetAttribute("selected", "true");
    FNodes.push_back({child, parent, Caption(child.GetAttribute("number"), HtmlToSingleLine(QuestionText(child))),
                      table ? (isPrivate ? 6 : 5) : (isPrivate ? 4 : 2)});
    AddItemNodes(static_cast<int>(FNodes.size()) - 1, section, child, sectionPrivate);
  }
}

// Searches strictly before the given node and returns -1 when there is none. An index past the end
// is cut to the size, so the search then starts at the last node. NextQuestion mirrors this: -1 or
// less starts at the root.
int TQuestionnaireEvaluatorModel::PreviousQuestion(int node) const {
  for (int i = std::min(node, static_cast<int>(FNodes.size())) - 1; i >= 0; --i)
    if (FNodes[i].Kind() == 2 || FNodes[i].Kind() == 5) return i;
  return -1;
}

int TQuestionnaireEvaluatorModel::NextQuestion(int node) const {
  for (int i = std::max(node, -1) + 1; i < static_cast<int>(FNodes.size()); ++i)
    if (FNodes[i].Kind() == 2 || FNodes[i].Kind() == 5) return i;
  return -1;
}

// Changes the setting and builds the tree again, so node indexes held by the caller are no longer
// reliable; the returned index replaces the old selection. The node is found again by element name
// and number, the root by name alone, and the root is the fallback. Pages show the new setting at
// the next Render, which passes it to the stylesheet.
int TQuestionnaireEvaluatorModel::ToggleHideAutoScores(int selected) {
  std::string name, number;
  if (selected >= 0 && selected < static_cast<int>(FNodes.size())) {
    name = FNodes[selected].Element.NodeName();
    number = FNodes[selected].Element.GetAttribute("number");
  }
  FHideAutoScores = !FHideAutoScores;
  BuildTree();
  for (size_t i = 0; i < FNodes.size(); ++i)
    if (FNodes[i].Element.NodeName() == name && (name == "eq:sections" || FNodes[i].Element.GetAttribute("number") == number))
      return static_cast<int>(i);
  return FNodes.empty() ? -1 : 0;
}

// ---- Respondents ------------------------------------------------------------------------------------

void TQuestionnaireEvaluatorModel::FillRows() {
  // Rows follow the project's attendee list, limited to those with a record in FRespondents.
  // FChecked is rebuilt along with them from the selected attribute of the attendees, so it
  // matches the check states of the new rows.
  FRows.clear();
  FChecked.clear();
  for (const TXMLNode& attendee : FData.ProjectAttendees.SelectNodes("qn:attendee")) {
    const TXMLNode record = RecordOf(attendee.GetAttribute("eventattendeeid"));
    if (!record) continue;
    TRespondentRow row;
    row.Attendee = attendee;
    row.Record = record;
    const std::string respondentId = record.GetAttribute("respondentid");
    if (FHideNames) {
      row.Name = Format(EvaluatorText(SCaptionHiddenName), {ColumnLetters(StrToIntDef(respondentId, 0), true)});
    } else {
      row.Name = attendee.GetAttribute("firstname") + " " + attendee.GetAttribute("lastname");
      row.Company = attendee.GetAttribute("companyname");
    }
    row.Status = RecordStatusText(record, EvaluatorNamespace);
    row.Revised = RecordDateText(record, "revisiondatetime");
    row.Submitted = RecordDateText(record, "publishdatetime");
    // With names hidden, the name and company columns sort by respondent id, so that the order of
    // the rows does not give away the alphabetical order of the names.
    row.Keys[0] = FHideNames ? respondentId : row.Name;
    row.Keys[1] = FHideNames ? respondentId : row.Company;
    row.Keys[2] = record.GetAttribute("publishtypeid");
    // The raw ISO text is the sort key, not the formatted date shown in the cell: ISO dates of one
    // form sort by time when compared as text, which local date formats do not.
    row.Keys[3] = record.GetAttribute("revisiondatetime");
    row.Keys[4] = record.GetAttribute("publishdatetime");
    const std::string state = record.GetAttribute("publishtypeid");
    // The order decides: locked responses make a row unavailable even if the attendee is marked as
    // selected. Otherwise a submitted response can be checked, while one that is only saved, state
    // "1", can be checked only once the responses' due date has passed.
    if (!FCanSeeResponses)
      row.CheckState = rcsUnavailable;
    else if (attendee.HasAttribute("selected"))
      row.CheckState = rcsChecked;
    else if (state == "2" || (state == "1" && FResponsesDue))
      row.CheckState = rcsUnchecked;
    else
      row.CheckState = rcsUnavailable;
    if (row.CheckState == rcsChecked) FChecked.push_back(record);
    FRows.push_back(row);
  }
  // Sorts twice: first by name ascending, then by the column in force. Since the sort is stable,
  // rows with the same status or date stay in name order.
  const int key = FSortKey;
  const bool descending = FSortDescending;
  FSortKey = 5;
  FSortDescending = false;
  SortRows();
  FSortKey = key;
  FSortDescending = descending;
  SortRows();
}

// Sort keys 5 to 9 stand for columns 0 to 4, hence the subtraction. Hidden names are compared as
// numbers, because as text respondent "10" would come before "9".
void TQuestionnaireEvaluatorModel::SortRows() {
  const int index = FSortKey - 5;
  const bool numeric = FHideNames && (FSortKey == 5 || FSortKey == 6);
  std::stable_sort(FRows.begin(), FRows.end(), [&](const TRespondentRow& a, const TRespondentRow& b) {
    int result;
    if (numeric) {
      result = StrToIntDef(a.Keys[index], 0) > StrToIntDef(b.Keys[index], 0) ? 1 : -1;
      if (StrToIntDef(a.Keys[index], 0) == StrToIntDef(b.Keys[index], 0)) return false;  // a strict order for the sort
    } else {
      result = CompareText(a.Keys[index], b.Keys[index]);
    }
    // The sign is turned instead of reversing the list, so rows with equal keys keep their order
    // in both directions.
    if (FSortDescending) result = -result;
    return result < 0;
  });
}

// A second choice of the same column turns the direction; another column starts ascending. Columns
// outside 0 to 4 are ignored, which keeps SortRows within the row's keys.
void TQuestionnaireEvaluatorModel::SortByColumn(int column) {
  if (column < 0 || column > 4) return;
  if (FSortKey == column + 5) {
    FSortDescending = !FSortDescending;
  } else {
    FSortKey = column + 5;
    FSortDescending = false;
  }
  SortRows();
}

void TQuestionnaireEvaluatorModel::SetRowState(TRespondentRow& row, int state) { SetRowCheckState(row, state, FChecked); }

bool TQuestionnaireEvaluatorModel::ToggleRow(int row) { return ToggleRowCheckState(FRows, row, FChecked); }

// Goes through SetRowState, which passes FChecked along, since Render reads that list and not the
// check states.
void TQuestionnaireEvaluatorModel::CheckAll(bool checked) {
  for (TRespondentRow& row : FRows) SetRowState(row, checked ? rcsChecked : rcsUnchecked);
}

// Considers only the page's first form and skips hidden fields. The id is preferred and the name
// used when there is none; an empty result means there is nothing to focus.
std::string FirstPageFieldToFocus(const TBrowserSnapshot& page) {
  if (page.Forms.empty() || page.Forms.front().Name == "ActionForm") return {};
  for (const TBrowserField& field : page.Fields)
    if (field.Form == 0 && field.Type != "hidden") return field.Id.empty() ? field.Name : field.Id;
  return {};
}

// ---- Pages ------------------------------------------------------------------------------------------

std::string TQuestionnaireEvaluatorModel::PageBaseFolder() { return GWebRootFolder + "questionnaire/"; }

// Although const, it works by merging data into the live questionnaire for the time of the
// transformation: attendees first, then answers and scores beneath their questions. cleanUp takes
// the merged nodes out again, so the questionnaire must not be read elsewhere while a page is
// being made. An invalid view or node gives an empty page.
std::string TQuestionnaireEvaluatorModel::Render(int view, int node) const {
  if (view < 0 || view >= static_cast<int>(FViews.size()) || node < 0 || node >= static_cast<int>(FNodes.size()))
    return {};
  const TEvaluatorView& definition = FViews[view];
  // A view that includes everything is transformed from the tree's root, whichever node is
  // selected.
  const TXMLNode element = definition.IncludeAll ? FNodes.front().Element : FNodes[node].Element;
  const TXMLDocument document = FQuestionnaire.OwnerDocument();
  FQuestionnaire.SetAttribute("eventattendeeid", FEvaluatorId);
  FQuestionnaire.SetAttribute("hiderespondentnames", FHideNames ? "1" : "0");
  const TXMLNode attendees = document.CreateElement("qn:attendees", QuestionnaireQnNamespaceURI);
  FQuestionnaire.AppendChild(attendees);
  // Removes all answers and scores found in the questionnaire, not just a recorded list of
  // additions. This relies on the questionnaire holding none of its own: they belong in the
  // respondents' and the evaluator's records.
  const auto cleanUp = [&] {
    for (const TXMLNode& merged : FQuestionnaire.SelectNodes(".//eq:answer | .//eq:evalscore"))
      merged.ParentNode().RemoveChild(merged);
    FQuestionnaire.RemoveAttribute("eventattendeeid");
    if (attendees.ParentNode()) attendees.ParentNode().RemoveChild(attendees);
  };
  std::string html;
  try {
    for (const TXMLNode& record : FChecked) {
      const TXMLNode copy =
          AppendNodeCopy(ProjectAttendee(FData.ProjectAttendees, record.GetAttribute("eventattendeeid")), attendees);
      // The respondent id is kept on the record, not on the project's attendee, so it is copied
      // over for the stylesheet.
      if (copy) copy.SetAttribute("respondentid", record.GetAttribute("respondentid"));
    }
    AppendNodeCopy(ProjectAttendee(FData.ProjectAttendees, FEvaluatorId), attendees);
    if (!definition.ViewOnly) {
      std::vector<TXMLNode> targets;
      // The query below finds only descendants, so a selected question or table has to be added
      // itself.
      if (IsQuestionItem(element)) targets.push_back(element);
      for (const TXMLNode& below : element.SelectNodes(".//eq:question | .//eq:table | .//eq:cell")) targets.push_back(below);
      const TXMLNode evaluation = Evaluation();
      for (const TXMLNode& target : targets) {
        const std::string questionId = target.GetAttribute("questionid");
        const std::string id = XPathStringLiteral(questionId);
        for (const TXMLNode& record : FChecked) {
          const TXMLNode response = RecordDocument(record, "eq:response");
          // Each checked respondent gets an eq:answer under each target, an empty one if nothing
          // was answered. The element carries the respondent's id, so the page can still offer a
          // place to score that person.
          const TXMLNode answer = response ? response.SelectSingleNode("eq:answer[@questionid = " + id + "]") : TXMLNode();
          const TXMLNode copy = answer ? target.AppendChild(document.ImportNode(answer, true))
                                       : target.AppendChild(document.CreateElement("eq:answer", QuestionnaireEqNamespaceURI));
          copy.SetAttribute("eventattendeeid", record.GetAttribute("eventattendeeid"));
        }
        for (const TXMLNode& score : evaluation.SelectNodes("eq:question[@questionid = " + id + "]/eq:evalscore")) {
          const std::string attendee = score.GetAttribute("eventattendeeid");
          // Stored scores for respondents who are not checked stay out of the page. They remain in
          // the evaluation and are not lost.
          if (std::any_of(FChecked.begin(), FChecked.end(),
                          [&](const TXMLNode& r) { return r.GetAttribute("eventattendeeid") == attendee; }))
            target.AppendChild(document.ImportNode(score, true));
        }
      }
    }
    TXSLProcessor processor = GetStylesheet(definition.StyleSheet).CreateProcessor();
    processor.AddParameter("GHideAutoScores", TXSLValue(FHideAutoScores ? "true" : "false"));
    processor.AddParameter("Questionnaire", TXSLValue(FQuestionnaire));
    processor.AddParameter("SignificantDigits", TXSLValue(FDigits));
    // For 2 digits the multiplier is 100, for 0 digits it is 1.
    processor.AddParameter("SignificantDigitsMultiplier", TXSLValue(std::pow(10.0, FDigits)));
    processor.AddParameter("TotalScore", TXSLValue(100));
    html = processor.Transform(element);
  } catch (...) {
    // The transformation can throw, and leftovers in the questionnaire would turn up again in the
    // next page, so the merged nodes are removed before the error goes on.
    cleanUp();
    throw;
  }
  cleanUp();
  return html;
}

// Returns the message to show, or an empty text when the score is accepted. The caller skips it
// for an empty value, which means that the score is being cleared.
std::string TQuestionnaireEvaluatorModel::ScoreRefusal(const std::string& questionId, const std::string& value) const {
  const TXMLNode item = ItemOfQuestionId(questionId);
  // Absent bounds are the editor's 0 and 10; a bound that is not a number stays 0.
  const auto bound = [&item](const char* name, double absent) {
    const std::string text = GetAttribute(item, name);
    return text.empty() ? static_cast<int>(absent) : StrToIntDef(text, 0);
  };
  const int minScore = bound("minscore", DefaultMinScore);
  const int maxScore = bound("maxscore", DefaultMaxScore);
  const std::string number = GetAttribute(item, "number");
  if (FDigits > 0) {
    Extended score = 0;
    // A comma is refused outright, so it cannot pass as a decimal or thousands separator; the
    // point is the only one accepted.
    if (!TryStrToFloatDot(value, score) || value.find(',') != std::string::npos || score < minScore || score > maxScore)
      return Format(EvaluatorText(SErrorEnterValue), {minScore, maxScore, number});
    const size_t point = value.find('.');
    // Counts the characters after the point, not the value: with 2 digits "7.25" passes, while
    // "7.255" and also "7.250" are refused.
    if (point != std::string::npos && static_cast<int>(value.size() - point - 1) > FDigits)
      return Format(EvaluatorText(SErrorSignificantDigits), {FDigits, number});
  } else {
    // A survey without decimal places takes whole numbers only, and its message asks for an
    // integer.
    int score = 0;
    if (!TryStrToInt(value, score) || score < minScore || score > maxScore)
      return Format(EvaluatorText(SErrorEnterInteger), {minScore, maxScore, number});
  }
  return {};
}

// Reads the fields of the page's first form into the evaluation and returns the first refusal, or
// an empty text. View-only pages and pages led by an ActionForm are left alone. failedField, if
// given, receives the name of the refused field so that the caller can go to it.
std::string TQuestionnaireEvaluatorModel::CollectPageInput(int view, int node, const TBrowserSnapshot& page,
                                                           std::string* failedField) {
  if (node < 0 || ViewOnly(view)) return {};
  if (page.Forms.empty() || page.Forms.front().Name == "ActionForm") return {};
  const TXMLNode evaluation = Evaluation();
  // The text before and after is compared to tell whether anything changed, so leaving a page
  // untouched does not make the evaluation modified.
  const std::string before = evaluation.Xml();
  std::string refusal;
  for (const TBrowserField& field : page.Fields) {
    if (field.Form != 0 || field.Name.empty() || field.Type == "button" || field.Type == "submit" || field.Type == "reset")
      continue;
    // The field's name carries its destination: question, attendee and the type, score or comment.
    // A name lacking one of them raises an error, as the value could not be assigned.
    const std::string questionId = PageFieldNamePart(field.Name, "QuestionID");
    const std::string attendeeId = PageFieldNamePart(field.Name, "EventAttendeeID");
    const std::string type = LowerCase(PageFieldNamePart(field.Name, "Type"));
    if (questionId.empty() || attendeeId.empty() || (type != "score" && type != "comment"))
      throw EQuestionnaireError(Format(EvaluatorText(SErrorFieldName), {field.Name}));
    const std::string value = CleanPageValue(field.Value);
    if (type == "score" && !value.empty()) {
      refusal = ScoreRefusal(questionId, value);
      if (!refusal.empty()) {
        // The loop ends at the refused score. Values from earlier fields are already in the
        // evaluation, and the tidying and the comparison below still run for them.
        if (failedField) *failedField = field.Name;
        break;
      }
    }
    // Existing elements are reused, so there is one eq:question per question and in it one
    // eq:evalscore per respondent. The score and the comment of a respondent arrive as separate
    // fields and meet in that element.
    TXMLNode question = evaluation.SelectSingleNode("eq:question[@questionid = " + XPathStringLiteral(questionId) + "]");
    if (!question) {
      question = evaluation.AppendChild(evaluation.OwnerDocument().CreateElement("eq:question", QuestionnaireEqNamespaceURI));
      question.SetAttribute("questionid", questionId);
    }
    TXMLNode score = question.SelectSingleNode("eq:evalscore[@eventattendeeid = " + XPathStringLiteral(attendeeId) + "]");
    if (!score) {
      score = question.AppendChild(evaluation.OwnerDocument().CreateElement("eq:evalscore", QuestionnaireEqNamespaceURI));
      score.SetAttribute("eventattendeeid", attendeeId);
    }
    // The lower-cased type is also the attribute's name. An emptied field removes its attribute,
    // because FindFirstIncompleteScore takes the mere presence of score as a sign that it is done.
    if (value.empty())
      score.RemoveAttribute(type);
    else
      score.SetAttribute(type, LinesToBreaks(value));
  }
  // Blank fields have created elements above, which are removed again here. Score elements go
  // first, since a question counts as empty only once its last one is gone. Without this, looking
  // at an unscored page would count as a change.
  for (const TXMLNode& empty : evaluation.SelectNodes("eq:question/eq:evalscore[(not(@score)) and (not(@comment))]"))
    empty.ParentNode().RemoveChild(empty);
  for (const TXMLNode& empty : evaluation.SelectNodes("eq:question[not(eq:evalscore)]")) evaluation.RemoveChild(empty);
  // Typing runs no script in the page: a changed evaluation is a modified one.
  if (evaluation.Xml() != before) FModified = true;
  return refusal;
}

// ---- Saving -----------------------------------------------------------------------------------------

bool TQuestionnaireEvaluatorModel::CanSave(int view) const {
  // An administrator may save in any state and after the closing date. Others need an open date
  // and state 0, 1 or 3, so a submitted evaluation is closed to them. Unsaved changes, enabled
  // surveys and a page that takes input are required of both.
  return FModified && FOptions.SurveysEnabled && !ViewOnly(view) &&
         (FOptions.Administrator || ((FPublishState == 0 || FPublishState == 1 || FPublishState == 3) && !FClosed));
}

bool TQuestionnaireEvaluatorModel::CanPublish(int view) const {
  // Needs no unsaved changes, unlike CanSave. The administrator is excused from the closing date
  // but not from the state, so an evaluation cannot be submitted twice. State 3 has to become 1
  // through Save first.
  return (FPublishState == 0 || FPublishState == 1) && FOptions.SurveysEnabled && (!FClosed || FOptions.Administrator) &&
         !ViewOnly(view);
}

void TQuestionnaireEvaluatorModel::Save(TQuarnelServer& server) {
  // The state is changed before the attributes are copied, because the request takes it from the
  // record.
  if (FPublishState == 0 || FPublishState == 3) {
    FRecord.SetAttribute("publishtypeid", "1");
    FPublishState = 1;
  }
  // Sends the record's attributes and the evaluation packed as text, without the record's other
  // children.
  const TXMLNode head = LoadXML("<qn:questionnaireattendee xmlns:qn=\"quarnel-node-2.2\"/>");
  CopyAttributes(FRecord, head);
  AppendPackedCData(head, LoadQuestionnaireXML(Evaluation().Xml()).Xml());
  const TXMLNode saved = server.SendUpdateForItem(head.Xml());
  if (!saved) throw EQuestionnaireError(EvaluatorText(SErrorInvalidReply));
  // Takes over the values assigned by the service, so that the next Save sends the current
  // revision with the record's attributes. One the service leaves out is removed rather than kept
  // at its old value.
  for (const char* name : {"revision", "revisiondatetime", "publishdatetime"}) {
    const std::string value = saved.GetAttribute(name);
    if (value.empty())
      FRecord.RemoveAttribute(name);
    else
      FRecord.SetAttribute(name, value);
  }
  FRecordText = FRecord.Xml();
  FModified = false;
  FSaved = true;
}

// Returns true when nothing is missing; otherwise the two ids name the first gap. Respondents are
// taken in the present order of the table and questions in survey order, so sorting the table can
// change which gap is reported. Rows that are unavailable are not required, but unchecked ones
// are.
bool TQuestionnaireEvaluatorModel::FindFirstIncompleteScore(std::string& questionId,
                                                            std::string& eventAttendeeId) const {
  std::vector<TXMLNode> items;
  for (const TXMLNode& section : ChildElementsNamed(FQuestionnaire.SelectSingleNode("eq:sections"), "eq:section"))
    if (Plain(section))
      for (const TXMLNode& child : ChildElementsNamed(section))
        if (IsQuestionItem(child) && Plain(child) && child.GetAttribute("canscore") == "1") items.push_back(child);
  const TXMLNode evaluation = Evaluation();
  for (const TRespondentRow& row : FRows) {
    if (row.CheckState != rcsChecked && row.CheckState != rcsUnchecked) continue;
    const std::string attendee = row.Record.GetAttribute("eventattendeeid");
    // A comment alone does not complete an item: the score attribute itself must be there.
    for (const TXMLNode& item : items)
      if (!evaluation.SelectSingleNode("eq:question[@questionid = " + XPathStringLiteral(item.GetAttribute("questionid")) +
                                       "]/eq:evalscore[(@eventattendeeid = " + XPathStringLiteral(attendee) +
                                       ") and (@score)]")) {
        questionId = item.GetAttribute("questionid");
        eventAttendeeId = attendee;
        return false;
      }
  }
  return true;
}

// Takes the two ids that FindFirstIncompleteScore filled in. The star lets the number come from a
// question or a table alike.
std::string TQuestionnaireEvaluatorModel::IncompleteMessage(const std::string& questionId,
                                                            const std::string& eventAttendeeId) const {
  const std::string number = GetNodeText(
      FQuestionnaire, "eq:sections/eq:section/*[@questionid = " + XPathStringLiteral(questionId) + "]/@number");
  return Format(EvaluatorText(SErrorIncomplete),
                {number, GetUserDisplayName(ProjectAttendee(FData.ProjectAttendees, eventAttendeeId))});
}

// The request names the record and the new state but carries no scores, so typed input must have
// gone through Save before. The local state changes only after the service has answered; if there
// is no reply, the evaluation can be submitted again.
void TQuestionnaireEvaluatorModel::Submit(TQuarnelServer& server) {
  const TXMLNode request = LoadXML("<qn:publishquestionnaireattendee xmlns:qn=\"quarnel-node-2.2\" publishtypeid=\"2\"/>");
  request.SetAttribute("eventquestionnaireattendeeid", FRecord.GetAttribute("eventquestionnaireattendeeid"));
  const TXMLNode reply = server.SendUpdateForItem(request.Xml());
  if (!reply) throw EQuestionnaireError(EvaluatorText(SErrorInvalidReply));
  // A reply that does not name a state is taken as confirming the requested one, "2".
  FRecord.SetAttribute("publishtypeid", reply.GetAttribute("publishtypeid").empty() ? "2" : reply.GetAttribute("publishtypeid"));
  if (reply.HasAttribute("publishdatetime")) FRecord.SetAttribute("publishdatetime", reply.GetAttribute("publishdatetime"));
  FRecordText = FRecord.Xml();
  FPublishState = qrsSubmitted;
}

// ---- Export of answers and attachments ---------------------------------------------------------------

std::string TQuestionnaireEvaluatorModel::ArchiveRequest(int protocol) const {
  // The attachments of the checked respondents' answers.
  std::vector<TXMLNode> rows;
  // The request is built in three stages: the checked respondents' attachments are gathered and
  // given unique names, their answers are merged into a copy of the survey, and that copy is
  // transformed into the workbook sent along with the list of attachments. The rows are taken in
  // table order, which also decides who keeps an unnumbered file name.
  for (const TRespondentRow& row : FRows)
    if (row.CheckState == rcsChecked) rows.push_back(row.Record);
  const TXMLNode attachments = LoadQuestionnaireXML("<eq:attachments xmlns:eq=\"quarnel-questionnaire-1.0\"/>");
  std::set<std::string> exportNames;
  for (const TXMLNode& record : rows)
    if (const TXMLNode response = RecordDocument(record, "eq:response"))
      for (const TXMLNode& attachment : response.SelectNodes("eq:answer/eq:attachment[@eventquestionnaireattachmentid]")) {
        const TXMLNode copy = AppendNodeCopy(attachment, attachments);
        // One folder for every file: a second file of a name is numbered.
        std::string name = ExtractFileName(attachment.GetAttribute("filename"));
        // Three files called plan.pdf become plan.pdf, 2-plan.pdf and 3-plan.pdf. Each candidate
        // is looked up again, because a respondent may have sent a file that is really called
        // 2-plan.pdf.
        for (int n = 2; exportNames.count(name); ++n) name = IntToStr(n) + "-" + ExtractFileName(attachment.GetAttribute("filename"));
        exportNames.insert(name);
        copy.SetAttribute("filename", name);
      }

  // The survey with the answers, and the attendees with answers.
  const TXMLNode exportRoot = LoadXML("<qn:questionnaireexport xmlns:qn=\"quarnel-node-2.2\"/>");
  // Answers are merged into this copy, so unlike Render no removal is needed afterwards.
  const TXMLNode survey = AppendNodeCopy(FData.Survey, exportRoot);
  AppendNodeCopy(FData.ProjectAttendees, exportRoot);
  EnsureQuestionnaireSelection(exportRoot);
  const TXMLNode questionnaire = survey.SelectSingleNode("eq:questionnaire");
  // BuildTree's marks came along with the copy. They belong to the evaluator's tree and are taken
  // off before the export.
  for (const TXMLNode& merged : questionnaire.SelectNodes(".//*[@selected]")) merged.RemoveAttribute("selected");
  const TXMLNode answered = questionnaire.AppendChild(
      exportRoot.OwnerDocument().CreateElement("qn:attendees", QuestionnaireQnNamespaceURI));
  for (const TXMLNode& record : rows) {
    const TXMLNode response = RecordDocument(record, "eq:response");
    if (!response) continue;
    bool first = true;
    for (const TXMLNode& answer : response.SelectNodes("eq:answer")) {
      const std::string id = XPathStringLiteral(answer.GetAttribute("questionid"));
      // The same test as Plain, written for XPath. Sections excluded for this evaluator are
      // therefore left out of the workbook too.
      const std::string plain = "[(not(@deleted)) and (not(@enabled))]";
      TXMLNode target = questionnaire.SelectSingleNode("eq:sections/eq:section" + plain + "/*[(self::eq:question or self::eq:table) and (@questionid = " + id + ") and (not(@deleted)) and (not(@enabled))]");
      // An id that belongs to no question or table may be that of a cell, which lies deeper inside
      // a table.
      if (!target)
        target = questionnaire.SelectSingleNode("eq:sections/eq:section" + plain + "/eq:table" + plain +
                                                "/eq:cells/eq:cell[@questionid = " + id + "]");
      // An answer whose question has been deleted or disabled has no place in the workbook.
      if (!target) continue;
      const TXMLNode copy = AppendNodeCopy(answer, target);
      copy.SetAttribute("eventattendeeid", record.GetAttribute("eventattendeeid"));
      for (const TXMLNode& attachment : copy.SelectNodes("eq:attachment[@eventquestionnaireattachmentid]")) {
        // Finds the collected entry by attachment id and notes its possibly numbered name, so the
        // workbook refers to the name the file has in the archive.
        const TXMLNode collected = attachments.SelectSingleNode(
            "eq:attachment[@eventquestionnaireattachmentid = " +
            XPathStringLiteral(attachment.GetAttribute("eventquestionnaireattachmentid")) + "]");
        if (collected) attachment.SetAttribute("exportfilename", collected.GetAttribute("filename"));
      }
      // The attendee is added with the first answer that found its place, hence once per
      // respondent and not at all for those without such an answer.
      if (first) {
        if (const TXMLNode attendee = ProjectAttendee(FData.ProjectAttendees, record.GetAttribute("eventattendeeid")))
          AppendNodeCopy(attendee, answered);
        first = false;
      }
    }
  }
  TXSLProcessor processor =
      GetStylesheet(GXslRootFolder + "questionnaire/QuestionnaireWithAttachmentsExcel.xsl").CreateProcessor();
  processor.AddParameter("CanViewPage", TXSLValue(1));
  const std::string workbook = processor.Transform(exportRoot);

  const TXMLNode request = LoadXML("<qn:createarchivefile xmlns:qn=\"quarnel-node-2.2\"/>");
  request.SetAttribute("excelxml", workbook);
  request.SetAttribute("name", FQuestionnaire.GetAttribute("name"));
  request.SetAttribute("protocol", IntToStr(protocol));
  for (const TXMLNode& attachment : attachments.SelectNodes("eq:attachment")) {
    const TXMLNode file = request.OwnerDocument().CreateElement("qn:file", QuestionnaireQnNamespaceURI);
    file.SetAttribute("attachmentid", attachment.GetAttribute("eventquestionnaireattachmentid"));
    const std::string fileId = attachment.GetAttribute("fileid");
    // Drops the first and last character, which turns a braced id such as {1A2B} into 1A2B. The
    // length test is needed because substr(1) on an empty text would throw.
    file.SetAttribute("fileid", fileId.size() >= 2 ? fileId.substr(1, fileId.size() - 2) : fileId);
    file.SetAttribute("filename", attachment.GetAttribute("filename"));
    // The revision id is written only when the attachment has one, so that its absence does not
    // appear as an empty value.
    if (attachment.HasAttribute("librarydocumentrevisionid"))
      file.SetAttribute("librarydocumentrevisionid", attachment.GetAttribute("librarydocumentrevisionid"));
    file.SetAttribute("isquestionnaireattachment", "true");
    request.AppendChild(file);
  }
  return request.Xml();
}
