/*
 * Turns a filled questionnaire workbook back into an eq:response document. Import loads the survey
 * and the workbook, asks the user when the export's identifier or revision differs, then resolves
 * the areas described by the reference sheets and maps each question's tag to its row. The survey
 * then decides what is read: ReadQuestion and ReadTable look up the cells of its selected items
 * and append answers to FResponse. The fields hold the state of one run, so the readers depend on
 * Import having filled them first.
 */
#include "client/questionnaires/UnitEventQuestionnaireImporter.h"

#include <set>
#include <unordered_map>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/questionnaires/UnitEventQuestionnaireExporter.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr const char* QuestionnaireNamespaceURI = "quarnel-questionnaire-1.0";
// An item takes part when it is not deleted, has no enabled attribute at all (any value excludes
// it, not just 0), and is not private. The exported sections are chosen by the same test.
constexpr const char* ItemCondition = "[not(@deleted) and not(@enabled) and (not(@private) or (@private=\"0\"))]";

std::string Tr(const std::string& literal) { return Translate(QuestionnaireExchangeNamespace, literal); }

// A reference cell that must hold a whole number.
int WholeNumber(const TSheetWorksheet& ref, int col, int row) {
  int value;
  if (!TryStrToInt(Trim(ref.RawText(col, row)), value) || value < 0 || value >= MaxSheetRows)
    throw EQuestionnaireError("reference cell " + SheetColumnName(col) + std::to_string(row + 1) + " is no number");
  return value;
}

}  // namespace

TXMLNode TEventQuestionnaireImporter::Import(const std::string& questionnaireXml, const std::string& fileName,
                                             const std::string& eventQuestionnaireId,
                                             const std::string& exportRevision) {
  // These calls stand outside both try blocks, so a malformed questionnaire raises its own error
  // and is not reported as a bad workbook.
  FRoot = QuestionnaireRoot(LoadQuestionnaireXML(questionnaireXml));
  EnsureQuestionnaireSelection(FRoot);
  const std::vector<TXMLNode> sections = ExportedQuestionnaireSections(FRoot);
  try {
    FBook.LoadFromFile(fileName);
  } catch (const std::exception&) {
    throw EQuestionnaireError(Tr(SQuestionnaireErrorFileIsNotInExpectedFormat));
  }

  // The export the workbook came from.
  int versionSheet = -1;
  // The reference sheet of the first exported section is preferred, provided the book has that
  // section's visible sheet; otherwise any sheet with _REF in its name serves.
  if (!sections.empty()) {
    const std::string first = QuestionnaireSectionSheetName(sections.front());
    for (int i = 0; i < FBook.SheetCount() && versionSheet < 0; ++i)
      if (AnsiSameText(FBook.Sheet(i).Name(), first)) versionSheet = FindQuestionnaireReferenceSheet(FBook, first);
  }
  if (versionSheet < 0) versionSheet = FindQuestionnaireReferenceSheet(FBook, "");
  // A4 holds the survey identifier and A5 the export revision. Without a reference sheet both stay
  // empty, which differs from any non-empty expected value and so leads to the warning.
  const std::string foundId = versionSheet >= 0 ? FBook.Sheet(versionSheet).RawText(0, 3) : std::string();
  const std::string foundRevision = versionSheet >= 0 ? FBook.Sheet(versionSheet).RawText(0, 4) : std::string();
  if ((foundRevision != exportRevision || foundId != eventQuestionnaireId) &&
      !FAskYesNo(Tr(SQuestionnaireErrorOlderVersion)))
    return {};

  try {
    FSheetNames.clear();
    for (int i = 0; i < FBook.SheetCount(); ++i) {
      const TSheetWorksheet& sheet = FBook.Sheet(i);
      // A reference sheet is recognised by F1 and G1 both being filled. G1 is the zero-based
      // position of its visible sheet: a 1 there collects the name of the book's second sheet. A
      // position outside the book rejects the file.
      if (sheet.RawText(5, 0).empty() || sheet.RawText(6, 0).empty()) continue;
      int position;
      if (!TryStrToInt(Trim(sheet.RawText(6, 0)), position) || position < 0 || position >= FBook.SheetCount())
        throw EQuestionnaireError("sheet position out of range");
      FSheetNames.push_back(FBook.Sheet(position).Name());
    }
    if (FSheetNames.empty())
      for (int i = 0; i < FBook.SheetCount(); ++i)
        if (FBook.Sheet(i).Name().find(QuestionnaireReferenceSuffix) == std::string::npos)
          FSheetNames.push_back(FBook.Sheet(i).Name());
    // All areas are resolved before any answer is made, so one listed sheet without a usable
    // reference sheet fails the whole import.
    std::vector<TRefArea> areas;
    for (const std::string& name : FSheetNames) areas.push_back(AreaOf(name));

    TXMLDocument document = TXMLDocument::Create();
    document.LoadXML(std::string("<eq:response xmlns:eq=\"") + QuestionnaireNamespaceURI + "\"/>");
    FResponse = document.DocumentElement();

    // The first tag of each question, over the sheets in order and their rows from the top.
    std::unordered_map<std::string, std::pair<size_t, int>> firstTag;
    for (size_t a = 0; a < areas.size(); ++a) {
      const TSheetWorksheet& ref = FBook.Sheet(areas[a].Ref);
      for (int row = areas[a].FirstRow; row <= areas[a].LastRow; ++row) {
        // The answer column is two to the right of the area's first. In "<12>;" the ">;" is found
        // at 3, so the two characters from 1 on give the id 12. As emplace keeps an existing
        // entry, the topmost row of the earliest sheet wins when a tag occurs twice.
        const TSheetCell* cell = ref.Cell(areas[a].FirstCol + 2, row);
        if (!cell) continue;
        const std::string tag = SheetCellRawText(*cell);
        const size_t end = tag.find(">;");
        if (end != std::string::npos && end >= 1) firstTag.emplace(tag.substr(1, end - 1), std::pair<size_t, int>{a, row});
      }
    }
    for (const TXMLNode& section : sections) {
      std::vector<TXMLNode> elements = section.SelectNodes(std::string("eq:question") + ItemCondition).Nodes();
      for (const TXMLNode& table : section.SelectNodes(std::string("eq:table") + ItemCondition)) elements.push_back(table);
      for (const TXMLNode& element : elements) {
        const auto hit = firstTag.find(element.GetAttribute("questionid"));
        // An item with no tag on the sheets is passed over without an error, for instance one
        // added to the survey after an older workbook was exported.
        if (hit == firstTag.end()) continue;
        if (element.NodeName() == "eq:table")
          ReadTable(element, areas[hit->second.first], hit->second.second);
        else
          ReadQuestion(element, areas[hit->second.first], hit->second.second);
      }
    }
    // With the workbook of this very export, a tag of no question means the sheet was changed.
    if (foundRevision == exportRevision && foundId == eventQuestionnaireId) CheckTags(areas);
    // The response's document is its own: the node keeps it alive without a copy.
    return FResponse;
  } catch (const EQuestionnaireCellError&) {
    // A cell error names the cell to correct, so it goes out unchanged. This handler must stay
    // before the general one, which would replace its text with the format message.
    throw;
  } catch (const std::exception&) {
    throw EQuestionnaireError(Tr(SQuestionnaireErrorFileIsNotInExpectedFormat));
  }
}

// Raises for a question of type number whose text is no number; an empty text passes. A cell
// stored as a number passes at once. Other cells, formulas included, are judged by their trimmed
// text, which may be a number either by the default reading or with TFormatSettings(). The message
// falls back to the questionid when the question has no number.
void TEventQuestionnaireImporter::CheckNumber(const TXMLNode& element, int sheet, int col, int row,
                                              const std::string& text) const {
  if (element.GetAttribute("type") != "number" || text.empty()) return;
  const TSheetCell* cell = FBook.Sheet(sheet).Cell(col, row);
  double value;
  if (cell && (cell->Type == sctInteger || cell->Type == sctFloat)) return;
  if (SheetTextIsNumber(Trim(text), value) || SheetTextIsNumber(Trim(text), value, TFormatSettings())) return;
  throw EQuestionnaireCellError(Format(Tr(SQuestionnaireErrorCellNotANumber),
                                       {SheetColumnName(col) + std::to_string(row + 1), FBook.Sheet(sheet).Name(),
                                        element.GetAttribute("number").empty() ? element.GetAttribute("questionid")
                                                                               : element.GetAttribute("number")}));
}

// Raises at the first tag that names no item of the exported sections. The known ids are gathered
// without ItemCondition, so tags of deleted or disabled items in those sections still pass. The
// result only means something for the workbook of this very export, since an older one may hold
// tags of questions that have gone since.
void TEventQuestionnaireImporter::CheckTags(const std::vector<TRefArea>& areas) const {
  std::set<std::string> known;
  for (const TXMLNode& section : ExportedQuestionnaireSections(FRoot))
    for (const TXMLNode& item : section.SelectNodes("eq:question | eq:table | eq:table/eq:cells/eq:cell"))
      known.insert(item.GetAttribute("questionid"));
  for (const TRefArea& area : areas) {
    const TSheetWorksheet& ref = FBook.Sheet(area.Ref);
    for (int row = area.FirstRow; row <= area.LastRow; ++row)
      for (int col = area.FirstCol; col <= area.LastCol; ++col) {
        const std::string tag = ref.RawText(col, row);
        const size_t end = tag.find(">;");
        if (tag.size() < 3 || tag[0] != '<' || end == std::string::npos) continue;
        if (known.count(tag.substr(1, end - 1))) continue;
        throw EQuestionnaireCellError(Format(Tr(SQuestionnaireErrorUnknownTag),
                                             {SheetColumnName(col) + std::to_string(row + 1), FBook.Sheet(area.Sheet).Name()}));
      }
  }
}

// Pairs a visible sheet with its reference sheet and reads the bounds from A1 to D1: first column,
// first row, last column, last row, zero-based and inclusive. For example, 1, 4, 5, 9 stands for
// B5 to F10.
TEventQuestionnaireImporter::TRefArea TEventQuestionnaireImporter::AreaOf(const std::string& sheetName) const {
  TRefArea area;
  for (int i = 0; i < FBook.SheetCount(); ++i)
    if (FBook.Sheet(i).Name() == sheetName) area.Sheet = i;
  area.Ref = FindQuestionnaireReferenceSheet(FBook, sheetName);
  if (area.Sheet < 0 || area.Ref < 0) throw EQuestionnaireError("no reference sheet for " + sheetName);
  const TSheetWorksheet& ref = FBook.Sheet(area.Ref);
  area.FirstCol = WholeNumber(ref, 0, 0);
  area.FirstRow = WholeNumber(ref, 1, 0);
  area.LastCol = WholeNumber(ref, 2, 0);
  area.LastRow = WholeNumber(ref, 3, 0);
  // WholeNumber tests against the row limit only, so the columns need their own test.
  if (area.FirstCol >= MaxSheetColumns || area.LastCol >= MaxSheetColumns)
    throw EQuestionnaireError("reference columns out of range");
  return area;
}

std::string TEventQuestionnaireImporter::CellText(int sheet, int col, int row) const {
  const TSheetWorksheet& s = FBook.Sheet(sheet);
  const TSheetCell* cell = s.Cell(col, row);
  if (!cell) return {};
  const TSheetCellType type = cell->Type == sctFormula ? cell->ResultType : cell->Type;
  // Numbers in the locale's general form, whatever format the cell shows them in.
  if (type == sctInteger || type == sctFloat) return FloatToStr(cell->Number);
  return s.RawText(col, row);
}

TXMLNode TEventQuestionnaireImporter::AppendAnswer(const std::string& questionId) {
  const TXMLNode answer = FResponse.OwnerDocument().CreateElement("eq:answer", QuestionnaireNamespaceURI);
  answer.SetAttribute("questionid", questionId);
  return FResponse.AppendChild(answer);
}

// The id is quoted as an XPath literal, so quotes in it cannot break the expression. ListOption
// and AppendCheckValues both accept an empty node for a set that is not there.
TXMLNode TEventQuestionnaireImporter::OptionSet(const std::string& optionSetId) const {
  return FRoot.SelectSingleNode("eq:optionsets/eq:optionset[@optionsetid=" + XPathStringLiteral(optionSetId) + "]");
}

namespace {

void SetIfNotEmpty(const TXMLNode& element, const char* name, const std::string& value) {
  if (!value.empty()) element.SetAttribute(name, value);
}

// An empty option still gives an eq:value, just without optionid, so the response keeps the fact
// that something was chosen.
TXMLNode AppendValue(const TXMLNode& answer, const TXMLNode& option) {
  const TXMLNode value = answer.OwnerDocument().CreateElement("eq:value", QuestionnaireNamespaceURI);
  if (option) SetIfNotEmpty(value, "optionid", option.GetAttribute("optionid"));
  return answer.AppendChild(value);
}

// The option of a list answer: the last (or first) option of the set named by the cell's text,
// deleted ones included; semicolons stood for commas in the sheet.
TXMLNode ListOption(const TXMLNode& set, std::string text, bool last) {
  text = StringReplace(text, ";", ",", rfReplaceAll);
  TXMLNode match;
  if (!set) return match;
  for (const TXMLNode& option : set.SelectNodes("eq:option")) {
    if (option.GetAttribute("name") != text) continue;
    match = option;
    if (!last) break;
  }
  return match;
}

}  // namespace

// Adds an eq:value for each ticked box the tag points to. In "<INDEX: 3>" the number starts 8
// characters in and ends before the ">", which gives 3 and so boxes[2], as the tag counts from 1.
// Text that is no number becomes 0 and is skipped, like a number beyond the sheet's boxes. The
// option is found by the box's caption.
void TEventQuestionnaireImporter::AppendCheckValues(const TXMLNode& answer, const TXMLNode& set, int sheet,
                                                    const std::string& tag) {
  const std::vector<TSheetCheckBox>& boxes = FBook.Sheet(sheet).CheckBoxes();
  const std::string token = "<INDEX: ";
  for (size_t p = tag.find(token); p != std::string::npos; p = tag.find(token, p + 1)) {
    const size_t start = p + token.size();
    const size_t end = tag.find('>', start);
    const int n = StrToIntDef(tag.substr(start, end == std::string::npos ? std::string::npos : end - start), 0);
    if (n < 1 || n > static_cast<int>(boxes.size()) || !boxes[static_cast<size_t>(n - 1)].Checked) continue;
    TXMLNode option;
    if (set)
      option = set.SelectSingleNode("eq:option[@name=" + XPathStringLiteral(boxes[static_cast<size_t>(n - 1)].Caption) + "]");
    AppendValue(answer, option);
  }
}

// The form decides what counts as answered. A list or text question with an empty cell gets no
// answer, and its comment is not taken over either; a check question gets one even with no box
// ticked. The answer and comment columns are D and E when the area starts at column B.
void TEventQuestionnaireImporter::ReadQuestion(const TXMLNode& question, const TRefArea& area, int row) {
  const std::string id = question.GetAttribute("questionid");
  const std::string form = question.GetAttribute("form");
  const int answerCol = area.FirstCol + 2, commentCol = area.FirstCol + 3;
  const std::string comment = CellText(area.Sheet, commentCol, row);
  if (form == "dropdown" || form == "radio") {
    const std::string text = CellText(area.Sheet, answerCol, row);
    if (text.empty()) return;
    const TXMLNode answer = AppendAnswer(id);
    AppendValue(answer, ListOption(OptionSet(question.GetAttribute("optionsetid")), text, true));
    SetIfNotEmpty(answer, "comment", comment);
  } else if (form == "check") {
    const TXMLNode answer = AppendAnswer(id);
    AppendCheckValues(answer, OptionSet(question.GetAttribute("optionsetid")), area.Sheet,
                      FBook.Sheet(area.Ref).RawText(answerCol, row));
    SetIfNotEmpty(answer, "comment", comment);
  } else {
    const std::string text = CellText(area.Sheet, answerCol, row);
    if (text.empty() || question.GetAttribute("type") == "attachment") return;
    CheckNumber(question, area.Sheet, answerCol, row, text);
    const TXMLNode answer = AppendAnswer(id);
    answer.SetAttribute("text", text);
    SetIfNotEmpty(answer, "comment", comment);
  }
}

// Finds the table's cells by their tags, so it can try every table sheet: on a sheet of another
// table the tags do not match and nothing is taken. The position is only the first guess: with
// FirstRow 3, sheet row 5 stands for @row=3.
void TEventQuestionnaireImporter::ReadTable(const TXMLNode& table, const TRefArea& area, int row) {
  const std::string comment = CellText(area.Sheet, area.FirstCol + 3, row);
  if (!comment.empty()) AppendAnswer(table.GetAttribute("questionid")).SetAttribute("comment", comment);
  const std::string tableSheetName = Tr("_CTableSheetName|Sheet for Question #");
  for (const std::string& name : FSheetNames) {
    if (name.find(tableSheetName) == std::string::npos) continue;
    const TRefArea t = AreaOf(name);
    const TSheetWorksheet& ref = FBook.Sheet(t.Ref);
    for (int r = t.FirstRow; r <= t.LastRow; ++r) {
      for (int c = t.FirstCol; c <= t.LastCol; ++c) {
        const TXMLNode cell = table.SelectSingleNode("eq:cells/eq:cell[(@row=" + std::to_string(r - t.FirstRow + 1) +
                                                     ") and (@col=" + std::to_string(c - t.FirstCol + 1) + ")]");
        if (!cell) continue;
        const std::string id = cell.GetAttribute("questionid");
        const std::string tag = "<" + id + ">";
        int col = c, at = r;
        // The tag is compared with both brackets, so 1 does not match "<12>". If the expected
        // place lacks the tag, the area is searched column by column and the first hit is used.
        if (ref.RawText(c, r).find(tag) == std::string::npos) {
          bool located = false;
          for (int cc = t.FirstCol; cc <= t.LastCol && !located; ++cc)
            for (int rr = t.FirstRow; rr <= t.LastRow && !located; ++rr)
              if (ref.RawText(cc, rr).find(tag) != std::string::npos) {
                col = cc;
                at = rr;
                located = true;
              }
          if (!located) continue;
        }
        const std::string optionSetId = cell.GetAttribute("optionsetid");
        const std::string form = cell.GetAttribute("form");
        const std::string text = CellText(t.Sheet, col, at);
        // Without an option set the cell is free text, and an empty one gives no answer. Check and
        // list cells get an answer even when nothing was chosen.
        if (optionSetId.empty()) {
          const std::string type = cell.GetAttribute("type");
          if (type == "statement" || type == "attachment" || text.empty()) continue;
          CheckNumber(cell, t.Sheet, col, at, text);
          AppendAnswer(id).SetAttribute("text", text);
        } else if (form == "check") {
          AppendCheckValues(AppendAnswer(id), OptionSet(optionSetId), t.Sheet, ref.RawText(col, at));
        } else if (form == "dropdown" || form == "radio") {
          const TXMLNode answer = AppendAnswer(id);
          // Here the first option of a repeated name is taken, while ReadQuestion takes the last,
          // and a text that matches none leaves the answer without an eq:value.
          const TXMLNode option = ListOption(OptionSet(optionSetId), text, false);
          if (option) AppendValue(answer, option);
        }
      }
    }
  }
}
