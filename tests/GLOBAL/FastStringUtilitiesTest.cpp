/*
 * Checks substring search, skip tables, replacement and substring copies over byte strings holding
 * UTF-8 text. Fixed tables pin down the edge cases; random rounds then compare FastPos and
 * FastStringReplace with simple std::string loops. Those loops ignore case by comparing copies
 * folded with UpperCaseByteAt, so the random rounds test the searching, while the folding rules
 * themselves rest on the fixed cases. Search positions are one-based and count bytes, with 0 for
 * not found.
 */
#include "GLOBAL/GlobalFastStringUtilities.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"

namespace {

// One FastPos call and its result. Start is where a match may begin: the lowest such position
// going forward, the highest going backward, where 0 means from the end.
struct TPosCase {
  const char* Pattern;
  const char* Text;
  bool CaseSensitive;
  int Start;
  bool Forward;
  int Expected;
};

// GoogleTest finds this overload through the parameter's namespace and uses it to show the case in
// failure messages, so it must stay beside the type.
void PrintTo(const TPosCase& c, std::ostream* os) {
  *os << "'" << c.Pattern << "' in '" << c.Text << "' from " << c.Start
      << (c.Forward ? " forward" : " backward") << (c.CaseSensitive ? "" : " ignoring case");
}

class FastPosCases : public ::testing::TestWithParam<TPosCase> {};

TEST_P(FastPosCases, FindsTheExpectedPosition) {
  const TPosCase& c = GetParam();
  EXPECT_EQ(FastPos(c.Pattern, c.Text, c.CaseSensitive, c.Start, c.Forward), c.Expected)
      << "pattern '" << c.Pattern << "' in '" << c.Text << "' from " << c.Start;
}

// In "xxabxxab" the pattern "ab" begins at 3 and 7. Forward from 4 gives 7 and from 8 nothing;
// backward from 6 gives 3, from 2 nothing. Backward from 99 is cut to the last place where the
// pattern fits, 8 - 2 + 1 = 7.
INSTANTIATE_TEST_SUITE_P(
    Positions, FastPosCases,
    ::testing::Values(
        TPosCase{"ab", "xxabxxab", true, 1, true, 3}, TPosCase{"ab", "xxabxxab", true, 4, true, 7},
        TPosCase{"ab", "xxabxxab", true, 8, true, 0},
        TPosCase{"ab", "xxabxxab", true, 100, true, 0},
        TPosCase{"ab", "xxabxxab", true, 0, false, 7},
        TPosCase{"ab", "xxabxxab", true, 6, false, 3},
        TPosCase{"ab", "xxabxxab", true, 7, false, 7},
        TPosCase{"ab", "xxabxxab", true, 2, false, 0},
        TPosCase{"ab", "xxabxxab", true, 99, false, 7},
        TPosCase{"AB", "xaBx", false, 1, true, 2}, TPosCase{"AB", "xaBx", true, 1, true, 0},
        TPosCase{"ab", "xABx", false, 0, false, 2},
        TPosCase{"", "abc", true, 1, true, 0}, TPosCase{"", "abc", true, 0, false, 0},
        TPosCase{"abcd", "abc", true, 1, true, 0}, TPosCase{"abc", "abc", true, 1, true, 1},
        TPosCase{"abc", "abc", false, 0, false, 1},
        // Horspool shifts: a mismatch on the last byte must not skip a real match.
        TPosCase{"abcab", "abcabcab", true, 1, true, 1},
        TPosCase{"abcab", "xabcabcab", true, 3, true, 5},
        TPosCase{"aab", "aaaaaab", true, 1, true, 5},
        // Latin-1 letters fold to their capitals; positions count bytes.
        TPosCase{"\xC3\x84" "B", "x\xC3\xA4" "bx", false, 1, true, 2},      // ÄB in xäbx
        TPosCase{"\xC3\xA9t\xC3\xA9", "ETE \xC3\x89T\xC3\x89", false, 1, true, 5},  // été/ÉTÉ
        TPosCase{"\xC3\xA9", "\xC3\x89", true, 1, true, 0},
        TPosCase{"\xC3\xBF", "\xC5\xB8", false, 1, true, 0},  // ÿ and Ÿ stay apart
        TPosCase{"\xC3\x9F", "SS", false, 1, true, 0},        // ß is not SS
        TPosCase{"\xC3\xB7", "\xC3\x97", false, 1, true, 0},  // ÷ is not ×
        TPosCase{"\xC2\xB5", "\xCE\x9C", false, 1, true, 0},  // µ is not Greek capital mu
        // The continuation byte A0 folds only after C3: Ġ (C4 A0) is not Ā (C4 80).
        TPosCase{"\xC4\xA0", "\xC4\x80", false, 1, true, 0},
        TPosCase{"\xC4\xA0", "\xC4\x80\xC4\xA0", false, 1, true, 3},
        TPosCase{"\xC4\xA0", "\xC4\x80\xC4\xA0", false, 0, false, 3}));

TEST(SearchForward, StartPositionBelowOneIsAnAssertionBeforeAnySearch) {
  for (int start : {0, -1}) {
    try {
      // The empty pattern would otherwise give 0, so the exception shows that the start is checked
      // first.
      SearchForwardCaseSensitive("abc", 3, "", 0, start);
      FAIL() << "no assertion for start " << start;
    } catch (const EAssertionFailed& e) {
      EXPECT_STREQ(e.what(), "Assertion failure");
    }
    EXPECT_THROW(SearchForwardCaseInsensitive("abc", 3, "b", 1, start), EAssertionFailed);
    // The same start 0 is valid for a backward search; only the forward direction refuses it.
    EXPECT_THROW(FastPos("b", "abc", true, start, true), EAssertionFailed);
  }
}

TEST(SearchForward, LengthsLimitTheBuffers) {
  const char text[] = "abcabc";
  // With length 3 the text ends before the second "abc", and from position 2 only "bc" is left.
  // The next check passes 6 and finds it at 4; its pattern length of 3 leaves out the "X".
  EXPECT_EQ(SearchForwardCaseSensitive(text, 3, "abc", 3, 2), 0);  // only "abc" is the text
  EXPECT_EQ(SearchForwardCaseSensitive(text, 6, "abcX", 3, 2), 4);
  EXPECT_EQ(SearchForwardCaseInsensitive(text, 6, "BC", 2, 3), 5);
}

TEST(SkipTable, LaterOccurrencesWinAndTheLastByteIsLeftOut) {
  TSkipTable table{};
  BuildSkipTable("abcab", 5, true, table);
  // An entry is the distance from the byte's last place, not counting the final byte, to the end
  // of the pattern: "a" at index 3 gives 5 - 1 - 3 = 1. The "b" at index 4 is left out, so index 1
  // counts and gives 3. Bytes not in the pattern get the full length, 5.
  EXPECT_EQ(table['a'], 1);
  EXPECT_EQ(table['b'], 3);
  EXPECT_EQ(table['c'], 2);
  EXPECT_EQ(table['x'], 5);
  EXPECT_EQ(table['A'], 5);

  BuildSkipTable("a\xC3\xA9z", 4, false, table);  // aéz, case-insensitive
  // Ignoring case, the table is filled for folded bytes only: "A" at index 0 gives 4 - 1 - 0 = 3,
  // while "a" keeps the full length 4. A search has to fold a text byte before looking it up.
  EXPECT_EQ(table['A'], 3);
  EXPECT_EQ(table['a'], 4);
  EXPECT_EQ(table[0xC3], 2);
  EXPECT_EQ(table[0x89], 1);  // the continuation byte of É
  EXPECT_EQ(table[0xA9], 4);
}

TEST(SkipTable, EmptyBufferIsAnError) {
  TSkipTable table{};
  try {
    BuildSkipTable("", 0, true, table);
    FAIL();
  } catch (const EQuarnelError& e) {
    EXPECT_STREQ(e.what(), "BufferLen is 0");
  }
}

// A text folded byte by byte against its own bytes: the reference the searches must agree with.
std::string Folded(const std::string& s) {
  // Folding replaces single bytes and keeps the length, so a position found in the folded copy
  // also holds in the original.
  std::string result = s;
  for (size_t i = 0; i < s.size(); ++i) {
    // Reads from s with the index instead of passing a lone byte, because folding depends on the
    // byte before: A4 becomes 84 after C3 but stays as it is after C4.
    result[i] = static_cast<char>(UpperCaseByteAt(reinterpret_cast<const uint8_t*>(s.data()), i));
  }
  return result;
}

int ReferenceForward(const std::string& pattern, const std::string& text, bool caseSensitive,
                     int start) {
  // std::string::find would report an empty pattern as found at the start position, whereas
  // FastPos gives 0.
  if (pattern.empty()) return 0;
  const std::string t = caseSensitive ? text : Folded(text);
  const std::string p = caseSensitive ? pattern : Folded(pattern);
  // The start must be at least 1, since 0 would wrap to the largest size_t. A start beyond the end
  // is fine: find returns npos, which becomes 0.
  const size_t found = t.find(p, static_cast<size_t>(start - 1));
  return found == std::string::npos ? 0 : static_cast<int>(found) + 1;
}

int ReferenceBackward(const std::string& pattern, const std::string& text, bool caseSensitive,
                      int start) {
  // The size check also guards the unsigned subtraction below, which would wrap for a pattern
  // longer than the text.
  if (pattern.empty() || pattern.size() > text.size()) return 0;
  const std::string t = caseSensitive ? text : Folded(text);
  const std::string p = caseSensitive ? pattern : Folded(pattern);
  const int lastFit = static_cast<int>(text.size() - pattern.size()) + 1;
  // Zero and starts too far right both become the last fitting position. For 8 bytes of text and a
  // pattern of 2 that is 7, so start 99 searches from 7, while start 6 lets rfind begin at offset
  // 5.
  const int from = (start == 0 || start > lastFit) ? lastFit : start;
  const size_t found = t.rfind(p, static_cast<size_t>(from - 1));
  return found == std::string::npos ? 0 : static_cast<int>(found) + 1;
}

// Random texts over a few ASCII letters and two-byte letters in both cases, so that shifts,
// repeats and the C3 context are all exercised.
std::string RandomText(std::mt19937& rng, size_t length) {
  // The C3 pair are two cases of one letter, while the C4 pair are different letters with the same
  // second bytes. A search that folds the second byte without looking at the first would mix up
  // the latter.
  static const std::vector<std::string> pieces = {"a", "b", "A", "B", "c",
                                                  "\xC3\xA4", "\xC3\x84", "\xC4\xA4", "\xC4\x84"};
  // The length is a minimum in bytes: a two-byte piece added last can exceed it by one. Length 0
  // gives an empty text.
  std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
  std::string s;
  while (s.size() < length) s += pieces[pick(rng)];
  return s;
}

TEST(FastPosRandom, AgreesWithAStraightforwardSearch) {
  // The fixed seed lets a failing round come back on the next run.
  std::mt19937 rng(20240611);
  for (int round = 0; round < 4000; ++round) {
    const std::string text = RandomText(rng, std::uniform_int_distribution<size_t>(0, 40)(rng));
    const std::string pattern = RandomText(rng, std::uniform_int_distribution<size_t>(1, 5)(rng));
    const bool caseSensitive = round % 2 == 0;
    // Runs from 0 to two past the end, so that the backward search also meets its special start 0
    // and starts that must be cut back.
    const int start =
        std::uniform_int_distribution<int>(0, static_cast<int>(text.size()) + 2)(rng);
    // A forward search from 0 raises an assertion, so such rounds test the backward direction
    // only.
    if (start >= 1) {
      ASSERT_EQ(FastPos(pattern, text, caseSensitive, start, true),
                ReferenceForward(pattern, text, caseSensitive, start))
          << "forward '" << pattern << "' in '" << text << "' from " << start;
    }
    ASSERT_EQ(FastPos(pattern, text, caseSensitive, start, false),
              ReferenceBackward(pattern, text, caseSensitive, start))
        << "backward '" << pattern << "' in '" << text << "' from " << start;
  }
}

// Texts of several sixteen-byte blocks and patterns longer than a block, where the block-wise
// candidate search and its tail both run.
TEST(FastPosRandom, AgreesOverLongTextsAndPatterns) {
  std::mt19937 rng(97);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = RandomText(rng, std::uniform_int_distribution<size_t>(0, 200)(rng));
    std::string pattern;
    // The size check keeps size() - 2 below from wrapping. As 3 and 2 share no factor, both kinds
    // of pattern occur with and without case sensitivity.
    if (round % 3 == 0 && text.size() > 2) {
      // Taken from the text, so that it is found.
      const size_t from = std::uniform_int_distribution<size_t>(0, text.size() - 2)(rng);
      // substr stops at the end of the text, so the pattern may be shorter than drawn, but has at
      // least one byte. The cut counts bytes and can split a two-byte letter.
      pattern = text.substr(from, std::uniform_int_distribution<size_t>(1, 24)(rng));
    } else {
      pattern = RandomText(rng, std::uniform_int_distribution<size_t>(1, 24)(rng));
    }
    const bool caseSensitive = round % 2 == 0;
    // Starts at 1 because only the forward search runs here. The start may lie behind the place
    // the pattern was cut from, so the expected value comes from the reference and not from that
    // place.
    const int start = std::uniform_int_distribution<int>(1, static_cast<int>(text.size()) + 2)(rng);
    ASSERT_EQ(FastPos(pattern, text, caseSensitive, start, true),
              ReferenceForward(pattern, text, caseSensitive, start))
        << "forward '" << pattern << "' in '" << text << "' from " << start;
  }
}

struct TReplaceCase {
  const char* Source;
  const char* Pattern;
  const char* Replacement;
  bool CaseSensitive;
  const char* Expected;
};

// Leaves out the case setting, so two cases that differ only in it, such as those on "xAbyaBz",
// print alike.
void PrintTo(const TReplaceCase& c, std::ostream* os) {
  *os << "'" << c.Pattern << "' -> '" << c.Replacement << "' in '" << c.Source << "'";
}

class FastStringReplaceCases : public ::testing::TestWithParam<TReplaceCase> {};

TEST_P(FastStringReplaceCases, ReplacesEveryOccurrence) {
  const TReplaceCase& c = GetParam();
  // The old content must be gone afterwards, also when nothing matches or the result is empty.
  std::string result = "stale";
  FastStringReplace(c.Source, c.Pattern, c.Replacement, result, c.CaseSensitive);
  EXPECT_EQ(result, c.Expected);
  EXPECT_EQ(FastStringReplace(c.Source, c.Pattern, c.Replacement, c.CaseSensitive), c.Expected);
}

// Matches are taken from the left and do not overlap: "aaaaa" holds "aa" twice and keeps its last
// "a", giving "bba". Inserted text is not searched again, so "ab" to "abab" ends after one
// replacement. An empty pattern leaves the source unchanged.
INSTANTIATE_TEST_SUITE_P(
    Replacements, FastStringReplaceCases,
    ::testing::Values(TReplaceCase{"aaaa", "aa", "b", true, "bb"},
                      TReplaceCase{"aaaaa", "aa", "b", true, "bba"},
                      TReplaceCase{"banana", "a", "", true, "bnn"},
                      TReplaceCase{"abc", "", "x", true, "abc"},
                      TReplaceCase{"", "a", "x", true, ""},
                      TReplaceCase{"abc", "abcd", "x", true, "abc"},
                      TReplaceCase{"a&b&&c", "&", "&amp;", true, "a&amp;b&amp;&amp;c"},
                      TReplaceCase{"xAbyaBz", "ab", "-", false, "x-y-z"},
                      TReplaceCase{"xAbyaBz", "ab", "-", true, "xAbyaBz"},
                      TReplaceCase{"\xC3\x89t\xC3\xA9", "\xC3\xA9", "e", false, "ete"},
                      TReplaceCase{"ab", "ab", "", true, ""},
                      TReplaceCase{"ab", "ab", "abab", true, "abab"}));

TEST(FastStringReplace, ResultMayBeTheSourceItself) {
  std::string s = "one two one";
  // "three" is longer than "one", so writing straight into the shared string would overwrite
  // source text not yet read.
  FastStringReplace(s, "one", "three", s);
  EXPECT_EQ(s, "three two three");
}

// Each of the 1000 bytes becomes 100, so the result is a hundred times the size of the source.
TEST(FastStringReplace, GrowsPastTheFirstSizeWhenReplacementsAreLong) {
  const std::string source(1000, 'a');
  const std::string replacement(100, 'x');
  const std::string result = FastStringReplace(source, "a", replacement);
  EXPECT_EQ(result, std::string(100000, 'x'));
}

// Searches the folded copy but copies from the source, so text between matches keeps its case. For
// "xAbyaBz" with "ab" to "-", ignoring case, matches at offsets 1 and 4 add "x-" and "y-", and the
// rest "z" follows. The pattern must not be empty: the offset would never advance and the loop
// would not end.
std::string ReferenceReplace(const std::string& source, const std::string& pattern,
                             const std::string& replacement, bool caseSensitive) {
  const std::string t = caseSensitive ? source : Folded(source);
  const std::string p = caseSensitive ? pattern : Folded(pattern);
  std::string result;
  size_t from = 0;
  for (size_t found; (found = t.find(p, from)) != std::string::npos; from = found + p.size()) {
    result += source.substr(from, found - from) + replacement;
  }
  return result + source.substr(from);
}

TEST(FastStringReplaceRandom, AgreesWithAStraightforwardLoop) {
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    const std::string source = RandomText(rng, std::uniform_int_distribution<size_t>(0, 60)(rng));
    // At least one byte long, as the reference loop needs.
    const std::string pattern = RandomText(rng, std::uniform_int_distribution<size_t>(1, 4)(rng));
    // Length 0 is allowed, so the rounds cover plain removal as well as results that shrink or
    // grow.
    const std::string replacement =
        RandomText(rng, std::uniform_int_distribution<size_t>(0, 8)(rng));
    const bool caseSensitive = round % 2 == 1;
    ASSERT_EQ(FastStringReplace(source, pattern, replacement, caseSensitive),
              ReferenceReplace(source, pattern, replacement, caseSensitive))
        << "'" << pattern << "' -> '" << replacement << "' in '" << source << "'";
  }
}

TEST(Substrings, FastCopyClampsAndRefusesBadArguments) {
  struct {
    const char* Text;
    int Index;
    int Count;
    // Index is one-based. A count past the end is cut, so 10 bytes from 5 give "ef". An index
    // below 1 gives an empty text and is not moved up to 1: -2 with count 3 yields nothing.
    const char* Expected;
  } cases[] = {{"abcdef", 5, 10, "ef"}, {"abcdef", 0, 3, ""},   {"abcdef", -2, 3, ""},
               {"abcdef", 2, 0, ""},    {"abcdef", 2, -1, ""},  {"abcdef", 7, 1, ""},
               {"abcdef", 6, 1, "f"},   {"abcdef", 1, 6, "abcdef"}, {"", 1, 1, ""},
               {"abcdef", 2, 3, "bcd"}};
  for (const auto& c : cases) {
    EXPECT_EQ(FastCopy(c.Text, c.Index, c.Count), c.Expected)
        << c.Text << " " << c.Index << " " << c.Count;
  }
}

TEST(Substrings, LeftAndRightGiveTheWholeTextWhenShorter) {
  EXPECT_EQ(FastLeftStr("abcdef", 2), "ab");
  EXPECT_EQ(FastLeftStr("abc", 10), "abc");
  EXPECT_EQ(FastLeftStr("abc", 0), "");
  // A negative count acts like 0 on both sides.
  EXPECT_EQ(FastLeftStr("abc", -1), "");
  EXPECT_EQ(FastRightStr("abcdef", 2), "ef");
  EXPECT_EQ(FastRightStr("abc", 10), "abc");
  EXPECT_EQ(FastRightStr("abc", 0), "");
  EXPECT_EQ(FastRightStr("abc", -3), "");
}

}  // namespace
