#pragma once
// "Bid Management" without widgets: a parsed copy of the model, the project's bidders with their
// access, the bid entry's results put into the copy, and the update texts of what changed.

#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

inline constexpr const char* BidOptimizationBidManagementNamespace = "TFormBidOptimizationBidManagement";
inline constexpr const char* SCaptionQualifiedBidder = "_CCaptionQualifiedBidder|Qualified Bidder";
inline constexpr const char* SCaptionUnqualifiedBidder = "_CCaptionUnqualifiedBidder|Unqualified Bidder";
inline constexpr int BidOptimizationBidManagementHelpContext = 2750;

class TBidOptimizationBidManagement {
public:
  void Load(const std::string& modelXml);
  TXMLNode Model() const { return FModel; }
  std::string InternalEventId() const;

  struct TBidder {
    std::string Caption, Access, EventAttendeeId;
  };
  // Enabled bidders without permission 1204, sorted by caption.
  std::vector<TBidder> Bidders() const;

  // The bid entry's op:bids and op:freightbids in place of the copy's.
  void ApplyBidEntry(const std::string& bidsXml, const std::string& freightBidsXml);
  // A copy of op:bids (empty when missing) with only the op:bid elements flagged modified or
  // deleted; the same for op:freightbids.
  std::string GetBidsUpdateXml() const;
  std::string GetFreightBidsUpdateXml() const;

private:
  TXMLNode FModel;
};
