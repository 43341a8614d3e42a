/*
 * Chooses the dialog for a constraint type and runs the constraint, attribute and adjustment
 * dialogs. The Run functions take the same path: create the form, let it edit the XML, and after
 * OK read the edited XML back from it. They write result on success alone, so after false the
 * caller's string is unchanged.
 */
#include "client/optimization/ui/UnitBidOptimizationConstraintEditorForms.h"

#include "client/optimization/ui/UnitFormBidOptimizationAdjustmentProperties.h"
#include "client/optimization/ui/UnitFormBidOptimizationAllocationConstraint.h"
#include "client/optimization/ui/UnitFormBidOptimizationAttributeProperties.h"
#include "client/optimization/ui/UnitFormBidOptimizationCustomConstraint.h"
#include "client/optimization/ui/UnitFormBidOptimizationDiscountConstraint.h"
#include "client/optimization/ui/UnitFormBidOptimizationExclusionConstraint.h"
#include "client/optimization/ui/UnitFormBidOptimizationLimitConstraint.h"
#include "client/optimization/ui/UnitFormBidOptimizationQualitativeConstraint.h"

// Types without a case, such as 4, 6 and 7, give nullptr, so callers have to test the pointer. The
// custom editor of type 0 takes no bidder list, and bidders is ignored for it.
std::unique_ptr<TQuarnelBidOptimizationForm> CreateConstraintEditor(int type, QWidget* owner, TConstraintBidderList bidders) {
  switch (type) {
    case 0: return CreateForm<TFormBidOptimizationCustomConstraint>(owner);
    case 1: return CreateForm<TFormBidOptimizationAllocationConstraint>(owner, bidders);
    case 2: return CreateForm<TFormBidOptimizationLimitConstraint>(owner, bidders);
    case 3: return CreateForm<TFormBidOptimizationQualitativeConstraint>(owner, bidders);
    case 5: return CreateForm<TFormBidOptimizationExclusionConstraint>(owner, bidders);
    case 8: return CreateForm<TFormBidOptimizationDiscountConstraint>(owner, bidders);
    default: return nullptr;
  }
}

bool RunConstraintEditor(int type, QWidget* owner, const std::string& constraintXml, const TXMLNode& eventXml,
                         const TXMLNode& scenarioXml, std::string& result) {
  std::unique_ptr<TQuarnelBidOptimizationForm> editor = CreateConstraintEditor(type, owner);
  // A type without an editor and a cancelled dialog both return false; a caller that must tell
  // them apart can call CreateConstraintEditor itself.
  if (!editor) return false;
  if (!editor->EditConstraint(constraintXml, eventXml, scenarioXml)) return false;
  result = editor->GetConstraintXml();
  return true;
}

bool RunAttributeEditor(QWidget* owner, const std::string& attributeXml, const TXMLNode& eventXml, const TXMLNode& scenarioXml,
                        std::string& result) {
  auto dialog = CreateForm<TFormBidOptimizationAttributeProperties>(owner);
  if (!dialog->EditAttribute(attributeXml, eventXml, scenarioXml)) return false;
  // Read while the dialog still exists; it is destroyed when this function returns.
  result = dialog->GetAttributeXml();
  return true;
}

bool RunAdjustmentEditor(QWidget* owner, const std::string& adjustmentXml, const TXMLNode& eventXml, const TXMLNode& scenarioXml,
                         std::string& result) {
  auto dialog = CreateForm<TFormBidOptimizationAdjustmentProperties>(owner);
  if (!dialog->EditAdjustment(adjustmentXml, eventXml, scenarioXml)) return false;
  result = dialog->GetAdjustmentXml();
  return true;
}
