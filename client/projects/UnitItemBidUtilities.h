#pragma once
// The rules of bids on ItemBid lots: item bids totalled into a lot bid, the request of an
// item-level bid, the bidder's last bid, and new item bids derived from the last one by a
// percentage or from a new lot total.

#include <string>

#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* ItemBidUtilitiesTextNamespace = "UnitItemBidUtilities";
inline constexpr const char* SErrorNotValidBid =
    "_CErrorNotValidBid|The bid cannot be submitted because it is incomplete.  Please enter numeric values for each "
    "item and try again.";
inline constexpr const char* SErrorNoLastBid = "_CErrorNoLastBid|You must first place a valid bid on the lot.";

QUARNEL_DECLARE_ERROR(EItemBidError, EQuarnelError)

class TItemBidUtilities {
public:
  TItemBidUtilities();
  TItemBidUtilities(const TItemBidUtilities&) = delete;
  TItemBidUtilities& operator=(const TItemBidUtilities&) = delete;

  const std::string& Language() const { return FLanguage; }
  void SetLanguage(std::string language) { FLanguage = std::move(language); }

  // A copy of the bid (in a new document) with the entered item bids in wire format and the lot
  // total, or without bidamount while an item bid is missing or not a number.
  TXMLNode ComputeLotBidFromItemBids(const TXMLNode& lot, const TXMLNode& bid) const;
  // The bid request with copies of the lot bid's item bids; EItemBidError without a lot total.
  TXMLNode BuildItemBidRequest(const TXMLNode& event, int lotId, int attendeeId, const TXMLNode& lotBid) const;
  static Extended SumItemBidAmounts(const TXMLNode& lot, const TXMLNode& bid, bool useWexelAmount);
  // The fraction by which the last bid must be lowered to reach the new lot total.
  Extended PercentOffForNewLotBid(const TXMLNode& event, int lotId, int attendeeId, Extended newLotAmount);
  // Fills the current bid with item bids derived from the last bid; returns the fraction applied.
  Extended ApplyPercentOffLastBid(const TXMLNode& event, const TXMLNode& currentBid, int lotId, int attendeeId,
                                  Extended fraction, bool enteredAsPercent);
  static TXMLNode FindLot(const TXMLNode& event, int lotId);
  static TXMLNode GetLastBid(const TXMLNode& lot, int attendeeId);
  static TXMLNode NewCurrentBid();

  std::string Translate(const char* literal) const;

private:
  std::string FLanguage;
  TWexelFormulaTransformer FTransformer{true};
};
