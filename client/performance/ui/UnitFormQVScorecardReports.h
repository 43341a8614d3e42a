#pragma once
// "Supplier Performance Management Reports": the service's reports of one scorecard in a tree,
// the report site signed in to once through a post page held in memory (the password never
// reaches the disk), then the current, possibly filtered, results posted to each chosen report.
// Also the filter panel, printing and the two workbook exports.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/performance/UnitScorecardReports.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class IWebBrowser;
struct TExportPage;
class QAction;
class QCheckBox;
class QDockWidget;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class TQVPermissionRoles;

inline constexpr int ScorecardReportsHelpContext = 4707;

// The filter panel: check-box lists of sessions, subjects and metrics over a copy of the results.
class TFrameQVScorecardReportFilter : public QWidget {
  Q_OBJECT
public:
  explicit TFrameQVScorecardReportFilter(QWidget* parent = nullptr);
  void Load(TQVScorecardResults& results);
  TQVScorecardResults& Results() { return FFilter.Results(); }
  TScorecardReportFilter& Filter() { return FFilter; }
  void Toggle(TScorecardFilterTab tab, int row);
  void CheckAll(bool checked);
  // Validates and raises OnApplyFilter; Apply stays enabled when the window refuses.
  void Apply();
  QTreeWidget* List(TScorecardFilterTab tab) { return FLists[static_cast<int>(tab)]; }

  std::function<void()> OnApplyFilter;
  QTabWidget* PageControl;
  QToolBar* Toolbar;
  QAction* ActionApplyFilter;
  QAction* ActionCheckAll;
  QAction* ActionUncheckAll;
  QAction* ActionHelp;

private:
  void Fill(TScorecardFilterTab tab);
  void Run(const std::function<void()>& command);

  TScorecardReportFilter FFilter;
  QTreeWidget* FLists[3];
  bool FFilling = false;
  bool FSortAscending[3] = {true, true, true};
  int FSortColumn[3] = {2, 0, 0};
};

// "Export Scorecards": the subjects to export and the comment options.
class TFormQVScorecardExport : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormQVScorecardExport(QWidget* owner = nullptr, TQVPermissionRoles* roles = nullptr);
  // True when an export was written (SavedFileName).
  bool Execute(TQVScorecardResults& results);
  // What Execute does before the dialog shows.
  void Load(TQVScorecardResults& results);
  void CheckAll(bool checked);
  // OK: one subject to a workbook, several to an archive; false when nothing was written.
  bool ExportChecked();
  const std::string& SavedFileName() const { return FSavedFileName; }

  QTreeWidget* ListView;
  QCheckBox* CheckBoxIncludeEvaluatorComments;
  QCheckBox* CheckBoxIncludeSelfEvaluationComments;
  QAction* ActionCheckAll;
  QAction* ActionUncheckAll;

private:
  TQVScorecardResults* FResults = nullptr;
  TQVPermissionRoles* FRoles;
  std::string FSavedFileName;
};

class TFormQVScorecardReports : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormQVScorecardReports(QWidget* owner = nullptr, TQVPermissionRoles* roles = nullptr);
  ~TFormQVScorecardReports() override;

  // Loads, maximises and shows modally; raises SErrorNoSessions without a live session.
  void ShowReports(TQVScorecard& scorecard, TQVSchemaFieldDefinitions* inputDefinitions, TQVScorecardSession* session,
                   TQVScorecardMetricDefinitions* metricDefinitions);
  // What ShowReports does before the window shows.
  void Load(TQVScorecard& scorecard, TQVSchemaFieldDefinitions* inputDefinitions, TQVScorecardSession* session,
            TQVScorecardMetricDefinitions* metricDefinitions);

  static void SetBrowserFactory(TFrameBrowserFactory factory);

  TQVScorecardResults& Results() { return *FResults; }
  TQVScorecardReports& Reports() { return *FReports; }
  const TScorecardReportSite& Site() const { return FSite; }
  const std::vector<TScorecardReportNode>& Nodes() const { return FNodes; }
  std::string SelectedReportURL() const;
  void SelectByURL(const std::string& url);
  void SelectNode(int index);
  void ApplyFilter();
  void ExportSubjectReports();
  void ExportScorecardResults();
  // The shown page on paper with the window's margins, header and footer.
  void Print();
  void PrintPreview();
  // The shown page with its charts as pictures, into a new document or workbook.
  void ExportPageToWord();
  void ExportPageToExcel();
  void UpdateActions();

  IWebBrowser* WebBrowser = nullptr;
  QToolBar* Toolbar;
  QTreeWidget* TreeView;
  QDockWidget* PanelReports;
  QDockWidget* PanelFilter;
  TFrameQVScorecardReportFilter* FrameReportFilter;
  QStatusBar* StatusBar;
  QAction* ActionFilter;
  QAction* ActionPrintPreview;
  QAction* ActionPrint;
  QAction* ActionExport;
  QAction* ActionExportPageToWord;
  QAction* ActionExportPageToExcel;
  QAction* ActionExportScorecardResults;
  QAction* ActionExportSubjectReports;
  QAction* ActionHelp;

protected:
  void FormClose(TCloseAction& action) override;

private:
  void LoadTree();
  void TreeChange();
  void ShowReport(const std::string& url);
  void DownloadComplete();
  void Run(const std::function<void()>& command);
  void WithChartImages(const std::function<void(const TExportPage&)>& work);

  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  QWidget* FBrowserPanel = nullptr;
  std::unique_ptr<TQVScorecardReports> FReports;
  std::unique_ptr<TQVScorecardResults> FResults;
  std::unique_ptr<TQVScorecardURLs> FURLs;
  TQVPermissionRoles* FRoles;
  TScorecardReportSite FSite;
  std::vector<TScorecardReportNode> FNodes;
  int FShownNode = -1;
  bool FLoadingTree = false;
};
