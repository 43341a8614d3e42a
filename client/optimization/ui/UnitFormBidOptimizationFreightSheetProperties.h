#pragma once
// "Freight Sheet Properties": the three-page wizard of one freight sheet: its options, its
// brackets, and the map from each item group's rate in each bracket to a spreadsheet cell;
// over TBidOptimizationFreightSheetProperties.

#include <string>
#include <vector>

#include "client/optimization/UnitBidOptimizationFreightSheetProperties.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLineEdit;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;
class TAction;
class TActionList;
class TButton;
class TFloatSpinEdit;
class TFrameExcelFile;

inline constexpr int BidOptimizationFreightSheetHelpContext = 2361;

class TFormBidOptimizationFreightSheetProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormBidOptimizationFreightSheetProperties(QWidget* owner = nullptr);

  // The sheet's XML (empty for a new one) and the model (op:event); true on Finish.
  bool Execute(const std::string& freightSheetXml, const TXMLNode& model);
  void Load(const std::string& freightSheetXml, const TXMLNode& model);
  std::string GetFreightSheetXml();
  TBidOptimizationFreightSheetProperties& Sheet() { return FSheet; }

  int PageIndex() const;
  void ActionNextExecute();
  void ActionBackExecute();
  void ActionNextUpdate();
  void ActionNewFreightBracketPartialLoadExecute();
  void ActionNewFreightBracketFullLoadExecute();
  void ActionEditFreightBracketExecute();
  void ActionDeleteFreightBracketExecute();
  void ActionOpenExcelFileExecute();
  void ActionLinkCellsExecute();
  void ActionRemoveLinksExecute();
  std::vector<int> SelectedBrackets() const;
  void UpdateBracketActions();

  QStackedWidget* PageControl;
  QLineEdit* EditName;
  QRadioButton* RadioButtonFreightUnitTypeWeight;
  QRadioButton* RadioButtonFreightUnitTypeVolume;
  TFloatSpinEdit* EditPricedPer;
  TFloatSpinEdit* EditMaximumUnits;
  QTreeWidget* ListViewFreightBrackets;
  QTableWidget* GridFreight;
  TFrameExcelFile* FrameExcelFile;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionNext;
  TAction* ActionHelp;
  TAction* ActionNewFreightBracket;
  TAction* ActionNewFreightBracketPartialLoad;
  TAction* ActionNewFreightBracketFullLoad;
  TAction* ActionEditFreightBracket;
  TAction* ActionDeleteFreightBracket;
  TAction* ActionOpenExcelFile;
  TAction* ActionLinkCells;
  TAction* ActionRemoveLinks;
  TButton* ButtonBack;
  TButton* ButtonNext;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  void ReadOptions();
  void FillBrackets();
  void BuildMap();
  void ShowPage(int index);
  // Asks for a minimum until it is valid; false when cancelled.
  bool AskMinimum(std::string& text, const TXMLNode& except, double& value);

  TBidOptimizationFreightSheetProperties FSheet;
  bool FLoading = false;
};
