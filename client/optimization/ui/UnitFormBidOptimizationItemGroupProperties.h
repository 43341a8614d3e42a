#pragma once
// "Item Group Properties": the group's name and, one row per item of the model, the quantity
// and original price of the item in this group, typed or pasted; over
// TBidOptimizationItemGroupProperties.

#include <string>

#include "client/optimization/UnitBidOptimizationItemGroupProperties.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLineEdit;
class QTableWidget;
class TAction;
class TActionList;
class TButton;

inline constexpr int BidOptimizationItemGroupHelpContext = 2360;

class TFormBidOptimizationItemGroupProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormBidOptimizationItemGroupProperties(QWidget* owner = nullptr);

  // The group's XML and the model (op:event); true on Finish.
  bool Execute(const std::string& itemGroupXml, const TXMLNode& model);
  void Load(const std::string& itemGroupXml, const TXMLNode& model);
  std::string GetItemGroupXml();
  TBidOptimizationItemGroupProperties& Group() { return FGroup; }

  void ActionPasteExecute();
  void ActionFinishExecute();
  void ActionFinishUpdate();
  void ActionHelpExecute();
  // A typed cell as the grid's editor hands it over.
  void GridSetEditText(int row, int column, const std::string& text);

  QLineEdit* EditName;
  QTableWidget* Grid;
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
  void FillGrid();
  TBidOptimizationItemGroupProperties FGroup;
  std::string FRemembered;
  bool FLoading = false;
};
