// A page of the headless browser exported to Word through the program's exporter and read back
// by python-docx; a page's captured charts as pictures of the document.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "client/contractdocs/UnitDocxPageExport.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitWordDocumentExporter.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/os/Folders.h"
#include "platform/rtl/SysUtils.h"
#include "tests/client/contractdocs/HtmlToDocxTestSupport.h"

namespace {

using namespace docx_test;

class DocxPageExport : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterAllHtmlNodeClasses(); }
  void SetUp() override {
    FSavedWebRoot = GWebRootFolder;
    // The process id keeps test programs that run at the same time out of each other's folder,
    // which TearDown deletes whole.
    FWebRoot = std::filesystem::temp_directory_path() / ("docx-page-export-" + std::to_string(::getpid()));
    std::filesystem::create_directories(FWebRoot);
    // The unnamed stream is closed at the end of the statement, so the page is on disk before the
    // browser is given the folder.
    std::ofstream(FWebRoot / "blank.html") << "<html><body></body></html>";
    GWebRootFolder = FWebRoot.string() + "/";
    FBrowser.SetWebRootFolder(GWebRootFolder);
    SetWordDocumentExporter(SaveXhtmlAsDocx);
  }
  void TearDown() override {
    // Undoes the hooks, which outlive the fixture. The opener a test installs refers to a local
    // variable of that test, so it must not stay set after the test has returned.
    SetWordDocumentExporter({});
    SetDefaultProgramOpener({});
    ForgetViewFileOf(FBrowser);
    GWebRootFolder = FSavedWebRoot;
    std::filesystem::remove_all(FWebRoot);
  }

  std::string FSavedWebRoot;
  std::filesystem::path FWebRoot;
  HeadlessBrowser FBrowser;
};

TEST_F(DocxPageExport, APageWithATableAListAndAScriptOpensInWord) {
  // Markup as browsers accept it: the list items and the last paragraph lack end tags, and a
  // script stands in both head and body.
  ShowHtmlInBrowser(FBrowser,
                    "<html><head><title>Lot 7</title><script>var x = 'head script';</script></head><body>"
                    "<p style=\"text-align:center\"><b>Bids</b> received</p>"
                    "<table border=1><tr><th>Item</th><th>Price</th></tr>"
                    "<tr><td>Steel</td><td>12</td></tr></table>"
                    "<ul><li>first<li>second</ul><script>document.write('body script')</script>"
                    "<p>after &amp; caf&eacute;</body></html>",
                    "", false);
  std::string opened;
  // Takes the place of the program that would open the document: it records the path and reports
  // success, so a filled path also shows that the export got that far.
  SetDefaultProgramOpener([&](const std::string& path, std::string&) {
    opened = path;
    return true;
  });
  ExportBrowserToWord(FBrowser);
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(ExtractFileName(opened), "Lot 7.docx");

  const std::vector<std::string> facts = PythonDocxFacts(opened);
  EXPECT_EQ(DocxFaults(opened), std::vector<std::string>{});
  // Without a laid-out text the layout checks below are skipped. The document is deleted right
  // after this, so all reading of it has to happen by here.
  const std::optional<std::string> laidOut = LibreOfficeText(opened);
  std::filesystem::remove(opened);
  if (laidOut) {
    // One page: the centred heading, the table, the bullets, the last paragraph.
    EXPECT_EQ(std::count(laidOut->begin(), laidOut->end(), '\f'), 1) << *laidOut;
    // Centring shows in the laid-out text only as blanks in front of the words, at least five
    // here.
    EXPECT_TRUE(std::regex_search(*laidOut, std::regex("\\s{5,}Bids received"))) << *laidOut;
    EXPECT_TRUE(std::regex_search(*laidOut, std::regex("Steel\\s+12"))) << *laidOut;
    // The list sign may come out as a middle dot (U+00B7) or a bullet (U+2022); either is
    // accepted.
    for (const char* item : {"first", "second"})
      EXPECT_TRUE(std::regex_search(*laidOut, std::regex(std::string("\\n\\s*(\xC2\xB7|\xE2\x80\xA2)\\s+") + item)))
          << *laidOut;
    EXPECT_NE(laidOut->find("after & caf\xc3\xa9"), std::string::npos) << *laidOut;
  }
  std::string all;
  for (const auto& line : facts) all += line + "\n";
  // The added line end makes a fact match up to the end of its line, so ":1:12" cannot be met by
  // ":1:123".
  const auto has = [&all](const std::string& fact) { return all.find(fact + "\n") != std::string::npos; };
  EXPECT_TRUE(has("p\t\t\tCENTER (1)\tBids received")) << all;
  EXPECT_TRUE(has("r\tBids\tTrue\tNone\tNone\t\tNone")) << all;
  // Header cells stay in the table, in bold.
  EXPECT_TRUE(has("row\t0\t:1:Item\t:1:Price")) << all;
  EXPECT_TRUE(has("row\t1\t:1:Steel\t:1:12")) << all;
  // Level 0 of list 1, the bullet instance a fresh numbering part starts with.
  EXPECT_TRUE(has("p\tListParagraph\t0/1\tNone\tfirst")) << all;
  EXPECT_TRUE(has("p\tListParagraph\t0/1\tNone\tsecond")) << all;
  EXPECT_TRUE(has("p\t\t\tNone\tafter & caf\xc3\xa9")) << all;
  EXPECT_EQ(all.find("script"), std::string::npos) << all;
}

// A PNG of 3 by 2 pixels.
const std::string kSmallPng("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x03\x00\x00\x00\x02"
                            "\x08\x02\x00\x00\x00\x12\x16\xf1\x4d\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0"
                            "\x00\x41\x0c\x70\x16\x00\x41\xd2\x05\xfb\x87\xf0\xb9\x48\x00\x00\x00\x00\x49\x45\x4e\x44\xae"
                            "\x42\x60\x82",
                            73);

TEST_F(DocxPageExport, CapturedChartsBecomePicturesOfTheirSizeAndNoOtherImageIsRead) {
  const std::string chart = (FWebRoot / "chart.png").string();
  const std::string inCell = (FWebRoot / "cell chart.png").string();
  const std::string other = (FWebRoot / "other.png").string();
  // The image nobody captured has the same valid bytes as the charts, so only its absence from
  // PictureFiles can keep it out.
  for (const std::string& file : {chart, inCell, other}) std::ofstream(file, std::ios::binary) << kSmallPng;
  ShowHtmlInBrowser(FBrowser, "<html><head><title>Scores</title></head><body><p>shown</p></body></html>", "", false);
  // The markup the swap hands over: a sized chart in a paragraph, the same chart between blocks,
  // one in a table cell without a size, and an image of the page that nobody captured.
  TExportPage page;
  page.Html = "<html><head><title>Scores</title></head><body><h1>Scores</h1><p>Before <img src=\"" + chart +
              "\" width=\"320\" height=\"200\" /> after</p><img src=\"" + other + "\" width=\"9\" height=\"9\">"
              "<p>Metrics</p><img src=\"" + chart + "\" width=\"32\" height=\"20\">Tail"
              "<table><tr><td>Cell</td><td><img src=\"" + inCell + "\"></td></tr></table></body></html>";
  page.PictureFiles = {chart, inCell};
  std::string opened;
  SetDefaultProgramOpener([&](const std::string& path, std::string&) {
    opened = path;
    return true;
  });
  ExportPageToWord(FBrowser, page);
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(DocxFaults(opened), std::vector<std::string>{});
  const std::vector<std::string> facts = PythonScriptLines("docx_pictures.py", opened);
  // Sizes are in EMU, 9525 per pixel at 96 dpi: 320 by 200 gives 3048000 by 1905000. The chart in
  // the cell has no size, so the PNG's own 3 by 2 pixels give 28575 by 19050. The chart used twice
  // is stored twice. The number after a paragraph is its count of pictures; the paragraphs in
  // table cells are not in that list.
  EXPECT_EQ(facts, (std::vector<std::string>{
                       "part [Content_Types].xml",
                       "part _rels/.rels",
                       "part word/_rels/document.xml.rels",
                       "part word/numbering.xml",
                       "part word/styles.xml",
                       "part word/document.xml",
                       "part word/media/image1.png",
                       "part word/media/image2.png",
                       "part word/media/image3.png",
                       "shape 3048000 1905000 /word/media/image1.png image/png",
                       "shape 304800 190500 /word/media/image2.png image/png",
                       "shape 28575 19050 /word/media/image3.png image/png",
                       "paragraph Scores | 0",
                       "paragraph Before  after | 1",
                       "paragraph Metrics | 0",
                       "paragraph  | 1",
                       "paragraph Tail | 0",
                   }));
  if (const std::optional<std::string> laidOut = LibreOfficeText(opened)) {
    EXPECT_NE(laidOut->find("Before"), std::string::npos) << *laidOut;
  }
  // Has to go before the second export, which has the same title and so the same file name;
  // otherwise the last check could find this document.
  std::filesystem::remove(opened);

  // A listed file that is no picture: the export fails with the writer's reason and leaves no
  // document behind.
  std::ofstream(other, std::ios::trunc) << "not a picture";
  // The markup is unchanged and still names this image; only now that it is listed is it read at
  // all.
  page.PictureFiles = {other};
  opened.clear();
  try {
    ExportPageToWord(FBrowser, page);
    ADD_FAILURE() << "exported";
  } catch (const EQuarnelError& e) {
    // The message has to carry both what the user can do instead and the cause given by the
    // writer.
    EXPECT_NE(std::string(e.what()).find("paste the page into Word"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("could not be read as a PNG image"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(std::filesystem::exists(GetTempFolder() + "Scores.docx"));
}

}  // namespace
