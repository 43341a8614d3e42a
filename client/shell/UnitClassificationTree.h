#pragma once
// The subdomain's classification shown in a tree that belongs to someone else, as the navigation
// tree, the report manager and the classification picker reach it: the tree operations a handler
// needs (IClassificationTree), the handler's interface, and its factory, which supplier management
// puts in place at start-up. Without it no classification subtree is built.

#include <functional>
#include <memory>
#include <string>

#include "platform/xml/XmlDom.h"

// A node of the lent tree. Each tree casts its own node pointers to and from this type.
struct TClassificationTreeNode;
using TClassTreeNode = TClassificationTreeNode*;

class IClassificationTreeViewHandler;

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
  virtual void HookEvents(IClassificationTreeViewHandler& handler) { (void)handler; }
  virtual void UnhookEvents(IClassificationTreeViewHandler& handler) { (void)handler; }
};

// Check states (state-image indexes).
enum TClassificationCheckState : int {
  csNone = 0,
  csUnchecked = 1,
  csChecked = 2,
  csClassEmpty = 3,  // a class with nothing checked below it
  csImplied = 4,     // an ancestor or a descendant is checked
};

class IClassificationTreeViewHandler {
public:
  using TNodeAddedEvent = std::function<void(IClassificationTreeViewHandler& sender, TClassTreeNode node)>;

  // Node kinds: image index minus image base.
  enum : int { nkRoot = 0, nkClass = 1, nkCategory = 2 };
  // Check modes and filter modes of Load.
  enum : int { cmBrowse = 0, cmCheck = 1 };
  enum : int { fmAdmin = 0, fmBidder = 1, fmAdminOrBidder = 2, fmEvent = 3, fmAll = 4 };

  virtual ~IClassificationTreeViewHandler() = default;

  // (Re)builds the subtree under parentNode from the qn:subdomainclasses element; classData is
  // the XML text of the object's qn:subdomainclassification (empty: none yet).
  virtual void Load(TClassTreeNode parentNode, int checkMode, int filterMode, const TXMLNode& classes,
                    const std::string& classData) = 0;
  virtual void ExpandClasses() = 0;
  virtual std::string GetClassDataXml() = 0;
  virtual void ValidateRequiredClasses() = 0;

  virtual int GetNodeKind(TClassTreeNode node) const = 0;
  virtual bool IsOwnNode(TClassTreeNode node) const = 0;
  virtual TXMLNode GetNodeXml(TClassTreeNode node) const = 0;
  virtual void SetNodeXml(TClassTreeNode node, const TXMLNode& element) = 0;
  // Loads the children of an own node that announces children but has none yet.
  virtual void NodeExpanding(TClassTreeNode node) = 0;
  // Nil: the tree's selected node.
  virtual std::string GetSelectedCategoryXml(TClassTreeNode node = nullptr) = 0;
  virtual std::string GetParentCategoriesXml(TClassTreeNode node = nullptr) = 0;
  // The check state of a node; 0 in browse mode.
  virtual int GetCheckState(TClassTreeNode node) const = 0;
  // The tree tells the handler of every node it deletes on its own, so no binding outlives its
  // node (the root included).
  virtual void NodeDeleted(TClassTreeNode node) = 0;

  // Hooked events.
  virtual void HookedExpanding(TClassTreeNode node) = 0;
  virtual bool DrawsBold(TClassTreeNode node) const = 0;
  virtual void HookedMouseDown(TClassTreeNode node, bool onStateIcon) = 0;

  virtual TClassTreeNode RootNode() const = 0;
  virtual bool Changed() const = 0;
  virtual int CheckMode() const = 0;
  virtual int ImageBase() const = 0;
  virtual const TNodeAddedEvent& OnNodeAdded() const = 0;
  virtual void SetOnNodeAdded(TNodeAddedEvent handler) = 0;
};

using TClassificationTreeViewHandlerFactory =
    std::function<std::unique_ptr<IClassificationTreeViewHandler>(IClassificationTree& tree, bool hookEvents, int imageBase)>;
void SetClassificationTreeViewHandlerFactory(TClassificationTreeViewHandlerFactory factory);
bool HasClassificationTreeViewHandler();
// A new handler over the tree; null while no module has put its factory in place.
std::unique_ptr<IClassificationTreeViewHandler> CreateClassificationTreeViewHandler(IClassificationTree& tree,
                                                                                   bool hookEvents, int imageBase);
