// The buyer's bid list of a project: a qn:bidhistory update stores the bids changed in the list
// (a new bid gets a bidid and becomes its bidder's current bid, a changed one replaces the stored
// bid of its bidid or bidguid) and removes the deleted ones; qn:publishbids and qn:unpublishbids
// set the project's havebidspublished and every bid's ispublished. The bid project 610 starts
// unsealed, so that its list can be edited; its sealed state is then the client's to change, and
// is stored whole.

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "platform/rtl/SysUtils.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

// Runs its body once per store: the seeded mark is set even when a sealed state already exists, so
// a state the client has stored is left alone. Mark and object are written in one transaction, so
// the store does not end up marked without the object.
void EnsureUnsealedBidProject(TServiceCall& call) {
  if (call.Store.IsSeeded("bidmanagement")) return;
  call.Store.Transaction([&] {
    call.Store.MarkSeeded("bidmanagement");
    if (call.Store.HasObject({"qn:projectsealedbidstate", BidProjectId})) return;
    call.Store.PutObject(LoadXML(std::string("<qn:projectsealedbidstate ") + QnDeclaration + " internaleventid=\"" +
                                 BidProjectId + "\" unsealeddatetime=\"2026-12-15T07:00:00\"/>"));
  });
}

// Gives the project id only after it has passed as an integer; the callers use the result directly
// as a store key and in messages.
std::string ProjectIdOf(const TXMLNode& element) {
  const std::string id = element.GetAttribute("internaleventid");
  if (!IsIntegerText(id)) throw ELocalServiceRefusal("The request names no project.");
  return id;
}

// True only when the object's direct parent in the store is the qn:event with this id. An id that
// is no integer is turned down before the store is asked.
bool InProject(TServiceCall& call, const char* element, const std::string& id, const std::string& projectId) {
  if (!IsIntegerText(id)) return false;
  const std::optional<TStoreKey> parent = call.Store.ParentOf({element, id});
  return parent && parent->Element == "qn:event" && parent->Id == projectId;
}

// Finds the lot's history or adds an empty one to the node it was given, so calling it can change
// the lot. The addition lasts only if the caller then puts the lot in the store.
TXMLNode History(const TXMLNode& lot) {
  for (const TXMLNode& child : ChildElements(lot))
    if (child.NodeName() == "qn:bidhistory") return child;
  return AppendElement(lot, "qn:bidhistory");
}

// The search starts with // and so covers the whole document the project node belongs to, whatever
// prefix the elements use. Counting starts at 1000: a project without integer bid ids gives 1000,
// and its first new bid becomes 1001.
long long HighestBidId(const TXMLNode& project) {
  long long highest = 1000;
  for (const TXMLNode& bid : project.SelectNodes("//*[local-name() = 'bidhistory']/*[local-name() = 'bid']")) {
    const std::string id = bid.GetAttribute("bidid");
    if (IsIntegerText(id)) highest = std::max(highest, std::stoll(id));
  }
  return highest;
}

// The stored bid the list's bid stands for: the same bidid, or for a bid without one the same
// bidguid.
TXMLNode StoredBid(const TXMLNode& history, const TXMLNode& bid) {
  const std::string id = bid.GetAttribute("bidid");
  const std::string guid = bid.GetAttribute("bidguid");
  for (const TXMLNode& stored : ChildElements(history)) {
    // A bid that carries a bidid is matched by that alone. If the id is not in the history, the
    // bidguid is not tried and the caller treats the bid as new.
    if (!id.empty() && stored.GetAttribute("bidid") == id) return stored;
    if (id.empty() && !guid.empty() && stored.GetAttribute("bidguid") == guid) return stored;
  }
  return {};
}

// A new bid is its bidder's current bid on the lot (the attendee's qn:metadata).
void MakeCurrentBid(TServiceCall& call, const TXMLNode& bid) {
  const TXMLNode attendee = StoredObject(call.Store, {"qn:attendee", bid.GetAttribute("eventattendeeid")});
  TXMLNode metadata;
  for (const TXMLNode& child : ChildElements(attendee))
    if (child.NodeName() == "qn:metadata") metadata = child;
  if (!metadata) metadata = AppendElement(attendee, "qn:metadata");
  const std::string lotId = bid.GetAttribute("internallotid");
  TXMLNode current;
  for (const TXMLNode& child : ChildElements(metadata))
    if (child.NodeName() == "qn:bid" && child.GetAttribute("internallotid") == lotId) current = child;
  if (!current) current = AppendElement(metadata, "qn:bid");
  current.SetAttribute("internallotid", lotId);
  current.SetAttribute("bidid", bid.GetAttribute("bidid"));
  current.SetAttribute("bidamount", bid.GetAttribute("bidamount"));
  call.Store.PutObject(attendee);
}

// Works in two passes over the same list: the first only checks, the second changes the store. A
// refusal for the last bid therefore leaves the earlier ones unstored too.
TServiceAnswer StoreBidHistory(TServiceCall& call, const TXMLNode& changes) {
  const std::string projectId = ProjectIdOf(changes);
  if (!call.Store.HasObject({"qn:event", projectId}))
    throw ELocalServiceRefusal("The project " + projectId + " does not exist.");
  for (const TXMLNode& bid : ChildElements(changes)) {
    if (bid.NodeName() != "qn:bid") throw ELocalServiceRefusal("The bid history holds a " + bid.NodeName() + ".");
    const std::string lotId = bid.GetAttribute("internallotid");
    // Lot and bidder are checked for deleted bids as well, since the second pass loads the lot of
    // a deletion in the same way.
    if (!InProject(call, "qn:lot", lotId, projectId))
      throw ELocalServiceRefusal("The lot " + lotId + " is not part of this project.");
    if (!InProject(call, "qn:attendee", bid.GetAttribute("eventattendeeid"), projectId))
      throw ELocalServiceRefusal("The bidder " + bid.GetAttribute("eventattendeeid") + " is not an attendee of this project.");
    // Only the test matters here: the parsed number is dropped and the bid keeps the text as sent.
    // A deleted bid may come without a usable amount.
    Extended amount = 0;
    if (bid.GetAttribute("deleted") != "true" && !TryStrToFloatDot(bid.GetAttribute("bidamount"), amount))
      throw ELocalServiceRefusal("The bid amount \"" + bid.GetAttribute("bidamount") + "\" is not a number.");
  }
  call.Store.Transaction([&] {
    // Read once for the whole batch and counted up in memory: if the highest stored id is 1004,
    // two new bids get 1005 and 1006.
    long long nextId = HighestBidId(StoredObject(call.Store, {"qn:event", projectId}));
    for (const TXMLNode& bid : ChildElements(changes)) {
      // The lot is fetched anew for each bid and put back at the end of the turn, so that several
      // changes to one lot build on each other.
      const TXMLNode lot = StoredObject(call.Store, {"qn:lot", bid.GetAttribute("internallotid")});
      const TXMLNode history = History(lot);
      // Must be looked up before the copy is appended below; a new bid with a bidguid would
      // otherwise find its own copy and pass for a stored one.
      const TXMLNode stored = StoredBid(history, bid);
      if (bid.GetAttribute("deleted") == "true") {
        // Deleting a bid that is not in the history is no error; the turn then removes nothing.
        if (stored) stored.Detach();
      } else {
        const TXMLNode copy = AppendElement(history, "qn:bid");
        CopyAttributes(bid, copy);
        for (const TXMLNode& child : ChildElements(bid)) AppendNodeCopy(child, copy, true);
        copy.RemoveAttribute("modified");
        // The copy takes over the stored bidid, which matters when the match was made by bidguid
        // and the sent bid has no id. It is moved in front of the old element before that one is
        // detached, so the bid keeps its place in the list.
        if (stored) {
          copy.SetAttribute("bidid", stored.GetAttribute("bidid"));
          history.InsertBefore(copy, stored);
          stored.Detach();
        } else {
          // Whatever bidid was sent is overwritten here, so a new bid's id comes from the
          // service's own count.
          copy.SetAttribute("bidid", std::to_string(++nextId));
          // A time sent with the bid is kept. In the format, nn stands for minutes, because mm is
          // the month, and the quoted T is taken literally; the time is UTC.
          if (copy.GetAttribute("biddatetime").empty())
            copy.SetAttribute("biddatetime", FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", NowUTC()));
          // Only an explicit "1" survives; a missing or other value becomes "0", so each new bid
          // has the attribute.
          if (copy.GetAttribute("ispublished") != "1") copy.SetAttribute("ispublished", "0");
          MakeCurrentBid(call, copy);
        }
      }
      call.Store.PutObject(lot);
    }
  });
  return {true, std::string("<qn:update ") + QnDeclaration + " status=\"ok\"/>", {}};
}

// Handles both directions through one flag text: publishing gives "1", unpublishing "0", and the
// same text goes to the bids and to the project. Only the name of the answer's element differs
// otherwise.
TServiceAnswer Publish(TServiceCall& call, const TXMLNode& request, bool publishing) {
  const std::string projectId = ProjectIdOf(request);
  if (!call.Store.HasObject({"qn:event", projectId}))
    throw ELocalServiceRefusal("The project " + projectId + " does not exist.");
  const std::string flag = publishing ? "1" : "0";
  call.Store.Transaction([&] {
    const TXMLNode project = StoredObject(call.Store, {"qn:event", projectId});
    // The path below uses the qn prefix, so the prefix has to be made known to the selection
    // first.
    EnsureQnSelection(project);
    for (const TXMLNode& lotNode : project.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot")) {
      // The lots found in the project only supply ids; the change is made on the lot loaded as its
      // own object, which is also what gets saved. An id without a stored lot is passed over.
      const TXMLNode lot = StoredObject(call.Store, {"qn:lot", lotNode.GetAttribute("internallotid")});
      if (!lot) continue;
      bool changed = false;
      for (const TXMLNode& child : ChildElements(lot))
        if (child.NodeName() == "qn:bidhistory")
          for (const TXMLNode& bid : ChildElements(child)) {
            // A TXMLNode is a handle: setting an attribute through a const reference still changes
            // the lot's tree, which is why saving the lot is enough.
            bid.SetAttribute("ispublished", flag);
            changed = true;
          }
      // Lots without bids are not written back.
      if (changed) call.Store.PutObject(lot);
    }
    // The update names only the project and the one attribute to change, and runs in the same
    // transaction as the bids, so project and bids change together.
    const TXMLNode update = LoadXML(std::string("<qn:event ") + QnDeclaration + "/>");
    update.SetAttribute("internaleventid", projectId);
    update.SetAttribute("havebidspublished", flag);
    call.Store.ApplyUpdate(update, call.UserId);
  });
  const TXMLNode answer = LoadXML(std::string("<qn:") + (publishing ? "publishbids " : "unpublishbids ") + QnDeclaration + "/>");
  answer.SetAttribute("internaleventid", projectId);
  answer.SetAttribute("status", "ok");
  return {true, answer.Xml(), {}};
}

// <qn:update> with one qn:bidhistory, qn:publishbids or qn:unpublishbids; other updates go on.
TServiceAnswer UpdateBids(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::vector<TXMLNode> children = ChildElements(request);
  if (children.size() != 1) return {};
  const std::string name = children.front().NodeName();
  if (name == "qn:bidhistory") return StoreBidHistory(call, children.front());
  if (name == "qn:publishbids") return Publish(call, children.front(), true);
  if (name == "qn:unpublishbids") return Publish(call, children.front(), false);
  return {};
}

// Only prepares the data: it returns an empty answer in each case, so the project itself is still
// delivered by another handler.
TServiceAnswer Event(TServiceCall& call) {
  if (ParseRequest(call).GetAttribute("internaleventid") == BidProjectId) EnsureUnsealedBidProject(call);
  return {};
}

// Creates the starting state just before it is read for the first time, then leaves the answer to
// others as Event does.
TServiceAnswer RequestObject(TServiceCall& call) {
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  if (object.NodeName() == "qn:projectsealedbidstate" && object.GetAttribute("internaleventid") == BidProjectId)
    EnsureUnsealedBidProject(call);
  return {};
}

// The sealed state is kept whole: a state sent without unsealeddatetime is sealed again.
TServiceAnswer UpdateObject(TServiceCall& call) {
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  if (object.NodeName() != "qn:projectsealedbidstate") return {};
  const std::string projectId = ProjectIdOf(object);
  // The missing attribute is sent as an empty one, so that the update carries a value to put in
  // place of the stored time.
  if (!object.HasAttribute("unsealeddatetime")) object.SetAttribute("unsealeddatetime", "");
  std::string answer;
  call.Store.Transaction([&] {
    call.Store.ApplyUpdate(object, call.UserId);
    // Read back after the update, so the client gets the state as stored and the project below
    // copies its time from the same text.
    answer = call.Store.ObjectXml({"qn:projectsealedbidstate", projectId}).value_or(std::string());
    // The project carries its sealed state, as the client reads it from the project's node.
    if (call.Store.HasObject({"qn:event", projectId})) {
      const TXMLNode project = LoadXML(std::string("<qn:event ") + QnDeclaration + "/>");
      project.SetAttribute("internaleventid", projectId);
      project.SetAttribute("unsealeddatetime", LoadXML(answer).GetAttribute("unsealeddatetime"));
      call.Store.ApplyUpdate(project, call.UserId);
    }
  });
  return {true, PackedObjectAnswer(answer), {}};
}

}  // namespace

// "event" and "requestdataobject" are hooked only to seed the state ahead of the real answer;
// "update" and "updatedataobject" do answer, but only for the bid and sealed-state elements.
TServiceModule BidManagementModule() {
  return {
      "bidmanagement",
      {},
      {},
      {},
      {{"update", UpdateBids},
       {"event", Event},
       {"requestdataobject", RequestObject},
       {"updatedataobject", UpdateObject}},
  };
}
