/*
 * Completes and checks a typed link address, builds the anchor markup for it, and finds the
 * current revision in a library document's XML. The functions share no state; PromptLinkHtml
 * escapes its input but leaves the scheme check to PromptLinkAddress.
 */
#include "client/schemas/UnitPromptLinks.h"

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "platform/rtl/SysUtils.h"

std::optional<std::string> PromptLinkAddress(const std::string& typed) {
  const std::string trimmed = Trim(typed);
  if (trimmed.empty()) return std::nullopt;
  const std::string address = EnsureUrlScheme(trimmed);
  const std::string lowered = LowerCase(address);
  for (const char* scheme : {"http://", "https://", "mailto:"})
    if (lowered.rfind(scheme, 0) == 0 && lowered.size() > std::string(scheme).size()) return address;
  return std::nullopt;
}

std::string PromptLinkHtml(const std::string& address, const std::string& text) {
  return "<a href=\"" + XMLEncode(address) + "\" target=\"_blank\">" + XMLEncode(text) + "</a>";
}

TXMLNode CurrentLibraryRevision(const TXMLNode& document) {
  if (!document) return {};
  for (TXMLNode list = document.FirstChild(); list; list = list.NextSibling()) {
    if (list.NodeType() != NODE_ELEMENT || list.NodeName() != "qn:librarydocumentrevisions") continue;
    for (TXMLNode revision = list.FirstChild(); revision; revision = revision.NextSibling())
      if (revision.NodeType() == NODE_ELEMENT && revision.NodeName() == "qn:librarydocumentrevision" &&
          revision.GetAttribute("iscurrent") == "1")
        return revision;
  }
  return {};
}
