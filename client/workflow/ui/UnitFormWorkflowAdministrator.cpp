#include "client/workflow/ui/UnitFormWorkflowAdministrator.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "GLOBAL/GlobalFastStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/workflow/UnitWorkflowNotes.h"
#include "client/workflow/UnitWorkflowTemplates.h"
#include "client/workflow/UnitWorkflowViewData.h"
#include "client/workflow/ui/UnitFormWorkflowNote.h"
#include "client/workflow/ui/UnitFormWorkflowTemplateSelect.h"
#include "platform/browser/BrowserUrls.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

constexpr int KindRole = Qt::UserRole + 1;
constexpr int ElementRole = Qt::UserRole + 2;

const char* const SCaptionForm = "_CCaptionForm|Project Management -- Project #%s: %s";

// A multi-line attribute text as HTML lines.
std::string HtmlLines(const std::string& brText) {
  return FastStringReplace(HtmlEscape(BrTextToText(brText)), "\r\n", "<br/>", true);
}

std::string Row(const std::string& label, const std::string& value) {
  return "<tr><td><b>" + HtmlEscape(label) + "</b></td><td>" + value + "</td></tr>";
}

}  // namespace

TFormWorkflowAdministrator::TFormWorkflowAdministrator(TQuarnelServer& server, QWidget* owner)
    : TQuarnelForm(owner), FService(server) {
  SetName("FormWorkflowAdministrator");
  SetCaption("Project Management");
  SetPosition(TPosition::poScreenCenter);
  resize(1000, 680);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  MainMenu = new QMenuBar(this);
  MainMenu->setObjectName("MainMenu");
  layout->setMenuBar(MainMenu);
  const auto add = [this](QMenu* menu, const char* name, const char* caption, QKeySequence key,
                          void (TFormWorkflowAdministrator::*command)()) {
    auto* action = new QAction(Q(caption), this);
    action->setObjectName(name);
    if (!key.isEmpty()) action->setShortcut(key);
    connect(action, &QAction::triggered, this, [this, command] { (this->*command)(); });
    menu->addAction(action);
    addAction(action);
    return action;
  };
  QMenu* file = MainMenu->addMenu(Q("&File"));
  ActionOpenFromTemplate = add(file, "ActionOpenFromTemplate", "&Open From Template...", QKeySequence(Qt::CTRL | Qt::Key_O),
                               &TFormWorkflowAdministrator::ActionOpenFromTemplateExecute);
  ActionSaveTemplateAs = add(file, "ActionSaveTemplateAs", "Save Template As...", QKeySequence(),
                             &TFormWorkflowAdministrator::ActionSaveTemplateAsExecute);
  file->addSeparator();
  ActionClose = new QAction(Q("Close"), this);
  ActionClose->setObjectName("ActionClose");
  ActionClose->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
  connect(ActionClose, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });
  file->addAction(ActionClose);
  QMenu* edit = MainMenu->addMenu(Q("&Edit"));
  ActionEditProperties = add(edit, "ActionEditProperties", "&Edit Properties...", QKeySequence(Qt::ALT | Qt::Key_Return),
                             &TFormWorkflowAdministrator::ActionEditPropertiesExecute);
  ActionAddWorkflowNote = add(edit, "ActionAddWorkflowNote", "Add &Note...", QKeySequence(),
                              &TFormWorkflowAdministrator::ActionAddWorkflowNoteExecute);
  ActionDeleteWorkflowNote = add(edit, "ActionDeleteWorkflowNote", "De&lete Note", QKeySequence(),
                                 &TFormWorkflowAdministrator::ActionDeleteWorkflowNoteExecute);
  QMenu* view = MainMenu->addMenu(Q("&View"));
  ActionRefresh = add(view, "ActionRefresh", "&Refresh", QKeySequence(Qt::Key_F5),
                      &TFormWorkflowAdministrator::ActionRefreshExecute);

  auto* splitter = new QSplitter(this);
  splitter->setObjectName("Splitter");
  TreeViewWorkflow = new QTreeWidget(splitter);
  TreeViewWorkflow->setObjectName("TreeViewWorkflow");
  TreeViewWorkflow->setHeaderLabel(Q("Project Management"));
  TreeViewWorkflow->setContextMenuPolicy(Qt::CustomContextMenu);
  BrowserView = new QTextBrowser(splitter);
  BrowserView->setObjectName("BrowserView");
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 2);
  splitter->setSizes({320, 680});
  layout->addWidget(splitter, 1);

  connect(TreeViewWorkflow, &QTreeWidget::currentItemChanged, this, [this] {
    ShowSelectedView();
    UpdateActionStates();
  });
  connect(TreeViewWorkflow, &QTreeWidget::itemDoubleClicked, this, [this] { ActionEditPropertiesExecute(); });
  connect(TreeViewWorkflow, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (QTreeWidgetItem* item = TreeViewWorkflow->itemAt(at)) TreeViewWorkflow->setCurrentItem(item);
    UpdateActionStates();
    QMenu menu(this);
    for (QAction* action : {ActionEditProperties, ActionAddWorkflowNote, ActionDeleteWorkflowNote})
      menu.addAction(action);
    menu.addSeparator();
    for (QAction* action : {ActionOpenFromTemplate, ActionSaveTemplateAs}) menu.addAction(action);
    menu.exec(TreeViewWorkflow->viewport()->mapToGlobal(at));
  });
  UpdateActionStates();
}

void TFormWorkflowAdministrator::Run(const std::function<void()>& command) {
  try {
    command();
  } catch (const EQuarnelError& error) {
    QuarnelPrompt().MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
}

void TFormWorkflowAdministrator::Initialize(const TXMLNode& projectNode) {
  FProject = FService.RequestProject(CopyWorkflowElement(projectNode));
  SetCaption(Format(TranslatedText(SCaptionForm), {FProject.GetAttribute("eventid"), FProject.GetAttribute("name")}));
  FCanEdit = CanEditWorkflow(FProject);
  FCatalogue = LoadTriggerTypeCatalogue(GDataFolder + WorkflowCatalogueFile, FService.Server().Subdomain());
  LoadWorkflow(FService.RequestWorkflow(FProject.GetAttribute("internaleventid")));
}

void TFormWorkflowAdministrator::Execute(const TXMLNode& projectNode) {
  Initialize(projectNode);
  setWindowState(windowState() | Qt::WindowMaximized);
  ShowModal();
}

void TFormWorkflowAdministrator::LoadWorkflow(const TXMLNode& workflow) {
  FWorkflow = workflow;
  BuildTree();
  ShowSelectedView();
  UpdateActionStates();
}

QTreeWidgetItem* TFormWorkflowAdministrator::AddNode(QTreeWidgetItem* parent, int kind, const TXMLNode& element,
                                                     const std::string& caption) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeViewWorkflow);
  item->setText(0, Q(caption));
  item->setData(0, KindRole, kind);
  item->setData(0, ElementRole, static_cast<int>(FNodeElements.size()));
  FNodeElements.push_back(element);
  return item;
}

void TFormWorkflowAdministrator::BuildTree() {
  const QSignalBlocker block(TreeViewWorkflow);
  TreeViewWorkflow->clear();
  FNodeElements.clear();
  QTreeWidgetItem* root = AddNode(nullptr, wnkRoot, FWorkflow, TranslatedText("_CCaptionWorkflow|Project Management"));
  QTreeWidgetItem* activities = AddNode(root, wnkActivities, FWorkflow, TranslatedText("_CCaptionActivities|Activities"));
  const std::vector<TXMLNode> attendees = ProjectAttendees(FProject);
  for (const TXMLNode& activity : WorkflowActivities(FWorkflow)) {
    QTreeWidgetItem* node = AddNode(activities, wnkActivity, activity, activity.GetAttribute("name"));
    QTreeWidgetItem* statuses = AddNode(node, wnkActivityStatuses,
                                        SelectOrCreateNode(activity, "qn:attendeestatuses", WorkflowNamespaceURI),
                                        TranslatedText("_CCaptionActivityStatuses|Statuses"));
    for (const TXMLNode& attendee : attendees)
      if (const TXMLNode status = FindAttendeeStatus(activity, attendee, true))
        AddNode(statuses, wnkActivityStatus, status, GetUserDisplayName(attendee));
    QTreeWidgetItem* notes = AddNode(node, wnkActivityNotes,
                                     SelectOrCreateNode(activity, "qn:workflownotes", WorkflowNamespaceURI),
                                     TranslatedText("_CCaptionActivityNotes|Notes"));
    for (const TXMLNode& note : ActivityNotes(activity))
      AddNode(notes, wnkActivityNote, note, LocalDateTimeCaption(note.GetAttribute("notedatetime")));
  }
  QTreeWidgetItem* people = AddNode(root, wnkAttendees, FWorkflow, TranslatedText("_CCaptionAttendees|Attendees"));
  for (const TXMLNode& attendee : attendees) {
    QTreeWidgetItem* node = AddNode(people, wnkAttendee, attendee, GetUserDisplayName(attendee));
    QTreeWidgetItem* notes = AddNode(node, wnkAttendeeNotes, attendee, TranslatedText("_CCaptionAttendeeNotes|Notes"));
    for (const TXMLNode& note : AttendeeNotes(FWorkflow, attendee.GetAttribute("eventattendeeid")))
      AddNode(notes, wnkAttendeeNote, note, LocalDateTimeCaption(note.GetAttribute("notedatetime")));
  }
  TreeViewWorkflow->setCurrentItem(root);
  root->setExpanded(true);
  activities->setExpanded(true);
  people->setExpanded(true);
}

TXMLNode TFormWorkflowAdministrator::NodeElement(QTreeWidgetItem* item) const {
  if (!item) return {};
  const int index = item->data(0, ElementRole).toInt();
  return index >= 0 && index < static_cast<int>(FNodeElements.size()) ? FNodeElements[static_cast<std::size_t>(index)]
                                                                       : TXMLNode();
}

int TFormWorkflowAdministrator::NodeKind(QTreeWidgetItem* item) const {
  return item ? item->data(0, KindRole).toInt() : -1;
}

QTreeWidgetItem* TFormWorkflowAdministrator::Ancestor(QTreeWidgetItem* item, int kind) const {
  for (; item; item = item->parent())
    if (NodeKind(item) == kind) return item;
  return nullptr;
}

int TFormWorkflowAdministrator::SelectedKind() const { return NodeKind(TreeViewWorkflow->currentItem()); }
TXMLNode TFormWorkflowAdministrator::SelectedElement() const { return NodeElement(TreeViewWorkflow->currentItem()); }

bool TFormWorkflowAdministrator::SelectNode(int kind, const std::string& attribute, const std::string& value) {
  for (QTreeWidgetItemIterator it(TreeViewWorkflow); *it; ++it) {
    if (NodeKind(*it) != kind || NodeElement(*it).GetAttribute(attribute) != value) continue;
    for (QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent()) up->setExpanded(true);
    TreeViewWorkflow->setCurrentItem(*it);
    return true;
  }
  return false;
}

void TFormWorkflowAdministrator::UpdateActionStates() {
  QTreeWidgetItem* item = TreeViewWorkflow->currentItem();
  const int kind = NodeKind(item);
  const bool inBranch = Ancestor(item, wnkActivity) || Ancestor(item, wnkAttendee);
  const bool note = kind == wnkActivityNote || kind == wnkAttendeeNote;
  for (QAction* action : {ActionOpenFromTemplate, ActionSaveTemplateAs}) action->setEnabled(FCanEdit && FWorkflow);
  ActionAddWorkflowNote->setEnabled(FCanEdit && inBranch);
  ActionDeleteWorkflowNote->setEnabled(FCanEdit && note);
  ActionEditProperties->setEnabled(FCanEdit && note);
}

void TFormWorkflowAdministrator::ShowSelectedView() {
  if (!FWorkflow) {
    BrowserView->clear();
    return;
  }
  ComputeViewData(FWorkflow, FProject, FCatalogue, FClock ? FClock() : NowUTC());
  QTreeWidgetItem* item = TreeViewWorkflow->currentItem();
  const TXMLNode element = NodeElement(item);
  const int kind = NodeKind(item);
  std::string html = "<h3>" + HtmlEscape(item ? item->text(0).toStdString() : std::string()) + "</h3><table cellspacing=\"4\">";
  const auto activityRows = [&html](const TXMLNode& activity) {
    html += Row("Start", HtmlEscape(LocalDateTimeCaption(activity.GetAttribute("starttime"))));
    html += Row("End", HtmlEscape(LocalDateTimeCaption(activity.GetAttribute("endtime"))));
    const std::string completion = activity.GetAttribute("completiontime");
    html += Row("Status", completion.empty() ? std::string("Incomplete")
                                             : "Complete (" + HtmlEscape(LocalDateTimeCaption(completion)) + ")");
    if (!activity.GetAttribute("description").empty()) html += Row("Description", HtmlLines(activity.GetAttribute("description")));
  };
  switch (kind) {
    case wnkRoot:
    case wnkActivities:
      for (const TXMLNode& activity : WorkflowActivities(FWorkflow))
        html += Row(activity.GetAttribute("name"),
                    HtmlEscape(LocalDateTimeCaption(activity.GetAttribute("starttime")) + " - " +
                         LocalDateTimeCaption(activity.GetAttribute("endtime"))) +
                        (activity.HasAttribute("completiontime") ? " (complete)" : ""));
      break;
    case wnkActivity:
    case wnkActivityStatuses:
    case wnkActivityNotes:
      activityRows(NodeElement(Ancestor(item, wnkActivity)));
      break;
    case wnkActivityStatus: {
      const TXMLNode activity = NodeElement(Ancestor(item, wnkActivity));
      const std::string statusId = element.GetAttribute("workflowactivitystatusid");
      const TXMLNode status =
          statusId.empty() ? TXMLNode()
                           : activity.SelectSingleNode("qn:statuses/qn:status[@workflowactivitystatusid=" +
                                                       XPathStringLiteral(statusId) + "]");
      html += Row("Status", HtmlEscape(status ? status.GetAttribute("name") : std::string("(no status)")));
      if (!element.GetAttribute("statusdatetime").empty())
        html += Row("Set", HtmlEscape(LocalDateTimeCaption(element.GetAttribute("statusdatetime"))));
      if (!element.GetAttribute("notes").empty()) html += Row("Notes", HtmlLines(element.GetAttribute("notes")));
      break;
    }
    case wnkActivityNote:
    case wnkAttendeeNote:
      html += Row("Written", HtmlEscape(LocalDateTimeCaption(element.GetAttribute("notedatetime"))));
      html += Row("Note", HtmlLines(element.GetAttribute("notes")));
      break;
    case wnkAttendees:
      for (const TXMLNode& attendee : ProjectAttendees(FProject))
        html += Row(GetUserDisplayName(attendee), HtmlEscape(attendee.GetAttribute("email")));
      break;
    case wnkAttendee:
    case wnkAttendeeNotes: {
      const TXMLNode attendee = NodeElement(Ancestor(item, wnkAttendee));
      html += Row("E-mail", HtmlEscape(attendee.GetAttribute("email")));
      html += Row("Notes", IntToStr(static_cast<int>(AttendeeNotes(FWorkflow, attendee.GetAttribute("eventattendeeid")).size())));
      break;
    }
    default:
      break;
  }
  BrowserView->setHtml(Q(html + "</table>"));
}

void TFormWorkflowAdministrator::EditNote(const TXMLNode& note) {
  auto dialog = CreateForm<TFormWorkflowNote>();
  if (!dialog->Execute(note ? note.Xml() : std::string(), FProject, FWorkflow)) return;
  const TXMLNode answer = FService.SaveNote(dialog->GetNoteXml());
  const TXMLNode placed = PlaceSavedNote(FWorkflow, note, answer);
  BuildTree();
  const int kind = placed.GetAttribute("workflowactivityid").empty() ? wnkAttendeeNote : wnkActivityNote;
  if (!SelectNode(kind, "workflowactivitynoteid", placed.GetAttribute("workflowactivitynoteid"))) ShowSelectedView();
  UpdateActionStates();
}

void TFormWorkflowAdministrator::ActionAddWorkflowNoteExecute() {
  UpdateActionStates();
  if (!ActionAddWorkflowNote->isEnabled()) return;
  Run([this] {
    QTreeWidgetItem* item = TreeViewWorkflow->currentItem();
    std::string activityId, attendeeId;
    if (NodeKind(item) == wnkActivityStatus) {
      activityId = SelectedElement().GetAttribute("workflowactivityid");
      if (activityId.empty()) activityId = NodeElement(Ancestor(item, wnkActivity)).GetAttribute("workflowactivityid");
      attendeeId = SelectedElement().GetAttribute("eventattendeeid");
    } else if (QTreeWidgetItem* activity = Ancestor(item, wnkActivity)) {
      activityId = NodeElement(activity).GetAttribute("workflowactivityid");
    } else if (QTreeWidgetItem* attendee = Ancestor(item, wnkAttendee)) {
      attendeeId = NodeElement(attendee).GetAttribute("eventattendeeid");
    } else {
      return;
    }
    EditNote(LoadWorkflowXML(NewNoteXml(activityId, attendeeId)));
  });
}

void TFormWorkflowAdministrator::ActionEditPropertiesExecute() {
  UpdateActionStates();
  if (!ActionEditProperties->isEnabled()) return;
  Run([this] { EditNote(SelectedElement()); });
}

void TFormWorkflowAdministrator::ActionDeleteWorkflowNoteExecute() {
  UpdateActionStates();
  if (!ActionDeleteWorkflowNote->isEnabled()) return;
  Run([this] {
    const TXMLNode note = SelectedElement();
    if (QuarnelPrompt().MessageDlg(TranslatedText(SPromptDeleteNote), TMsgDlgType::mtConfirmation,
                                   TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) == mrCancel)
      return;
    FService.DeleteNote(note);
    note.Detach();
    BuildTree();
    ShowSelectedView();
    UpdateActionStates();
  });
}

void TFormWorkflowAdministrator::ActionRefreshExecute() {
  Run([this] {
    FProject = FService.RequestProject(FProject);
    LoadWorkflow(FService.RequestWorkflow(FProject.GetAttribute("internaleventid")));
  });
}

void TFormWorkflowAdministrator::ActionSaveTemplateAsExecute() {
  UpdateActionStates();
  if (!ActionSaveTemplateAs->isEnabled()) return;
  Run([this] {
    auto dialog = CreateForm<TFormWorkflowTemplateSelect>(FService);
    if (!dialog->Execute(TWorkflowTemplateMode::Save)) return;
    SaveAsTemplate(FService, LoadWorkflowXML(dialog->GetTemplateXml()), FWorkflow);
  });
}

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
    if (const TXMLNode saved = FService.SaveChangedItems(t, projectId)) LoadWorkflow(saved);
  });
}
