// The grid converters over custom fields: a grid search written as a stored search and read
// back gives the same search, with the attributes each clause kind carries; values by property
// kind, in the user's locale on the grid side and in machine text in the stored search.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "client/schemas/UnitQVSchemaSearch.h"
#include "client/schemas/UnitSearchGridConverters.h"
#include "platform/rtl/SysUtils.h"
#include "tests/client/schemas/SchemaTestSupport.h"

namespace {

using schema_test::MessageOf;

// The name serves as both field name and display name. Name and options go into the XML unescaped,
// so options must be finished elements, as Option builds them, and names must be free of markup
// characters.
std::string FieldDefinition(int id, int type, const std::string& name, const std::string& options = {}) {
  return "<qn:schemafielddefinition schemafielddefinitionid=\"" + IntToStr(id) + "\" schemafieldtypeid=\"" +
         IntToStr(type) + "\" fieldname=\"" + name + "\" displayname=\"" + name + "\">" + options +
         "</qn:schemafielddefinition>";
}

std::string Option(int id, const std::string& text) {
  return "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"" + IntToStr(id) + "\" optionvalue=\"" + text +
         "\"/>";
}

// Holds one definition of each kind under test and a grid search whose fields point at them. Each
// test adds clauses to Search, converts with Write and returns with ReadBack.
class SearchConverters : public ::testing::Test {
protected:
  // The order matters: the classes are registered before the XML is read, and the definitions
  // exist before the search fields, which are given their addresses. Item i of the list has id 101
  // + i, so GetItem(5) is "Colour" with id 106.
  void SetUp() override {
    RegisterSchemaSearchDataObjects();
    Definitions = schema_test::Make<TQVSchemaFieldDefinitions>(
        "<qn:schemafielddefinitions>" + FieldDefinition(101, sftShortText, "Vendor") + FieldDefinition(102, sftInteger, "Seats") +
        FieldDefinition(103, sftNumeric, "Rate") + FieldDefinition(104, sftDateTime, "Renewal") +
        FieldDefinition(105, sftCheckBox, "Active") + FieldDefinition(106, sftDropdownBox, "Colour", Option(201, "Red") + Option(202, "Blue")) +
        FieldDefinition(107, sftCheckList, "Tags", Option(301, "A") + Option(302, "B")) +
        FieldDefinition(108, sftAttachment, "Contract") + "</qn:schemafielddefinitions>");
    TSearchContext& context = Search.Contexts().AddContext("Custom Fields");
    auto add = [&](std::unique_ptr<TSearchField> field) { context.Fields().AddField(std::move(field)); };
    TQVSchemaFieldDefinitionList& list = Definitions->GetDefinitions();
    // The second argument is the reference object by which the converter finds the stored field; a
    // field without one cannot be written.
    add(std::make_unique<TSearchFieldText>("Vendor", &list.GetItem(0)));
    add(std::make_unique<TSearchFieldNumber>("Seats", &list.GetItem(1)));
    add(std::make_unique<TSearchFieldNumber>("Rate", &list.GetItem(2)));
    add(std::make_unique<TSearchFieldDate>("Renewal", &list.GetItem(3)));
    add(std::make_unique<TSearchFieldBit>("Active", &list.GetItem(4)));
    auto colour = std::make_unique<TSearchFieldOptionListSingle>("Colour", &list.GetItem(5));
    colour->AddOption("201", "Red");
    colour->AddOption("202", "Blue");
    add(std::move(colour));
    auto tags = std::make_unique<TSearchFieldOptionListMultiple>("Tags", &list.GetItem(6));
    tags->AddOption("301", "A");
    add(std::move(tags));
    // Two search fields share the one attachment definition, 108, so its id alone cannot tell them
    // apart; the stored clause needs a further attribute for that.
    add(std::make_unique<TSearchFieldDocumentFileName>("Contract File Name", &list.GetItem(7)));
    add(std::make_unique<TSearchFieldDocumentExpirationDate>("Contract Expiration Date", &list.GetItem(7)));
  }

  // The field is looked up in the context, and the operator is set after the field because a field
  // can refuse an operator. The returned clause stays owned by its group.
  TSearchClause& AddClause(TSearchClauseGroup& group, const std::string& field, int op, const std::string& value) {
    TSearchClause& clause = group.AddClause();
    clause.SetContext(&Search.Contexts().ContextAt(0));
    clause.SetField(Search.Contexts().ContextAt(0).Fields().FieldByName(field));
    clause.SetOperator(op);
    clause.SetValue(value);
    return clause;
  }
  std::unique_ptr<TQVCustomSearch> Write() { return TGridSearchToQVCustomSearch().Convert(Search); }
  // The stored search read back into a grid search over the same contexts.
  std::unique_ptr<TSearch> ReadBack(TQVCustomSearch& stored) {
    // Starts with "match all" while Search starts with "match any", so equal root operators after
    // the conversion show that the converter set them.
    auto grid = std::make_unique<TSearch>(ggoMatchAll);
    // The contexts must be there before Convert runs, because the stored clauses are matched to
    // the fields found in them.
    grid->Contexts().Assign(Search.Contexts());
    TQVCustomSearchToGridSearch().Convert(stored, *grid);
    return grid;
  }
  // The search as text: operators, fields, values, depth first.
  static std::string Describe(const TSearchClauseGroup& group) {
    // A clause on "Vendor" with operator 7 and value "Acme" adds " [Vendor 7 Acme]". Two searches
    // count as equal when these texts are equal.
    std::string text = "(" + IntToStr(group.Operator());
    for (int i = 0; i < group.ClauseCount(); ++i) {
      const TSearchClause& c = group.Clause(i);
      text += " [" + c.FieldName() + " " + IntToStr(c.Operator()) + " " + c.Value() + "]";
    }
    // Subgroups come after all clauses, whatever the order in which they were added, so the text
    // does not show how clauses and groups were mixed.
    for (int i = 0; i < group.GroupCount(); ++i) text += " " + Describe(group.Group(i));
    return text + ")";
  }

  schema_test::TNamespaceScope Namespaces;
  // Declared before Search and so destroyed after it, which keeps the definitions alive as long as
  // the search fields that were given their addresses.
  std::unique_ptr<TQVSchemaFieldDefinitions> Definitions;
  TSearch Search{ggoMatchAny};
};

TEST_F(SearchConverters, AGridSearchOverEveryFieldKindSurvivesTheRoundTrip) {
  TSearchClauseGroup& root = Search.RootGroup();
  AddClause(root, "Vendor", 7, "Acme");
  AddClause(root, "Seats", 5, "12");
  TSearchClauseGroup& child = root.AddGroup();
  child.SetOperator(ggoMatchAll);
  AddClause(child, "Rate", 3, "2.75");
  // The fraction is part of the check: losing it in the stored form would change the described
  // text.
  AddClause(child, "Renewal", 4, "46000.5");
  AddClause(child, "Renewal", goWithinNextDays, "30");
  TSearchClauseGroup& grandchild = child.AddGroup();
  AddClause(grandchild, "Active", 1, "1");
  // Option clauses hold the option id, here that of "Blue", not the text.
  AddClause(grandchild, "Colour", 2, "202");
  AddClause(grandchild, "Tags", 7, "301");
  AddClause(grandchild, "Contract File Name", 11, ".pdf");
  // An operator that needs no value: the empty value has to come back empty.
  AddClause(grandchild, "Contract Expiration Date", goIsBlank, "");
  // Added to the root after its child group, yet described with the root's other clauses.
  AddClause(root, "Contract Expiration Date", goWithinPastDays, "7");

  std::unique_ptr<TQVCustomSearch> stored = Write();
  std::unique_ptr<TSearch> back = ReadBack(*stored);
  EXPECT_EQ(Describe(back->RootGroup()), Describe(Search.RootGroup()));
  // Compares addresses: the clause must use the field from the contexts of back, not the one from
  // Search that it was written from.
  EXPECT_EQ(back->RootGroup().Clause(0).Field(), back->Contexts().ContextAt(0).Fields().FieldByName("Vendor"));

  // Read back from the text itself, as it comes from the service.
  std::unique_ptr<TQVCustomSearch> reloaded = TQVDataObjectFactory::CreateObjectFromXML<TQVCustomSearch>(stored->GetXML(), true);
  EXPECT_EQ(Describe(ReadBack(*reloaded)->RootGroup()), Describe(Search.RootGroup()));
  // Child groups are written before the clauses.
  const std::string xml = stored->GetXML();
  // The root is written with operator 1, so the text with operator 0 can only match the child
  // group.
  EXPECT_LT(xml.find("<qn:searchclausegroup operator=\"0\""), xml.find("<qn:searchclauses>")) << xml;
}

TEST_F(SearchConverters, ATextClauseCarriesItsFieldAndTheGroupsMapOperators) {
  AddClause(Search.RootGroup(), "Vendor", goEquals, "Acme");
  std::unique_ptr<TQVCustomSearch> stored = Write();
  TQVSearchClauseGroup& root = stored->RootGroup();
  EXPECT_EQ(root.Parser().GetAttribute("operator"), "1");
  TQVCustomSearchClause& clause = root.Clauses().GetClause(0);
  // Compares the address of the class information, so the clause must be of exactly this class; a
  // derived one would fail.
  EXPECT_EQ(&clause.ClassType(), &TQVSchemaSearchClauseShortText::ClassInfo);
  EXPECT_EQ(clause.Parser().GetAttribute("operator"), "0");
  EXPECT_EQ(clause.Parser().GetAttribute("schemafielddefinitionid"), "101");
  EXPECT_EQ(clause.Parser().GetAttribute("schemafieldtypeid"), "0");
  EXPECT_EQ(clause.Parser().GetAttribute("value"), "Acme");

  // Stored operators map back, an unknown one to "equals"; AND is "(match all)".
  struct TCase {
    const char* Group;
    const char* Clause;
    int GridGroup;
    int GridClause;
  };
  // Stored and grid numbers are not the same: stored 10 becomes 11 in the grid. The clause
  // operators 20 and -1 are unknown and fall back to "equals"; the unknown group operator 7
  // becomes "match any".
  const TCase cases[] = {{"0", "0", ggoMatchAll, goEquals}, {"1", "20", ggoMatchAny, goEquals},
                         {"7", "10", ggoMatchAny, 11},      {"1", "-1", ggoMatchAny, goEquals}};
  for (const TCase& c : cases) {
    // Replaces the content of the root group inside stored, so each pass starts afresh. The
    // fragment is parsed on its own and therefore needs its own namespace declaration.
    root.SetXML(std::string("<qn:searchclausegroup ") + schema_test::QnDeclaration + " operator=\"" + c.Group +
                "\"><qn:searchclauses><qn:schemasearchclause schemafielddefinitionid=\"101\" schemafieldtypeid=\"0\" "
                "operator=\"" + c.Clause + "\"/></qn:searchclauses></qn:searchclausegroup>");
    std::unique_ptr<TSearch> back = ReadBack(*stored);
    EXPECT_EQ(back->RootGroup().Operator(), c.GridGroup) << c.Group;
    EXPECT_EQ(back->RootGroup().Clause(0).Operator(), c.GridClause) << c.Clause;
  }
}

TEST_F(SearchConverters, AnAttachmentClauseLoadsOntoTheFieldOfItsSearchField) {
  AddClause(Search.RootGroup(), "Contract Expiration Date", 3, "46100");
  AddClause(Search.RootGroup(), "Contract File Name", 7, "nda");
  std::unique_ptr<TQVCustomSearch> stored = Write();
  TQVSearchClauseList& clauses = stored->RootGroup().Clauses();
  // The attribute searchfield separates the two uses of an attachment: 1 puts the value in
  // expirationdate, 2 puts it in filename.
  EXPECT_EQ(clauses.GetClause(0).Parser().GetAttribute("searchfield"), "1");
  EXPECT_TRUE(clauses.GetClause(0).Parser().GetAttribute("expirationdate").size() > 0);
  EXPECT_EQ(clauses.GetClause(1).Parser().GetAttribute("searchfield"), "2");
  EXPECT_EQ(clauses.GetClause(1).Parser().GetAttribute("filename"), "nda");
  std::unique_ptr<TSearch> back = ReadBack(*stored);
  // Both clauses carry the same definition id, so reading back has to choose the grid field by
  // searchfield.
  EXPECT_EQ(back->RootGroup().Clause(0).FieldName(), "Contract Expiration Date");
  EXPECT_EQ(back->RootGroup().Clause(1).FieldName(), "Contract File Name");
}

TEST_F(SearchConverters, ValuesByPropertyKind) {
  struct TCase {
    const char* Field;
    int Operator;
    const char* GridValue;
    const char* Stored;  // the value attribute written
  };
  // Seats is an integer field, and halves go to the nearest even number: 2.5 gives 2, 3.5 gives 4
  // and -2.5 gives -2. Rate is numeric and keeps its fraction.
  const TCase cases[] = {
      {"Seats", goEquals, "2.5", "2"},  {"Seats", goEquals, "3.5", "4"}, {"Seats", goEquals, "-2.5", "-2"},
      {"Seats", goEquals, "7", "7"},    {"Rate", goEquals, "0.125", "0.125"}, {"Active", goEquals, "1", "1"},
      {"Active", goEquals, "0", "0"},   {"Colour", goEquals, "201", "201"}, {"Vendor", goEquals, "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Field) + " " + c.GridValue);
    // Search is shared by all cases, so without this the first clause would still be that of the
    // first case.
    Search.RootGroup().Clear();
    AddClause(Search.RootGroup(), c.Field, c.Operator, c.GridValue);
    std::unique_ptr<TQVCustomSearch> stored = Write();
    TQVCustomSearchClause& clause = stored->RootGroup().Clauses().GetClause(0);
    EXPECT_EQ(clause.Parser().GetAttribute("value"), c.Stored);
  }
  // A check box reads back as "0" or "1"; a boolean true exactly for "1".
  Search.RootGroup().Clear();
  AddClause(Search.RootGroup(), "Active", goEquals, "1");
  std::unique_ptr<TQVCustomSearch> stored = Write();
  auto& bit = dynamic_cast<TQVSchemaSearchClauseBit&>(stored->RootGroup().Clauses().GetClause(0));
  EXPECT_TRUE(bit.GetValue().GetAsBoolean());
  EXPECT_EQ(ReadBack(*stored)->RootGroup().Clause(0).Value(), "1");
  // Changes the stored search alone; the grid search still says "1", so the "0" below can only
  // come from the stored value.
  bit.GetValue().SetAsBoolean(false);
  EXPECT_EQ(ReadBack(*stored)->RootGroup().Clause(0).Value(), "0");
}

TEST_F(SearchConverters, AFractionTypedInACommaLocaleIsStoredWithAPoint) {
  TFormatSettings comma = FormatSettings();
  comma.DecimalSeparator = ',';
  // The point has to lose its role as decimal sign completely, so that a text written with a point
  // cannot pass by accident.
  comma.ThousandSeparator = '.';
  // Lives until the end of the test, so writing and reading back both run under the comma
  // settings.
  TFormatSettingsScope scope(comma);
  AddClause(Search.RootGroup(), "Rate", 5, "2,5");
  AddClause(Search.RootGroup(), "Seats", 5, "3,5");
  std::unique_ptr<TQVCustomSearch> stored = Write();
  EXPECT_EQ(stored->RootGroup().Clauses().GetClause(0).Parser().GetAttribute("value"), "2.5");
  // "3,5" is first read as three and a half in the user's locale and then rounded to the even 4,
  // as in the cases above.
  EXPECT_EQ(stored->RootGroup().Clauses().GetClause(1).Parser().GetAttribute("value"), "4");
  std::unique_ptr<TSearch> back = ReadBack(*stored);
  // The way back turns the stored point into the user's comma again.
  EXPECT_EQ(back->RootGroup().Clause(0).Value(), "2,5");
}

TEST_F(SearchConverters, FailuresOfTheConversion) {
  // A field without a known reference object.
  Search.Contexts().ContextAt(0).Fields().AddField(std::make_unique<TSearchFieldText>("Loose", nullptr));
  AddClause(Search.RootGroup(), "Loose", goEquals, "x");
  EXPECT_EQ(MessageOf([&] { Write(); }), SUnknownReferenceObject);

  // A stored operator the found field refuses.
  Search.RootGroup().Clear();
  AddClause(Search.RootGroup(), "Seats", goEquals, "1");
  std::unique_ptr<TQVCustomSearch> stored = Write();
  // Set through the parser, which does not ask the field, so the refusal comes only when ReadBack
  // applies the operator to "Seats".
  stored->RootGroup().Clauses().GetClause(0).Parser().SetAttribute("operator", "6");
  EXPECT_EQ(MessageOf([&] { ReadBack(*stored); }), SErrorInvalidOperatorForField);

  // A stored clause whose definition is gone loads without a field.
  stored->RootGroup().Clauses().GetClause(0).Parser().SetAttribute("operator", "0");
  // The operator was put back to a valid one first, so the missing definition is the only thing
  // left to test.
  stored->RootGroup().Clauses().GetClause(0).Parser().SetAttribute("schemafielddefinitionid", "999");
  std::unique_ptr<TSearch> back = ReadBack(*stored);
  EXPECT_EQ(back->RootGroup().Clause(0).Field(), nullptr);
  // The value survives without a field, so the clause is kept rather than dropped, and callers
  // have to expect a null field.
  EXPECT_EQ(back->RootGroup().Clause(0).Value(), "1");
}

}  // namespace
