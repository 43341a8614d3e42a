// Date arithmetic on TDateTime: whole days since 1899-12-30 plus the fraction of the day.

#include <date/date.h>
#include <time.h>

#include <chrono>
#include <cmath>

#include "platform/rtl/RtlInternal.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr int kUnixDateDelta = 25569;  // 1970-01-01 as a TDateTime
constexpr int64_t kMSecsPerDay = 86400000;

// Days relative to 1899-12-30 and milliseconds into the day, rounded to the millisecond
// the way the original runtime splits a value (so 0.9999999999 is the next midnight).
void SplitDateTime(TDateTime value, int64_t& days, int64_t& msecs) {
  const int64_t total = Round(static_cast<Extended>(value) * kMSecsPerDay);
  // Division truncates towards zero and the time is taken from the absolute value. So -1.25 gives
  // day -1 and 21600000 ms, which is 06:00 on 1899-12-29.
  days = total / kMSecsPerDay;
  msecs = std::llabs(total) % kMSecsPerDay;
}

}  // namespace

// 2000 is a leap year and 1900 is not.
bool IsLeapYear(int year) { return (year % 4 == 0) && ((year % 100 != 0) || (year % 400 == 0)); }

// Returns 0 for a month outside 1 to 12 instead of indexing past the table.
int DaysInAMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return (month == 2 && IsLeapYear(year)) ? 29 : days[month - 1];
}

// Accepts years 1 to 9999 and leaves value alone on failure. 1970-01-01 gives 25569 and 1899-12-30
// gives 0.
bool TryEncodeDate(int year, int month, int day, TDateTime& value) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
    return false;
  const date::sys_days d = date::year_month_day{date::year{year}, date::month{static_cast<unsigned>(month)},
                                                date::day{static_cast<unsigned>(day)}};
  value = static_cast<double>(d.time_since_epoch().count() + kUnixDateDelta);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime v;
  if (!TryEncodeDate(year, month, day, v)) throw EConvertError(SDateEncodeError);
  return v;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& value) {
  const bool inRange = hour >= 0 && minute >= 0 && second >= 0 && millisecond >= 0 && minute < 60 &&
                       second < 60 && millisecond < 1000;
  // Hour 24 is accepted only as exactly 24:00:00.000, which encodes as 1.0, a whole day.
  if (!inRange || !(hour < 24 || (hour == 24 && minute == 0 && second == 0 && millisecond == 0)))
    return false;
  const int64_t ms = ((static_cast<int64_t>(hour) * 60 + minute) * 60 + second) * 1000 + millisecond;
  value = static_cast<double>(ms) / static_cast<double>(kMSecsPerDay);
  return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  TDateTime v;
  if (!TryEncodeTime(hour, minute, second, millisecond, v)) throw EConvertError(STimeEncodeError);
  return v;
}

namespace {

// Shifts the day number to the 1970 base that sys_days counts from; day 0 comes out as 1899-12-30.
void DaysToDate(int64_t days, int& year, int& month, int& day) {
  const date::year_month_day ymd{date::sys_days{date::days{days - kUnixDateDelta}}};
  year = static_cast<int>(ymd.year());
  month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  day = static_cast<int>(static_cast<unsigned>(ymd.day()));
}

// Expects 0 up to less than a day, as SplitDateTime delivers, so the hour stays within 0 to 23.
// 45296789 gives 12:34:56.789.
void MSecsToTime(int64_t msecs, int& hour, int& minute, int& second, int& millisecond) {
  millisecond = static_cast<int>(msecs % 1000);
  msecs /= 1000;
  second = static_cast<int>(msecs % 60);
  msecs /= 60;
  minute = static_cast<int>(msecs % 60);
  hour = static_cast<int>(msecs / 60);
}

}  // namespace

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  int64_t days, msecs;
  SplitDateTime(value, days, msecs);
  DaysToDate(days, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond) {
  int64_t days, msecs;
  SplitDateTime(value, days, msecs);
  MSecsToTime(msecs, hour, minute, second, millisecond);
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second,
                    int& millisecond) {
  // One split for both halves.
  int64_t days, msecs;
  SplitDateTime(value, days, msecs);
  DaysToDate(days, year, month, day);
  MSecsToTime(msecs, hour, minute, second, millisecond);
}

// Raises EConvertError if either half is out of range.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  const TDateTime d = EncodeDate(year, month, day);
  const TDateTime t = EncodeTime(hour, minute, second, millisecond);
  // Before the epoch the day counts down while the time still counts up.
  return d >= 0 ? d + t : d - t;
}

int DayOfWeek(TDateTime value) {
  int64_t days, msecs;
  SplitDateTime(value, days, msecs);
  const date::weekday wd{date::sys_days{date::days{days - kUnixDateDelta}}};
  // c_encoding counts from 0 for Sunday, so the result runs from 1 for Sunday to 7 for Saturday.
  // Day 0 was a Saturday and gives 7.
  return static_cast<int>(wd.c_encoding()) + 1;
}

TDateTime IncMonth(TDateTime value, int months) {
  int year, month, day;
  DecodeDate(value, year, month, day);
  // Months counted from year 0, so that adding carries into the year: January 2024 plus 1 is
  // 24289, which splits into 2024 and February.
  int64_t index = static_cast<int64_t>(year) * 12 + (month - 1) + months;
  // Rounds down for negative indexes too, where plain division would round towards zero and give a
  // month below 1. A year outside 1 to 9999 then makes EncodeDate raise.
  int64_t newYear = index >= 0 ? index / 12 : (index - 11) / 12;
  year = static_cast<int>(newYear);
  month = static_cast<int>(index - newYear * 12) + 1;
  // The day is cut to the new month's length: 31 January 2024 plus one month is 29 February.
  day = std::min(day, DaysInAMonth(year, month));
  const TDateTime d = EncodeDate(year, month, day);
  // The time as a positive fraction, put back below with the sign that the new date needs.
  const TDateTime t = std::fabs(value - std::trunc(value));
  return d >= 0 ? d + t : d - t;
}

TDateTime DateOf(TDateTime value) { return std::trunc(value); }

// Keeps the sign of the value: -1.25 gives -0.25, which DecodeTime still reads as 06:00.
TDateTime TimeOf(TDateTime value) { return value - std::trunc(value); }

namespace {

TDateTime FromTimePoint(std::chrono::system_clock::time_point tp, bool local) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(tp.time_since_epoch()).count();
  time_t secs = static_cast<time_t>(ms / 1000);
  const int millis = static_cast<int>(ms % 1000);
  struct tm parts {};
  if (local) localtime_r(&secs, &parts);
  else gmtime_r(&secs, &parts);
  // tm counts years from 1900 and months from 0. tm_sec can be 60 in a leap second, which
  // EncodeTime would reject, hence the cap at 59.
  return EncodeDateTime(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                        std::min(parts.tm_sec, 59), millis);
}

}  // namespace

TDateTime Now() { return FromTimePoint(std::chrono::system_clock::now(), true); }
TDateTime Date() { return std::trunc(Now()); }
TDateTime Time() {
  // Read once, because a second reading could fall after midnight and put the result a day off.
  const TDateTime n = Now();
  return n - std::trunc(n);
}
TDateTime NowUTC() { return FromTimePoint(std::chrono::system_clock::now(), false); }
