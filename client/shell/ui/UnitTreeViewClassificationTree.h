#pragma once
// A widget tree view lent to the classification handler: the handler's nodes are ordinary tree
// nodes; root and class nodes are drawn bold. One adapter serves every window that shows the
// classification in a TTreeView.

#include <string>

#include "client/shell/UnitClassificationTree.h"

class TTreeNode;
class TTreeView;

class TTreeViewClassificationTree : public IClassificationTree {
public:
  // imageBase: the image of the handler's root; its class and category images follow.
  // checkBoxes: the nodes' state images are the handler's check boxes (browse mode has none).
  TTreeViewClassificationTree(TTreeView& tree, int imageBase, bool checkBoxes = false)
      : FTree(tree), FImageBase(imageBase), FCheckBoxes(checkBoxes) {}

  static TTreeNode* N(TClassTreeNode node) { return reinterpret_cast<TTreeNode*>(node); }
  static TClassTreeNode C(const TTreeNode* node) { return reinterpret_cast<TClassTreeNode>(const_cast<TTreeNode*>(node)); }

  TClassTreeNode AddChildNode(TClassTreeNode parent, const std::string& text, int imageIndex) override;
  void DeleteNode(TClassTreeNode node) override;
  void DeleteChildNodes(TClassTreeNode node) override;
  bool IsDeleting(TClassTreeNode) const override { return false; }
  TClassTreeNode ParentNode(TClassTreeNode node) const override;
  int ChildCount(TClassTreeNode node) const override;
  TClassTreeNode ChildNode(TClassTreeNode node, int index) const override;
  std::string NodeText(TClassTreeNode node) const override;
  void SetNodeText(TClassTreeNode node, const std::string& text) override;
  int ImageIndex(TClassTreeNode node) const override;
  bool HasChildrenFlag(TClassTreeNode node) const override;
  void SetHasChildrenFlag(TClassTreeNode node, bool on) override;
  int StateIndex(TClassTreeNode node) const override;
  void SetStateIndex(TClassTreeNode node, int state) override;
  void Expand(TClassTreeNode node) override;
  TClassTreeNode Selected() const override;
  void BeginUpdate() override;
  void EndUpdate() override;

private:
  TTreeView& FTree;
  int FImageBase;
  bool FCheckBoxes;
};
