#pragma once
// Outside text and the XML made of it: the check of HTML, and of XML files read by libxml2
// outside this layer's documents, before a parser builds a tree of it (libxml2's parsers compare
// each attribute of a tag with all earlier ones, so one tag with a few hundred thousand
// attributes costs minutes of CPU; XML loads of this layer make the same check themselves, and
// of XML the nesting depth as well), and the characters XML cannot carry.

#include <string>
#include <string_view>

// Why the UTF-8 HTML is refused ("An element has more than 10000 attributes."); empty when it
// may be parsed. One linear pass.
std::string HtmlMarkupRefusal(std::string_view html);

// The same for the bytes of an XML file, whose declaration may name its encoding ("The
// document's encoding is not supported." where bytes below 0x80 may not be markup), and for
// elements nested more than 256 levels deep ("Elements are nested more than 256 levels deep.").
std::string XmlFileMarkupRefusal(std::string_view bytes);

// Makes XML text built of outside content hold only characters XML 1.0 allows: drops the
// control characters (all below U+0020 but tab, line feed and carriage return) and replaces
// bytes that are no UTF-8, and U+FFFE and U+FFFF, by U+FFFD (libxml2's HTML parser and the
// converters' reader pass such bytes of a page or clause through as they are).
void MakeXMLTextValid(std::string& xml);
