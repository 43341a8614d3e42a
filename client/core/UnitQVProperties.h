#pragma once
// Typed views of one attribute each. A property holds no value of its own: every read and write
// goes through the data object's parser to the element, so it always shows the element the
// parser currently wraps. An absent attribute and an empty one are the same value; writing an
// empty value removes the attribute.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "client/core/UnitQVDataParser.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

inline constexpr const char* SUnhandledTimeType = "Unhandled time type";
// The namespace of the property texts ("Yes", "No", ...) in the translations.
inline constexpr const char* QVPropertiesNamespace = "UnitQVProperties";

// A property's default: Null means "no default"; Unassigned counts as a default (of the type's
// zero value).
class TQVVariant {
public:
  struct TUnassigned {
    friend bool operator==(TUnassigned, TUnassigned) { return true; }
  };

  TQVVariant() noexcept = default;  // Null
  TQVVariant(int value) : FValue(static_cast<int64_t>(value)) {}
  TQVVariant(int64_t value) : FValue(value) {}
  TQVVariant(double value) : FValue(value) {}
  TQVVariant(bool value) : FValue(value) {}
  TQVVariant(const char* value) : FValue(std::string(value != nullptr ? value : "")) {}
  TQVVariant(std::string value) : FValue(std::move(value)) {}
  TQVVariant(std::string_view value) : FValue(std::string(value)) {}

  static TQVVariant Null() { return {}; }
  static TQVVariant Unassigned() {
    TQVVariant v;
    v.FValue = TUnassigned{};
    return v;
  }

  bool IsNull() const noexcept { return std::holds_alternative<std::monostate>(FValue); }
  bool IsUnassigned() const noexcept { return std::holds_alternative<TUnassigned>(FValue); }
  bool IsString() const noexcept { return std::holds_alternative<std::string>(FValue); }

  // Null and Unassigned give "", 0, 0.0 and false; a text is converted as StrToInt and
  // StrToFloat (locale) read it; booleans give "True"/"False" and 1/0.
  std::string AsString() const;
  int AsInteger() const;
  double AsFloat() const;
  bool AsBoolean() const;

  friend bool operator==(const TQVVariant& a, const TQVVariant& b) { return a.FValue == b.FValue; }

private:
  std::variant<std::monostate, TUnassigned, int64_t, double, bool, std::string> FValue;
};

// A temporary key for an object made on the client: a new GUID as 36 upper-case characters
// without braces. Tests replace the source with SetTemporaryIDSource (an empty function puts
// the random source back).
std::string NewTemporaryID();
void SetTemporaryIDSource(std::function<std::string()> source);

// ---- The property family -------------------------------------------------------------------------

class TQVProperty {
public:
  TQVProperty(TQVDataParser& parser, TQVVariant defaultValue, std::string name);
  virtual ~TQVProperty() = default;
  TQVProperty(const TQVProperty&) = delete;
  TQVProperty& operator=(const TQVProperty&) = delete;

  // The default as stored; the typed classes give their zero value when none is set.
  virtual TQVVariant GetDefaultValue() const;
  // The raw attribute text, without the default.
  virtual std::string GetText() const;
  // The value as an SQL literal.
  virtual std::string GetAsSQL() const;
  virtual bool HasValue() const;
  virtual bool HasDefault() const;
  virtual const std::string& GetName() const;
  // The value as the user sees it; empty when there is neither a value nor a default.
  virtual std::string GetDisplayText() const;
  // Removes the attribute.
  virtual void Clear();

  TQVDataParser& Parser() const noexcept { return *FParser; }

protected:
  bool HasValueOrDefault() const { return HasValue() || HasDefault(); }

  TQVDataParser* FParser;
  std::string FName;
  TQVVariant FDefault;
};

class TQVStringProperty : public TQVProperty {
public:
  using TQVProperty::TQVProperty;

  TQVVariant GetDefaultValue() const override;
  std::string GetAsSQL() const override;
  // The text, or the default when it is empty and a default is set.
  virtual std::string GetAsString() const;
  virtual void SetAsString(std::string_view value);
  // NULL for the empty text, else the text in single quotes with inner quotes doubled.
  virtual std::string QuoteSQL(std::string_view value) const;
};

// The object's key: an integer from the service or a temporary GUID made on first read.
class TQVIDProperty : public TQVStringProperty {
public:
  using TQVStringProperty::TQVStringProperty;

  // An empty key gets a new temporary identifier, written (and flagged modified) and returned.
  std::string GetAsString() const override;
  std::string GetAsSQL() const override;
  virtual bool IsTemporaryID() const;
  virtual int GetAsInteger() const;
};

// A reference to another object's key.
class TQVForeignIDProperty : public TQVStringProperty {
public:
  using TQVStringProperty::TQVStringProperty;

  std::string GetAsSQL() const override;  // NULL when the attribute is empty
  virtual int GetAsInteger() const;
  bool IsTemporaryID() const;
};

// Leading and trailing spaces are stored as U+00A0 so that they survive.
class TQVNonTrimmedStringProperty : public TQVStringProperty {
public:
  using TQVStringProperty::TQVStringProperty;

  std::string GetAsString() const override;
  void SetAsString(std::string_view value) override;
  std::string GetAsSQL() const override;
};

// Stored compressed (LH5 container) and as 6-bit text.
class TQVCompressedStringProperty : public TQVStringProperty {
public:
  using TQVStringProperty::TQVStringProperty;

  std::string GetAsString() const override;
  void SetAsString(std::string_view value) override;
  std::string GetAsSQL() const override;
  virtual std::string EncodeValue(std::string_view value) const;
  virtual std::string DecodeValue(std::string_view text) const;
};

// An attribute holding HTML (the inspector edits it with an HTML editor).
class TQVHTMLProperty : public TQVStringProperty {
public:
  using TQVStringProperty::TQVStringProperty;
};

class TQVIntegerProperty : public TQVProperty {
public:
  using TQVProperty::TQVProperty;

  TQVVariant GetDefaultValue() const override;
  std::string GetAsSQL() const override;
  virtual int GetAsInteger() const;
  virtual void SetAsInteger(int value);
};

// A set of bits; an empty attribute is the empty set.
class TQVBitwiseProperty : public TQVIntegerProperty {
public:
  using TQVIntegerProperty::TQVIntegerProperty;

  int GetAsInteger() const override;
  static int BitValue(int bit) { return 1 << bit; }
  bool IsBitSet(int bit) const { return (GetAsInteger() & BitValue(bit)) != 0; }
};

class TQVEnumerationProperty : public TQVProperty {
public:
  using TQVProperty::TQVProperty;

  TQVVariant GetDefaultValue() const override;
  std::string GetAsSQL() const override;
  virtual int GetAsInteger() const;
  virtual void SetAsInteger(int value);
};

class TQVFloatProperty : public TQVProperty {
public:
  using TQVProperty::TQVProperty;

  TQVVariant GetDefaultValue() const override;
  std::string GetAsSQL() const override;  // "." as decimal separator
  std::string GetDisplayText() const override;  // the locale's format
  virtual double GetAsFloat() const;
  virtual void SetAsFloat(double value);
};

// Time-span units.
inline constexpr int ttMinutes = 0;
inline constexpr int ttHours = 1;
inline constexpr int ttDays = 2;
inline constexpr int ttWeeks = 3;
inline constexpr int ttMonths = 4;  // 30 days
inline constexpr int ttYears = 5;   // 365 days

// A number of days.
class TQVTimeSpanProperty : public TQVFloatProperty {
public:
  using TQVFloatProperty::TQVFloatProperty;

  // An unknown unit reads as days.
  double GetValueIn(int unit) const;
  // An unknown unit raises "Unhandled time type" and writes nothing.
  void SetValueIn(int unit, double amount);
};

// Stored in UTC; GetAsDateTime and SetAsDateTime work in local time.
class TQVDateTimeProperty : public TQVProperty {
public:
  using TQVProperty::TQVProperty;

  TQVVariant GetDefaultValue() const override;  // the current UTC time when none is set
  std::string GetAsSQL() const override;  // 'yyyy-mm-dd hh:nn:ss' of the UTC value
  std::string GetDisplayText() const override;  // local short date and long time
  virtual TDateTime GetAsDateTime() const;
  virtual void SetAsDateTime(TDateTime local);
  virtual TDateTime GetAsUTCDateTime() const;
  virtual void SetAsUTCDateTime(TDateTime utc);
};

// A calendar date: stored and read without time-zone conversion.
class TQVDateProperty : public TQVDateTimeProperty {
public:
  using TQVDateTimeProperty::TQVDateTimeProperty;

  std::string GetDisplayText() const override;  // short date of the stored value
  virtual TDateTime GetAsDate() const;
  virtual void SetAsDate(TDateTime value);
};

class TQVBooleanProperty : public TQVProperty {
public:
  using TQVProperty::TQVProperty;

  TQVVariant GetDefaultValue() const override;
  std::string GetAsSQL() const override;
  std::string GetDisplayText() const override;  // translated "Yes" / "No"
  virtual bool GetAsBoolean() const;
  virtual void SetAsBoolean(bool value);
  virtual std::string GetTrueFalseText() const;
  virtual std::string GetYesNoText() const;
};

// ---- The property cache of one data object ---------------------------------------------------------

class TQVProperties {
public:
  explicit TQVProperties(TQVDataParser& parser) : FParser(&parser) {}
  virtual ~TQVProperties() = default;
  TQVProperties(const TQVProperties&) = delete;
  TQVProperties& operator=(const TQVProperties&) = delete;

  // The property of that attribute name (exact), made with class P and the default on first
  // use. A later call gets the cached property whatever default it names; asking for it as
  // another class raises EInvalidCast.
  template <class P>
  P& GetProperty(std::string_view name, TQVVariant defaultValue) {
    TQVProperty* property = FindProperty(name);
    if (property == nullptr)
      property = &Append(std::make_unique<P>(*FParser, std::move(defaultValue), std::string(name)));
    return Cast<P>(*property);
  }
  template <class P>
  P& GetPropertyNoDefault(std::string_view name) {
    return GetProperty<P>(name, TQVVariant::Null());
  }

  int Count() const noexcept { return static_cast<int>(FItems.size()); }
  // Raises EListError for an index outside 0 .. Count() - 1.
  TQVProperty& GetItem(int index) const;
  TQVProperty* FindProperty(std::string_view name) const noexcept;

private:
  TQVProperty& Append(std::unique_ptr<TQVProperty> property);
  template <class P>
  static P& Cast(TQVProperty& property) {
    if (P* typed = dynamic_cast<P*>(&property)) return *typed;
    throw EInvalidCast(SInvalidCast);
  }

  std::vector<std::unique_ptr<TQVProperty>> FItems;
  TQVDataParser* FParser;
};
