/*
 * Edits evaluator weights in two grids that are views of one TScorecardWeightsModel, which Load
 * creates anew for each scorecard. The model holds the values: FillGrid paints a grid from its
 * helper, and a cell edit goes through CellChanged into the helper and comes back as the text or
 * check state the helper settled on. An index of 0 or 1 picks the page in the widgets and in the
 * model alike. Load must run before ToggleAdvanced, Reset or FillGrid, which rely on FModel.
 * FLoading and signal blockers keep loading and refilling from being taken for user edits.
 */
#include "client/performance/ui/UnitFormQVScorecardWeights.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/performance/ui/UnitScorecardWindowParts.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitNumberSpinBoxes.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr int WeightsHelpContext = 4704;

// The number editor of the advanced cells: it starts from the default weight instead of the
// default text, and hands its text back to the grid.
class TWeightCellDelegate : public QStyledItemDelegate {
public:
  // startText takes the row first, while the grid helpers take the column first; the lambda passed
  // in by the form's constructor swaps the two.
  TWeightCellDelegate(QObject* parent, std::function<std::string(int row, int column)> startText)
      : QStyledItemDelegate(parent), FStartText(std::move(startText)) {}

  // Reached only for cells with the editable flag, which FillGrid sets in the advanced mode alone.
  // The check boxes of the simple mode are toggled without an editor.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* editor = new QLineEdit(parent);
    editor->setObjectName("EditAdvancedWeight");
    editor->setAlignment(Qt::AlignCenter);
    return editor;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    static_cast<QLineEdit*>(editor)->setText(QString::fromStdString(FStartText(index.row(), index.column())));
  }
  // Setting the edit role changes the table item, and its cellChanged signal carries the text
  // through CellChanged to AfterEditText. The text is not parsed here; that is left to the helper.
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
  }

private:
  std::function<std::string(int, int)> FStartText;
};

}  // namespace

TFormQVScorecardWeights::TFormQVScorecardWeights(QWidget* owner, TQVPermissionRoles& roles)
    : TQuarnelForm(owner), FRoles(&roles) {
  SetName("FormQVScorecardWeights");
  SetCaption("Evaluator Weightings");
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->setSpacing(0);
  AddScorecardHeader(this, layout, "Evaluator Weightings",
                     "Each evaluator has different skills and perceptions that you may want to be more or less of a "
                     "factor in the final score. Include and exclude evaluators from certain metrics and subjects, and "
                     "use advanced weighting for more refined weighting.");
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  auto* pageBox = new QVBoxLayout();
  pageBox->setContentsMargins(8, 8, 8, 8);
  pageBox->addWidget(PageControl);
  layout->addLayout(pageBox, 1);

  // One menu serves both grids, so its actions read the page from the current tab and the column
  // from FPopupColumn when they are triggered.
  FColumnPopup = new QMenu(this);
  ActionCheckAll = new QAction("Check All for this Column", this);
  ActionCheckAll->setObjectName("ActionCheckAll");
  ActionCheckAll->setToolTip("Check all cells in this column");
  ActionUncheckAll = new QAction("Uncheck All for this Column", this);
  ActionUncheckAll->setObjectName("ActionUncheckAll");
  ActionUncheckAll->setToolTip("Uncheck all cells in this column");
  FColumnPopup->addAction(ActionCheckAll);
  FColumnPopup->addAction(ActionUncheckAll);
  connect(ActionCheckAll, &QAction::triggered, this,
          [this] { SetColumnChecked(PageControl->currentIndex(), FPopupColumn, true); });
  connect(ActionUncheckAll, &QAction::triggered, this,
          [this] { SetColumnChecked(PageControl->currentIndex(), FPopupColumn, false); });

  const char* tabs[] = {"&Input Metrics", "&Subjects"};
  const char* resets[] = {"&Reset", "R&eset"};
  const char* advanced[] = {"&Advanced Weighting", "A&dvanced Weighting"};
  // Both pages are built by the same pass. The handlers capture index by value, so each keeps
  // working on its own page after the loop has ended.
  for (int index = 0; index < 2; ++index) {
    auto* page = new QWidget(PageControl);
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    auto* toolbar = new QToolBar(page);
    toolbar->setObjectName(index == 0 ? "ToolbarInputMetrics" : "ToolbarSubjects");
    toolbar->setMovable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* reset = toolbar->addAction(QString::fromUtf8(resets[index]));
    reset->setObjectName(index == 0 ? "ActionResetInputMetrics" : "ActionResetSubjects");
    auto* mode = toolbar->addAction(QString::fromUtf8(advanced[index]));
    mode->setObjectName(index == 0 ? "ActionAdvancedModeInputMetrics" : "ActionAdvancedModeSubjects");
    mode->setCheckable(true);
    toolbar->addSeparator();
    auto* label = new QLabel("Default Weight: ", toolbar);
    FDefaultLabels[index] = label;
    // The action returned by addWidget is kept because a widget in a QToolBar is shown and hidden
    // through its action, not through the widget; SetMode depends on this.
    FDefaultLabelActions[index] = toolbar->addWidget(label);
    auto* spin = new TDoubleSpinEdit(toolbar);
    spin->setObjectName(index == 0 ? "EditDefaultFieldWeight" : "EditDefaultSubjectWeight");
    // A loaded default with more decimals is shown rounded, for example 2.34 as 2.3. The model
    // keeps 2.34, because FLoading stops the handler below from writing the rounded value back.
    spin->setDecimals(1);
    spin->setMaximum(99999);
    // The value is reported at each keystroke: typing 12 sets the default weight to 1 and then to
    // 12, and the grid is refilled both times.
    spin->setKeyboardTracking(true);
    FDefaultEditActions[index] = toolbar->addWidget(spin);
    box->addWidget(toolbar);
    auto* grid = new QTableWidget(page);
    grid->setObjectName(index == 0 ? "GridInputMetrics" : "GridSubjects");
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setSectionsMovable(false);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setItemDelegate(new TWeightCellDelegate(grid, [this, index](int row, int column) {
      return FModel ? FModel->Grid(index).BeforeEdit(column, row) : std::string();
    }));
    if (index == 0) grid->verticalHeader()->setDefaultSectionSize(20);
    grid->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid->horizontalHeader(), &QWidget::customContextMenuRequested, this, [this, grid, index](const QPoint& at) {
      const int column = grid->horizontalHeader()->logicalIndexAt(at);
      // Column 0 holds the row titles and -1 means the click fell beyond the last section, so
      // neither opens the menu. The check actions make sense only while the cells are check boxes.
      if (!FModel || !FModel->Grid(index).IsSimple() || column < 1) return;
      // popup() returns at once, so the column has to be remembered for the action that is
      // triggered later.
      FPopupColumn = column;
      grid->selectColumn(column);
      FColumnPopup->popup(grid->horizontalHeader()->mapToGlobal(at));
    });
    connect(grid, &QTableWidget::cellChanged, this, [this, index](int row, int column) { CellChanged(index, row, column); });
    box->addWidget(grid, 1);
    PageControl->addTab(page, QString::fromUtf8(tabs[index]));
    (index == 0 ? GridInputMetrics : GridSubjects) = grid;
    (index == 0 ? ActionResetInputMetrics : ActionResetSubjects) = reset;
    (index == 0 ? ActionAdvancedModeInputMetrics : ActionAdvancedModeSubjects) = mode;
    (index == 0 ? EditDefaultFieldWeight : EditDefaultSubjectWeight) = spin;
    connect(reset, &QAction::triggered, this, [this, index] { Reset(index); });
    connect(mode, &QAction::triggered, this, [this, index] { ToggleAdvanced(index); });
    connect(spin, &QDoubleSpinBox::valueChanged, this, [this, index](double value) {
      if (FLoading || !FModel) return;
      FModel->SetDefaultWeight(index, value);
      FillGrid(index);
    });
  }

  auto* row = new QHBoxLayout();
  row->setContentsMargins(8, 0, 8, 0);
  row->addStretch(1);
  auto* ok = new TButton(this, "ButtonOK", "OK");
  ok->SetDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] {
    // Commits a weight that is still being typed before the dialog closes; otherwise the caller
    // would take a scorecard without it.
    EndEdits();
    SetModalResult(mrOk);
  });
  auto* cancel = new TButton(this, "ButtonCancel", "Cancel");
  cancel->SetCancel(true);
  cancel->SetModalResult(mrCancel);
  row->addWidget(ok);
  row->addWidget(cancel);
  layout->addLayout(row);
  ButtonOK = ok;
  ButtonCancel = cancel;
  auto* help = new QAction(this);
  help->setShortcut(QKeySequence(Qt::Key_F1));
  connect(help, &QAction::triggered, this, [] { ShowHelpTopic(WeightsHelpContext); });
  addAction(help);
  resize(820, 520);
}

TFormQVScorecardWeights::~TFormQVScorecardWeights() = default;

void TFormQVScorecardWeights::Load(TQVScorecard* scorecard, TQVSchemaFieldDefinitions* fieldDefinitions) {
  // While this is set, the spin boxes' valueChanged handlers return early, so setting the defaults
  // neither writes to the model nor fills a grid before the model is loaded.
  FLoading = true;
  try {
    // Replaces the model of an earlier Load, so references obtained from GetScorecard() or Model()
    // before this call are no longer valid.
    FModel = std::make_unique<TScorecardWeightsModel>(scorecard, fieldDefinitions, *FRoles);
    EditDefaultFieldWeight->setValue(FModel->DefaultWeight(0));
    EditDefaultSubjectWeight->setValue(FModel->DefaultWeight(1));
    FModel->Load();
    for (int index = 0; index < 2; ++index) SetMode(index, FModel->IsAdvanced(index));
    PageControl->setCurrentIndex(0);
  } catch (...) {
    // Without this a failed load would leave the flag set, and CellChanged would ignore every
    // later edit.
    FLoading = false;
    throw;
  }
  FLoading = false;
}

// False means Cancel or a close without OK. The model outlives the modal loop, so GetScorecard()
// can still be read after this returns.
bool TFormQVScorecardWeights::Execute(TQVScorecard* scorecard, TQVSchemaFieldDefinitions* fieldDefinitions) {
  Load(scorecard, fieldDefinitions);
  return ShowModal() == mrOk;
}

// setChecked emits toggled but not triggered, so bringing the button in line with the mode does
// not call ToggleAdvanced again.
void TFormQVScorecardWeights::SetMode(int index, bool advanced) {
  (index == 0 ? ActionAdvancedModeInputMetrics : ActionAdvancedModeSubjects)->setChecked(advanced);
  FDefaultLabelActions[index]->setVisible(advanced);
  FDefaultEditActions[index]->setVisible(advanced);
  FillGrid(index);
}

// Rebuilds the whole widget, since the row and column counts, the captions and the kind of cell
// may all differ from the last fill.
void TFormQVScorecardWeights::FillGrid(int index) {
  TWeightGridHelper& helper = FModel->Grid(index);
  QTableWidget* grid = Grid(index);
  // Filling the items would otherwise emit cellChanged and send each value back to the helper as
  // an edit. Only the widget's own signals are blocked, so the view still follows its model.
  const QSignalBlocker blocker(grid);
  grid->clear();
  grid->setColumnCount(helper.ColumnCount());
  grid->setRowCount(helper.RowCount());
  QStringList captions;
  for (int column = 0; column < helper.ColumnCount(); ++column)
    captions << QString::fromStdString(helper.ColumnCaption(column));
  grid->setHorizontalHeaderLabels(captions);
  QFont bold = grid->font();
  bold.setBold(true);
  for (int row = 0; row < helper.RowCount(); ++row) {
    auto* title = new QTableWidgetItem(QString::fromStdString(helper.RowCaption(row)));
    // Neither editable nor selectable: titles are labels, and CellChanged skips column 0 as well.
    title->setFlags(Qt::ItemIsEnabled);
    title->setFont(bold);
    title->setBackground(grid->palette().button());
    title->setForeground(grid->palette().buttonText());
    grid->setItem(row, 0, title);
    for (int column = 1; column < helper.ColumnCount(); ++column) {
      auto* cell = new QTableWidgetItem();
      cell->setTextAlignment(Qt::AlignCenter);
      if (helper.IsSimple()) {
        cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        cell->setCheckState(helper.CellChecked(column, row) ? Qt::Checked : Qt::Unchecked);
      } else {
        cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsSelectable);
        cell->setText(QString::fromStdString(helper.CellText(column, row)));
      }
      grid->setItem(row, column, cell);
    }
  }
  // The title column fits its widest caption, at least 100; evaluator columns their caption.
  QFontMetrics boldMetrics(bold);
  // A caption 80 pixels wide needs 92 with the margin and leaves the width at 100; one of 120
  // raises it to 132.
  int titleWidth = 100;
  for (int row = 0; row < helper.RowCount(); ++row)
    titleWidth = std::max(titleWidth, boldMetrics.horizontalAdvance(QString::fromStdString(helper.RowCaption(row))) + 12);
  if (helper.ColumnCount() > 0) grid->setColumnWidth(0, titleWidth);
  QFontMetrics headerMetrics(grid->horizontalHeader()->font());
  for (int column = 1; column < helper.ColumnCount(); ++column) {
    // A caption of 70 pixels gives 82, which is below 88 and becomes 100, while one of 80 gives 92
    // and stays 92. A column can therefore be narrower than one with a shorter caption.
    const int width = headerMetrics.horizontalAdvance(captions[column]) + 12;
    grid->setColumnWidth(column, width >= 88 ? width : 100);
  }
}

// Sends one edited cell to the helper, then shows what the helper made of it, which need not be
// what was entered.
void TFormQVScorecardWeights::CellChanged(int index, int row, int column) {
  if (FLoading || !FModel || column < 1) return;
  TWeightGridHelper& helper = FModel->Grid(index);
  QTableWidgetItem* cell = Grid(index)->item(row, column);
  if (!cell) return;
  if (helper.IsSimple())
    helper.AfterEditChecked(column, row, cell->checkState() == Qt::Checked);
  else
    helper.AfterEditText(column, row, cell->text().toStdString());
  // Writing the result back would emit cellChanged again and call this method from within itself.
  const QSignalBlocker blocker(Grid(index));
  if (helper.IsSimple())
    cell->setCheckState(helper.CellChecked(column, row) ? Qt::Checked : Qt::Unchecked);
  else
    cell->setText(QString::fromStdString(helper.CellText(column, row)));
}

// Leaves the grid's signals on deliberately: each check state that really changes emits
// cellChanged, and CellChanged passes it to the helper row by row. The range test also turns away
// the initial FPopupColumn of -1.
void TFormQVScorecardWeights::SetColumnChecked(int index, int column, bool checked) {
  if (!FModel || column < 1 || column >= FModel->Grid(index).ColumnCount()) return;
  QTableWidget* grid = Grid(index);
  for (int row = 0; row < grid->rowCount(); ++row)
    if (QTableWidgetItem* cell = grid->item(row, column)) cell->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Switches to the opposite of the model's mode rather than reading the button, whose check mark
// the click has already flipped.
void TFormQVScorecardWeights::ToggleAdvanced(int index) {
  QAction* action = index == 0 ? ActionAdvancedModeInputMetrics : ActionAdvancedModeSubjects;
  const bool advanced = FModel->IsAdvanced(index);
  // Only the way from advanced to simple may ask, and only if the model says so; going to advanced
  // never does.
  if (advanced && FModel->NeedsConfirmationToSimplify(index) &&
      MessageDlg(TranslatedText(index == 0 ? SPromptDisableAdvancedModeInputMetrics : SPromptDisableAdvancedModeSubjects),
                 TMsgDlgType::mtConfirmation, TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk) {
    // Puts back the check mark the click removed, so the button again agrees with the unchanged
    // model.
    action->setChecked(advanced);
    return;
  }
  FModel->SetAdvanced(index, !advanced);
  SetMode(index, !advanced);
}

void TFormQVScorecardWeights::Reset(int index) {
  if (MessageDlg(TranslatedText(index == 0 ? SPromptResetInputMetrics : SPromptResetSubjects),
                 TMsgDlgType::mtConfirmation, TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  FModel->Reset(index);
  FillGrid(index);
}

// Needed wherever the scorecard is about to be taken, because text in an open editor reaches the
// helper only when the editor commits.
void TFormQVScorecardWeights::EndEdits() {
  // Moving the current cell commits an open editor.
  for (QTableWidget* grid : {GridInputMetrics, GridSubjects})
    if (grid->isPersistentEditorOpen(grid->currentIndex()) || grid->focusWidget() != nullptr)
      grid->setCurrentIndex(QModelIndex());
}

void TFormQVScorecardWeights::FormCloseQuery(bool& canClose) {
  // The OK handler has already committed the edits, so there is nothing to ask. On other ways out,
  // the callback commits them if the changes are to be saved.
  if (ModalResult() == mrOk) return;
  AskToSaveScorecardChanges(this, canClose, [this] {
    EndEdits();
    return true;
  });
}
