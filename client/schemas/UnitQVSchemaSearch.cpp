/*
 * Decides how a custom field search clause behaves: which class stands for a field type, which
 * property holds its operand and which operators an attachment clause accepts. The operand follows
 * the clause's operator and, for attachments, its search field, so those are set before the value
 * is reached. Time zone offsets take the current time from one replaceable clock shared by the
 * whole program. Registration links the clause element to the factory, which then picks the class
 * for each node.
 */
#include "client/schemas/UnitQVSchemaSearch.h"

#include <cmath>

#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVDateTime.h"

namespace {

// A function-local static is constructed on first use, so the clock is usable even during the
// static initialization of another source file. Empty means the real time.
std::function<TDateTime()>& Clock() {
  static std::function<TDateTime()> clock;
  return clock;
}

bool IsWithinOperator(int op) { return op == soWithinNextDays || op == soWithinPastDays; }

}  // namespace

TDateTime SchemaSearchNowUTC() { return Clock() ? Clock()() : NowUTC(); }

int CurrentTimeZoneOffsetMinutes() {
  // Read once so that both sides of the subtraction use the same instant.
  const TDateTime utc = SchemaSearchNowUTC();
  // A TDateTime counts days, so the difference times 1440 is minutes: two hours ahead is about
  // 0.08333, giving 120. Rounding matters because the product may come out as 119.9999, which a
  // plain cast would cut to 119.
  return static_cast<int>(std::lround((UTCToLocalDateTime(utc) - utc) * 1440.0));
}

void SetSchemaSearchClock(std::function<TDateTime()> utcNow) { Clock() = std::move(utcNow); }

TQVVariant TQVTimeZoneOffsetProperty::GetDefaultValue() const { return TQVVariant(CurrentTimeZoneOffsetMinutes()); }

int TQVTimeZoneOffsetProperty::GetAsInteger() const {
  // A stored offset wins; without one the present offset is computed on each call and not written
  // back.
  return HasValue() ? FParser->GetAttributeAsInteger(FName, false, 0) : CurrentTimeZoneOffsetMinutes();
}

// The typed clauses below name no element themselves; GetClassForNode selects among them by field
// type.
const TQVDataObjectClass TQVSchemaSearchClause::ClassInfo =
    TQVDataObjectClass::Of<TQVSchemaSearchClause>("TQVSchemaSearchClause").WithElementName("qn:schemasearchclause");
const TQVDataObjectClass TQVSchemaSearchClauseShortText::ClassInfo =
    TQVDataObjectClass::Of<TQVSchemaSearchClauseShortText>("TQVSchemaSearchClauseShortText");
const TQVDataObjectClass TQVSchemaSearchClauseLongText::ClassInfo =
    TQVDataObjectClass::Of<TQVSchemaSearchClauseLongText>("TQVSchemaSearchClauseLongText");
const TQVDataObjectClass TQVSchemaSearchClauseSequence::ClassInfo =
    TQVDataObjectClass::Of<TQVSchemaSearchClauseSequence>("TQVSchemaSearchClauseSequence");
const TQVDataObjectClass TQVSchemaSearchClauseInteger::ClassInfo =
    TQVDataObjectClass::Of<TQVSchemaSearchClauseInteger>("TQVSchemaSearchClauseInteger");
const TQVDataObjectClass TQVSchemaSearchClauseDecimal::ClassInfo =
    TQVDataObjectClass::Of<TQVSchemaSearchClauseDecimal>("TQVSchemaSearchClauseDecimal");
const TQVDataObjectClass TQVSchemaSearchClauseDate::ClassInfo =
    TQVDataObjectClass::Of<TQVSchemaSearchClauseDate>("TQVSchemaSearchClauseDate");
const TQVDataObjectClass TQVSchemaSearchClauseBit::ClassInfo =
    TQVDataObjectClass::Of<TQVSchemaSearchClauseBit>("TQVSchemaSearchClauseBit");
const TQVDataObjectClass TQVSchemaSearchClauseOptionID::ClassInfo =
    TQVDataObjectClass::Of<TQVSchemaSearchClauseOptionID>("TQVSchemaSearchClauseOptionID");
const TQVDataObjectClass TQVSchemaSearchClauseCheckList::ClassInfo =
    TQVDataObjectClass::Of<TQVSchemaSearchClauseCheckList>("TQVSchemaSearchClauseCheckList");
const TQVDataObjectClass TQVSchemaSearchClauseDocument::ClassInfo =
    TQVDataObjectClass::Of<TQVSchemaSearchClauseDocument>("TQVSchemaSearchClauseDocument");
const TQVDataObjectClass TQVSchemaSearch::ClassInfo =
    TQVDataObjectClass::Of<TQVSchemaSearch>("TQVSchemaSearch").WithElementName("qn:schemasearch");

TQVProperty* TQVSchemaSearchClauseDate::ValueProperty() {
  // For "within the next 7 days" the operand is the number 7, not a date. Changing the operator
  // later switches to the other attribute without carrying the old operand over.
  if (IsWithinOperator(GetOperator())) return &GetFloatValue();
  return &GetValue();
}

void TQVSchemaSearchClauseDate::RefreshTimeZoneOffset() {
  TQVTimeZoneOffsetProperty& offset = GetTimeZoneOffset();
  offset.Clear();
  // The default is computed from the clock, not from the stored attribute, so a clause saved with
  // 60 in winter becomes 120 after a summer refresh where clocks move an hour. From then on
  // GetAsInteger returns this stored number.
  offset.SetAsInteger(offset.GetDefaultValue().AsInteger());
}

TQVDateTimeProperty& TQVSchemaSearchClauseDocument::GetDateValueProperty() {
  return GetSearchField().GetValue() == sdfExpirationDate ? GetExpirationDate() : GetEffectiveDate();
}

TQVProperty* TQVSchemaSearchClauseDocument::ValueProperty() {
  // Tested before the operator, so a file name clause uses its text whatever operator is set. The
  // two date fields share one day count property.
  if (GetSearchField().GetValue() == sdfFileName) return &GetFileName();
  if (IsWithinOperator(GetOperator())) return &GetDaysValueProperty();
  return &GetDateValueProperty();
}

TSearchOperatorSet TQVSchemaSearchClauseDocument::AllowedOperators() {
  TQVSchemaSearchClauseDocumentFieldProperty& field = GetSearchField();
  // Needed because GetValue reports an absent field as the effective date, which would otherwise
  // offer the date operators before a field is chosen.
  if (!field.HasValue()) return 0;
  switch (field.GetValue()) {
    case sdfEffectiveDate:
    case sdfExpirationDate:
      // The same set as the date clause; the file name below has the same set as short text.
      return 0x703F;
    case sdfFileName:
      return 0x1FC3;
    default:
      throw EQuarnelError(SUnknownSearchFieldType);
  }
}

const TQVDataObjectClass& TQVSchemaSearchClauseFactory::GetClassForFieldType(int fieldType) {
  switch (fieldType) {
    case sftShortText: return TQVSchemaSearchClauseShortText::ClassInfo;
    case sftLongText: return TQVSchemaSearchClauseLongText::ClassInfo;
    case sftCheckBox: return TQVSchemaSearchClauseBit::ClassInfo;
    case sftRadioGroup:
    case sftDropdownBox: return TQVSchemaSearchClauseOptionID::ClassInfo;
    case sftInteger: return TQVSchemaSearchClauseInteger::ClassInfo;
    case sftNumeric: return TQVSchemaSearchClauseDecimal::ClassInfo;
    case sftDateTime: return TQVSchemaSearchClauseDate::ClassInfo;
    case sftCheckList: return TQVSchemaSearchClauseCheckList::ClassInfo;
    case sftAttachment: return TQVSchemaSearchClauseDocument::ClassInfo;
    case sftSequence: return TQVSchemaSearchClauseSequence::ClassInfo;
    // The base clause still carries the field's id and type but adds no typed value, so a new
    // searchable field type needs its own case above.
    default: return TQVSchemaSearchClause::ClassInfo;
  }
}

const TQVDataObjectClass& TQVSchemaSearchClauseFactory::GetClassForNode(const TQVDataParser& node) {
  return GetClassForFieldType(node.GetAttributeAsInteger("schemafieldtypeid", true, 0));
}

const TQVDataObjectClass& TQVSchemaSearchClauseFactory::GetClassForDefinition(TQVSchemaFieldDefinition& definition) {
  return GetClassForFieldType(definition.GetSchemaFieldTypeID().GetAsInteger());
}

void RegisterSchemaSearchDataObjects() {
  RegisterDataObjectClass(TQVSchemaSearchClause::ClassInfo);
  RegisterDataObjectClass(TQVSchemaSearch::ClassInfo);
  // Only the base clause is registered as a class here; the typed ones are reached through this
  // chooser, which is called with the node to be read.
  TQVSearchClauseFactory::RegisterChooser("qn:schemasearchclause", &TQVSchemaSearchClauseFactory::GetClassForNode);
}
