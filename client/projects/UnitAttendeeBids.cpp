/*
 * Turns amounts typed into a three-column grid into bid elements of a project document, and those
 * elements back into cell text. LoadEvent parses the document and collects the attendees;
 * ShowAttendee builds FRows, whose rows hold nodes of that same document, so an edit changes
 * FEvent in place. One cell is current (FCol, FRow), and SelectCell is where its text is stored or
 * its bid cleared. Call Finish before GetEventXML, or the value still being typed is left out of
 * the result.
 */
#include "client/projects/UnitAttendeeBids.h"

#include <cctype>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"

namespace {

constexpr int ItemBidLotType = 2;
constexpr int LumoraLotType = 4;

int LotTypeOf(const TXMLNode& lot) { return StrToIntDef(GetAttribute(lot, "lottypeid"), 0); }
bool IsItemBidLot(const TXMLNode& lot) { return LotTypeOf(lot) == ItemBidLotType; }
bool IsPackageLot(const TXMLNode& lot) { return GetAttribute(lot, "package") == "true"; }

// Gives an empty node when either argument is empty or the item has no bid yet, and creates
// nothing. The display code depends on that; GetOrCreateItemBid is the one that adds.
TXMLNode FindItemBid(const TXMLNode& bid, const TXMLNode& item) {
  if (!bid || !item) return {};
  return SelectNode(bid, "qn:itembid[@internalitemid = " + XPathStringLiteral(GetAttribute(item, "internalitemid")) +
                             "]");
}

TXMLNode GetOrCreateItemBid(const TXMLNode& bid, const TXMLNode& item) {
  if (!bid) return {};
  TXMLNode itemBid = FindItemBid(bid, item);
  if (itemBid) return itemBid;
  itemBid = AppendElement(bid, "qn:itembid");
  // NewBid sets no bidid, so for a bid made here the copied value is empty.
  SetAttribute(itemBid, "bidid", GetAttribute(bid, "bidid"));
  SetAttribute(itemBid, "internalitemid", GetAttribute(item, "internalitemid"));
  return itemBid;
}

// The amount the bidder entered in wire form: the Wexel amount, else the bid amount.
bool EnteredWireAmount(const TXMLNode& bid, Extended& amount) {
  // The Wexel amount wins because CommitCellValue fills it only when the typed amount differs from
  // the one in bidamount. With wexelamount 100 and bidamount 90 the result is 100, the typed value
  // in wire form.
  std::string text = GetAttribute(bid, "wexelamount");
  if (text.empty()) text = GetAttribute(bid, "bidamount");
  return !text.empty() && TryStrToFloatDot(text, amount);
}

// Plain decimal text in the user's number format.
std::string PlainAmountText(const TXMLNode& lot, Extended x) { return FloatToStr(RoundToNodeDigits(lot, x)); }

}  // namespace

TAttendeeBids::TAttendeeBids(TClock nowUTC) : FNowUTC(std::move(nowUTC)) {
  if (!FNowUTC) FNowUTC = [] { return NowUTC(); };
  // The placeholder row keeps FRows.front() valid before anything is loaded; FillGrid keeps the
  // same rule.
  FRows.resize(1);
}

std::string TAttendeeBids::Translate(const char* literal) const {
  return ::Translate(AttendeeBidsTextNamespace, literal);
}

void TAttendeeBids::LoadEvent(const std::string& eventXml) {
  FEvent = eventXml.empty() ? TXMLNode() : LoadXML(eventXml);
  if (FEvent) EnsureQnSelection(FEvent);
  FAttendees.clear();
  if (FEvent)
    for (const TXMLNode& attendee : SelectBiddingAttendees(FEvent, false, false, true))
      FAttendees.push_back({attendee, GetAttribute(attendee, "companyname"), UserHasPermission(attendee, 1205)});
  // ShowAttendee and not ChooseAttendee, because a commit here would store text that was typed for
  // the previous document.
  ShowAttendee(-1);
}

std::string TAttendeeBids::GetEventXML() const { return FEvent ? FEvent.Xml() : std::string(); }

bool TAttendeeBids::IsSealedBid() const {
  const std::string type = GetAttribute(FEvent, "eventtype");
  return type == "1" || type == "3";
}

std::string TAttendeeBids::Caption() const {
  return Translate(IsSealedBid() ? SSealedBidCaption : SPreliminaryBidCaption);
}

std::string TAttendeeBids::Description() const {
  return Translate(IsSealedBid() ? SSealedBidDescription : SPreliminaryBidDescription);
}

int TAttendeeBids::HelpContext() const { return IsSealedBid() ? SealedBidsHelpContext : PreliminaryBidsHelpContext; }

TXMLNode TAttendeeBids::Attendee() const {
  if (FAttendeeIndex < 0 || FAttendeeIndex >= static_cast<int>(FAttendees.size())) return {};
  return FAttendees[FAttendeeIndex].Node;
}

// ---- Rows -------------------------------------------------------------------------------------

const TAttendeeBidRow* TAttendeeBids::RowAt(int row) const {
  // Row 0 is the header, so grid row n is FRows[n - 1]. Row 0, negative rows and rows past the end
  // give null.
  if (row < 1 || row > static_cast<int>(FRows.size())) return nullptr;
  return &FRows[row - 1];
}

TAttendeeBidRow* TAttendeeBids::CurrentRow() { return const_cast<TAttendeeBidRow*>(RowAt(FRow)); }

std::string TAttendeeBids::CellText(int col, int row) const {
  if (row == 0) {
    const char* const headers[] = {SGridCellName, SGridCellStartPrice, SGridCellBidAmount};
    return col >= 0 && col < 3 ? Translate(headers[col]) : std::string();
  }
  const TAttendeeBidRow* r = RowAt(row);
  if (!r) return {};
  switch (col) {
    case AttendeeBidsNameCol: return r->Name;
    case AttendeeBidsStartPriceCol: return r->StartPrice;
    case AttendeeBidsBidCol: return r->Bid;
    default: return {};
  }
}

void TAttendeeBids::ChooseAttendee(int index) {
  CommitCurrentCell();
  // The check has to follow the commit, since storing the last typed amount can complete a bid or
  // leave it partial.
  CheckItemBidsComplete();
  ShowAttendee(index);
}

// An index outside FAttendees means no attendee: GetCurrentBid then finds nothing and the grid
// keeps only its placeholder row. FEditing stays off until the cells are filled, and comes on only
// if row 1 has a lot.
void TAttendeeBids::ShowAttendee(int index) {
  FEditing = false;
  FAttendeeIndex = index >= 0 && index < static_cast<int>(FAttendees.size()) ? index : -1;
  FAttendeeID = GetAttribute(Attendee(), "eventattendeeid");
  FillGrid();
  FillBidCells();
  FCol = AttendeeBidsBidCol;
  FRow = 1;
  FEditStartText = FRows.front().Bid;
  if (Attendee() && FRows.front().Lot) {
    FEditing = true;
    // Sets FEditStartText to the text of row 1, so the commit that follows takes a filled cell as
    // untouched and stores nothing.
    PrepareCellForEdit(FRow);
    CommitCurrentCell();
  }
}

void TAttendeeBids::FillGrid() {
  FUpdating = true;
  // The first lot reuses this row and later ones are appended, so FRows has a row even when no lot
  // qualifies.
  FRows.assign(1, TAttendeeBidRow{});
  const TXMLNode attendee = Attendee();
  bool first = true;
  if (FEvent && attendee)
    for (const TXMLNode& lot : FEvent.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot")) {
      // Lumora lots are never entered here.
      if (LotTypeOf(lot) == LumoraLotType) continue;
      if (NodeExists(attendee, "qn:exclude[@internallotid = " +
                                   XPathStringLiteral(GetAttribute(lot, "internallotid")) + "]"))
        continue;
      if (!first) FRows.emplace_back();
      first = false;
      // Item prices are converted and formatted by the settings of the lot, which is why the
      // lambda captures it. A missing or unreadable price gives an empty cell, not zero.
      const auto startPrice = [&lot](const TXMLNode& node) {
        const std::string text = GetAttribute(node, "startprice");
        Extended value = 0;
        if (text.empty() || !TryStrToFloatDot(text, value)) return std::string();
        return FormatNodeCurrencyAmount(lot, false, ConvertByNodeExchangeRate(lot, true, value));
      };
      TAttendeeBidRow& lotRow = FRows.back();
      lotRow.Lot = lot;
      lotRow.Name = Format("%s %s: %s", {Translate(SLotCaptionLot), GetAttribute(lot, "lotid"), GetAttribute(lot, "name")});
      lotRow.StartPrice = startPrice(lot);
      // Item rows come directly after their lot row; FindLotRow relies on this order.
      if (!IsItemBidLot(lot)) continue;
      for (const TXMLNode& item : lot.SelectNodes("qn:items/qn:item")) {
        TAttendeeBidRow itemRow;
        itemRow.Lot = lot;
        itemRow.Item = item;
        itemRow.Name = Format("     %s %s: %s",
                              {Translate(SItemCaptionItem), GetAttribute(item, "itemid"), GetAttribute(item, "name")});
        itemRow.StartPrice = startPrice(item);
        FRows.push_back(std::move(itemRow));
      }
    }
  FUpdating = false;
}

TXMLNode TAttendeeBids::RowBid(int row) const {
  const TAttendeeBidRow* r = RowAt(row);
  if (!r || !r->Lot) return {};
  const TXMLNode bid = GetCurrentBid(r->Lot);
  // Looking only: an item bid is made when a value is typed, so that showing a partial bid
  // never completes it with empty item bids.
  return r->Item ? FindItemBid(bid, r->Item) : bid;
}

void TAttendeeBids::FillBidCells() {
  for (int row = 1; row < RowCount(); ++row) {
    TAttendeeBidRow& r = FRows[row - 1];
    r.Bid.clear();
    if (!r.Lot) continue;
    const TXMLNode bid = RowBid(row);
    if (row > 1) {
      ShowBidInCell(row, bid);
      continue;
    }
    // The selected cell shows the value it is edited as (a package bid's percentage).
    r.Bid = EditValueText(r.Lot, bid);
  }
}

void TAttendeeBids::ShowBidInCell(int row, const TXMLNode& bid) {
  TAttendeeBidRow* r = const_cast<TAttendeeBidRow*>(RowAt(row));
  if (!r) return;
  r->Bid.clear();
  if (!r->Lot || !bid) return;
  const TXMLNode& lot = r->Lot;
  if (IsPackageLot(lot)) {
    // A percentage: as typed, never scaled by the exchange rate.
    Extended discount = 0;
    if (TryStrToFloatDot(GetAttribute(bid, "biddiscount"), discount)) r->Bid = PlainAmountText(lot, discount) + "%";
    return;
  }
  Extended amount = 0;
  // With formulas on, the total of a lot bid is computed by the transformer instead of read from
  // the entered amount. Item bids have another element name and go to EnteredWireAmount below.
  if (bid.BaseName() == "bid" && GetAttribute(FEvent, "wexelformulasenabled") == "1") {
    // A partial ItemBid lot bid has no total to convert.
    if (!bid.HasAttribute("bidamount")) return;
    TWexelFormulaTransformer transformer(true);
    amount = transformer.ItemAmountForView(FEvent, lot, false, StrToIntDef(GetAttribute(bid, "eventattendeeid"), 0),
                                           {}, bid);
  } else if (!EnteredWireAmount(bid, amount)) {
    return;
  }
  r->Bid = FormatNodeCurrencyAmount(lot, false, ConvertByNodeExchangeRate(lot, true, amount));
}

// Gives the bare number a cell holds while it is current, because SelectCell parses it with
// TryStrToFloat and a percent sign would fail there. With an exchange rate of 2, a wire amount of
// 100 becomes 200; a package discount of 10 stays 10.
std::string TAttendeeBids::EditValueText(const TXMLNode& lot, const TXMLNode& bid) const {
  if (!bid) return {};
  Extended value = 0;
  if (IsPackageLot(lot)) {
    if (!TryStrToFloatDot(GetAttribute(bid, "biddiscount"), value)) return {};
    return PlainAmountText(lot, value);
  }
  if (!EnteredWireAmount(bid, value)) return {};
  return PlainAmountText(lot, ConvertByNodeExchangeRate(lot, true, value));
}

void TAttendeeBids::PrepareCellForEdit(int row) {
  TAttendeeBidRow* r = const_cast<TAttendeeBidRow*>(RowAt(row));
  // The lot row of an ItemBid lot keeps its formatted total, as SelectCell does not parse it.
  if (r && r->Lot && !r->Bid.empty() && !(IsItemBidLot(r->Lot) && !r->Item)) {
    const std::string text = EditValueText(r->Lot, RowBid(row));
    if (!text.empty()) r->Bid = text;
  }
  FEditStartText = r ? r->Bid : std::string();
}

// ---- Editing ----------------------------------------------------------------------------------

bool TAttendeeBids::IsCellEditable(int col, int row) const {
  // Only the bid column takes values; the name and start price are read-only.
  if (col != AttendeeBidsBidCol) return false;
  const TAttendeeBidRow* r = RowAt(row);
  if (!r || !r->Lot) return false;
  // The row of an ItemBid lot is closed because its total follows from the item rows.
  return r->Item || !IsItemBidLot(r->Lot);
}

// Adds the package rule: the attendee must hold an undeleted bid on each lot listed under
// qn:metalots. A package of lots A and B with a bid on A alone stays closed; one that lists no
// lots is open.
bool TAttendeeBids::CanEditCell(int col, int row) const {
  if (col != AttendeeBidsBidCol) return false;
  const TAttendeeBidRow* r = RowAt(row);
  if (!r || !r->Lot) return false;
  if (!IsPackageLot(r->Lot)) return true;
  const std::string attendee = XPathStringLiteral(FAttendeeID);
  for (const TXMLNode& meta : r->Lot.SelectNodes("qn:metalots/qn:metalot"))
    if (!NodeExists(FEvent, "qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = " +
                                XPathStringLiteral(GetAttribute(meta, "internallotid")) +
                                "]/qn:bidhistory/qn:bid[(@eventattendeeid = " + attendee + ") and (not(@deleted))]"))
      return false;
  return true;
}

bool TAttendeeBids::CellEditable() const {
  return FEditing && IsCellEditable(FCol, FRow) && CanEditCell(FCol, FRow);
}

bool TAttendeeBids::AcceptsKey(char key) const {
  if (!CellEditable()) return false;
  // The cast is needed because isdigit is undefined for negative values, which a plain char can
  // hold for non-ASCII input.
  return key == '\b' || key == '-' || std::isdigit(static_cast<unsigned char>(key)) ||
         key == FormatSettings().DecimalSeparator;
}

void TAttendeeBids::SetEditText(int col, int row, const std::string& text) {
  if (col != FCol || row != FRow || !CellEditable()) return;
  if (TAttendeeBidRow* r = CurrentRow()) r->Bid = text;
}

// Selecting the current cell again runs the whole store-or-clear path and then puts the cell back
// into its edit form.
void TAttendeeBids::CommitCurrentCell() { SelectCell(FCol, FRow); }

void TAttendeeBids::SelectCell(int col, int row) {
  if (FUpdating) return;
  TAttendeeBidRow* r = CurrentRow();
  if (r && r->Lot && FCol == AttendeeBidsBidCol) {
    if (IsItemBidLot(r->Lot) && !r->Item) {
      ShowBidInCell(FRow, GetCurrentBid(r->Lot));
    } else if (!r->Bid.empty()) {
      Extended x = 0;
      if (!TryStrToFloat(r->Bid, x)) throw EAttendeeBidsError(Translate(SErrorNonNumeric));
      CommitCellValue(x);
    } else if (FEditing) {
      // Empty text asks for the bid to be removed, but only while editing is on.
      ClearCellBid();
    }
  }
  FCol = col;
  // The header row and rows past the end lead to row 1.
  FRow = RowAt(row) ? row : 1;
  // The name and start price cells are only looked at.
  if (FCol == AttendeeBidsBidCol)
    PrepareCellForEdit(FRow);
  else
    FEditStartText.clear();
}

std::string TAttendeeBids::NewBidDateTime(const TXMLNode& lot) const {
  // An unpublished preliminary bid is dated now, but not later than the due time: if that passed
  // two hours ago, the due time itself is used. Other bids get the start time of the lot group,
  // which GetCurrentBid requires of a published bid.
  if (GetAttribute(FEvent, "havebidspublished") != "1" && !IsSealedBid()) {
    const TDateTime now = FNowUTC();
    const std::string due = GetAttribute(FEvent, "preliminarybidduedate");
    const TDateTime dueTime = due.empty() ? 0 : ISOToDateTime(due);
    return dueTime != 0 && dueTime < now ? due : DateTimeToISO(now);
  }
  return GetAttribute(lot.ParentNode(), "starttime");
}

// Sets the attributes GetCurrentBid searches by, so the new bid is found again. No bidid is set,
// and DeleteBid takes its absence to mean that the bid can be removed outright.
TXMLNode TAttendeeBids::NewBid(const TXMLNode& lot) const {
  const TXMLNode history = SelectOrCreateNode(lot, "qn:bidhistory", lot.NamespaceURI());
  const TXMLNode bid = AppendElement(history, "qn:bid");
  SetAttribute(bid, "internallotid", GetAttribute(lot, "internallotid"));
  SetAttribute(bid, "eventattendeeid", FAttendeeID);
  // The current bid is looked up by this flag: a project without one counts as unpublished.
  SetAttribute(bid, "ispublished", GetAttribute(FEvent, "havebidspublished") == "1" ? "1" : "0");
  SetAttribute(bid, "biddatetime", NewBidDateTime(lot));
  SetAttribute(bid, "bidguid", NewGuidString());
  return bid;
}

void TAttendeeBids::CommitCellValue(Extended x) {
  TAttendeeBidRow* r = CurrentRow();
  const TXMLNode lot = r->Lot;
  const TXMLNode item = r->Item;
  const int row = FRow;
  // Unchanged text only gets its display format back, so passing through a cell neither creates a
  // bid nor marks one as modified.
  if (r->Bid == FEditStartText) {
    ShowBidInCell(row, RowBid(row));
    return;
  }
  TXMLNode bid = GetCurrentBid(lot);
  if (!bid) bid = NewBid(lot);
  TXMLNode target = item ? GetOrCreateItemBid(bid, item) : bid;

  x = RoundToNodeDigits(lot, x);
  SetAttribute(target, "wexelamount", FloatToXmlStr(x));
  // The amounts are completed while the value is still as typed, before the exchange rate is
  // divided out. ReplaceNode yields another bid node, so the item bid must be looked up again.
  bid = ReplaceNode(bid, CompleteBidAmounts(bid, FEvent, StrToIntDef(FAttendeeID, 0)));
  target = item ? FindItemBid(bid, item) : bid;
  const std::string c = GetAttribute(target, "bidamount");
  const Extended cValue = c.empty() ? x : XmlStrToFloat(c);
  // With a rate of 2 and 200 typed: if the completed bidamount is also 200, bidamount becomes 100
  // and wexelamount is emptied. If it is 180, bidamount becomes 90 and wexelamount 100, so
  // EnteredWireAmount still leads back to the typed 200.
  SetAttribute(target, "bidamount", FloatToXmlStr(DivideByNodeExchangeRate(lot, cValue)));
  // Compared as stored text, so a difference too small to be written does not count.
  SetAttribute(target, "wexelamount",
               FloatToXmlStr(cValue) != FloatToXmlStr(x) ? FloatToXmlStr(DivideByNodeExchangeRate(lot, x))
                                                         : std::string());
  if (item) {
    // The lot total follows the new item amount. RecomputeLotBid can replace the bid node, hence
    // its reference parameter and the second lookup of the item bid.
    RecomputeLotBid(lot, bid);
    target = FindItemBid(bid, item);
    ShowBidInCell(FindLotRow(row), bid);
  }
  // A percentage: stored as typed.
  if (IsPackageLot(lot)) SetAttribute(bid, "biddiscount", FloatToXmlStr(x));
  SetAttribute(bid, "modified", "true");
  SetAttribute(bid, "isautopreliminary", "0");
  SetAttribute(bid, "ispreliminary", "1");
  ShowBidInCell(row, target);
}

// For an item row the item bid is removed and the lot recomputed. With two item bids, clearing one
// leaves the lot bid in place, marked modified; clearing the second deletes the lot bid as well.
void TAttendeeBids::ClearCellBid() {
  TAttendeeBidRow* r = CurrentRow();
  const TXMLNode lot = r->Lot;
  TXMLNode bid = GetCurrentBid(lot);
  if (!bid) return;
  if (r->Item) {
    const TXMLNode itemBid = FindItemBid(bid, r->Item);
    if (itemBid) bid.RemoveChild(itemBid);
    RecomputeLotBid(lot, bid);
    ShowBidInCell(FindLotRow(FRow), bid);
    if (NodeExists(bid, "qn:itembid[not(@deleted)]")) {
      SetAttribute(bid, "modified", "true");
      return;
    }
    ShowBidInCell(FindLotRow(FRow), TXMLNode());
  }
  DeleteBid(bid);
}

void TAttendeeBids::DeleteBid(const TXMLNode& bid) {
  // A bid the service knows is flagged for deletion; one made here is simply dropped.
  if (!GetAttribute(bid, "bidid").empty())
    SetAttribute(bid, "deleted", "true");
  else
    bid.ParentNode().RemoveChild(bid);
}

void TAttendeeBids::RecomputeLotBid(const TXMLNode& lot, TXMLNode& bid) {
  if (GetAttribute(FEvent, "wexelformulasenabled") != "1") {
    SumItemBidsIntoLotBid(lot, bid);
    return;
  }
  // The formulas need every item's amount; a partial bid keeps no total.
  if (bid.SelectNodes("qn:itembid").Count() != lot.SelectNodes("qn:items/qn:item").Count()) {
    SetAttribute(bid, "bidamount", "");
    SetAttribute(bid, "wexelamount", "");
    return;
  }
  bid = ReplaceNode(bid, CompleteBidAmounts(bid, FEvent, StrToIntDef(GetAttribute(bid, "eventattendeeid"), 0)));
}

// Walks up from an item row to its lot row; a lot row gives itself. The row must exist, as the
// result of RowAt is not tested.
int TAttendeeBids::FindLotRow(int row) const {
  for (int r = row; r >= 1; --r)
    if (!RowAt(r)->Item) return r;
  return 1;
}

void TAttendeeBids::CheckItemBidsComplete() const {
  if (!FEvent || FAttendeeID.empty()) return;
  // Searches the bids of all lots in the event, so a partial bid on a lot without a grid row is
  // reported too.
  if (NodeExists(FEvent, "qn:lotgroups/qn:lotgroup/qn:lot/qn:bidhistory/qn:bid[(@eventattendeeid = " +
                             XPathStringLiteral(FAttendeeID) + ") and (not(@bidamount)) and (not(@deleted))]"))
    throw EAttendeeBidsError(Translate(SErrorInvalidItemBids));
}

void TAttendeeBids::Finish() {
  CommitCurrentCell();
  CheckItemBidsComplete();
}

// A published bid counts only if its time equals the start time of the lot group, three levels
// above it. Failing that, an event without published bids uses the latest unpublished one; of two
// with equal times the first in the document wins.
TXMLNode TAttendeeBids::GetCurrentBid(const TXMLNode& lot) const {
  if (!lot || FAttendeeID.empty()) return {};
  const std::string attendee = XPathStringLiteral(FAttendeeID);
  TXMLNode bid = SelectNode(lot, "qn:bidhistory/qn:bid[(@eventattendeeid = " + attendee +
                                     ") and (@ispublished = 1) and (@biddatetime = ../../../@starttime) and "
                                     "(not(@deleted))]");
  if (bid || GetAttribute(FEvent, "havebidspublished") == "1") return bid;
  std::string latest;
  for (const TXMLNode& candidate : lot.SelectNodes("qn:bidhistory/qn:bid[(@eventattendeeid = " + attendee +
                                                   ") and (@ispublished = 0) and (not(@deleted))]")) {
    const std::string when = GetAttribute(candidate, "biddatetime");
    // The first candidate is taken before latest is read, so the empty string is not parsed as a
    // time.
    if (!bid || ISOToDateTime(when) > ISOToDateTime(latest)) {
      bid = candidate;
      latest = when;
    }
  }
  return bid;
}
