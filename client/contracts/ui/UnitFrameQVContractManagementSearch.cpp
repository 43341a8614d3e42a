/*
 * Turns the condition in a search grid into requests to the service: it runs the condition, stores
 * it as a saved search or as a hide or move filter, and publishes or unpublishes what was stored.
 * Commands run inside SearchGuarded, take the condition from the grid through CurrentSearch and,
 * when storing it, through ConditionXML, then report to the owner by callbacks. FSavedSearch and
 * FFilter hold what is being edited; loading a search clears both, so the Edit methods set theirs
 * afterwards. Both point to the caller's objects, which must stay alive until another search is
 * loaded or ClearSource is called.
 */
#include "client/contracts/ui/UnitFrameQVContractManagementSearch.h"

#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/contracts/UnitQVContractFolders.h"
#include "client/contracts/UnitQVContracts.h"
#include "client/contracts/ui/UnitFrameQVContractManagementTreeView.h"
#include "client/contracts/ui/UnitContractManagementSearchGridHelper.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/shell/UnitQVCustomSearch.h"
#include "client/shell/UnitSearchGridModel.h"
#include "client/shell/ui/UnitFrameSearchGrid.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Looked up at each use, so the frame can be built without a connection; a command that needs one
// then fails with this error, which SearchGuarded shows.
TQuarnelServer& SearchFrameServer() {
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to the service.");
  return *GQuarnelServer;
}

bool SearchConfirmed(const std::string& text) {
  return QuarnelPrompt().MessageDlg(text, TMsgDlgType::mtConfirmation, TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) ==
         mrOk;
}

void SearchInform(const std::string& text) {
  QuarnelPrompt().MessageDlg(text, TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
}

// Runs an action's work and shows what it raised, as every command of the module does.
void SearchGuarded(const std::function<void()>& work) {
  // EAbort ends the work without a message, while other standard exceptions become an error box.
  // Neither gets out into Qt's event handling, from which these calls come.
  try {
    work();
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    QuarnelPrompt().MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
}

}  // namespace

TFrameQVContractManagementSearch::TFrameQVContractManagementSearch(QWidget* parent) : TQuarnelFrame(parent) {
  setObjectName("FrameQVContractManagementSearch");
  // Without a permissions cache the answer is no. An owner may replace this function; if it is set
  // to empty, ButtonCreateMoveFilterPopup takes that as permission given.
  HasPermission = [](int permission) { return GQVPermissionsCache && GQVPermissionsCache->HasPermission(permission, 0); };
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  ToolBar = new TToolBar(this, "ToolBar");
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  layout->addWidget(ToolBar);
  FrameSearchGrid = new TFrameSearchGrid(this);
  layout->addWidget(FrameSearchGrid, 1);
  FHelper = std::make_unique<TContractManagementSearchGridHelper>(*FrameSearchGrid);

  ActionList = new TActionList(this, "ActionList");
  // Work added through here is wrapped in SearchGuarded, so the methods below may simply throw to
  // stop. The same methods called directly by the owner pass their exceptions on.
  const auto add = [this](const char* name, const char* caption, std::function<void()> work) {
    return ActionList->AddAction(name, caption, [work = std::move(work)](TAction*) { SearchGuarded(work); });
  };
  ActionExecuteSearch = add("ActionExecuteSearch", "Execute", [this] { ExecuteSearch(); });
  ActionCreateSavedSearch = add("ActionCreateSavedSearch", "Save Search As...", [this] { CreateSavedSearch(); });
  ActionCreateHideFilter = add("ActionCreateHideFilter", "Hide Filter...", [this] { CreateHideFilter(); });
  // "Create Filter" clicked makes a hide filter; its menu also offers the move filter's folders.
  ActionCreateFilter = add("ActionCreateFilter", "Create Filter", [this] { CreateHideFilter(); });
  // Has no work of its own, only a menu. The menu is filled each time it is about to open, so the
  // folders are requested then and not while the frame is being built.
  ActionCreateMoveFilter = ActionList->AddAction("ActionCreateMoveFilter", "Move Filter...");
  MenuMoveFilter = new QMenu(this);
  MenuMoveFilter->setObjectName("MenuMoveFilter");
  ActionCreateMoveFilter->setMenu(MenuMoveFilter);
  connect(MenuMoveFilter, &QMenu::aboutToShow, this, [this] { SearchGuarded([this] { ButtonCreateMoveFilterPopup(); }); });
  auto* createFilterMenu = new QMenu(this);
  createFilterMenu->setObjectName("MenuCreateFilter");
  createFilterMenu->addAction(ActionCreateHideFilter);
  createFilterMenu->addAction(ActionCreateMoveFilter);
  ActionCreateFilter->setMenu(createFilterMenu);
  ActionSave = add("ActionSave", "Save", [this] { Save(); });
  ActionPublish = add("ActionPublish", "Publish", [this] { PublishSavedSearch(true); });
  ActionUnpublish = add("ActionUnpublish", "Unpublish", [this] { PublishSavedSearch(false); });
  ActionPublishFilter = add("ActionPublishFilter", "Publish", [this] { PublishFilter(true); });
  ActionUnpublishFilter = add("ActionUnpublishFilter", "Unpublish", [this] { PublishFilter(false); });
  ActionDisplayInDashboard = add("ActionDisplayInDashboard", "Display in Dashboard", [this] { ToggleDisplayInDashboard(); });
  ActionDisplayInDashboard->setCheckable(true);
  ActionSearchHelp = add("ActionSearchHelp", "Help", [] { ShowHelpTopic(ContractSearchHelpContext); });

  // Puts an action on the tool bar under its own object name. The shortcut mark is taken out of
  // the caption, so "&Save" would show as "Save".
  const auto button = [this](const char* name, TAction* action) {
    auto* item = new TMenuItem(ToolBar, name);
    item->SetAction(action);
    // Buttons show the caption as it is: Qt's own button text would drop the "...".
    item->setIconText(QString::fromStdString(StringReplace(action->Caption(), "&", "", rfReplaceAll)));
    ToolBar->AddItem(item);
  };
  button("ToolButtonExecute", ActionExecuteSearch);
  ToolBar->addSeparator();
  button("ToolButtonAddClause", FrameSearchGrid->ActionAddSearchClause);
  button("ToolButtonAddGroup", FrameSearchGrid->ActionAddSearchGroup);
  ToolBar->addSeparator();
  button("ToolButtonCreateSavedSearch", ActionCreateSavedSearch);
  // Added as a plain action, so that the tool bar makes a QToolButton for it. MenuButtonPopup then
  // splits that button: the main part runs the action, the arrow opens the menu.
  ToolBar->addAction(ActionCreateFilter);
  if (auto* dropDown = qobject_cast<QToolButton*>(ToolBar->widgetForAction(ActionCreateFilter))) {
    dropDown->setObjectName("ToolButtonCreateFilter");
    dropDown->setPopupMode(QToolButton::MenuButtonPopup);
  }
  button("ToolButtonSave", ActionSave);
  button("ToolButtonPublish", ActionPublish);
  button("ToolButtonUnpublish", ActionUnpublish);
  button("ToolButtonPublishFilter", ActionPublishFilter);
  button("ToolButtonUnpublishFilter", ActionUnpublishFilter);
  button("ToolButtonDisplayInDashboard", ActionDisplayInDashboard);
  ToolBar->addSeparator();
  button("ToolButtonHelp", ActionSearchHelp);
  // Has to come last, since it uses actions created above.
  UpdateActions();
}

TFrameQVContractManagementSearch::~TFrameQVContractManagementSearch() = default;

std::string TFrameQVContractManagementSearch::Text(const char* literal) const {
  return ::Translate(SContractSearchFrameNamespace, literal);
}

void TFrameQVContractManagementSearch::SetSearchDefinitions(TQVSchemaFieldDefinitions* definitions, TQVContractTypes* types) {
  FHelper->Initialize(definitions, types);
  UpdateActions();
}

// Returns a new search that the caller owns, built from what the grid shows now. A grid with a
// single row and no field chosen (0 groups, 1 clause, null field) counts as untouched; once that
// row has a field, or a group stands beside it, the helper writes the condition instead.
std::unique_ptr<TQVContractSearch> TFrameQVContractManagementSearch::CurrentSearch() {
  std::unique_ptr<TQVContractSearch> search = TQVContractSearch::Create();
  // The grid's one empty row is no condition: the search goes as it is and the service decides.
  const TSearchClauseGroup& root = FrameSearchGrid->Mediator().Search().RootGroup();
  const bool untouched =
      root.IsEmpty() || (root.GroupCount() == 0 && root.ClauseCount() == 1 && root.Clause(0).Field() == nullptr);
  if (untouched) {
    // The helper is not used on this path, so the operator and the request for full records are
    // set by hand.
    search->RootGroup().SetOperator(sgoAnd);
    search->GetReturnFullRecords().SetAsBoolean(true);
  } else {
    FHelper->SaveSearchTo(*search);
  }
  return search;
}

// The search is destroyed when this returns, so a handler of OnSearchExecuted must take what it
// needs from it during the call.
void TFrameQVContractManagementSearch::ExecuteSearch() {
  std::unique_ptr<TQVContractSearch> search = CurrentSearch();
  TContractPagination::LoadSearchResults(*search, &SearchFrameServer());
  if (OnSearchExecuted) OnSearchExecuted(*search);
}

// Shows a search that belongs to no stored object. Dropping both pointers keeps a later Save from
// writing this condition into the saved search or filter edited before.
void TFrameQVContractManagementSearch::ShowSearch(TQVContractSearch& search) {
  FHelper->LoadSearch(search);
  FSavedSearch = nullptr;
  FFilter = nullptr;
  UpdateActions();
}

void TFrameQVContractManagementSearch::EditSavedSearch(TQVContractSavedSearch& savedSearch) {
  ShowSearch(savedSearch.GetSearch());
  // Set after ShowSearch, which would otherwise clear it again. The second UpdateActions is needed
  // because the one inside ShowSearch still saw nothing being edited.
  FSavedSearch = &savedSearch;
  UpdateActions();
}

void TFrameQVContractManagementSearch::EditFilter(TQVContractFilter& filter) {
  ShowSearch(filter.GetSearch());
  FFilter = &filter;
  UpdateActions();
}

// Leaves the grid's condition in place: it can still be executed or stored under a new name, but
// Save is disabled. To be called before the object being edited is destroyed.
void TFrameQVContractManagementSearch::ClearSource() {
  FSavedSearch = nullptr;
  FFilter = nullptr;
  UpdateActions();
}

// Replaces the grid's condition with one clause on the contract's number and runs it; "4711"
// becomes the integer 4711. The id is converted before the grid is touched, so a failure there
// leaves the old condition showing.
void TFrameQVContractManagementSearch::SearchByInternalID(const std::string& id) {
  std::unique_ptr<TQVContractSearch> search = TQVContractSearch::Create();
  search->GetReturnFullRecords().SetAsBoolean(true);
  TQVSearchClauseGroup& root = search->RootGroup();
  root.SetOperator(1);
  // The cast fits because AddClause is given the class info of the same clause type.
  auto& clause = static_cast<TQVContractSearchClauseContractID&>(root.AddClause(TQVContractSearchClauseContractID::ClassInfo));
  clause.GetSearchField();  // writes the clause's field code
  clause.SetOperator(0);
  clause.GetValue().SetAsInteger(StrToInt(id));
  // ExecuteSearch reads the condition back from the grid and not from this local search, so it
  // must be shown first. This also ends the editing of a saved search or filter.
  ShowSearch(*search);
  ExecuteSearch();
}

// The form in which a condition is stored. Callers fetch it before they ask for a name or change
// an object, so a condition that fails validation stops them with nothing altered.
std::string TFrameQVContractManagementSearch::ConditionXML() {
  std::unique_ptr<TQVContractSearch> search = CurrentSearch();
  search->Validate();
  return search->GetCriteriaXML();
}

void TFrameQVContractManagementSearch::CreateSavedSearch() {
  const std::string condition = ConditionXML();
  std::string name;
  // Cancelling the name box leaves both the grid and the service as they were.
  if (!InputQuery(Text(SCaptionCreateContractSavedSearch), Text(SPromptCreateContractSavedSearch), name)) return;
  std::unique_ptr<TQVContractSavedSearch> saved = TQVContractSavedSearch::Create();
  saved->GetName().SetAsString(name);
  saved->GetUserID().SetAsString(SearchFrameServer().UserId());
  saved->GetSubdomainID().SetAsString(SearchFrameServer().SubdomainId());
  // New searches start private; PublishSavedSearch makes them public in a separate step.
  saved->GetIsPublic().SetAsBoolean(false);
  saved->GetSearch().SetXML(condition);
  UpdateDataObject(SearchFrameServer(), *saved);
  // Reached only once the service call has returned without an exception, so after a failure the
  // grid still counts as modified.
  FrameSearchGrid->SetModified(false);
  // The new object is destroyed on return, so a handler that wants to keep or edit it needs one of
  // its own.
  if (OnSavedSearchCreated) OnSavedSearchCreated(*saved);
}

// Follows the same steps as CreateSavedSearch. What sets the result apart from CreateMoveFilter's
// is that no target access level or folder is written.
void TFrameQVContractManagementSearch::CreateHideFilter() {
  const std::string condition = ConditionXML();
  std::string name;
  if (!InputQuery(Text(SCaptionCreateFilter), Text(SPromptCreateFilter), name)) return;
  std::unique_ptr<TQVContractFilter> filter = TQVContractFilter::Create();
  filter->GetName().SetAsString(name);
  filter->GetUserID().SetAsString(SearchFrameServer().UserId());
  filter->GetSubdomainID().SetAsString(SearchFrameServer().SubdomainId());
  filter->GetIsPublic().SetAsBoolean(false);
  filter->GetSearch().SetXML(condition);
  UpdateDataObject(SearchFrameServer(), *filter);
  FrameSearchGrid->SetModified(false);
  if (OnFilterCreated) OnFilterCreated(*filter);
}

// Builds the menu anew at each opening, so folder changes and the current permissions show up.
// Only the two top entries are made here; deeper levels are filled as their submenus open.
void TFrameQVContractManagementSearch::ButtonCreateMoveFilterPopup() {
  MenuMoveFilter->clear();
  // The folders' submenus of the last time go with their entries.
  for (QMenu* old : MenuMoveFilter->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) old->deleteLater();
  FMenuFolders.clear();
  // An unset callback counts as yes, here and in the permission test that follows.
  if (!ShowsMyContracts || ShowsMyContracts()) AddMoveFilterEntry(MenuMoveFilter, calMyContracts, {}, Text(SCaptionMyContracts));
  if (!HasPermission || HasPermission(PermissionViewAllContracts))
    AddMoveFilterEntry(MenuMoveFilter, calAllContracts, {}, Text(SCaptionAllContracts));
}

// Adds one folder to the menu, or the whole access level when folderId is empty. Each entry costs
// a request, made to learn whether it has subfolders: opening a submenu with 5 folders sends 5
// requests, but none for the levels below them.
void TFrameQVContractManagementSearch::AddMoveFilterEntry(QMenu* menu, int accessLevel, const std::string& folderId,
                                                          const std::string& caption) {
  auto folders = TQVContractFolders::Create();
  if (!folderId.empty()) folders->GetParentContractFolderID().SetAsString(folderId);
  folders->GetAccessLevel().SetLevel(accessLevel);
  RequestDataObject(SearchFrameServer(), *folders);
  TQVContractFolderList& list = folders->GetList();
  // Ids and names are copied as strings, so the handlers below do not depend on the folder
  // objects, which the next opening of the menu discards.
  std::vector<std::pair<std::string, std::string>> subFolders;
  // Deleted folders are left out, so a folder whose subfolders are all deleted becomes a plain
  // entry without a submenu.
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean())
      subFolders.emplace_back(list.GetItem(i).GetContractFolderID().GetAsString(), list.GetItem(i).GetName().GetAsString());
  FMenuFolders.push_back(std::move(folders));
  const auto create = [this, accessLevel, folderId] { SearchGuarded([this, accessLevel, folderId] { CreateMoveFilter(accessLevel, folderId); }); };
  if (subFolders.empty()) {
    connect(menu->addAction(QString::fromStdString(caption)), &QAction::triggered, this, create);
    return;
  }
  // A submenu title cannot be clicked here: the folder itself is its first entry.
  QMenu* sub = menu->addMenu(QString::fromStdString(caption));
  connect(sub->addAction(QString::fromStdString(caption)), &QAction::triggered, this, create);
  sub->addSeparator();
  // Shared because the flag must outlive this call and keep its value from one opening of the
  // submenu to the next.
  auto filled = std::make_shared<bool>(false);
  connect(sub, &QMenu::aboutToShow, this, [this, sub, accessLevel, subFolders, filled] {
    // The flag is set before the entries are added, so a request that fails halfway does not lead
    // to doubled entries at the next opening. Opening the Move Filter menu again starts afresh.
    if (*filled) return;
    *filled = true;
    SearchGuarded([&] {
      for (const auto& [id, name] : subFolders) AddMoveFilterEntry(sub, accessLevel, id, name);
    });
  });
}

void TFrameQVContractManagementSearch::CreateMoveFilter(int accessLevel, const std::string& folderId) {
  const std::string condition = ConditionXML();
  std::string name;
  if (!InputQuery(Text(SCaptionCreateMoveFilter), Text(SPromptCreateMoveFilter), name)) return;
  std::unique_ptr<TQVContractFilter> filter = TQVContractFilter::Create();
  filter->GetName().SetAsString(name);
  filter->GetUserID().SetAsString(SearchFrameServer().UserId());
  filter->GetSubdomainID().SetAsString(SearchFrameServer().SubdomainId());
  filter->GetIsPublic().SetAsBoolean(false);
  filter->GetMoveToAccessLevel().SetLevel(accessLevel);
  // Left unset for the access level itself; the level written above is then the whole target.
  if (!folderId.empty()) filter->GetMoveToContractFolderID().SetAsString(folderId);
  filter->GetSearch().SetXML(condition);
  UpdateDataObject(SearchFrameServer(), *filter);
  FrameSearchGrid->SetModified(false);
  if (OnFilterCreated) OnFilterCreated(*filter);
}

// Writes the grid's condition into the object being edited. At most one of the two pointers is
// set, so one object is stored and one callback fires. The cast gives both branches the common
// base type, which the conditional needs.
void TFrameQVContractManagementSearch::Save() {
  TQVContractSearchHolder* holder = FSavedSearch ? static_cast<TQVContractSearchHolder*>(FSavedSearch) : FFilter;
  if (!holder) throw EQuarnelError(SNothingToSave);
  // Taken before the object is touched, so an invalid condition leaves it unchanged.
  const std::string condition = ConditionXML();
  holder->GetSearch().SetXML(condition);
  holder->SetModified(true);
  UpdateDataObject(SearchFrameServer(), *holder);
  FrameSearchGrid->SetModified(false);
  if (FSavedSearch && OnSavedSearchSaved) OnSavedSearchSaved(*FSavedSearch);
  if (FFilter && OnFilterSaved) OnFilterSaved(*FFilter);
}

// Asks with the owner's name when the object belongs to another user, and only then requests that
// user from the service. An object without an owner id is treated as one's own.
bool TFrameQVContractManagementSearch::ConfirmUnpublish(TQVContractSearchHolder& holder, const char* other, const char* self) {
  const std::string ownerId = holder.GetUserID().GetAsString();
  if (!ownerId.empty() && ownerId != SearchFrameServer().UserId()) {
    std::unique_ptr<TQVUser> owner = TQVUser::Create();
    owner->GetUserID().SetAsString(ownerId);
    RequestDataObject(SearchFrameServer(), *owner);
    return SearchConfirmed(Format(Text(other), {owner->GetDisplayNameWithCompany()}));
  }
  return SearchConfirmed(Text(self));
}

void TFrameQVContractManagementSearch::PublishSavedSearch(bool publish) {
  // These checks come before the question, so the user is not asked to confirm something that
  // would then be refused.
  if (!FSavedSearch) throw EQuarnelError(Text(publish ? SErrorPublishNoSavedSearch : SErrorUnpublishNoSavedSearch));
  TQVContractSavedSearch& saved = *FSavedSearch;
  const bool isPublic = saved.GetIsPublic().GetAsBoolean();
  if (publish && isPublic) throw EQuarnelError(Text(SErrorSavedSearchAlreadyPublished));
  if (!publish && !isPublic) throw EQuarnelError(Text(SErrorSavedSearchNotPublished));
  if (publish ? !SearchConfirmed(Text(SPromptPublish)) : !ConfirmUnpublish(saved, SPromptUnpublishOther, SPromptUnpublishSelf))
    return;
  // Stores the grid's condition first, so what becomes public is what the user sees; if that
  // throws, the public flag is not changed. OnSavedSearchSaved fires in here, and its handler must
  // not destroy the object, which is still used below.
  Save();
  saved.GetIsPublic().SetAsBoolean(publish);
  UpdateDataObject(SearchFrameServer(), saved);
  UpdateActions();
  if (OnSavedSearchPublishChanged) OnSavedSearchPublishChanged(saved);
  SearchInform(Text(publish ? SPromptPublished : SPromptUnpublished));
}

void TFrameQVContractManagementSearch::PublishFilter(bool publish) {
  if (!FFilter) throw EQuarnelError(Text(publish ? SErrorPublishNoFilter : SErrorUnpublishNoFilter));
  TQVContractFilter& filter = *FFilter;
  const bool isPublic = filter.GetIsPublic().GetAsBoolean();
  // Tested before the public flag, so a move filter gets this message whatever its state.
  // Unpublishing is not barred for it.
  if (publish && filter.HasMoveToAccessLevel()) throw EQuarnelError(Text(SErrorCannotPublishMoveFilter));
  if (publish && isPublic) throw EQuarnelError(Text(SErrorFilterAlreadyPublished));
  if (!publish && !isPublic) throw EQuarnelError(Text(SErrorFilterNotPublished));
  if (publish ? !SearchConfirmed(Text(SPromptPublishFilter))
              : !ConfirmUnpublish(filter, SPromptUnpublishFilterOther, SPromptUnpublishFilterSelf))
    return;
  // As in PublishSavedSearch, the condition is stored before the flag, and the handler of
  // OnFilterSaved must keep the filter alive.
  Save();
  filter.GetIsPublic().SetAsBoolean(publish);
  UpdateDataObject(SearchFrameServer(), filter);
  UpdateActions();
  if (OnFilterPublishChanged) OnFilterPublishChanged(filter);
  SearchInform(Text(publish ? SPromptPublishedFilter : SPromptUnpublishedFilter));
}

void TFrameQVContractManagementSearch::ToggleDisplayInDashboard() {
  if (!FSavedSearch) return;
  // The new value comes from the stored object and not from the action's check mark, which
  // UpdateActions sets again at the end.
  const bool shown = !FSavedSearch->GetDisplayInDashboard().GetAsBoolean();
  Save();
  FSavedSearch->GetDisplayInDashboard().SetAsBoolean(shown);
  UpdateDataObject(SearchFrameServer(), *FSavedSearch);
  UpdateActions();
}

// Must follow each change of the edited object or its flags. With nothing edited, Publish is
// visible but disabled; a private saved search enables it, and a public one shows Unpublish in its
// place. Editing a filter hides that pair and shows one of the filter's own two buttons.
void TFrameQVContractManagementSearch::UpdateActions() {
  const bool savedPublic = FSavedSearch && FSavedSearch->GetIsPublic().GetAsBoolean();
  const bool filterPublic = FFilter && FFilter->GetIsPublic().GetAsBoolean();
  ActionSave->SetEnabled(FSavedSearch || FFilter);
  ActionUnpublish->SetVisible(savedPublic);
  ActionPublish->SetVisible(!savedPublic && !FFilter);
  ActionPublish->SetEnabled(FSavedSearch && !savedPublic);
  ActionUnpublishFilter->SetVisible(filterPublic);
  ActionPublishFilter->SetVisible(FFilter && !filterPublic);
  ActionPublishFilter->SetEnabled(FFilter && !filterPublic);
  ActionDisplayInDashboard->SetVisible(FSavedSearch != nullptr);
  // In Qt, setChecked emits toggled but not triggered, so setting the mark does not count as a
  // click.
  ActionDisplayInDashboard->setChecked(FSavedSearch && FSavedSearch->GetDisplayInDashboard().GetAsBoolean());
}
