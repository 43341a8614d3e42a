/*
 * Turns the text of single attributes into typed values, SQL literals and display texts, and back.
 * Typed getters read through the parser and bring in the property's default where the type allows
 * one; the SQL and display methods build on those getters. Because the getters are virtual,
 * overriding one also changes what inherited methods return. Temporary keys come from a
 * replaceable source shared by the whole process and guarded by a mutex, or else from a random
 * generator kept per thread. The property list at the end owns its properties and hands out plain
 * references, so it must outlive their users.
 */
#include "client/core/UnitQVProperties.h"

#include <mutex>
#include <random>

#include "GLOBAL/GlobalStringUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"
#include "client/core/UnitQuarnelTranslationManager.h"

namespace {

constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
constexpr const char* kSQLNull = "NULL";

// A function-local static is built on first call, so temporary keys can be requested even while
// other globals are still being constructed.
std::mutex& IDSourceMutex() {
  static std::mutex mutex;
  return mutex;
}

// Returns a reference to shared state: hold IDSourceMutex for as long as the reference is in use.
std::function<std::string()>& IDSource() {
  static std::function<std::string()> source;
  return source;
}

// Each thread seeds its own engine once, on its first call, so drawing numbers needs no lock.
std::string RandomGUIDText() {
  thread_local std::mt19937_64 engine{[] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }()};
  uint64_t high = engine();
  uint64_t low = engine();
  // Clears bits 12 to 15 and sets them to 4, so the third group starts with the digit 4.
  high = (high & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;  // version 4
  // Forces the top two bits to binary 10, so the fourth group starts with 8, 9, A or B.
  low = (low & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;   // RFC 4122 variant
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  // Appends the lowest count hex digits, highest first. Bits above them are ignored, which is why
  // the callers shift but do not mask: put(0x12345, 4) appends "2345".
  auto put = [&](uint64_t value, int count) {
    for (int shift = (count - 1) * 4; shift >= 0; shift -= 4) text.push_back(digits[(value >> shift) & 0xF]);
  };
  put(high >> 32, 8);
  text.push_back('-');
  put(high >> 16, 4);
  text.push_back('-');
  put(high, 4);
  text.push_back('-');
  put(low >> 48, 4);
  text.push_back('-');
  put(low, 12);
  return text;
}

std::string SQLDateTime(TDateTime value) { return "'" + DateTimeToSQLText(value) + "'"; }

bool IsMidnight(TDateTime value) {
  int hour, minute, second, millisecond;
  DecodeTime(value, hour, minute, second, millisecond);
  return hour == 0 && minute == 0 && second == 0 && millisecond == 0;
}

}  // namespace

// ---- TQVVariant ----------------------------------------------------------------------------------

std::string TQVVariant::AsString() const {
  // std::visit picks the overload for the type now held, so the same default can serve a text, a
  // number or a flag.
  struct TVisitor {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(TUnassigned) const { return {}; }
    std::string operator()(int64_t v) const { return IntToStr(v); }
    std::string operator()(double v) const { return FloatToStr(v); }
    std::string operator()(bool v) const { return v ? "True" : "False"; }
    std::string operator()(const std::string& v) const { return v; }
  };
  return std::visit(TVisitor{}, FValue);
}

int TQVVariant::AsInteger() const {
  struct TVisitor {
    int operator()(std::monostate) const { return 0; }
    int operator()(TUnassigned) const { return 0; }
    int operator()(int64_t v) const { return static_cast<int>(v); }
    int operator()(double v) const { return static_cast<int>(Round(v)); }
    int operator()(bool v) const { return v ? 1 : 0; }
    int operator()(const std::string& v) const { return StrToInt(v); }
  };
  return std::visit(TVisitor{}, FValue);
}

double TQVVariant::AsFloat() const {
  struct TVisitor {
    double operator()(std::monostate) const { return 0; }
    double operator()(TUnassigned) const { return 0; }
    double operator()(int64_t v) const { return static_cast<double>(v); }
    double operator()(double v) const { return v; }
    double operator()(bool v) const { return v ? 1 : 0; }
    double operator()(const std::string& v) const { return static_cast<double>(StrToFloat(v)); }
  };
  return std::visit(TVisitor{}, FValue);
}

// Numbers are compared with zero without rounding, so 0.5 is true here.
bool TQVVariant::AsBoolean() const {
  struct TVisitor {
    bool operator()(std::monostate) const { return false; }
    bool operator()(TUnassigned) const { return false; }
    bool operator()(int64_t v) const { return v != 0; }
    bool operator()(double v) const { return v != 0; }
    bool operator()(bool v) const { return v; }
    bool operator()(const std::string& v) const { return StrToBool(v); }
  };
  return std::visit(TVisitor{}, FValue);
}

// ---- Temporary identifiers ------------------------------------------------------------------------

std::string NewTemporaryID() {
  std::function<std::string()> source;
  {
    std::lock_guard<std::mutex> lock(IDSourceMutex());
    // The source is copied under the lock and called after its release, so a slow source holds up
    // nobody and one that calls SetTemporaryIDSource does not deadlock.
    source = IDSource();
  }
  return source ? source() : RandomGUIDText();
}

void SetTemporaryIDSource(std::function<std::string()> source) {
  std::lock_guard<std::mutex> lock(IDSourceMutex());
  // A NewTemporaryID call that has already copied the old source still finishes with it.
  IDSource() = std::move(source);
}

// ---- TQVProperty -----------------------------------------------------------------------------------

TQVProperty::TQVProperty(TQVDataParser& parser, TQVVariant defaultValue, std::string name)
    : FParser(&parser), FName(std::move(name)), FDefault(std::move(defaultValue)) {}

TQVVariant TQVProperty::GetDefaultValue() const { return FDefault; }
std::string TQVProperty::GetText() const { return FParser->GetAttribute(FName); }
std::string TQVProperty::GetAsSQL() const { return GetText(); }
// Looks at the raw text, not at GetAsString. For TQVIDProperty this matters: asking whether there
// is a key must not create one.
bool TQVProperty::HasValue() const { return !GetText().empty(); }
// Only Null means no default. A default of 0, false or "" counts as one, so an absent integer with
// default 0 is written to SQL as 0, not as NULL.
bool TQVProperty::HasDefault() const { return !FDefault.IsNull(); }
const std::string& TQVProperty::GetName() const { return FName; }
std::string TQVProperty::GetDisplayText() const { return GetText(); }
void TQVProperty::Clear() { FParser->SetAttribute(FName, {}); }

// ---- Strings ---------------------------------------------------------------------------------------

TQVVariant TQVStringProperty::GetDefaultValue() const {
  return HasDefault() ? FDefault : TQVVariant(std::string());
}

// Goes through the virtual GetAsString, so a default ends up in the literal as well.
std::string TQVStringProperty::GetAsSQL() const { return QuoteSQL(GetAsString()); }

std::string TQVStringProperty::GetAsString() const {
  std::string text = GetText();
  // An empty text cannot override a default: after writing "" to a property with default "x",
  // reading gives "x".
  if (text.empty() && HasDefault()) return FDefault.AsString();
  return text;
}

void TQVStringProperty::SetAsString(std::string_view value) { FParser->SetAttribute(FName, value); }

std::string TQVStringProperty::QuoteSQL(std::string_view value) const {
  return value.empty() ? std::string(kSQLNull) : QuotedStr(value);
}

// Although const, this may change the element. GetAsInteger, GetAsSQL and IsTemporaryID all come
// through here, so each of them gives a key to an object that has none. The default is not
// consulted.
std::string TQVIDProperty::GetAsString() const {
  std::string text = GetText();
  if (text.empty()) {
    text = NewTemporaryID();
    // Reading the key of a new object gives it one: the write goes to the element.
    FParser->SetAttribute(FName, text);
  }
  return text;
}

// Gives an unquoted number, so the key must be numeric; test IsTemporaryID first where a GUID is
// possible.
std::string TQVIDProperty::GetAsSQL() const { return IntToStr(GetAsInteger()); }

// A key is temporary when it does not parse as an integer: "42" is not, a GUID is.
bool TQVIDProperty::IsTemporaryID() const {
  int value;
  return !TryStrToInt(GetAsString(), value);
}

int TQVIDProperty::GetAsInteger() const { return StrToInt(GetAsString()); }

std::string TQVForeignIDProperty::GetAsSQL() const {
  // Tests HasValue alone, so a default does not keep an empty reference from becoming NULL.
  return HasValue() ? IntToStr(GetAsInteger()) : std::string(kSQLNull);
}

int TQVForeignIDProperty::GetAsInteger() const { return StrToInt(GetAsString()); }

// Unlike the test in TQVIDProperty this writes nothing, since the inherited GetAsString makes no
// key.
bool TQVForeignIDProperty::IsTemporaryID() const {
  int value;
  return !TryStrToInt(GetAsString(), value);
}

// Turns the no-break spaces at both ends back into ordinary spaces and leaves those inside the
// text alone. One that was at an end before storing also comes back as an ordinary space.
std::string TQVNonTrimmedStringProperty::GetAsString() const {
  // Kept in a named string because the view below points into it.
  const std::string stored = TQVStringProperty::GetAsString();
  std::string_view rest(stored);
  size_t leading = 0;
  while (rest.substr(0, kNoBreakSpace.size()) == kNoBreakSpace) {
    rest.remove_prefix(kNoBreakSpace.size());
    ++leading;
  }
  size_t trailing = 0;
  // The size is tested first because the subtraction would wrap around on a shorter text and
  // substr would throw. The leading loop needs no such test, as its substr starts at 0 and is
  // merely cut short.
  while (rest.size() >= kNoBreakSpace.size() && rest.substr(rest.size() - kNoBreakSpace.size()) == kNoBreakSpace) {
    rest.remove_suffix(kNoBreakSpace.size());
    ++trailing;
  }
  return std::string(leading, ' ') + std::string(rest) + std::string(trailing, ' ');
}

// A text of spaces alone is used up by the leading loop, so the trailing count stays 0 and no
// space is stored twice.
void TQVNonTrimmedStringProperty::SetAsString(std::string_view value) {
  std::string_view rest = value;
  size_t leading = 0;
  while (!rest.empty() && rest.front() == ' ') {
    rest.remove_prefix(1);
    ++leading;
  }
  size_t trailing = 0;
  while (!rest.empty() && rest.back() == ' ') {
    rest.remove_suffix(1);
    ++trailing;
  }
  std::string stored;
  // U+00A0 takes two bytes in UTF-8, so each outer space adds one. Two spaces, "ab" and one space
  // are 5 bytes and become 5 + 2 + 1 = 8.
  stored.reserve(value.size() + leading + trailing);
  for (size_t i = 0; i < leading; ++i) stored.append(kNoBreakSpace);
  stored.append(rest);
  for (size_t i = 0; i < trailing; ++i) stored.append(kNoBreakSpace);
  // Names the base class explicitly; a plain virtual call would come straight back here.
  TQVStringProperty::SetAsString(stored);
}

// Quotes the raw text, so the literal keeps the no-break spaces exactly as the attribute stores
// them.
std::string TQVNonTrimmedStringProperty::GetAsSQL() const { return QuoteSQL(GetText()); }

std::string TQVCompressedStringProperty::GetAsString() const {
  const std::string text = GetText();
  // The default is plain text and must not go through DecodeValue.
  if (text.empty()) return HasDefault() ? FDefault.AsString() : std::string();
  return DecodeValue(text);
}

void TQVCompressedStringProperty::SetAsString(std::string_view value) {
  // Empty input skips the encoder, so it still clears the attribute instead of storing an encoded
  // empty text.
  TQVStringProperty::SetAsString(value.empty() ? std::string() : EncodeValue(value));
}

std::string TQVCompressedStringProperty::GetAsSQL() const {
  const std::string text = GetText();
  if (text.empty()) return QuoteSQL(HasDefault() ? FDefault.AsString() : std::string());
  return QuoteSQL(text);
}

std::string TQVCompressedStringProperty::EncodeValue(std::string_view value) const {
  // A compressor of its own per call, so that worker threads may use the property.
  return EncodeSixBitText(CompressString(value, true));
}

std::string TQVCompressedStringProperty::DecodeValue(std::string_view text) const {
  // Undoes EncodeValue in reverse order, 6-bit text first and then compression; a change to one
  // needs the matching change in the other.
  return ExpandString(DecodeSixBitText(text), true);
}

// ---- Numbers ---------------------------------------------------------------------------------------

TQVVariant TQVIntegerProperty::GetDefaultValue() const { return HasDefault() ? FDefault : TQVVariant(0); }

std::string TQVIntegerProperty::GetAsSQL() const {
  return HasValueOrDefault() ? IntToStr(GetAsInteger()) : std::string(kSQLNull);
}

int TQVIntegerProperty::GetAsInteger() const {
  const bool useDefault = HasDefault();
  // The flag tells the parser whether the third argument is a real default or just a filler 0.
  return FParser->GetAttributeAsInteger(FName, useDefault, useDefault ? FDefault.AsInteger() : 0);
}

void TQVIntegerProperty::SetAsInteger(int value) { FParser->SetAttributeAsInteger(FName, value); }

// Reads the raw text, so a default is ignored. An attribute of "5" has bits 0 and 2 set, and
// IsBitSet(1) is false.
int TQVBitwiseProperty::GetAsInteger() const {
  const std::string text = GetText();
  return text.empty() ? 0 : StrToInt(text);
}

TQVVariant TQVEnumerationProperty::GetDefaultValue() const {
  return HasDefault() ? FDefault : TQVVariant(0);
}

std::string TQVEnumerationProperty::GetAsSQL() const {
  return HasValueOrDefault() ? IntToStr(GetAsInteger()) : std::string(kSQLNull);
}

int TQVEnumerationProperty::GetAsInteger() const {
  const bool useDefault = HasDefault();
  return FParser->GetAttributeAsInteger(FName, useDefault, useDefault ? FDefault.AsInteger() : 0);
}

void TQVEnumerationProperty::SetAsInteger(int value) { FParser->SetAttributeAsInteger(FName, value); }

TQVVariant TQVFloatProperty::GetDefaultValue() const { return HasDefault() ? FDefault : TQVVariant(0.0); }

std::string TQVFloatProperty::GetAsSQL() const {
  // "." whatever the locale: a comma would split the value list of an INSERT.
  return HasValueOrDefault() ? FloatToStrDot(GetAsFloat()) : std::string(kSQLNull);
}

std::string TQVFloatProperty::GetDisplayText() const {
  return HasValueOrDefault() ? FloatToStr(GetAsFloat()) : std::string();
}

double TQVFloatProperty::GetAsFloat() const {
  const bool useDefault = HasDefault();
  return FParser->GetAttributeAsFloat(FName, useDefault, useDefault ? FDefault.AsFloat() : 0.0);
}

void TQVFloatProperty::SetAsFloat(double value) { FParser->SetAttributeAsFloat(FName, value); }

double TQVTimeSpanProperty::GetValueIn(int unit) const {
  const double days = GetAsFloat();
  switch (unit) {
    case ttMinutes: return days * 1440;
    case ttHours: return days * 24;
    case ttDays: return days;
    case ttWeeks: return days / 7;
    case ttMonths: return days / 30;
    case ttYears: return days / 365;
    default: return days;
  }
}

void TQVTimeSpanProperty::SetValueIn(int unit, double amount) {
  // Needs no initial value, as every case either assigns it or throws. 90 minutes become 90 / 1440
  // = 0.0625 days.
  double days;
  switch (unit) {
    case ttMinutes: days = amount / 1440; break;
    case ttHours: days = amount / 24; break;
    case ttDays: days = amount; break;
    case ttWeeks: days = amount * 7; break;
    case ttMonths: days = amount * 30; break;
    case ttYears: days = amount * 365; break;
    default: throw EQuarnelError(SUnhandledTimeType);
  }
  SetAsFloat(days);
}

// ---- Dates -----------------------------------------------------------------------------------------

TQVVariant TQVDateTimeProperty::GetDefaultValue() const {
  // Without a set default the clock is read on every call, so two calls can differ.
  // GetAsUTCDateTime does not use this value; it passes 0.0.
  return HasDefault() ? FDefault : TQVVariant(NowUTC());
}

std::string TQVDateTimeProperty::GetAsSQL() const {
  return HasValueOrDefault() ? SQLDateTime(GetAsUTCDateTime()) : std::string(kSQLNull);
}

std::string TQVDateTimeProperty::GetDisplayText() const {
  if (!HasValueOrDefault()) return {};
  const TDateTime local = GetAsDateTime();
  // Midnight is tested on the local value, so it depends on the time zone: 22:00 UTC shows as a
  // bare date where local time is two hours ahead.
  if (IsMidnight(local)) return FormatDateTime("ddddd", local);
  return FormatDateTime("ddddd tt", local);
}

TDateTime TQVDateTimeProperty::GetAsDateTime() const { return UTCToLocalDateTime(GetAsUTCDateTime()); }

void TQVDateTimeProperty::SetAsDateTime(TDateTime local) { SetAsUTCDateTime(LocalToUTCDateTime(local)); }

TDateTime TQVDateTimeProperty::GetAsUTCDateTime() const {
  const bool useDefault = HasDefault();
  // The default is taken as UTC, so GetAsDateTime shifts it to local time like a stored value.
  return FParser->GetAttributeAsDateTime(FName, useDefault, useDefault ? FDefault.AsFloat() : 0.0);
}

void TQVDateTimeProperty::SetAsUTCDateTime(TDateTime utc) { FParser->SetAttributeAsDateTime(FName, utc); }

std::string TQVDateProperty::GetDisplayText() const {
  return HasValueOrDefault() ? FormatDateTime("ddddd", GetAsDate()) : std::string();
}

// Uses the UTC accessor because it does not convert. Through GetAsDateTime, a date stored as
// midnight would become 19:00 of the day before in a zone five hours behind UTC.
TDateTime TQVDateProperty::GetAsDate() const { return GetAsUTCDateTime(); }

void TQVDateProperty::SetAsDate(TDateTime value) { SetAsUTCDateTime(value); }

// ---- Booleans --------------------------------------------------------------------------------------

TQVVariant TQVBooleanProperty::GetDefaultValue() const { return HasDefault() ? FDefault : TQVVariant(false); }

std::string TQVBooleanProperty::GetAsSQL() const {
  return HasValueOrDefault() ? std::string(GetAsBoolean() ? "1" : "0") : std::string(kSQLNull);
}

std::string TQVBooleanProperty::GetDisplayText() const {
  if (!HasValueOrDefault()) return {};
  return Translate(QVPropertiesNamespace, GetAsBoolean() ? "_CArrayBoolean|Yes" : "_CArrayBoolean|No");
}

bool TQVBooleanProperty::GetAsBoolean() const {
  const bool useDefault = HasDefault();
  // The && keeps a Null default from being converted.
  return FParser->GetAttributeAsBoolean(FName, useDefault, useDefault && FDefault.AsBoolean());
}

void TQVBooleanProperty::SetAsBoolean(bool value) { FParser->SetAttributeAsBoolean(FName, value); }

// Does not ask for a value or default first, so unlike GetDisplayText it gives a text in every
// case.
std::string TQVBooleanProperty::GetTrueFalseText() const {
  return Translate(QVPropertiesNamespace, GetAsBoolean() ? "_CArrayTrueFalse|True" : "_CArrayTrueFalse|False");
}

std::string TQVBooleanProperty::GetYesNoText() const {
  return Translate(QVPropertiesNamespace, GetAsBoolean() ? "_CArrayYesNo|Yes" : "_CArrayYesNo|No");
}

// ---- TQVProperties ---------------------------------------------------------------------------------

TQVProperty& TQVProperties::GetItem(int index) const {
  // The vector's own subscript does no range check, so this test has to come first.
  if (index < 0 || index >= Count()) throw EListError(Format(SListIndexError, {index}));
  return *FItems[static_cast<size_t>(index)];
}

// A linear search for the exact name, case included; nullptr makes GetProperty create the
// property.
TQVProperty* TQVProperties::FindProperty(std::string_view name) const noexcept {
  for (const auto& property : FItems)
    if (property->GetName() == name) return property.get();
  return nullptr;
}

// Does not look for duplicates; GetProperty has searched for the name before. References handed
// out stay valid as the vector grows, because only the pointers move.
TQVProperty& TQVProperties::Append(std::unique_ptr<TQVProperty> property) {
  FItems.push_back(std::move(property));
  return *FItems.back();
}
