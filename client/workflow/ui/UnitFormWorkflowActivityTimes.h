#pragma once
// "Adjust Activity Times": a private copy of the workflow as a Gantt chart with its scheduling
// conflicts above it, and the commands that move the selected activity or those depending on it
// until none starts before a prerequisite has finished. Over TWorkflowActivityTimes; the chart's
// links select activities and run the commands by name.

#include <memory>
#include <string>

#include "client/shell/ui/UnitFrameBrowser.h"
#include "client/workflow/UnitWorkflowActivityTimes.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class IWebBrowser;
class QAction;
class QLabel;
class QMenu;
class QToolBar;
class TButton;
class TPageActionFormExecutor;
class TProcessXMLDisplay;

// Tests hand in headless browsers; by default the dialog has the program's own.
void SetWorkflowActivityTimesBrowserFactory(TFrameBrowserFactory factory);

class TFormWorkflowActivityTimes : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormWorkflowActivityTimes(QWidget* owner = nullptr);
  ~TFormWorkflowActivityTimes() override;
  // Loads and renders without showing the dialog.
  void Load(const TXMLNode& project, const TXMLNode& catalogue, const std::string& workflowXml);
  // Load, then shows the dialog modally; true on Finish.
  bool Execute(const TXMLNode& project, const TXMLNode& catalogue, const std::string& workflowXml);
  std::string GetWorkflowXML() const;
  TWorkflowActivityTimes& Times() { return FTimes; }
  void SetClock(std::function<TDateTime()> clock) { FClock = std::move(clock); }

  // A chart link: the action of that name with the data as its tag. The chart's clicks reach
  // it through the browser (TPageActionFormExecutor).
  void ExecuteLinkAction(const std::string& name, const std::string& data);
  void UpdateActionStates();
  void Render();
  QAction* FindAction(const std::string& name) const;

  QLabel* LabelTitle;
  QLabel* LabelDescription;
  QToolBar* ToolBarTimes;
  QWidget* PanelConflicts;
  QWidget* PanelChart;
  IWebBrowser* WebBrowserConflicts = nullptr;
  IWebBrowser* WebBrowserChart = nullptr;
  QAction* ActionEditSelectedActivity;
  QAction* ActionPostponeActivity;
  QAction* ActionCompressActivity;
  QAction* ActionPostponeChildren;
  QAction* ActionOptimizeDependencies;
  QAction* ActionSelectActivity;
  QAction* ActionFinish;
  QMenu* PopupMenuChart;
  TButton* ButtonHelp;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;

protected:
  void FormCloseQuery(bool& canClose) override;

private:
  QAction* AddCommand(const char* name, const char* caption, std::function<void()> run);
  void Run(const std::function<void()>& command);
  void EditSelectedActivity();

  TWorkflowActivityTimes FTimes;
  std::function<TDateTime()> FClock;
  std::unique_ptr<IWebBrowser> FOwnedConflicts, FOwnedChart;
  std::unique_ptr<TProcessXMLDisplay> FDisplay;
  std::unique_ptr<TPageActionFormExecutor> FChartLinks;
  int FTag = 0;
  bool FInDownload = false;
};
