#pragma once
// "Limit Constraint": the items, then who is limited and by how much (at least, at most or
// exactly so many units, so much money, or a percentage of either); over TLimitConstraintEdit.

#include "client/optimization/UnitBidOptimizationConstraintEditors.h"
#include "client/optimization/ui/UnitFormBidOptimizationConstraintWizard.h"

class QCheckBox;
class TComboBox;
class TFloatSpinEdit;
class TFrameConstraintBidderSelect;
class TFrameConstraintItemSelect;

class TFormBidOptimizationLimitConstraint : public TFormBidOptimizationConstraintWizard {
  Q_OBJECT

public:
  explicit TFormBidOptimizationLimitConstraint(QWidget* owner = nullptr,
                                               TConstraintBidderList bidders = DefaultConstraintBidderList());

  void LoadConstraint(const std::string& constraintXml, const TXMLNode& eventXml, const TXMLNode& scenarioXml) override;
  TLimitConstraintEdit& Edit() { return FEdit; }

  TFrameConstraintItemSelect* FrameConstraintItemSelect;
  TFrameConstraintBidderSelect* FrameConstraintBidderSelect;
  QCheckBox* CheckBoxApplyBidderIndividually;
  QCheckBox* CheckBoxApplyAwardedBidders;
  TComboBox* ComboBoxAmountType;
  TFloatSpinEdit* EditAmount;
  TComboBox* ComboBoxUnits;

private:
  void ReadControls() override;
  void RefreshName() override { FEdit.RefreshName(); }
  std::string& EditedName() override { return FEdit.Name; }
  bool& NameTyped() override { return FEdit.NameTyped; }
  bool& Modified() override { return FEdit.Modified; }
  bool PageComplete(int page) override;
  void PageShown(int page) override;
  void Validate() override { FEdit.Validate(); }
  std::string EditedXml() override { return FEdit.GetConstraintXml(); }
  void ShowChecks();

  TLimitConstraintEdit FEdit;
};
