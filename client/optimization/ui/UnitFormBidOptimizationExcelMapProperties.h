#pragma once
// The spreadsheet bid map editor: the map's name, a workbook opened beside the grid of items
// (TFrameBidOptimizationExcelMapItems) and the links from workbook cells to items; over
// TBidOptimizationExcelMapProperties.

#include <string>

#include "client/optimization/UnitBidOptimizationExcelMapProperties.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QLineEdit;
class QTabBar;
class QTableWidget;
class TAction;
class TActionList;
class TButton;
class TFrameExcelFile;
class TQVBidOptimizationExcelMap;

// The grid of items or overrides and their mapped cells.
class TFrameBidOptimizationExcelMapItems : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameBidOptimizationExcelMapItems(QWidget* owner = nullptr);
  void InitMapItems(TBidOptimizationExcelMapProperties& editor);
  void Refresh();
  void RefreshMappedCell(int row);
  // The selected rows of the mapped column, the current one first.
  int CurrentRow() const;

  QTabBar* TabControl;
  QTableWidget* Grid;

private:
  TBidOptimizationExcelMapProperties* FEditor = nullptr;
  bool FLoading = false;
};

class TFormBidOptimizationExcelMapProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormBidOptimizationExcelMapProperties(QWidget* owner = nullptr);
  ~TFormBidOptimizationExcelMapProperties() override;

  // A copy of the map (none for a new one) of the model's project; true on OK.
  bool Execute(TQVBidOptimizationExcelMap* map, const TXMLNode& model);
  void Load(TQVBidOptimizationExcelMap* map, const TXMLNode& model);
  TQVBidOptimizationExcelMap& GetEditedMap() { return FEditor.EditedMap(); }
  TBidOptimizationExcelMapProperties& Editor() { return FEditor; }

  void ActionOpenExcelFileExecute();
  void ActionLinkCellExecute();
  void ActionLinkRangeExecute(bool vertical);
  void ActionRemoveLinkExecute();
  void ActionFinishExecute();
  void UpdateActions();

  QLineEdit* EditName;
  TFrameBidOptimizationExcelMapItems* FrameMapItems;
  TFrameExcelFile* FrameExcelFile;
  TActionList* ActionList;
  TAction* ActionOpenExcelFile;
  TAction* ActionLinkCell;
  TAction* ActionLinkHorizontally;
  TAction* ActionLinkVertically;
  TAction* ActionRemoveLink;
  TAction* ActionHelp;
  TAction* ActionFinish;
  TButton* ButtonOK;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  TBidOptimizationExcelMapProperties FEditor;
  bool FLoading = false;
};
