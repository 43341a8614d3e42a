/*
 * Lets the user edit the parties and attendees of several contracts at once in a two-level tree,
 * parties on top and attendees below. LoadContracts creates a manager holding a merged list;
 * FillGrid turns that list into rows, and FRows links each row to its object. A command finds its
 * objects through the selection, lets the manager check and make the change, then refills the grid
 * and in most cases selects the object again. Refilling deletes the old rows, so what is carried
 * across it must be object pointers and not items. The form around the frame adds the buttons and
 * reports OK or Cancel.
 */
#include "client/contracts/ui/UnitFormQVContractsAttendeeManager.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/contracts/ui/UnitContractTabSupport.h"
#include "client/core/UnitCompanyPickerEntryPoint.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/shell/ui/UnitMultipleMessagesDialog.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitDialogButtonRows.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

std::string TrManager(const char* literal) { return TContractsAttendeeManager::Tr(literal); }

// Replaces the first %s only and returns a text without one unchanged. A %d is left in place for
// the caller to fill.
std::string FillText(std::string text, const std::string& value) {
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

}  // namespace

TFrameQVContractsAttendeeManager::TFrameQVContractsAttendeeManager(QWidget* parent) : TQuarnelFrame(parent) {
  setObjectName("FrameQVContractsAttendeeManager");
  ActionList = new TActionList(this, "ActionList");
  // Wraps a command so that its errors end in SafeCall and the enabled states are refreshed after
  // it. If the command throws, UpdateActions is skipped.
  const auto add = [this](const char* name, const char* caption, std::function<void()> run) {
    return ActionList->AddAction(name, caption, [this, run](TAction*) {
      SafeCall(this, [this, run] {
        run();
        UpdateActions();
      });
    });
  };
  ActionAddParty = add("ActionAddParty", "Add &Party...", [this] { ActionAddPartyExecute(); });
  ActionAddAttendee = add("ActionAddAttendee", "Add &Attendee...", [this] { ActionAddAttendeeExecute(); });
  ActionRename = add("ActionRename", "Re&name", [this] { ActionRenameExecute(); });
  // Does nothing when triggered, because the action only carries the access menu; the work is done
  // by the owner and role actions inside it.
  ActionAccess = add("ActionAccess", "A&ccess", [] {});
  ActionOwner = add("ActionOwner", "&Owner", [this] { ActionOwnerExecute(); });
  ActionRemove = add("ActionRemove", "&Remove", [this] { ActionRemoveExecute(); });
  ActionRemove->SetShortCut("Delete");
  MenuAccess = new QMenu(this);
  ActionAccess->setMenu(MenuAccess);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const TContractTabHeader header = AddContractTabHeader(
      this, layout, "Contract Attendees",
      "Add and remove parties and users to and from all selected contracts. Bidvane initially displays all parties or "
      "users associated with any of the selected contracts. You can also modify the owner by selecting the owner "
      "access level for an individual user. Changes are applied to all selected contracts.");
  LabelTitle = header.Title;
  LabelDescriptionTitle = header.Description;
  auto* toolbar = new QToolBar(this);
  toolbar->setObjectName("ToolBar");
  toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  toolbar->addAction(ActionAddParty);
  toolbar->addAction(ActionAddAttendee);
  toolbar->addAction(ActionRename);
  toolbar->addAction(ActionAccess);
  // Makes a plain click on the button open the menu, as the action itself has no effect. The cast
  // is needed because widgetForAction returns a general QWidget.
  if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(ActionAccess)))
    button->setPopupMode(QToolButton::InstantPopup);
  toolbar->addAction(ActionRemove);
  layout->addWidget(toolbar);
  Grid = new QTreeWidget(this);
  Grid->setObjectName("Grid");
  Grid->setColumnCount(4);
  Grid->setHeaderLabels({"Location", "Party Name", "Attendee Name", "Access"});
  Grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Grid->setColumnWidth(0, 150);
  Grid->setColumnWidth(1, 220);
  Grid->setColumnWidth(2, 220);
  Grid->header()->setStretchLastSection(true);
  // Qt builds the context menu from the actions added to the grid below, so it shares their
  // enabled state with the toolbar.
  Grid->setContextMenuPolicy(Qt::ActionsContextMenu);
  Grid->addActions({ActionAddParty, ActionAddAttendee, ActionRename, ActionAccess, ActionRemove});
  layout->addWidget(Grid, 1);
  connect(Grid, &QTreeWidget::itemSelectionChanged, this, [this] {
    // Clearing the grid can change the selection while FRows still refers to the rows being
    // deleted, so the update is held back until FillGrid has finished.
    if (!FFilling) SafeCall(this, [this] { UpdateActions(); });
  });
  // No manager exists yet, so this disables the commands until LoadContracts has run.
  UpdateActions();
}

TFrameQVContractsAttendeeManager::~TFrameQVContractsAttendeeManager() = default;

void TFrameQVContractsAttendeeManager::LoadContracts(TQVUpdateContractListAttendees& update) {
  FManager = std::make_unique<TContractsAttendeeManager>(update);
  // The three wait callbacks are set before Load so that they are in place while it runs.
  FManager->ShowWait = [](const std::string& caption, const std::string& text) {
    IQuarnelPrompt& prompt = AnsweringQuarnelPrompt();
    prompt.ShowWait(caption, text, 4, true);
    prompt.SetWaitProgressMin(0);
    // The range is 0 to 100 because SetWaitProgress passes a percentage straight on as the
    // position.
    prompt.SetWaitProgressMax(100);
    prompt.SetWaitProgressPosition(0);
  };
  FManager->SetWaitProgress = [](int percent) { AnsweringQuarnelPrompt().SetWaitProgressPosition(percent); };
  FManager->HideWait = [] { AnsweringQuarnelPrompt().HideWait(); };
  FManager->Load();
  FillGrid();
  BuildRoleMenu();
  // Comes last because the role actions have just been created and need their enabled state set
  // for the current selection.
  UpdateActions();
}

void TFrameQVContractsAttendeeManager::BuildRoleMenu() {
  MenuAccess->clear();
  // deleteLater puts the deletion off until control is back in the event loop, so an action is not
  // destroyed while its own signal is still being handled.
  for (TAction* action : FRoleActions) action->deleteLater();
  FRoleActions.clear();
  MenuAccess->addAction(ActionOwner);
  TQVPermissionRoles* roles = FManager && FManager->Roles ? FManager->Roles() : nullptr;
  // Without roles the menu holds just the owner entry.
  if (!roles) return;
  TQVPermissionRoleList& list = roles->GetRoleList();
  // Differs from a type such as 0, so that the first role is set apart from the owner entry. After
  // that a separator appears wherever the type changes from one listed role to the next: types 0,
  // 0, 1 give one before the first and one before the third.
  int lastType = -1;
  for (int i = 0; i < list.Count(); ++i) {
    TQVPermissionRole& role = list.GetItem(i);
    if (role.GetIsDeleted().GetAsBoolean()) continue;
    const int type = ContractUserTypeOf(role.GetPermissionSet().GetPermissionUserTypeID());
    if (type != lastType) MenuAccess->addSeparator();
    lastType = type;
    // The action captures the id and not the role, and ActionRoleExecute looks the role up again
    // when it is clicked. The menu entry therefore holds no reference into the role list.
    const std::string roleId = role.GetPermissionRoleID().GetAsString();
    TAction* action = ActionList->AddAction("ActionRole" + roleId, role.GetName().GetAsString(), [this, roleId](TAction*) {
      SafeCall(this, [this, roleId] {
        ActionRoleExecute(roleId);
        UpdateActions();
      });
    });
    FRoleActions.push_back(action);
    MenuAccess->addAction(action);
  }
}

// Builds the Access text and needs a loaded manager. An owner with the role "Editor" shows "Owner,
// Editor", an owner without a role shows "Owner", and a role id that is not found gives an empty
// text.
std::string TFrameQVContractsAttendeeManager::RoleName(TQVContractPartyAttendee& attendee) const {
  std::string name;
  const std::string roleId = attendee.GetPermissions().GetPermissionRoleID().GetAsString();
  if (TQVPermissionRoles* roles = !roleId.empty() && FManager->Roles ? FManager->Roles() : nullptr)
    if (TQVPermissionRole* role = roles->FindRole(roleId)) name = role->GetName().GetAsString();
  if (attendee.GetIsOwner().GetAsBoolean()) name = name.empty() ? "Owner" : "Owner, " + name;
  return name;
}

// Searches FRows from the start and returns null for an item that is not listed. The pointers
// refer to objects in the manager's merged list, so FRows must be rebuilt when an object leaves
// that list.
TQVDataObject* TFrameQVContractsAttendeeManager::ObjectOf(QTreeWidgetItem* item) const {
  for (const auto& [row, object] : FRows)
    if (row == item) return object;
  return nullptr;
}

// The object's type decides which columns are written: a party fills the first two, an attendee
// the last two. If the item has no entry in FRows both casts fail and the row stays as it is.
void TFrameQVContractsAttendeeManager::RefreshRow(QTreeWidgetItem* item) {
  TQVDataObject* object = ObjectOf(item);
  if (auto* party = dynamic_cast<TQVContractParty*>(object)) {
    // Type 0 is the internal party; every other type is shown as external. ActionRemoveExecute
    // tests for the same value.
    item->setText(0, ContractUserTypeOf(party->GetPermissionUserTypeID()) == 0 ? "Internal" : "External");
    item->setText(1, QString::fromStdString(party->GetName().GetAsString()));
  } else if (auto* attendee = dynamic_cast<TQVContractPartyAttendee*>(object)) {
    item->setText(2, QString::fromStdString(attendee->GetFullName()));
    item->setText(3, QString::fromStdString(RoleName(*attendee)));
  }
}

// Builds the rows anew from the merged list, which loses the selection. Callers that want to keep
// it select by object afterwards.
void TFrameQVContractsAttendeeManager::FillGrid() {
  FFilling = true;
  Grid->clear();
  FRows.clear();
  if (FManager) {
    TQVContractPartyList& parties = FManager->Merged().GetList();
    for (int p = 0; p < parties.Count(); ++p) {
      TQVContractParty& party = parties.GetItem(p);
      // An object marked as deleted stays in the list but gets no row, and a deleted party hides
      // its attendees with it.
      if (party.GetIsDeleted().GetAsBoolean()) continue;
      auto* partyRow = new QTreeWidgetItem(Grid);
      // The entry must be added before RefreshRow, which finds the object through FRows and would
      // otherwise leave the row empty.
      FRows.emplace_back(partyRow, &party);
      RefreshRow(partyRow);
      TQVContractPartyAttendeeList& attendees = party.GetAttendees();
      for (int a = 0; a < attendees.Count(); ++a) {
        if (attendees.GetItem(a).GetIsDeleted().GetAsBoolean()) continue;
        auto* row = new QTreeWidgetItem(partyRow);
        FRows.emplace_back(row, &attendees.GetItem(a));
        RefreshRow(row);
      }
      partyRow->setExpanded(true);
    }
    // Sorting moves the items but keeps their addresses, so the pairs in FRows remain valid.
    Grid->sortItems(1, Qt::AscendingOrder);
  }
  FFilling = false;
}

TQVContractParty* TFrameQVContractsAttendeeManager::SelectedParty() const {
  const QList<QTreeWidgetItem*> items = Grid->selectedItems();
  // Null unless exactly one row is selected and it is a party; one party together with an attendee
  // also gives null.
  return items.size() == 1 ? dynamic_cast<TQVContractParty*>(ObjectOf(items.front())) : nullptr;
}

TQVContractPartyAttendee* TFrameQVContractsAttendeeManager::SelectedAttendee() const {
  const QList<QTreeWidgetItem*> items = Grid->selectedItems();
  return items.size() == 1 ? dynamic_cast<TQVContractPartyAttendee*>(ObjectOf(items.front())) : nullptr;
}

std::vector<TQVContractPartyAttendee*> TFrameQVContractsAttendeeManager::SelectedAttendees() const {
  std::vector<TQVContractPartyAttendee*> attendees;
  // Party rows in a mixed selection are passed over, so the access commands act on the attendees
  // alone.
  for (QTreeWidgetItem* item : Grid->selectedItems())
    if (auto* attendee = dynamic_cast<TQVContractPartyAttendee*>(ObjectOf(item))) attendees.push_back(attendee);
  return attendees;
}

// Compares by address, so the object must still be in the merged list. If it has no row, nothing
// is selected afterwards.
void TFrameQVContractsAttendeeManager::SelectObject(TQVDataObject* object) {
  Grid->clearSelection();
  for (const auto& [row, shown] : FRows)
    if (shown == object) {
      row->setSelected(true);
      Grid->setCurrentItem(row);
    }
}

void TFrameQVContractsAttendeeManager::UpdateActions() {
  const int selected = static_cast<int>(Grid->selectedItems().size());
  const bool loaded = FManager != nullptr;
  ActionAddParty->SetEnabled(loaded);
  ActionAddAttendee->SetEnabled(loaded);
  ActionRename->SetEnabled(SelectedParty() != nullptr);
  // Removal handles one party or attendee at a time, whereas the access actions below need at
  // least one attendee and accept more.
  ActionRemove->SetEnabled(selected == 1);
  const bool attendee = !SelectedAttendees().empty();
  ActionAccess->SetEnabled(attendee);
  ActionOwner->SetEnabled(attendee);
  for (TAction* action : FRoleActions) action->SetEnabled(attendee);
}

void TFrameQVContractsAttendeeManager::ShowMessages(const std::string& caption, const std::string& text,
                                                    const std::vector<std::string>& messages) {
  TMultipleMessages list;
  for (const std::string& message : messages) list.Add(message);
  TFormMultipleMessagesDialog dialog(this);
  dialog.Execute(list, text, MultipleMessagesButtonOK, caption, "");
}

// ---- Commands -----------------------------------------------------------------------------------

void TFrameQVContractsAttendeeManager::ActionAddPartyExecute() {
  std::string text;
  // Cancelling the picker and confirming it without a choice are treated alike: the command ends
  // without a change.
  if (!CreateCompanyPicker()->SelectCompaniesOrUsers(cpmPickCompanies, text) || text.empty()) return;
  TQVDataObject* added = FManager->AddParties(LoadXML(text));
  // With no party to select, the grid is left as it is, and so is the current selection.
  if (!added) return;
  FillGrid();
  SelectObject(added);
}

void TFrameQVContractsAttendeeManager::ActionAddAttendeeExecute() {
  std::string text;
  if (!CreateCompanyPicker()->SelectCompaniesOrUsers(cpmPickUsers, text) || text.empty()) return;
  TQVDataObject* added = FManager->AddAttendees(LoadXML(text));
  // Runs whether or not an object was returned, unlike in ActionAddPartyExecute; only the
  // selection depends on the result.
  FillGrid();
  if (added) SelectObject(added);
}

void TFrameQVContractsAttendeeManager::ActionRenameExecute() {
  TQVContractParty* party = SelectedParty();
  if (!party) throw EQVContractError(TrManager(SManagerErrorNoPartySelected));
  std::string name = party->GetName().GetAsString();
  // name goes in as the current name and comes back as the edited one; on cancel the party is not
  // touched.
  if (!QuarnelPrompt().InputQuery(TrManager(SManagerCaptionRenameParty), TrManager(SManagerPromptRenameParty), name)) return;
  FManager->RenameParty(*party, name);
  FillGrid();
  // The party object outlives the refill, only its row is new, so the pointer taken before
  // FillGrid can be used to select it.
  SelectObject(party);
}

void TFrameQVContractsAttendeeManager::ActionRemoveExecute() {
  // An attendee is handled completely in this branch; the code below it is reached for a party or
  // when no single row is selected.
  if (TQVContractPartyAttendee* attendee = SelectedAttendee()) {
    if (QuarnelPrompt().MessageDlg(FillText(TrManager(SManagerPromptRemoveAttendee), attendee->GetFullName()),
                                   TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk)
      return;
    const std::vector<std::string> owned = FManager->OwnedContracts(*attendee);
    // The owner of a contract cannot be removed. The contracts concerned are listed, with their
    // number put in for %d: two owned contracts give "2".
    if (!owned.empty()) {
      std::string text = FillText(TrManager(SManagerPromptOwnerOfContracts), attendee->GetFullName());
      const size_t at = text.find("%d");
      if (at != std::string::npos) text.replace(at, 2, IntToStr(static_cast<int>(owned.size())));
      ShowMessages(TrManager(SManagerCaptionAttendeeManagerOwner), text, owned);
      return;
    }
    if (FManager->RemoveAttendee(*attendee)) {
      // The manager reports success first, then the attendee is taken out of its merged party
      // here. FillGrid has to follow directly, because FRows still holds a pointer to the removed
      // attendee.
      RemoveContractChild(FManager->MergedPartyOf(*attendee)->GetAttendees(), *attendee);
      FillGrid();
    }
    return;
  }
  TQVContractParty* party = SelectedParty();
  if (!party) return;
  if (QuarnelPrompt().MessageDlg(FillText(TrManager(SManagerPromptRemoveParty), party->GetName().GetAsString()),
                                 TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk)
    return;
  // Only internal parties are searched for contract owners before removal.
  if (ContractUserTypeOf(party->GetPermissionUserTypeID()) == 0) {
    bool refused = false;
    TQVContractPartyAttendeeList& attendees = party->GetAttendees();
    for (int a = 0; a < attendees.Count(); ++a) {
      TQVContractPartyAttendee& attendee = attendees.GetItem(a);
      const std::vector<std::string> owned = FManager->OwnedContracts(attendee);
      if (owned.empty()) continue;
      // Noted in a flag instead of returning at once, so that the user sees a message for each
      // owner in the party before the removal is refused.
      refused = true;
      std::string text = FillText(TrManager(SManagerPromptOwnerOfContracts), attendee.GetFullName());
      const size_t at = text.find("%d");
      if (at != std::string::npos) text.replace(at, 2, IntToStr(static_cast<int>(owned.size())));
      ShowMessages(TrManager(SManagerCaptionAttendeeManagerOwner), text, owned);
    }
    if (refused) return;
  }
  if (FManager->RemoveParty(*party)) {
    // Done only after RemoveParty has agreed; otherwise the merged list and the grid stay as they
    // were.
    FManager->Merged().GetList().Remove(*party);
    FillGrid();
  }
}

void TFrameQVContractsAttendeeManager::ActionRoleExecute(const std::string& roleId) {
  TQVPermissionRoles* roles = FManager->Roles ? FManager->Roles() : nullptr;
  TQVPermissionRole* role = roles ? roles->FindRole(roleId) : nullptr;
  const std::vector<TQVContractPartyAttendee*> attendees = SelectedAttendees();
  // A role that no longer exists or a selection without attendees ends the command without a
  // message.
  if (!role || attendees.empty()) return;
  // Nothing is returned to this method, so an objection to the role can stop it only as an
  // exception, which goes to the SafeCall around the action.
  FManager->CheckRole(attendees, *role);
  const std::vector<std::string> refused = FManager->ContractsWhereRoleCannotBeGranted(*role);
  // One contract that refuses the role is enough to stop the assignment for all selected
  // attendees, so no partial change is made.
  if (!refused.empty()) {
    std::string names;
    // The names are joined into one message and not passed as separate ones: "A" and "B" become
    // "A\r\nB\r\n".
    for (const std::string& name : refused) names += name + "\r\n";
    ShowMessages(TrManager(SManagerCaptionContractAccess), TrManager(SManagerErrorAttendeeCannotGrantRole), {names});
    return;
  }
  FManager->AssignRole(attendees, *role);
  FillGrid();
  // The attendees were collected before FillGrid removed their rows. SelectObject is not used here
  // because it clears the selection each time and would leave just the last attendee selected.
  for (TQVContractPartyAttendee* attendee : attendees)
    for (const auto& [row, object] : FRows)
      if (object == attendee) row->setSelected(true);
}

void TFrameQVContractsAttendeeManager::ActionOwnerExecute() {
  // Null unless exactly one row is selected, so the command also raises when several attendees are
  // selected: only one of them can become owner.
  TQVContractPartyAttendee* attendee = SelectedAttendee();
  if (!attendee) throw EQVContractError(TrManager(SManagerErrorNoAttendeeSelectedToBecomeOwner));
  const std::vector<std::string> problems = FManager->OwnerProblems(*attendee);
  // The problems found are shown together, and a single one is enough to leave the ownership
  // unchanged.
  if (!problems.empty()) {
    ShowMessages(TrManager(SManagerCaptionAttendeeManagerOwner), TrManager(SManagerPromptOwnerErrors), problems);
    return;
  }
  FManager->SetOwner(*attendee);
  // The whole grid is refilled because the Access text depends on the owner flag, which may change
  // on more rows than the selected one.
  FillGrid();
  SelectObject(attendee);
}

// ---- Form ---------------------------------------------------------------------------------------

TFormQVContractsAttendeeManager::TFormQVContractsAttendeeManager(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQVContractsAttendeeManager");
  SetCaption("Manage Attendees (Multiple Contracts)");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  resize(820, 560);
  auto* layout = new QVBoxLayout(this);
  Frame = new TFrameQVContractsAttendeeManager(this);
  layout->addWidget(Frame, 1);
  AddOkCancelHelpRow(this, layout, ButtonOK, ButtonCancel, ButtonHelp);
  // The buttons only close the form with a result. Nothing is applied on OK or rolled back on
  // Cancel here, so the caller must act on what Execute returns.
  connect(ButtonOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(ButtonHelp, &QPushButton::clicked, this, [this] { SafeCall(this, [] { ShowHelpContents(); }); });
}

TFormQVContractsAttendeeManager::~TFormQVContractsAttendeeManager() = default;

// Fills the frame without showing the form; Execute uses it and then runs the form modally.
void TFormQVContractsAttendeeManager::Open(TQVUpdateContractListAttendees& update) { Frame->LoadContracts(update); }

bool TFormQVContractsAttendeeManager::Execute(TQVUpdateContractListAttendees& update) {
  Open(update);
  return ShowModal() == mrOk;
}
