#pragma once
// "Item Bid Properties": one bidder's item, override and freight bids, typed, pasted or read from
// the bidder's workbook; over TBidOptimizationItemBidProperties.

#include <string>

#include "client/optimization/UnitBidOptimizationItemBidProperties.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QComboBox;
class QTabBar;
class QTabWidget;
class QTableWidget;
class QWidget;
class TAction;
class TActionList;
class TButton;
class TQVBidOptimizationExcelMaps;

class TFormBidOptimizationItemBidProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormBidOptimizationItemBidProperties(QWidget* owner = nullptr);

  // The bidder, the model and the project's maps; the model's errors raise before the form
  // shows. True on Finish.
  bool Execute(const std::string& eventAttendeeId, const TXMLNode& model, TQVBidOptimizationExcelMaps* maps);
  void Load(const std::string& eventAttendeeId, const TXMLNode& model, TQVBidOptimizationExcelMaps* maps);
  std::string GetBidsXml() { return FBids.GetBidsXml(); }
  std::string GetFreightBidsXml() { return FBids.GetFreightBidsXml(); }
  TBidOptimizationItemBidProperties& Bids() { return FBids; }

  void ActionPasteExecute();
  void ButtonImportExcelFileBidsClick();
  void ButtonImportExcelFileClick();
  void ComboBoxFreightSheetChange();
  void ActionFinishExecute();
  void ActionFinishUpdate();
  void ActionHelpExecute();
  void FillGrid();
  void FillFreightGrid();

  QTabWidget* PageControl;
  QWidget* TabSheetItemBids;
  QWidget* TabSheetFreightBids;
  QTabBar* TabControlItemBidGrid;
  QTableWidget* Grid;
  QComboBox* ComboBoxExcelMap;
  TButton* ButtonImportExcelFileBids;
  QComboBox* ComboBoxFreightSheet;
  TButton* ButtonImportExcelFile;
  QTableWidget* GridFreight;
  TActionList* ActionList;
  TAction* ActionPaste;
  TAction* ActionBack;
  TAction* ActionFinish;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  void FillMaps();
  void FillFreightSheets();
  bool ChooseWorkbook(std::string& fileName);

  TBidOptimizationItemBidProperties FBids;
  TQVBidOptimizationExcelMaps* FMaps = nullptr;
  bool FLoading = false;
};
