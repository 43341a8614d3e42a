/*
 * Carries a bid from request to answer. SubmitLotBid builds the request and hands it to
 * SubmitBidRequest, which prepares a bid for the dialog, posts once Confirm returns true and
 * passes the parsed reply to ShowBid. AttendeeIdOfUser is a separate lookup in the event.
 */
#include "client/projects/UnitBidSubmission.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/projects/UnitQuarnelBidConfirmation.h"

std::string AttendeeIdOfUser(const TXMLNode& event, const std::string& userId) {
  EnsureQnSelection(event);
  return GetAttribute(SelectNode(event, "qn:attendees/qn:attendee[@userid = " + XPathStringLiteral(userId) + "]"),
                      "eventattendeeid");
}

TXMLNode SubmitLotBid(const TQuarnelServer& session, const TXMLNode& event, const std::string& lotId,
                      const std::string& attendeeId, Extended amount, IBidConfirmationDialog& dialog) {
  TQuarnelBidConfirmation confirmation;
  return SubmitBidRequest(session, event, LoadXML(confirmation.BuildBidRequest(event, lotId, attendeeId, amount)),
                          dialog);
}

TXMLNode SubmitBidRequest(const TQuarnelServer& session, const TXMLNode& event, const TXMLNode& request,
                          IBidConfirmationDialog& dialog) {
  TQuarnelBidConfirmation confirmation;
  const TXMLNode prepared = confirmation.PrepareBid(request, event);
  if (!dialog.Confirm(prepared, event)) return {};
  // The request is what gets posted, not the prepared bid, so the prepared amount is copied back;
  // without this the sent amount could differ from the one the bidder confirmed.
  request.SetAttribute("bidamount", prepared.GetAttribute("bidamount"));
  TQuarnelServer server;
  server.CopyFrom(session);
  const TXMLNode answer = server.ParseReply(server.SendRequest(request.Xml()));
  if (answer) EnsureQnSelection(answer);
  dialog.ShowBid(answer, event);
  return answer;
}
