/*
 * Runs the project window: a tree of the workflow's parts beside a browser page about the selected
 * node, with dialogs for editing. Initialize fetches project and workflow through FService,
 * BuildTree gives each item a kind and an index into FNodeElements, and ShowSelectedView renders
 * the page. An edit is sent from the dialog's OnSave; the answer is then placed in FWorkflow and
 * the tree rebuilt. Page links enter through RunLink, which stores FLinkParameters and FTag before
 * triggering an action or selecting a node. Code that replaces an element must rebuild the tree or
 * renew its slot in FNodeElements.
 */
#include "client/workflow/ui/UnitFormWorkflowAdministrator.h"

#include <algorithm>
#include <optional>

#include <QAction>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "GLOBAL/UnitMSXMLCache.h"
#include "client/core/UnitEmailEntryPoints.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/shell/UnitPageActionForm.h"
#include "client/shell/UnitProcessXMLDisplay.h"
#include "client/shell/ui/UnitTarvixBrowserActions.h"
#include "client/workflow/UnitWorkflowNotes.h"
#include "client/workflow/UnitWorkflowTemplates.h"
#include "client/workflow/UnitWorkflowViewData.h"
#include "client/workflow/UnitWorkflowActivityEditor.h"
#include "client/workflow/UnitWorkflowTriggerTime.h"
#include "client/workflow/ui/UnitFormWorkflowActivityEditor.h"
#include "client/workflow/ui/UnitFormWorkflowActivityTimes.h"
#include "client/workflow/ui/UnitFormWorkflowAttendeeStatus.h"
#include "client/workflow/ui/UnitFormWorkflowNote.h"
#include "client/workflow/ui/UnitFormWorkflowScheduleTriggerTime.h"
#include "client/workflow/ui/UnitFormWorkflowTemplateSelect.h"
#include "client/workflow/ui/UnitFormWorkflowTriggerProperties.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/os/Folders.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Both values are stored in column 0 of a tree item. The kind is needed beside the element because
// several nodes may share one element, as the root, Activities, Overview and Calendar nodes all
// hold FWorkflow.
constexpr int KindRole = Qt::UserRole + 1;
constexpr int ElementRole = Qt::UserRole + 2;
constexpr int WorkflowHelpContext = 7010;
constexpr int TriggersHelpContext = 4161;

// LoadProject fills the two placeholders, first with eventid and then with the project's name, so
// a translation has to keep them in that order.
const char* const SCaptionForm = "_CCaptionForm|Project Management -- Project #%s: %s";
const char* const SCaptionFormTriggers = "_CCaptionFormTriggers|Triggers -- Project #%s: %s";

// One factory for all windows of this class, constructed on first use.
TFrameBrowserFactory& AdministratorBrowserFactory() {
  static TFrameBrowserFactory factory;
  return factory;
}

// Relies on the kinds of an activity's branch being numbered without gaps between these two; a new
// kind for that branch has to be placed inside the range.
bool IsActivityBranchKind(int kind) { return kind >= wnkActivity && kind <= wnkActivityNote; }

}  // namespace

// Read by the constructor, so it has to be set before the window is created.
void SetWorkflowAdministratorBrowserFactory(TFrameBrowserFactory factory) { AdministratorBrowserFactory() = std::move(factory); }

// Each command runs inside Run, which shows its errors. The action is added to the form so that
// its shortcut works and FindAction can find it; names should be unique, since the first match
// wins. An empty key leaves the action without a shortcut.
QAction* TFormWorkflowAdministrator::AddAction(const char* name, const char* caption, QKeySequence key,
                                               std::function<void()> run) {
  auto* action = new QAction(Q(caption), this);
  action->setObjectName(name);
  if (!key.isEmpty()) action->setShortcut(key);
  connect(action, &QAction::triggered, this, [this, run = std::move(run)] { Run(run); });
  addAction(action);
  return action;
}

// Connects no command. The action is listed in FUnavailable, which UpdateActionStates goes through
// last, so it stays disabled whatever the selection is.
QAction* TFormWorkflowAdministrator::AddUnavailable(const char* name, const char* caption, QKeySequence key) {
  auto* action = new QAction(Q(caption), this);
  action->setObjectName(name);
  if (!key.isEmpty()) action->setShortcut(key);
  MarkActionUnavailable(*action, caption);
  addAction(action);
  FUnavailable.push_back(action);
  return action;
}

// The actions are created before the menus and toolbars that show them, and the tree before the
// final UpdateActionStates, which reads its current item. No project is loaded here; that is left
// to Initialize.
TFormWorkflowAdministrator::TFormWorkflowAdministrator(TQuarnelServer& server, QWidget* owner)
    : TQuarnelForm(owner), FService(server), FDisplay(std::make_unique<TProcessXMLDisplay>(GLocaleDefinitions)) {
  SetName("FormWorkflowAdministrator");
  SetCaption("Project Management");
  SetPosition(TPosition::poScreenCenter);
  resize(1200, 800);

  ActionOpenFromTemplate = AddAction("ActionOpenFromTemplate", "&Open From Template. . .", QKeySequence(Qt::CTRL | Qt::Key_O),
                                     [this] { ActionOpenFromTemplateExecute(); });
  ActionSaveTemplateAs =
      AddAction("ActionSaveTemplateAs", "Save Template As. . .", {}, [this] { ActionSaveTemplateAsExecute(); });
  ActionPrintPreview = AddAction("ActionPrintPreview", "Print Pre&view", {}, [this] { PrintPreviewBrowser(*WebBrowser); });
  ActionPrint = AddAction("ActionPrint", "&Print", QKeySequence(Qt::CTRL | Qt::Key_P), [this] { PrintBrowser(*WebBrowser, true); });
  ActionExportPageToWord = AddAction("ActionExportPageToWord", "Export to &Word", {}, [this] { ExportBrowserToWord(*WebBrowser); });
  ActionExportPageToExcel =
      AddAction("ActionExportPageToExcel", "Export to &Excel", {}, [this] { ExportBrowserToExcel(*WebBrowser); });
  ActionClose = AddAction("ActionClose", "Close", QKeySequence(Qt::ALT | Qt::Key_F4), [this] { SetModalResult(mrCancel); });
  ActionEditProperties = AddAction("ActionEditSelectedNodeProperties", "&Edit Properties...",
                                   QKeySequence(Qt::ALT | Qt::Key_Return), [this] { ActionEditPropertiesExecute(); });
  ActionEditUserProperties = AddAction("ActionEditUserProperties", "Edit &User Properties...",
                                       QKeySequence(Qt::CTRL | Qt::Key_U), [this] { EditUserProperties(); });
  // The empty node tells EditActivity to start a new activity and to append the answer instead of
  // replacing an element.
  ActionNewActivity = AddAction("ActionNewActivity", "&New Activity...", QKeySequence(Qt::CTRL | Qt::Key_N),
                                [this] { EditActivity({}, ActivityMaskAll); });
  ActionActivityProperties = AddAction("ActionActivityProperties", "&Edit Activity Properties...", {},
                                       [this] { EditSelectedActivity(ActivityMaskAll); });
  ActionDeleteActivity =
      AddAction("ActionDeleteActivity", "&Delete Activity", QKeySequence(Qt::CTRL | Qt::Key_Delete), [this] { DeleteActivity(); });
  // A mask with one bit opens the editor on that page alone; the three actions after this one do
  // the same for their pages.
  ActionActivityGeneralInformation = AddAction("ActionActivityGeneralInformation", "&General Information. . .", {},
                                               [this] { EditSelectedActivity(1 << aepGeneral); });
  ActionActivityDateTime =
      AddAction("ActionActivityDateTime", "Activity &Date. . .", {}, [this] { EditSelectedActivity(1 << aepDateTime); });
  ActionActivityStatuses =
      AddAction("ActionActivityStatuses", "Activity &Statuses. . .", {}, [this] { EditSelectedActivity(1 << aepStatuses); });
  ActionActivityAttendees = AddAction("ActionActivityAttendees", "Activity &Attendees. . .", {},
                                      [this] { EditSelectedActivity(1 << aepAttendees); });
  ActionAddWorkflowNote = AddAction("ActionAddWorkflowNote", "Add &Note. . .", {}, [this] { ActionAddWorkflowNoteExecute(); });
  ActionDeleteWorkflowNote =
      AddAction("ActionDeleteWorkflowNote", "De&lete Note", {}, [this] { ActionDeleteWorkflowNoteExecute(); });
  ActionAdjustActivityTimes =
      AddAction("ActionAdjustActivityTimes", "Adjust Activity Times. . .", {}, [this] { AdjustActivityTimes(); });
  ActionAddTrigger = AddAction("ActionAddTrigger", "Add Trigger...", {}, [this] { AddTrigger(); });
  ActionEditTriggerProperties =
      AddAction("ActionEditTriggerProperties", "&Edit Properties...", {}, [this] { EditSelectedTrigger(); });
  ActionDeleteTrigger = AddAction("ActionDeleteTrigger", "Delete Trigger", {}, [this] { DeleteTrigger(); });
  ActionRefresh = AddAction("ActionRefresh", "&Refresh", QKeySequence(Qt::Key_F5), [this] { ActionRefreshExecute(); });
  ActionHelpContents = AddAction("ActionHelpContents", "&Help Contents", QKeySequence(Qt::Key_F1), [this] {
    if (FMode == WorkflowModeTriggers)
      ShowContextHelp(TriggersHelpContext);
    else
      ShowFormHelp(WorkflowHelpContext);
  });
  // The pages' own commands.
  AddAction("ActionActivityDateTimeBrowser", "Activity &Date. . .", {}, [this] {
    // The page commands name their target by the ids in FLinkParameters, which RunLink fills from
    // the link just before it triggers the action. The tree's selection does not decide what they
    // work on.
    EditActivity(FindActivity(FWorkflow, LinkParameter(FLinkParameters, "workflowactivityid")), 1 << aepDateTime);
  });
  AddAction("ActionEditAttendeeStatus", "&Edit Attendee Status...", {}, [this] {
    EditAttendeeStatus(FindActivity(FWorkflow, LinkParameter(FLinkParameters, "workflowactivityid")),
                       FindProjectAttendee(FProject, LinkParameter(FLinkParameters, "eventattendeeid")));
  });
  AddAction("ActionEditTriggerWebBrowser", "&Edit Trigger Properties...", {}, [this] {
    const TXMLNode trigger = FindTrigger(FWorkflow, LinkParameter(FLinkParameters, "workflowtriggerid"));
    // EditTrigger replaces the element it is given, so a link to a trigger that is no longer in
    // the workflow has to stop here.
    if (!trigger) throw EWorkflowError(TranslatedText(SErrorTriggerDoesNotExist));
    EditTrigger(trigger, false);
  });
  AddAction("ActionEditTriggerTimeWebBrowser", "Edit Trigger Time...", {}, [this] { EditTriggerTime(); });
  AddAction("ActionEditWorkflowNote", "&Edit Note Properties...", {}, [this] { ActionEditPropertiesExecute(); });
  AddAction("ActionEmailAttendee", "E-mail Attendee", {}, [this] { EmailAttendee(); });
  // The flag chooses between executing (true) and cancelling (false); both go through the same
  // method, as do the two trigger time actions below.
  AddAction("ActionExecuteTriggerPendingItem", "Execute", {}, [this] { PendingItem(true); });
  AddAction("ActionCancelTriggerPendingItem", "Cancel", {}, [this] { PendingItem(false); });
  AddAction("ActionExecuteTriggerTime", "Execute", {}, [this] { TriggerTime(true); });
  AddAction("ActionCancelTriggerTime", "Cancel", {}, [this] { TriggerTime(false); });
  AddAction("ActionCalendarChangeMonth", "Change Month", {}, [this] { CalendarChangeMonth(); });
  AddAction("ActionCalendarDateProperties", "Date Properties", {}, [this] { CalendarDateProperties(); });
  AddAction("ActionNavigateTreeNodeParent", "Up", {}, [this] { NavigateTreeNodeParent(); });
  ActionEditPropertiesWebBrowser = AddAction("ActionEditPropertiesWebBrowser", "&Edit Properties...", {},
                                             [this] { EditPagePropertiesExecute(); });
  // These are the commands that SetViewMode hides when the window shows triggers only.
  // UpdateActionStates enables them through its edit flag, which is false in that mode, so they
  // stay off as well.
  FActivityActions = {ActionNewActivity,     ActionDeleteActivity,     ActionActivityGeneralInformation,
                      ActionActivityDateTime, ActionActivityStatuses,   ActionActivityAttendees,
                      ActionAddWorkflowNote, ActionDeleteWorkflowNote, ActionAdjustActivityTimes,
                      ActionOpenFromTemplate, ActionSaveTemplateAs};

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // A main window of its own for the dockable tree; it makes itself a window, so it is made a
  // child again.
  Frame = new QMainWindow(this);
  Frame->setWindowFlags(Qt::Widget);
  Frame->setObjectName("Frame");
  layout->addWidget(Frame);
  MainMenu = Frame->menuBar();
  MainMenu->setObjectName("MainMenu");
  // A null entry in the list stands for a separator.
  const auto fill = [](QMenu* menu, std::initializer_list<QAction*> actions) {
    for (QAction* action : actions) {
      if (action)
        menu->addAction(action);
      else
        menu->addSeparator();
    }
  };
  QMenu* exportMenu = new QMenu(Q("&Export"), this);
  exportMenu->setObjectName("MenuExport");
  fill(exportMenu, {ActionExportPageToWord, ActionExportPageToExcel});
  fill(MainMenu->addMenu(Q("&File")),
       {ActionOpenFromTemplate, ActionSaveTemplateAs, nullptr, ActionPrintPreview, ActionPrint, nullptr, ActionClose});
  // The first menu in the bar is File, which was added last above. If another menu were put before
  // it, the Export submenu would land there, and ActionClose would not be found as its position.
  MainMenu->actions().first()->menu()->insertMenu(ActionClose, exportMenu);
  fill(MainMenu->addMenu(Q("&Edit")),
       {ActionEditProperties, ActionEditUserProperties, ActionNewActivity, ActionDeleteActivity, nullptr,
        ActionActivityGeneralInformation, ActionActivityDateTime, ActionActivityStatuses, ActionActivityAttendees,
        nullptr, ActionAddWorkflowNote, ActionDeleteWorkflowNote, nullptr, ActionAdjustActivityTimes, nullptr,
        ActionAddTrigger, ActionEditTriggerProperties, ActionDeleteTrigger});
  fill(MainMenu->addMenu(Q("&View")), {ActionRefresh});
  fill(MainMenu->addMenu(Q("&Help")), {ActionHelpContents});

  ToolbarActivities = Frame->addToolBar(Q("Activities"));
  ToolbarActivities->setObjectName("ToolbarActivities");
  ToolbarActivities->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (QAction* action : {ActionRefresh, ActionEditProperties, ActionNewActivity, ActionDeleteActivity,
                          ActionAddWorkflowNote, ActionAdjustActivityTimes})
    ToolbarActivities->addAction(action);
  ToolbarTriggers = Frame->addToolBar(Q("Triggers"));
  ToolbarTriggers->setObjectName("ToolbarTriggers");
  ToolbarTriggers->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (QAction* action : {ActionAddTrigger, ActionEditTriggerProperties, ActionDeleteTrigger, ActionPrint})
    ToolbarTriggers->addAction(action);
  ButtonShowXML = new QPushButton(Q("Show XML"), ToolbarTriggers);
  ButtonShowXML->setObjectName("ButtonShowXML");
  // A widget in a toolbar is shown or hidden through the action that addWidget returns; calling
  // setVisible on the button itself would have no lasting effect.
  ToolbarTriggers->addWidget(ButtonShowXML)->setVisible(GDebugXml);
  connect(ButtonShowXML, &QPushButton::clicked, this, [this] { Run([this] { ShowXMLExecute(); }); });

  DockTree = new QDockWidget(Q("Project Management"), Frame);
  DockTree->setObjectName("DockTree");
  // The closable feature is left out, so the user can move or float the tree but not close it. The
  // window depends on the tree's selection for nearly all its commands.
  DockTree->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  TreeViewWorkflow = new QTreeWidget(DockTree);
  TreeViewWorkflow->setObjectName("TreeViewWorkflow");
  TreeViewWorkflow->setHeaderHidden(true);
  TreeViewWorkflow->setMinimumWidth(320);
  TreeViewWorkflow->setContextMenuPolicy(Qt::CustomContextMenu);
  DockTree->setWidget(TreeViewWorkflow);
  Frame->addDockWidget(Qt::LeftDockWidgetArea, DockTree);
  PanelBrowser = new QWidget(Frame);
  PanelBrowser->setObjectName("PanelBrowser");
  Frame->setCentralWidget(PanelBrowser);
  WebBrowser = EmbedFrameBrowser(PanelBrowser, AdministratorBrowserFactory(), FOwnedBrowser);
  // The pages' links, as the browser delivers their clicks.
  FPageLinks = std::make_unique<TPageActionFormExecutor>(
      WebBrowser, [this](const TPageActionRequest& request) { ExecuteLinkAction(request.Name, request.Data); });
  PopupMenuBrowser = new QMenu(this);
  PopupMenuBrowser->setObjectName("PopupMenuBrowser");
  // The window's menu, never the browser's own.
  WebBrowser->OnContextMenu = [this](int x, int y, bool& handled) {
    handled = true;
    // Handled is already true here, so while a request is running neither this menu nor the
    // browser's own appears.
    if (FService.Busy()) return;
    PreparePagePopup();
    PopupMenuBrowser->popup(QPoint(x, y));
  };

  connect(TreeViewWorkflow, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem*, QTreeWidgetItem* previous) {
    // A request on its way keeps the selection where its answer will land.
    if (FService.Busy()) {
      // Without the blocker, putting the old item back would raise currentItemChanged again and
      // enter this handler a second time.
      const QSignalBlocker blocker(TreeViewWorkflow);
      TreeViewWorkflow->setCurrentItem(previous);
      return;
    }
    // Rendering can throw, and an exception must not travel through Qt's signal delivery, so it
    // ends in Run's message box.
    Run([this] {
      ShowSelectedView();
      UpdateActionStates();
    });
  });
  // The method checks for itself whether the selected node can be edited, so a double click on a
  // group does nothing.
  connect(TreeViewWorkflow, &QTreeWidget::itemDoubleClicked, this, [this] { ActionEditPropertiesExecute(); });
  connect(TreeViewWorkflow, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // Selects the node under the pointer first, because the states and the commands all refer to
    // the current item. A click on empty space keeps the selection.
    if (QTreeWidgetItem* item = TreeViewWorkflow->itemAt(at)) TreeViewWorkflow->setCurrentItem(item);
    UpdateActionStates();
    QMenu menu(this);
    // Actions hidden by the view mode are left out of the menu, while disabled ones stay in it
    // greyed. The page's popup menu, in contrast, leaves out both.
    for (QAction* action : {ActionEditProperties, ActionEditUserProperties, ActionNewActivity, ActionDeleteActivity,
                            ActionAddWorkflowNote, ActionDeleteWorkflowNote})
      if (action->isVisible()) menu.addAction(action);
    menu.addSeparator();
    for (QAction* action : {ActionAddTrigger, ActionEditTriggerProperties, ActionDeleteTrigger}) menu.addAction(action);
    menu.addSeparator();
    for (QAction* action : {ActionOpenFromTemplate, ActionSaveTemplateAs})
      if (action->isVisible()) menu.addAction(action);
    // The menu is local to this handler, but the actions belong to the form and outlive it.
    menu.exec(TreeViewWorkflow->viewport()->mapToGlobal(at));
  });
  UpdateActionStates();
}

// The tree is a child widget and is destroyed after this class's members. Disconnecting it keeps a
// late selection change from running a handler on members that are gone. The link executor is
// dropped before the browser it was built on.
TFormWorkflowAdministrator::~TFormWorkflowAdministrator() {
  TreeViewWorkflow->disconnect(this);
  FPageLinks.reset();
  if (WebBrowser) ForgetViewFileOf(*WebBrowser);
}

// Both handlers show the error's text. Unlike the method of the same name in the activity times
// dialog, this one does not refresh the action states; commands that change them do so through
// Rebuild or by themselves. Calls may be nested: the inner one reports the error and the outer one
// sees none.
void TFormWorkflowAdministrator::Run(const std::function<void()>& command) {
  try {
    command();
  } catch (const EQuarnelError& error) {
    QuarnelPrompt().MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  } catch (const std::exception& error) {
    QuarnelPrompt().MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
}

// Anything but OK counts as a refusal.
bool TFormWorkflowAdministrator::Confirm(const char* text) {
  return QuarnelPrompt().MessageDlg(text, TMsgDlgType::mtConfirmation,
                                    TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) == mrOk;
}

// Returns the first action of that exact name, or null when there is none.
QAction* TFormWorkflowAdministrator::FindAction(const std::string& name) const {
  for (QAction* action : actions())
    if (action->objectName().toStdString() == name) return action;
  return nullptr;
}

// ---- Loading ---------------------------------------------------------------------------------------

void TFormWorkflowAdministrator::SetViewMode(int mode) {
  FMode = mode;
  const bool full = mode != WorkflowModeTriggers;
  for (QAction* action : FActivityActions) {
    action->setVisible(full);
    // A hidden command is switched off at once, without waiting for the next UpdateActionStates.
    if (!full) action->setEnabled(false);
  }
  ActionEditUserProperties->setVisible(full);
  ActionEditProperties->setVisible(full);
  ToolbarActivities->setVisible(full);
  // In the full view a trigger node is edited through ActionEditProperties, so this action is
  // shown in the triggers view alone.
  ActionEditTriggerProperties->setVisible(!full);
}

void TFormWorkflowAdministrator::LoadProject() {
  // The first load starts from a copy of the node the caller passed in; later loads start from the
  // project already held. Initialize empties FProject to get back to the first case.
  FProject = FService.RequestProject(FProject ? FProject : CopyWorkflowElement(FProjectNode));
  const char* caption = FMode == WorkflowModeTriggers ? SCaptionFormTriggers : SCaptionForm;
  // With eventid 12 and name Relocation, the untranslated caption reads "Project Management --
  // Project #12: Relocation".
  SetCaption(Format(TranslatedText(caption), {FProject.GetAttribute("eventid"), FProject.GetAttribute("name")}));
}

// The order matters. The mode decides the caption that LoadProject sets, the rights and the
// workflow request need the loaded project, and the catalogue has to be there before LoadWorkflow
// builds trigger captions. Errors pass to the caller, as nothing here goes through Run.
void TFormWorkflowAdministrator::Initialize(const TXMLNode& projectNode, int mode) {
  SetViewMode(mode);
  FProjectNode = CopyWorkflowElement(projectNode);
  FProject = TXMLNode();
  LoadProject();
  FRights = WorkflowRights(FProject, GAdministratorView, FPermissionTest);
  FCatalogue = LoadTriggerTypeCatalogue(GDataFolder + WorkflowCatalogueFile, FService.Server().Subdomain());
  LoadWorkflow(FService.RequestWorkflow(FProject.GetAttribute("internaleventid")));
}

// Initialize runs before the window is shown, so a project that fails to load raises its error
// without an empty window appearing.
void TFormWorkflowAdministrator::Execute(const TXMLNode& projectNode, int mode) {
  Initialize(projectNode, mode);
  setWindowState(windowState() | Qt::WindowMaximized);
  ShowModal();
}

// BuildTree keeps the tree's signals blocked, so the page and the action states are not refreshed
// by the selection it makes and have to be refreshed here.
void TFormWorkflowAdministrator::LoadWorkflow(const TXMLNode& workflow) {
  FWorkflow = workflow;
  BuildTree();
  ShowSelectedView();
  UpdateActionStates();
}

// ---- The tree --------------------------------------------------------------------------------------

QTreeWidgetItem* TFormWorkflowAdministrator::AddNode(QTreeWidgetItem* parent, int kind, const TXMLNode& element,
                                                     const std::string& caption) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeViewWorkflow);
  item->setText(0, Q(caption));
  item->setData(0, KindRole, kind);
  // The index is the size before the element is appended, so the fourth node added gets index 3
  // and finds its element at FNodeElements[3]. Items and elements have to be added together, in
  // this order.
  item->setData(0, ElementRole, static_cast<int>(FNodeElements.size()));
  FNodeElements.push_back(element);
  return item;
}

// The caption is worked out with the trigger type catalogue, so FCatalogue must be loaded before
// the tree is built.
void TFormWorkflowAdministrator::AddTriggerNodes(QTreeWidgetItem* triggers) {
  for (const TXMLNode& trigger : WorkflowTriggers(FWorkflow))
    AddNode(triggers, wnkTrigger, trigger, TriggerCaption(trigger, FCatalogue));
}

// Creates the statuses and notes elements when the activity has none, so both group nodes have an
// element of their own even when they are empty. RefreshNode calls this too, after it has removed
// the old children.
void TFormWorkflowAdministrator::AddActivityChildNodes(QTreeWidgetItem* node, const TXMLNode& activity,
                                                       const std::vector<TXMLNode>& attendees) {
  QTreeWidgetItem* statuses = AddNode(node, wnkActivityStatuses,
                                      SelectOrCreateNode(activity, "qn:attendeestatuses", WorkflowNamespaceURI),
                                      TranslatedText("_CCaptionActivityStatuses|Statuses"));
  // An attendee for whom no status is found gets no node.
  for (const TXMLNode& attendee : attendees)
    if (const TXMLNode status = FindAttendeeStatus(activity, attendee, true))
      AddNode(statuses, wnkActivityStatus, status, GetUserDisplayName(attendee));
  QTreeWidgetItem* notes = AddNode(node, wnkActivityNotes,
                                   SelectOrCreateNode(activity, "qn:workflownotes", WorkflowNamespaceURI),
                                   TranslatedText("_CCaptionActivityNotes|Notes"));
  for (const TXMLNode& note : ActivityNotes(activity))
    AddNode(notes, wnkActivityNote, note, LocalDateTimeCaption(note.GetAttribute("notedatetime")));
}

// The same status elements hang here under the attendee and in AddActivityChildNodes under the
// activity. Replacing an activity therefore makes this branch out of date too, which is why
// RefreshNode rebuilds both. The two group nodes hold the attendee itself, as there is no element
// of their own for them.
void TFormWorkflowAdministrator::AddAttendeeNodes(QTreeWidgetItem* people, const std::vector<TXMLNode>& attendees) {
  for (const TXMLNode& attendee : attendees) {
    QTreeWidgetItem* node = AddNode(people, wnkAttendee, attendee, GetUserDisplayName(attendee));
    QTreeWidgetItem* statuses =
        AddNode(node, wnkAttendeeStatuses, attendee, TranslatedText("_CCaptionAttendeeStatuses|Statuses"));
    // These follow the order WorkflowActivities returns and are not sorted as the Activities group
    // is.
    for (const TXMLNode& activity : WorkflowActivities(FWorkflow))
      if (const TXMLNode status = FindAttendeeStatus(activity, attendee, true))
        AddNode(statuses, wnkAttendeeActivityStatus, status, activity.GetAttribute("name"));
    QTreeWidgetItem* notes = AddNode(node, wnkAttendeeNotes, attendee, TranslatedText("_CCaptionAttendeeNotes|Notes"));
    for (const TXMLNode& note : AttendeeNotes(FWorkflow, attendee.GetAttribute("eventattendeeid")))
      AddNode(notes, wnkAttendeeNote, note, LocalDateTimeCaption(note.GetAttribute("notedatetime")));
  }
}

void TFormWorkflowAdministrator::BuildTree() {
  // Clearing, filling and selecting would otherwise raise currentItemChanged and render pages from
  // a half-built tree. Callers have to show the page and update the states themselves.
  const QSignalBlocker block(TreeViewWorkflow);
  TreeViewWorkflow->clear();
  // The indexes stored in the old items die with them, so both lists start again at zero.
  FNodeElements.clear();
  if (!FWorkflow) return;
  const TXMLNode triggersElement = SelectOrCreateNode(FWorkflow, "qn:triggers", WorkflowNamespaceURI);
  const std::string triggersCaption = TranslatedText("_CCaptionTriggers|Triggers");
  // In this mode the triggers group is the single top-level node. Code that takes the first
  // top-level item for the workflow's root has to check the mode, as RunLink does.
  if (FMode == WorkflowModeTriggers) {
    QTreeWidgetItem* triggers = AddNode(nullptr, wnkTriggers, triggersElement, triggersCaption);
    AddTriggerNodes(triggers);
    TreeViewWorkflow->setCurrentItem(triggers);
    triggers->setExpanded(true);
    return;
  }
  QTreeWidgetItem* root = AddNode(nullptr, wnkRoot, FWorkflow, TranslatedText("_CCaptionWorkflow|Project Management"));
  QTreeWidgetItem* activities = AddNode(root, wnkActivities, FWorkflow, TranslatedText("_CCaptionActivities|Activities"));
  const std::vector<TXMLNode> attendees = ProjectAttendees(FProject);
  // Activities by start, end and name (ISO times sort chronologically).
  std::vector<TXMLNode> ordered = WorkflowActivities(FWorkflow);
  // Joins the three values so that one text comparison settles the order. Two activities that both
  // start at 2020-05-04T09:00:00 and end at 10:00 and 12:00 differ first in the end time, so the
  // shorter one comes first. An activity without a start time has a key beginning with the bar,
  // which sorts after the digits, so it goes behind those that have one.
  const auto key = [](const TXMLNode& a) {
    return AnsiUpperCase(a.GetAttribute("starttime") + "|" + a.GetAttribute("endtime") + "|" + a.GetAttribute("name"));
  };
  // The stable sort keeps activities with equal keys in the order the workflow gives them.
  std::stable_sort(ordered.begin(), ordered.end(), [&](const TXMLNode& a, const TXMLNode& b) { return key(a) < key(b); });
  for (const TXMLNode& activity : ordered)
    AddActivityChildNodes(AddNode(activities, wnkActivity, activity, activity.GetAttribute("name")), activity, attendees);
  QTreeWidgetItem* people = AddNode(root, wnkAttendees, FWorkflow, TranslatedText("_CCaptionAttendees|Attendees"));
  AddAttendeeNodes(people, attendees);
  AddNode(root, wnkOverview, FWorkflow, TranslatedText("_CCaptionOverview|Overview"));
  AddNode(root, wnkCalendar, FWorkflow, TranslatedText("_CCaptionCalendar|Calendar"));
  AddTriggerNodes(AddNode(root, wnkTriggers, triggersElement, triggersCaption));
  // The root becomes the selection after every full build; Rebuild moves it on where a better
  // place is known.
  TreeViewWorkflow->setCurrentItem(root);
  root->setExpanded(true);
  activities->setExpanded(true);
  people->setExpanded(true);
}

// Builds the tree again after an edit and then looks for the node of the given kind whose
// attribute has the given value. A negative kind means there is no such node to look for, for
// example after a deletion.
void TFormWorkflowAdministrator::Rebuild(int kind, const std::string& attribute, const std::string& value) {
  // Read before BuildTree, which deletes the selected item.
  const int selectedKind = SelectedKind();
  BuildTree();
  // Selecting the node raises currentItemChanged, whose handler shows the page and updates the
  // states, so nothing is left to do here.
  if (kind >= 0 && SelectNode(kind, attribute, value)) return;
  // Else the group the selection was under.
  int group = -1;
  if (IsActivityBranchKind(selectedKind)) group = wnkActivities;
  // Depends on the attendee kinds being numbered without gaps from the group to the note. When the
  // root was selected, group stays -1, GroupNode returns null and the selection BuildTree made
  // remains.
  if (selectedKind >= wnkAttendees && selectedKind <= wnkAttendeeNote) group = wnkAttendees;
  if (selectedKind == wnkTriggers || selectedKind == wnkTrigger) group = wnkTriggers;
  if (selectedKind == wnkCalendar || selectedKind == wnkOverview) group = selectedKind;
  if (QTreeWidgetItem* item = GroupNode(group)) TreeViewWorkflow->setCurrentItem(item);
  ShowSelectedView();
  UpdateActionStates();
}

// Returns an empty node for no item and for an index outside the list, so callers can test the
// result without checking the item first.
TXMLNode TFormWorkflowAdministrator::NodeElement(QTreeWidgetItem* item) const {
  if (!item) return {};
  const int index = item->data(0, ElementRole).toInt();
  return index >= 0 && index < static_cast<int>(FNodeElements.size()) ? FNodeElements[static_cast<std::size_t>(index)]
                                                                       : TXMLNode();
}

// No item gives -1, which the callers can compare with a kind without a null check.
int TFormWorkflowAdministrator::NodeKind(QTreeWidgetItem* item) const {
  return item ? item->data(0, KindRole).toInt() : -1;
}

// The search begins with the item itself, so an activity node counts as being inside an activity.
// Null comes back when no item up to the top has that kind.
QTreeWidgetItem* TFormWorkflowAdministrator::Ancestor(QTreeWidgetItem* item, int kind) const {
  for (; item; item = item->parent())
    if (NodeKind(item) == kind) return item;
  return nullptr;
}

// Walks the whole tree and returns the first node of the kind, which suits groups that occur once,
// such as Triggers or Calendar. A negative kind means no group.
QTreeWidgetItem* TFormWorkflowAdministrator::GroupNode(int kind) const {
  if (kind < 0) return nullptr;
  for (QTreeWidgetItemIterator it(TreeViewWorkflow); *it; ++it)
    if (NodeKind(*it) == kind) return *it;
  return nullptr;
}

int TFormWorkflowAdministrator::SelectedKind() const { return NodeKind(TreeViewWorkflow->currentItem()); }
TXMLNode TFormWorkflowAdministrator::SelectedElement() const { return NodeElement(TreeViewWorkflow->currentItem()); }

// The kind is compared as well as the attribute, because one element may belong to several nodes.
// An attendee's own node and its Statuses and Notes groups all hold the same element, and the
// eventattendeeid alone would not tell them apart. Without a match the selection stays and the
// result is false.
bool TFormWorkflowAdministrator::SelectNode(int kind, const std::string& attribute, const std::string& value) {
  for (QTreeWidgetItemIterator it(TreeViewWorkflow); *it; ++it) {
    if (NodeKind(*it) != kind || NodeElement(*it).GetAttribute(attribute) != value) continue;
    // A node in a collapsed branch would be selected without being seen, so the branches above it
    // are opened.
    for (QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent()) up->setExpanded(true);
    TreeViewWorkflow->setCurrentItem(*it);
    return true;
  }
  return false;
}

// Works out every command from the selected tree node, the rights, the view mode and FContext, the
// element last right-clicked in the page. The methods that can be reached from links or double
// clicks call it first and then test the action they stand for, so this is the one place where the
// conditions are kept.
void TFormWorkflowAdministrator::UpdateActionStates() {
  QTreeWidgetItem* item = TreeViewWorkflow->currentItem();
  const int kind = NodeKind(item);
  const bool full = FMode != WorkflowModeTriggers;
  const bool edit = full && FRights.Edit && FWorkflow;
  // Only the triggers right is worked out again here; the other rights stay as Initialize found
  // them.
  if (FProject) FRights.Triggers = WorkflowRights(FProject, GAdministratorView, FPermissionTest).Triggers;
  const bool inActivity = Ancestor(item, wnkActivity) != nullptr;
  // Notes can be added anywhere inside an activity or an attendee, the activity and attendee nodes
  // included.
  const bool inBranch = inActivity || Ancestor(item, wnkAttendee);
  const bool note = kind == wnkActivityNote || kind == wnkAttendeeNote;
  for (QAction* action : {ActionOpenFromTemplate, ActionSaveTemplateAs}) action->setEnabled(edit);
  ActionDeleteActivity->setEnabled(edit && inActivity);
  for (QAction* action : {ActionActivityProperties, ActionActivityGeneralInformation, ActionActivityDateTime,
                          ActionActivityStatuses, ActionActivityAttendees})
    action->setEnabled(edit && inActivity);
  for (QAction* action : {ActionNewActivity, ActionAdjustActivityTimes}) action->setEnabled(edit);
  ActionEditUserProperties->setEnabled(edit && kind == wnkAttendee);
  ActionAddWorkflowNote->setEnabled(edit && inBranch);
  ActionDeleteWorkflowNote->setEnabled(edit && note);
  const bool status = kind == wnkActivityStatus || kind == wnkAttendeeActivityStatus;
  const bool trigger = FWorkflow && FRights.Triggers && kind == wnkTrigger;
  // A trigger asks for the triggers right alone, while the other kinds ask for the edit right. The
  // kinds accepted here must match the branches of ActionEditPropertiesExecute.
  ActionEditProperties->setEnabled((edit && (note || status || kind == wnkActivity || kind == wnkActivityStatuses)) ||
                                   (full && trigger));
  ActionDeleteTrigger->setEnabled(FRights.Triggers && kind == wnkTrigger);
  ActionAddTrigger->setEnabled(FWorkflow && FRights.Triggers);
  ActionEditTriggerProperties->setEnabled(trigger);
  // From here on the page's own edit command is set up. Its caption and state follow the
  // right-clicked element and not the tree, so the two edit commands can have different targets.
  const std::string context = FContext ? FContext.NodeName() : std::string();
  const char* caption = "_CEditProperties|&Edit Properties...";
  if (context == "qn:workflowactivity") caption = "_CEditActivityProperties|&Edit Activity Properties...";
  if (context == "qn:attendeestatus" || context == "qn:nonattendeestatus")
    caption = "_CEditStatusProperties|&Edit Attendee Status...";
  if (context == "qn:workflownote") caption = "_CEditNoteProperties|&Edit Note Properties...";
  if (context == "qn:trigger") caption = "_CEditTriggerProperties|&Edit Trigger Properties...";
  const std::string shown = TranslatedText(caption);
  ActionEditPropertiesWebBrowser->setText(Q(shown));
  // The element names listed here are those that EditPagePropertiesExecute handles; a name added
  // to one place has to be added to the other.
  const bool editable = FRights.Edit && (context == "qn:workflownote" || context == "qn:trigger" ||
                                         context == "qn:attendeestatus" || context == "qn:nonattendeestatus" ||
                                         context == "qn:workflowactivity");
  ActionEditPropertiesWebBrowser->setEnabled(editable);
  // The tooltip explains a disabled command when the user may edit and an element was clicked, but
  // elements of that type cannot be edited. In the other cases it is cleared, so that no old text
  // stays behind.
  ActionEditPropertiesWebBrowser->setToolTip(FRights.Edit && FContext && !editable ? Q(UnavailableCommandText(shown))
                                                                                  : QString());
  ActionRefresh->setEnabled(!FService.Busy());
  if (WebBrowser) {
    ActionPrint->setEnabled(FWorkflow && CanPrintBrowser(*WebBrowser));
    ActionPrintPreview->setEnabled(FWorkflow && CanPrintPreviewBrowser(*WebBrowser));
  }
  // Comes last, so that no assignment above can leave one of these enabled.
  for (QAction* action : FUnavailable) action->setEnabled(false);
}

// ---- The pages -------------------------------------------------------------------------------------

void TFormWorkflowAdministrator::ShowSelectedView() {
  if (!WebBrowser) return;
  if (!FWorkflow) return;
  const THourglass hourglass;
  // Done before each rendering, with the test clock when one is set and the current UTC time
  // otherwise, so that the page is worked out for the moment it is shown.
  ComputeViewData(FWorkflow, FProject, FCatalogue, FClock ? FClock() : NowUTC());
  QTreeWidgetItem* item = TreeViewWorkflow->currentItem();
  TWorkflowPage page;
  // With nothing selected, the page is that of the whole workflow.
  page.Kind = item ? NodeKind(item) : wnkRoot;
  page.Element = item ? NodeElement(item) : FWorkflow;
  page.Project = FProject;
  page.Workflow = FWorkflow;
  page.Catalogue = FCatalogue;
  page.CanEdit = FRights.Edit;
  // Collects the captions from the selected node upwards: the first is the node's own and the last
  // is that of its top-level node.
  for (QTreeWidgetItem* up = item; up; up = up->parent()) page.Captions.push_back(up->text(0).toStdString());
  try {
    if (GQuarnelPermissions && IsSignedIn()) page.PermissionRoles = GQuarnelPermissions->GetRoles();
  } catch (const std::exception&) {
    // The pages name roles only when they can be read.
  }
  const std::string html = FDisplay->ProcessWideText(RenderWorkflowPage(page), false);
  ShowHtmlInBrowser(*WebBrowser, html, GWebRootFolder + WorkflowViewsFolder, false);
}

// Entry point for clicks delivered by the browser. Errors thrown for a link that leads nowhere are
// shown by Run and do not go back into the browser.
void TFormWorkflowAdministrator::ExecuteLinkAction(const std::string& name, const std::string& data) {
  Run([&] { RunLink(name, data); });
}

// A link is one of two things. A name that begins with "Action" triggers the action of that name;
// another name selects a tree node, found by an XPath expression that the page supplies in the
// context parameter.
void TFormWorkflowAdministrator::RunLink(const std::string& name, const std::string& data) {
  if (name.empty()) return;
  // Stored before anything is triggered, because the page commands read their ids from here. A
  // link without data leaves no parameters of the previous link behind.
  FLinkParameters = ParseLinkParameters(data);
  if (name.compare(0, 6, "Action") == 0) {
    QAction* action = FindAction(name);
    if (!action) return;
    // Commands that take a number read FTag. Empty data keeps the old tag, and data that is not a
    // number gives 0.
    if (!data.empty()) FTag = StrToIntDef(data, 0);
    UpdateActionStates();
    // The page may have been drawn before the states changed, so a link can name a command that is
    // disabled now. The user gets a message and the command is not run.
    if (!action->isEnabled()) {
      QuarnelPrompt().MessageDlg(TranslateGlobal(SPromptActionNotAvailable), TMsgDlgType::mtInformation,
                                 TMsgDlgButtons{TMsgDlgBtn::mbOK});
      return;
    }
    action->trigger();
    return;
  }
  const std::string context = LinkParameter(FLinkParameters, "context");
  QTreeWidgetItem* current = TreeViewWorkflow->currentItem();
  QTreeWidgetItem* start = nullptr;
  TXMLNode lookIn;
  std::string xpath;
  if (name == "workflow" || name == "attendees") {
    // In the triggers view there is no workflow root, so start stays null and the link ends in the
    // error below.
    start = FMode == WorkflowModeTriggers ? nullptr : TreeViewWorkflow->topLevelItem(0);
    lookIn = name == "workflow" ? FWorkflow : (FProject ? FProject.SelectSingleNode("qn:attendees") : TXMLNode());
    xpath = context;
  } else if (name == "attendeechild") {
    // The element is looked up in the whole workflow, since an attendee's statuses and notes are
    // stored with the activities. Starting at the attendee's node makes sure that the attendee's
    // own node for it gets selected, and not the one in the activity's branch.
    start = Ancestor(current, wnkAttendee);
    lookIn = FWorkflow;
    xpath = context;
  } else if (name == "trigger") {
    // Here the context is only a condition. With context @workflowtriggerid='7' the expression
    // becomes qn:trigger[@workflowtriggerid='7'], looked up below the triggers element.
    start = GroupNode(wnkTriggers);
    lookIn = NodeElement(start);
    xpath = "qn:trigger[" + context + "]";
  } else {
    // Other names are relative to the branch the user is in: the activity above the selection,
    // else the attendee, else the selected node itself.
    start = Ancestor(current, wnkActivity);
    if (!start) start = Ancestor(current, wnkAttendee);
    if (!start) start = current;
    lookIn = NodeElement(start);
    // For these two names the context is the complete expression. For another name it is a
    // condition on child elements, so name workflownotes without context gives qn:workflownotes.
    if (name == "workflowactivity" || name == "attendee")
      xpath = context;
    else
      xpath = context.empty() ? "qn:" + name : "qn:" + name + "[" + context + "]";
  }
  QTreeWidgetItem* found = nullptr;
  if (start) {
    start->setExpanded(true);
    TXMLNode target;
    // The page builds the expression; one that does not parse finds nothing.
    try {
      if (lookIn && !xpath.empty()) target = lookIn.SelectSingleNode(xpath);
    } catch (const std::exception&) {
      target = TXMLNode();
    }
    // An iterator started at an item runs on past that item's branch to the end of the tree. This
    // test ends the search once it leaves the branch.
    const auto under = [start](QTreeWidgetItem* item) {
      for (; item; item = item->parent())
        if (item == start) return true;
      return false;
    };
    if (target)
      for (QTreeWidgetItemIterator it(start); *it && under(*it); ++it)
        if (SameNode(NodeElement(*it), target)) {
          found = *it;
          break;
        }
  }
  // Links without a starting node, with an expression that finds nothing, or to an element that
  // has no tree node all end here.
  if (!found) throw EQuarnelError(TranslateGlobal(SPromptActionNotAvailable));
  for (QTreeWidgetItem* up = found->parent(); up; up = up->parent()) up->setExpanded(true);
  TreeViewWorkflow->setCurrentItem(found);
}

void TFormWorkflowAdministrator::PreparePagePopup() {
  // Cleared first, so that a click on a place without a context does not act on the element of the
  // click before.
  FContext = TXMLNode();
  const std::optional<std::string> path = WebBrowser->GetElementValue("MenuContext");
  // The page builds the expression; one that does not parse names nothing.
  try {
    if (path && !path->empty() && FWorkflow) FContext = FWorkflow.SelectSingleNode(*path);
  } catch (const std::exception&) {
    FContext = TXMLNode();
  }
  // Has to follow the new FContext, since it sets the caption and state of the page's edit command
  // that the menu is about to show.
  UpdateActionStates();
  PopupMenuBrowser->clear();
  QMenu* exports = PopupMenuBrowser->addMenu(Q("&Export"));
  exports->addAction(ActionExportPageToWord);
  exports->addAction(ActionExportPageToExcel);
  // The submenu is created at the top of the menu and taken out again at once; its action then
  // goes in at its proper place through the list below.
  PopupMenuBrowser->removeAction(exports->menuAction());
  const std::initializer_list<QAction*> items = {
      ActionEditPropertiesWebBrowser, ActionEditUserProperties, ActionNewActivity, ActionDeleteActivity,
      ActionAdjustActivityTimes, nullptr, ActionActivityGeneralInformation, ActionActivityDateTime,
      ActionActivityStatuses, ActionActivityAttendees, nullptr, ActionAddWorkflowNote, ActionDeleteWorkflowNote,
      nullptr, ActionRefresh, exports->menuAction(), ActionPrintPreview, ActionPrint};
  // Leaves out commands that are hidden or disabled, so the menu offers just what can be done at
  // this spot. Separators are added regardless, since QMenu by default collapses those that end up
  // next to each other.
  for (QAction* action : items) {
    if (!action)
      PopupMenuBrowser->addSeparator();
    else if (action->isEnabled() && action->isVisible())
      PopupMenuBrowser->addAction(action);
  }
}

// Edits the element that was right-clicked in the page, which need not be the one selected in the
// tree. The element's name is copied first, so at most one branch runs even though an edit may
// replace the element.
void TFormWorkflowAdministrator::EditPagePropertiesExecute() {
  const std::string context = FContext ? FContext.NodeName() : std::string();
  if (context == "qn:workflowactivity") EditActivity(FContext, ActivityMaskAll);
  if (context == "qn:workflownote") EditNote(FContext);
  if (context == "qn:trigger") EditTrigger(FContext, false);
  if (context == "qn:attendeestatus" || context == "qn:nonattendeestatus")
    EditAttendeeStatus(FContext.SelectSingleNode("ancestor::qn:workflowactivity"),
                       FindProjectAttendee(FProject, FContext.GetAttribute("eventattendeeid")));
}

// ---- Notes -----------------------------------------------------------------------------------------

void TFormWorkflowAdministrator::EditNote(const TXMLNode& note) {
  auto dialog = CreateForm<TFormWorkflowNote>();
  TXMLNode answer;
  // Runs while the dialog is still open. If the service call throws, the dialog's input is not
  // lost; if it succeeds, the answer is in the local by the time Execute returns true.
  dialog->OnSave = [&] { answer = FService.SaveNote(dialog->GetNoteXml()); };
  if (!dialog->Execute(note ? note.Xml() : std::string(), FProject, FWorkflow)) return;
  const TXMLNode placed = PlaceSavedNote(FWorkflow, note, answer);
  // A note without an activity id belongs to the attendee alone and is looked for in the
  // attendee's branch. A note with both ids is selected under its activity.
  const int kind = placed.GetAttribute("workflowactivityid").empty() ? wnkAttendeeNote : wnkActivityNote;
  Rebuild(kind, "workflowactivitynoteid", placed.GetAttribute("workflowactivitynoteid"));
}

// Checks the action's state again, because the selection may have changed since the states were
// last worked out. The note's ids come from where the selection is: an activity's branch gives the
// activity, an attendee's branch the attendee, and a status node both.
void TFormWorkflowAdministrator::ActionAddWorkflowNoteExecute() {
  UpdateActionStates();
  if (!ActionAddWorkflowNote->isEnabled()) return;
  Run([this] {
    QTreeWidgetItem* item = TreeViewWorkflow->currentItem();
    std::string activityId, attendeeId;
    const int kind = NodeKind(item);
    if (kind == wnkActivityStatus || kind == wnkAttendeeActivityStatus) {
      activityId = SelectedElement().GetAttribute("workflowactivityid");
      // A status in the activity's branch that does not carry the activity's id takes it from the
      // activity node above.
      if (activityId.empty()) activityId = NodeElement(Ancestor(item, wnkActivity)).GetAttribute("workflowactivityid");
      attendeeId = SelectedElement().GetAttribute("eventattendeeid");
    } else if (QTreeWidgetItem* activity = Ancestor(item, wnkActivity)) {
      activityId = NodeElement(activity).GetAttribute("workflowactivityid");
    } else if (QTreeWidgetItem* attendee = Ancestor(item, wnkAttendee)) {
      attendeeId = NodeElement(attendee).GetAttribute("eventattendeeid");
    } else {
      return;
    }
    // The new note goes in as an element that already carries its ids, so EditNote handles it like
    // an existing one.
    EditNote(LoadWorkflowXML(NewNoteXml(activityId, attendeeId)));
  });
}

// The common entry for the menu command, a double click in the tree and the pages' note links. In
// the triggers view it passes on to the trigger command, because ActionEditProperties is hidden
// there.
void TFormWorkflowAdministrator::ActionEditPropertiesExecute() {
  UpdateActionStates();
  if (FMode == WorkflowModeTriggers) {
    if (ActionEditTriggerProperties->isEnabled()) ActionEditTriggerProperties->trigger();
    return;
  }
  if (!ActionEditProperties->isEnabled()) return;
  Run([this] {
    const int kind = SelectedKind();
    if (kind == wnkActivity) {
      EditSelectedActivity(ActivityMaskAll);
    } else if (kind == wnkActivityStatuses) {
      // The Statuses group of an activity has no dialog of its own, so the editor opens on its
      // attendees page.
      EditSelectedActivity(1 << aepAttendees);
    } else if (kind == wnkTrigger) {
      EditTrigger(SelectedElement(), false);
    } else if (kind == wnkActivityStatus || kind == wnkAttendeeActivityStatus) {
      const TXMLNode status = SelectedElement();
      // A status names its activity and attendee by id. This also works in the attendee's branch,
      // where there is no activity node above the status.
      EditAttendeeStatus(FindActivity(FWorkflow, status.GetAttribute("workflowactivityid")),
                         FindProjectAttendee(FProject, status.GetAttribute("eventattendeeid")));
    } else {
      // Just the two note kinds are left at this point, since UpdateActionStates enables the
      // command for no others. A new kind enabled there needs a branch of its own here.
      EditNote(SelectedElement());
    }
  });
}

void TFormWorkflowAdministrator::ActionDeleteWorkflowNoteExecute() {
  UpdateActionStates();
  if (!ActionDeleteWorkflowNote->isEnabled()) return;
  Run([this] {
    const TXMLNode note = SelectedElement();
    if (QuarnelPrompt().MessageDlg(TranslatedText(SPromptDeleteNote), TMsgDlgType::mtConfirmation,
                                   TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) == mrCancel)
      return;
    // The service comes first: if it throws, the note stays in the window's copy and in the tree.
    FService.DeleteNote(note);
    note.Detach();
    Rebuild();
  });
}

// ---- Activities and attendees ------------------------------------------------------------------------

void TFormWorkflowAdministrator::DeleteActivity() {
  // Works from any node inside the activity, so a selected status or note leads to the deletion of
  // the activity around it; the question therefore names the activity.
  QTreeWidgetItem* node = Ancestor(TreeViewWorkflow->currentItem(), wnkActivity);
  if (!node) return;
  const TXMLNode activity = NodeElement(node);
  if (QuarnelPrompt().MessageDlg(Format(TranslatedText(SPromptDeleteActivity), {activity.GetAttribute("name")}),
                                 TMsgDlgType::mtConfirmation,
                                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  DeleteActivityFromCopy(FService, FWorkflow, activity);
  // The project is requested anew before the rebuild, because BuildTree takes the attendees from
  // FProject.
  LoadProject();
  Rebuild();
}

// Does nothing when the selection is outside an activity.
void TFormWorkflowAdministrator::EditSelectedActivity(int mask) {
  if (QTreeWidgetItem* node = Ancestor(TreeViewWorkflow->currentItem(), wnkActivity)) EditActivity(NodeElement(node), mask);
}

// Edits an existing activity or, with an empty node, creates one. Existing data is fetched fresh
// and passed to the editor as text, so FWorkflow stays unchanged until the service has answered.
// Returns false when the editor was closed without Finish.
bool TFormWorkflowAdministrator::EditActivity(const TXMLNode& activity, int mask) {
  std::string text;
  if (activity) {
    // The activity as the service holds it now, still selected where it was.
    const TXMLNode current = FService.RefreshElement(activity);
    // An empty or foreign answer stops the edit before the editor opens on the wrong data.
    if (!current || current.NodeName() != "qn:workflowactivity") throw EWorkflowError(TranslatedText(SErrorNoWorkflowAnswer));
    CopyAttribute(activity, "selected", current);
    text = current.Xml();
  }
  auto editor = CreateForm<TFormWorkflowActivityEditor>(this);
  editor->SetClock(FClock);
  const std::string projectId = FProject.GetAttribute("internaleventid");
  // Sent before the editor closes, so that a failed send keeps what the user entered.
  TXMLNode savedWorkflow, answer;
  bool triggers = false;
  editor->OnSave = [&] {
    // When the editor also moved other activities, sending this activity alone would lose their
    // times. The whole workflow is sent instead, and the single save below is skipped.
    if (editor->TimesAdjusted()) {
      const TXMLNode saved = FService.SendXmlUpdate(editor->GetWorkflowXML());
      if (!saved || saved.NodeName() != "qn:workflow") throw EWorkflowError(TranslatedText(SErrorNoWorkflowAnswer));
      savedWorkflow = saved;
      return;
    }
    const TXMLNode edited = LoadWorkflowXML(editor->GetActivityXML());
    const std::string key = edited.GetAttribute("workflowactivityid");
    // Reset on each attempt, because OnSave runs again when the user tries once more after a
    // failed send.
    triggers = false;
    if (edited.GetAttribute("modifiedtriggers") == "true") {
      // The editor's own copy of the workflow holds the triggers it changed.
      const TXMLNode workflow = LoadWorkflowXML(editor->GetWorkflowXML());
      for (const TXMLNode& trigger :
           workflow.SelectNodes("qn:triggers/qn:trigger[@workflowactivityid=" + XPathStringLiteral(key) + "]")) {
        // Triggers that are not flagged as changed are left out. The flagged ones are copied into
        // the activity, so one request carries both.
        if (!IsFlagged(trigger)) continue;
        AppendNodeCopy(trigger, SelectOrCreateNode(edited, "qn:triggers", WorkflowNamespaceURI));
        triggers = true;
      }
    }
    answer = FService.SaveActivity(edited.Xml());
  };
  if (!editor->Execute(FProject, FWorkflow, FCatalogue, text, mask)) return false;
  if (savedWorkflow) {
    const TXMLNode edited = LoadWorkflowXML(editor->GetActivityXML());
    // The answer is the complete workflow, so it takes the place of the window's copy and there is
    // nothing to merge.
    FWorkflow = savedWorkflow;
    Rebuild(wnkActivity, "workflowactivityid", edited.GetAttribute("workflowactivityid"));
    return true;
  }
  // The element to replace is looked up by id in the window's current workflow. When there is
  // none, as with a new activity, the answer is appended.
  if (const TXMLNode old = activity ? FindActivity(FWorkflow, activity.GetAttribute("workflowactivityid")) : TXMLNode())
    ReplaceNode(old, answer);
  else
    AppendNodeCopy(answer, FWorkflow);
  // Changed triggers were sent inside the activity, while the tree reads them from the workflow's
  // own list, so the workflow is requested again to bring that list up to date.
  if (triggers) FWorkflow = FService.RequestWorkflow(projectId);
  Rebuild(wnkActivity, "workflowactivityid", answer.GetAttribute("workflowactivityid"));
  return true;
}

void TFormWorkflowAdministrator::AdjustActivityTimes() {
  auto dialog = CreateForm<TFormWorkflowActivityTimes>(this);
  dialog->SetClock(FClock);
  // Sent before the dialog closes, so that a failed send keeps the adjusted times.
  std::string key;
  TXMLNode saved;
  dialog->OnSave = [&] {
    const TXMLNode adjusted = LoadWorkflowXML(dialog->GetWorkflowXML());
    // The dialog marks its selected activity in its own copy. That id is kept, so that the same
    // activity is selected here afterwards.
    const TXMLNode selected = adjusted.SelectSingleNode("qn:workflowactivity[@selected='true']");
    key = selected ? selected.GetAttribute("workflowactivityid") : std::string();
    saved = FService.SaveChangedItems(adjusted, FProject.GetAttribute("internaleventid"));
  };
  if (!dialog->Execute(FProject, FCatalogue, FWorkflow.Xml())) return;
  // An empty answer leaves the window's workflow and selection as they are.
  if (saved) {
    FWorkflow = saved;
    Rebuild(wnkActivity, "workflowactivityid", key);
  }
}

void TFormWorkflowAdministrator::EmailAttendee() {
  // UpdateActionStates does not touch this action, so the right has to be checked here.
  if (!FRights.Email) throw EWorkflowError(TranslatedText(SErrorCannotEmail));
  // Outside an activity this is an empty node, and the message is then prepared without one.
  const TXMLNode activity = NodeElement(Ancestor(TreeViewWorkflow->currentItem(), wnkActivity));
  const TXMLNode email = AttendeesEmail(FProject, activity, LinkParameter(FLinkParameters, "eventattendeeid"),
                                        LinkParameter(FLinkParameters, "email"));
  ShowSendEmailForm(FProject, email, 10);
}

void TFormWorkflowAdministrator::EditUserProperties() {
  if (SelectedKind() != wnkAttendee) return;
  const TXMLNode attendee = SelectedElement();
  // Kept as text, because Initialize below rebuilds the tree and replaces the project, after which
  // the old element is no longer the one shown.
  const std::string userId = attendee.GetAttribute("userid");
  const TXMLNode user = GetAuthorizedUserCopy(CopyWorkflowElement(attendee));
  if (!user) return;
  CopyUserOntoAttendee(user, attendee);
  // The changed user is written onto the attendee first, and then project, rights and workflow are
  // all loaded again. Selecting by userid afterwards brings the user back to the same attendee.
  Initialize(FProjectNode, FMode);
  SelectNode(wnkAttendee, "userid", userId);
}

// ---- Triggers ----------------------------------------------------------------------------------------

void TFormWorkflowAdministrator::DeleteTrigger() {
  if (SelectedKind() != wnkTrigger) return;
  const TXMLNode trigger = SelectedElement();
  if (QuarnelPrompt().MessageDlg(TranslatedText(SPromptDeleteTrigger), TMsgDlgType::mtConfirmation,
                                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) == mrCancel)
    return;
  // Runs before the rebuild, so that the tree is made without the trigger. Rebuild gets no target
  // and selects the Triggers group.
  DeleteTriggerFromCopy(FService, trigger);
  Rebuild();
}

void TFormWorkflowAdministrator::AddTrigger() {
  UpdateActionStates();
  if (!ActionAddTrigger->isEnabled()) return;
  // An empty trigger with just the namespace declaration, without which the qn prefix would not
  // parse. The flag makes EditTrigger append the answer, since this element has no place in the
  // workflow that could be replaced.
  EditTrigger(LoadWorkflowXML(std::string("<qn:trigger xmlns:qn=\"") + WorkflowNamespaceURI + "\" />"), true);
}

void TFormWorkflowAdministrator::EditSelectedTrigger() {
  if (SelectedKind() == wnkTrigger) EditTrigger(SelectedElement(), false);
}

// The wizard edits its own copy; the window's copy takes the service's answer only.
void TFormWorkflowAdministrator::EditTrigger(const TXMLNode& trigger, bool append) {
  // A new trigger has no activity id yet, so the lookup may find no activity for it.
  const TXMLNode activity = FindActivity(FWorkflow, trigger.GetAttribute("workflowactivityid"));
  auto dialog = CreateForm<TFormWorkflowTriggerProperties>();
  if (FClock) dialog->SetClock(FClock);
  TXMLNode answer;
  dialog->OnSave = [&] { answer = FService.SaveTrigger(dialog->GetTriggerXml()); };
  if (!dialog->Execute(FProject, FWorkflow, activity, FCatalogue, trigger.Xml(), false)) return;
  if (append)
    AppendNodeCopy(answer, SelectOrCreateNode(FWorkflow, "qn:triggers", WorkflowNamespaceURI));
  else
    ReplaceNode(trigger, answer);
  // The id is taken from the answer, as the element passed in for a new trigger has none.
  Rebuild(wnkTrigger, "workflowtriggerid", answer.GetAttribute("workflowtriggerid"));
}

// A page's scheduled time: the time dialog on it, then its trigger sent with the changed time.
void TFormWorkflowAdministrator::EditTriggerTime() {
  const TXMLNode time = FindTriggerTime(FWorkflow, LinkParameter(FLinkParameters, "workflowtriggertimeid"));
  // When the time is missing the trigger is empty too, so the single check below covers both.
  const TXMLNode trigger = time ? time.SelectSingleNode("ancestor::qn:trigger") : TXMLNode();
  if (!trigger) throw EWorkflowError(TranslatedText(SErrorExecuteTriggerTimeDoesNotExist));
  const TXMLNode activity = FindActivity(FWorkflow, trigger.GetAttribute("workflowactivityid"));
  const TXMLNode type = FindTriggerType(FCatalogue, trigger.GetAttribute("workflowtriggertypeid"));
  // The dialog's reference is the activity's start for a type whose isactivitystart is "1" and its
  // end otherwise. For an activity from 09:00 to 17:00 that gives 09:00 or 17:00; an unknown type
  // also gives 17:00, and a trigger without an activity gives an empty text.
  const std::string reference =
      activity ? activity.GetAttribute(type && type.GetAttribute("isactivitystart") == "1" ? "starttime" : "endtime")
               : std::string();
  auto dialog = CreateForm<TFormWorkflowScheduleTriggerTime>();
  if (FClock) dialog->SetClock(FClock);
  // Sent before the dialog closes, so that a failed send keeps the typed time.
  TXMLNode answer;
  dialog->OnSave = [&] {
    // Only the copy receives the new time, so a failed send leaves the window's trigger unchanged
    // and the user can try again from the open dialog.
    const TXMLNode copy = CopyWorkflowElement(trigger);
    const TXMLNode inCopy = copy.SelectSingleNode("qn:triggertimes/qn:triggertime[@workflowtriggertimeid=" +
                                                  XPathStringLiteral(time.GetAttribute("workflowtriggertimeid")) + "]");
    ReplaceNode(inCopy, LoadWorkflowXML(dialog->GetTriggerTimeXml()));
    // Marks the copy as changed before it is sent, as the time was replaced directly in the XML
    // and not by the trigger dialog.
    copy.SetAttribute("modified", "true");
    answer = FService.SaveTrigger(copy.Xml());
  };
  if (!dialog->Execute(time.Xml(), reference)) return;
  ReplaceNode(trigger, answer);
  // When a trigger node was selected it is selected again. For another kind the id normally
  // matches nothing, and Rebuild falls back to the selection's group.
  Rebuild(SelectedKind(), "workflowtriggerid", answer.GetAttribute("workflowtriggerid"));
}

// An attendee's status in an activity: the status or its placeholder takes the service's answer.
void TFormWorkflowAdministrator::EditAttendeeStatus(const TXMLNode& activity, const TXMLNode& attendee) {
  if (!activity || !attendee) throw EQuarnelError(TranslateGlobal(SPromptActionNotAvailable));
  const std::string activityId = activity.GetAttribute("workflowactivityid");
  const std::string attendeeId = attendee.GetAttribute("eventattendeeid");
  // Looks for a recorded status only. When there is none, the dialog starts from a new status with
  // the two ids.
  TXMLNode old = activity.SelectSingleNode("qn:attendeestatuses/qn:attendeestatus[@eventattendeeid=" +
                                           XPathStringLiteral(attendeeId) + "]");
  const std::string text = old ? old.Xml() : NewAttendeeStatusXml(activityId, attendeeId);
  // Done after the text is chosen, so a placeholder is not edited as if it were a status but is
  // still replaced by the answer.
  if (!old) old = FindAttendeeStatus(activity, attendee, true);
  auto dialog = CreateForm<TFormWorkflowAttendeeStatus>();
  TXMLNode answer;
  dialog->OnSave = [&] { answer = FService.SaveAttendeeStatus(dialog->GetAttendeeStatusXML()); };
  if (!dialog->Execute(text, FProject, activity)) return;
  // Read before Rebuild, which changes the selection.
  const int kind = SelectedKind();
  const TXMLNode placed =
      old ? ReplaceNode(old, answer)
          : AppendNodeCopy(answer, SelectOrCreateNode(activity, "qn:attendeestatuses", WorkflowNamespaceURI));
  Rebuild();
  // A status is identified by activity and attendee together, and SelectNode compares a single
  // attribute, so the placed element itself is searched for. The kind decides whether the node in
  // the activity's or in the attendee's branch is selected; with another kind selected before,
  // Rebuild's choice stands.
  for (QTreeWidgetItemIterator it(TreeViewWorkflow); *it; ++it)
    if ((kind == wnkActivityStatus || kind == wnkAttendeeActivityStatus) && NodeKind(*it) == kind &&
        SameNode(NodeElement(*it), placed)) {
      for (QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent()) up->setExpanded(true);
      TreeViewWorkflow->setCurrentItem(*it);
      break;
    }
}

// Looks the item up by the id from the link before asking, so an item that is gone gives an error
// that fits the chosen command and no question.
void TFormWorkflowAdministrator::PendingItem(bool execute) {
  const TXMLNode item = FindPendingItem(FWorkflow, LinkParameter(FLinkParameters, "workflowtriggerpendingqueueid"));
  if (!item)
    throw EWorkflowError(
        TranslatedText(execute ? SErrorExecuteTriggerItemDoesNotExist : SErrorCancelTriggerItemDoesNotExist));
  if (!Confirm(TranslatedText(execute ? SPromptExecuteTriggerItem : SPromptCancelTriggerItem).c_str())) return;
  SendPendingItemStatus(FService, item, execute);
  // Pending items have no tree nodes, so showing the page again is enough and the selection stays.
  ShowSelectedView();
}

// Follows the same steps as PendingItem, for a scheduled time of a trigger.
void TFormWorkflowAdministrator::TriggerTime(bool execute) {
  const TXMLNode time = FindTriggerTime(FWorkflow, LinkParameter(FLinkParameters, "workflowtriggertimeid"));
  if (!time)
    throw EWorkflowError(
        TranslatedText(execute ? SErrorExecuteTriggerTimeDoesNotExist : SErrorCancelTriggerTimeDoesNotExist));
  if (!Confirm(TranslatedText(execute ? SPromptExecuteTriggerTime : SPromptCancelTriggerTime).c_str())) return;
  SendTriggerTimeStatus(FService, time, execute);
  ShowSelectedView();
}

// ---- Calendar and navigation ---------------------------------------------------------------------------

void TFormWorkflowAdministrator::CalendarChangeMonth() {
  // The link's number in FTag tells how the calendar is to move.
  MoveCalendarMonth(FWorkflow, FTag);
  ShowSelectedView();
}

void TFormWorkflowAdministrator::CalendarDateProperties() {
  const std::string date = CalendarDay(FWorkflow, FTag);
  // The date's present name is offered for editing; cancelling the prompt leaves it unchanged.
  std::string name = CalendarDateName(FWorkflow, date);
  if (!QuarnelPrompt().InputQuery("Enter Date name", "Enter Date Name:", name)) return;
  NameCalendarDate(FWorkflow, date, name);
  ShowSelectedView();
}

// Climbs as many levels as the link's number says. From a status node with FTag 2, the first step
// reaches the Statuses group and the second the activity. Climbing past the top leaves no item,
// and then the selection stays where it was.
void TFormWorkflowAdministrator::NavigateTreeNodeParent() {
  QTreeWidgetItem* item = TreeViewWorkflow->currentItem();
  for (int level = 0; item && level < FTag; ++level) item = item->parent();
  if (item) TreeViewWorkflow->setCurrentItem(item);
}

// Writes the selected node's XML, indented, to a file, shows it and returns the file's path.
// Without an element the result is empty.
std::string TFormWorkflowAdministrator::ShowXMLExecute() {
  const TXMLNode element = SelectedElement();
  if (!element) return {};
  if (GMSXMLCache) GMSXMLCache->ClearTemplates();
  const std::string text = IndentXMLText(element.Xml());
  // A folder of its own in the temporary folder: no other user can place or read the file.
  const std::string path = MakePrivateTempSubfolder("workflowxml") + "workflow.xml";
  WriteNewPrivateFile(path, text);
  ShowMessage(text);
  return path;
}

// ---- Refresh and templates -----------------------------------------------------------------------------

void TFormWorkflowAdministrator::ActionRefreshExecute() {
  // F5 may arrive while a request is still waiting for its answer; a second one is not started
  // then.
  if (FService.Busy()) return;
  Run([this] {
    const int kind = SelectedKind();
    const TXMLNode element = SelectedElement();
    std::string attribute;
    // The keys go from the narrowest to the widest. A note with workflowactivitynoteid 9 and
    // workflowactivityid 4 is remembered by 9; if the activity's id came first, each note of
    // activity 4 would match and the first one would be selected.
    for (const char* key : {"workflowactivitynoteid", "workflowtriggerid", "workflowactivityid", "eventattendeeid"})
      if (element && element.HasAttribute(key)) {
        attribute = key;
        break;
      }
    const std::string value = attribute.empty() ? std::string() : element.GetAttribute(attribute);
    QTreeWidgetItem* item = TreeViewWorkflow->currentItem();
    // Where possible just the selected part is fetched, and the tree outside the affected branches
    // stays as it is. The page and the states are refreshed by hand, because RefreshNode blocks
    // the tree's signals.
    if (RefreshNode(item)) {
      if (QTreeWidgetItem* current = TreeViewWorkflow->currentItem()) current->setExpanded(true);
      ShowSelectedView();
      UpdateActionStates();
      return;
    }
    // The root and the groups over the whole workflow: all of it anew.
    LoadProject();
    // Comes after LoadProject, whose answer supplies the id for this request.
    FWorkflow = FService.RequestWorkflow(FProject.GetAttribute("internaleventid"));
    Rebuild(kind, attribute, value);
  });
}

// Fetches a single trigger or activity again and updates its nodes in place. Returns false for a
// node that belongs to neither, and the caller then loads everything.
bool TFormWorkflowAdministrator::RefreshNode(QTreeWidgetItem* item) {
  const int kind = NodeKind(item);
  if (kind == wnkTrigger) {
    const TXMLNode old = NodeElement(item);
    const TXMLNode answer = FService.RefreshElement(old);
    const TXMLNode placed = ReplaceNode(old, answer);
    // The tree is not rebuilt here, so the item's slot has to be pointed at the new element;
    // otherwise later commands would work on the element that was taken out.
    FNodeElements[static_cast<std::size_t>(item->data(0, ElementRole).toInt())] = placed;
    item->setText(0, Q(TriggerCaption(placed, FCatalogue)));
    return true;
  }
  // An activity owns its statuses and notes; an attendee's status in one activity is the activity's.
  QTreeWidgetItem* node = Ancestor(item, wnkActivity);
  // This node sits under an attendee and has no activity above it, so the activity's node is
  // searched for by the id the status carries.
  if (kind == wnkAttendeeActivityStatus) {
    const std::string key = NodeElement(item).GetAttribute("workflowactivityid");
    node = nullptr;
    for (QTreeWidgetItemIterator it(TreeViewWorkflow); *it && !node; ++it)
      if (NodeKind(*it) == wnkActivity && NodeElement(*it).GetAttribute("workflowactivityid") == key) node = *it;
  }
  if (!node) return false;
  const TXMLNode old = NodeElement(node);
  const TXMLNode answer = FService.RefreshElement(old);
  const TXMLNode activity = ReplaceNode(old, answer);
  FNodeElements[static_cast<std::size_t>(node->data(0, ElementRole).toInt())] = activity;
  node->setText(0, Q(activity.GetAttribute("name")));
  const std::vector<TXMLNode> attendees = ProjectAttendees(FProject);
  // Removing and selecting items below would otherwise render pages in the middle of the rebuild.
  const QSignalBlocker block(TreeViewWorkflow);
  // The selection and the open branches under a rebuilt node are found again by their places.
  const auto rebuild = [this](QTreeWidgetItem* parent, const std::function<void()>& add) {
    std::vector<int> selected;
    // Builds the path of child positions from parent down to the selection. The third note in an
    // activity's second group gives {1, 2}. When the selection lies outside parent, the walk goes
    // on to the top-level item, which puts -1 in front.
    for (QTreeWidgetItem* up = TreeViewWorkflow->currentItem(); up && up != parent; up = up->parent())
      selected.insert(selected.begin(), up->parent() ? up->parent()->indexOfChild(up) : -1);
    // False as well when parent itself is selected: the path is then empty, and the selection
    // needs no rescue.
    const bool under = !selected.empty() && selected.front() >= 0 && Ancestor(TreeViewWorkflow->currentItem(), NodeKind(parent)) == parent;
    std::vector<std::vector<int>> open;
    // Records the expanded nodes from the top down. The path is passed by value, so each level
    // works on its own copy.
    const std::function<void(QTreeWidgetItem*, std::vector<int>)> collect = [&](QTreeWidgetItem* at, std::vector<int> path) {
      for (int i = 0; i < at->childCount(); ++i) {
        path.push_back(i);
        if (at->child(i)->isExpanded()) open.push_back(path);
        collect(at->child(i), path);
        path.pop_back();
      }
    };
    collect(parent, {});
    // Moves the selection off the children before they are deleted.
    if (under) TreeViewWorkflow->setCurrentItem(parent);
    qDeleteAll(parent->takeChildren());
    // Adds the new nodes with new slots at the end of FNodeElements. The slots of the deleted
    // nodes stay unused until the next BuildTree, so the indexes of all other items remain valid.
    add();
    const auto at = [parent](const std::vector<int>& path) {
      QTreeWidgetItem* item = parent;
      // A position that no longer exists, for example after a note was deleted elsewhere, gives
      // null. That branch is then not opened, or the selection stays on parent.
      for (int i : path) item = item && i >= 0 && i < item->childCount() ? item->child(i) : nullptr;
      return item;
    };
    for (const std::vector<int>& path : open)
      if (QTreeWidgetItem* item = at(path)) item->setExpanded(true);
    if (under)
      if (QTreeWidgetItem* item = at(selected)) TreeViewWorkflow->setCurrentItem(item);
  };
  rebuild(node, [&] { AddActivityChildNodes(node, activity, attendees); });
  // The attendees' statuses name the activity's status elements, which were replaced.
  if (QTreeWidgetItem* people = GroupNode(wnkAttendees)) rebuild(people, [&] { AddAttendeeNodes(people, attendees); });
  return true;
}

// The dialog supplies the template's own data and the window's current workflow is stored under
// it. Nothing in the window changes.
void TFormWorkflowAdministrator::ActionSaveTemplateAsExecute() {
  UpdateActionStates();
  if (!ActionSaveTemplateAs->isEnabled()) return;
  Run([this] {
    auto dialog = CreateForm<TFormWorkflowTemplateSelect>(FService);
    if (!dialog->Execute(TWorkflowTemplateMode::Save)) return;
    SaveAsTemplate(FService, LoadWorkflowXML(dialog->GetTemplateXml()), FWorkflow);
  });
}

// The chosen template is fetched, applied to the workflow for this project and the present time,
// and the result is saved. The tree is replaced only when the service answers with a workflow.
void TFormWorkflowAdministrator::ActionOpenFromTemplateExecute() {
  UpdateActionStates();
  if (!ActionOpenFromTemplate->isEnabled()) return;
  Run([this] {
    auto dialog = CreateForm<TFormWorkflowTemplateSelect>(FService);
    if (!dialog->Execute(TWorkflowTemplateMode::Open)) return;
    const std::string chosen = dialog->GetTemplateXml();
    if (chosen.empty()) return;
    const TXMLNode answer = FService.LoadTemplate(chosen);
    const std::string projectId = FProject.GetAttribute("internaleventid");
    const TXMLNode t = ApplyTemplate(answer, FWorkflow, projectId, FClock ? FClock() : NowUTC());
    // LoadWorkflow and not Rebuild, since after a template the old selection may have no
    // counterpart; the window starts again at the root.
    if (const TXMLNode saved = FService.SaveChangedItems(t, projectId)) LoadWorkflow(saved);
  });
}
