/*
 * Makes a schema's custom fields available as import targets and writes imported text into a
 * schema instance. AddSchemaFields runs first and gives each target the definition's id as its
 * Name; ApplyToSchemaInstance later uses that Name to find both the record's value and the
 * definition. Defaults are turned from their stored form into file-like text, so that the writers,
 * which expect such text, can convert it back. The writer is picked by field type for options and
 * check lists, and otherwise by the class of the value's property. Bad input raises instead of
 * being skipped.
 */
#include "client/schemas/UnitFrameQVImportSchemaField.h"

#include <exception>

#include "GLOBAL/GlobalStringUtilities.h"
#include "client/schemas/UnitSchemaDefaultValues.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace {

bool IsOptionType(int fieldType) { return fieldType == sftRadioGroup || fieldType == sftDropdownBox; }

// The first option whose text, trimmed and lower-cased, equals the text treated the same way.
TQVSchemaFieldDefinitionOption* MatchOption(TQVSchemaFieldDefinition& definition, const std::string& text) {
  // Both sides are normalised alike, so " red " in a file finds the option "Red".
  const std::string wanted = AnsiLowerCase(Trim(text));
  TQVSchemaFieldDefinitionOptionList& options = definition.GetOptions();
  for (int i = 0; i < options.Count(); ++i) {
    TQVSchemaFieldDefinitionOption& option = options.GetItem(i);
    if (AnsiLowerCase(Trim(option.GetOptionValue().GetAsString())) == wanted) return &option;
  }
  return nullptr;
}

TQVSchemaFieldDefinitionOption* OptionByID(TQVSchemaFieldDefinition& definition, const std::string& id) {
  return definition.GetOptions().FindByKeyAs<TQVSchemaFieldDefinitionOption>(id);
}

// A value in double quotes with inner double quotes doubled, as a check-list text holds it.
std::string QuoteImportValue(const std::string& value) { return AnsiQuotedStr(value, '"'); }

// StrToInt and StrToFloat reject grouped digits, so the separators go first: with "," as
// separator, "1,234,567" becomes "1234567".
std::string WithoutThousandSeparators(const std::string& text) {
  const char separator = FormatSettings().ThousandSeparator;
  std::string result;
  for (char c : text)
    if (c != separator) result.push_back(c);
  return result;
}

// The file holds the option's text but the instance stores its id, hence the lookup and the string
// property. Both checks come before the write, so a failure changes nothing in the value.
void WriteOption(TQVSchemaInstanceValue& value, TQVSchemaFieldDefinition& definition, const std::string& text) {
  TQVSchemaFieldDefinitionOption* option = MatchOption(definition, text);
  if (option == nullptr) throw EQuarnelError(Format(TranslateImportText(SErrorNoFieldOption), {text}));
  auto* property = dynamic_cast<TQVStringProperty*>(value.GetValueProperty());
  if (property == nullptr) throw EQuarnelError(TranslateImportText(SErrorUnknownPropertyType));
  property->SetAsString(option->GetSchemaFieldDefinitionOptionID().GetAsString());
}

void WriteCheckList(TQVSchemaInstanceValue& value, TQVSchemaFieldDefinition& definition, const std::string& text) {
  auto* checkList = dynamic_cast<TQVSchemaInstanceValueCheckList*>(&value);
  if (checkList == nullptr) throw EQuarnelError(TranslateImportText(SErrorUnknownPropertyType));
  // The quote character lets an option text contain a comma; ResolveDefault quotes its texts for
  // the same reason. If a later part has no match, the earlier ones are already added, and the
  // caller's removal of the whole value cleans that up.
  for (const std::string& part : SplitLine(text, ",", "\"")) {
    TQVSchemaFieldDefinitionOption* option = MatchOption(definition, part);
    if (option == nullptr)
      throw EQuarnelError(Format(TranslateImportText(SErrorCheckListOptionNotFound),
                                 {part, definition.GetFieldName().GetAsString()}));
    checkList->AddOptionValue().GetSchemaFieldDefinitionOptionID().SetAsString(
        option->GetSchemaFieldDefinitionOptionID().GetAsString());
  }
}

TDateTime ImportDateTime(const std::string& text) {
  // A number is tried first and read as a day serial with a dot, whatever the locale: "45000.5" is
  // noon on 15 March 2023. ResolveDefault writes date defaults in this form. Text in the local
  // date format comes next, ISO text last.
  Extended serial = 0;
  if (TryStrToFloatDot(text, serial)) return static_cast<TDateTime>(serial);
  TDateTime value = 0;
  if (TryStrToDateTime(text, value)) return value;
  // A workbook's date cell in a year-first format ("2027-12-31 0:00:00") is ISO text with a blank
  // for the "T".
  std::string iso = text;
  // The length test guards the indexed reads. "2027-12-31 0:00:00" becomes "2027-12-31T0:00:00",
  // while a bare date of 10 characters is left alone.
  if (iso.size() > 10 && iso[4] == '-' && iso[7] == '-' && iso[10] == ' ') iso[10] = 'T';
  value = ISOToDateTime(iso);
  // A result of 0 is taken as failure here; a plain "0" never gets this far, as it was returned as
  // a serial above.
  if (value == 0) throw EQuarnelError(Format(TranslateImportText(SErrorInvalidDateTime), {text}));
  return value;
}

// The property's class decides the conversion. A null property fails each cast and so ends in the
// final raise.
void WriteByProperty(TQVSchemaInstanceValue& value, const std::string& text) {
  TQVProperty* property = value.GetValueProperty();
  if (auto* integer = dynamic_cast<TQVIntegerProperty*>(property)) {
    integer->SetAsInteger(StrToInt(WithoutThousandSeparators(text)));
  } else if (auto* number = dynamic_cast<TQVFloatProperty*>(property)) {
    number->SetAsFloat(static_cast<double>(StrToFloat(WithoutThousandSeparators(text), FormatSettings())));
  } else if (auto* boolean = dynamic_cast<TQVBooleanProperty*>(property)) {
    // The words are compared in the translated language, ignoring case, while "1" and "0" work in
    // every language. Blanks are not trimmed here.
    const std::string falseWord = TranslateImportText(SCheckboxFalse);
    const std::string trueWord = TranslateImportText(SCheckboxTrue);
    if (AnsiSameText(text, trueWord) || text == "1")
      boolean->SetAsBoolean(true);
    else if (AnsiSameText(text, falseWord) || text == "0")
      boolean->SetAsBoolean(false);
    else
      throw EQuarnelError(Format(TranslateImportText(SErrorInvalidBooleanValue), {text, trueWord, falseWord}));
  } else if (auto* date = dynamic_cast<TQVDateTimeProperty*>(property)) {
    // Whole days only, stored as they are.
    date->SetAsUTCDateTime(static_cast<TDateTime>(Trunc(ImportDateTime(text))));
  } else if (auto* string = dynamic_cast<TQVStringProperty*>(property)) {
    string->SetAsString(text);
  } else {
    throw EQuarnelError(TranslateImportText(SErrorUnknownPropertyType));
  }
}

}  // namespace

// ---- TFrameQVImportSchemaField -----------------------------------------------------------------------

TFrameQVImportSchemaField::TFrameQVImportSchemaField(TQVSchemaField& schemaField,
                                                     TQVSchemaFieldDefinition& definition)
    : SchemaField(&schemaField), Definition(&definition) {}

// The field keeps plain pointers to both arguments, so they must outlive it. ResolveDefault may
// raise for a bad default; the half-filled field is then freed and the exception goes on through
// AddSchemaFields.
std::unique_ptr<TFrameQVImportSchemaField> TFrameQVImportSchemaField::Create(TQVSchemaField& schemaField,
                                                                             TQVSchemaFieldDefinition& definition) {
  std::unique_ptr<TFrameQVImportSchemaField> field(new TFrameQVImportSchemaField(schemaField, definition));
  field->Name = definition.GetSchemaFieldDefinitionID().GetAsString();
  field->Caption = definition.GetFieldName().GetAsString();
  field->Required = field->IsRequired();
  field->DefaultValue = field->ResolveDefault();
  return field;
}

bool TFrameQVImportSchemaField::IsRequired() {
  return SchemaField->GetIsRequired().GetAsBoolean() && Definition->GetDefaultValue().GetAsString().empty();
}

std::string TFrameQVImportSchemaField::ResolveDefault() {
  const std::string defaultValue = Definition->GetDefaultValue().GetAsString();
  if (defaultValue.empty()) return {};
  const std::string fieldName = Definition->GetFieldName().GetAsString();
  const int fieldType = Definition->GetSchemaFieldTypeID().GetAsInteger();
  // The stored default is an option id. Its text is returned because WriteOption looks options up
  // by text.
  if (IsOptionType(fieldType)) {
    TQVSchemaFieldDefinitionOption* option = Definition->GetOptions().FindDefault(defaultValue);
    if (option == nullptr)
      throw EQuarnelError(Format(TranslateImportText(SErrorInvalidDefaultOptionID), {fieldName}));
    return option->GetOptionValue().GetAsString();
  }
  // A default that is no date is refused rather than imported as 1899-12-30.
  if (fieldType == sftDateTime) {
    TDateTime date = 0;
    if (!TryReadDefaultDate(defaultValue, date)) date = ParseISODateTimeStrict(defaultValue);  // raises
    return FloatToStrDot(date);
  }
  if (fieldType == sftCheckList) {
    std::string result;
    // Ids are split without a quote character, but the texts are quoted: ids "7,9" with the texts
    // Red and "Blue, dark" give "Red","Blue, dark", which WriteCheckList can split again.
    for (const std::string& id : SplitLine(defaultValue, ",", "")) {
      TQVSchemaFieldDefinitionOption* option = OptionByID(*Definition, id);
      if (option == nullptr)
        throw EQuarnelError(Format(TranslateImportText(SErrorInvalidDefaultCheckListOption), {fieldName}));
      if (!result.empty()) result += ",";
      result += QuoteImportValue(option->GetOptionValue().GetAsString());
    }
    return result;
  }
  return defaultValue;
}

// ---- Functions -----------------------------------------------------------------------------------------

void AddSchemaFields(TFrameQVImportFieldList& fieldList, TQVSchema& schema, TQVSchemaFieldDefinitions& definitions) {
  TQVSchemaPageList& pages = schema.GetPages();
  for (int p = 0; p < pages.Count(); ++p) {
    TQVSchemaPage& page = pages.GetItem(p);
    // A hidden page leaves out all its fields, even those shown themselves.
    if (!page.IsShown()) continue;
    TQVSchemaFieldList& fields = page.GetFields();
    for (int f = 0; f < fields.Count(); ++f) {
      TQVSchemaField& field = fields.GetItem(f);
      if (!field.IsShown()) continue;
      TQVSchemaFieldDefinition* definition = definitions.FindByID(field.GetSchemaFieldDefinitionID().GetAsString());
      if (definition == nullptr) continue;
      const int fieldType = definition->GetSchemaFieldTypeID().GetAsInteger();
      if (fieldType == sftStatement || fieldType == sftAttachment || fieldType == sftSequence) continue;
      // A definition placed twice yields one target, and the first shown placement decides whether
      // it is required.
      if (fieldList.FieldByName(definition->GetSchemaFieldDefinitionID().GetAsString()) != nullptr) continue;
      fieldList.AddFieldObject(TFrameQVImportSchemaField::Create(field, *definition));
    }
  }
}

void ApplyToSchemaInstance(const TFrameQVImportRecord& record, TQVSchemaInstance& instance,
                           const TFrameQVImportFieldList& fieldList, TQVSchemaFieldDefinitions& definitions) {
  for (int i = 0; i < fieldList.Count(); ++i) {
    // The list may hold import fields of other classes; those are passed over.
    const auto* field = dynamic_cast<const TFrameQVImportSchemaField*>(fieldList.GetField(i));
    if (field == nullptr) continue;
    const TFrameQVImportRecordField* recordField = record.FindField(field->Name);
    // Without a value, the instance gets no entry for this field at all.
    if (recordField == nullptr || !recordField->HasValue()) continue;
    TQVSchemaFieldDefinition* definition = definitions.FindByID(field->Name);
    if (definition == nullptr) continue;
    const std::string text = recordField->EffectiveValue();
    // Declared outside the try so that the handler can reach it; it is still null when AddValue
    // itself raised.
    TQVSchemaInstanceValue* value = nullptr;
    try {
      value = &instance.AddValue(*definition);
      const int fieldType = definition->GetSchemaFieldTypeID().GetAsInteger();
      if (IsOptionType(fieldType))
        WriteOption(*value, *definition, text);
      else if (fieldType == sftCheckList)
        WriteCheckList(*value, *definition, text);
      else
        WriteByProperty(*value, text);
    } catch (const std::exception& error) {
      // A value that could not be written is not left half-made in the instance.
      if (value != nullptr) instance.GetValues().Remove(*value);
      // Only the failing value is removed. Values written for earlier fields stay in the instance,
      // and later fields are not tried, so a caller wanting all or nothing must discard the
      // instance.
      throw EQuarnelError(Format(TranslateImportText(SErrorImportingField),
                                 {definition->GetFieldName().GetAsString(), std::string(error.what())}));
    }
  }
}
