/*
 * Runs the browser's free helper functions on fixed inputs and compares exact results: resolving
 * addresses, encoding forms, limiting file access to a folder, rewriting a page's base element,
 * and working out print headers and margins. Table-driven tests print the input of a row that
 * differs, so a failure names its case. The containment tests work on a real folder tree, because
 * a link or a folder can be told from a plain file only on disk. No test depends on another's
 * result.
 */
#include "platform/browser/BrowserUrls.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(BrowserUrls, ResolvesReferencesAsABrowserDoes) {
  struct Case {
    const char* reference;
    const char* base;
    const char* expected;
  } cases[] = {
      {"x.html", "file:///opt/web/default/", "file:///opt/web/default/x.html"},
      {"../img/a.gif", "file:///opt/web/default/page.html", "file:///opt/web/img/a.gif"},
      {"/abs/b.css", "file:///opt/web/default/", "file:///abs/b.css"},
      {"a b.html", "file:///opt/web/", "file:///opt/web/a%20b.html"},
      {"sub\\c.html", "file:///opt/web/", "file:///opt/web/sub/c.html"},
      {"?q=1", "https://svc.example/app/page.asp?x=2#f", "https://svc.example/app/page.asp?q=1"},
      {"#top", "https://svc.example/app/page.asp?x=2", "https://svc.example/app/page.asp?x=2#top"},
      {"", "file:///opt/web/p.html#f", "file:///opt/web/p.html"},
      {"//other.example/z", "https://svc.example/a/b", "https://other.example/z"},
      {"  https://svc.example/x  ", "file:///opt/", "https://svc.example/x"},
      {"javascript:go('a b')", "file:///opt/", "javascript:go('a b')"},
      {"#top", "about:blank", "about:blank#top"},
      {"x.html", "about:blank", "x.html"},
      {"./././y", "file:///opt/web/", "file:///opt/web/y"},
      {"../../../../etc/passwd", "file:///opt/web/", "file:///etc/passwd"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveUrl(c.reference, c.base), c.expected) << c.reference << " @ " << c.base;
}

// A "#" inside a file name has to travel as %23, or it would be read as the start of a fragment.
// On the way back the real query and fragment are cut off and %23 becomes "#" again. The only host
// taken as this machine is localhost; with fileserver there is no local path to give.
TEST(BrowserUrls, FileAddressesAndPathsRoundTrip) {
  EXPECT_EQ(PathToFileUrl("/opt/my web/ü#1.html"), "file:///opt/my%20web/%C3%BC%231.html");
  EXPECT_EQ(FileUrlToPath("file:///opt/my%20web/%C3%BC%231.html?x=1#f"), "/opt/my web/ü#1.html");
  EXPECT_EQ(FileUrlToPath("file://localhost/opt/a"), "/opt/a");
  EXPECT_FALSE(FileUrlToPath("file://fileserver/share/a"));
  EXPECT_FALSE(FileUrlToPath("https://svc.example/a"));
  EXPECT_EQ(NormalizeBrowserAddress("/opt/web/blank.html"), "file:///opt/web/blank.html");
  EXPECT_EQ(NormalizeBrowserAddress("https://svc.example/"), "https://svc.example/");
  EXPECT_EQ(UrlScheme("HTTPS://x"), "https");
  EXPECT_EQ(UrlScheme("/opt/x"), "");
}

TEST(BrowserUrls, FormDataIsEncodedLikeAPagePost) {
  EXPECT_EQ(EncodeFormData({{"ActionName", "ActionEdit Questionnaire"}, {"ActionData", "42"}}),
            "ActionName=ActionEdit+Questionnaire&ActionData=42");
  EXPECT_EQ(EncodeFormData({{"t", "a&b=c/d*-._~!"}}), "t=a%26b%3Dc%2Fd*-._%7E%21");
  // A lone \n, a lone \r and the pair \r\n each count as one line break and come out as one
  // %0D%0A, so the pair is not doubled.
  EXPECT_EQ(EncodeFormData({{"m", "l1\nl2\rl3\r\nl4"}}), "m=l1%0D%0Al2%0D%0Al3%0D%0Al4");
  EXPECT_EQ(EncodeFormData({{"u", "\xC3\xBC"}}), "u=%C3%BC");
  EXPECT_EQ(EncodeFormData({}), "");
  EXPECT_EQ(ReplaceUrlQuery("https://s.example/p?old=1#frag", "a=1"), "https://s.example/p?a=1#frag");
}

// Builds a tree in which "web" is the served folder and everything else lies outside it. The
// process id in the name keeps test programs running at the same time out of each other's files.
class ContainmentTest : public ::testing::Test {
protected:
  void SetUp() override {
    FRoot = fs::temp_directory_path() / ("browser-root-" + std::to_string(::getpid()));
    // A tree left by an earlier run with the same process id would make create_symlink throw, as
    // the link would already exist.
    fs::remove_all(FRoot);
    fs::create_directories(FRoot / "web" / "default");
    fs::create_directories(FRoot / "secret");
    Write(FRoot / "web" / "default" / "page.html");
    Write(FRoot / "secret" / "passwords.xml");
    // The link's own path lies inside web while its target lies outside, so comparing path text
    // alone would accept it.
    fs::create_symlink(FRoot / "secret" / "passwords.xml", FRoot / "web" / "link.xml");
    // The name begins with "web", so a prefix test without a separator after the folder name would
    // let this sibling in.
    fs::create_directories(FRoot / "webroot2");
    Write(FRoot / "webroot2" / "x.html");
  }
  void TearDown() override { fs::remove_all(FRoot); }
  // The temporary stream is closed at the end of the statement, so the file is complete on disk
  // before the test goes on. The parent folder must exist already.
  static void Write(const fs::path& path) { std::ofstream(path) << "x"; }
  fs::path FRoot;
};

// The answer is the normalised path, not the one passed in: "default/../default" is folded away,
// and a slash after the root makes no difference. An empty root contains nothing, rather than
// standing for the whole disk.
TEST_F(ContainmentTest, OnlyExistingFilesInsideTheFolderAreServed) {
  std::string web = (FRoot / "web").string();
  EXPECT_EQ(ContainedFilePath(web, (FRoot / "web/default/page.html").string()),
            (FRoot / "web/default/page.html").string());
  EXPECT_EQ(ContainedFilePath(web + "/", (FRoot / "web/default/../default/page.html").string()),
            (FRoot / "web/default/page.html").string());
  EXPECT_FALSE(ContainedFilePath(web, (FRoot / "web/../secret/passwords.xml").string()));
  EXPECT_FALSE(ContainedFilePath(web, (FRoot / "web/link.xml").string())) << "a link leading out";
  EXPECT_FALSE(ContainedFilePath(web, (FRoot / "webroot2/x.html").string())) << "a sibling sharing the prefix";
  EXPECT_FALSE(ContainedFilePath(web, (FRoot / "web/default").string())) << "a folder";
  EXPECT_FALSE(ContainedFilePath(web, (FRoot / "web/missing.html").string()));
  EXPECT_FALSE(ContainedFilePath("", (FRoot / "web/default/page.html").string()));
  // The ending is compared without regard to case and taken from the last part of the path, so a
  // folder called a.png does not make connections.xml an image.
  EXPECT_TRUE(IsImageFileName("/a/chart1.PNG"));
  EXPECT_FALSE(IsImageFileName("/a.png/connections.xml"));
}

// An existing base has its href passed through map and the rest of its tag kept, odd case and
// spacing included. Without one, the default base goes right after the head tag, into a new head
// after the html tag, or to the very front, and an empty default leaves the page alone. A base
// inside a comment does not count, nor does basefont.
TEST(BrowserUrls, BaseElementIsRewrittenOrInserted) {
  auto map = [](const std::string& href) { return "qv://b1/local" + href; };
  struct Case {
    const char* html;
    const char* defaultBase;
    const char* expected;
  } cases[] = {
      {"<html><HEAD><Base HREF='/opt/web/'></head></html>", "",
       "<html><HEAD><Base HREF=\"qv://b1/local/opt/web/\"></head></html>"},
      {"<html><head><base target=_top href=/opt/w/ ></head>", "", "<html><head><base target=_top href=\"qv://b1/local/opt/w/\" ></head>"},
      {"<html><head title=\"t\"><title>x</title></head></html>", "B",
       "<html><head title=\"t\"><base href=\"B\" /><title>x</title></head></html>"},
      {"<HTML><body>x</body></HTML>", "B", "<HTML><head><base href=\"B\" /></head><body>x</body></HTML>"},
      {"<p>x</p>", "B", "<base href=\"B\" /><p>x</p>"},
      {"<p>x</p>", "", "<p>x</p>"},
      {"<!-- <base href='no'> --><html><head></head></html>", "B",
       "<!-- <base href='no'> --><html><head><base href=\"B\" /></head></html>"},
      {"<html><basefont size=3><head></head></html>", "B", "<html><basefont size=3><head><base href=\"B\" /></head></html>"},
  };
  for (const Case& c : cases) EXPECT_EQ(RewriteBaseElement(c.html, map, c.defaultBase), c.expected) << c.html;
  EXPECT_EQ(FindBaseHref("<head><base href=\"/a?x=1&amp;y=2\"></head>"), "/a?x=1&y=2");
  EXPECT_FALSE(FindBaseHref("<head></head>"));
}

// Each "&b" moves on to another part: with one the text after it is the right part, with two the
// middle piece is the center. "&&" gives a single "&", while an unknown code such as "&x" or a
// trailing "&" stays as written.
TEST(BrowserUrls, PrintHeaderCodesExpandPerPage) {
  struct Case {
    const char* codes;
    const char* left;
    const char* center;
    const char* right;
  } cases[] = {
      {"&w&bPage &p of &P", "Offers", "", "Page 2 of 5"},
      {"&u", "https://s/x", "", ""},
      {"L&bC&bR", "L", "C", "R"},
      {"a && b &x", "a & b &x", "", ""},
      {"", "", "", ""},
      {"end&", "end&", "", ""},
      {"&b&d", "", "", "17/12/2026"},
      {"&d &p", "17/12/2026 2", "", ""},
  };
  for (const Case& c : cases) {
    TPrintHeaderParts parts = ExpandPrintHeader(c.codes, "Offers", "https://s/x", 2, 5, "17/12/2026");
    EXPECT_EQ(parts.Left, c.left) << c.codes;
    EXPECT_EQ(parts.Center, c.center) << c.codes;
    EXPECT_EQ(parts.Right, c.right) << c.codes;
  }
}

// The layout's margins as a printer takes them: millimetres for the page layout, dots at the
// printer's resolution for what is drawn.
TEST(BrowserUrls, PrintMarginsInThePrintersUnits) {
  TBrowserPrintLayout uneven;
  uneven.MarginLeft = 1;
  uneven.MarginTop = 0.5;
  uneven.MarginRight = 0.25;
  uneven.MarginBottom = 0;
  // Dots are inches times resolution, rounded to the nearest: at 75 dpi the top margin is 0.5 * 75
  // = 37.5, so 38, and the right one 0.25 * 75 = 18.75, so 19. The dots are listed as left, top,
  // right, bottom.
  const struct {
    TBrowserPrintLayout Layout;
    int Dpi;
    TPrintMargins Dots;
  } cases[] = {
      {TBrowserPrintLayout{}, 72, {54, 54, 54, 54}},
      {TBrowserPrintLayout{}, 300, {225, 225, 225, 225}},
      {TBrowserPrintLayout{}, 1200, {900, 900, 900, 900}},
      {TBrowserPrintLayout{}, 96, {72, 72, 72, 72}},
      {uneven, 600, {600, 300, 150, 0}},
      {uneven, 75, {75, 38, 19, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(PrintMarginsInDots(c.Layout, c.Dpi), c.Dots) << c.Dpi;
  // The default margin is 0.75 inch, as 54 dots at 72 dpi show, and 0.75 * 25.4 = 19.05 mm.
  const TPrintMargins millimetres = PrintMarginsInMillimetres(TBrowserPrintLayout{});
  EXPECT_DOUBLE_EQ(millimetres.Left, 19.05);
  EXPECT_DOUBLE_EQ(millimetres.Bottom, 19.05);
  EXPECT_DOUBLE_EQ(PrintMarginsInMillimetres(uneven).Left, 25.4);
  EXPECT_FALSE(TBrowserPrintLayout{}.Landscape);
}

// Tokens tell one rendering of a page from the next, so two made in a row must differ.
TEST(BrowserUrls, RenderingTokensAreRandomHex) {
  std::string a = NewRenderingToken(), b = NewRenderingToken();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_NE(a, b);
}
