// The document library window.

#include "client/documents/ui/UnitFormLibraryDocuments.h"

#include <optional>

#include "client/documents/UnitLibraryDocumentRevisions.h"

#include <unistd.h>

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDateEdit>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <filesystem>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitModuleEntryPoints.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVDateTime.h"
#include "client/documents/UnitLibraryDocumentWizardRules.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/documents/ui/UnitLibraryDocumentImages.h"
#include "client/shell/UnitProcessXMLDisplay.h"
#include "client/shell/UnitTabularyHandler.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "client/shell/ui/UnitQuarnelControlHelpers.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitTreeView.h"

namespace {

constexpr int HelpContextLibrary = 8000;

// A function-local static is built on first use, so a factory can be set before the rest of this
// file has been used. The reference lets SetLibraryBrowserFactory assign through it.
TLibraryBrowserFactory& BrowserFactory() {
  static TLibraryBrowserFactory factory;
  return factory;
}

// Sets a flag for a scope.
class TFlagScope {
public:
  // The destructor clears the flag instead of restoring its earlier value, so an inner scope on a
  // flag that is already set would clear it for the outer one too. LoadNode therefore tests FBusy
  // and returns before it opens its scope.
  explicit TFlagScope(bool& flag) : FFlag(flag) { FFlag = true; }
  ~TFlagScope() { FFlag = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

private:
  bool& FFlag;
};

std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

// The name is compared with its prefix, so callers pass "qn:librarydocument" and not the local
// name. An empty node gives false before its type is read, which lets the loops over child nodes
// skip text between elements.
bool IsElementNamed(const TXMLNode& node, const char* name) {
  return node && node.NodeType() == NODE_ELEMENT && node.NodeName() == name;
}

}  // namespace

// The form reads the factory once, in its constructor, so a new factory reaches only windows
// created after this call.
void SetLibraryBrowserFactory(TLibraryBrowserFactory factory) { BrowserFactory() = std::move(factory); }

// Registers a callback; nothing is built until the viewer is asked for. Each call then creates its
// own form and runs it modally in mode 0, where Finish and Cancel are hidden and the edit toolbar
// and multiple selection are on.
void InstallDocumentLibraryViewer() {
  SetDocumentLibraryViewer([] {
    auto form = CreateForm<TFormLibraryDocuments>();
    form->Execute(0, false);
  });
}

bool SaveRevisionAs(const TXMLNode& revision, bool openAfterwards) {
  if (!revision) return false;
  // Declared out here but filled inside the callback: the wait cursor starts once the user has
  // accepted a file name, not while the dialog is open, and lasts until this function returns, so
  // it covers the transfer. If the prompt is cancelled it is never created.
  std::optional<THourglass> hourglass;
  return TQVLibraryDocumentRevisionRoutines::OpenRevisionFile(
      revision.GetAttribute("filename"), revision.GetAttribute("href"), false, openAfterwards,
      [&hourglass](TFileDialogRequest& request) {
        if (!QuarnelPrompt().PromptForFileName(request)) return false;
        hourglass.emplace();
        return true;
      });
}

// ---- Construction -------------------------------------------------------------------------------

TFormLibraryDocuments::TFormLibraryDocuments(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormLibraryDocuments");
  SetCaption(SCaptionDocumentLibraryWindow);
  SetPosition(TPosition::poScreenCenter);
  resize(794, 650);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // The actions come before the widgets because ButtonOK takes its caption from ActionOK and
  // BuildMenus hands the action pointers to menu items and tool buttons.
  BuildActions();

  MainMenu = new TMainMenu(this, "MainMenu");
  layout->setMenuBar(MainMenu);
  DockSite = new TDockSite(this, "DockSite");
  layout->addWidget(DockSite, 1);

  ToolBarEdit = new TToolBar(DockSite, "ToolBarEdit", "Edit");
  DockSite->AddToolBar(ToolBarEdit);

  // Left: the categories tree and the search panel.
  PanelCategories = new TDockablePanel(DockSite, "PanelCategories", "Categories");
  TreeView = new TTreeView(PanelCategories, "TreeView");
  TreeView->SetImages(LibraryDocumentImages());
  TreeView->setHeaderHidden(true);
  TreeView->setDragEnabled(true);
  TreeView->setAcceptDrops(true);
  TreeView->viewport()->setAcceptDrops(true);
  TreeView->setDragDropMode(QAbstractItemView::DragDrop);
  TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  PanelCategories->SetClient(TreeView);
  DockSite->AddPanel(PanelCategories, Qt::LeftDockWidgetArea);
  PanelSearch = new TDockablePanel(DockSite, "PanelSearch", "Document Search");
  BuildSearchPanel();
  DockSite->AddPanel(PanelSearch, Qt::LeftDockWidgetArea);
  DockSite->SetDockedWidth({PanelCategories, PanelSearch}, 260);

  // Right: the page or the list with the template name.
  PanelRight = new QStackedWidget(DockSite);
  PanelRight->setObjectName("PanelRight");
  auto* pagePanel = new TPanel(PanelRight, "PanelPage");
  // The browser may be null. Its handlers are then not installed and ShowDocumentPage returns
  // without drawing, while the tree and the list go on working.
  WebBrowser = EmbedFrameBrowser(pagePanel, BrowserFactory(), FOwnedBrowser);
  if (WebBrowser) {
    // The page's revision links post its hidden form; the window runs the action it names.
    auto before = WebBrowser->OnBeforeNavigate;
    // The handler already set by the embedding runs first and may set cancel itself. The size test
    // keeps the subtraction from wrapping on addresses shorter than seven characters;
    // "repository/action" matches, "action" does not.
    WebBrowser->OnBeforeNavigate = [this, before](const std::string& url, const std::string& postData, bool& cancel) {
      if (before) before(url, postData, cancel);
      if (url.size() >= 7 && url.compare(url.size() - 7, 7, "/action") == 0) {
        cancel = true;
        // The command is queued so that it starts after the browser has returned from its
        // navigation callback, since it may replace the very page that raised the event. With the
        // form as context object, Qt drops the queued call if the form is destroyed first.
        QMetaObject::invokeMethod(this, [this] { SafeCall(this, [this] { WebBrowserDownloadComplete(); }); },
                                  Qt::QueuedConnection);
      }
    };
    auto complete = WebBrowser->OnDownloadComplete;
    WebBrowser->OnDownloadComplete = [this, complete] {
      if (complete) complete();
      SafeCall(this, [this] { WebBrowserDownloadComplete(); });
    };
    // A right click on the page offers the window's commands for the shown item, never the
    // browser's own menu.
    WebBrowser->OnContextMenu = [this](int x, int y, bool& handled) {
      // Set before the busy test, so the browser's own menu stays away even when a running load
      // keeps ours from opening.
      handled = true;
      if (FBusy) return;
      SafeCall(this, [&] {
        // The page shows the tree's selected node, so the commands must act on the tree and not on
        // a row still selected in the hidden list. SetListFocused updates the actions only when
        // the focus side changes, hence the explicit UpdateActions after it.
        SetListFocused(false);
        UpdateActions();
        ContextPopup(PopupMenu, QPoint(x, y));
      });
    };
  }
  // Added first, so the page has index 0 in the stack; ShowSelected switches to it by that number.
  PanelRight->addWidget(pagePanel);
  PanelList = new QWidget(PanelRight);
  PanelList->setObjectName("PanelList");
  auto* listLayout = new QVBoxLayout(PanelList);
  listLayout->setContentsMargins(0, 0, 0, 0);
  ListView = new TListView(PanelList, "ListView");
  ListView->SetViewStyle(TViewStyle::vsReport);
  ListView->SetReadOnly(true);
  ListView->SetSmallImages(LibraryDocumentImages());
  ListView->setDragEnabled(true);
  ListView->setDragDropMode(QAbstractItemView::DragOnly);
  ListView->AddColumn("Name", 140);
  ListView->AddColumn("File Name", 110);
  ListView->AddColumn("Last Modified By", 105);
  ListView->AddColumn("Last Modified Time", 155);
  listLayout->addWidget(ListView, 1);
  PanelTemplateName = new TPanel(PanelList, "PanelTemplateName");
  auto* nameLayout = new QHBoxLayout(PanelTemplateName);
  LabelTemplateName = new QLabel("Template &Name:", PanelTemplateName);
  LabelTemplateName->setObjectName("LabelTemplateName");
  EditTemplateName = new QLineEdit(PanelTemplateName);
  EditTemplateName->setObjectName("EditTemplateName");
  LabelTemplateName->setBuddy(EditTemplateName);
  nameLayout->addWidget(LabelTemplateName);
  nameLayout->addWidget(EditTemplateName, 1);
  listLayout->addWidget(PanelTemplateName);
  PanelRight->addWidget(PanelList);
  PanelRight->setCurrentWidget(PanelList);
  DockSite->SetClient(PanelRight);

  // Bottom: Finish and Cancel, or the status bar.
  PanelButtons = new TPanel(this, "PanelButtons");
  PanelButtons->setMinimumHeight(41);
  ButtonOK = new TButton(PanelButtons, "ButtonOK", ActionOK->Caption());
  ButtonOK->OnClick = [this](TButton*) { SafeCall(this, [this] { ActionOK->Execute(); }); };
  ButtonOK->SetDefault(true);
  ButtonCancel = new TButton(PanelButtons, "ButtonCancel", "Cancel");
  ButtonCancel->SetModalResult(mrCancel);
  ButtonCancel->SetCancel(true);
  layout->addWidget(PanelButtons);
  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName("StatusBar");
  layout->addWidget(StatusBar);

  BuildMenus();

  // Events.
  TreeView->OnChanging = [this](TTreeView*, TTreeNode* node, bool& allow) { TreeChanging(node, allow); };
  // A click's load error is shown; SelectNode raises it to its caller instead.
  TreeView->OnChange = [this](TTreeView*, TTreeNode* node) { SafeCall(this, [&] { TreeChange(node); }); };
  // Children are fetched when a node is first opened. A load that is already running refuses the
  // expansion, as a second one could replace nodes the first is still working on.
  TreeView->OnExpanding = [this](TTreeView*, TTreeNode* node, bool& allow) {
    if (FBusy) {
      allow = false;
      return;
    }
    SafeCall(this, [&] {
      // The node does not count as expanded yet while this event runs. The flag tells
      // RebuildChildren to open it again after its child nodes have been replaced.
      TFlagScope expanding(FExpanding);
      LoadNode(node, false);
    });
    if (IsLibraryFolderKind(GetNodeKind(node))) SetNodeKind(node, OpenFolderKind(GetNodeKind(node)));
  };
  TreeView->OnCollapsed = [this](TTreeView*, TTreeNode* node) {
    if (IsLibraryFolderKind(GetNodeKind(node))) SetNodeKind(node, ClosedFolderKind(GetNodeKind(node)));
  };
  TreeView->OnDblClick = [this](TTreeView*) { SafeCall(this, [this] { TreeViewDblClick(); }); };
  // The in-place edit ends: the text is committed before the editor closes; Escape reverts.
  connect(TreeView->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
          [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
            // The pointer is taken and cleared first, so a second close event for the same edit
            // finds nothing to commit. ActionNewFolderExecute and ActionRenameExecute set it just
            // before they open the editor.
            TTreeNode* node = FEditingNode;
            FEditingNode = nullptr;
            if (!node) return;
            if (hint == QAbstractItemDelegate::RevertModelCache) {
              node->setFlags(node->flags() & ~Qt::ItemIsEditable);
              return;
            }
            const std::string text = node->Text();
            SafeCall(this, [&] { TreeViewEdited(node, text); });
          });
  ListView->OnSelectItem = [this](TListView*, TListItem*, bool) { ListSelectionChanged(); };
  ListView->OnDblClick = [this](TListView*) { SafeCall(this, [this] { ListViewDblClick(); }); };
  ListView->OnColumnClick = [this](TListView*, int column) { SortList(column); };
  // textChanged also fires for text set by the program. Code that fills the box itself raises
  // FNameEcho so that EditTemplateNameChange does not take it for typing.
  connect(EditTemplateName, &QLineEdit::textChanged, this, [this] { EditTemplateNameChange(); });
  // Both the widgets and their viewports are watched: focus events are matched against the
  // widgets, while drag events of the tree arrive at its viewport.
  TreeView->installEventFilter(this);
  TreeView->viewport()->installEventFilter(this);
  ListView->installEventFilter(this);
  ListView->viewport()->installEventFilter(this);
  TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(TreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (FBusy) return;
    TTreeNode* node = TTreeView::NodeOf(TreeView->itemAt(at));
    if (!node) return;
    SafeCall(this, [&] {
      // Selecting normally loads the node through TreeChange. The LoadNode that follows matters
      // when the node was selected already and no change is raised; on a received node it returns
      // at once. The pointer stays valid, because a load replaces the node's children and not the
      // node itself.
      SelectNode(node);
      LoadNode(node, false);
      UpdateActions();
      ContextPopup(PopupMenu, TreeView->viewport()->mapToGlobal(at));
    });
  });
  ListView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // SelectedCount is tested because the menu's commands need an item. Marking the list as
    // focused makes ActionItem return the row instead of the tree's folder.
    if (ListView->SelectedCount() == 0) return;
    SetListFocused(true);
    ContextPopup(PopupMenu, ListView->viewport()->mapToGlobal(at));
  });
}

TFormLibraryDocuments::~TFormLibraryDocuments() {
  FDestroying = true;
  // The nodes go before the XML they are bound to.
  TreeView->OnChanging = nullptr;
  // Without the handlers, clearing the tree cannot run TreeChange, which would ask the server for
  // the next node that becomes selected while the window is being torn down.
  TreeView->OnChange = nullptr;
  {
    TTreeView::TForcedChange forced(TreeView);
    TreeView->ClearNodes();
  }
  // Detached for the same reason: ListSelectionChanged reads the tree, which is empty by now.
  ListView->OnSelectItem = nullptr;
  ListView->ClearItems();
}

// Builds the actions from one table, so name, caption, hint and shortcut of a command stand
// together. A new command needs a pointer member and a row here; what it does is attached
// separately below.
void TFormLibraryDocuments::BuildActions() {
  ActionList = new TActionList(this, "ActionList");
  ActionList->SetImages(LibraryCommandImages());
  struct TDefinition {
    // The address of the form's own pointer member, which the loop below fills with the action it
    // creates.
    TAction** Field;
    const char* Name;
    const char* Caption;
    const char* Hint;
    const char* ShortCut;
  };
  const TDefinition definitions[] = {
      {&ActionNewDocument, "ActionNewDocument", "New &Attachment...", "Upload a new document", ""},
      {&ActionNewFolder, "ActionNewFolder", "&New Folder", "Create a new folder", ""},
      {&ActionDelete, "ActionDelete", "&Delete", "Delete the selected document or folder", "Ctrl+Del"},
      {&ActionRename, "ActionRename", "&Rename", "Rename the currently selected item", ""},
      {&ActionEditProperties, "ActionEditProperties", "&Edit Document...",
       "Edit the currently selected item's properties", "Alt+Enter"},
      {&ActionRevisions, "ActionRevisions", "&Revisions...", "View and edit the revisions of the selected document", ""},
      {&ActionViewTemplates, "ActionViewTemplates", "View &Templates", "", ""},
      {&ActionPermissions, "ActionPermissions", "&Permissions...", "View and edit the permissions of the selected item",
       ""},
      {&ActionOpenEditor, "ActionOpenEditor", "Open Editor...", "Open the custom report editor for the selected file",
       ""},
      {&ActionCut, "ActionCut", "Cu&t", "Cut the selected items to the clipboard", "Ctrl+X"},
      {&ActionCopy, "ActionCopy", "&Copy", "Copy the selected items to the clipboard", "Ctrl+C"},
      {&ActionPaste, "ActionPaste", "&Paste", "Paste the selected items from the clipboard", "Ctrl+V"},
      {&ActionRefresh, "ActionRefresh", "Re&fresh", "Refresh the selected item's data from the server", "F5"},
      {&ActionDisplaySearch, "ActionDisplaySearch", "&Search", "Display or hide the search window", "F3"},
      {&ActionOK, "ActionOK", "&Finish", "", ""},
      {&ActionExit, "ActionExit", "E&xit", "", "Alt+F4"},
      {&ActionHelpContents, "ActionHelpContents", "&Help Contents", "Display the application's help file", "F1"},
      {&ActionCopySelectedItems, "ActionCopySelectedItems", "&Copy Selected Items", "", ""},
      {&ActionMoveSelectedItems, "ActionMoveSelectedItems", "&Move Selected Items", "", ""},
  };
  for (const TDefinition& d : definitions) {
    TAction* action = ActionList->AddAction(d.Name, d.Caption);
    action->SetHint(d.Hint);
    action->SetShortCut(d.ShortCut);
    *d.Field = action;
  }
  // The wrapper only binds a member function to the action. Exceptions pass through it to whoever
  // executes the action, such as the click handler of ButtonOK, which shows them through SafeCall.
  const auto safe = [this](void (TFormLibraryDocuments::*handler)()) {
    return [this, handler](TAction*) { (this->*handler)(); };
  };
  ActionNewFolder->OnExecute = safe(&TFormLibraryDocuments::ActionNewFolderExecute);
  ActionRename->OnExecute = safe(&TFormLibraryDocuments::ActionRenameExecute);
  ActionDelete->OnExecute = safe(&TFormLibraryDocuments::ActionDeleteExecute);
  ActionRefresh->OnExecute = safe(&TFormLibraryDocuments::ActionRefreshExecute);
  ActionCut->OnExecute = safe(&TFormLibraryDocuments::ActionCutExecute);
  ActionCopy->OnExecute = safe(&TFormLibraryDocuments::ActionCopyExecute);
  ActionPaste->OnExecute = safe(&TFormLibraryDocuments::ActionPasteExecute);
  ActionOK->OnExecute = safe(&TFormLibraryDocuments::ActionOKExecute);
  ActionCopySelectedItems->OnExecute = safe(&TFormLibraryDocuments::ActionCopySelectedItemsExecute);
  ActionMoveSelectedItems->OnExecute = safe(&TFormLibraryDocuments::ActionMoveSelectedItemsExecute);
  // In a modal run Cancel must be the result, so that Execute returns false; a window opened
  // without a modal loop is simply closed.
  ActionExit->OnExecute = [this](TAction*) {
    if (IsModal())
      SetModalResult(mrCancel);
    else
      Close();
  };
  ActionDisplaySearch->OnExecute = [this](TAction*) { PanelSearch->setVisible(!PanelSearch->isVisible()); };
  // The check mark is taken from the panel's real visibility, so it stays right however the panel
  // was shown or hidden.
  ActionDisplaySearch->OnUpdate = [this](TAction* action) { action->SetChecked(PanelSearch->isVisible()); };
  ActionHelpContents->SetHelpContext(HelpContextLibrary);
  ActionHelpContents->OnExecute = [](TAction*) { ShowFormHelp(HelpContextLibrary); };
  // The first element is spelled out as std::pair to fix the list's element type; the braced pairs
  // after it convert to that type.
  for (auto [action, picture] : {std::pair{ActionNewFolder, lcpNewFolder}, {ActionRename, lcpRename},
                                 {ActionCut, lcpCut}, {ActionCopy, lcpCopy}, {ActionPaste, lcpPaste},
                                 {ActionRefresh, lcpRefresh}, {ActionNewDocument, lcpNewAttachment},
                                 {ActionRevisions, lcpRevisions}, {ActionPermissions, lcpPermissions},
                                 {ActionDelete, lcpDelete}, {ActionDisplaySearch, lcpSearch}})
    action->SetImageIndex(picture);
  BuildItemActions();
}

// Menu bar, context menu and toolbar hold the same action objects, so one SetEnabled in
// UpdateActions reaches every place a command appears.
void TFormLibraryDocuments::BuildMenus() {
  TMenuItem* file = MainMenu->Add(new TMenuItem(this, "MenuItemFile", "&File"));
  file->AddNew("MenuItemExit", "", ActionExit);
  MenuItemEdit = MainMenu->Add(new TMenuItem(this, "MenuItemEdit", "&Edit"));
  // The item names are built by cutting the six letters of "Action" from the action's name:
  // "ActionCut" gives "MenuItemCut". An action added here has to keep that prefix.
  for (TAction* action : {ActionNewDocument, ActionNewFolder, ActionDelete, ActionRename, ActionRevisions,
                          ActionViewTemplates, ActionPermissions, ActionOpenEditor, ActionCut, ActionCopy,
                          ActionPaste, ActionRefresh})
    MenuItemEdit->AddNew("MenuItem" + action->Name().substr(6), "", action);
  // From the menu bar the Edit menu shows every entry; the context menu only the enabled ones.
  MenuItemEdit->OnPopup = [](TMenuItem* sender) {
    for (TMenuItem* item : sender->SubItems()) item->SetVisible(true);
  };
  TMenuItem* view = MainMenu->Add(new TMenuItem(this, "MenuItemView", "&View"));
  view->AddNew("MenuItemViewSearch", "", ActionDisplaySearch);
  view->AddNew("MenuItemViewRefresh", "", ActionRefresh);
  TMenuItem* help = MainMenu->Add(new TMenuItem(this, "MenuItemHelp", "&Help"));
  help->AddNew("MenuItemHelpContents", "", ActionHelpContents);
  MenuItemRootXml = help->AddNew("MenuItemRootXml", "Root XML");
  MenuItemNodeXml = help->AddNew("MenuItemNodeXml", "Node XML");
  MenuItemRootXml->OnClick = [this](TMenuItem*) {
    if (FRootAnswer) ShowMessage(IndentXMLText(FRootAnswer.Xml()));
  };
  MenuItemNodeXml->OnClick = [this](TMenuItem*) {
    if (TTreeNode* node = TreeView->Selected()) ShowMessage(IndentXMLText(GetTreeNodeXml(node).Xml()));
  };

  PopupMenu = new TPopupMenu(this, "PopupMenu");
  // The context menu borrows the Edit menu's items rather than owning copies. Hiding the disabled
  // ones for a right click therefore changes the Edit menu too, which is why that menu shows all
  // of its items again when it opens.
  PopupMenu->SetLinkSubitems(MenuItemEdit);
  PopupMenu->OnPopup = [this](TPopupMenu*) {
    // Relies on enabled states that are already current, so the code that opens this menu has to
    // bring the actions up to date first.
    for (TMenuItem* item : MenuItemEdit->SubItems()) item->SetVisible(item->Enabled());
  };
  PopupMenuDrop = new TPopupMenu(this, "PopupMenuDrop");
  PopupMenuDrop->Add(new TMenuItem(this, "MenuItemCopySelectedItems"))->SetAction(ActionCopySelectedItems);
  PopupMenuDrop->Add(new TMenuItem(this, "MenuItemMoveSelectedItems"))->SetAction(ActionMoveSelectedItems);

  for (TAction* action : {ActionNewFolder, ActionRename, ActionCut, ActionCopy, ActionPaste, ActionRefresh,
                          ActionNewDocument, ActionRevisions, ActionPermissions, ActionDelete, ActionDisplaySearch}) {
    auto* item = new TMenuItem(this, "ToolButton" + action->Name().substr(6));
    item->SetAction(action);
    ToolBarEdit->AddItem(item);
  }
}

void TFormLibraryDocuments::BuildSearchPanel() {
  auto* panel = new TPanel(PanelSearch, "PanelSearchFields");
  auto* grid = new QGridLayout(panel);
  int row = 0;
  // Both lambdas in this method share the row counter by reference, so the grid follows the order
  // of the calls. Enter in a field starts the search only while the button is enabled, which holds
  // it to the same conditions as a click.
  const auto edit = [&](const char* caption, const char* name) {
    auto* label = new QLabel(QString::fromUtf8(caption), panel);
    auto* box = new QLineEdit(panel);
    box->setObjectName(name);
    label->setBuddy(box);
    grid->addWidget(label, row, 0);
    grid->addWidget(box, row++, 1);
    connect(box, &QLineEdit::textChanged, this, [this] { UpdateSearchButtons(); });
    connect(box, &QLineEdit::returnPressed, this, [this] {
      if (ButtonSearch->isEnabled()) ButtonSearch->Click();
    });
    return box;
  };
  EditSearchName = edit("Document Name", "EditSearchName");
  CheckBoxSearchDocuments = new QCheckBox("Search Document Library", panel);
  CheckBoxSearchDocuments->setObjectName("CheckBoxSearchDocuments");
  // Ticked before the toggled signal is connected further down. UpdateSearchButtons reads buttons
  // and boxes that do not exist at this point, so connecting earlier would run it on unset
  // pointers.
  CheckBoxSearchDocuments->setChecked(true);
  grid->addWidget(CheckBoxSearchDocuments, row++, 0, 1, 2);
  CheckBoxSearchContracts = new QCheckBox("Search Contract Library", panel);
  CheckBoxSearchContracts->setObjectName("CheckBoxSearchContracts");
  CheckBoxSearchContracts->setVisible(false);
  grid->addWidget(CheckBoxSearchContracts, row++, 0, 1, 2);
  auto* revised = new QLabel("Last Revised By", panel);
  grid->addWidget(revised, row++, 0, 1, 2);
  EditSearchFirstName = edit("First Name", "EditSearchFirstName");
  EditSearchLastName = edit("Last Name", "EditSearchLastName");
  EditSearchCompany = edit("Company", "EditSearchCompany");
  auto* time = new QLabel("Last Revision Time", panel);
  grid->addWidget(time, row++, 0, 1, 2);
  // The box and picker parameters are references to the form's members and are filled here. The
  // toggled handler copies the picker pointer, as the reference itself ends with this call. A date
  // counts only while its box is ticked.
  const auto date = [&](const char* caption, const char* boxName, const char* dateName, QCheckBox*& box,
                        QDateEdit*& picker) {
    box = new QCheckBox(QString::fromUtf8(caption), panel);
    box->setObjectName(boxName);
    picker = new QDateEdit(QDate::currentDate(), panel);
    picker->setObjectName(dateName);
    picker->setCalendarPopup(true);
    picker->setEnabled(false);
    grid->addWidget(box, row, 0);
    grid->addWidget(picker, row++, 1);
    connect(box, &QCheckBox::toggled, this, [this, picker](bool on) {
      picker->setEnabled(on);
      UpdateSearchButtons();
    });
  };
  date("After:", "CheckBoxSearchAfter", "DateSearchAfter", CheckBoxSearchAfter, DateSearchAfter);
  date("Before:", "CheckBoxSearchBefore", "DateSearchBefore", CheckBoxSearchBefore, DateSearchBefore);
  for (QCheckBox* box : {CheckBoxSearchDocuments, CheckBoxSearchContracts})
    connect(box, &QCheckBox::toggled, this, [this] { UpdateSearchButtons(); });
  auto* buttons = new QHBoxLayout();
  ButtonSearch = new TButton(panel, "ButtonSearch", "Search");
  ButtonSearchClear = new TButton(panel, "ButtonSearchClear", "Clear");
  ButtonSearch->OnClick = [this](TButton*) { SafeCall(this, [this] { ButtonSearchClick(); }); };
  ButtonSearchClear->OnClick = [this](TButton*) { SafeCall(this, [this] { ButtonSearchClearClick(); }); };
  buttons->addStretch();
  buttons->addWidget(ButtonSearch);
  buttons->addWidget(ButtonSearchClear);
  grid->addLayout(buttons, row++, 0, 1, 2);
  // The row after the last one takes the spare height and keeps the fields together at the top.
  grid->setRowStretch(row, 1);
  PanelSearch->SetClient(panel);
}

void TFormLibraryDocuments::FormCreate() {
  FSortColumn = 0;
  FSortAscending = true;
  FNameEcho = false;
  PanelSearch->setVisible(false);
  MenuItemRootXml->SetVisible(false);
  MenuItemNodeXml->SetVisible(false);
  UpdateSearchButtons();
  UpdateActions();
}

TAction* TFormLibraryDocuments::FindLibraryAction(const std::string& name) const {
  return ActionList->FindAction(name, true);
}

// ---- Modes --------------------------------------------------------------------------------------

bool TFormLibraryDocuments::Execute(int mode, bool saveMode) {
  // The server requests run before the window shows, so an error in them reaches the caller
  // without a window having opened. True means that ActionOKExecute passed its checks;
  // GetSelectedDocumentXML then delivers the choice.
  Open(mode, saveMode);
  return ShowModal() == mrOk;
}

// Prepares the window without showing it. The mode fields and ApplyMode come first because
// BuildRoots depends on them: FMode selects the roots and FReportMode filters the documents. The
// roots come last, as selecting the first one already loads and displays it.
void TFormLibraryDocuments::Open(int mode, bool saveMode) {
  FMode = mode;
  FSaveMode = saveMode;
  FReportMode = IsLibraryReportMode(mode);
  ApplyMode();
  SetCaption(Tr(SCaptionDocumentLibraryWindow));
  FRootAnswer = Request(LoadXML("<qn:librarydocumentsroot xmlns:qn=\"quarnel-node-2.2\" />"));
  const TXMLNode user = LoadXML("<qn:user xmlns:qn=\"quarnel-node-2.2\" />");
  user.SetAttribute("userid", GQuarnelServer->UserId());
  FCurrentUser = Request(user);
  // Binds the qn prefix for queries on this document. The SelectSingleNode in BuildRoots uses that
  // prefix, so this has to happen before it.
  if (FRootAnswer) SetDocumentSelectionNamespaces(FRootAnswer.OwnerDocument(), "xmlns:qn=\"quarnel-node-2.2\"");
  BuildRoots();
  PanelCategories->setVisible(true);
}

void TFormLibraryDocuments::ApplyMode() {
  const bool picker = IsLibraryPickerMode(FMode);
  MainMenu->setVisible(true);
  ToolBarEdit->setVisible(FMode == 0);
  // Several rows may be selected in mode 0 only. The other modes pick one document, and
  // UpdateChosen accepts a list choice only when exactly one row is selected.
  ListView->SetMultiSelect(FMode == 0);
  // Modes 6 to 9 map to flags 0 to 3, so mode 7 sets FReportFlags[1]. Outside report mode all four
  // are false, even if the number would fit.
  for (int i = 0; i < 4; ++i) FReportFlags[i] = FReportMode && FMode == 6 + i;
  ActionOpenEditor->SetVisible(FReportMode);
  PanelTemplateName->setVisible(FSaveMode && picker);
  // The button panel and the status bar share the bottom of the window; one of them shows at a
  // time.
  PanelButtons->setVisible(picker);
  StatusBar->setVisible(!picker);
  CentreButtons();
}

// PanelButtons has no layout, so the buttons are placed by hand, here and again on each resize.
// The pair is 85 + 8 + 85 = 178 wide: in a panel of 794 the left button starts at (794 - 178) / 2
// = 308 and the right one at 401.
void TFormLibraryDocuments::CentreButtons() {
  const int width = 85;
  const int gap = 8;
  const int left = (PanelButtons->width() - 2 * width - gap) / 2;
  ButtonOK->setGeometry(left, 8, width, 25);
  ButtonCancel->setGeometry(left + width + gap, 8, width, 25);
}

void TFormLibraryDocuments::resizeEvent(QResizeEvent* event) {
  TQuarnelForm::resizeEvent(event);
  CentreButtons();
}

void TFormLibraryDocuments::BuildRoots() {
  {
    TTreeView::TForcedChange forced(TreeView);
    TreeView->setUpdatesEnabled(false);
    TreeView->ClearNodes();
    if (FRootAnswer) {
      const bool customReports = LibrarySubdomainPermission(PermissionCustomReports);
      for (int type : LibraryRootTypes(FMode, customReports)) {
        // The roots appear in the order LibraryRootTypes gives, not in the order of the answer. A
        // type the answer lacks is passed over.
        const TXMLNode root =
            FRootAnswer.SelectSingleNode("qn:librarydocuments[@librarydocumenttypeid = " + IntToStr(type) + "]");
        if (root) AddTreeNode(nullptr, root);
      }
    }
    TreeView->setUpdatesEnabled(true);
  }
  // Selecting the first root runs TreeChange, which loads and shows it. SelectNode raises a load
  // error, and SafeCall shows it here, so the window still opens. With no root at all,
  // ShowSelected leaves an empty list.
  if (TTreeNode* first = TreeView->GetFirstNode()) SafeCall(this, [&] { SelectNode(first); });
  else ShowSelected();
  UpdateActions();
}

// ---- Nodes --------------------------------------------------------------------------------------

int TFormLibraryDocuments::GetNodeKind(const TTreeNode* node) { return node ? GetTreeNodeKind(node) : -1; }

void TFormLibraryDocuments::SetNodeKind(TTreeNode* node, int kind) {
  if (node) SetTreeNodeImage(node, kind);
}

int TFormLibraryDocuments::GetItemKind(const TListItem* item) { return item ? item->ImageIndex() : -1; }

void TFormLibraryDocuments::SetItemKind(TListItem* item, int kind) {
  if (item) item->SetImageIndex(kind);
}

// The list shows children of the selected tree node, so only those are searched. The match is by
// identity of the XML element, so two items of the same name are not mixed up. It works only while
// list and tree are bound to the same elements, which LoadNode and FillList keep up.
TTreeNode* TFormLibraryDocuments::TreeNodeOfListItem(const TListItem* item) const {
  TTreeNode* selected = TreeView->Selected();
  if (!item || !selected) return nullptr;
  const TXMLNode xml = GetListItemXml(item);
  for (int i = 0; i < selected->Count(); ++i)
    if (GetTreeNodeXml(selected->Item(i)).IsSameNode(xml)) return selected->Item(i);
  return nullptr;
}

// Kind and element are stored before UpdateNodeCaption, which reads both. An element already
// marked received has its children at hand, so RebuildChildren adds them now; the two methods call
// each other down the subtree. A null parent makes a top-level node.
TTreeNode* TFormLibraryDocuments::AddTreeNode(TTreeNode* parent, const TXMLNode& element) {
  if (!element) return nullptr;
  TTreeNode* node = TreeView->AddChild(parent, "");
  // An element of unknown kind gives a negative number and is shown as OtherDocument instead of
  // being dropped.
  int kind = LibraryKindOfElement(element);
  if (kind < 0) kind = LibraryKind::OtherDocument;
  SetNodeKind(node, kind);
  SetTreeNodeXml(node, element);
  UpdateNodeCaption(node);
  if (element.GetAttribute("received") == "true") RebuildChildren(node);
  return node;
}

void TFormLibraryDocuments::UpdateNodeCaption(TTreeNode* node) {
  if (!node) return;
  const int kind = GetNodeKind(node);
  const TXMLNode element = GetTreeNodeXml(node);
  if (IsLibraryRootKind(kind))
    SetTreeNodeCaption(node, Tr(LibraryRootCaption(kind)));
  else
    SetTreeNodeCaption(node, element.GetAttribute("name"));
  // A container not yet received keeps its expand mark although it has no child nodes, since
  // opening it is what triggers the load.
  node->SetHasChildren(IsLibraryContainerKind(kind) &&
                       (node->Count() > 0 || element.GetAttribute("received") != "true"));
}

// Makes the tree nodes below a node match its XML. The child nodes are deleted and created anew,
// so pointers to them are invalid afterwards; a caller that needs one finds it again through its
// element.
void TFormLibraryDocuments::RebuildChildren(TTreeNode* node) {
  if (!node) return;
  // Read before the children change: deleting them can collapse the node, and a nested
  // RebuildChildren called from AddTreeNode resets FExpanding.
  const bool expand = FExpanding || node->Expanded();
  const TXMLNode element = GetTreeNodeXml(node);
  {
    TTreeView::TForcedChange forced(TreeView);
    // Runs backwards so that the indexes still to be visited stay right while nodes are deleted. A
    // drop target among the deleted nodes is forgotten, or it would point to freed memory.
    for (int i = node->Count() - 1; i >= 0; --i) {
      TTreeNode* child = node->Item(i);
      if (child == FDropTarget) FDropTarget = nullptr;
      child->Delete();
    }
    // Two passes put folders before documents: children document A, folder B, document C become B,
    // A, C. Items without the visible right are left out, and report mode also leaves out
    // documents without a file type set. FillList applies the same tests, so that each row finds
    // its tree node.
    for (TXMLNode child = element.FirstChild(); child; child = child.NextSibling())
      if (IsElementNamed(child, "qn:librarydocumentfolder") && HasRights(child, {lrVisible})) AddTreeNode(node, child);
    for (TXMLNode child = element.FirstChild(); child; child = child.NextSibling())
      if (IsElementNamed(child, "qn:librarydocument") && HasRights(child, {lrVisible}) &&
          (!FReportMode || child.HasAttribute("librarydocumentfiletypesetid")))
        AddTreeNode(node, child);
  }
  node->SetHasChildren(node->Count() > 0 ||
                       (IsLibraryContainerKind(GetNodeKind(node)) && element.GetAttribute("received") != "true"));
  if (node->Count() == 0) node->SetHasChildren(false);
  if (expand && node->Count() > 0 && !node->Expanded()) {
    // The handler is taken away while the node reopens. During a load FBusy is set and it would
    // refuse the expansion; outside a load it would call LoadNode again.
    auto saved = std::move(TreeView->OnExpanding);
    node->Expand(false);
    TreeView->OnExpanding = std::move(saved);
  }
  FExpanding = false;
}

// Fetches a node's data, at most once unless forced. The result says whether the display was
// refreshed, not whether data came: TreeChange calls ShowSelected itself when it gets false. A
// missing answer raises an error and leaves the old element in place.
bool TFormLibraryDocuments::LoadNode(TTreeNode* node, bool force) {
  if (!node || FBusy) return false;
  // While the request runs, the tree refuses selection changes and expansions, and a nested
  // LoadNode returns at once, so nothing replaces the node or its element in between.
  TFlagScope busy(FBusy);
  const TXMLNode old = GetTreeNodeXml(node);
  if (!old) return false;
  if (old.GetAttribute("received") == "true" && !force) return false;
  const TXMLNode answer = Request(ShallowElementCopy(old));
  if (!answer) throw EQuarnelError(Tr(SErrorObjectDoesNotExist));
  TXMLNode fresh;
  // An element inside a larger document is exchanged in place, so its parent's XML stays current.
  // One without a parent element gets a document of its own.
  if (old.ParentNode() && old.ParentNode().NodeType() == NODE_ELEMENT)
    fresh = ReplaceNode(old, answer);
  else
    fresh = LoadXML(answer.Xml());
  const int kind = GetNodeKind(node);
  SetTreeNodeXml(node, fresh);
  // A folder keeps its open or closed picture.
  if (!IsLibraryFolderKind(kind)) {
    // Other nodes take the kind of the fresh element, unless that is unknown; then the old picture
    // stays.
    const int fresher = LibraryKindOfElement(fresh);
    if (fresher >= 0) SetNodeKind(node, fresher);
  }
  UpdateNodeCaption(node);
  RebuildChildren(node);
  if (TreeView->Selected() == node) {
    // The flag goes down before the display is refreshed. The scope clears it once more on return,
    // which changes nothing.
    FBusy = false;
    ShowSelected();
    return true;
  }
  // The list may show this node as a row while its parent is selected. The row still refers to the
  // replaced element and is bound to the new one, or TreeNodeOfListItem would no longer find it.
  for (int i = 0; i < ListView->ItemCount(); ++i)
    if (GetListItemXml(ListView->Items(i)).IsSameNode(old)) SetListItemXml(ListView->Items(i), fresh);
  return false;
}

TTreeNode* TFormLibraryDocuments::FindNodeByCaption(TTreeNode* parent, const std::string& caption) const {
  const int count = parent ? parent->Count() : TreeView->TopLevelCount();
  for (int i = 0; i < count; ++i) {
    TTreeNode* node = parent ? parent->Item(i) : TreeView->TopLevelNode(i);
    if (node->Text() == caption) return node;
  }
  return nullptr;
}

// The normal OnChange handler shows load errors to the user. Here a temporary one catches the
// error, so that it does not travel through the widget's event code, and it is raised again to the
// caller once the normal handler is back. If the node was selected already, no change is raised
// and nothing loads.
bool TFormLibraryDocuments::SelectNode(TTreeNode* node) {
  std::exception_ptr error;
  const auto saved = TreeView->OnChange;
  TreeView->OnChange = [&](TTreeView*, TTreeNode* changed) {
    try {
      TreeChange(changed);
    } catch (...) {
      error = std::current_exception();
    }
  };
  const bool changed = TreeView->SetSelected(node);
  TreeView->OnChange = saved;
  if (error) std::rethrow_exception(error);
  return changed;
}

bool TFormLibraryDocuments::ExpandNode(TTreeNode* node) {
  if (!node) return false;
  node->Expand(false);
  // The result is the real state, as the expansion can be refused while busy.
  return node->Expanded();
}

void TFormLibraryDocuments::CollapseNode(TTreeNode* node) {
  if (node) node->Collapse(false);
}

void TFormLibraryDocuments::TreeChanging(TTreeNode*, bool& allow) {
  if (FBusy) {
    allow = false;
    return;
  }
  // Remembered for TreeChange, which needs the node being left in order to close its folder
  // picture.
  FLeaving = TreeView->Selected();
}

// Moves the open folder picture to the new node, loads it, then shows it. A folder being left
// keeps its open picture if it is still expanded. The open picture is set before the load, because
// LoadNode leaves folder pictures alone.
void TFormLibraryDocuments::TreeChange(TTreeNode* node) {
  if (FBusy) return;
  if (FLeaving && FLeaving != node && !FLeaving->Expanded() && IsLibraryFolderKind(GetNodeKind(FLeaving)))
    SetNodeKind(FLeaving, ClosedFolderKind(GetNodeKind(FLeaving)));
  FLeaving = nullptr;
  if (node && IsLibraryFolderKind(GetNodeKind(node))) SetNodeKind(node, OpenFolderKind(GetNodeKind(node)));
  SetListFocused(false);
  bool shown = false;
  try {
    shown = LoadNode(node, false);
  } catch (...) {
    // Even when the load fails, the display and the actions follow the new selection; the error
    // then goes on to SelectNode's caller or to the click handler that shows it.
    ShowSelected();
    UpdateActions();
    throw;
  }
  // When LoadNode returned true it has already shown the node; a second call would build the page
  // or list twice.
  if (!shown) ShowSelected();
  UpdateActions();
  UpdateChosen();
}

// ---- Display ------------------------------------------------------------------------------------

void TFormLibraryDocuments::ShowSelected() {
  TTreeNode* node = TreeView->Selected();
  const int kind = node ? GetNodeKind(node) : LibraryKind::NoItem;
  if (node && IsLibraryPageKind(kind)) {
    ShowDocumentPage();
    PanelRight->setCurrentIndex(0);
  } else {
    FillList();
    PanelRight->setCurrentWidget(PanelList);
  }
  // With a document selected, the name box shows its name and is locked, as saving would overwrite
  // that document. With a folder or root it is emptied and opened for a new name. FNameEcho marks
  // both changes as not typed.
  if (FSaveMode) {
    if (node && IsLibraryDocumentKind(kind)) {
      EditTemplateName->setEnabled(false);
      TFlagScope echo(FNameEcho);
      EditTemplateName->setText(QString::fromStdString(node->Text()));
    } else {
      EditTemplateName->setEnabled(true);
      if (node) {
        TFlagScope echo(FNameEcho);
        EditTemplateName->clear();
      }
    }
  }
}

// Collects the visible children of the selected node, sorts them and rebuilds all rows. The
// previous selection is lost. With nothing selected in the tree, the list ends up empty.
void TFormLibraryDocuments::FillList() {
  struct TEntry {
    TXMLNode Element;
    bool Folder;
    int Kind;
    std::string Caption;
    // The first three texts fill the columns after the name: file name, modifier, local time. The
    // last two have no column and serve as sort keys: the modifier as "last first" and the time as
    // the server sent it.
    std::vector<std::string> SubItems;
  };
  std::vector<TEntry> entries;
  TTreeNode* selected = TreeView->Selected();
  if (selected) {
    const TXMLNode element = GetTreeNodeXml(selected);
    const int kind = GetNodeKind(selected);
    for (TXMLNode child = element.FirstChild(); child; child = child.NextSibling()) {
      if (!IsElementNamed(child, "qn:librarydocumentfolder") || !HasRights(child, {lrVisible})) continue;
      const std::string time = child.GetAttribute("revisiondatetime");
      entries.push_back({child, true,
                         LibraryListFolderKind(kind, !child.GetAttribute("linkdocumentfolderid").empty()),
                         child.GetAttribute("name"),
                         {"", "", LibraryLocalTimeText(time), "", time}});
    }
    for (TXMLNode child = element.FirstChild(); child; child = child.NextSibling()) {
      if (!IsElementNamed(child, "qn:librarydocument") || !HasRights(child, {lrVisible})) continue;
      if (FReportMode && !child.HasAttribute("librarydocumentfiletypesetid")) continue;
      const int childKind = LibraryKindOfElement(child);
      const std::string time = child.GetAttribute("revisiondatetime");
      const std::string first = child.GetAttribute("firstname");
      const std::string last = child.GetAttribute("lastname");
      entries.push_back({child, false, childKind, child.GetAttribute("name"),
                         {childKind == LibraryKind::OtherDocument ? "" : child.GetAttribute("filename"),
                          first + " " + last, LibraryLocalTimeText(time), last + " " + first, time}});
    }
  }
  // Sorting uses the hidden keys where the shown text would order badly. A modifier shown as "A B"
  // sorts as "B A", and a time sorts by its raw attribute instead of its local format.
  const auto key = [this](const TEntry& entry) -> const std::string& {
    switch (FSortColumn) {
      case 1: return entry.SubItems[0];
      case 2: return entry.SubItems[3];
      case 3: return entry.SubItems[4];
      default: return entry.Caption;
    }
  };
  // A stable sort keeps rows with equal keys in document order. The folder flag goes into the
  // comparison along with the key.
  std::stable_sort(entries.begin(), entries.end(), [&](const TEntry& a, const TEntry& b) {
    return CompareLibraryListEntries(a.Folder, key(a), b.Folder, key(b), FSortAscending) < 0;
  });
  // Selection events are off while the rows change. ListSelectionChanged would otherwise mark the
  // list as focused and move the commands away from the tree.
  const auto saved = std::move(ListView->OnSelectItem);
  ListView->BeginUpdate();
  for (int i = 0; i < ListView->ItemCount(); ++i) FreeListItemData(ListView->Items(i));
  ListView->ClearItems();
  for (const TEntry& entry : entries) {
    TListItem* item = ListView->AddItem(entry.Caption);
    SetListItemXml(item, entry.Element);
    SetItemKind(item, entry.Kind);
    for (const std::string& text : entry.SubItems) item->AddSubItem(text);
  }
  ListView->EndUpdate();
  ListView->OnSelectItem = saved;
  // A column is never narrower than its caption or its longest text: nothing is cut off.
  for (int i = 0; i < ListView->ColumnCount(); ++i) {
    // With a set width of 140, contents of 90 leave the column at 140 and contents of 200 widen it
    // to 200.
    const int designed = ListView->Column(i).Width;
    ListView->resizeColumnToContents(i);
    if (ListView->columnWidth(i) < designed) ListView->setColumnWidth(i, designed);
  }
}

// A second click on the same column turns the order round; another column starts ascending.
// FillList reads both fields and rebuilds the rows from the XML already loaded, without a request.
void TFormLibraryDocuments::SortList(int column) {
  if (column == FSortColumn)
    FSortAscending = !FSortAscending;
  else {
    FSortColumn = column;
    FSortAscending = true;
  }
  FillList();
}

void TFormLibraryDocuments::ShowDocumentPage() {
  TTreeNode* node = TreeView->Selected();
  if (!node || !WebBrowser) return;
  // Asked for once and kept for the life of the window. If no answer comes, a bare element takes
  // its place, so that the attributes below have something to be set on.
  if (!FResourceAuthentication) {
    FResourceAuthentication = Request(LoadXML("<qn:resourceauthentication xmlns:qn=\"quarnel-node-2.2\" />"));
    if (!FResourceAuthentication)
      FResourceAuthentication = LoadXML("<qn:resourceauthentication xmlns:qn=\"quarnel-node-2.2\" />");
    // Downloads go through the session, so the page needs no password.
    FResourceAuthentication.SetAttribute("subdomain", GQuarnelServer->Subdomain());
    FResourceAuthentication.SetAttribute("username", GQuarnelServer->UserName());
    FResourceAuthentication.RemoveAttribute("password");
  }
  // The node's XML goes through the stylesheet, the result through the text processor, and that to
  // the browser with the repository folder as its base. The form mode is passed along as a
  // parameter.
  TXSLProcessor processor = GetStylesheet(GXslRootFolder + "repository/Repository.xsl").CreateProcessor();
  processor.AddParameter("GFormType", IntToStr(FMode));
  processor.AddParameter("GResourceAuthentication", FResourceAuthentication);
  const std::string html = processor.Transform(GetTreeNodeXml(node));
  TProcessXMLDisplay display(GLocaleDefinitions);
  ShowHtmlInBrowser(*WebBrowser, display.ProcessText(html, false), GWebRootFolder + "repository/", false);
}

// ---- Picker -------------------------------------------------------------------------------------

void TFormLibraryDocuments::SetListFocused(bool list) {
  // When the side does not change, the actions are not updated here; callers whose selection
  // changed call UpdateActions themselves.
  if (FListFocused == list) return;
  FListFocused = list;
  UpdateActions();
}

// In save mode, picking a document copies its name into the box. This is skipped when the
// selection was caused by typing: "plan" selects the row "Plan", but the user's own spelling stays
// in the box.
void TFormLibraryDocuments::ListSelectionChanged() {
  if (FSaveMode && !FNameEcho) {
    TListItem* item = ListView->Selected();
    if (item && IsLibraryDocumentKind(GetItemKind(item))) {
      TFlagScope echo(FNameEcho);
      EditTemplateName->setText(QString::fromStdString(item->Caption()));
    }
  }
  SetListFocused(true);
  UpdateChosen();
  UpdateActions();
}

// Typing a name looks for a row with that name, regardless of case, and selects it, so that an
// overwrite is recognized. A change made by the program only updates the choice.
void TFormLibraryDocuments::EditTemplateNameChange() {
  if (FNameEcho) {
    UpdateChosen();
    return;
  }
  const std::string text = Text(EditTemplateName);
  int found = -1;
  const int count = ListView->ItemCount();
  // The search starts at the current row and wraps round, so among rows of equal name the current
  // one wins. With 5 rows and row 3 current the order is 3, 4, 0, 1, 2. No current row (-1) starts
  // at 0.
  const int start = std::max(ListView->ItemIndex(), 0);
  for (int step = 0; step < count && !text.empty(); ++step) {
    const int i = (start + step) % count;
    if (AnsiCompareText(ListView->Items(i)->Caption(), text) == 0) {
      found = i;
      break;
    }
  }
  if (found >= 0) {
    if (!ListView->Items(found)->Selected()) {
      TFlagScope echo(FNameEcho);
      ListView->SetItemIndex(found);
    }
    FListFocused = true;
  } else {
    // Clearing the selection must not run ListSelectionChanged, which would move the focus side to
    // the list while the user is typing.
    const auto saved = std::move(ListView->OnSelectItem);
    ListView->SetItemIndex(-1);
    ListView->OnSelectItem = saved;
  }
  UpdateChosen();
}

// Derives the chosen document from the side last used. In save mode the typed name must also
// match, regardless of case: with "Plan" selected, "plan" chooses it, while "Plan 2" chooses
// nothing and means a new document. Finish stays enabled then, because a name is present.
void TFormLibraryDocuments::UpdateChosen() {
  TTreeNode* candidate = nullptr;
  if (FListFocused)
    candidate = ListView->SelectedCount() == 1 ? TreeNodeOfListItem(ListView->Selected()) : nullptr;
  else
    candidate = TreeView->Selected();
  FChosenDocument.Clear();
  if (candidate && IsLibraryDocumentKind(GetNodeKind(candidate)) &&
      (!FSaveMode || AnsiCompareText(candidate->Text(), Text(EditTemplateName)) == 0))
    FChosenDocument = GetTreeNodeXml(candidate);
  ActionOK->SetEnabled(FChosenDocument || (FSaveMode && !Text(EditTemplateName).empty()));
}

std::string TFormLibraryDocuments::GetSelectedDocumentXML() {
  if (FChosenDocument) {
    // The chosen element may still be the short form from its parent's listing, so its full data
    // is fetched first. If no answer comes, the short form is returned.
    if (FChosenDocument.GetAttribute("received") != "true") {
      const TXMLNode answer = Request(ShallowElementCopy(FChosenDocument));
      if (answer) FChosenDocument = answer;
    }
    return FChosenDocument.Xml();
  }
  // Save mode without a chosen document describes a new one under the selected tree node, with the
  // typed name. The result is empty if no node is selected or no document can be made there.
  if (FSaveMode) {
    TTreeNode* node = TreeView->Selected();
    const TXMLNode document = node ? NewDocumentXML(GetTreeNodeXml(node), GetNodeKind(node), GQuarnelServer->UserId())
                                   : TXMLNode();
    if (!document) return {};
    document.SetAttribute("name", Text(EditTemplateName));
    return document.Xml();
  }
  return {};
}

// Opening needs the read right, overwriting needs modify plus a confirmation, and a new document
// needs modify on the selected node. Rights are tested before the question, so nobody confirms
// something that is then refused. An exception or a cancelled prompt leaves the window open, as
// the modal result is set last.
void TFormLibraryDocuments::ActionOKExecute() {
  if (!FSaveMode && FChosenDocument && !HasRights(FChosenDocument, {lrRead}))
    throw EQuarnelError(Tr(SErrorCannotAttachFile));
  if (FSaveMode && FChosenDocument && !HasRights(FChosenDocument, {lrModify}))
    throw EQuarnelError(Tr(SErrorCannotOverwrite));
  if (FSaveMode && FChosenDocument &&
      MessageDlg(Tr(SPromptOverwrite), TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  if (FSaveMode && !FChosenDocument && !HasRights(GetTreeNodeXml(TreeView->Selected()), {lrModify}))
    throw EQuarnelError(Tr(SErrorCannotCreate));
  SetModalResult(mrOk);
}

void TFormLibraryDocuments::ListViewDblClick() {
  TListItem* item = ListView->Selected();
  if (!item) return;
  if (IsLibraryPickerMode(FMode) && IsLibraryDocumentKind(GetItemKind(item))) {
    ActionOK->Execute();
    return;
  }
  // The tree node has to be found before the selection moves, because the lookup goes through the
  // children of the node selected now.
  TTreeNode* node = TreeNodeOfListItem(item);
  if (!node) return;
  TreeView->setFocus();
  SetListFocused(false);
  SelectNode(node);
  ExpandNode(node);
}

void TFormLibraryDocuments::TreeViewDblClick() {
  TTreeNode* node = TreeView->Selected();
  // Until the node has been received there is no full data to edit, so the double click does
  // nothing more.
  if (node && GetTreeNodeXml(node).GetAttribute("received") == "true") ActionEditProperties->Execute();
}

// ---- Rights and commands ------------------------------------------------------------------------

TTreeNode* TFormLibraryDocuments::ActionItem() const {
  // With several rows selected, this stands for the one row the list reports as selected; commands
  // for many rows read SelectedIndexes instead.
  if (FListFocused) return TreeNodeOfListItem(ListView->Selected());
  return TreeView->Selected();
}

// New folders and pasted items need a container: for a document that is its parent, any other node
// is its own container. Null stays null.
TTreeNode* TFormLibraryDocuments::ContainerOf(TTreeNode* node) const {
  if (node && IsLibraryDocumentKind(GetNodeKind(node))) return node->Parent();
  return node;
}

TTreeNode* TFormLibraryDocuments::SearchRoot() const {
  for (int i = 0; i < TreeView->TopLevelCount(); ++i)
    if (GetNodeKind(TreeView->TopLevelNode(i)) == LibraryKind::SearchRoot) return TreeView->TopLevelNode(i);
  return nullptr;
}

// The test is strict: a node is not below itself, so callers compare for equality separately.
bool TFormLibraryDocuments::IsBelow(const TTreeNode* node, const TTreeNode* ancestor) const {
  for (const TTreeNode* up = node ? node->Parent() : nullptr; up; up = up->Parent())
    if (up == ancestor) return true;
  return false;
}

// Gathers the facts about the current item and leaves the decision to LibraryActionStates. It has
// to run after every change of selection, focus side, rights or clipboard buffer, as nothing else
// refreshes these states.
void TFormLibraryDocuments::UpdateActions() {
  TTreeNode* item = ActionItem();
  TLibraryActionContext context;
  context.HasItem = item != nullptr;
  context.Mode = FMode;
  context.BufferFilled = !FClipboardBuffer.empty();
  if (item) {
    context.Kind = GetNodeKind(item);
    context.Own = LibraryRightsMask(GetTreeNodeXml(item));
    // For a document, the rights of its folder are looked up as well as its own; for other nodes
    // both masks are the same.
    context.Container =
        IsLibraryDocumentKind(context.Kind) ? LibraryRightsMask(GetTreeNodeXml(item->Parent())) : context.Own;
    context.UnderSearch = item->Parent() && GetNodeKind(item->Parent()) == LibraryKind::SearchRoot;
    context.InBufferRoot = CanPaste(item);
  }
  const TLibraryActionStates states = LibraryActionStates(context);
  ActionRefresh->SetEnabled(states.Refresh);
  ActionNewFolder->SetEnabled(states.NewFolder);
  ActionRename->SetEnabled(states.Rename);
  ActionDelete->SetEnabled(states.Delete);
  ActionCopy->SetEnabled(states.Copy);
  ActionCut->SetEnabled(states.Cut);
  ActionPaste->SetEnabled(states.Paste);
  ActionNewDocument->SetEnabled(states.NewAttachment);
  ActionEditProperties->SetEnabled(states.EditDocument);
  ActionRevisions->SetEnabled(states.Revisions);
  ActionViewTemplates->SetEnabled(states.ViewTemplates);
  ActionPermissions->SetEnabled(states.Permissions);
  ActionOpenEditor->SetEnabled(states.OpenEditor);
}

void TFormLibraryDocuments::ContextPopup(TPopupMenu* menu, const QPoint& at) {
  if (isVisible()) menu->Popup(at.x(), at.y());
}

// The result can be empty, so callers test it before use.
TXMLNode TFormLibraryDocuments::Request(const TXMLNode& request) {
  return GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(request.Xml()));
}

TXMLNode TFormLibraryDocuments::Update(const TXMLNode& fragment) {
  return GQuarnelServer->SendUpdateForItem(fragment.Xml());
}

// Finds a node by the identity of its element, across the whole tree. An element that a load has
// replaced no longer matches any node.
TTreeNode* TFormLibraryDocuments::FindNodeOfElement(const TXMLNode& element) const {
  if (!element) return nullptr;
  for (int i = 0; i < TreeView->NodeCount(); ++i)
    if (GetTreeNodeXml(TreeView->Node(i)).IsSameNode(element)) return TreeView->Node(i);
  return nullptr;
}

// The folder is put into the XML before it is sent and taken out again if the request fails or
// brings no answer, so the tree's data does not keep a folder the server does not have.
void TFormLibraryDocuments::ActionNewFolderExecute() {
  TTreeNode* container = ContainerOf(TreeView->Selected());
  if (!container) return;
  const TXMLNode containerElement = GetTreeNodeXml(container);
  const TXMLNode folder =
      NewFolderXML(containerElement, GetNodeKind(container), GQuarnelServer->UserId(), Tr(SCaptionNewFolder));
  containerElement.AppendChild(folder);
  TXMLNode answer;
  try {
    answer = Update(folder);
  } catch (...) {
    containerElement.RemoveChild(folder);
    throw;
  }
  if (!answer) {
    containerElement.RemoveChild(folder);
    throw EQuarnelError(Tr(SErrorObjectDoesNotExist));
  }
  // The server's version takes the place of the local one before the tree node is made, so the
  // node is bound to the stored element from the start.
  const TXMLNode stored = ReplaceNode(folder, answer);
  TTreeNode* node = AddTreeNode(container, stored);
  SelectNode(node);
  if (TreeView->isVisible()) {
    // The tree has edit triggers switched off and nodes are editable only for the duration of a
    // rename. The node is remembered before the editor opens, as the close event has no other way
    // to find it.
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    FEditingNode = node;
    TreeView->editItem(node);
  }
}

void TFormLibraryDocuments::ActionRenameExecute() {
  TTreeNode* node = TreeView->Selected();
  if (FListFocused) {
    node = TreeNodeOfListItem(ListView->Selected());
    if (node) SelectNode(node);
  }
  if (!node) return;
  // The rights in a parent's listing may be incomplete, so the node is loaded before
  // TreeViewEditing tests the modify right.
  LoadNode(node, false);
  if (!TreeViewEditing(node) || !TreeView->isVisible()) return;
  node->setFlags(node->flags() | Qt::ItemIsEditable);
  FEditingNode = node;
  TreeView->editItem(node);
}

bool TFormLibraryDocuments::TreeViewEditing(TTreeNode* node) const {
  return node && IsLibraryFolderKind(GetNodeKind(node)) && HasRights(GetTreeNodeXml(node), {lrModify});
}

// Stores a new name. The name and the modified mark go into the element first, because the element
// itself is what gets sent; on failure both are undone, along with the caption, and the error goes
// on to the caller.
void TFormLibraryDocuments::TreeViewEdited(TTreeNode* node, const std::string& text) {
  if (!node) return;
  node->setFlags(node->flags() & ~Qt::ItemIsEditable);
  const TXMLNode element = GetTreeNodeXml(node);
  const std::string oldName = element.GetAttribute("name");
  {
    // Signals are blocked so that setting the caption is not reported as another edit of the tree.
    const QSignalBlocker blocker(TreeView);
    node->SetText(text);
  }
  element.SetAttribute("name", text);
  element.SetAttribute("modified", "true");
  TXMLNode answer;
  try {
    answer = Update(element);
    if (!answer) throw EQuarnelError(Tr(SErrorObjectDoesNotExist));
  } catch (...) {
    element.SetAttribute("name", oldName);
    element.RemoveAttribute("modified");
    const QSignalBlocker blocker(TreeView);
    node->SetText(oldName);
    throw;
  }
  // The answer replaces the element, and the modified mark goes with it. The children must then be
  // rebuilt, as their nodes still refer to the replaced XML.
  const TXMLNode fresh = element.ParentNode() ? ReplaceNode(element, answer) : LoadXML(answer.Xml());
  SetTreeNodeXml(node, fresh);
  UpdateNodeCaption(node);
  RebuildChildren(node);
  ShowSelected();
  UpdateActions();
}

// The server is asked first: if it refuses with an error, nothing local has changed. Then the XML
// element, the list row and the tree node go, in that order. Without the delete right the item is
// skipped and false returned, so one such item does not stop the others.
bool TFormLibraryDocuments::DeleteOne(TTreeNode* node, TListItem* item) {
  if (!node || !HasRights(GetTreeNodeXml(node), {lrDelete})) return false;
  const TXMLNode element = GetTreeNodeXml(node);
  Update(DeleteRequestXML(element));
  if (element.ParentNode()) element.ParentNode().RemoveChild(element);
  TTreeView::TForcedChange forced(TreeView);
  if (item) {
    FreeListItemData(item);
    item->Delete();
  } else {
    // The selection moves to the parent before the node is deleted, so the tree does not have to
    // pick a new one by itself.
    TreeView->SetSelected(node->Parent());
  }
  if (node == FDropTarget) FDropTarget = nullptr;
  FreeTreeNodeData(node);
  node->Delete();
  return true;
}

void TFormLibraryDocuments::ActionDeleteExecute() {
  TreeView->setUpdatesEnabled(false);
  // Switches painting on again on every way out, including the early returns and an exception.
  struct TRestore {
    TTreeView* Tree;
    ~TRestore() { Tree->setUpdatesEnabled(true); }
  } restore{TreeView};
  if (FListFocused) {
    const std::vector<int> selected = ListView->SelectedIndexes();
    if (selected.empty()) return;
    const std::string prompt = selected.size() < 2
                                   ? StringReplace(Tr(SPromptDeleteOne), "%s", ListView->Items(selected[0])->Caption(), rfNone)
                                   : Tr(SPromptDeleteMany);
    if (MessageDlg(prompt, TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk) return;
    // Rows are collected as pointers before anything is deleted, since indexes shift: with rows 2
    // and 5 selected, deleting row 2 turns the old row 5 into row 4.
    std::vector<TListItem*> items;
    for (int index : selected) items.push_back(ListView->Items(index));
    for (TListItem* item : items) DeleteOne(TreeNodeOfListItem(item), item);
  } else {
    TTreeNode* node = TreeView->Selected();
    if (!node) return;
    const std::string prompt = StringReplace(Tr(SPromptDeleteOne), "%s", node->Text(), rfNone);
    if (MessageDlg(prompt, TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk) return;
    DeleteOne(node, nullptr);
  }
  if (!FListFocused) ShowSelected();
  UpdateActions();
}

// Reloads the tree's selected node even if it was received before. The list is refilled as part of
// the load.
void TFormLibraryDocuments::ActionRefreshExecute() { LoadNode(TreeView->Selected(), true); }

// ---- Search -------------------------------------------------------------------------------------

void TFormLibraryDocuments::UpdateSearchButtons() {
  // Search needs at least one criterion and one library. Clear is also offered when only old
  // results are left to remove.
  const bool criteria = !Text(EditSearchName).empty() || !Text(EditSearchFirstName).empty() ||
                        !Text(EditSearchLastName).empty() || !Text(EditSearchCompany).empty() ||
                        CheckBoxSearchAfter->isChecked() || CheckBoxSearchBefore->isChecked();
  const bool libraries = CheckBoxSearchDocuments->isChecked() || CheckBoxSearchContracts->isChecked();
  ButtonSearch->setEnabled(criteria && libraries);
  TTreeNode* root = SearchRoot();
  ButtonSearchClear->setEnabled(ButtonSearch->isEnabled() || (root && root->Count() > 0));
}

void TFormLibraryDocuments::ButtonSearchClick() {
  TLibrarySearchCriteria criteria;
  criteria.Name = Text(EditSearchName);
  criteria.SearchDocuments = CheckBoxSearchDocuments->isChecked();
  criteria.SearchContracts = CheckBoxSearchContracts->isChecked();
  criteria.FirstName = Text(EditSearchFirstName);
  criteria.LastName = Text(EditSearchLastName);
  criteria.CompanyName = Text(EditSearchCompany);
  if (CheckBoxSearchAfter->isChecked()) criteria.RevisedAfter = PickerDateAsUTC(DateSearchAfter);
  if (CheckBoxSearchBefore->isChecked()) criteria.RevisedBefore = PickerDateAsUTC(DateSearchBefore);
  // Without an answer the earlier results stay as they are.
  const TXMLNode answer = Request(LibrarySearchRequest(criteria));
  if (!answer) return;
  // There is one search root: the first search adds it at the end of the tree, later ones give it
  // a new element and rebuild its children.
  TTreeNode* root = SearchRoot();
  if (!root) {
    root = AddTreeNode(nullptr, answer);
  } else {
    SetTreeNodeXml(root, answer);
    UpdateNodeCaption(root);
    RebuildChildren(root);
  }
  // When the root is selected already, selecting it again raises no change, so the list is filled
  // directly.
  if (TreeView->Selected() == root)
    FillList();
  else
    SelectNode(root);
  ExpandNode(root);
  // The same search is not offered twice. Any change to a field enables the button again through
  // UpdateSearchButtons; until then Enter does nothing either.
  ButtonSearch->setEnabled(false);
  UpdateActions();
}

void TFormLibraryDocuments::ButtonSearchClearClick() {
  if (TTreeNode* root = SearchRoot()) {
    // The results go from the XML first, then RebuildChildren brings the tree in line. The search
    // root itself stays.
    const TXMLNode element = GetTreeNodeXml(root);
    while (TXMLNode child = element.FirstChild()) element.RemoveChild(child);
    RebuildChildren(root);
    if (TreeView->Selected() == root) FillList();
  }
  for (QLineEdit* edit : {EditSearchName, EditSearchFirstName, EditSearchLastName, EditSearchCompany}) edit->clear();
  CheckBoxSearchAfter->setChecked(false);
  CheckBoxSearchBefore->setChecked(false);
  UpdateSearchButtons();
  ButtonSearchClear->setEnabled(false);
}

// ---- Cut, copy and paste ------------------------------------------------------------------------

void TFormLibraryDocuments::FillBuffer(std::string& buffer, bool removeFromView, bool wasCut) {
  TTreeNode* selected = TreeView->Selected();
  // The buffer is recognized by its address. Only the clipboard records which root it came from,
  // for CanPaste; the temporary buffer of a drag must not change what a later paste allows.
  if (&buffer == &FClipboardBuffer)
    FBufferRootId = selected ? GetTreeNodeXml(selected).GetAttribute("librarydocumentrootid") : std::string();
  std::vector<TXMLNode> elements;
  if (FListFocused) {
    for (int index : ListView->SelectedIndexes()) elements.push_back(GetListItemXml(ListView->Items(index)));
    // The text is made before the elements are taken out of the document. A cut changes only the
    // local view at this point; the server hears of it when Paste sends the request.
    buffer = LibraryBufferText(elements, wasCut);
    if (wasCut) {
      for (const TXMLNode& element : elements)
        if (element.ParentNode()) element.ParentNode().RemoveChild(element);
      if (removeFromView) RebuildChildren(selected);
      FillList();
    }
  } else if (selected) {
    elements.push_back(GetTreeNodeXml(selected));
    buffer = LibraryBufferText(elements, wasCut);
    if (wasCut && removeFromView) {
      const TXMLNode element = elements.front();
      if (element.ParentNode()) element.ParentNode().RemoveChild(element);
      TTreeNode* parent = selected->Parent();
      // The parent is selected first, so the node being deleted is no longer the current one.
      SelectNode(parent);
      TTreeView::TForcedChange forced(TreeView);
      FreeTreeNodeData(selected);
      selected->Delete();
      ShowSelected();
    }
  } else {
    buffer = LibraryBufferText({}, wasCut);
  }
  UpdateActions();
}

// Sends the buffer's items into the target, or into the folder of a document target.
// LibraryPasteRequest reports through moves whether the request moves items. If the request fails,
// neither the buffer nor the display is touched.
void TFormLibraryDocuments::Paste(TTreeNode* target, std::string& buffer) {
  if (!target) return;
  TTreeNode* container = ContainerOf(target);
  if (!container) return;
  bool moves = false;
  const TXMLNode request = LibraryPasteRequest(buffer, GetTreeNodeXml(container), moves);
  Update(request);
  // Only a move that went through turns the buffer into links; a failed one is tried again as
  // a move.
  if (moves) buffer = LibraryBufferAfterMove(buffer);
  // The reload is forced because the container usually counts as received; without it the pasted
  // items would not appear.
  LoadNode(container, true);
  UpdateActions();
}

// Pasting is allowed only within the root the buffer came from. Whether the buffer holds anything
// is a separate test in UpdateActions.
bool TFormLibraryDocuments::CanPaste(const TTreeNode* node) const {
  return node && GetTreeNodeXml(node).GetAttribute("librarydocumentrootid") == FBufferRootId;
}

void TFormLibraryDocuments::ActionCutExecute() { FillBuffer(FClipboardBuffer, true, true); }

void TFormLibraryDocuments::ActionCopyExecute() { FillBuffer(FClipboardBuffer, false, false); }

void TFormLibraryDocuments::ActionPasteExecute() { Paste(TreeView->Selected(), FClipboardBuffer); }

// Decides whether a drag may end on a node. The target must not be a document, copying must be
// enabled, and source and target must lie under the same top-level node.
bool TFormLibraryDocuments::CanDropOn(TTreeNode* target, bool fromList) const {
  if (!target || IsLibraryDocumentKind(GetNodeKind(target)) || !ActionCopy->Enabled()) return false;
  TTreeNode* selected = TreeView->Selected();
  if (!selected) return false;
  const auto top = [](TTreeNode* node) {
    while (node->Parent()) node = node->Parent();
    return node;
  };
  if (top(target) != top(selected)) return false;
  if (fromList) {
    // Listed items already lie in the selected node, so dropping them there would do nothing. A
    // folder among them must not land in itself or in its own subtree: dragging A onto B inside A
    // is refused.
    if (target == selected) return false;
    for (int index : ListView->SelectedIndexes()) {
      TListItem* item = ListView->Items(index);
      if (!IsLibraryFolderKind(GetItemKind(item))) continue;
      TTreeNode* folder = TreeNodeOfListItem(item);
      if (folder && (target == folder || IsBelow(target, folder))) return false;
    }
    return true;
  }
  const int kind = GetNodeKind(selected);
  if (kind == 0 || kind == 7) return false;
  // A tree node cannot go into itself or its subtree, and its present parent would change nothing.
  return target != selected && !IsBelow(target, selected) && target != selected->Parent();
}

// Only prepares the drop: the menu that follows runs the copy or move, which read the target from
// FDropTarget. Copying needs the modify right on the target; moving needs in addition that the
// source may be cut.
void TFormLibraryDocuments::DropOn(TTreeNode* target) {
  FDropTarget = target;
  ActionCopySelectedItems->SetEnabled(target && HasRights(GetTreeNodeXml(target), {lrModify}));
  ActionMoveSelectedItems->SetEnabled(ActionCut->Enabled() && ActionCopySelectedItems->Enabled());
}

// Rebuilding a node's children makes new nodes for the same elements, so the drop target is
// followed by its element, never kept as a node across a rebuild.
void TFormLibraryDocuments::ActionCopySelectedItemsExecute() {
  if (!FDropTarget) return;
  // A local buffer leaves the user's clipboard as it was.
  std::string buffer;
  FillBuffer(buffer, false, false);
  Paste(FDropTarget, buffer);
  if (FDropTarget) RebuildChildren(FDropTarget);
  FDropTarget = nullptr;
}

void TFormLibraryDocuments::ActionMoveSelectedItemsExecute() {
  if (!FDropTarget) return;
  // Kept because cutting rebuilds the source's children, which may delete the target's tree node.
  // The element survives that, so the node is found again through it.
  const TXMLNode before = GetTreeNodeXml(FDropTarget);
  std::string buffer;
  FillBuffer(buffer, true, true);
  FDropTarget = FindNodeOfElement(before);
  if (!FDropTarget) return;
  Paste(FDropTarget, buffer);
  // Paste reloads the target and may replace its element, so the old one may match nothing; the
  // node itself outlives the reload and is used then. Its current element is taken next, because
  // rebuilding the selected node's children can replace the target's node once more.
  FDropTarget = FindNodeOfElement(before) ? FindNodeOfElement(before) : FDropTarget;
  const TXMLNode after = GetTreeNodeXml(FDropTarget);
  RebuildChildren(TreeView->Selected());
  FDropTarget = FindNodeOfElement(after);
  if (FDropTarget) RebuildChildren(FDropTarget);
  FDropTarget = nullptr;
}

bool TFormLibraryDocuments::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    if (watched == ListView) SetListFocused(true);
    if (watched == TreeView) SetListFocused(false);
  }
  if (watched == TreeView->viewport() &&
      (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop)) {
    // Qt's drag enter and drag move events derive from QDropEvent, so one cast serves all three
    // types.
    auto* drag = static_cast<QDropEvent*>(event);
    const bool fromList = drag->source() == ListView;
    TTreeNode* target = TTreeView::NodeOf(TreeView->itemAt(drag->position().toPoint()));
    const bool accept = (fromList || drag->source() == TreeView) && CanDropOn(target, fromList);
    if (event->type() == QEvent::DragEnter) {
      // Enter is accepted whatever lies under the mouse, since Qt sends no move events after a
      // refused enter. The real test follows with each move.
      drag->acceptProposedAction();
    } else if (event->type() == QEvent::DragMove) {
      if (accept)
        drag->acceptProposedAction();
      else
        drag->ignore();
    } else {
      // Reporting no action keeps the source view from removing the dragged rows itself, as Qt
      // does after a move. The change is made by the command chosen from the menu.
      drag->setDropAction(Qt::IgnoreAction);
      drag->accept();
      if (accept) {
        DropOn(target);
        const QPoint at = QCursor::pos();
        PopupMenuDrop->Popup(at.x(), at.y());
      }
    }
    // Returning true keeps these events from the tree's own drop handling, which would rearrange
    // nodes without touching the XML or the server.
    return true;
  }
  return TQuarnelForm::eventFilter(watched, event);
}
