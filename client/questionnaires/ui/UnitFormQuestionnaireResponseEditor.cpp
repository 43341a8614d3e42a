/*
 * Shows a survey as a tree beside an HTML page and carries answers between that page and the
 * response model. Selecting a row first reads the shown page back into FModel and then renders the
 * new row's page, so FCurrent stands for the node whose page is on screen. Toolbar actions and the
 * forms posted by pages both end in RunAction, which checks that the named command is available
 * and hands it to Run for error messages and refreshing. Load has to build FModel first; until
 * then the event handlers return early. Typed text lives only in the browser until ReadPage
 * fetches it, so saving, submitting and attachment commands begin with that call.
 */
#include "client/questionnaires/ui/UnitFormQuestionnaireResponseEditor.h"

#include <QAction>
#include <QChildEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/questionnaires/UnitQuestionnaireRequests.h"
#include "client/questionnaires/ui/UnitSurveyTreeRow.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireEditor.h"
#include "client/shell/UnitQuestionnaireCommandEntryPoints.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "client/shell/ui/UnitQuarnelShellUtilitiesUI.h"
#include "platform/browser/BrowserUrls.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Tree items keep their index into FModel->Nodes() under this role. It is the only link from a row
// to its node, since RefreshItems rewrites the captions.
constexpr int ResponseNodeRole = Qt::UserRole + 1;
constexpr int HelpContextResponseEditor = 8118;
constexpr int SurveysEnabledFlag = 1;
constexpr int PermissionSurveySpreadsheet = 1302;

const char* const SCaptionPreviewMode = "_CCaptionPreviewMode|Survey Preview";
const char* const SCaptionResponseEditor = "_CCaptionResponseEditor|Survey Response Editor";
const char* const SMessageNotAvailable = "_CMessageNotAvailable|This action is not available at this time.";
const char* const SPromptBefore =
    "_CPromptBefore|By submitting your response, all information you have entered will be made available to the "
    "sponsor for review.  You may not make any more changes to this response.  Are you sure you would like to "
    "submit your response now?";
const char* const SPromptSave = "_CPromptSave|You must first save changes to the response.  Save changes now?";
const char* const SPromptAfter =
    "_CPromptAfter|Thank you.  Your response has been submitted for review.  Would you like to close the editor now?";
const char* const SPromptClose = "_CPrompt|Would you like to save your changes before closing?";
const char* const SPromptRemove = "_CPrompt|Are you sure you want to remove \"%s\" from your response?";
const char* const SCaptionAttach = "Select one or more files to attach";
const char* const SCaptionExcelExportFileName = "_CCaptionExcelExportFileName|Name of Excel file to Export";
const char* const SCaptionImportDialogTitle = "_CCaptionImportDialogTitle|Name of Excel file to Import";

// Ctrl+V typed into the Edit page's browser (or the input widgets it makes later) pastes there
// and marks the response modified; the key goes on to the browser.
class TEditPagePasteWatch : public QObject {
public:
  // The sheet becomes the QObject parent and deletes this watch with itself, so the creator can
  // drop the pointer.
  TEditPagePasteWatch(QWidget* sheet, std::function<void()> pasted) : QObject(sheet), FPasted(std::move(pasted)) {
    Watch(sheet);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // An event filter sees only the objects it is installed on, so a widget added later has to be
    // given the filter as it arrives. The cast yields null for children that are not widgets, and
    // those are skipped.
    if (event->type() == QEvent::ChildAdded) {
      if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) Watch(child);
    } else if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      // Only the Control bit is tested, so Ctrl+Shift+V counts as a paste as well.
      if (key->key() == Qt::Key_V && (key->modifiers() & Qt::ControlModifier) != 0) FPasted();
    }
    // The base class answers false, which lets the event travel on; answering true here would
    // swallow the key and nothing would be pasted.
    return QObject::eventFilter(watched, event);
  }

private:
  // findChildren searches the whole subtree, so nested input widgets are covered too. Reaching the
  // same widget twice does no harm, because Qt moves a filter that is already installed instead of
  // adding a second one.
  void Watch(QWidget* widget) {
    widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(this);
  }
  std::function<void()> FPasted;
};

}  // namespace

// Walks the pairs between the '&' signs and returns the first value whose name matches; names are
// compared as they were sent, undecoded. With "ActionName=ActionSave&ActionValue=12", asking for
// "ActionValue" gives "12". A missing name and an empty value both give an empty string, so a
// caller cannot tell them apart.
std::string QuestionnairePagePostValue(const std::string& postData, const std::string& name) {
  size_t start = 0;
  // The bound includes size() itself: for empty data, or after a trailing '&', one more pass sees
  // an empty pair, finds no '=' in it, and start moves to size() + 1, which ends the loop.
  while (start <= postData.size()) {
    size_t end = postData.find('&', start);
    if (end == std::string::npos) end = postData.size();
    const std::string pair = postData.substr(start, end - start);
    const size_t eq = pair.find('=');
    // Plus signs turn into spaces before the percent codes are decoded, so an encoded plus
    // survives: "a%2Bb+c" becomes "a%2Bb c" and then "a+b c". The other order would turn both into
    // spaces.
    if (eq != std::string::npos && pair.substr(0, eq) == name)
      return PercentDecode(StringReplace(pair.substr(eq + 1), "+", " ", rfReplaceAll));
    start = end + 1;
  }
  return {};
}

std::string TFormQuestionnaireResponseEditor::Tr(const char* literal) const {
  return ::Translate(ResponseEditorNamespace, literal);
}

// Builds the widgets and connects them without any survey; FModel stays null until Load. A null
// server is allowed and means that GlobalSession() is looked up whenever a session is needed.
TFormQuestionnaireResponseEditor::TFormQuestionnaireResponseEditor(QWidget* owner, TQuarnelServer* server)
    : TQuarnelForm(owner), FServer(server) {
  SetName("FormQuestionnaireResponseEditor");
  SetCaption("Survey Response Editor");
  SetPosition(TPosition::poScreenCenter);
  resize(1400, 900);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  const auto action = [this](const char* name, const char* caption) {
    auto* a = new QAction(Q(caption), this);
    a->setObjectName(name);
    return a;
  };
  ActionSave = action("ActionSave", "Save");
  ActionSubmitResponse = action("ActionSubmitResponse", "Submit Response");
  ActionPreviousQuestion = action("ActionPreviousQuestion", "Previous Question");
  ActionNextQuestion = action("ActionNextQuestion", "Next Question");
  ActionCopy = action("ActionCopy", "Copy");
  ActionPaste = action("ActionPaste", "Paste");
  ActionExportPageToWord = action("ActionExportPageToWord", "Export Page to Word");
  ActionExportPageToExcel = action("ActionExportPageToExcel", "Export Page to Excel");
  ActionPrintPreview = action("ActionPrintPreview", "Print Preview");
  ActionPrint = action("ActionPrint", "Print");
  ActionExportQuestionnaireToExcel = action("ActionExportQuestionnaireToExcel", "Export Questionnaire to Excel...");
  ActionImportQuestionnaireFromExcel = action("ActionImportQuestionnaireFromExcel", "Import Questionnaire from Excel...");
  ActionHelp = action("ActionHelp", "Help");
  ActionClose = action("ActionClose", "Close");

  auto* toolBar = new TToolBar(this, "ToolBarMain", "Survey Response Editor");
  toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (QAction* a : {ActionSave, ActionSubmitResponse}) toolBar->addAction(a);
  toolBar->addSeparator();
  for (QAction* a : {ActionPreviousQuestion, ActionNextQuestion}) toolBar->addAction(a);
  toolBar->addSeparator();
  for (QAction* a : {ActionCopy, ActionPaste}) toolBar->addAction(a);
  {
    auto* exportMenu = new QMenu(this);
    exportMenu->addAction(ActionExportPageToWord);
    exportMenu->addAction(ActionExportPageToExcel);
    auto* button = new QToolButton(toolBar);
    button->setText("Export");
    button->setObjectName("ButtonExport");
    button->setMenu(exportMenu);
    button->setPopupMode(QToolButton::InstantPopup);
    toolBar->addWidget(button);
  }
  for (QAction* a : {ActionPrintPreview, ActionPrint}) toolBar->addAction(a);
  toolBar->addSeparator();
  for (QAction* a : {ActionExportQuestionnaireToExcel, ActionImportQuestionnaireFromExcel}) toolBar->addAction(a);
  toolBar->addSeparator();
  for (QAction* a : {ActionHelp, ActionClose}) toolBar->addAction(a);
  layout->addWidget(toolBar);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  TreeView = new QTreeWidget(splitter);
  TreeView->setObjectName("TreeView");
  TreeView->setHeaderLabel(" Survey");
  // With this policy Qt builds the right-click menu from the actions added to the tree below. They
  // are the same objects as on the toolbar, so the state set by UpdateActions holds for both.
  TreeView->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (QAction* a : {ActionSave, ActionSubmitResponse, ActionPreviousQuestion, ActionNextQuestion, ActionPrintPreview,
                     ActionPrint, ActionExportQuestionnaireToExcel, ActionImportQuestionnaireFromExcel, ActionClose})
    TreeView->addAction(a);
  PageControl = new QTabWidget(splitter);
  PageControl->setObjectName("PageControl");
  // The order is fixed: index 0 is Edit and index 1 is Preview. ActiveBrowser, ReadPage,
  // UpdateActions and Load compare tab indexes with these numbers, so moving or inserting a tab
  // means changing them too.
  IWebBrowser** browsers[2] = {&WebBrowserEdit, &WebBrowserPreview};
  const char* tabs[2] = {"Edit", "Preview"};
  for (int i = 0; i < 2; ++i) {
    auto* sheet = new QWidget(PageControl);
    sheet->setObjectName(Q(std::string("TabSheet") + tabs[i]));
    *browsers[i] = EmbedFrameBrowser(sheet, QuestionnaireEditorBrowserFactory(), FOwnedBrowsers[i]);
    PageControl->addTab(sheet, tabs[i]);
  }
  splitter->addWidget(TreeView);
  splitter->addWidget(PageControl);
  splitter->setSizes({360, 1040});
  layout->addWidget(splitter, 1);

  // A paste from the keyboard goes straight to the browser and not through the ActionPaste
  // command, so the model has to be told here, or Save could stay disabled. A preview has no
  // answers to mark.
  new TEditPagePasteWatch(PageControl->widget(0), [this] {
    if (!FModel || FModel->Options().Preview) return;
    FModel->SetModified(true);
    UpdateActions();
  });
  // A page asks for a command by posting a form, which the browser reports as a navigation.
  // PageRequest reads the posted fields and stops the navigation itself.
  WebBrowserEdit->OnBeforeNavigate = [this](const std::string&, const std::string& postData, bool& cancel) {
    PageRequest(postData, cancel);
  };
  // Whatever link or form is used on the Preview page, the navigation is refused, so the rendered
  // page stays in place.
  WebBrowserPreview->OnBeforeNavigate = [](const std::string&, const std::string&, bool& cancel) { cancel = true; };
  // Save follows the page's fields: they exist once the page has loaded, and typing changes them.
  WebBrowserEdit->OnDocumentComplete = [this](const std::string&) { UpdateActions(); };
  WebBrowserEdit->OnFieldsChange = [this] { UpdateActions(); };

  connect(TreeView, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) { SelectionChanged(current, previous); });
  // Load switches the tab itself while FSelecting is set; the tree is not rebuilt at that moment,
  // so FCurrent could still be an index from an earlier survey. A switch by the user renders the
  // current node for the newly shown browser.
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int) {
    if (FSelecting) return;
    RenderCurrent();
    UpdateActions();
  });
  // The lambda keeps the bare name pointer, which is fine for the string literals passed below but
  // not for a temporary string. Toolbar commands send tag 0; the attachment commands posted by
  // pages are the ones that read the tag.
  const auto on = [this](QAction* a, const char* name) {
    connect(a, &QAction::triggered, this, [this, name] { RunAction(name, 0); });
  };
  on(ActionSave, "ActionSave");
  on(ActionSubmitResponse, "ActionSubmitResponse");
  on(ActionPreviousQuestion, "ActionPreviousQuestion");
  on(ActionNextQuestion, "ActionNextQuestion");
  on(ActionCopy, "ActionCopy");
  on(ActionPaste, "ActionPaste");
  on(ActionExportPageToWord, "ActionExportPageToWord");
  on(ActionExportPageToExcel, "ActionExportPageToExcel");
  on(ActionPrintPreview, "ActionPrintPreview");
  on(ActionPrint, "ActionPrint");
  on(ActionExportQuestionnaireToExcel, "ActionExportQuestionnaireToExcel");
  on(ActionImportQuestionnaireFromExcel, "ActionImportQuestionnaireFromExcel");
  on(ActionHelp, "ActionHelp");
  on(ActionClose, "ActionClose");
}

// The handlers capture this form, and the browsers are members that outlive the destructor's body.
// Clearing the handlers first keeps a late browser event from calling into a form that is being
// torn down.
TFormQuestionnaireResponseEditor::~TFormQuestionnaireResponseEditor() {
  WebBrowserEdit->OnBeforeNavigate = nullptr;
  WebBrowserEdit->OnDocumentComplete = nullptr;
  WebBrowserEdit->OnFieldsChange = nullptr;
  WebBrowserPreview->OnBeforeNavigate = nullptr;
  // The model deletes the copies of files never sent.
  FModel.reset();
}

// Replaces any earlier model and prepares the window in a fixed order: the model, then the tab,
// then the tree. RebuildTree selects and renders the first node, which needs the new model and the
// right browser to be in place already.
void TFormQuestionnaireResponseEditor::Load(const std::string& surveyXml, const std::string& recordXml,
                                            bool administrator, bool preview) {
  TQuarnelServer& server = FServer ? *FServer : GlobalSession();
  TQuestionnaireResponseEditorModel::TOptions options;
  options.Administrator = administrator;
  options.Preview = preview;
  options.SurveysEnabled = server.HasAccessFlag(SurveysEnabledFlag);
  const TXMLNode survey = LoadQuestionnaireXML(surveyXml);
  // A missing or non-numeric id becomes -1, and the permission is then asked for -1.
  options.MaySpreadsheet =
      HasObjectPermission(PermissionSurveySpreadsheet, StrToIntDef(survey.GetAttribute("eventquestionnaireid"), -1));
  {
    // The braces end the hourglass as soon as the model is built, before a load warning may open a
    // message box.
    THourglass hourglass;
    FModel = std::make_unique<TQuestionnaireResponseEditorModel>(surveyXml, recordXml, options);
  }
  SetCaption(Tr(preview ? SCaptionPreviewMode : SCaptionResponseEditor));
  PageControl->setTabVisible(0, !preview);
  // Changing the index fires currentChanged, which would render a page before the tree matches the
  // new model. The flag holds that back, and RebuildTree does the first rendering.
  FSelecting = true;
  PageControl->setCurrentIndex(preview ? 1 : 0);
  FSelecting = false;
  RebuildTree();
  if (!FModel->LoadWarning().empty())
    MessageDlg(FModel->LoadWarning(), TMsgDlgType::mtWarning, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  UpdateActions();
}

// The wait window covers only the loading and is gone before the modal loop starts. The result is
// taken from the model and not from the modal result, so it does not matter how the window was
// closed after a save.
bool TFormQuestionnaireResponseEditor::Execute(const std::string& surveyXml, const std::string& recordXml,
                                               const std::string& /*eventAttendeeId*/, bool administrator) {
  {
    TWaitFormScope wait(::Translate(ResponseEditorNamespace, SResponseWaitCaption),
                        ::Translate(ResponseEditorNamespace, SResponseWaitLoading));
    Load(surveyXml, recordXml, administrator, false);
  }
  setWindowState(windowState() | Qt::WindowMaximized);
  ShowModal();
  return FModel->Saved();
}

// Loads with an empty record and with both flags set, which hides the Edit tab and turns off the
// commands that change answers. The result is false whatever the modal loop returns.
bool TFormQuestionnaireResponseEditor::Preview(const std::string& surveyXml) {
  Load(surveyXml, {}, true, true);
  ShowModal();
  return false;
}

// Walks the whole tree and compares stored indexes; null when no item carries the index, as for
// -1. The question commands pass the result straight on, and rely on being enabled only when the
// model gave an index of 0 or more.
QTreeWidgetItem* TFormQuestionnaireResponseEditor::ItemOf(int node) const {
  QTreeWidgetItemIterator it(TreeView);
  for (; *it; ++it)
    if ((*it)->data(0, ResponseNodeRole).toInt() == node) return *it;
  return nullptr;
}

// Turns the model's flat node list into tree items. Selection events are held back while the old
// items go and the new ones arrive, since their indexes match nothing reliable until the loop is
// done.
void TFormQuestionnaireResponseEditor::RebuildTree() {
  FSelecting = true;
  TreeView->clear();
  std::vector<QTreeWidgetItem*> items;
  for (size_t i = 0; i < FModel->Nodes().size(); ++i) {
    const TResponseNode& node = FModel->Nodes()[i];
    // Parents have to come before their children in Nodes(), because items holds only the nodes
    // already made. With parents -1, 0, 0, 2, node 3 is hung under items[2], itself a child of the
    // root item.
    QTreeWidgetItem* item = node.Parent < 0 ? new QTreeWidgetItem(TreeView) : new QTreeWidgetItem(items[node.Parent]);
    item->setText(0, Q(node.Caption));
    item->setData(0, ResponseNodeRole, static_cast<int>(i));
    items.push_back(item);
  }
  RefreshItems();
  TreeView->expandAll();
  FSelecting = false;
  // No page belongs to the new nodes yet, and -1 makes ReadPage skip, so answers on the old page
  // are not read into the new tree. The guard is already off, so selecting the first item goes
  // through SelectionChanged and renders it.
  FCurrent = -1;
  if (!items.empty()) TreeView->setCurrentItem(items.front());
}

// Updates marks, colours and fonts on the existing items instead of rebuilding them, so the
// selection and the expanded branches stay as they are.
void TFormQuestionnaireResponseEditor::RefreshItems() {
  // Indexed by StateImage, clamped to 0..3: 2 adds the exclamation mark and 3 the tick, while 0
  // and 1 add nothing. A value of 5 would be shown as 3, and -1 as 0.
  static const char* const marks[] = {"", "", "  (!)", "  \u2713"};
  QTreeWidgetItemIterator it(TreeView);
  for (; *it; ++it) {
    const int i = (*it)->data(0, ResponseNodeRole).toInt();
    if (i < 0 || i >= static_cast<int>(FModel->Nodes().size())) continue;
    const TResponseNode& node = FModel->Nodes()[i];
    (*it)->setText(0, Q(node.Caption + marks[std::clamp(node.StateImage, 0, 3)]));
    (*it)->setForeground(0, node.StateImage == 2 ? QBrush(Qt::darkRed) : QBrush());
    QFont font = (*it)->font(0);
    font.setItalic(node.Image == 3 || node.Image == 4 || node.Image == 6);
    (*it)->setFont(0, font);
  }
}

IWebBrowser* TFormQuestionnaireResponseEditor::ActiveBrowser() const {
  return PageControl->currentIndex() == 0 ? WebBrowserEdit : WebBrowserPreview;
}

// True means the caller may go on, and that includes having nothing to read: no model, no node,
// the Preview tab, preview mode or no document yet. False means the browser did not answer or the
// model refused a value; the user has already been told, so callers just stop.
bool TFormQuestionnaireResponseEditor::ReadPage() {
  if (!FModel || FCurrent < 0 || PageControl->currentIndex() != 0 || FModel->Options().Preview) return true;
  if (!WebBrowserEdit->HasDocument()) return true;
  // The fields as the page holds them now (the last keys typed included); a page that does not
  // answer keeps the user on it with the answers as typed, and nothing is taken from it.
  TBrowserSnapshot fields;
  try {
    fields = WebBrowserEdit->ReadSnapshot();
  } catch (const EBrowserError& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return false;
  }
  std::string failed;
  // The fields go to the node in FCurrent, so this has to run before FCurrent moves. The tree is
  // refreshed whether or not the model refuses, so its marks follow the model's state either way.
  const std::string refusal = FModel->ReadBack(FCurrent, fields, &failed);
  RefreshItems();
  if (refusal.empty()) return true;
  MessageDlg(refusal, TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  WebBrowserEdit->SetFocus();
  return false;
}

// Draws the current node into the browser of the visible tab only; the other tab is drawn when it
// is switched to. Text typed but not read back is lost with the replaced page, which is why
// callers that keep answers run ReadPage first.
void TFormQuestionnaireResponseEditor::RenderCurrent() {
  if (!FModel || FCurrent < 0) return;
  IWebBrowser* browser = ActiveBrowser();
  try {
    // The flag is true for the Edit browser alone. The file address of the base folder lets
    // relative references in the page resolve.
    browser->LoadHTML(FModel->RenderPage(FCurrent, browser == WebBrowserEdit),
                      "file://" + TQuestionnaireResponseEditorModel::PageBaseFolder());
  } catch (const EQuarnelError& error) {
    // A page that cannot be built is replaced by the error text. It is escaped, so a '<' in the
    // message is shown and not taken as markup.
    browser->LoadHTML("<html><body><p>" + HtmlEscape(error.what()) + "</p></body></html>", {});
  }
}

void TFormQuestionnaireResponseEditor::SelectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
  // Clearing the tree reports a change to no item, and code that moves the selection itself sets
  // FSelecting; neither is a choice made by the user.
  if (FSelecting || !current) return;
  // An invalid number keeps the user on the page.
  if (previous && !ReadPage()) {
    // The view has already moved to the new row when this signal arrives. FCurrent is still the
    // old node, so ItemOf(FCurrent) finds the row to go back to, and it is looked up only when
    // needed.
    ReturnToShownRow(TreeView, [this] { return ItemOf(FCurrent); }, FSelecting);
    return;
  }
  // Both calls below read FCurrent, so it has to be set before them.
  FCurrent = current->data(0, ResponseNodeRole).toInt();
  RenderCurrent();
  UpdateActions();
}

void TFormQuestionnaireResponseEditor::UpdateActions() {
  if (!FModel) return;
  const bool preview = FModel->Options().Preview;
  // Typing in the page is seen only when the page is read back: a page with answer fields may
  // hold changes.
  const bool pageFields = PageControl->currentIndex() == 0 && WebBrowserEdit->HasDocument() &&
                          !WebBrowserEdit->Snapshot().Fields.empty();
  // CanSave covers changes the model knows of. The second half enables Save for an Edit page with
  // fields although nothing typed has reached the model yet, provided that MaySave permits saving.
  ActionSave->setEnabled(FModel->CanSave() || (pageFields && FModel->MaySave()));
  ActionSubmitResponse->setEnabled(FModel->CanSubmit());
  for (QAction* a : {ActionSave, ActionSubmitResponse, ActionPaste}) a->setVisible(!preview);
  ActionPaste->setEnabled(!preview);
  // The model answers with a negative index when there is no question in that direction. FCurrent
  // is tested first, so -1 is not handed to it.
  ActionPreviousQuestion->setEnabled(FCurrent >= 0 && FModel->PreviousQuestion(FCurrent) >= 0);
  ActionNextQuestion->setEnabled(FCurrent >= 0 && FModel->NextQuestion(FCurrent) >= 0);
  const bool spreadsheet = FModel->CanExchangeSpreadsheet();
  ActionExportQuestionnaireToExcel->setVisible(spreadsheet);
  ActionExportQuestionnaireToExcel->setEnabled(spreadsheet);
  ActionImportQuestionnaireFromExcel->setVisible(spreadsheet && FModel->CanImportSpreadsheet());
  ActionImportQuestionnaireFromExcel->setEnabled(spreadsheet && FModel->CanImportSpreadsheet());
}

// Runs a command and turns its errors into a message: EAbort ends it silently, EQuarnelError is
// shown, and other exceptions pass through to the caller without the refresh below.
void TFormQuestionnaireResponseEditor::Run(const std::function<void()>& command) {
  try {
    command();
  } catch (const EAbort&) {
  } catch (const EQuarnelError& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
  // Done after a failed command too, because it may have changed part of the model before it
  // stopped.
  RefreshItems();
  UpdateActions();
}

// The table is built on each call, so its flags describe the state at this moment. False means the
// name is unknown or the command is not available now; true means it was run, not that it
// succeeded, since Run turns errors into messages.
bool TFormQuestionnaireResponseEditor::RunAction(const std::string& name, int tag) {
  if (!FModel) return false;
  const bool preview = FModel->Options().Preview;
  // The commands a page may ask for, and the toolbar's.
  const std::map<std::string, std::pair<bool, std::function<void()>>> actions = {
      {"ActionSave", {ActionSave->isEnabled(), [this] { Save(); }}},
      {"ActionSubmitResponse", {FModel->CanSubmit(), [this] { Submit(); }}},
      {"ActionPreviousQuestion",
       {ActionPreviousQuestion->isEnabled(), [this] { TreeView->setCurrentItem(ItemOf(FModel->PreviousQuestion(FCurrent))); }}},
      {"ActionNextQuestion",
       {ActionNextQuestion->isEnabled(), [this] { TreeView->setCurrentItem(ItemOf(FModel->NextQuestion(FCurrent))); }}},
      {"ActionCopy", {true, [this] { ActiveBrowser()->Copy(); }}},
      {"ActionPaste",
       {!preview, [this] {
          ActiveBrowser()->Paste();
          // Pasted text is still only in the page here; the flag records that there is something
          // to save, and the text itself reaches the model at the next ReadPage.
          FModel->SetModified(true);
        }}},
      {"ActionPrintPreview", {true, [this] { if (ReadPage()) PrintPreviewBrowser(*ActiveBrowser()); }}},
      {"ActionPrint", {true, [this] { if (ReadPage()) ActiveBrowser()->Print(true, {}, {}); }}},
      {"ActionExportPageToWord", {true, [this] { if (ReadPage()) ExportBrowserToWord(*ActiveBrowser()); }}},
      {"ActionExportPageToExcel", {true, [this] { if (ReadPage()) ExportBrowserToExcel(*ActiveBrowser()); }}},
      {"ActionExportQuestionnaireToExcel", {FModel->CanExchangeSpreadsheet(), [this] { ExportQuestionnaire(); }}},
      {"ActionImportQuestionnaireFromExcel",
       {FModel->CanExchangeSpreadsheet() && FModel->CanImportSpreadsheet(), [this] { ImportQuestionnaire(); }}},
      {"ActionInsertAttachment", {!preview, [this, tag] { InsertAttachment(IntToStr(tag)); }}},
      {"ActionRemoveTempAttachment", {!preview, [this, tag] { RemoveAttachment(FModel->TempAttachment(tag)); }}},
      {"ActionRemoveAttachment",
       {!preview, [this, tag] { RemoveAttachment(FModel->UploadedAttachment(IntToStr(tag))); }}},
      {"ActionExecuteTempAttachment",
       {!preview, [this, tag] {
          // A tag that matches no temporary attachment gives an empty node, and then nothing is
          // opened, though the command still counts as run.
          if (const TXMLNode a = FModel->TempAttachment(tag)) ShellOpen(a.GetAttribute("tempfilename"));
        }}},
      {"ActionModified", {true, [this] { FModel->SetModified(true); }}},
      {"ActionValidateField", {true, [] {}}},
      {"ActionHelp", {true, [] { ShowFormHelp(HelpContextResponseEditor); }}},
      {"ActionClose", {true, [this] { Close(); }}},
  };
  // Disabled buttons do not protect this path: a page posts any name it likes, so availability is
  // tested again here.
  const auto it = actions.find(name);
  if (it == actions.end() || !it->second.first) return false;
  Run(it->second.second);
  return true;
}

// The request is cancelled on both paths, with or without a command name, so a posted form never
// takes the browser away from the rendered page.
void TFormQuestionnaireResponseEditor::PageRequest(const std::string& postData, bool& cancel) {
  const std::string name = QuestionnairePagePostValue(postData, "ActionName");
  if (name.empty()) {
    // The answers' own form posts nothing anywhere.
    cancel = true;
    return;
  }
  cancel = true;
  // A missing or non-numeric value becomes 0.
  const int tag = StrToIntDef(QuestionnairePagePostValue(postData, "ActionValue"), 0);
  // Run after the request returns: the command renders the page again.
  QMetaObject::invokeMethod(
      this,
      [this, name, tag] {
        // Runs later from the event loop, with its own copies of the name and tag because postData
        // is gone by then. The form is the context object, so Qt drops the call if the form is
        // destroyed first.
        if (!RunAction(name, tag))
          MessageDlg(Tr(SMessageNotAvailable), TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
      },
      Qt::QueuedConnection);
}

// False only when the page could not be read or was refused. Errors from the model are not caught
// here; they reach the Run call that each path to this method goes through.
bool TFormQuestionnaireResponseEditor::Save() {
  if (!ReadPage()) return false;
  FModel->Save(FServer ? *FServer : GlobalSession());
  RenderCurrent();
  return true;
}

// The order matters: read the page, ask the model for a refusal, confirm, save open changes, and
// only then submit, so that what is submitted includes the last typed answers. Each refused or
// cancelled step leaves the response unsubmitted.
void TFormQuestionnaireResponseEditor::Submit() {
  if (!ReadPage()) return;
  const std::string refusal = FModel->SubmitRefusal();
  // Thrown so that Run shows it in the same error box as other failures.
  if (!refusal.empty()) throw EQuestionnaireError(refusal);
  if (MessageDlg(Tr(SPromptBefore), TMsgDlgType::mtConfirmation, TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) !=
      mrOk)
    return;
  // Asked after ReadPage, so text typed just before the command is taken into account.
  if (FModel->Modified()) {
    if (MessageDlg(Tr(SPromptSave), TMsgDlgType::mtConfirmation, TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) !=
        mrOk)
      return;
    if (!Save()) return;
  }
  FModel->Submit(FServer ? *FServer : GlobalSession());
  // Run refreshes the buttons as well, but only after the question below is answered; this call
  // shows the submitted state behind the message box.
  UpdateActions();
  if (MessageDlg(Tr(SPromptAfter), TMsgDlgType::mtConfirmation, TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) ==
      mrOk)
    Close();
}

// The id is the tag posted by the page, turned into text. The page is read first because drawing
// it again afterwards would discard answers typed but not yet fetched.
void TFormQuestionnaireResponseEditor::InsertAttachment(const std::string& questionId) {
  if (!ReadPage()) return;
  TFileDialogRequest request;
  request.Title = SCaptionAttach;
  request.Filter = "All files (*.*)|*.*";
  request.AllowMultiSelect = true;
  request.FileMustExist = true;
  if (!QuarnelPrompt().PromptForFileName(request)) return;
  std::vector<std::string> files = request.Files;
  // When the dialog fills only the single name, that name is used as a list of one.
  if (files.empty() && !request.FileName.empty()) files.push_back(request.FileName);
  // The page is drawn again on failure too, so it shows whatever the model holds after files were
  // added part of the way; the error then goes on to Run.
  try {
    FModel->InsertAttachments(questionId, files);
  } catch (...) {
    RenderCurrent();
    throw;
  }
  RenderCurrent();
}

// An empty node, from a tag that matches no attachment, ends the command before the user is asked
// anything. The question shows only the file name, without its folder.
void TFormQuestionnaireResponseEditor::RemoveAttachment(const TXMLNode& attachment) {
  if (!attachment) return;
  if (!ReadPage()) return;
  if (MessageDlg(Format(Tr(SPromptRemove), {ExtractFileName(attachment.GetAttribute("filename"))}),
                 TMsgDlgType::mtConfirmation, TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  FModel->RemoveAttachment(attachment);
  RenderCurrent();
}

// The dialog puts the chosen path into request.FileName; when it is cancelled, the model is not
// asked to export.
void TFormQuestionnaireResponseEditor::ExportQuestionnaire() {
  TFileDialogRequest request;
  request.Save = true;
  request.Title = Tr(SCaptionExcelExportFileName);
  request.Filter = "Excel Files (*.xls)|*.xls";
  request.DefaultExt = "xls";
  request.OverwritePrompt = true;
  if (!QuarnelPrompt().PromptForFileName(request)) return;
  FModel->ExportQuestionnaire(FServer ? *FServer : GlobalSession(), request.FileName);
}

void TFormQuestionnaireResponseEditor::ImportQuestionnaire() {
  TFileDialogRequest request;
  request.Title = Tr(SCaptionImportDialogTitle);
  request.Filter = "Excel files (*.xls, *.xlsx)|*.xls;*.xlsx";
  request.FileMustExist = true;
  if (!QuarnelPrompt().PromptForFileName(request)) return;
  // The callback lets the model put its warnings to the user while it imports, with Yes as true.
  // When the whole call gives false, the tree and page are left as they are.
  const bool replaced = FModel->ImportQuestionnaire(request.FileName, [](const std::string& text) {
    return MessageDlg(text, TMsgDlgType::mtWarning, TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) == mrYes;
  });
  if (!replaced) return;
  // RebuildTree resets FCurrent and selects the first row, so the index is kept here and looked up
  // in the new tree. If no item has that index any more, the first row stays selected.
  const int current = FCurrent;
  RebuildTree();
  if (QTreeWidgetItem* item = ItemOf(current)) TreeView->setCurrentItem(item);
  RenderCurrent();
}

// The page is read before CanSave is asked, so text typed since the last read counts as a change.
// With nothing to save, the window closes without a question.
void TFormQuestionnaireResponseEditor::FormCloseQuery(bool& canClose) {
  canClose = true;
  if (!FModel) return;
  ReadPage();
  if (!FModel->CanSave()) return;
  const TModalResult answer =
      MessageDlg(Tr(SPromptClose), TMsgDlgType::mtConfirmation,
                 TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel});
  if (answer == mrCancel) {
    canClose = false;
  } else if (answer == mrYes) {
    bool saved = false;
    // Run shows an error from the save instead of passing it on; saved then keeps its false and
    // the window stays open with the answers in it.
    Run([&] { saved = Save(); });
    canClose = saved;
  }
}

// ---- The seams ---------------------------------------------------------------------------------------------

void InstallQuestionnaireResponseEditor() {
  // Takes only the survey id from the caller's XML and fetches the survey and the attendee list
  // from the server again, so the editor starts from the server's present data. If the attendee is
  // not in the list, the record stays empty.
  SetSurveyResponseEditorEntryPoint([](const std::string& surveyXml, const std::string& eventAttendeeId,
                                       bool administrator) {
    // The survey with its questions, and the respondent's record with the response.
    const std::string id = LoadQuestionnaireXML(surveyXml).GetAttribute("eventquestionnaireid");
    std::string survey, record;
    {
      // Covers the requests only; the inner braces end it before the editor opens.
      THourglass hourglass;
      survey = RequestQuestionnaire(GlobalSession(), id).Xml();
      const TXMLNode attendees = RequestQuestionnaireAttendees(GlobalSession(), id, true);
      if (const TXMLNode found = FindQuestionnaireAttendee(attendees, eventAttendeeId)) record = found.Xml();
    }
    auto editor = CreateForm<TFormQuestionnaireResponseEditor>();
    return editor->Execute(survey, record, eventAttendeeId, administrator);
  });
  // The same route for a preview: the survey is fetched by id, but no attendee is asked for, as a
  // preview takes no record.
  SetSurveyPreviewEntryPoint([](const std::string& surveyXml) {
    const std::string id = LoadQuestionnaireXML(surveyXml).GetAttribute("eventquestionnaireid");
    std::string survey;
    {
      THourglass hourglass;
      survey = RequestQuestionnaire(GlobalSession(), id).Xml();
    }
    CreateForm<TFormQuestionnaireResponseEditor>()->Preview(survey);
  });
}
