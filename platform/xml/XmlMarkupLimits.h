#pragma once
// The check of outside HTML before an HTML parser builds a tree of it: libxml2's parser compares
// each attribute of a tag with all earlier ones, so one tag with a few hundred thousand
// attributes costs minutes of CPU. XML loads of this layer make the same check themselves.

#include <string>
#include <string_view>

// Why the UTF-8 HTML is refused ("An element has more than 10000 attributes."); empty when it
// may be parsed. One linear pass.
std::string HtmlMarkupRefusal(std::string_view html);
