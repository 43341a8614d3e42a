#pragma once
// The companies a supplier-network search found: tick, image, name and the profile-field columns
// of the results model, sorted by a header click, ticked by a click on the tick, a double click
// or the space bar, with the column chooser on the header's right mouse button.

#include <functional>
#include <memory>

#include "client/suppliers/UnitSupplierNetworkResults.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QMenu;
class QPoint;
class QTableView;
class TImageListCheckBoxState;
class TImageList;
class TSupplierNetworkTableModel;

class TFrameQVSupplierNetworkResultsGrid : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVSupplierNetworkResultsGrid(QWidget* parent = nullptr);
  ~TFrameQVSupplierNetworkResultsGrid() override;

  void SetDefinitions(TQVSchemaFieldDefinitions* definitions, TQVSchemas* schemas,
                      TQVSupplierNetworkImportedCompanies* imported);
  void SetCompanies(TQVCompanyList* list);
  void SetImportedCompanies(TQVSupplierNetworkImportedCompanies* imported);
  // The company of the one selected row; nullptr with none or several.
  TQVCompany* GetCurrentCompany();
  std::unique_ptr<TQVCompanies> GetCheckedCompanies() { return FModel->GetCheckedCompanies(); }
  bool HasRows() const { return FModel->HasRows(); }
  void CheckAll();
  void UncheckAll();
  TSupplierNetworkResultsModel& Model() { return *FModel; }

  // Handlers (the view's events call them; tests call them directly).
  void ToggleRow(int row);
  void ToggleSelectedRows();
  void SortByColumn(int column);
  // The column chooser, rebuilt each time; shown at the point unless show is false.
  QMenu* BuildColumnChooser();
  void ShowColumnChooser(const QPoint& globalPoint);

  std::function<void(TFrameQVSupplierNetworkResultsGrid* sender)> OnSelectionChanged;

  QTableView* Grid = nullptr;

private:
  void Reset(const std::function<void()>& change);
  void ApplyColumns();
  void Repaint();

  std::unique_ptr<TSupplierNetworkResultsModel> FModel;
  TSupplierNetworkTableModel* FTable = nullptr;
  TImageListCheckBoxState* FCheckImages = nullptr;
  TImageList* FCompanyImages = nullptr;
  QMenu* FChooser = nullptr;
  // Nested changes repaint once.
  int FUpdateLock = 0;
};
