// Format: the original runtime's "%" directives over a list of TVarRec arguments.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/rtl/RtlInternal.h"
#include "platform/rtl/SysUtils.h"

using rtl_internal::Subst;

namespace {

// Inserts each digit at the front because the lowest four bits come off first: 0x2F yields "F",
// then "2F". The loop body runs before its test, so zero gives "0" and not an empty text.
std::string HexDigits(uint64_t u) {
  static const char digits[] = "0123456789ABCDEF";
  std::string r;
  do {
    r.insert(r.begin(), digits[u & 15]);
    u >>= 4;
  } while (u != 0);
  return r;
}

// Integer arguments carry no width of their own: negatives from the 32-bit range print as the
// 32-bit two's complement, as an Integer argument did.
uint64_t AsUnsigned(int64_t v) {
  // For example, -1 becomes 0xFFFFFFFF, shown as 4294967295 or FFFFFFFF, while -2147483649 lies
  // below the 32-bit range and keeps all 64 bits.
  if (v < 0 && v >= INT32_MIN) return static_cast<uint32_t>(static_cast<int32_t>(v));
  return static_cast<uint64_t>(v);
}

std::string PadDigits(std::string digits, int minDigits) {
  // The comparison is made in int so that an absent precision, passed as -1, pads nothing;
  // compared as unsigned it would be a huge count.
  if (minDigits > static_cast<int>(digits.size()))
    digits.insert(0, static_cast<size_t>(minDigits) - digits.size(), '0');
  return digits;
}

}  // namespace

std::string Format(std::string_view format, std::initializer_list<TVarRec> args) {
  return Format(format, args, FormatSettings());
}

std::string Format(std::string_view format, std::initializer_list<TVarRec> args,
                   const TFormatSettings& settings) {
  const std::vector<const TVarRec*> list = [&] {
    std::vector<const TVarRec*> v;
    for (const TVarRec& a : args) v.push_back(&a);
    return v;
  }();
  auto invalid = [&]() { return EConvertError(Subst(SInvalidFormat, format)); };
  size_t argIndex = 0;
  // One cursor serves "*" and the values alike, so "%*.*f" consumes the width, the precision and
  // then the number, in that order.
  auto nextArg = [&]() -> const TVarRec& {
    if (argIndex >= list.size()) throw EConvertError(Subst(SArgumentMissing, format));
    return *list[argIndex++];
  };
  // A number in the directive, or "*" for the next integer argument (which may be negative);
  // kAbsent when there is neither.
  constexpr int kAbsent = INT32_MIN;
  auto readNumber = [&](size_t& i) -> int {
    if (i < format.size() && format[i] == '*') {
      ++i;
      const TVarRec& a = nextArg();
      if (a.Kind() != TVarRec::TKind::Integer) throw invalid();
      const int64_t v = a.AsInteger();
      // The clamp keeps the value inside int and away from kAbsent, which also makes the later
      // negation of a width safe from overflow.
      return static_cast<int>(std::clamp<int64_t>(v, -100000, 100000));
    }
    // The position stays where it was, so the caller can go on to test the same character for ":",
    // "-" or a type.
    if (i >= format.size() || format[i] < '0' || format[i] > '9') return kAbsent;
    int n = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
      // Further digits are consumed but no longer counted once n reaches 100000, so n stays below
      // 1000000: "12345678" reads as 123456.
      if (n < 100000) n = n * 10 + (format[i] - '0');
      ++i;
    }
    return n;
  };

  std::string result;
  size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c != '%') {
      result += c;
      ++i;
      continue;
    }
    ++i;
    if (i >= format.size()) break;  // a lone "%" at the very end ends the output
    if (format[i] == '%') {
      result += '%';
      ++i;
      continue;
    }
    // [index ":"] ["-"] [width] ["." precision] type
    int first = readNumber(i);
    // Only the ":" tells an index from a width: "%1:8d" takes 1 as the index and reads 8 later,
    // while "%8d" keeps 8 as the width. A missing or negative index counts as 0.
    if (i < format.size() && format[i] == ':') {
      ++i;
      if (first < 0) first = 0;
      // Moving the shared cursor affects later directives too: after "%1:s" a plain "%s" takes
      // argument 2.
      argIndex = static_cast<size_t>(first);
      first = kAbsent;
    }
    bool left = false;
    if (first == kAbsent && i < format.size() && format[i] == '-') {
      left = true;
      ++i;
    }
    int width = first != kAbsent ? first : readNumber(i);
    // kAbsent is negative as well and must stay out of this branch, since negating INT32_MIN
    // overflows.
    if (width < 0 && width != kAbsent) {
      // Only "*" gives a negative width: it left-justifies.
      left = true;
      width = -width;
    }
    int precision = -1;
    if (i < format.size() && format[i] == '.') {
      ++i;
      precision = readNumber(i);
      // A "." without digits, or with a negative "*", means precision 0; -1 is left to mean that
      // there was no "." at all.
      if (precision < 0) precision = 0;
    }
    if (i >= format.size()) throw invalid();
    char type = format[i++];
    if (type >= 'a' && type <= 'z') type = static_cast<char>(type - 32);
    // The value is fetched after "*" has taken its arguments and before the type is checked, so an
    // unknown type with no argument left reports the missing argument.
    const TVarRec& arg = nextArg();
    const bool isInt = arg.Kind() == TVarRec::TKind::Integer;
    const bool isFloat = arg.Kind() == TVarRec::TKind::Float;
    std::string text;
    switch (type) {
      case 'D': {
        if (!isInt) throw invalid();
        const int64_t v = arg.AsInteger();
        // Negating in unsigned arithmetic gives the right magnitude even for INT64_MIN, which has
        // no positive int64_t.
        const uint64_t magnitude = v < 0 ? 0ull - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        // The sign goes on after the zeros, so -5 with precision 3 is "-005".
        text = (v < 0 ? "-" : "") + PadDigits(std::to_string(magnitude), precision);
        break;
      }
      case 'U':
        if (!isInt) throw invalid();
        text = PadDigits(std::to_string(AsUnsigned(arg.AsInteger())), precision);
        break;
      case 'X':
        if (!isInt) throw invalid();
        text = PadDigits(HexDigits(AsUnsigned(arg.AsInteger())), precision);
        break;
      case 'P':
        if (!isInt) throw invalid();
        // All 64 bits are shown in 16 digits whatever the precision; negatives are not narrowed to
        // 32 bits here.
        text = PadDigits(HexDigits(static_cast<uint64_t>(arg.AsInteger())), 16);
        break;
      case 'S':
        if (arg.Kind() != TVarRec::TKind::String) throw invalid();
        text = arg.AsString();
        if (precision >= 0 && static_cast<size_t>(precision) < text.size()) text.resize(static_cast<size_t>(precision));
        break;
      case 'E':
      case 'F':
      case 'G':
      case 'N':
      case 'M': {
        // An integer is no float here, as in the original: no caller passes one.
        if (!isFloat) throw invalid();
        const Extended v = arg.AsFloat();
        // Precision 0 and 1 become 2 in the float conversion; above 18 means the default.
        const bool byDefault = precision < 0 || precision > 18;
        const int significant = byDefault ? 15 : precision;
        switch (type) {
          case 'E':
            text = FloatToStrF(v, TFloatFormat::ffExponent, significant, 3, settings);
            break;
          case 'G':
            text = FloatToStrF(v, TFloatFormat::ffGeneral, significant, 3, settings);
            break;
          case 'F':
            // For F, N and M the precision counts decimals, whereas E and G use it as the number
            // of significant digits.
            text = FloatToStrF(v, TFloatFormat::ffFixed, 18, byDefault ? 2 : precision, settings);
            break;
          case 'N':
            text = FloatToStrF(v, TFloatFormat::ffNumber, 18, byDefault ? 2 : precision, settings);
            break;
          default:
            text = FloatToStrF(v, TFloatFormat::ffCurrency, 18,
                               byDefault ? settings.CurrencyDecimals : precision, settings);
            break;
        }
        break;
      }
      default:
        throw invalid();
    }
    // Compared as int, an absent width (kAbsent) is below every size and adds nothing. Width
    // counts bytes and does not shorten a longer text.
    if (width > static_cast<int>(text.size())) {
      const std::string pad(static_cast<size_t>(width) - text.size(), ' ');
      text = left ? text + pad : pad + text;
    }
    result += text;
  }
  return result;
}
