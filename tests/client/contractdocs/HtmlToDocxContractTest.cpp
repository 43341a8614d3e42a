// The contract HTML in Word: numbered clauses and their restarts, continuation paragraphs,
// page breaks, the borderless header and footer tables and the document fields; and a whole
// contract read back by python-docx.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/client/contractdocs/HtmlToDocxTestSupport.h"

namespace {

using namespace docx_test;
using Strings = std::vector<std::string>;

// Feeds contract-clause HTML to the converter and checks the document part, first through short
// paragraph summaries and at the end through a saved file read back by Python. Small helpers nest
// clause, paragraph and root markup into one string, which the fixture converts before the written
// part is reduced to text. Two tests watch the conversion through the node event, and two add
// headers and footers afterwards, because the section properties they need belong to the converted
// document. A conversion therefore has to come before any look at the file, its section or its
// numbering.
std::string ClauseDiv(const std::string& content, bool numbered = true, bool indented = false) {
  return std::string("<div class=\"ContractClause\" indented=\"") + (indented ? "1" : "0") + "\" numbered=\"" +
         (numbered ? "1" : "0") + "\">" + content + "</div>";
}
// The text goes in unescaped, so a caller may pass markup, as P("<b>Sites</b>") does further down.
std::string P(const std::string& text) { return "<p>" + text + "</p>"; }
std::string Root(const std::string& content) {
  return "<div class=\"ContractClauseDocumentRoot\">" + content + "</div>";
}
// The block is empty, so its position among the siblings is what counts: clauses after it in the
// same parent take the new numbering, those before it keep theirs.
const std::string kRestart = "<div class=\"ContractClauseRestartNumbering\"></div>";
const std::string kPageBreak = "<div class=\"ContractClausePageBreak\"></div>";

class ContractHtmlToDocx : public HtmlToDocxFixture {};

// In the summaries n2.1 means numbering instance 2, level 1. A clause's first paragraph carries
// the number and later ones are indented by 720 twentieths of a point per level, so a continuation
// at level 0 gives i720 and one at level 1 gives i1440. After a restart inside a clause the
// sub-clauses use instance 3, while the next outer clause goes back to n2.0.
TEST_F(ContractHtmlToDocx, ClausesNumberTheirParagraphsAndIndentTheirContinuations) {
  const struct {
    const char* Name;
    std::string Html;
    Strings Expected;
  } cases[] = {
      {"numbered clauses and a sub-clause, continuations lined up with the text",
       Root(ClauseDiv(P("one") + P("one b") + P("one c") + ClauseDiv(P("sub") + P("sub b"))) + ClauseDiv(P("two"))),
       {"n2.0 one", "i720 one b", "i720 one c", "n2.1 sub", "i1440 sub b", "n2.0 two"}},
      {"a restart between clauses", Root(ClauseDiv(P("1")) + ClauseDiv(P("2")) + kRestart + ClauseDiv(P("3") + ClauseDiv(P("3.1")))),
       {"n2.0 1", "n2.0 2", "n3.0 3", "n3.1 3.1"}},
      {"a restart inside a clause reaches only the later sub-clauses",
       Root(ClauseDiv(P("a") + ClauseDiv(P("a1")) + kRestart + ClauseDiv(P("a2") + ClauseDiv(P("a2x")))) + ClauseDiv(P("b"))),
       {"n2.0 a", "n2.1 a1", "n3.1 a2", "n3.2 a2x", "n2.0 b"}},
      {"an indented unnumbered clause", Root(ClauseDiv(P("x") + P("y") + ClauseDiv(P("z"), false, true), false, true)),
       {"i720 x", "i720 y", "i1440 z"}},
      {"neither numbered nor indented, missing attributes alike",
       "<div class=\"ContractClause\"><p>x</p><p>y</p></div>" + ClauseDiv(P("z"), false), {"x", "y", "z"}},
      {"bare first text shares the number", Root(ClauseDiv("bare" + P("next"))), {"n2.0 bare", "i720 next"}},
      {"a first table follows the empty numbered paragraph",
       Root(ClauseDiv("<table><tr><td>t</td></tr></table>" + P("next"))), {"n2.0", "t", "i720 next"}},
      {"the first p aligns the clause paragraph, its padding is ignored",
       Root(ClauseDiv("<p style=\"text-align:center; padding-left:30px\">x</p>")), {"n2.0 jccenter x"}},
      {"a page break block ends the paragraph before it", Root(ClauseDiv(P("a")) + kPageBreak + ClauseDiv(P("b"))),
       {"n2.0 a [page]", "n2.0 b"}},
      {"a page break block after a table gets a paragraph of its own",
       Root("<table><tr><td>a</td></tr></table>" + kPageBreak), {"a", "[page]"}},
      {"deeper than the nine levels: no indentation", [] {
         // The wrapping goes from the inside out: the first pass makes the deepest clause. Ten
         // passes give levels 0 to 9, so the text lands on level 9, one past the last of the nine
         // levels 0 to 8, and its continuation gets i0 instead of a further step of 720.
         std::string html = P("deep") + P("more");
         for (int i = 0; i < 10; ++i) html = ClauseDiv(html);
         return Root(html);
       }(),
       {"n2.9 deep", "i0 more"}},
  };
  for (const auto& c : cases) {
    const Strings paragraphs = Paragraphs(c.Html);
    // Only the last paragraphs matter where the wrapping clauses make paragraphs of their own.
    const size_t skip = paragraphs.size() > c.Expected.size() && c.Expected.front().rfind("n2.9", 0) == 0
                            ? paragraphs.size() - c.Expected.size()
                            : 0;
    // Apart from the deep case the whole list is compared, so a surplus paragraph fails as surely
    // as a missing one. If there are fewer paragraphs than expected the skip stays 0, and the
    // subtraction of the two sizes cannot wrap around.
    EXPECT_EQ(Strings(paragraphs.begin() + static_cast<long>(skip), paragraphs.end()), c.Expected) << c.Name;
  }

  // Each restart is a new definition and instance.
  Body(Root(ClauseDiv(P("1")) + kRestart + ClauseDiv(P("2")) + kRestart + ClauseDiv(P("3"))));
  // Two definitions are there without any restart and each of the two restarts adds one, which
  // makes 4. The blank at the end of the searched text keeps w:abstractNumId elements out of the
  // count.
  EXPECT_EQ(CountOf(Numbering(), "<w:abstractNum "), 4);
}

TEST_F(ContractHtmlToDocx, AnUnnumberedClauseIsNoListParagraph) {
  std::vector<const THtmlNodeToDocxObjectDivContractClauseContent*> clauses;
  // The handler runs during ConvertHtml for converted nodes of every kind, so the cast below picks
  // out the clauses. It refers to locals of this test, so no conversion may follow once the test
  // body has ended; the fixture and its converter are built anew for each test.
  Converter.OnNodeConverted = [&](THtmlToDocxReader&, THtmlNodeToDocxObject& node) {
    auto* clause = dynamic_cast<THtmlNodeToDocxObjectDivContractClauseContent*>(&node);
    if (!clause) return;
    EXPECT_EQ(clause->GetDocxParagraph(), clause->DocxObject);
    if (clause->Numbered) {
      EXPECT_NE(clause->GetDocxListParagraph(), nullptr);
      return;
    }
    // Asking an unnumbered clause for its list paragraph has to throw. A plain return, even of
    // null, reaches the failure line.
    try {
      clause->GetDocxListParagraph();
      ADD_FAILURE() << "a list paragraph of an unnumbered clause";
    } catch (const EHtmlToDocxError& e) {
      EXPECT_STREQ(e.what(), SContractClauseNotNumbered);
    }
  };
  // One numbered and one unnumbered clause, so that both branches of the handler are taken.
  Body(ClauseDiv(P("a")) + ClauseDiv(P("b"), false));
}

// A field copies the run formatting of the sibling before it, even against its own style: the page
// number stays bold despite font-weight:normal. With no sibling before it, the date takes the
// italics of the element around it.
TEST_F(ContractHtmlToDocx, FieldsTakeThePreviousSiblingsFormattingAndReachTheEvent) {
  std::vector<std::string> converted;
  Converter.OnNodeConverted = [&](THtmlToDocxReader&, THtmlNodeToDocxObject& node) {
    if (auto* field = dynamic_cast<TDocxDocumentField*>(node.DocxObject)) {
      converted.push_back(field->GetInstruction());
      // The run's text is changed while the conversion is still going on, and the checks below
      // want the new text in the written body, as a caller does to show the real file name.
      if (dynamic_cast<TDocxDocumentFieldFileName*>(field)) field->GetRun()->SetText("contract.docx");
    }
  };
  const std::string body = CompactBody(
      "<p><b>bold</b><span class=\"mce_DocumentField_PageNumber x\" style=\"font-weight:normal\">placeholder</span></p>"
      "<p><i><span class=\"mce_DocumentField_Date\"><b>placeholder</b></span></i></p>"
      "<p>file <span class=\"mce_DocumentField_FileName\">placeholder</span></p>");
  // The double blank is no slip: the text "file " ends in one blank and the summary puts another
  // between its words. The text a field shows is left out of the summary.
  EXPECT_EQ(ParagraphSummaries(body), (Strings{"bold {PAGE}", "{DATE}", "file  {FILENAME}"}));
  EXPECT_NE(body.find("<w:fldSimple w:instr=\"PAGE \\* MERGEFORMAT\"><w:r><w:rPr><w:b/><w:noProof/>"), std::string::npos) << body;
  EXPECT_NE(body.find("<w:fldSimple w:instr=\"DATE \\@ &quot;MMMM d, yyyy&quot;\"><w:r><w:rPr><w:i/><w:noProof/>"), std::string::npos) << body;
  // Whatever the HTML holds inside a field span is dropped, nested elements included.
  EXPECT_EQ(body.find("placeholder"), std::string::npos) << body;
  EXPECT_EQ(body.find("Document1"), std::string::npos) << body;
  EXPECT_NE(body.find("contract.docx"), std::string::npos) << body;
  // The instructions arrive in document order and unescaped; the quotation marks become &quot;
  // only in the written XML.
  EXPECT_EQ(converted, (Strings{"PAGE \\* MERGEFORMAT", "DATE \\@ \"MMMM d, yyyy\"", "FILENAME \\* MERGEFORMAT"}));
}

const std::string kHeaderHtml =
    "<table class=\"ContractHeaderFooter\"><tr>"
    "<td class=\"ContractHeaderFooter\" style=\"text-align: left\"></td>"
    "<td class=\"ContractHeaderFooter\" style=\"text-align: center\">Title <span "
    "class=\"mce_DocumentField_PageNumber\">1</span></td>"
    "<td class=\"ContractHeaderFooter\" style=\"text-align: right\"></td></tr></table>";

// Runs the same checks for headers and footers, with the first page showing the content or
// suppressing it. Either way two parts are expected, first the default one and then the one for
// the first page.
TEST_F(ContractHtmlToDocx, HeadersAndFootersForTheFirstPageShownOrSuppressed) {
  using TAdd = void (*)(THtmlToDocxConverter&, TDocxDocumentSectionProperties&, const std::string&, bool);
  const struct {
    const char* Name;
    TAdd Add;
    bool Header;
  } kinds[] = {{"headers", AddDocxHeaders, true}, {"footers", AddDocxFooters, false}};
  for (const auto& kind : kinds)
    for (const bool showOnFirstPage : {true, false}) {
      SCOPED_TRACE(std::string(kind.Name) + (showOnFirstPage ? " shown on the first page" : " not on the first page"));
      // Converting again for every combination starts a new document, so the part count is 2 each
      // time and does not add up. The references to the file and its section are taken after this
      // call for the same reason.
      Converter.ConvertHtml(Root(ClauseDiv(P("body text"))));
      TDocxFile& file = Converter.GetDocxFile();
      TDocxDocumentSectionProperties& section = *file.DocumentFile.Document().Body()->SectionProperties();
      kind.Add(Converter, section, kHeaderHtml, showOnFirstPage);

      const int count = kind.Header ? file.HeaderFiles.Count() : file.FooterFiles.Count();
      // An assertion that ends the test, because parts 0 and 1 are read below.
      ASSERT_EQ(count, 2);
      // The stated return type yields a reference to the common base; a deduced one would drop the
      // reference and copy the part.
      const auto part = [&](int i) -> const TDocxInternalFile& {
        if (kind.Header) return file.HeaderFiles.Items(i);
        return file.FooterFiles.Items(i);
      };
      const auto relationshipId = [&](int i) {
        return kind.Header ? file.HeaderFiles.Items(i).Relationship->GetId() : file.FooterFiles.Items(i).Relationship->GetId();
      };
      const std::string third = Compact(ContentText(part(0)));
      EXPECT_EQ(ParagraphSummaries(third), (Strings{"", "jccenter Title  {PAGE}", ""}));
      EXPECT_EQ(CountOf(third, "w:val=\"none\" w:sz=\"0\""), 6) << third;
      // Three equal cells of 3192 twentieths of a point, 9576 together.
      EXPECT_EQ(CountOf(third, "<w:tcW w:type=\"dxa\" w:w=\"3192\"/>"), 3) << third;
      const std::string first = Compact(ContentText(part(1)));
      if (showOnFirstPage) EXPECT_EQ(first, third);
      else EXPECT_EQ(first, "<w:p/>");

      const std::string element = kind.Header ? "headerReference" : "footerReference";
      // ContentText leaves the section properties out, and the header and footer references stand
      // there, so the complete XML is appended for the search.
      const std::string document = Compact(ContentText(file.DocumentFile)) + file.DocumentFile.GetXML();
      EXPECT_NE(document.find("<w:" + element + " w:type=\"default\" r:id=\"" + relationshipId(0) + "\"/>"), std::string::npos) << document;
      EXPECT_NE(document.find("<w:" + element + " w:type=\"first\" r:id=\"" + relationshipId(1) + "\"/>"), std::string::npos) << document;
      // Expected in both cases: without titlePg Word ignores the first-page reference, and a
      // suppressed first page would show the default header instead of the empty one.
      EXPECT_NE(document.find("<w:titlePg/>"), std::string::npos);
    }
}

TEST_F(ContractHtmlToDocx, AConvertedContractOpensInPythonDocx) {
  Converter.ConvertHtml(Root(ClauseDiv(P("Scope") + P("The works.") + ClauseDiv(P("<b>Sites</b>"))) + kRestart +
                             ClauseDiv(P("Price")) + "<table><tr><td colspan=\"2\">Item</td></tr></table>" + kPageBreak));
  TDocxDocumentSectionProperties& section = *Converter.GetDocxFile().DocumentFile.Document().Body()->SectionProperties();
  AddDocxHeaders(Converter, section, kHeaderHtml, false);
  AddDocxFooters(Converter, section, kHeaderHtml, true);
  // The process id keeps test runs going on at the same time out of each other's folder.
  // SaveToFile makes the folder itself.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("contractdocx-" + std::to_string(::getpid()));
  const std::filesystem::path target = folder / "contract.docx";
  Converter.SaveToFile(target.string());

  const Strings facts = PythonDocxFacts(target);
  // The facts are already in memory here, so the folder can go before the checks, and a failed
  // check leaves nothing behind.
  std::filesystem::remove_all(folder);
  const auto has = [&facts](const std::string& fact) {
    for (const auto& line : facts)
      if (line == fact) return true;
    return false;
  };
  std::string all;
  for (const auto& line : facts) all += line + "\n";
  // The third column is level/instance, the reverse of the summaries: 0/2 here is n2.0 there.
  // Price comes after the restart and so shows 0/3.
  EXPECT_TRUE(has("p\tListParagraph\t0/2\tNone\tScope")) << all;
  EXPECT_TRUE(has("p\t\t\tNone\tThe works.")) << all;
  EXPECT_TRUE(has("p\tListParagraph\t1/2\tNone\tSites")) << all;
  EXPECT_TRUE(has("r\tSites\tTrue\tNone\tNone\t\tNone")) << all;
  EXPECT_TRUE(has("p\tListParagraph\t0/3\tNone\tPrice")) << all;
  EXPECT_TRUE(has("row\t0\t:2:Item")) << all;
  EXPECT_TRUE(has("section\t0\tTrue")) << all;
  // The suppressed first-page header holds one empty paragraph; the others hold only tables.
  EXPECT_TRUE(has("first_page_header.p\t\t\tNone\t")) << all;
}

}  // namespace
