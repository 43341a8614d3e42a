#pragma once
// The workbook a spreadsheet target reads: the input itself when it is a workbook file (a zip
// package or a compound file), else a recipe the target writes as one, so that the fuzzer
// reaches the readers' callers with well-formed files too. Recipe: a first line "xls" or
// "xlsx", then one cell a line, "Sheet!B2=value" (a value that reads as a number is written as
// one).

#include <string>
#include <string_view>

#include "client/projects/UnitQuarnelExcelUtilities.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/sheet/Workbook.h"

// The path of the workbook file made of the input (under the scratch folder); empty when the
// recipe makes none.
inline std::string FuzzWorkbookFile(std::string_view input) {
  const std::string folder = FuzzScratchFolder();
  if (input.substr(0, 2) == "PK") {
    FuzzWriteFile(folder + "input.xlsx", input);
    return folder + "input.xlsx";
  }
  if (input.substr(0, 4) == "\xD0\xCF\x11\xE0") {
    FuzzWriteFile(folder + "input.xls", input);
    return folder + "input.xls";
  }
  const size_t firstLine = input.find('\n');
  const std::string_view kind = input.substr(0, firstLine);
  if (kind != "xls" && kind != "xlsx" || firstLine == std::string_view::npos) return {};
  TSheetWorkbook book;
  bool named = false;
  std::string_view rest = input.substr(firstLine + 1);
  for (int line = 0; line < 200 && !rest.empty(); ++line) {
    const size_t end = rest.find('\n');
    const std::string_view cell = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const size_t bang = cell.find('!'), equals = cell.find('=');
    if (bang == std::string_view::npos || equals == std::string_view::npos || equals < bang) continue;
    const std::string sheetName(cell.substr(0, bang));
    const std::string reference(cell.substr(bang + 1, equals - bang - 1));
    const std::string value(cell.substr(equals + 1));
    const int col = CellReferenceColumn(reference) - 1, row = CellReferenceRow(reference) - 1;
    if (col < 0 || col >= 64 || row < 0 || row >= 2000) continue;
    TSheetWorksheet* sheet = FindWorksheetByName(book, sheetName);
    try {
      if (sheet == nullptr && !named) {
        book.Sheet(0).SetName(sheetName);
        named = true;
        sheet = &book.Sheet(0);
      } else if (sheet == nullptr && book.SheetCount() < 4) {
        sheet = &book.AddSheet(sheetName);
      }
    } catch (const EQuarnelError&) {
      continue;  // a name no workbook takes
    }
    if (sheet == nullptr) continue;
    double number = 0;
    if (SheetTextIsNumber(value, number)) sheet->SetNumber(col, row, number);
    else sheet->SetText(col, row, value);
  }
  const std::string path = folder + "recipe." + std::string(kind);
  book.SaveToFile(path);
  return path;
}
