// The analysis window's constraint commands: new rules of a type, the selected rule and the rule
// a page names, each through its editor, saved with the scenario.

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/optimization/UnitBidOptimizationAnalysis.h"
#include "client/optimization/UnitBidOptimizationConstraintEditors.h"
#include "client/optimization/UnitOptimizationModel.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {
constexpr const char* SErrorUnknownConstraintType = "_CErrorUnknownConstraintType|Unknown constraint type";
constexpr const char* SPromptCannotEditConstraint = "_CPromptCannotEditConstraint|This action is not available at this time.";
constexpr const char* SPromptCannotEditAttribute = "_CPromptCannotEditAttribute|This action is not available at this time.";
constexpr const char* SPromptCannotEditAdjustment = "_CPromptCannotEditAdjustment|This action is not available at this time.";

// Finds op:scenario and the named list below the scenario element and creates whichever is
// missing; "attributes" leads to op:scenario/op:attributes. As it changes the scenario, call it
// only when something is about to be added.
TXMLNode ScenarioChildList(const TXMLNode& scenarioElement, const char* listName) {
  EnsureSelectionNamespace(scenarioElement, "op", "xmlns:op='quarnel-optimization-1.0'");
  TXMLNode model = scenarioElement.SelectSingleNode("op:scenario");
  if (!model) model = AppendElementNS(scenarioElement, "op:scenario", {}, OptimizationNamespaceURI);
  TXMLNode list = model.SelectSingleNode(std::string("op:") + listName);
  if (!list) list = AppendElementNS(model, std::string("op:") + listName, {}, OptimizationNamespaceURI);
  return list;
}
}  // namespace

// The new rule gets a fresh GUID and lives in a document of its own until the editor is confirmed,
// so a cancelled rule leaves no trace in the scenario.
bool TBidOptimizationAnalysis::NewConstraint(int type) {
  if (!FindScenarioNode()) return false;
  return EditConstraintElement(LoadXML(NewConstraintXml(type, NewGuidString())), true);
}

// Runs the editor and saves the scenario if it was confirmed. With isNew the element is a loose
// one and the result is appended; otherwise it must be part of the scenario, since the result
// takes its place there. False means no scenario, no editor attached or a cancelled edit.
bool TBidOptimizationAnalysis::EditConstraintElement(const TXMLNode& element, bool isNew) {
  TOptimizationNode* scenario = FindScenarioNode();
  if (!scenario || !ConstraintEditor) return false;
  // The editor is handed the whole scenario, so its content has to be there first.
  if (scenario->Element.GetAttribute("received") == "false") FetchNode(scenario, true);
  const int type = ReadConstraintType(element);
  if (!ConstraintEditorKind(type)) throw EQuarnelError(Text(SErrorUnknownConstraintType));
  std::string result;
  // The rule goes in as text and comes back in result, so cancelling leaves the element as it was.
  if (!ConstraintEditor(type, element.Xml(), EventXml, scenario->Element, result)) return false;
  const TXMLNode edited = LoadXML(result);
  if (isNew) {
    EnsureSelectionNamespace(scenario->Element, "op", "xmlns:op='quarnel-optimization-1.0'");
    TXMLNode model = scenario->Element.SelectSingleNode("op:scenario");
    // A scenario without rules may lack both containers, so they are created on the first one.
    if (!model) model = AppendElementNS(scenario->Element, "op:scenario", {}, OptimizationNamespaceURI);
    TXMLNode constraints = model.SelectSingleNode("op:constraints");
    if (!constraints) constraints = AppendElementNS(model, "op:constraints", {}, OptimizationNamespaceURI);
    AppendNodeCopy(edited, constraints, true);
  } else {
    // From here on the old element is no longer in the scenario; callers should not go on using
    // it.
    ReplaceNode(element, edited);
  }
  // The rules changed: the stored award no longer holds.
  SaveScenarioNode(scenario, false);
  UpdateActions();
  return true;
}

// WebActionData holds the id of the rule the page names.
bool TBidOptimizationAnalysis::EditConstraintWeb() {
  TOptimizationNode* scenario = FindScenarioNode();
  TXMLNode element;
  if (scenario) {
    Expand(scenario);
    // Looked up again, so that nothing below relies on a node pointer taken before Expand.
    scenario = FindScenarioNode();
  }
  if (scenario && scenario->Element) {
    EnsureSelectionNamespace(scenario->Element, "op", "xmlns:op='quarnel-optimization-1.0'");
    element = scenario->Element.SelectSingleNode("op:scenario/op:constraints/op:constraint[@constraintid = " +
                                                 XPathStringLiteral(WebActionData) + "]");
  }
  // An unknown id and a rule type without a built editor get the same message.
  if (!element || !ConstraintEditorBuilt(ReadConstraintType(element))) {
    QuarnelPrompt().MessageDlg(Text(SPromptCannotEditConstraint), TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return false;
  }
  return EditConstraintElement(element, false);
}

// The null and kind tests come first, so the type is read only from an existing constraint
// element. It applies the same built test as EditConstraintWeb, but without a prompt.
bool TBidOptimizationAnalysis::CanEditSelectedConstraint() const {
  return FSelected && FSelected->Kind == okConstraint && FSelected->Element &&
         ConstraintEditorBuilt(ReadConstraintType(FSelected->Element));
}

// The shared path for attributes and adjustments. A null element means a new entry: the editor
// then starts from an empty string and its result is appended to listName instead of replacing
// anything.
bool TBidOptimizationAnalysis::EditScenarioChild(const TXMLNode& element, const char* listName, const TScenarioChildEditor& editor) {
  TOptimizationNode* scenario = FindScenarioNode();
  if (!scenario || !editor) return false;
  if (scenario->Element.GetAttribute("received") == "false") FetchNode(scenario, true);
  std::string result;
  if (!editor(element ? element.Xml() : std::string(), EventXml, scenario->Element, result)) return false;
  const TXMLNode edited = LoadXML(result);
  // The list is created only on this path, after the editor was confirmed, so cancelling adds no
  // empty list.
  if (element)
    ReplaceNode(element, edited);
  else
    AppendNodeCopy(edited, ScenarioChildList(scenario->Element, listName), true);
  // Saved with the same flag as a changed constraint, for the same reason.
  SaveScenarioNode(scenario, false);
  UpdateActions();
  return true;
}

bool TBidOptimizationAnalysis::EditAttributeElement(const TXMLNode& element) {
  return EditScenarioChild(element, "attributes", AttributeEditor);
}

bool TBidOptimizationAnalysis::EditAdjustmentElement(const TXMLNode& element) {
  return EditScenarioChild(element, "adjustments", AdjustmentEditor);
}

// Finds the element in the live scenario, so the caller can replace it in place. When nothing
// matches it shows the prompt itself, and the caller only has to stop.
TXMLNode TBidOptimizationAnalysis::FindWebElement(const std::string& path, const char* idName, const char* prompt) {
  TOptimizationNode* scenario = FindScenarioNode();
  if (scenario) {
    Expand(scenario);
    scenario = FindScenarioNode();
  }
  TXMLNode element;
  if (scenario && scenario->Element) {
    EnsureSelectionNamespace(scenario->Element, "op", "xmlns:op='quarnel-optimization-1.0'");
    // For id A1 the adjustment path ends in op:adjustment[@adjustmentid = 'A1'].
    element = scenario->Element.SelectSingleNode(path + "[@" + idName + " = " + XPathStringLiteral(WebActionData) + "]");
  }
  if (!element)
    QuarnelPrompt().MessageDlg(Text(prompt), TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  return element;
}

bool TBidOptimizationAnalysis::EditAttributeWeb() {
  const TXMLNode element = FindWebElement("op:scenario/op:attributes/op:attribute", "attributeid", SPromptCannotEditAttribute);
  return element && EditAttributeElement(element);
}

bool TBidOptimizationAnalysis::EditAdjustmentWeb() {
  const TXMLNode element =
      FindWebElement("op:scenario/op:adjustments/op:adjustment", "adjustmentid", SPromptCannotEditAdjustment);
  // The null test matters beyond the return value: passing a null element on would open the editor
  // for a new adjustment.
  return element && EditAdjustmentElement(element);
}
