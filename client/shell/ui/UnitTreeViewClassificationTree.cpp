/*
 * Carries out the classification handler's node operations on a TTreeView, where a handle is
 * simply the TTreeNode pointer recast by N and C. No table stands between the two, so a handle is
 * good only as long as its node exists. The tree, the image base and the check box flag are given
 * at construction and shared by the methods.
 */
#include "client/shell/ui/UnitTreeViewClassificationTree.h"

#include <algorithm>

#include <QFont>

#include "platform/ui/UnitTreeView.h"

TClassTreeNode TTreeViewClassificationTree::AddChildNode(TClassTreeNode parent, const std::string& text, int imageIndex) {
  TTreeNode* node = FTree.AddChild(parent ? N(parent) : nullptr, text);
  node->SetImageIndex(imageIndex);
  node->SetSelectedIndex(imageIndex);
  // The offset from the image base picks the font: with a base of 40 the root's image 40 gives 0
  // and is bold, while offsets from nkCategory up keep the normal font.
  if (imageIndex - FImageBase < IClassificationTreeViewHandler::nkCategory) {
    QFont font = node->font(0);
    font.setBold(true);
    node->setFont(0, font);
  }
  return C(node);
}

void TTreeViewClassificationTree::DeleteNode(TClassTreeNode node) {
  TTreeView::TForcedChange forced(&FTree);
  N(node)->Delete();
}

void TTreeViewClassificationTree::DeleteChildNodes(TClassTreeNode node) {
  TTreeView::TForcedChange forced(&FTree);
  N(node)->DeleteChildren();
}

TClassTreeNode TTreeViewClassificationTree::ParentNode(TClassTreeNode node) const { return C(N(node)->Parent()); }

int TTreeViewClassificationTree::ChildCount(TClassTreeNode node) const { return N(node)->Count(); }

TClassTreeNode TTreeViewClassificationTree::ChildNode(TClassTreeNode node, int index) const {
  return C(N(node)->Item(index));
}

std::string TTreeViewClassificationTree::NodeText(TClassTreeNode node) const { return N(node)->Text(); }

void TTreeViewClassificationTree::SetNodeText(TClassTreeNode node, const std::string& text) { N(node)->SetText(text); }

int TTreeViewClassificationTree::ImageIndex(TClassTreeNode node) const { return N(node)->ImageIndex(); }

bool TTreeViewClassificationTree::HasChildrenFlag(TClassTreeNode node) const { return N(node)->HasChildren(); }

void TTreeViewClassificationTree::SetHasChildrenFlag(TClassTreeNode node, bool on) { N(node)->SetHasChildren(on); }

int TTreeViewClassificationTree::StateIndex(TClassTreeNode node) const {
  // A negative state index reads as 0, just as it does without check boxes, so the handler gets no
  // negative state.
  return FCheckBoxes ? std::max(0, N(node)->StateIndex()) : 0;
}

void TTreeViewClassificationTree::SetStateIndex(TClassTreeNode node, int state) {
  if (FCheckBoxes) N(node)->SetStateIndex(state);
}

void TTreeViewClassificationTree::Expand(TClassTreeNode node) { N(node)->Expand(false); }

TClassTreeNode TTreeViewClassificationTree::Selected() const { return C(FTree.Selected()); }

// A plain switch, not a counter: after nested BeginUpdate calls the first EndUpdate turns
// repainting on again.
void TTreeViewClassificationTree::BeginUpdate() { FTree.setUpdatesEnabled(false); }

void TTreeViewClassificationTree::EndUpdate() { FTree.setUpdatesEnabled(true); }
