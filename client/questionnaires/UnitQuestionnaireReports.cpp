/*
 * Turns a survey, its attendees and their records into XML that reports can work on, along two
 * separate paths. For the style-sheet reports, BuildSurveyReportData merges answers and scores
 * into a copy of the survey and has both weight steps write their results into it, after which
 * TransformReport renders it. CollectReportAttachments reads such a document for its question ids
 * and hands out unique file names, which a build for export and the archive request both use. For
 * the custom reports, SurveyTableData joins a flattened survey with row-like records and passes
 * the text on to the report builder. Nothing is kept between calls; the state is in the XML nodes,
 * and several functions change the nodes they are given.
 */
#include "client/questionnaires/UnitQuestionnaireReports.h"

#include <cmath>
#include <set>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/shell/UnitProjectExports.h"
#include "client/shell/ExcelXMLReader.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "client/questionnaires/UnitQuestionnaireEvaluator.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string ReportsText(const char* literal) { return Translate(ReportsNamespace, literal); }

bool IsFlagged(const TXMLNode& element, const char* name, const char* value) { return element.GetAttribute(name) == value; }
// Any value except "0" counts as deleted, even an empty one. The custom report functions test for
// exactly "1" instead.
bool IsDeleted(const TXMLNode& element) {
  return element.HasAttribute("deleted") && element.GetAttribute("deleted") != "0";
}

// Gives the attribute value as a quoted XPath literal, ready to be put into a predicate; callers
// must not add quotes of their own.
std::string Id(const TXMLNode& element, const char* name = "questionid") {
  return XPathStringLiteral(element.GetAttribute(name));
}

// The record of a project attendee, enabled or not.
TXMLNode AnyRecordOf(const TXMLNode& records, const std::string& eventAttendeeId) {
  if (!records || eventAttendeeId.empty()) return {};
  EnsureQuestionnaireSelection(records);
  return records.SelectSingleNode("qn:questionnaireattendee[@eventattendeeid = " + XPathStringLiteral(eventAttendeeId) + "]");
}

std::string WeightText(int digits, Extended value) {
  if (value == 0) return "0";
  // Tests for zero again after rounding, so a weight that rounds away is written as a plain 0:
  // with two digits, 0.004 gives "0".
  const Extended rounded = RoundToDigits(digits, value);
  return rounded == 0 ? "0" : FloatToXmlStr(rounded);
}

// The items of a section the reports score: selected, and scored by hand or automatically.
TXMLNodeList ScoreableItems(const TXMLNode& section) {
  // Only the presence of the selected attribute counts, not its value. The path takes direct
  // children of the section, so a table counts once and its cells never count by themselves.
  return section.SelectNodes(
      "*[(self::eq:question or self::eq:table) and @selected and (@canscore = '1' or @canautoscore = '1')]");
}

}  // namespace

std::vector<TResponseReport> ResponseReports(const TXMLNode& definitions) {
  std::vector<TResponseReport> reports;
  if (!definitions) return reports;
  EnsureSelectionNamespace(definitions, "qnxsl", "xmlns:qnxsl=\"quarnel-2.2-xsl\"");
  // The href is joined to the root folder as it stands. No separator is added, so one of the two
  // has to bring it.
  for (const TXMLNode& report : definitions.SelectNodes("qnxsl:responsemanagement/qnxsl:responsereport"))
    reports.push_back({report.GetAttribute("name"), GXslRootFolder + report.GetAttribute("href"),
                       report.GetAttribute("includeanswers") == "true"});
  return reports;
}

int SurveyWeightDigits(const TXMLNode& survey) {
  // A null survey and a missing or unreadable number all give 0. Values out of range are moved to
  // the nearest limit: -3 becomes 0 and 12 becomes 8.
  const int digits = StrToIntDef(survey ? survey.GetAttribute("significantdigits") : std::string(), 0);
  return digits < 0 ? 0 : digits > 8 ? 8 : digits;
}

// ---- The report data ----------------------------------------------------------------------------

TXMLNode BuildSurveyReportData(const TSurveyReportSource& source, bool includeAnswers, bool exporting,
                               const TXMLNode& collectedAttachments) {
  // Going through the XML text gives a separate document, so removing items and adding answers
  // below leaves the source survey untouched.
  const TXMLNode wrapper = LoadQuestionnaireXML(source.Survey.Xml());
  const TXMLNode root = QuestionnaireRoot(wrapper);
  const TXMLDocument document = root.OwnerDocument();

  for (const TXMLNode& section : root.SelectNodes("eq:sections/eq:section")) {
    // An item stays only if it has a selected attribute and is not deleted. A section that loses
    // all its items this way stays, unless it is deleted itself.
    for (const TXMLNode& item : section.SelectNodes("eq:question | eq:table"))
      if (IsDeleted(item) || !item.HasAttribute("selected")) section.RemoveChild(item);
    if (IsDeleted(section)) section.ParentNode().RemoveChild(section);
  }

  const TXMLNode attendees = root.AppendChild(document.CreateElement("qn:attendees", QuestionnaireQnNamespaceURI));
  for (const TXMLNode& record : source.Checked)
    AppendNodeCopy(ProjectAttendee(source.ProjectAttendees, record.GetAttribute("eventattendeeid")), attendees);

  if (collectedAttachments) EnsureQuestionnaireSelection(collectedAttachments);
  // A table and each of its cells are separate targets with their own question ids, so answers and
  // scores are looked up for each of them. A table with four cells gives five targets.
  std::vector<TXMLNode> targets;
  for (const TXMLNode& item : root.SelectNodes("eq:sections/eq:section/*[self::eq:question or self::eq:table]")) {
    targets.push_back(item);
    if (item.NodeName() == "eq:table")
      for (const TXMLNode& cell : item.SelectNodes("eq:cells/eq:cell")) targets.push_back(cell);
  }
  for (const TXMLNode& target : targets) {
    // A workbook cell holds text, not markup: every item's text goes as one plain line.
    if (exporting) {
      // The text may be held in an eq:name child or in a name attribute; the child wins, and the
      // attribute is then left as it is.
      if (const TXMLNode name = target.SelectSingleNode("eq:name"))
        name.SetText(HtmlToSingleLine(name.Text()));
      else if (target.HasAttribute("name"))
        target.SetAttribute("name", HtmlToSingleLine(target.GetAttribute("name")));
    }
    const std::string id = Id(target);
    const bool number = IsFlagged(target, "type", "number");
    for (const TXMLNode& respondent : source.Checked) {
      if (!IsSurveyRespondent(respondent)) continue;
      const std::string respondentId = respondent.GetAttribute("eventattendeeid");
      const TXMLNode response = RecordDocument(respondent, "eq:response");
      const TXMLNode answer = response ? response.SelectSingleNode("eq:answer[@questionid = " + id + "]") : TXMLNode();
      TXMLNode copy;
      if (answer) {
        copy = target.AppendChild(document.ImportNode(answer, true));
        // The names come from CollectReportAttachments, which needs a report document to know the
        // questions. One must therefore have been built before this call can be given names. An
        // attachment that is not in the collection gets no exportfilename.
        if (exporting && collectedAttachments)
          for (const TXMLNode& attachment : copy.SelectNodes("eq:attachment[@eventquestionnaireattachmentid]"))
            if (const TXMLNode collected = collectedAttachments.SelectSingleNode(
                    "eq:attachment[@eventquestionnaireattachmentid = " + Id(attachment, "eventquestionnaireattachmentid") + "]"))
              attachment.SetAttribute("exportfilename", collected.GetAttribute("filename"));
        if (!includeAnswers) {
          if (!number) copy.RemoveAttribute("text");
          copy.RemoveAttribute("comment");
        }
      } else {
        // A respondent without an answer still gets an empty one, so every target holds one answer
        // element per checked respondent and scores given to a missing answer have a place to go.
        copy = target.AppendChild(document.CreateElement("eq:answer", QuestionnaireEqNamespaceURI));
      }
      copy.SetAttribute("eventattendeeid", respondentId);
      for (const TXMLNode& evaluator : source.Checked) {
        if (!IsSurveyEvaluator(evaluator)) continue;
        // Scores are stored with the evaluator, under the question and keyed by the respondent who
        // was scored. The lookup therefore starts at the evaluator's own record and uses the
        // respondent's id.
        const TXMLNode evaluation = RecordDocument(evaluator, "eq:evaluation");
        const TXMLNode score = evaluation ? evaluation.SelectSingleNode("eq:question[@questionid = " + id +
                                                                         "]/eq:evalscore[@eventattendeeid = " +
                                                                         XPathStringLiteral(respondentId) + "]")
                                          : TXMLNode();
        if (!score) continue;
        const TXMLNode scoreCopy = copy.AppendChild(document.ImportNode(score, true));
        // The attribute changes its meaning here: in the evaluation it names the respondent who
        // was scored, in the copy the evaluator who gave the score. The respondent is still known
        // from the answer around it.
        scoreCopy.SetAttribute("eventattendeeid", evaluator.GetAttribute("eventattendeeid"));
        if (!includeAnswers) scoreCopy.RemoveAttribute("comment");
      }
    }
  }

  // The order matters. This step appends an eq:effectiveweights element to each section with
  // items, and ComputeSectionWeights looks for that element and adds to it. The other way round,
  // such a section would end up with two of them.
  ComputeEvaluatorWeights(root, source.ProjectAttendees, source.Records, SurveyWeightDigits(source.Survey));
  ComputeSectionWeights(root, SurveyWeightDigits(source.Survey));
  return root;
}

// Shares 100 percent among the evaluators of each section. Evaluators without a weight of their
// own split what the explicit weights leave, and the selected ones are then scaled up to 100. Each
// call appends new elements, so it must run once per document.
void ComputeEvaluatorWeights(const TXMLNode& questionnaire, const TXMLNode& projectAttendees, const TXMLNode& records,
                             int digits) {
  EnsureQuestionnaireSelection(questionnaire);
  std::vector<TXMLNode> evaluators;
  if (projectAttendees) {
    EnsureQuestionnaireSelection(projectAttendees);
    for (const TXMLNode& attendee : projectAttendees.SelectNodes("qn:attendee")) {
      const TXMLNode record = AnyRecordOf(records, attendee.GetAttribute("eventattendeeid"));
      if (record && IsSurveyEvaluator(record)) evaluators.push_back(attendee);
    }
  }
  const TXMLDocument document = questionnaire.OwnerDocument();
  for (const TXMLNode& section : questionnaire.SelectNodes("eq:sections/eq:section[eq:question or eq:table]")) {
    const TXMLNode effective =
        section.AppendChild(document.CreateElement("eq:effectiveweights", QuestionnaireEqNamespaceURI));
    Extended explicitSum = 0, total = 0;
    // Starts with all evaluators and drops by one for each explicit weight. An explicit weight of
    // 0 counts as given, so that evaluator gets no share of the rest.
    int withoutWeight = static_cast<int>(evaluators.size());
    struct TEntry {
      TXMLNode Element;
      Extended Weight;
      bool Auto;
    };
    std::vector<TEntry> entries;
    for (const TXMLNode& evaluator : evaluators) {
      const std::string id = evaluator.GetAttribute("eventattendeeid");
      const TXMLNode weight = section.SelectSingleNode("eq:weights/eq:weight[@eventattendeeid = " + XPathStringLiteral(id) + "]");
      Extended w = 0;
      if (weight) {
        w = XmlStrToFloat(weight.GetAttribute("value"));
        explicitSum += w;
        --withoutWeight;
      }
      // The skip comes after the sums on purpose: evaluators who are not selected still take part
      // in splitting the 100 percent, they just get no entry. Moving it up would change the shares
      // of the others.
      if (evaluator.GetAttribute("selected") != "true") continue;
      const TXMLNode entry =
          effective.AppendChild(document.CreateElement("eq:effectiveweight", QuestionnaireEqNamespaceURI));
      entry.SetAttribute("eventattendeeid", id);
      if (!weight) entry.SetAttribute("auto", "true");
      entries.push_back({entry, w, !weight});
      total += w;
    }
    // Explicit weights of 100 or more leave nothing to share, and automatic entries then stay at
    // 0. The divisor includes automatic evaluators who are not selected.
    if (withoutWeight > 0 && explicitSum < 100) {
      const Extended share = (100 - explicitSum) / withoutWeight;
      for (TEntry& entry : entries)
        if (entry.Auto) {
          entry.Weight = share;
          total += share;
        }
    }
    // Scales up only; a total above 100 stays as it is. Say A has weight 40, B and C have none,
    // and only A and B are selected. The share is (100 - 40) / 2 = 30 and the total is 70, so A
    // becomes about 57.14 and B about 42.86. Skipping zero entries means nothing is divided when
    // all of them are 0.
    if (total < 100)
      for (TEntry& entry : entries)
        if (entry.Weight != 0) entry.Weight = 100 / total * entry.Weight;
    for (const TEntry& entry : entries) entry.Element.SetAttribute("weight", WeightText(digits, entry.Weight));
  }
}

// Works in three passes over the sections: collect a custom weight or a sum of points for each,
// turn the points into percentages of what the custom weights leave, then scale the sections that
// have scoreable items up to 100. The sums cover the whole questionnaire, so no section can be
// finished before all have been read.
void ComputeSectionWeights(const TXMLNode& questionnaire, int digits) {
  EnsureQuestionnaireSelection(questionnaire);
  const TXMLDocument document = questionnaire.OwnerDocument();
  struct TEntry {
    TXMLNode Effective;
    Extended Weight;
    bool Auto;
    bool Reported;
  };
  std::vector<TEntry> entries;
  Extended customSum = 0, reportedSum = 0, automaticSum = 0;
  for (const TXMLNode& section : questionnaire.SelectNodes("eq:sections/eq:section")) {
    // Usually made by ComputeEvaluatorWeights, which passes over sections without questions or
    // tables; those get their element here.
    TXMLNode effective = section.SelectSingleNode("eq:effectiveweights");
    if (!effective) effective = section.AppendChild(document.CreateElement("eq:effectiveweights", QuestionnaireEqNamespaceURI));
    const TXMLNodeList items = ScoreableItems(section);
    const bool reported = !items.Empty();
    Extended e = 0;
    const std::string custom = section.GetAttribute("weight");
    if (!custom.empty()) {
      const Extended f = XmlStrToFloat(custom);
      // A custom weight on a section without scoreable items becomes 0 in the result but still
      // counts in customSum. It thus lowers what the automatic sections share, until the last
      // scaling makes up for it.
      e = reported ? f : 0;
      customSum += f;
      reportedSum += e;
    } else {
      effective.SetAttribute("auto", "true");
      for (const TXMLNode& item : items) {
        // The maximum is read even where a weight decides, so a broken one always shows.
        const std::string maxText = item.GetAttribute("maxscore");
        const Extended maxScore = maxText.empty() ? 0 : XmlStrToFloat(maxText);
        Extended weight = 0;
        const std::string weightText = item.GetAttribute("weight");
        // An item counts with its own weight if that is a finite number, and otherwise with its
        // maximum score. A weight of 0 is a valid weight and does not fall back to the maximum.
        e += !weightText.empty() && TryStrToFloatDot(weightText, weight) && std::isfinite(static_cast<double>(weight))
                 ? weight
                 : maxScore;
      }
      automaticSum += e;
    }
    entries.push_back({effective, e, custom.empty(), reported});
  }
  if (automaticSum > 0 && customSum <= 100)
    for (TEntry& entry : entries)
      if (entry.Auto) {
        // The points of a section become its part of the remainder. With a custom weight of 40 and
        // automatic sections of 30 and 10 points, these get 30 / 40 * 60 = 45 and 10 / 40 * 60 =
        // 15. Custom weights of exactly 100 leave them 0.
        entry.Weight = entry.Weight / automaticSum * (100 - customSum);
        if (entry.Reported) reportedSum += entry.Weight;
      }
  // If the section with the custom 40 has no scoreable items, only 45 + 15 = 60 is reported, and
  // the two sections grow to 75 and 25. A sum of 100 or more is not changed.
  if (reportedSum > 0 && reportedSum < 100)
    for (TEntry& entry : entries) entry.Weight = entry.Weight * 100 / reportedSum;
  // Rounding happens only on writing, so the steps before it work with full precision. The written
  // values need not add up to 100: three equal sections without decimals give 33 each.
  for (const TEntry& entry : entries) entry.Effective.SetAttribute("sectionweight", WeightText(digits, entry.Weight));
}

TXMLNode CollectReportAttachments(const TXMLNode& reportData, const std::vector<TXMLNode>& checked) {
  const TXMLNode attachments = LoadQuestionnaireXML("<eq:attachments xmlns:eq=\"quarnel-questionnaire-1.0\"/>");
  if (!reportData) return attachments;
  std::set<std::string> questionIds;
  // Tables and their cells are included as well as plain questions, since each has its own
  // question id and may have attachments in its answer.
  for (const TXMLNode& item : reportData.SelectNodes(
           "eq:sections/eq:section/*[self::eq:question or self::eq:table] | eq:sections/eq:section/eq:table/eq:cells/eq:cell"))
    questionIds.insert(item.GetAttribute("questionid"));
  std::set<std::string> names, seen;
  for (const TXMLNode& record : checked) {
    if (!IsSurveyRespondent(record)) continue;
    const TXMLNode response = RecordDocument(record, "eq:response");
    if (!response) continue;
    for (const TXMLNode& attachment : response.SelectNodes("eq:answer/eq:attachment[@eventquestionnaireattachmentid]")) {
      if (!questionIds.count(attachment.ParentNode().GetAttribute("questionid"))) continue;
      // An attachment id is taken once, at its first appearance. The order of the checked records
      // thus decides which copy is kept and which file gets the plain name.
      if (!seen.insert(attachment.GetAttribute("eventquestionnaireattachmentid")).second) continue;
      // The new name is set on the copy only; the respondent's record keeps the original file
      // name.
      const TXMLNode copy = AppendNodeCopy(attachment, attachments);
      // One folder holds every file: a second file of a name is numbered.
      const std::string base = ExtractFileName(StringReplace(attachment.GetAttribute("filename"), "\\", "/", rfReplaceAll));
      std::string name = base;
      // The numbered names are put into the set too, so they are also checked for clashes. Three
      // files called cv.pdf become cv.pdf, 2-cv.pdf and 3-cv.pdf; a later file really called
      // 2-cv.pdf becomes 2-2-cv.pdf.
      for (int n = 2; names.count(name); ++n) name = IntToStr(n) + "-" + base;
      names.insert(name);
      copy.SetAttribute("filename", name);
    }
  }
  return attachments;
}

std::string TransformReport(const TXSLTemplate& stylesheet, const TXMLNode& reportData, const TReportParameters& parameters) {
  TXSLProcessor processor = stylesheet.CreateProcessor();
  processor.AddParameter("CanViewPage", TXSLValue(parameters.CanViewPage));
  processor.AddParameter("SignificantDigits", TXSLValue(parameters.SignificantDigits));
  // Ten to the power of the digits: 2 digits give 100, and 0 digits give 1.
  processor.AddParameter("SignificantDigitsMultiplier", TXSLValue(std::pow(10.0, parameters.SignificantDigits)));
  processor.AddParameter("TotalScore", TXSLValue(parameters.TotalScore));
  // A style-sheet parameter that is not passed takes the default from its own declaration, while
  // an empty string would replace that default.
  if (!parameters.GraphImagesPath.empty()) processor.AddParameter("GraphImagesPath", TXSLValue(parameters.GraphImagesPath));
  processor.AddParameter("DecimalSeparator", TXSLValue(parameters.DecimalSeparator));
  return processor.Transform(reportData);
}

std::string ReportArchiveRequest(const std::string& workbook, const std::string& surveyName, int protocol,
                                 const TXMLNode& collectedAttachments) {
  const TXMLNode request = LoadQuestionnaireXML("<qn:createarchivefile xmlns:qn=\"quarnel-node-2.2\"/>");
  const TXMLDocument document = request.OwnerDocument();
  const TXMLNode excel = request.AppendChild(document.CreateElement("qn:excelfile", QuestionnaireQnNamespaceURI));
  excel.AppendChild(document.CreateCDATASection(workbook));
  request.SetAttribute("name", surveyName);
  request.SetAttribute("protocol", IntToStr(protocol));
  if (collectedAttachments)
    for (const TXMLNode& attachment : collectedAttachments.SelectNodes("eq:attachment")) {
      const TXMLNode file = request.AppendChild(document.CreateElement("qn:file", QuestionnaireQnNamespaceURI));
      file.SetAttribute("attachmentid", attachment.GetAttribute("eventquestionnaireattachmentid"));
      const std::string fileId = attachment.GetAttribute("fileid");
      // Cuts off the first and last character without looking at them, so the id is expected to be
      // enclosed, as in "{12}", which becomes "12". Values shorter than two characters go through
      // unchanged.
      file.SetAttribute("fileid", fileId.size() >= 2 ? fileId.substr(1, fileId.size() - 2) : fileId);
      // This is the unique name given by CollectReportAttachments, the same one the report data
      // carry as exportfilename, so references in the workbook match the files in the archive.
      file.SetAttribute("filename", attachment.GetAttribute("filename"));
      file.SetAttribute("librarydocumentrevisionid", attachment.GetAttribute("librarydocumentrevisionid"));
      file.SetAttribute("isquestionnaireattachment", "true");
    }
  return request.Xml();
}

// The class that reads the description also does the writing: the text is loaded into it and then
// saved from there. The input encoding is set before the load it applies to.
void WriteReportWorkbook(const std::string& description, const std::string& fileName) {
  TExcelXMLReader writer;
  writer.SetUTF8Input(true);
  writer.LoadFromString(description);
  writer.SaveToFile(fileName);
}

// ---- Custom reports ---------------------------------------------------------------------------

TXMLNode PrepareSurveyForReports(const TXMLNode& survey) {
  const TXMLNode copy = LoadQuestionnaireXML(survey.Xml());
  const TXMLNode root = QuestionnaireRoot(copy);
  // Each option carries the key of its set, so it can be matched to the set without looking at its
  // parent element.
  for (const TXMLNode& set : root.SelectNodes("eq:optionsets/eq:optionset"))
    for (const TXMLNode& option : set.SelectNodes("eq:option")) option.SetAttribute("optionsetid", set.GetAttribute("optionsetid"));
  for (const TXMLNode& section : root.SelectNodes("eq:sections/eq:section")) {
    // A missing enabled attribute means enabled. Unlike in the report data, the selected flag
    // plays no part here, so unchecked questions stay in.
    if (IsFlagged(section, "deleted", "1") || IsFlagged(section, "enabled", "0")) {
      section.Detach();
      continue;
    }
    const std::string number = section.GetAttribute("number");
    section.SetAttribute("sectionnumber", number);
    for (const TXMLNode& question : section.SelectNodes("eq:question")) {
      if (IsFlagged(question, "deleted", "1") || IsFlagged(question, "enabled", "0")) {
        question.Detach();
        continue;
      }
      question.SetAttribute("sectionnumber", number);
      // The text has to be read before the loop below removes the eq:name children, as it may be
      // held there. After that, the name attribute is the only place for it.
      question.SetAttribute("name", HtmlToSingleLine(QuestionText(question)));
      if (!question.HasAttribute("type") && question.HasAttribute("form")) question.SetAttribute("type", question.GetAttribute("form"));
      for (const TXMLNode& name : question.SelectNodes("eq:name")) question.RemoveChild(name);
    }
    // Runs after the question loop, so the questions made from tables do not go through that loop;
    // they get their plain names and section numbers in FlattenTables.
    FlattenTables(section);
  }
  return copy;
}

// Changes the section in place. The new questions are inserted directly before their table, first
// the one for the table and then one per cell in document order, so they keep the table's position
// among the other questions. The table itself stays behind them.
void FlattenTables(const TXMLNode& section) {
  EnsureQuestionnaireSelection(section);
  const TXMLDocument document = section.OwnerDocument();
  const std::string sectionNumber = section.GetAttribute("number");
  for (const TXMLNode& table : section.SelectNodes("eq:table")) {
    if (IsFlagged(table, "deleted", "1") || IsFlagged(table, "enabled", "0")) {
      table.Detach();
      continue;
    }
    const std::string text = HtmlToSingleLine(QuestionText(table));
    const TXMLNodeList cells = table.SelectNodes("eq:cells/eq:cell");
    // A table is required as soon as one cell is. Its type is the one all cells share, with form
    // standing in for a missing type: cells of text, text and number give the varied caption. A
    // table without cells is not required and has an empty type.
    bool required = false;
    std::string type;
    bool varied = false, first = true;
    for (const TXMLNode& cell : cells) {
      if (IsFlagged(cell, "required", "1")) required = true;
      const std::string cellType = cell.HasAttribute("type") ? cell.GetAttribute("type") : cell.GetAttribute("form");
      if (first)
        type = cellType;
      else if (cellType != type)
        varied = true;
      first = false;
    }
    // These attributes must be on the table before the first question is made, because every new
    // question starts as a copy of the table's attributes.
    table.SetAttribute("sectionnumber", sectionNumber);
    table.SetAttribute("name", text);
    table.SetAttribute("required", required ? "1" : "0");
    table.SetAttribute("type", varied ? ReportsText(SVariedTypeCaption) : type);

    const auto question = [&] {
      const TXMLNode element = document.CreateElement("eq:question", QuestionnaireEqNamespaceURI);
      CopyAttributes(table, element);
      section.InsertBefore(element, table);
      return element;
    };
    question();
    const TXMLNodeList columns = table.SelectNodes("eq:columns/eq:column");
    const TXMLNodeList rows = table.SelectNodes("eq:rows/eq:row");
    // Column and row indexes count from 1. An index that is missing, unreadable or out of range
    // gives an empty heading, not an error.
    const auto header = [](const TXMLNodeList& list, int index) {
      return index >= 1 && index <= list.Length() ? HtmlToSingleLine(list[static_cast<size_t>(index - 1)].GetAttribute("text"))
                                                  : std::string();
    };
    for (const TXMLNode& cell : cells) {
      const TXMLNode element = question();
      element.RemoveAttribute("type");
      // The cell's attributes go on top of those copied from the table, bringing in its own
      // question id. Number, section number and name are set afterwards, so that neither source
      // decides them.
      CopyAttributes(cell, element);
      element.SetAttribute("type", cell.HasAttribute("type") ? cell.GetAttribute("type") : cell.GetAttribute("form"));
      const int col = StrToIntDef(cell.GetAttribute("col"), 0);
      const int row = StrToIntDef(cell.GetAttribute("row"), 0);
      // Joins the table's number, a point, the column in letters and the row as written, so cells
      // in row 3 of table 5 start with "5." and end with "3".
      element.SetAttribute("number", table.GetAttribute("number") + "." + ColumnLetters(col, true) + cell.GetAttribute("row"));
      element.SetAttribute("sectionnumber", sectionNumber);
      // A table "Costs" with column "Plan" and row "Travel" gives "Costs (Plan, Travel)".
      element.SetAttribute("name", text + " (" + header(columns, col) + ", " + header(rows, row) + ")");
      // The original cell keeps links to both questions made from the table: the one for the whole
      // table and the one for this cell.
      cell.SetAttribute("tablequestionid", table.GetAttribute("questionid"));
      cell.SetAttribute("cellquestionid", cell.GetAttribute("questionid"));
    }
  }
}

// Gives answers, attachments and scores the ids they otherwise have only through their parents, so
// each can stand as a row. Without a survey the option names cannot be looked up and the answer
// texts stay as they are.
TXMLNode PrepareRecordsForReports(const std::string& recordsXml, const TXMLNode& survey) {
  const TXMLNode root = LoadQuestionnaireXML(recordsXml);
  const TXMLDocument document = root.OwnerDocument();
  const TXMLNode questionnaire = survey ? QuestionnaireRoot(survey) : TXMLNode();
  if (questionnaire) EnsureQuestionnaireSelection(questionnaire);
  for (const TXMLNode& record : root.SelectNodes("qn:questionnaireattendee")) {
    const std::string attendeeId = record.GetAttribute("eventattendeeid");
    const TXMLNode moved =
        record.AppendChild(document.CreateElement("qn:evaluationquestions", QuestionnaireQnNamespaceURI));
    for (const TXMLNode& question : record.SelectNodes("eq:evaluation/eq:question")) {
      question.SetAttribute("eventattendeeid", attendeeId);
      // The scores move out from under their questions to one element per record, so each takes
      // the question id along. The record's owner becomes evaluatorid, while the score's
      // eventattendeeid still names the respondent.
      for (const TXMLNode& score : question.SelectNodes("eq:evalscore")) {
        score.SetAttribute("evaluatorid", attendeeId);
        score.SetAttribute("questionid", question.GetAttribute("questionid"));
        moved.AppendChild(score.Detach());
      }
    }
    for (const TXMLNode& answer : record.SelectNodes("eq:response/eq:answer")) {
      // With the declaration on the answer itself, its XML can resolve the eq prefix without any
      // parent element.
      answer.SetAttribute("xmlns:eq", QuestionnaireEqNamespaceURI);
      answer.SetAttribute("eventattendeeid", attendeeId);
      for (const TXMLNode& attachment : answer.SelectNodes("eq:attachment")) {
        attachment.SetAttribute("eventattendeeid", attendeeId);
        attachment.SetAttribute("questionid", answer.GetAttribute("questionid"));
      }
      const TXMLNodeList values = answer.SelectNodes("eq:value");
      if (values.Empty() || !questionnaire) continue;
      const std::string id = Id(answer);
      // An answer may belong to a plain question or to a table cell, and both can name an option
      // set. If the item or its set is not found, no option matches and the text is kept.
      const TXMLNode item = questionnaire.SelectSingleNode(".//eq:question[@questionid = " + id +
                                                           "] | .//eq:cell[@questionid = " + id + "]");
      const std::string setId = item ? item.GetAttribute("optionsetid") : std::string();
      const TXMLNode set = setId.empty() ? TXMLNode()
                                         : questionnaire.SelectSingleNode("eq:optionsets/eq:optionset[@optionsetid = " +
                                                                          XPathStringLiteral(setId) + "]");
      std::string text;
      bool found = false;
      for (const TXMLNode& value : values) {
        // Values without a matching option are passed over: if the first and third of three values
        // are Red and Blue and the second is unknown, the text is "Red; Blue". The found flag, not
        // the length of the text, decides on the separator, so an option with an empty name still
        // counts.
        const TXMLNode option = set ? set.SelectSingleNode("eq:option[@optionid = " + Id(value, "optionid") + "]") : TXMLNode();
        if (!option) continue;
        if (found) text += "; ";
        text += option.GetAttribute("name");
        found = true;
      }
      if (found) answer.SetAttribute("text", text);
    }
  }
  if (const TXMLNode first = root.SelectSingleNode("qn:questionnaireattendee/eq:evaluation")) first.Detach();
  return root;
}

std::string SurveyTableData(const TXMLNode& survey, const TXMLNode& projectAttendees, const std::string& recordsXml) {
  const TXMLNode prepared = PrepareSurveyForReports(survey);
  const TXMLNode root = QuestionnaireRoot(prepared);
  if (projectAttendees) AppendNodeCopy(projectAttendees, root);
  // The records are prepared with the survey as passed in, not the prepared copy. Deleted and
  // disabled questions are gone from the copy, and their answers would no longer find their option
  // names.
  AppendNodeCopy(PrepareRecordsForReports(recordsXml, survey), root);
  return prepared.Xml();
}

bool RunSurveyCustomReport(IProjectReportBuilder& reports, const std::string& tableData) {
  try {
    reports.Initialize(QuestionnaireReportContext, tableData);
    reports.BuildDatabase(true);
    // The template is asked for after the database has been built, so a user who cancels here has
    // already waited for the build.
    if (!reports.SelectTemplate()) return false;
    const TXMLNode document = LoadXML(reports.TemplateXML());
    // The kind is 1 if the template names a file type set other than 0; a missing or unreadable id
    // gives 0. It is set before the report runs.
    reports.SetTemplateKind(StrToIntDef(document.GetAttribute("librarydocumentfiletypesetid"), 0) != 0 ? 1 : 0);
    reports.RunReport();
    return true;
  } catch (const EAbort&) {
    // The first matching handler wins, so this one must stay above the general one; otherwise a
    // deliberate abort would be shown as a failure.
    throw;
  } catch (const std::exception&) {
    // The text of the original exception is not passed on; the caller sees only the translated
    // message.
    throw EQuarnelError(ReportsText(SCustomReportFailMessage));
  }
}

// Errors reach the caller unchanged here, unlike in RunSurveyCustomReport, and saving follows
// Initialize directly, without a call to BuildDatabase.
bool ExportSurveyReportDatabase(IProjectReportBuilder& reports, const std::string& tableData) {
  reports.Initialize(QuestionnaireReportContext, tableData);
  return reports.SaveDatabaseAs();
}
