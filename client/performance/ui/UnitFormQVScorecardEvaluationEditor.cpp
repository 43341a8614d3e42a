/*
 * Runs a modal window around an evaluation web page. Load copies the caller's objects, reads the
 * session and the service addresses, fills the subject list and the tree, then opens the sign-in
 * page. FPageLoaded turns true in DownloadComplete once the browser stands at FEvaluationURL;
 * until then the page commands are disabled and selection or check changes send no script. From
 * there, selecting a tree node or ticking a subject turns into a script call, while Save and
 * Submit also set FSavePending, so that the next completed load reads the session again and
 * rebuilds the subject rows. UpdateActions derives the state of the commands from these flags.
 */
#include "client/performance/ui/UnitFormQVScorecardEvaluationEditor.h"

#include <QAction>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/performance/UnitPostHTMLForm.h"
#include "client/performance/UnitScorecardPermissions.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitNumberSpinBoxes.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Data slots on column 0 of the items: subject rows carry a TQVScorecardSubject pointer, tree
// items carry their position in FTreeNodes.
constexpr int EvaluatedSubjectRole = Qt::UserRole + 1;
constexpr int EvaluationNodeRole = Qt::UserRole + 2;

// A function-local static is built on first use, so the factory can be set at any point of program
// start without depending on initialization order.
TFrameBrowserFactory& EvaluatorBrowserFactory() {
  static TFrameBrowserFactory factory;
  return factory;
}

// The row holds a bare pointer and owns nothing, so the subject has to outlive its row. A null
// item gives nullptr.
TQVScorecardSubject* SubjectOfItem(const QTreeWidgetItem* item) {
  return item ? static_cast<TQVScorecardSubject*>(item->data(0, EvaluatedSubjectRole).value<void*>()) : nullptr;
}

// Indexed by the value of SubjectEvaluationStatus, which must therefore stay within 0 to 2. The
// same value picks the status text in LoadSubjects, so the two arrays have to keep the same order.
const QColor EvaluationStatusColors[] = {QColor(0, 0, 0), QColor(0x99, 0, 0), QColor(0, 0x99, 0)};

}  // namespace

// The constructor reads the factory when it embeds the browser, so a new factory affects forms
// created afterwards and not those already open.
void TFormQVScorecardEvaluationEditor::SetBrowserFactory(TFrameBrowserFactory factory) {
  EvaluatorBrowserFactory() = std::move(factory);
}

// The roles are borrowed and may be null; Load then treats the attendee as no self-assessor. The
// closing UpdateActions touches the lists, the zoom box, the actions and the browser, so all of
// them must exist by then.
TFormQVScorecardEvaluationEditor::TFormQVScorecardEvaluationEditor(QWidget* owner, TQVPermissionRoles* roles)
    : TQuarnelForm(owner), FRoles(roles) {
  SetName("FormQVScorecardEvaluationEditor");
  SetCaption("Scorecard Evaluator");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Builds an action owned by the form. Commands go through Run, so their exceptions end in a
  // message box. An empty run leaves the action without a handler, which suits entries that just
  // open a submenu. The shortcut context limits keys to the time when focus is inside this form,
  // and addAction is what makes them work there.
  const auto action = [this](const char* name, const char* caption, QKeySequence key, std::function<void()> run) {
    auto* item = new QAction(QString::fromUtf8(caption), this);
    item->setObjectName(name);
    if (!key.isEmpty()) {
      item->setShortcut(key);
      item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    if (run) connect(item, &QAction::triggered, this, [this, run] { Run(run); });
    addAction(item);
    return item;
  };
  ActionCheckSubjects = action("ActionCheckSubjects", "&Check Subjects", {}, nullptr);
  ActionCheckAllSubjects = action("ActionCheckAllSubjects", "Check &All", {}, [this] { CheckAll(true); });
  ActionUncheckAllSubjects = action("ActionUncheckAllSubjects", "&Uncheck All", {}, [this] { CheckAll(false); });
  ActionCheckCompleteSubjects =
      action("ActionCheckCompleteSubjects", "Check &Complete", {}, [this] { CheckByStatus(esvComplete); });
  ActionCheckIncompleteSubjects =
      action("ActionCheckIncompleteSubjects", "Check &Incomplete", {}, [this] { CheckByStatus(esvIncomplete); });
  ActionCheckNotStartedSubjects =
      action("ActionCheckNotStartedSubjects", "Check &Not Started", {}, [this] { CheckByStatus(esvNotStarted); });
  auto* checkMenu = new QMenu(this);
  // The null entry stands for a separator. It needs the cast because a braced list in a range-for
  // must hold one single type.
  for (QAction* item : {ActionCheckAllSubjects, ActionUncheckAllSubjects, static_cast<QAction*>(nullptr),
                        ActionCheckCompleteSubjects, ActionCheckIncompleteSubjects, ActionCheckNotStartedSubjects})
    if (item)
      checkMenu->addAction(item);
    else
      checkMenu->addSeparator();
  ActionCheckSubjects->setMenu(checkMenu);
  ActionGoToPreviousMetric = action("ActionGoToPreviousMetric", "&Previous", {}, [this] { GoToMetric(-1); });
  ActionGoToNextMetric = action("ActionGoToNextMetric", "&Next", {}, [this] { GoToMetric(1); });
  ActionSaveEvaluations = action("ActionSaveEvaluations", "&Save", {}, [this] {
    // Set before the script runs, so a load that completes during the call already finds the flag.
    // FResult follows the call and stays unchanged if the script throws; it records that the
    // command was used, not what the service answered.
    FSavePending = true;
    Call("SaveEvaluation()");
    FResult = true;
  });
  ActionSubmitEvaluations = action("ActionSubmitEvaluations", "Su&bmit Evaluations", {}, [this] {
    // The page asks for the confirmation and reloads when it submitted.
    FSavePending = true;
    Call("ConfirmEvaluationSubmission()");
    FResult = true;
  });
  ActionCopy = action("ActionCopy", "Copy", {}, [this] { CopyBrowserSelection(*WebBrowser, false); });
  ActionPrintPreview = action("ActionPrintPreview", "Print Previe&w", {}, [this] { PrintPreviewBrowser(*WebBrowser); });
  ActionPrint = action("ActionPrint", "&Print", QKeySequence(Qt::CTRL | Qt::Key_P), [this] { PrintBrowser(*WebBrowser, true); });
  ActionZoom = action("ActionZoom", "&Zoom", {}, nullptr);
  ActionZoomIn = action("ActionZoomIn", "Zoom &In", {}, [this] { SetZoom(FZoom + 25); });
  ActionZoomOut = action("ActionZoomOut", "Zoom &Out", {}, [this] { SetZoom(FZoom - 25); });
  auto* zoomMenu = new QMenu(this);
  zoomMenu->addAction(ActionZoomIn);
  zoomMenu->addAction(ActionZoomOut);
  ActionZoom->setMenu(zoomMenu);
  ActionExport = action("ActionExport", "Expor&t", {}, nullptr);
  ActionExportPageToWord = action("ActionExportPageToWord", "Export Page to &Word", {}, [this] { ExportBrowserToWord(*WebBrowser); });
  ActionExportPageToExcel =
      action("ActionExportPageToExcel", "Export Page To &Excel", {}, [this] { ExportBrowserToExcel(*WebBrowser); });
  auto* exportMenu = new QMenu(this);
  exportMenu->addAction(ActionExportPageToWord);
  exportMenu->addAction(ActionExportPageToExcel);
  ActionExport->setMenu(exportMenu);
  ActionHelp = action("ActionHelp", "&Help", QKeySequence(Qt::Key_F1), [] { ShowHelpTopic(EvaluationEditorHelpContext); });
  ActionClose = action("ActionClose", "Close", {}, [this] { Close(); });

  Toolbar = new QToolBar(this);
  Toolbar->setObjectName("Toolbar");
  Toolbar->setMovable(false);
  Toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto* popup = new QMenu(this);
  // Toolbar and popup share the same action objects, so enabling or hiding one in UpdateActions
  // shows in both. The popup serves the tree, the subject list and the browser.
  for (QAction* item : {ActionCheckSubjects, static_cast<QAction*>(nullptr), ActionGoToPreviousMetric,
                        ActionGoToNextMetric, static_cast<QAction*>(nullptr), ActionSaveEvaluations,
                        ActionSubmitEvaluations, static_cast<QAction*>(nullptr), ActionCopy, ActionPrintPreview,
                        ActionPrint, ActionZoom, ActionExport, static_cast<QAction*>(nullptr), ActionHelp, ActionClose}) {
    if (!item) {
      Toolbar->addSeparator();
      popup->addSeparator();
      continue;
    }
    Toolbar->addAction(item);
    popup->addAction(item);
    // These actions have no handler of their own, so their buttons open the menu on a plain click
    // instead of after the press-and-hold of the default mode.
    if (item->menu())
      if (auto* button = qobject_cast<QToolButton*>(Toolbar->widgetForAction(item)))
        button->setPopupMode(QToolButton::InstantPopup);
  }
  auto* zoomLabel = new QLabel(" &Set: ", Toolbar);
  EditZoomLevel = new TSpinEdit(Toolbar);
  EditZoomLevel->setObjectName("EditZoomLevel");
  EditZoomLevel->setRange(10, 500);
  EditZoomLevel->setSuffix("%");
  EditZoomLevel->setValue(100);
  zoomLabel->setBuddy(EditZoomLevel);
  Toolbar->addWidget(zoomLabel);
  Toolbar->addWidget(EditZoomLevel);
  // editingFinished fires on Enter or loss of focus, so typing 150 does not zoom the page to 15 on
  // the way.
  connect(EditZoomLevel, &QSpinBox::editingFinished, this, [this] { SetZoom(EditZoomLevel->value()); });
  layout->addWidget(Toolbar);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  PanelTree = new QDockWidget("Scorecard", splitter);
  PanelTree->setObjectName("PanelTree");
  PanelTree->setFeatures(QDockWidget::NoDockWidgetFeatures);
  TreeView = new QTreeWidget(PanelTree);
  TreeView->setObjectName("TreeView");
  TreeView->setHeaderHidden(true);
  TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
  PanelTree->setWidget(TreeView);
  // Fires for clicks and for SelectTreeNode alike, so Previous and Next reach the page by the same
  // path as the mouse.
  connect(TreeView, &QTreeWidget::currentItemChanged, this, [this] { Run([this] { TreeChange(); }); });
  connect(TreeView, &QWidget::customContextMenuRequested, this,
          [this, popup](const QPoint& point) { popup->popup(TreeView->viewport()->mapToGlobal(point)); });
  auto* right = new QSplitter(Qt::Vertical, splitter);
  ListViewSubjects = new QTreeWidget(right);
  ListViewSubjects->setObjectName("ListViewSubjects");
  ListViewSubjects->setRootIsDecorated(false);
  ListViewSubjects->setHeaderLabels({"Subject", "Evaluation Status", "Last Saved"});
  ListViewSubjects->setColumnWidth(0, 300);
  ListViewSubjects->setColumnWidth(1, 150);
  ListViewSubjects->setColumnWidth(2, 200);
  ListViewSubjects->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListViewSubjects->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ListViewSubjects, &QWidget::customContextMenuRequested, this,
          [this, popup](const QPoint& point) { popup->popup(ListViewSubjects->viewport()->mapToGlobal(point)); });
  // itemChanged also reports text, colour and data changes. Check boxes sit in column 0, and
  // FLoadingSubjects mutes the signal while code fills or ticks rows in bulk.
  connect(ListViewSubjects, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int column) {
    if (column == 0 && !FLoadingSubjects) Run([this] { CheckStateChanged(); });
  });
  auto* browserPanel = new QWidget(right);
  browserPanel->setObjectName("PanelBrowser");
  WebBrowser = EmbedFrameBrowser(browserPanel, EvaluatorBrowserFactory(), FOwnedBrowser);
  right->addWidget(ListViewSubjects);
  right->addWidget(browserPanel);
  // Extra height goes to the browser while the subject list keeps its size; the outer splitter
  // does the same in width for the tree.
  right->setStretchFactor(0, 0);
  right->setStretchFactor(1, 1);
  right->setSizes({130, 600});
  splitter->addWidget(PanelTree);
  splitter->addWidget(right);
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({260, 1100});
  layout->addWidget(splitter, 1);
  // Goes through Run because the handler may query the server, and a failure there should become a
  // message instead of escaping into the browser's callback.
  WebBrowser->OnDownloadComplete = [this] { Run([this] { DownloadComplete(); }); };
  // Setting handled tells the browser that the menu has been dealt with here. The coordinates are
  // used as screen positions as they come, unlike those of the two lists, which are mapped from
  // their viewports.
  WebBrowser->OnContextMenu = [popup](int x, int y, bool& handled) {
    handled = true;
    popup->popup(QPoint(x, y));
  };
  resize(1200, 800);
  UpdateActions();
}

// The callbacks capture this form and its popup menu, while the browser held in FOwnedBrowser is
// destroyed after this body. Clearing them first keeps a late browser event from reaching a form
// that is being torn down.
TFormQVScorecardEvaluationEditor::~TFormQVScorecardEvaluationEditor() {
  if (WebBrowser) {
    WebBrowser->OnDownloadComplete = nullptr;
    WebBrowser->OnContextMenu = nullptr;
    ForgetViewFileOf(*WebBrowser);
  }
}

// Boundary between Qt signals and the commands, since exceptions must not travel through Qt's
// event loop. EAbort means a silent cancel, and its handler stands first so that the general one
// cannot report it as an error.
void TFormQVScorecardEvaluationEditor::Run(const std::function<void()>& command) {
  try {
    command();
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
}

// An empty message from EvaluationEditMessage means that editing is allowed; other text is the
// reason for the refusal. The scorecard argument plays no part in the answer.
bool TFormQVScorecardEvaluationEditor::CanEdit(TQVScorecard&, TQVScorecardSession& session, bool showMessage,
                                               TQVScorecardAttendee& attendee) {
  const std::string message = EvaluationEditMessage(GQuarnelServer.get(), session, attendee);
  if (message.empty()) return true;
  if (showMessage)
    MessageDlg(::Translate("TFormQVScorecardEvaluationEditor", message), TMsgDlgType::mtInformation,
               TMsgDlgButtons{TMsgDlgBtn::mbOK});
  return false;
}

// The order matters: the session must be read before LoadSubjects asks for statuses, and the
// addresses before LoadEvaluationPage builds its URL. Scorecard, session and attendee are copied,
// so what the server sends lands in the form's own objects. The definitions are kept as a bare
// pointer and must outlive their use here.
void TFormQVScorecardEvaluationEditor::Load(TQVScorecard& scorecard, TQVScorecardSession& session, bool editable,
                                            TQVSchemaFieldDefinitions* definitions, TQVScorecardAttendee& attendee) {
  FScorecard = TQVScorecard::CreateCopy(scorecard);
  FSession = TQVScorecardSession::CreateCopy(session);
  FAttendee = TQVScorecardAttendee::CreateCopy(attendee);
  FDefinitions = definitions;
  FEditable = editable;
  FURLs = TQVScorecardURLs::Create();
  FURLs->GetCobrand().SetAsString(GCobrand);
  if (GQuarnelServer) {
    RequestDataObject(*GQuarnelServer, *FSession);
    // One second attempt when the first request did not mark the session as received; after that,
    // loading goes on with what is there.
    if (!FSession->GetReceived().GetAsBoolean()) RequestDataObject(*GQuarnelServer, *FSession);
    RequestDataObject(*GQuarnelServer, *FURLs);
  }
  // A self-assessor gets no subject list, and UpdateActions switches the check commands off by the
  // same flag.
  FSelfAssessor = FRoles && FAttendee->IsSelfAssessor(*FRoles);
  ListViewSubjects->setVisible(!FSelfAssessor);
  LoadSubjects();
  LoadTree();
  LoadEvaluationPage();
  SetCaption(Format(TranslatedText(SCaptionScorecardEvaluator),
                    {FSession->GetName().GetAsString(),
                     FAttendee->GetFirstName().GetAsString() + " " + FAttendee->GetLastName().GetAsString()}));
  UpdateActions();
}

bool TFormQVScorecardEvaluationEditor::Execute(TQVScorecard& scorecard, TQVScorecardSession& session, bool editable,
                                               TQVSchemaFieldDefinitions* definitions, TQVScorecardAttendee& attendee) {
  Load(scorecard, session, editable, definitions, attendee);
  // Adds the maximized bit and keeps the other window state bits as they are.
  setWindowState(windowState() | Qt::WindowMaximized);
  ShowModal();
  return FResult;
}

std::vector<TQVScorecardSubject*> TFormQVScorecardEvaluationEditor::Subjects() const {
  std::vector<TQVScorecardSubject*> subjects;
  for (int i = 0; i < ListViewSubjects->topLevelItemCount(); ++i)
    subjects.push_back(SubjectOfItem(ListViewSubjects->topLevelItem(i)));
  return subjects;
}

// The check boxes themselves are the record of what is checked. IDs come in row order, and the
// result is empty when nothing is ticked.
std::vector<std::string> TFormQVScorecardEvaluationEditor::CheckedSubjectIDs() const {
  std::vector<std::string> ids;
  for (int i = 0; i < ListViewSubjects->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = ListViewSubjects->topLevelItem(i);
    if (item->checkState(0) == Qt::Checked) ids.push_back(SubjectOfItem(item)->GetScorecardSubjectID().GetAsString());
  }
  return ids;
}

// Rebuilds the rows from the scorecard and the current session, at first load and again after a
// save. Ticks survive because the checked IDs are gathered before clear() and matched again by ID:
// with 7 and 9 ticked, the new rows for 7 and 9 start ticked and the others start empty.
void TFormQVScorecardEvaluationEditor::LoadSubjects() {
  FLoadingSubjects = true;
  const std::vector<std::string> checked = CheckedSubjectIDs();
  ListViewSubjects->clear();
  for (TQVScorecardSubject* subject : EvaluatedSubjects(*FScorecard, *FAttendee)) {
    auto* item = new QTreeWidgetItem(ListViewSubjects);
    item->setData(0, EvaluatedSubjectRole, QVariant::fromValue<void*>(subject));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    const std::string id = subject->GetScorecardSubjectID().GetAsString();
    item->setCheckState(0, std::find(checked.begin(), checked.end(), id) != checked.end() ? Qt::Checked : Qt::Unchecked);
    const int status = SubjectEvaluationStatus(*FSession, *FAttendee, *subject);
    // Null when the subject has no evaluation yet; the Last Saved column then stays blank, as it
    // does for an evaluation without a saved time.
    TQVScorecardEvaluation* evaluation = FindSubjectEvaluation(*FSession, *FAttendee, *subject);
    item->setText(0, QString::fromStdString(subject->GetName().GetAsString()));
    item->setText(1, QString::fromStdString(TranslatedText(SArrayScorecardEvaluationStatus[status])));
    item->setForeground(1, EvaluationStatusColors[status]);
    item->setText(2, QString::fromStdString(evaluation && evaluation->GetLastSavedTime().HasValue()
                                                ? evaluation->GetLastSavedTime().GetDisplayText()
                                                : std::string()));
  }
  GrowColumnsToContents(ListViewSubjects);
  FLoadingSubjects = false;
}

void TFormQVScorecardEvaluationEditor::LoadTree() {
  TQVScorecardSchema& schema = FScorecard->GetSchema();
  // Asks the server for the schema just when it exists there, has not been received and has no
  // pages in memory, so a schema already filled is not fetched again.
  if (GQuarnelServer && !schema.IsNew() && !schema.GetReceived().GetAsBoolean() && schema.GetPages().Count() == 0)
    RequestDataObject(*GQuarnelServer, schema);
  FTreeNodes = BuildEvaluationTree(*FScorecard, *FAttendee, FDefinitions);
  // Clearing the tree and selecting the root would otherwise fire TreeChange during the rebuild.
  // Load calls UpdateActions afterwards to make up for the muted signal.
  const QSignalBlocker blocker(TreeView);
  TreeView->clear();
  // Holds the latest item of each depth, which works because a parent comes before its children in
  // FTreeNodes. With levels 0, 1, 2, 2, 1, nodes 2 and 3 go under node 1, and node 4 goes under
  // node 0. Levels must stay within 0 to 2.
  QTreeWidgetItem* parents[3] = {nullptr, nullptr, nullptr};
  for (size_t i = 0; i < FTreeNodes.size(); ++i) {
    const TEvaluationTreeNode& node = FTreeNodes[i];
    auto* item = node.Level == 0 ? new QTreeWidgetItem(TreeView) : new QTreeWidgetItem(parents[node.Level - 1]);
    item->setText(0, QString::fromStdString(node.Caption));
    // The position ties the item to FTreeNodes, so the vector and the tree must be replaced
    // together.
    item->setData(0, EvaluationNodeRole, static_cast<int>(i));
    parents[node.Level] = item;
  }
  TreeView->expandAll();
  if (QTreeWidgetItem* root = TreeView->topLevelItem(0)) TreeView->setCurrentItem(root);
}

// FPageLoaded drops first, so the commands stay disabled while the sign-in page is showing.
// FEvaluationURL is kept because DownloadComplete compares the browser's address with it. Without
// a server nothing is opened and the page counts as not loaded.
void TFormQVScorecardEvaluationEditor::LoadEvaluationPage() {
  FPageLoaded = false;
  FEvaluationURL = EvaluationAddress(*FURLs, *FSession, *FAttendee, FEditable);
  if (!GQuarnelServer) return;
  // The page may reach only the service that serves the evaluation.
  WebBrowser->SetNavigationFilter(SameServiceOrigin(FURLs->GetLoginURL()));
  // Held in memory only: this page carries the password.
  ShowHtmlInBrowser(*WebBrowser, EvaluationSignInPage(*FURLs, *GQuarnelServer, FEvaluationURL), "", false);
  UpdateActions();
}

// Runs for each completed load, the sign-in page included, which is why the address is compared
// before the page counts as loaded. The flag must be set before SetZoom, which leaves the page
// alone otherwise.
void TFormQVScorecardEvaluationEditor::DownloadComplete() {
  if (!FPageLoaded && WebBrowser->LocationURL() == FEvaluationURL) {
    FPageLoaded = true;
    SetZoom(FZoom);
    UpdateActions();
  }
  if (FSavePending) {
    // Cleared before the request, so a read that fails is reported once and not repeated at every
    // later load.
    FSavePending = false;
    if (GQuarnelServer) RequestDataObject(*GQuarnelServer, *FSession);
    ListViewSubjects->setVisible(!FSelfAssessor);
    LoadSubjects();
  }
}

// Gives -1 when no item is current, which callers must check before indexing FTreeNodes.
int TFormQVScorecardEvaluationEditor::SelectedNodeIndex() const {
  QTreeWidgetItem* item = TreeView->currentItem();
  return item ? item->data(0, EvaluationNodeRole).toInt() : -1;
}

// Passes a null node to the script builder when nothing is selected. UpdateActions has to follow
// because Previous and Next depend on the position in the tree.
void TFormQVScorecardEvaluationEditor::TreeChange() {
  if (FPageLoaded) {
    const int index = SelectedNodeIndex();
    Call(EvaluationNodeScript(index >= 0 ? &FTreeNodes[static_cast<size_t>(index)] : nullptr));
  }
  UpdateActions();
}

// An index that matches no item leaves the selection alone. Choosing the item that is already
// current emits no signal, so the page gets no new script.
void TFormQVScorecardEvaluationEditor::SelectTreeNode(int index) {
  QTreeWidgetItemIterator it(TreeView);
  for (; *it; ++it)
    if ((*it)->data(0, EvaluationNodeRole).toInt() == index) {
      TreeView->setCurrentItem(*it);
      return;
    }
}

// Walks the flat node list and stops at the next node of level 2, crossing section borders on the
// way. With levels 0, 1, 2, 1, 2, going forward from index 2 passes index 3 and returns 4; going
// back from 2 runs off the start and returns -1. The direction must be 1 or -1, since 0 would
// never advance.
int TFormQVScorecardEvaluationEditor::NeighbourMetric(int direction) const {
  const int index = SelectedNodeIndex();
  if (index < 0) return -1;
  for (int i = index + direction; i >= 0 && i < static_cast<int>(FTreeNodes.size()); i += direction)
    if (FTreeNodes[static_cast<size_t>(i)].Level == 2) return i;
  return -1;
}

void TFormQVScorecardEvaluationEditor::GoToMetric(int direction) {
  const int target = NeighbourMetric(direction);
  if (target >= 0) SelectTreeNode(target);
}

// Sends the complete set of checked IDs, not the change, so the page needs no memory of earlier
// ticks. An empty set is sent as well, which is how clearing the last tick reaches the page.
void TFormQVScorecardEvaluationEditor::CheckStateChanged() {
  if (FPageLoaded) Call(CheckSubjectsScript(JoinSubjectIDs(CheckedSubjectIDs())));
}

// FLoadingSubjects mutes the signal of each row, so ticking 40 rows leads to one script call with
// the final set instead of 40 calls. When every row already has the wanted state, the page is not
// called.
void TFormQVScorecardEvaluationEditor::CheckAll(bool checked) {
  bool changed = false;
  FLoadingSubjects = true;
  for (int i = 0; i < ListViewSubjects->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = ListViewSubjects->topLevelItem(i);
    if ((item->checkState(0) == Qt::Checked) != checked) {
      item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
      changed = true;
    }
  }
  FLoadingSubjects = false;
  if (changed) CheckStateChanged();
}

// Adds to the present ticks and removes none, so Check Complete followed by Check Not Started
// leaves both groups ticked. The status comes from the session as last read, the same source as
// the status column. As in CheckAll, the page hears once at the end.
void TFormQVScorecardEvaluationEditor::CheckByStatus(int status) {
  bool changed = false;
  FLoadingSubjects = true;
  for (int i = 0; i < ListViewSubjects->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = ListViewSubjects->topLevelItem(i);
    if (item->checkState(0) != Qt::Checked &&
        SubjectEvaluationStatus(*FSession, *FAttendee, *SubjectOfItem(item)) == status) {
      item->setCheckState(0, Qt::Checked);
      changed = true;
    }
  }
  FLoadingSubjects = false;
  if (changed) CheckStateChanged();
}

// Without a document the script is dropped silently; an exception from the script call passes on
// to the caller.
void TFormQVScorecardEvaluationEditor::Call(const std::string& script) {
  if (WebBrowser && WebBrowser->HasDocument()) WebBrowser->ExecScript(script);
}

// The level is remembered even when no page is there yet, and DownloadComplete applies it once the
// evaluation page arrives. The blocker keeps the box from announcing a value that was set by code.
void TFormQVScorecardEvaluationEditor::SetZoom(int level) {
  FZoom = level;
  {
    const QSignalBlocker blocker(EditZoomLevel);
    EditZoomLevel->setValue(level);
  }
  try {
    // A level of 125 sends document.body.style.zoom='125%'.
    if (FPageLoaded && WebBrowser->HasDocument())
      WebBrowser->ExecScript("document.body.style.zoom='" + IntToStr(level) + "%'");
  } catch (...) {
    // The page keeps its zoom.
  }
}

// Recomputes everything from FPageLoaded, FEditable, FSelfAssessor and the tree position, so it
// must be called again after one of them changes. Help and Close are left out and stay usable
// while the page loads.
void TFormQVScorecardEvaluationEditor::UpdateActions() {
  const bool loaded = FPageLoaded;
  ListViewSubjects->setEnabled(loaded);
  TreeView->setEnabled(loaded);
  ActionSaveEvaluations->setEnabled(loaded && FEditable);
  ActionSubmitEvaluations->setEnabled(loaded && FEditable);
  ActionGoToNextMetric->setEnabled(loaded && NeighbourMetric(1) >= 0);
  ActionGoToPreviousMetric->setEnabled(loaded && NeighbourMetric(-1) >= 0);
  ActionCheckSubjects->setVisible(!FSelfAssessor);
  for (QAction* item : {ActionCheckSubjects, ActionCheckAllSubjects, ActionUncheckAllSubjects,
                        ActionCheckCompleteSubjects, ActionCheckIncompleteSubjects, ActionCheckNotStartedSubjects})
    item->setEnabled(!FSelfAssessor && loaded);
  for (QAction* item : {ActionZoom, ActionZoomIn, ActionZoomOut, ActionExport, ActionExportPageToWord,
                        ActionExportPageToExcel})
    item->setEnabled(loaded);
  EditZoomLevel->setEnabled(loaded);
  // The check of loaded comes first, so the browser is not asked about copying or printing before
  // the evaluation page is there.
  ActionCopy->setEnabled(loaded && CanCopyFromBrowser(*WebBrowser));
  ActionPrint->setEnabled(loaded && CanPrintBrowser(*WebBrowser));
  ActionPrintPreview->setEnabled(loaded && CanPrintPreviewBrowser(*WebBrowser));
}

// FSignedOut keeps the sign-out to one navigation if closing runs more than once. FURLs is null
// when Load never ran, and an empty logout address skips the step. The close action is left as it
// came in.
void TFormQVScorecardEvaluationEditor::FormClose(TCloseAction& action) {
  (void)action;
  // Ends the page's sign-in; nothing of the sign-in page was written to disk.
  if (!FSignedOut && FURLs && !FURLs->GetLogoutURL().empty() && WebBrowser) {
    FSignedOut = true;
    WebBrowser->Navigate(FURLs->GetLogoutURL());
  }
  // The destructor does this too, which covers a form destroyed without having been closed.
  if (WebBrowser) ForgetViewFileOf(*WebBrowser);
}
