#pragma once
// "Adjustment Properties": the items, then the bidders, the percentage or exact amount and the
// name of one adjustment of a scenario; over TAdjustmentPropertiesEdit.

#include "client/optimization/UnitBidOptimizationRuleEditors.h"
#include "client/optimization/ui/UnitFormBidOptimizationConstraintWizard.h"

class QRadioButton;
class TFloatSpinEdit;
class TFrameConstraintBidderSelect;
class TFrameConstraintItemSelect;

class TFormBidOptimizationAdjustmentProperties : public TFormBidOptimizationConstraintWizard {
  Q_OBJECT

public:
  explicit TFormBidOptimizationAdjustmentProperties(QWidget* owner = nullptr,
                                                    TConstraintBidderList bidders = DefaultConstraintBidderList());
  // The adjustment is the rule these pages edit.
  bool EditAdjustment(const std::string& adjustmentXml, const TXMLNode& eventXml, const TXMLNode& scenarioXml) {
    return EditConstraint(adjustmentXml, eventXml, scenarioXml);
  }
  void LoadAdjustment(const std::string& adjustmentXml, const TXMLNode& eventXml, const TXMLNode& scenarioXml) {
    LoadConstraint(adjustmentXml, eventXml, scenarioXml);
  }
  std::string GetAdjustmentXml() { return GetConstraintXml(); }
  void LoadConstraint(const std::string& adjustmentXml, const TXMLNode& eventXml, const TXMLNode& scenarioXml) override;
  TAdjustmentPropertiesEdit& Edit() { return FEdit; }
  // After loading and every click of the two radio buttons.
  void UpdateAmountEdits();

  TFrameConstraintItemSelect* FrameConstraintItemSelect;
  TFrameConstraintBidderSelect* FrameConstraintBidderSelect;
  QRadioButton* RadioButtonPercent;
  QRadioButton* RadioButtonBidAmount;
  TFloatSpinEdit* EditPercent;
  TFloatSpinEdit* EditBidAmount;

private:
  void ReadControls() override;
  void RefreshName() override { FEdit.RefreshName(); }
  std::string& EditedName() override { return FEdit.Name; }
  bool& NameTyped() override { return FEdit.NameTyped; }
  bool& Modified() override { return FEdit.Modified; }
  bool PageComplete(int page) override;
  void PageShown(int page) override;
  void Validate() override { FEdit.Validate(); }
  std::string EditedXml() override { return FEdit.GetAdjustmentXml(); }

  TAdjustmentPropertiesEdit FEdit;
};
