/*
 * Helpers for cutting text, shortening amounts, and reading, comparing and printing date-times. A
 * date-time is a number of days with the time of day as its fraction, which is why units are
 * converted by plain factors such as 86400. ISOToDateTime reads the fixed 19-character form
 * directly and cuts other input at its separators, leaving the time to ISOToTime; both ways join
 * the halves in ComposeDateTime. A date or time that cannot be read counts as 0 instead of raising
 * an error, and FormatDurationBetweenISO inherits that.
 */
#include "GLOBAL/GlobalStringUtilities.h"

#include <cmath>
#include <limits>

namespace {

constexpr double OneMillisecond = 1.0 / 86400000.0;

// Half to even, for any finite value (no 64-bit limit as with Round).
Extended RoundHalfEven(Extended x) { return std::nearbyintl(x); }

std::string Padded(int value, int width) {
  // Widened before negation, as the lowest int has no positive counterpart. The sign is not
  // counted in the width: -5 at width 2 gives "-05".
  std::string digits = std::to_string(value < 0 ? -static_cast<long long>(value) : value);
  if (static_cast<int>(digits.size()) < width) {
    digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  }
  return value < 0 ? "-" + digits : digits;
}

std::string DateTimeText(TDateTime value, char between) {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  // The milliseconds are decoded but not printed, so 59.9 seconds shows as 59.
  DecodeDateTime(value, year, month, day, hour, minute, second, millisecond);
  std::string result = Padded(year, 4);
  result += '-';
  result += Padded(month, 2);
  result += '-';
  result += Padded(day, 2);
  result += between;
  result += Padded(hour, 2);
  result += ':';
  result += Padded(minute, 2);
  result += ':';
  result += Padded(second, 2);
  return result;
}

// Decimal digits only, at most nine of them; false otherwise.
bool ReadField(std::string_view text, int& value) {
  // Nine digits at most reach 999999999, which fits an int, so the sum below cannot overflow.
  if (text.empty() || text.size() > 9) {
    return false;
  }
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
    value = value * 10 + (c - '0');
  }
  return true;
}

// A date and a time of day as one value. Before 1899-12-30 the day is negative while the time
// still counts forwards, so the time is subtracted there.
TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
  // 1899-12-29 06:00 is day -1 with time 0.25, hence -1.25; adding would give -0.75, which is
  // 18:00 on the 30th.
  return date < 0 ? date - time : date + time;
}

}  // namespace

std::string StrLeft(std::string_view text, int n) { return LeftStr(text, n); }

std::string StrRight(std::string_view text, int n) { return RightStr(text, n); }

std::string StrFrom(std::string_view text, int position) {
  return Copy(text, position, std::numeric_limits<int>::max());
}

std::string StrMid(std::string_view text, int position, int count) {
  return Copy(text, position, count);
}

std::string ReplaceChar(std::string_view text, char character, char replacement) {
  std::string result(text);
  for (char& c : result) {
    if (c == character) {
      c = replacement;
    }
  }
  return result;
}

int StrToIntDefZero(std::string_view text) { return StrToIntDef(text, 0); }

std::string FormatAbbreviatedNumber(Extended amount) {
  Extended x = amount;
  if (x >= 10000) {
    // Rounding to a whole number comes before the choice of unit, so 999999.7 becomes 1000000 and
    // prints as "1 M".
    x = RoundHalfEven(x);
  }
  if (x >= 1e12L) {
    return FloatToStr(RoundHalfEven(x / 1e12L * 100) / 100) + " T";
  }
  if (x >= 1e9L) {
    return FloatToStr(RoundHalfEven(x / 1e9L * 100) / 100) + " B";
  }
  if (x >= 1e6L) {
    // Two decimals: 1234567 gives 1.234567, then 123 hundredths, then "1.23 M". The K branch below
    // keeps one: 123456 gives "123.5 K".
    return FloatToStr(RoundHalfEven(x / 1e6L * 100) / 100) + " M";
  }
  if (x >= 100000) {
    return FloatToStr(RoundHalfEven(x / 1000 * 10) / 10) + " K";
  }
  // Negative amounts fail every comparison above and so are written in full here, whatever their
  // size.
  return FormatFloat(",#########0.00####", x);
}

std::string DateTimeToISO(TDateTime value) { return DateTimeText(value, 'T'); }

std::string DateTimeToSQLText(TDateTime value) { return DateTimeText(value, ' '); }

TDateTime ISOToDateTime(std::string_view text) {
  // The full form "YYYY-MM-DDThh:mm:ss" read in place: the same fields the general reading
  // below finds in it, without its copies.
  if (text.size() == 19 && text[4] == '-' && text[7] == '-' && text[10] == 'T' && text[13] == ':' &&
      text[16] == ':') {
    int fields[6] = {0, 0, 0, 0, 0, 0};
    static constexpr size_t starts[6] = {0, 5, 8, 11, 14, 17};
    static constexpr size_t lengths[6] = {4, 2, 2, 2, 2, 2};
    bool digits = true;
    for (int f = 0; f < 6 && digits; ++f) {
      // ReadField of the field where it stands.
      for (size_t k = starts[f]; k < starts[f] + lengths[f]; ++k) {
        const char c = text[k];
        if (c < '0' || c > '9') {
          digits = false;
          break;
        }
        fields[f] = fields[f] * 10 + (c - '0');
      }
    }
    // A non-digit in a field is not an error yet; the text goes on to the general reading below.
    if (digits) {
      TDateTime date = 0;
      if (!TryEncodeDate(fields[0], fields[1], fields[2], date)) return 0;
      TDateTime time = 0;
      // A bad time does not spoil the date: 2024-05-06T25:00:00 gives midnight of that day. A bad
      // date, by contrast, makes the whole result 0.
      if (!TryEncodeTime(fields[3], fields[4], fields[5], 0, time)) time = 0;
      return ComposeDateTime(date, time);
    }
  }
  const size_t t = text.find('T');
  const std::string datePart = Trim(text.substr(0, t));
  const std::string timePart = t == std::string_view::npos ? std::string() : Trim(text.substr(t + 1));

  const size_t firstDash = datePart.find('-');
  // The fields are views into datePart, which must stay unchanged while they are in use.
  const std::string_view date(datePart);
  const std::string_view year = firstDash == std::string::npos ? std::string_view() : date.substr(0, firstDash);
  const std::string_view afterYear = firstDash == std::string::npos ? date : date.substr(firstDash + 1);
  const size_t secondDash = afterYear.find('-');
  const std::string_view month =
      secondDash == std::string::npos ? std::string_view() : afterYear.substr(0, secondDash);
  // Takes everything behind the second dash, so a time is recognized only after a T; with a blank
  // instead, the day is no number and the result is 0. Fewer than two dashes leave the month
  // empty, which also ends in 0.
  const std::string_view day =
      secondDash == std::string::npos ? afterYear : afterYear.substr(secondDash + 1);

  TDateTime result = 0;
  if (!TryEncodeDate(StrToIntDefZero(year), StrToIntDefZero(month), StrToIntDefZero(day),
                     result)) {
    return 0;
  }
  return ComposeDateTime(result, ISOToTime(timePart));
}

TDateTime ISOToTime(std::string_view text) {
  std::string s = Trim(text);
  for (char& c : s) {
    if (c == '.') {
      // Dots count as colons, so "10.30" reads as 10:30. One separator at the end is then dropped.
      c = ':';
    }
  }
  if (!s.empty() && s.back() == ':') {
    s.pop_back();
  }
  if (s.empty()) {
    return 0;
  }
  int fields[3] = {0, 0, 0};
  int count = 0;
  size_t from = 0;
  // Fields not given stay 0: "10" means 10:00:00. Whatever follows a third separator is ignored,
  // so "10:20:30.500" reads as 10:20:30, but "10:20:30Z" fails on the field "30Z" and gives 0.
  while (count < 3) {
    const size_t sep = s.find(':', from);
    const std::string_view field = std::string_view(s).substr(from, sep == std::string::npos ? std::string::npos : sep - from);
    if (!ReadField(field, fields[count])) {
      return 0;
    }
    ++count;
    if (sep == std::string::npos) {
      break;
    }
    from = sep + 1;
  }
  TDateTime result = 0;
  if (!TryEncodeTime(fields[0], fields[1], fields[2], 0, result)) {
    return 0;
  }
  return result;
}

// Fractions of a day are seldom exact in a double, so values less than a millisecond apart count
// as equal.
bool SameDateTime(TDateTime a, TDateTime b) { return std::fabs(a - b) < OneMillisecond; }

// Gives an exact 0 for values that count as equal, so callers can test the sign without a
// tolerance.
double DateTimeDifference(TDateTime a, TDateTime b) { return SameDateTime(a, b) ? 0 : a - b; }

double SecondsDifference(TDateTime a, TDateTime b) { return DateTimeDifference(a, b) * 86400; }

// Amounts may be fractional or negative: 90 minutes adds 0.0625 day. An unknown unit returns the
// value unchanged.
TDateTime IncDateTimeByUnit(int unit, double amount, TDateTime value) {
  switch (unit) {
    case dtuDay:
      return value + amount;
    case dtuHour:
      return value + amount / 24;
    case dtuMinute:
      return value + amount / 1440;
    case dtuSecond:
      return value + amount / 86400;
    case dtuMillisecond:
      return value + amount / 86400000;
    default:
      return value;
  }
}

std::string FormatDuration(TDateTime later, TDateTime earlier) {
  if (later < earlier) {
    return "0m 0s";
  }
  const Extended d = static_cast<Extended>(later) - static_cast<Extended>(earlier);
  Extended days = std::trunc(d);
  const Extended h = (d - days) * 24;
  Extended hours = std::trunc(h);
  const Extended n = (h - hours) * 60;
  Extended minutes = std::trunc(n);
  Extended seconds = RoundHalfEven((n - minutes) * 60);
  // Only the seconds are rounded, so they alone can reach 60, and the carry has to run upwards:
  // 59.7 seconds prints "1m 0s", and 23h 59m 59.6s prints "1d 0h 0m 0s".
  if (seconds >= 60) {
    seconds = 0;
    minutes += 1;
    if (minutes >= 60) {
      minutes = 0;
      hours += 1;
      if (hours >= 24) {
        hours = 0;
        days += 1;
      }
    }
  }
  auto whole = [](Extended v) { return std::to_string(static_cast<long long>(v)); };
  std::string result;
  if (days >= 1) {
    result += whole(days) + "d ";
  }
  // Once days are shown the hours follow even when 0, so no unit is missing in the middle.
  if (days >= 1 || hours >= 1) {
    result += whole(hours) + "h ";
  }
  result += whole(minutes) + "m ";
  result += whole(seconds) + "s";
  return result;
}

std::string FormatDurationBetweenISO(std::string_view startISO, std::string_view endISO) {
  // The end goes first, as the later time. If it cannot be read it becomes 0, which is before any
  // start after 1899, and the result is "0m 0s".
  return FormatDuration(ISOToDateTime(endISO), ISOToDateTime(startISO));
}
