// FormatDateTime and the text forms of dates and times.

#include <cmath>
#include <cstdint>
#include <ctime>
#include <string>
#include <utility>

#include "platform/rtl/RtlInternal.h"
#include "platform/rtl/SysUtils.h"

using rtl_internal::Subst;

namespace {

// Changes ASCII letters only. Other bytes come back as they are, so the locale plays no part.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// i must not exceed s.size(): the subtraction below is unsigned and would wrap round to a huge
// length.
bool StartsNoCase(std::string_view s, size_t i, std::string_view what) {
  if (s.size() - i < what.size()) return false;
  for (size_t k = 0; k < what.size(); ++k)
    if (Upper(s[i + k]) != Upper(what[k])) return false;
  return true;
}

// std::to_string(value) with zeros put before it up to digits characters (before the sign too).
void AppendNumber(std::string& out, int value, int digits) {
  // The short path: 7 gives "7" with digits 1 and "07" with digits 2, while 12 gives "12" with
  // either.
  if (value >= 0 && value < 100 && digits <= 2) {
    // Days, months, hours, minutes and seconds.
    if (value >= 10 || digits == 2) out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
    return;
  }
  char text[16];
  size_t length = 0;
  const bool negative = value < 0;
  // Widened to 64 bits before the sign is flipped, because the negated smallest int does not fit
  // an int.
  auto rest = static_cast<uint32_t>(negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value));
  // Digits are collected last first and written back in reverse. A do loop lets 0 yield a digit
  // too, so 0 with digits 3 ends as "000".
  do {
    text[length++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (negative) text[length++] = '-';
  if (static_cast<int>(length) < digits) out.append(static_cast<size_t>(digits) - length, '0');
  while (length > 0) out += text[--length];
}

// Decodes the value once, then walks the format and collects the output in FOut, which nested
// formats share. The settings are held by reference and must outlive the formatter.
class TDateTimeFormatter {
public:
  TDateTimeFormatter(TDateTime value, const TFormatSettings& fs) : FValue(value), FSettings(fs) {
    DecodeDateTime(value, FYear, FMonth, FDay, FHour, FMinute, FSecond, FMSec);
  }

  void Append(std::string_view format, int level) {
    char lastToken = ' ';
    bool use12Hour = false;
    size_t i = 0;
    while (i < format.size()) {
      const char starter = format[i++];
      char token = Upper(starter);
      if (token >= 'A' && token <= 'Z') {
        // After an hour code, M means minutes. Separators leave lastToken alone, so the M in
        // "hh:mm" still sees the H. Storing N afterwards makes a later M a month again.
        if (token == 'M' && lastToken == 'H') token = 'N';
        lastToken = token;
      }
      // Repeats of the very same character make the count of a code.
      auto count = [&]() {
        int n = 1;
        // Compared with the raw character, so "Mm" is two codes of one letter. The call moves i
        // past the run, so a case must not call count() twice.
        while (i < format.size() && format[i] == starter) {
          ++i;
          ++n;
        }
        return n;
      };
      switch (token) {
        case 'Y': {
          const int n = count();
          // 2024 prints as "24" for one or two letters and as "2024" for three or more.
          if (n <= 2)
            AppendNumber(FOut, FYear % 100, 2);
          else
            AppendNumber(FOut, FYear, 4);
          break;
        }
        case 'M': {
          const int n = count();
          if (n <= 2) AppendNumber(FOut, FMonth, n);
          else if (n == 3) FOut += FSettings.ShortMonthNames[static_cast<size_t>(FMonth - 1)];
          else FOut += FSettings.LongMonthNames[static_cast<size_t>(FMonth - 1)];
          break;
        }
        case 'D': {
          const int n = count();
          if (n <= 2) AppendNumber(FOut, FDay, n);
          else if (n == 3) FOut += FSettings.ShortDayNames[Weekday()];
          else if (n == 4) FOut += FSettings.LongDayNames[Weekday()];
          else if (n == 5) Nested(FSettings.ShortDateFormat, level);
          else Nested(FSettings.LongDateFormat, level);
          break;
        }
        case 'H': {
          // A longer run is consumed whole but still prints with two digits.
          const int n = std::min(count(), 2);
          // The hour is on the 12-hour clock when an am/pm code follows before the next hour.
          bool quoted = false;
          // Looks ahead without moving i, since the hour is written before its am/pm code is
          // reached. Quoted letters are skipped. Once set, use12Hour holds for later hours at this
          // nesting level.
          for (size_t p = i; p < format.size(); ++p) {
            const char c = format[p];
            if (c == '\'' || c == '"') {
              quoted = !quoted;
            } else if (!quoted && (c == 'a' || c == 'A')) {
              if (StartsNoCase(format, p, "AM/PM") || StartsNoCase(format, p, "A/P") ||
                  StartsNoCase(format, p, "AMPM"))
                use12Hour = true;
              break;
            } else if (!quoted && (c == 'h' || c == 'H')) {
              break;
            }
          }
          int h = FHour;
          // 0 becomes 12 and 13 becomes 1, while 12 stays 12.
          if (use12Hour) {
            if (h == 0) h = 12;
            else if (h > 12) h -= 12;
          }
          AppendNumber(FOut, h, n);
          break;
        }
        case 'N':
          AppendNumber(FOut, FMinute, std::min(count(), 2));
          break;
        case 'S':
          AppendNumber(FOut, FSecond, std::min(count(), 2));
          break;
        case 'Z':
          // The count is a minimum width: 5 milliseconds print as "5" for z and "005" for zzz, and
          // 250 keeps its three digits in both.
          AppendNumber(FOut, FMSec, std::min(count(), 3));
          break;
        case 'T':
          Nested(count() == 1 ? FSettings.ShortTimeFormat : FSettings.LongTimeFormat, level);
          break;
        case 'C':
          // Called just to step over repeated letters; the count makes no difference here.
          count();
          Nested(FSettings.ShortDateFormat, level);
          // At exact midnight the date stands alone. Milliseconds by themselves do not bring the
          // time in.
          if (FHour != 0 || FMinute != 0 || FSecond != 0) {
            FOut += ' ';
            Nested(FSettings.LongTimeFormat, level);
          }
          break;
        case 'A': {
          // i has already passed the A, so the match starts one character back.
          const size_t p = i - 1;
          if (StartsNoCase(format, p, "AM/PM")) {
            // Shown in the case the format writes it.
            FOut.append(format.substr(FHour >= 12 ? p + 3 : p, 2));
            i = p + 5;
            use12Hour = true;
          } else if (StartsNoCase(format, p, "A/P")) {
            FOut.append(format.substr(FHour >= 12 ? p + 2 : p, 1));
            i = p + 3;
            use12Hour = true;
          } else if (StartsNoCase(format, p, "AMPM")) {
            FOut += FHour < 12 ? FSettings.TimeAMString : FSettings.TimePMString;
            i = p + 4;
            use12Hour = true;
          } else if (StartsNoCase(format, p, "AAAA")) {
            // Tested before the three-letter code, which would also match here and leave one A
            // over.
            FOut += FSettings.LongDayNames[Weekday()];
            i = p + 4;
          } else if (StartsNoCase(format, p, "AAA")) {
            FOut += FSettings.ShortDayNames[Weekday()];
            i = p + 3;
          } else {
            FOut += starter;
          }
          break;
        }
        case '/':
          // A zero character as separator drops it from the output.
          if (FSettings.DateSeparator != '\0') FOut += FSettings.DateSeparator;
          break;
        case ':':
          if (FSettings.TimeSeparator != '\0') FOut += FSettings.TimeSeparator;
          break;
        case '\'':
        case '"': {
          // The text up to the same quote character is copied verbatim. Without a closing quote it
          // runs to the end of the format.
          const size_t close = format.find(starter, i);
          const size_t end = close == std::string_view::npos ? format.size() : close;
          FOut.append(format.substr(i, end - i));
          i = end == format.size() ? end : end + 1;
          break;
        }
        default:
          FOut += starter;
          break;
      }
    }
  }

  // Moves the text out, so call it once, after the last Append.
  std::string TakeResult() { return std::move(FOut); }

private:
  // DayOfWeek counts from 1 for Sunday; the name arrays start at 0.
  size_t Weekday() const { return static_cast<size_t>(DayOfWeek(FValue) - 1); }

  // Without the limit, a ShortDateFormat that itself contains "c" would recurse without end. At
  // level 2 a nested code writes nothing.
  void Nested(const std::string& format, int level) {
    // Formats named inside formats nest at most twice, as in the original.
    if (level < 2) Append(format, level + 1);
  }

  TDateTime FValue;
  const TFormatSettings& FSettings;
  int FYear, FMonth, FDay, FHour, FMinute, FSecond, FMSec;
  std::string FOut;
};

// ---- Reading dates and times ----------------------------------------------------------------

class TDateScanner {
public:
  // Holds a view and a reference, so both the text and the settings must outlive the scanner. A
  // failed read may leave FPos moved; callers give up or start a new scanner.
  TDateScanner(std::string_view s, const TFormatSettings& fs) : FText(s), FSettings(fs) {}

  bool AtEnd() const { return FPos >= FText.size(); }

  void SkipBlanks() {
    while (FPos < FText.size() && FText[FPos] == ' ') ++FPos;
  }

  bool Number(int& value, int& length) {
    SkipBlanks();
    size_t i = FPos;
    int n = 0;
    // The limit stops reading once n has reached 1000, so n stays at or below 9999 and cannot
    // overflow. "20240115" gives 2024 and leaves "0115" unread.
    while (i < FText.size() && FText[i] >= '0' && FText[i] <= '9' && n < 1000) {
      n = n * 10 + (FText[i] - '0');
      ++i;
    }
    if (i == FPos) return false;
    // Leading zeros count towards the length, which Date uses to tell "24" from "0024".
    length = static_cast<int>(i - FPos);
    FPos = i;
    value = n;
    return true;
  }

  bool Char(char c) {
    SkipBlanks();
    if (FPos < FText.size() && FText[FPos] == c) {
      ++FPos;
      return true;
    }
    return false;
  }

  bool Text(std::string_view what) {
    SkipBlanks();
    // An empty marker must not match, or Time would take any input as carrying it.
    if (what.empty() || !StartsNoCase(FText, FPos, what)) return false;
    FPos += what.size();
    return true;
  }

  bool Date(TDateTime& value) {
    enum { MDY, DMY, YMD } order = MDY;
    // The first year, month or day letter in the short date format decides the order: "dd/mm/yyyy"
    // gives DMY. With none of them it stays MDY.
    for (char c : FSettings.ShortDateFormat) {
      const char u = Upper(c);
      if (u == 'Y' || u == 'E') { order = YMD; break; }
      if (u == 'M') { order = MDY; break; }
      if (u == 'D') { order = DMY; break; }
    }
    int n1, n2, n3, l1, l2, l3;
    if (!(Number(n1, l1) && Char(FSettings.DateSeparator) && Number(n2, l2))) return false;
    int y, m, d;
    if (Char(FSettings.DateSeparator)) {
      if (!Number(n3, l3)) return false;
      int yearLength;
      switch (order) {
        case MDY: y = n3; yearLength = l3; m = n1; d = n2; break;
        case DMY: y = n3; yearLength = l3; m = n2; d = n1; break;
        default: y = n1; yearLength = l1; m = n2; d = n3; break;
      }
      // Goes by digits typed, not by value. With 2024 as the current year the base is 1974: 80
      // becomes 1980, while 30 first becomes 1930 and then moves on to 2030.
      if (yearLength <= 2) {
        // Two-digit years fall within 50 years before the current one and 49 after.
        const int centuryBase = CurrentYear() - 50;
        y += centuryBase / 100 * 100;
        if (y < centuryBase) y += 100;
      }
    } else {
      // Without a second separator the two numbers are day and month of the current year. YMD and
      // MDY both put the month first.
      y = CurrentYear();
      if (order == DMY) { d = n1; m = n2; }
      else { m = n1; d = n2; }
    }
    // A closing dot is optional, so the result is ignored. Skipping blanks lets AtEnd succeed
    // after trailing spaces.
    Char('.');
    SkipBlanks();
    return TryEncodeDate(y, m, d, value);
  }

  bool Time(TDateTime& value) {
    // -1 means no am/pm marker seen yet. The marker may stand before or after the time, and is
    // looked for at the end only if the start had none.
    int baseHour = -1;
    if (Text(FSettings.TimeAMString) || Text("AM")) baseHour = 0;
    else if (Text(FSettings.TimePMString) || Text("PM")) baseHour = 12;
    if (baseHour >= 0) SkipBlanks();
    int hour, minute = 0, second = 0, msec = 0, junk;
    if (!Number(hour, junk)) return false;
    if (Char(FSettings.TimeSeparator)) {
      if (!Number(minute, junk)) return false;
      if (Char(FSettings.TimeSeparator)) {
        if (!Number(second, junk)) return false;
        if (Char(FSettings.DecimalSeparator) && !Number(msec, junk)) return false;
      }
    }
    if (baseHour < 0) {
      if (Text(FSettings.TimeAMString) || Text("AM")) baseHour = 0;
      else if (Text(FSettings.TimePMString) || Text("PM")) baseHour = 12;
    }
    if (baseHour >= 0) {
      // With a marker the hour must be 1 to 12. Mapping 12 to 0 first makes 12 AM 0 and 12 PM 12,
      // while 3 PM becomes 15.
      if (hour == 0 || hour > 12) return false;
      if (hour == 12) hour = 0;
      hour += baseHour;
    }
    SkipBlanks();
    return TryEncodeTime(hour, minute, second, msec, value);
  }

private:
  static int CurrentYear() {
    int y, m, d;
    // The :: is needed, because the class's own Date would hide the global function.
    DecodeDate(::Date(), y, m, d);
    return y;
  }

  std::string_view FText;
  const TFormatSettings& FSettings;
  size_t FPos = 0;
};

}  // namespace

std::string FormatDateTime(std::string_view format, TDateTime value) {
  return FormatDateTime(format, value, FormatSettings());
}

std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& settings) {
  TDateTimeFormatter formatter(value, settings);
  // An empty format acts as "c": the short date, then the time unless it is midnight.
  formatter.Append(format.empty() ? std::string_view("c") : format, 0);
  return formatter.TakeResult();
}

std::string DateToStr(TDateTime value) { return FormatDateTime(FormatSettings().ShortDateFormat, value); }
std::string TimeToStr(TDateTime value) { return FormatDateTime(FormatSettings().LongTimeFormat, value); }
std::string DateTimeToStr(TDateTime value) { return FormatDateTime("c", value); }

bool TryStrToDate(std::string_view s, TDateTime& value) {
  TDateScanner scanner(s, FormatSettings());
  // Parsed into a local, so the caller's value stays untouched on failure. Text left over after
  // the date is a failure too.
  TDateTime v;
  if (!scanner.Date(v) || !scanner.AtEnd()) return false;
  value = v;
  return true;
}

bool TryStrToTime(std::string_view s, TDateTime& value) {
  TDateScanner scanner(s, FormatSettings());
  TDateTime v;
  if (!scanner.Time(v) || !scanner.AtEnd()) return false;
  value = v;
  return true;
}

bool TryStrToDateTime(std::string_view s, TDateTime& value) {
  TDateScanner scanner(s, FormatSettings());
  TDateTime date, time = 0;
  if (scanner.Date(date) && (scanner.AtEnd() || (scanner.Time(time) && scanner.AtEnd()))) {
    // Before day 0 the time is subtracted: day -1 at 06:00 is -1.25, as SplitDateTime expects.
    value = date >= 0 ? date + time : date - time;
    return true;
  }
  // Starts again from the beginning with a new scanner, so a time without a date is accepted and
  // falls on day 0.
  return TryStrToTime(s, value);
}

TDateTime StrToDate(std::string_view s) {
  TDateTime v;
  // The Try form does the parsing; the rejected text goes into the message.
  if (!TryStrToDate(s, v)) throw EConvertError(Subst(SInvalidDate, s));
  return v;
}

TDateTime StrToTime(std::string_view s) {
  TDateTime v;
  if (!TryStrToTime(s, v)) throw EConvertError(Subst(SInvalidTime, s));
  return v;
}

TDateTime StrToDateTime(std::string_view s) {
  TDateTime v;
  if (!TryStrToDateTime(s, v)) throw EConvertError(Subst(SInvalidDateTime, s));
  return v;
}
