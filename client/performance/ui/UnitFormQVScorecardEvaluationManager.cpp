/*
 * Lists the evaluators of one session and turns toolbar, popup menu and shortcut actions into
 * calls on a model that Load builds. Each row carries its attendee pointer and takes its texts
 * from the model, so a change goes to the model first and the rows are then redrawn from it.
 * Actions and header clicks pass through Run, which turns exceptions into a message box. Load has
 * to come before the status, edit and sort methods, because they work through the model it
 * creates. Execute loads, shows the window modally and returns the model's own record of changes.
 */
#include "client/performance/ui/UnitFormQVScorecardEvaluationManager.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/performance/UnitScorecardPermissions.h"
#include "client/performance/ui/UnitFormQVScorecardEvaluationEditor.h"
#include "client/performance/ui/UnitScorecardWindowParts.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"

namespace {

constexpr int EvaluatorRole = Qt::UserRole + 1;

// Column 0 stores the attendee as an untyped pointer, so the cast holds only for rows filled by
// FillList or SortBy. A null item, or one without this data, gives nullptr. The row does not own
// the attendee.
TQVScorecardAttendee* AttendeeOfItem(const QTreeWidgetItem* item) {
  return item ? static_cast<TQVScorecardAttendee*>(item->data(0, EvaluatorRole).value<void*>()) : nullptr;
}

}  // namespace

TFormQVScorecardEvaluationManager::TFormQVScorecardEvaluationManager(QWidget* owner, TQVPermissionRoles* roles)
    : TQuarnelForm(owner), FRoles(roles) {
  SetName("FormQVScorecardEvaluationManager");
  SetCaption("Manage Evaluations");
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  AddScorecardHeader(this, layout, "Manage Evaluations",
                     "Select an evaluator, then select Status to change their submission status, Edit to modify their "
                     "evaluation, or View to see a read-only version of their evaluation.");
  // The form is the parent of each action and also has it added as a widget action, which lets a
  // shortcut work without the toolbar having focus. An empty run leaves the action unconnected, as
  // with ActionStatus, which only opens its menu.
  const auto action = [this](const char* name, const char* caption, QKeySequence key, std::function<void()> run) {
    auto* item = new QAction(QString::fromUtf8(caption), this);
    item->setObjectName(name);
    if (!key.isEmpty()) {
      item->setShortcut(key);
      item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    // run is copied into the connection because it is called long after this constructor has
    // returned.
    if (run) connect(item, &QAction::triggered, this, [this, run] { Run(run); });
    addAction(item);
    return item;
  };
  ActionStatus = action("ActionStatus", "&Status", {}, nullptr);
  ActionStatusNotSubmitted = action("ActionStatusNotSubmitted", "&Not Submitted", {}, [this] { SetStatus(false); });
  ActionStatusSubmitted = action("ActionStatusSubmitted", "Su&bmitted", {}, [this] { SetStatus(true); });
  auto* statusMenu = new QMenu(this);
  statusMenu->addAction(ActionStatusNotSubmitted);
  statusMenu->addAction(ActionStatusSubmitted);
  ActionStatus->setMenu(statusMenu);
  ActionEdit = action("ActionEdit", "&Edit", QKeySequence(Qt::ALT | Qt::Key_Return), [this] { EditEvaluation(true); });
  ActionView = action("ActionView", "&View", {}, [this] { EditEvaluation(false); });
  ActionHelp = action("ActionHelp", "&Help", QKeySequence(Qt::Key_F1), [] { ShowHelpTopic(EvaluationManagerHelpContext); });
  ActionClose = action("ActionClose", "Close", {}, [this] { Close(); });
  Toolbar = new QToolBar(this);
  Toolbar->setObjectName("Toolbar");
  Toolbar->setMovable(false);
  Toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto* popup = new QMenu(this);
  // The null entry stands for a separator. Toolbar and popup menu are filled from this one list,
  // so both keep the same order.
  for (QAction* item : {ActionStatus, ActionEdit, ActionView, static_cast<QAction*>(nullptr), ActionHelp, ActionClose}) {
    if (!item) {
      Toolbar->addSeparator();
      popup->addSeparator();
      continue;
    }
    Toolbar->addAction(item);
    popup->addAction(item);
  }
  // Without InstantPopup a plain click would trigger ActionStatus, which has no handler, and the
  // menu would open only after a long press.
  if (auto* button = qobject_cast<QToolButton*>(Toolbar->widgetForAction(ActionStatus)))
    button->setPopupMode(QToolButton::InstantPopup);
  layout->addWidget(Toolbar);
  ListView = NewScorecardList(this, "ListView",
                              {{"Evaluator", 150},
                               {"Company", 150},
                               {"Status", 100},
                               {"Last Saved", 150},
                               {"Last Submitted", 150}},
                              false);
  ListView->setContextMenuPolicy(Qt::CustomContextMenu);
  // The position arrives in viewport coordinates, because the list is a scroll area; mapping it
  // from the list itself would shift the menu by the header height.
  connect(ListView, &QWidget::customContextMenuRequested, this,
          [this, popup](const QPoint& point) { popup->popup(ListView->viewport()->mapToGlobal(point)); });
  connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  // A click on the current sort column reverses the direction, and a click on another column
  // starts ascending. The fields start as column 0 ascending, so a first click on column 0 sorts
  // descending, while a first click on column 2 sorts ascending.
  connect(ListView->header(), &QHeaderView::sectionClicked, this,
          [this](int column) { Run([this, column] { SortBy(column, column == FSortColumn ? !FAscending : true); }); });
  auto* listBox = new QVBoxLayout();
  listBox->setContentsMargins(8, 4, 8, 8);
  listBox->addWidget(ListView);
  layout->addLayout(listBox, 1);
  resize(780, 400);
}

TFormQVScorecardEvaluationManager::~TFormQVScorecardEvaluationManager() = default;

// Exceptions must not travel through Qt's signal delivery, so they end here. EAbort ends the
// command without a message.
void TFormQVScorecardEvaluationManager::Run(const std::function<void()>& command) {
  try {
    command();
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
}

// Only the addresses of the session, scorecard and definitions are kept, so the caller's objects
// have to outlive the use of this form. A second call replaces the model and refills the list.
void TFormQVScorecardEvaluationManager::Load(TQVScorecardSession& session, TQVScorecard& scorecard,
                                             TQVSchemaFieldDefinitions* definitions) {
  FSession = &session;
  FScorecard = &scorecard;
  FDefinitions = definitions;
  // Without permission roles the first callback returns false for each permission the model asks
  // about.
  FModel = std::make_unique<TScorecardEvaluationManagerModel>(
      session, scorecard,
      [this](TQVScorecardAttendee& attendee, int permission) {
        return FRoles && HasScorecardAttendeePermission(attendee, permission, *FRoles);
      },
      [this](const char* literal) { return TranslatedText(literal); });
  FillList();
  UpdateActions();
}

// The result does not depend on how the window was closed: a status changed before Close still
// counts.
bool TFormQVScorecardEvaluationManager::Execute(TQVScorecardSession& session, TQVScorecard& scorecard,
                                                TQVSchemaFieldDefinitions* definitions) {
  Load(session, scorecard, definitions);
  ShowModal();
  return FModel->Modified();
}

void TFormQVScorecardEvaluationManager::FillList() {
  ListView->clear();
  for (TQVScorecardAttendee* attendee : FModel->Rows()) {
    auto* item = new QTreeWidgetItem(ListView);
    // Has to precede RefreshRow, which finds the attendee through this data.
    item->setData(0, EvaluatorRole, QVariant::fromValue<void*>(attendee));
    RefreshRow(item);
  }
  GrowColumnsToContents(ListView);
}

// Text i goes to column i, so the order of RowTexts has to match the columns set up in the
// constructor; index 2 lands under Status. The attendee is dereferenced unchecked, so the item
// must already carry one.
void TFormQVScorecardEvaluationManager::RefreshRow(QTreeWidgetItem* item) {
  const std::vector<std::string> texts = FModel->RowTexts(*AttendeeOfItem(item));
  for (size_t i = 0; i < texts.size(); ++i) item->setText(static_cast<int>(i), QString::fromStdString(texts[i]));
}

// Gives nullptr unless exactly one row is selected, so callers treat no selection and several rows
// alike.
TQVScorecardAttendee* TFormQVScorecardEvaluationManager::SelectedAttendee() const {
  const QList<QTreeWidgetItem*> selected = ListView->selectedItems();
  return selected.size() == 1 ? AttendeeOfItem(selected.front()) : nullptr;
}

std::vector<TQVScorecardAttendee*> TFormQVScorecardEvaluationManager::RowAttendees() const {
  std::vector<TQVScorecardAttendee*> rows;
  for (int i = 0; i < ListView->topLevelItemCount(); ++i) rows.push_back(AttendeeOfItem(ListView->topLevelItem(i)));
  return rows;
}

// A row outside the list, such as -1, clears the selection and selects nothing.
void TFormQVScorecardEvaluationManager::SelectRow(int row) {
  ListView->clearSelection();
  if (QTreeWidgetItem* item = ListView->topLevelItem(row)) {
    item->setSelected(true);
    ListView->setCurrentItem(item);
  }
}

// The row order and the selection are read from the list items, so both have to be taken before
// clear deletes those items. The model orders the pointers, and new rows are then built in that
// order.
void TFormQVScorecardEvaluationManager::SortBy(int column, bool ascending) {
  std::vector<TQVScorecardAttendee*> rows = RowAttendees();
  TQVScorecardAttendee* selected = SelectedAttendee();
  FModel->Sort(rows, column, ascending);
  FSortColumn = column;
  FAscending = ascending;
  // Keeps the clearing and reselecting below from each running UpdateActions; the call at the end
  // does it once.
  const QSignalBlocker blocker(ListView);
  ListView->clear();
  for (TQVScorecardAttendee* attendee : rows) {
    auto* item = new QTreeWidgetItem(ListView);
    item->setData(0, EvaluatorRole, QVariant::fromValue<void*>(attendee));
    RefreshRow(item);
    if (attendee == selected) item->setSelected(true);
  }
  ListView->header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  UpdateActions();
}

void TFormQVScorecardEvaluationManager::UpdateActions() {
  const bool one = SelectedAttendee() != nullptr;
  for (QAction* item : {ActionStatus, ActionStatusNotSubmitted, ActionStatusSubmitted, ActionEdit, ActionView})
    item->setEnabled(one);
}

// The row is redrawn only when the model reports a change. Taking the first selected item is valid
// because SelectedAttendee has already required exactly one. Callers other than the actions must
// handle the exception themselves.
void TFormQVScorecardEvaluationManager::SetStatus(bool submitted) {
  TQVScorecardAttendee* attendee = SelectedAttendee();
  if (!attendee) return;
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to the service.");
  if (FModel->SetSubmitted(*GQuarnelServer, *attendee, submitted)) RefreshRow(ListView->selectedItems().front());
}

void TFormQVScorecardEvaluationManager::EditEvaluation(bool editable) {
  TQVScorecardAttendee* attendee = SelectedAttendee();
  if (!attendee) return;
  // Runs before the editor is created, so an exception here reaches the user without an editor
  // having opened.
  FModel->CheckRow(*attendee);
  auto editor = CreateForm<TFormQVScorecardEvaluationEditor>(nullptr, FRoles);
  const bool saved = editor->Execute(*FScorecard, *FSession, editable, FDefinitions, *attendee);
  // The editor worked on the same session and attendee, so it is destroyed before the reload
  // touches that entry.
  editor.reset();
  if (!editable || !saved) return;
  if (!GQuarnelServer) return;
  FModel->ReloadSessionEntry(*GQuarnelServer, *attendee);
  // The existing items are kept and only their texts renewed, so the selection survives the
  // reload.
  for (int i = 0; i < ListView->topLevelItemCount(); ++i) RefreshRow(ListView->topLevelItem(i));
  UpdateActions();
}
