#pragma once
// "Import Bids": the choice between the bids of the project's bid management and the bidders'
// uploaded spreadsheets, with the map, freight sheet and bidders of the latter; over
// TBidOptimizationImportBids.

#include <memory>
#include <string>

#include "client/optimization/UnitQVBidOptimizationImportBids.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QCheckBox;
class QComboBox;
class QRadioButton;
class QTreeWidget;
class TAction;
class TActionList;
class TButton;

class TFormBidOptimizationImportBids : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormBidOptimizationImportBids(QWidget* owner = nullptr);
  ~TFormBidOptimizationImportBids() override;

  // Loads the project's maps and whether it allows Excel bidding from the service, then shows
  // the dialog; true on Finish.
  bool Execute(const TXMLNode& eventRoot);
  void Load(const TXMLNode& eventRoot);
  // Owned by the dialog.
  TQVBidOptimizationImportBids& GetImportBids() { return FImport.Request(); }
  TBidOptimizationImportBids& Import() { return FImport; }

  void UpdateControls();
  void RadioButtonImportExcelBidsClick();
  void ActionFinishExecute();
  void ActionFinishUpdate();
  void ActionHelpExecute();

  QRadioButton* RadioButtonImportBidsDirectly;
  QRadioButton* RadioButtonImportExcelBids;
  QCheckBox* CheckBoxIncludeItemBids;
  QComboBox* ComboBoxItemBidExcelMap;
  QCheckBox* CheckBoxIncludeFreightBids;
  QComboBox* ComboBoxFreightSheet;
  QTreeWidget* ListViewBidders;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionFinish;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  TBidOptimizationImportBids FImport;
  std::unique_ptr<TQVBidOptimizationExcelMaps> FMaps;
};
