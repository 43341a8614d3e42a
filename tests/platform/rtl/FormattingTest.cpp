/*
 * Checks how numbers, directives and dates become text and how dates are read back, mostly through
 * tables of input and expected text. Most tables run under the default separators, the German
 * ones, or both. A TFormatSettingsScope installs settings until its block ends, and calls without
 * a settings argument read the installed ones, so the scope must be alive when the text is built.
 * The large date test compares the results with a calendar computed here, not with the date
 * functions under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace {

// Starts from the defaults and changes only the separators and patterns, so the time separator
// stays a colon and the names stay English.
TFormatSettings German() {
  TFormatSettings s;
  s.DecimalSeparator = ',';
  s.ThousandSeparator = '.';
  s.DateSeparator = '.';
  s.ShortDateFormat = "dd.mm.yyyy";
  s.LongTimeFormat = "hh:nn:ss";
  s.ShortTimeFormat = "hh:nn";
  return s;
}

struct MaskCase {
  const char* Mask;
  // Literals with an L suffix keep digits that a double would lose; the others are rounded to
  // double first, which is why 1.005 gives 1.00.
  Extended Value;
  const char* Dot;    // with "." and ","
  const char* Comma;  // with "," and "."
};

class FormatFloatTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(FormatFloatTest, MaskEngine) {
  const MaskCase& c = GetParam();
  {
    // The inner block ends this scope before the German one is installed.
    TFormatSettingsScope scope(TFormatSettings{});
    EXPECT_EQ(c.Dot, FormatFloat(c.Mask, c.Value)) << c.Mask;
  }
  TFormatSettingsScope scope(German());
  EXPECT_EQ(c.Comma, FormatFloat(c.Mask, c.Value)) << c.Mask;
}

// A zero in a mask forces a digit and a hash shows one only if needed. Digits beyond the mask go
// to the left end, and a literal keeps its place counted from the right: 123 with 0-0 gives 12-3.
// Semicolons split the sections for positive, negative and zero values. In an exponent mask the
// integer placeholders set the digits before the point, so 1234.5 with 00.0e+0 becomes 12.3e+2.
INSTANTIATE_TEST_SUITE_P(
    Masks, FormatFloatTest,
    ::testing::Values(
        MaskCase{",#0.00##", 1234567.5, "1,234,567.50", "1.234.567,50"},
        MaskCase{",#0.00##", 0.123456, "0.1235", "0,1235"},
        MaskCase{",#0.00##", 0, "0.00", "0,00"},
        MaskCase{",#########0.00####", -1234.56789, "-1,234.56789", "-1.234,56789"},
        MaskCase{",#########0.00####", 12345678901.5, "12,345,678,901.50", "12.345.678.901,50"},
        MaskCase{"#,##0.00", 999.995, "1,000.00", "1.000,00"},
        MaskCase{"#,##0", 999999.5, "1,000,000", "1.000.000"},
        MaskCase{"0.00", 0.125, "0.13", "0,13"},     // half away from zero
        MaskCase{"0.00", -0.125, "-0.13", "-0,13"},
        MaskCase{"0.00", 1.005, "1.00", "1,00"},      // 1.005 is stored a little below
        MaskCase{"0.00", -0.001, "0.00", "0,00"},     // no minus on a shown zero
        MaskCase{"0", 2.5, "3", "3"},
        MaskCase{"0", -2.5, "-3", "-3"},
        MaskCase{"0000", 12, "0012", "0012"},
        MaskCase{"#.##", 0.5, ".5", ",5"},
        MaskCase{"#", 0, "", ""},
        MaskCase{"0.##", 1, "1", "1"},
        MaskCase{"0.0##", 1.23456, "1.235", "1,235"},
        MaskCase{"0.0##", 1.5, "1.5", "1,5"},
        MaskCase{"0-0", 123, "12-3", "12-3"},
        MaskCase{"00.00", 1234.5, "1234.50", "1234,50"},
        MaskCase{"0.00E+00", 1234.5, "1.23E+03", "1,23E+03"},
        MaskCase{"0.00E-00", 0.00012345, "1.23E-04", "1,23E-04"},
        MaskCase{"0.00E-00", 12345, "1.23E04", "1,23E04"},
        MaskCase{"00.0e+0", 1234.5, "12.3e+2", "12,3e+2"},
        MaskCase{"0.00E+00", 0, "0.00E+00", "0,00E+00"},
        MaskCase{"0.###E+0 'kg'", 0.5, "5E-1 kg", "5E-1 kg"},
        MaskCase{"'#'0", 5, "#5", "#5"},
        MaskCase{"\"pos \"0;\"neg \"0", -7, "neg 7", "neg 7"},
        MaskCase{"$#,##0.00", -1234.5, "-$1,234.50", "-$1.234,50"},
        MaskCase{"0.00;(0.00);'zero'", -5, "(5.00)", "(5,00)"},
        MaskCase{"0.00;(0.00);'zero'", 0, "zero", "zero"},
        // The value before rounding chooses the section.
        MaskCase{"0.00;(0.00);'zero'", 0.001, "0.00", "0,00"},
        MaskCase{"0;(0);zero", 0.125, "0", "0"},
        MaskCase{"0;(0);zero", -0.004, "(0)", "(0)"},
        MaskCase{"0;(0);zero", 0, "zero", "zero"},
        MaskCase{"0.00;;'zero'", -5, "-5.00", "-5,00"},          // empty section: the first one
        MaskCase{"0.00;;'zero'", -0.001, "0.00", "0,00"},        // ... without a sign at zero
        MaskCase{";;", 1.5, "1.5", "1,5"},                       // empty first section: general
        MaskCase{";;", -1.5, "-1.5", "-1,5"},
        MaskCase{";(0)", 2.5, "2.5", "2,5"},
        MaskCase{"0", 1e17, "1E17", "1E17"},                     // 18 integer digits: general
        MaskCase{"#,##0", 1e17, "1E17", "1E17"},
        MaskCase{"0", 1e16, "10000000000000000", "10000000000000000"},
        MaskCase{"0", 12345678901234567.0L, "12345678901234567", "12345678901234567"},
        MaskCase{"0", 1234567890123456.5L, "1234567890123457", "1234567890123457"},
        MaskCase{"0.00", 123456789012345.67L, "123456789012345.67", "123456789012345,67"},
        MaskCase{"#.###E+000", 0, "0E+000", "0E+000"},           // zero fills every placeholder
        MaskCase{"##0.0#E+0", 0, "000.0E+0", "000,0E+0"},
        MaskCase{"#.###E+000", 1234, "1.234E+003", "1,234E+003"},
        MaskCase{"0.0;-0.0", 0, "0.0", "0,0"},
        MaskCase{"'a;b' 0", 1, "a;b 1", "a;b 1"},
        MaskCase{"0", 1e20, "1E20", "1E20"},
        MaskCase{"", 1.5, "1.5", "1,5"}));

TEST(FormatFloat, SpecialValues) {
  // These values have no digits for the mask to lay out, so a fixed word is returned and only the
  // sign is kept.
  EXPECT_EQ("NAN", FormatFloat("0.00", std::numeric_limits<Extended>::quiet_NaN(), MachineFormatSettings()));
  EXPECT_EQ("-INF", FormatFloat("0.00", -std::numeric_limits<Extended>::infinity(), MachineFormatSettings()));
}

struct FormatCase {
  const char* Expected;  // with "." and ","; the comma settings swap them
  std::string Actual;
};

// The else matters: a point that has just become a comma must not be turned back. For example
// 1,234.57 becomes 1.234,57.
std::string SwapSeparators(std::string text) {
  for (char& ch : text) {
    if (ch == '.') ch = ',';
    else if (ch == ',') ch = '.';
  }
  return text;
}

// The Format calls run while this list is built, so Actual already holds the text made with the
// given settings. A star takes its width from the arguments before the value: 5 and 7 give a 7 in
// a field of five. An explicit index also moves the position for what follows, so %1:s %0:s %s
// prints b a b. A precision for an integer counts digits without the sign: -5 with 3 is -005.
std::vector<FormatCase> DirectiveCases(const TFormatSettings& s) {
  return {
      {"42 str FF", Format("%d %s %x", {42, "str", 255}, s)},
      {"-7 ff?", Format("%d %s?", {-7, std::string("ff")}, s)},
      {"3.14", Format("%f", {3.14159}, s)},
      {"3", Format("%.0f", {2.5}, s)},
      {"2.35", Format("%.2f", {2.345}, s)},
      {"1,234,567.89", Format("%n", {1234567.891}, s)},
      {"1,234,568", Format("%.0n", {1234567.891}, s)},
      {"1.23450000000000E+003", Format("%e", {1234.5}, s)},
      {"1.23E+003", Format("%.3e", {1234.5}, s)},
      {"1.5E+000", Format("%.0e", {1.5}, s)},  // precision 0 and 1 are 2
      {"1.5E+000", Format("%.1e", {1.5}, s)},
      {"1.23450000000000E+003", Format("%.19e", {1234.5}, s)},  // above 18: the default 15
      {"1.23450000000000000E+003", Format("%.18e", {1234.5}, s)},
      {"0.333333333333333 1E020", Format("%g %g", {1.0 / 3, 1e20}, s)},  // three exponent digits
      {"1.5E-007 1.5 0.33", Format("%g %.0g %.2g", {1.5e-7, 1.5, 1.0 / 3}, s)},
      {"0.333333333333333", Format("%.25g", {1.0 / 3}, s)},
      {"$1,234.50", Format("%m", {1234.5}, s)},
      // A precision above 18 is the default: 2 decimals, CurrencyDecimals for %m.
      {"3.14 1,234.57 $1,234.50", Format("%.19f %.25n %.19m", {3.14159, 1234.567, 1234.5}, s)},
      {"100%", Format("%d%%", {100}, s)},
      {"[    7][left      ][  abc]", Format("[%*d][%-10s][%5s]", {5, 7, "left", "abc"}, s)},
      {"42    |x   |", Format("%*d|%-*s|", {-6, 42, -4, "x"}, s)},  // a negative "*" width
      {"abc", Format("abc%", {}, s)},  // a lone "%" at the end ends the output
      {"-005 007", Format("%.3d %.3d", {-5, 7}, s)},
      {"00FF", Format("%.4x", {255}, s)},
      {"ab", Format("%.2s", {"abcdef"}, s)},
      {"b a b", Format("%1:s %0:s %s", {"a", "b"}, s)},
      {"4294967295", Format("%u", {-1}, s)},
      {"x", Format("%s", {'x'}, s)},
      {"  2.3", Format("%5.1f", {2.25}, s)},
  };
}

TEST(Format, Directives) {
  {
    TFormatSettingsScope scope(TFormatSettings{});
    for (const FormatCase& c : DirectiveCases(FormatSettings())) EXPECT_EQ(c.Expected, c.Actual);
  }
  TFormatSettings comma = German();
  TFormatSettingsScope scope(comma);
  // One table serves both runs, because the expected texts contain points and commas only as
  // separators.
  for (const FormatCase& c : DirectiveCases(FormatSettings())) EXPECT_EQ(SwapSeparators(c.Expected), c.Actual);
}

TEST(Format, SettingsSeparators) {
  const TFormatSettings german = German();
  EXPECT_EQ("1.234.567,89 3,14", Format("%n %f", {1234567.891, 3.14159}, german));
  TFormatSettingsScope scope(german);
  // Without a settings argument the installed German settings apply.
  EXPECT_EQ("0,50", Format("%.2f", {0.5}));
}

TEST(Format, MismatchesRaise) {
  try {
    // The integer directive does not convert text, and the error quotes the format text.
    Format("%d", {"text"});
    FAIL();
  } catch (const EConvertError& error) {
    EXPECT_EQ("Format '%d' invalid or incompatible with argument", error.Message());
  }
  EXPECT_THROW(Format("%s", {5}), EConvertError);
  EXPECT_THROW(Format("%d", {1.5}), EConvertError);
  EXPECT_THROW(Format("%f", {"1.5"}), EConvertError);
  EXPECT_THROW(Format("%q", {1}), EConvertError);
  EXPECT_THROW(Format("50%5", {1}), EConvertError) << "a directive without its type";
  // A width taken from the arguments must be an integer, so the text 6 is refused.
  EXPECT_THROW(Format("%*d", {"6", 1}), EConvertError);
  // An integer is no float argument, in either decimal-separator setting.
  for (const TFormatSettings& settings : {TFormatSettings{}, German()}) {
    for (const char* format : {"%f", "%.2f", "%e", "%g", "%n", "%m", "%5.1f"}) {
      try {
        Format(format, {2}, settings);
        // Records the failure and goes on, so one wrong format does not hide the others; FAIL
        // would leave the test.
        ADD_FAILURE() << format;
      } catch (const EConvertError& error) {
        EXPECT_EQ(std::string("Format '") + format + "' invalid or incompatible with argument", error.Message());
      }
    }
    EXPECT_THROW(Format("%.2f", {int64_t{2}}, settings), EConvertError);
  }
  try {
    // The second directive finds the arguments used up, which has its own message, different from
    // the one for a wrong type.
    Format("%d %d", {1});
    FAIL();
  } catch (const EConvertError& error) {
    EXPECT_EQ("No argument for format '%d %d'", error.Message());
  }
}

struct DateFormatCase {
  const char* Format;
  const char* Expected;
};

TEST(FormatDateTime, Codes) {
  // Tuesday 5 March 2024, 14:07:09.045
  const TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
  // The letter m means months unless it follows an hour code, so mm is 03 in a date and 07 in
  // hh:mm. Quoted text is copied without its quotes, and two adjacent quotes only close and reopen
  // it, so 'o''clock' gives oclock. Letters that are no code are copied as they are.
  const DateFormatCase cases[] = {
      {"d dd ddd dddd", "5 05 Tue Tuesday"},
      {"m mm mmm mmmm", "3 03 Mar March"},
      {"yy yyyy y", "24 2024 24"},
      {"h hh n nn s ss", "14 14 7 07 9 09"},
      {"z zzz", "45 045"},
      {"hh:mm", "14:07"},       // m after h is minutes
      {"h:mm:ss", "14:07:09"},
      {"mm/dd/yyyy", "03/05/2024"},
      {"h:nn am/pm", "2:07 pm"},
      {"h:nn AM/PM", "2:07 PM"},
      {"h:nn a/p", "2:07 p"},
      {"hh:nn ampm", "02:07 PM"},
      {"ddddd", "3/5/2024"},
      {"dddddd", "Tuesday, March 5, 2024"},
      {"t", "2:07 PM"},
      {"tt", "2:07:09 PM"},
      {"c", "3/5/2024 2:07:09 PM"},
      {"", "3/5/2024 2:07:09 PM"},
      {"yyyy-mm-dd\"T\"hh:nn:ss", "2024-03-05T14:07:09"},
      {"'at' h 'o''clock'", "at 14 oclock"},
      {"dd \"d\" mm", "05 d 03"},
      {"yyyymmddhhnnsszzz", "20240305140709045"},
      {"xq", "xq"},
  };
  TFormatSettingsScope scope(TFormatSettings{});
  for (const DateFormatCase& c : cases) EXPECT_EQ(c.Expected, FormatDateTime(c.Format, v)) << c.Format;
}

TEST(FormatDateTime, TwelveHourClockAndSeparators) {
  TFormatSettingsScope scope(TFormatSettings{});
  // Hour 0 is shown as 12 AM and hour 12 as 12 PM; the 12-hour clock has no zero.
  EXPECT_EQ("12:00 AM", FormatDateTime("h:nn AMPM", EncodeTime(0, 0, 0, 0)));
  EXPECT_EQ("12:30 PM", FormatDateTime("h:nn AMPM", EncodeTime(12, 30, 0, 0)));
  EXPECT_EQ("11:59 am", FormatDateTime("h:nn am/pm", EncodeTime(11, 59, 0, 0)));
  // Only an hour that an am/pm code follows (before the next hour) uses the 12-hour clock.
  EXPECT_EQ("23 x 11 PM", FormatDateTime("hh 'x' h ampm", EncodeTime(23, 0, 0, 0)));
  EXPECT_EQ("3/5/2024", FormatDateTime("c", EncodeDate(2024, 3, 5))) << "c leaves out midnight";
  const TFormatSettings german = German();
  const TDateTime v = EncodeDateTime(2024, 3, 5, 8, 5, 0, 0);
  EXPECT_EQ("05.03.2024 08:05:00", FormatDateTime("c", v, german));
  // The slash stands for the date separator and turns into a point, while the hyphen and the point
  // in the pattern are plain text and stay.
  EXPECT_EQ("05.03.2024-08.05", FormatDateTime("dd/mm/yyyy-hh.nn", v, german));
  TFormatSettings dashes;
  // Both separators differ from the pattern's own characters, so the result shows that slash and
  // colon are replaced.
  dashes.DateSeparator = '-';
  dashes.TimeSeparator = '.';
  EXPECT_EQ("2024-03-05 08.05", FormatDateTime("yyyy/mm/dd hh:nn", v, dashes));
}

// The calendar worked out independently of the runtime: days since 1970-01-01 to the proleptic
// Gregorian year, month and day.
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  // Moves day 0 to 1 March of year 0. With years that begin in March the leap day comes last, so
  // it never shifts the months before it.
  z += 719468;
  // An era is 400 years or 146097 days. Division cuts towards zero, so a negative z is lowered
  // first to round down: -1 gives era -1 and day 146096 within it, never a negative day.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365, so the year within the era stays between 0 and
  // 399 even on the era's last day.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Counts months from March as 0, using the 153 days that each five-month run from March or
  // August has. For 1 January 1970 the day of the year is 306, which gives month 10 and day 1.
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the March-based year before them, so they need one more to
  // reach the calendar year.
  year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0));
}

// std::to_string with zeros before it up to the width, as the codes have always written it.
std::string Padded(int value, int width) {
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<size_t>(width) - text.size(), '0');
  return text;
}

TEST(FormatDateTime, NumbersNamesAndFieldsAgreeWithAnIndependentCalendar) {
  const TFormatSettings settings;
  // Serial -693593 is 1 January of year 1, so the two values below it reach year 0 and negative
  // years. There Padded puts its zeros before the minus, as in 0-17 for year -17.
  std::vector<TDateTime> values = {0, -1, -1.25, 0.9999999999, 1.5, -693593, -693594.5, -700000.75,
                                   2958465.9999884, 2958465.99999999};
  // Leap days, the days around them and year ends, at the last millisecond of the day and the
  // middle of it.
  for (const int year : {1600, 1700, 1899, 1900, 1999, 2000, 2023, 2024, 2100})
    for (const auto& [month, day] : {std::pair{2, 28}, std::pair{2, 29}, std::pair{3, 1}, std::pair{12, 31}}) {
      TDateTime date;
      // Years without a 29 February are skipped here, so the same list of days serves them all.
      if (!TryEncodeDate(year, month, day, date)) continue;
      // The last fraction lies less than half a millisecond before the end of the day and must
      // round to a whole day. Before day 0 the time is subtracted, since it counts forwards from
      // the negative day number.
      for (const double time : {0.0, 0.5, 86399999.0 / 86400000, 86399999.6 / 86400000})
        values.push_back(date >= 0 ? date + time : date - time);
    }
  // A step of 997 days is 3 more than a multiple of 7, so the samples pass through all the
  // weekdays.
  for (int64_t days = -700000; days <= 2958465; days += 997) values.push_back(static_cast<double>(days) + 0.3217);

  for (const TDateTime value : values) {
    // The whole value is rounded to milliseconds before it is split, so a carry reaches the day:
    // 0.9999999999 becomes 86400000, which is day 1 at midnight.
    const int64_t total = std::llround(static_cast<long double>(value) * 86400000);
    const int64_t days = total / 86400000;
    // The day is cut towards zero and the rest loses its sign: -1.25 gives day -1 and 21600000
    // milliseconds, or 06:00.
    int64_t msecs = std::llabs(total) % 86400000;
    int year, month, day;
    // Serial 25569 is 1 January 1970, the day from which CivilFromDays counts.
    CivilFromDays(days - 25569, year, month, day);
    const int msec = static_cast<int>(msecs % 1000);
    const int second = static_cast<int>(msecs / 1000 % 60);
    const int minute = static_cast<int>(msecs / 60000 % 60);
    const int hour = static_cast<int>(msecs / 3600000);
    // The remainder can be as low as -6, and adding 11 keeps it positive before the second
    // division. Day 0 gives 11 % 7 = 4, Thursday when Sunday is 0, which is how the name arrays
    // are indexed.
    const int64_t weekday = ((days - 25569) % 7 + 11) % 7;  // 1970-01-01 was a Thursday
    const int hour12 = hour == 0 ? 12 : hour > 12 ? hour - 12 : hour;
    const std::string expected =
        Padded(year, 4) + "-" + Padded(month, 2) + "-" + Padded(day, 2) + " " + Padded(hour, 2) + ":" +
        Padded(minute, 2) + ":" + Padded(second, 2) + "." + Padded(msec, 3) + "|" + std::to_string(day) + "/" +
        std::to_string(month) + "/" + Padded(year % 100, 2) + "|" + settings.ShortDayNames[weekday] + " " +
        settings.LongDayNames[weekday] + " " + settings.ShortMonthNames[static_cast<size_t>(month - 1)] + "|" +
        std::to_string(hour12) + ":" + Padded(minute, 2) + " " + (hour < 12 ? "AM" : "PM");
    // Stops at the first wrong value, since one error in the calendar would otherwise be reported
    // for thousands of values.
    ASSERT_EQ(expected, FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz|d/m/yy|ddd dddd mmm|h:nn ampm", value, settings))
        << value;
    int y, m, d, h, n, sec, ms;
    // Decoding must round exactly as formatting does, or a value just before midnight would show
    // one day and decode to another.
    DecodeDateTime(value, y, m, d, h, n, sec, ms);
    EXPECT_EQ((std::vector<int>{year, month, day, hour, minute, second, msec}), (std::vector<int>{y, m, d, h, n, sec, ms}))
        << value;
  }
}

TEST(DateTexts, ToTextFollowsTheSettings) {
  const TDateTime v = EncodeDateTime(2024, 12, 24, 18, 30, 15, 0);
  {
    // The default long time has a 12-hour clock with AM or PM, while the German pattern set below
    // prints 18:30:15.
    TFormatSettingsScope scope(TFormatSettings{});
    EXPECT_EQ("12/24/2024", DateToStr(v));
    EXPECT_EQ("6:30:15 PM", TimeToStr(v));
    EXPECT_EQ("12/24/2024 6:30:15 PM", DateTimeToStr(v));
  }
  TFormatSettingsScope scope(German());
  EXPECT_EQ("24.12.2024", DateToStr(v));
  EXPECT_EQ("24.12.2024 18:30:15", DateTimeToStr(v));
}

// Read from the clock at run time, because a date given without a year is completed with the
// current one.
int ThisYear() {
  int y, m, d;
  DecodeDate(Date(), y, m, d);
  return y;
}

struct ParseDateCase {
  const char* Text;
  bool Ok;
  // Not looked at when Ok is false, so rejected texts simply carry zeros.
  int Year, Month, Day, Hour, Minute, Second;
};

TEST(DateTexts, StrToDateTimeReadsTheSettingsOrder) {
  // The order comes from the short date pattern, here month first, so 13/1/2024 is refused and not
  // read as 13 January. The separator must match as well, text left over after the date is an
  // error, and an hour above 12 cannot go with PM.
  const ParseDateCase us[] = {
      {"3/5/2024", true, 2024, 3, 5, 0, 0, 0},
      {" 03/05/2024 ", true, 2024, 3, 5, 0, 0, 0},
      {"12/24/2024 6:30:15 PM", true, 2024, 12, 24, 18, 30, 15},
      {"12/24/2024 12:00 AM", true, 2024, 12, 24, 0, 0, 0},
      {"12/24/2024 18:30", true, 2024, 12, 24, 18, 30, 0},
      {"2/29/2023", false, 0, 0, 0, 0, 0, 0},
      {"13/1/2024", false, 0, 0, 0, 0, 0, 0},
      {"3-5-2024", false, 0, 0, 0, 0, 0, 0},
      {"3/5/2024 x", false, 0, 0, 0, 0, 0, 0},
      {"12/24/2024 13:00 PM", false, 0, 0, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0, 0, 0},
  };
  TFormatSettingsScope scope(TFormatSettings{});
  for (const ParseDateCase& c : us) {
    TDateTime v = -1;
    EXPECT_EQ(c.Ok, TryStrToDateTime(c.Text, v)) << c.Text;
    if (!c.Ok) continue;
    int y, m, d, h, n, s, ms;
    DecodeDateTime(v, y, m, d, h, n, s, ms);
    EXPECT_EQ(c.Year, y) << c.Text;
    EXPECT_EQ(c.Month, m) << c.Text;
    EXPECT_EQ(c.Day, d) << c.Text;
    EXPECT_EQ(c.Hour, h) << c.Text;
    EXPECT_EQ(c.Minute, n) << c.Text;
    EXPECT_EQ(c.Second, s) << c.Text;
  }
  // A time without a date becomes a bare fraction on day 0, equal to what EncodeTime returns.
  EXPECT_EQ(EncodeTime(18, 30, 0, 0), StrToDateTime("6:30 PM")) << "a time alone";
}

TEST(DateTexts, OtherOrdersAndErrors) {
  {
    TFormatSettingsScope scope(German());
    EXPECT_EQ(EncodeDate(2024, 3, 5), StrToDate("05.03.2024"));
    // Leading zeros are optional in the date, and the time is read with a colon because the German
    // settings leave that separator alone.
    EXPECT_EQ(EncodeDateTime(2024, 3, 5, 8, 5, 0, 0), StrToDateTime("5.3.2024 08:05"));
    try {
      StrToDate("32.01.2024");
      FAIL();
    } catch (const EConvertError& error) {
      EXPECT_EQ("'32.01.2024' is not a valid date", error.Message());
    }
    try {
      // The date is valid, but the bad hour makes the whole text fail, and the message quotes all
      // of it.
      StrToDateTime("05.03.2024 25:00");
      FAIL();
    } catch (const EConvertError& error) {
      EXPECT_EQ("'05.03.2024 25:00' is not a valid date and time", error.Message());
    }
  }
  // These settings use the order year, month, day with hyphens, so the same date survives being
  // written and read back.
  TFormatSettings iso = MachineFormatSettings();
  TFormatSettingsScope scope(iso);
  EXPECT_EQ(EncodeDate(2024, 3, 5), StrToDate("2024-03-05"));
  EXPECT_EQ("2024-03-05", DateToStr(EncodeDate(2024, 3, 5)));
  EXPECT_EQ(EncodeTime(7, 8, 9, 0), StrToTime("07:08:09"));
  EXPECT_THROW(StrToTime("7:60"), EConvertError);
  TDateTime v;
  EXPECT_FALSE(TryStrToDate("2024-03", v)) << "two numbers are month and day";
  // Month comes before day here as in the full pattern, so this is 5 March of the current year.
  ASSERT_TRUE(TryStrToDate("03-05", v));
  EXPECT_EQ(EncodeDate(ThisYear(), 3, 5), v);
  // Two-digit years land within 50 years before and 49 after this year.
  int thisYear, m, d;
  DecodeDate(Date(), thisYear, m, d);
  int y;
  // The current year's own last two digits must lead back to it whatever the century rule does
  // around it: in 2031, 31-01-01 is read as 2031.
  DecodeDate(StrToDate(IntToStr(thisYear % 100) + "-01-01"), y, m, d);
  EXPECT_EQ(thisYear, y);
}

}  // namespace
