#pragma once
// Schema instances (qn:schemainstance): the custom-field answers of one record, one typed value
// element per answered definition, with defaults, display texts and validation per value class,
// and the validation of a whole instance against its schema.
//
// Values of field types without a value attribute (8 tree, 10 statement, 11 attachment, and any
// code outside the table) are base-class values: they have no value property, so they show no
// text and never fail the required check.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVProperties.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitQVSchemaInstanceDocuments.h"

inline constexpr const char* SErrorFieldValueRequired = "_CErrorFieldValueRequired|A value is required for the field \"%s\".";
inline constexpr const char* SErrorShortTextMinimumFailed =
    "_CErrorShortTextMinimumFailed|The value for \"%s\" must be at least %s characters.  Please try again.";
inline constexpr const char* SErrorLongTextMinimumFailed =
    "_CErrorLongTextMinimumFailed|The value for \"%s\" must be at least %s characters.  Please try again.";
inline constexpr const char* SErrorShortTextMaximumFailed =
    "_CErrorShortTextMaximumFailed|The value for \"%s\" must be no more than %s characters.  Please try again.";
inline constexpr const char* SErrorLongTextMaximumFailed =
    "_CErrorLongTextMaximumFailed|The value for \"%s\" must be no more than %s characters.  Please try again.";
inline constexpr const char* SErrorIntegerValueOutOfRange =
    "_CErrorIntegerValueOutOfRange|The value entered in %s is out of range. Enter a value between %s and %s.";
inline constexpr const char* SErrorDecimalValueOutOfRange =
    "_CErrorDecimalValueOutOfRange|The value entered in %s is out of range. Enter a value between %s and %s.";
inline constexpr const char* SErrorCheckListValueRequired =
    "_CErrorCheckListValueRequired|The field \"%s\" requires one or more options to be selected.";
inline constexpr const char* SBitValueYes = "_CArrayBitValues|Yes";
inline constexpr const char* SBitValueNo = "_CArrayBitValues|No";

// ---- Values -----------------------------------------------------------------------------------------

class TQVSchemaInstanceValue : public TQVDataObject {
  QV_DATA_OBJECT(TQVSchemaInstanceValue, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return &GetSchemaInstanceValueID(); }

  // The property of the value attribute; the base class has none.
  virtual TQVProperty* GetValueProperty() { return nullptr; }
  // The field type the class writes into new values; -1 for the base class, which keeps the
  // definition's.
  virtual int GetClassFieldType() const { return -1; }
  virtual void SetDefault(TQVSchemaFieldDefinition& definition);
  virtual std::string GetDisplayText(TQVSchemaFieldDefinition& definition);
  // The required check; raises the translated message.
  virtual void ValidateForField(TQVSchemaField& field, TQVSchemaFieldDefinition& definition);

  TQVIDProperty& GetSchemaInstanceValueID() { return GetPropertyNoDefault<TQVIDProperty>("schemainstancevalueid"); }
  TQVForeignIDProperty& GetSchemaInstanceID() { return GetPropertyNoDefault<TQVForeignIDProperty>("schemainstanceid"); }
  TQVForeignIDProperty& GetSchemaFieldDefinitionID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("schemafielddefinitionid");
  }
  TQVSchemaFieldTypeProperty& GetSchemaFieldTypeID() {
    return GetPropertyNoDefault<TQVSchemaFieldTypeProperty>("schemafieldtypeid");
  }
  TQVStringProperty& GetComment() { return GetPropertyNoDefault<TQVStringProperty>("comment"); }
  TQVBooleanProperty& GetOptOut() { return GetProperty<TQVBooleanProperty>("optout", false); }

protected:
  void RequiredCheck(TQVSchemaField& field, TQVSchemaFieldDefinition& definition);
};

class TQVSchemaInstanceValueShortText : public TQVSchemaInstanceValue {
  QV_DATA_OBJECT(TQVSchemaInstanceValueShortText, TQVSchemaInstanceValue)

public:
  TQVProperty* GetValueProperty() override { return &GetShortTextValue(); }
  int GetClassFieldType() const override { return sftShortText; }
  void SetDefault(TQVSchemaFieldDefinition& definition) override;
  std::string GetDisplayText(TQVSchemaFieldDefinition& definition) override;
  void ValidateForField(TQVSchemaField& field, TQVSchemaFieldDefinition& definition) override;
  TQVStringProperty& GetShortTextValue() { return GetPropertyNoDefault<TQVStringProperty>("shorttextvalue"); }
};

class TQVSchemaInstanceValueLongText : public TQVSchemaInstanceValue {
  QV_DATA_OBJECT(TQVSchemaInstanceValueLongText, TQVSchemaInstanceValue)

public:
  TQVProperty* GetValueProperty() override { return &GetLongTextValue(); }
  int GetClassFieldType() const override { return sftLongText; }
  void SetDefault(TQVSchemaFieldDefinition& definition) override;
  std::string GetDisplayText(TQVSchemaFieldDefinition& definition) override;
  void ValidateForField(TQVSchemaField& field, TQVSchemaFieldDefinition& definition) override;
  TQVStringProperty& GetLongTextValue() { return GetPropertyNoDefault<TQVStringProperty>("longtextvalue"); }
};

class TQVSchemaInstanceValueSequence : public TQVSchemaInstanceValue {
  QV_DATA_OBJECT(TQVSchemaInstanceValueSequence, TQVSchemaInstanceValue)

public:
  TQVProperty* GetValueProperty() override { return &GetShortTextValue(); }
  int GetClassFieldType() const override { return sftSequence; }
  void SetDefault(TQVSchemaFieldDefinition&) override {}
  std::string GetDisplayText(TQVSchemaFieldDefinition& definition) override;
  TQVStringProperty& GetShortTextValue() { return GetPropertyNoDefault<TQVStringProperty>("shorttextvalue"); }
};

class TQVSchemaInstanceValueBit : public TQVSchemaInstanceValue {
  QV_DATA_OBJECT(TQVSchemaInstanceValueBit, TQVSchemaInstanceValue)

public:
  TQVProperty* GetValueProperty() override { return &GetBitValue(); }
  int GetClassFieldType() const override { return sftCheckBox; }
  void SetDefault(TQVSchemaFieldDefinition& definition) override;
  std::string GetDisplayText(TQVSchemaFieldDefinition& definition) override;
  TQVBooleanProperty& GetBitValue() { return GetPropertyNoDefault<TQVBooleanProperty>("bitvalue"); }
};

// Radio groups and dropdown boxes: the chosen option's id.
class TQVSchemaInstanceValueOptionID : public TQVSchemaInstanceValue {
  QV_DATA_OBJECT(TQVSchemaInstanceValueOptionID, TQVSchemaInstanceValue)

public:
  TQVProperty* GetValueProperty() override { return &GetSchemaFieldDefinitionOptionID(); }
  int GetClassFieldType() const override { return sftDropdownBox; }
  void SetDefault(TQVSchemaFieldDefinition& definition) override;
  std::string GetDisplayText(TQVSchemaFieldDefinition& definition) override;
  void ValidateForField(TQVSchemaField& field, TQVSchemaFieldDefinition& definition) override;
  TQVForeignIDProperty& GetSchemaFieldDefinitionOptionID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("schemafielddefinitionoptionid");
  }
};

class TQVSchemaInstanceValueInteger : public TQVSchemaInstanceValue {
  QV_DATA_OBJECT(TQVSchemaInstanceValueInteger, TQVSchemaInstanceValue)

public:
  TQVProperty* GetValueProperty() override { return &GetIntegerValue(); }
  int GetClassFieldType() const override { return sftInteger; }
  void SetDefault(TQVSchemaFieldDefinition& definition) override;
  std::string GetDisplayText(TQVSchemaFieldDefinition& definition) override;
  void ValidateForField(TQVSchemaField& field, TQVSchemaFieldDefinition& definition) override;
  TQVIntegerProperty& GetIntegerValue() { return GetPropertyNoDefault<TQVIntegerProperty>("integervalue"); }
};

class TQVSchemaInstanceValueDecimal : public TQVSchemaInstanceValue {
  QV_DATA_OBJECT(TQVSchemaInstanceValueDecimal, TQVSchemaInstanceValue)

public:
  TQVProperty* GetValueProperty() override { return &GetDecimalValue(); }
  int GetClassFieldType() const override { return sftNumeric; }
  void SetDefault(TQVSchemaFieldDefinition& definition) override;
  std::string GetDisplayText(TQVSchemaFieldDefinition& definition) override;
  void ValidateForField(TQVSchemaField& field, TQVSchemaFieldDefinition& definition) override;
  TQVFloatProperty& GetDecimalValue() { return GetPropertyNoDefault<TQVFloatProperty>("decimalvalue"); }
};

class TQVSchemaInstanceValueDate : public TQVSchemaInstanceValue {
  QV_DATA_OBJECT(TQVSchemaInstanceValueDate, TQVSchemaInstanceValue)

public:
  TQVProperty* GetValueProperty() override { return &GetDateValue(); }
  int GetClassFieldType() const override { return sftDateTime; }
  void SetDefault(TQVSchemaFieldDefinition& definition) override;
  std::string GetDisplayText(TQVSchemaFieldDefinition& definition) override;
  TQVDateTimeProperty& GetDateValue() { return GetPropertyNoDefault<TQVDateTimeProperty>("datevalue"); }
};

// One ticked option of a check-list value.
class TQVSchemaInstanceOptionValue : public TQVDataObject {
  QV_DATA_OBJECT(TQVSchemaInstanceOptionValue, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVForeignIDProperty& GetSchemaFieldDefinitionOptionID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("schemafielddefinitionoptionid");
  }
  TQVForeignIDProperty& GetSchemaInstanceValueID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("schemainstancevalueid");
  }
  // No longer ticked.
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
};

class TQVSchemaInstanceOptionValueList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVSchemaInstanceOptionValueList, TQVDataObjectList)

public:
  TQVSchemaInstanceOptionValue& GetItem(int index) override { return ItemAs<TQVSchemaInstanceOptionValue>(index); }
};

class TQVSchemaInstanceValueCheckList : public TQVSchemaInstanceValue {
  QV_DATA_OBJECT(TQVSchemaInstanceValueCheckList, TQVSchemaInstanceValue)

public:
  void ClearCache() override;
  int GetClassFieldType() const override { return sftCheckList; }
  void SetDefault(TQVSchemaFieldDefinition&) override {}
  std::string GetDisplayText(TQVSchemaFieldDefinition& definition) override;
  void ValidateForField(TQVSchemaField& field, TQVSchemaFieldDefinition& definition) override;

  TQVSchemaInstanceOptionValueList& GetOptionValues();
  // A new option value of this value; the caller sets the option id.
  TQVSchemaInstanceOptionValue& AddOptionValue();
  // Option values that are not deleted.
  int GetSelectedCount();

private:
  std::unique_ptr<TQVSchemaInstanceOptionValueList> FOptionValues;
};

// Picks the value class from a field type.
class TQVSchemaInstanceValueFactory {
public:
  // schemafieldtypeid as an integer (0 when absent; a text that is no integer raises).
  static const TQVDataObjectClass& GetClassForNode(const TQVDataParser& parser);
  static const TQVDataObjectClass& GetClassForFieldType(int fieldType);
};

class TQVSchemaInstanceValueList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVSchemaInstanceValueList, TQVDataObjectList)

public:
  const TQVDataObjectClass& GetItemClassForNode(const TQVDataParser& itemParser,
                                                const TQVDataObjectClass& itemClass) const override;
  void BuildKeyIndex() override;
  void ClearKeyIndex() override;
  TQVSchemaInstanceValue& GetItem(int index) override { return ItemAs<TQVSchemaInstanceValue>(index); }

  // The first value answering the definition (exact id), through the definition index.
  TQVSchemaInstanceValue* FindByDefinitionID(std::string_view definitionId);
  // Its index; -1 when none.
  int IndexOfDefinitionID(std::string_view definitionId);

private:
  // Read from the elements, without wrapping them; built on the first lookup.
  void BuildDefinitionIndex();

  std::unique_ptr<std::unordered_map<std::string, int>> FDefinitionIndex;
};

// ---- Instances --------------------------------------------------------------------------------------

class TQVSchemaInstance : public TQVDataObject {
  QV_DATA_OBJECT(TQVSchemaInstance, TQVDataObject)

public:
  void ClearCache() override;
  TQVIDProperty* GetIDProperty() override { return &GetSchemaInstanceID(); }
  using TQVDataObject::Validate;

  TQVSchemaInstanceValueList& GetValues();
  // A new value of the definition's class with the instance's and the definition's ids, the
  // class field type and the definition's default.
  TQVSchemaInstanceValue& AddValue(TQVSchemaFieldDefinition& definition);
  TQVSchemaInstanceValue* FindValueByDefinition(TQVSchemaFieldDefinition& definition);
  TQVSchemaInstanceValue* FindValueByDefinitionID(std::string_view definitionId);
  // Every value of a shown field on a shown page, checked against its definition; a field
  // without a value, or whose definition the collection lacks, is skipped. Raises on the first
  // failure.
  bool Validate(TQVSchema& schema, TQVSchemaFieldDefinitions& definitions);
  // The attachment answers (UnitQVSchemaInstanceDocuments.cpp).
  TQVSchemaInstanceDocumentList& GetDocuments();
  // A new attachment carrying the instance's id; the caller sets the field and the document.
  TQVSchemaInstanceDocument& AddDocument();

  TQVIDProperty& GetSchemaInstanceID() { return GetPropertyNoDefault<TQVIDProperty>("schemainstanceid"); }
  TQVForeignIDProperty& GetSchemaID() { return GetPropertyNoDefault<TQVForeignIDProperty>("schemaid"); }
  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }

private:
  std::unique_ptr<TQVSchemaInstanceValueList> FValues;
  std::unique_ptr<TQVSchemaInstanceDocumentList> FDocuments;
};
