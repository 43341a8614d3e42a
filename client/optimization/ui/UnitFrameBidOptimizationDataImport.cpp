/*
 * Shows a two-dimension data grid in a table widget, backed by a separate model that holds the
 * layout and the values. Typed text stays in the table until ReadCells copies it to the model;
 * Rebuild goes the other way and replaces the table's contents. Moves, the switch and paste
 * therefore run ReadCells, change the model, then Rebuild, and typed text would be lost without
 * the first step. A cell is checked when the selection leaves it, and FLoading silences that check
 * during a rebuild or when a refused cell takes the selection back.
 */
#include "client/optimization/ui/UnitFrameBidOptimizationDataImport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/optimization/ui/UnitOptimizationDialogParts.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

QString QD(const std::string& text) { return QString::fromStdString(text); }

// Keys that the model refuses never reach the cell; each accepted one is reported.
class TGridKeyFilter : public QObject {
public:
  TGridKeyFilter(QObject* parent, TFrameBidOptimizationDataImport* frame) : QObject(parent), FFrame(frame) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const QString text = static_cast<QKeyEvent*>(event)->text();
    // Only a single printable character is put to the model, so Backspace and the arrow keys,
    // whose text is a control character or empty, pass through. Returning true swallows the key
    // before the editor sees it.
    if (text.size() == 1 && text[0].isPrint() && !FFrame->Model().AcceptsKey(text.toStdString()[0])) return true;
    if (FFrame->OnGridChange) FFrame->OnGridChange(FFrame);
    return false;
  }

private:
  TFrameBidOptimizationDataImport* FFrame;
};

class TGridDelegate : public QStyledItemDelegate {
public:
  TGridDelegate(QObject* parent, TFrameBidOptimizationDataImport* frame) : QStyledItemDelegate(parent), FFrame(frame) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    editor->installEventFilter(new TGridKeyFilter(editor, FFrame));
    return editor;
  }

private:
  TFrameBidOptimizationDataImport* FFrame;
};

}  // namespace

TFrameBidOptimizationDataImport::TFrameBidOptimizationDataImport(QWidget* parent,
                                                                 std::unique_ptr<TBidOptimizationDataGrid> model)
    : TQuarnelFrame(parent), FModel(std::move(model)) {
  setObjectName("FrameBidOptimizationDataImport");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  AddOptimizationDialogHeader(this, layout, "Import Data",
                              "Arrange the rows and columns according to the way your spreadsheet is set up, then copy "
                              "from your spreadsheet and paste into the top-left column of the selection.");
  Toolbar = new QToolBar(this);
  Toolbar->setObjectName("Toolbar");
  Toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  layout->addWidget(Toolbar);
  Grid = new QTableWidget(this);
  Grid->setObjectName("Grid");
  Grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  Grid->horizontalHeader()->setDefaultSectionSize(60);
  Grid->verticalHeader()->setDefaultSectionSize(18);
  Grid->verticalHeader()->setFixedWidth(200);
  Grid->setItemDelegate(new TGridDelegate(Grid, this));
  // Header texts too long for their cells are cut from the end.
  for (QHeaderView* header : {Grid->horizontalHeader(), Grid->verticalHeader()}) {
    header->setTextElideMode(Qt::ElideRight);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }
  Grid->setTextElideMode(Qt::ElideRight);
  layout->addWidget(Grid, 1);
  ActionList = new TActionList(this, "ActionList");
  // Wraps each action so that an exception ends in HandleException instead of leaving the handler,
  // and the move buttons are refreshed whether or not it failed. The function is captured by value
  // because the handler outlives this constructor.
  const auto add = [this](const char* name, const char* caption, std::function<void()> run) {
    TAction* action = ActionList->AddAction(name, caption, [this, run](TAction*) {
      try {
        run();
      } catch (...) {
        HandleException(this, std::current_exception());
      }
      UpdateActions();
    });
    Toolbar->addAction(action);
    return action;
  };
  // The position is read before Rebuild, which puts the selection on the first cell, and the
  // selection then follows the moved line. From row 2, column 1, a move up selects row 1, column
  // 1, and a move right selects row 2, column 2. UpdateActions disables moves off the edge.
  const auto move = [this](bool rows, bool back) {
    ReadCells();
    const int row = Grid->currentRow(), column = Grid->currentColumn();
    if (rows) FModel->MoveRow(row, back);
    else FModel->MoveColumn(column, back);
    Rebuild();
    Grid->setCurrentCell(rows ? row + (back ? -1 : 1) : row, rows ? column : column + (back ? -1 : 1));
  };
  ActionMoveRowUp = add("ActionMoveRowUp", "Move Row &Up", [move] { move(true, true); });
  ActionMoveRowDown = add("ActionMoveRowDown", "Move Row &Down", [move] { move(true, false); });
  ActionMoveColumnLeft = add("ActionMoveColumnLeft", "Move Column &Left", [move] { move(false, true); });
  ActionMoveColumnRight = add("ActionMoveColumnRight", "Move Column &Right", [move] { move(false, false); });
  ActionSwitchRowsAndColumns = add("ActionSwitchRowsAndColumns", "&Switch Rows and Columns", [this] {
    ReadCells();
    FModel->Switch();
    Rebuild();
  });
  ActionPaste = add("ActionPaste", "&Paste", [this] { ActionPasteExecute(); });
  ActionPaste->SetShortCut("Ctrl+V");
  Grid->addAction(ActionPaste);
  ActionRound = add("ActionRound", "Rou&nd", [this] {
    ActionRound->SetChecked(!ActionRound->Checked());
    FModel->Round = ActionRound->Checked();
  });
  ActionRound->SetHint("Round values as they are pasted in");
  ActionRound->SetChecked(FModel->Round);
  ActionRound->SetVisible(false);
  connect(Grid, &QTableWidget::currentCellChanged, this, [this](int row, int column, int previousRow, int previousColumn) {
    if (FLoading || previousRow < 0 || previousColumn < 0) return;
    if (row == previousRow && column == previousColumn) return;
    // Leaving a cell checks it; a refused value keeps the selection.
    QTableWidgetItem* item = Grid->item(previousRow, previousColumn);
    std::string text = item ? item->text().toStdString() : std::string();
    try {
      FModel->ValidateCell(previousRow, previousColumn, true, text);
      if (item && item->text().toStdString() != text) item->setText(QD(text));
    } catch (...) {
      // Going back is itself a selection change; without the flag it would check the newly entered
      // cell as if the user had left it. The flag is cleared before HandleException so that later
      // changes are checked again.
      FLoading = true;
      Grid->setCurrentCell(previousRow, previousColumn);
      FLoading = false;
      HandleException(this, std::current_exception());
    }
    UpdateActions();
  });
}

TFrameBidOptimizationDataImport::~TFrameBidOptimizationDataImport() = default;

void TFrameBidOptimizationDataImport::Initialize(const TXMLNode& eventRoot, int firstDimension, int secondDimension) {
  FModel->Initialize(eventRoot, firstDimension, secondDimension);
  Rebuild();
  if (!FModel->HasData())
    QuarnelPrompt().MessageDlg(TranslatedText(SMessageNoDataForDimensions), TMsgDlgType::mtInformation,
                               TMsgDlgButtons{TMsgDlgBtn::mbOK});
}

// Throws away the table's items and recreates them from the model. Without data the table has no
// rows or columns and is disabled; otherwise the selection ends on the first cell, so a caller
// that wants another position must save it first.
void TFrameBidOptimizationDataImport::Rebuild() {
  FLoading = true;
  Grid->clear();
  const bool data = FModel->HasData();
  Grid->setRowCount(data ? FModel->RowCount() : 0);
  Grid->setColumnCount(data ? FModel->ColumnCount() : 0);
  QStringList rows, columns;
  for (int row = 0; row < Grid->rowCount(); ++row) rows << QD(FModel->RowHeader(row));
  for (int column = 0; column < Grid->columnCount(); ++column) columns << QD(FModel->ColumnHeader(column));
  Grid->setVerticalHeaderLabels(rows);
  Grid->setHorizontalHeaderLabels(columns);
  for (int row = 0; row < Grid->rowCount(); ++row)
    for (int column = 0; column < Grid->columnCount(); ++column)
      Grid->setItem(row, column, new QTableWidgetItem(QD(FModel->Cell(row, column))));
  for (int column = 0; column < Grid->columnCount(); ++column) Grid->setColumnWidth(column, 120);
  Grid->setEnabled(data);
  if (data) Grid->setCurrentCell(0, 0);
  FLoading = false;
  UpdateActions();
}

// Copies without validating; positions that hold no item keep the model's value.
void TFrameBidOptimizationDataImport::ReadCells() {
  for (int row = 0; row < Grid->rowCount(); ++row)
    for (int column = 0; column < Grid->columnCount(); ++column)
      if (const QTableWidgetItem* item = Grid->item(row, column)) FModel->SetCell(row, column, item->text().toStdString());
}

// Unlike the check on leaving a cell, this lets the exception reach the caller, with the cell's
// text still as typed. With no current cell it does nothing.
void TFrameBidOptimizationDataImport::ValidateCurrentCell() {
  const int row = Grid->currentRow(), column = Grid->currentColumn();
  if (row < 0 || column < 0) return;
  QTableWidgetItem* item = Grid->item(row, column);
  std::string text = item ? item->text().toStdString() : std::string();
  FModel->ValidateCell(row, column, true, text);
  if (item) item->setText(QD(text));
}

void TFrameBidOptimizationDataImport::ActionPasteExecute() {
  ReadCells();
  // A current index of -1 becomes 0, so with no current cell the paste starts at the top left. If
  // Paste throws, Rebuild is skipped and the table keeps its texts.
  FModel->Paste(QGuiApplication::clipboard()->text().toStdString(), std::max(0, Grid->currentRow()),
                std::max(0, Grid->currentColumn()));
  const int row = Grid->currentRow(), column = Grid->currentColumn();
  Rebuild();
  if (row >= 0 && column >= 0) Grid->setCurrentCell(row, column);
  if (OnGridChange) OnGridChange(this);
}

// Typed text is read first, so the result reflects what the table holds, but nothing is validated
// here; ValidateCurrentCell is a separate call.
std::string TFrameBidOptimizationDataImport::GetXml() {
  ReadCells();
  return FModel->GetXml();
}

// With three rows, row 0 can only move down, row 2 only up and row 1 both ways. A current index of
// -1 disables both buttons of its pair.
void TFrameBidOptimizationDataImport::UpdateActions() {
  const int row = Grid->currentRow(), column = Grid->currentColumn();
  ActionMoveRowUp->SetEnabled(row > 0);
  ActionMoveRowDown->SetEnabled(row >= 0 && row < Grid->rowCount() - 1);
  ActionMoveColumnLeft->SetEnabled(column > 0);
  ActionMoveColumnRight->SetEnabled(column >= 0 && column < Grid->columnCount() - 1);
}

TFrameBidOptimizationDataImportQuantities::TFrameBidOptimizationDataImportQuantities(QWidget* parent)
    : TFrameBidOptimizationDataImport(parent, std::make_unique<TBidOptimizationQuantityGrid>()) {
  setObjectName("FrameBidOptimizationDataImportQuantities");
  // The base class hides the rounding button; it is shown here and starts on. The mark and the
  // model's flag are set separately and must agree, since ActionPasteExecute does not look at the
  // button.
  ActionRound->SetVisible(true);
  ActionRound->SetChecked(true);
  Model().Round = true;
}

// Field() casts the model to the grid type created here, so the two must be changed together. The
// rounding button stays hidden.
TFrameBidOptimizationDataImportCustomFields::TFrameBidOptimizationDataImportCustomFields(QWidget* parent)
    : TFrameBidOptimizationDataImport(parent, std::make_unique<TBidOptimizationCustomFieldGrid>()) {
  setObjectName("FrameBidOptimizationDataImportCustomFields");
}
