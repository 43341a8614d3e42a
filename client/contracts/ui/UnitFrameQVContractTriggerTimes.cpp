/*
 * Shows a trigger's execution times as grid rows of edit widgets and writes them back on request.
 * Load fetches the selectable time fields and appends one row per shown time; FRows holds the time
 * behind each row, in grid order. Changed values stay in the widgets until SaveAll, whereas
 * AddTime and RemoveSelected change the trigger at once. Load has to run before any of these.
 */
#include "client/contracts/ui/UnitFrameQVContractTriggerTimes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitNumberSpinBoxes.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

using namespace contract_trigger_texts;

namespace {
std::string TrTimes(const char* literal) { return Translate(NsContractTriggerTimes, literal); }
QString QTimes(const std::string& text) { return QString::fromStdString(text); }
// Column 0 has an ordinary table item with an icon. The other columns hold cell widgets and have
// no table item.
constexpr int ColField = 1, ColSpan = 2, ColUnits = 3, ColDirection = 4, ColEnabled = 5;
}  // namespace

TFrameQVContractTriggerTimes::TFrameQVContractTriggerTimes(QWidget* parent) : TQuarnelFrame(parent) {
  setObjectName("FrameQVContractTriggerTimes");
  ActionList = new TActionList(this, "ActionList");
  ActionAddExecutionTime = ActionList->AddAction("ActionAddExecutionTime", "&Add Execution Time",
                                                 [this](TAction*) { SafeCall(this, [this] { AddTime(); }); });
  ActionRemoveExecutionTime = ActionList->AddAction("ActionRemoveExecutionTime", "&Remove Execution Time",
                                                    [this](TAction*) { SafeCall(this, [this] { RemoveSelected(); }); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  LabelCaption = new QLabel("Execution Times", this);
  LabelCaption->setObjectName("LabelCaption");
  layout->addWidget(LabelCaption);
  auto* bevel = new QFrame(this);
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  layout->addWidget(bevel);
  auto* toolbar = new QToolBar(this);
  toolbar->setObjectName("ToolBarTimes");
  toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  toolbar->addAction(ActionAddExecutionTime);
  toolbar->addAction(ActionRemoveExecutionTime);
  layout->addWidget(toolbar);
  Grid = new QTableWidget(0, 6, this);
  Grid->setObjectName("Grid");
  Grid->setHorizontalHeaderLabels({"", "Time Field", "Time Span ", "Units", "Direction", "Enabled"});
  Grid->horizontalHeaderItem(ColSpan)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Grid->setColumnWidth(0, 30);
  Grid->setColumnWidth(ColField, 200);
  Grid->horizontalHeader()->setSectionsMovable(false);
  Grid->horizontalHeader()->setStretchLastSection(true);
  Grid->verticalHeader()->setDefaultSectionSize(24);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid->setMinimumHeight(110);
  layout->addWidget(Grid, 1);
  connect(Grid, &QTableWidget::currentCellChanged, this, [this] { UpdateActions(); });
}

void TFrameQVContractTriggerTimes::SetCaption(const std::string& text) { LabelCaption->setText(QTimes(text)); }

// The trigger is kept as a plain pointer and must outlive the frame's use of it. The choices are
// fetched before the rows, because each row fills its field box from them.
void TFrameQVContractTriggerTimes::Load(TQVContractTrigger& trigger, TQVContract& contract, TQVContractTypes* types,
                                        TQVSchemaFieldDefinitions* definitions) {
  FTrigger = &trigger;
  FChoices = ContractTriggerTimeFields(FindContractTypeForTriggers(types, contract.GetContractTypeID().GetAsString()), definitions);
  if (FChoices.empty()) throw EQVContractTriggerError(TrTimes(SErrorNoTimeFields));
  // Grid rows and FRows are emptied together, as row n of the grid must belong to FRows[n].
  Grid->setRowCount(0);
  FRows.clear();
  for (TQVContractTriggerTime* time : ShownContractTriggerTimes(trigger)) AppendRow(*time);
  UpdateActions();
}

// The time must stay at its address while its row exists, since FRows keeps a pointer to it for
// SaveAll and RemoveSelected.
void TFrameQVContractTriggerTimes::AppendRow(TQVContractTriggerTime& time) {
  const int row = Grid->rowCount();
  Grid->insertRow(row);
  FRows.push_back(&time);
  auto* image = new QTableWidgetItem(style()->standardIcon(QStyle::SP_FileDialogInfoView), "");
  image->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  Grid->setItem(row, 0, image);
  // The entries follow the order of FChoices, so the box's index can serve directly as FieldIndex.
  auto* field = new QComboBox(Grid);
  for (const TContractTriggerFieldChoice& choice : FChoices) field->addItem(QTimes(choice.FieldName));
  Grid->setCellWidget(row, ColField, field);
  auto* span = new TDoubleSpinEdit(Grid);
  // The span has no sign; the direction box says whether it counts before or after the field.
  span->setRange(0, 100000);
  span->setSingleStep(1);
  span->setAlignment(Qt::AlignRight);
  Grid->setCellWidget(row, ColSpan, span);
  auto* units = new QComboBox(Grid);
  units->addItems({"day(s)", "month(s)"});
  Grid->setCellWidget(row, ColUnits, units);
  auto* direction = new QComboBox(Grid);
  direction->addItems({"before", "after"});
  Grid->setCellWidget(row, ColDirection, direction);
  auto* enabled = new QCheckBox(Grid);
  enabled->setStyleSheet("margin-left:50%; margin-right:50%;");
  Grid->setCellWidget(row, ColEnabled, enabled);
  // The widgets must be in their cells by now, because WriteRow looks them up there.
  WriteRow(row, ShowContractTriggerTime(time, FChoices));
}

int TFrameQVContractTriggerTimes::RowCount() const { return Grid->rowCount(); }

// The casts are unchecked and rely on the widget types AppendRow put in each column, so row must
// exist and a changed widget type must be changed here and in WriteRow too. Index 1 means months
// in the units box and after in the direction box, from the order in which they were filled.
TContractTriggerTimeRow TFrameQVContractTriggerTimes::ReadRow(int row) const {
  TContractTriggerTimeRow values;
  values.FieldIndex = static_cast<QComboBox*>(Grid->cellWidget(row, ColField))->currentIndex();
  values.Span = static_cast<QDoubleSpinBox*>(Grid->cellWidget(row, ColSpan))->value();
  values.Months = static_cast<QComboBox*>(Grid->cellWidget(row, ColUnits))->currentIndex() == 1;
  values.After = static_cast<QComboBox*>(Grid->cellWidget(row, ColDirection))->currentIndex() == 1;
  values.Enabled = static_cast<QCheckBox*>(Grid->cellWidget(row, ColEnabled))->isChecked();
  return values;
}

void TFrameQVContractTriggerTimes::WriteRow(int row, const TContractTriggerTimeRow& values) {
  static_cast<QComboBox*>(Grid->cellWidget(row, ColField))->setCurrentIndex(values.FieldIndex);
  auto* span = static_cast<QDoubleSpinBox*>(Grid->cellWidget(row, ColSpan));
  // Whole numbers without decimals; a stored fraction of a month keeps its digits.
  span->setDecimals(values.Span == std::floor(values.Span) ? 0 : 7);
  // Must follow setDecimals, because the spin box rounds a value to the decimals it has at that
  // moment. A span of 0.5 differs from its floor 0, gets 7 decimals and stays 0.5; with 0 decimals
  // it would turn into a whole number.
  span->setValue(values.Span);
  static_cast<QComboBox*>(Grid->cellWidget(row, ColUnits))->setCurrentIndex(values.Months ? 1 : 0);
  static_cast<QComboBox*>(Grid->cellWidget(row, ColDirection))->setCurrentIndex(values.After ? 1 : 0);
  static_cast<QCheckBox*>(Grid->cellWidget(row, ColEnabled))->setChecked(values.Enabled);
}

// Copies every row into its time, touched or not. Values typed into the grid reach the trigger
// here and not earlier.
void TFrameQVContractTriggerTimes::SaveAll() {
  for (int row = 0; row < Grid->rowCount(); ++row)
    StoreContractTriggerTime(ReadRow(row), FChoices, *FRows[static_cast<size_t>(row)]);
}

// The time is created in the trigger first, so the new row starts with whatever values the time
// was created with. It is part of the trigger even if SaveAll is not called afterwards.
TQVContractTriggerTime& TFrameQVContractTriggerTimes::AddTime() {
  TQVContractTriggerTime& time = FTrigger->GetTimes().AddTime();
  AppendRow(time);
  const int row = Grid->rowCount() - 1;
  Grid->setCurrentCell(row, ColField);
  // Scrolls by the icon in column 0, because the field column holds a widget and has no item to
  // scroll to.
  Grid->scrollToItem(Grid->item(row, 0));
  Grid->setFocus();
  UpdateActions();
  return time;
}

// Throws when no row is current and returns false when the user declines; in both cases nothing
// has changed.
bool TFrameQVContractTriggerTimes::RemoveSelected() {
  const int row = Grid->currentRow();
  if (row < 0 || row >= Grid->rowCount()) throw EQVContractTriggerError(TrTimes(SErrorNoRowSelectedToRemove));
  if (QuarnelPrompt().MessageDlg(TrTimes(SPromptRemoveSelectedRow), TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk) return false;
  // The time is removed from the trigger while FRows still points to it. Then the same index is
  // dropped from FRows and from the grid, which keeps the later rows paired: after removing row 1,
  // the former row 2 is at index 1 in both.
  RemoveContractTriggerTime(*FTrigger, *FRows[static_cast<size_t>(row)]);
  FRows.erase(FRows.begin() + row);
  Grid->removeRow(row);
  UpdateActions();
  return true;
}

void TFrameQVContractTriggerTimes::UpdateActions() {
  ActionAddExecutionTime->SetEnabled(true);
  // currentRow is -1 when the grid has no current cell, for instance when it is empty.
  ActionRemoveExecutionTime->SetEnabled(Grid->currentRow() >= 0 && Grid->currentRow() < Grid->rowCount());
}
