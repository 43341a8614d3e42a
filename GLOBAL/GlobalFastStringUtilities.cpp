/*
 * Finds, replaces and cuts substrings in UTF-8 byte buffers. Forward searches and replacement go
 * through TForwardSearcher, which filters positions by first and last byte and compares the
 * survivors, while the backward search tries one position after another. Both fold the pattern
 * once up front and the text byte by byte during comparison, through the two upper-case maps. The
 * skip table is filled for callers of BuildSkipTable; the searches here do not consult it. Public
 * positions are 1-based with 0 for no match, but the searcher works with 0-based indexes and
 * NotFound.
 */
#include "GLOBAL/GlobalFastStringUtilities.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
        // For example e acute, C3 A9, becomes C3 89: A9 less 20 (hex) is 89.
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
  // The last byte is left out, so no entry drops below 1 and a shift by the table makes progress.
  // For "abcab" the entries are a 1, b 3, c 2 and 5 for other bytes.
  for (size_t i = 0; i + 1 < length; ++i) {
    table[comparisonForm[i]] = static_cast<int>(length - 1 - i);
  }
}

// Which text bytes can stand for the folded byte b: those whose upper-case form is b, after
// 0xC3 or not. At most two for any byte.
struct TByteSet {
  uint8_t First = 0;
  uint8_t Second = 0;
};

// Inverts both upper-case maps once, on the first call. The entry for 'A' holds 'A' and 'a', the
// one for 89 (hex) holds 89 and A9. No byte folds to a lower-case ASCII letter, so those entries
// stay zero; a folded pattern never asks for them.
const TByteSet& BytesFoldingTo(uint8_t folded) {
  static const std::array<TByteSet, 256> sets = [] {
    std::array<TByteSet, 256> all{};
    std::array<int, 256> counts{};
    for (int b = 0; b < 256; ++b) {
      // Both maps mostly give the same form, so one b can arrive twice for the same f; the
      // comparison with First below keeps it from being stored as a second byte.
      for (uint8_t f : {GUpperCaseMap[b], GUpperCaseMapAfterC3[b]}) {
        TByteSet& set = all[f];
        if (counts[f] == 0) {
          // Filling both members lets users test the two without asking how many are set.
          set.First = set.Second = static_cast<uint8_t>(b);
          counts[f] = 1;
        } else if (set.First != b && counts[f] == 1) {
          set.Second = static_cast<uint8_t>(b);
          counts[f] = 2;
        }
      }
    }
    return all;
  }();
  return sets[folded];
}

// One forward search state for any number of searches over one text: the pattern's comparison
// form, and the bytes its first and last byte can match. Candidates are the positions whose
// first and last byte fit, sixteen at a time; each is then compared whole.
class TForwardSearcher {
public:
  // Needs a length of at least 1, since the first and last byte are read here. In the
  // case-sensitive form the pattern is borrowed, not copied, and must outlive the searcher.
  TForwardSearcher(const uint8_t* pattern, size_t length, bool caseSensitive)
      : FLength(length), FCaseSensitive(caseSensitive) {
    if (caseSensitive) {
      FPattern = pattern;
      FFirst = {pattern[0], pattern[0]};
      FLast = {pattern[length - 1], pattern[length - 1]};
    } else {
      FFolded = ComparisonForm(pattern, length, false);
      // Points into this object's own vector. A copied searcher would still point at the
      // original's bytes, so keep the object in place.
      FPattern = FFolded.data();
      FFirst = BytesFoldingTo(FPattern[0]);
      FLast = BytesFoldingTo(FPattern[length - 1]);
    }
  }

  // The 0-based index of the first occurrence at or after from; NotFound when absent.
  size_t Find(const uint8_t* text, size_t textLength, size_t from) const {
    const size_t m = FLength;
    // The order matters: once m is known to fit, the unsigned subtraction cannot wrap.
    if (m == 0 || m > textLength || from > textLength - m) {
      return NotFound;
    }
    if (FCaseSensitive && m == 1) {
      const void* hit = std::memchr(text + from, FPattern[0], textLength - from);
      return hit == nullptr ? NotFound : static_cast<size_t>(static_cast<const uint8_t*>(hit) - text);
    }
    const size_t lastStart = textLength - m;
    size_t i = from;
#if defined(__SSE2__)
    // The filter ignores the byte before each position, so it may let through an A9 that does not
    // follow C3, but it never drops a true match; Matches decides.
    const __m128i first1 = _mm_set1_epi8(static_cast<char>(FFirst.First));
    const __m128i first2 = _mm_set1_epi8(static_cast<char>(FFirst.Second));
    const __m128i last1 = _mm_set1_epi8(static_cast<char>(FLast.First));
    const __m128i last2 = _mm_set1_epi8(static_cast<char>(FLast.Second));
    // Sixteen starts must remain, which also keeps the load of the tails inside the text. With 20
    // bytes and m = 3, lastStart is 17: the block at 0 reads tails 2 to 17, and starts 16 and 17
    // are left to the loop below.
    for (; i <= lastStart && lastStart - i >= 15; i += 16) {
      const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
      const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + m - 1));
      __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(heads, first1), _mm_cmpeq_epi8(heads, first2));
      hits = _mm_and_si128(hits, _mm_or_si128(_mm_cmpeq_epi8(tails, last1), _mm_cmpeq_epi8(tails, last2)));
      // Takes the lowest set bit first and then clears it, so candidates are tried from left to
      // right and the first match is the leftmost.
      for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0; mask &= mask - 1) {
        const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
        if (Matches(text, at)) {
          return at;
        }
      }
    }
#endif
    // Handles the last few starts, or the whole range when SSE2 is not available.
    for (; i <= lastStart; ++i) {
      if (Fits(FFirst, text[i]) && Fits(FLast, text[i + m - 1]) && Matches(text, i)) {
        return i;
      }
    }
    return NotFound;
  }

private:
  static bool Fits(const TByteSet& set, uint8_t b) { return b == set.First || b == set.Second; }

  bool Matches(const uint8_t* text, size_t at) const {
    if (FCaseSensitive) {
      // The first byte is skipped because the filter has already matched it exactly in this mode.
      return std::memcmp(text + at + 1, FPattern + 1, FLength - 1) == 0;
    }
    for (size_t j = 0; j < FLength; ++j) {
      // For j = 0 this looks at the byte before the candidate. A pattern of the single byte A9
      // therefore does not match inside C3 A9, whose second byte folds to 89.
      if (UpperCaseByteAt(text, at + j) != FPattern[j]) {
        return false;
      }
    }
    return true;
  }

  const uint8_t* FPattern = nullptr;
  std::vector<uint8_t> FFolded;
  size_t FLength;
  bool FCaseSensitive;
  TByteSet FFirst;
  TByteSet FLast;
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
  // Converts to the searcher's 0-based index and back: start 5 searches from index 4, and a hit at
  // index 4 returns 5. A start past the last fit gives NotFound.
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
  // With n = 10 and m = 3 the last fit is 8: a start of 7 stays, while 0, 8 or 20 all begin at 8.
  if (pos == 0 || pos + m > n) {
    pos = lastFit;
  }
  const uint8_t* t = Bytes(text.data());
  const std::vector<uint8_t> p = ComparisonForm(Bytes(pattern.data()), m, caseSensitive);
  // pos is unsigned; it ends the loop on reaching 0, before pos - 1 could wrap.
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

// MakeUpperCaseMap is constexpr, so the maps are constant-initialized and already filled when
// other static initializers run a search.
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
  // The directions differ on a bad start: backward returns 0 for a negative one, forward raises
  // EAssertionFailed for 0 or less.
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
    // With n = 10, m = 3 and r = 6 the worst case is 18 + 2 = 20, below the cap of 26. With n =
    // 100, m = 1 and r = 50 it is 5000, so the cap of 250 applies.
    const size_t worstCase = n / m * r + (n % m) * r / m;
    capacity = std::min(worstCase, 2 * n + r);
  }
  if (capacity == 0) {
    capacity = (n + r) * 3 / 2;
  }
  // Written straight into the result, whose buffer a caller may keep between calls, unless the
  // source lies in that buffer.
  std::string copy;
  const char* buffer = result.data();
  // std::less_equal orders pointers into unrelated buffers consistently, which the built-in
  // operator does not promise.
  const bool aliased = std::less_equal<const char*>()(buffer, source.data()) &&
                       std::less_equal<const char*>()(source.data(), buffer + result.capacity());
  std::string& out = aliased ? copy : result;
  out.clear();
  out.reserve(capacity);
  auto ensureRoom = [&out, &capacity](size_t needed) {
    while (needed >= capacity) {
      // Capacity 10 with 16 needed goes to 16 and then to 25, as the test wants room to spare. The
      // added 1 keeps a capacity of 1 growing.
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
    // Resumes behind the match in the source, so replacements are not searched again: "aa" to "b"
    // turns "aaa" into "ba". from never exceeds n, which keeps n - from from wrapping.
    from = found + m;
  }
  out.append(source.data() + from, n - from);
  if (aliased) {
    // Done last, since it replaces the buffer that source views; the caller's view is no longer
    // valid afterwards.
    result = std::move(copy);
  }
}

std::string FastStringReplace(std::string_view source, std::string_view pattern,
                              std::string_view replacement, bool caseSensitive) {
  std::string result;
  FastStringReplace(source, pattern, replacement, result, caseSensitive);
  return result;
}

std::string FastCopy(std::string_view text, int index, int count) {
  // The index is checked before the cast because substr throws for a start past the end. The count
  // needs no upper check: FastCopy("hello", 4, 10) gives "lo".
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
  // Limiting the count first keeps the subtraction below from wrapping when n exceeds the text.
  const size_t count = std::min(text.size(), static_cast<size_t>(n));
  return std::string(text.substr(text.size() - count));
}
