// Contract documents: the clause library, the document templates and the text styles, each kept
// whole as one object. The library lists its clauses without their contents; a clause asked for
// by id comes complete (received="1") from wherever it stands. A saved clause goes into the
// library. Saving gives new items ids (references to their temporary ids follow) and drops items
// flagged isdeleted. The recursion check is answered from the stored trees.

#include <map>
#include <set>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

constexpr const char* Library = "qn:contractclauselibrary";
constexpr const char* Template = "qn:contractdocumenttemplate";
constexpr const char* TextStyles = "qn:textstyles";
constexpr const char* Clause = "qn:contractclause";
constexpr const char* RecursionCheck = "qn:contractclauserecursioncheck";

// The items that get ids of their own when saved.
const std::map<std::string, std::string>& ItemKeys() {
  static const std::map<std::string, std::string> keys = {
      {"qn:contractclause", "contractclauseid"},
      {"qn:contractsubclause", "contractsubclauseid"},
      {"qn:contractclausevariation", "contractclausevariationid"},
      {"qn:contractclauserule", "contractclauseruleid"},
      {"qn:contractdocumenttemplate", "contractdocumenttemplateid"},
      {"qn:contractdocumenttemplatenumberinglevel", "contractdocumenttemplatenumberinglevelid"},
      {"qn:textstyle", "textstyleid"},
  };
  return keys;
}

bool IsContractDocumentElement(const std::string& name) {
  return name == Library || name == Template || name == TextStyles || name == Clause || name == RecursionCheck;
}

// Every stored document of this module, parsed.
std::vector<TXMLNode> StoredDocuments(TLocalStore& store) {
  std::vector<TXMLNode> documents;
  for (const char* element : {Library, TextStyles})
    if (TXMLNode node = StoredObject(store, {element, ""})) documents.push_back(node);
  for (const TStoreKey& key : store.Objects(Template))
    if (TXMLNode node = StoredObject(store, key)) documents.push_back(node);
  return documents;
}

void Walk(const TXMLNode& node, const std::function<void(const TXMLNode&)>& visit) {
  visit(node);
  for (const TXMLNode& child : ChildElements(node)) Walk(child, visit);
}

// Drops flagged items, clears the client's marks and gives new items the next id of their kind;
// every attribute that held a temporary id takes the new one.
void PrepareForStore(TLocalStore& store, const TXMLNode& root) {
  std::vector<TXMLNode> dropped;
  Walk(root, [&](const TXMLNode& node) {
    if (node != root && IsTrueFlag(node.GetAttribute("isdeleted"))) dropped.push_back(node);
  });
  for (const TXMLNode& node : dropped)
    if (TXMLNode parent = node.ParentNode()) parent.RemoveChild(node);

  std::map<std::string, long long> highest;
  const auto note = [&](const TXMLNode& node) {
    const auto key = ItemKeys().find(node.NodeName());
    if (key == ItemKeys().end()) return;
    const std::string id = node.GetAttribute(key->second);
    if (IsIntegerText(id)) highest[key->first] = std::max(highest[key->first], std::stoll(id));
  };
  for (const TXMLNode& document : StoredDocuments(store)) Walk(document, note);
  Walk(root, note);

  std::map<std::string, std::string> renamed;
  Walk(root, [&](const TXMLNode& node) {
    node.RemoveAttribute("modified");
    const auto key = ItemKeys().find(node.NodeName());
    if (key == ItemKeys().end()) return;
    const std::string id = node.GetAttribute(key->second);
    if (IsIntegerText(id)) return;
    const auto known = renamed.find(id);
    const std::string next = known != renamed.end() ? known->second : std::to_string(++highest[key->first]);
    if (!id.empty()) renamed[id] = next;
    node.SetAttribute(key->second, next);
  });
  Walk(root, [&](const TXMLNode& node) {
    for (const TXMLNode& attribute : node.Attributes()) {
      const auto found = renamed.find(attribute.NodeValue());
      if (found != renamed.end()) node.SetAttribute(attribute.NodeName(), found->second);
    }
  });
}

// The first complete clause of that id in the library or a template.
TXMLNode FindClause(TLocalStore& store, const std::string& id) {
  TXMLNode found;
  for (const TXMLNode& document : StoredDocuments(store))
    Walk(document, [&](const TXMLNode& node) {
      if (found || node.NodeName() != Clause || node.GetAttribute("contractclauseid") != id) return;
      if (!ChildElements(node).empty() || node.GetAttribute("received") == "1") found = node;
    });
  return found;
}

// Whether the clause can reach the target through its sub-clause entries.
bool Contains(TLocalStore& store, const std::string& clauseId, const std::string& target, std::set<std::string>& seen) {
  if (clauseId == target) return true;
  if (!seen.insert(clauseId).second) return false;
  const TXMLNode clause = FindClause(store, clauseId);
  if (!clause) return false;
  for (const TXMLNode& list : ChildElements(clause)) {
    if (list.NodeName() != "qn:contractsubclauses") continue;
    for (const TXMLNode& entry : ChildElements(list)) {
      if (IsTrueFlag(entry.GetAttribute("isdeleted"))) continue;
      std::string placed = entry.GetAttribute("subclauseid");
      for (const TXMLNode& inner : ChildElements(entry))
        if (placed.empty() && inner.NodeName() == Clause) placed = inner.GetAttribute("contractclauseid");
      if (!placed.empty() && Contains(store, placed, target, seen)) return true;
    }
  }
  return false;
}

std::string LibraryListing(TLocalStore& store) {
  const TXMLNode library = StoredObject(store, {Library, ""});
  if (!library) return std::string("<qn:contractclauselibrary ") + QnDeclaration + "/>";
  for (const TXMLNode& clause : ChildElements(library)) {
    // A removed library clause stays stored for the templates that still place it.
    if (IsTrueFlag(clause.GetAttribute("isdeleted"))) {
      library.RemoveChild(clause);
      continue;
    }
    for (const TXMLNode& child : ChildElements(clause)) clause.RemoveChild(child);
    clause.SetAttribute("received", "0");
  }
  return library.Xml();
}

TServiceAnswer RequestContractObject(TServiceCall& call) {
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  const std::string name = object.NodeName();
  if (name == Library) return {true, PackedObjectAnswer(LibraryListing(call.Store)), {}};
  if (name == Clause) {
    const TXMLNode clause = FindClause(call.Store, object.GetAttribute("contractclauseid"));
    if (clause) clause.SetAttribute("received", "1");
    return {true, PackedObjectAnswer(clause ? clause.Xml() : std::string()), {}};
  }
  if (name == RecursionCheck) {
    std::set<std::string> seen;
    const bool nested = Contains(call.Store, object.GetAttribute("parentclauseid"), object.GetAttribute("childclauseid"), seen);
    object.SetAttribute("result", nested ? "1" : "0");
    return {true, PackedObjectAnswer(object.Xml()), {}};
  }
  return {};  // templates and text styles: the data-object road answers from the store
}

TServiceAnswer UpdateContractObject(TServiceCall& call) {
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  const std::string name = object.NodeName();
  if (!IsContractDocumentElement(name) || name == RecursionCheck) return {};
  std::string answer;
  call.Store.Transaction([&] {
    PrepareForStore(call.Store, object);
    if (name == Clause) {
      // A clause saved on its own is a library clause: it takes the place of its old copy.
      TXMLNode library = StoredObject(call.Store, {Library, ""});
      if (!library) library = LoadXML(std::string("<qn:contractclauselibrary ") + QnDeclaration + "/>");
      const std::string id = object.GetAttribute("contractclauseid");
      const TXMLNode stored = library.OwnerDocument().ImportNode(object, true);
      TXMLNode old;
      for (const TXMLNode& clause : ChildElements(library))
        if (clause.GetAttribute("contractclauseid") == id) old = clause;
      if (old)
        library.ReplaceChild(stored, old);
      else
        library.AppendChild(stored);
      call.Store.PutObject(library);
      answer = object.Xml();
      return;
    }
    const std::vector<TStoreKey> touched = call.Store.ApplyUpdate(object, call.UserId);
    if (!touched.empty())
      if (TXMLNode stored = StoredObject(call.Store, touched.front())) answer = stored.Xml();
  });
  return {true, PackedObjectAnswer(answer), {}};
}

}  // namespace

void PrepareTemplatesOfContractType(TServiceCall& call, const TXMLNode& contractType) {
  for (const TXMLNode& child : ChildElements(contractType))
    if (child.NodeName() == Template) PrepareForStore(call.Store, child);
}

TServiceModule ContractDocumentsModule() {
  return {
      "contractdocuments",
      {
          {Library, ""},
          {TextStyles, ""},
          {Template, "contractdocumenttemplateid"},
      },
      {},
      {"contractclauselibrary", "contractdocumenttemplate", "textstyles"},
      {
          {"requestdataobject", RequestContractObject},
          {"updatedataobject", UpdateContractObject},
      },
  };
}
