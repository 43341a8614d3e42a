/*
 * Shows a contract's parties and attendees in a grid and turns toolbar and menu actions into edits
 * on that contract. LoadContract has to come first: it builds the rights, the editor and the grid
 * helper once, then fills the grid and the role menu. An edit command asks the banner, lets the
 * user choose or confirm where needed, has FEditor change the contract, brings the grid up to date
 * through FHelper and ends in UpdateActions, which sets the actions from the selected row. Edits
 * land in the contract at once, so saving the tab has nothing left to write.
 */
#include "client/contracts/ui/UnitFrameQVContractPropertiesAttendees.h"

#include <QHeaderView>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/contracts/UnitContractAttendeesEditing.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/ui/UnitContractAttendeesGridHelper.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesGeneral.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesLocked.h"
#include "client/core/UnitCompanyPickerEntryPoint.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr const char* NsAttendees = "TFrameQVContractPropertiesAttendees";
constexpr int AreaAttendees = 1;
constexpr int HelpContextAttendees = 3023;

std::string TrPartyTab(const char* literal) { return ::Translate(NsAttendees, literal); }
QString QPartyTab(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TFrameQVContractPropertiesAttendees::TFrameQVContractPropertiesAttendees(QWidget* parent) : TQuarnelFrame(parent) {
  setObjectName("FrameQVContractPropertiesAttendees");
  // Called at the first load, not here, so the permission cache is looked up then. Without a
  // global cache the rights object is given a null subdomain cache.
  CreateRights = []() -> std::unique_ptr<IContractAttendeeRights> {
    return std::make_unique<TContractAttendeeCacheRights>(GQVPermissionsCache ? GQVPermissionsCache->GetSubdomainCache() : nullptr);
  };
  // Both names must be known before they are compared, so a missing server or an empty name counts
  // as not being in a child. With root "acme", viewing "ACME" gives false because SameText ignores
  // case, while "sales" gives true.
  ChildSubdomainViewed = [] {
    return GQuarnelServer && !GQuarnelServer->Subdomain().empty() && !GQuarnelServer->RootSubdomain().empty() &&
           !SameText(GQuarnelServer->Subdomain(), GQuarnelServer->RootSubdomain());
  };
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FrameLocked = new TFrameQVContractPropertiesLocked(this);
  layout->addWidget(FrameLocked);
  AddContractPropertiesHeader(this, layout, TrPartyTab("Contract Attendees"),
                              TrPartyTab("Specify the parties of the contract, both internal and external.  Then also specify the "
                                 "attendees along with their roles and access privileges for this contract."));
  ActionList = new TActionList(this, "ActionList");
  // Ties a menu caption to a member function and sends the call through Run. ActionAccess and
  // ActionHelp are made without it: the first only carries a menu, the second changes no contract
  // data.
  const auto add = [this](const char* name, const char* caption, void (TFrameQVContractPropertiesAttendees::*handler)()) {
    return ActionList->AddAction(name, TrPartyTab(caption), [this, handler](TAction*) { Run([this, handler] { (this->*handler)(); }); });
  };
  ActionAddParty = add("ActionAddParty", "Add &Party...", &TFrameQVContractPropertiesAttendees::ActionAddPartyExecute);
  ActionAddAttendee = add("ActionAddAttendee", "Add &Attendee...", &TFrameQVContractPropertiesAttendees::ActionAddAttendeeExecute);
  ActionRename = add("ActionRename", "Re&name", &TFrameQVContractPropertiesAttendees::ActionRenameExecute);
  ActionAccess = ActionList->AddAction("ActionAccess", TrPartyTab("A&ccess"));
  ActionOwner = add("ActionOwner", "&Owner", &TFrameQVContractPropertiesAttendees::ActionOwnerExecute);
  ActionRemove = add("ActionRemove", "&Remove", &TFrameQVContractPropertiesAttendees::ActionRemoveExecute);
  ActionHelp = ActionList->AddAction("ActionHelp", TrPartyTab("&Help"), [](TAction*) { ShowHelpTopic(HelpContextAttendees); });
  ActionHelp->SetShortCut("F1");
  // setChecked in UpdateActions has no effect on an action that is not checkable.
  ActionOwner->setCheckable(true);
  MenuAccess = new QMenu(this);
  MenuAccess->setObjectName("MenuAccess");
  ActionAccess->setMenu(MenuAccess);

  auto* toolbar = new QToolBar(this);
  toolbar->setObjectName("ToolBar");
  toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // ActionOwner is left out here and in the grid's list below, because BuildRoleMenu puts it at
  // the top of the access menu.
  for (TAction* action : {ActionAddParty, ActionAddAttendee, ActionRename, ActionAccess, ActionRemove, ActionHelp})
    toolbar->addAction(action);
  // ActionAccess has no handler of its own, so a click on its button has to open the menu
  // directly.
  if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(ActionAccess)))
    button->setPopupMode(QToolButton::InstantPopup);
  layout->addWidget(toolbar);

  Grid = new QTreeWidget(this);
  Grid->setObjectName("Grid");
  Grid->setColumnCount(TContractAttendeesGridHelper::colCount);
  Grid->setHeaderLabels({QString(), QPartyTab(TrPartyTab("Location")), QString(), QPartyTab(TrPartyTab("Party Name")), QString(), QPartyTab(TrPartyTab("Attendee Name")),
                         QPartyTab(TrPartyTab("Access"))});
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setRootIsDecorated(true);
  Grid->setSortingEnabled(false);
  // With this policy Qt builds the context menu from the actions added to the grid itself, so the
  // loop below defines its content and order.
  Grid->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (TAction* action : {ActionAddParty, ActionAddAttendee, ActionRename, ActionAccess, ActionRemove, ActionHelp})
    Grid->addAction(action);
  Grid->header()->resizeSection(TContractAttendeesGridHelper::colTreeView, 40);
  Grid->header()->resizeSection(TContractAttendeesGridHelper::colLocation, 90);
  Grid->header()->resizeSection(TContractAttendeesGridHelper::colPartyIcon, 28);
  Grid->header()->resizeSection(TContractAttendeesGridHelper::colPartyName, 200);
  Grid->header()->resizeSection(TContractAttendeesGridHelper::colAttendeeIcon, 28);
  Grid->header()->resizeSection(TContractAttendeesGridHelper::colAttendeeName, 200);
  Grid->header()->setStretchLastSection(true);
  layout->addWidget(Grid, 1);
  connect(Grid, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  // Passes the banner's change on with this tab as the sender, so a listener sees the tab and not
  // the banner inside it.
  FrameLocked->OnLockChanged = [this](TFrameQVContractPropertiesLocked*, bool locked) {
    if (OnLockChanged) OnLockChanged(this, locked);
  };
  // FHelper is still null here, so Rename, Remove, Access and Owner start out disabled.
  UpdateActions();
}

// The unique_ptr members are destroyed right after this body, but Grid is a child widget that only
// the base class destructor deletes. Clearing it here removes the rows while the helper and editor
// still exist.
TFrameQVContractPropertiesAttendees::~TFrameQVContractPropertiesAttendees() {
  // The rows point into the contract and the helper into the grid.
  Grid->clear();
}

// Wraps the commands started from an action. Code that calls an Execute method directly bypasses
// SafeCall and gets the exceptions itself.
void TFrameQVContractPropertiesAttendees::Run(const std::function<void()>& command) { SafeCall(this, command); }

// Runs its body once. Each object is built on the one before it, and the header declares them in
// the same order, so they are destroyed in reverse: helper, editor, rights. Replacing CreateRights
// after the first load has no effect.
void TFrameQVContractPropertiesAttendees::EnsureEditor() {
  if (FEditor) return;
  FRights = CreateRights();
  FEditor = std::make_unique<TContractAttendeesEditor>(*FRights);
  FHelper = std::make_unique<TContractAttendeesGridHelper>(*Grid, *FEditor);
}

// Can be called again for another contract; the editor and helper are then reused. The editor must
// know the contract before the helper loads its rows, and BuildRoleMenu needs the rights made by
// EnsureEditor. UpdateActions comes last because the reload can change the selection.
void TFrameQVContractPropertiesAttendees::LoadContract(const TContractPropertiesTabLoad& load) {
  EnsureEditor();
  FContract = load.Contract;
  FEditor->SetContract(*FContract, ChildSubdomainViewed && ChildSubdomainViewed());
  FrameLocked->SetLocked(load.Locked);
  FHelper->Load(FContract->GetParties());
  FrameLocked->Bind(*FContract, AreaAttendees);
  BuildRoleMenu();
  UpdateActions();
}

// Before a load the answer is false, even with raiseErrors set. Only EQuarnelError is turned into
// false; other exceptions pass through whatever raiseErrors says.
bool TFrameQVContractPropertiesAttendees::ValidateTab(bool raiseErrors) {
  if (!FContract) return false;
  try {
    return FContract->GetParties().Validate();
  } catch (const EQuarnelError&) {
    if (raiseErrors) throw;
    return false;
  }
}

// Rebuilt on each load. Clearing deletes the role items, which belong to the menu, while
// ActionOwner is made elsewhere and is added again.
void TFrameQVContractPropertiesAttendees::BuildRoleMenu() {
  MenuAccess->clear();
  MenuAccess->addAction(ActionOwner);
  MenuAccess->addSeparator();
  TQVPermissionRoleList& roles = FRights->ContractRoles().GetRoleList();
  // Marks that no role has been seen yet, so the first role does not add a second separator under
  // Owner. User types 0, 0, 1 give one separator, before the third role. Only neighbours are
  // compared, so 0, 1, 0 would give two.
  int previousType = -2;
  for (int i = 0; i < roles.Count(); ++i) {
    TQVPermissionRole& role = roles.GetItem(i);
    const int userType = ContractRoleUserType(role);
    if (previousType != -2 && userType != previousType) MenuAccess->addSeparator();
    previousType = userType;
    QAction* item = MenuAccess->addAction(QPartyTab(role.GetName().GetAsString()));
    item->setObjectName(QPartyTab("MenuRole" + role.GetPermissionRoleID().GetAsString()));
    item->setData(QPartyTab(role.GetPermissionRoleID().GetAsString()));
    // The item keeps a reference to the role, not a copy. The role must therefore stay in the list
    // held by FRights for as long as this menu item exists.
    connect(item, &QAction::triggered, this, [this, &role] { Run([this, &role] { RoleChosen(role); }); });
  }
}

// Works from the selected row alone and also copes with no helper and no selection, as a
// dynamic_cast of null gives null. A selected party enables Rename and Remove, a selected attendee
// enables Remove, Access and Owner. The lock plays no part here; CheckEditable deals with it when
// a command runs.
void TFrameQVContractPropertiesAttendees::UpdateActions() {
  TQVDataObject* selected = FHelper ? FHelper->GetSelectedObject() : nullptr;
  auto* attendee = dynamic_cast<TQVContractPartyAttendee*>(selected);
  ActionAddParty->SetEnabled(true);
  ActionAddAttendee->SetEnabled(true);
  ActionRename->SetEnabled(dynamic_cast<TQVContractParty*>(selected) != nullptr);
  ActionRemove->SetEnabled(selected != nullptr);
  ActionAccess->SetEnabled(attendee != nullptr);
  ActionOwner->SetEnabled(attendee != nullptr);
  ActionOwner->setChecked(attendee && attendee->GetIsOwner().GetAsBoolean());
}

// The lock is checked before the picker opens, so the user does not choose companies in vain.
// Cancelling leaves contract and grid as they were. The selection is set after the reload, on the
// last party added, and is skipped when nothing was added.
void TFrameQVContractPropertiesAttendees::ActionAddPartyExecute() {
  FrameLocked->CheckEditable();
  std::string chosen;
  if (!CreateCompanyPicker()->SelectCompaniesOrUsers(cpmPickCompanies, chosen)) return;
  const std::vector<TQVContractParty*> added = FEditor->AddParties(chosen);
  FHelper->Load(FContract->GetParties());
  if (!added.empty()) FHelper->SelectObject(*added.back());
  UpdateActions();
}

void TFrameQVContractPropertiesAttendees::ActionAddAttendeeExecute() {
  FrameLocked->CheckEditable();
  std::string chosen;
  if (!CreateCompanyPicker()->SelectCompaniesOrUsers(cpmPickUsers, chosen)) return;
  std::vector<TQVContractPartyAttendee*> added;
  try {
    added = FEditor->AddAttendees(chosen);
  } catch (...) {
    // Parties made before a failed request stay: the grid shows them.
    FHelper->Load(FContract->GetParties());
    // Passes the failure on once the grid matches the contract again. Selecting a new row and
    // UpdateActions are skipped on this path.
    throw;
  }
  FHelper->Load(FContract->GetParties());
  if (!added.empty()) FHelper->SelectObject(*added.back());
  UpdateActions();
}

void TFrameQVContractPropertiesAttendees::ActionRenameExecute() {
  FrameLocked->CheckEditable();
  TQVContractParty* party = FHelper->GetSelectedParty(true);
  std::string name = party->GetName().GetAsString();
  // The box opens with the current name, and name holds the user's text afterwards. Cancelling
  // returns before the party is changed.
  if (!InputQuery(TrPartyTab("_CCaptionRenameParty|Rename Contract Party"),
                  TrPartyTab("_CPromptRenameParty|Please enter the new name for this contract party:"), name))
    return;
  FEditor->RenameParty(*party, name);
  FHelper->Load(FContract->GetParties());
  // The party object is renamed in place, so the same reference finds its row again after the
  // reload.
  FHelper->SelectObject(*party);
  UpdateActions();
}

void TFrameQVContractPropertiesAttendees::ActionRemoveExecute() {
  FrameLocked->CheckEditable();
  TQVDataObject* selected = FHelper->GetSelectedObject();
  if (!selected) return;
  // The prompt is worked out from the object, so it has to come before the removal. After Remove
  // the pointer is not used again, and no row is selected in its place.
  const std::string prompt = FEditor->RemovePrompt(*selected);
  if (MessageDlg(prompt, TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk) return;
  FEditor->Remove(*selected);
  FHelper->Load(FContract->GetParties());
  UpdateActions();
}

// Qt has already flipped the check mark when this runs; UpdateActions sets it again from the
// attendee's stored owner flag. A null selection is handed to the editor as it is, and only the
// selecting afterwards is skipped.
void TFrameQVContractPropertiesAttendees::ActionOwnerExecute() {
  FrameLocked->CheckEditable();
  TQVDataObject* selected = FHelper->GetSelectedObject();
  FEditor->MakeOwner(selected);
  FHelper->Load(FContract->GetParties());
  if (selected) FHelper->SelectObject(*selected);
  UpdateActions();
}

// Collects the attendees among the selected rows and leaves out party rows, so the list can be
// empty. The grid allows one selected row, which means at most one attendee at present. Rows are
// refreshed in place here, without the reload and new selection of the other commands.
void TFrameQVContractPropertiesAttendees::RoleChosen(TQVPermissionRole& role) {
  FrameLocked->CheckEditable();
  std::vector<TQVContractPartyAttendee*> attendees;
  for (QTreeWidgetItem* row : Grid->selectedItems())
    if (auto* attendee = dynamic_cast<TQVContractPartyAttendee*>(FHelper->GetRowObject(row))) attendees.push_back(attendee);
  FEditor->AssignRole(attendees, role);
  FHelper->RefreshAllRows();
  UpdateActions();
}
