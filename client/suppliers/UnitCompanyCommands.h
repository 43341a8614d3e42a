#pragma once
// The company, user and category-folder commands of the companies-and-users workspace without
// widgets: their enable rules, the requests they send and the mirroring of the answers in the
// XML the tree nodes and list rows hold.

#include <functional>
#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

inline constexpr const char* SCaptionNewCategory = "_CCaptionNewCategory|New Category";
inline constexpr const char* SErrorHasChildren =
    "_CErrorHasChildren|This category cannot be deleted because it contains other categories.  To delete this "
    "category, you must first delete all of its sub-categories.";
inline constexpr const char* SErrorMayNotEditCompany =
    "_CErrorCannotEditCompany|You do not have permission to edit this company.";
inline constexpr const char* SErrorCannotDeleteSelf = "_CErrorCannotDeleteSelf|Sorry, you cannot delete yourself!";
inline constexpr const char* SPromptDeleteCompany =
    "_CPromptDeleteCompany|WARNING: Deleting the company \"%s\" will completely remove ALL record of it in the "
    "database.  Are you sure you want to delete it?";
inline constexpr const char* SPromptDeleteUser =
    "_CPromptDeleteUser|WARNING: Deleting the user \"%s\" will completely remove ALL record of it in the "
    "database.  Are you sure you want to delete it?";
inline constexpr const char* SPromptDeleteSavedSearch = "_CPromptDelete|Are you sure you want to delete the saved search \"%s\"?  ";
inline constexpr const char* SPromptMoveToRoot =
    "_CPrompt|Moving a company to the root branch removes the company from all category folders. Do you want to "
    "continue?";
inline constexpr const char* SErrorPasteIntoItself =
    "_CErrorPasteIntoItself|A category cannot be pasted into itself or into one of its sub-categories.";
inline constexpr const char* SExportFilter = "_CExportFilter|CSV Files (*.csv)|*.csv|All Files (*.*)|*.*";
inline constexpr const char* SPromptLaunchFile = "_CPromptLaunchFile|Would you like to launch this file now?";
inline constexpr const char* SReasonUserWizard = "_CReasonUserWizard|Needs the user wizard, which is not installed.";
inline constexpr const char* SReasonAuditLog = "_CReasonAuditLog|Needs the audit log window, which is not installed.";
inline constexpr const char* SReasonPermissions = "_CReasonPermissions|Needs the permissions editor, which is not installed.";
inline constexpr const char* SReasonEmail = "_CReasonEmail|Needs the e-mail composer, which is not installed.";

// ---- Enable rules ------------------------------------------------------------------------------

enum class TWorkspaceFocus { wfNone, wfList, wfUsers, wfTree };

enum class TWorkspaceNodeKind {
  wnNone,
  wnRootCategory,
  wnFolder,
  wnSearchResults,
  wnSavedSearches,
  wnSavedSearch,
  wnDashboard,
  wnClassRoot,       // the classification root
  wnClass,           // a class of the classification
  wnClassCategory,   // a category of the classification
};
bool IsClassificationKind(TWorkspaceNodeKind kind);
bool IsFolderKind(TWorkspaceNodeKind kind);

struct TWorkspaceState {
  TWorkspaceFocus Focus = TWorkspaceFocus::wfNone;
  TWorkspaceNodeKind Node = TWorkspaceNodeKind::wnNone;
  int Mode = 0;
  int SelectedRows = 0;              // real rows, placeholders not counted
  bool FirstSelectedIsCompany = false;
  bool AnySelectedCompany = false;
  bool EverySelectedIsEnabledCompany = false;
  int SelectedCompanies = 0;
  bool SingleSelectedIsCategory = false;
  int SelectedUsers = 0;
  bool CanEditSelection = false;
  bool CanGrantSelectedUser = false;
  bool ClipboardEmpty = true;
  bool Sponsors = false;
  bool Bidders = false;
  std::function<bool(int permission)> HasPermission;
};

struct TWorkspaceEnables {
  bool NewCategory = false, Rename = false, Cut = false, Copy = false, Paste = false, RemoveFromCategory = false;
  bool NewCompany = false, NewUser = false, EditProperties = false, DeleteOptions = false;
  bool DeleteFromDatabase = false, DeleteSavedSearch = false, MergeCompanies = false, CompareCompanies = false;
  bool AssignProfile = false, EmailUsers = false, ExportSelectedCompanyCSV = false, ExportUserCSV = false;
  bool ExportToXML = false, ToggleInactive = false, ViewAuditLog = false, ViewUserActivityAuditLog = false;
  bool PermissionsAndRoles = false, ProfileAdministration = false, SupplierNetwork = false;
};
TWorkspaceEnables WorkspaceEnables(const TWorkspaceState& state);

// ---- Drag and drop -----------------------------------------------------------------------------

// Where a drag over the tree may end. Target and dragged folders are given by kind; the
// ancestry questions are answered by the caller.
struct TDragFromList {
  TWorkspaceNodeKind Target = TWorkspaceNodeKind::wnNone;
  bool TargetIsSelectedNode = false;
  TWorkspaceNodeKind Selected = TWorkspaceNodeKind::wnNone;
  // A selected category row would be dropped on its own folder node or below it.
  bool FolderRowOntoItself = false;
};
bool AcceptsDragFromList(const TDragFromList& drag);

struct TDragFromTree {
  TWorkspaceNodeKind Target = TWorkspaceNodeKind::wnNone;
  TWorkspaceNodeKind Dragged = TWorkspaceNodeKind::wnNone;
  bool SameNode = false;
  bool TargetBelowDragged = false;
  bool TargetIsParent = false;
};
bool AcceptsDragFromTree(const TDragFromTree& drag);

struct TDropMenu {
  bool Move = false;
  bool Copy = false;
};
// From the company list: the kinds of the selected node and of the drop target, and whether
// every selected row is a company row.
TDropMenu DropMenuFromList(TWorkspaceNodeKind selected, TWorkspaceNodeKind target, bool allCompanyRows);
TDropMenu DropMenuFromTree();

// ---- Category folders --------------------------------------------------------------------------

// A new qn:companycategory first among the parent's children, with parentid and the name.
TXMLNode AddNewCategoryElement(const TXMLNode& parent, const std::string& parentId, const std::string& name);
// The folder as sent to create (no categoryid) or rename (with one): its own attributes.
std::string CategorySaveRequest(const TXMLNode& element);
// Replaces the element in its parent by the answer's root; returns the element now in place.
TXMLNode ApplyCategorySaveReply(const TXMLNode& element, const TXMLNode& replyRoot);
// Raises the sub-folder message when the folder has sub-folders.
void CheckCategoryDeletable(const TXMLNode& element);
std::string DeleteCategoryRequest(const std::string& categoryId, const std::string& caption);

// ---- Clipboard, remove, paste ------------------------------------------------------------------

std::string CopyText(const std::string& categoryId, const std::vector<TXMLNode>& elements);

// <qn:classifycompanies subdomaincategoryid> or <qn:categorize categoryid> with one
// qn:removecompany per company element.
std::string RemoveFromCategoryRequest(bool classification, const std::string& id, const std::vector<TXMLNode>& companies);
// For each company (in order): whether the answer removed it. Answer child i answers company i;
// companies past the answer's end stay. A company answered categorized="false" moves into the
// root category's element, the others are detached.
std::vector<bool> ApplyRemoveReply(const std::vector<TXMLNode>& companies, const TXMLNode& replyRoot,
                                   const TXMLNode& rootCategory);

// True when a copied folder is the target element or one of its ancestors.
bool PasteWouldNestFolderInItself(const TXMLNode& clipboardRoot, const TXMLNode& targetElement);
// The request of a paste. classesXml is the qn:subdomainclasses text for a classification
// category; empty for a folder, which sends categoryId.
std::string PasteRequest(const TXMLNode& clipboardRoot, const std::string& categoryId, const std::string& classesXml);
struct TPasteOutcome {
  int CompaniesAdded = 0;
  int FoldersMoved = 0;
};
// Answer child i answers request child i (the companies and folders of the clipboard, in order);
// the shorter list ends the walk and an id naming no copied element moves nothing.
TPasteOutcome ApplyPasteReply(const TXMLNode& clipboardRoot, const TXMLNode& replyRoot, const TXMLNode& receiving,
                              const TXMLNode& rootCategory, bool classification);
std::string UncategorizeRequest(const std::string& clipboardText);

// ---- Deletes -----------------------------------------------------------------------------------

std::string DeleteCompanyRequest(const std::string& companyId);
std::string DeleteUserRequest(const std::string& userId);

struct TDeleteRow {
  TXMLNode Element;
  bool IsCompany = false;
  bool IsCategory = false;
  std::string Caption;
};
// The rows to delete, in row order, or none when a confirmation was cancelled or a selected row
// is neither a company nor a folder. Raises before asking when the own company is selected, and
// the sub-folder message for a folder with sub-folders.
std::vector<int> PlanCompanyListDelete(const std::vector<TDeleteRow>& rows, const std::string& ownCompanyId,
                                       const std::function<bool(const std::string& caption)>& confirm);
// Raises when the own user is among the selected.
void CheckUsersDeletable(const std::vector<TXMLNode>& users, const std::string& ownUserId);

// ---- Exports -----------------------------------------------------------------------------------

// <qn:users> or <qn:companies> with deep copies of the elements.
std::string SelectionExportXml(bool users, const std::vector<TXMLNode>& elements);
std::string CommaList(const std::vector<std::string>& ids);

// ---- Dashboard links ---------------------------------------------------------------------------

// The integer value of a link parameter; raises for anything else.
long long DashboardLinkId(const std::string& text);

// ---- E-mail ------------------------------------------------------------------------------------

// A new qn:email of the template type with every user that has an address as blind copy
// (userid, firstname, lastname and companyname copied on); users without one are skipped.
TXMLNode EmailToUsers(int templateType, const std::vector<TXMLNode>& users);
