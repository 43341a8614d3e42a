#pragma once
// The caller's libxml2 nodes as nodes of this library's own XML layer. The caller's documents
// carry the caller's bookkeeping in their private fields, so this library never wraps them: it
// reads copies.
//
// ImportSubtree copies the subtree of a node (the event of a call). Such a copy is kept for later
// calls, which style sheets make once per lot or item with the same event: a later call uses it
// again after checking that the caller's subtree still has the same content (a fingerprint of
// every name, value and the structure), and copies it again otherwise. A node that lies inside a
// copied subtree is found in the copy by its position; any other node is found in a copy of the
// whole tree it belongs to, made for the current call only.
//
// Every copy gets the selection namespace of the service's elements ("qn").

#include <cstdint>
#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

inline constexpr const char* SXformixSelectionNamespaces = "xmlns:qn=\"quarnel-node-2.2\"";

class TForeignNodes {
public:
  TForeignNodes() = default;
  TForeignNodes(const TForeignNodes&) = delete;
  TForeignNodes& operator=(const TForeignNodes&) = delete;

  // Starts a call: the copies of the last call are dropped and the kept ones must be checked
  // again before they are used.
  void BeginCall();

  // The node of ours for a foreign node, copying what is needed; nothing for nullptr and for
  // nodes that belong to no element tree or document (namespace nodes, detached attributes).
  TXMLNode Import(_xmlNode* node);
  // As Import, but a node not found in a copy brings only its own subtree along, and that copy
  // is kept for later calls.
  TXMLNode ImportSubtree(_xmlNode* node);
  // A copy of the element with its attributes only (no children), for reading attributes.
  static TXMLNode ImportAttributes(_xmlNode* node);

  // The number of copies held (kept and of the current call).
  size_t CopyCount() const noexcept { return FTrees.size(); }
  // A fingerprint of everything a copy of the subtree holds.
  static uint64_t Fingerprint(const _xmlNode* top);

private:
  struct TTree {
    _xmlNode* Top = nullptr;  // the foreign node whose subtree was copied (or the document)
    TXMLNode Copy;            // its copy
    uint64_t Fingerprint = 0;
    bool Kept = false;          // survives the call
    uint64_t CheckedInCall = 0;  // the call in which the fingerprint last matched
  };
  static constexpr size_t KKeptCopies = 4;

  TXMLNode ImportTree(_xmlNode* top, bool keep);
  // The copy of node when it lies in the tree's subtree; a tree whose content has changed since
  // it was copied is marked stale instead.
  TXMLNode FindInTree(TTree& tree, _xmlNode* node);
  TXMLNode FindInTrees(_xmlNode* node);

  std::vector<TTree> FTrees;
  uint64_t FCall = 1;
};
