// Text and path functions: 1-based byte positions over UTF-8 text.

#include <unicode/uchar.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/rtl/RtlInternal.h"
#include "platform/rtl/Utf8Text.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Utf8Text.h"

namespace rtl_internal {

// The lead byte sets how many continuation bytes follow, the first bits of the result and the
// smallest number that length may encode. Each further byte adds six bits: E2 82 AC goes 0x2,
// 0x82, 0x20AC. The caller must pass i below s.size().
char32_t DecodeUtf8(std::string_view s, size_t i, size_t& length, bool& valid) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  valid = true;
  length = 1;
  if (b0 < 0x80) return b0;
  int extra;
  char32_t c;
  char32_t minimum;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    c = b0 & 0x1F;
    minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    c = b0 & 0x0F;
    minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    c = b0 & 0x07;
    minimum = 0x10000;
  } else {
    // A continuation byte without a lead, or a byte from F8 up, cannot begin a sequence.
    valid = false;
    return b0;
  }
  // i + extra is the index of the sequence's last byte. A sequence cut off by the end of the text
  // is therefore invalid, and its bytes are then reported one by one.
  if (i + static_cast<size_t>(extra) >= s.size()) {
    valid = false;
    return b0;
  }
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
    if ((b & 0xC0) != 0x80) {
      valid = false;
      return b0;
    }
    c = (c << 6) | (b & 0x3F);
  }
  // Rejects overlong forms, numbers beyond Unicode and surrogates: C0 80 decodes to 0, below the
  // minimum 0x80. The length is still 1 here, so callers resume at the very next byte.
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    valid = false;
    return b0;
  }
  length = static_cast<size_t>(extra) + 1;
  return c;
}


}  // namespace rtl_internal

namespace {

// The code points of 0x80..0x9F; the unassigned bytes keep their C1 code.
constexpr char32_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

// Outside 0x80..0x9F the byte and its code point are the same number; inside, 0x80 gives 0x20AC.
char32_t Windows1252ToCodePoint(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? Windows1252High[byte - 0x80] : byte;
}

bool IsWindows1252Assigned(unsigned char byte) {
  // An unassigned byte is recognised by its table entry holding the byte's own value, as 0x81
  // does.
  return byte < 0x80 || byte >= 0xA0 || Windows1252High[byte - 0x80] != byte;
}

int CodePointToWindows1252(char32_t codePoint) {
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<int>(codePoint);
  // Code points 0x80..0x9F are refused before the search, although the table holds some of them
  // for unassigned bytes. So 0x81 maps to code point 0x81 but does not map back.
  if (codePoint < 0xA0) return -1;
  for (int i = 0; i < 32; ++i)
    if (Windows1252High[i] == codePoint) return 0x80 + i;
  return -1;
}

// Counts the bytes that are not continuation bytes, without checking that the sequences are valid.
int Utf8CharacterCount(std::string_view s) {
  int count = 0;
  for (const unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

// Cuts just before the byte that starts character count + 1, so no sequence is split: for "aéb"
// and 2 the third start is at byte 3, which leaves "aé". A count of zero or less gives an empty
// text.
std::string Utf8Left(std::string_view s, int count) {
  int started = 0;
  for (size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && ++started > count) return std::string(s.substr(0, i));
  return std::string(s);
}

bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    size_t length = 1;
    bool valid = true;
    (void)rtl_internal::DecodeUtf8(s, i, length, valid);
    if (!valid) return false;
    i += length;
  }
  return true;
}

std::string ValidUtf8(std::string_view s) {
  if (IsValidUtf8(s)) return std::string(s);
  std::string out;
  // Some spare room, since a replaced byte grows to the three bytes of U+FFFD. Every invalid byte
  // gets its own: a trailing E2 82 yields two.
  out.reserve(s.size() + 16);
  for (size_t i = 0; i < s.size();) {
    size_t length = 1;
    bool valid = true;
    (void)rtl_internal::DecodeUtf8(s, i, length, valid);
    if (valid) out.append(s, i, length);
    else out += "\xEF\xBF\xBD";
    i += length;
  }
  return out;
}

// The number's range is not checked. AppendAnsiCompareTextKey relies on this to write values above
// 0x10FFFF in the four-byte form, which holds up to 0x1FFFFF.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

using namespace rtl_internal;

namespace {

// Control characters count as blank too. The unsigned cast matters: where char is signed, the
// bytes of UTF-8 sequences would be negative and get trimmed.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Applies a code point mapping to valid UTF-8 sequences; invalid bytes stay as they are.
template <typename F>
std::string MapCodePoints(std::string_view s, F map) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t len;
    bool valid;
    const char32_t c = DecodeUtf8(s, i, len, valid);
    if (valid) AppendUtf8(out, static_cast<char32_t>(map(static_cast<UChar32>(c))));
    else out += s[i];
    i += len;
  }
  return out;
}

// Folded code point at s[i]; invalid bytes sort as themselves above every valid one.
int64_t FoldedAt(std::string_view s, size_t i, size_t& len, char32_t& raw) {
  const auto b = static_cast<unsigned char>(s[i]);
  // ASCII skips both the decoder and the ICU call; the result is the same as the default folding
  // gives.
  if (b < 0x80) {
    len = 1;
    raw = b;
    return (b >= 'A' && b <= 'Z') ? b + 32 : b;
  }
  bool valid;
  raw = DecodeUtf8(s, i, len, valid);
  // For example, a stray 0x80 yields 0x110080, past the last code point 0x10FFFF, so it cannot
  // equal a valid character.
  if (!valid) return 0x110000 + static_cast<int64_t>(raw);
  return u_foldCase(static_cast<UChar32>(raw), U_FOLD_CASE_DEFAULT);
}

int Sign(int64_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

bool IsPathDelimiter(char c) { return c == '/' || c == '\\'; }

// The 1-based position of the delimiter is also the 0-based start of the file name, so callers
// pass it straight to substr: "a/b.txt" gives 2, and a path without a delimiter gives 0.
size_t LastDelimiter(std::string_view path) {
  for (size_t i = path.size(); i > 0; --i)
    if (IsPathDelimiter(path[i - 1])) return i;  // 1-based
  return 0;
}

}  // namespace

// ---- Trim and case --------------------------------------------------------------------------

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

std::string TrimLeft(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && IsBlank(s[b])) ++b;
  return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(0, e));
}

// Changes ASCII letters alone, so the bytes of longer UTF-8 sequences pass through untouched.
std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiUpper(c);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiLower(c);
  return r;
}

bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }

// Orders by upper-cased bytes, which differs from AnsiCompareText for characters between "Z" and
// "a": "_" (0x5F) sorts after "A" here, but before it there, where "A" folds to 0x61.
int CompareText(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(AsciiUpper(a[i]));
    const auto y = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return Sign(static_cast<int64_t>(a.size()) - static_cast<int64_t>(b.size()));
}

int CompareStr(std::string_view a, std::string_view b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ICU's simple mapping turns one code point into exactly one, so "ß" stays as it is; the byte
// length may still change.
std::string AnsiUpperCase(std::string_view s) { return MapCodePoints(s, [](UChar32 c) { return u_toupper(c); }); }

std::string AnsiLowerCase(std::string_view s) { return MapCodePoints(s, [](UChar32 c) { return u_tolower(c); }); }

bool AnsiSameText(std::string_view a, std::string_view b) { return AnsiCompareText(a, b) == 0; }

// Each text advances by its own length, because characters that fold alike can differ in size: the
// Kelvin sign U+212A takes three bytes and matches "k". If one text runs out first, it sorts
// first.
int AnsiCompareText(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    size_t la, lb;
    char32_t ra, rb;
    const int64_t x = FoldedAt(a, i, la, ra);
    const int64_t y = FoldedAt(b, j, lb, rb);
    if (x != y) return x < y ? -1 : 1;
    i += la;
    j += lb;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

void AppendAnsiCompareTextKey(std::string& key, std::string_view s) {
  // Each folded code point in UTF-8's form, which keeps the order of the numbers under a byte
  // comparison and never makes one a prefix of another; the invalid bytes' numbers (above
  // 0x10FFFF, below 0x200000) still fit its four-byte form.
  for (size_t i = 0; i < s.size();) {
    // A run of ASCII at once: appended, then lowered in place.
    size_t end = i;
    while (end < s.size() && static_cast<unsigned char>(s[end]) < 0x80) ++end;
    if (end > i) {
      const size_t at = key.size();
      key.append(s.data() + i, end - i);
      // Starts at the key's former end, so that whatever the caller had already put there is not
      // lowered.
      for (size_t k = at; k < key.size(); ++k)
        if (key[k] >= 'A' && key[k] <= 'Z') key[k] = static_cast<char>(key[k] + 32);
      i = end;
      continue;
    }
    size_t length;
    char32_t raw;
    AppendUtf8(key, static_cast<char32_t>(FoldedAt(s, i, length, raw)));
    i += length;
  }
}

// Comparing two such keys byte by byte gives the order of AnsiCompareText without folding again at
// each comparison.
std::string AnsiCompareTextKey(std::string_view s) {
  std::string key;
  key.reserve(s.size());
  AppendAnsiCompareTextKey(key, s);
  return key;
}

int AnsiCompareStr(std::string_view a, std::string_view b) {
  // Letters first compare without regard to case, so "a" and "A" sort next to each other;
  // between texts equal but for case, lower case comes first.
  const int folded = AnsiCompareText(a, b);
  if (folded != 0) return folded;
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    size_t la, lb;
    bool va, vb;
    const char32_t x = DecodeUtf8(a, i, la, va);
    const char32_t y = DecodeUtf8(b, j, lb, vb);
    // The texts are equal but for case by now, so the first differing character decides: "a"
    // against "A" gives -1. If both or neither are lower case, the smaller code point goes first.
    if (x != y) {
      const bool lowerX = va && u_islower(static_cast<UChar32>(x));
      const bool lowerY = vb && u_islower(static_cast<UChar32>(y));
      if (lowerX != lowerY) return lowerX ? -1 : 1;
      return x < y ? -1 : 1;
    }
    i += la;
    j += lb;
  }
  return CompareStr(a, b);
}

// ---- Positions ------------------------------------------------------------------------------

int Pos(std::string_view sub, std::string_view s) { return PosEx(sub, s, 1); }

// Positions are 1-based and 0 means not found, which also covers an empty sub and an offset
// outside the text. PosEx("b", "abcb", 3) searches from byte index 2, finds index 3 and returns 4.
int PosEx(std::string_view sub, std::string_view s, int offset) {
  if (sub.empty() || offset < 1 || static_cast<size_t>(offset) > s.size()) return 0;
  const size_t p = s.find(sub, static_cast<size_t>(offset - 1));
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

// Out-of-range arguments are clamped: Copy("hello", 4, 10) gives start 3 and two bytes, "lo". An
// index below 1 counts as 1 without shortening the count. The 64-bit arithmetic keeps extreme
// values from overflowing.
std::string Copy(std::string_view s, int index, int count) {
  const int64_t len = static_cast<int64_t>(s.size());
  int64_t start = index < 1 ? 0 : static_cast<int64_t>(index) - 1;
  if (start > len) start = len;
  int64_t n = count < 0 ? 0 : count;
  if (n > len - start) n = len - start;
  return std::string(s.substr(static_cast<size_t>(start), static_cast<size_t>(n)));
}

void Delete(std::string& s, int index, int count) {
  const int64_t len = static_cast<int64_t>(s.size());
  // Unlike Copy, an index outside the text is not clamped; the call then changes nothing.
  if (index < 1 || index > len || count <= 0) return;
  int64_t n = count;
  if (n > len - index + 1) n = len - index + 1;
  s.erase(static_cast<size_t>(index - 1), static_cast<size_t>(n));
}

void Insert(std::string_view sub, std::string& s, int index) {
  // The index is clamped at both ends: below 1 inserts at the front, past the end appends.
  int64_t at = index < 1 ? 0 : static_cast<int64_t>(index) - 1;
  if (at > static_cast<int64_t>(s.size())) at = static_cast<int64_t>(s.size());
  s.insert(static_cast<size_t>(at), sub);
}

std::string LeftStr(std::string_view s, int count) { return Copy(s, 1, count); }

std::string RightStr(std::string_view s, int count) {
  // Must come before the cast, which would turn a negative count into a huge one and return the
  // whole text.
  if (count <= 0) return {};
  const size_t n = std::min(s.size(), static_cast<size_t>(count));
  return std::string(s.substr(s.size() - n));
}

std::string MidStr(std::string_view s, int start, int count) { return Copy(s, start, count); }

std::string StringOfChar(char c, int count) {
  return count > 0 ? std::string(static_cast<size_t>(count), c) : std::string();
}

std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                          unsigned flags) {
  // An empty pattern would be found again and again at the same place without moving on.
  if (oldPattern.empty()) return std::string(s);
  const bool all = (flags & rfReplaceAll) != 0;
  const bool ignoreCase = (flags & rfIgnoreCase) != 0;
  std::string result;
  if (!ignoreCase) {
    // Exact bytes: the stretches between matches are copied whole.
    size_t from = 0;
    for (;;) {
      const size_t at = s.find(oldPattern, from);
      if (at == std::string_view::npos) break;
      result.append(s.substr(from, at - from));
      result.append(newPattern);
      // The search resumes in the source after the match, so inserted text is not searched again
      // and replacing "a" with "aa" ends.
      from = at + oldPattern.size();
      if (!all) break;
    }
    result.append(s.substr(from));
    return result;
  }
  size_t i = 0;
  bool replaced = false;
  while (i < s.size()) {
    size_t matchLength = 0;
    if (!replaced || all) {
      if (!ignoreCase) {
        if (s.compare(i, oldPattern.size(), oldPattern) == 0) matchLength = oldPattern.size();
      } else {
        // Compare folded code points, so the match may differ in byte length from the pattern.
        size_t a = i, b = 0;
        while (a < s.size() && b < oldPattern.size()) {
          size_t la, lb;
          char32_t ra, rb;
          if (FoldedAt(s, a, la, ra) != FoldedAt(oldPattern, b, lb, rb)) break;
          a += la;
          b += lb;
        }
        // Counts only when the whole pattern was consumed, and measures the bytes used in s, which
        // are the ones to skip.
        if (b == oldPattern.size()) matchLength = a - i;
      }
    }
    if (matchLength > 0) {
      result += newPattern;
      i += matchLength;
      replaced = true;
      if (!all) {
        result.append(s.substr(i));
        return result;
      }
    } else {
      // Moving on by single bytes does not let a valid pattern match inside a character, since a
      // continuation byte alone folds to a number above every valid one.
      result += s[i];
      ++i;
    }
  }
  return result;
}

std::string QuotedStr(std::string_view s) { return AnsiQuotedStr(s, '\''); }

std::string AnsiQuotedStr(std::string_view s, char quote) {
  std::string r;
  r.reserve(s.size() + 2);
  r += quote;
  for (char c : s) {
    // A quote inside the text is doubled, so it's becomes 'it''s' with single quotes.
    if (c == quote) r += quote;
    r += c;
  }
  r += quote;
  return r;
}

std::string AnsiDequotedStr(std::string_view s, char quote) {
  if (s.empty() || s[0] != quote) return std::string(s);
  std::string r;
  size_t i = 1;
  while (i < s.size()) {
    if (s[i] == quote) {
      ++i;
      // After a quote, a second one stands for a literal quote; anything else, or the end, closes
      // the text.
      if (i >= s.size() || s[i] != quote) break;
    }
    r += s[i];
    ++i;
  }
  // With single quotes, 'abc reaches the end without a closing quote and comes back unchanged,
  // while 'abc'x stops at the x and gives abc.
  const bool atEnd = i >= s.size();
  // An unterminated or trailing-garbage text that yields nothing stays as it is.
  if ((r.empty() || atEnd) && (s[0] != quote || s.back() != quote)) return std::string(s);
  return r;
}

std::string BoolToStr(bool value, bool useBoolStrs) {
  if (useBoolStrs) return value ? "True" : "False";
  return value ? "-1" : "0";
}

bool TryStrToBool(std::string_view s, bool& value) {
  Extended number;
  // Numbers are tried first, and any nonzero one is true, so the "-1" and "0" of BoolToStr read
  // back correctly. On failure value is left as it was.
  if (TryStrToFloat(s, number)) {
    value = number != 0;
    return true;
  }
  if (AnsiSameText(s, "True")) {
    value = true;
    return true;
  }
  if (AnsiSameText(s, "False")) {
    value = false;
    return true;
  }
  return false;
}

bool StrToBool(std::string_view s) {
  bool v;
  if (!TryStrToBool(s, v)) throw EConvertError(Subst(SInvalidBoolean, s));
  return v;
}

// ---- Paths ----------------------------------------------------------------------------------

std::string ExtractFileName(std::string_view path) { return std::string(path.substr(LastDelimiter(path))); }

// Keeps the trailing delimiter, so this result followed by ExtractFileName's is the whole path
// again.
std::string ExtractFilePath(std::string_view path) { return std::string(path.substr(0, LastDelimiter(path))); }

std::string ExtractFileDir(std::string_view path) {
  // "/home/x" gives position 6, dropped to 5 for "/home"; "/x" gives 1 and stays "/".
  size_t i = LastDelimiter(path);
  // Keep a lone root delimiter and doubled delimiters as they are.
  if (i > 1 && !IsPathDelimiter(path[i - 2])) --i;
  return std::string(path.substr(0, i));
}

std::string ExtractFileExt(std::string_view path) {
  for (size_t i = path.size(); i > 0; --i) {
    const char c = path[i - 1];
    // Stopping here keeps a dot in a directory name from counting: "a.b/c" has no extension. The
    // dot belongs to the result, so "x.tar.gz" gives ".gz".
    if (IsPathDelimiter(c)) break;
    if (c == '.') return std::string(path.substr(i - 1));
  }
  return {};
}

// ext must bring its own dot. It replaces the last extension of the file name, or is appended when
// there is none.
std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  for (size_t i = path.size(); i > 0; --i) {
    const char c = path[i - 1];
    if (IsPathDelimiter(c)) break;
    if (c == '.') return std::string(path.substr(0, i - 1)) + std::string(ext);
  }
  return std::string(path) + std::string(ext);
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  if (!path.empty() && IsPathDelimiter(path.back())) return std::string(path);
  return std::string(path) + "/";
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
  // Removes a single delimiter, so the root "/" becomes empty.
  if (!path.empty() && IsPathDelimiter(path.back())) path.remove_suffix(1);
  return std::string(path);
}

bool FileExists(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link counts as what it points to and a dangling one does not
  // exist.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // The outcome is judged by whether the directory is there afterwards, so one that already
  // existed is a success and ec need not be read.
  return DirectoryExists(path);
}

bool DeleteFile(const std::string& path) {
  // A symbolic link to a directory is refused as well, because DirectoryExists follows links.
  if (DirectoryExists(path)) return false;
  return ::unlink(path.c_str()) == 0;
}

// The flag makes the kernel check for the target and rename in one step, leaving no gap in which
// another process could create it.
bool RenameFile(const std::string& oldName, const std::string& newName) {
  // As on the original platform, an existing target is not replaced.
  return ::renameat2(AT_FDCWD, oldName.c_str(), AT_FDCWD, newName.c_str(), RENAME_NOREPLACE) == 0;
}
