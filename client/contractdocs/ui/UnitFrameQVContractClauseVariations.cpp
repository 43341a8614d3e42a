/*
 * Edits one clause's rules and variations in a tree beside a rendered page of the selected node.
 * SetClause stores the pointers and LoadClause builds the tree; a selection change runs
 * ShowSelectedNode and UpdateActions. The edit actions change the clause's own objects first and
 * then the nodes, which point into them, while FLoading mutes the selection handler during tree
 * changes. Links in the page return as actions that find a node by id. The window gives the frame
 * a copy of the clause, so Cancel leaves the caller's clause as it was, and OK validates the copy
 * first.
 */
#include "client/contractdocs/ui/UnitFrameQVContractClauseVariations.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/contractdocs/UnitContractClauseRulesEditing.h"
#include "client/contractdocs/UnitQVContractClauseUtilities.h"
#include "client/contractdocs/ui/UnitContractClauseWindowParts.h"
#include "client/contractdocs/ui/UnitFormQVContractClauseRuleProperties.h"
#include "client/contractdocs/ui/UnitFormQVContractClauseVariationProperties.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/shell/UnitQVDataObjectWebBrowserTransformer.h"
#include "client/shell/UnitWebBrowserLinkExecutor.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Data kept on each node: AddNode sets the kind and the object's address once, while RefreshNode
// sets the image number again whenever the caption is refreshed.
constexpr int VariationsKindRole = Qt::UserRole;
constexpr int VariationsObjectRole = Qt::UserRole + 1;
constexpr int VariationsImageRole = Qt::UserRole + 2;

TClauseVariationsNodeKind VariationsNodeKind(const QTreeWidgetItem* node) {
  return static_cast<TClauseVariationsNodeKind>(node->data(0, VariationsKindRole).toInt());
}

// Returns the address as the base type it was stored from. Callers check the kind or use
// dynamic_cast before treating it as a rule or variation; a null node gives null.
TQVDataObject* VariationsNodeObject(const QTreeWidgetItem* node) {
  return node ? reinterpret_cast<TQVDataObject*>(node->data(0, VariationsObjectRole).value<quintptr>()) : nullptr;
}

}  // namespace

TFrameQVContractClauseVariations::TFrameQVContractClauseVariations(QWidget* parent, TFrameBrowserFactory browserFactory)
    : TQuarnelFrame(parent), FBrowserFactory(std::move(browserFactory)) {
  setObjectName("FrameQVContractClauseVariations");
  // The dialogs are held as callables that return true when confirmed. The dialog's result is
  // written into the variation after OK, as XML, so the object keeps its address and the tree node
  // pointing at it stays valid.
  EditVariationDialog = [this](TQVContractClauseVariation& variation) {
    std::unique_ptr<TFormQVContractClauseVariationProperties> dialog =
        CreateForm<TFormQVContractClauseVariationProperties>(this, FBrowserFactory);
    if (!dialog->Execute(&variation, FTemplate, FFieldDefinitions, FContractType)) return false;
    variation.SetXML(dialog->GetVariation().GetXML());
    return true;
  };
  // Dereferences FClause, so a clause must be set before this runs: NewRule checks for one, and
  // EditRule starts from a rule node, which exists only in a loaded clause's tree.
  EditRuleDialog = [this](TQVContractClauseRule& rule) {
    std::unique_ptr<TFormQVContractClauseRuleProperties> dialog = CreateForm<TFormQVContractClauseRuleProperties>(this);
    if (!dialog->Execute(&rule, *FClause, FContractTypes, FFieldDefinitions)) return false;
    rule.SetXML(dialog->GetRule().GetXML());
    return true;
  };

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  AddClauseWindowHeader(this, layout, "Rules and Variations",
                        "Create multiple variations of the clause and specify rules to determine when each variation is "
                        "used.  Rules use the information within a contract to build the proper document based on its "
                        "data.");
  ActionList = new TActionList(this, "ActionList");
  // Each handler runs inside SafeCall, so the errors thrown by the methods below pass through it
  // first. The inner lambda copies run because the parameter is gone by the time the action fires.
  const auto add = [this](const char* name, const char* caption, std::function<void()> run) {
    return ActionList->AddAction(name, caption, [this, run](TAction*) { SafeCall(this, run); });
  };
  ActionNewRule = add("ActionNewRule", "New &Rule...", [this] { NewRule(); });
  ActionNewVariation = add("ActionNewVariation", "New &Variation...", [this] { NewVariation(); });
  ActionEdit = add("ActionEdit", "&Edit...", [this] { EditSelected(); });
  ActionEdit->SetShortCut("Ctrl+Return");
  ActionDelete = add("ActionDelete", "&Delete", [this] { DeleteSelected(); });
  ActionDelete->SetShortCut("Del");
  ActionMoveUp = add("ActionMoveUp", "Move &Up", [this] { MoveSelected(-1); });
  ActionMoveDown = add("ActionMoveDown", "Move Do&wn", [this] { MoveSelected(1); });
  ActionPrint = add("ActionPrint", "&Print", [this] {
    if (WebBrowser) PrintBrowser(*WebBrowser, true);
  });
  ActionPrint->SetShortCut("Ctrl+P");
  ActionExportToWord = add("ActionExportToWord", "Export Page to Word...", [this] {
    if (WebBrowser) ExportBrowserToWord(*WebBrowser);
  });
  ActionExportToExcel = add("ActionExportToExcel", "Export Page to Excel...", [this] {
    if (WebBrowser) ExportBrowserToExcel(*WebBrowser);
  });
  ActionHelp = add("ActionHelp", "&Help", [] { ShowHelpTopic(ClauseVariationsHelpContext); });
  ActionHelp->SetShortCut("F1");
  // The actions without a caption serve links in the rendered page and take the id from the link's
  // parameters. An id that matches no node raises the not-found message.
  ActionWebBrowserGoToVariation = add("ActionWebBrowserGoToVariation", "", [this] {
    if (!GoToVariation(LinkParameter("contractclausevariationid")))
      throw EQuarnelError(TranslatedText(SErrorVariationNotFound));
  });
  // Selecting comes first because EditSelected works on the tree's current node, not on an id.
  ActionWebBrowserEditVariation = add("ActionWebBrowserEditVariation", "", [this] {
    if (!GoToVariation(LinkParameter("contractclausevariationid")))
      throw EQuarnelError(TranslatedText(SErrorVariationNotFound));
    EditSelected();
  });
  ActionWebBrowserGoToRule = add("ActionWebBrowserGoToRule", "", [this] {
    if (!GoToRule(LinkParameter("contractclauseruleid"))) throw EQuarnelError(TranslatedText(SErrorRuleNotFound));
  });
  ActionWebBrowserEditRule = add("ActionWebBrowserEditRule", "", [this] {
    if (!GoToRule(LinkParameter("contractclauseruleid"))) throw EQuarnelError(TranslatedText(SErrorRuleNotFound));
    EditSelected();
  });

  Toolbar = new QToolBar(this);
  Toolbar->setObjectName("Toolbar");
  Toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (TAction* action : {ActionNewRule, ActionNewVariation, ActionEdit, ActionDelete}) Toolbar->addAction(action);
  Toolbar->addSeparator();
  Toolbar->addAction(ActionMoveUp);
  Toolbar->addAction(ActionMoveDown);
  Toolbar->addSeparator();
  Toolbar->addAction(ActionPrint);
  auto* exportButton = new QToolButton(Toolbar);
  exportButton->setObjectName("ButtonExport");
  exportButton->setText("&Export");
  exportButton->setPopupMode(QToolButton::InstantPopup);
  auto* exportMenu = new QMenu(exportButton);
  exportMenu->addAction(ActionExportToWord);
  exportMenu->addAction(ActionExportToExcel);
  exportButton->setMenu(exportMenu);
  Toolbar->addWidget(exportButton);
  Toolbar->addSeparator();
  Toolbar->addAction(ActionHelp);
  layout->addWidget(Toolbar);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName("Splitter");
  auto* treePanel = new QWidget(splitter);
  treePanel->setObjectName("PanelTree");
  auto* treeLayout = new QVBoxLayout(treePanel);
  treeLayout->setContentsMargins(0, 0, 0, 0);
  treeLayout->setSpacing(0);
  auto* treeCaption = new QLabel("Rules and Variations", treePanel);
  treeCaption->setContentsMargins(4, 3, 4, 3);
  treeLayout->addWidget(treeCaption);
  TreeView = new QTreeWidget(treePanel);
  TreeView->setObjectName("TreeView");
  TreeView->setHeaderHidden(true);
  TreeView->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (TAction* action : {ActionNewRule, ActionNewVariation, ActionEdit, ActionDelete, ActionMoveUp, ActionMoveDown})
    TreeView->addAction(action);
  treeLayout->addWidget(TreeView, 1);
  auto* browserPanel = new QWidget(splitter);
  browserPanel->setObjectName("PanelWebBrowser");
  WebBrowser = EmbedFrameBrowser(browserPanel, FBrowserFactory, FOwnedBrowser);
  // Marks each context menu request in the page as handled; the tree has its own menu, built from
  // its actions.
  WebBrowser->OnContextMenu = [](int, int, bool& handled) { handled = true; };
  splitter->addWidget(treePanel);
  splitter->addWidget(browserPanel);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({260, 640});
  layout->addWidget(splitter, 1);
  // Comes after the actions and the browser have been created, since the executor is built on
  // both.
  FLinkActions = ClauseWindowLinkActions(ActionList);
  FLinkExecutor = std::make_unique<TWebBrowserLinkExecutor>(WebBrowser, FLinkActions.get());

  // Setting the current node from code ends up here too, so GoToRule and GoToVariation need no
  // rendering call of their own. FLoading holds this back while nodes are being added, removed or
  // moved.
  connect(TreeView, &QTreeWidget::currentItemChanged, this, [this] {
    if (FLoading) return;
    SafeCall(this, [this] {
      ShowSelectedNode();
      UpdateActions();
    });
  });
  // A double click on the clause or a group node does nothing: Edit is disabled there, and without
  // the check EditSelected would throw its cannot-edit error.
  connect(TreeView, &QTreeWidget::itemDoubleClicked, this, [this] {
    UpdateActions();
    if (ActionEdit->Enabled()) ActionEdit->Execute();
  });
  // Without a server object the styles are not fetched, and the pages are rendered with
  // FTextStylesCSS as it stands.
  if (GQuarnelServer) TQVContractClauseUtilities::GetTextStylesCSS(FTextStylesCSS);
  UpdateActions();
}

// The executor goes first, while the browser and the link actions it was built on still exist. The
// flag then makes the selection handler return at once.
TFrameQVContractClauseVariations::~TFrameQVContractClauseVariations() {
  FLinkExecutor.reset();
  FLoading = true;
}

// Reads the parameters held by the link executor, so the result has meaning only inside an action
// started from a link.
std::string TFrameQVContractClauseVariations::LinkParameter(const char* name) const {
  return FLinkExecutor->Params().Values(name);
}

// Keeps bare pointers, so the objects must outlive their use here. A null clause empties the tree
// and disables the editing actions; null field definitions or contract types are simply not passed
// to the stylesheet.
void TFrameQVContractClauseVariations::SetClause(TQVContractClause* clause, TQVContractDocumentTemplate* documentTemplate,
                                                 TQVSchemaFieldDefinitions* fieldDefinitions,
                                                 TQVContractTypes* contractTypes, TQVContractType* contractType) {
  FClause = clause;
  FTemplate = documentTemplate;
  FFieldDefinitions = fieldDefinitions;
  FContractTypes = contractTypes;
  FContractType = contractType;
  LoadClause();
}

// A null parent makes a top-level node. The node does not own the object, so the object must live
// as long as the node can be selected. Kind and object are set before RefreshNode, which reads
// both.
QTreeWidgetItem* TFrameQVContractClauseVariations::AddNode(QTreeWidgetItem* parent, TClauseVariationsNodeKind kind,
                                                           TQVDataObject* object) {
  auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView);
  node->setData(0, VariationsKindRole, static_cast<int>(kind));
  node->setData(0, VariationsObjectRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(object)));
  RefreshNode(node);
  return node;
}

// Works out caption and icon from the node's kind and the object's present values, so it is called
// again after an edit may have changed the name. Rule names are shortened to ClauseCaptionLength,
// variation names are shown in full.
void TFrameQVContractClauseVariations::RefreshNode(QTreeWidgetItem* node) {
  TQVDataObject* object = VariationsNodeObject(node);
  std::string text;
  int image = 0;
  QStyle::StandardPixmap icon = QStyle::SP_FileIcon;
  switch (VariationsNodeKind(node)) {
    case TClauseVariationsNodeKind::Clause: {
      auto& clause = static_cast<TQVContractClause&>(*object);
      text = ClauseCaption(clause);
      // A public clause gets image 1, any other 0; the number goes into the node's data, while the
      // visible icon is the same for both.
      image = clause.GetIsPublic().GetAsBoolean() ? 1 : 0;
      icon = QStyle::SP_FileDialogDetailedView;
      break;
    }
    case TClauseVariationsNodeKind::Rules:
      text = TranslatedText(SCaptionRules);
      image = 4;
      icon = QStyle::SP_DirIcon;
      break;
    case TClauseVariationsNodeKind::Rule:
      text = EllipsizeText(static_cast<TQVContractClauseRule&>(*object).GetName().GetAsString(), ClauseCaptionLength);
      image = 5;
      icon = QStyle::SP_FileDialogContentsView;
      break;
    case TClauseVariationsNodeKind::Variations:
      text = TranslatedText(SCaptionVariations);
      image = 2;
      icon = QStyle::SP_DirIcon;
      break;
    case TClauseVariationsNodeKind::Variation:
      text = static_cast<TQVContractClauseVariation&>(*object).GetName().GetAsString();
      image = 3;
      break;
  }
  node->setText(0, QString::fromStdString(text));
  node->setData(0, VariationsImageRole, image);
  node->setIcon(0, style()->standardIcon(icon));
}

// Rebuilds the tree from the clause. The handler is muted meanwhile, so clearing and filling do
// not render a page for each passing selection; the page is rendered once at the end, for the
// root.
void TFrameQVContractClauseVariations::LoadClause() {
  FLoading = true;
  TreeView->clear();
  if (FClause) {
    QTreeWidgetItem* root = AddNode(nullptr, TClauseVariationsNodeKind::Clause, FClause);
    // Rules must be added before variations: RulesNode takes the root's child 0 and VariationsNode
    // its child 1.
    QTreeWidgetItem* rules = AddNode(root, TClauseVariationsNodeKind::Rules, &FClause->GetRules());
    TQVContractClauseRuleList& ruleList = FClause->GetRules().GetList();
    for (int i = 0; i < ruleList.Count(); ++i) AddNode(rules, TClauseVariationsNodeKind::Rule, &ruleList.GetItem(i));
    QTreeWidgetItem* variations = AddNode(root, TClauseVariationsNodeKind::Variations, &FClause->GetVariations());
    TQVContractClauseVariationList& variationList = FClause->GetVariations().GetList();
    for (int i = 0; i < variationList.Count(); ++i)
      AddNode(variations, TClauseVariationsNodeKind::Variation, &variationList.GetItem(i));
    TreeView->setCurrentItem(root);
    TreeView->expandAll();
  }
  FLoading = false;
  // The root became current while the handler was muted, so page and actions are brought up to
  // date here. With no clause, ShowSelectedNode returns early and the browser keeps its last page.
  ShowSelectedNode();
  UpdateActions();
}

// Finds the group by position and gives null for an empty tree, which GoToRule and Renumber allow
// for.
QTreeWidgetItem* TFrameQVContractClauseVariations::RulesNode() const {
  QTreeWidgetItem* root = TreeView->topLevelItemCount() > 0 ? TreeView->topLevelItem(0) : nullptr;
  return root ? root->child(0) : nullptr;
}

QTreeWidgetItem* TFrameQVContractClauseVariations::VariationsNode() const {
  QTreeWidgetItem* root = TreeView->topLevelItemCount() > 0 ? TreeView->topLevelItem(0) : nullptr;
  return root ? root->child(1) : nullptr;
}

// Gives Clause when nothing is selected too, so that answer does not prove there is a current
// node.
TClauseVariationsNodeKind TFrameQVContractClauseVariations::SelectedKind() const {
  QTreeWidgetItem* node = TreeView->currentItem();
  return node ? VariationsNodeKind(node) : TClauseVariationsNodeKind::Clause;
}

// Null unless the current node is a variation. The kind is tested first because the static_cast
// itself checks nothing.
TQVContractClauseVariation* TFrameQVContractClauseVariations::SelectedVariation() const {
  QTreeWidgetItem* node = TreeView->currentItem();
  return node && VariationsNodeKind(node) == TClauseVariationsNodeKind::Variation
             ? static_cast<TQVContractClauseVariation*>(VariationsNodeObject(node))
             : nullptr;
}

TQVContractClauseRule* TFrameQVContractClauseVariations::SelectedRule() const {
  QTreeWidgetItem* node = TreeView->currentItem();
  return node && VariationsNodeKind(node) == TClauseVariationsNodeKind::Rule ? static_cast<TQVContractClauseRule*>(VariationsNodeObject(node))
                                                                  : nullptr;
}

// Renders the current node's object through the stylesheet into the browser and keeps the
// resulting HTML in FPageHtml. Does nothing without a node, a browser or a clause.
void TFrameQVContractClauseVariations::ShowSelectedNode() {
  QTreeWidgetItem* node = TreeView->currentItem();
  if (!node || !WebBrowser || !FClause) return;
  TQVDataObject* object = VariationsNodeObject(node);
  // The conditions are expanded in the shown copy only: the clause goes back to the service as stored.
  std::unique_ptr<TQVDataObject> shown = object->ClassType().CreateCopy(*object);
  // The copy is made through the object's own class, so these casts can tell whether it is the
  // clause, the rule collection or a single rule, each of which expands its conditions.
  if (auto* clause = dynamic_cast<TQVContractClause*>(shown.get())) clause->GetRules().ExpandSearchData();
  if (auto* rules = dynamic_cast<TQVContractClauseRules*>(shown.get())) rules->ExpandSearchData();
  if (auto* rule = dynamic_cast<TQVContractClauseRule*>(shown.get())) rule->ExpandSearchData();
  TQVDataObjectWebBrowserTransformer transformer(SClauseVariationsStyleSheet);
  transformer.AddStringParameter("GTextStylesCSS", FTextStylesCSS);
  if (FFieldDefinitions) transformer.AddObjectParameter("GFieldDefinitions", *FFieldDefinitions);
  if (FContractTypes) transformer.AddObjectParameter("GContractTypes", *FContractTypes);
  // The variations a rule names are looked up in the clause.
  transformer.AddObjectParameter("GClause", *FClause);
  FPageHtml = transformer.Display(shown.get(), *WebBrowser);
}

// Run after each change of selection, order or page, since it derives the states from the current
// node and the browser. Edit and Delete need a rule or variation; the clause and the two groups
// cannot be edited here.
void TFrameQVContractClauseVariations::UpdateActions() {
  QTreeWidgetItem* node = TreeView->currentItem();
  const bool item = SelectedVariation() || SelectedRule();
  ActionNewRule->SetEnabled(FClause != nullptr);
  ActionNewVariation->SetEnabled(FClause != nullptr);
  ActionEdit->SetEnabled(item);
  ActionDelete->SetEnabled(item);
  QTreeWidgetItem* parent = node ? node->parent() : nullptr;
  // The position within the group decides the moves: with three nodes, index 0 can only go down,
  // index 1 both ways and index 2 only up. The root has no parent and gets -1.
  const int index = parent ? parent->indexOfChild(node) : -1;
  ActionMoveUp->SetEnabled(item && index > 0);
  ActionMoveDown->SetEnabled(item && parent && index < parent->childCount() - 1);
  const bool printable = WebBrowser && CanPrintBrowser(*WebBrowser);
  ActionPrint->SetEnabled(printable);
  ActionExportToWord->SetEnabled(printable);
  ActionExportToExcel->SetEnabled(printable);
}

// The variation joins the clause before the dialog opens, so it has to be taken out again on
// Cancel and when the dialog throws; otherwise an unconfirmed entry would stay in the clause.
void TFrameQVContractClauseVariations::NewVariation() {
  if (!FClause) return;
  TQVContractClauseVariations& variations = FClause->GetVariations();
  TQVContractClauseVariation& variation = variations.AddVariation();
  bool confirmed = false;
  try {
    confirmed = EditVariationDialog(variation);
  } catch (...) {
    variations.GetList().Remove(variation);
    throw;
  }
  if (!confirmed) {
    variations.GetList().Remove(variation);
    return;
  }
  QTreeWidgetItem* group = VariationsNode();
  QTreeWidgetItem* node = AddNode(group, TClauseVariationsNodeKind::Variation, &variation);
  // The new node is already counted, so after two existing variations this gives 3, matching the
  // numbering from 1 in Renumber. It is set before the node becomes current, because that renders
  // the page.
  variation.GetSortOrder().SetAsInteger(group->childCount());
  TreeView->setCurrentItem(node);
  UpdateActions();
}

// Follows the same steps as NewVariation: add, ask, and take the rule out again unless the dialog
// was confirmed.
void TFrameQVContractClauseVariations::NewRule() {
  if (!FClause) return;
  TQVContractClauseRules& rules = FClause->GetRules();
  TQVContractClauseRule& rule = rules.AddRule();
  bool confirmed = false;
  try {
    confirmed = EditRuleDialog(rule);
  } catch (...) {
    rules.GetList().Remove(rule);
    throw;
  }
  if (!confirmed) {
    rules.GetList().Remove(rule);
    return;
  }
  QTreeWidgetItem* group = RulesNode();
  QTreeWidgetItem* node = AddNode(group, TClauseVariationsNodeKind::Rule, &rule);
  rule.GetSortOrder().SetAsInteger(group->childCount());
  TreeView->setCurrentItem(node);
  UpdateActions();
}

// Expects the variation to be the one on the current node, since that node's caption is refreshed.
// The selection does not change, so no signal fires and the page must be rendered here.
void TFrameQVContractClauseVariations::EditVariation(TQVContractClauseVariation& variation) {
  if (!EditVariationDialog(variation)) return;
  RefreshNode(TreeView->currentItem());
  ShowSelectedNode();
  UpdateActions();
}

void TFrameQVContractClauseVariations::EditRule(TQVContractClauseRule& rule) {
  if (!EditRuleDialog(rule)) return;
  RefreshNode(TreeView->currentItem());
  ShowSelectedNode();
  UpdateActions();
}

// Tries the variation, then the rule; on the clause, a group or an empty selection it throws
// instead of returning silently.
void TFrameQVContractClauseVariations::EditSelected() {
  if (TQVContractClauseVariation* variation = SelectedVariation()) return EditVariation(*variation);
  if (TQVContractClauseRule* rule = SelectedRule()) return EditRule(*rule);
  throw EQuarnelError(TranslatedText(SErrorCannotEdit));
}

// Removes the object from the clause first, then its node. Between the two the node still holds
// the old address, so nothing may read the node's object until it is gone.
void TFrameQVContractClauseVariations::DeleteSelected() {
  QTreeWidgetItem* node = TreeView->currentItem();
  if (TQVContractClauseVariation* variation = SelectedVariation()) {
    // A variation that IsVariationForced reports for this clause is refused before the user is
    // asked to confirm.
    if (IsVariationForced(*FClause, variation->GetContractClauseVariationID().GetAsString()))
      throw EQuarnelError(TranslatedText(SErrorCannotDeleteForcedVariation));
    if (MessageDlg(TranslatedText(SPromptDeleteVariation), TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk) return;
    DeleteClauseVariation(*FClause, *variation);
  } else if (TQVContractClauseRule* rule = SelectedRule()) {
    if (MessageDlg(TranslatedText(SPromptDeleteRule), TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk) return;
    DeleteClauseRule(*FClause, *rule);
  } else {
    throw EQuarnelError(TranslatedText(SErrorCannotDelete));
  }
  // The node goes; the selection moves to its neighbour, else to its group.
  QTreeWidgetItem* parent = node->parent();
  const int index = parent->indexOfChild(node);
  // Taking out the current node makes the tree pick another one itself; muting the handler avoids
  // rendering that passing choice.
  FLoading = true;
  delete parent->takeChild(index);
  FLoading = false;
  // The index now belongs to the following node: removing index 1 of three selects the new index
  // 1, while removing index 2 gives min(2, 1) = 1, the node before it. The tree may already have
  // chosen this node while muted, in which case no signal comes, hence the explicit calls below.
  TreeView->setCurrentItem(parent->childCount() == 0 ? parent : parent->child(std::min(index, parent->childCount() - 1)));
  ShowSelectedNode();
  UpdateActions();
}

// Moves the current rule or variation by delta places within its own group. A target outside the
// group is ignored, so a rule can never end up among the variations.
void TFrameQVContractClauseVariations::MoveSelected(int delta) {
  QTreeWidgetItem* node = TreeView->currentItem();
  if (!node || !(SelectedVariation() || SelectedRule())) return;
  QTreeWidgetItem* parent = node->parent();
  const int index = parent->indexOfChild(node);
  const int target = index + delta;
  if (target < 0 || target >= parent->childCount()) return;
  FLoading = true;
  parent->takeChild(index);
  // The target index holds for both directions. Moving index 1 down gives target 2: after the
  // removal the next node has slid to 1, and inserting at 2 puts the moved node behind it.
  parent->insertChild(target, node);
  TreeView->setCurrentItem(node);
  FLoading = false;
  // Comes before rendering, so the page is built from the new sort orders.
  Renumber();
  ShowSelectedNode();
  UpdateActions();
}

// Writes the tree order into the objects: the node at position 0 gets sort order 1, the next one
// 2. Both groups are numbered afresh, though a move touches just one; a missing group is skipped.
void TFrameQVContractClauseVariations::Renumber() {
  for (QTreeWidgetItem* group : {RulesNode(), VariationsNode()}) {
    if (!group) continue;
    for (int i = 0; i < group->childCount(); ++i) {
      TQVDataObject* object = VariationsNodeObject(group->child(i));
      if (auto* rule = dynamic_cast<TQVContractClauseRule*>(object)) rule->GetSortOrder().SetAsInteger(i + 1);
      if (auto* variation = dynamic_cast<TQVContractClauseVariation*>(object))
        variation->GetSortOrder().SetAsInteger(i + 1);
    }
  }
}

// Makes the variation with this id the current node, which renders its page through the selection
// handler. False when no node matches or the tree is empty; the selection then stays where it was.
bool TFrameQVContractClauseVariations::GoToVariation(const std::string& id) {
  QTreeWidgetItem* group = VariationsNode();
  for (int i = 0; group && i < group->childCount(); ++i) {
    auto* variation = static_cast<TQVContractClauseVariation*>(VariationsNodeObject(group->child(i)));
    if (variation->GetContractClauseVariationID().GetAsString() == id) {
      TreeView->setCurrentItem(group->child(i));
      return true;
    }
  }
  return false;
}

// The counterpart of GoToVariation for the rules group.
bool TFrameQVContractClauseVariations::GoToRule(const std::string& id) {
  QTreeWidgetItem* group = RulesNode();
  for (int i = 0; group && i < group->childCount(); ++i) {
    auto* rule = static_cast<TQVContractClauseRule*>(VariationsNodeObject(group->child(i)));
    if (rule->GetContractClauseRuleID().GetAsString() == id) {
      TreeView->setCurrentItem(group->child(i));
      return true;
    }
  }
  return false;
}

// ---- Window -----------------------------------------------------------------------------------

TFormQVContractClauseVariations::TFormQVContractClauseVariations(QWidget* owner, TFrameBrowserFactory browserFactory)
    : TQuarnelForm(owner) {
  SetName("FormQVContractClauseVariations");
  SetCaption("Rules and Variations");
  SetPosition(TPosition::poScreenCenter);
  setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Frame = new TFrameQVContractClauseVariations(this, std::move(browserFactory));
  Frame->setObjectName("Frame");
  layout->addWidget(Frame, 1);
  // Fills in the two button pointers, so it has to run before the connections below.
  AddOkCancelRow(this, layout, ButtonOK, ButtonCancel)->setContentsMargins(10, 6, 10, 10);
  // OK closes the window only when validation passes; otherwise it stays open with the edits
  // intact.
  connect(ButtonOK, &QPushButton::clicked, this, [this] {
    if (ButtonOKClick()) SetModalResult(mrOk);
  });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  resize(980, 640);
}

TFormQVContractClauseVariations::~TFormQVContractClauseVariations() = default;

// Edits a copy made through XML, so the caller's clause is not changed by work in the window.
void TFormQVContractClauseVariations::Open(TQVContractClause& clause, TQVContractDocumentTemplate* documentTemplate,
                                           TQVSchemaFieldDefinitions* fieldDefinitions, TQVContractTypes* contractTypes,
                                           TQVContractType* contractType) {
  // Replacing the copy frees the previous one, to which the frame and its nodes may still point.
  // SetClause must therefore follow before the tree is used again.
  FClause = TQVContractClause::Create();
  FClause->SetXML(clause.GetXML());
  // Set after the XML has been loaded, which would otherwise bring back the type of the source
  // clause.
  FClause->GetContractClauseTypeID().SetValue(cctClause);
  Frame->SetClause(FClause.get(), documentTemplate, fieldDefinitions, contractTypes, contractType);
}

// True means OK was pressed and the copy passed validation. The clause passed in is not written
// to; the edited result stays in the window's copy.
bool TFormQVContractClauseVariations::Execute(TQVContractClause& clause, TQVContractDocumentTemplate* documentTemplate,
                                              TQVSchemaFieldDefinitions* fieldDefinitions,
                                              TQVContractTypes* contractTypes, TQVContractType* contractType) {
  Open(clause, documentTemplate, fieldDefinitions, contractTypes, contractType);
  return ShowModal() == mrOk;
}

// Validates the variations as a whole, then one by one, then the rules. The first failure ends the
// check, its text is shown and the window stays open.
bool TFormQVContractClauseVariations::ButtonOKClick() {
  try {
    FClause->GetVariations().Validate();
    TQVContractClauseVariationList& variations = FClause->GetVariations().GetList();
    // Entries marked as deleted can still be in the list; they are skipped so that an incomplete
    // one does not block OK.
    for (int i = 0; i < variations.Count(); ++i)
      if (!variations.GetItem(i).GetIsDeleted().GetAsBoolean()) variations.GetItem(i).Validate();
    TQVContractClauseRuleList& rules = FClause->GetRules().GetList();
    for (int i = 0; i < rules.Count(); ++i)
      if (!rules.GetItem(i).GetIsDeleted().GetAsBoolean()) rules.GetItem(i).Validate();
  } catch (const std::exception& e) {
    MessageDlg(e.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return false;
  }
  return true;
}
