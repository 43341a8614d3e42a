/*
 * Holds the editing state behind a grid that ties bid items to spreadsheet cells. Load takes a
 * working copy of the map and collects item and override nodes from the model; the current tab
 * then decides which node list the rows come from and which id identifies a row. Row texts are
 * read from the model and mapped cells from the copy, joined through the row's key. Load has to
 * run before anything that touches the map, because the copy does not exist until then.
 */
#include "client/optimization/UnitBidOptimizationExcelMapProperties.h"

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/optimization/UnitQVBidOptimizationExcelMaps.h"
#include "client/optimization/UnitQuarnelBidOptimizationUtilities.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string EditorText(const char* literal) { return Translate(BidOptimizationExcelMapPropertiesNamespace, literal); }

std::vector<TXMLNode> EditorNodes(const TXMLNode& root, const std::string& xpath) {
  std::vector<TXMLNode> nodes;
  for (const TXMLNode& node : root.SelectNodes(xpath)) nodes.push_back(node);
  return nodes;
}

}  // namespace

TBidOptimizationExcelMapProperties::TBidOptimizationExcelMapProperties() = default;
// Defined here because the header only forward-declares the map class, and unique_ptr needs the
// complete type to delete it.
TBidOptimizationExcelMapProperties::~TBidOptimizationExcelMapProperties() = default;

void TBidOptimizationExcelMapProperties::Load(TQVBidOptimizationExcelMap* map, const TXMLNode& model) {
  if (map) {
    map->StoreMapData();
    FMap = TQVBidOptimizationExcelMap::CreateCopy(*map);
  } else {
    FMap = TQVBidOptimizationExcelMap::Create();
  }
  FModel = model;
  // The queries below use the op prefix, so it has to be registered first.
  EnsureSelectionNamespace(FModel, "op", "xmlns:op='quarnel-optimization-1.0'");
  FMap->GetInternalEventID().SetAsString(GetAttribute(FModel, "internaleventid"));
  FItems = EditorNodes(FModel, "op:items/op:item");
  FItemGroups = EditorNodes(FModel, "op:itemgroups//op:itemgroup");
  FItemGroupItems = EditorNodes(FModel, "op:itemgroups/op:itemgroup//op:itemgroupitem");
  FTab = emtItemBids;
  Changed = false;
}

// Throws before assigning, so a refused index leaves the previous tab in place.
void TBidOptimizationExcelMapProperties::SetTab(int tab) {
  if (tab != emtItemBids && tab != emtOverrideBids) throw EQuarnelError(EditorText(SErrorInvalidTabsheet));
  FTab = tab;
}

int TBidOptimizationExcelMapProperties::RowCount() const {
  return static_cast<int>(FTab == emtItemBids ? FItems.size() : FItemGroupItems.size());
}

std::vector<std::string> TBidOptimizationExcelMapProperties::Headers() const {
  if (FTab == emtItemBids) return {EditorText(SCaptionGridItem), EditorText(SCaptionGridMappedCell)};
  return {EditorText(SCaptionGridItemGroup), EditorText(SCaptionGridItem), EditorText(SCaptionGridMappedCell)};
}

// Gives one text fewer than Headers, since the mapped cell comes from MappedCellText. On the
// override tab the group is the entry's parent node, and an entry whose boitemid matches no item
// gets an empty item text.
std::vector<std::string> TBidOptimizationExcelMapProperties::RowTexts(int row) const {
  if (FTab == emtItemBids) return {ItemCaption(FItems.at(static_cast<size_t>(row)))};
  const TXMLNode& entry = FItemGroupItems.at(static_cast<size_t>(row));
  std::string item;
  for (const TXMLNode& candidate : FItems)
    if (GetAttribute(candidate, "boitemid") == GetAttribute(entry, "boitemid")) item = ItemCaption(candidate);
  return {ItemGroupCaption(entry.ParentNode()), item};
}

std::string TBidOptimizationExcelMapProperties::RowKey(int row) const {
  if (FTab == emtItemBids) return GetAttribute(FItems.at(static_cast<size_t>(row)), "boitemid");
  if (FTab == emtOverrideBids) return GetAttribute(FItemGroupItems.at(static_cast<size_t>(row)), "boitemgroupitemid");
  throw EQuarnelError(EditorText(SErrorInvalidTabsheetToMap));
}

TQVBidOptimizationExcelMappedItem* TBidOptimizationExcelMapProperties::GetMappedItem(int row, bool create) {
  const std::string key = RowKey(row);
  TQVBidOptimizationExcelMappedItem* item =
      FTab == emtItemBids ? FMap->FindMappedItemByItemID(key) : FMap->FindMappedItemByItemGroupItemID(key);
  if (item || !create) return item;
  // The new entry gets the row's key in the id field that belongs to the tab, so the next lookup
  // for the row finds it.
  auto& created = dynamic_cast<TQVBidOptimizationExcelMappedItem&>(FMap->GetMapData().CreateNewItem());
  (FTab == emtItemBids ? created.GetItemID() : created.GetItemGroupItemID()).SetAsString(key);
  return &created;
}

std::string TBidOptimizationExcelMapProperties::MappedCellText(int row) {
  TQVBidOptimizationExcelMappedItem* item = GetMappedItem(row, false);
  return item ? item->GetCellReference() : std::string();
}

void TBidOptimizationExcelMapProperties::LinkMappedCell(int row, const std::string& worksheet, int column, int cellRow) {
  TQVBidOptimizationExcelMappedItem* item = GetMappedItem(row, true);
  item->GetWorksheet().SetAsString(Trim(worksheet));
  // Column 3 with cellRow 7 becomes C7; an earlier link of the row is overwritten.
  item->GetCell().SetAsString(ExcelColumnLetters(column) + std::to_string(cellRow));
  Changed = true;
}

// For B1 to C2 from startRow 2, rows 2 to 5 receive B1, C1, B2, C2, or B1, B2, C1, C2 when
// vertical. With only four grid rows, the last two cells are dropped.
void TBidOptimizationExcelMapProperties::LinkRange(int startRow, int left, int top, int right, int bottom,
                                                   bool vertical, const std::string& worksheet) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  int row = startRow;
  const int rows = RowCount();
  const int outer = vertical ? right - left + 1 : bottom - top + 1;
  const int inner = vertical ? bottom - top + 1 : right - left + 1;
  for (int o = 0; o < outer; ++o)
    for (int i = 0; i < inner; ++i) {
      if (row < 0 || row >= rows) return;
      if (vertical) LinkMappedCell(row, worksheet, left + o, top + i);
      else LinkMappedCell(row, worksheet, left + i, top + o);
      ++row;
    }
}

// A row without a mapping leaves Changed as it was.
void TBidOptimizationExcelMapProperties::RemoveMapping(int row) {
  if (TQVBidOptimizationExcelMappedItem* item = GetMappedItem(row, false)) {
    FMap->GetMapData().RemoveItem(*item);
    Changed = true;
  }
}

void TBidOptimizationExcelMapProperties::Finish(const std::string& name) {
  FMap->GetName().SetAsString(name);
  // Runs after the name is set, so the check sees the new name.
  FMap->Validate();
}
