#pragma once
// Helpers shared by the units of the runtime layer; not part of its interface.

#include <string>
#include <string_view>

#include "platform/rtl/SysUtils.h"

namespace rtl_internal {

// A float as decimal digits: value = 0.D1D2D3... * 10^Exponent. Digits holds no trailing
// zeros; an empty Digits means zero.
struct TDecimal {
  bool Negative = false;
  std::string Digits;
  int Exponent = 0;
  bool IsNaN = false;
  bool IsInf = false;
};

// The value with about 40 significant digits, exactly as stored.
TDecimal ToDecimal(Extended value);
// Rounds half away from zero so that at most `significant` digits remain and none beyond
// `decimals` places after the point.
void RoundDecimal(TDecimal& dec, int significant, int decimals = 100000);

// "%s", "%d" substitution for the runtime's own message constants.
std::string Subst(const char* pattern, std::string_view arg);
std::string Subst(const char* pattern, long long arg);

// Groups the digits of an integer part with the separator every three digits.
std::string GroupThousands(const std::string& digits, char separator);

// UTF-8 decoding: the code point at s[i] and its length in bytes (an invalid byte decodes as
// itself with length 1, and is never changed by case mapping).
char32_t DecodeUtf8(std::string_view s, size_t i, size_t& length, bool& valid);
using ::AppendUtf8;  // declared in SysUtils.h

}  // namespace rtl_internal
