#pragma once
// An owner-drawn grid: fixed rows and columns that stay in place, the others scrolled (rows one
// at a time, columns by pixels), one current cell. It draws nothing itself but the background
// and the focus rectangle; OnDrawCell paints each cell, OnMouseDown gets every press after a
// left or right press on a scrolling cell made it current. What the cells show is told to
// assistive technology as an accessible table (fixed rows and columns as its headers), in the
// words OnDescribeCell gives for what OnDrawCell paints.

#include <functional>
#include <string>
#include <vector>

#include <QAbstractScrollArea>
#include <QRect>

class QPainter;

// What a drawn cell shows, in words: its text and, for the pictures drawn in parts of it that a
// click changes, each part's name (the caption it stands under), what it shows and where.
struct TDrawnCellPart {
  std::string Name;
  std::string Shown;
  QRect Rect;  // in the viewport
};
struct TDrawnCell {
  std::string Text;
  std::vector<TDrawnCellPart> Parts;
};

class TDrawGrid : public QAbstractScrollArea {
  Q_OBJECT

public:
  explicit TDrawGrid(QWidget* parent = nullptr, const std::string& name = {});

  int ColCount() const { return static_cast<int>(FColWidths.size()); }
  void SetColCount(int count);
  int RowCount() const { return FRowCount; }
  void SetRowCount(int count);
  int FixedRows() const { return FFixedRows; }
  void SetFixedRows(int count);
  int FixedCols() const { return FFixedCols; }
  void SetFixedCols(int count);
  int DefaultColWidth() const { return FDefaultColWidth; }
  void SetDefaultColWidth(int width) { FDefaultColWidth = width; }
  int DefaultRowHeight() const { return FRowHeight; }
  void SetDefaultRowHeight(int height);
  int ColWidth(int col) const;
  void SetColWidth(int col, int width);

  // The current cell; moving it runs OnSelectCell.
  int Col() const { return FCol; }
  int Row() const { return FRow; }
  void SetCell(int col, int row);
  // The first scrolling row shown.
  int TopRow() const { return FTopRow; }
  void SetTopRow(int row);
  int VisibleRowCount() const;

  // The cell's rectangle in the viewport (empty when it is not shown).
  QRect CellRect(int col, int row) const;
  // The cell under a viewport point; false outside the cells.
  bool MouseToCell(int x, int y, int& col, int& row) const;
  void InvalidateGrid();

  std::function<void(TDrawGrid* sender, int col, int row, const QRect& rect, QPainter& painter, bool focused)>
      OnDrawCell;
  std::function<void(TDrawGrid* sender, Qt::MouseButton button, int x, int y)> OnMouseDown;
  std::function<void(TDrawGrid* sender, int col, int row)> OnSelectCell;
  std::function<void(TDrawGrid* sender)> OnTopLeftChanged;
  // Called with the cell's rectangle in the viewport (empty when it is not shown).
  std::function<TDrawnCell(TDrawGrid* sender, int col, int row, const QRect& rect)> OnDescribeCell;

  // What the cell shows, from OnDescribeCell (nothing without it).
  TDrawnCell DescribeCell(int col, int row) const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

private:
  int ColumnX(int col) const;
  int FixedWidth() const;
  int RowY(int row) const;
  void UpdateScrollBars();

  std::vector<int> FColWidths;
  int FRowCount = 0;
  int FFixedRows = 1;
  int FFixedCols = 1;
  int FDefaultColWidth = 64;
  int FRowHeight = 22;
  int FCol = 1;
  int FRow = 1;
  int FTopRow = 1;
};
