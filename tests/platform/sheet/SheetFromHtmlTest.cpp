// A page's HTML into a worksheet when the page is built to exhaust the HTML parser.

#include "platform/sheet/SheetFromHtml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sheet/Workbook.h"
#include "tests/platform/sheet/SheetTestSupport.h"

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

// A chart the caller captured becomes a picture in rows of its own; an image the page merely
// names does not reach the workbook. The package is read back with Python's zipfile.
TEST(SheetFromHtml, CapturedChartsBecomePicturesAndOtherImagesAreDropped) {
  const std::filesystem::path chart = sheettest::ScratchFolder() / "chart.png";
  {
    static const char png[] =
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00\x00\x03\x08\x02"
        "\x00\x00\x00\x3b\x96\x39\x91\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63\x50\x48\x58\x00\x47\x0c\x38\x39"
        "\x00\x01\x76\x0d\x81\x76\x04\xd8\x65\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
    std::ofstream(chart, std::ios::binary).write(png, sizeof png - 1);
  }
  const std::string page = "<h1>Report</h1><img src=\"" + chart.string() + "\" width=\"4\" height=\"45\">"
                           "<img src=\"/etc/hostname\" height=\"300\"><img><table><tr><td>After</td></tr></table>";
  const std::vector<std::string> captured{chart.string()};
  const TSheetPictureTest isPicture = [&captured](const std::string& src) {
    return std::find(captured.begin(), captured.end(), src) != captured.end();
  };
  TSheetWorkbook book;
  TSheetWorksheet& sheet = book.Sheet(0);
  HtmlToWorksheet(page, sheet, isPicture);
  ASSERT_EQ(sheet.Images().size(), 1u);
  EXPECT_EQ(sheet.Images()[0], (TSheetImage{0, 1, chart.string()}));
  // 45 pixels take three rows of 20; what follows starts below.
  EXPECT_EQ(sheet.RawText(0, 0), "Report");
  EXPECT_EQ(sheet.RawText(0, 4), "After");
  for (int row = 1; row < 4; ++row) EXPECT_FALSE(sheet.CellExists(0, row)) << "the picture's rows hold no text: " << row;

  // Without a picture test no image is kept, whatever the page names.
  TSheetWorkbook plain;
  HtmlToWorksheet(page, plain.Sheet(0));
  EXPECT_TRUE(plain.Sheet(0).Images().empty());
  EXPECT_EQ(plain.Sheet(0).RawText(0, 1), "After");

  const std::filesystem::path file = sheettest::ScratchFolder() / "pictures.xlsx";
  book.SaveToFile(file.string());
  std::string output;
  const std::string command =
      "/usr/bin/python3 -c \"import sys,re,struct,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
      "media=[n for n in z.namelist() if n.startswith('xl/media/')]; d=z.read('xl/drawings/drawing1.xml').decode(); "
      "f=re.search('<xdr:from><xdr:col>(.*?)</xdr:col>.*?<xdr:row>(.*?)</xdr:row>', d); "
      "print(media, f.groups(), struct.unpack('>II', z.read(media[0])[16:24]))\" '" +
      file.string() + "' 2>&1";
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
  }
  EXPECT_EQ(output, "['xl/media/image1.png'] ('0', '1') (4, 3)\n");
}

}  // namespace
