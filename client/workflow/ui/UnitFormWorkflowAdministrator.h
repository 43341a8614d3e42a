#pragma once
// "Project Management": one project's workflow as a tree of its activities (with their attendee
// statuses and notes) and its attendees (with their notes), and a summary of the selected node.
// It keeps its own copies of the project and the workflow, sends every change at once, and holds
// the template commands of its File menu and the note commands of its Edit menu.

#include <string>

#include "client/workflow/UnitWorkflowDocument.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QAction;
class QMenuBar;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;
class TButton;

// Node kinds, as the tree's image indexes number them.
enum TWorkflowNodeKind {
  wnkRoot = 0,
  wnkActivities = 1,
  wnkActivity = 2,
  wnkActivityStatuses = 3,
  wnkActivityStatus = 4,
  wnkActivityNotes = 5,
  wnkActivityNote = 6,
  wnkAttendees = 7,
  wnkAttendee = 8,
  wnkAttendeeNotes = 11,
  wnkAttendeeNote = 12,
};

class TFormWorkflowAdministrator : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormWorkflowAdministrator(TQuarnelServer& server, QWidget* owner = nullptr);
  // Loads the project and its workflow without showing the window; raises on failures.
  void Initialize(const TXMLNode& projectNode);
  // Initialize, then shows the window modally (maximized).
  void Execute(const TXMLNode& projectNode);

  const TXMLNode& Project() const { return FProject; }
  const TXMLNode& Workflow() const { return FWorkflow; }
  bool CanEdit() const { return FCanEdit; }
  // The current UTC time the views are computed for; NowUTC() unless a test pins it.
  void SetClock(std::function<TDateTime()> clock) { FClock = std::move(clock); }

  // The commands, as the menus run them. Failures are shown; the copies stay as they were.
  void ActionSaveTemplateAsExecute();
  void ActionOpenFromTemplateExecute();
  void ActionAddWorkflowNoteExecute();
  void ActionEditPropertiesExecute();
  void ActionDeleteWorkflowNoteExecute();
  void ActionRefreshExecute();
  void UpdateActionStates();

  int SelectedKind() const;
  TXMLNode SelectedElement() const;
  // Selects the first node of the kind whose element has the attribute's value; false when none.
  bool SelectNode(int kind, const std::string& attribute, const std::string& value);

  QMenuBar* MainMenu;
  QAction* ActionOpenFromTemplate;
  QAction* ActionSaveTemplateAs;
  QAction* ActionClose;
  QAction* ActionAddWorkflowNote;
  QAction* ActionEditProperties;
  QAction* ActionDeleteWorkflowNote;
  QAction* ActionRefresh;
  QTreeWidget* TreeViewWorkflow;
  QTextBrowser* BrowserView;

private:
  void LoadWorkflow(const TXMLNode& workflow);
  void BuildTree();
  QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, int kind, const TXMLNode& element, const std::string& caption);
  void ShowSelectedView();
  void EditNote(const TXMLNode& note);
  TXMLNode NodeElement(QTreeWidgetItem* item) const;
  int NodeKind(QTreeWidgetItem* item) const;
  QTreeWidgetItem* Ancestor(QTreeWidgetItem* item, int kind) const;
  void Run(const std::function<void()>& command);

  TWorkflowService FService;
  TXMLNode FProject;
  TXMLNode FWorkflow;
  TXMLNode FCatalogue;
  bool FCanEdit = false;
  std::vector<TXMLNode> FNodeElements;
  std::function<TDateTime()> FClock;
};
