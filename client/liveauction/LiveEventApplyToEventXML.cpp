// Writing a live event into its project's qn:event element: bid windows become lot groups, lots
// lots and bid values items, matched by the internal keys both sides store.
#include <set>
#include <string>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataParser.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/liveauction/LiveEventLoaders.h"
#include "client/liveauction/UnitQVLiveEvent.h"

namespace {

std::string NewBracedGuid() { return "{" + NewGuidString() + "}"; }

// The path is relative to the event node, so groups already moved to qn:deletions do not match.
// The key passes through XPathStringLiteral because it becomes part of an expression.
std::string LotGroupPath(const std::string& key) {
  return "qn:lotgroups/qn:lotgroup[@internallotgroupid = " + XPathStringLiteral(key) + "]";
}
// Any lot group is searched, so a lot is found by key even when it sits under another group than
// its window's.
std::string LotPath(const std::string& key) {
  return "qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = " + XPathStringLiteral(key) + "]";
}
std::string ItemPath(const std::string& key) {
  return "qn:lotgroups/qn:lotgroup/qn:lot/qn:items/qn:item[@internalitemid = " + XPathStringLiteral(key) + "]";
}

// Flagged and moved under the event's qn:deletions, for the service to delete.
void MoveToDeletions(const TXMLNode& eventNode, const TXMLNode& node) {
  SetAttribute(node, "deleted", "true");
  // Appending a node that is already in the tree moves it, together with everything beneath it.
  SelectOrCreateNode(eventNode, "qn:deletions").AppendChild(node);
}

void MarkModified(const TXMLNode& node) { SetAttribute(node, "modified", "true"); }

// A key that finds no node may have been written for another project (a copied or mislinked
// live event): the project's own node at the same place is taken then, unless another record
// of the live event holds its key, so that saving updates the project's parts instead of
// adding copies of them.
TXMLNode NodeAtPlace(const TXMLNode& parent, const std::string& path, const std::string& keyName,
                     const std::set<std::string>& claimed) {
  // The parent is empty when, for example, the event has no qn:lotgroups yet.
  if (parent.IsEmpty()) return {};
  // The first unclaimed node in the path's result wins: of two nodes with keys A and B, where
  // another record holds A, B is returned.
  for (const TXMLNode& node : parent.SelectNodes(path))
    if (claimed.count(GetAttribute(node, keyName)) == 0) return node;
  return {};
}

// The bid value's embedded qn:item, read where it is: a bid value without one is not given one.
TXMLNode EmbeddedItem(TQVLiveEventBidValue& bidValue) {
  // Only this parser type exposes an XML node; with any other the result is an empty node.
  auto* parser = dynamic_cast<TQVDataParserMSXML*>(&bidValue.Parser());
  if (!parser) return {};
  EnsureQnSelection(parser->GetNode());
  return SelectNode(parser->GetNode(), "qn:item");
}

}  // namespace

// Runs in a fixed order: a deleted live event is taken out of the project and nothing else
// happens; otherwise the event key is settled, the engine loaded, the windows and lots checked,
// deleted parts moved away and the rest written. Records may change too, since keys are created or
// taken over from the project along the way.
void TQVLiveEvent::ApplyToEventXML(const TXMLNode& eventNode) {
  // The paths below use the qn prefix, which XPath can resolve only once it is bound to a
  // namespace.
  EnsureQnSelection(eventNode);
  if (GetIsDeleted().GetAsBoolean()) {
    for (const TXMLNode& group : eventNode.SelectNodes("qn:lotgroups/qn:lotgroup")) MoveToDeletions(eventNode, group);
    for (const TXMLNode& wexel : eventNode.SelectNodes("qn:eventwexels/qn:eventwexel"))
      MoveToDeletions(eventNode, wexel);
    // Formulas are flagged where they stand rather than moved, and those already flagged are
    // passed over.
    for (const TXMLNode& formula : eventNode.SelectNodes("qn:wexelformulas/qn:formulas/qn:formula[not(@deleted)]"))
      SetAttribute(formula, "deleted", "true");
    // The nodes these keys named now lie under qn:deletions, so the records give up their links to
    // them.
    TQVLiveEventLotList& lots = GetLots();
    for (int i = 0; i < lots.Count(); ++i) lots.GetItem(i).GetInternalLotID().Clear();
    TQVLiveEventBidWindowList& windows = GetBidWindows();
    for (int i = 0; i < windows.Count(); ++i) windows.GetItem(i).GetInternalLotGroupID().Clear();
    TQVLiveEventBidValueList& bidValues = GetBidValues();
    for (int i = 0; i < bidValues.Count(); ++i) bidValues.GetItem(i).GetInternalItemID().Clear();
    return;
  }

  // A new live event takes over the project's key if there is one; otherwise one fresh key is
  // given to both sides, so that they agree from the first save on.
  if (IsNew()) {
    const std::string projectKey = GetAttribute(eventNode, "internaleventid");
    if (!projectKey.empty()) {
      GetInternalEventID().SetAsString(projectKey);
    } else {
      const std::string key = NewBracedGuid();
      SetAttribute(eventNode, "internaleventid", key);
      GetInternalEventID().SetAsString(key);
    }
    SetAttribute(eventNode, "liveeventid", GetLiveEventID().GetAsString());
  }

  // WriteLotGroups needs the engine for the windows' start and close times. Loading it here means
  // that an exception from the loader leaves the lot groups untouched.
  const std::unique_ptr<TLiveEvent> engineEvent = LoadLiveEventEngine(*this);

  // Only Dutch windows and lots know their modified state and their times: refuse a standard
  // window or lot before anything of the project is changed, not halfway through it.
  TQVLiveEventBidWindowList& windows = GetBidWindows();
  for (int i = 0; i < windows.Count(); ++i) {
    TQVLiveEventBidWindow& window = windows.GetItem(i);
    if (window.GetIsDeleted().GetAsBoolean()) continue;
    if (window.GetLiveEventBidWindowTypeID().GetAsInteger() != 0)
      throw EQuarnelError(Format(Translate(SApplyWindowNotDutch), {window.GetBidWindowIndex().GetText()}));
    // The qualified IsModified call asks the base record and bypasses any override. A lot of
    // another type than 0 is refused only when that answer is false.
    for (TQVLiveEventLot* lot : GetLotsOfBidWindow(&window))
      if (!lot->GetIsDeleted().GetAsBoolean() && lot->GetLiveEventLotTypeID().GetAsInteger() != 0 &&
          !lot->TQVLiveEventRecord::IsModified())
        throw EQuarnelError(Format(Translate(SApplyLotNotDutch), {lot->GetDisplayName().GetAsString()}));
  }

  // Removal comes first, so that the look-ups in WriteLotGroups cannot find a node that is due for
  // deletion.
  RemoveDeletedParts(eventNode);
  WriteLotGroups(eventNode, *engineEvent);
}

void TQVLiveEvent::RemoveDeletedParts(const TXMLNode& eventNode) {
  // A part that was never written to the project, or has already left with its parent, finds no
  // node and is skipped.
  const auto remove = [&eventNode](const std::string& path) {
    const TXMLNode node = SelectNode(eventNode, path);
    if (!node.IsEmpty()) MoveToDeletions(eventNode, node);
  };
  // Parents go before children: when a window and one of its lots are both deleted, the group
  // takes the lot along, the lot's own path then finds nothing, and each node moves once.
  TQVLiveEventBidWindowList& windows = GetBidWindows();
  for (int i = 0; i < windows.Count(); ++i)
    if (windows.GetItem(i).GetIsDeleted().GetAsBoolean())
      remove(LotGroupPath(windows.GetItem(i).GetInternalLotGroupID().GetAsString()));
  TQVLiveEventLotList& lots = GetLots();
  for (int i = 0; i < lots.Count(); ++i)
    if (lots.GetItem(i).GetIsDeleted().GetAsBoolean()) remove(LotPath(lots.GetItem(i).GetInternalLotID().GetAsString()));
  TQVLiveEventBidValueList& bidValues = GetBidValues();
  for (int i = 0; i < bidValues.Count(); ++i)
    if (bidValues.GetItem(i).GetIsDeleted().GetAsBoolean())
      remove(ItemPath(bidValues.GetItem(i).GetInternalItemID().GetAsString()));
}

// Each window finds its group in three steps: by internal key, then by index among unclaimed
// groups, and finally by creating one. WriteLot and WriteItem follow the same pattern one level
// further down.
void TQVLiveEvent::WriteLotGroups(const TXMLNode& eventNode, TLiveEvent& engineEvent) {
  TQVLiveEventBidWindowList& windows = GetBidWindows();
  for (int i = 0; i < windows.Count(); ++i) {
    TQVLiveEventBidWindow& window = windows.GetItem(i);
    if (window.GetIsDeleted().GetAsBoolean()) continue;
    TXMLNode group = SelectNode(eventNode, LotGroupPath(window.GetInternalLotGroupID().GetAsString()));
    if (group.IsEmpty()) {
      // Holds the keys of all other windows, deleted ones included, so that a group belonging to
      // one of them is not taken over.
      std::set<std::string> claimed;
      for (int k = 0; k < windows.Count(); ++k)
        if (k != i) claimed.insert(windows.GetItem(k).GetInternalLotGroupID().GetAsString());
      group = NodeAtPlace(SelectNode(eventNode, "qn:lotgroups"),
                          "qn:lotgroup[@lotgroupid = " + XPathStringLiteral(window.GetBidWindowIndex().GetText()) + "]",
                          "internallotgroupid", claimed);
      // The record adopts the key of the group it took, so the next save matches by key at once.
      if (!group.IsEmpty()) window.GetInternalLotGroupID().SetAsString(GetAttribute(group, "internallotgroupid"));
    }
    if (group.IsEmpty()) {
      const TXMLNode groups = SelectOrCreateNode(eventNode, "qn:lotgroups");
      group = AppendElement(groups, "qn:lotgroup");
      // Only a new window gets a fresh key. A stored window whose group was not found keeps its
      // key and passes it to the new group.
      if (window.IsNew()) window.GetInternalLotGroupID().SetAsString(NewBracedGuid());
      SetAttribute(group, "internallotgroupid", window.GetInternalLotGroupID().GetAsString());
      MarkModified(groups);
      MarkModified(group);
    }
    // The unqualified IsModified is the live event's own, so a change to the event marks every
    // group written.
    if (window.IsModified() || IsModified()) {
      MarkModified(group.ParentNode());
      MarkModified(group);
    }
    SetAttribute(group, "internaleventid", GetInternalEventID().GetAsString());
    const std::string index = window.GetBidWindowIndex().GetText();
    SetAttribute(group, "lotgroupid", index);
    SetAttribute(group, "name", index);
    // A baseline for all the timing attributes; starttime, endtime and pendingseconds get their
    // real values below, and the others stay at 0.
    for (const char* name :
         {"starttime", "endtime", "pendingtime", "autoextendseconds", "autoextendtype", "spotlightseconds", "pendingseconds"})
      SetAttribute(group, name, "0");
    SetAttribute(group, "timelocked", "");
    // The times are taken from the engine's window of the same Id, which relies on engineEvent
    // having been loaded from this live event.
    const TLiveEventBidWindow* times = engineEvent.GetBidWindows().FindByID(window.GetLiveEventBidWindowID().GetAsString());
    SetAttribute(group, "starttime", DateTimeToISO(times->GetStartTime()));
    SetAttribute(group, "endtime", DateTimeToISO(times->GetCloseTime()));
    SetAttribute(group, "pendingseconds", IntToStr(times->GetPendingSeconds()));
    // Lots come after the group has its key, because WriteLot copies that key from the parent
    // node.
    for (TQVLiveEventLot* lot : GetLotsOfBidWindow(&window)) WriteLot(eventNode, *lot, group);
  }
}

void TQVLiveEvent::WriteLot(const TXMLNode& eventNode, TQVLiveEventLot& lot, const TXMLNode& lotGroup) {
  // RemoveDeletedParts has already dealt with deleted lots; going on would create them again.
  if (lot.GetIsDeleted().GetAsBoolean()) return;
  TXMLNode node = SelectNode(eventNode, LotPath(lot.GetInternalLotID().GetAsString()));
  if (node.IsEmpty()) {
    std::set<std::string> claimed;
    TQVLiveEventLotList& lots = GetLots();
    for (int k = 0; k < lots.Count(); ++k)
      if (&lots.GetItem(k) != &lot) claimed.insert(lots.GetItem(k).GetInternalLotID().GetAsString());
    // Unlike the search by key, this one stays within the given lot group: a lot with index 3 can
    // only take over that group's lot 3.
    node = NodeAtPlace(lotGroup, "qn:lot[@lotid = " + XPathStringLiteral(lot.GetLotIndex().GetText()) + "]",
                       "internallotid", claimed);
    if (!node.IsEmpty()) lot.GetInternalLotID().SetAsString(GetAttribute(node, "internallotid"));
  }
  if (node.IsEmpty()) {
    node = AppendElement(lotGroup, "qn:lot");
    // As with windows, a lot that was stored before keeps its key even when its node has to be
    // made again.
    if (lot.IsNew()) lot.GetInternalLotID().SetAsString(NewBracedGuid());
    SetAttribute(node, "internallotid", lot.GetInternalLotID().GetAsString());
    MarkModified(node);
  }
  if (lot.IsModified() || IsModified()) MarkModified(node);
  // A lot found under another lot group stays there.
  SetAttribute(node, "internallotgroupid", GetAttribute(node.ParentNode(), "internallotgroupid"));
  SetAttribute(node, "lotid", lot.GetLotIndex().GetText());
  SetAttribute(node, "lottypeid", "1");
  SetAttribute(node, "name", lot.GetDisplayName().GetAsString());
  // Written on every save, so a different value in the project for any of these is replaced.
  static constexpr std::pair<const char*, const char*> fixed[] = {
      {"currencyid", "0"},
      {"minimumbiddecrement", "1"},
      {"isminimumbiddecrementpercent", "0"},
      {"minimumbidderdecrement", "1"},
      {"isminimumbidderdecrementpercent", "0"},
      {"perunitpricing", "1"},
      {"itemlevelbidding", "1"},
      {"canopen", "1"},
      {"bidtietype", "1"},
      {"boitemgroupitemid", "0"},
  };
  for (const auto& [name, value] : fixed) SetAttribute(node, name, value);
  TQVLiveEventBidValueList& bidValues = GetBidValues();
  // A bid value used by two lots comes through here twice. The first pass creates or finds its
  // item; the second finds the same item by key and updates it where it is, so no copy appears
  // under the second lot.
  for (int i = 0; i < bidValues.Count(); ++i)
    if (lot.UsesBidValue(&bidValues.GetItem(i))) WriteItem(eventNode, bidValues.GetItem(i), node);
}

void TQVLiveEvent::WriteItem(const TXMLNode& eventNode, TQVLiveEventBidValue& bidValue, const TXMLNode& lotNode) {
  if (bidValue.GetIsDeleted().GetAsBoolean()) return;
  TXMLNode item = SelectNode(eventNode, ItemPath(bidValue.GetInternalItemID().GetAsString()));
  if (item.IsEmpty()) {
    std::set<std::string> claimed;
    TQVLiveEventBidValueList& bidValues = GetBidValues();
    // Other bid values' keys are claimed whether or not those bid values are deleted or used by
    // this lot.
    for (int k = 0; k < bidValues.Count(); ++k)
      if (&bidValues.GetItem(k) != &bidValue) claimed.insert(bidValues.GetItem(k).GetInternalItemID().GetAsString());
    item = NodeAtPlace(lotNode,
                       "qn:items/qn:item[@itemid = " + XPathStringLiteral(bidValue.GetBidValueIndex().GetText()) + "]",
                       "internalitemid", claimed);
    if (!item.IsEmpty()) bidValue.GetInternalItemID().SetAsString(GetAttribute(item, "internalitemid"));
  }
  if (item.IsEmpty()) {
    // An existing qn:items element is reused, so new items join the ones already there.
    const TXMLNode items = SelectOrCreateNode(lotNode, "qn:items");
    item = AppendElement(items, "qn:item");
    if (bidValue.IsNew()) bidValue.GetInternalItemID().SetAsString(NewBracedGuid());
    SetAttribute(item, "internalitemid", bidValue.GetInternalItemID().GetAsString());
    MarkModified(items);
    MarkModified(item);
  }
  if (bidValue.IsModified() || IsModified()) MarkModified(item);
  // Supplies the attributes that are not taken from the record's own fields, such as the
  // description and part number.
  const TXMLNode embedded = EmbeddedItem(bidValue);
  // Two steps up, past qn:items, to the lot that really holds the item. It can differ from lotNode
  // when the item was found by key, and the parent keys written below must match the item's actual
  // place.
  const TXMLNode lot = item.ParentNode().ParentNode();
  SetAttribute(item, "internallotid", GetAttribute(lot, "internallotid"));
  SetAttribute(item, "internallotgroupid", GetAttribute(lot.ParentNode(), "internallotgroupid"));
  SetAttribute(item, "itemid", bidValue.GetBidValueIndex().GetText());
  SetAttribute(item, "name", bidValue.GetDisplayName().GetAsString());
  SetAttribute(item, "description", GetAttribute(embedded, "description"));
  SetAttribute(item, "partnumber", GetAttribute(embedded, "partnumber"));
  // As stored: a bid value without a quantity leaves the item without one.
  SetAttribute(item, "quantity", bidValue.GetQuantity().GetText());
  SetAttribute(item, "pricedper", bidValue.GetQuantityPerBidValue().GetText());
  // The embedded item's units are only the fallback: when the bid value's unit is found in the
  // list, its suffix replaces them.
  std::string units = GetAttribute(embedded, "pricedperunits");
  if (TQVLiveEventUnit* unit = GetUnits().FindByID(bidValue.GetLiveEventUnitID().GetAsString()))
    units = unit->GetSuffix().GetAsString();
  SetAttribute(item, "pricedperunits", units);
  SetAttribute(item, "destination", GetAttribute(embedded, "destination"));
  SetAttribute(item, "originalprice", bidValue.GetOriginalValue().GetText());
  for (const char* name : {"ceilingprice", "startprice", "qualificationprice"}) SetAttribute(item, name, "0");
  for (const char* name : {"boitemgroupitemid", "weight", "volume"})
    SetAttribute(item, name, GetAttribute(embedded, name));
}
