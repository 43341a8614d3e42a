#pragma once
// Placing a bid: the request and its prepared copy, the bidder's confirmation, the post through
// a private copy of the server session and the answer shown in the same dialog.

#include <string>

#include "client/core/UnitQuarnelServer.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

// The bid confirmation dialog as the submission sees it (TFormBidConfirmation in the program).
class IBidConfirmationDialog {
public:
  virtual ~IBidConfirmationDialog() = default;
  virtual bool Confirm(const TXMLNode& bid, const TXMLNode& event) = 0;
  virtual void ShowBid(const TXMLNode& answer, const TXMLNode& event) = 0;
};

// The bidder's attendee id in the project for a user id; empty when the user is no attendee.
std::string AttendeeIdOfUser(const TXMLNode& event, const std::string& userId);

// Sends the bid when the bidder confirms it and returns the service's answer (shown in the
// dialog); nothing when cancelled. A bad amount, a missing package bid or an error answer raises
// (nothing is sent in the first two cases).
TXMLNode SubmitLotBid(const TQuarnelServer& session, const TXMLNode& event, const std::string& lotId,
                      const std::string& attendeeId, Extended amount, IBidConfirmationDialog& dialog);
// The same for a request already built (an item-level bid with its item bids).
TXMLNode SubmitBidRequest(const TQuarnelServer& session, const TXMLNode& event, const TXMLNode& request,
                          IBidConfirmationDialog& dialog);
