/*
 * Shows a survey's respondents and evaluators above its question tree, and builds one HTML report
 * per tab from the model. Clicks on boxes and headers change FModel first, and FillList or
 * FillTree then draws the widget again from it, so the model and not the view holds the checks and
 * the order. The model asks for a new report through OnRender, which leads to RenderReport; a
 * pause keeps the model's update count above zero and so puts reports off. Commands go through
 * Run, which shows errors and then refreshes the actions. Load creates the model and has to come
 * before commands are used.
 */
#include "client/questionnaires/ui/UnitFormQuestionnaireResponseManagement.h"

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

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/projects/UnitAttendeeServices.h"
#include "client/shell/UnitProjectExports.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireEditor.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireEvaluator.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireResponseEditor.h"
#include "client/shell/UnitQuestionnaireCommandEntryPoints.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "client/shell/ui/UnitGraphXMLReader.h"
#include "client/shell/ui/UnitQuarnelShellUtilitiesUI.h"
#include "client/shell/ui/UnitTarvixBrowserActions.h"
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

// Items store their index into FModel->Rows() or FModel->Nodes() under these roles. The indexes
// hold only until the model reorders or replaces its data, after which the view has to be filled
// again.
constexpr int ResponsesRowRole = Qt::UserRole + 1;
constexpr int ResponsesNodeRole = Qt::UserRole + 2;
constexpr int HelpContextResponseManagement = 5400;

const char* const SPromptLockResponses =
    "_CPromptLockResponses|By locking the responses, survey administrators will no longer be able to view the "
    "responses until it is unlocked again.  Are you sure you want to lock the responses?";
const char* const SPromptUnlockResponses =
    "_CPromptUnlockResponses|By unlocking the responses, all survey administrators will be able to view the "
    "responses.  Once the responses have been unlocked, they cannot be locked again.  Are you sure you want to unlock "
    "the responses?";
const char* const SPromptLocked = "_CPromptLocked|The responses have been locked.";
const char* const SPromptUnlocked = "_CPromptUnlocked|The responses have been unlocked.";
const char* const SSurveyPausedMessage =
    "_KSurveyPausedMessage|Survey data cannot be exported while the survey report window is paused.\r\n\r\nSelect the "
    "resume button before exporting.";
const char* const SCaptionLock = "Lock Responses";
const char* const SCaptionUnlock = "Unlock Responses";
const char* const SCaptionPauseReport = "Pause";
const char* const SCaptionResumeReport = "Resume";
const char* const SHintPauseReport = "Pause updating of the report window";
const char* const SHintResumeReport = "Resume updating of the report window";
const char* const SWaitCaptionReport = "_CWaitCaptionReport|Please Wait";
const char* const SWaitBuildingReport = "_CWaitBuildingReport|Generating Report. . .";
const char* const SWaitCaptionExporting = "_CWaitCaptionExportingExcelDataFile|Please Wait";
const char* const SWaitExporting = "_CWaitExportingExcelDataFile|Generating File. . .";
const char* const SExcelFilter =
    "_CExcelFilter|Excel 2007 Files (*.xlsx)|*.xlsx|Excel 2000 Files (*.xls)|*.xls|All Files (*.*)|*.*";
const char* const SZipFilter = "_CZipFilter|Zip files (*.zip)|*.zip";
// Who may run custom reports, a subdomain permission.
constexpr int PermissionCustomReports = 516;

}  // namespace

std::string TFormQuestionnaireResponseManagement::Tr(const char* literal) const {
  return ::Translate(ResponseManagementNamespace, literal);
}

// The session is looked up at each call, so a form made without a server follows whatever
// GlobalSession() returns at that time.
TQuarnelServer& TFormQuestionnaireResponseManagement::Server() const { return FServer ? *FServer : GlobalSession(); }

// Builds the window without data. FModel stays null until Load, and the signal handlers connected
// here test for that before they use it.
TFormQuestionnaireResponseManagement::TFormQuestionnaireResponseManagement(QWidget* owner, TQuarnelServer* server)
    : TQuarnelForm(owner), FServer(server) {
  SetName("FormQuestionnaireResponseManagement");
  SetCaption("Survey Response Management");
  SetPosition(TPosition::poScreenCenter);
  resize(1400, 900);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  // Without a shortcut or hint the Qt defaults stay, so such an action shows its own caption as
  // the tooltip.
  const auto action = [this](const char* name, const char* caption, const char* shortcut = nullptr,
                             const char* hint = nullptr) {
    auto* a = new QAction(Q(caption), this);
    a->setObjectName(name);
    if (shortcut) a->setShortcut(QKeySequence(shortcut));
    if (hint) a->setToolTip(Q(hint));
    return a;
  };
  ActionCheckAllQuestions = action("ActionCheckAllQuestions", "Check All");
  ActionCheckAllAttachmentQuestions =
      action("ActionCheckAllAttachmentQuestions", "&Check Attachment Questions", nullptr, "Check all attachment Questions");
  ActionUncheckAllQuestions = action("ActionUncheckAllQuestions", "Uncheck All");
  ActionCheckAllAttendees = action("ActionCheckAllAttendees", "Check All");
  ActionUncheckAllAttendees = action("ActionUncheckAllAttendees", "Uncheck All");
  ActionPause = action("ActionPause", SCaptionPauseReport, nullptr, SHintPauseReport);
  ActionResume = action("ActionResume", SCaptionResumeReport, nullptr, SHintResumeReport);
  ActionEditResponse = action("ActionEditResponse", "Edit...", "Alt+Return");
  ActionNotSubmitted = action("ActionNotSubmitted", "Not Submitted");
  ActionSubmitted = action("ActionSubmitted", "Submitted");
  ActionLockResponses = action("ActionLockResponses", SCaptionLock);
  ActionUnlockResponses = action("ActionUnlockResponses", SCaptionUnlock);
  ActionCopy = action("ActionCopy", "Copy");
  ActionExportDataToExcel = action("ActionExportDataToExcel", "Export &Data to Excel...");
  ActionExportDataWithAttachmentsToExcel =
      action("ActionExportDataWithAttachmentsToExcel", "Export Data with &Attachments to Excel...");
  ActionExportToWord = action("ActionExportToWord", "Export Page to Word");
  ActionExportToExcel = action("ActionExportToExcel", "Export Page to Excel");
  ActionSendEmail = action("ActionSendEmail", "&Send E-mail");
  ActionRunReport = action("ActionRunReport", "View Survey Report");
  ActionExportCustomReportDatabase = action("ActionExportCustomReportDatabase", "Export Survey");
  ActionZoomIn = action("ActionZoomIn", "Zoom In");
  ActionZoomOut = action("ActionZoomOut", "Zoom Out");
  ActionPrintPreview = action("ActionPrintPreview", "Print Preview");
  ActionPrint = action("ActionPrint", "Print", "Ctrl+P");
  ActionHelp = action("ActionHelp", "Help", "F1");
  ActionClose = action("ActionClose", "Close");

  // Makes a button that only opens a menu; the button is returned so that the caller can change it
  // later. The actions are shared with the context menus, so enabling one takes effect everywhere
  // it appears.
  const auto submenu = [this](QToolBar* bar, const char* name, const char* caption, std::initializer_list<QAction*> actions) {
    auto* menu = new QMenu(this);
    for (QAction* a : actions) menu->addAction(a);
    auto* button = new QToolButton(bar);
    button->setText(Q(caption));
    button->setObjectName(name);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(button);
    return button;
  };
  auto* toolBar = new TToolBar(this, "Toolbar", "Survey Response Management");
  toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  submenu(toolBar, "ButtonCheckQuestions", "Questions",
          {ActionCheckAllQuestions, ActionCheckAllAttachmentQuestions, ActionUncheckAllQuestions});
  toolBar->addSeparator();
  submenu(toolBar, "ButtonCheckAttendees", "Attendees", {ActionCheckAllAttendees, ActionUncheckAllAttendees});
  ButtonPause = new QToolButton(toolBar);
  ButtonPause->setObjectName("ButtonPause");
  toolBar->addWidget(ButtonPause);
  toolBar->addAction(ActionEditResponse);
  submenu(toolBar, "ButtonStatus", "Status", {ActionNotSubmitted, ActionSubmitted});
  ButtonLock = new QToolButton(toolBar);
  ButtonLock->setObjectName("ButtonLock");
  toolBar->addWidget(ButtonLock);
  ButtonCustomReports =
      submenu(toolBar, "ButtonCustomReports", "Custom Reports", {ActionRunReport, ActionExportCustomReportDatabase});
  ButtonCustomReports->setToolTip("Add, edit and/or run a custom report");
  // A widget on a toolbar is shown or hidden through the action that addWidget made for it, not
  // through the widget itself. back() is that action only while nothing else is added between the
  // submenu call and this line.
  toolBar->actions().back()->setVisible(HasSubdomainPermission(PermissionCustomReports));
  toolBar->addSeparator();
  for (QAction* a : {ActionCopy, ActionHelp, ActionClose}) toolBar->addAction(a);
  layout->addWidget(toolBar);

  auto* options = new TToolBar(this, "ToolbarOptions", "Options");
  options->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // setBuddy makes the letter after '&' in the caption a shortcut that moves the focus to the spin
  // box.
  const auto spin = [options](const char* name, const char* caption, int low, int high, int value, const char* hint) {
    auto* label = new QLabel(Q(caption), options);
    auto* edit = new TSpinEdit(options);
    edit->setObjectName(name);
    edit->setRange(low, high);
    edit->setValue(value);
    edit->setToolTip(Q(hint));
    label->setBuddy(edit);
    options->addWidget(label);
    options->addWidget(edit);
    return edit;
  };
  EditSignificantDigits = spin("EditSignificantDigits", "Significant &Digits:", 0, 8, 0,
                               "Specify the number of decimal places the reports should display");
  EditTotalScore = spin("EditTotalScore", "&Total Score:", 1, 9999999, 100, "Specify the total score of the reports");
  options->addSeparator();
  submenu(options, "ButtonExport", "Export",
          {ActionExportDataToExcel, ActionExportDataWithAttachmentsToExcel, ActionExportToWord, ActionExportToExcel});
  options->addAction(ActionSendEmail);
  submenu(options, "ButtonZoom", "Zoom", {ActionZoomIn, ActionZoomOut});
  EditZoomAmount = new TSpinEdit(options);
  EditZoomAmount->setObjectName("EditZoomAmount");
  EditZoomAmount->setRange(10, 500);
  EditZoomAmount->setSuffix("%");
  EditZoomAmount->setValue(100);
  options->addWidget(EditZoomAmount);
  for (QAction* a : {ActionPrintPreview, ActionPrint}) options->addAction(a);
  layout->addWidget(options);

  auto* vertical = new QSplitter(Qt::Vertical, this);
  ListView = new QTreeWidget(vertical);
  ListView->setObjectName("ListView");
  ListView->setRootIsDecorated(false);
  // Selecting is separate from checking: the selected rows are the ones that the edit and status
  // commands work on, whatever their boxes show.
  ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView->setHeaderLabels({"Name", "Company", "Status", "Date Revised", "Date Published"});
  // Only four of the five columns get a width; the last takes the remaining space, which is how
  // tree headers behave by default.
  const int widths[] = {200, 180, 110, 170};
  for (int i = 0; i < 4; ++i) ListView->setColumnWidth(i, widths[i]);
  ListView->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (QAction* a : {ActionCheckAllAttendees, ActionUncheckAllAttendees, ActionEditResponse, ActionNotSubmitted,
                     ActionSubmitted, ActionLockResponses, ActionUnlockResponses})
    ListView->addAction(a);
  auto* horizontal = new QSplitter(Qt::Horizontal, vertical);
  TreeView = new QTreeWidget(horizontal);
  TreeView->setObjectName("TreeView");
  TreeView->setHeaderLabel(" Survey");
  TreeView->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (QAction* a : {ActionCheckAllQuestions, ActionCheckAllAttachmentQuestions, ActionUncheckAllQuestions})
    TreeView->addAction(a);
  PageControl = new QTabWidget(horizontal);
  PageControl->setObjectName("PageControl");
  horizontal->addWidget(TreeView);
  horizontal->addWidget(PageControl);
  horizontal->setSizes({380, 1020});
  vertical->addWidget(ListView);
  vertical->addWidget(horizontal);
  vertical->setSizes({200, 600});
  layout->addWidget(vertical, 1);

  // One tab per report of the definitions, in their order.
  FGraphs = std::make_unique<TGraphXMLReader>();
  FReports = ResponseReports(GXslDefinitions);
  // The tabs, FReports, Browsers and FOwnedBrowsers grow by one in each pass, so one tab index
  // serves them all. RenderReport and the page commands depend on that, so no tab may be added
  // without its report and browser.
  for (const TResponseReport& report : FReports) {
    const std::string& name = report.Name;
    auto* sheet = new QWidget(PageControl);
    sheet->setObjectName(Q("TabSheet" + IntToStr(static_cast<int>(Browsers.size()))));
    // The empty owner slot has to exist before EmbedFrameBrowser is called, because it is passed
    // in to be filled. Browsers keeps a plain pointer for daily use.
    FOwnedBrowsers.emplace_back();
    IWebBrowser* browser = EmbedFrameBrowser(sheet, QuestionnaireEditorBrowserFactory(), FOwnedBrowsers.back());
    // Links and forms in a report are refused, so the tab keeps showing the report it was given.
    browser->OnBeforeNavigate = [](const std::string&, const std::string&, bool& cancel) { cancel = true; };
    // The charts of a report are pictures written beside the web root.
    if (!GApplicationDataFolder.empty()) browser->AddServedFolder(GraphImagesFolder(GApplicationDataFolder));
    Browsers.push_back(browser);
    PageControl->addTab(sheet, Q(name));
  }

  connect(ListView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    // The signal reports any change to an item, including those FillList makes, which FFilling
    // keeps out. Fonts and colours raise it too, so the box is compared with the model below and
    // only a real difference counts as a click.
    if (FFilling || column != 0 || !FModel) return;
    const int row = item->data(0, ResponsesRowRole).toInt();
    if (row < 0 || row >= static_cast<int>(FModel->Rows().size())) return;
    // The list is filled again once the view is done with the clicked item.
    if ((item->checkState(0) == Qt::Checked) != (FModel->Rows()[row].CheckState == rcsChecked))
      DeferRebuild(this, [this, row] {
        // Tested again because this runs later, when the model may have been replaced or have
        // fewer rows than at the click.
        if (FModel && row < static_cast<int>(FModel->Rows().size())) ToggleRow(row);
      });
  });
  connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
    ToggleRow(item->data(0, ResponsesRowRole).toInt());
  });
  connect(ListView->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    if (!FModel) return;
    // The model sorts its own rows, so the list has to be filled again to give each item the index
    // of its row in the new order.
    FModel->SortByColumn(column);
    FillList();
  });
  connect(TreeView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    if (FFilling || column != 0 || !FModel) return;
    const int node = item->data(0, ResponsesNodeRole).toInt();
    if (node < 0 || node >= static_cast<int>(FModel->Nodes().size())) return;
    // 2 is the checked state, as in FillTree. As with the rows, the toggle is put off, because
    // filling the tree at once would delete the item whose signal is still being handled.
    if ((item->checkState(0) == Qt::Checked) != (FModel->Nodes()[node].CheckState == 2))
      DeferRebuild(this, [this, node] {
        if (FModel && node < static_cast<int>(FModel->Nodes().size())) ToggleNode(node);
      });
  });
  // A report is built when its tab is shown and again at each later switch; hidden tabs are left
  // as they were, so changes do not cost one report per tab.
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int) { RenderReport(); });
  // Both values are part of the report's parameters, so a change means building the report again
  // and not just redrawing the page.
  for (QSpinBox* edit : {EditSignificantDigits, EditTotalScore})
    connect(edit, qOverload<int>(&QSpinBox::valueChanged), this, [this](int) { RenderReport(); });
  connect(EditZoomAmount, qOverload<int>(&QSpinBox::valueChanged), this, [this](int value) {
    // SetZoom stores FZoom before it writes the box, so a value that is already in force ends
    // here.
    if (value != FZoom) SetZoom(value);
  });
  connect(ButtonPause, &QToolButton::clicked, this, [this] { Pause(!FPaused); });
  // One button stands for two actions, chosen by the lock state in the same way as UpdateActions
  // chooses its caption. A disabled action is not triggered.
  connect(ButtonLock, &QToolButton::clicked, this, [this] {
    QAction* current = FModel && FModel->ResponsesLocked() ? ActionUnlockResponses : ActionLockResponses;
    if (current->isEnabled()) current->trigger();
  });

  // The command is copied into the connection, which outlives this call. Run then gives every
  // action the same error handling and refresh.
  const auto on = [this](QAction* a, std::function<void()> command) {
    connect(a, &QAction::triggered, this, [this, command] { Run(command); });
  };
  // The check commands change the model and refill only the view concerned. They do not render; a
  // new report is left to the model's OnRender.
  on(ActionCheckAllQuestions, [this] { FModel->CheckAllNodes(true); FillTree(); });
  on(ActionUncheckAllQuestions, [this] { FModel->CheckAllNodes(false); FillTree(); });
  on(ActionCheckAllAttachmentQuestions, [this] { FModel->CheckAttachmentQuestions(); FillTree(); });
  on(ActionCheckAllAttendees, [this] { FModel->CheckAllRows(true); FillList(); });
  on(ActionUncheckAllAttendees, [this] { FModel->CheckAllRows(false); FillList(); });
  on(ActionPause, [this] { Pause(true); });
  on(ActionResume, [this] { Pause(false); });
  on(ActionEditResponse, [this] { EditResponse(); });
  // 1 stands for not submitted and 2 for submitted in the state passed to the model.
  on(ActionNotSubmitted, [this] { ChangeStatus(1); });
  on(ActionSubmitted, [this] { ChangeStatus(2); });
  on(ActionLockResponses, [this] { Lock(true); });
  on(ActionUnlockResponses, [this] { Lock(false); });
  on(ActionCopy, [this] { CopyBrowserSelection(*Browsers[PageControl->currentIndex()], false); });
  on(ActionExportDataToExcel, [this] { ExportData(false); });
  on(ActionExportDataWithAttachmentsToExcel, [this] { ExportData(true); });
  on(ActionRunReport, [this] { RunCustomReport(); });
  on(ActionExportCustomReportDatabase, [this] { ExportCustomReportDatabase(); });
  on(ActionExportToWord, [this] { ExportBrowserToWord(*Browsers[PageControl->currentIndex()]); });
  on(ActionExportToExcel, [this] { ExportBrowserToExcel(*Browsers[PageControl->currentIndex()]); });
  on(ActionSendEmail, [this] {
    // Asks the server for the event so that the attendees can be taken from its reply. The id goes
    // through a number and back, so only a number is put into the XML; a missing or non-numeric id
    // becomes 0.
    std::string reply = Server().SendRequest("<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"" +
                                             IntToStr(StrToIntDef(FModel->Survey().GetAttribute("internaleventid"), 0)) +
                                             "\"/>");
    EmailAttendees(Server().ParseReply(reply), EmailTemplateAttendees, {});
  });
  on(ActionZoomIn, [this] { SetZoom(FZoom + 25); });
  on(ActionZoomOut, [this] { SetZoom(FZoom - 25); });
  on(ActionPrintPreview, [this] { PrintPreviewBrowser(*Browsers[PageControl->currentIndex()]); });
  on(ActionPrint, [this] { PrintBrowser(*Browsers[PageControl->currentIndex()], true); });
  on(ActionHelp, [] { ShowFormHelp(HelpContextResponseManagement); });
  on(ActionClose, [this] { Close(); });
  // Sets the caption and hint of the pause button, which has none yet; the empty caption is what
  // lets this call past the early return in Pause. No report is built, as there is no model.
  Pause(false);
}

// The callbacks capture this form, so they are cleared before the browsers and the model are
// destroyed. The chart pictures written for the last report are deleted with the window.
TFormQuestionnaireResponseManagement::~TFormQuestionnaireResponseManagement() {
  for (IWebBrowser* browser : Browsers) browser->OnBeforeNavigate = nullptr;
  if (FModel) FModel->OnRender = nullptr;
  if (FGraphs) FGraphs->DeleteGeneratedFiles();
}

// Fetches the responses, wraps them in a new model and fills both views. It does not call
// RenderReport itself: Execute does so once the window state is set.
void TFormQuestionnaireResponseManagement::Load(int questionnaireId) {
  TSurveyResponseData data = LoadSurveyResponseDataWaiting(
      Server(), "<qn:questionnaire xmlns:qn=\"quarnel-node-2.2\" eventquestionnaireid=\"" + IntToStr(questionnaireId) + "\"/>",
      ResponseManagementNamespace);
  TQuestionnaireResponseManagementModel::TOptions options;
  options.ChildSubdomain = SurveySelectionInChildSubdomain();
  options.AdministratorView = GAdministratorView;
  options.UserId = Server().UserId();
  FModel = std::make_unique<TQuestionnaireResponseManagementModel>(std::move(data), options);
  FModel->OnRender = [this] { RenderReport(); };
  // A new model has its own update count, so a pause already in force has to be applied to it.
  // Otherwise reports would be built while paused, and the EndUpdate on resuming would have no
  // matching BeginUpdate.
  if (FPaused) FModel->BeginUpdate();
  FillList();
  FillTree();
  UpdateActions();
}

// The first report is built before the modal loop starts, so the window opens with its page. True
// is returned only for mrOk.
bool TFormQuestionnaireResponseManagement::Execute(int questionnaireId) {
  Load(questionnaireId);
  setWindowState(windowState() | Qt::WindowMaximized);
  RenderReport();
  return ShowModal() == mrOk;
}

// Gives model row indexes, not list positions. Walking the list from the top puts them in display
// order, so front() in EditResponse is the topmost selected row.
std::vector<int> TFormQuestionnaireResponseManagement::SelectedRows() const {
  std::vector<int> rows;
  for (int i = 0; i < ListView->topLevelItemCount(); ++i)
    if (ListView->topLevelItem(i)->isSelected()) rows.push_back(ListView->topLevelItem(i)->data(0, ResponsesRowRole).toInt());
  return rows;
}

// Replaces the selection: rows that are not named are deselected, and an index that no item
// carries is ignored.
void TFormQuestionnaireResponseManagement::SelectRows(const std::vector<int>& rows) {
  for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = ListView->topLevelItem(i);
    item->setSelected(std::find(rows.begin(), rows.end(), item->data(0, ResponsesRowRole).toInt()) != rows.end());
  }
  UpdateActions();
}

// Draws the list again from the model. The selection would be lost with the old items, so the
// selected row indexes are noted first and selected again as the new items are made.
void TFormQuestionnaireResponseManagement::FillList() {
  const std::vector<int> selected = ListView->topLevelItemCount() ? SelectedRows() : std::vector<int>();
  // Creating items and setting their boxes raises itemChanged, and the handler would take that for
  // clicks.
  FFilling = true;
  ListView->clear();
  for (size_t i = 0; i < FModel->Rows().size(); ++i) {
    const TManagementRow& row = FModel->Rows()[i];
    auto* item = new QTreeWidgetItem(ListView, {Q(row.Caption), Q(row.Company), Q(row.Status), Q(row.Revised), Q(row.Published)});
    item->setData(0, ResponsesRowRole, static_cast<int>(i));
    item->setToolTip(0, Q(row.Evaluator ? "Evaluator" : "Respondent"));
    QFont font = item->font(0);
    font.setItalic(row.Evaluator);
    item->setFont(0, font);
    // A row that cannot be checked gets no check state, so no box is drawn, and its name is shown
    // in the disabled text colour. The others get a box that follows the model.
    if (row.CheckState == rcsUnavailable) {
      item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
      item->setForeground(0, ListView->palette().brush(QPalette::Disabled, QPalette::Text));
    } else {
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(0, row.CheckState == rcsChecked ? Qt::Checked : Qt::Unchecked);
    }
    if (std::find(selected.begin(), selected.end(), static_cast<int>(i)) != selected.end()) item->setSelected(true);
  }
  FFilling = false;
}

// Builds the tree from the flat node list, where a parent has to come before its children because
// items holds only the nodes made so far. With parents -1, 0, 1, node 2 goes under items[1]. The
// whole tree is expanded again afterwards.
void TFormQuestionnaireResponseManagement::FillTree() {
  FFilling = true;
  TreeView->clear();
  std::vector<QTreeWidgetItem*> items;
  for (size_t i = 0; i < FModel->Nodes().size(); ++i) {
    const TManagementNode& node = FModel->Nodes()[i];
    QTreeWidgetItem* item = node.Parent < 0 ? new QTreeWidgetItem(TreeView) : new QTreeWidgetItem(items[node.Parent]);
    item->setText(0, Q(node.Caption));
    item->setData(0, ResponsesNodeRole, static_cast<int>(i));
    // State 1 is an empty box and 2 a checked one. Any other state sets no check state, so the
    // node appears without a box.
    if (node.CheckState == 1 || node.CheckState == 2) {
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(0, node.CheckState == 2 ? Qt::Checked : Qt::Unchecked);
    }
    items.push_back(item);
  }
  TreeView->expandAll();
  FFilling = false;
}

// The model decides what the toggle does, and the list is then filled from it. A click that the
// model turns down is thereby undone in the view.
void TFormQuestionnaireResponseManagement::ToggleRow(int row) {
  if (!FModel) return;
  FModel->ToggleRow(row);
  FillList();
  UpdateActions();
}

// The whole tree is filled again, not just the clicked item, so other nodes that the model changed
// with it are shown correctly too.
void TFormQuestionnaireResponseManagement::ToggleNode(int node) {
  if (!FModel) return;
  FModel->ToggleNode(node);
  FillTree();
}

// Runs work behind a wait window with both views and both toolbars disabled, so the user cannot
// start a second command from them meanwhile. Because restore is declared after wait, it is
// destroyed first: the controls are usable again before the wait window goes.
template <class F>
void TFormQuestionnaireResponseManagement::Busy(const char* caption, const char* text, F&& work) {
  TWaitFormScope wait(Tr(caption), Tr(text));
  ListView->setUpdatesEnabled(false);
  TreeView->setUpdatesEnabled(false);
  // The toolbars are found by object name, so renaming them would silently leave them enabled; a
  // missing one gives null and is skipped.
  const std::vector<QWidget*> controls = {ListView, TreeView, findChild<QWidget*>("Toolbar"),
                                          findChild<QWidget*>("ToolbarOptions")};
  for (QWidget* control : controls)
    if (control) control->setEnabled(false);
  struct TRestore {
    TFormQuestionnaireResponseManagement* Form;
    std::vector<QWidget*> Controls;
    // Being a destructor, this also runs when work throws, so a failed report or export does not
    // leave the window disabled.
    ~TRestore() {
      for (QWidget* control : Controls)
        if (control) control->setEnabled(true);
      Form->ListView->setUpdatesEnabled(true);
      Form->TreeView->setUpdatesEnabled(true);
    }
  } restore{this, controls};
  work();
}

// Gathers the values that the stylesheets get from the window, read afresh for each report so that
// the spin boxes take effect at once.
TReportParameters TFormQuestionnaireResponseManagement::Parameters(bool exporting) const {
  TReportParameters parameters;
  parameters.CanViewPage = FModel->Rights().CanViewPage;
  parameters.SignificantDigits = EditSignificantDigits->value();
  parameters.TotalScore = EditTotalScore->value();
  // Only a report for the screen gets the picture folder; an export is built without it, as is any
  // report when no application data folder is set.
  if (!exporting && !GApplicationDataFolder.empty()) parameters.GraphImagesPath = GraphImagesFolder(GApplicationDataFolder);
  parameters.DecimalSeparator = std::string(1, FormatSettings().DecimalSeparator);
  return parameters;
}

void TFormQuestionnaireResponseManagement::RenderReport() {
  // A count above zero means paused or in the middle of a batch of changes. Nothing is noted for
  // later; Pause(false) calls this method again itself.
  if (!FModel || FModel->UpdateCount() > 0) return;
  const int tab = PageControl->currentIndex();
  if (tab < 0 || tab >= static_cast<int>(Browsers.size()) || tab >= static_cast<int>(FReports.size())) return;
  // Counts the attempts that pass the tests above, including those that then fail.
  ++FRenderCount;
  const TResponseReport& report = FReports[tab];
  try {
    std::string html;
    Busy(SWaitCaptionReport, SWaitBuildingReport, [&] {
      html = FModel->BuildReport(GetStylesheet(report.StyleSheet), report.IncludeAnswers, false, Parameters(false));
      // The old pictures go after the new report is built, so a failed build leaves the page on
      // screen with its charts, and before RenderGraphs, so the new pictures are not deleted with
      // them.
      FGraphs->DeleteGeneratedFiles();
      if (!GApplicationDataFolder.empty()) {
        FGraphs->LoadFromString(html);
        FGraphs->RenderGraphs(GraphImagesFolder(GApplicationDataFolder));
      }
    });
    ShowHtmlInBrowser(*Browsers[tab], html, TQuestionnaireEvaluatorModel::PageBaseFolder(), false);
    // The zoom is a style set by script on the earlier document, so a new page has to be given it
    // again.
    SetZoom(FZoom);
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    // Tab changes, spin boxes and the model's callback come here without going through Run, so
    // errors are shown on the spot. The wider std::exception keeps other failures from escaping
    // into Qt's signal handling.
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
}

void TFormQuestionnaireResponseManagement::UpdateActions() {
  if (!FModel) return;
  // Editing, and setting the status, depend on which rows are selected, which is why a change of
  // selection also leads here.
  const std::vector<int> selected = SelectedRows();
  ActionEditResponse->setEnabled(FModel->CanEdit(selected));
  const bool status = FModel->CanChangeStatus(selected);
  ActionNotSubmitted->setEnabled(status);
  ActionSubmitted->setEnabled(status);
  // The status button is not kept as a member, so it is found by its object name.
  if (auto* button = findChild<QToolButton*>("ButtonStatus")) button->setEnabled(status);
  ActionLockResponses->setEnabled(FModel->CanLock());
  ActionUnlockResponses->setEnabled(FModel->CanUnlock());
  // The button shows the action that is possible next: unlock while the responses are locked, lock
  // otherwise. Its caption and enabled state are copied and do not follow the action by
  // themselves.
  QAction* lock = FModel->ResponsesLocked() ? ActionUnlockResponses : ActionLockResponses;
  ButtonLock->setText(lock->text());
  ButtonLock->setEnabled(lock->isEnabled());
  // Custom reports and their export are turned off while the responses are locked.
  const bool reports = !FModel->ResponsesLocked();
  ActionRunReport->setEnabled(reports);
  ActionExportCustomReportDatabase->setEnabled(reports);
  ButtonCustomReports->setEnabled(reports);
  const bool page = FModel->Rights().CanViewPage;
  ActionExportToWord->setEnabled(page);
  ActionExportToExcel->setEnabled(page);
  ActionZoomIn->setEnabled(FZoom <= 500);
  ActionZoomOut->setEnabled(FZoom > 25);
}

// EAbort ends a command silently and EQuarnelError is shown; other exceptions leave this method
// before the actions are refreshed.
void TFormQuestionnaireResponseManagement::Run(const std::function<void()>& command) {
  try {
    command();
  } catch (const EAbort&) {
  } catch (const EQuarnelError& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
  UpdateActions();
}

// Opens the respondent or the evaluator editor for the row, depending on its kind, and puts the
// saved record back into the model. An editor that saved nothing leaves recordXml empty, and then
// neither the model nor the list is touched.
void TFormQuestionnaireResponseManagement::EditResponse() {
  const std::vector<int> selected = SelectedRows();
  if (!FModel->CanEdit(selected)) return;
  // front() needs at least one row, so this relies on CanEdit turning down an empty selection.
  const int row = selected.front();
  // This refers into the model's rows, so it must not be used once ReplaceRecord has changed them.
  const TManagementRow& r = FModel->Rows()[row];
  const std::string attendeeId = r.Record.GetAttribute("eventattendeeid");
  std::string recordXml;
  if (!r.Evaluator) {
    auto editor = CreateForm<TFormQuestionnaireResponseEditor>(nullptr, FServer);
    if (editor->Execute(FModel->Survey().Xml(), r.Record.Xml(), attendeeId, true)) recordXml = editor->RecordText();
  } else {
    auto evaluator = CreateForm<TFormQuestionnaireEvaluator>(nullptr, FServer);
    if (evaluator->Execute(FModel->Survey().Xml(), attendeeId, true, true)) recordXml = evaluator->RecordText();
  }
  if (recordXml.empty()) return;
  // The editors keep the record under their own element name: the attendee document's is kept.
  const TXMLNode edited = LoadQuestionnaireXML(recordXml);
  const TXMLNode record = LoadQuestionnaireXML("<qn:questionnaireattendee xmlns:qn=\"quarnel-node-2.2\"/>");
  // The content moves over and only the root's name differs: an edited root with
  // eventattendeeid="7" and two children becomes a questionnaireattendee element with the same
  // attribute and the same two children in order.
  CopyAttributes(edited, record);
  for (TXMLNode child = edited.FirstChild(); child; child = child.NextSibling()) AppendNodeCopy(child, record);
  FModel->ReplaceRecord(row, record.Xml());
  FillList();
}

// The rows are those selected now, and the model is asked again whether they may change before
// anything is sent.
void TFormQuestionnaireResponseManagement::ChangeStatus(int state) {
  const std::vector<int> selected = SelectedRows();
  if (!FModel->CanChangeStatus(selected)) return;
  try {
    FModel->ChangeStatus(Server(), selected, state);
  } catch (...) {
    // Rows changed before the failure have to be shown as well, so the list is filled again before
    // the error goes on to Run.
    FillList();
    throw;
  }
  FillList();
}

void TFormQuestionnaireResponseManagement::Lock(bool locked) {
  // The permission tested depends on the direction, so a command that is no longer allowed ends
  // before the user is asked.
  if (locked ? !FModel->CanLock() : !FModel->CanUnlock()) return;
  if (MessageDlg(Tr(locked ? SPromptLockResponses : SPromptUnlockResponses), TMsgDlgType::mtConfirmation,
                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  FModel->SetLocked(Server(), locked);
  FillList();
  // Run refreshes the actions too, but only after the message below is closed; this call updates
  // the lock button behind it.
  UpdateActions();
  MessageDlg(Tr(locked ? SPromptLocked : SPromptUnlocked), TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
}

// Switches between paused and running and keeps BeginUpdate and EndUpdate in pairs: the count
// changes only when the state does, however often the same state is asked for.
void TFormQuestionnaireResponseManagement::Pause(bool paused) {
  // A repeated request has nothing to do, except for the first call from the constructor, when the
  // button has no caption yet.
  if (paused == FPaused && ButtonPause->text().size()) return;
  if (FModel) {
    if (paused && !FPaused) FModel->BeginUpdate();
    if (!paused && FPaused) FModel->EndUpdate();
  }
  // Stored only after the tests above, which need the previous state.
  FPaused = paused;
  // The caption names what the next click will do, so a paused window shows Resume.
  ButtonPause->setText(Q(paused ? SCaptionResumeReport : SCaptionPauseReport));
  ButtonPause->setToolTip(Q(paused ? SHintResumeReport : SHintPauseReport));
  if (!paused) RenderReport();
}

// Exports either a workbook or an archive with the attachments. A file name passed in skips the
// dialog; an empty one asks the user, and cancelling ends the command before anything is built.
void TFormQuestionnaireResponseManagement::ExportData(bool withAttachments, const std::string& fileName) {
  if (FPaused) {
    MessageDlg(Tr(SSurveyPausedMessage), TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return;
  }
  TFileDialogRequest request;
  request.Save = true;
  request.OverwritePrompt = true;
  request.DefaultExt = withAttachments ? "zip" : "xlsx";
  request.Filter = Tr(withAttachments ? SZipFilter : SExcelFilter);
  request.FileName = fileName;
  if (fileName.empty() && !QuarnelPrompt().PromptForFileName(request)) return;
  Busy(SWaitCaptionExporting, SWaitExporting, [&] {
    if (!withAttachments) {
      const std::string description =
          FModel->BuildReport(GetStylesheet(GXslRootFolder + AnswerComparisonExcelStylesheet), true, true, Parameters(true));
      WriteReportWorkbook(description, request.FileName);
      // Leaves only the lambda, not the method, so the finished workbook is still opened below.
      return;
    }
    // The archive is described by the model and fetched from the server, so in this branch no
    // workbook is written here.
    const std::string archive = FModel->ArchiveRequest(GetStylesheet(GXslRootFolder + AttachmentsExcelStylesheet),
                                                       Server().EncryptionKind(), Parameters(true));
    DownloadSurveyArchive(Server(), archive, request.FileName);
  });
  // Comes after Busy has returned, so the wait window is gone and the controls work again before
  // the file is opened or offered. If the export throws, this point is not reached.
  if (withAttachments)
    OfferSurveyArchive(request.FileName, ResponseManagementNamespace);
  else
    ShellOpen(request.FileName);
}

namespace {

// The builder comes from an entry point that has to be set beforehand; without one the error is
// thrown and shown by Run. The caller owns the builder returned.
std::unique_ptr<IProjectReportBuilder> ReportBuilder() {
  const TProjectExportEntryPoints& points = GetProjectExportEntryPoints();
  if (!points.CreateReportBuilder)
    throw EQuarnelError(::Translate(ProjectExportsNamespace, SErrorNoReportBuilder));
  return points.CreateReportBuilder();
}

}  // namespace

void TFormQuestionnaireResponseManagement::RunCustomReport() {
  // The data is taken before a builder is made, so a failure here creates none. The builder is a
  // temporary that lives until the call below ends, so nothing may keep a reference to it.
  const std::string data = FModel->TableData();
  RunSurveyCustomReport(*ReportBuilder(), data);
}

void TFormQuestionnaireResponseManagement::ExportCustomReportDatabase() {
  // Same order and same builder lifetime as in RunCustomReport; only the final call differs.
  const std::string data = FModel->TableData();
  ExportSurveyReportDatabase(*ReportBuilder(), data);
}

// Sets the zoom for the window and applies it to the visible tab alone. Other tabs get it when
// they are shown, because RenderReport ends by calling this with FZoom.
void TFormQuestionnaireResponseManagement::SetZoom(int zoom) {
  FZoom = zoom;
  if (EditZoomAmount->value() != zoom) {
    // Writing the box would raise valueChanged and call this method a second time.
    const QSignalBlocker block(EditZoomAmount);
    EditZoomAmount->setValue(zoom);
  }
  const int tab = PageControl->currentIndex();
  // The script needs a loaded page to work on; without one the value is still kept in FZoom for
  // the next report.
  if (tab >= 0 && tab < static_cast<int>(Browsers.size()) && Browsers[tab]->HasDocument())
    Browsers[tab]->ExecScript("document.body.style.zoom='" + IntToStr(zoom) + "%';");
  UpdateActions();
}

// ---- The seams ---------------------------------------------------------------------------------------------

void InstallQuestionnaireResponseManagement() {
  // Each call makes a new window, so no checks, zoom or pause carry over from an earlier one, and
  // the caller gets the result of Execute.
  SetSurveyResponseManagementEntryPoint([](int questionnaireId) {
    auto window = CreateForm<TFormQuestionnaireResponseManagement>();
    return window->Execute(questionnaireId);
  });
}
