#pragma once
// "Freight Sheet Properties" without widgets: the sheet's own copy with its map unpacked, the
// options, the brackets (sorted, with the rules of which may be added, edited or deleted), the
// grid of item groups by brackets and the links of its cells to spreadsheet cells, and the
// element handed back with its map packed again.

#include <optional>
#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

inline constexpr const char* BidOptimizationFreightSheetPropertiesNamespace = "TFormBidOptimizationFreightSheetProperties";
inline constexpr const char* SErrorNoFreightSheetName = "_CErrorNoName|Please enter a name for this freight sheet.";
inline constexpr const char* SErrorNoMaximumUnits = "_CErrorNoMaximumUnits|Please specify the maximum units for a full load";
inline constexpr const char* SErrorInvalidFreightBracketValue =
    "_CErrorInvalidFreightBracketValue|Please enter a valid number greater than or equal to zero";
inline constexpr const char* SErrorDuplicateFreightBracket =
    "_CErrorDuplicateFreightBracket|A bracket with this value already exists.  Please try again.";
inline constexpr const char* SPromptDeleteFreightBracket =
    "_CPromptDeleteFreightBracket|Are you sure you want to delete the currently selected freight bracket(s)?";
inline constexpr const char* SCaptionEditFreightBracket = "_CCaptionEditFreightBracket|Edit Freight Bracket";
inline constexpr const char* SPromptEditFreightBracket =
    "_CPromptEditFreightBracket|Please enter the minimum freight units for this bracket";

// What the options page shows.
struct TFreightSheetOptions {
  std::string Name;
  bool Volume = false;
  double PricedPer = 1;
  std::optional<double> MaximumUnits;
};

// A rectangle of cells, zero-based data coordinates, inclusive.
struct TCellRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TBidOptimizationFreightSheetProperties {
public:
  // Empty text: a new sheet with its bracket from 0 units.
  void Load(const std::string& freightSheetXml, const TXMLNode& model);
  TXMLNode Sheet() const { return FSheet; }
  TFreightSheetOptions Options;
  bool Modified = false;

  // Raises the page's messages; Focus tells which control ("EditName", "EditMaximumUnits").
  void ValidateOptions(std::string& focus) const;

  // ---- Brackets (rows sorted: by minimum, the fixed-load-rate bracket last) ----
  const std::vector<TXMLNode>& Brackets() const { return FBrackets; }
  std::string BracketCaption(int row) const;
  bool CanAddFullLoad() const;
  bool CanEdit(const std::vector<int>& selected) const;
  bool CanDelete(const std::vector<int>& selected) const;
  // The typed text in the user's format: nothing when below 0 or no number.
  static std::optional<double> ReadBracketValue(const std::string& text);
  // Whether another bracket (not deleted; not `except`) has this minimum.
  bool IsDuplicate(double minimum, const TXMLNode& except) const;
  // A new partial-load bracket, or the row's minimum changed; answers the bracket's row after
  // sorting.
  int AddPartialLoad(double minimum);
  void EditBracket(int row, double minimum);
  void AddFullLoad();
  void DeleteBrackets(const std::vector<int>& rows);

  // ---- The spreadsheet map: rows item groups, columns brackets ----
  const std::vector<TXMLNode>& ItemGroups() const { return FItemGroups; }
  std::string ItemGroupHeader(int row) const;
  // "=Sheet!B7", or empty.
  std::string MapCellText(int row, int column) const;
  // Links the freight cells of target (cut to the size of source) to the spreadsheet cells of
  // source, whose top-left cell is (sourceColumn, sourceRow) as spreadsheet numbers from 1.
  void LinkCells(const TCellRect& target, int sourceColumn, int sourceRow, int sourceWidth, int sourceHeight,
                 const std::string& worksheet);
  void RemoveLinks(const TCellRect& target);

  std::string GetFreightSheetXml() const;

private:
  void Sort();
  TXMLNode MapCell(int row, int column) const;
  TXMLNode BracketsElement();

  TXMLNode FSheet;
  TXMLNode FModel;
  std::vector<TXMLNode> FBrackets;
  std::vector<TXMLNode> FItemGroups;
};
