// HTML into the document part: paragraphs and runs, inline CSS, lists, tables, the registry's
// choice of class, the nesting limit, and saving the package.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "tests/client/contractdocs/HtmlToDocxTestSupport.h"

namespace {

using namespace docx_test;
using Strings = std::vector<std::string>;

// Converts small pieces of HTML and compares the written document part with exact run and
// paragraph XML, or with paragraph summaries where the markup itself does not matter. The cases
// sit in tables, and one converter handles them in turn, so every conversion has to start from a
// clean state. Later tests cover the class registry, the nesting limit and repeated conversion. A
// second fixture saves packages into a temporary folder and looks at them from outside, through
// Python or the raw bytes.
const std::string kB = "<w:b/>";
const std::string kI = "<w:i/>";
// Expected strings join these pieces in the order they are written, bold, italic, underline. The
// comparison is by text, so kU + kI would not match a run that has both.
const std::string kU = "<w:u w:val=\"single\"/>";

class HtmlToDocx : public HtmlToDocxFixture {};

// The whole body is compared, so the cases also fix where one paragraph ends and the next begins:
// a p opens a new paragraph only if the current one already has content, and closing it does not
// end the paragraph.
TEST_F(HtmlToDocx, ParagraphsRunsAndFontStyles) {
  const struct {
    const char* Name;
    const char* Html;
    std::string Expected;  // the whole body, compact
  } cases[] = {
      {"text after a closing p joins it", "<p>a</p>b", "<w:p>" + TextRun("a") + TextRun("b") + "</w:p>"},
      {"a p nested in an empty p is one paragraph", "<p><p>x</p></p>y", "<w:p>" + TextRun("x") + TextRun("y") + "</w:p>"},
      {"a p after text opens a new paragraph", "<p>a<p>b</p></p>",
       "<w:p>" + TextRun("a") + "</w:p><w:p>" + TextRun("b") + "</w:p>"},
      {"font-style tags", "<p><b>x</b><i>y</i><u><em>z</em></u></p>",
       "<w:p>" + TextRun("x", kB) + TextRun("y", kI) + TextRun("z", kI + kU) + "</w:p>"},
      {"a tag wins over contrary CSS on itself", "<p><b style=\"font-weight:normal\">x</b></p>",
       "<w:p>" + TextRun("x", kB) + "</w:p>"},
      {"CSS switches styles on", "<p><span style=\"FONT-WEIGHT: bold ; text-decoration:underline\">x</span></p>",
       "<w:p>" + TextRun("x", kB + kU) + "</w:p>"},
      {"CSS switches inherited styles off", "<p><strong><span style=\"font-weight:normal\">x</span></strong></p>",
       "<w:p>" + TextRun("x") + "</w:p>"},
      {"line-through and none", "<p style=\"text-decoration:line-through\">x<span style=\"text-decoration:none\">y</span></p>",
       "<w:p>" + TextRun("x", "<w:strike/>") + TextRun("y") + "</w:p>"},
      {"a line break run", "<p>a<br/>b</p>",
       "<w:p>" + TextRun("a") + "<w:r><w:br/></w:r>" + TextRun("b") + "</w:p>"},
      {"references decoded, the run text escaped", "<p>&lt;&amp;&eacute;&nbsp;&amp;lt;</p>",
       "<w:p>" + TextRun("&lt;&amp;\xc3\xa9\xc2\xa0&amp;lt;") + "</w:p>"},
      {"unregistered elements are transparent", "<h1>a<a href=\"x\">b</a></h1><div>c</div>",
       "<w:p>" + TextRun("a") + TextRun("b") + TextRun("c") + "</w:p>"},
      {"empty HTML: nothing but the section", "", ""},
      {"a stray tr and td are transparent", "<tr><td>x</td></tr>y", "<w:p>" + TextRun("x") + TextRun("y") + "</w:p>"},
  };
  for (const auto& c : cases) EXPECT_EQ(CompactBody(c.Html), c.Expected) << c.Name;
  // The body helper strips the section properties, so the empty case above cannot show them; the
  // raw XML has to be searched instead.
  Converter.ConvertHtml("");
  EXPECT_NE(Converter.GetDocxFile().DocumentFile.GetXML().find("<w:sectPr"), std::string::npos);
}

// Left padding is turned into twentieths of a point at ten per pixel, so 30px gives i300 and 2px
// gives i20. A bare number counts as pixels (12 gives i120), while em values are ignored. Centring
// by margins needs both sides to be auto and gives way to an explicit text-align, as the case with
// text-align:left shows.
TEST_F(HtmlToDocx, AlignmentAndIndentationFromInlineCss) {
  const struct {
    const char* Style;
    const char* Expected;  // the paragraph's summary
  } cases[] = {
      {"text-align: center", "jccenter x"},
      {"text-align:justify", "jcboth x"},
      {"text-align:right", "jcright x"},
      {"text-align:left; margin-left:auto; margin-right:auto", "x"},
      {"margin-left: auto; margin-right: auto", "jccenter x"},
      {"margin-left: auto", "x"},
      {"float: right", "jcright x"},
      {"text-align: middle", "x"},
      {"padding-left: 30px", "i300 x"},
      {"padding-left: 30PX", "i300 x"},
      {"padding-left: 12", "i120 x"},
      {"padding-left: 1.5em", "x"},
      {"color: red; padding-left: 2px", "i20 x"},
  };
  // Each result is compared with a list of one, so a style that made a second paragraph would fail
  // too.
  for (const auto& c : cases)
    EXPECT_EQ(Paragraphs(std::string("<p style=\"") + c.Style + "\">x</p>"), Strings{c.Expected}) << c.Style;
}

// Bullets share instance 1, and ordered lists take instances from 3 upwards, one for each
// top-level list. A nested list goes one level deeper: an ordered one keeps the outer instance
// (n3.1), while bullets inside an ordered item go back to instance 1 but keep the depth (n1.1).
// Numbering begins at 3 again with each conversion.
TEST_F(HtmlToDocx, ListsNumberTheirItems) {
  const struct {
    const char* Name;
    const char* Html;
    Strings Expected;
  } cases[] = {
      {"two top-level ordered lists restart", "<ol><li>a</li></ol><ol><li>b</li><li>c</li></ol>",
       {"n3.0 a", "n4.0 b", "n4.0 c"}},
      {"a nested ordered list continues the outer one a level deeper",
       "<ol><li>a<ol><li>b</li></ol></li><li>c</li></ol>", {"n3.0 a", "n3.1 b", "n3.0 c"}},
      {"bullets share instance 1", "<ul><li>a</li></ul><ul><li>b</li></ul>", {"n1.0 a", "n1.0 b"}},
      {"bullets in an ordered item", "<ol><li>a<ul><li>b</li></ul></li></ol>", {"n3.0 a", "n1.1 b"}},
      {"a p in an item opens a plain paragraph", "<ul><li><p>a</p></li></ul>", {"n1.0", "a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Paragraphs(c.Html), c.Expected) << c.Name;

  // Every top-level ordered list has a definition of its own.
  Body("<ol><li>a</li></ol><ol><li>b</li></ol>");
  // Two definitions that are always written plus one for each of the two lists make 4.
  EXPECT_EQ(CountOf(Numbering(), "<w:abstractNum "), 4);
  EXPECT_NE(Numbering().find("<w:num w:numId=\"4\">"), std::string::npos);
}

// The item is refused both at the top level and inside a paragraph: what it lacks is a list around
// it, not just a parent.
TEST_F(HtmlToDocx, AListItemOutsideAListIsRefused) {
  for (const char* html : {"<li>x</li>", "<p><li>x</li></p>"}) {
    try {
      Body(html);
      ADD_FAILURE() << html;
    } catch (const EHtmlToDocxError& e) {
      EXPECT_STREQ(e.what(), SHtmlListItemOutsideList);
    }
  }
}

TEST_F(HtmlToDocx, TablesRowsAndCells) {
  // The opening of a cell without span or alignment, cut off after the paragraph properties so
  // that a case can append either a run or the closing tags. A line value of 276 with the rule
  // auto means 276/240, or 1.15 lines.
  const std::string cell = "<w:tc><w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"276\" w:lineRule=\"auto\"/></w:pPr>";
  // The grid columns share a width of 9360: two columns get 4680 each, three get 3120. In the
  // colspan case 2 + 1 columns make three, because the unreadable span "two" counts as 1.
  const struct {
    const char* Name;
    const char* Html;
    std::vector<std::string> Present;
    std::vector<std::string> Absent;
  } cases[] = {
      {"a cell's bare text gets a paragraph in the cell, an empty cell an empty one",
       "<table><tr><td>x</td><td></td></tr></table>",
       {"<w:tbl><w:tblPr><w:tblStyle w:val=\"DefaultTableStyle\"/><w:tblW w:type=\"auto\" w:w=\"0\"/></w:tblPr>"
        "<w:tblGrid><w:gridCol w:w=\"4680\"/><w:gridCol w:w=\"4680\"/></w:tblGrid>",
        cell + TextRun("x") + "</w:p></w:tc>" + cell + "</w:p></w:tc></w:tr></w:tbl>"},
       {}},
      {"colspan", "<table><tr><td colspan=\"2\">x</td><td colspan=\"two\">y</td></tr></table>",
       {"<w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr>",
        "<w:tblGrid><w:gridCol w:w=\"3120\"/><w:gridCol w:w=\"3120\"/><w:gridCol w:w=\"3120\"/></w:tblGrid>"}, {"two"}},
      {"rowspan gives continuation cells", "<table><tr><td rowspan=\"3\">a</td><td>b</td></tr><tr><td>c</td></tr><tr><td>d</td></tr></table>",
       {"<w:vMerge w:val=\"restart\"/>", "<w:tr><w:tc><w:tcPr><w:vMerge w:val=\"continue\"/></w:tcPr>"}, {}},
      {"th is transparent: its text joins the previous cell",
       "<table><tr><td>a</td></tr><tr><th>h</th></tr></table>", {TextRun("a") + TextRun("h") + "</w:p></w:tc></w:tr><w:tr/>"}, {}},
      {"a table's alignment", "<table style=\"margin-left:auto;margin-right:auto\"><tr><td>x</td></tr></table>",
       {"<w:tblW w:type=\"auto\" w:w=\"0\"/><w:jc w:val=\"center\"/>"}, {}},
      {"a cell aligns its paragraphs, a paragraph's own alignment wins",
       "<table><tr><td style=\"text-align:right\">a<p style=\"text-align:center\">b</p></td></tr></table>",
       {"<w:jc w:val=\"right\"/></w:pPr>" + TextRun("a"), "<w:spacing w:after=\"0\" w:line=\"276\" w:lineRule=\"auto\"/><w:jc w:val=\"center\"/>"}, {}},
      {"a nested table goes into its cell",
       "<table><tr><td><table><tr><td>in</td></tr></table>after</td></tr></table>",
       {"<w:tc><w:tbl>", TextRun("in") + "</w:p></w:tc></w:tr></w:tbl>" + "<w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"276\" w:lineRule=\"auto\"/></w:pPr>" + TextRun("after")}, {}},
      {"text after a table starts a paragraph of the body", "<table><tr><td>x</td></tr></table>y",
       {"</w:tbl><w:p>" + TextRun("y") + "</w:p>"}, {}},
  };
  for (const auto& c : cases) {
    const std::string body = CompactBody(c.Html);
    // The fragments may stand anywhere in the body, so these cases fix the pieces and not the
    // order between separate fragments. Order matters only within one string.
    for (const std::string& present : c.Present) EXPECT_NE(body.find(present), std::string::npos) << c.Name << "\n" << body;
    for (const std::string& absent : c.Absent) EXPECT_EQ(body.find(absent), std::string::npos) << c.Name << "\n" << body;
  }
  // The th makes no cell of its own, so one w:tc is left, and its row is written empty.
  EXPECT_EQ(CountOf(CompactBody("<table><tr><td>a</td></tr><tr><th>h</th></tr></table>"), "<w:tc>"), 1);
}

TEST_F(HtmlToDocx, PageBreaks) {
  // The break goes into the paragraph before it and ends that paragraph, so the following p starts
  // afresh.
  EXPECT_EQ(Paragraphs("<p>a</p><pagebreak/><p>b</p>"), (Strings{"a [page]", "b"}));
  // After a table: a body paragraph of its own; inside a cell: nothing.
  EXPECT_EQ(Paragraphs("<table><tr><td>a<pagebreak/></td></tr></table><pagebreak/>"), (Strings{"a", "[page]"}));
}

// Two separate lookups: the node class depends on the first class name alone, while the text style
// may come from any name in the attribute. Both ignore the case of letters.
TEST_F(HtmlToDocx, TheFirstClassChoosesTheNodeClassAnyClassTheTextStyle) {
  TTextStyles styles;
  TTextStyle& style = styles.Add();
  style.Name = "Heading";
  style.FontName = "Arial";
  style.Size = 14;
  style.IsDefault = true;
  Converter.SetTextStyles(&styles);

  // With x in front, the div is an ordinary transparent one and its numbered attribute has no
  // effect. The next line swaps the two names and gets a clause.
  EXPECT_EQ(Paragraphs("<div class=\"x ContractClause\" numbered=\"1\"><p>t</p></div>"), Strings{"t"});
  EXPECT_EQ(Paragraphs("<div class=\"contractclause x\" numbered=\"1\"><p>t</p></div>"), Strings{"n2.0 t"});
  // Three runs show how far the style reaches: t has it, u inherits it because its own class y
  // names no style, and v after the paragraph has none, although the style is marked as default.
  const std::string body = CompactBody("<p class=\"x heading\">t<b class=\"y\">u</b></p>v");
  EXPECT_NE(body.find(TextRun("t", "<w:rStyle w:val=\"heading\"/>")), std::string::npos) << body;
  EXPECT_NE(body.find(TextRun("u", "<w:rStyle w:val=\"heading\"/>" + kB)), std::string::npos) << body;
  EXPECT_NE(body.find(TextRun("v")), std::string::npos) << body;
  // The styles reach the styles part.
  EXPECT_NE(Converter.GetDocxFile().StylesFile.GetXML().find("w:styleId=\"Heading\""), std::string::npos);
}

// Every suite's setup registers both families again in the same process, so a repeat must neither
// add keys nor move them. The list keeps the order of registration, with the general elements
// first and the contract keys from position 15, so registering in another order changes these
// numbers.
TEST_F(HtmlToDocx, RegistrationKeepsTheFirstClassOfAKey) {
  const TFastStringList& keys = HtmlNodeToDocxObjectFactory().Keys();
  const int count = keys.Count();
  RegisterAllHtmlNodeClasses();
  EXPECT_EQ(keys.Count(), count);
  EXPECT_EQ(keys.IndexOf("p"), 0);
  EXPECT_EQ(keys.IndexOf("td"), 13);
  EXPECT_EQ(keys.IndexOf("img"), 14);
  EXPECT_EQ(keys.IndexOf("div.contractclause"), 15);
  EXPECT_EQ(keys.IndexOf("span.mce_documentfield_date"), 23);
}

TEST_F(HtmlToDocx, NestingBeyondTheLimitEndsWithAClearError) {
  // Builds depth spans around a single x. Spans make no paragraphs, so the result stays one
  // paragraph at any depth that is allowed.
  const auto nested = [](int depth) {
    std::string html;
    for (int i = 0; i < depth; ++i) html += "<span>";
    html += "x";
    for (int i = 0; i < depth; ++i) html += "</span>";
    return html;
  };
  // The limit itself is still allowed; one level more is refused.
  EXPECT_EQ(Paragraphs(nested(MaxHtmlNestingDepth)), Strings{"x"});
  // The first depth checks the exact boundary. The second is so deep that the error has to come
  // from counting levels, before recursion could use up the stack.
  for (const int depth : {MaxHtmlNestingDepth + 1, 200000}) {
    try {
      Body(nested(depth));
      ADD_FAILURE() << depth;
    } catch (const EHtmlToDocxError& e) {
      // The message names the limit and not the depth found, so both inputs give the same text.
      EXPECT_EQ(std::string(e.what()), Format(SHtmlNestedTooDeeply, {MaxHtmlNestingDepth}));
    }
  }
  // A conversion after the failure starts afresh.
  EXPECT_EQ(Paragraphs("<p>ok</p>"), Strings{"ok"});
}

// The second result must hold its own paragraph alone, with nothing left over from the first.
TEST_F(HtmlToDocx, ConvertingAgainDiscardsTheFirstResult) {
  Body("<p>first</p>");
  EXPECT_EQ(Paragraphs("<p>second</p>"), Strings{"second"});
}

class HtmlToDocxSave : public HtmlToDocxFixture {
protected:
  // Clears what an earlier run with the same process id may have left. The folder is not created
  // here, so the first save in each test also has to make it.
  void SetUp() override {
    Folder = std::filesystem::temp_directory_path() / ("htmltodocx-" + std::to_string(::getpid()));
    std::filesystem::remove_all(Folder);
  }
  void TearDown() override {
    // Gives the owner full rights back first, since files cannot be removed from a folder that is
    // not writable. This overload throws if the folder does not exist, so each test of this suite
    // has to save something into it.
    std::filesystem::permissions(Folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    std::filesystem::remove_all(Folder);
  }
  static std::string Read(const std::filesystem::path& path) {
    // Binary mode keeps the bytes of the package as they are. A file that cannot be opened reads
    // as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path Folder;
};

// A first row that spans the table lays out on the grid the other rows make.
TEST_F(HtmlToDocxSave, PythonDocxLaysAMergedFirstRowOutOnTheGrid) {
  Converter.ConvertHtml("<table><tr><td colspan=\"2\">Head</td></tr><tr><td>a</td><td>b</td></tr></table>");
  const std::filesystem::path target = Folder / "merged.docx";
  Converter.SaveToFile(target.string());
  // python-docx returns a merged cell once for each grid column it covers, so Head appears twice
  // in a row of two columns.
  EXPECT_EQ(PythonDocxFacts(target, "--tables"), (Strings{"grid\t2", "cells\tHead\tHead", "cells\ta\tb"}));
}

// Clause HTML from outside: control characters XML does not allow are dropped and bytes that
// are no UTF-8 (and U+FFFF) become U+FFFD (else Word refuses the part), and a span counts as a browser's at
// most, so the grid stays small.
TEST_F(HtmlToDocxSave, ControlCharactersAndHugeSpansStillGiveADocumentWordReads) {
  // The literal is split after \x01 because a hex escape takes in every hex digit that follows:
  // "\x01b" would be the single character 0x1B. The byte A0 alone is not valid UTF-8, and EF BF BF
  // is U+FFFF, so two replacement characters are expected.
  Converter.ConvertHtml(std::string("<p title=\"t\x02\">a\x01" "b\xA0\xEF\xBF\xBF</p><table><tr><td colspan=\"2000000000\">x</td></tr>") +
                        "<tr><td rowspan=\"99999999\">y</td><td>z</td></tr></table>");
  const std::filesystem::path target = Folder / "hostile.docx";
  Converter.SaveToFile(target.string());
  const Strings tables = PythonDocxFacts(target, "--tables");
  ASSERT_FALSE(tables.empty());
  // The colspan of 2000000000 is cut to 1000, and that row then sets the number of grid columns,
  // as the second row needs just two.
  EXPECT_EQ(tables.front(), "grid\t1000");
  const Strings facts = PythonDocxFacts(target);
  ASSERT_FALSE(facts.empty());
  // The text is the last of the tab-separated columns. Had the line no tab, rfind would give npos,
  // and adding 1 would wrap to 0 and take the whole line.
  EXPECT_EQ(facts.front().substr(facts.front().rfind('\t') + 1), "ab\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(HtmlToDocxSave, MissingFoldersAreMadeAndAnUnreplaceableFileIsKept) {
  Converter.ConvertHtml("<p>x</p>");
  const std::filesystem::path target = Folder / "a" / "b" / "out.docx";
  Converter.SaveToFile(target.string());
  // PK are the first two bytes of a ZIP archive, which is what a docx package is.
  EXPECT_EQ(Read(target).substr(0, 2), "PK");

  // A folder of that name, and a read-only document (which the superuser may write), are
  // refused and stay as they were.
  const std::filesystem::path folder = Folder / "folder.docx";
  // The subfolder is there to show afterwards that a refused save left the contents of the folder
  // alone.
  std::filesystem::create_directories(folder / "inside");
  const std::filesystem::path locked = Folder / "locked.docx";
  { std::ofstream(locked) << "old"; }
  ::chmod(locked.c_str(), 0444);
  for (const auto& path : {folder, locked}) {
    // The superuser passes over permission bits, so mode 0444 would not stop the save and the case
    // proves nothing there.
    if (path == locked && ::geteuid() == 0) continue;
    try {
      Converter.SaveToFile(path.string());
      ADD_FAILURE() << "saved over " << path;
    } catch (const EDocxError& e) {
      // The folder around the locked file stays writable, so its permissions cannot be what causes
      // the refusal; the mode of the file itself has to be respected.
      EXPECT_EQ(std::string(e.what()), Format(SDocxFileCannotBeModified, {path.string()}));
    }
  }
  // A save that emptied or replaced the file before failing would show here.
  EXPECT_EQ(Read(locked), "old");
  EXPECT_TRUE(std::filesystem::is_directory(folder / "inside"));

  // A name without a folder.
  try {
    // A bare name has no folder part to create. This ends in an EInOutError and not in the
    // EDocxError of a target that cannot be replaced, so a caller has to expect both types.
    Converter.SaveToFile("out.docx");
    ADD_FAILURE() << "saved without a folder";
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "Unable to create directory");
  }
}

}  // namespace
