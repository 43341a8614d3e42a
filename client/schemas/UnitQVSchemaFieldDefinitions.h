#pragma once
// Custom field definitions (qn:schemafielddefinition): one class per field type, picked by the
// factory from schemafieldtypeid, their options, the collection of one schema type, validation
// and the field names made from display texts.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVProperties.h"
#include "platform/rtl/Exceptions.h"

QUARNEL_DECLARE_ERROR(ESchemaFieldTypeMismatch, EQuarnelError)

// Field types.
inline constexpr int sftShortText = 0;
inline constexpr int sftLongText = 1;
inline constexpr int sftCheckBox = 2;
inline constexpr int sftRadioGroup = 3;
inline constexpr int sftDropdownBox = 4;
inline constexpr int sftInteger = 5;
inline constexpr int sftNumeric = 6;
inline constexpr int sftDateTime = 7;
inline constexpr int sftTree = 8;
inline constexpr int sftCheckList = 9;
inline constexpr int sftStatement = 10;
inline constexpr int sftAttachment = 11;
inline constexpr int sftSequence = 12;
inline constexpr int SchemaFieldTypeCount = 13;

// Schema types.
inline constexpr int stContract = 0;
inline constexpr int stCompanyProfile = 1;
inline constexpr int stScorecard = 2;
inline constexpr int stSourcingProject = 3;

inline constexpr const char* SErrorInvalidFieldName =
    "_CErrorInvalidFieldName|The name \"%s\" is invalid.  The name must be alphanumeric and must begin with a "
    "letter.  Please try again.";
inline constexpr const char* SErrorInvalidDisplayName = "_CErrorInvalidDisplayName|Please specify a valid display name.";
inline constexpr const char* SErrorMinimumGreaterThanMaximum =
    "_CErrorMinimumGreaterThanMaximum|The maximum value must be greater than or equal to the minimum value.  "
    "Please try again.";
inline constexpr const char* SErrorMinimumTargetGreaterThanMaximum =
    "_CErrorMinimumTargetGreaterThanMaximum|The maximum target must be greater than or equal to the minimum "
    "target.  Please try again.";
inline constexpr const char* SErrorTargetOutOfRange =
    "_CErrorTargetOutOfRange|The target range must be within the range of accepted values.";
inline constexpr const char* SErrorSchemaFieldTypesDoNotMatch =
    "_CErrorSchemaFieldTypesDoNotMatch|The field type specified for this field definition does not match the "
    "required field type for its class.";
inline constexpr const char* SCheckboxYes = "_CCheckboxValues|Yes";
inline constexpr const char* SCheckboxNo = "_CCheckboxValues|No";
inline constexpr const char* SDefaultOptionValue = "_CDefaultOptionValue|New Option %d";
// Raised for a stored date text that is not an ISO date-time.
inline constexpr const char* SErrorInvalidISODateTime = "'%s' is not a valid ISO date and time";

// Field names are cut to this many characters before a counter is added.
inline constexpr int MaxSchemaFieldNameLength = 250;

class TQVSchemaTypeProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
};

class TQVSchemaFieldTypeProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
};

// ---- Options ----------------------------------------------------------------------------------------

class TQVSchemaFieldDefinitionOption : public TQVDataObject {
  QV_DATA_OBJECT(TQVSchemaFieldDefinitionOption, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return &GetSchemaFieldDefinitionOptionID(); }

  TQVIDProperty& GetSchemaFieldDefinitionOptionID() {
    return GetPropertyNoDefault<TQVIDProperty>("schemafielddefinitionoptionid");
  }
  TQVForeignIDProperty& GetSchemaFieldDefinitionID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("schemafielddefinitionid");
  }
  TQVStringProperty& GetOptionValue() { return GetPropertyNoDefault<TQVStringProperty>("optionvalue"); }
  TQVIntegerProperty& GetSortOrder() { return GetPropertyNoDefault<TQVIntegerProperty>("sortorder"); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
};

class TQVSchemaFieldDefinitionOptionList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVSchemaFieldDefinitionOptionList, TQVDataObjectList)

public:
  TQVSchemaFieldDefinitionOption& GetItem(int index) override { return ItemAs<TQVSchemaFieldDefinitionOption>(index); }
  // The first option, deleted ones included, whose text equals the text exactly.
  TQVSchemaFieldDefinitionOption* FindByValue(std::string_view text);
  // The option a definition's defaultvalue names (UnitSchemaDefaultValues: its id, or the text
  // older definitions held); nullptr for none.
  TQVSchemaFieldDefinitionOption* FindDefault(const std::string& defaultValue);
};

// ---- Definitions ----------------------------------------------------------------------------------

class TQVSchemaFieldDefinition : public TQVDataObject {
  QV_DATA_OBJECT(TQVSchemaFieldDefinition, TQVDataObject)

public:
  void ClearCache() override;
  TQVIDProperty* GetIDProperty() override { return &GetSchemaFieldDefinitionID(); }
  // Write the class's field type first, so every copy sent carries it.
  std::string GetXML() const override;
  std::string GetRequestXML() const override;
  std::string GetUpdateXML() const override;
  // Also rewrites autonameschemafielddefinitionid attributes that hold the old id.
  void ChangeKeyValue(TQVStringProperty& keyProperty, std::string_view newValue) override;
  bool Validate() override;

  // A new option with this definition's id, the next sort order and a new option text.
  virtual TQVSchemaFieldDefinitionOption& AddOption();
  // The field type of the class (the base class: 0).
  virtual int GetClassFieldType() const { return sftShortText; }
  // The display text of a stored value (the base: the text itself).
  virtual std::string FormatValue(const std::string& text);

  // The option list, made on first use.
  TQVSchemaFieldDefinitionOptionList& GetOptions();
  int GetNextOptionSortOrder();
  std::string GetNewOptionText();

  TQVIDProperty& GetSchemaFieldDefinitionID() { return GetPropertyNoDefault<TQVIDProperty>("schemafielddefinitionid"); }
  TQVSchemaFieldTypeProperty& GetSchemaFieldTypeID() {
    return GetProperty<TQVSchemaFieldTypeProperty>("schemafieldtypeid", GetClassFieldType());
  }
  TQVSchemaTypeProperty& GetSchemaTypeID() { return GetPropertyNoDefault<TQVSchemaTypeProperty>("schematypeid"); }
  TQVStringProperty& GetFieldName() { return GetPropertyNoDefault<TQVStringProperty>("fieldname"); }
  TQVHTMLProperty& GetDisplayName() { return GetPropertyNoDefault<TQVHTMLProperty>("displayname"); }
  TQVStringProperty& GetDefaultValue() { return GetPropertyNoDefault<TQVStringProperty>("defaultvalue"); }
  TQVStringProperty& GetPrefix() { return GetPropertyNoDefault<TQVStringProperty>("prefix"); }
  TQVStringProperty& GetSuffix() { return GetPropertyNoDefault<TQVStringProperty>("suffix"); }
  TQVFloatProperty& GetMinimum() { return GetPropertyNoDefault<TQVFloatProperty>("minimum"); }
  TQVFloatProperty& GetMaximum() { return GetPropertyNoDefault<TQVFloatProperty>("maximum"); }
  TQVFloatProperty& GetMinimumTarget() { return GetPropertyNoDefault<TQVFloatProperty>("minimumtarget"); }
  TQVFloatProperty& GetMaximumTarget() { return GetPropertyNoDefault<TQVFloatProperty>("maximumtarget"); }
  TQVStringProperty& GetNumericFieldFormat() { return GetPropertyNoDefault<TQVStringProperty>("numericfieldformat"); }
  TQVIntegerProperty& GetSignificantDigits() { return GetPropertyNoDefault<TQVIntegerProperty>("significantdigits"); }
  TQVBooleanProperty& GetAllowComment() { return GetProperty<TQVBooleanProperty>("allowcomment", false); }
  TQVBooleanProperty& GetIsRequiredForSchemaType() {
    return GetProperty<TQVBooleanProperty>("isrequiredforschematype", false);
  }
  TQVBooleanProperty& GetIsEnabled() { return GetProperty<TQVBooleanProperty>("isenabled", true); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }

protected:
  // A new definition carries its class's field type from the start, so a collection sent with
  // it keeps the type.
  void InitNewChild(TQVDataObject& parent) override;

private:
  std::unique_ptr<TQVSchemaFieldDefinitionOptionList> FOptions;
};

class TQVStringSchemaFieldDefinition : public TQVSchemaFieldDefinition {
  QV_DATA_OBJECT(TQVStringSchemaFieldDefinition, TQVSchemaFieldDefinition)
};

class TQVShortTextSchemaFieldDefinition : public TQVStringSchemaFieldDefinition {
  QV_DATA_OBJECT(TQVShortTextSchemaFieldDefinition, TQVStringSchemaFieldDefinition)

public:
  int GetClassFieldType() const override { return sftShortText; }
};

class TQVLongTextSchemaFieldDefinition : public TQVStringSchemaFieldDefinition {
  QV_DATA_OBJECT(TQVLongTextSchemaFieldDefinition, TQVStringSchemaFieldDefinition)

public:
  int GetClassFieldType() const override { return sftLongText; }
};

// A text shown on the form; it takes no value.
class TQVStatementSchemaFieldDefinition : public TQVSchemaFieldDefinition {
  QV_DATA_OBJECT(TQVStatementSchemaFieldDefinition, TQVSchemaFieldDefinition)

public:
  int GetClassFieldType() const override { return sftStatement; }
};

class TQVCheckboxSchemaFieldDefinition : public TQVSchemaFieldDefinition {
  QV_DATA_OBJECT(TQVCheckboxSchemaFieldDefinition, TQVSchemaFieldDefinition)

public:
  int GetClassFieldType() const override { return sftCheckBox; }
  // Yes for "1", No for anything else.
  std::string FormatValue(const std::string& text) override;
};

class TQVDateTimeSchemaFieldDefinition : public TQVSchemaFieldDefinition {
  QV_DATA_OBJECT(TQVDateTimeSchemaFieldDefinition, TQVSchemaFieldDefinition)

public:
  int GetClassFieldType() const override { return sftDateTime; }
  // The date of the UTC ISO text in the short date format; an empty text gives an empty one.
  std::string FormatValue(const std::string& text) override;
};

// Integer and numeric fields alike.
class TQVNumericSchemaFieldDefinition : public TQVSchemaFieldDefinition {
  QV_DATA_OBJECT(TQVNumericSchemaFieldDefinition, TQVSchemaFieldDefinition)

public:
  int GetClassFieldType() const override { return sftNumeric; }
  // The number in the user's format, shown with numericfieldformat; an empty text gives an empty one.
  std::string FormatValue(const std::string& text) override;
};

class TQVSequenceSchemaFieldDefinition : public TQVSchemaFieldDefinition {
  QV_DATA_OBJECT(TQVSequenceSchemaFieldDefinition, TQVSchemaFieldDefinition)

public:
  int GetClassFieldType() const override { return sftSequence; }
};

class TQVAttachmentSchemaFieldDefinition : public TQVSchemaFieldDefinition {
  QV_DATA_OBJECT(TQVAttachmentSchemaFieldDefinition, TQVSchemaFieldDefinition)

public:
  int GetClassFieldType() const override { return sftAttachment; }
};

class TQVOptionSchemaFieldDefinition : public TQVSchemaFieldDefinition {
  QV_DATA_OBJECT(TQVOptionSchemaFieldDefinition, TQVSchemaFieldDefinition)

public:
  // The text of the option whose id is the integer text ('007' finds 7); the text itself when
  // it is no integer, minus one, or no option's id.
  std::string FormatValue(const std::string& text) override;
  virtual TQVSchemaFieldDefinitionOption& NewOption() { return AddOption(); }
};

class TQVRadioGroupSchemaFieldDefinition : public TQVOptionSchemaFieldDefinition {
  QV_DATA_OBJECT(TQVRadioGroupSchemaFieldDefinition, TQVOptionSchemaFieldDefinition)

public:
  int GetClassFieldType() const override { return sftRadioGroup; }
};

class TQVDropdownBoxSchemaFieldDefinition : public TQVOptionSchemaFieldDefinition {
  QV_DATA_OBJECT(TQVDropdownBoxSchemaFieldDefinition, TQVOptionSchemaFieldDefinition)

public:
  int GetClassFieldType() const override { return sftDropdownBox; }
};

class TQVCheckListSchemaFieldDefinition : public TQVOptionSchemaFieldDefinition {
  QV_DATA_OBJECT(TQVCheckListSchemaFieldDefinition, TQVOptionSchemaFieldDefinition)

public:
  int GetClassFieldType() const override { return sftCheckList; }
  std::string FormatValue(const std::string& text) override { return TQVOptionSchemaFieldDefinition::FormatValue(text); }
};

// Picks the definition class of an element from its schemafieldtypeid.
class TQVSchemaFieldDefinitionFactory : public TQVDataObjectClassFactory {
public:
  // The attribute as an integer (0 when absent; a text that is no integer raises).
  const TQVDataObjectClass& SelectClass(const TQVDataParser& parser) const override;
  static const TQVDataObjectClass& GetClassForNode(const TQVDataParser& parser);
  // Codes outside the table, and 8, give the base class.
  static const TQVDataObjectClass& GetClassForFieldType(int fieldType);
};

extern const TQVSchemaFieldDefinitionFactory GQVSchemaFieldDefinitionFactory;

class TQVSchemaFieldDefinitionList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVSchemaFieldDefinitionList, TQVDataObjectList)

public:
  const TQVDataObjectClass& GetItemClassForNode(const TQVDataParser& itemParser,
                                                const TQVDataObjectClass& itemClass) const override;
  TQVSchemaFieldDefinition& GetItem(int index) override { return ItemAs<TQVSchemaFieldDefinition>(index); }
  // The key index is a hash of the ids: a collection of thousands is searched for each placed
  // field when an instance is validated.
  void BuildKeyIndex() override;
  void ClearKeyIndex() override;
  TQVDataObject* FindByKey(std::string_view key) override;

private:
  std::unique_ptr<std::unordered_map<std::string, int>> FIdIndex;
};

// The definitions of one schema type: a request sends it empty with schematypeid set.
class TQVSchemaFieldDefinitions : public TQVDataObject {
  QV_DATA_OBJECT(TQVSchemaFieldDefinitions, TQVDataObject)

public:
  void ClearCache() override;
  TQVIDProperty* GetIDProperty() override { return nullptr; }

  TQVSchemaFieldDefinitionList& GetDefinitions();
  // Takes a definition whose element was just created under the collection.
  int Add(std::unique_ptr<TQVSchemaFieldDefinition> definition);
  // The definition whose id equals the text exactly.
  TQVSchemaFieldDefinition* FindByID(std::string_view id);
  // The first definition, deleted ones included, whose name equals the name ASCII-case-insensitively.
  TQVSchemaFieldDefinition* FindByFieldName(std::string_view name);
  TQVSchemaTypeProperty& GetSchemaTypeID() { return GetPropertyNoDefault<TQVSchemaTypeProperty>("schematypeid"); }
  TQVStringProperty& GetSubdomainID() { return GetPropertyNoDefault<TQVStringProperty>("subdomainid"); }

private:
  std::unique_ptr<TQVSchemaFieldDefinitionList> FDefinitions;
};

// ---- Free functions --------------------------------------------------------------------------------

// Not empty, an ASCII letter first, ASCII letters and digits only.
bool IsValidSchemaFieldName(std::string_view name);
// The letters and digits of the text, each first letter after a non-letter upper-cased, "A" in
// front of a leading digit, cut to 250 characters.
std::string MakeSchemaFieldName(std::string_view text);
// The name, or the name with a counter 1, 2, ... when another definition of the collection
// (exact comparison, deleted ones included; skip excepted) has it.
std::string MakeSchemaFieldNameUnique(std::string_view name, TQVSchemaFieldDefinitions& collection,
                                      const TQVSchemaFieldDefinition* skip);
std::string GenerateSchemaFieldName(const TQVSchemaFieldDefinition* definition, std::string_view displayText,
                                    TQVSchemaFieldDefinitions& collection);
// True for a type 0..12 whose bit is set in the mask.
bool IsSchemaFieldTypeInSet(int fieldType, unsigned mask);

// Reads a UTC ISO date-time text strictly: raises EConvertError for a text that is not one.
TDateTime ParseISODateTimeStrict(std::string_view text);
