#pragma once
// HTML character references in the clause texts the HTML editor writes, and the escaping of
// the Word text runs.

#include <cstdint>
#include <string>
#include <string_view>

// The code point of a named reference of HTML 4.01 (case-sensitive; euro is not one); -1 when
// the name is not in the table.
int FindEntityCodePoint(std::string_view name);

// The text with its character references replaced by the UTF-8 bytes of their characters:
// named references of the table (amp aside), decimal references "&#N;", and finally every
// "&amp;" (any case), so that "&amp;lt;" stays the text "&lt;". A decimal reference to a
// character XML does not allow (controls other than tab, LF and CR, surrogates, U+FFFE,
// U+FFFF, values above U+10FFFF) stays as written; everything else stays unchanged.
std::string ConvertEntitiesToUTF8(std::string_view text);

// "&" to "&amp;", then "<" to "&lt;", then ">" to "&gt;"; quotes stay as they are.
std::string EscapeTextForXML(std::string_view text);
// The same, appended to out.
void AppendEscapedTextForXML(std::string& out, std::string_view text);
