/*
 * Runs the dialog that links items to workbook cells. Load hands the map and the model to FEditor,
 * and the items frame keeps a pointer to that same editor, so the grid on the left is a view of
 * FEditor's state. The link actions take the row from the items grid and the cell or range from
 * the workbook grid, change FEditor and then redraw what they touched. UpdateActions works out
 * which actions are enabled from both selections and FEditor.Changed. OK passes the name to
 * FEditor.Finish and closes the form, so Load has to come before the rest.
 */
#include "client/optimization/ui/UnitFormBidOptimizationExcelMapProperties.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTabBar>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/optimization/UnitQVBidOptimizationExcelMaps.h"
#include "client/optimization/ui/UnitOptimizationDialogParts.h"
#include "client/projects/ui/UnitFrameExcelFile.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// The editor's strings are taken to be UTF-8, which is what fromStdString decodes.
QString QM(const std::string& text) { return QString::fromStdString(text); }

constexpr int ExcelMapHelpContext = 2750;

}  // namespace

// ---- The items frame ------------------------------------------------------------------------------

TFrameBidOptimizationExcelMapItems::TFrameBidOptimizationExcelMapItems(QWidget* owner) : TQuarnelFrame(owner) {
  setObjectName("FrameBidOptimizationExcelMapItems");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  TabControl = new QTabBar(this);
  TabControl->setObjectName("TabControl");
  TabControl->addTab("Item Bids");
  TabControl->addTab("Item Group Override Bids");
  TabControl->setDrawBase(false);
  layout->addWidget(TabControl);
  Grid = new QTableWidget(this);
  Grid->setObjectName("Grid");
  Grid->verticalHeader()->setVisible(false);
  // A run of rows can be selected at once, which ActionRemoveLinkExecute uses to clear several
  // links together.
  Grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  // Cells are not typed into: the mapped column shows text that FEditor gives, and changes through
  // the link actions.
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->setWordWrap(false);
  Grid->setTextElideMode(Qt::ElideRight);
  Grid->verticalHeader()->setDefaultSectionSize(22);
  layout->addWidget(Grid, 1);
  // The editor has to learn the new tab before Refresh, which asks it for headers and rows.
  // FLoading keeps InitMapItems' own tab change out, and FEditor is null until that method has
  // run. Exceptions are shown here because they must not pass through Qt's signal delivery.
  connect(TabControl, &QTabBar::currentChanged, this, [this](int index) {
    if (FLoading || !FEditor) return;
    try {
      FEditor->SetTab(index);
      Refresh();
    } catch (...) {
      HandleException(this, std::current_exception());
    }
  });
  // Moving the current cell raises this signal again; the second call finds the last column and
  // stops. With 4 columns, a click on row 5, column 1 ends on row 5, column 3. Row -1 means the
  // grid has no current cell.
  connect(Grid, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
    // Only the mapped column can be selected.
    if (!FLoading && row >= 0 && column != Grid->columnCount() - 1) Grid->setCurrentCell(row, Grid->columnCount() - 1);
  });
}

// Keeps the address of the editor without owning it, so the editor must stay alive while the frame
// is used. SetTab and Refresh are called directly because setting the tab index raises no signal
// when the index is already 0, and FLoading mutes it when it is not.
void TFrameBidOptimizationExcelMapItems::InitMapItems(TBidOptimizationExcelMapProperties& editor) {
  FEditor = &editor;
  FLoading = true;
  TabControl->setCurrentIndex(0);
  FLoading = false;
  FEditor->SetTab(emtItemBids);
  Refresh();
}

// Rebuilds the whole grid from FEditor. A row's texts fill the columns from the left and the
// mapped cell goes right after them: 3 texts take columns 0 to 2 and the mapped cell takes column
// 3. Headers must therefore number one more than the texts, since other methods look for the
// mapped cell in the last column.
void TFrameBidOptimizationExcelMapItems::Refresh() {
  if (!FEditor) return;
  FLoading = true;
  const std::vector<std::string> headers = FEditor->Headers();
  // Clearing drops the items and the header labels but keeps the grid's dimensions, so the
  // columns, labels and rows are all set again below.
  Grid->clear();
  Grid->setColumnCount(static_cast<int>(headers.size()));
  QStringList labels;
  for (const std::string& header : headers) labels << QM(header);
  Grid->setHorizontalHeaderLabels(labels);
  Grid->setRowCount(FEditor->RowCount());
  for (int row = 0; row < FEditor->RowCount(); ++row) {
    const std::vector<std::string> texts = FEditor->RowTexts(row);
    for (int column = 0; column < static_cast<int>(texts.size()); ++column) {
      auto* cell = new QTableWidgetItem(QM(texts[static_cast<size_t>(column)]));
      // Enabled without selectable: the descriptive cells look normal but stay out of the
      // selection, which leaves the mapped column as the selectable one.
      cell->setFlags(Qt::ItemIsEnabled);
      cell->setBackground(palette().button());
      // Long texts are cut with an ellipsis in the cell, so the tooltip carries the full text.
      cell->setToolTip(cell->text());
      Grid->setItem(row, column, cell);
    }
    Grid->setItem(row, static_cast<int>(texts.size()), new QTableWidgetItem(QM(FEditor->MappedCellText(row))));
  }
  // The last column is skipped because it stretches: with 4 columns, 0 to 2 get 200 pixels and
  // column 3 takes the remaining width.
  for (int column = 0; column + 1 < Grid->columnCount(); ++column) Grid->setColumnWidth(column, 200);
  Grid->horizontalHeader()->setStretchLastSection(true);
  // Making the first row current gives the link actions a target at once. An empty grid has no
  // current row, and UpdateActions then disables them.
  if (Grid->rowCount() > 0) Grid->setCurrentCell(0, Grid->columnCount() - 1);
  FLoading = false;
}

// Changes the text of one cell only, so the selection and the current row survive, unlike after
// Refresh. A row outside the grid, or a call before InitMapItems, does nothing.
void TFrameBidOptimizationExcelMapItems::RefreshMappedCell(int row) {
  if (!FEditor || row < 0 || row >= Grid->rowCount()) return;
  if (QTableWidgetItem* cell = Grid->item(row, Grid->columnCount() - 1)) cell->setText(QM(FEditor->MappedCellText(row)));
}

// Gives a single row index, or -1 when there is no current cell; callers test for the negative
// value.
int TFrameBidOptimizationExcelMapItems::CurrentRow() const { return Grid->currentRow(); }

// ---- The editor ---------------------------------------------------------------------------------

TFormBidOptimizationExcelMapProperties::TFormBidOptimizationExcelMapProperties(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormBidOptimizationExcelMapProperties");
  SetCaption("Ruroredi Vivevirivora Excel Map Properties");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  SetWidth(1100);
  SetHeight(680);
  auto* layout = new QVBoxLayout(this);
  ActionList = new TActionList(this, "ActionList");
  auto* bar = new QToolBar(this);
  bar->setObjectName("ToolBar");
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  layout->addWidget(bar);
  // Each toolbar action runs through this wrapper: an exception is shown instead of escaping into
  // Qt, and UpdateActions follows whether the handler succeeded or failed.
  const auto add = [this, bar](const char* name, const char* caption, std::function<void()> run) {
    TAction* action = ActionList->AddAction(name, caption, [this, run](TAction*) {
      try {
        run();
      } catch (...) {
        HandleException(this, std::current_exception());
      }
      UpdateActions();
    });
    bar->addAction(action);
    return action;
  };
  ActionOpenExcelFile = add("ActionOpenExcelFile", "&Open Excel File...", [this] { ActionOpenExcelFileExecute(); });
  ActionLinkCell = add("ActionLinkCell", "&Link Cell", [this] { ActionLinkCellExecute(); });
  ActionLinkHorizontally = add("ActionLinkHorizontally", "Link &Horizontally", [this] { ActionLinkRangeExecute(false); });
  ActionLinkVertically = add("ActionLinkVertically", "Link &Vertically", [this] { ActionLinkRangeExecute(true); });
  ActionRemoveLink = add("ActionRemoveLink", "&Remove Link", [this] { ActionRemoveLinkExecute(); });
  ActionHelp = add("ActionHelp", "Help", [] { ShowContextHelp(ExcelMapHelpContext); });
  ActionHelp->SetShortCut("F1");

  auto* nameRow = new QHBoxLayout();
  auto* nameLabel = new QLabel("&Name:", this);
  EditName = new QLineEdit(this);
  EditName->setObjectName("EditName");
  EditName->setMaxLength(255);
  nameLabel->setBuddy(EditName);
  nameRow->addWidget(nameLabel);
  nameRow->addWidget(EditName, 1);
  layout->addLayout(nameRow);

  auto* split = new QSplitter(Qt::Horizontal, this);
  split->setObjectName("Splitter");
  FrameMapItems = new TFrameBidOptimizationExcelMapItems(split);
  FrameExcelFile = CreateFrame<TFrameExcelFile>(split);
  split->setStretchFactor(0, 2);
  split->setStretchFactor(1, 3);
  layout->addWidget(split, 1);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  // Made without the wrapper above, as it belongs to the OK button and not to the toolbar. A
  // failure in ActionFinishExecute is shown and the dialog stays open.
  ActionFinish = ActionList->AddAction("ActionFinish", "OK", [this](TAction*) {
    try {
      ActionFinishExecute();
    } catch (...) {
      HandleException(this, std::current_exception());
    }
  });
  ButtonOK = new TButton(this);
  ButtonOK->setObjectName("ButtonOK");
  BindButton(ButtonOK, ActionFinish);
  ButtonOK->SetDefault(true);
  ButtonCancel = new TButton(this);
  ButtonCancel->setObjectName("ButtonCancel");
  ButtonCancel->setText("Cancel");
  ButtonCancel->SetModalResult(mrCancel);
  ButtonCancel->SetCancel(true);
  ButtonHelp = new TButton(this);
  ButtonHelp->setObjectName("ButtonHelp");
  BindButton(ButtonHelp, ActionHelp);
  for (TButton* button : {ButtonOK, ButtonCancel, ButtonHelp}) buttons->addWidget(button);
  layout->addLayout(buttons);

  // These connections come last because UpdateActions reads both frames and the actions, which
  // must exist by then. A selection change in either grid can alter which links are possible.
  connect(EditName, &QLineEdit::textChanged, this, [this] {
    FEditor.Changed = true;
    UpdateActions();
  });
  FrameExcelFile->Grid->OnSelectionChange = [this](TStringGrid*) { UpdateActions(); };
  connect(FrameMapItems->Grid, &QTableWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
}

TFormBidOptimizationExcelMapProperties::~TFormBidOptimizationExcelMapProperties() = default;

// FEditor is loaded first, since the name and the grid are read from it. Setting the name raises
// textChanged only if the text differs: "A" put into an empty box sets Changed and enables OK,
// while an empty name there does not. The closing UpdateActions sees the finished state.
void TFormBidOptimizationExcelMapProperties::Load(TQVBidOptimizationExcelMap* map, const TXMLNode& model) {
  FEditor.Load(map, model);
  FrameExcelFile->NewWorkbook();
  // Showing an existing map's name counts as a change.
  EditName->setText(QM(FEditor.EditedMap().GetName().GetAsString()));
  FrameMapItems->InitMapItems(FEditor);
  EditName->setFocus();
  UpdateActions();
}

// Any result other than mrOk counts as cancelled. The edited map stays in FEditor and is reached
// through GetEditedMap.
bool TFormBidOptimizationExcelMapProperties::Execute(TQVBidOptimizationExcelMap* map, const TXMLNode& model) {
  Load(map, model);
  return ShowModal() == mrOk;
}

// Linking needs an active sheet and a current item row. A range link also needs an extent in its
// own direction: columns 2 to 4 of one row allow only the horizontal link, a block of several rows
// and columns allows both, and a single cell allows neither.
void TFormBidOptimizationExcelMapProperties::UpdateActions() {
  TGridRect selection;
  GetNormalizedGridSelection(FrameExcelFile->Grid, selection);
  const bool sheet = FrameExcelFile->GetActiveSheet() != nullptr;
  const bool row = FrameMapItems->CurrentRow() >= 0;
  ActionLinkCell->SetEnabled(sheet && row);
  ActionLinkHorizontally->SetEnabled(sheet && row && selection.Right > selection.Left);
  ActionLinkVertically->SetEnabled(sheet && row && selection.Bottom > selection.Top);
  ActionRemoveLink->SetEnabled(row);
  ActionFinish->SetEnabled(FEditor.Changed);
}

// Cancelling the file prompt leaves the open workbook as it was. Links already made are not
// touched by loading another file.
void TFormBidOptimizationExcelMapProperties::ActionOpenExcelFileExecute() {
  TFileDialogRequest request;
  request.Filter = "Excel Files (*.xls, *.xlsx)|*.xls;*.xlsx";
  request.DefaultExt = "xls";
  request.FileMustExist = true;
  if (!QuarnelPrompt().PromptForFileName(request)) return;
  FrameExcelFile->LoadFromFile(request.FileName);
}

void TFormBidOptimizationExcelMapProperties::ActionLinkCellExecute() {
  const int row = FrameMapItems->CurrentRow();
  if (row < 0 || !FrameExcelFile->GetActiveSheet()) return;
  const int column = FrameExcelFile->Grid->Col();
  const int cellRow = FrameExcelFile->Grid->Row();
  // Linkable columns and rows count from 1, so a position at index 0 in either direction is
  // ignored.
  if (column < 1 || cellRow < 1) return;
  FEditor.LinkMappedCell(row, FrameExcelFile->ActiveSheetName(), column, cellRow);
  FrameMapItems->RefreshMappedCell(row);
}

// The row is taken before Refresh, which makes row 0 current; without the last line the user would
// lose their place after each range link. The whole grid is redrawn because a range can link more
// than the one row.
void TFormBidOptimizationExcelMapProperties::ActionLinkRangeExecute(bool vertical) {
  const int row = FrameMapItems->CurrentRow();
  if (row < 0 || !FrameExcelFile->GetActiveSheet()) return;
  TGridRect selection;
  GetNormalizedGridSelection(FrameExcelFile->Grid, selection);
  // Index 0 is clamped to 1 here instead of refused: a selection from column 0 to 3 is linked as
  // columns 1 to 3.
  FEditor.LinkRange(row, std::max(1, selection.Left), std::max(1, selection.Top), std::max(1, selection.Right),
                    std::max(1, selection.Bottom), vertical, FrameExcelFile->ActiveSheetName());
  FrameMapItems->Refresh();
  FrameMapItems->Grid->setCurrentCell(row, FrameMapItems->Grid->columnCount() - 1);
}

// Collects the rows of the selected ranges, and falls back to the current row when nothing is
// selected. Rows are gathered before the first change, and each redraw touches one cell, so the
// row numbers stay valid throughout.
void TFormBidOptimizationExcelMapProperties::ActionRemoveLinkExecute() {
  std::vector<int> rows;
  for (const QTableWidgetSelectionRange& range : FrameMapItems->Grid->selectedRanges())
    for (int row = range.topRow(); row <= range.bottomRow(); ++row) rows.push_back(row);
  if (rows.empty() && FrameMapItems->CurrentRow() >= 0) rows.push_back(FrameMapItems->CurrentRow());
  for (const int row : rows) {
    FEditor.RemoveMapping(row);
    FrameMapItems->RefreshMappedCell(row);
  }
}

// Finish comes before the modal result: if it throws, the result is not set, the caller's handler
// shows the error and the user can correct the input. With nothing changed the dialog simply stays
// open.
void TFormBidOptimizationExcelMapProperties::ActionFinishExecute() {
  if (!FEditor.Changed) return;
  FEditor.Finish(EditName->text().toStdString());
  SetModalResult(mrOk);
}
