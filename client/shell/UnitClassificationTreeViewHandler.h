#pragma once
// The subdomain's classification shown in a tree that belongs to someone else: a root node
// "Classifications", one node per class and below each class its categories, nested to any
// depth. The handler adds its own subtree under a parent node of the caller's choice, keeps the
// element behind every node it made, loads children on expansion and, in check mode, lets the
// user tick categories and returns the ticked set as class-data XML.
//
// The handler sees the tree only through IClassificationTree, so the navigation model, a widget
// tree view and the tests can each lend it theirs.

#include <functional>
#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

inline constexpr const char* ClassificationTextNamespace = "TClassificationTreeViewHandler";
inline constexpr const char* SClassificationRootNodeName = "_CRootNodeName|Classifications";
inline constexpr const char* SErrorRequiredWithoutData =
    "_CErrorRequiredWithoutData|The class \"%s\" is required to have at least one checked category.  "
    "Please check one of the categories and try again.";

// A node of the lent tree. Each tree casts its own node pointers to and from this type.
struct TClassificationTreeNode;
using TClassTreeNode = TClassificationTreeNode*;

class TClassificationTreeViewHandler;

// The operations the handler needs of a tree. A nil parent is the top level.
class IClassificationTree {
public:
  virtual ~IClassificationTree() = default;
  // A new last child of parent; its image and selected image are imageIndex.
  virtual TClassTreeNode AddChildNode(TClassTreeNode parent, const std::string& text, int imageIndex) = 0;
  virtual void DeleteNode(TClassTreeNode node) = 0;
  virtual void DeleteChildNodes(TClassTreeNode node) = 0;
  // True while the tree itself is deleting the node (or one of its ancestors).
  virtual bool IsDeleting(TClassTreeNode node) const = 0;
  virtual TClassTreeNode ParentNode(TClassTreeNode node) const = 0;
  virtual int ChildCount(TClassTreeNode node) const = 0;
  virtual TClassTreeNode ChildNode(TClassTreeNode node, int index) const = 0;
  virtual std::string NodeText(TClassTreeNode node) const = 0;
  virtual void SetNodeText(TClassTreeNode node, const std::string& text) = 0;
  virtual int ImageIndex(TClassTreeNode node) const = 0;
  // The expander shown whether or not the children exist yet.
  virtual bool HasChildrenFlag(TClassTreeNode node) const = 0;
  virtual void SetHasChildrenFlag(TClassTreeNode node, bool on) = 0;
  // The state image (check state); 0 none.
  virtual int StateIndex(TClassTreeNode node) const = 0;
  virtual void SetStateIndex(TClassTreeNode node, int state) = 0;
  virtual void Expand(TClassTreeNode node) = 0;
  virtual TClassTreeNode Selected() const = 0;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  // The handler takes over the tree's expanding, custom-draw and mouse-down events: the tree
  // calls HookedExpanding, DrawsBold and HookedMouseDown first and its previous handlers after.
  virtual void HookEvents(TClassificationTreeViewHandler& handler) { (void)handler; }
  virtual void UnhookEvents(TClassificationTreeViewHandler& handler) { (void)handler; }
};

// Check states (state-image indexes).
enum TClassificationCheckState : int {
  csNone = 0,
  csUnchecked = 1,
  csChecked = 2,
  csClassEmpty = 3,  // a class with nothing checked below it
  csImplied = 4,     // an ancestor or a descendant is checked
};

class TClassificationTreeViewHandler {
public:
  using TNodeAddedEvent = std::function<void(TClassificationTreeViewHandler& sender, TClassTreeNode node)>;

  // Node kinds: image index minus image base.
  enum : int { nkRoot = 0, nkClass = 1, nkCategory = 2 };
  // Check modes and filter modes of Load.
  enum : int { cmBrowse = 0, cmCheck = 1 };
  enum : int { fmAdmin = 0, fmBidder = 1, fmAdminOrBidder = 2, fmEvent = 3, fmAll = 4 };

  TClassificationTreeViewHandler(IClassificationTree& tree, bool hookEvents, int imageBase);
  ~TClassificationTreeViewHandler();
  TClassificationTreeViewHandler(const TClassificationTreeViewHandler&) = delete;
  TClassificationTreeViewHandler& operator=(const TClassificationTreeViewHandler&) = delete;

  // (Re)builds the subtree under parentNode from the qn:subdomainclasses element; classData is
  // the XML text of the object's qn:subdomainclassification (empty: none yet).
  void Load(TClassTreeNode parentNode, int checkMode, int filterMode, const TXMLNode& classes,
            const std::string& classData);
  void ExpandClasses();
  std::string GetClassDataXml();
  void ValidateRequiredClasses();

  int GetNodeKind(TClassTreeNode node) const;
  bool IsOwnNode(TClassTreeNode node) const;
  TXMLNode GetNodeXml(TClassTreeNode node) const;
  void SetNodeXml(TClassTreeNode node, const TXMLNode& element);
  // Loads the children of an own node that announces children but has none yet.
  void NodeExpanding(TClassTreeNode node);
  // Nil: the tree's selected node.
  std::string GetSelectedCategoryXml(TClassTreeNode node = nullptr);
  std::string GetParentCategoriesXml(TClassTreeNode node = nullptr);
  // The check state of a node; 0 in browse mode.
  int GetCheckState(TClassTreeNode node) const;

  // The tree tells the handler of every node it deletes on its own, so no binding outlives its
  // node (the root included).
  void NodeDeleted(TClassTreeNode node);

  // Hooked events.
  void HookedExpanding(TClassTreeNode node) { NodeExpanding(node); }
  bool DrawsBold(TClassTreeNode node) const { return IsOwnNode(node) && GetNodeKind(node) < nkCategory; }
  void HookedMouseDown(TClassTreeNode node, bool onStateIcon);

  TClassTreeNode RootNode() const { return FRootNode; }
  bool Changed() const { return FChanged; }
  int CheckMode() const { return FCheckMode; }
  int ImageBase() const { return FImageBase; }
  const TNodeAddedEvent& OnNodeAdded() const { return FOnNodeAdded; }
  void SetOnNodeAdded(TNodeAddedEvent handler) { FOnNodeAdded = std::move(handler); }

private:
  class TUpdate;

  TClassTreeNode AddNode(TClassTreeNode parent, int kind, const TXMLNode& element);
  void UpdateNode(TClassTreeNode node);
  void LoadChildren(TClassTreeNode node);
  void Rebuild();
  void SetCheckState(TClassTreeNode node, int state);
  void ToggleCheck(TClassTreeNode node);
  bool IsClassOffPath(TClassTreeNode node, const TXMLNode& classElement) const;
  TXMLNode GetClassData(TClassTreeNode node) const;
  // Deleting through the tree: the bindings of the subtree go first.
  void DeleteOwnNode(TClassTreeNode node);
  void DeleteOwnChildren(TClassTreeNode node);
  void ForgetSubtree(TClassTreeNode node);
  void ForEachDescendant(TClassTreeNode node, const std::function<void(TClassTreeNode)>& visit) const;
  int IndexOfNode(TClassTreeNode node) const;
  TClassTreeNode NearestClassAbove(TClassTreeNode node) const;

  IClassificationTree& FTree;
  int FImageBase;
  bool FHooked;
  TClassTreeNode FParentNode = nullptr;
  TClassTreeNode FRootNode = nullptr;
  TXMLNode FClasses;
  std::vector<TXMLNode> FFilteredClasses;
  TXMLNode FClassData;
  int FCheckMode = cmBrowse;
  int FFilterMode = fmAdmin;
  std::vector<TClassTreeNode> FNodes;     // parallel to FElements
  std::vector<TXMLNode> FElements;
  bool FChanged = false;
  TNodeAddedEvent FOnNodeAdded;
};
