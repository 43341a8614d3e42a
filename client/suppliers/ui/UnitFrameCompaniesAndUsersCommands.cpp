// The company, user and category-folder commands of the workspace frame, and its dashboard page.

#include <algorithm>

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QStackedWidget>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitEmailEntryPoints.h"
#include "client/core/UnitModuleEntryPoints.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelSessionHelpers.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitSchemaUtilities.h"
#include "client/suppliers/UnitCompanyManagement.h"
#include "client/suppliers/UnitCompanyMerge.h"
#include "client/suppliers/ui/UnitFormQVCompanyCompare.h"
#include "client/suppliers/ui/UnitFormQVCompanyManagement.h"
#include "client/suppliers/ui/UnitFormQVMergeCompanies.h"
#include "client/suppliers/ui/UnitFrameQVProfiles.h"
#include "client/shell/ui/UnitFormQVExceptions.h"
#include "client/suppliers/ui/UnitFormQVSchemaAttachments.h"
#include "client/shell/UnitAdminCommandEntryPoints.h"
#include "client/suppliers/UnitClassificationTreeViewHandler.h"
#include "client/shell/UnitQVDataObjectWebBrowserTransformer.h"
#include "client/shell/UnitWebBrowserLinkExecutor.h"
#include "client/shell/ui/UnitQuarnelControlHelpers.h"
#include "client/shell/ui/UnitQuarnelShellUtilitiesUI.h"
#include "client/suppliers/UnitQVCompany.h"
#include "client/suppliers/UnitQVCompanySearch.h"
#include "client/suppliers/ui/UnitFrameCompaniesAndUsers.h"
#include "client/shell/ui/UnitTreeViewClassificationTree.h"
#include "client/suppliers/ui/UnitWorkspaceGuards.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "client/suppliers/ui/UnitFormSMTypeProperties.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTreeView.h"

using workspace_guards::TCounter;
using workspace_guards::TFlag;

namespace {

using K = TWorkspaceNodeKind;

// Looks the text up under the frame's class name, so the literals passed here belong to that
// section; the merge exception caption has its own section and calls ::Translate directly.
std::string CommandsText(const char* literal) { return Translate("TFrameCompaniesAndUsers", literal); }

constexpr const char* SWaitCaption = "_CWaitCaption|Please Wait";
constexpr const char* SWaitDownloading = "_CWaitDownloading|Downloading...";
constexpr const char* SDashboardStyleSheet = "suppliers/qvsuppliermanagementdashboard.xsl";

// Clears the reason but does not turn the command on: that is left to its OnUpdate handler, or to
// an explicit SetEnabled where a command has none.
void Available(TAction* action) {
  action->setProperty("quarnelUnavailable", QVariant());
  action->SetHint("");
}

// Puts the reason in both the property and the hint. OnUpdate is dropped as well, because a
// handler left in place could enable the command again at the next update.
void Unavailable(TAction* action, const std::string& reason) {
  action->setProperty("quarnelUnavailable", QString::fromStdString(reason));
  action->SetHint(reason);
  action->SetEnabled(false);
  action->OnUpdate = nullptr;
}

// Only OK counts as consent; any other result of the dialog is a refusal, and the callers then
// send nothing.
bool Confirmed(const std::string& text, TMsgDlgType type = TMsgDlgType::mtConfirmation) {
  return MessageDlg(text, type, mbOKCancel) == mrOk;
}

}  // namespace

// ---- State ----------------------------------------------------------------------------------------

TWorkspaceNodeKind TFrameCompaniesAndUsers::NodeKind(const TTreeNode* node) const {
  // The classification is asked first, since its nodes are told apart by its handler and not by
  // their picture. For the other nodes the image index is the kind: giving a node another picture
  // changes which commands, drops and edits it allows.
  if (!node) return K::wnNone;
  const TClassTreeNode own = TTreeViewClassificationTree::C(const_cast<TTreeNode*>(node));
  if (FClassification->IsOwnNode(own)) {
    switch (FClassification->GetNodeKind(own)) {
      case TClassificationTreeViewHandler::nkCategory: return K::wnClassCategory;
      case TClassificationTreeViewHandler::nkClass: return K::wnClass;
      default: return K::wnClassRoot;
    }
  }
  // Open and closed folders are the same kind; only IsRootCategory separates the root, which may
  // not be renamed or deleted, from an ordinary folder. An image not listed here gives wnNone.
  switch (node->ImageIndex()) {
    case wiFolderClosed:
    case wiFolderOpen: return IsRootCategory(node) ? K::wnRootCategory : K::wnFolder;
    case wiSearchResults: return K::wnSearchResults;
    case wiSavedSearches: return K::wnSavedSearches;
    case wiSavedSearch: return K::wnSavedSearch;
    case wiDashboard: return K::wnDashboard;
    default: return K::wnNone;
  }
}

// Takes a snapshot of focus, selection and rights for WorkspaceEnables. Nothing is cached: each
// command's update handler builds it again, so it must stay cheap and must not raise.
TWorkspaceState TFrameCompaniesAndUsers::CommandState() const {
  TWorkspaceState s;
  s.Focus = FFocus;
  s.Node = NodeKind(TreeViewCategories->Selected());
  s.Mode = FMode;
  bool everyEnabled = true;
  bool first = true;
  for (int row : SelectedRows()) {
    // Placeholder rows and rows past the end count for nothing, so a selection of placeholders
    // alone is reported as zero selected rows.
    if (row >= FRows->Count() || FRows->IsPlaceholder(row)) continue;
    const bool company = FRows->IsCompanyRow(row);
    if (first) s.FirstSelectedIsCompany = company;
    first = false;
    ++s.SelectedRows;
    if (company) {
      ++s.SelectedCompanies;
      s.AnySelectedCompany = true;
    }
    // A folder among the rows clears the flag just as a disabled company does: two companies with
    // isenabled "1" and "0" give SelectedCompanies 2 but everyEnabled false.
    if (!company || FRows->RowXml(row).GetAttribute("isenabled") != "1") everyEnabled = false;
  }
  // The count is tested too, because everyEnabled starts as true and would still be true after an
  // empty selection.
  s.EverySelectedIsEnabledCompany = s.SelectedRows > 0 && everyEnabled;
  s.SingleSelectedIsCategory = s.SelectedRows == 1 && !s.FirstSelectedIsCompany;
  s.SelectedUsers = ListViewUsers->SelectedCount();
  s.CanEditSelection = CanEditSelection();
  // The grant right is worked out for exactly one selected user. A user without a qn:permissions
  // element gives false, and so does a check that raises, so the update handler goes on.
  if (s.SelectedUsers == 1 && GQuarnelPermissions) {
    EnsureQnSelection(GetListItemXml(ListViewUsers->Selected()));
    const TXMLNode permissions = GetListItemXml(ListViewUsers->Selected()).SelectSingleNode("qn:permissions");
    try {
      s.CanGrantSelectedUser = permissions && GQuarnelPermissions->CanGrantUserPermissions(permissions);
    } catch (const std::exception&) {
      s.CanGrantSelectedUser = false;
    }
  }
  s.ClipboardEmpty = FClipboard.empty();
  s.Sponsors = FSelectionFlags.Sponsors;
  s.Bidders = FSelectionFlags.Bidders;
  // A right the subdomain's definitions do not know is not held (the update handlers must not raise).
  s.HasPermission = [](int permission) {
    try {
      return HasSubdomainPermission(permission);
    } catch (const std::exception&) {
      return false;
    }
  };
  return s;
}

// Records the focus for the commands and the release that allows dragging again. The event always
// goes on to the base class, so nothing is swallowed here. Focus moving to a control other than
// these three leaves FFocus as it was, which lets a menu or tool bar command still act on the list
// it was meant for.
bool TFrameCompaniesAndUsers::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    if (watched == TreeViewCategories) FFocus = TWorkspaceFocus::wfTree;
    if (watched == ListViewCompanies) FFocus = TWorkspaceFocus::wfList;
    if (watched == ListViewUsers) FFocus = TWorkspaceFocus::wfUsers;
  }
  // Only the press that had to load its row may not drag; the next one may.
  if (event->type() == QEvent::MouseButtonRelease && ListViewCompanies && watched == ListViewCompanies->viewport())
    FMayDrag = true;
  return TQuarnelFrame::eventFilter(watched, event);
}

// ---- Wiring ---------------------------------------------------------------------------------------

void TFrameCompaniesAndUsers::BuildCommands() {
  for (QWidget* control : {static_cast<QWidget*>(TreeViewCategories), static_cast<QWidget*>(ListViewCompanies),
                           static_cast<QWidget*>(ListViewUsers)})
    control->installEventFilter(this);
  // Ties an action to one bool of TWorkspaceEnables through a member pointer. For ActionCut the
  // update reads WorkspaceEnables(CommandState()).Cut and the execution runs CutSelection inside
  // SafeCall. A new command needs its flag there and one call here.
  const auto rule = [this](TAction* action, bool TWorkspaceEnables::*flag, std::function<void()> execute) {
    Available(action);
    action->OnUpdate = [this, flag](TAction* a) { a->SetEnabled(WorkspaceEnables(CommandState()).*flag); };
    action->OnExecute = [this, execute](TAction*) { SafeCall(this, execute); };
  };
  rule(ActionNewCategory, &TWorkspaceEnables::NewCategory, [this] { NewCategory(); });
  rule(ActionRename, &TWorkspaceEnables::Rename, [this] {
    TTreeNode* node = TreeViewCategories->Selected();
    // A category row is the selected node's child of the same index: its caption is edited in the
    // tree, where the edit is sent from.
    if (FFocus == TWorkspaceFocus::wfList) {
      const std::vector<int> rows = SelectedRows();
      // Folder rows come first and match the node's children by index. With three subfolders, row
      // 2 edits child 2, while row 3 is past the last child and is left alone.
      if (rows.empty() || !node || rows[0] >= node->Count()) return;
      node->Expand(false);
      node = node->Item(rows[0]);
    }
    TreeViewCategories->setFocus();
    TreeViewCategories->EditNode(node);
  });
  rule(ActionCut, &TWorkspaceEnables::Cut, [this] { CutSelection(); });
  rule(ActionCopy, &TWorkspaceEnables::Copy, [this] { CopySelection(FClipboard); });
  // PasteInto changes the elements and the tree but does not fill the company list, so the list is
  // rebuilt here. DropOn's commands do the same after their own paste.
  rule(ActionPaste, &TWorkspaceEnables::Paste, [this] {
    PasteInto(TreeViewCategories->Selected(), FClipboard);
    FillCompanyList(true);
  });
  rule(ActionRemoveFromCategory, &TWorkspaceEnables::RemoveFromCategory, [this] { RemoveFromCategory(); });
  // The action has no work of its own; it goes through rule for its enabled state alone.
  rule(ActionDeleteOptions, &TWorkspaceEnables::DeleteOptions, [] {});
  rule(ActionDeleteFromDatabase, &TWorkspaceEnables::DeleteFromDatabase, [this] { DeleteFromDatabase(); });
  rule(ActionDeleteSavedSearch, &TWorkspaceEnables::DeleteSavedSearch, [this] { DeleteSavedSearch(); });
  rule(ActionExportSelectedCompanyCSV, &TWorkspaceEnables::ExportSelectedCompanyCSV, [this] { ExportCompanyCsv(true); });
  rule(ActionExportUserCSV, &TWorkspaceEnables::ExportUserCSV, [this] { ExportUserCsv(); });
  rule(ActionExportToXML, &TWorkspaceEnables::ExportToXML, [this] { ExportToXml(); });
  // Exporting all companies does not depend on the selection, so this action gets no update
  // handler and is switched on once.
  Available(ActionExportAllCompanyCSV);
  ActionExportAllCompanyCSV->SetEnabled(true);
  ActionExportAllCompanyCSV->OnExecute = [this](TAction*) { SafeCall(this, [this] { ExportCompanyCsv(false); }); };
  Available(ActionExport);

  // Through the modules that own the windows: off with the reason until they are installed.
  const auto sendEmail = [this](bool userName) {
    std::vector<TXMLNode> users;
    if (FFocus == TWorkspaceFocus::wfUsers) {
      for (int index : ListViewUsers->SelectedIndexes()) users.push_back(GetListItemXml(ListViewUsers->Items(index)));
    } else {
      for (int row : SelectedRows()) {
        if (!FRows->IsCompanyRow(row)) continue;
        // The row is loaded before its users are read, because a row not yet loaded may lack them.
        // False means that a loaded row is not asked for again.
        LoadCompanyRow(row, false);
        for (const TXMLNode& user : CompanyUsers(FRows->RowXml(row))) users.push_back(user);
      }
    }
    // The ordinary message uses template 11. The user name message starts with 4 and changes to 1
    // as soon as one user has a permissionusertypeid other than "0": types "0" and "0" keep 4, "0"
    // and "1" give 1 for the whole message.
    int templateType = 11;
    if (userName) {
      templateType = 4;
      for (const TXMLNode& user : users)
        if (user.GetAttribute("permissionusertypeid") != "0") templateType = 1;
    }
    const TXMLNode email = EmailToUsers(templateType, users);
    ShowSendEmailForm(TXMLNode(), email, templateType);
  };
  // Decided once, while the commands are built. Both e-mail commands share the EmailUsers flag and
  // differ only in the template that sendEmail picks.
  if (HasEmailEntryPoints()) {
    rule(ActionEmailUsers, &TWorkspaceEnables::EmailUsers, [sendEmail] { sendEmail(false); });
    rule(ActionEmailUserName, &TWorkspaceEnables::EmailUsers, [sendEmail] { sendEmail(true); });
  } else {
    Unavailable(ActionEmailUsers, CommandsText(SReasonEmail));
    Unavailable(ActionEmailUserName, CommandsText(SReasonEmail));
  }
  // The entry points are read once and copied into the handlers below. They have to be installed
  // before BuildCommands runs; one that is installed later leaves its command off with the reason
  // shown.
  const TAdminCommandEntryPoints admin = GetAdminCommandEntryPoints();
  if (admin.ViewAuditLog) {
    rule(ActionViewAuditLog, &TWorkspaceEnables::ViewAuditLog, [this, view = admin.ViewAuditLog] {
      // With the users list in focus the log is for the selected user. Otherwise it is for the
      // first selected row, even when several are selected; with no row selected nothing opens.
      if (FFocus == TWorkspaceFocus::wfUsers && ListViewUsers->Selected()) {
        const TXMLNode user = GetListItemXml(ListViewUsers->Selected());
        view(user, user.GetAttribute("username"));
      } else if (const std::vector<int> rows = SelectedRows(); !rows.empty()) {
        const TXMLNode company = FRows->RowXml(rows[0]);
        view(company, company.GetAttribute("name"));
      }
    });
  } else {
    Unavailable(ActionViewAuditLog, CommandsText(SReasonAuditLog));
  }
  if (admin.ViewUserActivityAuditLog) {
    rule(ActionViewUserActivityAuditLog, &TWorkspaceEnables::ViewUserActivityAuditLog,
         [this, view = admin.ViewUserActivityAuditLog] {
           if (FFocus != TWorkspaceFocus::wfUsers || ListViewUsers->SelectedCount() != 1) return;
           const TXMLNode user = GetListItemXml(ListViewUsers->Selected());
           view(user.GetAttribute("userid"), user.GetAttribute("username"));
         });
  } else {
    Unavailable(ActionViewUserActivityAuditLog, CommandsText(SReasonAuditLog));
  }
  if (admin.EditPermissionRoles) {
    rule(ActionPermissionsAndRoles, &TWorkspaceEnables::PermissionsAndRoles, [this, edit = admin.EditPermissionRoles] {
      // False from the editor leaves the rights as they were. After a change the user's own rights
      // may differ, so both permission caches are emptied first and the three flags of the frame
      // are then read again; in the other order they could be set from the old entries.
      if (!edit()) return;
      if (GQuarnelPermissions) GQuarnelPermissions->GetConnectionPermissions().Clear();
      if (GQVPermissionsCache)
        if (TQVConnectionPermissionsCache* cache = GQVPermissionsCache->GetSubdomainCache()) cache->ClearCache();
      FMayEditSponsors = HasSubdomainPermission(501);
      FMayEditBidders = HasSubdomainPermission(502);
      // Assigning profiles needs both rights, 1401 and 1405; one of them is not enough.
      FMayAssignProfiles = HasSubdomainPermission(1401) && HasSubdomainPermission(1405);
    });
  } else {
    Unavailable(ActionPermissionsAndRoles, CommandsText(SReasonPermissions));
  }
  if (HasUserPropertiesEditor()) {
    rule(ActionNewUser, &TWorkspaceEnables::NewUser, [this] { NewUser(); });
    // A company's properties need the company dialog, which this installation does not have yet:
    // with the company list in focus the command is off and says so.
  } else {
    Unavailable(ActionNewUser, CommandsText(SReasonUserWizard));
  }
  // Companies open in company management; users in the user wizard when it is installed.
  rule(ActionEditProperties, &TWorkspaceEnables::EditProperties, [this] {
    if (FFocus == TWorkspaceFocus::wfUsers) EditSelectedUser();
    else EditSelectedCompany();
  });
  ActionEditProperties->OnUpdate = [this](TAction* a) {
    if (FFocus == TWorkspaceFocus::wfUsers && !HasUserPropertiesEditor()) {
      Unavailable(a, CommandsText(SReasonUserWizard));
      return;
    }
    Available(a);
    a->SetEnabled(WorkspaceEnables(CommandState()).EditProperties);
  };
  rule(ActionNewCompany, &TWorkspaceEnables::NewCompany, [this] { NewCompany(); });
  rule(ActionMergeCompanies, &TWorkspaceEnables::MergeCompanies, [this] { MergeSelectedCompany(); });
  rule(ActionCompareCompanies, &TWorkspaceEnables::CompareCompanies, [this] { CompareSelectedCompanies(); });
  rule(ActionProfileAdministration, &TWorkspaceEnables::ProfileAdministration, [this] {
    {
      // The inner block destroys the form before the search grid is prepared. The result of
      // Execute is not looked at, so the grid is prepared again after a cancel too.
      TFormSMTypeProperties form(this, CompanyBrowserFactory);
      form.Execute();
    }
    // New or changed profile types and fields are searchable at once.
    PrepareCompanySearchGrid();
  });

  BuildImportCommands();
  WireDragAndEdit();
  // The two drop commands have no update handler: DropOn sets their enabled state for each drop,
  // and a handler would overwrite it.
  Available(ActionMoveDraggedItems);
  Available(ActionCopyDraggedItems);
  ActionMoveDraggedItems->OnExecute = [this](TAction*) { SafeCall(this, [this] { MoveDraggedItems(); }); };
  ActionCopyDraggedItems->OnExecute = [this](TAction*) { SafeCall(this, [this] { CopyDraggedItems(); }); };

  // The dashboard page's links.
  const auto link = [this](const char* name) { return ActionList->AddAction(name, ""); };
  TAction* navigate = link("ActionWebBrowserNavigateToSavedSearch");
  navigate->OnExecute = [this](TAction*) {
    SafeCall(this, [this] {
      // The executor is looked up when the link is followed, not when the action is built. Without
      // an executor or an integer parameter the link does nothing.
      const std::optional<int> id = FLinkExecutor ? FLinkExecutor->IntegerParam("companysavedsearchid") : std::nullopt;
      if (id) NavigateToSavedSearch(std::to_string(*id));
    });
  };
  // Gives the link's integer parameter as text, or an empty text when there is none. The handlers
  // below have to test for the empty text before they use it.
  const auto linkId = [this](const char* name) -> std::string {
    const std::optional<int> id = FLinkExecutor ? FLinkExecutor->IntegerParam(name) : std::nullopt;
    return id ? std::to_string(*id) : std::string();
  };
  link("ActionWebBrowserEditCompany")->OnExecute = [this, linkId](TAction*) {
    SafeCall(this, [this, linkId] {
      const std::string id = linkId("companyid");
      TXMLNode saved;
      // The test matters here: EditCompany takes an empty id as a request for a new company, so a
      // link without its parameter would otherwise open a blank company dialog.
      if (!id.empty()) EditCompany(id, saved);
    });
  };
  link("ActionWebBrowserReviewProfile")->OnExecute = [this, linkId](TAction*) {
    SafeCall(this, [this, linkId] {
      const std::string id = linkId("companyprofileid");
      // The right is asked through CommandState, whose check answers false for a right the
      // subdomain does not define. The editor then opens for viewing instead of the link failing.
      if (!id.empty()) OpenProfileEditor(id, CommandState().HasPermission(1406));
    });
  };
  link("ActionWebBrowserViewProfile")->OnExecute = [this, linkId](TAction*) {
    SafeCall(this, [this, linkId] {
      const std::string id = linkId("companyprofileid");
      if (!id.empty()) OpenProfileEditor(id, false);
    });
  };
}

// Sends one update and prepares the answer for qn: paths. It raises without a connection, and an
// exception from the send passes through, so callers change their local elements after this call
// or undo the change themselves. An empty answer is handed on as it is.
void TFrameCompaniesAndUsers::SendCommand(const std::string& fragment, TXMLNode& answer) {
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to the service.");
  answer = GQuarnelServer->SendUpdateForItem(fragment);
  if (answer) EnsureQnSelection(answer);
}

// Gives the elements of the selected companies in selection order and leaves folder rows out.
// CopySelection, in contrast, takes folders as well.
std::vector<TXMLNode> TFrameCompaniesAndUsers::SelectedCompanyElements() const {
  std::vector<TXMLNode> elements;
  for (int row : SelectedRows())
    if (row < FRows->Count() && FRows->IsCompanyRow(row)) elements.push_back(FRows->RowXml(row));
  return elements;
}

// ---- Users ------------------------------------------------------------------------------------------

void TFrameCompaniesAndUsers::NewUser() {
  const std::vector<int> rows = SelectedRows();
  // Works for exactly one selected company row; with a folder, several rows or none it returns
  // without a message.
  if (rows.size() != 1 || rows[0] >= FRows->Count() || !FRows->IsCompanyRow(rows[0])) return;
  const int row = rows[0];
  const TXMLNode company = FRows->RowXml(row);
  // The blank user takes its company id, user type and company name from the selected company, so
  // that the wizard starts with them filled in.
  const TXMLNode blank = LoadXML("<qn:user xmlns:qn=\"quarnel-node-2.2\"/>");
  blank.SetAttribute("companyid", company.GetAttribute("companyid"));
  blank.SetAttribute("permissionusertypeid", company.GetAttribute("permissionusertypeid"));
  blank.SetAttribute("companyname", company.GetAttribute("name"));
  const TXMLNode saved = EditUserProperties(blank);
  if (!saved) return;
  EnsureQnSelection(company);
  // The new user is filed under the company's qn:users element when there is one, and directly
  // under the company otherwise. The import is needed because the saved element belongs to another
  // document.
  TXMLNode holder = company.SelectSingleNode("qn:users");
  if (!holder) holder = company;
  const TXMLNode added = holder.AppendChild(holder.OwnerDocument().ImportNode(saved, true));
  // The selection may have changed while the wizard was open. The user is already stored in its
  // company's element, but the item is added to the visible list only if the same row still shows
  // the same element; otherwise it would appear among another company's users.
  const std::vector<int> now = SelectedRows();
  if (now.size() != 1 || now[0] != row || !(FRows->RowXml(row) == company)) return;
  ListViewUsers->clearSelection();
  TListItem* item = AddUserItem(added);
  item->SetSelected(true);
  ListViewUsers->scrollTo(ListViewUsers->model()->index(item->Index(), 0));
  ListViewUsers->setFocus();
  FFocus = TWorkspaceFocus::wfUsers;
}

void TFrameCompaniesAndUsers::EditSelectedUser() {
  // Needs exactly one selected user and exactly one selected company, because the user is edited
  // on behalf of that company.
  TListItem* item = ListViewUsers->SelectedCount() == 1 ? ListViewUsers->Selected() : nullptr;
  const std::vector<int> rows = SelectedRows();
  if (!item || rows.size() != 1 || rows[0] >= FRows->Count() || !FRows->IsCompanyRow(rows[0])) return;
  const TXMLNode user = GetListItemXml(item);
  // The wizard works for the selected company.
  const TXMLNode copy = LoadXML(user.Xml());
  copy.SetAttribute("companyid", FRows->RowXml(rows[0]).GetAttribute("companyid"));
  const TXMLNode saved = EditUserProperties(copy);
  if (!saved) return;
  // The saved user is imported into the old one's document and takes its place there. The list
  // item is then updated in place, which keeps its position.
  const TXMLNode fresh = user.OwnerDocument().ImportNode(saved, true);
  user.ParentNode().ReplaceChild(fresh, user);
  const TWorkspaceRow view = UserRowOf(fresh);
  item->SetCaption(view.Caption);
  item->SetImageIndex(view.ImageIndex);
  item->ClearSubItems();
  for (const std::string& text : view.SubItems) item->AddSubItem(text);
  // The item has to point at the new element: the old one is no longer in the company, and later
  // commands on this item would change a detached node.
  SetListItemXml(item, fresh);
}

// ---- Companies --------------------------------------------------------------------------------------

bool TFrameCompaniesAndUsers::EditCompany(const std::string& companyId, TXMLNode& element) {
  // Emptied at once, so that after false or an exception the caller never holds an element from an
  // earlier call.
  element = TXMLNode();
  // A second call while the dialog is open, for example from a dashboard link, returns false as if
  // cancelled. The flag is released on each way out.
  if (FEditingCompany) return false;
  TFlag editing(FEditingCompany);
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to the service.");
  // The dialog works on company-profile definitions; the shared type goes back on every way out.
  if (GNamedXMLCache) GNamedXMLCache->PurgeExpired();
  const int savedType = GSchemaAid ? GSchemaAid->GetSchemaType() : 0;
  if (GSchemaAid) GSchemaAid->SetSchemaType(1);
  // The schema type is shared by the whole client, so a destructor puts it back even after an
  // exception. It is declared before the dialog and therefore runs after the dialog is destroyed.
  struct TRestoreType {
    int Type;
    ~TRestoreType() {
      if (GSchemaAid) GSchemaAid->SetSchemaType(Type);
    }
  } restore{savedType};
  if (!FFieldDefinitions) {
    FFieldDefinitions = TQVSchemaFieldDefinitions::Create();
    FFieldDefinitions->GetSchemaTypeID().SetAsInteger(1);
    RequestDataObject(*GQuarnelServer, *FFieldDefinitions);
  }
  std::unique_ptr<TQVCompany> company = TQVCompany::Create();
  // An empty id skips both the loading and the right check. For an existing company the check has
  // to follow the loading, because the user type decides which right is needed: type 0 asks for
  // 501, any other type for 502.
  if (!companyId.empty()) {
    company->GetCompanyID().SetAsString(companyId);
    RequestDataObject(*GQuarnelServer, *company);
    const bool sponsor = company->GetPermissionUserTypeID().GetAsInteger() == 0;
    if (!HasSubdomainPermission(sponsor ? 501 : 502)) throw EQuarnelError(CommandsText(SErrorMayNotEditCompany));
  }
  TFormQVCompanyManagement dialog(this, CompanyBrowserFactory);
  // Sent before the dialog closes, so that a failed send keeps what the user entered.
  dialog.OnSave = [&company] {
    // The pending files go first: if an upload raises, the company is not sent.
    TFormQVSchemaAttachmentRevisions::UploadPendingRevisions(company->GetSchemaInstance());
    UpdateDataObject(*GQuarnelServer, *company);
  };
  if (!dialog.Execute(*company, FFieldDefinitions.get())) return false;
  // The element is built in a document of its own, so callers import it before they file it.
  element = LoadXML(company->GetXML());
  EnsureQnSelection(element);
  return true;
}

void TFrameCompaniesAndUsers::EditSelectedCompany() {
  const std::vector<int> rows = SelectedRows();
  if (rows.size() != 1 || rows[0] >= FRows->Count() || !FRows->IsCompanyRow(rows[0])) return;
  const int row = rows[0];
  // The company is asked for again even when the row is loaded, so the dialog starts from the
  // current data. The element is read after this call, because loading may put another one in the
  // row.
  LoadCompanyRow(row, true);
  const TXMLNode element = FRows->RowXml(row);
  TXMLNode saved;
  if (!EditCompany(element.GetAttribute("companyid"), saved)) return;
  // An element that hangs in a folder's document is replaced there, so the folder and the row
  // share the new one. An element without a parent has no place to fill and the saved one is used
  // directly.
  const TXMLNode fresh = element.ParentNode() ? ReplaceNode(element, saved) : saved;
  EnsureQnSelection(fresh);
  FRows->SetRowXml(row, fresh);
  FillCompanyList(false);
  FillUsersList();
}

void TFrameCompaniesAndUsers::NewCompany() {
  TXMLNode saved;
  if (!EditCompany("", saved)) return;
  TTreeNode* node = TreeViewCategories->Selected();
  const TWorkspaceNodeKind kind = NodeKind(node);
  // The company goes into the selected folder or classification category. With another node
  // selected, such as search results, it is filed under the root element and the visible list is
  // left as it is.
  const bool intoNode = IsFolderKind(kind) || kind == K::wnClassCategory;
  TXMLNode holder = intoNode ? NodeXml(node) : NodeXml(RootCategoryNode());
  if (!holder) return;
  const TXMLNode added = holder.AppendChild(holder.OwnerDocument().ImportNode(saved, true));
  if (!intoNode) return;
  FillCompanyList(true);
  ListViewCompanies->clearSelection();
  // The company was appended last, so after the rebuild it is expected in the last row. It has to
  // be the only selected row, because CopySelection below takes whatever is selected.
  ListViewCompanies->SetItemIndex(FRows->Count() - 1);
  if (kind == K::wnFolder) {
    // Filed in the folder: the copy the paste puts there stands for the company.
    std::string clip;
    CopySelection(clip);
    PasteInto(node, clip);
    added.Detach();
    FillCompanyList(true);
  }
  ListViewCompanies->clearSelection();
  ListViewCompanies->SetItemIndex(FRows->Count() - 1);
  ListViewCompanies->setFocus();
}

// ---- Folders ----------------------------------------------------------------------------------------

void TFrameCompaniesAndUsers::NewCategory() {
  TTreeNode* node = TreeViewCategories->Selected();
  const TXMLNode parent = NodeXml(node);
  if (!parent || !IsFolderKind(NodeKind(node))) return;
  ListViewCompanies->clearSelection();
  // The element is created under its parent before the service is asked, since the request is made
  // from it. If the send or the reply fails it is detached again, so no unsaved folder stays in
  // the tree's data.
  const TXMLNode created = AddNewCategoryElement(parent, parent.GetAttribute("categoryid"), CommandsText(SCaptionNewCategory));
  TXMLNode answer;
  try {
    SendCommand(CategorySaveRequest(created), answer);
    ApplyCategorySaveReply(created, answer);
  } catch (...) {
    created.Detach();
    throw;
  }
  // The new folder stands first in the element: rebuilding keeps node i and row i the same.
  BuildCategoryChildren(node);
  node->Expand(false);
  FillCompanyList(true);
  ListViewCompanies->clearSelection();
  ListViewCompanies->SetItemIndex(0);
  ListViewCompanies->setFocus();
  FFocus = TWorkspaceFocus::wfList;
  // The user types the name in place.
  TreeViewCategories->EditNode(node->Item(0));
}

void TFrameCompaniesAndUsers::RenameCategoryNode(TTreeNode* node, const std::string& name) {
  // Ordinary folders alone can be renamed; for the root, searches and classification nodes the
  // call does nothing.
  if (NodeKind(node) != K::wnFolder) return;
  const TXMLNode element = GetTreeNodeXml(node);
  const std::string oldName = element.GetAttribute("name");
  // The new name is written first because the save request is built from the element. The old name
  // is kept so that a failed send can put it back and leave element and caption in agreement.
  element.SetAttribute("name", name);
  TXMLNode answer;
  try {
    SendCommand(CategorySaveRequest(element), answer);
  } catch (...) {
    element.SetAttribute("name", oldName);
    throw;
  }
  // The element given back is used from here on, for it need not be the one that was sent. The
  // caption is taken from it, so the node shows the stored name, and the child nodes are rebuilt
  // on it.
  const TXMLNode fresh = ApplyCategorySaveReply(element, answer);
  SetTreeNodeXml(node, fresh);
  node->SetText(fresh.GetAttribute("name"));
  BuildCategoryChildren(node);
  // The folder is a row of the list only while its parent is selected; otherwise the list does not
  // show it and needs no rebuild.
  if (node->Parent() && node->Parent() == TreeViewCategories->Selected()) FillCompanyList(true);
}

// The row is taken as the index of a child of the selected node. A company row lies past the last
// child and is ignored.
void TFrameCompaniesAndUsers::RenameCategoryRow(int row, const std::string& name) {
  TTreeNode* node = TreeViewCategories->Selected();
  if (!node || row < 0 || row >= node->Count()) return;
  RenameCategoryNode(node->Item(row), name);
}

// A row of 0 or more names a child folder of the selected node; a negative row, such as -1, names
// the selected node itself. With send false the call only checks: it raises if the folder may not
// be deleted, returns true otherwise, and changes nothing.
bool TFrameCompaniesAndUsers::DeleteCategory(int row, bool send) {
  TTreeNode* selected = TreeViewCategories->Selected();
  TTreeNode* node = row >= 0 ? (selected && row < selected->Count() ? selected->Item(row) : nullptr) : selected;
  if (!node || NodeKind(node) != K::wnFolder) throw EQuarnelError("The row is not a category folder.");
  const TXMLNode element = GetTreeNodeXml(node);
  CheckCategoryDeletable(element);
  if (!send) return true;
  // Element, row and node are removed after the service has answered, so a failed request leaves
  // the folder in place.
  TXMLNode answer;
  SendCommand(DeleteCategoryRequest(element.GetAttribute("categoryid"), node->Text()), answer);
  element.Detach();
  TTreeView::TForcedChange forced(TreeViewCategories);
  if (row >= 0) {
    DeleteRow(row);
  } else {
    TFlag loading(FTreeLoading);
    // The selection moves to the parent before the node is deleted, so that the tree is not left
    // with a deleted node as its selection. DeleteFromDatabase reads the selection again for the
    // same reason.
    TreeViewCategories->SetSelected(node->Parent());
  }
  node->Delete();
  return true;
}

// ---- Filing --------------------------------------------------------------------------------------

void TFrameCompaniesAndUsers::CopySelection(std::string& text) {
  // The text holds the selected folders and companies, together with the category id of the node
  // they are listed under. Placeholders are left out. The elements themselves are not changed.
  std::vector<TXMLNode> elements;
  for (int row : SelectedRows())
    if (row < FRows->Count() && !FRows->IsPlaceholder(row)) elements.push_back(FRows->RowXml(row));
  text = CopyText(NodeXml(TreeViewCategories->Selected()).GetAttribute("categoryid"), elements);
}

// Takes the selected companies out of the folder or category without deleting them. In other kinds
// of node it returns at once, so a cut there copies the rows and leaves them where they are.
void TFrameCompaniesAndUsers::RemoveFromCategory() {
  TTreeNode* node = TreeViewCategories->Selected();
  const K kind = NodeKind(node);
  if (kind != K::wnFolder && kind != K::wnClassCategory) return;
  const bool classification = kind == K::wnClassCategory;
  std::string id;
  if (classification) {
    const TXMLNode classes = LoadXML(FClassification->GetSelectedCategoryXml(TTreeViewClassificationTree::C(node)));
    EnsureQnSelection(classes);
    // The last match in document order is the innermost one of a nested chain: for category 4
    // holding category 9 the id is 9.
    const TXMLNodeList categories = classes.SelectNodes(".//qn:subdomaincategory");
    if (!categories.Empty()) id = categories[categories.Count() - 1].GetAttribute("subdomaincategoryid");
  } else {
    id = GetTreeNodeXml(node).GetAttribute("categoryid");
  }
  std::vector<int> rows;
  for (int row : SelectedRows())
    if (row < FRows->Count() && FRows->IsCompanyRow(row)) rows.push_back(row);
  std::vector<TXMLNode> companies;
  // Rows and companies have the same order and length, so that entry i of the reply's result
  // belongs to row i.
  for (int row : rows) companies.push_back(FRows->RowXml(row));
  TXMLNode answer;
  SendCommand(RemoveFromCategoryRequest(classification, id, companies), answer);
  const std::vector<bool> removed = ApplyRemoveReply(companies, answer, FRootCategoryXml);
  {
    TCounter nesting(FFillNesting);
    // Goes from the last row to the first, so that deleting row 7 does not shift rows 2 and 5.
    // This relies on the rows being in ascending order. Companies the reply did not confirm keep
    // their rows.
    for (size_t i = rows.size(); i-- > 0;)
      if (removed[i]) DeleteRow(rows[i]);
  }
  FillUsersList();
  UpdateSelectionFlags();
}

void TFrameCompaniesAndUsers::CutSelection() {
  // The copy has to come first: once the companies are removed their rows are gone and there would
  // be nothing left to copy.
  CopySelection(FClipboard);
  RemoveFromCategory();
  InvalidateParentPages(TreeViewCategories->Selected());
}

// Finds the element that pasted companies are added to. A folder node holds that element itself; a
// classification category holds a document with a qn:companies element inside. A category without
// a document gives an empty node.
TXMLNode TFrameCompaniesAndUsers::ReceivingElement(TTreeNode* target) const {
  if (NodeKind(target) != K::wnClassCategory) return GetTreeNodeXml(target);
  const TXMLNode document = GetTreeNodeXml(target);
  if (!document) return {};
  EnsureQnSelection(document);
  return document.SelectSingleNode(".//qn:companies");
}

void TFrameCompaniesAndUsers::PasteInto(TTreeNode* target, const std::string& text) {
  const K kind = NodeKind(target);
  // An empty clipboard or a target other than a folder or a classification category is ignored.
  // The root is not accepted here; MoveToRoot serves it.
  if (text.empty() || (kind != K::wnFolder && kind != K::wnClassCategory)) return;
  const TXMLNode clipboard = LoadXML(text);
  EnsureQnSelection(clipboard);
  const bool classification = kind == K::wnClassCategory;
  const TXMLNode receiving = ReceivingElement(target);
  // Checked before anything is sent, because a folder placed inside itself or its own subfolder
  // would cut the branch off from the root.
  if (!classification && PasteWouldNestFolderInItself(clipboard, receiving))
    throw EQuarnelError(CommandsText(SErrorPasteIntoItself));
  const std::string classes =
      classification ? FClassification->GetSelectedCategoryXml(TTreeViewClassificationTree::C(target)) : std::string();
  TXMLNode answer;
  SendCommand(PasteRequest(clipboard, receiving.GetAttribute("categoryid"), classes), answer);
  const TPasteOutcome outcome = ApplyPasteReply(clipboard, answer, receiving, FRootCategoryXml, classification);
  if (outcome.FoldersMoved > 0) {
    // The moved folders left other nodes too: every folder node follows its element again.
    std::vector<TTreeNode*> pending{RootCategoryNode()};
    // Each node is synchronised before its children are collected, because that step may add or
    // remove child nodes; the pointers gathered afterwards are the current ones.
    while (!pending.empty()) {
      TTreeNode* node = pending.back();
      pending.pop_back();
      if (!node) continue;
      SyncCategoryChildren(node);
      for (int i = 0; i < node->Count(); ++i) pending.push_back(node->Item(i));
    }
  }
  InvalidateParentPages(target);
}

// Takes the selection out of its folder and files it under the root. A refusal changes nothing.
// The cut fills FClipboard, and the request and the local filing below both work from that text,
// so whatever was copied before is lost.
void TFrameCompaniesAndUsers::MoveToRoot() {
  if (!Confirmed(CommandsText(SPromptMoveToRoot))) return;
  CutSelection();
  TXMLNode answer;
  SendCommand(UncategorizeRequest(FClipboard), answer);
  const TXMLNode clipboard = LoadXML(FClipboard);
  EnsureQnSelection(clipboard);
  // The elements are added to the root here only when the cut text contains a folder, and then its
  // companies are added too. Importing makes copies, so the loop can go on through the clipboard's
  // own siblings; the type test skips text between elements.
  if (clipboard.SelectSingleNode("qn:companycategory"))
    for (TXMLNode child = clipboard.FirstChild(); child; child = child.NextSibling())
      if (child.NodeType() == NODE_ELEMENT) FRootCategoryXml.AppendChild(FRootCategoryXml.OwnerDocument().ImportNode(child, true));
  TTreeNode* node = TreeViewCategories->Selected();
  RefreshNode(node, true, false);
  FillCompanyList(true);
  if (node) node->Expand(false);
}

// ---- Drops ---------------------------------------------------------------------------------------

void TFrameCompaniesAndUsers::WireDragAndEdit() {
  // The tree is both source and target of drags, while the company list is a source only.
  TTreeView* tree = TreeViewCategories;
  tree->setDragEnabled(true);
  tree->setAcceptDrops(true);
  tree->viewport()->setAcceptDrops(true);
  tree->setDragDropMode(QAbstractItemView::DragDrop);
  ListViewCompanies->setDragEnabled(true);
  ListViewCompanies->setDragDropMode(QAbstractItemView::DragOnly);
  // Mouse events of the list reach its viewport, not the list itself, so eventFilter sees the
  // release that sets FMayDrag only through this filter.
  ListViewCompanies->viewport()->installEventFilter(this);
  // A row that had to be loaded by the same press is not dragged.
  ListViewCompanies->OnStartDrag = [this](TListView*, bool& allow) { allow = FMayDrag; };
  tree->OnDragOver = [this](TTreeView*, QObject* source, TTreeNode* node, bool& accept) {
    accept = AcceptsDropOn(source, node);
  };
  tree->OnDragDrop = [this](TTreeView*, QObject* source, TTreeNode* node) {
    // A null dragged node tells DropOn that the rows came from the company list. The tree drags
    // its selected node, as AcceptsDropOn assumes too.
    DropOn(node, source == TreeViewCategories ? TreeViewCategories->Selected() : nullptr);
  };
  // Folder captions are edited in place (Rename, F2); the root keeps its caption.
  tree->SetReadOnly(false);
  tree->setEditTriggers(QAbstractItemView::EditKeyPressed);
  tree->OnEditing = [this](TTreeView*, TTreeNode* node, bool& allow) { allow = NodeKind(node) == K::wnFolder; };
  tree->OnEdited = [this](TTreeView*, TTreeNode* node, std::string& text, bool& accept) {
    // An emptied caption is no name: the folder keeps its own.
    accept = !text.empty();
    if (accept) TreeNodeEdited(node, text);
  };
}

void TFrameCompaniesAndUsers::TreeNodeEdited(TTreeNode* node, std::string& text) {
  RenameCategoryNode(node, text);
  // The caption the service stored.
  text = node->Text();
}

bool TFrameCompaniesAndUsers::AcceptsDropOn(const QObject* source, TTreeNode* target) const {
  if (!target) return false;
  // Tells whether node lies somewhere under ancestor. A node is not below itself, so the equal
  // case is tested separately where it matters.
  const auto below = [](const TTreeNode* node, const TTreeNode* ancestor) {
    for (const TTreeNode* up = node ? node->Parent() : nullptr; up; up = up->Parent())
      if (up == ancestor) return true;
    return false;
  };
  TTreeNode* selected = TreeViewCategories->Selected();
  if (source == ListViewCompanies) {
    TDragFromList drag;
    drag.Target = NodeKind(target);
    drag.TargetIsSelectedNode = target == selected;
    drag.Selected = NodeKind(selected);
    for (int row : SelectedRows()) {
      // Company rows are skipped, for only a folder can be dropped into itself. Row i is child i:
      // when row 1 is dragged, child 1 and all nodes under it are refused as targets.
      if (row >= FRows->Count() || FRows->IsPlaceholder(row) || FRows->IsCompanyRow(row)) continue;
      TTreeNode* folder = selected && row < selected->Count() ? selected->Item(row) : nullptr;
      if (folder && (target == folder || below(target, folder))) drag.FolderRowOntoItself = true;
    }
    return AcceptsDragFromList(drag);
  }
  if (source == TreeViewCategories) {
    // The tree drags its selected node.
    TDragFromTree drag;
    drag.Target = NodeKind(target);
    drag.Dragged = NodeKind(selected);
    drag.SameNode = target == selected;
    drag.TargetBelowDragged = below(target, selected);
    drag.TargetIsParent = selected && selected->Parent() == target;
    return AcceptsDragFromTree(drag);
  }
  // Drags that start in any other control are refused.
  return false;
}

void TFrameCompaniesAndUsers::DropOn(TTreeNode* target, TTreeNode* draggedNode, bool noMenu) {
  // Rows dragged from the list need the right to edit the selection. A dragged tree node does not
  // pass this check.
  if (!draggedNode && !CanEditSelection()) return;
  // Kept in fields because the move or copy is started later, from the menu; both commands read
  // the target from here. With noMenu the fields and the enabled states are set and no menu opens.
  FDropTarget = target;
  FDraggedNode = draggedNode;
  TDropMenu menu;
  if (draggedNode) {
    menu = DropMenuFromTree();
  } else {
    // A single folder among the rows makes this false, so the menu can differ between companies
    // alone and a mixed selection.
    bool allCompanies = true;
    for (int row : SelectedRows())
      if (!FRows->IsCompanyRow(row)) allCompanies = false;
    menu = DropMenuFromList(NodeKind(TreeViewCategories->Selected()), NodeKind(target), allCompanies);
  }
  ActionMoveDraggedItems->SetEnabled(menu.Move);
  ActionCopyDraggedItems->SetEnabled(menu.Copy);
  if (!noMenu) PopupMenuDragDrop->popup(QCursor::pos());
}

void TFrameCompaniesAndUsers::MoveDraggedItems() {
  TTreeNode* target = FDropTarget;
  if (!target) return;
  TTreeNode* selected = TreeViewCategories->Selected();
  if (FDraggedNode) {
    // The parent is noted before the paste, since the paste may replace the dragged node.
    // FDraggedNode is cleared before it for the same reason, so no later command meets a pointer
    // to a deleted node.
    TTreeNode* formerParent = FDraggedNode->Parent();
    const TXMLNode element = GetTreeNodeXml(FDraggedNode);
    FClipboard = CopyText(element.GetAttribute("categoryid"), {element});
    FDraggedNode = nullptr;
    PasteInto(target, FClipboard);
    TreeViewCategories->SetSelected(target);
    if (formerParent) SyncCategoryChildren(formerParent);
  } else if (IsRootCategory(target) && !SelectedCompanyElements().empty()) {
    // Companies dropped on the root go through MoveToRoot, which asks first; PasteInto would
    // ignore the root as a target.
    MoveToRoot();
  } else {
    // The cut takes the rows out of the selected node and the paste files them in the target. The
    // source node was noted at the top, so its children can be brought in line with its element
    // afterwards.
    CutSelection();
    PasteInto(target, FClipboard);
    InvalidateParentPages(target);
    SyncCategoryChildren(selected);
  }
  FillCompanyList(true);
}

void TFrameCompaniesAndUsers::CopyDraggedItems() {
  if (!FDropTarget) return;
  // The drop uses the same clipboard as the Copy command, so it replaces what was copied before,
  // and a later Paste repeats the dropped items.
  CopySelection(FClipboard);
  PasteInto(FDropTarget, FClipboard);
  SyncCategoryChildren(TreeViewCategories->Selected());
  FillCompanyList(true);
}

// ---- Deletes ---------------------------------------------------------------------------------------

void TFrameCompaniesAndUsers::DeleteFromDatabase() {
  // What is deleted depends on the last focus: rows of the company list, users, or the selected
  // folder of the tree. Each item is removed locally after the service has accepted its deletion,
  // so a failure part way leaves the rest in place.
  TTreeNode* selected = TreeViewCategories->Selected();
  bool treeChanged = false;
  const std::string own = GQuarnelServer ? GQuarnelServer->CompanyId() : std::string();
  if (FFocus == TWorkspaceFocus::wfList) {
    const std::vector<int> rows = SelectedRows();
    std::vector<TDeleteRow> plan;
    for (int row : rows) {
      // A placeholder gets an empty entry instead of being skipped, so that the plan and the rows
      // have the same positions: an index returned by the plan leads straight to its row.
      TDeleteRow entry;
      if (row < FRows->Count() && !FRows->IsPlaceholder(row)) {
        entry.Element = FRows->RowXml(row);
        entry.IsCompany = FRows->IsCompanyRow(row);
        entry.IsCategory = !entry.IsCompany;
        entry.Caption = CompanyRowOf(entry.Element).Caption;
      }
      plan.push_back(entry);
    }
    const std::vector<int> noted = PlanCompanyListDelete(plan, own, [](const std::string& caption) {
      return Confirmed(Format(CommandsText(SPromptDeleteCompany), {caption}), TMsgDlgType::mtWarning);
    });
    TCounter nesting(FFillNesting);
    // Goes from the last noted row to the first so that the remaining row numbers stay valid: for
    // rows 2, 5 and 7 with entries 0 and 2 noted, row 7 goes first and then row 2. The noted
    // indexes have to be ascending for this.
    for (size_t i = noted.size(); i-- > 0;) {
      const int row = rows[static_cast<size_t>(noted[i])];
      if (plan[static_cast<size_t>(noted[i])].IsCompany) {
        TXMLNode answer;
        SendCommand(DeleteCompanyRequest(plan[static_cast<size_t>(noted[i])].Element.GetAttribute("companyid")), answer);
        plan[static_cast<size_t>(noted[i])].Element.Detach();
        DeleteRow(row);
      } else {
        DeleteCategory(row, true);
        treeChanged = true;
      }
    }
    InvalidateParentPages(selected);
  } else if (FFocus == TWorkspaceFocus::wfUsers) {
    std::vector<int> indexes = ListViewUsers->SelectedIndexes();
    // The loop below goes from front to back and takes away the number of items already deleted,
    // which is right only for ascending indexes: 1, 3 and 4 are deleted at 1, 2 and 2.
    std::sort(indexes.begin(), indexes.end());
    std::vector<TXMLNode> users;
    std::vector<std::string> captions;
    for (int index : indexes) {
      users.push_back(GetListItemXml(ListViewUsers->Items(index)));
      captions.push_back(ListViewUsers->Items(index)->Caption());
    }
    // The whole selection is checked before the first question, so one user who may not be deleted
    // stops the command before anybody is gone.
    CheckUsersDeletable(users, GQuarnelServer ? GQuarnelServer->UserId() : std::string());
    for (size_t i = 0; i < users.size(); ++i) {
      // A refusal ends the loop and does not just skip this user: those already confirmed are
      // deleted, the rest stay.
      if (!Confirmed(Format(CommandsText(SPromptDeleteUser), {captions[i]}), TMsgDlgType::mtWarning)) break;
      TXMLNode answer;
      SendCommand(DeleteUserRequest(users[i].GetAttribute("userid")), answer);
      users[i].Detach();
      ListViewUsers->DeleteItem(indexes[i] - static_cast<int>(i));
      QApplication::processEvents();
    }
  } else if (FFocus == TWorkspaceFocus::wfTree) {
    DeleteCategory(-1, true);
    treeChanged = true;
    // The old pointer belongs to the deleted node; DeleteCategory has moved the selection to its
    // parent, which is the node to refresh.
    selected = TreeViewCategories->Selected();
  }
  if (treeChanged && selected) {
    SyncCategoryChildren(selected);
    FillCompanyList(true);
  }
  RefreshNode(selected, true, false);
  FillCompanyList(true);
}

void TFrameCompaniesAndUsers::DeleteSavedSearch() {
  TTreeNode* node = TreeViewCategories->Selected();
  if (NodeKind(node) != K::wnSavedSearch) return;
  TQVCompanySavedSearch* saved = FindSavedSearch(GetTreeNodeXml(node).GetAttribute("companysavedsearchid"));
  if (!saved) return;
  if (!Confirmed(Format(CommandsText(SPromptDeleteSavedSearch), {saved->GetName().GetText()}))) return;
  // A saved search is deleted by an update that carries the deleted mark. The node is removed
  // after the update, so it stays in the tree when the service refuses.
  saved->GetIsDeleted().SetAsBoolean(true);
  UpdateDataObject(*GQuarnelServer, *saved);
  TTreeView::TForcedChange forced(TreeViewCategories);
  node->Delete();
}

// ---- Exports ---------------------------------------------------------------------------------------

std::string TFrameCompaniesAndUsers::SelectionXml() {
  // Users are exported as they stand in the list. Companies are loaded first, so the export has
  // their full data, and folder rows are skipped. With the tree in focus, or nothing to export,
  // the text is empty and the callers open no export.
  std::vector<TXMLNode> elements;
  if (FFocus == TWorkspaceFocus::wfUsers) {
    for (int index : ListViewUsers->SelectedIndexes()) elements.push_back(GetListItemXml(ListViewUsers->Items(index)));
    return elements.empty() ? std::string() : SelectionExportXml(true, elements);
  }
  if (FFocus != TWorkspaceFocus::wfList) return {};
  for (int row : SelectedRows()) {
    if (!FRows->IsCompanyRow(row)) continue;
    LoadCompanyRow(row, false);
    elements.push_back(FRows->RowXml(row));
  }
  return elements.empty() ? std::string() : SelectionExportXml(false, elements);
}

void TFrameCompaniesAndUsers::ExportToXml() {
  const std::string text = SelectionXml();
  if (!text.empty()) ExportXmlToFile(LoadXML(text), GXslRootFolder + "export/CompanyXML.xsl", 0);
}

void TFrameCompaniesAndUsers::ExportUserCsv() {
  if (FFocus != TWorkspaceFocus::wfUsers) return;
  const std::string text = SelectionXml();
  if (!text.empty()) ExportXmlToFile(LoadXML(text), GXslRootFolder + "export/UserCSV.xsl", 1);
}

void TFrameCompaniesAndUsers::ExportCompanyCsv(bool selected) {
  std::vector<std::string> ids;
  // With selected false the id list stays empty, and that is how the command for all companies
  // asks. Folders in the selection give no id.
  if (selected)
    for (const TXMLNode& company : SelectedCompanyElements()) ids.push_back(company.GetAttribute("companyid"));
  TFileDialogRequest request;
  request.Save = true;
  request.Filter = CommandsText(SExportFilter);
  request.DefaultExt = "csv";
  request.FileName = "companies";
  request.OverwritePrompt = true;
  if (!QuarnelPrompt().PromptForFileName(request) || request.FileName.empty()) return;
  {
    // The block ends the hourglass before the question about opening the file. The wait window is
    // not tied to the block, so it is hidden both after success and in the handler, which passes
    // the exception on.
    THourglass hourglass;
    ShowWaitForm(CommandsText(SWaitCaption), CommandsText(SWaitDownloading), false, 5);
    try {
      std::unique_ptr<TQVCompanyComparison> comparison = TQVCompanyComparison::Create();
      comparison->GetCompanyIDs().SetAsString(CommaList(ids));
      RequestDataObject(*GQuarnelServer, *comparison);
      if (!FFieldDefinitions) {
        FFieldDefinitions = TQVSchemaFieldDefinitions::Create();
        FFieldDefinitions->GetSchemaTypeID().SetAsInteger(1);
        RequestDataObject(*GQuarnelServer, *FFieldDefinitions);
      }
      comparison->ExportToCsv(request.FileName, *FFieldDefinitions);
    } catch (...) {
      HideWaitForm();
      throw;
    }
    HideWaitForm();
  }
  if (MessageDlg(CommandsText(SPromptLaunchFile), TMsgDlgType::mtConfirmation, mbYesNo) == mrYes) ShellOpen(request.FileName);
}

// ---- Merging and comparing -------------------------------------------------------------------------

void TFrameCompaniesAndUsers::MergeSelectedCompany() {
  const std::vector<int> rows = SelectedRows();
  if (rows.size() != 1 || rows[0] >= FRows->Count() || !FRows->IsCompanyRow(rows[0])) return;
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to the service.");
  std::unique_ptr<TQVMergeCompanies> merge = TQVMergeCompanies::Create();
  // The selected company is the one that disappears; the company that remains is picked in the
  // dialog.
  FillMergeCompany(merge->GetSlaveCompany(), FRows->RowXml(rows[0]));
  TFormQVMergeCompanies form(this);
  // Sent before the dialog closes, so that a failed send keeps the picked company.
  bool sent = false;
  form.OnSave = [&merge, &sent] {
    merge->SetModified(true);
    UpdateDataObject(*GQuarnelServer, *merge);
    // Set after the update has returned, so an exception from the send leaves it false and the
    // lists are not asked for again.
    sent = true;
  };
  form.Execute(*merge);
  // The service's exceptions are shown however the dialog ended.
  TQVExceptionList& exceptions = merge->GetExceptions().GetExceptionList();
  for (int i = 0; i < exceptions.Count(); ++i) {
    TFormQVExceptions dialog(this);
    dialog.Execute(::Translate(NsMergeCompanies, SMergeExceptionCaption), exceptions.GetItem(i));
  }
  // A cancelled merge, or one that the service answered with exceptions, ends here: the folders
  // keep their pages as they are.
  if (!sent || exceptions.Count() > 0) return;
  // Every folder may have held the company that went: each is asked for again when shown.
  if (FRootCategoryXml)
    for (const TXMLNode& folder : FRootCategoryXml.SelectNodes(".//qn:companycategory")) folder.SetAttribute("received", "false");
  ActionRefreshExecute();
  if (TClassTreeNode root = FClassification->RootNode()) {
    TTreeNode* rootNode = TTreeViewClassificationTree::N(root);
    for (int i = 0; i < rootNode->Count(); ++i) {
      TTreeNode* classNode = rootNode->Item(i);
      // Classification categories keep their companies in documents of their own, which the loop
      // over the root element does not reach. Those that already hold a document are asked for
      // again; the others are passed over.
      for (int j = 0; j < classNode->Count(); ++j)
        if (GetTreeNodeXml(classNode->Item(j))) RefreshNode(classNode->Item(j), true, false);
    }
  }
}

void TFrameCompaniesAndUsers::CompareSelectedCompanies() {
  std::vector<std::string> ids;
  for (int row : SelectedRows())
    if (row < FRows->Count() && !FRows->IsPlaceholder(row)) ids.push_back(FRows->RowXml(row).GetAttribute("companyid"));
  if (ids.empty()) return;
  // The limit itself is allowed: 20 companies are compared, 21 bring up the message and no window.
  if (static_cast<int>(ids.size()) > MaxComparedCompanies) {
    MessageDlg(TooManyCompaniesToCompareText(), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
    return;
  }
  if (!FFieldDefinitions && GQuarnelServer) {
    FFieldDefinitions = TQVSchemaFieldDefinitions::Create();
    FFieldDefinitions->GetSchemaTypeID().SetAsInteger(1);
    RequestDataObject(*GQuarnelServer, *FFieldDefinitions);
  }
  TFormQVCompanyCompare form(this, CompareBrowserFactory);
  form.Execute(ComparisonIdList(ids), FFieldDefinitions.get());
}

void TFrameCompaniesAndUsers::OpenProfileEditor(const std::string& companyProfileId, bool review) {
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to the service.");
  const TXMLNode document = GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(CompanyProfileRequest(companyProfileId)));
  if (!document) throw EQuarnelError("The service returned no profile.");
  EnsureQnSelection(document);
  TFormCompanyProfileEditor editor(this, CompareBrowserFactory);
  // Review opens the editor with 2 and viewing with 0. The right for reviewing is not tested here,
  // so the caller has to decide it, as the dashboard link does with 1406.
  editor.Execute(document, review ? 2 : 0);
}

// ---- Dashboard -------------------------------------------------------------------------------------

TTreeNode* TFrameCompaniesAndUsers::DashboardNode() const {
  // The node is recognised by its picture among the top-level nodes, the same mark that NodeKind
  // uses. Null when the tree shows no dashboard.
  for (int i = 0; i < TreeViewCategories->TopLevelCount(); ++i)
    if (TreeViewCategories->TopLevelNode(i)->ImageIndex() == wiDashboard) return TreeViewCategories->TopLevelNode(i);
  return nullptr;
}

void TFrameCompaniesAndUsers::ShowDashboardPage() {
  if (!GQuarnelServer) return;
  // A new object is requested at each display, so the page shows current figures; the transformer
  // is made once and kept.
  FDashboard = TQVSupplierManagementDashboard::Create();
  RequestDataObject(*GQuarnelServer, *FDashboard);
  if (!FDashboardTransformer) FDashboardTransformer = std::make_unique<TQVDataObjectWebBrowserTransformer>(SDashboardStyleSheet);
  PageControlRight->setCurrentWidget(TabSheetDashboard);
  // Without a browser the page is still transformed, so DashboardHtml gives its text in both
  // cases.
  if (WebBrowserDashboard)
    FDashboardHtml = FDashboardTransformer->Display(FDashboard.get(), *WebBrowserDashboard);
  else
    FDashboardHtml = FDashboardTransformer->TransformToHTML(FDashboard.get());
}

// Selects the saved search with this id, as a click on its node would. An id that is not in the
// folder, or a tree without that folder, leaves the selection unchanged.
void TFrameCompaniesAndUsers::NavigateToSavedSearch(const std::string& id) {
  TTreeNode* folder = SavedSearchesNode();
  if (!folder) return;
  for (int i = 0; i < folder->Count(); ++i)
    if (GetTreeNodeXml(folder->Item(i)).GetAttribute("companysavedsearchid") == id) {
      TreeViewCategories->SetSelected(folder->Item(i));
      return;
    }
}
