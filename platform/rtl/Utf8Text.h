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

// A key of the text for AnsiCompareText: two keys compared byte by byte as unsigned (as
// std::string and std::string_view compare, a shorter prefix first) order as AnsiCompareText
// orders their texts. ASCII text gives itself in lower case. For sorts that compare each text
// many times; the append form lets many keys share one buffer.
std::string AnsiCompareTextKey(std::string_view s);
void AppendAnsiCompareTextKey(std::string& key, std::string_view s);

// Sort keys of many rows in one buffer, so that a sort takes each row's keys once and compares
// them without allocating. A key stays valid while the buffer lives, whatever is added after it.
class TSortKeyBuffer {
public:
  struct TKey {
    size_t Offset = 0;
    size_t Length = 0;
  };
  void Reserve(size_t bytes) { FBytes.reserve(bytes); }
  // AnsiCompareTextKey of the text.
  TKey AddFolded(std::string_view text) {
    const size_t offset = FBytes.size();
    AppendAnsiCompareTextKey(FBytes, text);
    return {offset, FBytes.size() - offset};
  }
  // The text's own bytes, for keys compared as std::string compares.
  TKey AddExact(std::string_view text) {
    const size_t offset = FBytes.size();
    FBytes.append(text);
    return {offset, text.size()};
  }
  std::string_view View(TKey key) const { return std::string_view(FBytes).substr(key.Offset, key.Length); }
  // -1, 0 or 1 as the keys' bytes compare.
  int Compare(TKey a, TKey b) const {
    const int c = View(a).compare(View(b));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }

private:
  std::string FBytes;
};
