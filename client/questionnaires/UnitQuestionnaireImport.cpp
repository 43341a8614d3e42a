/*
 * Checks the question rows read from an import file and turns them into a document of survey
 * questions, grouped into sections if wanted. ValidateImportedRows removes rejected rows from the
 * very tree that ImportedQuestionsXml reads afterwards, so it has to run first: the second step
 * does not look at the invalid mark itself.
 */
#include "client/questionnaires/UnitQuestionnaireImport.h"

#include <functional>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr const char* ImportClassName = "TFormQuestionnaireImportQuestions";

std::string ImportText(const char* literal) { return Translate(ImportClassName, literal); }

// Returns a separate list, so callers can detach rows without upsetting a walk along the siblings.
// A null root gives an empty list, and children with another name are passed over.
std::vector<TXMLNode> ImportRows(const TXMLNode& root) {
  std::vector<TXMLNode> rows;
  if (!root) return rows;
  for (TXMLNode child = root.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && child.NodeName() == ImportQuestionRowElement) rows.push_back(child);
  return rows;
}

const char* Flag(bool on) { return on ? "1" : "0"; }

}  // namespace

void TQuestionImportOptions::ApplyTypeRule() {
  if (Type != iqtStatement) return;
  Required = AllowComment = AllowAttachments = CanScore = false;
}

std::vector<TFrameImportField> QuestionImportFields(bool sections) {
  std::vector<TFrameImportField> fields;
  if (sections) fields.push_back({ImportText(SCaptionImportSectionName), "section", 0, true, false, ImportText(SDefaultImportSectionName)});
  fields.push_back({ImportText(SCaptionImportQuestion), "name", 0, true, false, ""});
  return fields;
}

bool ValidateImportedRows(const TXMLNode& rows, const std::function<bool(const std::string& prompt)>& confirm) {
  const std::vector<TXMLNode> all = ImportRows(rows);
  if (all.empty()) throw EQuarnelError(ImportText(SErrorNoRecordsToImport));
  std::vector<TXMLNode> invalid;
  for (const TXMLNode& row : all)
    if (row.GetAttribute("invalid") == "true") invalid.push_back(row);
  // Tested before the question to the user, so confirm is called only when at least one valid row
  // would remain.
  if (invalid.size() == all.size()) throw EQuarnelError(ImportText(SErrorAllRecordsInvalid));
  if (invalid.empty()) return true;
  const int bad = static_cast<int>(invalid.size());
  const int good = static_cast<int>(all.size() - invalid.size());
  // With 10 rows of which 3 are invalid, the prompt gets 3 and 7. Refusing leaves the rows as they
  // were; agreeing detaches the 3.
  if (!confirm(Format(ImportText(SPromptInvalidRecords), {bad, good}))) return false;
  for (const TXMLNode& row : invalid) row.Detach();
  return true;
}

std::string ImportedQuestionsXml(const TXMLNode& rows, const TQuestionImportOptions& given) {
  const std::vector<TXMLNode> all = ImportRows(rows);
  if (all.empty()) return {};
  // The rule is applied to a copy, so a statement gets its answer flags cleared here even if the
  // caller did not do it, and the caller's options stay unchanged.
  TQuestionImportOptions options = given;
  options.ApplyTypeRule();
  const TXMLNode result = LoadXML("<eq:importedquestions xmlns:eq=\"quarnel-questionnaire-1.0\"/>");
  const TXMLDocument document = result.OwnerDocument();
  const char* type = options.Type == iqtStatement ? "statement" : options.Type == iqtLongAnswer ? "longtext" : "smalltext";
  for (const TXMLNode& row : all) {
    // Without sections the questions hang directly under the root element.
    TXMLNode target = result;
    if (options.Sections) {
      const std::string sectionName = row.GetAttribute("section");
      // Searches the sections made so far, so rows of one name share a section even when they are
      // not adjacent: names A, B, A give two sections, with the first and third question in A. The
      // comparison is exact, including case.
      target = TXMLNode();
      // Compared as elements, not through a selection: the name may hold any quote.
      for (TXMLNode section = result.FirstChild(); section && !target; section = section.NextSibling())
        if (section.GetAttribute("name") == sectionName) target = section;
      if (!target) {
        target = document.CreateElement("eq:section", QuestionnaireEqNamespaceURI);
        target.SetAttribute("name", sectionName);
        target.SetAttribute("private", Flag(options.Private));
        result.AppendChild(target);
      }
    }
    const TXMLNode question = document.CreateElement("eq:question", QuestionnaireEqNamespaceURI);
    question.SetAttribute("type", type);
    question.SetAttribute("private", Flag(options.Private));
    question.SetAttribute("required", Flag(options.Required));
    question.SetAttribute("allowcomment", Flag(options.AllowComment));
    question.SetAttribute("allowattachments", Flag(options.AllowAttachments));
    question.SetAttribute("canscore", Flag(options.CanScore));
    question.SetAttribute("canautoscore", "0");
    // A scored question starts with weight and maximum score 10; one without scoring gets weight 0
    // and no maxscore attribute.
    if (options.CanScore) {
      question.SetAttribute("weight", "10");
      question.SetAttribute("maxscore", "10");
    } else {
      question.SetAttribute("weight", "0");
    }
    const TXMLNode name = document.CreateElement("eq:name", QuestionnaireEqNamespaceURI);
    // In a CDATA section, characters such as < and & in the imported text remain plain text.
    name.AppendChild(document.CreateCDATASection(row.GetAttribute("name")));
    question.AppendChild(name);
    target.AppendChild(question);
  }
  return result.Xml();
}
