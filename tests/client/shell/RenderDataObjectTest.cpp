// Data objects rendered through real style sheets (includes resolved, post-processing applied)
// into the headless browser.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "tests/client/core/DataObjectTestSupport.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "GLOBAL/UnitMSXMLCache.h"
#include "client/shell/UnitQVDataObjectWebBrowserTransformer.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "platform/browser/BrowserUrls.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/os/Folders.h"
#include "tests/TestPaths.h"

namespace {

using dataobject_test::TAlienParser;
using dataobject_test::TTestLot;

// The trailing slash is needed: sheet names are appended directly, as in XslFolder +
// "contracts/qvlotnotes.xsl".
const std::string XslFolder = SourceDir() + "/tests/client/core/data/xsl/";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class RenderDataObjectTest : public dataobject_test::TDataObjectTest {
protected:
  // Points the global folders, debug flag and locale at test values after saving the old ones. The
  // saving has to come first, since TearDown restores from these members.
  void SetUp() override {
    TDataObjectTest::SetUp();
    FSaved = {GXslRootFolder, GWebRootFolder};
    FSavedDebugXml = GDebugXml;
    FSavedLocale = GLocaleDefinitions;
    GDebugXml = true;
    GXslRootFolder = XslFolder;
    // The process id keeps test processes that run at the same time in separate folders. Tests
    // within one process reuse the same path, which TearDown deletes after each of them.
    FWebRoot = std::filesystem::temp_directory_path() / ("quarnel-render-test-" + std::to_string(::getpid()));
    // The subfolder mirrors the "contracts/" part of the sheet names, because Display derives the
    // document base from that part.
    std::filesystem::create_directories(FWebRoot / "contracts");
    GWebRootFolder = FWebRoot.string() + "/";
    GLocaleDefinitions = LoadXML("<qn:locale xmlns:qn=\"quarnel-node-2.2\"><qn:timezones/></qn:locale>");
    // A cache that already exists is borrowed. FOwnsCache records the other case, so that TearDown
    // releases just the cache made here.
    if (GMSXMLCache == nullptr) {
      GMSXMLCache = std::make_unique<TMSXMLCache>(true, true);
      FOwnsCache = true;
    }
    // A borrowed cache may hold templates from earlier work; clearing it makes each test load its
    // sheets anew.
    GMSXMLCache->ClearTemplates();
    FBrowser.SetWebRootFolder(GWebRootFolder);
  }
  void TearDown() override {
    // Cleared even when the cache is borrowed, so that no template of these test sheets stays
    // behind in it.
    GMSXMLCache->ClearTemplates();
    if (FOwnsCache) GMSXMLCache.reset();
    // The view file is looked up by browser, so its entry is dropped while FBrowser still exists;
    // the member is destroyed after TearDown.
    ForgetViewFileOf(FBrowser);
    GXslRootFolder = FSaved.first;
    GWebRootFolder = FSaved.second;
    GDebugXml = FSavedDebugXml;
    GLocaleDefinitions = FSavedLocale;
    std::filesystem::remove_all(FWebRoot);
    TDataObjectTest::TearDown();
  }

  // The values are chosen for what rendering does to them: 1234.5 becomes $1,234.50, the date
  // becomes 3/1/2024, and the ampersand in the name has to stay escaped in the HTML.
  std::unique_ptr<TTestLot> Lot() {
    return Load<TTestLot>(
        "<qn:lot xmlns:qn=\"quarnel-node-2.2\" lotid=\"5\" name=\"Copper &amp; tin\" amount=\"1234.5\" "
        "closedate=\"2024-03-01T10:00:00\"/>");
  }

  // First is the saved GXslRootFolder, second the saved GWebRootFolder.
  std::pair<std::string, std::string> FSaved;
  bool FSavedDebugXml = false;
  TXMLNode FSavedLocale;
  bool FOwnsCache = false;
  std::filesystem::path FWebRoot;
  HeadlessBrowser FBrowser;
};

TEST_F(RenderDataObjectTest, RendersTheObjectThroughTheSheetAndThePostProcessor) {
  TQVDataObjectWebBrowserTransformer transformer("contracts\\qvlotnotes.xsl");
  // The name is appended to the root folder as it stands, backslash included; the sheet is still
  // found.
  EXPECT_EQ(transformer.StylesheetPath(), XslFolder + "contracts\\qvlotnotes.xsl");
  // The angle brackets check escaping: the parameter is plain text and must reach the title as
  // &lt;5&gt;.
  transformer.AddStringParameter("Heading", "Lot <5>");
  std::unique_ptr<TTestLot> owner =
      Load<TTestLot>("<qn:lot xmlns:qn=\"quarnel-node-2.2\" lotid=\"1\" name=\"Ann\"/>");
  // The owner lives until the end of the test, so it is still there when the transformation runs.
  // Its name, Ann, differs from that of the rendered lot, which shows which object the owner
  // paragraph came from.
  transformer.AddObjectParameter("Owner", *owner);

  std::unique_ptr<TTestLot> lot = Lot();
  const std::string html = transformer.TransformToHTML(lot.get());
  EXPECT_TRUE(Contains(html, "<title>Lot &lt;5&gt;</title>")) << html;
  EXPECT_TRUE(Contains(html, "<h1>Copper &amp; tin</h1>")) << html;
  EXPECT_TRUE(Contains(html, "<p class=\"amount\">$1,234.50</p>")) << html;
  EXPECT_TRUE(Contains(html, "<p class=\"closes\">3/1/2024</p>")) << html;
  EXPECT_TRUE(Contains(html, "<p class=\"owner\">Ann</p>")) << html;
  EXPECT_TRUE(Contains(html, "<p class=\"footer\">Bidvane</p>")) << html;
  // Leftover qn:process text would mean that the sheet's output had not been through the
  // post-processor.
  EXPECT_FALSE(Contains(html, "qn:process")) << html;
}

TEST_F(RenderDataObjectTest, WithoutAnObjectTheSheetRendersTheEmptyDocument) {
  TQVDataObjectWebBrowserTransformer transformer("contracts/qvlotnotes.xsl");
  // A null object is valid input here: the sheet still runs and takes its branch for a missing
  // lot.
  const std::string html = transformer.TransformToHTML(nullptr);
  EXPECT_TRUE(Contains(html, "<p class=\"empty\">No lot</p>")) << html;
  EXPECT_EQ(TQVDataObjectTransformer::Transform(nullptr, nullptr), "");
}

TEST_F(RenderDataObjectTest, TransformersShareTheTemplateButNotTheirParameters) {
  TQVDataObjectWebBrowserTransformer first("contracts/qvlotnotes.xsl");
  TQVDataObjectWebBrowserTransformer second("contracts/qvlotnotes.xsl");
  // Both names resolve to the same path, so the cache hands out one template for the two
  // transformers.
  EXPECT_TRUE(first.Template().IsSame(second.Template()));
  first.AddStringParameter("Heading", "First");
  std::unique_ptr<TTestLot> lot = Lot();
  EXPECT_TRUE(Contains(first.TransformToHTML(lot.get()), "<title>First</title>"));
  // The second transformer never received a heading. Were parameters kept with the shared
  // template, "First" would show up here instead of the sheet's default "Notes".
  EXPECT_TRUE(Contains(second.TransformToHTML(lot.get()), "<title>Notes</title>"));
  // Parameters stay for the next rendering.
  EXPECT_TRUE(Contains(first.TransformToHTML(nullptr), "<title>First</title>"));
}

TEST_F(RenderDataObjectTest, DisplayUsesTheWebRootFolderOfTheSheetUnlessABaseIsGiven) {
  TQVDataObjectWebBrowserTransformer transformer("contracts\\qvlotnotes.xsl");
  std::unique_ptr<TTestLot> lot = Lot();
  const std::string html = transformer.Display(lot.get(), FBrowser);
  EXPECT_TRUE(Contains(html, "$1,234.50"));
  // The base is the sheet's relative folder under the web root, as a file URL:
  // "contracts\\qvlotnotes.xsl" gives "contracts/", with the backslash turned into a slash.
  EXPECT_EQ(FBrowser.DocumentBase(), PathToFileUrl(GWebRootFolder + "contracts/"));
  EXPECT_TRUE(Contains(FBrowser.GetBodyHTML(), "<h1>Copper &amp; tin</h1>")) << FBrowser.GetBodyHTML();
  EXPECT_FALSE(FBrowser.RenderingToken().empty());

  // A base passed by the caller replaces the derived one completely; nothing of the sheet's folder
  // is added to it.
  transformer.Display(lot.get(), FBrowser, false, "https://service.example/files/");
  EXPECT_EQ(FBrowser.DocumentBase(), "https://service.example/files/");
}

TEST_F(RenderDataObjectTest, DisplayThroughAFileWritesTheViewFile) {
  TQVDataObjectWebBrowserTransformer transformer("contracts/qvlotnotes.xsl");
  std::unique_ptr<TTestLot> lot = Lot();
  const std::string html = transformer.Display(lot.get(), FBrowser, true);
  // The path is remembered per browser, so the browser that displayed the page is the key for
  // finding the file.
  const std::string file = LastViewFileOf(FBrowser);
  ASSERT_FALSE(file.empty());
  TStringList written;
  written.LoadFromFile(file);
  EXPECT_TRUE(Contains(written.Text(), "$1,234.50"));
  EXPECT_TRUE(Contains(FBrowser.GetBodyHTML(), "$1,234.50"));
}

TEST_F(RenderDataObjectTest, ObjectsOfOtherParsersAndMissingSheetsRaise) {
  TXMLNode element = LoadXML("<qn:lot xmlns:qn=\"quarnel-node-2.2\" lotid=\"1\"/>");
  // The element is the same kind of XML, but it is reached through a parser of another class, and
  // the transformer refuses the object for that reason.
  std::unique_ptr<TTestLot> alien = TTestLot::CreateFromParser(std::make_unique<TAlienParser>(element));
  TQVDataObjectWebBrowserTransformer transformer("contracts/qvlotnotes.xsl");
  try {
    transformer.TransformToHTML(alien.get());
    // FAIL records the failure and returns from the test, so the handler below cannot mistake it
    // for the expected error.
    FAIL() << "no error";
  } catch (const EQuarnelError& e) {
    EXPECT_STREQ(e.what(), "The specified data object is not based on XML.");
  }
  // The sheet is opened in the constructor, so a missing file shows up before any transformation
  // is asked for.
  EXPECT_THROW(TQVDataObjectWebBrowserTransformer("contracts/missing.xsl"), EInOutError);
  // Not relative: the name is the path.
  TQVDataObjectWebBrowserTransformer absolute(XslFolder + "contracts/qvlotnotes.xsl", false);
  EXPECT_EQ(absolute.StylesheetPath(), XslFolder + "contracts/qvlotnotes.xsl");
  // The third argument takes the place of the global sheet folder. The resulting path equals the
  // absolute one above, hence the same template.
  TQVDataObjectWebBrowserTransformer inFolder("qvlotnotes.xsl", true, XslFolder + "contracts/");
  EXPECT_TRUE(inFolder.Template().IsSame(absolute.Template()));
}

}  // namespace
