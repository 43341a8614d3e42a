/*
 * Runs the window in which a survey or survey template is edited: a docked tree of sections and
 * questions, a Design page with the selected node's fields, three rendered pages and a docked
 * table editor. The widgets hold no survey data of their own; FModel owns the document, the tree
 * and the panel values, and calls back to rebuild the tree, show the panel or collect the question
 * text. User commands mostly pass through Run, which reports errors and then refreshes captions
 * and command states. Selecting another node writes the old one back first and may be refused, so
 * loops over nodes go through SelectNode. FUpdating counts nested refreshes and keeps the widgets'
 * own signals from being taken for user edits. Load or Execute opens a document once the
 * constructor has built the widgets, and InstallQuestionnaireEditor hooks the form into the rest
 * of the program.
 */
#include "client/questionnaires/ui/UnitFormQuestionnaireEditor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cctype>
#include <functional>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/UnitQuarnelUserLocks.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/documents/ui/UnitFormAttachmentProperties.h"
#include "client/documents/ui/UnitFormFindReplace.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireImportQuestions.h"
#include "client/documents/ui/UnitFormLibraryDocuments.h"
#include "client/documents/ui/UnitFormUploadAttachments.h"
#include "client/questionnaires/UnitQuestionnaireEditorDialogs.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireEvaluatorWeighting.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireProperties.h"
#include "client/questionnaires/ui/UnitFrameQuestionnaireNumericScores.h"
#include "client/questionnaires/ui/UnitFrameQuestionnaireTableEditor.h"
#include "client/shell/UnitQuestionnaireCommandEntryPoints.h"
#include "client/shell/UnitWebBrowserEditor.h"
#include "client/shell/ui/UnitFrameHTMLEditor.h"
#include "platform/browser/BrowserUrls.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitItemRows.h"

namespace {

// The owner is the action's QObject parent and deletes it. An ampersand in the caption marks the
// mnemonic letter.
QAction* NamedAction(QObject* owner, const char* name, const char* caption) {
  auto* action = new QAction(Q(caption), owner);
  action->setObjectName(name);
  return action;
}

// Item data slot for the node pointer, one above Qt::UserRole so that it stays clear of the roles
// Qt uses itself. AddItems writes it and NodeOf reads it.
constexpr int NodeRole = Qt::UserRole + 1;
constexpr int HelpContextSurveyEditor = 8102;
// The scope under which Tr looks up its literals; changing it would detach the texts from their
// translations.
constexpr const char* ClassName = "TFormQuestionnaireEditor";
constexpr const char* SPromptSearchCompleted = "_CPromptSearchItemNotFound|The editor has completed the search.";
constexpr const char* SPromptSearchNotFound = "_CPromptSearchCompletedNotFound|The editor could not find the requested text";
// Formatted first, then translated: it shares its key with the message above.
constexpr const char* SPromptSearchReplacements =
    "_CPromptSearchItemNotFound|The editor has completed the search and has made %d replacements.";

// A function-local static is built on first use, so the setter works at any point of program
// start. The reference is not const because SetQuestionnaireEditorBrowserFactory assigns through
// it.
TFrameBrowserFactory& BrowserFactory() {
  static TFrameBrowserFactory factory;
  return factory;
}

// Text compared without blanks and letter case: what the browser gives back for an unchanged
// text may differ from what it was given in those only.
std::string Canonical(const std::string& html) {
  // For example "<P>Big Cat</P> <BR />" becomes "<p>bigcat</p><br/>" in the loop, and the tail
  // step then leaves "<p>bigcat</p>". The result serves for comparison and is not stored.
  std::string out;
  // The casts matter: isspace and tolower are undefined for negative values, which bytes of UTF-8
  // text above 127 are where char is signed.
  for (char c : html)
    if (!std::isspace(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // One closing break of either spelling is dropped. Blanks are already gone here, so "<br />" has
  // turned into "<br/>" and needs no entry of its own.
  for (const char* tail : {"<br>", "<br/>"})
    if (out.size() >= std::strlen(tail) && out.compare(out.size() - std::strlen(tail), std::strlen(tail), tail) == 0)
      out.erase(out.size() - std::strlen(tail));
  return out;
}

// The tree control: a drop asks the editor, which moves the node in the document; the control is
// rebuilt from the editor's tree afterwards.
class TSurveyTreeWidget : public QTreeWidget {
public:
  explicit TSurveyTreeWidget(QWidget* parent) : QTreeWidget(parent) {}
  // Receives the item under the drop point, which is not null when it is called. dropEvent does
  // not use the returned value.
  std::function<bool(QTreeWidgetItem* target)> OnDrop;
  std::function<void(const QPoint& pos)> OnContextMenu;

protected:
  // The base class is not called, so Qt moves no item itself. The ignored action also tells the
  // view that started the drag not to remove the dragged item, as it would after a move. A drop on
  // the blank area has no target and changes nothing.
  void dropEvent(QDropEvent* event) override {
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (target && OnDrop) OnDrop(target);
  }
  // The item under the pointer becomes current first, so that the menu's commands act on what was
  // clicked. That runs the normal selection path, which may refuse and put the former item back;
  // the menu then opens for that one. A click on the blank area keeps the current item.
  void contextMenuEvent(QContextMenuEvent* event) override {
    if (QTreeWidgetItem* item = itemAt(event->pos())) setCurrentItem(item);
    if (OnContextMenu) OnContextMenu(event->globalPos());
  }
};

}  // namespace

// To be set before an editor is created: the constructor takes the factory for the embedded pages,
// so a later change does not reach the pages of an open editor. The hidden pages of the design
// export read it anew on each run.
void SetQuestionnaireEditorBrowserFactory(TFrameBrowserFactory factory) { BrowserFactory() = std::move(factory); }

// Returns the shared factory itself and not a copy, so a kept reference sees later replacements.
const TFrameBrowserFactory& QuestionnaireEditorBrowserFactory() { return BrowserFactory(); }

std::string TFormQuestionnaireEditor::Tr(const char* literal) const { return ::Translate(ClassName, literal); }

// Without a server the model works on the global session. The order of the steps below counts: the
// table editor must exist before BuildTreeCommands, which puts its actions into menus, the dock
// site before the panels, and the widgets before the model's callbacks that reach them.
TFormQuestionnaireEditor::TFormQuestionnaireEditor(QWidget* owner, TQuarnelServer* server)
    : TQuarnelForm(owner),
      FModel(std::make_unique<TQuestionnaireEditorModel>(server ? *server : GlobalSession())) {
  SetName("FormQuestionnaireEditor");
  SetCaption("Survey Editor");
  SetPosition(TPosition::poScreenCenter);
  resize(1400, 900);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  DockSite = new TDockSite(this, "DockSite");
  layout->addWidget(DockSite);

  const auto action = [this](const char* name, const char* caption) { return NamedAction(this, name, caption); };
  ActionSave = action("ActionSave", "Save");
  ActionSaveSurvey = action("ActionSaveSurvey", "Save &Survey");
  ActionSaveTemplate = action("ActionSaveTemplate", "Save &Template");
  ActionSaveTemplateAs = action("ActionSaveTemplateAs", "Save Template &As. . .");
  ActionPublish = action("ActionPublish", "Publish");
  ActionUnpublish = action("ActionUnpublish", "&Unpublished");
  ActionSubmitForApproval = action("ActionSubmitForApproval", "Publish to &Evaluators");
  ActionPublishToAll = action("ActionPublishToAll", "&Publish to All");
  // Checkable so that the menu can show the present state; UpdateActions sets the check mark from
  // the model's publish type after each command, whatever the click itself toggled.
  for (QAction* a : {ActionUnpublish, ActionSubmitForApproval, ActionPublishToAll}) a->setCheckable(true);
  ActionSurveyProperties = action("ActionSurveyProperties", "Survey Properties...");
  ActionSurveyAttendees = action("ActionSurveyAttendees", "Attendees...");
  ActionEvaluatorWeighting = action("ActionEvaluatorWeighting", "Evaluator Weighting...");
  ActionOptionSets = action("ActionOptionSets", "Custom Types...");
  ActionOptionSets->setShortcut(QKeySequence("Ctrl+O"));
  ActionEditMultipleQuestions = action("ActionEditMultipleQuestions", "Edit Multiple Questions...");
  ActionCheckSpelling = action("ActionCheckSpelling", "Check Spelling");
  ActionFindReplace = action("ActionFindReplace", "Find/Replace");
  ActionImportQuestions = action("ActionImportQuestions", "&Import Questions...");
  ActionImportQuestions->setToolTip("Import sections and questions from an Excel or CSV file");
  ActionExport = action("ActionExport", "Export");
  ActionExportHTMLToWord = action("ActionExportHTMLToWord", "Export Page to &Word");
  ActionExportHTMLToExcel = action("ActionExportHTMLToExcel", "Export Page to &Excel");
  ActionEventQuestionnaireExport = action("ActionEventQuestionnaireExport", "Export Survey to Excel...");
  ActionEventQuestionnaireDetailsExport =
      action("ActionEventQuestionnaireDetailsExport", "Export Survey Design to Excel...");
  // Sits in no menu or toolbar here. Triggering it marks the survey as modified, which gives other
  // code a way to do so by way of an action.
  ActionModified = action("ActionModified", "");
  ActionModified->setVisible(false);
  ActionAddHyperlink = action("ActionAddHyperlink", "Add Hyperlink");
  ActionExternalURL = action("ActionExternalURL", "External &URL...");
  ActionAttachFile = action("ActionAttachFile", "Attach &File...");
  ActionUploadMultipleFiles = action("ActionUploadMultipleFiles", "Upload &Multiple Files");
  ActionPrintPreview = action("ActionPrintPreview", "Print Preview");
  ActionPrint = action("ActionPrint", "Print");
  ActionHelp = action("ActionHelp", "Help");
  ActionClose = action("ActionClose", "Close");

  ToolBarMain = new TToolBar(this, "ToolBarMain", "Survey Editor");
  ToolBarMain->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // The head is just the button's face: with InstantPopup a click opens the menu, and the heads
  // passed here have no handler of their own. As default action the head also lends the button its
  // enabled state, so disabling ActionSave greys the whole drop-down.
  const auto dropDown = [this](QAction* head, std::initializer_list<QAction*> items) {
    auto* menu = new QMenu(this);
    for (QAction* item : items) menu->addAction(item);
    auto* button = new QToolButton(ToolBarMain);
    button->setDefaultAction(head);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBarMain->addWidget(button);
  };
  dropDown(ActionSave, {ActionSaveSurvey, ActionSaveTemplate, ActionSaveTemplateAs});
  dropDown(ActionPublish, {ActionUnpublish, ActionSubmitForApproval, ActionPublishToAll});
  ToolBarMain->addSeparator();
  for (QAction* a : {ActionSurveyProperties, ActionSurveyAttendees, ActionEvaluatorWeighting, ActionOptionSets,
                     ActionEditMultipleQuestions, ActionImportQuestions})
    ToolBarMain->addAction(a);
  ToolBarMain->addSeparator();
  ToolBarMain->addAction(ActionCheckSpelling);
  ToolBarMain->addAction(ActionFindReplace);
  MenuAddHyperlink = new QMenu(this);
  // The button below takes its menu from its default action, so it needs no setMenu call.
  // RebuildAttachmentMenu fills the menu.
  ActionAddHyperlink->setMenu(MenuAddHyperlink);
  {
    auto* button = new QToolButton(ToolBarMain);
    button->setDefaultAction(ActionAddHyperlink);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBarMain->addWidget(button);
  }
  ToolBarMain->addSeparator();
  dropDown(ActionExport, {ActionExportHTMLToWord, ActionExportHTMLToExcel});
  {
    // "Export to Excel": the spreadsheet exports of the survey.
    auto* menu = new QMenu(this);
    // This drop-down has no action as its head, so its state does not follow one; UpdateActions
    // greys the design export by itself.
    menu->addAction(ActionEventQuestionnaireExport);
    menu->addAction(ActionEventQuestionnaireDetailsExport);
    auto* button = new QToolButton(ToolBarMain);
    button->setObjectName("ButtonExportToExcel");
    button->setText("Export to Excel");
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBarMain->addWidget(button);
  }
  for (QAction* a : {ActionPrintPreview, ActionPrint, ActionHelp, ActionClose}) ToolBarMain->addAction(a);
  DockSite->AddToolBar(static_cast<TToolBar*>(ToolBarMain));

  TableEditor = new TFrameQuestionnaireTableEditor(this, *FModel);
  BuildTreeCommands();
  PanelTableEditor = new TDockablePanel(this, "PanelTableEditor", "Table Editor");
  PanelTableEditor->SetClient(TableEditor);
  TableEditor->PanelTableEditor = PanelTableEditor;
  // A change in the table may alter captions and the moves that are possible, so both are brought
  // up to date.
  TableEditor->OnChanged = [this] {
    RefreshItems();
    UpdateActions();
  };
  DockSite->AddPanel(PanelTableEditor, Qt::BottomDockWidgetArea);
  PanelTableEditor->hide();
  // The signal belongs to the application and reports focus changes in other windows too, hence
  // the test for the tree. Focus that arrives while the form refreshes itself is not the user
  // entering the tree.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now == TreeViewSurvey && !FUpdating) TableEditor->TreeViewEnter();
  });

  // The tabs.
  PageControl = new QTabWidget(DockSite);
  PageControl->setObjectName("PageControl");
  auto* design = new QWidget(PageControl);
  design->setObjectName("TabSheetDesign");
  BuildPanel(design);
  PageControl->addTab(design, "Design");
  // The order of both arrays is fixed by the tab positions: entry i becomes tab i + 1, since
  // Design is tab 0. RefreshDisplay, ActiveTabBrowser and the print commands rely on this and read
  // browsers[tab - 1].
  IWebBrowser** browsers[3] = {&WebBrowserPreview, &WebBrowserReport, &WebBrowserEvaluatorWeighting};
  const char* tabs[3] = {"Preview", "Report", "Evaluator Weighting"};
  for (int i = 0; i < 3; ++i) {
    auto* sheet = new QWidget(PageControl);
    // Blanks are removed from the object name but stay in the visible title: "Evaluator Weighting"
    // gives "TabSheetEvaluatorWeighting".
    sheet->setObjectName(Q(std::string("TabSheet") + tabs[i]).remove(' '));
    *browsers[i] = EmbedFrameBrowser(sheet, BrowserFactory(), FOwnedBrowsers[i]);
    PageControl->addTab(sheet, tabs[i]);
  }
  DockSite->SetClient(PageControl);
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) { ShowTab(index); });

  // The editor's callbacks.
  FModel->OnCollectPanel = [this] { CollectPanel(); };
  // Items hold plain pointers to the model's nodes, so a changed tree needs new items before
  // anything asks NodeOf again.
  FModel->OnTreeChanged = [this] { RebuildTree(); };
  FModel->OnPanelChanged = [this] { ShowPanel(); };

  connect(ActionSaveSurvey, &QAction::triggered, this, [this] { Run([this] { FModel->SaveSurveyCommand(); }); });
  connect(ActionSaveTemplate, &QAction::triggered, this, [this] { Run([this] { FModel->SaveTemplateCommand(); }); });
  connect(ActionSaveTemplateAs, &QAction::triggered, this, [this] { Run([this] { FModel->SaveTemplateAs(); }); });
  // The numbers 0, 1 and 2 are the publish types and match the positions in the publish array of
  // UpdateActions, which compares them with PublishType.
  connect(ActionUnpublish, &QAction::triggered, this, [this] { Run([this] { FModel->Publish(0, true); }); });
  connect(ActionSubmitForApproval, &QAction::triggered, this, [this] { Run([this] { FModel->Publish(1, true); }); });
  connect(ActionPublishToAll, &QAction::triggered, this, [this] { Run([this] { FModel->Publish(2, true); }); });
  connect(ActionOptionSets, &QAction::triggered, this, [this] { Run([this] { FModel->EditOptionSets(); }); });
  connect(ActionEditMultipleQuestions, &QAction::triggered, this,
          [this] { Run([this] { FModel->EditMultipleQuestions(); }); });
  // Both property commands share one wizard call and differ in the mode, 0 for the properties and
  // 2 for the attendees. The caption is taken from the model again when the wizard was accepted,
  // because the edit may have changed it.
  const auto editProperties = [this](int mode) {
    Run([this, mode] {
      if (FModel->EditProperties(mode)) SetCaption(FModel->Caption());
    });
  };
  connect(ActionSurveyProperties, &QAction::triggered, this, [editProperties] { editProperties(0); });
  connect(ActionSurveyAttendees, &QAction::triggered, this, [editProperties] { editProperties(2); });
  // An accepted change is rendered again at once, as the page on view may show the old weights.
  connect(ActionEvaluatorWeighting, &QAction::triggered, this, [this] {
    Run([this] {
      if (FModel->EditEvaluatorWeighting()) RefreshDisplay();
    });
  });
  connect(ActionCheckSpelling, &QAction::triggered, this, [this] { Run([this] { ActionCheckSpellingExecute(); }); });
  connect(ActionFindReplace, &QAction::triggered, this, [this] { Run([this] { ActionFindReplaceExecute(); }); });
  connect(ActionImportQuestions, &QAction::triggered, this,
          [this] { Run([this] { ActionImportQuestionsExecute(); }); });
  connect(ActionExportHTMLToWord, &QAction::triggered, this, [this] { Run([this] { ActionExportPageExecute(true); }); });
  connect(ActionExportHTMLToExcel, &QAction::triggered, this,
          [this] { Run([this] { ActionExportPageExecute(false); }); });
  connect(ActionModified, &QAction::triggered, this, [this] { FModel->SetModified(); });
  connect(ActionEventQuestionnaireExport, &QAction::triggered, this,
          [this] { Run([this] { ActionEventQuestionnaireExportExecute(); }); });
  connect(ActionEventQuestionnaireDetailsExport, &QAction::triggered, this,
          [this] { Run([this] { ActionEventQuestionnaireDetailsExportExecute(); }); });
  connect(ActionExternalURL, &QAction::triggered, this, [this] { Run([this] { ActionExternalUrlExecute(); }); });
  connect(ActionAttachFile, &QAction::triggered, this, [this] { Run([this] { ActionAttachFileExecute(); }); });
  connect(ActionUploadMultipleFiles, &QAction::triggered, this,
          [this] { Run([this] { ActionUploadMultipleFilesExecute(); }); });
  // Design is tab 0 and has no page to print, so it is left out. With the Report tab in front the
  // index is 2 and browsers[1] is asked.
  connect(ActionPrintPreview, &QAction::triggered, this, [this] {
    IWebBrowser* browsers[3] = {WebBrowserPreview, WebBrowserReport, WebBrowserEvaluatorWeighting};
    const int tab = PageControl->currentIndex();
    if (tab > 0) Run([&] { browsers[tab - 1]->PrintPreview({}, {}); });
  });
  connect(ActionPrint, &QAction::triggered, this, [this] {
    IWebBrowser* browsers[3] = {WebBrowserPreview, WebBrowserReport, WebBrowserEvaluatorWeighting};
    const int tab = PageControl->currentIndex();
    if (tab > 0) Run([&] { browsers[tab - 1]->Print(true, {}, {}); });
  });
  connect(ActionClose, &QAction::triggered, this, [this] { Close(); });
  connect(ActionHelp, &QAction::triggered, this, [] { ShowFormHelp(HelpContextSurveyEditor); });
}

TFormQuestionnaireEditor::~TFormQuestionnaireEditor() {
  // The model's callbacks reach widgets being destroyed.
  FModel->OnCollectPanel = nullptr;
  FModel->OnTreeChanged = nullptr;
  FModel->OnPanelChanged = nullptr;
}

// Wraps a command so that an EQuarnelError becomes a message box and not an exception passing
// through Qt's signal code. Other exception types still leave the method. A caller that needs the
// outcome sets a local to false beforehand; it then stays false when the command throws.
void TFormQuestionnaireEditor::Run(const std::function<void()>& command) {
  try {
    command();
  } catch (const EQuarnelError& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
  // Runs after a failure too, since a command may have changed part of the document before it
  // threw.
  RefreshItems();
  UpdateActions();
}

// ---- Tree --------------------------------------------------------------------------------------------

void TFormQuestionnaireEditor::BuildTreeCommands() {
  // Creates the tree, its commands and its dock panel. The constructor must have made TableEditor
  // and DockSite by now, while PageControl and WebBrowserQuestion come later; the lambdas below
  // reach those two when they run and not while they are connected.
  const auto action = [this](const char* name, const char* caption) { return NamedAction(this, name, caption); };
  ActionNewSection = action("ActionNewSection", "New Section");
  ActionInsertSection = action("ActionInsertSection", "Insert Section");
  ActionNewQuestion = action("ActionNewQuestion", "New Question");
  ActionInsertQuestion = action("ActionInsertQuestion", "Insert Question");
  ActionNewSubQuestion = action("ActionNewSubQuestion", "New Sub-Question");
  ActionDelete = action("ActionDelete", "Delete");
  ActionMoveUp = action("ActionMoveUp", "Move Up");
  ActionMoveDown = action("ActionMoveDown", "Move Down");
  ActionMoveRight = action("ActionMoveRight", "Move Right");
  ActionMoveLeft = action("ActionMoveLeft", "Move Left");
  ActionRenameSection = action("ActionRenameSection", "&Rename Section");
  ActionCut = action("ActionCut", "Cu&t");
  ActionCut->setShortcut(QKeySequence("Ctrl+X"));
  ActionCopy = action("ActionCopy", "&Copy");
  ActionCopy->setShortcut(QKeySequence("Ctrl+C"));
  ActionPaste = action("ActionPaste", "&Paste");
  ActionPaste->setShortcut(QKeySequence("Ctrl+V"));
  // A shortcut works only for an action that belongs to a widget. Adding the three to the form
  // makes Ctrl+X, Ctrl+C and Ctrl+V work without the tree's menu being open.
  for (QAction* a : {ActionCut, ActionCopy, ActionPaste}) addAction(a);
  FClipboard = std::make_unique<TQuestionnaireClipboard>(*FModel);

  auto* tree = new TSurveyTreeWidget(this);
  TreeViewSurvey = tree;
  tree->setObjectName("TreeViewSurvey");
  tree->setHeaderHidden(true);
  tree->setDragEnabled(true);
  tree->setAcceptDrops(true);
  tree->setDropIndicatorShown(true);
  tree->setDragDropMode(QAbstractItemView::InternalMove);
  // Double clicks do not start an edit. Names are edited by the platform's edit key or by the
  // editItem calls below, and the result arrives in TreeItemChanged.
  tree->setEditTriggers(QAbstractItemView::EditKeyPressed);
  PopupMenuTree = new QMenu(this);
  ToolBarTree = new QToolBar(this);
  ToolBarTree->setObjectName("ToolBarTree");
  ToolBarTree->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Unlike the main toolbar's drop-downs, a click on the button runs the head and the arrow opens
  // the menu. The head is therefore repeated as the first entry.
  const auto dropDown = [this](QAction* head, std::initializer_list<QAction*> items) {
    auto* menu = new QMenu(this);
    menu->addAction(head);
    for (QAction* item : items) menu->addAction(item);
    auto* button = new QToolButton(ToolBarTree);
    button->setDefaultAction(head);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    ToolBarTree->addWidget(button);
  };
  dropDown(ActionNewSection, {ActionInsertSection});
  dropDown(ActionNewQuestion, {ActionInsertQuestion, ActionNewSubQuestion});
  {
    // These three actions belong to the table editor and are placed here without being connected;
    // their states are left to its own UpdateActions.
    auto* menu = new QMenu(this);
    menu->setObjectName("MenuItemNewTableQuestion");
    for (QAction* a : {TableEditor->ActionNewTableQuestion, TableEditor->ActionInsertTableQuestion,
                       TableEditor->ActionNewTableSubQuestion})
      menu->addAction(a);
    auto* button = new QToolButton(ToolBarTree);
    button->setText("New Table-Question");
    button->setToolTip("Create a new table question");
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    ToolBarTree->addWidget(button);
  }
  // The moves and Delete on a second line, so that the panel's width shows every command.
  auto* moves = new QToolBar(this);
  moves->setObjectName("ToolBarTreeMoves");
  moves->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (QAction* a : {ActionMoveUp, ActionMoveDown, ActionMoveLeft, ActionMoveRight}) moves->addAction(a);
  moves->addSeparator();
  moves->addAction(ActionDelete);
  for (QAction* a : {ActionNewSection, ActionInsertSection, ActionNewQuestion, ActionInsertQuestion,
                     ActionNewSubQuestion, TableEditor->ActionNewTableQuestion, TableEditor->ActionInsertTableQuestion,
                     TableEditor->ActionNewTableSubQuestion, ActionDelete})
    PopupMenuTree->addAction(a);
  PopupMenuTree->addSeparator();
  for (QAction* a : {ActionMoveUp, ActionMoveDown, ActionMoveLeft, ActionMoveRight, ActionRenameSection})
    PopupMenuTree->addAction(a);
  PopupMenuTree->addSeparator();
  for (QAction* a : {ActionCut, ActionCopy, ActionPaste}) PopupMenuTree->addAction(a);
  // An open menu may take the focus from the tree, and the focus may have been in the text editor
  // before. Setting the flag here makes Cut, Copy and Paste in this menu act on the node.
  connect(PopupMenuTree, &QMenu::aboutToShow, this, [this] { FTreeFocused = true; UpdateClipboardActions(); });
  // Which of the two the commands act on: the tree, or the question text editor.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // Focus going anywhere else, such as a toolbar, a dialog or another program, leaves the flag
    // as it was. The commands so keep acting on the place the user last worked in.
    if (now == TreeViewSurvey)
      FTreeFocused = true;
    else if (now && WebBrowserQuestion && WebBrowserQuestion->isAncestorOf(now))
      FTreeFocused = false;
    UpdateClipboardActions();
  });
  // The tree branch changes the document and goes through Run. The other branch hands the command
  // to the text editor, and the new text reaches the panel later through CollectPanel.
  connect(ActionCut, &QAction::triggered, this, [this] {
    if (FTreeFocused)
      Run([this] { CutNode(FModel->Selected()); });
    else
      WebBrowserQuestion->Editor().ExecCommand(ecCut);
  });
  connect(ActionCopy, &QAction::triggered, this, [this] {
    if (FTreeFocused)
      Run([this] { CopyNodeToClipboard(FModel->Selected()); });
    else
      WebBrowserQuestion->Editor().ExecCommand(ecCopy);
  });
  // In the tree the clipboard text is handed on to be read as a copied node. In the text editor
  // the paste takes plain text, so formatting from other programs does not come along.
  connect(ActionPaste, &QAction::triggered, this, [this] {
    if (FTreeFocused)
      Run([this] { PasteFromClipboardText(QGuiApplication::clipboard()->text().toStdString()); });
    else
      WebBrowserQuestion->Editor().PasteTextOnly();
  });

  auto* client = new QWidget(this);
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(ToolBarTree);
  layout->addWidget(moves);
  layout->addWidget(tree);
  PanelSurvey = new TDockablePanel(this, "PanelSurvey", "Survey");
  PanelSurvey->SetClient(client);
  DockSite->AddPanel(PanelSurvey, Qt::LeftDockWidgetArea);
  DockSite->SetDockedWidth({PanelSurvey}, 400);

  // Fires for clicks, keys and setCurrentItem alike, and within the call itself. SelectNode
  // depends on that.
  connect(tree, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) { TreeSelectionChanged(current, previous); });
  connect(tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) { TreeItemChanged(item, column); });
  // Run reports a refused move. The return value is constant because the widget does not look at
  // it.
  tree->OnDrop = [this](QTreeWidgetItem* target) {
    Run([&] { FModel->Drop(NodeOf(target)); });
    return true;
  };
  // The states are refreshed before the menu shows, so that its entries fit the node just clicked.
  tree->OnContextMenu = [this](const QPoint& pos) {
    UpdateActions();
    PopupMenuTree->popup(pos);
  };
  // The model selects the new section, and its item opens for typing so that the user can name it
  // right away. Sections carry the editable flag, without which editItem would do nothing. ItemOf
  // is asked after the call because the tree may have been rebuilt in it.
  connect(ActionNewSection, &QAction::triggered, this, [this] {
    Run([this] {
      if (FModel->NewSection(false)) TreeViewSurvey->editItem(ItemOf(FModel->Selected()));
    });
  });
  connect(ActionInsertSection, &QAction::triggered, this, [this] {
    Run([this] {
      if (FModel->NewSection(true)) TreeViewSurvey->editItem(ItemOf(FModel->Selected()));
    });
  });
  // The arguments choose the kind: neither for a new question, insert for one put in at the
  // selection, sub for a sub-question. On success the Design page comes forward and the text
  // editor takes the focus for typing.
  const auto newQuestion = [this](bool sub, bool insert) {
    Run([&] {
      if (!FModel->NewQuestion(sub, insert)) return;
      PageControl->setCurrentIndex(0);
      WebBrowserQuestion->FocusEditor();
    });
  };
  connect(ActionNewQuestion, &QAction::triggered, this, [newQuestion] { newQuestion(false, false); });
  connect(ActionInsertQuestion, &QAction::triggered, this, [newQuestion] { newQuestion(false, true); });
  connect(ActionNewSubQuestion, &QAction::triggered, this, [newQuestion] { newQuestion(true, false); });
  connect(ActionDelete, &QAction::triggered, this, [this] { Run([this] { FModel->Delete(true); }); });
  connect(ActionMoveUp, &QAction::triggered, this, [this] { Run([this] { FModel->MoveUp(); }); });
  connect(ActionMoveDown, &QAction::triggered, this, [this] { Run([this] { FModel->MoveDown(); }); });
  connect(ActionMoveRight, &QAction::triggered, this, [this] { Run([this] { FModel->MoveRight(); }); });
  connect(ActionMoveLeft, &QAction::triggered, this, [this] { Run([this] { FModel->MoveLeft(); }); });
  // Just opens the in-place editor; the rename itself happens in TreeItemChanged when the edit
  // ends.
  connect(ActionRenameSection, &QAction::triggered, this, [this] {
    if (QTreeWidgetItem* item = TreeViewSurvey->currentItem()) TreeViewSurvey->editItem(item);
  });
}

// The pointer is borrowed from the model's tree and must not be kept beyond a rebuild. No item
// gives null, which callers such as TreeItemChanged test for.
TSurveyNode* TFormQuestionnaireEditor::NodeOf(QTreeWidgetItem* item) const {
  return item ? static_cast<TSurveyNode*>(item->data(0, NodeRole).value<void*>()) : nullptr;
}

// Walks the whole tree widget, since there is no map from node to item. Returns null when the node
// has no item, for example after it was deleted.
QTreeWidgetItem* TFormQuestionnaireEditor::ItemOf(const TSurveyNode* node) const {
  for (QTreeWidgetItemIterator it(TreeViewSurvey); *it; ++it)
    if (NodeOf(*it) == node) return *it;
  return nullptr;
}

// Fills one item and, by recursion, the branch below it. The given item must already be in the
// tree widget, because Qt ignores setExpanded for an item without a view.
void TFormQuestionnaireEditor::AddItems(QTreeWidgetItem* item, TSurveyNode* node) {
  item->setData(0, NodeRole, QVariant::fromValue(static_cast<void*>(node)));
  // The root gets these basic flags alone and so can be neither renamed, dragged nor dropped on.
  // Sections gain editing and dragging, questions and tables dragging without editing.
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
  if (node->Kind == snkSection) flags |= Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
  if (node->IsItem()) flags |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
  item->setFlags(flags);
  // Constructing a QTreeWidgetItem with a parent appends it and gives the parent ownership, so the
  // items keep the order of the node's children.
  for (const auto& child : node->Children) AddItems(new QTreeWidgetItem(item), child.get());
  item->setExpanded(node->Expanded);
}

// Throws the old items away and builds them from the model's tree. An empty tree leaves the widget
// empty. Expansion and check marks survive because they are kept in the nodes and not in the
// items.
void TFormQuestionnaireEditor::RebuildTree() {
  // A counter and not a flag, because refreshes nest: it goes from 0 to 1 here, to 2 inside
  // RefreshItems, and back to 1 and 0. A plain flag would be cleared by the inner method while the
  // outer one is still at work.
  ++FUpdating;
  TreeViewSurvey->clear();
  if (TSurveyNode* root = FModel->Tree().Root()) {
    auto* item = new QTreeWidgetItem(TreeViewSurvey);
    AddItems(item, root);
  }
  RefreshItems();
  // Set while the counter is raised, as the model already has this node selected and must not be
  // asked to select it a second time.
  if (QTreeWidgetItem* selected = ItemOf(FModel->Selected())) TreeViewSurvey->setCurrentItem(selected);
  --FUpdating;
  // From here on the tree is complete, so the table editor, the commands and the rendered page can
  // follow the selection.
  TableEditor->ShowTableEditor();
  UpdateActions();
  RefreshDisplay();
}

// Copies captions, check marks and fonts from the nodes into the existing items, and is cheap
// enough to follow each command. Setting them emits itemChanged, which TreeItemChanged would take
// for a rename or a toggle if the counter were not raised.
void TFormQuestionnaireEditor::RefreshItems() {
  ++FUpdating;
  for (QTreeWidgetItemIterator it(TreeViewSurvey); *it; ++it) {
    const TSurveyNode* node = NodeOf(*it);
    if (!node) continue;
    (*it)->setText(0, Q(node->Caption));
    (*it)->setCheckState(0, node->Checked ? Qt::Checked : Qt::Unchecked);
    QFont font = (*it)->font(0);
    // Sections and the root are bold, and whatever the model marks as private is italic and dark
    // red. The empty brush returns an item to the default colour once it is no longer private.
    font.setBold(node->Kind == snkSection || node->Kind == snkRoot);
    font.setItalic(node->PrivateImage);
    (*it)->setFont(0, font);
    (*it)->setForeground(0, node->PrivateImage ? QBrush(Qt::darkRed) : QBrush());
  }
  --FUpdating;
}

// Selects as a click would: setCurrentItem runs TreeSelectionChanged before it returns, and that
// puts the former item back if the panel is refused. Comparing with the model's selection
// afterwards therefore tells whether the move took place. A node without an item gives false.
bool TFormQuestionnaireEditor::SelectNode(TSurveyNode* node) {
  QTreeWidgetItem* item = ItemOf(node);
  if (!item) return false;
  TreeViewSurvey->setCurrentItem(item);
  return FModel->Selected() == node;
}

// Moves the model's selection after the tree's. A table's grid is read first, then the model
// writes the old panel and selects the new node, and the table editor and rendered page follow. If
// a step fails, the widget goes back to the previous item so that both sides agree.
void TFormQuestionnaireEditor::TreeSelectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
  if (FUpdating || !current) return;
  bool selected = false;
  // Remembered before Select, which replaces the model's selection.
  TSurveyNode* left = FModel->Selected();
  // What the grid page holds goes into the table before it is left.
  // A grid page that does not answer keeps the user on the table with the page as typed.
  if (left && left->Kind == snkTable && NodeOf(current) != left) {
    try {
      TableEditor->Tables.Sync();
    } catch (const EBrowserError& error) {
      MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
      // The counter keeps this correction from running the method again for the item being
      // restored.
      ++FUpdating;
      TreeViewSurvey->setCurrentItem(previous);
      --FUpdating;
      return;
    }
  }
  // The flag stays false both when the model refuses and when Run catches an error, so both cases
  // restore the old item below.
  Run([&] { selected = FModel->Select(NodeOf(current)); });
  if (selected && left && left != FModel->Selected()) TQuestionnaireTableEditor::ForgetSelection(left->Element);
  if (!selected) {
    // The panel did not validate: the selection stays.
    ++FUpdating;
    TreeViewSurvey->setCurrentItem(previous);
    --FUpdating;
    return;
  }
  TableEditor->ShowTableEditor();
  RefreshDisplay();
}

// Qt sends one signal for a changed check mark and for edited text, so the item is compared with
// its node to find out which it was. Changes made by the form itself are kept out by the counter.
void TFormQuestionnaireEditor::TreeItemChanged(QTreeWidgetItem* item, int column) {
  if (FUpdating || column != 0) return;
  TSurveyNode* node = NodeOf(item);
  if (!node) return;
  const bool checked = item->checkState(0) == Qt::Checked;
  if (checked != node->Checked) {
    // The toggle builds the tree again: it waits until the view is done with the item.
    DeferRebuild(this, [this, node] { Run([&] { FModel->ToggleCheck(node); }); });
    // The text is not looked at in the same call: a toggle and a rename arrive as separate
    // signals.
    return;
  }
  const std::string text = item->text(0).toStdString();
  // Only sections can be renamed here; the caption of a question is derived elsewhere. An edit
  // that ends with the same text does nothing.
  if (node->Kind == snkSection && text != node->Caption) {
    Run([&] { FModel->RenameSection(node, text); });
    ++FUpdating;
    // Shows the caption the model holds now, which is the old one if it did not take the new name.
    item->setText(0, Q(node->Caption));
    --FUpdating;
  }
}

// ---- Panel ---------------------------------------------------------------------------------------------

void TFormQuestionnaireEditor::BuildPanel(QWidget* design) {
  // Creates the fields of the Design page and connects them to the model's panel. They stay empty
  // until ShowPanel fills them, and which of them are enabled or visible is decided there as well.
  auto* outer = new QVBoxLayout(design);
  auto* scroll = new QScrollArea(design);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll);
  auto* panel = new QWidget(scroll);
  scroll->setWidget(panel);
  auto* layout = new QVBoxLayout(panel);

  LabelQuestion = new QLabel("&Question:", panel);
  layout->addWidget(LabelQuestion);
  WebBrowserQuestion = CreateFrame<TFrameHTMLEditor>(panel, BrowserFactory());
  WebBrowserQuestion->setObjectName("WebBrowserQuestion");
  WebBrowserQuestion->setMinimumHeight(220);
  // The stretch factor gives the text editor the spare height, so the fields below keep their
  // natural size when the window grows.
  layout->addWidget(WebBrowserQuestion, 1);
  LabelQuestion->setBuddy(WebBrowserQuestion);

  auto* grid = new QGridLayout();
  layout->addLayout(grid);
  const auto edit = [panel](const char* name) {
    auto* e = new QLineEdit(panel);
    e->setObjectName(name);
    return e;
  };
  ComboBoxQuestionType = new QComboBox(panel);
  ComboBoxQuestionType->setObjectName("ComboBoxQuestionType");
  ComboBoxQuestionForm = new QComboBox(panel);
  ComboBoxQuestionForm->setObjectName("ComboBoxQuestionForm");
  // The order is the panel's form index: ShowPanel selects by FormIndex, and SetForm is given the
  // position chosen here.
  ComboBoxQuestionForm->addItems({"Radio List", "Drop-Down List", "Check List"});
  auto* typeLabel = new QLabel("&Type:", panel);
  typeLabel->setBuddy(ComboBoxQuestionType);
  grid->addWidget(typeLabel, 0, 0);
  grid->addWidget(ComboBoxQuestionType, 0, 1);
  LabelForm = new QLabel("Option &Form:", panel);
  LabelForm->setBuddy(ComboBoxQuestionForm);
  grid->addWidget(LabelForm, 0, 2);
  grid->addWidget(ComboBoxQuestionForm, 0, 3);

  PanelNumeric = new QWidget(panel);
  auto* numeric = new QHBoxLayout(PanelNumeric);
  numeric->setContentsMargins(0, 0, 0, 0);
  EditMinValue = edit("EditMinValue");
  EditMaxValue = edit("EditMaxValue");
  EditSignificantDigits = edit("EditSignificantDigits");
  EditUnits = edit("EditUnits");
  for (const auto& [caption, field] : {std::pair<const char*, QLineEdit*>{"Mi&nimum:", EditMinValue},
                                       {"Ma&ximum:", EditMaxValue}, {"Si&gnificant Digits:", EditSignificantDigits},
                                       {"&Units:", EditUnits}}) {
    auto* label = new QLabel(caption, PanelNumeric);
    label->setBuddy(field);
    // The fields were created on the outer panel. Moving them into PanelNumeric lets ShowPanel
    // hide the whole row with a single setVisible.
    field->setParent(PanelNumeric);
    numeric->addWidget(label);
    numeric->addWidget(field);
  }
  grid->addWidget(PanelNumeric, 1, 0, 1, 4);

  SpinEditMaxScore = edit("SpinEditMaxScore");
  SpinEditMinScore = edit("SpinEditMinScore");
  SpinEditQuestionWeight = edit("SpinEditQuestionWeight");
  EditMaxLength = edit("EditMaxLength");
  // The counter starts at 2 because grid rows 0 and 1 are taken. Half of it plus 1 is the row and
  // its parity the column pair: 2 gives row 2 with columns 0 and 1, 3 gives row 2 with columns 2
  // and 3, and 4 and 5 fill row 3 likewise.
  int row = 2;
  for (const auto& [caption, field] : {std::pair<const char*, QLineEdit*>{"M&ax Score:", SpinEditMaxScore},
                                       {"M&in Score:", SpinEditMinScore}, {"Question &Weight:", SpinEditQuestionWeight},
                                       {"Max &Characters:", EditMaxLength}}) {
    auto* label = new QLabel(caption, panel);
    label->setBuddy(field);
    grid->addWidget(label, row / 2 + 1, (row % 2) * 2);
    grid->addWidget(field, row / 2 + 1, (row % 2) * 2 + 1);
    ++row;
  }

  // Each box is appended to the layout as it is made, so the order of the calls is the order on
  // the page.
  const auto check = [panel, layout](const char* name, const char* caption) {
    auto* box = new QCheckBox(caption, panel);
    box->setObjectName(name);
    layout->addWidget(box);
    return box;
  };
  CheckBoxPrivate = check("CheckBoxPrivate", "Private -- respondents cannot see the selected item");
  CheckBoxRequired = check("CheckBoxRequired", "&Require this question type to be answered before submitting");
  CheckBoxAllowComment =
      check("CheckBoxAllowComment", "Allow an optional text &comment to be associated with this question");
  CheckBoxAllowAttachments =
      check("CheckBoxAllowAttachments", "Allow respondents to optionally &attach files in response to this question");
  CheckBoxCanScore = check("CheckBoxCanScore", "Allow evaluators to score this question");
  CheckBoxCanAutoScore = check("CheckBoxCanAutoScore", "Enable AutoScore for this question");
  CheckBoxShowInResponsesReporting = check("CheckBoxShowInResponsesReporting", "Display in Responses and Reporting");

  PanelSectionWeight = new QWidget(panel);
  auto* weight = new QHBoxLayout(PanelSectionWeight);
  weight->setContentsMargins(0, 0, 0, 0);
  weight->addWidget(new QLabel("Section Weight:", PanelSectionWeight));
  RadioButtonAutoWeight = new QRadioButton("Automatic", PanelSectionWeight);
  RadioButtonAutoWeight->setObjectName("RadioButtonAutoWeight");
  RadioButtonCustomWeight = new QRadioButton("Custom", PanelSectionWeight);
  RadioButtonCustomWeight->setObjectName("RadioButtonCustomWeight");
  EditSectionWeight = new QLineEdit(PanelSectionWeight);
  EditSectionWeight->setObjectName("EditSectionWeight");
  weight->addWidget(RadioButtonAutoWeight);
  weight->addWidget(RadioButtonCustomWeight);
  weight->addWidget(EditSectionWeight);
  weight->addWidget(new QLabel("%", PanelSectionWeight));
  weight->addStretch();
  layout->addWidget(PanelSectionWeight);

  LabelScores = new QLabel("Scores", panel);
  layout->addWidget(LabelScores);
  PanelScores = new QStackedWidget(panel);
  StringGridScores = new QTableWidget(PanelScores);
  StringGridScores->setObjectName("StringGridScores");
  StringGridScores->setColumnCount(2);
  StringGridScores->setHorizontalHeaderLabels({"Option", "Score"});
  StringGridScores->horizontalHeader()->setStretchLastSection(true);
  StringGridScores->setColumnWidth(0, 300);
  StringGridScores->verticalHeader()->hide();
  LabelNoAutoScores = new QLabel(SNoAutoScores, PanelScores);
  PanelNumericScores = new TFrameQuestionnaireNumericScores(PanelScores, *FModel);
  PanelNumericScores->OnChanged = [this] { UpdateActions(); };
  LabelNoAutoScores->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The positions are used as numbers in ShowPanel: 0 is the note, 1 the option grid, 2 the
  // numeric ranges. Another order here would show the wrong view.
  PanelScores->addWidget(LabelNoAutoScores);
  PanelScores->addWidget(StringGridScores);
  PanelScores->addWidget(PanelNumericScores);
  PanelScores->setMinimumHeight(220);
  layout->addWidget(PanelScores);

  // The user's changes go into the panel's values; the document waits for the write-back.
  TQuestionPanel& p = FModel->Panel();
  // ShowPanel clears and refills this list, which emits the same signal, hence the guard. A choice
  // by the user may change which other fields apply, so the whole panel is shown again.
  connect(ComboBoxQuestionType, &QComboBox::currentIndexChanged, this, [this, &p](int index) {
    if (FUpdating) return;
    p.SetType(index);
    ShowPanel();
    UpdateActions();
  });
  connect(ComboBoxQuestionForm, &QComboBox::currentIndexChanged, this, [this, &p](int index) {
    if (FUpdating) return;
    p.SetForm(index);
    ShowPanel();
  });
  // Stores the text as typed, without a check or reformatting, so that a half-entered number is
  // not disturbed. The signal textEdited fires for typing and not for setText, so ShowPanel does
  // not come back here and no guard is needed. The target is a reference into the model's panel,
  // which lives as long as the form.
  const auto field = [this, &p](QLineEdit* edit, TPanelField& target, bool questions) {
    connect(edit, &QLineEdit::textEdited, this, [&p, &target, questions](const QString& text) {
      target.Text = text.toStdString();
      p.Changed(questions);
    });
  };
  // These connections are made before the ones that refresh the numeric ranges. Qt calls slots in
  // the order of connection, so the panel already has the new text when the ranges are drawn.
  field(EditMinValue, p.MinValue, true);
  field(EditMaxValue, p.MaxValue, true);
  field(EditSignificantDigits, p.SignificantDigits, true);
  field(EditUnits, p.Units, true);
  field(SpinEditMaxScore, p.MaxScore, true);
  // The score ranges follow the bounds, the digits and the maximum score.
  for (QLineEdit* edit : {EditMinValue, EditMaxValue, EditSignificantDigits, SpinEditMaxScore})
    connect(edit, &QLineEdit::textEdited, this, [this] { PanelNumericScores->RefreshNumericScores(); });
  for (QLineEdit* edit : {EditMinValue, EditMaxValue})
    connect(edit, &QLineEdit::editingFinished, this, [this, &p, edit] {
      if (FUpdating || !edit->isModified()) return;
      // The field itself tells which bound is meant: true stands for the maximum and false for the
      // minimum.
      SetNumericBound(p, edit == EditMaxValue, edit->text().toStdString());
      ShowPanel();
    });
  field(SpinEditMinScore, p.MinScore, true);
  field(SpinEditQuestionWeight, p.Weight, true);
  // Leaving a number field shows it through its mask; the digits reformat the bounds.
  for (const auto& [edit, target] : {std::pair<QLineEdit*, TPanelField*>{SpinEditMaxScore, &p.MaxScore},
                                     {SpinEditMinScore, &p.MinScore}, {SpinEditQuestionWeight, &p.Weight}})
    connect(edit, &QLineEdit::editingFinished, this, [this, &p, edit, target] {
      if (FUpdating || !edit->isModified()) return;
      // Changes the text in the panel to its masked form, which the next line shows. Since setText
      // clears the modified mark, a second editingFinished, as when Enter is followed by leaving
      // the field, does nothing more.
      p.CommitNumber(*target);
      edit->setText(Q(target->Text));
    });
  // Works on the text that the textEdited handler has already stored. The whole panel is shown
  // again because the bounds are written with the new number of digits.
  connect(EditSignificantDigits, &QLineEdit::editingFinished, this, [this, &p] {
    if (FUpdating || !EditSignificantDigits->isModified()) return;
    p.SetSignificantDigitsText(p.SignificantDigits.Text);
    ShowPanel();
  });
  field(EditMaxLength, p.MaxLength, true);
  // For flags that are plainly stored. Private, CanScore and CanAutoScore are connected further
  // down because they go through setters of the panel. The clicked signal comes from the user and
  // not from setChecked, so showing the panel does not trigger it.
  const auto flag = [this, &p](QCheckBox* box, TPanelFlag& target) {
    connect(box, &QCheckBox::clicked, this, [this, &p, &target](bool checked) {
      target.Checked = checked;
      p.Changed();
      ShowPanel();
    });
  };
  flag(CheckBoxRequired, p.Required);
  flag(CheckBoxAllowComment, p.AllowComment);
  flag(CheckBoxAllowAttachments, p.AllowAttachments);
  flag(CheckBoxShowInResponsesReporting, p.ShowInReporting);
  // The grid page shows which cells must be answered.
  connect(CheckBoxRequired, &QCheckBox::clicked, this, [this, &p] {
    // This is the second slot on the same box. The one connected through flag runs first, so the
    // new setting is in the panel when the node is saved and the grid page is drawn again from it.
    // Nodes without a table stop here.
    if (!TableEditor->Tables.Table() || p.Loading()) return;
    Run([this] { FModel->SaveSelectedNode(); });
    TableEditor->ShowTableEditor();
  });
  // Whether a question can be scored affects other fields, so the panel applies the change and is
  // then shown as a whole.
  connect(CheckBoxCanScore, &QCheckBox::clicked, this, [this, &p](bool checked) {
    p.SetCanScore(checked);
    ShowPanel();
  });
  connect(CheckBoxCanAutoScore, &QCheckBox::clicked, this, [this, &p](bool checked) {
    p.SetCanAutoScore(checked);
    ShowPanel();
  });
  connect(CheckBoxPrivate, &QCheckBox::clicked, this, [this, &p](bool checked) {
    p.SetPrivate(checked);
    // The private images follow at once; renumbering writes the panel first.
    Run([this] { FModel->Renumber(true); });
    // The marks are worked out on the nodes first, and RefreshItems then carries them to the
    // items.
    FModel->Tree().UpdatePrivateImages();
    RefreshItems();
  });
  connect(StringGridScores, &QTableWidget::itemChanged, this, [this, &p](QTableWidgetItem* item) {
    // The name column is filled by the form, and ShowPanel's own filling is shut out by the
    // counter. The row is the index into the panel's scores, as ShowPanel adds the rows in that
    // order.
    if (FUpdating || item->column() != 1) return;
    p.SetScoreText(static_cast<size_t>(item->row()), item->text().toStdString());
    ++FUpdating;
    // The panel may store something other than what was typed, so the cell shows its version.
    // Without the raised counter this setText would send the same signal again.
    item->setText(Q(p.Scores[static_cast<size_t>(item->row())].Score));
    --FUpdating;
  });
  connect(RadioButtonAutoWeight, &QRadioButton::clicked, this, [this, &p] {
    p.Weights.ClickAutomatic();
    FModel->SetModified(false);
    ShowPanel();
  });
  connect(RadioButtonCustomWeight, &QRadioButton::clicked, this, [this, &p] {
    p.Weights.ClickCustom();
    FModel->SetModified(false);
    ShowPanel();
  });
  connect(EditSectionWeight, &QLineEdit::textEdited, this, [this, &p](const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Text that is not a number, such as a lone minus sign during typing, leaves the last valid
    // weight in place. The field is not rewritten here, so the user can go on typing.
    if (ok) p.Weights.SetFieldValue(value);
    FModel->SetModified(false);
  });
  connect(EditSectionWeight, &QLineEdit::editingFinished, this, [this, &p] {
    // A field that is blank by the panel's rules stays blank and is not turned into a formatted
    // number.
    if (FUpdating || !EditSectionWeight->isModified() || p.Weights.FieldBlank) return;
    EditSectionWeight->setText(Q(MaskedNumberText(DigitsFormatMask(p.Weights.Digits), p.Weights.FieldValue)));
  });
}

// Writes the model's panel into the widgets and never the other way. It can be called as often as
// needed, since the signals it causes are ignored by the counter. Each field is editable only if
// the panel allows it and the document is not read-only.
void TFormQuestionnaireEditor::ShowPanel() {
  ++FUpdating;
  const TQuestionPanel& p = FModel->Panel();
  const bool editable = !FModel->ReadOnly();
  if (WebBrowserQuestion) {
    // The page is loaded again only when the text differs from the one last shown, or when no
    // document is loaded yet. Reloading each time would lose the cursor and the undo steps while
    // the user works in other fields.
    if (p.Text != FShownText || !WebBrowserQuestion->Browser()->HasDocument()) {
      WebBrowserQuestion->SetHTML(TFrameHTMLEditor::WrapHTML(p.Text));
      FShownText = p.Text;
    }
    WebBrowserQuestion->SetReadOnly(!p.TextEditable || !editable);
  }
  // Refilled each time because the available types come from the panel and may differ from node to
  // node. The index is set after the names, as it would not be valid before.
  ComboBoxQuestionType->clear();
  for (const std::string& name : p.TypeNames) ComboBoxQuestionType->addItem(Q(name));
  ComboBoxQuestionType->setCurrentIndex(p.TypeIndex);
  ComboBoxQuestionType->setEnabled(p.TypeEnabled && editable);
  ComboBoxQuestionForm->setCurrentIndex(p.FormIndex);
  ComboBoxQuestionForm->setEnabled(p.FormEnabled && editable);
  ComboBoxQuestionForm->setVisible(p.FormVisible);
  LabelForm->setVisible(p.FormVisible);
  PanelNumeric->setVisible(p.NumericVisible);
  const auto field = [editable](QLineEdit* edit, const TPanelField& value) {
    edit->setText(Q(value.Text));
    edit->setEnabled(value.Enabled && editable);
  };
  field(EditMinValue, p.MinValue);
  field(EditMaxValue, p.MaxValue);
  field(EditSignificantDigits, p.SignificantDigits);
  field(EditUnits, p.Units);
  field(SpinEditMaxScore, p.MaxScore);
  field(SpinEditMinScore, p.MinScore);
  field(SpinEditQuestionWeight, p.Weight);
  field(EditMaxLength, p.MaxLength);
  const auto flag = [editable](QCheckBox* box, const TPanelFlag& value) {
    box->setChecked(value.Checked);
    box->setEnabled(value.Enabled && editable);
  };
  flag(CheckBoxPrivate, p.Private);
  flag(CheckBoxRequired, p.Required);
  flag(CheckBoxAllowComment, p.AllowComment);
  flag(CheckBoxAllowAttachments, p.AllowAttachments);
  flag(CheckBoxCanScore, p.CanScore);
  flag(CheckBoxCanAutoScore, p.CanAutoScore);
  flag(CheckBoxShowInResponsesReporting, p.ShowInReporting);
  PanelSectionWeight->setVisible(p.Weights.Visible);
  RadioButtonAutoWeight->setChecked(p.Weights.AutoChecked);
  RadioButtonCustomWeight->setChecked(p.Weights.CustomChecked);
  for (QWidget* w : {static_cast<QWidget*>(RadioButtonAutoWeight), static_cast<QWidget*>(RadioButtonCustomWeight)})
    w->setEnabled(p.Weights.RadiosEnabled && editable);
  EditSectionWeight->setEnabled(p.Weights.FieldEnabled && editable);
  // Written through the same mask as on leaving the field, so the weight looks alike before and
  // after an edit.
  EditSectionWeight->setText(p.Weights.FieldBlank ? QString()
                                                 : Q(MaskedNumberText(DigitsFormatMask(p.Weights.Digits), p.Weights.FieldValue)));
  StringGridScores->setRowCount(static_cast<int>(p.Scores.size()));
  for (size_t i = 0; i < p.Scores.size(); ++i) {
    auto* name = new QTableWidgetItem(Q(p.Scores[i].Name));
    // Without the editable flag the option name is display only; the score beside it can be edited
    // unless the document is read-only.
    name->setFlags(Qt::ItemIsEnabled);
    StringGridScores->setItem(static_cast<int>(i), 0, name);
    auto* score = new QTableWidgetItem(Q(p.Scores[i].Score));
    score->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsSelectable : Qt::ItemIsEnabled);
    StringGridScores->setItem(static_cast<int>(i), 1, score);
  }
  // Grid gives page 1, Numeric page 2, and any other view the note on page 0, in the order in
  // which BuildPanel added them.
  PanelScores->setCurrentIndex(p.ScoresView == TScoresView::Grid ? 1 : p.ScoresView == TScoresView::Numeric ? 2 : 0);
  PanelScores->setVisible(p.Kind() == snkQuestion);
  // Asks whether the widget would show together with the form. During Load the form is not on
  // screen yet, and isVisible would be false for a question as well.
  LabelScores->setVisible(PanelScores->isVisibleTo(this));
  PanelNumericScores->RefreshNumericScores();
  --FUpdating;
}

// Takes the text from the editor into the panel; the other fields are already there because their
// handlers store them on each edit. A node whose text cannot be edited is passed over, so what the
// editor happens to show is not taken for its text.
void TFormQuestionnaireEditor::CollectPanel() {
  TQuestionPanel& p = FModel->Panel();
  if (!p.TextEditable || !WebBrowserQuestion) return;
  const std::string html = WebBrowserQuestion->GetHTML();
  // Keeps the stored wording when the browser has merely written the same text in its own manner,
  // and so does not mark an untouched question as changed.
  if (Canonical(html) == Canonical(p.Text)) return;
  p.Text = html;
  // Records that the editor already shows this text, so the next ShowPanel does not load it again.
  FShownText = html;
  p.Changed();
}

// ---- Display ------------------------------------------------------------------------------------------

void TFormQuestionnaireEditor::ShowTab(int index) {
  // Design shows live fields and needs no rendering.
  if (FUpdating || index <= 0) return;
  bool saved = false;
  // The pages are rendered from the document, so the panel is written first. If it does not
  // validate, nothing is drawn and the page keeps its former content.
  Run([&] { saved = FModel->SaveSelectedNode(); });
  if (saved) RefreshDisplay();
}

void TFormQuestionnaireEditor::RefreshDisplay() {
  // Without the tabs, which are made late in the constructor, the state counts as Design and
  // nothing is rendered.
  const int tab = PageControl ? PageControl->currentIndex() : 0;
  if (tab <= 0 || !FModel->Selected()) return;
  IWebBrowser* browsers[3] = {WebBrowserPreview, WebBrowserReport, WebBrowserEvaluatorWeighting};
  const TEditorTab tabs[3] = {TEditorTab::Preview, TEditorTab::Report, TEditorTab::EvaluatorWeighting};
  // Rendering can happen on each selection, so an error is written into the page and not shown in
  // a message box. The message is escaped because it may contain characters that mean markup.
  try {
    const std::string html = FModel->RenderTab(tabs[tab - 1]);
    // The base folder lets relative references in the page, such as images and style sheets,
    // resolve to local files.
    browsers[tab - 1]->LoadHTML(html, "file://" + TQuestionnaireEditorModel::PageBaseFolder());
  } catch (const std::exception& error) {
    browsers[tab - 1]->LoadHTML("<html><body><p>" + HtmlEscape(error.what()) + "</p></body></html>", {});
  }
}

// ---- Commands' states ------------------------------------------------------------------------------------

void TFormQuestionnaireEditor::UpdateActions() {
  TQuestionnaireEditorModel& m = *FModel;
  const TSurveyNode* node = m.Selected();
  const bool structure = !m.ReadOnly();
  const bool item = node && node->IsItem();
  ActionSave->setEnabled(m.CanSave());
  ActionSaveSurvey->setEnabled(m.CanSave() && m.CanSaveSurvey());
  ActionSaveTemplate->setEnabled(m.CanSave() && m.CanSaveTemplate());
  ActionSaveTemplateAs->setEnabled(m.CanSave());
  ActionPublish->setEnabled(m.CanPublish());
  QAction* publish[3] = {ActionUnpublish, ActionSubmitForApproval, ActionPublishToAll};
  for (int i = 0; i < 3; ++i) {
    // The present publish type is checked and disabled, the other two can be chosen. With type 1,
    // ActionSubmitForApproval carries the mark, while ActionUnpublish and ActionPublishToAll are
    // enabled if publishing is allowed.
    publish[i]->setEnabled(m.CanPublish() && m.PublishType() != i);
    publish[i]->setChecked(m.PublishType() == i);
  }
  for (QAction* a : {ActionSurveyProperties, ActionSurveyAttendees, ActionEvaluatorWeighting})
    a->setEnabled(!m.TemplateMode());
  // Tab 3 is Evaluator Weighting, which is hidden for templates together with the attendee and
  // weighting commands.
  PageControl->setTabVisible(3, !m.TemplateMode());
  ActionOptionSets->setEnabled(structure);
  ActionEditMultipleQuestions->setEnabled(structure);
  ActionCheckSpelling->setEnabled(structure);
  ActionFindReplace->setEnabled(structure);
  ActionImportQuestions->setEnabled(structure);
  // The pages go to other programs from the rendered tabs only.
  for (QAction* a : {ActionExport, ActionExportHTMLToWord, ActionExportHTMLToExcel})
    a->setEnabled(PageControl->currentIndex() > 0);
  ActionEventQuestionnaireDetailsExport->setEnabled(node != nullptr);
  ActionAddHyperlink->setEnabled(structure && m.Panel().TextEditable);
  ActionPrintPreview->setEnabled(PageControl->currentIndex() > 0);
  ActionPrint->setEnabled(PageControl->currentIndex() > 0);
  // A new section needs any selected node, the root included. Inserting before something, adding a
  // question and deleting need a node below the root.
  ActionNewSection->setEnabled(structure && node);
  ActionInsertSection->setEnabled(structure && node && node->Kind != snkRoot);
  ActionNewQuestion->setEnabled(structure && node && node->Kind != snkRoot);
  // These two need a question or table as their reference point; a section is not enough.
  ActionInsertQuestion->setEnabled(structure && item);
  ActionNewSubQuestion->setEnabled(structure && item);
  ActionDelete->setEnabled(structure && node && node->Kind != snkRoot);
  ActionMoveUp->setEnabled(structure && TSurveyTree::CanMoveUp(node));
  ActionMoveDown->setEnabled(structure && TSurveyTree::CanMoveDown(node));
  ActionMoveRight->setEnabled(structure && TSurveyTree::CanMoveRight(node));
  ActionMoveLeft->setEnabled(structure && TSurveyTree::CanMoveLeft(node));
  ActionRenameSection->setEnabled(structure && node && node->Kind == snkSection);
  TableEditor->UpdateActions();
  UpdateClipboardActions();
  RebuildAttachmentMenu();
}

// ---- Clipboard -------------------------------------------------------------------------------------------

void TFormQuestionnaireEditor::UpdateClipboardActions() {
  // With the tree in use, Copy works in a read-only document, Cut does not, and Paste needs no
  // selected node.
  if (FTreeFocused) {
    const bool node = FModel->Selected() != nullptr;
    ActionCut->setEnabled(node && !FModel->ReadOnly());
    ActionCopy->setEnabled(node);
    ActionPaste->setEnabled(!FModel->ReadOnly());
    return;
  }
  if (!WebBrowserQuestion) return;
  TWebBrowserEditor& editor = WebBrowserQuestion->Editor();
  // The states are ordered, so a command counts as available from CommandStateEnabled upwards.
  ActionCut->setEnabled(editor.GetCommandState(ecCut) >= CommandStateEnabled);
  ActionCopy->setEnabled(editor.GetCommandState(ecCopy) >= CommandStateEnabled);
  ActionPaste->setEnabled(editor.GetCommandState(ecPaste) >= CommandStateEnabled);
}

// The node goes to the system clipboard as plain text, so it can also be pasted into another
// editor window.
void TFormQuestionnaireEditor::CopyNodeToClipboard(TSurveyNode* node) {
  if (!node) return;
  QGuiApplication::clipboard()->setText(QString::fromStdString(FClipboard->CopyNodeToClipboard(*node)));
}

void TFormQuestionnaireEditor::CutNode(TSurveyNode* node) {
  // Tested here as well as in the command state, because the method can be called without the
  // action.
  if (!node || FModel->ReadOnly()) return;
  QGuiApplication::clipboard()->setText(QString::fromStdString(FClipboard->CutNode(*node)));
}

void TFormQuestionnaireEditor::PasteFromClipboardText(const std::string& text) {
  if (FModel->ReadOnly()) return;
  // The text may come from any program; reading it and deciding where it goes is left to the
  // clipboard class.
  FClipboard->PasteFromClipboardText(text);
  ShowPanel();
}

// ---- Links and spelling ---------------------------------------------------------------------------------

void TFormQuestionnaireEditor::RebuildAttachmentMenu() {
  // QMenu::clear deletes the actions the menu itself created, here the attachment entries. The
  // three fixed actions at the end belong to the form, survive the call and are added again.
  MenuAddHyperlink->clear();
  for (const TSurveyAttachmentItem& item : FModel->AttachmentItems()) {
    QAction* a = MenuAddHyperlink->addAction(Q(item.Name));
    // Copied for the lambda, which runs long after the loop's list of items has gone.
    const std::string id = item.AttachmentId;
    connect(a, &QAction::triggered, this, [this, id] { Run([&] { InsertAttachmentLink(id); }); });
  }
  // The line separates attachments from the fixed commands and is left out when there are no
  // attachments.
  if (!MenuAddHyperlink->isEmpty()) MenuAddHyperlink->addSeparator();
  MenuAddHyperlink->addAction(ActionExternalURL);
  MenuAddHyperlink->addAction(ActionAttachFile);
  MenuAddHyperlink->addAction(ActionUploadMultipleFiles);
}

// Asks for one file and its properties, uploads it and returns the added attachment node. An empty
// node means the user cancelled, which ActionAttachFileExecute tests. A failed upload may leave as
// an exception for Run.
TXMLNode TFormQuestionnaireEditor::UploadSurveyAttachment() {
  auto dialog = CreateForm<TFormAttachmentProperties>();
  if (!dialog->Execute("", true)) return {};
  const TXMLNode attachment = LoadXML(dialog->GetAttachmentXML());
  // The dialog is released once its result is read, before the upload starts.
  dialog.reset();
  TXMLNode added;
  {
    // The inner block ends the wait cursor as soon as the upload is over, also when it throws.
    THourglass hourglass;
    added = FModel->UploadSurveyAttachment(attachment);
  }
  RebuildAttachmentMenu();
  return added;
}

void TFormQuestionnaireEditor::ActionAttachFileExecute() {
  // The model may first have to bring the document into a state that can take attachments; if it
  // declines, no dialog opens. The states are refreshed next because this step can change them.
  if (!FModel->PrepareAttachment()) return;
  UpdateActions();
  const TXMLNode added = UploadSurveyAttachment();
  if (!added) return;
  InsertAttachmentLink(added.GetAttribute("attachmentid"));
  FModel->SetModified();
  UpdateActions();
}

void TFormQuestionnaireEditor::ActionUploadMultipleFilesExecute() {
  auto dialog = CreateForm<TFormUploadAttachments>();
  if (!dialog->Execute()) return;
  const TXMLNode list = LoadXML(dialog->GetAttachmentXML());
  dialog.reset();
  // Makes the "qn" prefix known to the list, without which the query in the next line could not be
  // resolved.
  EnsureQnSelection(list);
  const TXMLNodeList attachments = list.SelectNodes("qn:attachment");
  // The files are uploaded one after the other. No link goes into the question text, unlike with a
  // single attached file; they become entries of the hyperlink menu.
  for (int i = 0; i < attachments.Length(); ++i) {
    {
      THourglass hourglass;
      FModel->UploadSurveyAttachment(attachments.Item(i));
    }
    RebuildAttachmentMenu();
  }
}

void TFormQuestionnaireEditor::InsertAttachmentLink(const std::string& attachmentId) {
  std::string name;
  std::string fileName;
  const std::string url = FModel->AttachmentLink(attachmentId, &name, &fileName);
  // An address that is empty or of a kind not allowed for links ends the command without inserting
  // anything.
  if (url.empty() || !IsAllowedLinkAddress(url)) return;
  IWebBrowser* browser = WebBrowserQuestion->Browser();
  auto range = browser->CreateTextRange(TTextRangeSource::trSelection);
  if (!range) return;
  // Selected text becomes the link's text. With nothing selected the user is asked, with the
  // attachment's name as the suggestion; blank answers ask again and Cancel leaves the question
  // unchanged.
  std::string text = range->Text();
  if (text.empty()) {
    text = name;
    do {
      if (!InputQuery(Tr(STitleCreateHyperlink), Tr(SPromptCreateHyperlink), text)) return;
    } while (Trim(text).empty());
  }
  // The three values are plain text and go into markup, so each is escaped: a name such as "A & B"
  // is written as "A &amp; B". A quote in a file name could otherwise end the title attribute
  // early.
  range->PasteHTML("<a href=\"" + HtmlEscape(url) + "\" title=\"" + HtmlEscape(fileName) + "\">" + HtmlEscape(text) +
                   "</a>");
  // Marks the panel as changed; the new markup itself stays in the editor until CollectPanel
  // fetches it.
  FModel->Panel().Changed();
}

void TFormQuestionnaireEditor::ActionExternalUrlExecute() {
  THyperlinkTexts texts{Tr(STitleExternalURL), Tr(SPromptExternalURL), Tr(STitleCreateHyperlink),
                        Tr(SPromptCreateHyperlink)};
  // Set before the insertion, so that its questions to the user go through the program's own
  // prompt.
  WebBrowserQuestion->Editor().SetPrompt(&QuarnelEditorPrompt());
  if (WebBrowserQuestion->Editor().InsertHyperlink(texts)) FModel->Panel().Changed();
}

// Walks the tree and selects node after node, so each text is checked in the visible editor and
// the user sees its place in the survey. The root has no text and is skipped.
void TFormQuestionnaireEditor::ActionCheckSpellingExecute() {
  TSurveyNode* remembered = FModel->Selected();
  bool cancelled = false;
  for (TSurveyNode* node : FModel->Tree().Nodes()) {
    if (node->Kind == snkRoot) continue;
    if (!SelectNode(node)) break;
    if (node->Kind == snkSection) {
      const std::string name = node->Element.GetAttribute("name");
      // A section's name is not part of the question text, so it is put into the editor for the
      // check. The editor may be read-only for sections and is opened for the corrections.
      WebBrowserQuestion->SetReadOnly(false);
      WebBrowserQuestion->SetHTML(TFrameHTMLEditor::WrapHTML(name));
      cancelled = !WebBrowserQuestion->CheckSpelling(false);
      const std::string html = WebBrowserQuestion->GetHTML();
      if (!cancelled && Canonical(html) != Canonical(name)) {
        // The name is an attribute and holds one line of plain text, so the editor's markup is
        // taken off before it is stored. RefreshNode then brings the caption up to date.
        node->Element.SetAttribute("name", HtmlToSingleLine(html));
        FModel->Tree().RefreshNode(node, false);
        FModel->SetModified();
      }
      // The editor holds the section's name now, which FShownText does not know of. With it
      // cleared, ShowPanel sees a difference for a panel text that is not empty and loads that
      // text again.
      FShownText.clear();
      ShowPanel();
    } else {
      cancelled = !WebBrowserQuestion->CheckSpelling(false);
      FModel->SetModified();
    }
    if (cancelled) break;
  }
  if (!cancelled)
    MessageDlg(Tr(SPromptSpellCheckComplete), TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  // Returns to the node from which the user started.
  SelectNode(remembered);
  RefreshItems();
}

// Runs one dialog over the whole survey. State keeps the counts and the user's wishes from node to
// node, so it belongs to the dialog, which must live until the end of the method.
void TFormQuestionnaireEditor::ActionFindReplaceExecute() {
  auto dialog = CreateForm<TFormFindReplace>(this);
  dialog->Reset();
  TFindReplaceEngine& state = dialog->State();
  TSurveyNode* remembered = FModel->Selected();
  IWebBrowser& browser = *WebBrowserQuestion->Browser();
  // Taken once as a list of pointers, so the loop depends on the nodes staying in place while the
  // dialog runs.
  const std::vector<TSurveyNode*> nodes = FModel->Tree().Nodes();
  // The index is moved inside the body, because a request to replace everywhere sends the loop
  // back to the start.
  for (size_t i = 0; i < nodes.size();) {
    TSurveyNode* node = nodes[i];
    if (node->Kind == snkRoot) {
      ++i;
      continue;
    }
    if (!SelectNode(node)) break;
    const bool section = node->Kind == snkSection;
    const std::string name = section ? node->Element.GetAttribute("name") : std::string();
    if (section) {
      // A section's name is not otherwise in the question text editor.
      WebBrowserQuestion->SetReadOnly(FModel->ReadOnly());
      WebBrowserQuestion->SetHTML(TFrameHTMLEditor::WrapHTML(name));
    }
    // A selection left from an earlier node must not be taken for the place where this search
    // stands.
    browser.ClearSelection();
    dialog->Execute(browser);
    if (section) {
      const std::string html = WebBrowserQuestion->GetHTML();
      // ReplaceCount adds up over all nodes, so it cannot tell whether this name was touched; the
      // comparison does. A search without replacements leaves the name alone.
      if (state.ReplaceCount > 0 && Canonical(html) != Canonical(name)) {
        node->Element.SetAttribute("name", HtmlToSingleLine(html));
        FModel->Tree().RefreshNode(node, false);
        FModel->SetModified();
      }
      FShownText.clear();
      ShowPanel();
    } else {
      // The question's text goes back into its element when the next node is selected.
      CollectPanel();
      // A table's grid page as well; the grid goes into the table when the table is left.
      if (node->Kind == snkTable && !state.Cancelled && TableEditor && TableEditor->WebBrowserTableEditor) {
        // A table has two pages to search, its question text and its grid. The selection is
        // cleared in both so that the hit shown is the one in the grid.
        browser.ClearSelection();
        TableEditor->WebBrowserTableEditor->ClearSelection();
        dialog->Execute(*TableEditor->WebBrowserTableEditor);
      }
    }
    // Tested before the replace-all request, so cancelling wins and the selection stays where the
    // user stopped.
    if (state.Cancelled) break;
    if (state.ReplaceAllRequested) {
      // Reset before the restart, or the loop would begin again after each node without end.
      // Starting at 0 also covers the nodes that were passed before the user asked for it.
      state.ReplaceAllRequested = false;
      i = 0;
      continue;
    }
    ++i;
  }
  RefreshItems();
  const TMsgDlgButtons ok{TMsgDlgBtn::mbOK};
  // Replacements are reported with their number. Without any, the message depends on whether
  // something was found, and a cancelled search says nothing.
  if (state.ReplaceCount > 0) {
    FModel->SetModified();
    MessageDlg(Tr(Format(SPromptSearchReplacements, {state.ReplaceCount}).c_str()), TMsgDlgType::mtInformation, ok);
  } else if (!state.Cancelled) {
    MessageDlg(Tr(state.FindCount > 0 ? SPromptSearchCompleted : SPromptSearchNotFound), TMsgDlgType::mtInformation,
               ok);
  }
  if (!state.Cancelled) SelectNode(remembered);
}

void TFormQuestionnaireEditor::ActionImportQuestionsExecute() {
  // Fixed before the wizard opens, which is told whether there is a section to import into. A null
  // target is passed on to the model.
  TSurveyNode* target = FModel->ImportTargetSection();
  std::string imported;
  {
    auto wizard = CreateForm<TFormQuestionnaireImportQuestions>(this);
    // The block frees the wizard before the questions are added; on Cancel the method ends with
    // the survey unchanged.
    if (!wizard->Execute(target != nullptr)) return;
    imported = wizard->GetImportedXML();
  }
  FModel->AddImportedQuestions(imported, target);
}

// Gives null for Design, so callers must test the result. The upper bound keeps the index within
// the three pages.
IWebBrowser* TFormQuestionnaireEditor::ActiveTabBrowser() const {
  IWebBrowser* browsers[3] = {WebBrowserPreview, WebBrowserReport, WebBrowserEvaluatorWeighting};
  const int tab = PageControl ? PageControl->currentIndex() : 0;
  return tab > 0 && tab <= 3 ? browsers[tab - 1] : nullptr;
}

void TFormQuestionnaireEditor::ActionEventQuestionnaireExportExecute() {
  // The model decides whether an export may go ahead, before the user is asked for a file.
  if (!FModel->CanExportSurveyToExcel()) return;
  TFileDialogRequest request;
  request.Save = true;
  request.Title = Tr(SCaptionSurveyExcelFileName);
  request.Filter = "Excel Files (*.xls)|*.xls";
  request.DefaultExt = "xls";
  request.OverwritePrompt = true;
  // The prompt writes the chosen path into the request; Cancel leaves the method before anything
  // is written.
  if (!QuarnelPrompt().PromptForFileName(request)) return;
  FModel->ExportSurveyToExcel(request.FileName);
}

void TFormQuestionnaireEditor::ActionEventQuestionnaireDetailsExportExecute() {
  if (!FModel->Selected()) return;
  const std::string details = FModel->RenderDesignDetails();
  const std::string weightings = FModel->RenderDesignWeightings();
  // The pages load in hidden browsers on a panel of no size, freed afterwards.
  QWidget panel(this);
  panel.setObjectName("PanelDesignDetails");
  panel.resize(0, 0);
  panel.hide();
  // Builds one hidden browser, loads the page and waits for the document, since the export reads
  // the loaded page. The browser object is owned by the caller's pointer.
  const auto load = [&](const char* name, const std::string& html, std::unique_ptr<IWebBrowser>& owned) {
    auto* holder = new QWidget(&panel);
    holder->setObjectName(name);
    IWebBrowser* browser = EmbedFrameBrowser(holder, BrowserFactory(), owned);
    browser->LoadHTML(html, "file://" + TQuestionnaireEditorModel::PageBaseFolder());
    browser->WaitForDocument(20000);
    return browser;
  };
  // Declared after the panel and so destroyed before it, which means a browser object goes before
  // the widget it is embedded in.
  std::unique_ptr<IWebBrowser> ownedDetails;
  std::unique_ptr<IWebBrowser> ownedWeightings;
  IWebBrowser* detailsBrowser = load("QuestionnaireDetailsWebBrowser", details, ownedDetails);
  // A template has no evaluators to weight and gets a workbook with the single sheet "Survey
  // Details".
  if (FModel->TemplateMode()) {
    ExportBrowsersToExcelSheets({detailsBrowser}, {"Survey Details"});
    return;
  }
  IWebBrowser* weightingsBrowser = load("EvaluatorWeightingWebBrowser", weightings, ownedWeightings);
  // The two lists are matched by position, so browsers and sheet names must be kept in the same
  // order.
  ExportBrowsersToExcelSheets({weightingsBrowser, detailsBrowser}, {"Evaluator Weightings", "Survey Details"});
}

void TFormQuestionnaireEditor::ActionExportPageExecute(bool word) {
  IWebBrowser* browser = ActiveTabBrowser();
  if (!browser) return;
  if (word)
    ExportBrowserToWord(*browser);
  else
    ExportBrowserToExcel(*browser);
}

// ---- Opening and closing ------------------------------------------------------------------------------------

bool TFormQuestionnaireEditor::Load(bool isTemplate, const std::string& questionnaireXml, bool isNew,
                                    const std::string* eventXml, const std::string* attendeesXml) {
  // When the model cannot open the document, the form keeps its former state and the caller gets
  // false. The event and attendee pointers may be null, as InstallQuestionnaireEditor shows by
  // leaving them out.
  if (!FModel->Open(isTemplate, questionnaireXml, isNew, eventXml, attendeesXml)) return false;
  SetCaption(FModel->Caption());
  // The tab is reset before the tree is built, so that RebuildTree does not render a page that is
  // not wanted yet.
  PageControl->setCurrentIndex(0);
  RebuildTree();
  ShowPanel();
  UpdateActions();
  return true;
}

// Runs the editor as a modal window. False means either that the document did not open or that the
// user closed the window without a save.
bool TFormQuestionnaireEditor::Execute(bool isTemplate, const std::string& questionnaireXml, bool isNew,
                                       const std::string* eventXml, const std::string* attendeesXml) {
  if (!Load(isTemplate, questionnaireXml, isNew, eventXml, attendeesXml)) return false;
  ShowModal();
  return FModel->Saved();
}

void TFormQuestionnaireEditor::FormCloseQuery(bool& canClose) {
  // The model may save or ask the user here, so captions and states are refreshed in case the
  // window stays open.
  canClose = FModel->CloseQuery();
  RefreshItems();
  UpdateActions();
}

// ---- The seams ---------------------------------------------------------------------------------------------

void InstallQuestionnaireEditor() {
  // Registers this form and its dialogs with the code that calls them through function objects, so
  // that code need not know the widget classes. It has to run before a survey or template is
  // opened that way. Each call creates its own form and frees it on return.
  SetSurveyTemplateEditor([](const std::string& requestXml, bool isNew) {
    auto editor = CreateForm<TFormQuestionnaireEditor>();
    editor->Execute(true, requestXml, isNew);
  });
  TQuestionnaireEditorDialogs dialogs;
  dialogs.ChooseTemplateDocument = [](std::string& documentXml) {
    auto library = CreateForm<TFormLibraryDocuments>();
    if (!library->Execute(LibraryModeSurveyTemplates, true)) return false;
    documentXml = library->GetSelectedDocumentXML();
    // Cancelling and choosing a document without content are both reported as no choice.
    return !documentXml.empty();
  };
  // The two output strings are written only after the wizard was accepted, so a caller's values
  // stay as they were on Cancel.
  dialogs.EditProperties = [](int mode, const std::string& wrapperXml, const std::string& eventXml,
                              const std::string& attendeesXml, std::string& newWrapperXml, std::string& newAttendeesXml) {
    auto wizard = CreateForm<TFormQuestionnaireProperties>();
    if (!wizard->Execute(mode, &wrapperXml, eventXml, &attendeesXml)) return false;
    newWrapperXml = wizard->GetQuestionnaireXML();
    newAttendeesXml = wizard->GetAttendeesXML();
    return true;
  };
  dialogs.EditEvaluatorWeighting = [](const std::string& wrapperXml, const std::string& attendeesXml,
                                      std::string& weightedXml) {
    auto dialog = CreateForm<TFormQuestionnaireEvaluatorWeighting>();
    // As with the properties, the output is left alone unless the dialog was accepted.
    if (!dialog->Execute(wrapperXml, attendeesXml)) return false;
    weightedXml = dialog->GetQuestionnaireXml();
    return true;
  };
  SetQuestionnaireEditorDialogs(std::move(dialogs));
  SetSurveyEditorEntryPoint([](const std::string& surveyXml, const std::string& projectXml) {
    auto editor = CreateForm<TFormQuestionnaireEditor>();
    // The project's XML serves as the event; attendees are left to the default argument, and false
    // marks the survey as an existing one. The result tells the caller whether something was
    // saved.
    return editor->Execute(false, surveyXml, false, &projectXml);
  });
}
