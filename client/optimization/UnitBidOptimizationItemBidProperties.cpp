/*
 * Edits one bidder's prices and freight rates on a private copy of the model and returns the
 * changed lists as XML. LoadModel has to run first, then LoadBids, which picks the bidder and
 * fills the grids. Typing and pasting change only the grid texts; the store methods compare those
 * texts with the copy and write just the amounts that differ. Changed prices and rates are
 * gathered in lists flagged as modified, one for bids and one for freight. Switching the mode or
 * the freight sheet, and asking for the XML, store the grid first, so an unreadable amount raises
 * at that point.
 */
#include "client/optimization/UnitBidOptimizationItemBidProperties.h"

#include <algorithm>
#include <cmath>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/optimization/UnitOptimizationModel.h"
#include "client/optimization/UnitQVBidOptimizationExcelMaps.h"
#include "client/optimization/UnitQuarnelBidOptimizationUtilities.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sheet/Workbook.h"

namespace {

constexpr const char* BidOpDeclaration = "xmlns:op='quarnel-optimization-1.0'";

std::string BidText(const char* literal) { return Translate(BidOptimizationItemBidPropertiesNamespace, literal); }

// Copies the matches into a vector, so a caller may remove nodes from the model while it loops
// over them.
std::vector<TXMLNode> BidNodes(const TXMLNode& root, const std::string& xpath) {
  std::vector<TXMLNode> nodes;
  for (const TXMLNode& node : root.SelectNodes(xpath)) nodes.push_back(node);
  return nodes;
}

// Two amounts in the model's form: both empty, or both the same number.
bool SameAmount(const std::string& a, const std::string& b) {
  // An empty amount means no price and differs from zero: "" against "0" is a change, "" against
  // "" is not.
  if (a.empty() || b.empty()) return a.empty() && b.empty();
  Extended x = 0, y = 0;
  // Compares as numbers, so "12.50" in the model equals "12.5" from the grid. If either side
  // cannot be read, the texts themselves decide.
  if (!TryStrToFloatDot(a, x) || !TryStrToFloatDot(b, y)) return a == b;
  return x == y;
}

// Clearing a price drops the attribute but keeps the element with its modified flag, so the
// returned XML still shows that this entry changed.
void SetAmount(const TXMLNode& element, const std::string& xmlAmount) {
  if (xmlAmount.empty()) element.RemoveAttribute("bidamount");
  else element.SetAttribute("bidamount", xmlAmount);
  element.SetAttribute("modified", "true");
}

}  // namespace

// Goes from the model's "." form to the user's number format. ReadShownBidAmount is the way back,
// so a text from here must not be written into the model directly.
std::string ShowBidAmount(const std::string& xmlAmount) {
  Extended value = 0;
  if (xmlAmount.empty() || !TryStrToFloatDot(xmlAmount, value)) return {};
  return FloatToStr(value);
}

// Blank text counts as valid and gives an empty xmlAmount, which the store methods take as "no
// price". The output is cleared first, so it is empty after a failure too; only the result tells
// the two cases apart.
bool ReadShownBidAmount(const std::string& text, std::string& xmlAmount) {
  xmlAmount.clear();
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) return true;
  double value = 0;
  // Infinity and NaN are refused as well, so they cannot get into the XML as amounts.
  if (!TryStrToFloat(trimmed, value) || !std::isfinite(value)) return false;
  xmlAmount = FloatToXmlStr(value);
  return true;
}

// ---- Loading ---------------------------------------------------------------------------------------

void TBidOptimizationItemBidProperties::LoadModel(const TXMLNode& model) {
  // Parsing the model's XML again gives a separate document, so edits here do not reach the
  // caller's model.
  FModel = LoadXML(model.Xml());
  // The queries below use the op prefix, so it has to be known to the document before the first of
  // them.
  EnsureSelectionNamespace(FModel, "op", BidOpDeclaration);
  FItems = BidNodes(FModel, "op:items/op:item");
  // The double slash also finds item groups nested inside other groups.
  FItemGroups = BidNodes(FModel, "op:itemgroups//op:itemgroup");
  FItemGroupItems = BidNodes(FModel, "op:itemgroups/op:itemgroup//op:itemgroupitem");
  FFreightSheets = BidNodes(FModel, "op:freightsheets/op:freightsheet");
  if (FItems.empty()) throw EQuarnelError(BidText(SErrorNoItems));
  if (FItemGroups.empty()) throw EQuarnelError(BidText(SErrorNoItemGroups));
  if (FItemGroupItems.empty()) throw EQuarnelError(BidText(SErrorNoItemGroupItems));
  FShowFreight = GetAttribute(FModel, "bomodeltypeid") == "1";
}

// Switches to another bidder. The attendee id is set first because the queries and both grid
// builders filter by it. Edits of the previous bidder that are still only in the grid are not
// stored here.
void TBidOptimizationItemBidProperties::LoadBids(const std::string& eventAttendeeId) {
  FAttendeeId = eventAttendeeId;
  // These handles point to the previous bidder's lists; if kept, the new bidder's changes would be
  // added to them.
  FNewBid = {};
  FNewFreightBid = {};
  const TXMLNode first =
      FModel.SelectSingleNode("op:freightbids/op:freightbid[@eventattendeeid = " + XPathStringLiteral(FAttendeeId) + "]");
  FFreightSheetId = GetAttribute(first, "bofreightsheetid");
  // If the bidder's sheet id is empty or matches no sheet of the model, the first sheet is shown.
  if (CurrentFreightSheetIndex() < 0 && !FFreightSheets.empty())
    FFreightSheetId = GetAttribute(FFreightSheets.front(), "bofreightsheetid");
  // Set directly and not through SetMode, which would first store the rows still in the grid, now
  // under the new attendee id.
  FMode = ibmItems;
  BuildGrid();
  BuildFreightGrid();
  Changed = false;
}

std::string TBidOptimizationItemBidProperties::Caption() const {
  const TXMLNode attendee =
      FModel.SelectSingleNode("op:attendees/op:attendee[@eventattendeeid = " + XPathStringLiteral(FAttendeeId) + "]");
  // An attendee who is not in the model is shown by id.
  return Format(BidText(SCaptionItemBidForm), {attendee ? GetUserDisplayName(attendee) : FAttendeeId});
}

// ---- The item grid -----------------------------------------------------------------------------------

TXMLNode TBidOptimizationItemBidProperties::BidsElement() {
  TXMLNode bids = FModel.SelectSingleNode(op::Bids);
  if (!bids) bids = AppendElementNS(FModel, op::Bids, {}, OptimizationNamespaceURI);
  return bids;
}

TXMLNode TBidOptimizationItemBidProperties::FreightBidsElement() {
  TXMLNode bids = FModel.SelectSingleNode(op::FreightBids);
  if (!bids) bids = AppendElementNS(FModel, op::FreightBids, {}, OptimizationNamespaceURI);
  return bids;
}

// Searches all op:bid elements of the bidder, so it also finds an entry that StoreGridBids has
// already moved to the new list.
TXMLNode TBidOptimizationItemBidProperties::FindBidItem(const char* keyName, const std::string& key) const {
  return FModel.SelectSingleNode("op:bids/op:bid[@eventattendeeid = " + XPathStringLiteral(FAttendeeId) +
                                 "]/op:biditem[@" + keyName + " = " + XPathStringLiteral(key) + "]");
}

// Creates the bidder's flagged op:bid on first need and returns the same one until LoadBids runs
// again. Without a changed price none is added.
TXMLNode TBidOptimizationItemBidProperties::BidderBid() {
  if (!FNewBid) {
    FNewBid = AppendElementNS(BidsElement(), op::Bid, {}, OptimizationNamespaceURI);
    FNewBid.SetAttribute("eventattendeeid", FAttendeeId);
    FNewBid.SetAttribute("modified", "true");
  }
  return FNewBid;
}

// Gives the caption of the item an override entry refers to, or an empty text if no item has that
// id.
std::string TBidOptimizationItemBidProperties::ItemOfEntry(const TXMLNode& entry) const {
  const std::string itemId = GetAttribute(entry, "boitemid");
  for (const TXMLNode& item : FItems)
    if (GetAttribute(item, "boitemid") == itemId) return ItemCaption(item);
  return {};
}

// Rebuilds the rows from the copy, one per item or one per item-group item. Amounts that were not
// stored before are lost, which is why SetMode stores first.
void TBidOptimizationItemBidProperties::BuildGrid() {
  FRows.clear();
  const bool items = FMode == ibmItems;
  const char* keyName = items ? "boitemid" : "boitemgroupitemid";
  for (const TXMLNode& node : items ? FItems : FItemGroupItems) {
    TRow row;
    if (items) {
      row.Item = ItemCaption(node);
    } else {
      row.Group = ItemGroupCaption(node.ParentNode());
      row.Item = ItemOfEntry(node);
    }
    row.Key = GetAttribute(node, keyName);
    // Entries marked deleted are left out, so their cell is shown empty.
    const TXMLNode bid = FModel.SelectSingleNode("op:bids/op:bid[@eventattendeeid = " + XPathStringLiteral(FAttendeeId) +
                                                 "]/op:biditem[@" + keyName + " = " + XPathStringLiteral(row.Key) +
                                                 " and not(@deleted)]");
    row.Amount = ShowBidAmount(GetAttribute(bid, "bidamount"));
    FRows.push_back(row);
  }
}

void TBidOptimizationItemBidProperties::SetMode(int mode) {
  if (mode == FMode) return;
  // Must come before the mode changes, because StoreGridBids takes the key attribute from FMode.
  // If an amount is invalid it raises here, and the old mode and its rows stay.
  StoreGridBids();
  FMode = mode;
  BuildGrid();
}

void TBidOptimizationItemBidProperties::SetAmountText(int row, const std::string& text) {
  TRow& target = FRows.at(static_cast<size_t>(row));
  if (target.Amount != text) Changed = true;
  // Kept before the check, so the user can correct the text in the cell. Until then StoreGridBids
  // raises for it as well.
  target.Amount = text;
  std::string xml;
  if (!ReadShownBidAmount(text, xml)) throw EQuarnelError(Format(BidText(SErrorInvalidBidNumber), {text}));
}

void TBidOptimizationItemBidProperties::Paste(const std::string& clipboardText, int row) {
  std::string text = clipboardText;
  // Cells copied side by side are laid out downwards. "5", tab, "7", line break, "9", line break
  // pasted at row 2 puts 5, 7 and 9 into rows 2, 3 and 4.
  std::replace(text.begin(), text.end(), '\t', '\n');
  std::vector<std::string> lines;
  size_t start = 0;
  // The comparison includes the end of the text, so an empty clipboard still gives one empty line.
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // The line break after the last line starts no line of its own.
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  for (size_t k = 0; k < lines.size(); ++k) {
    const size_t target = static_cast<size_t>(row) + k;
    // A negative row pastes nothing, and lines beyond the last row are dropped.
    if (row < 0 || target >= FRows.size()) break;
    double value = 0;
    const std::string shown = ReadExcelMapNumber(lines[k], value) ? ShowBidAmount(FloatToXmlStr(value)) : std::string();
    if (FRows[target].Amount != shown) Changed = true;
    FRows[target].Amount = shown;
  }
}

// Compares each row with the copy and writes only real changes, so it can be called repeatedly. An
// invalid amount stops it at that row; rows above are already stored, and the next call skips them
// as unchanged.
void TBidOptimizationItemBidProperties::StoreGridBids() {
  const char* keyName = FMode == ibmItems ? "boitemid" : "boitemgroupitemid";
  for (const TRow& row : FRows) {
    std::string amount;
    if (!ReadShownBidAmount(row.Amount, amount)) throw EQuarnelError(Format(BidText(SErrorInvalidBidNumber), {row.Amount}));
    TXMLNode element = FindBidItem(keyName, row.Key);
    if (!element) {
      // No entry and no amount: nothing to record, so no empty element is created.
      if (amount.empty()) continue;
      element = AppendElementNS(BidderBid(), op::BidItem, {}, OptimizationNamespaceURI);
      element.SetAttribute(keyName, row.Key);
    } else if (SameAmount(amount, GetAttribute(element, "bidamount"))) {
      // An unchanged price keeps its id, its flag and its place in the old list.
      continue;
    }
    SetAmount(element, amount);
    // Each changed price gets a new id, also when the entry existed before.
    element.SetAttribute("bobiditemid", NewGuidString());
    // Appending an element that already has a parent moves it, so a changed entry leaves its old
    // op:bid for the flagged one.
    BidderBid().AppendChild(element);
  }
}

// ---- Import through a map ----------------------------------------------------------------------------

void TBidOptimizationItemBidProperties::ImportExcelFile(TQVBidOptimizationExcelMap& map, const std::string& fileName) {
  TExcelMapReader reader(map.GetMapData(), fileName);
  struct TRead {
    std::string Key;
    double Value;
  };
  std::vector<TRead> items, overrides;
  std::vector<TExcelMapCellProblem> problems;
  // Only collects values and problems; the grids stay untouched until both lists have been read.
  const auto readAll = [&](const std::vector<TXMLNode>& nodes, bool isItem, std::vector<TRead>& into) {
    for (const TXMLNode& node : nodes) {
      const std::string key = GetAttribute(node, isItem ? "boitemid" : "boitemgroupitemid");
      TQVBidOptimizationExcelMappedItem* mapped =
          isItem ? map.FindMappedItemByItemID(key) : map.FindMappedItemByItemGroupItemID(key);
      if (!mapped) continue;
      double value = 0;
      std::string text;
      const TExcelMapCellState state = reader.ReadCell(mapped, value, text);
      if (state == TExcelMapCellState::Number) into.push_back({key, value});
      else if (state != TExcelMapCellState::Empty && state != TExcelMapCellState::Unmapped)
        problems.push_back({mapped->GetCellReference(), state, text});
    }
  };
  readAll(FItems, true, items);
  readAll(FItemGroupItems, false, overrides);
  // Half an import would leave a bidder's bids mixed from two sources: all or nothing.
  if (!problems.empty()) throw EQuarnelError(Format(BidText(SErrorExcelCellsNotRead), {DescribeExcelMapProblems(problems)}));
  // The rows hold one mode at a time, so each set of values needs its mode shown. Leaving a mode
  // stores what was put there. If overrides were shown at the start, the last SetMode does nothing
  // and their values wait in the grid for the next store.
  const int shown = FMode;
  const auto put = [this](const std::vector<TRead>& reads) {
    for (const TRead& read : reads)
      for (TRow& row : FRows)
        if (row.Key == read.Key) row.Amount = ShowBidAmount(FloatToXmlStr(read.Value));
  };
  SetMode(ibmItems);
  put(items);
  SetMode(ibmOverrides);
  put(overrides);
  SetMode(shown);
  Changed = true;
}

// ---- Freight ---------------------------------------------------------------------------------------

std::string TBidOptimizationItemBidProperties::FreightSheetCaption(int index) const {
  const TXMLNode& sheet = FFreightSheets.at(static_cast<size_t>(index));
  return GetAttribute(sheet, "id") + ". " + GetAttribute(sheet, "name");
}

// Gives -1 for an empty or unknown id. The test for empty keeps a sheet without an id from
// matching.
int TBidOptimizationItemBidProperties::CurrentFreightSheetIndex() const {
  for (size_t i = 0; i < FFreightSheets.size(); ++i)
    if (!FFreightSheetId.empty() && GetAttribute(FFreightSheets[i], "bofreightsheetid") == FFreightSheetId)
      return static_cast<int>(i);
  return -1;
}

std::string TBidOptimizationItemBidProperties::FreightGroupCaption(int row) const {
  return ItemGroupCaption(FItemGroups.at(static_cast<size_t>(row)));
}

std::string TBidOptimizationItemBidProperties::FreightBracketHeader(int column) const {
  return FreightBracketCaption(FBrackets.at(static_cast<size_t>(column)));
}

// The reference is valid only until BuildFreightGrid fills the amounts anew.
const std::string& TBidOptimizationItemBidProperties::FreightAmount(int row, int column) const {
  return FFreightAmounts.at(static_cast<size_t>(row)).at(static_cast<size_t>(column));
}

void TBidOptimizationItemBidProperties::SetFreightAmountText(int row, int column, const std::string& text) {
  std::string& target = FFreightAmounts.at(static_cast<size_t>(row)).at(static_cast<size_t>(column));
  if (target != text) Changed = true;
  target = text;
  std::string xml;
  if (!ReadShownBidAmount(text, xml)) throw EQuarnelError(Format(BidText(SErrorInvalidFreightNumber), {text}));
}

// Filters by the current sheet too, so FFreightSheetId must be right before rates are read or
// stored.
TXMLNode TBidOptimizationItemBidProperties::FindFreightBracketBid(const std::string& groupId,
                                                                  const std::string& bracketId) const {
  return FModel.SelectSingleNode("op:freightbids/op:freightbid[@eventattendeeid = " + XPathStringLiteral(FAttendeeId) +
                                 " and @bofreightsheetid = " + XPathStringLiteral(FFreightSheetId) +
                                 "]/op:freightbracketbid[@boitemgroupid = " + XPathStringLiteral(groupId) +
                                 " and @bofreightsheetbracketid = " + XPathStringLiteral(bracketId) + "]");
}

TXMLNode TBidOptimizationItemBidProperties::BidderFreightBid() {
  // A list belongs to one sheet, so a cached one for a different sheet is replaced by a new
  // element.
  if (!FNewFreightBid || GetAttribute(FNewFreightBid, "bofreightsheetid") != FFreightSheetId) {
    FNewFreightBid = AppendElementNS(FreightBidsElement(), op::FreightBid, {}, OptimizationNamespaceURI);
    FNewFreightBid.SetAttribute("eventattendeeid", FAttendeeId);
    FNewFreightBid.SetAttribute("bofreightsheetid", FFreightSheetId);
    FNewFreightBid.SetAttribute("modified", "true");
  }
  return FNewFreightBid;
}

// Expects the amount in the model's form, with empty for no rate. Changed is set only past the two
// early returns, so storing an unedited grid does not mark the bids as changed.
void TBidOptimizationItemBidProperties::SetFreightBracketBid(const std::string& groupId, const std::string& bracketId,
                                                             const std::string& xmlAmount) {
  TXMLNode element = FindFreightBracketBid(groupId, bracketId);
  if (!element) {
    if (xmlAmount.empty()) return;
    element = AppendElementNS(BidderFreightBid(), "op:freightbracketbid", {}, OptimizationNamespaceURI);
    element.SetAttribute("boitemgroupid", groupId);
    element.SetAttribute("bofreightsheetbracketid", bracketId);
  } else if (SameAmount(xmlAmount, GetAttribute(element, "bidamount"))) {
    return;
  }
  SetAmount(element, xmlAmount);
  BidderFreightBid().AppendChild(element);
  Changed = true;
}

// Fills one row per item group and one column per bracket not marked deleted. StoreFreightBids
// finds the ids by these positions, so the amounts, FItemGroups and FBrackets must stay in step.
void TBidOptimizationItemBidProperties::BuildFreightGrid() {
  FBrackets.clear();
  FFreightAmounts.clear();
  const int index = CurrentFreightSheetIndex();
  if (index < 0) return;
  FBrackets = BidNodes(FFreightSheets[static_cast<size_t>(index)], "op:freightbrackets/op:freightbracket[not(@deleted)]");
  for (const TXMLNode& group : FItemGroups) {
    std::vector<std::string> row;
    for (const TXMLNode& bracket : FBrackets)
      row.push_back(ShowBidAmount(GetAttribute(
          FindFreightBracketBid(GetAttribute(group, "boitemgroupid"), GetAttribute(bracket, "bofreightsheetbracketid")),
          "bidamount")));
    FFreightAmounts.push_back(row);
  }
}

void TBidOptimizationItemBidProperties::StoreFreightBids() {
  // For other models the freight grid is never written to the copy.
  if (!FShowFreight) return;
  for (size_t row = 0; row < FFreightAmounts.size(); ++row)
    for (size_t column = 0; column < FBrackets.size(); ++column) {
      std::string amount;
      if (!ReadShownBidAmount(FFreightAmounts[row][column], amount))
        throw EQuarnelError(Format(BidText(SErrorInvalidFreightNumber), {FFreightAmounts[row][column]}));
      SetFreightBracketBid(GetAttribute(FItemGroups[row], "boitemgroupid"),
                           GetAttribute(FBrackets[column], "bofreightsheetbracketid"), amount);
    }
}

bool TBidOptimizationItemBidProperties::FreightSheetChangeNeedsWarning(const std::string& sheetId) {
  if (sheetId == FFreightSheetId) return false;
  // Rates still only in the grid have to be in the copy before the query runs. This means that the
  // question itself can raise for an invalid rate.
  StoreFreightBids();
  return static_cast<bool>(FModel.SelectSingleNode("op:freightbids/op:freightbid[@eventattendeeid = " +
                                                   XPathStringLiteral(FAttendeeId) + " and @bofreightsheetid != " +
                                                   XPathStringLiteral(sheetId) + "]/op:freightbracketbid"));
}

void TBidOptimizationItemBidProperties::ChangeFreightSheet(const std::string& sheetId) {
  if (sheetId == FFreightSheetId) return;
  // An unreadable rate raises here, before any list has been removed.
  StoreFreightBids();
  for (const TXMLNode& old : BidNodes(FModel, "op:freightbids/op:freightbid[@eventattendeeid = " +
                                               XPathStringLiteral(FAttendeeId) + " and @bofreightsheetid != " +
                                               XPathStringLiteral(sheetId) + "]"))
    old.ParentNode().RemoveChild(old);
  FFreightSheetId = sheetId;
  // A cached list was for the old sheet and has just been removed with it.
  FNewFreightBid = {};
  // The bidder's flagged list on the new sheet tells the service that the old sheet's rates go,
  // even when no rate is typed on the new one.
  BidderFreightBid();
  // Lists the bidder already had on the new sheet were kept by the loop above, so their rates
  // appear now.
  BuildFreightGrid();
  Changed = true;
}

TXMLNode TBidOptimizationItemBidProperties::CurrentFreightSheetMap() {
  const int index = CurrentFreightSheetIndex();
  if (index < 0) throw EQuarnelError(BidText(SErrorNoExcelMap));
  const TXMLNode sheet = FFreightSheets[static_cast<size_t>(index)];
  // The unpacked map comes first; a map element already under the sheet is used only if unpacking
  // gives none.
  TXMLNode map = UnpackFreightSheetMap(sheet);
  if (!map) map = sheet.SelectSingleNode(op::ExcelMap);
  if (!map) throw EQuarnelError(BidText(SErrorNoExcelMap));
  return map;
}

void TBidOptimizationItemBidProperties::ImportFreightExcelFile(const std::string& fileName) {
  // Fetched before the workbook is opened, so a sheet without a map raises without reading the
  // file.
  const TXMLNode map = CurrentFreightSheetMap();
  TSheetWorkbook book;
  book.LoadFromFile(fileName);
  // The import writes to the copy and the grid is rebuilt from it at the end, so typed rates have
  // to be stored first or they would be lost.
  StoreFreightBids();
  for (const TXMLNode& group : FItemGroups)
    for (const TXMLNode& bracket : FBrackets) {
      const std::string groupId = GetAttribute(group, "boitemgroupid");
      const std::string bracketId = GetAttribute(bracket, "bofreightsheetbracketid");
      const TXMLNode cell = map.SelectSingleNode("op:cell[@boitemgroupid = " + XPathStringLiteral(groupId) +
                                                 " and @bofreightsheetbracketid = " + XPathStringLiteral(bracketId) + "]");
      // A group and bracket without a mapped cell keep their rate.
      if (!cell) continue;
      const TSheetWorksheet* worksheet = nullptr;
      // The first worksheet whose name matches is used, ignoring case and outer blanks.
      for (int i = 0; i < book.SheetCount() && !worksheet; ++i)
        if (SameText(Trim(book.Sheet(i).Name()), Trim(GetAttribute(cell, "worksheet")))) worksheet = &book.Sheet(i);
      int column = 0, row = 0;
      // An unknown worksheet or a reference outside the sheet leaves the rate as it is.
      if (!worksheet || !ParseExcelCellReference(GetAttribute(cell, "cell"), column, row) || column > MaxSheetColumns ||
          row > MaxSheetRows)
        continue;
      // References count from 1 and RawText from 0: B3 is column 2, row 3 and is read at 1, 2.
      const std::string text = worksheet->RawText(column - 1, row - 1);
      double value = 0;
      // An empty cell clears the rate, while a text that is no number leaves it. This differs from
      // ImportExcelFile, where empty cells keep the amount and unreadable ones stop the import.
      if (text.empty()) SetFreightBracketBid(groupId, bracketId, {});
      else if (ReadExcelMapNumber(text, value)) SetFreightBracketBid(groupId, bracketId, FloatToXmlStr(value));
    }
  BuildFreightGrid();
}

// ---- Results -----------------------------------------------------------------------------------------

std::string TBidOptimizationItemBidProperties::GetBidsXml() {
  // Only the mode being shown needs storing, since SetMode stored the other one when it was left.
  // The result is the whole op:bids, with other bidders' entries too.
  StoreGridBids();
  return BidsElement().Xml();
}

std::string TBidOptimizationItemBidProperties::GetFreightBidsXml() {
  StoreFreightBids();
  return FreightBidsElement().Xml();
}
