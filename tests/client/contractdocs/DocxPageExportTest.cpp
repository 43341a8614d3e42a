// A page of the headless browser exported to Word through the program's exporter and read back
// by python-docx.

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
#include "platform/rtl/SysUtils.h"
#include "tests/client/contractdocs/HtmlToDocxTestSupport.h"

namespace {

using namespace docx_test;

class DocxPageExport : public ::testing::Test {
protected:
  static void SetUpTestSuite() { RegisterAllHtmlNodeClasses(); }
  void SetUp() override {
    FSavedWebRoot = GWebRootFolder;
    FWebRoot = std::filesystem::temp_directory_path() / ("docx-page-export-" + std::to_string(::getpid()));
    std::filesystem::create_directories(FWebRoot);
    std::ofstream(FWebRoot / "blank.html") << "<html><body></body></html>";
    GWebRootFolder = FWebRoot.string() + "/";
    FBrowser.SetWebRootFolder(GWebRootFolder);
    SetWordDocumentExporter(SaveXhtmlAsDocx);
  }
  void TearDown() override {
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
  ShowHtmlInBrowser(FBrowser,
                    "<html><head><title>Lot 7</title><script>var x = 'head script';</script></head><body>"
                    "<p style=\"text-align:center\"><b>Bids</b> received</p>"
                    "<table border=1><tr><th>Item</th><th>Price</th></tr>"
                    "<tr><td>Steel</td><td>12</td></tr></table>"
                    "<ul><li>first<li>second</ul><script>document.write('body script')</script>"
                    "<p>after &amp; caf&eacute;</body></html>",
                    "", false);
  std::string opened;
  SetDefaultProgramOpener([&](const std::string& path, std::string&) {
    opened = path;
    return true;
  });
  ExportBrowserToWord(FBrowser);
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(ExtractFileName(opened), "Lot 7.docx");

  const std::vector<std::string> facts = PythonDocxFacts(opened);
  EXPECT_EQ(DocxFaults(opened), std::vector<std::string>{});
  const std::optional<std::string> laidOut = LibreOfficeText(opened);
  std::filesystem::remove(opened);
  if (laidOut) {
    // One page: the centred heading, the table, the bullets, the last paragraph.
    EXPECT_EQ(std::count(laidOut->begin(), laidOut->end(), '\f'), 1) << *laidOut;
    EXPECT_TRUE(std::regex_search(*laidOut, std::regex("\\s{5,}Bids received"))) << *laidOut;
    EXPECT_TRUE(std::regex_search(*laidOut, std::regex("Steel\\s+12"))) << *laidOut;
    for (const char* item : {"first", "second"})
      EXPECT_TRUE(std::regex_search(*laidOut, std::regex(std::string("\\n\\s*(\xC2\xB7|\xE2\x80\xA2)\\s+") + item)))
          << *laidOut;
    EXPECT_NE(laidOut->find("after & caf\xc3\xa9"), std::string::npos) << *laidOut;
  }
  std::string all;
  for (const auto& line : facts) all += line + "\n";
  const auto has = [&all](const std::string& fact) { return all.find(fact + "\n") != std::string::npos; };
  EXPECT_TRUE(has("p\t\t\tCENTER (1)\tBids received")) << all;
  EXPECT_TRUE(has("r\tBids\tTrue\tNone\tNone\t\tNone")) << all;
  // Header cells stay in the table, in bold.
  EXPECT_TRUE(has("row\t0\t:1:Item\t:1:Price")) << all;
  EXPECT_TRUE(has("row\t1\t:1:Steel\t:1:12")) << all;
  EXPECT_TRUE(has("p\tListParagraph\t0/1\tNone\tfirst")) << all;
  EXPECT_TRUE(has("p\tListParagraph\t0/1\tNone\tsecond")) << all;
  EXPECT_TRUE(has("p\t\t\tNone\tafter & caf\xc3\xa9")) << all;
  EXPECT_EQ(all.find("script"), std::string::npos) << all;
}

}  // namespace
