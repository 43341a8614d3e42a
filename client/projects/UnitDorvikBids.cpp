/*
 * Reprices one named item across a bidder's existing item-level bids. SetEvent supplies the
 * project that the lookups and BuildRequest read, so it comes first. BuildRequest copies each
 * matching bid, changes the item's amount, has the lot bid recomputed and collects the results in
 * one request, which PlaceDorvikBid sends. The project's own bids are not edited here, so
 * CurrentPrice keeps reading the amounts held in the event.
 */
#include "client/projects/UnitDorvikBids.h"

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/projects/UnitItemBidUtilities.h"

void TDorvikBids::SetEvent(const TXMLNode& event) {
  FEvent = event;
  // Cleared before the null check, so that setting a null event also drops the previous project's
  // bidders.
  FBidders.clear();
  if (!FEvent) return;
  EnsureQnSelection(FEvent);
  for (const TXMLNode& bidder : SelectBiddingAttendees(FEvent, false, false, true)) FBidders.push_back(bidder);
}

std::vector<std::string> TDorvikBids::BidderNames() const {
  std::vector<std::string> names;
  for (const TXMLNode& bidder : FBidders) names.push_back(GetAttribute(bidder, "companyname"));
  return names;
}

std::vector<std::string> TDorvikBids::ItemNames() const {
  std::vector<std::string> names;
  if (!FEvent) return names;
  for (const TXMLNode& item : FEvent.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot/qn:items/qn:item"))
    // An item without a name cannot be chosen by name.
    if (const std::string name = GetAttribute(item, "name"); !name.empty()) names.push_back(name);
  // unique removes only adjacent duplicates, so sorting must come first: Nut, Bolt, Nut becomes
  // Bolt, Nut.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

Extended TDorvikBids::CurrentPrice(const std::string& attendeeId, const std::string& itemName) const {
  if (!FEvent || attendeeId.empty() || itemName.empty()) return 0;
  for (const TXMLNode& item :
       FEvent.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot/qn:items/qn:item[@name = " + XPathStringLiteral(itemName) + "]")) {
    // Two steps up: from qn:item through qn:items to the lot, whose bid history is searched.
    const TXMLNode lot = item.ParentNode().ParentNode();
    const TXMLNode itemBid =
        SelectNode(lot, "qn:bidhistory/qn:bid[@eventattendeeid = " + XPathStringLiteral(attendeeId) +
                            "]/qn:itembid[@internalitemid = " + XPathStringLiteral(GetAttribute(item, "internalitemid")) +
                            "]");
    // Lots without this bidder's item bid are passed over. The first one found ends the search,
    // even if its amount is unreadable and gives 0.
    if (itemBid) return XmlStrToFloatDef(GetAttribute(itemBid, "bidamount"), 0);
  }
  return 0;
}

std::string TDorvikBids::BuildRequest(const std::string& attendeeId, const std::string& itemName,
                                      Extended amount) const {
  const TItemBidUtilities utilities;
  const std::string name = XPathStringLiteral(itemName);
  const TXMLNode request = LoadXML("<qn:dorvikbid xmlns:qn=\"quarnel-node-2.2\"/>");
  request.SetAttribute("internaleventid", GetAttribute(FEvent, "internaleventid"));
  // A bid qualifies when its lot contains the named item, it belongs to this attendee and it has
  // at least one item bid; bids made only at lot level are left out.
  const TXMLNodeList bids = FEvent.SelectNodes(
      "qn:lotgroups/qn:lotgroup/qn:lot[qn:items/qn:item[@name = " + name +
      "]]/qn:bidhistory/qn:bid[(@eventattendeeid = " + XPathStringLiteral(attendeeId) + ") and (qn:itembid)]");
  if (bids.Empty()) throw EDorvikBidError(Translate(DorvikBidsTextNamespace, SErrorNoDorvikBids));
  for (const TXMLNode& bid : bids) {
    const TXMLNode lot = bid.ParentNode().ParentNode();
    // The lot bid computation reads item bids in the user's number format; the project keeps
    // them in wire format, so every item bid of the copy is rewritten first.
    const TXMLNode copy = LoadXML(bid.Xml());
    EnsureQnSelection(copy);
    for (const TXMLNode& itemBid : copy.SelectNodes("qn:itembid")) {
      // With a decimal comma, "12.5" is rewritten as "12,5". Text that does not parse stays as it
      // was.
      Extended wire = 0;
      if (TryStrToFloatDot(GetAttribute(itemBid, "bidamount"), wire))
        itemBid.SetAttribute("bidamount", FloatToStr(wire));
    }
    // Several items in a lot may share the name, so each is matched to its item bid through
    // internalitemid. All matches get the same amount, and items without an item bid in this copy
    // are skipped.
    for (const TXMLNode& item : lot.SelectNodes("qn:items/qn:item[@name = " + name + "]")) {
      const TXMLNode itemBid = SelectNode(
          copy, "qn:itembid[@internalitemid = " + XPathStringLiteral(GetAttribute(item, "internalitemid")) + "]");
      if (itemBid) itemBid.SetAttribute("bidamount", FloatToStr(amount));
    }
    // Must follow both loops, since the lot bid is worked out from the item bids as they then
    // stand in the copy.
    const TXMLNode adjusted = utilities.ComputeLotBidFromItemBids(lot, copy);
    SetAttribute(adjusted, "internaleventid", GetAttribute(FEvent, "internaleventid"));
    AppendNodeCopy(adjusted, request, true);
  }
  return request.Xml();
}

TDorvikAnswer TDorvikBids::PlaceDorvikBid(const TQuarnelServer& session, const std::string& attendeeId,
                                          const std::string& itemName, Extended amount) const {
  // Built before the session is copied, so a bidder with nothing to adjust raises EDorvikBidError
  // and nothing is sent.
  const std::string request = BuildRequest(attendeeId, itemName, amount);
  TQuarnelServer server;
  server.CopyFrom(session);
  const TXMLNode answer = server.ParseReply(server.SendRequest(request));
  // Only the exact text "true" counts as success; an empty reply node gives empty text.
  return {GetAttribute(answer, "success") == "true", answer ? answer.Text() : std::string()};
}
