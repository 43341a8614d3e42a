/*
 * Edits one scorecard on a private copy and writes it to the service only on Save. Prepare loads
 * the copy, takes the user lock that decides between editing and read-only, and fills the views;
 * the selection on the left then decides which page appears on the right. The trees and the
 * inspector hold raw pointers into the copy, so replacing it goes through LoadScorecard, which
 * detaches them, and then LoadView, which attaches them again. FLoading and FDeleting silence the
 * view callbacks while the code itself changes the trees. Toolbar commands pass through Run, which
 * turns exceptions into message boxes.
 */
#include "client/performance/ui/UnitFormQVScorecardEditor.h"

#include <QAction>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelUserLocks.h"
#include "client/performance/UnitPostHTMLForm.h"
#include "client/performance/UnitScorecardEditing.h"
#include "client/performance/UnitScorecardSectionOrganizer.h"
#include "client/performance/UnitScorecardMetricCatalogue.h"
#include "client/performance/ui/UnitFormQVScorecardMetricAdministration.h"
#include "client/performance/ui/UnitFormQVScorecardPropertiesWizard.h"
#include "client/performance/ui/UnitFormQVScorecardSessions.h"
#include "client/performance/ui/UnitFormQVScorecardWeights.h"
#include "client/performance/ui/UnitFrameQVScorecardCalculatedMetricTreeView.h"
#include "client/performance/ui/UnitFrameQVScorecardPropertyPanel.h"
#include "client/performance/ui/UnitFrameQVScorecardMetricWebBrowser.h"
#include "client/schemas/ui/UnitFrameQVSchemaTreeView.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTreeView.h"

namespace {

constexpr int EditorHelpContext = 4704;
constexpr int EditorScorecardLockType = 6;
// These two values are tab positions in PageControlLeft and must match the order of the addTab
// calls in the constructor.
constexpr int EditorLeftDesign = 0;
constexpr int EditorLeftCalculated = 1;

// The static is built on first use and shared by all editors, which avoids any dependence on the
// initialization order of globals.
TFrameBrowserFactory& EditorBrowserFactory() {
  static TFrameBrowserFactory factory;
  return factory;
}

// Used where a command cannot go on without the service. The constructor tests GQuarnelServer
// itself instead, so a window can still be built without a connection.
TQuarnelServer& EditorSession() {
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to the service.");
  return *GQuarnelServer;
}


}  // namespace

// The constructor reads the factory once, so a change affects only editors created afterwards.
void TFormQVScorecardEditor::SetBrowserFactory(TFrameBrowserFactory factory) { EditorBrowserFactory() = std::move(factory); }

TFormQVScorecardEditor::TFormQVScorecardEditor(QWidget* owner, IScorecardRoleRules& rules, bool childSubdomain)
    : TQuarnelForm(owner), FRules(&rules), FChildSubdomain(childSubdomain) {
  SetName("FormQVScorecardEditor");
  SetCaption("Scorecard Editor");
  SetPosition(TPosition::poScreenCenter);
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // Builds an action whose command goes through Run. A null command leaves the action unconnected.
  // Adding it to the form as well as to a toolbar keeps its shortcut working wherever the focus is
  // in the window.
  const auto action = [this](const char* name, const char* caption, std::function<void()> run) {
    auto* item = new QAction(QString::fromUtf8(caption), this);
    item->setObjectName(name);
    if (run) connect(item, &QAction::triggered, this, [this, run = std::move(run)] { Run(run); });
    addAction(item);
    return item;
  };
  ActionSave = action("ActionSave", "&Save", [this] { Save(); });
  ActionSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  ActionScorecardProperties = action("ActionScorecardProperties", "Scorecard &Properties...", [this] {
    ScorecardProperties();
  });
  ActionScorecardWeights = action("ActionScorecardWeights", "&Weightings...", [this] { Weightings(); });
  ActionScorecardSessions = action("ActionScorecardSessions", "S&essions...", [this] { Sessions(); });
  ActionPrintPreview = action("ActionPrintPreview", "Print Previe&w...", nullptr);
  ActionPrint = action("ActionPrint", "&Print...", nullptr);
  ActionExport = action("ActionExport", "E&xport...", nullptr);
  ActionHelp = action("ActionHelp", "&Help", [] { ShowHelpTopic(EditorHelpContext); });
  ActionNewSection = action("ActionNewSection", "&New Section", [this] { NewSection(); });
  ActionAddMetric = action("ActionAddMetric", "&Add Metric...", [this] { AddMetric(); });
  ActionRemoveMetric = action("ActionRemoveMetric", "&Remove", [this] { Remove(); });
  ActionRemoveCalculatedMetric =
      action("ActionRemoveCalculatedMetric", "Re&move", [this] { RemoveCalculatedMetric(); });

  Toolbar = new QToolBar(this);
  Toolbar->setObjectName("Toolbar");
  Toolbar->setMovable(false);
  Toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // A null entry stands for a separator. The cast is needed because the braced list must have a
  // single element type, and a bare nullptr would not deduce to QAction*.
  for (QAction* item : {ActionSave, static_cast<QAction*>(nullptr), ActionScorecardProperties, ActionScorecardWeights,
                        ActionScorecardSessions, static_cast<QAction*>(nullptr), ActionPrintPreview, ActionPrint,
                        ActionExport, static_cast<QAction*>(nullptr), ActionHelp}) {
    if (item)
      Toolbar->addAction(item);
    else
      Toolbar->addSeparator();
  }
  layout->addWidget(Toolbar);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  PageControlLeft = new QTabWidget(splitter);
  PageControlLeft->setObjectName("PageControlLeft");
  auto* design = new QWidget(PageControlLeft);
  auto* designBox = new QVBoxLayout(design);
  designBox->setContentsMargins(0, 0, 0, 0);
  auto* designBar = new QToolBar(design);
  designBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  designBar->addAction(ActionNewSection);
  designBar->addAction(ActionAddMetric);
  designBar->addAction(ActionRemoveMetric);
  designBox->addWidget(designBar);
  FrameSchemaTreeView = new TFrameQVSchemaTreeView(design);
  designBox->addWidget(FrameSchemaTreeView, 1);
  PageControlLeft->addTab(design, "Scorecard Design");
  auto* calculated = new QWidget(PageControlLeft);
  auto* calculatedBox = new QVBoxLayout(calculated);
  calculatedBox->setContentsMargins(0, 0, 0, 0);
  auto* calculatedBar = new QToolBar(calculated);
  calculatedBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  calculatedBar->addAction(ActionRemoveCalculatedMetric);
  calculatedBox->addWidget(calculatedBar);
  FrameCalculatedMetricTreeView = new TFrameQVScorecardCalculatedMetricTreeView(calculated);
  calculatedBox->addWidget(FrameCalculatedMetricTreeView, 1);
  PageControlLeft->addTab(calculated, "Calculated Metrics");

  PageControlRight = new QTabWidget(splitter);
  PageControlRight->setObjectName("PageControlRight");
  PageControlRight->setTabPosition(QTabWidget::South);
  TabSheetDesign = new QWidget(PageControlRight);
  TabSheetDesign->setObjectName("TabSheetDesign");
  auto* inspectorBox = new QVBoxLayout(TabSheetDesign);
  inspectorBox->setContentsMargins(0, 0, 0, 0);
  FrameInspector = new TFrameQVScorecardInspector(TabSheetDesign);
  inspectorBox->addWidget(FrameInspector);
  // This tab and the browser tab below share the caption "Design". ArrangeRightTabs shows one and
  // hides the other, so the user sees a single Design tab whose content follows the selection.
  PageControlRight->addTab(TabSheetDesign, "Design");
  TabsheetDesignWebBrowser = new QWidget(PageControlRight);
  TabsheetDesignWebBrowser->setObjectName("TabsheetDesignWebBrowser");
  auto* browserBox = new QVBoxLayout(TabsheetDesignWebBrowser);
  browserBox->setContentsMargins(0, 0, 0, 0);
  FrameMetricWebBrowser = new TFrameQVScorecardMetricWebBrowser(TabsheetDesignWebBrowser);
  browserBox->addWidget(FrameMetricWebBrowser);
  PageControlRight->addTab(TabsheetDesignWebBrowser, "Design");
  TabSheetPreview = new QWidget(PageControlRight);
  TabSheetPreview->setObjectName("TabSheetPreview");
  // WebBrowserPreview is tested for null wherever it is used, so the editor also works without a
  // preview browser.
  WebBrowserPreview = EmbedFrameBrowser(TabSheetPreview, EditorBrowserFactory(), FOwnedBrowser);
  PageControlRight->addTab(TabSheetPreview, "Preview");
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 2);
  layout->addWidget(splitter, 1);
  StatusBar = new QStatusBar(this);
  StatusBar->setSizeGripEnabled(false);
  layout->addWidget(StatusBar);

  // Runs before the selection moves and can veto it. The inspector is committed first so that
  // Validate sees what the user just typed; a failed validation keeps the user on the faulty item.
  // During a delete the check is skipped, since an incomplete item could otherwise block its own
  // removal.
  FrameSchemaTreeView->OnChanging = [this](QObject*, TTreeNode*, bool& allowChange) {
    if (FLoading || FDeleting) return;
    CommitInspector();
    TQVDataObject* selected = SelectedSchemaObject();
    if (!selected) return;
    try {
      selected->Validate();
    } catch (const std::exception& error) {
      allowChange = false;
      MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
      return;
    }
    if (TTreeNodeHelper* helper = FrameSchemaTreeView->SelectedHelper()) helper->RefreshNode();
  };
  // ArrangeRightTabs may switch the right tab and RefreshRightPage draws whichever tab is current,
  // so they run in this order. FDeleting is not tested here: a selection change caused by a delete
  // still moves the inspector to the new item.
  FrameSchemaTreeView->OnChange = [this](QObject*, TTreeNode*) {
    if (FLoading) return;
    ShowInspector();
    ArrangeRightTabs();
    RefreshRightPage();
    UpdateActions();
  };
  FrameSchemaTreeView->OnCheckBoxStateChanged = [this](QObject*, TTreeNode*) {
    if (FLoading || FDeleting) return;
    RefreshRightPage();
    SetModified();
  };
  FrameCalculatedMetricTreeView->OnSelectionChange = [this](TFrameQVScorecardCalculatedMetricTreeView*, TQVScorecardMetric*) {
    if (FLoading) return;
    RefreshRightPage();
    UpdateActions();
  };
  // Connected after the tabs were added, because adding the first tab emits currentChanged and
  // would run this on a half-built window.
  connect(PageControlLeft, &QTabWidget::currentChanged, this, [this] {
    if (FLoading) return;
    ArrangeRightTabs();
    RefreshRightPage();
    UpdateActions();
  });
  // Tab switches made by ArrangeRightTabs arrive here too, not only those made by the user.
  connect(PageControlRight, &QTabWidget::currentChanged, this, [this] {
    if (!FLoading) RefreshRightPage();
  });

  // The lock starts without an application ID, and Prepare supplies the scorecard's own before
  // locking. The new GUID gives this window a lock session of its own.
  FLock = std::make_unique<TQuarnelUserLock>(EditorScorecardLockType, NoLockApplicationID);
  FLock->SetSessionID(NewGuidString());
  FURLs = TQVScorecardURLs::Create();
  FURLs->GetCobrand().SetAsString(GCobrand);
  if (GQuarnelServer) RequestDataObject(*GQuarnelServer, *FURLs);
  // The preview's post goes to the service's preview page, and its page stays on that service.
  if (WebBrowserPreview) WebBrowserPreview->SetNavigationFilter(SameServiceOrigin(FURLs->GetPreviewURL()));
  resize(1200, 760);
}

TFormQVScorecardEditor::~TFormQVScorecardEditor() {
  // Members are destroyed before the base class deletes the child widgets, so without this
  // detaching the trees and the inspector would outlive the working copy they point into. The flag
  // and the cleared handlers keep the detaching from calling back into the form.
  FLoading = true;
  FrameSchemaTreeView->OnChanging = nullptr;
  FrameSchemaTreeView->OnChange = nullptr;
  FrameSchemaTreeView->OnCheckBoxStateChanged = nullptr;
  FrameSchemaTreeView->SetSchema(nullptr, nullptr);
  FrameCalculatedMetricTreeView->OnSelectionChange = nullptr;
  FrameCalculatedMetricTreeView->Show(nullptr, nullptr);
  FrameInspector->Show(nullptr);
  if (WebBrowserPreview) ForgetViewFileOf(*WebBrowserPreview);
}

void TFormQVScorecardEditor::Run(const std::function<void()>& command) {
  try {
    command();
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
}

void TFormQVScorecardEditor::LoadScorecard(const std::string& xml) {
  // The tree points into the old copy: it lets go before the copy is replaced.
  FrameSchemaTreeView->SetSchema(nullptr, nullptr);
  // The earlier value is put back instead of false, so a load nested in a larger one does not
  // switch the callbacks on too early.
  const bool loading = FLoading;
  FLoading = true;
  FrameCalculatedMetricTreeView->Show(nullptr, nullptr);
  FrameInspector->Show(nullptr);
  FLoading = loading;
  // Empty text becomes an empty scorecard element, which is how Prepare starts a new scorecard.
  // Pointers taken from the old copy are dead from here on, and the views stay empty until
  // LoadView runs.
  FWorkingCopy = TQVDataObjectFactory::CreateObjectFromXML<TQVScorecard>(
      xml.empty() ? std::string("<qn:scorecard xmlns:qn=\"quarnel-node-2.2\"/>") : xml, true);
  // Parsed from the new copy's own XML, not from the argument, so both copies start from the same
  // text and share no objects.
  FSavedCopy = TQVDataObjectFactory::CreateObjectFromXML<TQVScorecard>(FWorkingCopy->GetXML(), true);
}

bool TFormQVScorecardEditor::Prepare(TQVScorecard* scorecard, TQVSchemaFieldDefinitions* inputDefinitions,
                                     TQVScorecardMetricDefinitions* calculatedDefinitions) {
  // The caller's scorecard is only read as XML; edits never reach the caller's object. Null means
  // a new scorecard.
  LoadScorecard(scorecard ? scorecard->GetXML() : std::string());
  FInputDefinitions = inputDefinitions;
  FCalculatedDefinitions = calculatedDefinitions;
  // A stored scorecard is locked under its numeric ID, so "42" gives 42 and text that is not a
  // number gives -1. A new one has no ID to lock yet.
  FLock->SetApplicationID(FWorkingCopy->IsNew() ? NoLockApplicationID
                                                : StrToIntDef(FWorkingCopy->GetScorecardID().GetAsString(), -1));
  // Result 0 allows editing and 2 opens the scorecard read-only; any other result abandons the
  // opening. FReadOnly must be settled before LoadView, which enables the actions by it.
  switch (FLock->Lock()) {
    case 0: FReadOnly = false; break;
    case 2: FReadOnly = true; break;
    default: return false;
  }
  // A new scorecard has to get through the properties wizard first; cancelling there means that
  // the editor never opens.
  if (!scorecard && !ScorecardProperties()) return false;
  LoadView();
  PageControlLeft->setCurrentIndex(EditorLeftDesign);
  // Set last because the wizard path above has already called SetModified. A new scorecard counts
  // as modified from the start, so closing it asks about saving even without further edits.
  FSaved = false;
  FModified = FWorkingCopy->IsNew();
  return true;
}

bool TFormQVScorecardEditor::Execute(TQVScorecard* scorecard, TQVSchemaFieldDefinitions* inputDefinitions,
                                     TQVScorecardMetricDefinitions* calculatedDefinitions) {
  if (!Prepare(scorecard, inputDefinitions, calculatedDefinitions)) return false;
  ShowModal();
  // Reports whether any save succeeded while the window was open, not how it was closed. Saving,
  // editing again and then discarding still returns true.
  return FSaved;
}

void TFormQVScorecardEditor::LoadView() {
  // Filling the trees moves their selection, and the flag stops each move from refreshing the
  // right side. One explicit refresh follows at the end.
  FLoading = true;
  try {
    SetCaption(Format(TranslatedText(SCaptionScorecardEditor), {ScorecardEditorCaptionText(*FWorkingCopy)}));
    FrameSchemaTreeView->SetSchema(&FWorkingCopy->GetSchema(), FInputDefinitions);
    FrameCalculatedMetricTreeView->Show(FWorkingCopy.get(), FCalculatedDefinitions);
  } catch (...) {
    // Without this reset a failed load would leave the callbacks switched off for the rest of the
    // window's life.
    FLoading = false;
    throw;
  }
  FLoading = false;
  ArrangeRightTabs();
  ShowInspector();
  RefreshRightPage();
  UpdateActions();
}

TQVDataObject* TFormQVScorecardEditor::SelectedSchemaObject() const {
  // Null when nothing is selected. Otherwise the object belongs to the working copy, so the
  // pointer must not be kept across LoadScorecard.
  TTreeNodeHelper* helper = FrameSchemaTreeView->SelectedHelper();
  return helper ? helper->DataObject() : nullptr;
}

TQVScorecardMetric* TFormQVScorecardEditor::SelectedCalculatedMetric() const {
  return FrameCalculatedMetricTreeView->SelectedMetric();
}

void TFormQVScorecardEditor::ArrangeRightTabs() {
  TQVDataObject* selected = SelectedSchemaObject();
  // The inspector is for a section or a placed field on the design tab. The schema root, an empty
  // selection and the calculated metrics tab get the browser page.
  const bool inspector = PageControlLeft->currentIndex() == EditorLeftDesign &&
                         (dynamic_cast<TQVSchemaPage*>(selected) || dynamic_cast<TQVSchemaField*>(selected));
  const int inspectorTab = PageControlRight->indexOf(TabSheetDesign);
  const int browserTab = PageControlRight->indexOf(TabsheetDesignWebBrowser);
  // Both are read before any tab is hidden, since hiding the current tab makes Qt choose another
  // one. For example, picking a field while the browser page is up gives inspector true and
  // wasBrowser true, so the user lands on the inspector. Someone on Preview matches neither case
  // and stays there.
  const bool wasBrowser = PageControlRight->currentIndex() == browserTab;
  const bool wasInspector = PageControlRight->currentIndex() == inspectorTab;
  PageControlRight->setTabVisible(inspectorTab, inspector);
  PageControlRight->setTabVisible(browserTab, !inspector);
  if (inspector && wasBrowser) PageControlRight->setCurrentIndex(inspectorTab);
  if (!inspector && wasInspector) PageControlRight->setCurrentIndex(browserTab);
}

void TFormQVScorecardEditor::ShowInspector() {
  FrameInspector->SetOptOutLocked(FWorkingCopy->GetAlwaysUseOptOut().GetAsInteger() == 1);
  TQVDataObject* selected = SelectedSchemaObject();
  if (auto* page = dynamic_cast<TQVSchemaPage*>(selected)) {
    FrameInspector->ShowSection(page);
  } else if (auto* field = dynamic_cast<TQVSchemaField*>(selected)) {
    // The definition is null when there is no catalogue to search, so the inspector has to accept
    // a field without one.
    FrameInspector->ShowPlacedField(
        field, FInputDefinitions ? FInputDefinitions->FindByID(field->GetSchemaFieldDefinitionID().GetAsString()) : nullptr);
  } else {
    FrameInspector->ShowSchema(selected);
  }
}

void TFormQVScorecardEditor::CommitInspector() {
  // Leaving early keeps mere browsing from marking the scorecard as modified.
  if (!FrameInspector->Modified()) return;
  // Saving comes before the node refresh, so the tree caption is rebuilt from the new values.
  FrameInspector->SaveAll();
  if (TTreeNodeHelper* helper = FrameSchemaTreeView->SelectedHelper()) helper->RefreshNode();
  SetModified();
}

std::unique_ptr<TPostHTMLForm> TFormQVScorecardEditor::PreviewPost() {
  auto post = std::make_unique<TPostHTMLForm>(FURLs->GetPreviewURL());
  if (FInputDefinitions) {
    TQVDataObject* selected = SelectedSchemaObject();
    // The schema root is passed as null, the same as no selection; a section or field is passed as
    // itself. Without input definitions the post keeps only its URL.
    FillScorecardPreviewPost(*post, *FWorkingCopy, *FInputDefinitions,
                             dynamic_cast<TQVSchema*>(selected) ? nullptr : selected);
  }
  return post;
}

void TFormQVScorecardEditor::RefreshRightPage() {
  // Tab changes can arrive before the first scorecard is loaded.
  if (!FWorkingCopy) return;
  // Only the visible page is rebuilt, which is why tab changes call this as well. The inspector
  // page needs no branch, because ShowInspector fills it.
  const int tab = PageControlRight->currentIndex();
  if (tab == PageControlRight->indexOf(TabsheetDesignWebBrowser)) {
    FrameMetricWebBrowser->SetFieldDefinitions(FInputDefinitions);
    FrameMetricWebBrowser->SetMetricDefinitions(FCalculatedDefinitions);
    TQVScorecardMetric* metric = SelectedCalculatedMetric();
    // Stays null without a selected metric, without a catalogue or when the ID is not found; the
    // calculated metrics tab then shows an empty page.
    TQVScorecardMetricDefinition* definition =
        metric && FCalculatedDefinitions ? FCalculatedDefinitions->FindByID(metric->GetScorecardMetricDefinitionID().GetAsString())
                                         : nullptr;
    if (PageControlLeft->currentIndex() == EditorLeftCalculated && definition)
      FrameMetricWebBrowser->ShowMetricDefinition(definition);
    else if (PageControlLeft->currentIndex() == EditorLeftDesign && dynamic_cast<TQVSchema*>(SelectedSchemaObject()))
      FrameMetricWebBrowser->ShowScorecard(FWorkingCopy.get());
    else
      FrameMetricWebBrowser->ShowNothing();
  } else if (tab == PageControlRight->indexOf(TabSheetPreview) && WebBrowserPreview) {
    // Preview content depends on the design tree, so the calculated metrics tab gets a blank page
    // instead of a stale preview. The temporary post lives until the whole call has finished.
    if (PageControlLeft->currentIndex() == EditorLeftDesign)
      ShowHtmlInBrowser(*WebBrowserPreview, PreviewPost()->GetHTML(), "", true);
    else
      ShowHtmlInBrowser(*WebBrowserPreview, "<html><body></body></html>", "", true);
  }
}

void TFormQVScorecardEditor::UpdateActions() {
  TQVDataObject* selected = SelectedSchemaObject();
  ActionSave->setEnabled(!FReadOnly);
  ActionAddMetric->setEnabled(!FReadOnly && FrameSchemaTreeView->IsPageSelected());
  // The schema root is neither a page nor a field, so it cannot be removed.
  ActionRemoveMetric->setEnabled(!FReadOnly && (dynamic_cast<TQVSchemaPage*>(selected) || dynamic_cast<TQVSchemaField*>(selected)));
  ActionNewSection->setEnabled(!FReadOnly);
  ActionRemoveCalculatedMetric->setEnabled(!FReadOnly && SelectedCalculatedMetric() != nullptr);
  // These actions were created without a command, so enabling them would offer buttons that do
  // nothing.
  for (QAction* unavailable : {ActionPrintPreview, ActionPrint, ActionExport}) unavailable->setEnabled(false);
}

// ---- Commands ---------------------------------------------------------------------------------------------

bool TFormQVScorecardEditor::PlaceRequiredInputs(bool raiseWhenDeclined) {
  // Without both catalogues the missing inputs cannot be worked out, so the answer is the same as
  // when nothing is missing.
  if (!FCalculatedDefinitions || !FInputDefinitions) return true;
  TScorecardSectionOrganizer organizer(*FWorkingCopy, *FCalculatedDefinitions, *FInputDefinitions);
  if (organizer.GetMissingCount() == 0) return true;
  // Any result other than mrOk counts as declining, and nothing is placed in that case.
  if (MessageDlg(Format(TranslatedText(SPromptAddInputMetrics), {MissingInputMetricNames(organizer)}),
                 TMsgDlgType::mtConfirmation, TMsgDlgButtons{TMsgDlgBtn::mbOK}) == mrOk) {
    organizer.Organize();
    return true;
  }
  // Save asks for the exception, which stops it before anything is sent. ScorecardProperties asks
  // for false and carries on, leaving the question to come up again at the next save.
  if (raiseWhenDeclined) throw EQVScorecardError(TranslatedText(SErrorCannotSaveWithoutAllRequiredInputMetrics));
  return false;
}

void TFormQVScorecardEditor::Save() {
  // Pending inspector edits go into the copy first; otherwise the validation and the update would
  // both miss them.
  CommitInspector();
  if (TQVDataObject* selected = SelectedSchemaObject()) selected->Validate();
  if (FReadOnly) throw EQVScorecardError(TranslatedText(SErrorCannotSaveReadOnly));
  // Returning here leaves FModified and FSaved as they were, and FormCloseQuery relies on that to
  // notice that nothing was saved.
  if (!FLock->CheckLock()) return;
  PlaceRequiredInputs(true);
  UpdateDataObject(EditorSession(), *FWorkingCopy);
  TQVScorecardSchema& schema = FWorkingCopy->GetSchema();
  // A stored schema that has not been received is fetched now, because the XML taken next becomes
  // the new working copy.
  if (!schema.IsNew() && !schema.GetReceived().GetAsBoolean()) RequestDataObject(EditorSession(), schema);
  // Held in a string of its own because LoadScorecard replaces the object it comes from. The
  // schema reference above is dead after that call too.
  const std::string stored = FWorkingCopy->GetXML();
  LoadScorecard(stored);
  LoadView();
  // Reached only when every step has succeeded, so an exception on the way leaves the changes
  // marked as unsaved.
  FSaved = true;
  FModified = false;
}

bool TFormQVScorecardEditor::ScorecardProperties() {
  auto wizard = CreateForm<TFormQVScorecardPropertiesWizard>(this, *FRules, FChildSubdomain);
  if (!wizard->Execute(FWorkingCopy.get(), FCalculatedDefinitions)) return false;
  // The wizard's result arrives as XML, so the editor keeps nothing that belongs to the wizard.
  // Cancelling returns before this and leaves the copy alone.
  LoadScorecard(wizard->GetScorecard().GetXML());
  // The wizard was given the copy that has just been replaced, so it is closed before the next
  // prompt can open.
  wizard.reset();
  // Runs while the trees are still detached; LoadView then shows any inputs it placed along with
  // the rest.
  PlaceRequiredInputs(false);
  LoadView();
  SetModified();
  return true;
}

void TFormQVScorecardEditor::Weightings() {
  auto window = CreateForm<TFormQVScorecardWeights>(this, FRules->Roles());
  if (!window->Execute(FWorkingCopy.get(), FInputDefinitions)) return;
  // Replaces the whole copy, so LoadView must follow to give the trees valid pointers again.
  LoadScorecard(window->GetScorecard().GetXML());
  window.reset();
  LoadView();
  SetModified();
}

void TFormQVScorecardEditor::Sessions() {
  auto window = CreateForm<TFormQVScorecardSessions>(this, &FRules->Roles());
  if (!window->Execute(FWorkingCopy.get(), FInputDefinitions, true)) return;
  // Only the sessions are written into the existing copy. The objects behind the trees survive, so
  // no reload is needed here, unlike in Weightings.
  FWorkingCopy->GetSessions().SetXML(window->GetScorecard().GetSessions().GetXML());
  SetModified();
}

void TFormQVScorecardEditor::NewSection() {
  if (FReadOnly) return;
  if (TTreeNodeHelperSchemaPage* page = FrameSchemaTreeView->AddPage()) {
    // Selecting the new section runs OnChanging for the old selection, which may refuse the move.
    // The section has been added either way, so the change is recorded regardless.
    FrameSchemaTreeView->TreeView->SetSelected(page->Node());
    SetModified();
  }
}

void TFormQVScorecardEditor::AddMetric() {
  if (FReadOnly || !FrameSchemaTreeView->IsPageSelected()) return;
  auto picker = CreateForm<TFormQVScorecardMetricAdministrationSelect>(this);
  picker->SetKinds(mkInputMetrics | mkStatements);
  picker->SetAllowDelete(false);
  if (!picker->Execute(FCalculatedDefinitions, FInputDefinitions)) return;
  // Anything picked that is not a field definition gives null and ends the command, since only
  // those can be placed in the tree.
  auto* definition = dynamic_cast<TQVSchemaFieldDefinition*>(picker->GetSelectedMetric());
  if (!definition) return;
  CommitInspector();
  // A metric is placed at most once: picking one that is already there selects its node and does
  // not count as a change.
  if (TTreeNodeHelperSchemaField* existing = FrameSchemaTreeView->FindFieldNode(*definition)) {
    FrameSchemaTreeView->TreeView->SetSelected(existing->Node());
    return;
  }
  if (TTreeNodeHelperSchemaField* added = FrameSchemaTreeView->AddField(*definition)) {
    FrameSchemaTreeView->TreeView->SetSelected(added->Node());
    SetModified();
  }
}

void TFormQVScorecardEditor::Remove() {
  TTreeNodeHelper* helper = FrameSchemaTreeView->SelectedHelper();
  if (auto* page = dynamic_cast<TTreeNodeHelperSchemaPage*>(helper)) {
    if (MessageDlg(TranslatedText(SPromptDeleteSection), TMsgDlgType::mtConfirmation,
                   TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
      return;
    // Keeps OnChanging from committing to or validating the item that is being deleted. The flag
    // is cleared on failure too, or later selection changes would go unchecked.
    FDeleting = true;
    try {
      FrameSchemaTreeView->DeletePage(page);
    } catch (...) {
      FDeleting = false;
      throw;
    }
    FDeleting = false;
    SetModified();
  } else if (auto* field = dynamic_cast<TTreeNodeHelperSchemaField*>(helper)) {
    if (MessageDlg(TranslatedText(SPromptDeleteScorecardMetric), TMsgDlgType::mtConfirmation,
                   TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
      return;
    // Returns nothing, so only an exception can stop the deletion, and it must therefore run
    // before the tree is touched. Without the calculated definitions there are no formulas to
    // check against.
    if (FCalculatedDefinitions) CheckInputMetricRemovable(*FWorkingCopy, *FCalculatedDefinitions, field->Definition());
    FDeleting = true;
    try {
      FrameSchemaTreeView->DeleteField(field);
    } catch (...) {
      FDeleting = false;
      throw;
    }
    FDeleting = false;
    SetModified();
  } else {
    // Reached with no selection or with the schema root selected.
    throw EQVScorecardError(SErrorInvalidObjectToDelete);
  }
  // The selection may have moved or vanished with the deleted item, so the right side and the
  // actions are rebuilt explicitly.
  ShowInspector();
  ArrangeRightTabs();
  RefreshRightPage();
  UpdateActions();
}

void TFormQVScorecardEditor::RemoveCalculatedMetric() {
  TQVScorecardMetric* metric = SelectedCalculatedMetric();
  if (!metric || !FCalculatedDefinitions) return;
  if (MessageDlg(TranslatedText(SPromptRemoveCalculatedMetric), TMsgDlgType::mtConfirmation,
                 TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) != mrYes)
    return;
  // Needs the catalogue, hence the early return above. An exception here leaves the metric in
  // place.
  CheckCalculatedMetricRemovable(*FWorkingCopy, *FCalculatedDefinitions, *metric);
  // The metric pointer must not be used after this call.
  FrameCalculatedMetricTreeView->DeleteMetric(metric);
  SetModified();
  RefreshRightPage();
  UpdateActions();
}

// ---- Closing ----------------------------------------------------------------------------------------------

void TFormQVScorecardEditor::FormCloseQuery(bool& canClose) {
  if (!FWorkingCopy) return;
  // Asked before FModified is tested, so sessions added now are covered by the save question
  // below. Run reports a failure in that window without ending the close query.
  if (!FReadOnly && ScorecardHasNoSessions(*FWorkingCopy) &&
      MessageDlg(TranslatedText(SPromptAddSessionBeforeExit), TMsgDlgType::mtConfirmation,
                 TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) == mrYes)
    Run([this] { Sessions(); });
  // Nothing to save, or no right to save it: canClose keeps the value the caller gave it.
  if (!FModified || FReadOnly) return;
  switch (MessageDlg(TranslatedText(SPromptSaveChangesBeforeExit), TMsgDlgType::mtConfirmation,
                     TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel})) {
    case mrYes:
      // Save is called directly and not through Run, because a failure has to keep the window open
      // as well as show its message.
      try {
        Save();
      } catch (const std::exception& error) {
        canClose = false;
        MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
        return;
      }
      // Save can return quietly when the lock check fails. FModified is then still true, so the
      // window stays open and the edits are kept.
      canClose = !FModified;
      break;
    // The edits are dropped with the working copy; the caller's scorecard was never changed.
    case mrNo:
      break;
    default:
      canClose = false;
  }
}
