// Typed properties: reads with and without defaults, SQL literals, display texts, wire forms of
// writes, modified flags, keys, compressed and non-trimmed strings, time spans, bit sets.

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "DataObjectTestSupport.h"
#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"

using namespace dataobject_test;

namespace {

// KindName indexes its table by the position of these enumerators, so a new kind must be added at
// the same place in both lists.
enum class TKind {
  String, ID, ForeignID, NonTrimmed, Compressed, HTML, Integer, Bitwise, Enumeration, Float, TimeSpan,
  DateTime, Date, Boolean
};

// The enumerator is cast straight to an index with no range check. TKind::Integer is the seventh
// enumerator, so it gives index 6 and "Integer".
const char* KindName(TKind kind) {
  static const char* names[] = {"String",  "ID",          "ForeignID", "NonTrimmed", "Compressed",
                                "HTML",    "Integer",     "Bitwise",   "Enumeration", "Float",
                                "TimeSpan", "DateTime",   "Date",      "Boolean"};
  return names[static_cast<int>(kind)];
}

// Each kind is requested under the one attribute name "v", which the tests also seed and inspect
// directly. A null def means that no default is set, and HasDefault is then expected to be false.
TQVProperty& PropertyOf(TQVDataObject& object, TKind kind, const TQVVariant& def) {
  TQVProperties& p = object.Properties();
  switch (kind) {
    case TKind::String: return p.GetProperty<TQVStringProperty>("v", def);
    case TKind::ID: return p.GetProperty<TQVIDProperty>("v", def);
    case TKind::ForeignID: return p.GetProperty<TQVForeignIDProperty>("v", def);
    case TKind::NonTrimmed: return p.GetProperty<TQVNonTrimmedStringProperty>("v", def);
    case TKind::Compressed: return p.GetProperty<TQVCompressedStringProperty>("v", def);
    case TKind::HTML: return p.GetProperty<TQVHTMLProperty>("v", def);
    case TKind::Integer: return p.GetProperty<TQVIntegerProperty>("v", def);
    case TKind::Bitwise: return p.GetProperty<TQVBitwiseProperty>("v", def);
    case TKind::Enumeration: return p.GetProperty<TQVEnumerationProperty>("v", def);
    case TKind::Float: return p.GetProperty<TQVFloatProperty>("v", def);
    case TKind::TimeSpan: return p.GetProperty<TQVTimeSpanProperty>("v", def);
    case TKind::DateTime: return p.GetProperty<TQVDateTimeProperty>("v", def);
    case TKind::Date: return p.GetProperty<TQVDateProperty>("v", def);
    case TKind::Boolean: return p.GetProperty<TQVBooleanProperty>("v", def);
  }
  // Each enumerator returns above, so this is reached only by a value cast from outside TKind.
  throw std::logic_error("kind");
}

// The typed read as text.
std::string ReadText(TQVProperty& property, TKind kind) {
  // The reference casts throw std::bad_cast when the property is not of the expected class, so a
  // wrong object from GetProperty fails the test instead of giving a wrong text. Integer and
  // Enumeration share one branch: the pointer cast tries TQVIntegerProperty first, and its null
  // result sends the call to TQVEnumerationProperty.
  switch (kind) {
    case TKind::Integer:
    case TKind::Enumeration: return IntToStr(dynamic_cast<TQVIntegerProperty*>(&property)
                                                 ? dynamic_cast<TQVIntegerProperty&>(property).GetAsInteger()
                                                 : dynamic_cast<TQVEnumerationProperty&>(property).GetAsInteger());
    case TKind::Bitwise: return IntToStr(dynamic_cast<TQVBitwiseProperty&>(property).GetAsInteger());
    case TKind::Float:
    // Time spans are read through their float base as a number of days. FloatToStrDot keeps the
    // expected texts independent of the locale.
    case TKind::TimeSpan: return FloatToStrDot(dynamic_cast<TQVFloatProperty&>(property).GetAsFloat());
    case TKind::DateTime: return DateTimeToISO(dynamic_cast<TQVDateTimeProperty&>(property).GetAsUTCDateTime());
    case TKind::Date: return DateTimeToISO(dynamic_cast<TQVDateProperty&>(property).GetAsDate());
    case TKind::Boolean: return dynamic_cast<TQVBooleanProperty&>(property).GetAsBoolean() ? "true" : "false";
    // The remaining kinds (String, ID, ForeignID, NonTrimmed, Compressed, HTML) are all read
    // through TQVStringProperty, so this cast depends on each of them deriving from it.
    default: return dynamic_cast<TQVStringProperty&>(property).GetAsString();
  }
}

// Writes the value given as text.
void WriteText(TQVProperty& property, TKind kind, const std::string& value) {
  // The counterpart of ReadText, with the same casts. The text is converted to the native type
  // first, so the property's own conversion to the wire form is what gets tested.
  switch (kind) {
    case TKind::Integer: dynamic_cast<TQVIntegerProperty&>(property).SetAsInteger(StrToInt(value)); break;
    case TKind::Bitwise: dynamic_cast<TQVBitwiseProperty&>(property).SetAsInteger(StrToInt(value)); break;
    case TKind::Enumeration: dynamic_cast<TQVEnumerationProperty&>(property).SetAsInteger(StrToInt(value)); break;
    case TKind::Float:
    case TKind::TimeSpan:
      dynamic_cast<TQVFloatProperty&>(property).SetAsFloat(static_cast<double>(StrToFloatDot(value)));
      break;
    case TKind::DateTime: dynamic_cast<TQVDateTimeProperty&>(property).SetAsUTCDateTime(ISOToDateTime(value)); break;
    case TKind::Date: dynamic_cast<TQVDateProperty&>(property).SetAsDate(ISOToDateTime(value)); break;
    // A text other than "true" writes false without an error, so a misspelt row would test the
    // wrong value.
    case TKind::Boolean: dynamic_cast<TQVBooleanProperty&>(property).SetAsBoolean(value == "true"); break;
    default: dynamic_cast<TQVStringProperty&>(property).SetAsString(value); break;
  }
}

// A result as text, or the message of what it raised.
template <class F>
std::string Outcome(F&& call) {
  // An empty text from ErrorOf means that nothing was raised. The leading "!" keeps an expected
  // error apart from a value with the same words: reading "x" as an integer gives "!'x' is not a
  // valid integer value".
  std::string value;
  const std::string error = ErrorOf([&] { value = call(); });
  return error.empty() ? value : "!" + error;
}

const std::string kNBSP = "\xC2\xA0";

// One row describes the state before the read (attribute and default) and the three texts that
// must come out of it.
struct TReadCase {
  TKind Kind;
  const char* Stored;  // nullptr: no attribute
  // {} is a null variant and means no default. TQVVariant::Unassigned() is not null, so it counts
  // as a default: an absent integer then reads as 0, where {} makes the read raise an error.
  TQVVariant Default;
  // The "!" form holds for SQL and Display too, since all three results pass through Outcome.
  const char* Read;  // "!" + message for an error
  const char* SQL;
  const char* Display;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// TReadCase. The absent attribute needs its own text because streaming a null char pointer is
// undefined.
void PrintTo(const TReadCase& c, std::ostream* os) { *os << KindName(c.Kind) << " " << (c.Stored ? c.Stored : "(absent)"); }

class PropertyReadTest : public TDataObjectTest, public ::testing::WithParamInterface<TReadCase> {};

TEST_P(PropertyReadTest, ReadsSQLAndDisplayText) {
  const TReadCase& c = GetParam();
  auto lot = TTestLot::Create();
  // The attribute is set on the XML node itself, before the property is requested. This bypasses
  // the setters and allows texts they would not write, such as "garbage" in a date.
  if (c.Stored != nullptr) SetAttribute(AsMSXMLParser(lot->Parser())->GetNode(), "v", c.Stored);
  TQVProperty& property = PropertyOf(*lot, c.Kind, c.Default);
  // The typed read comes first on purpose. For an ID without an attribute it creates the temporary
  // key, and the SQL and display checks below then work on that key.
  EXPECT_EQ(Outcome([&] { return ReadText(property, c.Kind); }), c.Read);
  // An absent attribute without a default gives NULL, even for kinds whose typed read raises an
  // error. A default takes the place of NULL, so an absent string with default "x" gives 'x'.
  EXPECT_EQ(Outcome([&] { return property.GetAsSQL(); }), c.SQL);
  // Most kinds show an empty text when the attribute is absent, even with a default. The Float and
  // Boolean rows differ: default 2.25 shows as "2.25" and default false as "No".
  EXPECT_EQ(Outcome([&] { return property.GetDisplayText(); }), c.Display);
  // The comparison uses the attribute as it is now, not c.Stored: the ID row starts without one,
  // but the read above has filled it in. A default alone does not count as a value.
  EXPECT_EQ(property.HasValue(), Attr(*lot, "v") != "");
  EXPECT_EQ(property.HasDefault(), !c.Default.IsNull());
}

// The first key that the ID row expects in a fresh fixture. The rows below keep pointers from
// c_str(), so this string must stay unchanged for the whole run.
const std::string kTemp1 = "00000001-0000-4000-8000-000000000000";

// Some rows fix surprising results. Bitwise ignores its default when read, so an absent attribute
// with default 4 gives 0, yet having a default changes the SQL from NULL to 0. An unreadable date
// does not raise: it becomes day zero, 1899-12-30, in the read, the SQL and the display. Booleans
// are parsed as integers, so "2" is true while the word "true" is an error. NonTrimmed turns
// no-break spaces into plain ones at both ends only; one between letters stays.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PropertyReadTest,
    ::testing::Values(
        TReadCase{TKind::String, nullptr, {}, "", "NULL", ""},
        TReadCase{TKind::String, nullptr, "x", "x", "'x'", ""},
        TReadCase{TKind::String, "O'Brien", "x", "O'Brien", "'O''Brien'", "O'Brien"},
        TReadCase{TKind::HTML, "<b>a</b>", {}, "<b>a</b>", "'<b>a</b>'", "<b>a</b>"},
        TReadCase{TKind::ID, "42", {}, "42", "42", "42"},
        TReadCase{TKind::ID, nullptr, "ignored", kTemp1.c_str(),
                  "!'00000001-0000-4000-8000-000000000000' is not a valid integer value", kTemp1.c_str()},
        TReadCase{TKind::ForeignID, nullptr, {}, "", "NULL", ""},
        TReadCase{TKind::ForeignID, "17", {}, "17", "17", "17"},
        TReadCase{TKind::ForeignID, "abc", {}, "abc", "!'abc' is not a valid integer value", "abc"},
        TReadCase{TKind::NonTrimmed, "\xC2\xA0\xC2\xA0" "ab\xC2\xA0", {}, "  ab ",
                  "'\xC2\xA0\xC2\xA0" "ab\xC2\xA0'", "\xC2\xA0\xC2\xA0" "ab\xC2\xA0"},
        TReadCase{TKind::NonTrimmed, "a\xC2\xA0" "b", {}, "a\xC2\xA0" "b", "'a\xC2\xA0" "b'", "a\xC2\xA0" "b"},
        TReadCase{TKind::Compressed, nullptr, {}, "", "NULL", ""},
        TReadCase{TKind::Compressed, nullptr, "dflt", "dflt", "'dflt'", ""},
        TReadCase{TKind::Integer, "12", {}, "12", "12", "12"},
        TReadCase{TKind::Integer, nullptr, 3, "3", "3", ""},
        TReadCase{TKind::Integer, nullptr, {}, "!'' is not a valid integer value", "NULL", ""},
        TReadCase{TKind::Integer, "x", 3, "!'x' is not a valid integer value", "!'x' is not a valid integer value", "x"},
        TReadCase{TKind::Integer, nullptr, TQVVariant::Unassigned(), "0", "0", ""},
        TReadCase{TKind::Enumeration, "2", {}, "2", "2", "2"},
        TReadCase{TKind::Enumeration, nullptr, 1, "1", "1", ""},
        TReadCase{TKind::Bitwise, nullptr, {}, "0", "NULL", ""},
        TReadCase{TKind::Bitwise, nullptr, 4, "0", "0", ""},
        TReadCase{TKind::Bitwise, "12", {}, "12", "12", "12"},
        TReadCase{TKind::Float, "1.5", {}, "1.5", "1.5", "1.5"},
        TReadCase{TKind::Float, "1E20", {}, "1E20", "1E20", "1E20"},
        TReadCase{TKind::Float, nullptr, 2.25, "2.25", "2.25", "2.25"},
        TReadCase{TKind::Float, nullptr, {}, "!'' is not a valid floating point value", "NULL", ""},
        TReadCase{TKind::TimeSpan, "1.5", {}, "1.5", "1.5", "1.5"},
        TReadCase{TKind::DateTime, "2010-01-02T13:04:05", {}, "2010-01-02T13:04:05", "'2010-01-02 13:04:05'",
                  "1/2/2010 1:04:05 PM"},
        TReadCase{TKind::DateTime, "2010-01-02T00:00:00", {}, "2010-01-02T00:00:00", "'2010-01-02 00:00:00'",
                  "1/2/2010"},
        TReadCase{TKind::DateTime, nullptr, {}, "1899-12-30T00:00:00", "NULL", ""},
        TReadCase{TKind::DateTime, "garbage", {}, "1899-12-30T00:00:00", "'1899-12-30 00:00:00'", "12/30/1899"},
        TReadCase{TKind::Date, "2010-01-02T13:04:05", {}, "2010-01-02T13:04:05", "'2010-01-02 13:04:05'", "1/2/2010"},
        TReadCase{TKind::Date, nullptr, {}, "1899-12-30T00:00:00", "NULL", ""},
        TReadCase{TKind::Boolean, "1", {}, "true", "1", "Yes"},
        TReadCase{TKind::Boolean, "2", {}, "true", "1", "Yes"},
        TReadCase{TKind::Boolean, "0", true, "false", "0", "No"},
        TReadCase{TKind::Boolean, nullptr, false, "false", "0", "No"},
        TReadCase{TKind::Boolean, nullptr, {}, "!'' is not a valid integer value", "NULL", ""},
        TReadCase{TKind::Boolean, "true", {}, "!'true' is not a valid integer value",
                  "!'true' is not a valid integer value", "!'true' is not a valid integer value"}));

// Value is the text handed to WriteText, and Stored is what the attribute must hold afterwards.
struct TWriteCase {
  TKind Kind;
  const char* Value;
  const char* Stored;  // nullptr: the attribute is removed
};

void PrintTo(const TWriteCase& c, std::ostream* os) { *os << KindName(c.Kind) << " " << c.Value; }

class PropertyWriteTest : public TDataObjectTest, public ::testing::WithParamInterface<TWriteCase> {};

TEST_P(PropertyWriteTest, WritesTheWireFormOnceAndFlagsTheChange) {
  const TWriteCase& c = GetParam();
  // A comma locale must not reach the wire.
  TFormatSettings settings = FormatSettings();
  // With these separators a conversion that follows the locale would write 2.5 as "2,5", and the
  // Float rows would fail.
  settings.DecimalSeparator = ',';
  settings.ThousandSeparator = '.';
  TFormatSettingsScope scope(settings);
  // The object starts with v="old", which differs from what each row stores. The first write must
  // therefore change something, and the rows that expect removal have an attribute to remove.
  auto lot = TQVDataObjectFactory::CreateObjectFromXML<TTestLot>(
      "<qn:lot xmlns:qn=\"quarnel-node-2.2\" v=\"old\"/>", true);
  TQVProperty& property = PropertyOf(*lot, c.Kind, {});
  WriteText(property, c.Kind, c.Value);
  if (c.Stored != nullptr) {
    EXPECT_EQ(Attr(*lot, "v"), c.Stored);
  } else {
    EXPECT_FALSE(HasAttr(*lot, "v"));
  }
  EXPECT_TRUE(lot->IsModified());
  // The flag is cleared and the same value written again. The setter has to notice that nothing
  // changes, also when the first write removed the attribute and there is nothing left to remove.
  lot->SetModified(false);
  WriteText(property, c.Kind, c.Value);
  EXPECT_FALSE(lot->IsModified());
}

// The NonTrimmed rows show that just the outer spaces are replaced: "  ab " gets no-break spaces
// at both ends, while "a b" is stored as it is. The 0.1 row demands the short text instead of the
// digits of the nearest binary value.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PropertyWriteTest,
    ::testing::Values(TWriteCase{TKind::String, "abc", "abc"}, TWriteCase{TKind::String, "", nullptr},
                      TWriteCase{TKind::HTML, "<p>x</p>", "<p>x</p>"}, TWriteCase{TKind::ID, "42", "42"},
                      TWriteCase{TKind::ForeignID, "", nullptr},
                      TWriteCase{TKind::NonTrimmed, "  ab ", "\xC2\xA0\xC2\xA0" "ab\xC2\xA0"},
                      TWriteCase{TKind::NonTrimmed, "a b", "a b"}, TWriteCase{TKind::Compressed, "", nullptr},
                      TWriteCase{TKind::Integer, "-7", "-7"}, TWriteCase{TKind::Enumeration, "3", "3"},
                      TWriteCase{TKind::Bitwise, "5", "5"}, TWriteCase{TKind::Float, "2.5", "2.5"},
                      TWriteCase{TKind::Float, "1E20", "1E20"}, TWriteCase{TKind::Float, "0.1", "0.1"},
                      TWriteCase{TKind::TimeSpan, "0.25", "0.25"},
                      TWriteCase{TKind::DateTime, "2010-01-02T13:04:05", "2010-01-02T13:04:05"},
                      TWriteCase{TKind::Date, "2010-07-01T00:00:00", "2010-07-01T00:00:00"},
                      TWriteCase{TKind::Boolean, "true", "1"}, TWriteCase{TKind::Boolean, "false", "0"}));

class PropertyTest : public TDataObjectTest {};

// An empty string cannot be stored as a value of its own: writing it removes the attribute, and
// the next read falls back to the default.
TEST_F(PropertyTest, StringDefaultAppliesOnlyWhileTheAttributeIsEmpty) {
  auto lot = TTestLot::Create();
  auto& name = lot->GetProperty<TQVStringProperty>("name", "x");
  EXPECT_EQ(name.GetAsString(), "x");
  name.SetAsString("y");
  EXPECT_EQ(name.GetAsString(), "y");
  name.SetAsString("");
  EXPECT_FALSE(HasAttr(*lot, "name"));
  EXPECT_EQ(name.GetAsString(), "x");
  // A value is written first so that Clear has an attribute to remove.
  name.SetAsString("z");
  name.Clear();
  EXPECT_FALSE(HasAttr(*lot, "name"));
}

// GetPropertyNoDefault leaves the default open, and GetDefaultValue then answers with a value that
// fits the property's class.
TEST_F(PropertyTest, DefaultsWithoutADefaultAreTheTypesZero) {
  auto lot = TTestLot::Create();
  TQVProperties& p = lot->Properties();
  EXPECT_EQ(p.GetPropertyNoDefault<TQVStringProperty>("s").GetDefaultValue(), TQVVariant(""));
  EXPECT_EQ(p.GetPropertyNoDefault<TQVIntegerProperty>("i").GetDefaultValue(), TQVVariant(0));
  EXPECT_EQ(p.GetPropertyNoDefault<TQVEnumerationProperty>("e").GetDefaultValue(), TQVVariant(0));
  EXPECT_EQ(p.GetPropertyNoDefault<TQVFloatProperty>("f").GetDefaultValue(), TQVVariant(0.0));
  EXPECT_EQ(p.GetPropertyNoDefault<TQVBooleanProperty>("b").GetDefaultValue(), TQVVariant(false));
  // The default of a date and time is the current UTC time, which moves on between the two calls.
  // Values are in days, so the tolerance of 1/1440 is one minute.
  const double now = p.GetPropertyNoDefault<TQVDateTimeProperty>("d").GetDefaultValue().AsFloat();
  EXPECT_NEAR(now, NowUTC(), 1.0 / 1440);
  EXPECT_EQ(p.GetProperty<TQVFloatProperty>("g", 4.5).GetDefaultValue(), TQVVariant(4.5));
  // The untyped base class has no zero to offer, so its default stays null.
  EXPECT_TRUE(p.GetPropertyNoDefault<TQVProperty>("raw").GetDefaultValue().IsNull());
}

TEST_F(PropertyTest, ThePropertyCacheKeepsOnePropertyPerAttribute) {
  auto lot = TTestLot::Create();
  TQVProperties& p = lot->Properties();
  auto& first = p.GetProperty<TQVStringProperty>("name", "a");
  auto& again = p.GetProperty<TQVStringProperty>("name", "b");
  // Comparing addresses proves that the second request returned the cached object and did not
  // build an equal one.
  EXPECT_EQ(&first, &again);
  EXPECT_EQ(again.GetAsString(), "a");  // the default of the first request stays
  // The first request fixes the class of the cached property. Asking for an unrelated class raises
  // an error and adds no entry, as the count below confirms.
  EXPECT_EQ(ErrorOf([&] { p.GetProperty<TQVIntegerProperty>("name", 0); }), "Invalid class typecast");
  // A derived class asked for as its base is the same property.
  auto& key = p.GetPropertyNoDefault<TQVIDProperty>("lotid");
  EXPECT_EQ(&p.GetPropertyNoDefault<TQVStringProperty>("lotid"), &key);
  EXPECT_EQ(p.GetPropertyNoDefault<TQVStringProperty>("Name").GetName(), "Name");  // names are exact
  // The three are "name", "lotid" and "Name". Repeated and failed requests added nothing, and the
  // entries keep the order of their creation, which is why index 1 is the key.
  EXPECT_EQ(p.Count(), 3);
  EXPECT_EQ(&p.GetItem(1), &key);
  EXPECT_EQ(p.FindProperty("lotid"), &key);
  EXPECT_EQ(p.FindProperty("none"), nullptr);
  // The valid indexes run from 0 to Count() - 1, so 3 is the first one out of range.
  EXPECT_EQ(ErrorOf([&] { p.GetItem(3); }), "List index out of bounds (3)");
}

TEST_F(PropertyTest, FloatsUseDotOnTheWireAndInSQLButTheLocaleOnScreen) {
  TFormatSettings settings = FormatSettings();
  settings.DecimalSeparator = ',';
  settings.ThousandSeparator = '.';
  TFormatSettingsScope scope(settings);
  auto lot = TTestLot::Create();
  TQVFloatProperty& amount = lot->GetAmount();
  amount.SetAsFloat(1.5);
  EXPECT_EQ(Attr(*lot, "amount"), "1.5");
  // 1.5 has an exact binary form, so the round trip through the text can be compared without a
  // tolerance.
  EXPECT_EQ(amount.GetAsFloat(), 1.5);
  EXPECT_EQ(amount.GetDisplayText(), "1,5");
  EXPECT_EQ(amount.GetAsSQL(), "1.5");
}

TEST_F(PropertyTest, KeysOfNewObjectsAreTemporaryGUIDs) {
  SetTemporaryIDSource({});  // the real source
  auto lot = TTestLot::Create();
  // The first read creates the key and stores it in the attribute. The second read must return
  // that key and not draw a new one.
  const std::string key = lot->GetLotID().GetAsString();
  EXPECT_EQ(lot->GetLotID().GetAsString(), key);
  // This is the form of a random (version 4) GUID: the third group starts with 4, and the fourth
  // with 8, 9, A or B. Only upper-case digits match.
  EXPECT_TRUE(std::regex_match(key, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
      << key;
  EXPECT_EQ(Attr(*lot, "lotid"), key);
  EXPECT_TRUE(lot->IsModified());
  EXPECT_TRUE(lot->GetLotID().IsTemporaryID());
  EXPECT_EQ(ErrorOf([&] { lot->GetLotID().GetAsInteger(); }), "'" + key + "' is not a valid integer value");

  std::set<std::string> keys;
  // The set drops duplicates, so a size of 1000 means that no two keys were equal.
  for (int i = 0; i < 1000; ++i) keys.insert(NewTemporaryID());
  EXPECT_EQ(keys.size(), 1000u);

  // A key already stored is left alone. Reading it neither replaces it nor marks the object as
  // modified.
  auto stored = TQVDataObjectFactory::CreateObjectFromXML<TTestLot>(
      "<qn:lot xmlns:qn=\"quarnel-node-2.2\" lotid=\"42\"/>", true);
  EXPECT_FALSE(stored->GetLotID().IsTemporaryID());
  EXPECT_EQ(stored->GetLotID().GetAsInteger(), 42);
  EXPECT_FALSE(stored->IsModified());

  // Unlike an object's own key, a reference is not filled in when it is read. IsTemporaryID looks
  // just at whether the text is an integer, so an empty reference counts as temporary until "8" is
  // written.
  auto& reference = lot->GetPropertyNoDefault<TQVForeignIDProperty>("companyid");
  EXPECT_TRUE(reference.IsTemporaryID());  // empty is not an integer
  EXPECT_FALSE(HasAttr(*lot, "companyid"));
  reference.SetAsString("8");
  EXPECT_FALSE(reference.IsTemporaryID());
  EXPECT_EQ(reference.GetAsInteger(), 8);
}

TEST_F(PropertyTest, CompressedStringsAreStoredCompressedAsSixBitText) {
  auto lot = TTestLot::Create();
  auto& blob = lot->GetPropertyNoDefault<TQVCompressedStringProperty>("blob");
  std::string text;
  // Four different lines repeated ten times compress well. The gain has to outweigh the six-bit
  // text, which needs four characters for three bytes.
  for (int i = 0; i < 40; ++i) text += "Line " + IntToStr(i % 4) + " of the terms and conditions.\r\n";
  blob.SetAsString(text);
  const std::string stored = Attr(*lot, "blob");
  EXPECT_LT(stored.size(), text.size());
  // Undoes the two storing steps by hand in reverse order, decoding first and expanding second, so
  // the stored form is checked without the property's own read.
  EXPECT_EQ(ExpandString(DecodeSixBitText(stored), true), text);
  EXPECT_EQ(blob.GetAsString(), text);
  // The SQL literal carries the compressed form, not the plain text. No quotes are doubled here,
  // so the check also relies on the six-bit text containing none.
  EXPECT_EQ(blob.GetAsSQL(), "'" + stored + "'");

  // Writing an equal text must leave both the flag and the stored characters as they were.
  lot->SetModified(false);
  blob.SetAsString(text);
  EXPECT_FALSE(lot->IsModified());
  EXPECT_EQ(Attr(*lot, "blob"), stored);

  // Texts too short to compress still travel as 6-bit text.
  blob.SetAsString("short");
  EXPECT_NE(Attr(*lot, "blob"), "short");
  EXPECT_EQ(blob.GetAsString(), "short");
}

TEST_F(PropertyTest, TimeSpansConvertBetweenDaysAndUnits) {
  auto lot = TTestLot::Create();
  auto& span = lot->GetPropertyNoDefault<TQVTimeSpanProperty>("span");
  // The attribute holds days whatever unit is used for writing: 2 weeks become 14.
  span.SetValueIn(ttWeeks, 2);
  EXPECT_EQ(Attr(*lot, "span"), "14");
  span.SetAsFloat(1.5);
  // From 1.5 days: 1.5 * 1440 = 2160 minutes and 1.5 * 24 = 36 hours. A month counts as 30 days
  // (1.5 / 30 = 0.05) and a year as 365. The unknown unit 99 returns the days unconverted.
  const struct {
    int Unit;
    double Value;
  } reads[] = {{ttMinutes, 2160}, {ttHours, 36}, {ttDays, 1.5}, {ttWeeks, 1.5 / 7},
               {ttMonths, 0.05}, {ttYears, 1.5 / 365}, {99, 1.5}};
  // EXPECT_DOUBLE_EQ allows a few units in the last place, which quotients such as 1.5 / 7 need
  // because they have no exact binary form.
  for (const auto& r : reads) EXPECT_DOUBLE_EQ(span.GetValueIn(r.Unit), r.Value) << r.Unit;
  // The same factors in the other direction: 720 / 1440 = 0.5 days, 36 / 24 = 1.5, 2 * 30 = 60.
  const struct {
    int Unit;
    double Amount;
    const char* Stored;
  } writes[] = {{ttMinutes, 720, "0.5"}, {ttHours, 36, "1.5"}, {ttDays, 3, "3"},
                {ttMonths, 2, "60"},     {ttYears, 1, "365"}};
  for (const auto& w : writes) {
    span.SetValueIn(w.Unit, w.Amount);
    EXPECT_EQ(Attr(*lot, "span"), w.Stored) << w.Unit;
  }
  // Writing is stricter than reading: an unknown unit raises an error, and the 365 from the last
  // row stays in place.
  EXPECT_EQ(ErrorOf([&] { span.SetValueIn(6, 1); }), "Unhandled time type");
  EXPECT_EQ(Attr(*lot, "span"), "365");
}

TEST_F(PropertyTest, BitSetsTestSingleBits) {
  auto lot = TTestLot::Create();
  auto& flags = lot->GetPropertyNoDefault<TQVBitwiseProperty>("flags");
  // Bits are counted from zero, so bit 3 is 1 << 3 = 8.
  EXPECT_EQ(TQVBitwiseProperty::BitValue(3), 8);
  EXPECT_FALSE(flags.IsBitSet(0));
  // 15 has bit 3 set along with lower bits, and 7 has just the lower bits. Together they catch a
  // test that compares the whole value instead of masking one bit.
  for (const auto& [value, set] : {std::pair{8, true}, std::pair{15, true}, std::pair{7, false}}) {
    flags.SetAsInteger(value);
    EXPECT_EQ(flags.IsBitSet(3), set) << value;
  }
}

TEST_F(PropertyTest, DateTimesAreStoredInUTCAndShownInLocalTime) {
  // The zone is fixed because the expected hours depend on its offset and its summer time, not on
  // the machine running the test.
  SetLocalTimeZone("Europe/Berlin");
  auto lot = TTestLot::Create();
  auto& start = lot->GetPropertyNoDefault<TQVDateTimeProperty>("start");
  start.SetAsDateTime(EncodeDateTime(2010, 7, 1, 12, 0, 0, 0));  // summer: two hours ahead
  EXPECT_EQ(Attr(*lot, "start"), "2010-07-01T10:00:00");
  EXPECT_EQ(start.GetAsDateTime(), EncodeDateTime(2010, 7, 1, 12, 0, 0, 0));
  EXPECT_EQ(start.GetDisplayText(), "7/1/2010 12:00:00 PM");
  EXPECT_EQ(start.GetAsSQL(), "'2010-07-01 10:00:00'");
  start.SetAsDateTime(EncodeDateTime(2010, 1, 2, 12, 0, 0, 0));  // winter: one hour
  EXPECT_EQ(Attr(*lot, "start"), "2010-01-02T11:00:00");
  // Local midnight shows the date only, though the stored time is not midnight.
  start.SetAsUTCDateTime(EncodeDateTime(2010, 1, 1, 23, 0, 0, 0));
  EXPECT_EQ(start.GetDisplayText(), "1/2/2010");

  SetLocalTimeZone("America/New_York");
  // The stored UTC value is untouched by the change of zone; it is just read with another offset:
  // 23:00 minus 5 hours is 18:00.
  EXPECT_EQ(start.GetAsDateTime(), EncodeDateTime(2010, 1, 1, 18, 0, 0, 0));

  // Dates are not converted.
  auto& due = lot->GetPropertyNoDefault<TQVDateProperty>("due");
  // The zone is still New York. If dates were converted, midnight on July 1 would be stored as
  // 04:00 UTC.
  due.SetAsDate(EncodeDate(2010, 7, 1));
  EXPECT_EQ(Attr(*lot, "due"), "2010-07-01T00:00:00");
  EXPECT_EQ(due.GetAsDate(), EncodeDate(2010, 7, 1));
  EXPECT_EQ(due.GetDisplayText(), "7/1/2010");

  // The display follows the locale's formats.
  TFormatSettings settings = FormatSettings();
  settings.DateSeparator = '.';
  // The "/" in the pattern stands for DateSeparator and therefore comes out as ".". Minutes are
  // written nn because mm means the month.
  settings.ShortDateFormat = "dd/mm/yyyy";
  settings.LongTimeFormat = "hh:nn:ss";
  TFormatSettingsScope scope(settings);
  // New York is four hours behind UTC in July, so 10:00 is shown as 06:00.
  start.SetAsUTCDateTime(EncodeDateTime(2010, 7, 1, 10, 0, 0, 0));
  EXPECT_EQ(start.GetDisplayText(), "01.07.2010 06:00:00");
}

TEST_F(PropertyTest, BooleanTextsAreTranslatedInThePropertiesNamespace) {
  TTranslationScope translations;
  // The word "Yes" gets two translations under two contexts, so a lookup under the wrong one gives
  // a visible difference. "No" and "True" have no entry and must come back unchanged.
  translations.Add("UnitQVProperties", "_CArrayBoolean", "Yes", "Ja");
  translations.Add("UnitQVProperties", "_CArrayTrueFalse", "False", "Falsch");
  translations.Add("UnitQVProperties", "_CArrayYesNo", "Yes", "Jawohl");
  auto lot = TTestLot::Create();
  auto& flag = lot->GetProperty<TQVBooleanProperty>("isdeleted", false);
  EXPECT_EQ(flag.GetDisplayText(), "No");
  EXPECT_EQ(flag.GetTrueFalseText(), "Falsch");
  flag.SetAsBoolean(true);
  EXPECT_EQ(flag.GetDisplayText(), "Ja");
  EXPECT_EQ(flag.GetTrueFalseText(), "True");
  EXPECT_EQ(flag.GetYesNoText(), "Jawohl");
}

TEST_F(PropertyTest, VariantDefaultsConvertToThePropertysType) {
  EXPECT_EQ(TQVVariant("12").AsInteger(), 12);
  // The conversion rounds: 2.6 becomes 3, where truncation would give 2.
  EXPECT_EQ(TQVVariant(2.6).AsInteger(), 3);
  EXPECT_EQ(TQVVariant(true).AsString(), "True");
  EXPECT_EQ(TQVVariant(5).AsString(), "5");
  EXPECT_TRUE(TQVVariant("1").AsBoolean());
  EXPECT_EQ(TQVVariant::Unassigned().AsFloat(), 0.0);
  // Unassigned reads as zero but is not null, which is why it can serve as a default in the read
  // cases above.
  EXPECT_FALSE(TQVVariant::Unassigned().IsNull());
  EXPECT_EQ(ErrorOf([] { TQVVariant("x").AsInteger(); }), "'x' is not a valid integer value");
}

}  // namespace
