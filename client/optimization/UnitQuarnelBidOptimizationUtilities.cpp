/*
 * Builds display captions from elements of the optimisation model and renews the model's freight
 * selection through a style sheet. The captions build on each other: a selection is resolved by id
 * to a group, an item, an entry or a scenario attribute, and an entry's caption contains its
 * group's. They read the document and leave it as it is. The freight selection changes it: the old
 * element is removed, the sheet is run over the model, and the parsed output is appended.
 */
#include "client/optimization/UnitQuarnelBidOptimizationUtilities.h"

#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "GLOBAL/UnitMSXMLCache.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/optimization/UnitBidOptimizationAnalysis.h"
#include "client/optimization/UnitOptimizationModel.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string Text(const char* literal) { return Translate(BidOptimizationUtilitiesNamespace, literal); }

bool IsOp(const TXMLNode& node, const char* baseName) {
  return node && node.NodeType() == NODE_ELEMENT && node.NamespaceURI() == OptimizationNamespaceURI &&
         node.BaseName() == baseName;
}

// The name of the scenario's attribute of that type and id.
std::string AttributeName(const TXMLNode& scenarioModel, int type, const std::string& id) {
  if (!scenarioModel) return {};
  // The callers below pass type 1 for item-group attributes, 2 for item attributes and 3 for entry
  // attributes. The same id under another type does not match, as both conditions must hold.
  const TXMLNode attribute =
      SelectNode(scenarioModel, "op:attributes/op:attribute[(@attributetypeid = \"" + std::to_string(type) +
                                    "\") and (@attributeid = " + XPathStringLiteral(id) + ")]");
  return GetAttribute(attribute, "name");
}

}  // namespace

std::string ItemGroupCaption(const TXMLNode& itemGroup) {
  std::vector<TXMLNode> groups;
  // Climbs through the parents and stops at the first node that is not an op:itemgroup. Inserting
  // at the front turns the climb from the inside out into outermost-first order.
  for (TXMLNode node = itemGroup; IsOp(node, "itemgroup"); node = node.ParentNode()) groups.insert(groups.begin(), node);
  std::string ids;
  std::string names;
  for (const TXMLNode& group : groups) {
    ids += group.GetAttribute("id") + ".";
    // The separator waits until there is some name text, so an outer group without a name leaves
    // no leading " > ". The ids have no such test: each adds its dot.
    if (!names.empty()) names += " > ";
    names += group.GetAttribute("name");
  }
  return ids + " " + names;
}

std::string ItemCaption(const TXMLNode& item) { return GetAttribute(item, "id") + ". " + GetAttribute(item, "name"); }

std::string ItemGroupEntryCaption(const TXMLNode& entry, const TXMLNode& modelRoot) {
  const TXMLNode item =
      SelectNode(modelRoot, "op:items/op:item[@boitemid = " + XPathStringLiteral(GetAttribute(entry, "boitemid")) + "]");
  // The entry carries just the item's id. The name comes from the item found above, the path from
  // the group that is the entry's parent.
  return ItemGroupCaption(entry.ParentNode()) + " > " + GetAttribute(item, "name");
}

std::string SelectionCaption(const TXMLNode& element, const TXMLNode& scenarioModel, const TXMLNode& modelRoot) {
  const auto has = [&](const char* key) { return element && element.HasAttribute(key); };
  // Does not test element itself; it is called after has() succeeded for the same key, which
  // covers a null element.
  const auto value = [&](const char* key) { return XPathStringLiteral(element.GetAttribute(key)); };
  // The order of these tests decides: an element with both boitemgroupid and boitemid is captioned
  // as a group. The "//" finds groups at any depth of nesting.
  if (has("boitemgroupid"))
    return ItemGroupCaption(SelectNode(modelRoot, "op:itemgroups//op:itemgroup[@boitemgroupid = " + value("boitemgroupid") + "]"));
  if (has("itemgroupattributeid")) return AttributeName(scenarioModel, 1, element.GetAttribute("itemgroupattributeid"));
  if (has("boitemid")) return ItemCaption(SelectNode(modelRoot, "op:items//op:item[@boitemid = " + value("boitemid") + "]"));
  if (has("itemattributeid")) return AttributeName(scenarioModel, 2, element.GetAttribute("itemattributeid"));
  if (has("boitemgroupitemid")) {
    const TXMLNode entry = SelectNode(
        modelRoot, "op:itemgroups//op:itemgroup/op:itemgroupitem[@boitemgroupitemid = " + value("boitemgroupitemid") + "]");
    // An id that matches no entry gives an empty caption; ItemGroupEntryCaption would go on to ask
    // the entry for its parent.
    return entry ? ItemGroupEntryCaption(entry, modelRoot) : std::string();
  }
  if (has("itemgroupitemattributeid"))
    return AttributeName(scenarioModel, 3, element.GetAttribute("itemgroupitemattributeid"));
  return Text(SEntirePackage);
}

std::string FreightBracketCaption(const TXMLNode& bracket) {
  const std::string minimum = GetAttribute(bracket, "minimum");
  // Tests the text and not the number: a minimum of "0" is present and shows as "0 +", not as the
  // full-load text.
  if (minimum.empty()) return Text(SNameFullLoad);
  return FormatFloat("#,##0.########", ReadNumber(bracket, "minimum", 0)) + " +";
}

void ApplyFreightSelection(const TXMLNode& modelRoot, const TXMLNode& scenarioNode, int freightSelectionType,
                           bool useOverrides, double shipmentCount) {
  for (TXMLNode child = modelRoot.FirstChild(); child;) {
    // Fetched before the removal, because a removed node no longer leads to its sibling.
    const TXMLNode next = child.NextSibling();
    // Removed before the transform, so the sheet, which gets this model as input and as GEvent,
    // does not see the previous result.
    if (IsOp(child, "freightselection")) modelRoot.RemoveChild(child);
    child = next;
  }
  if (GDebugXml && GMSXMLCache) GMSXMLCache->ClearTemplates();
  const TXSLTemplate sheet = GetStylesheet(GXslRootFolder + OptimizationViewsFolder + FreightSelectStyleSheet);
  // The cache is optional. The processor's creation and the transform below make the same choice
  // and have to stay in step.
  TXSLProcessor processor = GMSXMLCache ? GMSXMLCache->CreateProcessor(sheet) : sheet.CreateProcessor();
  processor.AddParameter("GEvent", modelRoot);
  processor.AddParameter("GScenarioRoot", scenarioNode);
  processor.AddParameter("GShipmentCount", shipmentCount);
  processor.AddParameter("GFreightSelectionType", static_cast<double>(freightSelectionType));
  // Passed as text. In XPath a non-empty string counts as true, even "false", so the sheet has to
  // compare the text.
  processor.AddParameter("GUseOverrides", useOverrides ? "true" : "false");
  try {
    // GPermissionsXML stays unset without a permissions object, a signed-in user or roles; the
    // freight is computed all the same.
    if (GQuarnelPermissions && IsSignedIn())
      if (const TXMLNode roles = GQuarnelPermissions->GetRoles()) processor.AddParameter("GPermissionsXML", roles);
  } catch (const std::exception&) {
    // Without a session the sheet sees no roles.
  }
  const std::string output = GMSXMLCache ? GMSXMLCache->Transform(modelRoot, processor) : processor.Transform(modelRoot);
  const TXMLNode selection = LoadXML(output);
  AppendNodeCopy(selection, modelRoot, true);
}
