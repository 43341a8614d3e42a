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

}  // namespace
