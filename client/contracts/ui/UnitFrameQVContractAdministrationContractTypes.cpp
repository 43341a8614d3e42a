/*
 * Maintains an ordered tree of contract types beside a browser preview of the current one. Each
 * tree node holds a raw pointer to its type, and the order of the nodes is the source from which
 * sort numbers are rewritten after a move or a delete. Selecting a node fetches the type from the
 * server if needed, renders it and updates the actions. Code that changes the tree itself sets
 * FLoading so that this selection handler stays quiet, then refreshes what is needed once the tree
 * and the types agree again. SetContractTypes has to be called before editing is possible.
 */
#include "client/contracts/ui/UnitFrameQVContractAdministrationContractTypes.h"

#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/contracts/UnitContractTypeEditing.h"
#include "client/contracts/ui/UnitContractAdministrationParts.h"
#include "client/contracts/ui/UnitFormQVContractTypeEditor.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/shell/UnitQVDataObjectWebBrowserTransformer.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"

namespace {

// Item data role under which a node stores its type pointer; Qt leaves the roles from UserRole
// upward to the application.
constexpr int TypeRole = Qt::UserRole + 1;

// Default for EditType. A null type means a new one, and resultXml is written only when the editor
// is accepted.
bool EditInTypeEditor(TQVContractType* type, TQVContractTypes& types, TQVSchemaFieldDefinitions& definitions,
                      std::string& resultXml) {
  TFormQVContractTypeEditor editor;
  if (!editor.Execute(type, types, definitions)) return false;
  resultXml = editor.ContractType().GetXML();
  return true;
}

}  // namespace

TFrameQVContractAdministrationContractTypes::TFrameQVContractAdministrationContractTypes(QWidget* owner)
    : TQuarnelFrame(owner) {
  setObjectName("FrameQVContractAdministrationContractTypes");
  EditType = EditInTypeEditor;
  ActionList = new TActionList(this, "ActionList");
  ActionNew = ActionList->AddAction("ActionNew", "&New",
                                    [this](TAction*) { SafeCall(this, [this] { EditContractType(nullptr); }); });
  ActionNew->SetShortCut("Ins");
  // The current node may be null, in which case EditContractType creates a new type, just as New
  // does.
  ActionEdit = ActionList->AddAction("ActionEdit", "&Edit", [this](TAction*) {
    SafeCall(this, [this] { EditContractType(TreeView->currentItem()); });
  });
  ActionEdit->SetShortCut("Alt+Return");
  ActionDelete =
      ActionList->AddAction("ActionDelete", "&Delete ", [this](TAction*) { SafeCall(this, [this] { DeleteSelected(); }); });
  ActionDelete->SetShortCut("Del");
  ActionMoveUp =
      ActionList->AddAction("ActionMoveUp", "Move &Up", [this](TAction*) { SafeCall(this, [this] { MoveSelected(-1); }); });
  ActionMoveUp->SetShortCut("Ctrl+Up");
  ActionMoveDown =
      ActionList->AddAction("ActionMoveDown", "Move &Down", [this](TAction*) { SafeCall(this, [this] { MoveSelected(1); }); });
  ActionMoveDown->SetShortCut("Ctrl+Down");
  ActionPrintPreview = ActionList->AddAction("ActionPrintPreview", "Print Previe&w", [this](TAction*) {
    SafeCall(this, [this] { PrintPreviewBrowser(*Browser()); });
  });
  // The action is hidden, though it is still on the tool bar and UpdateActions still sets its
  // enabled state.
  ActionPrintPreview->setVisible(false);
  ActionPrint = ActionList->AddAction("ActionPrint", "&Print", [this](TAction*) {
    SafeCall(this, [this] { PrintBrowser(*Browser(), true); });
  });
  ActionPrint->SetShortCut("Ctrl+P");
  ActionExportPageToExcel = ActionList->AddAction("ActionExportPageToExcel", "Export Page to &Excel", [this](TAction*) {
    SafeCall(this, [this] { ExportBrowserToExcel(*Browser()); });
  });
  ActionExportPageToWord = ActionList->AddAction("ActionExportPageToWord", "Export Page to &Word", [this](TAction*) {
    SafeCall(this, [this] { ExportBrowserToWord(*Browser()); });
  });
  ActionHelp = ActionList->AddAction("ActionHelp", "Help", [](TAction*) { ShowHelpTopic(ContractTypesHelpContext); });
  ActionHelp->SetShortCut("F1");

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(CreateAdministrationHeader(
      this, "Contract Types",
      "Contract types are shown to users in the order listed here. Use the arrow buttons to change the order."));
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto* exportMenu = new QMenu(this);
  exportMenu->addAction(ActionExportPageToExcel);
  exportMenu->addAction(ActionExportPageToWord);
  auto* exportButton = new QToolButton(ToolBar);
  exportButton->setObjectName("ToolButtonExport");
  exportButton->setText("E&xport");
  exportButton->setMenu(exportMenu);
  exportButton->setPopupMode(QToolButton::InstantPopup);
  for (TAction* action : {ActionNew, ActionEdit, ActionDelete}) ToolBar->addAction(action);
  ToolBar->addSeparator();
  ToolBar->addAction(ActionMoveUp);
  ToolBar->addAction(ActionMoveDown);
  ToolBar->addSeparator();
  ToolBar->addAction(ActionPrintPreview);
  ToolBar->addAction(ActionPrint);
  ToolBar->addSeparator();
  ToolBar->addWidget(exportButton);
  ToolBar->addSeparator();
  ToolBar->addAction(ActionHelp);
  layout->addWidget(ToolBar);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  TreeView = new QTreeWidget(splitter);
  TreeView->setObjectName("TreeView");
  TreeView->setHeaderHidden(true);
  TreeView->setRootIsDecorated(false);
  TreeView->setFrameShape(QFrame::NoFrame);
  TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // With this policy Qt builds the context menu from the actions added to the tree itself, so a
  // command missing from the loop below would be missing from that menu.
  TreeView->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (TAction* action : {ActionNew, ActionEdit, ActionDelete, ActionMoveUp, ActionMoveDown}) TreeView->addAction(action);
  PanelBrowser = new QWidget(splitter);
  PanelBrowser->setObjectName("PanelBrowser");
  splitter->addWidget(TreeView);
  splitter->addWidget(PanelBrowser);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({240, 700});
  layout->addWidget(splitter, 1);
  // This signal also fires when code changes the current node, not just on a user's click, which
  // is why the methods that rebuild the tree set FLoading first.
  connect(TreeView, &QTreeWidget::currentItemChanged, this, [this] { SafeCall(this, [this] { TreeViewChange(); }); });
  connect(TreeView, &QTreeWidget::itemDoubleClicked, this, [this] {
    SafeCall(this, [this] { EditContractType(TreeView->currentItem()); });
  });
  UpdateActions();
}

// The tree is destroyed after this body, in the base class. The flag makes TreeViewChange return
// at once if the current node changes during that teardown.
TFrameQVContractAdministrationContractTypes::~TFrameQVContractAdministrationContractTypes() { FLoading = true; }

// Creates the browser on first use and keeps it. Code that merely wants to know whether a browser
// exists, such as UpdateActions, tests WebBrowser directly so that it does not create one.
IWebBrowser* TFrameQVContractAdministrationContractTypes::Browser() {
  if (!WebBrowser) {
    WebBrowser = EmbedFrameBrowser(PanelBrowser, BrowserFactory, FOwnedBrowser);
    WebBrowser->OnContextMenu = [](int, int, bool& handled) { handled = true; };
  }
  return WebBrowser;
}

void TFrameQVContractAdministrationContractTypes::SetContractTypes(TQVContractTypes* contractTypes,
                                                                    TQVSchemaFieldDefinitions* definitions) {
  FContractTypes = contractTypes;
  FDefinitions = definitions;
  // The transformer was given the previous definitions as a parameter, so it is dropped here and
  // ShowPreview builds one with the new definitions.
  FTransformer.reset();
  Load();
  // Load suppresses the selection handler, so the preview and the actions have to be refreshed
  // explicitly.
  ShowPreview();
  UpdateActions();
  FModified = false;
}

// The node is returned without a parent, so the caller must insert it into the tree. It stores a
// plain pointer and must not be used to reach the type once that type has been removed from the
// list.
QTreeWidgetItem* TFrameQVContractAdministrationContractTypes::AddNode(TQVContractType& type) {
  auto* node = new QTreeWidgetItem();
  node->setText(0, QString::fromStdString(type.GetName().GetAsString()));
  node->setData(0, TypeRole, QVariant::fromValue(static_cast<void*>(&type)));
  return node;
}

TQVContractType* TFrameQVContractAdministrationContractTypes::TypeOf(QTreeWidgetItem* node) const {
  return node ? static_cast<TQVContractType*>(node->data(0, TypeRole).value<void*>()) : nullptr;
}

TQVContractType* TFrameQVContractAdministrationContractTypes::SelectedType() const { return TypeOf(TreeView->currentItem()); }

std::vector<std::string> TFrameQVContractAdministrationContractTypes::Captions() const {
  std::vector<std::string> captions;
  for (int i = 0; i < TreeView->topLevelItemCount(); ++i) captions.push_back(TreeView->topLevelItem(i)->text(0).toStdString());
  return captions;
}

// Rebuilds the tree from the listed types, renumbers them in that order and makes the first one
// current. A null type list gives an empty tree.
void TFrameQVContractAdministrationContractTypes::Load() {
  FLoading = true;
  TreeView->clear();
  if (FContractTypes) {
    const std::vector<TQVContractType*> listed = ListedContractTypes(*FContractTypes);
    for (TQVContractType* type : listed) TreeView->addTopLevelItem(AddNode(*type));
    RenumberContractTypes(listed);
  }
  if (TreeView->topLevelItemCount() > 0) TreeView->setCurrentItem(TreeView->topLevelItem(0));
  FLoading = false;
}

// Takes the order from the tree, not from the type list, so it must run after the nodes are in
// their final places. A type without a node, such as one just deleted, gets no number here.
void TFrameQVContractAdministrationContractTypes::Renumber() {
  std::vector<TQVContractType*> ordered;
  for (int i = 0; i < TreeView->topLevelItemCount(); ++i) ordered.push_back(TypeOf(TreeView->topLevelItem(i)));
  RenumberContractTypes(ordered);
}

void TFrameQVContractAdministrationContractTypes::TreeViewChange() {
  if (FLoading) return;
  TQVContractType* type = SelectedType();
  // A type is requested just when its content has not been received and it is not new, because a
  // new one has nothing on the server to fetch. The request comes before the preview so that the
  // preview can show the full type.
  if (type && !type->GetReceived().GetAsBoolean() && !type->IsNew() && GQuarnelServer) RequestDataObject(*GQuarnelServer, *type);
  ShowPreview();
  UpdateActions();
}

// The transformer is built once and reused until SetContractTypes drops it. With no current type a
// null object is displayed. The resulting HTML is kept because UpdateActions enables the export
// commands by it, so UpdateActions belongs after this call.
void TFrameQVContractAdministrationContractTypes::ShowPreview() {
  if (!FTransformer) {
    FTransformer = std::make_unique<TQVDataObjectWebBrowserTransformer>(SContractTypeStyleSheet);
    if (FDefinitions) FTransformer->AddObjectParameter("GSchemaFieldDefinitions", *FDefinitions);
  }
  // A stand-alone copy: the sheet starts at the document of what it shows.
  TQVDataObject* selected = SelectedType();
  std::unique_ptr<TQVDataObject> shown = selected ? selected->ClassType().CreateCopy(*selected) : nullptr;
  FHtml = FTransformer->Display(shown.get(), *Browser());
}

// An index of -1 stands for no current node. With three types, index 0 gives Move Up off and Move
// Down on (1 < 3), while index 2 gives Move Up on and Move Down off (3 < 3 fails).
void TFrameQVContractAdministrationContractTypes::UpdateActions() {
  QTreeWidgetItem* node = TreeView->currentItem();
  const int index = node ? TreeView->indexOfTopLevelItem(node) : -1;
  ActionNew->SetEnabled(FContractTypes != nullptr);
  ActionEdit->SetEnabled(FContractTypes != nullptr);
  ActionDelete->SetEnabled(node != nullptr);
  ActionMoveUp->SetEnabled(index > 0);
  ActionMoveDown->SetEnabled(node && index + 1 < TreeView->topLevelItemCount());
  ActionPrint->SetEnabled(WebBrowser && CanPrintBrowser(*WebBrowser));
  ActionPrintPreview->SetEnabled(WebBrowser && CanPrintPreviewBrowser(*WebBrowser));
  ActionExportPageToExcel->SetEnabled(!FHtml.empty());
  ActionExportPageToWord->SetEnabled(!FHtml.empty());
}

// A null node creates a type; otherwise the edited type is replaced, not changed in place: the old
// object leaves the list and a new one is filled from the editor's XML. Pointers to the old type
// must therefore not be kept across this call. Cancelling changes nothing and returns false.
bool TFrameQVContractAdministrationContractTypes::EditContractType(QTreeWidgetItem* node) {
  if (!FContractTypes || !FDefinitions) return false;
  TQVContractType* old = TypeOf(node);
  std::string resultXml;
  if (!EditType(old, *FContractTypes, *FDefinitions, resultXml)) return false;
  FLoading = true;
  int position = TreeView->topLevelItemCount();
  if (node) {
    // The position is read while the node still exists, so the replacement can take its place. The
    // node goes before the type, so no node is left pointing at a removed type.
    position = TreeView->indexOfTopLevelItem(node);
    delete node;
    FContractTypes->GetList().Remove(*old);
  }
  TQVContractType& added = FContractTypes->AddType();
  added.SetXML(resultXml);
  // The new node is not in the tree yet, so with three types present the new one gets 4 and goes
  // last. An edited type is left with the sort order from its XML.
  if (!old) added.GetSortOrder().SetAsInteger(TreeView->topLevelItemCount() + 1);
  // Marked as received so that selecting the node later does not make TreeViewChange request the
  // type from the server in place of the edited content.
  added.GetReceived().SetAsBoolean(true);
  QTreeWidgetItem* addedNode = AddNode(added);
  TreeView->insertTopLevelItem(position, addedNode);
  TreeView->setCurrentItem(addedNode);
  FLoading = false;
  FModified = true;
  ShowPreview();
  UpdateActions();
  return true;
}

// The type is flagged as deleted and stays in the list; only its node goes. This differs from
// editing, which removes the old object. The remaining types are then renumbered without a gap.
void TFrameQVContractAdministrationContractTypes::DeleteSelected() {
  QTreeWidgetItem* node = TreeView->currentItem();
  TQVContractType* type = TypeOf(node);
  if (!type) return;
  if (QuarnelPrompt().MessageDlg(TranslatedText(SPromptDeleteContractType), TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk)
    return;
  type->GetIsDeleted().SetAsBoolean(true);
  // Deleting the current node moves the current item, which would run TreeViewChange in the middle
  // of the change. The preview is refreshed below for whichever node is then current.
  FLoading = true;
  delete node;
  FLoading = false;
  Renumber();
  FModified = true;
  ShowPreview();
  UpdateActions();
}

// Moving past either end raises an error before the tree is touched. The target index also holds
// after the node is taken out: for A, B, C, moving A by 1 takes it from 0, leaves B, C, and
// inserts at 1, giving B, A, C.
void TFrameQVContractAdministrationContractTypes::MoveSelected(int direction) {
  QTreeWidgetItem* node = TreeView->currentItem();
  if (!node) return;
  const int index = TreeView->indexOfTopLevelItem(node);
  const int target = index + direction;
  if (target < 0) throw EQuarnelError(TranslatedText(SErrorCannotMoveUp));
  if (target >= TreeView->topLevelItemCount()) throw EQuarnelError(TranslatedText(SErrorCannotMoveDown));
  FLoading = true;
  // Taking the node out does not delete it, but the tree no longer owns it until it is inserted
  // again. It also stops being the current node, so it is made current once more afterwards.
  TreeView->takeTopLevelItem(index);
  TreeView->insertTopLevelItem(target, node);
  TreeView->setCurrentItem(node);
  FLoading = false;
  // The new tree order becomes the sort numbers. The same type remains current, so the preview is
  // not rendered again.
  Renumber();
  FModified = true;
  UpdateActions();
}
