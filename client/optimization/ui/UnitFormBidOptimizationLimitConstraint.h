#pragma once
// "Limit Constraint": the items, then who is limited and by how much (at least, at most or
// exactly so many units, so much money, or a percentage of either); over TLimitConstraintEdit.

#include "client/optimization/UnitBidOptimizationConstraintEditors.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QCheckBox;
class QLineEdit;
class QStackedWidget;
class TAction;
class TActionList;
class TButton;
class TComboBox;
class TFloatSpinEdit;
class TFrameConstraintBidderSelect;
class TFrameConstraintItemSelect;

class TFormBidOptimizationLimitConstraint : public TQuarnelBidOptimizationForm {
  Q_OBJECT

public:
  explicit TFormBidOptimizationLimitConstraint(QWidget* owner = nullptr,
                                               TConstraintBidderList bidders = DefaultConstraintBidderList());

  std::string GetConstraintXml() override;
  bool EditConstraint(const std::string& constraintXml, const TXMLNode& eventXml, const TXMLNode& scenarioXml) override;
  void LoadConstraint(const std::string& constraintXml, const TXMLNode& eventXml, const TXMLNode& scenarioXml);
  TLimitConstraintEdit& Edit() { return FEdit; }

  int PageIndex() const;
  void ActionNextExecute();
  void ActionBackExecute();
  void UpdateButtons();

  QStackedWidget* PageControl;
  TFrameConstraintItemSelect* FrameConstraintItemSelect;
  TFrameConstraintBidderSelect* FrameConstraintBidderSelect;
  QCheckBox* CheckBoxApplyBidderIndividually;
  QCheckBox* CheckBoxApplyAwardedBidders;
  TComboBox* ComboBoxAmountType;
  TFloatSpinEdit* EditAmount;
  TComboBox* ComboBoxUnits;
  QLineEdit* EditName;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionNext;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  void ShowPage(int index);
  void ReadControls();
  void ShowChecks();
  void ShowName();
  void Changed();

  TLimitConstraintEdit FEdit;
  bool FLoading = false;
};
