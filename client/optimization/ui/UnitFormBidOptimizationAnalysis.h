#pragma once
// "Ruroredi Vivevirivora Analysis": the optimisation workspace of one project. The tree of model,
// scenario and report nodes on the left (the model's tree, mirrored), the selected node's page in
// the browser, the menus and tool bars of the scenario commands. Shown maximised and modal; the
// model (TBidOptimizationAnalysis) holds the data, the lock and the scenario queue.

#include <map>
#include <memory>
#include <string>

#include "client/optimization/UnitBidOptimizationAnalysis.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class IWebBrowser;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TAction;
class TActionList;
class TGraphXMLReader;
class TPageActionFormExecutor;
class TProcessXMLDisplay;

inline constexpr const char* BidOptimizationAnalysisCaption = "Ruroredi Vivevirivora Analysis";

// The browser of the pages; the WebEngine browser unless set (tests hand in headless ones).
void SetBidOptimizationAnalysisBrowserFactory(TFrameBrowserFactory factory);

class TFormBidOptimizationAnalysis : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormBidOptimizationAnalysis(QWidget* owner = nullptr,
                                        TBidOptimizationAnalysisServices services = DefaultBidOptimizationAnalysisServices(),
                                        TMainLoop* loop = nullptr);
  ~TFormBidOptimizationAnalysis() override;

  // Opens the project (a shallow copy of its element); false when the lock was not obtained.
  // Shows the window maximised and modal; true only when it closed with OK.
  bool Execute(const TXMLNode& projectXml);

  int HelpContext() const { return BidOptimizationAnalysisHelpContext; }
  TBidOptimizationAnalysis& Analysis() { return *FAnalysis; }
  QTreeWidgetItem* ItemOf(const TOptimizationNode* node) const;
  TOptimizationNode* NodeOf(const QTreeWidgetItem* item) const;
  // Selects the node as a click would.
  void SelectNode(TOptimizationNode* node);
  void UpdateActions();
  // A page's link (its action form's name and data); the page's clicks reach it through the
  // browser (TPageActionFormExecutor). What it raises is shown.
  void ExecuteLinkAction(const std::string& name, const std::string& data);
  // Fills a baseline or compare menu as it opens.
  void FillBaselineMenu();
  void FillCompareMenu();

  QMenuBar* MainMenu;
  QToolBar* Toolbar;
  QToolBar* ToolbarEdit;
  QTreeWidget* TreeView;
  QWidget* PanelBrowser;
  IWebBrowser* WebBrowser;
  QStatusBar* StatusBar;
  QMenu* MenuBaseline;
  QMenu* MenuCompare;
  QMenu* MenuSolver;
  TActionList* ActionList;
  TAction* ActionRefresh;
  TAction* ActionPrint;
  TAction* ActionPrintPreview;
  TAction* ActionSolverOptions;
  TAction* ActionUpdateBids;
  TAction* ActionUpdateData;
  TAction* ActionClose;
  TAction* ActionBidOptimizationSetup;
  TAction* ActionCustomFields;
  TAction* ActionBidManagement;
  TAction* ActionNewScenario;
  TAction* ActionEditProperties;
  TAction* ActionNewAttribute;
  TAction* ActionNewAdjustment;
  TAction* ActionNewConstraint;
  TAction* ActionSaveScenarioOrder;
  TAction* ActionMoveUp;
  TAction* ActionMoveDown;
  TAction* ActionCut;
  TAction* ActionCopy;
  TAction* ActionPaste;
  TAction* ActionDelete;
  TAction* ActionRunScenario;
  TAction* ActionStopScenario;
  TAction* ActionPublish;
  TAction* ActionPublishScenario;
  TAction* ActionUnpublishScenario;
  TAction* ActionExport;
  TAction* ActionExportToWord;
  TAction* ActionExportToExcel;
  TAction* ActionExportDataToExcel;
  TAction* ActionPivotGrid;
  TAction* ActionCustomReports;
  TAction* ActionExportCustomReportDatabase;
  // The reports 0 (the model), 1 (the scenario) and 2 (the compared scenarios), run and exported.
  TAction* FRunReportActions[3] = {};
  TAction* FExportReportActions[3] = {};
  TAction* ActionHelpContents;

protected:
  void FormClose(TCloseAction& action) override;

private:
  TAction* AddAction(const char* name, const char* caption, const char* hint, std::function<void()> run);
  // A command whose dialog is not part of this version: disabled, its hint says so.
  void BuildMenus();
  void RebuildTree();
  void FillItem(QTreeWidgetItem* item, TOptimizationNode* node);
  void CurrentItemChanged(QTreeWidgetItem* current);
  void ItemExpanded(QTreeWidgetItem* item);
  void ShowView();
  void ShowProgress();
  void FillScenarioMenu(QMenu* menu, bool compare);
  // Runs a command; what it raises is shown, and the commands are updated either way.
  void Run(const std::function<void()>& command);

  std::unique_ptr<TBidOptimizationAnalysis> FAnalysis;
  std::unique_ptr<TProcessXMLDisplay> FDisplay;
  std::unique_ptr<TGraphXMLReader> FGraphReader;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  std::map<const TOptimizationNode*, QTreeWidgetItem*> FItems;
  // The new-constraint commands whose editors this version has.
  std::vector<TAction*> FConstraintActions;
  bool FRebuilding = false;
  std::unique_ptr<TPageActionFormExecutor> FPageLinks;
};

// Puts "Optimization..." of the main window in place: the window on a shallow copy of the project.
void InstallOptimizationModuleCommands();
