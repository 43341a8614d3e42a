// 100 000 cells (10 000 rows of 5 numbers and 5 texts, numbers in a "#,##0.00" style) written to
// .xlsx through TExcelXMLReader and through a bare libxlsxwriter loop; then read back through
// TSheetWorkbook and through a bare libzip + xmlTextReader pass over the sheet and the shared
// strings. Run with --benchmark_repetitions=20 (the default here) and compare the medians.
#include <cstdio>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <libxml/xmlreader.h>
#include <xlsxwriter.h>
#include <zip.h>

#include "client/shell/ExcelXMLReader.h"

namespace {

constexpr int Rows = 10'000;
constexpr int Cols = 10;

std::string Folder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "sheetbench.XXXXXX").string();
    return std::string(mkdtemp(pattern.data()));
  }();
  return folder;
}

std::string Text(int row, int col) { return "item " + std::to_string(row) + "/" + std::to_string(col); }
double Number(int row, int col) { return row * 10 + col + 0.25; }

const std::string& Description() {
  static const std::string xml = [] {
    std::string s = "<ex:styles><ex:style name=\"num\" number-format=\"#,##0.00\"/></ex:styles><ex:workbook>"
                    "<ex:worksheet name=\"Data\">";
    for (int r = 1; r <= Rows; ++r) {
      for (int c = 0; c < Cols; ++c) {
        const std::string ref = SheetColumnName(c) + std::to_string(r);
        if (c < 5) s += "<ex:cell cell=\"" + ref + "\" style=\"num\" value=\"" + FloatToStrDot(Number(r, c)) + "\"/>";
        else s += "<ex:cell cell=\"" + ref + "\" value=\"" + Text(r, c) + "\"/>";
      }
    }
    return s + "</ex:worksheet></ex:workbook>";
  }();
  return xml;
}

void WriteThroughReader(benchmark::State& state) {
  const std::string file = Folder() + "/reader.xlsx";
  for (auto _ : state) {
    TExcelXMLReader reader;
    reader.SetUTF8Input(true);
    reader.LoadFromString(Description());
    reader.SaveToFile(file);
  }
}

void WriteBareLibxlsxwriter(benchmark::State& state) {
  const std::string file = Folder() + "/bare.xlsx";
  for (auto _ : state) {
    lxw_workbook* book = workbook_new(file.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Data");
    lxw_format* num = workbook_add_format(book);
    format_set_num_format(num, "#,##0.00");
    format_set_font_name(num, "Arial");
    format_set_font_size(num, 10);
    lxw_format* plain = workbook_add_format(book);
    format_set_font_name(plain, "Arial");
    format_set_font_size(plain, 10);
    for (int r = 1; r <= Rows; ++r) {
      for (int c = 0; c < Cols; ++c) {
        if (c < 5) worksheet_write_number(sheet, r - 1, c, Number(r, c), num);
        else worksheet_write_string(sheet, r - 1, c, Text(r, c).c_str(), plain);
      }
    }
    workbook_close(book);
  }
}

void ReadThroughWorkbook(benchmark::State& state) {
  const std::string file = Folder() + "/reader.xlsx";
  if (!std::filesystem::exists(file)) {
    TExcelXMLReader reader;
    reader.LoadFromString(Description());
    reader.SaveToFile(file);
  }
  for (auto _ : state) {
    TSheetWorkbook book;
    book.LoadFromFile(file);
    benchmark::DoNotOptimize(book.Sheet(0).LastRow());
  }
}

void ReadPart(zip_t* zip, const char* name, std::string& sink) {
  zip_file_t* entry = zip_fopen(zip, name, 0);
  std::string data;
  char buffer[65536];
  zip_int64_t got;
  while ((got = zip_fread(entry, buffer, sizeof buffer)) > 0) data.append(buffer, static_cast<size_t>(got));
  zip_fclose(entry);
  xmlTextReaderPtr reader = xmlReaderForMemory(data.data(), static_cast<int>(data.size()), name, nullptr, XML_PARSE_NONET);
  while (xmlTextReaderRead(reader) == 1) {
    if (xmlTextReaderNodeType(reader) == XML_READER_TYPE_TEXT) {
      const xmlChar* value = xmlTextReaderConstValue(reader);
      sink.assign(reinterpret_cast<const char*>(value));
    }
  }
  xmlFreeTextReader(reader);
}

void ReadBareLibzipXmlReader(benchmark::State& state) {
  const std::string file = Folder() + "/reader.xlsx";
  if (!std::filesystem::exists(file)) {
    TExcelXMLReader reader;
    reader.LoadFromString(Description());
    reader.SaveToFile(file);
  }
  for (auto _ : state) {
    int error = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_RDONLY, &error);
    std::string sink;
    ReadPart(zip, "xl/sharedStrings.xml", sink);
    ReadPart(zip, "xl/worksheets/sheet1.xml", sink);
    zip_discard(zip);
    benchmark::DoNotOptimize(sink);
  }
}

}  // namespace

BENCHMARK(WriteThroughReader)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true);
BENCHMARK(WriteBareLibxlsxwriter)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true);
BENCHMARK(ReadThroughWorkbook)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true);
BENCHMARK(ReadBareLibzipXmlReader)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
