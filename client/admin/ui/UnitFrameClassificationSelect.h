#pragma once
// Ticks the categories of the subdomain's classes that apply to one user or project. The tree
// logic is the shared classification handler's; the frame lends it a tree view with check boxes,
// picks the classes and passes the documents.

#include <memory>
#include <string>

#include "client/shell/UnitClassificationTree.h"
#include "client/shell/ui/UnitTreeViewClassificationTree.h"
#include "platform/ui/UnitQuarnelFrame.h"

class TTreeView;
class TTreeNode;
class TImageList;

class TFrameClassificationSelect : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameClassificationSelect(QWidget* owner = nullptr);
  ~TFrameClassificationSelect() override;

  // Kind 0 sponsor users, 1 bidder users, 3 projects. Without classes, the subdomain
  // information's are used.
  void Load(const std::string& dataXml, const TXMLNode& classes, int kind);
  std::string GetXML();
  bool IsModified() const { return FHandler && FHandler->Changed(); }
  bool ValidateRequired();
  // What a click on a node's check box does.
  void ToggleNode(TTreeNode* node);
  IClassificationTreeViewHandler& Handler() { return *FHandler; }

  TTreeView* TreeView;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Refresh();

  TImageList* FStateImages;
  std::unique_ptr<TTreeViewClassificationTree> FTreeAdapter;
  std::unique_ptr<IClassificationTreeViewHandler> FHandler;
  int FKind = 0;
  TXMLNode FClasses;
  std::string FDataXml;
};
