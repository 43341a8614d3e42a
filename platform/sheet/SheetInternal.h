#pragma once
// What the workbook shares with its file readers and writers.

#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/sheet/Workbook.h"

namespace sheetfile {

void WriteXlsx(const TSheetWorkbook& workbook, const std::string& fileName);
void ReadXlsx(TSheetWorkbook& workbook, const std::string& fileName, const TSheetReadLimits& limits);
void WriteXls(const TSheetWorkbook& workbook, const std::string& fileName);
void ReadXls(TSheetWorkbook& workbook, const std::string& fileName, const TSheetReadLimits& limits);
// One worksheet of an .xls file, its cells handed over one by one (see ReadWorksheetCells).
// The sheet names and parts of an .xlsx file and the part of its shared strings (see
// TSheetCellTexts); then the cells of the sheets that have areas.
void OpenXlsxCellTexts(const std::string& fileName, const TSheetReadLimits& limits,
                       std::vector<TSheetCellTexts::TSheetData>& sheets, std::string& sharedStringsPart);
void ReadXlsxCellTexts(const std::string& fileName, const TSheetReadLimits& limits,
                       std::vector<TSheetCellTexts::TSheetData>& sheets, const std::string& sharedStringsPart);
// The text a number of an .xlsx cell stored as text gives as RawText; false when it is no number.
bool XlsxNumberRawText(std::string_view stored, std::string& text);
void StreamXlsWorksheet(const std::string& fileName, int sheetIndex, TSheetCellSink& sink,
                        const TSheetReadLimits& limits);

// The result of the formula in a cell, computed from the workbook's cells, into result's
// ResultType, Number and Text: numbers, texts, booleans and "&", the arithmetic and comparison
// operators, references to cells and ranges (of other sheets too) and SUM, AVERAGE, MIN, MAX,
// COUNT, ROUND, ABS, IF, AND, OR, NOT, CONCATENATE. False for anything else and for a
// reference cycle: the cell keeps the result it holds. visiting holds the cells under way.
using TCellKey = std::tuple<int, int, int>;  // sheet, col, row
bool EvaluateFormula(const TSheetWorkbook& workbook, int sheet, int col, int row, std::set<TCellKey>& visiting,
                     TSheetCell& result);
bool EvaluateFormula(const TSheetWorkbook& workbook, int sheet, int col, int row, TSheetCell& result);

// Counts cells and text bytes against the limits; raises ESheetError when one is exceeded.
class TReadBudget {
public:
  explicit TReadBudget(const TSheetReadLimits& limits) : FLimits(limits) {}
  void AddCell();
  void AddText(size_t bytes);
  const TSheetReadLimits& Limits() const { return FLimits; }

private:
  TSheetReadLimits FLimits;
  int64_t FCells = 0;
  int64_t FTextBytes = 0;
};

// UTF-16 code units of UTF-8 text; invalid bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// A temporary file name beside the target; the file exists (empty, mode 0600) afterwards.
std::string CreateTempFileBeside(const std::string& fileName);
// Renames the finished temporary file over the target; removes it and raises on failure.
void CommitTempFile(const std::string& tempName, const std::string& fileName);

}  // namespace sheetfile
