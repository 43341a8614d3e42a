#pragma once
// Counting the characters of UTF-8 text, and mending text that claims to be UTF-8.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The characters of UTF-8 text, not its bytes: the bytes that start a character (a
// continuation byte, stray or not, counts nothing).
int Utf8CharacterCount(std::string_view s);

// The first count characters of UTF-8 text (all of it when it has fewer), never cut inside a
// character.
std::string Utf8Left(std::string_view s, int count);

// Whether the text is valid UTF-8 (no stray or truncated sequence, overlong form or surrogate).
bool IsValidUtf8(std::string_view s);

// The text with every byte that starts no valid UTF-8 sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view s);

// The folded code points AnsiCompareText compares: two keys compared element by element (a
// shorter prefix first) order as AnsiCompareText orders their texts. For sorts that compare each
// text many times.
std::vector<int64_t> AnsiCompareTextKey(std::string_view s);
