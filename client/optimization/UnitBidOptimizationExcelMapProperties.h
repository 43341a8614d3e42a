#pragma once
// The spreadsheet bid map editor without widgets: a working copy of one map, the grid of items
// (or item-group overrides) with their mapped cells, and the links made from workbook cells.

#include <memory>
#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

class TQVBidOptimizationExcelMap;
class TQVBidOptimizationExcelMappedItem;

inline constexpr const char* BidOptimizationExcelMapPropertiesNamespace = "TFormBidOptimizationExcelMapProperties";
inline constexpr const char* SErrorInvalidTabsheet = "_CErrorInvalidTabsheet|Invalid tabsheet to refresh";
inline constexpr const char* SErrorInvalidTabsheetToMap = "_CErrorInvalidTabsheetToMap|Invalid tabsheet to map";
inline constexpr const char* SCaptionGridItem = "_CCaptionGridItem|Item";
inline constexpr const char* SCaptionGridItemGroup = "_CCaptionGridItemGroup|Item Group";
inline constexpr const char* SCaptionGridMappedCell = "_CCaptionGridMappedCell|Mapped Cell";

// The items frame's tabs.
inline constexpr int emtItemBids = 0;
inline constexpr int emtOverrideBids = 1;

class TBidOptimizationExcelMapProperties {
public:
  TBidOptimizationExcelMapProperties();
  ~TBidOptimizationExcelMapProperties();

  // A copy of the map (none: a new, empty map) of the model's project.
  void Load(TQVBidOptimizationExcelMap* map, const TXMLNode& model);
  TQVBidOptimizationExcelMap& EditedMap() { return *FMap; }
  bool Changed = false;

  int Tab() const { return FTab; }
  // Shows the tab's rows; another tab index raises the refresh message.
  void SetTab(int tab);
  int RowCount() const;
  std::vector<std::string> Headers() const;
  // The row's descriptive texts (group and item, or item) and its mapped cell.
  std::vector<std::string> RowTexts(int row) const;
  std::string MappedCellText(int row);
  TQVBidOptimizationExcelMappedItem* GetMappedItem(int row, bool create);

  // The row's mapped item points at the workbook cell (column and row from 1) on the sheet.
  void LinkMappedCell(int row, const std::string& worksheet, int column, int cellRow);
  // The cells of the rectangle (from 1, corners in either order) to consecutive rows from
  // startRow: column by column when vertical, else row by row; stops after the last row.
  void LinkRange(int startRow, int left, int top, int right, int bottom, bool vertical, const std::string& worksheet);
  void RemoveMapping(int row);
  // The name into the copy, then the map's own check.
  void Finish(const std::string& name);

private:
  std::string RowKey(int row) const;

  std::unique_ptr<TQVBidOptimizationExcelMap> FMap;
  TXMLNode FModel;
  std::vector<TXMLNode> FItems, FItemGroups, FItemGroupItems;
  int FTab = emtItemBids;
};
