// The raw texts of chosen areas read without the workbook's cell store: the same texts and used
// areas as the loaded workbook gives, numbers stored in any form, and sheets without areas never
// parsed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sheet/Workbook.h"
#include "tests/platform/sheet/SheetTestSupport.h"

namespace {

// Cells as spreadsheet programs other than this one store them.
const std::string DataCells =
    "<row r=\"1\"><c r=\"A1\"><v>1.10</v></c><c r=\"B1\"><v>1E-3</v></c><c r=\"C1\"><v>12345678901234567890</v></c>"
    "<c r=\"D1\"><v>0.30000000000000004</v></c><c r=\"E1\"><v>-0</v></c><c r=\"F1\"><v>007</v></c>"
    "<c r=\"G1\"><v>1001.5</v></c><c r=\"H1\"><v>100000000000000</v></c><c r=\"I1\"><v>0.0001</v></c>"
    "<c r=\"J1\"><v>0.00001</v></c><c r=\"K1\"><v>-2.5</v></c><c r=\"L1\"><v> 5</v></c><c r=\"M1\"><v>abc</v></c>"
    "<c r=\"N1\"><v>_x0031_</v></c><c r=\"O1\"><v>1000000000000000</v></c><c r=\"P1\"><v>0.5</v></c></row>"
    "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"s\"><v>9</v></c><c r=\"C2\" t=\"b\"><v>1</v></c>"
    "<c r=\"D2\" t=\"b\"><v>0</v></c><c r=\"E2\" t=\"e\"><v>#DIV/0!</v></c>"
    "<c r=\"F2\" t=\"str\"><f>A1&amp;\"x\"</f><v>1.1x</v></c>"
    "<c r=\"G2\" t=\"inlineStr\"><is><r><t>in</t></r><r><t xml:space=\"preserve\"> line</t></r>"
    "<rPh sb=\"0\" eb=\"1\"><t>ruby</t></rPh></is></c>"
    "<c r=\"H2\" t=\"str\"><v xml:space=\"default\">  </v></c><c r=\"I2\" t=\"str\"><v>  </v></c>"
    "<c r=\"J2\"><f>1+1</f><v>2</v></c><c r=\"K2\" s=\"0\"/><c><v>7</v></c>"
    "<c r=\"M2\"><v>8</v></c><c r=\"M2\"><v>9</v></c><c r=\"N2\" t=\"str\"><v>a<![CDATA[ ]]>b<!-- x --></v></c>"
    "<c r=\"O2\" t=\"str\"><v>a &amp; b</v></c></row>"
    // Rows out of order, then a styled empty cell far out that only widens the used area.
    "<row r=\"4\"><c r=\"A4\"><v>4</v></c></row><row r=\"3\"><c r=\"A3\"><v>3</v></c></row>"
    "<row r=\"7\"><c r=\"Z7\" s=\"1\"/></row>";

// Goes into the XML as it stands, so the ampersand is already escaped. A2 refers to this entry as
// index 0; B2 asks for index 9, which the list does not have, and both readers must agree on what
// that gives.
const std::vector<std::string> Strings = {"shared &amp; text"};

}  // namespace

TEST(SheetCellTexts, SameTextsAsTheLoadedWorkbook) {
  // The data sheet comes second so that the first can stay without an area and show what an unread
  // sheet reports.
  const auto file = sheettest::WriteXlsxByHand(
      "celltexts.xlsx", {{"First", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"}, {"Data", DataCells}}, Strings);
  TSheetWorkbook book;
  book.LoadFromFile(file.string());
  const TSheetWorksheet& sheet = book.Sheet(1);
  TSheetCellTexts texts(file.string());
  // Known before Read. The test stops here on a wrong count because all that follows uses sheet
  // index 1.
  ASSERT_EQ(texts.SheetCount(), 2);
  EXPECT_EQ(texts.SheetName(1), "Data");
  // Column and row of the first corner, then of the last, counted from 0 and both included: A1 to
  // P4. Areas have to be named before Read, which keeps only the texts inside them.
  texts.Keep(1, {0, 0, 15, 3});
  texts.Read();
  // The used area is that of the whole sheet, not of the kept one: the styled empty Z7 makes it
  // row 6 and column 25, although the area ends at row 3 and column 15.
  EXPECT_EQ(texts.LastRow(1), sheet.LastRow());
  EXPECT_EQ(texts.LastCol(1), sheet.LastCol());
  EXPECT_EQ(texts.LastRow(0), -1);  // no area: not read
  for (int row = 0; row <= 3; ++row)
    for (int col = 0; col <= 15; ++col) {
      // Names the cell as a spreadsheet does: column 0 and row 0 give A1.
      SCOPED_TRACE(SheetColumnName(col) + std::to_string(row + 1));
      EXPECT_EQ(std::string(texts.RawText(1, col, row)), sheet.RawText(col, row));
    }
  // What those texts are: numbers as RawText formats them, whatever the file stored.
  const struct {
    const char* Cell;
    const char* Text;
  } expected[] = {{"A1", "1.1"}, {"B1", "0.001"}, {"C1", "1.23456789012346E19"}, {"D1", "0.3"}, {"E1", "0"},
                  {"F1", "7"}, {"G1", "1001.5"}, {"I1", "0.0001"}, {"J1", "1E-5"}, {"O1", "1E15"},
                  {"A2", "shared & text"}, {"G2", "in line"}, {"H2", "  "}, {"I2", "  "}, {"L2", "7"},
                  {"M2", "9"}, {"N2", "a b"}, {"A3", "3"}};
  // Fixed texts catch the case where both readers agree on something wrong. Numbers come out with
  // 15 significant digits, so C1 ends in 12346E19. The cell without a reference follows K2 and
  // becomes L2, the second M2 replaces the first, and G2 joins its runs but leaves out the ruby
  // text.
  for (const auto& e : expected) {
    SCOPED_TRACE(e.Cell);
    // Reads one letter and one digit, so the table is limited to columns A to Z and rows 1 to 9:
    // "G2" gives column 6, row 1.
    const int col = e.Cell[0] - 'A', row = e.Cell[1] - '1';
    EXPECT_EQ(std::string(texts.RawText(1, col, row)), e.Text);
  }
  // Outside the areas nothing is kept.
  EXPECT_EQ(texts.RawText(1, 25, 6), "");
  // This cell holds 1 in the file, but its sheet had no area.
  EXPECT_EQ(texts.RawText(0, 0, 0), "");
}

TEST(SheetCellTexts, OnlyTheSheetsWithAreasAreParsed) {
  // The leading "!" makes the first part bare markup whose row is not closed, so parsing it has to
  // fail. The other two sheets are sound.
  const auto file = sheettest::WriteXlsxByHand(
      "skipped.xlsx", {{"Broken", "!<worksheet><sheetData><row>"}, {"Other", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"},
                       {"Data", DataCells}},
      Strings);
  TSheetCellTexts texts(file.string());
  ASSERT_EQ(texts.SheetCount(), 3);
  // A single cell, A2. Its text comes from the shared strings, so these must be loaded even though
  // most sheets are skipped.
  texts.Keep(2, {0, 1, 0, 1});
  texts.Read();
  EXPECT_EQ(texts.RawText(2, 0, 1), "shared & text");
  // Row 7 sets this although the area ends at row 2, so the sheet is followed to its end and not
  // just to the last kept row.
  EXPECT_EQ(texts.LastRow(2), 6);
  EXPECT_EQ(texts.LastRow(1), -1);
  // A sheet that is read still refuses bad markup as the workbook does.
  TSheetCellTexts broken(file.string());
  // One cell is enough to have the broken sheet parsed.
  broken.Keep(0, {0, 0, 0, 0});
  EXPECT_THROW(broken.Read(), ESheetError);
  TSheetWorkbook book;
  // The workbook loads all its sheets and so fails on the same file that the reader above could
  // use in part.
  EXPECT_THROW(book.LoadFromFile(file.string()), ESheetError);
}

TEST(SheetCellTexts, FixturesOfOtherProgramsGiveTheWorkbooksTexts) {
  // The binary and the XML format go through the same checks.
  for (const char* name : {"reader.xls", "reader.xlsx"}) {
    SCOPED_TRACE(name);
    const std::string file = sheettest::FixturePath(name).string();
    TSheetWorkbook book;
    book.LoadFromFile(file);
    TSheetCellTexts texts(file);
    // Must hold before the loops, which use one index for both readers.
    ASSERT_EQ(texts.SheetCount(), book.SheetCount());
    // Covers 301 columns and rows. The comparison below runs to the sheet's own last cell, so a
    // fixture with texts beyond this would fail: outside an area the text is empty.
    for (int s = 0; s < book.SheetCount(); ++s) texts.Keep(s, {0, 0, 300, 300});
    texts.Read();
    for (int s = 0; s < book.SheetCount(); ++s) {
      const TSheetWorksheet& sheet = book.Sheet(s);
      EXPECT_EQ(texts.SheetName(s), sheet.Name());
      EXPECT_EQ(texts.LastRow(s), sheet.LastRow());
      EXPECT_EQ(texts.LastCol(s), sheet.LastCol());
      for (int row = 0; row <= sheet.LastRow(); ++row)
        for (int col = 0; col <= sheet.LastCol(); ++col)
          EXPECT_EQ(std::string(texts.RawText(s, col, row)), sheet.RawText(col, row)) << s << ":" << col << "," << row;
    }
  }
}

TEST(SheetCellTexts, FilesThatAreNoWorkbooksAreRefused) {
  // The name ends in .xlsx, so only the content can give the file away.
  const auto path = sheettest::ScratchFolder() / "not-a-workbook.xlsx";
  FILE* out = std::fopen(path.c_str(), "w");
  std::fputs("plain text", out);
  std::fclose(out);
  // The constructor itself throws, before an area is named or Read is called.
  EXPECT_THROW(TSheetCellTexts{path.string()}, ESheetError);
}
