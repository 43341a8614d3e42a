#pragma once
// Spreadsheet bid maps of an optimisation project: which worksheet and cell of a bidder's
// returned workbook holds the price of each item and of each item-group override. The service
// keeps the maps per project (qn:boexcelmaps); each map's content travels packed in its
// excelmapdata attribute. TExcelMapReader reads the mapped cells of one workbook.

#include <memory>
#include <string>
#include <vector>

#include "client/core/UnitQVDataObjectList.h"

class TSheetWorkbook;
class TSheetWorksheet;

inline constexpr const char* BidOptimizationExcelMapsNamespace = "TQVBidOptimizationExcelMap";
inline constexpr const char* SErrorNoExcelMapName =
    "_CErrorNoExcelMapName|The Excel map does not have a name.  Please provide a name and try again.";

// ---- Generic maps --------------------------------------------------------------------------------

// One mapped cell: the worksheet's name and an A1-style reference.
class TQVExcelMappedItem : public TQVDataObject {
  QV_DATA_OBJECT(TQVExcelMappedItem, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVStringProperty& GetWorksheet() { return GetProperty<TQVStringProperty>("worksheet", ""); }
  TQVStringProperty& GetCell() { return GetProperty<TQVStringProperty>("cell", ""); }
  // "'Prices'!C7".
  std::string GetCellReference();
};

class TQVExcelMappedItemList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVExcelMappedItemList, TQVDataObjectList)
public:
  TQVExcelMappedItem& GetItem(int index) override { return ItemAs<TQVExcelMappedItem>(index); }
};

// A map whose children are mapped items; subclasses name the elements.
class TQVExcelMap : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVExcelMap, TQVDataObjectListParent)
public:
  virtual const TQVDataObjectClass& ItemClass() const { return TQVExcelMappedItem::ClassInfo; }
  // A new child item of the item class, added to the list.
  virtual TQVExcelMappedItem& CreateNewItem();
  TQVExcelMappedItemList& GetMappedItems() { return GetItemsAs<TQVExcelMappedItemList>(); }
  // Takes the item out of the list and the element.
  void RemoveItem(TQVExcelMappedItem& item);
};

// ---- The optimisation's maps --------------------------------------------------------------------

class TQVBidOptimizationExcelMappedItem : public TQVExcelMappedItem {
  QV_DATA_OBJECT(TQVBidOptimizationExcelMappedItem, TQVExcelMappedItem)
public:
  TQVForeignIDProperty& GetItemID() { return GetPropertyNoDefault<TQVForeignIDProperty>("boitemid"); }
  TQVForeignIDProperty& GetItemGroupItemID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("boitemgroupitemid");
  }
};

class TQVBidOptimizationExcelMappedItemList : public TQVExcelMappedItemList {
  QV_DATA_OBJECT_LIST(TQVBidOptimizationExcelMappedItemList, TQVExcelMappedItemList)
public:
  TQVBidOptimizationExcelMappedItem& GetItem(int index) override {
    return ItemAs<TQVBidOptimizationExcelMappedItem>(index);
  }
};

// The content of one map (qn:boexcelmapdata).
class TQVBidOptimizationExcelMapData : public TQVExcelMap {
  QV_DATA_OBJECT(TQVBidOptimizationExcelMapData, TQVExcelMap)
public:
  const TQVDataObjectClass& ItemClass() const override { return TQVBidOptimizationExcelMappedItem::ClassInfo; }
  TQVBidOptimizationExcelMappedItemList& GetItemList() {
    return GetItemsAs<TQVBidOptimizationExcelMappedItemList>();
  }
};

class TQVBidOptimizationExcelMap : public TQVDataObject {
  QV_DATA_OBJECT(TQVBidOptimizationExcelMap, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetExcelMapID(); }
  TQVIDProperty& GetExcelMapID() { return GetPropertyNoDefault<TQVIDProperty>("boexcelmapid"); }
  TQVForeignIDProperty& GetInternalEventID() { return GetPropertyNoDefault<TQVForeignIDProperty>("internaleventid"); }
  TQVStringProperty& GetName() { return GetProperty<TQVStringProperty>("name", ""); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
  TQVCompressedStringProperty& GetExcelMapData() { return GetProperty<TQVCompressedStringProperty>("excelmapdata", ""); }

  // Parsed from excelmapdata on first use (empty when the attribute is); owned by the map.
  TQVBidOptimizationExcelMapData& GetMapData();
  bool HasMapData() const { return FMapData != nullptr; }
  // The first mapped item of the item (or item-group item), in list order; nullptr when none.
  TQVBidOptimizationExcelMappedItem* FindMappedItemByItemID(const std::string& itemId);
  TQVBidOptimizationExcelMappedItem* FindMappedItemByItemGroupItemID(const std::string& itemGroupItemId);
  // Writes the parsed map data back into excelmapdata.
  void StoreMapData();

  std::string GetXML() const override;
  std::string GetUpdateXML() const override;
  void ClearCache() override;
  bool Validate() override;

private:
  std::unique_ptr<TQVBidOptimizationExcelMapData> FMapData;
};

class TQVBidOptimizationExcelMapList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVBidOptimizationExcelMapList, TQVDataObjectList)
public:
  TQVBidOptimizationExcelMap& GetItem(int index) override { return ItemAs<TQVBidOptimizationExcelMap>(index); }
};

// The project's maps (qn:boexcelmaps).
class TQVBidOptimizationExcelMaps : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVBidOptimizationExcelMaps, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetInternalEventID() { return GetPropertyNoDefault<TQVForeignIDProperty>("internaleventid"); }
  TQVBidOptimizationExcelMapList& GetMaps() { return GetItemsAs<TQVBidOptimizationExcelMapList>(); }
  // A new map (temporary id) of the collection's project, at the end of the list.
  TQVBidOptimizationExcelMap& CreateNewMap();
  // Out of the list and the element (for maps never saved).
  void RemoveMap(TQVBidOptimizationExcelMap& map);
  TQVBidOptimizationExcelMap* FindMap(const std::string& mapId);
};

// ---- Reading a workbook through a map -----------------------------------------------------------

// Column letters and row digits of an A1 reference, both from 1 ("AB12" is column 28, row 12;
// letters are read ignoring case). False for a reference without letters or digits.
bool ParseExcelCellReference(const std::string& cell, int& column, int& row);
// Column letters from 1: 1 = A, 27 = AA.
std::string ExcelColumnLetters(int column);
// A whole text as a decimal number with "." (leading blanks allowed, nothing after it).
bool ReadExcelMapNumber(const std::string& text, double& value);

// Why a mapped cell gives no number.
enum class TExcelMapCellState { Number, Empty, Unmapped, NoWorksheet, OutsideSheet, NotANumber };

class TExcelMapReader {
public:
  // Reads the whole workbook (.xls or .xlsx); the spreadsheet package's errors pass on.
  TExcelMapReader(TQVExcelMap& mapData, const std::string& fileName);
  ~TExcelMapReader();
  TExcelMapReader(const TExcelMapReader&) = delete;
  TExcelMapReader& operator=(const TExcelMapReader&) = delete;

  TQVExcelMap& MapData() { return *FMapData; }
  TSheetWorkbook& Workbook() { return *FWorkbook; }
  // The first sheet whose trimmed name equals the trimmed name, ignoring case.
  TSheetWorksheet* FindWorksheet(const std::string& name) const;
  // False with an empty text for a missing item, worksheet or cell.
  bool ReadCellText(TQVExcelMappedItem* item, std::string& text);
  // ReadCellText, then the whole text as a number; false and 0 otherwise.
  bool ReadCellValue(TQVExcelMappedItem* item, double& value);
  // What the mapped cell holds, with its number or text.
  TExcelMapCellState ReadCell(TQVExcelMappedItem* item, double& value, std::string& text);

private:
  TQVExcelMap* FMapData;
  std::unique_ptr<TSheetWorkbook> FWorkbook;
};

// One mapped cell that could not be read, as the import reports it.
struct TExcelMapCellProblem {
  std::string Reference;  // "'Prices'!C7"
  TExcelMapCellState State;
  std::string Text;
};
// "'Prices'!C7: the cell does not hold a number ("12,50")." and the like, one line each.
std::string DescribeExcelMapProblems(const std::vector<TExcelMapCellProblem>& problems);

void RegisterBidOptimizationExcelMapDataObjects();
