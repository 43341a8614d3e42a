/*
 * Exercises the sheet model, number formatting, formula handling and the .xls/.xlsx readers and
 * writers. Most file tests build a TSheetWorkbook in memory, save it to the scratch folder, then
 * read it back either through DumpWorkbook, which does not share the project's reader, or through
 * LoadFromFile, so that a mistake made alike by writer and reader still shows. FillSample is the
 * workbook shared by the round trips and the cell-by-cell test. Parameterised suites take the file
 * extension as their parameter, and that extension picks the format. The later tests feed
 * oversized, truncated or patched files and check both the refusal and its message. Columns and
 * rows are zero-based in the API, and columns come first.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <zip.h>

#include "platform/sheet/Workbook.h"
#include "platform/sheet/XlsFormula.h"
#include "platform/sheet/XlsStream.h"
#include "tests/platform/sheet/SheetTestSupport.h"

using namespace sheettest;

// GoogleTest finds PrintTo by argument-dependent lookup, which ignores using-directives, so it has
// to stay outside the unnamed namespace below. A failed comparison then shows a range as
// "(0,3)-(2,4)" instead of a byte dump.
void PrintTo(const TSheetRange& r, std::ostream* os) {
  *os << "(" << r.FirstCol << "," << r.FirstRow << ")-(" << r.LastCol << "," << r.LastRow << ")";
}

namespace {

// Both separators are swapped together. Changing only the decimal one would leave the comma
// meaning two things at once.
TFormatSettings CommaSettings() {
  TFormatSettings s;
  s.DecimalSeparator = ',';
  s.ThousandSeparator = '.';
  return s;
}

std::string ReadAll(const std::filesystem::path& path) {
  // Binary mode keeps line ends and zero bytes as they are on disk. A file that cannot be opened
  // reads as an empty string, so callers compare with known contents.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// ---- Values ----------------------------------------------------------------------------------------

TEST(SheetValues, NumberOrText) {
  // Leading zeros and a sign are accepted, while exponents, surrounding blanks and a second point
  // are not. With comma settings "1,5" and "1.5" both give 1.5, so a point is still taken as a
  // decimal mark there; with the default settings "1,5" stays text.
  struct Case {
    const char* Text;
    bool Comma;
    bool IsNumber;
    double Value;
  } cases[] = {
      {"0012", false, true, 12}, {"1e5", false, false, 0}, {"E1", false, false, 0}, {"-", false, false, 0},
      {"-3.25", false, true, -3.25}, {"1,5", true, true, 1.5}, {"1.5", true, true, 1.5}, {"1,5", false, false, 0},
      {"", false, false, 0}, {"12 ", false, false, 0}, {"+7", false, true, 7}, {"1.2.3", false, false, 0},
      {"5", false, true, 5}, {".5", false, true, 0.5},
  };
  for (const Case& c : cases) {
    double value = 0;
    const bool isNumber = SheetTextIsNumber(c.Text, value, c.Comma ? CommaSettings() : TFormatSettings());
    EXPECT_EQ(isNumber, c.IsNumber) << c.Text;
    // The value is compared only for texts that count as numbers. What the out parameter holds
    // after a refusal is left open here.
    if (c.IsNumber) {
      EXPECT_DOUBLE_EQ(value, c.Value) << c.Text;
    }
  }
}

TEST(SheetValues, FormattedText) {
  // Dates are day counts and times are fractions of a day: 0.5 is 12:00, and 0.000694444444 is
  // 1/1440 of a day, one minute, so "mm" beside "ss" must mean minutes and not months. Format
  // sections are chosen by sign: -5 takes the second section of "0;(0)" and loses its minus, and 0
  // takes the third section when there is one.
  struct Case {
    double Value;
    const char* Format;
    const char* Expected;
  } cases[] = {
      {1234.5, "", "1234.5"},          {1234.5, "#,##0.00", "1,234.50"}, {0.25, "0%", "25%"},
      {-5, "0;(0)", "(5)"},            {45366, "yyyy-mm-dd", "2024-03-15"}, {0.5, "h:mm", "12:00"},
      {0.000694444444, "mm:ss", "01:00"}, {3, "0.00E+00", "3.00E+00"}, {1.0 / 3, "General", "0.333333333333333"},
      {12, "\"$\"#,##0", "$12"},     {0, "0;-0;\"-\"", "-"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatSheetNumber(c.Value, c.Format, false, TFormatSettings()), c.Expected) << c.Format;
  // The comma and point inside a format are roles, not literal characters: the same format gives
  // 1,234.50 or 1.234,50 depending on the settings.
  EXPECT_EQ(FormatSheetNumber(1234.5, "#,##0.00", false, CommaSettings()), "1.234,50");
  EXPECT_TRUE(SheetFormatIsDate("d-mmm-yy"));
  // The E of an exponent must not be taken for a date letter, or plain numbers would be shown as
  // dates.
  EXPECT_FALSE(SheetFormatIsDate("0.00E+00"));
  EXPECT_FALSE(SheetFormatIsDate("#,##0"));
}

TEST(SheetValues, ColumnNames) {
  // Names have no zero digit, so the step after Z (25) is AA (26) and not BA. 255 is the last
  // column a sheet can have.
  EXPECT_EQ(SheetColumnName(0), "A");
  EXPECT_EQ(SheetColumnName(25), "Z");
  EXPECT_EQ(SheetColumnName(26), "AA");
  EXPECT_EQ(SheetColumnName(255), "IV");
}

TEST(SheetPalette, NearestEntry) {
  TSheetPalette palette;
  EXPECT_EQ(palette.Nearest(0xFF0000), 10);
  // One step off in each channel still lands on entry 10, so the match is by distance and not by
  // equality.
  EXPECT_EQ(palette.Nearest(0xFE0101), 10);
  EXPECT_EQ(palette.Nearest(0xFFCCCC), palette.Nearest(0xFFCCCC));
  // Once entry 45 holds the exact colour its distance is zero, so a search made after SetColor has
  // to see the changed entry and not an earlier answer.
  palette.SetColor(45, 0xFFCCCC);
  EXPECT_EQ(palette.Nearest(0xFFCCCC), 45);
  EXPECT_EQ(palette.Color(45), 0xFFCCCCu);
}

// ---- The sheet model -----------------------------------------------------------------------------

TEST(SheetModel, WritesOffTheSheetAreSkipped) {
  // A new workbook already owns one sheet, which is why Sheet(0) can be used without AddSheet.
  TSheetWorkbook book;
  TSheetWorksheet& sheet = book.Sheet(0);
  EXPECT_FALSE(sheet.SetNumber(-1, 0, 1));
  EXPECT_FALSE(sheet.SetText(0, -1, "x"));
  EXPECT_FALSE(sheet.SetText(MaxSheetColumns, 0, "x"));
  EXPECT_FALSE(sheet.SetText(0, MaxSheetRows, "x"));
  EXPECT_FALSE(sheet.SetNote(-1, 3, "a", "b"));
  // A refused write must leave no trace. -1 is the last row of a sheet without cells, so any
  // growth of the used area by the calls above would show here.
  EXPECT_EQ(sheet.LastRow(), -1);
  EXPECT_TRUE(sheet.Notes().empty());
  // A merge is clamped to the sheet; one wholly off it is dropped.
  EXPECT_TRUE(sheet.Merge(-3, -2, 1, 1));
  EXPECT_EQ(sheet.Merges().back(), (TSheetRange{0, 0, 1, 1}));
  // Bounds are inclusive: column 400 is cut to 255 and row 70000 to 65535, which leaves a merge of
  // 6 by 6 cells.
  EXPECT_TRUE(sheet.Merge(250, 65530, 400, 70000));
  EXPECT_EQ(sheet.Merges().back(), (TSheetRange{250, 65530, 255, 65535}));
  EXPECT_FALSE(sheet.Merge(-5, -5, -1, -1));
}

// A merge that meets earlier ones replaces all of them and goes last; merges that only touch
// an edge stay. Each row: the merges made, then what the sheet keeps, in order.
TEST(SheetModel, OverlappingMergesAreReplacedInOrder) {
  // Ranges read first column, first row, last column, last row, all inclusive. In "over several,
  // some kept" the merge {0,0,3,1} meets {0,0,0,5} and {2,0,3,0}, so those two go and the others
  // keep their order. In "reversed corners" {3,3,2,2} is first turned into {2,2,3,3}, which then
  // meets {1,1,2,2} in the cell (2,2).
  struct TCase {
    const char* Name;
    std::vector<TSheetRange> Made;
    std::vector<TSheetRange> Kept;
  };
  const std::vector<TCase> cases = {
      {"side by side", {{0, 0, 1, 1}, {2, 0, 3, 1}, {0, 2, 3, 2}}, {{0, 0, 1, 1}, {2, 0, 3, 1}, {0, 2, 3, 2}}},
      {"same range again", {{0, 0, 1, 1}, {4, 4, 5, 5}, {0, 0, 1, 1}}, {{4, 4, 5, 5}, {0, 0, 1, 1}}},
      {"one shared corner cell", {{0, 0, 1, 1}, {1, 1, 2, 2}}, {{1, 1, 2, 2}}},
      {"inside an earlier one", {{0, 0, 9, 9}, {3, 3, 4, 4}}, {{3, 3, 4, 4}}},
      {"over several, some kept",
       {{0, 0, 0, 5}, {2, 0, 3, 0}, {5, 5, 6, 6}, {8, 0, 9, 0}, {0, 0, 3, 1}},
       {{5, 5, 6, 6}, {8, 0, 9, 0}, {0, 0, 3, 1}}},
      {"from the left across a wide one", {{2, 3, 9, 3}, {0, 0, 2, 7}}, {{0, 0, 2, 7}}},
      {"from above into a tall one", {{4, 2, 4, 40}, {0, 0, 6, 2}}, {{0, 0, 6, 2}}},
      {"a tall one beside and under", {{4, 2, 4, 40}, {5, 0, 6, 40}, {0, 41, 4, 41}},
       {{4, 2, 4, 40}, {5, 0, 6, 40}, {0, 41, 4, 41}}},
      {"reversed corners", {{1, 1, 2, 2}, {3, 3, 2, 2}}, {{2, 2, 3, 3}}},
  };
  for (const TCase& c : cases) {
    TSheetWorkbook book;
    TSheetWorksheet& sheet = book.Sheet(0);
    // Replacing earlier merges still counts as success, so every call here has to return true.
    for (const TSheetRange& m : c.Made) EXPECT_TRUE(sheet.Merge(m.FirstCol, m.FirstRow, m.LastCol, m.LastRow));
    EXPECT_EQ(sheet.Merges(), c.Kept) << c.Name;
  }
}

// The same rule for thousands of random merges, asked for between merges and only at the end,
// against a plain check of each new merge with all kept ones.
TEST(SheetModel, MergeIndexAgreesWithCheckingEveryEarlierMerge) {
  // The first pass reads Merges() only after all the merges, the second also every 97 steps. A
  // list that is tidied up on demand has to give the same answer both ways, and merging has to go
  // on correctly after it was read.
  for (const bool askBetween : {false, true}) {
    // Fixed seeds make a failure repeat with the same merges.
    std::mt19937 random(askBetween ? 7 : 11);
    TSheetWorkbook book;
    TSheetWorksheet& sheet = book.Sheet(0);
    std::vector<TSheetRange> expected;
    for (int i = 0; i < 4000; ++i) {
      // Columns run from 200 to 259 and so pass the right edge on purpose: a start at 256 or
      // beyond lies wholly off the sheet. Rows reach at most 199 + 49 = 248 and never need
      // clamping.
      const int col = static_cast<int>(random() % 60) + 200, row = static_cast<int>(random() % 200);
      // About one merge in ten is wide and one in ten is tall, so large ranges spanning many small
      // ones turn up regularly.
      const int wide = random() % 10 == 0 ? 30 : 3, tall = random() % 10 == 0 ? 50 : 3;
      // Elements of a braced list are evaluated left to right, so the two draws come in a fixed
      // order and the sequence is the same on every run.
      const TSheetRange m{col, row, col + static_cast<int>(random() % wide), row + static_cast<int>(random() % tall)};
      // A merge wholly off the sheet is refused and must not change the expected list either.
      if (!sheet.Merge(m.FirstCol, m.FirstRow, m.LastCol, m.LastRow)) continue;
      // The expected range is clamped like the sheet's own: a start at 250 with a width of 10 more
      // columns ends at 255.
      const TSheetRange kept{m.FirstCol, m.FirstRow, std::min(m.LastCol, MaxSheetColumns - 1), m.LastRow};
      // Two inclusive ranges are apart only if one ends before the other begins in columns or in
      // rows; everything else shares a cell. std::erase_if keeps the order of the survivors, which
      // the comparison of the lists depends on.
      std::erase_if(expected, [&](const TSheetRange& e) {
        return !(e.LastCol < kept.FirstCol || e.FirstCol > kept.LastCol || e.LastRow < kept.FirstRow ||
                 e.FirstRow > kept.LastRow);
      });
      expected.push_back(kept);
      if (askBetween && i % 97 == 0) {
        // ASSERT stops at the first mismatch, since one wrong merge would make all later
        // comparisons fail too.
        ASSERT_EQ(sheet.Merges(), expected) << i;
      }
    }
    EXPECT_EQ(sheet.Merges(), expected);
  }
}

TEST(SheetModel, CellsAndUsedArea) {
  TSheetWorkbook book;
  TSheetWorksheet& sheet = book.Sheet(0);
  // The arguments are column, row, value. The cells are set out of order, so the used area
  // (columns 0 to 5, rows 1 to 9) has to be the extent of all of them and not of the last one.
  sheet.SetNumber(2, 4, 12);
  sheet.SetNumber(1, 7, 2.5);
  sheet.SetText(5, 1, "x");
  sheet.SetBoolean(0, 9, true);
  EXPECT_EQ(sheet.FirstRow(), 1);
  EXPECT_EQ(sheet.LastRow(), 9);
  EXPECT_EQ(sheet.FirstCol(), 0);
  EXPECT_EQ(sheet.LastCol(), 5);
  // SetNumber picks the type from the value: 12 is kept as an integer, 2.5 as a float.
  EXPECT_EQ(sheet.CellType(2, 4), sctInteger);
  EXPECT_EQ(sheet.CellType(1, 7), sctFloat);
  EXPECT_EQ(sheet.RawText(1, 7), "2.5");
  // 2.5 becomes 3, so the half is neither cut off nor rounded to the even neighbour.
  EXPECT_EQ(sheet.AsInteger(1, 7), 3);
  EXPECT_EQ(sheet.RawText(0, 9), "TRUE");
  // Asking for a cell that was never set gives an empty text and not an error.
  EXPECT_FALSE(sheet.CellExists(3, 3));
  EXPECT_EQ(sheet.RawText(3, 3), "");
}

TEST(SheetModel, RefusedSheetNames) {
  TSheetWorkbook book;
  // The long name has 32 characters, one over the limit. The others are empty, hold a character
  // not allowed in sheet names, or begin with an apostrophe, which is the quote mark around sheet
  // names in formulas.
  for (const char* name : {"", "abcdefghijklmnopqrstuvwxyz123456", "a[b", "a]b", "a:b", "a*b", "a?b", "a/b", "a\\b", "'ab"})
    EXPECT_THROW(book.AddSheet(name), ESheetError) << name;
  book.AddSheet("Bids");
  EXPECT_THROW(book.AddSheet("BIDS"), ESheetError);
  // Renaming goes through the same check as adding, and names that differ only in case count as
  // equal.
  EXPECT_THROW(book.Sheet(0).SetName("bids"), ESheetError);
  EXPECT_NO_THROW(book.AddSheet("abcdefghijklmnopqrstuvwxyz12345"));  // 31 characters
  EXPECT_NO_THROW(book.AddSheet("Übersicht ÄÖÜäöüß 1234567890123"));  // 31 characters, more bytes
  // The initial sheet, "Bids" and the two names of 31 characters make 4, so the refused calls have
  // left no sheet behind.
  EXPECT_EQ(book.SheetCount(), 4);
}

// ---- Written files read back by independent readers -----------------------------------------------

namespace {

// Both round-trip tests and the cell-by-cell test compare against exactly these values. A cell
// added below the seventh row changes LastRow() there, and a moved cell changes the A1 references
// looked up in the dumps.
void FillSample(TSheetWorkbook& book) {
  TSheetWorksheet& sheet = book.Sheet(0);
  sheet.SetName("Prices");
  sheet.SetText(0, 0, "Item");
  sheet.SetText(1, 0, "Grüße \"quoted\"\nline two");
  sheet.SetNumber(0, 1, 12);
  sheet.SetNumber(1, 1, 1234.5);
  sheet.SetBoolean(2, 1, true);
  // The sum takes in the two numbers set just above: (12 + 1234.5) * 2 = 2493, the cached result
  // looked for in the .xlsx file.
  sheet.SetFormula(3, 1, "=SUM(A2:B2)*2");
  sheet.SetError(4, 1, "#DIV/0!");
  TSheetStyle bold;
  bold.Bold = true;
  bold.Italic = true;
  // The fill is stored as a palette index and not as a colour, so the colour has to be looked up
  // in the palette of this same workbook.
  bold.FillColor = book.Palette().Nearest(0xFFFF00);
  bold.NumberFormat = "#,##0.00";
  bold.Borders[ssBottom] = {sblMedium, SheetColorAutomatic};
  bold.Wrap = true;
  sheet.SetStyle(1, 1, bold);
  TSheetStyle strike;
  strike.StrikeOut = true;
  strike.Underline = true;
  strike.FontName = "Courier New";
  strike.FontSize = 14;
  sheet.SetStyle(0, 0, strike);
  sheet.Merge(0, 3, 2, 4);
  sheet.SetText(0, 3, "merged");
  // Heights are in twentieths of a point and widths in 1/256 of a character: 600 is read back as
  // 30, and 20 * 256 as about 20.
  sheet.SetRowHeight(0, 600);
  sheet.SetColumnWidth(1, 20 * 256);
  sheet.SetNote(0, 1, "Reviewer", "Check this");
  sheet.SetNote(3, 0, "Jürgen", "Prüfen \U0001F600\nzweite Zeile");
  sheet.SetNote(2, 4, "", "");
  // A long text crosses the record size of .xls.
  sheet.SetText(0, 6, std::string(9000, 'x') + "é");
  TSheetWorksheet& hidden = book.AddSheet("Hidden one");
  hidden.SetHidden(true);
  hidden.SetText(0, 0, "secret");
  hidden.SetNote(1, 0, "B", "second drawing");
}

}  // namespace

// The parameter is the file extension. It goes into the file name, and the name alone tells
// SaveToFile and LoadFromFile which format to use here.
class SheetRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(SheetRoundTrip, IndependentReaderSeesWhatWasWritten) {
  const std::filesystem::path file = ScratchFolder() / (std::string("sample") + GetParam());
  // GetParam() gives a const char*, so without the std::string the comparison would be between
  // addresses.
  const bool xlsx = std::string(GetParam()) == ".xlsx";
  TSheetWorkbook book;
  FillSample(book);
  book.SaveToFile(file.string());
  // Dump keys start with the zero-based sheet index, followed by a property and, where it applies,
  // a cell in A1 notation or a one-based row. Parts of a value are joined with "|", and a line
  // break appears as a backslash and an n.
  const auto dump = DumpWorkbook(file);
  EXPECT_EQ(Get(dump, "0.name"), "Prices");
  EXPECT_EQ(Get(dump, "0.hidden"), "FALSE");
  EXPECT_EQ(Get(dump, "1.name"), "Hidden one");
  EXPECT_EQ(Get(dump, "1.hidden"), "TRUE");
  EXPECT_EQ(Get(dump, "1.cells.A1"), "text|secret");
  EXPECT_EQ(Get(dump, "0.cells.A1"), "text|Item");
  EXPECT_EQ(Get(dump, "0.cells.B1"), "text|Grüße \"quoted\"\\nline two");
  EXPECT_EQ(Get(dump, "0.cells.A2"), "number|12");
  EXPECT_EQ(Get(dump, "0.cells.B2"), "number|1234.5");
  // The reader reports a boolean differently for the two formats, so the expected text depends on
  // the extension.
  EXPECT_EQ(Get(dump, "0.cells.C2"), xlsx ? "bool|TRUE" : "bool|1");
  EXPECT_EQ(Get(dump, "0.cells.A4"), "text|merged");
  EXPECT_EQ(Get(dump, "0.cells.A7"), "text|" + std::string(9000, 'x') + "é");
  EXPECT_EQ(Get(dump, "0.merges"), "A4:C5");
  EXPECT_EQ(Get(dump, "0.bold"), "B2");
  EXPECT_EQ(Get(dump, "0.italic"), "B2");
  EXPECT_EQ(Get(dump, "0.strike"), "A1");
  EXPECT_EQ(Get(dump, "0.underline"), "A1");
  EXPECT_EQ(Get(dump, "0.fonts.A1"), "Courier New|14");
  EXPECT_EQ(Get(dump, "0.fills.B2"), "FFFF00");
  EXPECT_EQ(Get(dump, "0.formats.B2"), "#,##0.00");
  EXPECT_EQ(Get(dump, "0.wrap"), "B2");
  EXPECT_EQ(Get(dump, "0.heights.1"), "30");
  EXPECT_NEAR(std::stod(Get(dump, "0.widths.B")), 20, 0.75);  // libxlsxwriter adds the cell padding
  EXPECT_EQ(Get(dump, "0.notes.A2"), "Reviewer|Check this");
  EXPECT_EQ(Get(dump, "1.notes.B1"), "B|second drawing");
  EXPECT_EQ(Get(dump, "0.notes.D1"), "Jürgen|Prüfen \U0001F600\\nzweite Zeile");
  if (xlsx) {
    // The bottom border is the last of the four, and the two formats name its medium line
    // differently: "medium" here, 2 in the .xls branch.
    EXPECT_EQ(Get(dump, "0.borders.B2"), "None|None|None|medium");
    EXPECT_EQ(Get(dump, "0.formulas.D2"), "=SUM(A2:B2)*2");
    EXPECT_EQ(Get(dump, "0.values.D2"), "number|2493") << "the result is cached beside the formula";
  } else {
    EXPECT_EQ(Get(dump, "0.borders.B2"), "0|0|0|2");
    EXPECT_EQ(Get(dump, "0.cells.E2"), "error|#DIV/0!");
    EXPECT_EQ(Get(dump, "0.cells.D2"), "number|0");  // a formula, recalculated when opened
  }
}

TEST_P(SheetRoundTrip, OwnReaderSeesWhatWasWritten) {
  const std::filesystem::path file = ScratchFolder() / (std::string("own") + GetParam());
  TSheetWorkbook book;
  FillSample(book);
  book.SaveToFile(file.string());
  TSheetWorkbook back;
  // The file is loaded into a fresh workbook, so nothing left from the one that was saved can make
  // a check pass.
  back.LoadFromFile(file.string());
  ASSERT_EQ(back.SheetCount(), 2);
  const TSheetWorksheet& sheet = back.Sheet(0);
  EXPECT_EQ(sheet.Name(), "Prices");
  EXPECT_FALSE(sheet.Hidden());
  EXPECT_TRUE(back.Sheet(1).Hidden());
  EXPECT_EQ(sheet.CellType(0, 1), sctInteger);
  EXPECT_EQ(sheet.AsInteger(0, 1), 12);
  EXPECT_EQ(sheet.CellType(1, 1), sctFloat);
  EXPECT_EQ(sheet.RawText(1, 1), "1234.5");
  EXPECT_EQ(sheet.FormattedText(1, 1), "1,234.50");
  EXPECT_EQ(sheet.CellType(2, 1), sctBoolean);
  EXPECT_EQ(sheet.CellType(3, 1), sctFormula);
  EXPECT_EQ(sheet.RawText(1, 0), "Grüße \"quoted\"\nline two");
  // The text has 9001 characters but 9002 bytes, because é takes two bytes in UTF-8. A lost or
  // doubled byte where the text crosses a record border would change the size.
  EXPECT_EQ(sheet.RawText(0, 6).size(), 9002u);
  EXPECT_EQ(sheet.LastRow(), 6);
  EXPECT_EQ(sheet.Merges().size(), 1u);
}

// An empty text among the others once made the .xls reader lose every text of the workbook;
// workbook-wide names come back in both formats, a sheet name with a quote and a one-cell name
// included.
TEST_P(SheetRoundTrip, TextsBesideAnEmptyTextAndNamesComeBack) {
  const std::filesystem::path file = ScratchFolder() / (std::string("names") + GetParam());
  TSheetWorkbook book;
  book.Sheet(0).SetText(0, 0, "first");
  book.Sheet(0).SetText(1, 0, "");
  // The empty text stands between two others, so a reader that drops it and shifts the rest would
  // give a wrong or missing "third".
  book.Sheet(0).SetText(2, 0, "third");
  book.Sheet(0).SetNumber(3, 0, 4);
  TSheetWorksheet& other = book.AddSheet("Bid's list");
  other.SetText(0, 1, "second sheet");
  // Each entry holds the name, the index of the sheet and the range: "One" is the single cell C1
  // of the second sheet. The names refer to both sheets, so a mix-up of sheet indexes shows.
  const std::vector<TSheetDefinedName> names = {
      {"One", 1, {2, 0, 2, 0}}, {"__Bid__", 1, {0, 4, 3, 6}}, {"__Lot__", 0, {0, 1, 2, 1}}};
  book.DefinedNames() = names;
  book.SaveToFile(file.string());

  TSheetWorkbook back;
  back.LoadFromFile(file.string());
  ASSERT_EQ(back.SheetCount(), 2);
  EXPECT_EQ(back.Sheet(0).RawText(0, 0), "first");
  EXPECT_EQ(back.Sheet(0).RawText(1, 0), "");
  EXPECT_EQ(back.Sheet(0).RawText(2, 0), "third");
  EXPECT_EQ(back.Sheet(0).RawText(3, 0), "4");
  EXPECT_EQ(back.Sheet(1).RawText(0, 1), "second sheet");
  // libxlsxwriter writes the names in alphabetical order, as they are listed here.
  std::vector<TSheetDefinedName> read = back.DefinedNames();
  // Sorting takes the file's own order out of the comparison. By bytes 'O' (0x4F) comes before '_'
  // (0x5F), so "One" stays first, as in the expected list.
  std::sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
  EXPECT_EQ(read, names);
  EXPECT_EQ(Get(DumpWorkbook(file), "0.cells.C1"), "text|third") << "the independent reader agrees";
}

// Runs every TEST_P of the suite once per extension, including the one defined further down, since
// GoogleTest pairs tests with parameters only when the program starts.
INSTANTIATE_TEST_SUITE_P(Formats, SheetRoundTrip, ::testing::Values(".xlsx", ".xls"));

// Readers that do not calculate show the cached result of a formula: it is computed when the
// file is written, over the cells as they are then (a result read from a file may be stale).
TEST(SheetFormulaResults, XlsxCachesTheComputedResult) {
  TSheetWorkbook book;
  TSheetWorksheet& sheet = book.Sheet(0);
  sheet.SetNumber(0, 0, 12);
  sheet.SetNumber(1, 0, 1234.5);
  sheet.SetText(2, 0, "pcs");
  sheet.SetError(3, 0, "#N/A");
  TSheetWorksheet& other = book.AddSheet("Other sheet");
  other.SetNumber(0, 0, 41);
  const char* keys[] = {"a", "b", "c"};
  // Builds the lookup table on the other sheet: keys a, b, c in column B, 10, 20, 30 in C, the
  // rising numbers 1, 2, 3 in D and words in E.
  for (int r = 0; r < 3; ++r) {
    other.SetText(1, r, keys[r]);
    other.SetNumber(2, r, 10.0 * (r + 1));
    other.SetNumber(3, r, r + 1);
    other.SetText(4, r, std::string(r == 0 ? "one" : r == 1 ? "two" : "three"));
  }
  // The order matters, because the formulas land in A2, A3 and so on, and some refer to others by
  // address: =A2*2 needs the SUM first (2493 * 2 = 4986), and =A12+1 is a cycle only as the
  // eleventh entry. ROUND(1234.5/7,2) is 176.36, less 3, plus 1234.5 gives 1407.86. INT rounds
  // down, so -8 + 1234 = 1226. The literal in the LEN case is split because "b" would otherwise be
  // read as part of the hex escape.
  const struct {
    const char* Formula;
    const char* Cached;
  } cases[] = {
      {"=SUM(A1:B1)*2", "number|2493"},
      {"=AVERAGE(A1:B1)", "number|623.25"},
      {"=ROUND(B1/7,2)-MIN(A1,3)+MAX(A1:B1)", "number|1407.86"},
      {"=A1&\" \"&C1", "text|12 pcs"},
      {"=IF(A1>10,\"big\",\"small\")", "text|big"},
      {"='Other sheet'!A1+1", "number|42"},
      {"=A2*2", "number|4986"},  // another formula's result
      {"=-A1^2+10%", "number|144.1"},  // the sign binds before the power
      {"=COUNT(A1:C1,Z9)", "number|2"},
      {"=A1/0", "error|#DIV/0!"},
      {"=A12+1", "none|None"},  // A12 itself: a cycle is left to the reader
      {"=NOW()", "none|None"},  // not computed here: the reader calculates
      {"=ABS(-A1)", "number|12"},
      {"=INT(-7.5)+INT(B1)", "number|1226"},
      {"=UPPER(C1)&LEN(C1)", "text|PCS3"},
      {"=LEN(\"\xC3\xA4" "b\")", "number|2"},  // characters, not bytes
      {"=A1>10", "bool|TRUE"},
      {"=AND(A1>100)", "bool|FALSE"},
      {"=IFERROR(A1/0,\"none\")", "text|none"},
      {"=IFERROR(A1,0)", "number|12"},
      {"=VLOOKUP(\"b\",'Other sheet'!B1:C3,2,FALSE)", "number|20"},
      {"=VLOOKUP(\"z\",'Other sheet'!B1:C3,2,FALSE)", "error|#N/A"},
      {"=VLOOKUP(2.5,'Other sheet'!D1:E3,2)", "text|two"},  // the last key not above
      {"=VLOOKUP(\"a\",'Other sheet'!B1:C3,3,FALSE)", "error|#REF!"},
      {"=SUM('Other sheet'!C:C)", "number|60"},
  };
  // Row index 1 is the second row. The check below starts at 2 because A1 references count from
  // one.
  int row = 1;
  for (const auto& c : cases) sheet.SetFormula(0, row++, c.Formula);

  // A result held from an earlier read goes when the cells changed.
  TSheetCell& stale = sheet.CellForWrite(1, 1);
  stale.Type = sctFormula;
  stale.Formula = "A1+1";
  stale.ResultType = sctFloat;
  stale.Number = 99;

  const std::filesystem::path file = ScratchFolder() / "formula-results.xlsx";
  book.SaveToFile(file.string());
  const auto dump = DumpWorkbook(file);
  row = 2;
  for (const auto& c : cases) {
    const std::string ref = "A" + std::to_string(row++);
    EXPECT_EQ(Get(dump, "0.formulas." + ref), c.Formula) << ref;
    EXPECT_EQ(Get(dump, "0.values." + ref), c.Cached) << c.Formula;
  }
  // A1 + 1 is 13, so the planted 99 must have been replaced while saving.
  EXPECT_EQ(Get(dump, "0.values.B2"), "number|13");
  // An error value of a cell is an error cell, not a text.
  EXPECT_EQ(Get(dump, "0.cells.D1"), "error|#N/A");
}

// Control characters travel escaped in .xlsx; a literal escape-like text must come back as typed.
TEST_P(SheetRoundTrip, TextsWithControlCharactersAndEscapesComeBackAsWritten) {
  const std::filesystem::path file = ScratchFolder() / (std::string("controls") + GetParam());
  // "_x000D_ typed" looks exactly like the escape for a carriage return, so the writer has to
  // escape its underscore as well; otherwise the text would come back with a real control
  // character. The last text holds a character beyond 16 bits, which takes two units in UTF-16.
  const std::vector<std::string> texts = {"line\r\nnext", "tab\there", "bell\x07", "_x000D_ typed", "_x005F_",
                                          "12\" \xF0\x9F\x98\x80 pipe"};
  TSheetWorkbook book;
  for (size_t i = 0; i < texts.size(); ++i) book.Sheet(0).SetText(0, static_cast<int>(i), texts[i]);
  book.SaveToFile(file.string());
  TSheetWorkbook read;
  read.LoadFromFile(file.string());
  for (size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(read.Sheet(0).RawText(0, static_cast<int>(i)), texts[i]) << i;
}

TEST(SheetSave, FailedSaveKeepsTheOldFile) {
  // A folder of its own makes the count of its entries at the end meaningful.
  const std::filesystem::path folder = ScratchFolder() / "keep";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "book.xls";
  {
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before
    // the save touches the same path.
    std::ofstream(file) << "old contents";
  }
  TSheetWorkbook book;
  book.Sheet(0).SetNumber(0, 0, 1);
  // Column 2, row 4 is C5, the address the error message has to contain so that a user can find
  // the formula.
  book.Sheet(0).SetFormula(2, 4, "=Other!A1+1");
  try {
    book.SaveToFile(file.string());
    FAIL() << "a formula naming another sheet cannot go to .xls";
  } catch (const ESheetError& e) {
    EXPECT_NE(std::string(e.what()).find("C5"), std::string::npos) << e.what();
  }
  // Old contents that are still complete show that the target is not overwritten before the whole
  // workbook could be written.
  EXPECT_EQ(ReadAll(file), "old contents");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);  // no temporary left
}

TEST(SheetSave, XlsxNameInAnyCase) {
  const std::filesystem::path file = ScratchFolder() / "UPPER.XLSX";
  TSheetWorkbook book;
  book.Sheet(0).SetText(0, 0, "a");
  book.SaveToFile(file.string());
  // An .xlsx file is a zip archive and begins with "PK", whereas an .xls compound file does not,
  // so the first two bytes tell which writer was chosen.
  EXPECT_EQ(ReadAll(file).substr(0, 2), "PK");
}

// ---- Formulas to .xls tokens --------------------------------------------------------------------

TEST(XlsFormula, Tokens) {
  // Formulas are given without the leading "=". The result is compared byte for byte, so order and
  // operand sizes count as well. A doubled quote inside a text literal stands for one quote:
  // "a""b" is stored as the three characters a, " and b.
  struct Case {
    const char* Formula;
    std::vector<uint8_t> Tokens;
  } cases[] = {
      {"A1+1", {0x44, 0, 0, 0, 0xC0, 0x1E, 1, 0, 0x03}},
      {"$B$3*2", {0x44, 2, 0, 1, 0, 0x1E, 2, 0, 0x05}},
      {"SUM(A1:B2)", {0x25, 0, 0, 1, 0, 0, 0xC0, 1, 0xC0, 0x42, 1, 4, 0}},
      {"-2^2", {0x1E, 2, 0, 0x13, 0x1E, 2, 0, 0x07}},
      {"ROUND(A1,2)", {0x24, 0, 0, 0, 0xC0, 0x1E, 2, 0, 0x41, 27, 0}},
      {"\"a\"\"b\"&#REF!", {0x17, 3, 0, 'a', '"', 'b', 0x1C, 0x17, 0x08}},
      {"(1<>2)", {0x1E, 1, 0, 0x1E, 2, 0, 0x0E, 0x15}},
      {"50%", {0x1E, 50, 0, 0x14}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> tokens;
    std::string reason;
    // ASSERT ends the test if a formula is refused, since the tokens would then mean nothing; the
    // reason is printed beside the formula.
    ASSERT_TRUE(CompileXlsFormula(c.Formula, tokens, reason)) << c.Formula << ": " << reason;
    EXPECT_EQ(tokens, c.Tokens) << c.Formula;
  }
  // These cover another sheet, an unknown function, a missing operand, an open parenthesis, too
  // few arguments, an unknown name, an open string and a column one past IV, the last. A refusal
  // must also fill in the reason, which callers can show to the user.
  for (const char* bad : {"Sheet2!A1", "NOSUCH(1)", "1+", "(1", "ROUND(1)", "MyName+1", "\"open", "IW1"}) {
    std::vector<uint8_t> tokens;
    std::string reason;
    EXPECT_FALSE(CompileXlsFormula(bad, tokens, reason)) << bad;
    EXPECT_FALSE(reason.empty());
  }
}

// ---- Reader fixtures from xlwt and openpyxl --------------------------------------------------------

class SheetFixture : public ::testing::TestWithParam<const char*> {};

// Both fixtures hold the same content, so a single set of expectations checks that the two readers
// agree.
TEST_P(SheetFixture, ReadsSheetsValuesAndFormats) {
  TSheetWorkbook book;
  book.LoadFromFile(FixturePath(std::string("reader") + GetParam()).string());
  ASSERT_EQ(book.SheetCount(), 3);
  EXPECT_EQ(book.Sheet(0).Name(), "Bids");
  EXPECT_FALSE(book.Sheet(0).Hidden());
  EXPECT_EQ(book.Sheet(1).Name(), "Hidden sheet");
  EXPECT_TRUE(book.Sheet(1).Hidden());
  // The third sheet is empty; it still counts as a sheet and reports -1 as its last row.
  EXPECT_EQ(book.Sheet(2).LastRow(), -1);
  const TSheetWorksheet& s = book.Sheet(0);
  EXPECT_EQ(s.RawText(0, 1), "Grüße \"quoted\"");
  EXPECT_EQ(s.CellType(1, 1), sctFloat);
  EXPECT_EQ(s.FormattedText(1, 1), "1,234.50");
  EXPECT_EQ(s.CellType(1, 2), sctInteger);
  EXPECT_EQ(s.AsInteger(1, 2), 42);
  // The cell with a date format is reported as a float, unlike the plain 42 above it, and its
  // formatted text shows the day.
  EXPECT_EQ(s.CellType(1, 3), sctFloat);  // a date
  EXPECT_EQ(s.FormattedText(1, 3), "2024-03-15");
  EXPECT_EQ(s.CellType(1, 4), sctFormula);
  EXPECT_EQ(s.CellType(1, 5), sctBoolean);
  EXPECT_EQ(s.RawText(1, 5), "TRUE");
  EXPECT_EQ(s.FormattedText(3, 6), "25%");
  EXPECT_EQ(s.LastCol(), 3);
  EXPECT_EQ(book.Sheet(1).RawText(0, 0), "secret");
}

INSTANTIATE_TEST_SUITE_P(Formats, SheetFixture, ::testing::Values(".xlsx", ".xls"));

// ---- Cells read one by one -------------------------------------------------------------------------

namespace {

// What a sink was handed, in a form to compare with a loaded sheet.
struct TSeenCells : TSheetCellSink {
  // Keeps only a pointer to the workbook it is handed, so that workbook has to live as long as
  // Cell calls follow.
  void Begin(const TSheetWorkbook& book, const std::string& sheetName, int lastRow, int lastCol) override {
    Book = &book;
    Name = sheetName;
    LastRow = lastRow;
    LastCol = lastCol;
    ++Begins;
  }
  void Cell(int col, int row, const TSheetCell& cell) override {
    // Book is null until Begin has run, so Begin has to come before the first cell.
    Cells.push_back(Describe(col, row, cell, *Book));
  }
  // Static so that the expected list can be built from a loaded sheet by the same conversion. The
  // style is resolved to its number format and not compared by index, as two workbooks may number
  // their styles differently.
  static std::string Describe(int col, int row, const TSheetCell& cell, const TSheetWorkbook& book) {
    const TSheetStyle& style = book.Style(cell.Style);
    return SheetColumnName(col) + std::to_string(row + 1) + " " + std::to_string(cell.Type) + "/" +
           std::to_string(cell.ResultType) + " " + FloatToStrDot(cell.Number) + " [" + cell.Text + "] [" +
           cell.Formula + "] " + style.NumberFormat + (book.Date1904() ? " 1904" : "");
  }
  const TSheetWorkbook* Book = nullptr;
  std::string Name;
  // -2 is a value no sheet reports, since an empty one gives -1. A Begin that never ran therefore
  // cannot pass for an empty sheet.
  int LastRow = -2, LastCol = -2, Begins = 0;
  std::vector<std::string> Cells;
};

}  // namespace

// The cells of every sheet, handed over one by one, are those a loaded workbook holds, with the
// same styles and used area; the .xls reader builds no cell store for them.
TEST(SheetCellReading, CellsOneByOneAreThoseOfTheLoadedWorkbook) {
  const std::filesystem::path written = ScratchFolder() / "cells.xls";
  {
    TSheetWorkbook book;
    FillSample(book);
    TSheetWorksheet& sheet = book.Sheet(0);
    TSheetStyle date;
    date.NumberFormat = "yyyy-mm-dd";
    // Adds what the sample lacks: a cell with a date format, a negative fraction, and an empty
    // text set after a cell further right in the same row, so the order of writing differs from
    // the order of columns.
    sheet.SetNumber(2, 8, 45000);
    sheet.SetStyle(2, 8, date);
    sheet.SetNumber(7, 9, -0.125);
    sheet.SetText(5, 9, "");
    // A sheet without cells checks that Begin is still called once and that no cell follows.
    book.AddSheet("Empty");
    book.SaveToFile(written.string());
  }
  for (const std::filesystem::path& file : {FixturePath("reader.xls"), FixturePath("reader.xlsx"), written}) {
    TSheetWorkbook book;
    book.LoadFromFile(file.string());
    for (int index = 0; index < book.SheetCount(); ++index) {
      SCOPED_TRACE(file.filename().string() + " sheet " + std::to_string(index));
      const TSheetWorksheet& sheet = book.Sheet(index);
      std::vector<std::string> expected;
      // The key holds the row first and the column second, hence the swap. The lists are compared
      // in order, so the sink has to get the cells in the order in which Cells() gives them.
      for (const auto& [key, cell] : sheet.Cells()) expected.push_back(TSeenCells::Describe(key.second, key.first, cell, book));
      TSeenCells seen;
      ReadWorksheetCells(file.string(), index, seen);
      EXPECT_EQ(seen.Begins, 1);
      EXPECT_EQ(seen.Name, sheet.Name());
      EXPECT_EQ(seen.LastRow, sheet.LastRow());
      EXPECT_EQ(seen.LastCol, sheet.LastCol());
      EXPECT_EQ(seen.Cells, expected);
    }
    TSeenCells none;
    // The index just past the last sheet and -1 are refused with EListError, a different type from
    // the ESheetError of an unreadable file.
    EXPECT_THROW(ReadWorksheetCells(file.string(), book.SheetCount(), none), EListError) << file;
    EXPECT_THROW(ReadWorksheetCells(file.string(), -1, none), EListError) << file;
  }
  TSeenCells seen;
  // An empty shared string among the others (xlwt writes one) reads like any other text.
  ReadWorksheetCells(FixturePath("empty-shared-string.xls").string(), 0, seen);
  // ASSERT guards the indexing that follows.
  ASSERT_EQ(seen.Cells.size(), 3u);
  EXPECT_NE(seen.Cells[0].find("[first]"), std::string::npos) << seen.Cells[0];
  EXPECT_NE(seen.Cells[1].find("[]"), std::string::npos) << seen.Cells[1];
  // A missing file is reported as an input/output error and not as a damaged workbook.
  EXPECT_THROW(ReadWorksheetCells((ScratchFolder() / "missing.xls").string(), 0, seen), EInOutError);
}

// ---- Hostile files -------------------------------------------------------------------------------

TEST(SheetLimits, XlsxInflatingTooFarIsRefused) {
  const std::filesystem::path file = ScratchFolder() / "bomb.xlsx";
  std::filesystem::copy_file(FixturePath("reader.xlsx"), file, std::filesystem::copy_options::overwrite_existing);
  // Replace the first sheet by 8 MB of repeated cells: little on disk, much when inflated.
  std::string sheet = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
  std::string row = "<row>";
  // Every row holds 200 cells of 20 characters, about 11 KB of markup. Reaching 8 MB takes some
  // 736 rows, or about 147 000 cells and 2.9 MB of text, which is over every small limit set
  // below.
  for (int i = 0; i < 200; ++i) row += "<c t=\"inlineStr\"><is><t>xxxxxxxxxxxxxxxxxxxx</t></is></c>";
  row += "</row>";
  while (sheet.size() < (8u << 20)) sheet += row;
  sheet += "</sheetData></worksheet>";
  int error = 0;
  zip_t* zip = zip_open(file.c_str(), 0, &error);
  ASSERT_NE(zip, nullptr);
  // The last argument 0 leaves the buffer with the caller. libzip reads it only in zip_close, so
  // the string has to stay alive and unchanged until then.
  zip_source_t* source = zip_source_buffer(zip, sheet.data(), sheet.size(), 0);
  // After a successful add the archive owns the source, so it must not be freed here.
  ASSERT_GE(zip_file_add(zip, "xl/worksheets/sheet1.xml", source, ZIP_FL_OVERWRITE), 0);
  ASSERT_EQ(zip_close(zip), 0);
  // Makes sure the premise holds: under 1 MB on disk, although the sheet alone inflates to more
  // than 8 MB.
  ASSERT_LT(std::filesystem::file_size(file), 1u << 20);

  TSheetReadLimits small;
  // Each limits object changes one field and leaves the others at their defaults, so each refusal
  // can be traced to a single limit.
  small.MaxInflatedBytes = 4 << 20;
  TSheetWorkbook book;
  EXPECT_THROW(book.LoadFromFile(file.string(), small), ESheetError);
  EXPECT_EQ(book.SheetCount(), 1);  // left cleared
  TSheetReadLimits fewCells;
  fewCells.MaxCells = 10'000;
  EXPECT_THROW(book.LoadFromFile(file.string(), fewCells), ESheetError);
  TSheetReadLimits littleText;
  littleText.MaxTextBytes = 1 << 20;
  EXPECT_THROW(book.LoadFromFile(file.string(), littleText), ESheetError);
  // The same workbook object loads the file under the default limits, so the earlier refusals came
  // from the limits and not from the markup, and a failed load leaves the object usable.
  EXPECT_NO_THROW(book.LoadFromFile(file.string()));
}

// libxml2 compares each attribute of a tag with all earlier ones: a part whose element carries
// 200 000 of them (2.2 MB) would cost minutes of CPU, so every part is checked before it is read.
TEST(SheetLimits, XlsxPartsWithAnElementOfTooManyAttributesAreRefused) {
  std::string crowded = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><x";
  // The attribute names are numbered because a repeated name is itself an XML error and would
  // cause a refusal for another reason.
  for (int i = 0; i < 200000; ++i) crowded += " a" + std::to_string(i) + "=\"\"";
  crowded += "/>";
  for (const char* part : {"_rels/.rels", "xl/_rels/workbook.xml.rels", "xl/styles.xml", "xl/workbook.xml",
                           "xl/worksheets/sheet1.xml"}) {
    SCOPED_TRACE(part);
    const std::filesystem::path file = ScratchFolder() / "crowded.xlsx";
    // The fixture is copied afresh for every part, so only one part at a time is replaced.
    std::filesystem::copy_file(FixturePath("reader.xlsx"), file, std::filesystem::copy_options::overwrite_existing);
    int error = 0;
    zip_t* zip = zip_open(file.c_str(), 0, &error);
    ASSERT_NE(zip, nullptr);
    zip_source_t* source = zip_source_buffer(zip, crowded.data(), crowded.size(), 0);
    ASSERT_GE(zip_file_add(zip, part, source, ZIP_FL_OVERWRITE), 0);
    ASSERT_EQ(zip_close(zip), 0);
    TSheetWorkbook book;
    try {
      book.LoadFromFile(file.string());
      // ADD_FAILURE does not leave the function as FAIL would, so the remaining parts are still
      // tried.
      ADD_FAILURE() << "loaded";
    } catch (const ESheetError& e) {
      // The whole message is compared: it has to name the part and the attribute limit, which
      // rules out a refusal merely because the part has the wrong root element.
      EXPECT_EQ(std::string(e.what()), std::string("The workbook part \"") + part +
                                           "\" cannot be read: An element has more than 10000 attributes.");
    }
  }
}

TEST(SheetLimits, XlsDimensionsBeyondTheBudgetAreRefused) {
  // The limits are tested on the bare workbook stream, so bytes can be changed without regard to
  // the compound file around it.
  const std::string stream = ReadXlsWorkbookStream(ReadAll(FixturePath("reader.xls")), {});
  // Declare the first sheet as 65536 x 256 cells.
  const TXlsStreamInfo info = ParseXlsWorkbookStream(stream, {});
  std::string patched = stream;
  size_t p = info.Sheets[0].Offset;
  bool found = false;
  // Walks the records from the start of the first sheet: two bytes of type, two bytes of length,
  // low byte first, then the body. The condition keeps the four header bytes within the stream.
  while (p + 4 <= patched.size()) {
    // The cast to uint8_t comes before the shift because char may be signed: a byte such as 0xFC
    // would otherwise be extended with ones and spoil the value.
    const uint16_t type = static_cast<uint8_t>(patched[p]) | (static_cast<uint8_t>(patched[p + 1]) << 8);
    const uint16_t length = static_cast<uint8_t>(patched[p + 2]) | (static_cast<uint8_t>(patched[p + 3]) << 8);
    if (type == 0x0200) {
      // The body starts 4 bytes after the header, and both bounds are one past the last used
      // index, low byte first: 65536 is 0, 0, 1 in its lower bytes and 256 is 0, 1. Together they
      // declare 16 777 216 cells without adding any.
      patched[p + 4 + 4] = 0;
      patched[p + 4 + 5] = 0;
      patched[p + 4 + 6] = 1;  // rwMac 65536
      patched[p + 4 + 10] = 0;
      patched[p + 4 + 11] = 1;  // colMac 256
      found = true;
      break;
    }
    p += 4 + length;
  }
  // Without this check a record that was never found would leave the stream unpatched, and the
  // next failure would point to the wrong cause.
  ASSERT_TRUE(found);
  EXPECT_THROW(ParseXlsWorkbookStream(patched, {}), ESheetError);
  // Cutting the stream to a third ends it in the middle of the declared contents, which must be
  // reported and not read as a shorter workbook.
  EXPECT_THROW(ParseXlsWorkbookStream(stream.substr(0, stream.size() / 3), {}), ESheetError);
  EXPECT_THROW(ParseXlsWorkbookStream("junk", {}), ESheetError);
}

TEST(SheetLimits, NotAWorkbook) {
  const std::filesystem::path file = ScratchFolder() / "plain.xls";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // load.
  std::ofstream(file) << "just text";
  TSheetWorkbook book;
  EXPECT_THROW(book.LoadFromFile(file.string()), ESheetError);
  // A file that is absent raises EInOutError, while one that is present but no workbook raises
  // ESheetError, so callers can tell the two apart.
  EXPECT_THROW(book.LoadFromFile((ScratchFolder() / "missing.xlsx").string()), EInOutError);
}

// A workbook whose shared strings hold an empty one (xlwt can write such a file) keeps every
// text, as the independent reader sees them.
TEST(SheetLimits, XlsWithAnEmptySharedStringKeepsItsTexts) {
  TSheetWorkbook book;
  book.LoadFromFile(FixturePath("empty-shared-string.xls").string());
  const auto dump = DumpWorkbook(FixturePath("empty-shared-string.xls"));
  EXPECT_EQ(Get(dump, "0.cells.A1"), "text|" + book.Sheet(0).RawText(0, 0));
  EXPECT_EQ(book.Sheet(0).RawText(0, 0), "first");
  // The empty string stays a text cell; it must not turn into a cell that does not exist.
  EXPECT_EQ(book.Sheet(0).CellType(1, 0), sctText);
  EXPECT_EQ(book.Sheet(0).RawText(1, 0), "");
  EXPECT_EQ(book.Sheet(0).AsInteger(2, 0), 4);
}

// ---- A damaged text table -------------------------------------------------------------------------

namespace {

// An .xls of three texts and enough numbers that its stream lies in whole sectors, patched in
// place by patch(bytes, offset of the SST record's body).
std::filesystem::path DamagedTexts(const std::string& name, const std::function<void(std::string&, size_t)>& patch) {
  TSheetWorkbook book;
  TSheetWorksheet& sheet = book.Sheet(0);
  sheet.SetName("Texts");
  sheet.SetText(0, 0, "alpha");
  sheet.SetText(0, 1, "beta");
  sheet.SetText(0, 2, "gamma");
  // Compound files pack streams below 4096 bytes into small sectors of their own. 600 numbers take
  // the stream well past that size.
  for (int row = 0; row < 600; ++row) sheet.SetNumber(1, row, row + 0.5);
  const std::filesystem::path file = ScratchFolder() / name;
  book.SaveToFile(file.string());
  std::ifstream in(file, std::ios::binary);
  // The extra parentheses keep the line from being parsed as the declaration of a function.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // The SST record: its type, then three texts in all and three different ones.
  const std::string counts("\x03\x00\x00\x00\x03\x00\x00\x00", 8);
  // The two type bytes can also turn up by chance inside other data, so a hit counts only if the
  // two counters of 3 follow the four header bytes. Otherwise the search goes on one byte further.
  size_t sst = bytes.find(std::string("\xFC\x00", 2));
  while (sst != std::string::npos && bytes.compare(sst + 4, 8, counts) != 0) sst = bytes.find(std::string("\xFC\x00", 2), sst + 1);
  // EXPECT is used because ASSERT returns without a value and does not compile in a function that
  // returns a path.
  EXPECT_NE(sst, std::string::npos);
  EXPECT_NE(bytes.find("gamma", sst), std::string::npos);
  // Skips the type and length, so the callback gets the offset of the record's body. It may change
  // bytes but not insert any, since sector positions and record lengths have to stay as they are.
  patch(bytes, sst + 4);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  return file;
}

}  // namespace

TEST(SheetXlsTexts, ADamagedTextTableNamesTheProblemAndWhatCanBeReadIsRead) {
  // The last text claims more characters than the table holds: the cell that uses it is named.
  const auto cut = DamagedTexts("cut.xls", [](std::string& bytes, size_t body) {
    // The search starts at the body of the text table, so an earlier chance match in the file is
    // not patched. The character count begins three bytes before the text, and its low byte goes
    // from 5 to 200, far past the end of the table.
    const size_t gamma = bytes.find("gamma", body);
    bytes[gamma - 3] = static_cast<char>(200);
  });
  TSheetWorkbook book;
  try {
    book.LoadFromFile(cut.string());
    ADD_FAILURE() << "the workbook was read";
  } catch (const ESheetError& error) {
    const std::string message = error.what();
    // "gamma" is the third text and was set in column 0, row 2. The message therefore has to say 3
    // of 3 and name A3, the cell that needs the unreadable text.
    EXPECT_NE(message.find("The text table of the .xls workbook cannot be read (text 3 of 3 is cut short)"),
              std::string::npos) << message;
    EXPECT_NE(message.find("cell A3 on the sheet \"Texts\""), std::string::npos) << message;
  }
  // A table that declares more texts than it holds still gives every text its cells use.
  const auto more = DamagedTexts("more.xls", [](std::string& bytes, size_t body) { bytes[body + 4] = 9; });
  // The same workbook is used again after the failed load. Here the count of different texts was
  // raised from 3 to 9, yet the cells use only the three that exist.
  book.LoadFromFile(more.string());
  EXPECT_EQ(book.Sheet(0).RawText(0, 0), "alpha");
  EXPECT_EQ(book.Sheet(0).RawText(0, 2), "gamma");
  // The last number, 599 + 0.5, shows that the cells after the text table are read to the end.
  EXPECT_EQ(book.Sheet(0).RawText(1, 599), "599.5");
}
