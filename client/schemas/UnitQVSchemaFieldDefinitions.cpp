/*
 * Turns schema field definition elements into objects of a class chosen by field type, and gives
 * them validation, display texts, options and generated field names. The type number works in both
 * directions: schemafieldtypeid selects the class when an element is read, and the class writes
 * its own number back before XML is produced. Option and definition lists are made on first use,
 * held by their owner and dropped by ClearCache, which ends any reference to the list. Definition
 * ids are found through a hash of list positions, field names by a scan.
 */
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"

#include "client/schemas/UnitSchemaDefaultValues.h"

#include <algorithm>

#include "GLOBAL/GlobalStringUtilities.h"
#include "platform/rtl/SysUtils.h"

const TQVDataObjectClass TQVSchemaFieldDefinitionOption::ClassInfo =
    TQVDataObjectClass::Of<TQVSchemaFieldDefinitionOption>("TQVSchemaFieldDefinitionOption")
        .WithElementName("qn:schemafielddefinitionoption");

// Statics in one source file are initialised in the order they are defined, so the item class has
// to stay above the list class that refers to it.
const TQVDataObjectListClass TQVSchemaFieldDefinitionOptionList::ClassInfo =
    TQVDataObjectListClass::Of<TQVSchemaFieldDefinitionOptionList>("TQVSchemaFieldDefinitionOptionList")
        .WithItemClass(TQVSchemaFieldDefinitionOption::ClassInfo);

const TQVDataObjectClass TQVSchemaFieldDefinition::ClassInfo =
    TQVDataObjectClass::Of<TQVSchemaFieldDefinition>("TQVSchemaFieldDefinition")
        .WithElementName("qn:schemafielddefinition");

// The registered name is the class name itself, by way of #Name. No element name is given here,
// because the field types share qn:schemafielddefinition and are told apart by schemafieldtypeid.
#define QV_SCHEMA_DEFINITION_CLASS(Name) \
  const TQVDataObjectClass Name::ClassInfo = TQVDataObjectClass::Of<Name>(#Name);

QV_SCHEMA_DEFINITION_CLASS(TQVStringSchemaFieldDefinition)
QV_SCHEMA_DEFINITION_CLASS(TQVShortTextSchemaFieldDefinition)
QV_SCHEMA_DEFINITION_CLASS(TQVLongTextSchemaFieldDefinition)
QV_SCHEMA_DEFINITION_CLASS(TQVStatementSchemaFieldDefinition)
QV_SCHEMA_DEFINITION_CLASS(TQVCheckboxSchemaFieldDefinition)
QV_SCHEMA_DEFINITION_CLASS(TQVDateTimeSchemaFieldDefinition)
QV_SCHEMA_DEFINITION_CLASS(TQVNumericSchemaFieldDefinition)
QV_SCHEMA_DEFINITION_CLASS(TQVSequenceSchemaFieldDefinition)
QV_SCHEMA_DEFINITION_CLASS(TQVAttachmentSchemaFieldDefinition)
QV_SCHEMA_DEFINITION_CLASS(TQVOptionSchemaFieldDefinition)
QV_SCHEMA_DEFINITION_CLASS(TQVRadioGroupSchemaFieldDefinition)
QV_SCHEMA_DEFINITION_CLASS(TQVDropdownBoxSchemaFieldDefinition)
QV_SCHEMA_DEFINITION_CLASS(TQVCheckListSchemaFieldDefinition)

#undef QV_SCHEMA_DEFINITION_CLASS

const TQVDataObjectListClass TQVSchemaFieldDefinitionList::ClassInfo =
    TQVDataObjectListClass::Of<TQVSchemaFieldDefinitionList>("TQVSchemaFieldDefinitionList")
        .WithItemClass(TQVSchemaFieldDefinition::ClassInfo);

const TQVDataObjectClass TQVSchemaFieldDefinitions::ClassInfo =
    TQVDataObjectClass::Of<TQVSchemaFieldDefinitions>("TQVSchemaFieldDefinitions")
        .WithElementName("qn:schemafielddefinitions");

const TQVSchemaFieldDefinitionFactory GQVSchemaFieldDefinitionFactory;

namespace {

// Plain range tests keep the result independent of the locale, and a byte outside ASCII fails both
// this test and the digit test.
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// ---- Options ----------------------------------------------------------------------------------------

TQVSchemaFieldDefinitionOption* TQVSchemaFieldDefinitionOptionList::FindDefault(const std::string& defaultValue) {
  if (defaultValue.empty()) return nullptr;
  std::vector<TDefaultOptionChoice> choices;
  const int count = Count();
  // Deleted options are kept in the choices so that each position in the vector equals the
  // position in this list. Skipping one would make the index returned below point at the wrong
  // option.
  for (int i = 0; i < count; ++i) {
    TQVSchemaFieldDefinitionOption& option = GetItem(i);
    choices.push_back({option.GetSchemaFieldDefinitionOptionID().GetText(), option.GetOptionValue().GetAsString()});
  }
  const int index = DefaultOptionIndex(defaultValue, choices);
  return index >= 0 ? &GetItem(index) : nullptr;
}

TQVSchemaFieldDefinitionOption* TQVSchemaFieldDefinitionOptionList::FindByValue(std::string_view text) {
  const int count = Count();
  for (int i = 0; i < count; ++i) {
    TQVSchemaFieldDefinitionOption& option = GetItem(i);
    if (option.GetOptionValue().GetAsString() == text) return &option;
  }
  return nullptr;
}

// ---- TQVSchemaFieldDefinition -----------------------------------------------------------------------

void TQVSchemaFieldDefinition::ClearCache() {
  // Destroys the list, so a reference obtained from GetOptions must not be used after this. The
  // next GetOptions call makes a new one.
  FOptions.reset();
  TQVDataObject::ClearCache();
}

std::string TQVSchemaFieldDefinition::GetXML() const {
  // Although the method is const, it changes the element: the type attribute is overwritten with
  // the class's number before the inherited method produces the text.
  Parser().SetAttributeAsInteger("schemafieldtypeid", GetClassFieldType());
  return TQVDataObject::GetXML();
}

std::string TQVSchemaFieldDefinition::GetRequestXML() const {
  Parser().SetAttributeAsInteger("schemafieldtypeid", GetClassFieldType());
  return TQVDataObject::GetRequestXML();
}

std::string TQVSchemaFieldDefinition::GetUpdateXML() const {
  Parser().SetAttributeAsInteger("schemafieldtypeid", GetClassFieldType());
  return TQVDataObject::GetUpdateXML();
}

void TQVSchemaFieldDefinition::InitNewChild(TQVDataObject& parent) {
  TQVDataObject::InitNewChild(parent);
  // Written after the inherited set-up. The call is virtual, so subclasses need only override
  // GetClassFieldType to get the right number.
  Parser().SetAttributeAsInteger("schemafieldtypeid", GetClassFieldType());
}

void TQVSchemaFieldDefinition::ChangeKeyValue(TQVStringProperty& keyProperty, std::string_view newValue) {
  // The old id is copied before the inherited call replaces it. Without the rewrite, attributes
  // that name this definition by its old id would refer to an id that is gone. An empty old id is
  // skipped, as nothing can refer to it.
  const std::string oldValue = keyProperty.GetAsString();
  if (!oldValue.empty()) Parser().ReplaceAttributeValues("autonameschemafielddefinitionid", oldValue, newValue);
  TQVDataObject::ChangeKeyValue(keyProperty, newValue);
}

// Reports the first broken rule by raising, and so returns true or not at all. Callers have to
// handle the exception rather than test for false.
bool TQVSchemaFieldDefinition::Validate() {
  const std::string name = GetFieldName().GetAsString();
  if (!IsValidSchemaFieldName(name)) throw EQuarnelError(Format(Translate(SErrorInvalidFieldName), {name}));
  if (GetDisplayName().GetAsString().empty()) throw EQuarnelError(Translate(SErrorInvalidDisplayName));

  TQVFloatProperty& minimum = GetMinimum();
  TQVFloatProperty& maximum = GetMaximum();
  TQVFloatProperty& minimumTarget = GetMinimumTarget();
  TQVFloatProperty& maximumTarget = GetMaximumTarget();
  // A limit counts only when it has a value, so one-sided ranges are accepted, and equal limits
  // pass because only a strictly greater minimum is refused.
  if (minimum.HasValue() && maximum.HasValue() && minimum.GetAsFloat() > maximum.GetAsFloat())
    throw EQuarnelError(Translate(SErrorMinimumGreaterThanMaximum));
  if (minimumTarget.HasValue() && maximumTarget.HasValue() && minimumTarget.GetAsFloat() > maximumTarget.GetAsFloat())
    throw EQuarnelError(Translate(SErrorMinimumTargetGreaterThanMaximum));
  const auto outOfRange = [&](TQVFloatProperty& a, TQVFloatProperty& b, bool less) {
    if (!a.HasValue() || !b.HasValue()) return false;
    return less ? a.GetAsFloat() < b.GetAsFloat() : a.GetAsFloat() > b.GetAsFloat();
  };
  // All four pairs are needed because either target or either limit may be set alone. With a
  // minimum of 0 and just a maximum target of -5, the second test is the one that fails; with a
  // maximum of 10 and just a minimum target of 12, it is the last.
  if (outOfRange(minimumTarget, minimum, true) || outOfRange(maximumTarget, minimum, true) ||
      outOfRange(maximumTarget, maximum, false) || outOfRange(minimumTarget, maximum, false))
    throw EQuarnelError(Translate(SErrorTargetOutOfRange));

  if (GetSchemaFieldTypeID().GetAsInteger() != GetClassFieldType())
    throw ESchemaFieldTypeMismatch(Translate(SErrorSchemaFieldTypesDoNotMatch));
  return true;
}

TQVSchemaFieldDefinitionOptionList& TQVSchemaFieldDefinition::GetOptions() {
  if (FOptions == nullptr)
    FOptions = TQVSchemaFieldDefinitionOptionList::Create(*this, lsBuildAll, "qn:schemafielddefinitionoption");
  return *FOptions;
}

int TQVSchemaFieldDefinition::GetNextOptionSortOrder() {
  TQVSchemaFieldDefinitionOptionList& options = GetOptions();
  // The flag lets the first live option set the starting value, so negative orders work: a single
  // option at -5 gives -4, where starting from 0 would give 1. Live orders 1 and 3 with a deleted
  // 7 give 4, and no live options give 1.
  int greatest = 0;
  bool any = false;
  for (int i = 0; i < options.Count(); ++i) {
    TQVSchemaFieldDefinitionOption& option = options.GetItem(i);
    if (option.GetIsDeleted().GetAsBoolean()) continue;
    const int order = option.GetSortOrder().GetAsInteger();
    greatest = any ? std::max(greatest, order) : order;
    any = true;
  }
  return any ? greatest + 1 : 1;
}

// Counts up from 1 until no live option has the text, ignoring case: if "new option 1" is taken,
// the result is "New Option 2". Texts of deleted options may be used again. The loop ends because
// each number gives a different text, so translations of the pattern must keep the %d.
std::string TQVSchemaFieldDefinition::GetNewOptionText() {
  TQVSchemaFieldDefinitionOptionList& options = GetOptions();
  std::vector<std::string> taken;
  for (int i = 0; i < options.Count(); ++i) {
    TQVSchemaFieldDefinitionOption& option = options.GetItem(i);
    if (!option.GetIsDeleted().GetAsBoolean()) taken.push_back(option.GetOptionValue().GetAsString());
  }
  const std::string pattern = Translate(SDefaultOptionValue);
  for (int n = 1;; ++n) {
    const std::string candidate = Format(pattern, {n});
    if (std::none_of(taken.begin(), taken.end(), [&](const std::string& t) { return AnsiSameText(t, candidate); }))
      return candidate;
  }
}

TQVSchemaFieldDefinitionOption& TQVSchemaFieldDefinition::AddOption() {
  TQVSchemaFieldDefinitionOptionList& options = GetOptions();
  // The order and the text are worked out from the options present before the new child is
  // created.
  const int sortOrder = GetNextOptionSortOrder();
  const std::string text = GetNewOptionText();
  const std::string id = GetSchemaFieldDefinitionID().GetAsString();
  std::unique_ptr<TQVSchemaFieldDefinitionOption> option = TQVSchemaFieldDefinitionOption::CreateNewChild(*this);
  option->GetSchemaFieldDefinitionID().SetAsString(id);
  option->GetSortOrder().SetAsInteger(sortOrder);
  option->GetOptionValue().SetAsString(text);
  // Ownership passes to the list here and the local pointer becomes empty, so the option is
  // fetched again by its index for the caller.
  const int index = options.Add(std::move(option));
  return options.GetItem(index);
}

std::string TQVSchemaFieldDefinition::FormatValue(const std::string& text) { return text; }

// ---- Per-type display texts ------------------------------------------------------------------------

std::string TQVCheckboxSchemaFieldDefinition::FormatValue(const std::string& text) {
  return Translate(text == "1" ? SCheckboxYes : SCheckboxNo);
}

std::string TQVDateTimeSchemaFieldDefinition::FormatValue(const std::string& text) {
  if (text.empty()) return {};
  // A non-empty text that cannot be read as a date raises EConvertError instead of being shown as
  // it stands.
  return DateToStr(ParseISODateTimeStrict(text));
}

std::string TQVNumericSchemaFieldDefinition::FormatValue(const std::string& text) {
  if (text.empty()) return {};
  // Reading and formatting use the same settings, so the text must have the user's decimal
  // separator: where that is a comma, "2,5" is read as 2.5.
  const Extended value = StrToFloat(text, FormatSettings());
  return FormatFloat(GetNumericFieldFormat().GetAsString(), value, FormatSettings());
}

std::string TQVOptionSchemaFieldDefinition::FormatValue(const std::string& text) {
  int id = 0;
  if (!TryStrToInt(text, id) || id == -1) return text;
  // Keys are text, so the number is converted back, which also drops leading zeros. The option
  // found is not tested for isdeleted.
  TQVDataObject* option = GetOptions().FindByKey(IntToStr(id));
  if (option == nullptr) return text;
  return static_cast<TQVSchemaFieldDefinitionOption*>(option)->GetOptionValue().GetAsString();
}

// ---- Factory and lists -----------------------------------------------------------------------------

const TQVDataObjectClass& TQVSchemaFieldDefinitionFactory::SelectClass(const TQVDataParser& parser) const {
  return GetClassForNode(parser);
}

const TQVDataObjectClass& TQVSchemaFieldDefinitionFactory::GetClassForNode(const TQVDataParser& parser) {
  // An element without the attribute yields 0 and so becomes a short text definition.
  return GetClassForFieldType(SelectorValue(parser, "schemafieldtypeid"));
}

// A new field type needs a case here, a class whose GetClassFieldType returns the same code, and a
// larger SchemaFieldTypeCount. Until it has a case, its elements get the base class, which shows
// stored text unchanged.
const TQVDataObjectClass& TQVSchemaFieldDefinitionFactory::GetClassForFieldType(int fieldType) {
  switch (fieldType) {
    case sftShortText: return TQVShortTextSchemaFieldDefinition::ClassInfo;
    case sftLongText: return TQVLongTextSchemaFieldDefinition::ClassInfo;
    case sftCheckBox: return TQVCheckboxSchemaFieldDefinition::ClassInfo;
    case sftRadioGroup: return TQVRadioGroupSchemaFieldDefinition::ClassInfo;
    case sftDropdownBox: return TQVDropdownBoxSchemaFieldDefinition::ClassInfo;
    case sftInteger:
    case sftNumeric: return TQVNumericSchemaFieldDefinition::ClassInfo;
    case sftDateTime: return TQVDateTimeSchemaFieldDefinition::ClassInfo;
    case sftCheckList: return TQVCheckListSchemaFieldDefinition::ClassInfo;
    case sftStatement: return TQVStatementSchemaFieldDefinition::ClassInfo;
    case sftAttachment: return TQVAttachmentSchemaFieldDefinition::ClassInfo;
    case sftSequence: return TQVSequenceSchemaFieldDefinition::ClassInfo;
    default: return TQVSchemaFieldDefinition::ClassInfo;
  }
}

// Ignores the item class passed in and decides for each element, so one list can hold different
// definition classes, each with its own FormatValue.
const TQVDataObjectClass& TQVSchemaFieldDefinitionList::GetItemClassForNode(const TQVDataParser& itemParser,
                                                                            const TQVDataObjectClass&) const {
  return TQVSchemaFieldDefinitionFactory::GetClassForNode(itemParser);
}

void TQVSchemaFieldDefinitionList::BuildKeyIndex() {
  if (FIdIndex != nullptr) return;
  // Filled in a local first, so an exception while the keys are read leaves no partial index
  // behind. A later call then starts again from nothing.
  auto index = std::make_unique<std::unordered_map<std::string, int>>();
  const int count = Count();
  index->reserve(static_cast<size_t>(count));
  // The first item of an id wins, as in the inherited index.
  for (int i = 0; i < count; ++i) index->emplace(GetKey(i), i);
  FIdIndex = std::move(index);
}

void TQVSchemaFieldDefinitionList::ClearKeyIndex() {
  TQVDataObjectList::ClearKeyIndex();
  // The map holds positions, which go stale when items move or keys change, so it is dropped whole
  // and the next FindByKey rebuilds it.
  FIdIndex.reset();
}

TQVDataObject* TQVSchemaFieldDefinitionList::FindByKey(std::string_view key) {
  BuildKeyIndex();
  // The map is keyed by std::string and has no lookup by view, hence the temporary copy.
  const auto found = FIdIndex->find(std::string(key));
  return found != FIdIndex->end() ? &GetItem(found->second) : nullptr;
}

// ---- TQVSchemaFieldDefinitions ----------------------------------------------------------------------

void TQVSchemaFieldDefinitions::ClearCache() {
  // The id index belongs to the list and goes with it.
  FDefinitions.reset();
  TQVDataObject::ClearCache();
}

TQVSchemaFieldDefinitionList& TQVSchemaFieldDefinitions::GetDefinitions() {
  if (FDefinitions == nullptr)
    FDefinitions = TQVSchemaFieldDefinitionList::Create(*this, lsBuildAll, "qn:schemafielddefinition");
  return *FDefinitions;
}

int TQVSchemaFieldDefinitions::Add(std::unique_ptr<TQVSchemaFieldDefinition> definition) {
  return GetDefinitions().Add(std::move(definition));
}

TQVSchemaFieldDefinition* TQVSchemaFieldDefinitions::FindByID(std::string_view id) {
  return GetDefinitions().FindByKeyAs<TQVSchemaFieldDefinition>(id);
}

TQVSchemaFieldDefinition* TQVSchemaFieldDefinitions::FindByFieldName(std::string_view name) {
  // The key index covers ids only, so this goes through the list on each call. The wanted name is
  // upper-cased once, ahead of the loop.
  const std::string wanted = UpperCase(name);
  TQVSchemaFieldDefinitionList& list = GetDefinitions();
  for (int i = 0; i < list.Count(); ++i) {
    TQVSchemaFieldDefinition& definition = list.GetItem(i);
    if (UpperCase(definition.GetFieldName().GetAsString()) == wanted) return &definition;
  }
  return nullptr;
}

// ---- Free functions --------------------------------------------------------------------------------

bool IsValidSchemaFieldName(std::string_view name) {
  // The empty test must come first, since name[0] may not be read on an empty view. Length is not
  // checked here.
  if (name.empty() || !IsAsciiLetter(name[0])) return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return IsAsciiLetter(c) || IsAsciiDigit(c); });
}

std::string MakeSchemaFieldName(std::string_view text) {
  std::string result;
  bool capitalise = true;
  for (const char c : text) {
    const bool letter = IsAsciiLetter(c);
    if (letter || IsAsciiDigit(c)) {
      result += (letter && capitalise && c >= 'a') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    // Digits count as non-letters too, so a letter after a digit is raised: "2nd unit-price"
    // becomes "2NdUnitPrice", and then "A2NdUnitPrice" below. Capitals already in the text are
    // kept.
    capitalise = !letter;
  }
  // The prefix goes in before the cut, so it counts towards the limit: 250 digits become "A" and
  // the first 249 of them. A text without ASCII letters or digits stays empty, which
  // IsValidSchemaFieldName refuses.
  if (!result.empty() && !IsAsciiLetter(result[0])) result.insert(0, "A");
  if (result.size() > static_cast<size_t>(MaxSchemaFieldNameLength)) result.resize(MaxSchemaFieldNameLength);
  return result;
}

std::string MakeSchemaFieldNameUnique(std::string_view name, TQVSchemaFieldDefinitions& collection,
                                      const TQVSchemaFieldDefinition* skip) {
  TQVSchemaFieldDefinitionList& list = collection.GetDefinitions();
  std::vector<std::string> taken;
  for (int i = 0; i < list.Count(); ++i) {
    TQVSchemaFieldDefinition& definition = list.GetItem(i);
    // Leaves out the definition being named, so it can keep its present name without clashing with
    // itself. Pass nullptr to compare against the whole collection.
    if (skip != nullptr && definition.IsSameNode(*skip)) continue;
    taken.push_back(definition.GetFieldName().GetAsString());
  }
  const auto clash = [&](const std::string& candidate) {
    return std::find(taken.begin(), taken.end(), candidate) != taken.end();
  };
  std::string candidate(name);
  // The counter is added to the original name, not to the last attempt: with Price and Price1
  // taken, the result is Price2, not Price11. The result can exceed MaxSchemaFieldNameLength by
  // the digits added.
  for (int counter = 1; clash(candidate); ++counter) candidate = Format("%s%d", {std::string(name), counter});
  return candidate;
}

// Only returns the name and does not store it in the definition. "Unit price" gives UnitPrice, or
// UnitPrice1 if another definition already has that.
std::string GenerateSchemaFieldName(const TQVSchemaFieldDefinition* definition, std::string_view displayText,
                                    TQVSchemaFieldDefinitions& collection) {
  return MakeSchemaFieldNameUnique(MakeSchemaFieldName(displayText), collection, definition);
}

bool IsSchemaFieldTypeInSet(int fieldType, unsigned mask) {
  // The range is tested before the shift, because shifting by a negative count or by the full
  // width of the type is undefined. A mask of 24 has bits 3 and 4 set, so it accepts radio groups
  // and dropdown boxes and refuses type 5.
  return fieldType >= 0 && fieldType < SchemaFieldTypeCount && (mask & (1u << fieldType)) != 0;
}

TDateTime ParseISODateTimeStrict(std::string_view text) {
  const TDateTime value = ISOToDateTime(text);
  // ISOToDateTime gives 0 for what it cannot read; 0 itself is 1899-12-30 midnight.
  if (value == 0 && text.substr(0, 10) != "1899-12-30")
    throw EConvertError(Format(SErrorInvalidISODateTime, {std::string(text)}));
  return value;
}
