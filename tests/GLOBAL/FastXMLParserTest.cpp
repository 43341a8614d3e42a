/*
 * Checks the parser's node tree by comparing XML strings: which nodes it builds from a text, what
 * XML they give back, and how editing changes it. The fixture loads one document, and tests reach
 * its nodes through the root's child list, which is parsed on first use. An untouched node
 * reproduces its part of the loaded text. An edited or replaced node carries new text, and its
 * parent's XML is then put together again from the children, with line breaks in other places.
 */
#include "GLOBAL/FastXMLParser.h"

#include <gtest/gtest.h>

#include "tests/GLOBAL/GlobalTestSupport.h"

namespace {

const char* const kQn = "xmlns:qn=\"quarnel-node-2.2\"";

// The root is the third node, after the declaration and the comment. It has three children: the
// lot, the text around "a &lt; b" with its own line breaks, and the note. The qn prefix is not
// declared here, so a declaration in a result comes from the parser's default attributes.
const std::string kDocument =
    "<?xml version=\"1.0\"?>\r\n"
    "<!-- exported -->\r\n"
    "<qn:project id=\"7\" name=\"P &amp; Q\">\r\n"
    "  <qn:lot id=\"1\">\r\n"
    "    <qn:item id=\"11\"/>\r\n"
    "  </qn:lot>\r\n"
    "  a &lt; b\r\n"
    "  <qn:note>n &amp; m</qn:note>\r\n"
    "</qn:project>\r\n";

class FastXMLParserTest : public testing::Test {
protected:
  FastXMLParserTest() {
    Parser.DefaultAttributes().Add(kQn);
    Parser.LoadFromString(kDocument);
  }

  TFastXMLParserNode* Root() { return Parser.Root(); }
  TFastXMLParserNode* Child(int index) { return Root()->GetChildNodes().Items(index); }

  TFastXMLParser Parser;
};

// The element as a plain reader gives it.
std::string ReaderXML(const std::string& text, int reads) {
  TFastXMLReader reader;
  reader.LoadFromString(text);
  for (int i = 0; i < reads; ++i) reader.Read();
  return reader.ReadElementXML();
}

}  // namespace

TEST_F(FastXMLParserTest, TheRootIsTheFirstElementAndItsXMLIsTheText) {
  ASSERT_NE(Root(), nullptr);
  EXPECT_EQ(Root()->Parent(), nullptr);
  EXPECT_EQ(Root()->GetXML(), ReaderXML(kDocument, 3));
  // The text child's own leading line break directly follows the lot, so there is no empty line
  // here, unlike in rebuilt XML.
  EXPECT_EQ(Root()->GetXML(),
            "<qn:project id=\"7\" name=\"P &amp; Q\">\r\n<qn:lot id=\"1\">\r\n<qn:item id=\"11\"/>\r\n"
            "</qn:lot>\r\n  a &lt; b\r\n  <qn:note>n &amp; m</qn:note>\r\n</qn:project>\r\n");
  // Reading the node through the parser inserts the document's declarations.
  ASSERT_TRUE(Parser.SeekNode(Root()));
  EXPECT_EQ(Parser.GetNodeMarkup(), "<qn:project " + std::string(kQn) + " id=\"7\" name=\"P &amp; Q\">");
  EXPECT_EQ(Parser.GetAttribute("name"), "P & Q");

  TFastXMLParser empty;
  empty.LoadFromString("<?xml version=\"1.0\"?><!-- nothing -->text");
  EXPECT_EQ(empty.Root(), nullptr);
}

TEST_F(FastXMLParserTest, ChildrenAreParsedOnFirstUseWithoutMovingTheParser) {
  Parser.Read();
  Parser.Read();
  // Two reads leave the parser on the comment, at offset 23: 21 bytes of declaration and a line
  // break. Parsing the root's children must bring it back there.
  const int64_t before = Parser.GetNodeStartPosition();
  TFastXMLParserChildNodes& children = Root()->GetChildNodes();
  EXPECT_EQ(Parser.GetNodeStartPosition(), before);
  EXPECT_FALSE(children.Changed());
  ASSERT_EQ(children.Count(), 3);
  EXPECT_EQ(Root()->GetFirstChild(), children.Items(0));
  EXPECT_EQ(children.Items(0)->Parent(), Root());
  EXPECT_EQ(children.Items(0)->GetXML(), "<qn:lot id=\"1\">\r\n<qn:item id=\"11\"/>\r\n</qn:lot>\r\n");
  EXPECT_EQ(children.Items(1)->GetXML(), "\r\n  a &lt; b\r\n  ");  // a text stays escaped
  EXPECT_EQ(children.Items(2)->GetXML(), "<qn:note>n &amp; m</qn:note>\r\n");
  EXPECT_FALSE(children.Items(0)->HasChildList());  // not recursive
  EXPECT_EQ(children.Items(0)->GetChildNodes().Count(), 1);
  EXPECT_EQ(children.Items(0)->GetFirstChild()->GetFirstChild(), nullptr);
  EXPECT_EQ(MessageOf<EListError>([&] { children.Items(3); }), "List index out of bounds (3)");
}

TEST_F(FastXMLParserTest, RecursiveParsingBuildsTheWholeTree) {
  // ParseChildNodes reads on from where the given parser stands, so the parser has to be on the
  // node's start tag first. It ends on the matching end tag and does not go back.
  ASSERT_TRUE(Parser.SeekNode(Root()));
  Root()->ParseChildNodes(Parser, true);
  EXPECT_EQ(Parser.GetNodeMarkup(), "</qn:project>");
  TFastXMLParserNode* lot = Child(0);
  // Checked before GetChildNodes(), which would parse the list itself and hide a missing recursive
  // pass.
  ASSERT_TRUE(lot->HasChildList());
  ASSERT_EQ(lot->GetChildNodes().Count(), 1);
  EXPECT_EQ(lot->GetFirstChild()->GetXML(), "<qn:item id=\"11\"/>");
}

TEST_F(FastXMLParserTest, EditingTheRootKeepsAttributesAndContent) {
  // The first flag carries over the old attributes, the second the old content. Writing "name"
  // then replaces the old value in its place, and the writer escapes it.
  Root()->BeginUpdate(true, true);
  Root()->Writer()->WriteAttribute("name", "New <name>");
  Root()->EndUpdate();
  // A child whose XML does not end with a line break gets one: the text ends in two spaces, so a
  // break is added. The text also starts with its own break, which gives the empty line after the
  // lot.
  const std::string expected = "<qn:project " + std::string(kQn) +
                               " id=\"7\" name=\"New &lt;name&gt;\">\r\n"
                               "<qn:lot id=\"1\">\r\n<qn:item id=\"11\"/>\r\n</qn:lot>\r\n"
                               "\r\n  a &lt; b\r\n  \r\n"
                               "<qn:note>n &amp; m</qn:note>\r\n"
                               "</qn:project>\r\n";
  EXPECT_EQ(Root()->GetXML(), expected);
  EXPECT_FALSE(Root()->Editing());

  // The replaced node reads through a private parser over its new text.
  TFastXMLParser* own = Root()->GetParser();
  ASSERT_NE(own, &Parser);
  // The node no longer stands for a range of the loaded text, so the shared parser refuses to seek
  // it.
  EXPECT_FALSE(Parser.SeekNode(Root()));
  EXPECT_EQ(own->GetAttribute("name"), "New <name>");
  ASSERT_EQ(Root()->GetChildNodes().Count(), 3);
  EXPECT_EQ(Root()->GetFirstChild()->GetEmptyElementXML(), "<qn:lot " + std::string(kQn) + " id=\"1\"></qn:lot>");
}

TEST_F(FastXMLParserTest, EditingAChildChangesTheRootsXML) {
  TFastXMLParserNode* lot = Child(0);
  // With both flags false just the newly written parts remain: the old id and the item inside the
  // lot are gone.
  lot->BeginUpdate(false, false);
  lot->Writer()->WriteAttribute("id", "2");
  lot->EndUpdate();
  EXPECT_EQ(lot->GetXML(), "<qn:lot " + std::string(kQn) + " id=\"2\">\r\n</qn:lot>\r\n");
  // The edit marks the parent's list as changed, so the root is rebuilt from its children, and its
  // start tag now shows the inserted declaration.
  EXPECT_TRUE(Root()->GetChildNodes().Changed());
  EXPECT_EQ(Root()->GetXML(),
            "<qn:project " + std::string(kQn) + " id=\"7\" name=\"P &amp; Q\">\r\n" + "<qn:lot " +
                std::string(kQn) + " id=\"2\">\r\n</qn:lot>\r\n" +
                "\r\n  a &lt; b\r\n  \r\n<qn:note>n &amp; m</qn:note>\r\n</qn:project>\r\n");

  // A text child edited with its content keeps it escaped.
  TFastXMLParserNode* note = Child(2);
  // Nothing is written between the two calls. The content moves to a line of its own, and "&amp;"
  // must not turn into "&amp;amp;".
  note->BeginUpdate(true, true);
  note->EndUpdate();
  EXPECT_EQ(note->GetXML(), "<qn:note " + std::string(kQn) + ">\r\nn &amp; m\r\n</qn:note>\r\n");
}

TEST_F(FastXMLParserTest, SetXMLOnAChildReplacesItInTheParentsXML) {
  TFastXMLParserNode* lot = Child(0);
  lot->SetXML("<qn:lot id=\"3\"><qn:item id=\"31\"/><qn:item id=\"32\"/></qn:lot>");
  EXPECT_EQ(Root()->GetXMLKeepPosition(),
            "<qn:project " + std::string(kQn) + " id=\"7\" name=\"P &amp; Q\">\r\n" +
                "<qn:lot id=\"3\"><qn:item id=\"31\"/><qn:item id=\"32\"/></qn:lot>\r\n" +
                "\r\n  a &lt; b\r\n  \r\n<qn:note>n &amp; m</qn:note>\r\n</qn:project>\r\n");
  ASSERT_EQ(lot->GetChildNodes().Count(), 2);
  EXPECT_EQ(lot->GetChildNodes().Items(1)->GetXML(), "<qn:item id=\"32\"/>");
  EXPECT_EQ(lot->GetEmptyElementXML(), "<qn:lot " + std::string(kQn) + " id=\"3\"></qn:lot>");
}

TEST_F(FastXMLParserTest, GetEmptyElementXMLGivesOnlyTheTags) {
  EXPECT_EQ(Root()->GetEmptyElementXML(),
            "<qn:project " + std::string(kQn) + " id=\"7\" name=\"P &amp; Q\"></qn:project>");
  EXPECT_EQ(Child(1)->GetEmptyElementXML(), "\r\n  a &lt; b\r\n  ");
  EXPECT_EQ(Child(0)->GetFirstChild()->GetEmptyElementXML(), "<qn:item " + std::string(kQn) + " id=\"11\"/>");
}

TEST_F(FastXMLParserTest, ChangedChildListsRebuildTheElement) {
  TFastXMLParserChildNodes& lots = Child(0)->GetChildNodes();
  auto added = std::make_unique<TFastXMLParserNode>(&Parser);
  added->SetXML("<qn:item id=\"12\"/>");
  lots.Insert(0, std::move(added));
  EXPECT_EQ(lots.Items(0)->Parent(), Child(0));
  EXPECT_TRUE(lots.Changed());
  // After the insert at 0 the parsed item 11 sits at index 1. Remove hands its ownership back and
  // clears its parent; removing it again gives null instead of an error.
  std::unique_ptr<TFastXMLParserNode> removed = lots.Remove(lots.Items(1));
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed->Parent(), nullptr);
  EXPECT_EQ(lots.Remove(removed.get()), nullptr);
  EXPECT_EQ(Child(0)->GetXML(),
            "<qn:lot " + std::string(kQn) + " id=\"1\">\r\n<qn:item id=\"12\"/>\r\n</qn:lot>\r\n");
  lots.Delete(0);
  EXPECT_EQ(lots.Count(), 0);
  EXPECT_EQ(MessageOf<EListError>([&] { lots.Insert(2, nullptr); }), "List index out of bounds (2)");

  // An empty element with new children becomes a start tag with an end tag.
  TFastXMLParser parser;
  parser.LoadFromString("<a x=\"1\"/>");
  auto child = std::make_unique<TFastXMLParserNode>(&parser);
  child->SetXML("<b/>");
  parser.Root()->GetChildNodes().Add(std::move(child));
  EXPECT_EQ(parser.Root()->GetXML(), "<a x=\"1\">\r\n<b/>\r\n</a>\r\n");
}

TEST_F(FastXMLParserTest, EditModeErrors) {
  EXPECT_EQ(MessageOf<EFastXMLError>([&] { Root()->EndUpdate(); }),
            "BeginUpdate() must be called prior to calling EndUpdate().");
  Root()->BeginUpdate(true, true);
  EXPECT_EQ(MessageOf<EFastXMLError>([&] { Root()->BeginUpdate(true, true); }),
            "This node is already in edit mode.  Please call EndUpdate() first.");
  // The refused second BeginUpdate leaves the first edit open, so this call succeeds, and the next
  // one fails because the edit is over.
  Root()->EndUpdate();
  EXPECT_THROW(Root()->EndUpdate(), EFastXMLError);
}

TEST_F(FastXMLParserTest, EditingKeepsTheElementsOwnNamespaceDeclarations) {
  TFastXMLParser parser;
  parser.DefaultAttributes().Add(kQn);
  parser.LoadFromString("<a xmlns:x=\"urn:x\" xmlns=\"urn:d\" x:k=\"1\"><x:b/></a>");
  // Dropping the attributes removes x:k but keeps the declarations, since the kept child still
  // uses the prefix x.
  parser.Root()->BeginUpdate(false, true);
  parser.Root()->EndUpdate();
  EXPECT_EQ(parser.Root()->GetXML(),
            "<a " + std::string(kQn) + " xmlns:x=\"urn:x\" xmlns=\"urn:d\">\r\n<x:b/>\r\n</a>\r\n");
}

TEST_F(FastXMLParserTest, SeekNodeRefusesForeignNodesAndStaleNodesRaise) {
  TFastXMLParser other;
  other.LoadFromString("<x/>");
  Parser.Read();
  const int64_t before = Parser.GetNodeStartPosition();
  EXPECT_FALSE(Parser.SeekNode(nullptr));
  EXPECT_FALSE(Parser.SeekNode(other.Root()));
  EXPECT_EQ(Parser.GetNodeStartPosition(), before);

  // Taking the child out of the list lets the test own it across the reload. It still refers to
  // the old text, so reading it must raise instead of returning bytes of the new one.
  std::unique_ptr<TFastXMLParserNode> kept = Root()->GetChildNodes().Remove(Child(0));
  Parser.LoadFromString("<other/>");
  EXPECT_EQ(MessageOf<EFastXMLError>([&] { kept->GetXML(); }), SFastXMLBookmarkChanged);
  EXPECT_EQ(Parser.Root()->GetXML(), "<other/>");
}
