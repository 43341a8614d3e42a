// Writing generated HTML into a browser, view files, printing headers, posts, saving a page for
// the default program, the office exports that are not available yet, and the floating-point
// masking around page loads.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#endif
#include <unistd.h>

#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitWordDocumentExporter.h"
#include "platform/browser/BrowserUrls.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/os/Folders.h"
#include "platform/sheet/Workbook.h"

namespace {

// Reads in binary mode so that tests compare the exact bytes. A file that cannot be opened gives
// an empty string rather than an error, so a missing file shows up as a text mismatch.
std::string ReadOutputFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(BrowserOutputTest, TheBaseElementGoesIntoTheHead) {
  // The three inputs are the three ways to place the element. An existing head, in whatever letter
  // case, gets the base as its first child; a page without a head gets a new one right after the
  // html tag; a fragment with neither comes back unchanged. The address is escaped for the
  // attribute, so /w/a&b/ is written as /w/a&amp;b/.
  const struct {
    const char* Html;
    const char* Expected;
  } cases[] = {
      {"<html><HEAD><title>t</title></HEAD></html>", "<html><HEAD><base href=\"/w/a&amp;b/\" /><title>t</title></HEAD></html>"},
      {"<HTML><body>x</body></HTML>", "<HTML><head><base href=\"/w/a&amp;b/\" /></head><body>x</body></HTML>"},
      {"<p>fragment</p>", "<p>fragment</p>"},
  };
  for (const auto& c : cases) EXPECT_EQ(InsertBaseElement(c.Html, "/w/a&b/"), c.Expected);
}

// Gives each test a web root of its own with a blank page and two browsers that use it.
// GWebRootFolder and the default-program opener are process-wide, so TearDown has to put both back
// for the tests that follow.
class BrowserOutputPageTest : public ::testing::Test {
protected:
  void SetUp() override {
    FSavedWebRoot = GWebRootFolder;
    // The process id keeps test processes that run at the same time out of each other's folders.
    FWebRoot = std::filesystem::temp_directory_path() / ("quarnel-output-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(FWebRoot / "default");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a browser can load it.
    std::ofstream(FWebRoot / "blank.html") << "<html><body></body></html>";
    // The trailing slash matters: tests build paths by appending "default/" or "blank.html"
    // directly to this string.
    GWebRootFolder = FWebRoot.string() + "/";
    for (HeadlessBrowser* b : {&FBrowser, &FOther}) {
      b->SetWebRootFolder(GWebRootFolder);
      // rfind with position 0 can match at the start only, so this is a prefix test: true for
      // addresses that begin with the service's address, false for others, file addresses
      // included.
      b->SetNavigationFilter([](const std::string& url) { return url.rfind("https://service.example/", 0) == 0; });
    }
  }
  void TearDown() override {
    // The numbering test expects its first page to get view file number 1, so view files must not
    // carry over from one test to the next.
    ForgetViewFileOf(FBrowser);
    ForgetViewFileOf(FOther);
    // The openers that tests install capture local variables by reference. Those are gone once the
    // test body ends, so the function is dropped before anything can call it again.
    SetDefaultProgramOpener({});
    GWebRootFolder = FSavedWebRoot;
    std::filesystem::remove_all(FWebRoot);
  }

  std::string FSavedWebRoot;
  std::filesystem::path FWebRoot;
  HeadlessBrowser FBrowser;
  HeadlessBrowser FOther;
};

TEST_F(BrowserOutputPageTest, ShowsTheHtmlWithItsBase) {
  const std::string base = GWebRootFolder + "default/";
  // With false as the last argument the HTML goes straight into the browser, which is why
  // LastViewFileOf stays empty below. The relative image address depends on the base, reported
  // back as a file URL.
  ShowHtmlInBrowser(FBrowser, "<html><head></head><body><img src=\"i.gif\"/>hello</body></html>", base, false);
  EXPECT_EQ(FBrowser.DocumentBase(), PathToFileUrl(base));
  EXPECT_TRUE(Contains(FBrowser.GetBodyHTML(), "hello"));
  EXPECT_FALSE(FBrowser.RenderingToken().empty());
  EXPECT_TRUE(LastViewFileOf(FBrowser).empty());
}

TEST_F(BrowserOutputPageTest, APageOfTheServiceIsFirstReplacedByTheBlankPage) {
  FBrowser.SetPageContent("https://service.example/page", "<html><body>service</body></html>");
  FBrowser.Navigate("https://service.example/page");
  // Counted after the navigation to the service page, so that the differences below cover just the
  // loads that ShowHtmlInBrowser causes.
  const size_t loads = FBrowser.Loads().size();
  ShowHtmlInBrowser(FBrowser, "<html><body>mine</body></html>", "", false);
  // Exactly one load is added, that of blank.html. Writing the HTML into the document does not
  // count as a load, so the body already shows "mine" while the last load is still the blank page.
  ASSERT_EQ(FBrowser.Loads().size(), loads + 1);
  EXPECT_EQ(FBrowser.Loads().back().Url, PathToFileUrl(GWebRootFolder + "blank.html"));
  EXPECT_TRUE(Contains(FBrowser.GetBodyHTML(), "mine"));

  // A page of its own is written over directly.
  ShowHtmlInBrowser(FBrowser, "<html><body>again</body></html>", "", false);
  EXPECT_EQ(FBrowser.Loads().size(), loads + 1);
}

TEST_F(BrowserOutputPageTest, ViewsThroughFilesTakeTheFirstFreeNumber) {
  ShowHtmlInBrowser(FBrowser, "<html><body>one</body></html>", "", true);
  ShowHtmlInBrowser(FOther, "<html><body>two</body></html>", "", true);
  const std::string first = LastViewFileOf(FBrowser);
  const std::string second = LastViewFileOf(FOther);
  // Numbers are shared between browsers: the first page holds number 1, so the other browser's
  // page gets number 2.
  EXPECT_EQ(first, GetTempViewFileName(1));
  EXPECT_EQ(second, GetTempViewFileName(2));
  EXPECT_EQ(ReadOutputFile(first), "<html><body>one</body></html>");
  // perms::all also covers the set-id and sticky bits, so the file must have exactly mode 0600:
  // readable and writable by its owner and closed to everybody else.
  EXPECT_EQ(std::filesystem::status(first).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // The same browser again: a new file, and its old one goes.
  ShowHtmlInBrowser(FBrowser, "<html><body>three</body></html>", "", true);
  // Number 3 and not 1 shows the order of steps: the new file is chosen while the browser's old
  // file 1 still exists, and that one is deleted afterwards. File 2 belongs to the other browser
  // and stays.
  EXPECT_EQ(LastViewFileOf(FBrowser), GetTempViewFileName(3));
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_TRUE(std::filesystem::exists(second));
  EXPECT_TRUE(Contains(FBrowser.GetBodyHTML(), "three"));
}

TEST_F(BrowserOutputPageTest, PrintsWithThePageHeader) {
  ShowHtmlInBrowser(FBrowser, "<html><body>x</body></html>", "", false);
  EXPECT_EQ(BuildPrintHeader().Header, "&w&bPage &p of &P");
  EXPECT_EQ(BuildPrintHeader().Footer, "");
  PrintBrowser(FBrowser, true);
  PrintPreviewBrowser(FBrowser);
  // Jobs are recorded in call order, so index 0 is the print with its prompt and index 1 the
  // preview. The size is asserted first because the checks below index into the list.
  ASSERT_EQ(FBrowser.PrintJobs().size(), 2u);
  EXPECT_TRUE(FBrowser.PrintJobs()[0].Prompt);
  EXPECT_EQ(FBrowser.PrintJobs()[0].Header, "&w&bPage &p of &P");
  EXPECT_EQ(FBrowser.PrintJobs()[1].Kind, HeadlessBrowser::TPrintKind::pkPreview);
}

TEST_F(BrowserOutputPageTest, NavigatesWithAFormPost) {
  NavigateBrowserWithPost(FBrowser, "https://service.example/sso", "a=1&b=2");
  ASSERT_FALSE(FBrowser.Loads().empty());
  EXPECT_EQ(FBrowser.Loads().back().PostData, "a=1&b=2");
  // The header line carries its own CR LF, and the post data above arrives exactly as it was
  // passed in.
  EXPECT_EQ(FBrowser.Loads().back().Headers, "Content-Type: application/x-www-form-urlencoded\r\n");
}

TEST(BrowserOutputTest, QueryValuesAreEncodedAndNamesKept) {
  // Pairs are split at "&" and each pair at its first "=" only, so "b==c!" has the value "=c!" and
  // its second "=" becomes %3D. A space turns into "+" and "~" into %7E, while !$'()*-.@_ stay as
  // they are. The last part, "x", has no "=" and is passed through as a bare name.
  EXPECT_EQ(UrlEncodeQueryValues("user=ann lee&pw=a&b==c!$'()*-.@_~&x"),
            "user=ann+lee&pw=a&b=%3Dc!$'()*-.@_%7E&x");
  // Encoding works on the UTF-8 bytes: the two bytes of one accented letter give two escapes,
  // %C3%A9.
  EXPECT_EQ(UrlEncodeQueryValues("name=\xc3\xa9t\xc3\xa9%"), "name=%C3%A9t%C3%A9%25");
  EXPECT_EQ(UrlEncodeQueryValues(""), "");
}

TEST_F(BrowserOutputPageTest, APageIsSavedAsHtmlForTheDefaultProgram) {
  const std::string base = GWebRootFolder + "default/";
  ShowHtmlInBrowser(FBrowser, "<html><head><title>Lot 5/6</title></head><body>\xc3\xa9</body></html>", base, false);
  std::string opened;
  // Stands in for starting a program: it notes the path and reports success, so the test can
  // compare it with the path that the function returns.
  SetDefaultProgramOpener([&](const std::string& path, std::string&) {
    opened = path;
    return true;
  });
  const std::string path = OpenBrowserPageInDefaultProgram(FBrowser);
  EXPECT_EQ(opened, path);
  EXPECT_EQ(ExtractFilePath(path), GetTempFolder());
  EXPECT_EQ(ExtractFileName(path), "Lot 5-6.html");  // the title as a file name
  const std::string saved = ReadOutputFile(path);
  // The saved copy lies in the temporary folder, away from the page's own files, so it needs the
  // absolute base for its relative addresses to keep working.
  EXPECT_TRUE(Contains(saved, "href=\"" + PathToFileUrl(base) + "\"")) << saved;
  EXPECT_TRUE(Contains(saved, "charset")) << saved;
  EXPECT_TRUE(Contains(saved, "\xc3\xa9")) << saved;
  // The file is in the temporary folder and not under FWebRoot, so TearDown would not remove it.
  std::filesystem::remove(path);

  // An opener reports failure by returning false and filling in error. The exception has to carry
  // both the general message and this text, which the two checks below look for separately.
  SetDefaultProgramOpener([](const std::string&, std::string& error) {
    error = "no program";
    return false;
  });
  try {
    const std::string failed = OpenBrowserPageInDefaultProgram(FBrowser);
    FAIL() << failed;
  } catch (const EQuarnelError& e) {
    EXPECT_TRUE(Contains(e.what(), "could not be opened with the default program")) << e.what();
    EXPECT_TRUE(Contains(e.what(), "no program")) << e.what();
  }
}

TEST_F(BrowserOutputPageTest, APageBecomesAWordDocumentForTheDefaultProgram) {
  // The page mixes what must vanish (title, style, scripts, image, comment) with what must be
  // repaired: a named entity, an unclosed br, a th cell and list items without end tags. The
  // script in the head contains the word "head", so its text must not be taken for markup.
  ShowHtmlInBrowser(FBrowser,
                    "<html><head><title>Bids</title><style>p{color:red}</style><script>var head=1;</script></head>"
                    "<body><h1>Lot&nbsp;1 &amp; caf\xc3\xa9</h1><img src=\"x.png\"><script>document.write('no')</script>"
                    "<table><tr><th>h</th></tr><tr><td>a<br>b</td></tr></table><ul><li>one<li>two</ul><!-- note --></body></html>",
                    "", false);
  std::string written;
  std::string writtenTo;
  // Takes the place of the real converter: it keeps the XHTML for the comparison and writes a
  // small file, so that the opener is handed something that exists.
  SetWordDocumentExporter([&](const std::string& xhtml, const std::string& fileName, const std::vector<std::string>&) {
    written = xhtml;
    writtenTo = fileName;
    std::ofstream(fileName, std::ios::trunc) << "docx";
  });
  std::string opened;
  SetDefaultProgramOpener([&](const std::string& path, std::string&) {
    opened = path;
    return true;
  });
  ExportBrowserToWord(FBrowser);
  // The th cell becomes a td with bold text, br is closed and each li gets its end tag. The
  // literal is split after \xa0 because a hex escape takes every hex digit that follows, and the
  // "1" would become part of it.
  EXPECT_EQ(written,
            "<h1>Lot\xc2\xa0" "1 &amp; caf\xc3\xa9</h1><table><tr><td><b>h</b></td></tr><tr><td>a<br/>b</td></tr></table><ul><li>one</li><li>two</li></ul>");
  EXPECT_EQ(opened, writtenTo);
  EXPECT_EQ(ExtractFilePath(opened), GetTempFolder());
  EXPECT_EQ(ExtractFileExt(opened), ".docx");
  EXPECT_EQ(ReadOutputFile(opened), "docx");

  // A second export gets a file of its own; a failed conversion leaves no file; a program that
  // cannot start gives the open-failure message.
  SetDefaultProgramOpener([](const std::string&, std::string& error) {
    error = "no program";
    return false;
  });
  try {
    // The recording exporter is still installed, so writtenTo takes the name of the second file.
    // The failing opener does not touch opened, which keeps the first name; the comparison of the
    // two below relies on that.
    ExportBrowserToWord(FBrowser);
    ADD_FAILURE() << "opened";
  } catch (const EQuarnelError& e) {
    EXPECT_TRUE(Contains(e.what(), "could not be opened with the default program")) << e.what();
  }
  EXPECT_NE(writtenTo, opened);
  std::filesystem::remove(writtenTo);
  SetWordDocumentExporter([&](const std::string&, const std::string& fileName, const std::vector<std::string>&) {
    // The name is noted before the throw, so that the test can afterwards check that nothing was
    // left under it.
    writtenTo = fileName;
    throw EQuarnelError("too deep");
  });
  try {
    ExportBrowserToWord(FBrowser);
    ADD_FAILURE() << "exported";
  } catch (const EQuarnelError& e) {
    EXPECT_TRUE(Contains(e.what(), "paste the page into Word")) << e.what();
    EXPECT_TRUE(Contains(e.what(), "too deep")) << e.what();
  }
  EXPECT_FALSE(std::filesystem::exists(writtenTo));
  std::filesystem::remove(opened);
  // The exporter is process-wide and TearDown resets only the opener. The test that expects Word
  // export to be unavailable needs it to be unset, and the lambda refers to locals of this test.
  SetWordDocumentExporter({});
}

// A page the browser shows whole can still hold a tag whose attributes would take the HTML
// parser minutes: the Word conversion refuses it with the check's message.
TEST(BrowserOutputTest, APageWithATagOfTooManyAttributesIsNotConvertedForWord) {
  std::string page = "<html><body><p";
  // The names run from a0 to a199999 and are all different, so dropping duplicates could not bring
  // the count below the limit of 10000.
  for (int i = 0; i < 200000; ++i) page += " a" + std::to_string(i);
  page += ">x</p></body></html>";
  try {
    (void)PageHtmlToXhtml(page);
    FAIL() << "converted";
  } catch (const EQuarnelError& e) {
    EXPECT_STREQ(e.what(), "An element has more than 10000 attributes.");
  }
  // An ordinary tag still converts after the refusal. Unquoted and single-quoted values both come
  // out in double quotes, and the html and body elements around the content are dropped.
  EXPECT_EQ(PageHtmlToXhtml("<html><body><p a=1 b='2'>x</p></body></html>"), "<p a=\"1\" b=\"2\">x</p>");
  // A control character of an attribute value would make the XHTML no XML.
  EXPECT_EQ(PageHtmlToXhtml("<p title=\"a\x02" "b\">x\x01</p>"), "<p title=\"ab\">x</p>");
  // Nor would attribute names XML has no form for, or a page's bytes that are no UTF-8: the
  // names go, each such byte becomes U+FFFD.
  EXPECT_EQ(PageHtmlToXhtml("<p .. -x a=1>x</p>"), "<p a=\"1\">x</p>");
  // An XML name cannot begin with a digit, so the element is replaced by a span and its text
  // survives.
  EXPECT_EQ(PageHtmlToXhtml("<p><a:30px>x</a:30px></p>"), "<p><span>x</span></p>");  // kept as "30px"
  // Three bad bytes give three replacement characters: they are not merged into one. A0 alone is a
  // UTF-8 continuation byte with no lead byte before it.
  EXPECT_EQ(PageHtmlToXhtml("<p>a\xFF\xFF" "b\xA0</p>"), "<p>a\xEF\xBF\xBD\xEF\xBF\xBD" "b\xEF\xBF\xBD</p>");
}

TEST(BrowserOutputTest, OnlyTheCapturedChartsOfAPageStayForWord) {
  // Kept lists the image paths that may stay, and the match is exact: with /tmp/c.png listed,
  // /tmp/C.png goes. An empty entry in the list does not let an image with an empty src through.
  const struct {
    const char* Html;
    std::vector<std::string> Kept;
    const char* Xhtml;
  } cases[] = {
      // A chart keeps its file and size only; the page's other images go.
      {"<p>a<img src=\"/tmp/c 1.png\" width=\"5\" height=\"4\" onload=\"x()\" alt=\"c\">b<img src=\"/etc/x.png\"></p>",
       {"/tmp/c 1.png"}, "<p>a<img src=\"/tmp/c 1.png\" width=\"5\" height=\"4\"/>b</p>"},
      {"<img src=\"/tmp/c.png\"><img src=\"/tmp/C.png\">", {"/tmp/c.png"}, "<img src=\"/tmp/c.png\"/>"},
      // Without captured charts no image stays, whatever its src.
      {"<p>a<img src=\"/tmp/c.png\"></p>", {}, "<p>a</p>"},
      {"<p>a<img src=\"\"></p>", {""}, "<p>a</p>"},
  };
  for (const auto& c : cases) EXPECT_EQ(PageHtmlToXhtml(c.Html, c.Kept), c.Xhtml) << c.Html;
}

TEST_F(BrowserOutputPageTest, CopyingIntoWordIsNotAvailableWithoutTheWriter) {
  ShowHtmlInBrowser(FBrowser, "<html><body>x</body></html>", "", false);
  try {
    // No exporter is set here, which is the condition under test. The catch below names the
    // specific exception type, so a different error would fail the test.
    ExportBrowserToWord(FBrowser);
    ADD_FAILURE() << "exported";
  } catch (const EExportNotAvailable& e) {
    EXPECT_TRUE(Contains(e.what(), "is not available yet")) << e.what();
  }
  EXPECT_TRUE(FBrowser.ClipboardText().empty());
}

TEST_F(BrowserOutputPageTest, APageBecomesAWorkbookForTheDefaultProgram) {
  // Laid out to give six rows: heading, paragraph, three table rows and the loose text "after".
  // The colspan and the rowspan each shift where later cells land.
  ShowHtmlInBrowser(FBrowser,
                    "<html><head><title>Bids</title><style>td{}</style></head><body>"
                    "<h1>Lot  summary</h1><p>Opened&nbsp;today</p>"
                    "<table><tr><th colspan=\"2\">Item</th><th>Price</th></tr>"
                    "<tr><td rowspan=\"2\">A</td><td>first</td><td>0012</td></tr>"
                    "<tr><td>second<br>line</td><td>1e5</td></tr></table>"
                    "after</body></html>",
                    "", false);
  std::string opened;
  SetDefaultProgramOpener([&](const std::string& path, std::string&) {
    opened = path;
    return true;
  });
  ExportBrowserToExcel(FBrowser);
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(ExtractFilePath(opened), GetTempFolder());
  EXPECT_EQ(ExtractFileExt(opened), ".xlsx");
  TSheetWorkbook book;
  book.LoadFromFile(opened);
  ASSERT_EQ(book.SheetCount(), 1);
  const TSheetWorksheet& s = book.Sheet(0);
  // Cells are addressed by column, then row, both from 0. The double space in the heading
  // collapses to one, and the nonbreaking space of the next row becomes a plain one.
  EXPECT_EQ(s.RawText(0, 0), "Lot summary");
  EXPECT_EQ(s.RawText(0, 1), "Opened today");
  EXPECT_EQ(s.RawText(0, 2), "Item");
  // Item spans columns 0 and 1, so Price lands in column 2 although it is the second cell of its
  // row.
  EXPECT_EQ(s.RawText(2, 2), "Price");
  EXPECT_EQ(s.RawText(0, 3), "A");
  EXPECT_EQ(s.CellType(2, 3), sctInteger);
  // The text 0012 is stored as the integer 12 and loses its leading zeros, whereas 1e5 further
  // down keeps its spelling and is not turned into 100000.
  EXPECT_EQ(s.AsInteger(2, 3), 12);
  EXPECT_EQ(s.RawText(1, 4), "second\nline");  // the rowspan keeps column A taken
  EXPECT_EQ(s.RawText(2, 4), "1e5");
  EXPECT_EQ(s.RawText(0, 5), "after");
  // A range reads first column, first row, last column, last row. Item covers columns 0 to 1 of
  // row 2, and A covers rows 3 to 4 of column 0.
  EXPECT_EQ(s.Merges(), (std::vector<TSheetRange>{{0, 2, 1, 2}, {0, 3, 0, 4}}));
  std::filesystem::remove(opened);

  SetDefaultProgramOpener([](const std::string&, std::string& error) {
    error = "no program";
    return false;
  });
  try {
    ExportBrowserToExcel(FBrowser);
    FAIL();
  } catch (const EQuarnelError& e) {
    EXPECT_TRUE(Contains(e.what(), "attempting to display Excel")) << e.what();
    EXPECT_TRUE(Contains(e.what(), "no program")) << e.what();
  }
}

TEST_F(BrowserOutputPageTest, ThreePagesBecomeThreeNamedSheets) {
  HeadlessBrowser third;
  // SetUp prepares only the two member browsers, so this one gets its web root here and has to be
  // forgotten by hand below, while it still exists.
  third.SetWebRootFolder(GWebRootFolder);
  ShowHtmlInBrowser(FBrowser, "<html><body><table><tr><td>1</td></tr></table></body></html>", "", false);
  ShowHtmlInBrowser(FOther, "<html><body>two</body></html>", "", false);
  ShowHtmlInBrowser(third, "<html><body><p>three</p></body></html>", "", false);
  std::string opened;
  SetDefaultProgramOpener([&](const std::string& path, std::string&) {
    opened = path;
    return true;
  });
  // Pages and names are paired by position, and the sheets keep that order.
  ExportBrowsersToExcelSheets({&FBrowser, &FOther, &third}, {"Lots", "Items", "Notes"});
  TSheetWorkbook book;
  book.LoadFromFile(opened);
  ASSERT_EQ(book.SheetCount(), 3);
  EXPECT_EQ(book.Sheet(0).Name(), "Lots");
  EXPECT_EQ(book.Sheet(1).Name(), "Items");
  EXPECT_EQ(book.Sheet(2).Name(), "Notes");
  EXPECT_EQ(book.Sheet(0).AsInteger(0, 0), 1);
  EXPECT_EQ(book.Sheet(1).RawText(0, 0), "two");
  EXPECT_EQ(book.Sheet(2).RawText(0, 0), "three");
  std::filesystem::remove(opened);
  ForgetViewFileOf(third);
  // A name the format refuses fails the whole export with the export's message.
  try {
    // Sheet names in a workbook must differ in more than letter case, so "Same" and "same"
    // collide.
    ExportBrowsersToExcelSheets({&FBrowser, &FOther}, {"Same", "same"});
    FAIL();
  } catch (const EQuarnelError& e) {
    EXPECT_TRUE(Contains(e.what(), "requires Excel 2000 or higher")) << e.what();
  }
}

#if defined(__x86_64__) || defined(__i386__)
TEST(BrowserOutputTest, NestedMaskingRestoresTheControlWordAtTheOutermostLeave) {
  auto current = [] {
    fpu_control_t word = 0;
    _FPU_GETCW(word);
    return static_cast<uint32_t>(word);
  };
  // Bit 6 of the x87 control word always reads as set.
  constexpr uint32_t Masked = 0x133F | 0x40;
  const uint32_t original = current();
  // A start-up word that differs from the masked one (53-bit precision, nothing unmasked).
  fpu_control_t startWord = 0x027F;
  _FPU_SETCW(startWord);
  // Read back rather than taken from the constant, because the processor may report fixed bits
  // differently from what was written.
  const uint32_t start = current();
  const uint32_t savedWord = GSavedFpuControlWord;
  const int savedCount = GFpuMaskCount;
  GSavedFpuControlWord = 0;  // as without a start-up: the word in force before comes back
  GFpuMaskCount = 0;
  // False enters a masked section and true leaves it. The calls below go through depths 1, 2, 1
  // and 0, and the start word may return only at 0; the check after the first leave makes sure it
  // does not come back early.
  SetFpuExceptionMasking(false);
  EXPECT_EQ(current() & 0xFFFF, Masked);
  SetFpuExceptionMasking(false);
  SetFpuExceptionMasking(true);
  EXPECT_EQ(current() & 0xFFFF, Masked);
  SetFpuExceptionMasking(true);
  EXPECT_EQ(current(), start);
  SetFpuExceptionMasking(true);  // unmatched: ignored
  EXPECT_EQ(GFpuMaskCount, 0);
  GSavedFpuControlWord = savedWord;
  GFpuMaskCount = savedCount;
  fpu_control_t originalWord = static_cast<fpu_control_t>(original);
  // The control word belongs to the thread, so without this the tests that run later would
  // calculate with the 53-bit precision set above.
  _FPU_SETCW(originalWord);
}
#endif

}  // namespace
