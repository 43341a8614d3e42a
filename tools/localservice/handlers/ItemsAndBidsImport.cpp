// The import of items and bids: a project update whose first lot group holds only new lots
// replaces that group's stored lots (the new lots and their items get the service's ids). The
// imported bids go to the bid list's qn:bidhistory update (BidManagement.cpp).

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

// <qn:update><qn:event>...</qn:event></qn:update> with new lots in the first lot group; anything
// else goes on (the imported bids are the bid list's update).
TServiceAnswer UpdateImport(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::vector<TXMLNode> children = ChildElements(request);
  if (children.size() != 1) return {};
  const TXMLNode child = children.front();
  const std::vector<std::string> replaced = ReplacedLots(call, child);
  if (replaced.empty()) return {};
  const std::string objects = ReplaceLots(call, child, replaced);
  return {true, std::string("<qn:update ") + QnDeclaration + " status=\"ok\">" + objects + "</qn:update>", {}};
}

}  // namespace

TServiceModule ItemsAndBidsImportModule() {
  return {
      "itemsandbidsimport",
      {},
      {},
      {},
      {{"update", UpdateImport}},
  };
}
