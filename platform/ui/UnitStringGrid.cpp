/*
 * Shows a table whose texts come from a callback, by putting a model without storage under Qt's
 * table view. The model and the view count only the scrolling cells from 0, while callers use grid
 * positions that include the fixed row and column, so the fixed counts are added on the way out
 * and subtracted on the way in. Cell, header and editor texts pass through CellText to the owner's
 * callback. A change of size or of the fixed counts resets the model, so the view asks for its row
 * and column counts again.
 */
#include "platform/ui/UnitStringGrid.h"

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

// {5, 2, 1, 4} becomes {1, 2, 5, 4}: each axis is ordered on its own.
TGridRect NormalizedGridRect(const TGridRect& rect) {
  return {std::min(rect.Left, rect.Right), std::min(rect.Top, rect.Bottom), std::max(rect.Left, rect.Right),
          std::max(rect.Top, rect.Bottom)};
}

// Rows and columns of the model are the grid's scrolling cells; the fixed row and column are the
// view's headers. Nothing is stored: every text is asked of the grid when the view paints it.
class TStringGridModel : public QAbstractTableModel {
public:
  explicit TStringGridModel(TStringGrid* grid) : QAbstractTableModel(grid), FGrid(grid) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    // A table has no child rows, so a valid parent gives 0. With 5 rows and 1 fixed row the model
    // has 4; the lower bound covers a grid of 0 rows that still has its fixed row, which would
    // give -1.
    return parent.isValid() ? 0 : std::max(0, FGrid->RowCount() - FGrid->FixedRows());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : std::max(0, FGrid->ColCount() - FGrid->FixedCols());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    // The edit role gets the same text, so an editor opens with what the cell shows.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
      return QString::fromStdString(
          FGrid->CellText(index.column() + FGrid->FixedCols(), index.row() + FGrid->FixedRows()));
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignTop));
    return {};
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role == Qt::DisplayRole) {
      // With one fixed column, section 2 asks for cell (3, 0). The empty text without a fixed row
      // keeps Qt's default section numbers from appearing.
      if (orientation == Qt::Horizontal)
        return FGrid->FixedRows() ? QString::fromStdString(FGrid->CellText(section + FGrid->FixedCols(), 0))
                                  : QString();
      return FGrid->FixedCols() ? QString::fromStdString(FGrid->CellText(0, section + FGrid->FixedRows()))
                                : QString();
    }
    if (role == Qt::TextAlignmentRole && orientation == Qt::Vertical)
      return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignTop));
    return QAbstractTableModel::headerData(section, orientation, role);
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (FEditing) result |= Qt::ItemIsEditable;
    return result;
  }

  // The new text goes to the callback and is not kept here. The dataChanged signal makes the view
  // ask for the cell again, so it shows whatever the owner made of the entry.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!index.isValid() || role != Qt::EditRole || !FGrid->OnSetEditText) return false;
    FGrid->OnSetEditText(index.column() + FGrid->FixedCols(), index.row() + FGrid->FixedRows(),
                         value.toString().toStdString());
    emit dataChanged(index, index);
    return true;
  }

  // A reset also drops the view's current cell and selection; a caller that wants them back must
  // set them again afterwards.
  void Reset() {
    beginResetModel();
    endResetModel();
  }

  bool FEditing = false;

private:
  TStringGrid* FGrid;
};

// The model is a child of the grid, so Qt deletes it with the grid.
TStringGrid::TStringGrid(QWidget* parent, const std::string& name) : QTableView(parent), FModel(new TStringGridModel(this)) {
  if (!name.empty()) setObjectName(QString::fromStdString(name));
  setModel(FModel);
  // The two scroll modes decide the unit of each scroll bar, rows down and pixels across;
  // SetTopRow and SetLeftCol depend on them.
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setMinimumSectionSize(1);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setMinimumSectionSize(8);
  horizontalHeader()->setDefaultSectionSize(64);
  // The vertical header's width would otherwise be measured over all its sections.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // A header receives its mouse presses on its viewport, so the filter must sit there and not on
  // the header itself.
  horizontalHeader()->viewport()->installEventFilter(this);
  verticalHeader()->viewport()->installEventFilter(this);
  // The button found is the corner button that the table view creates for itself.
  if (auto* corner = findChild<QAbstractButton*>()) corner->installEventFilter(this);
  // The selection model exists only after setModel. Another setModel call would bring a new one,
  // and these two connections would stay with the old.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    if (OnSelectCell && current.isValid()) OnSelectCell(this, current.column() + FFixedCols, current.row() + FFixedRows);
  });
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (OnSelectionChange) OnSelectionChange(this);
  });
}

TStringGrid::~TStringGrid() = default;

std::string TStringGrid::CellText(int col, int row) {
  ++FTextRequests;
  return OnGetCellText ? OnGetCellText(col, row) : std::string();
}

void TStringGrid::Reset() {
  FModel->Reset();
  horizontalHeader()->setVisible(FFixedRows > 0);
  verticalHeader()->setVisible(FFixedCols > 0);
}

void TStringGrid::SetColCount(int count) { SetSize(count, FRowCount); }
void TStringGrid::SetRowCount(int count) { SetSize(FColCount, count); }

void TStringGrid::SetSize(int colCount, int rowCount) {
  FColCount = std::max(0, colCount);
  FRowCount = std::max(0, rowCount);
  Reset();
}

void TStringGrid::SetFixedRows(int count) {
  // There is one header at most on each side, so 3 becomes 1. The total row count stays, so going
  // from 1 to 0 turns the header row into a scrolling row.
  FFixedRows = std::clamp(count, 0, 1);
  Reset();
}

void TStringGrid::SetFixedCols(int count) {
  FFixedCols = std::clamp(count, 0, 1);
  Reset();
}

void TStringGrid::SetDefaultRowHeight(int height) {
  verticalHeader()->setDefaultSectionSize(height);
  horizontalHeader()->setFixedHeight(height + 2);
}

void TStringGrid::SetDefaultColWidth(int width) { horizontalHeader()->setDefaultSectionSize(width); }

int TStringGrid::ColWidth(int col) const {
  // The fixed column is the vertical header; with it, column 3 is header section 2.
  if (col < FFixedCols) return verticalHeader()->width();
  return horizontalHeader()->sectionSize(col - FFixedCols);
}

void TStringGrid::SetColWidth(int col, int width) {
  if (col < FFixedCols)
    verticalHeader()->setFixedWidth(width);
  else
    horizontalHeader()->resizeSection(col - FFixedCols, width);
}

void TStringGrid::SetRangeSelect(bool value) {
  setSelectionMode(value ? QAbstractItemView::ContiguousSelection : QAbstractItemView::SingleSelection);
}

void TStringGrid::SetEditing(bool value) {
  // Qt needs both the model's editable flag and the view's triggers before a user can open an
  // editor, so the two change together.
  FModel->FEditing = value;
  setEditTriggers(value ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed
                        : QAbstractItemView::NoEditTriggers);
}

int TStringGrid::Col() const {
  const QModelIndex current = currentIndex();
  // Without a current cell, as after a reset, the answer is the first scrolling column; Row does
  // the same.
  return (current.isValid() ? current.column() : 0) + FFixedCols;
}

int TStringGrid::Row() const {
  const QModelIndex current = currentIndex();
  return (current.isValid() ? current.row() : 0) + FFixedRows;
}

void TStringGrid::SetCell(int col, int row) {
  const QModelIndex index = FModel->index(row - FFixedRows, col - FFixedCols);
  // A fixed or outside position gives an invalid index, so the call changes nothing: row 0 with
  // one fixed row becomes model row -1.
  if (!index.isValid()) return;
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  scrollTo(index);
}

TGridRect TStringGrid::Selection() const {
  const QItemSelection selection = selectionModel()->selection();
  if (selection.isEmpty()) return {Col(), Row(), Col(), Row()};
  // The bounds start inside out, so the first range replaces all four. With one fixed row and
  // column, model columns 1 to 2 and rows 0 to 3 give {2, 1, 3, 4}.
  int left = FColCount, top = FRowCount, right = -1, bottom = -1;
  for (const QItemSelectionRange& range : selection) {
    left = std::min(left, range.left());
    top = std::min(top, range.top());
    right = std::max(right, range.right());
    bottom = std::max(bottom, range.bottom());
  }
  return {left + FFixedCols, top + FFixedRows, right + FFixedCols, bottom + FFixedRows};
}

void TStringGrid::SetSelection(const TGridRect& rect) {
  const TGridRect normal = NormalizedGridRect(rect);
  const int rows = FModel->rowCount(), cols = FModel->columnCount();
  // An empty model must leave here, because clamping to 0 and -1 is undefined.
  if (rows == 0 || cols == 0) return;
  // With 5 rows and 1 fixed, Bottom 9 becomes 8 and is clamped to 3, which is grid row 4. A
  // rectangle wholly in the fixed row selects in the first scrolling row.
  const QModelIndex topLeft = FModel->index(std::clamp(normal.Top - FFixedRows, 0, rows - 1),
                                            std::clamp(normal.Left - FFixedCols, 0, cols - 1));
  const QModelIndex bottomRight = FModel->index(std::clamp(normal.Bottom - FFixedRows, 0, rows - 1),
                                                std::clamp(normal.Right - FFixedCols, 0, cols - 1));
  selectionModel()->select(QItemSelection(topLeft, bottomRight), QItemSelectionModel::ClearAndSelect);
}

// rowAt gives -1 when no row lies at the top edge; the first scrolling row is then returned.
int TStringGrid::TopRow() const { return std::max(0, rowAt(0)) + FFixedRows; }
int TStringGrid::LeftCol() const { return std::max(0, columnAt(0)) + FFixedCols; }

void TStringGrid::SetTopRow(int row) { verticalScrollBar()->setValue(std::max(0, row - FFixedRows)); }

void TStringGrid::SetLeftCol(int col) {
  // With columns 64 pixels wide and one fixed, column 4 is section 3 and scrolls to pixel 192.
  horizontalScrollBar()->setValue(horizontalHeader()->sectionPosition(std::max(0, col - FFixedCols)));
}

// The headers paint on viewports of their own and need their own updates. Unlike Reset, this keeps
// the current cell and the selection.
void TStringGrid::InvalidateGrid() {
  viewport()->update();
  horizontalHeader()->viewport()->update();
  verticalHeader()->viewport()->update();
}

bool TStringGrid::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && OnFixedCellMouseDown) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      int col = -1, row = -1;
      const QPoint at = mouse->position().toPoint();
      if (watched == horizontalHeader()->viewport()) {
        const int section = horizontalHeader()->logicalIndexAt(at);
        // Past the last section the index is -1, so col stays -1 and no callback runs.
        if (section >= 0) col = section + FFixedCols, row = 0;
      } else if (watched == verticalHeader()->viewport()) {
        const int section = verticalHeader()->logicalIndexAt(at);
        if (section >= 0) col = 0, row = section + FFixedRows;
      } else if (qobject_cast<QAbstractButton*>(watched)) {
        col = 0, row = 0;
      }
      // Presses on the header's resize handles keep resizing the column.
      bool onHandle = false;
      if (watched == horizontalHeader()->viewport() && col >= 0) {
        const QHeaderView* header = horizontalHeader();
        const int section = col - FFixedCols;
        const int start = header->sectionViewportPosition(section);
        const int end = start + header->sectionSize(section);
        // Three pixels at either border count as the handle. A section from 64 to 128 reports
        // presses at 68 to 124. The first section has no column before it to resize, so its left
        // border counts as the cell.
        onHandle = at.x() >= end - 3 || (section > 0 && at.x() <= start + 3);
      }
      if (col >= 0 && !onHandle) {
        bool handled = false;
        OnFixedCellMouseDown(this, col, row, handled);
        // Returning true stops the press before the header or corner button sees it; an unhandled
        // press goes on to Qt.
        if (handled) return true;
      }
    }
  }
  return QTableView::eventFilter(watched, event);
}

void TStringGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt goes first, so with editing on the cell's editor may be open already when OnDblClick runs.
  QTableView::mouseDoubleClickEvent(event);
  if (OnDblClick) OnDblClick(this);
}
