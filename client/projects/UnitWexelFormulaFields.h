#pragma once
// One custom field of the Wexel formulas without widgets: its properties and the grid of its
// values, bidders against lots or items, which can be rearranged to match a spreadsheet, filled
// by pasting and written back into the field.

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* FormulaWexelFieldTextNamespace = "TFormFormulaWexelFieldProperties";
inline constexpr const char* SCCaptionFinish = "_CCaptionFinish|Finish";
inline constexpr const char* SCCaptionNext = "_CCaptionNext|Next >";

// The bidders the Wexel dialogs offer: the enabled bidder-type attendees without permission
// 1204, ordered by display name.
std::vector<TXMLNode> WexelBidders(const TXMLNode& project);
// The same order for a list of attendees given by the caller.
void SortByDisplayName(std::vector<TXMLNode>& attendees);
// Line breaks as "<br />" and back.
std::string DescriptionToXml(const std::string& text);
std::string DescriptionFromXml(const std::string& text);

class TFormulaWexelFieldProperties {
public:
  // Empty text: a new field of the project. bidders: the grid's bidders (see WexelBidders).
  void Load(const std::string& fieldXml, const TXMLNode& project, std::vector<TXMLNode> bidders);
  const TXMLNode& Field() const { return FField; }

  const std::string& Name() const { return FName; }
  // Only letters A to Z, a to z and digits are kept, at most 255 of them: the name is a variable.
  void SetName(const std::string& name);
  static bool IsNameCharacter(char c);
  Extended DefaultValue() const { return FDefaultValue; }
  void SetDefaultValue(Extended value);
  int Level() const { return FLevel; }  // 0 lots, 1 items
  void SetLevel(int level);
  const std::string& Description() const { return FDescription; }
  void SetDescription(const std::string& text);
  bool Changed() const { return FChanged; }
  void SetChanged(bool value) { FChanged = value; }

  // ---- The grid: row 0 and column 0 are the fixed captions ----
  // Normal orientation, bidders in the columns and the level's lots or items in the rows.
  void FillFieldGrid();
  int ColCount() const { return FCells.empty() ? 0 : static_cast<int>(FCells[0].size()); }
  int RowCount() const { return static_cast<int>(FCells.size()); }
  const std::string& Cell(int col, int row) const { return FCells[row][col]; }
  const std::string& ColKey(int col) const { return FColKeys[col]; }
  const std::string& RowKey(int row) const { return FRowKeys[row]; }
  // True after an odd number of switches: the bidders are in the rows.
  bool Switched() const { return FSwitched; }
  // A typed value; any edit sets the changed flag.
  void SetCell(int col, int row, const std::string& text);
  // Raises EConvertError when the data cell holds text that is not a number.
  void CheckCell(int col, int row) const;
  // What a data cell accepts as typed: digits, "-" and the locale's decimal separator.
  static bool IsCellCharacter(char c);

  bool CanMoveRow(int row, int delta) const;
  bool CanMoveColumn(int col, int delta) const;
  void MoveRow(int row, int delta);
  void MoveColumn(int col, int delta);
  void SwitchRowsAndColumns();
  // Lines and tab-separated values from the cell (col, row) on; what falls outside is dropped,
  // a value that is not a number empties its cell.
  void PasteText(const std::string& text, int col, int row);

  // Writes every data cell into the field. Raises EConvertError, writing nothing, when a cell
  // holds text that is not a number.
  void StoreFieldGrid();
  std::string GetFieldXML();

private:
  std::string KeyAttribute() const { return FGridLevel == 1 ? "internalitemid" : "internallotid"; }

  TXMLNode FField;
  TXMLNode FProject;
  std::vector<TXMLNode> FBidders;
  std::string FName;
  Extended FDefaultValue = 0;
  int FLevel = 0;
  int FGridLevel = 0;
  std::string FDescription;
  bool FChanged = false;
  bool FSwitched = false;
  std::vector<std::vector<std::string>> FCells;
  std::vector<std::string> FColKeys;
  std::vector<std::string> FRowKeys;
};
