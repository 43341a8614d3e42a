#pragma once
// The two-dimension data grid without widgets: one value for every pair of elements of two
// model dimensions (none, item groups, item types, individual items, bidders), read from and
// written to a copy of the event document. Two kinds: the quantity of each item in each item
// group, and the values of one custom field. The frame (ui/UnitFrameBidOptimizationDataImport)
// draws the cells and hands keys and the clipboard in.

#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

inline constexpr const char* BidOptimizationDataImportNamespace = "TFrameBidOptimizationDataImport";
inline constexpr const char* SDefaultHeader = "_CDefaultHeader|Value";
inline constexpr const char* SMessageNoDataForDimensions =
    "_CMessageNoDataForDimensions|At least one of the dimensions has no data.  The custom field data cannot be entered "
    "until its dimension(s) have data.";
inline constexpr const char* SErrorInvalidValue = "_CErrorInvalidNumber|The value \"%s\" is not a valid value.  Please try again.";
inline constexpr const char* SErrorPasteRefused =
    "_CErrorPasteRefused|The clipboard was not pasted, and nothing was changed:%s";
inline constexpr const char* SErrorPasteTooLarge =
    "_CErrorPasteTooLarge|The copied block of %d row(s) and %d column(s) does not fit into the %d row(s) and %d "
    "column(s) from the selected cell on.";
inline constexpr const char* SErrorPasteCell = "_CErrorPasteCell|Row %d, column %d: \"%s\" is not a valid value.";

// Lines at CR LF or LF (a last empty line dropped), cells at tabs.
std::vector<std::vector<std::string>> SplitClipboardText(const std::string& text);

// The dimension's elements in document order and the header text of one.
TXMLNodeList DimensionElements(const TXMLNode& eventRoot, int dimension);
std::string DimensionHeader(const TXMLNode& eventRoot, int dimension, const TXMLNode& element);
// "", boitemgroupid, boitemid, boitemgroupitemid, eventattendeeid.
const char* DimensionKeyAttribute(int dimension);

class TBidOptimizationDataGrid {
public:
  virtual ~TBidOptimizationDataGrid() = default;

  // A deep copy of the event root, the element lists, the orientation and the cells.
  void Initialize(const TXMLNode& eventRoot, int firstDimension, int secondDimension);
  // Rows show the second dimension and columns the first while set.
  bool Orientation = true;
  // False when a dimension has no elements: the grid is empty and disabled.
  bool HasData() const { return !FRowElements.empty() && !FColumnElements.empty(); }
  int RowCount() const { return static_cast<int>(FRowElements.size()); }
  int ColumnCount() const { return static_cast<int>(FColumnElements.size()); }
  std::string RowHeader(int row) const;
  std::string ColumnHeader(int column) const;
  // Data cells, zero-based.
  std::string Cell(int row, int column) const;
  void SetCell(int row, int column, const std::string& text);

  void MoveRow(int row, bool up);
  void MoveColumn(int column, bool left);
  // Writes back, flips the orientation and rebuilds.
  void Switch();
  // Tab-separated text from (row, column) on. A block that does not fit, or any value the check
  // refuses, raises SErrorPasteRefused naming each problem, and nothing is written.
  void Paste(const std::string& clipboard, int row, int column);
  // Every cell through SetCellValue, row by row.
  void WriteBack();
  // The copy of the event root, cells written back.
  virtual std::string GetXml();

  // Rounding of pasted and checked numbers (the quantity grid's "Round").
  bool Round = false;
  // Whether the typed character may reach a cell.
  virtual bool AcceptsKey(char key) const;
  // The check of one cell's text (it may rewrite it); raises SErrorInvalidValue when raise is
  // set, else answers false.
  virtual bool ValidateCell(int row, int column, bool raise, std::string& text) const;

protected:
  virtual std::string GetCellValue(const TXMLNode& first, const TXMLNode& second) const = 0;
  virtual void SetCellValue(const TXMLNode& first, const TXMLNode& second, const std::string& text) = 0;
  // The number check shared by the quantity grid and numeric custom fields.
  bool NumberCheck(bool raise, std::string& text) const;
  void Build();
  // The pair a data cell stands for.
  const TXMLNode& FirstOf(int row, int column) const;
  const TXMLNode& SecondOf(int row, int column) const;

  TXMLNode FEvent;
  int FFirstDimension = 0;
  int FSecondDimension = 0;
  std::vector<TXMLNode> FFirstElements, FSecondElements;
  std::vector<TXMLNode> FRowElements, FColumnElements;
  std::vector<std::vector<std::string>> FCells;
};

// Quantities: first dimension item groups, second items.
class TBidOptimizationQuantityGrid : public TBidOptimizationDataGrid {
public:
  TBidOptimizationQuantityGrid() { Round = true; }
  bool ValidateCell(int row, int column, bool raise, std::string& text) const override;

protected:
  std::string GetCellValue(const TXMLNode& group, const TXMLNode& item) const override;
  void SetCellValue(const TXMLNode& group, const TXMLNode& item, const std::string& text) override;
};

// One custom field's op:data rows.
class TBidOptimizationCustomFieldGrid : public TBidOptimizationDataGrid {
public:
  // Before Initialize.
  void SetFieldXml(const std::string& fieldXml);
  bool IsNumeric = false;
  bool AcceptsKey(char key) const override;
  bool ValidateCell(int row, int column, bool raise, std::string& text) const override;
  // The field element with the cells written back.
  std::string GetXml() override;

protected:
  std::string GetCellValue(const TXMLNode& first, const TXMLNode& second) const override;
  void SetCellValue(const TXMLNode& first, const TXMLNode& second, const std::string& text) override;

private:
  TXMLNode FindData(const TXMLNode& first, const TXMLNode& second) const;
  TXMLNode FField;
};
