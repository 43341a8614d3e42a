/*
 * Checks date and time arithmetic on serial values, where the whole part counts days from 30
 * December 1899 and the fraction is the time of day. The tables cover encoding, decoding,
 * weekdays, rejected input, rounding, month steps and the clock. Values before day 0 need special
 * care, because their fraction still counts forwards from midnight although the number is
 * negative.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/rtl/SysUtils.h"

namespace {

struct DateCase {
  int Year, Month, Day;
  double Serial;
  int Weekday;  // 1 = Sunday
};

TEST(DateArithmetic, EncodeDecodeAndWeekday) {
  const DateCase cases[] = {
      {1899, 12, 30, 0, 7},        {1899, 12, 31, 1, 1},      {1900, 1, 1, 2, 2},
      {1899, 12, 29, -1, 6},       {2000, 1, 1, 36526, 7},    {2000, 2, 29, 36585, 3},
      {2024, 1, 1, 45292, 2},      {1, 1, 1, -693593, 2},     {9999, 12, 31, 2958465, 6},
      {1970, 1, 1, 25569, 5},
  };
  // The weekday is tested with three quarters of a day added. For a negative serial the fraction
  // is subtracted: -1.75 is still 29 December 1899, at 18:00, so the weekday stays 6.
  for (const DateCase& c : cases) {
    EXPECT_EQ(c.Serial, EncodeDate(c.Year, c.Month, c.Day)) << c.Year << "-" << c.Month << "-" << c.Day;
    int y, m, d;
    DecodeDate(c.Serial, y, m, d);
    EXPECT_EQ(c.Year, y);
    EXPECT_EQ(c.Month, m);
    EXPECT_EQ(c.Day, d);
    // The fraction of a day counts forwards on either side of the epoch.
    EXPECT_EQ(c.Weekday, DayOfWeek(c.Serial < 0 ? c.Serial - 0.75 : c.Serial + 0.75)) << c.Serial;
  }
}

TEST(DateArithmetic, InvalidDatesAndTimes) {
  // 1900 is not a leap year, since centuries count only when divisible by 400, and years outside 1
  // to 9999 are refused.
  const int bad[][3] = {{2023, 2, 29}, {1900, 2, 29}, {2024, 13, 1}, {2024, 0, 1}, {0, 1, 1}, {10000, 1, 1}, {2024, 4, 31}, {2024, 1, 0}};
  for (const auto& b : bad) {
    TDateTime v;
    EXPECT_FALSE(TryEncodeDate(b[0], b[1], b[2], v)) << b[0] << "-" << b[1] << "-" << b[2];
  }
  try {
    // Raises for the same input for which TryEncodeDate returns false.
    EncodeDate(2023, 2, 29);
    FAIL();
  } catch (const EConvertError& error) {
    EXPECT_EQ("Invalid argument to date encode", error.Message());
  }
  EXPECT_THROW(EncodeTime(25, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(1, 60, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(1, 0, 0, 1000), EConvertError);
  EXPECT_THROW(EncodeTime(-1, 0, 0, 0), EConvertError);
  // Hour 24 with nothing after it is accepted as a full day, while hour 25 raises.
  EXPECT_EQ(1.0, EncodeTime(24, 0, 0, 0));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_EQ(29, DaysInAMonth(2024, 2));
  EXPECT_EQ(28, DaysInAMonth(2023, 2));
}

TEST(DateArithmetic, TimesRoundToTheMillisecond) {
  EXPECT_EQ(0.5, EncodeTime(12, 0, 0, 0));
  int h, n, s, ms;
  DecodeTime(EncodeTime(13, 45, 30, 250), h, n, s, ms);
  EXPECT_EQ(13, h);
  EXPECT_EQ(45, n);
  EXPECT_EQ(30, s);
  EXPECT_EQ(250, ms);
  // Just before midnight rounds into the next day rather than 23:59:59.1000.
  int y, m, d;
  // The value is 86399999.99 milliseconds, which rounds to 86400000, a whole day, so the date
  // becomes 31 December and the time is zero.
  DecodeDateTime(0.9999999999, y, m, d, h, n, s, ms);
  EXPECT_EQ(31, d);
  EXPECT_EQ(0, h + n + s + ms);
}

TEST(DateArithmetic, ValuesBeforeTheEpochCountTimeForwards) {
  // Day -1 at 06:00 is written -1.25, not -0.75, since the quarter day is taken away from the day
  // number.
  const TDateTime v = EncodeDateTime(1899, 12, 29, 6, 0, 0, 0);
  EXPECT_EQ(-1.25, v);
  int y, m, d, h, n, s, ms;
  DecodeDateTime(v, y, m, d, h, n, s, ms);
  EXPECT_EQ(1899, y);
  EXPECT_EQ(12, m);
  EXPECT_EQ(29, d);
  EXPECT_EQ(6, h);
  // The whole part is zero, so this is noon on 30 December, the same moment as 0.5.
  DecodeDateTime(-0.5, y, m, d, h, n, s, ms);
  EXPECT_EQ(30, d);
  EXPECT_EQ(12, h);
}

TEST(DateArithmetic, IncMonthClampsTheDay) {
  struct Case {
    int Y, M, D, Months, EY, EM, ED;
  } cases[] = {
      {2024, 1, 31, 1, 2024, 2, 29},  {2023, 1, 31, 1, 2023, 2, 28}, {2024, 3, 31, -1, 2024, 2, 29},
      {2024, 12, 15, 1, 2025, 1, 15}, {2024, 1, 15, -1, 2023, 12, 15}, {2024, 5, 31, 12, 2025, 5, 31},
      {2024, 5, 31, -25, 2022, 4, 30}, {2024, 5, 10, 0, 2024, 5, 10},
  };
  // The day is cut to the length of the target month: 25 months before 31 May 2024 is April 2022,
  // which has 30 days, so the result is the 30th.
  for (const Case& c : cases) {
    const TDateTime start = EncodeDateTime(c.Y, c.M, c.D, 18, 30, 0, 0);
    const TDateTime moved = IncMonth(start, c.Months);
    int y, m, d, h, n, s, ms;
    DecodeDateTime(moved, y, m, d, h, n, s, ms);
    EXPECT_EQ(c.EY, y);
    EXPECT_EQ(c.EM, m);
    EXPECT_EQ(c.ED, d) << c.Y << "-" << c.M << "-" << c.D << " + " << c.Months;
    EXPECT_EQ(18, h) << "the time of day stays";
    EXPECT_EQ(30, n);
  }
}

TEST(DateArithmetic, DateOfTimeOfAndClock) {
  // A fraction of 0.75 is exact in binary, so both parts can be compared for equality.
  EXPECT_EQ(45292.0, DateOf(45292.75));
  EXPECT_EQ(0.75, TimeOf(45292.75));
  const TDateTime now = Now();
  EXPECT_GT(now, EncodeDate(2020, 1, 1));
  EXPECT_EQ(std::trunc(now), Date()) << "may fail only at midnight";
  EXPECT_LT(Time(), 1.0);
  EXPECT_LT(std::fabs(NowUTC() - now), 1.0) << "UTC is within a day of local time";
}

}  // namespace
