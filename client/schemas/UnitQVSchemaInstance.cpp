/*
 * Holds the custom-field answers of a schema instance as typed value objects and fills in their
 * defaults, builds their display texts and checks them against their field definitions. A field
 * type number picks the value class, both when an element is read through the list and when
 * AddValue makes a new answer. Lists and item objects are made on demand, and an index from
 * definition id to position lets a lookup wrap just the value it finds. Validate walks the shown
 * pages and fields, tests untouched elements in place, and makes objects for those that fail, so
 * that the object's ValidateForField raises the translated message. The in-place tests mirror the
 * ValidateForField methods, so a rule changed in one must change in the other.
 */
#include "client/schemas/UnitQVSchemaInstance.h"

#include "client/schemas/UnitSchemaDefaultValues.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Utf8Text.h"

const TQVDataObjectClass TQVSchemaInstanceValue::ClassInfo =
    TQVDataObjectClass::Of<TQVSchemaInstanceValue>("TQVSchemaInstanceValue").WithElementName("qn:schemainstancevalue");

#define QV_SCHEMA_VALUE_CLASS(Name) const TQVDataObjectClass Name::ClassInfo = TQVDataObjectClass::Of<Name>(#Name);
// These ClassInfo objects are also identities: the factory returns references to them and
// PassesInPlace compares their addresses to find the class.
QV_SCHEMA_VALUE_CLASS(TQVSchemaInstanceValueShortText)
QV_SCHEMA_VALUE_CLASS(TQVSchemaInstanceValueLongText)
QV_SCHEMA_VALUE_CLASS(TQVSchemaInstanceValueSequence)
QV_SCHEMA_VALUE_CLASS(TQVSchemaInstanceValueBit)
QV_SCHEMA_VALUE_CLASS(TQVSchemaInstanceValueOptionID)
QV_SCHEMA_VALUE_CLASS(TQVSchemaInstanceValueInteger)
QV_SCHEMA_VALUE_CLASS(TQVSchemaInstanceValueDecimal)
QV_SCHEMA_VALUE_CLASS(TQVSchemaInstanceValueDate)
QV_SCHEMA_VALUE_CLASS(TQVSchemaInstanceValueCheckList)
#undef QV_SCHEMA_VALUE_CLASS

const TQVDataObjectClass TQVSchemaInstanceOptionValue::ClassInfo =
    TQVDataObjectClass::Of<TQVSchemaInstanceOptionValue>("TQVSchemaInstanceOptionValue")
        .WithElementName("qn:schemainstanceoptionvalue");
// Objects at namespace scope are initialised in the order they are defined within a file, so an
// item's ClassInfo has to stand above the list that takes it here.
const TQVDataObjectListClass TQVSchemaInstanceOptionValueList::ClassInfo =
    TQVDataObjectListClass::Of<TQVSchemaInstanceOptionValueList>("TQVSchemaInstanceOptionValueList")
        .WithItemClass(TQVSchemaInstanceOptionValue::ClassInfo);
const TQVDataObjectListClass TQVSchemaInstanceValueList::ClassInfo =
    TQVDataObjectListClass::Of<TQVSchemaInstanceValueList>("TQVSchemaInstanceValueList")
        .WithItemClass(TQVSchemaInstanceValue::ClassInfo);
const TQVDataObjectClass TQVSchemaInstance::ClassInfo =
    TQVDataObjectClass::Of<TQVSchemaInstance>("TQVSchemaInstance").WithElementName("qn:schemainstance");

namespace {

// The definition as the class a value class works with.
template <class T>
T& Require(TQVSchemaFieldDefinition& definition) {
  // The pointer form of dynamic_cast yields null on a mismatch, so the caller gets EInvalidCast
  // and not std::bad_cast. Several methods below drop the result and call this just to reject a
  // definition of the wrong class.
  if (auto* typed = dynamic_cast<T*>(&definition)) return *typed;
  throw EInvalidCast(SInvalidCast);
}

std::string DisplayName(TQVSchemaFieldDefinition& definition) { return definition.GetDisplayName().GetAsString(); }

// Raises when a text is shorter than the definition's minimum or longer than its maximum. Both
// bounds are inclusive and each counts only when set: with 3 and 5, lengths 3 to 5 pass, while 2
// and 6 raise. WithinLength repeats this test without raising.
void CheckLength(const TQVSchemaInstanceValue& value, const std::string& text, TQVSchemaFieldDefinition& definition,
                 const char* minimumMessage, const char* maximumMessage) {
  // A blank answer is a matter for RequiredCheck; without this return an optional field with a
  // minimum could not be left empty.
  if (text.empty()) return;
  // Counts characters, not bytes: "é" takes two bytes in UTF-8 but is one character against the
  // limit.
  const int length = Utf8CharacterCount(text);
  TQVFloatProperty& minimum = definition.GetMinimum();
  if (minimum.HasValue() && length < minimum.GetAsFloat())
    throw EQuarnelError(Format(value.Translate(minimumMessage), {DisplayName(definition), minimum.GetDisplayText()}));
  TQVFloatProperty& maximum = definition.GetMaximum();
  if (maximum.HasValue() && length > maximum.GetAsFloat())
    throw EQuarnelError(Format(value.Translate(maximumMessage), {DisplayName(definition), maximum.GetDisplayText()}));
}

// Inclusive bounds, each tested only when set. One message serves both failures, so it is given
// both bounds' display texts even when only one bound is set. WithinRange is the counterpart that
// does not raise.
void CheckRange(const TQVSchemaInstanceValue& value, double number, TQVSchemaFieldDefinition& definition,
                const char* message) {
  TQVFloatProperty& minimum = definition.GetMinimum();
  TQVFloatProperty& maximum = definition.GetMaximum();
  if ((minimum.HasValue() && number < minimum.GetAsFloat()) || (maximum.HasValue() && number > maximum.GetAsFloat()))
    throw EQuarnelError(Format(value.Translate(message),
                               {DisplayName(definition), minimum.GetDisplayText(), maximum.GetDisplayText()}));
}

}  // namespace

// ---- Base value -------------------------------------------------------------------------------------

void TQVSchemaInstanceValue::SetDefault(TQVSchemaFieldDefinition&) {}

// Fallback for classes without their own text: it shows the value property as it reads, or nothing
// when GetValueProperty returns null.
std::string TQVSchemaInstanceValue::GetDisplayText(TQVSchemaFieldDefinition&) {
  TQVProperty* value = GetValueProperty();
  return value != nullptr ? value->GetText() : std::string();
}

// Raises only when the field is required and the value property holds nothing. A class without a
// value property returns at the null test, which must come first because value is dereferenced
// later in the same condition.
void TQVSchemaInstanceValue::RequiredCheck(TQVSchemaField& field, TQVSchemaFieldDefinition& definition) {
  TQVProperty* value = GetValueProperty();
  if (value == nullptr || !field.GetIsRequired().GetAsBoolean() || value->HasValue()) return;
  throw EQuarnelError(Format(Translate(SErrorFieldValueRequired), {DisplayName(definition)}));
}

void TQVSchemaInstanceValue::ValidateForField(TQVSchemaField& field, TQVSchemaFieldDefinition& definition) {
  RequiredCheck(field, definition);
}

// ---- Texts ------------------------------------------------------------------------------------------

void TQVSchemaInstanceValueShortText::SetDefault(TQVSchemaFieldDefinition& definition) {
  // There is no HasValue branch as in the number classes: an empty default simply stores an empty
  // text.
  GetShortTextValue().SetAsString(Require<TQVShortTextSchemaFieldDefinition>(definition).GetDefaultValue().GetText());
}

std::string TQVSchemaInstanceValueShortText::GetDisplayText(TQVSchemaFieldDefinition& definition) {
  Require<TQVShortTextSchemaFieldDefinition>(definition);
  return GetShortTextValue().GetText();
}

void TQVSchemaInstanceValueShortText::ValidateForField(TQVSchemaField& field, TQVSchemaFieldDefinition& definition) {
  // The order decides which error the user sees: wrong definition class, then a missing answer,
  // then the length. CheckLength passes an empty text, so a blank optional field gets through all
  // three.
  Require<TQVShortTextSchemaFieldDefinition>(definition);
  RequiredCheck(field, definition);
  CheckLength(*this, GetShortTextValue().GetText(), definition, SErrorShortTextMinimumFailed,
              SErrorShortTextMaximumFailed);
}

void TQVSchemaInstanceValueLongText::SetDefault(TQVSchemaFieldDefinition& definition) {
  GetLongTextValue().SetAsString(Require<TQVLongTextSchemaFieldDefinition>(definition).GetDefaultValue().GetText());
}

std::string TQVSchemaInstanceValueLongText::GetDisplayText(TQVSchemaFieldDefinition& definition) {
  Require<TQVLongTextSchemaFieldDefinition>(definition);
  return GetLongTextValue().GetText();
}

void TQVSchemaInstanceValueLongText::ValidateForField(TQVSchemaField& field, TQVSchemaFieldDefinition& definition) {
  Require<TQVLongTextSchemaFieldDefinition>(definition);
  RequiredCheck(field, definition);
  CheckLength(*this, GetLongTextValue().GetText(), definition, SErrorLongTextMinimumFailed, SErrorLongTextMaximumFailed);
}

// Needs nothing from the definition, so it accepts any definition class, unlike the short and long
// texts.
std::string TQVSchemaInstanceValueSequence::GetDisplayText(TQVSchemaFieldDefinition&) {
  return GetShortTextValue().GetText();
}

// ---- Check box --------------------------------------------------------------------------------------

void TQVSchemaInstanceValueBit::SetDefault(TQVSchemaFieldDefinition& definition) {
  TQVStringProperty& defaultValue = definition.GetDefaultValue();
  if (defaultValue.HasValue()) {
    // Only the exact text "1" gives true; any other non-empty default, such as "0", gives false.
    GetBitValue().SetAsBoolean(defaultValue.GetText() == "1");
  } else {
    // Cleared means unanswered, which differs from false: the display text is then empty instead
    // of the No text, and a required field fails its check.
    GetBitValue().Clear();
  }
}

std::string TQVSchemaInstanceValueBit::GetDisplayText(TQVSchemaFieldDefinition&) {
  if (!GetBitValue().HasValue()) return {};
  return Translate(GetBitValue().GetAsBoolean() ? SBitValueYes : SBitValueNo);
}

// ---- Options ----------------------------------------------------------------------------------------

void TQVSchemaInstanceValueOptionID::SetDefault(TQVSchemaFieldDefinition& definition) {
  auto& options = Require<TQVOptionSchemaFieldDefinition>(definition);
  TQVStringProperty& defaultValue = options.GetDefaultValue();
  if (defaultValue.HasValue()) {
    // The option's id; a default that names no option is kept as it stands.
    TQVSchemaFieldDefinitionOption* option = options.GetOptions().FindDefault(defaultValue.GetText());
    // The value holds an option id, not its caption, because GetDisplayText looks the caption up
    // by id.
    GetSchemaFieldDefinitionOptionID().SetAsString(option ? option->GetSchemaFieldDefinitionOptionID().GetText()
                                                          : defaultValue.GetText());
  } else {
    GetSchemaFieldDefinitionOptionID().Clear();
  }
}

// Turns the stored id into the option's caption. An id that matches no option of the definition
// shows as empty text, although it still counts as an answer in RequiredCheck.
std::string TQVSchemaInstanceValueOptionID::GetDisplayText(TQVSchemaFieldDefinition& definition) {
  auto& options = Require<TQVOptionSchemaFieldDefinition>(definition).GetOptions();
  const std::string id = GetSchemaFieldDefinitionOptionID().GetText();
  if (id.empty()) return {};
  TQVSchemaFieldDefinitionOption* option = options.FindByKeyAs<TQVSchemaFieldDefinitionOption>(id);
  return option != nullptr ? option->GetOptionValue().GetAsString() : std::string();
}

void TQVSchemaInstanceValueOptionID::ValidateForField(TQVSchemaField& field, TQVSchemaFieldDefinition& definition) {
  Require<TQVOptionSchemaFieldDefinition>(definition);
  RequiredCheck(field, definition);
}

// ---- Numbers ----------------------------------------------------------------------------------------

void TQVSchemaInstanceValueInteger::SetDefault(TQVSchemaFieldDefinition& definition) {
  TQVStringProperty& defaultValue = Require<TQVNumericSchemaFieldDefinition>(definition).GetDefaultValue();
  if (defaultValue.HasValue()) {
    // StrToInt raises on a default that is no integer; when called from AddValue, that leads to
    // its catch block and no value is added.
    GetIntegerValue().SetAsInteger(StrToInt(defaultValue.GetText()));
  } else {
    GetIntegerValue().Clear();
  }
}

std::string TQVSchemaInstanceValueInteger::GetDisplayText(TQVSchemaFieldDefinition& definition) {
  auto& numeric = Require<TQVNumericSchemaFieldDefinition>(definition);
  // Tested before reading the number so that an unanswered field shows nothing, while a stored 0
  // is still shown as a number.
  if (!GetIntegerValue().HasValue()) return {};
  const int value = GetIntegerValue().GetAsInteger();
  const std::string pattern = numeric.GetNumericFieldFormat().GetText();
  // The definition's format pattern is used when it has one; otherwise the plain integer text is
  // shown.
  return pattern.empty() ? IntToStr(value) : FormatFloat(pattern, value, FormatSettings());
}

void TQVSchemaInstanceValueInteger::ValidateForField(TQVSchemaField& field, TQVSchemaFieldDefinition& definition) {
  Require<TQVNumericSchemaFieldDefinition>(definition);
  RequiredCheck(field, definition);
  // An optional field left blank has no number to compare, so the range is tested only for an
  // actual value.
  if (GetIntegerValue().HasValue())
    CheckRange(*this, GetIntegerValue().GetAsInteger(), definition, SErrorIntegerValueOutOfRange);
}

void TQVSchemaInstanceValueDecimal::SetDefault(TQVSchemaFieldDefinition& definition) {
  TQVStringProperty& defaultValue = Require<TQVNumericSchemaFieldDefinition>(definition).GetDefaultValue();
  if (defaultValue.HasValue()) {
    // Parsed with the current FormatSettings, so the default's decimal separator is the locale's;
    // nothing here swaps "." for it as ReadDecimal does.
    GetDecimalValue().SetAsFloat(static_cast<double>(StrToFloat(defaultValue.GetText(), FormatSettings())));
  } else {
    GetDecimalValue().Clear();
  }
}

std::string TQVSchemaInstanceValueDecimal::GetDisplayText(TQVSchemaFieldDefinition& definition) {
  auto& numeric = Require<TQVNumericSchemaFieldDefinition>(definition);
  if (!GetDecimalValue().HasValue()) return {};
  const double value = GetDecimalValue().GetAsFloat();
  const std::string pattern = numeric.GetNumericFieldFormat().GetText();
  return pattern.empty() ? FloatToStr(value, FormatSettings()) : FormatFloat(pattern, value, FormatSettings());
}

void TQVSchemaInstanceValueDecimal::ValidateForField(TQVSchemaField& field, TQVSchemaFieldDefinition& definition) {
  Require<TQVNumericSchemaFieldDefinition>(definition);
  RequiredCheck(field, definition);
  // Same guard as for integers: without a value there is nothing to hold against the bounds.
  if (GetDecimalValue().HasValue())
    CheckRange(*this, GetDecimalValue().GetAsFloat(), definition, SErrorDecimalValueOutOfRange);
}

// ---- Dates ------------------------------------------------------------------------------------------

void TQVSchemaInstanceValueDate::SetDefault(TQVSchemaFieldDefinition& definition) {
  // The default is handled in three steps: empty clears the value, a text DefaultDateAsISO can
  // resolve is stored as the ISO text it returns, and any other text must itself be a strict ISO
  // date.
  const std::string text = definition.GetDefaultValue().GetText();
  if (text.empty()) {
    GetDateValue().Clear();
    return;
  }
  std::string iso = DefaultDateAsISO(text);
  if (iso.empty()) {
    // Called for its exception alone, the parsed result being dropped. Once it returns, the text
    // is known to be valid ISO and can be stored unchanged.
    ParseISODateTimeStrict(text);  // raises the conversion error
    iso = text;
  }
  // Writes the ISO text straight to the attribute that GetDateValue reads, without going through
  // the property.
  Parser().SetAttribute("datevalue", iso);
}

std::string TQVSchemaInstanceValueDate::GetDisplayText(TQVSchemaFieldDefinition&) {
  return GetDateValue().HasValue() ? GetDateValue().GetDisplayText() : std::string();
}

// ---- Check lists ------------------------------------------------------------------------------------

void TQVSchemaInstanceValueCheckList::ClearCache() {
  // Destroys the list, so a reference obtained from GetOptionValues must not be kept across this
  // call. The next GetOptionValues makes a new list.
  FOptionValues.reset();
  TQVSchemaInstanceValue::ClearCache();
}

TQVSchemaInstanceOptionValueList& TQVSchemaInstanceValueCheckList::GetOptionValues() {
  if (FOptionValues == nullptr)
    FOptionValues = TQVSchemaInstanceOptionValueList::Create(*this, lsBuildAll, "qn:schemainstanceoptionvalue");
  return *FOptionValues;
}

// Makes an option value tied to this value by its id and hands it to the list. The list owns it
// afterwards, so the returned reference comes from the list and not from the moved pointer.
TQVSchemaInstanceOptionValue& TQVSchemaInstanceValueCheckList::AddOptionValue() {
  TQVSchemaInstanceOptionValueList& list = GetOptionValues();
  const std::string id = GetSchemaInstanceValueID().GetAsString();
  std::unique_ptr<TQVSchemaInstanceOptionValue> optionValue = TQVSchemaInstanceOptionValue::CreateNewChild(*this);
  optionValue->GetSchemaInstanceValueID().SetAsString(id);
  const int index = list.Add(std::move(optionValue));
  return list.GetItem(index);
}

// Unticked options stay in the list marked as deleted, so Count() may be higher than the number
// ticked: three entries with one deleted give 2.
int TQVSchemaInstanceValueCheckList::GetSelectedCount() {
  TQVSchemaInstanceOptionValueList& list = GetOptionValues();
  int count = 0;
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean()) ++count;
  return count;
}

// Joins the captions of the ticked options in list order. Deleted entries, entries without an id
// and ids unknown to the definition are left out.
std::string TQVSchemaInstanceValueCheckList::GetDisplayText(TQVSchemaFieldDefinition& definition) {
  auto& options = Require<TQVCheckListSchemaFieldDefinition>(definition).GetOptions();
  TQVSchemaInstanceOptionValueList& list = GetOptionValues();
  std::string text;
  for (int i = 0; i < list.Count(); ++i) {
    TQVSchemaInstanceOptionValue& ticked = list.GetItem(i);
    if (ticked.GetIsDeleted().GetAsBoolean()) continue;
    const std::string id = ticked.GetSchemaFieldDefinitionOptionID().GetText();
    if (id.empty()) continue;
    TQVSchemaFieldDefinitionOption* option = options.FindByKeyAs<TQVSchemaFieldDefinitionOption>(id);
    if (option == nullptr) continue;
    // Tests the text and not the loop index, so skipped entries leave no stray separator: "Red", a
    // deleted entry and "Blue" give "Red, Blue".
    if (!text.empty()) text += ", ";
    text += option->GetOptionValue().GetAsString();
  }
  return text;
}

// RequiredCheck would pass every check list, since the class has no value property. The number of
// ticked options is tested in its place, so a list whose entries are all deleted counts as
// unanswered.
void TQVSchemaInstanceValueCheckList::ValidateForField(TQVSchemaField& field, TQVSchemaFieldDefinition& definition) {
  Require<TQVCheckListSchemaFieldDefinition>(definition);
  if (field.GetIsRequired().GetAsBoolean() && GetSelectedCount() == 0)
    throw EQuarnelError(Format(Translate(SErrorCheckListValueRequired), {DisplayName(definition)}));
}

// ---- Factory and list -------------------------------------------------------------------------------

const TQVDataObjectClass& TQVSchemaInstanceValueFactory::GetClassForNode(const TQVDataParser& parser) {
  return GetClassForFieldType(parser.GetAttributeAsInteger("schemafieldtypeid", true, 0));
}

const TQVDataObjectClass& TQVSchemaInstanceValueFactory::GetClassForFieldType(int fieldType) {
  // Radio groups and dropdown boxes share one class because both store an option id. A type
  // without a case gets the base class, which has no value property and so passes validation. A
  // new value class needs a case here and a branch in PassesInPlace if it is to be checked without
  // its object.
  switch (fieldType) {
    case sftShortText: return TQVSchemaInstanceValueShortText::ClassInfo;
    case sftLongText: return TQVSchemaInstanceValueLongText::ClassInfo;
    case sftCheckBox: return TQVSchemaInstanceValueBit::ClassInfo;
    case sftRadioGroup:
    case sftDropdownBox: return TQVSchemaInstanceValueOptionID::ClassInfo;
    case sftInteger: return TQVSchemaInstanceValueInteger::ClassInfo;
    case sftNumeric: return TQVSchemaInstanceValueDecimal::ClassInfo;
    case sftDateTime: return TQVSchemaInstanceValueDate::ClassInfo;
    case sftCheckList: return TQVSchemaInstanceValueCheckList::ClassInfo;
    case sftSequence: return TQVSchemaInstanceValueSequence::ClassInfo;
    default: return TQVSchemaInstanceValue::ClassInfo;
  }
}

// Chooses the class for each element from its own field type and ignores the list's general item
// class, so GetItem yields the typed subclass whose virtual methods the callers rely on.
const TQVDataObjectClass& TQVSchemaInstanceValueList::GetItemClassForNode(const TQVDataParser& itemParser,
                                                                          const TQVDataObjectClass&) const {
  return TQVSchemaInstanceValueFactory::GetClassForNode(itemParser);
}

void TQVSchemaInstanceValueList::BuildKeyIndex() {
  TQVDataObjectList::BuildKeyIndex();
  BuildDefinitionIndex();
}

// The definition index stores positions, so it is dropped together with the key index; the next
// lookup rebuilds it from the current elements.
void TQVSchemaInstanceValueList::ClearKeyIndex() {
  TQVDataObjectList::ClearKeyIndex();
  FDefinitionIndex.reset();
}

void TQVSchemaInstanceValueList::BuildDefinitionIndex() {
  if (FDefinitionIndex != nullptr) return;
  // Filled in a local and stored only at the end, so an exception on the way leaves no partial
  // index that later lookups would take as complete.
  auto index = std::make_unique<std::unordered_map<std::string, int>>();
  const int count = Count();
  index->reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    // The elements' own attributes where the list keeps them (no parser per item).
    const TXMLNode* node = ListParser().ItemNode(i);
    // emplace does not replace an existing key, so the first value wins for a repeated definition:
    // ids A, B, A give A at 0 and B at 1.
    index->emplace(node ? node->GetAttribute("schemafielddefinitionid")
                        : ListParser().GetItemParser(i)->GetAttribute("schemafielddefinitionid"),
                   i);
  }
  FDefinitionIndex = std::move(index);
}

// Works on positions only and makes no value object, which lets Validate look at the element
// first. The view is copied to a std::string because the map's find takes its key type.
int TQVSchemaInstanceValueList::IndexOfDefinitionID(std::string_view definitionId) {
  BuildDefinitionIndex();
  const auto found = FDefinitionIndex->find(std::string(definitionId));
  return found != FDefinitionIndex->end() ? found->second : -1;
}

// Wraps just the matching element into its object; the other items are not touched.
TQVSchemaInstanceValue* TQVSchemaInstanceValueList::FindByDefinitionID(std::string_view definitionId) {
  const int index = IndexOfDefinitionID(definitionId);
  return index >= 0 ? &GetItem(index) : nullptr;
}

// ---- Instances --------------------------------------------------------------------------------------

void TQVSchemaInstance::ClearCache() {
  // Both lists are owned here and destroyed by this call, so references from GetValues do not
  // survive it.
  FValues.reset();
  FDocuments.reset();
  TQVDataObject::ClearCache();
}

TQVSchemaInstanceValueList& TQVSchemaInstance::GetValues() {
  if (FValues == nullptr) FValues = TQVSchemaInstanceValueList::Create(*this, lsBuildAll, "qn:schemainstancevalue");
  return *FValues;
}

// Creates the value, fills in ids, type and default, and only then adds it to the list. No search
// is made here for an existing answer to the definition; a caller who wants one answer per field
// should try FindValueByDefinition first, as lookups return the first match.
TQVSchemaInstanceValue& TQVSchemaInstance::AddValue(TQVSchemaFieldDefinition& definition) {
  TQVSchemaInstanceValueList& values = GetValues();
  const int definitionType = definition.GetSchemaFieldTypeID().GetAsInteger();
  const TQVDataObjectClass& cls = TQVSchemaInstanceValueFactory::GetClassForFieldType(definitionType);
  const std::string instanceId = GetSchemaInstanceID().GetAsString();
  std::unique_ptr<TQVSchemaInstanceValue> value = TQVDataObject::As<TQVSchemaInstanceValue>(cls.CreateNewChild(*this));
  try {
    value->GetSchemaInstanceID().SetAsString(instanceId);
    value->GetSchemaFieldDefinitionID().SetAsString(definition.GetSchemaFieldDefinitionID().GetAsString());
    const int classType = value->GetClassFieldType();
    // The class's own type wins over the definition's. A radio group definition therefore gets a
    // value marked sftDropdownBox, which the factory maps back to the same class on reading. The
    // base class returns -1, so the definition's type is kept.
    value->GetSchemaFieldTypeID().SetAsInteger(classType >= 0 ? classType : definitionType);
    // The last step that fills the value, and the one that can fail on the definition's contents,
    // for example a wrong definition class or a default that is no number.
    value->SetDefault(definition);
  } catch (...) {
    // A default that cannot be read leaves no half-made value in the instance.
    value->Detach();
    throw;
  }
  // Ownership passes to the list, leaving value empty, so the result is fetched again by its
  // index.
  const int index = values.Add(std::move(value));
  return values.GetItem(index);
}

TQVSchemaInstanceValue* TQVSchemaInstance::FindValueByDefinition(TQVSchemaFieldDefinition& definition) {
  return FindValueByDefinitionID(definition.GetSchemaFieldDefinitionID().GetAsString());
}

TQVSchemaInstanceValue* TQVSchemaInstance::FindValueByDefinitionID(std::string_view definitionId) {
  return GetValues().FindByDefinitionID(definitionId);
}

namespace {

// What the value's property reads as a number: the attribute's integer, or its float with "."
// read as the locale's separator; false where the property would raise.
bool ReadInteger(const std::string& text, double& number) {
  // number is written only on success; a false result makes PassesInPlace fail and leaves the
  // error to the value object.
  int value = 0;
  if (!TryStrToInt(text, value)) return false;
  number = value;
  return true;
}

bool ReadDecimal(std::string text, double& number) {
  // With a comma as the locale's separator, "1.5" becomes "1,5" before parsing. The text is taken
  // by value, so the caller's copy keeps its form.
  const char separator = FormatSettings().DecimalSeparator;
  if (separator != '.')
    for (char& c : text)
      if (c == '.') c = separator;
  Extended value = 0;
  if (!TryStrToFloat(text, value, FormatSettings())) return false;
  number = static_cast<double>(value);
  return true;
}

// A bound of the definition as its property's GetAsFloat reads it, its text read once; false
// without one. A text the property cannot read raises as the property does.
bool ReadBound(TQVFloatProperty& bound, double& value) {
  // An empty bound means no limit, and value is then left unset; callers must test the result
  // before they compare.
  const std::string text = bound.GetText();
  if (text.empty()) return false;
  if (!ReadDecimal(text, value)) value = bound.GetAsFloat();
  return true;
}

// Must agree with CheckLength, including the pass for an empty text. A pass here skips the object,
// so a looser test would hide an error that CheckLength would raise.
bool WithinLength(const std::string& text, TQVSchemaFieldDefinition& definition) {
  if (text.empty()) return true;
  const int length = Utf8CharacterCount(text);
  double bound = 0;
  if (ReadBound(definition.GetMinimum(), bound) && length < bound) return false;
  return !(ReadBound(definition.GetMaximum(), bound) && length > bound);
}

// Must agree with CheckRange in the same way, with both bounds inclusive.
bool WithinRange(double number, TQVSchemaFieldDefinition& definition) {
  double bound = 0;
  if (ReadBound(definition.GetMinimum(), bound) && number < bound) return false;
  return !(ReadBound(definition.GetMaximum(), bound) && number > bound);
}

// The field type as the value list reads it to pick the class; false where that read raises.
bool ReadFieldType(const TXMLNode& value, int& type) {
  const std::string text = value.GetAttribute("schemafieldtypeid");
  // An absent type counts as 0, the same default GetClassForNode uses, so both pick the same
  // class.
  type = 0;
  return text.empty() || TryStrToInt(text, type);
}

// True when the value element, read in place, passes what its class's ValidateForField checks;
// false when it fails or cannot be told so (then the value object is made and raises the
// message itself).
bool PassesInPlace(const TXMLNode& value, TQVSchemaField& field, TQVSchemaFieldDefinition& definition) {
  int type = 0;
  if (!ReadFieldType(value, type)) return false;
  const TQVDataObjectClass& cls = TQVSchemaInstanceValueFactory::GetClassForFieldType(type);
  // Called only when the text is empty, so the field's flag is not read for an answered value.
  const auto required = [&field] { return field.GetIsRequired().GetAsBoolean(); };
  // The required check over the class's value attribute.
  const auto answered = [&](const char* attribute, std::string& text) {
    // Fills text for the tests that follow it, which is why answered stands before the length and
    // range tests in each && chain.
    text = value.GetAttribute(attribute);
    return !text.empty() || !required();
  };
  std::string text;
  // Example for an integer with bounds 1 and 10: "12" is read as 12, WithinRange gives false, and
  // Validate then makes the object, whose CheckRange raises the out of range message.
  double number = 0;
  if (&cls == &TQVSchemaInstanceValueShortText::ClassInfo)
    return dynamic_cast<TQVShortTextSchemaFieldDefinition*>(&definition) && answered("shorttextvalue", text) &&
           WithinLength(text, definition);
  if (&cls == &TQVSchemaInstanceValueLongText::ClassInfo)
    return dynamic_cast<TQVLongTextSchemaFieldDefinition*>(&definition) && answered("longtextvalue", text) &&
           WithinLength(text, definition);
  if (&cls == &TQVSchemaInstanceValueSequence::ClassInfo) return answered("shorttextvalue", text);
  if (&cls == &TQVSchemaInstanceValueBit::ClassInfo) return answered("bitvalue", text);
  if (&cls == &TQVSchemaInstanceValueDate::ClassInfo) return answered("datevalue", text);
  if (&cls == &TQVSchemaInstanceValueOptionID::ClassInfo)
    return dynamic_cast<TQVOptionSchemaFieldDefinition*>(&definition) && answered("schemafielddefinitionoptionid", text);
  if (&cls == &TQVSchemaInstanceValueInteger::ClassInfo)
    return dynamic_cast<TQVNumericSchemaFieldDefinition*>(&definition) && answered("integervalue", text) &&
           (text.empty() || (ReadInteger(text, number) && WithinRange(number, definition)));
  if (&cls == &TQVSchemaInstanceValueDecimal::ClassInfo)
    return dynamic_cast<TQVNumericSchemaFieldDefinition*>(&definition) && answered("decimalvalue", text) &&
           (text.empty() || (ReadDecimal(text, number) && WithinRange(number, definition)));
  // Check lists count their ticked children through the object.
  return &cls == &TQVSchemaInstanceValue::ClassInfo;
}

}  // namespace

// Failure is reported by exception, on the first bad value in page and field order; the only
// normal result is true.
bool TQVSchemaInstance::Validate(TQVSchema& schema, TQVSchemaFieldDefinitions& definitions) {
  TQVSchemaInstanceValueList& values = GetValues();
  TQVSchemaPageList& pages = schema.GetPages();
  for (int p = 0; p < pages.Count(); ++p) {
    TQVSchemaPage& page = pages.GetItem(p);
    // Hidden pages and, below, hidden fields are passed over, so a required field the user cannot
    // see does not block the instance.
    if (!page.IsShown()) continue;
    TQVSchemaFieldList& fields = page.GetFields();
    for (int f = 0; f < fields.Count(); ++f) {
      TQVSchemaField& field = fields.GetItem(f);
      if (!field.IsShown()) continue;
      const std::string definitionId = field.GetSchemaFieldDefinitionID().GetText();
      const int index = values.IndexOfDefinitionID(definitionId);
      if (index < 0) continue;
      // A value without an object yet is checked on its element; only one that fails (or that
      // the element alone cannot tell) is made into its object, which raises the message.
      const TXMLNode* node = values.UnwrappedItemNode(index);
      TQVSchemaFieldDefinition* definition = definitions.FindByID(definitionId);
      int type = 0;
      if (definition == nullptr) {
        // Making the object reads its field type, which may raise.
        if (node == nullptr || !ReadFieldType(*node, type)) values.GetItem(index);
        continue;
      }
      // A null node means the element cannot be tested in place, so the check goes to the value
      // object.
      if (node != nullptr && PassesInPlace(*node, field, *definition)) continue;
      values.GetItem(index).ValidateForField(field, *definition);
    }
  }
  return true;
}
