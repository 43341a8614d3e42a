/*
 * Shows a modal list of users with a check box each and lets the user tick them singly, by
 * selection or all at once. The model made in Load owns the rows and decides which are checked;
 * the list only mirrors it, each item carrying the index of its row. A click, a double-click or a
 * menu action changes the model first, and the item is then redrawn from it. Load has to run
 * before any of these, since the handlers use the model without testing for it.
 */
#include "client/performance/ui/UnitFormQVScorecardSelfAssessmentAttendees.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/performance/ui/UnitScorecardWindowParts.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitDialogButtonRows.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Item data slot for the row's index in FModel->Rows(). The index is a position, so it holds only
// until the rows are reordered.
constexpr int SelfAssessmentRowRole = Qt::UserRole + 1;

}  // namespace

TFormQVScorecardSelfAssessmentAttendees::TFormQVScorecardSelfAssessmentAttendees(QWidget* owner,
                                                                                 IScorecardRoleRules& rules)
    : TQuarnelForm(owner), FRules(&rules) {
  auto* layout = SetUpScorecardDialog(
      this, "FormQVScorecardSelfAssessmentAttendees", "Self-Assessment Attendees", "Self-Assessment Attendees",
      "The following is a list of all active users associated with this scorecard's subjects.  Check the users "
      "that you would like to perform a self-assessment.");
  layout->setSpacing(0);
  const auto action = [this](const char* name, const char* caption) {
    auto* item = new QAction(QString::fromUtf8(caption), this);
    item->setObjectName(name);
    addAction(item);
    return item;
  };
  ActionCheck = action("ActionCheck", "&Check");
  ActionCheckAll = action("ActionCheckAll", "&All");
  ActionCheckSelected = action("ActionCheckSelected", "&Selected");
  ActionUncheck = action("ActionUncheck", "&Uncheck");
  ActionUncheckAll = action("ActionUncheckAll", "A&ll");
  ActionUncheckSelected = action("ActionUncheckSelected", "S&elected");
  // State 2 goes with the check actions and 1 with the uncheck actions. Errors are caught here
  // because Qt does not support exceptions leaving a slot.
  const auto run = [this](QAction* item, bool selectedOnly, int state) {
    connect(item, &QAction::triggered, this, [this, selectedOnly, state] {
      try {
        SetRowsChecked(selectedOnly, state);
      } catch (const std::exception& error) {
        MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
      }
    });
  };
  run(ActionCheckAll, false, 2);
  run(ActionCheckSelected, true, 2);
  run(ActionUncheckAll, false, 1);
  run(ActionUncheckSelected, true, 1);
  auto* checkMenu = new QMenu(this);
  checkMenu->addAction(ActionCheckAll);
  checkMenu->addAction(ActionCheckSelected);
  ActionCheck->setMenu(checkMenu);
  auto* uncheckMenu = new QMenu(this);
  uncheckMenu->addAction(ActionUncheckAll);
  uncheckMenu->addAction(ActionUncheckSelected);
  ActionUncheck->setMenu(uncheckMenu);

  Toolbar = new QToolBar(this);
  Toolbar->setObjectName("Toolbar");
  Toolbar->setMovable(false);
  Toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // These two actions have no handler of their own, so a click anywhere on the button has to open
  // its menu.
  for (QAction* item : {ActionCheck, ActionUncheck}) {
    Toolbar->addAction(item);
    if (auto* button = qobject_cast<QToolButton*>(Toolbar->widgetForAction(item)))
      button->setPopupMode(QToolButton::InstantPopup);
  }
  layout->addWidget(Toolbar);
  // The column order is shared: RefreshRow writes texts 0 to 2 in this order, and SortBy hands the
  // clicked column number to the model.
  ListView = NewScorecardList(this, "ListView", {{"Company", 250}, {"User", 150}, {"Permission Role", 250}}, true);
  auto* popup = new QMenu(this);
  popup->addMenu(checkMenu)->setText(ActionCheck->text());
  popup->addMenu(uncheckMenu)->setText(ActionUncheck->text());
  ListView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ListView, &QWidget::customContextMenuRequested, this,
          [this, popup](const QPoint& point) { popup->popup(ListView->viewport()->mapToGlobal(point)); });
  connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  connect(ListView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    // itemChanged also fires for texts and boxes set by code; without this test a redraw would be
    // taken for a click.
    if (FFilling || column != 0) return;
    // The click has changed the box already; the model decides what it shows.
    const bool wanted = item->checkState(0) == Qt::Checked;
    auto& row = FModel->Rows().at(item->data(0, SelfAssessmentRowRole).toInt());
    if (FModel->IsChecked(row) == wanted) return;
    ToggleItem(item);
  });
  // Acts only on a single selected row, so a double-click during a multiple selection changes
  // nothing.
  connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this] {
    const QList<QTreeWidgetItem*> selected = ListView->selectedItems();
    if (selected.size() == 1) ToggleItem(selected.front());
  });
  connect(ListView->header(), &QHeaderView::sectionClicked, this, [this](int column) { SortBy(column); });
  auto* listBox = new QVBoxLayout();
  listBox->setContentsMargins(8, 4, 8, 8);
  listBox->addWidget(ListView);
  layout->addLayout(listBox, 1);

  TButton* ok = nullptr;
  TButton* cancel = nullptr;
  AddModalOkCancelRow(this, layout, ok, cancel)->setContentsMargins(8, 0, 8, 0);
  ButtonOK = ok;
  ButtonCancel = cancel;
  resize(720, 440);
}

// Signals are blocked while the list empties, so the selection handler does not run on a window
// being torn down.
TFormQVScorecardSelfAssessmentAttendees::~TFormQVScorecardSelfAssessmentAttendees() {
  const QSignalBlocker blocker(ListView);
  ListView->clear();
}

void TFormQVScorecardSelfAssessmentAttendees::Load(TQVScorecard& scorecard, TQuarnelServer& session) {
  FModel = std::make_unique<TScorecardSelfAssessmentModel>(scorecard, *FRules);
  FModel->Request(session);
  FillList();
  UpdateActions();
}

// False means either no server session, in which case nothing is shown, or a dialog closed by
// anything but OK.
bool TFormQVScorecardSelfAssessmentAttendees::Execute(TQVScorecard& scorecard) {
  if (!GQuarnelServer) return false;
  Load(scorecard, *GQuarnelServer);
  return ShowModal() == mrOk;
}

void TFormQVScorecardSelfAssessmentAttendees::FillList() {
  FFilling = true;
  ListView->clear();
  for (int i = 0; i < static_cast<int>(FModel->Rows().size()); ++i) {
    auto* item = new QTreeWidgetItem(ListView);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setData(0, SelfAssessmentRowRole, i);
    RefreshRow(item);
  }
  FFilling = false;
  GrowColumnsToContents(ListView);
}

// Puts back the previous FFilling instead of false: called from FillList it stays true for the
// remaining rows, called after a toggle it returns to false.
void TFormQVScorecardSelfAssessmentAttendees::RefreshRow(QTreeWidgetItem* item) {
  const bool filling = FFilling;
  FFilling = true;
  auto& row = FModel->Rows().at(item->data(0, SelfAssessmentRowRole).toInt());
  item->setText(0, QString::fromStdString(row.Company));
  item->setText(1, QString::fromStdString(row.User->GetFullName()));
  item->setText(2, QString::fromStdString(FModel->RoleName(row)));
  item->setCheckState(0, FModel->IsChecked(row) ? Qt::Checked : Qt::Unchecked);
  FFilling = filling;
}

void TFormQVScorecardSelfAssessmentAttendees::ToggleItem(QTreeWidgetItem* item) {
  auto& row = FModel->Rows().at(item->data(0, SelfAssessmentRowRole).toInt());
  try {
    FModel->Toggle(row);
  } catch (const std::exception& error) {
    // The model refused, so the box returns to the model's state before the message opens.
    RefreshRow(item);
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return;
  }
  RefreshRow(item);
}

// Stops at the first row that throws and passes the error to the action's handler. With five rows
// and a failure on the third, the first two keep their change and the last two are untouched.
void TFormQVScorecardSelfAssessmentAttendees::SetRowsChecked(bool selectedOnly, int state) {
  for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = ListView->topLevelItem(i);
    if (selectedOnly && !item->isSelected()) continue;
    auto& row = FModel->Rows().at(item->data(0, SelfAssessmentRowRole).toInt());
    try {
      FModel->SetChecked(row, state);
    } catch (...) {
      RefreshRow(item);
      throw;
    }
    RefreshRow(item);
  }
}

// A repeated click on a column flips the direction, another column starts ascending: clicking 1,
// 1, 2 after a sort on 0 gives ascending, descending, ascending. The refill is required, because
// sorting moves rows and the stored indexes would point at other users.
void TFormQVScorecardSelfAssessmentAttendees::SortBy(int column) {
  FAscending = column == FSortColumn ? !FAscending : true;
  FSortColumn = column;
  FModel->Sort(column, FAscending);
  FillList();
  ListView->header()->setSortIndicator(column, FAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// The "all" actions and the two menus need at least one row, the "selected" ones a selection. Load
// calls this itself, as filling the list need not change the selection.
void TFormQVScorecardSelfAssessmentAttendees::UpdateActions() {
  const bool rows = ListView->topLevelItemCount() > 0;
  const bool selected = !ListView->selectedItems().isEmpty();
  ActionCheck->setEnabled(rows);
  ActionCheckAll->setEnabled(rows);
  ActionUncheck->setEnabled(rows);
  ActionUncheckAll->setEnabled(rows);
  ActionCheckSelected->setEnabled(selected);
  ActionUncheckSelected->setEnabled(selected);
}
