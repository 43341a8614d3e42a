#pragma once
// The supplier database workspace: the category tree (folders, the classification, search
// results and saved searches) on the left, the company list above the users list on the right,
// the search panel below them, and the menu bar and tool bar with the company, user and category
// commands. The main window hosts it in browse mode; the picker hosts it in a selection mode.
// The rules that need no widget are in UnitCompaniesAndUsersRules.h.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/suppliers/UnitCompaniesAndUsersRules.h"
#include "client/suppliers/UnitCompanyCommands.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitQuarnelFrame.h"
#include "platform/xml/XmlDom.h"

class IWebBrowser;
class QLabel;
class QLineEdit;
class TQVDataObjectWebBrowserTransformer;
class TQVSupplierManagementDashboard;
class TFunctionWebBrowserActionList;
class TWebBrowserLinkExecutor;
class QStackedWidget;
class TAction;
class TActionList;
class TButton;
class TClassificationTreeViewHandler;
class TComboBox;
class TDockablePanel;
class TDockSite;
class TFrameQVCompanySearchGrid;
class TMainMenu;
class TMenuItem;
class TPageControl;
class TPanel;
class TPopupMenu;
class TQVCompanySavedSearch;
class TQVCompanySavedSearches;
class TQVCompanySearch;
class TQVSchemaFieldDefinitions;
class TQVImportCompanies;
class TQVSchemas;
class TQVUsers;
class TTabSheet;
class TToolBar;
class TTreeNode;
class TTreeView;
class TTreeViewClassificationTree;

inline constexpr int CompaniesAndUsersHelpContext = 3100;
inline constexpr const char* SViewInactive = "_CViewInactive|Show All &Inactive";
inline constexpr const char* SHideInactive = "_CHideInactive|Hide All &Inactive";
inline constexpr const char* SCaptionListViewCompaniesName = "_CCaptionListViewCompaniesName|Name";
inline constexpr const char* SCaptionListViewCompaniesCategory = "_CCaptionListViewCompaniesCategory|Category";
inline constexpr const char* SReasonLaterCompanyCommand =
    "_CReasonLaterCompanyCommand|Not available yet in this installation.";

// The company list: while the user holds the scroll thumb, a page that arrives stops the list
// from following the thumb until it is released.
class TListViewCompanies : public TListView {
  Q_OBJECT

public:
  explicit TListViewCompanies(QWidget* parent);
  void NotePageLoaded();
  bool PageLoaded() const { return FPageLoaded; }
  bool ScrollingAllowed() const { return FScrollingAllowed; }

  std::function<void(TListViewCompanies* sender)> OnResize;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  bool FPageLoaded = false;
  bool FScrollingAllowed = true;
};

class TFrameCompaniesAndUsers : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameCompaniesAndUsers(QWidget* parent = nullptr);
  ~TFrameCompaniesAndUsers() override;

  // Sets the mode; the first call loads the tree; every call applies layout and permissions.
  void Initialize(int mode);
  // The picked elements (see PickerSelectionXml).
  void GetSelectionXml(std::string& text);
  void FocusTree();

  int Mode() const { return FMode; }
  bool ShowDashboard = false;
  std::function<void(TFrameCompaniesAndUsers* sender)> OnOK;
  std::function<void(TFrameCompaniesAndUsers* sender)> OnCancel;

  // Operations of the frame.
  void RefreshNode(TTreeNode* node, bool force, bool nextPage);
  void FillCompanyList(bool rebuild);
  // True when it asked the service.
  bool LoadCompanyRow(int row, bool force);
  void FillUsersList();
  TListItem* AddUserItem(const TXMLNode& user);
  void UpdateSelectionFlags();
  bool CanEditSelection() const;
  void BuildCategoryChildren(TTreeNode* node);
  void SyncCategoryChildren(TTreeNode* node);
  TTreeNode* RootCategoryNode() const;
  bool IsRootCategory(const TTreeNode* node) const;
  TXMLNode GetRowXml(int row) const;
  void SetRowXml(int row, const TXMLNode& element);
  void DeleteRow(int row);
  void InvalidateParentPages(TTreeNode* node);
  TTreeNode* SearchResultsNode(bool create);
  TTreeNode* SavedSearchesNode() const;

  TCompanyRows& Rows() const { return *FRows; }
  bool AllPagesLoaded() const { return FAllPagesLoaded; }
  bool ShowInactive() const { return FShowInactive; }
  const TXMLNode& RootCategoryXml() const { return FRootCategoryXml; }
  TClassificationTreeViewHandler& Classification() const { return *FClassification; }
  std::vector<int> SelectedRows() const;

  // Controls by role.
  TDockSite* DockSite = nullptr;
  TMainMenu* ToolbarMainMenu = nullptr;
  TToolBar* Toolbar = nullptr;
  TDockablePanel* PanelCategories = nullptr;
  TTreeView* TreeViewCategories = nullptr;
  QStackedWidget* PageControlRight = nullptr;
  QWidget* TabSheetDashboard = nullptr;
  QWidget* TabSheetCompanies = nullptr;
  TPanel* PanelCompanies = nullptr;
  TListViewCompanies* ListViewCompanies = nullptr;
  TListView* ListViewUsers = nullptr;
  TDockablePanel* PanelSearch = nullptr;
  TPageControl* PageControlSearch = nullptr;
  TTabSheet* TabSheetUsers = nullptr;
  TTabSheet* TabSheetCompanySearch = nullptr;
  QLineEdit* EditCompanyName = nullptr;
  QLineEdit* EditFirstName = nullptr;
  QLineEdit* EditLastName = nullptr;
  QLineEdit* EditKeywords = nullptr;
  TComboBox* ComboBoxPermissionRole = nullptr;
  QLineEdit* EditUsername = nullptr;
  TButton* ButtonSearch = nullptr;
  TButton* ButtonClearSearchResults = nullptr;
  TFrameQVCompanySearchGrid* FrameCompanySearchGrid = nullptr;
  TPanel* PanelButtons = nullptr;
  TButton* ButtonOK = nullptr;
  TButton* ButtonCancel = nullptr;
  // Beside OK: why OK took nothing, shown only then.
  QLabel* LabelPickerReason = nullptr;
  TMenuItem* ButtonShowXML = nullptr;
  TPopupMenu* PopupMenuCompanies = nullptr;
  TPopupMenu* PopupMenuUsers = nullptr;
  TPopupMenu* PopupMenuCategories = nullptr;
  TPopupMenu* PopupMenuDragDrop = nullptr;

  TActionList* ActionList = nullptr;
  // Built here.
  TAction* ActionRefresh = nullptr;
  TAction* ActionDisplaySearch = nullptr;
  TAction* ActionDisplayCategories = nullptr;
  TAction* ActionToggleInactive = nullptr;
  TAction* ActionHelpContents = nullptr;
  TAction* ActionExit = nullptr;
  TAction* ActionShowXML = nullptr;
  TAction* ActionOK = nullptr;
  TAction* ActionCancel = nullptr;
  // Shown, off until their windows come.
  TAction* ActionNewCategory = nullptr;
  TAction* ActionNewCompany = nullptr;
  TAction* ActionNewUser = nullptr;
  TAction* ActionImportUsers = nullptr;
  TAction* ActionSupplierNetwork = nullptr;
  TAction* ActionCut = nullptr;
  TAction* ActionCopy = nullptr;
  TAction* ActionPaste = nullptr;
  TAction* ActionDeleteOptions = nullptr;
  TAction* ActionRemoveFromCategory = nullptr;
  TAction* ActionDeleteFromDatabase = nullptr;
  TAction* ActionDeleteSavedSearch = nullptr;
  TAction* ActionMergeCompanies = nullptr;
  TAction* ActionRename = nullptr;
  TAction* ActionEditProperties = nullptr;
  TAction* ActionAssignProfile = nullptr;
  TAction* ActionEmailUsers = nullptr;
  TAction* ActionEmailUserName = nullptr;
  TAction* ActionExport = nullptr;
  TAction* ActionExportAllCompanyCSV = nullptr;
  TAction* ActionExportSelectedCompanyCSV = nullptr;
  TAction* ActionExportUserCSV = nullptr;
  TAction* ActionExportToXML = nullptr;
  TAction* ActionCompareCompanies = nullptr;
  TAction* ActionViewAuditLog = nullptr;
  TAction* ActionViewUserActivityAuditLog = nullptr;
  TAction* ActionPermissionsAndRoles = nullptr;
  TAction* ActionProfileAdministration = nullptr;
  TAction* ActionMoveDraggedItems = nullptr;
  TAction* ActionCopyDraggedItems = nullptr;

  // ---- Company, user and folder commands ----
  TWorkspaceNodeKind NodeKind(const TTreeNode* node) const;
  TWorkspaceState CommandState() const;
  // The control the commands act on; kept from the last focused of tree and lists.
  void SetCommandFocus(TWorkspaceFocus focus) { FFocus = focus; }
  TWorkspaceFocus CommandFocus() const { return FFocus; }
  const std::string& ClipboardText() const { return FClipboard; }
  void NewCategory();
  // The user wizard for a new user of the selected company, or for the selected user.
  void NewUser();
  void EditSelectedUser();
  // The company management dialog for the company (empty id: a new one); after OK the pending
  // attachment files are uploaded and the company saved. False when cancelled; the saved
  // company's element otherwise.
  bool EditCompany(const std::string& companyId, TXMLNode& element);
  void EditSelectedCompany();
  void NewCompany();
  void RenameCategoryNode(TTreeNode* node, const std::string& name);
  void RenameCategoryRow(int row, const std::string& name);
  void CopySelection(std::string& text);
  void RemoveFromCategory();
  void CutSelection();
  void PasteInto(TTreeNode* target, const std::string& text);
  bool DeleteCategory(int row, bool send);
  void DeleteFromDatabase();
  void DeleteSavedSearch();
  void MoveToRoot();
  // A drop on the tree: from the company list (draggedNode null) or a dragged tree node. Sets
  // the drop menu's items and opens it at the point, unless noMenu.
  void DropOn(TTreeNode* target, TTreeNode* draggedNode, bool noMenu = false);
  // Whether a drag from source (the company list or the tree itself) may end on target.
  bool AcceptsDropOn(const QObject* source, TTreeNode* target) const;
  void MoveDraggedItems();
  void CopyDraggedItems();
  std::string SelectionXml();
  void ExportToXml();
  void ExportUserCsv();
  void ExportCompanyCsv(bool selected);
  // The merge dialog for the selected company row (the one that goes), then the merge sent and
  // the lists asked for again; the service's exceptions are shown either way.
  void MergeSelectedCompany();
  // The comparison window for the selected rows (at most 20).
  void CompareSelectedCompanies();
  // The service's profile editor on one profile: review mode needs 1406, else view mode.
  void OpenProfileEditor(const std::string& companyProfileId, bool review);
  // The browsers of the comparison window and the profile editor (tests hand in headless ones).
  TFrameBrowserFactory CompareBrowserFactory;
  TTreeNode* DashboardNode() const;
  // The dashboard page's browser; tests hand in a headless one before Initialize.
  TFrameBrowserFactory DashboardBrowserFactory;
  // The browsers of the company management dialog (tests hand in headless ones).
  TFrameBrowserFactory CompanyBrowserFactory;
  IWebBrowser* WebBrowserDashboard = nullptr;
  const std::string& DashboardHtml() const { return FDashboardHtml; }
  void ShowDashboardPage();
  void NavigateToSavedSearch(const std::string& id);

  // ---- Import (UnitFrameCompaniesAndUsersImport.cpp) ----
  // Uploads the batch in slices of ten; the duplicates the service reports go through "Duplicate
  // Users" (interactive) or are left to their existing users. Sets userids of both lists; true
  // when a company was imported.
  static bool ImportCompanies(const TQVImportCompanies& companies, TQVUsers& usersToUse, TQVUsers& duplicatedUsers,
                              bool interactive);
  // ImportCompanies, then the completion notice.
  static bool UploadImportedCompanies(const TQVImportCompanies& companies, bool interactive);
  // "&Import Companies and Users. . .".
  void ImportUsers();

  // The user search of the search panel.
  void ButtonSearchClick();
  void ButtonClearSearchResultsClick();
  TUserSearchFields UserSearchFields() const;

private:
  void BuildActions();
  void BuildMenus();
  void BuildSearchPanel();
  void LoadCategoryTree();
  void LoadSavedSearches();
  void FillRoleList();
  void PrepareCompanySearchGrid();
  TTreeNode* AddCategoryNode(TTreeNode* parent, const TXMLNode& element);
  TCompanyListSource SourceOf(TTreeNode* node) const;
  TXMLNode NodeXml(TTreeNode* node) const;
  void RunSavedSearch(TTreeNode* node);
  void BindSearchResults(const TXMLNode& element);
  void GridSearchExecuted(TQVCompanySearch& search);
  void GridSavedSearchCreated(TQVCompanySavedSearch& savedSearch);
  TQVCompanySavedSearch* FindSavedSearch(const std::string& id) const;
  TTreeNode* AddSavedSearchNode(TQVCompanySavedSearch& savedSearch);
  void TreeChange(TTreeNode* node);
  void TreeExpanding(TTreeNode* node);
  void CompanySelectionChanged();
  void CompanyDoubleClick();
  void UsersDoubleClick();
  void LayoutColumns();
  void BeforeRow(TVirtualListRow& row);
  void AfterRow(TVirtualListRow& row);
  void LoadNextPage();
  void UpdateSearchButtons();
  void ActionOKUpdate(TAction* action);
  void ActionRefreshExecute();
  void ActionToggleInactiveExecute();
  void ShowXml();
  TXMLNode SendAndParse(const std::string& request);

  void BuildCommands();
  void BuildImportCommands();
  // The supplier network window on the selected folder; the tree is refreshed after an import.
  void OpenSupplierNetwork();
  void WireDragAndEdit();
  void TreeNodeEdited(TTreeNode* node, std::string& text);
  void UpdateCommands();
  void SendCommand(const std::string& fragment, TXMLNode& answer);
  std::vector<TXMLNode> SelectedCompanyElements() const;
  TXMLNode ReceivingElement(TTreeNode* target) const;
  bool eventFilter(QObject* watched, QEvent* event) override;

  TWorkspaceFocus FFocus = TWorkspaceFocus::wfNone;
  std::string FClipboard;
  TTreeNode* FDropTarget = nullptr;
  TTreeNode* FDraggedNode = nullptr;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  std::unique_ptr<TQVSupplierManagementDashboard> FDashboard;
  std::unique_ptr<TQVDataObjectWebBrowserTransformer> FDashboardTransformer;
  std::unique_ptr<TFunctionWebBrowserActionList> FDashboardActions;
  std::unique_ptr<TWebBrowserLinkExecutor> FLinkExecutor;
  std::string FDashboardHtml;
  int FMode = wmBrowse;
  bool FFirstInitialization = true;
  bool FShowInactive = true;
  bool FAllPagesLoaded = true;
  int FFillNesting = 0;
  bool FTreeLoading = false;
  bool FExpanding = false;
  bool FPagePending = false;
  bool FSweepPending = false;
  bool FMayDrag = false;
  TSelectionFlags FSelectionFlags;
  bool FMayEditSponsors = false;
  bool FMayEditBidders = false;
  bool FMayAssignProfiles = false;
  TXMLNode FRootCategoryXml;
  TXMLNode FRoles;
  std::vector<TXMLNode> FRoleNodes;
  std::unique_ptr<TQVSchemaFieldDefinitions> FFieldDefinitions;
  bool FEditingCompany = false;
  std::unique_ptr<TQVSchemas> FSchemas;
  std::unique_ptr<TQVCompanySavedSearches> FSavedSearches;
  std::unique_ptr<TTreeViewClassificationTree> FClassificationTree;
  std::unique_ptr<TClassificationTreeViewHandler> FClassification;
  std::unique_ptr<TVirtualListViewCollection> FCollection;
  std::unique_ptr<TCompanyRows> FRows;
  // The OK rule loads the rows of one selection once (CheckPickerSelection, after the update).
  void CheckPickerSelection();
  // OK by a click or a double-click: the current selection's rows loaded first when they are not.
  void ExecutePickerOK();
  std::vector<int> FOKCheckedSelection;
  // Shows the reason beside OK (an empty text hides it).
  void ShowPickerReason(const std::string& text);
  // After a fill: the rows of the kept keys selected again and the focused one made current;
  // true when a chosen company or folder is no longer there.
  bool RestoreRowChoice(const std::vector<std::string>& keys, const std::string& currentKey, int fallbackIndex);
  bool FOKChecked = false;
  bool FOKCheckPosted = false;
  bool FOKFailed = false;
};
