/*
 * Lists a contract's triggers in a tree beside a browser view of the selected one, and lets the
 * user add, edit, delete, enable or disable them. A helper pairs tree items with triggers by raw
 * pointers, so the tree has to be reloaded whenever the trigger list changes. Load sets the
 * definitions, types and contract before the first refresh, and the other methods build on them.
 * Each change follows one path: check that the area may be edited, run a dialog or prompt where
 * one is needed, alter the trigger, then redraw the tree, the view and the actions. FFilling
 * silences the selection handler while code fills the tree, so whoever sets it must do the
 * handler's work afterwards.
 */
#include "client/contracts/ui/UnitFrameQVContractPropertiesTriggers.h"

#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/contracts/ui/UnitFormQVContractTriggerProperties.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/UnitQVUsers.h"
#include "client/shell/UnitQVDataObjectWebBrowserTransformer.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

using namespace contract_trigger_texts;

namespace {
std::string TrTriggerList(const char* literal) { return Translate(NsContractTriggers, literal); }
QString QTriggerList(const std::string& text) { return QString::fromStdString(text); }

QIcon KindIcon(QWidget* widget, int kind) {
  switch (kind) {
    case cctEmail: return widget->style()->standardIcon(QStyle::SP_MessageBoxInformation);
    case cctLabel: return widget->style()->standardIcon(QStyle::SP_FileDialogListView);
    // Field change triggers and kinds not named above share this icon, so an unknown kind still
    // gets one.
    default: return widget->style()->standardIcon(QStyle::SP_FileDialogDetailedView);
  }
}
}  // namespace

// ---- Tree ---------------------------------------------------------------------------------------

void TTreeViewHelperContractTriggers::Load(QTreeWidget& tree, TQVContract& contract, TQVContractType* type,
                                           TQVSchemaFieldDefinitions* definitions) {
  // Kept for RefreshNode, which needs both to build captions long after this call. They are not
  // owned and must stay alive until the next Load.
  FType = type;
  FDefinitions = definitions;
  // Emptied before the tree, because tree.clear() deletes the items and would leave the pairs
  // pointing at freed memory. A lookup made during the clearing then finds nothing.
  FNodes.clear();
  tree.clear();
  for (TQVContractTrigger* trigger : ListedContractTriggers(contract.GetTriggers())) {
    auto* item = new QTreeWidgetItem(&tree);
    FNodes.emplace_back(item, trigger);
    RefreshNode(*item, *trigger);
  }
  // Runs after all pairs are stored. Filling and selecting can both raise currentItemChanged, so
  // callers wrap Load in FFilling.
  if (tree.topLevelItemCount() > 0) tree.setCurrentItem(tree.topLevelItem(0));
  Draw(tree);
}

void TTreeViewHelperContractTriggers::Remember(QTreeWidgetItem* item, TQVContractTrigger& trigger) {
  FNodes.emplace_back(item, &trigger);
}

// Called again after a trigger is fetched, edited or toggled, since its caption may have changed.
// The item must already be in a tree, as the icon comes from that tree's style.
void TTreeViewHelperContractTriggers::RefreshNode(QTreeWidgetItem& item, TQVContractTrigger& trigger) {
  item.setText(0, QTriggerList(ContractTriggerCaption(trigger, FType, FDefinitions)));
  item.setIcon(0, KindIcon(item.treeWidget(), trigger.TriggerKind()));
}

// Goes through all nodes and not just the current one, because a selection change alters two of
// them: a disabled trigger turns gray when it loses the selection and drops the gray when it gains
// it. Italics mark a disabled trigger in both cases.
void TTreeViewHelperContractTriggers::Draw(QTreeWidget& tree) {
  for (auto& [item, trigger] : FNodes) {
    const bool disabled = !trigger->GetIsEnabled().GetAsBoolean();
    QFont font = tree.font();
    font.setItalic(disabled);
    item->setFont(0, font);
    // An empty QBrush clears an earlier gray and returns the item to the view's default colour.
    item->setForeground(0, disabled && item != tree.currentItem() ? QBrush(Qt::gray) : QBrush());
  }
}

// A linear search by pointer. With nothing selected the item is null, no loaded node matches, and
// the result is null, which callers read as "no trigger".
TQVContractTrigger* TTreeViewHelperContractTriggers::TriggerOf(QTreeWidgetItem* item) const {
  for (const auto& [node, trigger] : FNodes)
    if (node == item) return trigger;
  return nullptr;
}

// ---- Frame --------------------------------------------------------------------------------------

TFrameQVContractPropertiesTriggers::TFrameQVContractPropertiesTriggers(QWidget* parent) : TQuarnelFrame(parent) {
  setObjectName("FrameQVContractPropertiesTriggers");
  ActionList = new TActionList(this, "ActionList");
  // Wraps each handler in SafeCall, so the exceptions that CheckEditable and the commands throw
  // are dealt with in one place. The function is captured by value because the action outlives
  // this constructor.
  const auto add = [this](const char* name, const char* caption, std::function<void()> run) {
    return ActionList->AddAction(name, caption, [this, run](TAction*) { SafeCall(this, run); });
  };
  // Does nothing when run; its purpose is to carry the menu attached below.
  ActionNewTrigger = add("ActionNewTrigger", "&New Trigger", [] {});
  ActionNewEmailTrigger = add("ActionNewEmailTrigger", "Send an &E-mail...", [this] { ActionNewEmailTriggerExecute(); });
  ActionNewLabelTrigger = add("ActionNewLabelTrigger", "Set the Contract &Label...", [this] { ActionNewLabelTriggerExecute(); });
  ActionNewFieldChangeTrigger =
      add("ActionNewFieldChangeTrigger", "Change a &Field Value...", [this] { ActionNewFieldChangeTriggerExecute(); });
  ActionEditTrigger = add("ActionEditTrigger", "&Edit...", [this] { ActionEditTriggerExecute(); });
  ActionEditTrigger->SetShortCut("Ctrl+Return");
  ActionDeleteTrigger = add("ActionDeleteTrigger", "&Delete", [this] { ActionDeleteTriggerExecute(); });
  ActionEnableTrigger = add("ActionEnableTrigger", "Ena&bled", [this] { ActionEnableTriggerExecute(); });
  ActionEnableTrigger->setCheckable(true);
  ActionHelp = add("ActionHelp", "Help", [] { ShowHelpTopic(ContractTriggersHelpContext); });

  auto* newMenu = new QMenu(this);
  newMenu->addAction(ActionNewEmailTrigger);
  newMenu->addAction(ActionNewLabelTrigger);
  newMenu->addAction(ActionNewFieldChangeTrigger);
  ActionNewTrigger->setMenu(newMenu);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* header = new QWidget(this);
  header->setObjectName("PanelHeader");
  header->setAutoFillBackground(true);
  QPalette palette = header->palette();
  palette.setColor(QPalette::Window, Qt::white);
  header->setPalette(palette);
  auto* headerLayout = new QVBoxLayout(header);
  auto* title = new QLabel("Contract Triggers", header);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  headerLayout->addWidget(title);
  auto* description = new QLabel(
      "Triggers are actions performed automatically when something occurs, such as a date of the contract elapsing. "
      "Create and modify the contract's triggers here.",
      header);
  description->setWordWrap(true);
  headerLayout->addWidget(description);
  layout->addWidget(header);
  auto* toolbar = new QToolBar(this);
  toolbar->setObjectName("ToolBarTriggers");
  toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  toolbar->addAction(ActionNewTrigger);
  // A tool button with a menu would by default open it only after a long press. InstantPopup opens
  // it on a plain click.
  if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(ActionNewTrigger)))
    button->setPopupMode(QToolButton::InstantPopup);
  toolbar->addAction(ActionEditTrigger);
  toolbar->addAction(ActionDeleteTrigger);
  toolbar->addSeparator();
  toolbar->addAction(ActionEnableTrigger);
  toolbar->addAction(ActionHelp);
  layout->addWidget(toolbar);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  auto* panel = new QWidget(splitter);
  panel->setObjectName("PanelTriggers");
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->addWidget(new QLabel("Triggers", panel));
  TreeView = new QTreeWidget(panel);
  TreeView->setObjectName("TreeView");
  TreeView->setHeaderHidden(true);
  TreeView->setRootIsDecorated(false);
  // With this policy Qt builds the context menu from the widget's own actions, so the menu and
  // toolbar share the same enabled and checked states.
  TreeView->setContextMenuPolicy(Qt::ActionsContextMenu);
  TreeView->addActions({ActionNewEmailTrigger, ActionNewLabelTrigger, ActionNewFieldChangeTrigger, ActionEditTrigger,
                        ActionDeleteTrigger, ActionEnableTrigger, ActionHelp});
  panelLayout->addWidget(TreeView, 1);
  PanelBrowser = new QWidget(splitter);
  PanelBrowser->setObjectName("PanelBrowser");
  splitter->addWidget(panel);
  splitter->addWidget(PanelBrowser);
  // Only the browser side has a stretch factor, so widening the window gives the extra room to the
  // view and the tree keeps its width.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({207, 700});
  layout->addWidget(splitter, 1);

  // While the tree is being filled, the current item changes several times. Without the guard each
  // change could send a server request and render the view from a half-built tree.
  connect(TreeView, &QTreeWidget::currentItemChanged, this, [this] {
    if (!FFilling) SafeCall(this, [this] { TreeViewChange(); });
  });
  // The clicked item is not passed on; the command works on the current item, which the first
  // click has already selected.
  connect(TreeView, &QTreeWidget::itemDoubleClicked, this, [this] { ActionEditTrigger->Execute(); });
}

TFrameQVContractPropertiesTriggers::~TFrameQVContractPropertiesTriggers() = default;

void TFrameQVContractPropertiesTriggers::Load(TQVContract& contract, TQVSchemaFieldDefinitions* definitions, bool locked,
                                              bool showView, TQVContractTypes* types) {
  // Definitions and types are stored first, because SetContract looks up the contract's type in
  // FTypes and Refresh needs both for the captions.
  FDefinitions = definitions;
  FTypes = types;
  SetContract(contract);
  FLocked = locked;
  Refresh(showView);
}

void TFrameQVContractPropertiesTriggers::SetContract(TQVContract& contract) {
  FContract = &contract;
  // Type triggers are copied only into a new contract that has none. A saved contract keeps its
  // own list, even an empty one, and loading a new contract that already holds triggers adds no
  // duplicates.
  if (!contract.IsNew() || contract.GetTriggers().GetList().Count() > 0) return;
  TQVContractType* type = FindContractTypeForTriggers(FTypes, contract.GetContractTypeID().GetAsString());
  if (!type) return;
  TQVContractTriggerList& typeTriggers = type->GetTriggers().GetList();
  for (int i = 0; i < typeTriggers.Count(); ++i) {
    TQVContractTrigger& trigger = typeTriggers.GetItem(i);
    const bool received = trigger.GetReceived().HasValue() && trigger.GetReceived().GetAsBoolean();
    // A type's trigger that has not been fully received is requested now, since the copy below
    // would otherwise lack its details. New ones are skipped, and with no server connection the
    // copy takes what is there.
    if (!received && !trigger.IsNew() && GQuarnelServer) RequestDataObject(*GQuarnelServer, trigger);
  }
  contract.CopyTypeTriggers(*type);
}

// Needs a contract to be set. With showView false the browser is created and the tree filled, but
// nothing is rendered until a later ShowView, for example on a selection change.
void TFrameQVContractPropertiesTriggers::Refresh(bool showView) {
  if (!WebBrowser) {
    WebBrowser = EmbedFrameBrowser(PanelBrowser, BrowserFactory, FOwnedBrowser);
    WebBrowser->OnContextMenu = [](int, int, bool& handled) { handled = true; };
  }
  FFilling = true;
  FTreeHelper.Load(*TreeView, *FContract, FindContractTypeForTriggers(FTypes, FContract->GetContractTypeID().GetAsString()),
                   FDefinitions);
  FFilling = false;
  if (showView) ShowView();
  UpdateActions();
}

// Lets callers choose between the message and a plain answer: with raiseErrors the exception goes
// on to them, otherwise it becomes false. Only EQuarnelError is turned into false; other
// exceptions always pass through. Without a contract there is nothing to check, so the result is
// true.
bool TFrameQVContractPropertiesTriggers::Validate(bool raiseErrors) {
  if (!FContract) return true;
  try {
    return FContract->GetTriggers().Validate();
  } catch (const EQuarnelError&) {
    if (raiseErrors) throw;
    return false;
  }
}

TQVContractTrigger* TFrameQVContractPropertiesTriggers::SelectedTrigger() const {
  return FTreeHelper.TriggerOf(TreeView->currentItem());
}

void TFrameQVContractPropertiesTriggers::ShowView() {
  if (!FContract) return;
  if (!FTransformer) FTransformer = std::make_unique<TQVDataObjectWebBrowserTransformer>(SContractTriggersStyleSheet);
  // Set again on each render because Load may have replaced the types or definitions, while the
  // transformer is kept.
  if (FTypes) FTransformer->AddObjectParameter("GContractTypes", *FTypes);
  if (FDefinitions) FTransformer->AddObjectParameter("GSchemaFieldDefinitions", *FDefinitions);
  // A stand-alone copy: the sheet starts at the document of what it shows.
  TQVDataObject* shown = SelectedTrigger();
  if (!shown) shown = &FContract->GetTriggers();
  std::unique_ptr<TQVDataObject> copy = shown->ClassType().CreateCopy(*shown);
  // The HTML is produced even when there is no browser, so FHtml holds the latest view either way.
  // The copy only has to last for this call.
  FHtml = WebBrowser ? FTransformer->Display(copy.get(), *WebBrowser) : FTransformer->TransformToHTML(copy.get());
}

void TFrameQVContractPropertiesTriggers::TreeViewChange() {
  // Triggers are fetched one at a time, when first selected, and the same test as in SetContract
  // decides whether a request is needed. The caption is rebuilt after it because the fetched data
  // can change it.
  if (TQVContractTrigger* trigger = SelectedTrigger()) {
    const bool received = trigger->GetReceived().HasValue() && trigger->GetReceived().GetAsBoolean();
    if (!received && !trigger->IsNew() && GQuarnelServer) {
      RequestDataObject(*GQuarnelServer, *trigger);
      if (QTreeWidgetItem* item = TreeView->currentItem()) FTreeHelper.RefreshNode(*item, *trigger);
    }
  }
  // Comes after the fetch, since Draw reads the enabled flag that the fetch may have filled in.
  FTreeHelper.Draw(*TreeView);
  ShowView();
  UpdateActions();
}

void TFrameQVContractPropertiesTriggers::UpdateActions() {
  TQVContractTrigger* selected = SelectedTrigger();
  ActionEditTrigger->SetEnabled(selected != nullptr);
  ActionDeleteTrigger->SetEnabled(selected != nullptr);
  ActionEnableTrigger->SetEnabled(selected != nullptr);
  // Mirrors the selected trigger's flag, and shows no check mark when nothing is selected.
  ActionEnableTrigger->SetChecked(selected && selected->GetIsEnabled().GetAsBoolean());
  for (TAction* action : {ActionNewTrigger, ActionNewEmailTrigger, ActionNewLabelTrigger, ActionNewFieldChangeTrigger})
    action->SetEnabled(FContract != nullptr);
}

// Returns quietly when the area may be edited and throws when it may not, so it has to be called
// before anything changes. An unlocked tab skips the check altogether.
void TFrameQVContractPropertiesTriggers::CheckEditable(int area) {
  if (!FLocked || !FContract) return;
  TQVConnectionPermissionsCache* cache = GQVPermissionsCache ? GQVPermissionsCache->GetSubdomainCache() : nullptr;
  if (cache) {
    TContractWorkflowAccess::CheckContractFeatureEditable(cache->GetCurrentUser(), *FContract, area);
    return;
  }
  // Without a permissions cache there is no known user, so a blank one is used and the contract's
  // state is still checked.
  std::unique_ptr<TQVUser> nobody = TQVUser::Create();
  TContractWorkflowAccess::CheckContractFeatureEditable(*nobody, *FContract, area);
}

// A null trigger means a new one. The result is true only on acceptance, and resultXml is left
// alone on cancel. Handing back XML lets the dialog be destroyed here while the caller decides
// where the data goes.
bool TFrameQVContractPropertiesTriggers::RunDialog(TQVContractTrigger* trigger, int kind, std::string& resultXml) {
  std::unique_ptr<TFormQVContractTriggerPropertiesBase> dialog;
  switch (kind) {
    case cctEmail: dialog = std::make_unique<TFormQVContractEmailTriggerProperties>(); break;
    case cctLabel: dialog = std::make_unique<TFormQVContractLabelTriggerProperties>(); break;
    case cctFieldChange: dialog = std::make_unique<TFormQVContractFieldChangeTriggerProperties>(); break;
    // Stops a kind without an editor before any dialog is opened or the trigger is touched.
    default: throw EQVContractTriggerError(SUnsupportedTriggerTypeToEdit);
  }
  if (!dialog->Execute(trigger, *FContract, FDefinitions, FTypes)) return false;
  resultXml = dialog->Trigger().GetXML();
  return true;
}

void TFrameQVContractPropertiesTriggers::SelectTrigger(TQVContractTrigger& trigger) {
  // FFilling covers both the reload and the search, because Load selects the first item before the
  // loop moves to the wanted one. If the new trigger is third of three, the handler would
  // otherwise run for the first as well.
  FFilling = true;
  FTreeHelper.Load(*TreeView, *FContract, FindContractTypeForTriggers(FTypes, FContract->GetContractTypeID().GetAsString()),
                   FDefinitions);
  for (int i = 0; i < TreeView->topLevelItemCount(); ++i)
    if (FTreeHelper.TriggerOf(TreeView->topLevelItem(i)) == &trigger) TreeView->setCurrentItem(TreeView->topLevelItem(i));
  FFilling = false;
  // Load drew the colours while the first item was current, so they are drawn again for the final
  // selection.
  FTreeHelper.Draw(*TreeView);
  ShowView();
  UpdateActions();
}

void TFrameQVContractPropertiesTriggers::NewTrigger(int kind) {
  CheckEditable(ContractAreaTriggers);
  // A field change trigger alters the contract's fields, so it needs that area to be editable too.
  // Edit, delete and enable apply the same double check.
  if (kind == cctFieldChange) CheckEditable(ContractAreaFields);
  std::string xml;
  if (!RunDialog(nullptr, kind, xml)) return;
  // The trigger is added only after the dialog is accepted, and its class must match the kind so
  // that it can take the dialog's XML.
  TQVContractTrigger& added = FContract->GetTriggers().AddTrigger(TQVContractTriggerFactory::ClassForKind(kind));
  // The copy's temporary id travels with it: its times and recipients refer to it.
  added.SetXML(xml);
  added.GetContractID().SetAsString(FContract->GetContractID().GetAsString());
  // Marked as received because its data is complete, which keeps TreeViewChange from asking the
  // server for it.
  added.GetReceived().SetAsBoolean(true);
  SelectTrigger(added);
}

void TFrameQVContractPropertiesTriggers::ActionNewEmailTriggerExecute() { NewTrigger(cctEmail); }
void TFrameQVContractPropertiesTriggers::ActionNewLabelTriggerExecute() { NewTrigger(cctLabel); }
void TFrameQVContractPropertiesTriggers::ActionNewFieldChangeTriggerExecute() { NewTrigger(cctFieldChange); }

void TFrameQVContractPropertiesTriggers::ActionEditTriggerExecute() {
  CheckEditable(ContractAreaTriggers);
  TQVContractTrigger* trigger = SelectedTrigger();
  if (!trigger) return;
  if (trigger->TriggerKind() == cctFieldChange) CheckEditable(ContractAreaFields);
  std::string xml;
  if (!RunDialog(trigger, trigger->TriggerKind(), xml)) return;
  // The trigger object stays the same and only its content is replaced, so the tree's pairs remain
  // valid and one node needs refreshing instead of a full reload.
  trigger->SetXML(xml);
  if (QTreeWidgetItem* item = TreeView->currentItem()) FTreeHelper.RefreshNode(*item, *trigger);
  FTreeHelper.Draw(*TreeView);
  ShowView();
  UpdateActions();
}

void TFrameQVContractPropertiesTriggers::ActionDeleteTriggerExecute() {
  CheckEditable(ContractAreaTriggers);
  TQVContractTrigger* trigger = SelectedTrigger();
  // Unlike edit and enable, which return silently, delete reports that nothing is selected.
  if (!trigger) throw EQVContractTriggerError(TrTriggerList(SErrorNoTriggerSelectedToDelete));
  if (trigger->TriggerKind() == cctFieldChange) CheckEditable(ContractAreaFields);
  if (QuarnelPrompt().MessageDlg(TrTriggerList(SPromptDeleteTrigger), TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk) return;
  // From here the tree still pairs an item with the removed trigger, so the reload follows before
  // anything looks it up. Afterwards the first remaining trigger is selected, or none if the list
  // is empty and the view shows the whole list.
  RemoveContractTrigger(FContract->GetTriggers(), *trigger);
  FFilling = true;
  FTreeHelper.Load(*TreeView, *FContract, FindContractTypeForTriggers(FTypes, FContract->GetContractTypeID().GetAsString()),
                   FDefinitions);
  FFilling = false;
  ShowView();
  UpdateActions();
}

void TFrameQVContractPropertiesTriggers::ActionEnableTriggerExecute() {
  CheckEditable(ContractAreaTriggers);
  TQVContractTrigger* trigger = SelectedTrigger();
  if (!trigger) return;
  if (trigger->TriggerKind() == cctFieldChange) CheckEditable(ContractAreaFields);
  // Flips the stored flag and does not read the action's check mark, which UpdateActions sets from
  // the result. Disabling an enabled trigger stores false, puts its caption in italics and clears
  // the mark; the gray appears once another item is selected.
  trigger->GetIsEnabled().SetAsBoolean(!trigger->GetIsEnabled().GetAsBoolean());
  if (QTreeWidgetItem* item = TreeView->currentItem()) FTreeHelper.RefreshNode(*item, *trigger);
  FTreeHelper.Draw(*TreeView);
  ShowView();
  UpdateActions();
}
