#pragma once
// Searches on custom fields: one clause class per field type with its typed value attributes
// and allowed operators, the factory that picks the class from a field type, and the schema
// search object.

#include <functional>
#include <memory>

#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/shell/UnitQVCustomSearch.h"

inline constexpr const char* SUnknownSearchFieldType = "Unknown search field type";

// Attachment clause search fields.
inline constexpr int sdfEffectiveDate = 0;
inline constexpr int sdfExpirationDate = 1;
inline constexpr int sdfFileName = 2;

// The current offset of local time from UTC in whole minutes, read at the moment it is asked for.
class TQVTimeZoneOffsetProperty : public TQVIntegerProperty {
public:
  using TQVIntegerProperty::TQVIntegerProperty;
  TQVVariant GetDefaultValue() const override;
  bool HasDefault() const override { return true; }
  int GetAsInteger() const override;
};

// round((local now - UTC now) x 1440); tests replace the clock (an empty function puts the real one back).
int CurrentTimeZoneOffsetMinutes();
void SetSchemaSearchClock(std::function<TDateTime()> utcNow);
// The clock's current UTC time (the evaluators' "now").
TDateTime SchemaSearchNowUTC();

class TQVSchemaSearchClause : public TQVCustomSearchClause {
  QV_DATA_OBJECT(TQVSchemaSearchClause, TQVCustomSearchClause)

public:
  TQVIntegerProperty& GetSchemaFieldDefinitionID() {
    return GetPropertyNoDefault<TQVIntegerProperty>("schemafielddefinitionid");
  }
  TQVSchemaFieldTypeProperty& GetSchemaFieldTypeID() {
    return GetPropertyNoDefault<TQVSchemaFieldTypeProperty>("schemafieldtypeid");
  }
};

class TQVSchemaSearchClauseShortText : public TQVSchemaSearchClause {
  QV_DATA_OBJECT(TQVSchemaSearchClauseShortText, TQVSchemaSearchClause)

public:
  TQVStringProperty& GetValue() { return GetPropertyNoDefault<TQVStringProperty>("value"); }
  TQVProperty* ValueProperty() override { return &GetValue(); }
  TSearchOperatorSet AllowedOperators() override { return 0x1FC3; }
};

class TQVSchemaSearchClauseLongText : public TQVSchemaSearchClauseShortText {
  QV_DATA_OBJECT(TQVSchemaSearchClauseLongText, TQVSchemaSearchClauseShortText)
};

class TQVSchemaSearchClauseSequence : public TQVSchemaSearchClauseShortText {
  QV_DATA_OBJECT(TQVSchemaSearchClauseSequence, TQVSchemaSearchClauseShortText)
};

class TQVSchemaSearchClauseInteger : public TQVSchemaSearchClause {
  QV_DATA_OBJECT(TQVSchemaSearchClauseInteger, TQVSchemaSearchClause)

public:
  TQVIntegerProperty& GetValue() { return GetPropertyNoDefault<TQVIntegerProperty>("value"); }
  TQVProperty* ValueProperty() override { return &GetValue(); }
  TSearchOperatorSet AllowedOperators() override { return 0x103F; }
};

class TQVSchemaSearchClauseDecimal : public TQVSchemaSearchClause {
  QV_DATA_OBJECT(TQVSchemaSearchClauseDecimal, TQVSchemaSearchClause)

public:
  TQVFloatProperty& GetValue() { return GetPropertyNoDefault<TQVFloatProperty>("value"); }
  TQVProperty* ValueProperty() override { return &GetValue(); }
  TSearchOperatorSet AllowedOperators() override { return 0x10FF; }
};

class TQVSchemaSearchClauseDate : public TQVSchemaSearchClause {
  QV_DATA_OBJECT(TQVSchemaSearchClauseDate, TQVSchemaSearchClause)

public:
  TQVDateTimeProperty& GetValue() { return GetPropertyNoDefault<TQVDateTimeProperty>("value"); }
  // The day count of "within the next / past N days".
  TQVFloatProperty& GetFloatValue() { return GetPropertyNoDefault<TQVFloatProperty>("floatvalue"); }
  TQVTimeZoneOffsetProperty& GetTimeZoneOffset() {
    return GetPropertyNoDefault<TQVTimeZoneOffsetProperty>("timezoneoffset");
  }
  // floatvalue under the "within" operators, value otherwise.
  TQVProperty* ValueProperty() override;
  TSearchOperatorSet AllowedOperators() override { return 0x703F; }
  void RefreshTimeZoneOffset() override;
};

class TQVSchemaSearchClauseBit : public TQVSchemaSearchClause {
  QV_DATA_OBJECT(TQVSchemaSearchClauseBit, TQVSchemaSearchClause)

public:
  TQVBooleanProperty& GetValue() { return GetPropertyNoDefault<TQVBooleanProperty>("value"); }
  TQVProperty* ValueProperty() override { return &GetValue(); }
  TSearchOperatorSet AllowedOperators() override { return 0x1003; }
};

// Radio group and drop-down box: the value is an option's id.
class TQVSchemaSearchClauseOptionID : public TQVSchemaSearchClause {
  QV_DATA_OBJECT(TQVSchemaSearchClauseOptionID, TQVSchemaSearchClause)

public:
  TQVIntegerProperty& GetValue() { return GetPropertyNoDefault<TQVIntegerProperty>("value"); }
  TQVProperty* ValueProperty() override { return &GetValue(); }
  TSearchOperatorSet AllowedOperators() override { return 0x1003; }
};

class TQVSchemaSearchClauseCheckList : public TQVSchemaSearchClause {
  QV_DATA_OBJECT(TQVSchemaSearchClauseCheckList, TQVSchemaSearchClause)

public:
  TQVIntegerProperty& GetValue() { return GetPropertyNoDefault<TQVIntegerProperty>("value"); }
  TQVProperty* ValueProperty() override { return &GetValue(); }
  TSearchOperatorSet AllowedOperators() override { return 0x10C0; }
};

class TQVSchemaSearchClauseDocumentFieldProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
  // 0 (effective date) when the attribute is absent; AllowedOperators tells the two apart.
  int GetValue() const { return HasValue() ? GetAsInteger() : sdfEffectiveDate; }
  void SetValue(int value) { SetAsInteger(value); }
};

class TQVSchemaSearchClauseDocument : public TQVSchemaSearchClause {
  QV_DATA_OBJECT(TQVSchemaSearchClauseDocument, TQVSchemaSearchClause)

public:
  TQVSchemaSearchClauseDocumentFieldProperty& GetSearchField() {
    return GetPropertyNoDefault<TQVSchemaSearchClauseDocumentFieldProperty>("searchfield");
  }
  TQVDateTimeProperty& GetEffectiveDate() { return GetPropertyNoDefault<TQVDateTimeProperty>("effectivedate"); }
  TQVDateTimeProperty& GetExpirationDate() { return GetPropertyNoDefault<TQVDateTimeProperty>("expirationdate"); }
  TQVFloatProperty& GetEffectiveDateDays() { return GetPropertyNoDefault<TQVFloatProperty>("effectivedatedays"); }
  TQVStringProperty& GetFileName() { return GetPropertyNoDefault<TQVStringProperty>("filename"); }
  // expirationdate for the expiration date, effectivedate otherwise.
  TQVDateTimeProperty& GetDateValueProperty();
  TQVFloatProperty& GetDaysValueProperty() { return GetEffectiveDateDays(); }
  TQVProperty* ValueProperty() override;
  // None until the search field is chosen; raises SUnknownSearchFieldType for a field other
  // than 0, 1 or 2.
  TSearchOperatorSet AllowedOperators() override;
};

class TQVSchemaSearch : public TQVCustomSearch {
  QV_DATA_OBJECT(TQVSchemaSearch, TQVCustomSearch)
};

class TQVSchemaSearchClauseFactory {
public:
  // 8 tree, 10 statement and unknown types give TQVSchemaSearchClause.
  static const TQVDataObjectClass& GetClassForFieldType(int fieldType);
  // By the node's schemafieldtypeid (0 when absent).
  static const TQVDataObjectClass& GetClassForNode(const TQVDataParser& node);
  static const TQVDataObjectClass& GetClassForDefinition(TQVSchemaFieldDefinition& definition);
};

// The clause and search classes for the registry, and the chooser of qn:schemasearchclause
// (the start-up hub calls it).
void RegisterSchemaSearchDataObjects();
