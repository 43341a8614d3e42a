/*
 * Holds one response to a survey as an XML record beside the survey itself and takes it through
 * display, filling in, saving and submitting. The constructor lists the visible survey elements in
 * FNodes, whose indexes RenderPage and ReadBack take; the first copies answers into the survey for
 * the transform, the second carries the page's fields back into the record. The eq:answer
 * elements, found by questionid through AnswerOf, are the state these methods share, and reading a
 * page, changing attachments or importing a workbook ends with RefreshStates to renew the tree's
 * marks. FState, the due date and the options decide what may be saved, submitted or exchanged.
 * Submit sends no answers, so Save has to come before it.
 */
#include "client/questionnaires/UnitQuestionnaireResponseEditor.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelServerUI.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/UnitSMUtilities.h"
#include "client/questionnaires/UnitEventQuestionnaireExporter.h"
#include "client/questionnaires/UnitEventQuestionnaireImporter.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlXslt.h"

namespace {

// Serves both as the record of a response not yet begun and as the bare head that Save fills with
// the record's attributes.
constexpr const char* NewRecordXml = "<qn:eventquestionnaireattendee xmlns:qn=\"quarnel-node-2.2\" />";

const char* const SPromptSubmitted =
    "_CPrompt|This response has already been submitted to the project administrator, so it cannot be saved or "
    "submitted again.  Any changes you make cannot be saved.  If you need to make any revisions, please contact the "
    "project administrator.";
const char* const SPromptExpired =
    "_CPromptExpired|The due date for this survey has expired.  Any revisions you make cannot be saved.";
const char* const SPromptNoSurveys =
    "_CPromptNoMirevo|Surveys are not enabled for this domain.  Any changes you make cannot be saved.";
const char* const SErrorInvalidNumber =
    "_CErrorInvalidNumber|The value \"%s\" is not a valid number.  Please use a period as the decimal point, remove "
    "all thousand separators and other non-numeric characters, and try again.";
const char* const SErrorNumberTooLow = "_CErrorNumberTooLow|Please enter a minimum value of %s.";
const char* const SErrorNumberTooHigh = "_CErrorNumberTooHigh|Please enter a maximum value of %s.";
const char* const SErrorTooManySignificantDigits =
    "_CErrorTooManySignificantDigits|Please enter a maximum of %d significant digit(s) for this question.";
const char* const SErrorAlreadyPublished =
    "_CErrorAlreadyPublished|This response has already been submitted.  It cannot be re-published.";
const char* const SErrorNotComplete =
    "_CErrorNotComplete|Before submitting your response, you must first complete all required fields.  Required "
    "fields have a red exclamation point next to it in the left-hand tree.";
const char* const SErrorInvalidExcelExportFile =
    "_CErrorInvalidExcelExportFile|Must specify a valid Excel file path and name.  Please, try again.";
const char* const SErrorInvalidExcelFile =
    "_CErrorInvalidExcelFile|Must specify a valid Excel file path and name.  Please, try again.";
const char* const SErrorInvalidReply = "_CErrorInvalidReply|The service's answer could not be read.";

std::string ResponseText(const std::string& literal) { return Translate(ResponseEditorNamespace, literal); }

std::string Lower(const std::string& text) { return LowerCase(text); }

// Keeps captions within 255 bytes, dots included: a caption of 300 keeps its first 252 and gets
// three dots, one of exactly 255 stays whole.
std::string CaptionOf(const std::string& number, const std::string& text) {
  std::string caption = number + ". " + text;
  if (caption.size() > 255) caption = caption.substr(0, 252) + "...";
  return caption;
}

// The item of that name in an update's answer (the answer itself or one of its children).
TXMLNode ItemOfReply(TQuarnelServer& server, const std::string& reply, const char* name) {
  const TXMLNode root = server.ParseReply(reply);
  TXMLNode item;
  // The root is tried first, and the loop then does not run; otherwise the first child of that
  // name is taken.
  if (root && root.NodeName() == name) item = root;
  for (TXMLNode child = root ? root.FirstChild() : TXMLNode(); child && !item; child = child.NextSibling())
    if (child.NodeName() == name) item = child;
  // Raising here instead of returning nothing lets callers read attributes of the item without
  // testing it.
  if (!item) throw EQuestionnaireError(ResponseText(SErrorInvalidReply));
  return item;
}

TXMLNode ReplyItem(TQuarnelServer& server, const std::string& fragment, const char* name) {
  std::string reply;
  server.SendUpdate(fragment, reply);
  return ItemOfReply(server, reply, name);
}

}  // namespace

// Page fields carry their meaning in their name as pairs separated by semicolons: from
// "QuestionID=12;IsComment=true" the key "IsComment" gives "true". Keys are compared with regard
// to case, the first match wins, and a missing key gives an empty string.
std::string PageFieldNamePart(const std::string& name, const std::string& key) {
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find(';', start);
    // The last pair has no semicolon after it and runs to the end of the name; start then becomes
    // size plus one, which ends the loop.
    if (end == std::string::npos) end = name.size();
    const std::string pair = name.substr(start, end - start);
    const size_t eq = pair.find('=');
    // The pair is split at its first equals sign, so a value may contain further ones.
    if (eq != std::string::npos && Trim(pair.substr(0, eq)) == key) return Trim(pair.substr(eq + 1));
    start = end + 1;
  }
  return {};
}

// Control characters other than tab and line breaks are not allowed in XML 1.0 and would make the
// record unreadable, so they become blanks. A value of blanks alone comes out empty, which
// ReadBack treats as no answer.
std::string CleanPageValue(const std::string& value) {
  std::string out = value;
  // The cast matters: where char is signed, the bytes of UTF-8 letters are negative and would
  // otherwise pass for control characters.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') c = ' ';
  return Trim(out);
}

TQuestionnaireResponseEditorModel::TQuestionnaireResponseEditorModel(const std::string& surveyXml,
                                                                     const std::string& recordXml, TOptions options)
    : FOptions(options) {
  // Has to precede BuildTree, because Visible lets private elements through for an administrator
  // only, and a preview is to list them too.
  if (FOptions.Preview) FOptions.Administrator = true;
  FSurvey = LoadQuestionnaireXML(surveyXml);
  FQuestionnaire = QuestionnaireRoot(FSurvey);
  EnsureQuestionnaireSelection(FQuestionnaire);
  // An absent or unreadable due date counts as expired.
  try {
    // The stored date is UTC and Now() is local time, so the date is converted before the two are
    // compared.
    FExpired = Now() > ISOUTCToLocalDateTime(FSurvey.GetAttribute("duedatetime"));
  } catch (const std::exception&) {
    FExpired = true;
  }
  // A preview ignores the record it is given and starts from an empty one.
  FRecord = LoadQuestionnaireXML(recordXml.empty() || FOptions.Preview ? std::string(NewRecordXml) : recordXml);
  // The other methods use the result of Response() without testing it, so the element must exist
  // before any of them runs.
  if (!FRecord.SelectSingleNode("eq:response")) {
    const TXMLNode response = FRecord.OwnerDocument().CreateElement("eq:response", QuestionnaireEqNamespaceURI);
    FRecord.AppendChild(response);
  }
  // A missing or unreadable publishtypeid counts as 0, which MaySave and CanSubmit treat as still
  // open.
  FState = StrToIntDef(FRecord.GetAttribute("publishtypeid"), 0);
  // One warning at most is kept, and the order decides which: a submitted response past its due
  // date reports the submission. Administrators skip the first two but are still told when surveys
  // are not enabled.
  if (!FOptions.Administrator && FState == qrsSubmitted)
    FLoadWarning = ResponseText(SPromptSubmitted);
  else if (!FOptions.Administrator && FExpired)
    FLoadWarning = ResponseText(SPromptExpired);
  else if (!FOptions.SurveysEnabled && !FOptions.Preview)
    FLoadWarning = ResponseText(SPromptNoSurveys);
  // Taken after the eq:response was added, so the kept text includes it; Save and Submit renew it.
  FRecordText = FRecord.Xml();
  FModified = false;
  BuildTree();
}

// Attachments not yet uploaded have temporary copies on disk, and these go with the model.
TQuestionnaireResponseEditorModel::~TQuestionnaireResponseEditorModel() { DeleteTemporaryFiles(); }

// Looked up afresh at each call, because ImportQuestionnaire replaces the element and a node kept
// from before would belong to the old response.
TXMLNode TQuestionnaireResponseEditorModel::Response() const { return FRecord.SelectSingleNode("eq:response"); }

std::string TQuestionnaireResponseEditorModel::PageBaseFolder() { return GWebRootFolder + "questionnaire/"; }

// ---- Tree -------------------------------------------------------------------------------------------

bool TQuestionnaireResponseEditorModel::Visible(const TXMLNode& element) const {
  // The mere presence of enabled or deleted hides an element, whatever its value. The private
  // attribute hides it only with the value 1, and not from an administrator.
  return !element.HasAttribute("enabled") && !element.HasAttribute("deleted") &&
         (element.GetAttribute("private") != "1" || FOptions.Administrator);
}

// Fills FNodes so that each node stands directly before what lies below it, the order that
// PreviousQuestion and NextQuestion walk. Index 0 is the eq:sections element with parent -1, and
// the sections hang below it at depth 1. A survey without eq:sections leaves the list empty.
void TQuestionnaireResponseEditorModel::BuildTree() {
  FNodes.clear();
  const TXMLNode sections = FQuestionnaire.SelectSingleNode("eq:sections");
  if (!sections) return;
  FNodes.push_back({sections, -1, 0, FQuestionnaire.GetAttribute("name"), 0, 0});
  for (const TXMLNode& section : ChildElementsNamed(sections, "eq:section")) {
    if (!Visible(section)) continue;
    const bool isPrivate = section.GetAttribute("private") == "1";
    FNodes.push_back({section, 0, 1,
                      CaptionOf(section.GetAttribute("number"),
                                StringReplace(section.GetAttribute("name"), "<br />", " ", rfReplaceAll)),
                      isPrivate ? 3 : 1, 0});
    // The section was pushed just above, so its index is the last one; its items must follow
    // before the next section is pushed.
    AddChildren(static_cast<int>(FNodes.size()) - 1, section, {}, isPrivate);
  }
  RefreshStates();
}

// Called without an item, it gathers the section's items that name no parent; called with one, it
// gathers the items of all sections that name it as parent. Each child is pushed before the call
// for its own children, which gives the top-down order of FNodes.
void TQuestionnaireResponseEditorModel::AddChildren(int parent, const TXMLNode& section, const TXMLNode& item,
                                                    bool sectionPrivate) {
  const std::string parentId = item ? item.GetAttribute("questionid") : std::string();
  // Sub-items may stand in any section.
  std::vector<TXMLNode> children;
  if (item) {
    // The test for an empty parentId matters: items at the top have an empty parentquestionid, so
    // an item without a questionid would otherwise take all of them as its children.
    for (const TXMLNode& s : ChildElementsNamed(FQuestionnaire.SelectSingleNode("eq:sections"), "eq:section"))
      for (const TXMLNode& child : ChildElementsNamed(s))
        if (IsQuestionItem(child) && child.GetAttribute("parentquestionid") == parentId && !parentId.empty())
          children.push_back(child);
  } else {
    for (const TXMLNode& child : ChildElementsNamed(section))
      if (IsQuestionItem(child) && child.GetAttribute("parentquestionid").empty()) children.push_back(child);
  }
  for (const TXMLNode& child : children) {
    // Skipping here also leaves out the sub-items of a hidden item, since the recursive call is
    // not reached.
    if (!Visible(child)) continue;
    // A private section marks everything below it, while an item's own flag changes only its own
    // image, because the recursion passes on sectionPrivate.
    const bool isPrivate = sectionPrivate || child.GetAttribute("private") == "1";
    const bool table = child.NodeName() == "eq:table";
    // Parents are referred to by index rather than by reference, since push_back may move the
    // stored nodes.
    FNodes.push_back({child, parent, FNodes[parent].Depth + 1,
                      CaptionOf(child.GetAttribute("number"), HtmlToSingleLine(QuestionText(child))),
                      table ? (isPrivate ? 6 : 5) : (isPrivate ? 4 : 2), 0});
    if (FNodes.size() > 100000) return;  // a cycle of parents in a damaged survey
    AddChildren(static_cast<int>(FNodes.size()) - 1, section, child, sectionPrivate);
  }
}

// Returns nothing for an empty id or an unanswered question, so the result must be tested. If
// several answers carried the id, the first would be used.
TXMLNode TQuestionnaireResponseEditorModel::AnswerOf(const std::string& questionId) const {
  if (questionId.empty()) return {};
  return Response().SelectSingleNode("eq:answer[@questionid=" + XPathStringLiteral(questionId) + "]");
}

// Attachments marked as deleted no longer count, even though they stay in the record until the
// next Save. A comment alone does not make a question answered.
bool TQuestionnaireResponseEditorModel::IsAnswered(const TXMLNode& element) const {
  const TXMLNode answer = AnswerOf(element.GetAttribute("questionid"));
  if (!answer) return false;
  if (element.GetAttribute("type") == "attachment")
    return static_cast<bool>(answer.SelectSingleNode("eq:value | eq:attachment[not(@deleted)]"));
  return answer.HasAttribute("text") || static_cast<bool>(answer.SelectSingleNode("eq:value"));
}

// Marks are 3 for answered, 2 for an open required item and 1 for an open optional one; sections,
// and everything in a preview, stay at 0. A table is judged by its cells: one open required cell
// makes it 2, open optional cells alone make it 1.
void TQuestionnaireResponseEditorModel::RefreshStates() {
  for (TResponseNode& node : FNodes) {
    node.StateImage = 0;
    if (FOptions.Preview || !node.IsItem()) continue;
    if (node.Element.NodeName() == "eq:question") {
      node.StateImage = IsAnswered(node.Element) ? 3 : node.Element.GetAttribute("required") == "1" ? 2 : 1;
      continue;
    }
    const int rows = node.Element.SelectNodes("eq:rows/eq:row").Count();
    const int cols = node.Element.SelectNodes("eq:columns/eq:column").Count();
    bool all = true, requiredOpen = false;
    // Cells outside the present rows and columns are ignored: in a table of 2 rows and 3 columns a
    // cell with row 3 does not count. A table with no cell inside these bounds leaves all true and
    // is marked 3.
    for (const TXMLNode& cell : node.Element.SelectNodes("eq:cells/eq:cell[(@row <= " + std::to_string(rows) +
                                                         ") and (@col <= " + std::to_string(cols) + ")]")) {
      if (IsAnswered(cell)) continue;
      all = false;
      requiredOpen = requiredOpen || cell.GetAttribute("required") == "1";
    }
    node.StateImage = all ? 3 : requiredOpen ? 2 : 1;
  }
}

// Sections are passed over; -1 means there is no question before this one, and the same holds for
// NextQuestion at the other end.
int TQuestionnaireResponseEditorModel::PreviousQuestion(int node) const {
  for (int i = node - 1; i >= 0; --i)
    if (FNodes[i].IsItem()) return i;
  return -1;
}

int TQuestionnaireResponseEditorModel::NextQuestion(int node) const {
  for (int i = node + 1; i < static_cast<int>(FNodes.size()); ++i)
    if (FNodes[i].IsItem()) return i;
  return -1;
}

// ---- Pages ------------------------------------------------------------------------------------------

std::string TQuestionnaireResponseEditorModel::RenderPage(int node, bool editMode) const {
  if (node < 0 || node >= static_cast<int>(FNodes.size())) return {};
  const TXMLNode element = FNodes[node].Element;
  // Copies of the answers go into the questionnaire for the rendering and leave it afterwards.
  std::vector<TXMLNode> targets;
  // The search on the next line finds descendants only, so the element itself has to be added
  // here. The list is complete before the first answer is inserted.
  if (FNodes[node].IsItem() || element.NodeName() == "eq:cell") targets.push_back(element);
  for (const TXMLNode& below : element.SelectNodes(".//eq:question | .//eq:table | .//eq:cell")) targets.push_back(below);
  const TXMLDocument document = FQuestionnaire.OwnerDocument();
  // The answers belong to the record's document, and a node can only be appended within its own
  // document, hence the deep import.
  for (const TXMLNode& target : targets)
    if (const TXMLNode answer = AnswerOf(target.GetAttribute("questionid")))
      target.AppendChild(document.ImportNode(answer, true));
  // A preview is drawn as editable whatever the caller asks, although ReadBack takes nothing from
  // it.
  element.SetAttribute("editmode", editMode || FOptions.Preview ? "true" : "false");
  element.SetAttribute("isadmin", FOptions.Administrator ? "true" : "false");
  std::string html;
  try {
    TXSLProcessor processor = GetStylesheet(GXslRootFolder + "questionnaire/questionnaire.xsl").CreateProcessor();
    // The transform starts at the node's element, so the whole survey is passed beside it as a
    // parameter.
    processor.AddParameter("Questionnaire", TXSLValue(FQuestionnaire));
    html = processor.Transform(element);
  } catch (...) {
    // A failed transform must leave the survey as clean as a successful one, so the same removal
    // is done before the error is passed on.
    for (const TXMLNode& answer : FQuestionnaire.SelectNodes("//eq:answer")) answer.ParentNode().RemoveChild(answer);
    element.RemoveAttribute("editmode");
    element.RemoveAttribute("isadmin");
    throw;
  }
  // Copies left behind would show twice at the next rendering and would enter the survey text that
  // the workbook export and import are given. The method is const, yet it changes the survey for
  // the length of the call.
  for (const TXMLNode& answer : FQuestionnaire.SelectNodes("//eq:answer")) answer.ParentNode().RemoveChild(answer);
  element.RemoveAttribute("editmode");
  element.RemoveAttribute("isadmin");
  return html;
}

// Covers items directly below a section and the cells of its tables. Hidden elements are found as
// well, since Visible is not asked; an unknown id gives nothing.
TXMLNode TQuestionnaireResponseEditorModel::ElementOfQuestionId(const std::string& questionId) const {
  return FQuestionnaire.SelectSingleNode("eq:sections/eq:section/*[@questionid=" + XPathStringLiteral(questionId) +
                                         "] | eq:sections/eq:section/eq:table/eq:cells/eq:cell[@questionid=" +
                                         XPathStringLiteral(questionId) + "]");
}

// Keeps to one eq:answer per questionid, the one that AnswerOf will find. An empty id finds
// nothing there, so each call with one would append another answer; ReadBack skips fields without
// an id for that reason.
TXMLNode TQuestionnaireResponseEditorModel::FindOrAppendAnswer(const std::string& questionId) {
  if (TXMLNode answer = AnswerOf(questionId)) return answer;
  const TXMLNode answer = FRecord.OwnerDocument().CreateElement("eq:answer", QuestionnaireEqNamespaceURI);
  answer.SetAttribute("questionid", questionId);
  return Response().AppendChild(answer);
}

// Returns the message to show, or an empty string when the value is accepted.
std::string TQuestionnaireResponseEditorModel::NumberRefusal(const TXMLNode& element, const std::string& value) const {
  const TFormatSettings& settings = FormatSettings();
  // TryStrToFloat reads the local notation, so with a comma as separator "2.5" is checked as
  // "2,5".
  const std::string local = StringReplace(value, ".", std::string(1, settings.DecimalSeparator), rfReplaceAll);
  Extended number;
  if (!TryStrToFloat(local, number, settings)) return Format(ResponseText(SErrorInvalidNumber), {value});
  const std::string minValue = element.GetAttribute("minvalue");
  const std::string maxValue = element.GetAttribute("maxvalue");
  // An unreadable limit falls back to the number itself, and a number is neither below nor above
  // itself, so such a limit refuses nothing. The limits themselves are allowed values.
  if (!minValue.empty() && number < XmlStrToFloatDef(minValue, number)) return Format(ResponseText(SErrorNumberTooLow), {minValue});
  if (!maxValue.empty() && number > XmlStrToFloatDef(maxValue, number)) return Format(ResponseText(SErrorNumberTooHigh), {maxValue});
  const std::string digitsText = element.GetAttribute("significantdigits");
  if (!digitsText.empty()) {
    // What is counted is the digits after the separator: with significantdigits 2, "3.145" has
    // three and is refused, while "314.5" has one and passes. An unreadable setting counts as 0
    // and so allows no decimals.
    const int digits = StrToIntDef(digitsText, 0);
    const size_t separator = local.find(settings.DecimalSeparator);
    if (separator != std::string::npos && static_cast<int>(local.size() - separator - 1) > digits)
      return Format(ResponseText(SErrorTooManySignificantDigits), {digits});
  }
  return {};
}

// Clears the answers of the node and of what lies below it, then enters what the page holds, so
// that an emptied field loses its old answer. The result is the refusal of the first invalid
// number, whose field name goes to failedField, or an empty string.
std::string TQuestionnaireResponseEditorModel::ReadBack(int node, const TBrowserSnapshot& page,
                                                        std::string* failedField) {
  // Without this test a page that holds no form would bring no fields, and the clearing below
  // would wipe the answers.
  if (node < 0 || node >= static_cast<int>(FNodes.size()) || page.Forms.empty() || FOptions.Preview) return {};
  const TXMLNode element = FNodes[node].Element;
  const std::string before = Response().Xml();
  // The answers of the node and of everything below it are read anew (attachments stay).
  std::vector<TXMLNode> cleared;
  // As in RenderPage, the descendant search does not include the element itself.
  if (element.HasAttribute("questionid")) cleared.push_back(element);
  for (const TXMLNode& below : element.SelectNodes(".//*[@questionid]")) cleared.push_back(below);
  // A comment is read anew only where the page has its field: one the page does not show stays.
  std::set<std::string> commentFields;
  for (const TBrowserField& field : page.Fields)
    if (field.Form == 0 && PageFieldNamePart(field.Name, "IsComment") == "true")
      commentFields.insert(PageFieldNamePart(field.Name, "QuestionID"));
  for (const TXMLNode& item : cleared)
    if (const TXMLNode answer = AnswerOf(item.GetAttribute("questionid"))) {
      answer.RemoveAttribute("text");
      if (commentFields.count(item.GetAttribute("questionid"))) answer.RemoveAttribute("comment");
      for (const TXMLNode& value : answer.SelectNodes("eq:value")) answer.RemoveChild(value);
    }
  std::string refusal;
  for (const TBrowserField& field : page.Fields) {
    // Fields are taken from the first form of the page only.
    if (field.Form != 0) continue;
    std::string value;
    // A box or radio button has its Value whether ticked or not, so Checked decides; an unticked
    // one is turned into an empty value and skipped below.
    const bool option = field.Type == "checkbox" || field.Type == "radio";
    if (option)
      value = field.Checked ? field.Value : std::string();
    else
      value = field.Value;
    value = CleanPageValue(value);
    const std::string questionId = PageFieldNamePart(field.Name, "QuestionID");
    // Skipping an empty value is what deletes an answer: the old one was cleared above and nothing
    // replaces it.
    if (value.empty() || questionId.empty() || PageFieldNamePart(field.Name, "IsHidden") == "true") continue;
    const TXMLNode item = ElementOfQuestionId(questionId);
    // Tested before the question's type, because the comment field bears the same QuestionID; a
    // comment on a number question would otherwise be checked as a number.
    if (PageFieldNamePart(field.Name, "IsComment") == "true") {
      FindOrAppendAnswer(questionId).SetAttribute("comment", StringReplace(value, "\r\n", "<br />", rfReplaceAll));
    } else if (option || field.Type.rfind("select", 0) == 0) {
      const TXMLNode answer = FindOrAppendAnswer(questionId);
      // Several ticked boxes of one question gather as eq:value elements below a single answer,
      // and an option already entered is not added again.
      if (!answer.SelectSingleNode("eq:value[@optionid=" + XPathStringLiteral(value) + "]")) {
        const TXMLNode v = FRecord.OwnerDocument().CreateElement("eq:value", QuestionnaireEqNamespaceURI);
        v.SetAttribute("optionid", value);
        answer.AppendChild(v);
      }
    } else if (item && item.GetAttribute("type") == "number") {
      refusal = NumberRefusal(item, value);
      if (!refusal.empty()) {
        if (failedField) *failedField = field.Name;
        // Reading ends at the refused number: the fields before it are already stored, while the
        // answers to it and to the fields after it stay cleared until the page is read again.
        break;
      }
      // The value is stored as it came from the page; the local form made in NumberRefusal was for
      // checking only.
      FindOrAppendAnswer(questionId).SetAttribute("text", value);
    } else {
      FindOrAppendAnswer(questionId).SetAttribute("text", StringReplace(value, "\r\n", "<br />", rfReplaceAll));
    }
  }
  // Removes the answers for which nothing came back. One that still has a child stays, even if
  // that is an attachment marked as deleted, which DeleteRemovedAttachments has yet to find.
  for (const TXMLNode& empty : Response().SelectNodes("eq:answer[(not(@text)) and (not(@comment)) and (not(*))]"))
    Response().RemoveChild(empty);
  // The page runs no script to say that the user typed: a changed response is a modified one.
  if (Response().Xml() != before) FModified = true;
  RefreshStates();
  return refusal;
}

// ---- Saving -----------------------------------------------------------------------------------------

bool TQuestionnaireResponseEditorModel::CanSave() const { return FModified && MaySave(); }

// An administrator may save in any state and after the due date, but not with surveys disabled or
// in a preview. Anyone else needs state 0, 1 or 3 and a due date still ahead.
bool TQuestionnaireResponseEditorModel::MaySave() const {
  if (!FOptions.SurveysEnabled || FOptions.Preview) return false;
  if (FOptions.Administrator) return true;
  return (FState == 0 || FState == 1 || FState == 3) && !FExpired;
}

bool TQuestionnaireResponseEditorModel::CanSubmit() const {
  // Stricter than MaySave, and for administrators too: a response in state 3 has to be saved
  // first, which moves it to state 1.
  return FState <= 1 && FOptions.SurveysEnabled && !FOptions.Preview && (FOptions.Administrator || !FExpired);
}

// Reads the survey and not FNodes, so private elements are left out even for an administrator
// whose tree lists them. An empty string means that nothing stands in the way.
std::string TQuestionnaireResponseEditorModel::SubmitRefusal() const {
  if (FState == qrsSubmitted) return ResponseText(SErrorAlreadyPublished);
  const std::string open = "eq:sections/eq:section[(not(@deleted)) and ((not(@private)) or (@private != \"1\"))]";
  for (const TXMLNode& question :
       FQuestionnaire.SelectNodes(open + "/eq:question[(not(@enabled)) and (not(@deleted)) and ((not(@private)) or "
                                         "(@private != \"1\")) and (@required = \"1\")]"))
    if (!IsAnswered(question)) return ResponseText(SErrorNotComplete);
  for (const TXMLNode& table : FQuestionnaire.SelectNodes(
           open + "/eq:table[(not(@enabled)) and (not(@deleted)) and ((not(@private)) or (@private != \"1\"))]")) {
    // The same bounds as in RefreshStates, so a cell outside the table's present size cannot block
    // the submission.
    const int rows = table.SelectNodes("eq:rows/eq:row").Count();
    const int cols = table.SelectNodes("eq:columns/eq:column").Count();
    for (const TXMLNode& cell : table.SelectNodes("eq:cells/eq:cell[(@row <= " + std::to_string(rows) +
                                                  ") and (@col <= " + std::to_string(cols) + ") and (@required = \"1\")]"))
      if (!IsAnswered(cell)) return ResponseText(SErrorNotComplete);
  }
  return {};
}

void TQuestionnaireResponseEditorModel::Save(TQuarnelServer& server) {
  // Changed before the attributes are copied to the head, so that the update carries the new
  // state. An administrator's save of a response in another state leaves that state alone.
  if (FState == 0 || FState == 3) {
    FState = 1;
    FRecord.SetAttribute("publishtypeid", "1");
  }
  // Must come before the response is packed: the uploads write the service's attachment ids into
  // the record, and the packed text has to contain them.
  UploadNewAttachments(server);
  const TXMLNode head = LoadXML(NewRecordXml);
  CopyAttributes(FRecord, head);
  // A new record does not name its survey yet, so the id is taken from the survey wrapper.
  if (head.GetAttribute("eventquestionnaireid").empty())
    head.SetAttribute("eventquestionnaireid", FSurvey.GetAttribute("eventquestionnaireid"));
  const TXMLNode response = LoadQuestionnaireXML(Response().Xml());
  // Removed from the sent copy only. The record keeps the marked attachments, because their ids
  // are needed for the deletion after the update.
  for (const TXMLNode& removed : response.SelectNodes("eq:answer/eq:attachment[@deleted]"))
    removed.ParentNode().RemoveChild(removed);
  AppendPackedCData(head, response.Xml());
  const TXMLNode saved = ReplyItem(server, head.Xml(), "qn:eventquestionnaireattendee");
  // The first save brings the eventquestionnaireattendeeid here, which later saves and Submit send
  // along. Attributes missing from the answer keep their old value.
  for (const char* name : {"eventquestionnaireattendeeid", "revision", "revisiondatetime", "publishdatetime"})
    if (saved.HasAttribute(name)) FRecord.SetAttribute(name, saved.GetAttribute(name));
  // Done after the update was accepted, so a failed save does not delete files to which the stored
  // response still refers.
  DeleteRemovedAttachments(server);
  FRecordText = FRecord.Xml();
  FModified = false;
  FSaved = true;
}

void TQuestionnaireResponseEditorModel::Submit(TQuarnelServer& server) {
  // The request carries the record's id and the new state but no answers, and neither CanSubmit
  // nor SubmitRefusal is asked here. The caller has to save and check first.
  const TXMLNode request = LoadXML("<qn:publishquestionnaireattendee xmlns:qn=\"quarnel-node-2.2\" />");
  request.SetAttribute("publishtypeid", "2");
  request.SetAttribute("eventquestionnaireattendeeid", FRecord.GetAttribute("eventquestionnaireattendeeid"));
  const TXMLNode reply = ReplyItem(server, request.Xml(), "qn:publishquestionnaireattendee");
  // The service's own state is taken over if it gives one; an answer without publishtypeid is
  // recorded as "2".
  FRecord.SetAttribute("publishtypeid", reply.GetAttribute("publishtypeid").empty() ? "2" : reply.GetAttribute("publishtypeid"));
  if (reply.HasAttribute("publishdatetime")) FRecord.SetAttribute("publishdatetime", reply.GetAttribute("publishdatetime"));
  FRecordText = FRecord.Xml();
  FState = qrsSubmitted;
  FSaved = true;
}

// ---- Attachments ------------------------------------------------------------------------------------

void TQuestionnaireResponseEditorModel::InsertAttachments(const std::string& questionId,
                                                          const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    const std::string temp = MakeTempUploadFileName(file);
    std::error_code error;
    // A failed copy may leave a partial file, so it is deleted before the error is raised. Files
    // earlier in the list remain attached.
    if (!std::filesystem::copy_file(file, temp, std::filesystem::copy_options::overwrite_existing, error) || error) {
      DeleteFile(temp);
      throw EQuestionnaireError(Format(ResponseText(::SErrorCouldNotCopy), {file}));
    }
    // The copy may go up: it is this run's own file, made from the user's choice.
    AllowUploadFile(temp);
    const TXMLNode attachment = FRecord.OwnerDocument().CreateElement("eq:attachment", QuestionnaireEqNamespaceURI);
    // The user's own path is kept beside the copy's, because the upload takes the attachment's
    // name from it.
    attachment.SetAttribute("filename", file);
    attachment.SetAttribute("tempfilename", temp);
    // Until the upload brings an id from the service, this number is the only handle on the
    // attachment, and TempAttachment searches by it. The counter rises before use, so numbers are
    // not repeated within this model.
    attachment.SetAttribute("tempattachmentid", std::to_string(++FLastTempAttachmentId));
    FindOrAppendAnswer(questionId).AppendChild(attachment);
    FModified = true;
  }
  RefreshStates();
}

TXMLNode TQuestionnaireResponseEditorModel::TempAttachment(int tempAttachmentId) const {
  return Response().SelectSingleNode("eq:answer/eq:attachment[@tempattachmentid = \"" +
                                     std::to_string(tempAttachmentId) + "\"]");
}

// The counterpart of TempAttachment for files already sent: an upload sets this id and removes the
// temporary one, so an attachment is found by one or the other.
TXMLNode TQuestionnaireResponseEditorModel::UploadedAttachment(const std::string& attachmentId) const {
  return Response().SelectSingleNode("eq:answer/eq:attachment[@eventquestionnaireattachmentid = " +
                                     XPathStringLiteral(attachmentId) + "]");
}

void TQuestionnaireResponseEditorModel::RemoveAttachment(const TXMLNode& attachment) {
  if (!attachment) return;
  const std::string temp = attachment.GetAttribute("tempfilename");
  // An unsent attachment loses its copy at once; an uploaded one has no tempfilename any more, and
  // its file on the service waits for the next Save.
  if (!temp.empty() && FileExists(temp)) {
    DeleteFile(temp);
    ForgetUploadFile(temp);
  }
  // The element is marked rather than removed, so that Save can still tell the service which file
  // to delete. UploadNewAttachments passes over marked ones.
  attachment.SetAttribute("deleted", "true");
  FModified = true;
  RefreshStates();
}

// The tempfilename attributes stay behind and then name files that are gone, so this is meant for
// a response about to be dropped, as in the destructor and on import.
void TQuestionnaireResponseEditorModel::DeleteTemporaryFiles() const {
  if (!FRecord) return;
  for (const TXMLNode& attachment : FRecord.SelectNodes("eq:response/eq:answer/eq:attachment[@tempfilename]")) {
    const std::string temp = attachment.GetAttribute("tempfilename");
    DeleteFile(temp);
    ForgetUploadFile(temp);
  }
}

void TQuestionnaireResponseEditorModel::UploadNewAttachments(TQuarnelServer& server) {
  // A wait form per file; every one still shown is closed however the uploads end.
  struct TWaitForms {
    IQuarnelServerUI& UI;
    int Shown = 0;
    // Runs on an exception as well, and hides as many forms as were counted. Forms stay open until
    // the end, so after three files there are three to hide.
    ~TWaitForms() {
      for (; Shown > 0; --Shown) UI.HideWaitForm();
    }
  } waits{server.UI()};
  // Attachments that already have an id from the service are passed over, so after a failure
  // halfway the next Save sends only the remaining ones.
  for (const TXMLNode& attachment :
       Response().SelectNodes("eq:answer/eq:attachment[(not(@deleted)) and (not(@eventquestionnaireattachmentid))]")) {
    waits.UI.ShowWaitForm(ResponseText(SResponseWaitCaption),
                          Format(ResponseText(SResponseWaitUploadingFile), {ExtractFileName(attachment.GetAttribute("filename"))}));
    ++waits.Shown;
    const TXMLNode request = LoadXML("<qn:uploadeventquestionnaireattachment xmlns:qn=\"quarnel-node-2.2\"/>");
    request.SetAttribute("eventquestionnaireattendeeid", FRecord.GetAttribute("eventquestionnaireattendeeid"));
    request.SetAttribute("eventquestionnaireid", FSurvey.GetAttribute("eventquestionnaireid"));
    request.SetAttribute("name", ExtractFileName(attachment.GetAttribute("filename")));
    if (!attachment.GetAttribute("description").empty())
      request.SetAttribute("description", attachment.GetAttribute("description"));
    request.SetAttribute("filename", attachment.GetAttribute("filename"));
    request.SetAttribute("tempfilename", attachment.GetAttribute("tempfilename"));
    request.SetAttribute("updatedfile", "true");
    std::string reply;
    UploadAttachment(server, request, reply);
    const TXMLNode item = ItemOfReply(server, reply, "qn:uploadeventquestionnaireattachment");
    // Without this id the file would be uploaded again at the next Save and could not be named in
    // a deletion.
    if (item.GetAttribute("eventquestionnaireattachmentid").empty())
      throw EQuestionnaireError(ResponseText(SErrorInvalidReply));
    // The service's filename, if given, replaces the user's path here, so the request above must
    // have read it first.
    for (const char* name : {"eventquestionnaireattachmentid", "filename", "fileid", "href", "filesize"})
      if (item.HasAttribute(name)) attachment.SetAttribute(name, item.GetAttribute(name));
    attachment.RemoveAttribute("tempattachmentid");
    // UploadAttachment kept the copy it sent: it is not needed any more.
    const std::string temp = attachment.GetAttribute("tempfilename");
    DeleteFile(temp);
    ForgetUploadFile(temp);
    attachment.RemoveAttribute("tempfilename");
  }
}

void TQuestionnaireResponseEditorModel::DeleteRemovedAttachments(TQuarnelServer& server) {
  const TXMLNode request = LoadXML("<qn:deletequestionnaireattachments xmlns:qn=\"quarnel-node-2.2\" />");
  bool any = false;
  for (const TXMLNode& attachment : Response().SelectNodes("eq:answer/eq:attachment[@deleted]")) {
    const std::string temp = attachment.GetAttribute("tempfilename");
    if (!temp.empty()) DeleteFile(temp);
    const std::string id = attachment.GetAttribute("eventquestionnaireattachmentid");
    // An attachment that was never uploaded has no id and simply leaves the record; only the
    // others are reported to the service.
    if (!id.empty()) {
      const TXMLNode entry = request.OwnerDocument().CreateElement("qn:deletequestionnaireattachment", QuestionnaireQnNamespaceURI);
      entry.SetAttribute("eventquestionnaireattachmentid", id);
      request.AppendChild(entry);
      any = true;
    }
    attachment.ParentNode().RemoveChild(attachment);
  }
  if (any) {
    std::string reply;
    server.SendUpdate(request.Xml(), reply);
    // The parsed reply is not used; parsing it is what raises an error reported by the service.
    server.ParseReply(reply);
  }
}

// ---- Workbook ---------------------------------------------------------------------------------------

bool TQuestionnaireResponseEditorModel::CanExchangeSpreadsheet() const {
  // Asks neither for the due date nor for the state, so a response that can no longer be changed
  // may still be exported.
  return !FOptions.Preview && (FOptions.Administrator || FOptions.MaySpreadsheet);
}

bool TQuestionnaireResponseEditorModel::CanImportSpreadsheet() const {
  // Importing replaces the answers, so it needs an open response. The state test stands outside
  // the bracket and binds administrators too, unlike in MaySave.
  return FOptions.SurveysEnabled && !FOptions.Preview &&
         (FOptions.Administrator || (!FExpired && FOptions.MaySpreadsheet)) && (FState == 0 || FState == 1 || FState == 3);
}

bool TQuestionnaireResponseEditorModel::ExportQuestionnaire(TQuarnelServer& server, const std::string& fileName) {
  // A section without a name ends the export with false before a revision is used up or anything
  // is sent.
  for (const TXMLNode& section : ExportedQuestionnaireSections(FQuestionnaire))
    if (section.GetAttribute("name").empty()) return false;
  if (Lower(ExtractFileExt(fileName)) != ".xls") throw EQuestionnaireError(ResponseText(SErrorInvalidExcelExportFile));
  const std::string id = FSurvey.GetAttribute("eventquestionnaireid");
  // A missing or unreadable revision counts as 0, so the first export gets 1, and one after
  // revision 4 gets 5.
  const std::string revision = IntToStr(StrToIntDef(FSurvey.GetAttribute("excelexportrevision"), 0) + 1);
  const TXMLNode request = LoadXML("<qn:questionnaireexcelexportrevision xmlns:qn=\"quarnel-node-2.2\" />");
  request.SetAttribute("eventquestionnaireid", id);
  request.SetAttribute("excelexportrevision", revision);
  // The service learns the new revision before the workbook is written, and the survey takes it
  // only once the reply has been read. A failed request therefore leaves both the old number and
  // the file on disk as they were.
  server.ParseReply(server.SendRequest("<qn:update xmlns:qn=\"quarnel-node-2.2\">" + request.Xml() + "</qn:update>"));
  FSurvey.SetAttribute("excelexportrevision", revision);
  TEventQuestionnaireExporter().Export(FQuestionnaire.Xml(), fileName, id, revision, FileExists(fileName));
  return true;
}

bool TQuestionnaireResponseEditorModel::ImportQuestionnaire(const std::string& fileName,
                                                            const std::function<bool(const std::string&)>& askYesNo) {
  const std::string ext = Lower(ExtractFileExt(fileName));
  // Both workbook formats can be read, although the export writes .xls only; the extension is
  // compared in lower case, so .XLS is accepted too.
  if ((ext != ".xls" && ext != ".xlsx") || !FileExists(fileName)) throw EQuestionnaireError(ResponseText(SErrorInvalidExcelFile));
  TEventQuestionnaireImporter importer(askYesNo);
  // The importer gets the survey as text along with the revision of the last export, so it works
  // on its own copy and not on FQuestionnaire.
  const TXMLNode imported = importer.Import(FQuestionnaire.Xml(), fileName, FSurvey.GetAttribute("eventquestionnaireid"),
                                            FSurvey.GetAttribute("excelexportrevision"));
  // Nothing has been changed at this point, so false means the old response is still in place.
  if (!imported) return false;
  // Unsent copies of the replaced response's attachments go with it.
  DeleteTemporaryFiles();
  // Comes after DeleteTemporaryFiles, which finds the copies through the old response. The
  // imported element is from another document and must be imported into the record's before it can
  // take the old one's place.
  FRecord.ReplaceChild(FRecord.OwnerDocument().ImportNode(imported, true), Response());
  FModified = true;
  RefreshStates();
  return true;
}
