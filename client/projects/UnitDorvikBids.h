#pragma once
// The Dorvik tool: one item's price changed in every item-level bid a bidder holds in the
// project's bid histories, the adjusted lot bids sent in one qn:dorvikbid request.

#include <string>
#include <vector>

#include "client/core/UnitQuarnelServer.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* DorvikBidsTextNamespace = "UnitFormDorvikBids";
inline constexpr const char* SPromptSubmitDorvikBid = "_CPromptSubmitBid|Are you sure you want to place a bid for %s?";
inline constexpr const char* SErrorNoDorvikBids =
    "_CErrorNoBids|The user has not placed any bids on any lot with this item in it.  DorvikBids can only adjust "
    "existing lot bids.";

QUARNEL_DECLARE_ERROR(EDorvikBidError, EQuarnelError)

struct TDorvikAnswer {
  bool Success = false;
  std::string Text;
};

class TDorvikBids {
public:
  void SetEvent(const TXMLNode& event);
  const TXMLNode& Event() const { return FEvent; }

  // The bidders shown, by company name, in list order.
  const std::vector<TXMLNode>& Bidders() const { return FBidders; }
  std::vector<std::string> BidderNames() const;
  // The distinct non-empty item names of the project, sorted.
  std::vector<std::string> ItemNames() const;
  // The bidder's current price for the item: the first item bid of that item in document order.
  Extended CurrentPrice(const std::string& attendeeId, const std::string& itemName) const;
  // The qn:dorvikbid request; EDorvikBidError without any item-level bid to adjust.
  std::string BuildRequest(const std::string& attendeeId, const std::string& itemName, Extended amount) const;
  // Sends the request through a private copy of the session.
  TDorvikAnswer PlaceDorvikBid(const TQuarnelServer& session, const std::string& attendeeId,
                               const std::string& itemName, Extended amount) const;

private:
  TXMLNode FEvent;
  std::vector<TXMLNode> FBidders;
};
