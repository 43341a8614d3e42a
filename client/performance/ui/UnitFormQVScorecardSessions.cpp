/*
 * Lists a scorecard's sessions and runs the commands on them. Load builds a
 * TScorecardSessionsModel, whose working copy takes the edits; the rows hold only pointers to the
 * model's sessions. Commands read the selected rows, change the model, then bring the rows and the
 * enabled actions up to date. Adding, editing and deleting stay in the working copy until the
 * caller takes it after OK, whereas the evaluation and reminder commands also write their results
 * to the model's source scorecard, if there is one. Load must run before the commands, as FModel
 * is null until then.
 */
#include "client/performance/ui/UnitFormQVScorecardSessions.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/performance/UnitScorecardPermissions.h"
#include "client/performance/ui/UnitFormQVScorecardEvaluationManager.h"
#include "client/performance/ui/UnitFormQVScorecardSessionProperties.h"
#include "client/performance/ui/UnitFormQVScorecardTriggerManagement.h"
#include "client/performance/ui/UnitScorecardWindowParts.h"
#include "client/shell/ui/UnitTarvixBrowserActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitDialogButtonRows.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"

namespace {

constexpr int SessionsHelpContext = 4705;
// Column 0 of each row carries the address of its session under this role. The row does not own
// the session, so a row has to go before its session does.
constexpr int SessionRole = Qt::UserRole + 1;

// Null for a null item, and also for a row whose pointer has not been set yet.
TQVScorecardSession* SessionOfItem(const QTreeWidgetItem* item) {
  return item ? static_cast<TQVScorecardSession*>(item->data(0, SessionRole).value<void*>()) : nullptr;
}

}  // namespace

TFormQVScorecardSessions::TFormQVScorecardSessions(QWidget* owner, TQVPermissionRoles* roles)
    : TQuarnelForm(owner), FRoles(roles) {
  auto* layout = SetUpScorecardDialog(
      this, "FormQVScorecardSessions", "Manage Sessions", "Sessions",
      "Sessions are the separate occurrences of a scorecard and are defined by a performance period (the period of "
      "time on which the subjects are being evaluated) and an evaluation period (the period of time that the "
      "session is open for scoring.)");
  layout->setSpacing(0);
  const auto action = [this](const char* name, const char* caption, QKeySequence key, void (TFormQVScorecardSessions::*run)()) {
    auto* item = new QAction(QString::fromUtf8(caption), this);
    item->setObjectName(name);
    // The shortcut works only while the focus is in this window or one of its children. It also
    // needs the addAction below, since a shortcut is live only for widgets the action has been
    // added to.
    if (!key.isEmpty()) {
      item->setShortcut(key);
      item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    // Run takes only members without parameters. Add and Edit call EditSession with an argument,
    // so they pass nullptr here and connect handlers with the same error handling themselves.
    if (run) connect(item, &QAction::triggered, this, [this, run] { Run(run); });
    addAction(item);
    return item;
  };
  ActionNewSession = action("ActionNewSession", "&Add Session...", QKeySequence(Qt::CTRL | Qt::Key_N), nullptr);
  connect(ActionNewSession, &QAction::triggered, this, [this] {
    try {
      EditSession(nullptr);
    } catch (const EAbort&) {
    } catch (const std::exception& error) {
      MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    }
  });
  ActionEditSession = action("ActionEditSession", "&Edit Session...", QKeySequence(Qt::CTRL | Qt::Key_Return), nullptr);
  connect(ActionEditSession, &QAction::triggered, this, [this] {
    const std::vector<TQVScorecardSession*> selected = SelectedSessions();
    // The properties dialog edits a single session, so nothing happens with no row or with several
    // rows selected.
    if (selected.size() != 1) return;
    try {
      EditSession(selected.front());
    } catch (const EAbort&) {
    } catch (const std::exception& error) {
      MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    }
  });
  ActionDeleteSession = action("ActionDeleteSession", "&Delete Session", QKeySequence(Qt::Key_Delete),
                               &TFormQVScorecardSessions::DeleteSessions);
  ActionManageEvaluations = action("ActionManageEvaluations", "&Manage Evaluations...", {},
                                   &TFormQVScorecardSessions::ManageEvaluations);
  ActionManageTriggers =
      action("ActionManageTriggers", "&Reminders...", {}, &TFormQVScorecardSessions::ManageTriggers);
  ActionHelp = action("ActionHelp", "&Help", QKeySequence(Qt::Key_F1), nullptr);
  connect(ActionHelp, &QAction::triggered, this, [] { ShowHelpTopic(SessionsHelpContext); });

  Toolbar = new QToolBar(this);
  Toolbar->setObjectName("Toolbar");
  Toolbar->setMovable(false);
  Toolbar->setFloatable(false);
  Toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto* popup = new QMenu(this);
  // A null entry stands for a separator, which keeps the toolbar and the context menu in the same
  // order from one list.
  for (QAction* item : {ActionNewSession, ActionEditSession, ActionDeleteSession, static_cast<QAction*>(nullptr),
                        ActionManageEvaluations, ActionManageTriggers, static_cast<QAction*>(nullptr), ActionHelp}) {
    if (!item) {
      Toolbar->addSeparator();
      popup->addSeparator();
      continue;
    }
    Toolbar->addAction(item);
    popup->addAction(item);
  }
  layout->addWidget(Toolbar);
  ListView = NewScorecardList(this, "ListView",
                              {{"Name", 100},
                               {"Status", 100},
                               {"Performance Start", 100},
                               {"Performance End", 100},
                               {"Evaluation Start", 150},
                               {"Evaluation End", 150}},
                              true);
  ListView->setContextMenuPolicy(Qt::CustomContextMenu);
  // For a scrolling view the requested point is in viewport coordinates, so it is mapped from the
  // viewport; mapping from ListView itself would shift the menu by the header's height.
  connect(ListView, &QWidget::customContextMenuRequested, this,
          [this, popup](const QPoint& point) { popup->popup(ListView->viewport()->mapToGlobal(point)); });
  connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (!FDestroying) UpdateActions();
  });
  // Goes through the action, so that its check for one selected row and its error messages serve a
  // double click as well.
  connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this] { ActionEditSession->trigger(); });
  // A click on the current sort column turns the order round, and another column starts ascending.
  // After Load (column 3, descending) a click on column 3 gives ascending, and so does a click on
  // column 0.
  connect(ListView->header(), &QHeaderView::sectionClicked, this,
          [this](int column) { SortBy(column, column == FSortColumn ? !FAscending : true); });
  auto* listBox = new QVBoxLayout();
  listBox->setContentsMargins(8, 4, 8, 8);
  listBox->addWidget(ListView);
  layout->addLayout(listBox, 1);

  TButton* ok = nullptr;
  TButton* cancel = nullptr;
  AddModalOkCancelRow(this, layout, ok, cancel)->setContentsMargins(8, 0, 8, 0);
  ButtonOK = ok;
  ButtonCancel = cancel;
  resize(760, 420);
}

// The selection handler tests this flag and skips UpdateActions once teardown has begun.
TFormQVScorecardSessions::~TFormQVScorecardSessions() { FDestroying = true; }

// Exceptions end here, because Qt does not support letting them pass from a slot into its event
// loop. EAbort is a silent cancel and is caught ahead of the general handler, which would show it
// as an error.
void TFormQVScorecardSessions::Run(void (TFormQVScorecardSessions::*command)()) {
  try {
    (this->*command)();
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
}

// The rows must exist before SortBy, which orders what the list shows and does not ask the model.
// The definitions are kept as a bare pointer for the evaluation manager and have to outlive this
// window's use.
void TFormQVScorecardSessions::Load(TQVScorecard* scorecard, TQVSchemaFieldDefinitions* definitions,
                                    bool openedFromScorecardEditor) {
  FModel = std::make_unique<TScorecardSessionsModel>(scorecard, openedFromScorecardEditor);
  FDefinitions = definitions;
  FillList();
  // Column 3 is Performance End, so the sessions with the latest end come first.
  SortBy(3, false);
  UpdateActions();
  // Comes last, so that FormCloseQuery asks only about changes made after loading.
  FModel->SetChanged(false);
}

bool TFormQVScorecardSessions::Execute(TQVScorecard* scorecard, TQVSchemaFieldDefinitions* definitions,
                                       bool openedFromScorecardEditor) {
  Load(scorecard, definitions, openedFromScorecardEditor);
  return ShowModal() == mrOk;
}

QTreeWidgetItem* TFormQVScorecardSessions::AddRow(TQVScorecardSession& session) {
  auto* item = new QTreeWidgetItem(ListView);
  // Set before RefreshRow, which finds the session through this pointer and dereferences it
  // without a test.
  item->setData(0, SessionRole, QVariant::fromValue<void*>(&session));
  RefreshRow(item);
  return item;
}

void TFormQVScorecardSessions::FillList() {
  ListView->clear();
  for (TQVScorecardSession* session : FModel->Sessions()) AddRow(*session);
}

void TFormQVScorecardSessions::RefreshRow(QTreeWidgetItem* item) {
  TQVScorecardSession& session = *SessionOfItem(item);
  // A date without a value shows as an empty cell, not as whatever display text an unset property
  // would give.
  const auto text = [](TQVProperty& property) {
    return QString::fromStdString(property.HasValue() ? property.GetDisplayText() : std::string());
  };
  item->setText(0, QString::fromStdString(session.GetName().GetAsString()));
  item->setText(1, QString::fromStdString(session.GetStatus().GetDisplayText()));
  item->setText(2, text(session.GetAssessmentStartTime()));
  item->setText(3, text(session.GetAssessmentEndTime()));
  item->setText(4, text(session.GetEvaluationStartTime()));
  item->setText(5, text(session.GetEvaluationEndTime()));
}

std::vector<TQVScorecardSession*> TFormQVScorecardSessions::RowSessions() const {
  std::vector<TQVScorecardSession*> sessions;
  for (int i = 0; i < ListView->topLevelItemCount(); ++i) sessions.push_back(SessionOfItem(ListView->topLevelItem(i)));
  return sessions;
}

// Gives the sessions in row order, whatever order they were selected in.
std::vector<TQVScorecardSession*> TFormQVScorecardSessions::SelectedSessions() const {
  std::vector<TQVScorecardSession*> sessions;
  for (int i = 0; i < ListView->topLevelItemCount(); ++i)
    if (ListView->topLevelItem(i)->isSelected()) sessions.push_back(SessionOfItem(ListView->topLevelItem(i)));
  return sessions;
}

// Rebuilds all rows from the sessions now in the list, so a session without a row would be left
// out. The selection is noted by session address before the rows are deleted and set again on the
// new ones.
void TFormQVScorecardSessions::SortBy(int column, bool ascending) {
  std::vector<TQVScorecardSession*> sessions = RowSessions();
  const std::vector<TQVScorecardSession*> selected = SelectedSessions();
  TScorecardSessionsModel::Sort(sessions, column, ascending);
  FSortColumn = column;
  FAscending = ascending;
  // Clearing and reselecting would otherwise run UpdateActions over and over on a half-built list.
  // A caller that has changed the selection must therefore call UpdateActions itself afterwards.
  const QSignalBlocker blocker(ListView);
  ListView->clear();
  for (TQVScorecardSession* session : sessions) {
    QTreeWidgetItem* item = AddRow(*session);
    if (std::find(selected.begin(), selected.end(), session) != selected.end()) item->setSelected(true);
  }
  ListView->header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  GrowColumnsToContents(ListView);
}

void TFormQVScorecardSessions::UpdateActions() {
  // Before Load there is no model to ask, and the actions keep their state.
  if (!FModel) return;
  const int selected = static_cast<int>(SelectedSessions().size());
  ActionEditSession->setEnabled(FModel->CanEdit(selected));
  ActionDeleteSession->setEnabled(FModel->CanDelete(selected));
  ActionManageEvaluations->setEnabled(FModel->CanManageEvaluations(
      selected, [] { return HasScorecardSubdomainPermission(PermissionManageAnyScorecardEvaluations); },
      [this](TQVScorecardAttendee& attendee) {
        // Without roles no attendee gives this permission. The subdomain check and this one are
        // passed as callbacks, so the model decides whether and when to ask them.
        return FRoles && HasScorecardAttendeePermission(attendee, PermissionScorecardManageEvaluations, *FRoles);
      },
      GQuarnelServer ? GQuarnelServer->UserId() : std::string()));
  ActionManageTriggers->setEnabled(FModel->CanManageTriggers());
}

// A null session means add. The dialog works on its own copy and the result comes back as XML, so
// a cancelled dialog leaves the model untouched.
void TFormQVScorecardSessions::EditSession(TQVScorecardSession* session) {
  auto dialog = CreateForm<TFormQVScorecardSessionProperties>(this);
  TFormQVScorecardSessionProperties* form = dialog.release();  // the window owns it
  const bool ok = form->Execute(session);
  // Read before the form is given up for deletion, since GetSession returns a reference into it.
  const std::string edited = form->GetSession().GetXML();
  form->deleteLater();
  if (!ok) return;
  TQVScorecardSession* added = nullptr;
  if (session) {
    // The row's pointer and the search below still use the address of session, so ReplaceSession
    // has to change that object in place.
    FModel->ReplaceSession(*session, edited);
  } else {
    added = &FModel->AddSession(edited);
    if (FModel->HasPassedReminders(*added, NowUTC()))
      MessageDlg(TranslatedText(SPastReminders), TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    // The new session needs a row before SortBy can place it. Clearing the selection keeps SortBy
    // from selecting the earlier rows again, so the new one ends up selected alone.
    AddRow(*added);
    ListView->clearSelection();
  }
  // The added or edited session takes its place in the list's order; the rows are made anew.
  SortBy(FSortColumn, FAscending);
  TQVScorecardSession* shown = added ? added : session;
  for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = ListView->topLevelItem(i);
    if (SessionOfItem(item) != shown) continue;
    item->setSelected(true);
    ListView->setCurrentItem(item);
  }
  UpdateActions();
}

void TFormQVScorecardSessions::DeleteSessions() {
  const std::vector<TQVScorecardSession*> selected = SelectedSessions();
  if (selected.empty()) return;
  if (MessageDlg(TranslatedText(FModel->DeleteQuestion(selected)), TMsgDlgType::mtConfirmation,
                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) == mrCancel)
    return;
  // Counts down because taking a row out moves the later ones up. With rows 1 and 2 selected, an
  // upward loop would remove row 1, find the old row 2 at index 1 and step past it to index 2.
  for (int i = ListView->topLevelItemCount() - 1; i >= 0; --i)
    if (ListView->topLevelItem(i)->isSelected()) delete ListView->takeTopLevelItem(i);
  // Runs after the rows are gone, so that none is left pointing to a deleted session.
  FModel->DeleteSessions(selected);
  UpdateActions();
}

void TFormQVScorecardSessions::ManageEvaluations() {
  const std::vector<TQVScorecardSession*> selected = SelectedSessions();
  if (selected.size() != 1 || !GQuarnelServer) return;
  TQVScorecardSession& session = *selected.front();
  // A stored session not yet marked as received goes through UpdateDataObject before the manager
  // opens; a new one skips that step.
  if (!session.IsNew() && !session.GetReceived().GetAsBoolean()) UpdateDataObject(*GQuarnelServer, session);
  auto manager = CreateForm<TFormQVScorecardEvaluationManager>(nullptr, FRoles);
  if (!manager->Execute(session, FModel->WorkingCopy(), FDefinitions)) return;
  if (TQVScorecard* source = FModel->Source()) {
    // The working copy and the source hold separate objects for the same session, so the
    // counterpart is found by its ID. Only a counterpart marked as received takes over the
    // attendees; in other cases the source stays as it is.
    TQVScorecardSession* twin = nullptr;
    TQVScorecardSessionList& sessions = source->GetSessions().GetItems();
    for (int i = 0; i < sessions.Count(); ++i)
      if (sessions.GetItem(i).GetScorecardSessionID().GetAsString() == session.GetScorecardSessionID().GetAsString())
        twin = &sessions.GetItem(i);
    if (twin && twin->GetReceived().GetAsBoolean())
      twin->GetSessionAttendees().SetXML(session.GetSessionAttendees().GetXML());
  }
  // The manager works on the session itself, so the existing rows only need their texts read
  // again; order and selection stay.
  for (int i = 0; i < ListView->topLevelItemCount(); ++i) RefreshRow(ListView->topLevelItem(i));
}

void TFormQVScorecardSessions::ManageTriggers() {
  if (!FModel->CanManageTriggers() || !GQuarnelServer) return;
  TQVScorecard& copy = FModel->WorkingCopy();
  // The OnSave handler refers to window and copy by reference. Both live until this method
  // returns, and Execute has finished by then.
  auto window = CreateForm<TFormQVScorecardTriggerManagement>(nullptr, FRoles);
  // Sent as the window closes: a failed send keeps it open with the edits.
  window->OnSave = [&] {
    if (window->Changed()) SendScorecardTriggerLists(*GQuarnelServer, copy);
  };
  if (!window->Execute(copy)) return;
  // The source takes both lists as stored, so that it does not hold notifications the service no
  // longer has.
  if (TQVScorecard* source = FModel->Source()) {
    source->GetScheduledTriggers().SetXML(copy.GetScheduledTriggers().GetXML());
    source->GetChangeTriggers().SetXML(copy.GetChangeTriggers().GetXML());
  }
}

void TFormQVScorecardSessions::FormCloseQuery(bool& canClose) {
  // There is nothing to ask after OK, before Load or without a change in the model.
  if (ModalResult() == mrOk || !FModel || !FModel->Changed()) return;
  // What the list changed is kept in the model already.
  AskToSaveScorecardChanges(this, canClose, [] { return true; });
}
