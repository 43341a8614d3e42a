/*
 * Edits a project document (FMode 0) or a library template (FMode 1) as an outline beside a
 * browser view. Open loads the content into FContent; the page and the tree wait until the window
 * is visible. Outline commands change FContent first, then OutlineChanged marks the change,
 * rebuilds the tree and refreshes the view. Section text is edited in a second window, which spell
 * check and find and replace also use. Saving sends FContent to the server and keeps the element
 * it answers; publishing renders through a hidden browser and uploads the file.
 */
#include "client/documents/ui/UnitFormDocumentEditor.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QVBoxLayout>
#include <filesystem>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/documents/ui/UnitFormDocumentProperties.h"
#include "client/documents/ui/UnitFormFindReplace.h"
#include "client/documents/ui/UnitFormQuarnelHTMLEditor.h"
#include "client/shell/ui/UnitHTMLEditorActions.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "client/shell/ui/UnitQuarnelShellUtilitiesUI.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/os/Folders.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTreeView.h"
#include "platform/ui/UnitItemRows.h"

namespace {

// A function-local static is built on first use, whatever the start order of other statics. The
// constructor and GetHTMLEditor read it, so a factory must be set before an editor is made to take
// effect there.
TDocumentEditorBrowserFactory& BrowserFactory() {
  static TDocumentEditorBrowserFactory factory;
  return factory;
}

constexpr const char* QnSelection = "xmlns:qn=\"quarnel-node-2.2\"";

// The published file and its private folder go on every way out.
class TPublishedFile {
public:
  TPublishedFile() : FFolder(MakePrivateTempSubfolder("publish-")), FPath(FFolder + PublishedFileName) {}
  ~TPublishedFile() {
    // The overload with an error code does not throw, which matters because this destructor can
    // run while an exception is already on its way.
    std::error_code error;
    std::filesystem::remove_all(FFolder, error);
  }
  // A copy would delete the folder while the other object still uses it.
  TPublishedFile(const TPublishedFile&) = delete;
  TPublishedFile& operator=(const TPublishedFile&) = delete;
  const std::string& Path() const { return FPath; }

private:
  // Has to stay declared before FPath: members are initialised in the order of declaration, and
  // FPath is built from this one.
  std::string FFolder;
  std::string FPath;
};

// The reason stays as the hint until it is replaced, so the branch that enables the action again
// has to clear it.
void Unavailable(TAction* action, const char* reason) {
  action->SetEnabled(false);
  action->SetHint(reason);
}

}  // namespace

void SetDocumentEditorBrowserFactory(TDocumentEditorBrowserFactory factory) { BrowserFactory() = std::move(factory); }

// ---- Construction -------------------------------------------------------------------------------

TFormDocumentEditor::TFormDocumentEditor(QWidget* owner)
    : TQuarnelForm(owner), FLock(std::make_unique<TQuarnelUserLock>(ultDocument, NoLockApplicationID)) {
  SetName("FormDocumentEditor");
  SetCaption(SCaptionDocumentEditor);
  SetPosition(TPosition::poScreenCenter);
  resize(1000, 660);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // The actions come before the menus and the tool bar, whose items are built from them in
  // BuildMenus.
  BuildActions();
  MainMenu = new TMainMenu(this, "RFQ Editor Menu");
  layout->setMenuBar(MainMenu);
  ToolBar = new TToolBar(this, "ToolBar", "RFQ Editor Toolbar");
  layout->addWidget(ToolBar);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName("Splitter");
  TreeView = new TTreeView(splitter, "TreeView");
  TreeView->setHeaderHidden(true);
  TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView->setDragEnabled(true);
  TreeView->setAcceptDrops(true);
  TreeView->viewport()->setAcceptDrops(true);
  TreeView->setDragDropMode(QAbstractItemView::DragDrop);
  // Drag and drop events reach the viewport, not the tree itself. eventFilter takes them there and
  // moves the node in FContent.
  TreeView->viewport()->installEventFilter(this);
  auto* right = new QWidget(splitter);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->setSpacing(0);
  TabControl = new QTabBar(right);
  TabControl->setObjectName("TabControl");
  TabControl->addTab("Design");
  TabControl->addTab("Preview");
  rightLayout->addWidget(TabControl);
  auto* view = new TPanel(right, "PanelView");
  WebBrowser = EmbedFrameBrowser(view, BrowserFactory(), FOwnedBrowser);
  rightLayout->addWidget(view, 1);
  auto* legend = new TPanel(right, "PanelLegend");
  auto* legendLayout = new QHBoxLayout(legend);
  legendLayout->setContentsMargins(6, 3, 6, 3);
  const auto swatch = [&](const char* name, const char* text, const char* color) {
    auto* label = new QLabel(QString::fromUtf8(text), legend);
    label->setObjectName(name);
    label->setStyleSheet(QString("QLabel { background-color: %1; padding: 1px 6px; }").arg(color));
    legendLayout->addWidget(label);
  };
  FLegend = new QLabel("Legend", legend);
  FLegend->setObjectName("LabelLegend");
  legendLayout->addWidget(FLegend);
  swatch("LabelDatabaseField", "Database Field", "#dde8ff");
  swatch("LabelUserEditableField", "User-Editable Field", "#e6f5e0");
  legendLayout->addStretch(1);
  rightLayout->addWidget(legend);
  splitter->addWidget(TreeView);
  splitter->addWidget(right);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({280, 720});
  layout->addWidget(splitter, 1);
  // The page the published file is made from, never shown.
  auto* hidden = new TPanel(this, "PanelSave");
  hidden->hide();
  WebBrowserSave = EmbedFrameBrowser(hidden, BrowserFactory(), FOwnedSaveBrowser);
  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName("StatusBar");
  layout->addWidget(StatusBar);

  BuildMenus();

  TreeView->OnChange = [this](TTreeView*, TTreeNode*) {
    // During a rebuild the node maps are cleared or half filled, so selection changes are ignored
    // until it is over.
    if (FBuilding) return;
    SafeCall(this, [this] {
      RefreshView();
      UpdateActions();
    });
  };
  TreeView->OnDblClick = [this](TTreeView*) {
    SafeCall(this, [this] {
      // Brings the enabled state up to date for the node just selected. Editing is enabled for
      // sections, so a double click on another kind opens nothing.
      UpdateActions();
      if (ActionEditSection->Enabled()) ActionEditSection->Execute();
    });
  };
  connect(TreeView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
    if (FBuilding) return;
    TOutlineNode* node = FOutlineNodes.count(TTreeView::NodeOf(item)) ? FOutlineNodes[TTreeView::NodeOf(item)] : nullptr;
    if (!node || node->Kind == okRoot || node->Kind == okPageBreak) return;
    const bool checked = item->checkState(0) == Qt::Checked;
    // itemChanged also fires for captions, fonts and flags. Only a check state that differs from
    // the node's own state is a click on the box.
    if (checked == (node->State == osIncluded)) return;
    // The outline is built again, so the toggle waits until the view is done with the item.
    DeferRebuild(this, [this, node] {
      SafeCall(this, [&] {
        try {
          ToggleCheck(node);
        } catch (...) {
          // The box already shows the new tick although the change failed; rebuilding from
          // FContent shows the real state again.
          RebuildTree(SelectedNode());
          throw;
        }
      });
    });
  });
  connect(TabControl, &QTabBar::currentChanged, this, [this](int) {
    SafeCall(this, [this] {
      if (FPageLoaded) RefreshView();
      // Export to Word depends on the chosen tab, so the actions are updated even when no page is
      // loaded yet.
      UpdateActions();
    });
  });
  TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(TreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // A right click selects the node under the mouse first.
    if (TTreeNode* node = TTreeView::NodeOf(TreeView->itemAt(at))) TreeView->SetSelected(node);
    // The menu is about to show the commands for the node selected just above.
    UpdateActions();
    const QPoint global = TreeView->viewport()->mapToGlobal(at);
    PopupMenu->Popup(global.x(), global.y());
  });
  LoadEditorStyleSheets();
}

TFormDocumentEditor::~TFormDocumentEditor() {
  // Clearing the tree can still raise change events, and their handlers would work on a window
  // that is being destroyed. Both ways in are closed first.
  TreeView->OnChange = nullptr;
  FBuilding = true;
  TreeView->ClearNodes();
}

void TFormDocumentEditor::BuildActions() {
  ActionList = new TActionList(this, "ActionList");
  struct TDefinition {
    TAction** Field;
    const char* Name;
    const char* Caption;
    const char* ShortCut;
  };
  // BuildMenus cuts the first six characters off many of these names, so those have to begin with
  // "Action". ButtonFindReplace does not, and its menu item is named by hand.
  const TDefinition definitions[] = {
      {&ActionEditSection, "ActionEditSection", "&Edit Section. . .", ""},
      {&ActionSaveDocument, "ActionSaveDocument", "&Save Document", ""},
      {&ActionSaveTemplate, "ActionSaveTemplate", "&Save Template", ""},
      {&ActionSaveTemplateAs, "ActionSaveTemplateAs", "Save Template &As. . .", ""},
      {&ActionDocumentProperties, "ActionDocumentProperties", "&Document Properties. . .", ""},
      {&ActionPublishDocument, "ActionPublishDocument", "Pu&blish", ""},
      {&ActionUnpublish, "ActionUnpublish", "&Unpublish (editable)", ""},
      {&ActionSubmitForApproval, "ActionSubmitForApproval", "Publish to &Spectators (editable)", ""},
      {&ActionFinalPublish, "ActionFinalPublish", "Publish to &All (locked)", ""},
      {&ActionCreateChapter, "ActionCreateChapter", "Create Chap&ter", ""},
      {&ActionCreateSection, "ActionCreateSection", "Create Sectio&n", ""},
      {&ActionInsertPageBreak, "ActionInsertPageBreak", "Insert Page &Break", ""},
      {&ActionRename, "ActionRename", "&Rename", ""},
      {&ActionDelete, "ActionDelete", "&Delete", ""},
      {&ActionMoveUp, "ActionMoveUp", "Move &Up", ""},
      {&ActionMoveDown, "ActionMoveDown", "Move Do&wn", ""},
      {&ActionPrint, "ActionPrint", "&Print. . .", ""},
      {&ActionPrintPreview, "ActionPrintPreview", "Print Previe&w. . .", ""},
      {&ActionCopy, "ActionCopy", "&Copy", ""},
      {&ActionExportToWord, "ActionExportToWord", "Export Page to Word", ""},
      {&ActionSpellCheck, "ActionSpellCheck", "Check &Spelling", ""},
      {&ActionFindReplace, "ButtonFindReplace", "Find and Replace", ""},
      {&ActionHelpContents, "ActionHelpContents", "&Help Contents", "F1"},
      {&ActionExit, "ActionExit", "E&xit", ""},
  };
  for (const TDefinition& d : definitions) {
    TAction* action = ActionList->AddAction(d.Name, d.Caption);
    action->SetShortCut(d.ShortCut);
    *d.Field = action;
  }
  // Runs the handler and then refreshes the enabled states; a handler that throws skips the
  // refresh. Saving, properties and publishing are wired directly because they call UpdateActions
  // themselves when they succeed.
  const auto bind = [this](TAction* action, void (TFormDocumentEditor::*handler)()) {
    action->OnExecute = [this, handler](TAction*) {
      (this->*handler)();
      UpdateActions();
    };
  };
  bind(ActionEditSection, &TFormDocumentEditor::ActionEditSectionExecute);
  ActionSaveDocument->OnExecute = [this](TAction*) { SaveDocument(); };
  bind(ActionSaveTemplate, &TFormDocumentEditor::ActionSaveTemplateExecute);
  bind(ActionSaveTemplateAs, &TFormDocumentEditor::ActionSaveTemplateAsExecute);
  ActionDocumentProperties->OnExecute = [this](TAction*) { EditDocumentProperties(); };
  // Just the parent of the three publish commands in the File menu; it has nothing to run.
  ActionPublishDocument->OnExecute = [](TAction*) {};
  bind(ActionUnpublish, &TFormDocumentEditor::ActionUnpublishExecute);
  // The argument becomes FPublishState: 0 is unpublished, 1 published to spectators, 2 published
  // to all.
  ActionSubmitForApproval->OnExecute = [this](TAction*) { PublishDocument(1); };
  bind(ActionFinalPublish, &TFormDocumentEditor::ActionFinalPublishExecute);
  bind(ActionCreateChapter, &TFormDocumentEditor::ActionCreateChapterExecute);
  bind(ActionCreateSection, &TFormDocumentEditor::ActionCreateSectionExecute);
  bind(ActionInsertPageBreak, &TFormDocumentEditor::ActionInsertPageBreakExecute);
  bind(ActionRename, &TFormDocumentEditor::ActionRenameExecute);
  bind(ActionDelete, &TFormDocumentEditor::ActionDeleteExecute);
  bind(ActionMoveUp, &TFormDocumentEditor::ActionMoveUpExecute);
  bind(ActionMoveDown, &TFormDocumentEditor::ActionMoveDownExecute);
  bind(ActionSpellCheck, &TFormDocumentEditor::ActionSpellCheckExecute);
  bind(ActionFindReplace, &TFormDocumentEditor::ActionFindReplaceExecute);
  ActionPrint->OnExecute = [this](TAction*) { PrintBrowser(*WebBrowser, true); };
  ActionPrintPreview->OnExecute = [this](TAction*) { PrintPreviewBrowser(*WebBrowser); };
  ActionCopy->OnExecute = [this](TAction*) { CopyBrowserSelection(*WebBrowser, false); };
  ActionExportToWord->OnExecute = [this](TAction*) { ExportBrowserToWord(*WebBrowser); };
  ActionHelpContents->OnExecute = [](TAction*) { ShowFormHelp(HelpContextDocumentEditor); };
  ActionExit->OnExecute = [this](TAction*) { Close(); };
  // The states hang together through one selection, so an update asked for one action refreshes
  // the whole set.
  for (TAction* action : ActionList->AllActions()) action->OnUpdate = [this](TAction*) { UpdateActions(); };
}

void TFormDocumentEditor::BuildMenus() {
  TMenuItem* file = MainMenu->Add(new TMenuItem(this, "MenuItemFile", "&File"));
  // ActionSaveDocument gives MenuItemSaveDocument; the empty caption goes along with the action
  // that is passed.
  for (TAction* action : {ActionSaveDocument, ActionDocumentProperties}) file->AddNew("MenuItem" + action->Name().substr(6), "", action);
  TMenuItem* publish = file->AddNew("MenuItemPublishDocument", "", ActionPublishDocument);
  for (TAction* action : {ActionUnpublish, ActionSubmitForApproval, ActionFinalPublish})
    publish->AddNew("MenuItem" + action->Name().substr(6), "", action);
  file->AddSeparator();
  for (TAction* action : {ActionSaveTemplate, ActionSaveTemplateAs})
    file->AddNew("MenuItem" + action->Name().substr(6), "", action);
  file->AddSeparator();
  for (TAction* action : {ActionPrint, ActionPrintPreview, ActionExportToWord})
    file->AddNew("MenuItem" + action->Name().substr(6), "", action);
  file->AddSeparator();
  file->AddNew("MenuItemExit", "", ActionExit);
  TMenuItem* edit = MainMenu->Add(new TMenuItem(this, "MenuItemEdit", "&Edit"));
  for (TAction* action : {ActionEditSection, ActionCreateChapter, ActionCreateSection, ActionInsertPageBreak,
                          ActionRename, ActionDelete, ActionMoveUp, ActionMoveDown})
    edit->AddNew("MenuItem" + action->Name().substr(6), "", action);
  edit->AddSeparator();
  edit->AddNew("MenuItemCopy", "", ActionCopy);
  edit->AddNew("MenuItemSpellCheck", "", ActionSpellCheck);
  edit->AddNew("MenuItemFindReplace", "", ActionFindReplace);
  TMenuItem* help = MainMenu->Add(new TMenuItem(this, "MenuItemHelp", "&Help"));
  help->AddNew("MenuItemHelpContents", "", ActionHelpContents);
  PopupMenu = new TPopupMenu(this, "PopupMenu");
  PopupMenu->SetLinkSubitems(edit);
  for (TAction* action : {ActionSaveDocument, ActionEditSection, ActionCreateChapter, ActionCreateSection,
                          ActionInsertPageBreak, ActionDelete, ActionMoveUp, ActionMoveDown, ActionSpellCheck}) {
    auto* item = new TMenuItem(this, "ToolButton" + action->Name().substr(6));
    item->SetAction(action);
    ToolBar->AddItem(item);
  }
}

void TFormDocumentEditor::LoadEditorStyleSheets() {
  THourglass hourglass;
  const TXMLNode form = GetXslFormDefinition("document");
  FBaseAddress = GWebRootFolder + form.GetAttribute("htmlhref");
  // The editing sheet turns a section into HTML for the section editor, the edited sheet turns the
  // editor's text back into a section, and the chapter sheet renders parts for the design view.
  FEditingHref = GXslRootFolder + form.GetAttribute("editinghref");
  FEditedHref = GXslRootFolder + form.GetAttribute("editedhref");
  FChapterHref = GXslRootFolder + form.GetAttribute("chapterhref");
  // Compiled once into the shared cache; a broken installation shows here.
  for (const std::string* path : {&FEditingHref, &FEditedHref, &FChapterHref}) GetStylesheet(*path);
}

// ---- Opening ------------------------------------------------------------------------------------

bool TFormDocumentEditor::Execute(int mode, const TXMLNode& projectNode, const std::string& documentXml,
                                  int templateID) {
  if (!Open(mode, projectNode, documentXml, templateID)) return false;
  ShowModal();
  // The answer is whether something was saved or published, not how the window closed. It stays
  // true when later changes are dropped on closing.
  return FSaved;
}

bool TFormDocumentEditor::Open(int mode, const TXMLNode& projectNode, const std::string& documentXml,
                               int templateID) {
  FSaved = false;
  FModified = false;
  FMode = mode;
  // A library template opened without one is new: whatever base it starts from is not its own.
  FNewTemplate = mode == 1 && templateID < 0;
  TabControl->setCurrentIndex(0);
  ActionExportToWord->SetEnabled(false);
  TWaitFormScope wait(Tr(SWaitCaption), Tr(SWaitDocumentLoading));
  FProjectCopy = MakeProjectCopy(projectNode);
  // Three ways in: a template id fetches that template with its content; no document text means
  // something new, which starts with its properties, and cancelling those cancels the opening;
  // otherwise the document is fetched from the server.
  if (templateID >= 0) {
    FTemplateID = templateID;
    FTemplateElement = FetchTemplate(templateID, true);
    if (!FTemplateElement) throw EQuarnelError(Tr(SErrorDocumentDoesNotExist));
    SetDocumentName(FTemplateElement.GetAttribute("name"));
    LoadTemplateXML(FTemplateElement.OwnerDocument().DocumentElement().Xml());
  } else if (documentXml.empty()) {
    FPublishState = 0;
    if (!EditDocumentProperties()) return false;
  } else if (!LoadDocument(documentXml)) {
    throw EQuarnelError(Tr(SErrorDocumentDoesNotExist));
  }
  // Comes after loading, because LoadTemplateXML gives the lock the id of the loaded document. A
  // read-only lock still opens the window, with saving disabled; an outcome other than that or a
  // full lock refuses to open.
  const int lock = FLock->Lock();
  if (lock == lcReadOnly)
    FReadOnly = true;
  else if (lock != lcLocked)
    return false;
  return true;
}

bool TFormDocumentEditor::LoadDocument(const std::string& documentXml) {
  THourglass hourglass;
  // Just the id is taken from the caller's text. The document is fetched again, so the editor
  // starts from the server's present state.
  const std::string id = LoadXML(documentXml).GetAttribute("eventdocumentid");
  std::string reply;
  GQuarnelServer->SendRequest(GetDocumentRequest(id), false, reply);
  const TXMLNode answer = GQuarnelServer->ParseReply(reply);
  if (!answer) return false;
  // Set before LoadTemplateXML, which reads the id for the lock from it.
  FDocumentElement = LoadXML(answer.Xml());
  FPublishState = StrToIntDef(FDocumentElement.GetAttribute("publishtypeid"), 0);
  FTemplateID = StrToIntDef(FDocumentElement.GetAttribute("eventdocumenttemplateid"), -1);
  // Fetched without content: the document has its own, which the next line takes from the reply.
  // The template is needed later as the target of Save Template.
  FTemplateElement = FetchTemplate(FTemplateID, false);
  LoadTemplateXML(reply);
  // From here on FContent holds the content. SaveDocument writes it afresh, so a second copy here
  // would just grow stale.
  FDocumentElement.RemoveAttribute("templatexml");
  SetDocumentName(FDocumentElement.GetAttribute("name"));
  return true;
}

TXMLNode TFormDocumentEditor::FetchTemplate(int templateID, bool withContent) {
  // No template, or an empty answer (none of that id): the editor goes on without one. Any
  // other failure is the user's to see.
  if (templateID < 0) return {};
  THourglass hourglass;
  std::string reply;
  GQuarnelServer->SendRequest(DocumentTemplateRequest(std::to_string(templateID), withContent ? "true" : "false"),
                              false, reply);
  const TXMLNode answer = GQuarnelServer->ParseReply(reply);
  // Parsing the text again gives the element a document of its own, apart from the reply.
  return answer ? LoadXML(answer.Xml()) : TXMLNode();
}

void TFormDocumentEditor::LoadTemplateXML(const std::string& answerText) {
  const std::string content = ContentTextOfAnswer(answerText);
  // An answer without content leaves the present outline as it is.
  if (content.empty()) return;
  FContent.Load(content, FDocumentName);
  // Both marks are cleared so that FormShow builds page and outline later when the window is not
  // visible yet. In a visible window that happens right here.
  FPageLoaded = false;
  FOutlineBuilt = false;
  if (isVisible()) {
    ShowPage();
    BuildOutline();
  }
  // A new document has no id to lock yet; SaveDocument takes the lock after the first save.
  FLock->SetApplicationID(FDocumentElement && FDocumentElement.HasAttribute("eventdocumentid")
                              ? StrToIntDef(FDocumentElement.GetAttribute("eventdocumentid"), NoLockApplicationID)
                              : NoLockApplicationID);
}

void TFormDocumentEditor::ShowPage() {
  if (!isVisible() || !FContent.Loaded()) return;
  FContent.RequireStylesheets();
  // Kept for the section editor, which takes this text when it is next shown and then empties it.
  FPageHTML = FContent.BuildPageHTML(FProjectCopy);
  ShowHtmlInBrowser(*WebBrowser, FPageHTML, FBaseAddress, false);
  // Both browsers get the full page once. After that RefreshView and PublishedText replace just
  // the body inside it.
  ShowHtmlInBrowser(*WebBrowserSave, FPageHTML, FBaseAddress, false);
  // Set last, so a failure above leaves the page marked as not loaded.
  FPageLoaded = true;
}

void TFormDocumentEditor::BuildOutline() {
  if (!isVisible() || !FContent.Loaded()) return;
  // Captions and numbers have to be ready before the tree is built, because RebuildTree copies
  // each caption into its item.
  FContent.SetRootCaption(FDocumentName);
  FContent.Renumber();
  RebuildTree(FContent.RootNode());
  FOutlineBuilt = true;
  RefreshView();
}

// Takes an outline node, not a tree node, because the tree nodes are destroyed here. A null
// argument selects the root. The view is not refreshed; that is left to the caller.
void TFormDocumentEditor::RebuildTree(const TOutlineNode* select) {
  FBuilding = true;
  TreeView->setUpdatesEnabled(false);
  try {
    TreeView->ClearNodes();
    FTreeNodes.clear();
    FOutlineNodes.clear();
    // Adds a node and then its children, filling both maps on the way, so the tree has the order
    // of the outline.
    std::function<void(TOutlineNode*, TTreeNode*)> add = [&](TOutlineNode* node, TTreeNode* parent) {
      TTreeNode* item = TreeView->AddChild(parent, node->Caption);
      FTreeNodes[node] = item;
      FOutlineNodes[item] = node;
      Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
      // The root cannot be dragged, but like the other nodes it can be offered as a target;
      // TreeViewDragOver decides about the pair.
      if (node->Kind != okRoot) flags |= Qt::ItemIsDragEnabled;
      flags |= Qt::ItemIsDropEnabled;
      // Chapters and sections can be left out of the document, so they get a box; the root and
      // page breaks do not.
      if (node->Kind == okChapter || node->Kind == okSection) {
        flags |= Qt::ItemIsUserCheckable;
        item->setCheckState(0, node->State == osIncluded ? Qt::Checked : Qt::Unchecked);
      }
      if (node->Kind == okPageBreak) {
        QFont font = item->font(0);
        font.setItalic(true);
        item->setFont(0, font);
      }
      item->setFlags(flags);
      for (const auto& child : node->Children) add(child.get(), item);
    };
    if (FContent.RootNode()) add(FContent.RootNode(), nullptr);
    TreeView->expandAll();
  } catch (...) {
    // Without this a failure would leave the tree frozen and its handlers silenced for good.
    TreeView->setUpdatesEnabled(true);
    FBuilding = false;
    throw;
  }
  TreeView->setUpdatesEnabled(true);
  // Selected while FBuilding is still set, so OnChange does not refresh the view a second time.
  if (TTreeNode* item = TreeNodeOf(select ? select : FContent.RootNode())) {
    TreeView->SetSelected(item);
    TreeView->scrollToItem(item);
  }
  FBuilding = false;
}

void TFormDocumentEditor::RefreshView() {
  const TOutlineNode* node = SelectedNode();
  // Just the body is replaced below, so the page with its styles has to be in the browser already.
  if (!node || !node->Element || !FPageLoaded) return;
  std::string html;
  // Tab 1 is Preview and goes through the building of the whole document. Design renders just the
  // selected node, a section by the chapter sheet alone, other kinds by the document sheet after
  // it.
  if (TabControl->currentIndex() == 1) {
    THourglass hourglass;
    html = FContent.BuildDocumentHTML(FProjectCopy, DocumentTitle(), GLocaleDefinitions, node, false);
  } else if (node->Kind == okSection) {
    html = GetStylesheet(FChapterHref).CreateProcessor().Transform(node->Element);
  } else {
    // The extra attribute is meant for this rendering; set on the node's own element it would be
    // saved with the content.
    const TXMLNode copy = LoadXML(node->Element.Xml());
    copy.SetAttribute("preservecdata", "true");
    const TXMLNode outline = LoadXML(GetStylesheet(FChapterHref).CreateProcessor().Transform(copy), true);
    html = FContent.ApplyDocumentStylesheet(outline);
  }
  WebBrowser->SetBodyHTML(html);
}

void TFormDocumentEditor::SetDocumentName(const std::string& name) {
  FDocumentName = name;
  SetCaption(Format(Tr(SFormCaption), {name}));
  // Before any content is loaded there is no root, and just the window caption changes;
  // BuildOutline hands the name to the root later.
  if (FContent.RootNode()) {
    FContent.SetRootCaption(name);
    if (TTreeNode* item = TreeNodeOf(FContent.RootNode())) {
      // SetText raises itemChanged, which must not be taken for a click on a check box.
      FBuilding = true;
      item->SetText(FContent.RootNode()->Caption);
      FBuilding = false;
    }
  }
}

void TFormDocumentEditor::FormShow() {
  SafeCall(this, [this] {
    // Does what LoadTemplateXML left undone while the window was hidden. Later shows find both
    // marks set and keep page and outline.
    if (!FPageLoaded) ShowPage();
    if (!FOutlineBuilt) {
      BuildOutline();
      SetDocumentName(FDocumentName);
    }
    UpdateActions();
  });
}

// ---- Outline ------------------------------------------------------------------------------------

TOutlineNode* TFormDocumentEditor::SelectedNode() const {
  // With nothing selected the key is not in the map and the result is nullptr, which callers have
  // to allow for.
  const auto it = FOutlineNodes.find(TreeView->Selected());
  return it == FOutlineNodes.end() ? nullptr : it->second;
}

TTreeNode* TFormDocumentEditor::TreeNodeOf(const TOutlineNode* node) const {
  const auto it = FTreeNodes.find(node);
  return it == FTreeNodes.end() ? nullptr : it->second;
}

void TFormDocumentEditor::SelectOutlineNode(const TOutlineNode* node) {
  if (TTreeNode* item = TreeNodeOf(node)) TreeView->SetSelected(item);
}

// The common end of the commands that change the outline. The tree comes before the view, because
// RefreshView asks the new tree which node is selected.
void TFormDocumentEditor::OutlineChanged(const TOutlineNode* select) {
  Touch();
  RebuildTree(select);
  RefreshView();
}

void TFormDocumentEditor::PromptTitle(TOutlineNode* node) {
  // The root and page breaks have no title to ask for here.
  if (!IsEditable() || !node || (node->Kind != okChapter && node->Kind != okSection)) return;
  const std::string kind = Tr(node->Kind == okChapter ? SChapter : SSection);
  std::string title = node->Element.GetAttribute("title");
  // Cancel is treated like an empty title, so CheckNewTitle settles both cases.
  if (!InputQuery(Format(Tr(STitleCaption), {kind}), Tr(STitlePrompt), title)) title.clear();
  if (!FContent.CheckNewTitle(node, title)) return;
  FContent.SetTitle(node, title);
  OutlineChanged(node);
}

void TFormDocumentEditor::ToggleCheck(TOutlineNode* node) {
  // Thrown rather than ignored, so that the tree's handler also puts the check box back.
  if (!IsEditable()) throw EQuarnelError(Tr(SErrorCannotCheck));
  FContent.ToggleCheck(node);
  OutlineChanged(node);
}

// Asked on each drag move and again at the drop, so the cursor and the drop follow one rule.
bool TFormDocumentEditor::TreeViewDragOver(TOutlineNode* dragged, TOutlineNode* target) const {
  return IsEditable() && TProjectDocumentContent::CanDrop(dragged, target);
}

void TFormDocumentEditor::TreeViewDragDrop(TOutlineNode* dragged, TOutlineNode* target) {
  if (!TreeViewDragOver(dragged, target)) return;
  FContent.Drop(dragged, target);
  OutlineChanged(dragged);
}

void TFormDocumentEditor::OnHTMLEditorShow() {
  // The page goes in before the section, which becomes the body inside it. Each text is emptied
  // once used, so showing the editor again does not overwrite what the user has typed.
  if (!FPageHTML.empty()) {
    ShowHtmlInBrowser(*FHTMLEditor->Browser(), FPageHTML, FBaseAddress, false);
    FPageHTML.clear();
  }
  if (!FPendingSectionHTML.empty()) {
    FHTMLEditor->SetBodyHTML(FPendingSectionHTML);
    FPendingSectionHTML.clear();
  }
}

bool TFormDocumentEditor::eventFilter(QObject* watched, QEvent* event) {
  // No return here: the event goes on to the base class.
  if (FHTMLEditor && watched == FHTMLEditor && event->type() == QEvent::Show) SafeCall(this, [this] { OnHTMLEditorShow(); });
  if (watched == TreeView->viewport() && (event->type() == QEvent::DragMove || event->type() == QEvent::Drop)) {
    // QDragMoveEvent derives from QDropEvent, so one cast serves both events.
    auto* drop = static_cast<QDropEvent*>(event);
    TOutlineNode* dragged = SelectedNode();
    // Over the empty part of the tree no item is found and the target is nullptr.
    const auto it = FOutlineNodes.find(TTreeView::NodeOf(TreeView->itemAt(drop->position().toPoint())));
    TOutlineNode* target = it == FOutlineNodes.end() ? nullptr : it->second;
    const bool accepted = TreeViewDragOver(dragged, target);
    if (event->type() == QEvent::DragMove) {
      if (accepted)
        drop->acceptProposedAction();
      else
        drop->ignore();
      return true;
    }
    // The outline moves the node itself; the view's own move is not wanted.
    drop->setDropAction(Qt::IgnoreAction);
    drop->accept();
    if (accepted) SafeCall(this, [&] { TreeViewDragDrop(dragged, target); });
    return true;
  }
  return TQuarnelForm::eventFilter(watched, event);
}

// ---- Outline commands ---------------------------------------------------------------------------

void TFormDocumentEditor::ActionCreateChapterExecute() {
  TOutlineNode* node = FContent.CreateChapter(SelectedNode(), "");
  // The chapter is put into the tree and selected before its title is asked for, so the prompt is
  // about a node the user can see.
  OutlineChanged(node);
  PromptTitle(node);
}

void TFormDocumentEditor::ActionCreateSectionExecute() {
  TOutlineNode* node = FContent.CreateSection(SelectedNode(), "");
  // There may be no section to show, when the selected node cannot take one.
  if (!node) return;
  OutlineChanged(node);
  PromptTitle(node);
}

void TFormDocumentEditor::ActionInsertPageBreakExecute() {
  TOutlineNode* node = FContent.InsertPageBreak(SelectedNode());
  if (node) OutlineChanged(node);
}

void TFormDocumentEditor::ActionRenameExecute() { PromptTitle(SelectedNode()); }

void TFormDocumentEditor::ActionDeleteExecute() {
  TOutlineNode* node = SelectedNode();
  if (!node || node->Kind == okRoot) return;
  const char* prompt = node->Kind == okChapter   ? SPromptDeleteChapter
                       : node->Kind == okSection ? SPromptDeleteSection
                                                 : SPromptDeletePageBreak;
  if (MessageDlg(Tr(prompt), TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk) return;
  // Chosen before the deletion, while the neighbours can still be asked for: the next sibling,
  // else the previous one, else the parent. Deleting the last of three sections selects the
  // second.
  TOutlineNode* after = node->NextSibling() ? node->NextSibling() : node->PreviousSibling() ? node->PreviousSibling() : node->Parent;
  FContent.Delete(node);
  OutlineChanged(after);
}

void TFormDocumentEditor::ActionMoveUpExecute() {
  TOutlineNode* node = SelectedNode();
  FContent.MoveUp(node);
  OutlineChanged(node);
}

void TFormDocumentEditor::ActionMoveDownExecute() {
  TOutlineNode* node = SelectedNode();
  FContent.MoveDown(node);
  OutlineChanged(node);
}

void TFormDocumentEditor::UpdateActions() {
  const TOutlineNode* node = SelectedNode();
  // No selection is given the root's kind, so the tests below also check node where that would
  // matter.
  const TOutlineKind kind = node ? node->Kind : okRoot;
  const bool editable = IsEditable();
  const bool chapterOrSection = node && (kind == okChapter || kind == okSection);
  const bool part = node && kind != okRoot;
  // Saving, properties and publishing belong to project documents; a library template is saved
  // through the template commands.
  const bool project = FMode == 0;
  ActionEditSection->SetEnabled(node && kind == okSection);
  // A read-only lock blocks saving the document here without closing the other commands.
  ActionSaveDocument->SetEnabled(project && editable && !FReadOnly);
  if (FTemplateElement || FNewTemplate) {
    ActionSaveTemplate->SetEnabled(true);
    ActionSaveTemplate->SetHint("");
  } else {
    Unavailable(ActionSaveTemplate, SReasonNoTemplate);
  }
  ActionSaveTemplateAs->SetEnabled(true);
  ActionDocumentProperties->SetEnabled(project && editable);
  ActionPublishDocument->SetEnabled(project && node);
  // Enabled follows what can still be done, checked shows the present state. In state 1 all three
  // commands are enabled and Spectators is checked; in state 2 All is checked but disabled, and
  // Unpublish stays enabled.
  ActionUnpublish->SetEnabled(project && FPublishState != 0);
  ActionUnpublish->SetChecked(FPublishState == 0);
  ActionSubmitForApproval->SetEnabled(project);
  ActionSubmitForApproval->SetChecked(FPublishState == 1);
  ActionFinalPublish->SetEnabled(project && FPublishState <= 1);
  ActionFinalPublish->SetChecked(FPublishState == 2);
  ActionCreateChapter->SetEnabled(editable && FContent.Loaded());
  ActionCreateSection->SetEnabled(editable && chapterOrSection);
  // The one refusal that is explained to the user. The other branch has to clear the hint, or it
  // would stay after another node is selected.
  if (editable && node && kind == okChapter) {
    Unavailable(ActionInsertPageBreak, SReasonPageBreakInChapter);
  } else {
    ActionInsertPageBreak->SetEnabled(editable && TProjectDocumentContent::CanInsertPageBreak(node));
    ActionInsertPageBreak->SetHint("");
  }
  ActionRename->SetEnabled(editable && chapterOrSection);
  ActionDelete->SetEnabled(editable && part);
  ActionMoveUp->SetEnabled(editable && TProjectDocumentContent::CanMoveUp(node));
  ActionMoveDown->SetEnabled(editable && TProjectDocumentContent::CanMoveDown(node));
  ActionPrint->SetEnabled(node && CanPrintBrowser(*WebBrowser));
  ActionPrintPreview->SetEnabled(node && CanPrintPreviewBrowser(*WebBrowser));
  ActionCopy->SetEnabled(CanCopyFromBrowser(*WebBrowser));
  ActionExportToWord->SetEnabled(TabControl->currentIndex() == 1);
}

// ---- Sections -----------------------------------------------------------------------------------

std::string TFormDocumentEditor::SectionEditingHTML(const TOutlineNode* node) const {
  return GetStylesheet(FEditingHref).CreateProcessor().Transform(node->Element);
}

TFormQuarnelHTMLEditor* TFormDocumentEditor::GetHTMLEditor() {
  // Made on first need and kept, so its page is loaded once and the section, spelling and search
  // commands share one window.
  if (FHTMLEditor) return FHTMLEditor;
  FHTMLEditor = new TFormQuarnelHTMLEditor(this, BrowserFactory());
  FHTMLEditor->AfterConstruction();
  FHTMLEditor->ActionDesignMode->SetVisible(false);
  THTMLEditorActions& actions = FHTMLEditor->EditActions();
  for (TAction* action : {actions.ActionHyperlink, actions.ActionUnlink, actions.ActionImage}) action->SetVisible(false);
  if (auto* about = FHTMLEditor->FindComponent<QAction>("MenuItemAbout")) about->setVisible(false);
  const std::string program = GetApplicationFolder();
  FHTMLEditor->SetDictionaryFolder(program + "data/spelling/");
  FHTMLEditor->SetUserFolder(GetApplicationDataFolder());
  FHTMLEditor->OnHelpContents = [] { ShowFormHelp(HelpContextSectionEditor); };
  // Its show event hands it the page and the pending section.
  FHTMLEditor->installEventFilter(this);
  return FHTMLEditor;
}

bool TFormDocumentEditor::SaveSection(TOutlineNode* node) {
  try {
    // The editor's body becomes XHTML, gets a single root element so that it can be parsed, and
    // the edited sheet then turns it into a section whose children are taken over below.
    const std::string xhtml = SectionEditorTextToXHTML(GetHTMLEditor()->GetBodyHTML());
    const TXMLNode edited =
        LoadXML("<bp:edited xmlns:bp=\"" + std::string(DocumentNamespaceURI) + "\">" + xhtml + "</bp:edited>");
    const TXMLNode section = LoadXML(GetStylesheet(FEditedHref).CreateProcessor().Transform(edited));
    // The section keeps its own attributes and its database fields; its text is the new one.
    const TXMLNode result = LoadXML(node->Element.Xml());
    SetNodeSelectionNamespaces(result, DocumentSelectionNamespaces);
    for (const TXMLNode& old : result.SelectNodes("bp:text | bp:cdata")) result.RemoveChild(old);
    // The new children are each inserted before this same node, so they keep their order ahead of
    // the kept ones: new A and B before kept F give A, B, F.
    const TXMLNode first = result.FirstChild();
    for (TXMLNode child = section.FirstChild(); child; child = child.NextSibling())
      result.InsertBefore(result.OwnerDocument().ImportNode(child, true), first);
    FContent.ReplaceElement(node, result);
    return true;
  } catch (const std::exception& e) {
    // Reported here and returned as false instead of thrown, so that callers can open the editor
    // again with the user's text.
    MessageDlg(e.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    return false;
  }
}

// Repeats until the section is saved (true) or the user gives up in the editor (false). Text that
// could not be saved goes back in through FPendingSectionHTML at the next show.
bool TFormDocumentEditor::EditUntilSaved(TOutlineNode* node) {
  TFormQuarnelHTMLEditor* editor = GetHTMLEditor();
  for (;;) {
    if (!editor->Execute()) return false;
    if (SaveSection(node)) return true;
    // The editor opens again on the text as the user left it; a page that does not answer still
    // holds that text itself, and nothing may be put over it.
    try {
      FPendingSectionHTML = editor->GetBodyHTML();
    } catch (const EBrowserError&) {
      FPendingSectionHTML.clear();
    }
  }
}

void TFormDocumentEditor::ActionEditSectionExecute() {
  if (!IsEditable()) throw EQuarnelError(Tr(SErrorCannotEditSection));
  TOutlineNode* node = SelectedNode();
  if (!node || node->Kind != okSection) return;
  // Set before the editor is shown, because its show event puts this text in once the page is
  // there.
  FPendingSectionHTML = SectionEditingHTML(node);
  GetHTMLEditor()->SetCaption(node->Caption);
  // Giving up leaves the section unchanged, so nothing is marked or rebuilt.
  if (!EditUntilSaved(node)) return;
  OutlineChanged(node);
}

// Puts one attribute alone into the editor, runs the step on it (a spell check or a search) and
// reads the plain text back. If "Scop" became "Scope", the attribute is set, the outline
// renumbered and the document marked as modified. The tree is not rebuilt here; that is left to
// the caller.
bool TFormDocumentEditor::CheckTitleText(TOutlineNode* node, const char* attribute, bool withCaption,
                                         const std::function<bool()>& step) {
  TFormQuarnelHTMLEditor* editor = GetHTMLEditor();
  const TXMLNode span = LoadXML("<span class=\"edit\"/>");
  const std::string before = node->Element.GetAttribute(attribute);
  span.SetText(before);
  editor->SetCaption(before);
  editor->SetBodyHTML(span.Xml());
  const bool result = step();
  const std::string after = editor->Browser()->GetBodyText();
  if (after == before) return result;
  if (withCaption) FContent.CheckNewTitle(node, after);
  node->Element.SetAttribute(attribute, after);
  FContent.Renumber();
  Touch();
  // A step that was stopped can still have changed the text, so the change is stored before its
  // result is passed on.
  return result;
}

void TFormDocumentEditor::ActionSpellCheckExecute() {
  if (!IsEditable()) throw EQuarnelError(Tr(SErrorCannotCheckSpelling));
  TOutlineNode* selected = SelectedNode();
  // Otherwise the show event would put an older section into the editor.
  FPendingSectionHTML.clear();
  TFormQuarnelHTMLEditor* editor = GetHTMLEditor();
  // Comes before the loop, because the show event loads the page into which the titles and
  // sections then go.
  editor->Show();
  bool completed = true;
  try {
    for (TOutlineNode* node : FContent.Nodes()) {
      // Parts left out of the document are not checked.
      if ((node->Kind != okChapter && node->Kind != okSection) || node->State != osIncluded) continue;
      if (!CheckTitleText(node, "title", true, [&] { return editor->CheckSpelling(false); })) {
        completed = false;
        break;
      }
      if (node->Kind != okSection) continue;
      editor->SetCaption(node->Caption);
      editor->SetBodyHTML(SectionEditingHTML(node));
      // Read back rather than taken from SectionEditingHTML: the browser may write the same markup
      // differently, and just a change against its own form means an edit.
      const std::string html = editor->GetBodyHTML();
      if (!editor->CheckSpelling(false)) {
        completed = false;
        break;
      }
      if (editor->GetBodyHTML() != html) {
        if (!SaveSection(node)) {
          // The window is closed because EditUntilSaved runs it anew through Execute. The unsaved
          // text is kept for that next show, and after a successful save the check goes on with
          // the window shown again.
          editor->close();
          FPendingSectionHTML = editor->GetBodyHTML();
          if (!EditUntilSaved(node)) {
            completed = false;
            break;
          }
          editor->Show();
        }
        Touch();
      }
    }
    if (completed) ShowMessage(Tr(SPromptSpellCheckComplete));
  } catch (...) {
    if (editor->isVisible()) editor->close();
    // Titles corrected before the failure are already in FContent, so the tree is brought up to
    // date before the error goes on.
    RebuildTree(selected);
    throw;
  }
  if (editor->isVisible()) editor->close();
  RebuildTree(selected);
  RefreshView();
}

void TFormDocumentEditor::OpenFoundNode(TOutlineNode* node) {
  // The editor is hidden first, because editing a section opens it again through Execute. A node
  // that is neither chapter nor section is just selected.
  GetHTMLEditor()->hide();
  SelectOutlineNode(node);
  if (node->Kind == okChapter)
    ActionRenameExecute();
  else if (node->Kind == okSection)
    ActionEditSectionExecute();
}

void TFormDocumentEditor::ActionFindReplaceExecute() {
  if (!IsEditable()) throw EQuarnelError(Tr(SErrorCannotFindReplace));
  TOutlineNode* selected = SelectedNode();
  TFormQuarnelHTMLEditor* editor = GetHTMLEditor();
  // Shown once so that it holds the page before the parts go into it.
  editor->Show();
  editor->hide();
  auto dialog = CreateForm<TFormFindReplace>(this);
  dialog->Reset();
  TFindReplaceEngine& state = dialog->State();
  // The editor stays hidden until there is a hit to show.
  state.OnFound = [editor] {
    if (!editor->isVisible()) editor->Show();
  };
  IWebBrowser& browser = *editor->Browser();
  const auto search = [&] {
    dialog->Execute(browser);
    return !state.Cancelled;
  };
  bool cancelled = false;
  TOutlineNode* stoppedAt = nullptr;
  // The list is taken once. Replacing text exchanges a node's element, not the node, so the
  // entries hold for a second pass.
  const std::vector<TOutlineNode*> nodes = FContent.Nodes();
  // The index is advanced in the body, because Replace All can send the loop back to the start.
  for (size_t i = 0; i < nodes.size() && !cancelled;) {
    TOutlineNode* node = nodes[i];
    if (node->Kind == okRoot) {
      // The name is the root caption here; the content's own title follows it.
      CheckTitleText(node, "name", false, search);
      browser.ClearSelection();
      if (state.Cancelled) {
        cancelled = true;
        stoppedAt = node;
        break;
      }
      CheckTitleText(node, "title", false, search);
    } else if (node->Kind == okChapter || node->Kind == okSection) {
      CheckTitleText(node, "title", true, search);
    }
    if (!state.Cancelled && node->Kind == okSection) {
      editor->SetCaption(node->Caption);
      editor->SetBodyHTML(SectionEditingHTML(node));
      const std::string html = editor->GetBodyHTML();
      browser.ClearSelection();
      dialog->Execute(browser);
      // As in the spell check, compared with the browser's own form of the text, so a search
      // without replacement saves nothing.
      if (editor->GetBodyHTML() != html) {
        if (!SaveSection(node)) {
          editor->hide();
          FPendingSectionHTML = editor->GetBodyHTML();
          if (!EditUntilSaved(node)) return;
        }
        Touch();
      }
    }
    if (state.Cancelled) {
      cancelled = true;
      stoppedAt = node;
      break;
    }
    // Replace All starts over to cover the nodes already passed: asked for at index 4, it goes
    // through 0 to 3 again. The request is cleared first, or the loop would restart without end.
    if (state.ReplaceAllRequested) {
      state.ReplaceAllRequested = false;
      i = 0;
    } else {
      ++i;
    }
  }
  // Stopping the search opens the node it stopped at for editing. The tree is rebuilt first, so
  // that titles changed on the way are shown.
  if (cancelled) {
    RebuildTree(stoppedAt);
    OpenFoundNode(stoppedAt);
    return;
  }
  if (state.ReplaceCount > 0) {
    FContent.Renumber();
    ShowMessage(Format(Tr(SPromptSearchReplacements), {state.ReplaceCount}));
  } else {
    // One message for hits without a replacement, the other for no hit at all.
    ShowMessage(Tr(state.FindCount > 0 ? SPromptSearchItemNotFound : SPromptSearchCompletedNotFound));
  }
  if (editor->isVisible()) editor->hide();
  RebuildTree(selected);
  RefreshView();
}

// ---- Service operations -------------------------------------------------------------------------

std::string TFormDocumentEditor::DocumentTitle() const {
  return FDocumentElement ? FDocumentElement.GetAttribute("title") : std::string();
}

std::string TFormDocumentEditor::ProjectId() const {
  // The document's own project id goes before that of the project it was opened from; with
  // neither, as for a library template, the result is empty.
  if (FDocumentElement && FDocumentElement.HasAttribute("internaleventid"))
    return FDocumentElement.GetAttribute("internaleventid");
  return FProjectCopy ? FProjectCopy.GetAttribute("internaleventid") : std::string();
}

bool TFormDocumentEditor::EditDocumentProperties() {
  const std::string xml = FDocumentElement ? FDocumentElement.Xml() : NewDocumentXml(ProjectId());
  auto dialog = CreateForm<TFormDocumentProperties>(this);
  // Cancelling changes neither the document nor the modified mark. Open also uses this result to
  // give up a new document.
  if (!dialog->Execute(xml)) return false;
  Touch();
  FDocumentElement = LoadXML(dialog->GetDocumentXML());
  SetDocumentName(FDocumentElement.GetAttribute("name"));
  // Set when the dialog's result asks for another template. Its content then replaces the present
  // outline; an empty answer leaves the outline as it is.
  if (FDocumentElement.GetAttribute("newtemplate") == "true") {
    TWaitFormScope wait(Tr(SWaitCaption), Tr(SWaitTemplateLoading));
    FTemplateID = StrToIntDef(FDocumentElement.GetAttribute("eventdocumenttemplateid"), -1);
    FTemplateElement = FetchTemplate(FTemplateID, true);
    if (FTemplateElement) LoadTemplateXML(FTemplateElement.OwnerDocument().DocumentElement().Xml());
  }
  UpdateActions();
  return true;
}

bool TFormDocumentEditor::SaveDocument() {
  // Without the lock nothing is sent and the changes stay marked as unsaved.
  if (!FLock->CheckLock()) return false;
  // A separate element is sent, so a failed save leaves FDocumentElement as it was.
  const TXMLNode element = CopyForSending("qn:document", FDocumentElement);
  element.RemoveAttribute("templatexml");
  TWaitFormScope wait(Tr(SWaitCaption), Tr(SWaitDocumentSaving));
  FContent.StoreTemplateXML(element);
  // The state kept by the editor is sent, since publishing changes FPublishState and not the
  // element.
  element.SetAttribute("publishtypeid", std::to_string(FPublishState));
  const TXMLNode answer = GQuarnelServer->SendUpdateForItem(element.Xml());
  if (!answer) throw EQuarnelError(Tr(SErrorDocumentDoesNotExist));
  // The server's answer becomes the local element, which is how a new document gets its id.
  FDocumentElement = LoadXML(answer.Xml());
  FDocumentElement.RemoveAttribute("templatexml");
  SetDocumentName(FDocumentElement.GetAttribute("name"));
  // After the first save there is an id to lock, so the lock that Open could not tie to a document
  // is taken now.
  if (FLock->ApplicationID() == NoLockApplicationID) {
    FLock->SetApplicationID(StrToIntDef(FDocumentElement.GetAttribute("eventdocumentid"), NoLockApplicationID));
    FLock->Lock();
  }
  // Reached just after the server has answered; a throw above leaves the changes marked.
  FModified = false;
  FSaved = true;
  UpdateActions();
  return true;
}

void TFormDocumentEditor::SaveTemplate(const TXMLNode& templateElement) {
  // Callers pass FTemplateElement itself, which is replaced below, so the work is done on a copy.
  const TXMLNode element = LoadXML(templateElement.Xml());
  TWaitFormScope wait(Tr(SWaitCaption), Tr(SWaitTemplateSaving));
  element.RemoveAttribute("templatexml");
  // The template takes over the title of the document it is saved from; a library template opened
  // alone has no document and keeps its own.
  if (FDocumentElement) CopyAttribute(FDocumentElement, "title", element);
  const TXMLNode sent = CopyForSending("qn:documenttemplate", element);
  FContent.StoreTemplateXML(sent);
  const TXMLNode answer = GQuarnelServer->SendUpdateForItem(sent.Xml());
  // Nothing back is nothing saved.
  if (!answer) throw EQuarnelError(Tr(SErrorDocumentDoesNotExist));
  FTemplateElement = LoadXML(answer.Xml());
  FTemplateElement.RemoveAttribute("templatexml");
  if (FMode == 1) SetDocumentName(FTemplateElement.GetAttribute("name"));
}

void TFormDocumentEditor::ActionSaveTemplateExecute() {
  // A new template has no place of its own yet: saving it is saving it as.
  if (FNewTemplate) {
    ActionSaveTemplateAsExecute();
    return;
  }
  if (!FTemplateElement) throw EQuarnelError(SReasonNoTemplate);
  if (MessageDlg(Tr(SPromptSaveDocumentTemplate), TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk) return;
  SaveTemplate(FTemplateElement);
  // Saving the template is the only save of a library template, so it clears the mark there too.
  FModified = false;
  FSaved = true;
}

void TFormDocumentEditor::ActionSaveTemplateAsExecute() {
  const std::string chosen = PickDocumentTemplate(true);
  // FNewTemplate stays set on this way out, and FormCloseQuery reads that as nothing saved.
  if (chosen.empty()) return;
  const TXMLNode library = LoadXML(chosen);
  SetNodeSelectionNamespaces(library, QnSelection);
  FContent.Root().SetAttribute("title", library.GetAttribute("name"));
  // A document without a template starts one here, with the document's own type.
  if (!FTemplateElement) {
    FTemplateElement = LoadXML("<qn:documenttemplate " + std::string(QnSelection) + "/>");
    if (FDocumentElement) CopyAttribute(FDocumentElement, "documenttypeid", FTemplateElement);
  }
  // The chosen library entry decides which template is written. If its current revision carries
  // applicationid 42, template 42 is the target; without one the id is removed, so the save does
  // not go to the template opened before.
  const TXMLNode id = library.SelectSingleNode(
      "qn:librarydocumentrevisions/qn:librarydocumentrevision[@iscurrent = 1]/@applicationid");
  const std::string templateId = id ? id.NodeValue() : std::string();
  if (templateId.empty())
    FTemplateElement.RemoveAttribute("eventdocumenttemplateid");
  else
    FTemplateElement.SetAttribute("eventdocumenttemplateid", templateId);
  for (const char* name : {"name", "librarydocumentid", "librarydocumentfolderid", "librarydocumentrootid",
                           "librarydocumenttypeid"})
    CopyAttribute(library, name, FTemplateElement);
  SaveTemplate(FTemplateElement);
  // Read after SaveTemplate, which has put the server's answer with its id into FTemplateElement.
  FTemplateID = StrToIntDef(FTemplateElement.GetAttribute("eventdocumenttemplateid"), -1);
  if (FDocumentElement) {
    FDocumentElement.SetAttribute("eventdocumenttemplateid", std::to_string(FTemplateID));
  }
  // For a project document just the template has been saved, so its modified mark stays; in
  // template mode this was the save of the work itself.
  if (FMode == 1) {
    FNewTemplate = false;
    FModified = false;
    FSaved = true;
  }
  UpdateActions();
}

std::string TFormDocumentEditor::PublishedText() {
  const std::string html = FContent.BuildDocumentHTML(FProjectCopy, DocumentTitle(), GLocaleDefinitions, nullptr, true);
  // The hidden browser gets its page when the window first shows. If that has not happened, the
  // page is loaded now, since the body needs one to go into.
  if (!FPageLoaded) {
    FContent.RequireStylesheets();
    ShowHtmlInBrowser(*WebBrowserSave, FContent.BuildPageHTML(FProjectCopy), FBaseAddress, false);
  }
  WebBrowserSave->SetBodyHTML(html);
  // The whole page is read back, not just the body, so the file carries the page around the text.
  return PublishedFileText(WebBrowserSave->GetDocumentHTML());
}

void TFormDocumentEditor::PublishDocument(int publishType) {
  // Unsaved changes are saved first, so that the published file and the stored document agree.
  // Declining, or a save refused for want of the lock, ends the publishing.
  if (FModified) {
    if (MessageDlg(Tr(SPromptSaveBeforePublish), TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk) return;
    if (!SaveDocument()) return;
  }
  // Has to live until the upload is over, because its destructor removes the file.
  TPublishedFile file;
  WriteNewPrivateFile(file.Path(), PublishedText());
  RegisterClientWrittenFile(file.Path());
  const TXMLNode request = LoadXML(PublishDocumentRequest(ProjectId(), publishType,
                                                          FDocumentElement.GetAttribute("eventdocumentid"), file.Path()));
  std::string reply;
  UploadAttachment(*GQuarnelServer, request, reply);
  // Parsed before the state is taken over, so an error raised here leaves FPublishState as it was.
  GQuarnelServer->ParseReply(reply);
  FSaved = true;
  FPublishState = publishType;
  ShowMessage(Tr(SPromptDocumentPublishing));
  UpdateActions();
}

void TFormDocumentEditor::ActionFinalPublishExecute() {
  if (MessageDlg(Tr(SPromptBeforePublish), TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk) return;
  PublishDocument(2);
}

void TFormDocumentEditor::ActionUnpublishExecute() {
  GQuarnelServer->SendUpdateForItem(
      UnpublishDocumentRequest(ProjectId(), FDocumentElement.GetAttribute("eventdocumentid")));
  // Set after the request, so a request that throws leaves the old state showing.
  FPublishState = 0;
  FSaved = true;
}

// ---- Closing ------------------------------------------------------------------------------------

void TFormDocumentEditor::FormCloseQuery(bool& canClose) {
  // Without changes, or when the window closes by mrOk, nothing is asked and canClose keeps the
  // caller's value.
  if (ModalResult() == mrOk || !FModified) return;
  const TModalResult answer = MessageDlg(Tr(SPromptSaveBeforeClose), TMsgDlgType::mtConfirmation, mbYesNoCancel);
  if (answer == mrCancel) {
    canClose = false;
    return;
  }
  // No closes the window and drops the changes.
  if (answer != mrYes) return;
  try {
    if (FMode == 1) {
      if (FNewTemplate) {
        ActionSaveTemplateAsExecute();
        // The library choice was cancelled: nothing is saved, so the window stays.
        if (FNewTemplate) canClose = false;
      } else if (FTemplateElement) {
        SaveTemplate(FTemplateElement);
        FSaved = true;
      }
    } else {
      // A lost lock has told the user; the window closes without saving.
      SaveDocument();
    }
  } catch (const std::exception&) {
    // The window stays open with its changes.
    canClose = false;
    // The error ends here, so the caller just sees that the window may not close.
    HandleException(this, std::current_exception());
  }
}

// ---- Entry points -------------------------------------------------------------------------------

bool EditProjectDocument(const TXMLNode& projectNode, const std::string& documentXml) {
  auto editor = CreateForm<TFormDocumentEditor>();
  // Mode 0 with a template id of -1 leads Open to the document's text, or to the properties of a
  // new document when that is empty.
  return editor->Execute(0, projectNode, documentXml, -1);
}

bool EditDocumentTemplate(int templateID) {
  auto editor = CreateForm<TFormDocumentEditor>();
  // A negative id starts a new template, which has to be given a place in the library at its first
  // save.
  return editor->Execute(1, TXMLNode(), std::string(), templateID);
}
