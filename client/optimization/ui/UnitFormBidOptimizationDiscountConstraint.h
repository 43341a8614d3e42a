/*
 * Declares the two forms and how the factor form fits into the page wizard it inherits from.
 * Execute, LoadFactor and GetFactorXml are thin names over EditConstraint, LoadConstraint and
 * GetConstraintXml, and the private overrides give the wizard access to FEdit. The constraint form
 * does not use the wizard and keeps its own FEdit and FLoading; it opens the factor form from
 * EditFactor.
 */
#pragma once
// "Discount / Fixed Cost Constraint": the bidders and the list of discount factors, each edited
// in "Discount Factor Properties"; over TDiscountConstraintEdit and TDiscountFactorEdit.

#include "client/optimization/UnitBidOptimizationRuleEditors.h"
#include "client/optimization/ui/UnitFormBidOptimizationConstraintWizard.h"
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

class TFormBidOptimizationDiscountFactorProperties : public TFormBidOptimizationConstraintWizard {
  Q_OBJECT

public:
  explicit TFormBidOptimizationDiscountFactorProperties(QWidget* owner = nullptr);
  // The factor is the rule these pages edit; it has no name.
  bool Execute(const std::string& factorXml, const TXMLNode& model, const TXMLNode& scenario) {
    return EditConstraint(factorXml, model, scenario);
  }
  void LoadFactor(const std::string& factorXml, const TXMLNode& model, const TXMLNode& scenario) {
    LoadConstraint(factorXml, model, scenario);
  }
  std::string GetFactorXml() { return GetConstraintXml(); }
  void LoadConstraint(const std::string& factorXml, const TXMLNode& model, const TXMLNode& scenario) override;
  TDiscountFactorEdit& Edit() { return FEdit; }

  TFrameConstraintItemSelect* FrameConstraintItemSelect;
  QRadioButton* RadioButtonDiscount;
  QRadioButton* RadioButtonAdditionalCost;
  TFloatSpinEdit* EditDiscountAmount;
  QRadioButton* RadioButtonMonetary;
  QRadioButton* RadioButtonPercent;
  TFloatSpinEdit* EditMinimum;
  QRadioButton* RadioButtonMinimumMonetary;
  QRadioButton* RadioButtonUnits;

private:
  void ReadControls() override;
  // The wizard base asks for a name by reference. A factor has none, so the base gets FNoName and
  // FNoNameTyped, which exist just for this and do not reach the XML that EditedXml returns.
  std::string& EditedName() override { return FNoName; }
  bool& NameTyped() override { return FNoNameTyped; }
  // Returned by reference, so the base works on the same flag that PageComplete tests.
  bool& Modified() override { return FEdit.Modified; }
  bool PageComplete(int page) override;
  void Validate() override { FEdit.Validate(); }
  std::string EditedXml() override { return FEdit.GetFactorXml(); }

  TDiscountFactorEdit FEdit;
  std::string FNoName;
  bool FNoNameTyped = false;
};

class TFormBidOptimizationDiscountConstraint : public TQuarnelBidOptimizationForm {
  Q_OBJECT

public:
  explicit TFormBidOptimizationDiscountConstraint(QWidget* owner = nullptr,
                                                  TConstraintBidderList bidders = DefaultConstraintBidderList());

  // Not a pure getter: it first copies the check box into FEdit while that option is enabled.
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
  // An index of -1 means a new factor; otherwise it is a position in FEdit.Factors, as returned by
  // SelectedRows.
  void EditFactor(int index);
  std::vector<int> SelectedRows() const;
  void ShowName();
  void Changed();

  TDiscountConstraintEdit FEdit;
  // True while LoadConstraint fills the controls; Changed and the bidder handler then do nothing,
  // so loading is not taken for an edit.
  bool FLoading = false;
};
