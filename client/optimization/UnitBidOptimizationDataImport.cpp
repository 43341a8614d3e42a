/*
 * Shows quantities or custom field values as a grid of text cells over two dimensions and writes
 * the cells back into XML. Initialize parses its own copy of the event, picks the elements of both
 * dimensions and has Build fill FCells through GetCellValue. Typing and moving rows or columns
 * change only the grid's lists; WriteBack carries the texts into the XML through SetCellValue, and
 * Switch, Paste and GetXml call it themselves. The quantity grid stores into the event copy, the
 * custom field grid into FField, which SetFieldXml must set before Initialize because Build
 * already reads from it.
 */
#include "client/optimization/UnitBidOptimizationDataImport.h"

#include <utility>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/optimization/UnitOptimizationModel.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string GridText(const char* literal) { return Translate(BidOptimizationDataImportNamespace, literal); }

// The XPath queries below use these prefixes, so each parsed root must pass through here before it
// is searched.
void EnsureGridSelection(const TXMLNode& node) {
  EnsureSelectionNamespace(node, "op", "xmlns:op='quarnel-optimization-1.0'");
  EnsureSelectionNamespace(node, "qn", "xmlns:qn='quarnel-node-2.2'");
}

// A number typed by the user (the user's separator) or written with ".".
bool ReadGridNumber(const std::string& text, Extended& value) {
  // The user's separator is tried first. With a decimal comma, "1,5" is read by the first call and
  // "1.5" is left to the second.
  return TryStrToFloat(text, value) || TryStrToFloat(text, value, MachineFormatSettings());
}

}  // namespace

// "1\t2\r\n3\r\n" gives two lines, {"1", "2"} and {"3"}. Lines may differ in length, and quotation
// marks are ordinary characters here.
std::vector<std::vector<std::string>> SplitClipboardText(const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  std::string line;
  const auto flush = [&] {
    std::vector<std::string> cells;
    size_t start = 0;
    for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
      cells.push_back(line.substr(start, tab - start));
      start = tab + 1;
    }
    // The rest after the last tab is a cell too, so a line has one cell more than it has tabs, and
    // a blank line gives one empty cell.
    cells.push_back(line.substr(start));
    lines.push_back(std::move(cells));
    line.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    // The first half of a CR LF pair is skipped so that the pair ends one line, not two; a lone CR
    // ends a line in the branch below.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n' || text[i] == '\r') flush();
    else line += text[i];
  }
  // Only an unfinished last line is added here, so text ending in a line break gets no extra empty
  // row.
  if (!line.empty()) flush();
  return lines;
}

const char* DimensionKeyAttribute(int dimension) {
  static const char* const keys[5] = {"", "boitemgroupid", "boitemid", "boitemgroupitemid", "eventattendeeid"};
  return dimension >= 0 && dimension <= 4 ? keys[dimension] : "";
}

// Looks up the elements that become rows or columns. The paths are relative to the event root and
// leave out deleted groups and items.
TXMLNodeList DimensionElements(const TXMLNode& eventRoot, int dimension) {
  EnsureGridSelection(eventRoot);
  switch (dimension) {
    case 1: return eventRoot.SelectNodes("op:itemgroups/op:itemgroup[not(@deleted)]");
    case 2: return eventRoot.SelectNodes("op:items/op:item[not(@deleted)]");
    case 3: return eventRoot.SelectNodes("op:itemgroups/op:itemgroup[not(@deleted)]/op:itemgroupitem[@boitemgroupitemid]");
    case 4: return SelectBiddingAttendees(eventRoot, false, false, true, "op:attendees/op:attendee");
    default: break;
  }
  // Dimension 0 or an unknown one yields the root itself as the single element, so a field with
  // one dimension still gets a grid, one row or one column wide.
  TXMLNodeList one;
  one.Add(eventRoot);
  return one;
}

std::string DimensionHeader(const TXMLNode& eventRoot, int dimension, const TXMLNode& element) {
  switch (dimension) {
    case 1:
    case 2: return Format("%s. %s", {element.GetAttribute("id"), element.GetAttribute("name")});
    case 3: {
      const TXMLNode group = element.ParentNode();
      // The entry carries only the item's identifier, so number and name come from the item list.
      // The result reads like "2. Steel > 5. Bolt", group first.
      const TXMLNode item = eventRoot.SelectSingleNode("op:items/op:item[@boitemid = " +
                                                       XPathStringLiteral(element.GetAttribute("boitemid")) + "]");
      return Format("%s. %s > %s. %s", {group.GetAttribute("id"), group.GetAttribute("name"),
                                        GetAttribute(item, "id"), GetAttribute(item, "name")});
    }
    case 4: return GetUserDisplayName(element);
    default: break;
  }
  return GridText(SDefaultHeader);
}

// ---- The grid --------------------------------------------------------------------------------------

void TBidOptimizationDataGrid::Initialize(const TXMLNode& eventRoot, int firstDimension, int secondDimension) {
  // The grid works on its own parsed copy, so the caller's tree stays unchanged and quantity edits
  // come out only through GetXml. A null root becomes an empty event.
  FEvent = LoadXML(eventRoot ? eventRoot.Xml() : std::string("<op:event xmlns:op=\"quarnel-optimization-1.0\"/>"));
  EnsureGridSelection(FEvent);
  FFirstDimension = firstDimension;
  FSecondDimension = secondDimension;
  FFirstElements = DimensionElements(FEvent, firstDimension).Nodes();
  FSecondElements = DimensionElements(FEvent, secondDimension).Nodes();
  Orientation = true;
  Build();
}

// Refills FCells from the XML and thereby discards any text not yet written back. With Orientation
// true the first dimension runs across the columns and the second down the rows.
void TBidOptimizationDataGrid::Build() {
  FRowElements = Orientation ? FSecondElements : FFirstElements;
  FColumnElements = Orientation ? FFirstElements : FSecondElements;
  FCells.assign(FRowElements.size(), std::vector<std::string>(FColumnElements.size()));
  for (int row = 0; row < RowCount(); ++row)
    for (int column = 0; column < ColumnCount(); ++column)
      FCells[static_cast<size_t>(row)][static_cast<size_t>(column)] =
          GetCellValue(FirstOf(row, column), SecondOf(row, column));
}

// FirstOf and SecondOf undo the orientation, so GetCellValue and SetCellValue always receive the
// elements in dimension order, however the grid is turned.
const TXMLNode& TBidOptimizationDataGrid::FirstOf(int row, int column) const {
  return Orientation ? FColumnElements[static_cast<size_t>(column)] : FRowElements[static_cast<size_t>(row)];
}

const TXMLNode& TBidOptimizationDataGrid::SecondOf(int row, int column) const {
  return Orientation ? FRowElements[static_cast<size_t>(row)] : FColumnElements[static_cast<size_t>(column)];
}

std::string TBidOptimizationDataGrid::RowHeader(int row) const {
  return DimensionHeader(FEvent, Orientation ? FSecondDimension : FFirstDimension, FRowElements.at(static_cast<size_t>(row)));
}

std::string TBidOptimizationDataGrid::ColumnHeader(int column) const {
  return DimensionHeader(FEvent, Orientation ? FFirstDimension : FSecondDimension,
                         FColumnElements.at(static_cast<size_t>(column)));
}

std::string TBidOptimizationDataGrid::Cell(int row, int column) const {
  return FCells.at(static_cast<size_t>(row)).at(static_cast<size_t>(column));
}

// Changes the shown text only; the XML follows at the next WriteBack. A position outside the grid
// throws through at().
void TBidOptimizationDataGrid::SetCell(int row, int column, const std::string& text) {
  FCells.at(static_cast<size_t>(row)).at(static_cast<size_t>(column)) = text;
}

// Elements and cell texts must be swapped together, because WriteBack pairs them by index. A move
// past either edge does nothing.
void TBidOptimizationDataGrid::MoveRow(int row, bool up) {
  const int other = up ? row - 1 : row + 1;
  if (row < 0 || other < 0 || row >= RowCount() || other >= RowCount()) return;
  std::swap(FRowElements[static_cast<size_t>(row)], FRowElements[static_cast<size_t>(other)]);
  std::swap(FCells[static_cast<size_t>(row)], FCells[static_cast<size_t>(other)]);
}

void TBidOptimizationDataGrid::MoveColumn(int column, bool left) {
  const int other = left ? column - 1 : column + 1;
  if (column < 0 || other < 0 || column >= ColumnCount() || other >= ColumnCount()) return;
  std::swap(FColumnElements[static_cast<size_t>(column)], FColumnElements[static_cast<size_t>(other)]);
  for (std::vector<std::string>& cells : FCells)
    std::swap(cells[static_cast<size_t>(column)], cells[static_cast<size_t>(other)]);
}

void TBidOptimizationDataGrid::Switch() {
  // Typed text has to reach the XML first, since Build reads every cell from there again.
  WriteBack();
  // The moved order is kept: the lists take the order the rows and columns show.
  (Orientation ? FSecondElements : FFirstElements) = FRowElements;
  (Orientation ? FFirstElements : FSecondElements) = FColumnElements;
  // The flip must follow the two assignments above, which use the old orientation to tell which
  // dimension the rows hold.
  Orientation = !Orientation;
  Build();
}

// Every cell is written, changed or not, so SetCellValue itself has to recognise an unchanged
// value and leave its modified flags alone.
void TBidOptimizationDataGrid::WriteBack() {
  for (int row = 0; row < RowCount(); ++row)
    for (int column = 0; column < ColumnCount(); ++column)
      SetCellValue(FirstOf(row, column), SecondOf(row, column), Cell(row, column));
}

std::string TBidOptimizationDataGrid::GetXml() {
  WriteBack();
  return FEvent.Xml();
}

// Filters single keystrokes, not the finished text: "1-2" gets through key by key and is refused
// by NumberCheck.
bool TBidOptimizationDataGrid::AcceptsKey(char key) const {
  return key == '\b' || key == '-' || (key >= '0' && key <= '9') || key == FormatSettings().DecimalSeparator;
}

bool TBidOptimizationDataGrid::ValidateCell(int, int, bool, std::string&) const { return true; }

// Empty text is valid and means a cleared cell. Otherwise the text must be a number of zero or
// more; with raise set a bad one throws, without it the caller gets false.
bool TBidOptimizationDataGrid::NumberCheck(bool raise, std::string& text) const {
  if (text.empty()) return true;
  Extended value = 0;
  bool ok = ReadGridNumber(Trim(text), value);
  // Rounding rewrites the caller's text, so "2.5" comes back as "3". The sign check below then
  // sees the rounded value.
  if (ok && Round) {
    value = RoundHalfAwayFromZero(value);
    text = FloatToStr(value);
  }
  ok = ok && value >= 0;
  if (!ok && raise) throw EQuarnelError(Format(GridText(SErrorInvalidValue), {text}));
  return ok;
}

// All or nothing: each cell is checked and the problems are collected before the first SetCell, so
// a refused paste leaves the grid unchanged. Lines shorter than the widest leave the remaining
// cells of their row alone.
void TBidOptimizationDataGrid::Paste(const std::string& clipboard, int row, int column) {
  const std::vector<std::vector<std::string>> lines = SplitClipboardText(clipboard);
  if (lines.empty() || !HasData()) return;
  size_t width = 0;
  for (const auto& line : lines) width = std::max(width, line.size());
  std::string problems;
  // Pasting three lines at row index 4 of a five-row grid leaves rowsLeft at 1, so the block is
  // reported as too large.
  const int rowsLeft = RowCount() - row, columnsLeft = ColumnCount() - column;
  if (static_cast<int>(lines.size()) > rowsLeft || static_cast<int>(width) > columnsLeft)
    problems += "\r\n" + Format(GridText(SErrorPasteTooLarge), {static_cast<int>(lines.size()), static_cast<int>(width),
                                                            rowsLeft, columnsLeft});
  std::vector<std::pair<std::pair<int, int>, std::string>> accepted;
  for (size_t line = 0; line < lines.size(); ++line) {
    for (size_t cell = 0; cell < lines[line].size(); ++cell) {
      const int targetRow = row + static_cast<int>(line), targetColumn = column + static_cast<int>(cell);
      // A copy, because ValidateCell may round it; the message below quotes the clipboard's own
      // text and counts rows and columns from 1.
      std::string text = lines[line][cell];
      if (!ValidateCell(targetRow, targetColumn, false, text)) {
        problems += "\r\n" + Format(GridText(SErrorPasteCell), {targetRow + 1, targetColumn + 1, lines[line][cell]});
        continue;
      }
      if (targetRow < RowCount() && targetColumn < ColumnCount()) accepted.push_back({{targetRow, targetColumn}, text});
    }
  }
  if (!problems.empty()) throw EQuarnelError(Format(GridText(SErrorPasteRefused), {problems}));
  for (const auto& [cell, text] : accepted) SetCell(cell.first, cell.second, text);
  WriteBack();
}

// ---- Quantities ------------------------------------------------------------------------------------

bool TBidOptimizationQuantityGrid::ValidateCell(int, int, bool raise, std::string& text) const {
  return NumberCheck(raise, text);
}

std::string TBidOptimizationQuantityGrid::GetCellValue(const TXMLNode& group, const TXMLNode& item) const {
  // A deleted entry shows empty, so that writing the grid back keeps it deleted.
  const TXMLNode entry = group.SelectSingleNode("op:itemgroupitem[(@boitemid = " +
                                                XPathStringLiteral(item.GetAttribute("boitemid")) + ") and not(@deleted)]");
  // Empty and zero differ: no entry or no quantity shows a blank cell, while a stored 0 shows as
  // 0.
  if (!entry || entry.GetAttribute("quantity").empty()) return {};
  return FloatToStr(XmlStrToFloatDef(entry.GetAttribute("quantity"), 0));
}

void TBidOptimizationQuantityGrid::SetCellValue(const TXMLNode& group, const TXMLNode& item, const std::string& text) {
  // Unlike GetCellValue, this also finds deleted entries, so typing a quantity again revives the
  // old entry instead of adding a second one for the same item.
  TXMLNode entry =
      group.SelectSingleNode("op:itemgroupitem[@boitemid = " + XPathStringLiteral(item.GetAttribute("boitemid")) + "]");
  if (!entry && !text.empty()) {
    entry = AppendElement(group, op::ItemGroupItem);
    CopyAttribute(group, "boitemgroupid", entry);
    CopyAttribute(item, "boitemid", entry);
    entry.SetAttribute("boitemgroupitemid", NewGuidString());
  }
  if (!entry) return;
  if (text.empty()) {
    // An entry that shows no quantity (one with only an original price) is left as it is.
    if (entry.GetAttribute("deleted") == "true" || entry.GetAttribute("quantity").empty()) return;
    // The entry is marked, not removed, and the group is flagged too, as it is for a changed
    // quantity.
    entry.SetAttribute("deleted", "true");
    group.SetAttribute("modified", "true");
    return;
  }
  entry.RemoveAttribute("deleted");
  Extended value = 0;
  if (!ReadGridNumber(Trim(text), value)) return;
  const std::string stored = entry.GetAttribute("quantity");
  // Comparing numbers keeps a stored "7.0" unflagged when the cell says 7. The fallback differs
  // from the typed value, 8 for a 7, so an unreadable stored quantity counts as changed.
  if (!stored.empty() && XmlStrToFloatDef(stored, value + 1) == value) return;
  entry.SetAttribute("quantity", FloatToXmlStr(value));
  entry.SetAttribute("modified", "true");
  group.SetAttribute("modified", "true");
}

// ---- Custom fields ---------------------------------------------------------------------------------

void TBidOptimizationCustomFieldGrid::SetFieldXml(const std::string& fieldXml) {
  FField = LoadXML(fieldXml.empty() ? NewCustomFieldXml(NewGuidString()) : fieldXml);
  EnsureGridSelection(FField);
}

bool TBidOptimizationCustomFieldGrid::AcceptsKey(char key) const {
  return !IsNumeric || TBidOptimizationDataGrid::AcceptsKey(key);
}

bool TBidOptimizationCustomFieldGrid::ValidateCell(int, int, bool raise, std::string& text) const {
  return !IsNumeric || NumberCheck(raise, text);
}

// Builds a condition such as (@boitemgroupid = 'G1') and (@eventattendeeid = 'A7'). Dimension 0
// adds no part, since its element is the event root and has no key; with no part at all the result
// is an empty node.
TXMLNode TBidOptimizationCustomFieldGrid::FindData(const TXMLNode& first, const TXMLNode& second) const {
  std::string condition;
  for (const auto& [dimension, element] : {std::pair{FFirstDimension, first}, std::pair{FSecondDimension, second}}) {
    if (dimension == 0) continue;
    const char* key = DimensionKeyAttribute(dimension);
    if (!condition.empty()) condition += " and ";
    condition += "(@" + std::string(key) + " = " + XPathStringLiteral(element.GetAttribute(key)) + ")";
  }
  if (condition.empty()) return {};
  return FField.SelectSingleNode("op:data[" + condition + " and (not(@deleted))]");
}

// The value is shown as stored, with "." in numbers, which ReadGridNumber accepts on the way back.
std::string TBidOptimizationCustomFieldGrid::GetCellValue(const TXMLNode& first, const TXMLNode& second) const {
  const TXMLNode data = FindData(first, second);
  return data ? data.GetAttribute("value") : std::string();
}

void TBidOptimizationCustomFieldGrid::SetCellValue(const TXMLNode& first, const TXMLNode& second, const std::string& text) {
  // Deleted rows are not found, so a value typed after the cell was cleared and written back gets
  // a new op:data element with the keys of its dimensions.
  TXMLNode data = FindData(first, second);
  if (!data && !text.empty()) {
    data = AppendElement(FField, op::Data);
    for (const auto& [dimension, element] : {std::pair{FFirstDimension, first}, std::pair{FSecondDimension, second}})
      if (dimension != 0) CopyAttribute(element, DimensionKeyAttribute(dimension), data);
  }
  if (!data) return;
  if (text.empty()) {
    data.SetAttribute("deleted", "true");
    return;
  }
  std::string value = text;
  if (IsNumeric) {
    Extended number = 0;
    // Numbers are stored in XML form whatever separator was typed; text that cannot be read as a
    // number is kept as it is.
    if (ReadGridNumber(Trim(text), number)) value = FloatToXmlStr(number);
  }
  if (data.GetAttribute("value") != value || !data.HasAttribute("value")) {
    // The mark is set only on a real change, because the update of the field list keeps just the
    // data rows marked modified or deleted.
    data.SetAttribute("modified", "true");
    data.SetAttribute("value", value);
  }
}

// Returns the field, not the event: here the event copy only supplies headers and keys.
std::string TBidOptimizationCustomFieldGrid::GetXml() {
  WriteBack();
  return FField.Xml();
}
