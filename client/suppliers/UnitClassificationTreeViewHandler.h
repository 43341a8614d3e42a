#pragma once
// The subdomain's classification shown in a tree that belongs to someone else: a root node
// "Classifications", one node per class and below each class its categories, nested to any
// depth. The handler adds its own subtree under a parent node of the caller's choice, keeps the
// element behind every node it made, loads children on expansion and, in check mode, lets the
// user tick categories and returns the ticked set as class-data XML.
//
// The handler sees the tree only through IClassificationTree, so the navigation model, a widget
// tree view and the tests can each lend it theirs; the navigation tree, the report manager and the
// classification picker reach it through the factory InstallClassificationTreeViewHandler puts in
// place.

#include <functional>
#include <string>
#include <vector>

#include "client/shell/UnitClassificationTree.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* ClassificationTextNamespace = "TClassificationTreeViewHandler";
inline constexpr const char* SClassificationRootNodeName = "_CRootNodeName|Classifications";
inline constexpr const char* SErrorRequiredWithoutData =
    "_CErrorRequiredWithoutData|The class \"%s\" is required to have at least one checked category.  "
    "Please check one of the categories and try again.";

class TClassificationTreeViewHandler : public IClassificationTreeViewHandler {
public:
  TClassificationTreeViewHandler(IClassificationTree& tree, bool hookEvents, int imageBase);
  ~TClassificationTreeViewHandler() override;
  TClassificationTreeViewHandler(const TClassificationTreeViewHandler&) = delete;
  TClassificationTreeViewHandler& operator=(const TClassificationTreeViewHandler&) = delete;

  // (Re)builds the subtree under parentNode from the qn:subdomainclasses element; classData is
  // the XML text of the object's qn:subdomainclassification (empty: none yet).
  void Load(TClassTreeNode parentNode, int checkMode, int filterMode, const TXMLNode& classes,
            const std::string& classData) override;
  void ExpandClasses() override;
  std::string GetClassDataXml() override;
  void ValidateRequiredClasses() override;

  int GetNodeKind(TClassTreeNode node) const override;
  bool IsOwnNode(TClassTreeNode node) const override;
  TXMLNode GetNodeXml(TClassTreeNode node) const override;
  void SetNodeXml(TClassTreeNode node, const TXMLNode& element) override;
  // Loads the children of an own node that announces children but has none yet.
  void NodeExpanding(TClassTreeNode node) override;
  // Nil: the tree's selected node.
  std::string GetSelectedCategoryXml(TClassTreeNode node = nullptr) override;
  std::string GetParentCategoriesXml(TClassTreeNode node = nullptr) override;
  // The check state of a node; 0 in browse mode.
  int GetCheckState(TClassTreeNode node) const override;

  // The tree tells the handler of every node it deletes on its own, so no binding outlives its
  // node (the root included).
  void NodeDeleted(TClassTreeNode node) override;

  // Hooked events.
  void HookedExpanding(TClassTreeNode node) override { NodeExpanding(node); }
  bool DrawsBold(TClassTreeNode node) const override { return IsOwnNode(node) && GetNodeKind(node) < nkCategory; }
  void HookedMouseDown(TClassTreeNode node, bool onStateIcon) override;

  TClassTreeNode RootNode() const override { return FRootNode; }
  bool Changed() const override { return FChanged; }
  int CheckMode() const override { return FCheckMode; }
  int ImageBase() const override { return FImageBase; }
  const TNodeAddedEvent& OnNodeAdded() const override { return FOnNodeAdded; }
  void SetOnNodeAdded(TNodeAddedEvent handler) override { FOnNodeAdded = std::move(handler); }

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

// Puts the handler's factory in place for the navigation tree, the report manager and the
// classification picker (the start-up hub calls it).
void InstallClassificationTreeViewHandler();
