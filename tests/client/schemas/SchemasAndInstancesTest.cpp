// Schemas (positions, finders, root folders) and instances (defaults, display texts,
// validation per value class, validation of a whole instance).

#include <gtest/gtest.h>

#include "SchemaTestSupport.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaInstance.h"

using namespace schema_test;

namespace {

// Builds schemas, field definitions and instances from short XML documents and checks what the
// objects read, write and refuse. The first tests cover a schema's tree of pages and fields:
// positions, lookups, new children and fixed root folders. The later ones fill an instance with
// values made from definitions, then validate single values and whole instances, where the schema
// says which fields are shown and required and the definitions give the limits. Both fixtures hold
// a namespace scope, since parsing needs the registered classes and the qn declaration.
class Schemas : public ::testing::Test {
protected:
  TNamespaceScope Namespaces;
};

// A position is one more than the number of visible siblings with a lower row number. Row 3 has
// rows 1, 2 and 2 below it and gets 4, not 3; both fields in row 2 get 2. Hidden and deleted
// fields get -1 and do not move the others, though their row 0 would come first.
TEST_F(Schemas, VisiblePositionsShareTiesAndSkipHiddenFields) {
  auto schema = Make<TQVSchema>(
      "<qn:schema schemaid=\"1\" name=\"S\"><qn:schemapage sortorder=\"2\">"
      "<qn:schemafield rownumber=\"3\"/><qn:schemafield rownumber=\"1\"/><qn:schemafield rownumber=\"2\"/>"
      "<qn:schemafield rownumber=\"0\" isvisible=\"0\"/><qn:schemafield rownumber=\"2\"/>"
      "<qn:schemafield rownumber=\"0\" isdeleted=\"1\"/></qn:schemapage>"
      "<qn:schemapage sortorder=\"1\"/><qn:schemapage sortorder=\"0\" isvisible=\"0\"/></qn:schema>");
  // Items keep the order of the document: item 0 is the page with sort order 2, so its position
  // has to be worked out and is not its index.
  TQVSchemaPage& page = schema->GetPages().GetItem(0);
  std::vector<int> positions;
  for (int i = 0; i < page.GetFields().Count(); ++i) positions.push_back(page.GetFields().GetItem(i).GetVisiblePosition(page));
  EXPECT_EQ(positions, (std::vector<int>{4, 1, 2, -1, 2, -1}));
  // The hidden page has sort order 0 and is not counted; otherwise this page would be third.
  EXPECT_EQ(page.GetVisiblePosition(*schema), 2);
  EXPECT_EQ(schema->GetPages().GetItem(1).GetVisiblePosition(*schema), 1);
  EXPECT_EQ(schema->GetPages().GetItem(2).GetVisiblePosition(*schema), -1);
}

// Definition 7 is placed three times. Field 100 is deleted itself and field 101 sits on a deleted
// page, so both are passed over. Field 102 is on a page that is only hidden, and the finders still
// return it.
TEST_F(Schemas, FindersSkipDeletedPlacementsAndPages) {
  auto schema = Make<TQVSchema>(
      "<qn:schema schemaid=\"1\"><qn:schemapage schemapageid=\"10\">"
      "<qn:schemafield schemafieldid=\"100\" schemafielddefinitionid=\"7\" isdeleted=\"1\"/></qn:schemapage>"
      "<qn:schemapage schemapageid=\"11\" isdeleted=\"1\"><qn:schemafield schemafieldid=\"101\" schemafielddefinitionid=\"7\"/>"
      "</qn:schemapage><qn:schemapage schemapageid=\"12\" isvisible=\"0\">"
      "<qn:schemafield schemafieldid=\"102\" schemafielddefinitionid=\"7\"/></qn:schemapage></qn:schema>");
  auto definition = Make<TQVShortTextSchemaFieldDefinition>("<qn:schemafielddefinition schemafielddefinitionid=\"7\"/>");
  TQVSchemaField* field = schema->FindFieldByDefinition(*definition);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->GetSchemaFieldID().GetText(), "102");
  EXPECT_EQ(schema->FindPageOfDefinition(*definition)->GetSchemaPageID().GetText(), "12");
  EXPECT_EQ(schema->FindFieldByID("100"), nullptr);
  // Field 101 has no deleted mark of its own; the one on its page is enough to hide it from a
  // lookup by id.
  EXPECT_EQ(schema->FindFieldByID("101"), nullptr);
  EXPECT_FALSE(schema->HasVisibleFields()) << "the only live field is on a hidden page";
}

TEST_F(Schemas, NewChildrenCopyTheirParentsIds) {
  auto schema = Make<TQVSchema>("<qn:schema/>");
  // The child takes its parent's id when it is made, so the parent must come first: schema, then
  // page, then field.
  auto page = TQVSchemaPage::CreateNewChild(*schema);
  EXPECT_TRUE(schema->IsNew());
  EXPECT_EQ(page->GetSchemaID().GetText(), schema->GetSchemaID().GetText());
  auto field = TQVSchemaField::CreateNewChild(*page);
  EXPECT_EQ(field->GetSchemaPageID().GetText(), page->GetSchemaPageID().GetText());
  // Guards the comparison above, which two empty ids would also satisfy.
  EXPECT_FALSE(field->GetSchemaPageID().GetText().empty());

  auto fields = Make<TQVSchemaFields>("<qn:schemafields schemaid=\"3\"/>");
  // This list carries a schema id but no page id, so the field it adds has an empty page id
  // instead of failing.
  EXPECT_EQ(fields->AddField().GetSchemaPageID().GetText(), "");
  auto schemas = Make<TQVSchemas>("<qn:schemas schematypeid=\"1\"/>");
  // The new schema is already part of the list's collection; the reference is valid only as long
  // as schemas lives.
  TQVSchema& added = schemas->AddSchema();
  EXPECT_EQ(added.GetSchemaTypeID().GetAsInteger(), 1);
  EXPECT_EQ(schemas->GetList().Count(), 1);
  EXPECT_EQ(MessageOf([&] { added.Validate(); }), "Please specify a name.");
  EXPECT_EQ(MessageOf([&] { page->Validate(); }), "Please specify a name for this section.");
}

// The class decides the name and type of a root folder, not the stored attributes. The stored name
// "Other" and type 3 are read as "Contract Management" and 0, and the fixed name is also what gets
// written out.
TEST_F(Schemas, RootFoldersReadAndWriteTheirFixedValues) {
  auto contract = Make<TQVSchemaFieldDefinitionRootFolderContractManagement>(
      "<qn:schemafielddefinitionrootfoldercontractmanagement name=\"Other\" schematypeid=\"3\"/>");
  EXPECT_EQ(contract->GetName().GetAsString(), "Contract Management");
  EXPECT_EQ(contract->GetSchemaTypeID().GetAsInteger(), 0);
  EXPECT_NE(contract->GetXML().find("name=\"Contract Management\""), std::string::npos);
  auto supplier = Make<TQVSchemaFieldDefinitionRootFolderSupplierManagement>(
      "<qn:schemafielddefinitionrootfoldersuppliermanagement/>");
  // With no attributes at all, the fixed values are read just the same.
  EXPECT_EQ(supplier->GetSchemaTypeID().GetAsInteger(), 1);
  EXPECT_EQ(supplier->GetName().GetAsString(), "Supplier Management");
}

TEST_F(Schemas, CombinedAnswerWrapsOrCreatesItsChildren) {
  auto answer = Make<TQVSchemaAndFieldDefinitions>(
      "<qn:schemaandfielddefinitions><qn:schema schemaid=\"4\" name=\"S\"/></qn:schemaandfielddefinitions>");
  EXPECT_EQ(answer->GetSchema().GetName().GetAsString(), "S");
  // The document has no definitions element; asking for it gives an empty list and no null or
  // error.
  EXPECT_EQ(answer->GetFieldDefinitions().GetDefinitions().Count(), 0);
  // The list made for the missing child belongs to the answer's own tree, so it turns up in the
  // text.
  EXPECT_NE(answer->GetXML().find("qn:schemafielddefinitions"), std::string::npos);
}

// ---- Instances --------------------------------------------------------------------------------------

const char* InstanceDefinitionsXml =
    "<qn:schemafielddefinitions>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"1\" schemafieldtypeid=\"0\" displayname=\"Short\" "
    "defaultvalue=\"abc\" minimum=\"3\" maximum=\"5\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"2\" schemafieldtypeid=\"1\" displayname=\"Long\" maximum=\"2\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"3\" schemafieldtypeid=\"2\" displayname=\"Bit\" defaultvalue=\"yes\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"4\" schemafieldtypeid=\"3\" displayname=\"Radio\" defaultvalue=\"41\">"
    "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"41\" optionvalue=\"Red\"/></qn:schemafielddefinition>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"5\" schemafieldtypeid=\"5\" displayname=\"Int\" minimum=\"1\" "
    "defaultvalue=\"0\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"6\" schemafieldtypeid=\"6\" displayname=\"Dec\" maximum=\"2.5\" "
    "defaultvalue=\"3.5\" numericfieldformat=\"0.00\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"7\" schemafieldtypeid=\"7\" displayname=\"Date\" "
    "defaultvalue=\"2026-01-02T03:04:05\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"9\" schemafieldtypeid=\"9\" displayname=\"List\" defaultvalue=\"91\">"
    "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"91\" optionvalue=\"A\"/>"
    "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"92\" optionvalue=\"B\"/></qn:schemafielddefinition>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"11\" schemafieldtypeid=\"11\" displayname=\"Attachment\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"12\" schemafieldtypeid=\"12\" displayname=\"Seq\" defaultvalue=\"x\"/>"
    "</qn:schemafielddefinitions>";

// Gives each test a fresh set of the definitions above and an empty instance with id 77. Tests
// either add values from the definitions, which applies defaults, or parse an instance of their
// own to get stored values that AddValue would not produce.
class Instances : public ::testing::Test {
protected:
  void SetUp() override {
    Definitions = Make<TQVSchemaFieldDefinitions>(InstanceDefinitionsXml);
    Instance = Make<TQVSchemaInstance>("<qn:schemainstance schemainstanceid=\"77\"/>");
  }
  // The id has to be one from InstanceDefinitionsXml, because the pointer found is dereferenced at
  // once.
  TQVSchemaFieldDefinition& Definition(const char* id) { return *Definitions->FindByID(id); }
  // The value stays in Instance, and it starts with the definition's default: Add("1") holds
  // "abc", not an empty text.
  TQVSchemaInstanceValue& Add(const char* id) { return Instance->AddValue(Definition(id)); }
  // The placement names no definition. That is enough for ValidateForField, which is handed the
  // definition separately and needs the placement for its required mark.
  std::unique_ptr<TQVSchemaField> Field(bool required) {
    return Make<TQVSchemaField>(required ? "<qn:schemafield isrequired=\"1\"/>" : "<qn:schemafield/>");
  }

  // Declared first so that it is destroyed last: the declaration stays in place until the instance
  // and the definitions are gone.
  TNamespaceScope Namespaces;
  std::unique_ptr<TQVSchemaFieldDefinitions> Definitions;
  std::unique_ptr<TQVSchemaInstance> Instance;
};

// Adding a value picks its class from the definition, copies the instance id and writes the field
// type. The type written can differ from the stored one: the radio definition has type 3, its
// value gets 4. Limits are not checked at this point, since definition 6 has the default 3.5 above
// its maximum 2.5 and the value still shows "3.50".
TEST_F(Instances, AddValueSetsIdsClassTypeAndDefault) {
  struct TCase {
    const char* Id;
    const TQVDataObjectClass* Class;
    const char* TypeWritten;
    const char* Display;
  } cases[] = {
      {"1", &TQVSchemaInstanceValueShortText::ClassInfo, "0", "abc"},
      {"2", &TQVSchemaInstanceValueLongText::ClassInfo, "1", ""},
      {"3", &TQVSchemaInstanceValueBit::ClassInfo, "2", "No"},
      {"4", &TQVSchemaInstanceValueOptionID::ClassInfo, "4", "Red"},
      {"5", &TQVSchemaInstanceValueDecimal::ClassInfo, "6", "3.50"},
      {"7", &TQVSchemaInstanceValueDate::ClassInfo, "7", ""},
      {"9", &TQVSchemaInstanceValueCheckList::ClassInfo, "9", ""},
      {"11", &TQVSchemaInstanceValue::ClassInfo, "11", ""},
      {"12", &TQVSchemaInstanceValueSequence::ClassInfo, "12", ""},
  };
  // Definition 5 is stored as 5 but loads as a numeric definition: its values are decimals.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Id);
    TQVSchemaFieldDefinition& definition = Definition(c.Id == std::string("5") ? "6" : c.Id);
    TQVSchemaInstanceValue& value = Instance->AddValue(definition);
    EXPECT_EQ(&value.ClassType(), c.Class);
    EXPECT_EQ(value.GetSchemaInstanceID().GetText(), "77");
    EXPECT_EQ(value.GetSchemaFieldTypeID().GetText(), c.TypeWritten);
    // An empty Display means that the text is not compared here; the date's text is only checked
    // for not being empty, after the loop.
    if (*c.Display != '\0') EXPECT_EQ(value.GetDisplayText(definition), c.Display);
  }
  EXPECT_FALSE(Instance->FindValueByDefinitionID("7")->GetDisplayText(Definition("7")).empty());
  // The definition's default is option 91, yet a new check list starts with nothing selected.
  EXPECT_EQ(static_cast<TQVSchemaInstanceValueCheckList*>(Instance->FindValueByDefinitionID("9"))->GetSelectedCount(), 0);
  // An attachment value is of the base class and has no value property, so callers must allow for
  // null here.
  EXPECT_EQ(Instance->FindValueByDefinitionID("11")->GetValueProperty(), nullptr);

  // Reloaded, a radio value (written with 4) is an option-id value again.
  auto reloaded = Make<TQVSchemaInstance>(Instance->GetXML());
  EXPECT_EQ(&reloaded->FindValueByDefinitionID("4")->ClassType(), &TQVSchemaInstanceValueOptionID::ClassInfo);
  EXPECT_EQ(&reloaded->FindValueByDefinitionID("11")->ClassType(), &TQVSchemaInstanceValue::ClassInfo);
}

// Whichever form the default has, the value ends up with the wire form. The text "Blue" is looked
// up among the definition's options and becomes id 52, and the short date 3/4/2026 is read month
// first and becomes 2026-03-04T00:00:00.
TEST_F(Instances, OptionAndDateDefaultsInEitherStoredFormMakeANewRecord) {
  // The wire form (an option id, an ISO date) and what older definitions held (the option's
  // text, a short date).
  auto definitions = Make<TQVSchemaFieldDefinitions>(
      "<qn:schemafielddefinitions>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"1\" schemafieldtypeid=\"4\" defaultvalue=\"42\">"
      "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"41\" optionvalue=\"Red\"/>"
      "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"42\" optionvalue=\"Blue\"/></qn:schemafielddefinition>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"2\" schemafieldtypeid=\"3\" defaultvalue=\"Blue\">"
      "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"51\" optionvalue=\"Red\"/>"
      "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"52\" optionvalue=\"Blue\"/></qn:schemafielddefinition>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"3\" schemafieldtypeid=\"7\" defaultvalue=\"2026-03-04T00:00:00\"/>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"4\" schemafieldtypeid=\"7\" defaultvalue=\"3/4/2026\"/>"
      "</qn:schemafielddefinitions>");
  const struct {
    const char *Definition, *Stored, *Display;
  } cases[] = {{"1", "42", "Blue"}, {"2", "52", "Blue"}, {"3", "2026-03-04T00:00:00", nullptr}, {"4", "2026-03-04T00:00:00", nullptr}};
  // All four values go into the same instance, which is why the count at the end is 4.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Definition);
    TQVSchemaFieldDefinition& definition = *definitions->FindByID(c.Definition);
    TQVSchemaInstanceValue& value = Instance->AddValue(definition);
    // GetText gives the stored form, so a default kept as "Blue" or "3/4/2026" would show up here
    // even if its display text were right.
    EXPECT_EQ(value.GetValueProperty()->GetText(), c.Stored);
    if (c.Display) {
      EXPECT_EQ(value.GetDisplayText(definition), c.Display);
    }
  }
  EXPECT_EQ(Instance->GetValues().Count(), 4);
}

// The default is converted while the value is being added, so a number or date that cannot be read
// raises out of AddValue. By then the value may already be in the instance, and a caller must not
// find a half-made one.
TEST_F(Instances, ABadDefaultRaisesAndLeavesNoValueBehind) {
  auto definitions = Make<TQVSchemaFieldDefinitions>(
      "<qn:schemafielddefinitions><qn:schemafielddefinition schemafielddefinitionid=\"1\" schemafieldtypeid=\"6\" "
      "defaultvalue=\"many\"/><qn:schemafielddefinition schemafielddefinitionid=\"2\" schemafieldtypeid=\"7\" "
      "defaultvalue=\"soon\"/></qn:schemafielddefinitions>");
  EXPECT_THROW(Instance->AddValue(*definitions->FindByID("1")), EConvertError);
  EXPECT_THROW(Instance->AddValue(*definitions->FindByID("2")), EConvertError);
  EXPECT_EQ(Instance->GetValues().Count(), 0);
  // The count covers the list and this covers the document behind it; a leftover element would
  // otherwise be sent with the instance.
  EXPECT_EQ(Instance->GetXML().find("schemainstancevalue"), std::string::npos);
}

TEST_F(Instances, ValidateForFieldPerClass) {
  TQVSchemaInstanceValue& shortText = Add("1");
  auto& text = static_cast<TQVSchemaInstanceValueShortText&>(shortText);
  // Replaces the default "abc". The empty text breaks both the required rule and the minimum of 3,
  // which shows which message comes first.
  text.GetShortTextValue().SetAsString("");
  EXPECT_EQ(MessageOf([&] { shortText.ValidateForField(*Field(true), Definition("1")); }),
            "A value is required for the field \"Short\".")
      << "required before length";
  // An optional field may be left empty: the minimum of 3 applies only once there is a text.
  EXPECT_EQ(MessageOf([&] { shortText.ValidateForField(*Field(false), Definition("1")); }), "(no failure)");
  // Two characters in four bytes. A count of bytes would accept them, as 4 lies between 3 and 5.
  text.GetShortTextValue().SetAsString("\xC3\xA4\xC3\xB6");
  EXPECT_EQ(MessageOf([&] { shortText.ValidateForField(*Field(false), Definition("1")); }),
            "The value for \"Short\" must be at least 3 characters.  Please try again.");
  // Three characters in six bytes, which a count of bytes would reject as longer than 5.
  text.GetShortTextValue().SetAsString("\xC3\xA4\xC3\xB6\xC3\xBC");
  EXPECT_EQ(MessageOf([&] { shortText.ValidateForField(*Field(false), Definition("1")); }), "(no failure)")
      << "characters, not bytes";
  text.GetShortTextValue().SetAsString("abcdef");
  EXPECT_EQ(MessageOf([&] { shortText.ValidateForField(*Field(false), Definition("1")); }),
            "The value for \"Short\" must be no more than 5 characters.  Please try again.");
  // Each value class expects its own kind of definition. A short text checked against the
  // long-text definition 2 raises a cast error, not a validation message.
  EXPECT_THROW(shortText.ValidateForField(*Field(false), Definition("2")), EInvalidCast);

  // Stored values are parsed here because AddValue gives decimals for numeric definitions, while a
  // stored type 5 still loads as an integer value. The third value is a bit without any bitvalue.
  auto integer = Make<TQVSchemaInstance>(
      "<qn:schemainstance><qn:schemainstancevalue schemafielddefinitionid=\"5\" schemafieldtypeid=\"5\" "
      "integervalue=\"0\"/><qn:schemainstancevalue schemafielddefinitionid=\"3\" schemafieldtypeid=\"2\" bitvalue=\"0\"/>"
      "<qn:schemainstancevalue schemafielddefinitionid=\"3\" schemafieldtypeid=\"2\"/></qn:schemainstance>");
  TQVSchemaInstanceValue& zero = *integer->FindValueByDefinitionID("5");
  auto intDefinition = Make<TQVNumericSchemaFieldDefinition>(
      "<qn:schemafielddefinition schemafieldtypeid=\"6\" displayname=\"Int\" minimum=\"1\"/>");
  // 0 is below the minimum of 1. The definition sets no maximum, so its place in the message stays
  // empty.
  EXPECT_EQ(MessageOf([&] { zero.ValidateForField(*Field(false), *intDefinition); }),
            "The value entered in Int is out of range. Enter a value between 1 and .");
  TQVSchemaInstanceValue& storedNo = *integer->FindValueByDefinitionID("3");
  EXPECT_EQ(MessageOf([&] { storedNo.ValidateForField(*Field(true), Definition("3")); }), "(no failure)")
      << "a stored No satisfies the required check; the first of two values is found";
  // Fetched by index, since a lookup by definition id returns the first bit value. Unlike a stored
  // 0, a missing bitvalue fails the required check.
  EXPECT_THROW(integer->GetValues().GetItem(2).ValidateForField(*Field(true), Definition("3")), EQuarnelError);

  TQVSchemaInstanceValue& attachment = Add("11");
  // With no value property there is nothing to find missing, so a required attachment passes.
  EXPECT_EQ(MessageOf([&] { attachment.ValidateForField(*Field(true), Definition("11")); }), "(no failure)");
}

// The count and the display text treat the four entries differently. The deleted 91 is left out of
// both. Option 99, which the definition does not have, is counted but has no text to show. That
// leaves 92, 99 and the live 91 for a count of 3, and "B, A" in stored order.
TEST_F(Instances, CheckListsCountAndShowOnlyLiveKnownOptions) {
  auto instance = Make<TQVSchemaInstance>(
      "<qn:schemainstance><qn:schemainstancevalue schemainstancevalueid=\"5\" schemafielddefinitionid=\"9\" "
      "schemafieldtypeid=\"9\"><qn:schemainstanceoptionvalue schemafielddefinitionoptionid=\"92\"/>"
      "<qn:schemainstanceoptionvalue schemafielddefinitionoptionid=\"91\" isdeleted=\"1\"/>"
      "<qn:schemainstanceoptionvalue schemafielddefinitionoptionid=\"99\"/>"
      "<qn:schemainstanceoptionvalue schemafielddefinitionoptionid=\"91\"/></qn:schemainstancevalue></qn:schemainstance>");
  auto& list = static_cast<TQVSchemaInstanceValueCheckList&>(*instance->FindValueByDefinitionID("9"));
  EXPECT_EQ(list.GetSelectedCount(), 3) << "a removed option still counts";
  EXPECT_EQ(list.GetDisplayText(Definition("9")), "B, A");
  TQVSchemaInstanceOptionValue& added = list.AddOptionValue();
  EXPECT_EQ(added.GetSchemaInstanceValueID().GetText(), "5");
  // The new entry counts at once, although no option has been set on it.
  EXPECT_EQ(list.GetSelectedCount(), 4);

  // The only entry is deleted, so the list counts as empty and the required check fails.
  auto none = Make<TQVSchemaInstance>(
      "<qn:schemainstance><qn:schemainstancevalue schemafielddefinitionid=\"9\" schemafieldtypeid=\"9\">"
      "<qn:schemainstanceoptionvalue schemafielddefinitionoptionid=\"91\" isdeleted=\"1\"/></qn:schemainstancevalue>"
      "</qn:schemainstance>");
  EXPECT_EQ(MessageOf([&] { none->FindValueByDefinitionID("9")->ValidateForField(*Field(true), Definition("9")); }),
            "The field \"List\" requires one or more options to be selected.");
}

// The walk follows the schema's placements, not the instance's values. Field 1 is required and
// empty but is passed over twice, once for its hidden page and once for being hidden itself. Field
// 2 has no value and 404 no definition, so neither is checked. Field 5 is the first that can fail.
TEST_F(Instances, ValidateWalksShownPlacementsAndSkipsMissingValuesAndDefinitions) {
  auto schema = Make<TQVSchema>(
      "<qn:schema name=\"S\"><qn:schemapage isvisible=\"0\">"
      "<qn:schemafield schemafielddefinitionid=\"1\" isrequired=\"1\"/></qn:schemapage>"
      "<qn:schemapage><qn:schemafield schemafielddefinitionid=\"1\" isrequired=\"1\" isvisible=\"0\"/>"
      "<qn:schemafield schemafielddefinitionid=\"2\" isrequired=\"1\"/>"
      "<qn:schemafield schemafielddefinitionid=\"404\" isrequired=\"1\"/>"
      "<qn:schemafield schemafielddefinitionid=\"5\" isrequired=\"1\"/></qn:schemapage></qn:schema>");
  auto instance = Make<TQVSchemaInstance>(
      "<qn:schemainstance><qn:schemainstancevalue schemafielddefinitionid=\"1\" schemafieldtypeid=\"0\"/>"
      "<qn:schemainstancevalue schemafielddefinitionid=\"404\" schemafieldtypeid=\"0\"/>"
      "<qn:schemainstancevalue schemafielddefinitionid=\"5\" schemafieldtypeid=\"5\"/></qn:schemainstance>");
  EXPECT_EQ(MessageOf([&] { instance->Validate(*schema, *Definitions); }), "A value is required for the field \"Int\".");
  // The value is stored with type 5, so the cast to the integer class holds. 4 satisfies the
  // minimum of 1, and the same instance now passes.
  static_cast<TQVSchemaInstanceValueInteger*>(instance->FindValueByDefinitionID("5"))->GetIntegerValue().SetAsInteger(4);
  EXPECT_TRUE(instance->Validate(*schema, *Definitions));

  // A value added later is found: adding drops the definition index.
  EXPECT_EQ(instance->FindValueByDefinitionID("2"), nullptr);
  // The lookup just before found nothing and had the index built, so this value is found only if
  // adding it drops that index.
  instance->AddValue(Definition("2"));
  ASSERT_NE(instance->FindValueByDefinitionID("2"), nullptr);
  // Field 2 was skipped while it had no value. Now it has one, empty because the definition has no
  // default, and the required check applies to it.
  EXPECT_THROW(instance->Validate(*schema, *Definitions), EQuarnelError);
}

// Validate reads a fresh instance's values on their elements and makes a value object only where
// a check fails: each verdict and message is the one the value's own ValidateForField gives.
TEST_F(Instances, ValidateInPlaceGivesTheValueObjectsVerdicts) {
  // Value is pasted into the element as its attributes, so a row can hold types and texts that the
  // typed setters would not write, such as type "x" or an integer of "x".
  const struct {
    const char* Definition;
    const char* Value;
    bool Required;
  } cases[] = {
      {"1", "schemafieldtypeid=\"0\" shorttextvalue=\"abcd\"", true},
      {"1", "schemafieldtypeid=\"0\"", true},
      {"1", "schemafieldtypeid=\"0\"", false},
      {"1", "schemafieldtypeid=\"0\" shorttextvalue=\"ab\"", false},
      {"1", "schemafieldtypeid=\"0\" shorttextvalue=\"\xC3\xA4\xC3\xB6\xC3\xBC\"", false},  // characters, not bytes
      {"1", "schemafieldtypeid=\"0\" shorttextvalue=\"abcdef\"", false},
      {"2", "schemafieldtypeid=\"0\" shorttextvalue=\"a\"", false},  // a definition of another class
      {"2", "schemafieldtypeid=\"1\" longtextvalue=\"abc\"", false},
      {"2", "schemafieldtypeid=\"1\" longtextvalue=\"ab\"", true},
      {"3", "schemafieldtypeid=\"2\" bitvalue=\"0\"", true},
      {"3", "schemafieldtypeid=\"2\"", true},
      {"4", "schemafieldtypeid=\"3\"", true},
      {"4", "schemafieldtypeid=\"4\" schemafielddefinitionoptionid=\"41\"", true},
      {"5", "schemafieldtypeid=\"5\" integervalue=\"0\"", false},
      {"5", "schemafieldtypeid=\"5\" integervalue=\"7\"", true},
      {"5", "schemafieldtypeid=\"5\" integervalue=\"x\"", false},
      {"5", "schemafieldtypeid=\"5\"", true},
      {"6", "schemafieldtypeid=\"6\" decimalvalue=\"2.6\"", false},
      {"6", "schemafieldtypeid=\"6\" decimalvalue=\"2.5\"", false},
      {"6", "schemafieldtypeid=\"6\" decimalvalue=\"2,5x\"", false},
      {"6", "schemafieldtypeid=\"5\" integervalue=\"3\"", false},  // an integer value of a decimal field
      {"7", "schemafieldtypeid=\"7\"", true},
      {"7", "schemafieldtypeid=\"7\" datevalue=\"2026-01-02T03:04:05\"", true},
      {"9", "schemafieldtypeid=\"9\"", true},
      {"11", "schemafieldtypeid=\"11\"", true},
      {"12", "schemafieldtypeid=\"12\"", true},
      {"1", "schemafieldtypeid=\"x\" shorttextvalue=\"abcd\"", false},  // making the object raises
      {"1", "schemafieldtypeid=\"99\"", true},                          // a base value: nothing to check
      {"404", "schemafieldtypeid=\"x\"", true},  // no definition, yet the object is made and raises
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Definition) + ": " + c.Value);
    const std::string value = std::string("<qn:schemainstance><qn:schemainstancevalue schemafielddefinitionid=\"") +
                              c.Definition + "\" " + c.Value + "/></qn:schemainstance>";
    // One field on one page, both shown by default, so the walk reaches exactly the value under
    // test.
    auto schema = Make<TQVSchema>(std::string("<qn:schema name=\"S\"><qn:schemapage><qn:schemafield "
                                              "schemafielddefinitionid=\"") +
                                  c.Definition + "\"" + (c.Required ? " isrequired=\"1\"" : "") +
                                  "/></qn:schemapage></qn:schema>");
    auto fresh = Make<TQVSchemaInstance>(value);
    // Failures here are not all EQuarnelError; catching std::exception turns cast and conversion
    // errors into text that can be compared as well.
    const std::string verdict = MessageOf<std::exception>([&] { fresh->Validate(*schema, *Definitions); });
    // A second parse of the same text is needed because GetItem makes the value object. Calling it
    // on fresh would spoil the check that validation made none.
    auto reference = Make<TQVSchemaInstance>(value);
    std::string expected = "(no failure)";
    // With a definition, the expected text comes from the value object's own check. For example, a
    // short text against definition 2 gives the cast error's text on both sides.
    if (TQVSchemaFieldDefinition* definition = Definitions->FindByID(c.Definition))
      expected = MessageOf<std::exception>([&] {
        reference->GetValues().GetItem(0).ValidateForField(schema->GetPages().GetItem(0).GetFields().GetItem(0),
                                                            *definition);
      });
    else
      expected = MessageOf<std::exception>([&] { reference->GetValues().GetItem(0); });
    // Compares the whole message, so failing for a different reason does not count as agreement.
    EXPECT_EQ(verdict, expected);
    // A value that passes is read in place: no object was made for it.
    if (verdict == "(no failure)" && Definitions->FindByID(c.Definition))
      EXPECT_NE(fresh->GetValues().UnwrappedItemNode(0), nullptr);
  }
}

}  // namespace
