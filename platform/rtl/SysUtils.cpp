// Format settings, integer and float conversions, rounding.

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypedNumbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <cmath>
#include <cstring>

#include "platform/rtl/RtlInternal.h"

namespace rtl_internal {

// Replaces the first "%s" and copies the argument as it is, so a percent sign inside the argument
// is not read as another placeholder. A pattern without "%s" comes back unchanged.
std::string Subst(const char* pattern, std::string_view arg) {
  std::string result;
  const char* p = std::strstr(pattern, "%s");
  if (!p) return pattern;
  result.append(pattern, p);
  result.append(arg);
  result.append(p + 2);
  return result;
}

std::string Subst(const char* pattern, long long arg) {
  std::string result;
  const char* p = std::strstr(pattern, "%d");
  if (!p) return pattern;
  result.append(pattern, p);
  result.append(std::to_string(arg));
  result.append(p + 2);
  return result;
}

// A separator goes in wherever the number of digits still to come is a multiple of three:
// "1234567" gets one with 6 and one with 3 left, giving "1,234,567". The input must be bare
// digits, because a sign would be counted as one.
std::string GroupThousands(const std::string& digits, char separator) {
  std::string result;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) result += separator;
    result += digits[i];
  }
  return result;
}

TDecimal ToDecimal(Extended value) {
  TDecimal dec;
  if (std::isnan(value)) {
    dec.IsNaN = true;
    return dec;
  }
  dec.Negative = std::signbit(value);
  if (std::isinf(value)) {
    dec.IsInf = true;
    return dec;
  }
  if (value == 0) {
    // Negative zero loses its sign here, so it prints like plain zero.
    dec.Negative = false;
    return dec;
  }
  char buf[80];
  // 40 digits are more than the 64-bit mantissa holds, so the half-way test in RoundDecimal
  // sees the stored value, not an already rounded one.
  const Extended magnitude = std::fabs(value);
  const double asDouble = static_cast<double>(magnitude);
  // Most values are doubles, whose exact digits the double conversion finds much faster.
  auto res = static_cast<Extended>(asDouble) == magnitude
                 ? std::to_chars(buf, buf + sizeof buf, asDouble, std::chars_format::scientific, 39)
                 : std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 39);
  // to_chars writes no terminating NUL, so the text ends at the returned pointer.
  std::string_view text(buf, res.ptr - buf);
  const size_t ePos = text.find('e');
  for (size_t i = 0; i < ePos; ++i)
    if (text[i] >= '0' && text[i] <= '9') dec.Digits += text[i];
  int exp10 = 0;
  std::string_view expText = text.substr(ePos + 1);
  // from_chars does not accept a leading "+", which to_chars writes for exponents of zero and
  // above.
  if (!expText.empty() && expText[0] == '+') expText.remove_prefix(1);
  std::from_chars(expText.data(), expText.data() + expText.size(), exp10);
  // Scientific form has one digit before the point and TDecimal has none, hence the one more: 12.5
  // is "1.25e+01" and gets Exponent 2.
  dec.Exponent = exp10 + 1;
  while (!dec.Digits.empty() && dec.Digits.back() == '0') dec.Digits.pop_back();
  return dec;
}

// Rounds to the tighter of two limits, a count of significant digits and a count of decimals, with
// halves going away from zero. Infinities and NaN pass through untouched.
void RoundDecimal(TDecimal& dec, int significant, int decimals) {
  if (dec.IsNaN || dec.IsInf) return;
  // The number of leading digits to keep. For 1234.567 with 15 significant digits and 2 decimals
  // it is min(15, 4 + 2) = 6, which gives "123457", that is 1234.57. The sum is made in long long
  // so that a very large decimals cannot overflow it.
  long long keep = std::min<long long>(significant, static_cast<long long>(dec.Exponent) + decimals);
  // The first digit lies beyond the place after the last kept one, so it cannot round up: 0.004 at
  // one decimal has Exponent -2, keep is -1 and the result is zero. A keep of 0 still goes to the
  // branch below, where 0.06 becomes 0.1.
  if (keep < 0) {
    dec.Digits.clear();
  } else if (keep < static_cast<long long>(dec.Digits.size())) {
    const bool up = dec.Digits[keep] >= '5';
    dec.Digits.resize(keep);
    if (up) {
      int i = static_cast<int>(keep) - 1;
      while (i >= 0 && dec.Digits[i] == '9') {
        dec.Digits[i] = '0';
        --i;
      }
      if (i >= 0) {
        ++dec.Digits[i];
      } else {
        // The carry ran through every kept digit: 9.99 to two significant digits turns "99" into
        // "00", then "100" with Exponent 2, which is 10. With no digits kept, this inserts the
        // single "1".
        dec.Digits.insert(dec.Digits.begin(), '1');
        ++dec.Exponent;
      }
    }
  }
  while (!dec.Digits.empty() && dec.Digits.back() == '0') dec.Digits.pop_back();
  // What rounds away completely becomes plain zero, so -0.001 at two decimals shows no minus sign.
  if (dec.Digits.empty()) {
    dec.Exponent = 0;
    dec.Negative = false;
  }
}

}  // namespace rtl_internal

using namespace rtl_internal;

// ---- Settings -------------------------------------------------------------------------------

TFormatSettings& FormatSettings() {
  // Functions without a settings argument read this object at the time of the call, so a change
  // takes effect from the next conversion on.
  static TFormatSettings settings;
  return settings;
}

const TFormatSettings& MachineFormatSettings() {
  // Filled once, on first use, and const afterwards, so changes to FormatSettings() do not reach
  // it.
  static const TFormatSettings settings = [] {
    TFormatSettings s;
    s.DecimalSeparator = '.';
    s.ThousandSeparator = ',';
    s.DateSeparator = '-';
    s.TimeSeparator = ':';
    s.ListSeparator = ',';
    s.ShortDateFormat = "yyyy-mm-dd";
    s.LongDateFormat = "yyyy-mm-dd";
    s.ShortTimeFormat = "hh:nn";
    s.LongTimeFormat = "hh:nn:ss";
    return s;
  }();
  return settings;
}

// Replaces the shared settings until the object is destroyed. The old ones are copied in the
// initialiser list, before the body overwrites them. Nested scopes must end in reverse order, or
// an outer copy is restored too early.
TFormatSettingsScope::TFormatSettingsScope(const TFormatSettings& settings)
    : FSaved(FormatSettings()) {
  FormatSettings() = settings;
}

// Puts back the whole saved copy, which also drops changes made to the shared settings inside the
// scope.
TFormatSettingsScope::~TFormatSettingsScope() { FormatSettings() = FSaved; }

// ---- Integers -------------------------------------------------------------------------------

namespace {

// Leading blanks, sign, decimal digits or "$"/"0x"/"x" and hex digits; nothing after.
bool ParseInteger(std::string_view s, bool is64, int64_t& value) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n && s[i] == ' ') ++i;
  bool negative = false;
  // The sign stands before a hex prefix, so "-$10" is read as -16.
  if (i < n && (s[i] == '-' || s[i] == '+')) {
    negative = s[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < n && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // Rejects an empty text, a lone sign and a prefix without digits.
  if (i >= n) return false;
  uint64_t acc = 0;
  if (hex) {
    const uint64_t maxHex = is64 ? UINT64_MAX : 0xFFFFFFFFull;
    for (; i < n; ++i) {
      const char c = s[i];
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return false;
      // Checked before the shift: above this bound another digit would push bits out of the range.
      // Counting value and not length lets leading zeros through, so "$00000000FF" fits in 32
      // bits.
      if (acc > (maxHex >> 4)) return false;
      acc = (acc << 4) | static_cast<uint64_t>(d);
    }
    // Hex texts cover the unsigned range and wrap into the signed one ("$FFFFFFFF" is -1).
    const int64_t v = is64 ? static_cast<int64_t>(acc)
                           : static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(acc)));
    // Negated as unsigned, because negating the smallest signed value would overflow.
    value = negative ? static_cast<int64_t>(0ull - static_cast<uint64_t>(v)) : v;
    // Wraps the negated value back to 32 bits: "-$80000000" gives 2147483648 before this line and
    // -2147483648 after it.
    if (!is64) value = static_cast<int32_t>(static_cast<uint32_t>(value));
    return true;
  }
  const uint64_t maxPositive = is64 ? static_cast<uint64_t>(INT64_MAX) : static_cast<uint64_t>(INT32_MAX);
  // The negative range reaches one further than the positive: 2147483648 is allowed after a minus
  // sign and refused without one.
  const uint64_t limit = maxPositive + (negative ? 1 : 0);
  // So few digits cannot pass the limit: no test per digit.
  if (n - i <= (is64 ? 18u : 9u)) {
    for (; i < n; ++i) {
      const char c = s[i];
      if (c < '0' || c > '9') return false;
      acc = acc * 10 + static_cast<uint64_t>(c - '0');
    }
  }
  // Runs for the longer texts, since the quick loop above leaves i at n.
  for (; i < n; ++i) {
    const char c = s[i];
    if (c < '0' || c > '9') return false;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    // The same as asking whether acc * 10 + d passes the limit, without overflowing. At the last
    // digit of "2147483648" acc is 214748364 and (2147483647 - 8) / 10 is 214748363, so it fails;
    // with a minus sign the limit is one higher, the bound is 214748364 and it passes.
    if (acc > (limit - d) / 10) return false;
    acc = acc * 10 + d;
  }
  // The unsigned negation also covers a magnitude of two to the 63rd, which has no positive
  // int64_t.
  value = negative ? static_cast<int64_t>(0ull - acc) : static_cast<int64_t>(acc);
  return true;
}

}  // namespace

// Leaves value alone on failure. The cast loses nothing, because ParseInteger has already held the
// result to 32 bits.
bool TryStrToInt(std::string_view s, int& value) {
  int64_t v;
  if (!ParseInteger(s, false, v)) return false;
  value = static_cast<int>(v);
  return true;
}

int StrToInt(std::string_view s) {
  int v;
  if (!TryStrToInt(s, v)) throw EConvertError(Subst(SInvalidInteger, s));
  return v;
}

// The default stands in for numbers out of range as well as for malformed text.
int StrToIntDef(std::string_view s, int defaultValue) {
  int v;
  return TryStrToInt(s, v) ? v : defaultValue;
}

bool TryStrToInt64(std::string_view s, int64_t& value) {
  int64_t v;
  if (!ParseInteger(s, true, v)) return false;
  value = v;
  return true;
}

int64_t StrToInt64(std::string_view s) {
  int64_t v;
  if (!TryStrToInt64(s, v)) throw EConvertError(Subst(SInvalidInteger, s));
  return v;
}

int64_t StrToInt64Def(std::string_view s, int64_t defaultValue) {
  int64_t v;
  return TryStrToInt64(s, v) ? v : defaultValue;
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

namespace {

// Takes four bits at a time from the low end and puts each digit in front. The loop runs at least
// once, so zero gives "0". The digits argument is a minimum width: longer numbers are not cut.
std::string HexText(uint64_t u, int digits) {
  static const char hexDigits[] = "0123456789ABCDEF";
  std::string result;
  do {
    result.insert(result.begin(), hexDigits[u & 15]);
    u >>= 4;
  } while (u != 0);
  if (static_cast<int>(result.size()) < digits)
    result.insert(0, static_cast<size_t>(digits) - result.size(), '0');
  return result;
}

}  // namespace

// Goes through uint32_t first, so that -1 gives "FFFFFFFF" and is not sign-extended to sixteen
// digits.
std::string IntToHex(int32_t value, int digits) { return HexText(static_cast<uint32_t>(value), digits); }
std::string IntToHex(uint32_t value, int digits) { return HexText(value, digits); }
std::string IntToHex(int64_t value, int digits) { return HexText(static_cast<uint64_t>(value), digits); }

// ---- Float to text --------------------------------------------------------------------------

namespace {

std::string Zeros(int count) { return count > 0 ? std::string(static_cast<size_t>(count), '0') : std::string(); }

std::string SpecialText(const TDecimal& dec) {
  if (dec.IsNaN) return "NAN";
  return dec.Negative ? "-INF" : "INF";
}

// Integer and fraction digit texts of a rounded decimal in fixed notation.
void FixedParts(const TDecimal& dec, std::string& intPart, std::string& fracPart) {
  // The value is below one: the zeros between the point and the first digit come from the
  // exponent, so "5" with Exponent -1 gives the fraction "05". Zero, with no digits and Exponent
  // 0, gives "0" and an empty fraction.
  if (dec.Exponent <= 0) {
    intPart = "0";
    fracPart = Zeros(-dec.Exponent) + dec.Digits;
  } else if (static_cast<int>(dec.Digits.size()) <= dec.Exponent) {
    // Restores the zeros that were cut from the end of the digits: "12" with Exponent 4 is "1200".
    intPart = dec.Digits + Zeros(dec.Exponent - static_cast<int>(dec.Digits.size()));
    fracPart.clear();
  } else {
    intPart = dec.Digits.substr(0, static_cast<size_t>(dec.Exponent));
    fracPart = dec.Digits.substr(static_cast<size_t>(dec.Exponent));
  }
  if (intPart.empty()) intPart = "0";
}

std::string ExponentText(int exponent, bool plusSign, int minDigits) {
  std::string result;
  if (exponent < 0) result += '-';
  else if (plusSign) result += '+';
  // Widened before the negation so that the lowest int does not overflow. The padding counts
  // digits without the sign.
  std::string digits = std::to_string(exponent < 0 ? -static_cast<long long>(exponent) : exponent);
  if (static_cast<int>(digits.size()) < minDigits) digits.insert(0, static_cast<size_t>(minDigits) - digits.size(), '0');
  return result + digits;
}

// The general form is fixed down to 0.0001 (0.1E-3) and scientific below, as the original's
// float-to-text routine does: 0.0001 is "0.0001", 0.00001 is "1E-5".
constexpr int kGeneralMinExponent = -3;

std::string FormatGeneral(Extended value, int precision, int expDigits, char decSep) {
  TDecimal dec = ToDecimal(value);
  if (dec.IsNaN || dec.IsInf) return SpecialText(dec);
  // Rounding comes before the choice of form, since a carry can change the exponent:
  // 999999999999999.9 at 15 digits becomes Exponent 16 and prints as "1E15".
  RoundDecimal(dec, precision);
  if (dec.Digits.empty()) return "0";
  std::string result = dec.Negative ? "-" : "";
  if (dec.Exponent > precision || dec.Exponent < kGeneralMinExponent) {
    result += dec.Digits[0];
    if (dec.Digits.size() > 1) {
      result += decSep;
      result += dec.Digits.substr(1);
    }
    result += 'E';
    // Exponent counts the digits before the point, and one of them has been written in front of
    // the separator, hence one less.
    result += ExponentText(dec.Exponent - 1, false, expDigits);
    return result;
  }
  std::string intPart, fracPart;
  FixedParts(dec, intPart, fracPart);
  result += intPart;
  if (!fracPart.empty()) {
    result += decSep;
    result += fracPart;
  }
  return result;
}

// Unlike the general form, this keeps trailing zeros up to the precision and always signs the
// exponent: 1.5 with precision 3 and two exponent digits is "1.50E+00". It needs a precision of at
// least 1, or zero would have no first digit to write; FloatToStrF passes at least 2.
std::string FormatExponent(Extended value, int precision, int expDigits, char decSep) {
  TDecimal dec = ToDecimal(value);
  if (dec.IsNaN || dec.IsInf) return SpecialText(dec);
  RoundDecimal(dec, precision);
  std::string digits = dec.Digits + Zeros(precision - static_cast<int>(dec.Digits.size()));
  std::string result = dec.Negative ? "-" : "";
  result += digits[0];
  if (precision > 1) {
    result += decSep;
    result += digits.substr(1);
  }
  result += 'E';
  // Zero has Exponent 0, and the usual subtraction would print it with an exponent of -1.
  result += ExponentText(dec.Digits.empty() ? 0 : dec.Exponent - 1, true, expDigits);
  return result;
}

// The unsigned number text of ffFixed/ffNumber/ffCurrency; false when it needs the general form.
bool FixedNumberText(Extended value, int precision, int digits, bool group, const TFormatSettings& fs,
                     std::string& text, bool& negative) {
  TDecimal dec = ToDecimal(value);
  if (dec.IsNaN || dec.IsInf) return false;
  RoundDecimal(dec, precision, digits);
  // More integer digits than the precision covers would have to be filled with invented zeros. The
  // outputs are still unset at this point, so the caller must not use them after false.
  if (dec.Exponent > precision) return false;
  std::string intPart, fracPart;
  FixedParts(dec, intPart, fracPart);
  if (group) intPart = GroupThousands(intPart, fs.ThousandSeparator);
  text = intPart;
  if (digits > 0) {
    text += fs.DecimalSeparator;
    // The fraction is at most digits long after RoundDecimal, so padding is enough: 1.5 with two
    // digits ends in "50".
    text += fracPart + Zeros(digits - static_cast<int>(fracPart.size()));
  }
  negative = dec.Negative;
  return true;
}

// Takes the number without a sign. For a negative amount NegCurrFormat alone places the minus sign
// or brackets, the symbol and the blanks, and CurrencyFormat is not looked at. Codes without a
// case of their own, 0 among them, use the default.
std::string CurrencyText(const std::string& number, bool negative, const TFormatSettings& fs) {
  const std::string& c = fs.CurrencyString;
  if (!negative) {
    switch (fs.CurrencyFormat) {
      case 1: return number + c;
      case 2: return c + " " + number;
      case 3: return number + " " + c;
      default: return c + number;
    }
  }
  switch (fs.NegCurrFormat) {
    case 1: return "-" + c + number;
    case 2: return c + "-" + number;
    case 3: return c + number + "-";
    case 4: return "(" + number + c + ")";
    case 5: return "-" + number + c;
    case 6: return number + "-" + c;
    case 7: return number + c + "-";
    case 8: return "-" + number + " " + c;
    case 9: return "-" + c + " " + number;
    case 10: return number + " " + c + "-";
    case 11: return c + " " + number + "-";
    case 12: return c + " -" + number;
    case 13: return number + "- " + c;
    case 14: return "(" + c + " " + number + ")";
    case 15: return "(" + number + " " + c + ")";
    default: return "(" + c + number + ")";
  }
}

}  // namespace

std::string FloatToStr(Extended value) { return FloatToStr(value, FormatSettings()); }

std::string FloatToStr(Extended value, const TFormatSettings& settings) {
  // Fifteen significant digits hide the binary tail of a stored double, so 0.1 prints as "0.1".
  return FormatGeneral(value, 15, 0, settings.DecimalSeparator);
}

// Uses "." whatever the current settings say; StrToFloatDot reads the text back.
std::string FloatToStrDot(Extended value) { return FormatGeneral(value, 15, 0, '.'); }

std::string FloatToStrF(Extended value, TFloatFormat format, int precision, int digits) {
  return FloatToStrF(value, format, precision, digits, FormatSettings());
}

std::string FloatToStrF(Extended value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& settings) {
  precision = std::clamp(precision, 2, 18);
  // The general form's exponent digits; above 4 means no padding at all, not 4.
  const int generalExpDigits = digits >= 0 && digits <= 4 ? digits : 0;
  switch (format) {
    case TFloatFormat::ffGeneral:
      return FormatGeneral(value, precision, generalExpDigits, settings.DecimalSeparator);
    case TFloatFormat::ffExponent:
      // Digits above 4 are cut to 4 here, while in the general form they switch the padding off.
      return FormatExponent(value, precision, std::clamp(digits, 0, 4), settings.DecimalSeparator);
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber:
    case TFloatFormat::ffCurrency: {
      std::string text;
      bool negative = false;
      // Too many integer digits for the precision: the general form, its exponent padded to digits.
      if (!FixedNumberText(value, precision, std::clamp(digits, 0, 18), format != TFloatFormat::ffFixed,
                           settings, text, negative))
        return FormatGeneral(value, precision, generalExpDigits, settings.DecimalSeparator);
      if (format == TFloatFormat::ffCurrency) return CurrencyText(text, negative, settings);
      // The minus sign is added here because FixedNumberText returns the bare number. A value that
      // rounded to zero has already lost its sign.
      return negative ? "-" + text : text;
    }
  }
  return FormatGeneral(value, precision, 0, settings.DecimalSeparator);
}

// ---- Text to float --------------------------------------------------------------------------

namespace {

// The cast keeps bytes above 127, as in UTF-8 text, from counting as negative and so as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Folds ASCII letters by hand, so the locale has no influence.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Checks the syntax and builds the same number with "." for std::from_chars.
// kind: 0 a number, 1 NaN, 2 infinity (negative tells the sign).
bool NormaliseFloatText(std::string_view s, char decSep, std::string& out, int& kind, bool& negative,
                        long long& magnitude) {
  size_t i = 0, n = s.size();
  // Spaces only before the number: a leading tab or NUL makes the text invalid.
  while (i < n && s[i] == ' ') ++i;
  while (n > i && IsBlank(s[n - 1])) --n;
  negative = false;
  kind = 0;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  // The word must fill the rest of the text; "INF5" falls through to the digit check and fails. A
  // sign before NAN is accepted and has no effect.
  std::string_view body = s.substr(i, n - i);
  if (EqualsNoCase(body, "NAN")) {
    kind = 1;
    return true;
  }
  if (EqualsNoCase(body, "INF")) {
    kind = 2;
    return true;
  }
  out.clear();
  // A plus sign is dropped, as from_chars accepts only a minus in front.
  if (negative) out += '-';
  int digits = 0;
  long long intDigits = 0;
  bool leading = true;
  for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) {
    out += s[i];
    ++digits;
    if (s[i] != '0') leading = false;
    // Counts from the first digit that is not zero, so "0012" has two.
    if (!leading) ++intDigits;
  }
  if (i < n && s[i] == decSep) {
    ++i;
    out += '.';
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) {
      out += s[i];
      ++digits;
    }
  }
  // One digit on either side of the separator is enough: "5." and ".5" pass, a lone separator does
  // not.
  if (digits == 0) return false;
  long long exponent = 0;
  if (i < n && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    out += 'e';
    bool expNegative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
      expNegative = s[i] == '-';
      // A plus sign is left out here as well; ParseExactFloat expects nothing but an optional "-"
      // after the "e".
      if (expNegative) out += '-';
      ++i;
    }
    int expDigits = 0;
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) {
      out += s[i];
      ++expDigits;
      // Stops growing at nine digits so that a long exponent cannot overflow. The output text
      // still gets every digit.
      if (exponent < 100000000) exponent = exponent * 10 + (s[i] - '0');
    }
    if (expDigits == 0) return false;
    if (expNegative) exponent = -exponent;
  }
  if (i != n) return false;
  // A rough decimal size of the number, from which ParseFloat tells overflow from underflow:
  // "12e-400" gives 2 - 400 = -398.
  magnitude = intDigits + exponent;
  return true;
}

// The powers of ten the exact readers below scale by: 10^0 to 10^27 in 80 bits, to 10^22 in a
// double (each exact in T); none for a narrower T.
template <typename T>
constexpr int ExactPowerLimit = std::numeric_limits<T>::digits >= 64 ? 27 : std::numeric_limits<T>::digits >= 53 ? 22 : -1;
// The entries are exact because the twos in a power of ten go into the binary exponent and just
// the fives need mantissa bits: 63 for 5^27, 52 for 5^22. The product after the last entry is
// thrown away.
template <typename T>
constexpr auto ExactPowersOfTen = [] {
  std::array<T, ExactPowerLimit<T> + 1> powers{};
  T power = 1;
  for (auto& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

// A normalised text of at most 19 digits whose power of ten is exact in T: the digits as an
// integer times or divided by that power is one correctly rounded operation on exact operands,
// which is exactly what from_chars gives. False where that does not hold.
template <typename T>
bool ParseExactFloat(std::string_view text, T& value) {
  constexpr int MaxPower = ExactPowerLimit<T>;
  if constexpr (MaxPower < 0) {
    return false;
  } else {
    constexpr const auto& Powers = ExactPowersOfTen<T>;
    size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative) ++i;
    uint64_t mantissa = 0;
    int digits = 0, scale = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '.') {
        point = true;
        continue;
      }
      if (c < '0' || c > '9') break;
      // Leading zeros do not count, so "0.001" uses one of the 19 digits. Nineteen digits stay
      // below 10^19, which fits in uint64_t.
      if (mantissa != 0 || c != '0') ++digits;
      if (digits > 19) return false;
      mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
      // Each digit after the point lowers the power: "12.50" is 1250 with scale -2, and 1250 / 100
      // gives 12.5.
      if (point) --scale;
    }
    if (i < text.size()) {  // "e", an optional "-", then digits
      ++i;
      const bool expNegative = i < text.size() && text[i] == '-';
      if (expNegative) ++i;
      // Keeps the exponent sum far within int; longer exponents are left to from_chars.
      if (text.size() - i > 4) return false;
      int exponent = 0;
      for (; i < text.size(); ++i) exponent = exponent * 10 + (text[i] - '0');
      scale += expNegative ? -exponent : exponent;
    }
    // The integer must be exact in T as well (19 digits always are in 64 bits).
    if constexpr (std::numeric_limits<T>::digits < 64) {
      if (mantissa > (uint64_t(1) << std::numeric_limits<T>::digits)) return false;
    }
    if (scale > MaxPower || scale < -MaxPower) return false;
    T v = static_cast<T>(mantissa);
    // Negative scales divide, because a tenth, a hundredth and so on have no exact binary form and
    // multiplying by one would round twice.
    v = scale >= 0 ? v * Powers[static_cast<size_t>(scale)] : v / Powers[static_cast<size_t>(-scale)];
    // The sign is applied last, so "-0" keeps its negative zero.
    value = negative ? -v : v;
    return true;
  }
}

// A plain decimal (an optional "-", digits with at most one separator among them, nothing
// else) read straight from the text as ParseExactFloat reads its normalised form: the same
// digits, the same scale, the same one operation. False for every other text, which then takes
// the general way.
template <typename T>
bool ParsePlainDecimal(std::string_view s, char decSep, T& value) {
  constexpr int MaxPower = ExactPowerLimit<T>;
  if constexpr (MaxPower < 0) {
    return false;
  } else {
    constexpr const auto& Powers = ExactPowersOfTen<T>;
    // With such a separator a character could be read in two ways, so the text is left to
    // NormaliseFloatText.
    if ((decSep >= '0' && decSep <= '9') || decSep == '-') return false;
    const size_t n = s.size();
    size_t i = 0;
    const bool negative = n > 0 && s[0] == '-';
    if (negative) ++i;
    uint64_t mantissa = 0;
    int digits = 0, scale = 0;
    bool point = false, any = false;
    for (; i < n; ++i) {
      const char c = s[i];
      if (c >= '0' && c <= '9') {
        any = true;
        if (mantissa != 0 || c != '0') ++digits;
        if (digits > 19) return false;
        mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
        if (point) --scale;
      } else if (c == decSep && !point) {
        point = true;
      } else {
        // Not yet a verdict on the text: blanks, a plus sign, an exponent, NAN or a second
        // separator also end up here, and ParseFloat goes on to the general way.
        return false;
      }
    }
    if (!any) return false;
    if constexpr (std::numeric_limits<T>::digits < 64) {
      if (mantissa > (uint64_t(1) << std::numeric_limits<T>::digits)) return false;
    }
    // Without an exponent the scale is zero or below, so one bound and a division are enough.
    if (scale < -MaxPower) return false;
    T v = static_cast<T>(mantissa);
    v = v / Powers[static_cast<size_t>(-scale)];
    value = negative ? -v : v;
    return true;
  }
}

// Tries the quickest reader first: the plain decimal straight from the input, then the normalised
// text through ParseExactFloat, and from_chars for what is left. A false from either quick reader
// means "not here", not "invalid". The value is written on success alone.
template <typename T>
bool ParseFloat(std::string_view s, char decSep, T& value) {
  if (ParsePlainDecimal(s, decSep, value)) return true;
  std::string text;
  int kind;
  bool negative;
  long long magnitude = 0;
  if (!NormaliseFloatText(s, decSep, text, kind, negative, magnitude)) return false;
  if (kind == 1) {
    value = std::numeric_limits<T>::quiet_NaN();
    return true;
  }
  if (kind == 2) {
    value = negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    return true;
  }
  if (ParseExactFloat(text, value)) return true;
  T v{};
  auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (res.ptr != text.data() + text.size()) return false;
  if (res.ec == std::errc::result_out_of_range) {
    // Too small to hold reads as zero; too large fails.
    if (magnitude > 0) return false;
    // from_chars leaves its output unchanged on a range error, so the zero is set here, with the
    // sign of the text. "1e-5000" has magnitude -4999 and arrives here, while "1e5000" has 5001
    // and has failed above.
    v = negative ? -T(0) : T(0);
  } else if (res.ec != std::errc()) {
    return false;
  }
  if (std::isinf(v)) return false;
  value = v;
  return true;
}

}  // namespace

Extended StrToFloat(std::string_view s) { return StrToFloat(s, FormatSettings()); }

Extended StrToFloat(std::string_view s, const TFormatSettings& settings) {
  Extended v;
  if (!ParseFloat(s, settings.DecimalSeparator, v)) throw EConvertError(Subst(SInvalidFloat, s));
  return v;
}

// Numbers too large for Extended also give the default, while those too small read as zero.
Extended StrToFloatDef(std::string_view s, Extended defaultValue) {
  Extended v;
  return ParseFloat(s, FormatSettings().DecimalSeparator, v) ? v : defaultValue;
}

bool TryStrToFloat(std::string_view s, Extended& value) {
  return ParseFloat(s, FormatSettings().DecimalSeparator, value);
}

// Parses straight into double, so the decimal is rounded once and not first to Extended.
bool TryStrToFloat(std::string_view s, double& value) {
  return ParseFloat(s, FormatSettings().DecimalSeparator, value);
}

bool TryStrToFloat(std::string_view s, Extended& value, const TFormatSettings& settings) {
  return ParseFloat(s, settings.DecimalSeparator, value);
}

bool TryStrToFloat(std::string_view s, double& value, const TFormatSettings& settings) {
  return ParseFloat(s, settings.DecimalSeparator, value);
}

Extended StrToFloatDot(std::string_view s) {
  Extended v;
  if (!ParseFloat(s, '.', v)) throw EConvertError(Subst(SInvalidFloat, s));
  return v;
}

bool TryStrToFloatDot(std::string_view s, Extended& value) { return ParseFloat(s, '.', value); }

namespace {

// The typed text rewritten with "." and without group separators, or false when it is not a
// number of the accepted form.
bool CanonicalTypedNumber(std::string_view s, const TFormatSettings& settings, bool allowFraction,
                          std::string& out) {
  // Control characters are trimmed along with blanks at both ends, so a leading tab is accepted
  // here though StrToFloat refuses it.
  size_t begin = 0, end = s.size();
  while (begin < end && static_cast<unsigned char>(s[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(s[end - 1]) <= 32) --end;
  std::string_view t = s.substr(begin, end - begin);
  size_t i = 0;
  out.clear();
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) out += t[i++];
  const char group = settings.ThousandSeparator;
  const char decimal = settings.DecimalSeparator;
  // If both separators were the same character, "1,234" could mean two numbers; it is then read as
  // a decimal separator.
  const bool grouping = group != '\0' && group != decimal;
  // Integer part: digits, grouped by threes when a separator appears.
  int digits = 0, run = 0;
  bool grouped = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      out += c;
      ++digits;
      ++run;
      continue;
    }
    if (grouping && c == group) {
      // The first group has one to three digits and each later one exactly three: "12,345" passes,
      // "1234,567" and "1,23,456" do not.
      if (run == 0 || (grouped ? run != 3 : run > 3)) return false;
      grouped = true;
      run = 0;
      continue;
    }
    break;
  }
  // The last group ends without a separator and is checked here, which refuses "1,23" and
  // "1,234,".
  if (grouped && run != 3) return false;
  int fraction = 0;
  if (i < t.size() && t[i] == decimal) {
    // An integer may not have a decimal separator at all, so "5.0" is refused and not rounded.
    if (!allowFraction) return false;
    out += '.';
    for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++fraction) out += t[i];
  }
  // This also turns away NAN, INF and "$FF", which the plain conversions accept.
  if (digits + fraction == 0) return false;
  if (allowFraction && i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    out += 'E';
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) out += t[i++];
    int exponent = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++exponent) out += t[i];
    if (exponent == 0) return false;
  }
  // Anything left over makes the text invalid, such as the "x" of "0x1F" or an exponent typed for
  // an integer.
  return i == t.size();
}

}  // namespace

bool TryTypedTextToFloat(std::string_view s, double& value) {
  return TryTypedTextToFloat(s, value, FormatSettings());
}

bool TryTypedTextToFloat(std::string_view s, double& value, const TFormatSettings& settings) {
  std::string canonical;
  Extended parsed = 0;
  // The canonical text has "." whatever the settings, so it is parsed with that and not with the
  // settings' separator.
  if (!CanonicalTypedNumber(s, settings, true, canonical) || !ParseFloat(canonical, '.', parsed)) return false;
  // Where Extended is wider than double, "1e400" parses but becomes infinite in a double, so it is
  // refused here.
  if (!std::isfinite(static_cast<double>(parsed))) return false;
  value = static_cast<double>(parsed);
  return true;
}

bool TryTypedTextToInt(std::string_view s, int& value) { return TryTypedTextToInt(s, value, FormatSettings()); }

bool TryTypedTextToInt(std::string_view s, int& value, const TFormatSettings& settings) {
  std::string canonical;
  // CanonicalTypedNumber checks the form and TryStrToInt the range: "2,147,483,648" is well
  // grouped but too large for int.
  return CanonicalTypedNumber(s, settings, false, canonical) && TryStrToInt(canonical, value);
}

// Gives the message StrToFloat would throw, for callers that want the text without an exception.
std::string TypedFloatError(std::string_view s) { return Subst(SInvalidFloat, s); }

std::string TypedIntegerError(std::string_view s) { return Subst(SInvalidInteger, s); }

// ---- Rounding -------------------------------------------------------------------------------

namespace {

// A power of two is exact in binary floating point, while the largest int64_t needs 63 mantissa
// bits. The upper test therefore refuses 2^63 itself, and the lower one admits -2^63, the smallest
// int64_t.
constexpr Extended kTwo63 = 9223372036854775808.0L;

// The test must come before the cast, because converting a value out of range is undefined.
int64_t CheckedInt64(Extended whole) {
  if (std::isnan(whole) || whole >= kTwo63 || whole < -kTwo63) throw EInvalidOp(SInvalidOp);
  return static_cast<int64_t>(whole);
}

}  // namespace

int64_t Round(Extended value) {
  if (std::isnan(value) || std::isinf(value)) throw EInvalidOp(SInvalidOp);
  const Extended lower = std::floor(value);
  const Extended diff = value - lower;
  Extended result = lower;
  if (diff > 0.5L) {
    result = lower + 1;
  } else if (diff == 0.5L) {
    // Halves go to the even neighbour.
    if (std::fmod(lower, 2.0L) != 0) result = lower + 1;
  }
  return CheckedInt64(result);
}

// Cuts toward zero, so -2.7 gives -2 where a floor would give -3.
int64_t Trunc(Extended value) {
  if (std::isnan(value) || std::isinf(value)) throw EInvalidOp(SInvalidOp);
  return CheckedInt64(std::trunc(value));
}

// Stays in floating point, so values beyond int64_t pass through without an exception.
Extended Int(Extended value) { return std::trunc(value); }

Extended Frac(Extended value) {
  // Infinity minus infinity is an invalid operation, so the NaN is returned directly. For finite
  // values the sign is kept: -2.75 gives -0.75.
  if (std::isinf(value)) return std::numeric_limits<Extended>::quiet_NaN();
  return value - std::trunc(value);
}
