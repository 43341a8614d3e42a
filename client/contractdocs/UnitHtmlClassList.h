#pragma once
// The classes of an HTML class attribute: names separated by blanks, in their order. The editor
// page puts its own class (mceNonEditable) before a placeholder's, so every reader that asks which
// field or reference a class list names (the clause text binding, the header and footer thirds,
// the Word converter) asks here, through the whole list, never its first name only.

#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* DocumentFieldClassPrefix = "mce_DocumentField_";

std::vector<std::string_view> HtmlClassNames(std::string_view classes);
// The rest of the first class that begins with the prefix and is longer than it; false (name
// left empty) when none does.
bool HtmlClassAfterPrefix(std::string_view classes, std::string_view prefix, std::string& name);
