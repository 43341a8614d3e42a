// The import of items and bids: a project update whose first lot group holds only new lots
// replaces that group's stored lots (the new lots and their items get the service's ids), and a
// qn:bidhistory update joins each bid to its lot's history and makes it the bidder's current bid
// there. A lot or bidder outside the project, or an amount that is not a number, refuses the
// whole history and stores nothing.

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "platform/rtl/SysUtils.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

TXMLNode FirstLotGroupOf(const TXMLNode& project) {
  EnsureQnSelection(project);
  return project.SelectSingleNode("qn:lotgroups/qn:lotgroup");
}

// The stored ids of the first lot group's lots that an update of the whole project brings anew:
// its first group holds only new lots and it has no deletions, while the stored group has lots.
// The project wizard lists every lot it keeps and names those it drops among the deletions, so
// its update never looks like this; an update into an empty group is the wizard's to take.
std::vector<std::string> ReplacedLots(TServiceCall& call, const TXMLNode& project) {
  if (project.NodeName() != "qn:event") return {};
  EnsureQnSelection(project);
  const std::string eventId = project.GetAttribute("internaleventid");
  const TXMLNode group = FirstLotGroupOf(project);
  if (!group || project.SelectSingleNode("qn:deletions") || !IsIntegerText(eventId)) return {};
  const TXMLNodeList lots = group.SelectNodes("qn:lot");
  if (lots.Length() == 0) return {};
  for (const TXMLNode& lot : lots)
    if (IsIntegerText(lot.GetAttribute("internallotid"))) return {};
  const TXMLNode stored = StoredObject(call.Store, {"qn:event", eventId});
  const TXMLNode storedGroup = stored ? FirstLotGroupOf(stored) : TXMLNode();
  std::vector<std::string> ids;
  if (storedGroup)
    for (const TXMLNode& lot : storedGroup.SelectNodes("qn:lot")) ids.push_back(lot.GetAttribute("internallotid"));
  return ids;
}

// Item ids are not objects of the store; the next one above every item id it holds.
long long HighestItemId(TLocalStore& store) {
  long long highest = 0;
  for (const TStoreKey& key : store.Objects("qn:event"))
    if (const TXMLNode project = StoredObject(store, key))
      for (const TXMLNode& item : project.SelectNodes("//*[local-name() = 'item']")) {
        const std::string id = item.GetAttribute("internalitemid");
        if (IsIntegerText(id)) highest = std::max(highest, std::stoll(id));
      }
  return highest;
}

std::string ReplaceLots(TServiceCall& call, const TXMLNode& project, const std::vector<std::string>& replaced) {
  const std::string eventId = project.GetAttribute("internaleventid");
  std::string answer;
  call.Store.Transaction([&] {
    long long itemId = HighestItemId(call.Store);
    for (const TXMLNode& item : FirstLotGroupOf(project).SelectNodes("qn:lot/qn:items/qn:item"))
      if (!IsIntegerText(item.GetAttribute("internalitemid"))) item.SetAttribute("internalitemid", std::to_string(++itemId));
    // The new lots are stored first, so that their ids are not those of the lots they replace.
    call.Store.ApplyUpdate(project, call.UserId);
    for (const std::string& id : replaced) {
      const TXMLNode gone = LoadXML(std::string("<qn:lot ") + QnDeclaration + " deleted=\"true\"/>");
      gone.SetAttribute("internallotid", id);
      if (IsIntegerText(id) && call.Store.HasObject({"qn:lot", id})) call.Store.ApplyUpdate(gone, call.UserId);
    }
    if (const std::optional<std::string> xml = call.Store.ObjectXml({"qn:event", eventId})) answer = *xml;
  });
  return answer;
}

// The first child element of that name, made when there is none.
TXMLNode Wrapper(const TXMLNode& parent, const char* name) {
  for (const TXMLNode& child : ChildElements(parent))
    if (child.NodeName() == name) return child;
  return AppendElement(parent, name);
}

std::string StoreBidHistory(TServiceCall& call, const TXMLNode& history) {
  const std::string eventId = history.GetAttribute("internaleventid");
  const auto inProject = [&](const char* element, const std::string& id) {
    const std::optional<TStoreKey> parent = call.Store.ParentOf({element, id});
    return IsIntegerText(id) && parent && parent->Element == "qn:event" && parent->Id == eventId;
  };
  const TXMLNode answer = LoadXML(std::string("<qn:bidhistory ") + QnDeclaration + "/>");
  answer.SetAttribute("internaleventid", eventId);
  call.Store.Transaction([&] {
    long long bidId = 1000;
    if (const TXMLNode project = StoredObject(call.Store, {"qn:event", eventId}))
      for (const TXMLNode& bid : project.SelectNodes("//*[local-name() = 'bid']")) {
        const std::string id = bid.GetAttribute("bidid");
        if (IsIntegerText(id)) bidId = std::max(bidId, std::stoll(id));
      }
    for (const TXMLNode& bid : ChildElements(history)) {
      if (bid.NodeName() != "qn:bid") continue;
      const std::string lotId = bid.GetAttribute("internallotid");
      const std::string attendeeId = bid.GetAttribute("eventattendeeid");
      const std::string amount = bid.GetAttribute("bidamount");
      if (!inProject("qn:lot", lotId)) throw ELocalServiceRefusal("The lot " + lotId + " is not part of this project.");
      if (!inProject("qn:attendee", attendeeId))
        throw ELocalServiceRefusal("The bidder " + attendeeId + " is not an attendee of this project.");
      Extended value = 0;
      if (!TryStrToFloatDot(amount, value))
        throw ELocalServiceRefusal("The bid amount \"" + amount + "\" is not a number.");

      const TXMLNode lot = StoredObject(call.Store, {"qn:lot", lotId});
      const TXMLNode stored = AppendElement(Wrapper(lot, "qn:bidhistory"), "qn:bid");
      stored.SetAttribute("bidid", std::to_string(++bidId));
      stored.SetAttribute("eventattendeeid", attendeeId);
      stored.SetAttribute("internallotid", lotId);
      stored.SetAttribute("bidamount", amount);
      stored.SetAttribute("biddatetime", FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", NowUTC()));
      stored.SetAttribute("ispublished", bid.GetAttribute("ispublished") == "1" ? "1" : "0");
      call.Store.PutObject(lot);
      AppendNodeCopy(stored, answer);

      const TXMLNode attendee = StoredObject(call.Store, {"qn:attendee", attendeeId});
      const TXMLNode metadata = Wrapper(attendee, "qn:metadata");
      TXMLNode current;
      for (const TXMLNode& child : ChildElements(metadata))
        if (child.NodeName() == "qn:bid" && child.GetAttribute("internallotid") == lotId) current = child;
      if (!current) current = AppendElement(metadata, "qn:bid");
      current.SetAttribute("internallotid", lotId);
      current.SetAttribute("bidid", stored.GetAttribute("bidid"));
      current.SetAttribute("bidamount", amount);
      call.Store.PutObject(attendee);
    }
  });
  return answer.Xml();
}

// <qn:update><qn:event>...</qn:event></qn:update> with new lots in the first lot group, or
// <qn:update><qn:bidhistory>new bids</qn:bidhistory></qn:update>; anything else goes on.
TServiceAnswer Update(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::vector<TXMLNode> children = ChildElements(request);
  if (children.size() != 1) return {};
  const TXMLNode child = children.front();
  std::string objects;
  if (child.NodeName() == "qn:bidhistory") {
    // Changes to bids already stored (bid management) are another module's.
    for (const TXMLNode& bid : ChildElements(child))
      if (!bid.GetAttribute("bidid").empty() || IsTrueFlag(bid.GetAttribute("deleted"))) return {};
    objects = StoreBidHistory(call, child);
  } else {
    const std::vector<std::string> replaced = ReplacedLots(call, child);
    if (replaced.empty()) return {};
    objects = ReplaceLots(call, child, replaced);
  }
  return {true, std::string("<qn:update ") + QnDeclaration + " status=\"ok\">" + objects + "</qn:update>", {}};
}

}  // namespace

TServiceModule ItemsAndBidsImportModule() {
  return {
      "itemsandbidsimport",
      {},
      {},
      {},
      {{"update", Update}},
  };
}
