/*
 * Pins down how an XML document object model parses, keeps nodes alive, writes text, selects by
 * XPath and builds elements in bulk. Nodes are handles, so many tests change or drop a tree and
 * then use a handle taken earlier. Most tests get their document from Parse, which also binds the
 * prefix qn for selections, and compare the result of Xml() with the exact text. A load that fails
 * raises EXMLParseError; a broken tree rule or a bad selection raises EXMLError, while reading
 * from an empty handle gives an empty result.
 */
#include "platform/xml/XmlDom.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// The namespace bound to qn in selections. Many XML texts below spell it out literally, so a
// change here must be made in them too.
constexpr const char* KQn = "quarnel-node-2.2";

// Loads first and then binds qn for XPath. This binding belongs to selections and is separate from
// the xmlns declarations in the text itself; a test that needs other prefixes sets them again
// afterwards.
TXMLDocument Parse(const std::string& xml) {
  TXMLDocument doc = TXMLDocument::Create();
  doc.LoadXML(xml);
  doc.SetSelectionNamespaces(std::string("xmlns:qn=\"") + KQn + "\"");
  return doc;
}

// ---- parsing ---------------------------------------------------------------------------------

TEST(XmlDomParse, DropsWhiteSpaceOnlyTextExceptWherePreserved) {
  TXMLDocument doc = Parse(
      "<a>\n  <b> x </b>\n  <c xml:space=\"preserve\">  <d/>  </c>\n  <e>   </e>\n"
      "  <xsl:text xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">  </xsl:text>\n</a>");
  TXMLNode a = doc.DocumentElement();
  ASSERT_EQ(a.FirstChild().NodeName(), "b");  // the first child is the element, not blanks
  // The four are b, c, e and xsl:text; the line breaks and blanks between them left no nodes.
  EXPECT_EQ(a.ChildNodes().Length(), 4);
  EXPECT_EQ(a.SelectSingleNode("b").FirstChild().NodeValue(), " x ");  // text with content stays
  // Under xml:space="preserve" the blanks before and after d count as nodes, which makes three.
  EXPECT_EQ(a.SelectSingleNode("c").ChildNodes().Length(), 3);
  EXPECT_FALSE(a.SelectSingleNode("e").HasChildNodes());
  // The blanks in xsl:text survive without an xml:space attribute.
  EXPECT_EQ(a.LastChild().FirstChild().NodeValue(), "  ");
}

TEST(XmlDomParse, KeepsWhiteSpaceInStyleSheets) {
  TXMLDocument doc = Parse(
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
      "  <xsl:template match=\"/\"> </xsl:template>\n</xsl:stylesheet>");
  // Here the line break before the template is the first child, although the same kind of text is
  // dropped in the ordinary document above.
  EXPECT_EQ(doc.DocumentElement().FirstChild().NodeType(), NODE_TEXT);
}

TEST(XmlDomParse, FailureNamesReasonLineAndColumn) {
  TXMLDocument doc = TXMLDocument::Create();
  try {
    doc.LoadXML("<a>\n<b></a>");
    FAIL() << "no error";
  } catch (const EXMLParseError& e) {
    EXPECT_EQ(e.Line(), 2);
    EXPECT_GT(e.Column(), 0);
    EXPECT_FALSE(e.Reason().empty());
    // The reason and the column come from the exception itself, so the test fixes the form of the
    // message and not the parser's wording.
    std::string expected = "Cannot load XML: " + e.Reason() + "; line 2, col " +
                           std::to_string(e.Column());
    EXPECT_EQ(std::string(e.what()), expected);
  }
  // After a failed load the document has no root element.
  EXPECT_TRUE(doc.DocumentElement().IsEmpty());
  EXPECT_THROW(doc.LoadXML(""), EXMLParseError);
  EXPECT_THROW(doc.LoadXML("<qn:a/>"), EXMLParseError);  // undeclared prefix
}

TEST(XmlDomParse, ExternalEntitiesAndDtdsAreNotLoaded) {
  // mkstemp writes the real name over the X's, so this must be an array that can be changed.
  char path[] = "/tmp/xmldomXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const char secret[] = "SECRET";
  // The size less one leaves out the terminating null.
  ASSERT_EQ(write(fd, secret, sizeof(secret) - 1), static_cast<ssize_t>(sizeof(secret) - 1));
  close(fd);
  std::string xml = std::string("<!DOCTYPE a [<!ENTITY e SYSTEM \"file://") + path +
                    "\"><!ENTITY i \"inner\">]><a>&e;|&i;</a>";
  TXMLDocument doc = TXMLDocument::Create();
  try {
    doc.LoadXML(xml);
    // Two outcomes pass: the load succeeds without the file's content in the text, or it raises a
    // parse error.
    EXPECT_EQ(doc.DocumentElement().Text().find("SECRET"), std::string::npos);
  } catch (const EXMLParseError&) {
    // refusing the document is as good as not loading the entity
  }
  std::remove(path);
  // Internal entities are expanded.
  doc.LoadXML("<!DOCTYPE a [<!ENTITY i \"inner\">]><a x=\"&i;\">&i;</a>");
  EXPECT_EQ(doc.DocumentElement().Text(), "inner");
  EXPECT_EQ(doc.DocumentElement().GetAttribute("x"), "inner");
}

TEST(XmlDomParse, LoadsFilesByPathOnly) {
  char path[] = "/tmp/xmldomXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // The byte E9 is é in ISO-8859-1. It must come back as the two bytes C3 A9, which shows that the
  // declared encoding was used.
  const char xml[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a t=\"\xe9\"/>";
  ASSERT_EQ(write(fd, xml, sizeof(xml) - 1), static_cast<ssize_t>(sizeof(xml) - 1));
  close(fd);
  TXMLDocument doc = TXMLDocument::Create();
  doc.Load(path);
  EXPECT_EQ(doc.DocumentElement().GetAttribute("t"), "\xc3\xa9");  // converted to UTF-8
  std::remove(path);
  // A web address raises the same error as a file that does not exist.
  EXPECT_THROW(doc.Load("http://127.0.0.1:1/x.xml"), EXMLParseError);
  EXPECT_THROW(doc.Load(std::string(path) + ".missing"), EXMLParseError);
}

// ---- node lifetime -----------------------------------------------------------------------------

TEST(XmlDomLifetime, NodeKeepsItsDocumentAlive) {
  // Declared outside the block so that it outlives the document handle. Parent and root must still
  // be reachable from it.
  TXMLNode b;
  {
    TXMLDocument doc = Parse("<a><b n=\"1\"/></a>");
    b = doc.DocumentElement().FirstChild();
  }
  EXPECT_EQ(b.GetAttribute("n"), "1");
  EXPECT_EQ(b.ParentNode().NodeName(), "a");
  EXPECT_EQ(b.OwnerDocument().DocumentElement().NodeName(), "a");
}

TEST(XmlDomLifetime, RemovedAndReplacedNodesStayValid) {
  TXMLDocument doc = Parse("<a xmlns:qn=\"quarnel-node-2.2\"><qn:b k=\"1\"><c/></qn:b><d/></a>");
  TXMLNode a = doc.DocumentElement();
  TXMLNode b = a.FirstChild();
  TXMLNode c = b.FirstChild();
  // b leaves the tree but stays usable through its handle, together with its child c. After this d
  // is the first child.
  a.RemoveChild(b);
  TXMLNode d = a.FirstChild();
  TXMLNode e = doc.CreateElement("e");
  // ReplaceChild returns the node that was taken out, not the new one.
  TXMLNode old = a.ReplaceChild(e, d);
  EXPECT_TRUE(old.IsSameNode(d));
  // Free the old parent entirely: the detached subtree must not point into it.
  doc.LoadXML("<z/>");
  // Gives up the test's handle to the old root after the load has replaced the tree.
  a.Clear();
  EXPECT_EQ(b.GetAttribute("k"), "1");
  EXPECT_EQ(b.NamespaceURI(), KQn);
  // The declaration of qn stood on the old root, so the detached b must have brought it along.
  EXPECT_EQ(b.Xml(), "<qn:b xmlns:qn=\"quarnel-node-2.2\" k=\"1\"><c/></qn:b>");
  EXPECT_TRUE(c.ParentNode().IsSameNode(b));
  EXPECT_EQ(d.NodeName(), "d");
  EXPECT_TRUE(d.ParentNode().IsEmpty());
  // A detached node can be inserted again.
  doc.DocumentElement().AppendChild(b);
  // b goes into the newly loaded tree and takes its namespace declaration with it.
  EXPECT_EQ(doc.DocumentElement().Xml(), "<z><qn:b xmlns:qn=\"quarnel-node-2.2\" k=\"1\"><c/></qn:b></z>");
}

TEST(XmlDomLifetime, AttributeNodeSurvivesRemoval) {
  TXMLDocument doc = Parse("<a x=\"1\"/>");
  TXMLNode a = doc.DocumentElement();
  TXMLNode x = a.GetAttributeNode("x");
  // The attribute node is cut from its element but keeps its value, and its owner reads as empty.
  a.RemoveAttribute("x");
  EXPECT_FALSE(a.HasAttribute("x"));
  EXPECT_EQ(x.NodeValue(), "1");
  EXPECT_TRUE(x.OwnerElement().IsEmpty());
}

TEST(XmlDomLifetime, SetTextKeepsHandlesOfOldChildren) {
  TXMLDocument doc = Parse("<a><b/>text</a>");
  TXMLNode a = doc.DocumentElement();
  TXMLNode b = a.FirstChild();
  // Replaces all children, the element as well as the text; the handle b then refers to a node
  // without a parent.
  a.SetText("new");
  EXPECT_EQ(a.Xml(), "<a>new</a>");
  EXPECT_EQ(b.NodeName(), "b");
  EXPECT_TRUE(b.ParentNode().IsEmpty());
}

TEST(XmlDomLifetime, CopiesBetweenDocumentsAreCopies) {
  TXMLDocument one = Parse("<a><b/></a>");
  TXMLDocument two = Parse("<z/>");
  TXMLNode b = one.DocumentElement().FirstChild();
  // Across documents AppendChild inserts a copy and returns it. Later changes must go through the
  // returned node, since b still belongs to the first document.
  TXMLNode inserted = two.DocumentElement().AppendChild(b);
  EXPECT_FALSE(inserted.IsSameNode(b));
  EXPECT_TRUE(b.ParentNode().IsSameNode(one.DocumentElement()));
  EXPECT_TRUE(inserted.OwnerDocument().IsSameNode(two));
  // Within one document a node moves.
  TXMLNode c = one.CreateElement("c");
  one.DocumentElement().AppendChild(c);
  // c was just appended after b; appending it again moves it into b and leaves no second c behind.
  b.AppendChild(c);
  EXPECT_EQ(one.DocumentElement().Xml(), "<a><b><c/></b></a>");
}

TEST(XmlDomLifetime, TreeRulesAreChecked) {
  TXMLDocument doc = Parse("<a><b/></a>");
  TXMLNode a = doc.DocumentElement();
  // An element cannot be put below its own child, which would close the tree into a ring.
  EXPECT_THROW(a.FirstChild().AppendChild(a), EXMLError);
  // A document takes one root element.
  EXPECT_THROW(doc.AppendChild(doc.CreateElement("second")), EXMLError);
  // The node to remove must be a child of this element; a fresh one is not.
  EXPECT_THROW(a.RemoveChild(doc.CreateElement("x")), EXMLError);
  EXPECT_THROW(TXMLNode().AppendChild(a), EXMLError);
}

// ---- serialisation -----------------------------------------------------------------------------

TEST(XmlDomXml, ElementCarriesTheDeclarationsItUses) {
  TXMLDocument doc = Parse(
      "<qn:a xmlns:qn=\"quarnel-node-2.2\" xmlns:op=\"op-uri\" xmlns:un=\"unused\">"
      "<qn:b op:v=\"1\">\xc3\xa9 &amp; &lt;</qn:b><c xmlns:qn=\"other\"><qn:d/></c></qn:a>");
  TXMLNode b = doc.DocumentElement().FirstChild();
  std::string xml = b.Xml();
  // The text carries the declarations of qn and op, which b uses, and leaves out un, which it does
  // not.
  EXPECT_EQ(xml, "<qn:b xmlns:qn=\"quarnel-node-2.2\" xmlns:op=\"op-uri\" op:v=\"1\">\xc3\xa9 &amp; &lt;</qn:b>");
  // Loading the text again proves that it stands on its own.
  TXMLDocument again = TXMLDocument::Create();
  again.LoadXML(xml);
  EXPECT_EQ(again.DocumentElement().NamespaceURI(), KQn);
  // Redeclared prefixes inside the subtree keep their own meaning.
  EXPECT_EQ(b.NextSibling().Xml(), "<c xmlns:qn=\"other\"><qn:d/></c>");
  // The document's text has each top-level node on its own line.
  EXPECT_EQ(Parse("<a/>").Xml(), "<a/>\r\n");
}

TEST(XmlDomXml, TextTrimsUnlessPreserved) {
  TXMLDocument doc = Parse("<a><b>  x  y </b><c xml:space=\"preserve\"> z </c></a>");
  // The outer blanks go, the two between x and y stay.
  EXPECT_EQ(doc.DocumentElement().SelectSingleNode("b").Text(), "x  y");
  EXPECT_EQ(doc.DocumentElement().SelectSingleNode("c").Text(), " z ");
  // The root joins the raw texts and trims the ends of the whole. The two blanks between y and z
  // are the last of b and the first of c, and the blank after z goes although c preserves it.
  EXPECT_EQ(doc.DocumentElement().Text(), "x  y  z");
}

// ---- XPath ---------------------------------------------------------------------------------

TEST(XmlDomXPath, UsesTheDocumentsSelectionNamespaces) {
  TXMLDocument doc = Parse("<qn:a xmlns:qn=\"quarnel-node-2.2\"><qn:b id=\"1\"/><qn:b id=\"2\"/></qn:a>");
  TXMLNode a = doc.DocumentElement();
  EXPECT_EQ(a.SelectNodes("qn:b").Length(), 2);
  EXPECT_EQ(a.SelectSingleNode("qn:b[@id='2']").GetAttribute("id"), "2");
  EXPECT_TRUE(a.SelectSingleNode("qn:c").IsEmpty());
  // To XPath a namespace declaration is not an attribute.
  EXPECT_EQ(a.SelectSingleNode("@xmlns").IsEmpty(), true);
  EXPECT_THROW(a.SelectSingleNode("zz:b"), EXMLError);       // unknown prefix
  EXPECT_THROW(a.SelectSingleNode("qn:b[@id="), EXMLError);  // syntax
  // The expression is valid but gives a number, and a selection must give nodes.
  EXPECT_THROW(a.SelectSingleNode("count(qn:b)"), EXMLError);
  EXPECT_THROW(doc.SetSelectionNamespaces("xmlns:qn=unquoted"), EXMLError);
  doc.SetSelectionNamespaces("xmlns:x='quarnel-node-2.2'");
  // The prefix need not match the one in the document: x stands for the same namespace and finds
  // both qn:b elements.
  EXPECT_EQ(a.SelectNodes("x:b").Length(), 2);
  EXPECT_EQ(doc.SelectionNamespaces(), "xmlns:x='quarnel-node-2.2'");
}

// A selection made again, on this or another document, runs as it ran the first time: the
// prefixes are the document's own, errors raise every time.
TEST(XmlDomXPath, TheSameSelectionAgainGivesEachDocumentsOwnAnswer) {
  // The two documents have the same text and differ only in what x means, so one expression must
  // find id 1 in the first and id 2 in the second.
  TXMLDocument one = Parse("<r xmlns:p=\"u1\" xmlns:q=\"u2\"><p:b id=\"1\"/><q:b id=\"2\"/></r>");
  TXMLDocument two = Parse("<r xmlns:p=\"u1\" xmlns:q=\"u2\"><p:b id=\"1\"/><q:b id=\"2\"/></r>");
  one.SetSelectionNamespaces("xmlns:x='u1'");
  two.SetSelectionNamespaces("xmlns:x='u2'");
  // The second round repeats every selection, so an answer or an error wrongly kept from the first
  // would show.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(one.DocumentElement().SelectSingleNode("x:b").GetAttribute("id"), "1");
    EXPECT_EQ(two.DocumentElement().SelectSingleNode("x:b").GetAttribute("id"), "2");
    EXPECT_EQ(two.DocumentElement().SelectNodes("*[@id > 0]").Length(), 2);
    EXPECT_THROW(one.DocumentElement().SelectSingleNode("x:b[@id="), EXMLError);
    EXPECT_THROW(one.DocumentElement().SelectSingleNode("zz:b"), EXMLError);
  }
  // Binding x anew in the same document must change the answer of an expression that has already
  // run, from 1 to 2.
  one.SetSelectionNamespaces("xmlns:x='u2'");
  EXPECT_EQ(one.DocumentElement().SelectSingleNode("x:b").GetAttribute("id"), "2");
}

TEST(XmlDomXPath, SeesChangesInDocumentOrder) {
  TXMLDocument doc = Parse("<a><b n=\"1\"/><b n=\"3\"/></a>");
  TXMLNode a = doc.DocumentElement();
  TXMLNode b2 = doc.CreateElement("b");
  b2.SetAttribute("n", "2");
  // LastChild is still the element numbered 3 here, so the new one lands between 1 and 3 and the
  // loop reads 123.
  a.InsertBefore(b2, a.LastChild());
  std::string order;
  for (const TXMLNode& b : a.SelectNodes("b")) order += b.GetAttribute("n");
  EXPECT_EQ(order, "123");
}

// ---- attributes ------------------------------------------------------------------------------

TEST(XmlDomAttributes, ReadAndWriteByQualifiedName) {
  TXMLDocument doc = Parse("<a xmlns:qn=\"quarnel-node-2.2\" qn:k=\"v\" plain=\"p\" xml:lang=\"en\"/>");
  TXMLNode a = doc.DocumentElement();
  EXPECT_EQ(a.GetAttribute("qn:k"), "v");
  // The prefix is part of the name: k alone does not find qn:k.
  EXPECT_EQ(a.GetAttribute("k"), "");
  EXPECT_EQ(a.GetAttribute("plain"), "p");
  EXPECT_EQ(a.GetAttribute("xml:lang"), "en");
  // Unlike XPath, GetAttribute does read a namespace declaration.
  EXPECT_EQ(a.GetAttribute("xmlns:qn"), KQn);
  a.SetAttribute("qn:new", "1 & <2>");
  // The prefix in the name was resolved through the declaration on the element.
  EXPECT_EQ(a.GetAttributeNode("qn:new").NamespaceURI(), KQn);
  EXPECT_EQ(a.GetAttribute("qn:new"), "1 & <2>");
  a.SetAttribute("plain", "");
  EXPECT_TRUE(a.HasAttribute("plain"));  // the DOM keeps an empty value; the helpers remove it
  EXPECT_EQ(a.GetAttribute("plain"), "");
  // Counts qn:k, plain, xml:lang and qn:new; the declaration xmlns:qn is not among them.
  EXPECT_EQ(a.Attributes().Length(), 4);
  EXPECT_EQ(TXMLNode().GetAttribute("x"), "");
  // A text node has no attributes and answers with an empty text.
  EXPECT_EQ(a.GetAttributeNode("qn:k").FirstChild().GetAttribute("x"), "");
  // Reading from an empty handle is allowed, writing to it raises an error.
  EXPECT_THROW(TXMLNode().SetAttribute("x", "1"), EXMLError);
}

TEST(XmlDomDocument, CloneAndImport) {
  TXMLDocument doc = Parse("<a><b x=\"1\"><c/></b></a>");
  TXMLDocument copy = doc.CloneDocument();
  EXPECT_EQ(copy.Xml(), doc.Xml());
  EXPECT_FALSE(copy.DocumentElement().IsSameNode(doc.DocumentElement()));
  // The clone takes the prefixes bound for selections along with the nodes.
  EXPECT_EQ(copy.SelectionNamespaces(), doc.SelectionNamespaces());
  // With false the element comes with its attributes but without its children, so c is missing.
  TXMLNode shallow = copy.ImportNode(doc.DocumentElement().FirstChild(), false);
  EXPECT_EQ(shallow.Xml(), "<b x=\"1\"/>");
  EXPECT_TRUE(shallow.OwnerDocument().IsSameNode(copy));
  TXMLNode deepClone = doc.DocumentElement().CloneNode(true);
  EXPECT_EQ(deepClone.Xml(), "<a><b x=\"1\"><c/></b></a>");
  // A clone starts detached and has to be inserted by the caller.
  EXPECT_TRUE(deepClone.ParentNode().IsEmpty());
}

}  // namespace

// Elements made in bulk take their parent's namespace, keep literal values and leave the tree as
// the handle-based calls would, handles taken afterwards included.
TEST(XmlChildBuilder, BuildsInTheParentsNamespaceWithLiteralValues) {
  // Open adds an element below the current one and steps into it, Close steps back out. Names are
  // given without a prefix and take the parent's, so "field" becomes qn:field.
  TXMLDocument doc = Parse(std::string("<qn:r xmlns:qn=\"") + KQn + "\"><qn:f/></qn:r>");
  const TXMLNode parent = doc.SelectSingleNode("qn:r/qn:f");
  TXMLChildBuilder builder(parent);
  builder.Open("field");
  // The value is given as plain text; the escapes appear only in the written XML.
  builder.Attribute("name", "a & \"b\" <c>");
  builder.Open("cell");
  builder.Attribute("value", "");
  builder.Close();
  builder.Close();
  // Both elements are closed already, so this call stays at the parent, and the next field becomes
  // a sibling of the first.
  builder.Close();  // never above the parent
  builder.Open("field");
  EXPECT_EQ(builder.Current().NamespaceURI(), KQn);
  EXPECT_EQ(parent.Xml(), std::string("<qn:f xmlns:qn=\"") + KQn +
                              "\"><qn:field name=\"a &amp; &quot;b&quot; &lt;c&gt;\"><qn:cell value=\"\"/></qn:field>"
                              "<qn:field/></qn:f>");
  EXPECT_EQ(doc.SelectNodes("qn:r/qn:f/qn:field/qn:cell").Length(), 1);
  EXPECT_EQ(doc.SelectSingleNode("qn:r/qn:f/qn:field").GetAttribute("name"), "a & \"b\" <c>");
  // The missing attribute gives an empty handle, which a builder refuses as a parent.
  EXPECT_THROW(TXMLChildBuilder(parent.GetAttributeNode("missing")), EXMLError);
  // An attribute that does exist is refused as well, since it cannot hold elements.
  EXPECT_THROW(TXMLChildBuilder(doc.SelectSingleNode("qn:r/qn:f/qn:field").GetAttributeNode("name")), EXMLError);
}
