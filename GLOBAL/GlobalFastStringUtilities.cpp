#include "GLOBAL/GlobalFastStringUtilities.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/rtl/Exceptions.h"

namespace {

constexpr std::array<uint8_t, 256> MakeUpperCaseMap(bool afterC3) {
  std::array<uint8_t, 256> map{};
  for (int i = 0; i < 256; ++i) {
    map[i] = static_cast<uint8_t>(i);
  }
  for (int c = 'a'; c <= 'z'; ++c) {
    map[c] = static_cast<uint8_t>(c - 'a' + 'A');
  }
  if (afterC3) {
    // C3 A0..C3 BE are U+00E0..U+00FE; their capitals C3 80..C3 9E. B7 is the division sign,
    // BF (U+00FF) has its capital outside Latin-1.
    for (int b = 0xA0; b <= 0xBE; ++b) {
      if (b != 0xB7) {
        map[b] = static_cast<uint8_t>(b - 0x20);
      }
    }
  }
  return map;
}

constexpr size_t NotFound = static_cast<size_t>(-1);

const uint8_t* Bytes(const char* p) { return reinterpret_cast<const uint8_t*>(p); }

// The pattern in the form the comparison uses: folded against its own bytes when
// case-insensitive.
std::vector<uint8_t> ComparisonForm(const uint8_t* pattern, size_t length, bool caseSensitive) {
  std::vector<uint8_t> result(pattern, pattern + length);
  if (!caseSensitive) {
    for (size_t i = 0; i < length; ++i) {
      result[i] = UpperCaseByteAt(pattern, i);
    }
  }
  return result;
}

void FillSkipTable(const uint8_t* comparisonForm, size_t length, TSkipTable& table) {
  table.fill(static_cast<int>(length));
  for (size_t i = 0; i + 1 < length; ++i) {
    table[comparisonForm[i]] = static_cast<int>(length - 1 - i);
  }
}

// Horspool from the 0-based index from; pattern is in comparison form. NotFound when absent.
template <bool CaseSensitive>
size_t SearchForward(const uint8_t* text, size_t textLength, const uint8_t* pattern,
                     size_t patternLength, const TSkipTable& skip, size_t from) {
  if (patternLength == 0 || patternLength > textLength || from > textLength - patternLength) {
    return NotFound;
  }
  if (CaseSensitive && patternLength == 1) {
    // The skip would always be 1; memchr finds the same byte many times faster.
    const void* hit = std::memchr(text + from, pattern[0], textLength - from);
    return hit == nullptr ? NotFound : static_cast<size_t>(static_cast<const uint8_t*>(hit) - text);
  }
  const size_t lastOfPattern = patternLength - 1;
  const uint8_t lastByte = pattern[lastOfPattern];
  size_t last = from + lastOfPattern;
  while (last < textLength) {
    const uint8_t c = CaseSensitive ? text[last] : UpperCaseByteAt(text, last);
    if (c == lastByte) {
      size_t j = lastOfPattern;
      size_t k = last;
      while (j > 0) {
        const uint8_t t = CaseSensitive ? text[k - 1] : UpperCaseByteAt(text, k - 1);
        if (t != pattern[j - 1]) {
          break;
        }
        --j;
        --k;
      }
      if (j == 0) {
        return k;
      }
    }
    last += static_cast<size_t>(skip[c]);
  }
  return NotFound;
}

// One forward search state: the pattern's comparison form and skip table, built once and used
// for any number of searches over one text.
class TForwardSearcher {
public:
  TForwardSearcher(const uint8_t* pattern, size_t length, bool caseSensitive)
      : FLength(length), FCaseSensitive(caseSensitive) {
    if (caseSensitive) {
      FPattern = pattern;
    } else {
      FFolded = ComparisonForm(pattern, length, false);
      FPattern = FFolded.data();
    }
    FillSkipTable(FPattern, FLength, FSkip);
  }

  size_t Find(const uint8_t* text, size_t textLength, size_t from) const {
    return FCaseSensitive ? SearchForward<true>(text, textLength, FPattern, FLength, FSkip, from)
                          : SearchForward<false>(text, textLength, FPattern, FLength, FSkip, from);
  }

private:
  const uint8_t* FPattern = nullptr;
  std::vector<uint8_t> FFolded;
  size_t FLength;
  bool FCaseSensitive;
  TSkipTable FSkip{};
};

int SearchForwardChecked(const char* text, int textLength, const char* pattern,
                         int patternLength, int startPos, bool caseSensitive) {
  if (startPos <= 0) {
    throw EAssertionFailed(SAssertionFailed);
  }
  if (patternLength <= 0 || patternLength > textLength) {
    return 0;
  }
  const TForwardSearcher searcher(Bytes(pattern), static_cast<size_t>(patternLength),
                                  caseSensitive);
  const size_t found = searcher.Find(Bytes(text), static_cast<size_t>(textLength),
                                     static_cast<size_t>(startPos) - 1);
  return found == NotFound ? 0 : static_cast<int>(found) + 1;
}

int SearchBackward(std::string_view pattern, std::string_view text, bool caseSensitive,
                   int startPos) {
  const size_t m = pattern.size();
  const size_t n = text.size();
  if (m == 0 || m > n || startPos < 0) {
    return 0;
  }
  const size_t lastFit = n - m + 1;  // 1-based
  size_t pos = static_cast<size_t>(startPos);
  if (pos == 0 || pos + m > n) {
    pos = lastFit;
  }
  const uint8_t* t = Bytes(text.data());
  const std::vector<uint8_t> p = ComparisonForm(Bytes(pattern.data()), m, caseSensitive);
  for (; pos >= 1; --pos) {
    const size_t at = pos - 1;
    size_t j = 0;
    if (caseSensitive) {
      while (j < m && t[at + j] == p[j]) {
        ++j;
      }
    } else {
      while (j < m && UpperCaseByteAt(t, at + j) == p[j]) {
        ++j;
      }
    }
    if (j == m) {
      return static_cast<int>(pos);
    }
  }
  return 0;
}

}  // namespace

const std::array<uint8_t, 256> GUpperCaseMap = MakeUpperCaseMap(false);
const std::array<uint8_t, 256> GUpperCaseMapAfterC3 = MakeUpperCaseMap(true);

void BuildSkipTable(const char* buffer, int bufferLen, bool caseSensitive, TSkipTable& table) {
  if (bufferLen <= 0) {
    throw EQuarnelError("BufferLen is 0");
  }
  const std::vector<uint8_t> form =
      ComparisonForm(Bytes(buffer), static_cast<size_t>(bufferLen), caseSensitive);
  FillSkipTable(form.data(), form.size(), table);
}

int SearchForwardCaseSensitive(const char* text, int textLength, const char* pattern,
                               int patternLength, int startPos) {
  return SearchForwardChecked(text, textLength, pattern, patternLength, startPos, true);
}

int SearchForwardCaseInsensitive(const char* text, int textLength, const char* pattern,
                                 int patternLength, int startPos) {
  return SearchForwardChecked(text, textLength, pattern, patternLength, startPos, false);
}

int FastPos(std::string_view pattern, std::string_view text, bool caseSensitive, int startPos,
            bool forward) {
  if (!forward) {
    return SearchBackward(pattern, text, caseSensitive, startPos);
  }
  return SearchForwardChecked(text.data(), static_cast<int>(text.size()), pattern.data(),
                              static_cast<int>(pattern.size()), startPos, caseSensitive);
}

void FastStringReplace(std::string_view source, std::string_view pattern,
                       std::string_view replacement, std::string& result, bool caseSensitive) {
  if (source.empty() || pattern.empty()) {
    result.assign(source);
    return;
  }
  const size_t n = source.size();
  const size_t m = pattern.size();
  const size_t r = replacement.size();

  // Sized once for the worst case, but never reserving more than about twice the source up
  // front: a short pattern with a long replacement would otherwise reserve many times the
  // text for occurrences that may not exist. Growth by half covers the rest.
  size_t capacity = n;
  if (r > m) {
    const size_t worstCase = n / m * r + (n % m) * r / m;
    capacity = std::min(worstCase, 2 * n + r);
  }
  if (capacity == 0) {
    capacity = (n + r) * 3 / 2;
  }
  std::string out;
  out.reserve(capacity);
  auto ensureRoom = [&out, &capacity](size_t needed) {
    while (needed >= capacity) {
      capacity += capacity / 2 + 1;
    }
    if (capacity > out.capacity()) {
      out.reserve(capacity);
    }
  };

  const uint8_t* text = Bytes(source.data());
  const TForwardSearcher searcher(Bytes(pattern.data()), m, caseSensitive);
  size_t from = 0;
  while (n - from >= m) {
    const size_t found = searcher.Find(text, n, from);
    if (found == NotFound) {
      break;
    }
    ensureRoom(out.size() + (found - from) + r);
    out.append(source.data() + from, found - from);
    out.append(replacement);
    from = found + m;
  }
  out.append(source.data() + from, n - from);
  result = std::move(out);
}

std::string FastStringReplace(std::string_view source, std::string_view pattern,
                              std::string_view replacement, bool caseSensitive) {
  std::string result;
  FastStringReplace(source, pattern, replacement, result, caseSensitive);
  return result;
}

std::string FastCopy(std::string_view text, int index, int count) {
  if (text.empty() || index <= 0 || count <= 0 || static_cast<size_t>(index) > text.size()) {
    return {};
  }
  return std::string(text.substr(static_cast<size_t>(index) - 1, static_cast<size_t>(count)));
}

std::string FastLeftStr(std::string_view text, int n) {
  if (n <= 0) {
    return {};
  }
  return std::string(text.substr(0, static_cast<size_t>(n)));
}

std::string FastRightStr(std::string_view text, int n) {
  if (n <= 0) {
    return {};
  }
  const size_t count = std::min(text.size(), static_cast<size_t>(n));
  return std::string(text.substr(text.size() - count));
}
