/*
 * Builds the XML that optimization requests and updates are made of, and reads values and packed
 * parts back out of such XML. The readers turn attributes into numbers and words with a fixed
 * default for each. The update builders copy flagged parts of an event into a separate document,
 * with IsFlaggedChanged deciding what counts as changed, while the request and template functions
 * answer XML text. Freight sheet maps and scenario answers carry XML inside character data or
 * attributes, which the pack and unpack functions turn into elements and back. Nodes passed as
 * const can still be changed, as the freight sheet functions do.
 */
#include "client/optimization/UnitOptimizationModel.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/UnitSMUtilities.h"
#include "platform/rtl/Exceptions.h"

namespace {

constexpr const char* OpDeclaration = "xmlns:op='quarnel-optimization-1.0'";

// op: paths work on the node's document from here on.
void EnsureOpSelection(const TXMLNode& node) {
  EnsureQnSelection(node);
  EnsureSelectionNamespace(node, "op", OpDeclaration);
}

// A fresh element of the op vocabulary in a document of its own.
TXMLNode NewOpElement(const char* qualifiedName) {
  // The name goes into the markup as it stands, so it must be a fixed op: name. Values from
  // callers belong in attributes set after parsing, as TemplateXml does.
  TXMLNode element = LoadXML(std::string("<") + qualifiedName + " xmlns:op=\"" + OptimizationNamespaceURI + "\"/>");
  EnsureOpSelection(element);
  return element;
}

TXMLNode ShallowCopyInto(const TXMLNode& source, const TXMLNode& parent) {
  return AppendNodeCopy(source, parent, false);
}

// Copies the container (shallow) under parent with deep copies of its flagged children.
void CopyFlaggedChildren(const TXMLNode& container, const TXMLNode& parent) {
  // A missing container adds nothing, whereas one without flagged children still leaves its bare
  // copy under parent. A flagged child is copied whole, including descendants that carry no flag.
  if (container.IsEmpty()) return;
  const TXMLNode copy = ShallowCopyInto(container, parent);
  for (TXMLNode child = container.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && IsFlaggedChanged(child)) AppendNodeCopy(child, copy, true);
}

// Flagged groups at any depth whose enclosing groups are not flagged, each whole.
void CopyFlaggedGroups(const TXMLNode& node, const TXMLNode& target) {
  // The result is flat: if unflagged group A holds flagged B, and B holds flagged C, then B lands
  // directly under target with C inside it. Descending into B as well would send C twice.
  for (TXMLNode child = node.FirstChild(); child; child = child.NextSibling()) {
    if (child.NodeType() != NODE_ELEMENT || child.BaseName() != "itemgroup") continue;
    if (IsFlaggedChanged(child)) AppendNodeCopy(child, target, true);
    else CopyFlaggedGroups(child, target);
  }
}

std::string TemplateXml(const char* qualifiedName, std::initializer_list<std::pair<const char*, std::string>> attributes) {
  const TXMLNode element = NewOpElement(qualifiedName);
  for (const auto& [name, value] : attributes) element.SetAttribute(name, value);
  return element.Xml();
}

}  // namespace

// ---- Readers' defaults ------------------------------------------------------------------------

Extended ReadNumber(const TXMLNode& element, const char* name, Extended defaultValue) {
  if (element.IsEmpty()) return defaultValue;
  return XmlStrToFloatDef(element.GetAttribute(name), defaultValue);
}

int ReadInteger(const TXMLNode& element, const char* name, int defaultValue) {
  return element.IsEmpty() ? defaultValue : StrToIntDef(element.GetAttribute(name), defaultValue);
}

Extended ReadPricedPer(const TXMLNode& element) { return ReadNumber(element, "pricedper", 1); }
Extended ReadWeight(const TXMLNode& item) { return ReadNumber(item, "weight", 0); }
Extended ReadVolume(const TXMLNode& item) { return ReadNumber(item, "volume", 0); }

TOptimizationSolverOptions ReadSolverOptions(const TXMLNode& options) {
  // The struct's own initial values are handed on as the defaults, so an empty options node gives
  // them back unchanged.
  TOptimizationSolverOptions result;
  result.IntegralityTolerance = ReadNumber(options, "integralitytolerance", result.IntegralityTolerance);
  result.AggressiveCuts = ReadInteger(options, "aggressivecuts", result.AggressiveCuts);
  result.Probing = ReadInteger(options, "probing", result.Probing);
  return result;
}

int ReadConstraintType(const TXMLNode& constraint) { return ReadInteger(constraint, "constrainttypeid", 1); }
Extended ReadShipmentCount(const TXMLNode& scenario) { return ReadNumber(scenario, "shipmentcount", 1); }
int ReadFreightSelectionType(const TXMLNode& scenario, int absentValue) {
  return ReadInteger(scenario, "freightselectiontypeid", absentValue);
}
Extended ReadAllocationTolerance(const TXMLNode& constraint) { return ReadNumber(constraint, "tolerance", 5); }
std::string ReadAllocationUnits(const TXMLNode& constraint) {
  // Any value but the exact text "money", a missing attribute included, counts as units. The two
  // readers below follow the same pattern, with percent as the fallback for discounts.
  return constraint.GetAttribute("units") == "money" ? "money" : "units";
}
std::string ReadDiscountUnits(const TXMLNode& factor) {
  return factor.GetAttribute("discountunits") == "money" ? "money" : "percent";
}
std::string ReadMinimumUnits(const TXMLNode& factor) {
  return factor.GetAttribute("minimumunits") == "money" ? "money" : "units";
}
Extended ReadDiscountAmount(const TXMLNode& factor) { return ReadNumber(factor, "discountamount", 0); }
bool IsQualifiedBidder(const TXMLNode& attendee) { return attendee.GetAttribute("isqualifiedbidder") == "1"; }

// ---- Change flags and update documents --------------------------------------------------------

bool IsFlaggedChanged(const TXMLNode& element) {
  // Any text in either attribute counts, even "0", so a flag is cleared by removing or emptying
  // the attribute and not by writing a zero.
  return !element.GetAttribute("modified").empty() || !element.GetAttribute("deleted").empty();
}

TXMLNode BuildSetupUpdate(const TXMLNode& event) {
  EnsureOpSelection(event);
  // Parsing the text of the shallow clone gives the update a document of its own that starts with
  // the event's attributes, so what is appended below does not land in the event.
  const TXMLNode update = LoadXML(event.CloneNode(false).Xml());
  EnsureOpSelection(update);
  CopyFlaggedChildren(event.SelectSingleNode(op::Items), update);
  if (const TXMLNode groups = event.SelectSingleNode(op::ItemGroups)) {
    const TXMLNode copy = ShallowCopyInto(groups, update);
    CopyFlaggedGroups(groups, copy);
  }
  CopyFlaggedChildren(event.SelectSingleNode(op::FreightSheets), update);
  return update;
}

TXMLNode BuildCustomFieldsUpdate(const TXMLNode& event) {
  EnsureOpSelection(event);
  const TXMLNode update = LoadXML(event.CloneNode(false).Xml());
  EnsureOpSelection(update);
  const TXMLNode fields = event.SelectSingleNode(op::CustomFields);
  if (fields.IsEmpty()) return update;
  const TXMLNode fieldsCopy = ShallowCopyInto(fields, update);
  for (const TXMLNode& field : fields.SelectNodes(op::CustomField)) {
    // Unlike items, a field is not copied whole: it goes as its bare element with the flagged rows
    // alone, so a field with 100 rows of which 2 are flagged sends 2. A field without a flag of
    // its own is still sent when one of its rows has one, because the rows need their parent.
    const TXMLNodeList rows = field.SelectNodes("op:data[@modified or @deleted]");
    if (!IsFlaggedChanged(field) && rows.Empty()) continue;
    const TXMLNode fieldCopy = ShallowCopyInto(field, fieldsCopy);
    for (const TXMLNode& row : rows) AppendNodeCopy(row, fieldCopy, true);
  }
  return update;
}

std::string BuildBidsUpdateXml(const TXMLNode& event) {
  EnsureOpSelection(event);
  // The holder merely gives the copies a parent and is not part of the answer. The text is the two
  // containers one after the other, without a common root, so it has to be placed inside another
  // element before it can be parsed; with neither container present it is empty.
  const TXMLNode holder = NewOpElement("op:update");
  CopyFlaggedChildren(event.SelectSingleNode(op::Bids), holder);
  CopyFlaggedChildren(event.SelectSingleNode(op::FreightBids), holder);
  std::string xml;
  for (TXMLNode child = holder.FirstChild(); child; child = child.NextSibling()) xml += child.Xml();
  return xml;
}

// ---- Requests and templates -------------------------------------------------------------------

std::string ModelRequestXml(const std::string& internalEventId, bool forceUpdate, bool updateBidsOnly) {
  return TemplateXml(op::Event, {{"internaleventid", internalEventId},
                                 {"forceupdate", forceUpdate ? "1" : "0"},
                                 {"updatebidsonly", updateBidsOnly ? "1" : "0"}});
}

std::string ScenarioListingRequestXml(const std::string& internalEventId) {
  const TXMLNode request = LoadXML(std::string("<qn:bidoptimization xmlns:qn=\"quarnel-node-2.2\" xmlns:op=\"") +
                                   OptimizationNamespaceURI + "\"/>");
  // The id is set after parsing, so characters such as quotes or "<" in it cannot change the
  // markup.
  request.SetAttribute("internaleventid", internalEventId);
  return request.Xml();
}

std::string ScenarioOrderRequestXml(const TXMLNode& listing) {
  const TXMLNode request = LoadXML("<qn:scenarioorder xmlns:qn=\"quarnel-node-2.2\"/>");
  if (listing) AppendNodeCopy(listing, request, true);
  return request.Xml();
}

std::string SolverOptionsRequestXml(const TXMLNode& stored, const std::string& internalEventId,
                                    const TOptimizationSolverOptions& options) {
  TXMLNode request;
  if (stored) {
    // Works on a reparsed copy, so the caller's stored node stays as it was. The copy keeps the
    // stored attributes not overwritten below, its internaleventid among them; the argument is
    // used just for a new element.
    request = LoadXML(stored.Xml());
  } else {
    request = NewOpElement(op::SolverOptionsRequest);
    request.SetAttribute("internaleventid", internalEventId);
  }
  request.SetAttribute("integralitytolerance", FloatToXmlStr(options.IntegralityTolerance));
  request.SetAttribute("aggressivecuts", std::to_string(options.AggressiveCuts));
  request.SetAttribute("probing", std::to_string(options.Probing));
  SetXmlModifiedFlag(request);
  return request.Xml();
}

std::string NewItemXml(const std::string& itemId, int number) {
  // The caller's id and the running number are separate attributes: item "A" with number 3 gets
  // boitemid "A" and id "3".
  return TemplateXml(op::Item, {{"boitemid", itemId}, {"id", std::to_string(number)}});
}
std::string NewItemGroupXml(const std::string& itemGroupId, int number) {
  return TemplateXml(op::ItemGroup, {{"boitemgroupid", itemGroupId}, {"id", std::to_string(number)}});
}
std::string NewConstraintXml(int constraintTypeId, const std::string& constraintId) {
  return TemplateXml(op::Constraint, {{"constrainttypeid", std::to_string(constraintTypeId)}, {"constraintid", constraintId}});
}
std::string NewAttributeXml(const std::string& attributeId) {
  return TemplateXml("op:attribute", {{"attributeid", attributeId}});
}
std::string NewAdjustmentXml(const std::string& adjustmentId) {
  return TemplateXml("op:adjustment", {{"adjustmentid", adjustmentId}});
}
std::string NewAllocationXml(const std::string& allocationId) {
  return TemplateXml("op:allocation", {{"allocationid", allocationId}});
}
std::string NewCustomFieldXml(const std::string& customFieldId) {
  return TemplateXml(op::CustomField, {{"bocustomfieldid", customFieldId}});
}
std::string NewFreightOverridesXml() { return TemplateXml("op:freightoverrides", {}); }
std::string NewFactorXml() { return TemplateXml("op:factor", {}); }

// ---- Freight sheet maps -----------------------------------------------------------------------

void PackFreightSheetMap(const TXMLNode& freightSheet) {
  for (TXMLNode child = freightSheet.FirstChild(); child;) {
    // The next sibling is taken before the child is removed, since a removed node no longer leads
    // to it. The text is likewise read before the removal.
    const TXMLNode next = child.NextSibling();
    if (child.NodeType() == NODE_ELEMENT && child.BaseName() == "excelmap" &&
        child.NamespaceURI() == OptimizationNamespaceURI) {
      const std::string xml = child.Xml();
      freightSheet.RemoveChild(child);
      AppendPackedCData(freightSheet, xml);
    }
    child = next;
  }
}

TXMLNode UnpackFreightSheetMap(const TXMLNode& freightSheet) {
  for (TXMLNode child = freightSheet.FirstChild(); child;) {
    // Taken before unpacking, which may change the node the loop stands on.
    const TXMLNode next = child.NextSibling();
    if (child.NodeType() == NODE_CDATA_SECTION) UnpackNodeXml(child);
    child = next;
  }
  // Both carriers, the CDATA sections and the excelmapxml attribute, are unpacked before the
  // search below, so it finds a map from either. If neither holds one the answer is an empty node,
  // which callers must test for.
  AppendXmlFromAttribute(freightSheet, "excelmapxml", true);
  for (TXMLNode child = freightSheet.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && child.BaseName() == "excelmap") return child;
  return {};
}

TXMLNode UnpackScenarioAnswer(TXMLNode answer, const std::string& translationNamespace) {
  // An update's answer may hold what was stored inside its qn:update.
  if (answer && answer.NodeName() == "qn:update") {
    // Skips text such as line breaks between the tags. An update without an element inside leaves
    // answer empty, and the check below then raises the error.
    TXMLNode child = answer.FirstChild();
    while (child && child.NodeType() != NODE_ELEMENT) child = child.NextSibling();
    answer = child;
  }
  if (!answer || answer.NodeType() != NODE_ELEMENT || answer.NodeName() != "qn:scenario")
    throw EQuarnelError(Translate(translationNamespace, SErrorNoScenarioData));
  // The scenario's model and result travel as XML texts in two attributes: each is parsed on its
  // own and put in as an element, never spliced into markup.
  const TXMLNode result = LoadXML("<qn:scenario xmlns:qn=\"quarnel-node-2.2\"/>");
  for (const TXMLNode& attribute : answer.Attributes()) {
    const std::string name = attribute.NodeName();
    // The two packed texts are left out here because they come back as elements below, and the
    // namespace declarations because the new element has its own.
    if (name == "scenarioxml" || name == "solutionxml" || name.rfind("xmlns", 0) == 0) continue;
    result.SetAttribute(name, attribute.NodeValue());
  }
  // The order is fixed: the model first, then the solution, then the answer's own children. An
  // empty attribute is passed over, so a scenario without a solution simply gets no such element.
  for (const char* name : {"scenarioxml", "solutionxml"})
    if (const std::string xml = answer.GetAttribute(name); !xml.empty()) AppendNodeCopy(LoadXML(xml), result, true);
  for (TXMLNode child = answer.FirstChild(); child; child = child.NextSibling()) AppendNodeCopy(child, result, true);
  // The result is a new document, so both prefixes must be registered on it before callers can
  // select with op: or qn: paths.
  EnsureSelectionNamespace(result, "op", "xmlns:op='quarnel-optimization-1.0'");
  EnsureSelectionNamespace(result, "qn", "xmlns:qn='quarnel-node-2.2'");
  return result;
}
