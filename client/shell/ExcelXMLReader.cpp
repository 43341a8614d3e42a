/*
 * Turns an XML description of a workbook into a spreadsheet file. SaveToFile runs two passes over
 * the same input: ReadStyles collects the default and named style lists, then ReadWorkbook creates
 * the sheets and writes cells, ranges and comments. Each cell or range passes through
 * WriteRangeContent, which applies styles from general to specific and then stores a formula,
 * number or text. FCurrentRow and FCurrentCol, both 1-based, remember the last cell or comment so
 * that position tokens can refer to it. Style lists become small operations whose results are
 * cached per starting style and edge.
 */
#include "client/shell/ExcelXMLReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "platform/rtl/SysUtils.h"

namespace {

constexpr int MaxRow = MaxSheetRows;        // 1-based
constexpr int MaxCol = MaxSheetColumns;     // 1-based

bool IsUpperLetter(char ch) { return ch >= 'A' && ch <= 'Z'; }

// Bijective base 26 of letters, any case; false for no letters or a non-letter.
bool LettersToNumber(const std::string& letters, long& number) {
  if (letters.empty()) return false;
  number = 0;
  for (char ch : letters) {
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (!IsUpperLetter(up)) return false;
    // Letters count from 1, not 0: "AB" gives 1 * 26 + 2 = 28.
    number = number * 26 + (up - 'A' + 1);
    // Capped inside the loop so that a long run of letters cannot overflow; callers then clamp to
    // the sheet or reject.
    if (number > 1'000'000) number = 1'000'000;
  }
  return true;
}

std::string ReplaceLineBreaks(const std::string& text, bool& hasBreak) {
  std::string out;
  hasBreak = false;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only this exact spelling, in any letter case, counts as a break; other forms of the tag stay
    // in the text.
    if (text[i] == '<' && i + 6 <= text.size() && SameText(std::string_view(text).substr(i, 6), "<br />")) {
      out += '\n';
      hasBreak = true;
      // Five here plus the loop's own step pass the six characters of the tag.
      i += 5;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A linear search in which the first entry of a name wins; null tells a missing attribute from an
// empty one, which Value does not.
const std::string* Find(const TExcelXMLStyle& list, const std::string& name) {
  for (const auto& [key, value] : list)
    if (key == name) return &value;
  return nullptr;
}

std::string Value(const TExcelXMLStyle& list, const std::string& name) {
  const std::string* value = Find(list, name);
  return value ? *value : std::string();
}

TExcelXMLStyle ToList(const TStringList& attributes) {
  TExcelXMLStyle list;
  list.reserve(attributes.Count());
  for (int i = 0; i < attributes.Count(); ++i) {
    const std::string& line = attributes[i];
    // Split at the first "=" only, so a value may hold more of them: "formula==A1" gives the name
    // "formula" and the value "=A1".
    const size_t eq = line.find('=');
    if (eq == std::string::npos) list.emplace_back(line, std::string());
    else list.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return list;
}

// "#RRGGBB" or "RRGGBB".
bool ReadColor(const std::string& text, uint32_t& rgb) {
  std::string_view s(text);
  if (!s.empty() && s[0] == '#') s.remove_prefix(1);
  if (s.size() != 6) return false;
  rgb = 0;
  for (char ch : s) {
    const int digit = std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0'
                      : (ch >= 'a' && ch <= 'f')                    ? ch - 'a' + 10
                      : (ch >= 'A' && ch <= 'F')                    ? ch - 'A' + 10
                                                                    : -1;
    if (digit < 0) return false;
    // Each digit shifts the earlier ones up by four bits, so red ends in the high byte: "#FF8000"
    // gives 0xFF8000.
    rgb = rgb * 16 + static_cast<uint32_t>(digit);
  }
  return true;
}

// The leading run of digits, "-" and "."; a whole number of it, or false.
bool ReadLeadingInteger(const std::string& text, int& value) {
  size_t n = 0;
  while (n < text.size() && (std::isdigit(static_cast<unsigned char>(text[n])) || text[n] == '-' || text[n] == '.')) ++n;
  // "12pt" gives 12, while "10.5pt" fails because the run "10.5" is not whole, and text without a
  // leading number fails on the empty run.
  return TryStrToInt(text.substr(0, n), value);
}

bool ReadLeadingNumber(const std::string& text, double& value) {
  size_t n = 0;
  while (n < text.size() && (std::isdigit(static_cast<unsigned char>(text[n])) || text[n] == '-' || text[n] == '.')) ++n;
  Extended v = 0;
  // Anything that is not finite as a double is refused, since callers round the result to an
  // integer; value is left untouched on failure.
  if (!TryStrToFloatDot(text.substr(0, n), v) || !std::isfinite(static_cast<double>(v))) return false;
  value = static_cast<double>(v);
  return true;
}

}  // namespace

// One change a style property makes to a cell.
struct TExcelXMLReader::TStyleOp {
  enum TKind : uint8_t {
    FontName, FontSize, Bold, Italic, Decoration, FontColor, Fill, HAlign, VAlign, NumberFormat, Wrap,
    BorderColor, BorderLine
  };
  TStyleOp(TKind kind, int number = 0, uint8_t sides = 0, std::string text = {})
      : Kind(kind), Number(number), Sides(sides), Text(std::move(text)) {}
  TKind Kind;
  // Its meaning depends on Kind: a flag, a font size, a palette index, an alignment code, a
  // decoration code or a border line.
  int Number;
  uint8_t Sides;  // bit per TSheetSide
  std::string Text;
};

namespace {

using TStyleOp = TExcelXMLReader::TStyleOp;

uint8_t SideMask(const std::string& side) {
  // No side named means all four, bits 0 to 3; an unknown side gives 0, so the operation changes
  // nothing.
  if (side.empty()) return 0x0F;
  if (side == "left") return 1 << ssLeft;
  if (side == "right") return 1 << ssRight;
  if (side == "top") return 1 << ssTop;
  if (side == "bottom") return 1 << ssBottom;
  return 0;
}

// Applies one operation to a style held by value. The edges mask tells which sides of this cell
// lie on the outside of the range, and only border lines look at it.
void ApplyOp(TSheetStyle& s, const TStyleOp& op, uint8_t edges) {
  switch (op.Kind) {
    case TStyleOp::FontName: s.FontName = op.Text; break;
    case TStyleOp::FontSize: s.FontSize = op.Number; break;
    case TStyleOp::Bold: s.Bold = op.Number != 0; break;
    case TStyleOp::Italic: s.Italic = op.Number != 0; break;
    case TStyleOp::Decoration:
      // Both flags are set from one number, so underline and strike-out exclude each other and 0
      // clears both.
      s.Underline = op.Number == 1;
      s.StrikeOut = op.Number == 2;
      break;
    case TStyleOp::FontColor: s.FontColor = static_cast<uint8_t>(op.Number); break;
    case TStyleOp::Fill: s.FillColor = static_cast<uint8_t>(op.Number); break;
    case TStyleOp::HAlign: s.HorizontalAlign = static_cast<uint8_t>(op.Number); break;
    case TStyleOp::VAlign: s.VerticalAlign = static_cast<uint8_t>(op.Number); break;
    case TStyleOp::NumberFormat: s.NumberFormat = op.Text; break;
    case TStyleOp::Wrap: s.Wrap = op.Number != 0; break;
    case TStyleOp::BorderColor:
      for (int side = 0; side < 4; ++side)
        if (op.Sides & (1 << side)) s.Borders[side].Color = static_cast<uint8_t>(op.Number);
      break;
    case TStyleOp::BorderLine:
      // A line is drawn only where the cell's side is on the range's outer edge, so a border on a
      // range outlines it instead of making a grid. The colour above goes to the named sides of
      // each cell.
      for (int side = 0; side < 4; ++side)
        if ((op.Sides & (1 << side)) && (edges & (1 << side))) s.Borders[side].Line = static_cast<uint8_t>(op.Number);
      break;
  }
}

}  // namespace

// ---- Helpers --------------------------------------------------------------------------------------

int ExcelBorderLine(const std::string& style, int width) {
  // A width of zero or less removes the line whatever the style says. A result of -1 means that no
  // line matches, and CollectStyleOps then leaves the border as it was.
  if (width <= 0 || style == "none") return sblNone;
  const int w = std::min(width, 3);
  if (style == "solid") return w == 1 ? sblThin : w == 2 ? sblMedium : sblThick;
  // Without a style, widths 1 and 2 act like solid ones and larger widths give -1.
  if (style.empty()) return w == 1 ? sblThin : w == 2 ? sblMedium : -1;
  if (style == "dashed") return w == 1 ? sblDashed : sblMediumDashed;
  if (style == "dotted") return sblDotted;
  if (style == "double") return sblDouble;
  if (style == "hair") return sblHair;
  if (style == "dash-dot") return w == 1 ? sblDashDot : sblMediumDashDot;
  if (style == "dash-dot-dot") return w == 1 ? sblDashDotDot : sblMediumDashDotDot;
  if (style == "slant-dash-dot") return sblSlantedDashDot;
  return -1;
}

// Replaces tokens such as "$R[-1]C[2]$" by A1-style references, counted from a 1-based base cell.
// With base column 3 and row 5 that token means row 4, column 5 and becomes "E4". A token may name
// only a row or only a column, which then yields just the number or just the letters.
std::string TranslateRelativeReferences(const std::string& text, int baseCol, int baseRow) {
  std::string out = text;
  size_t p = 0;
  while ((p = out.find('$', p)) != std::string::npos) {
    // Absolute references such as "$A$1" also hold "$"; one not followed by a capital R or C is
    // passed over.
    if (p + 1 >= out.size() || (out[p + 1] != 'R' && out[p + 1] != 'C')) {
      ++p;
      continue;
    }
    const size_t end = out.find('$', p + 1);
    if (end == std::string::npos) break;
    const std::string token = out.substr(p + 1, end - p - 1);
    std::string rowPart, colPart;
    bool hasRow = false, hasCol = false;
    if (token[0] == 'R') {
      hasRow = true;
      const size_t c = token.find('C');
      // With "R[-1]C[2]" the "C" is at index 5, so four characters from index 1 give "[-1]".
      rowPart = token.substr(1, c == std::string::npos ? std::string::npos : c - 1);
      if (c != std::string::npos) {
        hasCol = true;
        colPart = token.substr(c + 1);
      }
    } else {
      hasCol = true;
      colPart = token.substr(1);
    }
    auto offset = [](std::string part, int& value) {
      // The brackets are optional: "R2" is an offset of 2 just like "R[2]", not the absolute row
      // 2. An empty part fails, which keeps an absolute "$C$5" as written.
      if (part.size() >= 2 && part.front() == '[' && part.back() == ']') part = part.substr(1, part.size() - 2);
      return !part.empty() && TryStrToInt(part, value);
    };
    int rowOffset = 0, colOffset = 0;
    if ((hasRow && !offset(rowPart, rowOffset)) || (hasCol && !offset(colPart, colOffset))) {
      ++p;  // not a relative reference: left as it is
      continue;
    }
    const long col = static_cast<long>(baseCol) + colOffset;
    const long row = static_cast<long>(baseRow) + rowOffset;
    std::string replacement;
    if ((hasCol && (col < 1 || col > MaxCol)) || (hasRow && (row < 1 || row > MaxRow))) {
      replacement = "#REF!";  // a reference off the sheet
    } else {
      if (hasCol) replacement += SheetColumnName(static_cast<int>(col - 1));
      if (hasRow) replacement += std::to_string(row);
    }
    out.replace(p, end - p + 1, replacement);
    // Continues after the inserted text, so a replacement is never scanned again.
    p += replacement.size();
  }
  return out;
}

// Drops blanks and raises letters outside double quotes, leaving quoted text as written. A doubled
// quote inside a string flips the flag twice and so does not end it. Since tokens are raised too,
// "$currentrow$" in a formula matches the replacements made afterwards.
std::string NormalizeExcelFormula(const std::string& formula) {
  std::string out;
  out.reserve(formula.size());
  bool quoted = false;
  for (char ch : formula) {
    if (ch == '"') quoted = !quoted;
    if (quoted || ch == '"') {
      out += ch;
    } else if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n') {
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
  }
  return out;
}

// ---- The reader -----------------------------------------------------------------------------------

TExcelXMLReader::TExcelXMLReader() = default;
TExcelXMLReader::~TExcelXMLReader() = default;

// Only remembered here; SaveToFile copies these colours into each new workbook. The mask keeps the
// 24 colour bits.
void TExcelXMLReader::SetPaletteColor(uint8_t index, uint32_t rgb) { FPalette[index] = rgb & 0xFFFFFF; }

void TExcelXMLReader::SaveToFile(const std::string& fileName) {
  // Runs on every way out, exceptions included, so no state of one save reaches the next. The
  // effects go first because they are keyed by the addresses of the style lists cleared after
  // them.
  struct TCleanup {
    TExcelXMLReader& Reader;
    ~TCleanup() {
      Reader.FStyleEffects.clear();
      Reader.FNamedStyles.clear();
      Reader.FDefaultStyle.clear();
      Reader.FWorkbook.reset();
    }
  } cleanup{*this};
  Reset();
  FWorkbook = std::make_unique<TSheetWorkbook>();
  // Set before anything is read, because style colours are turned into the nearest palette index
  // while reading.
  for (const auto& [index, rgb] : FPalette) FWorkbook->Palette().SetColor(index, rgb);
  // Must come before ReadWorkbook, which looks styles up by name; as each pass starts with Reset,
  // the styles element may also stand after the workbook in the input.
  ReadStyles();
  ReadWorkbook();
  FWorkbook->SaveToFile(fileName);
}

void TExcelXMLReader::ReadStyles() {
  Reset();
  // Cached effects point at the old lists by address, so they cannot outlive them.
  FStyleEffects.clear();
  FDefaultStyle.clear();
  FNamedStyles.clear();
  while (Read()) {
    if ((NodeType() != fxStartElement && NodeType() != fxEmptyElement) || GetNodeName() != "ex:styles") continue;
    // The attributes of the styles element itself are the default style, applied to each cell and
    // range before any other.
    FDefaultStyle = ToList(GetAttributes());
    // A self-closing element has no end tag, so the loop below would read on through the rest of
    // the input.
    if (NodeType() == fxEmptyElement) return;
    const int level = GetLevel();
    while (Read()) {
      if (NodeType() == fxEndElement && GetLevel() == level && GetNodeName() == "ex:styles") return;
      if ((NodeType() == fxStartElement || NodeType() == fxEmptyElement) && GetNodeName() == "ex:style") {
        TExcelXMLStyle style = ToList(GetAttributes());
        const std::string name = Value(style, "name");
        FNamedStyles.emplace(name, std::move(style));  // the first of a name is kept
        if (NodeType() == fxStartElement) SkipElement();
      }
    }
    // Only the first styles element counts.
    return;
  }
}

void TExcelXMLReader::ReadWorkbook() {
  Reset();
  while (Read()) {
    if (NodeType() == fxEmptyElement && GetNodeName() == "ex:workbook") return;
    if (NodeType() != fxStartElement || GetNodeName() != "ex:workbook") continue;
    const int level = GetLevel();
    int sheets = 0;
    while (Read()) {
      if (NodeType() == fxEndElement && GetLevel() == level && GetNodeName() == "ex:workbook") return;
      if ((NodeType() != fxStartElement && NodeType() != fxEmptyElement) || GetNodeName() != "ex:worksheet") continue;
      // The new workbook's sheet 0 takes the first worksheet element; each later one adds a sheet.
      // A missing or empty name keeps the name the sheet already has.
      TSheetWorksheet& sheet = sheets == 0 ? FWorkbook->Sheet(0) : FWorkbook->AddSheet(FWorkbook->NewSheetName());
      ++sheets;
      const std::string name = GetAttribute("name");
      if (!name.empty()) sheet.SetName(name);
      // Position tokens start over at A1 on each sheet.
      FCurrentRow = 1;
      FCurrentCol = 1;
      ReadWorksheetContent(sheet, NodeType() == fxEmptyElement);
    }
    return;
  }
}

// Reads up to the worksheet's own end tag, recognised by name and level. Elements of other names
// are not skipped, so cells nested inside them are still found.
void TExcelXMLReader::ReadWorksheetContent(TSheetWorksheet& sheet, bool isEmpty) {
  // Without an end tag of its own, the loop would take in the content of the following sheet.
  if (isEmpty) return;
  const int level = GetLevel();
  while (Read()) {
    const TFastXMLNodeType type = NodeType();
    if (type == fxEndElement && GetLevel() == level && GetNodeName() == "ex:worksheet") return;
    if (type != fxStartElement && type != fxEmptyElement) continue;
    const std::string& name = GetNodeName();
    const bool isStart = type == fxStartElement;
    if (name == "ex:cell") {
      // One list for every cell, so that its texts keep their memory.
      GetAttributes(FCellAttributes);
      const TExcelXMLStyle& attributes = FCellAttributes;
      int col, row;
      if (!ReadCellPosition(attributes, col, row)) {
        if (isStart) SkipElement();
        continue;
      }
      // Moved before writing, so "$CURRENTROW$" in this cell's formula means the cell itself. A
      // range does not move the position, but a comment does.
      FCurrentCol = col;
      FCurrentRow = row;
      // Positions are 1-based up to here; sheet calls take them zero-based.
      WriteRangeContent({&sheet, row - 1, row - 1, col - 1, col - 1}, attributes, isStart);
    } else if (name == "ex:range") {
      const TExcelXMLStyle attributes = ToList(GetAttributes());
      TExcelXMLRange range{&sheet};
      if (!ReadRangePosition(attributes, range)) {
        if (isStart) SkipElement();
        continue;
      }
      WriteRangeContent(range, attributes, isStart);
    } else if (name == "ex:comment") {
      WriteComment(sheet, ToList(GetAttributes()), isStart);
    }
  }
}

// Finds the 1-based position from "cell", or from "row" and "col" when "cell" is missing or empty.
// False means that the element is to be skipped; col and row are then left unset.
bool TExcelXMLReader::ReadCellPosition(const TExcelXMLStyle& attributes, int& col, int& row) const {
  long c = 0, r = 0;
  if (const std::string* cell = Find(attributes, "cell"); cell && !cell->empty()) {
    std::string ref = *cell;
    if (ref.find('$') != std::string::npos) {
      ref = StringReplace(ref, "$CURRENTROW$", std::to_string(FCurrentRow), rfReplaceAll);
      ref = StringReplace(ref, "$NEXTROW$", std::to_string(FCurrentRow + 1), rfReplaceAll);
      // SheetColumnName counts from 0, so the 1-based FCurrentCol less one names the current
      // column, and FCurrentCol itself names the next. At column 2, row 5, "$CURRENTCOL$$NEXTROW$"
      // becomes "B6".
      ref = StringReplace(ref, "$CURRENTCOL$", SheetColumnName(FCurrentCol - 1), rfReplaceAll);
      ref = StringReplace(ref, "$NEXTCOL$", SheetColumnName(FCurrentCol), rfReplaceAll);
    }
    size_t n = 0;
    while (n < ref.size() && IsUpperLetter(static_cast<char>(std::toupper(static_cast<unsigned char>(ref[n]))))) ++n;
    if (!LettersToNumber(ref.substr(0, n), c)) return false;  // no column: before column A
    std::string digits;
    for (char ch : ref)
      if (std::isdigit(static_cast<unsigned char>(ch))) digits += ch;
    if (digits.empty()) return false;
    // More than nine digits would risk overflowing a 32-bit long in std::stol, so a large stand-by
    // number is used and limited below.
    r = digits.size() > 9 ? 1'000'000'000 : std::stol(digits);
  } else {
    const std::string* rowText = Find(attributes, "row");
    const std::string* colText = Find(attributes, "col");
    if (!rowText || !colText) return false;
    if (*rowText == "$CURRENTROW$") r = FCurrentRow;
    else if (*rowText == "$NEXTROW$") r = FCurrentRow + 1;
    else {
      int v;
      if (!TryStrToInt(*rowText, v)) return false;
      r = v;
    }
    if (*colText == "$CURRENTCOL$") c = FCurrentCol;
    else if (*colText == "$NEXTCOL$") c = FCurrentCol + 1;
    else {
      int v;
      // A column may be a number or letters: "3" and "C" both give 3.
      if (TryStrToInt(*colText, v)) c = v;
      else if (!LettersToNumber(*colText, c)) return false;
    }
  }
  // Before row 1 or column A nothing is written.
  if (r < 1 || c < 1) return false;
  row = static_cast<int>(std::min<long>(r, MaxRow - 1));
  col = static_cast<int>(std::min<long>(c, MaxCol - 1));
  return true;
}

// Takes "start" and "end" as cell references or, unless both are filled, four separate row and
// column attributes. Tokens are resolved against the last cell or comment. The resulting bounds
// are zero-based and inclusive.
bool TExcelXMLReader::ReadRangePosition(const TExcelXMLStyle& attributes, TExcelXMLRange& range) const {
  long firstRow, lastRow, firstCol, lastCol;
  const std::string* start = Find(attributes, "start");
  const std::string* end = Find(attributes, "end");
  if (start && end && !start->empty() && !end->empty()) {
    auto ref = [&](const std::string& text, long& c, long& r) {
      std::string s = StringReplace(text, "$CURRENTROW$", std::to_string(FCurrentRow), rfReplaceAll);
      s = StringReplace(s, "$NEXTROW$", std::to_string(FCurrentRow + 1), rfReplaceAll);
      s = StringReplace(s, "$CURRENTCOL$", SheetColumnName(FCurrentCol - 1), rfReplaceAll);
      s = StringReplace(s, "$NEXTCOL$", SheetColumnName(FCurrentCol), rfReplaceAll);
      size_t n = 0;
      while (n < s.size() && IsUpperLetter(static_cast<char>(std::toupper(static_cast<unsigned char>(s[n]))))) ++n;
      // Unlike in ReadCellPosition, missing letters do not fail: column 0 lies before the sheet
      // and is clamped to the first column if the other end reaches it.
      if (!LettersToNumber(s.substr(0, n), c)) c = 0;
      std::string digits;
      for (char ch : s)
        if (std::isdigit(static_cast<unsigned char>(ch))) digits += ch;
      if (digits.empty()) return false;
      r = digits.size() > 9 ? 1'000'000'000 : std::stol(digits);
      return true;
    };
    if (!ref(*start, firstCol, firstRow) || !ref(*end, lastCol, lastRow)) return false;
  } else {
    auto value = [&](const char* name, bool isRow, long& out) {
      const std::string* text = Find(attributes, name);
      if (!text) return false;
      std::string s = StringReplace(*text, "$CURRENTROW$", std::to_string(FCurrentRow), rfReplaceAll);
      s = StringReplace(s, "$CURRENTCOL$", std::to_string(FCurrentCol), rfReplaceAll);
      // Here a relative token yields a bare row number or column letters: at row 5, "$R[1]$"
      // becomes "6". One that leaves the sheet becomes "#REF!", which parses as neither, so the
      // range is skipped.
      s = TranslateRelativeReferences(s, FCurrentCol, FCurrentRow);
      if (isRow && s == "$NEXTROW$") out = FCurrentRow + 1;
      else if (!isRow && s == "$NEXTCOL$") out = FCurrentCol + 1;
      else {
        int v;
        if (TryStrToInt(s, v)) out = v;
        else if (isRow || !LettersToNumber(s, out)) return false;
      }
      return true;
    };
    if (!value("start-row", true, firstRow) || !value("end-row", true, lastRow) ||
        !value("start-col", false, firstCol) || !value("end-col", false, lastCol))
      return false;
  }
  // Rows and columns are ordered separately, so corners may come in any arrangement: A5 to C1
  // becomes A1 to C5. After this the last bound is the larger, which the check below relies on.
  if (firstRow > lastRow) std::swap(firstRow, lastRow);
  if (firstCol > lastCol) std::swap(firstCol, lastCol);
  // Clamped to the sheet; a range wholly before it is skipped.
  if (lastRow < 1 || lastCol < 1) return false;
  range.FirstRow = static_cast<int>(std::clamp<long>(firstRow, 1, MaxRow)) - 1;
  range.LastRow = static_cast<int>(std::clamp<long>(lastRow, 1, MaxRow)) - 1;
  range.FirstCol = static_cast<int>(std::clamp<long>(firstCol, 1, MaxCol)) - 1;
  range.LastCol = static_cast<int>(std::clamp<long>(lastCol, 1, MaxCol)) - 1;
  return true;
}

namespace {

// The style properties a list may name; anything else in it is left alone.
enum TStyleProperty : uint8_t {
  spOther, spFontFamily, spFontSize, spFontWeight, spFontStyle, spTextDecoration, spColor,
  spBackgroundColor, spTextAlign, spVerticalAlign, spHeight, spWidth, spNumberFormat, spWordWrap,
  spBorder
};

TStyleProperty StyleProperty(const std::string& name) {
  static const std::unordered_map<std::string_view, TStyleProperty> properties = {
      {"font-family", spFontFamily},       {"font-size", spFontSize},     {"font-weight", spFontWeight},
      {"font-style", spFontStyle},         {"text-decoration", spTextDecoration},
      {"color", spColor},                  {"background-color", spBackgroundColor},
      {"text-align", spTextAlign},         {"vertical-align", spVerticalAlign},
      {"height", spHeight},                {"width", spWidth},
      {"number-format", spNumberFormat},   {"word-wrap", spWordWrap}};
  // The names of border properties combine side and aspect, so they are recognised by prefix and
  // taken apart in CollectStyleOps.
  if (name.starts_with("border-")) return spBorder;
  const auto it = properties.find(name);
  return it != properties.end() ? it->second : spOther;
}

}  // namespace

// What one list of style properties does: the changes to the cells' styles, and for each
// starting style and kind of edge the style a cell ends in.
struct TExcelXMLReader::TStyleEffect {
  std::vector<TStyleOp> Ops;
  bool SetsSizes = false;  // height or width: row and column sizes change, range by range
  // Valid only for this list's Ops: the key is the starting style index with the edge mask, the
  // value the final style index.
  std::map<std::pair<int, uint8_t>, int> Results;
};

// Turns a property list into operations, kept in list order so that a later one overrides an
// earlier one. Sizes belong to rows and columns, not to cell styles, so they are set directly when
// a range is given. With a null range they are only reported through the result.
bool TExcelXMLReader::CollectStyleOps(const TExcelXMLRange* range, const TExcelXMLStyle& style,
                                      std::vector<TStyleOp>& ops) {
  bool setsSizes = false;
  const TSheetPalette& palette = FWorkbook->Palette();
  for (const auto& [name, value] : style) {
    // An empty value counts as not given and leaves the cell's setting alone.
    if (value.empty()) continue;
    uint32_t rgb;
    int number;
    double real;
    switch (StyleProperty(name)) {
      case spOther: break;
      // Takes the first family of a list: "Arial, sans-serif" gives "Arial".
      case spFontFamily: ops.push_back({TStyleOp::FontName, 0, 0, Trim(value.substr(0, value.find(',')))}); break;
      case spFontSize:
        if (ReadLeadingInteger(value, number)) ops.push_back({TStyleOp::FontSize, number});
        break;
      // Any filled value other than "bold" turns bold off, so a list can undo an earlier one;
      // italic works the same way.
      case spFontWeight: ops.push_back({TStyleOp::Bold, value == "bold"}); break;
      case spFontStyle: ops.push_back({TStyleOp::Italic, value == "italic"}); break;
      case spTextDecoration:
        ops.push_back({TStyleOp::Decoration, value == "underline" ? 1 : value == "line-through" ? 2 : 0});
        break;
      case spColor:
        if (ReadColor(value, rgb)) ops.push_back({TStyleOp::FontColor, palette.Nearest(rgb)});
        break;
      case spBackgroundColor:
        if (ReadColor(value, rgb)) ops.push_back({TStyleOp::Fill, palette.Nearest(rgb)});
        break;
      case spTextAlign: {
        // The index in this table is the alignment code stored in the style, so the order must not
        // change.
        static const char* const aligns[] = {"general", "left", "center", "right", "fill", "justify", "center-across-selection"};
        for (int i = 0; i < 7; ++i)
          if (value == aligns[i]) ops.push_back({TStyleOp::HAlign, i});
        break;
      }
      case spVerticalAlign: {
        const int v = value == "top" ? 0 : (value == "middle" || value == "center") ? 1 : value == "bottom" ? 2 : value == "justify" ? 3 : -1;
        if (v >= 0) ops.push_back({TStyleOp::VAlign, v});
        break;
      }
      case spHeight:
        // Set even if the number cannot be read or no range is given, as ApplyKeptStyle needs to
        // know that the list must be run for each range.
        setsSizes = true;
        if (range && ReadLeadingNumber(value, real))
          for (int r = range->FirstRow; r <= range->LastRow; ++r)
            range->Sheet->SetRowHeight(r, static_cast<int>(std::lround(real * 15)));
        break;
      case spWidth:
        setsSizes = true;
        if (range && ReadLeadingNumber(value, real))
          for (int c = range->FirstCol; c <= range->LastCol; ++c)
            range->Sheet->SetColumnWidth(c, static_cast<int>(std::lround(real * 36)));
        break;
      case spNumberFormat: ops.push_back({TStyleOp::NumberFormat, 0, 0, value}); break;
      case spWordWrap: ops.push_back({TStyleOp::Wrap, value == "break-word"}); break;
      case spBorder: {
        // Cuts off the seven characters of "border-". "border-left-width" leaves "left-width",
        // which the loop splits into the side "left" and the rest "width".
        std::string rest = name.substr(7);
        std::string side;
        for (const char* s : {"left-", "right-", "top-", "bottom-"}) {
          if (rest.starts_with(s)) {
            side = std::string(s, std::strlen(s) - 1);
            rest = rest.substr(std::strlen(s));
          }
        }
        const uint8_t sides = SideMask(side);
        const std::string prefix = side.empty() ? "border-" : "border-" + side + "-";
        if (rest == "color") {
          if (ReadColor(value, rgb)) ops.push_back({TStyleOp::BorderColor, palette.Nearest(rgb), sides});
        } else if (rest == "width" || rest == "style") {
          int width = 0;
          std::string lineStyle;
          // Width and style together decide the line, so whichever is met looks up its partner for
          // the same side. If both are given, each adds the same operation: width 2 with "dashed"
          // gives medium dashed twice. A style without a width counts as width 0 and removes the
          // line.
          if (rest == "width") {
            // Leaves the switch as well and goes on to the next property.
            if (!TryStrToInt(value, width)) continue;
            lineStyle = Value(style, prefix + "style");
          } else {
            lineStyle = value;
            const std::string widthText = Value(style, prefix + "width");
            if (!widthText.empty() && !TryStrToInt(widthText, width)) continue;
          }
          const int line = ExcelBorderLine(lineStyle, width);
          if (line >= 0) ops.push_back({TStyleOp::BorderLine, line, sides});
        }
        break;
      }
    }
  }
  return setsSizes;
}

void TExcelXMLReader::ApplyStyleOps(const TExcelXMLRange& range, const std::vector<TStyleOp>& ops,
                                    std::map<std::pair<int, uint8_t>, int>& results) {
  // Returns before CellForWrite, so a list without cell changes does not touch the cells.
  if (ops.empty()) return;
  TSheetWorksheet& sheet = *range.Sheet;
  // Cells that start from the same style at the same kind of edge end in the same style.
  for (int r = range.FirstRow; r <= range.LastRow; ++r) {
    for (int c = range.FirstCol; c <= range.LastCol; ++c) {
      // A single cell is on all four edges at once; an inner cell of a larger range has none.
      const uint8_t edges = static_cast<uint8_t>((c == range.FirstCol ? 1 << ssLeft : 0) | (c == range.LastCol ? 1 << ssRight : 0) |
                                                 (r == range.FirstRow ? 1 << ssTop : 0) | (r == range.LastRow ? 1 << ssBottom : 0));
      TSheetCell& cell = sheet.CellForWrite(c, r);
      const auto key = std::make_pair(cell.Style, edges);
      auto it = results.find(key);
      // Each pair of starting style and edge mask is worked out once. A 100 by 100 range that
      // starts in one style needs 9 results: four corners, four sides and the inside.
      if (it == results.end()) {
        // A copy, so the shared style stays as it is for the other cells that use it.
        TSheetStyle s = FWorkbook->Style(cell.Style);
        for (const TStyleOp& op : ops) ApplyOp(s, op, edges);
        it = results.emplace(key, FWorkbook->AddStyle(s)).first;
      }
      cell.Style = it->second;
    }
  }
}

// For lists that are used once: nothing is kept, and height and width take effect on this range.
void TExcelXMLReader::ApplyStyle(const TExcelXMLRange& range, const TExcelXMLStyle& style) {
  std::vector<TStyleOp> ops;
  CollectStyleOps(&range, style, ops);
  std::map<std::pair<int, uint8_t>, int> results;
  ApplyStyleOps(range, ops, results);
}

void TExcelXMLReader::ApplyKeptStyle(const TExcelXMLRange& range, const TExcelXMLStyle& style) {
  // The default and the named styles stay as they are for the whole save, and so does the
  // palette; the workbook's styles are only added to. So what a list does is worked out once.
  std::unique_ptr<TStyleEffect>& effect = FStyleEffects[&style];
  if (!effect) {
    effect = std::make_unique<TStyleEffect>();
    effect->SetsSizes = CollectStyleOps(nullptr, style, effect->Ops);
  }
  // Sizes depend on the range's own rows and columns, so such a list is run in full each time.
  if (effect->SetsSizes) {
    ApplyStyle(range, style);
    return;
  }
  ApplyStyleOps(range, effect->Ops, effect->Results);
}

// Styles, merges and fills one range, where a cell is a range of one. Content goes only into the
// top left cell, while styles reach each cell. A formula takes precedence over a value, and the
// value attribute over the element's text.
void TExcelXMLReader::WriteRangeContent(const TExcelXMLRange& range, const TExcelXMLStyle& attributes, bool isStart) {
  // Default, named, own attributes: each step starts from the style the last one left, so the most
  // specific wins. An unknown style name is ignored.
  ApplyKeptStyle(range, FDefaultStyle);
  if (const std::string* styleName = Find(attributes, "style")) {
    const auto it = FNamedStyles.find(*styleName);
    if (it != FNamedStyles.end()) ApplyKeptStyle(range, it->second);
  }
  // Not ApplyKeptStyle: the list for cells is one member refilled for each cell, so its address
  // would bring back the first cell's effect.
  ApplyStyle(range, attributes);
  TSheetWorksheet& sheet = *range.Sheet;
  if (Value(attributes, "merge") == "true") sheet.Merge(range.FirstCol, range.FirstRow, range.LastCol, range.LastRow);

  if (const std::string* formula = Find(attributes, "formula")) {
    // Comes first because the replacements below look for tokens in capitals.
    std::string text = NormalizeExcelFormula(*formula);
    text = StringReplace(text, "$CURRENTROW$", std::to_string(FCurrentRow), rfReplaceAll);
    text = StringReplace(text, "$CURRENTCOL$", std::to_string(FCurrentCol), rfReplaceAll);
    // Relative tokens count from the range's first cell, whereas "$CURRENTROW$" above uses the
    // last cell or comment; for a cell element the two are the same.
    text = TranslateRelativeReferences(text, range.FirstCol + 1, range.FirstRow + 1);
    sheet.SetFormula(range.FirstCol, range.FirstRow, text);
    // The element's text is not used with a formula, so the reader moves past it.
    if (isStart) SkipElement();
    return;
  }
  std::string value;
  // A value attribute that is present but empty still keeps the element's text from being used.
  if (const std::string* v = Find(attributes, "value")) {
    value = *v;
  } else if (isStart) {
    value = TrimWhitespace(ReadElementText());
  }
  // Styles and merge have already been applied, so an empty element still formats its cells.
  if (value.empty()) return;
  // type="string": the value is text as written ("1.10" stays "1.10"), never a number.
  const std::string* type = Find(attributes, "type");
  const bool asText = type && *type == "string";
  double number;
  if (!asText && SheetTextIsNumber(value, number)) {
    sheet.SetNumber(range.FirstCol, range.FirstRow, number);
    return;
  }
  // Text is UTF-8 whether or not UTF8Input is set: this platform's code page is UTF-8.
  if (value.find('<') == std::string::npos) {
    sheet.SetText(range.FirstCol, range.FirstRow, value);
    return;
  }
  bool hasBreak = false;
  const std::string text = ReplaceLineBreaks(value, hasBreak);
  // Line breaks show only in wrapped cells, so wrapping is turned on after the given styles and
  // overrides their "word-wrap".
  if (hasBreak) ApplyStyle(range, {{"word-wrap", "break-word"}});
  sheet.SetText(range.FirstCol, range.FirstRow, text);
}

// Attaches a note to a cell. It uses the same position rules as a cell and becomes the current
// position for later tokens, but applies no styles.
void TExcelXMLReader::WriteComment(TSheetWorksheet& sheet, const TExcelXMLStyle& attributes, bool isStart) {
  int col, row;
  if (!ReadCellPosition(attributes, col, row)) {
    if (isStart) SkipElement();
    return;
  }
  FCurrentCol = col;
  FCurrentRow = row;
  std::string value;
  if (const std::string* v = Find(attributes, "value")) value = *v;
  else if (isStart) value = TrimWhitespace(ReadElementText());
  bool hasBreak = false;
  // The break flag is not needed here, as a note has no wrap setting to change; a missing author
  // is passed as empty text.
  sheet.SetNote(col - 1, row - 1, Value(attributes, "author"), ReplaceLineBreaks(value, hasBreak));
}
