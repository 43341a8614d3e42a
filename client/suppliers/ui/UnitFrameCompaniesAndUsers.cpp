/*
 * Builds and runs a frame that shows a tree of categories, classifications and searches beside a
 * list of companies and the users of the chosen one, either to browse or to pick from. Selecting a
 * tree node loads its XML element if needed (RefreshNode), and FillCompanyList then turns that
 * element into rows through FRows; selecting a row loads that company and lists its users. The XML
 * element attached to a node or row is the shared state: a reply replaces the element, and the
 * views are filled again from it. A node's image index doubles as its kind, so changing a picture
 * changes behaviour. Requests may not start inside another request's wait, which is why paging and
 * the picker's check post themselves with timers and retry. Initialize has to follow construction,
 * because it loads the tree and sets the mode.
 */
#include "client/suppliers/ui/UnitFrameCompaniesAndUsers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelSessionHelpers.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/shell/ui/UnitTarvixBrowserActions.h"
#include "client/suppliers/UnitClassificationTreeViewHandler.h"
#include "client/shell/UnitQVDataObjectWebBrowserTransformer.h"
#include "client/shell/UnitWebBrowserLinkExecutor.h"
#include "client/shell/ui/UnitQuarnelControlHelpers.h"
#include "client/suppliers/UnitQVCompany.h"
#include "platform/browser/IWebBrowser.h"
#include "client/suppliers/UnitQVCompanySearch.h"
#include "client/suppliers/ui/UnitFrameQVCompanySearchGrid.h"
#include "client/shell/ui/UnitTreeViewClassificationTree.h"
#include "client/suppliers/ui/UnitWorkspaceGuards.h"
#include "platform/rtl/MainLoop.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTreeView.h"

using workspace_guards::TCounter;
using workspace_guards::TFlag;

namespace {

// Namespace declaration pasted into the elements built here as text, so that their qn: prefix
// parses. It has no leading space, so the literal before it has to end with one, as in
// "<qn:companycategory ".
constexpr const char* QnNamespace = "xmlns:qn=\"quarnel-node-2.2\"";

// Disabled entries (isenabled "0") are drawn grey and italic.
class TDisabledRowDelegate : public QStyledItemDelegate {
public:
  TDisabledRowDelegate(QObject* parent, std::function<bool(int row)> isDisabled)
      : QStyledItemDelegate(parent), FIsDisabled(std::move(isDisabled)) {}

protected:
  // The base call comes first because it fills the font and palette from the model; changes made
  // before it would be overwritten. The Text colour alone is replaced, so a selected row still
  // draws with the palette's highlight colours.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (!FIsDisabled(index.row())) return;
    option->font.setItalic(true);
    option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Disabled, QPalette::Text));
  }

private:
  std::function<bool(int row)> FIsDisabled;
};

std::string FrameText(const char* literal) { return Translate("TFrameCompaniesAndUsers", literal); }

// Tells the kind of a node by its picture. A null node gives -1, so callers can pass Selected()
// without checking it first.
int NodeImage(const TTreeNode* node) { return node ? node->ImageIndex() : -1; }

// Sets both indexes, so that the picture does not change back when the node becomes selected or
// loses the selection.
void SetNodeImage(TTreeNode* node, int image) {
  node->SetImageIndex(image);
  node->SetSelectedIndex(image);
}

}  // namespace

// ---- TListViewCompanies -------------------------------------------------------------------------

TListViewCompanies::TListViewCompanies(QWidget* parent) : TListView(parent, "ListViewCompanies") {
  // Letting go of the slider undoes what NotePageLoaded set up while it was held: the list follows
  // the scroll bar again.
  connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
    FScrollingAllowed = true;
    FPageLoaded = false;
    verticalScrollBar()->setTracking(true);
  });
}

// A page that arrives while the user holds the slider makes the list longer under the thumb.
// Tracking is then switched off, so the view moves when the slider is released and not during the
// drag. Without a held slider the page is just noted.
void TListViewCompanies::NotePageLoaded() {
  FPageLoaded = true;
  if (!verticalScrollBar()->isSliderDown()) return;
  FScrollingAllowed = false;
  verticalScrollBar()->setTracking(false);
}

// ---- Creation -----------------------------------------------------------------------------------

TFrameCompaniesAndUsers::TFrameCompaniesAndUsers(QWidget* parent) : TQuarnelFrame(parent) {
  SetName("FrameCompaniesAndUsers");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // The actions have to exist before BuildMenus, which reads their names and attaches them to menu
  // items and tool buttons.
  BuildActions();
  ToolbarMainMenu = new TMainMenu(this, "ToolbarMainMenu");
  layout->setMenuBar(ToolbarMainMenu);
  DockSite = new TDockSite(this, "DockSite");
  layout->addWidget(DockSite, 1);
  Toolbar = new TToolBar(DockSite, "Toolbar", "Toolbar");
  DockSite->AddToolBar(Toolbar);

  PanelCategories = new TDockablePanel(DockSite, "PanelCategories", "Categories");
  TreeViewCategories = new TTreeView(PanelCategories, "TreeViewCategories");
  TreeViewCategories->setHeaderHidden(true);
  TreeViewCategories->setFrameShape(QFrame::NoFrame);
  TreeViewCategories->setEditTriggers(QAbstractItemView::NoEditTriggers);
  PanelCategories->SetClient(TreeViewCategories);
  DockSite->AddPanel(PanelCategories, Qt::LeftDockWidgetArea);
  DockSite->SetDockedWidth({PanelCategories}, 256);
  // The bottom left corner goes to the left dock area, so the category tree keeps the full height
  // and the search panel starts to the right of it.
  DockSite->setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);

  PageControlRight = new QStackedWidget(DockSite);
  PageControlRight->setObjectName("PageControlRight");
  TabSheetDashboard = new QWidget(PageControlRight);
  TabSheetDashboard->setObjectName("TabSheetDashboard");
  PageControlRight->addWidget(TabSheetDashboard);
  TabSheetCompanies = new QWidget(PageControlRight);
  TabSheetCompanies->setObjectName("TabSheetCompanies");
  auto* companiesLayout = new QVBoxLayout(TabSheetCompanies);
  companiesLayout->setContentsMargins(0, 0, 0, 0);
  auto* splitter = new QSplitter(Qt::Vertical, TabSheetCompanies);
  splitter->setObjectName("Splitter");
  PanelCompanies = new TPanel(splitter, "PanelCompanies");
  auto* panelLayout = new QVBoxLayout(PanelCompanies);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  ListViewCompanies = new TListViewCompanies(PanelCompanies);
  ListViewCompanies->setFrameShape(QFrame::NoFrame);
  ListViewCompanies->AddColumn(FrameText(SCaptionListViewCompaniesName), 437);
  // The category column starts with no width; LayoutColumns opens it while a search node is
  // selected.
  ListViewCompanies->AddColumn(FrameText(SCaptionListViewCompaniesCategory), 0);
  ListViewCompanies->SetViewStyle(TViewStyle::vsReport);
  ListViewCompanies->SetMultiSelect(true);
  ListViewCompanies->SetReadOnly(true);
  ListViewCompanies->header()->setSectionsClickable(false);
  panelLayout->addWidget(ListViewCompanies);
  ListViewUsers = new TListView(splitter, "ListViewUsers");
  ListViewUsers->AddColumn("Name", 130);
  ListViewUsers->AddColumn("Phone", 100);
  ListViewUsers->AddColumn("E-mail", 100);
  ListViewUsers->AddColumn("Notes", 507);
  ListViewUsers->SetViewStyle(TViewStyle::vsReport);
  ListViewUsers->SetMultiSelect(true);
  ListViewUsers->SetReadOnly(true);
  ListViewUsers->header()->setSectionsClickable(false);
  splitter->addWidget(PanelCompanies);
  splitter->addWidget(ListViewUsers);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  companiesLayout->addWidget(splitter);
  PageControlRight->addWidget(TabSheetCompanies);
  PageControlRight->setCurrentWidget(TabSheetCompanies);
  DockSite->SetClient(PageControlRight);

  PanelSearch = new TDockablePanel(DockSite, "PanelSearch", "Search");
  BuildSearchPanel();
  DockSite->AddPanel(PanelSearch, Qt::BottomDockWidgetArea);
  DockSite->resizeDocks({PanelSearch}, {236}, Qt::Vertical);

  PanelButtons = new TPanel(this, "PanelButtons");
  auto* buttons = new QHBoxLayout(PanelButtons);
  LabelPickerReason = new QLabel(PanelButtons);
  LabelPickerReason->setObjectName("LabelPickerReason");
  LabelPickerReason->setTextFormat(Qt::PlainText);
  LabelPickerReason->setVisible(false);
  buttons->addWidget(LabelPickerReason);
  buttons->addStretch(1);
  ButtonOK = new TButton(PanelButtons, "ButtonOK", "OK");
  // The click goes through ExecutePickerOK and not straight to ActionOK, because rows chosen just
  // before the click may still have to be loaded.
  ButtonOK->OnClick = [this](TButton*) { SafeCall(this, [this] { ExecutePickerOK(); }); };
  ButtonOK->SetDefault(true);
  ButtonCancel = new TButton(PanelButtons, "ButtonCancel", "Cancel");
  ButtonCancel->OnClick = [this](TButton*) { SafeCall(this, [this] { ActionCancel->Execute(); }); };
  buttons->addWidget(ButtonOK);
  buttons->addWidget(ButtonCancel);
  buttons->addStretch(1);
  layout->addWidget(PanelButtons);
  PanelButtons->setVisible(false);

  BuildMenus();

  // The row collection behind the company list, with the paging callbacks.
  FCollection = std::make_unique<TVirtualListViewCollection>(ListViewCompanies);
  // FRows works on the collection by reference, so it is created after it, and the destructor
  // releases it first.
  FRows = std::make_unique<TCompanyRows>(*FCollection);
  FCollection->SetOnBeforeItemData([this](TVirtualListViewCollection&, TVirtualListRow& row) { BeforeRow(row); });
  FCollection->SetOnAfterItemData([this](TVirtualListViewCollection&, TVirtualListRow& row) { AfterRow(row); });
  // The range check has to stand first, as the two calls after it look up the row by number.
  // Placeholders are skipped before their XML is asked for.
  ListViewCompanies->setItemDelegate(new TDisabledRowDelegate(ListViewCompanies, [this](int row) {
    return row < FRows->Count() && !FRows->IsPlaceholder(row) && FRows->RowXml(row).GetAttribute("isenabled") == "0";
  }));
  // The four columns show the caption and subitems 0 to 2, so subitem 3 is not on screen. It
  // carries the mark that UserRowOf supplies, where "0" draws the user as disabled.
  ListViewUsers->setItemDelegate(new TDisabledRowDelegate(ListViewUsers, [this](int row) {
    const TListItem* item = ListViewUsers->Items(row);
    return item && item->SubItem(3) == "0";
  }));

  // The wrapper and the handler work on the same tree view that holds the company categories. Code
  // that gets a node therefore has to ask IsOwnNode first to know which of the two it belongs to.
  FClassificationTree = std::make_unique<TTreeViewClassificationTree>(*TreeViewCategories, wiClassificationBase);
  FClassification = std::make_unique<TClassificationTreeViewHandler>(*FClassificationTree, false, wiClassificationBase);

  FillRoleList();

  // Events.
  TreeViewCategories->OnChange = [this](TTreeView*, TTreeNode* node) { SafeCall(this, [&] { TreeChange(node); }); };
  // Runs before the selection moves, so Selected() is still the node being left. A collapsed
  // folder gets its closed picture back, while an expanded one stays open until OnCollapsed closes
  // it.
  TreeViewCategories->OnChanging = [this](TTreeView*, TTreeNode*, bool&) {
    TTreeNode* leaving = TreeViewCategories->Selected();
    if (leaving && !leaving->Expanded() && NodeImage(leaving) == wiFolderOpen) SetNodeImage(leaving, wiFolderClosed);
  };
  TreeViewCategories->OnExpanding = [this](TTreeView*, TTreeNode* node, bool&) {
    SafeCall(this, [&] { TreeExpanding(node); });
  };
  TreeViewCategories->OnCollapsed = [this](TTreeView*, TTreeNode* node) {
    if (NodeImage(node) == wiFolderOpen) SetNodeImage(node, wiFolderClosed);
  };
  TreeViewCategories->setContextMenuPolicy(Qt::CustomContextMenu);
  // A right click selects the node under the pointer first and then updates the actions, so the
  // menu shows what applies to that node and not to the one selected before. Empty space opens no
  // menu.
  connect(TreeViewCategories, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    TTreeNode* node = TTreeView::NodeOf(TreeViewCategories->itemAt(at));
    if (!node) return;
    TreeViewCategories->SetSelected(node);
    ActionList->UpdateActions();
    PopupMenuCategories->popup(TreeViewCategories->viewport()->mapToGlobal(at));
  });
  // This connects to the selection model the view has at this moment. Giving the view another
  // model later would bring a new selection model, and this connection would no longer fire for
  // it.
  connect(ListViewCompanies->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { SafeCall(this, [this] { CompanySelectionChanged(); }); });
  ListViewCompanies->OnDblClick = [this](TListView*) { SafeCall(this, [this] { CompanyDoubleClick(); }); };
  ListViewUsers->OnDblClick = [this](TListView*) { SafeCall(this, [this] { UsersDoubleClick(); }); };
  ListViewCompanies->SetPopupMenu(PopupMenuCompanies);
  ListViewCompanies->OnResize = [this](TListViewCompanies*) { LayoutColumns(); };
  ListViewUsers->SetPopupMenu(PopupMenuUsers);
  BuildCommands();
}

// The order matters. The link executor goes first, because it holds a plain pointer to the
// dashboard's action list. The tree and resize handlers are detached next, since clearing the
// nodes could call them and they reach into FRows. The classification handler is released before
// the nodes it works on are cleared, and FRows before the collection it refers to.
TFrameCompaniesAndUsers::~TFrameCompaniesAndUsers() {
  FLinkExecutor.reset();
  TreeViewCategories->OnChange = nullptr;
  TreeViewCategories->OnChanging = nullptr;
  TreeViewCategories->OnExpanding = nullptr;
  ListViewCompanies->OnResize = nullptr;
  FClassification.reset();
  {
    TTreeView::TForcedChange forced(TreeViewCategories);
    TreeViewCategories->ClearNodes();
  }
  FRows.reset();
  FCollection.reset();
}

// Creates the actions from two tables and writes each pointer into its member through the stored
// address. A new action therefore needs a member and a table row, and its name has to start with
// "Action", because BuildMenus cuts off those six characters to form item names.
void TFrameCompaniesAndUsers::BuildActions() {
  ActionList = new TActionList(this, "ActionList");
  struct TDefinition {
    TAction** Field;
    const char* Name;
    const char* Caption;
    const char* ShortCut;
  };
  // These actions work from the start. Their captions go through FrameText, and their OnUpdate and
  // OnExecute handlers are set further down.
  const TDefinition built[] = {
      {&ActionRefresh, "ActionRefresh", "&Refresh", "F5"},
      {&ActionDisplaySearch, "ActionDisplaySearch", "&Search", "Ctrl+F"},
      {&ActionDisplayCategories, "ActionDisplayCategories", "&Categories", ""},
      {&ActionToggleInactive, "ActionToggleInactive", SHideInactive, ""},
      {&ActionHelpContents, "ActionHelpContents", "&Help Contents", "F1"},
      {&ActionExit, "ActionExit", "E&xit", "Alt+F4"},
      {&ActionShowXML, "ActionShowXML", "Show XML", ""},
      {&ActionOK, "ActionOK", "OK", ""},
      {&ActionCancel, "ActionCancel", "Cancel", ""},
  };
  const TDefinition later[] = {
      {&ActionNewCategory, "ActionNewCategory", "New Cate&gory. . .", ""},
      {&ActionNewCompany, "ActionNewCompany", "New &Company. . .", ""},
      {&ActionNewUser, "ActionNewUser", "New &User. . .", ""},
      {&ActionImportUsers, "ActionImportUsers", "&Import Companies and Users. . .", ""},
      {&ActionSupplierNetwork, "ActionSupplierNetwork", "Dezuveze Zazazaroz...", ""},
      {&ActionCut, "ActionCut", "Cu&t", "Ctrl+X"},
      {&ActionCopy, "ActionCopy", "&Copy", "Ctrl+C"},
      {&ActionPaste, "ActionPaste", "&Paste", "Ctrl+V"},
      {&ActionDeleteOptions, "ActionDeleteOptions", "&Delete Options", ""},
      {&ActionRemoveFromCategory, "ActionRemoveFromCategory", "&Remove from Category", "Ctrl+R"},
      {&ActionDeleteFromDatabase, "ActionDeleteFromDatabase", "&Delete from Database", "Ctrl+D"},
      {&ActionDeleteSavedSearch, "ActionDeleteSavedSearch", "Delete Saved &Search", "Ctrl+S"},
      {&ActionMergeCompanies, "ActionMergeCompanies", "&Merge into Another Company...", "Ctrl+M"},
      {&ActionRename, "ActionRename", "&Rename", ""},
      {&ActionEditProperties, "ActionEditProperties", "Edit &Properties. . .", "Alt+Return"},
      {&ActionAssignProfile, "ActionAssignProfile", "&Assign Profile. . .", ""},
      {&ActionEmailUsers, "ActionEmailUsers", "&E-mail User(s)", "Ctrl+E"},
      {&ActionEmailUserName, "ActionEmailUserName", "E-mail User &Name", ""},
      {&ActionExport, "ActionExport", "E&xport", ""},
      {&ActionExportAllCompanyCSV, "ActionExportAllCompanyCSV", "Export &All Companies CSV (Excel)", ""},
      {&ActionExportSelectedCompanyCSV, "ActionExportSelectedCompanyCSV", "Export &Selected Companies CSV (Excel)", ""},
      {&ActionExportUserCSV, "ActionExportUserCSV", "Export &User CSV (Excel)", ""},
      {&ActionExportToXML, "ActionExportToXML", "Export to &XML", ""},
      {&ActionCompareCompanies, "ActionCompareCompanies", "Compare Companies...", ""},
      {&ActionViewAuditLog, "ActionViewAuditLog", "View Audit Log...", ""},
      {&ActionViewUserActivityAuditLog, "ActionViewUserActivityAuditLog", "View User Activity Audit Log...", ""},
      {&ActionPermissionsAndRoles, "ActionPermissionsAndRoles", "&Permissions and Roles...", ""},
      {&ActionProfileAdministration, "ActionProfileAdministration", "P&rofile Administration...", ""},
      {&ActionMoveDraggedItems, "ActionMoveDraggedItems", "&Move Dragged Items", ""},
      {&ActionCopyDraggedItems, "ActionCopyDraggedItems", "&Copy Dragged Items", ""},
  };
  for (const TDefinition& d : built) {
    *d.Field = ActionList->AddAction(d.Name, FrameText(d.Caption));
    (*d.Field)->SetShortCut(d.ShortCut);
  }
  // The windows and requests these run come with the company and category commands; until then
  // they stay off and say why.
  for (const TDefinition& d : later) {
    // The reason is worked out from the untranslated caption and kept twice: as the hint the user
    // sees and as a property that code can read to tell that the command is not available.
    const std::string reason = UnavailableCommandText(d.Caption);
    TAction* action = ActionList->AddAction(d.Name, d.Caption);
    action->SetShortCut(d.ShortCut);
    action->SetHint(reason);
    action->setProperty("quarnelUnavailable", QString::fromStdString(reason));
    action->SetEnabled(false);
    *d.Field = action;
  }
  // The sub-menu holders stay usable so that their items can be seen.
  ActionExport->SetEnabled(true);
  ActionDeleteOptions->SetEnabled(true);

  ActionRefresh->OnUpdate = [this](TAction* a) { a->SetEnabled(TreeViewCategories->Selected() != nullptr); };
  ActionRefresh->OnExecute = [this](TAction*) { ActionRefreshExecute(); };
  // The search button shows as pressed while the panel is visible, except on the Dashboard, where
  // the first click has to lead to the folders and not close the panel.
  ActionDisplaySearch->OnUpdate = [this](TAction* a) {
    a->SetChecked(PanelSearch->isVisible() && NodeImage(TreeViewCategories->Selected()) != wiDashboard);
  };
  ActionDisplaySearch->OnExecute = [this](TAction*) {
    // On the Dashboard the search has nothing to show into: the folders come first.
    if (NodeImage(TreeViewCategories->Selected()) == wiDashboard) {
      // Selecting the root runs TreeChange, which brings the companies page to the front. The
      // panel is then shown and not toggled, so a panel that was already open stays open.
      if (TTreeNode* root = RootCategoryNode()) TreeViewCategories->SetSelected(root);
      PanelSearch->setVisible(true);
      return;
    }
    PanelSearch->setVisible(!PanelSearch->isVisible());
  };
  ActionDisplayCategories->OnUpdate = [this](TAction* a) { a->SetChecked(PanelCategories->isVisible()); };
  // This does not toggle: it hides the search panel and makes sure the categories are shown, so
  // running it twice leaves the same state.
  ActionDisplayCategories->OnExecute = [this](TAction*) {
    PanelSearch->setVisible(false);
    PanelCategories->setVisible(true);
  };
  ActionToggleInactive->OnUpdate = [this](TAction* a) {
    const TTreeNode* node = TreeViewCategories->Selected();
    a->SetEnabled(node && NodeImage(node) != wiDashboard);
  };
  ActionToggleInactive->OnExecute = [this](TAction*) { ActionToggleInactiveExecute(); };
  ActionHelpContents->SetHelpContext(CompaniesAndUsersHelpContext);
  ActionHelpContents->OnExecute = [](TAction*) { ShowFormHelp(CompaniesAndUsersHelpContext); };
  ActionExit->OnExecute = [this](TAction*) {
    // The frame can sit in a modal picker or in an ordinary window. A modal form has to end
    // through its result, so leaving counts as Cancel; another form is closed. Outside a TForm the
    // command does nothing.
    if (auto* form = dynamic_cast<TForm*>(window())) {
      if (form->IsModal())
        form->SetModalResult(mrCancel);
      else
        form->Close();
    }
  };
  ActionShowXML->OnExecute = [this](TAction*) { ShowXml(); };
  ActionShowXML->SetVisible(GDebugXml);
  ActionOK->OnUpdate = [this](TAction* a) { ActionOKUpdate(a); };
  ActionOK->OnExecute = [this](TAction*) {
    if (OnOK) OnOK(this);
  };
  ActionCancel->OnExecute = [this](TAction*) {
    if (OnCancel) OnCancel(this);
  };
}

// Puts the actions into the main menu, the toolbar and the popups. An item takes its caption and
// state from its action, so enabling or renaming the action reaches all the places it appears in.
void TFrameCompaniesAndUsers::BuildMenus() {
  // Names the item after its action without the leading "Action": ActionRename gives
  // "MenuItemRename".
  const auto add = [this](TMenuItem* parent, TAction* action) {
    return parent->AddNew("MenuItem" + action->Name().substr(6), "", action);
  };
  TMenuItem* file = ToolbarMainMenu->Add(new TMenuItem(this, "MenuItemFile", "&File"));
  add(file, ActionEmailUsers);
  file->AddSeparator();
  add(file, ActionImportUsers);
  add(file, ActionSupplierNetwork);
  TMenuItem* exportMenu = add(file, ActionExport);
  for (TAction* action : {ActionExportAllCompanyCSV, ActionExportSelectedCompanyCSV, ActionExportUserCSV, ActionExportToXML})
    add(exportMenu, action);
  add(file, ActionPermissionsAndRoles);
  add(file, ActionProfileAdministration);
  file->AddSeparator();
  add(file, ActionExit);

  TMenuItem* edit = ToolbarMainMenu->Add(new TMenuItem(this, "MenuItemEdit", "&Edit"));
  for (TAction* action : {ActionCut, ActionCopy, ActionPaste}) add(edit, action);
  edit->AddSeparator();
  TMenuItem* deleteOptions = add(edit, ActionDeleteOptions);
  for (TAction* action : {ActionRemoveFromCategory, ActionDeleteFromDatabase, ActionDeleteSavedSearch, ActionMergeCompanies})
    add(deleteOptions, action);
  add(edit, ActionRename);
  edit->AddSeparator();
  // Named by hand, because ActionEmailUsers already stands in the File menu and the helper would
  // produce the name "MenuItemEmailUsers" a second time.
  edit->AddNew("MenuItemEditEmailUsers", "", ActionEmailUsers);
  add(edit, ActionEmailUserName);
  edit->AddSeparator();
  add(edit, ActionEditProperties);
  add(edit, ActionAssignProfile);

  TMenuItem* insert = ToolbarMainMenu->Add(new TMenuItem(this, "MenuItemInsert", "&Insert"));
  for (TAction* action : {ActionNewCategory, ActionNewCompany, ActionNewUser}) add(insert, action);

  TMenuItem* view = ToolbarMainMenu->Add(new TMenuItem(this, "MenuItemView", "&View"));
  add(view, ActionRefresh);
  view->AddSeparator();
  add(view, ActionDisplaySearch);
  add(view, ActionDisplayCategories)->SetVisible(false);
  add(view, ActionToggleInactive);

  TMenuItem* help = ToolbarMainMenu->Add(new TMenuItem(this, "MenuItemHelp", "&Help"));
  add(help, ActionHelpContents);

  const auto button = [this](TAction* action) {
    auto* item = new TMenuItem(this, "ToolButton" + action->Name().substr(6));
    item->SetAction(action);
    return Toolbar->AddItem(item);
  };
  for (TAction* action : {ActionNewCategory, ActionNewCompany, ActionNewUser, ActionImportUsers, ActionSupplierNetwork})
    button(action);
  Toolbar->addSeparator();
  for (TAction* action : {ActionCut, ActionCopy, ActionPaste}) button(action);
  Toolbar->addSeparator();
  // The toolbar links to the menu's own item and does not get a new one, so its drop-down shows
  // the same sub-menu as the Edit menu.
  Toolbar->AddLink(deleteOptions);
  for (TAction* action : {ActionRename, ActionEditProperties, ActionAssignProfile}) button(action);
  Toolbar->addSeparator();
  button(ActionEmailUsers);
  Toolbar->AddLink(exportMenu);
  button(ActionCompareCompanies);
  Toolbar->addSeparator();
  button(ActionToggleInactive);
  Toolbar->addSeparator();
  button(ActionRefresh);
  Toolbar->addSeparator();
  button(ActionDisplaySearch);
  ButtonShowXML = button(ActionShowXML);

  // Builds a popup from a list in which a null pointer stands for a separator. The popup's name
  // goes in front of the item name, so an action used in several popups still gets distinct names,
  // such as "PopupMenuUsersNewUser" and "PopupMenuCompaniesNewUser".
  const auto popup = [this](const char* name, std::initializer_list<TAction*> actions) {
    auto* menu = new TPopupMenu(this, name);
    int separator = 0;
    for (TAction* action : actions) {
      if (action == nullptr) {
        menu->AddSeparator();
        ++separator;
        continue;
      }
      menu->Add(new TMenuItem(this, std::string(name) + action->Name().substr(6)))->SetAction(action);
    }
    return menu;
  };
  PopupMenuCategories = popup("PopupMenuCategories", {ActionNewCategory, ActionNewCompany, nullptr, ActionDeleteOptions,
                                                      ActionRename, nullptr, ActionRefresh});
  PopupMenuCompanies = popup("PopupMenuCompanies",
                             {ActionNewCategory, ActionNewCompany, ActionNewUser, ActionImportUsers, nullptr, ActionCut,
                              ActionCopy, ActionPaste, nullptr, ActionDeleteOptions, ActionRename, ActionEditProperties,
                              ActionAssignProfile, nullptr, ActionEmailUsers, ActionExport, ActionCompareCompanies,
                              ActionViewAuditLog, nullptr, ActionRefresh});
  PopupMenuUsers = popup("PopupMenuUsers", {ActionNewUser, ActionDeleteOptions, nullptr, ActionEditProperties,
                                            ActionEmailUsers, ActionEmailUserName, ActionExport, ActionViewAuditLog,
                                            ActionViewUserActivityAuditLog, nullptr, ActionRefresh});
  PopupMenuDragDrop = popup("PopupMenuDragDrop", {ActionMoveDraggedItems, ActionCopyDraggedItems});
  // This item has no action: choosing it just closes the menu, and the dragged items stay where
  // they are.
  PopupMenuDragDrop->Add(new TMenuItem(this, "PopupMenuDragDropCancel", "Cance&l"));
}

void TFrameCompaniesAndUsers::BuildSearchPanel() {
  auto* client = new QWidget(PanelSearch);
  auto* clientLayout = new QVBoxLayout(client);
  clientLayout->setContentsMargins(2, 2, 2, 2);
  PageControlSearch = new TPageControl(client, "PageControlSearch");
  clientLayout->addWidget(PageControlSearch);
  TabSheetUsers = new TTabSheet(PageControlSearch, "TabSheetUsers", "Users");
  auto* grid = new QGridLayout(TabSheetUsers);
  // Adds a label with its edit box in the next grid column, so the calls use columns 0 and 2. The
  // box is the label's buddy, which makes the caption's Alt key move the focus into it.
  const auto edit = [&](const char* caption, const char* name, int row, int column) {
    auto* label = new QLabel(QString::fromUtf8(caption), TabSheetUsers);
    auto* box = new QLineEdit(TabSheetUsers);
    box->setObjectName(name);
    label->setBuddy(box);
    grid->addWidget(label, row, column);
    grid->addWidget(box, row, column + 1);
    // The handler reads the other edit boxes, the role list and ButtonSearch, and those are partly
    // created after this line. No box may be given text while the panel is being built.
    connect(box, &QLineEdit::textChanged, this, [this] { UpdateSearchButtons(); });
    // Enter acts as a click on Search, but just while that button is enabled, so the key cannot
    // send a search that the button would refuse.
    connect(box, &QLineEdit::returnPressed, this, [this] {
      if (ButtonSearch->isEnabled()) ButtonSearch->Click();
    });
    return box;
  };
  EditCompanyName = edit("&Company Name:", "EditCompanyName", 0, 0);
  EditFirstName = edit("Firs&t Name:", "EditFirstName", 1, 0);
  EditLastName = edit("&Last Name:", "EditLastName", 2, 0);
  EditKeywords = edit("&Keywords:", "EditKeywords", 0, 2);
  auto* roleLabel = new QLabel("&User Type:", TabSheetUsers);
  ComboBoxPermissionRole = new TComboBox(TabSheetUsers, "ComboBoxPermissionRole");
  ComboBoxPermissionRole->SetStyle(TComboBoxStyle::csDropDownList);
  roleLabel->setBuddy(ComboBoxPermissionRole);
  grid->addWidget(roleLabel, 1, 2);
  grid->addWidget(ComboBoxPermissionRole, 1, 3);
  ComboBoxPermissionRole->OnChange = [this](TComboBox*) { UpdateSearchButtons(); };
  EditUsername = edit("User&name:", "EditUsername", 2, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ButtonSearch = new TButton(TabSheetUsers, "ButtonSearch", "Search");
  ButtonSearch->OnClick = [this](TButton*) { SafeCall(this, [this] { ButtonSearchClick(); }); };
  ButtonClearSearchResults = new TButton(TabSheetUsers, "ButtonClearSearchResults", "Clear");
  ButtonClearSearchResults->OnClick = [this](TButton*) { SafeCall(this, [this] { ButtonClearSearchResultsClick(); }); };
  ButtonSearch->setEnabled(false);
  ButtonClearSearchResults->setEnabled(false);
  buttons->addWidget(ButtonSearch);
  buttons->addWidget(ButtonClearSearchResults);
  grid->addLayout(buttons, 3, 0, 1, 4);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(4, 1);

  TabSheetCompanySearch = new TTabSheet(PageControlSearch, "TabSheetCompanySearch", "Companies");
  auto* companySearch = new QVBoxLayout(TabSheetCompanySearch);
  companySearch->setContentsMargins(0, 0, 0, 0);
  FrameCompanySearchGrid = new TFrameQVCompanySearchGrid(TabSheetCompanySearch);
  companySearch->addWidget(FrameCompanySearchGrid);
  // The grid builds the search and this frame sends it, so the results land in the same Search
  // Results node as those of the user search.
  FrameCompanySearchGrid->OnExecuteSearch = [this](TFrameQVCompanySearchGrid*, TQVCompanySearch& search) {
    GridSearchExecuted(search);
  };
  FrameCompanySearchGrid->OnSavedSearchCreated = [this](TFrameQVCompanySearchGrid*, TQVCompanySavedSearch& saved) {
    GridSavedSearchCreated(saved);
  };
  PageControlSearch->SetActivePage(TabSheetUsers);
  PanelSearch->SetClient(client);
}

// Fills the role list so that entry 0 means no restriction and entry n belongs to FRoleNodes[n -
// 1]. UserSearchFields relies on that shift, so an entry may not be added here without its node.
void TFrameCompaniesAndUsers::FillRoleList() {
  ComboBoxPermissionRole->clear();
  ComboBoxPermissionRole->AddItem(FrameText(SAnyPermissionRole));
  FRoleNodes.clear();
  if (GQuarnelPermissions && IsSignedIn()) {
    // A failed role request is not passed on: the list then holds just its first entry, and the
    // frame can still be opened and searched.
    try {
      FRoles = GQuarnelPermissions->GetRoles();
    } catch (const std::exception&) {
      FRoles = {};
    }
  }
  if (FRoles) {
    EnsureQnSelection(FRoles);
    // Both placeholders are filled with 0, so the path keeps the roles whose permission set has
    // module id "0" and whose isdeleted is "0".
    const TXMLNodeList roles = FRoles.SelectNodes(Format(
        "qn:permissionrole[(qn:permissionset/@permissionmoduleid = \"%d\") and (@isdeleted = \"%d\")]", {0, 0}));
    for (const TXMLNode& role : roles) {
      FRoleNodes.push_back(role);
      ComboBoxPermissionRole->AddItem(role.GetAttribute("name"));
    }
  }
  ComboBoxPermissionRole->SetItemIndex(0);
}

// ---- Initialize ---------------------------------------------------------------------------------

void TFrameCompaniesAndUsers::Initialize(int mode) {
  FMode = mode;
  ListViewCompanies->SetMultiSelect(mode != wmPickOneCompany);
  if (FFirstInitialization) {
    LoadCategoryTree();
    TXMLNode classes;
    if (const TXMLNode info = GetSubdomainInfo()) {
      EnsureQnSelection(info);
      classes = info.SelectSingleNode("qn:subdomainclasses");
    }
    // Without session information, or without classes in it, an empty element takes their place,
    // so the classification handler still gets a document to read.
    if (!classes) classes = LoadXML(std::string("<qn:subdomainclasses ") + QnNamespace + "/>");
    FClassification->Load(nullptr, TClassificationTreeViewHandler::cmBrowse, TClassificationTreeViewHandler::fmAll,
                          classes, "");
    LoadSavedSearches();
    if (ShowDashboard && HasSubdomainPermission(1401)) {
      // Added as the first node, so the selection a few lines down opens the Dashboard when it is
      // shown, and the root category otherwise.
      TTreeNode* dashboard = TreeViewCategories->AddChildFirst(nullptr, FrameText(SDashboardNodeText));
      SetNodeImage(dashboard, wiDashboard);
      // The element is marked as received, so that expanding the node does not make RefreshNode
      // send it to the service as if it were a category.
      SetTreeNodeXml(dashboard, LoadXML(std::string("<qn:suppliermanagementdashboard ") + QnNamespace + " received=\"true\" />"));
      if (!WebBrowserDashboard) {
        WebBrowserDashboard = EmbedFrameBrowser(TabSheetDashboard, DashboardBrowserFactory, FOwnedBrowser);
        // Lets a link in the dashboard page run one of this frame's actions by name, ignoring
        // case. An unknown name gives nullopt, which the caller can tell apart from an action that
        // was found but did not run.
        FDashboardActions = std::make_unique<TFunctionWebBrowserActionList>([this](const std::string& name) -> std::optional<bool> {
          for (TAction* action : ActionList->AllActions())
            if (SameText(action->Name(), name)) return action->Execute();
          return std::nullopt;
        });
        FLinkExecutor = std::make_unique<TWebBrowserLinkExecutor>(WebBrowserDashboard, FDashboardActions.get());
      }
    }
    if (TTreeNode* first = TreeViewCategories->GetFirstNode()) TreeViewCategories->SetSelected(first);
    // Cleared at the very end: if a request above throws, the next Initialize starts the loading
    // again, and LoadCategoryTree clears whatever nodes the failed attempt left.
    FFirstInitialization = false;
  }
  TabSheetCompanySearch->SetTabVisible(true);
  // Runs after the first node is selected, because it looks at the selected node to decide whether
  // a saved search has to be put into the grid.
  PrepareCompanySearchGrid();
  ToolbarMainMenu->setVisible(true);
  Toolbar->setVisible(mode == wmBrowse);
  // The range test relies on the picker modes being numbered in one run from wmPickUsers to
  // wmPickOneCompany. A picker mode with a value outside it would get no OK and Cancel buttons.
  PanelButtons->setVisible(mode >= wmPickUsers && mode <= wmPickOneCompany);
  FMayEditSponsors = HasSubdomainPermission(501);
  FMayEditBidders = HasSubdomainPermission(502);
  FMayAssignProfiles = HasSubdomainPermission(1401) && HasSubdomainPermission(1405);
}

void TFrameCompaniesAndUsers::FocusTree() { TreeViewCategories->setFocus(); }

// Sends one request and returns its parsed reply, on which EnsureQnSelection has run so that
// callers can select with qn: paths. It throws without a server, but an empty reply comes back as
// a null node, so a caller that needs an element has to test for it.
TXMLNode TFrameCompaniesAndUsers::SendAndParse(const std::string& request) {
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to the service.");
  TXMLNode reply = GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(request));
  if (reply) EnsureQnSelection(reply);
  return reply;
}

// Replaces the whole tree by the root category and its direct children. FTreeLoading keeps
// TreeChange and TreeExpanding from sending requests while nodes go and come. The old nodes are
// cleared before the request, so after a failure the tree stays empty.
void TFrameCompaniesAndUsers::LoadCategoryTree() {
  TFlag loading(FTreeLoading);
  {
    TTreeView::TForcedChange forced(TreeViewCategories);
    TreeViewCategories->ClearNodes();
  }
  FRootCategoryXml = SendAndParse(std::string("<qn:companycategory ") + QnNamespace + " />");
  if (!FRootCategoryXml) throw EQuarnelError("The service returned no company categories.");
  TTreeNode* root = AddCategoryNode(nullptr, FRootCategoryXml);
  root->SetText(FrameText(SAllCategories));
  BuildCategoryChildren(root);
  root->Expand(false);
}

// Adds a node for a category element and ties the two together. An element not yet received is
// marked "false" and its node gets an expander although it has no child nodes yet; opening it runs
// TreeExpanding, which fetches the real children.
TTreeNode* TFrameCompaniesAndUsers::AddCategoryNode(TTreeNode* parent, const TXMLNode& element) {
  TTreeNode* node = TreeViewCategories->AddChild(parent, element.GetAttribute("name"));
  if (element.GetAttribute("received") != "true") {
    element.SetAttribute("received", "false");
    node->SetHasChildren(true);
  }
  SetNodeImage(node, wiFolderClosed);
  SetTreeNodeXml(node, element);
  return node;
}

// Builds the child nodes again from the element's child categories, dropping the old nodes with
// their expansion state. A null node adds the children of the root element at the top level
// instead.
void TFrameCompaniesAndUsers::BuildCategoryChildren(TTreeNode* node) {
  const TXMLNode element = node ? GetTreeNodeXml(node) : FRootCategoryXml;
  if (!element) return;
  EnsureQnSelection(element);
  const bool updates = TreeViewCategories->updatesEnabled();
  TreeViewCategories->setUpdatesEnabled(false);
  if (node) {
    TTreeView::TForcedChange forced(TreeViewCategories);
    node->DeleteChildren();
  }
  for (const TXMLNode& child : element.SelectNodes("qn:companycategory")) AddCategoryNode(node, child);
  // Corrects the expander that AddCategoryNode gave in advance: a category whose reply brought no
  // subcategories loses it.
  if (node) node->SetHasChildren(node->Count() > 0);
  TreeViewCategories->setUpdatesEnabled(updates);
}

// Brings the child nodes in line with the element without rebuilding them, so nodes that remain
// keep their state. With nodes A, B, C and elements A, C, D, the flags become true, false, true, D
// is appended with a fourth true, and B is deleted. An element not yet received is left alone,
// since its missing children say nothing.
void TFrameCompaniesAndUsers::SyncCategoryChildren(TTreeNode* node) {
  const TXMLNode element = GetTreeNodeXml(node);
  if (!element || element.GetAttribute("received") != "true") return;
  EnsureQnSelection(element);
  std::vector<bool> matched(static_cast<size_t>(node->Count()), false);
  for (const TXMLNode& child : element.SelectNodes("qn:companycategory")) {
    bool found = false;
    for (int i = 0; i < node->Count() && !found; ++i)
      if (!matched[static_cast<size_t>(i)] && GetTreeNodeXml(node->Item(i)) == child) found = matched[static_cast<size_t>(i)] = true;
    if (!found) {
      AddCategoryNode(node, child);
      // Keeps the flags as long as the list of child nodes; the deletion loop uses the same index
      // for both.
      matched.push_back(true);
    }
  }
  TTreeView::TForcedChange forced(TreeViewCategories);
  // Goes from the end to the start, because deleting a node moves the ones after it to lower
  // indexes.
  for (int i = static_cast<int>(matched.size()) - 1; i >= 0; --i)
    if (!matched[static_cast<size_t>(i)]) node->Item(i)->Delete();
}

// Finds the root by its folder picture and not by position, because the Dashboard may stand before
// it. Both pictures count, since the folder is drawn open while it is selected.
TTreeNode* TFrameCompaniesAndUsers::RootCategoryNode() const {
  for (int i = 0; i < TreeViewCategories->TopLevelCount(); ++i) {
    TTreeNode* node = TreeViewCategories->TopLevelNode(i);
    if (NodeImage(node) == wiFolderClosed || NodeImage(node) == wiFolderOpen) return node;
  }
  return nullptr;
}

bool TFrameCompaniesAndUsers::IsRootCategory(const TTreeNode* node) const { return node && node == RootCategoryNode(); }

// The results node comes into being with the first search; callers that just want to look pass
// false and have to handle null.
TTreeNode* TFrameCompaniesAndUsers::SearchResultsNode(bool create) {
  for (int i = 0; i < TreeViewCategories->TopLevelCount(); ++i)
    if (NodeImage(TreeViewCategories->TopLevelNode(i)) == wiSearchResults) return TreeViewCategories->TopLevelNode(i);
  if (!create) return nullptr;
  TTreeNode* node = TreeViewCategories->AddChild(nullptr, FrameText(SCaptionSearchResults));
  SetNodeImage(node, wiSearchResults);
  return node;
}

TTreeNode* TFrameCompaniesAndUsers::SavedSearchesNode() const {
  for (int i = 0; i < TreeViewCategories->TopLevelCount(); ++i)
    if (NodeImage(TreeViewCategories->TopLevelNode(i)) == wiSavedSearches) return TreeViewCategories->TopLevelNode(i);
  return nullptr;
}

// ---- Nodes ----------------------------------------------------------------------------------------

TCompanyListSource TFrameCompaniesAndUsers::SourceOf(TTreeNode* node) const {
  if (!node) return TCompanyListSource::clsNone;
  const TClassTreeNode own = TTreeViewClassificationTree::C(node);
  // The classification test has to come before the test for attached XML: RefreshNode attaches a
  // paging document to a classification category, which would otherwise be taken for an ordinary
  // category element.
  if (FClassification->IsOwnNode(own))
    return FClassification->GetNodeKind(own) == TClassificationTreeViewHandler::nkCategory
               ? TCompanyListSource::clsClassificationCategory
               : TCompanyListSource::clsClassificationOther;
  return GetTreeNodeXml(node) ? TCompanyListSource::clsElement : TCompanyListSource::clsNone;
}

TXMLNode TFrameCompaniesAndUsers::NodeXml(TTreeNode* node) const { return node ? GetTreeNodeXml(node) : TXMLNode(); }

// Brings a node's XML up to date, as its kind requires. A classification category is read in
// pages: the first on the first visit or with force, the following one with nextPage, and
// otherwise nothing. A saved search runs each time. An ordinary category is requested once, or
// again with force. FTreeLoading stays set throughout, so the nodes rebuilt here start no requests
// of their own.
void TFrameCompaniesAndUsers::RefreshNode(TTreeNode* node, bool force, bool nextPage) {
  if (!node) return;
  TFlag loading(FTreeLoading);
  const TClassTreeNode own = TTreeViewClassificationTree::C(node);
  if (FClassification->IsOwnNode(own)) {
    if (FClassification->GetNodeKind(own) != TClassificationTreeViewHandler::nkCategory) return;
    TXMLNode document = GetTreeNodeXml(node);
    if (!document) {
      // No document on the node means a first visit. The new one is attached to the node at once,
      // because later pages are merged into the same document.
      document = NewCategoryPagingDocument(FClassification->GetSelectedCategoryXml(own));
      SetTreeNodeXml(node, document);
      PrepareFirstPage(document);
    } else if (force) {
      PrepareFirstPage(document);
    } else if (nextPage) {
      PrepareNextPage(document);
    } else {
      return;
    }
    // Read before sending: it is the position of the page now asked for, and the error path
    // calculates from it.
    const std::string position = PageRequestElement(document).GetAttribute("position");
    TXMLNode reply;
    try {
      reply = SendAndParse(PageRequestElement(document).Xml());
    } catch (...) {
      // A page that did not come is asked for again next time, not skipped.
      if (nextPage)
        PageRequestElement(document).SetAttribute(
            "position", IntToStr(StrToIntDef(position, 1 + CompaniesPageSize) - CompaniesPageSize));
      throw;
    }
    AddPageReply(document, reply);
    ListViewCompanies->NotePageLoaded();
    return;
  }
  const int image = NodeImage(node);
  // These two nodes have nothing of their own to request: one is a folder, and the other gets its
  // element from BindSearchResults.
  if (image == wiSavedSearches || image == wiSearchResults) return;
  if (image == wiSavedSearch) {
    RunSavedSearch(node);
    return;
  }
  const TXMLNode element = GetTreeNodeXml(node);
  if (!element || (element.GetAttribute("received") == "true" && !force)) return;
  // The request is the element itself with its attributes but without its children, so what was
  // loaded below it is not sent back.
  const TXMLNode reply = SendAndParse(element.CloneNode(false).Xml());
  if (!reply) throw EQuarnelError("The service returned nothing for the category.");
  TXMLNode fresh;
  // A category inside another one is replaced in place, so the parent's XML stays complete. The
  // root has no parent element, and the reply itself becomes the new root document.
  if (element.ParentNode() && element.ParentNode().NodeType() == NODE_ELEMENT) {
    fresh = ReplaceNode(element, reply);
  } else {
    fresh = reply;
  }
  EnsureQnSelection(fresh);
  // FRootCategoryXml and the node have to change together; otherwise the picker's result would
  // still be built from the old root.
  if (IsRootCategory(node)) FRootCategoryXml = fresh;
  SetTreeNodeXml(node, fresh);
  BuildCategoryChildren(node);
  // When the user is opening the node, its children were deleted and added again meanwhile, so it
  // is expanded once more. FTreeLoading makes TreeExpanding return early for this call.
  if (FExpanding) node->Expand(false);
}

// Marks the categories above a classification category as not received. The walk goes up from the
// parent and stops at the first node that is not a category; the node itself is not touched.
void TFrameCompaniesAndUsers::InvalidateParentPages(TTreeNode* node) {
  const TClassTreeNode own = TTreeViewClassificationTree::C(node);
  if (!node || !FClassification->IsOwnNode(own) ||
      FClassification->GetNodeKind(own) != TClassificationTreeViewHandler::nkCategory)
    return;
  for (TTreeNode* p = node->Parent(); p; p = p->Parent()) {
    const TClassTreeNode pOwn = TTreeViewClassificationTree::C(p);
    if (FClassification->GetNodeKind(pOwn) != TClassificationTreeViewHandler::nkCategory) break;
    if (const TXMLNode element = FClassification->GetNodeXml(pOwn)) element.SetAttribute("received", "false");
  }
}

// The order is load, then show: RefreshNode attaches the element that FillCompanyList reads. If
// the request throws, the page and the list stay as they were. Changes caused by the loading code
// itself are ignored through FTreeLoading.
void TFrameCompaniesAndUsers::TreeChange(TTreeNode* node) {
  if (FTreeLoading || !node) return;
  if (NodeImage(node) == wiDashboard) {
    ShowDashboardPage();
    return;
  }
  RefreshNode(node, false, false);
  if (NodeImage(node) == wiFolderClosed) SetNodeImage(node, wiFolderOpen);
  // Results shown here do not belong to a saved search, so the grid lets go of the one it may
  // still hold.
  if (NodeImage(node) == wiSearchResults) FrameCompanySearchGrid->ClearSavedSearch();
  PageControlRight->setCurrentWidget(TabSheetCompanies);
  FillCompanyList(true);
}

// Loads a category when it is opened for the first time. FExpanding tells RefreshNode to open the
// node again after rebuilding its children. Classification nodes are left to their own handler.
void TFrameCompaniesAndUsers::TreeExpanding(TTreeNode* node) {
  TFlag expanding(FExpanding);
  const TClassTreeNode own = TTreeViewClassificationTree::C(node);
  if (FClassification->IsOwnNode(own)) {
    FClassification->NodeExpanding(own);
    return;
  }
  if (FTreeLoading) return;
  const int image = NodeImage(node);
  // Opening a saved search must not run it; that happens when it is selected.
  if (image == wiSavedSearches || image == wiSavedSearch) return;
  RefreshNode(node, false, false);
  if (image == wiFolderClosed) SetNodeImage(node, wiFolderOpen);
}

// ---- The company list -----------------------------------------------------------------------------

std::vector<int> TFrameCompaniesAndUsers::SelectedRows() const {
  std::vector<int> rows = ListViewCompanies->SelectedIndexes();
  std::sort(rows.begin(), rows.end());
  return rows;
}

TXMLNode TFrameCompaniesAndUsers::GetRowXml(int row) const { return FRows->RowXml(row); }

void TFrameCompaniesAndUsers::SetRowXml(int row, const TXMLNode& element) { FRows->SetRowXml(row, element); }

void TFrameCompaniesAndUsers::DeleteRow(int row) { FRows->DeleteRow(row); }

// Fills the list from the selected node's element while keeping the user's choice and the scroll
// position. With rebuild the rows are made anew; without it, newly loaded entries are added. It
// finishes by refreshing the selection flags and the user list.
void TFrameCompaniesAndUsers::FillCompanyList(bool rebuild) {
  // Until Fill reports the real state, nothing counts as left to load, so a paint during the fill
  // cannot ask for another page.
  FAllPagesLoaded = true;
  // While the counter is above zero, BeforeRow posts no page request and CompanySelectionChanged
  // leaves the picker's message in place.
  TCounter nesting(FFillNesting);
  const std::vector<int> selected = SelectedRows();
  const int selectedIndex = selected.empty() ? 0 : selected.front();
  // The user's choice is kept by what the rows show, not by their places: a page merged in or
  // a list built again under a chosen row leaves that company chosen, or says it is gone.
  std::vector<std::string> keys;
  for (int row : selected) {
    const std::string key = FRows->RowKey(row);
    // One row without a key is enough to give up on keys altogether; the choice is then restored
    // by the place of the topmost selected row.
    if (key.empty()) {
      keys.clear();
      break;
    }
    keys.push_back(key);
  }
  const std::string currentKey = FRows->RowKey(ListViewCompanies->currentIndex().row());
  int lastVisible = -1;
  if (FRows->Count() > 0) {
    // Takes the row at the lower edge of the view. If the rows end above that edge no row is found
    // there, and the last one counts as the lowest visible.
    const QModelIndex bottom = ListViewCompanies->indexAt(ListViewCompanies->viewport()->rect().bottomLeft());
    lastVisible = bottom.isValid() ? bottom.row() : FRows->Count() - 1;
  }
  TTreeNode* node = TreeViewCategories->Selected();
  FAllPagesLoaded = FRows->Fill(NodeXml(node), SourceOf(node), rebuild, FShowInactive);
  const int count = FRows->Count();
  // If row 25 was lowest and still exists, it is scrolled into view again. If a merge leaves just
  // 20 rows, the last one, 19, is shown instead. A rebuilt list that became shorter than that is
  // not scrolled.
  if (lastVisible >= 0 && lastVisible < count)
    ListViewCompanies->scrollTo(ListViewCompanies->model()->index(lastVisible, 0));
  else if (!rebuild && count > 0)
    ListViewCompanies->scrollTo(ListViewCompanies->model()->index(count - 1, 0));
  const bool choiceGone = RestoreRowChoice(keys, currentKey, selectedIndex < count ? selectedIndex : -1);
  if (FMode != wmBrowse) ShowPickerReason(choiceGone ? FrameText(SPickerChoiceGone) : std::string());
  LayoutColumns();
  ListViewCompanies->Invalidate();
  // The flags and users are refreshed here as well, because restoring the same rows raises no
  // selection change although their elements may be new ones.
  UpdateSelectionFlags();
  FillUsersList();
}

// Selects the rows that hold the given keys and returns whether some of them are missing. With
// keys A, B and C, of which B has disappeared, A and C are selected and the result is true. The
// fallback row is used under the condition below, and -1 means there is none.
bool TFrameCompaniesAndUsers::RestoreRowChoice(const std::vector<std::string>& keys, const std::string& currentKey,
                                               int fallbackIndex) {
  std::vector<int> rows;
  for (const std::string& key : keys)
    if (const int row = FRows->IndexOfKey(key); row >= 0) rows.push_back(row);
  const bool gone = rows.size() < keys.size();
  // Nothing chosen before (or only rows without an id): the remembered place, as before. So also
  // in the workspace when all that was chosen went (the next row after a deletion); a picker
  // takes no other company in its place.
  if ((keys.empty() || (rows.empty() && FMode == wmBrowse)) && fallbackIndex >= 0) rows.push_back(fallbackIndex);
  QItemSelectionModel* selection = ListViewCompanies->selectionModel();
  QAbstractItemModel* model = ListViewCompanies->model();
  if (rows.empty()) {
    selection->clearSelection();
    return gone;
  }
  // The row with the keyboard focus keeps it if it is among the chosen ones; otherwise the first
  // chosen row gets it, so the focus does not stay on a row that is not selected.
  int current = FRows->IndexOfKey(currentKey);
  if (std::find(rows.begin(), rows.end(), current) == rows.end()) current = rows.front();
  QItemSelection chosen;
  for (int row : rows) chosen.select(model->index(row, 0), model->index(row, 0));
  // NoUpdate moves the current row without touching the selection. The rows are then selected in a
  // single call, so the selection does not pass through a state with just the current row, which
  // would load a company needlessly.
  selection->setCurrentIndex(model->index(current, 0), QItemSelectionModel::NoUpdate);
  selection->select(chosen, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  return gone;
}

void TFrameCompaniesAndUsers::ShowPickerReason(const std::string& text) {
  LabelPickerReason->setText(QString::fromStdString(text));
  LabelPickerReason->setVisible(!text.empty());
}

// Splits the width between name and category for search results and gives it to the name
// otherwise. In a view 801 wide both columns get 400; the pixel left over keeps them from filling
// the view completely.
void TFrameCompaniesAndUsers::LayoutColumns() {
  const int width = ListViewCompanies->viewport()->width();
  const int image = NodeImage(TreeViewCategories->Selected());
  if (image == wiSearchResults || image == wiSavedSearch) {
    ListViewCompanies->SetColumnWidth(0, width / 2);
    ListViewCompanies->SetColumnWidth(1, width - width / 2 - 1);
  } else {
    ListViewCompanies->SetColumnWidth(1, 0);
    // Leaves room for the vertical scroll bar, so 600 with a bar of 17 gives 583. A view narrower
    // than the bar gets 0 and not a negative width.
    ListViewCompanies->SetColumnWidth(0, std::max(0, width - ListViewCompanies->verticalScrollBar()->sizeHint().width()));
  }
}

void TListViewCompanies::resizeEvent(QResizeEvent* event) {
  TListView::resizeEvent(event);
  if (OnResize) OnResize(this);
}

// Painting must not change the rows: a placeholder asks for the next page after the paint.
void TFrameCompaniesAndUsers::BeforeRow(TVirtualListRow& row) {
  // One request is posted at a time, however many placeholders a paint touches, and none while the
  // list is being filled or when no page is left.
  if (FFillNesting >= 1 || FPagePending || FAllPagesLoaded) return;
  if (row.Index < 0 || row.Index >= FRows->Count() || !FRows->IsPlaceholder(row.Index)) return;
  FPagePending = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before loading, so a placeholder that is still visible afterwards can ask for the
    // page after that.
    FPagePending = false;
    SafeCall(this, [this] { LoadNextPage(); });
  });
}

// A placeholder painted after the last page has come is a leftover. It is removed after the paint,
// once for all such rows.
void TFrameCompaniesAndUsers::AfterRow(TVirtualListRow& row) {
  if (FSweepPending || !FAllPagesLoaded) return;
  if (row.Index < 0 || row.Index >= FRows->Count() || !FRows->IsPlaceholder(row.Index)) return;
  FSweepPending = true;
  QTimer::singleShot(0, this, [this] {
    FSweepPending = false;
    // Asked again because the list may have been filled from another node before the timer ran,
    // and its placeholders are then still needed.
    if (FAllPagesLoaded) FRows->DeletePlaceholders();
  });
}

void TFrameCompaniesAndUsers::LoadNextPage() {
  if (FAllPagesLoaded) return;
  // Posted by a paint, it may run inside another request's wait, where no request may start:
  // it comes again once that wait is over.
  if (NetworkWaitsBanned()) {
    // A retry is posted just if none is waiting, so repeated calls do not pile up timers.
    if (!FPagePending) {
      FPagePending = true;
      QTimer::singleShot(50, this, [this] {
        FPagePending = false;
        SafeCall(this, [this] { LoadNextPage(); });
      });
    }
    return;
  }
  // The counter covers both the request and the fill, so a paint that happens between the two does
  // not ask for the same page again.
  TCounter nesting(FFillNesting);
  RefreshNode(TreeViewCategories->Selected(), false, true);
  FillCompanyList(false);
}

// Replaces a company row's short element by the full one from the service. It returns true just
// when a request was made; a subcategory, a placeholder or a company already received gives false.
// If the request throws, the row keeps its old element.
bool TFrameCompaniesAndUsers::LoadCompanyRow(int row, bool force) {
  if (row < 0 || row >= FRows->Count() || !FRows->IsCompanyRow(row)) return false;
  const TXMLNode element = FRows->RowXml(row);
  if (!element || (element.GetAttribute("received") == "true" && !force)) return false;
  const TXMLNode copy = element.CloneNode(false);
  TTreeNode* node = TreeViewCategories->Selected();
  const TClassTreeNode own = TTreeViewClassificationTree::C(node);
  if (node && FClassification->IsOwnNode(own)) {
    const TXMLNode classes = LoadXML(FClassification->GetSelectedCategoryXml(own));
    // Below a classification the chosen category goes along with the request. It was parsed as a
    // separate document, so it has to be imported before it can be appended to the copy.
    copy.AppendChild(copy.OwnerDocument().ImportNode(classes, true));
  }
  const TXMLNode reply = SendAndParse(copy.Xml());
  if (!reply) throw EQuarnelError("The service returned nothing for the company.");
  // The new element takes the old one's place in the list document, so filling the list again
  // finds the loaded company and not the short form.
  const TXMLNode fresh = element.ParentNode() ? ReplaceNode(element, reply) : reply;
  EnsureQnSelection(fresh);
  FRows->SetRowXml(row, fresh);
  return true;
}

// Shows users when exactly one company is selected; with several rows or a subcategory the list
// stays empty. The elements come from the row, so a company has to be loaded by LoadCompanyRow
// before its users can appear.
void TFrameCompaniesAndUsers::FillUsersList() {
  ListViewUsers->BeginUpdate();
  ListViewUsers->ClearItems();
  const std::vector<int> rows = SelectedRows();
  if (rows.size() == 1 && rows[0] < FRows->Count() && FRows->IsCompanyRow(rows[0])) {
    const TXMLNode company = FRows->RowXml(rows[0]);
    EnsureQnSelection(company);
    for (const TXMLNode& user : company.SelectNodes(UsersXPath(FShowInactive))) AddUserItem(user);
  }
  ListViewUsers->EndUpdate();
}

TListItem* TFrameCompaniesAndUsers::AddUserItem(const TXMLNode& user) {
  const TWorkspaceRow view = UserRowOf(user);
  TListItem* item = ListViewUsers->AddItem(view.Caption);
  item->SetImageIndex(view.ImageIndex);
  for (const std::string& text : view.SubItems) item->AddSubItem(text);
  // The element stays tied to the item, because GetSelectionXml and ShowXml read the user from it
  // and not from the texts shown.
  SetListItemXml(item, user);
  return item;
}

void TFrameCompaniesAndUsers::UpdateSelectionFlags() {
  std::vector<TXMLNode> selected;
  for (int row : SelectedRows())
    if (row < FRows->Count() && !FRows->IsPlaceholder(row)) selected.push_back(FRows->RowXml(row));
  FSelectionFlags = SelectionFlagsOf(selected);
}

bool TFrameCompaniesAndUsers::CanEditSelection() const {
  // The leading :: calls the free function; without it the name would find this method, which
  // takes no arguments.
  return ::CanEditSelection(FSelectionFlags, FMayEditSponsors, FMayEditBidders);
}

void TFrameCompaniesAndUsers::CompanySelectionChanged() {
  const std::vector<int> rows = SelectedRows();
  // A choice made by the user clears the message, whereas a change made while the list is filled
  // must leave it for FillCompanyList to set.
  if (FFillNesting == 0) ShowPickerReason({});
  if (rows.size() == 1)
    FMayDrag = !LoadCompanyRow(rows[0], false);
  else
    FMayDrag = false;
  UpdateSelectionFlags();
  FillUsersList();
}

// Opens a subcategory or, in the company pickers, accepts the company. A subcategory's row number
// is used as the number of its tree node, so row 2 opens child 2. That works as long as the
// subcategories come first in the list and in the order of the tree.
void TFrameCompaniesAndUsers::CompanyDoubleClick() {
  FMayDrag = false;
  const std::vector<int> rows = SelectedRows();
  if (rows.size() != 1) return;
  if (!FRows->IsCompanyRow(rows[0])) {
    TTreeNode* node = TreeViewCategories->Selected();
    if (node && rows[0] < node->Count()) {
      TTreeNode* child = node->Item(rows[0]);
      TreeViewCategories->SetSelected(child);
      child->Expand(false);
    }
    return;
  }
  if (FMode == wmPickCompanies || FMode == wmPickOneCompany) {
    ExecutePickerOK();
  }
}

void TFrameCompaniesAndUsers::UsersDoubleClick() {
  if (FMode == wmPickUsers && ListViewUsers->SelectedCount() > 0) {
    ExecutePickerOK();
  }
}

// ---- The picker ---------------------------------------------------------------------------------

void TFrameCompaniesAndUsers::ActionOKUpdate(TAction* action) {
  const std::vector<int> rows = SelectedRows();
  // The rows of each selection are loaded once, right after the update and outside it: a request
  // from here would hold the window at every idle pass. Until then OK follows what is at hand; it
  // is not turned off meanwhile, or a click that came in between would be refused without a
  // word (a click loads the rows itself).
  if (!FOKChecked || rows != FOKCheckedSelection) {
    // Resetting the failure here gives a new selection its own attempt. FOKCheckPosted keeps
    // repeated idle passes from posting more than one check.
    FOKChecked = false;
    FOKFailed = false;
    if (!FOKCheckPosted) {
      FOKCheckPosted = true;
      QTimer::singleShot(0, this, [this] { CheckPickerSelection(); });
    }
  }
  TPickerSelection selection;
  selection.Mode = FMode;
  selection.FirstSelectedIsCompany = !rows.empty() && FRows->IsCompanyRow(rows.front());
  selection.UserSelected = ListViewUsers->SelectedCount() > 0;
  selection.UsersListHasRows = ListViewUsers->ItemCount() > 0;
  bool every = false;
  for (int row : rows) {
    if (!FRows->IsCompanyRow(row)) continue;
    selection.AnyCompanySelected = true;
    // The flag becomes true with the first company and false if one of them has no users.
    // Companies with 3 and 0 users give false, and so does a selection made up of subcategories.
    every = true;
  }
  for (int row : rows)
    if (FRows->IsCompanyRow(row) && CompanyUsers(FRows->RowXml(row)).empty()) every = false;
  selection.EverySelectedCompanyHasUsers = every;
  action->SetEnabled(!FOKFailed && IsPickerOKEnabled(selection));
  // The button is set by hand, because its click goes to ExecutePickerOK and it is not bound to
  // the action.
  ButtonOK->setEnabled(action->Enabled());
}

void TFrameCompaniesAndUsers::ExecutePickerOK() {
  // A click right after a new row was chosen comes before the idle pass has loaded that row: it
  // is loaded now, as part of the click, so the click is not lost.
  if (!FOKChecked || SelectedRows() != FOKCheckedSelection) CheckPickerSelection();
  // Execute returning false means that the action did not run, so the reason for this mode appears
  // beside the buttons and the click does not pass without an answer.
  if (!ActionOK->Execute()) ShowPickerReason(FrameText(PickerRefusalText(FMode)));
}

void TFrameCompaniesAndUsers::CheckPickerSelection() {
  FOKCheckPosted = false;
  // Posted, it may run inside another request's wait, where no request may start (it would be
  // refused and taken for a failure): it comes again once that wait is over.
  if (NetworkWaitsBanned()) {
    FOKCheckPosted = true;
    QTimer::singleShot(50, this, [this] { CheckPickerSelection(); });
    return;
  }
  // The selection is recorded before its rows are loaded, so an update that comes while a request
  // is waiting sees it as checked and does not post a second check.
  FOKChecked = true;
  FOKCheckedSelection = SelectedRows();
  FOKFailed = false;
  try {
    for (int row : FOKCheckedSelection) LoadCompanyRow(row, false);
  } catch (...) {
    // OK stays off for this selection and the same rows are not requested again at each idle pass;
    // choosing other rows starts a new attempt.
    FOKFailed = true;
    HandleException(this, std::current_exception());
  }
  // Updates the action at once, so OK does not have to wait for the next idle pass to show the
  // result.
  SafeCall(this, [this] { ActionOK->Update(); });
}

// Collects what the picker returns: the chosen users, the chosen rows without placeholders, and
// the first company among them. How these combine for the mode is left to PickerSelectionXml.
void TFrameCompaniesAndUsers::GetSelectionXml(std::string& text) {
  std::vector<TXMLNode> users;
  for (int index : ListViewUsers->SelectedIndexes()) users.push_back(GetListItemXml(ListViewUsers->Items(index)));
  std::vector<TXMLNode> rows;
  TXMLNode selectedCompany;
  for (int row : SelectedRows()) {
    if (FRows->IsPlaceholder(row)) continue;
    // With no single user chosen, the companies stand for their users, so they have to be loaded
    // first. The row's XML is read after this call, because loading replaces the element.
    if (FMode == wmPickUsers && users.empty()) LoadCompanyRow(row, false);
    rows.push_back(FRows->RowXml(row));
    if (!selectedCompany && FRows->IsCompanyRow(row)) selectedCompany = FRows->RowXml(row);
  }
  text = PickerSelectionXml(FMode, users, rows, selectedCompany, FRootCategoryXml);
}

// ---- Searches ---------------------------------------------------------------------------------------

TUserSearchFields TFrameCompaniesAndUsers::UserSearchFields() const {
  TUserSearchFields fields;
  fields.CompanyName = EditCompanyName->text().toStdString();
  fields.FirstName = EditFirstName->text().toStdString();
  fields.LastName = EditLastName->text().toStdString();
  fields.UserName = EditUsername->text().toStdString();
  fields.Keywords = EditKeywords->text().toStdString();
  const int role = ComboBoxPermissionRole->ItemIndex();
  // Entry 0 means any role and -1 means no choice, so both leave RoleChosen unset. Entry 3 belongs
  // to FRoleNodes[2].
  if (role > 0 && role - 1 < static_cast<int>(FRoleNodes.size())) {
    fields.RoleChosen = true;
    fields.PermissionRoleID = FRoleNodes[static_cast<size_t>(role - 1)].GetAttribute("permissionroleid");
  }
  return fields;
}

void TFrameCompaniesAndUsers::UpdateSearchButtons() { ButtonSearch->setEnabled(IsUserSearchEnabled(UserSearchFields())); }

// Shows a result element under the Search Results node. It is attached before the node is
// selected, because selecting runs TreeChange, which fills the list from it. If the node is
// already selected no change is raised, so the list is filled directly.
void TFrameCompaniesAndUsers::BindSearchResults(const TXMLNode& element) {
  TTreeNode* node = SearchResultsNode(true);
  SetTreeNodeXml(node, element);
  if (TreeViewCategories->Selected() == node)
    FillCompanyList(true);
  else
    TreeViewCategories->SetSelected(node);
}

void TFrameCompaniesAndUsers::ButtonSearchClick() {
  const TXMLNode reply = SendAndParse(UserSearchRequest(UserSearchFields()));
  if (!reply) throw EQuarnelError("The service returned no search results.");
  BindSearchResults(reply);
  ButtonClearSearchResults->setEnabled(reply.HasChildNodes());
}

void TFrameCompaniesAndUsers::ButtonClearSearchResultsClick() {
  TTreeNode* node = SearchResultsNode(false);
  if (node)
    if (const TXMLNode element = GetTreeNodeXml(node))
      while (element.FirstChild()) element.RemoveChild(element.FirstChild());
  if (node && TreeViewCategories->Selected() == node) FillCompanyList(true);
  ButtonClearSearchResults->setEnabled(false);
  // Clearing a box raises its textChanged handler, which works out again whether Search is
  // enabled.
  for (QLineEdit* edit : {EditCompanyName, EditFirstName, EditLastName, EditUsername, EditKeywords}) edit->clear();
}

// Requests the field definitions and schemas and hands them to the grid. The grid gets plain
// pointers, so the frame has to keep both objects for as long as the grid uses them.
void TFrameCompaniesAndUsers::PrepareCompanySearchGrid() {
  if (!GQuarnelServer) return;
  FFieldDefinitions = TQVSchemaFieldDefinitions::Create();
  FFieldDefinitions->GetSchemaTypeID().SetAsInteger(1);
  RequestDataObject(*GQuarnelServer, *FFieldDefinitions);
  FSchemas = TQVSchemas::Create();
  FSchemas->GetSchemaTypeID().SetAsInteger(1);
  RequestDataObject(*GQuarnelServer, *FSchemas);
  FrameCompanySearchGrid->Initialize(FFieldDefinitions.get(), FSchemas.get(), true);
  TTreeNode* node = TreeViewCategories->Selected();
  if (NodeImage(node) == wiSavedSearch)
    if (TQVCompanySavedSearch* saved = FindSavedSearch(GetTreeNodeXml(node).GetAttribute("companysavedsearchid")))
      FrameCompanySearchGrid->LoadSavedSearch(*saved);
}

// Sends the grid's search, whose object then carries the reply, and binds its results element. A
// missing one is added empty, so a search without hits shows an empty list and not the results
// from before.
void TFrameCompaniesAndUsers::GridSearchExecuted(TQVCompanySearch& search) {
  RequestDataObject(*GQuarnelServer, search);
  TXMLNode element = LoadXML(search.GetXML());
  EnsureQnSelection(element);
  TXMLNode results = element.SelectSingleNode("qn:searchresults");
  if (!results) results = AppendElement(element, "qn:searchresults");
  BindSearchResults(results);
}

void TFrameCompaniesAndUsers::LoadSavedSearches() {
  if (!GQuarnelServer) return;
  FSavedSearches = TQVCompanySavedSearches::Create();
  FSavedSearches->GetUserID().SetAsString(GQuarnelServer->UserId());
  RequestDataObject(*GQuarnelServer, *FSavedSearches);
  TTreeNode* folder = TreeViewCategories->AddChild(nullptr, FrameText(SCaptionSavedSearches));
  // The picture has to be set before the loop below, because AddSavedSearchNode finds this folder
  // by it.
  SetNodeImage(folder, wiSavedSearches);
  const TXMLNode element = LoadXML(FSavedSearches->GetXML());
  SetTreeNodeXml(folder, element);
  TQVCompanySavedSearchList& list = FSavedSearches->GetList();
  for (int i = 0; i < list.Count(); ++i) AddSavedSearchNode(list.GetItem(i));
}

TTreeNode* TFrameCompaniesAndUsers::AddSavedSearchNode(TQVCompanySavedSearch& savedSearch) {
  TTreeNode* node = TreeViewCategories->AddChild(SavedSearchesNode(), savedSearch.GetName().GetText());
  SetNodeImage(node, wiSavedSearch);
  // The node gets its own parsed copy of the search, so later changes to the object show up in the
  // tree once RunSavedSearch attaches the XML again.
  TXMLNode element = LoadXML(savedSearch.GetXML());
  EnsureQnSelection(element);
  SetTreeNodeXml(node, element);
  return node;
}

// Returns a pointer into the frame's own list, or null for an empty or unknown id.
// LoadSavedSearches replaces that list, so the pointer is not to be kept.
TQVCompanySavedSearch* TFrameCompaniesAndUsers::FindSavedSearch(const std::string& id) const {
  if (!FSavedSearches || id.empty()) return nullptr;
  TQVCompanySavedSearchList& list = FSavedSearches->GetList();
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetItem(i).GetCompanySavedSearchID().GetText() == id) return &list.GetItem(i);
  return nullptr;
}

// Copies the new search into the frame's list before showing it, because RunSavedSearch looks it
// up there by id. Selecting the node then runs it at once.
void TFrameCompaniesAndUsers::GridSavedSearchCreated(TQVCompanySavedSearch& savedSearch) {
  if (!FSavedSearches) return;
  TQVCompanySavedSearch& kept = FSavedSearches->AddSavedSearch();
  kept.SetXML(savedSearch.GetXML());
  TTreeNode* node = AddSavedSearchNode(kept);
  TreeViewCategories->SetSelected(node);
}

// Runs a saved search each time its node is selected or refreshed. The request fills the search
// object inside the saved one, so the XML is taken after it and replaces the node's element;
// FillCompanyList then reads the results from there. A node whose id is not in the list stays as
// it is.
void TFrameCompaniesAndUsers::RunSavedSearch(TTreeNode* node) {
  TQVCompanySavedSearch* saved = FindSavedSearch(GetTreeNodeXml(node).GetAttribute("companysavedsearchid"));
  if (!saved) return;
  PageControlSearch->SetActivePage(TabSheetCompanySearch);
  FrameCompanySearchGrid->LoadSavedSearch(*saved);
  RequestDataObject(*GQuarnelServer, saved->GetSearch());
  TXMLNode element = LoadXML(saved->GetXML());
  EnsureQnSelection(element);
  SetTreeNodeXml(node, element);
}

// ---- Commands -------------------------------------------------------------------------------------

void TFrameCompaniesAndUsers::ActionRefreshExecute() {
  TTreeNode* node = TreeViewCategories->Selected();
  if (!node) return;
  // Results have no element that could be requested again, so Refresh repeats the user search with
  // the fields as they are now, provided they allow one.
  if (NodeImage(node) == wiSearchResults) {
    if (ButtonSearch->isEnabled()) ButtonSearchClick();
    return;
  }
  if (NodeImage(node) == wiDashboard) {
    ShowDashboardPage();
    return;
  }
  RefreshNode(node, true, false);
  FillCompanyList(true);
  node->Expand(false);
}

void TFrameCompaniesAndUsers::ActionToggleInactiveExecute() {
  FShowInactive = !FShowInactive;
  // The caption names what the next click will do: while inactive entries are shown, it offers to
  // hide them.
  ActionToggleInactive->SetCaption(FrameText(FShowInactive ? SHideInactive : SViewInactive));
  FillCompanyList(true);
  FillUsersList();
}

void TFrameCompaniesAndUsers::ShowXml() {
  TXMLNode element;
  // The list with the keyboard focus decides which element is shown. If neither list has both
  // focus and a selection, the selected tree node's element is used.
  if (ListViewUsers->hasFocus() && ListViewUsers->Selected())
    element = GetListItemXml(ListViewUsers->Selected());
  else if (ListViewCompanies->hasFocus() && !SelectedRows().empty())
    element = FRows->RowXml(SelectedRows().front());
  else if (TTreeNode* node = TreeViewCategories->Selected())
    element = GetTreeNodeXml(node);
  if (element) ShowMessage(IndentXMLText(element.Xml()));
}
