// 1. ReadWorksheetAsCsvLines on a 65 536 x 10 .xls sheet (numbers, integers and texts) against a
//    bare FreeXL loop that opens the same file and reads every cell as text.
// 2. The extra-field extraction of one table field (1 000 identifiers x 10 fields) from 20 bid
//    workbooks against bare reads of the same cells of the same files through TSheetWorkbook.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <freexl.h>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/projects/UnitExcelBidFieldExtractor.h"
#include "client/projects/UnitQVEventExcelBidFields.h"
#include "client/projects/UnitQuarnelExcelUtilities.h"

namespace {

constexpr int CsvRows = 65'536;
constexpr int CsvCols = 10;
constexpr int Identifiers = 1'000;
constexpr int Fields = 10;
constexpr int Workbooks = 20;

std::string Folder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "sheetsbench.XXXXXX").string();
    return std::string(mkdtemp(pattern.data()));
  }();
  return folder;
}

const std::string& CsvFile() {
  static const std::string file = [] {
    const std::string path = Folder() + "/lines.xls";
    TSheetWorkbook book;
    TSheetWorksheet& sheet = book.Sheet(0);
    for (int r = 0; r < CsvRows; ++r)
      for (int c = 0; c < CsvCols; ++c) {
        if (c % 3 == 0) sheet.SetNumber(c, r, r * 10 + c);
        else if (c % 3 == 1) sheet.SetNumber(c, r, r + c / 7.0);
        else sheet.SetText(c, r, "row " + std::to_string(r) + " \"" + std::to_string(c) + "\"");
      }
    book.SaveToFile(path);
    return path;
  }();
  return file;
}

void BM_ReadWorksheetAsCsvLines(benchmark::State& state) {
  const std::string& file = CsvFile();
  TStringList lines;
  for (auto _ : state) {
    ReadWorksheetAsCsvLines(file, 0, lines);
    benchmark::DoNotOptimize(lines.Count());
  }
  // A faster conversion must still be the same: every row, each kind of cell as written.
  if (lines.Count() != CsvRows ||
      lines[CsvRows - 3] != "\"655330\",\"65533.1428571429\",\"row 65533 \"\"2\"\"\",\"655333\",\"65533.5714285714\","
                            "\"row 65533 \"\"5\"\"\",\"655336\",\"65534\",\"row 65533 \"\"8\"\"\",\"655339\"")
    state.SkipWithError(("the lines are not those of the sheet: " + (lines.Count() > 3 ? lines[CsvRows - 3] : "")).c_str());
}

// What the workbook layer's reader alone takes of the conversion (for reading the figures).
void BM_WorkbookLoadOnly(benchmark::State& state) {
  const std::string& file = CsvFile();
  for (auto _ : state) {
    TSheetWorkbook book;
    book.LoadFromFile(file);
    benchmark::DoNotOptimize(book.Sheet(0).LastRow());
  }
}

void BM_BareFreeXL(benchmark::State& state) {
  const std::string& file = CsvFile();
  for (auto _ : state) {
    const void* handle = nullptr;
    if (freexl_open(file.c_str(), &handle) != FREEXL_OK) state.SkipWithError("freexl_open");
    freexl_select_active_worksheet(handle, 0);
    unsigned int rows = 0;
    unsigned short cols = 0;
    freexl_worksheet_dimensions(handle, &rows, &cols);
    size_t total = 0;
    char buffer[64];
    std::string text;
    for (unsigned int r = 0; r < rows; ++r)
      for (unsigned short c = 0; c < cols; ++c) {
        FreeXL_CellValue value;
        freexl_get_cell_value(handle, r, c, &value);
        switch (value.type) {
          case FREEXL_CELL_INT: text = std::to_string(value.value.int_value); break;
          case FREEXL_CELL_DOUBLE:
            std::snprintf(buffer, sizeof buffer, "%.15g", value.value.double_value);
            text = buffer;
            break;
          case FREEXL_CELL_NULL: text.clear(); break;
          default: text = value.value.text_value; break;
        }
        total += text.size();
      }
    freexl_close(handle);
    benchmark::DoNotOptimize(total);
  }
}

// A table at B2: the header row names the fields, column B the identifiers.
const std::vector<std::string>& BidWorkbooks() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> paths;
    for (int w = 0; w < Workbooks; ++w) {
      const std::string path = Folder() + "/bid" + std::to_string(w) + ".xlsx";
      TSheetWorkbook book;
      TSheetWorksheet& sheet = book.Sheet(0);
      sheet.SetName("Bids");
      sheet.SetText(1, 1, "Lot");
      for (int f = 0; f < Fields; ++f) sheet.SetText(2 + f, 1, "Field " + std::to_string(f));
      for (int i = 0; i < Identifiers; ++i) {
        sheet.SetText(1, 2 + i, "L" + std::to_string(i));
        for (int f = 0; f < Fields; ++f) sheet.SetNumber(2 + f, 2 + i, w * 1000.0 + i + f / 10.0);
      }
      book.SaveToFile(path);
      paths.push_back(path);
    }
    return paths;
  }();
  return files;
}

void BM_ExtractTableField(benchmark::State& state) {
  GQVDataObjectXMLNamespaces = QuarnelDataNamespaceDeclarations;
  const auto fields = TQVDataObjectFactory::CreateObjectFromXML<TQVEventExcelBidFields>(
      "<qn:eventexcelbidfields xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"1\"><qn:eventexcelbidfield "
      "eventexcelbidfieldselectiontypeid=\"1\" valueworksheet=\"Bids\" valuestartcell=\"B2\" valueendcell=\"" +
          MakeCellReference(2 + Fields, 2 + Identifiers) + "\"/></qn:eventexcelbidfields>",
      true);
  const std::vector<std::string>& files = BidWorkbooks();
  for (auto _ : state) {
    TExcelBidFieldExtractor extractor(*fields);
    for (size_t w = 0; w < files.size(); ++w) extractor.AddFile(files[w], std::to_string(w));
    benchmark::DoNotOptimize(extractor.GetResults());
  }
}

void BM_BareWorkbookReads(benchmark::State& state) {
  const std::vector<std::string>& files = BidWorkbooks();
  for (auto _ : state) {
    size_t total = 0;
    for (const std::string& file : files) {
      TSheetWorkbook book;
      book.LoadFromFile(file);
      const TSheetWorksheet& sheet = book.Sheet(0);
      for (int r = 1; r <= 1 + Identifiers; ++r)
        for (int c = 1; c <= 1 + Fields; ++c) total += sheet.RawText(c, r).size();
    }
    benchmark::DoNotOptimize(total);
  }
}

BENCHMARK(BM_ReadWorksheetAsCsvLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkbookLoadOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFreeXL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractTableField)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWorkbookReads)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
