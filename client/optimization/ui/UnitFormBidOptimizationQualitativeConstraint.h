/*
 * Declares a wizard form that keeps its constraint in one TQualitativeConstraintEdit. The private
 * overrides are the base wizard's way in: they hand it the name, the flags, the validation and the
 * resulting XML straight from FEdit, while ReadControls brings the controls' values into FEdit.
 * LoadConstraint supplies the constraint, so it has to come before any editing.
 */
#pragma once
// "Qualitative Constraint": the items, then the bidders, the numeric bidder custom field used as
// the quality, the limit type and the bounds; over TQualitativeConstraintEdit.

#include "client/optimization/UnitBidOptimizationRuleEditors.h"
#include "client/optimization/ui/UnitFormBidOptimizationConstraintWizard.h"

class QCheckBox;
class TComboBox;
class TFloatSpinEdit;
class TFrameConstraintBidderSelect;
class TFrameConstraintItemSelect;

class TFormBidOptimizationQualitativeConstraint : public TFormBidOptimizationConstraintWizard {
  Q_OBJECT

public:
  explicit TFormBidOptimizationQualitativeConstraint(QWidget* owner = nullptr,
                                                     TConstraintBidderList bidders = DefaultConstraintBidderList());

  // Raises the missing-custom-fields message before anything is shown.
  void LoadConstraint(const std::string& constraintXml, const TXMLNode& eventXml, const TXMLNode& scenarioXml) override;
  // Returns a reference into the form, valid only while the form lives.
  TQualitativeConstraintEdit& Edit() { return FEdit; }

  TFrameConstraintItemSelect* FrameConstraintItemSelect;
  TFrameConstraintBidderSelect* FrameConstraintBidderSelect;
  QCheckBox* CheckBoxApplyBidderIndividually;
  TComboBox* ComboBoxCustomField;
  TComboBox* ComboBoxThresholdType;
  TFloatSpinEdit* EditMinimum;
  TFloatSpinEdit* EditMaximum;

private:
  void ReadControls() override;
  void RefreshName() override { FEdit.RefreshName(); }
  // This and the next two return references, so the base class can change FEdit itself through
  // them.
  std::string& EditedName() override { return FEdit.Name; }
  bool& NameTyped() override { return FEdit.NameTyped; }
  bool& Modified() override { return FEdit.Modified; }
  bool PageComplete(int page) override;
  void PageShown(int page) override;
  void Validate() override { FEdit.Validate(); }
  std::string EditedXml() override { return FEdit.GetConstraintXml(); }
  void ShowChecks();

  TQualitativeConstraintEdit FEdit;
};
