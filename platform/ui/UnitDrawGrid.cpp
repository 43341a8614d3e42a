#include "platform/ui/UnitDrawGrid.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>

TDrawGrid::TDrawGrid(QWidget* parent, const std::string& name) : QAbstractScrollArea(parent) {
  setObjectName(QString::fromStdString(name));
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  SetColCount(5);
  SetRowCount(5);
}

void TDrawGrid::SetColCount(int count) {
  FColWidths.resize(static_cast<size_t>(std::max(count, 0)), FDefaultColWidth);
  FCol = std::clamp(FCol, 0, std::max(ColCount() - 1, 0));
  UpdateScrollBars();
  InvalidateGrid();
}

void TDrawGrid::SetRowCount(int count) {
  FRowCount = std::max(count, 0);
  FRow = std::clamp(FRow, 0, std::max(FRowCount - 1, 0));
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
  FRowHeight = std::max(height, 1);
  UpdateScrollBars();
  InvalidateGrid();
}

int TDrawGrid::ColWidth(int col) const {
  return col >= 0 && col < ColCount() ? FColWidths[static_cast<size_t>(col)] : 0;
}

void TDrawGrid::SetColWidth(int col, int width) {
  if (col < 0 || col >= ColCount() || FColWidths[static_cast<size_t>(col)] == width) return;
  FColWidths[static_cast<size_t>(col)] = width;
  UpdateScrollBars();
  InvalidateGrid();
}

void TDrawGrid::SetCell(int col, int row) {
  col = std::clamp(col, 0, std::max(ColCount() - 1, 0));
  row = std::clamp(row, 0, std::max(FRowCount - 1, 0));
  FCol = col;
  FRow = row;
  // Keep the current row in view.
  if (row >= FFixedRows) {
    if (row < FTopRow) SetTopRow(row);
    else if (row >= FTopRow + VisibleRowCount()) SetTopRow(row - VisibleRowCount() + 1);
  }
  InvalidateGrid();
  if (OnSelectCell) OnSelectCell(this, FCol, FRow);
}

int TDrawGrid::VisibleRowCount() const {
  const int space = viewport()->height() - FFixedRows * FRowHeight;
  return std::max(space / FRowHeight, 1);
}

void TDrawGrid::SetTopRow(int row) {
  const int last = std::max(FFixedRows, FRowCount - VisibleRowCount());
  row = std::clamp(row, FFixedRows, last);
  if (row == FTopRow) return;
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

int TDrawGrid::RowY(int row) const {
  if (row < FFixedRows) return row * FRowHeight;
  if (row < FTopRow) return -1;
  return (FFixedRows + row - FTopRow) * FRowHeight;
}

QRect TDrawGrid::CellRect(int col, int row) const {
  if (col < 0 || col >= ColCount() || row < 0 || row >= FRowCount) return {};
  const int y = RowY(row);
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
    if (c >= FFixedCols && left < FixedWidth() && left + ColWidth(c) <= FixedWidth()) continue;
    if (x >= left && x < left + ColWidth(c) && (c < FFixedCols || x >= FixedWidth())) {
      col = c;
      return true;
    }
  }
  return false;
}

void TDrawGrid::InvalidateGrid() { viewport()->update(); }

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
    painter.save();
    painter.setClipRect(col < FFixedCols ? rect : rect.intersected(QRect(FixedWidth(), 0, viewport()->width(), height)));
    painter.fillRect(rect, palette().base());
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
  if ((event->button() == Qt::LeftButton || event->button() == Qt::RightButton) && MouseToCell(pos.x(), pos.y(), col, row) &&
      col >= FFixedCols && row >= FFixedRows)
    SetCell(col, row);
  if (OnMouseDown) OnMouseDown(this, event->button(), pos.x(), pos.y());
}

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
