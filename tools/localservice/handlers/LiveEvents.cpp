// Live events: the live-event document with its records (flagged records are deleted and new
// ones numbered by the store), and bids placed for an attendee.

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

// A stored bid changes the project: pollers that hold an older revision get it whole.
void RaiseProjectRevision(TServiceCall& call, const std::string& internalEventId) {
  const TXMLNode project = StoredObject(call.Store, {"qn:event", internalEventId});
  if (!project) return;
  const TXMLNode update = LoadXML(std::string("<qn:event ") + QnDeclaration + "/>");
  update.SetAttribute("internaleventid", internalEventId);
  update.SetAttribute("revision", IntToStr(StoredRevision(project) + 1));
  call.Store.ApplyUpdate(update, call.UserId);
}

// <qn:eventrequest internaleventid revision .../>: the whole project when the poller's revision
// is not the stored one, else a pulse. The status element carries the stand-in's time ("td").
TServiceAnswer EventRequest(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::string id = request.GetAttribute("internaleventid");
  const TXMLNode project = IsIntegerText(id) ? StoredObject(call.Store, {"qn:event", id}) : TXMLNode();
  if (!project) return {true, {}, "The project does not exist."};
  const int revision = StoredRevision(project);
  if (request.GetAttribute("revision") == IntToStr(revision))
    return {true, std::string("<qn:pulse ") + QnDeclaration + "/>", {}};
  project.SetAttribute("revision", IntToStr(revision));
  // The sample projects are stored without a type; they poll as standard auctions.
  if (project.GetAttribute("eventtype").empty()) project.SetAttribute("eventtype", "0");
  return {true, project.Xml(), {}};
}

// Whether a lot that prices the bid value (its formula names the value's field) is open to the
// attendee: not excluded (bit 1 of the exclusion state). A value no lot prices is open.
bool LotOpenTo(const TXMLNode& liveEvent, const TXMLNode& bidValue, const std::string& attendeeId) {
  const std::string field = "%" + bidValue.GetAttribute("fieldname") + "%";
  bool priced = false;
  for (const TXMLNode& lot : liveEvent.SelectNodes("qn:liveeventlots/qn:liveeventlot")) {
    if (IsTrueFlag(lot.GetAttribute("isdeleted")) || lot.GetAttribute("formula").find(field) == std::string::npos)
      continue;
    priced = true;
    bool excluded = false;
    for (const TXMLNode& exclusion : liveEvent.SelectNodes("qn:liveeventlotexclusions/qn:liveeventlotexclusion"))
      if (exclusion.GetAttribute("liveeventlotid") == lot.GetAttribute("liveeventlotid") &&
          exclusion.GetAttribute("liveeventattendeeid") == attendeeId) {
        const std::string state = exclusion.GetAttribute("exclusionstate");
        excluded = IsIntegerText(state) && (StrToInt(state) & 2) != 0;
      }
    if (!excluded) return true;
  }
  return !priced;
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
  if (!LotOpenTo(liveEvent, bidValue, attendee.GetAttribute("liveeventattendeeid")))
    return "The lot of this bid value is not open to the bidder.";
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
    // The bid is in its value's currency, as the page's own bids are.
    const TXMLNode bidValue = LiveRecord(liveEvent, "qn:liveeventbidvalues/qn:liveeventbidvalue", "liveeventbidvalueid",
                                         submission.GetAttribute("liveeventbidvalueid"));
    if (!bidValue.GetAttribute("liveeventbidvalueunitid").empty())
      bid.SetAttribute("liveeventbidvalueunitid", bidValue.GetAttribute("liveeventbidvalueunitid"));
    bid.SetAttribute("biddatetime", FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", NowUTC()));
    update.FirstChild().AppendChild(bid);
    call.Store.ApplyUpdate(update, call.UserId);
    RaiseProjectRevision(call, liveEvent.GetAttribute("internaleventid"));
  });
  return {true, PackedObjectAnswer(submission.Xml()), {}};
}

TXMLNode StoredLiveEvent(TServiceCall& call, const std::string& id) {
  const TXMLNode liveEvent = IsIntegerText(id) ? StoredObject(call.Store, {"qn:liveevent2", id}) : TXMLNode();
  if (!liveEvent) throw ELocalServiceRefusal("The live event does not exist.");
  EnsureQnSelection(liveEvent);
  return liveEvent;
}

// Sets (or, empty, removes) the pause time on the live event and on its project, whose next
// poll then carries it.
void StorePause(TServiceCall& call, const TXMLNode& liveEvent, const std::string& internalEventId,
                const std::string& pauseTime) {
  if (liveEvent) {
    const TXMLNode update = LoadXML(std::string("<qn:liveevent2 ") + QnDeclaration + "/>");
    update.SetAttribute("liveeventid", liveEvent.GetAttribute("liveeventid"));
    update.SetAttribute("pausedatetime", pauseTime);
    call.Store.ApplyUpdate(update, call.UserId);
  }
  if (!IsIntegerText(internalEventId) || !StoredObject(call.Store, {"qn:event", internalEventId})) return;
  const TXMLNode project = LoadXML(std::string("<qn:event ") + QnDeclaration + "/>");
  project.SetAttribute("internaleventid", internalEventId);
  project.SetAttribute("pausedatetime", pauseTime);
  call.Store.ApplyUpdate(project, call.UserId);
  RaiseProjectRevision(call, internalEventId);
}

std::string NowText() { return FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", NowUTC()); }

// qn:pauseliveevent and qn:resumeliveevent with the live event's id; pausing a paused event
// keeps its first pause time.
TServiceAnswer PauseLiveEvent(TServiceCall& call) {
  const TXMLNode request = UnpackedObject(ParseRequest(call));
  const bool pause = request.NodeName() == "qn:pauseliveevent";
  if (!pause && request.NodeName() != "qn:resumeliveevent") return {};
  call.Store.Transaction([&] {
    const TXMLNode liveEvent = StoredLiveEvent(call, request.GetAttribute("liveeventid"));
    const std::string since = liveEvent.GetAttribute("pausedatetime");
    StorePause(call, liveEvent, liveEvent.GetAttribute("internaleventid"),
               pause ? (since.empty() ? NowText() : since) : std::string());
  });
  return {true, PackedObjectAnswer(request.Xml()), {}};
}

// <qn:pauseevent paused="true|false" internaleventid/>: the same for a project polled by its id.
TServiceAnswer PauseEvent(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::string id = request.GetAttribute("internaleventid");
  const TXMLNode project = IsIntegerText(id) ? StoredObject(call.Store, {"qn:event", id}) : TXMLNode();
  if (!project) throw ELocalServiceRefusal("The project does not exist.");
  const bool pause = IsTrueFlag(request.GetAttribute("paused"));
  call.Store.Transaction([&] {
    const std::string since = project.GetAttribute("pausedatetime");
    StorePause(call, TXMLNode(), id, pause ? (since.empty() ? NowText() : since) : std::string());
  });
  return {true, std::string("<qn:pauseevent ") + QnDeclaration + " internaleventid=\"" + id + "\" paused=\"" +
                    (pause ? "true" : "false") + "\"/>", {}};
}

// The bid history of a live event as the management object carries it.
std::string BidManagementXml(const TXMLNode& liveEvent) {
  const TXMLNode answer = LoadXML(std::string("<qn:liveeventbidmanagement ") + QnDeclaration + "/>");
  answer.SetAttribute("liveeventid", liveEvent.GetAttribute("liveeventid"));
  for (const TXMLNode& bid : liveEvent.SelectNodes("qn:liveeventbids/qn:liveeventbid"))
    answer.AppendChild(bid.CloneNode(true));
  return answer.Xml();
}

TServiceAnswer RequestBidManagement(TServiceCall& call) {
  const TXMLNode request = UnpackedObject(ParseRequest(call));
  if (request.NodeName() != "qn:liveeventbidmanagement") return {};
  const TXMLNode liveEvent = StoredLiveEvent(call, request.GetAttribute("liveeventid"));
  return {true, PackedObjectAnswer(BidManagementXml(liveEvent)), {}};
}

// The whole corrected history: flagged saved bids are deleted, new ones numbered, changed ones
// rewritten; a bid naming no attendee or bid value of the event refuses the whole update.
TServiceAnswer UpdateBidManagement(TServiceCall& call) {
  const TXMLNode request = UnpackedObject(ParseRequest(call));
  if (request.NodeName() != "qn:liveeventbidmanagement") return {};
  std::string answer;
  call.Store.Transaction([&] {
    const TXMLNode liveEvent = StoredLiveEvent(call, request.GetAttribute("liveeventid"));
    const TXMLNode update = LoadXML(std::string("<qn:liveevent2 ") + QnDeclaration + "><qn:liveeventbids/></qn:liveevent2>");
    update.SetAttribute("liveeventid", liveEvent.GetAttribute("liveeventid"));
    for (const TXMLNode& bid : ChildElements(request)) {
      if (bid.NodeName() != "qn:liveeventbid") continue;
      const std::string id = bid.GetAttribute("liveeventbidid");
      const bool saved = IsIntegerText(id) &&
                         LiveRecord(liveEvent, "qn:liveeventbids/qn:liveeventbid", "liveeventbidid", id);
      const TXMLNode copy = bid.CloneNode(true);
      if (IsTrueFlag(bid.GetAttribute("isdeleted"))) {
        if (!saved) continue;
        copy.RemoveAttribute("isdeleted");
        copy.SetAttribute("deleted", "1");
      } else {
        if (!LiveRecord(liveEvent, "qn:liveeventattendees/qn:liveeventattendee", "liveeventattendeeid",
                        bid.GetAttribute("liveeventattendeeid")))
          throw ELocalServiceRefusal("A bid names no attendee of this live event.");
        if (!LiveRecord(liveEvent, "qn:liveeventbidvalues/qn:liveeventbidvalue", "liveeventbidvalueid",
                        bid.GetAttribute("liveeventbidvalueid")))
          throw ELocalServiceRefusal("A bid names no bid value of this live event.");
        Extended amount = 0;
        if (!TryStrToFloatDot(bid.GetAttribute("amount"), amount))
          throw ELocalServiceRefusal("A bid amount is not a number.");
      }
      update.FirstChild().AppendChild(copy);
    }
    call.Store.ApplyUpdate(update, call.UserId);
    RaiseProjectRevision(call, liveEvent.GetAttribute("internaleventid"));
    answer = BidManagementXml(StoredLiveEvent(call, liveEvent.GetAttribute("liveeventid")));
  });
  return {true, PackedObjectAnswer(answer), {}};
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
          {"updatedataobject", PauseLiveEvent},
          {"updatedataobject", UpdateBidManagement},
          {"requestdataobject", RequestBidManagement},
          {"pauseevent", PauseEvent},
          {"eventrequest", EventRequest},
      },
  };
}
