#include "client/core/UnitQuarnelStyleSheets.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include <libxml/tree.h>

#include "GLOBAL/UnitMSXMLCache.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/os/Folders.h"
#include "platform/rtl/SysUtils.h"

namespace {

bool IsXslElement(const TXMLNode& node, std::string_view localName) {
  return node.NodeType() == NODE_ELEMENT && node.BaseName() == localName &&
         node.NamespaceURI() == XSLTNamespaceURI;
}

std::string ForwardSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// The folder part of the path with its trailing "/".
std::string BaseFolderOf(const std::string& path) {
  std::string p = ForwardSlashes(path);
  const std::size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

// The namespace prefixes the dropped root declared, declared again on a node taken out of it
// wherever the new place does not bind the prefix to the same URI: match, select and test
// expressions name these prefixes in attribute values, which no namespace fix-up of the tree
// can see.
void CarryNamespaceDeclarations(const TXMLNode& droppedRoot, const TXMLNode& moved) {
  xmlNodePtr source = droppedRoot.Raw();
  xmlNodePtr target = moved.Raw();
  if (source == nullptr || target == nullptr || source->type != XML_ELEMENT_NODE ||
      target->type != XML_ELEMENT_NODE)
    return;
  for (xmlNsPtr ns = source->nsDef; ns != nullptr; ns = ns->next) {
    if (ns->prefix == nullptr || ns->href == nullptr) continue;
    xmlNsPtr inScope = xmlSearchNs(target->doc, target, ns->prefix);
    if (inScope != nullptr && xmlStrEqual(inScope->href, ns->href)) continue;
    xmlNewNs(target, ns->href, ns->prefix);  // no-op when the element declares the prefix itself
  }
}

// What makes a top-level definition of an imported sheet the same as one of the importing sheet.
struct TIdentity {
  enum TKind { ikNone, ikNamed, ikTemplateMatch, ikOutput } Kind = ikNone;
  std::string LocalName;  // ikNamed: param, variable or template
  std::string Name;
  std::string Match;
  std::string Mode;  // ikTemplateMatch: empty means "no mode attribute"
};

TIdentity IdentityOf(const TXMLNode& child) {
  TIdentity id;
  if (child.NodeType() != NODE_ELEMENT || child.NamespaceURI() != XSLTNamespaceURI) return id;
  const std::string local = child.BaseName();
  if (local == "param" || local == "variable") {
    id.Kind = TIdentity::ikNamed;
    id.LocalName = local;
    id.Name = child.GetAttribute("name");
  } else if (local == "template") {
    std::string name = child.GetAttribute("name");
    if (!name.empty()) {
      id.Kind = TIdentity::ikNamed;
      id.LocalName = local;
      id.Name = std::move(name);
    } else {
      id.Kind = TIdentity::ikTemplateMatch;
      id.Match = child.GetAttribute("match");
      id.Mode = child.GetAttribute("mode");
    }
  } else if (local == "output") {
    id.Kind = TIdentity::ikOutput;
  }
  return id;
}

// Whether a child of the importing root has the identity. The comparison is made on the nodes,
// not through an XPath text built from attribute values, so no value can break or change it.
bool Matches(const TXMLNode& candidate, const TIdentity& id) {
  switch (id.Kind) {
    case TIdentity::ikNamed:
      return IsXslElement(candidate, id.LocalName) && candidate.HasAttribute("name") &&
             candidate.GetAttribute("name") == id.Name;
    case TIdentity::ikTemplateMatch:
      if (!IsXslElement(candidate, "template") || !candidate.HasAttribute("match") ||
          candidate.GetAttribute("match") != id.Match)
        return false;
      if (id.Mode.empty()) return !candidate.HasAttribute("mode");
      return candidate.HasAttribute("mode") && candidate.GetAttribute("mode") == id.Mode;
    case TIdentity::ikOutput:
      return IsXslElement(candidate, "output");
    case TIdentity::ikNone:
      break;
  }
  return false;
}

bool RootHasIdentity(const TXMLNode& root, const TIdentity& id) {
  for (TXMLNode c = root.FirstChild(); !c.IsEmpty(); c = c.NextSibling())
    if (Matches(c, id)) return true;
  return false;
}

TXMLNode MoveBefore(const TXMLNode& root, const TXMLNode& child, const TXMLNode& droppedRoot,
                    const TXMLNode& before) {
  TXMLNode placed = root.InsertBefore(child.Detach(), before);
  CarryNamespaceDeclarations(droppedRoot, placed);
  return placed;
}

[[noreturn]] void RaiseCycle(const std::vector<std::string>& chain, const std::string& repeated) {
  std::string text;
  for (const std::string& file : chain) {
    text += file;
    text += " -> ";
  }
  text += repeated;
  throw EStylesheetCycleError(
      Format(Translate(QuarnelStyleSheetsNamespace, SErrorStylesheetCycle), {text}));
}

TXMLNode LoadResolved(const std::string& path, std::vector<std::string>& chain) {
  const std::string key = NormalizePath(ForwardSlashes(path));
  if (std::find(chain.begin(), chain.end(), key) != chain.end()) RaiseCycle(chain, key);
  chain.push_back(key);

  // A reference without href names its folder; reading a folder fails like a missing file.
  if (DirectoryExists(NormalizePath(ForwardSlashes(path))))
    throw EInOutError(Format(SFOpenError, {NormalizePath(ForwardSlashes(path)),
                                           std::string(std::strerror(EISDIR))}));
  TXMLNode root = LoadDataFile(path, true);
  const std::string base = BaseFolderOf(path);
  // The references are taken once, before the tree changes.
  std::vector<TXMLNode> references;
  for (TXMLNode c = root.FirstChild(); !c.IsEmpty(); c = c.NextSibling())
    if (IsXslElement(c, "include") || IsXslElement(c, "import")) references.push_back(c);
  for (const TXMLNode& reference : references) {
    TXMLNode loaded = LoadResolved(base + reference.GetAttribute("href"), chain);
    if (reference.BaseName() == "import")
      MergeImportedStylesheet(root, loaded, reference);
    else
      InlineIncludedStylesheet(root, loaded, reference);
  }

  chain.pop_back();
  return root;
}

std::string HexOf(std::string_view text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

TXSLTemplate CachedOrCompiled(const std::string& key, const std::function<TXMLNode()>& load) {
  if (GMSXMLCache == nullptr) return TXSLTemplate::Compile(load());
  TXSLTemplate cached = GMSXMLCache->GetTemplate(key);
  if (cached) return cached;
  return GMSXMLCache->GetTemplate(key, load());
}

}  // namespace

void InlineIncludedStylesheet(const TXMLNode& root, const TXMLNode& included,
                              const TXMLNode& includeElement) {
  while (TXMLNode child = included.FirstChild()) MoveBefore(root, child, included, includeElement);
  root.RemoveChild(includeElement);
}

void MergeImportedStylesheet(const TXMLNode& root, const TXMLNode& imported,
                             const TXMLNode& importElement) {
  TXMLNode child = imported.FirstChild();
  while (!child.IsEmpty()) {
    TXMLNode next = child.NextSibling();
    const TIdentity id = IdentityOf(child);
    if (id.Kind == TIdentity::ikNone || !RootHasIdentity(root, id))
      MoveBefore(root, child, imported, importElement);
    child = next;
  }
  root.RemoveChild(importElement);
}

TXMLNode LoadStylesheetResolved(const std::string& path) {
  std::vector<std::string> chain;
  return LoadResolved(path, chain);
}

TXSLTemplate GetStylesheet(const std::string& path) {
  return CachedOrCompiled(path, [&] { return LoadStylesheetResolved(path); });
}

TXMLNode BuildModeWrapperStylesheet(const std::string& href, const std::string& mode) {
  TXMLDocument document = TXMLDocument::Create(true);
  document.LoadXML(
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      "<xsl:import/><xsl:template match=\"/\"><xsl:apply-templates select=\".\"/></xsl:template>"
      "</xsl:stylesheet>");
  TXMLNode root = document.DocumentElement();
  TXMLNode import = root.FirstChild();
  import.SetAttribute("href", href);
  import.NextSibling().FirstChild().SetAttribute("mode", mode);
  return root;
}

TXSLTemplate GetStylesheetInMode(const std::string& path, const std::string& mode) {
  // Cache keys are lower-cased and modes are not: the mode goes into the key as hexadecimal.
  const std::string key = "mode:" + HexOf(mode) + ":" + path;
  return CachedOrCompiled(key, [&] {
    TXMLNode wrapper = BuildModeWrapperStylesheet(path, mode);
    TXMLNode sheet = LoadStylesheetResolved(path);
    MergeImportedStylesheet(wrapper, sheet, wrapper.FirstChild());
    return wrapper;
  });
}
