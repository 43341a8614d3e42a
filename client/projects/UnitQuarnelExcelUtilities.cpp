/*
 * Translates between A1-style cell references and column and row numbers, reads single cells of an
 * open workbook and turns a whole worksheet into quoted comma-separated lines. The reference
 * readers end in GetCellText: they take 1 off the one-based numbers of a reference, and a negative
 * result there means a missing cell. Whole sheets take another path: ReadWorksheetAsCsvLines hands
 * a sink to the sheet reader and calls Finish once the read is over. The sink's Begin has to come
 * before Cell, as it sets the book and the used area, and cells must arrive by ascending row and
 * column, since the sink can only append.
 */
#include "client/projects/UnitQuarnelExcelUtilities.h"

#include <charconv>
#include <climits>
#include <cmath>

#include "client/core/UnitModuleEntryPoints.h"
#include "client/core/UnitQuarnelTranslationManager.h"

// Letters have no zero digit, so 1 is taken off at each step: 28 gives 27 % 26 = 1, B, then 27 /
// 26 = 1 gives A, together AB.
std::string ColumnNumberToLetters(int column) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string text;
  // Repeat until the column is used up; 0 and below give one letter as the loop always runs once.
  do {
    // Adding 26 keeps the index in 0..25 when column - 1 is negative; column 0 comes out as Z.
    text.insert(text.begin(), letters[((column - 1) % 26 + 26) % 26]);
    column = (column - 1) / 26;
  } while (column > 0);
  return text;
}

int LettersToColumnNumber(const std::string& letters) {
  const std::string upper = UpperCase(letters);
  long long total = 0;
  long long power = 1;
  // Works from the last letter, worth 1, back to the first: AB is 2 + 26 * 1 = 28. Empty text
  // gives 0.
  for (size_t i = upper.size(); i-- > 0;) {
    total += power * (static_cast<unsigned char>(upper[i]) - 64);
    if (total > INT_MAX || total < INT_MIN) return -1;
    // The next power is worked out only when a letter is left to use it, so seven letters can
    // still fit, while eight fail at 26^7.
    if (i > 0) {
      power *= 26;
      if (power > INT_MAX) return -1;
    }
  }
  return static_cast<int>(total);
}

int CellReferenceColumn(const std::string& reference) {
  const std::string upper = UpperCase(reference);
  size_t n = 0;
  while (n < upper.size() && upper[n] >= 'A' && upper[n] <= 'Z') ++n;
  return n == 0 ? 0 : LettersToColumnNumber(upper.substr(0, n));
}

int CellReferenceRow(const std::string& reference) {
  // Digits are joined wherever they stand: "A1B2" gives row 12.
  std::string digits;
  for (char ch : reference)
    if (ch >= '0' && ch <= '9') digits += ch;
  if (digits.empty()) return -1;
  // A run too long for an integer is no row at all, never a wrapped number.
  long long row = 0;
  for (char ch : digits) {
    row = row * 10 + (ch - '0');
    if (row > INT_MAX) return -1;
  }
  return static_cast<int>(row);
}

std::string MakeCellReference(int column, int row) { return ColumnNumberToLetters(column) + IntToStr(row); }

bool IsValidCellReference(const std::string& reference) {
  try {
    const int row = CellReferenceRow(reference);
    const int column = CellReferenceColumn(reference);
    // Failed conversions give -1 and drop out here. The upper limits are inclusive: IV1 is column
    // 256 and passes, IW1 is 257 and does not.
    return row >= 0 && row <= 65536 && column >= 0 && column <= 256;
  } catch (const EQuarnelError&) {
    return false;
  }
}

// The pointer leads into the workbook itself, so it must not be used after the workbook is gone.
TSheetWorksheet* FindWorksheetByName(TSheetWorkbook& workbook, const std::string& sheetName) {
  const std::string wanted = Trim(sheetName);
  for (int i = 0; i < workbook.SheetCount(); ++i)
    if (AnsiSameText(Trim(workbook.Sheet(i).Name()), wanted)) return &workbook.Sheet(i);
  return nullptr;
}

bool GetCellText(TSheetWorkbook& workbook, const std::string& sheetName, int column, int row, std::string& text) {
  // Cleared first so that no text of an earlier call survives a missing sheet.
  text.clear();
  const TSheetWorksheet* sheet = FindWorksheetByName(workbook, sheetName);
  if (!sheet) return false;
  // Row or column 0 of a reference (which validation lets pass) lands before the sheet: a
  // missing cell.
  if (column >= 0 && row >= 0) text = sheet->RawText(column, row);
  return true;
}

bool GetCellTextByReference(TSheetWorkbook& workbook, const std::string& sheetName, const std::string& reference,
                            std::string& text) {
  // B3 becomes column 1, row 2. A reference without digits gives row -2, which still returns true
  // with empty text if the sheet exists.
  return GetCellText(workbook, sheetName, CellReferenceColumn(reference) - 1, CellReferenceRow(reference) - 1, text);
}

bool GetCellFloat(TSheetWorkbook& workbook, const std::string& sheetName, int column, int row, Extended& value) {
  std::string text;
  if (!GetCellText(workbook, sheetName, column, row, text)) return false;
  // Leading blanks pass; anything after the number does not.
  const std::string trimmed = TrimLeft(text);
  if (trimmed.empty() || trimmed.size() != TrimRight(trimmed).size()) return false;
  // Parsed into a local, so the caller's value stays untouched whenever the result is false.
  Extended v = 0;
  if (!TryStrToFloatDot(trimmed, v) || !std::isfinite(static_cast<double>(v))) return false;
  value = v;
  return true;
}

bool GetCellFloatByReference(TSheetWorkbook& workbook, const std::string& sheetName, const std::string& reference,
                             Extended& value) {
  return GetCellFloat(workbook, sheetName, CellReferenceColumn(reference) - 1, CellReferenceRow(reference) - 1, value);
}

namespace {

// The line conversion as the cells come: each row's fields written into one reused buffer, rows
// and fields without a cell filled in as empty ones.
class TCsvLineSink : public TSheetCellSink {
public:
  explicit TCsvLineSink(TStringList& lines) : FLines(lines), FThousands(FormatSettings().ThousandSeparator) {}

  void Begin(const TSheetWorkbook& book, const std::string& sheetName, int lastRow, int lastCol) override {
    FBook = &book;
    FLastRow = lastRow;
    FLastCol = lastCol;
    // An empty sheet has no last row: there is nothing to measure, and Finish adds no line either.
    if (lastRow < 0) return;
    // One far-out cell of a .xlsx would otherwise make billions of empty fields.
    if ((static_cast<int64_t>(lastRow) + 1) * (static_cast<int64_t>(lastCol) + 1) > MaxCsvSheetCells)
      throw ESheetError(Format(Translate("UnitQuarnelExcelUtilities", SErrorSheetTooLarge),
                               {sheetName, MakeCellReference(lastCol + 1, lastRow + 1)}));
    FLine.reserve(static_cast<size_t>(lastCol + 1) * 16);
  }

  // Catches up before writing: for a first cell at row 1, column 2, row 0 is closed with empty
  // fields only and row 1 gets two empty ones.
  void Cell(int col, int row, const TSheetCell& cell) override {
    while (FRow < row) EndRow();
    while (FCol < col) AddEmptyField();
    if (FCol > 0) FLine += ',';
    ++FCol;
    switch (cell.Type) {
      case sctInteger: {
        // A 64-bit integer takes at most 20 characters with its sign, so the conversion cannot run
        // out of room. It writes no terminator, hence the length taken from the end pointer.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<int64_t>(std::llround(cell.Number))).ptr;
        AddQuoted({digits, static_cast<size_t>(end - digits)});
        break;
      }
      case sctFloat: {
        std::string text = FormatSheetNumber(cell.Number, FBook->Style(cell.Style).NumberFormat, FBook->Date1904());
        // With ',' as the separator, 1,234.50 becomes 1234.50.
        if (FThousands != '\0') std::erase(text, FThousands);
        AddQuoted(text);
        break;
      }
      case sctText:
      case sctError: AddQuoted(cell.Text); break;
      default: AddQuoted(SheetCellRawText(cell)); break;
    }
  }

  // The rows after the last cell, up to the end of the used area.
  void Finish() {
    while (FRow <= FLastRow) EndRow();
  }

private:
  void AddEmptyField() {
    if (FCol > 0) FLine += ',';
    FLine += "\"\"";
    ++FCol;
  }
  // Pads to the last used column first, so that short rows get their full number of fields:
  // FLastCol 2 gives three.
  void EndRow() {
    while (FCol <= FLastCol) AddEmptyField();
    FLines.Add(FLine);
    FLine.clear();
    FCol = 0;
    ++FRow;
  }
  // As AnsiQuotedStr quotes, straight into the line.
  void AddQuoted(std::string_view text) {
    FLine += '"';
    for (size_t from = 0;;) {
      const size_t quote = text.find('"', from);
      if (quote == std::string_view::npos) {
        FLine.append(text.substr(from));
        break;
      }
      // Copies up to and including the quote, then adds the second one: a"b ends up as "a""b".
      FLine.append(text.substr(from, quote + 1 - from));
      FLine += '"';
      from = quote + 1;
    }
    FLine += '"';
  }

  TStringList& FLines;
  const char FThousands;
  const TSheetWorkbook* FBook = nullptr;
  // Stays -1 until Begin, so Finish adds nothing when no sheet was announced.
  int FLastRow = -1;
  int FLastCol = -1;
  int FRow = 0;
  // The number of fields already in FLine, which is also the column the next field gets.
  int FCol = 0;
  std::string FLine;
};

}  // namespace

void ReadWorksheetAsCsvLines(const std::string& fileName, int sheetIndex, TStringList& lines) {
  lines.Clear();
  TCsvLineSink sink(lines);
  try {
    ReadWorksheetCells(fileName, sheetIndex, sink);
    // Inside the try as well, so that a failure while adding the last rows also empties the list.
    sink.Finish();
  } catch (...) {
    // No half a sheet.
    lines.Clear();
    throw;
  }
}

void GetWorksheetNames(const std::string& fileName, TStringList& names) {
  names.Clear();
  TSheetWorkbook workbook;
  workbook.LoadFromFile(fileName);
  for (int i = 0; i < workbook.SheetCount(); ++i) names.Add(workbook.Sheet(i).Name());
}

bool IsExcelFileName(const std::string& fileName) {
  // Stops at the last dot or slash, so a dot in a folder name is no extension: "a.xls/file" is
  // refused, "report.v2.XLSX" passes.
  const size_t dot = fileName.find_last_of("./");
  if (dot == std::string::npos || fileName[dot] != '.') return false;
  const std::string ext = LowerCase(fileName.substr(dot));
  return ext == ".xls" || ext == ".xlsx";
}

void InstallExcelUtilitiesEntryPoints() {
  TSpreadsheetEntryPoints points;
  points.IsExcelFileName = IsExcelFileName;
  points.GetWorksheetNames = GetWorksheetNames;
  points.ReadWorksheetAsCsvLines = ReadWorksheetAsCsvLines;
  SetSpreadsheetEntryPoints(std::move(points));
}
