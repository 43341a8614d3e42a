#pragma once
// The contract list on the module's Contract List page: the grid model (UnitContractGridModel)
// drawn in a table whose cells are asked for only when painted, with the grid's own tool bar
// (Mark, Tag, Filter, the quick-search box), the column menu on the header, sorting by a header
// click and selection of several rows.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/contracts/UnitContractGridModel.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QTableView;
class QToolBar;
class QToolButton;
class TContractGridTableModel;

class TFrameQVContractManagementContractGrid : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVContractManagementContractGrid(QWidget* parent = nullptr);
  ~TFrameQVContractManagementContractGrid() override;

  TContractGridModel& Model() { return *FModel; }

  // Shown after a selection or refill; the Mark and Tag drop-downs follow the selection.
  void UpdateActions();
  // Redraws the selected rows (their cells written again).
  void RefreshSelectedRows();
  bool HasFocus() const;
  // Selects the row of the contract alone; false when it is not shown.
  bool SelectContract(const std::string& contractId, bool keep);
  void SetPopupMenu(QMenu* menu) { FPopupMenu = menu; }
  // The column menu of the header (built on each right click).
  void ShowColumnMenu(const QPoint& globalPoint);

  // Events to the owner.
  std::function<void()> OnSelectionChanged;
  std::function<void()> OnDblClick;
  // The selected contracts' marks or tags were changed from the list's Mark and Tag menus.
  std::function<void()> OnMarksChanged;

  QToolBar* ToolBar = nullptr;
  QTableView* Grid = nullptr;
  QLineEdit* EditSearch = nullptr;
  QLabel* LabelSearch = nullptr;
  QToolButton* ButtonFilter = nullptr;
  QMenu* MenuFilter = nullptr;
  QAction* ActionMarkContract = nullptr;
  QAction* ActionMarkContractUnread = nullptr;
  QAction* ActionMarkContractRead = nullptr;
  QAction* ActionTagContract = nullptr;
  QAction* ActionTagContractNone = nullptr;
  QAction* ActionTagContractToDo = nullptr;
  QAction* ActionTagContractImportant = nullptr;
  QAction* ActionRefreshFilters = nullptr;

private:
  void Run(const std::function<void()>& command);
  void SyncSelectionFromView();
  void SyncSelectionToView();
  void ApplyColumns();
  void RebuildFilterMenu();
  QAction* AddAction(const char* name, const char* caption, std::function<void()> run);

  std::unique_ptr<TContractGridModel> FModel;
  TContractGridTableModel* FTable = nullptr;
  QMenu* FPopupMenu = nullptr;
  bool FSyncing = false;
};
