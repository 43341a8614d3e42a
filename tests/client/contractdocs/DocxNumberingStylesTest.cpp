// The numbering part (list definitions and their instances) and the styles part (from the
// text styles, and the one table style).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/contractdocs/UnitDocxFile.h"
#include "tests/client/contractdocs/DocxTestSupport.h"

namespace {

using docx_test::CountOf;
using docx_test::InnerLines;
using Lines = std::vector<std::string>;

// The lines from the first one equal to first up to and including the next one equal to last.
Lines Slice(const Lines& lines, const std::string& first, const std::string& last) {
  // The inner scan starts at the found line itself, so equal first and last give a slice of one
  // line. When last never follows, the outer loop looks for a later first and in the end falls
  // through to the empty list.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != first) continue;
    for (size_t j = i; j < lines.size(); ++j)
      if (lines[j] == last) return Lines(lines.begin() + i, lines.begin() + j + 1);
  }
  return {};
}

// The lines that start with the prefix, in order.
Lines Starting(const Lines& lines, const std::string& prefix) {
  Lines result;
  // rfind with position 0 can match only at the start of the line, which makes it a starts-with
  // test. Callers end the prefix with a space where one tag name begins another: "<w:num " leaves
  // out "<w:numbering" and "<w:numFmt".
  for (const std::string& line : lines)
    if (line.rfind(prefix, 0) == 0) result.push_back(line);
  return result;
}

TEST(DocxNumbering, AFreshPartHoldsBulletsAndDecimalsWithTheirInstances) {
  TDocxNumberingFile part;
  const std::string xml = part.GetXML();
  const Lines lines = docx_test::XmlLines(xml);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "<w:numbering " + docx_test::kDeclareW + ">");
  EXPECT_EQ(CountOf(xml, "xmlns"), 1);
  // Two definitions of nine levels each, 0 to 8. The blank in the pattern keeps "<w:lvlText" out
  // of the count.
  EXPECT_EQ(CountOf(xml, "<w:lvl "), 18);
  EXPECT_EQ(Starting(lines, "<w:abstractNum "),
            (Lines{"<w:abstractNum w:abstractNumId=\"0\">", "<w:abstractNum w:abstractNumId=\"1\">"}));
  // Instances count from 1 while definitions count from 0, so instance n points at definition n -
  // 1 here. In WordprocessingML a numId of 0 means no list at all.
  EXPECT_EQ(Starting(lines, "<w:num "), (Lines{"<w:num w:numId=\"1\">", "<w:num w:numId=\"2\">"}));
  EXPECT_EQ(Starting(lines, "<w:abstractNumId "),
            (Lines{"<w:abstractNumId w:val=\"0\"/>", "<w:abstractNumId w:val=\"1\"/>"}));
  // One line for two definitions: the decimal one carries the type, as the next test shows, and
  // the bullet one has none.
  EXPECT_EQ(Starting(lines, "<w:multiLevelType"), Lines{"<w:multiLevelType w:val=\"multilevel\"/>"});

  TDocxNumbering& numbering = part.Numbering();
  EXPECT_EQ(numbering.BulletNumber, numbering.FindNumber(1));
  EXPECT_EQ(numbering.NumberedNumber, numbering.FindNumber(2));
  EXPECT_EQ(numbering.FindNumber(3), nullptr);
  EXPECT_EQ(numbering.BulletNumber->AbstractNumber->GetAbstractNumberID(), 0);
  EXPECT_EQ(numbering.NumberedNumber->AbstractNumber->GetAbstractNumberID(), 1);
}

TEST(DocxNumbering, BulletAndNumberLevelsAsWritten) {
  TDocxNumberingFile part;
  const Lines lines = InnerLines(part);
  // The bullet definition is written first, so the first level 0 found is its own. The middle dot,
  // U+00B7, is written as the reference &#183; and drawn in Symbol. Indents are in twentieths of a
  // point: 720 is half an inch.
  EXPECT_EQ(Slice(lines, "<w:lvl w:ilvl=\"0\">", "</w:lvl>"),
            (Lines{"<w:lvl w:ilvl=\"0\">", "<w:start w:val=\"1\"/>", "<w:numFmt w:val=\"bullet\"/>",
                   "<w:lvlText w:val=\"&#183;\"/>", "<w:pPr>", "<w:ind w:left=\"720\" w:hanging=\"360\"/>",
                   "</w:pPr>", "<w:rPr>", "<w:rFonts w:hint=\"default\" w:ascii=\"Symbol\" w:hAnsi=\"Symbol\"/>",
                   "</w:rPr>", "</w:lvl>"}));
  // The second level 3 is the decimal definition's.
  const Lines decimals = Slice(lines, "<w:abstractNum w:abstractNumId=\"1\">", "</w:abstractNum>");
  // The indent grows by 720 per level: level 3 gives 720 * 4 = 2880. The placeholder counts levels
  // from 1, so level 3 shows its own number with %4. A decimal level writes no w:rPr, unlike a
  // bullet.
  EXPECT_EQ(Slice(decimals, "<w:lvl w:ilvl=\"3\">", "</w:lvl>"),
            (Lines{"<w:lvl w:ilvl=\"3\">", "<w:start w:val=\"1\"/>", "<w:numFmt w:val=\"decimal\"/>",
                   "<w:lvlText w:val=\"%4.\"/>", "<w:pPr>",
                   "<w:ind w:left=\"2880\" w:hanging=\"360\"/>", "</w:pPr>", "</w:lvl>"}));
  // The schema puts the definition's type before its levels.
  EXPECT_EQ(decimals[1], "<w:multiLevelType w:val=\"multilevel\"/>");

  auto* definition = static_cast<TDocxAbstractNumber*>(part.Numbering().NumberedNumber->AbstractNumber);
  ASSERT_NE(definition->FindLevel(8), nullptr);
  EXPECT_EQ(definition->FindLevel(8)->GetLevelText()->GetVal(), "%9.");
  EXPECT_EQ(definition->FindLevel(9), nullptr);
}

TEST(DocxNumbering, AddedListsGetTheNextIdsAndAreWrittenInTheirGroups) {
  TDocxNumberingFile part;
  TDocxNumber* first = part.Numbering().AddNumber();
  TDocxNumber* second = part.Numbering().AddNumber();
  EXPECT_EQ(first->GetNumberID(), 3);
  EXPECT_EQ(second->GetNumberID(), 4);
  EXPECT_EQ(part.Numbering().FindNumber(4), second);
  const Lines lines = InnerLines(part);
  Lines order;
  // Keeping the three kinds of line in one list checks their order against each other. The schema
  // wants the definitions ahead of the first instance, so added lists must not be written as
  // definition-instance pairs.
  for (const std::string& line : lines)
    if (line.rfind("<w:abstractNum ", 0) == 0 || line.rfind("<w:num ", 0) == 0 ||
        line.rfind("<w:abstractNumId ", 0) == 0)
      order.push_back(line);
  // Each added list brought its own definition: list 3 points at definition 2 and list 4 at
  // definition 3.
  EXPECT_EQ(order, (Lines{"<w:abstractNum w:abstractNumId=\"0\">",
                          "<w:abstractNum w:abstractNumId=\"1\">",
                          "<w:abstractNum w:abstractNumId=\"2\">",
                          "<w:abstractNum w:abstractNumId=\"3\">", "<w:num w:numId=\"1\">",
                          "<w:abstractNumId w:val=\"0\"/>", "<w:num w:numId=\"2\">",
                          "<w:abstractNumId w:val=\"1\"/>", "<w:num w:numId=\"3\">",
                          "<w:abstractNumId w:val=\"2\"/>", "<w:num w:numId=\"4\">",
                          "<w:abstractNumId w:val=\"3\"/>"}));
}

Lines TableStyleLines() {
  Lines expected = {"<w:style w:type=\"table\" w:styleId=\"DefaultTableStyle\">",
                    "<w:name w:val=\"DefaultTableStyle\"/>", "<w:tblPr>",
                    "<w:tblW w:type=\"auto\" w:w=\"0\"/>", "<w:tblBorders>"};
  // Order matters, since the lines are compared one by one and the schema fixes the sequence of
  // sides. w:sz is in eighths of a point, so 4 is a line of half a point.
  for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
    expected.push_back(std::string("<w:") + side +
                       " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>");
  expected.push_back("</w:tblBorders>");
  expected.push_back("<w:tblCellMar>");
  // Cell margins have no inside edges, hence four sides. 108 dxa, twentieths of a point, is 5.4
  // points.
  for (const char* side : {"top", "left", "bottom", "right"})
    expected.push_back(std::string("<w:") + side + " w:w=\"108\" w:type=\"dxa\"/>");
  for (const char* end : {"</w:tblCellMar>", "</w:tblPr>", "</w:style>"}) expected.push_back(end);
  return expected;
}

class DocxStyles : public ::testing::Test {
protected:
  void SetUp() override {
    TTextStyle& body = TextStyles.Add();
    body.Name = "Body";
    body.FontName = "Arial";
    body.Size = 10;
    body.Styles = tsBold;
    body.IsDefault = true;
    TTextStyle& note = TextStyles.Add();
    note.Name = "Note";
    note.Size = 8;
  }
  TTextStyles TextStyles;
  TDocxStylesFile Part;
};

// Every package defines the style its list paragraphs name.
TEST_F(DocxStyles, WithoutTextStylesOrTablesThePartHoldsTheListParagraphStyle) {
  const Lines lines = docx_test::XmlLines(Part.GetXML());
  EXPECT_EQ(lines, (Lines{docx_test::kXmlDeclaration, "<w:styles " + docx_test::kDeclareW + ">",
                          "<w:style w:type=\"paragraph\" w:styleId=\"ListParagraph\">",
                          "<w:name w:val=\"List Paragraph\"/>", "</w:style>", "</w:styles>"}));
}

TEST_F(DocxStyles, ACharacterStylePerTextStyleThenTheDefaultAsParagraphStyle) {
  TDocxParagraphStyle* paragraphStyle = Part.SetTextStyles(TextStyles);
  ASSERT_NE(paragraphStyle, nullptr);
  // Its own id: runs name the character style "Body".
  EXPECT_EQ(paragraphStyle->GetStyleId(), "BodyParagraph");
  // The character and the paragraph style made from Body differ only in their opening tag, so the
  // rest is shared. w:sz counts half points: size 10 becomes 20, repeated in w:szCs for complex
  // scripts.
  const Lines body = {"<w:name w:val=\"Body\"/>", "<w:rPr>",
                      "<w:rFonts w:hint=\"default\" w:ascii=\"Arial\" w:hAnsi=\"Arial\"/>", "<w:b/>",
                      "<w:sz w:val=\"20\"/>", "<w:szCs w:val=\"20\"/>", "</w:rPr>",
                      "</w:style>"};
  Lines expected = {"<w:style w:type=\"character\" w:styleId=\"Body\" w:default=\"1\">"};
  expected.insert(expected.end(), body.begin(), body.end());
  for (const char* line : {"<w:style w:type=\"character\" w:styleId=\"Note\" w:default=\"0\">",
                           "<w:name w:val=\"Note\"/>", "</w:style>",
                           "<w:style w:type=\"paragraph\" w:styleId=\"BodyParagraph\" w:default=\"1\">"})
    expected.push_back(line);
  expected.insert(expected.end(), body.begin(), body.end());
  for (const char* line : {"<w:style w:type=\"paragraph\" w:styleId=\"ListParagraph\">",
                           "<w:name w:val=\"List Paragraph\"/>", "<w:basedOn w:val=\"BodyParagraph\"/>",
                           "</w:style>"})
    expected.push_back(line);
  EXPECT_EQ(InnerLines(Part), expected);

  // A text style that has the paragraph style's name already keeps it for itself.
  TTextStyle& taken = TextStyles.Add();
  taken.Name = "BodyParagraph";
  // The added text style becomes a character style with the id "BodyParagraph". Ids are unique
  // across style types, so the paragraph style made from Body gets a 2 appended.
  EXPECT_EQ(Part.SetTextStyles(TextStyles)->GetStyleId(), "BodyParagraph2");
  // The closing quote in the pattern keeps "BodyParagraph2" from counting, so the one hit is the
  // character style.
  EXPECT_EQ(CountOf(Part.GetXML(), "w:styleId=\"BodyParagraph\""), 1);
}

TEST_F(DocxStyles, HandedAgainTheTextStylesAreReplacedAndTheTableStyleStays) {
  Part.SetTextStyles(TextStyles);
  // Asked for between two SetTextStyles calls, so that the second call has a table style it must
  // leave in place.
  TDocxTableStyle* tableStyle = Part.Styles().GetDefaultTableStyle();
  EXPECT_EQ(Part.Styles().GetDefaultTableStyle(), tableStyle);  // two tables, one style
  TextStyles.Delete(0);  // no default left
  EXPECT_EQ(Part.SetTextStyles(TextStyles), nullptr);

  const Lines lines = InnerLines(Part);
  // The table style now comes first: it stayed while the text styles were taken out and added anew
  // behind it. The list paragraph style still closes the part.
  EXPECT_EQ(Starting(lines, "<w:style "),
            (Lines{"<w:style w:type=\"table\" w:styleId=\"DefaultTableStyle\">",
                   "<w:style w:type=\"character\" w:styleId=\"Note\" w:default=\"0\">",
                   "<w:style w:type=\"paragraph\" w:styleId=\"ListParagraph\">"}));
  EXPECT_EQ(CountOf(Part.GetXML(), "w:basedOn"), 0);  // no default to base it on
  EXPECT_EQ(Slice(lines, TableStyleLines().front(), "</w:style>"), TableStyleLines());
}

}  // namespace
