/*
 * Shows a clause and its nested sub-clauses as an editable outline. Bind makes a working copy of
 * the caller's clause, and the node helpers, picked by clause type, point into that copy and fetch
 * a clause from the server when its node is selected or expanded. Adding, deleting, moving and
 * dropping change the links of the working copy together with the tree nodes, and then CommitTree
 * renumbers the outline and writes it back into the bound clause. Node order, not list order,
 * decides what is written. Because nodes and helpers refer into the working copy, they have to be
 * cleared before it is replaced or destroyed.
 */
#include "client/contractdocs/ui/UnitFrameQVContractDocumentTreeView.h"

#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "client/contractdocs/UnitQVContractClauseUtilities.h"
#include "client/contractdocs/ui/UnitFrameQVContractAdministrationClauses.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/shell/ui/UnitTarvixBrowserActions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTranslationHook.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"

namespace {

constexpr const char* FrameNamespace = "TFrameQVContractDocumentTreeView";

std::string FrameText(const char* literal) { return UiTranslateText(FrameNamespace, literal); }

// An entry without a sort order sorts first.
int SortOrderOf(TQVContractSubClause& link) {
  // Text that is not a number also counts as 0, so such an entry sorts in front of those numbered
  // from 1.
  return StrToIntDef(link.GetSortOrder().GetText(), 0);
}

// Counts the parents above the node: the root is 0, its children are 1. A null node gives 0 as
// well.
int LevelOf(TTreeNode* node) {
  int level = 0;
  for (TTreeNode* parent = node ? node->Parent() : nullptr; parent; parent = parent->Parent()) ++level;
  return level;
}

// A node counts as inside itself, because the walk starts at the node and not at its parent. A
// null node is inside nothing.
bool IsInside(TTreeNode* node, TTreeNode* ancestor) {
  for (TTreeNode* n = node; n; n = n->Parent())
    if (n == ancestor) return true;
  return false;
}

// The clause's sub-clause links as stored, sorted by sortorder (equal values keep list order).
std::vector<TQVContractSubClause*> OrderedLinks(TQVContractClause& clause) {
  // The pointers are borrowed from the clause's own list and hold only as long as their entries
  // stay in it. Links flagged deleted are left out here but remain in the list, where WriteTo
  // looks for them.
  std::vector<TQVContractSubClause*> links;
  TQVContractSubClauseList& list = clause.GetSubClauses().GetList();
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean()) links.push_back(&list.GetItem(i));
  std::stable_sort(links.begin(), links.end(), [](TQVContractSubClause* a, TQVContractSubClause* b) {
    return SortOrderOf(*a) < SortOrderOf(*b);
  });
  return links;
}

// A new link at the end of parent's links, its clause an XML copy of clause.
TQVContractSubClause& CopyIntoNewLink(TQVContractClause& parent, TQVContractClause& clause) {
  TQVContractSubClause& link = parent.GetSubClauses().AddSubClause();
  const std::string xml = clause.GetXML();
  link.GetClause().SetXML(xml);
  // The id is read back from the copy after SetXML, so the link names the clause it really holds
  // and not the one AddSubClause started with.
  link.GetSubClauseID().SetAsString(link.GetClause().GetContractClauseID().GetAsString());
  return link;
}

}  // namespace

// ---- Controller -------------------------------------------------------------------------------

TTreeViewHelperContractClause::TTreeViewHelperContractClause(TTreeView* treeView) : TTreeViewHelper(treeView) {
  SetDragEnabled(true);
}

const TTreeNodeHelperFactory& TTreeViewHelperContractClause::HelperFactory() const {
  return TTreeNodeHelperContractClauseFactory::Instance();
}

// Picks the helper class from the clause's type at the moment the node is made, so the type must
// be set on a clause before its node is added. Objects that are not clauses go to the base
// factory, and an unlisted type throws.
TTreeNodeHelperClass TTreeNodeHelperContractClauseFactory::HelperClassFor(TQVDataObject* dataObject) const {
  auto* clause = dynamic_cast<TQVContractClause*>(dataObject);
  if (!clause) return TTreeNodeHelperFactory::HelperClassFor(dataObject);
  switch (clause->GetContractClauseTypeID().GetAsInteger()) {
    case cctClause:
      return TreeNodeHelperClassOf<contract_document_tree::TTreeNodeHelperContractClause>();
    case cctDocumentRoot:
      return TreeNodeHelperClassOf<TTreeNodeHelperContractClauseDocumentRoot>();
    case cctPageBreak:
      return TreeNodeHelperClassOf<TTreeNodeHelperContractClausePageBreak>();
    case cctRestartNumbering:
      return TreeNodeHelperClassOf<TTreeNodeHelperContractClauseRestartNumbering>();
    default:
      throw EQuarnelError(SUnknownContractClauseType);
  }
}

const TTreeNodeHelperContractClauseFactory& TTreeNodeHelperContractClauseFactory::Instance() {
  // One shared instance, built on first use. The factory is handed out by const reference and used
  // by the controller and the node helpers alike.
  static const TTreeNodeHelperContractClauseFactory factory;
  return factory;
}

// ---- Node helpers -----------------------------------------------------------------------------

const TTreeNodeHelperFactory& TTreeNodeHelperContractClauseBase::HelperFactory() const {
  return TTreeNodeHelperContractClauseFactory::Instance();
}

std::string TTreeNodeHelperContractClauseBase::GetText() { return Clause().GetName().GetAsString(); }

// A new clause has nothing to fetch, so it counts as received. For the others the clause's own
// flag decides.
bool TTreeNodeHelperContractClauseBase::IsReceived() {
  return Clause().IsNew() || Clause().GetReceived().GetAsBoolean();
}

void TTreeNodeHelperContractClauseBase::RefreshNode() {
  TTreeNodeHelper::RefreshNode();
  // A clause not yet received gets the expand mark even without child nodes, because expanding it
  // is one of the ways to have its children fetched.
  Node()->SetHasChildren(Node()->Count() > 0 || !IsReceived());
}

// Rebuilds the child nodes from the links, in sort order and without the deleted ones. A clause
// not yet received ends up with no child nodes but keeps its expand mark.
void TTreeNodeHelperContractClauseBase::LoadChildren() {
  DeleteChildren();
  if (IsReceived())
    for (TQVContractSubClause* link : OrderedLinks(Clause())) AddLinkNode(*link);
  Node()->SetHasChildren(Node()->Count() > 0 || !IsReceived());
}

void TTreeNodeHelperContractClauseBase::Reload() {
  // Read first, because LoadChildren deletes the child nodes and the open state has to be restored
  // afterwards.
  const bool expanded = Node()->Expanded();
  // A new clause is not requested, and without a server the node is rebuilt from what the clause
  // already holds.
  if (GQuarnelServer && !Clause().IsNew()) RequestDataObject(*GQuarnelServer, Clause());
  RefreshNode();
  LoadChildren();
  if (expanded) Node()->Expand(false);
}

// Makes the node for a link that is already in this clause's list; adding it to the list is the
// caller's part. The node shows the link's clause, while sort order and deletion belong to the
// link, so the helper is given both.
TTreeNode* TTreeNodeHelperContractClauseBase::AddLinkNode(TQVContractSubClause& link) {
  TTreeNode* node = AddChild(&link.GetClause());
  if (auto* helper = dynamic_cast<TTreeNodeHelperContractClauseBase*>(FromNode(node))) {
    helper->SetSubClauseLink(&link);
    helper->RefreshNode();
  }
  return node;
}

// Writes this node's clause and everything below it into target as XML copies, so target shares no
// objects with the working copy. With child nodes B, A and a stored link C flagged deleted, target
// ends up with the links B, A, C.
void TTreeNodeHelperContractClauseBase::WriteTo(TQVContractClause& target) {
  // The stored links this node's clause flags deleted, before the copy replaces the target.
  std::vector<std::string> deleted;
  // Only stored links are remembered: a deleted link that was never stored has no deletion to pass
  // on.
  TQVContractSubClauseList& own = Clause().GetSubClauses().GetList();
  for (int i = 0; i < own.Count(); ++i)
    if (!own.GetItem(i).IsNew() && own.GetItem(i).GetIsDeleted().GetAsBoolean()) deleted.push_back(own.GetItem(i).GetXML());
  target.SetXML(Clause().GetXML());
  // The XML just set may bring links of its own. They are dropped, since the loop below adds them
  // again in node order with the current content of each child.
  target.GetSubClauses().GetList().Clear();
  for (int i = 0; i < Node()->Count(); ++i) {
    auto* child = dynamic_cast<TTreeNodeHelperContractClauseBase*>(FromNode(Node()->Item(i)));
    // A child without a link has no sort order or link data to write, so it is passed over.
    if (!child || !child->SubClauseLink()) continue;
    TQVContractSubClause& link = target.GetSubClauses().AddSubClause();
    // The link's own fields come first; the recursive call then fills its clause from the child
    // node, which replaces whatever clause content came with the link's XML.
    link.SetXML(child->SubClauseLink()->GetXML());
    child->WriteTo(link.GetClause());
  }
  // Deleted links have no nodes, so they are appended after the live ones. Without this the
  // deletion would be lost when the bound clause is saved.
  for (const std::string& xml : deleted) target.GetSubClauses().AddSubClause().SetXML(xml);
}

int TTreeNodeHelperContractClauseBase::Level() const { return LevelOf(Node()); }

bool TTreeNodeHelperContractClauseBase::IsRoot() const { return Node()->Parent() == nullptr; }

bool TTreeNodeHelperContractClauseBase::IsOrdinaryClause() const {
  return Clause().GetContractClauseTypeID().GetAsInteger() == cctClause;
}

// Finds the outermost ordinary clause, from this node up to the root, that is public or derived
// from a library clause. The walk does not stop at the first hit: for a node inside public M
// inside public L, anchor is first M, then L, and L is returned. Null when there is none.
TTreeNodeHelperContractClauseBase* TTreeNodeHelperContractClauseBase::LibraryAnchor() {
  TTreeNodeHelperContractClauseBase* anchor = nullptr;
  for (TTreeNode* node = Node(); node; node = node->Parent()) {
    auto* helper = dynamic_cast<TTreeNodeHelperContractClauseBase*>(FromNode(node));
    if (!helper || !helper->IsOrdinaryClause()) continue;
    TQVContractClause& clause = helper->Clause();
    if (clause.GetIsPublic().GetAsBoolean() || clause.GetModifiedFromLibraryClauseID().HasValue()) anchor = helper;
  }
  return anchor;
}

// The outermost anchor alone decides. A public clause nested in a modified copy of a library
// clause therefore does not count as inside a public clause, while a public clause that is its own
// anchor does.
bool TTreeNodeHelperContractClauseBase::InPublicClause() {
  TTreeNodeHelperContractClauseBase* anchor = LibraryAnchor();
  return anchor && anchor->Clause().GetIsPublic().GetAsBoolean();
}

// A public clause can be moved or deleted as a whole, but nothing inside it can be, as only the
// anchor itself passes the second test.
bool TTreeNodeHelperContractClauseBase::Restructurable() { return !InPublicClause() || LibraryAnchor() == this; }

// The type is kept once, on the controller, and not on each node. Null when the tree is run by
// another kind of controller or no type was bound.
TQVContractType* TTreeNodeHelperContractClauseBase::ContractType() const {
  auto* controller = dynamic_cast<TTreeViewHelperContractClause*>(TreeHelper());
  return controller ? controller->ContractType : nullptr;
}

// The name is shown only for public clauses and for the root; other clauses, and those without a
// name, show the start of their text on one line.
std::string contract_document_tree::TTreeNodeHelperContractClause::GetText() {
  TQVContractClause& clause = Clause();
  const std::string name = clause.GetName().GetAsString();
  std::string text;
  if (!name.empty() && (clause.GetIsPublic().GetAsBoolean() || IsRoot()))
    text = name;
  else
    text = HtmlToSingleLine(clause.GetDefaultClauseText().GetAsString());
  // Longer captions end up at exactly 50: a text of 60 keeps its first 47 and gets three dots.
  if (text.size() > 50) text = text.substr(0, 47) + "...";
  return text;
}

// Walks up to the root, as the look of a node depends on the clauses around it. A public clause
// sets 4 but the walk goes on, so a modified library clause further up still wins with 5. With
// neither, the result is 0.
int contract_document_tree::TTreeNodeHelperContractClause::GetImageIndex() {
  int image = 0;
  for (TTreeNode* node = Node(); node; node = node->Parent()) {
    auto* helper = dynamic_cast<TTreeNodeHelperContractClauseBase*>(FromNode(node));
    if (!helper) continue;
    TQVContractClause& clause = helper->Clause();
    // The public test comes first, so a clause that is both public and derived from a library
    // clause sets 4 here and does not return 5 itself.
    if (clause.GetIsPublic().GetAsBoolean()) {
      image = 4;
    } else if (clause.GetModifiedFromLibraryClauseID().HasValue()) {
      return 5;
    }
  }
  return image;
}

// The root shows the name of the contract type; the clause's own name is used only when the
// controller has no type.
std::string TTreeNodeHelperContractClauseDocumentRoot::GetText() {
  TQVContractType* type = ContractType();
  return type ? type->GetName().GetAsString() : Clause().GetName().GetAsString();
}

std::string TTreeNodeHelperContractClausePageBreak::GetText() { return FrameText(SCaptionPageBreak); }

std::string TTreeNodeHelperContractClauseRestartNumbering::GetText() { return FrameText(SCaptionRestartNumbering); }

// ---- Frame ------------------------------------------------------------------------------------

TFrameQVContractDocumentTreeView::TFrameQVContractDocumentTreeView(QWidget* owner) : TQuarnelFrame(owner) {
  setObjectName("FrameQVContractDocumentTreeView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  ImageListTreeView = new TImageList(this);
  QStyle* style = QApplication::style();
  // The order matters: GetImageIndex returns positions in this list, so 0 is the file icon, 4 the
  // apply icon and 5 the contents icon.
  for (QStyle::StandardPixmap pixmap :
       {QStyle::SP_FileIcon, QStyle::SP_DirHomeIcon, QStyle::SP_ToolBarHorizontalExtensionButton,
        QStyle::SP_BrowserReload, QStyle::SP_DialogApplyButton, QStyle::SP_FileDialogContentsView})
    ImageListTreeView->Add(style->standardIcon(pixmap));

  ActionList = new TActionList(this, "ActionList");
  // All commands are registered through this one lambda, so each runs inside SafeCall, including
  // those that throw EQuarnelError to refuse a command.
  const auto add = [this](const char* name, const char* caption, std::function<void()> run) {
    return ActionList->AddAction(name, caption, [this, run](TAction*) { SafeCall(this, run); });
  };
  ActionAddLocalClause = add("ActionAddLocalClause", "&Local", [this] { AddEntry(cctClause); });
  ActionAddFromLibrary = add("ActionAddFromLibrary", "&From Library...", [this] { AddFromLibrary(); });
  ActionAddPageBreak = add("ActionAddPageBreak", "Add Page Break", [this] { AddEntry(cctPageBreak); });
  ActionAddRestartNumbering =
      add("ActionAddRestartNumbering", "Add Restart Numbering", [this] { AddEntry(cctRestartNumbering); });
  ActionDelete = add("ActionDelete", "Delete", [this] { DeleteSelected(); });
  ActionMoveUp = add("ActionMoveUp", "Move Up", [this] { MoveUp(); });
  ActionMoveDown = add("ActionMoveDown", "Move Down", [this] { MoveDown(); });
  ActionMoveLeft = add("ActionMoveLeft", "Move Left", [this] { MoveLeft(); });
  ActionMoveRight = add("ActionMoveRight", "Move Right", [this] { MoveRight(); });

  Toolbar = new QToolBar(this);
  Toolbar->setObjectName("Toolbar");
  Toolbar->setFloatable(false);
  Toolbar->setMovable(false);
  Toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  ButtonAddClause = new QToolButton(Toolbar);
  ButtonAddClause->setObjectName("ButtonAddClause");
  ButtonAddClause->setText("Add Clause");
  ButtonAddClause->setPopupMode(QToolButton::InstantPopup);
  auto* addMenu = new QMenu(ButtonAddClause);
  addMenu->addAction(ActionAddLocalClause);
  addMenu->addAction(ActionAddFromLibrary);
  ButtonAddClause->setMenu(addMenu);
  Toolbar->addWidget(ButtonAddClause);
  Toolbar->addSeparator();
  Toolbar->addAction(ActionAddPageBreak);
  Toolbar->addAction(ActionAddRestartNumbering);
  Toolbar->addSeparator();
  Toolbar->addAction(ActionDelete);
  layout->addWidget(Toolbar);
  // The moves on a second row, so that no command hides behind the bar's overflow.
  auto* moves = new QToolBar(this);
  moves->setObjectName("ToolbarMoves");
  moves->setFloatable(false);
  moves->setMovable(false);
  moves->setToolButtonStyle(Qt::ToolButtonTextOnly);
  moves->addAction(ActionMoveUp);
  moves->addAction(ActionMoveDown);
  moves->addAction(ActionMoveLeft);
  moves->addAction(ActionMoveRight);
  layout->addWidget(moves);

  TreeView = new TTreeView(this, "TreeView");
  TreeView->SetReadOnly(true);
  TreeView->SetImages(ImageListTreeView);
  TreeView->setHeaderHidden(true);
  // With this policy Qt builds the context menu from the actions added to the widget itself, which
  // the loop below does.
  TreeView->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (TAction* action : {ActionAddLocalClause, ActionAddPageBreak, ActionAddRestartNumbering, ActionDelete,
                          ActionMoveUp, ActionMoveDown, ActionMoveLeft, ActionMoveRight})
    TreeView->addAction(action);
  layout->addWidget(TreeView, 1);

  FController = std::make_unique<TTreeViewHelperContractClause>(TreeView);
  // The controller hooked the tree's change events; the frame's come after its own.
  auto controllerChanging = TreeView->OnChanging;
  // The frame's listeners are asked only if the controller has allowed the change, so they can add
  // a refusal but not lift one.
  TreeView->OnChanging = [this, controllerChanging](TTreeView* sender, TTreeNode* node, bool& allow) {
    if (controllerChanging) controllerChanging(sender, node, allow);
    if (allow && OnChanging) OnChanging(this, node, allow);
  };
  auto controllerChange = TreeView->OnChange;
  TreeView->OnChange = [this, controllerChange](TTreeView* sender, TTreeNode* node) {
    if (controllerChange) controllerChange(sender, node);
    SafeCall(this, [this, node] { TreeChange(node); });
  };
  TreeView->OnExpanding = [this](TTreeView*, TTreeNode* node, bool&) {
    SafeCall(this, [this, node] { TreeExpanding(node); });
  };
  TreeView->OnDragOver = [this](TTreeView*, QObject* source, TTreeNode* node, bool& accept) {
    // Only drags that start in this tree are accepted. The dragged node is taken to be the
    // selected one, here and in OnDragDrop.
    accept = source == TreeView && CanDrop(TreeView->Selected(), node);
  };
  TreeView->OnDragDrop = [this](TTreeView*, QObject*, TTreeNode* node) { Drop(TreeView->Selected(), node); };
  UpdateActions();
}

TFrameQVContractDocumentTreeView::~TFrameQVContractDocumentTreeView() {
  // The nodes point into the working copy: they go first.
  TreeView->OnChange = nullptr;
  // With both handlers gone, clearing the nodes cannot call back into a frame that is being
  // destroyed.
  TreeView->OnChanging = nullptr;
  TreeView->ClearNodes();
  FController.reset();
}

// May be called again to show another clause. The bound clause is kept as a plain pointer and
// written to by every later CommitTree, so it must stay alive while bound. With a null clause the
// tree shows an empty new one and nothing is written back.
void TFrameQVContractDocumentTreeView::Bind(TQVContractClause* rootClause, TQVContractType* contractType,
                                            TQVSchemaFieldDefinitions* fieldDefinitions,
                                            TQVContractTypes* contractTypes) {
  FRootClause = rootClause;
  FContractType = contractType;
  FFieldDefinitions = fieldDefinitions;
  FContractTypes = contractTypes;
  // Set before the root node is added, because a document root takes its caption from the
  // controller's type.
  FController->ContractType = contractType;
  // The old nodes must go before FWorkingRoot is reassigned below, which destroys the clause they
  // point into.
  TreeView->ClearNodes();
  FWorkingRoot = rootClause ? TQVContractClause::CreateCopy(*rootClause) : TQVContractClause::Create();
  TTreeNode* root = FController->AddRootNode(FWorkingRoot.get());
  TreeView->SetSelected(root);
  root->Expand(false);
  UpdateActions();
}

// Null when the node's helper is not one for contract clauses; callers test for that before using
// the result.
TTreeNodeHelperContractClauseBase* TFrameQVContractDocumentTreeView::NodeHelper(TTreeNode* node) {
  return dynamic_cast<TTreeNodeHelperContractClauseBase*>(TTreeViewHelper::NodeHelper(node));
}

TTreeNodeHelperContractClauseBase* TFrameQVContractDocumentTreeView::SelectedHelper() const {
  return NodeHelper(TreeView->Selected());
}

// Bind adds a single root node, so the first node is the root.
TTreeNodeHelperContractClauseBase* TFrameQVContractDocumentTreeView::RootHelper() const {
  return NodeHelper(TreeView->GetFirstNode());
}

// The clause belongs to the working copy. A change made to it reaches the bound clause only with
// the next CommitTree.
TQVContractClause* TFrameQVContractDocumentTreeView::SelectedClause() const {
  TTreeNodeHelperContractClauseBase* helper = SelectedHelper();
  return helper ? &helper->Clause() : nullptr;
}

TTreeNodeHelperContractClauseBase* TFrameQVContractDocumentTreeView::SelectedLibraryAnchor() const {
  TTreeNodeHelperContractClauseBase* helper = SelectedHelper();
  return helper ? helper->LibraryAnchor() : nullptr;
}

// The handler is kept on the controller and called by Reparent, so it runs when an entry changes
// its parent and not when it moves among its siblings.
void TFrameQVContractDocumentTreeView::SetOnBeforeReparent(
    std::function<void(TTreeViewHelperContractClause*, TTreeNode*)> handler) {
  FController->OnBeforeReparent = std::move(handler);
}

void TFrameQVContractDocumentTreeView::SetOnAfterReparent(
    std::function<void(TTreeViewHelperContractClause*, TTreeNode*)> handler) {
  FController->OnAfterReparent = std::move(handler);
}

// Sets what the selected node allows. The move commands test these enabled states themselves, so
// this has to run after each change of selection or structure. Without a helper, restructurable is
// false and the conditions stop before node is used.
void TFrameQVContractDocumentTreeView::UpdateActions() {
  TTreeNodeHelperContractClauseBase* helper = SelectedHelper();
  TTreeNode* node = helper ? helper->Node() : nullptr;
  const bool restructurable = helper && helper->Restructurable();
  const int level = helper ? helper->Level() : 0;
  TTreeNodeHelperContractClauseBase* previous = node ? NodeHelper(node->GetPrevSibling()) : nullptr;
  ActionMoveUp->SetEnabled(restructurable && node->GetPrevSibling());
  ActionMoveDown->SetEnabled(restructurable && node->GetNextSibling());
  // A node on level 1 cannot move left, as it would land beside the root. From level 2 it becomes
  // a child of the root.
  ActionMoveLeft->SetEnabled(restructurable && node->Parent() && level > 1);
  // Moving right makes the previous sibling the new parent, so that sibling must be an ordinary
  // clause, not a page break or numbering restart, and must not lie in a public clause.
  ActionMoveRight->SetEnabled(restructurable && previous && level < ContractOutlineMaxLevel &&
                              previous->IsOrdinaryClause() && !previous->InPublicClause());
  ActionDelete->SetEnabled(restructurable && level >= 1);
  // New entries go beside the selected node, so its parent must accept them. For the root, which
  // has no siblings, the root itself is the parent.
  TTreeNodeHelperContractClauseBase* parent = node ? NodeHelper(node->Parent() ? node->Parent() : node) : nullptr;
  const bool canAdd = parent && !parent->InPublicClause();
  ActionAddLocalClause->SetEnabled(canAdd);
  ActionAddFromLibrary->SetEnabled(canAdd);
  ActionAddPageBreak->SetEnabled(canAdd);
  ActionAddRestartNumbering->SetEnabled(canAdd);
  // The button has no action of its own, only a menu, so it is switched separately.
  ButtonAddClause->setEnabled(canAdd);
}

// Adds a new entry directly after the selected node, or as the last child when the root is
// selected, then commits, selects it and tells OnClauseAdded. Throws when nothing is selected.
TTreeNode* TFrameQVContractDocumentTreeView::AddEntry(TQVContractClauseType type) {
  TTreeNodeHelperContractClauseBase* selected = SelectedHelper();
  if (!selected) throw EQuarnelError(TranslatedText(SErrorCannotAddClause));
  TTreeNode* selectedNode = selected->Node();
  TTreeNodeHelperContractClauseBase* parent = selected->IsRoot() ? selected : NodeHelper(selectedNode->Parent());
  TQVContractSubClause& link = parent->Clause().GetSubClauses().AddSubClause();
  // The type must be set before AddLinkNode, since it decides which helper class the node gets.
  link.GetClause().GetContractClauseTypeID().SetAsInteger(type);
  link.GetSubClauseID().SetAsString(link.GetClause().GetContractClauseID().GetAsString());
  TTreeNode* node = parent->AddLinkNode(link);
  // The node was appended at the end and is now moved before the selected node's next sibling.
  // With A, B, C and A selected, A, B, C, N becomes A, N, B, C. With C selected the next sibling
  // is N itself and nothing moves. The sort orders follow in CommitTree.
  if (!selected->IsRoot())
    if (TTreeNode* next = selectedNode->GetNextSibling(); next && next != node) node->MoveTo(next, TNodeAttachMode::naInsert);
  parent->Node()->Expand(false);
  CommitTree();
  TreeView->SetSelected(node);
  UpdateActions();
  if (OnClauseAdded) OnClauseAdded(this, node);
  return node;
}

void TFrameQVContractDocumentTreeView::CheckRecursion(TQVContractClause& inserted, TQVContractClause& target) {
  TTreeNodeHelperContractClauseBase* root = RootHelper();
  // Only a stored library clause can be placed inside itself.
  if (!root || root->Clause().GetContractClauseTypeID().GetValue() == cctDocumentRoot || root->Clause().IsNew()) return;
  if (!GQuarnelServer) return;
  std::unique_ptr<TQVContractClauseRecursionCheck> check = TQVContractClauseRecursionCheck::Create();
  // The clause to be inserted is sent as the parent and the target as the child: a loop arises
  // when the target already lies below the inserted clause. Placing A into B is refused when B is
  // part of A.
  check->GetParentClauseID().SetAsString(inserted.GetContractClauseID().GetAsString());
  check->GetChildClauseID().SetAsString(target.GetContractClauseID().GetAsString());
  RequestDataObject(*GQuarnelServer, *check);
  if (check->GetResult().GetAsBoolean())
    throw EQuarnelError(Format(TranslatedText(SErrorClauseUsedRecursively), {inserted.GetName().GetAsString()}));
}

void TFrameQVContractDocumentTreeView::AddFromLibrary() {
  TTreeNodeHelperContractClauseBase* selected = SelectedHelper();
  if (!selected) throw EQuarnelError(TranslatedText(SErrorCannotAddClause));
  std::unique_ptr<TFormQVContractClauseLibrary> picker = CreateForm<TFormQVContractClauseLibrary>(this);
  if (!picker->Execute(FContractTypes, FFieldDefinitions)) return;
  TQVContractClauseList& chosen = picker->GetChosenClauses().GetList();
  // Picked clauses that were not received yet are loaded first, as the XML copied below can carry
  // only what the object holds.
  for (int i = 0; i < chosen.Count(); ++i)
    if (!chosen.GetItem(i).IsNew() && !chosen.GetItem(i).GetReceived().GetAsBoolean() && GQuarnelServer)
      TQVContractClauseUtilities::LoadClauseTree(chosen.GetItem(i), false);
  TTreeNode* selectedNode = selected->Node();
  TTreeNodeHelperContractClauseBase* parent = selected->IsRoot() ? selected : NodeHelper(selectedNode->Parent());
  TTreeNode* first = nullptr;
  try {
    // From the last to the first, each after the selected node, so they end up in the chosen order.
    for (int i = chosen.Count() - 1; i >= 0; --i) {
      TQVContractClause& clause = chosen.GetItem(i);
      // Checked before the link is added, so that a refused clause leaves nothing behind in the
      // parent.
      CheckRecursion(clause, parent->Clause());
      TQVContractSubClause& link = parent->Clause().GetSubClauses().AddSubClause();
      link.GetClause().SetXML(clause.GetXML());
      link.GetSubClauseID().SetAsString(clause.GetContractClauseID().GetAsString());
      TTreeNode* node = parent->AddLinkNode(link);
      // With S selected and X, Y chosen, Y is placed first, giving S, Y; X then goes before Y,
      // giving S, X, Y.
      if (!selected->IsRoot())
        if (TTreeNode* next = selectedNode->GetNextSibling(); next && next != node)
          node->MoveTo(next, TNodeAttachMode::naInsert);
      // Gives the nested clauses their nodes. WriteTo rebuilds links from child nodes only, so
      // nested clauses without nodes would be missing from the bound clause.
      if (TTreeNodeHelperContractClauseBase* helper = NodeHelper(node)) {
        helper->RefreshNode();
        helper->LoadChildren();
      }
      // Holds the node placed first, which is the last of the chosen clauses. That one is selected
      // afterwards.
      if (!first) first = node;
    }
  } catch (...) {
    // The clauses placed before the refused one stay.
    if (first) {
      CommitTree();
      TreeView->SetSelected(first);
      UpdateActions();
    }
    throw;
  }
  if (!first) return;
  parent->Node()->Expand(false);
  CommitTree();
  TreeView->SetSelected(first);
  UpdateActions();
  if (OnClauseAdded) OnClauseAdded(this, first);
}

void TFrameQVContractDocumentTreeView::DeleteSelected() {
  TTreeNodeHelperContractClauseBase* helper = SelectedHelper();
  if (!helper) return;
  if (!(helper->Level() >= 1 && helper->Restructurable())) throw EQuarnelError(TranslatedText(SErrorCannotDeleteRoot));
  const std::string prompt = Format(TranslatedText(SPromptDeleteClause), {helper->Node()->Text()});
  if (QuarnelPrompt().MessageDlg(prompt, TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk) return;
  // Parent and link are read before the node is deleted, as the helper is not to be used after
  // that.
  TTreeNode* parent = helper->Node()->Parent();
  TQVContractSubClause* link = helper->SubClauseLink();
  // The selection leaves the node first, so that whoever saves the selected clause still finds it.
  FController->DeleteNode(helper);
  if (link) {
    // A link that was never stored is simply taken out of the list. A stored one stays, flagged
    // deleted, so that WriteTo can pass the deletion on.
    if (link->IsNew())
      NodeHelper(parent)->Clause().GetSubClauses().GetList().Remove(*link);
    else
      link->GetIsDeleted().SetAsBoolean(true);
  }
  // Closes the gap: after deleting the second of three entries, the third gets sort order 2.
  RenumberChildren(parent);
  CommitTree();
  UpdateActions();
}

// Common end of the four move commands, called once the node is at its new place. The parent it
// had before tells whether renumbering is enough or the link has to change lists too.
void TFrameQVContractDocumentTreeView::AfterMove(TTreeNode* node, TTreeNode* oldParent) {
  if (node->Parent() == oldParent)
    RenumberChildren(oldParent);
  else
    Reparent(node, oldParent);
  TreeView->SetSelected(node);
  CommitTree();
  UpdateActions();
}

void TFrameQVContractDocumentTreeView::MoveUp() {
  TTreeNodeHelperContractClauseBase* helper = SelectedHelper();
  // The enabled state carries the conditions worked out in UpdateActions, so a direct call is held
  // to the same rules as the button.
  if (!helper || !ActionMoveUp->Enabled()) return;
  TTreeNode* parent = helper->Node()->Parent();
  // The qualified name calls the base class version directly, whatever a derived helper may
  // override.
  helper->TTreeNodeHelper::MoveUp();
  AfterMove(helper->Node(), parent);
}

void TFrameQVContractDocumentTreeView::MoveDown() {
  TTreeNodeHelperContractClauseBase* helper = SelectedHelper();
  if (!helper || !ActionMoveDown->Enabled()) return;
  TTreeNode* parent = helper->Node()->Parent();
  helper->TTreeNodeHelper::MoveDown();
  AfterMove(helper->Node(), parent);
}

void TFrameQVContractDocumentTreeView::MoveLeft() {
  TTreeNodeHelperContractClauseBase* helper = SelectedHelper();
  if (!helper || !ActionMoveLeft->Enabled()) return;
  TTreeNode* node = helper->Node();
  // Noted before Outdent, because afterwards the node reports its new parent and AfterMove needs
  // the old one.
  TTreeNode* parent = node->Parent();
  helper->Outdent();
  AfterMove(node, parent);
}

void TFrameQVContractDocumentTreeView::MoveRight() {
  TTreeNodeHelperContractClauseBase* helper = SelectedHelper();
  if (!helper || !ActionMoveRight->Enabled()) return;
  TTreeNode* node = helper->Node();
  TTreeNode* parent = node->Parent();
  // Puts the node under its previous sibling; AfterMove then sees a changed parent and moves the
  // link as well.
  helper->Indent();
  AfterMove(node, parent);
}

// The dropped node takes a place among the target's siblings, not below the target. That is why
// the target must have a parent, that parent must not lie in a public clause, and a node cannot be
// dropped into its own subtree.
bool TFrameQVContractDocumentTreeView::CanDrop(TTreeNode* source, TTreeNode* target) {
  TTreeNodeHelperContractClauseBase* from = NodeHelper(source);
  TTreeNodeHelperContractClauseBase* to = NodeHelper(target);
  if (!from || !to || source == target || !target->Parent() || IsInside(target, source)) return false;
  TTreeNodeHelperContractClauseBase* targetParent = NodeHelper(target->Parent());
  if (targetParent && targetParent->InPublicClause()) return false;
  // Nothing goes below the last numbering level.
  int depth = 0;
  // Goes through the source's subtree in tree order, stopping at the first node outside it, to
  // find how many levels lie below the source.
  for (TTreeNode* n = source->GetNext(); n && IsInside(n, source); n = n->GetNext())
    depth = std::max(depth, LevelOf(n) - LevelOf(source));
  // The source takes the target's level, so its deepest descendant lands at that level plus depth:
  // two levels below the source, dropped on level 3, reach level 5.
  if (LevelOf(target) + depth > ContractOutlineMaxLevel) return false;
  return from->Restructurable();
}

void TFrameQVContractDocumentTreeView::Drop(TTreeNode* source, TTreeNode* target) {
  if (!CanDrop(source, target)) return;
  bool allow = true;
  // Listeners can refuse the drop here, before anything has moved.
  if (OnChanging) OnChanging(this, source, allow);
  if (!allow) return;
  TTreeNode* oldParent = source->Parent();
  int sourceIndex = -1;
  int targetIndex = -1;
  int index = 0;
  // Positions are counted over the whole tree from top to bottom, so up and down are known even
  // when the two nodes have different parents.
  for (TTreeNode* n = TreeView->GetFirstNode(); n; n = n->GetNext(), ++index) {
    if (n == source) sourceIndex = index;
    if (n == target) targetIndex = index;
  }
  // Dragging up places the node before the target, dragging down places it after. In A, B, C,
  // dropping C on A gives C, A, B; dropping A on B gives B, A, C; dropping A on C finds no next
  // sibling and appends, giving B, C, A.
  if (targetIndex < sourceIndex) {
    source->MoveTo(target, TNodeAttachMode::naInsert);
  } else if (TTreeNode* next = target->GetNextSibling()) {
    source->MoveTo(next, TNodeAttachMode::naInsert);
  } else {
    source->MoveTo(target, TNodeAttachMode::naAdd);
  }
  if (source->Parent() == oldParent)
    RenumberChildren(oldParent);
  else
    Reparent(source, oldParent);
  TreeView->SetSelected(source);
  CommitTree();
  UpdateActions();
  // The dragged node was already the selected one, so listeners are told here that its place has
  // changed.
  if (OnChange) OnChange(this, TreeView->Selected());
}

// Moves the link to follow a node that already sits under its new parent: the clause is copied
// into a new link there, the node's helper is switched to the copy, and only then is the old link
// removed. If any of the three nodes has no contract clause helper, the links stay as they are.
void TFrameQVContractDocumentTreeView::Reparent(TTreeNode* node, TTreeNode* oldParent) {
  TTreeNodeHelperContractClauseBase* helper = NodeHelper(node);
  TTreeNodeHelperContractClauseBase* newParent = NodeHelper(node->Parent());
  TTreeNodeHelperContractClauseBase* previousParent = NodeHelper(oldParent);
  if (!helper || !newParent || !previousParent) return;
  // At this point the tree already shows the new place, while the helper still refers to the old
  // link and clause.
  if (FController->OnBeforeReparent) FController->OnBeforeReparent(FController.get(), node);
  TQVContractSubClause* oldLink = helper->SubClauseLink();
  TQVContractSubClause& link = CopyIntoNewLink(newParent->Clause(), helper->Clause());
  // The new helper reads the copy; the old link and the clause it held go with the old list entry.
  helper->ReplaceHelper(node, &link.GetClause());
  // Fetched again, because the helper held so far was replaced.
  helper = NodeHelper(node);
  helper->SetSubClauseLink(&link);
  // Must come after the copy and the helper switch, as the old link holds the clause that was read
  // for both.
  if (oldLink) previousParent->Clause().GetSubClauses().GetList().Remove(*oldLink);
  helper->RefreshNode();
  // Both groups change: the new one takes in an entry, whose link also gets the new parent's id
  // here, and the old one closes its gap.
  RenumberChildren(node->Parent());
  RenumberChildren(oldParent);
  if (FController->OnAfterReparent) FController->OnAfterReparent(FController.get(), node);
}

// Makes the links agree with the tree for all levels below node: each gets its parent's id and its
// position from 1. Sort orders 5, empty, 2 become 1, 2, 3. Fields that are already right are not
// written again.
void TFrameQVContractDocumentTreeView::RenumberChildren(TTreeNode* node) {
  TTreeNodeHelperContractClauseBase* parent = NodeHelper(node);
  if (!parent) return;
  const std::string parentId = parent->Clause().GetContractClauseID().GetAsString();
  for (int i = 0; i < node->Count(); ++i) {
    TTreeNodeHelperContractClauseBase* child = NodeHelper(node->Item(i));
    if (!child) continue;
    if (TQVContractSubClause* link = child->SubClauseLink()) {
      if (link->GetContractClauseID().GetAsString() != parentId) link->GetContractClauseID().SetAsString(parentId);
      if (SortOrderOf(*link) != i + 1 || !link->GetSortOrder().HasValue()) link->GetSortOrder().SetAsInteger(i + 1);
    }
    RenumberChildren(node->Item(i));
  }
}

// Writes the whole outline, not just the changed part, into the bound clause. Does nothing while
// no clause is bound.
void TFrameQVContractDocumentTreeView::CommitTree() {
  TTreeNodeHelperContractClauseBase* root = RootHelper();
  if (!root || !FRootClause) return;
  RenumberChildren(root->Node());
  root->WriteTo(*FRootClause);
}

void TFrameQVContractDocumentTreeView::TreeChange(TTreeNode* node) {
  // Fetched before OnChange is raised, so that listeners get the clause after the request and not
  // before it.
  if (TTreeNodeHelperContractClauseBase* helper = NodeHelper(node); helper && !helper->IsReceived()) helper->Reload();
  if (OnChange) OnChange(this, node);
  UpdateActions();
}

void TFrameQVContractDocumentTreeView::TreeExpanding(TTreeNode* node) {
  TTreeNodeHelperContractClauseBase* helper = NodeHelper(node);
  if (!helper || helper->IsReceived()) return;
  helper->Reload();
  // The selected clause has just been fetched without a change of selection, so listeners are told
  // to show it again.
  if (node == TreeView->Selected() && OnChange) OnChange(this, node);
  UpdateActions();
}
