#pragma once
// A string grid whose texts come from a callback: the view asks only for the cells it shows, so
// a grid of a whole worksheet (65 537 rows × 257 columns) holds no text of its own. Positions are
// grid positions: row 0 and column 0 are the fixed header row and column when FixedRows and
// FixedCols are 1, and the scrolling cells start after them. The header texts come from the
// same callback.

#include <functional>
#include <string>

#include <QTableView>

class TStringGridModel;

// A rectangle of grid positions, inclusive.
struct TGridRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TGridRect&) const = default;
};

// The rectangle with Left <= Right and Top <= Bottom.
TGridRect NormalizedGridRect(const TGridRect& rect);

class TStringGrid : public QTableView {
  Q_OBJECT

public:
  explicit TStringGrid(QWidget* parent = nullptr, const std::string& name = {});
  ~TStringGrid() override;

  int ColCount() const { return FColCount; }
  int RowCount() const { return FRowCount; }
  void SetColCount(int count);
  void SetRowCount(int count);
  void SetSize(int colCount, int rowCount);
  // 0 or 1 each.
  int FixedRows() const { return FFixedRows; }
  int FixedCols() const { return FFixedCols; }
  void SetFixedRows(int count);
  void SetFixedCols(int count);
  void SetDefaultRowHeight(int height);
  void SetDefaultColWidth(int width);
  int ColWidth(int col) const;
  void SetColWidth(int col, int width);
  // Lets the user select a rectangle of cells (else one cell at a time).
  void SetRangeSelect(bool value);
  // Lets the user type into the scrolling cells; OnSetEditText receives each accepted text.
  void SetEditing(bool value);

  // The current cell.
  int Col() const;
  int Row() const;
  void SetCell(int col, int row);
  // The bounding rectangle of the selection (Left <= Right, Top <= Bottom); the current cell
  // alone when nothing is selected.
  TGridRect Selection() const;
  // Selects the rectangle (clamped to the scrolling cells) without moving the current cell.
  void SetSelection(const TGridRect& rect);
  int TopRow() const;
  int LeftCol() const;
  void SetTopRow(int row);
  void SetLeftCol(int col);

  // Asks the view to ask for its visible texts again.
  void InvalidateGrid();
  // How many texts the view asked for since the counter was last reset (for checks of the
  // visible-cells-only promise).
  long long TextRequests() const { return FTextRequests; }
  void ResetTextRequests() { FTextRequests = 0; }

  // The text of a cell, header cells included.
  std::function<std::string(int col, int row)> OnGetCellText;
  std::function<void(int col, int row, const std::string& text)> OnSetEditText;
  // A left press on a fixed cell (header row, header column or the corner); handled is set
  // when the callee did what the press means, so the view's own header behaviour is skipped.
  std::function<void(TStringGrid* sender, int col, int row, bool& handled)> OnFixedCellMouseDown;
  std::function<void(TStringGrid* sender, int col, int row)> OnSelectCell;
  std::function<void(TStringGrid* sender)> OnSelectionChange;
  std::function<void(TStringGrid* sender)> OnDblClick;

  // Text for the model.
  std::string CellText(int col, int row);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
  void Reset();

  TStringGridModel* FModel;
  int FColCount = 5;
  int FRowCount = 5;
  int FFixedRows = 1;
  int FFixedCols = 1;
  long long FTextRequests = 0;
};
