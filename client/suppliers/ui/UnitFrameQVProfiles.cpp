/*
 * Shows a company's profiles in a grid and runs the work on the selected one: assigning, viewing,
 * editing, reviewing, locking, deleting and e-mailing. TFrameQVProfiles holds the company and the
 * actions, TProfilesGridHelper ties each grid row to its profile object, and two modal forms
 * choose schemas to assign and host the profile editor in a browser. SetCompany has to come before
 * the actions are used. Most commands take the profile from the grid's current row, change it or
 * the server's data, then redraw or refill the grid and call UpdateActions.
 */
#include "client/suppliers/ui/UnitFrameQVProfiles.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitEmailEntryPoints.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/ui/UnitFrameSchemaEditor.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "client/suppliers/ui/UnitFormQVSchemaAttachments.h"
#include "client/suppliers/ui/UnitSupplierDialogParts.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr const char* ProfilesNs = "TFrameQVProfiles";

std::string ProfilesText(const char* literal) { return Translate(ProfilesNs, literal); }

// A permission lookup that throws counts as a missing right. UpdateActions hands this function on
// and runs on each change of the current row, so an exception escaping here would disturb plain
// navigation.
bool HasProfilesRight(int permission) {
  try {
    return HasSubdomainPermission(permission);
  } catch (const std::exception&) {
    return false;
  }
}

TQuarnelServer& ProfilesServer() {
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to the service.");
  return *GQuarnelServer;
}

// Gives 0 for an unset value as well as for text that is no number, so a caller that must tell
// "unset" from zero has to ask HasValue itself, as Review does.
int IntegerOf(TQVProperty& property) {
  int value = 0;
  return property.HasValue() && TryStrToInt(property.GetText(), value) ? value : 0;
}

}  // namespace

// ---- Grid -----------------------------------------------------------------------------------

void TProfilesGridHelper::SetRow(QTreeWidgetItem* item, TQVCompanyProfile& profile) {
  item->setText(0, QString::fromStdString(profile.GetName().GetText()));
  item->setText(1, QString::fromStdString(profile.GetIsRequired().GetDisplayText()));
  item->setText(2, QString::fromStdString(profile.GetStatusText()));
  item->setText(3, QString::fromStdString(profile.GetReviewStatusID().GetDisplayText()));
  // The row keeps a bare pointer to the profile, not a copy. Once the list's profiles are replaced
  // or removed, Fill has to rebuild the rows before Selected is used again.
  item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(&profile)));
}

void TProfilesGridHelper::Fill(TQVCompanyProfiles& profiles) {
  FGrid->clear();
  for (TQVCompanyProfile* profile : ShownProfiles(profiles)) SetRow(new QTreeWidgetItem(FGrid), *profile);
  // Keeps the user's sort column and direction across a refill; a negative column means no sorting
  // is set, and the name column is used.
  const int column = FGrid->sortColumn() < 0 ? 0 : FGrid->sortColumn();
  FGrid->sortItems(column, FGrid->header()->sortIndicatorOrder());
  // Chosen after sorting, so the row selected is the one shown at the top. An empty list leaves no
  // current row, and Selected then returns null.
  if (FGrid->topLevelItemCount() > 0) FGrid->setCurrentItem(FGrid->topLevelItem(0));
}

TQVCompanyProfile* TProfilesGridHelper::Selected() const {
  QTreeWidgetItem* item = FGrid->currentItem();
  return item ? static_cast<TQVCompanyProfile*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// Finds the row by the identity of the profile object, not by its name, so two profiles with the
// same name are not confused. A profile without a row changes nothing.
void TProfilesGridHelper::Redraw(TQVCompanyProfile& profile) {
  for (int i = 0; i < FGrid->topLevelItemCount(); ++i)
    if (FGrid->topLevelItem(i)->data(0, Qt::UserRole).value<void*>() == &profile) SetRow(FGrid->topLevelItem(i), profile);
}

// ---- Assignment -----------------------------------------------------------------------------

TFormQVCompanyAssignProfiles::TFormQVCompanyAssignProfiles(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQVCompanyAssignProfiles");
  SetCaption("Assign Company Profile");
  SetPosition(TPosition::poScreenCenter);
  resize(560, 420);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(CreateSupplierPageHeader(this, "Company Profiles", "Select one or more profiles to assign to this company."));
  ListView = new QTreeWidget(this);
  ListView->setObjectName("ListView");
  ListView->setHeaderLabels({"Profile Name", "Description"});
  ListView->setColumnWidth(0, 200);
  ListView->setColumnWidth(1, 300);
  ListView->setRootIsDecorated(false);
  layout->addWidget(ListView, 1);
  ActionList = new TActionList(this, "ActionList");
  ActionOK = ActionList->AddAction(
      "ActionOK", "OK", [this](TAction*) { SafeCall(this, [this] { ActionOKExecute(); }); },
      [this](TAction* a) {
        // OK is enabled while at least one row is checked; the loop stops at the first one it
        // finds.
        bool any = false;
        for (int i = 0; i < ListView->topLevelItemCount() && !any; ++i)
          any = ListView->topLevelItem(i)->checkState(0) == Qt::Checked;
        a->SetEnabled(any);
      });
  ActionCancel = ActionList->AddAction("ActionCancel", "Cancel", [this](TAction*) { SetModalResult(mrCancel); });
  ActionHelp = ActionList->AddAction("ActionHelp", "Help", [](TAction*) { ShowContextHelp(4656); });
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  for (TAction* action : {ActionOK, ActionCancel, ActionHelp}) {
    // Derives the button's name from the action's by dropping the six letters of "Action":
    // "ActionOK" gives "ButtonOK".
    auto* button = new TButton(this, "Button" + action->Name().substr(6), action->Caption());
    BindButton(button, action);
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);
  // A double-click anywhere on the row flips its check box. That raises itemChanged, and the
  // handler below then brings the OK button up to date.
  connect(ListView, &QTreeWidget::itemDoubleClicked, this, [](QTreeWidgetItem* item) {
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  });
  connect(ListView, &QTreeWidget::itemChanged, this, [this] { ActionList->UpdateActions(); });
}

TFormQVCompanyAssignProfiles::~TFormQVCompanyAssignProfiles() = default;

// Works on a copy of the profiles, so cancelling leaves the caller's list untouched. The copy has
// to be in place before the schemas are listed, because AssignableSchemas compares them with it.
void TFormQVCompanyAssignProfiles::Prepare(TQVCompanyProfiles& profiles, TQVCompany* company) {
  FProfiles = TQVCompanyProfiles::CreateCopy(profiles);
  SetCaption(AssignProfilesCaption(company && company->GetName().HasValue() ? company->GetName().GetText() : ""));
  FSchemas = TQVSchemas::Create();
  FSchemas->GetSchemaTypeID().SetAsInteger(1);
  RequestDataObject(ProfilesServer(), *FSchemas);
  ListView->clear();
  for (TQVSchema* schema : AssignableSchemas(FSchemas->GetList(), FProfiles->GetList())) {
    auto* item = new QTreeWidgetItem(ListView);
    item->setText(0, QString::fromStdString(schema->GetName().GetText()));
    std::string description = schema->GetDescription().GetText();
    // Replaces each six-character line break tag with a space, so "a<br />b" becomes "a b". The
    // loop ends because the replacement never contains the tag.
    for (size_t at; (at = description.find("<br />")) != std::string::npos;) description.replace(at, 6, " ");
    item->setText(1, QString::fromStdString(description));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Qt draws a check box only when a check state has been set, so an explicit unchecked state is
    // needed here.
    item->setCheckState(0, Qt::Unchecked);
    // Stores the schema's key rather than a pointer; ActionOKExecute looks the schema up in
    // FSchemas by it.
    item->setData(0, Qt::UserRole, QString::fromStdString(schema->GetSchemaID().GetAsString()));
  }
  ActionList->UpdateActions();
}

bool TFormQVCompanyAssignProfiles::Execute(TQVCompanyProfiles& profiles, TQVCompany* company) {
  Prepare(profiles, company);
  return ShowModal() == mrOk;
}

// Adds a profile to the form's copy for each checked schema. The caller's list is not touched;
// after mrOk the caller takes the result from GetProfiles.
void TFormQVCompanyAssignProfiles::ActionOKExecute() {
  TQVUser& user = GQVPermissionsCache->GetSubdomainCache()->GetCurrentUser();
  for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = ListView->topLevelItem(i);
    if (item->checkState(0) != Qt::Checked) continue;
    auto* schema = static_cast<TQVSchema*>(FSchemas->GetList().FindByKey(item->data(0, Qt::UserRole).toString().toStdString()));
    if (!schema) continue;
    TQVCompanyProfile* existing = FProfiles->GetList().FindBySchemaID(schema->GetSchemaID().GetAsString());
    // A schema that already has a live profile is skipped, which prevents a duplicate. One whose
    // profile is marked deleted goes on and can be assigned again.
    if (existing && !existing->GetIsDeleted().GetAsBoolean()) continue;
    FProfiles->AddProfileForSchema(*schema, user);
  }
  SetModalResult(mrOk);
}

// ---- Profile editor -------------------------------------------------------------------------

TFormCompanyProfileEditor::TFormCompanyProfileEditor(QWidget* owner, TFrameBrowserFactory browserFactory)
    : TQuarnelForm(owner) {
  SetName("FormCompanyProfileEditor");
  SetCaption("Company Profile Editor");
  SetPosition(TPosition::poScreenCenter);
  resize(1000, 700);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FrameSchemaEditor = new TFrameSchemaEditor(this, std::move(browserFactory));
  layout->addWidget(FrameSchemaEditor);
  // Closing the embedded editor is what ends the dialog with mrOk, and so makes Execute return
  // true.
  FrameSchemaEditor->OnClose = [this](TFrameSchemaEditor*) { SetModalResult(mrOk); };
}

void TFormCompanyProfileEditor::Prepare(const TXMLNode& profileDocument, int mode) {
  // Has to precede the query below, which uses the qn prefix; the answer gets the same treatment
  // further down.
  EnsureQnSelection(profileDocument);
  // Matches the schema whether it is the document's root or lies deeper. Without one, the caption
  // from the constructor stays.
  if (const TXMLNode schema = profileDocument.SelectSingleNode("descendant-or-self::qn:schema"))
    SetCaption(schema.GetAttribute("name"));
  TQuarnelServer& server = ProfilesServer();
  const TXMLNode answer = server.ParseReply(server.SendRequest(ProfileEditorUrlRequest(profileDocument.Xml(), mode)));
  if (!answer) throw EQuarnelError("The service returned no address for the profile editor.");
  EnsureQnSelection(answer);
  // Joins just the answer's own text and CDATA children, so the text inside the nested postdata
  // element does not leak into the address. An answer with the text "A" and a postdata element
  // holding "x=1" gives address "A" and post data "x=1". Trim then removes white space left around
  // the elements.
  std::string address;
  for (TXMLNode child = answer.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_TEXT || child.NodeType() == NODE_CDATA_SECTION) address += child.Text();
  const TXMLNode post = answer.SelectSingleNode("qn:postdata");
  // Mode 0 is the one View Profile uses, and the second argument is true for it alone. An answer
  // without postdata passes an empty string.
  FrameSchemaEditor->Navigate(Trim(address), mode == 0, post ? post.Text() : std::string());
}

bool TFormCompanyProfileEditor::Execute(const TXMLNode& profileDocument, int mode) {
  Prepare(profileDocument, mode);
  return ShowModal() == mrOk;
}

// ---- The page -------------------------------------------------------------------------------

TFrameQVProfiles::TFrameQVProfiles(QWidget* parent) : TQuarnelFrame(parent) {
  setObjectName("FrameQVProfiles");
  // The form is local to this call, so its result is copied into chosen before the form goes away.
  // On cancel chosen stays null, and Assign checks for that too.
  AssignProfiles = [](TQVCompanyProfiles& profiles, TQVCompany& company, std::unique_ptr<TQVCompanyProfiles>& chosen) {
    TFormQVCompanyAssignProfiles form;
    if (!form.Execute(profiles, &company)) return false;
    chosen = TQVCompanyProfiles::CreateCopy(form.GetProfiles());
    return true;
  };
  // Reads BrowserFactory at the time of the call, so a factory set after the page was constructed
  // still takes effect. The dialog's result is ignored, because Open refreshes the data however
  // the editor was closed.
  OpenProfileEditor = [this](const TXMLNode& document, int mode) {
    TFormCompanyProfileEditor form(nullptr, BrowserFactory);
    form.Execute(document, mode);
  };
  // Mind the order: this callback takes the e-mail first and the context second, while
  // ShowSendEmailForm takes them the other way round.
  SendEmail = [](const TXMLNode& email, const TXMLNode& context, int templateType) {
    ShowSendEmailForm(context, email, templateType);
  };

  ActionList = new TActionList(this, "ActionList");
  // Registers a command whose body runs inside SafeCall, so the exceptions thrown further down,
  // such as the one for a locked profile, pass through there. The body is captured by value
  // because the action outlives this call. Each action's update handler recomputes the state of
  // all of them.
  const auto add = [this](TAction*& field, const char* name, const char* caption, std::function<void()> run) {
    field = ActionList->AddAction(name, caption);
    field->SetCategory("Profile");
    field->OnExecute = [this, run](TAction*) { SafeCall(this, run); };
    field->OnUpdate = [this](TAction*) { UpdateActions(); };
  };
  add(ActionAssignProfile, "ActionAssignProfile", "&Assign Profile...", [this] { Assign(); });
  add(ActionViewProfile, "ActionViewProfile", "&View Profile...", [this] { Open(0); });
  add(ActionReviewProfile, "ActionReviewProfile", "&Review Profile...", [this] { Review(); });
  add(ActionEditProfile, "ActionEditProfile", "&Edit Profile...", [this] {
    TQVCompanyProfile* profile = FGrid->Selected();
    // The lock is tested here and not in Open, because viewing and reviewing also go through Open
    // and remain possible for a locked profile.
    if (profile && profile->IsLocked()) throw EQVCompanyError(ProfilesText(SCannotEditLockedProfile));
    Open(1);
  });
  add(ActionLockProfile, "ActionLockProfile", "&Lock", [this] { SetLocked(true); });
  add(ActionUnlockProfile, "ActionUnlockProfile", "&Unlock", [this] { SetLocked(false); });
  add(ActionDeleteProfile, "ActionDeleteProfile", "&Delete...", [this] { Delete(); });
  add(ActionEmailUsers, "ActionEmailUsers", "&E-mail Users...", [this] { Compose(FGrid->Selected(), 18, "bcc"); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(CreateSupplierPageHeader(this, "Profiles", "Review, edit, etc. profiles containing user defined information"));
  auto* toolbar = new QToolBar(this);
  toolbar->setObjectName("ToolBarProfiles");
  toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // The tool bar and the grid's context menu are both filled from the action list, so a new action
  // has to be added above this point to appear in them.
  for (TAction* a : ActionList->AllActions()) toolbar->addAction(a);
  layout->addWidget(toolbar);
  GridProfiles = new QTreeWidget(this);
  GridProfiles->setObjectName("GridProfiles");
  GridProfiles->setHeaderLabels({"Profile Name", "Requirement", "Status", "Review Status"});
  GridProfiles->setRootIsDecorated(false);
  GridProfiles->setSortingEnabled(true);
  GridProfiles->header()->setSectionsMovable(false);
  GridProfiles->setColumnWidth(0, 200);
  GridProfiles->setColumnWidth(1, 100);
  GridProfiles->setColumnWidth(2, 250);
  GridProfiles->setColumnWidth(3, 100);
  GridProfiles->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (TAction* a : ActionList->AllActions()) GridProfiles->addAction(a);
  layout->addWidget(GridProfiles, 1);
  // Must exist before the signals below are connected, since their handlers use it through
  // Selected.
  FGrid = std::make_unique<TProfilesGridHelper>(GridProfiles);
  connect(GridProfiles, &QTreeWidget::currentItemChanged, this, [this] { UpdateActions(); });
  connect(GridProfiles, &QTreeWidget::itemDoubleClicked, this, [this] {
    // Goes through the action instead of calling Open directly, so a double-click does nothing
    // while viewing is disabled.
    if (FGrid->Selected() && ActionViewProfile->Enabled()) ActionViewProfile->Execute();
  });
}

TFrameQVProfiles::~TFrameQVProfiles() = default;

void TFrameQVProfiles::SetCompany(TQVCompany& company, bool readOnly) {
  // Both fields are set before Fill, because Fill selects a row and that already triggers
  // UpdateActions, which reads them. The company is not copied and has to outlive its use by this
  // page.
  FCompany = &company;
  FReadOnly = readOnly;
  FGrid->Fill(company.GetProfiles());
  // A status names its submitter: its column grows to show it whole.
  GrowColumnsToContents(GridProfiles);
  UpdateActions();
}

void TFrameQVProfiles::SetPageActive(bool active) {
  FActive = active;
  UpdateActions();
}

// Collects the page's state into a TProfilesState and lets ProfilesEnables decide, so the rules
// are kept apart from the widgets. It can run before SetCompany: without a company the page counts
// as inactive and nothing as selected.
void TFrameQVProfiles::UpdateActions() {
  TProfilesState s;
  s.Active = FActive && FCompany;
  s.ReadOnly = FReadOnly;
  s.HasPermission = HasProfilesRight;
  TQVCompanyProfile* profile = FCompany ? FGrid->Selected() : nullptr;
  if (FCompany) {
    TQVBooleanProperty& enabled = FCompany->GetIsEnabled();
    // An unset flag counts as a company that is not enabled.
    s.CompanyEnabled = enabled.HasValue() && enabled.GetAsBoolean();
    s.CompanyHasUsers = FCompany->GetUsers().GetUserList().Count() > 0;
  }
  s.Selected = profile != nullptr;
  if (profile) {
    s.Completion = IntegerOf(profile->GetCompletionStatusID());
    s.LockUponSubmission = profile->GetLockUponSubmission().HasValue() && profile->GetLockUponSubmission().GetAsBoolean();
    s.SelectedHasUsers = profile->GetUsers().GetUserList().Count() > 0;
  }
  const TProfilesEnables e = ProfilesEnables(s);
  ActionAssignProfile->SetEnabled(e.Assign);
  ActionReviewProfile->SetEnabled(e.Review);
  ActionViewProfile->SetEnabled(e.View);
  ActionEditProfile->SetEnabled(e.Edit);
  // Lock and Unlock each use one flag for both enabled and visible, so neither is ever shown
  // greyed out by this method.
  ActionLockProfile->SetEnabled(e.LockVisible);
  ActionLockProfile->SetVisible(e.LockVisible);
  ActionUnlockProfile->SetEnabled(e.UnlockVisible);
  ActionUnlockProfile->SetVisible(e.UnlockVisible);
  ActionDeleteProfile->SetEnabled(e.Delete);
  ActionEmailUsers->SetEnabled(e.Email);
}

void TFrameQVProfiles::Assign() {
  std::unique_ptr<TQVCompanyProfiles> chosen;
  // Needs both a true result and a list, so a replacement callback that returns true without
  // filling chosen changes nothing.
  if (!AssignProfiles(FCompany->GetProfiles(), *FCompany, chosen) || !chosen) return;
  FCompany->GetProfiles().Replace(*chosen);
  // Follows the replacement at once, because the old rows still point at profiles of the previous
  // list.
  FGrid->Fill(FCompany->GetProfiles());
  UpdateActions();
  // Offers the e-mail only when the company has users. It concerns no single profile, so Compose
  // gets null.
  if (FCompany->GetUsers().GetUserList().Count() > 0 &&
      MessageDlg(ProfilesText(SPromptEmailAfterAssign), TMsgDlgType::mtConfirmation, mbYesNo) == mrYes)
    Compose(nullptr, 18, "bcc");
}

// Asks the server for the profile by its ID, so the profile has to be saved already: Open saves a
// new one first, and Compose does not call this for a new one.
TXMLNode TFrameQVProfiles::ProfileDocument(TQVCompanyProfile& profile) {
  TQuarnelServer& server = ProfilesServer();
  TXMLNode document = server.ParseReply(server.SendRequest(CompanyProfileRequest(profile.GetCompanyProfileID().GetAsString())));
  if (!document) throw EQuarnelError("The service returned no profile.");
  EnsureQnSelection(document);
  return document;
}

void TFrameQVProfiles::RefreshCompanyProfileData() {
  if (FCompany->IsNew()) return;
  // Loads the server's state into a separate company that carries just the ID, then lets
  // RefreshProfileData carry the profile data over, so the page's own company is not the target of
  // the request.
  std::unique_ptr<TQVCompany> fresh = TQVCompany::Create();
  fresh->GetCompanyID().SetAsString(FCompany->GetCompanyID().GetAsString());
  RequestDataObject(ProfilesServer(), *fresh);
  RefreshProfileData(*FCompany, *fresh);
}

// Brings the server up to date, opens the editor on the server's document, then reads the results
// back. A new company is refused, since its profiles have nothing on the server to belong to.
void TFrameQVProfiles::Open(int mode) {
  if (FCompany->IsNew()) throw EQVCompanyError(ProfilesText(SErrorNewCompanyCannotEditProfile));
  TQVCompanyProfile* profile = FGrid->Selected();
  if (!profile) return;
  TQuarnelServer& server = ProfilesServer();
  // Saved before ProfileDocument is called, which fetches the profile from the server by its ID.
  if (profile->IsNew()) UpdateDataObject(server, *profile);
  // Pending changes to the company's own schema data are sent before the editor opens, with the
  // attachment revisions uploaded ahead of the instance itself.
  if (FCompany->GetSchemaInstance().IsModified()) {
    TFormQVSchemaAttachmentRevisions::UploadPendingRevisions(FCompany->GetSchemaInstance());
    UpdateDataObject(server, FCompany->GetSchemaInstance());
  }
  OpenProfileEditor(ProfileDocument(*profile), mode);
  // What was done in the editor is known to the server, not to these objects, so the company's
  // profile data and then the selected profile are read again before the row is redrawn.
  RefreshCompanyProfileData();
  RequestDataObject(server, *profile);
  FGrid->Redraw(*profile);
  UpdateActions();
}

void TFrameQVProfiles::Review() {
  TQVCompanyProfile* profile = FGrid->Selected();
  if (!profile) return;
  // Both values are taken before Open, which reloads this same profile object and would overwrite
  // them.
  const int before = IntegerOf(profile->GetReviewStatusID());
  const bool had = profile->GetReviewStatusID().HasValue();
  Open(2);
  const int after = IntegerOf(profile->GetReviewStatusID());
  // A status that was set and is unchanged, say 2 before and 2 after, ends here without a
  // question. A change from 2 to 3 goes on to offer an e-mail whose template depends on the new
  // status.
  if (had && before == after) return;
  const std::string prompt = Format(ProfilesText(SPromptProfileReviewUpdated), {profile->GetReviewStatusID().GetDisplayText()});
  if (MessageDlg(prompt, TMsgDlgType::mtConfirmation, mbYesNo) == mrYes) Compose(profile, ReviewEmailTemplate(after), "to");
}

void TFrameQVProfiles::SetLocked(bool locked) {
  TQVCompanyProfile* profile = FGrid->Selected();
  if (!profile) return;
  // Locking stores completion status 2 and unlocking stores 1. The change is sent to the server at
  // once and does not wait for the company to be saved.
  profile->GetCompletionStatusID().SetAsInteger(locked ? 2 : 1);
  UpdateDataObject(ProfilesServer(), *profile);
  FGrid->Redraw(*profile);
  UpdateActions();
}

void TFrameQVProfiles::Delete() {
  TQVCompanyProfile* profile = FGrid->Selected();
  if (!profile) return;
  if (MessageDlg(ProfilesText(SPromptDeleteProfile), TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk) return;
  // When ProfileDeleteQuestions answers 2, a second, stronger warning follows the first question.
  // Cancelling either one leaves the list as it was.
  if (ProfileDeleteQuestions(*profile) == 2 &&
      MessageDlg(ProfilesText(SWarningDeleteProfile), TMsgDlgType::mtWarning, mbOKCancel) != mrOk)
    return;
  RemoveProfile(FCompany->GetProfiles(), *profile);
  // Rebuilds the rows so that none keeps pointing at the removed profile; the local pointer should
  // not be used after the removal either.
  FGrid->Fill(FCompany->GetProfiles());
  UpdateActions();
}

void TFrameQVProfiles::Compose(TQVCompanyProfile* profile, int templateType, const std::string& submitterType) {
  const TXMLNode email = ProfileEmail(templateType, profile, *FCompany, submitterType);
  // A null or still unsaved profile has no document to fetch, so the e-mail is composed with an
  // empty context node.
  const TXMLNode context = profile && !profile->IsNew() ? ProfileDocument(*profile) : TXMLNode();
  SendEmail(email, context, templateType);
}
