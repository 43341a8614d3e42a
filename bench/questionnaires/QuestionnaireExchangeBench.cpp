// The survey workbook on a survey of 2 000 questions (20 sections of 100: short and long texts,
// numbers with bounds, radio buttons and drop-downs; every tenth question check boxes).
//
// BM_ExportSurvey: the blank form built (sheets, styles, tags, validations, links, check boxes)
// and written as an .xls file. BM_ExportAnchor: the workbook layer writing the same workbook from
// a plain copy of its content made before timing: the same sheets, cells, styles, links,
// validations, check boxes, merges, sizes, protection options and names. Goal: export within 2x
// the anchor.
//
// BM_ImportSurvey: a filled form read back into a response. BM_ImportAnchor: the same work
// without the importer: the file loaded, the survey text parsed by libxml2 (questions, forms,
// option sets), every question's answer and comment cell read where the form puts them, and the
// response built with libxml2. Goal: import within 2x the anchor.
//
// Before timing, the two exported files must be the same bytes, and the two responses the same
// answers.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/questionnaires/UnitEventQuestionnaireExporter.h"
#include "client/questionnaires/UnitEventQuestionnaireImporter.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "platform/sheet/Workbook.h"

namespace {

// glibc gives freed memory back to the system past a threshold that it raises after freeing a
// large mapped block; whether some earlier work in the process did so decided whether the pair's
// iterations paid page faults for the same memory again (the anchor ran at 12 or 30 ms by that
// alone). Both sides run with the memory kept.
[[maybe_unused]] const bool MemoryKept = [] {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  return true;
}();

constexpr int SectionCount = 20;
constexpr int QuestionsPerSection = 100;

std::string SurveyText() {
  std::string xml =
      "<eq:questionnaire xmlns:eq=\"quarnel-questionnaire-1.0\" name=\"Large survey\"><eq:optionsets>"
      "<eq:optionset optionsetid=\"1\" name=\"Yes / No\"><eq:option optionid=\"1\" name=\"Yes\"/>"
      "<eq:option optionid=\"2\" name=\"No\"/><eq:option optionid=\"3\" name=\"Not applicable\"/></eq:optionset>"
      "</eq:optionsets><eq:sections>";
  int id = 0;
  static const char* const kinds[] = {
      " type=\"smalltext\" maxlength=\"200\"", " type=\"longtext\"",
      " type=\"number\" minvalue=\"0\" maxvalue=\"1000\" significantdigits=\"2\" units=\"kg\"",
      " optionsetid=\"1\" form=\"radio\"", " optionsetid=\"1\" form=\"dropdown\""};
  for (int s = 0; s < SectionCount; ++s) {
    xml += "<eq:section name=\"Section " + std::to_string(s + 1) + "\" number=\"" + std::to_string(s + 1) + "\">";
    for (int q = 0; q < QuestionsPerSection; ++q) {
      ++id;
      const std::string kind = q % 10 == 9 ? " optionsetid=\"1\" form=\"check\"" : kinds[q % 5];
      xml += "<eq:question questionid=\"" + std::to_string(id) + "\" number=\"" + std::to_string(s + 1) + "." +
             std::to_string(q + 1) + "\"" + kind + (q % 2 ? " required=\"1\"" : "") +
             " allowcomment=\"1\"><eq:name><![CDATA[<p>Question <b>" + std::to_string(id) +
             "</b> about the supplier's delivery performance and quality system</p>]]></eq:name></eq:question>";
    }
    xml += "</eq:section>";
  }
  return xml + "</eq:sections></eq:questionnaire>";
}

const std::string& Text() {
  static const std::string text = SurveyText();
  return text;
}

std::string Folder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "surveyxlsbench.XXXXXX").string();
    return std::string(mkdtemp(pattern.data())) + "/";
  }();
  return folder;
}

// The exported workbook as built, before timing: what the anchor copies.
const TSheetWorkbook& Built() {
  static const std::unique_ptr<TSheetWorkbook> built = [] {
    auto book = std::make_unique<TSheetWorkbook>();
    TEventQuestionnaireExporter().BuildWorkbook(Text(), "1", "1", *book);
    return book;
  }();
  return *built;
}

// A plain copy of one sheet's content.
struct TBareSheet {
  std::string Name;
  bool Hidden = false, VeryHidden = false;
  uint32_t ProtectionOptions = 0;
  std::vector<std::pair<std::pair<int, int>, TSheetCell>> Cells;  // (row, col)
  std::vector<TSheetStyle> CellStyles;                             // by cell, for styled cells
  std::vector<TSheetRange> Merges;
  std::vector<std::pair<std::pair<int, int>, TSheetNote>> Notes;
  std::vector<std::pair<int, int>> RowHeights, ColumnWidths;
  std::vector<int> HiddenColumns, PageBreaks;
  std::pair<int, int> ActiveCell;
  std::vector<TSheetCheckBox> CheckBoxes;
  std::vector<std::pair<std::pair<int, int>, TSheetHyperlink>> Links;
  std::vector<TSheetValidation> Validations;
};

struct TBareBook {
  std::vector<TBareSheet> Sheets;
  std::vector<uint32_t> Palette;
  std::vector<TSheetDefinedName> Names;
};

const TBareBook& Bare() {
  static const TBareBook bare = [] {
    TBareBook b;
    const TSheetWorkbook& book = Built();
    for (int c = TSheetPalette::First; c <= TSheetPalette::Last; ++c) b.Palette.push_back(book.Palette().Color(c));
    b.Names = book.DefinedNames();
    for (int i = 0; i < book.SheetCount(); ++i) {
      const TSheetWorksheet& sheet = book.Sheet(i);
      TBareSheet& s = b.Sheets.emplace_back();
      s.Name = sheet.Name();
      s.Hidden = sheet.Hidden();
      s.VeryHidden = sheet.VeryHidden();
      s.ProtectionOptions = sheet.ProtectionOptions();
      for (const auto& [key, cell] : sheet.Cells()) {
        s.Cells.emplace_back(key, cell);
        s.CellStyles.push_back(book.Style(cell.Style));
      }
      s.Merges = sheet.Merges();
      s.Notes.assign(sheet.Notes().begin(), sheet.Notes().end());
      s.RowHeights.assign(sheet.RowHeights().begin(), sheet.RowHeights().end());
      s.ColumnWidths.assign(sheet.ColumnWidths().begin(), sheet.ColumnWidths().end());
      s.HiddenColumns.assign(sheet.HiddenColumns().begin(), sheet.HiddenColumns().end());
      s.PageBreaks.assign(sheet.RowPageBreaks().begin(), sheet.RowPageBreaks().end());
      s.ActiveCell = sheet.ActiveCell();
      s.CheckBoxes = sheet.CheckBoxes();
      s.Links.assign(sheet.Hyperlinks().begin(), sheet.Hyperlinks().end());
      s.Validations = sheet.Validations();
    }
    return b;
  }();
  return bare;
}

void WriteBare(const std::string& file) {
  const TBareBook& bare = Bare();
  TSheetWorkbook book;
  for (int c = TSheetPalette::First; c <= TSheetPalette::Last; ++c)
    book.Palette().SetColor(c, bare.Palette[static_cast<size_t>(c - TSheetPalette::First)]);
  for (size_t i = 0; i < bare.Sheets.size(); ++i) {
    const TBareSheet& s = bare.Sheets[i];
    TSheetWorksheet& sheet = i == 0 ? book.Sheet(0) : book.AddSheet(s.Name);
    if (i == 0) sheet.SetName(s.Name);
    if (s.VeryHidden) sheet.SetVeryHidden(true);
    else sheet.SetHidden(s.Hidden);
    sheet.SetProtectionOptions(s.ProtectionOptions);
    const TSheetStyle plain;
    for (size_t k = 0; k < s.Cells.size(); ++k) {
      const auto& [key, cell] = s.Cells[k];
      const int row = key.first, col = key.second;
      switch (cell.Type) {
        case sctText: sheet.SetText(col, row, cell.Text); break;
        case sctInteger:
        case sctFloat: sheet.SetNumber(col, row, cell.Number); break;
        case sctBoolean: sheet.SetBoolean(col, row, cell.Number != 0); break;
        case sctFormula: sheet.SetFormula(col, row, cell.Formula); break;
        case sctError: sheet.SetError(col, row, cell.Text); break;
        default: break;
      }
      if (!(s.CellStyles[k] == plain)) sheet.SetStyle(col, row, s.CellStyles[k]);
    }
    for (const TSheetRange& m : s.Merges) sheet.Merge(m.FirstCol, m.FirstRow, m.LastCol, m.LastRow);
    for (const auto& [key, note] : s.Notes) sheet.SetNote(key.second, key.first, note.Author, note.Text);
    for (const auto& [row, height] : s.RowHeights) sheet.SetRowHeight(row, height);
    for (const auto& [col, width] : s.ColumnWidths) sheet.SetColumnWidth(col, width);
    for (const int col : s.HiddenColumns) sheet.SetColumnHidden(col, true);
    for (const int row : s.PageBreaks) sheet.AddRowPageBreak(row);
    sheet.SetActiveCell(s.ActiveCell.first, s.ActiveCell.second);
    for (const TSheetCheckBox& box : s.CheckBoxes) sheet.AddCheckBox(box);
    for (const auto& [key, link] : s.Links) sheet.SetHyperlink(key.second, key.first, link);  // keys are (row, col)
    for (const TSheetValidation& v : s.Validations) sheet.AddValidation(v);
  }
  book.DefinedNames() = bare.Names;
  book.SaveToXlsFile(file);
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "check failed: %s\n", what.c_str());
  std::abort();
}

std::string FileBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Before timing: the anchor writes the exporter's file byte for byte.
void CheckSameFile(const std::string& exported, const std::string& bare) {
  const std::string a = FileBytes(exported), b = FileBytes(bare);
  if (a.empty() || a != b) Fail("the anchor's file is not the exported one (" + std::to_string(a.size()) + " against " +
                                std::to_string(b.size()) + " bytes)");
}

void ExportSurvey(const std::string& file) {
  TSheetWorkbook book;
  TEventQuestionnaireExporter().BuildWorkbook(Text(), "1", "1", book);
  book.SaveToXlsFile(file);
}

void CheckExport() {
  static const bool checked = [] {
    ExportSurvey(Folder() + "check-export.xls");
    WriteBare(Folder() + "check-bare.xls");
    CheckSameFile(Folder() + "check-export.xls", Folder() + "check-bare.xls");
    return true;
  }();
  (void)checked;
}

void BM_ExportSurvey(benchmark::State& state) {
  CheckExport();
  const std::string file = Folder() + "export.xls";
  for (auto _ : state) ExportSurvey(file);
}
BENCHMARK(BM_ExportSurvey)->Unit(benchmark::kMillisecond);

void BM_ExportAnchor(benchmark::State& state) {
  CheckExport();
  const std::string file = Folder() + "bare.xls";
  for (auto _ : state) WriteBare(file);
}
BENCHMARK(BM_ExportAnchor)->Unit(benchmark::kMillisecond);

// The exported form with an answer in every answer cell of a text, number or list question.
const std::string& FilledFile() {
  static const std::string file = [] {
    const std::string name = Folder() + "filled.xls";
    TSheetWorkbook book;
    TEventQuestionnaireExporter().BuildWorkbook(Text(), "1", "1", book);
    for (int i = 0; i < book.SheetCount(); i += 2)
      for (int row = 2; row < 2 + QuestionsPerSection; ++row) {
        const int q = row - 2;
        if (q % 10 == 9) continue;
        if (q % 5 == 2) book.Sheet(i).SetNumber(3, row, 12.5);
        else book.Sheet(i).SetText(3, row, q % 5 >= 3 ? "Yes" : "An answer");
        book.Sheet(i).SetText(4, row, "A comment");
      }
    book.SaveToXlsFile(name);
    TEventQuestionnaireImporter importer([](const std::string&) { return true; });
    const TXMLNode response = importer.Import(Text(), name, "1", "1");
    // Every question answers: the filled ones and the check boxes (which always give an answer).
    if (!response) Fail("no response");
    const size_t answers = ChildElementsNamed(response, "eq:answer").size();
    if (answers != SectionCount * QuestionsPerSection) Fail(std::to_string(answers) + " answers");
    return name;
  }();
  return file;
}

// ---- The import's work, bare ----

std::string Prop(xmlNodePtr node, const char* name) {
  xmlChar* value = xmlGetProp(node, BAD_CAST name);
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

bool Named(xmlNodePtr node, const char* name) {
  return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0;
}

// A cell's text as the response takes it: numbers in their shortest general form.
std::string BareCellText(const TSheetWorksheet& sheet, int col, int row) {
  const TSheetCell* cell = sheet.Cell(col, row);
  if (!cell) return {};
  if (cell->Type == sctInteger || cell->Type == sctFloat) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", cell->Number);
    return text;
  }
  return cell->Text;
}

xmlNodePtr NewAnswer(xmlNodePtr response, xmlNsPtr ns, const std::string& id) {
  xmlNodePtr answer = xmlNewChild(response, ns, BAD_CAST "answer", nullptr);
  xmlNewProp(answer, BAD_CAST "questionid", BAD_CAST id.c_str());
  return answer;
}

void ValueOf(xmlNodePtr answer, xmlNsPtr ns, const std::string& optionId) {
  xmlNodePtr value = xmlNewChild(answer, ns, BAD_CAST "value", nullptr);
  if (!optionId.empty()) xmlNewProp(value, BAD_CAST "optionid", BAD_CAST optionId.c_str());
}

// The file loaded, the survey parsed, every question's answer read where the form puts it (a
// section's sheet, a question a row from the third on, the answer in column D and the comment in
// E), and the response built (the caller frees it).
xmlDocPtr BareImport(const std::string& file) {
  TSheetWorkbook book;
  book.LoadFromFile(file);
  xmlDocPtr survey = xmlReadMemory(Text().data(), static_cast<int>(Text().size()), nullptr, nullptr, XML_PARSE_NONET);
  if (!survey) Fail("the survey does not parse");
  // Option sets: id -> (name, option id) in order.
  std::unordered_map<std::string, std::vector<std::pair<std::string, std::string>>> optionSets;
  xmlNodePtr root = xmlDocGetRootElement(survey);
  xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
  xmlNodePtr response = xmlNewNode(nullptr, BAD_CAST "response");
  xmlNsPtr ns = xmlNewNs(response, BAD_CAST "quarnel-questionnaire-1.0", BAD_CAST "eq");
  xmlSetNs(response, ns);
  xmlDocSetRootElement(doc, response);
  for (xmlNodePtr part = root->children; part; part = part->next) {
    if (Named(part, "optionsets"))
      for (xmlNodePtr set = part->children; set; set = set->next)
        if (Named(set, "optionset"))
          for (xmlNodePtr option = set->children; option; option = option->next)
            if (Named(option, "option")) optionSets[Prop(set, "optionsetid")].emplace_back(Prop(option, "name"), Prop(option, "optionid"));
    if (!Named(part, "sections")) continue;
    int section = 0;
    for (xmlNodePtr s = part->children; s; s = s->next) {
      if (!Named(s, "section")) continue;
      const TSheetWorksheet& sheet = book.Sheet(2 * section++);
      int row = 2;
      for (xmlNodePtr q = s->children; q; q = q->next) {
        if (!Named(q, "question")) continue;
        const std::string id = Prop(q, "questionid"), form = Prop(q, "form"), type = Prop(q, "type");
        const std::string comment = BareCellText(sheet, 4, row);
        const auto& options = optionSets[Prop(q, "optionsetid")];
        xmlNodePtr answer = nullptr;
        if (form == "dropdown" || form == "radio") {
          std::string text = BareCellText(sheet, 3, row);
          if (!text.empty()) {
            for (char& c : text)
              if (c == ';') c = ',';
            answer = NewAnswer(response, ns, id);
            std::string optionId;
            for (const auto& [name, option] : options)
              if (name == text) optionId = option;
            ValueOf(answer, ns, optionId);
          }
        } else if (form == "check") {
          answer = NewAnswer(response, ns, id);
          for (const TSheetCheckBox& box : sheet.CheckBoxes())
            if (box.Row == row && box.Checked)
              for (const auto& [name, option] : options)
                if (name == box.Caption) {
                  ValueOf(answer, ns, option);
                  break;
                }
        } else {
          const std::string text = BareCellText(sheet, 3, row);
          if (!text.empty() && type != "attachment") {
            if (type == "number") {
              char* end = nullptr;
              const double value = std::strtod(text.c_str(), &end);
              const std::string low = Prop(q, "minvalue"), high = Prop(q, "maxvalue");
              if (*end || (!low.empty() && value < std::stod(low)) || (!high.empty() && value > std::stod(high)))
                Fail("a number out of bounds");
            }
            answer = NewAnswer(response, ns, id);
            xmlNewProp(answer, BAD_CAST "text", BAD_CAST text.c_str());
          }
        }
        if (answer && !comment.empty()) xmlNewProp(answer, BAD_CAST "comment", BAD_CAST comment.c_str());
        ++row;
      }
    }
  }
  xmlFreeDoc(survey);
  return doc;
}

std::string BareImportText(const std::string& file) {
  xmlDocPtr doc = BareImport(file);
  xmlChar* text = nullptr;
  int size = 0;
  xmlDocDumpMemory(doc, &text, &size);
  std::string result(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
  xmlFree(text);
  xmlFreeDoc(doc);
  return result;
}

// Every answer of a response: question, text, comment and option ids.
std::string Answers(const std::string& xml) {
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
  if (!doc) return "unreadable";
  std::string out;
  for (xmlNodePtr a = xmlDocGetRootElement(doc)->children; a; a = a->next) {
    if (!Named(a, "answer")) continue;
    out += Prop(a, "questionid") + "|" + Prop(a, "text") + "|" + Prop(a, "comment");
    for (xmlNodePtr v = a->children; v; v = v->next)
      if (Named(v, "value")) out += "|" + Prop(v, "optionid");
    out += "\n";
  }
  xmlFreeDoc(doc);
  return out;
}

void CheckImport() {
  static const bool checked = [] {
    TEventQuestionnaireImporter importer([](const std::string&) { return true; });
    const std::string product = Answers(importer.Import(Text(), FilledFile(), "1", "1").Xml());
    const std::string bare = Answers(BareImportText(FilledFile()));
    if (product != bare) {
      size_t at = 0;
      while (at < product.size() && at < bare.size() && product[at] == bare[at]) ++at;
      Fail("the anchor's response differs: ..." + product.substr(at > 60 ? at - 60 : 0, 160) + " against ..." +
           bare.substr(at > 60 ? at - 60 : 0, 160));
    }
    return true;
  }();
  (void)checked;
}

void BM_ImportSurvey(benchmark::State& state) {
  CheckImport();
  const std::string& file = FilledFile();
  for (auto _ : state) {
    TEventQuestionnaireImporter importer([](const std::string&) { return true; });
    benchmark::DoNotOptimize(importer.Import(Text(), file, "1", "1"));
  }
}
BENCHMARK(BM_ImportSurvey)->Unit(benchmark::kMillisecond);

void BM_ImportAnchor(benchmark::State& state) {
  CheckImport();
  const std::string& file = FilledFile();
  for (auto _ : state) {
    xmlDocPtr response = BareImport(file);
    benchmark::DoNotOptimize(response);
    xmlFreeDoc(response);
  }
}
BENCHMARK(BM_ImportAnchor)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
