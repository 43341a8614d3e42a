#pragma once
// The bid cell map of a project as the mapper edits it: one row per lot, or per item of an
// ItemBid lot, each linked to its qn:excelbidcell entry (worksheet and cell of the bid workbook).
// Entries without a worksheet stay while the map is edited and are dropped from its result.

#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* SErrorEnterCellName = "_CErrorEnterCellName|Please enter a cell reference.";
inline constexpr const char* SErrorMapperInvalidCellReference =
    "_CErrorInvalidCellReference|The value \"%s\" is an invalid cell reference.  Please try again.";
inline constexpr const char* SErrorEnterWorksheetName = "_CErrorEnterWorksheetName|Please enter a worksheet name.";

inline constexpr int ltItemBid = 2;

struct TExcelBidMapperRow {
  std::string Caption;
  std::string InternalLotID;
  std::string InternalItemID;  // empty for a lot row
  bool IsItem = false;
  TXMLNode Entry;              // the linked qn:excelbidcell; empty when none
};

// What a check of the two editors found: the editor to focus and the literal to raise, or none.
enum class TMapperEditor { meNone, meWorksheet, meCell };
struct TMapperCheck {
  bool Ok = true;
  TMapperEditor Focus = TMapperEditor::meNone;
  std::string Message;  // the literal (with %s for the cell text); empty when Ok or silent
};

// Silent checks only answer; the others name the message for a failure.
TMapperCheck CheckMapperEntry(const std::string& worksheet, const std::string& cell, bool silent, bool allowEmpty);

class TExcelBidCellMap {
public:
  // Parses both texts (an empty map text starts an empty map) and builds the rows.
  void Load(const std::string& eventXml, const std::string& excelBidCellsXml);
  const std::vector<TExcelBidMapperRow>& Rows() const { return FRows; }
  int RowCount() const { return static_cast<int>(FRows.size()); }
  std::string Worksheet(int row) const;
  std::string Cell(int row) const;
  // Every worksheet named in the map, each once, in map order.
  std::vector<std::string> Worksheets() const;

  // Writes the row's worksheet (trimmed) and cell, creating its entry when it has none; an
  // empty value removes the attribute.
  void StoreEntry(int row, const std::string& worksheet, const std::string& cell);
  // Links the row to the cell at a one-based column and row.
  void LinkRowToCell(int row, const std::string& worksheet, int column, int cellRow);
  // Links rows from firstRow on to the cells of the rectangle (one-based, Left <= Right,
  // Top <= Bottom), one row per cell, down the columns (vertically) or along the rows; stops
  // after the last row. Returns the rows linked.
  int LinkRange(int firstRow, const std::string& worksheet, int left, int top, int right, int bottom, bool vertically);

  // The map without entries that have no worksheet.
  std::string GetExcelBidCellsXML() const;
  // The project's qn:eventexcelbidfields child, or empty text.
  std::string GetEventExcelBidFieldsXML() const;
  // Replaces the project's qn:eventexcelbidfields child with the collection's XML.
  void SetEventExcelBidFieldsXML(const std::string& xml);
  TXMLNode EventNode() const { return FEvent; }
  TXMLNode CellsNode() const { return FCells; }

private:
  void FillRows();

  TXMLNode FEvent;
  TXMLNode FCells;
  std::vector<TExcelBidMapperRow> FRows;
};

// The internalitemid of every item of an ItemBid lot with no entry for that item in the map.
void ListUnmappedItems(TStringList& list, const TXMLNode& eventNode, const TXMLNode& excelBidCellsNode);
// The internallotid of every other lot (a lot without lottypeid is a standard lot) with no entry
// for that lot in the map.
void ListUnmappedLots(TStringList& list, const TXMLNode& eventNode, const TXMLNode& excelBidCellsNode);
