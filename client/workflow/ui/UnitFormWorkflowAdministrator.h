#pragma once
// "Project Management": one project's workflow as a dockable tree (activities with their
// attendee statuses and notes, attendees with their statuses and notes, overview, calendar and
// triggers) beside a browser that shows the selected node through the workflow style sheets.
// Links in the pages call back into the window's actions. It keeps its own copies of the project
// and the workflow and sends every change at once; in the triggers mode it shows the triggers
// only. Commands whose dialogs this version does not have are shown disabled with that reason.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/shell/ui/UnitFrameBrowser.h"
#include "client/workflow/UnitWorkflowAdministration.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class IWebBrowser;
class QAction;
class QDockWidget;
class QMainWindow;
class QMenu;
class QMenuBar;
class QToolBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TPageActionFormExecutor;
class TProcessXMLDisplay;

// Tests hand in a headless browser; by default the window has the program's own.
void SetWorkflowAdministratorBrowserFactory(TFrameBrowserFactory factory);

class TFormWorkflowAdministrator : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormWorkflowAdministrator(TQuarnelServer& server, QWidget* owner = nullptr);
  ~TFormWorkflowAdministrator() override;
  // Loads the project and its workflow in the mode without showing the window; raises on failures.
  void Initialize(const TXMLNode& projectNode, int mode = WorkflowModeFull);
  // Initialize, then shows the window modally (maximized).
  void Execute(const TXMLNode& projectNode, int mode = WorkflowModeFull);

  const TXMLNode& Project() const { return FProject; }
  const TXMLNode& Workflow() const { return FWorkflow; }
  int Mode() const { return FMode; }
  bool CanEdit() const { return FRights.Edit; }
  const TWorkflowRights& Rights() const { return FRights; }
  // The current UTC time the views are computed for; NowUTC() unless a test pins it.
  void SetClock(std::function<TDateTime()> clock) { FClock = std::move(clock); }
  // The rights' test; HasPermission unless a test sets another.
  void SetPermissionTest(TWorkflowPermissionTest test) { FPermissionTest = std::move(test); }

  // The commands, as the menus run them. Failures are shown; the copies stay as they were.
  void ActionSaveTemplateAsExecute();
  void ActionOpenFromTemplateExecute();
  void ActionAddWorkflowNoteExecute();
  void ActionEditPropertiesExecute();
  void ActionDeleteWorkflowNoteExecute();
  void ActionRefreshExecute();
  // Developer switch only: style sheets read again, the selected node's element written to a file
  // of its own in the private temporary folder and shown; the file's path.
  std::string ShowXMLExecute();
  void UpdateActionStates();
  // A page's link: an action of the window by name, or a tree node to select. The page's clicks
  // reach it through the browser (TPageActionFormExecutor).
  void ExecuteLinkAction(const std::string& name, const std::string& data);
  // A right click in the page: the element its MenuContext field names becomes the context, and
  // the page's menu is filled with the commands enabled for it (shown at the point when given).
  void PreparePagePopup();
  const TXMLNode& ContextElement() const { return FContext; }

  int SelectedKind() const;
  TXMLNode SelectedElement() const;
  // Selects the first node of the kind whose element has the attribute's value; false when none.
  bool SelectNode(int kind, const std::string& attribute, const std::string& value);
  // The window's action of that name (also the ones the menus do not show); nullptr when none.
  QAction* FindAction(const std::string& name) const;

  QMainWindow* Frame;
  QMenuBar* MainMenu;
  QToolBar* ToolbarActivities;
  QToolBar* ToolbarTriggers;
  QDockWidget* DockTree;
  QTreeWidget* TreeViewWorkflow;
  QWidget* PanelBrowser;
  IWebBrowser* WebBrowser = nullptr;
  QAction* ActionOpenFromTemplate;
  QAction* ActionSaveTemplateAs;
  QAction* ActionPrintPreview;
  QAction* ActionPrint;
  QAction* ActionExportPageToWord;
  QAction* ActionExportPageToExcel;
  QAction* ActionClose;
  QAction* ActionEditProperties;
  QAction* ActionEditUserProperties;
  QAction* ActionNewActivity;
  QAction* ActionActivityProperties;
  QAction* ActionDeleteActivity;
  QAction* ActionActivityGeneralInformation;
  QAction* ActionActivityDateTime;
  QAction* ActionActivityStatuses;
  QAction* ActionActivityAttendees;
  QAction* ActionAddWorkflowNote;
  QAction* ActionDeleteWorkflowNote;
  QAction* ActionAdjustActivityTimes;
  QAction* ActionAddTrigger;
  QAction* ActionEditTriggerProperties;
  QAction* ActionDeleteTrigger;
  QAction* ActionRefresh;
  QAction* ActionHelpContents;
  QAction* ActionEditPropertiesWebBrowser;
  QPushButton* ButtonShowXML;
  QMenu* PopupMenuBrowser;

private:
  QAction* AddAction(const char* name, const char* caption, QKeySequence key, std::function<void()> run);
  QAction* AddUnavailable(const char* name, const char* caption, QKeySequence key = {});
  void SetViewMode(int mode);
  void LoadProject();
  void LoadWorkflow(const TXMLNode& workflow);
  void BuildTree();
  QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, int kind, const TXMLNode& element, const std::string& caption);
  void AddTriggerNodes(QTreeWidgetItem* triggers);
  void AddActivityChildNodes(QTreeWidgetItem* node, const TXMLNode& activity, const std::vector<TXMLNode>& attendees);
  void AddAttendeeNodes(QTreeWidgetItem* people, const std::vector<TXMLNode>& attendees);
  // The node's element and its children anew from the element the service answers.
  bool RefreshNode(QTreeWidgetItem* item);
  // The tree built again from the copies with the node of that kind and key selected (else the
  // nearest group of the kind's branch).
  void Rebuild(int kind = -1, const std::string& attribute = {}, const std::string& value = {});
  void ShowSelectedView();
  void RunLink(const std::string& name, const std::string& data);
  void EditNote(const TXMLNode& note);
  TXMLNode NodeElement(QTreeWidgetItem* item) const;
  int NodeKind(QTreeWidgetItem* item) const;
  QTreeWidgetItem* Ancestor(QTreeWidgetItem* item, int kind) const;
  QTreeWidgetItem* GroupNode(int kind) const;
  void Run(const std::function<void()>& command);
  bool Confirm(const char* text);

  void DeleteActivity();
  // The activity editor on the activity (none: a new one) with those pages; what it finished is
  // sent at once and the answer takes its place in the copy.
  bool EditActivity(const TXMLNode& activity, int mask);
  void EditSelectedActivity(int mask);
  void AdjustActivityTimes();
  void DeleteTrigger();
  void AddTrigger();
  void EditSelectedTrigger();
  void EditTrigger(const TXMLNode& trigger, bool append);
  void EditTriggerTime();
  void EditAttendeeStatus(const TXMLNode& activity, const TXMLNode& attendee);
  void PendingItem(bool execute);
  void TriggerTime(bool execute);
  void EmailAttendee();
  void EditUserProperties();
  void CalendarChangeMonth();
  void CalendarDateProperties();
  void NavigateTreeNodeParent();
  void EditPagePropertiesExecute();

  TWorkflowService FService;
  TXMLNode FProjectNode;
  TXMLNode FProject;
  TXMLNode FWorkflow;
  TXMLNode FCatalogue;
  TXMLNode FContext;
  int FMode = WorkflowModeFull;
  TWorkflowRights FRights;
  TLinkParameters FLinkParameters;
  int FTag = 0;
  std::vector<TXMLNode> FNodeElements;
  std::vector<QAction*> FUnavailable;
  std::vector<QAction*> FActivityActions;  // hidden in the triggers mode
  std::function<TDateTime()> FClock;
  TWorkflowPermissionTest FPermissionTest;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  std::unique_ptr<TProcessXMLDisplay> FDisplay;
  std::unique_ptr<TPageActionFormExecutor> FPageLinks;
};
