// A page's HTML into a worksheet when the page is built to exhaust the HTML parser.

#include "platform/sheet/SheetFromHtml.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/sheet/Workbook.h"

namespace {

std::string CellWithAttributes(int count) {
  std::string html = "<table><tr><td";
  for (int i = 0; i < count; ++i) html += " a" + std::to_string(i) + "=" + std::to_string(i);
  return html + ">42</td></tr></table>";
}

TEST(SheetFromHtml, APageWithATagOfTooManyAttributesIsRefusedAndTheSheetKept) {
  TSheetWorkbook book;
  TSheetWorksheet& sheet = book.Sheet(0);
  sheet.SetText(0, 0, "kept");
  try {
    HtmlToWorksheet(CellWithAttributes(200000), sheet);
    FAIL() << "converted";
  } catch (const ESheetError& e) {
    EXPECT_STREQ(e.what(), "An element has more than 10000 attributes.");
  }
  EXPECT_EQ(sheet.Cells().size(), 1u);
  EXPECT_EQ(sheet.RawText(0, 0), "kept");

  HtmlToWorksheet(CellWithAttributes(10000), sheet);
  EXPECT_EQ(sheet.RawText(0, 1), "42");
}

// A cell spanning rows and columns pushes the cells after it, in its row and below, to the right.
TEST(SheetFromHtml, SpannedCellsPushLaterCellsAside) {
  TSheetWorkbook book;
  TSheetWorksheet& sheet = book.Sheet(0);
  HtmlToWorksheet("<table><tr><td rowspan=2 colspan=2>A</td><td>B</td></tr><tr><td>C</td></tr>"
                  "<tr><td>D</td><td colspan=3>E</td><td>F</td></tr></table>",
                  sheet);
  const std::string expected[][5] = {{"A", "", "B", "", ""}, {"", "", "C", "", ""}, {"D", "E", "", "", "F"}};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 5; ++col) EXPECT_EQ(sheet.RawText(col, row), expected[row][col]) << col << "," << row;
}

// Cells spanning the most a browser allows (1000 by 1000) in row after row: what lands off the
// sheet is dropped, and the page costs no more than its cells (one entry per covered cell took
// gigabytes here).
TEST(SheetFromHtml, ManyHugeSpansStayCheap) {
  std::string html = "<table>";
  for (int row = 0; row < 300; ++row) html += "<tr><td rowspan=1000 colspan=1000>x</td><td>y</td></tr>";
  html += "</table>";
  TSheetWorkbook book;
  TSheetWorksheet& sheet = book.Sheet(0);
  HtmlToWorksheet(html, sheet);
  EXPECT_EQ(sheet.RawText(0, 0), "x");
  EXPECT_EQ(sheet.Cells().size(), 1u);  // every later cell lands off the sheet or under the first
}

}  // namespace
