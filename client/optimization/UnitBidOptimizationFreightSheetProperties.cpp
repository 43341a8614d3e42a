/*
 * Edits one freight sheet held as an XML tree, together with two lists of nodes: the undeleted
 * brackets of the sheet and the item groups of the model. Load has to run first, since it fills
 * the tree and both lists. Bracket edits write to the node, keep the list sorted and set Modified.
 * Row and column numbers are positions in these lists, so a bracket's number can change with an
 * edit, while map cells are found by the ids of group and bracket. GetFreightSheetXml writes the
 * options to a fresh copy and packs its map.
 */
#include "client/optimization/UnitBidOptimizationFreightSheetProperties.h"

#include <algorithm>
#include <cmath>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/optimization/UnitOptimizationModel.h"
#include "client/optimization/UnitQuarnelBidOptimizationUtilities.h"
#include "client/projects/UnitQuarnelExcelUtilities.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string SheetText(const char* literal) { return Translate(BidOptimizationFreightSheetPropertiesNamespace, literal); }

// The XPath queries use the op: prefix, so a tree has to have it bound before it is queried.
void EnsureSheetSelection(const TXMLNode& node) {
  EnsureSelectionNamespace(node, "op", "xmlns:op='quarnel-optimization-1.0'");
  EnsureSelectionNamespace(node, "qn", "xmlns:qn='quarnel-node-2.2'");
}

// A bracket without a minimum is the full-load one; "0" is a real minimum.
bool BracketHasMinimum(const TXMLNode& bracket) { return !bracket.GetAttribute("minimum").empty(); }
// Gives 0 for a missing minimum too, so ask BracketHasMinimum first wherever the difference
// matters.
double BracketMinimum(const TXMLNode& bracket) { return static_cast<double>(XmlStrToFloatDef(bracket.GetAttribute("minimum"), 0)); }

}  // namespace

void TBidOptimizationFreightSheetProperties::Load(const std::string& freightSheetXml, const TXMLNode& model) {
  const std::string xml =
      !freightSheetXml.empty()
          ? freightSheetXml
          : Format("<op:freightsheet bofreightsheetid=\"%s\" xmlns:op=\"quarnel-optimization-1.0\"><op:freightbrackets>"
                   "<op:freightbracket bofreightsheetbracketid=\"%s\" modified=\"true\" minimum=\"0\" />"
                   "</op:freightbrackets></op:freightsheet>",
                   {NewGuidString(), NewGuidString()});
  FSheet = LoadXML(xml);
  EnsureSheetSelection(FSheet);
  // MapCell looks for op:cell elements, so the map has to be unpacked before the grid is used.
  UnpackFreightSheetMap(FSheet);
  FModel = model;
  // Emptied first, so that loading without a model leaves no rows of an earlier one.
  FItemGroups.clear();
  if (FModel) {
    EnsureSheetSelection(FModel);
    // Takes groups at any depth. An undeleted group inside a deleted one is still listed, as only
    // its own mark is tested.
    FItemGroups = FModel.SelectNodes("op:itemgroups//op:itemgroup[not(@deleted)]").Nodes();
  }
  Options.Name = FSheet.GetAttribute("name");
  Options.Volume = FSheet.GetAttribute("freightunittypeid") == "1";
  Options.PricedPer = static_cast<double>(XmlStrToFloatDef(FSheet.GetAttribute("pricedper"), 1));
  // An absent maximum stays unset, which ValidateOptions rejects; text that is no number becomes 0
  // and counts as set.
  Options.MaximumUnits.reset();
  if (!FSheet.GetAttribute("maximumunits").empty())
    Options.MaximumUnits = static_cast<double>(XmlStrToFloatDef(FSheet.GetAttribute("maximumunits"), 0));
  FBrackets = FSheet.SelectNodes("op:freightbrackets/op:freightbracket[not(@deleted)]").Nodes();
  Sort();
  Modified = false;
}

// Stops at the first failure and sets focus before throwing, so the caller can read it in its
// handler; on success focus is left as it was.
void TBidOptimizationFreightSheetProperties::ValidateOptions(std::string& focus) const {
  if (Options.Name.empty()) {
    focus = "EditName";
    throw EQuarnelError(SheetText(SErrorNoFreightSheetName));
  }
  if (!Options.MaximumUnits) {
    focus = "EditMaximumUnits";
    throw EQuarnelError(SheetText(SErrorNoMaximumUnits));
  }
}

// Must follow each change of the list or of a minimum, because rows are handed out as positions in
// it.
void TBidOptimizationFreightSheetProperties::Sort() {
  std::stable_sort(FBrackets.begin(), FBrackets.end(), [](const TXMLNode& a, const TXMLNode& b) {
    if (BracketHasMinimum(a) != BracketHasMinimum(b)) return BracketHasMinimum(a);
    if (!BracketHasMinimum(a)) return false;
    // Minimums less than one unit apart count as equal.
    return std::trunc(BracketMinimum(a) - BracketMinimum(b)) < 0;
  });
}

std::string TBidOptimizationFreightSheetProperties::BracketCaption(int row) const {
  return FreightBracketCaption(FBrackets.at(static_cast<size_t>(row)));
}

// Asks the tree for an undeleted bracket without a minimum, so there is at most one full load and
// a deleted one does not block a new one.
bool TBidOptimizationFreightSheetProperties::CanAddFullLoad() const {
  return !FSheet.SelectSingleNode("op:freightbrackets/op:freightbracket[(not(@minimum)) and (not(@deleted))]");
}

// CanDelete also does the range check here, and refuses the bracket from 0; the full-load bracket
// has no minimum to edit.
bool TBidOptimizationFreightSheetProperties::CanEdit(const std::vector<int>& selected) const {
  if (selected.size() != 1 || !CanDelete(selected)) return false;
  return BracketHasMinimum(FBrackets.at(static_cast<size_t>(selected.front())));
}

// All or nothing: one row out of range or one protected bracket refuses the whole selection.
bool TBidOptimizationFreightSheetProperties::CanDelete(const std::vector<int>& selected) const {
  if (selected.empty()) return false;
  for (const int row : selected) {
    if (row < 0 || row >= static_cast<int>(FBrackets.size())) return false;
    const TXMLNode& bracket = FBrackets[static_cast<size_t>(row)];
    // The bracket from 0 units stays.
    if (BracketHasMinimum(bracket) && BracketMinimum(bracket) == 0) return false;
  }
  return true;
}

std::optional<double> TBidOptimizationFreightSheetProperties::ReadBracketValue(const std::string& text) {
  // The default of -1 sends unreadable text down the same path as a negative number. NaN is not
  // below 0, hence the separate test for finite values.
  const double value = static_cast<double>(TextToFloatDef(Trim(text), -1));
  if (value < 0 || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Compares exactly, so 10 and 10.5 are different. Pass the bracket being edited as except, or its
// own value counts as a clash; a null node compares with the whole list. AddPartialLoad and
// EditBracket do not ask this themselves.
bool TBidOptimizationFreightSheetProperties::IsDuplicate(double minimum, const TXMLNode& except) const {
  for (const TXMLNode& bracket : FBrackets)
    if (!(except && bracket == except) && BracketHasMinimum(bracket) && BracketMinimum(bracket) == minimum) return true;
  return false;
}

TXMLNode TBidOptimizationFreightSheetProperties::BracketsElement() {
  TXMLNode brackets = FSheet.SelectSingleNode(op::FreightBrackets);
  if (!brackets) brackets = AppendElement(FSheet, op::FreightBrackets);
  return brackets;
}

int TBidOptimizationFreightSheetProperties::AddPartialLoad(double minimum) {
  const TXMLNode bracket = AppendElement(BracketsElement(), op::FreightBracket);
  bracket.SetAttribute("bofreightsheetbracketid", NewGuidString());
  bracket.SetAttribute("minimum", FloatToXmlStr(minimum));
  bracket.SetAttribute("modified", "true");
  FBrackets.push_back(bracket);
  Sort();
  Modified = true;
  // The row is known only after sorting, so the node itself is looked up.
  return static_cast<int>(std::find(FBrackets.begin(), FBrackets.end(), bracket) - FBrackets.begin());
}

// The id stays, so links in the map follow the bracket even when sorting moves it to another
// column.
void TBidOptimizationFreightSheetProperties::EditBracket(int row, double minimum) {
  const TXMLNode bracket = FBrackets.at(static_cast<size_t>(row));
  bracket.SetAttribute("minimum", FloatToXmlStr(minimum));
  bracket.SetAttribute("modified", "true");
  Sort();
  Modified = true;
}

// Leaving out the minimum is what makes this the full load. Ask CanAddFullLoad before, as nothing
// is checked here.
void TBidOptimizationFreightSheetProperties::AddFullLoad() {
  const TXMLNode bracket = AppendElement(BracketsElement(), op::FreightBracket);
  bracket.SetAttribute("bofreightsheetbracketid", NewGuidString());
  bracket.SetAttribute("modified", "true");
  FBrackets.push_back(bracket);
  Sort();
  Modified = true;
}

void TBidOptimizationFreightSheetProperties::DeleteBrackets(const std::vector<int>& rows) {
  // Nodes are collected before the list is touched: erasing row 1 would turn the old row 3 into
  // row 2.
  std::vector<TXMLNode> gone;
  for (const int row : rows)
    if (row >= 0 && row < static_cast<int>(FBrackets.size())) gone.push_back(FBrackets[static_cast<size_t>(row)]);
  for (const TXMLNode& bracket : gone) {
    // The element is only marked and stays in the sheet's XML; the queries for undeleted brackets
    // pass over it.
    bracket.SetAttribute("deleted", "true");
    std::erase(FBrackets, bracket);
  }
  Sort();
  Modified = true;
}

std::string TBidOptimizationFreightSheetProperties::ItemGroupHeader(int row) const {
  return ItemGroupCaption(FItemGroups.at(static_cast<size_t>(row)));
}

TXMLNode TBidOptimizationFreightSheetProperties::MapCell(int row, int column) const {
  const TXMLNode& group = FItemGroups.at(static_cast<size_t>(row));
  const TXMLNode& bracket = FBrackets.at(static_cast<size_t>(column));
  // The pair of ids is the key of a cell; a null node means that the pair has no link.
  return FSheet.SelectSingleNode(
      "op:excelmap/op:cell[(@boitemgroupid = " + XPathStringLiteral(group.GetAttribute("boitemgroupid")) +
      ") and (@bofreightsheetbracketid = " + XPathStringLiteral(bracket.GetAttribute("bofreightsheetbracketid")) + ")]");
}

std::string TBidOptimizationFreightSheetProperties::MapCellText(int row, int column) const {
  const TXMLNode cell = MapCell(row, column);
  if (!cell) return {};
  return Format("=%s!%s", {cell.GetAttribute("worksheet"), cell.GetAttribute("cell")});
}

void TBidOptimizationFreightSheetProperties::LinkCells(const TCellRect& target, int sourceColumn, int sourceRow,
                                                        int sourceWidth, int sourceHeight, const std::string& worksheet) {
  // The target is cut to the source size: columns 1 to 4 with a source 2 wide become 1 to 2, and a
  // larger source loses its surplus.
  TCellRect cut = target;
  cut.Bottom = std::min(cut.Bottom, cut.Top + sourceHeight - 1);
  cut.Right = std::min(cut.Right, cut.Left + sourceWidth - 1);
  for (int row = cut.Top; row <= cut.Bottom; ++row) {
    for (int column = cut.Left; column <= cut.Right; ++column) {
      // Positions outside the grid are skipped but still counted in the offset: with Top at -1,
      // row 0 is linked to sourceRow + 1.
      if (row < 0 || column < 0 || row >= static_cast<int>(FItemGroups.size()) ||
          column >= static_cast<int>(FBrackets.size()))
        continue;
      TXMLNode cell = MapCell(row, column);
      // An existing cell is overwritten, which keeps one cell for each pair of ids.
      if (!cell) {
        TXMLNode map = FSheet.SelectSingleNode(op::ExcelMap);
        if (!map) map = AppendElement(FSheet, op::ExcelMap);
        cell = AppendElement(map, "op:cell");
        CopyAttribute(FItemGroups[static_cast<size_t>(row)], "boitemgroupid", cell);
        CopyAttribute(FBrackets[static_cast<size_t>(column)], "bofreightsheetbracketid", cell);
      }
      cell.SetAttribute("worksheet", Trim(worksheet));
      cell.SetAttribute("cell", MakeCellReference(sourceColumn + (column - cut.Left), sourceRow + (row - cut.Top)));
    }
  }
  Modified = true;
}

// Unlike brackets, cells are taken out of the tree and leave no deleted mark.
void TBidOptimizationFreightSheetProperties::RemoveLinks(const TCellRect& target) {
  for (int row = target.Top; row <= target.Bottom; ++row)
    for (int column = target.Left; column <= target.Right; ++column)
      if (row >= 0 && column >= 0 && row < static_cast<int>(FItemGroups.size()) &&
          column < static_cast<int>(FBrackets.size()))
        if (const TXMLNode cell = MapCell(row, column)) DetachNode(cell);
  Modified = true;
}

std::string TBidOptimizationFreightSheetProperties::GetFreightSheetXml() const {
  // Works on a parsed copy, so that FSheet keeps its unpacked map and can be edited further.
  // Options are not checked here; that is up to ValidateOptions.
  const TXMLNode copy = LoadXML(FSheet.Xml());
  EnsureSheetSelection(copy);
  SetAttribute(copy, "name", Options.Name);
  copy.SetAttribute("freightunittypeid", Options.Volume ? "1" : "0");
  copy.SetAttribute("pricedper", FloatToXmlStr(Options.PricedPer));
  SetAttribute(copy, "maximumunits", Options.MaximumUnits ? FloatToXmlStr(*Options.MaximumUnits) : std::string());
  PackFreightSheetMap(copy);
  return copy.Xml();
}
