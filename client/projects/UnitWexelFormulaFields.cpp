/*
 * Edits a field of the Wexel formulas: its properties and a grid with one value per bidder and
 * lot, or per bidder and item. Load reads the field element and FillFieldGrid builds the cells
 * from it, with headings in row 0 and column 0 and the matching ids in FRowKeys and FColKeys.
 * Moving, switching and pasting work on the cells alone, and the keys move along, so
 * StoreFieldGrid can find the right element for each cell whatever the layout. GetFieldXML writes
 * the properties and returns the text but does not store the grid, so StoreFieldGrid has to run
 * first if cells were edited.
 */
#include "client/projects/UnitWexelFormulaFields.h"

#include <algorithm>
#include <cmath>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelShellUtilities.h"

namespace {

constexpr const char* BlankField = "<qn:wexelfield xmlns:qn=\"quarnel-node-2.2\" />";

// Empty parts are kept, so columns do not shift: "a", two tabs and "b" give three parts. Empty
// text gives one empty part.
std::vector<std::string> SplitText(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

}  // namespace

std::vector<TXMLNode> WexelBidders(const TXMLNode& project) {
  std::vector<TXMLNode> bidders;
  for (const TXMLNode& attendee : SelectBiddingAttendees(project, false, false, true)) bidders.push_back(attendee);
  SortByDisplayName(bidders);
  return bidders;
}

// The names are fetched once per attendee instead of at each comparison. The order is by byte, so
// capitals come before small letters, and attendees with the same name keep their order.
void SortByDisplayName(std::vector<TXMLNode>& attendees) {
  std::vector<std::pair<std::string, TXMLNode>> named;
  for (const TXMLNode& attendee : attendees) named.emplace_back(GetUserDisplayName(attendee), attendee);
  std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < named.size(); ++i) attendees[i] = named[i].second;
}

std::string DescriptionToXml(const std::string& text) {
  // The two-character break goes first; replacing "\n" alone would leave the "\r" behind in the
  // text.
  return ReplaceWithBr(ReplaceWithBr(text, "\r\n"), "\n");
}

std::string DescriptionFromXml(const std::string& text) { return ReplaceBr(text, "\n"); }

// ---- Properties ---------------------------------------------------------------------------------

void TFormulaWexelFieldProperties::Load(const std::string& fieldXml, const TXMLNode& project,
                                        std::vector<TXMLNode> bidders) {
  FProject = project;
  EnsureQnSelection(FProject);
  // The order of the bidders passed in is the order of the grid's columns.
  FBidders = std::move(bidders);
  FField = LoadXML(fieldXml.empty() ? std::string(BlankField) : fieldXml);
  EnsureQnSelection(FField);
  // A new field is tied to the project's event; a loaded one keeps its own id.
  if (fieldXml.empty()) FField.SetAttribute("internaleventid", GetAttribute(project, "internaleventid"));
  FName = GetAttribute(FField, "name");
  FDefaultValue = XmlStrToFloatDef(GetAttribute(FField, "defaultvalue"), 0);
  // Level 1 means values per item; anything else, unreadable text included, means values per lot.
  FLevel = StrToIntDef(GetAttribute(FField, "appliestoitems"), 0) == 1 ? 1 : 0;
  FDescription = DescriptionFromXml(GetAttribute(FField, "description"));
  FSwitched = false;
  // Reads FProject, FBidders, FField and FLevel, so it has to follow all of them.
  FillFieldGrid();
  FChanged = false;
}

// Letters outside A to Z do not pass, whatever the system's locale.
bool TFormulaWexelFieldProperties::IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

void TFormulaWexelFieldProperties::SetName(const std::string& name) {
  std::string kept;
  for (char c : name)
    if (IsNameCharacter(c) && kept.size() < 255) kept += c;
  FName = kept;
  FChanged = true;
}

void TFormulaWexelFieldProperties::SetDefaultValue(Extended value) {
  FDefaultValue = value;
  FChanged = true;
}

void TFormulaWexelFieldProperties::SetLevel(int level) {
  // The grid stays at the level it was built for, FGridLevel, until FillFieldGrid runs again.
  FLevel = level == 1 ? 1 : 0;
  FChanged = true;
}

void TFormulaWexelFieldProperties::SetDescription(const std::string& text) {
  FDescription = text;
  FChanged = true;
}

// ---- Grid ---------------------------------------------------------------------------------------

void TFormulaWexelFieldProperties::FillFieldGrid() {
  // The grid is rebuilt from FField with bidders as columns, so edits not yet stored and a changed
  // layout are lost.
  FSwitched = false;
  FGridLevel = FLevel;
  std::vector<std::pair<std::string, std::string>> lines;  // caption, key
  if (FGridLevel == 1) {
    for (const TXMLNode& item : FProject.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot/qn:items/qn:item")) {
      // The item's parent is the qn:items element; the lot is one step further up.
      const TXMLNode lot = item.ParentNode().ParentNode();
      lines.emplace_back(GetAttribute(lot, "lotid") + ". " + GetAttribute(lot, "name") + " > " +
                             GetAttribute(item, "itemid") + ". " + GetAttribute(item, "name"),
                         GetAttribute(item, "internalitemid"));
    }
  } else {
    for (const TXMLNode& lot : FProject.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot"))
      lines.emplace_back(GetAttribute(lot, "lotid") + ". " + GetAttribute(lot, "name"),
                         GetAttribute(lot, "internallotid"));
  }
  // One extra row and column for the headings: 3 lots and 2 bidders give 4 rows and 3 columns.
  const size_t cols = FBidders.size() + 1, rows = lines.size() + 1;
  FCells.assign(rows, std::vector<std::string>(cols));
  FColKeys.assign(cols, {});
  FRowKeys.assign(rows, {});
  for (size_t j = 1; j < cols; ++j) {
    FCells[0][j] = GetUserDisplayName(FBidders[j - 1]);
    FColKeys[j] = GetAttribute(FBidders[j - 1], "eventattendeeid");
  }
  for (size_t i = 1; i < rows; ++i) {
    FCells[i][0] = lines[i - 1].first;
    FRowKeys[i] = lines[i - 1].second;
  }
  // One pass over the stored values instead of a query per cell.
  std::unordered_map<std::string, size_t> rowOfKey;
  // With a key that occurs twice, emplace keeps the first row.
  for (size_t i = 1; i < rows; ++i) rowOfKey.emplace(FRowKeys[i], i);
  std::unordered_map<std::string, size_t> colOfBidder;
  for (size_t j = 1; j < cols; ++j) colOfBidder.emplace(FColKeys[j], j);
  const std::string keyAttribute = KeyAttribute();
  for (const TXMLNode& bidder : FField.SelectNodes("qn:bidder")) {
    const auto col = colOfBidder.find(GetAttribute(bidder, "eventattendeeid"));
    // A bidder without a column is skipped; its values stay in the field element untouched.
    if (col == colOfBidder.end()) continue;
    for (const TXMLNode& data : bidder.SelectNodes("qn:data")) {
      // Data elements of the other level lack this attribute and are passed over, as are deleted
      // ones.
      if (!data.HasAttribute(keyAttribute) || data.HasAttribute("deleted")) continue;
      const auto row = rowOfKey.find(data.GetAttribute(keyAttribute));
      if (row == rowOfKey.end()) continue;
      const std::string value = data.GetAttribute("fieldvalue");
      Extended number = 0;
      // The first data element of a key holds its value, as a query for it would find.
      if (!value.empty() && FCells[row->second][col->second].empty() &&
          !std::isnan(number = XmlStrToFloatDef(value, NAN)))
        FCells[row->second][col->second] = FloatToStr(number);
    }
  }
}

void TFormulaWexelFieldProperties::SetCell(int col, int row, const std::string& text) {
  if (col < 1 || row < 1 || row >= RowCount() || col >= ColCount()) return;
  // The text is taken as typed; CheckCell and StoreFieldGrid find out whether it is a number.
  FCells[row][col] = text;
  FChanged = true;
}

void TFormulaWexelFieldProperties::CheckCell(int col, int row) const {
  if (col < 1 || row < 1 || row >= RowCount() || col >= ColCount()) return;
  const std::string& text = FCells[row][col];
  // Called only for the exception it raises on text that is not a number; an empty cell is
  // allowed.
  if (!text.empty()) StrToFloat(text);
}

bool TFormulaWexelFieldProperties::IsCellCharacter(char c) {
  // A filter for single characters only: "1-2" gets past it and is refused by CheckCell.
  return (c >= '0' && c <= '9') || c == '-' || c == FormatSettings().DecimalSeparator;
}

bool TFormulaWexelFieldProperties::CanMoveRow(int row, int delta) const {
  const int target = row + delta;
  // Both ends must lie between 1 and the last row, which keeps the heading row in place.
  return row >= 1 && row < RowCount() && target >= 1 && target < RowCount();
}

bool TFormulaWexelFieldProperties::CanMoveColumn(int col, int delta) const {
  const int target = col + delta;
  return col >= 1 && col < ColCount() && target >= 1 && target < ColCount();
}

void TFormulaWexelFieldProperties::MoveRow(int row, int delta) {
  if (!CanMoveRow(row, delta)) return;
  // The two rows trade places, headings in column 0 included; with a delta above 1 the rows
  // between stay put. Cells and keys must be swapped together, or values would be stored under the
  // wrong lot, item or bidder.
  std::swap(FCells[row], FCells[row + delta]);
  std::swap(FRowKeys[row], FRowKeys[row + delta]);
}

void TFormulaWexelFieldProperties::MoveColumn(int col, int delta) {
  if (!CanMoveColumn(col, delta)) return;
  // Row 0 is part of the loop, so the bidder's heading moves with its values.
  for (std::vector<std::string>& line : FCells) std::swap(line[col], line[col + delta]);
  std::swap(FColKeys[col], FColKeys[col + delta]);
}

void TFormulaWexelFieldProperties::SwitchRowsAndColumns() {
  const int cols = ColCount(), rows = RowCount();
  // Transposes the grid: 4 rows by 3 columns become 3 by 4, and the cell at row 2, column 1 goes
  // to row 1, column 2. The key lists trade roles, and FSwitched tells StoreFieldGrid which one
  // now holds the bidders.
  std::vector<std::vector<std::string>> swapped(cols, std::vector<std::string>(rows));
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) swapped[j][i] = std::move(FCells[i][j]);
  FCells = std::move(swapped);
  std::swap(FColKeys, FRowKeys);
  FSwitched = !FSwitched;
}

void TFormulaWexelFieldProperties::PasteText(const std::string& text, int col, int row) {
  if (col < 1 || row < 1) return;
  std::string clean;
  for (char c : text)
    if (c != '\r') clean += c;
  std::vector<std::string> lines = SplitText(clean, '\n');
  // A copied block ends with a line break; it opens no further line.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  for (size_t l = 0; l < lines.size(); ++l) {
    const std::vector<std::string> values = SplitText(lines[l], '\t');
    for (size_t k = 0; k < values.size(); ++k) {
      // The block is laid out from the given cell: the second value of the first line goes to col
      // + 1 in the same row. Whatever falls outside the grid is dropped.
      const int c = col + static_cast<int>(k), r = row + static_cast<int>(l);
      if (c >= ColCount() || r >= RowCount()) continue;
      Extended number = 0;
      // The text is kept as pasted, not reformatted. Text that is not a number, an empty value
      // included, leaves its cell empty.
      if (TryStrToFloat(values[k], number)) {
        FCells[r][c] = values[k];
        FChanged = true;
      } else {
        FCells[r][c].clear();
      }
    }
  }
}

void TFormulaWexelFieldProperties::StoreFieldGrid() {
  // All cells are checked before the first write, so an unreadable one raises while the field
  // element is still unchanged.
  for (int i = 1; i < RowCount(); ++i)
    for (int j = 1; j < ColCount(); ++j) CheckCell(j, i);

  const std::string keyAttribute = KeyAttribute();
  // The stored elements by bidder and key, looked up once.
  std::unordered_map<std::string, TXMLNode> bidderOf;
  std::unordered_map<std::string, std::unordered_map<std::string, TXMLNode>> dataOf;
  for (const TXMLNode& bidder : FField.SelectNodes("qn:bidder")) {
    const std::string id = GetAttribute(bidder, "eventattendeeid");
    bidderOf.emplace(id, bidder);
    // Bidder elements with the same id share one index, and the first element of a key wins.
    // Deleted elements are included, so that a value entered again can revive them.
    auto& index = dataOf[id];
    for (const TXMLNode& data : bidder.SelectNodes("qn:data"))
      if (data.HasAttribute(keyAttribute)) index.emplace(data.GetAttribute(keyAttribute), data);
  }
  for (int i = 1; i < RowCount(); ++i) {
    for (int j = 1; j < ColCount(); ++j) {
      // After a switch the rows are the bidders, so the two key lists change places.
      const std::string& bidderId = FSwitched ? FRowKeys[i] : FColKeys[j];
      const std::string& key = FSwitched ? FColKeys[j] : FRowKeys[i];
      const std::string& text = FCells[i][j];
      auto& index = dataOf[bidderId];
      const auto found = index.find(key);
      TXMLNode data = found == index.end() ? TXMLNode() : found->second;
      if (text.empty()) {
        if (data.IsEmpty()) continue;
        // An element with this id is flagged as deleted; one without it is simply taken out, and
        // its index entry with it.
        if (data.HasAttribute("eventwexelfielddataid")) {
          data.SetAttribute("deleted", "true");
        } else {
          data.ParentNode().RemoveChild(data);
          index.erase(found);
        }
        continue;
      }
      const Extended value = StrToFloat(text);
      if (data.IsEmpty()) {
        // A reference into the map, so a bidder element created here is found again for the
        // bidder's next cell.
        TXMLNode& bidder = bidderOf[bidderId];
        if (bidder.IsEmpty()) {
          bidder = AppendElement(FField, "qn:bidder");
          bidder.SetAttribute("eventattendeeid", bidderId);
        }
        data = AppendElement(bidder, "qn:data");
        data.SetAttribute(keyAttribute, key);
        index.emplace(key, data);
      }
      // Revives an element that was flagged as deleted earlier.
      data.RemoveAttribute("deleted");
      const std::string previous = data.GetAttribute("fieldvalue");
      // NAN stands for no usable old value, which counts as a change below.
      const Extended old = previous.empty() ? NAN : XmlStrToFloatDef(previous, NAN);
      data.SetAttribute("fieldvalue", FloatToXmlStr(value));
      // Compared as numbers, so a stored "1.50" and an entered 1.5 are equal and the element is
      // not flagged.
      if (std::isnan(old) || old != value) data.SetAttribute("modified", "true");
    }
  }
}

std::string TFormulaWexelFieldProperties::GetFieldXML() {
  FField.SetAttribute("name", FName);
  FField.SetAttribute("defaultvalue", FloatToXmlStr(FDefaultValue));
  FField.SetAttribute("appliestoitems", FLevel == 1 ? "1" : "0");
  // Line breaks go back to the stored form that Load converted from.
  FField.SetAttribute("description", DescriptionToXml(FDescription));
  FField.SetAttribute("isdeleted", "0");
  // Values of the other level no longer count: stored ones are flagged, new ones dropped.
  const char* query = FLevel == 1 ? "qn:bidder/qn:data[@internallotid]" : "qn:bidder/qn:data[@internalitemid]";
  for (const TXMLNode& data : FField.SelectNodes(query)) {
    if (data.HasAttribute("eventwexelfielddataid")) data.SetAttribute("deleted", "true");
    else data.ParentNode().RemoveChild(data);
  }
  return FField.Xml();
}
