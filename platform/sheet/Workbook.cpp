/*
 * Holds a workbook in memory and moves it to and from Excel files. A workbook owns its sheets, a
 * palette and one shared table of styles; a sheet keeps its cells in a map ordered by row and then
 * column, and a cell refers to its style by an index into that table. Loading picks the reader by
 * the file's first bytes, while saving picks the writer by the name's extension. Two lighter ways
 * in avoid handing a whole workbook to the caller: ReadWorksheetCells passes one sheet's cells to
 * a sink, and TSheetCellTexts collects the texts of areas named beforehand. The helpers at the end
 * serve the file readers and writers with size limits, text conversion and replacement of a file
 * through a temporary one.
 */
#include "platform/sheet/Workbook.h"

#include "platform/rtl/RunFiles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/sheet/SheetInternal.h"
#include "platform/rtl/Utf8Text.h"

namespace {

// Entry 0 belongs to palette index First, so lookups subtract First. Some colours occur twice,
// such as 0x000080 at entries 10 and 24, so a colour does not lead back to a single index.
constexpr uint32_t StandardPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

// AddStyle treats two styles with the same key as one style. A field added to TSheetStyle has to
// enter the key too, or styles that differ in that field alone would be merged and the later one
// lost.
std::string StyleKey(const TSheetStyle& s) {
  std::string key = s.FontName;
  key += '\x01';
  key += std::to_string(s.FontSize);
  key += '\x01';
  key += s.NumberFormat;
  key += '\x01';
  const uint8_t flags[] = {s.Bold, s.Italic, s.Underline, s.StrikeOut, s.FontColor, s.FillColor,
                           s.HorizontalAlign, s.VerticalAlign, s.Wrap, s.Locked};
  // Appended with an explicit length because many of these bytes are zero, which would end a C
  // string. Each flag takes one byte at a fixed place, so no separators are needed here.
  key.append(reinterpret_cast<const char*>(flags), sizeof flags);
  for (const auto& b : s.Borders) {
    key += static_cast<char>(b.Line);
    key += static_cast<char>(b.Color);
  }
  return key;
}

}  // namespace

// ---- Palette ------------------------------------------------------------------------------------

TSheetPalette::TSheetPalette() {
  // Each palette gets its own copy, so SetColor in one workbook leaves the others and DefaultColor
  // unchanged.
  for (int i = 0; i < 56; ++i) FColors[i] = StandardPalette[i];
}

uint32_t TSheetPalette::DefaultColor(int index) {
  return index >= First && index <= Last ? StandardPalette[index - First] : 0;
}

// An index outside First..Last gives 0, which is also the value of black; a caller that must tell
// them apart has to check the index itself.
uint32_t TSheetPalette::Color(int index) const {
  return index >= First && index <= Last ? FColors[index - First] : 0;
}

void TSheetPalette::SetColor(int index, uint32_t rgb) {
  // The mask drops whatever stands above the 24 colour bits, so stored colours compare cleanly
  // with 0xRRGGBB values. An index out of range is ignored.
  if (index >= First && index <= Last) FColors[index - First] = rgb & 0xFFFFFF;
}

// Takes the entry with the smallest sum of squared differences in red, green and blue. With the
// standard colours 0xFE0000 is 1 away from 0xFF0000 at entry 2 and gives First + 2.
uint8_t TSheetPalette::Nearest(uint32_t rgb) const {
  int best = First;
  long bestDistance = -1;
  for (int i = 0; i < 56; ++i) {
    const long dr = long((rgb >> 16) & 0xFF) - long((FColors[i] >> 16) & 0xFF);
    const long dg = long((rgb >> 8) & 0xFF) - long((FColors[i] >> 8) & 0xFF);
    const long db = long(rgb & 0xFF) - long(FColors[i] & 0xFF);
    const long d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the earlier of two equal entries: 0x000080 gives First + 10, not
    // First + 24. The start value -1 means that nothing has been compared yet.
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = First + i;
    }
  }
  return static_cast<uint8_t>(best);
}

// ---- Names and values ---------------------------------------------------------------------------

void CheckSheetName(const std::string& name) {
  // Has to come first, since front() and back() below need at least one character.
  if (name.empty()) throw ESheetError("A sheet name cannot be empty.");
  // Characters, not bytes, count towards the limit.
  if (Utf8CharacterCount(name) > MaxSheetNameLength)
    throw ESheetError("The sheet name \"" + name + "\" is longer than 31 characters.");
  if (name.find_first_of("[]:*?/\\") != std::string::npos)
    throw ESheetError("The sheet name \"" + name + "\" contains one of the characters [ ] : * ? / \\.");
  if (name.front() == '\'' || name.back() == '\'')
    throw ESheetError("The sheet name \"" + name + "\" begins or ends with an apostrophe.");
}

// Checks the shape of the text by hand before converting, so blanks, grouping marks and exponents
// are refused. With "," as the decimal separator "1,5" becomes "1.5" and is accepted; a "." in the
// text still counts as a point, so "1.234,5" has two points and is refused.
bool SheetTextIsNumber(const std::string& text, double& value, const TFormatSettings& settings) {
  if (text.empty()) return false;
  if (text.size() >= 2 && text.find_first_of("eE") != std::string::npos) return false;
  std::string s = text;
  if (settings.DecimalSeparator != '.')
    for (char& ch : s)
      if (ch == settings.DecimalSeparator) ch = '.';
  // A plain decimal: optional sign, digits with at most one point, at least one digit.
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool digits = false, point = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') digits = true;
    else if (s[i] == '.' && !point) point = true;
    else return false;
  }
  // A lone sign or point, such as "-" or "+.", gets through the loop without a digit and is
  // stopped here.
  if (!digits) return false;
  Extended v = 0;
  if (!TryStrToFloatDot(s, v)) return false;
  value = static_cast<double>(v);
  // A very long run of digits can exceed the range of double and turn infinite, which does not
  // count as a number.
  return std::isfinite(value);
}

// Column letters have no zero digit, so the count runs from 1 and each step takes 1 off before
// dividing. Column 27 starts as c = 28: 27 % 26 = 1 gives "B", then c = 1 gives "A" in front,
// hence "AB". Column 25 gives "Z" and column 26 "AA".
std::string SheetColumnName(int col) {
  std::string letters;
  for (int c = col + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), char('A' + (c - 1) % 26));
  return letters;
}

// ---- Worksheet ----------------------------------------------------------------------------------

TSheetWorksheet::TSheetWorksheet(TSheetWorkbook& workbook, std::string name)
    : FWorkbook(&workbook), FName(std::move(name)) {}

// Both checks throw before FName changes, so a refused name leaves the old one in place. The sheet
// skips itself in the comparison, which lets a rename change just the case of its letters.
void TSheetWorksheet::SetName(const std::string& name) {
  CheckSheetName(name);
  for (int i = 0; i < FWorkbook->SheetCount(); ++i) {
    const TSheetWorksheet& other = FWorkbook->Sheet(i);
    if (&other != this && AnsiSameText(other.Name(), name))
      throw ESheetError("The workbook already has a sheet named \"" + name + "\".");
  }
  FName = name;
}

bool TSheetWorksheet::OnSheet(int col, int row) {
  return col >= 0 && row >= 0 && col < MaxSheetColumns && row < MaxSheetRows;
}

// The map's key is (row, column), so the first and last entries hold the outermost rows. Entries
// that carry a style but no value count as well; -1 means there are no entries.
int TSheetWorksheet::FirstRow() const { return FCells.empty() ? -1 : FCells.begin()->first.first; }
int TSheetWorksheet::LastRow() const { return FCells.empty() ? -1 : FCells.rbegin()->first.first; }
// Columns are the second part of the key and therefore not in order across rows, so this walks
// through every cell. Keep the result rather than calling it in a loop.
int TSheetWorksheet::FirstCol() const {
  int first = -1;
  for (const auto& [key, cell] : FCells)
    if (first < 0 || key.second < first) first = key.second;
  return first;
}
int TSheetWorksheet::LastCol() const {
  int last = -1;
  for (const auto& [key, cell] : FCells) last = std::max(last, key.second);
  return last;
}

const TSheetCell* TSheetWorksheet::Cell(int col, int row) const {
  const auto it = FCells.find({row, col});
  return it == FCells.end() ? nullptr : &it->second;
}

// SetStyle can create an entry without giving it a value, so finding an entry is not enough; its
// type decides.
bool TSheetWorksheet::CellExists(int col, int row) const {
  const TSheetCell* cell = Cell(col, row);
  return cell && cell->Type != sctEmpty;
}

TSheetCellType TSheetWorksheet::CellType(int col, int row) const {
  const TSheetCell* cell = Cell(col, row);
  return cell ? cell->Type : sctEmpty;
}

// A formula counts by the type of its result. Missing cells, texts and errors give 0, and halves
// round away from zero: 2.5 gives 3 and -2.5 gives -3.
int64_t TSheetWorksheet::AsInteger(int col, int row) const {
  const TSheetCell* cell = Cell(col, row);
  if (!cell) return 0;
  const TSheetCellType type = cell->Type == sctFormula ? cell->ResultType : cell->Type;
  if (type != sctInteger && type != sctFloat && type != sctBoolean) return 0;
  // The bound lies just under the largest int64_t, about 9.22e18, so llround below stays within
  // its range.
  if (!std::isfinite(cell->Number) || std::fabs(cell->Number) > 9.2e18) return 0;
  return static_cast<int64_t>(std::llround(cell->Number));
}

// Numbers use "." whatever the locale, which keeps the text independent of user settings. A
// formula shows its stored result, so one fresh from SetFormula gives an empty text.
std::string SheetCellRawText(const TSheetCell& cell) {
  const TSheetCellType type = cell.Type == sctFormula ? cell.ResultType : cell.Type;
  switch (type) {
    case sctInteger:
    case sctFloat: return FloatToStrDot(cell.Number);
    case sctBoolean: return cell.Number != 0 ? "TRUE" : "FALSE";
    case sctText:
    case sctError: return cell.Text;
    default: return {};
  }
}

std::string TSheetWorksheet::RawText(int col, int row) const {
  const TSheetCell* cell = Cell(col, row);
  return cell ? SheetCellRawText(*cell) : std::string();
}

// The number format is applied to numeric values alone, including numeric formula results; dates
// are such numbers and become dates through their format. Texts, booleans and errors come out as
// in RawText.
std::string TSheetWorksheet::FormattedText(int col, int row) const {
  const TSheetCell* cell = Cell(col, row);
  if (!cell) return {};
  const TSheetCellType type = cell->Type == sctFormula ? cell->ResultType : cell->Type;
  if (type == sctInteger || type == sctFloat)
    return FormatSheetNumber(cell->Number, FWorkbook->Style(cell->Style).NumberFormat,
                             FWorkbook->Date1904());
  return RawText(col, row);
}

// Returns the entry for a position and creates it if needed. The callers check OnSheet first,
// because an entry made here would otherwise widen the sheet's bounds. An existing entry keeps its
// style, so setting a new value does not reset the formatting.
TSheetCell& TSheetWorksheet::CellForWrite(int col, int row) {
  const std::pair<int, int> key{row, col};
  // Readers and the XML description fill a sheet in row order: appending needs no search.
  if (FCells.empty() || FCells.rbegin()->first < key) return FCells.emplace_hint(FCells.end(), key, TSheetCell())->second;
  return FCells[key];
}

bool TSheetWorksheet::SetNumber(int col, int row, double value) {
  if (!OnSheet(col, row) || !std::isfinite(value)) return false;
  TSheetCell& cell = CellForWrite(col, row);
  // The type only classifies the value; Number holds the double in either case. 5.0 becomes
  // sctInteger, while 2147483648.0 is whole but past the 32-bit limit and becomes sctFloat.
  const bool whole = value == std::floor(value) && std::fabs(value) <= 2147483647.0;
  cell.Type = whole ? sctInteger : sctFloat;
  cell.Number = value;
  cell.Text.clear();
  cell.Formula.clear();
  return true;
}

bool TSheetWorksheet::SetText(int col, int row, const std::string& value) {
  if (!OnSheet(col, row)) return false;
  TSheetCell& cell = CellForWrite(col, row);
  cell.Type = sctText;
  // Number keeps its earlier value here; AsInteger and SheetCellRawText go by Type and do not look
  // at it for a text cell.
  cell.Text = value;
  cell.Formula.clear();
  return true;
}

bool TSheetWorksheet::SetBoolean(int col, int row, bool value) {
  if (!OnSheet(col, row)) return false;
  TSheetCell& cell = CellForWrite(col, row);
  cell.Type = sctBoolean;
  cell.Number = value ? 1 : 0;
  cell.Text.clear();
  cell.Formula.clear();
  return true;
}

bool TSheetWorksheet::SetError(int col, int row, const std::string& errorText) {
  if (!OnSheet(col, row)) return false;
  TSheetCell& cell = CellForWrite(col, row);
  cell.Type = sctError;
  cell.Text = errorText;
  cell.Formula.clear();
  return true;
}

// Stores the formula without calculating it and wipes the earlier result, so no stale value is
// shown for the new formula. One leading "=" is dropped: "=A1+1" is kept as "A1+1".
bool TSheetWorksheet::SetFormula(int col, int row, const std::string& formula) {
  if (!OnSheet(col, row)) return false;
  TSheetCell& cell = CellForWrite(col, row);
  cell.Type = sctFormula;
  cell.ResultType = sctEmpty;
  cell.Number = 0;
  cell.Text.clear();
  cell.Formula = !formula.empty() && formula[0] == '=' ? formula.substr(1) : formula;
  return true;
}

const TSheetStyle& TSheetWorksheet::Style(int col, int row) const {
  const TSheetCell* cell = Cell(col, row);
  return FWorkbook->Style(cell ? cell->Style : 0);
}

// The cell stores just the index that AddStyle returns. To change one attribute, take a copy of
// Style(), alter it and pass the whole style back, since other cells may share the same index.
bool TSheetWorksheet::SetStyle(int col, int row, const TSheetStyle& style) {
  if (!OnSheet(col, row)) return false;
  CellForWrite(col, row).Style = FWorkbook->AddStyle(style);
  return true;
}

void TSheetWorksheet::SetRowHeight(int row, int twips) {
  if (row >= 0 && row < MaxSheetRows) FRowHeights[row] = std::clamp(twips, 0, 8192);
}

void TSheetWorksheet::SetColumnWidth(int col, int units) {
  if (col >= 0 && col < MaxSheetColumns) FColumnWidths[col] = std::clamp(units, 0, 255 * 256);
}

void TSheetWorksheet::AddRowPageBreak(int row) {
  if (row > 0 && row < MaxSheetRows) FRowPageBreaks.insert(row);
}

// 0 stands both for a row without a height of its own and for one set to 0; ColumnWidth answers in
// the same way.
int TSheetWorksheet::RowHeight(int row) const {
  const auto it = FRowHeights.find(row);
  return it == FRowHeights.end() ? 0 : it->second;
}

// Hiding is kept apart from the width, so a column shown again has the width it had before. Rows
// work alike.
void TSheetWorksheet::SetColumnHidden(int col, bool hidden) {
  if (col < 0 || col >= MaxSheetColumns) return;
  if (hidden)
    FHiddenColumns.insert(col);
  else
    FHiddenColumns.erase(col);
}

void TSheetWorksheet::SetRowHidden(int row, bool hidden) {
  if (row < 0 || row >= MaxSheetRows) return;
  if (hidden)
    FHiddenRows.insert(row);
  else
    FHiddenRows.erase(row);
}

// Links, like notes, live in their own map under the (row, column) key. Setting one replaces an
// earlier one at that position but creates no cell, so FirstRow, LastRow and CellExists do not
// notice it.
bool TSheetWorksheet::SetHyperlink(int col, int row, const TSheetHyperlink& link) {
  if (!OnSheet(col, row)) return false;
  FHyperlinks[{row, col}] = link;
  return true;
}

const TSheetHyperlink* TSheetWorksheet::Hyperlink(int col, int row) const {
  const auto it = FHyperlinks.find({row, col});
  return it == FHyperlinks.end() ? nullptr : &it->second;
}

int TSheetWorksheet::ColumnWidth(int col) const {
  const auto it = FColumnWidths.find(col);
  return it == FColumnWidths.end() ? 0 : it->second;
}

// Keeps each merge in two places: FMerges holds the ranges in the order they were added, with
// their ascending numbers at the same positions in FMergeSeq, and FMergesByCol finds them by first
// column and first row. The corners may come in any order, and a range partly off the sheet is cut
// to fit.
bool TSheetWorksheet::Merge(int firstCol, int firstRow, int lastCol, int lastRow) {
  if (firstCol > lastCol) std::swap(firstCol, lastCol);
  if (firstRow > lastRow) std::swap(firstRow, lastRow);
  if (lastCol < 0 || lastRow < 0 || firstCol >= MaxSheetColumns || firstRow >= MaxSheetRows) return false;
  TSheetRange range{std::max(firstCol, 0), std::max(firstRow, 0), std::min(lastCol, MaxSheetColumns - 1),
                    std::min(lastRow, MaxSheetRows - 1)};
  // Checked after the cutting, since a larger range may have shrunk to a single cell.
  if (range.FirstCol == range.LastCol && range.FirstRow == range.LastRow) return false;
  // A merge that overlaps earlier ones replaces them: the formats refuse overlapping merges.
  // Only the columns whose merges can reach the new one's first column are looked at.
  std::vector<std::pair<int, int>> overlapping;  // (first column, first row)
  for (int c = 0; c <= range.LastCol; ++c) {
    const auto& byRow = FMergesByCol[c];
    // FMergeWidest is the greatest width yet added at that first column and is not lowered when
    // merges go, so it may cause a needless look but cannot hide an overlap. With column 2 and
    // width 3 the merges cover columns 2 to 4 at most; a new range starting at column 5 skips
    // them, as 2 + 3 <= 5.
    if (byRow.empty() || c + FMergeWidest[c] <= range.FirstCol) continue;
    // Only the last merge starting above the span can reach into it from above.
    auto it = byRow.upper_bound(range.FirstRow);
    // Merges in one such map share a column and do not overlap, so their row spans follow one
    // another. With first rows 2, 6 and 9 and a new range over rows 6 to 8, upper_bound gives 9,
    // the step back gives 6, and the loop stops at 9. Without the step back the merge at row 6
    // would be missed.
    if (it != byRow.begin()) --it;
    for (; it != byRow.end() && it->first <= range.LastRow; ++it)
      if (it->second.LastCol >= range.FirstCol && it->second.LastRow >= range.FirstRow)
        overlapping.emplace_back(c, it->first);
  }
  // Removal waits until the search is done, so that no iterator of the loop above is erased under
  // it.
  for (const auto& [col, row] : overlapping) {
    auto& byRow = FMergesByCol[col];
    const auto it = byRow.find(row);
    // FMergeSeq is ascending, because numbers only grow and Merges keeps the order when it closes
    // gaps; the binary search depends on that.
    const auto at = std::lower_bound(FMergeSeq.begin(), FMergeSeq.end(), it->second.Seq);
    // The range is only marked, as real ranges have a first column of 0 or more after the cutting.
    // Erasing it here would move the rest of both vectors for each replaced merge; Merges drops
    // the marked ones in one pass.
    FMerges[at - FMergeSeq.begin()].FirstCol = -1;
    ++FMergesGone;
    byRow.erase(it);
  }
  // The key is free at this point: an earlier merge with the same top left cell overlaps the new
  // one and was erased above.
  FMergesByCol[range.FirstCol].emplace(range.FirstRow, TMergeEntry{range.LastCol, range.LastRow, FNextMergeSeq});
  FMergeWidest[range.FirstCol] = std::max(FMergeWidest[range.FirstCol], range.LastCol - range.FirstCol + 1);
  FMerges.push_back(range);
  FMergeSeq.push_back(FNextMergeSeq++);
  return true;
}

// Although const, this may compact FMerges and FMergeSeq, both in step so that positions still
// match. Call it again after Merge instead of keeping the reference, because replaced ranges stay
// in the vector with a first column of -1 until the next call.
const std::vector<TSheetRange>& TSheetWorksheet::Merges() const {
  if (FMergesGone > 0) {
    size_t kept = 0;
    for (size_t i = 0; i < FMerges.size(); ++i) {
      if (FMerges[i].FirstCol < 0) continue;
      FMerges[kept] = FMerges[i];
      FMergeSeq[kept++] = FMergeSeq[i];
    }
    FMerges.resize(kept);
    FMergeSeq.resize(kept);
    FMergesGone = 0;
  }
  return FMerges;
}

bool TSheetWorksheet::SetNote(int col, int row, const std::string& author, const std::string& text) {
  if (!OnSheet(col, row)) return false;
  FNotes[{row, col}] = TSheetNote{author, text};
  return true;
}

const TSheetNote* TSheetWorksheet::Note(int col, int row) const {
  const auto it = FNotes.find({row, col});
  return it == FNotes.end() ? nullptr : &it->second;
}

// ---- Workbook -----------------------------------------------------------------------------------

TSheetWorkbook::TSheetWorkbook() { Clear(); }
TSheetWorkbook::~TSheetWorkbook() = default;

// Brings the workbook to its starting state of one sheet and one style. The old sheets are
// destroyed, so references to them or their cells end here. FStyles and FStyleIndex must be
// emptied together, or the index would name styles that no longer exist.
void TSheetWorkbook::Clear() {
  FSheets.clear();
  FStyles.clear();
  FStyleIndex.clear();
  FPalette = TSheetPalette();
  FDate1904 = false;
  FDefinedNames.clear();
  // Added to an empty table, the default style gets index 0, which Style() falls back on and which
  // cells that do not exist report.
  AddStyle(TSheetStyle());
  FSheets.push_back(std::make_unique<TSheetWorksheet>(*this, "Sheet1"));
}

TSheetWorksheet& TSheetWorkbook::Sheet(int index) {
  if (index < 0 || index >= SheetCount()) throw EListError(Format("List index out of bounds (%d)", {index}));
  return *FSheets[index];
}

const TSheetWorksheet& TSheetWorkbook::Sheet(int index) const {
  if (index < 0 || index >= SheetCount()) throw EListError(Format("List index out of bounds (%d)", {index}));
  return *FSheets[index];
}

// Starts one past the number of sheets and goes up until a name is free. With "Sheet1" and
// "Sheet3" present it tries "Sheet3", finds it taken and returns "Sheet4".
std::string TSheetWorkbook::NewSheetName() const {
  for (int n = SheetCount() + 1;; ++n) {
    const std::string name = "Sheet" + std::to_string(n);
    bool used = false;
    for (const auto& sheet : FSheets) used = used || AnsiSameText(sheet->Name(), name);
    if (!used) return name;
  }
}

// The sheet starts under a free name and takes the wanted one while still outside FSheets, so a
// refused name throws and leaves the workbook as it was. The returned reference survives later
// additions, since FSheets holds pointers.
TSheetWorksheet& TSheetWorkbook::AddSheet(const std::string& name) {
  auto sheet = std::make_unique<TSheetWorksheet>(*this, NewSheetName());
  sheet->SetName(name);  // checks the name and duplicates before the sheet joins
  FSheets.push_back(std::move(sheet));
  return *FSheets.back();
}

TSheetWorksheet& TSheetWorkbook::InsertSheet(int index, const std::string& name) {
  // An index equal to SheetCount() is allowed and appends. Sheets from the index onwards move up
  // by one, so indexes kept elsewhere need adjusting.
  if (index < 0 || index > SheetCount()) throw EListError(Format("List index out of bounds (%d)", {index}));
  auto sheet = std::make_unique<TSheetWorksheet>(*this, NewSheetName());
  sheet->SetName(name);
  return **FSheets.insert(FSheets.begin() + index, std::move(sheet));
}

// May remove the last remaining sheet, leaving a workbook without any. References to the deleted
// sheet become invalid, and the sheets after it move down by one.
void TSheetWorkbook::DeleteSheet(int index) {
  if (index < 0 || index >= SheetCount()) throw EListError(Format("List index out of bounds (%d)", {index}));
  FSheets.erase(FSheets.begin() + index);
}

// Gives equal styles one index, so a thousand cells formatted alike share a single entry. New
// styles are appended, which keeps the indexes already stored in cells valid until Clear.
int TSheetWorkbook::AddStyle(const TSheetStyle& style) {
  const std::string key = StyleKey(style);
  const auto it = FStyleIndex.find(key);
  if (it != FStyleIndex.end()) return it->second;
  FStyles.push_back(style);
  const int index = static_cast<int>(FStyles.size()) - 1;
  FStyleIndex.emplace(key, index);
  return index;
}

const TSheetStyle& TSheetWorkbook::Style(int index) const {
  return index >= 0 && index < StyleCount() ? FStyles[index] : FStyles[0];
}

namespace {

enum class TWorkbookFileKind { Xlsx, Xls };

// By the content, not the name; raises for a missing, too large or unknown file.
TWorkbookFileKind WorkbookFileKind(const std::string& fileName, const TSheetReadLimits& limits) {
  FILE* file = std::fopen(fileName.c_str(), "rb");
  if (!file) throw EInOutError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  unsigned char signature[8] = {};
  const size_t got = std::fread(signature, 1, sizeof signature, file);
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fclose(file);
  if (size > limits.MaxFileBytes) throw ESheetError("The workbook \"" + fileName + "\" is too large to read.");
  static const unsigned char ole[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  // An .xlsx file is a ZIP archive, which starts with "PK". Other ZIP archives pass this test as
  // well, so it is left to the reader to find out that they hold no workbook.
  if (got >= 4 && signature[0] == 'P' && signature[1] == 'K') return TWorkbookFileKind::Xlsx;
  if (got == 8 && std::memcmp(signature, ole, 8) == 0) return TWorkbookFileKind::Xls;
  throw ESheetError("The file \"" + fileName + "\" is not an Excel workbook.");
}

}  // namespace

// An .xls sheet goes to the sink as it is read, while an .xlsx file is loaded whole and then
// replayed in row order after Begin. The workbook of the second way lives only for this call, so a
// sink must copy what it wants to keep.
void ReadWorksheetCells(const std::string& fileName, int sheetIndex, TSheetCellSink& sink,
                        const TSheetReadLimits& limits) {
  if (WorkbookFileKind(fileName, limits) == TWorkbookFileKind::Xls) {
    sheetfile::StreamXlsWorksheet(fileName, sheetIndex, sink, limits);
    return;
  }
  TSheetWorkbook book;
  book.LoadFromFile(fileName, limits);
  const TSheetWorksheet& sheet = book.Sheet(sheetIndex);
  sink.Begin(book, sheet.Name(), sheet.LastRow(), sheet.LastCol());
  for (const auto& [key, cell] : sheet.Cells()) sink.Cell(key.second, key.first, cell);
}

// ---- Raw texts of chosen areas ------------------------------------------------------------------

TSheetCellTexts::TSheetCellTexts(const std::string& fileName, const TSheetReadLimits& limits)
    : FFileName(fileName), FLimits(limits) {
  // The calls belong in a fixed order: construct, Keep for each area, Read once, then RawText. The
  // constructor settles the file kind and the list of sheets, so that Keep can refer to sheets by
  // index before any text is collected.
  FXlsx = WorkbookFileKind(fileName, limits) == TWorkbookFileKind::Xlsx;
  if (FXlsx) {
    sheetfile::OpenXlsxCellTexts(fileName, limits, FSheets, FSharedStringsPart);
    if (FSheets.empty()) throw ESheetError("The workbook \"" + fileName + "\" has no sheets.");
    return;
  }
  // An .xls file is read whole here; Read only picks the areas' texts.
  FXlsBook = std::make_unique<TSheetWorkbook>();
  FXlsBook->LoadFromFile(fileName, limits);
  for (int i = 0; i < FXlsBook->SheetCount(); ++i) FSheets.emplace_back().Name = FXlsBook->Sheet(i).Name();
}

// Has to be called before Read, which collects just the areas known by then. The corners may come
// in any order; an area wholly left of or above the sheet is ignored, and a sheet index out of
// range throws from at().
void TSheetCellTexts::Keep(int sheet, const TSheetRange& area) {
  TSheetRange a = area;
  if (a.FirstCol > a.LastCol) std::swap(a.FirstCol, a.LastCol);
  if (a.FirstRow > a.LastRow) std::swap(a.FirstRow, a.LastRow);
  if (a.LastCol < 0 || a.LastRow < 0) return;
  a.FirstCol = std::max(a.FirstCol, 0);
  a.FirstRow = std::max(a.FirstRow, 0);
  FSheets.at(static_cast<size_t>(sheet)).Areas.push_back(a);
}

// The flag is set before the work, so reading is attempted once and later calls return at once.
void TSheetCellTexts::Read() {
  if (FRead) return;
  FRead = true;
  if (FXlsx) {
    sheetfile::ReadXlsxCellTexts(FFileName, FLimits, FSheets, FSharedStringsPart);
  } else {
    for (size_t i = 0; i < FSheets.size(); ++i) {
      if (FSheets[i].Areas.empty()) continue;
      // Cells outside the areas are passed with an empty text, and Finish keeps no entries without
      // text.
      for (const auto& [key, cell] : FXlsBook->Sheet(static_cast<int>(i)).Cells())
        FSheets[i].Add(key.second, key.first, FSheets[i].Wants(key.second, key.first) ? SheetCellRawText(cell) : "");
    }
    // The texts now lie in FSheets, so the whole workbook can be released; RawText does not use
    // it.
    FXlsBook.reset();
  }
  for (TSheetData& sheet : FSheets) sheet.Finish();
}

// Turns the collected cells into a sorted list with one entry per position, plus an index of where
// each row starts. RawText relies on both.
void TSheetCellTexts::TSheetData::Finish() {
  const auto before = [](const TKeptCell& a, const TKeptCell& b) { return a.Row != b.Row ? a.Row < b.Row : a.Col < b.Col; };
  // The sort has to be stable: cells of the same position keep their order of arrival, which is
  // how the pass below knows the last one. Input already in order skips the sort.
  if (!std::is_sorted(Cells.begin(), Cells.end(), before)) std::stable_sort(Cells.begin(), Cells.end(), before);
  // The last cell of a position wins; cells left without a text go.
  size_t out = 0;
  // Compacts in place; out does not pass i, so no unread cell is overwritten. If a position first
  // has "x" and later an empty text, the first is dropped as a duplicate and the second for its
  // length, so nothing remains.
  for (size_t i = 0; i < Cells.size(); ++i) {
    if (i + 1 < Cells.size() && Cells[i + 1].Row == Cells[i].Row && Cells[i + 1].Col == Cells[i].Col) continue;
    if (Cells[i].Length > 0) Cells[out++] = Cells[i];
  }
  Cells.resize(out);
  RowStarts.clear();
  if (Cells.empty()) return;
  FirstIndexedRow = Cells.front().Row;
  // One slot per row from the first to the last, empty rows included, and one more for the end.
  // Cells in rows 5, 5 and 7 give 7 - 5 + 2 = 4 slots holding 0, 2, 2, 3: row 5 is cells 0 to 1,
  // row 6 is empty and row 7 is cell 2.
  RowStarts.assign(static_cast<size_t>(Cells.back().Row - FirstIndexedRow + 2), 0);
  size_t cell = 0;
  for (size_t r = 0; r + 1 < RowStarts.size(); ++r) {
    RowStarts[r] = static_cast<uint32_t>(cell);
    while (cell < Cells.size() && Cells[cell].Row == FirstIndexedRow + static_cast<int>(r)) ++cell;
  }
  RowStarts.back() = static_cast<uint32_t>(Cells.size());
}

// Looks up the row's stretch of cells through RowStarts and searches it by column. The view points
// into this object's own text, so it must not outlive the object. Before Read, and for positions
// outside the areas, the result is empty.
std::string_view TSheetCellTexts::RawText(int sheet, int col, int row) const {
  const TSheetData& data = FSheets.at(static_cast<size_t>(sheet));
  const int64_t r = static_cast<int64_t>(row) - data.FirstIndexedRow;
  // The last slot marks the end and is not a row, hence r + 1. The difference is taken in 64 bits
  // so that extreme row numbers cannot overflow.
  if (r < 0 || r + 1 >= static_cast<int64_t>(data.RowStarts.size())) return {};
  const auto begin = data.Cells.begin() + data.RowStarts[static_cast<size_t>(r)];
  const auto end = data.Cells.begin() + data.RowStarts[static_cast<size_t>(r) + 1];
  const auto found = std::lower_bound(begin, end, col, [](const TKeptCell& c, int wanted) { return c.Col < wanted; });
  if (found == end || found->Col != col) return {};
  return std::string_view(data.Texts).substr(found->Offset, found->Length);
}

// The old contents go first, so even a file that cannot be opened leaves an empty starting
// workbook, not the previous one.
void TSheetWorkbook::LoadFromFile(const std::string& fileName, const TSheetReadLimits& limits) {
  Clear();
  const TWorkbookFileKind kind = WorkbookFileKind(fileName, limits);
  try {
    if (kind == TWorkbookFileKind::Xlsx)
      sheetfile::ReadXlsx(*this, fileName, limits);
    else
      sheetfile::ReadXls(*this, fileName, limits);
    if (FSheets.empty()) throw ESheetError("The workbook \"" + fileName + "\" has no sheets.");
  } catch (...) {
    // Drops whatever the reader had added before it failed; the caller gets the original exception
    // and a usable workbook.
    Clear();
    throw;
  }
}

// The extension decides, in any case of letters: "Book.XLSX" is written as .xlsx, and every other
// name, also one without an extension, as .xls.
void TSheetWorkbook::SaveToFile(const std::string& fileName) {
  std::string ext;
  // Searching for "/" as well keeps a dot in a folder name from counting: in "/data.v2/book" the
  // last hit is the "/", so there is no extension.
  const size_t dot = fileName.find_last_of("./");
  if (dot != std::string::npos && fileName[dot] == '.') ext = LowerCase(fileName.substr(dot));
  if (ext == ".xlsx") sheetfile::WriteXlsx(*this, fileName);
  else sheetfile::WriteXls(*this, fileName);
}

void TSheetWorkbook::SaveToXlsFile(const std::string& fileName) { sheetfile::WriteXls(*this, fileName); }

// ---- Shared helpers of the files ----------------------------------------------------------------

namespace sheetfile {

// The count runs over the life of the budget object, and exactly MaxCells cells are still
// accepted. Throwing here stops a reader before an oversized file fills the memory.
void TReadBudget::AddCell() {
  if (++FCells > FLimits.MaxCells) throw ESheetError("The workbook holds too many cells to read.");
}

void TReadBudget::AddText(size_t bytes) {
  FTextBytes += static_cast<int64_t>(bytes);
  if (FTextBytes > FLimits.MaxTextBytes) throw ESheetError("The workbook holds too much text to read.");
}

// Malformed input does not fail; U+FFFD takes its place and decoding goes on. Each round uses up
// at least one byte, which guarantees that the loop ends.
std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    char32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) cp = c;
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
    else len = 0;
    if (len > 1) {
      // A sequence cut off by the end of the text gives up one byte at a time: a final E2 82
      // yields two replacement characters.
      if (i + len > text.size()) { cp = 0xFFFD; len = 1; }
      else {
        for (size_t k = 1; k < len; ++k) {
          const unsigned char cc = static_cast<unsigned char>(text[i + k]);
          // Skips just the bytes that fitted, so the one that broke the sequence is decoded
          // afresh: E2 41 42 becomes U+FFFD, "A", "B".
          if ((cc & 0xC0) != 0x80) { cp = 0xFFFD; len = k; break; }
          cp = (cp << 6) | (cc & 0x3F);
        }
      }
    }
    // A length of 0 marks a byte that cannot start a sequence; without this step i would stand
    // still.
    if (len == 0) { cp = 0xFFFD; len = 1; }
    i += len;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    // Characters above U+FFFF need two units. U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D
    // give D83D and its lower ten bits 0x200 give DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // Joins a pair into one character, the reverse of the split in Utf8ToUtf16. Half a pair on its
    // own falls to the next branch and becomes U+FFFD, because UTF-8 has no valid form for it.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) { out += static_cast<char>(0xC0 | (cp >> 6)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) {
      // Six bits go into each following byte and the rest into the first: U+20AC becomes E2 82 AC.
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// The temporary file lies in the target's folder because rename cannot move a file between file
// systems. It already exists when its name is returned, so the caller must either commit it or
// remove it.
std::string CreateTempFileBeside(const std::string& fileName) {
  std::string pattern = fileName + ".XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) throw EInOutError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
  close(fd);
  return pattern;
}

// Call this once the temporary file is completely written and closed. The rename replaces an
// existing target in one step, so the old file stays whole until then.
void CommitTempFile(const std::string& tempName, const std::string& fileName) {
  if (std::rename(tempName.c_str(), fileName.c_str()) != 0) {
    // Saved before the clean-up, since remove may change errno and the message would then give the
    // wrong cause.
    const int error = errno;
    std::remove(tempName.c_str());
    throw EInOutError("Cannot create file \"" + fileName + "\". " + std::strerror(error));
  }
  RecordWrittenFile(fileName);
}

}  // namespace sheetfile
