/*
 * Pins down what the XML reader and the searcher derived from it return for given texts, along
 * with the helpers that decode, encode and lay out XML. Tests load a text or stream, call Read()
 * until it gives false and compare the type, markup and level of the nodes. Attribute, element and
 * bookmark calls work on the node last read, so a test first makes the number of Read() calls that
 * lead to it. Small chunk sizes make markup straddle buffer refills, which must not change any
 * result.
 */
#include "GLOBAL/FastXMLReader.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/GLOBAL/GlobalTestSupport.h"

namespace {

// Type holds the reader's node type as a number. In the expected lists 0 is an empty element, 1 a
// start tag, 2 an end tag, 3 a comment, 5 a CDATA section, 6 a text and 7 other markup such as
// declarations. Level is the number of elements open around the node, so a start tag and its end
// tag share one level.
struct TToken {
  int Type;
  std::string Markup;
  int Level;
  bool operator==(const TToken&) const = default;
};

// googletest finds this operator through the token's namespace and uses it to print readable
// tokens when a comparison fails.
std::ostream& operator<<(std::ostream& os, const TToken& t) {
  return os << "{" << t.Type << ", \"" << t.Markup << "\", " << t.Level << "}";
}

// Every node with its type, markup and level; checks that the markup is exactly the stream's
// bytes between the node's start and end positions.
std::vector<TToken> Tokens(TFastXMLReader& reader, const std::string& text) {
  std::vector<TToken> tokens;
  while (reader.Read()) {
    const std::string markup = reader.GetNodeMarkup();
    const int64_t start = reader.GetNodeStartPosition();
    const int64_t end = reader.GetNodeEndPosition();
    // The end position is that of the node's last byte, hence the + 1: "<a>" at the start of a
    // text spans 0 to 2. The check holds while no default attributes are inserted, because those
    // appear in the markup but not in the text.
    EXPECT_EQ(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start + 1)), markup);
    tokens.push_back({reader.NodeType(), markup, reader.GetLevel()});
  }
  return tokens;
}

// Loads the text in chunks of the given size. The default of 8192 takes a short text in one piece,
// which gives the reference result for runs with small chunks.
std::vector<TToken> Tokens(const std::string& text, int chunkSize = 8192) {
  TFastXMLReader reader;
  reader.SetChunkSize(chunkSize);
  reader.LoadFromString(text);
  return Tokens(reader, text);
}

// Exposes the buffer so that tests can see how much of the input is held.
template <class Base>
class TBufferProbe : public Base {
public:
  // The base is a template parameter, so the inherited buffer is found only through "this->".
  // Capacity rather than size is measured, as it also shows memory that was claimed earlier and is
  // no longer filled.
  size_t BufferCapacity() const { return this->FBuffer.capacity(); }
};

// Gives 13 nodes: the declaration, the comment, two start tags, the note with text, CDATA, text
// and its end tag, the empty element, the DOCTYPE and two more end tags. The ">" inside the
// comment and the "<raw>" inside the CDATA section must not split their nodes, and the last line
// yields none.
const std::string kDocument =
    "<?xml version=\"1.0\"?>\r\n"
    "<!-- head > comment -->\r\n"
    "<qn:answer xmlns:qn=\"quarnel-node-2.2\">\r\n"
    "  <qn:project id=\"7\" name='P &amp; Q'>\r\n"
    "    <qn:note>1 &lt; 2 <![CDATA[<raw>]]> tail</qn:note>\r\n"
    "    <qn:empty/>\r\n"
    "    <!DOCTYPE odd>\r\n"
    "  </qn:project>\r\n"
    "</qn:answer>\r\n"
    "after the last tag";

}  // namespace

TEST(FastXMLReaderTest, TokenizesNodesWithTheirTypesAndLevels) {
  struct Case {
    std::string Text;
    std::vector<TToken> Expected;
  };
  const Case cases[] = {
      // Whitespace between tags is no node; a text keeps its surrounding spaces.
      {"<a>\r\n  <b/>\t</a>", {{1, "<a>", 0}, {0, "<b/>", 1}, {2, "</a>", 0}}},
      {"<a> x </a>", {{1, "<a>", 0}, {6, " x ", 1}, {2, "</a>", 0}}},
      // Text after the last tag is not returned.
      {"<a/>tail", {{0, "<a/>", 0}}},
      // A declaration is "other" and leaves the depth alone.
      {"<?xml version=\"1.0\"?><r/>", {{7, "<?xml version=\"1.0\"?>", 0}, {0, "<r/>", 0}}},
      {"<r><!-- a > b --><![CDATA[x > y]]><!DOCTYPE z></r>",
       {{1, "<r>", 0}, {3, "<!-- a > b -->", 1}, {5, "<![CDATA[x > y]]>", 1}, {7, "<!DOCTYPE z>", 1},
        {2, "</r>", 0}}},
      // Unterminated markup ends the text.
      {"<a><b attr=\"1\"", {{1, "<a>", 0}}},
      {"<a><!-- never closed > </a>", {{1, "<a>", 0}}},
      // Names with underscores and dots are names.
      {"<my_el.x/>", {{0, "<my_el.x/>", 0}}},
      {"", {}},
      {"just text", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.Text), c.Expected) << c.Text;
}

TEST(FastXMLReaderTest, ChunkBoundariesDoNotChangeTheTokens) {
  const std::vector<TToken> expected = Tokens(kDocument);
  // Guards the reference list itself: if both runs lost the same nodes, the comparison below would
  // still pass.
  ASSERT_EQ(expected.size(), 13u);
  // The sizes run from one byte to well past the nine bytes of "<![CDATA[", so the openings and
  // endings of markup get cut at many different places.
  for (int chunk = 1; chunk <= 40; ++chunk) EXPECT_EQ(Tokens(kDocument, chunk), expected) << chunk;
}

TEST(FastXMLReaderTest, CDataStartSplitBetweenTwoChunksIsOneNode) {
  // "<!" ends the first 8192-byte chunk, "[CDATA[" starts the second.
  const std::string text = "<r>" + std::string(8187, ' ') + "<![CDATA[a]]b]]></r>";
  // 3 bytes of "<r>" and 8187 spaces put the section at offset 8190, so bytes 8190 and 8191 are
  // the last of the first chunk. If the prefix changes length, this check fails instead of the
  // test silently losing its purpose.
  ASSERT_EQ(text.find("<![CDATA["), 8190u);
  // The "]]" after the "a" is content, because the section ends only at "]]>".
  EXPECT_EQ(Tokens(text), (std::vector<TToken>{{1, "<r>", 0}, {5, "<![CDATA[a]]b]]>", 1}, {2, "</r>", 0}}));
}

TEST(FastXMLReaderTest, NodeNamesAndLevels) {
  TFastXMLReader reader;
  reader.LoadFromString("<qn:a-1><b:c/>text<!-- x --></qn:a-1>");
  // Text and comments have an empty name, while an end tag carries the name of its element,
  // without the slash.
  const std::pair<std::string, int> expected[] = {{"qn:a-1", 0}, {"b:c", 1}, {"", 1}, {"", 1}, {"qn:a-1", 0}};
  for (const auto& [name, level] : expected) {
    ASSERT_TRUE(reader.Read());
    EXPECT_EQ(reader.GetNodeName(), name);
    EXPECT_EQ(reader.GetLevel(), level);
  }
  EXPECT_FALSE(reader.Read());
  // Reading past the end stays harmless: another call gives false again and the depth remains 0.
  EXPECT_FALSE(reader.Read());
  EXPECT_EQ(reader.Depth(), 0);
}

TEST(FastXMLReaderTest, GetAttributeFindsOnlyProperlyWrittenAttributes) {
  struct Case {
    std::string Markup;
    std::string Name;
    std::string Expected;
  };
  // A value counts only when "=" directly follows the name and the opening quote directly follows
  // "=". An absent attribute, an empty value, an unclosed quote and an empty name all give an
  // empty string, so a caller cannot tell these apart. Entities in the value are decoded.
  const Case cases[] = {
      {"<a x=\"1\" y='2'/>", "x", "1"},
      {"<a x=\"1\" y='2'/>", "y", "2"},
      {"<a z = \"3\"/>", "z", ""},         // spaces around "="
      {"<a wx=\"4\"/>", "x", ""},          // a name that merely ends with the sought one
      {"<a e=\"\" e=\"5\">", "e", "5"},    // an empty value lets the search go on
      {"<a m=\"a &amp; &lt;b&gt;\">", "m", "a & <b>"},
      {"<a n=\"l1\r\nl2\">", "n", "l1\r\nl2"},  // line breaks are kept
      {"<a\tt=\"tab\">", "t", "tab"},
      {"<a q=\"unclosed>", "q", ""},
      {"<a x=\"1\"/>", "", ""},
  };
  for (const Case& c : cases) {
    TFastXMLReader reader;
    reader.LoadFromString(c.Markup);
    ASSERT_TRUE(reader.Read()) << c.Markup;
    EXPECT_EQ(reader.GetAttribute(c.Name), c.Expected) << c.Markup;
  }
  TFastXMLReader reader;
  // The end tag is given an attribute on purpose, to show that the lookup goes by node type and
  // does not just search the markup.
  reader.LoadFromString("<a x=\"1\">t</a x=\"1\">");
  reader.Read();
  reader.Read();
  EXPECT_EQ(reader.GetAttribute("x"), "");  // a text
  reader.Read();
  EXPECT_EQ(reader.GetAttribute("x"), "");  // an end tag
}

// The one pass over an element's attributes finds for every name what the search for that name
// finds: its first non-empty value written without spaces around "=".
TEST(FastXMLReaderTest, GetRawAttributesFindsWhatTheSearchForEachNameFinds) {
  const std::string markups[] = {
      "<a x=\"1\" y='2'/>",
      "<a z = \"3\" x=\"1\"/>",
      "<a wx=\"4\" x=\"5\" xw=\"6\"/>",
      "<a e=\"\" e=\"5\" x=''>",
      "<a m=\"a &amp; &lt;b&gt;\" n=\"l1\r\nl2\"\tt=\"tab\">",
      "<a x= \"7\" y =\"8\" z=\"9\">",
      "<a word x=\"1\" other y=\"2\"/>",
      "<a q=\"unclosed>",
      "<a x=\"1\"/>",
      "<row id=\"3\" orderid=\"2\" name=\"a/b>c\" price=\"1.5\"/>",
      "<qn:row qn:id=\"1\" id=\"2\" xmlns:qn=\"urn:x\"/>",
      "<a/>",
  };
  const std::string names[] = {"x", "y", "z", "e", "m", "n", "t", "q", "wx", "xw", "id", "orderid", "name",
                               "price", "qn:id", "xmlns:qn", "word", "other", ""};
  // Shared by all rounds, so the call has to replace the old contents. Otherwise the y of the
  // first markup would still be found in the second, which has none.
  std::vector<std::pair<std::string_view, std::string_view>> attributes;
  for (const std::string& markup : markups) {
    TFastXMLReader reader;
    reader.LoadFromString(markup);
    ASSERT_TRUE(reader.Read()) << markup;
    reader.GetRawAttributes(attributes);
    for (const std::string& name : names) {
      std::string_view found;
      // Repeats the rule of the search by name over the collected pairs: an empty value is passed
      // over and the first filled one wins, so e="" followed by e="5" gives 5. An empty name
      // matches nothing, and a name that is not found leaves the view empty, as the search does.
      for (const auto& [n, v] : attributes)
        if (!name.empty() && n == name && !v.empty()) {
          found = v;
          break;
        }
      EXPECT_EQ(found, reader.GetRawAttribute(name)) << markup << " " << name;
    }
  }
  TFastXMLReader reader;
  reader.LoadFromString("<a x=\"1\">t</a>");
  reader.Read();
  reader.Read();
  reader.GetRawAttributes(attributes);
  EXPECT_TRUE(attributes.empty());  // a text
}

TEST(FastXMLReaderTest, GetAttributesListsNameValueLines) {
  struct Case {
    std::string Markup;
    std::string Expected;  // the list's text
  };
  // Values are decoded first and then cleaned of line breaks, so "x&#13;&#10;y" becomes "x y", the
  // pair giving a single space. This keeps one attribute on one line of the list. After c=2, which
  // has no quotes, even the well-formed d is left out.
  const Case cases[] = {
      // Prefixed declarations go, a default namespace stays; line breaks become spaces.
      {"<qn:a xmlns:qn=\"u\" xmlns=\"d\" b=\"1\" c='x&#13;&#10;y' d=\"p\rq\">",
       "xmlns=d\r\nb=1\r\nc=x y\r\nd=p q\r\n"},
      // Attribute syntax it does not understand ends the list.
      {"<a b=\"1\" c=2 d=\"3\">", "b=1\r\n"},
      {"<a b=\"1\" c=\"2/>", "b=1\r\n"},
      {"<a b=\"&lt;&amp;\"/>", "b=<&\r\n"},
      {"<a/>", ""},
      {"<a>", ""},
  };
  for (const Case& c : cases) {
    TFastXMLReader reader;
    reader.LoadFromString(c.Markup);
    ASSERT_TRUE(reader.Read());
    EXPECT_EQ(reader.GetAttributes().Text(), c.Expected) << c.Markup;
  }
}

TEST(FastXMLReaderTest, DefaultAttributesAreInsertedIntoElementsThatLackThem) {
  TFastXMLReader reader;
  reader.DefaultAttributes().Add("xmlns:qn=\"quarnel-node-2.2\"");
  // The default is matched by name, not by value: qn:b has its own v="2", so it receives the
  // namespace declaration but not this v.
  reader.DefaultAttributes().Add("v='1'");
  reader.SetAddDefaultAttributes(true);
  reader.LoadFromString("<qn:a x=\"1\"><qn:b v=\"2\"/><!-- c --></qn:a>");

  ASSERT_TRUE(reader.Read());
  // Defaults go right behind the element name, in the order they were added and with their own
  // quotes, ahead of the element's attributes.
  EXPECT_EQ(reader.GetNodeMarkup(), "<qn:a xmlns:qn=\"quarnel-node-2.2\" v='1' x=\"1\">");
  EXPECT_EQ(reader.GetAttribute("v"), "1");
  // The inserted v is listed like a written one, while the inserted xmlns:qn is left out as a
  // prefixed declaration.
  EXPECT_EQ(reader.GetAttributes().Text(), "v=1\r\nx=1\r\n");
  EXPECT_EQ(reader.GetNodeEndPosition(), 11);  // offsets stay those of the text
  ASSERT_TRUE(reader.Read());
  EXPECT_EQ(reader.GetAttribute("v"), "2");
  EXPECT_EQ(reader.GetNodeMarkup(), "<qn:b xmlns:qn=\"quarnel-node-2.2\" v=\"2\"/>");
  ASSERT_TRUE(reader.Read());
  EXPECT_EQ(reader.GetNodeMarkup(), "<!-- c -->");
  ASSERT_TRUE(reader.Read());
  EXPECT_EQ(reader.GetNodeMarkup(), "</qn:a>");

  reader.SetAddDefaultAttributes(false);
  // Goes back to the beginning of the same text, so the first tag is read again, now without
  // insertions.
  reader.Reset();
  reader.Read();
  EXPECT_EQ(reader.GetNodeMarkup(), "<qn:a x=\"1\">");
}

TEST(FastXMLReaderTest, ReadElementXMLGivesLinesAndStopsOnTheEndTag) {
  TFastXMLReader reader;
  reader.DefaultAttributes().Add("xmlns:qn=\"u\"");
  reader.SetAddDefaultAttributes(true);
  reader.LoadFromString("<r><a k=\"1\">\r\n <b>text &amp; more</b>\r\n <c/>\r\n</a><d/>x<e>m<f/>n</e></r>");
  reader.Read();
  reader.Read();
  // Whitespace between the tags is dropped and line breaks are set anew, so the single spaces
  // before "<b>" and "<c/>" vanish. The inserted declaration does not show up here, although
  // default attributes are switched on.
  EXPECT_EQ(reader.ReadElementXML(), "<a k=\"1\">\r\n<b>text &amp; more</b>\r\n<c/>\r\n</a>\r\n");
  EXPECT_EQ(reader.GetNodeMarkup(), "</a>");
  // Only "r" is still open. The reader rests on the end tag, so the next Read() moves on to the
  // following sibling.
  EXPECT_EQ(reader.Depth(), 1);
  ASSERT_TRUE(reader.Read());
  EXPECT_EQ(reader.ReadElementXML(), "<d/>");  // not a start element: the markup as it stands
  ASSERT_TRUE(reader.Read());
  EXPECT_EQ(reader.ReadElementXML(), "x");
  ASSERT_TRUE(reader.Read());
  // Texts join the line they are on, and so does the node right after a text.
  EXPECT_EQ(reader.ReadElementXML(), "<e>m<f/>n</e>\r\n");
  ASSERT_TRUE(reader.Read());
  EXPECT_EQ(reader.GetNodeMarkup(), "</r>");
  EXPECT_EQ(reader.ReadElementXML(), "</r>");
}

TEST(FastXMLReaderTest, ReadElementTextGivesTheDecodedTextsOnly) {
  struct Case {
    std::string Text;
    int Reads;  // how many Read calls put the reader on the node
    std::string Expected;
  };
  // On a start tag, each text inside is decoded and ends with a line break, at any depth, while
  // CDATA is passed over. On a text or CDATA node the node's own content comes without an added
  // break, and CDATA is not decoded: "a<b" stays as it is. An empty element gives nothing.
  const Case cases[] = {
      {"<a>one<b>two &amp; three</b><![CDATA[not this]]><c/></a>", 1, "one\r\ntwo & three\r\n"},
      {"<a><b/></a>", 1, ""},
      {"<a>&lt;x&gt;</a>", 2, "<x>"},
      {"<a><![CDATA[a<b]]></a>", 2, "a<b"},
      {"<a><b/></a>", 2, ""},
  };
  for (const Case& c : cases) {
    TFastXMLReader reader;
    reader.LoadFromString(c.Text);
    for (int i = 0; i < c.Reads; ++i) reader.Read();
    EXPECT_EQ(reader.ReadElementText(), c.Expected) << c.Text;
  }
}

TEST(FastXMLReaderTest, SkipElementMovesToTheEndTagOfAStartElementOnly) {
  TFastXMLReader reader;
  reader.LoadFromString("<r><a><a>in</a></a><b/></r>");
  reader.Read();
  reader.Read();
  reader.SkipElement();
  EXPECT_EQ(reader.GetNodeMarkup(), "</a>");
  // Tells the two end tags apart, since their markup is equal: after the inner one the depth would
  // still be 2.
  EXPECT_EQ(reader.Depth(), 1);
  reader.Read();
  // The reader is on an empty element, which has no end tag to go to, so the call must leave it
  // there.
  reader.SkipElement();
  EXPECT_EQ(reader.GetNodeMarkup(), "<b/>");
}

TEST(FastXMLReaderTest, BookmarksReturnToTheNodeWithItsDepth) {
  TFastXMLReader reader;
  // With four bytes per chunk the early nodes have long left the first refill, so going back has
  // to fetch them from the stream again.
  reader.SetChunkSize(4);
  reader.LoadFromString("<r><a x=\"1\">text<b/></a><c/></r>");
  reader.Read();
  reader.Read();
  const TFastXMLBookmark onA = reader.GetBookmark();
  reader.Read();
  const TFastXMLBookmark onText = reader.GetBookmark();
  // Runs to the end, where the depth is 0. The depth of 2 expected afterwards must therefore come
  // from the bookmark.
  while (reader.Read()) {
  }
  reader.GotoBookmark(onA);
  EXPECT_EQ(reader.NodeType(), fxStartElement);
  EXPECT_EQ(reader.GetNodeMarkup(), "<a x=\"1\">");
  EXPECT_EQ(reader.GetAttribute("x"), "1");
  EXPECT_EQ(reader.Depth(), 2);
  EXPECT_EQ(reader.GetNodeStartPosition(), 3);
  ASSERT_TRUE(reader.Read());
  EXPECT_EQ(reader.GetNodeMarkup(), "text");

  reader.GotoBookmark(onText);  // already there: nothing happens
  EXPECT_EQ(reader.GetNodeMarkup(), "text");
  reader.Read();
  reader.GotoBookmark(onText);
  EXPECT_EQ(reader.NodeType(), fxText);
  EXPECT_EQ(reader.Depth(), 2);
  // Passes "<b/>" and then reaches "</a>", which brings the depth from 2 down to 1 and so proves
  // that counting goes on correctly from the restored value.
  reader.Read();
  reader.Read();
  EXPECT_EQ(reader.GetNodeMarkup(), "</a>");
  EXPECT_EQ(reader.Depth(), 1);
}

TEST(FastXMLReaderTest, BookmarkErrors) {
  TFastXMLReader reader;
  TFastXMLReader other;
  reader.LoadFromString("<a/>");
  other.LoadFromString("<a/>");
  other.Read();
  // Both readers hold the same text, so the refusal depends on which reader made the bookmark and
  // not on the content. An empty bookmark belongs to no reader and is refused in the same way.
  const TFastXMLBookmark foreign = other.GetBookmark();
  EXPECT_EQ(MessageOf<EFastXMLError>([&] { reader.GotoBookmark(foreign); }), SFastXMLBookmarkOtherReader);
  EXPECT_EQ(MessageOf<EFastXMLError>([&] { reader.GotoBookmark(TFastXMLBookmark{}); }),
            SFastXMLBookmarkOtherReader);

  reader.Read();
  const TFastXMLBookmark old = reader.GetBookmark();
  // The very same text is loaded again. Loading alone makes older bookmarks invalid; the contents
  // are not compared.
  reader.LoadFromString("<a/>");
  EXPECT_EQ(MessageOf<EFastXMLError>([&] { reader.GotoBookmark(old); }),
            "Cannot go to the specified bookmark, because the XML has changed since the bookmark "
            "was created.");
  EXPECT_THROW(reader.GotoBookmark(old), EXMLError);
}

TEST(FastXMLReaderTest, CopyStreamRangeCopiesBytesAndKeepsTheReadingPosition) {
  const std::string text = "<r><a>one</a>   <b>two</b></r>";
  TStringStream input(text);
  TFastXMLReader reader;
  reader.SetChunkSize(5);
  reader.SetStream(&input);
  reader.Read();
  reader.Read();
  struct Case {
    int64_t First;
    int64_t Last;
    bool CopyWhitespace;
    std::string Expected;
  };
  // Both ends are included: "<a>one</a>" covers bytes 3 to 12. A range of nothing but whitespace
  // is dropped unless the flag asks for it, but blanks between other bytes stay, as in 12 to 16. A
  // range whose end lies before its start copies nothing, and an end past the text stops at its
  // last byte, 29.
  const Case cases[] = {
      {3, 12, false, "<a>one</a>"}, {13, 15, false, ""}, {13, 15, true, "   "},
      {12, 16, false, ">   <"},     {5, 4, true, ""},    {26, 99, false, "</r>"},
  };
  for (const Case& c : cases) {
    TStringStream target;
    reader.CopyStreamRange(target, c.First, c.Last, c.CopyWhitespace);
    EXPECT_EQ(target.DataString(), c.Expected) << c.First << ".." << c.Last;
  }
  std::vector<std::string> rest;
  while (reader.Read()) rest.push_back(reader.GetNodeMarkup());
  // Copying moved around in the shared stream, yet reading continues right after "<a>", the node
  // the reader was on.
  EXPECT_EQ(rest, (std::vector<std::string>{"one", "</a>", "<b>", "two", "</b>", "</r>"}));
}

TEST(FastXMLReaderTest, ReadsAFileStreamAndHoldsOnlyAboutAChunk) {
  std::string text = "<?xml version=\"1.0\"?>\r\n<r>\r\n";
  // Makes a text of more than 560,000 bytes, far above the limit of 24,576 checked below, so a
  // reader that kept its input would be noticed.
  for (int i = 0; i < 20000; ++i) text += "  <item id=\"" + std::to_string(i) + "\">v</item>\r\n";
  text += "</r>\r\n";
  const std::string path = testing::TempDir() + "fastxmlreadertest.xml";
  {
    // The inner block closes the file and so finishes writing before it is opened again for
    // reading.
    TFileStream file(path, fmCreate);
    file.WriteString(text);
  }
  TFileStream file(path, fmOpenRead);
  TBufferProbe<TFastXMLReader> reader;
  reader.SetStream(&file);
  int items = 0;
  size_t largest = 0;
  while (reader.Read()) {
    // End tags carry the name too, so without the type check the count would be 40,000.
    if (reader.NodeType() == fxStartElement && reader.GetNodeName() == "item") ++items;
    largest = std::max(largest, reader.BufferCapacity());
  }
  EXPECT_EQ(items, 20000);
  EXPECT_LT(largest, 3u * 8192u);  // the declaration does not make it read ahead
  std::remove(path.c_str());
}

TEST(FastXMLReaderTest, NothingToReadWithoutAStream) {
  TFastXMLReader reader;
  // With no stream set, or a null one, the calls give false, empty or zero instead of raising.
  EXPECT_FALSE(reader.Read());
  EXPECT_EQ(reader.GetNodeName(), "");
  EXPECT_EQ(reader.GetAttributes().Count(), 0);
  EXPECT_EQ(reader.ReadElementXML(), "");
  reader.SetStream(nullptr);
  EXPECT_FALSE(reader.Read());
}

// ---- Strict reading -------------------------------------------------------------------------

namespace {

// Reads the whole text in strict mode, every attribute and text decoded; the error's message
// when the reader refuses it, otherwise empty.
std::string StrictError(const std::string& text, int chunkSize = 8192) {
  TFastXMLReader reader;
  reader.SetStrict(true);
  reader.SetChunkSize(chunkSize);
  reader.LoadFromString(text);
  try {
    while (reader.Read()) {
      // Decoding is asked for on purpose: a plain loop over Read() might never look at the
      // references inside attributes and texts.
      reader.GetAttributes();
      if (reader.NodeType() == fxText) reader.ReadElementText();
    }
  } catch (const EFastXMLError& error) {
    return error.what();
  }
  return {};
}

}  // namespace

TEST(FastXMLReaderTest, StrictReadingRefusesMismatchedTagsAndUnknownEntities) {
  // Fragment names the piece of input that the message has to quote. The numeric cases refuse
  // zero, a surrogate (D800), a stray letter among decimal digits and an upper-case X. In the last
  // accepted text the tags and "&" signs stand inside a comment and a CDATA section, where they
  // are plain characters.
  const struct {
    std::string Text;
    std::string Fragment;  // of the message; empty: accepted
  } cases[] = {
      {"<a><b></c><d z=\"&bogus;\"/></a>", "</c>"},
      {"<a><b></b></a></a>", "</a>"},
      {"<a><b></b>", "<a>"},                    // still open at the end
      {"<a>x &bogus; y</a>", "&bogus;"},
      {"<a z=\"&nbsp;\"/>", "&nbsp;"},          // not one of XML's five
      {"<a z=\"&AMP;\"/>", "&AMP;"},            // names are case-sensitive
      {"<a>fish & chips</a>", "&"},
      {"<a>&#0;</a>", "&#0;"},
      {"<a>&#xD800;</a>", "&#xD800;"},
      {"<a>&#12a;</a>", "&#12a;"},
      {"<a>&#XE9;</a>", "&#XE9;"},              // the x is lower case
      {"<qn:a xmlns:qn=\"u\"><qn:b k='&lt;&#233;&#xE9;&amp;'/>t&gt;</qn:a>", ""},
      {"<?xml version=\"1.0\"?><!-- <x> & --><a><![CDATA[</b> &q;]]></a>", ""},
  };
  for (const auto& c : cases) {
    // Chunks of three bytes cut tags and references in two, and the verdict and the quoted piece
    // must not depend on that.
    for (const int chunkSize : {8192, 3}) {
      const std::string error = StrictError(c.Text, chunkSize);
      if (c.Fragment.empty()) {
        EXPECT_EQ(error, "") << c.Text;
      } else {
        EXPECT_NE(error.find(c.Fragment), std::string::npos) << c.Text << " -> " << error;
      }
    }
  }
  // Without strict mode the same texts read as before, without an error.
  TFastXMLReader lenient;
  lenient.LoadFromString("<a><b></c><d z=\"&bogus;\"/></a>");
  while (lenient.Read()) lenient.GetAttributes();
  // The lenient reader lets any end tag close one level: "</c>" takes the depth from 2 to 1 and
  // "</a>" to 0.
  EXPECT_EQ(lenient.Depth(), 0);
}

TEST(FastXMLReaderTest, StrictReadingDecodesEveryCharacterReference) {
  TFastXMLReader reader;
  reader.SetStrict(true);
  reader.LoadFromString("<a k=\"&#233;&#xE9;&#x10FFFF;&lt;\">&#x20AC;&amp;&#65;</a>");
  ASSERT_TRUE(reader.Read());
  // Both 233 and hexadecimal E9 give the two UTF-8 bytes C3 A9, and 10FFFF, the highest code
  // point, gives four. Strict reading accepts hexadecimal references, which XMLDecode leaves
  // unchanged.
  EXPECT_EQ(reader.GetAttribute("k"), "\xC3\xA9\xC3\xA9\xF4\x8F\xBF\xBF<");
  ASSERT_TRUE(reader.Read());
  EXPECT_EQ(reader.ReadElementText(), "\xE2\x82\xAC&A");
}

// ---- Searcher -------------------------------------------------------------------------------

namespace {

std::vector<TToken> SearchTokens(const std::string& name, const std::string& text, int chunkSize = 8192) {
  TFastXMLSearcher searcher;
  searcher.SetChunkSize(chunkSize);
  searcher.SetElementName(name);
  searcher.LoadFromString(text);
  return Tokens(searcher, text);
}

}  // namespace

TEST(FastXMLSearcherTest, DeliversTheElementsOfOneName) {
  struct Case {
    std::string Name;
    std::string Text;
    std::vector<TToken> Expected;
  };
  // Levels count only the elements sought, so an "a" inside "r" starts at 0 and a nested "a" is at
  // 1. A match needs the whole name, which is why "ex" is not taken for "e".
  const Case cases[] = {
      // qn:emails does not count as qn:email; the content comes as one raw text.
      {"qn:email",
       "<qn:emails><qn:email to=\"a\">x<b>y</b> </qn:email>\r\n<qn:email/></qn:emails>",
       {{1, "<qn:email to=\"a\">", 0}, {6, "x<b>y</b> ", 1}, {2, "</qn:email>", 0}, {0, "<qn:email/>", 0}}},
      {"a", "<r><a><a>1</a></a></r>",
       {{1, "<a>", 0}, {1, "<a>", 1}, {6, "1", 2}, {2, "</a>", 1}, {2, "</a>", 0}}},
      // Whitespace-only content is skipped; text outside the elements never comes.
      {"e", "out<e>  </e>out<ex/>", {{1, "<e>", 0}, {2, "</e>", 0}}},
      {"e", "<x><e/>", {{0, "<e/>", 0}}},
      {"e", "<x><e", {}},
      {"missing", "<x><y/></x>", {}},
      // Without a name it reads like a plain reader.
      {"", "<a>t</a>", {{1, "<a>", 0}, {6, "t", 1}, {2, "</a>", 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(SearchTokens(c.Name, c.Text), c.Expected) << c.Text;
}

TEST(FastXMLSearcherTest, MarkersSplitBetweenChunksAreFound) {
  const std::string text =
      "<qn:list><qn:emails/><qn:email id=\"1\">first<qn:emailx/></qn:email><junk/>"
      "<qn:email id=\"2\"/><qn:email>last</qn:email></qn:list>";
  const std::vector<TToken> expected = SearchTokens("qn:email", text);
  // Two elements with content give three nodes each and the empty one gives one. The text
  // "first<qn:emailx/>" stays in one piece, since the longer name is no match.
  ASSERT_EQ(expected.size(), 7u);
  // The sizes go past the 11 bytes of "</qn:email>", so the start and end markers are cut at each
  // of their positions by some run.
  for (int chunk = 1; chunk <= 24; ++chunk) EXPECT_EQ(SearchTokens("qn:email", text, chunk), expected) << chunk;
}

TEST(FastXMLSearcherTest, ReadElementXMLAndBookmarksWork) {
  TFastXMLSearcher searcher;
  searcher.SetElementName("qn:email");
  searcher.LoadFromString("<r><qn:email to=\"x\">a &amp; <b/></qn:email><qn:email>two</qn:email></r>");
  ASSERT_TRUE(searcher.Read());
  EXPECT_EQ(searcher.GetAttribute("to"), "x");
  const TFastXMLBookmark first = searcher.GetBookmark();
  EXPECT_EQ(searcher.ReadElementXML(), "<qn:email to=\"x\">a &amp; <b/></qn:email>\r\n");
  ASSERT_TRUE(searcher.Read());
  // The first of these two reads lands on the second start tag, this one on its text.
  ASSERT_TRUE(searcher.Read());
  const TFastXMLBookmark text = searcher.GetBookmark();
  EXPECT_EQ(searcher.ReadElementText(), "two");
  searcher.GotoBookmark(first);
  // The content is one raw text, so decoding keeps the "<b/>" in it as characters, where a plain
  // reader would treat it as a node.
  EXPECT_EQ(searcher.ReadElementText(), "a & <b/>\r\n");
  searcher.GotoBookmark(text);
  // The searcher must also know again that it is inside an element. If it resumed its search from
  // here, it would miss the text.
  EXPECT_EQ(searcher.NodeType(), fxText);
  EXPECT_EQ(searcher.GetNodeMarkup(), "two");
}

TEST(FastXMLSearcherTest, SkipsLargeTextOutsideTheElementsWithoutHoldingIt) {
  std::string text = "<r>";
  // About 179,000 bytes of elements that do not match, against a limit of 24,576 for the buffer.
  for (int i = 0; i < 5000; ++i) text += "<other id=\"" + std::to_string(i) + "\">filler text</other>";
  text += "<qn:email>found</qn:email></r>";
  TBufferProbe<TFastXMLSearcher> searcher;
  searcher.SetElementName("qn:email");
  searcher.LoadFromString(text);
  std::vector<std::string> found;
  while (searcher.Read()) found.push_back(searcher.GetNodeMarkup());
  EXPECT_EQ(found, (std::vector<std::string>{"<qn:email>", "found", "</qn:email>"}));
  EXPECT_LT(searcher.BufferCapacity(), 3u * 8192u);
}

// ---- Text helpers ---------------------------------------------------------------------------

TEST(FastXMLTextTest, XMLDecode) {
  // A decimal number that is no valid character gives "?": zero, the surrogate 55296 and 1114112,
  // one above the highest code point. A reference that is not well formed, or whose number is far
  // too large, stays as written. Named entities match in any letter case here, unlike in strict
  // reading, but need their semicolon. Output is not decoded again, so "&amp;lt;" ends as "&lt;".
  const std::pair<std::string, std::string> cases[] = {
      {"&#65;", "A"},
      {"&#8364;", "\xE2\x82\xAC"},  // the euro sign: UTF-8 text holds every character
      {"&#233;", "\xC3\xA9"},
      {"&#1114111;", "\xF4\x8F\xBF\xBF"},
      {"&#0;|&#55296;|&#1114112;", "?|?|?"},
      {"&#x41;", "&#x41;"},  // hexadecimal stays
      {"&#99999999999;", "&#99999999999;"},
      {"&#;&#65&#+65;&# 65;", "&#;&#65&#+65;&# 65;"},
      {"&amp;lt;", "&lt;"},  // decoded once, not twice
      {"&#38;lt;", "&lt;"},
      {"&#38;#65;", "&#65;"},
      {"&LT;&Gt;&QUOT;&apos;&AmP;&nbsp;", "<>\"'& "},
      {"a & b &unknown; &", "a & b &unknown; &"},
      {"&#65;&#66;x&lt;&gt;", "ABx<>"},
      {"plain", "plain"},
      {"&am;&apo;&ap;&a&n&Q", "&am;&apo;&ap;&a&n&Q"},  // names cut short, at the end too
      {"&ampamp;&aposx&APOS;", "&ampamp;&aposx'"},
      {"", ""},
  };
  // Starts filled and is used for all cases, so a call that appended, or left the tail of a longer
  // result behind, would be noticed.
  std::string reused = "left over from a longer text";
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(XMLDecode(input), expected) << input;
    XMLDecodeInto(reused, input);
    EXPECT_EQ(reused, expected) << input;
  }
}

TEST(FastXMLTextTest, XMLEncode) {
  // Characters from U+00A0 to U+00FF become decimal references; the neighbours U+009F and U+0100
  // are there to show that both limits are exact. The control character case passes its length,
  // because the zero byte would otherwise end the string early.
  const std::pair<std::string, std::string> cases[] = {
      {"\"&'<>", "&quot;&amp;&apos;&lt;&gt;"},
      {"caf\xC3\xA9", "caf&#233;"},
      {"\xC2\xA0|\xC2\xBF|\xC3\x80|\xC3\xBF", "&#160;|&#191;|&#192;|&#255;"},
      {"\xE2\x82\xAC \xC2\x9F \xC4\x80", "\xE2\x82\xAC \xC2\x9F \xC4\x80"},  // other characters pass
      {std::string("\x01\t\r\n\0", 5), std::string("\x01\t\r\n\0", 5)},
      {"\xE9 \xC3", "\xE9 \xC3"},  // invalid bytes are copied
      {"", ""},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(XMLEncode(input), expected) << input;
    // Holds even for input containing "&", since encoding turns it into "&amp;", which decodes
    // back to a single "&".
    EXPECT_EQ(XMLDecode(XMLEncode(input)), input) << input;
  }
}

TEST(FastXMLTextTest, WhitespaceHelpers) {
  // Text that is all whitespace is not trimmed to nothing but keeps its last character, so "\t\n"
  // gives "\n". The vertical tab does not count as whitespace.
  const std::pair<std::string, std::string> trims[] = {
      {"   ", " "}, {"\t\n", "\n"}, {"", ""}, {" \ta b\r\n", "a b"}, {"x", "x"}, {"\vx\v", "\vx\v"}};
  for (const auto& [input, expected] : trims) EXPECT_EQ(TrimWhitespace(input), expected) << input;

  // Without merging, each whitespace character becomes one space: the four after "a" give four
  // spaces. With merging, a whole run gives one.
  EXPECT_EQ(CollapseWhitespace("a \t\r\nb  c", false), "a    b  c");
  EXPECT_EQ(CollapseWhitespace("a \t\r\nb  c", true), "a b c");
  EXPECT_EQ(CollapseWhitespace("   ", true), " ");

  // The empty string counts as whitespace, so callers who need to know about missing text must
  // check for it separately.
  EXPECT_TRUE(IsWhitespaceOnly(""));
  EXPECT_TRUE(IsWhitespaceOnly(" \t\r\n"));
  EXPECT_FALSE(IsWhitespaceOnly(" x"));
  EXPECT_FALSE(IsWhitespaceOnly("\v"));

  // Tab, line feed and carriage return stay, and each other control character becomes one space,
  // the zero byte included. The literal is split after \x01 because the "a" would otherwise be
  // read as another hexadecimal digit, and the length of 13 carries the string past its zero byte.
  EXPECT_EQ(ReplaceControlChars(std::string("\x01" "a\tb\nc\rd\x0B\x0C\x1F\0e", 13)), " a\tb\nc\rd    e");
}

TEST(FastXMLTextTest, PrettyPrintXML) {
  // Each level is indented by one tab, and an element holding a short text stays on one line. Old
  // indentation is replaced, so the six spaces before "<b/>" become a tab. No line break follows
  // the last tag, and input without tags comes back unchanged, although the reader itself finds no
  // node in it.
  const std::pair<std::string, std::string> cases[] = {
      {"<a><b>x</b><c><d/></c></a>", "<a>\r\n\t<b>x</b>\r\n\t<c>\r\n\t\t<d/>\r\n\t</c>\r\n</a>"},
      {"<?xml version=\"1.0\"?>\r\n<a>\r\n      <b/>\r\n</a>", "<?xml version=\"1.0\"?>\r\n<a>\r\n\t<b/>\r\n</a>"},
      // A text with a line break does not keep the next tag on its line.
      {"<a>line1\r\nline2<b/></a>", "<a>line1\r\nline2\r\n\t<b/>\r\n</a>"},
      {"<a>x &amp; y</a>", "<a>x &amp; y</a>"},
      {"no markup at all", "no markup at all"},
      {"", ""},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(PrettyPrintXML(input), expected) << input;
}
