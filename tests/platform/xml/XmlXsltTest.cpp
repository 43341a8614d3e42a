/*
 * Runs XSLT stylesheets end to end: sheets and inputs are small strings that are parsed, compiled
 * and applied, and the output is compared with the expected text. Doc parses a string, Sheet wraps
 * a body in a stylesheet element and compiles it, and Apply runs the result through a fresh
 * processor. Tests that need parameters, extension objects or a start mode create the processor
 * themselves, because those are set on the processor and not on the template. Several tests look
 * at the input tree again afterwards, since a transform must leave the caller's nodes in place.
 */
#include "platform/xml/XmlXslt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include "tests/TestFolders.h"

namespace {

// Spliced into start tags as an attribute, so it needs a space before it there; it binds the xsl
// prefix that the sheet bodies use.
const std::string KXsl = "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"";

TXMLDocument Doc(const std::string& xml) {
  TXMLDocument doc = TXMLDocument::Create();
  doc.LoadXML(xml);
  return doc;
}

// The body is inserted as raw markup and has to be well formed, or Doc throws before anything is
// compiled. The second argument lands inside the start tag, so it takes attributes and namespace
// declarations, not elements.
TXSLTemplate Sheet(const std::string& body, const std::string& extra = {}) {
  return TXSLTemplate::Compile(Doc("<xsl:stylesheet version=\"1.0\" " + KXsl + " " + extra + ">" +
                                   body + "</xsl:stylesheet>"));
}

// A new processor for each call means no parameter, object or start mode carries over from an
// earlier transform.
std::string Apply(const TXSLTemplate& t, const TXMLNode& input) {
  return t.CreateProcessor().Transform(input);
}

TEST(XmlXslt, OutputIsUtf8WhateverTheSheetDeclares) {
  // The two bytes are one accented letter in UTF-8. They must come out unchanged, which UTF-16 or
  // ISO-8859-1 output would not give.
  TXMLDocument data = Doc("<a>\xc3\xa9</a>");
  TXSLTemplate xml = Sheet("<xsl:output encoding=\"UTF-16\"/><xsl:template match=\"/\"><r><xsl:value-of select=\"a\"/></r></xsl:template>");
  EXPECT_EQ(Apply(xml, data), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\xc3\xa9</r>\n");
  // The head element is there because the html output method puts the charset into a meta element
  // inside it. Only substrings are compared, so the layout of the rest is left open.
  TXSLTemplate html = Sheet("<xsl:output method=\"html\" encoding=\"ISO-8859-1\"/><xsl:template match=\"/\"><html><head/><body><xsl:value-of select=\"a\"/></body></html></xsl:template>");
  std::string out = Apply(html, data);
  EXPECT_NE(out.find("charset=UTF-8"), std::string::npos) << out;
  EXPECT_NE(out.find("\xc3\xa9"), std::string::npos) << out;
  // The text method writes characters without escaping, so the sheet's &lt; comes out as a bare
  // "<".
  TXSLTemplate text = Sheet("<xsl:output method=\"text\"/><xsl:template match=\"/\">&lt;<xsl:value-of select=\"a\"/></xsl:template>");
  EXPECT_EQ(Apply(text, data), "<\xc3\xa9");
}

TEST(XmlXslt, ParametersOfEveryKind) {
  TXMLDocument data = Doc("<a/>");
  TXMLDocument other = Doc("<event id=\"7\"><lot/><lot/></event>");
  // One concat shows each parameter through an operation that fits its kind: 41 + 1 gives 42, the
  // boolean prints as true, @id is read from the node as 7, and count finds the two lot elements.
  // The parameter named unset is never added, so its select default d appears.
  TXSLTemplate t = Sheet(
      "<xsl:output method=\"text\"/><xsl:param name=\"s\" select=\"'default'\"/><xsl:param name=\"n\"/>"
      "<xsl:param name=\"b\"/><xsl:param name=\"node\"/><xsl:param name=\"list\"/><xsl:param name=\"unset\" select=\"'d'\"/>"
      "<xsl:template match=\"/\"><xsl:value-of select=\"concat($s,'|',$n + 1,'|',$b,'|',$node/@id,'|',count($list),'|',$unset)\"/></xsl:template>");
  TXSLProcessor p = t.CreateProcessor();
  // An XPath 1.0 string literal cannot hold both kinds of quote, so this value survives only if it
  // is bound as a string and not pasted into an expression.
  p.AddParameter("s", "it's \"quoted\"");
  p.AddParameter("n", 41);
  p.AddParameter("b", true);
  // The node and the list belong to a different document from the one being transformed, and paths
  // in the sheet must still work on them.
  p.AddParameter("node", other.DocumentElement());
  p.AddParameter("list", other.DocumentElement().ChildNodes());
  EXPECT_EQ(p.Transform(data), "it's \"quoted\"|42|true|7|2|d");
  p.AddParameter("s", "again");  // replaces
  // Six characters cover "again" and the separator, which shows that nothing of the longer first
  // value is left behind it.
  EXPECT_EQ(p.Transform(data).substr(0, 6), "again|");
}

// Extension object for the tests below. It picks its behaviour by method name, and a name it does
// not know yields a default-constructed value.
class TPriceObject : public IXSLExtensionObject {
public:
  TXSLValue Invoke(const std::string& method, const std::vector<TXSLValue>& args) override {
    // Recorded before the dispatch, so a call that goes on to throw is counted too.
    Calls.push_back(method);
    if (method == "ProcessAttribute") {
      const TXMLNodeList& nodes = args.at(0).AsNodeSet();
      // A path that selects nothing arrives as an empty node set, and indexing it would be
      // invalid; the empty string makes the sheet print nothing there.
      return nodes.Empty() ? std::string() : nodes[0].GetAttribute(args.at(1).AsString());
    }
    if (method == "Twice") return args.at(0).AsNumber() * 2;
    // Leaves Invoke as a plain standard exception, so the test can tell whether the same message
    // reaches the caller of Transform.
    if (method == "Fail") throw std::runtime_error("price failed");
    if (method == "Nodes") {
      TXMLDocument d = TXMLDocument::Create();
      d.LoadXML("<list><i>1</i><i>2</i></list>");
      // The local handle d goes away on return while the sheet still has to count these nodes, so
      // the returned list must keep them usable by itself.
      return d.DocumentElement().ChildNodes();
    }
    return {};
  }
  std::vector<std::string> Calls;
};

TEST(XmlXslt, ExtensionObjectMethodsAreFunctions) {
  TXMLDocument data = Doc("<bid amount=\"12.5\"/>");
  // The variable rtf is declared after the template that reads it, which XSLT permits for
  // top-level variables. It holds a result tree fragment, and XSLT 1.0 allows no path steps on
  // one, so msxsl:node-set has to convert it before /x can be applied.
  TXSLTemplate t = Sheet(
      "<xsl:output method=\"text\"/><xsl:template match=\"/\">"
      "<xsl:value-of select=\"qe:ProcessAttribute(bid, 'amount')\"/>|"
      "<xsl:value-of select=\"qe:ProcessAttribute(nothing, 'amount')\"/>|"
      "<xsl:value-of select=\"qe:Twice(21)\"/>|"
      "<xsl:value-of select=\"count(qe:Nodes())\"/>|"
      "<xsl:value-of select=\"qe:ProcessAttribute(msxsl:node-set($rtf)/x, 'k')\"/>"
      "</xsl:template><xsl:variable name=\"rtf\"><x k=\"fragment\"/></xsl:variable>",
      "xmlns:qe=\"quarnel-extensions-1.0\" xmlns:msxsl=\"urn:schemas-microsoft-com:xslt\"");
  auto object = std::make_shared<TPriceObject>();
  TXSLProcessor p = t.CreateProcessor();
  // The object is found by namespace URI, so this string must equal the one the sheet binds to qe;
  // the prefix itself is free.
  p.AddObject(object, "quarnel-extensions-1.0");
  EXPECT_EQ(p.Transform(data), "12.5||42|2|fragment");
  // Three calls to ProcessAttribute, one to Twice and one to Nodes: each call in the sheet is
  // evaluated exactly once.
  EXPECT_EQ(object->Calls.size(), 5u);
  // Without the object the call fails cleanly.
  EXPECT_THROW(t.CreateProcessor().Transform(data), EXMLError);
}

TEST(XmlXslt, ExceptionInExtensionIsRaisedAfterTheCall) {
  TXSLTemplate t = Sheet("<xsl:template match=\"/\"><xsl:value-of select=\"qe:Fail()\"/></xsl:template>",
                         "xmlns:qe=\"quarnel-extensions-1.0\"");
  TXSLProcessor p = t.CreateProcessor();
  p.AddObject(std::make_shared<TPriceObject>(), "quarnel-extensions-1.0");
  try {
    p.Transform(Doc("<a/>"));
    // Reached only if Transform returns normally. An exception of an unrelated type passes the
    // handler below and fails the test as well.
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "price failed");
  }
}

TEST(XmlXslt, AnInputNodeIsTheContextInsideItsWholeDocument) {
  TXMLDocument data = Doc("<event><lot id=\"1\"/><lot id=\"2\"><item/></lot></event>");
  TXSLTemplate t = Sheet(
      "<xsl:output method=\"text\"/><xsl:template match=\"lot\">lot <xsl:value-of select=\"@id\"/>:"
      "<xsl:value-of select=\"count(/*)\"/><xsl:value-of select=\"name(/*)\"/></xsl:template>");
  TXMLNode lot2 = data.DocumentElement().LastChild();
  EXPECT_EQ(Apply(t, lot2), "lot 2:1event");
  EXPECT_EQ(Apply(t, data.DocumentElement()), "lot 1:1eventlot 2:1event");
  EXPECT_EQ(Apply(t, data), "lot 1:1eventlot 2:1event");
  // The caller's tree is unchanged and still searchable in document order.
  TXMLNode extra = data.CreateElement("lot");
  // The order becomes lot 1, extra, lot 2, so index 1 must be the new node. A document order
  // remembered from the transforms above would be stale here.
  data.DocumentElement().InsertBefore(extra, lot2);
  EXPECT_TRUE(data.DocumentElement().SelectNodes("lot")[1].IsSameNode(extra));
  // Inserting a node that is already in the tree moves it, so the same lot must now be found at
  // index 0.
  data.DocumentElement().InsertBefore(lot2, data.DocumentElement().FirstChild());
  EXPECT_TRUE(data.DocumentElement().SelectNodes("lot")[0].IsSameNode(lot2));
}

// A node below the document element, as the display hands over the shown node under the
// session's root element: its own template runs (the sheet's root template does not), and
// absolute paths reach the root's attributes and the owner's other children.
TEST(XmlXslt, ANestedNodeReachesItsDocumentThroughAbsolutePaths) {
  TXMLDocument data = Doc("<root sessionid=\"s-9\"><event name=\"Steel\"><lots><lot id=\"1\"/><lot id=\"2\"/></lots>"
                          "<attendees count=\"3\"/></event></root>");
  const TXMLNode lot = data.DocumentElement().SelectSingleNode("event/lots/lot[@id = '2']");
  // The "/" template prints a word of its own, so a start at the document root instead of at the
  // lot would show at once. From the lot, ../../ climbs over lots to event, whose name is Steel.
  const std::string body =
      "<xsl:output method=\"text\"/>"
      "<xsl:template match=\"/\">whole</xsl:template>"
      "<xsl:template match=\"lot\">lot <xsl:value-of select=\"@id\"/> of <xsl:value-of select=\"../../@name\"/>"
      " in <xsl:value-of select=\"/root/@sessionid\"/> with <xsl:value-of select=\"//attendees/@count\"/>"
      "</xsl:template>"
      "<xsl:template match=\"lot\" mode=\"m\">moded <xsl:value-of select=\"@id\"/></xsl:template>";
  struct {
    const char* Extra;  // xsl:strip-space makes the transform run on a copy of the document
    const char* Mode;
    std::string Expected;
  } cases[] = {
      {"", "", "lot 2 of Steel in s-9 with 3"},
      {"<xsl:strip-space elements=\"*\"/>", "", "lot 2 of Steel in s-9 with 3"},
      {"", "m", "moded 2"},
      {"<xsl:strip-space elements=\"*\"/>", "m", "moded 2"},
  };
  for (const auto& c : cases) {
    TXSLProcessor p = Sheet(std::string(c.Extra) + body).CreateProcessor();
    // An empty mode in the table means that no start mode is set at all.
    if (*c.Mode) p.SetStartMode(c.Mode);
    EXPECT_EQ(p.Transform(lot), c.Expected) << c.Extra << " mode " << c.Mode;
  }
  // Imports keep their place and their precedence.
  const TScratchFolder scratch0("xmlxslt-start-import");
  const std::string path = (scratch0.Path() / "xmlxslt-start-import.xsl").string();
  {
    // Written and closed before the importing sheet is built, because xsl:import is resolved while
    // the sheet compiles.
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    const std::string imported = "<xsl:stylesheet version=\"1.0\" " + KXsl +
                                 "><xsl:template match=\"lot\">imported</xsl:template>"
                                 "<xsl:template match=\"event\">event</xsl:template></xsl:stylesheet>";
    std::fputs(imported.c_str(), file);
    std::fclose(file);
  }
  // XSLT requires xsl:import to come before the other top-level elements. The sheet's own lot
  // template outranks the imported one, which apply-imports then reaches, giving "own imported";
  // event has a template only in the imported file.
  TXSLTemplate importing = Sheet("<xsl:import href=\"" + path + "\"/><xsl:output method=\"text\"/>"
                                 "<xsl:template match=\"lot\">own <xsl:apply-imports/></xsl:template>");
  EXPECT_EQ(Apply(importing, lot), "own imported");
  EXPECT_EQ(Apply(importing, data.DocumentElement().FirstChild()), "event");
  std::remove(path.c_str());
  // The document is left as it was.
  EXPECT_EQ(data.DocumentElement().SelectNodes("event/lots/lot").Length(), 2);
  // A detached element still is the root of a copy of its own.
  const TXMLNode detached = lot.CloneNode(true);
  EXPECT_EQ(Apply(Sheet(body), detached), "whole");
}

// The start of a nested node is the processor's own affair: the result's elements carry no
// declaration of it, and a sheet's own excluded prefixes stay excluded.
TEST(XmlXslt, ANestedNodeLeavesNoTraceOfItsStartInTheResult) {
  TXMLDocument data = Doc("<root><lot id=\"2\"/></root>");
  const TXMLNode lot = data.DocumentElement().FirstChild();
  const std::string body = "<xsl:template match=\"lot\"><p><xsl:value-of select=\"@id\"/></p></xsl:template>";
  struct {
    // The last two cases differ only in exclude-result-prefixes. Without it, a literal result
    // element carries the sheet's namespace declarations, so xmlns:a must appear; with it, the
    // declaration must be gone.
    std::string Output, Extra, Expected;
  } cases[] = {
      {"html", "", "<p>2</p>\n"},
      {"xml", "", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<p>2</p>\n"},
      {"xml", "xmlns:a=\"urn:a\" exclude-result-prefixes=\"a\"", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<p>2</p>\n"},
      {"xml", "xmlns:a=\"urn:a\"", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<p xmlns:a=\"urn:a\">2</p>\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Apply(Sheet("<xsl:output method=\"" + c.Output + "\"/>" + body, c.Extra), lot), c.Expected)
        << c.Output << " " << c.Extra;
}

TEST(XmlXslt, StartModeAndStripSpaceLeaveTheSourceAlone) {
  TXMLDocument data = Doc("<a><b xml:space=\"preserve\"> </b></a>");
  // Taken before the transforms so that the checks at the end look at this very node. Had
  // stripping been done on the source tree, its parent link would no longer hold.
  TXMLNode blank = data.DocumentElement().FirstChild().FirstChild();
  TXSLTemplate t = Sheet(
      "<xsl:strip-space elements=\"*\"/><xsl:output method=\"text\"/>"
      "<xsl:template match=\"/\">plain</xsl:template>"
      "<xsl:template match=\"/\" mode=\"preprocess\">pre</xsl:template>");
  TXSLProcessor p = t.CreateProcessor();
  EXPECT_EQ(p.Transform(data), "plain");
  // Changes the same processor between two runs, so the second run must pick up the mode and use
  // the other "/" template.
  p.SetStartMode("preprocess");
  EXPECT_EQ(p.Transform(data), "pre");
  EXPECT_EQ(blank.NodeValue(), " ");
  EXPECT_TRUE(blank.ParentNode().IsSameNode(data.DocumentElement().FirstChild()));
}

TEST(XmlXslt, TransformsMayNotWriteFiles) {
  const TScratchFolder scratch1("xslt-write-test");
  std::filesystem::path target = scratch1.Path() / "xslt-write-test.txt";
  // Clears any leftover first, so that the later existence check speaks only about this transform.
  std::filesystem::remove(target);
  // The extension-element-prefixes attribute makes exsl:document an instruction to carry out;
  // otherwise it would be a literal element copied to the result.
  TXSLTemplate t = Sheet(
      "<xsl:template match=\"/\"><exsl:document href=\"" + target.string() +
          "\" method=\"text\">x</exsl:document></xsl:template>",
      "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\"");
  EXPECT_THROW(Apply(t, Doc("<a/>")), EXMLError);
  EXPECT_FALSE(std::filesystem::exists(target));
  // Reading a local file through document() is allowed, its DTD is not loaded.
  const TScratchFolder scratch2("xslt-lookup-test");
  std::filesystem::path lookup = scratch2.Path() / "xslt-lookup-test.xml";
  const TScratchFolder scratch3("xslt-lookup-test");
  std::filesystem::path dtd = scratch3.Path() / "xslt-lookup-test.dtd";
  {
    std::FILE* f = std::fopen(lookup.c_str(), "w");
    std::fputs(("<!DOCTYPE l SYSTEM \"" + dtd.string() + "\"><l v=\"looked up\"/>").c_str(), f);
    std::fclose(f);
    f = std::fopen(dtd.c_str(), "w");
    // Loading this DTD would give l a default extra attribute. The expected output ends right
    // after the "|", which shows that the default never arrived.
    std::fputs("<!ATTLIST l extra CDATA \"from dtd\">", f);
    std::fclose(f);
  }
  TXSLTemplate read = Sheet("<xsl:output method=\"text\"/><xsl:template match=\"/\"><xsl:value-of select=\"document('" +
                            lookup.string() + "')/l/@v\"/>|<xsl:value-of select=\"document('" + lookup.string() +
                            "')/l/@extra\"/></xsl:template>");
  EXPECT_EQ(Apply(read, Doc("<a/>")), "looked up|");
  std::filesystem::remove(lookup);
  std::filesystem::remove(dtd);
  // A network URL must make the whole transform fail, not merely produce an empty node set.
  TXSLTemplate net = Sheet("<xsl:template match=\"/\"><xsl:copy-of select=\"document('http://127.0.0.1:9/x.xml')\"/></xsl:template>");
  EXPECT_THROW(Apply(net, Doc("<a/>")), EXMLError);
}

TEST(XmlXslt, TemplateKeepsAndDetachesItsStylesheet) {
  TXMLDocument sheet = Doc("<xsl:stylesheet version=\"1.0\" " + KXsl + "><xsl:template match=\"/\">x</xsl:template></xsl:stylesheet>");
  TXSLTemplate t = TXSLTemplate::Compile(sheet);
  EXPECT_TRUE(t.Stylesheet().IsSameNode(sheet));
  // Compiling from a copy: changing the document later does not change the template.
  sheet.DocumentElement().FirstChild().SetText("changed");
  // SetText above replaced the template's content in the source document, so output of "changed"
  // would mean that the compiled sheet still read from it.
  EXPECT_EQ(Apply(t, Doc("<a/>")), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\nx\n");
  // Hands back the original node and leaves Stylesheet empty, while the compiled form stays in the
  // template and goes on working.
  TXMLNode detached = t.DetachStylesheet();
  EXPECT_TRUE(detached.IsSameNode(sheet));
  EXPECT_TRUE(t.Stylesheet().IsEmpty());
  EXPECT_EQ(Apply(t, Doc("<a/>")), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\nx\n");
  // An element of a document can be the style sheet too.
  TXSLTemplate fromElement = TXSLTemplate::Compile(sheet.DocumentElement());
  EXPECT_TRUE(fromElement.Stylesheet().IsSameNode(sheet.DocumentElement()));
  // A root element outside the XSLT namespace can serve as a simplified stylesheet only with an
  // xsl:version attribute, which this one lacks. The sheet on the next line is well-formed XML, so
  // its error comes from compiling the match pattern.
  EXPECT_THROW(TXSLTemplate::Compile(Doc("<notxsl/>")), EXMLError);
  EXPECT_THROW(Sheet("<xsl:template match=\"[\"/>"), EXMLError);
}

TEST(XmlXsltValue, Conversions) {
  EXPECT_EQ(TXSLValue(2.5).AsString(), "2.5");
  EXPECT_EQ(TXSLValue("3").AsNumber(), 3.0);
  EXPECT_TRUE(std::isnan(TXSLValue("x").AsNumber()));
  // A string is true when it is not empty, even one such as "x" that converts to NaN as a number.
  EXPECT_TRUE(TXSLValue("x").AsBoolean());
  EXPECT_FALSE(TXSLValue(TXMLNodeList()).AsBoolean());
  // C++ prefers the built-in conversion from a character pointer to bool over a constructor taking
  // std::string, so a literal becomes a string only if the value class provides for it.
  EXPECT_TRUE(TXSLValue("abc").IsString());  // not a boolean
  EXPECT_EQ(TXSLValue(Doc("<a>t</a>").DocumentElement()).AsString(), "t");
}

}  // namespace

// Elements built in bulk (names in the document's dictionary, short values kept inside their
// nodes) read as parsed ones: as a transformation's input and parameter, and after their values
// are changed and removed through the handles.
TEST(XmlXslt, ElementsBuiltInBulkReadAsParsedOnes) {
  // Declared outside the inner block so that it outlives the built document, whose destruction is
  // part of the test.
  TXMLDocument other = Doc("<x/>");
  {
  TXMLDocument built = Doc("<qn:r xmlns:qn=\"urn:q\"/>");
  TXMLChildBuilder builder(built.DocumentElement());
  // One short value, one long value and an empty one, so that both ways of keeping a value are
  // covered along with the edge case.
  for (const char* value : {"short", "a value longer than sixteen bytes", ""}) {
    builder.Open("cell");
    builder.Attribute("value", value);
    // Closing each cell before the next one opens makes the three siblings, which the NextSibling
    // steps below rely on.
    builder.Close();
  }
  TXSLTemplate t = Sheet(
      "<xsl:output method=\"text\"/><xsl:param name=\"p\"/>"
      "<xsl:template match=\"/\"><xsl:apply-templates select=\"qn:r/qn:cell\"/>#"
      "<xsl:for-each select=\"$p/qn:cell\"><xsl:value-of select=\"@value\"/>|</xsl:for-each></xsl:template>"
      "<xsl:template match=\"qn:cell\"><xsl:value-of select=\"@value\"/>|</xsl:template>",
      "xmlns:qn=\"urn:q\"");
  TXSLProcessor p = t.CreateProcessor();
  p.AddParameter("p", built.DocumentElement());
  // The empty third value adds only its separator, hence the double bar at the end of each half.
  // Matching qn:cell also shows that the cells took the namespace of their parent, as Open was
  // given a bare name.
  EXPECT_EQ(p.Transform(built), "short|a value longer than sixteen bytes||#short|a value longer than sixteen bytes||");
  const TXMLNode first = built.DocumentElement().FirstChild();
  const TXMLNode second = first.NextSibling();
  // Short becomes long, long becomes short, and the third attribute is removed, so values of both
  // sizes are replaced.
  first.SetAttribute("value", "now a value longer than sixteen bytes");
  second.SetAttribute("value", "tiny");
  second.NextSibling().RemoveAttribute("value");
  EXPECT_EQ(built.DocumentElement().Xml(),
            "<qn:r xmlns:qn=\"urn:q\"><qn:cell value=\"now a value longer than sixteen bytes\"/>"
            "<qn:cell value=\"tiny\"/><qn:cell/></qn:r>");
  // A copy into another document owns its own names and values (the built one is gone below).
  other.DocumentElement().AppendChild(first);
  }
  // Read after the built document is gone. The prefix was declared on the old parent, which was
  // not copied, so the cell must now carry its own xmlns:qn declaration.
  EXPECT_EQ(other.DocumentElement().Xml(),
            "<x><qn:cell xmlns:qn=\"urn:q\" value=\"now a value longer than sixteen bytes\"/></x>");
}
