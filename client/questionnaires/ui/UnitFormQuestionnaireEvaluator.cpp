/*
 * Lets an evaluator score survey responses page by page, then save or submit the evaluation. Load
 * fetches the data, builds FModel and fills the respondent list, the question tree and one browser
 * per view; the page shown is rendered from the active view and the current tree node. Input typed
 * into a page lives only in the browser until CollectPageInput copies it to the model, so this
 * must come before a step that replaces the page, saves or closes. Toolbar actions and requests
 * posted by the page both run through RunAction. FSelecting mutes control signals during updates
 * made by code, and FUpdateCount holds back rendering.
 */
#include "client/questionnaires/ui/UnitFormQuestionnaireEvaluator.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/questionnaires/ui/UnitSurveyTreeRow.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireEditor.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireResponseEditor.h"
#include "client/shell/UnitQuestionnaireCommandEntryPoints.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "client/shell/ui/UnitQuarnelShellUtilitiesUI.h"
#include "platform/browser/BrowserUrls.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitNumberSpinBoxes.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitItemRows.h"

namespace {

// Tree items carry the index of their node in the model's Nodes, and list items the index of their
// row in Rows. The indexes hold only until the model rebuilds or reorders these lists, so the
// controls must then be filled again.
constexpr int EvaluatorNodeRole = Qt::UserRole + 1;
constexpr int RowRole = Qt::UserRole + 2;
constexpr int HelpContextEvaluator = 5351;
constexpr int SurveysEnabledFlag = 2;

// These literals are not shown as they stand. They go through Translate with a namespace, either
// by way of Tr or directly in the free functions that are given one.
const char* const SWaitCaption = "_CWaitCaption|Please Wait";
const char* const SWaitRetrievingQuestionnaire = "_CWaitRetrievingQuestionnaire|Retrieving the survey questions. . .";
const char* const SWaitRetrievingAttendees = "_CWaitRetrievingAttendees|Retrieving project attendees. . .";
const char* const SWaitRetrievingResponses = "_CWaitRetrievingResponses|Retrieving responses and evaluations. . .";
const char* const SMessageNotAvailable = "_CMessageNotAvailable|This action is not available at this time.";
const char* const SPromptBefore =
    "_CPromptBefore|By submitting your evaluation, all information you have entered will be made available to the "
    "adminstrator for review.  You may not make any more changes to this evaluation.  Are you sure you would like to "
    "submit your evaluation now?";
const char* const SPromptSave = "_CPromptSave|You must first save changes to the evaluation.  Save changes now?";
const char* const SPromptAfter =
    "_CPromptAfter|Thank you.  Your evaluation has been submitted for review.  Would you like to close the editor now?";
const char* const SPromptClose = "_CPrompt|Would you like to save your changes before closing?";
const char* const SCaptionHideAutoScores = "_CCaptionHideAutoScores|Hide AutoScores";
const char* const SCaptionShowAutoScores = "_CCaptionShowAutoScores|Show AutoScores";
const char* const SWaitCaptionExporting = "_CWaitCaptionExportingExcelDataFile|Please Wait";
const char* const SWaitExporting = "_CWaitExportingExcelDataFile|Generating File. . .";
const char* const SPromptExtraction =
    "_CPromptExtraction|A zip file has been created containing the survey and all attachments from the selected "
    "respondents and questions. The contents of this zip file must be unzipped or extracted into the same folder or "
    "directory for the attachment links within the survey to work properly.";
const char* const SPromptLaunchFile = "_CPromptLaunchFile|Would you like to launch this zip file now?";

// A text as a JavaScript string literal.
std::string ScriptString(const std::string& text) {
  // Letters, digits and a few harmless marks are copied, and each other byte becomes a \x escape.
  // A quote or backslash in the text therefore cannot end the literal early. For example 100%
  // becomes '100\x25', since the percent sign is hex 25.
  std::string out = "'";
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '=' || c == ';' || c == ' ' || c == '_' || c == '-' || c == '.')
      out += static_cast<char>(c);
    else
      out += Format("\\x%.2x", {static_cast<int>(c)});
  }
  return out + "'";
}

}  // namespace

TSurveyResponseData LoadSurveyResponseDataWaiting(TQuarnelServer& server, const std::string& surveyXml,
                                                  const std::string& translationNamespace) {
  // Shows an hourglass for the whole load and a wait window whose text follows the step reported
  // by the loader. Step indexes the three texts, so it must be 0, 1 or 2. Both are local objects
  // and vanish on return as well as on an exception.
  THourglass hourglass;
  std::unique_ptr<TWaitFormScope> wait;
  return LoadSurveyResponseData(server, surveyXml, [&](int step) {
    const char* texts[] = {SWaitRetrievingQuestionnaire, SWaitRetrievingAttendees, SWaitRetrievingResponses};
    // The old window is closed first. Without this, make_unique would build the new one while the
    // old one was still open, because the assignment releases the old object last.
    wait.reset();
    wait = std::make_unique<TWaitFormScope>(::Translate(translationNamespace, SWaitCaption),
                                            ::Translate(translationNamespace, texts[step]));
  });
}

std::string TFormQuestionnaireEvaluator::Tr(const char* literal) const { return ::Translate(EvaluatorNamespace, literal); }

// A server given to the constructor wins; otherwise the global session is used.
TQuarnelServer& TFormQuestionnaireEvaluator::Server() const { return FServer ? *FServer : GlobalSession(); }

TFormQuestionnaireEvaluator::TFormQuestionnaireEvaluator(QWidget* owner, TQuarnelServer* server)
    : TQuarnelForm(owner), FServer(server) {
  SetName("FormQuestionnaireEvaluator");
  SetCaption("Survey Evaluator");
  SetPosition(TPosition::poScreenCenter);
  resize(1400, 900);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  // The object name is more than a label: the triggered handler passes it to RunAction, which
  // looks the command up by it. A renamed action must be renamed in that table too.
  const auto action = [this](const char* name, const char* caption, const char* shortcut = nullptr) {
    auto* a = new QAction(Q(caption), this);
    a->setObjectName(name);
    if (shortcut) a->setShortcut(QKeySequence(shortcut));
    return a;
  };
  ActionCheckAllAttendees = action("ActionCheckAllAttendees", "Check All");
  ActionUncheckAllAttendees = action("ActionUncheckAllAttendees", "Uncheck All");
  ActionPreviousQuestion = action("ActionPreviousQuestion", "Previous", "Ctrl+Up");
  ActionNextQuestion = action("ActionNextQuestion", "Next", "Ctrl+Down");
  ActionHideAutoScoreQuestions = action("ActionHideAutoScoreQuestions", "Hide AutoScores");
  ActionSave = action("ActionSave", "Save", "Ctrl+S");
  ActionPublish = action("ActionPublish", "Submit Evaluation");
  ActionCopy = action("ActionCopy", "Copy");
  ActionZoomIn = action("ActionZoomIn", "Zoom In");
  ActionZoomOut = action("ActionZoomOut", "Zoom Out");
  ActionPrintPreview = action("ActionPrintPreview", "Print Preview");
  ActionPrint = action("ActionPrint", "Print", "Ctrl+P");
  ActionExportToWord = action("ActionExportToWord", "Export Page to Word");
  ActionExportToExcel = action("ActionExportToExcel", "Export Page to Excel");
  ActionExportAttachmentsToExcel = action("ActionExportAttachmentsToExcel", "Export Data and Attachments to Excel");
  // This action is put on no toolbar, menu or context menu here. It can be run by name, for
  // instance by a page request, and marks the evaluation as modified.
  ActionModified = action("ActionModified", "Modified");
  ActionHelp = action("ActionHelp", "Help", "F1");
  ActionClose = action("ActionClose", "Close");

  auto* toolBar = new TToolBar(this, "Toolbar", "Survey Evaluator");
  toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  const auto submenu = [this, toolBar](const char* name, const char* caption, std::initializer_list<QAction*> actions) {
    auto* menu = new QMenu(this);
    for (QAction* a : actions) menu->addAction(a);
    auto* button = new QToolButton(toolBar);
    button->setText(Q(caption));
    button->setObjectName(name);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    toolBar->addWidget(button);
    return button;
  };
  auto* checkButton = submenu("ButtonCheckAttendees", "Check Respondents", {ActionCheckAllAttendees, ActionUncheckAllAttendees});
  for (QAction* a : {ActionPreviousQuestion, ActionNextQuestion, ActionHideAutoScoreQuestions, ActionSave, ActionPublish})
    toolBar->addAction(a);
  toolBar->addSeparator();
  toolBar->addAction(ActionCopy);
  submenu("ButtonZoom", "Zoom", {ActionZoomIn, ActionZoomOut});
  auto* zoomLabel = new QLabel("&Set:", toolBar);
  EditZoomLevel = new TSpinEdit(toolBar);
  EditZoomLevel->setObjectName("EditZoomLevel");
  EditZoomLevel->setRange(10, 500);
  EditZoomLevel->setSuffix("%");
  EditZoomLevel->setValue(100);
  zoomLabel->setBuddy(EditZoomLevel);
  toolBar->addWidget(zoomLabel);
  toolBar->addWidget(EditZoomLevel);
  for (QAction* a : {ActionPrintPreview, ActionPrint}) toolBar->addAction(a);
  submenu("ButtonExport", "Export", {ActionExportToWord, ActionExportToExcel, ActionExportAttachmentsToExcel});
  toolBar->addSeparator();
  for (QAction* a : {ActionHelp, ActionClose}) toolBar->addAction(a);
  layout->addWidget(toolBar);
  checkButton->setEnabled(true);

  auto* vertical = new QSplitter(Qt::Vertical, this);
  ListView = new QTreeWidget(vertical);
  ListView->setObjectName("ListView");
  ListView->setRootIsDecorated(false);
  ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView->setHeaderLabels({"Name", "Company", "Status", "Date Revised", "Date Submitted"});
  // Widths are given for the first four columns only; the fifth takes the rest, as a tree view's
  // header stretches its last section by default.
  const int widths[] = {180, 150, 100, 160};
  for (int i = 0; i < 4; ++i) ListView->setColumnWidth(i, widths[i]);
  ListView->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* horizontal = new QSplitter(Qt::Horizontal, vertical);
  TreeView = new QTreeWidget(horizontal);
  TreeView->setObjectName("TreeView");
  TreeView->setHeaderLabel(" Survey");
  TreeView->setContextMenuPolicy(Qt::ActionsContextMenu);
  // Both widgets use the ActionsContextMenu policy, so the actions added here become their
  // right-click menus. They are the same objects as on the toolbar, and enabling or disabling one
  // shows everywhere.
  for (QAction* a : {ActionCheckAllAttendees, ActionUncheckAllAttendees, ActionPreviousQuestion, ActionNextQuestion,
                     ActionHideAutoScoreQuestions, ActionSave, ActionPublish}) {
    TreeView->addAction(a);
    ListView->addAction(a);
  }
  PageControl = new QTabWidget(horizontal);
  PageControl->setObjectName("PageControl");
  PageControl->setTabPosition(QTabWidget::South);
  horizontal->addWidget(TreeView);
  horizontal->addWidget(PageControl);
  horizontal->setSizes({360, 1040});
  vertical->addWidget(ListView);
  vertical->addWidget(horizontal);
  vertical->setSizes({170, 700});
  layout->addWidget(vertical, 1);
  // The tabs are made before currentChanged is connected below, so adding the first tab does not
  // call TabChanged.
  CreateViews();

  connect(TreeView, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) { SelectionChanged(current, previous); });
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) { TabChanged(index); });
  connect(ListView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    // itemChanged also fires for changes made by code, which FillList marks with FSelecting, and
    // for columns that have no check box.
    if (FSelecting || column != 0 || !FModel) return;
    const int row = item->data(0, RowRole).toInt();
    const bool wanted = item->checkState(0) == Qt::Checked;
    if (row < 0 || row >= static_cast<int>(FModel->Rows().size())) return;
    // The list is filled again once the view is done with the clicked item.
    if (wanted != (FModel->Rows()[row].CheckState == rcsChecked)) DeferRebuild(this, [this, row] { ToggleRespondent(row); });
  });
  connect(ListView, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item, int) { ToggleRespondent(item->data(0, RowRole).toInt()); });
  connect(ListView->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    if (!FModel) return;
    // Sorting can move rows to other indexes, so the list is filled again to renew the row numbers
    // stored in its items.
    FModel->SortByColumn(column);
    FillList();
  });
  connect(EditZoomLevel, qOverload<int>(&QSpinBox::valueChanged), this, [this](int value) {
    // SetZoom stores FZoom before it touches the box, so a value equal to FZoom needs no further
    // work.
    if (value != FZoom) SetZoom(value);
  });
  for (QAction* a : {ActionCheckAllAttendees, ActionUncheckAllAttendees, ActionPreviousQuestion, ActionNextQuestion,
                     ActionHideAutoScoreQuestions, ActionSave, ActionPublish, ActionCopy, ActionZoomIn, ActionZoomOut,
                     ActionPrintPreview, ActionPrint, ActionExportToWord, ActionExportToExcel,
                     ActionExportAttachmentsToExcel, ActionModified, ActionHelp, ActionClose}) {
    const std::string name = a->objectName().toStdString();
    connect(a, &QAction::triggered, this, [this, name] { RunAction(name); });
  }
}

// The browser callbacks capture this form. They are cleared first, because the browsers and child
// widgets are torn down after this body and an event fired then would call into a half-destroyed
// form.
TFormQuestionnaireEvaluator::~TFormQuestionnaireEvaluator() {
  for (IWebBrowser* browser : Browsers) {
    browser->OnBeforeNavigate = nullptr;
    browser->OnDocumentComplete = nullptr;
  }
}

// Builds one tab with an embedded browser for each evaluator view. The tabs, FSheets, Browsers and
// EvaluatorViews share one order, so a single view number indexes them all; ActiveBrowser and
// CollectPageInput rely on it. removeTab does not delete a page, which is why the sheets are
// deleted separately.
void TFormQuestionnaireEvaluator::CreateViews() {
  while (PageControl->count() > 0) PageControl->removeTab(0);
  for (QWidget* sheet : FSheets) delete sheet;
  FSheets.clear();
  Browsers.clear();
  FOwnedBrowsers.clear();
  for (const TEvaluatorView& view : EvaluatorViews(GXslDefinitions)) {
    auto* sheet = new QWidget(PageControl);
    sheet->setObjectName(Q("TabSheet" + IntToStr(static_cast<int>(FSheets.size()))));
    FOwnedBrowsers.emplace_back();
    IWebBrowser* browser = EmbedFrameBrowser(sheet, QuestionnaireEditorBrowserFactory(), FOwnedBrowsers.back());
    // A page talks to the form by posting a request, which is caught here before the browser
    // navigates.
    browser->OnBeforeNavigate = [this](const std::string&, const std::string& postData, bool& cancel) {
      PageRequest(postData, cancel);
    };
    browser->OnDocumentComplete = [this, browser](const std::string&) {
      // The flag is set when another tree node is selected and is used up by the first page that
      // completes in the active view. A page rendered again for another reason, such as a
      // respondent being toggled, leaves the focus alone.
      if (!FFocusFirstField || browser != ActiveBrowser()) return;
      FFocusFirstField = false;
      const std::string field = FirstPageFieldToFocus(browser->Snapshot());
      if (!field.empty()) FocusField(field);
    };
    Browsers.push_back(browser);
    FSheets.push_back(sheet);
    PageControl->addTab(sheet, Q(view.Name));
  }
}

// Fetches the responses, builds the model and fills every control from it. Fetching comes before
// BeginUpdate and before FModel is replaced, so a failed load leaves the former model and the
// update count as they were.
void TFormQuestionnaireEvaluator::Load(const std::string& surveyXml, const std::string& evaluatorId, bool showAllPages,
                                       bool administrator) {
  TQuestionnaireEvaluatorModel::TOptions options;
  options.ShowAllPages = showAllPages;
  options.Administrator = administrator;
  options.SurveysEnabled = Server().HasAccessFlag(SurveysEnabledFlag);
  options.ChildSubdomain = SurveySelectionInChildSubdomain();
  TSurveyResponseData data = LoadSurveyResponseDataWaiting(Server(), surveyXml, EvaluatorNamespace);
  // Rendering is held back until EndUpdate, so the page is drawn once, after the tab, the tree
  // node and the list are all in place.
  BeginUpdate();
  FModel = std::make_unique<TQuestionnaireEvaluatorModel>(std::move(data), evaluatorId, options,
                                                           EvaluatorViews(GXslDefinitions));
  // Hiding tabs and choosing one changes the current index. TabChanged would then try to collect
  // input for a page that has not been rendered, so it is muted, and FActiveView is set by hand
  // instead.
  FSelecting = true;
  for (int i = 0; i < PageControl->count(); ++i) PageControl->setTabVisible(i, FModel->ViewVisible(i));
  const int first = FModel->FirstVisibleView();
  if (first >= 0) PageControl->setCurrentIndex(first);
  FActiveView = PageControl->currentIndex();
  FSelecting = false;
  RebuildTree(0);
  FillList();
  ApplyPageMode();
  for (const TEvaluatorNotice& notice : FModel->Notices())
    MessageDlg(notice.Text, notice.Warning ? TMsgDlgType::mtWarning : TMsgDlgType::mtInformation,
               TMsgDlgButtons{TMsgDlgBtn::mbOK});
  // Nothing done while loading counts as the user's change, so the form starts with no reason to
  // ask about saving.
  FModel->SetModified(false);
  EndUpdate();
  UpdateActions();
}

// The result says whether the model was saved and not how the window was closed: an evaluation
// saved first and closed later still returns true.
bool TFormQuestionnaireEvaluator::Execute(const std::string& surveyXml, const std::string& evaluatorId,
                                          bool showAllPages, bool administrator) {
  Load(surveyXml, evaluatorId, showAllPages, administrator);
  setWindowState(windowState() | Qt::WindowMaximized);
  ShowModal();
  return FModel->Saved();
}

// Calls nest, and only the one that brings the count to 0 renders. With two BeginUpdate calls
// open, the first EndUpdate goes from 2 to 1 and draws nothing. The test above 0 keeps a surplus
// call from making the count negative.
void TFormQuestionnaireEvaluator::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
  if (FUpdateCount == 0) RenderActiveView();
}

int TFormQuestionnaireEvaluator::ActiveView() const { return PageControl->currentIndex(); }

// Null when there is no current tab (index -1) or no browser for it. Callers have to test the
// result.
IWebBrowser* TFormQuestionnaireEvaluator::ActiveBrowser() const {
  const int view = ActiveView();
  return view >= 0 && view < static_cast<int>(Browsers.size()) ? Browsers[view] : nullptr;
}

QTreeWidgetItem* TFormQuestionnaireEvaluator::TreeItemOf(int node) const {
  for (QTreeWidgetItemIterator it(TreeView); *it; ++it)
    if ((*it)->data(0, EvaluatorNodeRole).toInt() == node) return *it;
  return nullptr;
}

// Rebuilds the tree from the model's nodes and makes the node with index select current. Signals
// are muted, so this neither collects input nor renders; a caller who wants the new page must
// render it, as the EndUpdate calls do.
void TFormQuestionnaireEvaluator::RebuildTree(int select) {
  FSelecting = true;
  TreeView->clear();
  std::vector<QTreeWidgetItem*> items;
  for (size_t i = 0; i < FModel->Nodes().size(); ++i) {
    const TEvaluatorNode& node = FModel->Nodes()[i];
    // The items vector runs parallel to Nodes, so a parent is found by its index. This requires
    // the model to list each parent before its children, or the entry would not exist yet.
    QTreeWidgetItem* item = node.Parent < 0 ? new QTreeWidgetItem(TreeView) : new QTreeWidgetItem(items[node.Parent]);
    item->setText(0, Q(node.Caption));
    item->setData(0, EvaluatorNodeRole, static_cast<int>(i));
    // Automatically scored items are greyed while their scores are hidden.
    if (FModel->HideAutoScores() && node.Element.GetAttribute("canautoscore") == "1") {
      QFont font = item->font(0);
      font.setItalic(true);
      item->setFont(0, font);
      item->setForeground(0, TreeView->palette().brush(QPalette::Disabled, QPalette::Text));
    }
    items.push_back(item);
  }
  TreeView->expandAll();
  FCurrent = -1;
  if (!items.empty()) {
    // An index out of range falls back to the first node: with 5 nodes, 7 or -1 both select node
    // 0. With no nodes at all FCurrent stays -1, which RenderActiveView and CollectPageInput take
    // as no page.
    const int index = select >= 0 && select < static_cast<int>(items.size()) ? select : 0;
    TreeView->setCurrentItem(items[index]);
    TreeView->scrollToItem(items[index]);
    FCurrent = index;
  }
  FSelecting = false;
}

// Fills the respondent list from the model, muted so that setting check marks is not read as
// clicking them. It is also the way to undo a click that was refused, because it puts back the
// model's check states.
void TFormQuestionnaireEvaluator::FillList() {
  FSelecting = true;
  ListView->clear();
  for (size_t i = 0; i < FModel->Rows().size(); ++i) {
    const TRespondentRow& row = FModel->Rows()[i];
    auto* item = new QTreeWidgetItem(ListView, {Q(row.Name), Q(row.Company), Q(row.Status), Q(row.Revised), Q(row.Submitted)});
    item->setData(0, RowRole, static_cast<int>(i));
    // An unavailable respondent gets no check state, so no box is drawn, and the item is disabled.
    if (row.CheckState == rcsUnavailable) {
      item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
      item->setDisabled(true);
    } else {
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(0, row.CheckState == rcsChecked ? Qt::Checked : Qt::Unchecked);
    }
  }
  FSelecting = false;
}

// Respondents can be checked only in a view that takes input. In a view-only one the list and its
// toolbar button are disabled.
void TFormQuestionnaireEvaluator::ApplyPageMode() {
  const bool input = FModel && !FModel->ViewOnly(ActiveView());
  ListView->setEnabled(input);
  if (auto* button = findChild<QToolButton*>("ButtonCheckAttendees")) button->setEnabled(input);
  UpdateActions();
}

// Draws the current node in the active view. It does nothing without a model or a node, or while
// an update is open. Loading replaces the document, so typed input not yet collected is lost; user
// commands that lead here collect first.
void TFormQuestionnaireEvaluator::RenderActiveView() {
  if (!FModel || FUpdateCount > 0 || FCurrent < 0) return;
  IWebBrowser* browser = ActiveBrowser();
  if (!browser) return;
  try {
    browser->LoadHTML(FModel->Render(ActiveView(), FCurrent), "file://" + TQuestionnaireEvaluatorModel::PageBaseFolder());
  } catch (const EQuarnelError& error) {
    // A rendering error is shown in place of the page, escaped so that characters such as < in the
    // message are not read as markup.
    browser->LoadHTML("<html><body><p>" + HtmlEscape(error.what()) + "</p></body></html>", {});
  }
  // The zoom is a style on the document body and is gone with the old document, so it is set again
  // unless it is 100.
  if (FZoom != 100) SetZoom(FZoom);
}

// Copies the shown page's fields into the model. True means the caller may go on, also when there
// was nothing to collect; false means the user has been told of a problem and the page must stay
// as it is.
bool TFormQuestionnaireEvaluator::CollectPageInput() {
  if (!FModel || FCurrent < 0) return true;
  // FActiveView is used because the tab control may already have moved. On a switch from tab 0 to
  // tab 1 the control reports 1 when TabChanged runs, while the input to save is still in browser
  // 0.
  const int view = FActiveView >= 0 ? FActiveView : ActiveView();
  if (FModel->ViewOnly(view) || view >= static_cast<int>(Browsers.size()) || !Browsers[view]->HasDocument()) return true;
  // The fields as the page holds them now; a page that does not answer keeps the user on it and
  // nothing is taken from it.
  TBrowserSnapshot fields;
  try {
    fields = Browsers[view]->ReadSnapshot();
  } catch (const EBrowserError& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return false;
  }
  std::string failed;
  // The model returns an empty text when it accepts the fields. Otherwise the text is the reason
  // shown to the user, and failed receives the name of the field to focus.
  const std::string refusal = FModel->CollectPageInput(view, FCurrent, fields, &failed);
  if (refusal.empty()) return true;
  MessageDlg(refusal, TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  FocusField(failed);
  return false;
}

// Focuses the browser, then a field found by its id or, failing that, by its name. An unknown name
// does nothing in the page, and an empty one stops after the browser itself.
void TFormQuestionnaireEvaluator::FocusField(const std::string& name) {
  IWebBrowser* browser = ActiveBrowser();
  if (!browser) return;
  browser->SetFocus();
  if (name.empty()) return;
  browser->ExecScript("(function(){var e=document.getElementById(" + ScriptString(name) +
                      ")||document.getElementsByName(" + ScriptString(name) +
                      ")[0];if(e){e.focus();if(e.select)e.select();e.scrollIntoView();}})();");
}

// Saves the input of the node being left before showing the new one. FCurrent has to keep the old
// node until then, because CollectPageInput files the fields under it.
void TFormQuestionnaireEvaluator::SelectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
  if (FSelecting || !current || !FModel) return;
  if (previous && !CollectPageInput()) {
    // The tree has already moved its current row, so it is led back to the node whose page is
    // still shown. FSelecting is handed over to keep that move from landing here again.
    ReturnToShownRow(TreeView, [this] { return TreeItemOf(FCurrent); }, FSelecting);
    return;
  }
  FCurrent = current->data(0, EvaluatorNodeRole).toInt();
  FFocusFirstField = true;
  RenderActiveView();
  UpdateActions();
}

void TFormQuestionnaireEvaluator::TabChanged(int index) {
  if (FSelecting || !FModel) return;
  if (!CollectPageInput()) {
    // The tab control has already switched, so it is set back. Without the flag, this would call
    // TabChanged again and collect the refused page a second time.
    FSelecting = true;
    PageControl->setCurrentIndex(FActiveView);
    FSelecting = false;
    return;
  }
  // Set only after the old page was collected, since CollectPageInput reads it to find that page's
  // browser.
  FActiveView = index;
  ApplyPageMode();
  RenderActiveView();
}

// Checks or unchecks a respondent and draws the page again. On each refusal the list is refilled,
// because a click may already have changed the box on screen while the model has not followed.
void TFormQuestionnaireEvaluator::ToggleRespondent(int row) {
  if (!FModel || row < 0 || row >= static_cast<int>(FModel->Rows().size())) return;
  if (FModel->Rows()[row].CheckState == rcsUnavailable || ListView->isEnabled() == false) {
    FillList();
    return;
  }
  // The page is about to be rendered for other respondents, so what was typed has to reach the
  // model first.
  if (!CollectPageInput()) {
    FillList();
    return;
  }
  FModel->ToggleRow(row);
  FillList();
  RenderActiveView();
  UpdateActions();
}

// Keeps the zoom in three places in step: FZoom, the spin box and the page. The box is changed
// with its signals blocked so that it does not call back.
void TFormQuestionnaireEvaluator::SetZoom(int zoom) {
  FZoom = zoom;
  if (EditZoomLevel->value() != zoom) {
    const QSignalBlocker block(EditZoomLevel);
    EditZoomLevel->setValue(zoom);
  }
  if (IWebBrowser* browser = ActiveBrowser())
    if (browser->HasDocument()) {
      // Zoom affects only the display, so a script failure is swallowed and the user's work goes
      // on. FZoom keeps the value, and RenderActiveView applies it to the next page.
      try {
        browser->ExecScript("document.body.style.zoom=" + ScriptString(IntToStr(zoom) + "%") + ";");
      } catch (const std::exception&) {
      }
    }
  UpdateActions();
}

bool TFormQuestionnaireEvaluator::CanSave() const { return FModel && FModel->CanSave(ActiveView()); }

// Sets the actions' enabled states from the model. RunAction calls it first and then reads those
// states to decide whether a command may run, so a wrong state here blocks the command itself and
// not just its button.
void TFormQuestionnaireEvaluator::UpdateActions() {
  if (!FModel) return;
  const int view = ActiveView();
  // Typing is seen only when the page is read: a view with input may hold changes.
  const bool modified = FModel->Modified();
  // The modified flag is raised only to ask whether saving would be possible if there were
  // changes, and is put back at once. Save is thus offered even though nothing typed has been
  // collected yet. FormCloseQuery asks with the true flag, after collecting.
  FModel->SetModified(true);
  const bool saveable = FModel->CanSave(view);
  FModel->SetModified(modified);
  ActionSave->setEnabled(saveable);
  ActionPublish->setEnabled(FModel->CanPublish(view));
  ActionPreviousQuestion->setEnabled(FCurrent >= 0 && FModel->PreviousQuestion(FCurrent) >= 0);
  ActionNextQuestion->setEnabled(FCurrent >= 0 && FModel->NextQuestion(FCurrent) >= 0);
  ActionHideAutoScoreQuestions->setText(Q(Tr(FModel->HideAutoScores() ? SCaptionShowAutoScores : SCaptionHideAutoScores)));
  const bool input = !FModel->ViewOnly(view);
  ActionCheckAllAttendees->setEnabled(input);
  ActionUncheckAllAttendees->setEnabled(input);
  ActionZoomIn->setEnabled(FZoom <= 500);
  ActionZoomOut->setEnabled(FZoom > 25);
  ActionExportAttachmentsToExcel->setEnabled(!FModel->Checked().empty());
}

// Runs a command and turns its errors into a message. EAbort ends the command silently, and
// exceptions of other types pass through. The actions are brought up to date after a handled error
// too, as the command may have done part of its work.
void TFormQuestionnaireEvaluator::Run(const std::function<void()>& command) {
  try {
    command();
  } catch (const EAbort&) {
  } catch (const EQuarnelError& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
  UpdateActions();
}

// Runs an action by its object name. It returns false, without running anything, when there is no
// model or active browser, the name is unknown, or the action is disabled. True means only that
// the command was started; it may still have been refused or have failed with a message.
bool TFormQuestionnaireEvaluator::RunAction(const std::string& name) {
  if (!FModel) return false;
  UpdateActions();
  // Moving the tree's current item triggers SelectionChanged, which collects the input and
  // renders. The previous and next commands therefore need no withInput wrapper.
  const auto select = [this](int node) {
    if (QTreeWidgetItem* item = TreeItemOf(node)) TreeView->setCurrentItem(item);
  };
  // Wraps a command so that it runs only after the page's input was accepted. Save and submit go
  // without it because they collect for themselves.
  const auto withInput = [this](const std::function<void()>& command) {
    return [this, command] {
      if (CollectPageInput()) command();
    };
  };
  const std::map<std::string, std::pair<bool, std::function<void()>>> actions = {
      {"ActionCheckAllAttendees", {ActionCheckAllAttendees->isEnabled(), withInput([this] {
                                     FModel->CheckAll(true);
                                     FillList();
                                     RenderActiveView();
                                   })}},
      {"ActionUncheckAllAttendees", {ActionUncheckAllAttendees->isEnabled(), withInput([this] {
                                       FModel->CheckAll(false);
                                       FillList();
                                       RenderActiveView();
                                     })}},
      {"ActionPreviousQuestion",
       {ActionPreviousQuestion->isEnabled(), [this, select] { select(FModel->PreviousQuestion(FCurrent)); }}},
      {"ActionNextQuestion", {ActionNextQuestion->isEnabled(), [this, select] { select(FModel->NextQuestion(FCurrent)); }}},
      {"ActionHideAutoScoreQuestions", {true, withInput([this] {
                                          // Toggling changes the node list, so the tree is rebuilt
                                          // with the node index the model returns, and the page is
                                          // drawn once at EndUpdate. Rendering in between could
                                          // pair the old index with the new nodes.
                                          BeginUpdate();
                                          const int node = FModel->ToggleHideAutoScores(FCurrent);
                                          RebuildTree(node);
                                          EndUpdate();
                                        })}},
      {"ActionSave", {ActionSave->isEnabled(), [this] { SaveEvaluation(); }}},
      {"ActionPublish", {ActionPublish->isEnabled(), [this] { SubmitEvaluation(true); }}},
      {"ActionModified", {true, [this] { FModel->SetModified(true); }}},
      {"ActionCopy", {true, [this] { CopyBrowserSelection(*ActiveBrowser(), false); }}},
      {"ActionZoomIn", {ActionZoomIn->isEnabled(), [this] { SetZoom(FZoom + 25); }}},
      {"ActionZoomOut", {ActionZoomOut->isEnabled(), [this] { SetZoom(FZoom - 25); }}},
      {"ActionPrintPreview", {true, withInput([this] { PrintPreviewBrowser(*ActiveBrowser()); })}},
      {"ActionPrint", {true, withInput([this] { PrintBrowser(*ActiveBrowser(), true); })}},
      {"ActionExportToWord", {true, withInput([this] { ExportBrowserToWord(*ActiveBrowser()); })}},
      {"ActionExportToExcel", {true, withInput([this] { ExportBrowserToExcel(*ActiveBrowser()); })}},
      {"ActionExportAttachmentsToExcel",
       {ActionExportAttachmentsToExcel->isEnabled(), withInput([this] { ExportAttachments(); })}},
      {"ActionHelp", {true, [] { ShowFormHelp(HelpContextEvaluator); }}},
      {"ActionClose", {true, [this] { Close(); }}},
  };
  const auto it = actions.find(name);
  // The enabled state was read when the table was built, right after UpdateActions. The browser
  // test protects the commands that dereference ActiveBrowser without checking it.
  if (it == actions.end() || !it->second.first || !ActiveBrowser()) return false;
  Run(it->second.second);
  return true;
}

// Handles a form post from the page. Navigation is cancelled in every case, because the post only
// carries the name of an action; a post without ActionName is dropped.
void TFormQuestionnaireEvaluator::PageRequest(const std::string& postData, bool& cancel) {
  cancel = true;
  const std::string name = QuestionnairePagePostValue(postData, "ActionName");
  if (name.empty()) return;
  // Run after the request returns: the command renders the page again.
  QMetaObject::invokeMethod(
      this,
      [this, name] {
        // A page can name an action that is disabled or unknown at the moment, and the user is
        // then told so instead of seeing no reaction.
        if (!RunAction(name))
          MessageDlg(Tr(SMessageNotAvailable), TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
      },
      Qt::QueuedConnection);
}

// False means that the page's input was refused. A failure in saving comes as an exception
// instead, so callers need to run this within Run or handle it themselves.
bool TFormQuestionnaireEvaluator::SaveEvaluation() {
  if (!CollectPageInput()) return false;
  FModel->Save(Server());
  UpdateActions();
  return true;
}

// Submits in a fixed order: collect the page, check that the scores are complete, ask, save, then
// submit. With confirm false the questions are skipped, but the collecting, the check and the
// saving still take place.
void TFormQuestionnaireEvaluator::SubmitEvaluation(bool confirm) {
  if (!CollectPageInput()) return;
  std::string questionId, attendeeId;
  // False means that a score is missing, and the two ids say whose. The focus is set before the
  // throw, since the throw leaves the method.
  if (!FModel->FindFirstIncompleteScore(questionId, attendeeId)) {
    FocusField("QuestionID=" + questionId + ";EventAttendeeID=" + attendeeId + ";Type=Score");
    throw EQuestionnaireError(FModel->IncompleteMessage(questionId, attendeeId));
  }
  if (confirm) {
    if (MessageDlg(Tr(SPromptBefore), TMsgDlgType::mtConfirmation, TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) !=
        mrOk)
      return;
    // Submitting needs saved data, so a user with unsaved changes is asked a second time.
    // Declining either question ends the submission with nothing saved or sent.
    if (FModel->Modified() &&
        MessageDlg(Tr(SPromptSave), TMsgDlgType::mtConfirmation, TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) !=
            mrOk)
      return;
  }
  // Skipped when nothing has changed. If saving is refused or throws, Submit is not reached.
  if (FModel->Modified() && !SaveEvaluation()) return;
  FModel->Submit(Server());
  UpdateActions();
  if (confirm && MessageDlg(Tr(SPromptAfter), TMsgDlgType::mtInformation,
                            TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) == mrOk)
    Close();
}

// Asks for a file name, downloads the archive to it and offers to open it. Cancelling the file
// dialog ends the command before anything is requested.
void TFormQuestionnaireEvaluator::ExportAttachments() {
  TFileDialogRequest request;
  request.Save = true;
  request.Filter = "Zip Files (*.zip)|*.zip|All Files (*.*)|*.*";
  request.DefaultExt = "zip";
  request.OverwritePrompt = true;
  if (!QuarnelPrompt().PromptForFileName(request)) return;
  {
    TWaitFormScope wait(Tr(SWaitCaptionExporting), Tr(SWaitExporting));
    ListView->setEnabled(false);
    TreeView->setEnabled(false);
    // Restoring in a destructor covers a failed download as well. The tree is simply enabled, but
    // the list goes through ApplyPageMode, because in a view-only page it has to stay disabled.
    struct TEnable {
      TFormQuestionnaireEvaluator* Form;
      ~TEnable() {
        Form->TreeView->setEnabled(true);
        Form->ApplyPageMode();
      }
    } enable{this};
    DownloadSurveyArchive(Server(), FModel->ArchiveRequest(Server().EncryptionKind()), request.FileName);
  }
  OfferSurveyArchive(request.FileName, EvaluatorNamespace);
}

// Sends the request, takes the text of the reply's first child as the address of the finished
// file, and downloads from there. Spaces and line breaks around the address are trimmed.
void DownloadSurveyArchive(TQuarnelServer& server, const std::string& request, const std::string& fileName) {
  const TXMLNode answer = server.ParseReply(server.SendRequest(request), true);
  const TXMLNode address = answer ? answer.FirstChild() : TXMLNode();
  DownloadToFile(server, address ? Trim(address.Text()) : std::string(), fileName);
}

// Tells the user to unpack the archive, then opens it only on Yes. The namespace is a parameter,
// so another form can show these texts under its own translations.
void OfferSurveyArchive(const std::string& fileName, const char* textNamespace) {
  MessageDlg(::Translate(textNamespace, SPromptExtraction), TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  if (MessageDlg(::Translate(textNamespace, SPromptLaunchFile), TMsgDlgType::mtConfirmation,
                 TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) == mrYes)
    ShellOpen(fileName);
}

// Decides whether the window may close. Input is collected first, since otherwise CanSave would
// not know of text typed since the last read, and the form would close without asking. Input that
// is refused keeps the window open.
void TFormQuestionnaireEvaluator::FormCloseQuery(bool& canClose) {
  canClose = true;
  if (!FModel) return;
  if (!CollectPageInput()) {
    canClose = false;
    return;
  }
  if (!CanSave()) return;
  const TModalResult answer = MessageDlg(Tr(SPromptClose), TMsgDlgType::mtConfirmation,
                                         TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel});
  if (answer == mrCancel) {
    canClose = false;
  } else if (answer == mrYes) {
    // Stays false if the save is refused or throws an error that Run reports, so the window then
    // remains open with the user's work. Answering No leaves canClose true and drops the changes.
    bool saved = false;
    Run([&] { saved = SaveEvaluation(); });
    canClose = saved;
  }
}

// ---- The seams ---------------------------------------------------------------------------------------------

void InstallQuestionnaireEvaluator() {
  // Registers the function that opens this form for callers that do not know its class. The
  // caller's recordXml is written only after a save and only when a pointer was passed; otherwise
  // it is left untouched.
  SetSurveyEvaluatorEntryPoint([](const std::string& surveyXml, const std::string& evaluatorId, bool showAllPages,
                                  bool administrator, std::string* recordXml) {
    auto evaluator = CreateForm<TFormQuestionnaireEvaluator>();
    const bool saved = evaluator->Execute(surveyXml, evaluatorId, showAllPages, administrator);
    if (saved && recordXml) *recordXml = evaluator->RecordText();
    return saved;
  });
}
