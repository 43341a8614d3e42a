// The project document's content without a window: loading and versions, the outline's states,
// numbering and captions, the outline operations (element order must follow node order), title
// refusals, the stored form, the assembly with database fields, the section text repairs, the
// published file's text, the requests and the properties dialog's model.

#include <gtest/gtest.h>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/documents/UnitDocumentProperties.h"
#include "client/documents/UnitProjectDocument.h"

namespace {

// The sheets and bodies below use the bp and xsl prefixes without declaring them, so they parse
// only inside the root element that Content builds with these declarations.
const std::string Bp = "xmlns:bp=\"urn:quarnel:project-document:1\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"";

// Document style sheet: one line per part, so that tests read the assembly's order and marks.
const std::string DocumentSheet = R"~(<bp:xsl><xsl:stylesheet version="1.0">
  <xsl:output method="text"/>
  <xsl:template match="/bp:document">[<xsl:value-of select="@displayall"/>]<xsl:apply-templates/></xsl:template>
  <xsl:template match="bp:coverpage">cover:<xsl:value-of select="."/>;</xsl:template>
  <xsl:template match="bp:chapter">C<xsl:value-of select="@chapternumber"/>=<xsl:value-of select="@title"/><xsl:if test="@selected">*</xsl:if>;<xsl:apply-templates/></xsl:template>
  <xsl:template match="bp:section">S<xsl:value-of select="@sectionnumber"/>=<xsl:value-of select="@title"/><xsl:if test="@selected">*</xsl:if>;<xsl:apply-templates select="span | p"/></xsl:template>
  <xsl:template match="bp:page-break">B;</xsl:template>
  <xsl:template match="span | p"><xsl:value-of select="."/>;</xsl:template>
  <xsl:template match="text()"/>
</xsl:stylesheet></bp:xsl>)~";

// Its output is never compared here; it is present because Load refuses a content that has no page
// style sheet.
const std::string PageSheet = R"~(<bp:document><xsl:stylesheet version="1.0"><xsl:template match="/"><html><body/></html></xsl:template></xsl:stylesheet></bp:document>)~";

// rootAttributes is pasted straight after the namespace declarations, so it has to begin with a
// space, as the version cases do.
std::string Content(const std::string& body, const std::string& rootAttributes = "") {
  return "<bp:template " + Bp + rootAttributes + ">" + PageSheet + DocumentSheet + body + "</bp:template>";
}

// Three chapters, the second excluded; the third holds a section marked true under it.
const std::string ThreeChapters = Content(
    R"~(<bp:chapter title="A"><bp:section title="a1"/><bp:page-break/><bp:section title="a2" checked="false"/><bp:section title="a3"/></bp:chapter>)~"
    R"~(<bp:chapter title="B" checked="false" number="7.0"><bp:section title="b1" checked="true"/></bp:chapter>)~"
    R"~(<bp:chapter title="C"><bp:section title="c1"/></bp:chapter>)~");

// Each text is different, so a test can tell from what() alone which refusal it met.
TDocumentTexts EnglishTexts() {
  TDocumentTexts texts;
  texts.TooNew = "too new";
  texts.NullTitle = "null title";
  texts.ChapterExists = "chapter exists";
  texts.SectionExists = "section exists";
  texts.NoPageStylesheet = "no page sheet";
  texts.NoDocumentStylesheet = "no document sheet";
  return texts;
}

// Loads a content under the name "Doc", which becomes the root's caption, and flattens outline and
// elements into short strings. An exception from Load leaves the constructor and fails the test
// that made the object.
struct TLoaded {
  TProjectDocumentContent Content{EnglishTexts()};
  explicit TLoaded(const std::string& xml) { Content.Load(xml, "Doc"); }
  // Gives the first match in outline order, or nullptr. Page breaks carry no title, so tests reach
  // them through Children.
  TOutlineNode* Node(const std::string& title) const {
    for (TOutlineNode* node : Content.Nodes())
      if (node->Element.GetAttribute("title") == title) return node;
    return nullptr;
  }
  // "caption|caption|..." of the outline, depth first.
  std::string Captions() const {
    std::string out;
    for (TOutlineNode* node : Content.Nodes()) out += (out.empty() ? "" : "|") + node->Caption;
    return out;
  }
  // The titles of the content's chapters and sections in element order, page breaks as "-".
  std::string ElementOrder() const {
    // The XPath union comes back in document order whichever of its three paths matched, so this
    // string shows the real order of the elements.
    std::string out;
    for (const TXMLNode& node : Content.Root().SelectNodes("bp:chapter | bp:chapter/bp:section | bp:chapter/bp:page-break"))
      out += (out.empty() ? "" : ",") + (node.BaseName() == "page-break" ? std::string("-") : node.GetAttribute("title"));
    return out;
  }
  // Uses the same format as ElementOrder, so one expected string can check both. The root is
  // skipped because ElementOrder has no entry for it.
  std::string NodeOrder() const {
    std::string out;
    for (TOutlineNode* node : Content.Nodes())
      if (node->Kind != okRoot)
        out += (out.empty() ? "" : ",") + (node->Kind == okPageBreak ? std::string("-") : node->Element.GetAttribute("title"));
    return out;
  }
  // Assembles with a project event named Steel and the title RFQ, the two values that the database
  // field test reads back.
  std::string Html(const TOutlineNode* selected = nullptr, bool publishing = false) const {
    return Content.BuildDocumentHTML(MakeProjectCopy(LoadXML("<qn:event xmlns:qn=\"quarnel-node-2.2\" name=\"Steel\"/>")),
                                     "RFQ", TXMLNode(), selected, publishing);
  }
};

// Numbers count included parts only. In A, a2 is excluded and the page break takes no number, so
// a3 becomes 1.2; B is excluded, so C becomes 2.0 and its section 2.1. Excluded parts show dashes
// in place of a number.
TEST(ProjectDocumentContent, StatesNumbersAndCaptionsFollowTheCheckedMarks) {
  TLoaded doc(ThreeChapters);
  EXPECT_EQ(doc.Captions(), "Doc|1.0. A|1.1. a1|(page break)|--- a2|1.2. a3|--- B|--- b1|2.0. C|2.1. c1");
  EXPECT_EQ(doc.Node("B")->Element.GetAttribute("number"), "7.0") << "an excluded chapter keeps its number";
  EXPECT_EQ(doc.Node("b1")->State, osExcluded) << "checked true under an excluded chapter loads excluded";
  EXPECT_EQ(doc.Node("a2")->State, osExcluded);
  EXPECT_EQ(doc.Node("a1")->State, osIncluded);
}

// The expected strings are what DocumentSheet prints: displayall in brackets, then one entry per
// part, with a star on the selected one. Selecting the excluded a2 prints no star, since a2 is not
// in the output, and sets displayall to false instead. Publishing with a3 selected gives the same
// text as no selection.
TEST(ProjectDocumentContent, AssemblyLeavesOutExcludedPartsAndMarksTheSelection) {
  struct TCase {
    const char* Selected;
    bool Publishing;
    const char* Expected;
  } cases[] = {
      {nullptr, false, "[]C1=A;S1.1=a1;B;S1.2=a3;C2=C;S2.1=c1;"},
      {"a3", false, "[]C1=A;S1.1=a1;B;S1.2=a3*;C2=C;S2.1=c1;"},
      {"C", false, "[]C1=A;S1.1=a1;B;S1.2=a3;C2=C*;S2.1=c1;"},
      {"a2", false, "[false]C1=A;S1.1=a1;B;S1.2=a3;C2=C;S2.1=c1;"},
      {"B", false, "[false]C1=A;S1.1=a1;B;S1.2=a3;C2=C;S2.1=c1;"},
      {"a3", true, "[]C1=A;S1.1=a1;B;S1.2=a3;C2=C;S2.1=c1;"},
  };
  // One loaded content serves all cases, so a selection mark left behind by one assembly would
  // show as an extra star in the next.
  TLoaded doc(ThreeChapters);
  for (const TCase& c : cases)
    EXPECT_EQ(doc.Html(c.Selected ? doc.Node(c.Selected) : nullptr, c.Publishing), c.Expected)
        << (c.Selected ? c.Selected : "(none)") << " publishing " << c.Publishing;
  // A selected page break is copied and asks for the selection alone.
  TOutlineNode* pageBreak = doc.Node("A")->Children[1].get();
  // Page breaks are children of the chapter like sections, so index 1 is the break after a1.
  // Stopping here keeps the next check from running on some other node.
  ASSERT_EQ(pageBreak->Kind, okPageBreak);
  EXPECT_EQ(doc.Html(pageBreak), "[false]C1=A;S1.1=a1;B;S1.2=a3;C2=C;S2.1=c1;");
}

TEST(ProjectDocumentContent, CoverPageAndDatabaseFieldsRunOverTheProjectCopy) {
  // The field prints its title parameter, the event's name and the length of currenttime, so RFQ,
  // Steel and 19 characters give RFQ/Steel/19. It uses the qn prefix without declaring it, and the
  // event passed by Html has no currenttime, so both have to be supplied during assembly.
  const std::string field =
      R"~(<xsl:stylesheet version="1.0"><xsl:param name="title"/><xsl:template match="/"><span><xsl:value-of select="$title"/>/<xsl:value-of select="qn:event/@name"/>/<xsl:value-of select="string-length(qn:event/@currenttime)"/></span></xsl:template></xsl:stylesheet>)~";
  // The same field sits in the cover page and in a section, once nested in a paragraph and once
  // directly under its parent. Its span has to replace the style sheet element in both places for
  // the text to appear.
  TLoaded withCover(Content("<bp:coverpage><p>" + field + "</p></bp:coverpage><bp:chapter title=\"A\"><bp:section title=\"a1\"><p>x</p>" + field + "</bp:section></bp:chapter>"));
  EXPECT_EQ(withCover.Html(), "[]cover:RFQ/Steel/19;C1=A;S1.1=a1;x;RFQ/Steel/19;");
  // Without a cover page element the output has no cover entry at all, not an empty one.
  TLoaded withoutCover(Content("<bp:chapter title=\"A\"/>"));
  EXPECT_EQ(withoutCover.Html(), "[]C1=A;");
}

// The first two fields try to reach a file outside the content. The third prints a bare less-than
// sign as text, which cannot be parsed and put back into the document.
TEST(ProjectDocumentContent, DatabaseFieldFailuresEndTheAssembly) {
  const struct {
    const char* Name;
    std::string Field;
  } cases[] = {
      {"a local file", R"~(<xsl:stylesheet version="1.0"><xsl:template match="/"><span><xsl:value-of select="document('/etc/hostname')"/></span></xsl:template></xsl:stylesheet>)~"},
      {"an include", R"~(<xsl:stylesheet version="1.0"><xsl:include href="/etc/hostname"/><xsl:template match="/"><span/></xsl:template></xsl:stylesheet>)~"},
      {"output that is not XML", R"~(<xsl:stylesheet version="1.0"><xsl:output method="text"/><xsl:template match="/">a &lt; b</xsl:template></xsl:stylesheet>)~"},
  };
  for (const auto& c : cases) {
    // Loading stays outside the throw check: the content has to load with each of these fields,
    // and only the assembly may fail.
    TLoaded doc(Content("<bp:chapter title=\"A\"><bp:section title=\"a1\">" + c.Field + "</bp:section></bp:chapter>"));
    EXPECT_ANY_THROW(doc.Html()) << c.Name;
  }
}

TEST(ProjectDocumentContent, VersionsAndMissingStyleSheets) {
  // No version and version 1 both open; version 2 is refused as too new.
  const struct {
    const char* Attributes;
    bool Opens;
  } cases[] = {{"", true}, {" version=\"1\"", true}, {" version=\"2\"", false}};
  for (const auto& c : cases) {
    TProjectDocumentContent content(EnglishTexts());
    // A first content is loaded so that the check after the attempt can tell whether a refused
    // load left it in place.
    content.Load(Content("<bp:chapter title=\"Old\"/>"), "Old");
    try {
      content.Load(Content("<bp:chapter title=\"New\"/>", c.Attributes), "New");
      // Reached only when Load did not throw, while the handler covers the other outcome, so each
      // case is checked whichever way it goes.
      EXPECT_TRUE(c.Opens) << c.Attributes;
    } catch (const EDocumentContentError& e) {
      EXPECT_FALSE(c.Opens) << c.Attributes;
      EXPECT_STREQ(e.what(), "too new");
    }
    EXPECT_EQ(content.RootNode()->Children.front()->Element.GetAttribute("title"), c.Opens ? "New" : "Old")
        << "a refused content leaves the loaded one";
  }
  // The first text lacks both sheets and must report the page sheet, which fixes the order of the
  // two checks. The second has the page sheet and so gets as far as the document sheet.
  const struct {
    std::string Text;
    const char* Error;
  } unshowable[] = {
      {"<bp:template " + Bp + "><bp:chapter title=\"A\"/></bp:template>", "no page sheet"},
      {"<bp:template " + Bp + ">" + PageSheet + "<bp:chapter title=\"A\"/></bp:template>", "no document sheet"},
  };
  for (const auto& c : unshowable) {
    TProjectDocumentContent content(EnglishTexts());
    content.Load(Content("<bp:chapter title=\"Kept\"/>"), "Kept");
    try {
      content.Load(c.Text, "Bare");
      ADD_FAILURE() << c.Error;
    } catch (const EDocumentContentError& e) {
      EXPECT_STREQ(e.what(), c.Error);
    }
    // The root's caption comes from the name given to Load, so "Kept" shows that the name was not
    // replaced either.
    EXPECT_EQ(content.RootNode()->Caption, "Kept");
  }
}

// The section holds a no-break space as its two UTF-8 bytes and a CDATA section with an unclosed
// tag, two things that a plain save and reload could change.
TEST(ProjectDocumentContent, StoredFormKeepsNoBreakSpacesAndReloadsTheSameContent) {
  TLoaded doc(Content("<bp:chapter title=\"A\"><bp:section title=\"a1\"><bp:text><p>one\xC2\xA0two</p></bp:text><bp:cdata><![CDATA[<b>x]]></bp:cdata></bp:section></bp:chapter>"));
  const std::string stored = doc.Content.StoredText();
  EXPECT_NE(stored.find("one&#160;two"), std::string::npos);
  EXPECT_EQ(stored.find("\xC2\xA0"), std::string::npos);

  // Set before the template is stored, so that storing and unpacking below run under the same key.
  SetPacketKey("ProjectDocumentTestKey-5Rw8Jd2Qm");
  const TXMLNode element = LoadXML("<qn:document xmlns:qn=\"quarnel-node-2.2\"/>");
  doc.Content.StoreTemplateXML(element);
  ASSERT_EQ(element.FirstChild().NodeType(), NODE_CDATA_SECTION);
  // Unpacking gives the content's XML again, which is loaded into a second object and compared
  // with the first.
  const std::string unpacked = UnpackNodeXml(element.FirstChild()).Xml();
  TLoaded again(unpacked);
  EXPECT_EQ(again.Captions(), doc.Captions());
  // Storing the reloaded content gives identical text, so repeated saves do not drift.
  EXPECT_EQ(again.Content.StoredText(), stored);
  EXPECT_NE(again.Content.Root().SelectSingleNode("bp:chapter/bp:section/bp:cdata").FirstChild().NodeType(), NODE_TEXT)
      << "pasted HTML stays a CDATA section";
}

// The steps build on one another: each expected order starts from the result of the step before,
// so a changed step shifts the later strings too. Nodes are looked up by title again at each step.
TEST(ProjectDocumentContent, OutlineOperationsMoveElementsWithTheirNodes) {
  TLoaded doc(ThreeChapters);
  auto& c = doc.Content;
  // Checks outline and elements against one string. Captions follow the nodes while the stored
  // form follows the elements, so a difference would save another order than the one on screen.
  const auto expectOrder = [&](const std::string& order, const char* step) {
    EXPECT_EQ(doc.NodeOrder(), order) << step;
    EXPECT_EQ(doc.ElementOrder(), order) << step << ": elements";
  };
  // A chapter created with a section selected lands before that section's chapter.
  TOutlineNode* created = c.CreateChapter(doc.Node("c1"), "N");
  expectOrder("A,a1,-,a2,a3,B,b1,N,C,c1", "create chapter");
  // A is 1.0 and the excluded B takes no number, so the new chapter is 2.0.
  EXPECT_EQ(created->Caption, "2.0. N");
  // A section created with a section selected lands before it, with one empty paragraph.
  TOutlineNode* section = c.CreateSection(doc.Node("a3"), "");
  // The new section's empty title shows as nothing between two commas, after a2.
  expectOrder("A,a1,-,a2,,a3,B,b1,N,C,c1", "create section");
  // Only the start of the XML is compared, so it does not matter how the empty paragraph is
  // closed.
  EXPECT_EQ(section->Element.SelectSingleNode("bp:text/p").Xml().find("<p"), 0u);
  // Removed again so that the orders below hold titled parts only.
  c.Delete(section);
  // The first section of a chapter moves up to the end of the previous chapter.
  ASSERT_TRUE(TProjectDocumentContent::CanMoveUp(doc.Node("c1")));
  c.MoveUp(doc.Node("c1"));
  expectOrder("A,a1,-,a2,a3,B,b1,N,c1,C", "move up across chapters");
  // Undoes the move before it: c1 is the last section of N and goes into the next chapter, C.
  c.MoveDown(doc.Node("c1"));
  expectOrder("A,a1,-,a2,a3,B,b1,N,C,c1", "move down across chapters");
  EXPECT_FALSE(TProjectDocumentContent::CanMoveDown(doc.Node("c1"))) << "the last section of the last chapter";
  // A is the first chapter, so there is nothing above it to move past.
  EXPECT_FALSE(TProjectDocumentContent::CanMoveUp(doc.Node("A")));
  // Drops: a section onto a section further up takes its place; a chapter onto the root goes last.
  c.Drop(doc.Node("c1"), doc.Node("a1"));
  expectOrder("A,c1,a1,-,a2,a3,B,b1,N,C", "drop on a section above");
  // Dropping downwards puts the section after its target. Within A, c1 goes from index 0 to index
  // 4, the place a3 held, and the others close up before it.
  c.Drop(doc.Node("c1"), doc.Node("a3"));
  expectOrder("A,a1,-,a2,a3,c1,B,b1,N,C", "drop on a section below");
  // The chapter takes its sections and its page break along.
  c.Drop(doc.Node("A"), c.RootNode());
  expectOrder("B,b1,N,C,A,a1,-,a2,a3,c1", "chapter on the root");
  c.Drop(doc.Node("A"), doc.Node("B"));
  expectOrder("A,a1,-,a2,a3,c1,B,b1,N,C", "chapter on a chapter above");
  // In A, a1 is 1.1, the excluded a2 has no number and a3 is 1.2, which leaves 1.3 for c1.
  EXPECT_EQ(doc.Node("c1")->Caption, "1.3. c1") << "renumbered";
  // Page breaks only between sections.
  EXPECT_EQ(c.InsertPageBreak(doc.Node("A")), nullptr);
  // The break goes in before the selected section, so it separates a3 from c1.
  ASSERT_NE(c.InsertPageBreak(doc.Node("c1")), nullptr);
  expectOrder("A,a1,-,a2,a3,-,c1,B,b1,N,C", "page break");
}

// A chapter may go onto the root or another chapter but not onto a section. A section may go onto
// a chapter or another section but not onto the root, and a page break is accepted on a section.
// The root cannot be dragged, and a node is refused as its own target.
TEST(ProjectDocumentContent, DropRules) {
  TLoaded doc(ThreeChapters);
  TOutlineNode* root = doc.Content.RootNode();
  TOutlineNode* pageBreak = doc.Node("A")->Children[1].get();
  const struct {
    TOutlineNode* Dragged;
    TOutlineNode* Target;
    bool Accepted;
  } cases[] = {
      {doc.Node("A"), root, true},          {doc.Node("A"), doc.Node("C"), true},
      {doc.Node("A"), doc.Node("c1"), false}, {doc.Node("a1"), root, false},
      {doc.Node("a1"), doc.Node("C"), true},  {doc.Node("a1"), doc.Node("c1"), true},
      {pageBreak, doc.Node("c1"), true},      {root, doc.Node("A"), false},
      {doc.Node("a1"), doc.Node("a1"), false},
  };
  // CanDrop only answers the question and moves nothing, so the node pointers gathered in the
  // table stay valid for every case.
  for (const auto& c : cases)
    EXPECT_EQ(TProjectDocumentContent::CanDrop(c.Dragged, c.Target), c.Accepted)
        << c.Dragged->Caption << " on " << c.Target->Caption;
}

TEST(ProjectDocumentContent, CheckBoxesPropagateDownAndUp) {
  TLoaded doc(Content(R"~(<bp:chapter title="A"><bp:section title="a1"/><bp:section title="a2"/></bp:chapter><bp:chapter title="B"/>)~"));
  auto& c = doc.Content;
  // Unchecking A excludes both its sections, and B moves up to 1.0.
  c.ToggleCheck(doc.Node("A"));
  EXPECT_EQ(doc.Captions(), "Doc|--- A|--- a1|--- a2|1.0. B");
  // The mark has to reach the element as well as the node's state, because a later load takes the
  // states from these attributes.
  EXPECT_EQ(doc.Node("a2")->Element.GetAttribute("checked"), "false");
  // Checking one section brings its chapter back, since a section under an excluded chapter counts
  // as excluded. a1 stays out, so a2 is numbered 1.1.
  c.ToggleCheck(doc.Node("a2"));
  EXPECT_EQ(doc.Captions(), "Doc|1.0. A|--- a1|1.1. a2|2.0. B") << "the chapter again, not its other sections";
  EXPECT_EQ(doc.Node("A")->Element.GetAttribute("checked"), "true");
  EXPECT_EQ(doc.Node("a1")->State, osExcluded);
}

// Titles are compared within their own kind across the whole document: a1 may not become c1,
// though that section is in another chapter, but it may become A, which only a chapter uses.
// Keeping the present title is accepted and reported as no change.
TEST(ProjectDocumentContent, TitleRefusals) {
  TLoaded doc(ThreeChapters);
  const struct {
    const char* Node;
    const char* Title;
    const char* Error;  // nullptr: accepted
    bool Changed;
  } cases[] = {
      {"a1", "", "null title", false},   {"a1", "c1", "section exists", false},
      {"A", "C", "chapter exists", false}, {"a1", "a1", nullptr, false},
      {"a1", "A", nullptr, true},        {"A", "a1", nullptr, true},
  };
  for (const auto& c : cases) {
    try {
      EXPECT_EQ(doc.Content.CheckNewTitle(doc.Node(c.Node), c.Title), c.Changed) << c.Node << " " << c.Title;
      // Reached only without an exception, so it fails for a case that should have been refused.
      // Changed plays no part in refused cases.
      EXPECT_EQ(c.Error, nullptr) << c.Node << " " << c.Title;
    } catch (const EDocumentContentError& e) {
      // Stops on an unexpected refusal and prints its message, before the null Error would be
      // compared as text.
      ASSERT_NE(c.Error, nullptr) << c.Node << " " << c.Title << ": " << e.what();
      EXPECT_STREQ(e.what(), c.Error);
    }
  }
}

// An unclosed b is closed before its p ends, and end tags without a start are dropped. A CRLF is
// put where two tags meet, and existing breaks there shrink to one, but none is added next to
// text: in the first case the b start tag follows "a " and stays on its line.
TEST(SectionText, TidyRepairsNestingAndKeepsLineBreaksOnlyBetweenTags) {
  const struct {
    const char* Input;
    const char* Expected;
  } cases[] = {
      {"<p>a <b>bold</p>", "<p>a <b>bold</b>\r\n</p>"},
      {"</i><p>x</p>", "<p>x</p>"},
      {"<div><p>x</p></span></div>", "<div>\r\n<p>x</p>\r\n</div>"},
      {"<p>one</p>\n\n<p>two</p>", "<p>one</p>\r\n<p>two</p>"},
      {"<p><![CDATA[<u>]]></p>", "<p>\r\n<![CDATA[<u>]]>\r\n</p>"},
  };
  for (const auto& c : cases) EXPECT_EQ(TidyXHTML(c.Input), c.Expected) << c.Input;
}

TEST(SectionText, PasteMarkersBecomeCDataThatParses) {
  // The pasted part has an unclosed cell and a second marker inside the first. CDATA sections
  // cannot nest, so the inner markers go and their text joins the outer one, giving "loosein"
  // after the cell tag. Outside the paste, the named no-break space and the unclosed br have to be
  // rewritten, because XML knows no such entity and requires every tag to be closed.
  const std::string xhtml =
      SectionEditorTextToXHTML("<div class=\"edit\"><p>x&nbsp;y<br></p></div><wb:pastedata><td>loose<wb:pastedata>in</wb:pastedata></wb:pastedata>");
  // The converted text has two top-level elements, the div and the CDATA holder, so it needs a
  // single root, which also declares the bp prefix.
  const TXMLNode parsed =
      LoadXML("<bp:edited xmlns:bp=\"urn:quarnel:project-document:1\">" + xhtml + "</bp:edited>");
  // The prefix has to be registered for the XPath queries as well; the declaration in the document
  // serves only the parser.
  SetNodeSelectionNamespaces(parsed, "xmlns:bp=\"urn:quarnel:project-document:1\"");
  EXPECT_EQ(parsed.SelectSingleNode("bp:cdata").Text(), "<td>loosein");
  EXPECT_EQ(parsed.SelectSingleNode("div/p").Text(), "x\xC2\xA0y");
}

// Meta tags go in whatever letter case and however the name ends: by space, tab, slash or bracket.
// A longer name such as metadata stays, and so does a tag that is never closed. Characters beyond
// ASCII become decimal references, so the euro sign's three bytes, U+20AC, give 8364. A byte that
// is not valid UTF-8 is written as its own value, 255.
TEST(PublishedFile, MetaTagsGoAndTextBecomesAscii) {
  const struct {
    const char* Input;
    const char* Expected;
  } cases[] = {
      {"<head><META http-equiv=\"x\"><meta charset=\"utf-8\"></head>", "<head></head>"},
      {"<p>caf\xC3\xA9 \xE2\x82\xAC</p>", "<p>caf&#233; &#8364;</p>"},
      {"<p>x</p><META broken", "<p>x</p><META broken"},
      {"<head><Meta name=\"a\"><mEtA\tcontent=\"b\"/><meta/><metadata>k</metadata></head>",
       "<head><metadata>k</metadata></head>"},
      {"a\xFF" "b", "a&#255;b"},
  };
  for (const auto& c : cases) EXPECT_EQ(PublishedFileText(c.Input), c.Expected) << c.Input;
}

TEST(DocumentRequests, IdsFromAnswersAreEscaped) {
  // The quote would end the attribute early and start a second eventdocumentid. Unescaped, the
  // request would have a duplicate attribute and not parse; escaped, the whole string comes back
  // as one value.
  const std::string hostile = "1\" eventdocumentid=\"2";
  const TXMLNode get = LoadXML(GetDocumentRequest(hostile));
  EXPECT_EQ(get.GetAttribute("eventdocumentid"), hostile);
  // The path holds an ampersand, so the file name needs escaping as much as the id does.
  const TXMLNode publish = LoadXML(PublishDocumentRequest("101", 2, hostile, "/tmp/a&b/rfq.html"));
  EXPECT_EQ(publish.GetAttribute("eventdocumentid"), hostile);
  EXPECT_EQ(publish.GetAttribute("filename"), "/tmp/a&b/rfq.html");
  EXPECT_EQ(publish.GetAttribute("publishtypeid"), "2");
  // Unpublishing has no file to send: updatedfile is false and the filename attribute is left out,
  // not sent empty.
  EXPECT_EQ(LoadXML(UnpublishDocumentRequest("101", "5")).GetAttribute("updatedfile"), "false");
  EXPECT_FALSE(LoadXML(UnpublishDocumentRequest("101", "5")).HasAttribute("filename"));
  // The comparison is on the exact text: the copy keeps name and the qn namespace and drops the
  // declaration of x, which nothing in the element uses.
  const TXMLNode copy = CopyForSending("qn:document", LoadXML("<qn:document xmlns:qn=\"quarnel-node-2.2\" xmlns:x=\"u\" name=\"n\"/>"));
  EXPECT_EQ(copy.Xml(), "<qn:document xmlns:qn=\"quarnel-node-2.2\" name=\"n\"/>");
  // The content sits escaped in an attribute, and parsing the answer turns it back into markup.
  EXPECT_EQ(ContentTextOfAnswer("<qn:getdocument xmlns:qn=\"quarnel-node-2.2\"><qn:document templatexml=\"&lt;bp:x/&gt;\"/></qn:getdocument>"),
            "<bp:x/>");
  // An answer without a document element gives an empty string, not an exception.
  EXPECT_EQ(ContentTextOfAnswer("<qn:getdocument xmlns:qn=\"quarnel-node-2.2\"/>"), "");
}

TEST(DocumentProperties, LoadsAndReturnsTheDocument) {
  std::vector<std::string> requests;
  // The callback stands in for the server: it records each request and returns the same template,
  // number 9. It holds requests by reference, so the vector is declared first and outlives
  // properties.
  TDocumentProperties properties([&](const std::string& request) {
    requests.push_back(request);
    return LoadXML("<qn:documenttemplate xmlns:qn=\"quarnel-node-2.2\" eventdocumenttemplateid=\"9\" name=\"Tpl\" title=\"\"/>");
  });
  properties.LoadDocumentXML("<qn:document xmlns:qn=\"quarnel-node-2.2\" name=\"D\" eventdocumenttemplateid=\"9\" description=\"one&lt;BR /&gt;two\"/>");
  EXPECT_EQ(properties.TemplateName, "Tpl") << "asked for by id without templatename";
  ASSERT_EQ(requests.size(), 1u);
  // Loading needs the template's name only, so the request asks for the template's content to be
  // left out.
  EXPECT_EQ(LoadXML(requests[0]).GetAttribute("includetemplate"), "false");
  // The document has no title and the template's is empty, so the default title is used.
  EXPECT_EQ(properties.Title, "REQUEST FOR QUOTATION");
  EXPECT_EQ(properties.Description, "one\ntwo");
  EXPECT_EQ(properties.Document().GetAttribute("newtemplate"), "false");
  // A CRLF counts as one line break and becomes a single br, where loading turned a br into a
  // plain newline.
  properties.Description = "first\r\nsecond";
  properties.Name = "";
  const TXMLNode result = LoadXML(properties.GetDocumentXML());
  EXPECT_EQ(result.GetAttribute("description"), "first<br />second");
  EXPECT_EQ(result.GetAttribute("title"), "REQUEST FOR QUOTATION");
  EXPECT_FALSE(result.HasAttribute("name")) << "an empty value removes the attribute";
  EXPECT_EQ(result.GetAttribute("templatename"), "Tpl");

  // Choosing the same template again still asks for a reload.
  const TXMLNode library = LoadXML(
      "<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" name=\"Tpl\"><qn:librarydocumentrevisions>"
      "<qn:librarydocumentrevision iscurrent=\"0\" applicationid=\"3\"/><qn:librarydocumentrevision iscurrent=\"1\" applicationid=\"9\"/>"
      "</qn:librarydocumentrevisions></qn:librarydocument>");
  properties.ChooseTemplate(library);
  EXPECT_EQ(LoadXML(requests.back()).GetAttribute("eventdocumenttemplateid"), "9");
  // Unlike the request made on loading, this one does not leave the template's content out, since
  // the document is to be rebuilt from it.
  EXPECT_FALSE(LoadXML(requests.back()).HasAttribute("includetemplate"));
  EXPECT_EQ(properties.Document().GetAttribute("newtemplate"), "true");
  EXPECT_EQ(properties.TemplateID(), "9");
  // Name is still empty from the step above, and giving it a value is enough to allow finishing.
  EXPECT_FALSE(properties.CanFinish()) << "no name";
  properties.Name = "N";
  EXPECT_TRUE(properties.CanFinish());
  // A current revision without applicationid cannot become a template id.
  EXPECT_ANY_THROW(properties.ChooseTemplate(LoadXML(
      "<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\"><qn:librarydocumentrevisions><qn:librarydocumentrevision iscurrent=\"1\"/>"
      "</qn:librarydocumentrevisions></qn:librarydocument>")));
}

// Spaces and hyphens are accepted; one refused character anywhere in the name is enough to refuse
// it.
TEST(DocumentProperties, NameCharacters) {
  const struct {
    const char* Name;
    bool Refused;
  } cases[] = {{"RFQ - Steel", false}, {"a/b", true}, {"a:b", true}, {"a\\b", true},
               {"a|b", true},          {"a\"b", true}, {"a*b?", true}, {"<b>", true}};
  for (const auto& c : cases) EXPECT_EQ(TDocumentProperties::HasInvalidNameChar(c.Name), c.Refused) << c.Name;
  // The message lists the refused characters on a second line, so a change to the refused set has
  // to be made in this text as well.
  EXPECT_EQ(TDocumentProperties::InvalidCharsMessage(),
            "The following characters are not permitted in the document name: \r\n\\ / : * ? \" < > |");
}

}  // namespace
