// FormatFloat: the mask engine of the original runtime.

#include <string>
#include <vector>

#include "platform/rtl/RtlInternal.h"
#include "platform/rtl/SysUtils.h"

using rtl_internal::RoundDecimal;
using rtl_internal::TDecimal;
using rtl_internal::ToDecimal;

namespace {

// Splits the mask at ";" outside quotes.
std::vector<std::string_view> SplitSections(std::string_view mask) {
  std::vector<std::string_view> sections;
  size_t start = 0;
  char quote = 0;
  for (size_t i = 0; i < mask.size(); ++i) {
    const char c = mask[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      sections.push_back(mask.substr(start, i - start));
      start = i + 1;
      if (sections.size() == 2) break;  // the third section runs to the end
    }
  }
  sections.push_back(mask.substr(start));
  if (sections.size() == 3) {
    // A third section ends at a further ";" as well.
    std::string_view third = sections[2];
    char q = 0;
    for (size_t i = 0; i < third.size(); ++i) {
      const char c = third[i];
      if (q) {
        if (c == q) q = 0;
      } else if (c == '\'' || c == '"') {
        q = c;
      } else if (c == ';') {
        sections[2] = third.substr(0, i);
        break;
      }
    }
  }
  return sections;
}

// What a section asks for: its digit placeholders and where the point and exponent are.
struct TSectionLayout {
  int IntPlaceholders = 0;
  int FracPlaceholders = 0;
  int FirstIntZero = -1;   // index of the first '0' among the integer placeholders
  int LastFracZero = -1;   // index of the last '0' among the fraction placeholders
  bool Grouping = false;
  bool Scientific = false;
};

bool IsExponentAt(std::string_view s, size_t i) {
  return (s[i] == 'E' || s[i] == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-');
}

TSectionLayout ScanSection(std::string_view s) {
  TSectionLayout layout;
  bool afterPoint = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\'' || c == '"') {
      const size_t close = s.find(c, i + 1);
      i = close == std::string_view::npos ? s.size() : close;
    } else if (c == '0' || c == '#') {
      if (afterPoint) {
        if (c == '0') layout.LastFracZero = layout.FracPlaceholders;
        ++layout.FracPlaceholders;
      } else {
        if (c == '0' && layout.FirstIntZero < 0) layout.FirstIntZero = layout.IntPlaceholders;
        ++layout.IntPlaceholders;
      }
    } else if (c == '.') {
      afterPoint = true;
    } else if (c == ',') {
      if (!afterPoint) layout.Grouping = true;
    } else if (IsExponentAt(s, i)) {
      layout.Scientific = true;
      break;
    }
  }
  return layout;
}

// Renders one section for the absolute value held in dec (already rounded for this layout).
std::string ApplySection(std::string_view s, const TSectionLayout& layout, const TDecimal& dec, int exponent,
                         bool negative, const TFormatSettings& fs) {
  // Integer digits to show, right-aligned on the integer placeholders; extra digits all go
  // at the first placeholder.
  std::string intDigits, fracDigits;
  if (layout.Scientific) {
    intDigits = dec.Digits.substr(0, std::min<size_t>(dec.Digits.size(), static_cast<size_t>(layout.IntPlaceholders)));
    intDigits.append(static_cast<size_t>(layout.IntPlaceholders) - intDigits.size(), '0');
    // Zero writes every integer placeholder, "#" too, as "0".
    if (dec.Digits.size() > static_cast<size_t>(layout.IntPlaceholders))
      fracDigits = dec.Digits.substr(static_cast<size_t>(layout.IntPlaceholders));
  } else {
    if (dec.Exponent > 0) {
      intDigits = dec.Digits.substr(0, std::min<size_t>(dec.Digits.size(), static_cast<size_t>(dec.Exponent)));
      intDigits.append(static_cast<size_t>(dec.Exponent) - intDigits.size(), '0');
      if (dec.Digits.size() > static_cast<size_t>(dec.Exponent))
        fracDigits = dec.Digits.substr(static_cast<size_t>(dec.Exponent));
    } else {
      fracDigits = std::string(static_cast<size_t>(-dec.Exponent), '0') + dec.Digits;
    }
    const int mandatory = layout.FirstIntZero < 0 ? 0 : layout.IntPlaceholders - layout.FirstIntZero;
    if (static_cast<int>(intDigits.size()) < mandatory)
      intDigits.insert(0, static_cast<size_t>(mandatory) - intDigits.size(), '0');
  }
  while (!fracDigits.empty() && fracDigits.back() == '0') fracDigits.pop_back();
  const int fracShown = std::max(static_cast<int>(fracDigits.size()), layout.LastFracZero + 1);

  const int total = static_cast<int>(intDigits.size());
  // Digits of intDigits that come before the first placeholder's share.
  const int lead = total - layout.IntPlaceholders;  // may be negative
  std::string out;
  if (negative) out += '-';
  int intSeen = 0, fracSeen = 0;
  bool afterPoint = false;
  auto emitInt = [&](int from, int to) {
    for (int k = from; k < to; ++k) {
      out += intDigits[static_cast<size_t>(k)];
      const int remaining = total - 1 - k;
      if (layout.Grouping && remaining > 0 && remaining % 3 == 0) out += fs.ThousandSeparator;
    }
  };
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\'' || c == '"') {
      const size_t close = s.find(c, i + 1);
      const size_t end = close == std::string_view::npos ? s.size() : close;
      out.append(s.substr(i + 1, end - i - 1));
      i = end;
    } else if (c == '0' || c == '#') {
      if (!afterPoint) {
        const int slot = intSeen++;
        if (slot == 0 && lead > 0) {
          emitInt(0, lead + 1);
        } else {
          const int k = slot + lead;  // digit shown at this placeholder
          if (k >= 0 && k < total) emitInt(k, k + 1);
        }
      } else {
        const int slot = fracSeen++;
        if (slot < fracShown) {
          out += slot < static_cast<int>(fracDigits.size()) ? fracDigits[static_cast<size_t>(slot)] : '0';
        }
      }
    } else if (c == '.') {
      if (!afterPoint) {
        afterPoint = true;
        if (fracShown > 0) out += fs.DecimalSeparator;
      }
    } else if (c == ',') {
      // Grouping switch, never shown itself.
    } else if (IsExponentAt(s, i)) {
      const bool plus = s[i + 1] == '+';
      out += c;
      size_t j = i + 2;
      int minDigits = 0;
      while (j < s.size() && s[j] == '0') {
        ++minDigits;
        ++j;
      }
      if (exponent < 0) out += '-';
      else if (plus) out += '+';
      std::string e = std::to_string(exponent < 0 ? -exponent : exponent);
      if (static_cast<int>(e.size()) < std::min(minDigits, 4)) e.insert(0, static_cast<size_t>(std::min(minDigits, 4)) - e.size(), '0');
      out += e;
      // What follows the exponent is literal text.
      for (; j < s.size(); ++j) {
        const char t = s[j];
        if (t == '\'' || t == '"') {
          const size_t close = s.find(t, j + 1);
          const size_t end = close == std::string_view::npos ? s.size() : close;
          out.append(s.substr(j + 1, end - j - 1));
          j = end;
        } else {
          out += t;
        }
      }
      break;
    } else {
      out += c;
    }
  }
  return out;
}

// Rounds |value| for the layout; exponent receives the shown exponent of scientific masks.
TDecimal RoundFor(const TSectionLayout& layout, Extended value, int& exponent) {
  TDecimal dec = ToDecimal(value);
  dec.Negative = false;
  exponent = 0;
  if (layout.Scientific) {
    RoundDecimal(dec, std::max(1, layout.IntPlaceholders + layout.FracPlaceholders));
    if (!dec.Digits.empty()) exponent = dec.Exponent - layout.IntPlaceholders;
  } else {
    // Extended's 18 significant digits, not FloatToStr's 15.
    RoundDecimal(dec, 18, layout.FracPlaceholders);
  }
  return dec;
}

}  // namespace

std::string FormatFloat(std::string_view mask, Extended value) {
  return FormatFloat(mask, value, FormatSettings());
}

std::string FormatFloat(std::string_view mask, Extended value, const TFormatSettings& settings) {
  const TDecimal probe = ToDecimal(value);
  if (probe.IsNaN || probe.IsInf || mask.empty()) return FloatToStr(value, settings);
  const std::vector<std::string_view> sections = SplitSections(mask);
  auto has = [&](size_t i) { return sections.size() > i && !sections[i].empty(); };

  // The value as it is, before rounding, chooses the section: 0.001 under "0;(0);zero" is "0".
  size_t index = 0;
  if (probe.Digits.empty()) {
    if (has(2)) index = 2;
  } else if (probe.Negative && has(1)) {
    index = 1;
  }
  if (sections[index].empty()) return FloatToStr(value, settings);
  const TSectionLayout layout = ScanSection(sections[index]);
  if (!layout.Scientific && probe.Exponent >= 18) return FloatToStr(value, settings);
  int exponent;
  const TDecimal dec = RoundFor(layout, value, exponent);
  // The first section shows a minus of its own, but not on a value rounded to zero; the
  // negative section writes its own signs.
  const bool minus = index == 0 && probe.Negative && !dec.Digits.empty();
  return ApplySection(sections[index], layout, dec, exponent, minus, settings);
}
