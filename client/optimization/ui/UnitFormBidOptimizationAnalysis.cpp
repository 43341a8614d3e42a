/*
 * Builds the analysis window and ties it to a TBidOptimizationAnalysis, which holds the model, the
 * node tree, the selection and the rules for which commands apply. Menu commands and tree clicks
 * call into that object, and it answers through callbacks set in the constructor, which rebuild
 * the tree, show the selected view, refresh the command states or run an editor dialog. FItems
 * maps nodes to tree items and is refilled at each rebuild. Execute opens the analysis, shows the
 * window modally and closes the analysis again. The last function installs the entry point through
 * which the shell opens the window.
 */
#include "client/optimization/ui/UnitFormBidOptimizationAnalysis.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/optimization/UnitBidOptimizationHandler.h"
#include <tuple>

#include "client/optimization/ui/UnitBidOptimizationConstraintEditorForms.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/optimization/UnitQVBidOptimizationExcelMaps.h"
#include "client/optimization/UnitQVBidOptimizationImportBids.h"
#include "client/optimization/ui/UnitFormBidOptimizationBidManagement.h"
#include "client/optimization/ui/UnitFormBidOptimizationCustomFields.h"
#include "client/optimization/ui/UnitFormBidOptimizationImportBids.h"
#include "client/optimization/ui/UnitFormBidOptimizationScenarioProperties.h"
#include "client/optimization/ui/UnitFormBidOptimizationSetupWizard.h"
#include "client/optimization/ui/UnitFormBidOptimizationSolverOptions.h"
#include "client/optimization/ui/UnitFormPivotGrid.h"
#include "client/shell/UnitModuleCommands.h"
#include "client/shell/UnitPageActionForm.h"
#include "client/shell/UnitProcessXMLDisplay.h"
#include "client/shell/ui/UnitGraphXMLReader.h"
#include "client/shell/ui/UnitTarvixBrowserActions.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// A static inside the function is created at the first call, so the setter can run during start-up
// without depending on the order in which globals are initialized.
TFrameBrowserFactory& BrowserFactory() {
  static TFrameBrowserFactory factory;
  return factory;
}

// Item data slot for the address of the node behind a tree item. FillItem writes it and NodeOf
// reads it, so both must use the same role.
constexpr int NodeRole = Qt::UserRole + 1;

}  // namespace

// Takes effect for windows built afterwards, because the constructor reads the factory once for
// its own browser. The scenario dialog reads it each time it opens, so a later change reaches
// dialogs of a window that is already up.
void SetBidOptimizationAnalysisBrowserFactory(TFrameBrowserFactory factory) { BrowserFactory() = std::move(factory); }

// Wraps the handler in Run, so that a command registered here refreshes the command states when it
// ends, also when it throws. A null or empty hint leaves the action's hint as it was created.
TAction* TFormBidOptimizationAnalysis::AddAction(const char* name, const char* caption, const char* hint,
                                                 std::function<void()> run) {
  TAction* action = ActionList->AddAction(name, caption, [this, run](TAction*) { Run(run); });
  if (hint && *hint) action->SetHint(hint);
  return action;
}

// The order of the steps matters. Actions come first because BuildMenus places them, then the
// widgets, then the browser, which the page links need. The tree signals and most callbacks are
// connected when the widgets they use exist, and the closing UpdateActions sets the first command
// states.
TFormBidOptimizationAnalysis::TFormBidOptimizationAnalysis(QWidget* owner, TBidOptimizationAnalysisServices services,
                                                           TMainLoop* loop)
    : TQuarnelForm(owner),
      FAnalysis(std::make_unique<TBidOptimizationAnalysis>(std::move(services), loop)),
      FDisplay(std::make_unique<TProcessXMLDisplay>(GLocaleDefinitions)),
      FGraphReader(std::make_unique<TGraphXMLReader>()) {
  SetName("FormBidOptimizationAnalysis");
  SetCaption(BidOptimizationAnalysisCaption);
  SetWidth(1200);
  SetHeight(800);
  // The handlers below capture this by reference. As it is itself a reference, they bind to the
  // object that FAnalysis owns and stay valid after the constructor returns, provided FAnalysis is
  // not given another object.
  TBidOptimizationAnalysis& a = *FAnalysis;

  ActionList = new TActionList(this, "ActionList");
  ActionRefresh = AddAction("ActionRefresh", "Refresh", "", [&a] { a.Refresh(); });
  ActionRefresh->SetShortCut("F5");
  ActionPrintPreview = AddAction("ActionPrintPreview", "Print Preview", "Preview the current document",
                                 [this] { PrintPreviewBrowser(*WebBrowser); });
  ActionPrint = AddAction("ActionPrint", "Print", "Print the current document", [this] { PrintBrowser(*WebBrowser, true); });
  ActionSolverOptions = AddAction("ActionSolverOptions", "Solver &Options...", "", [this, &a] {
    auto form = CreateForm<TFormBidOptimizationSolverOptions>(this);
    if (form->Execute(a.SolverOptionsXml(), a.EventXml)) a.SaveSolverOptions(form->GetOptionsXml());
  });
  // Cancelling the dialog changes nothing. Otherwise the bids are sent before the event is loaded
  // again, so the reload can see them, and an exception from either step skips the success
  // message.
  ActionUpdateBids = AddAction("ActionUpdateBids", "Re-Import &Bids", "", [this, &a] {
    auto dialog = CreateForm<TFormBidOptimizationImportBids>(this);
    if (!dialog->Execute(a.EventXml)) return;
    UpdateDataObject(GlobalSession(), dialog->GetImportBids());
    a.LoadEvent(false, false);
    QuarnelPrompt().ShowMessage(TranslatedText(SMessageBidsImportedSuccessfully));
  });
  ActionUpdateData = AddAction("ActionUpdateData", "&Reset Data and Scenarios",
                               "Re-import the analysis data from the project, in case the project's data has changed",
                               [&a] { a.ResetDataAndScenarios(); });
  ActionClose = AddAction("ActionClose", "Close", "Close this window", [this] { Close(); });
  ActionClose->SetShortCut("Alt+F4");
  // The event is loaded before the wizard is created, so the wizard starts from the model as just
  // read and not from the one this window has been showing.
  ActionBidOptimizationSetup = AddAction("ActionBidOptimizationSetup", "Setup...", "", [this, &a] {
    a.LoadEvent(false, false);
    auto wizard = CreateForm<TFormBidOptimizationSetupWizard>(this);
    // Sent from the wizard's Finish, which keeps its lock and, when refused, its edits.
    wizard->OnSave = [&a](const std::string& updateXml) { a.SaveSetup(updateXml); };
    wizard->Execute(a.EventXml.Xml(), {0, 1, 2});
  });
  ActionCustomFields = AddAction("ActionCustomFields", "Custom Fields...",
                                 "Edit the custom fields to use as qualities and constraint filters", [this, &a] {
                                   auto dialog = CreateForm<TFormBidOptimizationCustomFields>(this);
                                   if (dialog->Execute(a.CustomFieldsXml(), a.EventXml))
                                     a.SaveCustomFields(dialog->GetUpdateXml());
                                 });
  ActionBidManagement = AddAction("ActionBidManagement", "Bids...", "", [this, &a] {
    auto window = CreateForm<TFormBidOptimizationBidManagement>(this);
    if (!window->Execute(a.EventXml.Xml())) return;
    // Both lists in one update; the model is read again from its answer.
    a.SaveSetup(window->GetBidsUpdateXml() + window->GetFreightBidsUpdateXml());
  });
  // A null node asks for a new scenario. In the same way the new attribute and new adjustment
  // commands below pass an empty TXMLNode where the edit command passes an existing element.
  ActionNewScenario = AddAction("ActionNewScenario", "New Scenario...", "", [&a] { a.EditScenario(nullptr); });
  // Scenarios open the scenario wizard; attributes, adjustments and constraints their editors.
  ActionEditProperties = AddAction("ActionEditProperties", "Edit...", "", [&a] {
    TOptimizationNode* node = a.Selected();
    if (!node) return;
    if (IsScenarioKind(node->Kind))
      a.EditScenario(node);
    else if (node->Kind == okAttribute && node->Element)
      a.EditAttributeElement(node->Element);
    else if (node->Kind == okAdjustment && node->Element)
      a.EditAdjustmentElement(node->Element);
    else if (a.CanEditSelectedConstraint())
      a.EditConstraintElement(node->Element, false);
  });
  ActionEditProperties->SetShortCut("Alt+Return");
  ActionNewAttribute = AddAction("ActionNewAttribute", "New Attribute...", "", [&a] { a.EditAttributeElement(TXMLNode()); });
  ActionNewAdjustment = AddAction("ActionNewAdjustment", "New Adjustment...",
                                  "Apply a discount or penalty to certain bidders on certain items",
                                  [&a] { a.EditAdjustmentElement(TXMLNode()); });
  // The submenu of the constraint kinds.
  ActionNewConstraint = AddAction("ActionNewConstraint", "New Constraint", "", [] {});
  // The number in each row is the constraint type passed to NewConstraint, and it does not follow
  // the order of the rows: the discount row carries 8 and stands before the exclusion row with 5.
  // Each lambda copies its own type, which needs C++20 because type is a structured binding.
  for (const auto& [name, caption, hint, type] :
       {std::tuple{"ActionNewAllocationConstraint", "New &Allocation Constraint...",
                   "Specify precisely how a portion of the business should be awarded", 1},
        std::tuple{"ActionNewLimitConstraint", "New &Limit Constraint...",
                   "Specify a minimum or maximum amount a bidder may receive on certain items", 2},
        std::tuple{"ActionNewQualitativeConstraint", "New &Qualitative Constraint...",
                   "Maintain a minimum level of quality and other non-price factors", 3},
        std::tuple{"ActionNewDiscountConstraint", "New &Discount Constraint...",
                   "Create a discount (or additional cost) for items based upon minimum award requirements", 8},
        std::tuple{"ActionNewExclusionConstraint", "New &Exclusion Constraint...",
                   "Exclude one or more bidders from being awarded certain items, completely or mutually exclusively", 5},
        std::tuple{"ActionNewCustomConstraint", "New &Custom Constraint...", "Create custom constraints (for experts only)", 0}})
    FConstraintActions.push_back(AddAction(name, caption, hint, [&a, type] { a.NewConstraint(type); }));
  // The pointers of these three are not kept, and BuildMenus puts them in no menu. They can be
  // reached by name through RunAction, and UpdateActions leaves their enabled state alone.
  AddAction("ActionEditAttributeWeb", "Edit Attribute", "", [&a] { a.EditAttributeWeb(); });
  AddAction("ActionEditAdjustmentWeb", "Edit Adjustment", "", [&a] { a.EditAdjustmentWeb(); });
  AddAction("ActionEditConstraintWeb", "Edit Constraint", "", [&a] { a.EditConstraintWeb(); });
  ActionSaveScenarioOrder = AddAction("ActionSaveScenarioOrder", "Save Scenario Order",
                                      "Save the order of the scenarios in the Tree View.", [&a] { a.SaveScenarioOrder(); });
  ActionMoveUp = AddAction("ActionMoveUp", "Move Up", "Move the selected scenario up one level.", [&a] { a.MoveSelected(true); });
  ActionMoveUp->SetShortCut("Ctrl+Up");
  ActionMoveDown = AddAction("ActionMoveDown", "Move Down", "Move the selected scenario down one level.",
                             [&a] { a.MoveSelected(false); });
  ActionMoveDown->SetShortCut("Ctrl+Down");
  ActionCut = AddAction("ActionCut", "Cu&t", "Cut the selection to the clipboard", [&a] { a.CutSelected(); });
  ActionCut->SetShortCut("Ctrl+X");
  ActionCopy = AddAction("ActionCopy", "&Copy", "Copy the selection to the clipboard", [&a] { a.CopySelected(); });
  ActionCopy->SetShortCut("Ctrl+C");
  ActionPaste = AddAction("ActionPaste", "&Paste", "Paste from the clipboard", [&a] { a.Paste(); });
  ActionPaste->SetShortCut("Ctrl+V");
  ActionDelete = AddAction("ActionDelete", "Delete", "Delete the selected item", [&a] { a.DeleteSelected(); });
  ActionDelete->SetShortCut("Ctrl+Del");
  ActionRunScenario = AddAction("ActionRunScenario", "Run Scenario", "", [&a] { a.RunScenario(a.Selected()); });
  ActionStopScenario =
      AddAction("ActionStopScenario", "Stop Scenario", "Cancel the scenario execution", [&a] { a.StopScenario(); });
  // The empty handler makes this action a mere carrier for the submenu that BuildMenus attaches.
  // ActionExport, ActionCustomReports and ActionExportCustomReportDatabase are made the same way.
  ActionPublish = AddAction("ActionPublish", "Publish", "", [] {});
  ActionPublishScenario = AddAction("ActionPublishScenario", "&Publish Scenario",
                                    "Publish the scenario for other administrators to review", [&a] { a.PublishSelected(); });
  ActionUnpublishScenario = AddAction("ActionUnpublishScenario", "&Unpublish Scenario",
                                      "Unpublish the scenario to make changes", [&a] { a.UnpublishSelected(); });
  ActionExport = AddAction("ActionExport", "&Export", "", [] {});
  ActionExportToWord = AddAction("ActionExportToWord", "Export to &Word", "", [this] { ExportBrowserToWord(*WebBrowser); });
  ActionExportToExcel =
      AddAction("ActionExportToExcel", "Export to &Excel", "", [this] { ExportBrowserToExcel(*WebBrowser); });
  ActionExportDataToExcel = AddAction("ActionExportDataToExcel", "Export &Data to Excel...",
                                      "Export the selected solution summary to Excel format", [&a] {
                                        std::string fileName;
                                        if (!a.ChooseExportFile(fileName)) return;
                                        // Created after the file has been chosen, so the hourglass
                                        // covers the export and not the time the user spends in
                                        // the file dialog.
                                        const THourglass hourglass;
                                        a.ExportDataToFile(fileName);
                                      });
  ActionPivotGrid = AddAction("ActionPivotGrid", "Pivot &Grid...", "", [this, &a] {
    std::string title;
    // The call returns the grid's text and fills the title as well. Empty text means there is
    // nothing to show, and no window is created.
    const std::string text = a.PivotGridText(title);
    if (text.empty()) return;
    auto form = CreateForm<TFormPivotGrid>(this);
    form->Show(text, title);
  });
  ActionCustomReports = AddAction("ActionCustomReports", "Custom Reports", "", [] {});
  // Visibility is set here at construction, while UpdateActions changes only the enabled state of
  // the single reports.
  ActionCustomReports->SetVisible(a.CustomReportsVisible);
  ActionExportCustomReportDatabase = AddAction("ActionExportCustomReportDatabase", "Export Database", "", [] {});
  ActionExportCustomReportDatabase->SetVisible(a.CustomReportsVisible);
  // The three reports of each kind share one handler and carry their number in the tag.
  const char* const runNames[3] = {"ActionRunReport_OptimizationProject", "ActionRunReport_SingleScenario",
                                   "ActionRunReport_AllScenarios"};
  const char* const runCaptions[3] = {"View Optimization Project Report", "View Single Scenario Report",
                                      "View All Compared Scenario Report"};
  const char* const exportNames[3] = {"ActionExportCustomReportDatabase_OptimizationProject",
                                      "ActionExportCustomReportDatabase_SingleScenario",
                                      "ActionExportCustomReportDatabase_AllComparedScenarios"};
  const char* const exportCaptions[3] = {"Export Optimization Project", "Export Single Scenario",
                                         "Export All Compared Scenarios"};
  // Each report number gets a view action and an export action. For report 1 with run false, for
  // example, the action is ActionExportCustomReportDatabase_SingleScenario, its tag is 1, it is
  // stored in FExportReportActions[1], and it calls CustomReport(1, false).
  for (int report = 0; report < 3; ++report) {
    for (const bool run : {true, false}) {
      // Registered with an empty handler directly on the list, because OnExecute is set below to
      // read the number from its sender. That handler calls Run itself, since the AddAction helper
      // that would wrap it is bypassed here.
      TAction* action = ActionList->AddAction(run ? runNames[report] : exportNames[report],
                                              run ? runCaptions[report] : exportCaptions[report], {});
      action->SetTag(report);
      action->OnExecute = [this, run](TAction* sender) {
        const int number = sender->Tag();
        Run([this, number, run] { FAnalysis->CustomReport(number, run); });
      };
      (run ? FRunReportActions : FExportReportActions)[report] = action;
    }
  }
  a.OnStatusText = [this](const std::string& text) { StatusBar->showMessage(Q(text)); };
  ActionHelpContents =
      AddAction("ActionHelpContents", "&Help Contents", "Display Help", [this] { ShowFormHelp(HelpContext()); });
  ActionHelpContents->SetShortCut("F1");
  // Print and stop follow their own state, also between commands.
  ActionPrint->OnUpdate = [this](TAction* action) { action->SetEnabled(WebBrowser && CanPrintBrowser(*WebBrowser)); };
  ActionPrintPreview->OnUpdate = [this](TAction* action) {
    action->SetEnabled(WebBrowser && CanPrintPreviewBrowser(*WebBrowser));
  };
  // A negative RunningJobId stands for no running job, so 0 counts as a job that can be stopped.
  ActionStopScenario->OnUpdate = [this](TAction* action) { action->SetEnabled(FAnalysis->RunningJobId >= 0); };

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  MainMenu = new QMenuBar(this);
  MainMenu->setObjectName("MainMenu");
  layout->setMenuBar(MainMenu);
  Toolbar = new QToolBar(this);
  Toolbar->setObjectName("Toolbar");
  Toolbar->setWindowTitle("Toolbar");
  Toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  ToolbarEdit = new QToolBar(this);
  ToolbarEdit->setObjectName("ToolbarEdit");
  ToolbarEdit->setWindowTitle("Edit");
  ToolbarEdit->setToolButtonStyle(Qt::ToolButtonTextOnly);
  layout->addWidget(Toolbar);
  layout->addWidget(ToolbarEdit);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName("Splitter");
  auto* panel = new QWidget(splitter);
  panel->setObjectName("PanelOptimization");
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(2, 2, 2, 2);
  auto* title = new QLabel("Optimization", panel);
  title->setObjectName("LabelOptimization");
  panelLayout->addWidget(title);
  TreeView = new QTreeWidget(panel);
  TreeView->setObjectName("TreeView");
  TreeView->setHeaderHidden(true);
  TreeView->setMinimumWidth(260);
  // With this policy Qt builds the context menu from the actions added to the widget itself, which
  // BuildMenus does for the edit commands.
  TreeView->setContextMenuPolicy(Qt::ActionsContextMenu);
  panelLayout->addWidget(TreeView);
  PanelBrowser = new QWidget(splitter);
  PanelBrowser->setObjectName("PanelBrowser");
  splitter->addWidget(panel);
  splitter->addWidget(PanelBrowser);
  // Only the browser side, index 1, has a stretch factor, so it takes the extra width when the
  // window grows and the tree panel keeps about its starting 300 pixels.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({300, 900});
  layout->addWidget(splitter, 1);
  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName("StatusBar");
  layout->addWidget(StatusBar);
  // The print and export handlers made above capture the form and look up WebBrowser when they
  // run, which is why they could be created before this assignment. FPageLinks takes the pointer
  // itself and therefore has to come after it.
  WebBrowser = EmbedFrameBrowser(PanelBrowser, BrowserFactory(), FOwnedBrowser);
  // The browser, the analysis and ShowView must agree on this one folder, or the graphs would be
  // drawn where the pages do not look for them. A failure to create it is ignored so that the
  // window still opens. Without a data folder the whole step is left out, and ShowView makes the
  // same test before it draws.
  if (!GApplicationDataFolder.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(GraphImagesFolder(GApplicationDataFolder), ignored);
    WebBrowser->AddServedFolder(GraphImagesFolder(GApplicationDataFolder));
    a.GraphImagesPath = GraphImagesFolder(GApplicationDataFolder);
  }
  // The pages' links, as the browser delivers their clicks.
  FPageLinks = std::make_unique<TPageActionFormExecutor>(
      WebBrowser, [this](const TPageActionRequest& request) { ExecuteLinkAction(request.Name, request.Data); });
  // Needs the actions, both report arrays, the menu bar, the toolbars and the tree, all of which
  // are set by now.
  BuildMenus();

  connect(TreeView, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem*) { CurrentItemChanged(current); });
  connect(TreeView, &QTreeWidget::itemExpanded, this, &TFormBidOptimizationAnalysis::ItemExpanded);

  a.OnTreeChanged = [this] { RebuildTree(); };
  // Brings the tree in line with a selection made in the analysis. If the item is current already,
  // as after a click in the tree, nothing is done. Otherwise the signals are blocked, so that
  // moving the current item does not come back through CurrentItemChanged.
  a.OnSelected = [this] {
    QTreeWidgetItem* item = ItemOf(FAnalysis->Selected());
    if (!item || TreeView->currentItem() == item) return;
    const QSignalBlocker blocker(TreeView);
    TreeView->setCurrentItem(item);
    TreeView->scrollToItem(item);
  };
  a.OnShowView = [this] { ShowView(); };
  a.OnUpdateActions = [this] { UpdateActions(); };
  a.OnShowProgress = [this] { ShowProgress(); };
  a.OnError = [](const std::string& text) {
    QuarnelPrompt().MessageDlg(text, TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  };
  // Returns false when the dialog is cancelled and then leaves the result string untouched. The
  // dialog gets its own services object, with only the user and the attendee permission taken over
  // from the analysis.
  a.ScenarioEditor = [this, &a](const std::string& scenarioXml, const TXMLNode& model, std::string& result) {
    TScenarioPropertiesServices services;
    services.UserId = a.Services().UserId;
    services.AttendeePermission = a.Services().AttendeePermission;
    auto dialog = CreateForm<TFormBidOptimizationScenarioProperties>(this, services, BrowserFactory());
    if (!dialog->Execute(scenarioXml, model)) return false;
    result = dialog->GetScenarioXml();
    return true;
  };
  a.ConstraintEditor = [this](int type, const std::string& constraintXml, const TXMLNode& event, const TXMLNode& scenario,
                              std::string& result) {
    return RunConstraintEditor(type, this, constraintXml, event, scenario, result);
  };
  a.AttributeEditor = [this](const std::string& xml, const TXMLNode& event, const TXMLNode& scenario, std::string& result) {
    return RunAttributeEditor(this, xml, event, scenario, result);
  };
  a.AdjustmentEditor = [this](const std::string& xml, const TXMLNode& event, const TXMLNode& scenario, std::string& result) {
    return RunAdjustmentEditor(this, xml, event, scenario, result);
  };
  // The answer has three values: 0 when no action has that name, 1 when the action ran, and 2 when
  // it was found but Execute returned false.
  a.RunAction = [this](const std::string& name) {
    TAction* action = ActionList->FindAction(name, true);
    if (!action) return 0;
    return action->Execute() ? 1 : 2;
  };
  UpdateActions();
}

// TreeView is a child widget, destroyed by the base class after this class's own members, so its
// signals are cut first; otherwise clearing the tree could call handlers on a form whose members
// are gone. The view callbacks are emptied for the same reason, as they use the widgets and
// FItems. FPageLinks was built on WebBrowser and is released while that pointer is still in use.
TFormBidOptimizationAnalysis::~TFormBidOptimizationAnalysis() {
  TreeView->disconnect(this);
  FAnalysis->OnTreeChanged = {};
  FAnalysis->OnSelected = {};
  FAnalysis->OnShowView = {};
  FAnalysis->OnUpdateActions = {};
  FAnalysis->OnShowProgress = {};
  FAnalysis->OnError = {};
  FGraphReader->DeleteGeneratedFiles();
  FPageLinks.reset();
  if (WebBrowser) ForgetViewFileOf(*WebBrowser);
}

void TFormBidOptimizationAnalysis::BuildMenus() {
  // Builds a menu owned by the form from a list in which a null entry stands for a separator.
  const auto submenu = [this](const char* name, const char* caption, std::initializer_list<QAction*> actions) {
    auto* menu = new QMenu(caption, this);
    menu->setObjectName(name);
    for (QAction* action : actions) {
      if (action)
        menu->addAction(action);
      else
        menu->addSeparator();
    }
    return menu;
  };
  MenuSolver = new QMenu("Solver", this);
  MenuSolver->setObjectName("MenuSolver");
  const char* const solvers[3] = {"LINGO", "Standard", "Enterprise"};
  // The position in the array is also the value handed to SetSolverChoice, so "Standard" is 1 and
  // "Enterprise" is 2. The entry at position 0 is hidden but stays in the menu, because without it
  // the others would move down and select the wrong solver.
  for (int position = 0; position < 3; ++position) {
    QAction* item = MenuSolver->addAction(solvers[position]);
    item->setObjectName(QString("MenuItemSolver") + solvers[position]);
    item->setCheckable(true);
    item->setVisible(position != 0);
    connect(item, &QAction::triggered, this, [position] { SetSolverChoice(static_cast<uint8_t>(position)); });
  }
  // The items belong to no exclusive group, so a click toggles only the one clicked. Setting the
  // marks from SolverChoice each time the menu opens leaves just the current solver checked.
  connect(MenuSolver, &QMenu::aboutToShow, this, [this] {
    const QList<QAction*> items = MenuSolver->actions();
    for (int position = 0; position < items.size(); ++position) items[position]->setChecked(position == SolverChoice());
  });
  QMenu* publish = submenu("MenuPublish", "Publish", {ActionUnpublishScenario, ActionPublishScenario});
  ActionPublish->setMenu(publish);
  QMenu* exports = submenu("MenuExport", "&Export", {ActionExportToWord, ActionExportToExcel, ActionExportDataToExcel});
  ActionExport->setMenu(exports);
  // The null at the end adds a separator, after which the export submenu is appended once its
  // action carries it.
  QMenu* reports = submenu("MenuCustomReports", "Custom Reports",
                           {FRunReportActions[0], FRunReportActions[1], FRunReportActions[2], nullptr});
  QMenu* databases = submenu("MenuExportCustomReportDatabase", "Export Database",
                             {FExportReportActions[0], FExportReportActions[1], FExportReportActions[2]});
  ActionExportCustomReportDatabase->setMenu(databases);
  reports->addAction(ActionExportCustomReportDatabase);
  ActionCustomReports->setMenu(reports);
  // This menu and the next start empty and are filled as they open, so they show the scenarios and
  // check marks of that moment.
  MenuBaseline = new QMenu("&Baseline Scenario", this);
  MenuBaseline->setObjectName("MenuBaseline");
  connect(MenuBaseline, &QMenu::aboutToShow, this, &TFormBidOptimizationAnalysis::FillBaselineMenu);
  MenuCompare = new QMenu("&Compare Scenarios", this);
  MenuCompare->setObjectName("MenuCompare");
  connect(MenuCompare, &QMenu::aboutToShow, this, &TFormBidOptimizationAnalysis::FillCompareMenu);

  QMenu* file = MainMenu->addMenu("&File");
  file->addAction(ActionPrintPreview);
  file->addAction(ActionPrint);
  file->addSeparator();
  file->addMenu(MenuSolver);
  file->addAction(ActionSolverOptions);
  file->addAction(ActionUpdateBids);
  file->addAction(ActionUpdateData);
  file->addSeparator();
  file->addAction(ActionClose);
  // The names have to match the ones given to these actions in the constructor, since they are
  // looked up as text.
  QMenu* constraints = submenu("MenuNewConstraint", "New Constraint", {});
  for (const char* name : {"ActionNewAllocationConstraint", "ActionNewLimitConstraint", "ActionNewQualitativeConstraint",
                           "ActionNewDiscountConstraint", "ActionNewExclusionConstraint", "ActionNewCustomConstraint"})
    constraints->addAction(ActionList->FindAction(name, true));
  ActionNewConstraint->setMenu(constraints);
  // One list feeds the Edit menu, the edit toolbar and the tree's context menu, with null for a
  // separator. The same action object sits in all three, so a single SetEnabled reaches each of
  // them. The tree gets the actions without separators.
  const std::initializer_list<QAction*> edit = {
      ActionBidOptimizationSetup, ActionCustomFields, ActionBidManagement, ActionNewScenario, ActionEditProperties,
      nullptr, ActionNewAttribute, ActionNewAdjustment, ActionNewConstraint, nullptr, ActionSaveScenarioOrder,
      ActionMoveUp, ActionMoveDown, nullptr, ActionCut, ActionCopy, ActionPaste, ActionDelete, nullptr,
      ActionRunScenario, ActionStopScenario, nullptr, ActionHelpContents};
  QMenu* editMenu = MainMenu->addMenu("&Edit");
  for (QAction* action : edit) {
    if (action) {
      editMenu->addAction(action);
      ToolbarEdit->addAction(action);
      TreeView->addAction(action);
    } else {
      editMenu->addSeparator();
      ToolbarEdit->addSeparator();
    }
  }
  // Qt shows the icon text on tool buttons and the full text in menus, so the toolbar reads "Run"
  // while the menu keeps "Run Scenario".
  ActionRunScenario->setIconText("Run");
  ActionStopScenario->setIconText("Stop");
  QMenu* view = MainMenu->addMenu("&View");
  view->addMenu(reports);
  view->addAction(ActionRefresh);
  QMenu* help = MainMenu->addMenu("&Help");
  help->addAction(ActionHelpContents);

  Toolbar->addAction(ActionRefresh);
  Toolbar->addSeparator();
  Toolbar->addAction(ActionPrintPreview);
  Toolbar->addAction(ActionPrint);
  Toolbar->addSeparator();
  // These actions do nothing when triggered, so their buttons must open the menu on a plain click.
  // The cast guards against an action that the toolbar shows with some other widget.
  for (TAction* action : {ActionPublish, ActionExport, ActionCustomReports}) {
    Toolbar->addAction(action);
    if (auto* button = qobject_cast<QToolButton*>(Toolbar->widgetForAction(action)))
      button->setPopupMode(QToolButton::InstantPopup);
  }
  Toolbar->addAction(ActionPivotGrid);
  // These menus have no action behind them, so each gets a button of its own, with the title of
  // the menu as its text.
  for (QMenu* menu : {MenuBaseline, MenuCompare}) {
    auto* button = new QToolButton(Toolbar);
    button->setObjectName(menu->objectName() == "MenuBaseline" ? "ButtonBaseline" : "ButtonCompare");
    button->setText(menu->title());
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    Toolbar->addWidget(button);
  }
  // New Constraint also has an empty handler and needs the same instant popup on the edit toolbar.
  for (QToolBar* bar : {ToolbarEdit})
    for (TAction* action : {ActionNewConstraint})
      if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action)))
        button->setPopupMode(QToolButton::InstantPopup);
}

// The states are refreshed on failure too, because a command may have changed the model or the
// selection before it threw. The exception then goes on to the caller unchanged.
void TFormBidOptimizationAnalysis::Run(const std::function<void()>& command) {
  try {
    command();
  } catch (...) {
    UpdateActions();
    throw;
  }
  UpdateActions();
}

// Returns false without showing the window when Open refuses the project, and true only when the
// window ends with mrOk. Once Open has succeeded, Close runs both after a normal end and when
// ShowModal throws. The maximized flag is added to the window state, so other flags are kept.
bool TFormBidOptimizationAnalysis::Execute(const TXMLNode& projectXml) {
  if (!FAnalysis->Open(projectXml)) return false;
  TModalResult result = mrNone;
  try {
    setWindowState(windowState() | Qt::WindowMaximized);
    result = ShowModal();
  } catch (...) {
    FAnalysis->Close();
    throw;
  }
  FAnalysis->Close();
  return result == mrOk;
}

// Removes the graph images as soon as the window closes. The destructor does it again, which
// covers a form that is destroyed without having been closed.
void TFormBidOptimizationAnalysis::FormClose(TCloseAction& action) {
  (void)action;
  FGraphReader->DeleteGeneratedFiles();
}

// ---- The tree ------------------------------------------------------------------------------------

void TFormBidOptimizationAnalysis::FillItem(QTreeWidgetItem* item, TOptimizationNode* node) {
  // Fills one item and then calls itself for each child, so the whole loaded part of the tree gets
  // its items and its entries in FItems from a single call on the root.
  FItems[node] = item;
  item->setText(0, Q(node->Caption));
  // The item stores a bare address and does not own the node. It is good only while the node
  // lives, so the tree has to be rebuilt whenever the analysis replaces its nodes.
  item->setData(0, NodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
  // The tests run from general to special and a later match replaces an earlier one, with the
  // plain file icon left for nodes that match none.
  QStyle::StandardPixmap picture = QStyle::SP_FileIcon;
  if (IsGroupKind(node->Kind) || node->Kind == okRoot || node->Kind == okAttendee) picture = QStyle::SP_DirIcon;
  if (node->Kind == okScenarioRunning) picture = QStyle::SP_MediaPlay;
  if (node->Kind == okScenarioQueued) picture = QStyle::SP_BrowserReload;
  if (IsReportKind(node->Kind)) picture = QStyle::SP_FileDialogDetailedView;
  item->setIcon(0, style()->standardIcon(picture));
  for (const auto& child : node->Children) {
    auto* childItem = new QTreeWidgetItem(item);
    FillItem(childItem, child.get());
  }
  // A node that reports children but has none loaded still shows the expand mark, and opening it
  // leads to ItemExpanded, which asks the analysis to expand it. With children loaded, Qt shows
  // the mark by itself.
  item->setChildIndicatorPolicy(node->HasChildren && node->Children.empty() ? QTreeWidgetItem::ShowIndicator
                                                                             : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// Throws away all items and makes them anew from the nodes. The blocker silences the tree's
// signals and FRebuilding makes the two handlers return at once, so clearing the tree cannot
// select or expand anything. FItems is emptied before the items it points to are deleted.
void TFormBidOptimizationAnalysis::RebuildTree() {
  const QSignalBlocker blocker(TreeView);
  FRebuilding = true;
  FItems.clear();
  TreeView->clear();
  if (TOptimizationNode* root = FAnalysis->Root()) {
    auto* item = new QTreeWidgetItem(TreeView);
    FillItem(item, root);
    // Each item exists by now, so one pass restores the expansion noted in the nodes, whatever
    // order the map yields them in.
    for (const auto& [node, nodeItem] : FItems) nodeItem->setExpanded(node->Expanded);
  }
  // With no selection the lookup finds nothing, because FillItem enters only real nodes, and the
  // tree is left without this step.
  if (QTreeWidgetItem* selected = ItemOf(FAnalysis->Selected())) {
    TreeView->setCurrentItem(selected);
    TreeView->scrollToItem(selected);
  }
  FRebuilding = false;
}

QTreeWidgetItem* TFormBidOptimizationAnalysis::ItemOf(const TOptimizationNode* node) const {
  const auto found = FItems.find(node);
  return found == FItems.end() ? nullptr : found->second;
}

// Gives null for a null item, and also for an item on which the role was not set, since the
// missing value converts to 0.
TOptimizationNode* TFormBidOptimizationAnalysis::NodeOf(const QTreeWidgetItem* item) const {
  return item ? reinterpret_cast<TOptimizationNode*>(item->data(0, NodeRole).value<quintptr>()) : nullptr;
}

// Leaves the signals on, unlike the OnSelected callback, so the change travels through
// CurrentItemChanged into the analysis. A node without an item is ignored.
void TFormBidOptimizationAnalysis::SelectNode(TOptimizationNode* node) {
  if (QTreeWidgetItem* item = ItemOf(node)) TreeView->setCurrentItem(item);
}

// Comparing with the analysis's own selection ends the circle between tree and analysis: a node
// that is selected already is not selected again. Exceptions are handled here because Qt does not
// support letting them pass through a signal.
void TFormBidOptimizationAnalysis::CurrentItemChanged(QTreeWidgetItem* current) {
  if (FRebuilding) return;
  TOptimizationNode* node = NodeOf(current);
  if (!node || node == FAnalysis->Selected()) return;
  try {
    FAnalysis->Select(node);
  } catch (...) {
    HandleException(this, std::current_exception());
  }
}

// A node already marked as expanded needs no call, so opening it again after a collapse does not
// go back to the analysis while that mark stands.
void TFormBidOptimizationAnalysis::ItemExpanded(QTreeWidgetItem* item) {
  if (FRebuilding) return;
  TOptimizationNode* node = NodeOf(item);
  if (!node || node->Expanded) return;
  try {
    FAnalysis->Expand(node);
  } catch (...) {
    HandleException(this, std::current_exception());
  }
}

// ---- Views -----------------------------------------------------------------------------------------

void TFormBidOptimizationAnalysis::ShowView() {
  const THourglass hourglass;
  // An empty result means there is no page to show, and the browser keeps the one it has.
  std::string html = FAnalysis->RenderSelected();
  if (html.empty()) return;
  html = FDisplay->ProcessWideText(html, false);
  // The images of the previous view are deleted first. The new ones are drawn before the page is
  // shown, so that the files it refers to are in place when the browser loads it.
  FGraphReader->DeleteGeneratedFiles();
  if (!GApplicationDataFolder.empty()) {
    FGraphReader->LoadFromString(html);
    FGraphReader->RenderGraphs(GraphImagesFolder(GApplicationDataFolder));
  }
  ShowHtmlInBrowser(*WebBrowser, html, GWebRootFolder + OptimizationViewsFolder, false);
  // The new page comes without the current progress, so its fields are filled again right after it
  // is shown.
  ShowProgress();
}

// Writes each text into the page element with the matching id. The first element that fails ends
// the loop, so the texts after it wait for the next call.
void TFormBidOptimizationAnalysis::ShowProgress() {
  try {
    for (const auto& [id, text] : FAnalysis->ProgressTexts())
      WebBrowser->SetElementContent(id, TElementContent::ecInnerHTML, text);
  } catch (const std::exception&) {
    // The progress display is a courtesy: a page without its fields stays as it is.
  }
}

// Receives clicks on links in the page, by action name and data. It does not go through Run, so it
// handles exceptions itself, and the states are refreshed only if the called action asks for it.
void TFormBidOptimizationAnalysis::ExecuteLinkAction(const std::string& name, const std::string& data) {
  try {
    FAnalysis->ExecuteWebAction(name, data);
  } catch (...) {
    HandleException(this, std::current_exception());
  }
}

// ---- Command states ----------------------------------------------------------------------------------

void TFormBidOptimizationAnalysis::UpdateActions() {
  // One snapshot of the states is taken for the whole pass, so the commands are judged by the same
  // moment.
  const TOptimizationActionStates s = FAnalysis->ActionStates();
  ActionNewScenario->SetEnabled(s.NewScenario);
  ActionBidOptimizationSetup->SetEnabled(s.Setup);
  ActionCustomFields->SetEnabled(s.Setup);
  ActionBidManagement->SetEnabled(s.Bids);
  ActionUpdateBids->SetEnabled(s.ReimportBids);
  const TOptimizationNode* selectedNode = FAnalysis->Selected();
  const bool scenarioSelected = selectedNode && IsScenarioKind(selectedNode->Kind);
  // Follows the kinds that ActionEditProperties can open, so the command is not offered for a node
  // its handler would pass over by kind. When editing is allowed but no editor fits, the hint says
  // so; in other cases it is cleared, which removes the text left by an earlier selection.
  const bool editorBuilt = scenarioSelected || FAnalysis->CanEditSelectedConstraint() ||
                           (selectedNode && (selectedNode->Kind == okAttribute || selectedNode->Kind == okAdjustment));
  ActionEditProperties->SetEnabled(s.Edit && editorBuilt);
  ActionEditProperties->SetHint(s.Edit && !editorBuilt ? UnavailableCommandText("Edit...") : std::string());
  ActionNewConstraint->SetEnabled(s.NewModelElement);
  ActionNewAttribute->SetEnabled(s.NewModelElement);
  ActionNewAdjustment->SetEnabled(s.NewModelElement);
  for (TAction* action : FConstraintActions) action->SetEnabled(s.NewModelElement);
  ActionDelete->SetEnabled(s.Delete);
  ActionRunScenario->SetEnabled(s.RunScenario);
  ActionStopScenario->SetEnabled(s.StopScenario);
  ActionCopy->SetEnabled(s.Copy);
  ActionCut->SetEnabled(s.Cut);
  ActionPaste->SetEnabled(s.Paste);
  ActionPublish->SetEnabled(s.Publish);
  ActionPublishScenario->SetEnabled(s.PublishScenario);
  ActionPublishScenario->SetChecked(s.PublishChecked);
  ActionUnpublishScenario->SetEnabled(s.UnpublishScenario);
  ActionUnpublishScenario->SetChecked(s.UnpublishChecked);
  ActionMoveUp->SetEnabled(s.MoveUp);
  ActionMoveDown->SetEnabled(s.MoveDown);
  ActionSaveScenarioOrder->SetEnabled(s.SaveOrder);
  ActionExportToWord->SetEnabled(FAnalysis->Selected() != nullptr);
  ActionUpdateData->SetEnabled(s.ResetData);
  ActionExportDataToExcel->SetEnabled(s.ExportData);
  ActionPivotGrid->SetEnabled(s.PivotGrid);
  const bool selected = FAnalysis->Selected() != nullptr;
  // The index is the report number from the constructor: 0 needs just a selected node, while 1 and
  // 2 follow their own states. Viewing and exporting the same report are enabled together.
  const bool reportStates[3] = {selected, s.SingleScenarioReport, s.AllComparedReport};
  for (int report = 0; report < 3; ++report) {
    FRunReportActions[report]->SetEnabled(reportStates[report]);
    FExportReportActions[report]->SetEnabled(reportStates[report]);
  }
  ActionExportToExcel->SetEnabled(FAnalysis->Selected() != nullptr);
}

void TFormBidOptimizationAnalysis::FillScenarioMenu(QMenu* menu, bool compare) {
  // Clearing also deletes the items of the last opening, along with their connections, so nothing
  // piles up when the menu is opened again.
  menu->clear();
  const std::vector<TScenarioMenuItem> items = compare ? FAnalysis->CompareMenu() : FAnalysis->BaselineMenu();
  for (const TScenarioMenuItem& entry : items) {
    if (entry.Separator) {
      menu->addSeparator();
      continue;
    }
    QAction* item = menu->addAction(Q(entry.Caption));
    item->setCheckable(true);
    item->setChecked(entry.Checked);
    item->setEnabled(entry.Enabled);
    item->setData(Q(entry.ScenarioId));
    // Copied for the lambda, because entry belongs to a local list that is gone by the time the
    // user picks the item.
    const std::string id = entry.ScenarioId;
    connect(item, &QAction::triggered, this, [this, compare, id] {
      if (compare)
        FAnalysis->ToggleCompared(id);
      else
        FAnalysis->ChooseBaseline(id);
      // These items are plain menu actions that do not pass through Run, so the refresh has to be
      // made here.
      UpdateActions();
    });
  }
}

void TFormBidOptimizationAnalysis::FillBaselineMenu() { FillScenarioMenu(MenuBaseline, false); }
void TFormBidOptimizationAnalysis::FillCompareMenu() { FillScenarioMenu(MenuCompare, true); }

void InstallOptimizationModuleCommands() {
  // The spreadsheet bid maps and the bid re-import travel as data objects.
  RegisterBidOptimizationExcelMapDataObjects();
  RegisterBidOptimizationImportBidsDataObjects();
  // The callback gets the entry points by reference and sets only DecisionAnalysis, leaving the
  // others as they were.
  UpdateModuleCommandEntryPoints([](TModuleCommandEntryPoints& points) {
    points.DecisionAnalysis = [](const TXMLNode& projectElement, bool insideSubdomain) {
      // The services are built anew for each window, so the subdomain answer put in below, fixed
      // at the value the caller passed, does not carry over to the next one.
      TBidOptimizationAnalysisServices services = DefaultBidOptimizationAnalysisServices();
      services.InsideSubdomain = [insideSubdomain] { return insideSubdomain; };
      auto form = CreateForm<TFormBidOptimizationAnalysis>(nullptr, services);
      form->Execute(projectElement);
    };
  });
}
