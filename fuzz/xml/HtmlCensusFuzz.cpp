// The attribute check of outside HTML against libxml2's own HTML parser: for every start tag
// the parser reads, the check must have counted at least as many attributes (else a tag it
// misses could carry the hundreds of thousands that make the parser quadratic). Parsed with the
// options of the headless browser, of the worksheet conversion and of the Word export.
// Seeds: fuzz/xml/html-seeds (with the inputs it found: style-ended-by-any-end-tag,
// style-closed-by-leading-end-tag, style-self-closed, attribute-name-in-chunks,
// style-left-open-by-end-tag, style-open-after-end-tag-found-1 and -2).

#include <libxml/HTMLparser.h>
#include <libxml/SAX2.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "platform/xml/XmlDomInternal.h"

namespace {

std::size_t GMostParsed = 0;

void CountingStartElement(void* context, const xmlChar* name, const xmlChar** attributes) {
  std::size_t count = 0;
  for (const xmlChar** a = attributes; a != nullptr && *a != nullptr; a += 2) ++count;
  if (count > GMostParsed) GMostParsed = count;
  xmlSAX2StartElement(context, name, attributes);
}

std::size_t MostParsedAttributes(std::string_view html, int options) {
  GMostParsed = 0;
  htmlParserCtxtPtr parser = htmlNewParserCtxt();
  if (parser == nullptr) return 0;
  parser->sax->startElement = CountingStartElement;
  htmlDocPtr doc = htmlCtxtReadMemory(parser, html.data(), static_cast<int>(html.size()), nullptr, "UTF-8", options);
  if (doc != nullptr) xmlFreeDoc(doc);
  htmlFreeParserCtxt(parser);
  return GMostParsed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16 * 1024) return 0;  // the parser's own cost stays small
  const std::string_view html(reinterpret_cast<const char*>(data), size);
  const std::size_t counted =
      xmldom_detail::CensusOfMarkup(html, false, xmldom_detail::TMarkupSyntax::Html).MostAttributes;
  const int base = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING;
  FuzzRequire(MostParsedAttributes(html, base) <= counted, "the check sees the browser's tags");
  FuzzRequire(MostParsedAttributes(html, base | HTML_PARSE_RECOVER | HTML_PARSE_NOIMPLIED) <= counted,
              "the check sees the worksheet conversion's tags");
  FuzzRequire(MostParsedAttributes(html, base | HTML_PARSE_RECOVER) <= counted, "the check sees the Word export's tags");
  return 0;
}
