#pragma once
// Ticks the categories of the subdomain's classes that apply to one user or project. The tree
// logic is the shared classification handler's; the frame lends it a tree view with check boxes,
// picks the classes and passes the documents.

#include <memory>
#include <string>

#include "client/shell/UnitClassificationTreeViewHandler.h"
#include "platform/ui/UnitQuarnelFrame.h"

class TTreeView;
class TTreeNode;
class TImageList;

// A widget tree view lent to the handler, with state images (the check boxes).
class TCheckTreeClassificationTree : public IClassificationTree {
public:
  explicit TCheckTreeClassificationTree(TTreeView& tree) : FTree(tree) {}
  static TTreeNode* N(TClassTreeNode node) { return reinterpret_cast<TTreeNode*>(node); }
  static TClassTreeNode C(const TTreeNode* node) {
    return reinterpret_cast<TClassTreeNode>(const_cast<TTreeNode*>(node));
  }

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
};

class TFrameClassificationSelect : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameClassificationSelect(QWidget* owner = nullptr);
  ~TFrameClassificationSelect() override;

  // Kind 0 sponsor users, 1 bidder users, 3 projects. Without classes, the subdomain
  // information's are used.
  void Load(const std::string& dataXml, const TXMLNode& classes, int kind);
  std::string GetXML();
  bool IsModified() const { return FHandler->Changed(); }
  bool ValidateRequired();
  // What a click on a node's check box does.
  void ToggleNode(TTreeNode* node);
  TClassificationTreeViewHandler& Handler() { return *FHandler; }

  TTreeView* TreeView;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Refresh();

  TImageList* FStateImages;
  std::unique_ptr<TCheckTreeClassificationTree> FTreeAdapter;
  std::unique_ptr<TClassificationTreeViewHandler> FHandler;
  int FKind = 0;
  TXMLNode FClasses;
  std::string FDataXml;
};
