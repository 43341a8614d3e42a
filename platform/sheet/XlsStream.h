#pragma once
// An .xls workbook read from its Workbook stream: the sheets' hidden flags, the number formats of
// the cell formats, the date system, the shared strings, and per cell its format, kind, number
// and text. The parser checks every length it reads; a hostile stream raises ESheetError.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sheet/Workbook.h"

struct TXlsCellInfo {
  uint16_t Xf = 0;
  TSheetCellType Kind = sctEmpty;  // sctFloat for numbers, sctBoolean, sctError, sctFormula, sctText
  TSheetCellType ResultKind = sctEmpty;  // of a formula
  double Number = 0;
  const char* ErrorText = nullptr;  // a static text; none for other cells
  // A text cell: its text in the record (LABEL, RSTRING) or its place in the shared strings
  // (LABELSST); a formula's text result from the STRING record after it.
  int64_t SharedIndex = -1;
  std::string Text;
};

struct TXlsSheetInfo {
  std::string Name;
  bool Hidden = false;
  bool VeryHidden = false;
  bool Worksheet = true;  // false for chart and macro sheets
  uint32_t Offset = 0;
  // Keyed (row, col), in position order, one entry per position (the file's last one).
  std::vector<std::pair<std::pair<int, int>, TXlsCellInfo>> Cells;
  std::vector<TSheetRange> Merges;
  std::map<int, int> RowHeights;
  std::map<int, int> ColumnWidths;
  std::set<int> RowPageBreaks;
  std::set<int> HiddenColumns;
  std::set<int> HiddenRows;
  std::vector<TSheetCheckBox> CheckBoxes;
  std::map<std::pair<int, int>, TSheetHyperlink> Hyperlinks;  // (row, col)
  std::vector<TSheetValidation> Validations;
};

struct TXlsStreamInfo {
  bool Date1904 = false;
  std::vector<TXlsSheetInfo> Sheets;
  std::map<int, std::string> Formats;  // format id -> text (custom ones)
  std::vector<uint16_t> XfFormats;     // XF index -> format id
  // Names of one area on one sheet; Sheet indexes Sheets (all kinds).
  std::vector<TSheetDefinedName> Names;
  // The shared strings as far as they could be read; SharedStringsProblem says why the rest
  // could not (empty when all were read).
  std::vector<std::string> SharedStrings;
  std::string SharedStringsProblem;
};

TXlsStreamInfo ParseXlsWorkbookStream(std::string_view stream, const TSheetReadLimits& limits);
// The Workbook stream of a compound file held in memory; raises ESheetError when there is none.
std::string ReadXlsWorkbookStream(std::string_view compoundFile, const TSheetReadLimits& limits);
