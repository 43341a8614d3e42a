#pragma once
// Spreadsheet workbooks in memory, read from and written to .xlsx and .xls files.
//
// Positions are zero-based (column, row), as the callers' spreadsheet code expects. A sheet holds
// at most MaxSheetRows rows and MaxSheetColumns columns; a write outside them is skipped, a
// merge is clamped to them. Colours are palette indices: every colour goes to the nearest entry
// of the workbook's palette (56 entries, 8 to 63), in both file formats.
//
// Files: ".xlsx" (any case) is written as an Office Open XML workbook, any other name as an
// Excel 97-2003 (BIFF8) workbook. Check boxes, links, validations, the active cell and unlocked
// cells are kept by .xls files only; hidden rows and columns by both. Reading looks at the content, not the name. Saving writes a
// temporary file beside the target and renames it over the target only when complete, so a
// failed save keeps the old file. Readers refuse hostile files (too many inflated bytes, cells
// or characters) with ESheetError instead of exhausting memory.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

QUARNEL_DECLARE_ERROR(ESheetError, EQuarnelError)

inline constexpr int MaxSheetRows = 65536;
inline constexpr int MaxSheetColumns = 256;
inline constexpr int MaxSheetNameLength = 31;

// What a reader accepts before it gives up on a file.
struct TSheetReadLimits {
  int64_t MaxFileBytes = 256ll << 20;      // the file itself
  int64_t MaxInflatedBytes = 512ll << 20;  // all inflated parts of a .xlsx together
  int64_t MaxCells = 4'000'000;            // cells of all sheets together
  int64_t MaxTextBytes = 64ll << 20;       // all cell texts together
  int MaxSheets = 1024;
};

enum TSheetCellType : uint8_t {
  sctEmpty,     // no cell, or a cell with a style only
  sctInteger,   // a whole number that fits 32 bits, shown in the General format
  sctFloat,     // any other number (dates included)
  sctText,
  sctBoolean,
  sctError,     // "#REF!", "#DIV/0!", ...
  sctFormula,   // a formula; its last result, when the file holds one, is kept beside it
};

// BIFF border line kinds (the same numbers in both formats).
enum TSheetBorderLine : uint8_t {
  sblNone = 0, sblThin = 1, sblMedium = 2, sblDashed = 3, sblDotted = 4, sblThick = 5,
  sblDouble = 6, sblHair = 7, sblMediumDashed = 8, sblDashDot = 9, sblMediumDashDot = 10,
  sblDashDotDot = 11, sblMediumDashDotDot = 12, sblSlantedDashDot = 13,
};

enum TSheetSide : uint8_t { ssLeft = 0, ssRight = 1, ssTop = 2, ssBottom = 3 };

inline constexpr uint8_t SheetColorAutomatic = 64;  // the window text colour / no colour

struct TSheetBorder {
  uint8_t Line = sblNone;
  uint8_t Color = SheetColorAutomatic;
  bool operator==(const TSheetBorder&) const = default;
};

struct TSheetStyle {
  std::string FontName = "Arial";
  int FontSize = 10;  // points
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  uint8_t FontColor = SheetColorAutomatic;
  uint8_t FillColor = SheetColorAutomatic;  // automatic: no fill
  uint8_t HorizontalAlign = 0;  // 0 general, 1 left, 2 center, 3 right, 4 fill, 5 justify, 6 center across
  uint8_t VerticalAlign = 2;    // 0 top, 1 center, 2 bottom, 3 justify
  bool Wrap = false;
  std::string NumberFormat;  // empty: General
  std::array<TSheetBorder, 4> Borders{};
  bool Locked = true;  // the cell can't be changed while its sheet is protected
  bool operator==(const TSheetStyle&) const = default;
};

struct TSheetCell {
  TSheetCellType Type = sctEmpty;
  TSheetCellType ResultType = sctEmpty;  // of a formula's last result
  double Number = 0;                     // numbers, booleans (0/1), numeric results
  std::string Text;                      // texts, error texts, text results
  std::string Formula;                   // without the leading "="
  int Style = 0;                         // index into the workbook's styles
};

struct TSheetNote {
  std::string Author;
  std::string Text;
};

struct TSheetRange {
  int FirstCol = 0, FirstRow = 0, LastCol = 0, LastRow = 0;
  bool operator==(const TSheetRange&) const = default;
};

// 56 colours, indices 8 to 63; starts as the standard palette.
class TSheetPalette {
public:
  TSheetPalette();
  static constexpr int First = 8;
  static constexpr int Last = 63;
  // 0xRRGGBB of an entry; automatic (64) and out-of-range indices give black.
  uint32_t Color(int index) const;
  void SetColor(int index, uint32_t rgb);  // ignored outside 8..63
  // The entry nearest to the colour (squared distance in RGB; the lowest index on ties).
  uint8_t Nearest(uint32_t rgb) const;
  static uint32_t DefaultColor(int index);

private:
  std::array<uint32_t, 56> FColors{};
};

// A form check box over a cell: from the left edge of Col to the left edge of the next column
// and, within Row, from TopFraction to BottomFraction of the row's height (0 to 1).
struct TSheetCheckBox {
  int Col = 0, Row = 0;
  double TopFraction = 0, BottomFraction = 1;
  std::string Caption;
  bool Checked = false;
  bool operator==(const TSheetCheckBox&) const = default;
};

// A picture (a PNG or JPEG file) at its own size, its top left corner on a cell.
struct TSheetImage {
  int Col = 0, Row = 0;
  std::string FileName;
  bool operator==(const TSheetImage&) const = default;
};

// A link from a cell to a place in the workbook, such as "'Sheet 1'!$A$1"; ScreenTip is shown
// when the mouse rests on the cell.
struct TSheetHyperlink {
  std::string Location;
  std::string Description;
  std::string ScreenTip;
  bool operator==(const TSheetHyperlink&) const = default;
};

// What a data validation lets into its cells (the file formats' numbers).
enum TSheetValidationType : uint8_t {
  svtAny = 0, svtWholeNumber = 1, svtDecimal = 2, svtList = 3, svtDate = 4, svtTime = 5, svtTextLength = 6,
};
enum TSheetValidationOperator : uint8_t {
  svoBetween = 0, svoNotBetween = 1, svoEqual = 2, svoNotEqual = 3, svoGreater = 4, svoLess = 5,
  svoGreaterOrEqual = 6, svoLessOrEqual = 7,
};
// Formula1 and Formula2 are numbers or an absolute range of the same sheet ("$AA$1:$AA$3"); a
// list with ListItems offers those texts instead of Formula1.
struct TSheetValidation {
  TSheetRange Range;
  TSheetValidationType Type = svtAny;
  TSheetValidationOperator Operator = svoBetween;
  std::vector<std::string> ListItems;
  std::string Formula1, Formula2;
  bool ShowError = false;
  std::string ErrorTitle, ErrorText;
  bool operator==(const TSheetValidation&) const = default;
};

class TSheetWorkbook;

// A workbook-wide name of a cell range on one sheet.
struct TSheetDefinedName {
  std::string Name;
  int Sheet = 0;
  TSheetRange Range;
  bool operator==(const TSheetDefinedName&) const = default;
};

class TSheetWorksheet {
public:
  explicit TSheetWorksheet(TSheetWorkbook& workbook, std::string name);

  const std::string& Name() const { return FName; }
  // Raises ESheetError for a name the file formats refuse (see CheckSheetName).
  void SetName(const std::string& name);
  bool Hidden() const { return FHidden; }
  void SetHidden(bool value) {
    FHidden = value;
    if (!value) FVeryHidden = false;
  }
  // Hidden so that the spreadsheet program's unhide command does not list it (.xls only).
  bool VeryHidden() const { return FVeryHidden; }
  void SetVeryHidden(bool value) {
    FVeryHidden = value;
    if (value) FHidden = true;
  }

  // Used area over the cells that hold a value (styled empty cells count too); -1 when empty.
  int FirstRow() const;
  int LastRow() const;
  int FirstCol() const;
  int LastCol() const;

  bool CellExists(int col, int row) const;
  const TSheetCell* Cell(int col, int row) const;
  TSheetCellType CellType(int col, int row) const;
  // The value as an integer: numbers rounded half away from zero, booleans 0/1, others 0.
  int64_t AsInteger(int col, int row) const;
  // Numbers with "." and 15 significant digits, booleans TRUE/FALSE, formulas their result.
  std::string RawText(int col, int row) const;
  // As the cell's number format shows it, in the process-wide locale.
  std::string FormattedText(int col, int row) const;

  // Writing; positions outside the sheet are skipped (false).
  bool SetNumber(int col, int row, double value);
  bool SetText(int col, int row, const std::string& value);
  bool SetBoolean(int col, int row, bool value);
  bool SetError(int col, int row, const std::string& errorText);
  bool SetFormula(int col, int row, const std::string& formula);  // "=" optional
  // The cell's style (creating an empty styled cell when missing).
  const TSheetStyle& Style(int col, int row) const;
  bool SetStyle(int col, int row, const TSheetStyle& style);
  void SetRowHeight(int row, int twips);           // twentieths of a point
  void SetColumnWidth(int col, int units);         // 1/256 of a character width
  int RowHeight(int row) const;                    // 0: default
  int ColumnWidth(int col) const;                  // 0: default
  // Clamped to the sheet; false when nothing of it lies on the sheet or it is one cell.
  bool Merge(int firstCol, int firstRow, int lastCol, int lastRow);
  bool SetNote(int col, int row, const std::string& author, const std::string& text);
  const TSheetNote* Note(int col, int row) const;
  void SetColumnHidden(int col, bool hidden);
  bool ColumnHidden(int col) const { return FHiddenColumns.count(col) > 0; }
  const std::set<int>& HiddenColumns() const { return FHiddenColumns; }
  void SetRowHidden(int row, bool hidden);
  bool RowHidden(int row) const { return FHiddenRows.count(row) > 0; }
  const std::set<int>& HiddenRows() const { return FHiddenRows; }
  // The cell selected when the sheet is opened.
  void SetActiveCell(int col, int row) { FActiveCell = {col, row}; }
  std::pair<int, int> ActiveCell() const { return FActiveCell; }
  // Check boxes in the order they were added (the order their numbers count in).
  void AddCheckBox(const TSheetCheckBox& box) { FCheckBoxes.push_back(box); }
  const std::vector<TSheetCheckBox>& CheckBoxes() const { return FCheckBoxes; }
  std::vector<TSheetCheckBox>& CheckBoxList() { return FCheckBoxes; }
  // Pictures in the order they were added; written to .xlsx only (the file is read when saved).
  void AddImage(const TSheetImage& image) { FImages.push_back(image); }
  const std::vector<TSheetImage>& Images() const { return FImages; }
  bool SetHyperlink(int col, int row, const TSheetHyperlink& link);
  const TSheetHyperlink* Hyperlink(int col, int row) const;
  // Keyed by (row, col).
  const std::map<std::pair<int, int>, TSheetHyperlink>& Hyperlinks() const { return FHyperlinks; }
  void AddValidation(const TSheetValidation& validation) { FValidations.push_back(validation); }
  const std::vector<TSheetValidation>& Validations() const { return FValidations; }
  // What the sheet's protection allows, as the option word of the enhanced-protection record
  // (bit 2 format cells, 3 format columns, 4 format rows, 10 select locked cells, 14 select
  // unlocked cells, ...); 0 writes no options. The sheet itself stays unprotected.
  void SetProtectionOptions(uint32_t options) { FProtectionOptions = options; }
  uint32_t ProtectionOptions() const { return FProtectionOptions; }
  // Horizontal page breaks, each named by the first row of the new page (above row 0 none).
  void AddRowPageBreak(int row);
  const std::set<int>& RowPageBreaks() const { return FRowPageBreaks; }

  // Keyed by (row, col), so iteration runs row by row.
  const std::map<std::pair<int, int>, TSheetCell>& Cells() const { return FCells; }
  // In the order they were made; a merge that overlapped a later one is gone. Tidies the list
  // after replacements, so not for readers on several threads at once.
  const std::vector<TSheetRange>& Merges() const;
  const std::map<std::pair<int, int>, TSheetNote>& Notes() const { return FNotes; }
  const std::map<int, int>& RowHeights() const { return FRowHeights; }
  const std::map<int, int>& ColumnWidths() const { return FColumnWidths; }
  TSheetWorkbook& Workbook() const { return *FWorkbook; }

  // Readers fill cells without the checks of the writers.
  TSheetCell& CellForWrite(int col, int row);

private:
  static bool OnSheet(int col, int row);

  TSheetWorkbook* FWorkbook;
  std::string FName;
  bool FHidden = false;
  bool FVeryHidden = false;
  std::map<std::pair<int, int>, TSheetCell> FCells;
  // Merges keep their order in FMerges; one replaced by a later merge is only marked there
  // (FirstCol -1) until Merges() is next asked for, so that a replacement costs no shift of the
  // rest. FMergeSeq holds each entry's number, ascending, to find it again.
  mutable std::vector<TSheetRange> FMerges;
  mutable std::vector<uint64_t> FMergeSeq;
  mutable size_t FMergesGone = 0;
  uint64_t FNextMergeSeq = 0;
  // The live merges by first column, each keyed by its first row. All merges of one column hold
  // that column and never overlap, so their rows are disjoint and ascend with the key: the ones
  // meeting a row span are one run. FMergeWidest[c] is at least the widest merge ever filed under c.
  struct TMergeEntry {
    int LastCol, LastRow;
    uint64_t Seq;
  };
  std::array<std::map<int, TMergeEntry>, MaxSheetColumns> FMergesByCol;
  std::array<int, MaxSheetColumns> FMergeWidest{};
  std::map<std::pair<int, int>, TSheetNote> FNotes;
  std::map<int, int> FRowHeights;
  std::map<int, int> FColumnWidths;
  std::set<int> FRowPageBreaks;
  std::set<int> FHiddenColumns;
  std::set<int> FHiddenRows;
  std::pair<int, int> FActiveCell{0, 0};
  uint32_t FProtectionOptions = 0;
  std::vector<TSheetCheckBox> FCheckBoxes;
  std::vector<TSheetImage> FImages;
  std::map<std::pair<int, int>, TSheetHyperlink> FHyperlinks;
  std::vector<TSheetValidation> FValidations;
};

class TSheetWorkbook {
public:
  TSheetWorkbook();  // one sheet, "Sheet1"
  ~TSheetWorkbook();
  TSheetWorkbook(const TSheetWorkbook&) = delete;
  TSheetWorkbook& operator=(const TSheetWorkbook&) = delete;

  // Back to a new workbook with one sheet "Sheet1", the standard palette and styles.
  void Clear();
  // Reads a .xlsx or .xls file (by its content). Raises ESheetError (or EInOutError for a
  // file that cannot be opened); the workbook is left cleared on failure.
  void LoadFromFile(const std::string& fileName, const TSheetReadLimits& limits = {});
  // ".xlsx" (any case) as Office Open XML, anything else as BIFF8.
  void SaveToFile(const std::string& fileName);
  // As an Excel 97-2003 workbook whatever the name.
  void SaveToXlsFile(const std::string& fileName);

  int SheetCount() const { return static_cast<int>(FSheets.size()); }
  TSheetWorksheet& Sheet(int index);
  const TSheetWorksheet& Sheet(int index) const;
  // Adds a sheet at the end; raises ESheetError for a refused or duplicate name.
  TSheetWorksheet& AddSheet(const std::string& name);
  // The same at a position (0 to SheetCount()); the sheets from there move one on.
  TSheetWorksheet& InsertSheet(int index, const std::string& name);
  // A name no sheet has yet ("Sheet2", "Sheet3", ...).
  std::string NewSheetName() const;
  void DeleteSheet(int index);

  TSheetPalette& Palette() { return FPalette; }
  const TSheetPalette& Palette() const { return FPalette; }
  // The index of an equal style, added when new. Style 0 is the default style.
  int AddStyle(const TSheetStyle& style);
  const TSheetStyle& Style(int index) const;
  int StyleCount() const { return static_cast<int>(FStyles.size()); }
  // Serials count from 1904-01-01 instead of 1899-12-30 (set by readers).
  bool Date1904() const { return FDate1904; }
  void SetDate1904(bool value) { FDate1904 = value; }

  // For readers: the sheets are replaced wholesale.
  std::vector<std::unique_ptr<TSheetWorksheet>>& SheetList() { return FSheets; }
  // Names of absolute ranges; a name whose sheet does not exist is not written.
  std::vector<TSheetDefinedName>& DefinedNames() { return FDefinedNames; }
  const std::vector<TSheetDefinedName>& DefinedNames() const { return FDefinedNames; }

private:
  std::vector<std::unique_ptr<TSheetWorksheet>> FSheets;
  TSheetPalette FPalette;
  std::vector<TSheetStyle> FStyles;
  std::map<std::string, int> FStyleIndex;  // lookup key of a style -> index
  bool FDate1904 = false;
  std::vector<TSheetDefinedName> FDefinedNames;
};

// One worksheet read cell by cell, for conversions that look at each cell once. An .xls sheet
// is read straight from the file's records, without a workbook's cell store; an .xlsx workbook
// is loaded whole and its sheet walked. Errors as LoadFromFile raises them; a sheet index out of
// range raises EListError as TSheetWorkbook::Sheet does.
class TSheetCellSink {
public:
  virtual ~TSheetCellSink() = default;
  // Before the cells: a workbook holding the file's styles and date system, the sheet's name
  // and its used area as TSheetWorksheet gives it (-1 for an empty sheet).
  virtual void Begin(const TSheetWorkbook& book, const std::string& sheetName, int lastRow, int lastCol) = 0;
  // Every cell of the sheet, in (row, column) order, as LoadFromFile would store it. The cell is
  // only valid during the call.
  virtual void Cell(int col, int row, const TSheetCell& cell) = 0;
};
void ReadWorksheetCells(const std::string& fileName, int sheetIndex, TSheetCellSink& sink,
                        const TSheetReadLimits& limits = {});

// A cell's value as TSheetWorksheet::RawText gives it.
std::string SheetCellRawText(const TSheetCell& cell);

// The raw texts (as TSheetWorksheet::RawText gives them) of chosen areas of a workbook's sheets,
// for readers that look at a few ranges: of an .xlsx file only the sheets with areas are
// parsed, and only the cells inside an area keep their texts; a number keeps the text the file
// stores where that is the text RawText gives (else it is formatted as RawText does). An .xls
// file is loaded whole. Errors as LoadFromFile raises them, for the sheets read.
class TSheetCellTexts {
public:
  // Reads the sheet list only.
  explicit TSheetCellTexts(const std::string& fileName, const TSheetReadLimits& limits = {});
  TSheetCellTexts(const TSheetCellTexts&) = delete;
  TSheetCellTexts& operator=(const TSheetCellTexts&) = delete;

  int SheetCount() const { return static_cast<int>(FSheets.size()); }
  const std::string& SheetName(int sheet) const { return FSheets.at(static_cast<size_t>(sheet)).Name; }
  // An area (zero-based, inclusive) whose texts Read keeps; before Read.
  void Keep(int sheet, const TSheetRange& area);
  // Reads the sheets that have areas; once.
  void Read();
  // After Read: the used area as TSheetWorksheet gives it; -1 for an empty or unread sheet.
  int LastRow(int sheet) const { return FSheets.at(static_cast<size_t>(sheet)).LastRow; }
  int LastCol(int sheet) const { return FSheets.at(static_cast<size_t>(sheet)).LastCol; }
  // "" for a missing cell and one outside the kept areas.
  std::string_view RawText(int sheet, int col, int row) const;

  // What the readers fill.
  struct TKeptCell {
    int Row, Col;
    uint32_t Offset, Length;  // in Texts
  };
  struct TSheetData {
    std::string Name;
    std::string Part;  // of an .xlsx file
    std::vector<TSheetRange> Areas;
    int LastRow = -1, LastCol = -1;
    std::vector<TKeptCell> Cells;  // by (row, col) once finished
    std::string Texts;
    int FirstIndexedRow = 0;
    std::vector<uint32_t> RowStarts;  // first cell of each row from FirstIndexedRow, and the end

    bool Wants(int col, int row) const {
      for (const TSheetRange& a : Areas)
        if (col >= a.FirstCol && col <= a.LastCol && row >= a.FirstRow && row <= a.LastRow) return true;
      return false;
    }
    // Every cell of the sheet, in file order; the last of a position wins.
    void Add(int col, int row, std::string_view text) {
      if (row > LastRow) LastRow = row;
      if (col > LastCol) LastCol = col;
      if (text.empty() || !Wants(col, row)) return;
      Cells.push_back({row, col, static_cast<uint32_t>(Texts.size()), static_cast<uint32_t>(text.size())});
      Texts.append(text);
    }
    // Marks a cell without a text that replaces an earlier one at its position.
    void AddEmpty(int col, int row) {
      if (row > LastRow) LastRow = row;
      if (col > LastCol) LastCol = col;
      if (!Cells.empty() && Wants(col, row)) Cells.push_back({row, col, 0, 0});
    }
    void Finish();
  };

private:
  std::string FFileName;
  TSheetReadLimits FLimits;
  bool FXlsx = false;
  bool FRead = false;
  std::string FSharedStringsPart;
  std::vector<TSheetData> FSheets;
  std::unique_ptr<TSheetWorkbook> FXlsBook;  // an .xls file until Read
};

// Raises ESheetError with a clear message for an empty name, one over 31 characters, one with
// any of []:*?/\ or one beginning or ending with an apostrophe.
void CheckSheetName(const std::string& name);

// A value text that is a number: after replacing the locale's decimal separator by ".", it reads
// completely as a decimal number, and it is not a text of two or more characters holding "e" or
// "E". "0012" is 12; "1e5", "E1" and "-" are no numbers.
bool SheetTextIsNumber(const std::string& text, double& value,
                       const TFormatSettings& settings = FormatSettings());

// A number shown with an Excel number format in the given locale ("" or "General": 15
// significant digits; "@": the raw text; dates and times for formats with date codes).
std::string FormatSheetNumber(double value, const std::string& format, bool date1904 = false,
                              const TFormatSettings& settings = FormatSettings());
// True when the format shows dates or times.
bool SheetFormatIsDate(const std::string& format);
// The format text of a built-in number format id (0 to 49); "" when unknown.
std::string BuiltinSheetNumberFormat(int id);

// Column letters of a zero-based column: 0 -> "A", 26 -> "AA".
std::string SheetColumnName(int col);
