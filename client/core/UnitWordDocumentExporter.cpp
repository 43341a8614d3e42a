#include "client/core/UnitWordDocumentExporter.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlMarkupLimits.h"

namespace {

TWordDocumentExporter& Exporter() {
  static TWordDocumentExporter exporter;
  return exporter;
}

bool IsNamed(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && node->name &&
         xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

std::string AttributeOf(xmlNode* element, const char* name) {
  xmlChar* value = xmlGetProp(element, reinterpret_cast<const xmlChar*>(name));
  if (!value) return {};
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

// A captured chart: nothing of the img but its file and size goes to the writer.
bool KeepsPicture(xmlNode* image, const std::vector<std::string>& keptPictures) {
  if (keptPictures.empty()) return false;
  const std::string src = AttributeOf(image, "src");
  if (src.empty() || std::find(keptPictures.begin(), keptPictures.end(), src) == keptPictures.end()) return false;
  const std::string width = AttributeOf(image, "width");
  const std::string height = AttributeOf(image, "height");
  while (image->properties) xmlRemoveProp(image->properties);
  xmlSetProp(image, reinterpret_cast<const xmlChar*>("src"), reinterpret_cast<const xmlChar*>(src.c_str()));
  if (!width.empty()) xmlSetProp(image, reinterpret_cast<const xmlChar*>("width"), reinterpret_cast<const xmlChar*>(width.c_str()));
  if (!height.empty()) xmlSetProp(image, reinterpret_cast<const xmlChar*>("height"), reinterpret_cast<const xmlChar*>(height.c_str()));
  while (xmlNode* child = image->children) {
    xmlUnlinkNode(child);
    xmlFreeNode(child);
  }
  return true;
}

// Elements whose content is no text of the page.
bool IsDropped(xmlNode* node, const std::vector<std::string>& keptPictures) {
  if (IsNamed(node, "img")) return !KeepsPicture(node, keptPictures);
  static const char* const dropped[] = {"head", "script", "style", "noscript", "link", "meta", "title", "template"};
  for (const char* name : dropped)
    if (IsNamed(node, name)) return true;
  return node->type == XML_COMMENT_NODE || node->type == XML_PI_NODE || node->type == XML_DTD_NODE;
}

// The converter passes th through as text, which would leave a page's header row without
// cells: a header cell becomes a cell with bold content.
void MakeHeaderCell(xmlNode* cell) {
  xmlNodeSetName(cell, reinterpret_cast<const xmlChar*>("td"));
  xmlNode* bold = xmlNewDocNode(cell->doc, nullptr, reinterpret_cast<const xmlChar*>("b"), nullptr);
  while (xmlNode* child = cell->children) {
    xmlUnlinkNode(child);
    xmlAddChild(bold, child);
  }
  xmlAddChild(cell, bold);
}

// The HTML parser takes attribute names XML has no form for ("..", "-x", "1"): they go, as the
// XHTML must stay well-formed.
void DropAttributesWithoutXmlNames(xmlNode* element) {
  for (xmlAttr* attribute = element->properties; attribute;) {
    xmlAttr* next = attribute->next;
    if (xmlValidateName(attribute->name, 0) != 0) xmlRemoveProp(attribute);
    attribute = next;
  }
}

void Clean(xmlNode* parent, const std::vector<std::string>& keptPictures) {
  for (xmlNode* child = parent->children; child;) {
    xmlNode* next = child->next;
    if (IsDropped(child, keptPictures)) {
      xmlUnlinkNode(child);
      xmlFreeNode(child);
    } else if (child->type == XML_ELEMENT_NODE) {
      // An element name XML has no form for ("a:30px" is kept as "30px"): its content stays.
      if (xmlValidateName(child->name, 0) != 0) xmlNodeSetName(child, reinterpret_cast<const xmlChar*>("span"));
      DropAttributesWithoutXmlNames(child);
      Clean(child, keptPictures);
      if (IsNamed(child, "th")) MakeHeaderCell(child);
    }
    child = next;
  }
}

xmlNode* FindBody(xmlNode* node) {
  for (; node; node = node->next) {
    if (IsNamed(node, "body")) return node;
    if (node->type == XML_ELEMENT_NODE)
      if (xmlNode* found = FindBody(node->children)) return found;
  }
  return nullptr;
}

}  // namespace

void SetWordDocumentExporter(TWordDocumentExporter exporter) { Exporter() = std::move(exporter); }

bool HasWordDocumentExporter() { return static_cast<bool>(Exporter()); }

const TWordDocumentExporter& WordDocumentExporter() { return Exporter(); }

std::string PageHtmlToXhtml(const std::string& html, const std::vector<std::string>& keptPictures) {
  if (html.empty()) return {};
  if (const std::string refusal = HtmlMarkupRefusal(html); !refusal.empty()) throw EQuarnelError(refusal);
  std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> document(
      htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                     HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET),
      xmlFreeDoc);
  if (!document) return {};
  xmlNode* root = xmlDocGetRootElement(document.get());
  if (!root) return {};
  Clean(root, keptPictures);
  xmlNode* body = FindBody(root);
  xmlNode* content = body ? body : root;
  // Serialised as XML, not HTML, so that empty elements close and the converter's reader sees
  // the nesting as written.
  document->type = XML_DOCUMENT_NODE;
  std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> buffer(xmlBufferCreate(), xmlBufferFree);
  for (xmlNode* child = content->children; child; child = child->next) xmlNodeDump(buffer.get(), document.get(), child, 0, 0);
  document->type = XML_HTML_DOCUMENT_NODE;
  std::string xhtml(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                    static_cast<size_t>(xmlBufferLength(buffer.get())));
  // The HTML parser keeps control characters of attribute values and a page's bytes that are no
  // UTF-8, which XML does not allow.
  MakeXMLTextValid(xhtml);
  return xhtml;
}
