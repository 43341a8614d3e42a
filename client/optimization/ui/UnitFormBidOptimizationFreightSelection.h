#pragma once
// "Freight Selection": per carrier and item group, the bracket or the typed rate that a scenario's
// freight estimate uses in place of the freight selection's own choice, over
// TBidOptimizationFreightSelection.

#include <memory>
#include <string>

#include "client/optimization/UnitBidOptimizationFreightSelection.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class QTableWidget;
class QToolBar;
class TAction;
class TActionList;
class TButton;
class TComboBox;

class TFormBidOptimizationFreightSelection : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormBidOptimizationFreightSelection(QWidget* owner = nullptr,
                                                TFreightSelectionServices services = DefaultFreightSelectionServices());

  // Raises for a model without freight sheets (the dialog is not shown); true on OK.
  bool EditFreightSelection(const std::string& overridesXml, const TXMLNode& eventXml, const TXMLNode& scenarioXml,
                            double shipmentCount, int freightSelectionType);
  // What EditFreightSelection does before the dialog shows.
  void Load(const std::string& overridesXml, const TXMLNode& eventXml, const TXMLNode& scenarioXml, double shipmentCount,
            int freightSelectionType);
  std::string GetFreightOverridesXml() { return FModel.GetFreightOverridesXml(); }
  TBidOptimizationFreightSelection& Model() { return FModel; }

  // Moves the selection as a click would; false when the cell being left holds no number.
  bool SelectCell(int row, int column);
  // Shows the carrier as the box would; false when the current cell holds no number.
  bool ChooseCarrier(int index);
  void UpdateActions();
  void ActionFinishExecute();
  void ActionFinishUpdate();
  void ActionHelpExecute();

  TComboBox* ComboBoxBidder;
  QToolBar* ToolBar;
  QTableWidget* Grid;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionFinish;
  TAction* ActionHelp;
  TAction* ActionUseBracket;
  TAction* ActionResetBracket;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  void FillGrid();
  void RefreshRow(int row);
  void ShowError(const std::string& text);

  TBidOptimizationFreightSelection FModel;
  int FRow = 1;
  int FColumn = 1;
  bool FFilling = false;
};
