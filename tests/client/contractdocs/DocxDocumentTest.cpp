// The document, header and footer elements as written: runs and their properties, fields,
// paragraphs, the body and its section, and tables with their row spans.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "client/contractdocs/UnitDocxFile.h"
#include "platform/rtl/SysUtils.h"
#include "tests/client/contractdocs/DocxTestSupport.h"

namespace {

using docx_test::InnerLines;
using Lines = std::vector<std::string>;

// Expected on the last paragraph of a cell. The line value counts in 240ths of a line under the
// auto rule, so 276 is 1.15 lines.
const std::string kSpacingAfter0 = "<w:spacing w:after=\"0\" w:line=\"276\" w:lineRule=\"auto\"/>";

// The text goes in as it is, so a caller passes it already escaped, "&amp;" for "&". The xml:space
// attribute is expected on empty texts too.
std::string T(const std::string& escapedText) {
  return "<w:t xml:space=\"preserve\">" + escapedText + "</w:t>";
}

// Header content carries no rsid, so whole lines can be compared.
class DocxHeaderContent : public ::testing::Test {
protected:
  // The fixture is built anew for each test, so the header starts empty. The part owns what is
  // added to it, and the raw pointers below are never freed by the tests.
  TDocxHeaderFile Part;
  TDocxHeader& Header() { return Part.Header(); }
  // Adds a paragraph as well as the run, so a second call in one test would break the
  // one-paragraph rule of ParagraphLines.
  TDocxDocumentTextRun* AddRun() {
    return TDocxDocumentTextRun::AddTextRun(*Header().AddParagraph());
  }
  // The lines inside the header's only paragraph.
  Lines ParagraphLines() {
    // The checks are non-fatal because ASSERT macros need a function that returns void. The size
    // test in the return keeps the range valid when the paragraph was written as the single line
    // "<w:p/>".
    Lines lines = InnerLines(Part);
    EXPECT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "<w:p>");
    EXPECT_EQ(lines.back(), "</w:p>");
    return lines.size() < 2 ? lines : Lines(lines.begin() + 1, lines.end() - 1);
  }
};

// The run properties element is written once a character style, fonts or a font style is set. Size
// and proofing are written in the company of those but don't bring the element about by
// themselves.
TEST_F(DocxHeaderContent, RunPropertiesAreWrittenOnlyWithStylesFontsOrCharacterStyle) {
  const struct {
    const char* Name;
    // A plain function pointer, so the lambdas can't capture anything and have to do all their
    // work through the run they are given.
    void (*Build)(TDocxDocumentTextRun& run);
    Lines Expected;
  } cases[] = {
      {"plain text, escaped but for quotes",
       [](TDocxDocumentTextRun& run) { run.SetText("a<b & 'c' \"d\""); },
       {"<w:r>", T("a&lt;b &amp; 'c' \"d\""), "</w:r>"}},
      {"empty text", [](TDocxDocumentTextRun& run) { run.SetText(""); },
       {"<w:r>", T(""), "</w:r>"}},
      {"size and proofing alone are not written",
       [](TDocxDocumentTextRun& run) {
         // Both values are set, yet the expected run has no "<w:rPr>". The size shows up in the
         // fonts case below, where the fonts cause the element to be written.
         run.GetRunProperties()->SetFontSize(10);
         run.GetRunProperties()->SetProofing(false);
         run.SetText("x");
       },
       {"<w:r>", T("x"), "</w:r>"}},
      {"character style, then the font styles",
       [](TDocxDocumentTextRun& run) {
         // 1 is bold and 4 is underline. The character style is set after them but is expected
         // ahead of them, so the order of the calls doesn't decide the order in the file.
         run.GetRunProperties()->SetFontStyles(1 | 4);
         run.GetRunProperties()->GetStyle()->SetVal("Clause");
         run.SetText("x");
       },
       {"<w:r>", "<w:rPr>", "<w:rStyle w:val=\"Clause\"/>", "<w:b/>", "<w:u w:val=\"single\"/>",
        "</w:rPr>", T("x"), "</w:r>"}},
      {"fonts and size, flags above 8 ignored",
       [](TDocxDocumentTextRun& run) {
         run.GetRunProperties()->GetFonts()->SetFont("Arial");
         // The size is given in points and written in half-points, so 11 becomes 22, once for
         // ordinary and once for complex scripts.
         run.GetRunProperties()->SetFontSize(11);
         // The sum is 58, of which SetFontStyles keeps 2 for italic and 8 for strikeout. 16 and 32
         // leave no trace in the expected lines.
         run.GetRunProperties()->SetFontStyles(2 | 8 | 16 | 32);
         run.SetText("x");
       },
       {"<w:r>", "<w:rPr>", "<w:rFonts w:hint=\"default\" w:ascii=\"Arial\" w:hAnsi=\"Arial\"/>",
        "<w:i/>", "<w:strike/>", "<w:sz w:val=\"22\"/>", "<w:szCs w:val=\"22\"/>", "</w:rPr>",
        T("x"), "</w:r>"}},
      {"every font style in the schema's order",
       [](TDocxDocumentTextRun& run) {
         // Assigning the field goes round the mapping in SetFontStyles, which knows four flags.
         // 0x7F sets seven bits, one for each of the seven style elements expected.
         run.GetRunProperties()->FontStyles = 0x7F;
         run.SetText("x");
       },
       {"<w:r>", "<w:rPr>", "<w:b/>", "<w:i/>", "<w:caps/>", "<w:smallCaps/>", "<w:strike/>",
        "<w:dstrike/>", "<w:u w:val=\"single\"/>", "</w:rPr>", T("x"), "</w:r>"}},
      {"properties asked for after the text still come first",
       [](TDocxDocumentTextRun& run) {
         // The run already holds its text when the properties are first asked for.
         // WordprocessingML wants "<w:rPr>" first in a run, so the new element must go ahead of
         // the text and not be appended.
         run.SetText("x");
         run.GetRunProperties()->FontStyles = DocxFontStyleBit(dfsBold);
       },
       {"<w:r>", "<w:rPr>", "<w:b/>", "</w:rPr>", T("x"), "</w:r>"}},
  };
  // Each case builds its own part instead of using the fixture's, so no paragraph of an earlier
  // case turns up in the lines compared.
  for (const auto& c : cases) {
    TDocxHeaderFile part;
    c.Build(*TDocxDocumentTextRun::AddTextRun(*part.Header().AddParagraph()));
    // The first and last lines are the paragraph's own tags and are cut off, which leaves the run
    // for the comparison.
    Lines lines = InnerLines(part);
    ASSERT_GE(lines.size(), 2u) << c.Name;
    EXPECT_EQ(Lines(lines.begin() + 1, lines.end() - 1), c.Expected) << c.Name;
  }
}

// The style elements come from FontStyles at writing time. A second write has to replace those of
// the first, or bold would linger here and italic would appear twice.
TEST_F(DocxHeaderContent, RunPropertiesWrittenTwiceKeepOneSetOfFontStyles) {
  TDocxDocumentTextRun* run = AddRun();
  run->GetRunProperties()->FontStyles = DocxFontStyleBit(dfsBold) | DocxFontStyleBit(dfsItalic);
  run->SetText("x");
  // Writing has to happen before the styles change, since it is this first write that could leave
  // elements behind for the second one.
  const std::string first = Part.GetXML();
  run->GetRunProperties()->FontStyles = DocxFontStyleBit(dfsItalic);
  const Lines lines = ParagraphLines();
  EXPECT_EQ(lines, (Lines{"<w:r>", "<w:rPr>", "<w:i/>", "</w:rPr>", T("x"), "</w:r>"}));
  EXPECT_EQ(docx_test::CountOf(first, "<w:b/>"), 1);
}

TEST_F(DocxHeaderContent, BreaksAndPageBreaks) {
  TDocxDocumentParagraph* paragraph = Header().AddParagraph();
  // Each break is a run of its own, so two breaks give two "<w:r>" elements, not one run holding
  // both.
  paragraph->AddChild<TDocxDocumentLineBreakTextRun>();
  paragraph->AddChild<TDocxDocumentPageBreakTextRun>();
  EXPECT_EQ(ParagraphLines(),
            (Lines{"<w:r>", "<w:br/>", "</w:r>", "<w:r>", "<w:br w:type=\"page\"/>", "</w:r>"}));
}

// A field's run carries "<w:noProof/>" when something else makes its properties appear. Of the
// three fields just the bold one shows it, while the page number and the date have a bare run.
TEST_F(DocxHeaderContent, FieldsProofOnlyWhenTheirRunHasProperties) {
  TDocxDocumentParagraph* paragraph = Header().AddParagraph();
  paragraph->AddChild<TDocxDocumentFieldPageNumber>();
  auto* bold = paragraph->AddChild<TDocxDocumentFieldFileName>();
  // Bold is what brings the properties element into the file. The test never asks for
  // "<w:noProof/>", which comes along from the field itself.
  bold->GetRun()->GetRunProperties()->SetFontStyles(1);
  auto* date = paragraph->AddChild<TDocxDocumentFieldDate>();
  // The month name is spelled "mmmm" in this format and "MMMM" in the field's instruction. The
  // quotes round the latter are escaped in the expected lines because they stand inside an
  // attribute.
  const std::string today = FormatDateTime("mmmm d, yyyy", Now());
  EXPECT_EQ(date->GetRun()->GetTextElement()->Text(), today);
  EXPECT_EQ(ParagraphLines(),
            (Lines{"<w:fldSimple w:instr=\"PAGE \\* MERGEFORMAT\">", "<w:r>", T("1"), "</w:r>",
                   "</w:fldSimple>",
                   "<w:fldSimple w:instr=\"FILENAME \\* MERGEFORMAT\">", "<w:r>", "<w:rPr>",
                   "<w:b/>", "<w:noProof/>", "</w:rPr>", T("Document1"), "</w:r>",
                   "</w:fldSimple>",
                   "<w:fldSimple w:instr=\"DATE \\@ &quot;MMMM d, yyyy&quot;\">", "<w:r>",
                   T(today), "</w:r>", "</w:fldSimple>"}));
}

// The first two cases differ in one point: a paragraph that was never touched has no children and
// closes itself, while one whose properties were asked for but have nothing to say is written as a
// start and an end tag.
TEST_F(DocxHeaderContent, ParagraphPropertiesAndTheirOrder) {
  const struct {
    const char* Name;
    void (*Build)(TDocxHeader& header);
    Lines Expected;
  } cases[] = {
      {"never touched: an empty element",
       [](TDocxHeader& header) { header.AddParagraph(); }, {"<w:p/>"}},
      {"left alignment only: no properties written",
       [](TDocxHeader& header) { header.AddParagraph()->GetParagraphProperties()->SetAlignment(0); },
       {"<w:p>", "</w:p>"}},
      {"centred",
       [](TDocxHeader& header) { header.AddParagraph()->GetParagraphProperties()->SetAlignment(1); },
       {"<w:p>", "<w:pPr>", "<w:jc w:val=\"center\"/>", "</w:pPr>", "</w:p>"}},
      {"right",
       [](TDocxHeader& header) { header.AddParagraph()->GetParagraphProperties()->SetAlignment(2); },
       {"<w:p>", "<w:pPr>", "<w:jc w:val=\"right\"/>", "</w:pPr>", "</w:p>"}},
      {"justified is written both",
       [](TDocxHeader& header) { header.AddParagraph()->GetParagraphProperties()->SetAlignment(3); },
       {"<w:p>", "<w:pPr>", "<w:jc w:val=\"both\"/>", "</w:pPr>", "</w:p>"}},
      {"indented",
       [](TDocxHeader& header) {
         // Left is the default and gives no "<w:jc>", so here the indent alone makes the
         // properties appear. 720 twentieths of a point are half an inch.
         TDocxDocumentParagraphProperties* properties =
             header.AddParagraph()->GetParagraphProperties();
         properties->SetAlignment(0);
         properties->GetIndent()->SetLeft(720);
       },
       {"<w:p>", "<w:pPr>", "<w:ind w:left=\"720\"/>", "</w:pPr>", "</w:p>"}},
      {"list item: style, numbering, alignment",
       [](TDocxHeader& header) {
         // The alignment is set before the level and the number but is expected after them. The
         // style name is never set here, as the list paragraph supplies it.
         auto* item = header.AddParagraph<TDocxDocumentListParagraph>();
         item->GetParagraphProperties()->SetAlignment(1);
         // Levels count from zero in "<w:ilvl>", so 2 is the third level. It is written unchanged.
         item->SetLevel(2);
         item->SetNumberID(3);
         TDocxDocumentTextRun::AddTextRun(*item)->SetText("x");
       },
       {"<w:p>", "<w:pPr>", "<w:pStyle w:val=\"ListParagraph\"/>", "<w:numPr>", "<w:ilvl w:val=\"2\"/>",
        "<w:numId w:val=\"3\"/>", "</w:numPr>", "<w:jc w:val=\"center\"/>", "</w:pPr>",
        "<w:r>", T("x"), "</w:r>", "</w:p>"}},
      {"list item with its defaults",
       [](TDocxHeader& header) {
         // Asking for the number properties is enough to have them written, with level 1 and
         // number 1 when neither is set.
         header.AddParagraph<TDocxDocumentListParagraph>()->GetParagraphProperties()
             ->GetNumberProperties();
       },
       {"<w:p>", "<w:pPr>", "<w:pStyle w:val=\"ListParagraph\"/>", "<w:numPr>",
        "<w:ilvl w:val=\"1\"/>", "<w:numId w:val=\"1\"/>", "</w:numPr>", "</w:pPr>", "</w:p>"}},
  };
  for (const auto& c : cases) {
    TDocxHeaderFile part;
    c.Build(part.Header());
    EXPECT_EQ(InnerLines(part), c.Expected) << c.Name;
  }
}

// The indexes 0 to 3 stand for left, centred, right and justified, and each must survive the way
// into the written value and back.
TEST(DocxAlignment, ValuesReadBackAndUnknownValuesAreLeft) {
  auto alignment = TDocxObject::New<TDocxDocumentParagraphAlignment>();
  for (int index = 0; index < 4; ++index) {
    alignment->SetAlignment(index);
    EXPECT_EQ(alignment->GetAlignment(), index);
  }
  // SetVal stores a text past the mapping of SetAlignment. "distribute" is none of the four values
  // known here, so it reads back as left and, like left, isn't written.
  alignment->SetVal("distribute");
  EXPECT_EQ(alignment->GetAlignment(), daLeft);
  EXPECT_FALSE(alignment->IsWritten());
}

// The upper bound is 0x7FFFFFFF, itself excluded, so the highest value allowed is 7FFFFFFE. Small
// values need leading zeros to fill the eight digits.
TEST(DocxRsid, EightUpperCaseHexDigitsBelowTheLargestInteger) {
  const std::regex form("[0-9A-F]{8}");
  for (int i = 0; i < 2000; ++i) {
    const std::string rsid = NewDocxRsid();
    // The form is asserted before the conversion, because std::stoul throws on a text without
    // leading hex digits. ASSERT also ends the loop at the first bad value instead of reporting up
    // to 2000.
    ASSERT_TRUE(std::regex_match(rsid, form)) << rsid;
    ASSERT_LT(std::stoul(rsid, nullptr, 16), 2147483647ul) << rsid;
  }
}

class DocxBody : public ::testing::Test {
protected:
  TDocxDocumentFile Part;
  TDocxDocumentBody& Body() { return *Part.Document().Body(); }
  // The test doesn't choose this value, so expected lines are put together from what the section
  // holds.
  std::string Rsid() { return Body().SectionProperties()->GetRsid(); }
};

// The section exists without being asked for and already carries its rsid. XmlLines keeps the
// declaration and the root element, which InnerLines leaves out in the other tests.
TEST_F(DocxBody, AnEmptyBodyHoldsOnlyItsSection) {
  const Lines lines = docx_test::XmlLines(Part.GetXML());
  EXPECT_EQ(lines, (Lines{docx_test::kXmlDeclaration,
                          "<w:document " + docx_test::kDeclareW +
                              " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                              "relationships\">",
                          "<w:body>", "<w:sectPr w:rsidR=\"" + Rsid() + "\"/>", "</w:body>",
                          "</w:document>"}));
}

// The count of six includes one paragraph the test never adds. The outer cell holds just a nested
// table, and a cell has to end with a paragraph, so writing supplies one, with the section's rsid
// too.
TEST_F(DocxBody, BodyParagraphsAndRowsCarryTheSectionRsidAndTheSectionComesLast) {
  TDocxDocumentParagraph* paragraph = Body().AddParagraph();
  TDocxDocumentTextRun::AddTextRun(*paragraph)->SetText("p");
  TDocxDocumentTable* table = Body().AddTable();
  TDocxDocumentTableCell* cell = table->AddRow()->AddCell();
  // The nested table is reached through a cell and not through the body, so the rsid has to be
  // handed down from the outer table.
  TDocxDocumentTable* nested = cell->AddTable();
  nested->AddRow()->AddCell()->AddParagraph();
  EXPECT_EQ(paragraph->GetRsid(), Rsid());
  EXPECT_EQ(nested->RowRsid, Rsid());

  const std::string xml = Part.GetXML();
  const std::string rsidR = "w:rsidR=\"" + Rsid() + "\"";
  // The paragraph, two rows, two cell paragraphs and the section.
  EXPECT_EQ(docx_test::CountOf(xml, rsidR), 6) << xml;
  const Lines inner = InnerLines(Part);
  // The checks below index from both ends, so a shorter list has to stop the test here.
  ASSERT_GE(inner.size(), 3u);
  EXPECT_EQ(inner[0], "<w:body>");
  EXPECT_EQ(inner[1], "<w:p " + rsidR + ">");
  // The last line is "</w:body>", which puts the section one before it. The schema requires the
  // section to be the body's last child.
  EXPECT_EQ(inner[inner.size() - 2], "<w:sectPr " + rsidR + "/>");
}

// Word shows a first-page header only if the section has "<w:titlePg/>". The element isn't set by
// the test, it follows from a reference of type "first".
TEST_F(DocxBody, ATitlePageFollowsTheReferencesWhenOneIsForTheFirstPage) {
  TDocxDocumentSectionProperties* section = Body().SectionProperties();
  section->AddHeaderReference("default", "rId3");
  section->AddFooterReference("default", "rId4");
  const Lines withoutFirst = InnerLines(Part);
  EXPECT_EQ(withoutFirst,
            (Lines{"<w:body>", "<w:sectPr w:rsidR=\"" + Rsid() + "\">",
                   "<w:headerReference w:type=\"default\" r:id=\"rId3\"/>",
                   "<w:footerReference w:type=\"default\" r:id=\"rId4\"/>", "</w:sectPr>",
                   "</w:body>"}));
  // Added after a write, so the title page must be worked out afresh and must not be fixed by the
  // first output.
  section->AddHeaderReference("first", "rId5");
  const Lines withFirst = InnerLines(Part);
  // Two lines each for the body and the section, three references and the title page make eight.
  // The first-page header comes after the default footer, in the order of the calls.
  ASSERT_EQ(withFirst.size(), 8u);
  EXPECT_EQ(withFirst[4], "<w:headerReference w:type=\"first\" r:id=\"rId5\"/>");
  EXPECT_EQ(withFirst[5], "<w:titlePg/>");
}

// A compact picture of a table after writing: one text per row, a letter per cell: R starts a
// vertical merge, C continues one, - has none.
std::vector<std::string> MergeShape(TDocxDocumentTable& table) {
  std::vector<std::string> shape;
  for (int r = 0; r < table.Children().Count(); ++r) {
    // A table's children also include things other than rows, such as its properties, and the cast
    // yields null for those.
    auto* row = dynamic_cast<TDocxDocumentTableRow*>(table.Children().Items(r));
    if (!row) continue;
    std::string cells;
    for (int c = 0; c < row->Children().Count(); ++c) {
      // The cast is unchecked, so it relies on a row having nothing but cells as children.
      auto* cell = static_cast<TDocxDocumentTableCell*>(row->Children().Items(c));
      const auto merge = cell->GetCellProperties()->GetVerticalMerge()->GetMerge();
      cells += merge == dvmRestart ? 'R' : merge == dvmContinue ? 'C' : '-';
    }
    shape.push_back(cells);
  }
  return shape;
}

// The spans name just the cells a caller adds, as in HTML, and writing inserts the continuations.
// In {{2}, {2}, {1}} row two starts with the continuation of the first span, which pushes its own
// cell to the second position. Row three keeps its cell first and continues that second span after
// it. In {{1, 3}, {}, {1, 1}} the empty row has no first cell to stand behind, so it holds a lone
// C.
TEST(DocxTable, RowSpansBecomeContinuationCellsAtTheSamePosition) {
  const struct {
    const char* Name;
    std::vector<std::vector<int>> RowSpans;  // per row, the row span of each cell
    std::vector<std::string> Expected;
  } cases[] = {
      {"a span of 2 before another cell", {{2, 1}, {1}}, {"R-", "C-"}},
      {"a span past the last row stops there", {{3}, {1}}, {"R", "C-"}},
      {"a span in the second position, short row", {{1, 2}, {1}}, {"-R", "-C"}},
      {"an empty row takes the continuation last", {{1, 3}, {}, {1, 1}}, {"-R", "C", "-C-"}},
      {"two spans side by side", {{2, 2}, {}}, {"RR", "CC"}},
      {"a span that starts in a continued row", {{2}, {2}, {1}}, {"R", "CR", "-C"}},
      {"no spans", {{1, 1}, {1, 1}}, {"--", "--"}},
  };
  for (const auto& c : cases) {
    TDocxHeaderFile part;
    TDocxDocumentTable* table = part.Header().AddTable();
    for (const auto& spans : c.RowSpans) {
      TDocxDocumentTableRow* row = table->AddRow();
      for (int span : spans) row->AddCell()->GetCellProperties()->SetRowSpan(span);
    }
    // Writing is the step that adds the continuation cells, so the shape can't be read before it.
    part.GetXML();
    EXPECT_EQ(MergeShape(*table), c.Expected) << c.Name;
    part.GetXML();  // a second write adds nothing
    EXPECT_EQ(MergeShape(*table), c.Expected) << c.Name << " (written twice)";
  }
}

// The first row covers 2 + 1 = 3 grid columns, and three shares of 3120 make up a text width of
// 9360 twentieths of a point, which is 6.5 inches.
TEST(DocxTable, TheWrittenTableWithASpanGridSpansAndCellParagraphs) {
  TDocxHeaderFile part;
  TDocxDocumentTable* table = part.Header().AddTable();
  TDocxDocumentTableRow* first = table->AddRow();
  TDocxDocumentTableCell* spanning = first->AddCell();
  // The continuation cell has to repeat this grid span. Without it the second row would cover two
  // columns and "C" would slide under the wrong one.
  spanning->GetCellProperties()->GetGridSpan()->SetSpan(2);
  spanning->GetCellProperties()->SetRowSpan(2);
  TDocxDocumentParagraph* a1 = spanning->AddParagraph();
  // This paragraph isn't the last in its cell, so its 120 stays, while the paragraph holding "A"
  // gets 0.
  a1->GetParagraphProperties()->GetSpacing()->SetAfter("120");
  TDocxDocumentTextRun::AddTextRun(*spanning->AddParagraph())->SetText("A");
  // No paragraph is added here, yet the written cell has an empty one, because a cell without a
  // paragraph isn't valid.
  TDocxDocumentTableCell* plain = first->AddCell();
  plain->GetCellProperties()->GetWidth()->SetAttribute("type", "dxa");
  plain->GetCellProperties()->GetWidth()->SetAttribute("w", "2000");
  // The row is given one cell, and "C" is still expected second, behind the continuation of the
  // cell above.
  TDocxDocumentTextRun::AddTextRun(*table->AddRow()->AddCell()->AddParagraph())->SetText("C");

  EXPECT_EQ(InnerLines(part),
            (Lines{"<w:tbl>", "<w:tblPr>", "<w:tblW w:type=\"auto\" w:w=\"0\"/>", "</w:tblPr>",
                   // one grid column per column the rows cover, sharing the text width
                   "<w:tblGrid>", "<w:gridCol w:w=\"3120\"/>", "<w:gridCol w:w=\"3120\"/>",
                   "<w:gridCol w:w=\"3120\"/>", "</w:tblGrid>",
                   "<w:tr>",
                   "<w:tc>", "<w:tcPr>", "<w:gridSpan w:val=\"2\"/>",
                   "<w:vMerge w:val=\"restart\"/>", "</w:tcPr>",
                   // only the last paragraph loses its spacing after
                   "<w:p>", "<w:pPr>",
                   "<w:spacing w:after=\"120\" w:line=\"276\" w:lineRule=\"auto\"/>", "</w:pPr>",
                   "</w:p>",
                   "<w:p>", "<w:pPr>", kSpacingAfter0, "</w:pPr>", "<w:r>", T("A"), "</w:r>",
                   "</w:p>", "</w:tc>",
                   "<w:tc>", "<w:tcPr>", "<w:tcW w:type=\"dxa\" w:w=\"2000\"/>", "</w:tcPr>",
                   "<w:p>", "<w:pPr>", kSpacingAfter0, "</w:pPr>", "</w:p>", "</w:tc>",
                   "</w:tr>",
                   "<w:tr>",
                   "<w:tc>", "<w:tcPr>", "<w:gridSpan w:val=\"2\"/>",
                   "<w:vMerge w:val=\"continue\"/>", "</w:tcPr>",
                   "<w:p>", "<w:pPr>", kSpacingAfter0, "</w:pPr>", "</w:p>", "</w:tc>",
                   "<w:tc>", "<w:p>", "<w:pPr>", kSpacingAfter0, "</w:pPr>", "<w:r>", T("C"),
                   "</w:r>", "</w:p>", "</w:tc>",
                   "</w:tr>", "</w:tbl>"}));
}

// The properties are written on their own, with no table or part round them. The width element is
// never set and appears all the same, as "auto" with 0.
TEST(DocxTable, TablePropertiesBordersAndMargins) {
  auto properties = TDocxObject::New<TDocxDocumentTableProperties>();
  properties->SetAlignment(1);
  // Style and size are set once and go to six borders, the inner two included. The size counts in
  // eighths of a point, so 8 is one point.
  properties->GetBorders()->SetBorderStyle("double");
  properties->GetBorders()->SetBorderSize(8);
  properties->GetCellMargins()->SetMargins(108);
  properties->GetStyle()->SetVal("DefaultTableStyle");
  TFastXMLWriter writer;
  properties->WriteXml(writer);
  const Lines lines = docx_test::XmlLines(writer.GetXML());
  // The schema's order: the style first, whenever it was set.
  Lines expected = {"<w:tblPr>", "<w:tblStyle w:val=\"DefaultTableStyle\"/>", "<w:tblW w:type=\"auto\" w:w=\"0\"/>",
                    "<w:jc w:val=\"center\"/>", "<w:tblBorders>"};
  for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
    expected.push_back(std::string("<w:") + side +
                       " w:val=\"double\" w:sz=\"8\" w:space=\"0\" w:color=\"auto\"/>");
  expected.push_back("</w:tblBorders>");
  expected.push_back("<w:tblCellMar>");
  // Margins have four sides where the borders have six, since the inner lines have no margin of
  // their own.
  for (const char* side : {"top", "left", "bottom", "right"})
    expected.push_back(std::string("<w:") + side + " w:w=\"108\" w:type=\"dxa\"/>");
  expected.push_back("</w:tblCellMar>");
  expected.push_back("</w:tblPr>");
  EXPECT_EQ(lines, expected);
}

// One column is the default and needs no element, so a value that isn't a number both reads as 1
// and stays out of the file. A span of 3 is written.
TEST(DocxTable, AnUnusableGridSpanReadsAsOne) {
  auto span = TDocxObject::New<TDocxDocumentTableCellGridSpan>();
  span->SetVal("two");
  EXPECT_EQ(span->GetSpan(), 1);
  EXPECT_FALSE(span->IsWritten());
  span->SetSpan(3);
  EXPECT_TRUE(span->IsWritten());
}

}  // namespace
