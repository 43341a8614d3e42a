/*
 * Lays a project's lots and items out as numbered rows and ties each row to the map entry that
 * names its worksheet and cell. Load parses both texts and builds the rows, so it has to run
 * before the row methods are of use. A row's entry is a node of the map document itself: what
 * StoreEntry writes through a row shows up in Worksheets and in the exported XML. The two listing
 * functions at the end work on nodes passed in and share no state with the class.
 */
#include "client/projects/UnitExcelBidMapper.h"

#include <set>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/projects/UnitQuarnelExcelUtilities.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr const char* QnNamespace = "quarnel-node-2.2";

// Compares as text, so only the exact value "2" makes an ItemBid lot.
bool IsItemBidLot(const TXMLNode& lot) { return GetAttribute(lot, "lottypeid") == std::to_string(ltItemBid); }

// Keeps an empty value and a missing attribute from being two different states;
// GetExcelBidCellsXML relies on this when it tests only for the presence of the worksheet
// attribute.
void SetOrRemove(const TXMLNode& entry, const char* name, const std::string& value) {
  if (value.empty())
    entry.RemoveAttribute(name);
  else
    entry.SetAttribute(name, value);
}

// The identifiers the map has an entry for.
std::set<std::string> MappedIds(const TXMLNode& cells, const char* attribute) {
  std::set<std::string> ids;
  if (cells.IsEmpty()) return ids;
  EnsureQnSelection(cells);
  // Every entry counts, even one without a worksheet or cell. Duplicates collapse in the set.
  for (const TXMLNode& entry : cells.SelectNodes("qn:excelbidcell")) ids.insert(GetAttribute(entry, attribute));
  return ids;
}

}  // namespace

// A cell needs a worksheet, and a worksheet needs a valid cell. With allowEmpty only the pair of
// two empty texts passes: an empty worksheet with cell "B3" still fails and points at the
// worksheet editor.
TMapperCheck CheckMapperEntry(const std::string& worksheet, const std::string& cell, bool silent, bool allowEmpty) {
  // A silent failure carries neither focus nor message, so its caller can go by Ok alone.
  const auto fail = [silent](TMapperEditor focus, const char* message) {
    return silent ? TMapperCheck{false, TMapperEditor::meNone, {}} : TMapperCheck{false, focus, message};
  };
  if (!worksheet.empty()) {
    if (cell.empty()) return fail(TMapperEditor::meCell, SErrorEnterCellName);
    if (IsValidCellReference(cell)) return {};
    // The message keeps its %s; filling in the cell text is left to the caller.
    return fail(TMapperEditor::meCell, SErrorMapperInvalidCellReference);
  }
  if (cell.empty() && allowEmpty) return {};
  return fail(TMapperEditor::meWorksheet, SErrorEnterWorksheetName);
}

void TExcelBidCellMap::Load(const std::string& eventXml, const std::string& excelBidCellsXml) {
  FEvent = LoadXML(eventXml);
  EnsureQnSelection(FEvent);
  // A blank text is replaced by an empty root element in the node namespace, because StoreEntry
  // needs a parent to append new entries to.
  FCells = LoadXML(Trim(excelBidCellsXml).empty()
                       ? std::string("<qn:excelbidcells xmlns:qn=\"") + QnNamespace + "\"/>"
                       : excelBidCellsXml);
  EnsureQnSelection(FCells);
  // Has to come after both documents are loaded: the rows are read from the event and linked into
  // the map.
  FillRows();
}

void TExcelBidCellMap::FillRows() {
  // Row numbers are positions in this list, in document order of the lots and their items, so a
  // reload can change what a number refers to.
  FRows.clear();
  const TXMLNodeList entries = FCells.SelectNodes("qn:excelbidcell");
  // With several entries for one id the first in map order is linked; an id without an entry gives
  // an empty node, which StoreEntry later replaces.
  const auto firstEntry = [&entries](const char* attribute, const std::string& id) {
    for (const TXMLNode& entry : entries)
      if (GetAttribute(entry, attribute) == id) return entry;
    return TXMLNode();
  };
  for (const TXMLNode& lot : FEvent.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot")) {
    const std::string lotId = GetAttribute(lot, "internallotid");
    const std::string lotNumber = GetAttribute(lot, "lotid");
    const std::string lotName = GetAttribute(lot, "name");
    if (IsItemBidLot(lot)) {
      // An ItemBid lot gets no row of its own, so one without items does not appear at all.
      for (const TXMLNode& item : lot.SelectNodes("qn:items/qn:item")) {
        TExcelBidMapperRow row;
        row.IsItem = true;
        row.InternalLotID = lotId;
        row.InternalItemID = GetAttribute(item, "internalitemid");
        row.Caption = Format("Lot %s, Item %s: %s > %s",
                             {lotNumber, GetAttribute(item, "itemid"), lotName, GetAttribute(item, "name")});
        // Items are matched by their own id alone; the lot id of the entry is not compared.
        row.Entry = firstEntry("internalitemid", row.InternalItemID);
        FRows.push_back(std::move(row));
      }
    } else {
      TExcelBidMapperRow row;
      row.InternalLotID = lotId;
      row.Caption = Format("Lot %s: %s", {lotNumber, lotName});
      row.Entry = firstEntry("internallotid", lotId);
      FRows.push_back(std::move(row));
    }
  }
}

std::string TExcelBidCellMap::Worksheet(int row) const {
  // The at() call throws for a row outside the list; a negative number becomes a huge index and
  // throws too.
  const TXMLNode& entry = FRows.at(static_cast<size_t>(row)).Entry;
  return entry.IsEmpty() ? std::string() : GetAttribute(entry, "worksheet");
}

std::string TExcelBidCellMap::Cell(int row) const {
  const TXMLNode& entry = FRows.at(static_cast<size_t>(row)).Entry;
  return entry.IsEmpty() ? std::string() : GetAttribute(entry, "cell");
}

std::vector<std::string> TExcelBidCellMap::Worksheets() const {
  std::vector<std::string> names;
  for (const TXMLNode& entry : FCells.SelectNodes("qn:excelbidcell")) {
    const std::string name = GetAttribute(entry, "worksheet");
    if (name.empty()) continue;
    bool listed = false;
    // Names that differ only in case count as one worksheet, and the first spelling is kept:
    // "Sheet1" followed by "SHEET1" lists just "Sheet1".
    for (const std::string& known : names) listed = listed || AnsiSameText(known, name);
    if (!listed) names.push_back(name);
  }
  return names;
}

void TExcelBidCellMap::StoreEntry(int row, const std::string& worksheet, const std::string& cell) {
  TExcelBidMapperRow& target = FRows.at(static_cast<size_t>(row));
  // The ids are written only when the entry is created. A lot row has an empty item id, so its
  // entry gets no internalitemid attribute.
  if (target.Entry.IsEmpty()) {
    target.Entry = FCells.OwnerDocument().AppendNewElement(FCells, "qn:excelbidcell", QnNamespace);
    SetOrRemove(target.Entry, "internallotid", target.InternalLotID);
    SetOrRemove(target.Entry, "internalitemid", target.InternalItemID);
  }
  // A worksheet of blanks is trimmed to nothing and removes the attribute. The entry itself stays
  // linked to the row, so a later call fills it again instead of adding a second one.
  SetOrRemove(target.Entry, "worksheet", Trim(worksheet));
  SetOrRemove(target.Entry, "cell", cell);
}

void TExcelBidCellMap::LinkRowToCell(int row, const std::string& worksheet, int column, int cellRow) {
  StoreEntry(row, worksheet, MakeCellReference(column, cellRow));
}

int TExcelBidCellMap::LinkRange(int firstRow, const std::string& worksheet, int left, int top, int right, int bottom,
                                bool vertically) {
  int row = firstRow;
  if (row < 0) return 0;
  // The outer loop steps through columns when going vertically and through rows otherwise. For
  // columns 2 to 3 and rows 3 to 4, vertical order is (2,3), (2,4), (3,3), (3,4); the other order
  // is (2,3), (3,3), (2,4), (3,4).
  const int outerFirst = vertically ? left : top, outerLast = vertically ? right : bottom;
  const int innerFirst = vertically ? top : left, innerLast = vertically ? bottom : right;
  for (int outer = outerFirst; outer <= outerLast; ++outer)
    for (int inner = innerFirst; inner <= innerLast; ++inner) {
      // Also covers a firstRow past the end, which returns 0 without linking.
      if (row >= RowCount()) return row - firstRow;
      if (vertically)
        LinkRowToCell(row, worksheet, outer, inner);
      else
        LinkRowToCell(row, worksheet, inner, outer);
      ++row;
    }
  return row - firstRow;
}

std::string TExcelBidCellMap::GetExcelBidCellsXML() const {
  // Removes entries from a parsed copy, because the rows still hold nodes of FCells and the user
  // may go on editing them.
  const TXMLNode copy = LoadXML(FCells.Xml());
  EnsureQnSelection(copy);
  for (const TXMLNode& entry : copy.SelectNodes("qn:excelbidcell"))
    if (!entry.HasAttribute("worksheet")) copy.RemoveChild(entry);
  return copy.Xml();
}

std::string TExcelBidCellMap::GetEventExcelBidFieldsXML() const {
  const TXMLNode fields = FEvent.SelectSingleNode("qn:eventexcelbidfields");
  return fields.IsEmpty() ? std::string() : fields.Xml();
}

void TExcelBidCellMap::SetEventExcelBidFieldsXML(const std::string& xml) {
  const TXMLNode old = FEvent.SelectSingleNode("qn:eventexcelbidfields");
  if (!old.IsEmpty()) FEvent.RemoveChild(old);
  // The parsed text lives in a document of its own, so it is imported into the event's document
  // before it is appended.
  const TXMLNode fields = FEvent.OwnerDocument().ImportNode(LoadXML(xml), true);
  FEvent.AppendChild(fields);
}

void ListUnmappedItems(TStringList& list, const TXMLNode& eventNode, const TXMLNode& excelBidCellsNode) {
  list.Clear();
  if (eventNode.IsEmpty()) return;
  EnsureQnSelection(eventNode);
  // An empty map node gives an empty set, and then each item of an ItemBid lot is listed.
  const std::set<std::string> mapped = MappedIds(excelBidCellsNode, "internalitemid");
  for (const TXMLNode& lot : eventNode.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot")) {
    if (!IsItemBidLot(lot)) continue;
    for (const TXMLNode& item : lot.SelectNodes("qn:items/qn:item")) {
      const std::string id = GetAttribute(item, "internalitemid");
      if (!mapped.contains(id)) list.Add(id);
    }
  }
}

void ListUnmappedLots(TStringList& list, const TXMLNode& eventNode, const TXMLNode& excelBidCellsNode) {
  list.Clear();
  if (eventNode.IsEmpty()) return;
  EnsureQnSelection(eventNode);
  const std::set<std::string> mapped = MappedIds(excelBidCellsNode, "internallotid");
  // Compared in code rather than by "@lottypeid != 2", which skips lots without the attribute.
  for (const TXMLNode& lot : eventNode.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot")) {
    // Lots of this type are covered item by item in ListUnmappedItems, so the two lists do not
    // overlap.
    if (IsItemBidLot(lot)) continue;
    const std::string id = GetAttribute(lot, "internallotid");
    if (!mapped.contains(id)) list.Add(id);
  }
}
