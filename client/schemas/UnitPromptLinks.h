#pragma once
// Links in a field's display prompt: the address a user types is completed with a web scheme
// and only web and e-mail addresses are linked; the link's text and address are escaped so that
// they enter the prompt as text and as an attribute value, never as markup.

#include <optional>
#include <string>

#include "platform/xml/XmlDom.h"

inline constexpr const char* SErrorPromptLinkScheme =
    "_CErrorPromptLinkScheme|A link may lead to a web (http, https) or e-mail (mailto) address only.";

// The address with a web scheme when it has none; nothing for an empty address or any scheme
// other than http, https and mailto.
std::optional<std::string> PromptLinkAddress(const std::string& typed);
// The "a" element of the link, opening in a new window.
std::string PromptLinkHtml(const std::string& address, const std::string& text);
// The current revision of a library document ("qn:librarydocumentrevisions/
// qn:librarydocumentrevision[@iscurrent = 1]"); nothing without one.
TXMLNode CurrentLibraryRevision(const TXMLNode& document);
