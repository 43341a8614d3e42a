// Dorvik bids: a qn:dorvikbid request carries adjusted lot bids of one bidder; each replaces the
// amounts of the stored bid of the same bidid in its lot's history. A bid that is not stored,
// belongs to another bidder or has no lot total is refused: the answer's success is "false"
// with the reason as its text, and nothing is changed.

#include "GLOBAL/GlobalXMLUtilities.h"
#include "platform/rtl/SysUtils.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

TXMLNode StoredBid(const TXMLNode& lot, const std::string& bidId) {
  for (const TXMLNode& part : ChildElements(lot))
    if (part.BaseName() == "bidhistory")
      for (const TXMLNode& bid : ChildElements(part))
        if (bid.BaseName() == "bid" && bid.GetAttribute("bidid") == bidId) return bid;
  return {};
}

TServiceAnswer Answer(bool success, const std::string& text) {
  const TXMLNode answer = LoadXML(std::string("<qn:dorvikbid ") + QnDeclaration + "/>");
  answer.SetAttribute("success", success ? "true" : "false");
  answer.SetText(text);
  return {true, answer.Xml(), {}};
}

TServiceAnswer DorvikBid(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  if (request.GetAttribute("internaleventid") == BidProjectId) EnsureBidProject(call);
  std::vector<TXMLNode> bids;
  for (const TXMLNode& bid : ChildElements(request))
    if (bid.BaseName() == "bid") bids.push_back(bid);
  if (bids.empty()) return Answer(false, "No lot bids were sent.");
  std::string attendee = bids.front().GetAttribute("eventattendeeid");
  for (const TXMLNode& bid : bids) {
    const std::string lotId = bid.GetAttribute("internallotid");
    Extended value = 0;
    if (!IsIntegerText(lotId) || !call.Store.ParentOf({"qn:lot", lotId}))
      return Answer(false, "The lot " + lotId + " is not part of this project.");
    if (bid.GetAttribute("eventattendeeid") != attendee) return Answer(false, "The bids belong to several bidders.");
    if (!TryStrToFloatDot(bid.GetAttribute("bidamount"), value))
      return Answer(false, "The bid " + bid.GetAttribute("bidid") + " has no lot total.");
    if (!StoredBid(StoredObject(call.Store, {"qn:lot", lotId}), bid.GetAttribute("bidid")))
      return Answer(false, "The bid " + bid.GetAttribute("bidid") + " is not stored.");
  }
  call.Store.Transaction([&] {
    for (const TXMLNode& bid : bids) {
      const TXMLNode lot = StoredObject(call.Store, {"qn:lot", bid.GetAttribute("internallotid")});
      const TXMLNode stored = StoredBid(lot, bid.GetAttribute("bidid"));
      stored.SetAttribute("bidamount", bid.GetAttribute("bidamount"));
      for (const TXMLNode& itemBid : ChildElements(bid))
        if (itemBid.BaseName() == "itembid")
          for (const TXMLNode& old : ChildElements(stored))
            if (old.BaseName() == "itembid" && old.GetAttribute("internalitemid") == itemBid.GetAttribute("internalitemid"))
              CopyAttributes(itemBid, old);
      call.Store.PutObject(lot);
    }
  });
  return Answer(true, std::to_string(bids.size()) + " lot bids were adjusted.");
}

}  // namespace

TServiceModule DorvikBidsModule() {
  return {"dorvikbids", {}, {}, {}, {{"dorvikbid", DorvikBid}}};
}
