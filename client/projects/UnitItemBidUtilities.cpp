/*
 * Works out what a lot bid amounts to when it is made of bids on the lot's items, and how far a
 * bid lies below or above the attendee's last one. ComputeLotBidFromItemBids returns a totalled
 * copy, and BuildItemBidRequest turns such a copy into a request, taking a missing bidamount as
 * the sign that it is incomplete. ApplyPercentOffLastBid instead writes into the bid it is given,
 * and PercentOffForNewLotBid supplies a fraction of the kind it takes. Item amounts are rounded to
 * the lot's digits before they are multiplied.
 */
#include "client/projects/UnitItemBidUtilities.h"

#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/projects/UnitQuarnelBidConfirmation.h"

namespace {

Extended Amount(const TXMLNode& node, std::string_view name) { return XmlStrToFloat(GetAttribute(node, name)); }

TXMLNode ItemBidOf(const TXMLNode& bid, const std::string& itemId) {
  return SelectNode(bid, "qn:itembid[@internalitemid = " + XPathStringLiteral(itemId) + "]");
}

// The amount is the price of pricedper units: 12 with pricedper 100 and quantity 500 makes 12 *
// 500 / 100 = 60.
Extended ItemShare(const TXMLNode& item, Extended amount) {
  return FloatDivide(amount * Amount(item, "quantity"), Amount(item, "pricedper"));
}

}  // namespace

TItemBidUtilities::TItemBidUtilities() : FLanguage(GCurrentLanguage.empty() ? "en" : GCurrentLanguage) {}

std::string TItemBidUtilities::Translate(const char* literal) const {
  return TranslateForLanguage(FLanguage, ItemBidUtilitiesTextNamespace, literal);
}

// An item without a readable bid does not stop the loop; the others still get their rounded
// amounts and totals. A lot without items counts as complete, with a sum of 0.
TXMLNode TItemBidUtilities::ComputeLotBidFromItemBids(const TXMLNode& lot, const TXMLNode& bid) const {
  EnsureQnSelection(lot);
  const TXMLNode copy = CopyIntoNewDocument(bid, true);
  bool complete = true;
  Extended sum = 0;
  for (const TXMLNode& item : lot.SelectNodes("qn:items/qn:item")) {
    const TXMLNode itemBid = ItemBidOf(copy, GetAttribute(item, "internalitemid"));
    Extended entered = 0;
    if (itemBid.IsEmpty() || !TryStrToFloat(GetAttribute(itemBid, "bidamount"), entered)) {
      complete = false;
      continue;
    }
    // Rounded before the multiplication, so totalbid agrees with the bidamount written: at two
    // digits 1.004 becomes 1, and 1000 units priced singly come to 1000, not 1004.
    const Extended v = RoundToNodeDigits(lot, entered);
    SetAttribute(itemBid, "bidamount", FloatToXmlStr(v));
    const Extended t = ItemShare(item, v);
    SetAttribute(itemBid, "totalbid", FloatToXmlStr(t));
    sum += t;
  }
  // Removing the attribute keeps an older total in the copied bid from passing as valid;
  // BuildItemBidRequest raises its error when it is absent.
  if (complete)
    SetAttribute(copy, "bidamount", FloatToXmlStr(sum));
  else
    copy.RemoveAttribute("bidamount");
  return copy;
}

TXMLNode TItemBidUtilities::BuildItemBidRequest(const TXMLNode& event, int lotId, int attendeeId,
                                                const TXMLNode& lotBid) const {
  const std::string total = GetAttribute(lotBid, "bidamount");
  if (total.empty()) throw EItemBidError(Translate(SErrorNotValidBid));
  const Extended amount = XmlStrToFloat(total);
  const TQuarnelBidConfirmation confirmation;
  const TXMLNode request =
      LoadXML(confirmation.BuildBidRequest(event, std::to_string(lotId), std::to_string(attendeeId), amount));
  EnsureQnSelection(request);
  EnsureQnSelection(lotBid);
  for (const TXMLNode& itemBid : lotBid.SelectNodes("qn:itembid")) AppendNodeCopy(itemBid, request, true);
  return request;
}

Extended TItemBidUtilities::SumItemBidAmounts(const TXMLNode& lot, const TXMLNode& bid, bool useWexelAmount) {
  EnsureQnSelection(lot);
  EnsureQnSelection(bid);
  Extended sum = 0;
  for (const TXMLNode& item : lot.SelectNodes("qn:items/qn:item")) {
    const TXMLNode itemBid = ItemBidOf(bid, GetAttribute(item, "internalitemid"));
    std::string text = useWexelAmount ? GetAttribute(itemBid, "wexelamount") : std::string();
    // The fallback is decided item by item, so one sum can mix both kinds of amount.
    if (text.empty()) text = GetAttribute(itemBid, "bidamount");
    const Extended v = RoundToNodeDigits(lot, XmlStrToFloat(text));
    sum += FloatDivide(v, Amount(item, "pricedper")) * Amount(item, "quantity");
  }
  return sum;
}

Extended TItemBidUtilities::PercentOffForNewLotBid(const TXMLNode& event, int lotId, int attendeeId,
                                                   Extended newLotAmount) {
  const TXMLNode lot = FindLot(event, lotId);
  const TXMLNode last = GetLastBid(lot, attendeeId);
  if (last.IsEmpty()) throw EItemBidError(Translate(SErrorNoLastBid));
  const Extended a = DivideByNodeExchangeRate(lot, newLotAmount);
  Extended percent = 0;
  Extended nominal = 0;
  SumAttendeeWexelFactors(event, attendeeId, lotId, percent, nominal);
  Extended l = 0;
  if (GetAttribute(event, "wexelformulasenabled") == "1")
    l = FTransformer.ItemAmountForView(event, lot, false, attendeeId, {}, last);
  else
    l = ApplyWexelFactors(true, Amount(last, "bidamount"), percent, nominal);
  // Gives a fraction, not a percentage: against 200, a new amount of 180 gives 0.1 and 220 gives
  // -0.1.
  return 1 - FloatDivide(a, l);
}

Extended TItemBidUtilities::ApplyPercentOffLastBid(const TXMLNode& event, const TXMLNode& currentBid, int lotId,
                                                   int attendeeId, Extended fraction, bool enteredAsPercent) {
  const TXMLNode lot = FindLot(event, lotId);
  const TXMLNode last = GetLastBid(lot, attendeeId);
  if (last.IsEmpty()) throw EItemBidError(Translate(SErrorNoLastBid));
  const int eventType = StrToInt(GetAttribute(event, "eventtype"));
  const bool forward = eventType == 2 || eventType == 3;
  const bool formulas = GetAttribute(event, "wexelformulasenabled") == "1";
  Extended percent = 0;
  Extended nominal = 0;
  SumAttendeeWexelFactors(event, attendeeId, lotId, percent, nominal);
  const Extended lastAmount = XmlStrToFloatDef(GetAttribute(last, "bidamount"), 0);

  // New amounts are (1 - f) times the last ones. With 0.1 entered as a percentage on a forward
  // project and no factors, a last amount of 100 gives f = -0.1 and 110; -100 keeps f = 0.1 and
  // gives -90, also a rise.
  Extended f = fraction;
  if (enteredAsPercent && forward && lastAmount >= 0) f = -fraction;  // a forward project's bid goes up

  // Everything is computed before the current bid changes, so a bad item leaves it as it was.
  struct TDerived {
    std::string ItemId, BidAmount, TotalBid;
  };
  std::vector<TDerived> derived;
  Extended sum = 0;
  // Follows the items of the last bid; lot items it does not hold get no new bid.
  for (const TXMLNode& itemBid : last.SelectNodes("qn:itembid")) {
    const std::string itemId = GetAttribute(itemBid, "internalitemid");
    const TXMLNode item = SelectNode(lot, "qn:items/qn:item[@internalitemid = " + XPathStringLiteral(itemId) + "]");
    const Extended h = formulas ? FTransformer.TransformItemBidAmount(event, item, attendeeId, itemBid)
                                : ApplyWexelFactors(true, ConvertByNodeExchangeRate(lot, true, Amount(itemBid, "bidamount")),
                                                    percent, nominal);
    const Extended v = RoundToNodeDigits(lot, (1 - f) * h);
    const Extended t = ItemShare(item, v);
    derived.push_back({itemId, FloatToXmlStr(v), FloatToXmlStr(t)});
    sum += t;
  }
  // Changes just the returned fraction: the amounts were computed above with the old sign, so this
  // must stay after the loop.
  if (!enteredAsPercent && forward && lastAmount < 0) f = -f;

  // Appends without removing earlier item bids, so currentBid should arrive without any, as
  // NewCurrentBid makes it.
  for (const TDerived& d : derived) {
    const TXMLNode n = AppendElement(currentBid, "qn:itembid");
    SetAttribute(n, "internalitemid", d.ItemId);
    SetAttribute(n, "bidamount", d.BidAmount);
    SetAttribute(n, "totalbid", d.TotalBid);
  }
  SetAttribute(currentBid, "bidamount", FloatToXmlStr(sum));
  return f;
}

TXMLNode TItemBidUtilities::FindLot(const TXMLNode& event, int lotId) {
  return FindProjectLot(event, std::to_string(lotId));
}

TXMLNode TItemBidUtilities::GetLastBid(const TXMLNode& lot, int attendeeId) {
  if (lot.IsEmpty()) return {};
  EnsureQnSelection(lot);
  const auto bids =
      lot.SelectNodes("qn:bidhistory/qn:bid[@eventattendeeid = " + XPathStringLiteral(std::to_string(attendeeId)) + "]");
  // The last in document order; no date or amount is compared.
  return bids.Empty() ? TXMLNode() : bids.Item(bids.Length() - 1);
}

TXMLNode TItemBidUtilities::NewCurrentBid() {
  const TXMLNode bid = LoadXML("<qn:currentbid xmlns:qn=\"quarnel-node-2.2\" />");
  EnsureQnSelection(bid);
  return bid;
}
