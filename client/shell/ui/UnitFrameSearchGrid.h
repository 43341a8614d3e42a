#pragma once
// The search grid: a tree grid whose rows are the clause groups and clauses of the grid's own
// search, with drop-down editors for the group operator, the field, the operator and the value.
// Owners put its two actions on their tool bar.

#include <memory>
#include <string>

#include "client/shell/UnitMediatorSearchGrid.h"
#include "platform/ui/UnitQuarnelFrame.h"

class TAction;
class TActionList;
class TNextGrid;

inline constexpr const char* SConfirmDeleteSearchRow = "Are you sure you want to delete the specified row?";
inline constexpr const char* SClickToSelect = "<click to select>";

class TFrameSearchGrid : public TQuarnelFrame {
  Q_OBJECT

public:
  // Columns.
  static constexpr int ColumnDelete = 0;
  static constexpr int ColumnSearchGroup = 1;
  static constexpr int ColumnContextName = 2;
  static constexpr int ColumnFieldName = 3;
  static constexpr int ColumnOperator = 4;
  static constexpr int ColumnValue = 5;

  explicit TFrameSearchGrid(QWidget* parent = nullptr);
  ~TFrameSearchGrid() override;

  // With a search: the grid's search becomes a copy of it. Shows the root group (with one new
  // clause when it is empty); Modified becomes false. Returns the grid's root group.
  TSearchClauseGroup& LoadSearch(const TSearch* search);
  // Commits the cell being edited, validates (raising the first problem) and returns the grid's
  // own search.
  TSearch& GetSearch();
  TSearchClause& AddClause();
  TSearchClauseGroup& AddGroup();
  // After the user confirms: row 0 clears the root group; another row goes with its clause or group.
  void DeleteRow(int row);

  bool Modified() const { return FModified; }
  void SetModified(bool value) { FModified = value; }
  TMediatorSearchGrid& Mediator() const { return *FMediator; }

  // The group or clause a row shows (one of them is nullptr).
  TSearchClauseGroup* RowGroup(int row) const;
  TSearchClause* RowClause(int row) const;

  TNextGrid* Grid = nullptr;
  TActionList* ActionList = nullptr;
  TAction* ActionAddSearchClause = nullptr;
  TAction* ActionAddSearchGroup = nullptr;

private:
  int AddGroupRow(TSearchClauseGroup& group, int parentRow);
  int AddClauseRow(TSearchClause& clause, int parentRow);
  int RowOfGroup(const TSearchClauseGroup& group) const;
  // The group the selected row is in: the row's own group, or the parent row's for a clause.
  int TargetGroupRow() const;
  void ApplyPlaceholders(int row);
  void ApplyPlaceholder(int column, int row);
  void CheckClause(int row);
  // The value cell's editor (and list) for the clause's field and operator.
  void PrepareValueEditor(const TSearchClause& clause);
  void UpdateActions();

  void GridBeforeEdit(int column, int row, bool& accept);
  void GridEditAccept(int column, int row, std::string& value, bool& accept);
  void GridAfterEdit(int column, int row);
  void GridKeyUp(int key);

  std::unique_ptr<TMediatorSearchGrid> FMediator;
  bool FModified = false;
  bool FDeleting = false;
  int FEditRow = -1;
  // The value editor chosen for the edit in progress.
  enum class TValueEditor { veText, veDate, veSpin, veBit, veOptionList } FValueEditor = TValueEditor::veText;
};
