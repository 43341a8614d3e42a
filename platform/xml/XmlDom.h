#pragma once
// A small DOM over libxml2 in the shape the rest of the program expects from a COM XML DOM:
// documents are shared-owned, nodes are value handles that keep their document alive, and a node
// that has been removed, replaced or never inserted stays valid while any handle to it exists.
//
// Text is UTF-8 throughout. Names are qualified names ("qn:user"); XPath 1.0 prefixes come from
// the document's selection namespaces. Failures raise EXMLError (or EXMLParseError for loads).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/Exceptions.h"

struct _xmlNode;
struct _xmlDoc;

// The node types, numbered as the DOM numbers them.
enum DOMNodeType : int {
  NODE_INVALID = 0,
  NODE_ELEMENT = 1,
  NODE_ATTRIBUTE = 2,
  NODE_TEXT = 3,
  NODE_CDATA_SECTION = 4,
  NODE_ENTITY_REFERENCE = 5,
  NODE_ENTITY = 6,
  NODE_PROCESSING_INSTRUCTION = 7,
  NODE_COMMENT = 8,
  NODE_DOCUMENT = 9,
  NODE_DOCUMENT_TYPE = 10,
  NODE_DOCUMENT_FRAGMENT = 11,
  NODE_NOTATION = 12
};

// A failed parse: the parser's reason, line and column, and the message
// "Cannot load XML: <reason>; line <n>, col <n>".
class EXMLParseError : public EXMLError {
public:
  EXMLParseError(std::string reason, int line, int column);
  const std::string& Reason() const noexcept { return FReason; }
  int Line() const noexcept { return FLine; }
  int Column() const noexcept { return FColumn; }

private:
  std::string FReason;
  int FLine;
  int FColumn;
};

inline constexpr const char* SCannotLoadXML = "Cannot load XML: %s; line %d, col %d";

namespace xmldom_detail {
struct TDocHolder;
}

class TXMLDocument;
class TXMLNodeList;

// A handle to one node (element, attribute, text, ..., or the document itself). A default
// handle is "nothing". Copying a handle is cheap (a reference count); handles compare equal when
// they denote the same node.
class TXMLNode {
public:
  TXMLNode() noexcept = default;
  TXMLNode(const TXMLNode& other) noexcept;
  TXMLNode(TXMLNode&& other) noexcept;
  TXMLNode& operator=(const TXMLNode& other) noexcept;
  TXMLNode& operator=(TXMLNode&& other) noexcept;
  ~TXMLNode();

  bool IsEmpty() const noexcept { return FHolder == nullptr; }
  explicit operator bool() const noexcept { return FHolder != nullptr; }
  void Clear() noexcept;  // becomes "nothing"
  bool IsSameNode(const TXMLNode& other) const noexcept { return Raw() == other.Raw(); }
  friend bool operator==(const TXMLNode& a, const TXMLNode& b) noexcept { return a.IsSameNode(b); }

  // The libxml2 node (the document node for a document); nullptr for "nothing".
  _xmlNode* Raw() const noexcept;

  DOMNodeType NodeType() const;
  std::string NodeName() const;      // qualified name; "#text", "#document", ... for others
  std::string BaseName() const;      // local name
  std::string Prefix() const;
  std::string NamespaceURI() const;
  // Text content: concatenated text of the node and its descendants, with leading and trailing
  // white space dropped unless xml:space="preserve" is in scope (as the DOM does when it does
  // not preserve white space). CDATA sections and comments keep theirs.
  std::string Text() const;
  // Elements: replaces the children by one text node (none for empty text); text-like nodes
  // and attributes: sets the value.
  void SetText(std::string_view text) const;
  std::string NodeValue() const;     // value of attribute, text, CDATA, comment, PI; else empty
  void SetNodeValue(std::string_view value) const;
  // Serialised XML of the node and its subtree. For an element the namespace declarations of
  // the prefixes it uses are written on it, so the text parses on its own.
  std::string Xml() const;

  TXMLNode ParentNode() const;       // for attributes: nothing (use OwnerElement)
  TXMLNode OwnerElement() const;     // for attributes: the element carrying it
  TXMLNode FirstChild() const;
  TXMLNode LastChild() const;
  TXMLNode NextSibling() const;
  TXMLNode PreviousSibling() const;
  bool HasChildNodes() const;
  TXMLNodeList ChildNodes() const;
  // The attribute nodes in document order (namespace declarations are not attributes here).
  TXMLNodeList Attributes() const;
  TXMLDocument OwnerDocument() const;  // for a document: the document itself

  // XPath under this node with the document's selection namespaces. A syntax error or an
  // expression that gives no node set raises EXMLError.
  TXMLNode SelectSingleNode(std::string_view xpath) const;
  TXMLNodeList SelectNodes(std::string_view xpath) const;

  // Tree changes. A node of another document is copied first (the copy is what is inserted and
  // returned); a node of this document is moved; a document fragment inserts its children.
  TXMLNode AppendChild(const TXMLNode& child) const;
  TXMLNode InsertBefore(const TXMLNode& child, const TXMLNode& refChild) const;  // ref may be empty
  TXMLNode RemoveChild(const TXMLNode& child) const;                            // returns child
  TXMLNode ReplaceChild(const TXMLNode& newChild, const TXMLNode& oldChild) const;  // returns old
  TXMLNode CloneNode(bool deep) const;  // a detached copy in the same document
  // Removes the node from its parent, if it has one; returns the node itself.
  TXMLNode Detach() const;

  // Attributes of an element by qualified name. GetAttribute gives "" when absent or when this
  // is not an element; it never raises.
  std::string GetAttribute(std::string_view name) const;
  bool HasAttribute(std::string_view name) const noexcept;
  TXMLNode GetAttributeNode(std::string_view name) const;
  // Sets (creates when absent) the attribute; the attribute node is returned.
  TXMLNode SetAttribute(std::string_view name, std::string_view value) const;
  void RemoveAttribute(std::string_view name) const;

protected:
  friend struct xmldom_detail::TDocHolder;
  friend class TXMLDocument;
  friend TXMLNode MakeXMLNode(_xmlNode* node);
  TXMLNode(std::shared_ptr<xmldom_detail::TDocHolder> holder, _xmlNode* node) noexcept;
  void Acquire() noexcept;
  void Release() noexcept;
  const std::shared_ptr<xmldom_detail::TDocHolder>& Holder() const noexcept { return FHolder; }

  std::shared_ptr<xmldom_detail::TDocHolder> FHolder;
  _xmlNode* FNode = nullptr;  // nullptr with a holder: the document node
};

// A snapshot list of nodes (the result of a selection or of ChildNodes).
class TXMLNodeList {
public:
  TXMLNodeList() = default;
  explicit TXMLNodeList(std::vector<TXMLNode> nodes) : FNodes(std::move(nodes)) {}
  int Length() const noexcept { return static_cast<int>(FNodes.size()); }
  int Count() const noexcept { return Length(); }
  bool Empty() const noexcept { return FNodes.empty(); }
  // Nothing when out of range.
  TXMLNode Item(int index) const;
  const TXMLNode& operator[](std::size_t index) const { return FNodes[index]; }
  void Add(TXMLNode node) { FNodes.push_back(std::move(node)); }
  std::vector<TXMLNode>::const_iterator begin() const noexcept { return FNodes.begin(); }
  std::vector<TXMLNode>::const_iterator end() const noexcept { return FNodes.end(); }
  const std::vector<TXMLNode>& Nodes() const noexcept { return FNodes; }

private:
  std::vector<TXMLNode> FNodes;
};

// A document: a node handle on the document node with the document's own operations. A default
// TXMLDocument is "nothing"; Create makes a new empty one.
class TXMLDocument : public TXMLNode {
public:
  TXMLDocument() noexcept = default;
  static TXMLDocument Create(bool freeThreaded = false);
  // The document of a node handle that denotes a document node (else nothing).
  static TXMLDocument FromNode(const TXMLNode& node);

  bool FreeThreaded() const;

  // Replaces the content by the parsed text (UTF-8; a declared encoding is ignored). On failure
  // raises EXMLParseError and leaves the document empty. White-space-only text nodes are
  // dropped from data documents (not under xml:space="preserve", not inside xsl:text, not in
  // style sheets). No network, external entities or DTD loading.
  void LoadXML(std::string_view text);
  // As LoadXML, from a file path (the encoding is taken from the file).
  void Load(const std::string& path);
  // Removes every child of the document.
  void Clear();

  TXMLNode DocumentElement() const;
  // Makes element the document element (replacing a present one); returns the inserted node.
  TXMLNode SetDocumentElement(const TXMLNode& element) const;

  // New detached nodes of this document. With a namespace URI the element declares it (prefix
  // taken from the qualified name) unless it is inserted with AppendElementNS-like helpers.
  TXMLNode CreateElement(std::string_view qualifiedName, std::string_view namespaceURI = {}) const;
  TXMLNode CreateTextNode(std::string_view text) const;
  TXMLNode CreateComment(std::string_view text) const;
  TXMLNode CreateCDATASection(std::string_view text) const;
  TXMLNode CreateProcessingInstruction(std::string_view target, std::string_view data) const;
  TXMLNode CreateDocumentFragment() const;
  // A detached copy of a node of any document, owned by this one.
  TXMLNode ImportNode(const TXMLNode& node, bool deep) const;
  // An element created in place as the last child of parent (a node of any document): with a
  // namespace URI the prefix is bound to it (declared on the element unless already in scope);
  // without one the element has no namespace.
  TXMLNode AppendNewElement(const TXMLNode& parent, std::string_view qualifiedName,
                            std::string_view namespaceURI) const;

  // XPath prefixes: a text of declarations such as
  //   xmlns:qn="quarnel-node-2.2" xmlns:xsl='http://www.w3.org/1999/XSL/Transform'
  // Invalid text raises EXMLError.
  void SetSelectionNamespaces(std::string_view declarations) const;
  std::string SelectionNamespaces() const;

  // A deep copy as a new document (selection namespaces included).
  TXMLDocument CloneDocument() const;

  _xmlDoc* RawDoc() const noexcept;

private:
  friend class TXMLNode;
  friend TXMLDocument AdoptXMLDocument(_xmlDoc* doc);
  explicit TXMLDocument(std::shared_ptr<xmldom_detail::TDocHolder> holder) noexcept;
};

// Builds many small elements below one element without a node handle per element or attribute
// (for results of thousands of elements): each new element takes the namespace of the element
// it is made in; names come from the document's name dictionary, looked up once per name
// pointer (pass names that live as long as the builder, such as literals). Names are plain XML
// names (not checked); values are literal text.
class TXMLChildBuilder {
public:
  // Raises EXMLError unless parent is an element.
  explicit TXMLChildBuilder(const TXMLNode& parent);
  // A new last child of the open element (the parent at first), open from now on.
  void Open(const char* localName);
  // An attribute without namespace on the open element; an empty value writes an empty one.
  void Attribute(const char* name, std::string_view value);
  // Back to the open element's parent (never above the builder's parent).
  void Close();
  TXMLNode Current() const;

private:
  // The dictionary's copy of a name, looked up once per name text (the callers pass literals).
  const unsigned char* Name(const char* name);

  TXMLNode FParent;
  _xmlNode* FCurrent;
  std::vector<std::pair<const char*, const unsigned char*>> FNames;
};

// A handle for a raw node of a document made by this layer (nothing for nullptr or for a node of
// a foreign libxml2 document).
TXMLNode MakeXMLNode(_xmlNode* node);
// Wraps a libxml2 document made elsewhere; the new TXMLDocument owns it from now on.
TXMLDocument AdoptXMLDocument(_xmlDoc* doc);

// The names the rest of the program uses for the DOM's interfaces.
using IXMLDOMNode = TXMLNode;
using IXMLDOMElement = TXMLNode;
using IXMLDOMAttribute = TXMLNode;
using IXMLDOMDocument = TXMLDocument;
using IXMLDOMNodeList = TXMLNodeList;
