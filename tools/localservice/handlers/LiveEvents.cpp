// Live events: the live-event document with its records (flagged records are deleted and new
// ones numbered by the store), and bids placed for an attendee.

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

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

constexpr const char* LiveAuctionLotId = "631";
constexpr const char* ScriptedBidderId = "82";
// The scripted bidder waits this long after the lot's last bid, and never goes below this share
// of the start price.
constexpr double ScriptedBidPauseSeconds = 20;
constexpr double ScriptedBidFloor = 0.5;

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
    const TDateTime now = call.Now();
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
  EnsureLazyProject(call, id);
  const TXMLNode project = StoredObject(call.Store, {"qn:event", id});
  if (!project) return {};
  return {true, AsLiveElement(project, request.NodeName()).Xml(), {}};
}

// A sample polled live auction fetched: the project with its live event as a child node of the
// tree.
TServiceAnswer LiveAuctionProject(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::string id = request.GetAttribute("internaleventid");
  if (request.NodeName() != "qn:event" || (id != LiveAuctionProjectId && id != SpreadsheetAuctionProjectId)) return {};
  EnsureLazyProject(call, id);
  const TXMLNode project = StoredObject(call.Store, {"qn:event", id});
  if (!project) return {};
  const TXMLNode answer = LoadXML(project.Xml());
  answer.SetAttribute("received", "true");
  for (const TXMLNode& child : ChildElements(answer))
    if (child.NodeName() == "qn:attendees") child.SetAttribute("received", "true");
  AppendNodeCopy(AsLiveElement(project, "qn:liveevent"), answer, true);
  return {true, answer.Xml(), {}};
}

void SubmitDueProxyBids(TServiceCall& call);
void ShowLiveEventBids(const TXMLNode& project);

// ---- Instant messages ----------------------------------------------------------------------------

constexpr const char* PageAttributes[] = {"fromid", "fromattendee", "internaleventid", "threadid",
                                          "messagetext", "responded", "toid", "toattendee"};

// The page as its sender and addressee see it: without the stand-in's delivery mark.
std::string PageXml(const TXMLNode& stored) {
  const TXMLNode page = LoadXML(stored.Xml());
  page.RemoveAttribute("delivered");
  return page.Xml();
}

// <qn:page fromid fromattendee internaleventid [threadid] messagetext [responded] toid|toattendee/>:
// stored with the stand-in's time and its thread (a first page opens a thread numbered by its own
// id), answered as stored, and handed to the addressee's next poll.
TServiceAnswer Page(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  if (request.NodeName() != "qn:page") return {};
  const std::string eventId = request.GetAttribute("internaleventid");
  if (!IsIntegerText(eventId) || !StoredObject(call.Store, {"qn:event", eventId}))
    throw ELocalServiceRefusal("The project does not exist.");
  if (request.GetAttribute("messagetext").empty()) throw ELocalServiceRefusal("The message is empty.");
  if (request.GetAttribute("toid").empty() && request.GetAttribute("toattendee").empty())
    throw ELocalServiceRefusal("The message has no addressee.");
  const std::string threadId = request.GetAttribute("threadid");
  if (!threadId.empty() && (!IsIntegerText(threadId) || !StoredObject(call.Store, {"qn:page", threadId})))
    throw ELocalServiceRefusal("The conversation does not exist.");
  std::string answer;
  call.Store.Transaction([&] {
    const TXMLNode page = LoadXML(std::string("<qn:page ") + QnDeclaration + "/>");
    for (const char* name : PageAttributes)
      if (request.HasAttribute(name)) page.SetAttribute(name, request.GetAttribute(name));
    page.SetAttribute("datetime", UTCText(call.Now()));
    page.SetAttribute("delivered", "0");
    const std::vector<TStoreKey> stored = call.Store.ApplyUpdate(page, call.UserId);
    if (stored.empty()) return;
    if (threadId.empty()) {
      const TXMLNode thread = LoadXML(std::string("<qn:page ") + QnDeclaration + "/>");
      thread.SetAttribute("pageid", stored.front().Id);
      thread.SetAttribute("threadid", stored.front().Id);
      call.Store.ApplyUpdate(thread, call.UserId);
    }
    answer = PageXml(StoredObject(call.Store, stored.front()));
  });
  return {true, answer, {}};
}

// The qn:pages block of a poll: the pages of the event for the polling session (by its session
// id) or, when the sender knew no session, for its attendee; each is handed over once.
std::string DeliverPages(TServiceCall& call, const std::string& eventId, const std::string& sessionId,
                         const std::string& attendeeId) {
  std::string pages;
  call.Store.Transaction([&] {
    for (const TStoreKey& key : call.Store.Objects("qn:page")) {
      const TXMLNode page = StoredObject(call.Store, key);
      if (!page || page.GetAttribute("delivered") != "0" || page.GetAttribute("internaleventid") != eventId) continue;
      const std::string toId = page.GetAttribute("toid");
      const bool mine = toId.empty() ? !attendeeId.empty() && page.GetAttribute("toattendee") == attendeeId
                                     : !sessionId.empty() && toId == sessionId;
      if (!mine) continue;
      pages += PageXml(page);
      const TXMLNode mark = LoadXML(std::string("<qn:page ") + QnDeclaration + " delivered=\"1\"/>");
      mark.SetAttribute("pageid", key.Id);
      call.Store.ApplyUpdate(mark, call.UserId);
    }
  });
  if (pages.empty()) return {};
  return std::string("<qn:pages ") + QnDeclaration + ">" + pages + "</qn:pages>";
}

// <qn:eventrequest internaleventid revision .../>: the whole project when the poller's revision
// is not the stored one, else a pulse. The status element carries the stand-in's time ("td").
TServiceAnswer EventRequest(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::string id = request.GetAttribute("internaleventid");
  if (IsIntegerText(id)) EnsureLazyProject(call, id);
  if (id == LiveAuctionProjectId) RunScriptedBidder(call);
  SubmitDueProxyBids(call);
  const TXMLNode project = IsIntegerText(id) ? StoredObject(call.Store, {"qn:event", id}) : TXMLNode();
  if (!project) return {true, {}, "The project does not exist."};
  const std::string pages = DeliverPages(call, id, request.GetAttribute("browserid"),
                                         request.GetAttribute("eventattendeeid"));
  const int revision = StoredRevision(project);
  if (request.GetAttribute("revision") == IntToStr(revision))
    return {true, std::string("<qn:pulse ") + QnDeclaration + "/>" + pages, {}};
  project.SetAttribute("revision", IntToStr(revision));
  // The sample projects are stored without a type; they poll as standard auctions.
  if (project.GetAttribute("eventtype").empty()) project.SetAttribute("eventtype", "0");
  ShowLiveEventBids(project);
  // A live event's node polls under its own element name.
  const std::string type = request.GetAttribute("type");
  if (IsLiveElementName(type)) return {true, AsLiveElement(project, type).Xml() + pages, {}};
  return {true, project.Xml() + pages, {}};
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

// The projects whose poll carries the live event: the one it names and the one it is stored in.
void RaiseLiveEventProjects(TServiceCall& call, const TXMLNode& liveEvent) {
  std::vector<std::string> ids{liveEvent.GetAttribute("internaleventid")};
  const std::optional<TStoreKey> parent = call.Store.ParentOf({"qn:liveevent2", liveEvent.GetAttribute("liveeventid")});
  if (parent && parent->Element == "qn:event" && parent->Id != ids.front()) ids.push_back(parent->Id);
  for (const std::string& id : ids)
    if (IsIntegerText(id)) RaiseProjectRevision(call, id);
}

// Stores the submission's bid under its live event at the given time.
void StoreBid(TServiceCall& call, const TXMLNode& liveEvent, const TXMLNode& submission, TDateTime time) {
  const TXMLNode update = LoadXML(std::string("<qn:liveevent2 ") + QnDeclaration + "><qn:liveeventbids/></qn:liveevent2>");
  update.SetAttribute("liveeventid", liveEvent.GetAttribute("liveeventid"));
  const TXMLNode bid = update.OwnerDocument().CreateElement("qn:liveeventbid", "quarnel-node-2.2");
  bid.SetAttribute("liveeventattendeeid", submission.GetAttribute("liveeventattendeeid"));
  bid.SetAttribute("liveeventbidvalueid", submission.GetAttribute("liveeventbidvalueid"));
  bid.SetAttribute("amount", submission.GetAttribute("bidamount"));
  // The bid is in its value's currency, as the page's own bids are.
  const TXMLNode bidValue = LiveRecord(liveEvent, "qn:liveeventbidvalues/qn:liveeventbidvalue", "liveeventbidvalueid",
                                       submission.GetAttribute("liveeventbidvalueid"));
  if (bidValue && !bidValue.GetAttribute("liveeventbidvalueunitid").empty())
    bid.SetAttribute("liveeventbidvalueunitid", bidValue.GetAttribute("liveeventbidvalueunitid"));
  bid.SetAttribute("biddatetime", UTCText(time));
  update.FirstChild().AppendChild(bid);
  call.Store.ApplyUpdate(update, call.UserId);
  RaiseLiveEventProjects(call, liveEvent);
}

// ---- The Dutch price ladder, as the client's engine computes it ---------------------------------

constexpr double Tolerance = 1e-7;
int Compare(double a, double b) { return a < b - Tolerance ? -1 : (a > b + Tolerance ? 1 : 0); }
int RoundUpToInt(double value) { return static_cast<int>(std::ceil(value - Tolerance)); }

double NumberAttribute(const TXMLNode& node, const char* name, double fallback) {
  Extended value = 0;
  return node && TryStrToFloatDot(node.GetAttribute(name), value) ? value : fallback;
}

TXMLNode ChildNamed(const TXMLNode& node, const char* name) {
  for (const TXMLNode& child : ChildElements(node))
    if (child.BaseName() == name) return child;
  return {};
}

bool IsDutchType(const TXMLNode& record, const char* attribute) {
  const std::string type = record.GetAttribute(attribute);
  return type.empty() || type == "0";
}

// One Dutch window's ladder: its first lot's prices, its interval length, its start.
struct TDutchLadder {
  double Min = 0, Max = 0, Interval = 1, Gap = 0;
  int Direction = 0;
  double Seconds = 180;
  int CloseType = 0;
  TDateTime Start = 0;
  int StartInterval = 1;
  std::vector<std::string> BidValueFields;  // "%field%" of the window lot's formula

  double StartPrice() const { return Direction == 1 ? Max : Min; }
  double FinalPrice() const { return Direction == 1 ? Min : Max; }
  // Raises the engine's refusal for a price outside the lot's range or in a gap.
  int IntervalFor(double price) const {
    if (Compare(price, Min) < 0 || Compare(price, Max) > 0)
      throw ELocalServiceRefusal("The specified price is not within the lot's range.");
    if (Compare(price, StartPrice()) == 0) return 1;
    if (Interval + Gap <= 0) throw ELocalServiceRefusal("Invalid price interval.");
    const double q = std::fabs(price - StartPrice()) / (Interval + Gap);
    if (Gap > 0 && Compare((Interval + Gap) * (q - std::floor(q)), Interval) > 0)
      throw ELocalServiceRefusal(
          "The specified price falls within a price gap of the lot, not within a price interval.  Therefore, the "
          "price is invalid for this lot.");
    return std::max(1, RoundUpToInt(q));
  }
  TDateTime PriceIntervalStart(double price) const {
    return Start + (IntervalFor(price) - StartInterval) * Seconds / 86400.0;
  }
  TDateTime PriceIntervalEnd(double price) const { return PriceIntervalStart(price) + Seconds / 86400.0; }

  // The best valid bid on the lot decides the close by the close type; without one the ladder
  // runs to the final price's interval.
  TDateTime CloseTime(const TXMLNode& liveEvent) const {
    bool any = false;
    double best = 0;
    TDateTime bestTime = 0;
    for (const TXMLNode& bid : liveEvent.SelectNodes("qn:liveeventbids/qn:liveeventbid")) {
      if (IsTrueFlag(bid.GetAttribute("isdeleted"))) continue;
      const TXMLNode value = LiveRecord(liveEvent, "qn:liveeventbidvalues/qn:liveeventbidvalue", "liveeventbidvalueid",
                                        bid.GetAttribute("liveeventbidvalueid"));
      if (!value || std::find(BidValueFields.begin(), BidValueFields.end(),
                              "%" + value.GetAttribute("fieldname") + "%") == BidValueFields.end())
        continue;
      Extended amount = 0;
      if (!TryStrToFloatDot(bid.GetAttribute("amount"), amount) || amount < Min || amount > Max) continue;
      const std::string text = bid.GetAttribute("biddatetime");
      const TDateTime time = text.empty() ? 0 : ISOToDateTime(text);
      const bool better = Direction == 0 ? amount < best : amount > best;
      if (!any || better || (amount == best && time < bestTime)) {
        best = amount;
        bestTime = time;
        any = true;
      }
    }
    if (!any || CloseType == 2) return PriceIntervalEnd(FinalPrice());
    if (CloseType == 1) return PriceIntervalEnd(best);
    const TDateTime s = PriceIntervalStart(best), e = PriceIntervalEnd(best);
    return bestTime < s || bestTime > e ? s : bestTime;
  }
};

TDutchLadder LadderOf(const TXMLNode& liveEvent, const TXMLNode& window, const TXMLNode& lot) {
  TDutchLadder ladder;
  const TXMLNode prices = ChildNamed(lot, "dutchliveeventlot");
  ladder.Min = NumberAttribute(prices, "minprice", 0);
  ladder.Max = NumberAttribute(prices, "maxprice", 0);
  ladder.Interval = NumberAttribute(prices, "priceinterval", 1);
  ladder.Gap = NumberAttribute(prices, "pricegap", 0);
  ladder.Direction = lot.GetAttribute("biddirectionid") == "1" ? 1 : 0;
  const TXMLNode settings = ChildNamed(window, "dutchliveeventbidwindow");
  ladder.Seconds = NumberAttribute(settings, "timeintervalseconds", 180);
  ladder.CloseType = static_cast<int>(NumberAttribute(settings, "closetypeid", 0));
  const std::string formula = lot.GetAttribute("formula");
  for (const TXMLNode& value : liveEvent.SelectNodes("qn:liveeventbidvalues/qn:liveeventbidvalue")) {
    const std::string field = "%" + value.GetAttribute("fieldname") + "%";
    if (formula.find(field) != std::string::npos) ladder.BidValueFields.push_back(field);
  }
  return ladder;
}

// The ladder of the Dutch window holding the lot, placed as the engine places the windows: the
// start window at the event's start, each later one after the close of the one before it and
// the pre-buffer. Nothing when the event, the lot or the window is not Dutch; a window before
// the start window has closed.
std::optional<TDutchLadder> DutchLadderForLot(const TXMLNode& liveEvent, const std::string& lotId) {
  if (liveEvent.GetAttribute("liveeventtypeid") != "2") return {};
  std::vector<TXMLNode> windows;
  for (const TXMLNode& window : liveEvent.SelectNodes("qn:liveeventbidwindows/qn:liveeventbidwindow"))
    if (!IsTrueFlag(window.GetAttribute("isdeleted"))) windows.push_back(window);
  std::stable_sort(windows.begin(), windows.end(), [](const TXMLNode& a, const TXMLNode& b) {
    return NumberAttribute(a, "bidwindowindex", 0) < NumberAttribute(b, "bidwindowindex", 0);
  });
  const auto firstLot = [&](const TXMLNode& window) {
    for (const TXMLNode& lot : liveEvent.SelectNodes("qn:liveeventlots/qn:liveeventlot"))
      if (!IsTrueFlag(lot.GetAttribute("isdeleted")))
        for (const TXMLNode& link : window.SelectNodes("qn:liveeventbidwindowlots/qn:liveeventbidwindowlot"))
          if (link.GetAttribute("liveeventlotid") == lot.GetAttribute("liveeventlotid") &&
              !IsTrueFlag(link.GetAttribute("isdeleted")))
            return lot;
    return TXMLNode();
  };
  const auto holds = [&](const TXMLNode& window) {
    for (const TXMLNode& link : window.SelectNodes("qn:liveeventbidwindowlots/qn:liveeventbidwindowlot"))
      if (link.GetAttribute("liveeventlotid") == lotId && !IsTrueFlag(link.GetAttribute("isdeleted"))) return true;
    return false;
  };
  const TXMLNode settings = ChildNamed(liveEvent, "dutchliveevent");
  const int startIndex = static_cast<int>(NumberAttribute(settings, "startbidwindowindex", 1));
  const double preBuffer = NumberAttribute(settings, "prebufferseconds", 30);
  const std::string startText = liveEvent.GetAttribute("starttime");
  TDateTime base = startText.empty() ? 0 : ISOToDateTime(startText);
  int startInterval = static_cast<int>(NumberAttribute(settings, "startinterval", 1));
  for (size_t i = 0; i < windows.size(); ++i) {
    const TXMLNode& window = windows[i];
    const TXMLNode lot = firstLot(window);
    const bool dutch = IsDutchType(window, "liveeventbidwindowtypeid") && lot && IsDutchType(lot, "liveeventlottypeid");
    if (static_cast<int>(i) + 1 < startIndex) {
      if (holds(window)) {
        if (!dutch) return {};
        TDutchLadder closed = LadderOf(liveEvent, window, lot);
        closed.Start = -1;  // placed before the start window: closed
        return closed;
      }
      continue;
    }
    if (!dutch) return {};
    TDutchLadder ladder = LadderOf(liveEvent, window, lot);
    ladder.Start = base + NumberAttribute(window, "secondspaused", 0) / 86400.0;
    ladder.StartInterval = startInterval;
    if (holds(window)) return ladder;
    base = ladder.CloseTime(liveEvent) + preBuffer / 86400.0;
    startInterval = 1;
  }
  return {};
}

// The lot whose formula prices the bid value (the first one not deleted).
std::string LotIdOfBidValue(const TXMLNode& liveEvent, const TXMLNode& bidValue) {
  const std::string field = "%" + bidValue.GetAttribute("fieldname") + "%";
  for (const TXMLNode& lot : liveEvent.SelectNodes("qn:liveeventlots/qn:liveeventlot"))
    if (!IsTrueFlag(lot.GetAttribute("isdeleted")) && lot.GetAttribute("formula").find(field) != std::string::npos)
      return lot.GetAttribute("liveeventlotid");
  return {};
}

// A project polled with its live event (a Dutch auction) shows the live event's bids as the
// project's event document carries bids: each bid value's bid in the bid history of the project lot
// at the place of the live lot that prices it, and the live event's attendees among the project's
// attendees, as bidders. Its bids are open as they come: it is unsealed from the live event's start.
void ShowLiveEventBids(const TXMLNode& project) {
  EnsureQnSelection(project);
  const TXMLNode liveEvent = project.SelectSingleNode("qn:liveevent2[qn:liveeventlots]");
  if (!liveEvent) return;
  if (project.GetAttribute("unsealeddatetime").empty())
    project.SetAttribute("unsealeddatetime", liveEvent.GetAttribute("starttime"));
  const TXMLNodeList projectLots = project.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot");
  std::map<std::string, TXMLNode> lotOf;  // live lot id -> project lot
  for (const TXMLNode& lot : liveEvent.SelectNodes("qn:liveeventlots/qn:liveeventlot")) {
    const int index = StrToIntDef(lot.GetAttribute("lotindex"), 0);
    if (index >= 1 && index <= static_cast<int>(projectLots.Count()))
      lotOf[lot.GetAttribute("liveeventlotid")] = projectLots.Item(index - 1);
  }
  for (const TXMLNode& bid : liveEvent.SelectNodes("qn:liveeventbids/qn:liveeventbid")) {
    const TXMLNode bidValue = LiveRecord(liveEvent, "qn:liveeventbidvalues/qn:liveeventbidvalue",
                                         "liveeventbidvalueid", bid.GetAttribute("liveeventbidvalueid"));
    const auto lot = bidValue ? lotOf.find(LotIdOfBidValue(liveEvent, bidValue)) : lotOf.end();
    if (lot == lotOf.end() || IsTrueFlag(bid.GetAttribute("isdeleted"))) continue;
    TXMLNode history = lot->second.SelectSingleNode("qn:bidhistory");
    if (!history) history = AppendElement(lot->second, "qn:bidhistory");
    const TXMLNode shown = AppendElement(history, "qn:bid");
    shown.SetAttribute("bidid", "L" + bid.GetAttribute("liveeventbidid"));
    shown.SetAttribute("eventattendeeid", bid.GetAttribute("liveeventattendeeid"));
    CopyAttribute(lot->second, "internallotid", shown);
    shown.SetAttribute("bidamount", bid.GetAttribute("amount"));
    CopyAttribute(bid, "biddatetime", shown);
  }
  TXMLNode attendees = project.SelectSingleNode("qn:attendees");
  if (!attendees) attendees = AppendElement(project, "qn:attendees");
  for (const TXMLNode& bidder : liveEvent.SelectNodes("qn:liveeventattendees/qn:liveeventattendee")) {
    const std::string id = bidder.GetAttribute("liveeventattendeeid");
    if (id.empty() || attendees.SelectSingleNode("qn:attendee[@eventattendeeid = " + XPathStringLiteral(id) + "]")) continue;
    const TXMLNode attendee = AppendElement(attendees, "qn:attendee");
    attendee.SetAttribute("eventattendeeid", id);
    for (const char* name : {"userid", "bidderid", "companyname", "firstname", "lastname"}) CopyAttribute(bidder, name, attendee);
    attendee.SetAttribute("isenabled", IsTrueFlag(bidder.GetAttribute("isenabled")) ? "1" : "0");
    const TXMLNode permissions = AppendElement(attendee, "qn:permissions");
    permissions.SetAttribute("objectid", project.GetAttribute("internaleventid"));
    permissions.SetAttribute("permissionmoduleid", "1");
    permissions.SetAttribute("permissionroleid", "7");  // Project Bidder
    CopyAttribute(bidder, "userid", permissions);
  }
}

// When a proxy bid on a Dutch lot is submitted: the opening of the interval its amount falls in.
// Nothing for a lot without a Dutch ladder (the bid is stored at once). Raises the refusal for a
// closed lot or an amount off the ladder.
std::optional<TDateTime> ProxyOpening(const TXMLNode& liveEvent, const TXMLNode& submission, TDateTime now) {
  const TXMLNode bidValue = LiveRecord(liveEvent, "qn:liveeventbidvalues/qn:liveeventbidvalue", "liveeventbidvalueid",
                                       submission.GetAttribute("liveeventbidvalueid"));
  const std::optional<TDutchLadder> ladder = DutchLadderForLot(liveEvent, LotIdOfBidValue(liveEvent, bidValue));
  if (!ladder) return {};
  if (ladder->Start < 0 || now > ladder->CloseTime(liveEvent))
    throw ELocalServiceRefusal("This bid cannot be submitted because the bid window has already closed.");
  Extended amount = 0;
  TryStrToFloatDot(submission.GetAttribute("bidamount"), amount);
  const TDateTime opens = ladder->PriceIntervalStart(amount);
  if (opens > ladder->CloseTime(liveEvent))
    throw ELocalServiceRefusal("The bid falls within an interval that opens after the bid window closes.");
  return opens;
}

// Held proxy bids whose interval has opened on the stand-in's clock become bids of their lots,
// timed at the opening; the projects' revisions go up so that the next poll brings them.
void SubmitDueProxyBids(TServiceCall& call) {
  const TDateTime now = call.Now();
  call.Store.Transaction([&] {
    for (const TStoreKey& key : call.Store.Objects("qn:liveeventproxybid")) {
      const TXMLNode proxy = StoredObject(call.Store, key);
      if (!proxy) continue;
      const std::string opens = proxy.GetAttribute("opensdatetime");
      if (opens.empty() || ISOToDateTime(opens) > now) continue;
      const std::string liveEventId = proxy.GetAttribute("liveeventid");
      const TXMLNode liveEvent =
          IsIntegerText(liveEventId) ? StoredObject(call.Store, {"qn:liveevent2", liveEventId}) : TXMLNode();
      // The window may have closed meanwhile (a better bid came in): then the bid is dropped.
      if (liveEvent) {
        EnsureQnSelection(liveEvent);
        bool open = RefusalOf(liveEvent, proxy).empty();
        try {
          if (open) ProxyOpening(liveEvent, proxy, ISOToDateTime(opens));
        } catch (const ELocalServiceRefusal&) {
          open = false;
        }
        if (open) StoreBid(call, liveEvent, proxy, ISOToDateTime(opens));
      }
      const TXMLNode gone = LoadXML(std::string("<qn:liveeventproxybid ") + QnDeclaration + " deleted=\"1\"/>");
      gone.SetAttribute("liveeventproxybidid", key.Id);
      call.Store.ApplyUpdate(gone, call.UserId);
    }
  });
}

constexpr const char* HeldMessage = "The bid has been saved and will be submitted when its interval opens.";

// A bid placed for an attendee (the proxy bid): on a Dutch lot it is held until the interval
// its amount falls in opens, else stored at once; answered with "accepted" and a message.
TServiceAnswer SubmitBid(TServiceCall& call) {
  const TXMLNode submission = UnpackedObject(ParseRequest(call));
  if (submission.NodeName() != "qn:liveeventbidsubmission") return {};
  const std::string liveEventId = submission.GetAttribute("liveeventid");
  call.Store.Transaction([&] {
    const TXMLNode liveEvent =
        liveEventId.empty() ? TXMLNode() : StoredObject(call.Store, {"qn:liveevent2", liveEventId});
    if (liveEvent) EnsureQnSelection(liveEvent);
    std::string refusal = RefusalOf(liveEvent, submission);
    std::optional<TDateTime> opens;
    const TDateTime now = call.Now();
    if (refusal.empty()) try {
        opens = ProxyOpening(liveEvent, submission, now);
      } catch (const ELocalServiceRefusal& refused) {
        refusal = refused.what();
      }
    const bool held = opens && *opens > now;
    submission.SetAttribute("accepted", refusal.empty() ? "1" : "0");
    submission.SetAttribute("messagetext",
                            !refusal.empty() ? refusal : (held ? HeldMessage : "The bid has been accepted."));
    if (!refusal.empty()) return;
    if (!held) {
      StoreBid(call, liveEvent, submission, now);
      return;
    }
    const TXMLNode proxy = LoadXML(std::string("<qn:liveeventproxybid ") + QnDeclaration + "/>");
    for (const char* name : {"liveeventid", "liveeventattendeeid", "liveeventbidvalueid", "bidamount"})
      proxy.SetAttribute(name, submission.GetAttribute(name));
    proxy.SetAttribute("opensdatetime", UTCText(*opens));
    call.Store.ApplyUpdate(proxy, call.UserId);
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

std::string NowText(const TServiceCall& call) { return UTCText(call.Now()); }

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
               pause ? (since.empty() ? NowText(call) : since) : std::string());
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
    StorePause(call, TXMLNode(), id, pause ? (since.empty() ? NowText(call) : since) : std::string());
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

// The live-event page's own address for its state: the live event's qn:url, written for the
// address the client reached this service at (a later run may listen elsewhere).
void AppendLivePageAddress(TServiceCall& call, const TXMLNode& node) {
  std::vector<TXMLNode> lives;
  if (node.NodeName() == "qn:liveevent2") lives.push_back(node);
  for (const TXMLNode& child : ChildElements(node))
    if (child.NodeName() == "qn:liveevent2") lives.push_back(child);
  for (const TXMLNode& live : lives) {
    const std::string id = live.GetAttribute("liveeventid");
    if (!IsIntegerText(id)) continue;
    for (const TXMLNode& child : ChildElements(live))
      if (child.NodeName() == "qn:url") live.RemoveChild(child);
    const TXMLNode url = AppendElement(live, "qn:url", ServiceAddress(call) + LiveEventStatePath + "?liveeventid=" + id);
    url.SetAttribute("externallocationtype", "1");
  }
}

std::optional<std::string> LiveEventState(TLocalStore& store, const std::string& liveEventId) {
  const TXMLNode liveEvent = IsIntegerText(liveEventId) ? StoredObject(store, {"qn:liveevent2", liveEventId}) : TXMLNode();
  if (!liveEvent) return std::nullopt;
  const bool paused = !liveEvent.GetAttribute("pausedatetime").empty();
  return std::string("{\"liveeventid\":") + liveEventId + ",\"paused\":" + (paused ? "1" : "0") + "}";
}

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
          // A proxy bid held until its interval opens.
          {"qn:liveeventproxybid", "liveeventproxybidid"},
          // An instant message, until and after its addressee's poll took it.
          {"qn:page", "pageid"},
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
          {"page", Page},
          {"eventrequest", EventRequest},
          {"event", LiveAuctionProject},
          {"liveevent", LiveEventNode},
          {"liveforwardevent", LiveEventNode},
      },
  };
}
