// The survey workbook on a survey of 2 000 questions (20 sections of 100: short and long texts,
// numbers with bounds, radio buttons and drop-downs; every tenth question check boxes).
//
// BM_ExportSurvey: the blank form built (sheets, styles, tags, validations, links, check boxes)
// and written as an .xls file. BM_ExportAnchor: the workbook layer writing the same cells of the
// same sheets bare (values only) to an .xls file. Goal: export within 2x the anchor.
//
// BM_ImportSurvey: a filled form read back into a response. BM_ImportAnchor: the reader loading
// the same file and reading every cell's text. Goal: import within 2x the anchor.
//
// Before timing, the anchor's cells are checked to be the exported ones and the import to
// answer every filled question.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "client/questionnaires/UnitEventQuestionnaireExporter.h"
#include "client/questionnaires/UnitEventQuestionnaireImporter.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "platform/sheet/Workbook.h"

namespace {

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

struct TBareCell {
  int Sheet, Col, Row;
  bool Number;
  double Value;
  std::string Text;
};

struct TBareBook {
  std::vector<std::string> Sheets;
  std::vector<TBareCell> Cells;
};

// The exported workbook's sheets and cell values.
const TBareBook& Bare() {
  static const TBareBook bare = [] {
    TBareBook b;
    TSheetWorkbook book;
    TEventQuestionnaireExporter().BuildWorkbook(Text(), "1", "1", book);
    for (int i = 0; i < book.SheetCount(); ++i) {
      b.Sheets.push_back(book.Sheet(i).Name());
      for (const auto& [key, cell] : book.Sheet(i).Cells())
        // An empty text (the program version of a build without one) is no cell in the file.
        if ((cell.Type == sctText && !cell.Text.empty()) || cell.Type == sctInteger || cell.Type == sctFloat)
          b.Cells.push_back({i, key.second, key.first, cell.Type != sctText, cell.Number, cell.Text});
    }
    return b;
  }();
  return bare;
}

void WriteBare(const std::string& file) {
  TSheetWorkbook book;
  for (size_t i = 0; i < Bare().Sheets.size(); ++i) {
    if (i == 0) book.Sheet(0).SetName(Bare().Sheets[0]);
    else book.AddSheet(Bare().Sheets[i]);
  }
  for (const TBareCell& c : Bare().Cells) {
    if (c.Number) book.Sheet(c.Sheet).SetNumber(c.Col, c.Row, c.Value);
    else book.Sheet(c.Sheet).SetText(c.Col, c.Row, c.Text);
  }
  book.SaveToXlsFile(file);
}

// The same cells in both files, read back by the reader.
[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "check failed: %s\n", what.c_str());
  std::abort();
}

void CheckSameCells(const std::string& exported, const std::string& bare) {
  TSheetWorkbook a, b;
  a.LoadFromFile(exported);
  b.LoadFromFile(bare);
  if (a.SheetCount() != b.SheetCount()) Fail("sheet count");
  for (int i = 0; i < a.SheetCount(); ++i)
    for (const auto& [key, cell] : b.Sheet(i).Cells())
      if (a.Sheet(i).RawText(key.second, key.first) != b.Sheet(i).RawText(key.second, key.first))
        Fail("cell " + SheetColumnName(key.second) + std::to_string(key.first + 1) + " of " + b.Sheet(i).Name());
  size_t count = 0;
  for (int i = 0; i < b.SheetCount(); ++i) count += b.Sheet(i).Cells().size();
  if (count != Bare().Cells.size()) Fail("cell count " + std::to_string(count) + " against " + std::to_string(Bare().Cells.size()));
}

void BM_ExportSurvey(benchmark::State& state) {
  const std::string file = Folder() + "export.xls";
  for (auto _ : state) {
    TSheetWorkbook book;
    TEventQuestionnaireExporter().BuildWorkbook(Text(), "1", "1", book);
    book.SaveToXlsFile(file);
  }
  WriteBare(Folder() + "bare.xls");
  CheckSameCells(file, Folder() + "bare.xls");
}
BENCHMARK(BM_ExportSurvey)->Unit(benchmark::kMillisecond);

void BM_ExportAnchor(benchmark::State& state) {
  const std::string file = Folder() + "bare.xls";
  Bare();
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

void BM_ImportSurvey(benchmark::State& state) {
  const std::string& file = FilledFile();
  for (auto _ : state) {
    TEventQuestionnaireImporter importer([](const std::string&) { return true; });
    benchmark::DoNotOptimize(importer.Import(Text(), file, "1", "1"));
  }
}
BENCHMARK(BM_ImportSurvey)->Unit(benchmark::kMillisecond);

void BM_ImportAnchor(benchmark::State& state) {
  const std::string& file = FilledFile();
  for (auto _ : state) {
    TSheetWorkbook book;
    book.LoadFromFile(file);
    size_t bytes = 0;
    for (int i = 0; i < book.SheetCount(); ++i)
      for (const auto& [key, cell] : book.Sheet(i).Cells()) bytes += book.Sheet(i).RawText(key.second, key.first).size();
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_ImportAnchor)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
