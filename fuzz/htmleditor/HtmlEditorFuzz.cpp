// The HTML editors' text made into XHTML (paste markers into CDATA, the HTML fix-up, the nesting
// repair) and the published file's text of a page. Whatever the editor hands over: only the
// conversion's own errors come out, and the published text is ASCII with no meta tag left. (The
// repair closes one level of elements left open, as the editors leave them; text nested worse
// than that is not made well-formed, so a second repair may change it again.)
//
// Input: the editor's HTML.
// Seeds: fuzz/htmleditor/seeds and fuzz/xml/html-seeds.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "client/documents/UnitProjectDocument.h"
#include "fuzz/FuzzSupport.h"

namespace {

// A "<meta" (any case) followed by what ends the name, with a ">" after it.
bool HasMetaTag(const std::string& text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (size_t at = lower.find("<meta"); at != std::string::npos; at = lower.find("<meta", at + 1)) {
    const char next = at + 5 < lower.size() ? lower[at + 5] : '\0';
    const bool ends = next == ' ' || next == '\t' || next == '\r' || next == '\n' || next == '/' || next == '>';
    if (ends && lower.find('>', at) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 128 * 1024) return 0;
  const std::string html(reinterpret_cast<const char*>(data), size);
  try {
    (void)SectionEditorTextToXHTML(html);
  } catch (const EQuarnelError&) {
  }
  const std::string published = PublishedFileText(html);
  for (const char c : published) FuzzRequire(static_cast<unsigned char>(c) < 0x80, "the published text is ASCII");
  FuzzRequire(!HasMetaTag(published), "no meta tag is published");
  return 0;
}
