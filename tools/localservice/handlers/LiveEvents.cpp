// Live events: the live-event document with its records (flagged records are deleted and new
// ones numbered by the store), and bids placed for an attendee.

#include <algorithm>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "platform/rtl/SysUtils.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

// What the client flags with "isdeleted" the service deletes: saved records leave the store,
// records it never had (and link records) leave the update.
void ApplyDeletionFlags(TLocalStore& store, const TXMLNode& node) {
  for (const TXMLNode& child : ChildElements(node)) {
    if (IsTrueFlag(child.GetAttribute("isdeleted"))) {
      const std::string name = child.NodeName();
      const std::string key = store.IsKnown(name) ? store.KeyAttribute(name) : std::string();
      if (!key.empty() && IsIntegerText(child.GetAttribute(key)) && store.HasObject({name, child.GetAttribute(key)})) {
        child.SetAttribute("deleted", "1");
      } else {
        node.RemoveChild(child);
      }
      continue;
    }
    ApplyDeletionFlags(store, child);
  }
}

TServiceAnswer UpdateLiveEvent(TServiceCall& call) {
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  if (object.NodeName() != "qn:liveevent2") return {};
  std::string answer;
  call.Store.Transaction([&] {
    ApplyDeletionFlags(call.Store, object);
    const std::vector<TStoreKey> touched = call.Store.ApplyUpdate(object, call.UserId);
    if (!touched.empty()) {
      const std::optional<std::string> xml = call.Store.ObjectXml(touched.front());
      if (xml) answer = *xml;
    }
  });
  return {true, PackedObjectAnswer(answer), {}};
}

TXMLNode LiveRecord(const TXMLNode& liveEvent, const std::string& xpath, const std::string& keyName,
                    const std::string& id) {
  if (id.empty()) return {};
  for (const TXMLNode& record : liveEvent.SelectNodes(xpath))
    if (record.GetAttribute(keyName) == id && !IsTrueFlag(record.GetAttribute("isdeleted"))) return record;
  return {};
}

int StoredRevision(const TXMLNode& project) {
  const std::string text = project.GetAttribute("revision");
  return IsIntegerText(text) ? StrToInt(text) : 0;
}

}  // namespace

void RaiseProjectRevision(TServiceCall& call, const std::string& internalEventId) {
  const TXMLNode project = StoredObject(call.Store, {"qn:event", internalEventId});
  if (!project) return;
  const TXMLNode update = LoadXML(std::string("<qn:event ") + QnDeclaration + "/>");
  update.SetAttribute("internaleventid", internalEventId);
  update.SetAttribute("revision", IntToStr(StoredRevision(project) + 1));
  call.Store.ApplyUpdate(update, call.UserId);
}

namespace {

// ---- The sample live auction ---------------------------------------------------------------------

constexpr const char* LiveAuctionProjectId = "620";
constexpr const char* LiveAuctionLotId = "621";
constexpr const char* ScriptedBidderId = "82";
// The scripted bidder waits this long after the lot's last bid, and never goes below this share
// of the start price.
constexpr double ScriptedBidPauseSeconds = 20;
constexpr double ScriptedBidFloor = 0.5;

void EnsureLiveAuctionProject(TServiceCall& call) {
  if (call.Store.IsSeeded("liveauction")) return;
  call.Store.Transaction([&] {
    call.Store.MarkSeeded("liveauction");
    const TXMLNode project = LoadXML(call.Fixture("liveauction"));
    if (project.NodeName() == "qn:event") call.Store.PutObject(project);
  });
}

std::string UTCText(TDateTime time) { return FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", time); }

// Undercuts the lot's lowest bid by its decrement once the last bid is old enough on the
// stand-in's clock; the project's revision goes up so that pollers fetch it.
void RunScriptedBidder(TServiceCall& call) {
  call.Store.Transaction([&] {
    const TXMLNode lot = StoredObject(call.Store, {"qn:lot", LiveAuctionLotId});
    if (!lot) return;
    std::string latest;
    Extended lowest = 0;
    bool any = false;
    for (const TXMLNode& bid : lot.SelectNodes("*[local-name() = 'bidhistory']/*[local-name() = 'bid']")) {
      latest = std::max(latest, bid.GetAttribute("biddatetime"));
      Extended amount = 0;
      if (!TryStrToFloatDot(bid.GetAttribute("bidamount"), amount)) continue;
      if (!any || amount < lowest) lowest = amount;
      any = true;
    }
    const TDateTime now = NowUTC();
    if (!latest.empty() && (now - ISOToDateTime(latest)) * 86400.0 < ScriptedBidPauseSeconds) return;
    Extended start = 0, decrement = 1;
    TryStrToFloatDot(lot.GetAttribute("startprice"), start);
    TryStrToFloatDot(lot.GetAttribute("minimumbiddecrement"), decrement);
    const Extended amount = (any ? lowest : start) - decrement;
    if (amount < start * ScriptedBidFloor) return;
    TXMLNode history;
    for (const TXMLNode& child : ChildElements(lot))
      if (child.BaseName() == "bidhistory") history = child;
    if (!history) history = AppendElement(lot, "qn:bidhistory");
    const TXMLNode bid = AppendElement(history, "qn:bid");
    bid.SetAttribute("bidid", "s" + IntToStr(static_cast<int>(lot.SelectNodes("*[local-name() = 'bidhistory']/*").Count())));
    bid.SetAttribute("eventattendeeid", ScriptedBidderId);
    bid.SetAttribute("internallotid", LiveAuctionLotId);
    bid.SetAttribute("bidamount", FormatFloat("0.##", amount, MachineFormatSettings()));
    bid.SetAttribute("biddatetime", UTCText(now));
    call.Store.PutObject(lot);
    RaiseProjectRevision(call, LiveAuctionProjectId);
  });
}

}  // namespace

std::string LiveAuctionBidRefusal(TServiceCall& call, const std::string& eventId, const std::string& lotId,
                                  Extended amount) {
  if (eventId != LiveAuctionProjectId || lotId != LiveAuctionLotId) return {};
  const TXMLNode lot = StoredObject(call.Store, {"qn:lot", lotId});
  if (!lot) return {};
  bool any = false;
  Extended lowest = 0, decrement = 0;
  TryStrToFloatDot(lot.GetAttribute("minimumbiddecrement"), decrement);
  for (const TXMLNode& bid : lot.SelectNodes("*[local-name() = 'bidhistory']/*[local-name() = 'bid']")) {
    Extended value = 0;
    if (!TryStrToFloatDot(bid.GetAttribute("bidamount"), value)) continue;
    if (!any || value < lowest) lowest = value;
    any = true;
  }
  if (!any || amount <= lowest - decrement) return {};
  const TFormatSettings& dot = MachineFormatSettings();
  return "Your bid must be at least " + FormatFloat("0.00", decrement, dot) + " below the lowest bid of " +
         FormatFloat("0.00", lowest, dot) + ".";
}

namespace {

// The live event of the project as its tree node holds it: the project under the live element's
// name, seen with the sponsor's permission set.
TXMLNode AsLiveElement(const TXMLNode& project, const std::string& name) {
  const TXMLNode live = LoadXML("<" + name + " " + QnDeclaration + "/>");
  CopyAttributes(project, live);
  live.SetAttribute("received", "true");
  for (const TXMLNode& child : ChildElements(project)) AppendNodeCopy(child, live, true);
  const TXMLNode set = AppendElement(live, "qn:permissionset");
  set.SetAttribute("permissionusertypeid", "0");
  return live;
}

bool IsLiveElementName(const std::string& name) { return name == "qn:liveevent" || name == "qn:liveforwardevent"; }

// A live event's tree node fetched on selection: the project's live element.
TServiceAnswer LiveEventNode(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::string id = request.GetAttribute("internaleventid");
  if (!IsLiveElementName(request.NodeName()) || !IsIntegerText(id)) return {};
  if (id == LiveAuctionProjectId) EnsureLiveAuctionProject(call);
  const TXMLNode project = StoredObject(call.Store, {"qn:event", id});
  if (!project) return {};
  return {true, AsLiveElement(project, request.NodeName()).Xml(), {}};
}

// The sample live auction fetched: the project with its live event as a child node of the tree.
TServiceAnswer LiveAuctionProject(TServiceCall& call) {
  if (ParseRequest(call).GetAttribute("internaleventid") != LiveAuctionProjectId) return {};
  EnsureLiveAuctionProject(call);
  const TXMLNode project = StoredObject(call.Store, {"qn:event", LiveAuctionProjectId});
  if (!project) return {};
  const TXMLNode answer = LoadXML(project.Xml());
  answer.SetAttribute("received", "true");
  for (const TXMLNode& child : ChildElements(answer))
    if (child.NodeName() == "qn:attendees") child.SetAttribute("received", "true");
  AppendNodeCopy(AsLiveElement(project, "qn:liveevent"), answer, true);
  return {true, answer.Xml(), {}};
}

// <qn:eventrequest internaleventid revision .../>: the whole project when the poller's revision
// is not the stored one, else a pulse. The status element carries the stand-in's time ("td").
TServiceAnswer EventRequest(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::string id = request.GetAttribute("internaleventid");
  if (id == LiveAuctionProjectId) {
    EnsureLiveAuctionProject(call);
    RunScriptedBidder(call);
  }
  const TXMLNode project = IsIntegerText(id) ? StoredObject(call.Store, {"qn:event", id}) : TXMLNode();
  if (!project) return {true, {}, "The project does not exist."};
  const int revision = StoredRevision(project);
  if (request.GetAttribute("revision") == IntToStr(revision))
    return {true, std::string("<qn:pulse ") + QnDeclaration + "/>", {}};
  project.SetAttribute("revision", IntToStr(revision));
  // The sample projects are stored without a type; they poll as standard auctions.
  if (project.GetAttribute("eventtype").empty()) project.SetAttribute("eventtype", "0");
  // A live event's node polls under its own element name.
  const std::string type = request.GetAttribute("type");
  if (IsLiveElementName(type)) return {true, AsLiveElement(project, type).Xml(), {}};
  return {true, project.Xml(), {}};
}

// Why a submission is refused; empty when the bid can be stored.
std::string RefusalOf(const TXMLNode& liveEvent, const TXMLNode& submission) {
  if (!liveEvent) return "The live event does not exist.";
  const TXMLNode attendee = LiveRecord(liveEvent, "qn:liveeventattendees/qn:liveeventattendee", "liveeventattendeeid",
                                       submission.GetAttribute("liveeventattendeeid"));
  if (!attendee || !IsTrueFlag(attendee.GetAttribute("isenabled")))
    return "The bidder is not an enabled attendee of this live event.";
  const TXMLNode bidValue = LiveRecord(liveEvent, "qn:liveeventbidvalues/qn:liveeventbidvalue", "liveeventbidvalueid",
                                       submission.GetAttribute("liveeventbidvalueid"));
  if (!bidValue) return "The bid value does not exist in this live event.";
  Extended amount = 0;
  if (!TryStrToFloatDot(submission.GetAttribute("bidamount"), amount))
    return "The bid amount is not a number.";
  return {};
}

// A bid placed for an attendee: stored under its live event when the attendee and the bid value
// are there, and answered with "accepted" and a message either way.
TServiceAnswer SubmitBid(TServiceCall& call) {
  const TXMLNode submission = UnpackedObject(ParseRequest(call));
  if (submission.NodeName() != "qn:liveeventbidsubmission") return {};
  const std::string liveEventId = submission.GetAttribute("liveeventid");
  call.Store.Transaction([&] {
    const TXMLNode liveEvent =
        liveEventId.empty() ? TXMLNode() : StoredObject(call.Store, {"qn:liveevent2", liveEventId});
    if (liveEvent) EnsureQnSelection(liveEvent);
    const std::string refusal = RefusalOf(liveEvent, submission);
    submission.SetAttribute("accepted", refusal.empty() ? "1" : "0");
    submission.SetAttribute("messagetext", refusal.empty() ? "The bid has been accepted." : refusal);
    if (!refusal.empty()) return;
    const TXMLNode update = LoadXML(std::string("<qn:liveevent2 ") + QnDeclaration + " liveeventid=\"" +
                                    liveEventId + "\"><qn:liveeventbids/></qn:liveevent2>");
    const TXMLNode bid = update.OwnerDocument().CreateElement("qn:liveeventbid", "quarnel-node-2.2");
    bid.SetAttribute("liveeventattendeeid", submission.GetAttribute("liveeventattendeeid"));
    bid.SetAttribute("liveeventbidvalueid", submission.GetAttribute("liveeventbidvalueid"));
    bid.SetAttribute("amount", submission.GetAttribute("bidamount"));
    bid.SetAttribute("biddatetime", FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", NowUTC()));
    update.FirstChild().AppendChild(bid);
    call.Store.ApplyUpdate(update, call.UserId);
    RaiseProjectRevision(call, liveEvent.GetAttribute("internaleventid"));
  });
  return {true, PackedObjectAnswer(submission.Xml()), {}};
}

}  // namespace

TServiceModule LiveEventsModule() {
  return {
      "liveevents",
      {
          {"qn:liveevent2", "liveeventid"},
          {"qn:liveeventbidvalue", "liveeventbidvalueid"},
          {"qn:liveeventlot", "liveeventlotid"},
          {"qn:liveeventbidwindow", "liveeventbidwindowid"},
          {"qn:liveeventattendee", "liveeventattendeeid"},
          {"qn:liveeventbidvalueunit", "liveeventbidvalueunitid"},
          {"qn:liveeventunit", "liveeventunitid"},
          {"qn:liveeventbid", "liveeventbidid"},
          {"qn:liveeventinstantmessage", "liveeventinstantmessageid"},
      },
      {},
      {"liveevent2"},
      {
          {"updatedataobject", UpdateLiveEvent},
          {"updatedataobject", SubmitBid},
          {"eventrequest", EventRequest},
          {"event", LiveAuctionProject},
          {"liveevent", LiveEventNode},
          {"liveforwardevent", LiveEventNode},
      },
  };
}
