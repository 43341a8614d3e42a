#pragma once
// The texts the inspector's HTML and long-text rows keep and show. An HTML row keeps an HTML
// value; text typed into its cell is stored in a plain-text wrapper that stored objects and the
// service carry as it is. A long-text row shows its lines joined in a single-line cell.

#include <string>

inline constexpr const char* NxPlainTextOpenTag =
    "<nx:plaintext xmlns:nx=\"next-inspector-helper-1.0\">";
inline constexpr const char* NxPlainTextCloseTag = "</nx:plaintext>";

// Typed text as an HTML value: escaped (single quotes kept as they are) and wrapped; the empty
// text stays empty.
std::string NxPlainTextHTML(const std::string& text);
// True for the empty value and for a value that begins with the opening tag exactly.
bool NxIsPlainTextHTML(const std::string& html);
// A plain-text value without its opening and closing tag; other values as they are.
std::string NxUnwrapPlainTextHTML(const std::string& html);
// What the cell of an HTML row shows: every text node of the value, decoded, one line each,
// trimmed at both ends.
std::string NxHTMLCellText(const std::string& html);
// What the cell of a long-text row shows: every CR LF pair as one space.
std::string NxMemoCellText(const std::string& text);
