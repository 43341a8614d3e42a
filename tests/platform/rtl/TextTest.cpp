/*
 * Checks text, path, file and code page helpers against literal results. Most tests are tables or
 * rows of calls with no shared state, so they can run in any order; the exception in shape is the
 * file system test, whose steps build on one another. Texts are bytes holding UTF-8 and positions
 * count bytes from 1. Two families of case rules are kept apart: the plain forms change and match
 * ASCII letters alone, the Ansi forms work on whole code points.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Utf8Text.h"

namespace {

TEST(Trim, RemovesEverythingUpToBlank) {
  // The trailing \x01 and \x1f go too, so the cut is made by byte value and not by a whitespace
  // test. The blank between a and b stays because trimming stops at the first byte above the
  // blank.
  EXPECT_EQ("a b", Trim("\t\r\n a b \x01\x1f"));
  EXPECT_EQ("a \t", TrimLeft("  a \t"));
  EXPECT_EQ("  a", TrimRight("  a \t\n"));
  // With nothing above the blank the result is empty.
  EXPECT_EQ("", Trim(" \t "));
  // Bytes of multi-byte characters are above the blank and stay.
  EXPECT_EQ("\xC2\xA0x\xC2\xA0", Trim(" \xC2\xA0x\xC2\xA0 "));
}

TEST(CaseRules, AsciiFormsLeaveOtherLettersAlone) {
  EXPECT_EQ("ABC-\xC3\xA9", UpperCase("abC-\xC3\xA9"));
  EXPECT_EQ("abc-\xC3\x89", LowerCase("ABC-\xC3\x89"));
  EXPECT_TRUE(SameText("Hello", "hELLO"));
  // These are the capital and small form of one accented letter. The ASCII form sees differing
  // bytes 0x89 and 0xA9 and calls them different; AnsiSameText calls such a pair equal.
  EXPECT_FALSE(SameText("\xC3\x89", "\xC3\xA9"));
  EXPECT_LT(CompareText("a", "B"), 0);
  // The underscore is 0x5F, between Z (0x5A) and a (0x61). Against the upper-cased A (0x41) it is
  // greater; folding to lower case instead would turn the sign around.
  EXPECT_GT(CompareText("_", "a"), 0) << "compares upper-cased letters";
  // The first two letters match once case is ignored, so the shorter text sorts first.
  EXPECT_LT(CompareText("ab", "ABC"), 0);
  EXPECT_LT(CompareStr("B", "a"), 0);
  // The lead byte 0xC3 must count as 195, above z (122). Compared as signed char it would be
  // negative and sort before every ASCII letter.
  EXPECT_GT(CompareStr("\xC3\xA9", "z"), 0);
}

TEST(CaseRules, AnsiFormsUseUnicodeCodePoints) {
  // The literals are split after \x89 and \xA9 because a hex escape takes in all hex digits that
  // follow; without the split the C of COLE would become part of the escape.
  EXPECT_EQ("\xC3\x89""COLE \xC3\x96L", AnsiUpperCase("\xC3\xA9""cole \xC3\xB6l"));
  // Omega goes from CE A9 to CF 89, so both bytes change. A conversion that handled bytes one at a
  // time could not produce this.
  EXPECT_EQ("\xC3\xA9""cole \xCF\x89", AnsiLowerCase("\xC3\x89""COLE \xCE\xA9"));
  EXPECT_TRUE(AnsiSameText("\xC3\x89""COLE", "\xC3\xA9""cole"));
  // The sharp s stands on both sides, so only the ASCII letters around it differ in case. It is
  // not matched against SS here.
  EXPECT_EQ(0, AnsiCompareText("Stra\xC3\x9F""e", "STRA\xC3\x9F""E"));
  EXPECT_LT(AnsiCompareText("apple", "Banana"), 0);
  // Small before capital is the reverse of byte order, where A (0x41) precedes a (0x61). Together
  // with A before b below, the letter decides first and case only breaks a tie.
  EXPECT_LT(AnsiCompareStr("a", "A"), 0);
  EXPECT_LT(AnsiCompareStr("A", "b"), 0);
  EXPECT_EQ(0, AnsiCompareStr("x", "x"));
  // Invalid UTF-8 passes through unchanged.
  EXPECT_EQ("A\xFF""B", AnsiUpperCase("a\xFF""b"));
}

// A sort may compare keys taken once instead of the texts: every pair orders the same both ways.
TEST(CaseRules, AnsiCompareTextKeysOrderAsTheTexts) {
  const char* const texts[] = {"", "a", "A", "ab", "AB", "abc", "b", "_", "Z", "\xC3\xA9""cole", "\xC3\x89""COLE",
                               "ecole", "Stra\xC3\x9F""e", "STRASSE", "a\xFF""b", "a\xC3", "z", "\xCE\xA9", "10", "9",
                               // the highest code point, one past the ASCII range, stray and truncated bytes
                               "\xF4\x8F\xBF\xBF", "\x7F", "\xC2\x80", "\x80", "\xFE", "a\xE2\x82", "\xEF\xBF\xBD",
                               // a capital whose fold is shorter in bytes, high bytes after a common start
                               "\xE1\xBA\x9E", "\xC3\x9F", "ss\xFF", "SS", "a\x01", "a\xFF"};
  // Both loops run over the full list, so each pair is tried in both directions and each text also
  // meets itself, which must give equal keys.
  for (const char* x : texts)
    for (const char* y : texts) {
      // std::string compares its chars as unsigned bytes, so keys with high bytes order by their
      // values as 128 to 255.
      const std::string kx = AnsiCompareTextKey(x), ky = AnsiCompareTextKey(y);
      const int keys = kx < ky ? -1 : ky < kx ? 1 : 0;
      // Hides the array of the same name inside this body only; the loops have already bound their
      // range to the array. Only the sign of the result is used, hence the reduction to -1, 0 or 1
      // below.
      const int texts = AnsiCompareText(x, y);
      EXPECT_EQ(keys, texts < 0 ? -1 : texts > 0 ? 1 : 0) << x << " / " << y;
    }
}

TEST(Positions, PosAndPosEx) {
  EXPECT_EQ(3, Pos("c", "abcabc"));
  EXPECT_EQ(0, Pos("x", "abc"));
  // An empty search text counts as not found and does not match at position 1.
  EXPECT_EQ(0, Pos("", "abc"));
  // The search starts at byte 4 and so passes the c at 3. The result still counts from the start
  // of the text: 6, not 3.
  EXPECT_EQ(6, PosEx("c", "abcabc", 4));
  EXPECT_EQ(0, PosEx("c", "abcabc", 7));
  // Positions begin at 1, so a start of 0 finds nothing even though a is the first byte.
  EXPECT_EQ(0, PosEx("a", "abc", 0));
  EXPECT_EQ(4, Pos("\xC3\xA9", "abc\xC3\xA9")) << "byte positions";
}

// One row drives both Copy and Delete on "abcdef", which shows where their clamping differs. For
// index 0 and count 2 Copy moves the start to 1 and gives "ab", while Delete leaves the text
// whole.
struct CopyCase {
  int Index;
  // Taken in full after a low index is raised: -5 with 3 still copies "abc". Zero or less copies
  // and deletes nothing, and a count past the end stops at the end.
  int Count;
  const char* Copied;
  const char* AfterDelete;
};

TEST(Positions, CopyAndDeleteClamp) {
  const CopyCase cases[] = {
      {1, 2, "ab", "cdef"}, {3, 2, "cd", "abef"}, {5, 10, "ef", "abcd"}, {6, 1, "f", "abcde"},
      {7, 1, "", "abcdef"}, {0, 2, "ab", "abcdef"}, {-5, 3, "abc", "abcdef"}, {2, -1, "", "abcdef"},
      {2, 0, "", "abcdef"}, {1, 1000, "abcdef", ""},
  };
  for (const CopyCase& c : cases) {
    EXPECT_EQ(c.Copied, Copy("abcdef", c.Index, c.Count)) << c.Index << "," << c.Count;
    // Delete changes its argument in place, so each row needs a fresh text.
    std::string s = "abcdef";
    Delete(s, c.Index, c.Count);
    EXPECT_EQ(c.AfterDelete, s) << c.Index << "," << c.Count;
  }
}

// Unlike Delete, Insert acts on an index outside the text: 0 goes to the front and 9 to the end.
// Index 4 is one past "abc" and is the regular way to append.
TEST(Positions, InsertClampsTheIndex) {
  const std::pair<int, const char*> cases[] = {{1, "XYabc"}, {2, "aXYbc"}, {4, "abcXY"}, {9, "abcXY"}, {0, "XYabc"}};
  for (const auto& [index, expected] : cases) {
    std::string s = "abc";
    Insert("XY", s, index);
    EXPECT_EQ(expected, s) << index;
  }
  EXPECT_EQ("ab", LeftStr("abc", 2));
  EXPECT_EQ("", LeftStr("abc", -1));
  EXPECT_EQ("bc", RightStr("abc", 2));
  EXPECT_EQ("abc", RightStr("abc", 5));
  EXPECT_EQ("b", MidStr("abc", 2, 1));
  EXPECT_EQ("---", StringOfChar('-', 3));
  EXPECT_EQ("", StringOfChar('-', -3));
}

TEST(StringReplace, FlagsDecideHowMany) {
  // Without rfIgnoreCase the capital X matches only itself, so the later x stays.
  EXPECT_EQ("a-bxc", StringReplace("aXbxc", "X", "-", rfNone));
  EXPECT_EQ("a-bxc", StringReplace("axbxc", "x", "-", rfNone));
  EXPECT_EQ("a-b-c", StringReplace("axbxc", "x", "-", rfReplaceAll));
  EXPECT_EQ("a-b-c", StringReplace("aXbxc", "x", "-", rfReplaceAll | rfIgnoreCase));
  EXPECT_EQ("aXb-c", StringReplace("aXbxc", "x", "-", rfReplaceAll));
  // An empty search text leaves the input as it is, even with rfReplaceAll.
  EXPECT_EQ("abc", StringReplace("abc", "", "-", rfReplaceAll));
  EXPECT_EQ("aaaa", StringReplace("aa", "a", "aa", rfReplaceAll)) << "no rescanning of replaced text";
  // Ignoring case here follows code points: the small accented letter finds its capital, which
  // SameText would not.
  EXPECT_EQ("x!y", StringReplace("x\xC3\x89y", "\xC3\xA9", "!", rfIgnoreCase));
  // Matches are taken left to right without overlapping, the same with and without case.
  for (const unsigned flags : {unsigned(rfReplaceAll), unsigned(rfReplaceAll | rfIgnoreCase)}) {
    // Matches start at bytes 1 and 3, and the fifth a is left over. Counting overlaps would find
    // four matches.
    EXPECT_EQ("--a", StringReplace("aaaaa", "aa", "-", flags));
    EXPECT_EQ("", StringReplace("abab", "ab", "", flags));
    EXPECT_EQ("x-", StringReplace("xab", "ab", "-", flags));
    EXPECT_EQ("ab", StringReplace("ab", "abc", "-", flags));
  }
  EXPECT_EQ("-aaa", StringReplace("aaaaa", "aa", "-", rfNone));
}

TEST(Quoting, QuotedAndDequoted) {
  EXPECT_EQ("'it''s'", QuotedStr("it's"));
  EXPECT_EQ("''", QuotedStr(""));
  EXPECT_EQ("\"a\"\"b\"", AnsiQuotedStr("a\"b", '"'));
  // Quotes come off only when the text opens with one and a closing one follows; "'abc" and "x'y'"
  // return unchanged. A doubled quote inside becomes a single one, and what follows the closing
  // quote is dropped, so "'a'b" gives "a".
  const std::pair<const char*, const char*> cases[] = {
      {"'abc'", "abc"}, {"'it''s'", "it's"}, {"abc", "abc"}, {"'abc", "'abc"},
      {"''", ""},       {"'a'b", "a"},       {"", ""},       {"x'y'", "x'y'"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(out, AnsiDequotedStr(in, '\'')) << in;
}

TEST(Booleans, TextsAndNumbers) {
  EXPECT_EQ("-1", BoolToStr(true));
  EXPECT_EQ("0", BoolToStr(false));
  EXPECT_EQ("True", BoolToStr(true, true));
  // Words are matched in either case, and a number is true when it is not zero, so "2" counts as
  // true as well as "-1".
  const std::pair<const char*, bool> cases[] = {{"true", true}, {"FALSE", false}, {"0", false}, {"-1", true}, {"2", true}};
  for (const auto& [text, value] : cases) EXPECT_EQ(value, StrToBool(text)) << text;
  bool b;
  EXPECT_FALSE(TryStrToBool("yes", b));
  // Caught by hand because the message text is checked too. FAIL leaves the test when no exception
  // comes.
  try {
    StrToBool("yes");
    FAIL();
  } catch (const EConvertError& error) {
    EXPECT_EQ("'yes' is not a valid boolean value", error.Message());
  }
}

// FilePath keeps the delimiter before the name, while Dir drops it unless that would change the
// folder: "/file" keeps the root "/" and "a//b" keeps "a//". Name and FilePath joined give Path
// back in each row.
struct PathCase {
  const char* Path;
  const char* Name;
  const char* FilePath;
  const char* Dir;
  const char* Ext;
};

TEST(Paths, SplittingWithBothDelimiters) {
  const PathCase cases[] = {
      {"/home/u/file.txt", "file.txt", "/home/u/", "/home/u", ".txt"},
      {"C:\\data\\a.b.xml", "a.b.xml", "C:\\data\\", "C:\\data", ".xml"},
      {"dir.d/file", "file", "dir.d/", "dir.d", ""},
      {"file", "file", "", "", ""},
      {"/file", "file", "/", "/", ""},
      {"a/b/", "", "a/b/", "a/b", ""},
      {".bashrc", ".bashrc", "", "", ".bashrc"},
      {"a//b", "b", "a//", "a//", ""},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(c.Name, ExtractFileName(c.Path)) << c.Path;
    EXPECT_EQ(c.FilePath, ExtractFilePath(c.Path)) << c.Path;
    EXPECT_EQ(c.Dir, ExtractFileDir(c.Path)) << c.Path;
    // The extension includes its dot and is looked for in the name alone, so "dir.d/file" has
    // none. A leading dot counts as well: ".bashrc" is all extension.
    EXPECT_EQ(c.Ext, ExtractFileExt(c.Path)) << c.Path;
  }
  EXPECT_EQ("/a/b.xml", ChangeFileExt("/a/b.txt", ".xml"));
  // The dot belongs to the folder, so the new extension is appended and nothing is cut off.
  EXPECT_EQ("/a.d/b.xml", ChangeFileExt("/a.d/b", ".xml"));
  EXPECT_EQ("/a/b", ChangeFileExt("/a/b.txt", ""));
  EXPECT_EQ("/a/", IncludeTrailingPathDelimiter("/a"));
  // A backslash already counts as a trailing delimiter, so no slash is added.
  EXPECT_EQ("/a\\", IncludeTrailingPathDelimiter("/a\\"));
  EXPECT_EQ("/a", ExcludeTrailingPathDelimiter("/a/"));
  EXPECT_EQ("/a", ExcludeTrailingPathDelimiter("/a"));
}

TEST(Paths, FileSystemOperations) {
  const std::filesystem::path base = std::filesystem::path(::testing::TempDir()) / "rtl_paths_test";
  // Leftovers of an aborted run would make the first DirectoryExists check fail.
  std::filesystem::remove_all(base);
  // Neither x nor y exists yet, so ForceDirectories has to create the parent as well.
  const std::string dir = (base / "x" / "y").string();
  EXPECT_FALSE(DirectoryExists(dir));
  EXPECT_TRUE(ForceDirectories(dir));
  EXPECT_TRUE(DirectoryExists(dir));
  EXPECT_FALSE(FileExists(dir)) << "a folder is not a file";
  const std::string a = dir + "/a.txt", b = dir + "/b.txt";
  { std::FILE* f = std::fopen(a.c_str(), "w"); std::fputs("a", f); std::fclose(f); }
  { std::FILE* f = std::fopen(b.c_str(), "w"); std::fputs("b", f); std::fclose(f); }
  EXPECT_TRUE(FileExists(a));
  EXPECT_FALSE(RenameFile(a, b)) << "an existing target is kept";
  // Frees the name b, which the refused rename above left in place. The rename below succeeds only
  // after this.
  EXPECT_TRUE(DeleteFile(b));
  EXPECT_FALSE(DeleteFile(b));
  EXPECT_TRUE(RenameFile(a, b));
  EXPECT_FALSE(FileExists(a));
  EXPECT_TRUE(FileExists(b));
  EXPECT_FALSE(DeleteFile(dir)) << "folders are not deleted";
  std::filesystem::remove_all(base);
}

TEST(Windows1252, BothWaysWithUnassignedBytes) {
  struct Row {
    unsigned char byte;
    char32_t codePoint;
    // False for bytes the code page leaves open. They still decode to the code point of the same
    // value, 0x81 to U+0081, but that code point does not encode back and gives -1.
    bool assigned;
  };
  const Row rows[] = {{'A', U'A', true},      {0x80, 0x20AC, true}, {0x81, 0x81, false},
                      {0x8D, 0x8D, false},    {0x9F, 0x0178, true}, {0xA0, 0xA0, true},
                      {0xE9, 0xE9, true},     {0x9D, 0x9D, false}};
  for (const Row& row : rows) {
    // Cast so that a failure shows the byte as a number and not as a raw character.
    SCOPED_TRACE(static_cast<int>(row.byte));
    EXPECT_EQ(row.codePoint, Windows1252ToCodePoint(row.byte));
    EXPECT_EQ(row.assigned, IsWindows1252Assigned(row.byte));
    EXPECT_EQ(row.assigned ? row.byte : -1, CodePointToWindows1252(row.codePoint));
  }
  EXPECT_EQ(-1, CodePointToWindows1252(0x0100)) << "outside the code page";
  EXPECT_EQ(-1, CodePointToWindows1252(0x85)) << "a C1 control is not the ellipsis byte";
}

}  // namespace

// The rows fit one rule: count each byte that is not a continuation byte (10xxxxxx).
// "J\xC3\xBCrgen" has seven bytes, one of them a continuation, hence six.
TEST(Utf8CharacterCount, CountsCharactersNotBytes) {
  const struct {
    const char* Text;
    int Count;
  } cases[] = {{"", 0},
               {"abc", 3},
               {"J\xC3\xBCrgen", 6},                  // ü in two bytes
               {"\xE2\x82\xAC" "5", 2},               // € in three
               {"\xF0\x9F\x98\x80", 1},               // one character outside the BMP
               {"a\x80" "b", 2},                      // a stray continuation byte counts nothing
               {"\xC3", 1}};                          // a cut sequence's lead byte counts once
  for (const auto& c : cases) EXPECT_EQ(Utf8CharacterCount(c.Text), c.Count) << c.Text;
}

// Count is in characters, not bytes. In the last row three characters take 3 + 1 + 4 = 8 bytes and
// only the x is cut; a count beyond the text returns all of it.
TEST(Utf8Left, KeepsWholeCharacters) {
  const struct {
    const char* Text;
    int Count;
    const char* Left;
  } cases[] = {{"abc", 2, "ab"},
               {"abc", 5, "abc"},
               {"abc", 0, ""},
               {"J\xC3\xBCrgen", 2, "J\xC3\xBC"},                      // ü kept whole
               {"\xE2\x82\xAC" "5" "\xF0\x9F\x98\x80" "x", 3, "\xE2\x82\xAC" "5" "\xF0\x9F\x98\x80"}};
  for (const auto& c : cases) EXPECT_EQ(Utf8Left(c.Text, c.Count), c.Left) << c.Text << " " << c.Count;
}

// Replacement goes byte by byte, not sequence by sequence: the three surrogate bytes become three
// U+FFFD (EF BF BD). After the cut C3 the parenthesis survives because only the faulty byte is
// consumed.
TEST(ValidUtf8, ReplacesEachByteThatStartsNoCharacter) {
  const struct {
    std::string Text;
    std::string Valid;
  } cases[] = {{"J\xC3\xBCrgen \xF0\x9F\x98\x80", "J\xC3\xBCrgen \xF0\x9F\x98\x80"},
               {"a\x80" "b", "a\xEF\xBF\xBD" "b"},                      // stray continuation byte
               {"\xC3", "\xEF\xBF\xBD"},                                 // cut at the end
               {"\xC3(", "\xEF\xBF\xBD("},                               // cut before ASCII
               {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
               {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}};  // surrogate
  for (const auto& c : cases) {
    EXPECT_EQ(ValidUtf8(c.Text), c.Valid) << c.Text;
    // Ties both functions together: a text is valid exactly when ValidUtf8 had nothing to replace.
    EXPECT_EQ(IsValidUtf8(c.Text), c.Text == c.Valid) << c.Text;
  }
}
