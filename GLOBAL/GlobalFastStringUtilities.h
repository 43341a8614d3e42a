#pragma once
// Substring search with a skip table (Boyer-Moore-Horspool), replace-all built on it, and
// cheap substring helpers. They run over whole answer texts, so they work on raw byte buffers
// and build the skip table once per call.
//
// Text is UTF-8. Positions and lengths are 1-based and count bytes, never characters.
//
// Case-insensitive comparison folds ASCII a-z to A-Z and the Latin-1 small letters
// U+00E0..U+00FE (except U+00F7, the division sign) to U+00C0..U+00DE. In UTF-8 both forms
// are two bytes with the lead byte C3, so folding is a byte map: the continuation byte of a
// small letter maps to that of its capital when, and only when, the byte before it is C3.
// Letters whose capital lies outside Latin-1 (U+00FF, U+00B5, U+00DF) are left as they are.
// A pattern is folded against its own bytes and the text against its own, so a pattern that
// starts in the middle of a character is compared unfolded at its first byte.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Upper-case form of each byte when the byte before it is not C3: ASCII letters only.
extern const std::array<uint8_t, 256> GUpperCaseMap;
// Upper-case form of each byte that follows a C3 byte: ASCII letters and the continuation
// bytes A0..BE (except B7) of the Latin-1 small letters.
extern const std::array<uint8_t, 256> GUpperCaseMapAfterC3;

// The upper-case form of text[index], judged with the byte before it.
inline uint8_t UpperCaseByteAt(const uint8_t* text, size_t index) {
  const uint8_t b = text[index];
  return (index > 0 && text[index - 1] == 0xC3) ? GUpperCaseMapAfterC3[b] : GUpperCaseMap[b];
}

using TSkipTable = std::array<int, 256>;

// Every entry the buffer's length; then for each byte at i from 0 to length - 2 the entry of
// that byte (its upper-case form when case-insensitive) is length - 1 - i. Raises
// EQuarnelError "BufferLen is 0" for an empty buffer.
void BuildSkipTable(const char* buffer, int bufferLen, bool caseSensitive, TSkipTable& table);

// Forward searches from the 1-based start position: the 1-based position of the first
// occurrence at or after it, or 0. A start position of 0 or less raises EAssertionFailed
// "Assertion failure" before anything else.
int SearchForwardCaseSensitive(const char* text, int textLength, const char* pattern,
                               int patternLength, int startPos);
int SearchForwardCaseInsensitive(const char* text, int textLength, const char* pattern,
                                 int patternLength, int startPos);

// The 1-based position of the pattern in the text, or 0 for an empty pattern or none found.
// Forward: the first occurrence at or after startPos (which must be 1 or more).
// Backward: the last occurrence at or before startPos; a startPos of 0, or one where the
// pattern would run past the end, starts at the last position where the pattern fits.
int FastPos(std::string_view pattern, std::string_view text, bool caseSensitive = true,
            int startPos = 1, bool forward = true);

// Every occurrence of the pattern, scanned left to right without overlap, replaced. An empty
// source or pattern gives the source. The result may be the string the source views.
void FastStringReplace(std::string_view source, std::string_view pattern,
                       std::string_view replacement, std::string& result,
                       bool caseSensitive = true);
std::string FastStringReplace(std::string_view source, std::string_view pattern,
                              std::string_view replacement, bool caseSensitive = true);

// The substring from the 1-based index, cut at the end; empty when the text is empty, index or
// count is 0 or less, or the index lies beyond the end.
std::string FastCopy(std::string_view text, int index, int count);
// The first / last n bytes; the whole text when it is shorter, empty when n is 0 or less.
std::string FastLeftStr(std::string_view text, int n);
std::string FastRightStr(std::string_view text, int n);
