// Number formats of cells: the Excel format text turned into the runtime's float and date masks.

#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

#include "platform/sheet/Workbook.h"

namespace {

// The section of a format that applies to a value; sets negate when the section shows the sign
// itself (a negative value in a section of its own is shown without its minus).
std::string PickSection(const std::string& format, double value, bool& negate) {
  std::vector<std::string> sections(1);
  bool quoted = false;
  for (size_t i = 0; i < format.size(); ++i) {
    const char ch = format[i];
    if (ch == '"') quoted = !quoted;
    if (!quoted && ch == '\\' && i + 1 < format.size()) {
      sections.back() += format.substr(i, 2);
      ++i;
      continue;
    }
    if (!quoted && ch == ';') sections.emplace_back();
    else sections.back() += ch;
  }
  negate = false;
  if (value < 0 && sections.size() >= 2) {
    negate = true;
    return sections[1];
  }
  if (value == 0 && sections.size() >= 3) return sections[2];
  return sections[0];
}

// Removes [colour] and [$-locale] brackets, padding "_x" and fill "*x"; turns "\x" into a
// quoted literal. Reports whether the section holds "%" and date codes.
std::string CleanSection(const std::string& section, bool& percent, bool& date, bool& text) {
  std::string out;
  percent = date = text = false;
  for (size_t i = 0; i < section.size(); ++i) {
    const char ch = section[i];
    if (ch == '"') {
      const size_t end = section.find('"', i + 1);
      const std::string literal = section.substr(i, end == std::string::npos ? std::string::npos : end - i + 1);
      out += literal;
      if (end == std::string::npos) break;
      i = end;
    } else if (ch == '[') {
      const size_t end = section.find(']', i);
      if (end == std::string::npos) break;
      const std::string inner = section.substr(i + 1, end - i - 1);
      // [$€-407] shows the currency text before the "-".
      if (!inner.empty() && inner[0] == '$') {
        const std::string currency = inner.substr(1, inner.find('-') == std::string::npos ? std::string::npos : inner.find('-') - 1);
        if (!currency.empty()) out += "\"" + currency + "\"";
      } else if (!inner.empty() && (inner[0] == 'h' || inner[0] == 'H' || inner[0] == 'm' || inner[0] == 's')) {
        out += inner;  // elapsed time: shown as the plain code
        date = true;
      }
      i = end;
    } else if (ch == '_' || ch == '*') {
      if (ch == '_') out += ' ';
      ++i;
    } else if (ch == '\\') {
      if (i + 1 < section.size()) {
        out += '"';
        out += section[i + 1];
        out += '"';
      }
      ++i;
    } else {
      if (ch == '%') {
        percent = true;
        out += "\"%\"";
        continue;
      }
      if (ch == '@') text = true;
      const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (lower == 'y' || lower == 'd' || lower == 'h' || lower == 's' || lower == 'm') {
        // "m" alone is a month only next to date codes; "E" and "e" of "0.00E+00" are no dates.
        date = true;
      }
      out += ch;
    }
  }
  return out;
}

}  // namespace

bool SheetFormatIsDate(const std::string& format) {
  if (format.empty() || SameText(format, "General")) return false;
  bool negate = false, percent = false, date = false, text = false;
  CleanSection(PickSection(format, 1, negate), percent, date, text);
  return date;
}

std::string BuiltinSheetNumberFormat(int id) {
  switch (id) {
    case 0: return "General";
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    case 5: return "\"$\"#,##0_);(\"$\"#,##0)";
    case 6: return "\"$\"#,##0_);[Red](\"$\"#,##0)";
    case 7: return "\"$\"#,##0.00_);(\"$\"#,##0.00)";
    case 8: return "\"$\"#,##0.00_);[Red](\"$\"#,##0.00)";
    case 9: return "0%";
    case 10: return "0.00%";
    case 11: return "0.00E+00";
    case 12: return "# ?/?";
    case 13: return "# ?\?/??";
    case 14: return "m/d/yyyy";
    case 15: return "d-mmm-yy";
    case 16: return "d-mmm";
    case 17: return "mmm-yy";
    case 18: return "h:mm AM/PM";
    case 19: return "h:mm:ss AM/PM";
    case 20: return "h:mm";
    case 21: return "h:mm:ss";
    case 22: return "m/d/yyyy h:mm";
    case 37: return "#,##0_);(#,##0)";
    case 38: return "#,##0_);[Red](#,##0)";
    case 39: return "#,##0.00_);(#,##0.00)";
    case 40: return "#,##0.00_);[Red](#,##0.00)";
    case 41: return "_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)";
    case 42: return "_(\"$\"* #,##0_);_(\"$\"* (#,##0);_(\"$\"* \"-\"_);_(@_)";
    case 43: return "_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)";
    case 44: return "_(\"$\"* #,##0.00_);_(\"$\"* (#,##0.00);_(\"$\"* \"-\"??_);_(@_)";
    case 45: return "mm:ss";
    case 46: return "[h]:mm:ss";
    case 47: return "mm:ss.0";
    case 48: return "##0.0E+0";
    case 49: return "@";
    default: return "";
  }
}

namespace {

// The significant digits (no trailing zeros) and the exponent of d.ddd...e<exponent> text.
bool SplitScientific(std::string_view text, std::string& digits, int& exp10) {
  const size_t e = text.find('e');
  if (e == std::string_view::npos) return false;
  digits.clear();
  for (size_t i = 0; i < e; ++i)
    if (text[i] >= '0' && text[i] <= '9') digits += text[i];
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string_view exponent = text.substr(e + 1);
  if (!exponent.empty() && exponent[0] == '+') exponent.remove_prefix(1);
  return std::from_chars(exponent.data(), exponent.data() + exponent.size(), exp10).ec == std::errc();
}

// FloatToStr's text of a double without its 40-digit decimal expansion. FloatToStr rounds the
// exact value to 15 digits. The shortest digits that read back as the value (17 at most) lie
// within half a unit of the value's last place, which is at most 11 units of the 17th digit: when
// they number 15 or fewer they are the rounded digits, and when their 16th and 17th digits are
// more than 12 units away from half-way, rounding them rounds the exact value the same way.
// Values near half-way, and values shown with an exponent, are left to FloatToStr (false).
bool ShortGeneralText(double value, char decimalSeparator, std::string& text) {
  if (value == 0) {
    text = "0";
    return true;
  }
  const double magnitude = std::fabs(value);
  char buffer[40];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
  std::string digits;
  int exp10 = 0;
  if (written.ec != std::errc() || !SplitScientific({buffer, static_cast<size_t>(written.ptr - buffer)}, digits, exp10))
    return false;
  if (digits.size() > 17) return false;
  if (digits.size() > 15) {
    digits.resize(17, '0');
    const int tail = (digits[15] - '0') * 10 + (digits[16] - '0');
    if (tail >= 50 - 12 && tail <= 50 + 12) return false;
    digits.resize(15);
    if (tail > 50) {
      size_t i = digits.size();
      while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
      if (i == 0) {
        digits.insert(digits.begin(), '1');
        ++exp10;
      } else {
        ++digits[i - 1];
      }
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  }
  // As FloatToStr counts: the value is 0.DIGITS x 10^position; fixed from -3 to 15.
  const int position = exp10 + 1;
  if (digits.size() > 15 || position > 15 || position < -3) return false;
  text.clear();
  if (value < 0) text += '-';
  const int count = static_cast<int>(digits.size());
  if (position <= 0) {
    text += '0';
    text += decimalSeparator;
    text.append(static_cast<size_t>(-position), '0');
    text += digits;
  } else if (count <= position) {
    text += digits;
    text.append(static_cast<size_t>(position - count), '0');
  } else {
    text.append(digits, 0, static_cast<size_t>(position));
    text += decimalSeparator;
    text.append(digits, static_cast<size_t>(position));
  }
  return true;
}

}  // namespace

std::string FormatSheetNumber(double value, const std::string& format, bool date1904,
                              const TFormatSettings& settings) {
  if (!std::isfinite(value)) return "#NUM!";
  if (format.empty() || SameText(format, "General")) {
    std::string text;
    return ShortGeneralText(value, settings.DecimalSeparator, text) ? text : FloatToStr(value, settings);
  }
  bool negate = false, percent = false, date = false, text = false;
  std::string section = CleanSection(PickSection(format, value, negate), percent, date, text);
  if (SameText(section, "General")) return FloatToStr(negate ? -value : value, settings);
  if (text) return FloatToStr(value, settings);
  if (date) {
    double serial = value + (date1904 ? 1462 : 0);
    if (serial < 0 || serial > 2958465) return "#NUM!";
    // Excel's "AM/PM" is the runtime's "am/pm"; "/" stays the locale's date separator.
    std::string mask;
    for (size_t i = 0; i < section.size(); ++i) {
      if (section.compare(i, 5, "AM/PM") == 0 || section.compare(i, 5, "am/pm") == 0) {
        mask += "ampm";
        i += 4;
      } else if (section[i] == 'm' || section[i] == 'M') {
        // Minutes before seconds ("mm:ss") are the runtime's "n".
        size_t end = i;
        while (end < section.size() && (section[end] == 'm' || section[end] == 'M')) ++end;
        size_t next = end;
        while (next < section.size() && !std::isalpha(static_cast<unsigned char>(section[next]))) ++next;
        const bool minutes = next < section.size() && (section[next] == 's' || section[next] == 'S');
        mask.append(end - i, minutes ? 'n' : 'm');
        i = end - 1;
      } else {
        mask += section[i];
      }
    }
    try {
      return FormatDateTime(mask, serial, settings);
    } catch (const EQuarnelError&) {
      return FloatToStr(value, settings);
    }
  }
  if (percent) value *= 100;
  if (negate) value = -value;
  // Fractions ("?/?") are beyond the masks; they show as General.
  if (section.find('?') != std::string::npos) return FloatToStr(value, settings);
  bool hasDigit = false;
  for (char ch : section) hasDigit = hasDigit || ch == '0' || ch == '#';
  if (!hasDigit) {
    // A section of literals only ("-" for zero): the literals without their quotes.
    std::string out;
    for (char ch : section)
      if (ch != '"') out += ch;
    return out;
  }
  try {
    return FormatFloat(section, value, settings);
  } catch (const EQuarnelError&) {
    return FloatToStr(value, settings);
  }
}
