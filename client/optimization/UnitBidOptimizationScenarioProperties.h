#pragma once
// What the scenario wizard edits: its own copy of one scenario (qn:scenario with its op:scenario),
// read against the project's model; the three trees of the wizard (items with check states,
// constraints, adjustments) with the kind numbers the page style sheet receives; the exclusions
// the unchecked items leave; the page checks and the scenario element the wizard hands back.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

inline constexpr const char* BidOptimizationScenarioPropertiesNamespace = "TFormBidOptimizationScenarioProperties";
inline constexpr const char* WizardStyleSheet = "wizard.xsl";
inline constexpr const char* SErrorNoScenarioName = "_CErrorNoName|Please specify a name for the scenario before continuing.";
inline constexpr const char* SErrorNoIncludedItems =
    "_CErrorNoIncludedItems|A scenario must have at least one included item.  Please check at least one item and try again.";
inline constexpr const char* SPromptDeleteWizardConstraint = "_CPromptDeleteConstraint|Are you sure you want to delete the constraint \"%s\"?";
inline constexpr const char* SPromptDeleteWizardAdjustment = "_CPromptDeleteAdjustment|Are you sure you want to delete the adjustment \"%s\"?";
inline constexpr int ScenarioNameMaxLength = 255;

enum class TItemCheckState { icsUnchecked, icsChecked, icsPartial };

struct TScenarioTreeNode {
  int Kind = 0;
  TXMLNode Element;
  std::string Caption;
  TItemCheckState State = TItemCheckState::icsChecked;
  TScenarioTreeNode* Parent = nullptr;
  std::vector<std::unique_ptr<TScenarioTreeNode>> Children;
};

struct TScenarioPropertiesServices {
  std::function<std::string()> UserId;
  std::function<bool(const TXMLNode& attendee, int permission)> AttendeePermission;
};
TScenarioPropertiesServices DefaultScenarioPropertiesServices();

class TBidOptimizationScenarioProperties {
public:
  explicit TBidOptimizationScenarioProperties(TScenarioPropertiesServices services = DefaultScenarioPropertiesServices());

  // Loads (or, for an empty text, creates) the scenario against the model and builds the trees;
  // the arrangement is by group and Modified is cleared. A text that is no XML raises.
  void Load(const std::string& scenarioXml, const TXMLNode& model);
  // The name, description, freight choice and exclusions written into the scenario; its XML.
  std::string GetScenarioXml();

  TXMLNode Model() const { return FModel; }
  TXMLNode Scenario() const { return FScenario; }
  TXMLNode ScenarioModel() const { return FScenarioModel; }
  bool FreightModel() const { return FFreightModel; }
  int LastPage() const { return FFreightModel ? 4 : 3; }

  std::string Name;
  std::string Description;
  // 0 exclude freight, 1 conservative, 2 aggressive, 3 optimise.
  int FreightChoice = 1;
  double ShipmentCount = 1;
  bool Modified = false;

  // ---- Items ----
  bool ArrangedByGroup() const { return FByGroup; }
  void Arrange(bool byGroup);
  TScenarioTreeNode* ItemsRoot() const { return FItemsRoot.get(); }
  void BuildItemsTree();
  // A click on the node's check box.
  void Toggle(TScenarioTreeNode* node);
  void CheckAll(bool checked);
  // Rebuilds the tree and keeps the nodes whose caption holds the text (ignoring case).
  void ApplyFilter(const std::string& text);
  void SaveExclusions();

  // ---- Constraints and adjustments ----
  TScenarioTreeNode* ConstraintsRoot() const { return FConstraintsRoot.get(); }
  TScenarioTreeNode* AdjustmentsRoot() const { return FAdjustmentsRoot.get(); }
  void BuildConstraintsTree();
  void BuildAdjustmentsTree();
  static bool IsConstraintKind(int kind) { return kind >= 9 && kind <= 13; }
  // An edited rule from its editor: appended (node nullptr) and the tree rebuilt, or put in the
  // place of the node's element, the node keeping the new one and its caption.
  void PutConstraint(TScenarioTreeNode* node, const std::string& constraintXml);
  // The constraint type of a constraint node (9 to 13); -1 for other nodes.
  static int ConstraintTypeOfNode(const TScenarioTreeNode* node);
  // Removes the constraint or adjustment of the node after the user agreed; false when not.
  bool DeleteConstraint(TScenarioTreeNode* node);
  bool DeleteAdjustment(TScenarioTreeNode* node);
  // The adjustment dialog's result: in place of the node's element, or appended (no node).
  void PutAdjustment(TScenarioTreeNode* node, const std::string& adjustmentXml);

  // ---- Freight ----
  // The scenario's op:freightoverrides (created when missing) as XML, and the dialog's answer.
  std::string FreightOverridesXml();
  void SetFreightOverrides(const std::string& overridesXml);

  // ---- Pages ----
  // Raises the translated message when the page may not be left by Next.
  void ValidatePage(int page);
  // The page of the node: "wizard.xsl" with GEvent, GScenario and GNodeType.
  std::string PageHtml(const TScenarioTreeNode* node) const;

private:
  std::string Text(const char* literal) const;
  std::string OwnerAttendeeId() const;
  TScenarioTreeNode* AddNode(TScenarioTreeNode* parent, int kind, const TXMLNode& element, const std::string& caption);
  void AddItemChildren(TScenarioTreeNode* node);
  static void DeriveState(TScenarioTreeNode* node);
  static void SetStateBelow(TScenarioTreeNode* node, TItemCheckState state, bool& changed);
  bool Prune(TScenarioTreeNode* node, const std::string& text);
  void ForEachEntry(TScenarioTreeNode* node, const std::function<void(TScenarioTreeNode*)>& visit);
  bool RemoveTreeNode(TScenarioTreeNode* node, const char* prompt);

  TScenarioPropertiesServices FServices;
  TXMLNode FModel;
  TXMLNode FScenario;
  TXMLNode FScenarioModel;
  bool FFreightModel = false;
  bool FByGroup = true;
  std::unique_ptr<TScenarioTreeNode> FItemsRoot;
  std::unique_ptr<TScenarioTreeNode> FConstraintsRoot;
  std::unique_ptr<TScenarioTreeNode> FAdjustmentsRoot;
};
