// The tree editor's layout rules on small schemas: what is shown, deleting, moves, drops and
// the merge of an import, all found by element.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/schemas/UnitSchemaFieldDefinitionsList.h"
#include "client/schemas/UnitSchemaImportTemplate.h"
#include "client/schemas/UnitSchemaLayout.h"

namespace {

// Read this together with the schema below: A, B and C are placed there, D and E are free, and F
// is deleted and so must not be offered. B is required for the schema type, a default that is
// copied when B is dropped as a new field.
constexpr const char* LayoutDefinitionsXml =
    "<qn:schemafielddefinitions xmlns:qn=\"quarnel-node-2.2\">"
    "<qn:schemafielddefinition schemafielddefinitionid=\"1\" fieldname=\"A\" schemafieldtypeid=\"0\" isdeleted=\"0\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"2\" fieldname=\"B\" schemafieldtypeid=\"2\" isdeleted=\"0\" isrequiredforschematype=\"1\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"3\" fieldname=\"C\" schemafieldtypeid=\"0\" isdeleted=\"0\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"4\" fieldname=\"D\" schemafieldtypeid=\"0\" isdeleted=\"0\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"5\" fieldname=\"E\" schemafieldtypeid=\"0\" isdeleted=\"0\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"6\" fieldname=\"F\" schemafieldtypeid=\"0\" isdeleted=\"1\"/>"
    "</qn:schemafielddefinitions>";

// Two shown pages with a deleted page between them; page P1 holds A and B, P3 holds C.
constexpr const char* SchemaXml =
    "<qn:schema xmlns:qn=\"quarnel-node-2.2\" schemaid=\"9\">"
    "<qn:schemapage schemapageid=\"10\" name=\"P1\" sortorder=\"0\">"
    "<qn:schemafield schemafieldid=\"100\" schemapageid=\"10\" schemafielddefinitionid=\"1\" rownumber=\"0\" isdeleted=\"0\"/>"
    "<qn:schemafield schemafieldid=\"101\" schemapageid=\"10\" schemafielddefinitionid=\"2\" rownumber=\"1\" isdeleted=\"0\"/>"
    "</qn:schemapage>"
    "<qn:schemapage schemapageid=\"20\" name=\"P2\" sortorder=\"1\" deleted=\"true\"/>"
    "<qn:schemapage schemapageid=\"30\" name=\"P3\" sortorder=\"2\">"
    "<qn:schemafield schemafieldid=\"300\" schemapageid=\"30\" schemafielddefinitionid=\"3\" rownumber=\"4\" isdeleted=\"0\"/>"
    "</qn:schemapage>"
    "</qn:schema>";

// Nodes are handles to elements, not copies: one fetched before a change shows the change
// afterwards and follows its element to a new place. The helpers look elements up by current
// position instead, so the same index can name a different element after a move.
class SchemaLayout : public ::testing::Test {
protected:
  void SetUp() override {
    Layout.Schema = LoadXML(SchemaXml);
    Layout.Definitions = LoadXML(LayoutDefinitionsXml);
    Layout.SchemaID = "9";
  }
  // Counts page elements in document order, including deleted ones. At the start P3 is therefore
  // index 2, not 1.
  std::vector<TXMLNode> Pages() const { return ChildElementsNamed(Layout.Schema, "qn:schemapage"); }
  // Deleted fields count here too, and neither index is checked, so the page and the field must
  // exist.
  TXMLNode Field(int page, int index) const { return ChildElementsNamed(Pages()[page], "qn:schemafield")[index]; }
  // The tree as captions: "P1[A,B*] P3[C]".
  std::string Shown() const {
    // Built from the layout's own ShownPages and ShownFields, so deleted elements do not appear
    // and the text also shows the order. A page without shown fields is printed as "P3[]".
    std::string text;
    for (const TXMLNode& page : Layout.ShownPages()) {
      text += (text.empty() ? "" : " ") + page.GetAttribute("name") + "[";
      std::string fields;
      for (const TXMLNode& field : Layout.ShownFields(page))
        fields += (fields.empty() ? "" : ",") + Layout.FieldCaption(field);
      text += fields + "]";
    }
    return text;
  }
  // Reads the raw elements, deleted ones included, in document order. A number out of sequence is
  // thus visible.
  std::string Rows(const TXMLNode& page) const {
    std::string text;
    for (const TXMLNode& field : ChildElementsNamed(page, "qn:schemafield"))
      text += (text.empty() ? "" : ",") + field.GetAttribute("rownumber");
    return text;
  }
  // The names are joined without a separator, which stays readable because every field name in the
  // definitions above is one letter.
  std::string Free() const {
    std::string text;
    for (const TXMLNode& definition : Layout.UnplacedDefinitions()) text += definition.GetAttribute("fieldname");
    return text;
  }
  TSchemaLayout Layout;
};

TEST_F(SchemaLayout, ShowsPagesNotDeletedAndRequiredMarks) {
  EXPECT_EQ(Shown(), "P1[A,B] P3[C]");  // B's own isrequired is absent: only its embedded copy counts
  // The star comes from the field's own isrequired, so setting it on the field is enough to change
  // the caption.
  Layout.SetRequired(Field(0, 1), true);
  EXPECT_EQ(Shown(), "P1[A,B*] P3[C]");
  EXPECT_EQ(Free(), "DE");
  EXPECT_TRUE(Layout.HasFields());
}

TEST_F(SchemaLayout, NewSchemaCarriesSubdomainAndType) {
  // The schema is emptied while the definitions stay. Subdomain and type have to be set before
  // NewSchema, which writes them to the new element. With nothing placed, all five undeleted
  // definitions are free again.
  Layout.Schema = {};
  Layout.SubdomainID = "7";
  Layout.SchemaType = 1;
  Layout.NewSchema();
  EXPECT_EQ(Layout.Schema.GetAttribute("modified"), "true");
  EXPECT_EQ(Layout.Schema.GetAttribute("subdomainid"), "7");
  EXPECT_EQ(Layout.Schema.GetAttribute("schematypeid"), "1");
  EXPECT_FALSE(Layout.HasFields());
  EXPECT_EQ(Free(), "ABCDE");
}

TEST_F(SchemaLayout, DeletingSavedAndUnsavedElements) {
  // A saved field stays flagged; its definition returns to the list.
  Layout.DeleteField(Field(0, 0));
  // The field has an id, so it is kept in place with both deletion marks, and the same position
  // still finds it. Shown leaves it out, and its definition is marked as no longer in use.
  EXPECT_EQ(Field(0, 0).GetAttribute("isdeleted"), "1");
  EXPECT_EQ(Field(0, 0).GetAttribute("deleted"), "true");
  EXPECT_EQ(Layout.FindDefinition("1").GetAttribute("inuse"), "false");
  EXPECT_EQ(Shown(), "P1[B] P3[C]");
  EXPECT_EQ(Free(), "ADE");
  // An unsaved page is removed with its fields; their definitions return.
  const TXMLNode page = Layout.AddPage("New Page");
  // One above the highest sort order, which is P3's 2.
  EXPECT_EQ(page.GetAttribute("sortorder"), "3");
  Layout.DropDefinitions({Layout.FindDefinition("4")}, page);
  EXPECT_EQ(Free(), "AE");
  // The page was never saved and has no id, so there is nothing to keep a deletion mark for: the
  // element goes, the count returns to 3 and D is free again.
  Layout.DeletePage(page);
  EXPECT_EQ(Pages().size(), 3u);
  EXPECT_EQ(Free(), "ADE");
  // A saved page stays flagged deleted; HasFields goes once every field is deleted.
  Layout.DeletePage(Pages()[0]);
  EXPECT_EQ(Pages()[0].GetAttribute("deleted"), "true");
  // P3 still holds C here. Deleting that page as well removes the last undeleted field, and just
  // then does HasFields turn false.
  EXPECT_TRUE(Layout.HasFields());
  Layout.DeletePage(Pages()[2]);
  EXPECT_FALSE(Layout.HasFields());
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(Free(), "ABCDE");
}

// Page and Index are raw positions as in the fixture's Field helper, so P3 is page 2. Moves is the
// expected return value and Shown the whole tree afterwards, so a refused move must also leave the
// tree unchanged.
struct TMoveCase {
  const char* Name;
  int Page, Index;  // the element: Index -1 is the page itself
  bool Up;
  bool Moves;
  const char* Shown;
};

class SchemaLayoutMoves : public SchemaLayout, public ::testing::WithParamInterface<TMoveCase> {};

TEST_P(SchemaLayoutMoves, MovesThePageOrField) {
  const TMoveCase& c = GetParam();
  // Fetched before the move, since the position may hold another element afterwards. The modified
  // mark is then checked on the element that was moved.
  const TXMLNode element = c.Index < 0 ? Pages()[c.Page] : Field(c.Page, c.Index);
  EXPECT_EQ(Layout.Move(element, c.Up), c.Moves);
  EXPECT_EQ(Shown(), c.Shown);
  if (c.Moves) EXPECT_EQ(element.GetAttribute("modified"), "true");
}

// Moves are refused at both ends of the tree. A field at the edge of its page crosses to the next
// shown page and skips the deleted P2: B going down becomes the first field of P3, and C going up
// the last of P1. The names become part of the test names, so they must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(Cases, SchemaLayoutMoves,
                         ::testing::Values(TMoveCase{"FirstFieldUp", 0, 0, true, false, "P1[A,B] P3[C]"},
                                           TMoveCase{"FirstPageUp", 0, -1, true, false, "P1[A,B] P3[C]"},
                                           TMoveCase{"LastFieldDown", 2, 0, false, false, "P1[A,B] P3[C]"},
                                           TMoveCase{"LastPageDown", 2, -1, false, false, "P1[A,B] P3[C]"},
                                           TMoveCase{"FieldSwapsDown", 0, 0, false, true, "P1[B,A] P3[C]"},
                                           TMoveCase{"LastOfPageDownCrosses", 0, 1, false, true, "P1[A] P3[B,C]"},
                                           TMoveCase{"FirstOfPageUpCrosses", 2, 0, true, true, "P1[A,B,C] P3[]"},
                                           TMoveCase{"PageDownPastDeleted", 0, -1, false, true, "P3[C] P1[A,B]"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SchemaLayout, MoveBookkeeping) {
  // Swapped fields swap their row numbers.
  Layout.Move(Field(0, 0), false);
  // The numbers were swapped along with the positions, so the column still reads 0,1 although B
  // now comes first. Had the elements alone moved, it would read 1,0.
  EXPECT_EQ(Rows(Pages()[0]), "0,1");
  EXPECT_EQ(Field(0, 0).GetAttribute("schemafielddefinitionid"), "2");
  EXPECT_EQ(Field(0, 1).GetAttribute("modified"), "true");
  // Crossing up: last on the page above, the page left renumbered, the page id follows.
  const TXMLNode c = Field(2, 0);
  Layout.Move(c, true);
  // P1 held rows 0 and 1, so the newcomer gets 2. It also takes the page id 10, without which it
  // would still refer to the page it came from.
  EXPECT_EQ(c.GetAttribute("rownumber"), "2");
  EXPECT_EQ(c.GetAttribute("schemapageid"), "10");
  // Pages swap sort orders past the deleted one: P3 goes in front of P1.
  Layout.Move(Pages()[0], false);
  // P1 had sort order 0 and P3 had 2, and the two trade values. P3 is placed directly in front of
  // P1, so P1 is now at index 1 and the deleted P2 comes after it in the document.
  EXPECT_EQ(Pages()[0].GetAttribute("name"), "P3");
  EXPECT_EQ(Pages()[0].GetAttribute("sortorder"), "0");
  EXPECT_EQ(Pages()[1].GetAttribute("name"), "P1");
  EXPECT_EQ(Pages()[1].GetAttribute("sortorder"), "2");
}

TEST_F(SchemaLayout, TwoPagesOfOneNameMoveByElement) {
  // Both new pages have the same name and no id, so just the element itself can tell them apart.
  // They start at shown positions 2 and 3 behind P1 and P3, and the comparison below expects them
  // exchanged.
  const TXMLNode first = Layout.AddPage("New Page");
  const TXMLNode second = Layout.AddPage("New Page");
  Layout.Move(second, true);
  const std::vector<TXMLNode> pages = Layout.ShownPages();
  EXPECT_EQ(pages[2], second);
  EXPECT_EQ(pages[3], first);
}

TEST_F(SchemaLayout, DropsOfDefinitionsAndFields) {
  // Three definitions dropped on field A follow it in reverse list order, rows renumbered.
  const std::vector<TXMLNode> dropped = {Layout.FindDefinition("3"), Layout.FindDefinition("4"), Layout.FindDefinition("5")};
  // Each definition is inserted directly after A, so a later one pushes the earlier ones down: C,
  // then D before it, then E before both. The node returned is the last one created, E. C is
  // already on P3 and is placed a second time without being refused.
  const TXMLNode last = Layout.DropDefinitions(dropped, Field(0, 0));
  EXPECT_EQ(Layout.FieldCaption(last), "E");
  EXPECT_EQ(Shown(), "P1[A,E,D,C,B] P3[C]");
  EXPECT_EQ(Rows(Pages()[0]), "0,1,2,3,4");
  EXPECT_EQ(last.GetAttribute("schemapageid"), "10");
  // The new field carries a copy of its definition as its first child.
  EXPECT_EQ(FirstChildElement(last).GetAttribute("fieldname"), "E");
  EXPECT_EQ(Free(), "");
  // Required for the type: the new field's isrequired copies it.
  Layout.DeleteField(Field(0, 4));
  const TXMLNode b = Layout.DropDefinitions({Layout.FindDefinition("2")}, Pages()[2]);
  EXPECT_EQ(b.GetAttribute("isrequired"), "1");
  EXPECT_EQ(Layout.FieldCaption(b), "B*");
  // The root (no element) and a field on itself are refused.
  EXPECT_FALSE(Layout.DropDefinitions({Layout.FindDefinition("1")}, TXMLNode()));
  EXPECT_FALSE(Layout.DropField(b, b));
  // A field dropped on a page goes last there and takes its id.
  const TXMLNode a = Field(0, 0);
  // The field keeps its identity, and the handle stays valid across pages. The target page ends up
  // numbered from 0, so C, which began at row 4, now has 0.
  EXPECT_TRUE(Layout.DropField(a, Pages()[2]));
  EXPECT_EQ(Shown(), "P1[E,D,C] P3[C,B*,A]");
  EXPECT_EQ(a.GetAttribute("schemapageid"), "30");
  EXPECT_EQ(Rows(Pages()[2]), "0,1,2");
}

TEST_F(SchemaLayout, ImportIntoNewAndCurrentPages) {
  const TXMLNode source = LoadXML(
      "<qn:schema xmlns:qn=\"quarnel-node-2.2\" schemaid=\"5\">"
      "<qn:schemapage schemapageid=\"50\" name=\"General\" isprivate=\"1\">"
      "<qn:schemafield schemafieldid=\"500\" schemaid=\"5\" schemafielddefinitionid=\"4\" isdeleted=\"0\"><qn:schemafielddefinition schemafielddefinitionid=\"4\" fieldname=\"D\" isdeleted=\"0\"/></qn:schemafield>"
      "<qn:schemafield schemafieldid=\"501\" schemaid=\"5\" schemafielddefinitionid=\"5\" isdeleted=\"0\"><qn:schemafielddefinition schemafielddefinitionid=\"5\" fieldname=\"E\" isdeleted=\"0\" isrequiredforschematype=\"1\"/></qn:schemafield>"
      "<qn:schemafield schemafieldid=\"502\" schemaid=\"5\" schemafielddefinitionid=\"1\" isdeleted=\"0\"><qn:schemafielddefinition schemafielddefinitionid=\"1\" fieldname=\"A\" isdeleted=\"0\"/></qn:schemafield>"
      "</qn:schemapage></qn:schema>");
  const TXMLNode sourcePage = SchemaImportPage(source, "50");
  // The second schema stands for the target and already holds definition 1. The third row, field
  // A, is therefore marked as present.
  std::vector<TSchemaImportRow> rows = SchemaImportRows(sourcePage, LoadXML(
      "<qn:schema xmlns:qn=\"quarnel-node-2.2\"><qn:schemapage><qn:schemafield>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"1\" isdeleted=\"0\"/></qn:schemafield></qn:schemapage></qn:schema>"));
  // An ASSERT, because the next line indexes the third row and must not run on a shorter list.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].State, isAlreadyPresent);
  // Choosing every row must leave the already present one as it is, so only D and E go into the
  // import.
  for (TSchemaImportRow& row : rows) SetImportRowState(row, isChosen);
  EXPECT_EQ(rows[2].State, isAlreadyPresent);
  // With false as the first argument, the result contains no include marks, although two rows are
  // chosen.
  EXPECT_EQ(SchemaImportResult(false, true, source, sourcePage, rows, "7").Xml().find("include"), std::string::npos);
  const TXMLNode result = SchemaImportResult(true, true, source, sourcePage, rows, "7");
  EXPECT_EQ(result.GetAttribute("destnewpage"), "1");
  EXPECT_EQ(result.GetAttribute("schemaid"), "5");
  EXPECT_EQ(result.GetAttribute("schemapage"), "50");

  // General and General_1 exist: the new page is General_2, after the highest sort order.
  Layout.AddPage("General");
  // A sort order that is no number must be passed over. The remaining ones are 0, 1, 2 and the 3
  // given to General, so the imported page gets 4.
  Layout.AddPage("General_1").SetAttribute("sortorder", "x");
  // An empty node is enough as the target, because the result asks for a new page.
  const TXMLNode first = Layout.Import(result, TXMLNode());
  const TXMLNode page = TSchemaLayout::PageOf(first);
  EXPECT_EQ(page.GetAttribute("name"), "General_2");
  EXPECT_EQ(page.GetAttribute("isprivate"), "1");
  EXPECT_EQ(page.GetAttribute("sortorder"), "4");
  // On a page without fields the numbering starts at 1, not 0. There are two rows because A was
  // not imported.
  EXPECT_EQ(Rows(page), "1,2");
  // The ids of the source schema must not come along, or the copies would pass for fields that are
  // already saved. The page id is missing because the new page has none yet.
  EXPECT_FALSE(first.HasAttribute("schemafieldid"));
  EXPECT_FALSE(first.HasAttribute("schemaid"));
  EXPECT_FALSE(first.HasAttribute("schemapageid"));
  EXPECT_EQ(ChildElementsNamed(page, "qn:schemafield")[1].GetAttribute("isrequired"), "1");
  EXPECT_EQ(FirstChildElement(first).GetAttribute("subdomainid"), "7");

  // Into the current page (the page of a selected field) after row number 4.
  const TXMLNode current = SchemaImportResult(true, false, source, sourcePage, rows, "7");
  // The target is a field, and its page is used. P3's highest row number is 4, so the two new
  // fields get 5 and 6 and the existing one keeps its number. This time the page has an id, which
  // the fields take over.
  const TXMLNode added = Layout.Import(current, Field(2, 0));
  EXPECT_EQ(TSchemaLayout::PageOf(added), Pages()[2]);
  EXPECT_EQ(Rows(Pages()[2]), "4,5,6");
  EXPECT_EQ(added.GetAttribute("schemapageid"), "30");
}

TEST(SchemaImportCandidates, OwnSubdomainNotDeletedNotTheTarget) {
  const TXMLNode answer = LoadXML(
      "<qn:schemas xmlns:qn=\"quarnel-node-2.2\">"
      "<qn:schema schemaid=\"1\" subdomainid=\"7\" isdeleted=\"0\"/>"
      "<qn:schema schemaid=\"2\" subdomainid=\"7\" isdeleted=\"1\"/>"
      "<qn:schema schemaid=\"3\" subdomainid=\"8\" isdeleted=\"0\"/>"
      "<qn:schema schemaid=\"4\" subdomainid=\"7\" isdeleted=\"0\"/>"
      "<qn:schema schemaid=\"5\" subdomainid=\"7 or 1=1\" isdeleted=\"0\"/>"
      "</qn:schemas>");
  // Joins the ids in the order returned, so "14" below means schemas 1 and 4. Subdomains must
  // match as whole text, which rules out schema 5, whose value merely begins with 7. An empty
  // target excludes nothing, so 4 comes back.
  auto ids = [&](const std::string& target) {
    std::string text;
    for (const TXMLNode& schema : SchemaImportCandidates(answer, "7", target)) text += schema.GetAttribute("schemaid");
    return text;
  };
  EXPECT_EQ(ids("4"), "1");
  EXPECT_EQ(ids(""), "14");
}

TEST(SchemaFieldDefinitionsList, RowTextsByColumn) {
  const TXMLNode info = LoadXML(
      "<qn:schemainfo xmlns:qn=\"quarnel-node-2.2\"><qn:schematypes><qn:schematype schematypeid=\"0\" name=\"Contract\"/>"
      "</qn:schematypes><qn:schemafieldtypes/></qn:schemainfo>");
  // The info element already has an empty list of field types. It must be replaced and not joined
  // by a second one, hence the count of 1.
  ReplaceSchemaFieldTypes(info, 0, [](int type) { return "T" + std::to_string(type); });
  EXPECT_EQ(ChildElementsNamed(info, "qn:schemafieldtypes").size(), 1u);
  const TXMLNode globals = LoadXML(
      "<qn:schemafielddefinitions xmlns:qn=\"quarnel-node-2.2\"><qn:schemafielddefinition schemafielddefinitionid=\"900\" fieldname=\"GlobalOne\"/></qn:schemafielddefinitions>");
  // Types 5 and 6 share one text, while 12 takes its name from the list built above and 8 has
  // none. A default value is turned into True or False just for check boxes, type 2; other types
  // show it as stored. An absent attribute reads True in column 8 but stays empty in column 10.
  // The mapped name needs both the id and MayMap.
  struct TRow {
    const char* Attributes;
    int Column;
    bool MayMap;
    const char* Text;
  } rows[] = {
      {"fieldname=\"X\" isrequiredforschematype=\"1\"", 0, false, "X*"},
      {"schematypeid=\"0\"", 1, false, "Contract"},
      {"schemafieldtypeid=\"6\"", 2, false, "Numeric"},
      {"schemafieldtypeid=\"5\"", 2, false, "Numeric"},
      {"schemafieldtypeid=\"8\"", 2, false, ""},
      {"schemafieldtypeid=\"12\"", 2, false, "T12"},
      {"displayname=\"&lt;b&gt;Two&lt;/b&gt;\n lines\"", 3, false, "Two lines"},
      {"minimum=\"1.50\"", 4, false, "1.5"},
      {"", 5, false, ""},
      {"schemafieldtypeid=\"2\" defaultvalue=\"0\"", 7, false, "False"},
      {"schemafieldtypeid=\"2\" defaultvalue=\"1\"", 7, false, "True"},
      {"schemafieldtypeid=\"2\"", 7, false, ""},
      {"schemafieldtypeid=\"0\" defaultvalue=\"abc\"", 7, false, "abc"},
      {"isrequiredforschematype=\"0\"", 8, false, "False"},
      {"", 8, false, "True"},
      {"isnumericfieldformatenabled=\"0\"", 10, false, "False"},
      {"", 10, false, ""},
      {"mapfieldid=\"900\"", 11, true, "GlobalOne"},
      {"mapfieldid=\"900\"", 11, false, ""},
  };
  for (const TRow& row : rows) {
    const TXMLNode definition = LoadXML(std::string("<qn:schemafielddefinition xmlns:qn=\"quarnel-node-2.2\" ") +
                                        row.Attributes + "/>");
    // The callback returns the part after the bar. Without a bar, find gives npos, and adding 1
    // wraps to 0, so the literal comes back whole.
    TDefinitionRowContext context{info, globals, row.MayMap,
                                  [](const std::string& literal) { return literal.substr(literal.find('|') + 1); }};
    EXPECT_EQ(DefinitionRowTexts(definition, context)[row.Column], row.Text) << row.Attributes;
  }
}

TEST(SchemaFieldDefinitionsList, AllowedTypesCommandsAndDeletion) {
  std::string types;
  for (const TXMLNode& type : ChildElementsNamed(AllowedFieldTypesElement(1, [](int) { return std::string("n"); }), "qn:schemafieldtype"))
    types += type.GetAttribute("schemafieldtypeid") + ",";
  // Types 5, 8, 10 and 12 are missing for argument 1. With 0, as in the test above, type 12 does
  // get a name.
  EXPECT_EQ(types, "0,1,2,3,4,6,7,9,11,");
  const TXMLNode definitions = LoadXML(
      "<qn:schemafielddefinitions xmlns:qn=\"quarnel-node-2.2\">"
      "<qn:schemafielddefinition schemafielddefinitionid=\"1\" isdeleted=\"0\" mapfieldid=\"900\"/>"
      "<qn:schemafielddefinition isdeleted=\"0\"/></qn:schemafielddefinitions>");
  const std::vector<TXMLNode> listed = ListedDefinitions(definitions);
  // The flag says whether mapping applies. With it, a mapped definition can be unmapped but not
  // deleted; without it, the other way round.
  EXPECT_FALSE(CanDeleteDefinition(listed[0], true));
  EXPECT_TRUE(CanDeleteDefinition(listed[0], false));
  EXPECT_TRUE(CanUnmapDefinition(listed[0], true));
  EXPECT_FALSE(CanUnmapDefinition(listed[0], false));
  DeleteDefinition(listed[1]);  // never saved: dropped
  DeleteDefinition(listed[0]);
  // The definition without an id is removed outright, while the saved one stays as a flagged
  // element. That leaves one element in the document but none in the list.
  EXPECT_EQ(ChildElementsNamed(definitions, "qn:schemafielddefinition").size(), 1u);
  EXPECT_TRUE(ListedDefinitions(definitions).empty());
  // The arguments are the deleted row and the number of rows left. The selection stays at the same
  // index unless that is now past the end: row 2 with two left becomes 1, and with none left the
  // result is -1.
  EXPECT_EQ(RowAfterDelete(2, 2), 1);
  EXPECT_EQ(RowAfterDelete(0, 0), -1);
  EXPECT_EQ(RowAfterDelete(0, 3), 0);
}

}  // namespace
