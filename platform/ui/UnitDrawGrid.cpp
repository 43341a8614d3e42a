/*
 * Paints the grid, turns presses, keys and scrolling into a current cell and a top row, and gives
 * Qt accessible objects that describe it. Painting, hit testing and the accessible rectangles
 * share one geometry: ColumnX and RowY turn cells into viewport positions, and MouseToCell goes
 * the other way. Vertical position is kept twice, as FTopRow and as the scroll bar's value plus
 * FFixedRows, and SetTopRow and scrollContentsBy carry a change from one to the other. The
 * accessible classes hold only positions and ask DescribeCell and CellRect at each call. Setters
 * that change counts or sizes must refresh the scroll bars before repainting.
 */
#include "platform/ui/UnitDrawGrid.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>

namespace {

// The accessible side of the grid: a table of cells, each cell with its drawn parts as children.
// Cells and parts are registered with Qt's accessibility cache and freed by their owner; their
// words and places are read from the grid whenever asked, so they never go stale.
class TDrawnPartAccessible : public QAccessibleInterface {
public:
  TDrawnPartAccessible(TDrawGrid* grid, QAccessibleInterface* cell, int col, int row, int index)
      : FGrid(grid), FCell(cell), FCol(col), FRow(row), FIndex(index) {}
  // Turns false when the grid is destroyed or the cell no longer describes a part at this index,
  // though the object itself lives on until its cell frees it.
  bool isValid() const override { return FGrid && Part().has_value(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return FGrid ? FGrid->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return FCell; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    const auto part = Part();
    if (!part) return {};
    if (t == QAccessible::Name) return QString::fromStdString(part->Name);
    // What the picture shows is given as both value and description, so a reader asking for either
    // one gets it.
    if (t == QAccessible::Value || t == QAccessible::Description) return QString::fromStdString(part->Shown);
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    const auto part = Part();
    if (!part || part->Rect.isEmpty()) return {};
    // Part rectangles are in viewport coordinates while accessibility works in screen coordinates,
    // so only the corner is mapped and the size is kept.
    return QRect(FGrid->viewport()->mapToGlobal(part->Rect.topLeft()), part->Rect.size());
  }
  QAccessible::Role role() const override { return QAccessible::Graphic; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.invisible = rect().isEmpty();
    return state;
  }

private:
  // Describes the whole cell again and copies out one part. The index is checked against the fresh
  // list, because the cell may have fewer parts now than when this object was made.
  std::optional<TDrawnCellPart> Part() const {
    if (!FGrid) return std::nullopt;
    TDrawnCell cell = FGrid->DescribeCell(FCol, FRow);
    if (FIndex >= static_cast<int>(cell.Parts.size())) return std::nullopt;
    return cell.Parts[static_cast<size_t>(FIndex)];
  }

  // Becomes null when the grid is destroyed, which is why the methods test it before use.
  QPointer<TDrawGrid> FGrid;
  // Not owned: the cell creates its parts and deletes them in its destructor, so this pointer
  // outlives the part's use of it.
  QAccessibleInterface* FCell;
  int FCol;
  int FRow;
  int FIndex;
};

class TDrawnCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
  TDrawnCellAccessible(TDrawGrid* grid, QAccessibleInterface* table, int col, int row)
      : FGrid(grid), FTable(table), FCol(col), FRow(row) {}
  // Deleting by id removes each part from Qt's accessibility cache as well as from memory.
  ~TDrawnCellAccessible() override {
    for (const auto& [index, id] : FParts) QAccessible::deleteAccessibleInterface(id);
  }
  // A cell object stays cached when the grid shrinks past it; it is invalid until the counts cover
  // its position again.
  bool isValid() const override { return FGrid && FCol < FGrid->ColCount() && FRow < FGrid->RowCount(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return FGrid ? FGrid->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return FTable; }
  // Creates the part's object on first request and returns the same one afterwards, so clients can
  // compare pointers. The index is checked against the current part count, so a cached part beyond
  // a shortened list is not handed out.
  QAccessibleInterface* child(int index) const override {
    if (!FGrid || index < 0 || index >= childCount()) return nullptr;
    auto found = FParts.find(index);
    if (found == FParts.end())
      found = FParts.emplace(index, QAccessible::registerAccessibleInterface(new TDrawnPartAccessible(
                                        FGrid, const_cast<TDrawnCellAccessible*>(this), FCol, FRow, index)))
                  .first;
    return QAccessible::accessibleInterface(found->second);
  }
  // Runs OnDescribeCell on each call, so the handler should be cheap and free of side effects.
  int childCount() const override { return FGrid ? static_cast<int>(FGrid->DescribeCell(FCol, FRow).Parts.size()) : 0; }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; i < childCount(); ++i)
      if (this->child(i) == child) return i;
    return -1;
  }
  // Takes screen coordinates, like rect(). A part with an empty rectangle contains no point and is
  // passed over.
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = 0; i < childCount(); ++i)
      if (QAccessibleInterface* part = child(i); part->rect().contains(x, y)) return part;
    return nullptr;
  }
  QString text(QAccessible::Text t) const override {
    if (!FGrid || (t != QAccessible::Name && t != QAccessible::Value)) return {};
    return QString::fromStdString(FGrid->DescribeCell(FCol, FRow).Text);
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!FGrid) return {};
    const QRect cell = FGrid->CellRect(FCol, FRow);
    if (cell.isEmpty()) return {};
    return QRect(FGrid->viewport()->mapToGlobal(cell.topLeft()), cell.size());
  }
  QAccessible::Role role() const override {
    // Rows are tested first, so a corner cell that is in both a fixed row and a fixed column
    // counts as a column header.
    if (FGrid && FRow < FGrid->FixedRows()) return QAccessible::ColumnHeader;
    if (FGrid && FCol < FGrid->FixedCols()) return QAccessible::RowHeader;
    return QAccessible::Cell;
  }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.invisible = rect().isEmpty();
    state.selectable = true;
    state.selected = FGrid && FGrid->Col() == FCol && FGrid->Row() == FRow;
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast to the second base class matters: the caller gets a void pointer and treats it as
    // the table cell interface, so it must already point at that base.
    return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
  }

  // QAccessibleTableCellInterface
  bool isSelected() const override { return FGrid && FGrid->Col() == FCol && FGrid->Row() == FRow; }
  QList<QAccessibleInterface*> columnHeaderCells() const override;
  QList<QAccessibleInterface*> rowHeaderCells() const override;
  int columnIndex() const override { return FCol; }
  int rowIndex() const override { return FRow; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return FTable; }

private:
  QPointer<TDrawGrid> FGrid;
  QAccessibleInterface* FTable;
  int FCol;
  int FRow;
  // Maps part index to cache id. It is mutable because child() is const in Qt's interface yet
  // fills it on demand.
  mutable std::map<int, QAccessible::Id> FParts;
};

class TDrawGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
  explicit TDrawGridAccessible(TDrawGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
  // Frees the cells, and each cell's destructor then frees its own parts.
  ~TDrawGridAccessible() override {
    for (const auto& [cell, id] : FCells) QAccessible::deleteAccessibleInterface(id);
  }
  // The unchecked cast holds because DrawGridAccessibleFactory builds this object for a TDrawGrid
  // only.
  TDrawGrid* Grid() const { return static_cast<TDrawGrid*>(widget()); }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    // Other interfaces are left to the base class, which supports those common to widgets.
    return QAccessibleWidget::interface_cast(type);
  }
  // The cells in rows, row by row, as the table's children.
  int childCount() const override { return Grid()->ColCount() * Grid()->RowCount(); }
  QAccessibleInterface* child(int index) const override {
    const int cols = Grid()->ColCount();
    // The test for zero columns comes before the division below. With 5 columns, index 7 gives row
    // 1, column 2.
    if (index < 0 || cols == 0 || index >= childCount()) return nullptr;
    return cellAt(index / cols, index % cols);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // Reverses child(): with 5 columns, row 1 and column 2 give 1 * 5 + 2 = 7. An object without a
    // table cell interface is not a child here. The const_cast is needed because Qt's accessor is
    // not const.
    if (const auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface())
      return cell->rowIndex() * Grid()->ColCount() + cell->columnIndex();
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // The point arrives in screen coordinates, and MouseToCell expects viewport ones.
    const QPoint at = Grid()->viewport()->mapFromGlobal(QPoint(x, y));
    int col = 0;
    int row = 0;
    return Grid()->MouseToCell(at.x(), at.y(), col, row) ? cellAt(row, col) : nullptr;
  }

  // QAccessibleTableInterface
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  // The one place where cell objects are made; child(), childAt() and the header lists come
  // through here, so a position keeps a single object. Note the order: arguments are row then
  // column, the map key is column then row.
  QAccessibleInterface* cellAt(int row, int column) const override {
    if (row < 0 || column < 0 || row >= Grid()->RowCount() || column >= Grid()->ColCount()) return nullptr;
    auto found = FCells.find({column, row});
    if (found == FCells.end())
      found = FCells.emplace(std::make_pair(column, row),
                             QAccessible::registerAccessibleInterface(new TDrawnCellAccessible(
                                 Grid(), const_cast<TDrawGridAccessible*>(this), column, row)))
                  .first;
    return QAccessible::accessibleInterface(found->second);
  }
  int selectedCellCount() const override { return 1; }
  // The current cell is reported as the selection.
  QList<QAccessibleInterface*> selectedCells() const override { return {cellAt(Grid()->Row(), Grid()->Col())}; }
  QString columnDescription(int column) const override {
    // The first fixed row serves as the column's heading, even when there are several fixed rows.
    return Grid()->FixedRows() > 0 ? QString::fromStdString(Grid()->DescribeCell(column, 0).Text) : QString();
  }
  QString rowDescription(int row) const override {
    return Grid()->FixedCols() > 0 ? QString::fromStdString(Grid()->DescribeCell(0, row).Text) : QString();
  }
  // Whole rows and columns are never selected, so the queries below answer empty and requests to
  // select or unselect are refused with false.
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return 0; }
  int columnCount() const override { return Grid()->ColCount(); }
  int rowCount() const override { return Grid()->RowCount(); }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override { return {}; }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int) const override { return false; }
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  // Nothing to update: cells are keyed by position and read their contents from the grid when
  // asked.
  void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
  mutable std::map<std::pair<int, int>, QAccessible::Id> FCells;
};

// Lists the fixed rows above this cell. Stopping at FRow keeps a header from naming itself: with 2
// fixed rows, a cell in row 1 gets only row 0, and one in row 0 gets none.
QList<QAccessibleInterface*> TDrawnCellAccessible::columnHeaderCells() const {
  QList<QAccessibleInterface*> cells;
  if (!FGrid) return cells;
  auto* table = FTable->tableInterface();
  for (int row = 0; row < FGrid->FixedRows() && row < FRow; ++row) cells.append(table->cellAt(row, FCol));
  return cells;
}

// The same rule across: the fixed columns to the left of this cell, without the cell itself.
QList<QAccessibleInterface*> TDrawnCellAccessible::rowHeaderCells() const {
  QList<QAccessibleInterface*> cells;
  if (!FGrid) return cells;
  auto* table = FTable->tableInterface();
  for (int col = 0; col < FGrid->FixedCols() && col < FCol; ++col) cells.append(table->cellAt(FRow, col));
  return cells;
}

// Returning nullptr for other classes lets Qt go on to its other factories.
QAccessibleInterface* DrawGridAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("TDrawGrid") && object && object->isWidgetType())
    if (auto* grid = qobject_cast<TDrawGrid*>(object)) return new TDrawGridAccessible(grid);
  return nullptr;
}

}  // namespace

TDrawGrid::TDrawGrid(QWidget* parent, const std::string& name) : QAbstractScrollArea(parent) {
  // A static initialiser runs once, so the factory is installed with the first grid and not again
  // for later ones.
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(DrawGridAccessibleFactory);
    return true;
  }();
  (void)factoryInstalled;
  setObjectName(QString::fromStdString(name));
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  SetColCount(5);
  SetRowCount(5);
}

// Remaining columns keep their widths and new ones take the default width. A negative count is
// treated as 0, and the current column is pulled back to the last one, or to 0 in an empty grid.
void TDrawGrid::SetColCount(int count) {
  FColWidths.resize(static_cast<size_t>(std::max(count, 0)), FDefaultColWidth);
  FCol = std::clamp(FCol, 0, std::max(ColCount() - 1, 0));
  UpdateScrollBars();
  InvalidateGrid();
}

void TDrawGrid::SetRowCount(int count) {
  FRowCount = std::max(count, 0);
  FRow = std::clamp(FRow, 0, std::max(FRowCount - 1, 0));
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires, when there are no scrolling rows.
  FTopRow = std::clamp(FTopRow, FFixedRows, std::max(FFixedRows, FRowCount - 1));
  UpdateScrollBars();
  InvalidateGrid();
}

void TDrawGrid::SetFixedRows(int count) {
  FFixedRows = std::max(count, 0);
  FTopRow = std::max(FTopRow, FFixedRows);
  UpdateScrollBars();
  InvalidateGrid();
}

void TDrawGrid::SetFixedCols(int count) {
  FFixedCols = std::max(count, 0);
  UpdateScrollBars();
  InvalidateGrid();
}

void TDrawGrid::SetDefaultRowHeight(int height) {
  // At least 1, because VisibleRowCount and MouseToCell divide by the row height.
  FRowHeight = std::max(height, 1);
  UpdateScrollBars();
  InvalidateGrid();
}

// A column outside the grid has width 0.
int TDrawGrid::ColWidth(int col) const {
  return col >= 0 && col < ColCount() ? FColWidths[static_cast<size_t>(col)] : 0;
}

void TDrawGrid::SetColWidth(int col, int width) {
  if (col < 0 || col >= ColCount() || FColWidths[static_cast<size_t>(col)] == width) return;
  FColWidths[static_cast<size_t>(col)] = width;
  UpdateScrollBars();
  InvalidateGrid();
}

// Clamps to the grid but not out of the fixed cells; the mouse and key handlers see to that.
// OnSelectCell runs on each call, even when the cell stays the same, and comes last, so its
// handler sees the new cell and the final scroll position.
void TDrawGrid::SetCell(int col, int row) {
  col = std::clamp(col, 0, std::max(ColCount() - 1, 0));
  row = std::clamp(row, 0, std::max(FRowCount - 1, 0));
  FCol = col;
  FRow = row;
  // Keep the current row in view.
  if (row >= FFixedRows) {
    // Scrolls no further than needed. With top row 1 and 10 visible rows, moving to row 11 makes
    // the top row 11 - 10 + 1 = 2, which puts row 11 last.
    if (row < FTopRow) SetTopRow(row);
    else if (row >= FTopRow + VisibleRowCount()) SetTopRow(row - VisibleRowCount() + 1);
  }
  InvalidateGrid();
  if (OnSelectCell) OnSelectCell(this, FCol, FRow);
}

// Counts whole scrolling rows only: a height of 250 with one fixed row of 22 leaves 228, so 10
// rows. The minimum of 1 keeps paging moving in a very small viewport.
int TDrawGrid::VisibleRowCount() const {
  const int space = viewport()->height() - FFixedRows * FRowHeight;
  return std::max(space / FRowHeight, 1);
}

void TDrawGrid::SetTopRow(int row) {
  // The last top row that still fills the view: with 100 rows and 10 visible it is 90, showing
  // rows 90 to 99.
  const int last = std::max(FFixedRows, FRowCount - VisibleRowCount());
  row = std::clamp(row, FFixedRows, last);
  if (row == FTopRow) return;
  // Must be set before the scroll bar: setValue leads to scrollContentsBy, which then finds the
  // top row already right and does not report the change a second time.
  FTopRow = row;
  verticalScrollBar()->setValue(FTopRow - FFixedRows);
  InvalidateGrid();
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}

int TDrawGrid::FixedWidth() const {
  int width = 0;
  for (int c = 0; c < std::min(FFixedCols, ColCount()); ++c) width += ColWidth(c);
  return width;
}

// Fixed columns ignore the scroll bar; the others start after them and shift left by its value.
// With widths of 64, one fixed column and a scroll of 30, column 1 starts at 34, partly behind the
// fixed one.
int TDrawGrid::ColumnX(int col) const {
  int x = 0;
  if (col < FFixedCols) {
    for (int c = 0; c < col; ++c) x += ColWidth(c);
    return x;
  }
  x = FixedWidth() - horizontalScrollBar()->value();
  for (int c = FFixedCols; c < col; ++c) x += ColWidth(c);
  return x;
}

// Returns -1 for a scrolling row above the top row; callers test for a negative value. With one
// fixed row, top row 5 and height 22, row 6 lies at (1 + 6 - 5) * 22 = 44.
int TDrawGrid::RowY(int row) const {
  if (row < FFixedRows) return row * FRowHeight;
  if (row < FTopRow) return -1;
  return (FFixedRows + row - FTopRow) * FRowHeight;
}

QRect TDrawGrid::CellRect(int col, int row) const {
  if (col < 0 || col >= ColCount() || row < 0 || row >= FRowCount) return {};
  const int y = RowY(row);
  // A row cut off by the bottom edge still gets its full rectangle; one that starts below the edge
  // gets none.
  if (y < 0 || y >= viewport()->height()) return {};
  const int x = ColumnX(col);
  return QRect(x, y, ColWidth(col), FRowHeight);
}

bool TDrawGrid::MouseToCell(int x, int y, int& col, int& row) const {
  if (x < 0 || y < 0) return false;
  row = y / FRowHeight;
  if (row >= FFixedRows) row = FTopRow + row - FFixedRows;
  if (row >= FRowCount) return false;
  for (int c = 0; c < ColCount(); ++c) {
    const int left = ColumnX(c);
    // Skips a scrolling column that lies wholly behind the fixed ones. One only partly covered is
    // matched below, but just for points right of the fixed columns, since the fixed column is
    // what shows there.
    if (c >= FFixedCols && left < FixedWidth() && left + ColWidth(c) <= FixedWidth()) continue;
    if (x >= left && x < left + ColWidth(c) && (c < FFixedCols || x >= FixedWidth())) {
      col = c;
      return true;
    }
  }
  return false;
}

void TDrawGrid::InvalidateGrid() { viewport()->update(); }

TDrawnCell TDrawGrid::DescribeCell(int col, int row) const {
  // Gives an empty description for a position outside the grid, which the accessible objects rely
  // on after the counts shrink.
  if (!OnDescribeCell || col < 0 || row < 0 || col >= ColCount() || row >= FRowCount) return {};
  return OnDescribeCell(const_cast<TDrawGrid*>(this), col, row, CellRect(col, row));
}

// The horizontal range is in pixels, the vertical one in rows. Four scrolling columns of 64 make
// 256; in a viewport of 200 with 64 fixed, 136 remain, so the range ends at 120. Needed after any
// change of counts, widths, row height or viewport size.
void TDrawGrid::UpdateScrollBars() {
  int total = 0;
  for (int c = FFixedCols; c < ColCount(); ++c) total += ColWidth(c);
  const int space = std::max(viewport()->width() - FixedWidth(), 0);
  horizontalScrollBar()->setRange(0, std::max(total - space, 0));
  horizontalScrollBar()->setPageStep(std::max(space, 1));
  const int rows = std::max(FRowCount - FFixedRows, 0);
  verticalScrollBar()->setRange(0, std::max(rows - VisibleRowCount(), 0));
  verticalScrollBar()->setPageStep(VisibleRowCount());
}

void TDrawGrid::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const int height = viewport()->height();
  const auto paintCell = [&](int col, int row, const QRect& rect) {
    // Saved and restored around each cell, so a pen, font or clip set by OnDrawCell does not carry
    // over to the next cell.
    painter.save();
    // A scrolling column is clipped at the edge of the fixed ones, so a cell partly scrolled
    // behind them cannot paint over them.
    painter.setClipRect(col < FFixedCols ? rect : rect.intersected(QRect(FixedWidth(), 0, viewport()->width(), height)));
    painter.fillRect(rect, palette().base());
    // Tells OnDrawCell which cell is current whether or not the grid has keyboard focus; the focus
    // rectangle below needs both.
    const bool focused = col == FCol && row == FRow && col >= FFixedCols && row >= FFixedRows;
    if (OnDrawCell) OnDrawCell(this, col, row, rect, painter, focused);
    if (focused && hasFocus()) {
      QStyleOptionFocusRect option;
      option.initFrom(this);
      option.rect = rect.adjusted(1, 1, -2, -2);
      style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
    painter.restore();
  };
  for (int row = 0; row < FRowCount; ++row) {
    const int y = RowY(row);
    if (y < 0) continue;
    // Stopping here is sound because the positions of shown rows grow with the row number; rows
    // scrolled off above were skipped by the test before.
    if (y >= height) break;
    for (int col = 0; col < ColCount(); ++col) {
      const QRect rect(ColumnX(col), y, ColWidth(col), FRowHeight);
      if (rect.right() < 0 || rect.left() > viewport()->width()) continue;
      paintCell(col, row, rect);
    }
  }
}

void TDrawGrid::mousePressEvent(QMouseEvent* event) {
  setFocus();
  const QPoint pos = event->position().toPoint();
  int col = 0;
  int row = 0;
  // A press on a fixed cell leaves the current cell alone but is still reported below. SetCell
  // comes first, so OnMouseDown already sees the new current cell.
  if ((event->button() == Qt::LeftButton || event->button() == Qt::RightButton) && MouseToCell(pos.x(), pos.y(), col, row) &&
      col >= FFixedCols && row >= FFixedRows)
    SetCell(col, row);
  if (OnMouseDown) OnMouseDown(this, event->button(), pos.x(), pos.y());
}

// Left, Up and Page Up are stopped at the first scrolling cell here, while Right, Down and Page
// Down may overshoot and are clamped by SetCell.
void TDrawGrid::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left: SetCell(std::max(FCol - 1, FFixedCols), FRow); break;
    case Qt::Key_Right: SetCell(FCol + 1, FRow); break;
    case Qt::Key_Up: SetCell(FCol, std::max(FRow - 1, FFixedRows)); break;
    case Qt::Key_Down: SetCell(FCol, FRow + 1); break;
    case Qt::Key_PageUp: SetCell(FCol, std::max(FRow - VisibleRowCount(), FFixedRows)); break;
    case Qt::Key_PageDown: SetCell(FCol, FRow + VisibleRowCount()); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
}

void TDrawGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

// Runs when a scroll bar's value changes. With one fixed row, a value of 4 means top row 5. The
// whole viewport is repainted instead of being shifted, since the fixed cells must stay in place.
void TDrawGrid::scrollContentsBy(int, int dy) {
  if (dy != 0) {
    const int top = FFixedRows + verticalScrollBar()->value();
    if (top != FTopRow) {
      FTopRow = top;
      if (OnTopLeftChanged) OnTopLeftChanged(this);
    }
  }
  InvalidateGrid();
}
