/*
 * Turns small ex: XML documents into .xlsx and .xls files and checks what arrives in the cells.
 * Save wraps a fragment into a whole document, lets the reader write it to the scratch folder and
 * returns the path. A test then reopens the file through Load and asks the TSheetWorkbook, or has
 * DumpWorkbook flatten it into entries such as "0.merges", where the leading number is the sheet.
 * Cell calls take the zero-based column first and then the row, so (1, 2) is B3. Some tests call
 * the reader or its free functions directly.
 */
#include "client/shell/ExcelXMLReader.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/platform/sheet/SheetTestSupport.h"

using namespace sheettest;

namespace {

// Puts the styles in front of the workbook, both below one root element, and declares the input
// UTF-8 before loading it. The extension in the name decides the format that is written. Failures
// in loading or saving leave as exceptions, which the refusal tests at the end depend on.
std::filesystem::path Save(const std::string& body, const std::string& name, const std::string& styles = "") {
  TExcelXMLReader reader;
  reader.SetUTF8Input(true);
  reader.LoadFromString("<root>" + styles + "<ex:workbook>" + body + "</ex:workbook></root>");
  const std::filesystem::path file = ScratchFolder() / name;
  reader.SaveToFile(file.string());
  return file;
}

// The caller must keep the returned book in a variable, because the sheet references taken from it
// point into the book.
std::unique_ptr<TSheetWorkbook> Load(const std::filesystem::path& file) {
  auto book = std::make_unique<TSheetWorkbook>();
  book->LoadFromFile(file.string());
  return book;
}

}  // namespace

TEST(ExcelXMLReader, NumbersAndTexts) {
  const auto file = Save(
      "<ex:worksheet name=\"Values\">"
      "<ex:cell cell=\"A1\" value=\"0012\"/><ex:cell cell=\"A2\" value=\"1e5\"/><ex:cell cell=\"A3\">E1</ex:cell>"
      "<ex:cell cell=\"A4\" value=\"-\"/><ex:cell cell=\"A5\">  2.5  </ex:cell><ex:cell cell=\"A6\" value=\"\"/>"
      "<ex:cell cell=\"A7\" value=\"one&lt;br /&gt;two&lt;BR /&gt;three\"/>"
      "<ex:cell cell=\"A8\">Gr&#252;&#223;e &amp; more</ex:cell>"
      "</ex:worksheet>",
      "values.xlsx");
  const auto book = Load(file);
  const TSheetWorksheet& s = book->Sheet(0);
  EXPECT_EQ(s.Name(), "Values");
  // Digits alone become an integer, so the leading zeros of "0012" are lost and 12 remains.
  EXPECT_EQ(s.CellType(0, 0), sctInteger);
  EXPECT_EQ(s.AsInteger(0, 0), 12);
  // An exponent does not make a number: "1e5" stays text as typed instead of turning into 100000.
  EXPECT_EQ(s.RawText(0, 1), "1e5");
  EXPECT_EQ(s.CellType(0, 1), sctText);
  EXPECT_EQ(s.RawText(0, 2), "E1");
  EXPECT_EQ(s.CellType(0, 3), sctText);
  EXPECT_EQ(s.RawText(0, 4), "2.5");
  // An empty value creates no cell at all, not a cell with empty text.
  EXPECT_FALSE(s.CellExists(0, 5));
  // The escaped break tags become line feeds whatever their letter case.
  EXPECT_EQ(s.RawText(0, 6), "one\ntwo\nthree");
  EXPECT_EQ(s.RawText(0, 7), "Grüße & more");
  const auto dump = DumpWorkbook(file);
  // A7 is the one cell holding line breaks, and so the one cell that gets the wrap setting.
  EXPECT_EQ(Get(dump, "0.wrap"), "A7");
}

TEST(ExcelXMLReader, DecimalCommaLocale) {
  TFormatSettings settings;
  settings.DecimalSeparator = ',';
  // The scope has to be in place before Save runs, since the cell texts are converted with the
  // current decimal separator.
  TFormatSettingsScope scope(settings);
  const auto book = Load(Save("<ex:worksheet><ex:cell cell=\"A1\" value=\"1,5\"/><ex:cell cell=\"A2\" value=\"1.5\"/></ex:worksheet>",
                              "comma.xlsx"));
  // The comma is read as the decimal sign, but the value comes back from the file with a point.
  EXPECT_EQ(book->Sheet(0).RawText(0, 0), "1.5");
  EXPECT_EQ(book->Sheet(0).RawText(0, 1), "1.5");
}

TEST(ExcelXMLReader, CurrentAndNextPositions) {
  // The placeholders refer to the last cell placed. After B3 the next row with the same column is
  // B4, the same row with the next column is C4, and current column plus next row is C5. Columns
  // may be given as letters or numbers, so "aa" is column 27, index 26. The range runs from the
  // current row 7 to $R[1]$, which is row 8.
  const auto book = Load(Save(
      "<ex:worksheet>"
      "<ex:cell cell=\"B3\" value=\"a\"/>"
      "<ex:cell row=\"$NEXTROW$\" col=\"$CURRENTCOL$\" value=\"b\"/>"
      "<ex:cell row=\"$CURRENTROW$\" col=\"$NEXTCOL$\" value=\"c\"/>"
      "<ex:cell cell=\"$CURRENTCOL$$NEXTROW$\" value=\"d\"/>"
      "<ex:cell row=\"7\" col=\"aa\" value=\"e\"/>"
      "<ex:cell row=\"7\" col=\"x1\" value=\"skipped\"/>"
      "<ex:range start-row=\"$CURRENTROW$\" end-row=\"$R[1]$\" start-col=\"1\" end-col=\"2\" value=\"f\"/>"
      "</ex:worksheet>",
      "positions.xlsx"));
  const TSheetWorksheet& s = book->Sheet(0);
  EXPECT_EQ(s.RawText(1, 2), "a");   // B3
  EXPECT_EQ(s.RawText(1, 3), "b");   // B4
  EXPECT_EQ(s.RawText(2, 3), "c");   // C4
  EXPECT_EQ(s.RawText(2, 4), "d");   // C5
  EXPECT_EQ(s.RawText(26, 6), "e");  // AA7
  EXPECT_EQ(s.RawText(0, 6), "f");   // the range's first cell A7
  // Index 26 is column AA, the furthest column that was written.
  EXPECT_EQ(s.LastCol(), 26);
}

TEST(ExcelXMLReader, OffTheSheetIsSkippedOrClamped) {
  // Positions before the first row or column drop a single cell, while positions past the end are
  // pulled back to the last allowed one. A range is clamped at its low end instead of dropped:
  // rows -5 to 1 and columns -2 to 2 leave A1:B1.
  const auto file = Save(
      "<ex:worksheet>"
      "<ex:cell cell=\"A0\" value=\"x\"/><ex:cell cell=\"0\" value=\"x\"/><ex:cell cell=\"7\" value=\"x\"/>"
      "<ex:cell row=\"-1\" col=\"1\" value=\"x\"/><ex:cell row=\"1\" col=\"0\" value=\"x\"/>"
      "<ex:cell cell=\"C70000\" value=\"bottom\"/><ex:cell cell=\"ZZ1\" value=\"right\"/>"
      "<ex:range start-row=\"-5\" end-row=\"1\" start-col=\"-2\" end-col=\"2\" merge=\"true\" value=\"clamped\"/>"
      "<ex:cell cell=\"A3\" formula=\"$R[-5]C[0]$+$R0C[-3]$+$R[0]C[1]$\"/>"
      "</ex:worksheet>",
      "offsheet.xlsx");
  const auto book = Load(file);
  const TSheetWorksheet& s = book->Sheet(0);
  EXPECT_EQ(s.RawText(2, 65534), "bottom");  // rows above 65535 are taken as 65535
  EXPECT_EQ(s.RawText(254, 0), "right");     // columns from 256 as 255
  EXPECT_EQ(s.RawText(0, 0), "clamped");
  // An assertion, because the next line indexes the list and must not run when it is empty.
  ASSERT_EQ(s.Merges().size(), 1u);
  // The range is given as left, top, right, bottom, all zero-based, so this is A1:B1.
  EXPECT_EQ(s.Merges()[0], (TSheetRange{0, 0, 1, 0}));
  // Seen from A3, R[-5] gives row -2 and C[-3] gives column -2, and both turn into #REF!. R[0]C[1]
  // stays in row 3 and moves one column right, to B3.
  EXPECT_EQ(s.Cell(0, 2)->Formula, "#REF!+#REF!+B3");
  // A note before A1 is not written (a small sheet, so that the reader script stays quick).
  const auto notes = Save("<ex:worksheet><ex:comment cell=\"A0\" author=\"me\" value=\"x\"/>"
                          "<ex:comment row=\"1\" col=\"-1\" author=\"me\" value=\"x\"/>"
                          "<ex:comment cell=\"A1\" author=\"me\" value=\"kept\"/></ex:worksheet>",
                          "notes.xlsx");
  const auto dump = DumpWorkbook(notes);
  EXPECT_EQ(Get(dump, "0.notes.A1"), "me|kept");
  // The two dropped notes must not turn up on the neighbours of A1 either.
  EXPECT_EQ(dump.count("0.notes.B1") + dump.count("0.notes.A2"), 0u);
}

TEST(ExcelXMLReader, Formulas) {
  // Placeholders are resolved against the cell that holds the formula. In B5, $R[-1]C[0]$ is the
  // reference B4, while $R2$ without a column part is the plain number 5 + 2 = 7. In C2 the
  // current row and column give 2*3, placeholder names match in either letter case, and the
  // formula wins over the value.
  const auto book = Load(Save(
      "<ex:worksheet>"
      "<ex:cell cell=\"B5\" formula=\"sum( $R[-1]C[0]$ , $R2$ ) &amp; if(a1=&quot;a b&quot;, &quot;Yes No&quot;, &quot;x&quot;)\"/>"
      "<ex:cell cell=\"C2\" formula=\"$currentrow$*$CURRENTCOL$\" value=\"ignored\"/>"
      "<ex:range start=\"D1\" end=\"E2\" formula=\"$R[1]C[1]$\"/>"
      "</ex:worksheet>",
      "formulas.xlsx"));
  const TSheetWorksheet& s = book->Sheet(0);
  // Spaces are removed and letters raised outside quotes only, so "a b" and "Yes No" survive
  // unchanged.
  EXPECT_EQ(s.Cell(1, 4)->Formula, "SUM(B4,7)&IF(A1=\"a b\",\"Yes No\",\"x\")");
  EXPECT_EQ(s.Cell(2, 1)->Formula, "2*3");
  // The formula of a range goes into its first cell and is resolved from there: D1 moved by one
  // row and one column is E2.
  EXPECT_EQ(s.Cell(3, 0)->Formula, "E2");
  // The range D1:E2 covers E2 as well, yet the formula creates no cell there.
  EXPECT_FALSE(s.CellExists(4, 1));
}

TEST(ExcelXMLReader, TranslateRelativeReferences) {
  // The numbers after the text are the one-based column and row of the holding cell, so 2, 5
  // stands for B5. One row up in the same column is B4.
  EXPECT_EQ(TranslateRelativeReferences("$R[-1]C[0]$", 2, 5), "B4");
  EXPECT_EQ(TranslateRelativeReferences("$R2$", 2, 5), "7");
  // A column part alone gives letters, 2 + 2 = 4 being D, whereas a row part alone gives a number.
  EXPECT_EQ(TranslateRelativeReferences("$C[2]$", 2, 5), "D");
  // Text between dollar signs that does not have the form of a relative reference is left as it
  // is, and so is an ordinary absolute reference.
  EXPECT_EQ(TranslateRelativeReferences("$RxC1$+$A$1", 2, 5), "$RxC1$+$A$1");
  // Row 5 - 5 = 0 lies before the sheet, and column 2 + 255 = 257 on the next line lies behind it.
  EXPECT_EQ(TranslateRelativeReferences("$R[-5]$", 2, 5), "#REF!");
  EXPECT_EQ(TranslateRelativeReferences("$R0C[255]$", 2, 5), "#REF!");
  EXPECT_EQ(NormalizeExcelFormula("sum(a1, \"Mixed Case\") + b2"), "SUM(A1,\"Mixed Case\")+B2");
}

// Style and width together choose the line number. No border, by the style "none" or by width 0,
// gives 0, and a combination without a line gives -1. An empty style acts like "solid" for widths
// 1 and 2 but has no line for width 3, where "solid" gives 5.
TEST(ExcelXMLReader, BorderLineTable) {
  struct Case {
    const char* Style;
    int Width;
    int Line;
  } cases[] = {
      {"solid", 1, 1},  {"solid", 2, 2},   {"solid", 3, 5},         {"", 1, 1},        {"", 2, 2},
      {"", 3, -1},      {"dashed", 1, 3},  {"dashed", 4, 8},        {"dotted", 2, 4},  {"double", 1, 6},
      {"hair", 3, 7},   {"dash-dot", 1, 9}, {"dash-dot", 2, 10},    {"dash-dot-dot", 1, 11},
      {"dash-dot-dot", 2, 12}, {"slant-dash-dot", 2, 13}, {"none", 2, 0}, {"solid", 0, 0}, {"wavy", 1, -1},
  };
  // The style and width are added to the message because all cases fail on this same line.
  for (const Case& c : cases) EXPECT_EQ(ExcelBorderLine(c.Style, c.Width), c.Line) << c.Style << " " << c.Width;
}

// The parameter is the file extension, so each test of this suite runs once for every format. The
// dump spells borders differently for the two, which is why the expected words are chosen at run
// time.
class ExcelXMLReaderStyles : public ::testing::TestWithParam<const char*> {};

TEST_P(ExcelXMLReaderStyles, StylesBordersMergesNotes) {
  const bool xlsx = std::string(GetParam()) == ".xlsx";
  // The name "head" is defined twice on purpose, and "money" carries its own font size to compete
  // with the sheet-wide 9.
  const std::string styles =
      "<ex:styles font-family=\"Verdana, sans-serif\" font-size=\"9\">"
      "<ex:style name=\"head\" font-weight=\"bold\" background-color=\"#FFCCCC\" text-align=\"center\"/>"
      "<ex:style name=\"head\" font-style=\"italic\"/>"
      "<ex:style name=\"money\" number-format=\"#,##0.00\" font-size=\"12px\"/>"
      "</ex:styles>";
  const auto file = Save(
      "<ex:worksheet name=\"Styled\">"
      "<ex:range start=\"A1\" end=\"C1\" style=\"head\" border-bottom-width=\"2\" border-bottom-style=\"solid\" "
      "merge=\"true\" value=\"Title\"/>"
      "<ex:range start=\"A3\" end=\"B4\" border-width=\"1\"/>"
      "<ex:cell cell=\"A6\" style=\"money\" value=\"1234.5\" font-size=\"10.5\"/>"
      "<ex:cell cell=\"A7\" style=\"nosuch\" text-decoration=\"underline\" value=\"u\"/>"
      "<ex:cell cell=\"A8\" text-decoration=\"underline\" value=\"s\"/>"
      "<ex:cell cell=\"A8\" text-decoration=\"line-through\"/>"
      "<ex:cell cell=\"B8\" color=\"#FE0000\" value=\"red\" height=\"30\" width=\"100\"/>"
      "<ex:comment cell=\"B8\" author=\"Buyer\">First&lt;br /&gt;second</ex:comment>"
      "</ex:worksheet>"
      "<ex:worksheet name=\"Second\"><ex:cell cell=\"A1\" value=\"2\"/></ex:worksheet>",
      std::string("styles") + GetParam(), styles);
  const auto dump = DumpWorkbook(file);
  EXPECT_EQ(Get(dump, "0.name"), "Styled");
  EXPECT_EQ(Get(dump, "1.name"), "Second");
  EXPECT_EQ(Get(dump, "0.merges"), "A1:C1");
  // The first "head" counts, not the italic one (openpyxl reads only borders of merged-over cells).
  EXPECT_EQ(Get(dump, "0.bold"), xlsx ? "A1" : "A1|B1|C1");
  EXPECT_EQ(Get(dump, "0.italic"), "");
  EXPECT_EQ(Get(dump, "0.fills.A1"), "FFFFCC");  // the nearest standard entry (lowest of a tie)
  // The first name of the font list is taken, with the size set on the styles element.
  EXPECT_EQ(Get(dump, "0.fonts.A1"), "Verdana|9");
  // The 12 comes from the "money" style and beats the general 9.
  EXPECT_EQ(Get(dump, "0.fonts.A6"), "Verdana|12");  // "10.5" is ignored
  EXPECT_EQ(Get(dump, "0.formats.A6"), "#,##0.00");
  // The unknown style of A7 does not stop its own attributes. A8 is missing here because its
  // second element replaced the underline with a strike.
  EXPECT_EQ(Get(dump, "0.underline"), "A7");
  EXPECT_EQ(Get(dump, "0.strike"), "A8");
  EXPECT_EQ(Get(dump, "0.heights.8"), "22.5");  // 30 x 15 twentieths of a point
  const std::string none = xlsx ? "None" : "0";
  const std::string thin = xlsx ? "thin" : "1";
  const std::string medium = xlsx ? "medium" : "2";
  // A border entry reads left, right, top, bottom. The bottom line reaches all three cells of the
  // merged range, not just the first.
  for (const char* ref : {"A1", "B1", "C1"})
    EXPECT_EQ(Get(dump, std::string("0.borders.") + ref), none + "|" + none + "|" + none + "|" + medium) << ref;
  // A border on a range is drawn around its outside: the corner A3 gets left and top, and the
  // inner edges stay empty.
  EXPECT_EQ(Get(dump, "0.borders.A3"), thin + "|" + none + "|" + thin + "|" + none);
  EXPECT_EQ(Get(dump, "0.borders.B3"), none + "|" + thin + "|" + thin + "|" + none);
  EXPECT_EQ(Get(dump, "0.borders.A4"), thin + "|" + none + "|" + none + "|" + thin);
  EXPECT_EQ(Get(dump, "0.borders.B4"), none + "|" + thin + "|" + none + "|" + thin);
  if (xlsx) {
    EXPECT_EQ(Get(dump, "0.notes.B8"), "Buyer|First\\nsecond");
    // A width of 100 becomes 100 * 36 / 256 = 14.0625 characters. The .xlsx dump is compared with
    // a tolerance, the .xls one exactly.
    EXPECT_NEAR(std::stod(Get(dump, "0.widths.B")), 100 * 36 / 256.0, 0.75);
  } else {
    EXPECT_EQ(Get(dump, "0.widths.B"), "14.0625");
  }
}

// A named style used again and again: each use gives the borders of its own edges, and a style
// that sets a height sets it for every row it is used in.
TEST_P(ExcelXMLReaderStyles, ANamedStyleUsedAgainKeepsItsEffectPerUse) {
  const bool xlsx = std::string(GetParam()) == ".xlsx";
  const std::string styles =
      "<ex:styles><ex:style name=\"boxed\" border-width=\"1\" font-weight=\"bold\"/>"
      "<ex:style name=\"tall\" height=\"30\" font-style=\"italic\"/></ex:styles>";
  // D3 and D4 touch but are separate uses, so each must get a full box, while A3:B4 and A6:A7 are
  // boxed as a whole.
  const auto file = Save(
      "<ex:worksheet name=\"Reused\">"
      "<ex:range start=\"A3\" end=\"B4\" style=\"boxed\"/>"
      "<ex:cell cell=\"D3\" style=\"boxed\" value=\"1\"/>"
      "<ex:range start=\"A6\" end=\"A7\" style=\"boxed\"/>"
      "<ex:cell cell=\"D4\" style=\"boxed\" value=\"2\"/>"
      "<ex:cell cell=\"A10\" style=\"tall\" value=\"t\"/>"
      "<ex:cell cell=\"B12\" style=\"tall\" value=\"u\"/>"
      "</ex:worksheet>",
      std::string("reused") + GetParam(), styles);
  const auto dump = DumpWorkbook(file);
  const std::string none = xlsx ? "None" : "0";
  const std::string thin = xlsx ? "thin" : "1";
  const std::string all = thin + "|" + thin + "|" + thin + "|" + thin;
  EXPECT_EQ(Get(dump, "0.borders.A3"), thin + "|" + none + "|" + thin + "|" + none);
  EXPECT_EQ(Get(dump, "0.borders.B4"), none + "|" + thin + "|" + none + "|" + thin);
  EXPECT_EQ(Get(dump, "0.borders.D3"), all);
  EXPECT_EQ(Get(dump, "0.borders.D4"), all);
  // In a range one column wide both sides are outer edges, so only the line between A6 and A7 is
  // left out.
  EXPECT_EQ(Get(dump, "0.borders.A6"), thin + "|" + thin + "|" + thin + "|" + none);
  EXPECT_EQ(Get(dump, "0.borders.A7"), thin + "|" + thin + "|" + none + "|" + thin);
  EXPECT_EQ(Get(dump, "0.heights.10"), "22.5");  // 30 x 15 twentieths of a point
  EXPECT_EQ(Get(dump, "0.heights.12"), "22.5");
  EXPECT_EQ(Get(dump, "0.italic"), "A10|B12");
}

// The test files carry the extension in their names, so the two runs write different files.
INSTANTIATE_TEST_SUITE_P(Formats, ExcelXMLReaderStyles, ::testing::Values(".xlsx", ".xls"));

TEST(ExcelXMLReader, PaletteEntry) {
  TExcelXMLReader reader;
  // With the exact colour in the palette the fill is kept. Without it the styles test above gets
  // FFFFCC for the same #FFCCCC.
  reader.SetPaletteColor(45, 0xFFCCCC);
  reader.LoadFromString("<ex:workbook><ex:worksheet><ex:cell cell=\"A1\" background-color=\"#FFCCCC\" value=\"x\"/>"
                        "</ex:worksheet></ex:workbook>");
  // One loaded reader is saved twice, so the first save must leave its content and palette usable
  // for the second.
  for (const char* ext : {".xlsx", ".xls"}) {
    const auto file = ScratchFolder() / (std::string("palette") + ext);
    reader.SaveToFile(file.string());
    EXPECT_EQ(Get(DumpWorkbook(file), "0.fills.A1"), "FFCCCC") << ext;
  }
}

TEST(ExcelXMLReader, FormatByFileName) {
  const auto upper = Save("<ex:worksheet><ex:cell cell=\"A1\" value=\"1\"/></ex:worksheet>", "NAME.XLSX");
  const auto other = Save("<ex:worksheet><ex:cell cell=\"A1\" value=\"1\"/></ex:worksheet>", "name.xls");
  std::ifstream a(upper, std::ios::binary), b(other, std::ios::binary);
  // A .xlsx file is a ZIP archive and starts with "PK", while a .xls compound file starts with the
  // byte D0. The upper-case extension must lead to the same format as the lower-case one.
  EXPECT_EQ(a.get(), 'P');
  EXPECT_EQ(b.get(), 0xD0);
}

TEST(ExcelXMLReader, RefusedNamesAndFailedSaves) {
  EXPECT_THROW(Save("<ex:worksheet name=\"a/b\"/>", "badname.xlsx"), ESheetError);
  // Sheet names are compared without regard to letter case, so "Same" and "same" collide.
  EXPECT_THROW(Save("<ex:worksheet name=\"Same\"/><ex:worksheet name=\"same\"/>", "dupname.xlsx"), ESheetError);
  // Excel allows 31 characters in a sheet name, so 32 is the shortest name that is too long.
  EXPECT_THROW(Save("<ex:worksheet name=\"" + std::string(32, 'n') + "\"/>", "longname.xlsx"), ESheetError);
  const auto target = ScratchFolder() / "kept.xls";
  { std::ofstream(target) << "previous"; }
  try {
    // The formula points to another sheet, which the .xls save refuses. The message has to name
    // the cell, D9, so that the user can find it.
    Save("<ex:worksheet><ex:cell cell=\"D9\" formula=\"Other!A1\"/></ex:worksheet>", "kept.xls");
    FAIL();
  } catch (const ESheetError& e) {
    EXPECT_NE(std::string(e.what()).find("D9"), std::string::npos) << e.what();
  }
  std::ifstream in(target);
  std::string text;
  std::getline(in, text);
  // A failed save leaves the file that was there before as it was.
  EXPECT_EQ(text, "previous");
}
