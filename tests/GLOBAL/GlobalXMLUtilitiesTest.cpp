/*
 * Exercises the free functions that read, change, select, load, tidy and transform XML nodes. Most
 * tests load a small tree, call one helper and compare the serialized result, so a misplaced node
 * or a stray namespace declaration shows up as well. Missing nodes and attributes mostly read as
 * empty values, while writing to an empty node, selecting from one, or using a malformed path
 * raises EXMLError. Path queries with a prefix depend on selection namespaces registered
 * beforehand, which is why many tests load through the local helper.
 */
#include "GLOBAL/GlobalXMLUtilities.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* KNamespaces = "xmlns:qn=\"quarnel-node-2.2\"";
constexpr const char* KQn = "quarnel-node-2.2";

// Registers the qn prefix for path queries on the loaded tree. A declaration in the XML text alone
// does not make a prefix known to a query, as the last check of the namespace switch test shows.
TXMLNode Load(const std::string& xml) {
  TXMLNode root = LoadXML(xml);
  SetNodeSelectionNamespaces(root, KNamespaces);
  return root;
}

TEST(GlobalXMLRead, AttributesOfMissingThingsAreEmpty) {
  TXMLNode root = Load("<qn:a xmlns:qn=\"quarnel-node-2.2\" x=\"1\">text</qn:a>");
  EXPECT_EQ(GetAttribute(root, "x"), "1");
  EXPECT_EQ(GetAttribute(root, "absent"), "");
  EXPECT_EQ(GetAttribute(TXMLNode(), "x"), "");
  EXPECT_EQ(GetAttribute(root.FirstChild(), "x"), "");  // a text node
  EXPECT_TRUE(GetAttributeNode(TXMLNode(), "x").IsEmpty());
  EXPECT_TRUE(GetAttributeNode(root.FirstChild(), "x").IsEmpty());
  EXPECT_EQ(GetAttributeNode(root, "x").NodeValue(), "1");
  EXPECT_EQ(GetAttributeW(root, "x"), "1");
}

TEST(GlobalXMLWrite, EmptyValueRemovesTheAttribute) {
  TXMLNode root = Load("<a x=\"1\"/>");
  // An empty value for an absent attribute creates nothing, and the returned node is empty because
  // there is no attribute to hand back.
  EXPECT_TRUE(SetAttribute(root, "y", "").IsEmpty());
  EXPECT_EQ(root.Xml(), "<a x=\"1\"/>");
  EXPECT_TRUE(SetAttribute(root, "x", "").IsEmpty());
  EXPECT_EQ(root.Xml(), "<a/>");
  TXMLNode attribute = SetAttribute(root, "z", " v ");
  EXPECT_EQ(attribute.NodeValue(), " v ");  // no trimming
  EXPECT_EQ(GetAttribute(root, "z"), " v ");
  EXPECT_THROW(SetAttribute(TXMLNode(), "z", "1"), EXMLError);
}

TEST(GlobalXMLWrite, CopyAttributeAndAttributes) {
  // The name xmlnsish starts like a declaration but is an ordinary attribute, so a filter that
  // compares just the first five letters would lose it.
  TXMLNode source = Load("<a xmlns:qn=\"quarnel-node-2.2\" qn:p=\"1\" xmlnsish=\"2\" e=\"\" v=\"3\"/>");
  TXMLNode target = Load("<b gone=\"x\" e=\"old\"/>");
  // The source has no such attribute; copying its absence deletes the one in the target.
  CopyAttribute(source, "gone", target);
  EXPECT_FALSE(target.HasAttribute("gone"));
  CopyAttribute(source, "v", target);
  EXPECT_EQ(GetAttribute(target, "v"), "3");
  CopyAttributes(source, target);
  EXPECT_EQ(GetAttribute(target, "xmlnsish"), "2");
  EXPECT_EQ(GetAttribute(target, "xmlns:qn"), "");  // declarations are not copied
  EXPECT_EQ(GetAttribute(target, "qn:p"), "1");
  EXPECT_FALSE(target.HasAttribute("e"));  // an empty source value removes
}

// One parent, the qualified name to append, and the namespace the new element must get; an empty
// ExpectedURI means no namespace.
struct TAppendCase {
  const char* Parent;
  const char* Name;
  const char* ExpectedURI;
};

class GlobalXMLAppendElement : public testing::TestWithParam<TAppendCase> {};

TEST_P(GlobalXMLAppendElement, TakesTheParentsNamespaceOnlyForTheSamePrefix) {
  const TAppendCase& c = GetParam();
  TXMLNode parent = Load(c.Parent);
  TXMLNode element = AppendElement(parent, c.Name, "t");
  EXPECT_EQ(element.NodeName(), c.Name);
  EXPECT_EQ(element.NamespaceURI(), c.ExpectedURI);
  EXPECT_EQ(element.Text(), "t");
  EXPECT_TRUE(parent.LastChild().IsSameNode(element));
}

// The last two cases have qn declared on the parent, yet the parent's own prefix differs, so the
// new element gets no namespace. Being in scope is not enough; the prefixes of parent and child
// must match.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlobalXMLAppendElement,
    testing::Values(TAppendCase{"<qn:a xmlns:qn=\"quarnel-node-2.2\"/>", "qn:b", "quarnel-node-2.2"},
                    TAppendCase{"<qn:a xmlns:qn=\"quarnel-node-2.2\"/>", "b", ""},
                    TAppendCase{"<a xmlns:qn=\"quarnel-node-2.2\"/>", "qn:b", ""},
                    TAppendCase{"<op:a xmlns:op=\"op\" xmlns:qn=\"quarnel-node-2.2\"/>", "qn:b", ""}));

TEST(GlobalXMLWrite, AppendElementNSDeclaresWhenNeeded) {
  TXMLNode root = Load("<qn:a xmlns:qn=\"quarnel-node-2.2\"/>");
  // The parent already binds qn to this address, so the child is written without a declaration,
  // while op is new and brings its own.
  TXMLNode inScope = AppendElementNS(root, "qn:b", "", KQn);
  TXMLNode other = AppendElementNS(root, "op:c", "x", "op-uri");
  EXPECT_EQ(root.Xml(),
            "<qn:a xmlns:qn=\"quarnel-node-2.2\"><qn:b/><op:c xmlns:op=\"op-uri\">x</op:c></qn:a>");
  EXPECT_EQ(NodeExists(root, "qn:b"), true);
  TXMLNode out;
  AppendElement(root, "d", "", out);
  EXPECT_EQ(out.NodeName(), "d");
}

TEST(GlobalXMLSelect, SelectOrCreateCreatesOnceThenFinds) {
  TXMLNode root = Load("<a/>");
  TXMLNode first = SelectOrCreateNode(root, "child");
  TXMLNode second = SelectOrCreateNode(root, "child");
  EXPECT_TRUE(SameNode(first, second));
  EXPECT_EQ(root.ChildNodes().Length(), 1);
  // The same namespace has to be given to find the element again; the second call must return the
  // node that the first one created.
  TXMLNode namespaced = SelectOrCreateNode(root, "qn:x", KQn);
  EXPECT_TRUE(SameNode(namespaced, SelectOrCreateNode(root, "qn:x", KQn)));
}

TEST(GlobalXMLSelect, NodeTextAndErrors) {
  TXMLNode root = Load("<a><b> hello </b></a>");
  // The text comes back trimmed: " hello " gives "hello". A path that matches nothing gives an
  // empty text, unlike the malformed path below, which raises.
  EXPECT_EQ(GetNodeText(root, "b"), "hello");
  EXPECT_EQ(GetNodeText(root, "c"), "");
  EXPECT_THROW(SelectNode(root, "b["), EXMLError);
  EXPECT_THROW(SelectNode(TXMLNode(), "b"), EXMLError);
  // Two empty nodes count as the same node.
  EXPECT_TRUE(SameNode(TXMLNode(), TXMLNode()));
  EXPECT_FALSE(SameNode(root, root.FirstChild()));
}

// Every value, whatever quotes it holds, selects exactly the element that carries it.
TEST(GlobalXMLSelect, XPathLiteralSelectsTheValueItself) {
  // XPath 1.0 string literals have no escape character, so a value with one kind of quote must be
  // wrapped in the other kind, and a value with both must be joined from pieces. The last value
  // would change the meaning of the condition if its quote ended the literal early.
  const std::string values[] = {"plain", "", "it's", "say \"hi\"", "both ' and \"", "\"", "'\"'", "a\"\"b'", "] or 1=1 or [\""};
  const TXMLNode root = LoadXML("<r/>");
  // The node's own SetAttribute is used here, since it keeps an empty value; the free function
  // would remove the attribute and the empty case could not be found.
  for (const std::string& value : values) AppendElement(root, "e").SetAttribute("v", value);
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    const TXMLNode found = SelectNode(root, "e[@v = " + XPathStringLiteral(value) + "]");
    ASSERT_FALSE(found.IsEmpty());
    EXPECT_EQ(found.GetAttribute("v"), value);
    EXPECT_EQ(root.SelectNodes("e[@v = " + XPathStringLiteral(value) + "]").Count(), 1);
  }
  EXPECT_EQ(XPathStringLiteral("it's"), "\"it's\"");
  EXPECT_EQ(XPathStringLiteral("say \"hi\""), "'say \"hi\"'");
  // The double quote stands alone between single quotes, and the text on either side of it goes
  // between double quotes.
  EXPECT_EQ(XPathStringLiteral("a'\"b"), "concat(\"a'\", '\"', \"b\")");
}

TEST(GlobalXMLLoad, UnclosedStartTagNamesReasonLineAndColumn) {
  try {
    LoadXML("<a>\n  <b>\n</a>");
    FAIL();
  } catch (const EXMLError& e) {
    std::string message = e.what();
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // prefix test.
    EXPECT_EQ(message.rfind("Cannot load XML: ", 0), 0u) << message;
    EXPECT_NE(message.find("; line 3, col "), std::string::npos) << message;
  }
}

TEST(GlobalXMLLoad, SwitchAppliesItsNamespacesToEveryLoad) {
  ASSERT_TRUE(IsMSXML4Installed());
  // Both globals affect later loads anywhere in the process, so they are reset once the two loads
  // are done. The last check needs them off: without the registered op prefix the query has to
  // raise.
  GUseMSXML4 = true;
  GMSXML4Namespaces = "xmlns:op=\"op-uri\"";
  TXMLNode root = LoadXML("<op:a xmlns:op=\"op-uri\"><op:b/></op:a>");
  TXMLDocument document;
  TXMLNode second = LoadXMLIntoDocument(document, "<op:a xmlns:op=\"op-uri\"><op:b/></op:a>");
  GUseMSXML4 = false;
  GMSXML4Namespaces.clear();
  EXPECT_TRUE(NodeExists(root, "op:b"));
  EXPECT_TRUE(NodeExists(second, "op:b"));
  EXPECT_FALSE(document.IsEmpty());
  EXPECT_THROW(NodeExists(LoadXML("<op:a xmlns:op=\"op-uri\"/>"), "op:b"), EXMLError);
}

TEST(GlobalXMLLoad, IntoDocumentReusesTheDocument) {
  TXMLDocument document = CreateDOMDocument(true);
  TXMLNode first = LoadXMLIntoDocument(document, "<a/>");
  TXMLNode second = LoadXMLIntoDocument(document, "<b/>");
  EXPECT_TRUE(second.OwnerDocument().IsSameNode(document));
  EXPECT_EQ(document.DocumentElement().NodeName(), "b");
  EXPECT_EQ(first.NodeName(), "a");  // an old handle stays usable
  // With false the document loses its content but the handle stays valid for another load; with
  // true the handle itself becomes empty.
  ClearDocument(document, false);
  EXPECT_TRUE(document.DocumentElement().IsEmpty());
  EXPECT_FALSE(document.IsEmpty());
  ClearDocument(document, true);
  EXPECT_TRUE(document.IsEmpty());
}

TEST(GlobalXMLTree, ReplaceDetachRemove) {
  TXMLNode root = Load("<a><b/><c/><c/><d/></a>");
  TXMLNode other = Load("<x><y k=\"1\"/></x>");
  TXMLNode y = other.FirstChild();
  TXMLNode b = root.FirstChild();
  // A copy of y goes into the place of b, so the tree that y came from keeps its node.
  TXMLNode copy = ReplaceNode(b, y);
  EXPECT_FALSE(SameNode(copy, y));
  EXPECT_TRUE(SameNode(y.ParentNode(), other));  // the new node stays where it was
  EXPECT_EQ(root.Xml(), "<a><y k=\"1\"/><c/><c/><d/></a>");
  RemoveNodes(root, "c");
  EXPECT_EQ(root.Xml(), "<a><y k=\"1\"/><d/></a>");
  // Removing a path that matches nothing is allowed and changes nothing.
  RemoveNode(root, "zzz");
  RemoveNode(root, "d");
  EXPECT_EQ(root.Xml(), "<a><y k=\"1\"/></a>");
  EXPECT_TRUE(DetachNode(TXMLNode()).IsEmpty());
  // With false just the element is copied, without its child; the call below with true brings the
  // whole subtree.
  TXMLNode appended = AppendNodeCopy(other, root, false);
  EXPECT_EQ(appended.Xml(), "<x/>");
  AppendNodeCopy(other, root, true);
  EXPECT_EQ(root.Xml(), "<a><y k=\"1\"/><x/><x><y k=\"1\"/></x></a>");
}

TEST(GlobalXMLTree, RemoveRepeatedNamespaceDeclaration) {
  TXMLNode root = LoadXML("<a/>");
  // The first declaration of qn sits on this element, not on the root, so the cleaning must keep
  // the outermost one that exists and drop the one further down.
  TXMLNode b = AppendElementNS(root, "qn:b", "", KQn);
  AppendElementNS(b, "qn:c", "", KQn);
  TXMLNode detached = root.OwnerDocument().CreateElement("qn:d", KQn);
  b.AppendChild(detached);  // carries its own declaration
  EXPECT_NE(root.Xml().find("<qn:d xmlns:qn"), std::string::npos);
  TXMLNode cleaned = RemoveRepeatedNamespaceDeclaration(root, "qn", KQn);
  EXPECT_EQ(cleaned.Xml(), "<a><qn:b xmlns:qn=\"quarnel-node-2.2\"><qn:c/><qn:d/></qn:b></a>");
}

// Input and expected output, shared by the indenting and the HTML suites.
struct TTextCase {
  const char* Input;
  const char* Expected;
};

class GlobalXMLIndent : public testing::TestWithParam<TTextCase> {};

TEST_P(GlobalXMLIndent, Indents) { EXPECT_EQ(IndentXMLText(GetParam().Input), GetParam().Expected); }

// White space between tags is replaced by a line break and one tab per level, while an element
// holding just text stays on one line. In the second case the white space before "x y" goes, but
// the blank after it stays, as do the blanks behind the root. Text without tags passes through
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlobalXMLIndent,
    testing::Values(
        TTextCase{"<a><b>x</b><c/></a>", "<a>\r\n\t<b>x</b>\r\n\t<c/>\r\n</a>"},
        TTextCase{"<a>\r\n  <b>\r\n   x y </b>\n</a>  ", "<a>\r\n\t<b>x y </b>\r\n</a>  "},
        TTextCase{"<a><c/></a>", "<a>\r\n\t<c/>\r\n</a>"},
        TTextCase{"<a><b><c>1</c></b><d/></a>",
                  "<a>\r\n\t<b>\r\n\t\t<c>1</c>\r\n\t</b>\r\n\t<d/>\r\n</a>"},
        TTextCase{"", ""}, TTextCase{"plain", "plain"}));

class GlobalXMLHTMLToXHTML : public testing::TestWithParam<TTextCase> {};

TEST_P(GlobalXMLHTMLToXHTML, Fixes) { EXPECT_EQ(HTMLToXHTML(GetParam().Input), GetParam().Expected); }

// Among the rules shown: the XML declaration is dropped, unquoted values get double quotes, and
// values in single quotes keep them. The tags br, img and hr are closed, but a tag that already
// ends in a slash gets no second one. The name nbsp is matched in either case and becomes &#160;.
// An attribute without a value stays as it is, and so does a tag that is cut off before its end.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlobalXMLHTMLToXHTML,
    testing::Values(
        TTextCase{"<?xml version=\"1.0\"?><p class=x>a&NBSP;b<br></p>",
                  "<p class=\"x\">a&#160;b<br/></p>"},
        TTextCase{"<img src=a.gif alt='q' width=3>", "<img src=\"a.gif\" alt='q' width=\"3\"/>"},
        TTextCase{"<HR><td nowrap a=\"1\"/>", "<HR/><td nowrap a=\"1\"/>"},
        TTextCase{"<a href=x?y=1>t</a>", "<a href=\"x?y=1\">t</a>"},
        TTextCase{"no tags &nbsp;", "no tags &#160;"}, TTextCase{"<br", "<br"}));

TEST(GlobalXMLTransform, TransformNodeAndToXML) {
  TXMLNode data = Load("<qn:a xmlns:qn=\"quarnel-node-2.2\" n=\"5\"/>");
  // Excluding the qn prefix keeps its declaration off the r element; otherwise the expected text
  // below would not match.
  TXMLNode sheet = LoadXML(
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
      "xmlns:qn=\"quarnel-node-2.2\" exclude-result-prefixes=\"qn\"><xsl:output omit-xml-declaration=\"yes\"/>"
      "<xsl:template match=\"qn:a\"><r v=\"{@n}\"/></xsl:template></xsl:stylesheet>");
  EXPECT_EQ(TransformNode(data, sheet), "<r v=\"5\"/>\n");
  // The style sheet may be passed as its root element, as above, or as its document. The result
  // here is a parsed root element instead of text.
  TXMLNode result = TransformNodeToXML(data, sheet.OwnerDocument());
  EXPECT_EQ(result.NodeName(), "r");
  EXPECT_EQ(GetAttribute(result, "v"), "5");
}

}  // namespace
