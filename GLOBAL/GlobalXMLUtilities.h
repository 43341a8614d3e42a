#pragma once
// The XML helpers every module uses: load, select, read and write attributes, append, replace,
// remove, copy, transform, and the text fix-ups. Text is UTF-8; the wide-text variants of the
// original interface are the same functions (the W names are aliases).

#include <string>
#include <string_view>

#include "platform/xml/XmlDom.h"
#include "platform/xml/XmlXslt.h"

// The XML switch. There is one XML engine; while the switch is on, the three loaders set
// GMSXML4Namespaces as the selection namespaces of every document they load.
extern bool GUseMSXML4;
extern std::string GMSXML4Namespaces;
bool IsMSXML4Installed();

// The selection-namespace declaration of the service vocabulary's qn prefix.
inline constexpr const char* QnNamespaceDeclaration = "xmlns:qn=\"quarnel-node-2.2\"";
// Nodes come from answers, data files and callers' documents: makes the qn prefix resolve in
// selections on the node's document, keeping whatever else is declared there.
void EnsureQnSelection(const TXMLNode& node);
// The same for any prefix: adds the declaration ("xmlns:op='...'") unless the prefix is declared.
void EnsureSelectionNamespace(const TXMLNode& node, std::string_view prefix, std::string_view declaration);

// ---- Documents and loading --------------------------------------------------------------------
TXMLDocument CreateDOMDocument(bool freeThreaded = false);
// Removes the document element (errors ignored); with release the reference is cleared too.
void ClearDocument(TXMLDocument& document, bool release);
// Parse failures raise EXMLParseError: "Cannot load XML: %s; line %d, col %d".
TXMLNode LoadXML(std::string_view xml, bool freeThreaded = false);
TXMLNode LoadXMLIntoDocument(TXMLDocument& document, std::string_view xml,
                             bool freeThreaded = false);
TXMLNode LoadXMLFile(const std::string& path, bool freeThreaded = false);
void SetDocumentSelectionNamespaces(const TXMLDocument& document, std::string_view declarations);
void SetNodeSelectionNamespaces(const TXMLNode& node, std::string_view declarations);
TXSLTemplate CreateXSLTemplate(const TXMLNode& stylesheet);

// ---- Selection and reading (the node must not be empty unless stated) -------------------------
TXMLNode SelectNode(const TXMLNode& node, std::string_view xpath);
bool NodeExists(const TXMLNode& node, std::string_view xpath);
// SelectNode, or a new last child element named by the XPath text itself.
TXMLNode SelectOrCreateNode(const TXMLNode& node, std::string_view xpath,
                            std::string_view namespaceURI = {});
std::string GetNodeText(const TXMLNode& node, std::string_view xpath);
// Nothing for an empty node, a node without attributes or any failure.
TXMLNode GetAttributeNode(const TXMLNode& node, std::string_view name);
// "" when absent, for an empty node and for non-elements; never raises.
std::string GetAttribute(const TXMLNode& node, std::string_view name);
bool SameNode(const TXMLNode& a, const TXMLNode& b);
// The text as an XPath string literal, so that a value from a document never changes a query:
// in double quotes, else in single quotes, and as concat() of both kinds when it holds both.
std::string XPathStringLiteral(std::string_view value);

inline std::string GetNodeTextW(const TXMLNode& node, std::string_view xpath) {
  return GetNodeText(node, xpath);
}
inline std::string GetAttributeW(const TXMLNode& node, std::string_view name) {
  return GetAttribute(node, name);
}

// ---- Writing -----------------------------------------------------------------------------------
// Non-empty value: sets or creates the attribute and returns it. Empty value: removes the
// attribute when present and returns nothing.
TXMLNode SetAttribute(const TXMLNode& element, std::string_view name, std::string_view value);
void CopyAttribute(const TXMLNode& source, std::string_view name, const TXMLNode& target);
void CopyAttributes(const TXMLNode& source, const TXMLNode& target);
// A new last child of parent. With a prefix equal to the parent's own prefix the element takes
// the parent's namespace URI; otherwise it has none. A non-empty text becomes its content.
TXMLNode AppendElement(const TXMLNode& parent, std::string_view name, std::string_view text = {});
void AppendElement(const TXMLNode& parent, std::string_view name, std::string_view text,
                   TXMLNode& element);
TXMLNode AppendElementNS(const TXMLNode& parent, std::string_view name, std::string_view text,
                         std::string_view namespaceURI);
void AppendElementNS(const TXMLNode& parent, std::string_view name, std::string_view text,
                     TXMLNode& element, std::string_view namespaceURI);
TXMLNode AppendNodeCopy(const TXMLNode& node, const TXMLNode& parent, bool deep = true);
// Puts a deep copy of newNode in place of oldNode and returns the copy.
TXMLNode ReplaceNode(const TXMLNode& oldNode, const TXMLNode& newNode);
TXMLNode DetachNode(const TXMLNode& node);
void RemoveNode(const TXMLNode& node, std::string_view xpath);
void RemoveNodes(const TXMLNode& node, std::string_view xpath);

// ---- Transformation and text fix-ups -----------------------------------------------------------
// The output text (UTF-8) of applying the style sheet (a document or its xsl:stylesheet element).
std::string TransformNode(const TXMLNode& node, const TXMLNode& stylesheet);
TXMLNode TransformNodeToXML(const TXMLNode& node, const TXMLNode& stylesheet);
std::string IndentXMLText(std::string_view xml);
std::string HTMLToXHTML(std::string_view html);
TXMLNode RemoveRepeatedNamespaceDeclaration(const TXMLNode& node, std::string_view prefix,
                                            std::string_view namespaceURI);
