/*
 * Checks the helpers that turn cell references into positions, read worksheet cells as text or
 * numbers, and convert a sheet to CSV lines. References count columns and rows from 1, while the
 * workbook calls count from 0, so B3 is column 1, row 2. Failure takes several forms: -1 for a
 * number that does not fit, false for a missing sheet or a value that is no number, and exceptions
 * for files that cannot be read or converted. One test swaps the global entry points through which
 * the shell reaches these helpers and leaves the real ones installed.
 */
#include "client/projects/UnitQuarnelExcelUtilities.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "client/core/UnitModuleEntryPoints.h"
#include "tests/platform/sheet/SheetTestSupport.h"

using namespace sheettest;

// Letters count in base 26 without a zero, so Z (26) is followed by AA (27). AZ is 1 x 26 + 26 =
// 52, and AAA is (1 x 26 + 1) x 26 + 1 = 703. Both directions are checked on the same pairs.
TEST(ExcelUtilities, ColumnLetters) {
  const std::pair<int, const char*> cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"},
                                               {256, "IV"}, {702, "ZZ"}, {703, "AAA"}};
  for (const auto& [number, letters] : cases) {
    EXPECT_EQ(ColumnNumberToLetters(number), letters);
    EXPECT_EQ(LettersToColumnNumber(letters), number);
  }
  EXPECT_EQ(LettersToColumnNumber("iv"), 256);
  EXPECT_EQ(LettersToColumnNumber("ZZZZZZZZZZ"), -1);
  EXPECT_EQ(MakeCellReference(27, 4), "AA4");
  // Digits are collected wherever they stand, so the 1 and the 2 of B1X2 join to row 12.
  EXPECT_EQ(CellReferenceRow("B1X2"), 12);
  EXPECT_EQ(CellReferenceColumn("b7"), 2);
  // The two halves report absence differently: no letters give column 0, no digits give row -1.
  EXPECT_EQ(CellReferenceColumn("7"), 0);
  EXPECT_EQ(CellReferenceRow("AB"), -1);
}

// The upper limits are column IV (256) and row 65536. Zero passes and -1 does not, which is why
// 12, with column 0, and A0 are valid while A, with row -1, is not. A valid reference therefore
// need not name a cell.
TEST(ExcelUtilities, ValidReferences) {
  const std::pair<const char*, bool> cases[] = {{"A1", true},    {"IV65536", true}, {"IW1", false},
                                                {"A65537", false}, {"A", false},     {"12", true},
                                                {"A0", true},    {" A1", true},     {"A99999999999", false},
                                                {"A2147483648", false}, {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA1", false}};
  for (const auto& [reference, valid] : cases) EXPECT_EQ(IsValidCellReference(reference), valid) << reference;
}

TEST(ExcelUtilities, FileNames) {
  EXPECT_TRUE(IsExcelFileName("BIDS.XLSX"));
  EXPECT_TRUE(IsExcelFileName("/a.b/bids.xls"));
  EXPECT_FALSE(IsExcelFileName("bids.csv"));
  EXPECT_FALSE(IsExcelFileName("bids"));
  // Only the part after the last slash counts, so an extension on a folder does not make its files
  // workbooks.
  EXPECT_FALSE(IsExcelFileName("folder.xls/bids"));
}

TEST(ExcelUtilities, SheetsAndCells) {
  TSheetWorkbook book;
  // Saved with blanks around it and found as "bids" below: the lookup ignores outer blanks and
  // case.
  book.Sheet(0).SetName(" Bids ");
  book.Sheet(0).SetNumber(1, 2, 12.5);
  book.Sheet(0).SetText(0, 0, " 7");
  book.Sheet(0).SetText(0, 1, "7 ");
  book.Sheet(0).SetText(0, 2, "1e3");
  book.AddSheet("Other");
  EXPECT_EQ(FindWorksheetByName(book, "bids"), &book.Sheet(0));
  EXPECT_EQ(FindWorksheetByName(book, "none"), nullptr);
  std::string text = "stale";
  // The result says whether the worksheet was found, not whether the cell holds anything. A
  // missing sheet gives false, an empty cell true, and the text is emptied in both cases, so no
  // old value survives.
  EXPECT_FALSE(GetCellText(book, "missing", 0, 0, text));
  EXPECT_EQ(text, "");
  EXPECT_TRUE(GetCellTextByReference(book, "BIDS", "B3", text));
  EXPECT_EQ(text, "12.5");
  EXPECT_TRUE(GetCellText(book, "Bids", 5, 5, text));
  EXPECT_EQ(text, "");
  Extended value = 0;
  EXPECT_TRUE(GetCellFloatByReference(book, "Bids", "B3", value));
  EXPECT_DOUBLE_EQ(static_cast<double>(value), 12.5);
  EXPECT_TRUE(GetCellFloat(book, "Bids", 0, 0, value));   // leading blanks pass
  EXPECT_FALSE(GetCellFloat(book, "Bids", 0, 1, value));  // trailing ones do not
  EXPECT_TRUE(GetCellFloat(book, "Bids", 0, 2, value));
  // For numbers false is broader: an empty cell fails just like a missing worksheet.
  EXPECT_FALSE(GetCellFloat(book, "Bids", 3, 3, value));
  EXPECT_FALSE(GetCellFloat(book, "Nope", 1, 2, value));
}

TEST(ExcelUtilities, WorksheetAsCsvLines) {
  const auto file = ScratchFolder() / "csv.xlsx";
  {
    TSheetWorkbook book;
    TSheetWorksheet& s = book.Sheet(0);
    s.SetText(1, 1, "say \"hi\"");
    s.SetNumber(2, 1, 42);
    s.SetNumber(3, 2, 1234567.25);
    TSheetStyle money;
    // Shown with this format the number would be 1,234,567.25; its CSV field must come without the
    // commas.
    money.NumberFormat = "#,##0.00";
    s.SetStyle(3, 2, money);
    s.SetBoolean(0, 2, true);
    // Hidden and without cells: the sheet still appears among the names and converts to no lines
    // at all.
    book.AddSheet("Empty").SetHidden(true);
    book.SaveToFile(file.string());
  }
  TStringList lines;
  lines.Add("old");
  ReadWorksheetAsCsvLines(file.string(), 0, lines);
  ASSERT_EQ(lines.Count(), 3);
  // The used area runs to column 3 and row 2, so each line has four fields, even this one, whose
  // row has no cells.
  EXPECT_EQ(lines[0], "\"\",\"\",\"\",\"\"");  // rows start at 0, not at the first used row
  EXPECT_EQ(lines[1], "\"\",\"say \"\"hi\"\"\",\"42\",\"\"");
  EXPECT_EQ(lines[2], "\"TRUE\",\"\",\"\",\"1234567.25\"");  // thousands separators removed
  ReadWorksheetAsCsvLines(file.string(), 1, lines);
  EXPECT_EQ(lines.Count(), 0);
  TStringList names;
  GetWorksheetNames(file.string(), names);
  ASSERT_EQ(names.Count(), 2);
  EXPECT_EQ(names[1], "Empty");
  EXPECT_THROW(GetWorksheetNames((ScratchFolder() / "none.xls").string(), names), EInOutError);
}

TEST(ExcelUtilities, ShellReachesThemThroughEntryPoints) {
  // Empty entry points stand for a program without the spreadsheet part. The file name question
  // then answers false, while a call that has to deliver data throws.
  SetSpreadsheetEntryPoints({});
  EXPECT_FALSE(SpreadsheetIsExcelFileName("a.xls"));
  TStringList names;
  EXPECT_THROW(SpreadsheetGetWorksheetNames("a.xls", names), EQuarnelError);
  InstallExcelUtilitiesEntryPoints();
  EXPECT_TRUE(SpreadsheetIsExcelFileName("a.xls"));
  GetWorksheetNames(FixturePath("reader.xls").string(), names);
  TStringList viaShell;
  SpreadsheetGetWorksheetNames(FixturePath("reader.xls").string(), viaShell);
  // Reading the names directly and through the shell must give the same list, which shows that the
  // installed entry points lead to the same functions.
  EXPECT_EQ(viaShell.Text(), names.Text());
  TStringList lines;
  SpreadsheetReadWorksheetAsCsvLines(FixturePath("reader.xls").string(), 0, lines);
  ASSERT_GE(lines.Count(), 3);
  EXPECT_EQ(lines[2], "\"Count\",\"42\",\"\",\"\"");
}

// Runs too long for an integer are invalid (-1), never a wrapped number that could look valid.
TEST(ExcelUtilities, OverflowingRunsAreInvalid) {
  // Letters and digits are converted separately, so an overflow in one half leaves the other
  // readable: the last case has column -1 but still row 7.
  const struct {
    const char* Reference;
    int Column, Row;
  } cases[] = {
      {"A2147483647", 1, 2147483647},
      {"A2147483648", 1, -1},
      {"A99999999999999999999", 1, -1},
      {"FXSHRXW1", 2147483647, 1},   // the largest column that fits
      {"FXSHRXX1", -1, 1},           // one past it
      {"ZZZZZZZZZZZZZZZZZZZZZZ7", -1, 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CellReferenceColumn(c.Reference), c.Column) << c.Reference;
    EXPECT_EQ(CellReferenceRow(c.Reference), c.Row) << c.Reference;
    EXPECT_NO_THROW(IsValidCellReference(c.Reference));
    // This holds even where both halves fit into an integer: row 2147483647 and column 2147483647
    // lie far beyond the sheet limits.
    EXPECT_FALSE(IsValidCellReference(c.Reference)) << c.Reference;
  }
}

// References with row or column 0 pass validation but name no cell: they read as missing, not
// as the cell at the other end of the sheet or a crash.
TEST(ExcelUtilities, RowOrColumnZeroReadsAsMissingCell) {
  TSheetWorkbook book;
  book.Sheet(0).SetName("Bids");
  // Puts a value in A1, the cell a zero or a missing part might be mistaken for; reading it by
  // accident would give 5 instead of an empty text.
  book.Sheet(0).SetNumber(0, 0, 5);
  for (const char* reference : {"A0", "12", "0", " A1", "A", ""}) {
    std::string text = "stale";
    // True because the worksheet exists, the same answer as for an empty cell. Only the number
    // version below returns false.
    EXPECT_TRUE(GetCellTextByReference(book, "Bids", reference, text)) << reference;
    EXPECT_EQ(text, "") << reference;
    Extended value = 0;
    EXPECT_FALSE(GetCellFloatByReference(book, "Bids", reference, value)) << reference;
  }
  Extended value = 0;
  // The counterpart: the exact reference does reach the value, so the failures above come from the
  // references and not from the sheet.
  EXPECT_TRUE(GetCellFloatByReference(book, "Bids", "A1", value));
}

// One far-out cell of a .xlsx makes a used area far beyond a .xls sheet: refused with a clear
// error instead of billions of empty fields. A full .xls sheet still converts.
TEST(ExcelUtilities, LineConversionRefusesHugeUsedArea) {
  // Col and Row count from 0, and every column of every row up to the far cell would become a
  // field. The first case comes to 301 x 1048576, over 315 million, and the second to 16384 x
  // 1501, over 24 million, so width can be too much even with few rows. The last two reach the
  // limit in one direction only and must convert.
  const struct {
    const char* Name;
    int Col, Row;
    bool Refused;
  } cases[] = {
      {"far-corner.xlsx", 300, 1048575, true},
      {"far-col.xlsx", 16383, 1500, true},
      {"all-rows.xlsx", 0, MaxSheetRows - 1, false},
      {"all-columns.xlsx", MaxSheetColumns - 1, 0, false},
  };
  for (const auto& c : cases) {
    const auto file = ScratchFolder() / c.Name;
    {
      TSheetWorkbook book;
      book.Sheet(0).SetName("Far");
      book.Sheet(0).SetText(0, 0, "kept");
      TSheetCell& far = book.Sheet(0).CellForWrite(c.Col, c.Row);
      far.Type = sctText;
      far.Text = "x";
      book.SaveToFile(file.string());
    }
    TStringList lines;
    lines.Add("old");
    if (c.Refused) {
      // Caught by hand because the message is checked as well: it has to name the worksheet.
      // ADD_FAILURE covers the case where nothing is thrown.
      try {
        ReadWorksheetAsCsvLines(file.string(), 0, lines);
        ADD_FAILURE() << c.Name << " was converted";
      } catch (const ESheetError& error) {
        EXPECT_NE(std::string(error.what()).find("\"Far\" is too large"), std::string::npos) << error.what();
      }
      // The old line is gone although the conversion was refused, so a caller never mistakes
      // earlier lines for the result.
      EXPECT_EQ(lines.Count(), 0) << c.Name;
    } else {
      ReadWorksheetAsCsvLines(file.string(), 0, lines);
      // Lines start at row 0, so a far cell in row c.Row gives c.Row + 1 of them: MaxSheetRows
      // lines for one case, a single one for the other.
      ASSERT_EQ(lines.Count(), c.Row + 1) << c.Name;
      EXPECT_EQ(lines[0].substr(0, 6), "\"kept\"");
      const std::string& last = lines[c.Row];
      EXPECT_EQ(last.substr(last.size() - 3), "\"x\"");
    }
  }
}

// The .xls conversion reads the cells as they come from the file, the .xlsx one walks a loaded
// workbook: both give the same lines, rows and columns without cells filled in, up to the used
// area's last row and column.
TEST(ExcelUtilities, WorksheetAsCsvLinesAlikeInBothFormats) {
  // The cell in column 4, row 4 sets the size to five lines of five fields. Rows 0 and 2 have no
  // cells and still appear, so a line's index is always its sheet row.
  const std::vector<std::string> expected = {
      "\"\",\"\",\"\",\"\",\"\"",
      "\"a \"\"b\"\" \"\"\",\"\",\"-7\",\"\",\"\"",
      "\"\",\"\",\"\",\"\",\"\"",
      "\"2024-03-15\",\"TRUE\",\"-0.125\",\"1234567.25\",\"\"",
      "\"\",\"\",\"\",\"\",\"end\"",
  };
  for (const char* extension : {".xls", ".xlsx"}) {
    SCOPED_TRACE(extension);
    const auto file = ScratchFolder() / (std::string("both") + extension);
    {
      TSheetWorkbook book;
      TSheetWorksheet& s = book.Sheet(0);
      s.SetText(0, 1, "a \"b\" \"");
      s.SetNumber(2, 1, -7);
      TSheetStyle date;
      date.NumberFormat = "yyyy-mm-dd";
      // Dates are stored as day numbers; the style set next makes 45366 come out as 2024-03-15.
      // The line takes the formatted date, but for the amount below it leaves out the thousands
      // separators.
      s.SetNumber(0, 3, 45366);
      s.SetStyle(0, 3, date);
      s.SetBoolean(1, 3, true);
      s.SetNumber(2, 3, -0.125);
      TSheetStyle money;
      money.NumberFormat = "#,##0.00";
      s.SetNumber(3, 3, 1234567.25);
      s.SetStyle(3, 3, money);
      s.SetText(4, 4, "end");
      // Its only cell is in the second column, so the line for this sheet must begin with an empty
      // field.
      book.AddSheet("Second").SetNumber(1, 0, 2.5);
      book.SaveToFile(file.string());
    }
    TStringList lines;
    ReadWorksheetAsCsvLines(file.string(), 0, lines);
    ASSERT_EQ(lines.Count(), static_cast<int>(expected.size()));
    for (int i = 0; i < lines.Count(); ++i) EXPECT_EQ(lines[i], expected[static_cast<size_t>(i)]) << "line " << i;
    ReadWorksheetAsCsvLines(file.string(), 1, lines);
    ASSERT_EQ(lines.Count(), 1);
    EXPECT_EQ(lines[0], "\"\",\"2.5\"");
    lines.Add("old");
    // Indexes count from 0, so 2 is one past the two sheets. The list is emptied before the error
    // reaches the caller, in both formats.
    EXPECT_THROW(ReadWorksheetAsCsvLines(file.string(), 2, lines), EListError);
    EXPECT_EQ(lines.Count(), 0);
  }
}
