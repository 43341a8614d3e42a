// Bids on the lots of a running project: a qn:bid request joins the lot's bid history (with a new
// bidid and the time of the service) and becomes the bidder's current bid on the lot, so that
// the project fetched again shows it. A lot that is not in the project, a bidder who is not an
// attendee or one excluded from the lot gets an error answer and nothing is stored.

#include <algorithm>
#include <ctime>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "platform/rtl/SysUtils.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

// Gives UTC without a zone suffix, such as 2026-12-15T07:00:00. That is 19 characters and the
// closing zero, well within the buffer.
std::string NowText() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
  return text;
}

// Returns the first child of that name or appends one, so the parent may be changed and must be
// saved afterwards. Use ChildWithAttribute where a missing child should stay missing.
TXMLNode ChildNamed(const TXMLNode& parent, const char* name) {
  for (const TXMLNode& child : ChildElements(parent))
    if (child.NodeName() == name) return child;
  return AppendElement(parent, name);
}

// The next integer bid id of the project; ids that are not integers are passed over.
std::string NextBidId(const TXMLNode& project) {
  // With bids 1004 and "x7" the result is 1005; without an integer id it is 1001. The number is
  // only computed, not reserved, so it has to be used in the same transaction.
  long long highest = 1000;
  for (const TXMLNode& bid : project.SelectNodes("//*[local-name() = 'bidhistory']/*[local-name() = 'bid']")) {
    const std::string id = bid.GetAttribute("bidid");
    if (IsIntegerText(id)) highest = std::max(highest, std::stoll(id));
  }
  return std::to_string(highest + 1);
}

// Both the name and the attribute value must match; without a match the result is an empty node,
// which callers test as false.
TXMLNode ChildWithAttribute(const TXMLNode& parent, const char* name, const char* attribute, const std::string& value) {
  for (const TXMLNode& child : ChildElements(parent))
    if (child.NodeName() == name && child.GetAttribute(attribute) == value) return child;
  return {};
}

// Makes sure the project exists before it is read; the empty answer lets another handler deliver
// it.
TServiceAnswer Event(TServiceCall& call) {
  EnsureLazyProject(call, ParseRequest(call).GetAttribute("internaleventid"));
  return {};
}

// All checks come before the transaction, so a refused bid changes neither the lot nor the
// attendee.
TServiceAnswer Bid(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  // Has to come first for the bid project, because the checks below look up its lot and attendee
  // in the store.
  if (request.GetAttribute("internaleventid") == BidProjectId) EnsureBidProject(call);
  const std::string eventId = request.GetAttribute("internaleventid");
  const std::string lotId = request.GetAttribute("internallotid");
  const std::string attendeeId = request.GetAttribute("eventattendeeid");
  const std::string amount = request.GetAttribute("bidamount");
  if (!IsIntegerText(eventId) || !IsIntegerText(lotId) || !IsIntegerText(attendeeId))
    throw ELocalServiceRefusal("The bid names no project, lot or bidder.");
  // Lot and bidder must both have this very project as their direct parent; an id from another
  // project fails just like an unknown one.
  const auto inProject = [&](const char* element, const std::string& id) {
    const std::optional<TStoreKey> parent = call.Store.ParentOf({element, id});
    return parent && parent->Element == "qn:event" && parent->Id == eventId;
  };
  if (!inProject("qn:lot", lotId)) throw ELocalServiceRefusal("The lot " + lotId + " is not part of this project.");
  if (!inProject("qn:attendee", attendeeId))
    throw ELocalServiceRefusal("The bidder " + attendeeId + " is not an attendee of this project.");
  const TXMLNode attendee = StoredObject(call.Store, {"qn:attendee", attendeeId});
  const TXMLNode exclude = ChildWithAttribute(attendee, "qn:exclude", "internallotid", lotId);
  // An exclude entry for the lot is not enough by itself: only the view state "0" bars the bidder.
  if (exclude && exclude.GetAttribute("attendeeviewstate") == "0")
    throw ELocalServiceRefusal("You are excluded from bidding on the lot " + lotId + ".");
  // Parsed only to prove it is a number; the text as sent is what gets stored.
  Extended value = 0;
  if (!TryStrToFloatDot(amount, value))
    throw ELocalServiceRefusal("The bid amount \"" + amount + "\" is not a number.");

  // Declared outside the transaction because the answer is built from it afterwards.
  TXMLNode stored;
  call.Store.Transaction([&] {
    const TXMLNode project = StoredObject(call.Store, {"qn:event", eventId});
    const TXMLNode lot = StoredObject(call.Store, {"qn:lot", lotId});
    const TXMLNode history = ChildNamed(lot, "qn:bidhistory");
    stored = AppendElement(history, "qn:bid");
    stored.SetAttribute("bidid", NextBidId(project));
    stored.SetAttribute("eventattendeeid", attendeeId);
    stored.SetAttribute("internallotid", lotId);
    stored.SetAttribute("bidamount", amount);
    stored.SetAttribute("biddatetime", NowText());
    // Item bids are recognised under any prefix but stored as qn:itembid, with their attributes
    // only.
    for (const TXMLNode& itemBid : ChildElements(request))
      if (itemBid.BaseName() == "itembid") {
        const TXMLNode copy = AppendElement(stored, "qn:itembid");
        CopyAttributes(itemBid, copy);
      }
    call.Store.PutObject(lot);

    const TXMLNode metadata = ChildNamed(attendee, "qn:metadata");
    // The history gains an element with each bid, while the metadata holds one entry per lot that
    // the next bid overwrites.
    TXMLNode current = ChildWithAttribute(metadata, "qn:bid", "internallotid", lotId);
    if (!current) current = AppendElement(metadata, "qn:bid");
    current.SetAttribute("internallotid", lotId);
    current.SetAttribute("bidid", stored.GetAttribute("bidid"));
    current.SetAttribute("bidamount", amount);
    call.Store.PutObject(attendee);
  });
  // The answer repeats the stored bid, including its new bidid and time, and adds the project id,
  // which the stored bid does not carry.
  const TXMLNode answer = LoadXML(std::string("<qn:bid ") + QnDeclaration + "/>");
  CopyAttributes(stored, answer);
  answer.SetAttribute("internaleventid", eventId);
  for (const TXMLNode& itemBid : ChildElements(stored)) AppendNodeCopy(itemBid, answer, true);
  return {true, answer.Xml(), {}};
}

}  // namespace

// "bid" gives the full answer; "event" only prepares the project.
TServiceModule BidsModule() {
  return {
      "bids",
      {},
      {},
      {},
      {{"bid", Bid}, {"event", Event}},
  };
}
