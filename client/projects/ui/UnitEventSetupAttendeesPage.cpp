/*
 * Shows a project's attendees in a four-column list and turns menu, toolbar and list gestures into
 * calls on FModel, which supplies the rows, the selection and the action states. Work started by
 * an action or a role item goes through RunAndShow, which redraws the list and refreshes the
 * actions afterwards. The model reaches dialogs, prompts and the server through the page's
 * IAttendeesPageHost methods. The constructor builds the widgets without rows or roles;
 * EnterAttendeesPage has to run to fill them.
 */
#include "client/projects/ui/UnitEventSetupAttendeesPage.h"

#include "client/core/UnitCompanyImportEntryPoint.h"

#include <algorithm>

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitCompanyPickerEntryPoint.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/projects/UnitAttendeeServices.h"
#include "client/projects/UnitEventSetupWizard.h"
#include "client/projects/UnitQVEventAward.h"
#include "client/projects/ui/UnitFormAttendeeProperties.h"
#include "client/projects/ui/UnitFormEventSetupWizard.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

std::string AttendeesText(const char* literal) { return Translate(EventSetupTextNamespace, literal); }

// Serves as the starting width of a column and as the lower limit when ShowRows fits the widths.
constexpr int AttendeeColumnMinWidth = 120;

// The row images: enabled, owner, message manager, both, disabled.
QIcon AttendeeImage(int index) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(60, 60, 60), 1));
  // The figure is the same for every image; grey marks the disabled one, and the badges below are
  // painted over it.
  const QColor person = index == AttendeeImageDisabled ? QColor(170, 170, 170) : QColor(70, 130, 180);
  painter.setBrush(person);
  painter.drawEllipse(QRectF(5, 1.5, 6, 6));
  painter.drawRoundedRect(QRectF(2.5, 8.5, 11, 6.5), 3, 3);
  // The owner badge sits top left and the message manager badge top right, so the combined image
  // can carry both without overlap.
  if (index == AttendeeImageOwner || index == AttendeeImageOwnerAndManager) {
    painter.setBrush(QColor(230, 180, 30));
    painter.drawEllipse(QRectF(0.5, 0.5, 5, 5));
  }
  if (index == AttendeeImageMessageManager || index == AttendeeImageOwnerAndManager) {
    painter.setBrush(QColor(90, 180, 90));
    painter.drawRect(QRectF(10.5, 0.5, 5, 4));
  }
  if (index == AttendeeImageDisabled) {
    painter.setPen(QPen(QColor(200, 40, 40), 2));
    painter.drawLine(QPointF(2, 14), QPointF(14, 2));
  }
  return QIcon(pixmap);
}

}  // namespace

TEventSetupAttendeesPage::TEventSetupAttendeesPage(TFormEventSetupWizard& wizard, QWidget* parent)
    : QWidget(parent), FWizard(wizard), FModel(wizard.Document(), *this) {
  setObjectName("FrameAttendees");
  auto* layout = new QVBoxLayout(this);
  LabelHeader = new QLabel(Q(SCaptionAttendeesHeader), this);
  LabelHeader->setObjectName("LabelAttendeesHeader");
  QFont font = LabelHeader->font();
  font.setBold(true);
  font.setPointSize(font.pointSize() + 2);
  LabelHeader->setFont(font);
  LabelText = new QLabel(Q(SCaptionAttendeesText), this);
  LabelText->setObjectName("LabelAttendeesText");
  LabelText->setWordWrap(true);
  layout->addWidget(LabelHeader);
  layout->addWidget(LabelText);

  ImageListAttendees = new TImageList(this);
  // Images are added in index order, so a list position equals its AttendeeImage constant and
  // ShowRows can pass row.ImageIndex on unchanged. The loop ends at AttendeeImageDisabled, which
  // must therefore stay the highest constant.
  for (int i = 0; i <= AttendeeImageDisabled; ++i) ImageListAttendees->Add(AttendeeImage(i));

  // The actions come before the menus, because BuildGroup stores the action pointers in the items
  // it makes.
  CreateActions();
  ToolbarAttendees = new TToolBar(this, "ToolbarAttendees");
  ToolbarAttendees->setToolButtonStyle(Qt::ToolButtonTextOnly);
  MenuItemAttendees = BuildGroup("MenuItemAttendees", false);
  ToolbarAttendees->AddLink(MenuItemAttendees);
  layout->addWidget(ToolbarAttendees);
  MenuItemAttendeesPopup = BuildGroup("MenuItemAttendeesPopup", true);
  PopupMenuAttendees = new TPopupMenu(this, "PopupMenuAttendees");
  PopupMenuAttendees->SetLinkSubitems(MenuItemAttendeesPopup);

  ListViewAttendees = new TListView(this, "ListViewAttendees");
  ListViewAttendees->SetViewStyle(TViewStyle::vsReport);
  ListViewAttendees->SetMultiSelect(true);
  ListViewAttendees->SetReadOnly(true);
  ListViewAttendees->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListViewAttendees->SetSmallImages(ImageListAttendees);
  ListViewAttendees->SetPopupMenu(PopupMenuAttendees);
  for (const char* caption : {"Name", "Company", "E-mail", "Access"})
    ListViewAttendees->AddColumn(caption, AttendeeColumnMinWidth);
  layout->addWidget(ListViewAttendees, 1);

  ListViewAttendees->OnSelectItem = [this](TListView*, TListItem*, bool) { ListSelectionChanged(); };
  // With several rows selected a double click does nothing, since the properties dialog edits one
  // attendee.
  ListViewAttendees->OnDblClick = [this](TListView*) {
    if (ListViewAttendees->SelectedCount() == 1) ActionAttendeeProperties->Execute();
  };
  // The model handles the column click; the list does no ordering of its own and is refilled from
  // FModel.Rows().
  ListViewAttendees->OnColumnClick = [this](TListView*, int column) {
    FModel.ColumnClick(column);
    ShowRows();
  };
  UpdateActions();
}

// Runs the work with a guard whose destructor refreshes the page on return and on an exception,
// which then travels on to the caller. Destructors are noexcept by default, so ShowRows and
// UpdateActions must let no exception out.
void TEventSetupAttendeesPage::RunAndShow(const std::function<void()>& work) {
  // A refusal may come after some rows changed, so the list is shown again on every path.
  struct TRefresh {
    TEventSetupAttendeesPage* Page;
    ~TRefresh() {
      Page->ShowRows();
      Page->UpdateActions();
    }
  } refresh{this};
  work();
}

void TEventSetupAttendeesPage::CreateActions() {
  ActionListAttendees = new TActionList(this, "ActionListAttendees");
  // Creates an action whose work is wrapped in RunAndShow. The callback is captured by value, as
  // it outlives this method. An update request from any one action refreshes the state of them
  // all.
  auto add = [this](const char* name, const char* caption, std::function<void()> execute) {
    TAction* action = ActionListAttendees->AddAction(name, caption);
    action->OnExecute = [this, execute](TAction*) { RunAndShow(execute); };
    action->OnUpdate = [this](TAction*) { UpdateActions(); };
    return action;
  };
  ActionAddAttendees = add("ActionAddAttendees", "&Add...", [this] { FModel.AddAttendees(); });
  ActionAddAttendee = add("ActionAddAttendee", "&Find in Companies and Users...", [this] { FModel.AddAttendees(); });
  ActionImportAttendees = add("ActionImportAttendees", "&Import from a File...", [this] {
    // Bidder companies with their users from a file; the users to use join the project.
    std::string users;
    // An import that succeeds but returns no users adds nobody to the project.
    if (ImportCompaniesForProject(users) && !users.empty()) FModel.AddUsersFromAnswer(users);
  });
  ActionRemoveAttendee = add("ActionRemoveAttendee", "&Remove", [this] { FModel.RemoveSelectedAttendees(); });
  ActionAttendeeProperties =
      add("ActionAttendeeProperties", "Edit &Attendee Properties. . .", [this] { FModel.EditAttendeeProperties(); });
  ActionUserProperties =
      add("ActionUserProperties", "Edit &User Properties. . .", [this] { FModel.EditUserProperties(); });
  ActionCompanyProperties = add("ActionCompanyProperties", "Edit &Company Properties. . .", [] {});
  ActionAttendeeOwner = add("ActionAttendeeOwner", "&Owner", [this] { FModel.MakeOwner(); });
  ActionSetMessageManager = add("ActionSetMessageManager", "&Message Manager", [this] { FModel.MakeMessageManager(); });
  ActionAttendeeDisabled = add("ActionAttendeeDisabled", "&Disabled", [this] { FModel.ToggleDisabled(); });
  // The project XML and the selection are fetched when the action runs, not when it is created, so
  // the mail uses the current state.
  ActionEmailAttendees = add("ActionEmailAttendees", "&E-mail Attendee(s)", [this] {
    EmailAttendees(FWizard.Document().EventXML(), EmailTemplateAttendees, FModel.SelectedAttendees());
  });
  ActionEmailUserName = add("ActionEmailUserName", "E-mail Project &Invitation", [this] {
    EmailAttendees(FWizard.Document().EventXML(), EmailTemplateProjectInvitation, FModel.SelectedAttendees());
  });
  ActionExportAttendeesToCSV = add("ActionExportAttendeesToCSV", "E&xport Attendees to CSV...", [this] {
    ExportAttendeesToCSV(FWizard.Document().EventXML(), FModel.SelectedAttendees());
  });
  // The hint is decided once, here, whereas UpdateActions asks HasCompanyImportForProject again on
  // each refresh. Its answer should be settled before the page is created, or hint and state will
  // disagree.
  if (!HasCompanyImportForProject()) ActionImportAttendees->SetHint(AttendeesText(SImportAttendeesLater));
  ActionCompanyProperties->SetHint(AttendeesText(SCompanyPropertiesLater));
}

// Builds the same command tree for the toolbar and for the popup menu. The prefix keeps the item
// names apart, such as ButtonRemoveAttendee and PopupRemoveAttendee, while both items share one
// action and so one enabled state.
TMenuItem* TEventSetupAttendeesPage::BuildGroup(const char* name, bool popup) {
  auto* group = new TMenuItem(this, name);
  const std::string prefix = popup ? "Popup" : "Button";
  TMenuItem* add = group->AddNew(prefix + "NewAttendees", {}, ActionAddAttendees);
  add->AddNew(prefix + "AddAttendee", {}, ActionAddAttendee);
  add->AddNew(prefix + "ImportAttendees", {}, ActionImportAttendees);
  group->AddNew(prefix + "RemoveAttendee", {}, ActionRemoveAttendee);
  TMenuItem* properties = group->AddNew(prefix + "Properties", "&Properties");
  properties->AddNew(prefix + "AttendeeProperties", {}, ActionAttendeeProperties);
  properties->AddNew(prefix + "UserProperties", {}, ActionUserProperties);
  properties->AddNew(prefix + "CompanyProperties", {}, ActionCompanyProperties);
  // The name must end in "AttendeeAccess", because FillAccessMenu cuts that ending off to find the
  // prefix. The menu is remembered so that RebuildRoleItems can refill it; until then it holds
  // just the fixed entries.
  AccessMenus.push_back(group->AddNew(prefix + "AttendeeAccess", "A&ccess"));
  FillAccessMenu(AccessMenus.back(), {});
  group->AddNew(prefix + "EmailAttendees", {}, ActionEmailAttendees);
  // The invitation mail and the CSV export are offered in the popup menu, not on the toolbar.
  if (popup) {
    group->AddNew(prefix + "EmailUserName", {}, ActionEmailUserName);
    group->AddNew(prefix + "ExportAttendeesToCSV", {}, ActionExportAttendeesToCSV);
  }
  return group;
}

void TEventSetupAttendeesPage::FillAccessMenu(TMenuItem* access, const std::vector<TAttendeeRoleMenuItem>& roles) {
  access->Clear();
  // Recovers the prefix BuildGroup used: "PopupAttendeeAccess" has 19 characters, less 14 for the
  // ending leaves 5, "Popup". With a name shorter than the ending the unsigned subtraction would
  // wrap and the whole name would become the prefix.
  const std::string prefix = access->Name().substr(0, access->Name().size() - std::string("AttendeeAccess").size());
  access->AddNew(prefix + "AttendeeOwner", {}, ActionAttendeeOwner);
  access->AddNew(prefix + "SetMessageManager", {}, ActionSetMessageManager);
  access->AddNew(prefix + "AttendeeDisabled", {}, ActionAttendeeDisabled);
  access->AddSeparator();
  // ButtonGroupAttendeeRoles: sponsor roles, a separator, bidder roles.
  for (const TAttendeeRoleMenuItem& role : roles) {
    // An empty role id is the model's mark for a separator between the role groups.
    if (role.RoleId.empty()) {
      access->AddSeparator();
      continue;
    }
    TMenuItem* item = access->AddNew(prefix + "Role" + role.RoleId, role.Caption);
    // Role "7" in the popup becomes PopupRole7 with tag 7; an id that is no number gets tag 0. The
    // click works with the id text, not with the tag.
    item->SetTag(StrToIntDef(role.RoleId, 0));
    // The id is copied into the handler because role refers to a list that is gone by the time of
    // a click. The inner lambda may take it by reference, as RunAndShow finishes its work before
    // returning.
    item->OnClick = [this, id = role.RoleId](TMenuItem*) {
      RunAndShow([this, &id] { FModel.AttendeeRoleClick(id); });
    };
    RoleItems.push_back(item);
  }
}

void TEventSetupAttendeesPage::RebuildRoleItems() {
  // FillAccessMenu appends to RoleItems, so the list is emptied once before both menus are
  // refilled. Otherwise UpdateActions would still go through items of menus that have since been
  // cleared.
  RoleItems.clear();
  const std::vector<TAttendeeRoleMenuItem> roles = FModel.BuildAttendeeRoleMenu();
  for (TMenuItem* access : AccessMenus) FillAccessMenu(access, roles);
}

// To be called whenever the page is entered. The attendee list is refreshed before ShowRows, which
// just draws what the model holds, and UpdateActions comes last because the new role items have no
// state until then.
void TEventSetupAttendeesPage::EnterAttendeesPage() {
  FModel.RefreshRights();
  RebuildRoleItems();
  FModel.RefreshAttendeeList();
  ShowRows();
  UpdateActions();
}

void TEventSetupAttendeesPage::ShowRows() {
  // Filling the list changes its selection. While this flag is set ListSelectionChanged ignores
  // such events, which would otherwise overwrite the model's selection with a half-built one. The
  // guard resets the flag on an exception too.
  FShowing = true;
  struct TShowingEnd {
    bool& Flag;
    ~TShowingEnd() { Flag = false; }
  } showingEnd{FShowing};
  ListViewAttendees->BeginUpdate();
  ListViewAttendees->ClearItems();
  TListItem* first = nullptr;
  for (const TAttendeeRow& row : FModel.Rows()) {
    // One item per model row, in the same order, so a list index is also a row index;
    // ListSelectionChanged relies on that.
    TListItem* item = ListViewAttendees->AddItem(row.Caption);
    for (const std::string& text : row.SubItems) item->AddSubItem(text);
    item->SetImageIndex(row.ImageIndex);
    if (row.Selected) {
      item->SetSelected(true);
      if (!first) first = item;
    }
  }
  ListViewAttendees->EndUpdate();
  // Every column as wide as its caption and texts need (access names run long), never
  // narrower than it was made.
  for (int column = 0; column < ListViewAttendees->ColumnCount(); ++column) {
    // The base class reference is needed because Qt's tree view redeclares sizeHintForColumn as
    // protected, while it is public in QAbstractItemView.
    const QAbstractItemView& view = *ListViewAttendees;
    const int needed = std::max(view.sizeHintForColumn(column), ListViewAttendees->header()->sectionSizeHint(column));
    // A column that needs 90 pixels gets 120, one that needs 210 gets 210.
    ListViewAttendees->SetColumnWidth(column, std::max(needed, AttendeeColumnMinWidth));
  }
  // Refilling loses the place in the list, so the first selected row is brought back into view.
  if (first) ListViewAttendees->scrollTo(ListViewAttendees->model()->index(first->Index(), 0));
}

// Copies the list's selection into the model. Index -1 matches no row and so clears the old
// selection; with rows 1 and 3 selected, those two are then set one by one.
void TEventSetupAttendeesPage::ListSelectionChanged() {
  if (FShowing) return;
  const std::vector<int> selected = ListViewAttendees->SelectedIndexes();
  FModel.SelectOnly(-1);
  for (int index : selected) FModel.SetSelected(index, true);
  UpdateActions();
}

// Takes one snapshot of the model's states and applies it to every action, so the states agree
// with each other. Toolbar and popup items follow through their shared actions.
void TEventSetupAttendeesPage::UpdateActions() {
  const TAttendeeActionStates states = FModel.ActionStates();
  ActionAddAttendees->SetEnabled(true);
  ActionAddAttendee->SetEnabled(true);
  // Supplier management's company editor is not part of this program yet.
  ActionImportAttendees->SetEnabled(HasCompanyImportForProject());
  ActionCompanyProperties->SetEnabled(false);
  ActionRemoveAttendee->SetEnabled(states.Remove);
  ActionAttendeeProperties->SetEnabled(states.SingleSelection);
  ActionUserProperties->SetEnabled(states.SingleSelection);
  ActionAttendeeOwner->SetEnabled(states.Owner);
  ActionAttendeeOwner->SetChecked(states.OwnerChecked);
  ActionSetMessageManager->SetEnabled(states.MessageManager);
  ActionSetMessageManager->SetChecked(states.MessageManagerChecked);
  ActionAttendeeDisabled->SetEnabled(states.Disabled);
  ActionAttendeeDisabled->SetChecked(states.DisabledChecked);
  ActionEmailAttendees->SetEnabled(states.Email);
  ActionEmailUserName->SetEnabled(states.Email);
  ActionExportAttendeesToCSV->SetEnabled(states.Export);
  // Role items have a click handler instead of an action, so they have to be enabled one by one.
  for (TMenuItem* item : RoleItems) item->SetEnabled(states.Roles);
}

// ---- IAttendeesPageHost -----------------------------------------------------------------------------

TModalResult TEventSetupAttendeesPage::Ask(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  return QuarnelPrompt().MessageDlg(text, type, buttons);
}

bool TEventSetupAttendeesPage::PickUsers(std::string& text) {
  return FWizard.GetCompaniesAndUsersForm().SelectCompaniesOrUsers(cpmPickUsers, text);
}

TXMLNode TEventSetupAttendeesPage::RequestEventPackage(const std::string& requestXml) {
  TQuarnelServer& server = FWizard.Document().Server();
  return server.ParseReply(server.SendRequest(requestXml));
}

bool TEventSetupAttendeesPage::AttendeeHasAward(const std::string& internalEventId, int eventAttendeeId) {
  std::unique_ptr<TQVEventAward> award = TQVEventAward::Create();
  // The event id has to be set before the request, since it tells which project's award is wanted.
  award->GetInternalEventID().SetAsString(internalEventId);
  RequestDataObject(FWizard.Document().Server(), *award);
  return award->HasDetailForAttendee(eventAttendeeId);
}

// The leading :: selects the free function. Without it the name would resolve to this method,
// which would call itself without end.
TXMLNode TEventSetupAttendeesPage::GetUserNode(const TXMLNode& attendee) { return ::GetUserNode(attendee); }

// The answer is filled after the dialog was accepted; on false it keeps what the caller put in.
// The texts are copied out before the dialog goes out of scope.
bool TEventSetupAttendeesPage::EditAttendee(const std::string& attendeeXml, const std::string& projectXml,
                                            TAttendeeDialogAnswer& answer) {
  auto dialog = CreateForm<TFormAttendeeProperties>();
  if (!dialog->Execute(attendeeXml, projectXml)) return false;
  answer.AttendeeXml = dialog->GetAttendeeXML();
  answer.EventWexelsXml = dialog->GetEventWexelsXML();
  answer.WexelFormulasXml = dialog->GetWexelFormulasXML();
  return true;
}

TXMLNode TEventSetupAttendeesPage::EditUser(const TXMLNode& attendee) { return GetAuthorizedUserCopy(attendee); }

bool TEventSetupAttendeesPage::InstantMessengerChecked() const { return FWizard.CheckBoxInstantMessenger->isChecked(); }

void TEventSetupAttendeesPage::SetChanged() { FWizard.Wizard().SetChanged(); }

// The page is a child of the widget that owns the layout, so Qt deletes it with that parent and
// the caller must not delete the returned pointer.
TEventSetupAttendeesPage* InstallEventSetupAttendeesPage(TFormEventSetupWizard& wizard) {
  QVBoxLayout* layout = wizard.PageLayout(PageAttendees);
  auto* page = new TEventSetupAttendeesPage(wizard, layout->parentWidget());
  layout->addWidget(page);
  return page;
}
