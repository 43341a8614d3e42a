#pragma once
// Substring helpers, abbreviated amounts, and the ISO date-time text used on the wire.
// Positions are 1-based and count bytes of UTF-8 text; indexes and counts are clamped as the
// runtime's Copy does. The date helpers never raise: unreadable input gives 0.

#include <string>
#include <string_view>

#include "platform/rtl/SysUtils.h"

std::string StrLeft(std::string_view text, int n);
std::string StrRight(std::string_view text, int n);
std::string StrFrom(std::string_view text, int position);
std::string StrMid(std::string_view text, int position, int count);
// Every byte equal to character replaced by replacement (meant for ASCII characters).
std::string ReplaceChar(std::string_view text, char character, char replacement);
// The integer of the text as StrToInt reads it, or 0 when it is not one.
int StrToIntDefZero(std::string_view text);

// The amount with a magnitude suffix for display: from 1e12 " T", from 1e9 " B", from 1e6 " M"
// (two decimals), from 100000 " K" (one decimal), in the general float format of the current
// settings; below that, and for negative amounts, ",#########0.00####". Amounts of 10000 and
// more are rounded to whole numbers first. Rounding is half to even.
std::string FormatAbbreviatedNumber(Extended amount);

// "yyyy-mm-ddThh:nn:ss" and "yyyy-mm-dd hh:nn:ss" (24-hour clock, whatever the settings).
std::string DateTimeToISO(TDateTime value);
std::string DateTimeToSQLText(TDateTime value);
// The date part before the first "T" as year-month-day, the time part after it through
// ISOToTime; no time-zone conversion. 0 when the date cannot be read.
TDateTime ISOToDateTime(std::string_view text);
// Hours, minutes and seconds separated by ":" or "."; everything from a third separator on
// (a fraction, and an offset after it) is ignored, while anything attached to the seconds
// themselves ("09Z", "09+02") makes the text unreadable. 0 when the text cannot be read.
TDateTime ISOToTime(std::string_view text);

// True when a and b differ by less than one millisecond.
bool SameDateTime(TDateTime a, TDateTime b);
// a - b in days, or in seconds; 0 when SameDateTime.
double DateTimeDifference(TDateTime a, TDateTime b);
double SecondsDifference(TDateTime a, TDateTime b);

// Units of IncDateTimeByUnit; any other unit adds nothing.
inline constexpr int dtuDay = 0;
inline constexpr int dtuHour = 1;
inline constexpr int dtuMinute = 2;
inline constexpr int dtuSecond = 3;
inline constexpr int dtuMillisecond = 4;
TDateTime IncDateTimeByUnit(int unit, double amount, TDateTime value);

// "2d 0h 5m 7s", "3h 0m 1s", "0m 45s": days and hours only when there are any; "0m 0s" when
// later is before earlier.
std::string FormatDuration(TDateTime later, TDateTime earlier);
std::string FormatDurationBetweenISO(std::string_view startISO, std::string_view endISO);
