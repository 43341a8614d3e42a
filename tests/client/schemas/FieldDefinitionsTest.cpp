// Field definitions: the class per type code, the type written on serialising, validation in
// order, field names, display texts of stored values and new options.

#include <gtest/gtest.h>

#include "SchemaTestSupport.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitSchemaUtilities.h"
#include "platform/rtl/SysUtils.h"

using namespace schema_test;

namespace {

// Each test gets a new fixture object, so the namespace scope below is in place before the test
// body builds its first object and goes away after the body ends. The tests share no other state:
// they parse short XML texts into definitions and then read back classes, messages or rewritten
// XML.
class FieldDefinitions : public ::testing::Test {
protected:
  TNamespaceScope Namespaces;
};

// The same type codes go through two routes, the definition list and the registry's selector, and
// both must pick the same class. Codes 5 and 6 share the numeric class, which reports 6. Codes 8
// and 40 fall back to the base class, which reports 0, while a missing attribute gives the short
// text class, also reporting 0.
TEST_F(FieldDefinitions, TheFactoryPicksTheClassOfEachTypeCode) {
  struct TCase {
    const char* Attribute;
    const TQVDataObjectClass* Class;
    // The code the class reports for itself, which can differ from the one in the attribute: 5 in
    // the XML is expected back as 6.
    int ClassType;
  } cases[] = {
      {" schemafieldtypeid=\"0\"", &TQVShortTextSchemaFieldDefinition::ClassInfo, 0},
      {" schemafieldtypeid=\"1\"", &TQVLongTextSchemaFieldDefinition::ClassInfo, 1},
      {" schemafieldtypeid=\"2\"", &TQVCheckboxSchemaFieldDefinition::ClassInfo, 2},
      {" schemafieldtypeid=\"3\"", &TQVRadioGroupSchemaFieldDefinition::ClassInfo, 3},
      {" schemafieldtypeid=\"4\"", &TQVDropdownBoxSchemaFieldDefinition::ClassInfo, 4},
      {" schemafieldtypeid=\"5\"", &TQVNumericSchemaFieldDefinition::ClassInfo, 6},
      {" schemafieldtypeid=\"6\"", &TQVNumericSchemaFieldDefinition::ClassInfo, 6},
      {" schemafieldtypeid=\"7\"", &TQVDateTimeSchemaFieldDefinition::ClassInfo, 7},
      {" schemafieldtypeid=\"8\"", &TQVSchemaFieldDefinition::ClassInfo, 0},
      {" schemafieldtypeid=\"9\"", &TQVCheckListSchemaFieldDefinition::ClassInfo, 9},
      {" schemafieldtypeid=\"10\"", &TQVStatementSchemaFieldDefinition::ClassInfo, 10},
      {" schemafieldtypeid=\"11\"", &TQVAttachmentSchemaFieldDefinition::ClassInfo, 11},
      {" schemafieldtypeid=\"12\"", &TQVSequenceSchemaFieldDefinition::ClassInfo, 12},
      {" schemafieldtypeid=\"40\"", &TQVSchemaFieldDefinition::ClassInfo, 0},
      {"", &TQVShortTextSchemaFieldDefinition::ClassInfo, 0},
  };
  auto collection = Make<TQVSchemaFieldDefinitions>("<qn:schemafielddefinitions/>");
  std::string xml = "<qn:schemafielddefinitions " + std::string(QnDeclaration) + ">";
  // All the elements carry the same id, so the list must keep duplicates for its positions to line
  // up with the table.
  for (const TCase& c : cases)
    xml += "<qn:schemafielddefinition schemafielddefinitionid=\"1\"" + std::string(c.Attribute) + "/>";
  collection->SetXML(xml + "</qn:schemafielddefinitions>");
  TQVSchemaFieldDefinitionList& list = collection->GetDefinitions();
  // The loop below indexes the table by list position, so a wrong count has to stop the test
  // before anything is read past the table's end.
  ASSERT_EQ(list.Count(), static_cast<int>(std::size(cases)));
  for (int i = 0; i < list.Count(); ++i) {
    SCOPED_TRACE(cases[i].Attribute);
    // Comparing addresses asks for exactly this class. A derived class would not do for codes 8
    // and 40, which need the base class itself.
    EXPECT_EQ(&list.GetItem(i).ClassType(), cases[i].Class);
    EXPECT_EQ(list.GetItem(i).GetClassFieldType(), cases[i].ClassType);
    // The registry's selector agrees with the list.
    const std::string element = "<qn:schemafielddefinition " + std::string(QnDeclaration) + cases[i].Attribute + "/>";
    EXPECT_EQ(&CreateRegisteredDataObject(element)->ClassType(), cases[i].Class);
  }
}

// Validation compares the stored type code with the one the class reports, and writing the XML
// replaces the stored code by the class's own. The order of calls therefore decides the outcome:
// the same numeric definition fails before GetXML and passes after it.
TEST_F(FieldDefinitions, StoredTypeFailsTheCheckUntilWrittenWithTheClassType) {
  auto integer = Make<TQVSchemaFieldDefinitions>(
      "<qn:schemafielddefinitions><qn:schemafielddefinition fieldname=\"Count\" displayname=\"Count\" "
      "schemafieldtypeid=\"5\"/><qn:schemafielddefinition fieldname=\"Tree\" displayname=\"Tree\" "
      "schemafieldtypeid=\"8\"/><qn:schemafielddefinition fieldname=\"Plain\" displayname=\"Plain\"/>"
      "</qn:schemafielddefinitions>");
  // Stored as 5 but built as the numeric class, which reports 6. The field and display names are
  // filled in so that the type check is the one that throws.
  TQVSchemaFieldDefinition& numeric = integer->GetDefinitions().GetItem(0);
  EXPECT_THROW(numeric.Validate(), ESchemaFieldTypeMismatch);
  // GetXML is not a plain read: it puts 6 into the attribute, and the Validate call after it
  // depends on that.
  EXPECT_NE(numeric.GetXML().find("schemafieldtypeid=\"6\""), std::string::npos);
  EXPECT_TRUE(numeric.Validate()) << "written as 6, the type check passes";

  TQVSchemaFieldDefinition& tree = integer->GetDefinitions().GetItem(1);
  EXPECT_THROW(tree.Validate(), ESchemaFieldTypeMismatch);
  // Code 8 has no class of its own, so serialising turns it into the base class's 0 and the
  // original code is lost.
  EXPECT_NE(tree.GetXML().find("schemafieldtypeid=\"0\""), std::string::npos);

  // A missing type attribute reads as 0, which equals the class's own code, so this one passes
  // without being written first.
  TQVSchemaFieldDefinition& plain = integer->GetDefinitions().GetItem(2);
  EXPECT_EQ(plain.GetSchemaFieldTypeID().GetAsInteger(), 0);
  EXPECT_TRUE(plain.Validate());

  auto bad = Make<TQVSchemaFieldDefinitions>(
      "<qn:schemafielddefinitions><qn:schemafielddefinition schemafieldtypeid=\"x\"/></qn:schemafielddefinitions>");
  // Loading the collection accepts the bad code. The conversion fails when the item is asked for,
  // because the class can't be chosen without a number.
  EXPECT_THROW(bad->GetDefinitions().GetItem(0), EConvertError);
}

// Several rows hold more than one fault, and the message shows which check comes first: the name,
// then the display name, then minimum against maximum, then the two targets against each other.
// The first row breaks the first three of these and still reports only the name.
TEST_F(FieldDefinitions, ValidationStepsInOrder) {
  // The bounds are checked separately. With a maximum of 9 and no minimum, a target range of 10 to
  // 11 is refused; with neither bound the same targets pass. An underscore makes a field name
  // invalid even between letters and digits.
  struct TCase {
    const char* Attributes;
    // The expected start of the message. An empty text means that validation has to succeed.
    const char* Message;
  } cases[] = {
      {"fieldname=\"1a\" minimum=\"5\" maximum=\"1\"", "The name \"1a\" is invalid."},
      {"fieldname=\"\" displayname=\"X\"", "The name \"\" is invalid."},
      {"fieldname=\"Ok_1\" displayname=\"X\"", "The name \"Ok_1\" is invalid."},
      {"fieldname=\"Ok\" minimum=\"5\" maximum=\"1\"", "Please specify a valid display name."},
      {"fieldname=\"Ok\" displayname=\"X\" minimum=\"5\" maximum=\"1\" minimumtarget=\"3\" maximumtarget=\"2\"",
       "The maximum value must be greater"},
      {"fieldname=\"Ok\" displayname=\"X\" minimumtarget=\"3\" maximumtarget=\"2\"", "The maximum target must be"},
      {"fieldname=\"Ok\" displayname=\"X\" minimum=\"2\" maximum=\"9\" minimumtarget=\"1\" maximumtarget=\"5\"",
       "The target range must be within"},
      {"fieldname=\"Ok\" displayname=\"X\" minimum=\"2\" maximum=\"9\" minimumtarget=\"3\" maximumtarget=\"10\"",
       "The target range must be within"},
      {"fieldname=\"Ok\" displayname=\"X\" maximum=\"9\" minimumtarget=\"10\" maximumtarget=\"11\"",
       "The target range must be within"},
      {"fieldname=\"Ok\" displayname=\"X\" minimumtarget=\"10\" maximumtarget=\"11\"", ""},
      {"fieldname=\"Ok\" displayname=\"X\" minimum=\"2\" maximum=\"9\" schemafieldtypeid=\"1\"",
       "The field type specified for this field definition does not match"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Attributes);
    // The class is fixed here rather than picked from the XML, so the last row's type 1 meets a
    // short text class that reports 0 and causes the mismatch.
    auto definition =
        Make<TQVShortTextSchemaFieldDefinition>("<qn:schemafielddefinition " + std::string(c.Attributes) + "/>");
    // This reads the parser's text and not the definition's own GetXML, which would write the
    // class's type code into the attribute and so remove the mismatch that the last row tests.
    const std::string before = definition->Parser().GetXML();
    const std::string message = MessageOf([&] { definition->Validate(); });
    // The empty case needs its own branch, because an empty text is a prefix of any message and
    // the comparison below would accept every failure.
    if (*c.Message == '\0') {
      EXPECT_EQ(message, "(no failure)");
    } else {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test;
      // the rest of the message is left open.
      EXPECT_EQ(message.rfind(c.Message, 0), 0u) << message;
    }
    EXPECT_EQ(definition->Parser().GetXML(), before) << "validation changes nothing";
  }
}

// Checking, making and uniqueness follow different rules on case: the lookup by name ignores it,
// while the uniqueness test compares exactly.
TEST_F(FieldDefinitions, FieldNamesAreCheckedGeneratedAndMadeUnique) {
  EXPECT_TRUE(IsValidSchemaFieldName("Field1"));
  // Letters outside ASCII are refused, as are a leading digit, a space, an underscore and the
  // empty name.
  for (const char* bad : {"", "1Field", "Field 1", "Feld\xC3\xA4", "_x"}) EXPECT_FALSE(IsValidSchemaFieldName(bad)) << bad;

  // Characters that can't be in a name end a word and drop out, and each word then starts with a
  // capital.
  EXPECT_EQ(MakeSchemaFieldName("Contract value (USD)"), "ContractValueUSD");
  // A name can't start with a digit, so an A goes in front. The letter after the digit counts as
  // the start of a word, which gives A, 1, St and Field.
  EXPECT_EQ(MakeSchemaFieldName("1st field"), "A1StField");
  // With no letter or digit to keep, the result is empty, and that is not a valid name, so a
  // caller has to expect it.
  EXPECT_EQ(MakeSchemaFieldName("-- ** --"), "");
  // Both bytes of the accented letter are dropped and split the word, leaving gr, n and blue.
  EXPECT_EQ(MakeSchemaFieldName("gr\xC3\xBCn blue"), "GrNBlue");
  // Made names are cut at 250 characters.
  EXPECT_EQ(MakeSchemaFieldName(std::string(300, 'a')).size(), 250u);

  auto collection = Make<TQVSchemaFieldDefinitions>(
      "<qn:schemafielddefinitions><qn:schemafielddefinition schemafielddefinitionid=\"1\" fieldname=\"Field1\"/>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"2\" fieldname=\"Price\" isdeleted=\"1\"/>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"3\" fieldname=\"Price1\"/>"
      "</qn:schemafielddefinitions>");
  EXPECT_EQ(collection->FindByFieldName("FIELD1"), &collection->GetDefinitions().GetItem(0));
  EXPECT_EQ(collection->FindByFieldName("price"), &collection->GetDefinitions().GetItem(1)) << "deleted ones too";
  EXPECT_EQ(collection->FindByFieldName("Other"), nullptr);
  // The list holds Field1, and the exact comparison treats FIELD1 as free, although
  // FindByFieldName has just found that definition under this very spelling.
  EXPECT_EQ(MakeSchemaFieldNameUnique("FIELD1", *collection, nullptr), "FIELD1") << "exact comparison";
  // The text first becomes Price, which the deleted definition holds, then Price1, which the third
  // one holds, so Price2 is the first free name. Deleted definitions keep their names reserved.
  EXPECT_EQ(GenerateSchemaFieldName(nullptr, "price", *collection), "Price2");
  TQVSchemaFieldDefinition* self = collection->FindByID("1");
  ASSERT_NE(self, nullptr);
  // The text becomes Field1, the name this definition already has. Passing the definition itself
  // keeps it from clashing with its own name and gaining a number.
  EXPECT_EQ(GenerateSchemaFieldName(self, "field 1", *collection), "Field1") << "the definition itself is skipped";
  // A name already at the limit and clashing with nothing keeps its full length.
  EXPECT_EQ(MakeSchemaFieldNameUnique(std::string(250, 'B'), *collection, nullptr).size(), 250u);
}

// Unmatched option values come back as they were stored, while numeric and date fields raise on
// text they can't read.
TEST_F(FieldDefinitions, FormatValuePerClass) {
  auto collection = Make<TQVSchemaFieldDefinitions>(
      "<qn:schemafielddefinitions>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"1\" schemafieldtypeid=\"2\"/>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"2\" schemafieldtypeid=\"4\">"
      "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"7\" optionvalue=\"Seven\"/>"
      "<qn:schemafielddefinitionoption schemafielddefinitionoptionid=\"-1\" optionvalue=\"Minus\"/>"
      "</qn:schemafielddefinition>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"3\" schemafieldtypeid=\"6\" numericfieldformat=\"#,##0.00\"/>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"4\" schemafieldtypeid=\"7\"/>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"5\" schemafieldtypeid=\"0\"/>"
      "</qn:schemafielddefinitions>");
  auto& list = collection->GetDefinitions();
  struct TCase {
    // The zero-based position in the list, not the definition's id: index 2 is the numeric
    // definition with id 3.
    int Index;
    const char* Text;
    const char* Expected;
  } cases[] = {
      {0, "1", "Yes"},       {0, "0", "No"},          {0, "", "No"},          {0, "true", "No"},
      {1, "007", "Seven"},   {1, "7", "Seven"},       {1, "-1", "-1"},        {1, "abc", "abc"},
      {1, "8", "8"},         {2, "1234.5", "1,234.50"}, {3, "2026-03-04T23:30:00", "3/4/2026"},
      {4, " as is ", " as is "},
  };
  for (const TCase& c : cases) EXPECT_EQ(list.GetItem(c.Index).FormatValue(c.Text), c.Expected) << c.Text;

  // Starts from a copy of the current settings and changes just the two separators. The scope
  // object has to stay alive for the checks that follow.
  TFormatSettings comma = FormatSettings();
  comma.DecimalSeparator = ',';
  comma.ThousandSeparator = '.';
  TFormatSettingsScope scope(comma);
  // Stored text is read with the separators in force, so the comma is the decimal mark here. In
  // the field's format the comma and point are placeholders, and they come out swapped.
  EXPECT_EQ(list.GetItem(2).FormatValue("1234,5"), "1.234,50");
  EXPECT_THROW(list.GetItem(2).FormatValue("1234.5x"), EConvertError);
  EXPECT_THROW(list.GetItem(3).FormatValue("yesterday"), EConvertError);
}

// Deleted options are treated differently by the steps: they are skipped for the next sort order
// and for the free text, but they are counted in the list and found by value.
TEST_F(FieldDefinitions, NewOptionsTakeTheNextSortOrderAndAFreeText) {
  auto definition = Make<TQVDropdownBoxSchemaFieldDefinition>(
      "<qn:schemafielddefinition schemafielddefinitionid=\"12\" schemafieldtypeid=\"4\">"
      "<qn:schemafielddefinitionoption sortorder=\"2\" optionvalue=\"new option 2\"/>"
      "<qn:schemafielddefinitionoption sortorder=\"3\" optionvalue=\"B\"/>"
      "<qn:schemafielddefinitionoption sortorder=\"1\" optionvalue=\"New Option 1\"/>"
      "<qn:schemafielddefinitionoption sortorder=\"9\" optionvalue=\"New Option 3\" isdeleted=\"1\"/>"
      "</qn:schemafielddefinition>");
  // The greatest order among the options not deleted is 3, so the next is 4; the deleted option's
  // 9 is ignored. This has to be asked before NewOption, which takes the 4 itself.
  EXPECT_EQ(definition->GetNextOptionSortOrder(), 4);
  TQVSchemaFieldDefinitionOption& option = definition->NewOption();
  // Numbers 1 and 2 are taken, the second in lower case, so this comparison ignores case. Number 3
  // is held only by a deleted option and counts as free.
  EXPECT_EQ(option.GetOptionValue().GetAsString(), "New Option 3");
  EXPECT_EQ(option.GetSortOrder().GetAsInteger(), 4);
  EXPECT_EQ(option.GetSchemaFieldDefinitionID().GetAsString(), "12");
  EXPECT_TRUE(option.IsNew());
  EXPECT_EQ(definition->GetOptions().Count(), 5);
  // Two options now have this text, and the deleted one stands earlier in the list.
  EXPECT_EQ(definition->GetOptions().FindByValue("New Option 3"), &definition->GetOptions().GetItem(3))
      << "the first match, deleted ones included";
  // The lookup by value respects case, unlike the choice of a free text above: the list has B, not
  // b.
  EXPECT_EQ(definition->GetOptions().FindByValue("b"), nullptr);

  // This definition starts without an id and without options, so adding the first option has to
  // give the parent an id that the option can refer to.
  auto empty = Make<TQVRadioGroupSchemaFieldDefinition>("<qn:schemafielddefinition schemafieldtypeid=\"3\"/>");
  TQVSchemaFieldDefinitionOption& first = empty->AddOption();
  EXPECT_EQ(first.GetSortOrder().GetAsInteger(), 1);
  EXPECT_EQ(first.GetOptionValue().GetAsString(), "New Option 1");
  EXPECT_TRUE(empty->IsNew()) << "the definition got a temporary id for its option";
  // Both sides hold the same temporary id, which is what lets a later change of the key find and
  // rewrite the option's reference.
  EXPECT_EQ(first.GetSchemaFieldDefinitionID().GetText(), empty->GetSchemaFieldDefinitionID().GetText());
}

// The temporary id stands in three places: the definition, its option, and the automatic name
// reference of a sibling definition. Changing the key has to reach the sibling too, so the rewrite
// can't stop at the definition's own subtree.
TEST_F(FieldDefinitions, ChangingATemporaryIdRewritesEveryReference) {
  auto collection = Make<TQVSchemaFieldDefinitions>(
      "<qn:schemafielddefinitions><qn:schemafielddefinition schemafielddefinitionid=\"TMP\">"
      "<qn:schemafielddefinitionoption schemafielddefinitionid=\"TMP\"/></qn:schemafielddefinition>"
      "<qn:schemafielddefinition schemafielddefinitionid=\"5\" autonameschemafielddefinitionid=\"TMP\"/>"
      "</qn:schemafielddefinitions>");
  TQVSchemaFieldDefinition& definition = collection->GetDefinitions().GetItem(0);
  definition.ChangeKeyValue(definition.GetSchemaFieldDefinitionID(), "41");
  const std::string xml = collection->GetXML();
  EXPECT_EQ(xml.find("TMP"), std::string::npos) << xml;
  // The search above would also pass if the reference had been removed, so this checks that it was
  // rewritten to the new id.
  EXPECT_NE(xml.find("autonameschemafielddefinitionid=\"41\""), std::string::npos);
  EXPECT_FALSE(definition.IsNew());
}

// Bit n of the mask stands for type n. Type 13 is refused although its bit is set in 0xFFFF, and
// so is -1, by which a shift would be undefined.
TEST_F(FieldDefinitions, TypeSetsAndTables) {
  EXPECT_TRUE(IsSchemaFieldTypeInSet(12, 1u << 12));
  EXPECT_FALSE(IsSchemaFieldTypeInSet(13, 0xFFFF));
  EXPECT_FALSE(IsSchemaFieldTypeInSet(-1, 0xFFFF));
  EXPECT_FALSE(IsSchemaFieldTypeInSet(3, 1u << 4));
  // The tables are indexed by the type code itself, so their order is fixed. Entry 5 is still
  // Integer, although the class for code 5 reports 6.
  EXPECT_STREQ(SchemaFieldTypeNames[5], "_KArraySchemaFieldTypeNames|Integer");
  EXPECT_STREQ(SchemaFieldTypeCodes[11], "_KArraySchemaFieldTypeCodes|document");
}

}  // namespace
