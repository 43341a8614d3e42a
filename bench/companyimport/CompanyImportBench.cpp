// The company import on a 10 000-row .xlsx (seven columns, three users per company): the
// worksheet read as the import wizard reads it, the rows mapped from the header, and every row
// built into the import batch; against the workbook layer loading the same file and reading every
// cell's text bare. BM_Ratio times both in each iteration and reports import / bare.
// Goal: a ratio of at most 3.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "client/core/UnitQVDataParser.h"
#include "client/projects/UnitQuarnelExcelUtilities.h"
#include "client/suppliers/UnitCompanyImport.h"
#include "platform/rtl/Classes.h"
#include "platform/sheet/Workbook.h"

namespace {

constexpr int kRows = 10000;

const std::string& File() {
  static const std::string file = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "companyimportbench.XXXXXX").string();
    const std::string path = std::string(mkdtemp(pattern.data())) + "/suppliers.xlsx";
    TSheetWorkbook book;
    TSheetWorksheet& sheet = book.Sheet(0);
    sheet.SetName("Suppliers");
    const char* header[] = {"Company Name", "Keywords", "First Name", "Last Name", "Email Address", "Phone", "Notes"};
    for (int c = 0; c < 7; ++c) sheet.SetText(c, 0, header[c]);
    for (int r = 1; r <= kRows; ++r) {
      const std::string n = std::to_string(r);
      const std::string company = std::to_string((r - 1) / 3);
      sheet.SetText(0, r, "Company " + company);
      sheet.SetText(1, r, "steel coil");
      sheet.SetText(2, r, "First" + n);
      sheet.SetText(3, r, "Last" + n);
      sheet.SetText(4, r, "user" + n + "@company" + company + ".example");
      sheet.SetText(5, r, "+44 20 7946 " + n);
      sheet.SetText(6, r, "Met at the fair");
    }
    book.SaveToFile(path);
    return path;
  }();
  return file;
}

void Register() {
  static const bool done = [] {
    GQVDataObjectXMLNamespaces = "xmlns:qn=\"quarnel-node-2.2\"";
    RegisterCompanyDataObjects();
    return true;
  }();
  (void)done;
}

// Companies in the batch.
int ImportIntoBatch() {
  TStringList read;
  ReadWorksheetAsCsvLines(File(), 0, read);
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(read.Count()));
  for (int i = 0; i < read.Count(); ++i) lines.push_back(read[i]);
  TQVImportListModel model;
  BuildCompanyImportFieldList(model.FieldList(), citCompaniesAndUsers, {}, nullptr);
  model.SetRecords(lines, 1, ",", "\"");
  model.AutoMapColumns();
  TCompanyImportSettings settings;
  settings.RoleId = "15";
  settings.SubdomainId = "7";
  settings.Fields = &model.FieldList();
  std::unique_ptr<TQVImportCompanies> batch = TQVImportCompanies::Create();
  TCompanyImportBuilder builder(*batch, settings);
  builder.Begin();
  const TQVImportOutcome outcome =
      model.ImportRows([&](TFrameQVImportRecord& record, bool&) { builder.ImportRecord(record); }, {});
  builder.End();
  if (outcome.InvalidCount != 0) return -1;
  return batch->GetList().Count();
}

// Characters read.
size_t ReadCellsBare() {
  TSheetWorkbook book;
  book.LoadFromFile(File());
  const TSheetWorksheet& sheet = book.Sheet(0);
  size_t total = 0;
  // The bounds walk the cells: taken once.
  const int firstRow = sheet.FirstRow(), lastRow = sheet.LastRow();
  const int firstCol = sheet.FirstCol(), lastCol = sheet.LastCol();
  for (int r = firstRow; r <= lastRow; ++r)
    for (int c = firstCol; c <= lastCol; ++c) total += sheet.RawText(c, r).size();
  return total;
}

void BM_ImportIntoBatch(benchmark::State& state) {
  Register();
  int companies = 0;
  for (auto _ : state) benchmark::DoNotOptimize(companies = ImportIntoBatch());
  if (companies != (kRows + 2) / 3) state.SkipWithError("the batch does not hold the file's companies");
}

void BM_WorkbookCellsBare(benchmark::State& state) {
  File();
  for (auto _ : state) benchmark::DoNotOptimize(ReadCellsBare());
}

void BM_Ratio(benchmark::State& state) {
  Register();
  File();
  double import = 0;
  double bare = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(ImportIntoBatch());
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(ReadCellsBare());
    const auto t2 = std::chrono::steady_clock::now();
    import += std::chrono::duration<double>(t1 - t0).count();
    bare += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["ratio"] = bare > 0 ? import / bare : 0;
  state.counters["goal"] = 3;
}

}  // namespace

BENCHMARK(BM_ImportIntoBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkbookCellsBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ratio)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
