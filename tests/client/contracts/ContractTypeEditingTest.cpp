// The contract types page's order and renumbering and the type's Contract Name Field choices,
// over small collections that show each rule.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/contracts/UnitContractTypeEditing.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "tests/client/core/DataObjectTestSupport.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace {

// Adds to the shared data object fixture what these tests need: registered schema classes and XML
// text turned into objects, so that a test states its input as a literal and checks the result as
// a plain list.
class ContractTypeEditing : public dataobject_test::TDataObjectTest {
protected:
  // The base set-up runs first and the schema classes are registered after it, before a test body
  // parses XML that holds qn:schema, qn:schemapage or qn:schemafield elements.
  void SetUp() override {
    TDataObjectTest::SetUp();
    RegisterSchemaDataObjects();
  }
  // The returned pointer owns the parsed object. A test keeps it in a local variable for as long
  // as it uses the raw pointers that the editing functions hand back.
  template <class T>
  static std::unique_ptr<T> Object(const std::string& xml) {
    return TQVDataObjectFactory::CreateObjectFromXML<T>(permission_test::WithQn(xml), true);
  }
  // Keeps the order of the list, since the order is what the caller compares.
  static std::vector<std::string> Ids(const std::vector<TQVContractType*>& types) {
    std::vector<std::string> ids;
    for (TQVContractType* type : types) ids.push_back(type->GetContractTypeID().GetAsString());
    return ids;
  }
};

// Types 12 and 7 share sort order 1, so the id decides between them: 7 comes before 12 as a
// number, while as text "12" would come first. Type 3 has the lowest id and still ends up last,
// because its sort order is 2.
TEST_F(ContractTypeEditing, TypesAreListedBySortOrderThenIdAndRenumbered) {
  auto types = Object<TQVContractTypes>(
      "<qn:contracttypes><qn:contracttype contracttypeid=\"12\" sortorder=\"1\"/>"
      "<qn:contracttype contracttypeid=\"7\" sortorder=\"1\"/><qn:contracttype contracttypeid=\"3\" sortorder=\"2\"/>"
      "<qn:contracttype contracttypeid=\"5\" sortorder=\"1\" isdeleted=\"1\"/></qn:contracttypes>");
  const std::vector<TQVContractType*> listed = ListedContractTypes(*types);
  EXPECT_EQ(Ids(listed), (std::vector<std::string>{"7", "12", "3"})) << "ids as numbers; a deleted type is not listed";
  // The new numbers follow the position in the list handed in, which ends the tie: types 7, 12 and
  // 3 go from 1, 1, 2 to 1, 2, 3.
  RenumberContractTypes(listed);
  std::vector<int> orders;
  for (TQVContractType* type : listed) orders.push_back(type->GetSortOrder().GetAsInteger());
  EXPECT_EQ(orders, (std::vector<int>{1, 2, 3}));
}

// Text and sequence fields on sections not deleted, sorted without case, duplicates dropped.
TEST_F(ContractTypeEditing, TheContractNameFieldOffersTheTypesTextAndSequenceFields) {
  // Definition 4 is used only by a deleted field and definition 5 only on a deleted page, so
  // neither counts as placed. Definition 3 is placed but has field type 6, which the name choices
  // leave out.
  auto definitions = Object<TQVSchemaFieldDefinitions>(
      "<qn:schemafielddefinitions schematypeid=\"0\">"
      "<qn:schemafielddefinition schemafielddefinitionid=\"1\" schemafieldtypeid=\"0\" fieldname=\"zeta\"/>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"2\" schemafieldtypeid=\"12\" fieldname=\"Alpha\"/>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"3\" schemafieldtypeid=\"6\" fieldname=\"Amount\"/>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"4\" schemafieldtypeid=\"1\" fieldname=\"beta\"/>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"5\" schemafieldtypeid=\"0\" fieldname=\"Gone\"/>"
      "</qn:schemafielddefinitions>");
  // Definition 1 stands on pages A and B, so "zeta" would be offered twice if duplicates were
  // kept.
  auto type = Object<TQVContractType>(
      "<qn:contracttype contracttypeid=\"9\" schemaid=\"4\"><qn:schema schemaid=\"4\" received=\"1\">"
      "<qn:schemapage schemapageid=\"1\" name=\"A\"><qn:schemafield schemafieldid=\"1\" schemafielddefinitionid=\"1\"/>"
      "<qn:schemafield schemafieldid=\"2\" schemafielddefinitionid=\"3\"/>"
      "<qn:schemafield schemafieldid=\"3\" schemafielddefinitionid=\"4\" isdeleted=\"1\"/></qn:schemapage>"
      "<qn:schemapage schemapageid=\"2\" name=\"B\"><qn:schemafield schemafieldid=\"4\" schemafielddefinitionid=\"2\"/>"
      "<qn:schemafield schemafieldid=\"5\" schemafielddefinitionid=\"1\"/></qn:schemapage>"
      "<qn:schemapage schemapageid=\"3\" name=\"C\" isdeleted=\"1\"><qn:schemafield schemafieldid=\"6\" "
      "schemafielddefinitionid=\"5\"/></qn:schemapage></qn:schema></qn:contracttype>");
  EXPECT_EQ(ContractNameFieldChoices(*type, definitions.get()), (std::vector<std::string>{"Alpha", "zeta"}));
  // Definitions 1, 2 and 3 have a live placement and drop out here whatever their field type,
  // which leaves 4 and 5. Ordering by raw character codes would put "Gone" before "beta".
  const std::vector<TQVSchemaFieldDefinition*> available = AvailableFieldDefinitions(*definitions, type->GetSchema());
  std::vector<std::string> names;
  for (TQVSchemaFieldDefinition* definition : available) names.push_back(definition->GetFieldName().GetAsString());
  EXPECT_EQ(names, (std::vector<std::string>{"beta", "Gone"})) << "removed placements offer their field again";
}

// What the type editor's close box counts as a change: the rows the inspector writes back as they
// were do not count, every edit does.
TEST_F(ContractTypeEditing, OnlyAnEditMakesTheTypeDiffer) {
  const std::string opened =
      "<qn:contracttype xmlns:qn='quarnel-node-2.2' contracttypeid='7' name='NDA'><qn:schema schemaid='9'>"
      "<qn:schemapage schemapageid='1' name='Term'><qn:schemafield schemafieldid='2' schemafielddefinitionid='108' "
      "isrequired='1'/><qn:schemafield schemafieldid='3' schemafielddefinitionid='102'/></qn:schemapage></qn:schema>"
      "</qn:contracttype>";
  struct TCase {
    const char* Name;
    std::string From, To;
    bool Differs;
  };
  // Edits a copy, so no case builds on another. The search text must occur in the opened document:
  // otherwise find returns npos and replace throws std::out_of_range.
  const auto edit = [&](const std::string& from, const std::string& to) {
    std::string xml = opened;
    xml.replace(xml.find(from), from.size(), to);
    return xml;
  };
  // In the first three cases a missing flag equals '0', a missing text equals an empty one, and
  // the modified marker is ignored. Writing isrequired='0' is still a change where the opened
  // document had '1', as the case of the cleared flag shows.
  const TCase cases[] = {
      {"the same text", "name='NDA'", "name='NDA'", false},
      {"a flag written back unset, with its change marker", "schemafielddefinitionid='102'/>",
       "schemafielddefinitionid='102' isrequired='0' modified='1'/>", false},
      {"an empty text written back", "name='NDA'", "name='NDA' description=''", false},
      {"a renamed type", "name='NDA'", "name='Mutual NDA'", true},
      {"a flag cleared", "isrequired='1'", "isrequired='0'", true},
      {"a flag set", "schemafielddefinitionid='102'/>", "schemafielddefinitionid='102' isrequired='1'/>", true},
      {"a field removed", "<qn:schemafield schemafieldid='3' schemafielddefinitionid='102'/>", "", true},
      {"a new section", "</qn:schema>", "<qn:schemapage schemapageid='T1' name='New'/></qn:schema>", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ContractTypeXmlDiffers(opened, edit(c.From, c.To)), c.Differs);
  }
}

}  // namespace
