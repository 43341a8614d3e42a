// The classification subtree: building, lazy loading, check states and the XML it gives back.

#include "client/suppliers/UnitClassificationTreeViewHandler.h"

#include <cstdint>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace {

// New qn: elements are created in this namespace, so that a later call of GetClassDataXml finds
// the entries it appended itself through its qn: queries.
constexpr const char* ClassificationQnNamespace = "quarnel-node-2.2";

std::string Text(const char* literal) { return Translate(ClassificationTextNamespace, literal); }


// In XPath a comparison with an absent attribute is false even for !=, so a class without the
// setting is dropped just like one set to 2. In fmAdminOrBidder one setting is enough:
// adminsetting 2 with biddersetting 1 passes, 2 with 2 does not.
std::string ClassFilter(int filterMode) {
  switch (filterMode) {
    case TClassificationTreeViewHandler::fmAdmin:
      return Format("qn:subdomainclass[@adminsetting != \"%d\"]", {2});
    case TClassificationTreeViewHandler::fmBidder:
      return Format("qn:subdomainclass[@biddersetting != \"%d\"]", {2});
    case TClassificationTreeViewHandler::fmAdminOrBidder:
      return Format("qn:subdomainclass[(@adminsetting != \"%d\") or (@biddersetting != \"%d\")]", {2, 2});
    case TClassificationTreeViewHandler::fmEvent:
      return Format("qn:subdomainclass[@eventsetting != \"%d\"]", {2});
    default:
      return "qn:subdomainclass";
  }
}

// The setting that makes a class required in the filter mode; none for the other modes.
const char* RequiredSetting(int filterMode) {
  switch (filterMode) {
    case TClassificationTreeViewHandler::fmAdmin: return "adminsetting";
    case TClassificationTreeViewHandler::fmBidder: return "biddersetting";
    case TClassificationTreeViewHandler::fmEvent: return "eventsetting";
    // fmAdminOrBidder ends up here too, so ValidateRequiredClasses checks nothing in that mode.
    default: return nullptr;
  }
}

TXMLNode NewQnDocument(const std::string& elementName) {
  const TXMLNode root = LoadXML("<" + elementName + " " + QnNamespaceDeclaration + " />");
  EnsureQnSelection(root);
  return root;
}

}  // namespace

// The destructor ends the update, so EndUpdate also runs on an early return or when an exception
// passes through. The blocks nest, because in check mode LoadChildren runs inside Rebuild and
// inside itself; the tree must cope with nested pairs.
class TClassificationTreeViewHandler::TUpdate {
public:
  explicit TUpdate(IClassificationTree& tree) : FTree(tree) { FTree.BeginUpdate(); }
  ~TUpdate() { FTree.EndUpdate(); }
  TUpdate(const TUpdate&) = delete;
  TUpdate& operator=(const TUpdate&) = delete;

private:
  IClassificationTree& FTree;
};

// The tree is kept by reference and, when hooked, receives a reference to the handler in turn. It
// must outlive the handler, whose destructor still calls it.
TClassificationTreeViewHandler::TClassificationTreeViewHandler(IClassificationTree& tree, bool hookEvents,
                                                               int imageBase)
    : FTree(tree), FImageBase(imageBase), FHooked(hookEvents) {
  if (FHooked) FTree.HookEvents(*this);
}

TClassificationTreeViewHandler::~TClassificationTreeViewHandler() {
  try {
    // A root that the tree is already deleting is left alone, so it is not deleted twice. An
    // exception leaving a destructor would end the program; catching it also lets UnhookEvents run
    // afterwards.
    if (FRootNode && !FTree.IsDeleting(FRootNode)) DeleteOwnNode(FRootNode);
  } catch (...) {
    // A tree that fails to delete leaves the node; the handler goes all the same.
  }
  if (FHooked) FTree.UnhookEvents(*this);
}

// ---- Bindings -----------------------------------------------------------------------------------

int TClassificationTreeViewHandler::IndexOfNode(TClassTreeNode node) const {
  // The position found here is valid for both FNodes and FElements. The scan is linear, so a
  // lookup gets slower as more nodes are bound.
  for (size_t i = 0; i < FNodes.size(); ++i)
    if (FNodes[i] == node) return static_cast<int>(i);
  return -1;
}

TXMLNode TClassificationTreeViewHandler::GetNodeXml(TClassTreeNode node) const {
  const int index = IndexOfNode(node);
  return index < 0 ? TXMLNode() : FElements[static_cast<size_t>(index)];
}

void TClassificationTreeViewHandler::SetNodeXml(TClassTreeNode node, const TXMLNode& element) {
  const int index = IndexOfNode(node);
  if (index >= 0) {
    FElements[static_cast<size_t>(index)] = element;
    return;
  }
  // Both vectors grow together, because an index must name the same node in each; NodeDeleted
  // erases from both for the same reason.
  FNodes.push_back(node);
  FElements.push_back(element);
}

// A node without a binding changes nothing here, so the tree may still report a node that
// ForgetSubtree has already dropped. With FRootNode cleared, IsOwnNode answers false until a new
// root is added.
void TClassificationTreeViewHandler::NodeDeleted(TClassTreeNode node) {
  const int index = IndexOfNode(node);
  if (index >= 0) {
    FNodes.erase(FNodes.begin() + index);
    FElements.erase(FElements.begin() + index);
  }
  if (node == FRootNode) FRootNode = nullptr;
}

void TClassificationTreeViewHandler::ForEachDescendant(TClassTreeNode node,
                                                       const std::function<void(TClassTreeNode)>& visit) const {
  // Parents are visited before their children. The visitor may change states and bindings but must
  // not add or remove nodes, which would shift the child indexes during the walk.
  for (int i = 0; i < FTree.ChildCount(node); ++i) {
    const TClassTreeNode child = FTree.ChildNode(node, i);
    visit(child);
    ForEachDescendant(child, visit);
  }
}

// The nodes are gathered through the tree, so this has to run before the tree deletes them. A
// binding left behind would hold the handle of a node that no longer exists.
void TClassificationTreeViewHandler::ForgetSubtree(TClassTreeNode node) {
  std::vector<TClassTreeNode> nodes{node};
  ForEachDescendant(node, [&](TClassTreeNode n) { nodes.push_back(n); });
  for (TClassTreeNode n : nodes) NodeDeleted(n);
}

void TClassificationTreeViewHandler::DeleteOwnNode(TClassTreeNode node) {
  ForgetSubtree(node);
  FTree.DeleteNode(node);
}

void TClassificationTreeViewHandler::DeleteOwnChildren(TClassTreeNode node) {
  for (int i = 0; i < FTree.ChildCount(node); ++i) ForgetSubtree(FTree.ChildNode(node, i));
  FTree.DeleteChildNodes(node);
}

// ---- Queries ------------------------------------------------------------------------------------

int TClassificationTreeViewHandler::GetNodeKind(TClassTreeNode node) const {
  if (!node) return nkRoot;
  // The kind is derived from the image that AddNode sets as kind + FImageBase, so giving a node
  // another image also changes its kind. The cast wraps an index below the base: image 9 with base
  // 10 gives 255.
  return static_cast<uint8_t>(FTree.ImageIndex(node) - FImageBase);
}

bool TClassificationTreeViewHandler::IsOwnNode(TClassTreeNode node) const {
  if (!FRootNode) return false;
  for (; node; node = FTree.ParentNode(node))
    if (node == FRootNode) return true;
  return false;
}

int TClassificationTreeViewHandler::GetCheckState(TClassTreeNode node) const {
  if (FCheckMode != cmCheck || !node) return csNone;
  return FTree.StateIndex(node);
}

TClassTreeNode TClassificationTreeViewHandler::NearestClassAbove(TClassTreeNode node) const {
  // Nested categories are stepped over, so a category at any depth finds its class. The walk
  // starts at the parent, so a class does not find itself, and it yields null on reaching the
  // root.
  for (TClassTreeNode p = FTree.ParentNode(node); p && IsOwnNode(p); p = FTree.ParentNode(p)) {
    const int kind = GetNodeKind(p);
    if (kind == nkClass) return p;
    if (kind != nkCategory) return nullptr;
  }
  return nullptr;
}

bool TClassificationTreeViewHandler::IsClassOffPath(TClassTreeNode node, const TXMLNode& classElement) const {
  // Ids are compared instead of nodes, since browse mode can show one class in several places. On
  // the path class A, category, class B, category, both A and B are refused while a class C is
  // accepted. No class repeats on a path, so the drill-down has a finite depth.
  const std::string classId = GetAttribute(classElement, "subdomainclassid");
  for (; node && node != FRootNode; node = FTree.ParentNode(node))
    if (GetNodeKind(node) == nkClass && GetAttribute(GetNodeXml(node), "subdomainclassid") == classId) return false;
  return true;
}

TXMLNode TClassificationTreeViewHandler::GetClassData(TClassTreeNode node) const {
  if (!FClassData) return {};
  const std::string id = GetAttribute(GetNodeXml(node), "subdomaincategoryid");
  // Entries marked deleted do not count, so a category whose entry GetClassDataXml has marked
  // comes back without its own tick when that XML is loaded again.
  return FClassData.SelectSingleNode(
      Format("qn:classdata[(@subdomaincategoryid = %s) and (not(@deleted))]", {XPathStringLiteral(id)}));
}

// ---- Building -----------------------------------------------------------------------------------

void TClassificationTreeViewHandler::Load(TClassTreeNode parentNode, int checkMode, int filterMode,
                                          const TXMLNode& classes, const std::string& classData) {
  // The fields are set before Rebuild, because in check mode it builds the whole subtree at once
  // and reads the mode, the filtered classes and the class data on the way.
  FParentNode = parentNode;
  FCheckMode = checkMode;
  FFilterMode = filterMode;
  FClasses = classes;
  FFilteredClasses.clear();
  if (FClasses) {
    EnsureQnSelection(FClasses);
    FFilteredClasses = FClasses.SelectNodes(ClassFilter(filterMode)).Nodes();
  }
  if (classData.empty()) {
    FClassData = NewQnDocument("qn:subdomainclassification");
  } else {
    FClassData = LoadXML(classData);
    EnsureQnSelection(FClassData);
  }
  Rebuild();
  // States set during the build come from the loaded data and are no change by the user;
  // ToggleCheck is what sets this flag.
  FChanged = false;
}

void TClassificationTreeViewHandler::Rebuild() {
  TUpdate update(FTree);
  // Under the same parent the root node is reused, so its handle stays valid and OnNodeAdded does
  // not fire for it again. The children go before UpdateNode, which in check mode loads a node
  // only while it has none.
  if (FRootNode && FTree.ParentNode(FRootNode) == FParentNode) {
    SetNodeXml(FRootNode, FClasses);
    DeleteOwnChildren(FRootNode);
    UpdateNode(FRootNode);
    return;
  }
  // A root left under an earlier parent would be an orphan nobody owns.
  if (FRootNode) DeleteOwnNode(FRootNode);
  FRootNode = AddNode(FParentNode, nkRoot, FClasses);
}

TClassTreeNode TClassificationTreeViewHandler::AddNode(TClassTreeNode parent, int kind, const TXMLNode& element) {
  const TClassTreeNode node = FTree.AddChildNode(parent, std::string(), kind + FImageBase);
  SetNodeXml(node, element);
  // The root is recorded here, ahead of the assignment in Rebuild, because UpdateNode may build
  // the whole subtree before AddNode returns. Without it IsOwnNode would answer false and the
  // ancestor walks for the check states would stop at once.
  if (!FRootNode && kind == nkRoot) FRootNode = node;
  if (FOnNodeAdded) FOnNodeAdded(*this, node);
  UpdateNode(node);
  return node;
}

void TClassificationTreeViewHandler::UpdateNode(TClassTreeNode node) {
  const int kind = GetNodeKind(node);
  const TXMLNode element = GetNodeXml(node);
  // The state is settled before the children are loaded further down, so that they find a checked
  // ancestor and become csImplied. An entry of the category itself takes precedence over the
  // ancestors.
  if (FCheckMode == cmCheck && kind == nkCategory) {
    int state = csUnchecked;
    if (GetClassData(node)) {
      state = csChecked;
    } else {
      for (TClassTreeNode p = FTree.ParentNode(node); p && IsOwnNode(p); p = FTree.ParentNode(p))
        if (FTree.StateIndex(p) == csChecked) {
          state = csImplied;
          break;
        }
    }
    SetCheckState(node, state);
  }
  switch (kind) {
    case nkRoot:
      FTree.SetNodeText(node, Text(SClassificationRootNodeName));
      FTree.SetHasChildrenFlag(node, element && element.SelectSingleNode("qn:subdomainclass"));
      break;
    case nkClass:
      FTree.SetNodeText(node, GetAttribute(element, "name"));
      FTree.SetHasChildrenFlag(node, element && element.SelectSingleNode("qn:subdomaincategory"));
      break;
    case nkCategory: {
      FTree.SetNodeText(node, GetAttribute(element, "name"));
      bool children = FTree.ChildCount(node) > 0 || (element && element.SelectSingleNode("qn:subdomaincategory"));
      // In browse mode a category can be narrowed by any other class not yet on its path.
      if (!children && FCheckMode != cmCheck)
        for (const TXMLNode& cls : FFilteredClasses)
          if (IsClassOffPath(node, cls)) {
            children = true;
            break;
          }
      FTree.SetHasChildrenFlag(node, children);
      break;
    }
    default:
      break;
  }
  // Check mode builds the whole tree, so every check state can be derived.
  if (FCheckMode == cmCheck && FTree.HasChildrenFlag(node) && FTree.ChildCount(node) == 0) LoadChildren(node);
}

void TClassificationTreeViewHandler::LoadChildren(TClassTreeNode node) {
  TUpdate update(FTree);
  DeleteOwnChildren(node);
  const TXMLNode element = GetNodeXml(node);
  switch (GetNodeKind(node)) {
    case nkRoot:
      for (const TXMLNode& cls : FFilteredClasses) AddNode(node, nkClass, cls);
      break;
    case nkClass:
      if (element)
        for (const TXMLNode& category : element.SelectNodes("qn:subdomaincategory"))
          AddNode(node, nkCategory, category);
      break;
    case nkCategory:
      if (element)
        for (const TXMLNode& category : element.SelectNodes("qn:subdomaincategory"))
          AddNode(node, nkCategory, category);
      // Check mode builds everything at once, and classes below categories would make it unfold
      // them in every order: A-B-C, A-C-B, B-A-C and so on. Browse mode can offer them because it
      // loads one level per expansion.
      if (FCheckMode != cmCheck)
        for (const TXMLNode& cls : FFilteredClasses)
          if (IsClassOffPath(node, cls)) AddNode(node, nkClass, cls);
      break;
    default:
      break;
  }
}

void TClassificationTreeViewHandler::NodeExpanding(TClassTreeNode node) {
  // The tree also holds nodes that are not the handler's, and those are ignored. Children already
  // loaded are kept on later expansions.
  if (!node || !IsOwnNode(node)) return;
  if (FTree.HasChildrenFlag(node) && FTree.ChildCount(node) == 0) LoadChildren(node);
}

void TClassificationTreeViewHandler::ExpandClasses() {
  if (!FRootNode) return;
  // Children are loaded by direct calls, so this does not rely on Expand raising an event and also
  // works when the events are not hooked.
  NodeExpanding(FRootNode);
  FTree.Expand(FRootNode);
  for (int i = 0; i < FTree.ChildCount(FRootNode); ++i) {
    const TClassTreeNode cls = FTree.ChildNode(FRootNode, i);
    NodeExpanding(cls);
    FTree.Expand(cls);
  }
}

// ---- Check states -------------------------------------------------------------------------------

void TClassificationTreeViewHandler::SetCheckState(TClassTreeNode node, int state) {
  if (FCheckMode != cmCheck) return;
  FTree.SetStateIndex(node, state);
  // csImplied, which UpdateNode passes for a category below a checked one, changes just that node.
  // A tick or its removal spreads to ancestors and descendants.
  if (state != csUnchecked && state != csChecked) return;
  for (TClassTreeNode p = FTree.ParentNode(node); p && IsOwnNode(p); p = FTree.ParentNode(p)) {
    const int kind = GetNodeKind(p);
    if (kind != nkClass && kind != nkCategory) continue;
    if (state == csChecked) {
      FTree.SetStateIndex(p, csImplied);
      continue;
    }
    // Ancestors are recomputed from their direct children, bottom up, so each level reads states
    // already corrected below it. If category P has children A and B and A loses its tick while B
    // has none, P becomes csUnchecked, and its class csClassEmpty unless another of its categories
    // is checked or implied.
    bool below = false;
    for (int i = 0; i < FTree.ChildCount(p) && !below; ++i) {
      const int childState = FTree.StateIndex(FTree.ChildNode(p, i));
      below = childState == csChecked || childState == csImplied;
    }
    FTree.SetStateIndex(p, below ? csImplied : (kind == nkClass ? csClassEmpty : csUnchecked));
  }
  const int descendants = state == csChecked ? csImplied : csUnchecked;
  ForEachDescendant(node, [&](TClassTreeNode n) { FTree.SetStateIndex(n, descendants); });
}

void TClassificationTreeViewHandler::ToggleCheck(TClassTreeNode node) {
  const int state = FTree.StateIndex(node);
  if (state == csUnchecked) {
    SetCheckState(node, csChecked);
  } else if (state == csChecked) {
    SetCheckState(node, csUnchecked);
  } else {
    // Other states, such as csImplied and csClassEmpty, derive from other nodes, so a click leaves
    // both them and FChanged as they are.
    return;
  }
  FChanged = true;
}

void TClassificationTreeViewHandler::HookedMouseDown(TClassTreeNode node, bool onStateIcon) {
  if (onStateIcon && node && IsOwnNode(node)) ToggleCheck(node);
}

// ---- Results ------------------------------------------------------------------------------------

std::string TClassificationTreeViewHandler::GetClassDataXml() {
  // Before a first Load there is no class data, so an empty element takes its place. Check mode
  // then edits FClassData in place.
  if (!FClassData) FClassData = NewQnDocument("qn:subdomainclassification");
  if (FCheckMode == cmCheck) {
    if (FRootNode)
      ForEachDescendant(FRootNode, [&](TClassTreeNode node) {
        if (GetNodeKind(node) != nkCategory) return;
        const std::string id = GetAttribute(GetNodeXml(node), "subdomaincategoryid");
        // Unlike GetClassData, this also finds entries marked deleted, so ticking a category again
        // revives its old entry instead of adding a second one for the same id.
        const TXMLNode entry =
            FClassData.SelectSingleNode(Format("qn:classdata[@subdomaincategoryid = %s]", {XPathStringLiteral(id)}));
        switch (FTree.StateIndex(node)) {
          case csUnchecked:
            // An entry without subdomainclassdataid is removed outright. One that has the id stays
            // with deleted set to true, which keeps the removal visible in the returned XML.
            if (entry && !entry.HasAttribute("subdomainclassdataid"))
              FClassData.RemoveChild(entry);
            else if (entry)
              entry.SetAttribute("deleted", "true");
            break;
          case csChecked:
            if (entry) {
              entry.RemoveAttribute("deleted");
            } else {
              const TXMLNode added = AppendElementNS(FClassData, "qn:classdata", "", ClassificationQnNamespace);
              added.SetAttribute("subdomaincategoryid", id);
              added.SetAttribute("modified", "true");
            }
            break;
          default:
            break;
        }
      });
    return FClassData.Xml();
  }
  // Browse mode: the drill-down path of the selection.
  const TXMLNode path = NewQnDocument("qn:subdomainclassification");
  // The attributes of the loaded classification are carried over but not its entries, and
  // FClassData stays unchanged.
  for (const TXMLNode& attribute : FClassData.Attributes())
    path.SetAttribute(attribute.NodeName(), attribute.NodeValue());
  for (TClassTreeNode node = FTree.Selected(); node && IsOwnNode(node); node = FTree.ParentNode(node)) {
    // The walk goes upwards, so the innermost category comes first. Each nested category on the
    // path gets its own entry, unlike in GetSelectedCategoryXml.
    if (GetNodeKind(node) != nkCategory || !NearestClassAbove(node)) continue;
    const TXMLNode added = AppendElementNS(path, "qn:classdata", "", ClassificationQnNamespace);
    added.SetAttribute("subdomaincategoryid", GetAttribute(GetNodeXml(node), "subdomaincategoryid"));
  }
  return path.Xml();
}

std::string TClassificationTreeViewHandler::GetSelectedCategoryXml(TClassTreeNode node) {
  const TXMLNode result = NewQnDocument("qn:subdomainclasses");
  TClassTreeNode current = node ? node : FTree.Selected();
  // Each round pairs a class with the deepest category below it on the path. For A > a1 > B > b1 >
  // b2 and node b2, the first round gives B with b2 and the second A with a1, listed as A, B.
  // Starting on a class or the root gives no pairs.
  while (current && IsOwnNode(current) && GetNodeKind(current) == nkCategory) {
    const TClassTreeNode cls = NearestClassAbove(current);
    if (!cls) break;
    // This is read before the append, since the new pair would itself count as a child.
    // InsertBefore later moves the pair to the front and does not copy it.
    const bool hadChildren = result.HasChildNodes();
    const TXMLNode classElement = GetNodeXml(cls);
    TXMLNode pair = AppendElementNS(result, "qn:subdomainclass", "", ClassificationQnNamespace);
    pair.SetAttribute("subdomainclassid", GetAttribute(classElement, "subdomainclassid"));
    pair.SetAttribute("name", GetAttribute(classElement, "name"));
    // Pairs run from the top of the tree down.
    if (hadChildren) pair = result.InsertBefore(pair, result.FirstChild());
    const TXMLNode categoryElement = GetNodeXml(current);
    const TXMLNode category = AppendElementNS(pair, "qn:subdomaincategory", "", ClassificationQnNamespace);
    category.SetAttribute("subdomaincategoryid", GetAttribute(categoryElement, "subdomaincategoryid"));
    category.SetAttribute("name", GetAttribute(categoryElement, "name"));
    // A class hangs either under a category, which starts the next round, or under the root, which
    // ends the loop.
    current = FTree.ParentNode(cls);
  }
  return result.Xml();
}

std::string TClassificationTreeViewHandler::GetParentCategoriesXml(TClassTreeNode node) {
  const TXMLNode result = NewQnDocument("qn:parentsubdomaincategories");
  TClassTreeNode current = node ? node : FTree.Selected();
  // This starts from a class and lists the category each class on the path hangs under, innermost
  // first. For A > a1 > B > b1 > C and node C the result is b1, a1; a class directly below the
  // root gives an empty element.
  while (current && IsOwnNode(current) && GetNodeKind(current) == nkClass) {
    const TClassTreeNode parent = FTree.ParentNode(current);
    if (!parent || !IsOwnNode(parent) || GetNodeKind(parent) != nkCategory) break;
    const TXMLNode element = GetNodeXml(parent);
    const TXMLNode entry = AppendElementNS(result, "qn:parentsubdomaincategory", "", ClassificationQnNamespace);
    entry.SetAttribute("subdomaincategoryid", GetAttribute(element, "subdomaincategoryid"));
    entry.SetAttribute("name", GetAttribute(element, "name"));
    current = NearestClassAbove(parent);
  }
  return result.Xml();
}

// A class is required when its setting is "0". The classes directly below the root are checked in
// tree order, and the first one without a checked category raises the error, so later ones go
// unreported.
void TClassificationTreeViewHandler::ValidateRequiredClasses() {
  const char* setting = RequiredSetting(FFilterMode);
  if (!FRootNode || !setting) return;
  for (int i = 0; i < FTree.ChildCount(FRootNode); ++i) {
    const TClassTreeNode cls = FTree.ChildNode(FRootNode, i);
    if (GetNodeKind(cls) != nkClass) continue;
    const TXMLNode element = GetNodeXml(cls);
    if (GetAttribute(element, setting) != "0") continue;
    bool checked = false;
    ForEachDescendant(cls, [&](TClassTreeNode n) { checked = checked || FTree.StateIndex(n) == csChecked; });
    if (!checked) throw EQuarnelError(Format(Text(SErrorRequiredWithoutData), {GetAttribute(element, "name")}));
  }
}

void InstallClassificationTreeViewHandler() {
  SetClassificationTreeViewHandlerFactory([](IClassificationTree& tree, bool hookEvents, int imageBase) {
    return std::unique_ptr<IClassificationTreeViewHandler>(
        std::make_unique<TClassificationTreeViewHandler>(tree, hookEvents, imageBase));
  });
}
