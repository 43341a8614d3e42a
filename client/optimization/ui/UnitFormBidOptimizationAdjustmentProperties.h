#pragma once
// "Adjustment Properties": the items, then the bidders, the percentage or exact amount and the
// name of one adjustment of a scenario; over TAdjustmentPropertiesEdit.

#include "client/optimization/UnitBidOptimizationRuleEditors.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLineEdit;
class QRadioButton;
class QStackedWidget;
class TAction;
class TActionList;
class TButton;
class TFloatSpinEdit;
class TFrameConstraintBidderSelect;
class TFrameConstraintItemSelect;

class TFormBidOptimizationAdjustmentProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormBidOptimizationAdjustmentProperties(QWidget* owner = nullptr,
                                                    TConstraintBidderList bidders = DefaultConstraintBidderList());
  bool EditAdjustment(const std::string& adjustmentXml, const TXMLNode& eventXml, const TXMLNode& scenarioXml);
  void LoadAdjustment(const std::string& adjustmentXml, const TXMLNode& eventXml, const TXMLNode& scenarioXml);
  std::string GetAdjustmentXml();
  TAdjustmentPropertiesEdit& Edit() { return FEdit; }

  int PageIndex() const;
  void ActionNextExecute();
  void ActionBackExecute();
  void UpdateButtons();
  // After loading and every click of the two radio buttons.
  void UpdateAmountEdits();

  QStackedWidget* PageControl;
  TFrameConstraintItemSelect* FrameConstraintItemSelect;
  TFrameConstraintBidderSelect* FrameConstraintBidderSelect;
  QRadioButton* RadioButtonPercent;
  QRadioButton* RadioButtonBidAmount;
  TFloatSpinEdit* EditPercent;
  TFloatSpinEdit* EditBidAmount;
  QLineEdit* EditName;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionNext;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  void ShowPage(int index);
  void ReadControls();
  void ShowName();
  void Changed();

  TAdjustmentPropertiesEdit FEdit;
  bool FLoading = false;
};
