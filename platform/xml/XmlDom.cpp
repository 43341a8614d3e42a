/*
 * Wraps libxml2 trees in counted node handles, so that callers can hold, move and drop nodes
 * without freeing them. A shared TDocHolder owns the document, and each node handle adds to a
 * counter in the node's _private field. Input is checked, parsed with external loads blocked,
 * stripped of blank text and given to a holder. A subtree cut from its tree lives while a handle
 * points into it: DetachSubtree decides at the cut, Release when a handle goes. Nodes are linked
 * by hand, since libxml2's own functions merge neighbouring texts and could free one that has a
 * handle.
 */
#include "platform/xml/XmlDom.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unordered_map>

#include "platform/xml/XmlDomInternal.h"

using xmldom_detail::TDocHolder;

namespace {

// ---- small helpers ---------------------------------------------------------------------------

const char* Z(const xmlChar* s) { return reinterpret_cast<const char*>(s); }
const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// Inline: attribute searches call it for every attribute of an element, and most names differ
// in their first character.
bool EqualsZ(const xmlChar* z, std::string_view s) noexcept {
  const char* c = Z(z);
  for (const char ch : s) {
    // A NUL inside s counts as a mismatch; otherwise it could match the end of z and the loop
    // would read past it.
    if (*c != ch || ch == '\0') return false;
    ++c;
  }
  return *c == '\0';
}

bool IsBlankChar(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Null and empty text count as blank. Only the four XML blanks do: a no-break space is content.
bool IsBlank(const xmlChar* s) noexcept {
  if (s == nullptr) return true;
  for (; *s; ++s)
    if (!IsBlankChar(static_cast<char>(*s))) return false;
  return true;
}

// Working on bytes suits UTF-8, where the bytes of longer characters are never equal to a blank. A
// string of blanks ends with b == e and becomes empty.
std::string TrimBlanks(std::string s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlankChar(s[b])) ++b;
  while (e > b && IsBlankChar(s[e - 1])) --e;
  if (b == 0 && e == s.size()) return s;
  return s.substr(b, e - b);
}

// Takes ownership: s is freed here and must not be used afterwards. Null gives an empty string.
std::string TakeXmlString(xmlChar* s) {
  if (s == nullptr) return {};
  std::string r(Z(s));
  xmlFree(s);
  return r;
}

// A NUL-terminated copy of a name, on the stack when short.
class TNameZ {
public:
  explicit TNameZ(std::string_view s) {
    // 95 characters still fit, with the NUL as the 96th; a longer name goes to the heap.
    if (s.size() < sizeof(FBuf)) {
      std::memcpy(FBuf, s.data(), s.size());
      FBuf[s.size()] = 0;
      FPtr = FBuf;
    } else {
      FLong.assign(s);
      FPtr = FLong.c_str();
    }
  }
  // The pointer is good while the object lives. A temporary lasts to the end of the full
  // expression, so it can be passed straight to a call that copies the name.
  const xmlChar* Get() const { return X(FPtr); }

private:
  char FBuf[96];
  std::string FLong;
  const char* FPtr;
};

// Treats the _private pointer as an integer, with null as zero handles. Documents are excepted:
// their _private holds the TDocHolder.
intptr_t& HandleCount(xmlNodePtr n) { return *reinterpret_cast<intptr_t*>(&n->_private); }

bool IsDocType(xmlElementType t) {
  return t == XML_DOCUMENT_NODE || t == XML_HTML_DOCUMENT_NODE;
}

// Next node in document order inside top (children first unless told otherwise). Attributes
// are not visited; entity references are not entered (their children belong to the entity).
xmlNodePtr NextInSubtree(xmlNodePtr cur, xmlNodePtr top, bool descend = true) {
  if (descend && cur->children != nullptr && cur->type != XML_ENTITY_REF_NODE &&
      cur->type != XML_DTD_NODE)
    return cur->children;
  // Climbs to the nearest node with a next sibling. The test for top comes first, so the walk does
  // not stray into top's own siblings.
  while (cur != top) {
    if (cur->next != nullptr) return cur->next;
    cur = cur->parent;
    if (cur == nullptr) break;
  }
  return nullptr;
}

// An attribute's value is kept in child nodes, which can have handles of their own, so both levels
// are checked.
bool AttrHasHandles(xmlAttrPtr a) {
  if (a->_private != nullptr) return true;
  for (xmlNodePtr c = a->children; c != nullptr; c = c->next)
    if (c->_private != nullptr) return true;
  return false;
}

// Attributes are looked at separately, because NextInSubtree passes them by. A subtree without
// handles is walked to its end.
bool SubtreeHasHandles(xmlNodePtr top) {
  for (xmlNodePtr cur = top; cur != nullptr; cur = NextInSubtree(cur, top)) {
    if (cur->_private != nullptr) return true;
    if (cur->type == XML_ELEMENT_NODE)
      for (xmlAttrPtr a = cur->properties; a != nullptr; a = a->next)
        if (AttrHasHandles(a)) return true;
  }
  return false;
}

// Climbs to the top of the tree that n is in. Below a document nothing is freed, as the document
// owns its nodes. A detached tree is freed as a whole once no handle is left in it, so a handle on
// a deep child keeps its ancestors alive too.
void TryFreeDetached(xmlNodePtr n) {
  xmlNodePtr top = n;
  while (top->parent != nullptr) top = top->parent;
  if (IsDocType(top->type)) return;
  if (!SubtreeHasHandles(top)) xmlFreeNode(top);
}

bool InList(xmlNsPtr list, xmlNsPtr ns) {
  for (; list != nullptr; list = list->next)
    if (list == ns) return true;
  return false;
}

// A namespace kept by the document itself (for detached attributes and prefix clashes).
xmlNsPtr DocOwnedNs(xmlDocPtr doc, xmlNsPtr like) {
  if (doc == nullptr) return nullptr;
  xmlSearchNs(doc, nullptr, X("xml"));  // makes sure doc->oldNs starts with the xml namespace
  if (doc->oldNs == nullptr) return nullptr;
  // An equal namespace is reused, so repeated detaching does not lengthen the list.
  for (xmlNsPtr ns = doc->oldNs; ns != nullptr; ns = ns->next)
    if (xmlStrEqual(ns->href, like->href) && xmlStrEqual(ns->prefix, like->prefix)) return ns;
  xmlNsPtr ns = xmlNewNs(nullptr, like->href, like->prefix);
  if (ns == nullptr) return nullptr;
  // Added at the end, because the xml namespace has to stay first in the list.
  xmlNsPtr last = doc->oldNs;
  while (last->next != nullptr) last = last->next;
  last->next = ns;
  return ns;
}

// After an unlink: every namespace the subtree uses but declares outside itself is declared
// on its top (or kept by the document), so the subtree no longer points into its old tree.
void MakeNamespacesSelfContained(xmlNodePtr top) {
  xmlDocPtr doc = top->doc;
  // declared grows as the walk goes down. replaced pairs each outer namespace with its substitute,
  // so nodes that shared one namespace go on sharing one.
  std::vector<xmlNsPtr> declared;
  std::vector<std::pair<xmlNsPtr, xmlNsPtr>> replaced;
  auto fix = [&](xmlNsPtr ns) -> xmlNsPtr {
    if (ns == nullptr) return ns;
    for (xmlNsPtr d : declared)
      if (d == ns) return ns;
    // The document keeps these itself, so they do not depend on the tree the subtree was cut from.
    if (doc != nullptr && InList(doc->oldNs, ns)) return ns;
    for (auto& r : replaced)
      if (r.first == ns) return r.second;
    xmlNsPtr repl = nullptr;
    // An equal declaration on the top is reused; otherwise a new one is written there, unless the
    // prefix is taken. If the top declares p as urn:a while a node below uses an outer p for
    // urn:b, the names clash and the document keeps the one for urn:b.
    if (top->type == XML_ELEMENT_NODE) {
      for (xmlNsPtr d = top->nsDef; d != nullptr; d = d->next)
        if (xmlStrEqual(d->prefix, ns->prefix)) {
          if (xmlStrEqual(d->href, ns->href)) repl = d;
          break;
        }
      if (repl == nullptr) {
        bool clash = false;
        for (xmlNsPtr d = top->nsDef; d != nullptr; d = d->next)
          if (xmlStrEqual(d->prefix, ns->prefix)) clash = true;
        if (!clash) repl = xmlNewNs(top, ns->href, ns->prefix);
      }
    }
    if (repl == nullptr) repl = DocOwnedNs(doc, ns);
    if (repl == nullptr) repl = ns;
    replaced.emplace_back(ns, repl);
    return repl;
  };
  // An attribute cannot carry declarations, so its namespace goes to the document's list.
  if (top->type == XML_ATTRIBUTE_NODE) {
    top->ns = fix(top->ns);
    return;
  }
  for (xmlNodePtr cur = top; cur != nullptr; cur = NextInSubtree(cur, top)) {
    if (cur->type != XML_ELEMENT_NODE) continue;
    // An element's own declarations are noted before its names are fixed, since it may use a
    // prefix that it declares itself.
    for (xmlNsPtr d = cur->nsDef; d != nullptr; d = d->next) declared.push_back(d);
    cur->ns = fix(cur->ns);
    for (xmlAttrPtr a = cur->properties; a != nullptr; a = a->next) a->ns = fix(a->ns);
  }
}

// Links node (unlinked) into parent before ref (nullptr: as last child). No text merging.
void LinkBefore(xmlNodePtr parent, xmlNodePtr ref, xmlNodePtr node) {
  // ref has to be a child of parent, and node has to belong to the same document already, as its
  // doc pointer is not changed here.
  node->parent = parent;
  if (ref != nullptr) {
    node->next = ref;
    node->prev = ref->prev;
    if (ref->prev != nullptr)
      ref->prev->next = node;
    else
      parent->children = node;
    // Set last, because ref->prev was still needed to reach the left neighbour.
    ref->prev = node;
  } else {
    node->next = nullptr;
    node->prev = parent->last;
    if (parent->last != nullptr)
      parent->last->next = node;
    else
      parent->children = node;
    parent->last = node;
  }
}

[[noreturn]] void Fail(const char* message) { throw EXMLError(message); }

// ---- XPath errors ----------------------------------------------------------------------------

struct TErrorCapture {
  bool Failed = false;
  std::string Message;
};

// Keeps the first error and ignores warnings. It is called from C code, so it only records;
// EvalXPath throws once libxml2 has returned.
void CaptureStructuredError(void* data, xmlErrorPtr error) {
  auto* capture = static_cast<TErrorCapture*>(data);
  if (capture == nullptr || error == nullptr || capture->Failed) return;
  if (error->level < XML_ERR_ERROR) return;
  capture->Failed = true;
  capture->Message = error->message != nullptr ? TrimBlanks(error->message) : "XPath error";
}

// ---- external loads --------------------------------------------------------------------------

// 0: libxml2 as it is; 1: nothing external at all; 2: only documents asked for by name.
thread_local int GLoadPolicy = 0;
xmlExternalEntityLoader GPreviousLoader = nullptr;

// A name without a scheme is a local path. Of the schemes only file passes, in upper or lower
// case: its separator stands at offset 4.
bool IsNetworkURL(const char* url) {
  if (url == nullptr) return false;
  const char* sep = std::strstr(url, "://");
  if (sep == nullptr) return false;
  return !(sep - url == 4 && strncasecmp(url, "file", 4) == 0);
}

// Inside our scopes nothing comes from the network, and DTDs and external entities are never
// loaded; transformations may still read a local document they name (document(), xsl:include).
xmlParserInputPtr GuardedLoader(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
  if (GLoadPolicy == 1) return nullptr;
  if (GLoadPolicy == 2) {
    // inputNr counts the inputs the parser has open. At 0 the document itself is being opened;
    // above 0 something inside it, such as a DTD or an entity, is asked for.
    bool named = ctxt != nullptr && ctxt->inputNr == 0;
    if (!named || IsNetworkURL(url)) return nullptr;
  }
  return GPreviousLoader != nullptr ? GPreviousLoader(url, id, ctxt) : nullptr;
}

// NOENT puts the text of entities in place of references, NONET bars the network, and NODICT keeps
// names out of a dictionary. NOERROR and NOWARNING silence the printed messages; the error is read
// from the context instead. BIG_LINES keeps line numbers beyond 65535.
constexpr int KParseOptions = XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NODICT |
                              XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_BIG_LINES;

// Without a document type no entity can be declared, so libxml2's size limits (a text node of
// 10 MB: a large attachment's base64) can go; with one they stay, as XML_PARSE_HUGE also turns
// off libxml2's guard against entity amplification. It also lifts libxml2's depth limit: the
// check before the parse bounds the depth instead (entities of a document type could nest
// deeper than the text shows, which libxml2's own limit catches).
int ParseOptionsFor(std::string_view bytes, bool encodingMayBeDeclared) {
  const bool doctype = xmldom_detail::CheckMarkupBeforeParse(bytes, encodingMayBeDeclared);
  return doctype ? KParseOptions : KParseOptions | XML_PARSE_HUGE;
}

// Takes over ctxt. The error record lives inside it, so the message is copied before it is freed.
// Without a recorded error the reason is empty and the position 0, 0.
[[noreturn]] void ThrowParseError(xmlParserCtxtPtr ctxt) {
  std::string reason;
  int line = 0, column = 0;
  xmlErrorPtr err = ctxt != nullptr ? xmlCtxtGetLastError(ctxt) : nullptr;
  if (err != nullptr && err->code != XML_ERR_OK) {
    reason = err->message != nullptr ? TrimBlanks(err->message) : std::string();
    line = err->line;
    // libxml2 keeps the column of a parser error in int2.
    column = err->int2;
  }
  if (ctxt != nullptr) xmlFreeParserCtxt(ctxt);
  throw EXMLParseError(reason, line, column);
}

// Takes over both arguments: ctxt is freed either way, doc is freed on failure and returned
// otherwise. Stripping is done here because it frees text nodes, which is only possible while no
// handle exists.
xmlDocPtr FinishParse(xmlParserCtxtPtr ctxt, xmlDocPtr doc) {
  // Undeclared prefixes and other namespace errors fail the load as well.
  if (doc == nullptr || ctxt->wellFormed == 0 || ctxt->nsWellFormed == 0 ||
      xmlDocGetRootElement(doc) == nullptr) {
    if (doc != nullptr) xmlFreeDoc(doc);
    ThrowParseError(ctxt);
  }
  xmlFreeParserCtxt(ctxt);
  xmldom_detail::StripWhitespace(doc);
  xmldom_detail::PrepareDoc(doc);
  return doc;
}

// ---- selection namespaces --------------------------------------------------------------------

std::vector<std::pair<std::string, std::string>> ParseDeclarations(std::string_view text) {
  // Turns a list such as xmlns:a='urn:a' xmlns:b='urn:b' into the pairs (a, urn:a) and (b, urn:b).
  // Anything that does not fit this form fails the whole list.
  std::vector<std::pair<std::string, std::string>> result;
  std::size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && IsBlankChar(text[i])) ++i;
  };
  auto bad = [] { Fail("SelectionNamespaces property value is invalid."); };
  while (true) {
    skip();
    if (i >= text.size()) break;
    // compare stops at the end of text, so a short tail such as xml is a mismatch and not an
    // overrun.
    if (text.compare(i, 5, "xmlns") != 0) bad();
    i += 5;
    std::string prefix;
    if (i < text.size() && text[i] == ':') {
      ++i;
      std::size_t b = i;
      while (i < text.size() && text[i] != '=' && !IsBlankChar(text[i])) ++i;
      prefix.assign(text.substr(b, i - b));
      if (prefix.empty()) bad();
    }
    skip();
    if (i >= text.size() || text[i] != '=') bad();
    ++i;
    skip();
    if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) bad();
    // The value ends at the kind of quote that opened it, so the other kind may occur inside.
    char q = text[i++];
    std::size_t b = i;
    while (i < text.size() && text[i] != q) ++i;
    if (i >= text.size()) bad();
    std::string uri(text.substr(b, i - b));
    ++i;
    // A default declaration is checked but dropped: in XPath 1.0 a name without a prefix means no
    // namespace, whatever the default is.
    if (!prefix.empty()) result.emplace_back(std::move(prefix), std::move(uri));
  }
  return result;
}

// ---- serialisation ---------------------------------------------------------------------------

std::string DumpNode(xmlDocPtr doc, xmlNodePtr node) {
  xmlOutputBufferPtr out = xmlAllocOutputBuffer(nullptr);
  if (out == nullptr) throw std::bad_alloc();
  // Level 0 and format 0 add no indentation, so blanks come out as they are stored.
  xmlNodeDumpOutput(out, doc, node, 0, 0, "UTF-8");
  xmlOutputBufferFlush(out);
  std::string result(Z(xmlOutputBufferGetContent(out)), xmlOutputBufferGetSize(out));
  xmlOutputBufferClose(out);
  return result;
}

// The element's XML with the declarations of namespaces it uses from outside written on it.
std::string ElementXml(xmlNodePtr elem) {
  // inside collects the declarations met within the element, missing those its names need from
  // further out. Written alone, the element would otherwise use prefixes that nothing declares.
  std::vector<xmlNsPtr> inside;
  std::vector<xmlNsPtr> missing;
  auto need = [&](xmlNsPtr ns) {
    if (ns == nullptr) return;
    // The xml prefix is bound by the standard and needs no declaration.
    if (ns->prefix != nullptr && xmlStrEqual(ns->prefix, X("xml"))) return;
    for (xmlNsPtr d : inside)
      if (d == ns) return;
    // One declaration per prefix: two for the same prefix on one element would not be well-formed,
    // which is also why the element's own ones are checked next.
    for (xmlNsPtr m : missing)
      if (xmlStrEqual(m->prefix, ns->prefix)) return;
    for (xmlNsPtr d = elem->nsDef; d != nullptr; d = d->next)
      if (xmlStrEqual(d->prefix, ns->prefix)) return;
    missing.push_back(ns);
  };
  for (xmlNodePtr cur = elem; cur != nullptr; cur = NextInSubtree(cur, elem)) {
    if (cur->type != XML_ELEMENT_NODE) continue;
    for (xmlNsPtr d = cur->nsDef; d != nullptr; d = d->next) inside.push_back(d);
    need(cur->ns);
    for (xmlAttrPtr a = cur->properties; a != nullptr; a = a->next) need(a->ns);
  }
  if (missing.empty()) return DumpNode(elem->doc, elem);
  // Put temporary declarations in front of the element's own ones for the dump.
  xmlNsPtr saved = elem->nsDef;
  xmlNsPtr head = nullptr, tail = nullptr;
  for (xmlNsPtr m : missing) {
    xmlNsPtr ns = xmlNewNs(nullptr, m->href, m->prefix);
    if (ns == nullptr) continue;
    if (head == nullptr)
      head = ns;
    else
      tail->next = ns;
    tail = ns;
  }
  if (tail != nullptr) {
    // Joins the temporary list to the element's own, so the dump writes both. Afterwards the join
    // has to be cut before xmlFreeNsList, or the element's own declarations would be freed with
    // the temporary ones.
    tail->next = saved;
    elem->nsDef = head;
  }
  std::string result;
  // DumpNode may run out of memory, and the element must have its own list back before the
  // exception leaves.
  try {
    result = DumpNode(elem->doc, elem);
  } catch (...) {
    if (tail != nullptr) {
      tail->next = nullptr;
      elem->nsDef = saved;
      xmlFreeNsList(head);
    }
    throw;
  }
  if (tail != nullptr) {
    tail->next = nullptr;
    elem->nsDef = saved;
    xmlFreeNsList(head);
  }
  return result;
}

// For operations that need a node to work on; the plain readers test Raw() and return an empty
// value instead.
xmlNodePtr RequireNode(const TXMLNode& n) {
  xmlNodePtr raw = n.Raw();
  if (raw == nullptr) Fail("The node is empty.");
  return raw;
}

// Compares the name as written, without building strings. For x:id and the prefix x, pl is 1: the
// name must be longer than 2, have its colon at position 1 and end in id. Prefixes are matched as
// text, not by their URI.
xmlAttrPtr FindAttr(xmlNodePtr node, std::string_view name) noexcept {
  for (xmlAttrPtr a = node->properties; a != nullptr; a = a->next) {
    if (a->ns == nullptr || a->ns->prefix == nullptr) {
      if (EqualsZ(a->name, name)) return a;
    } else {
      const char* p = Z(a->ns->prefix);
      std::size_t pl = std::strlen(p);
      if (name.size() > pl + 1 && name[pl] == ':' && std::memcmp(name.data(), p, pl) == 0 &&
          EqualsZ(a->name, name.substr(pl + 1)))
        return a;
    }
  }
  return nullptr;
}

// A value in a single text node is copied directly. Several nodes or entity references go through
// libxml2, which joins them and puts in the entities' text.
std::string AttrValue(xmlAttrPtr a) {
  xmlNodePtr c = a->children;
  if (c == nullptr) return {};
  if (c->next == nullptr && c->type == XML_TEXT_NODE)
    return c->content != nullptr ? std::string(Z(c->content)) : std::string();
  return TakeXmlString(xmlNodeListGetString(a->doc, c, 1));
}

// Each pass cuts off the first child, so the loop ends. Children with handles live on detached and
// the others are freed.
void RemoveChildrenOf(TDocHolder* holder, xmlNodePtr node) {
  while (node->children != nullptr) xmldom_detail::DetachSubtree(holder, node->children);
}

// A single text child is overwritten in place, so a handle to it stays part of the attribute.
// Otherwise the old children are detached and one new text node takes their place. The value is
// plain characters and needs no escaping.
void SetAttrText(TDocHolder* holder, xmlAttrPtr a, std::string_view value) {
  xmlNodePtr c = a->children;
  if (c != nullptr && c->next == nullptr && c->type == XML_TEXT_NODE) {
    xmlNodeSetContentLen(c, X(value.data()), static_cast<int>(value.size()));
    return;
  }
  RemoveChildrenOf(holder, reinterpret_cast<xmlNodePtr>(a));
  xmlNodePtr text = xmlNewDocTextLen(a->doc, X(value.data()), static_cast<int>(value.size()));
  if (text == nullptr) throw std::bad_alloc();
  LinkBefore(reinterpret_cast<xmlNodePtr>(a), nullptr, text);
}

// Gives an empty prefix for xmlns and p for xmlns:p. A name that only starts with these letters,
// such as xmlnsfoo, is an ordinary attribute.
bool IsXmlnsName(std::string_view name, std::string_view& prefix) {
  if (name.size() < 5 || name.compare(0, 5, "xmlns") != 0) return false;
  if (name.size() == 5) {
    prefix = {};
    return true;
  }
  if (name[5] != ':') return false;
  prefix = name.substr(6);
  return true;
}

// Only checks and changes nothing, so callers run it before they unlink the node.
void CheckInsertable(xmlNodePtr parent, xmlNodePtr child) {
  if (parent->type != XML_ELEMENT_NODE && parent->type != XML_DOCUMENT_NODE &&
      parent->type != XML_DOCUMENT_FRAG_NODE)
    Fail("This operation can not be performed with a node of this type.");
  if (child->type == XML_ATTRIBUTE_NODE || IsDocType(child->type) || child->type == XML_DTD_NODE)
    Fail("This operation can not be performed with a node of this type.");
  // Starts at the parent itself, so a node cannot go under itself either.
  for (xmlNodePtr p = parent; p != nullptr; p = p->parent)
    if (p == child) Fail("The new child node is an ancestor of the parent node.");
  if (parent->type == XML_DOCUMENT_NODE) {
    if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
      Fail("This operation can not be performed with a node of this type.");
    // The child is left out of the search, so the root element can be moved within its own
    // document.
    if (child->type == XML_ELEMENT_NODE)
      for (xmlNodePtr c = parent->children; c != nullptr; c = c->next)
        if (c->type == XML_ELEMENT_NODE && c != child)
          Fail("Only one top level element is allowed in an XML document.");
  }
}

}  // namespace

// ---- detail ----------------------------------------------------------------------------------

namespace xmldom_detail {

// Runs once per process. A second run would save GuardedLoader as the previous loader, and it
// would then call itself without end.
void EnsureLibraryInit() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    GPreviousLoader = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(GuardedLoader);
  });
}

// Remembers the policy in force, so scopes can nest. The policy belongs to the thread, so parses
// on other threads are not affected and the scope has to end on the thread it began on.
TBlockExternalLoads::TBlockExternalLoads(bool allowNamedDocuments) : FPrevious(GLoadPolicy) {
  EnsureLibraryInit();
  GLoadPolicy = allowNamedDocuments ? 2 : 1;
}
TBlockExternalLoads::~TBlockExternalLoads() { GLoadPolicy = FPrevious; }

// Runs when the last handle is gone, since each one shares the holder. The XPath context refers to
// the document and is freed before it.
TDocHolder::~TDocHolder() {
  Magic = 0;
  if (XPath != nullptr) xmlXPathFreeContext(XPath);
  if (Doc != nullptr) xmlFreeDoc(Doc);
  for (xmlDocPtr d : Retired) xmlFreeDoc(d);
}

// Takes ownership of doc. The XPath context belonged to the old document and is dropped; the next
// query makes a new one with the same namespaces. While the holder has handles the old document
// may still be in use, so it is kept in Retired until the holder ends.
void TDocHolder::SetDoc(xmlDocPtr doc) {
  if (Doc == doc) return;
  if (XPath != nullptr) {
    xmlXPathFreeContext(XPath);
    XPath = nullptr;
  }
  if (Doc != nullptr) {
    if (Handles > 0)
      Retired.push_back(Doc);
    else
      xmlFreeDoc(Doc);
  }
  Doc = doc;
  // The way back from a raw node to its holder, which HolderOf follows.
  if (Doc != nullptr) Doc->_private = this;
}

// Made at the first query and kept for later ones. Selection namespaces set before that are
// registered here; later changes reach it through SetSelectionNamespaces.
xmlXPathContextPtr TDocHolder::XPathContext() {
  if (XPath == nullptr) {
    XPath = xmlXPathNewContext(Doc);
    if (XPath == nullptr) throw std::bad_alloc();
    xmlXPathContextSetCache(XPath, 1, -1, 0);  // reuse XPath objects between evaluations
    for (auto& [prefix, uri] : Namespaces)
      xmlXPathRegisterNs(XPath, X(prefix.c_str()), X(uri.c_str()));
  }
  return XPath;
}

std::shared_ptr<TDocHolder> NewHolder(xmlDocPtr doc, bool freeThreaded) {
  // The holder has to be under a shared_ptr from the start, because MakeXMLNode calls
  // shared_from_this on it.
  auto holder = std::make_shared<TDocHolder>();
  holder->FreeThreaded = freeThreaded;
  holder->SetDoc(doc);
  return holder;
}

// Null for a node whose document has no holder. Magic tells a TDocHolder from another use of the
// _private field.
TDocHolder* HolderOf(xmlNodePtr node) noexcept {
  if (node == nullptr || node->doc == nullptr || node->doc->_private == nullptr) return nullptr;
  auto* holder = static_cast<TDocHolder*>(node->doc->_private);
  return holder->Magic == TDocHolder::KMagic ? holder : nullptr;
}

// libxml2 keeps the tree in UTF-8 whatever encoding the input had, so a new encoding name only
// affects how the document is written.
void PrepareDoc(xmlDocPtr doc) {
  // With an encoding set, the serialiser writes non-ASCII text as it is instead of character
  // references; our text is UTF-8.
  if (doc->encoding == nullptr || !xmlStrEqual(doc->encoding, X("UTF-8"))) {
    if (doc->encoding != nullptr) xmlFree(const_cast<xmlChar*>(doc->encoding));
    doc->encoding = xmlStrdup(X("UTF-8"));
  }
}

static bool IsXslt(xmlNsPtr ns) { return ns != nullptr && xmlStrEqual(ns->href, X(XSLTNamespace)); }

// Covers both forms of a stylesheet: a root in the XSLT namespace, and the simplified form, where
// an ordinary root carries the version attribute of that namespace.
static bool IsStylesheetRoot(xmlNodePtr root) {
  if (IsXslt(root->ns)) return true;
  for (xmlAttrPtr a = root->properties; a != nullptr; a = a->next)
    if (IsXslt(a->ns) && xmlStrEqual(a->name, X("version"))) return true;
  return false;
}

// Blanks inside an XSLT text element are kept. Otherwise xml:space on the element decides, and
// without it, or with a value other than preserve and default, the parent's setting goes on.
static bool ElementPreserves(xmlNodePtr elem, bool inherited) {
  if (IsXslt(elem->ns) && xmlStrEqual(elem->name, X("text"))) return true;
  for (xmlAttrPtr a = elem->properties; a != nullptr; a = a->next) {
    if (a->ns == nullptr || !xmlStrEqual(a->name, X("space")) ||
        !xmlStrEqual(a->ns->href, XML_XML_NAMESPACE))
      continue;
    xmlNodePtr v = a->children;
    if (v != nullptr && v->type == XML_TEXT_NODE && v->next == nullptr) {
      if (xmlStrEqual(v->content, X("preserve"))) return true;
      if (xmlStrEqual(v->content, X("default"))) return false;
    }
  }
  return inherited;
}

// Removes text nodes that hold only blanks, without recursion: preserve is a stack with one entry
// per open element. Stylesheets are left alone, as XSLT has its own rules for blank text.
void StripWhitespace(xmlDocPtr doc) {
  xmlNodePtr root = xmlDocGetRootElement(doc);
  if (root == nullptr || IsStylesheetRoot(root)) return;
  std::vector<char> preserve;
  preserve.reserve(64);
  preserve.push_back(ElementPreserves(root, false));
  xmlNodePtr parent = root;
  xmlNodePtr cur = root->children;
  while (true) {
    if (cur == nullptr) {
      // At the end of a child list the walk goes on after the parent, whose setting leaves the
      // stack; at the end of the root's list it is done.
      if (parent == root) break;
      cur = parent->next;
      parent = parent->parent;
      preserve.pop_back();
      continue;
    }
    // Read now, because cur may be freed below.
    xmlNodePtr next = cur->next;
    if (cur->type == XML_TEXT_NODE) {
      // Only text that is blank throughout goes: a line break between two elements is removed,
      // while the blanks around a word stay.
      if (!preserve.back() && IsBlank(cur->content)) {
        // unlink by hand: a text child of an element, nothing else refers to it yet
        if (cur->prev != nullptr)
          cur->prev->next = next;
        else
          parent->children = next;
        if (next != nullptr)
          next->prev = cur->prev;
        else
          parent->last = cur->prev;
        cur->parent = cur->next = cur->prev = nullptr;
        xmlFreeNode(cur);
      }
      cur = next;
    } else if (cur->type == XML_ELEMENT_NODE && cur->children != nullptr) {
      preserve.push_back(ElementPreserves(cur, preserve.back()));
      parent = cur;
      cur = cur->children;
    } else {
      cur = next;
    }
  }
}

xmlDocPtr ParseText(std::string_view text) {
  EnsureLibraryInit();
  // libxml2 takes the length as an int, so a larger size would not survive the cast.
  if (text.size() > static_cast<std::size_t>(INT_MAX))
    throw EXMLParseError("The document is too large.", 0, 0);
  const int options = ParseOptionsFor(text, false);
  TBlockExternalLoads block;
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (ctxt == nullptr) throw std::bad_alloc();
  // Naming UTF-8 here overrides an encoding in the XML declaration, which would be wrong for text
  // already held in UTF-8.
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), nullptr,
                                    "UTF-8", options);
  return FinishParse(ctxt, doc);
}

xmlDocPtr ParseFile(const std::string& path) {
  EnsureLibraryInit();
  // Read the bytes ourselves: a path is never a URL, and no decompression is attempted.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EXMLParseError("The system cannot locate the object specified.", 0, 0);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw EXMLParseError("The file could not be read.", 0, 0);
  if (bytes.size() > static_cast<std::size_t>(INT_MAX))
    throw EXMLParseError("The document is too large.", 0, 0);
  // No encoding is passed for a file, so libxml2 goes by its byte order mark or declaration, and
  // the check has to reckon with that too.
  const int options = ParseOptionsFor(bytes, true);
  TBlockExternalLoads block;
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (ctxt == nullptr) throw std::bad_alloc();
  // The path serves only as the document's name; the bytes come from memory.
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()),
                                    path.c_str(), nullptr, options);
  return FinishParse(ctxt, doc);
}

// A copied tree has to start without handles. Anything else in these fields would be read as a
// count and upset Release.
void ClearPrivate(xmlNodePtr top) {
  for (xmlNodePtr cur = top; cur != nullptr; cur = NextInSubtree(cur, top)) {
    cur->_private = nullptr;
    if (cur->type == XML_ELEMENT_NODE)
      for (xmlAttrPtr a = cur->properties; a != nullptr; a = a->next) {
        a->_private = nullptr;
        for (xmlNodePtr c = a->children; c != nullptr; c = c->next) c->_private = nullptr;
      }
  }
}

// libxml2 copies trees by recursion, so callers bound the depth here before a deep copy. This walk
// uses a counter instead of the stack: a top with a child and a grandchild reaches depth 2.
void CheckWalkDepth(xmlNodePtr top) {
  std::size_t depth = 0;
  for (xmlNodePtr cur = top; cur != nullptr;) {
    if (cur->children != nullptr && cur->type != XML_ENTITY_REF_NODE && cur->type != XML_DTD_NODE) {
      if (++depth > KMostWalkDepth)
        throw EXMLError("Elements are nested more than " + std::to_string(KMostWalkDepth) + " levels deep.");
      cur = cur->children;
      continue;
    }
    // Climbs past the nodes that were last in their lists, taking back one level for each.
    while (cur != top && cur->next == nullptr) {
      cur = cur->parent;
      --depth;
    }
    cur = cur == top ? nullptr : cur->next;
  }
}

// Cuts node from its tree and settles its fate. Without handles it is freed at once, and the
// caller must not touch it again. Otherwise it lives on, with namespaces that no longer depend on
// the old tree, until Release frees it.
void DetachSubtree(TDocHolder* holder, xmlNodePtr node) {
  xmlUnlinkNode(node);
  // Release looks for detached trees only when this is set, which spares documents that are merely
  // read the climb and the search.
  if (holder != nullptr) holder->MayHaveDetached = true;
  bool handles = node->type == XML_ATTRIBUTE_NODE
                     ? AttrHasHandles(reinterpret_cast<xmlAttrPtr>(node))
                     : SubtreeHasHandles(node);
  if (!handles)
    xmlFreeNode(node);
  else
    MakeNamespacesSelfContained(node);
}

}  // namespace xmldom_detail

// ---- EXMLParseError --------------------------------------------------------------------------

EXMLParseError::EXMLParseError(std::string reason, int line, int column)
    : EXMLError("Cannot load XML: " + reason + "; line " + std::to_string(line) + ", col " +
                std::to_string(column)),
      FReason(std::move(reason)),
      FLine(line),
      FColumn(column) {}

// ---- TXMLNode --------------------------------------------------------------------------------

TXMLNode::TXMLNode(std::shared_ptr<TDocHolder> holder, _xmlNode* node) noexcept
    : FHolder(std::move(holder)), FNode(node) {
  // A document is stored as a null FNode. Such a handle means the holder's current document, so it
  // follows when a load replaces it, and the document's _private field is not taken for a counter.
  if (FHolder == nullptr)
    FNode = nullptr;
  else if (FNode != nullptr && IsDocType(FNode->type))
    FNode = nullptr;
  Acquire();
}

TXMLNode::TXMLNode(const TXMLNode& other) noexcept : FHolder(other.FHolder), FNode(other.FNode) {
  Acquire();
}

// The count moves along with the pointer, so no counter changes. other has to lose its node, or
// its destructor would count down once more.
TXMLNode::TXMLNode(TXMLNode&& other) noexcept
    : FHolder(std::move(other.FHolder)), FNode(other.FNode) {
  other.FNode = nullptr;
}

TXMLNode& TXMLNode::operator=(const TXMLNode& other) noexcept {
  if (this != &other) {
    // The copy counts the new node before the old one is released. If both lie in the same
    // detached tree, releasing first could free the node about to be assigned.
    TXMLNode copy(other);
    *this = std::move(copy);
  }
  return *this;
}

TXMLNode& TXMLNode::operator=(TXMLNode&& other) noexcept {
  if (this != &other) {
    // other still holds its own count at this point, so a tree the two share survives this
    // release.
    Release();
    FHolder = std::move(other.FHolder);
    FNode = other.FNode;
    other.FNode = nullptr;
  }
  return *this;
}

TXMLNode::~TXMLNode() { Release(); }

void TXMLNode::Clear() noexcept { Release(); }

// Two counters are kept: the node's own tells whether a detached tree can be freed, the holder's
// whether a replaced document can.
void TXMLNode::Acquire() noexcept {
  if (FNode != nullptr) {
    ++HandleCount(FNode);
    ++FHolder->Handles;
  }
}

// FHolder is given up last, because that may free the document, which the nodes still need while
// they are being freed.
void TXMLNode::Release() noexcept {
  if (FNode != nullptr) {
    --FHolder->Handles;
    if (--HandleCount(FNode) == 0 && FHolder->MayHaveDetached) TryFreeDetached(FNode);
    FNode = nullptr;
  }
  FHolder.reset();
}

// Gives the node, the holder's current document when FNode is null, or null for an empty handle.
// The cast works because xmlDoc starts with the same fields as xmlNode; the later ones differ, so
// the type is checked before ns, properties or content is read.
_xmlNode* TXMLNode::Raw() const noexcept {
  if (FNode != nullptr) return FNode;
  if (FHolder != nullptr) return reinterpret_cast<xmlNodePtr>(FHolder->Doc);
  return nullptr;
}

DOMNodeType TXMLNode::NodeType() const {
  xmlNodePtr n = Raw();
  if (n == nullptr) return NODE_INVALID;
  switch (n->type) {
    case XML_ELEMENT_NODE: return NODE_ELEMENT;
    case XML_ATTRIBUTE_NODE: return NODE_ATTRIBUTE;
    case XML_TEXT_NODE: return NODE_TEXT;
    case XML_CDATA_SECTION_NODE: return NODE_CDATA_SECTION;
    case XML_ENTITY_REF_NODE: return NODE_ENTITY_REFERENCE;
    case XML_ENTITY_NODE:
    case XML_ENTITY_DECL: return NODE_ENTITY;
    case XML_PI_NODE: return NODE_PROCESSING_INSTRUCTION;
    case XML_COMMENT_NODE: return NODE_COMMENT;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: return NODE_DOCUMENT;
    case XML_DOCUMENT_TYPE_NODE:
    case XML_DTD_NODE: return NODE_DOCUMENT_TYPE;
    case XML_DOCUMENT_FRAG_NODE: return NODE_DOCUMENT_FRAGMENT;
    case XML_NOTATION_NODE: return NODE_NOTATION;
    default: return NODE_INVALID;
  }
}

// Elements and attributes give the name as it would be written, such as p:item. The last case
// gives a processing instruction its target.
std::string TXMLNode::NodeName() const {
  xmlNodePtr n = Raw();
  if (n == nullptr) return {};
  switch (n->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
      if (n->ns != nullptr && n->ns->prefix != nullptr)
        return std::string(Z(n->ns->prefix)) + ":" + Z(n->name);
      return Z(n->name);
    case XML_TEXT_NODE: return "#text";
    case XML_CDATA_SECTION_NODE: return "#cdata-section";
    case XML_COMMENT_NODE: return "#comment";
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: return "#document";
    case XML_DOCUMENT_FRAG_NODE: return "#document-fragment";
    default: return n->name != nullptr ? Z(n->name) : "";
  }
}

std::string TXMLNode::BaseName() const {
  xmlNodePtr n = Raw();
  if (n == nullptr) return {};
  if (n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE) {
    std::string_view name = Z(n->name);
    // An element made as p:item without a URI has the whole text as its name, so the prefix is cut
    // off here and item is returned.
    if (n->ns == nullptr) {
      auto colon = name.find(':');
      if (colon != std::string_view::npos) return std::string(name.substr(colon + 1));
    }
    return std::string(name);
  }
  if (n->type == XML_PI_NODE) return Z(n->name);
  return {};
}

// The counterpart of BaseName: a name p:item without a namespace gives p. With a namespace its own
// prefix counts, which is empty for a default one.
std::string TXMLNode::Prefix() const {
  xmlNodePtr n = Raw();
  if (n == nullptr || (n->type != XML_ELEMENT_NODE && n->type != XML_ATTRIBUTE_NODE)) return {};
  if (n->ns != nullptr) return n->ns->prefix != nullptr ? Z(n->ns->prefix) : "";
  std::string_view name = Z(n->name);
  auto colon = name.find(':');
  return colon != std::string_view::npos ? std::string(name.substr(0, colon)) : std::string();
}

std::string TXMLNode::NamespaceURI() const {
  xmlNodePtr n = Raw();
  if (n == nullptr || (n->type != XML_ELEMENT_NODE && n->type != XML_ATTRIBUTE_NODE)) return {};
  return n->ns != nullptr && n->ns->href != nullptr ? Z(n->ns->href) : "";
}

// Joins the text of all descendants and trims the outer blanks. An element with the text ' x '
// followed by a child holding 'y' gives 'x y'. NodeValue returns text untrimmed.
std::string TXMLNode::Text() const {
  xmlNodePtr n = Raw();
  if (n == nullptr) return {};
  switch (n->type) {
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: return n->content != nullptr ? Z(n->content) : "";
    case XML_ATTRIBUTE_NODE:
      return TrimBlanks(AttrValue(reinterpret_cast<xmlAttrPtr>(n)));
    default: break;
  }
  std::string text = TakeXmlString(xmlNodeGetContent(n));
  // Only elements carry xml:space, so other nodes ask their parent; libxml2 then searches upwards
  // for the nearest setting.
  xmlNodePtr scope = n->type == XML_ELEMENT_NODE ? n : n->parent;
  if (scope != nullptr && scope->type == XML_ELEMENT_NODE && xmlNodeGetSpacePreserve(scope) == 1)
    return text;
  return TrimBlanks(std::move(text));
}

// Replaces all children, elements included, by a single text node, or by nothing when text is
// empty. The text is taken as characters and not parsed as markup. Other node types get it as
// their value.
void TXMLNode::SetText(std::string_view text) const {
  xmlNodePtr n = RequireNode(*this);
  switch (n->type) {
    case XML_ELEMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE: {
      RemoveChildrenOf(FHolder.get(), n);
      if (!text.empty()) {
        xmlNodePtr t = xmlNewDocTextLen(n->doc, X(text.data()), static_cast<int>(text.size()));
        if (t == nullptr) throw std::bad_alloc();
        LinkBefore(n, nullptr, t);
      }
      return;
    }
    case XML_DOCUMENT_NODE: Fail("This operation can not be performed with a node of this type.");
    default: SetNodeValue(text);
  }
}

std::string TXMLNode::NodeValue() const {
  xmlNodePtr n = Raw();
  if (n == nullptr) return {};
  switch (n->type) {
    case XML_ATTRIBUTE_NODE: return AttrValue(reinterpret_cast<xmlAttrPtr>(n));
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: return n->content != nullptr ? Z(n->content) : "";
    default: return {};
  }
}

void TXMLNode::SetNodeValue(std::string_view value) const {
  xmlNodePtr n = RequireNode(*this);
  switch (n->type) {
    case XML_ATTRIBUTE_NODE:
      SetAttrText(FHolder.get(), reinterpret_cast<xmlAttrPtr>(n), value);
      return;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
      // The length is passed along, so value does not have to end in a NUL.
      xmlNodeSetContentLen(n, X(value.data()), static_cast<int>(value.size()));
      return;
    default: Fail("This operation can not be performed with a node of this type.");
  }
}

std::string TXMLNode::Xml() const {
  xmlNodePtr n = Raw();
  if (n == nullptr) return {};
  // A document is written child by child, which leaves out the XML declaration and puts a line end
  // after each top-level node. A fragment below is written the same way without line ends.
  if (IsDocType(n->type)) {
    std::string result;
    for (xmlNodePtr c = n->children; c != nullptr; c = c->next) {
      result += c->type == XML_ELEMENT_NODE ? ElementXml(c) : DumpNode(n->doc, c);
      result += "\r\n";
    }
    return result;
  }
  if (n->type == XML_ELEMENT_NODE) return ElementXml(n);
  if (n->type == XML_DOCUMENT_FRAG_NODE) {
    std::string result;
    for (xmlNodePtr c = n->children; c != nullptr; c = c->next)
      result += c->type == XML_ELEMENT_NODE ? ElementXml(c) : DumpNode(n->doc, c);
    return result;
  }
  std::string result = DumpNode(n->doc, n);
  // libxml2 writes an attribute with the blank that separates it inside a tag; alone it should
  // start with its name.
  if (n->type == XML_ATTRIBUTE_NODE && !result.empty() && result[0] == ' ') result.erase(0, 1);
  return result;
}

// In the DOM an attribute has an owner and no parent, so it gives an empty handle here and its
// element through OwnerElement.
TXMLNode TXMLNode::ParentNode() const {
  xmlNodePtr n = Raw();
  if (n == nullptr || n->type == XML_ATTRIBUTE_NODE || n->parent == nullptr) return {};
  return TXMLNode(FHolder, n->parent);
}

TXMLNode TXMLNode::OwnerElement() const {
  xmlNodePtr n = Raw();
  if (n == nullptr || n->type != XML_ATTRIBUTE_NODE || n->parent == nullptr) return {};
  return TXMLNode(FHolder, n->parent);
}

// The children of an entity reference belong to the entity's declaration, so they are hidden here
// and in the other child functions.
TXMLNode TXMLNode::FirstChild() const {
  xmlNodePtr n = Raw();
  if (n == nullptr || n->children == nullptr || n->type == XML_ENTITY_REF_NODE) return {};
  return TXMLNode(FHolder, n->children);
}

TXMLNode TXMLNode::LastChild() const {
  xmlNodePtr n = Raw();
  if (n == nullptr || n->last == nullptr || n->type == XML_ENTITY_REF_NODE) return {};
  return TXMLNode(FHolder, n->last);
}

// libxml2 chains attributes through the same next field, but in the DOM they are not siblings.
TXMLNode TXMLNode::NextSibling() const {
  xmlNodePtr n = Raw();
  if (n == nullptr || n->type == XML_ATTRIBUTE_NODE || n->next == nullptr) return {};
  return TXMLNode(FHolder, n->next);
}

TXMLNode TXMLNode::PreviousSibling() const {
  xmlNodePtr n = Raw();
  if (n == nullptr || n->type == XML_ATTRIBUTE_NODE || n->prev == nullptr) return {};
  return TXMLNode(FHolder, n->prev);
}

bool TXMLNode::HasChildNodes() const {
  xmlNodePtr n = Raw();
  return n != nullptr && n->children != nullptr && n->type != XML_ENTITY_REF_NODE;
}

// A snapshot: later changes to the tree do not alter the list, and its handles keep removed nodes
// alive. Nodes can therefore be removed while looping over it.
TXMLNodeList TXMLNode::ChildNodes() const {
  std::vector<TXMLNode> nodes;
  xmlNodePtr n = Raw();
  if (n != nullptr && n->type != XML_ENTITY_REF_NODE)
    for (xmlNodePtr c = n->children; c != nullptr; c = c->next) nodes.push_back(TXMLNode(FHolder, c));
  return TXMLNodeList(std::move(nodes));
}

// Namespace declarations are not among them, because libxml2 keeps those in nsDef and not with the
// attributes.
TXMLNodeList TXMLNode::Attributes() const {
  std::vector<TXMLNode> nodes;
  xmlNodePtr n = Raw();
  if (n != nullptr && n->type == XML_ELEMENT_NODE)
    for (xmlAttrPtr a = n->properties; a != nullptr; a = a->next)
      nodes.push_back(TXMLNode(FHolder, reinterpret_cast<xmlNodePtr>(a)));
  return TXMLNodeList(std::move(nodes));
}

TXMLDocument TXMLNode::OwnerDocument() const {
  if (FHolder == nullptr) return {};
  return TXMLDocument(FHolder);
}

namespace {

// Selections compiled once per thread by their text: the same selection made for every
// recipient of a mail or every row of a list is not parsed again. An expression keeps its
// prefixes as names (they are looked up in the context's namespaces when it runs), so one
// compiled form serves every document; it is compiled without a name dictionary, which would
// tie it to one document.
class TCompiledXPaths {
public:
  ~TCompiledXPaths() { Clear(); }
  // The compiled form, or null when the text does not compile (the caller then evaluates it
  // as text, which reports the error).
  xmlXPathCompExprPtr Find(xmlXPathContextPtr ctx, const std::string& expr) {
    const auto found = FMap.find(expr);
    if (found != FMap.end()) return found->second;
    if (ctx->dict != nullptr) return nullptr;
    xmlXPathCompExprPtr compiled = xmlXPathCtxtCompile(ctx, X(expr.c_str()));
    if (compiled == nullptr) return nullptr;
    // A full table is emptied as a whole, which bounds its size without tracking use. The pointer
    // returned belongs to the table and a later Find may free it, so it has to be used right away.
    if (FMap.size() >= kMostKept) Clear();
    FMap.emplace(expr, compiled);
    return compiled;
  }

private:
  static constexpr size_t kMostKept = 512;
  void Clear() {
    for (auto& [text, compiled] : FMap) xmlXPathFreeCompExpr(compiled);
    FMap.clear();
  }
  std::unordered_map<std::string, xmlXPathCompExprPtr> FMap;
};

// Returns a node set that the caller must free, or throws. The context is shared by all queries of
// the holder, so what belongs to one query is set before it and cleared after it.
xmlXPathObjectPtr EvalXPath(TDocHolder* holder, xmlNodePtr context, std::string_view xpath) {
  xmlXPathContextPtr ctx = holder->XPathContext();
  TErrorCapture capture;
  // The node's own document and not the holder's current one: the node may belong to a document
  // that has since been replaced.
  ctx->doc = context->doc;
  ctx->node = context;
  ctx->error = CaptureStructuredError;
  ctx->userData = &capture;
  // -1 means no position or size is set, so nothing is carried over from an earlier query.
  ctx->contextSize = -1;
  ctx->proximityPosition = -1;
  std::string expr(xpath);
  thread_local TCompiledXPaths compiledXPaths;
  xmlXPathObjectPtr result = nullptr;
  if (xmlXPathCompExprPtr compiled = compiledXPaths.Find(ctx, expr)) {
    result = xmlXPathCompiledEval(compiled, ctx);
  } else {
    // The failed compilation may already have recorded an error; the evaluation starts with a
    // clean record and reports its own.
    capture = TErrorCapture();
    result = xmlXPathEval(X(expr.c_str()), ctx);
  }
  // capture ends with this call while the context lives on, so the pointers go before any of the
  // exits below.
  ctx->error = nullptr;
  ctx->userData = nullptr;
  ctx->node = nullptr;
  if (result == nullptr || capture.Failed) {
    // An error can be recorded although a result came back, and that result still has to be freed.
    if (result != nullptr) xmlXPathFreeObject(result);
    throw EXMLError(capture.Failed ? capture.Message : "Invalid XPath expression: " + expr);
  }
  // An expression such as count(a) gives a number, which cannot become a node handle.
  if (result->type != XPATH_NODESET) {
    xmlXPathFreeObject(result);
    throw EXMLError("Expression does not return a DOM node.");
  }
  return result;
}

// Namespace entries in a node set are namespace records belonging to the result and not nodes of
// the tree, so they cannot carry a handle count.
bool Selectable(xmlNodePtr n) { return n != nullptr && n->type != XML_NAMESPACE_DECL; }

}  // namespace

TXMLNode TXMLNode::SelectSingleNode(std::string_view xpath) const {
  xmlNodePtr n = RequireNode(*this);
  xmlXPathObjectPtr r = EvalXPath(FHolder.get(), n, xpath);
  TXMLNode found;
  if (r->nodesetval != nullptr)
    for (int i = 0; i < r->nodesetval->nodeNr; ++i)
      if (Selectable(r->nodesetval->nodeTab[i])) {
        found = TXMLNode(FHolder, r->nodesetval->nodeTab[i]);
        break;
      }
  // Frees the set and not the tree nodes in it, so the handle taken from it stays good.
  xmlXPathFreeObject(r);
  return found;
}

TXMLNodeList TXMLNode::SelectNodes(std::string_view xpath) const {
  xmlNodePtr n = RequireNode(*this);
  xmlXPathObjectPtr r = EvalXPath(FHolder.get(), n, xpath);
  std::vector<TXMLNode> nodes;
  // An empty result may come without a node table; the list is then empty too.
  if (r->nodesetval != nullptr) {
    nodes.reserve(static_cast<std::size_t>(r->nodesetval->nodeNr));
    for (int i = 0; i < r->nodesetval->nodeNr; ++i)
      if (Selectable(r->nodesetval->nodeTab[i]))
        nodes.push_back(TXMLNode(FHolder, r->nodesetval->nodeTab[i]));
  }
  xmlXPathFreeObject(r);
  return TXMLNodeList(std::move(nodes));
}

namespace {

// The node to insert for child: child itself (same document) or a copy (other document).
TXMLNode Insertable(const TXMLNode& parent, const TXMLNode& child) {
  // A node of another document cannot be linked in directly, because its owner and doc pointer are
  // those of its own document. The original stays where it is, and the caller goes on with the
  // copy.
  xmlNodePtr p = parent.Raw();
  xmlNodePtr c = RequireNode(child);
  if (c->doc == p->doc) return child;
  if (IsDocType(c->type)) Fail("This operation can not be performed with a node of this type.");
  xmldom_detail::CheckWalkDepth(c);
  xmlNodePtr copy = xmlDocCopyNode(c, p->doc, 1);
  if (copy == nullptr) throw std::bad_alloc();
  xmldom_detail::ClearPrivate(copy);
  auto* holder = xmldom_detail::HolderOf(p);
  // The copy is detached until it is linked. If a later check throws, this lets the handle's
  // Release free it.
  holder->MayHaveDetached = true;
  return MakeXMLNode(copy);
}

}  // namespace

// An empty refChild means the end of the list. The returned handle is the node that was inserted,
// which is a copy when child came from another document.
TXMLNode TXMLNode::InsertBefore(const TXMLNode& child, const TXMLNode& refChild) const {
  xmlNodePtr p = RequireNode(*this);
  xmlNodePtr ref = refChild.Raw();
  if (ref != nullptr && ref->parent != p)
    Fail("Insert position node must be a child of the node to insert under.");
  TXMLNode node = Insertable(*this, child);
  xmlNodePtr c = node.Raw();
  // Putting a node before itself leaves the tree as it is.
  if (c == ref) return node;
  CheckInsertable(p, c);
  if (c->type == XML_DOCUMENT_FRAG_NODE) {
    // The children leave the fragment from the front and each goes before the same ref, so a and b
    // before x give a, b, x. The fragment is empty afterwards.
    while (c->children != nullptr) {
      xmlNodePtr first = c->children;
      // Checked for each child anew, so the second of two elements fails when p is a document.
      CheckInsertable(p, first);
      xmlUnlinkNode(first);
      LinkBefore(p, ref, first);
    }
    return node;
  }
  if (c->parent != nullptr) {
    xmlUnlinkNode(c);
    // Needed within one document too: the new place may lie outside the element that declares the
    // node's prefixes.
    MakeNamespacesSelfContained(c);
  }
  LinkBefore(p, ref, c);
  return node;
}

TXMLNode TXMLNode::AppendChild(const TXMLNode& child) const { return InsertBefore(child, TXMLNode()); }

TXMLNode TXMLNode::RemoveChild(const TXMLNode& child) const {
  xmlNodePtr p = RequireNode(*this);
  xmlNodePtr c = RequireNode(child);
  if (c->parent != p || c->type == XML_ATTRIBUTE_NODE)
    Fail("The parameter node is not a child of this node.");
  // The child argument is a handle itself, so the subtree is kept and can be returned.
  xmldom_detail::DetachSubtree(FHolder.get(), c);
  return child;
}

TXMLNode TXMLNode::ReplaceChild(const TXMLNode& newChild, const TXMLNode& oldChild) const {
  xmlNodePtr p = RequireNode(*this);
  xmlNodePtr old = RequireNode(oldChild);
  if (old->parent != p || old->type == XML_ATTRIBUTE_NODE)
    Fail("The parameter node is not a child of this node.");
  if (newChild.Raw() == old) return oldChild;
  // Inserted before the old child is cut, so that a refused insertion leaves the old child in
  // place.
  InsertBefore(newChild, oldChild);
  xmldom_detail::DetachSubtree(FHolder.get(), old);
  return oldChild;
}

// The value 1 copies the whole subtree, 2 the node with its attributes and namespaces but without
// children. The depth check is needed only for the first.
TXMLNode TXMLNode::CloneNode(bool deep) const {
  xmlNodePtr n = RequireNode(*this);
  if (IsDocType(n->type)) return TXMLDocument::FromNode(*this).CloneDocument();
  if (deep) xmldom_detail::CheckWalkDepth(n);
  xmlNodePtr copy = xmlDocCopyNode(n, n->doc, deep ? 1 : 2);
  if (copy == nullptr) throw std::bad_alloc();
  xmldom_detail::ClearPrivate(copy);
  // A copy has no parent, so Release has to be able to find and free it.
  FHolder->MayHaveDetached = true;
  return TXMLNode(FHolder, copy);
}

// This handle points to the node, so the cut does not free it. A document or a node that is
// already detached is returned unchanged.
TXMLNode TXMLNode::Detach() const {
  xmlNodePtr n = Raw();
  if (n == nullptr || IsDocType(n->type)) return *this;
  if (n->parent != nullptr) xmldom_detail::DetachSubtree(FHolder.get(), n);
  return *this;
}

// A missing and an empty attribute both give an empty string; HasAttribute tells them apart.
std::string TXMLNode::GetAttribute(std::string_view name) const {
  xmlNodePtr n = FNode;
  if (n == nullptr || n->type != XML_ELEMENT_NODE) return {};
  if (xmlAttrPtr a = FindAttr(n, name)) return AttrValue(a);
  std::string_view prefix;
  // Namespace declarations are looked up in nsDef, so xmlns:p gives the URI of p if this very
  // element declares it. HasAttribute and GetAttributeNode see real attributes only.
  if (IsXmlnsName(name, prefix)) {
    for (xmlNsPtr d = n->nsDef; d != nullptr; d = d->next)
      if ((d->prefix == nullptr && prefix.empty()) ||
          (d->prefix != nullptr && EqualsZ(d->prefix, prefix)))
        return Z(d->href);
  }
  return {};
}

bool TXMLNode::HasAttribute(std::string_view name) const noexcept {
  xmlNodePtr n = FNode;
  return n != nullptr && n->type == XML_ELEMENT_NODE && FindAttr(n, name) != nullptr;
}

TXMLNode TXMLNode::GetAttributeNode(std::string_view name) const {
  xmlNodePtr n = FNode;
  if (n == nullptr || n->type != XML_ELEMENT_NODE) return {};
  if (xmlAttrPtr a = FindAttr(n, name)) return TXMLNode(FHolder, reinterpret_cast<xmlNodePtr>(a));
  return {};
}

// An attribute that exists keeps its node, so handles to it see the new value. A namespace
// declaration has no node to point to, so an empty handle is returned for it.
TXMLNode TXMLNode::SetAttribute(std::string_view name, std::string_view value) const {
  xmlNodePtr n = FNode;
  if (n == nullptr || n->type != XML_ELEMENT_NODE)
    Fail("This operation can only be performed on an element.");
  if (name.empty()) Fail("An attribute needs a name.");
  xmlAttrPtr a = FindAttr(n, name);
  if (a != nullptr) {
    SetAttrText(FHolder.get(), a, value);
    return TXMLNode(FHolder, reinterpret_cast<xmlNodePtr>(a));
  }
  std::string_view xmlnsPrefix;
  if (IsXmlnsName(name, xmlnsPrefix)) {
    // A namespace declaration, not an attribute.
    std::string uri(value);
    for (xmlNsPtr d = n->nsDef; d != nullptr; d = d->next)
      if ((d->prefix == nullptr && xmlnsPrefix.empty()) ||
          (d->prefix != nullptr && EqualsZ(d->prefix, xmlnsPrefix))) {
        // Names refer to the declaration and not to its text, so all that use it move to the new
        // URI at once.
        if (d->href != nullptr) xmlFree(const_cast<xmlChar*>(d->href));
        d->href = xmlStrdup(X(uri.c_str()));
        return {};
      }
    if (xmlnsPrefix.empty())
      xmlNewNs(n, X(uri.c_str()), nullptr);
    else
      xmlNewNs(n, X(uri.c_str()), TNameZ(xmlnsPrefix).Get());
    return {};
  }
  xmlNsPtr ns = nullptr;
  std::string_view local = name;
  auto colon = name.find(':');
  // With p declared in scope, p:id becomes id in that namespace. If p is unknown, the whole p:id
  // stays as the name.
  if (colon != std::string_view::npos && colon > 0) {
    TNameZ prefix(name.substr(0, colon));
    ns = xmlSearchNs(n->doc, n, prefix.Get());
    if (ns != nullptr) local = name.substr(colon + 1);
  }
  // Created without a value, which is added below as a text node by its length, since value need
  // not end in a NUL.
  a = xmlNewNsProp(n, ns, TNameZ(local).Get(), nullptr);
  if (a == nullptr) throw std::bad_alloc();
  xmlNodePtr text = xmlNewDocTextLen(n->doc, X(value.data()), static_cast<int>(value.size()));
  if (text == nullptr) throw std::bad_alloc();
  LinkBefore(reinterpret_cast<xmlNodePtr>(a), nullptr, text);
  return TXMLNode(FHolder, reinterpret_cast<xmlNodePtr>(a));
}

void TXMLNode::RemoveAttribute(std::string_view name) const {
  xmlNodePtr n = FNode;
  if (n == nullptr || n->type != XML_ELEMENT_NODE) return;
  xmlAttrPtr a = FindAttr(n, name);
  if (a == nullptr) return;
  // An attribute with handles is cut off and lives on; without any, libxml2 unlinks and frees it
  // in one step.
  if (AttrHasHandles(a))
    xmldom_detail::DetachSubtree(FHolder.get(), reinterpret_cast<xmlNodePtr>(a));
  else
    xmlRemoveProp(a);
}

TXMLNode TXMLNodeList::Item(int index) const {
  if (index < 0 || index >= Length()) return {};
  return FNodes[static_cast<std::size_t>(index)];
}

// ---- TXMLDocument ----------------------------------------------------------------------------

TXMLDocument::TXMLDocument(std::shared_ptr<TDocHolder> holder) noexcept
    : TXMLNode(std::move(holder), nullptr) {}

TXMLDocument TXMLDocument::Create(bool freeThreaded) {
  xmldom_detail::EnsureLibraryInit();
  xmlDocPtr doc = xmlNewDoc(X("1.0"));
  if (doc == nullptr) throw std::bad_alloc();
  xmldom_detail::PrepareDoc(doc);
  return TXMLDocument(xmldom_detail::NewHolder(doc, freeThreaded));
}

// Shares the holder and copies nothing, so both handles see the same document. Any other node
// gives an empty one.
TXMLDocument TXMLDocument::FromNode(const TXMLNode& node) {
  xmlNodePtr n = node.Raw();
  if (n == nullptr || !IsDocType(n->type)) return {};
  return TXMLDocument(node.Holder());
}

bool TXMLDocument::FreeThreaded() const { return FHolder != nullptr && FHolder->FreeThreaded; }

_xmlDoc* TXMLDocument::RawDoc() const noexcept { return FHolder != nullptr ? FHolder->Doc : nullptr; }

// On a parse error the document is emptied before the error is passed on, so the old content is
// not mistaken for the new.
void TXMLDocument::LoadXML(std::string_view text) {
  if (FHolder == nullptr) *this = Create();
  xmlDocPtr doc;
  try {
    doc = xmldom_detail::ParseText(text);
  } catch (...) {
    Clear();
    throw;
  }
  // Other document handles that share this holder see the new content too, while handles to old
  // nodes stay usable.
  FHolder->SetDoc(doc);
}

// Takes the same course as LoadXML, including the empty document after a failure.
void TXMLDocument::Load(const std::string& path) {
  if (FHolder == nullptr) *this = Create();
  xmlDocPtr doc;
  try {
    doc = xmldom_detail::ParseFile(path);
  } catch (...) {
    Clear();
    throw;
  }
  FHolder->SetDoc(doc);
}

// Empties the document but keeps the holder, so document handles and selection namespaces stay in
// use. Nodes with handles live on detached.
void TXMLDocument::Clear() {
  if (FHolder == nullptr) return;
  xmlNodePtr d = reinterpret_cast<xmlNodePtr>(FHolder->Doc);
  while (d->children != nullptr) xmldom_detail::DetachSubtree(FHolder.get(), d->children);
  // The document type went with the children, and libxml2 would still reach it through these two
  // fields.
  FHolder->Doc->intSubset = nullptr;
  FHolder->Doc->extSubset = nullptr;
}

TXMLNode TXMLDocument::DocumentElement() const {
  if (FHolder == nullptr) return {};
  xmlNodePtr root = xmlDocGetRootElement(FHolder->Doc);
  if (root == nullptr) return {};
  return TXMLNode(FHolder, root);
}

TXMLNode TXMLDocument::SetDocumentElement(const TXMLNode& element) const {
  if (FHolder == nullptr) Fail("The document is empty.");
  TXMLNode old = DocumentElement();
  if (old.IsSameNode(element)) return old;
  xmlNodePtr e = RequireNode(element);
  if (e->type != XML_ELEMENT_NODE) Fail("This operation can only be performed on an element.");
  // The new element may come from another document (then it is copied) or from this one.
  TXMLNode node = Insertable(*this, element);
  // The old root has to go first, because AppendChild refuses a second top-level element. The
  // handle old keeps it from being freed at the cut.
  if (!old.IsEmpty()) xmldom_detail::DetachSubtree(FHolder.get(), old.Raw());
  AppendChild(node);
  return DocumentElement();
}

namespace {

// p:item gives p and item. Without a colon, or with one in first place, the prefix is empty and
// the whole text is the name.
std::pair<std::string, std::string> SplitQName(std::string_view qname) {
  auto colon = qname.find(':');
  if (colon == std::string_view::npos || colon == 0) return {std::string(), std::string(qname)};
  return {std::string(qname.substr(0, colon)), std::string(qname.substr(colon + 1))};
}

void CheckName(std::string_view name) {
  if (name.empty()) Fail("An element needs a name.");
  std::string z(name);
  // Returns 0 for a valid qualified name, which has at most one colon with a name on either side.
  if (xmlValidateQName(X(z.c_str()), 0) != 0) Fail("This name may not contain the character.");
}

}  // namespace

TXMLNode TXMLDocument::CreateElement(std::string_view qualifiedName,
                                     std::string_view namespaceURI) const {
  if (FHolder == nullptr) Fail("The document is empty.");
  CheckName(qualifiedName);
  xmlNodePtr e;
  // Without a URI the whole qualified name, prefix included, becomes the node's name; Prefix and
  // BaseName split it at the colon again.
  if (namespaceURI.empty()) {
    e = xmlNewDocNode(FHolder->Doc, nullptr, TNameZ(qualifiedName).Get(), nullptr);
    if (e == nullptr) throw std::bad_alloc();
  } else {
    auto [prefix, local] = SplitQName(qualifiedName);
    e = xmlNewDocNode(FHolder->Doc, nullptr, X(local.c_str()), nullptr);
    if (e == nullptr) throw std::bad_alloc();
    std::string uri(namespaceURI);
    // The element has no ancestors yet from which it could take a namespace, so it declares its
    // own.
    e->ns = xmlNewNs(e, X(uri.c_str()), prefix.empty() ? nullptr : X(prefix.c_str()));
  }
  // A new node starts outside the tree. Without this flag Release would not free it if it is never
  // inserted.
  FHolder->MayHaveDetached = true;
  return TXMLNode(FHolder, e);
}

// Creates and links in one step. Unlike CreateElement it can use a declaration already in scope,
// which avoids repeating xmlns on each child.
TXMLNode TXMLDocument::AppendNewElement(const TXMLNode& parent, std::string_view qualifiedName,
                                        std::string_view namespaceURI) const {
  xmlNodePtr p = RequireNode(parent);
  CheckName(qualifiedName);
  xmlNodePtr e;
  if (namespaceURI.empty()) {
    e = xmlNewDocNode(p->doc, nullptr, TNameZ(qualifiedName).Get(), nullptr);
    if (e == nullptr) throw std::bad_alloc();
    CheckInsertable(p, e);
    LinkBefore(p, nullptr, e);
  } else {
    auto [prefix, local] = SplitQName(qualifiedName);
    e = xmlNewDocNode(p->doc, nullptr, X(local.c_str()), nullptr);
    if (e == nullptr) throw std::bad_alloc();
    // No handle knows the element yet, so it has to be freed here when the check refuses it.
    try {
      CheckInsertable(p, e);
    } catch (...) {
      xmlFreeNode(e);
      throw;
    }
    LinkBefore(p, nullptr, e);
    std::string uri(namespaceURI);
    const xmlChar* pfx = prefix.empty() ? nullptr : X(prefix.c_str());
    // Searched after linking, so the ancestors' declarations are seen. If the prefix is bound to
    // another URI there, the element gets a declaration of its own.
    xmlNsPtr ns = xmlSearchNs(p->doc, e, pfx);
    if (ns == nullptr || !xmlStrEqual(ns->href, X(uri.c_str()))) ns = xmlNewNs(e, X(uri.c_str()), pfx);
    e->ns = ns;
  }
  return MakeXMLNode(e);
}

// Builds below parent on raw nodes, without a handle for each. FParent keeps the tree alive
// meanwhile, and FCurrent is the open element that Open and Attribute work on.
TXMLChildBuilder::TXMLChildBuilder(const TXMLNode& parent) : FParent(parent), FCurrent(parent.Raw()) {
  if (FCurrent == nullptr || FCurrent->type != XML_ELEMENT_NODE)
    Fail("This operation can only be performed on an element.");
  // Names from a dictionary of the document: no allocation per element and attribute name. It
  // goes with the document; libxml2 frees names it does not own as before.
  xmlDocPtr doc = FCurrent->doc;
  if (doc != nullptr && doc->dict == nullptr) {
    doc->dict = xmlDictCreate();
    if (doc->dict == nullptr) throw std::bad_alloc();
  }
}

// The first eight names are remembered to save the dictionary lookup; others are looked up each
// time. The result belongs to the dictionary and must not be freed.
const xmlChar* TXMLChildBuilder::Name(const char* name) {
  for (const auto& [key, interned] : FNames)
    if (key == name) return interned;
  const xmlChar* interned = xmlDictLookup(FCurrent->doc->dict, X(name), -1);
  if (interned == nullptr) throw std::bad_alloc();
  if (FNames.size() < 8) FNames.emplace_back(name, interned);
  return interned;
}

// The new element takes over the namespace of the element it is opened in. The EatName call keeps
// the given pointer without copying it, which suits a dictionary name: libxml2 recognises those
// when it frees a node. Without a document there is no dictionary, so the name is copied.
void TXMLChildBuilder::Open(const char* localName) {
  xmlNodePtr e = FCurrent->doc == nullptr
                     ? xmlNewDocNode(nullptr, FCurrent->ns, X(localName), nullptr)
                     : xmlNewDocNodeEatName(FCurrent->doc, FCurrent->ns, const_cast<xmlChar*>(Name(localName)), nullptr);
  if (e == nullptr) throw std::bad_alloc();
  LinkBefore(FCurrent, nullptr, e);
  FCurrent = e;
}

// Does not look for an attribute of the same name, so the caller has to give each name once per
// element.
void TXMLChildBuilder::Attribute(const char* name, std::string_view value) {
  xmlAttrPtr a = FCurrent->doc == nullptr
                    ? xmlNewNsProp(FCurrent, nullptr, X(name), nullptr)
                    : xmlNewNsPropEatName(FCurrent, nullptr, const_cast<xmlChar*>(Name(name)), nullptr);
  if (a == nullptr) throw std::bad_alloc();
  xmlNodePtr text = xmlNewDocText(FCurrent->doc, nullptr);
  if (text == nullptr) throw std::bad_alloc();
  // With 8-byte pointers the limit is 16, so up to 15 bytes and the NUL fit into the properties
  // and nsDef fields, which a text node does not use. libxml2 knows this address and does not free
  // it as a string.
  if (value.size() < 2 * sizeof(void*)) {
    // A short value inside the node itself, as libxml2's compact parsing keeps one.
    auto* inside = reinterpret_cast<xmlChar*>(&text->properties);
    std::memcpy(inside, value.data(), value.size());
    inside[value.size()] = 0;
    text->content = inside;
  } else {
    text->content = xmlStrndup(X(value.data()), static_cast<int>(value.size()));
    if (text->content == nullptr) {
      xmlFreeNode(text);
      throw std::bad_alloc();
    }
  }
  LinkBefore(reinterpret_cast<xmlNodePtr>(a), nullptr, text);
}

// Does nothing at the parent itself, so an extra call cannot climb out of the element the builder
// was given.
void TXMLChildBuilder::Close() {
  if (FCurrent != FParent.Raw()) FCurrent = FCurrent->parent;
}

// The handle counts like any other. It is empty if the tree belongs to no holder.
TXMLNode TXMLChildBuilder::Current() const { return MakeXMLNode(FCurrent); }

TXMLNode TXMLDocument::CreateTextNode(std::string_view text) const {
  if (FHolder == nullptr) Fail("The document is empty.");
  xmlNodePtr t = xmlNewDocTextLen(FHolder->Doc, X(text.data()), static_cast<int>(text.size()));
  if (t == nullptr) throw std::bad_alloc();
  FHolder->MayHaveDetached = true;
  return TXMLNode(FHolder, t);
}

TXMLNode TXMLDocument::CreateComment(std::string_view text) const {
  if (FHolder == nullptr) Fail("The document is empty.");
  // The libxml2 call takes no length, so it needs a copy that ends in a NUL.
  std::string z(text);
  xmlNodePtr t = xmlNewDocComment(FHolder->Doc, X(z.c_str()));
  if (t == nullptr) throw std::bad_alloc();
  FHolder->MayHaveDetached = true;
  return TXMLNode(FHolder, t);
}

TXMLNode TXMLDocument::CreateCDATASection(std::string_view text) const {
  if (FHolder == nullptr) Fail("The document is empty.");
  xmlNodePtr t = xmlNewCDataBlock(FHolder->Doc, X(text.data()), static_cast<int>(text.size()));
  if (t == nullptr) throw std::bad_alloc();
  FHolder->MayHaveDetached = true;
  return TXMLNode(FHolder, t);
}

TXMLNode TXMLDocument::CreateProcessingInstruction(std::string_view target,
                                                   std::string_view data) const {
  if (FHolder == nullptr) Fail("The document is empty.");
  std::string t(target), d(data);
  xmlNodePtr pi = xmlNewDocPI(FHolder->Doc, X(t.c_str()), X(d.c_str()));
  if (pi == nullptr) throw std::bad_alloc();
  FHolder->MayHaveDetached = true;
  return TXMLNode(FHolder, pi);
}

// Copies even when node is from this document, and leaves the original where it is. The copy stays
// outside the tree until it is inserted.
TXMLNode TXMLDocument::ImportNode(const TXMLNode& node, bool deep) const {
  if (FHolder == nullptr) Fail("The document is empty.");
  xmlNodePtr n = RequireNode(node);
  if (IsDocType(n->type) || n->type == XML_DTD_NODE)
    Fail("This operation can not be performed with a node of this type.");
  if (deep) xmldom_detail::CheckWalkDepth(n);
  xmlNodePtr copy = xmlDocCopyNode(n, FHolder->Doc, deep ? 1 : 2);
  if (copy == nullptr) throw std::bad_alloc();
  xmldom_detail::ClearPrivate(copy);
  FHolder->MayHaveDetached = true;
  return TXMLNode(FHolder, copy);
}

// Gathers nodes that InsertBefore then moves in as a group.
TXMLNode TXMLDocument::CreateDocumentFragment() const {
  if (FHolder == nullptr) Fail("The document is empty.");
  xmlNodePtr f = xmlNewDocFragment(FHolder->Doc);
  if (f == nullptr) throw std::bad_alloc();
  FHolder->MayHaveDetached = true;
  return TXMLNode(FHolder, f);
}

void TXMLDocument::SetSelectionNamespaces(std::string_view declarations) const {
  if (FHolder == nullptr) Fail("The document is empty.");
  // Parsed before anything is stored, so a bad list throws with the old settings still in force.
  auto list = ParseDeclarations(declarations);
  FHolder->SelectionNamespaces.assign(declarations);
  FHolder->Namespaces = std::move(list);
  if (FHolder->XPath != nullptr) {
    // The old prefixes are removed first, or dropped ones would still resolve. Compiled
    // expressions can stay, since they look up prefixes when they run.
    xmlXPathRegisteredNsCleanup(FHolder->XPath);
    for (auto& [prefix, uri] : FHolder->Namespaces)
      xmlXPathRegisterNs(FHolder->XPath, X(prefix.c_str()), X(uri.c_str()));
  }
}

std::string TXMLDocument::SelectionNamespaces() const {
  return FHolder != nullptr ? FHolder->SelectionNamespaces : std::string();
}

// The copy gets a holder of its own with the same selection namespaces; existing handles stay with
// the original.
TXMLDocument TXMLDocument::CloneDocument() const {
  if (FHolder == nullptr) return {};
  xmldom_detail::CheckWalkDepth(reinterpret_cast<xmlNodePtr>(FHolder->Doc));
  xmlDocPtr copy = xmlCopyDoc(FHolder->Doc, 1);
  if (copy == nullptr) throw std::bad_alloc();
  // On a document this field means the holder and not a count; NewHolder fills it in afterwards.
  copy->_private = nullptr;
  for (xmlNodePtr c = copy->children; c != nullptr; c = c->next) xmldom_detail::ClearPrivate(c);
  xmldom_detail::PrepareDoc(copy);
  TXMLDocument result(xmldom_detail::NewHolder(copy, FHolder->FreeThreaded));
  result.FHolder->SelectionNamespaces = FHolder->SelectionNamespaces;
  result.FHolder->Namespaces = FHolder->Namespaces;
  return result;
}

// Finds the holder through the node's document and shares it. A node in a document without a
// holder gives an empty handle.
TXMLNode MakeXMLNode(_xmlNode* node) {
  TDocHolder* holder = xmldom_detail::HolderOf(node);
  if (holder == nullptr) return {};
  return TXMLNode(holder->shared_from_this(), node);
}

// Takes ownership: the holder frees doc, so the caller must not. Unlike a load, this leaves blank
// text in place.
TXMLDocument AdoptXMLDocument(_xmlDoc* doc) {
  if (doc == nullptr) return {};
  xmldom_detail::EnsureLibraryInit();
  doc->_private = nullptr;
  xmldom_detail::PrepareDoc(doc);
  return TXMLDocument(xmldom_detail::NewHolder(doc, false));
}
