// The report library's templates over one report database (orders and their items): a
// FastReport template drawn to HTML, or a spreadsheet template filled and saved. A template is
// a file the user or the service supplies; its queries run read-only. Only the library's
// errors come out, and a filled workbook reads back.
//
// Input: one flag byte (bit 0: the rest is a FastReport template; else a spreadsheet template:
// a workbook file, or a recipe the target writes as one, one entry a line: "col,row=text" on
// the first sheet, "sql:Name=SELECT ..." a query of the sheet "__SQL", "range:Name=c1,r1,c2,r2"
// a defined name on the first sheet).
// Seeds: fuzz/reportdata/template-seeds.

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/sheet/Workbook.h"
#include "reportlib/UnitFastReport.h"
#include "reportlib/UnitFlexcelDatabaseAdapter.h"
#include "reportlib/UnitSQLiteDataModule.h"
#include "reportlib/UnitSpreadsheetTemplate.h"
#include "reportlib/UnitTemplateDataSets.h"

namespace {

const std::string& Database() {
  static const std::string path = [] {
    const std::string file = FuzzScratchFolder() + "report.db";
    sqlite3* db = nullptr;
    FuzzRequire(sqlite3_open(file.c_str(), &db) == SQLITE_OK, "the report database");
    FuzzRequire(sqlite3_exec(db,
                             "CREATE TABLE Orders(id INTEGER, Name TEXT, Code TEXT, Amount TEXT);"
                             "INSERT INTO Orders VALUES(1,'Ann','0042','3.5'),(2,'Bob','X1','3,5');"
                             "CREATE TABLE Items(order_id INTEGER, What TEXT);"
                             "INSERT INTO Items VALUES(1,'nail'),(1,'screw'),(3,'other');"
                             "CREATE TABLE private_ForeignKeys(tablename TEXT, fieldname TEXT,"
                             " foreigntablename TEXT, foreignfieldname TEXT);"
                             "INSERT INTO private_ForeignKeys VALUES('Items','order_id','Orders','id');",
                             nullptr, nullptr, nullptr) == SQLITE_OK,
                "the report tables");
    sqlite3_close(db);
    return file;
  }();
  return path;
}

// Numbers of a "a,b,..." text; false unless there are count of them, each from 0 to below limit.
bool ReadNumbers(std::string_view text, int* out, int count, int limit) {
  for (int i = 0; i < count; ++i) {
    const size_t comma = text.find(',');
    const std::string_view part = text.substr(0, comma);
    if (part.empty() || part.size() > 4) return false;
    int value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (value >= limit) return false;
    out[i] = value;
    if (i + 1 < count && comma == std::string_view::npos) return false;
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  return text.empty();
}

std::string WriteRecipe(std::string_view recipe) {
  TSheetWorkbook workbook;
  TSheetWorksheet& sheet = workbook.Sheet(0);
  int sqlRow = 0;
  for (int line = 0; line < 300 && !recipe.empty(); ++line) {
    const size_t end = recipe.find('\n');
    const std::string_view entry = recipe.substr(0, end);
    recipe = end == std::string_view::npos ? std::string_view() : recipe.substr(end + 1);
    const size_t equals = entry.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = entry.substr(0, equals);
    const std::string value(entry.substr(equals + 1));
    int numbers[4];
    if (key.substr(0, 4) == "sql:") {
      TSheetWorksheet& sql = TTemplateDataSets::SQLSheet(workbook);
      sql.SetText(0, sqlRow, std::string(key.substr(4)));
      sql.SetText(1, sqlRow++, value);
    } else if (key.substr(0, 6) == "range:") {
      if (ReadNumbers(value, numbers, 4, 200))
        workbook.DefinedNames().push_back({std::string(key.substr(6)), 0, {numbers[0], numbers[1], numbers[2], numbers[3]}});
    } else if (ReadNumbers(key, numbers, 2, 200)) {
      sheet.SetText(numbers[0], numbers[1], value);
    }
  }
  const std::string file = FuzzScratchFolder() + "recipe.xls";
  workbook.SaveToFile(file);
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 128 * 1024) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  TSQLiteDataModule module;
  module.SetDatabaseFile(Database());
  module.LoadTables();
  module.BuildDetailDataSets();
  module.OpenDataSets();

  if (data[0] & 1) {
    const std::string file = FuzzScratchFolder() + "template.fr3";
    FuzzWriteFile(file, input);
    TFastReportDataModule report;
    report.AttachDatabase(module);
    try {
      if (report.LoadFromFile(file)) (void)report.PrepareHtml();
    } catch (const EQuarnelError&) {
    }
    return 0;
  }

  std::string templateFile;
  try {
    if (input.substr(0, 4) == "\xD0\xCF\x11\xE0" || input.substr(0, 2) == "PK") {
      templateFile = FuzzScratchFolder() + (input[0] == 'P' ? "template.xlsx" : "template.xls");
      FuzzWriteFile(templateFile, input);
    } else {
      templateFile = WriteRecipe(input);
    }
  } catch (const EQuarnelError&) {
    return 0;
  }
  const std::string output = FuzzScratchFolder() + "output.xls";
  std::remove(output.c_str());
  TSilentTemplatePrompts prompts;
  TFlexcelSQLiteDatabaseAdapter adapter(module, nullptr);
  TTemplateDataSets dataSets(&module, &adapter, prompts);
  try {
    RunSpreadsheetTemplate(templateFile, output, module, dataSets);
  } catch (const EQuarnelError&) {
    return 0;
  }
  TSheetWorkbook filled;
  filled.LoadFromFile(output);
  return 0;
}
