/*
 * Edits one scenario held as XML: Load parses or creates it, builds three trees over it and the
 * model, and GetScenarioXml writes the plain fields back and returns the text. The XML is the
 * lasting state, and the item check marks are a working view of its exclusion list. SaveExclusions
 * therefore has to run before the item tree is rebuilt, checked or exported, while rules and
 * freight overrides are written to the XML at once. Rebuilding a tree destroys its nodes, so node
 * pointers taken earlier must not be kept. Load has to come before everything else.
 */
#include "client/optimization/UnitBidOptimizationScenarioProperties.h"

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "GLOBAL/UnitMSXMLCache.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/optimization/UnitBidOptimizationAnalysis.h"
#include "client/optimization/UnitOptimizationModel.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr const char* SCaptionAllItems = "_CCaptionAllItems|All Item Types";
constexpr const char* SCaptionAllItemGroups = "_CCaptionAllItemGroups|All Item Groups";
constexpr const char* SCaptionConstraints = "_CCaptionConstraints|Constraints";
constexpr const char* SCaptionAdjustments = "_CCaptionAdjustments|Adjustments";
// Kind serves twice: as the kind of the category node and as the constrainttypeid its constraints
// are selected by. NodeKind is the kind given to the constraint nodes below it.
struct TCategory {
  int Kind;
  int NodeKind;
  const char* Caption;
};
// The order here is the display order. NodeKind has to run 9 to 13 without gaps and in step with
// the array in ConstraintTypeOfNode, which finds the type by position.
constexpr TCategory Categories[] = {
    {1, 9, "_CCaptionAllocationConstraints|Allocation Constraints"},
    {2, 10, "_CCaptionLimitConstraints|Limit Constraints"},
    {3, 11, "_CCaptionQualitativeConstraints|Qualitative Constraints"},
    {8, 12, "_CCaptionDiscountConstraints|Discount Constraints"},
    {5, 13, "_CCaptionExclusionConstraints|Exclusion Constraints"},
};

// Values go into XPath predicates through this, so that a quote inside an id cannot break the
// expression.
std::string Lit(const std::string& value) { return XPathStringLiteral(value); }

// The op: and qn: prefixes must be registered on a document before any XPath using them runs, so
// Load calls this straight after taking or parsing each one.
void EnsureSelection(const TXMLNode& node) {
  EnsureSelectionNamespace(node, "op", "xmlns:op='quarnel-optimization-1.0'");
  EnsureSelectionNamespace(node, "qn", "xmlns:qn='quarnel-node-2.2'");
}

// Builds captions such as "3. Steel" from id "3" and name "Steel".
std::string IdName(const TXMLNode& element) { return GetAttribute(element, "id") + ". " + GetAttribute(element, "name"); }

}  // namespace

// The session is asked when the service is called, not when the services are built, so a later
// change of user is seen.
TScenarioPropertiesServices DefaultScenarioPropertiesServices() {
  TScenarioPropertiesServices services;
  services.UserId = [] { return GlobalSession().UserId(); };
  services.AttendeePermission = [](const TXMLNode& attendee, int permission) {
    return UserHasPermission(attendee, permission);
  };
  return services;
}

TBidOptimizationScenarioProperties::TBidOptimizationScenarioProperties(TScenarioPropertiesServices services)
    : FServices(std::move(services)) {}

std::string TBidOptimizationScenarioProperties::Text(const char* literal) const {
  return Translate(BidOptimizationScenarioPropertiesNamespace, literal);
}

// Prefers the current user's own attendee, provided it holds permission 801, and otherwise takes
// the attendee marked as owner. A service left unset also leads to the owner.
std::string TBidOptimizationScenarioProperties::OwnerAttendeeId() const {
  const std::string userId = FServices.UserId ? FServices.UserId() : std::string();
  const TXMLNode mine = SelectNode(FModel, "op:attendees/op:attendee[@userid = " + Lit(userId) + "]");
  if (mine && FServices.AttendeePermission && FServices.AttendeePermission(mine, 801))
    return mine.GetAttribute("eventattendeeid");
  return GetNodeText(FModel, "op:attendees/op:attendee[@isowner = \"1\"]/@eventattendeeid");
}

void TBidOptimizationScenarioProperties::Load(const std::string& scenarioXml, const TXMLNode& model) {
  FModel = model;
  EnsureSelection(FModel);
  if (!scenarioXml.empty()) {
    FScenario = LoadXML(scenarioXml);
    EnsureSelection(FScenario);
  } else {
    FScenario = LoadXML("<qn:scenario xmlns:qn=\"quarnel-node-2.2\" />");
    EnsureSelection(FScenario);
    // A new scenario is tied to the model's event and to an attendee. The owner lookup uses op:
    // XPath on the model, which works because the model's prefixes were registered above.
    SetAttribute(FScenario, "internaleventid", GetAttribute(FModel, "internaleventid"));
    SetAttribute(FScenario, "eventattendeeid", OwnerAttendeeId());
    FScenario.SetAttribute("scenariotypeid", "0");
  }
  // Freight settings, exclusions, constraints and adjustments live in this inner op:scenario,
  // while name and description are attributes of the outer qn:scenario.
  FScenarioModel = SelectOrCreateNode(FScenario, op::Scenario, OptimizationNamespaceURI);
  // Decides whether the wizard has the additional last page, see LastPage.
  FFreightModel = GetAttribute(FModel, "bomodeltypeid") == "1";
  Name = FScenario.GetAttribute("name");
  Description = ReplaceBr(FScenario.GetAttribute("description"), "\n");
  const int choice = ReadFreightSelectionType(FScenarioModel, 1);
  // Anything other than 0, 2 or 3 falls back to 1, so a stored 7 is shown as 1. GetScenarioXml
  // applies the same rule when writing.
  FreightChoice = choice == 0 || choice == 2 || choice == 3 ? choice : 1;
  ShipmentCount = static_cast<double>(XmlStrToFloatDef(FScenarioModel.GetAttribute("shipmentcount"), 1));
  FByGroup = true;
  BuildItemsTree();
  BuildConstraintsTree();
  BuildAdjustmentsTree();
  // Cleared last, so that a reload also drops the flag left by edits to the previous scenario.
  Modified = false;
}

std::string TBidOptimizationScenarioProperties::GetScenarioXml() {
  // Only the stored attribute is cut to the maximum length; the Name field keeps the full text.
  FScenario.SetAttribute("name", Name.substr(0, ScenarioNameMaxLength));
  std::string description = Description;
  // Line breaks of either kind are stored as one "<br />".
  for (size_t at; (at = description.find("\r\n")) != std::string::npos;) description.replace(at, 2, "\n");
  FScenario.SetAttribute("description", ReplaceWithBr(description, "\n"));
  FScenarioModel.SetAttribute("freightselectiontypeid", std::to_string(FreightChoice == 0 || FreightChoice == 2 || FreightChoice == 3 ? FreightChoice : 1));
  FScenarioModel.SetAttribute("shipmentcount", FloatToXmlStr(ShipmentCount));
  // Check marks reach the XML only here, so this has to precede the call to Xml().
  SaveExclusions();
  return FScenario.Xml();
}

// ---- Items ----------------------------------------------------------------------------------------

TScenarioTreeNode* TBidOptimizationScenarioProperties::AddNode(TScenarioTreeNode* parent, int kind,
                                                               const TXMLNode& element, const std::string& caption) {
  // The parent's child list owns the node. The raw pointer returned stays valid while that list
  // grows, because the list holds pointers, but not after the node is erased or the tree rebuilt.
  auto owned = std::make_unique<TScenarioTreeNode>();
  owned->Kind = kind;
  owned->Element = element;
  owned->Caption = caption;
  owned->Parent = parent;
  TScenarioTreeNode* node = owned.get();
  if (parent) parent->Children.push_back(std::move(owned));
  return node;
}

// Replaces the whole tree with check states read from the XML, so checks not yet saved are lost.
// Callers that want to keep them run SaveExclusions first.
void TBidOptimizationScenarioProperties::BuildItemsTree() {
  const TXMLNode items = SelectOrCreateNode(FModel, op::Items, OptimizationNamespaceURI);
  const TXMLNode groups = SelectOrCreateNode(FModel, op::ItemGroups, OptimizationNamespaceURI);
  FItemsRoot = std::make_unique<TScenarioTreeNode>();
  FItemsRoot->Kind = FByGroup ? 1 : 0;
  FItemsRoot->Element = FByGroup ? groups : items;
  FItemsRoot->Caption = Text(FByGroup ? SCaptionAllItemGroups : SCaptionAllItems);
  AddItemChildren(FItemsRoot.get());
}

// Fills the tree depth first. Kinds are 0 for all items, 1 for all groups, 2 for a group, 3 for an
// item and 4 for an item's entry in a group. Entries are the leaves and the only nodes whose state
// is stored; the states above them are derived on the way back up.
void TBidOptimizationScenarioProperties::AddItemChildren(TScenarioTreeNode* node) {
  const TXMLNode element = node->Element;
  switch (node->Kind) {
    case 0:
      for (const TXMLNode& item : element.SelectNodes(op::Item)) AddNode(node, 3, item, IdName(item));
      break;
    case 1:
      for (const TXMLNode& group : element.SelectNodes(op::ItemGroup)) AddNode(node, 2, group, IdName(group));
      break;
    case 2:
      for (const TXMLNode& group : element.SelectNodes(op::ItemGroup)) AddNode(node, 2, group, IdName(group));
      for (const TXMLNode& entry : element.SelectNodes(op::ItemGroupItem)) AddNode(node, 4, entry, {});
      break;
    case 3:
      // The double slash finds entries in nested groups too, so an item lists one child for each
      // group entry that refers to it.
      for (const TXMLNode& entry : FModel.SelectNodes("op:itemgroups/op:itemgroup//op:itemgroupitem[@boitemid = " +
                                                      Lit(element.GetAttribute("boitemid")) + "]"))
        AddNode(node, 4, entry, {});
      break;
    default: break;
  }
  for (auto& child : node->Children) {
    if (child->Kind == 4) {
      const TXMLNode item =
          SelectNode(FModel, "op:items/op:item[@boitemid = " + Lit(child->Element.GetAttribute("boitemid")) + "]");
      std::string caption = IdName(item);
      // Below an item the entries would all read the same, so the group path is put in front.
      // Climbing from the entry, each group is prepended: "2. B > " first, then "1. A > 2. B > ",
      // giving "1. A > 2. B > 12. Pipe".
      if (node->Kind == 3) {
        std::string groups;
        for (TXMLNode group = child->Element.ParentNode();
             group && group.NodeType() == NODE_ELEMENT && group.BaseName() == "itemgroup"; group = group.ParentNode())
          groups = IdName(group) + " > " + groups;
        caption = groups + caption;
      }
      child->Caption = caption;
      // Only exclusions are stored, so an entry without an excludeitem counts as checked, as do
      // all entries of a new scenario.
      child->State = SelectNode(FScenarioModel, "op:excludeitems/op:excludeitem[@boitemgroupitemid = " +
                                                    Lit(child->Element.GetAttribute("boitemgroupitemid")) + "]")
                         ? TItemCheckState::icsUnchecked
                         : TItemCheckState::icsChecked;
    } else {
      AddItemChildren(child.get());
    }
  }
  // Runs after the children are complete, because their states are its input.
  if (node->Kind != 4) DeriveState(node);
}

// One partial child, or a mix of checked and unchecked ones, gives partial. All unchecked gives
// unchecked. A node without children ends up checked, so an empty group shows as included.
void TBidOptimizationScenarioProperties::DeriveState(TScenarioTreeNode* node) {
  bool checked = false, unchecked = false, partial = false;
  for (const auto& child : node->Children) {
    if (child->State == TItemCheckState::icsPartial) partial = true;
    if (child->State == TItemCheckState::icsChecked) checked = true;
    if (child->State == TItemCheckState::icsUnchecked) unchecked = true;
  }
  node->State = partial || (checked && unchecked) ? TItemCheckState::icsPartial
                : unchecked                       ? TItemCheckState::icsUnchecked
                                                  : TItemCheckState::icsChecked;
}

// Sets changed but never clears it, so the caller starts it at false and learns whether any node
// in the subtree differed.
void TBidOptimizationScenarioProperties::SetStateBelow(TScenarioTreeNode* node, TItemCheckState state, bool& changed) {
  if (node->State != state) changed = true;
  node->State = state;
  for (auto& child : node->Children) SetStateBelow(child.get(), state, changed);
}

void TBidOptimizationScenarioProperties::Toggle(TScenarioTreeNode* node) {
  if (!node) return;
  // A partial node becomes checked, so a click on a mixed group first includes everything and a
  // second click excludes it.
  const TItemCheckState state =
      node->State == TItemCheckState::icsChecked ? TItemCheckState::icsUnchecked : TItemCheckState::icsChecked;
  bool changed = false;
  SetStateBelow(node, state, changed);
  // Goes from the nearest parent to the root, since each state is derived from children that must
  // already be up to date.
  for (TScenarioTreeNode* parent = node->Parent; parent; parent = parent->Parent) DeriveState(parent);
  Modified = true;
}

// Reaches only the nodes now in the tree. Entries hidden by a filter keep their stored exclusion.
void TBidOptimizationScenarioProperties::CheckAll(bool checked) {
  bool changed = false;
  SetStateBelow(FItemsRoot.get(), checked ? TItemCheckState::icsChecked : TItemCheckState::icsUnchecked, changed);
  if (changed) Modified = true;
}

void TBidOptimizationScenarioProperties::ForEachEntry(TScenarioTreeNode* node,
                                                      const std::function<void(TScenarioTreeNode*)>& visit) {
  if (!node) return;
  if (node->Kind == 4) visit(node);
  for (auto& child : node->Children) ForEachEntry(child.get(), visit);
}

// Brings the exclusion list in line with the entries in the tree, adding missing ones and removing
// those checked again. It does not rewrite the list from scratch, because entries filtered out of
// the tree must keep their exclusions. Looking for an existing element first avoids duplicates
// when it runs repeatedly.
void TBidOptimizationScenarioProperties::SaveExclusions() {
  const TXMLNode exclusions = SelectOrCreateNode(FScenarioModel, "op:excludeitems", OptimizationNamespaceURI);
  ForEachEntry(FItemsRoot.get(), [&](TScenarioTreeNode* entry) {
    const std::string id = entry->Element.GetAttribute("boitemgroupitemid");
    const TXMLNode found = SelectNode(exclusions, "op:excludeitem[@boitemgroupitemid = " + Lit(id) + "]");
    if (!found && entry->State == TItemCheckState::icsUnchecked) {
      const TXMLNode added = AppendElementNS(exclusions, "op:excludeitem", {}, OptimizationNamespaceURI);
      added.SetAttribute("boitemgroupitemid", id);
    } else if (found && entry->State != TItemCheckState::icsUnchecked) {
      DetachNode(found);
    }
  });
}

void TBidOptimizationScenarioProperties::Arrange(bool byGroup) {
  // The rebuild reads states from the XML, so the current checks have to be stored before it. The
  // new tree is unfiltered.
  SaveExclusions();
  FByGroup = byGroup;
  BuildItemsTree();
}

// Returns whether the node stays. A node that matches keeps its whole subtree; otherwise its
// children are pruned and it stays only if one is left. With "bolt", group "1. Fasteners" stays
// for its entry "3. Bolt" but loses "4. Nut". The text must already be lower case.
bool TBidOptimizationScenarioProperties::Prune(TScenarioTreeNode* node, const std::string& text) {
  if (AnsiLowerCase(node->Caption).find(text) != std::string::npos) return true;
  auto& children = node->Children;
  children.erase(std::remove_if(children.begin(), children.end(), [&](auto& child) { return !Prune(child.get(), text); }),
                 children.end());
  return !children.empty();
}

void TBidOptimizationScenarioProperties::ApplyFilter(const std::string& text) {
  SaveExclusions();
  // Each filter starts from the full tree, so a new text is not applied on top of the old one, and
  // an empty text brings everything back.
  BuildItemsTree();
  const std::string lower = AnsiLowerCase(text);
  if (lower.empty()) return;
  // The root is not matched itself and remains even when nothing is found. Group states were
  // derived before pruning, so they still reflect hidden entries.
  auto& children = FItemsRoot->Children;
  children.erase(std::remove_if(children.begin(), children.end(), [&](auto& child) { return !Prune(child.get(), lower); }),
                 children.end());
}

// ---- Constraints and adjustments --------------------------------------------------------------

void TBidOptimizationScenarioProperties::PutConstraint(TScenarioTreeNode* node, const std::string& constraintXml) {
  // Parsed before anything is touched, so text that is no XML raises with the scenario unchanged.
  const TXMLNode edited = LoadXML(constraintXml);
  if (node && IsConstraintKind(node->Kind)) {
    // The old element has left the document after this, so the node must take over the returned
    // one for later edits and deletion to reach the scenario.
    node->Element = ReplaceNode(node->Element, edited);
    node->Caption = node->Element.GetAttribute("name");
  } else {
    AppendNodeCopy(edited, SelectOrCreateNode(FScenarioModel, op::Constraints, OptimizationNamespaceURI), true);
    // The rebuild gives the new constraint its node under the right category, and invalidates all
    // node pointers from the former constraints tree.
    BuildConstraintsTree();
  }
  Modified = true;
}

void TBidOptimizationScenarioProperties::PutAdjustment(TScenarioTreeNode* node, const std::string& adjustmentXml) {
  const TXMLNode edited = LoadXML(adjustmentXml);
  if (node && node->Kind == 1 && node->Parent) {
    node->Element = ReplaceNode(node->Element, edited);
    node->Caption = node->Element.GetAttribute("name");
  } else {
    AppendNodeCopy(edited, SelectOrCreateNode(FScenarioModel, "op:adjustments", OptimizationNamespaceURI), true);
    BuildAdjustmentsTree();
  }
  Modified = true;
}

int TBidOptimizationScenarioProperties::ConstraintTypeOfNode(const TScenarioTreeNode* node) {
  if (!node || !IsConstraintKind(node->Kind)) return -1;
  // Indexed by kind minus 9, so kind 12 reads position 3 and gives type 8. The kind check above
  // keeps the index within 0 to 4.
  constexpr int types[5] = {1, 2, 3, 8, 5};
  return types[node->Kind - 9];
}

void TBidOptimizationScenarioProperties::BuildConstraintsTree() {
  const TXMLNode constraints = SelectOrCreateNode(FScenarioModel, op::Constraints, OptimizationNamespaceURI);
  FConstraintsRoot = std::make_unique<TScenarioTreeNode>();
  FConstraintsRoot->Kind = 0;
  FConstraintsRoot->Element = constraints;
  FConstraintsRoot->Caption = Text(SCaptionConstraints);
  for (const TCategory& category : Categories) {
    // Every category node refers to the same op:constraints element, not to one of its own.
    // Constraints of a type not in the table get no node but stay in the XML.
    TScenarioTreeNode* node = AddNode(FConstraintsRoot.get(), category.Kind, constraints, Text(category.Caption));
    for (const TXMLNode& constraint :
         constraints.SelectNodes("op:constraint[@constrainttypeid = \"" + std::to_string(category.Kind) + "\"]"))
      AddNode(node, category.NodeKind, constraint, constraint.GetAttribute("name"));
  }
}

void TBidOptimizationScenarioProperties::BuildAdjustmentsTree() {
  const TXMLNode adjustments = SelectOrCreateNode(FScenarioModel, "op:adjustments", OptimizationNamespaceURI);
  FAdjustmentsRoot = std::make_unique<TScenarioTreeNode>();
  FAdjustmentsRoot->Kind = 0;
  FAdjustmentsRoot->Element = adjustments;
  FAdjustmentsRoot->Caption = Text(SCaptionAdjustments);
  for (const TXMLNode& adjustment : adjustments.SelectNodes("op:adjustment"))
    AddNode(FAdjustmentsRoot.get(), 1, adjustment, adjustment.GetAttribute("name"));
}

bool TBidOptimizationScenarioProperties::RemoveTreeNode(TScenarioTreeNode* node, const char* prompt) {
  // Roots have no parent and cannot be removed.
  if (!node || !node->Parent) return false;
  if (QuarnelPrompt().MessageDlg(Format(Text(prompt), {node->Caption}), TMsgDlgType::mtConfirmation,
                                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return false;
  DetachNode(node->Element);
  auto& siblings = node->Parent->Children;
  // Erasing the list entry destroys the node, so the caller's pointer is dead once this returns
  // true.
  siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [node](auto& child) { return child.get() == node; }),
                 siblings.end());
  Modified = true;
  return true;
}

bool TBidOptimizationScenarioProperties::DeleteConstraint(TScenarioTreeNode* node) {
  // Category nodes must be stopped here: their element is the shared op:constraints, and detaching
  // it would remove every constraint.
  if (!node || !IsConstraintKind(node->Kind)) return false;
  return RemoveTreeNode(node, SPromptDeleteWizardConstraint);
}

bool TBidOptimizationScenarioProperties::DeleteAdjustment(TScenarioTreeNode* node) {
  // Kind 1 is also used by a constraint category and by the root of all item groups, so the parent
  // has to be compared as well.
  if (!node || node->Kind != 1 || node->Parent != FAdjustmentsRoot.get()) return false;
  return RemoveTreeNode(node, SPromptDeleteWizardAdjustment);
}

// ---- Freight ------------------------------------------------------------------------------------

std::string TBidOptimizationScenarioProperties::FreightOverridesXml() {
  return SelectOrCreateNode(FScenarioModel, "op:freightoverrides", OptimizationNamespaceURI).Xml();
}

void TBidOptimizationScenarioProperties::SetFreightOverrides(const std::string& overridesXml) {
  const TXMLNode parsed = LoadXML(overridesXml);
  // The whole element is exchanged, so overrides absent from the given text are gone.
  ReplaceNode(SelectOrCreateNode(FScenarioModel, "op:freightoverrides", OptimizationNamespaceURI), parsed);
  Modified = true;
}

// ---- Pages ----------------------------------------------------------------------------------------

void TBidOptimizationScenarioProperties::ValidatePage(int page) {
  // Trimmed for the test only; a name of blanks is refused, but surrounding blanks are kept when
  // saved.
  if (page == 0 && Trim(Name).empty()) throw EQuarnelError(Text(SErrorNoScenarioName));
  if (page != 1) return;
  // The test below reads the XML, not the tree, so that entries hidden by a filter count too. It
  // needs the current checks stored first.
  SaveExclusions();
  // The first entry without an exclusion is enough to pass. If the query finds no entries, the
  // error is raised as well.
  for (const TXMLNode& entry : FModel.SelectNodes("op:itemgroups/op:itemgroup/op:itemgroupitem"))
    if (!SelectNode(FScenarioModel, "op:excludeitems/op:excludeitem[@boitemgroupitemid = " +
                                        Lit(entry.GetAttribute("boitemgroupitemid")) + "]"))
      return;
  throw EQuarnelError(Text(SErrorNoIncludedItems));
}

std::string TBidOptimizationScenarioProperties::PageHtml(const TScenarioTreeNode* node) const {
  if (!node || !node->Element) return {};
  if (GDebugXml && GMSXMLCache) GMSXMLCache->ClearTemplates();
  const TXSLTemplate sheet = GetStylesheet(GXslRootFolder + OptimizationViewsFolder + WizardStyleSheet);
  TXSLProcessor processor = GMSXMLCache ? GMSXMLCache->CreateProcessor(sheet) : sheet.CreateProcessor();
  processor.AddParameter("GEvent", FModel);
  processor.AddParameter("GScenario", FScenarioModel);
  // Kinds overlap between the trees: 1 is the root of all item groups, the allocation category or
  // an adjustment. The element being transformed is what sets them apart.
  processor.AddParameter("GNodeType", std::to_string(node->Kind));
  return GMSXMLCache ? GMSXMLCache->Transform(node->Element, processor) : processor.Transform(node->Element);
}
