// Custom fields as import targets: the fields a schema gives, their defaults in file form, and
// records stored in a schema instance by field type.
#include "client/schemas/UnitFrameQVImportSchemaField.h"

#include <gtest/gtest.h>

#include "tests/client/schemas/SchemaTestSupport.h"
#include "platform/rtl/SysUtils.h"

using namespace schema_test;

namespace {

// The ids equal the type codes, except for definition 1, which has type 0. The option texts are
// chosen for their edge cases: North has spaces around it, and two of the tags contain a comma or
// quotes and so need quoting in file form. The default of Tags lists 92 before 91 to show that the
// stored order is kept.
const char* ImportDefinitionsXml =
    "<qn:schemafielddefinitions>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"1\" schemafieldtypeid=\"0\" fieldname=\"Short\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"2\" schemafieldtypeid=\"2\" fieldname=\"Bit\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"3\" schemafieldtypeid=\"3\" schematypeid=\"1\" "
    "fieldname=\"Colour\" defaultvalue=\"Blue\">"
    "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"31\" optionvalue=\"Red\"/>"
    "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"32\" optionvalue=\"Blue\"/></qn:schemafielddefinition>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"4\" schemafieldtypeid=\"4\" schematypeid=\"0\" "
    "fieldname=\"Region\" defaultvalue=\"42\">"
    "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"41\" optionvalue=\" North \"/>"
    "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"42\" optionvalue=\"South\"/></qn:schemafielddefinition>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"5\" schemafieldtypeid=\"5\" fieldname=\"Count\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"6\" schemafieldtypeid=\"6\" fieldname=\"Amount\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"7\" schemafieldtypeid=\"7\" fieldname=\"When\" "
    "defaultvalue=\"2009-08-04T18:00:00\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"9\" schemafieldtypeid=\"9\" fieldname=\"Tags\" "
    "defaultvalue=\"92,91\">"
    "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"91\" optionvalue=\"Big, bold\"/>"
    "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"92\" optionvalue=\"Say &quot;hi&quot;\"/>"
    "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"93\" optionvalue=\"Plain\"/></qn:schemafielddefinition>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"10\" schemafieldtypeid=\"10\" fieldname=\"Statement\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"11\" schemafieldtypeid=\"11\" fieldname=\"File\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"12\" schemafieldtypeid=\"12\" fieldname=\"Seq\"/>"
    "<qn:schemafielddefinition schemafielddefinitionid=\"8\" schemafieldtypeid=\"8\" fieldname=\"Tree\"/>"
    "</qn:schemafielddefinitions>";

// Holds what an import needs: the definitions, the target instance, a required placement to create
// import fields from, and the field list. Tests either create fields and look at their defaults,
// or pass a text through Apply and inspect the stored value.
class ImportSchemaFields : public ::testing::Test {
protected:
  // The definitions are parsed again for each test, because some tests change default values in
  // place.
  void SetUp() override {
    Definitions = Make<TQVSchemaFieldDefinitions>(ImportDefinitionsXml);
    Instance = Make<TQVSchemaInstance>("<qn:schemainstance schemainstanceid=\"77\"/>");
    Placed = Make<TQVSchemaField>("<qn:schemafield isrequired=\"1\"/>");
  }
  // The lookup result is dereferenced unchecked, so the id has to be one from the XML above.
  TQVSchemaFieldDefinition& Definition(const char* id) { return *Definitions->FindByID(id); }
  // Creating the field already converts the definition's default to file form, so an invalid
  // default makes this call throw. The cast relies on AddFieldObject giving back the field it was
  // handed.
  TFrameQVImportSchemaField* AddImportField(const char* id) {
    return static_cast<TFrameQVImportSchemaField*>(
        Fields.AddFieldObject(TFrameQVImportSchemaField::Create(*Placed, Definition(id))));
  }
  // Stores one value of the definition; the message of the failure, or "".
  std::string Apply(const char* id, const std::string& text) {
    // A new instance and an empty field list for each call keep an earlier value from satisfying a
    // later check. Pointers obtained from Value before this call are dangling afterwards.
    Instance = Make<TQVSchemaInstance>("<qn:schemainstance schemainstanceid=\"77\"/>");
    Fields.ClearFields();
    TFrameQVImportSchemaField* field = AddImportField(id);
    // Without this, an empty text would be replaced by the definition's default, and the test
    // would no longer see what its own text does.
    field->DefaultValue.clear();
    TFrameQVImportRecord record(0);
    record.AddFieldValue(field, text);
    try {
      // The record refers to the field by pointer, so the field must still be in the list when the
      // record is applied.
      ApplyToSchemaInstance(record, *Instance, Fields, *Definitions);
    } catch (const EQuarnelError& error) {
      return error.what();
    }
    return {};
  }
  // Null when the instance has no value for the definition. The object belongs to the current
  // instance and lasts until Apply replaces that.
  TQVSchemaInstanceValue* Value(const char* id) { return Instance->FindValueByDefinitionID(id); }

  TNamespaceScope Namespaces;
  std::unique_ptr<TQVSchemaFieldDefinitions> Definitions;
  std::unique_ptr<TQVSchemaInstance> Instance;
  std::unique_ptr<TQVSchemaField> Placed;
  // Declared last and so destroyed first, before the placement and definitions that its fields
  // were created from.
  TFrameQVImportFieldList Fields;
};

// Of ten placements two are added. The statement, attachment and sequence types are left out, as
// are the hidden field, the deleted one, the one without a definition, and the field on the hidden
// page. The second placement of 1 is a repeat, and 9 is already in the list.
TEST_F(ImportSchemaFields, SchemaGivesShownFieldsOnce) {
  auto schema = Make<TQVSchema>(
      "<qn:schema schemaid=\"1\">"
      "<qn:schemapage><qn:schemafield schemafielddefinitionid=\"1\" isrequired=\"1\"/>"
      "<qn:schemafield schemafielddefinitionid=\"10\"/><qn:schemafield schemafielddefinitionid=\"11\"/>"
      "<qn:schemafield schemafielddefinitionid=\"12\"/><qn:schemafield schemafielddefinitionid=\"5\" isvisible=\"0\"/>"
      "<qn:schemafield schemafielddefinitionid=\"6\" isdeleted=\"1\"/><qn:schemafield schemafielddefinitionid=\"99\"/>"
      "<qn:schemafield schemafielddefinitionid=\"3\" isrequired=\"1\"/></qn:schemapage>"
      "<qn:schemapage isvisible=\"0\"><qn:schemafield schemafielddefinitionid=\"2\"/></qn:schemapage>"
      "<qn:schemapage><qn:schemafield schemafielddefinitionid=\"1\"/><qn:schemafield schemafielddefinitionid=\"9\"/>"
      "</qn:schemapage></qn:schema>");
  // An import field is named after its definition's id, so this entry occupies the name 9 before
  // the schema is read. The existing field stays and the schema's is skipped.
  Fields.AddField("9", "Owner's own", false);
  AddSchemaFields(Fields, *schema, *Definitions);
  // Stops the test before the checks below index into a shorter list.
  ASSERT_EQ(Fields.Count(), 3);
  EXPECT_EQ(Fields.GetField(1)->Name, "1");
  EXPECT_EQ(Fields.GetField(1)->Caption, "Short");
  // The first placement of this definition is required and the second is not; the first one
  // decides.
  EXPECT_TRUE(Fields.GetField(1)->Required);
  // A default makes the schema's required field optional for the import.
  EXPECT_EQ(Fields.GetField(2)->Caption, "Colour");
  EXPECT_FALSE(Fields.GetField(2)->Required);
  EXPECT_EQ(Fields.GetField(2)->DefaultValue, "Blue");
}

// A default is converted from its stored form to the text a file would hold: option ids become
// option texts and a date becomes a day number.
TEST_F(ImportSchemaFields, DefaultsInFileForm) {
  const std::pair<const char*, const char*> cases[] = {
      {"1", ""}, {"3", "Blue"}, {"4", "South"}, {"7", "40029.75"}, {"9", "\"Say \"\"hi\"\"\",\"Big, bold\""}};
  for (const auto& [id, text] : cases) EXPECT_EQ(AddImportField(id)->DefaultValue, text) << id;

  Definition("3").GetDefaultValue().SetAsString("blue");  // the text must match exactly
  EXPECT_EQ(MessageOf([&] { AddImportField("3"); }),
            "The default value for the field \"Colour\" is invalid.  Please go into the field administration to fix "
            "the problem.  If you do not have access to the field administration, please contact your "
            "administrator.");
  // Every schema type holds the option's id; the text older definitions held is still read.
  const std::pair<const char*, const char*> stored[] = {{"32", "Blue"}, {"31", "Red"}};
  for (const auto& [value, text] : stored) {
    Definition("3").GetDefaultValue().SetAsString(value);
    EXPECT_EQ(AddImportField("3")->DefaultValue, text) << value;
  }
  // The text of an option works for this schema type too, while 43 below is neither an id nor a
  // text of Region.
  Definition("4").GetDefaultValue().SetAsString("South");
  EXPECT_EQ(AddImportField("4")->DefaultValue, "South");
  Definition("4").GetDefaultValue().SetAsString("43");
  EXPECT_NE(MessageOf([&] { AddImportField("4"); }).find("\"Region\" is invalid"), std::string::npos);
  // A date in the short form older definitions held is that day.
  Definition("7").GetDefaultValue().SetAsString("8/4/2009");
  // No time was given, so the day number has no fraction.
  EXPECT_EQ(AddImportField("7")->DefaultValue, "40029");
  Definition("7").GetDefaultValue().SetAsString("soon");
  // The failure of the date conversion comes through unchanged, without the field's name, unlike
  // the messages for options.
  EXPECT_EQ(MessageOf([&] { AddImportField("7"); }), "'soon' is not a valid ISO date and time");
  // One unknown id spoils the whole default, although 91 exists.
  Definition("9").GetDefaultValue().SetAsString("91,95");
  EXPECT_EQ(MessageOf([&] { AddImportField("9"); }),
            "The default value for the field \"Tags\" is invalid.  Please go into the field administration to fix "
            "the problem.  If you do not have access to the field administration, please contact your "
            "administrator.");
}

// Imported texts are matched more loosely than defaults: case and surrounding spaces don't count.
// What is stored is the option's id.
TEST_F(ImportSchemaFields, OptionsAndCheckLists) {
  // The option's own text has spaces around it as well, so both sides are trimmed before they are
  // compared.
  EXPECT_EQ(Apply("4", "  NORTH "), "");
  EXPECT_EQ(Value("4")->GetValueProperty()->GetText(), "41");
  EXPECT_EQ(Apply("4", "East"),
            "Error importing field \"Region\": There is no option for this field with the value \"East\"");
  EXPECT_EQ(Value("4"), nullptr);  // nothing half-made stays behind

  // The quotes keep the first comma inside one item, so this is two items, not three. The space
  // after the separating comma is dropped.
  EXPECT_EQ(Apply("9", "\"big, BOLD\", plain"), "");
  auto* list = static_cast<TQVSchemaInstanceValueCheckList*>(Value("9"));
  // Both items are read by index next, so a wrong count has to end the test here.
  ASSERT_EQ(list->GetOptionValues().Count(), 2);
  EXPECT_EQ(list->GetOptionValues().GetItem(0).GetSchemaFieldDefinitionOptionID().GetText(), "91");
  EXPECT_EQ(list->GetOptionValues().GetItem(1).GetSchemaFieldDefinitionOptionID().GetText(), "93");
  // Plain is a valid option, but the unknown item after it fails the whole field.
  EXPECT_EQ(Apply("9", "Plain,Other"),
            "Error importing field \"Tags\": The option \"Other\" is invalid for the field \"Tags\"");
}

// Text is stored unchanged, spaces included. Checkboxes take True and False in any case, or 1 and
// 0, and store the digit. Numbers lose their group separators before they are converted, so 1,234
// is stored as 1234.
TEST_F(ImportSchemaFields, ValuesByPropertyKind) {
  struct TCase {
    const char* Id;
    const char* Text;
    const char* Stored;
  };
  const TCase cases[] = {
      {"1", " kept as is ", " kept as is "}, {"2", "tRuE", "1"},   {"2", "FALSE", "0"},
      {"2", "1", "1"},                       {"2", "0", "0"},      {"5", "1,234", "1234"},
      {"6", "1,234.5", "1234.5"},
  };
  for (const TCase& c : cases) {
    // Has to be an ASSERT: after a failure there is no value, and the next line would dereference
    // null.
    ASSERT_EQ(Apply(c.Id, c.Text), "") << c.Text;
    EXPECT_EQ(Value(c.Id)->GetValueProperty()->GetText(), c.Stored) << c.Text;
  }
  EXPECT_EQ(Apply("2", "yes"),
            "Error importing field \"Bit\": The value \"yes\" is incompatible with this field type.  Checkbox fields "
            "must have a value of \"True\" for True or \"False\" for False");
  // The part up to the colon is added during the import, and the rest is the integer conversion's
  // own message.
  EXPECT_EQ(Apply("5", "12x"), "Error importing field \"Count\": '12x' is not a valid integer value");
  // Type 8 has the base class as its definition, and no import rule covers the value it gives.
  EXPECT_EQ(Apply("8", "leaf"), "Error importing field \"Tree\": Unknown property type to import");

  // A comma locale: the point groups thousands.
  TFormatSettings settings = FormatSettings();
  settings.DecimalSeparator = ',';
  settings.ThousandSeparator = '.';
  const TFormatSettingsScope scope(settings);
  ASSERT_EQ(Apply("6", "1.234,5"), "");
  // Compared as a number, so the check doesn't depend on how the decimal is written as text.
  EXPECT_DOUBLE_EQ(static_cast<TQVSchemaInstanceValueDecimal*>(Value("6"))->GetDecimalValue().GetAsFloat(), 1234.5);
  // With the point as group separator this is two thousand and not two.
  ASSERT_EQ(Apply("5", "2.000"), "");
  EXPECT_EQ(Value("5")->GetValueProperty()->GetText(), "2000");
}

// The time of day is cut off and not rounded: 40028.75 is stored as 40028, where rounding would
// give 40029. The forms accepted are a day number, a local date and time, and ISO order with
// either a T or a space.
TEST_F(ImportSchemaFields, DatesKeepWholeDays) {
  const std::pair<const char*, double> cases[] = {
      {"40028.75", 40028}, {"8/4/2009 6:00 PM", 40029}, {"2009-08-04T18:00:00", 40029},
      // A workbook's date cell shown in its default ISO-ordered format.
      {"2009-08-04 0:00:00", 40029}, {"2009-08-04 18:30:00", 40029}};
  for (const auto& [text, days] : cases) {
    ASSERT_EQ(Apply("7", text), "") << text;
    EXPECT_DOUBLE_EQ(static_cast<TQVSchemaInstanceValueDate*>(Value("7"))->GetDateValue().GetAsUTCDateTime(), days)
        << text;
  }
  EXPECT_EQ(Apply("7", "someday"),
            "Error importing field \"When\": The value \"someday\" could not be converted to a date/time.");
}

// Uses the instance from SetUp directly instead of Apply, so the defaults of the fields stay in
// force.
TEST_F(ImportSchemaFields, RecordsWithDefaultsAndWithoutValues) {
  TFrameQVImportField* own = Fields.AddField("own", "Own", false);
  TFrameQVImportSchemaField* colour = AddImportField("3");
  // This field is created from a required placement, has no default and gets no value in the
  // record. Applying the record doesn't raise for that; it simply creates no value.
  TFrameQVImportSchemaField* shortText = AddImportField("1");
  TFrameQVImportRecord record(0);
  // The record may carry fields that are not schema fields; they are passed over and leave nothing
  // in the instance.
  record.AddFieldValue(own, "not a schema field");
  record.AddFieldValue(colour, "");  // the default fills it
  ApplyToSchemaInstance(record, *Instance, Fields, *Definitions);
  // The default was turned into the text Blue when the field was created, and it is matched back
  // to option 32 here.
  EXPECT_EQ(Value("3")->GetValueProperty()->GetText(), "32");
  EXPECT_EQ(Value("1"), nullptr);
  EXPECT_EQ(Instance->GetValues().Count(), 1);
  (void)shortText;
}

}  // namespace
