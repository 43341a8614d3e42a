#pragma once
// A grid of typed columns over rows that may nest (a tree grid), edited in place. Rows are
// addressed by their index in depth-first order; each row can carry owned data, its own colour
// and an expanded state. Columns have a name, a header, a kind (text, number, check box,
// drop-down, image, tree) and, for drop-downs, their lines.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QIcon>
#include <QPointer>
#include <QTreeView>

#include "platform/ui/UiTypes.h"

class QStandardItem;
class TNextGridModel;
class TNextGridDelegate;

enum class TNxColumnKind { ckText, ckNumber, ckCheckBox, ckDropDown, ckImage, ckTree };

// The in-place editor of a column, chosen (and changed) at edit time, e.g. in OnBeforeEdit.
// Default: the column kind's editor. The others hand OnEditAccept a text: the date picker the
// chosen date as a date serial and the spin edit its value, both as FloatToStr writes them
// (the locale's decimal separator); the drop-down list the chosen line of the column's Items.
enum class TNxInplaceEditor { ieDefault, ieDatePicker, ieSpinEdit, ieDropDownList };

struct TNxColumn {
  std::string Name;
  std::string Header;
  TNxColumnKind Kind = TNxColumnKind::ckText;
  int Width = 80;
  bool Visible = true;
  bool ReadOnly = false;
  // Cells of rows added later show their text at the right edge.
  bool RightAligned = false;
  // Drop-down lines; with ListOnly the user can only choose one of them.
  std::vector<std::string> Items;
  bool ListOnly = true;
  TNxInplaceEditor Editor = TNxInplaceEditor::ieDefault;
  // An image column shows this image in every row, under a hand cursor.
  QIcon Image;
};

class TNextGrid : public QTreeView {
  Q_OBJECT

public:
  explicit TNextGrid(QWidget* parent = nullptr, const std::string& name = {});
  ~TNextGrid() override;

  // Columns
  int AddColumn(TNxColumnKind kind, const std::string& name, const std::string& header,
                int width = 80);
  int ColumnCount() const { return static_cast<int>(FColumns.size()); }
  // -1 when there is none of the name (compared without regard to case).
  int ColumnByName(const std::string& name) const;
  const TNxColumn& Column(int index) const;
  void SetColumnKind(int index, TNxColumnKind kind);
  void SetColumnHeader(int index, const std::string& header);
  void SetColumnVisible(int index, bool visible);
  void SetColumnReadOnly(int index, bool readOnly);
  void SetColumnRightAligned(int index, bool rightAligned);
  void SetColumnItems(int index, const std::vector<std::string>& items, bool listOnly = true);
  void SetColumnEditor(int index, TNxInplaceEditor editor);
  void SetColumnImage(int index, const QIcon& image);
  // The text the next in-place editor starts from instead of the cell's text (for the date
  // picker a date serial, for the spin edit a number); cleared when an editor is made.
  void SetEditorStartText(const std::string& text) { FEditorStartText = text; FHasEditorStartText = true; }
  // The in-place editor while an edit runs, else nullptr.
  QWidget* InplaceEditor() const;

  // Rows
  int AddRow();
  // A new last child of parentRow (a top-level row for -1).
  int AddChildRow(int parentRow);
  int RowCount() const;
  // Removes the row with its children.
  void DeleteRow(int row);
  void ClearChildRows(int row);
  void ClearRows();
  int ParentRow(int row) const;
  int FirstChildRow(int row) const;
  int NextSiblingRow(int row) const;
  int ChildRowCount(int row) const;
  int RowLevel(int row) const;
  // Moves the row among its siblings to position (0 = first).
  void MoveRow(int row, int position);
  bool RowExpanded(int row) const;
  void SetRowExpanded(int row, bool expanded);

  void* RowData(int row) const;
  void SetRowData(int row, std::shared_ptr<void> data);
  template <class T>
  T* RowDataAs(int row) const {
    return static_cast<T*>(RowData(row));
  }
  TColor RowColor(int row) const;
  void SetRowColor(int row, TColor color);

  // Cells
  std::string Cell(int column, int row) const;
  void SetCell(int column, int row, const std::string& text);
  bool AsBoolean(int column, int row) const;
  void SetAsBoolean(int column, int row, bool value);
  void SetCellIcon(int column, int row, const QIcon& icon);

  int SelectedRow() const;
  int SelectedColumn() const;
  void SelectCell(int column, int row);
  // Applies the cell being edited, if any.
  void EndEditing();
  bool IsEditing() const;

  // An edit of the cell is about to start; Accept false refuses it (the handler may also change
  // the column's kind or lines first).
  std::function<void(TNextGrid* sender, int column, int row, bool& accept)> OnBeforeEdit;
  // An edit is applied; Value may be changed, Accept false drops it.
  std::function<void(TNextGrid* sender, int column, int row, std::string& value, bool& accept)>
      OnEditAccept;
  std::function<void(TNextGrid* sender, int column, int row)> OnAfterEdit;
  std::function<void(TNextGrid* sender, int column, int row)> OnSelectCell;
  std::function<void(TNextGrid* sender, int column, int row)> OnCellClick;
  // A click on a column's header.
  std::function<void(TNextGrid* sender, int column)> OnHeaderClick;
  std::function<void(TNextGrid* sender, int column, int row, TColor& color)> OnCellColoring;
  std::function<void(TNextGrid* sender, int column, int row, std::string& text)> OnCellFormating;
  // Key-ups in the grid and in its in-place editors.
  std::function<void(TNextGrid* sender, int key, Qt::KeyboardModifiers shift)> OnKeyUp;
  // Bold text for the cell.
  std::function<void(TNextGrid* sender, int column, int row, bool& bold)> OnCellBold;

  // The row of a model index, and back.
  int RowOfIndex(const QModelIndex& index) const;
  QModelIndex IndexOf(int column, int row) const;

protected:
  void keyReleaseEvent(QKeyEvent* event) override;
  // A click on a drop-down cell starts its edit with the list open.
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

private:
  friend class TNextGridModel;
  friend class TNextGridDelegate;
  QStandardItem* RowItem(int row) const;
  std::vector<QStandardItem*> RowItems() const;
  QList<QStandardItem*> NewRow();
  void ApplyColumns();

  TNextGridModel* FModel;
  TNextGridDelegate* FDelegate;
  std::vector<TNxColumn> FColumns;
  std::string FEditorStartText;
  bool FHasEditorStartText = false;
};
