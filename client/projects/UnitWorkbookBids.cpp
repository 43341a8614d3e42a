/*
 * Turns the numbers in a bidder's workbook into one qn:submitbids request.
 * BuildSubmitBidsFromWorkbook finds the attendee, loads the workbook, indexes the cell map in a
 * TBidCellMap and walks the project's lots. A lot of type "2" goes to ItemBidLotRequest, which
 * collects the item amounts and has TItemBidUtilities work out the lot bid; another lot gets one
 * qn:bid from its mapped cell. Both routes read through ReadAmount, so an amount is rounded by its
 * lot before it is written.
 */
#include "client/projects/UnitWorkbookBids.h"

#include <map>
#include <utility>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/projects/UnitItemBidUtilities.h"
#include "client/projects/UnitQuarnelExcelUtilities.h"
#include "platform/sheet/Workbook.h"

namespace {

constexpr const char* TextNamespace = "UnitQuarnelExcelUtilities";
constexpr const char* QnNamespace = "quarnel-node-2.2";

struct TBidCell {
  std::string Worksheet;
  std::string Cell;
};

// The map's entries by lot (the first entry of a lot, item or not) and by lot and item (the
// first of each pair), read once instead of one selection per lot and item.
struct TBidCellMap {
  std::map<std::string, TBidCell> ByLot;
  std::map<std::pair<std::string, std::string>, TBidCell> ByItem;

  explicit TBidCellMap(const TXMLNode& root) {
    // Without a map both indexes stay empty, every lookup misses and the request text ends up
    // empty.
    if (root.IsEmpty()) return;
    EnsureQnSelection(root);
    for (const TXMLNode& entry : root.SelectNodes("qn:excelbidcell")) {
      TBidCell cell{GetAttribute(entry, "worksheet"), GetAttribute(entry, "cell")};
      const std::string lotId = GetAttribute(entry, "internallotid");
      // emplace keeps an existing key, so document order decides: lot 5 with item 1 in B2 and item
      // 2 in B3 gives ByLot[5] = B2 and two ByItem entries. The cell is copied here and moved in
      // the next statement, so the two must not be swapped.
      ByLot.emplace(lotId, cell);
      ByItem.emplace(std::make_pair(lotId, GetAttribute(entry, "internalitemid")), std::move(cell));
    }
  }
};

// On false the caller's amount is left untouched. Item amounts are rounded by the digits of their
// lot as well, not by those of the item.
bool ReadAmount(TSheetWorkbook& workbook, const TXMLNode& lot, const TBidCell& cell, Extended& amount) {
  Extended value = 0;
  if (!GetCellFloatByReference(workbook, cell.Worksheet, cell.Cell, value)) return false;
  amount = RoundToNodeDigits(lot, value);
  return true;
}

// The request of one ItemBid lot, or a null node when none of its items holds a number.
TXMLNode ItemBidLotRequest(TSheetWorkbook& workbook, const TXMLNode& eventNode, const TXMLNode& lot,
                           const TBidCellMap& cells, const std::string& eventId, const std::string& attendeeId) {
  const std::string lotId = GetAttribute(lot, "internallotid");
  const TXMLNode bid = LoadXML("<qn:bid xmlns:qn=\"" + std::string(QnNamespace) + "\" />");
  EnsureQnSelection(bid);
  SetAttribute(bid, "internaleventid", eventId);
  SetAttribute(bid, "internallotid", lotId);
  SetAttribute(bid, "eventattendeeid", attendeeId);
  bool hasBid = false;
  std::string invalidCell;
  TXMLNode undefinedItem;
  for (const TXMLNode& item : lot.SelectNodes("qn:items/qn:item")) {
    const std::string itemId = GetAttribute(item, "internalitemid");
    const auto entry = cells.ByItem.find({lotId, itemId});
    if (entry == cells.ByItem.end()) {
      // Raising waits until the whole lot is read, because a lot without any number may have
      // unmapped items. The first unmapped item is kept for the message, while invalidCell ends up
      // naming the last unreadable cell.
      if (undefinedItem.IsEmpty()) undefinedItem = item;
      continue;
    }
    Extended amount = 0;
    if (!ReadAmount(workbook, lot, entry->second, amount)) {
      invalidCell = entry->second.Worksheet + "!" + entry->second.Cell;
      continue;
    }
    const TXMLNode itemBid = AppendElement(bid, "qn:itembid");
    SetAttribute(itemBid, "internalitemid", itemId);
    // The lot total is computed from the entered amounts, which are read in the user's number
    // format: written with "." they would be refused on a "," locale.
    SetAttribute(itemBid, "bidamount", FloatToStr(amount));
    hasBid = true;
  }
  // This test has to come before the two errors. With items A and B both blank the lot is skipped;
  // with A = 10 and B blank the error names B's cell; with A = 10 and B unmapped it names item B.
  if (!hasBid) return {};
  if (!undefinedItem.IsEmpty())
    throw EWorkbookBidError(Format(Translate(TextNamespace, SErrorUndefinedItemBidCell),
                                   {GetAttribute(lot, "lotid"), GetAttribute(undefinedItem, "itemid")}));
  if (!invalidCell.empty())
    throw EWorkbookBidError(Format(Translate(TextNamespace, SErrorInvalidItemBid), {invalidCell}));
  const TXMLNode lotBidInput = LoadXML(bid.Xml());
  const TItemBidUtilities utilities;
  const TXMLNode lotBid = utilities.ComputeLotBidFromItemBids(lot, lotBidInput);
  // The ids are read back from the computed lot bid, so ComputeLotBidFromItemBids has to carry
  // them over from its input.
  return utilities.BuildItemBidRequest(eventNode, StrToInt(GetAttribute(lotBid, "internallotid")),
                                       StrToInt(GetAttribute(lotBid, "eventattendeeid")), lotBid);
}

}  // namespace

void BuildSubmitBidsFromWorkbook(const std::string& fileName, const TXMLNode& eventNode,
                                 const TXMLNode& excelBidCellsNode, const std::string& userId, std::string& xml) {
  // Cleared first, so a caller that catches an error finds no text from an earlier call.
  xml.clear();
  EnsureQnSelection(eventNode);
  const TXMLNode attendee =
      SelectNode(eventNode, "qn:attendees/qn:attendee[@userid = " + XPathStringLiteral(userId) + "]");
  if (attendee.IsEmpty()) throw EWorkbookBidError(Translate(TextNamespace, SErrorNotInvited));
  const std::string attendeeId = GetAttribute(attendee, "eventattendeeid");
  const std::string eventId = GetAttribute(eventNode, "internaleventid");

  TSheetWorkbook workbook;
  workbook.LoadFromFile(fileName);
  const TBidCellMap cells(excelBidCellsNode);

  const TXMLNode root = LoadXML("<qn:submitbids xmlns:qn=\"" + std::string(QnNamespace) + "\" />");
  SetAttribute(root, "internaleventid", eventId);
  SetAttribute(root, "eventattendeeid", attendeeId);
  // Just the keys count: a lot the attendee is excluded from is passed over before any of its
  // cells is read.
  std::map<std::string, bool> excluded;
  for (const TXMLNode& exclude : attendee.SelectNodes("qn:exclude"))
    excluded[GetAttribute(exclude, "internallotid")] = true;

  bool any = false;
  for (const TXMLNode& lot : eventNode.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot")) {
    const std::string lotId = GetAttribute(lot, "internallotid");
    if (excluded.contains(lotId)) continue;
    if (GetAttribute(lot, "lottypeid") == "2") {
      const TXMLNode request = ItemBidLotRequest(workbook, eventNode, lot, cells, eventId, attendeeId);
      if (request.IsEmpty()) continue;
      AppendNodeCopy(request, root, true);
      any = true;
      continue;
    }
    const auto entry = cells.ByLot.find(lotId);
    Extended amount = 0;
    // Unlike an item of an ItemBid lot, a missing or unreadable cell raises nothing here; the lot
    // is left out.
    if (entry == cells.ByLot.end() || !ReadAmount(workbook, lot, entry->second, amount)) continue;
    const TXMLNode bid = AppendElement(root, "qn:bid");
    SetAttribute(bid, "internaleventid", eventId);
    SetAttribute(bid, "internallotid", lotId);
    SetAttribute(bid, "eventattendeeid", attendeeId);
    // This amount goes straight into the request, hence the XML number format instead of the
    // user's format that the item amounts need.
    SetAttribute(bid, "bidamount", FloatToXmlStr(amount));
    SetAttribute(bid, "percent", "false");
    any = true;
  }
  if (any) xml = root.Xml();
}
