#pragma once
// Shared between the DOM and the XSLT units of this folder; not for use elsewhere.

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <memory>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/xml/XmlDom.h"

namespace xmldom_detail {

inline constexpr const char* XSLTNamespace = "http://www.w3.org/1999/XSL/Transform";

// What a document handle shares: the libxml2 document and the state that goes with it. The
// document's _private points back here so that raw nodes can be wrapped again.
struct TDocHolder : std::enable_shared_from_this<TDocHolder> {
  static constexpr unsigned KMagic = 0x51584d4cu;
  unsigned Magic = KMagic;  // tells our holders from other users of a document's _private
  xmlDocPtr Doc = nullptr;
  // Former contents that still had node handles when the document was reloaded.
  std::vector<xmlDocPtr> Retired;
  xmlXPathContextPtr XPath = nullptr;
  std::string SelectionNamespaces;
  std::vector<std::pair<std::string, std::string>> Namespaces;  // prefix, URI
  long Handles = 0;              // live handles on nodes other than the document node
  bool MayHaveDetached = false;  // a node has been unlinked or created: releases must check
  bool FreeThreaded = false;

  TDocHolder() = default;
  TDocHolder(const TDocHolder&) = delete;
  TDocHolder& operator=(const TDocHolder&) = delete;
  ~TDocHolder();

  void SetDoc(xmlDocPtr doc);  // replaces the content (old one freed or retired)
  xmlXPathContextPtr XPathContext();
};

std::shared_ptr<TDocHolder> NewHolder(xmlDocPtr doc, bool freeThreaded);
TDocHolder* HolderOf(xmlNodePtr node) noexcept;

// Parses UTF-8 text (or a file when path is set) into a new document with this layer's options
// and white-space pass; raises EXMLParseError.
xmlDocPtr ParseText(std::string_view text);
xmlDocPtr ParseFile(const std::string& path);
void StripWhitespace(xmlDocPtr doc);
void PrepareDoc(xmlDocPtr doc);
// Drops handle counts copied along with nodes.
void ClearPrivate(xmlNodePtr top);  // marks the document as UTF-8 for serialisation

// Unlinks node from its tree; frees it at once when no handle reaches it, else parks it with
// its namespaces made self-contained.
void DetachSubtree(TDocHolder* holder, xmlNodePtr node);

// While alive, libxml2 on this thread loads no DTD, no external entity and nothing from the
// network. With allowNamedDocuments a transformation may still read a local document it names
// (document(), xsl:include).
class TBlockExternalLoads {
public:
  explicit TBlockExternalLoads(bool allowNamedDocuments = false);
  ~TBlockExternalLoads();
  TBlockExternalLoads(const TBlockExternalLoads&) = delete;
  TBlockExternalLoads& operator=(const TBlockExternalLoads&) = delete;

private:
  int FPrevious;
};

void EnsureLibraryInit();

// What one linear pass over a document's bytes finds before it is parsed. With
// encodingMayBeDeclared the XML declaration's encoding applies (a file's bytes); otherwise the
// text is UTF-8.
inline constexpr std::size_t KMostAttributes = 10000;
// Elements open at once. Without a document type the parser runs with XML_PARSE_HUGE, which
// lifts libxml2's own depth limit, and copying a tree recurses once per level.
inline constexpr std::size_t KMostDepth = 256;
// Trees this layer walks recursively (libxml2 copies them one stack frame per level); built by
// the program of several checked documents, they may nest a few of them.
inline constexpr std::size_t KMostWalkDepth = 8 * KMostDepth;
struct TMarkupCensus {
  std::size_t MostAttributes = 0;  // on one start tag; the document type's literals count as one
  std::size_t MostDepth = 0;       // elements open at once (tags in comments and CDATA not counted)
  bool HasDoctype = false;
  bool Readable = true;  // false: an encoding in which bytes below 0x80 may not be markup
};
// Html: UTF-8 text for libxml2's HTML parser, with or without its recovery and implied-element
// options; every place it may read a start tag counts.
enum class TMarkupSyntax { Xml, Html };
TMarkupCensus CensusOfMarkup(std::string_view bytes, bool encodingMayBeDeclared, TMarkupSyntax syntax);
// Raises EXMLParseError for what the census refuses; returns whether there is a document type.
bool CheckMarkupBeforeParse(std::string_view bytes, bool encodingMayBeDeclared);

// Raises EXMLError when the subtree below top is more than KMostWalkDepth levels deep, before a
// recursive copy of it. One iterative pass.
void CheckWalkDepth(xmlNodePtr top);

}  // namespace xmldom_detail
