#pragma once
// The outline of a document template or of a library clause: the root, and under it clauses,
// page breaks and numbering restarts, each placed by a sub-clause link. The frame works on its
// own copy of the root clause and writes the outline back on CommitTree. The inside of a
// published library clause cannot be restructured here.

#include <functional>
#include <memory>
#include <string>

#include "client/contractdocs/UnitQVContractDocumentCreation.h"
#include "client/shell/ui/UnitTreeViewHelper.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QToolBar;
class QToolButton;
class TAction;
class TActionList;
class TImageList;
class TQVContractType;
class TQVContractTypes;
class TQVSchemaFieldDefinitions;
class TFrameQVContractDocumentTreeView;

inline constexpr const char* SCaptionPageBreak = "_CCaptionPageBreak|(Page Break)";
inline constexpr const char* SCaptionRestartNumbering = "_CCaptionRestartNumbering|(Restart Numbering)";
inline constexpr const char* SErrorCannotAddClause =
    "_CErrorCannotAddClause|A new clause cannot be added because no parent clause is selected.  Please select a "
    "clause and try again.";
inline constexpr const char* SErrorClauseUsedRecursively =
    "_CErrorClauseUsedRecursively|The clause \"%s\" cannot be inserted at this location because it contains one of "
    "its parents as a child, causing infinite recursion.";
inline constexpr const char* SErrorCannotDeleteRoot = "_CErrorCannotDeleteRoot|The root clause cannot be deleted.";
inline constexpr const char* SPromptDeleteClause =
    "_CPromptDeleteClause|Are you sure you want to delete \"%s\" and all of its children?";
inline constexpr const char* SUnknownContractClauseType = "Unknown contract clause type";
// The numbering has nine levels; the root is level 0.
inline constexpr int ContractOutlineMaxLevel = 9;

class TTreeViewHelperContractClause : public TTreeViewHelper {
  Q_OBJECT

public:
  explicit TTreeViewHelperContractClause(TTreeView* treeView);
  const TTreeNodeHelperFactory& HelperFactory() const override;

  TQVContractType* ContractType = nullptr;
  std::function<void(TTreeViewHelperContractClause* sender, TTreeNode* node)> OnBeforeReparent;
  std::function<void(TTreeViewHelperContractClause* sender, TTreeNode* node)> OnAfterReparent;
};

class TTreeNodeHelperContractClauseBase : public TTreeNodeHelper {
public:
  const TTreeNodeHelperFactory& HelperFactory() const override;
  std::string GetText() override;
  int GetImageIndex() override { return 0; }
  bool IsReceived() override;
  void LoadChildren() override;
  void RefreshNode() override;
  void Reload() override;

  TQVContractClause& Clause() const { return *static_cast<TQVContractClause*>(DataObject()); }
  // The link that places the clause under its parent; none for the root.
  TQVContractSubClause* SubClauseLink() const { return FLink; }
  void SetSubClauseLink(TQVContractSubClause* link) { FLink = link; }
  // A child node bound to the link, with the helper of the link clause's type.
  TTreeNode* AddLinkNode(TQVContractSubClause& link);
  // This node's outline into target: the clause, then one new link per child in tree order,
  // then the stored links flagged deleted, so that their deletion reaches the service.
  void WriteTo(TQVContractClause& target);

  int Level() const;
  bool IsRoot() const;
  // The topmost node from here up whose clause is an ordinary clause that is public or a local
  // copy of a library clause.
  TTreeNodeHelperContractClauseBase* LibraryAnchor();
  bool InPublicClause();
  bool Restructurable();
  bool IsOrdinaryClause() const;
  TQVContractType* ContractType() const;

private:
  TQVContractSubClause* FLink = nullptr;
};

namespace contract_document_tree {
// Local to the outline: the clause variations frame has a class of the same name.
class TTreeNodeHelperContractClause : public TTreeNodeHelperContractClauseBase {
public:
  std::string GetText() override;
  int GetImageIndex() override;
};
}  // namespace contract_document_tree

class TTreeNodeHelperContractClauseDocumentRoot : public TTreeNodeHelperContractClauseBase {
public:
  std::string GetText() override;
  int GetImageIndex() override { return 1; }
};

class TTreeNodeHelperContractClausePageBreak : public TTreeNodeHelperContractClauseBase {
public:
  std::string GetText() override;
  int GetImageIndex() override { return 2; }
  bool IsReceived() override { return true; }
};

class TTreeNodeHelperContractClauseRestartNumbering : public TTreeNodeHelperContractClauseBase {
public:
  std::string GetText() override;
  int GetImageIndex() override { return 3; }
  bool IsReceived() override { return true; }
};

class TTreeNodeHelperContractClauseFactory : public TTreeNodeHelperFactory {
public:
  TTreeNodeHelperClass HelperClassFor(TQVDataObject* dataObject) const override;
  static const TTreeNodeHelperContractClauseFactory& Instance();
};

class TFrameQVContractDocumentTreeView : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVContractDocumentTreeView(QWidget* owner = nullptr);
  ~TFrameQVContractDocumentTreeView() override;

  void Bind(TQVContractClause* rootClause, TQVContractType* contractType, TQVSchemaFieldDefinitions* fieldDefinitions,
            TQVContractTypes* contractTypes);
  void CommitTree();
  TQVContractClause* SelectedClause() const;
  TTreeNodeHelperContractClauseBase* SelectedHelper() const;
  TTreeNodeHelperContractClauseBase* RootHelper() const;
  static TTreeNodeHelperContractClauseBase* NodeHelper(TTreeNode* node);
  TTreeNodeHelperContractClauseBase* SelectedLibraryAnchor() const;
  void SetOnBeforeReparent(std::function<void(TTreeViewHelperContractClause*, TTreeNode*)> handler);
  void SetOnAfterReparent(std::function<void(TTreeViewHelperContractClause*, TTreeNode*)> handler);
  TTreeViewHelperContractClause& Controller() const { return *FController; }

  void UpdateActions();
  // A new entry of the type after the selected node (the root's last child with the root
  // selected); it is selected and OnClauseAdded raised.
  TTreeNode* AddEntry(TQVContractClauseType type);
  // "&From Library...": the picker's clauses after the selected node, in the chosen order.
  void AddFromLibrary();
  void DeleteSelected();
  void MoveUp();
  void MoveDown();
  void MoveLeft();
  void MoveRight();
  bool CanDrop(TTreeNode* source, TTreeNode* target);
  void Drop(TTreeNode* source, TTreeNode* target);
  // Links of the node's sub-tree take their parent's id and their place among the siblings.
  void RenumberChildren(TTreeNode* node);

  std::function<void(QObject* sender, TTreeNode* node)> OnChange;
  std::function<void(QObject* sender, TTreeNode* node, bool& allow)> OnChanging;
  std::function<void(QObject* sender, TTreeNode* node)> OnClauseAdded;

  TTreeView* TreeView;
  QToolBar* Toolbar;
  QToolButton* ButtonAddClause;
  TImageList* ImageListTreeView;
  TActionList* ActionList;
  TAction* ActionAddLocalClause;
  TAction* ActionAddFromLibrary;
  TAction* ActionAddPageBreak;
  TAction* ActionAddRestartNumbering;
  TAction* ActionDelete;
  TAction* ActionMoveUp;
  TAction* ActionMoveDown;
  TAction* ActionMoveLeft;
  TAction* ActionMoveRight;

private:
  void Reparent(TTreeNode* node, TTreeNode* oldParent);
  // Raises when placing inserted under target would nest a stored library clause in itself.
  void CheckRecursion(TQVContractClause& inserted, TQVContractClause& target);
  void AfterMove(TTreeNode* node, TTreeNode* oldParent);
  void TreeChange(TTreeNode* node);
  void TreeExpanding(TTreeNode* node);

  TQVContractClause* FRootClause = nullptr;
  std::unique_ptr<TQVContractClause> FWorkingRoot;
  TQVContractType* FContractType = nullptr;
  TQVSchemaFieldDefinitions* FFieldDefinitions = nullptr;
  TQVContractTypes* FContractTypes = nullptr;
  std::unique_ptr<TTreeViewHelperContractClause> FController;
};
