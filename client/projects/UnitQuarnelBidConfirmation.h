#pragma once
// The amount pipeline of a bid on a lot: the request posted to the service, the way amounts
// travel and are shown, and the prepared copy the bidder confirms before it is sent (with the
// package amounts the bid leads to).

#include <string>
#include <string_view>

#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* BidConfirmationTextNamespace = "UnitQuarnelBidConfirmation";
inline constexpr const char* QnNamespaceURI = "quarnel-node-2.2";
inline constexpr const char* SErrorBadItemBid =
    "_CErrorBadItemBid|At least one of your item bids is empty or is not a valid number.  Your bid should only be a "
    "number, excluding commas and dollar signs.  An example of a valid bid is \"1234.56\".  Please double-check your "
    "bid, correct the problem, and then re-submit the bid.";
inline constexpr const char* SErrorBadBid =
    "_CErrorBadBid|Your bid is not a valid number.  Your bid should only be a number, excluding commas and dollar "
    "signs.  An example of a valid bid is \"1234.56\".  Please double-check your bid, correct the problem, and then "
    "re-submit the bid.";
inline constexpr const char* SErrorNoPackageBid =
    "_CErrorNoPackageBid|You cannot place a bid on a package until you have placed a bid on each lot contained in "
    "the package.";
inline constexpr const char* SErrorBidLotMissing = "_CErrorBidLotMissing|The lot of this bid is not in the project.";

QUARNEL_DECLARE_ERROR(EBidConfirmationError, EQuarnelError)

// The lot of the project with that internallotid, or nothing; the id is quoted, never spliced.
TXMLNode FindProjectLot(const TXMLNode& event, std::string_view lotId);
// A new document holding a deep (or shallow, attributes kept) copy of the element.
TXMLNode CopyIntoNewDocument(const TXMLNode& element, bool deep);

class TQuarnelBidConfirmation {
public:
  TQuarnelBidConfirmation();
  TQuarnelBidConfirmation(const TQuarnelBidConfirmation&) = delete;
  TQuarnelBidConfirmation& operator=(const TQuarnelBidConfirmation&) = delete;

  const std::string& Language() const { return FLanguage; }

  // The qn:bid request text; EBidConfirmationError when the lot is not in the project.
  std::string BuildBidRequest(const TXMLNode& event, std::string_view lotId, std::string_view attendeeId,
                              Extended amount) const;
  // The amount as it travels: the lot's digits, "." decimals, no thousands separators.
  std::string FormatBidAmount(const TXMLNode& lot, Extended amount) const;
  // The amount as the bidder sees it: a percentage or the amount in the lot's currency.
  std::string FormatBidString(const TXMLNode& lot, bool isPercent, Extended amount) const;
  // The display copy of a request (a new document's element); raises on a bad amount or a
  // missing package bid.
  TXMLNode PrepareBid(const TXMLNode& bid, const TXMLNode& event);

  std::string Translate(const char* literal) const;

private:
  Extended ComputeLotAmount(const TXMLNode& event, int attendeeId, const TXMLNode& lot, const TXMLNode& bid,
                            Extended discount, bool convertRate, bool roundToLot, bool perUnit, bool applyWexel);
  void PreparePackage(const TXMLNode& prepared, const TXMLNode& event, const TXMLNode& attendee, int attendeeId,
                      const TXMLNode& lot, Extended amount);
  void PrepareLot(const TXMLNode& prepared, const TXMLNode& event, const TXMLNode& attendee, int attendeeId,
                  const TXMLNode& lot);

  std::string FLanguage;
  TWexelFormulaTransformer FForwardTransformer{false};
  TWexelFormulaTransformer FInverseTransformer{true};
};
