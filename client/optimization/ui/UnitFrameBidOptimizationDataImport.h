#pragma once
// The two-dimension data grid: one cell per pair of elements of two model dimensions, typed or
// pasted from a spreadsheet, with rows and columns that can be moved and switched; over
// TBidOptimizationDataGrid. The quantity import and the custom-field dialog hold one each.

#include <functional>
#include <memory>
#include <string>

#include "client/optimization/UnitBidOptimizationDataImport.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QTableWidget;
class QToolBar;
class TAction;
class TActionList;

class TFrameBidOptimizationDataImport : public TQuarnelFrame {
  Q_OBJECT

public:
  TFrameBidOptimizationDataImport(QWidget* parent, std::unique_ptr<TBidOptimizationDataGrid> model);
  ~TFrameBidOptimizationDataImport() override;

  void Initialize(const TXMLNode& eventRoot, int firstDimension, int secondDimension);
  std::string GetXml();
  TBidOptimizationDataGrid& Model() { return *FModel; }
  // Checks the current cell's text (raising its message).
  void ValidateCurrentCell();
  // Reads the grid's texts into the model.
  void ReadCells();
  void Rebuild();
  void ActionPasteExecute();

  std::function<void(TFrameBidOptimizationDataImport* sender)> OnGridChange;

  QToolBar* Toolbar;
  QTableWidget* Grid;
  TActionList* ActionList;
  TAction* ActionMoveRowUp;
  TAction* ActionMoveRowDown;
  TAction* ActionMoveColumnLeft;
  TAction* ActionMoveColumnRight;
  TAction* ActionSwitchRowsAndColumns;
  TAction* ActionPaste;
  TAction* ActionRound;

private:
  void UpdateActions();
  std::unique_ptr<TBidOptimizationDataGrid> FModel;
  bool FLoading = false;
};

class TFrameBidOptimizationDataImportQuantities : public TFrameBidOptimizationDataImport {
  Q_OBJECT
public:
  explicit TFrameBidOptimizationDataImportQuantities(QWidget* parent = nullptr);
};

class TFrameBidOptimizationDataImportCustomFields : public TFrameBidOptimizationDataImport {
  Q_OBJECT
public:
  explicit TFrameBidOptimizationDataImportCustomFields(QWidget* parent = nullptr);
  TBidOptimizationCustomFieldGrid& Field() { return static_cast<TBidOptimizationCustomFieldGrid&>(Model()); }
};
