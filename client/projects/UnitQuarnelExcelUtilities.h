#pragma once
// Spreadsheet helpers shared by the project screens, the shell's import frames and the
// questionnaire and bid-optimisation spreadsheets: A1-style cell references, sheet lookup, cell
// reads, worksheets as comma-separated lines, sheet names and spreadsheet file names.
//
// Column and row arguments of the cell readers are zero-based; references and the numbers
// derived from them are one-based.

#include <cstdint>
#include <string>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sheet/Workbook.h"

// Letters of a column number (1 = A, 27 = AA); defined for 1 and up.
std::string ColumnNumberToLetters(int column);
// Column number of a run of letters, any case; -1 when the arithmetic fails. The characters
// are not checked to be letters.
int LettersToColumnNumber(const std::string& letters);
// Column number of the letters at the start of a reference; 0 when it starts with no letter.
int CellReferenceColumn(const std::string& reference);
// The number formed by all digits of a reference; -1 when it holds none.
int CellReferenceRow(const std::string& reference);
std::string MakeCellReference(int column, int row);
// Row in 0..65536 and column in 0..256.
bool IsValidCellReference(const std::string& reference);

// The first sheet whose trimmed name equals the trimmed name, ignoring case; nullptr when none.
TSheetWorksheet* FindWorksheetByName(TSheetWorkbook& workbook, const std::string& sheetName);
// False (and empty text) when the sheet is missing; else the cell's raw text and true.
bool GetCellText(TSheetWorkbook& workbook, const std::string& sheetName, int column, int row, std::string& text);
bool GetCellTextByReference(TSheetWorkbook& workbook, const std::string& sheetName, const std::string& reference,
                            std::string& text);
// True when the sheet exists and the cell's raw text is entirely a number ("." separator,
// optional sign and exponent, leading blanks allowed).
bool GetCellFloat(TSheetWorkbook& workbook, const std::string& sheetName, int column, int row, Extended& value);
bool GetCellFloatByReference(TSheetWorkbook& workbook, const std::string& sheetName, const std::string& reference,
                             Extended& value);

// The used area the line conversion reads at most: a full .xls sheet.
inline constexpr int64_t MaxCsvSheetCells = int64_t{MaxSheetRows} * MaxSheetColumns;
inline constexpr const char* SErrorSheetTooLarge =
    "_CErrorSheetTooLarge|The worksheet \"%s\" is too large to import: its used area reaches cell %s.";

// One line per row of the zero-based sheet, from row 0 and column 0 to the last used ones: every
// field in double quotes with inner double quotes doubled. Raises ESheetError, with no lines,
// for a used area beyond MaxCsvSheetCells.
void ReadWorksheetAsCsvLines(const std::string& fileName, int sheetIndex, TStringList& lines);
// The names of all sheets, in workbook order, hidden ones included, untrimmed.
void GetWorksheetNames(const std::string& fileName, TStringList& names);
// True for ".xls" and ".xlsx" (any case).
bool IsExcelFileName(const std::string& fileName);

// Puts the three helpers the shell's import frames call in place (start-up).
void InstallExcelUtilitiesEntryPoints();
