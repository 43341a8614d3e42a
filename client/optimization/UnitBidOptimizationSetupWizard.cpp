/*
 * Edits a private copy of the event document through three lists of rows, each row bound to a live
 * element of that document. Load parses the document and Refill binds the rows; the commands then
 * change element and row together, so both must stay in step. Deleted elements stay in the
 * document under a flag and changed ones are marked modified, which is what the update is built
 * from. Positions are not kept current after each command: Renumber sets them when the groups are
 * validated and before GetUpdateXml builds its answer.
 */
#include "client/optimization/UnitBidOptimizationSetupWizard.h"

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/optimization/UnitOptimizationModel.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Both arrays are indexed by TSetupList, as FRows is, so their order must follow the enum.
const char* const SetupListNames[3] = {op::Items, op::ItemGroups, op::FreightSheets};
const char* const SetupRowNames[3] = {op::Item, op::ItemGroup, op::FreightSheet};

// The op and qn prefixes are registered on each parsed document, because the XPath queries here
// name elements by prefix.
TXMLNode ParseSetupXml(const std::string& xml) {
  const TXMLNode element = LoadXML(xml);
  EnsureSelectionNamespace(element, "op", "xmlns:op='quarnel-optimization-1.0'");
  EnsureSelectionNamespace(element, "qn", "xmlns:qn='quarnel-node-2.2'");
  return element;
}

// A number attribute in the user's format; blank when absent.
std::string ShownSetupNumber(const TXMLNode& element, const char* name) {
  const std::string text = element.GetAttribute(name);
  if (text.empty()) return {};
  // Text that is no number shows as 0, so a blank means that the attribute is absent or empty.
  return FloatToStr(XmlStrToFloatDef(text, 0));
}

}  // namespace

void TBidOptimizationSetupWizard::Load(const std::string& eventXml) {
  FRoot = ParseSetupXml(eventXml.empty() ? std::string("<op:event xmlns:op=\"quarnel-optimization-1.0\" />") : eventXml);
  // Only 1 selects type 1; a missing, unreadable or other value, such as 2, becomes 0.
  SetModelType(StrToIntDef(FRoot.GetAttribute("bomodeltypeid"), 0) == 1 ? 1 : 0);
  for (const TSetupList list : {slItems, slItemGroups, slFreightSheets}) Refill(list);
  Modified = false;
}

int TBidOptimizationSetupWizard::LockApplicationId() const {
  return StrToIntDef(FRoot ? FRoot.GetAttribute("internaleventid") : std::string(), -1);
}

void TBidOptimizationSetupWizard::SetModelType(int type) {
  FModelType = type == 1 ? 1 : 0;
  SetPages(FRequestedPages);
}

void TBidOptimizationSetupWizard::SetPages(const std::set<int>& pages) {
  // The request is kept unfiltered, so a change of type can bring page 2 back: {0, 1, 2} gives {0,
  // 1} for type 0 and all three again for type 1.
  FRequestedPages = pages;
  FPages.clear();
  for (const int page : pages)
    if (page >= 0 && page <= 2 && (page != 2 || FModelType == 1)) FPages.insert(page);
}

int TBidOptimizationSetupWizard::FirstPage() const { return FPages.empty() ? 0 : *FPages.begin(); }

// The page asked about need not be in the set: with {0, 2}, page 1 has 0 before it and 2 after it.
int TBidOptimizationSetupWizard::PreviousPage(int page) const {
  const auto found = FPages.lower_bound(page);
  return found == FPages.begin() ? -1 : *std::prev(found);
}

int TBidOptimizationSetupWizard::NextPage(int page) const {
  const auto found = FPages.upper_bound(page);
  return found == FPages.end() ? -1 : *found;
}

// Binds the rows afresh in document order. Elements with a deleted attribute, whatever its value,
// get no row but stay in the document.
void TBidOptimizationSetupWizard::Refill(TSetupList list) {
  FRows[list].clear();
  const TXMLNode container = FRoot.SelectSingleNode(SetupListNames[list]);
  if (!container) return;
  for (const TXMLNode& element : container.SelectNodes(std::string(SetupRowNames[list]) + "[not(@deleted)]"))
    FRows[list].push_back(element);
}

std::vector<std::string> TBidOptimizationSetupWizard::RowTexts(TSetupList list, int row) const {
  // A row out of range raises std::out_of_range; a negative one does too, as it becomes a huge
  // index.
  const TXMLNode& element = FRows[list].at(static_cast<size_t>(row));
  std::vector<std::string> texts{std::to_string(row + 1), element.GetAttribute("name")};
  if (list == slItems) {
    texts.push_back(element.GetAttribute("partnumber"));
    // An absent priced-per reads as 1, as everywhere in the model.
    const std::string pricedPer = FloatToStr(ReadPricedPer(element));
    // Trim removes the space left over when there is no unit: "1 " becomes "1".
    texts.push_back(Trim(Format("%s %s", {pricedPer, element.GetAttribute("pricedperunits")})));
    texts.push_back(ShownSetupNumber(element, "originalprice"));
    texts.push_back(ShownSetupNumber(element, "weight"));
  }
  return texts;
}

TXMLNode TBidOptimizationSetupWizard::ListElement(TSetupList list, bool create) {
  TXMLNode container = FRoot.SelectSingleNode(SetupListNames[list]);
  if (!container && create) container = AppendElementNS(FRoot, SetupListNames[list], {}, OptimizationNamespaceURI);
  return container;
}

std::string TBidOptimizationSetupWizard::NewElementXml(TSetupList list) const {
  // Counts the rows shown, without deleted ones: three rows give number 4. The document does not
  // change until the result comes back through AppendRow.
  const int number = RowCount(list) + 1;
  if (list == slItems) return NewItemXml(NewGuidString(), number);
  if (list == slItemGroups) return NewItemGroupXml(NewGuidString(), number);
  return {};
}

void TBidOptimizationSetupWizard::ReplaceRow(TSetupList list, int row, const std::string& xml) {
  TXMLNode& bound = FRows[list].at(static_cast<size_t>(row));
  const TXMLNode element = ReplaceNode(bound, ParseSetupXml(xml));
  element.SetAttribute("modified", "true");
  // The row must point to the element now in the document, or later commands would change the one
  // that was replaced.
  bound = element;
  Modified = true;
}

int TBidOptimizationSetupWizard::AppendRow(TSetupList list, const std::string& xml) {
  const TXMLNode element = AppendNodeCopy(ParseSetupXml(xml), ListElement(list, true), true);
  // Freight sheets start from empty XML, so they get their identifier and position here. RowCount
  // does not include the new row yet: with two rows the id is 3 and the answer is index 2.
  if (list == slFreightSheets) {
    element.SetAttribute("bofreightsheetid", NewGuidString());
    element.SetAttribute("id", std::to_string(RowCount(list) + 1));
  }
  element.SetAttribute("modified", "true");
  FRows[list].push_back(element);
  Modified = true;
  return RowCount(list) - 1;
}

void TBidOptimizationSetupWizard::DeleteRows(TSetupList list, std::vector<int> rows) {
  // Duplicates go and the highest index is handled first, so an erase never shifts a row still to
  // come: {3, 1, 3} deletes 3, then 1. A second 3 would hit the row that had moved into its place.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (auto index = rows.rbegin(); index != rows.rend(); ++index) {
    if (*index < 0 || *index >= RowCount(list)) continue;
    const TXMLNode element = FRows[list][static_cast<size_t>(*index)];
    // Flagged, not removed, so that the update can still report the deletion.
    element.SetAttribute("deleted", "true");
    if (list == slItems) {
      // Its entries in every group, at any depth; each such group travels with the removal, as a
      // group that still listed the item would be refused.
      const std::string id = element.GetAttribute("boitemid");
      for (const TXMLNode& entry : FRoot.SelectNodes("op:itemgroups//op:itemgroupitem[@boitemid = " +
                                                     XPathStringLiteral(id) + "]")) {
        entry.SetAttribute("deleted", "true");
        const TXMLNode group = entry.ParentNode();
        // A group that is itself deleted needs no modified mark.
        if (group && group.GetAttribute("deleted") != "true") group.SetAttribute("modified", "true");
      }
    }
    FRows[list].erase(FRows[list].begin() + *index);
  }
  Modified = true;
}

int TBidOptimizationSetupWizard::MoveRow(TSetupList list, int row, bool up) {
  std::vector<TXMLNode>& rows = FRows[list];
  const int target = up ? row - 1 : row + 1;
  if (row < 0 || row >= RowCount(list) || target < 0 || target >= RowCount(list)) return row;
  // After the swap, the row following the target is the element to insert before. Moving A down in
  // A, B, C gives B, A, C, so A goes before C; at the end of the list there is none and A is
  // appended.
  std::swap(rows[static_cast<size_t>(row)], rows[static_cast<size_t>(target)]);
  const TXMLNode moved = rows[static_cast<size_t>(target)];
  const TXMLNode parent = moved.ParentNode();
  parent.RemoveChild(moved);
  if (target + 1 < RowCount(list))
    parent.InsertBefore(moved, rows[static_cast<size_t>(target + 1)]);
  else
    parent.AppendChild(moved);
  Modified = true;
  return target;
}

void TBidOptimizationSetupWizard::Renumber(TSetupList list) {
  for (int row = 0; row < RowCount(list); ++row) {
    const TXMLNode& element = FRows[list][static_cast<size_t>(row)];
    const std::string position = std::to_string(row + 1);
    // Rows already in place are left unmarked and so do not count as changed. After the first of
    // three rows is deleted, ids 2 and 3 become 1 and 2 and both are marked.
    if (element.GetAttribute("id") == position) continue;
    element.SetAttribute("id", position);
    element.SetAttribute("modified", "true");
  }
}

void TBidOptimizationSetupWizard::MergeImportedItems(const std::string& importXml) {
  const TXMLNode imported = ParseSetupXml(importXml);
  for (const TSetupList list : {slItems, slItemGroups}) {
    const TXMLNodeList rows = imported.SelectNodes(std::string(SetupListNames[list]) + "/" + SetupRowNames[list]);
    // An import without rows of this kind creates no empty list element.
    if (rows.Empty()) continue;
    const TXMLNode target = ListElement(list, true);
    // Rows are added after the existing ones with the attributes they came with; nothing is
    // matched or replaced.
    for (const TXMLNode& row : rows) AppendNodeCopy(row, target, true);
    Refill(list);
  }
  Modified = true;
}

void TBidOptimizationSetupWizard::MergeImportedItemGroups(const std::string& itemGroupsXml) {
  const TXMLNode imported = ParseSetupXml(itemGroupsXml);
  const TXMLNode target = ListElement(slItemGroups, true);
  for (const TXMLNode& row : imported.SelectNodes(op::ItemGroup)) {
    const TXMLNode group = AppendNodeCopy(row, target, true);
    // A new identifier for each copy, so importing the same groups twice gives separate groups.
    group.SetAttribute("boitemgroupid", NewGuidString());
    group.SetAttribute("modified", "true");
  }
  Refill(slItemGroups);
  Modified = true;
}

void TBidOptimizationSetupWizard::MergeImportedQuantities(const std::string& eventXml) {
  const TXMLNode result = ParseSetupXml(eventXml);
  const TXMLNode groups = result.SelectSingleNode(op::ItemGroups);
  // The whole list is exchanged: replaced, removed when the result has none, or added when the
  // document had none.
  if (const TXMLNode old = FRoot.SelectSingleNode(op::ItemGroups)) {
    if (groups) ReplaceNode(old, groups);
    else FRoot.RemoveChild(old);
  } else if (groups) {
    AppendNodeCopy(groups, FRoot, true);
  }
  // The old rows still point to elements that have left the document, so they are bound again.
  Refill(slItemGroups);
  Modified = true;
}

void TBidOptimizationSetupWizard::ValidateItemGroups() {
  // Done first, so that the number in the error message is the group's position in the list.
  Renumber(slItemGroups);
  for (const TXMLNode& group : FRows[slItemGroups]) {
    if (group.SelectSingleNode("op:itemgroupitem[(not(@deleted)) and (@quantity) and (@quantity != \"0\")]")) {
      bool any = false;
      // The query above compares text, so "0.00" passes it as different from "0"; parsing the
      // numbers settles it. A group with only "0" and "0.00" therefore raises the error. Only
      // entries directly under the group count.
      for (const TXMLNode& entry : group.SelectNodes("op:itemgroupitem[(not(@deleted)) and (@quantity)]"))
        any = any || XmlStrToFloatDef(entry.GetAttribute("quantity"), 0) != 0;
      if (any) continue;
    }
    throw EQuarnelError(Format(Translate(BidOptimizationSetupWizardNamespace, SErrorItemGroupWithoutItems),
                               {group.GetAttribute("id"), group.GetAttribute("name")}));
  }
}

std::string TBidOptimizationSetupWizard::GetUpdateXml() {
  FRoot.SetAttribute("bomodeltypeid", std::to_string(FModelType));
  // Must come before the update is built, as it changes ids and marks rows that the update has to
  // carry.
  for (const TSetupList list : {slItems, slItemGroups, slFreightSheets}) Renumber(list);
  return BuildSetupUpdate(FRoot).Xml();
}
