// Bid optimisation: the project's model (op:event), the scenario listing and the scenarios. The
// store keeps a scenario's definition and solution as its children op:scenario and op:solution;
// on the wire they travel as the XML texts in scenarioxml and solutionxml.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include <lpsolve/lp_lib.h>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelCompression.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/optimization/UnitMathProgFileAccess.h"
#include "platform/os/Folders.h"
#include "platform/os/Process.h"
#include "platform/rtl/SysUtils.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

constexpr const char* OpNamespace = "quarnel-optimization-1.0";

bool IsNumber(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The stored scenario in its wire form.
std::string WireScenario(const std::string& storedXml) {
  const TXMLNode scenario = LoadXML(storedXml);
  for (const auto& [child, attribute] : {std::pair{"scenario", "scenarioxml"}, std::pair{"solution", "solutionxml"}}) {
    for (TXMLNode node = scenario.FirstChild(); node;) {
      const TXMLNode next = node.NextSibling();
      if (node.NodeType() == NODE_ELEMENT && node.BaseName() == child && node.NamespaceURI() == OpNamespace) {
        scenario.SetAttribute(attribute, node.Xml());
        scenario.RemoveChild(node);
      }
      node = next;
    }
  }
  return scenario.Xml();
}

// What the client keeps on its copy of a scenario for its tree and its runs; never stored.
bool IsClientMarker(const std::string& name) {
  return name.rfind("treenode", 0) == 0 || name.rfind("progress_", 0) == 0 || name == "received" ||
         name == "executing" || name == "queueid";
}

void RemoveClientMarkers(const TXMLNode& element) {
  std::vector<std::string> names;
  for (const TXMLNode& attribute : element.Attributes())
    if (IsClientMarker(attribute.NodeName())) names.push_back(attribute.NodeName());
  for (const std::string& name : names) element.RemoveAttribute(name);
  for (TXMLNode child = element.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT) RemoveClientMarkers(child);
}

// An incoming scenario in the stored form; ELocalServiceRefusal for texts that are no XML.
TXMLNode StoredScenario(const TXMLNode& wire) {
  const TXMLNode scenario = LoadXML(wire.Xml());
  for (const char* attribute : {"scenarioxml", "solutionxml"}) {
    if (!scenario.HasAttribute(attribute)) continue;
    const std::string text = scenario.GetAttribute(attribute);
    scenario.RemoveAttribute(attribute);
    if (text.empty()) continue;
    try {
      AppendNodeCopy(LoadXML(text), scenario, true);
    } catch (const std::exception&) {
      throw ELocalServiceRefusal(std::string("The scenario's ") + attribute + " is not well-formed XML.");
    }
  }
  RemoveClientMarkers(scenario);
  return scenario;
}

// <qn:scenario boscenarioid="..."/>: the scenario whole, in its wire form.
TServiceAnswer Scenario(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::string id = request.GetAttribute("boscenarioid");
  const std::optional<std::string> xml = call.Store.ObjectXml({"qn:scenario", id});
  if (!xml) throw ELocalServiceRefusal("The scenario " + id + " does not exist; it may have been deleted.");
  const TXMLNode answer = LoadXML(WireScenario(*xml));
  answer.SetAttribute("received", "true");
  return {true, answer.Xml(), {}};
}

bool EnsureProjectModel(TServiceCall& call, const std::string& id);

// The model request with forceupdate="1": the optimisation data is built again from the project,
// so the model takes the project's revision and every scenario of the project goes (from the
// listing too). Other model requests go on to the stored model.
TServiceAnswer OptimizationEvent(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  if (request.NamespaceURI() != OpNamespace) return {};
  const std::string id = request.GetAttribute("internaleventid");
  EnsureProjectModel(call, id);
  if (request.GetAttribute("forceupdate") != "1") return {};
  std::string answer;
  call.Store.Transaction([&] {
    const std::optional<std::string> stored = call.Store.ObjectXml({"op:event", id});
    if (!stored) throw ELocalServiceRefusal("The project " + id + " has no optimisation data.");
    for (const TStoreKey& key : call.Store.Objects("qn:scenario")) {
      const std::optional<std::string> xml = call.Store.ObjectXml(key);
      if (!xml || LoadXML(*xml).GetAttribute("internaleventid") != id) continue;
      const TXMLNode gone = LoadXML(std::string("<qn:scenario ") + QnDeclaration + " deleted=\"true\"/>");
      gone.SetAttribute("boscenarioid", key.Id);
      call.Store.ApplyUpdate(gone, call.UserId);
    }
    const TXMLNode event = LoadXML(*stored);
    const TXMLNode update = LoadXML(std::string("<op:event xmlns:op=\"") + OpNamespace + "\"/>");
    update.SetAttribute("internaleventid", id);
    update.SetAttribute("bidoptimizationrevision", event.GetAttribute("revision"));
    call.Store.ApplyUpdate(update, call.UserId);
    answer = *call.Store.ObjectXml({"op:event", id});
  });
  return {true, answer, {}};
}

// The project whose model lists the attendee.
std::string EventOfAttendee(TLocalStore& store, const std::string& eventAttendeeId) {
  for (const TStoreKey& key : store.Objects("op:event")) {
    const std::optional<std::string> xml = store.ObjectXml(key);
    if (!xml) continue;
    const TXMLNode event = LoadXML(*xml);
    for (const TXMLNode& attendee : event.SelectNodes("*[local-name()='attendees']/*[local-name()='attendee']"))
      if (attendee.GetAttribute("eventattendeeid") == eventAttendeeId) return key.Id;
  }
  throw ELocalServiceRefusal("The attendee " + eventAttendeeId + " takes part in no optimisation model.");
}

TXMLNode SelectOp(const TXMLNode& node, const std::string& xpath) {
  EnsureSelectionNamespace(node, "op", std::string("xmlns:op='") + OpNamespace + "'");
  return node.SelectSingleNode(xpath);
}

bool IsAmountText(const std::string& text) {
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0' && text.find_first_of("xXpPnNiI") == std::string::npos;
}

// The highest number any stored model gives the attribute.
long long HighestNumberIn(TLocalStore& store, const std::string& attribute) {
  long long highest = 0;
  for (const TStoreKey& key : store.Objects("op:event")) {
    const std::optional<std::string> xml = store.ObjectXml(key);
    if (!xml) continue;
    for (const TXMLNode& node : LoadXML(*xml).SelectNodes("//*[@" + attribute + "]")) {
      const std::string value = node.GetAttribute(attribute);
      if (IsIntegerText(value)) highest = std::max(highest, std::atoll(value.c_str()));
    }
  }
  return highest;
}

// A flagged op:bid or op:freightbid carries only what its bidder changed: each op:biditem (by
// item or item-group item) or op:freightbracketbid (by item group and bracket) takes the place of
// the stored one of the bidder, and one without an amount removes it. A bidder bids on one freight
// sheet: a flagged op:freightbid drops the bidder's rates on every other sheet. Bid items get
// numbers of their own; no change marker is stored.
void MergeFlagged(TLocalStore& store, const TXMLNode& incoming, bool freight, std::set<std::string>& events) {
  for (TXMLNode element = incoming.FirstChild(); element; element = element.NextSibling()) {
    if (element.NodeType() != NODE_ELEMENT) continue;
    const std::string attendee = element.GetAttribute("eventattendeeid");
    const std::string eventId = EventOfAttendee(store, attendee);
    const std::string sheet = element.GetAttribute("bofreightsheetid");
    if (freight && sheet.empty()) throw ELocalServiceRefusal("A freight bid names no freight sheet.");
    const TXMLNode event = LoadXML(*store.ObjectXml({"op:event", eventId}));
    if (freight && !SelectOp(event, "op:freightsheets/op:freightsheet[@bofreightsheetid = " + XPathStringLiteral(sheet) + "]"))
      throw ELocalServiceRefusal("The freight sheet " + sheet + " does not exist.");
    TXMLNode list;
    for (TXMLNode child = event.FirstChild(); child; child = child.NextSibling())
      if (child.NodeType() == NODE_ELEMENT && child.NodeName() == incoming.NodeName()) list = child;
    if (!list) list = event.AppendChild(event.OwnerDocument().CreateElement(incoming.NodeName(), OpNamespace));
    const char* bidName = freight ? "freightbid" : "bid";
    // The bidder's stored element to merge into (on the sheet, for freight); others of the bidder go.
    TXMLNode target;
    for (TXMLNode old = list.FirstChild(); old;) {
      const TXMLNode next = old.NextSibling();
      if (old.NodeType() == NODE_ELEMENT && old.BaseName() == bidName && old.GetAttribute("eventattendeeid") == attendee) {
        if (freight && old.GetAttribute("bofreightsheetid") != sheet) list.RemoveChild(old);
        else if (!target) target = old;
      }
      old = next;
    }
    if (IsTrueFlag(element.GetAttribute("deleted"))) {
      if (target) list.RemoveChild(target);
    } else {
      if (!target) {
        target = list.AppendChild(event.OwnerDocument().CreateElement(element.NodeName(), OpNamespace));
        CopyAttributes(element, target);
        target.RemoveAttribute("modified");
      }
      long long nextItemId = HighestNumberIn(store, "bobiditemid");
      for (const TXMLNode& item : ChildElements(element)) {
        const std::vector<const char*> keys = freight ? std::vector<const char*>{"boitemgroupid", "bofreightsheetbracketid"}
                                                      : std::vector<const char*>{"boitemid", "boitemgroupitemid"};
        const std::string amount = item.GetAttribute("bidamount");
        if (!amount.empty() && !IsAmountText(amount))
          throw ELocalServiceRefusal("The bid amount \"" + amount + "\" is not a number.");
        for (const TXMLNode& old : ChildElements(target)) {
          bool same = true;
          for (const char* key : keys) same = same && old.GetAttribute(key) == item.GetAttribute(key);
          if (same) target.RemoveChild(old);
        }
        if (amount.empty() || IsTrueFlag(item.GetAttribute("deleted"))) continue;
        const TXMLNode copy = AppendNodeCopy(item, target, true);
        copy.RemoveAttribute("modified");
        copy.RemoveAttribute("deleted");
        if (!freight && !IsIntegerText(copy.GetAttribute("bobiditemid")))
          copy.SetAttribute("bobiditemid", std::to_string(++nextItemId));
      }
    }
    // Only the list goes back: the model's other objects stay as they are.
    const TXMLNode update = LoadXML(std::string("<op:event xmlns:op=\"") + OpNamespace + "\"/>");
    update.SetAttribute("internaleventid", eventId);
    AppendNodeCopy(list, update, true);
    store.ApplyUpdate(update, {});
    events.insert(eventId);
  }
}

bool IsSolverOptions(const TXMLNode& element) {
  return element.NodeType() == NODE_ELEMENT && element.NamespaceURI() == OpNamespace &&
         (element.BaseName() == "SolverOptions" || element.BaseName() == "solveroptions");
}

// An option the service's solver would not take is refused: the tolerance from 0 to 0.5, the
// probing level -1 to 3, the cut strategy 0 or 1.
void CheckSolverOption(const TXMLNode& options, const char* name, double low, double high, bool whole) {
  if (!options.HasAttribute(name)) return;
  const std::string text = options.GetAttribute(name);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  const bool number = !text.empty() && end && *end == '\0' && text.find_first_of("xXpP") == std::string::npos;
  if (!number || !(value >= low && value <= high) || (whole && value != static_cast<long long>(value)))
    throw ELocalServiceRefusal("The solver option " + std::string(name) + " \"" + text + "\" is out of range.");
}

// The solver options, new (op:SolverOptions) or stored (op:solveroptions): kept in the model
// and answered as stored.
std::string StoreSolverOptions(TServiceCall& call, const TXMLNode& request) {
  const std::string eventId = request.GetAttribute("internaleventid");
  if (!call.Store.HasObject({"op:event", eventId}))
    throw ELocalServiceRefusal("The project " + eventId + " has no optimisation model.");
  CheckSolverOption(request, "integralitytolerance", 0, 0.5, false);
  CheckSolverOption(request, "probing", -1, 3, true);
  CheckSolverOption(request, "aggressivecuts", 0, 1, true);
  const TXMLNode update = LoadXML(std::string("<op:event xmlns:op=\"") + OpNamespace + "\"/>");
  update.SetAttribute("internaleventid", eventId);
  const TXMLNode options = AppendElementNS(update, "op:solveroptions", {}, OpNamespace);
  CopyAttributes(request, options);
  options.RemoveAttribute("modified");
  call.Store.ApplyUpdate(update, call.UserId);
  return options.Xml();
}

TServiceAnswer SolverOptions(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  if (request.NamespaceURI() != OpNamespace) return {};
  std::string answer;
  call.Store.Transaction([&] { answer = StoreSolverOptions(call, request); });
  return {true, answer, {}};
}

// A custom field's data row is known by the keys of the field's dimensions.
std::string DataKey(const TXMLNode& data) {
  std::string key;
  for (const char* name : {"boitemgroupid", "boitemid", "boitemgroupitemid", "eventattendeeid"})
    key += std::string(name) + "=" + data.GetAttribute(name) + ";";
  return key;
}

// The custom-field list's update carries only changed rows: each changed field is sent back to
// the store whole, its stored rows with the changed ones in place.
TXMLNode MergeCustomFields(TLocalStore& store, const TXMLNode& event) {
  const TXMLNode merged = LoadXML(event.Xml());
  for (TXMLNode list = merged.FirstChild(); list; list = list.NextSibling()) {
    if (list.NodeType() != NODE_ELEMENT || list.BaseName() != "customfields") continue;
    for (TXMLNode field = list.FirstChild(); field; field = field.NextSibling()) {
      if (field.NodeType() != NODE_ELEMENT || IsTrueFlag(field.GetAttribute("deleted"))) continue;
      const std::optional<std::string> stored = store.ObjectXml({"op:customfield", field.GetAttribute("bocustomfieldid")});
      std::vector<TXMLNode> rows;
      if (stored) {
        const TXMLNode old = LoadXML(*stored);
        for (TXMLNode row = old.FirstChild(); row; row = row.NextSibling())
          if (row.NodeType() == NODE_ELEMENT && row.BaseName() == "data") rows.push_back(row);
      }
      for (TXMLNode row = field.FirstChild(); row;) {
        const TXMLNode next = row.NextSibling();
        if (row.NodeType() == NODE_ELEMENT && row.BaseName() == "data") {
          field.RemoveChild(row);
          const std::string key = DataKey(row);
          std::erase_if(rows, [&](const TXMLNode& old) { return DataKey(old) == key; });
          if (!IsTrueFlag(row.GetAttribute("deleted"))) rows.push_back(row);
        }
        row = next;
      }
      for (const TXMLNode& row : rows) AppendNodeCopy(row, field, true);
    }
  }
  return merged;
}

// ---- A project's own model --------------------------------------------------------------------
// A project without optimisation data gets it built from the project the first time its model is
// asked for: an item per item of each lot (a lot without items is an item of its own), an item group
// per lot holding its items, the project's attendees with their permissions, and each bidder's
// latest bid on each lot as bid items: item bids price their items; a lot bid prices the lot's one
// item so that the item costs the lot's amount. The listing starts without scenarios. Both are
// stored, so that the buyer's scenarios and edits keep.

double PositiveNumber(const std::string& text, double fallback) {
  Extended value = 0;
  return TryStrToFloatDot(text, value) && value > 0 ? value : fallback;
}

std::string Number(double value) { return FormatFloat("0.########", value, MachineFormatSettings()); }

// Each bidder's latest bid in the lot's history, by bidder, in the order the bidders first bid.
std::vector<TXMLNode> LatestBids(const TXMLNode& lot) {
  std::vector<TXMLNode> latest;
  for (const TXMLNode& bid : lot.SelectNodes("qn:bidhistory/qn:bid")) {
    const std::string bidder = bid.GetAttribute("eventattendeeid");
    if (bidder.empty() || IsTrueFlag(bid.GetAttribute("isdeleted"))) continue;
    auto same = std::find_if(latest.begin(), latest.end(),
                             [&](const TXMLNode& b) { return b.GetAttribute("eventattendeeid") == bidder; });
    if (same == latest.end()) latest.push_back(bid);
    else if (bid.GetAttribute("biddatetime") >= same->GetAttribute("biddatetime")) *same = bid;
  }
  return latest;
}

std::string BuildProjectModel(TLocalStore& store, const TXMLNode& project) {
  EnsureQnSelection(project);
  const std::string id = project.GetAttribute("internaleventid");
  const TXMLNode event = LoadXML(std::string("<op:event xmlns:op=\"") + OpNamespace + "\" " + QnDeclaration + "/>");
  event.SetAttribute("internaleventid", id);
  event.SetAttribute("bomodeltypeid", "0");
  CopyAttribute(project, "eventid", event);
  CopyAttribute(project, "name", event);
  const std::string revision = IsIntegerText(project.GetAttribute("revision")) ? project.GetAttribute("revision") : "1";
  event.SetAttribute("revision", revision);
  event.SetAttribute("bidoptimizationrevision", revision);
  long long itemId = HighestNumberIn(store, "boitemid"), groupId = HighestNumberIn(store, "boitemgroupid"),
            entryId = HighestNumberIn(store, "boitemgroupitemid"), bidItemId = HighestNumberIn(store, "bobiditemid");
  const TXMLNode items = AppendElement(event, "op:items");
  const TXMLNode groups = AppendElement(event, "op:itemgroups");
  std::map<std::string, TXMLNode> bids;  // by bidder
  const TXMLNode bidList = LoadXML(std::string("<op:bids xmlns:op=\"") + OpNamespace + "\"/>");
  std::vector<std::string> bidders;
  int itemNumber = 0, groupNumber = 0;
  for (const TXMLNode& lot : project.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot")) {
    const TXMLNode group = AppendElement(groups, "op:itemgroup");
    group.SetAttribute("boitemgroupid", std::to_string(++groupId));
    group.SetAttribute("id", std::to_string(++groupNumber));
    CopyAttribute(lot, "name", group);
    // The lot's items, or the lot as its one item; the model's key of each project item.
    std::vector<TXMLNode> lotItems;
    for (const TXMLNode& item : lot.SelectNodes("qn:items/qn:item")) lotItems.push_back(item);
    std::map<std::string, std::string> keys;
    std::vector<std::pair<std::string, double>> perLot;  // key, quantity / priced per
    for (size_t i = 0; i < std::max<size_t>(lotItems.size(), 1); ++i) {
      const TXMLNode source = lotItems.empty() ? lot : lotItems[i];
      const TXMLNode item = AppendElement(items, "op:item");
      const std::string key = std::to_string(++itemId);
      item.SetAttribute("boitemid", key);
      item.SetAttribute("id", std::to_string(++itemNumber));
      for (const char* name : {"name", "partnumber", "description"}) CopyAttribute(source, name, item);
      if (item.GetAttribute("name").empty()) CopyAttribute(lot, "name", item);
      const double quantity = PositiveNumber(source.GetAttribute("quantity"), 1);
      const double pricedPer = PositiveNumber(source.GetAttribute("pricedper"), 1);
      item.SetAttribute("quantity", Number(quantity));
      item.SetAttribute("pricedper", Number(pricedPer));
      if (!lotItems.empty()) keys[source.GetAttribute("internalitemid")] = key;
      perLot.push_back({key, quantity / pricedPer});
      const TXMLNode entry = AppendElement(group, "op:itemgroupitem");
      entry.SetAttribute("boitemgroupitemid", std::to_string(++entryId));
      entry.SetAttribute("boitemgroupid", group.GetAttribute("boitemgroupid"));
      entry.SetAttribute("boitemid", key);
      entry.SetAttribute("quantity", Number(quantity));
    }
    for (const TXMLNode& bid : LatestBids(lot)) {
      const std::string bidder = bid.GetAttribute("eventattendeeid");
      TXMLNode& list = bids[bidder];
      if (!list) {
        list = AppendElement(bidList, "op:bid");
        list.SetAttribute("eventattendeeid", bidder);
        bidders.push_back(bidder);
      }
      const auto add = [&](const std::string& key, const std::string& amount) {
        const TXMLNode bidItem = AppendElement(list, "op:biditem");
        bidItem.SetAttribute("bobiditemid", std::to_string(++bidItemId));
        bidItem.SetAttribute("boitemid", key);
        bidItem.SetAttribute("bidamount", amount);
      };
      const TXMLNodeList itemBids = bid.SelectNodes("qn:itembid");
      if (itemBids.Count() > 0) {
        for (const TXMLNode& itemBid : itemBids) {
          const auto key = keys.find(itemBid.GetAttribute("internalitemid"));
          if (key != keys.end() && IsAmountText(itemBid.GetAttribute("bidamount")))
            add(key->second, itemBid.GetAttribute("bidamount"));
        }
      } else if (perLot.size() == 1 && IsAmountText(bid.GetAttribute("bidamount"))) {
        add(perLot.front().first, Number(PositiveNumber(bid.GetAttribute("bidamount"), 0) / perLot.front().second));
      }
    }
  }
  const TXMLNode attendees = AppendElement(event, "op:attendees");
  for (const TXMLNode& attendee : project.SelectNodes("qn:attendees/qn:attendee")) {
    const TXMLNode copy = AppendElement(attendees, "op:attendee");
    for (const char* name : {"eventattendeeid", "userid", "isowner", "isenabled", "companyname", "firstname", "lastname"})
      CopyAttribute(attendee, name, copy);
    if (const TXMLNode permissions = attendee.SelectSingleNode("qn:permissions")) AppendNodeCopy(permissions, copy, true);
  }
  AppendNodeCopy(bidList, event, true);
  if (!project.GetAttribute("currencycode").empty()) {
    const TXMLNode currency = AppendElement(event, "op:currency");
    for (const char* name : {"currencysymbol", "currencycode", "currencybeforeamount"}) CopyAttribute(project, name, currency);
  }
  return event.Xml();
}

// The project's model, built from the project when it has none yet; false for no stored project.
bool EnsureProjectModel(TServiceCall& call, const std::string& id) {
  if (!IsIntegerText(id)) return false;
  if (call.Store.HasObject({"op:event", id})) return true;
  EnsureLazyProject(call, id);
  const TXMLNode project = StoredObject(call.Store, {"qn:event", id});
  if (!project) return false;
  call.Store.Transaction([&] {
    if (call.Store.HasObject({"op:event", id})) return;
    call.Store.PutObject(LoadXML(BuildProjectModel(call.Store, project)));
    if (!call.Store.HasObject({"qn:bidoptimization", id})) {
      const TXMLNode listing = LoadXML(std::string("<qn:bidoptimization ") + QnDeclaration +
                                       " xmlns:op=\"" + OpNamespace + "\"><qn:scenarios/></qn:bidoptimization>");
      listing.SetAttribute("internaleventid", id);
      call.Store.PutObject(listing);
    }
  });
  return true;
}

// The scenario listing of a project asked before its model: both are made.
TServiceAnswer Listing(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  if (request.NodeName() == "qn:bidoptimization") EnsureProjectModel(call, request.GetAttribute("internaleventid"));
  return {};
}

// ---- The setup wizard's update ------------------------------------------------------------------
// The update carries only the items, item groups and freight sheets that were created, changed or
// deleted, each whole. The service merges them into the model, gives client-made keys (GUID
// texts) numbers of their own and follows them everywhere, including the packed spreadsheet maps
// of the freight sheets, drops what is flagged deleted, and keeps each list in the order of its
// `id`s. A bad element is refused and nothing is stored.

bool IsSetupList(const TXMLNode& child) {
  return child.NodeType() == NODE_ELEMENT && child.NamespaceURI() == OpNamespace &&
         (child.BaseName() == "items" || child.BaseName() == "itemgroups" || child.BaseName() == "freightsheets");
}

bool IsSetupUpdate(const TXMLNode& event) {
  for (const TXMLNode& child : ChildElements(event))
    if (IsSetupList(child)) return true;
  return false;
}

TXMLNode ModelChild(const TXMLNode& parent, const std::string& baseName) {
  for (const TXMLNode& child : ChildElements(parent))
    if (child.NamespaceURI() == OpNamespace && child.BaseName() == baseName) return child;
  return {};
}

void VisitElements(const TXMLNode& node, const std::function<void(const TXMLNode&)>& visit) {
  visit(node);
  for (const TXMLNode& child : ChildElements(node)) VisitElements(child, visit);
}

// The highest number any stored model gives the attribute.
long long HighestNumber(TLocalStore& store, const std::string& attribute) {
  long long highest = 0;
  for (const TStoreKey& key : store.Objects("op:event")) {
    const std::optional<std::string> xml = store.ObjectXml(key);
    if (!xml) continue;
    VisitElements(LoadXML(*xml), [&](const TXMLNode& element) {
      const std::string value = element.GetAttribute(attribute);
      if (IsIntegerText(value)) highest = std::max(highest, std::atoll(value.c_str()));
    });
  }
  return highest;
}

bool IsValidNumber(const std::string& text, bool allowNegative) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0' && text.find_first_of("xXpPnN") == std::string::npos &&
         (allowNegative || value >= 0);
}

std::string ApplySetupUpdate(TServiceCall& call, const TXMLNode& incoming) {
  const std::string eventId = incoming.GetAttribute("internaleventid");
  const std::optional<std::string> stored = call.Store.ObjectXml({"op:event", eventId});
  if (!stored) throw ELocalServiceRefusal("The project " + eventId + " has no optimisation model.");
  const TXMLNode model = LoadXML(*stored);
  std::map<std::string, long long> next;
  std::map<std::string, std::string> renames;
  const auto newNumber = [&](const std::string& attribute) {
    if (!next.count(attribute)) next[attribute] = HighestNumber(call.Store, attribute);
    return std::to_string(++next[attribute]);
  };
  const auto keyOf = [&](const TXMLNode& element, const std::string& attribute) {
    const std::string value = element.GetAttribute(attribute);
    if (IsIntegerText(value)) return;
    const std::string number = newNumber(attribute);
    if (!value.empty()) renames[value] = number;
    element.SetAttribute(attribute, number);
  };
  const std::pair<const char*, const char*> lists[3] = {
      {"items", "boitemid"}, {"itemgroups", "boitemgroupid"}, {"freightsheets", "bofreightsheetid"}};
  for (const auto& [listName, key] : lists) {
    const TXMLNode list = ModelChild(incoming, listName);
    if (!list) continue;
    TXMLNode target = ModelChild(model, listName);
    if (!target) target = AppendElementNS(model, std::string("op:") + listName, {}, OpNamespace);
    for (const TXMLNode& element : ChildElements(list)) {
      const std::string id = element.GetAttribute(key);
      TXMLNode existing;
      for (const TXMLNode& old : ChildElements(target))
        if (old.GetAttribute(key) == id) existing = old;
      if (IsTrueFlag(element.GetAttribute("deleted"))) {
        if (existing) target.RemoveChild(existing);
        else if (IsIntegerText(id)) throw ELocalServiceRefusal("The " + element.BaseName() + " " + id + " does not exist; it may have been deleted.");
        continue;
      }
      const TXMLNode copy = AppendNodeCopy(element, target, true);
      if (existing) {
        target.InsertBefore(copy, existing);
        target.RemoveChild(existing);
      }
      keyOf(copy, key);
    }
  }
  // Entries and brackets: deleted ones go, new ones get numbers, entries name their group.
  if (const TXMLNode groups = ModelChild(model, "itemgroups")) {
    VisitElements(groups, [&](const TXMLNode& group) {
      if (group.BaseName() != "itemgroup") return;
      for (const TXMLNode& entry : ChildElements(group)) {
        if (entry.BaseName() != "itemgroupitem") continue;
        if (IsTrueFlag(entry.GetAttribute("deleted"))) {
          group.RemoveChild(entry);
          continue;
        }
        keyOf(entry, "boitemgroupitemid");
        entry.SetAttribute("boitemgroupid", group.GetAttribute("boitemgroupid"));
      }
    });
  }
  if (const TXMLNode sheets = ModelChild(model, "freightsheets")) {
    for (const TXMLNode& sheet : ChildElements(sheets)) {
      const TXMLNode brackets = ModelChild(sheet, "freightbrackets");
      for (const TXMLNode& bracket : brackets ? ChildElements(brackets) : std::vector<TXMLNode>{}) {
        if (IsTrueFlag(bracket.GetAttribute("deleted"))) brackets.RemoveChild(bracket);
        else keyOf(bracket, "bofreightsheetbracketid");
      }
    }
  }
  const auto rename = [&](const TXMLNode& root) {
    VisitElements(root, [&](const TXMLNode& element) {
      for (const TXMLNode& attribute : element.Attributes()) {
        const auto found = renames.find(attribute.NodeValue());
        if (found != renames.end()) element.SetAttribute(attribute.NodeName(), found->second);
      }
      element.RemoveAttribute("modified");
    });
  };
  rename(model);
  // The maps travel packed: unpacked, renamed, links to what is gone dropped, packed again.
  if (const TXMLNode sheets = ModelChild(model, "freightsheets")) {
    std::set<std::string> groupIds;
    for (const TXMLNode& group : model.SelectNodes("*[local-name()='itemgroups']//*[local-name()='itemgroup']"))
      groupIds.insert(group.GetAttribute("boitemgroupid"));
    for (const TXMLNode& sheet : ChildElements(sheets)) {
      std::set<std::string> bracketIds;
      for (const TXMLNode& bracket : sheet.SelectNodes("*[local-name()='freightbrackets']/*[local-name()='freightbracket']"))
        bracketIds.insert(bracket.GetAttribute("bofreightsheetbracketid"));
      for (TXMLNode child = sheet.FirstChild(); child;) {
        const TXMLNode nextChild = child.NextSibling();
        if (child.NodeType() == NODE_CDATA_SECTION) {
          TXMLNode map;
          try {
            map = UnpackNodeXml(child);
          } catch (const std::exception&) {
            throw ELocalServiceRefusal("The spreadsheet map of the freight sheet \"" + sheet.GetAttribute("name") +
                                       "\" could not be unpacked.");
          }
          if (map) {
            rename(map);
            for (const TXMLNode& cell : ChildElements(map))
              if (!groupIds.count(cell.GetAttribute("boitemgroupid")) ||
                  !bracketIds.count(cell.GetAttribute("bofreightsheetbracketid")))
                map.RemoveChild(cell);
            const std::string xml = map.Xml();
            sheet.RemoveChild(map);
            AppendPackedCData(sheet, xml);
          }
        }
        child = nextChild;
      }
    }
  }
  // The checks of what the model now holds.
  std::set<std::string> itemIds;
  for (const TXMLNode& item : model.SelectNodes("*[local-name()='items']/*[local-name()='item']")) {
    if (Trim(item.GetAttribute("name")).empty()) throw ELocalServiceRefusal("Every item needs a name.");
    for (const char* number : {"pricedper", "weight", "volume", "originalprice"})
      if (item.HasAttribute(number) && !IsValidNumber(item.GetAttribute(number), true))
        throw ELocalServiceRefusal("The " + std::string(number) + " of the item \"" + item.GetAttribute("name") + "\" is not a number.");
    itemIds.insert(item.GetAttribute("boitemid"));
  }
  for (const TXMLNode& entry : model.SelectNodes("*[local-name()='itemgroups']//*[local-name()='itemgroupitem']")) {
    if (!itemIds.count(entry.GetAttribute("boitemid")))
      throw ELocalServiceRefusal("An item group lists the item " + entry.GetAttribute("boitemid") + ", which the model does not hold.");
    if (entry.HasAttribute("quantity") && !IsValidNumber(entry.GetAttribute("quantity"), false))
      throw ELocalServiceRefusal("The quantity \"" + entry.GetAttribute("quantity") + "\" is not a number of at least 0.");
  }
  for (const TXMLNode& sheet : model.SelectNodes("*[local-name()='freightsheets']/*[local-name()='freightsheet']"))
    if (Trim(sheet.GetAttribute("name")).empty() || !IsValidNumber(sheet.GetAttribute("maximumunits"), false))
      throw ELocalServiceRefusal("Every freight sheet needs a name and its maximum units.");
  // Each list in the order of its ids.
  for (const auto& [listName, key] : lists) {
    const TXMLNode list = ModelChild(model, listName);
    if (!list) continue;
    std::vector<TXMLNode> elements = ChildElements(list);
    std::stable_sort(elements.begin(), elements.end(), [](const TXMLNode& a, const TXMLNode& b) {
      return std::atoll(a.GetAttribute("id").c_str()) < std::atoll(b.GetAttribute("id").c_str());
    });
    for (const TXMLNode& element : elements) list.AppendChild(list.RemoveChild(element));
  }
  // The stored objects of the three lists go, and come back in their new order.
  for (const char* kind : {"op:item", "op:itemgroup", "op:freightsheet"}) {
    for (const TStoreKey& key : call.Store.Objects(kind)) {
      const std::optional<TStoreKey> parent = call.Store.ParentOf(key);
      if (!parent || parent->Element != "op:event" || parent->Id != eventId) continue;
      const TXMLNode gone = LoadXML(std::string("<") + kind + " xmlns:op=\"" + OpNamespace + "\" deleted=\"true\"/>");
      gone.SetAttribute(call.Store.KeyAttribute(kind), key.Id);
      call.Store.ApplyUpdate(gone, call.UserId);
    }
  }
  const TXMLNode update = LoadXML(std::string("<op:event xmlns:op=\"") + OpNamespace + "\"/>");
  update.SetAttribute("internaleventid", eventId);
  const std::string type = incoming.GetAttribute("bomodeltypeid");
  if (!type.empty()) {
    if (type != "0" && type != "1") throw ELocalServiceRefusal("The model type \"" + type + "\" is not known.");
    update.SetAttribute("bomodeltypeid", type);
  }
  for (const auto& [listName, key] : lists)
    if (const TXMLNode list = ModelChild(model, listName)) AppendNodeCopy(list, update, true);
  call.Store.ApplyUpdate(update, call.UserId);
  return *call.Store.ObjectXml({"op:event", eventId});
}

bool TakesPart(const TXMLNode& child) {
  if (child.NodeType() != NODE_ELEMENT) return false;
  if (child.NamespaceURI() == OpNamespace && child.BaseName() == "event") return true;
  if (child.NodeName() == "qn:scenario" || child.NodeName() == "qn:scenarioorder") return true;
  if (IsSolverOptions(child)) return true;
  return child.NamespaceURI() == OpNamespace && (child.BaseName() == "bids" || child.BaseName() == "freightbids");
}

// <qn:update> with scenarios, bid lists or a scenario order (other updates go on to the
// objects' handler): all in one transaction, answered with what was stored.
TServiceAnswer UpdateOptimization(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  EnsureQnSelection(request);
  bool ours = false;
  for (TXMLNode child = request.FirstChild(); child; child = child.NextSibling()) ours = ours || TakesPart(child);
  if (!ours) return {};
  std::string objects;
  call.Store.Transaction([&] {
    std::set<std::string> events;
    for (TXMLNode child = request.FirstChild(); child; child = child.NextSibling()) {
      if (child.NodeType() != NODE_ELEMENT) continue;
      const std::string name = child.NodeName();
      if (name == "qn:scenario") {
        const bool isNew = !IsNumber(child.GetAttribute("boscenarioid"));
        const TXMLNode stored = StoredScenario(child);
        const std::vector<TStoreKey> touched = call.Store.ApplyUpdate(stored, call.UserId);
        if (touched.empty()) continue;
        // A definition sent without a solution is a changed model that has not run yet.
        if (!child.GetAttribute("scenarioxml").empty() && child.GetAttribute("solutionxml").empty())
          call.Store.RemoveContent(touched.front(), "op:solution");
        const std::optional<std::string> xml = call.Store.ObjectXml(touched.front());
        if (!xml) continue;  // deleted
        objects += WireScenario(*xml);
        if (isNew) {
          // A new scenario joins its project's listing.
          const TXMLNode listing = LoadXML(std::string("<qn:bidoptimization ") + QnDeclaration +
                                           "><qn:scenarios><qn:scenario received=\"false\"/></qn:scenarios></qn:bidoptimization>");
          listing.SetAttribute("internaleventid", stored.GetAttribute("internaleventid"));
          const TXMLNode placeholder = listing.FirstChild().FirstChild();
          placeholder.SetAttribute("boscenarioid", touched.front().Id);
          CopyAttribute(LoadXML(*xml), "name", placeholder);
          call.Store.PutObject(listing);
        }
      } else if (name == "qn:scenarioorder") {
        for (const TXMLNode& scenario : child.SelectNodes(".//qn:scenario")) {
          const TXMLNode order = LoadXML(std::string("<qn:scenario ") + QnDeclaration + "/>");
          CopyAttribute(scenario, "boscenarioid", order);
          CopyAttribute(scenario, "treevieworderid", order);
          if (order.GetAttribute("boscenarioid").empty()) continue;
          call.Store.ApplyUpdate(order, call.UserId);
        }
      } else if (IsSolverOptions(child)) {
        objects += StoreSolverOptions(call, child);
      } else if (child.BaseName() == "bids" && child.NamespaceURI() == OpNamespace) {
        MergeFlagged(call.Store, child, false, events);
      } else if (child.BaseName() == "freightbids" && child.NamespaceURI() == OpNamespace) {
        MergeFlagged(call.Store, child, true, events);
      } else {
        const bool model = child.NamespaceURI() == OpNamespace && child.BaseName() == "event";
        if (model && IsSetupUpdate(child)) {
          objects += ApplySetupUpdate(call, child);
          continue;
        }
        const std::vector<TStoreKey> touched =
            call.Store.ApplyUpdate(model ? MergeCustomFields(call.Store, child) : child, call.UserId);
        if (!touched.empty())
          if (const std::optional<std::string> xml = call.Store.ObjectXml(touched.front())) objects += *xml;
      }
    }
    for (const std::string& id : events)
      if (const std::optional<std::string> xml = call.Store.ObjectXml({"op:event", id})) objects += *xml;
  });
  std::string answer = std::string("<qn:update ") + QnDeclaration + " status=\"ok\"";
  return {true, objects.empty() ? answer + "/>" : answer + ">" + objects + "</qn:update>", {}};
}


// ---- The service's solver -----------------------------------------------------------------------
// opt:solvemodel solves the unpacked model and answers its modelid; opt:checkmodel answers
// "running" (status 8, with progress) twice, then 5 (finished); opt:closemodel answers the solver
// result, packed. The model is solved as the client's local solver solves it: GLPK's glpsol only
// translates the MathProg text (into free MPS) and lp_solve solves that. Modes by what the model
// text holds: "standin-slow" runs for 41 checks, "standin-error" gets an error attribute at its
// second check, "standin-infeasible" finishes at once with a result of status 0 and the solver's
// error 1217.

constexpr const char* OptServerNamespace = "quarnel-optserver-1.0";

struct TSolverModel {
  std::string Text;
  std::string Result;
  int Checks = 0;
  bool Cancelled = false;
};

std::string PackText(const std::string& text) { return EncryptText(CompressString(text, true), true); }

// lp_solve's solve status on the optimisation status scale.
int StatusOfLPSolve(int status) {
  switch (status) {
    case OPTIMAL: return 1;
    case SUBOPTIMAL: return 2;
    case INFEASIBLE: return 3;
    case UNBOUNDED: return 4;
    case USERABORT: return 7;
    case TIMEOUT: return 6;
  }
  return 0;
}

std::string FailedResult(const std::string& error) {
  const TXMLNode result = LoadXML("<solution status=\"0\"/>");
  result.SetAttribute("error", error);
  return result.Xml();
}

// Starts glpsol on the folder's model with the arguments after it, its terminal output into a file
// of the folder, bounded in time and memory.
bool StartGlpsol(TProcess& glpsol, const std::string& folder, const std::vector<std::string>& arguments,
                 const std::string& terminal) {
  TProcessOptions options;
  options.NullInput = true;
  options.OutputFile = folder + terminal;
  options.CpuSeconds = 60;
  options.MemoryLimitBytes = 2ULL << 30;
  std::vector<std::string> command = {"/usr/bin/glpsol", "--math", folder + "model.mod"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return glpsol.Start(command, options);
}

// The rows GLPK finds infeasible: glpsol solves the model's relaxation without its presolver,
// which keeps the final basis of an infeasible one, and its printed solution shows which rows
// that basis leaves outside their bounds. Empty when GLPK says nothing of the kind (a relaxation
// that is feasible, or one glpsol could not solve).
std::vector<std::string> GlpkInfeasibleRows(const std::string& folder) {
  TProcess glpsol;
  if (!StartGlpsol(glpsol, folder, {"--nopresol", "--nomip", "-o", folder + "rows.txt"}, "rows-terminal.txt"))
    return {};
  if (!glpsol.WaitFor(120000)) {
    glpsol.Kill();
    return {};
  }
  std::ifstream file(folder + "rows.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  if (lines.size() < 5 || lines[4].find("INFEASIBLE") == std::string::npos) return {};
  // "%6d %-12s " then, from column 20 (after a line of its own for a longer name), the status,
  // the activity and the two bounds, 13 characters each; "=" as the upper bound of a fixed row.
  const auto field = [](const std::string& line, size_t start) {
    return line.size() > start ? Trim(line.substr(start, 13)) : std::string();
  };
  std::vector<std::string> rows;
  bool inRows = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.find("Row name") != std::string::npos) {
      inRows = true;
      ++i;  // the dashes
      continue;
    }
    if (!inRows) continue;
    if (Trim(line).empty()) break;
    if (line.size() < 8) continue;
    std::string name;
    std::string rest = line;
    if (line.size() > 19 && line[19] != ' ') {
      name = Trim(line.substr(7));
      if (i + 1 >= lines.size()) break;
      rest = lines[++i];
    } else {
      name = Trim(line.substr(7, 12));
    }
    const std::string activityText = field(rest, 23), lowerText = field(rest, 37), upperText = field(rest, 51);
    if (activityText.empty()) continue;
    const double activity = std::strtod(activityText.c_str(), nullptr);
    const double tolerance = 1e-7 * (1 + std::fabs(activity));
    bool outside = false;
    if (!lowerText.empty()) {
      const double lower = std::strtod(lowerText.c_str(), nullptr);
      outside = activity < lower - tolerance || (upperText == "=" && activity > lower + tolerance);
    }
    if (!upperText.empty() && upperText != "=") outside = outside || activity > std::strtod(upperText.c_str(), nullptr) + tolerance;
    if (outside) rows.push_back(name);
  }
  return rows;
}

// The solver result of a MathProg model, in the form the client's solver writes it.
std::string SolveMathProg(const std::string& model) {
  // Statements that touch files are refused before glpsol sees the model, by the client's own
  // check: the stand-in reads and writes nothing a model names.
  const std::string fault = MathProgFileAccessFault(model, {});
  if (!fault.empty()) return FailedResult("The solver refuses models that read or write files: " + fault);
  const std::string folder = MakePrivateTempSubfolder("standin-solver");
  const auto cleanup = [&folder] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  };
  try {
    WriteNewPrivateFile(folder + "model.mod", model);
    TProcess glpsol;
    if (!StartGlpsol(glpsol, folder, {"--check", "--wfreemps", folder + "model.mps"}, "terminal.txt")) {
      cleanup();
      return FailedResult("The solver could not start: " + glpsol.Error());
    }
    if (!glpsol.WaitFor(120000)) glpsol.Kill();
    if (glpsol.ExitStatus() != 0 || !std::filesystem::exists(folder + "model.mps")) {
      std::ifstream terminal(folder + "terminal.txt");
      std::string text((std::istreambuf_iterator<char>(terminal)), std::istreambuf_iterator<char>());
      cleanup();
      return FailedResult("The model could not be read: " + text.substr(0, 400));
    }
    std::string path = folder + "model.mps";
    lprec* lp = read_freeMPS(path.data(), NEUTRAL);
    if (!lp) {
      cleanup();
      return FailedResult("The model could not be read.");
    }
    set_verbose(lp, NEUTRAL);
    const auto started = std::chrono::steady_clock::now();
    const int status = solve(lp);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const TXMLNode result = LoadXML("<solution/>");
    const int scale = StatusOfLPSolve(status);
    result.SetAttribute("status", std::to_string(scale));
    if (scale == 1 || scale == 2) result.SetAttribute("objectivevalue", FloatToXmlStr(get_working_objective(lp)));
    result.SetAttribute("iterationcount", std::to_string(get_total_iter(lp)));
    result.SetAttribute("constraintcount", std::to_string(get_Nrows(lp)));
    result.SetAttribute("branchcount", std::to_string(get_total_nodes(lp)));
    result.SetAttribute("executionseconds", FloatToXmlStr(seconds));
    if (scale == 3) {
      const TXMLNode infeasibility = AppendElement(result, "infeasibility");
      for (const std::string& row : GlpkInfeasibleRows(folder)) {
        const TXMLNode constraint = AppendElement(infeasibility, "constraint");
        constraint.SetAttribute("name", row);
        constraint.SetAttribute("infeasible", "1");
      }
    }
    REAL* values = nullptr;
    if ((scale == 1 || scale == 2) && get_ptr_variables(lp, &values) && values) {
      const int columns = get_Ncolumns(lp);
      for (int column = 1; column <= columns; ++column) {
        if (values[column - 1] == 0) continue;
        const TXMLNode variable = AppendElement(result, "variable");
        variable.SetAttribute("name", get_col_name(lp, column));
        variable.SetAttribute("value", FloatToXmlStr(values[column - 1]));
      }
    }
    delete_lp(lp);
    cleanup();
    return result.Xml();
  } catch (const std::exception& error) {
    cleanup();
    return FailedResult(error.what());
  }
}

std::mutex GSolverLock;
std::map<std::string, TSolverModel> GSolverModels;
int GNextModelId = 700;


std::string SolverAnswer(const std::string& command, const std::map<std::string, std::string>& attributes) {
  const TXMLNode answer = LoadXML("<opt:" + command + " xmlns:opt=\"" + OptServerNamespace + "\"/>");
  for (const auto& [name, value] : attributes) answer.SetAttribute(name, value);
  return answer.Xml();
}

TServiceAnswer SolveRequest(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  if (request.NamespaceURI() != OpNamespace) return {};
  TXMLNode command;
  std::string packed;
  for (TXMLNode child = request.FirstChild(); child; child = child.NextSibling()) {
    if (child.NodeType() == NODE_ELEMENT && !command) command = child;
    if (child.NodeType() == NODE_CDATA_SECTION) packed += child.NodeValue();
  }
  if (!command || command.NamespaceURI() != OptServerNamespace)
    throw ELocalServiceRefusal("The solver request carries no solver command.");
  const std::string name = command.BaseName();
  std::lock_guard<std::mutex> guard(GSolverLock);
  if (name == "solvemodel") {
    if (command.GetAttribute("format") != "ampl") throw ELocalServiceRefusal("The solver reads only AMPL models.");
    std::string model;
    try {
      model = ExpandString(DecryptText(packed, true), true);
    } catch (const std::exception&) {
      throw ELocalServiceRefusal("The model could not be unpacked.");
    }
    if (model.empty()) throw ELocalServiceRefusal("The solver request carries no model.");
    const std::string id = std::to_string(++GNextModelId);
    const bool scripted = model.find("standin-") != std::string::npos;
    GSolverModels[id] = {model, scripted ? std::string() : SolveMathProg(model)};
    return {true, SolverAnswer(name, {{"modelid", id}}), {}};
  }
  const std::string id = command.GetAttribute("modelid");
  const auto found = GSolverModels.find(id);
  if (found == GSolverModels.end())
    return {true, SolverAnswer(name, {{"modelid", id}, {"error", "The model " + id + " does not exist."}}), {}};
  TSolverModel& model = found->second;
  const bool infeasible = model.Text.find("standin-infeasible") != std::string::npos;
  if (name == "checkmodel") {
    ++model.Checks;
    if (model.Text.find("standin-error") != std::string::npos && model.Checks >= 2)
      return {true, SolverAnswer(name, {{"modelid", id}, {"error", "The solver stopped: out of memory."}}), {}};
    const int running = model.Text.find("standin-slow") != std::string::npos ? 41 : 2;
    if (infeasible || model.Cancelled || model.Checks > running) return {true, SolverAnswer(name, {{"modelid", id}, {"status", "5"}}), {}};
    return {true,
            SolverAnswer(name, {{"modelid", id},
                                {"status", "8"},
                                {"feasiblesolutionfound", model.Checks > 1 ? "1" : "0"},
                                {"objectivevalue", model.Checks > 1 ? "1234567.5" : ""},
                                {"relaxedobjectivevalue", "1200000.25"},
                                {"executionseconds", std::to_string(model.Checks) + ".5"}}),
            {}};
  }
  if (name == "cancelmodel") {
    model.Cancelled = true;
    return {true, SolverAnswer(name, {{"modelid", id}}), {}};
  }
  if (name == "closemodel") {
    const std::string result =
        infeasible ? std::string("<solution status=\"0\" error=\"CPLEX Error  1217: No solution exists.\" executionseconds=\"0.2\"/>")
        : model.Result.empty() ? SolveMathProg(model.Text)
                               : model.Result;
    GSolverModels.erase(found);
    return {true, SolverAnswer(name, {{"modelid", id}}) + "<![CDATA[" + PackText(result) + "]]>", {}};
  }
  throw ELocalServiceRefusal("Unknown solver command " + name + ".");
}


// ---- Spreadsheet bid maps and the bid re-import ---------------------------------------------------
// The store keeps a map's content as its child qn:boexcelmapdata; on the wire it travels packed
// in excelmapdata, as the client's compressed string properties are. A deleted map stays, flagged.

constexpr const char* ExcelMapDataName = "qn:boexcelmapdata";

std::string WireExcelMap(const std::string& storedXml) {
  const TXMLNode map = LoadXML(storedXml);
  for (const TXMLNode& child : ChildElements(map))
    if (child.NodeName() == ExcelMapDataName) {
      map.SetAttribute("excelmapdata", EncodeSixBitText(CompressString(child.Xml(), true)));
      map.RemoveChild(child);
    }
  return map.Xml();
}

// A map's packed content in the stored form; refused when it is not a map's data.
TXMLNode UnpackExcelMapData(const std::string& packed) {
  TXMLNode data;
  try {
    data = LoadXML(ExpandString(DecodeSixBitText(packed), true));
  } catch (const std::exception&) {
    throw ELocalServiceRefusal("The Excel map's data could not be read.");
  }
  if (data.NodeName() != ExcelMapDataName) throw ELocalServiceRefusal("The Excel map's data is no map.");
  for (const TXMLNode& item : ChildElements(data)) {
    if (item.NodeName() != "qn:boexcelmappeditem" || item.GetAttribute("worksheet").empty() ||
        item.GetAttribute("cell").empty() ||
        (item.GetAttribute("boitemid").empty() && item.GetAttribute("boitemgroupitemid").empty()))
      throw ELocalServiceRefusal("A cell of the Excel map names no worksheet, cell or item.");
    item.RemoveAttribute("modified");
  }
  return data;
}

std::string ProjectOfRequest(TServiceCall& call, const TXMLNode& object) {
  const std::string id = object.GetAttribute("internaleventid");
  if (!IsIntegerText(id) || !call.Store.HasObject({"op:event", id}))
    throw ELocalServiceRefusal("The project " + id + " has no optimisation model.");
  return id;
}

// qn:boexcelmaps of a project: every map of it, deleted ones included.
TServiceAnswer RequestExcelMaps(TServiceCall& call) {
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  if (object.NodeName() != "qn:boexcelmaps") return {};
  const std::string eventId = ProjectOfRequest(call, object);
  const TXMLNode answer = LoadXML(std::string("<qn:boexcelmaps ") + QnDeclaration + "/>");
  answer.SetAttribute("internaleventid", eventId);
  for (const TStoreKey& key : call.Store.Objects("qn:boexcelmap")) {
    const std::optional<std::string> xml = call.Store.ObjectXml(key);
    if (xml && LoadXML(*xml).GetAttribute("internaleventid") == eventId)
      AppendNodeCopy(LoadXML(WireExcelMap(*xml)), answer, true);
  }
  return {true, PackedObjectAnswer(answer.Xml()), {}};
}

TServiceAnswer SaveExcelMap(TServiceCall& call, const TXMLNode& object) {
  const std::string eventId = ProjectOfRequest(call, object);
  if (Trim(object.GetAttribute("name")).empty()) throw ELocalServiceRefusal("The Excel map does not have a name.");
  const std::string id = object.GetAttribute("boexcelmapid");
  if (IsIntegerText(id)) {
    const std::optional<std::string> stored = call.Store.ObjectXml({"qn:boexcelmap", id});
    if (!stored) throw ELocalServiceRefusal("The Excel map " + id + " does not exist.");
    if (LoadXML(*stored).GetAttribute("internaleventid") != eventId)
      throw ELocalServiceRefusal("The Excel map " + id + " belongs to another project.");
  }
  const TXMLNode map = LoadXML(object.Xml());
  for (const TXMLNode& child : ChildElements(map)) map.RemoveChild(child);
  const std::string packed = map.GetAttribute("excelmapdata");
  map.RemoveAttribute("excelmapdata");
  AppendNodeCopy(packed.empty() ? LoadXML(std::string("<qn:boexcelmapdata ") + QnDeclaration + "/>")
                                : UnpackExcelMapData(packed),
                 map, true);
  std::string answer;
  call.Store.Transaction([&] {
    const std::vector<TStoreKey> touched = call.Store.ApplyUpdate(map, call.UserId);
    if (!touched.empty())
      if (const std::optional<std::string> xml = call.Store.ObjectXml(touched.front())) answer = WireExcelMap(*xml);
  });
  return {true, PackedObjectAnswer(answer), {}};
}

// The re-import: from bid management the model takes the project's bids as the store holds the
// project now, each project item's bids on the model's item of the same number; the stand-in
// keeps no uploaded spreadsheets, so an import from Excel bids is answered as the service answers
// a project without any.
TServiceAnswer ImportBids(TServiceCall& call, const TXMLNode& object) {
  const std::string eventId = ProjectOfRequest(call, object);
  const bool direct = IsTrueFlag(object.GetAttribute("importfrombidmanagement"));
  const bool excel = IsTrueFlag(object.GetAttribute("importfromexcelbids"));
  if (direct == excel) throw ELocalServiceRefusal("Import either from bid management or from the Excel bids.");
  if (excel) {
    if (object.GetAttribute("boexcelmapid").empty() && object.GetAttribute("bofreightsheetid").empty())
      throw ELocalServiceRefusal("The import names no Excel map and no freight sheet.");
    if (!object.SelectSingleNode("*/*[@eventattendeeid]")) throw ELocalServiceRefusal("The import names no bidders.");
    throw ELocalServiceRefusal("None of the selected bidders has uploaded Excel bids.");
  }
  EnsureLazyProject(call, eventId);
  const TXMLNode project = StoredObject(call.Store, {"qn:event", eventId});
  if (!project) throw ELocalServiceRefusal("The project " + eventId + " holds no bids to import.");
  // The project's bids as a model built from it now would hold them, moved onto the stored
  // model's items by their numbers.
  const TXMLNode built = LoadXML(BuildProjectModel(call.Store, project));
  const TXMLNode model = LoadXML(*call.Store.ObjectXml({"op:event", eventId}));
  std::map<std::string, std::string> modelItem;  // built boitemid -> stored boitemid
  for (const TXMLNode& item : built.SelectNodes("*[local-name()='items']/*[local-name()='item']"))
    for (const TXMLNode& stored : model.SelectNodes("*[local-name()='items']/*[local-name()='item']"))
      if (stored.GetAttribute("id") == item.GetAttribute("id") && !IsTrueFlag(stored.GetAttribute("deleted")))
        modelItem[item.GetAttribute("boitemid")] = stored.GetAttribute("boitemid");
  const TXMLNode update = LoadXML(std::string("<op:event xmlns:op=\"") + OpNamespace + "\"/>");
  update.SetAttribute("internaleventid", eventId);
  const TXMLNode bids = AppendElementNS(update, "op:bids", {}, OpNamespace);
  if (const TXMLNode source = ModelChild(built, "bids"))
    for (const TXMLNode& bid : ChildElements(source)) {
      const TXMLNode copy = AppendNodeCopy(bid, bids, true);
      for (const TXMLNode& bidItem : ChildElements(copy)) {
        const auto found = modelItem.find(bidItem.GetAttribute("boitemid"));
        if (found == modelItem.end()) copy.RemoveChild(bidItem);
        else bidItem.SetAttribute("boitemid", found->second);
      }
    }
  call.Store.Transaction([&] { call.Store.ApplyUpdate(update, call.UserId); });
  return {true, PackedObjectAnswer(object.Xml()), {}};
}

TServiceAnswer UpdateOptimizationObject(TServiceCall& call) {
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  if (object.NodeName() == "qn:boexcelmap") return SaveExcelMap(call, object);
  if (object.NodeName() == "qn:bidoptimizationimportbids") return ImportBids(call, object);
  return {};
}

}  // namespace

TServiceModule OptimizationModule() {
  return {
      "optimization",
      {
          {"op:event", "internaleventid"},
          {"op:item", "boitemid"},
          {"op:itemgroup", "boitemgroupid"},
          {"op:freightsheet", "bofreightsheetid"},
          {"op:customfield", "bocustomfieldid"},
          {"qn:bidoptimization", "internaleventid"},
          {"qn:scenario", "boscenarioid"},
          {"qn:boexcelmap", "boexcelmapid"},
      },
      {},
      {"opevent", "bidoptimization-101", "scenario-9001", "scenario-9002", "scenario-9003", "boexcelmap-1"},
      {
          {"scenario", Scenario},
          {"event", OptimizationEvent},
          {"bidoptimization", Listing},
          {"update", UpdateOptimization},
          {"SolverOptions", SolverOptions},
          {"solveroptions", SolverOptions},
          {"solverequest", SolveRequest},
          {"requestdataobject", RequestExcelMaps},
          {"updatedataobject", UpdateOptimizationObject},
      },
  };
}
