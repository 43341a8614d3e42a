#pragma once
// Counting the characters of UTF-8 text.

#include <string_view>

// The characters of UTF-8 text, not its bytes: the bytes that start a character (a
// continuation byte, stray or not, counts nothing).
int Utf8CharacterCount(std::string_view s);
