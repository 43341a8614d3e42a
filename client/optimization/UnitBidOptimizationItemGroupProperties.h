#pragma once
// "Item Group Properties" without widgets: the group's own copy, one row per item of the model
// with the quantity and original price typed for this group, the checks of the grid and of
// Finish, the clipboard paste, and the element handed back with only real changes flagged.

#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

inline constexpr const char* BidOptimizationItemGroupPropertiesNamespace = "TFormBidOptimizationItemGroupProperties";
inline constexpr const char* SErrorInvalidQuantity =
    "_CErrorInvalidNumber|The value \"%s\" is not a valid non-negative number.  Please try again.";
inline constexpr const char* SErrorNoQuantity = "_CErrorNoQuantity|Please enter a quantity greater than zero for at least one item.";
inline constexpr const char* SErrorInvalidPrice =
    "_CErrorInvalidPrice|The original price \"%s\" of \"%s\" is not a valid number.  Please try again.";

struct TItemGroupRow {
  std::string ItemName;
  std::string ItemId;    // boitemid
  std::string Quantity;  // as shown, in the user's number format
  std::string OriginalPrice;
};

class TBidOptimizationItemGroupProperties {
public:
  // An empty group text starts from an empty op:itemgroup.
  void Load(const std::string& itemGroupXml, const TXMLNode& model);
  std::string Name;
  std::vector<TItemGroupRow> Rows;
  bool Modified = false;

  // Column 1 quantity, 2 original price. A quantity that is no number of at least 0 raises
  // SErrorInvalidQuantity; a changed text sets Modified.
  void SetCellText(int row, int column, const std::string& text, const std::string& remembered);
  // Tab-separated lines from (row, column) on; what falls beyond the rows or the two columns is
  // dropped; thousands separators go, a text that is no number leaves the cell, a negative one
  // is written as 0. True when a cell changed.
  bool Paste(const std::string& clipboard, int row, int column);
  // Whether a typed character may reach the cell text.
  static bool AcceptsKey(char key, const std::string& cellText);

  bool CanFinish() const { return !Name.empty() && Modified; }
  // Raises SErrorInvalidPrice for a price that is no number, and SErrorNoQuantity when no row
  // has a quantity above 0.
  void CheckFinish() const;
  // The group with its entries written (only entries whose numbers changed are flagged).
  std::string GetItemGroupXml();

private:
  TXMLNode FGroup;
};
