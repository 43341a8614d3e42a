#pragma once
// "Discount / Fixed Cost Constraint": the bidders and the list of discount factors, each edited
// in "Discount Factor Properties"; over TDiscountConstraintEdit and TDiscountFactorEdit.

#include "client/optimization/UnitBidOptimizationRuleEditors.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class TAction;
class TActionList;
class TButton;
class TFloatSpinEdit;
class TFrameConstraintBidderSelect;
class TFrameConstraintItemSelect;

class TFormBidOptimizationDiscountFactorProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormBidOptimizationDiscountFactorProperties(QWidget* owner = nullptr);
  bool Execute(const std::string& factorXml, const TXMLNode& model, const TXMLNode& scenario);
  void LoadFactor(const std::string& factorXml, const TXMLNode& model, const TXMLNode& scenario);
  std::string GetFactorXml();
  TDiscountFactorEdit& Edit() { return FEdit; }

  int PageIndex() const;
  void ActionNextExecute();
  void ActionBackExecute();
  void UpdateButtons();

  QStackedWidget* PageControl;
  TFrameConstraintItemSelect* FrameConstraintItemSelect;
  QRadioButton* RadioButtonDiscount;
  QRadioButton* RadioButtonAdditionalCost;
  TFloatSpinEdit* EditDiscountAmount;
  QRadioButton* RadioButtonMonetary;
  QRadioButton* RadioButtonPercent;
  TFloatSpinEdit* EditMinimum;
  QRadioButton* RadioButtonMinimumMonetary;
  QRadioButton* RadioButtonUnits;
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
  void RadioButtonDiscountClick();

  TDiscountFactorEdit FEdit;
  bool FLoading = false;
};

class TFormBidOptimizationDiscountConstraint : public TQuarnelBidOptimizationForm {
  Q_OBJECT

public:
  explicit TFormBidOptimizationDiscountConstraint(QWidget* owner = nullptr,
                                                  TConstraintBidderList bidders = DefaultConstraintBidderList());

  std::string GetConstraintXml() override;
  bool EditConstraint(const std::string& constraintXml, const TXMLNode& eventXml, const TXMLNode& scenarioXml) override;
  void LoadConstraint(const std::string& constraintXml, const TXMLNode& eventXml, const TXMLNode& scenarioXml);
  TDiscountConstraintEdit& Edit() { return FEdit; }

  // Opens the factor dialog for the selected row (edit) or a new factor.
  void ActionAddDiscountFactorExecute();
  void ActionEditDiscountFactorExecute();
  void ActionDeleteDiscountFactorExecute();
  void ActionFinishExecute();
  void UpdateButtons();
  void FillList();

  TFrameConstraintBidderSelect* FrameConstraintBidderSelect;
  QCheckBox* CheckBoxApplyBidderIndividually;
  QLineEdit* EditName;
  QTreeWidget* ListView;
  TActionList* ActionList;
  TAction* ActionAddDiscountFactor;
  TAction* ActionEditDiscountFactor;
  TAction* ActionDeleteDiscountFactor;
  TAction* ActionFinish;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  void EditFactor(int index);
  std::vector<int> SelectedRows() const;
  void ShowName();
  void Changed();

  TDiscountConstraintEdit FEdit;
  bool FLoading = false;
};
