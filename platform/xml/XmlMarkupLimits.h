#pragma once
// Outside text and the XML made of it: the check of HTML before an HTML parser builds a tree of
// it (libxml2's parser compares each attribute of a tag with all earlier ones, so one tag with a
// few hundred thousand attributes costs minutes of CPU; XML loads of this layer make the same
// check themselves), and the characters XML cannot carry.

#include <string>
#include <string_view>

// Why the UTF-8 HTML is refused ("An element has more than 10000 attributes."); empty when it
// may be parsed. One linear pass.
std::string HtmlMarkupRefusal(std::string_view html);

// Drops the control characters XML 1.0 allows nowhere (all below U+0020 but tab, line feed and
// carriage return) from XML text made of outside content, so that the text stays well-formed.
void RemoveXMLForbiddenControls(std::string& xml);
