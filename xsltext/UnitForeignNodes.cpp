/*
 * Copies nodes of libxml2 trees into separate documents and finds the counterpart of a source node
 * in a copy made earlier. A lookup climbs from the node to a known top, noting sibling positions,
 * compares a hash of the source tree with the one taken at copying, and follows the same positions
 * down the copy. Import and ImportSubtree try the copies in FTrees before making one, while
 * ImportAttributes makes a new one each time. BeginCall must open each call: it drops the copies
 * not kept and has the others checked again.
 */
#include "xsltext/UnitForeignNodes.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

bool IsDocument(const xmlNode* node) {
  return node->type == XML_DOCUMENT_NODE || node->type == XML_HTML_DOCUMENT_NODE;
}

// Document order inside top: children first (not into entity references, whose children belong
// to the entity, nor into the declarations of a DTD), then siblings, then up.
template <typename TNode, typename FEnter, typename FLeave>
void Walk(TNode* top, FEnter enter, FLeave leave) {
  // Works without recursion, so deep trees cost no stack. Each node gets one enter and one leave:
  // a(b, c) gives enter a, enter b, leave b, enter c, leave c, leave a. The siblings of top are
  // not visited.
  TNode* cur = top;
  while (cur != nullptr) {
    enter(cur);
    if (cur->children != nullptr && cur->type != XML_ENTITY_REF_NODE && cur->type != XML_DTD_NODE) {
      cur = cur->children;
      continue;
    }
    leave(cur);
    while (cur != top && cur->next == nullptr) {
      cur = cur->parent;
      leave(cur);
    }
    cur = cur == top ? nullptr : cur->next;
  }
}

// Copies may carry the source's private fields along; ours start without any.
void ClearPrivates(xmlNodePtr top) {
  Walk(
      top,
      [](xmlNodePtr cur) {
        cur->_private = nullptr;
        // Attributes hang on properties, not on children, so Walk does not reach them or their
        // text nodes.
        if (cur->type == XML_ELEMENT_NODE)
          for (xmlAttrPtr a = cur->properties; a != nullptr; a = a->next) {
            a->_private = nullptr;
            for (xmlNodePtr c = a->children; c != nullptr; c = c->next) c->_private = nullptr;
          }
      },
      [](xmlNodePtr) {});
}

// A 64-bit hash (the mixing steps of MurmurHash3) over the texts, each preceded by its length,
// and over markers for the structure; eight bytes at a time, as it runs over the whole event on
// every call.
class THash {
public:
  void Number(uint64_t k) {
    k *= 0x87c37b91114253d5ULL;
    k = Rotate(k, 31);
    k *= 0x4cf5ad432745937fULL;
    FValue ^= k;
    FValue = Rotate(FValue, 27) * 5 + 0x52dce729;
  }
  void Byte(unsigned char b) { Number(b); }
  // The length in front keeps neighbouring texts apart: "ab", "c" and "a", "bc" hash differently.
  // A null text gets a marker of its own, distinct from the length 0 of an empty one.
  void Text(const xmlChar* text) {
    if (text == nullptr) {
      Number(~0ULL);
      return;
    }
    const size_t length = std::strlen(reinterpret_cast<const char*>(text));
    Number(length);
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
      uint64_t k;
      std::memcpy(&k, text + i, 8);
      Number(k);
    }
    // The last one to seven bytes go into a word padded with zeros; a text of 20 bytes gives two
    // full words and one with four bytes.
    if (i < length) {
      uint64_t k = 0;
      std::memcpy(&k, text + i, length - i);
      Number(k);
    }
  }
  uint64_t Value() const {
    uint64_t h = FValue;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
  }

private:
  static uint64_t Rotate(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
  uint64_t FValue = 0x9368e53c2f6af274ULL;
};

void HashNamespace(THash& hash, const xmlNs* ns) {
  if (ns == nullptr) {
    hash.Byte(0);
    return;
  }
  hash.Byte(1);
  hash.Text(ns->prefix);
  hash.Text(ns->href);
}

// The topmost element above a node (the document element for a node of a document).
xmlNodePtr TopElementOf(xmlNodePtr node) {
  xmlNodePtr cur = node->type == XML_ATTRIBUTE_NODE ? node->parent : node;
  if (cur == nullptr) return nullptr;
  while (cur->parent != nullptr && !IsDocument(cur->parent) && cur->parent->type != XML_DOCUMENT_FRAG_NODE)
    cur = cur->parent;
  // Null for a comment or processing instruction beside the document element.
  return cur->type == XML_ELEMENT_NODE ? cur : nullptr;
}

int PositionOf(const xmlNode* node) {
  int position = 0;
  for (const xmlNode* p = node->prev; p != nullptr; p = p->prev) ++position;
  return position;
}

}  // namespace

uint64_t TForeignNodes::Fingerprint(const xmlNode* top) {
  THash hash;
  Walk(
      top,
      [&hash](const xmlNode* cur) {
        // 0xF0 opens a node and 0xF1 closes it, so b followed by c hashes differently from b
        // containing c.
        hash.Byte(0xF0);
        hash.Number(static_cast<uint64_t>(cur->type));
        // An xmlDoc shares just its leading fields with xmlNode; ns, content and properties must
        // not be read from it.
        if (IsDocument(cur)) return;
        hash.Text(cur->name);
        if (cur->type == XML_ELEMENT_NODE || cur->type == XML_ATTRIBUTE_NODE) HashNamespace(hash, cur->ns);
        if (cur->type != XML_ELEMENT_NODE) {
          if (cur->type != XML_ENTITY_REF_NODE && cur->type != XML_DTD_NODE) hash.Text(cur->content);
          return;
        }
        for (const xmlNs* ns = cur->nsDef; ns != nullptr; ns = ns->next) {
          hash.Byte(0xF2);
          HashNamespace(hash, ns);
        }
        for (const xmlAttr* a = cur->properties; a != nullptr; a = a->next) {
          hash.Byte(0xF3);
          hash.Text(a->name);
          HashNamespace(hash, a->ns);
          for (const xmlNode* c = a->children; c != nullptr; c = c->next) {
            hash.Number(static_cast<uint64_t>(c->type));
            hash.Text(c->type == XML_ENTITY_REF_NODE ? c->name : c->content);
          }
        }
      },
      [&hash](const xmlNode*) { hash.Byte(0xF1); });
  return hash.Value();
}

void TForeignNodes::BeginCall() {
  // A new number outdates every CheckedInCall, so a kept copy is hashed again on its first use in
  // this call, and not after that.
  ++FCall;
  FTrees.erase(std::remove_if(FTrees.begin(), FTrees.end(), [](const TTree& t) { return !t.Kept; }),
               FTrees.end());
}

TXMLNode TForeignNodes::FindInTree(TTree& tree, xmlNodePtr node) {
  std::vector<int> path;
  int attribute = -1;
  xmlNodePtr cur = node;
  if (cur->type == XML_ATTRIBUTE_NODE) {
    attribute = PositionOf(cur);
    cur = cur->parent;
  }
  // Only pointers are compared on the way up: a kept Top may belong to a document that is gone,
  // and it is looked at only once it has been reached from the live node.
  while (cur != nullptr && cur != tree.Top) {
    path.push_back(PositionOf(cur));
    cur = cur->parent;
  }
  if (cur == nullptr || tree.Copy.IsEmpty()) return {};
  if (tree.CheckedInCall != FCall) {
    // The source has changed since it was copied. The emptied Copy marks the entry for removal by
    // FindInTrees.
    if (Fingerprint(tree.Top) != tree.Fingerprint) {
      tree.Copy = TXMLNode();
      return {};
    }
    tree.CheckedInCall = FCall;
  }
  xmlNodePtr copy = tree.Copy.Raw();
  // The path was noted from the node upwards, so it is read backwards: for the third child of
  // top's second child it holds 2, 1 and is followed as 1, then 2.
  for (auto step = path.rbegin(); step != path.rend() && copy != nullptr; ++step) {
    copy = copy->children;
    for (int i = 0; i < *step && copy != nullptr; ++i) copy = copy->next;
  }
  if (copy != nullptr && attribute >= 0) {
    xmlAttrPtr a = copy->type == XML_ELEMENT_NODE ? copy->properties : nullptr;
    for (int i = 0; i < attribute && a != nullptr; ++i) a = a->next;
    copy = reinterpret_cast<xmlNodePtr>(a);
  }
  if (copy == nullptr) return {};
  return IsDocument(copy) ? TXMLNode(tree.Copy) : MakeXMLNode(copy);
}

TXMLNode TForeignNodes::FindInTrees(xmlNodePtr node) {
  TXMLNode found;
  for (TTree& tree : FTrees) {
    found = FindInTree(tree, node);
    if (!found.IsEmpty()) break;
  }
  // Removal waits until the loop is over, because erasing inside it would invalidate its
  // iterators.
  FTrees.erase(std::remove_if(FTrees.begin(), FTrees.end(), [](const TTree& t) { return t.Copy.IsEmpty(); }),
               FTrees.end());
  return found;
}

TXMLNode TForeignNodes::ImportTree(xmlNodePtr top, bool keep) {
  TTree tree;
  tree.Top = top;
  tree.Fingerprint = Fingerprint(top);
  tree.Kept = keep;
  tree.CheckedInCall = FCall;
  if (IsDocument(top)) {
    xmlDocPtr copy = xmlCopyDoc(reinterpret_cast<xmlDocPtr>(top), 1);
    if (copy == nullptr) throw std::bad_alloc();
    for (xmlNodePtr c = copy->children; c != nullptr; c = c->next) ClearPrivates(c);
    TXMLDocument document = AdoptXMLDocument(copy);
    document.SetSelectionNamespaces(SXformixSelectionNamespaces);
    tree.Copy = document;
  } else {
    TXMLDocument document = TXMLDocument::Create();
    document.SetSelectionNamespaces(SXformixSelectionNamespaces);
    xmlNodePtr copy = xmlDocCopyNode(top, document.RawDoc(), 1);
    if (copy == nullptr) throw std::bad_alloc();
    ClearPrivates(copy);
    xmlDocSetRootElement(document.RawDoc(), copy);
    tree.Copy = document.DocumentElement();
  }
  if (keep) {
    // The oldest kept copy makes room.
    size_t kept = 0;
    for (const TTree& t : FTrees) kept += t.Kept ? 1 : 0;
    // New entries go to the end, so the first kept one is the oldest. The copy has already
    // succeeded here; a failed one leaves FTrees as it was.
    if (kept >= KKeptCopies)
      FTrees.erase(std::find_if(FTrees.begin(), FTrees.end(), [](const TTree& t) { return t.Kept; }));
  }
  // Taken before the move below empties tree.
  TXMLNode copy = tree.Copy;
  FTrees.push_back(std::move(tree));
  return copy;
}

TXMLNode TForeignNodes::Import(xmlNodePtr node) {
  // A namespace declaration is an xmlNs, which has no parent or sibling links like those of a
  // node, so it must be turned away before any climb.
  if (node == nullptr || node->type == XML_NAMESPACE_DECL) return {};
  TXMLNode found = FindInTrees(node);
  if (!found.IsEmpty()) return found;
  xmlNodePtr top = IsDocument(node) ? node : TopElementOf(node);
  if (top == nullptr) return {};
  // The whole tree is copied, so the result keeps its ancestors and siblings, and other nodes of
  // the same tree find this copy during the call.
  ImportTree(top, false);
  return FindInTree(FTrees.back(), node);
}

TXMLNode TForeignNodes::ImportSubtree(xmlNodePtr node) {
  if (node == nullptr || node->type != XML_ELEMENT_NODE) return Import(node);
  TXMLNode found = FindInTrees(node);
  if (!found.IsEmpty()) return found;
  // The element becomes the root of its copy, without its ancestors, and the copy outlives the
  // call. If a larger copy already holds the element, the lookup above returns it from there,
  // ancestors included.
  return ImportTree(node, true);
}

TXMLNode TForeignNodes::ImportAttributes(xmlNodePtr node) {
  if (node == nullptr || node->type != XML_ELEMENT_NODE) return {};
  TXMLDocument document = TXMLDocument::Create();
  // Mode 2 copies attributes and namespaces but no children. The result stays out of FTrees, where
  // lookups expect a copy with the same child positions as its source.
  xmlNodePtr copy = xmlDocCopyNode(node, document.RawDoc(), 2);
  if (copy == nullptr) throw std::bad_alloc();
  ClearPrivates(copy);
  xmlDocSetRootElement(document.RawDoc(), copy);
  return document.DocumentElement();
}
