#pragma once
// "Item Bid Properties" without widgets: one bidder's prices per item, override prices per item
// within an item group and, for freight models, the bidder's freight sheet and rates per item
// group and bracket, on a private copy of the model. Values are typed, pasted or read from the
// bidder's workbook through a spreadsheet bid map (or the freight sheet's own map); the changed
// op:bids and op:freightbids come back as XML.

#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

class TQVBidOptimizationExcelMap;
class TQVBidOptimizationExcelMaps;

inline constexpr const char* BidOptimizationItemBidPropertiesNamespace = "TFormBidOptimizationItemBidProperties";
inline constexpr const char* SErrorNoItems =
    "_CErrorNoItems|Bids cannot be entered, because there are no items to be bid on yet.  Please set up one or more "
    "items and try again.";
inline constexpr const char* SErrorNoItemGroups =
    "_CErrorNoItemGroups|Bids cannot be entered, because there are no item groups to be bid on yet.  Please set up one "
    "or more items and try again.";
inline constexpr const char* SErrorNoItemGroupItems =
    "_CErrorNoItemGroupItems|Bids cannot be entered, because there are no individual item quantities to be bid on yet. "
    " Please set up one or more items and try again.";
inline constexpr const char* SErrorInvalidBidNumber =
    "_CErrorInvalidNumber|The value \"%s\" is not a valid number.  Please try again.";
inline constexpr const char* SErrorInvalidFreightNumber =
    "_CErrorInvalidFreightNumber|The value \"%s\" is not a valid number.  Please try again.";
inline constexpr const char* SErrorNoExcelMap =
    "_CErrorNoExcelMap|No Excel map has been defined for this freight sheet.  To import a freight sheet from Excel, "
    "please edit the freight sheet properties and create an Excel map.";
inline constexpr const char* SPromptChangeFreightSheet =
    "_CPromptChangeFreightSheet|WARNING: Selecting a new freight sheet will delete all of this bidder's existing bids "
    "on the previous freight sheet.  Are you sure you want to select a new freight sheet?";
inline constexpr const char* SErrorExcelCellsNotRead =
    "_CErrorExcelCellsNotRead|No bids were imported, because these cells of the workbook cannot be read:\n%s";
inline constexpr const char* SCaptionItemBidForm = "_CCaptionForm|Item Bid Properties -- %s";

// The grid's two modes.
inline constexpr int ibmItems = 0;
inline constexpr int ibmOverrides = 1;

class TBidOptimizationItemBidProperties {
public:
  // A deep copy of the model with its lists; raises the three messages for a model without
  // items, item groups or item-group items.
  void LoadModel(const TXMLNode& model);
  // The bidder's bids into both grids (the item mode shown) and the freight page.
  void LoadBids(const std::string& eventAttendeeId);
  std::string Caption() const;
  TXMLNode Model() const { return FModel; }
  bool Changed = false;

  // ---- The item grid ----
  int Mode() const { return FMode; }
  // Writes the grid into the copy, then shows the other mode.
  void SetMode(int mode);
  int RowCount() const { return static_cast<int>(FRows.size()); }
  // The group caption (override mode), the item caption, the key and the amount as shown.
  struct TRow {
    std::string Group, Item, Key;
    std::string Amount;
  };
  const TRow& Row(int row) const { return FRows[static_cast<size_t>(row)]; }
  // A typed amount in the user's number format; a text that is no number raises the invalid
  // number message and the cell keeps it. Sets Changed when the text differs.
  void SetAmountText(int row, const std::string& text);
  // Tabs and line breaks separate the lines; line k goes k rows below the row, until the grid
  // ends. A line that is no "." number empties its cell.
  void Paste(const std::string& clipboardText, int row);
  // The grid into the copy's op:biditem elements of the bidder.
  void StoreGridBids();

  // ---- Import through a spreadsheet bid map ----
  // Every mapped item and override read from the workbook into the grids. A cell that is not a
  // number, a missing worksheet or a reference outside the sheet raises one message naming
  // every such cell, and nothing changes; empty and unmapped cells keep their amounts.
  void ImportExcelFile(TQVBidOptimizationExcelMap& map, const std::string& fileName);

  // ---- Freight ----
  bool ShowFreight() const { return FShowFreight; }
  const std::vector<TXMLNode>& FreightSheets() const { return FFreightSheets; }
  std::string FreightSheetCaption(int index) const;
  std::string CurrentFreightSheetId() const { return FFreightSheetId; }
  int CurrentFreightSheetIndex() const;
  const std::vector<TXMLNode>& FreightGroups() const { return FItemGroups; }
  const std::vector<TXMLNode>& FreightBrackets() const { return FBrackets; }
  std::string FreightGroupCaption(int row) const;
  std::string FreightBracketHeader(int column) const;
  const std::string& FreightAmount(int row, int column) const;
  void SetFreightAmountText(int row, int column, const std::string& text);
  // Whether choosing the sheet needs the warning (the bidder has rates on another sheet).
  bool FreightSheetChangeNeedsWarning(const std::string& sheetId);
  // Writes the freight grid, drops the bidder's rates on other sheets and shows the new one.
  void ChangeFreightSheet(const std::string& sheetId);
  void StoreFreightBids();
  // The current sheet's spreadsheet map (unpacked into the copy); raises SErrorNoExcelMap.
  TXMLNode CurrentFreightSheetMap();
  // The current sheet's own map over the workbook; raises SErrorNoExcelMap without one.
  void ImportFreightExcelFile(const std::string& fileName);

  // After Finish: the grids written, the copy's lists as XML (created when missing).
  std::string GetBidsXml();
  std::string GetFreightBidsXml();

private:
  TXMLNode BidsElement();
  TXMLNode FreightBidsElement();
  TXMLNode FindBidItem(const char* keyName, const std::string& key) const;
  TXMLNode BidderBid();
  TXMLNode BidderFreightBid();
  TXMLNode FindFreightBracketBid(const std::string& groupId, const std::string& bracketId) const;
  void SetFreightBracketBid(const std::string& groupId, const std::string& bracketId, const std::string& text);
  void BuildGrid();
  void BuildFreightGrid();
  std::string ItemOfEntry(const TXMLNode& entry) const;

  TXMLNode FModel;
  std::string FAttendeeId;
  std::vector<TXMLNode> FItems, FItemGroups, FItemGroupItems, FFreightSheets, FBrackets;
  std::vector<TRow> FRows;
  std::vector<std::vector<std::string>> FFreightAmounts;
  std::string FFreightSheetId;
  int FMode = ibmItems;
  bool FShowFreight = false;
  TXMLNode FNewBid, FNewFreightBid;
};

// An amount as the grids show it (the user's format); empty for an absent or unreadable one.
std::string ShowBidAmount(const std::string& xmlAmount);
// A shown amount back to the model's "." form; false for a text that is no number.
bool ReadShownBidAmount(const std::string& text, std::string& xmlAmount);
