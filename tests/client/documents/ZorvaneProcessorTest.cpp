/*
 * Feeds small in-memory field sets to TZorvaneProcessor and checks the text that Process gives
 * back. A field set is loaded with LoadFromXML, parameters and parameter nodes are set on the
 * processor, and Process then swaps each %name% placeholder for the value of the field of that
 * name, taken from a fixed value, a value-of or a transform. A table covers the single rules with
 * one shared set of parameters. The separate tests cover replacement order, recomputing after a
 * parameter change, escaping by merge target, the search for used parameters, and failing input.
 * Each test makes its own processor, so no state passes between them.
 */
#include "client/documents/ZorvaneProcessor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "GLOBAL/GlobalFastStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"

namespace {

// Both arguments go in as raw markup, so callers must escape their values themselves. The xsl
// prefix is declared on the root so that transforms inside a field can use it without declaring it
// again.
std::string FieldSet(const std::string& fields, const std::string& parameters = "") {
  return std::string("<zv:processor xmlns:zv=\"") + QuarnelMergeFieldNamespaceURI +
         "\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><zv:parameters>" + parameters +
         "</zv:parameters><zv:fields>" + fields + "</zv:fields></zv:processor>";
}

// The line break in note is written as a character reference because an XML parser turns a literal
// line break in an attribute into a space. The name reads back as "Supply & Co".
TXMLNode Contract() { return LoadXML("<contract name=\"Supply &amp; Co\" note=\"a&#10;b\"><line>L1</line></contract>"); }

// Name becomes the last part of the test's name, so it must be unique and made of letters and
// digits only.
struct TCase {
  const char* Name;
  std::string Fields;
  std::string Text;
  std::string Expected;
};

class ProcessTable : public ::testing::TestWithParam<TCase> {};

TEST_P(ProcessTable, FillsPlaceholders) {
  const TCase& c = GetParam();
  TZorvaneProcessor processor;
  // Each row sees the same three inputs: Mode from the loaded set, Contract as a node and Text as
  // a string. A row can therefore name any of them without its own setup.
  processor.LoadFromXML(FieldSet(c.Fields, "<zv:parameter name=\"Mode\" value=\"preview\" />"));
  processor.SetParameterNode("Contract", Contract());
  processor.SetParameter("Text", "plain");
  EXPECT_EQ(processor.Process(c.Text), c.Expected);
}

const std::string kValueOf =
    "<zv:field name=\"Contract:Name\"><zv:value-of node=\"Contract\" select=\"@name\" /></zv:field>";

// Fields are filled in their order. In LaterFieldSeesEarlierValue A puts "%B%" into the text
// before B's turn, so the result is "b"; the other way round B brings "%A%" after A's turn and it
// stays. Transform output is trimmed and remains markup, hence "&amp;" there but "&" from a
// value-of. In TransformParamBinding an xsl:param takes the parameter of its name, as string or
// node, and one with no match is bound to a node called emptyparam.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessTable,
    ::testing::Values(
        TCase{"LetterCase", kValueOf, "[%contract:name%|%CONTRACT:NAME%]", "[Supply & Co|Supply & Co]"},
        TCase{"NoPlaceholder", kValueOf, "nothing here", "nothing here"},
        TCase{"UnknownPlaceholderStays", kValueOf, "%Other% %Contract:Name%", "%Other% Supply & Co"},
        TCase{"BareLineFeedsBecomeCrLf",
              "<zv:field name=\"N\"><zv:value-of node=\"Contract\" select=\"@note\" /></zv:field>", "%N%", "a\r\nb"},
        TCase{"CrLfStays", "<zv:field name=\"N\" value=\"a&#13;&#10;b\" />", "%N%", "a\r\nb"},
        TCase{"DuplicateFirstWins", "<zv:field name=\"D\" value=\"one\" /><zv:field name=\"D\" value=\"two\" />",
              "%D%%d%", "oneone"},
        TCase{"ParameterWinsOverNode",
              "<zv:field name=\"P\"><zv:value-of parameter=\"Text\" node=\"Contract\" select=\"@name\" /></zv:field>",
              "%P%", "plain"},
        TCase{"EmptyParameterUsesNode",
              "<zv:field name=\"P\"><zv:value-of parameter=\"\" node=\"Contract\" select=\"line\" /></zv:field>", "%P%",
              "L1"},
        TCase{"LoadedParameter", "<zv:field name=\"M\"><zv:value-of parameter=\"mode\" /></zv:field>", "%M%",
              "preview"},
        TCase{"MissingNodeIsEmpty", "<zv:field name=\"X\"><zv:value-of node=\"None\" select=\"@a\" /></zv:field>",
              "[%X%]", "[]"},
        TCase{"CommentChildUsesValue", "<zv:field name=\"C\" value=\"fixed\"><!-- c --><zv:value-of parameter=\"Text\" /></zv:field>",
              "%C%", "fixed"},
        TCase{"LaterFieldSeesEarlierValue",
              "<zv:field name=\"A\" value=\"%B%\" /><zv:field name=\"B\" value=\"b\" />", "%A%", "b"},
        TCase{"EarlierFieldNotFilledFromLaterValue",
              "<zv:field name=\"A\" value=\"a\" /><zv:field name=\"B\" value=\"%A%\" />", "%B%", "%A%"},
        TCase{"Transform",
              "<zv:field name=\"T\"><zv:transform node=\"Contract\"><xsl:template match=\"/\"> [<xsl:value-of "
              "select=\"contract/@name\" />] </xsl:template></zv:transform></zv:field>",
              "%T%", "[Supply &amp; Co]"},
        TCase{"TransformWithoutNodeIsEmpty",
              "<zv:field name=\"T\"><zv:transform node=\"None\"><xsl:template match=\"/\">out</xsl:template>"
              "</zv:transform></zv:field>",
              "[%T%]", "[]"},
        TCase{"TransformParamBinding",
              "<zv:field name=\"T\"><zv:transform node=\"Contract\"><xsl:param name=\"Text\" /><xsl:param "
              "name=\"Contract\" /><xsl:param name=\"Other\" /><xsl:template match=\"/\"><xsl:value-of "
              "select=\"$Text\" />|<xsl:value-of select=\"$Contract/@name\" />|<xsl:value-of "
              "select=\"name($Other)\" /></xsl:template></zv:transform></zv:field>",
              "%T%", "plain|Supply &amp; Co|emptyparam"}),
    [](const ::testing::TestParamInfo<TCase>& info) { return std::string(info.param.Name); });

// Texts with many placeholders are filled in one pass where that gives what filling field by
// field gives; where an earlier field's value, or text around it, could make a later field's
// placeholder, or two placeholders share a "%", the fields go in their order.
TEST(ZorvaneProcessor, OnePassAndFieldOrderFillTheSame) {
  // Each field is there for one hazard: B's value is the placeholder of an earlier field, C is
  // empty so that removing it joins its neighbours, XY never stands in a text as written, and the
  // accented name needs letter case ignored beyond ASCII.
  const std::string fields =
      "<zv:field name=\"A\" value=\"a\" /><zv:field name=\"B\" value=\"%A%\" /><zv:field name=\"C\" value=\"\" />"
      "<zv:field name=\"XY\" value=\"phantom\" /><zv:field name=\"\xC3\xA9t\xC3\xA9\" value=\"summer\" />"
      "<zv:field name=\"Long\" value=\"l\" />";
  // Field order decides, not position in the text. "%X%C%Y%" loses "%C%" and becomes "%XY%", which
  // XY then fills. In "%Long%A%" A comes first and takes the shared "%", leaving "%Longa", so Long
  // no longer matches.
  const struct {
    std::string Text;
    std::string Expected;
  } cases[] = {
      {"%A% and %long% and %LONG%, 100% %A%", "a and l and l, 100% a"},
      {"x %C% y %A%", "x  y a"},
      {"%B%", "%A%"},            // an earlier field is not filled from a later value
      {"%X%C%Y%", "phantom"},    // C's empty value makes the placeholder of the later XY
      {"%X%A%c%Y%", "%Xac%Y%"},  // A and C share a "%": A first, then C is gone
      {"%A%Long%", "aLong%"},
      {"%Long%A%", "%Longa"},
      {"%\xC3\x89T\xC3\x89% %P%Q%", "summer %P%Q%"},
      {"%%%A%%%", "%%a%%"},
      {"no placeholder at all", "no placeholder at all"},
  };
  for (const auto& c : cases) {
    TZorvaneProcessor processor;
    processor.LoadFromXML(FieldSet(fields));
    std::string sequential(c.Text);
    // Works out the reference by replacing field after field over the whole text, ignoring letter
    // case. Checking both this and Process against the same expected text shows whether a failure
    // lies in the expectation or in the quicker way.
    for (const auto& field : processor.Fields())
      sequential = FastStringReplace(sequential, TZorvaneProcessor::Placeholder(field->Name()), field->GetValue(), false);
    EXPECT_EQ(sequential, c.Expected) << c.Text;
    EXPECT_EQ(processor.Process(c.Text), c.Expected) << c.Text;
  }
  // A field whose name holds "%" is looked for as it is.
  TZorvaneProcessor processor;
  // P%Q comes first in the set and takes "%P%Q%" whole. Were P filled first, it would eat the
  // leading "%P%" and leave "pQ%".
  processor.LoadFromXML(FieldSet("<zv:field name=\"P%Q\" value=\"pq\" /><zv:field name=\"P\" value=\"p\" />"));
  EXPECT_EQ(processor.Process("%P%Q% %P%"), "pq p");
}

TEST(ZorvaneProcessor, SettingAParameterResetsValues) {
  TZorvaneProcessor processor;
  processor.LoadFromXML(FieldSet("<zv:field name=\"P\"><zv:value-of parameter=\"Who\" /></zv:field>"));
  processor.SetParameter("Who", "Ann");
  EXPECT_EQ(processor.Process("%P%"), "Ann");
  // Parameter names ignore letter case, so WHO replaces Who. The value worked out by the previous
  // Process call has to be dropped, or the field would still answer "Ann".
  processor.SetParameter("WHO", "Bob");
  EXPECT_EQ(processor.Process("%P%"), "Bob");
  EXPECT_TRUE(processor.ParameterExists("who"));
  // A node set under the same name takes the place of the string: the string value reads as empty,
  // and so does the field that refers to it as a parameter.
  processor.SetParameterNode("Who", Contract());
  EXPECT_EQ(processor.GetParameterValue("Who"), "");
  EXPECT_EQ(processor.Process("[%P%]"), "[]");
}

// A value enters an HTML body as the text it is and a subject as one plain line; a transform's
// output is markup for the body and its text for the subject.
TEST(ZorvaneProcessor, ValuesAreEscapedForHtmlAndFlattenedForPlainText) {
  // Address holds a typed BR tag and a CR LF. For HTML both become "<br />", for plain text both
  // become one space. Other angle brackets, as in "<GmbH>", are escaped for HTML and left alone in
  // plain text. The transform keeps its b element in HTML, while plain text gets only the words,
  // with "&amp;" turned back into "&".
  TZorvaneProcessor processor;
  processor.LoadFromXML(FieldSet(
      "<zv:field name=\"Company\" value=\"J\xC3\xBCrgen &amp; S\xC3\xB8n &lt;GmbH&gt;\"/>"
      "<zv:field name=\"Address\" value=\"1 Market St&lt;BR /&gt;Springfield&#13;&#10;Ohio\"/>"
      "<zv:field name=\"T\"><zv:transform node=\"Contract\"><xsl:template match=\"/\"><b><xsl:value-of "
      "select=\"contract/@name\" /></b></xsl:template></zv:transform></zv:field>"));
  processor.SetParameterNode("Contract", Contract());
  const std::string text = "%Company%|%Address%|%T%";
  EXPECT_EQ(processor.Process(text, TMergeTarget::Html),
            "J\xC3\xBCrgen &amp; S\xC3\xB8n &lt;GmbH&gt;|1 Market St<br />Springfield<br />Ohio|<b>Supply &amp; Co</b>");
  EXPECT_EQ(processor.Process(text, TMergeTarget::PlainText),
            "J\xC3\xBCrgen & S\xC3\xB8n <GmbH>|1 Market St Springfield Ohio|Supply & Co");
  EXPECT_EQ(processor.Process("%Company%"), "J\xC3\xBCrgen & S\xC3\xB8n <GmbH>") << "as is by default";
}

TEST(ZorvaneProcessor, TextWithoutPlaceholderComputesNothing) {
  TZorvaneProcessor processor;
  processor.LoadFromXML(FieldSet(kValueOf));
  processor.SetParameterNode("Contract", Contract());
  processor.Process("plain text");
  // Values are worked out on demand. With no placeholder in the text the field must stay
  // untouched, so a costly transform is not run for nothing.
  EXPECT_FALSE(processor.Fields()[0]->Computed());
}

TEST(ZorvaneProcessor, IsParameterUsed) {
  TZorvaneProcessor processor;
  // Three ways a field can depend on a parameter: by value-of parameter, by an xsl:param inside a
  // transform, and by the node that either kind reads.
  processor.LoadFromXML(FieldSet(
      "<zv:field name=\"A\"><zv:value-of parameter=\"Bcc\" /></zv:field>"
      "<zv:field name=\"B\"><zv:transform node=\"Contract\"><xsl:param name=\"Mode\" /></zv:transform></zv:field>"
      "<zv:field name=\"C\"><zv:value-of node=\"It's &quot;q&quot;\" select=\"@a\" /></zv:field>"));
  // Only fields whose placeholder occurs in the text count: A uses Bcc and is in the first text,
  // while the second holds only B. Placeholders ignore letter case, as "%b%" shows, but the
  // parameter name does not.
  EXPECT_TRUE(processor.IsParameterUsed("Bcc", "x %A% y"));
  EXPECT_FALSE(processor.IsParameterUsed("Bcc", "x %B% y"));
  EXPECT_TRUE(processor.IsParameterUsed("Mode", "%b%"));
  EXPECT_TRUE(processor.IsParameterUsed("Contract", "%B%"));
  EXPECT_FALSE(processor.IsParameterUsed("bcc", "%A%"));  // names compared exactly
  // A name holding both quote kinds stays a literal.
  EXPECT_TRUE(processor.IsParameterUsed("It's \"q\"", "%C%"));
  // The name is compared as one whole string. Read as part of an XPath condition it would be true
  // for any field.
  EXPECT_FALSE(processor.IsParameterUsed("x' or '1'='1", "%A%%B%%C%"));
}

TEST(ZorvaneProcessor, MalformedFieldSetRaisesAndLeavesEmpty) {
  TZorvaneProcessor processor;
  // A good set is loaded first, so the empty list below shows that a failing load drops the
  // earlier fields and does not keep them.
  processor.LoadFromXML(FieldSet(kValueOf));
  EXPECT_THROW(processor.LoadFromXML("<zv:processor"), EXMLParseError);
  EXPECT_TRUE(processor.Fields().empty());
}

TEST(ZorvaneProcessor, TransformMayNotReadLocalFiles) {
  // The file is really written, and the inner block closes the stream before the transform runs,
  // so a missing or half-written file cannot be what makes Process raise.
  const std::string path = ::testing::TempDir() + "zorvane-secret.xml";
  {
    std::ofstream out(path);
    out << "<secret>s3cr3t</secret>";
  }
  TZorvaneProcessor processor;
  processor.LoadFromXML(FieldSet("<zv:field name=\"T\"><zv:transform node=\"Contract\"><xsl:template match=\"/\">"
                                 "<xsl:value-of select=\"document('file://" + path +
                                 "')/secret\" /></xsl:template></zv:transform></zv:field>"));
  processor.SetParameterNode("Contract", Contract());
  // Loading such a field set goes through; the refusal comes only when Process runs the transform.
  EXPECT_THROW(processor.Process("%T%"), EXMLError);
  std::remove(path.c_str());
}

TEST(ZorvaneProcessor, TransformMayNotIncludeSheets) {
  TZorvaneProcessor processor;
  processor.LoadFromXML(FieldSet(
      "<zv:field name=\"T\"><zv:transform node=\"Contract\"><xsl:template match=\"/\">x</xsl:template>"
      "</zv:transform></zv:field>"));
  processor.SetParameterNode("Contract", Contract());
  // Shows first that an ordinary transform under the same setup works, so the refusal below is due
  // to the include alone.
  EXPECT_EQ(processor.Process("%T%"), "x");
  // The field copies only params and templates; a sheet compiled under the service-data policy
  // refuses include and import outright.
  const TXMLNode sheet = LoadXML(
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      "<xsl:include href=\"/etc/other.xsl\" /></xsl:stylesheet>");
  EXPECT_THROW(TXSLTemplate::Compile(sheet, TXSLPolicy::ServiceData), EXMLError);
}

}  // namespace
