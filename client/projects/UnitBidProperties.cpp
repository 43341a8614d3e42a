/*
 * Holds the state behind entering one bid: the event, the chosen bidder and lot, the bid element,
 * its amount and its time. UpdateEvent supplies the event first; the bidder then decides which
 * lots are available, and choosing a lot outside the modal dialog loads that bidder's last bid on
 * it. GetBidXML writes the state back into the bid element and returns its text. SubmitProxyBid
 * stands apart from the class: it takes such a text and builds a fresh request for the server.
 * Bidder and lot are nodes of the event document, so they have to be found again whenever it is
 * replaced.
 */
#include "client/projects/UnitBidProperties.h"

#include <algorithm>
#include <cmath>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/projects/UnitItemBidUtilities.h"
#include "client/projects/UnitQuarnelBidConfirmation.h"

namespace {

constexpr int ItemBidLotType = 2;
constexpr int LumoraLotType = 4;
constexpr int DorvikProjects[] = {8471, 9542, 10121, 10261, 10297, 10423, 10446};

// A missing or non-numeric type gives 0, which matches none of the special lot types.
int LotTypeOf(const TXMLNode& lot) { return StrToIntDef(GetAttribute(lot, "lottypeid"), 0); }

// Callers may pass a document or an element; the relative XPath queries in this class need the
// event element itself.
TXMLNode ElementOfNode(const TXMLNode& node) {
  if (node.IsEmpty()) return {};
  if (node.NodeType() == NODE_DOCUMENT) return node.OwnerDocument().DocumentElement();
  return node;
}

// Both an empty text and one that converts to 0 give the fallback, so a bad time leaves the
// caller's value standing.
TDateTime LocalOfISO(const std::string& iso, TDateTime fallback) {
  if (iso.empty()) return fallback;
  const TDateTime utc = ISOToDateTime(iso);
  return utc == 0 ? fallback : UTCToLocalDateTime(utc);
}

// Away from zero at the digits, so the least step the bidder may take is never shown smaller.
Extended RoundAwayAtDigits(int digits, Extended x) {
  // With 2 digits 1.231 becomes 1.24. The tiny offset absorbs binary rounding: 1.1 scaled may come
  // out a hair above 110 and would otherwise jump to 1.11.
  const Extended scale = std::pow(10.0L, digits);
  const Extended scaled = x * scale;
  return (x >= 0 ? std::ceil(scaled - 1e-9L) : std::floor(scaled + 1e-9L)) / scale;
}

}  // namespace

TBidProperties::TBidProperties(int mode, bool isModal) : FMode(mode), FIsModal(isModal) {}

std::string TBidProperties::Translate(const char* literal) const {
  return ::Translate(BidPropertiesTextNamespace, literal);
}

void TBidProperties::UpdateEvent(const TXMLNode& event) {
  // The ids are read before FEvent changes, because both nodes belong to the old document. The
  // nodes are then looked up and assigned directly, not through ChooseBidder, so the bid being
  // entered is not reloaded. A bidder or lot gone from the new document becomes empty.
  const std::string bidderId = GetAttribute(FBidder, "eventattendeeid");
  const std::string lotId = GetAttribute(FLot, "internallotid");
  FEvent = ElementOfNode(event);
  if (FEvent) EnsureQnSelection(FEvent);
  // The refreshed document keeps the choices the user made.
  FBidder = bidderId.empty() ? TXMLNode() : FindBidder(bidderId);
  FLot = lotId.empty() ? TXMLNode() : FindLot(lotId);
}

bool TBidProperties::IsDorvikProject(const TXMLNode& event) {
  const int id = StrToIntDef(GetAttribute(ElementOfNode(event), "internaleventid"), 0);
  return std::find(std::begin(DorvikProjects), std::end(DorvikProjects), id) != std::end(DorvikProjects);
}

// Bidders without permission 1205 stay in the list but carry false as their last value. With no
// bidders at all, one entry with an empty node shows the message, and choosing it leaves no bidder
// selected.
std::vector<TBidChoice> TBidProperties::Bidders() const {
  std::vector<TBidChoice> choices;
  if (FEvent)
    for (const TXMLNode& attendee : SelectBiddingAttendees(FEvent, false, false, true))
      choices.push_back({attendee, GetAttribute(attendee, "companyname"), UserHasPermission(attendee, 1205)});
  if (choices.empty()) choices.push_back({TXMLNode(), Translate(SNoQualifiedBidders), true});
  return choices;
}

std::string TBidProperties::FormatLotItem(const TXMLNode& lot) const {
  return Format(Translate(SFormatLotDisplay), {GetAttribute(lot, "lotid"), GetAttribute(lot, "name")});
}

std::vector<TBidChoice> TBidProperties::Lots() const {
  // Availability depends on the bidder, so until one is chosen the list only holds the prompt to
  // select one.
  if (!FBidder) return {{TXMLNode(), Translate(SSelectAttendee), true}};
  std::vector<TBidChoice> choices;
  for (const TXMLNode& lot : FEvent.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot"))
    if (IsLotAvailable(lot)) choices.push_back({lot, FormatLotItem(lot), true});
  if (choices.empty()) choices.push_back({TXMLNode(), Translate(SNoLots), true});
  return choices;
}

// Exclusions apply only outside the modal dialog. A package additionally needs an undeleted bid by
// this bidder on each lot it contains: with lots 3 and 5 packaged and a bid on 3 alone, it is not
// available.
bool TBidProperties::IsLotAvailable(const TXMLNode& lot) const {
  if (!FBidder || !lot) return false;
  const std::string lotId = XPathStringLiteral(GetAttribute(lot, "internallotid"));
  if (!FIsModal && NodeExists(FBidder, "qn:exclude[@internallotid = " + lotId + "]")) return false;
  if (GetAttribute(lot, "package") != "true") return true;
  if (FIsModal && LotTypeOf(lot) == LumoraLotType) return false;
  const std::string bidder = XPathStringLiteral(GetAttribute(FBidder, "eventattendeeid"));
  for (const TXMLNode& meta : lot.SelectNodes("qn:metalots/qn:metalot")) {
    const std::string packaged = XPathStringLiteral(GetAttribute(meta, "internallotid"));
    if (!NodeExists(FEvent, "qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = " + packaged +
                                "]/qn:bidhistory/qn:bid[(@eventattendeeid = " + bidder + ") and (not(@deleted))]"))
      return false;
  }
  return true;
}

// The id is quoted by XPathStringLiteral, so a quote character in it cannot end the expression
// early.
TXMLNode TBidProperties::FindBidder(const std::string& attendeeId) const {
  if (!FEvent) return {};
  return SelectNode(FEvent, "qn:attendees/qn:attendee[@eventattendeeid = " + XPathStringLiteral(attendeeId) + "]");
}

TXMLNode TBidProperties::FindLot(const std::string& lotId) const {
  if (!FEvent) return {};
  return SelectNode(FEvent, "qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = " + XPathStringLiteral(lotId) + "]");
}

// A lot that the new bidder may not bid on is dropped first; LoadLastBid then has no lot and does
// nothing.
void TBidProperties::ChooseBidder(const TXMLNode& bidder) {
  FBidder = bidder;
  if (FLot && !IsLotAvailable(FLot)) FLot.Clear();
  LoadLastBid();
}

// The order matters: the lot is set before amounts are rounded to its digits, and the previous
// lot's item prices are cleared before the last bid is loaded. If there is no earlier bid, the
// current bid element stays in use without those prices.
void TBidProperties::ChooseLot(const TXMLNode& lot) {
  FLot = lot && IsLotAvailable(lot) ? lot : TXMLNode();
  if (!FLot) return;
  UpdatePreliminary();
  ClearItemBids();
  LoadLastBid();
}

bool TBidProperties::IsPackageLot() const { return FLot && GetAttribute(FLot, "package") == "true"; }
bool TBidProperties::IsItemBidLot() const { return FLot && LotTypeOf(FLot) == ItemBidLotType; }

// The start time belongs to the lot's group, hence the parent node. The result is empty without a
// lot or without a start time, and callers test for that.
TXMLNode TBidProperties::LotGroupStart() const {
  return FLot ? GetAttributeNode(FLot.ParentNode(), "starttime") : TXMLNode();
}

void TBidProperties::LoadBid(const std::string& bidXml) {
  // While the flag is set, the LoadLastBid reached through ChooseBidder returns at once; otherwise
  // it would call LoadBid again and replace the bid being loaded. The small struct restores the
  // former value even when a conversion raises.
  const bool wasLoading = FLoading;
  FLoading = true;
  struct TRestore {
    bool& Flag;
    bool Value;
    ~TRestore() { Flag = Value; }
  } restore{FLoading, wasLoading};

  const std::string published = GetAttribute(FEvent, "havebidspublished");
  if (!bidXml.empty()) {
    FBid = LoadXML(bidXml);
    EnsureQnSelection(FBid);
    // Bidder first, then lot, since availability is judged for the chosen bidder, and the amount
    // last, since its currency and digits come from the lot.
    ChooseBidder(FindBidder(GetAttribute(FBid, "eventattendeeid")));
    const TXMLNode lot = FindLot(GetAttribute(FBid, "internallotid"));
    FLot = lot && IsLotAvailable(lot) ? lot : TXMLNode();
    Extended amount = 0;
    if (IsPackageLot()) {
      // A percentage: never scaled by the lot's exchange rate.
      amount = XmlStrToFloatDef(GetAttribute(FBid, "biddiscount"), 0);
    } else {
      // The wexel amount takes precedence over bidamount when present. For an item-bid lot its
      // presence only selects this path, and the figure is summed from the item bids.
      const std::string wexel = GetAttribute(FBid, "wexelamount");
      if (!wexel.empty())
        amount = IsItemBidLot() ? TItemBidUtilities::SumItemBidAmounts(FLot, FBid, true) : XmlStrToFloat(wexel);
      else
        amount = XmlStrToFloatDef(GetAttribute(FBid, "bidamount"), 0);
      if (FLot) amount = ConvertByNodeExchangeRate(FLot, true, amount);
    }
    SetAmount(amount);
    const std::string when = GetAttribute(FBid, "biddatetime");
    FPicker = LocalOfISO(when, LocalNow());
    const TXMLNode start = LotGroupStart();
    // A bid counts as preliminary when its time is, character for character, the start time of the
    // lot's group.
    FPreliminary = start && !when.empty() && start.NodeValue() == when;
    FPreliminaryEnabled = GetAttribute(FBid, "ispublished") == "1";
  } else {
    // A new bid starts with amount 0 and the current time, and takes its published state from the
    // event; a loaded bid keeps its own.
    FBid = LoadXML(std::string("<qn:bid ") + QnNamespaceDeclaration + " />");
    EnsureQnSelection(FBid);
    SetAttribute(FBid, "ispublished", published);
    FPreliminaryEnabled = published == "1";
    FPreliminary = false;
    SetAttribute(FBid, "biddatetime", DateTimeToISO(NowUTC()));
    FPicker = LocalNow();
    FAmount = 0;
  }
  UpdatePreliminary();
  FCanSubmit = true;
}

// Takes the last bid in document order. The modal dialog is left out, so choosing there does not
// replace the bid it was given.
void TBidProperties::LoadLastBid() {
  if (FIsModal || FLoading || !FLot || !FBidder) return;
  const TXMLNodeList bids = FLot.SelectNodes("qn:bidhistory/qn:bid[@eventattendeeid = " +
                                             XPathStringLiteral(GetAttribute(FBidder, "eventattendeeid")) + "]");
  if (bids.Empty()) {
    SetAmount(0);
    return;
  }
  LoadBid(bids[bids.Count() - 1].Xml());
  // LoadBid ends by allowing submission, so this has to follow it to withdraw that for an item-bid
  // lot.
  FCanSubmit = !IsItemBidLot();
}

// An item-bid lot is not ready to submit once its item prices are gone, while other lots do not
// need them.
void TBidProperties::ClearItemBids() {
  if (FBid)
    for (const TXMLNode& itemBid : FBid.SelectNodes("qn:itembid")) FBid.RemoveChild(itemBid);
  FCanSubmit = !IsItemBidLot();
}

// Rounding uses the lot's own digits, so an amount set before a lot is chosen stays unrounded.
void TBidProperties::SetAmount(Extended x) { FAmount = FLot ? RoundToNodeDigits(FLot, x) : x; }

void TBidProperties::SetPreliminary(bool checked) {
  // The choice can always be switched off, but switched on only while it is enabled.
  FPreliminary = checked && FPreliminaryEnabled;
  UpdatePreliminary();
}

// Ticked, the picker shows the group's start time; unticked, it returns to the time stored in the
// bid. An unreadable time leaves the picker as it is, and modes other than bpmBidProperties keep
// their own value.
void TBidProperties::UpdatePreliminary() {
  if (FMode != bpmBidProperties) return;
  const TXMLNode start = LotGroupStart();
  if (FPreliminary && start)
    FPicker = LocalOfISO(start.NodeValue(), FPicker);
  else
    FPicker = LocalOfISO(GetAttribute(FBid, "biddatetime"), FPicker);
}

// The modal dialog can be confirmed without a submit handler; elsewhere there would be nothing to
// receive the bid.
bool TBidProperties::SubmitEnabled(bool hasSubmitHandler) const {
  return FBidder && FLot && (FIsModal || hasSubmitHandler) && FCanSubmit;
}

// Applies to an unpublished bid in an event whose bids are already published. The comparison is
// with "0" exactly, so a bid without the attribute does not warn.
bool TBidProperties::NeedsPublishWarning() const {
  return FIsModal && GetAttribute(FBid, "ispublished") == "0" && GetAttribute(FEvent, "havebidspublished") == "1";
}

std::string TBidProperties::CurrencyCaption() const {
  return Translate(IsPackageLot() ? SPercentDiscount : SCurrencyOfLot);
}

// The picker holds local time and the XML holds UTC, so this is the reverse of LocalOfISO.
std::string TBidProperties::BidDateTimeISO() const { return DateTimeToISO(LocalToUTCDateTime(FPicker)); }

TBidProperties::TBidValues TBidProperties::BidValues() {
  if (!FBidder || !FLot || FMode != bpmProxyBid) return {};
  const int attendee = StrToIntDef(GetAttribute(FBidder, "eventattendeeid"), 0);
  const int lotId = StrToIntDef(GetAttribute(FLot, "internallotid"), 0);
  Extended percent = 0, nominal = 0;
  SumAttendeeWexelFactors(FEvent, attendee, lotId, percent, nominal);
  const bool formulas = GetAttribute(FEvent, "wexelformulasenabled") == "1";

  TBidValues values;
  const bool hasStart = FLot.HasAttribute("startprice");
  const Extended start = hasStart ? XmlStrToFloat(GetAttribute(FLot, "startprice")) : 0;
  const std::string winning = GetAttribute(SelectNode(FLot, "qn:metadata"), "winningbidamount");
  bool hasValue = hasStart;
  Extended value = start;
  // The lower of start price and winning bid is shown: a start of 100 with a winning bid of 120
  // gives 100, with 90 it gives 90. Without a start price the winning bid stands alone, and with
  // neither the text is "---".
  if (GetAttribute(FEvent, "biddisplaytype") < "3" && !winning.empty()) {
    value = XmlStrToFloat(winning);
    if (hasStart && start < value) value = start;
    hasValue = true;
  }
  if (!hasValue) {
    values.StartLowBid = "---";
  } else {
    value = formulas ? FTransformer.TransformLotAmountInDirection(FEvent, attendee, value, lotId, true)
                     : ApplyWexelFactors(true, value, percent, nominal);
    values.StartLowBid = FormatNodeCurrencyAmount(FLot, false, ConvertByNodeExchangeRate(FLot, true, value));
  }
  Extended decrement = XmlStrToFloat(GetAttribute(FLot, "minimumbiddecrement"));
  // A decrement is the difference between two amounts, in which a fixed addition cancels out, so
  // the nominal factor is passed as 0 and only the percentage applies.
  if (!formulas) decrement = ApplyWexelFactors(true, decrement, percent, 0);
  decrement = RoundAwayAtDigits(GetNodeSignificantDigits(FLot), decrement);
  values.MinBidDecrement = FormatNodeCurrencyAmount(FLot, false, ConvertByNodeExchangeRate(FLot, true, decrement));
  return values;
}

std::string TBidProperties::GetBidXML() {
  if (!FBid) LoadBid({});
  const Extended amount = FAmount;
  SetAttribute(FBid, "internaleventid", GetAttribute(FEvent, "internaleventid"));
  SetAttribute(FBid, "eventattendeeid", GetAttribute(FBidder, "eventattendeeid"));
  SetAttribute(FBid, "internallotid", GetAttribute(FLot, "internallotid"));
  SetAttribute(FBid, "biddiscount", IsPackageLot() ? FloatToXmlStr(amount) : std::string());
  const std::string when = BidDateTimeISO();
  SetAttribute(FBid, "biddatetime", when);
  SetAttribute(FBid, "modified", "true");
  SetAttribute(FBid, "isautopreliminary", "0");
  // Until the event's bids are published every bid is preliminary. Afterwards only one placed
  // exactly at the group's start time is; that time is converted and written again so both sides
  // have the same notation.
  bool preliminary = true;
  if (GetAttribute(FEvent, "havebidspublished") == "1") {
    const TXMLNode start = LotGroupStart();
    preliminary = start && DateTimeToISO(ISOToDateTime(start.NodeValue())) == when;
  }
  SetAttribute(FBid, "ispreliminary", preliminary ? "1" : "0");

  if (FIsModal) {
    // In the modal dialog the amount entered is the wexel amount, and CompleteBidAmounts works out
    // bidamount from it. It returns a new element, which needs its namespace selection set again.
    SetAttribute(FBid, "wexelamount", FloatToXmlStr(amount));
    FBid = CompleteBidAmounts(FBid, FEvent, StrToIntDef(GetAttribute(FBidder, "eventattendeeid"), 0));
    EnsureQnSelection(FBid);
    const std::string bidText = GetAttribute(FBid, "bidamount");
    if (!bidText.empty()) {
      const Extended b = XmlStrToFloat(bidText);
      const std::string wexelText = GetAttribute(FBid, "wexelamount");
      const Extended w = wexelText.empty() ? b : XmlStrToFloat(wexelText);
      SetAttribute(FBid, "bidamount", FloatToXmlStr(DivideByNodeExchangeRate(FLot, b)));
      // Both amounts go back from the lot's currency by division, and the wexel amount is stored
      // only when it differs. At a rate of 2, amounts of 100 and 110 are stored as 50 and 55,
      // while 100 and 100 give 50 and an empty wexel amount. Comparing the written texts ignores
      // differences too small to be stored.
      SetAttribute(FBid, "wexelamount",
                   FloatToXmlStr(b) != FloatToXmlStr(w) ? FloatToXmlStr(DivideByNodeExchangeRate(FLot, w))
                                                        : std::string());
    }
  } else {
    // Outside the modal dialog the amount is passed on as entered, without division by the
    // exchange rate, in the attribute that SubmitProxyBid reads.
    SetAttribute(FBid, "bidamount", FloatToXmlStr(amount));
    SetAttribute(FBid, "wexelamount", "");
  }
  // Item prices left from an earlier lot must not travel with a bid on a lot that has none.
  if (!IsItemBidLot()) {
    for (const TXMLNode& itemBid : FBid.SelectNodes("qn:itembid")) FBid.RemoveChild(itemBid);
    FCanSubmit = true;
  }
  return FBid.Xml();
}

// The request is built anew from the lot, the attendee, the amount and the item prices; the time
// and the preliminary mark in bidXml are not passed on. bidamount is read without a fallback
// value, so it has to hold a number.
TXMLNode SubmitProxyBid(const TQuarnelServer& session, const TXMLNode& event, const std::string& bidXml,
                        IBidConfirmationDialog& dialog) {
  const TXMLNode bid = LoadXML(bidXml);
  EnsureQnSelection(bid);
  TQuarnelBidConfirmation confirmation;
  const TXMLNode request = LoadXML(confirmation.BuildBidRequest(event, GetAttribute(bid, "internallotid"),
                                                                GetAttribute(bid, "eventattendeeid"),
                                                                XmlStrToFloat(GetAttribute(bid, "bidamount"))));
  // The item prices of an ItemBid lot's bid go with it.
  for (const TXMLNode& itemBid : bid.SelectNodes("qn:itembid")) AppendNodeCopy(itemBid, request, true);
  return SubmitBidRequest(session, event, request, dialog);
}
