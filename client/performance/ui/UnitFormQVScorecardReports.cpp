/*
 * Shows a scorecard's reports in an embedded browser beside a report tree, with a panel that
 * filters the results and a dialog that exports subjects to Excel. Loading requests the report
 * list and the scorecard, prepares the results, then builds the tree and the panel from them.
 * Selecting a tree node asks the site object for a page and puts it in the browser, and the
 * browser's download event goes back to that object, whose state decides whether other nodes may
 * be picked. Applying the filter loads the panel's XML into the window's results and rebuilds the
 * tree. The results object is shared with the export dialog by reference, so it must stay alive
 * while that dialog is open.
 */
#include "client/performance/ui/UnitFormQVScorecardReports.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/performance/UnitPostHTMLForm.h"
#include "client/performance/UnitScorecardEvaluationEditing.h"
#include "client/shell/ui/UnitWebBrowserObjectToImageConverter.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Item data keys: an index into FNodes, a row index in the filter, and a subject's address. They
// start above Qt::UserRole because Qt keeps the lower roles for itself.
constexpr int ReportNodeRole = Qt::UserRole + 1;
constexpr int FilterRowRole = Qt::UserRole + 2;
constexpr int ExportSubjectRole = Qt::UserRole + 3;

// The static is built on the first call, so a factory can be set at any time before the first
// window without depending on the start-up order of globals.
TFrameBrowserFactory& ReportsBrowserFactory() {
  static TFrameBrowserFactory factory;
  return factory;
}

void ShowError(const std::exception& error) {
  MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
}

// The form name is the scope for the lookup, so a literal has to be fetched through the helper of
// the form it belongs to.
std::string ReportsText(const char* literal) { return Translate("TFormQVScorecardReports", literal); }
std::string ExportText(const char* literal) { return Translate("TFormQVScorecardExport", literal); }

// Returns true only after a Yes, when the file has been handed to the shell. Closing the prompt in
// another way counts as No.
bool AskToOpen(const char* literal, const std::string& fileName) {
  if (MessageDlg(Translate("TFormQVScorecardReports", literal), TMsgDlgType::mtConfirmation,
                 TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) != mrYes)
    return false;
  ShellOpen(fileName);
  return true;
}

// Closes the wait form on every path.
struct TWaitScope {
  TWaitScope(const std::string& caption, const std::string& text) { QuarnelPrompt().ShowWait(caption, text, 5, false); }
  ~TWaitScope() { QuarnelPrompt().HideWait(); }
};

// The request carries the proposed name in and the chosen name out. On cancel it returns false and
// leaves fileName untouched, so callers must test the result before they write. The dialog is told
// to ask about overwriting, and the callers do not ask again.
bool ChooseFile(const std::string& proposed, const char* ext, const char* filter, std::string& fileName) {
  TFileDialogRequest request;
  request.Save = true;
  request.Title = ExportText("_CCaptionExport|Export");
  request.DefaultExt = ext;
  request.Filter = filter;
  request.FileName = proposed;
  request.OverwritePrompt = true;
  if (!QuarnelPrompt().PromptForFileName(request)) return false;
  fileName = request.FileName;
  return true;
}

}  // namespace

// ---- Filter panel ------------------------------------------------------------------------------------------

TFrameQVScorecardReportFilter::TFrameQVScorecardReportFilter(QWidget* parent) : QWidget(parent) {
  setObjectName("FrameReportFilter");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Toolbar = new QToolBar(this);
  Toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  ActionApplyFilter = Toolbar->addAction("&Apply");
  ActionApplyFilter->setObjectName("ActionApplyFilter");
  ActionCheckAll = Toolbar->addAction("Check All");
  ActionCheckAll->setObjectName("ActionCheckAll");
  ActionUncheckAll = Toolbar->addAction("Uncheck All");
  ActionUncheckAll->setObjectName("ActionUncheckAll");
  ActionHelp = Toolbar->addAction("Help");
  connect(ActionApplyFilter, &QAction::triggered, this, [this] { Run([this] { Apply(); }); });
  connect(ActionCheckAll, &QAction::triggered, this, [this] { Run([this] { CheckAll(true); }); });
  connect(ActionUncheckAll, &QAction::triggered, this, [this] { Run([this] { CheckAll(false); }); });
  connect(ActionHelp, &QAction::triggered, this, [] { ShowHelpTopic(ScorecardReportsHelpContext); });
  layout->addWidget(Toolbar);
  PageControl = new QTabWidget(this);
  // The order is a contract: t is cast to TScorecardFilterTab below, and CheckAll casts the index
  // of the open page the same way. Moving a page means changing the enum, the headers and this
  // list together.
  const char* names[3] = {"Sessions", "Subjects", "Metrics"};
  const QStringList headers[3] = {{"Name", "Start", "End"}, {"Name", "Is Deleted"}, {"Name"}};
  for (int t = 0; t < 3; ++t) {
    auto* list = new QTreeWidget(PageControl);
    list->setObjectName(QString("ListView") + names[t]);
    list->setRootIsDecorated(false);
    list->setHeaderLabels(headers[t]);
    list->setColumnWidth(0, 180);
    list->header()->setSectionsClickable(true);
    FLists[t] = list;
    PageControl->addTab(list, names[t]);
    const auto tab = static_cast<TScorecardFilterTab>(t);
    connect(list, &QTreeWidget::itemChanged, this, [this, tab](QTreeWidgetItem* item, int column) {
      // Qt sends itemChanged for changes made by code as well. FFilling shuts out those from Fill
      // and Toggle, and column 0 is the one with the check box.
      if (FFilling || column != 0) return;
      const int row = item->data(0, FilterRowRole).toInt();
      const bool wanted = item->checkState(0) == Qt::Checked;
      Run([&] {
        // Toggle flips whatever state it finds, so it may run only when the box and the filter
        // differ. A change that leaves the check state alone would otherwise invert the row.
        if (FFilter.IsChecked(tab, row) != wanted) Toggle(tab, row);
      });
    });
    connect(list->header(), &QHeaderView::sectionClicked, this, [this, t, tab](int column) {
      Run([&] {
        // The direction has to be worked out before FSortColumn is overwritten. With column 0
        // sorted ascending, a click on column 0 gives descending; a click on column 1 then starts
        // ascending again.
        FSortAscending[t] = FSortColumn[t] == column ? !FSortAscending[t] : true;
        FSortColumn[t] = column;
        FFilter.Sort(tab, column, FSortAscending[t]);
        Fill(tab);
      });
    });
  }
  layout->addWidget(PageControl, 1);
  // Nothing differs from the loaded results yet; Toggle enables the action at the first change.
  ActionApplyFilter->setEnabled(false);
}

// Wraps the panel's commands, since an exception must not escape from a slot into Qt's event loop.
// EAbort ends a command silently, and its handler stands first so that the general one does not
// turn it into a message.
void TFrameQVScorecardReportFilter::Run(const std::function<void()>& command) {
  try {
    command();
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    ShowError(error);
  }
}

void TFrameQVScorecardReportFilter::Load(TQVScorecardResults& results) {
  FFilter.Load(results);
  for (int t = 0; t < 3; ++t) Fill(static_cast<TScorecardFilterTab>(t));
  // Opens on Subjects, the second page.
  PageControl->setCurrentIndex(1);
  ActionApplyFilter->setEnabled(false);
}

// Rebuilds one list from the filter's rows. Each item stores its row index, and those indexes are
// good only for the present row order, so a sort has to be followed by a fill. FFilling stays set
// throughout, or each setCheckState would come back as if the user had clicked.
void TFrameQVScorecardReportFilter::Fill(TScorecardFilterTab tab) {
  FFilling = true;
  QTreeWidget* list = List(tab);
  list->clear();
  std::vector<TScorecardFilterRow>& rows = FFilter.Rows(tab);
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    auto* item = new QTreeWidgetItem(list);
    for (size_t c = 0; c < rows[static_cast<size_t>(i)].Columns.size(); ++c)
      item->setText(static_cast<int>(c), QString::fromStdString(rows[static_cast<size_t>(i)].Columns[c]));
    item->setData(0, FilterRowRole, i);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, FFilter.IsChecked(tab, i) ? Qt::Checked : Qt::Unchecked);
  }
  FFilling = false;
}

// Flips the row in the filter first, then copies the filter's answer to the item, found by its
// stored index. FFilling is raised only after the filter's own call, so an exception from that
// call cannot leave the panel deaf to clicks.
void TFrameQVScorecardReportFilter::Toggle(TScorecardFilterTab tab, int row) {
  FFilter.Toggle(tab, row);
  FFilling = true;
  QTreeWidget* list = List(tab);
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->data(0, FilterRowRole).toInt() == row)
      list->topLevelItem(i)->setCheckState(0, FFilter.IsChecked(tab, row) ? Qt::Checked : Qt::Unchecked);
  FFilling = false;
  ActionApplyFilter->setEnabled(true);
}

// Works on the open page only and goes through Toggle for rows that differ. For rows checked,
// unchecked, checked, Check All toggles just the middle one; if all are checked already, Apply
// keeps its present state.
void TFrameQVScorecardReportFilter::CheckAll(bool checked) {
  const int index = PageControl->currentIndex();
  // QTabWidget reports -1 when it has no current page, and an index above 2 has no matching enum
  // value, so the cast below needs this guard.
  if (index < 0 || index > 2) throw EQuarnelError("Unknown tabsheet");
  const auto tab = static_cast<TScorecardFilterTab>(index);
  for (int i = 0; i < static_cast<int>(FFilter.Rows(tab).size()); ++i)
    if (FFilter.IsChecked(tab, i) != checked) Toggle(tab, i);
}

// The action is disabled last. If validation or the handler throws, the line is not reached, the
// action stays enabled and the user can correct the choice and apply again.
void TFrameQVScorecardReportFilter::Apply() {
  FFilter.Validate();
  if (OnApplyFilter) OnApplyFilter();
  ActionApplyFilter->setEnabled(false);
}

// ---- Export dialog -----------------------------------------------------------------------------------------

TFormQVScorecardExport::TFormQVScorecardExport(QWidget* owner, TQVPermissionRoles* roles)
    : TQuarnelForm(owner), FRoles(roles) {
  SetName("FormQVScorecardExport");
  SetCaption("Export Scorecards");
  auto* layout = new QVBoxLayout(this);
  auto* header = new QLabel(
      "<b>Export Scorecards</b><br>Each subject's scorecard will be exported to Excel as a separate file.  Selecting "
      "multiple subjects will create a zip file containing each individual report.",
      this);
  header->setWordWrap(true);
  layout->addWidget(header);
  auto* subjects = new QGroupBox("Select Subjects", this);
  auto* subjectsLayout = new QVBoxLayout(subjects);
  auto* toolbar = new QToolBar(subjects);
  toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  ActionCheckAll = toolbar->addAction("&Check All");
  ActionUncheckAll = toolbar->addAction("&Uncheck All");
  // These two are connected without an exception guard, as they only set check boxes on the list.
  connect(ActionCheckAll, &QAction::triggered, this, [this] { CheckAll(true); });
  connect(ActionUncheckAll, &QAction::triggered, this, [this] { CheckAll(false); });
  subjectsLayout->addWidget(toolbar);
  ListView = new QTreeWidget(subjects);
  ListView->setObjectName("ListView");
  ListView->setRootIsDecorated(false);
  ListView->setHeaderLabels({"Subject"});
  // With this policy Qt builds the context menu from the widget's own actions, which is why both
  // are added to the list as well as to the toolbar.
  ListView->setContextMenuPolicy(Qt::ActionsContextMenu);
  ListView->addAction(ActionCheckAll);
  ListView->addAction(ActionUncheckAll);
  subjectsLayout->addWidget(ListView);
  layout->addWidget(subjects, 1);
  auto* options = new QGroupBox("Other Options", this);
  auto* optionsLayout = new QVBoxLayout(options);
  CheckBoxIncludeEvaluatorComments = new QCheckBox("Include &evaluator comments", options);
  CheckBoxIncludeSelfEvaluationComments = new QCheckBox("Include &self-evaluation comments", options);
  optionsLayout->addWidget(CheckBoxIncludeEvaluatorComments);
  optionsLayout->addWidget(CheckBoxIncludeSelfEvaluationComments);
  layout->addWidget(options);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // The dialog closes only when a file was written. A cancelled file prompt returns false and an
  // error is shown here; in both cases the dialog stays open with its check marks kept.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    try {
      if (ExportChecked()) SetModalResult(mrOk);
    } catch (const EAbort&) {
    } catch (const std::exception& error) {
      ShowError(error);
    }
  });
  connect(buttons, &QDialogButtonBox::rejected, this, [this] { SetModalResult(mrCancel); });
  layout->addWidget(buttons);
  resize(480, 460);
}

// Keeps the address of the results and of each listed subject, so neither may be freed or replaced
// before the dialog is done. Preparation comes before the subjects are read, so the list shows the
// prepared results.
void TFormQVScorecardExport::Load(TQVScorecardResults& results) {
  FSavedFileName.clear();
  FResults = &results;
  PrepareScorecardExport(GQuarnelServer.get(), results, FRoles);
  ListView->clear();
  TQVScorecardSubjectList& subjects = results.GetScorecard().GetSubjects().GetItems();
  for (int i = 0; i < subjects.Count(); ++i) {
    TQVScorecardSubject& subject = subjects.GetItem(i);
    // Deleted subjects get no item and therefore cannot be exported from here.
    if (subject.GetIsDeleted().GetAsBoolean()) continue;
    auto* item = new QTreeWidgetItem(ListView);
    item->setText(0, QString::fromStdString(subject.GetName().GetAsString()));
    item->setData(0, ExportSubjectRole, QVariant::fromValue<void*>(&subject));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // No subject is preselected, so pressing OK straight away ends in the error for an empty
    // selection.
    item->setCheckState(0, Qt::Unchecked);
  }
  // Sorting is harmless to the export because each item carries its subject's address instead of a
  // position in the subject list.
  ListView->sortItems(0, Qt::AscendingOrder);
}

bool TFormQVScorecardExport::Execute(TQVScorecardResults& results) {
  Load(results);
  return ShowModal() == mrOk;
}

void TFormQVScorecardExport::CheckAll(bool checked) {
  for (int i = 0; i < ListView->topLevelItemCount(); ++i)
    ListView->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

// Collects the checked subjects in display order and writes them to one file. It returns false
// when the user cancels the file prompt and throws when nothing is checked; true means that the
// writer returned without an exception.
bool TFormQVScorecardExport::ExportChecked() {
  std::vector<TQVScorecardSubject*> checked;
  for (int i = 0; i < ListView->topLevelItemCount(); ++i)
    if (ListView->topLevelItem(i)->checkState(0) == Qt::Checked)
      checked.push_back(static_cast<TQVScorecardSubject*>(ListView->topLevelItem(i)->data(0, ExportSubjectRole).value<void*>()));
  if (checked.empty()) throw EQuarnelError(ExportText(SErrorNoSubjects));
  TScorecardExportOptions options;
  options.IncludeEvaluatorComments = CheckBoxIncludeEvaluatorComments->isChecked();
  options.IncludeSelfEvaluationComments = CheckBoxIncludeSelfEvaluationComments->isChecked();
  std::string fileName;
  // One checked subject gives a workbook named after that subject; three give a single zip named
  // after the scorecard.
  if (checked.size() == 1) {
    if (!ChooseFile(MakeSafeFileName(ScorecardSubjectFileName(checked[0]->GetName().GetAsString())), "xlsx",
                    "Excel 2007 files (*.xlsx)|*.xlsx|Excel 2000 files (*.xls)|*.xls", fileName))
      return false;
    // Starts after the file prompt has closed, so the wait form does not sit over it, and ends
    // with this block.
    TWaitScope wait(ExportText("_CCaptionExportingSingle|Exporting..."),
                    ExportText("_CTextExportingSingle|Exporting, please wait..."));
    WriteScorecardSubjectWorkbook(*FResults, *checked[0], options, fileName);
  } else {
    if (!ChooseFile(MakeSafeFileName(Format(ExportText(SArchiveFileName), {FResults->GetScorecard().GetName().GetAsString()})),
                    "zip", "Zip files (*.zip)|*.zip", fileName))
      return false;
    TWaitScope wait(ExportText("_CCaptionExportingMulti|Exporting..."),
                    ExportText("_CTextExportingMulti|Exporting, please wait..."));
    WriteScorecardSubjectArchive(*FResults, checked, options, fileName);
  }
  // Set only once the writer has returned. After a failed or cancelled export the name is still
  // the empty one from Load.
  FSavedFileName = fileName;
  return true;
}

// ---- Reports window ----------------------------------------------------------------------------------------

void TFormQVScorecardReports::SetBrowserFactory(TFrameBrowserFactory factory) {
  // Affects windows constructed afterwards: the constructor reads the factory once, when it embeds
  // its browser.
  ReportsBrowserFactory() = std::move(factory);
}

// Builds the actions first, then the toolbar, the docked panels and the browser, and connects the
// signals last. The final UpdateActions finds no results, so the two scorecard exports start
// disabled and wait for Load.
TFormQVScorecardReports::TFormQVScorecardReports(QWidget* owner, TQVPermissionRoles* roles)
    : TQuarnelForm(owner), FRoles(roles) {
  SetName("FormQVScorecardReports");
  SetCaption("Supplier Performance Management Reports");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const auto action = [this](const char* name, const char* caption, QKeySequence key, std::function<void()> run) {
    auto* item = new QAction(QString::fromUtf8(caption), this);
    item->setObjectName(name);
    if (!key.isEmpty()) {
      item->setShortcut(key);
      // The shortcut works only while the focus is on this form or one of its children. That needs
      // the action to be added to the form itself, which the addAction call below does.
      item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    // An action may come without a command, as Export does, because it only carries a menu. The
    // lambda copies run, since the parameter is gone by the time the action fires.
    if (run) connect(item, &QAction::triggered, this, [this, run] { Run(run); });
    addAction(item);
    return item;
  };
  ActionFilter = action("ActionFilter", "&Filters", {}, [this] { PanelFilter->setVisible(!PanelFilter->isVisible()); });
  ActionFilter->setCheckable(true);
  ActionPrintPreview = action("ActionPrintPreview", "Print Previe&w...", {}, [this] { PrintPreview(); });
  ActionPrint = action("ActionPrint", "&Print...", QKeySequence(Qt::CTRL | Qt::Key_P), [this] { Print(); });
  ActionExport = action("ActionExport", "&Export", {}, nullptr);
  ActionExportPageToWord = action("ActionExportPageToWord", "Export Page to &Word...", {}, [this] { ExportPageToWord(); });
  ActionExportPageToExcel = action("ActionExportPageToExcel", "Export Page To &Excel...", {}, [this] { ExportPageToExcel(); });
  ActionExportScorecardResults =
      action("ActionExportScorecardResults", "Export Scorecard &Results...", {}, [this] { ExportScorecardResults(); });
  ActionExportSubjectReports =
      action("ActionExportSubjectReports", "Export &Subject Reports...", {}, [this] { ExportSubjectReports(); });
  auto* exportMenu = new QMenu(this);
  exportMenu->addAction(ActionExportPageToWord);
  exportMenu->addAction(ActionExportPageToExcel);
  exportMenu->addSeparator();
  exportMenu->addAction(ActionExportScorecardResults);
  exportMenu->addAction(ActionExportSubjectReports);
  ActionExport->setMenu(exportMenu);
  ActionHelp = action("ActionHelp", "&Help", QKeySequence(Qt::Key_F1), [] { ShowHelpTopic(ScorecardReportsHelpContext); });

  Toolbar = new QToolBar(this);
  Toolbar->setObjectName("Toolbar");
  Toolbar->setMovable(false);
  Toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (QAction* item : {ActionFilter, ActionPrintPreview, ActionPrint, ActionExport, ActionHelp}) {
    Toolbar->addAction(item);
    // Export has no command of its own, so its button has to open the menu on a plain click
    // instead of after a delay or through an arrow.
    if (item->menu())
      if (auto* button = qobject_cast<QToolButton*>(Toolbar->widgetForAction(item)))
        button->setPopupMode(QToolButton::InstantPopup);
  }
  layout->addWidget(Toolbar);

  // Docked panels need a main window; it fills the form below the toolbar.
  auto* host = new QMainWindow(this);
  // QMainWindow makes itself a top-level window even when it has a parent; resetting the flags
  // turns it into an ordinary child that the layout can place.
  host->setWindowFlags(Qt::Widget);
  PanelReports = new QDockWidget("Reports", host);
  PanelReports->setObjectName("PanelReports");
  // The report tree cannot be closed, moved or floated. The filter panel keeps the default
  // features, so the user can also close it by its own button.
  PanelReports->setFeatures(QDockWidget::NoDockWidgetFeatures);
  TreeView = new QTreeWidget(PanelReports);
  TreeView->setObjectName("TreeView");
  TreeView->setHeaderHidden(true);
  TreeView->setMinimumWidth(280);
  PanelReports->setWidget(TreeView);
  host->addDockWidget(Qt::LeftDockWidgetArea, PanelReports);
  PanelFilter = new QDockWidget("Filter", host);
  PanelFilter->setObjectName("PanelFilter");
  FrameReportFilter = new TFrameQVScorecardReportFilter(PanelFilter);
  PanelFilter->setWidget(FrameReportFilter);
  host->addDockWidget(Qt::RightDockWidgetArea, PanelFilter);
  PanelFilter->hide();
  // Keeps the check mark true to the panel however it was shown or hidden. setChecked does not
  // send triggered, so this cannot set off the toggle command again.
  connect(PanelFilter, &QDockWidget::visibilityChanged, this, [this](bool visible) { ActionFilter->setChecked(visible); });
  auto* browserPanel = new QWidget(host);
  browserPanel->setObjectName("PanelBrowser");
  WebBrowser = EmbedFrameBrowser(browserPanel, ReportsBrowserFactory(), FOwnedBrowser);
  FBrowserPanel = browserPanel;
  WebBrowser->SetPrintLayout(ScorecardReportsPrintLayout());
  host->setCentralWidget(browserPanel);
  layout->addWidget(host, 1);
  StatusBar = new QStatusBar(this);
  layout->addWidget(StatusBar);

  connect(TreeView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    // LoadTree raises this flag while it clears and fills the tree, so that items coming and going
    // do not load reports.
    if (FLoadingTree) return;
    // No other report while the sign-in is under way: the tree keeps its selection.
    if (!FSite.IsReady()) {
      // Putting the old item back is itself a change of current item; without the blocker this
      // handler would be entered again.
      const QSignalBlocker blocker(TreeView);
      TreeView->setCurrentItem(previous);
      return;
    }
    (void)current;
    Run([this] { TreeChange(); });
  });
  // Left outside this window's Run so that an exception travels back through the panel's Apply to
  // the panel's own handler. Caught here, it would look like success and Apply would disable its
  // action.
  FrameReportFilter->OnApplyFilter = [this] { ApplyFilter(); };
  WebBrowser->OnDownloadComplete = [this] { Run([this] { DownloadComplete(); }); };
  WebBrowser->OnContextMenu = [](int, int, bool& handled) { handled = true; };
  resize(1200, 800);
  UpdateActions();
}

TFormQVScorecardReports::~TFormQVScorecardReports() {
  // The callbacks capture this window. They are dropped first so that a late browser event cannot
  // reach a window that is being destroyed.
  if (WebBrowser) {
    WebBrowser->OnDownloadComplete = nullptr;
    WebBrowser->OnContextMenu = nullptr;
    ForgetViewFileOf(*WebBrowser);
  }
}

// Like the panel's Run, but it also refreshes the actions after success and failure alike, since a
// command may have changed the sign-in or the browser state before it threw.
void TFormQVScorecardReports::Run(const std::function<void()>& command) {
  try {
    command();
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    ShowError(error);
  }
  UpdateActions();
}

// Fetches and prepares what the window needs, in a fixed order: the report list, the scorecard,
// its schema if needed, the definitions, then the tree and the filter. With no server the requests
// are skipped and the objects keep only what was set here.
void TFormQVScorecardReports::Load(TQVScorecard& scorecard, TQVSchemaFieldDefinitions* inputDefinitions,
                                   TQVScorecardSession* session, TQVScorecardMetricDefinitions* metricDefinitions) {
  FReports = TQVDataObjectFactory::CreateObjectFromXML<TQVScorecardReports>(
      "<qn:scorecardreports xmlns:qn=\"quarnel-node-2.2\"/>", true);
  FReports->GetCobrand().SetAsString(GCobrand);
  if (GQuarnelServer) RequestDataObject(*GQuarnelServer, *FReports);
  FResults = TQVDataObjectFactory::CreateObjectFromXML<TQVScorecardResults>(
      "<qn:scorecardresults xmlns:qn=\"quarnel-node-2.2\"/>", true);
  const std::string id = scorecard.GetScorecardID().GetAsString();
  FResults->GetScorecardID().SetAsString(id);
  // The ID goes into the nested scorecard too, because that object is the one requested from the
  // server.
  TQVScorecard& fetched = FResults->GetScorecard();
  fetched.GetScorecardID().SetAsString(id);
  if (GQuarnelServer) RequestDataObject(*GQuarnelServer, fetched);
  // Throws before the tree and the filter are built. From ShowReports this means that the window
  // does not open at all.
  if (!HasLiveSession(FResults->GetScorecard())) throw EQuarnelError(ReportsText(SErrorNoSessions));
  TQVScorecardSchema& schema = FResults->GetScorecard().GetSchema();
  // The schema is requested only if it is not new, not marked as received and has no pages. A
  // schema that came with two pages is used as it is, even when its received mark is false.
  if (GQuarnelServer && !schema.IsNew() && !schema.GetReceived().GetAsBoolean() && schema.GetPages().Count() == 0)
    RequestDataObject(*GQuarnelServer, schema);
  // Definitions and roles are handed over before Prepare so that they are in place when it runs.
  FResults->SetFieldDefinitions(inputDefinitions);
  FResults->SetMetricDefinitions(metricDefinitions);
  FResults->SetPermissionRoles(FRoles);
  FResults->Prepare();
  // A null session keeps all sessions. The cut comes before the tree and the filter are built, so
  // both start from the same reduced set.
  if (session) KeepSessionsEndingBy(*FResults, *session);
  LoadTree();
  FrameReportFilter->Load(*FResults);
  UpdateActions();
}

void TFormQVScorecardReports::ShowReports(TQVScorecard& scorecard, TQVSchemaFieldDefinitions* inputDefinitions,
                                          TQVScorecardSession* session, TQVScorecardMetricDefinitions* metricDefinitions) {
  Load(scorecard, inputDefinitions, session, metricDefinitions);
  setWindowState(windowState() | Qt::WindowMaximized);
  ShowModal();
}

// Turns the flat node list into a tree. A node must come after its parent, its Level must be 0 to
// 2 and its Image 0 to 3, as both index the small arrays below without a check.
void TFormQVScorecardReports::LoadTree() {
  FNodes = BuildScorecardReportTree(*FReports, *FResults);
  FLoadingTree = true;
  TreeView->clear();
  QTreeWidgetItem* parents[3] = {nullptr, nullptr, nullptr};
  const QIcon icons[4] = {style()->standardIcon(QStyle::SP_FileIcon), style()->standardIcon(QStyle::SP_DirIcon),
                          style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                          style()->standardIcon(QStyle::SP_FileDialogListView)};
  for (size_t i = 0; i < FNodes.size(); ++i) {
    const TScorecardReportNode& node = FNodes[i];
    // parents holds the latest item at each level. For the levels 0, 1, 2, 1 the fourth node hangs
    // under parents[0], beside the second, and then replaces it in parents[1].
    auto* item = node.Level == 0 ? new QTreeWidgetItem(TreeView) : new QTreeWidgetItem(parents[node.Level - 1]);
    item->setText(0, QString::fromStdString(node.Caption));
    item->setIcon(0, icons[node.Image]);
    // The index ties the item to FNodes, so replacing FNodes always calls for a rebuilt tree.
    item->setData(0, ReportNodeRole, static_cast<int>(i));
    parents[node.Level] = item;
  }
  FLoadingTree = false;
  FShownNode = -1;
  // Done after the flag is lowered, so this selection reaches the change handler and can load the
  // first report.
  if (QTreeWidgetItem* first = TreeView->topLevelItem(0)) TreeView->setCurrentItem(first);
}

// Gives an empty string when no item is current.
std::string TFormQVScorecardReports::SelectedReportURL() const {
  QTreeWidgetItem* item = TreeView->currentItem();
  if (!item) return {};
  return FNodes[static_cast<size_t>(item->data(0, ReportNodeRole).toInt())].URL;
}

// Searches the whole tree for the stored index, because a nested item's position says nothing
// about its place in FNodes. An index that is not found leaves the selection alone.
void TFormQVScorecardReports::SelectNode(int index) {
  for (QTreeWidgetItemIterator it(TreeView); *it; ++it)
    if ((*it)->data(0, ReportNodeRole).toInt() == index) {
      TreeView->setCurrentItem(*it);
      return;
    }
}

// The first node with this URL wins. If none has it, for example because the filter removed that
// report, the selection made by LoadTree stays.
void TFormQVScorecardReports::SelectByURL(const std::string& url) {
  for (size_t i = 0; i < FNodes.size(); ++i)
    if (FNodes[i].URL == url) {
      SelectNode(static_cast<int>(i));
      return;
    }
}

void TFormQVScorecardReports::TreeChange() {
  QTreeWidgetItem* item = TreeView->currentItem();
  if (!item) return;
  const int index = item->data(0, ReportNodeRole).toInt();
  // Recorded before the page is requested, so it names the chosen node even if ShowReport throws
  // or returns early.
  FShownNode = index;
  ShowReport(FNodes[static_cast<size_t>(index)].URL);
}

// Gets the markup for a URL from FSite and shows it. The callback builds a sign-in page that leads
// to the given address, with URLs requested afresh each time it is called; without a server
// nothing is shown.
void TFormQVScorecardReports::ShowReport(const std::string& url) {
  if (!GQuarnelServer) return;
  const std::string page = FSite.PageFor(*FResults, url, [this](const std::string& address) {
    FURLs = TQVDataObjectFactory::CreateObjectFromXML<TQVScorecardURLs>("<qn:scorecardurls xmlns:qn=\"quarnel-node-2.2\"/>",
                                                                       true);
    FURLs->GetCobrand().SetAsString(GCobrand);
    RequestDataObject(*GQuarnelServer, *FURLs);
    // The page may reach only the service that serves the report site.
    WebBrowser->SetNavigationFilter(SameServiceOrigin(FURLs->GetLoginURL()));
    return EvaluationSignInPage(*FURLs, *GQuarnelServer, address);
  });
  // Held in memory only: the sign-in page carries the password.
  ShowHtmlInBrowser(*WebBrowser, page, "", false);
  // Shows the address of the chosen report, even when the browser is given a sign-in page at this
  // point.
  StatusBar->showMessage(QString::fromStdString(url));
}

// Passes the browser's location to FSite so that it can follow the sign-in. The caller wraps this
// in Run, whose UpdateActions then picks up a change in SignedIn.
void TFormQVScorecardReports::DownloadComplete() { FSite.DownloadComplete(WebBrowser->LocationURL()); }

// Refuses while the sign-in is under way, when the tree would not accept a new selection either.
void TFormQVScorecardReports::ApplyFilter() {
  if (!FSite.IsReady()) throw EQuarnelError(ReportsText(SErrorCannotApplyFilter));
  // Read before LoadTree, which clears the tree and with it the current item. The same report is
  // then looked up by URL, since its index may have shifted.
  const std::string url = SelectedReportURL();
  FResults->SetXML(FrameReportFilter->Results().GetXML());
  LoadTree();
  SelectByURL(url);
}

void TFormQVScorecardReports::ExportSubjectReports() {
  // The dialog has a parent but is also owned here, so it goes away at the end of the call instead
  // of piling up under the window. It must live until SavedFileName has been read.
  auto dialog = std::make_unique<TFormQVScorecardExport>(this, FRoles);
  if (dialog->Execute(*FResults)) AskToOpen("_CPromptLaunchSubjectResults|The report has been saved.  Would you like to open this file now?",
                                            dialog->SavedFileName());
}

void TFormQVScorecardReports::ExportScorecardResults() {
  std::string fileName;
  if (!ChooseFile(MakeSafeFileName(Format(ReportsText(SExportScorecardFileName), {FResults->GetScorecard().GetName().GetAsString()})),
                  "xlsx", "Excel 2007 files (*.xlsx)|*.xlsx|Excel 2000 files (*.xls)|*.xls", fileName))
    return;
  {
    // The inner block ends the wait form before the question about opening the file appears. The
    // file prompt comes earlier still, so cancelling it costs no preparation.
    TWaitScope wait(ReportsText("_CCaptionExporting|Exporting..."), ReportsText("_CTextExporting|Exporting, please wait..."));
    PrepareScorecardExport(GQuarnelServer.get(), *FResults, FRoles);
    ExportScorecardResultsToExcel(*FResults, fileName);
  }
  AskToOpen("_CPromptLaunchScorecardResults|The report has been saved.  Would you like to open this file now?", fileName);
}

void TFormQVScorecardReports::Print() {
  const TPrintHeader page = ScorecardReportsPrintHeader();
  WebBrowser->Print(true, page.Header, page.Footer);
}

void TFormQVScorecardReports::PrintPreview() {
  const TPrintHeader page = ScorecardReportsPrintHeader();
  WebBrowser->PrintPreview(page.Header, page.Footer);
}

// Shared by both page exports, which differ only in the work they pass in.
void TFormQVScorecardReports::WithChartImages(const std::function<void(const TExportPage&)>& work) {
  // The charts go to the other program as pictures of themselves, in the page's markup handed
  // over: the report page is the service's, and stays as it is.
  WithPageObjectsAsImagesForExport(*WebBrowser, FBrowserPanel, work);
}

void TFormQVScorecardReports::ExportPageToWord() {
  // The leading colons pick the free function. Without them the name would find this member, which
  // takes no arguments, and the call would not compile.
  WithChartImages([this](const TExportPage& page) { ::ExportPageToWord(*WebBrowser, page); });
}

void TFormQVScorecardReports::ExportPageToExcel() {
  WithChartImages([this](const TExportPage& page) { ::ExportPageToExcel(*WebBrowser, page); });
}

// Runs at the end of the constructor, of Load and of each command passed to Run. The scorecard
// exports depend on loaded results alone, printing on what the browser reports, and the page
// exports on a completed sign-in.
void TFormQVScorecardReports::UpdateActions() {
  const bool loaded = FResults != nullptr;
  ActionExportScorecardResults->setEnabled(loaded);
  ActionExportSubjectReports->setEnabled(loaded);
  ActionPrint->setEnabled(WebBrowser && CanPrintBrowser(*WebBrowser));
  ActionPrintPreview->setEnabled(WebBrowser && CanPrintPreviewBrowser(*WebBrowser));
  ActionExportPageToWord->setEnabled(FSite.SignedIn());
  ActionExportPageToExcel->setEnabled(FSite.SignedIn());
}

void TFormQVScorecardReports::FormClose(TCloseAction& action) {
  (void)action;
  // The destructor makes the same call, which covers a window destroyed without being closed.
  if (WebBrowser) ForgetViewFileOf(*WebBrowser);
}
