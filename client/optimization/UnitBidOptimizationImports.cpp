/*
 * Describes the columns an import of items or item groups can fill, checks the resulting rows and
 * turns item rows into an op:import document. The field lists name the row attributes that the
 * later steps read, so an attribute renamed here must be renamed there too. CheckImportedRows
 * removes rejected rows from the caller's node in place, and BuildItemImportXml takes whatever
 * rows it is given without looking at their invalid mark. The check therefore has to come first,
 * and its false result means the import should not go on.
 */
#include "client/optimization/UnitBidOptimizationImports.h"

#include <map>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/optimization/UnitOptimizationModel.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Same signature as GroupsText, so a caller can pick one of the two as a function pointer. Each
// literal holds a key before the bar and the English text after it.
std::string ItemsText(const char* literal) { return Translate(BidOptimizationImportItemsNamespace, literal); }
std::string GroupsText(const char* literal) { return Translate(BidOptimizationImportItemGroupsNamespace, literal); }

constexpr const char* SErrorNoRecordsToImport =
    "_CErrorNoRecordsToImport|There are no records to import.  Please select a different file.";
// Chosen for irItemGroups and looked up through GroupsText. The next constant, in spite of its
// ItemGroups suffix, serves irItemsWithGroups and goes through ItemsText, as does the one for
// plain items. The three prompts below are paired with the kinds in the same way.
constexpr const char* SErrorAllRecordsInvalid =
    "_CErrorAllRecordsInvalid|There are no valid item groups to import.  \"Item Group Name\" is required.  Please "
    "correct the problems and try again.";
constexpr const char* SErrorAllRecordsInvalidItemGroups =
    "_CErrorAllRecordsInvalidItemGroups|There are no valid items to import.  \"Item Group Name\" and \"Item Name\" are "
    "required, and if \"Weight\", \"Volume\", \"Original Price\", \"Start Price\", \"Ceiling Price\", \"Qualification "
    "Price\", \"Quantity\", or \"Priced Per\" is specified, they must be numeric.  Please correct the problems and try "
    "again.";
constexpr const char* SErrorAllRecordsInvalidItems =
    "_CErrorAllRecordsInvalidItems|There are no valid items to import.  \"Item Name\" is required, and if \"Weight\", "
    "\"Volume\", \"Original Price\", \"Start Price\", \"Ceiling Price\", \"Qualification Price\", or \"Priced Per\" is "
    "specified, they must be numeric.  Please correct the problems and try again.";
// The two %d take the invalid count first and the remaining count second, so a translation has to
// keep both in that order.
constexpr const char* SPromptInvalidRecords =
    "_CPromptInvalidRecords|There are %d records that are invalid.  \"Item Group Name\" is required.    You may go back "
    "and correct the problems, or you may continue importing the remaining %d records.  Would you like to import the "
    "correct records only?";
constexpr const char* SPromptInvalidRecordsItemGroups =
    "_CPromptInvalidRecordsItemGroups|There are %d records that are invalid.  \"Item Group Name\" and \"Item Name\" are "
    "required, and if \"Weight\", \"Volume\", \"Original Price\", \"Start Price\", \"Ceiling Price\", \"Qualification "
    "Price\", \"Quantity\", or \"Priced Per\" is specified, they must be numeric.  You may go back and correct the "
    "problems, or you may continue importing the remaining %d records.  Would you like to import the correct records "
    "only?";
constexpr const char* SPromptInvalidRecordsItems =
    "_CPromptInvalidRecordsItems|There are %d records that are invalid.  \"Item Name\" is required, and if \"Weight\", "
    "\"Volume\", \"Original Price\", \"Start Price\", \"Ceiling Price\", \"Qualification Price\", or \"Priced Per\" is "
    "specified, they must be numeric.  You may go back and correct the problems, or you may continue importing the "
    "remaining %d records.  Would you like to import the correct records only?";

TFrameImportField ImportField(const std::string& caption, const char* attribute, bool numeric, bool required, int maxLength,
                        const std::string& defaultValue) {
  TFrameImportField field;
  field.Caption = caption;
  field.AttributeName = attribute;
  field.Numeric = numeric;
  field.Required = required;
  field.MaxLength = maxLength;
  field.DefaultValue = defaultValue;
  return field;
}

// Gathers the element children into a list of their own, skipping text and comments. Callers can
// then remove rows while looping, which would break a walk by NextSibling. A null node gives an
// empty list.
std::vector<TXMLNode> ImportRowsOf(const TXMLNode& rows) {
  std::vector<TXMLNode> list;
  for (TXMLNode child = rows ? rows.FirstChild() : TXMLNode(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT) list.push_back(child);
  return list;
}

}  // namespace

// Group mode adds the group name and the quantity, the two values that describe an item's place in
// a group and not the item itself.
std::vector<TFrameImportField> ImportItemFields(bool groupMode) {
  const auto t = ItemsText;
  std::vector<TFrameImportField> fields;
  if (groupMode) fields.push_back(ImportField(t("_CTitleItemGroupName|Item Group Name"), "itemgroupname", false, true, 255, {}));
  fields.push_back(ImportField(t("_CTitleName|Item Name"), "name", false, true, 255, {}));
  fields.push_back(ImportField(t("_CTitlePartNumber|ID Number"), "partnumber", false, false, 255, {}));
  fields.push_back(ImportField(t("_CTitleDescription|Description"), "description", false, false, 0, {}));
  fields.push_back(ImportField(t("_CTitleWeight|Weight"), "weight", true, false, 0, {}));
  fields.push_back(ImportField(t("_CTitleVolume|Volume"), "volume", true, false, 0, {}));
  fields.push_back(ImportField(t("_CTitleOriginalPrice|Original Price"), "originalprice", true, false, 0, {}));
  fields.push_back(ImportField(t("_CTitleStartPrice|Start Price"), "startprice", true, false, 0, {}));
  fields.push_back(ImportField(t("_CTitleCeilingPrice|Ceiling Price"), "ceilingprice", true, false, 0, {}));
  fields.push_back(ImportField(t("_CTitleQualificationPrice|Qualification Price"), "qualificationprice", true, false, 0, {}));
  if (groupMode) fields.push_back(ImportField(t("_CTitleQuantity|Quantity"), "quantity", true, true, 0, "0"));
  fields.push_back(ImportField(t("_CTitlePricedPer|Priced Per"), "pricedper", true, true, 0, "1"));
  // The default goes through translation as well, so the unit text follows the language in use,
  // unlike the fixed "0" and "1" above.
  fields.push_back(ImportField(t("_CTitlePricedPerUnits|Priced Per Units"), "pricedperunits", false, true, 255,
                         t("_CDefaultPricedPerUnits|Unit")));
  return fields;
}

// The group name is stored as "name" here, while item rows in group mode carry it as
// "itemgroupname" because "name" is taken by the item.
std::vector<TFrameImportField> ImportItemGroupFields() {
  return {ImportField(GroupsText("_CTitleName|Item Group Name"), "name", false, true, 255, {})};
}

// Returns true when the rows left in the node can be imported and false when the user declines;
// raises when there is nothing to import. confirm is called only for a mix of valid and invalid
// rows.
bool CheckImportedRows(const TXMLNode& rows, TImportRowsKind kind, const std::function<bool(const std::string&)>& confirm) {
  const auto text = kind == TImportRowsKind::irItemGroups ? GroupsText : ItemsText;
  const std::vector<TXMLNode> all = ImportRowsOf(rows);
  if (all.empty()) throw EQuarnelError(text(SErrorNoRecordsToImport));
  int invalid = 0;
  // Only the exact text "true" marks a row as invalid; a missing attribute counts as valid.
  for (const TXMLNode& row : all) invalid += row.GetAttribute("invalid") == "true" ? 1 : 0;
  const int valid = static_cast<int>(all.size()) - invalid;
  // The empty list was ruled out above, so zero here means that every row is invalid and there is
  // nothing to ask about.
  if (valid == 0)
    throw EQuarnelError(text(kind == TImportRowsKind::irItemGroups        ? SErrorAllRecordsInvalid
                             : kind == TImportRowsKind::irItemsWithGroups ? SErrorAllRecordsInvalidItemGroups
                                                                          : SErrorAllRecordsInvalidItems));
  if (invalid == 0) return true;
  const char* prompt = kind == TImportRowsKind::irItemGroups        ? SPromptInvalidRecords
                       : kind == TImportRowsKind::irItemsWithGroups ? SPromptInvalidRecordsItemGroups
                                                                    : SPromptInvalidRecordsItems;
  // With 10 rows of which 3 are invalid, the prompt shows 3 and 7. Declining returns before any
  // removal, so the rows stay as they were.
  if (!confirm(Format(text(prompt), {invalid, valid}))) return false;
  for (const TXMLNode& row : all)
    if (row.GetAttribute("invalid") == "true") rows.RemoveChild(row);
  return true;
}

// Plain mode keeps one item per row, even for repeated names. Group mode splits each row into an
// item and a group entry, joined by boitemid.
std::string BuildItemImportXml(const TXMLNode& rows, bool groupMode) {
  const TXMLNode result = LoadXML("<op:import xmlns:op=\"quarnel-optimization-1.0\" />");
  EnsureSelectionNamespace(result, "op", "xmlns:op='quarnel-optimization-1.0'");
  if (!groupMode) {
    // The ids are set on the copy inside the result, so the caller's rows stay unchanged.
    const TXMLNode items = AppendNodeCopy(rows, result, true);
    for (const TXMLNode& item : ImportRowsOf(items)) {
      item.SetAttribute("boitemid", NewGuidString());
      item.SetAttribute("modified", "true");
    }
    return result.Xml();
  }
  // One item per distinct name, with the attributes of the first row that carries it.
  const TXMLNode items = AppendElement(result, op::Items);
  // Item ids by exact name, so names that differ in case are separate items. This pass must finish
  // before the groups are built, since the entries look up their ids here.
  std::map<std::string, std::string> itemIds;
  for (const TXMLNode& row : ImportRowsOf(rows)) {
    const std::string name = row.GetAttribute("name");
    if (itemIds.count(name)) continue;
    const TXMLNode item = AppendElement(items, op::Item);
    CopyAttributes(row, item);
    for (const char* gone : {"itemgroupname", "quantity", "invalid"}) item.RemoveAttribute(gone);
    itemIds[name] = NewGuidString();
    item.SetAttribute("boitemid", itemIds[name]);
    item.SetAttribute("modified", "true");
  }
  // One group per distinct group name, one entry per row.
  const TXMLNode groups = AppendElement(result, op::ItemGroups);
  std::map<std::string, TXMLNode> groupOf;
  for (const TXMLNode& row : ImportRowsOf(rows)) {
    const std::string groupName = row.GetAttribute("itemgroupname");
    // A new name inserts a null node, and assigning through the reference stores the created group
    // in the map for later rows.
    TXMLNode& group = groupOf[groupName];
    if (!group) {
      group = AppendElement(groups, op::ItemGroup);
      group.SetAttribute("name", groupName);
      group.SetAttribute("boitemgroupid", NewGuidString());
      group.SetAttribute("modified", "true");
    }
    const TXMLNode entry = AppendElement(group, op::ItemGroupItem);
    CopyAttributes(row, entry);
    // Rows for "Bolt" in groups A and B give one item and two entries with the same boitemid. Each
    // entry keeps its own row's quantity and other values, even where the item took them from the
    // first row.
    entry.SetAttribute("boitemid", itemIds[row.GetAttribute("name")]);
    entry.SetAttribute("modified", "true");
    for (const char* gone : {"itemgroupname", "name", "invalid"}) entry.RemoveAttribute(gone);
  }
  return result.Xml();
}
