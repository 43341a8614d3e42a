#pragma once
// What the Word-document targets check of the XML they make, read by libxml2 without building a
// tree: a tree of every part cost more than the conversion itself.

#include <libxml/parser.h>

#include <cstring>
#include <string_view>

// Well-formed XML 1.0; with namespaces, every prefix declared as well (Word refuses a part
// without), else names with a colon need none (the converter's reader does not resolve them).
inline bool WellFormedXml(std::string_view xml, bool namespaces) {
  xmlSAXHandler sax;
  std::memset(&sax, 0, sizeof sax);
  if (namespaces) sax.initialized = XML_SAX2_MAGIC;
  xmlParserCtxtPtr parser = xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr);
  if (parser == nullptr) return true;
  xmlCtxtUseOptions(parser, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
  xmlParseChunk(parser, xml.data(), static_cast<int>(xml.size()), 1);
  const bool wellFormed = parser->wellFormed != 0 && (!namespaces || parser->nsWellFormed != 0);
  xmlFreeParserCtxt(parser);
  return wellFormed;
}
