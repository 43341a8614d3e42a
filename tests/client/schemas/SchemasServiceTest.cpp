// The custom-field objects against the stand-in over HTTP: what the sample subdomain answers,
// and saving new definitions, schemas and instances, then reading them back.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitQVSchemaInstance.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tools/localservice/LocalStore.h"

namespace {

using permission_test::TSignedInWorld;

// The XML is passed through WithQn before parsing, so the tests can write the qn: prefix without
// declaring it. Nothing is sent to the service here: the result holds just what the text says.
template <class T>
std::unique_ptr<T> Object(const std::string& xml) {
  return TQVDataObjectFactory::CreateObjectFromXML<T>(permission_test::WithQn(xml), true);
}

// The empty check is needed because find_first_not_of returns npos for empty text too, which would
// otherwise pass as a number. "501" passes; "-5" and any id with letters or hyphens fail, which is
// how the tests tell a temporary id from one given on saving.
bool IsIntegerId(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

class SchemasService : public ::testing::Test {
protected:
  // World is built before this body runs, since members are initialised first. The registration
  // still precedes every test body, where the schema objects are first created from XML.
  SchemasService() { RegisterSchemaDataObjects(); }

  // The object doubles as request and answer: its attributes carry the keys, and RequestDataObject
  // fills the same object. A refusal leaves this helper as an EQuarnelServerError, which the tests
  // about missing schemas and missing keys rely on.
  template <class T>
  std::unique_ptr<T> Requested(const std::string& xml) {
    std::unique_ptr<T> object = Object<T>(xml);
    RequestDataObject(*GQuarnelServer, *object);
    return object;
  }

  // GoogleTest builds a new fixture for each test, so each test signs in to its own World. The
  // exact counts below assume the sample data without what another test has saved.
  TSignedInWorld World;
};

TEST_F(SchemasService, DefinitionsOfEachSchemaTypeCarryTheirClassesAndOptions) {
  // Number of sample definitions per schema type. A definition added to the sample data changes
  // these counts, and also the 16 expected after two are saved further down.
  const struct {
    int SchemaType;
    int Count;
  } types[] = {{stContract, 14}, {stCompanyProfile, 5}, {stScorecard, 5}, {stSourcingProject, 5}};
  for (const auto& type : types) {
    auto definitions =
        Requested<TQVSchemaFieldDefinitions>("<qn:schemafielddefinitions schematypeid=\"" + IntToStr(type.SchemaType) + "\"/>");
    EXPECT_EQ(definitions->GetDefinitions().Count(), type.Count) << type.SchemaType;
    for (int i = 0; i < definitions->GetDefinitions().Count(); ++i)
      EXPECT_EQ(definitions->GetDefinitions().GetItem(i).GetSchemaTypeID().GetAsInteger(), type.SchemaType);
  }

  // The contract fields hold one definition of every field type, each read as its own class.
  auto contract = Requested<TQVSchemaFieldDefinitions>("<qn:schemafielddefinitions schematypeid=\"0\"/>");
  // The sample ids run parallel to the field type values: type 0 is definition 101, type 3 is 104,
  // type 12 is 113. A new field type therefore needs a sample definition at the next id, or the
  // lookup gives null here.
  for (int fieldType = 0; fieldType < SchemaFieldTypeCount; ++fieldType) {
    TQVSchemaFieldDefinition* definition = contract->FindByID(IntToStr(101 + fieldType));
    ASSERT_NE(definition, nullptr) << fieldType;
    EXPECT_EQ(definition->GetSchemaFieldTypeID().GetAsInteger(), fieldType);
    // The stored field type and the type of the class that reads it differ in two cases: a tree is
    // read by the short text class and an integer by the numeric class. For the rest both are the
    // same.
    EXPECT_EQ(definition->GetClassFieldType(), fieldType == sftTree ? sftShortText : fieldType == sftInteger ? sftNumeric : fieldType);
  }
  // The options are taken by reference, so contract has to stay alive while they are used.
  TQVSchemaFieldDefinitionOptionList& options = contract->FindByID("104")->GetOptions();
  ASSERT_EQ(options.Count(), 3);
  EXPECT_TRUE(options.GetItem(0).GetIsDeleted().GetAsBoolean()) << "deleted options come too";
  // A choice is held as an option id; the definition turns it into text by looking among its
  // options, here from "1002" to "Net 30".
  EXPECT_EQ(contract->FindByID("104")->FormatValue("1002"), "Net 30");
  // The sequence field 113 names the field it depends on by definition id. That reference is what
  // has to be rewritten when a new definition gets its final id, as the saving test checks.
  EXPECT_EQ(contract->FindByID("113")->Parser().GetAttribute("autonameschemafielddefinitionid"), "101");
  // Deleted definitions are delivered and found by name like the others, so a caller that wants
  // live fields has to test GetIsDeleted itself.
  EXPECT_TRUE(contract->FindByFieldName("oldreference")->GetIsDeleted().GetAsBoolean());
}

TEST_F(SchemasService, SchemasComeCompleteOnlyWhenAskedFor) {
  auto brief = Requested<TQVSchemas>("<qn:schemas schematypeid=\"0\"/>");
  ASSERT_EQ(brief->GetList().Count(), 2);
  // Without returncompleteschemas the entries carry their names but no pages. GetReceived tells
  // such an entry from a schema that really has no pages, so it must be read before an empty page
  // list is taken at its word.
  EXPECT_FALSE(brief->GetList().GetItem(0).GetReceived().GetAsBoolean());
  EXPECT_EQ(brief->GetList().GetItem(0).GetPages().Count(), 0);
  EXPECT_EQ(brief->GetList().GetItem(1).GetName().GetAsString(), "Framework agreement");

  auto complete = Requested<TQVSchemas>("<qn:schemas schematypeid=\"0\" returncompleteschemas=\"1\"/>");
  ASSERT_EQ(complete->GetList().Count(), 2);
  TQVSchema& standard = complete->GetList().GetItem(0);
  EXPECT_TRUE(standard.GetReceived().GetAsBoolean());
  ASSERT_EQ(standard.GetPages().Count(), 2);
  EXPECT_EQ(standard.GetPages().GetItem(1).GetFields().Count(), 8);

  // Only the schemas of the type asked for: the scorecards' own.
  auto scorecards = Requested<TQVSchemas>("<qn:schemas schematypeid=\"2\"/>");
  ASSERT_EQ(scorecards->GetList().Count(), 2);
  // Reads the raw attribute of each entry, so a schema of another type in the answer would show up
  // even if the count were right.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(scorecards->GetList().GetItem(i).Parser().GetAttribute("schematypeid"), "2");
}

TEST_F(SchemasService, TheSubdomainsProjectSchemaHasVisibleFields) {
  // The schema id is taken from the subdomain's stored info instead of being written here, so the
  // test follows the sample data if that id changes.
  const TXMLNode info = LoadXML(*World.Service->Store().ObjectXml({"qn:subdomaininfo", ""}));
  const std::string schemaId = info.GetAttribute("projectschemaid");
  // An empty id would turn the next request into one without a key and hide the real cause of the
  // failure.
  ASSERT_FALSE(schemaId.empty());
  auto schema = Requested<TQVSchema>("<qn:schema schemaid=\"" + schemaId + "\"/>");
  EXPECT_EQ(schema->GetSchemaTypeID().GetAsInteger(), stSourcingProject);
  EXPECT_TRUE(schema->GetReceived().GetAsBoolean());
  EXPECT_TRUE(schema->HasVisibleFields());
  ASSERT_EQ(schema->GetPages().Count(), 2);
  // The hidden page is still delivered and counted among the two, so whoever shows the schema has
  // to filter by IsShown.
  EXPECT_FALSE(schema->GetPages().GetItem(1).IsShown()) << "the internal page is hidden";

  // With the definitions of its type.
  auto both = Requested<TQVSchemaAndFieldDefinitions>("<qn:schemaandfielddefinitions><qn:schema schemaid=\"" + schemaId +
                                                      "\"/></qn:schemaandfielddefinitions>");
  EXPECT_EQ(both->GetSchema().GetPages().Count(), 2);
  // The request named just the schema, not a type, so the type of the definitions has to be worked
  // out from that schema by the service.
  EXPECT_EQ(both->GetFieldDefinitions().GetSchemaTypeID().GetAsInteger(), stSourcingProject);
  EXPECT_EQ(both->GetFieldDefinitions().GetDefinitions().Count(), 5);
  EXPECT_NE(both->GetFieldDefinitions().FindByID("403"), nullptr);

  // A schema the service does not have is reported as deleted.
  EXPECT_THROW(Requested<TQVSchema>("<qn:schema schemaid=\"999\"/>"), EQuarnelServerError);
}

TEST_F(SchemasService, TheSampleInstanceAnswersWithEveryValueKind) {
  auto instance = Requested<TQVSchemaInstance>("<qn:schemainstance schemainstanceid=\"501\"/>");
  EXPECT_TRUE(instance->GetReceived().GetAsBoolean());
  auto definitions = Requested<TQVSchemaFieldDefinitions>("<qn:schemafielddefinitions schematypeid=\"0\"/>");
  const struct {
    const char* DefinitionId;
    // The texts are what a user reads, not what is stored: for 104 the value refers to an option,
    // and its text comes from the definition.
    const char* Text;  // the display text; nullptr: a value without a value property
  } values[] = {{"101", "C-2026-014"}, {"103", "Yes"},     {"104", "Net 30"},     {"105", "England and Wales"},
                {"106", "90"},         {"109", nullptr},   {"110", "North America, Europe"},
                {"111", nullptr},      {"112", nullptr},   {"113", "CT-0042"}};
  for (const auto& expected : values) {
    TQVSchemaInstanceValue* value = instance->FindValueByDefinitionID(expected.DefinitionId);
    ASSERT_NE(value, nullptr) << expected.DefinitionId;
    // Dereferenced without a check, so each id in the table must be among the contract definitions
    // requested above.
    TQVSchemaFieldDefinition& definition = *definitions->FindByID(expected.DefinitionId);
    // For these kinds only the missing value property is checked; the loop then goes on before any
    // display text is compared.
    if (!expected.Text) {
      EXPECT_EQ(value->GetValueProperty(), nullptr) << expected.DefinitionId;
      continue;
    }
    EXPECT_EQ(value->GetDisplayText(definition), expected.Text) << expected.DefinitionId;
  }
  // Thirteen values against fourteen contract definitions: an instance need not answer every
  // field, and code that looks up a value has to expect null.
  EXPECT_EQ(instance->GetValues().Count(), 13);
  // The cast gives null both when the value is missing and when it has another class, so the
  // assertion below covers both.
  auto* checkList = dynamic_cast<TQVSchemaInstanceValueCheckList*>(instance->FindValueByDefinitionID("110"));
  ASSERT_NE(checkList, nullptr);
  EXPECT_EQ(checkList->GetSelectedCount(), 2);

  auto schema = Requested<TQVSchema>("<qn:schema schemaid=\"1\"/>");
  // Validation needs the schema and the definitions handed in; the instance alone does not bring
  // them along.
  EXPECT_TRUE(instance->Validate(*schema, *definitions));
}

// A new option field with two options and a sequence numbered after it, saved in the collection:
// the temporary ids become integers wherever they are held.
TEST_F(SchemasService, NewDefinitionsInstancesAndSchemasGetIntegerIdsAndComeBack) {
  auto definitions = Requested<TQVSchemaFieldDefinitions>("<qn:schemafielddefinitions schematypeid=\"0\"/>");
  // The new child knows its collection but is not yet in the list; it gets there with Add below.
  // It already has a temporary id, which other new objects can refer to before anything is saved.
  auto dropdown = TQVDropdownBoxSchemaFieldDefinition::CreateNewChild(*definitions);
  dropdown->GetDisplayName().SetAsString("Incoterm");
  dropdown->GetFieldName().SetAsString("Incoterm");
  dropdown->GetSchemaTypeID().SetAsInteger(stContract);
  dropdown->AddOption().GetOptionValue().SetAsString("FOB");
  dropdown->AddOption().GetOptionValue().SetAsString("CIF");
  // Copied as a string now, because dropdown is moved away before the save and its id is replaced
  // by it.
  const std::string temporary = dropdown->GetSchemaFieldDefinitionID().GetAsString();
  ASSERT_FALSE(IsIntegerId(temporary));
  auto sequence = TQVSequenceSchemaFieldDefinition::CreateNewChild(*definitions);
  sequence->GetDisplayName().SetAsString("Incoterm number");
  sequence->GetFieldName().SetAsString("IncotermNumber");
  // Points the sequence at a definition that does not exist on the service yet. Both must be saved
  // in the same call, so that this temporary id can be replaced together with the dropdown's own.
  sequence->Parser().SetAttribute("autonameschemafielddefinitionid", temporary);
  // Add takes over ownership, which leaves the local pointer empty; from here on the definitions
  // are looked up by field name.
  definitions->Add(std::move(dropdown));
  definitions->Add(std::move(sequence));
  ASSERT_TRUE(UpdateDataObject(*GQuarnelServer, *definitions));

  // Used on the saved object and on a fresh copy. A failed ASSERT inside leaves just this lambda,
  // not the whole test.
  const auto checkDefinitions = [&](TQVSchemaFieldDefinitions& collection) {
    TQVSchemaFieldDefinition* saved = collection.FindByFieldName("Incoterm");
    ASSERT_NE(saved, nullptr);
    const std::string id = saved->GetSchemaFieldDefinitionID().GetAsString();
    EXPECT_TRUE(IsIntegerId(id)) << id;
    EXPECT_EQ(saved->GetClassFieldType(), sftDropdownBox);
    ASSERT_EQ(saved->GetOptions().Count(), 2);
    for (int i = 0; i < 2; ++i) {
      TQVSchemaFieldDefinitionOption& option = saved->GetOptions().GetItem(i);
      EXPECT_TRUE(IsIntegerId(option.GetSchemaFieldDefinitionOptionID().GetAsString()));
      // The option's link to its parent held the temporary id as well and must follow the parent
      // to the new one.
      EXPECT_EQ(option.GetSchemaFieldDefinitionID().GetText(), id);
      EXPECT_EQ(option.GetOptionValue().GetAsString(), i == 0 ? "FOB" : "CIF");
    }
    TQVSchemaFieldDefinition* numbered = collection.FindByFieldName("IncotermNumber");
    ASSERT_NE(numbered, nullptr);
    EXPECT_EQ(numbered->Parser().GetAttribute("autonameschemafielddefinitionid"), id);
    // The sequence was never given a type, unlike the dropdown, so this value can only come from
    // saving it in the contract collection.
    EXPECT_EQ(numbered->GetSchemaTypeID().GetAsInteger(), stContract) << "takes the collection's type";
    // Fourteen sample definitions plus the two new ones.
    EXPECT_EQ(collection.GetDefinitions().Count(), 16);
  };
  // First the object that was sent, which shows that the ids were written back into it; then a new
  // request, which shows that they were stored.
  checkDefinitions(*definitions);
  auto reloaded = Requested<TQVSchemaFieldDefinitions>("<qn:schemafielddefinitions schematypeid=\"0\"/>");
  checkDefinitions(*reloaded);
  // A reference into reloaded, used until the end of the test, so reloaded must not be replaced or
  // released before then.
  TQVSchemaFieldDefinition& incoterm = *reloaded->FindByFieldName("Incoterm");
  const std::string cifId = incoterm.GetOptions().GetItem(1).GetSchemaFieldDefinitionOptionID().GetAsString();

  // An instance answering the new field, a text field and the check list.
  auto instance = Object<TQVSchemaInstance>("<qn:schemainstance schemaid=\"1\"/>");
  // AddValue chooses the class of the value from the definition it is given: a dropdown yields a
  // value that holds one option id.
  auto* choice = dynamic_cast<TQVSchemaInstanceValueOptionID*>(&instance->AddValue(incoterm));
  ASSERT_NE(choice, nullptr);
  choice->GetSchemaFieldDefinitionOptionID().SetAsString(cifId);
  // This cast is unchecked and relies on definition 101 being a short text field.
  static_cast<TQVSchemaInstanceValueShortText&>(instance->AddValue(*reloaded->FindByID("101")))
      .GetShortTextValue()
      .SetAsString("C-2026-100");
  // A cast to a reference throws std::bad_cast on a mismatch, so no null check follows.
  auto& regions = dynamic_cast<TQVSchemaInstanceValueCheckList&>(instance->AddValue(*reloaded->FindByID("110")));
  regions.AddOptionValue().GetSchemaFieldDefinitionOptionID().SetAsString("1023");
  ASSERT_TRUE(UpdateDataObject(*GQuarnelServer, *instance));
  // The request XML had no instance id; the save writes the new one into this same object.
  const std::string instanceId = instance->GetSchemaInstanceID().GetAsString();
  ASSERT_TRUE(IsIntegerId(instanceId)) << instanceId;

  auto again = Requested<TQVSchemaInstance>("<qn:schemainstance schemainstanceid=\"" + instanceId + "\"/>");
  ASSERT_EQ(again->GetValues().Count(), 3);
  for (int i = 0; i < 3; ++i) {
    TQVSchemaInstanceValue& value = again->GetValues().GetItem(i);
    EXPECT_TRUE(IsIntegerId(value.GetSchemaInstanceValueID().GetAsString()));
    // Every value must carry the id of its instance, which was not known when the values were
    // added.
    EXPECT_EQ(value.GetSchemaInstanceID().GetText(), instanceId);
  }
  EXPECT_EQ(again->FindValueByDefinition(incoterm)->GetDisplayText(incoterm), "CIF");
  EXPECT_EQ(again->FindValueByDefinitionID("101")->GetDisplayText(*reloaded->FindByID("101")), "C-2026-100");
  auto* savedRegions = dynamic_cast<TQVSchemaInstanceValueCheckList*>(again->FindValueByDefinitionID("110"));
  ASSERT_NE(savedRegions, nullptr);
  ASSERT_EQ(savedRegions->GetOptionValues().Count(), 1);
  // One level deeper, the same rule holds: a ticked option links to the id of the check list value
  // that contains it.
  EXPECT_EQ(savedRegions->GetOptionValues().GetItem(0).GetSchemaInstanceValueID().GetText(),
            savedRegions->GetSchemaInstanceValueID().GetAsString());
  EXPECT_EQ(savedRegions->GetDisplayText(*reloaded->FindByID("110")), "Asia Pacific");

  // A new schema of the collection with a page placing the new field.
  auto schemas = Requested<TQVSchemas>("<qn:schemas schematypeid=\"0\" returncompleteschemas=\"1\"/>");
  TQVSchema& added = schemas->AddSchema();
  added.GetName().SetAsString("Shipping terms");
  // Page and field are never passed to an Add call, unlike the definitions above. Creating them as
  // children is enough for them to be saved, as the counts of one page and one field below show.
  auto page = TQVSchemaPage::CreateNewChild(added);
  page->GetName().SetAsString("Delivery");
  auto field = TQVSchemaField::CreateNewChild(*page);
  // Uses the final id from reloaded, since the definition is already stored by now.
  field->GetSchemaFieldDefinitionID().SetAsString(incoterm.GetSchemaFieldDefinitionID().GetAsString());
  ASSERT_TRUE(UpdateDataObject(*GQuarnelServer, *schemas));
  auto listed = Requested<TQVSchemas>("<qn:schemas schematypeid=\"0\" returncompleteschemas=\"1\"/>");
  ASSERT_EQ(listed->GetList().Count(), 3);
  // The two sample schemas come first and the new one is last.
  TQVSchema& shipping = listed->GetList().GetItem(2);
  EXPECT_EQ(shipping.GetName().GetAsString(), "Shipping terms");
  const std::string schemaId = shipping.GetSchemaID().GetAsString();
  EXPECT_TRUE(IsIntegerId(schemaId));
  ASSERT_EQ(shipping.GetPages().Count(), 1);
  TQVSchemaPage& savedPage = shipping.GetPages().GetItem(0);
  EXPECT_EQ(savedPage.GetSchemaID().GetText(), schemaId);
  ASSERT_EQ(savedPage.GetFields().Count(), 1);
  // The chain of parent ids is complete: schema to page, and page to field.
  EXPECT_EQ(savedPage.GetFields().GetItem(0).GetSchemaPageID().GetText(), savedPage.GetSchemaPageID().GetAsString());
  EXPECT_TRUE(shipping.HasVisibleFields());
}

TEST_F(SchemasService, ANewSchemaSavedWithItsDefinitionsComesBackUnderItsNewId) {
  // The schema starts with a temporary id, and its page has neither an id of its own nor a link to
  // the schema. The definitions part is empty, so only the schema is new.
  auto both = Object<TQVSchemaAndFieldDefinitions>(
      "<qn:schemaandfielddefinitions><qn:schema schemaid=\"8E2B6C1A-0000-4000-8000-000000000001\" name=\"Extra\" "
      "schematypeid=\"3\"><qn:schemapage name=\"Extra page\"/></qn:schema>"
      "<qn:schemafielddefinitions schematypeid=\"3\"/></qn:schemaandfielddefinitions>");
  ASSERT_TRUE(UpdateDataObject(*GQuarnelServer, *both));
  // Read from the object that was sent: the save must have replaced the temporary id, whose
  // hyphens and letters would fail the integer check.
  const std::string id = both->GetSchema().GetSchemaID().GetAsString();
  ASSERT_TRUE(IsIntegerId(id)) << id;
  EXPECT_EQ(both->GetSchema().GetName().GetAsString(), "Extra");
  auto stored = Requested<TQVSchema>("<qn:schema schemaid=\"" + id + "\"/>");
  EXPECT_EQ(stored->GetName().GetAsString(), "Extra");
  ASSERT_EQ(stored->GetPages().Count(), 1);
  EXPECT_EQ(stored->GetPages().GetItem(0).GetName().GetAsString(), "Extra page");
}

TEST_F(SchemasService, RequestsWithoutTheirKeysAreRefused) {
  // Returns the error text, or "(answered)" if the request went through. That text contains none
  // of the words searched for, so an unexpected answer fails the check. Other exception types are
  // not caught and end the test.
  const auto refusal = [](auto&& request) -> std::string {
    try {
      request();
    } catch (const EQuarnelServerError& error) {
      return error.what();
    }
    return "(answered)";
  };
  // Looks for the name of the missing key alone, which leaves the rest of the wording free to
  // change.
  EXPECT_NE(refusal([&] { Requested<TQVSchemaFieldDefinitions>("<qn:schemafielddefinitions/>"); }).find("schematypeid"),
            std::string::npos);
  EXPECT_NE(refusal([&] { Requested<TQVSchemas>("<qn:schemas/>"); }).find("schematypeid"), std::string::npos);
  EXPECT_NE(refusal([&] { Requested<TQVSchemaAndFieldDefinitions>("<qn:schemaandfielddefinitions/>"); }).find("no schema"),
            std::string::npos);
}

}  // namespace
