#pragma once
// "Report Manager": the report tree on the left, the selected report drawn in the browser on the
// right, with the toolbar's filters as the style sheet's parameters and the charts drawn into
// image files. Shown maximised and modal. "Select Date" (TFormDateSelect) picks a filter's date.

#include <memory>
#include <string>

#include "client/admin/UnitReportManager.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class IWebBrowser;
class QCalendarWidget;
class QMenu;
class QPushButton;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TAction;
class TActionList;
class TGraphXMLReader;
class TProcessXMLDisplay;

inline constexpr int ReportManagerHelpContext = 8004;

// The browser of the report page; the WebEngine browser unless set (tests hand in headless
// ones). An empty function puts the default back.
void SetReportManagerBrowserFactory(TFrameBrowserFactory factory);

class TFormDateSelect : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormDateSelect(QWidget* owner = nullptr);
  // Shows the calendar at date; on OK the chosen date goes back into date.
  bool Execute(TDateTime& date);

  QCalendarWidget* MonthCalendar;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;
};

class TFormReportManager : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormReportManager(QWidget* owner = nullptr, TReportManagerServices services = {});
  ~TFormReportManager() override;

  // Loads the subdomain information and the savings currency, resets the date filters, builds
  // the tree, and shows the window maximised and modal.
  void Execute();
  // Execute's steps before the window shows.
  void Prepare();

  int HelpContext() const { return ReportManagerHelpContext; }
  TReportManager& Manager() { return *FManager; }
  // The tree item of a model node, and back.
  QTreeWidgetItem* ItemOf(const TReportTreeNode* node) const;
  TReportTreeNode* NodeOf(const QTreeWidgetItem* item) const;

  void ActionRefreshExecute();
  // The file written; empty without a selected node.
  std::string ActionShowXMLExecute();
  // The current date filter becomes filter.
  void ChooseDateFilter(int filter);
  // "(any)" or "Select..." of a bound of the current filter.
  void DateBoundAny(int bound);
  void DateBoundSelect(int bound);
  void UpdateFilterActions();
  void UpdateActions();

  QToolBar* ToolbarMain;
  QToolBar* ToolbarDateFilters;
  QToolBar* ToolbarFilters;
  TActionList* ActionList;
  TAction* ActionRefresh;
  TAction* ActionCopy;
  TAction* ActionPrintPreview;
  TAction* ActionPrint;
  TAction* ActionExport;
  TAction* ActionExportToWord;
  TAction* ActionExportToExcel;
  TAction* ActionClose;
  TAction* ActionDateFilters[ReportDateFilterCount];
  TAction* ActionPublishStatusAny;
  TAction* ActionPublishStatusPublished;
  TAction* ActionPublishStatusUnpublished;
  TAction* ActionClosedStatusAny;
  TAction* ActionClosedStatusClosed;
  TAction* ActionClosedStatusNotClosed;
  TAction* ActionEventAllEventsType;
  TAction* ActionEventTypes[ReportProjectTypeCount];
  TAction* ActionOwnerOnly;
  TAction* ActionOwnerOrAdmin;
  TAction* ActionOccurredAfterAny;
  TAction* ActionOccurredAfterSelect;
  TAction* ActionOccurredBeforeAny;
  TAction* ActionOccurredBeforeSelect;
  QMenu* MenuDateBounds;
  QPushButton* ButtonShowXML;
  QTreeWidget* TreeViewReports;
  QWidget* PanelBrowser;
  IWebBrowser* WebBrowser;

protected:
  void FormClose(TCloseAction& action) override;

private:
  void BuildTreeItems();
  void FillChildren(QTreeWidgetItem* item, TReportTreeNode* node);
  QTreeWidgetItem* NewItem(TReportTreeNode* node);
  void CurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
  void ItemExpanding(QTreeWidgetItem* item);
  // Draws the node's page; refresh fetches its data again.
  void ShowNode(TReportTreeNode* node, bool refresh);

  std::unique_ptr<TReportManager> FManager;
  std::unique_ptr<TProcessXMLDisplay> FDisplay;
  std::unique_ptr<TGraphXMLReader> FGraphReader;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  QTreeWidgetItem* FShownItem = nullptr;
};

// Runs the report manager (the main window's command).
void ShowReportManager();
