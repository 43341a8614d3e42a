/*
 * Checks helpers for substrings, lenient number parsing, abbreviated amounts, and conversion
 * between date values and ISO text. Unreadable input gives zero instead of an exception, so the
 * tables pair valid texts with broken ones. Dates are day counts held in floating point, with the
 * time of day as the fraction; that is why many comparisons allow a small tolerance and offsets
 * are written as parts of 86400 seconds. Tests of the format settings install changed ones through
 * a scope object, to see which functions follow them and which ignore them.
 */
#include "GLOBAL/GlobalStringUtilities.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <random>
#include <string>

namespace {

// Positions count from 1: StrMid("abcdef", 2, 3) starts at b and gives "bcd". Counts beyond the
// end are cut to what is there, and a zero or negative count gives an empty text.
TEST(SubstringHelpers, ClampLikeCopy) {
  EXPECT_EQ(StrLeft("abcdef", 2), "ab");
  EXPECT_EQ(StrLeft("abc", 9), "abc");
  EXPECT_EQ(StrLeft("abc", 0), "");
  EXPECT_EQ(StrRight("abcdef", 2), "ef");
  EXPECT_EQ(StrRight("abc", 9), "abc");
  EXPECT_EQ(StrRight("abc", -1), "");
  EXPECT_EQ(StrFrom("abcdef", 3), "cdef");
  EXPECT_EQ(StrFrom("abcdef", 6), "f");
  EXPECT_EQ(StrFrom("abcdef", 7), "");
  EXPECT_EQ(StrMid("abcdef", 2, 3), "bcd");
  EXPECT_EQ(StrMid("abcdef", 5, 10), "ef");
  EXPECT_EQ(StrMid("abcdef", 2, 0), "");
}

TEST(SubstringHelpers, ReplaceCharReplacesEveryOccurrence) {
  EXPECT_EQ(ReplaceChar("a.b.c", '.', ','), "a,b,c");
  EXPECT_EQ(ReplaceChar("abc", 'x', 'y'), "abc");
  EXPECT_EQ(ReplaceChar("", 'x', 'y'), "");
}

TEST(StrToIntDefZero, GivesZeroForAnythingButAnInteger) {
  EXPECT_EQ(StrToIntDefZero("42"), 42);
  EXPECT_EQ(StrToIntDefZero("-17"), -17);
  // A leading dollar sign marks hexadecimal: 1F is 16 + 15 = 31.
  EXPECT_EQ(StrToIntDefZero("$1F"), 31);
  EXPECT_EQ(StrToIntDefZero(""), 0);
  EXPECT_EQ(StrToIntDefZero("12x"), 0);
  EXPECT_EQ(StrToIntDefZero("1.5"), 0);
  // Too large for a 32-bit integer, so it counts as unreadable and does not wrap around.
  EXPECT_EQ(StrToIntDefZero("99999999999"), 0);
}

struct TAbbreviationCase {
  long double Amount;
  const char* Expected;
};

// Lets the test framework show the amount and the expected text when a case fails, instead of raw
// bytes.
void PrintTo(const TAbbreviationCase& c, std::ostream* os) {
  *os << static_cast<double>(c.Amount) << " -> " << c.Expected;
}

class FormatAbbreviatedNumberCases : public ::testing::TestWithParam<TAbbreviationCase> {};

TEST_P(FormatAbbreviatedNumberCases, WritesTheMagnitude) {
  EXPECT_EQ(FormatAbbreviatedNumber(GetParam().Amount), GetParam().Expected);
}

// From 10000 up the amount is first rounded to a whole number, and from 100000 up it gets a unit
// letter. The unit is chosen before the division is rounded: 999999999 / 1000000 is 999.999999 and
// shows as "1000 M", not as "1 B". The K cases show at most one decimal and the larger units at
// most two, so 1125000 is 1.125 and gives "1.12 M", while 1375000 is 1.375 and gives "1.38 M".
INSTANTIATE_TEST_SUITE_P(
    Amounts, FormatAbbreviatedNumberCases,
    ::testing::Values(
        TAbbreviationCase{1234567, "1.23 M"}, TAbbreviationCase{150000, "150 K"},
        TAbbreviationCase{99999.5L, "100 K"},  // rounded to 100000 first
        TAbbreviationCase{12345.4L, "12,345.00"}, TAbbreviationCase{1.5e12L, "1.5 T"},
        TAbbreviationCase{2.5e9L, "2.5 B"}, TAbbreviationCase{999999999, "1000 M"},
        TAbbreviationCase{100000, "100 K"}, TAbbreviationCase{99999.4L, "99,999.00"},
        // Halves go to the even neighbour.
        TAbbreviationCase{1125000, "1.12 M"}, TAbbreviationCase{1375000, "1.38 M"},
        TAbbreviationCase{100250, "100.2 K"}, TAbbreviationCase{100750, "100.8 K"},
        TAbbreviationCase{10000.5L, "10,000.00"}, TAbbreviationCase{10001.5L, "10,002.00"},
        // Below 10000 nothing is rounded beforehand; the mask shows two to six decimals.
        TAbbreviationCase{9999.5L, "9,999.50"}, TAbbreviationCase{0.1234567L, "0.123457"},
        TAbbreviationCase{0, "0.00"},
        // Negative amounts always take the mask.
        TAbbreviationCase{-1234567, "-1,234,567.00"}, TAbbreviationCase{-12345.4L, "-12,345.40"},
        // Huge amounts are rounded without an integer overflow.
        TAbbreviationCase{1e20L, "100000000 T"}));

TEST(FormatAbbreviatedNumber, FollowsTheSettingsSeparators) {
  TFormatSettings settings = FormatSettings();
  settings.DecimalSeparator = ',';
  settings.ThousandSeparator = '.';
  // The changed settings apply while this object lives, so it needs a name; an unnamed temporary
  // would be gone before the checks.
  const TFormatSettingsScope scope(settings);
  EXPECT_EQ(FormatAbbreviatedNumber(1234567), "1,23 M");
  // 12345.4 is rounded to 12345 before the mask adds its two decimals, so the .4 is lost.
  EXPECT_EQ(FormatAbbreviatedNumber(12345.4L), "12.345,00");
}

TEST(DateTimeToISO, WritesFixedWidthFieldsWhateverTheSettings) {
  TFormatSettings settings = FormatSettings();
  settings.TimeSeparator = '.';
  settings.DateSeparator = '/';
  // A twelve-hour format with other separators would turn 17:08:09 into something else if the
  // function looked at the settings.
  settings.LongTimeFormat = "h:nn:ss AMPM";
  const TFormatSettingsScope scope(settings);
  const TDateTime value = EncodeDateTime(2024, 3, 5, 17, 8, 9, 0);
  EXPECT_EQ(DateTimeToISO(value), "2024-03-05T17:08:09");
  EXPECT_EQ(DateTimeToSQLText(value), "2024-03-05 17:08:09");
  EXPECT_EQ(DateTimeToISO(EncodeDateTime(5, 1, 2, 0, 0, 0, 0)), "0005-01-02T00:00:00");
  // The value 0 is midnight on 1899-12-30, the day from which dates are counted. It is also what
  // an unreadable text gives, so the two cannot be told apart.
  EXPECT_EQ(DateTimeToISO(0), "1899-12-30T00:00:00");
}

// A text and the date and time it must be read as.
struct TISOCase {
  const char* Text;
  int Year, Month, Day, Hour, Minute, Second;  // Year 0: the result is 0
};

void PrintTo(const TISOCase& c, std::ostream* os) { *os << "'" << c.Text << "'"; }

class ISOToDateTimeCases : public ::testing::TestWithParam<TISOCase> {};

TEST_P(ISOToDateTimeCases, ReadsTheText) {
  const TISOCase& c = GetParam();
  const TDateTime expected =
      c.Year == 0 ? 0 : EncodeDateTime(c.Year, c.Month, c.Day, c.Hour, c.Minute, c.Second, 0);
  EXPECT_DOUBLE_EQ(ISOToDateTime(c.Text), expected);
}

// The date decides first: if it is unreadable or impossible, such as month 13, the result is 0
// even with a good time. With a good date, a bad time gives midnight. Minutes and seconds may be
// missing and count as 0. Whatever follows a decimal point in the seconds is dropped, including an
// offset, so ".5+02:00" does not shift the hour.
INSTANTIATE_TEST_SUITE_P(
    Texts, ISOToDateTimeCases,
    ::testing::Values(
        TISOCase{"2024-03-05T17:08:09", 2024, 3, 5, 17, 8, 9},
        TISOCase{"2024-03-05", 2024, 3, 5, 0, 0, 0},
        TISOCase{" 2024-03-05 T 17:08:09 ", 2024, 3, 5, 17, 8, 9},
        TISOCase{"2024-03-05T17:08:09.123", 2024, 3, 5, 17, 8, 9},
        TISOCase{"2024-03-05T17:08:09.5+02:00", 2024, 3, 5, 17, 8, 9},
        TISOCase{"2024-03-05T17.08.09", 2024, 3, 5, 17, 8, 9},
        TISOCase{"2024-03-05T17:08", 2024, 3, 5, 17, 8, 0},
        TISOCase{"2024-03-05T17:08:", 2024, 3, 5, 17, 8, 0},
        TISOCase{"2024-03-05T17", 2024, 3, 5, 17, 0, 0},
        // A suffix on the seconds makes the time unreadable: the date stays, at midnight.
        TISOCase{"2024-03-05T17:08:09Z", 2024, 3, 5, 0, 0, 0},
        TISOCase{"2024-03-05T17:08:09+02:00", 2024, 3, 5, 0, 0, 0},
        TISOCase{"2024-03-05T25:00:00", 2024, 3, 5, 0, 0, 0},
        TISOCase{"2024-03-05Tnoon", 2024, 3, 5, 0, 0, 0},
        TISOCase{"2024-13-05T17:08:09", 0, 0, 0, 0, 0, 0},
        TISOCase{"2023-02-29", 0, 0, 0, 0, 0, 0}, TISOCase{"2024-03", 0, 0, 0, 0, 0, 0},
        TISOCase{"20240305", 0, 0, 0, 0, 0, 0}, TISOCase{"", 0, 0, 0, 0, 0, 0},
        TISOCase{"T10:00:00", 0, 0, 0, 0, 0, 0}, TISOCase{"yyyy-mm-dd", 0, 0, 0, 0, 0, 0}));

TEST(ISOToDateTime, RoundTripsWithDateTimeToISOBeforeAndAfterTheEpoch) {
  // The zero day itself, the day before it and the last second of year 9999 are among the values
  // that have to survive both conversions.
  for (const char* text : {"2024-02-29T23:59:59", "1899-12-30T06:00:00", "1899-12-29T18:00:00",
                           "1753-01-01T12:30:00", "9999-12-31T23:59:59"}) {
    EXPECT_EQ(DateTimeToISO(ISOToDateTime(text)), text);
  }
}

// The full form takes a shorter path; a trailing space sends the same text down the general
// one, which must give the same value, bit for bit, for dates and times in and out of range.
TEST(ISOToDateTime, TheFullFormReadsAsTheGeneralReadingDoes) {
  // The fixed seed makes a failure repeatable.
  std::mt19937 random(19);
  // Gives two digits for a number from 00 to limit - 1.
  auto two = [&](int limit) {
    const int v = static_cast<int>(random() % limit);
    return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10);
  };
  for (int round = 0; round < 50000; ++round) {
    // Every fiftieth round takes a year from 0 to 9999; the others stay between 1850 and 2149.
    const int year = round % 50 == 0 ? static_cast<int>(random() % 10000) : 1850 + static_cast<int>(random() % 300);
    char yearText[8];
    std::snprintf(yearText, sizeof yearText, "%04d", year);
    // The limits reach just past the valid ranges: months 00 to 13, days 00 to 32, hours 00 to 25,
    // minutes and seconds 00 to 61. Rejected dates and times are therefore compared along with
    // good ones.
    const std::string text = std::string(yearText) + "-" + two(14) + "-" + two(33) + "T" + two(26) + ":" + two(62) + ":" + two(62);
    const TDateTime fast = ISOToDateTime(text);
    const TDateTime general = ISOToDateTime(text + " ");
    // Comparing the bytes is stricter than ==, which would let 0.0 and -0.0 pass as equal.
    ASSERT_EQ(0, std::memcmp(&fast, &general, sizeof fast)) << text;
  }
}

TEST(ISOToTime, ReadsHoursMinutesAndSeconds) {
  EXPECT_DOUBLE_EQ(ISOToTime("07:08:09"), EncodeTime(7, 8, 9, 0));
  EXPECT_DOUBLE_EQ(ISOToTime("7.8.9"), EncodeTime(7, 8, 9, 0));
  // A fourth part is ignored.
  EXPECT_DOUBLE_EQ(ISOToTime("07:08:09:10"), EncodeTime(7, 8, 9, 0));
  EXPECT_DOUBLE_EQ(ISOToTime("23:59"), EncodeTime(23, 59, 0, 0));
  // The values include an empty middle part, a minute of 60, a minus sign and a blank inside a
  // number; each makes the whole time 0, with no partial result.
  for (const char* unreadable : {"", ":", "x", "25:00:00", "10:60", "10::00", "-1:00", "1 0:00"}) {
    EXPECT_EQ(ISOToTime(unreadable), 0) << unreadable;
  }
}

TEST(DateTimeDifference, WithinOneMillisecondIsTheSame) {
  const TDateTime a = EncodeDateTime(2024, 3, 5, 10, 0, 0, 0);
  // A day has 86400000 milliseconds, so this lies 0.9 ms after a, inside the tolerance; the 2 ms
  // used below lie outside it.
  const TDateTime nearly = a + 0.9 / 86400000.0;
  const TDateTime later = a + 90.0 / 86400.0;
  EXPECT_TRUE(SameDateTime(a, nearly));
  EXPECT_TRUE(SameDateTime(nearly, a));
  EXPECT_FALSE(SameDateTime(a, a + 2.0 / 86400000.0));
  // Within the tolerance the difference is exactly 0, not a tiny remainder, which is why this
  // check needs no margin.
  EXPECT_EQ(DateTimeDifference(nearly, a), 0);
  EXPECT_EQ(SecondsDifference(nearly, a), 0);
  EXPECT_NEAR(DateTimeDifference(later, a), 90.0 / 86400.0, 1e-10);
  // Near day 45000 a double steps by about 0.6 microseconds, so the seconds can be compared no
  // more closely than this.
  EXPECT_NEAR(SecondsDifference(later, a), 90, 1e-6);
  EXPECT_NEAR(SecondsDifference(a, later), -90, 1e-6);
}

TEST(IncDateTimeByUnit, AddsTheAmountOfTheUnit) {
  const TDateTime base = EncodeDateTime(2024, 3, 5, 10, 0, 0, 0);
  // Units 0 to 4 are days, hours, minutes, seconds and milliseconds; 3661 seconds, for example,
  // add 1 h 1 min 1 s. Units outside that range return the base unchanged.
  struct {
    int Unit;
    double Amount;
    TDateTime Expected;
  } cases[] = {{0, 2, EncodeDateTime(2024, 3, 7, 10, 0, 0, 0)},
               {1, 15, EncodeDateTime(2024, 3, 6, 1, 0, 0, 0)},
               {2, -90, EncodeDateTime(2024, 3, 5, 8, 30, 0, 0)},
               {3, 3661, EncodeDateTime(2024, 3, 5, 11, 1, 1, 0)},
               {4, 1500, EncodeDateTime(2024, 3, 5, 10, 0, 1, 500)},
               {5, 100, base},
               {-1, 100, base}};
  for (const auto& c : cases) {
    EXPECT_NEAR(IncDateTimeByUnit(c.Unit, c.Amount, base), c.Expected, 1e-9) << "unit " << c.Unit;
  }
}

struct TDurationCase {
  double Seconds;
  const char* Expected;
};

void PrintTo(const TDurationCase& c, std::ostream* os) { *os << c.Seconds << " s"; }

class FormatDurationCases : public ::testing::TestWithParam<TDurationCase> {};

TEST_P(FormatDurationCases, WritesDaysHoursMinutesAndSeconds) {
  const TDateTime earlier = EncodeDateTime(2024, 3, 5, 10, 20, 30, 0);
  // The end is computed from the seconds, so fractions such as 59.6 reach the function unrounded.
  const TDateTime later = earlier + GetParam().Seconds / 86400.0;
  EXPECT_EQ(FormatDuration(later, earlier), GetParam().Expected);
}

// The total is rounded to whole seconds before it is split, so a carry runs through all fields:
// 86399.6 becomes 86400 and gives "1d 0h 0m 0s", never 60 seconds. Days appear when there is at
// least one, and hours when there are days or hours; minutes and seconds are shown in all cases. A
// negative span gives "0m 0s".
INSTANTIATE_TEST_SUITE_P(
    Durations, FormatDurationCases,
    ::testing::Values(TDurationCase{2 * 86400 + 5 * 60 + 7, "2d 0h 5m 7s"},
                      TDurationCase{3 * 3600 + 1, "3h 0m 1s"}, TDurationCase{45, "0m 45s"},
                      TDurationCase{0, "0m 0s"}, TDurationCase{59.6, "1m 0s"},
                      TDurationCase{86400, "1d 0h 0m 0s"},
                      TDurationCase{3599.6, "1h 0m 0s"},
                      TDurationCase{86399.6, "1d 0h 0m 0s"},
                      TDurationCase{86400 + 3600 * 5 + 59.6, "1d 5h 1m 0s"},
                      TDurationCase{3600 * 2 + 60 * 59 + 59.4, "2h 59m 59s"},
                      TDurationCase{400 * 86400 + 1, "400d 0h 0m 1s"},
                      TDurationCase{-1, "0m 0s"}));

TEST(FormatDurationBetweenISO, ParsesBothEnds) {
  EXPECT_EQ(FormatDurationBetweenISO("2024-01-01T10:00:00", "2024-01-03T10:05:07"), "2d 0h 5m 7s");
  // With the ends swapped the span is negative and shows as zero, not as an absolute value.
  EXPECT_EQ(FormatDurationBetweenISO("2024-01-03T10:05:07", "2024-01-01T10:00:00"), "0m 0s");
  // 30 seconds before midnight and 15 after it make 45, so crossing into the next day does not
  // count as a day.
  EXPECT_EQ(FormatDurationBetweenISO("2024-01-01T23:59:30", "2024-01-02T00:00:15"), "0m 45s");
}

}  // namespace
