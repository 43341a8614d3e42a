/*
 * Plugs the exclusion editor into the shared constraint wizard, whose virtual methods it overrides
 * to read the controls, judge the pages and supply the XML. FEdit is the single edited state, and
 * LoadConstraint fills it and the controls together.
 */
#pragma once
// "Exclusion Constraint": the bidders to exclude with the kind of exclusion (none of them, or at
// most n of them), then the items; over TExclusionConstraintEdit.

#include "client/optimization/UnitBidOptimizationConstraintEditors.h"
#include "client/optimization/ui/UnitFormBidOptimizationConstraintWizard.h"

class QLabel;
class QRadioButton;
class TFloatSpinEdit;
class TFrameConstraintBidderSelect;
class TFrameConstraintItemSelect;

class TFormBidOptimizationExclusionConstraint : public TFormBidOptimizationConstraintWizard {
  Q_OBJECT

public:
  explicit TFormBidOptimizationExclusionConstraint(QWidget* owner = nullptr,
                                                   TConstraintBidderList bidders = DefaultConstraintBidderList());

  void LoadConstraint(const std::string& constraintXml, const TXMLNode& eventXml, const TXMLNode& scenarioXml) override;
  // Hands out the live state; changing it does not redraw the controls.
  TExclusionConstraintEdit& Edit() { return FEdit; }

  TFrameConstraintBidderSelect* FrameConstraintBidderSelect;
  QRadioButton* RadioButtonExclusionTypeSimple;
  QRadioButton* RadioButtonExclusionTypeMultiWay;
  TFloatSpinEdit* EditMaxBidders;
  QLabel* LabelExclusionTypeMultiWaySuffix;
  TFrameConstraintItemSelect* FrameConstraintItemSelect;

private:
  void ReadControls() override;
  void RefreshName() override { FEdit.RefreshName(); }
  // This and the two flags below are returned by reference, so the base class can write them
  // straight into FEdit.
  std::string& EditedName() override { return FEdit.Name; }
  bool& NameTyped() override { return FEdit.NameTyped; }
  bool& Modified() override { return FEdit.Modified; }
  bool PageComplete(int page) override;
  void PageShown(int page) override;
  std::string EditedXml() override { return FEdit.GetConstraintXml(); }
  // Goes from FEdit to the controls, the opposite way to ReadControls.
  void ShowType();

  TExclusionConstraintEdit FEdit;
};
