/*
 * Keeps the page of the selected live event in step with a poller that follows the event on the
 * server. Starting a view hands the poller its style sheet, graph and lot settings. After that,
 * control comes back through the handlers set in the constructor: a reply replaces the event
 * element in the navigation tree, is rendered into the page and has its pulse merged, while a
 * changed event may play a sound. The bid form takes the other direction, sending a typed amount
 * to the server, or forcing a redraw when no amount was typed. The message and bid counts and the
 * host's full-redisplay flag carry state from one reply to the next.
 */
#include "client/liveauction/LiveEventView.h"

#include <cmath>
#include <cstdio>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/liveauction/UnitItemBidPanel.h"
#include "client/liveauction/UnitQuarnelLiveEvent.h"
#include "client/shell/UnitProcessXMLDisplay.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "platform/browser/BrowserUrls.h"
#include "platform/browser/IWebBrowser.h"

namespace {

// TDateTime counts in days, so seconds are divided by this before they are subtracted from a time,
// and differences are multiplied by it.
constexpr double SecondsPerDay = 86400.0;
constexpr const char* BidForm = "bidform";

std::string ViewText(const char* literal) { return Translate(LiveEventViewTextNamespace, literal); }

// Skips text and comment nodes, so white space before the first element does not hide it. A null
// node, or one without elements, gives a null node.
TXMLNode FirstElementChild(const TXMLNode& node) {
  TXMLNode child = node ? node.FirstChild() : TXMLNode();
  while (child && child.NodeType() != NODE_ELEMENT) child = child.NextSibling();
  return child;
}

}  // namespace

// Serves both as the starting count and as the later count that LiveEventSound compares with it.
// The qn prefix has to be set up before the XPath runs.
int LiveEventMessageCount(const TXMLNode& eventXml) {
  if (!eventXml) return 0;
  EnsureQnSelection(eventXml);
  return eventXml.SelectNodes("qn:messages/qn:message").Count();
}

// Adds up the bid histories of all lots in all lot groups, so a new bid on any lot raises the
// number.
int LiveEventBidCount(const TXMLNode& eventXml) {
  if (!eventXml) return 0;
  EnsureQnSelection(eventXml);
  return eventXml.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot/qn:bidhistory/qn:bid").Count();
}

// Besides quotes and backslashes, control characters and the markup characters become hex escapes:
// a<b gives 'a\x3cb'. Bytes from 0x80 up pass through unchanged.
std::string ScriptStringLiteral(const std::string& text) {
  std::string literal = "'";
  // Unsigned, because with a signed char the bytes above 0x7f would be negative and fall into the
  // control character branch.
  for (const unsigned char c : text) {
    if (c == '\\' || c == '\'' || c == '"') {
      literal += '\\';
      literal += static_cast<char>(c);
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
      // Four characters and the terminator fit, as c is at most 0xff.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      literal += escaped;
    } else {
      literal += static_cast<char>(c);
    }
  }
  return literal + "'";
}

// The handlers capture this while the poller is only referenced, so the destructor has to take
// them off again.
TLiveEventView::TLiveEventView(ILiveEventViewHost& host, TQuarnelLiveEvent& poller) : FHost(host), FPoller(poller) {
  FPoller.OnResponse = [this](const TXMLNode& reply) { LiveEventReplied(reply); };
  FPoller.OnEventChanged = [this](const TXMLNode& event) { LiveEventSound(event); };
  FPoller.OnGraphImageSaved = [this](TQuarnelLiveEvent&) { RefreshGraphImage(); };
  FPoller.SetGraphHelpHandler([this] { FHost.ShowLiveEventHelp(); });
}

// Handlers go before Stop, so nothing the poller raises from here on can reach a view that is
// being destroyed.
TLiveEventView::~TLiveEventView() {
  FPoller.OnResponse = nullptr;
  FPoller.OnEventChanged = nullptr;
  FPoller.OnGraphImageSaved = nullptr;
  FPoller.SetGraphHelpHandler(nullptr);
  FPoller.Stop();
}

void TLiveEventView::Stop() { FPoller.Stop(); }

void TLiveEventView::ShowGraphSettings() {
  FPoller.SetGraphVisible(true);
  FPoller.ShowGraphWindow();
}

TLiveEventPollerInfo TLiveEventView::PollerInfo() const {
  TLiveEventPollerInfo info;
  info.Running = FPoller.IsRunning();
  info.PollingWindowOpen = FPoller.IsPollingWindowOpen();
  info.InTimeWindow = FPoller.IsInPollingTimeWindow();
  info.Sealed = FPoller.Sealed();
  info.Disabled = !FPoller.Enabled();
  info.Paused = FPoller.Paused();
  info.EventId = FPoller.InternalEventId();
  info.GraphLot = FPoller.GraphLotId();
  if (const TXMLNode attendee = FPoller.AttendeeNode()) info.AttendeePermissionUserType = GetUserPermissionUserType(attendee);
  return info;
}

// Tries the node's own attribute, then its qn:liveevent2 child, and last the server. May therefore
// send a request, and since the answer is not written back into the node, a later call asks again.
std::string TLiveEventView::GetLiveEventId(const TXMLNode& nodeXml) {
  if (!nodeXml) return {};
  EnsureQnSelection(nodeXml);
  std::string id = nodeXml.GetAttribute("liveeventid");
  if (!id.empty()) return id;
  const TXMLNode child = nodeXml.SelectSingleNode("qn:liveevent2");
  id = GetAttribute(child, "liveeventid");
  // A child marked received="false" is only a stub; its own XML is the request that fetches the
  // full element.
  if (id.empty() && child && child.GetAttribute("received") == "false" && GQuarnelServer) {
    const TXMLNode reply = GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(child.Xml()));
    id = GetAttribute(reply, "liveeventid");
  }
  return id;
}

// A Dutch auction's live page (kind 51) shows the auction through its own script; the poller
// follows the project's event document beside it, so that its bids are polled into the bid graph.
// Nothing is rendered into the page, and the graph opens from Graph Settings. A project the user
// cannot poll (no longer invited, say) leaves the page as it is.
void TLiveEventView::StartLivePagePolling(TNavigationNode& node) {
  // The live page's node has no event document of its own to poll; the one followed belongs to its
  // parent.
  TNavigationNode* project = node.Parent();
  const TXMLNode element = project ? project->Element() : TXMLNode();
  if (!element || !GQuarnelServer) return;
  EnsureQnSelection(element);
  // Settings left by an event viewed earlier are cleared, as this page uses no parser style sheet,
  // form or graph image.
  FPoller.CloseGraph();
  FPoller.ParserStyleSheetPath.clear();
  FPoller.SetParserStyleSheet({});
  FPoller.ParserFormName.clear();
  FPoller.GraphImagePath.clear();
  FPoller.GraphId.clear();
  const TNavigationNode* folder = project->Parent();
  FPoller.SetHistorical(folder && folder->Element() && folder->Element().NodeName() == "qn:historicalevents");
  try {
    // Without a lot in the project the graph lot is -1.
    StartPoller(element, StrToIntDef(GetNodeText(element, "qn:lotgroups/qn:lotgroup/qn:lot/@internallotid"), -1));
  } catch (const std::exception&) {
    // The page runs without the poller: only its graph is missing.
    FPoller.Stop();
  }
}

// A disabled event gets its settings but no polling.
void TLiveEventView::StartPoller(const TXMLNode& element, int graphLot) {
  FPoller.SetGraphLot(graphLot);
  const bool enabled = element.GetAttribute("disabled") != "true";
  FPoller.SetEnabled(enabled);
  FPoller.SetAdministratorView(GAdministratorView);
  if (enabled && GQuarnelServer) FPoller.Start(*GQuarnelServer, element);
  FPoller.SetGraphWidth(FHost.BrowserWidth() / 2 - 20);
  // Messages and bids already in the element are the baseline, so that only later ones make a
  // sound.
  FMessageCount = LiveEventMessageCount(element);
  FBidCount = LiveEventBidCount(element);
}

void TLiveEventView::StartLiveEventView(TNavigationNode& node) {
  if (TQuarnelNavigationTree::IsLiveEvent2Node(&node)) {
    StartLivePagePolling(node);
    return;
  }
  // Makes the first reply draw the whole page even if it brings no new event data.
  FHost.SetForceFullRedisplay(true);
  const TXMLNode& element = node.Element();
  if (!element) return;
  EnsureQnSelection(element);
  if (GXslDefinitions) {
    // The sheet is chosen by the current theme and the element's node name; both go through
    // XPathStringLiteral so that quotes in them cannot break the expression.
    const TXMLNode sheet = GXslDefinitions.SelectSingleNode("qnxsl:theme[@name=" + XPathStringLiteral(GThemeName) +
                                                            "]/qnxsl:stylesheet[@node=" +
                                                            XPathStringLiteral(element.NodeName()) + "]");
    const std::string parser = GetAttribute(sheet, "parser");
    if (!parser.empty()) {
      FPoller.ParserStyleSheetPath = GXslRootFolder + StringReplace(parser, "\\", "/", rfReplaceAll);
      FPoller.SetParserStyleSheet(LoadStylesheetResolved(FPoller.ParserStyleSheetPath));
    }
    FPoller.ParserFormName = GetAttribute(sheet, "parserform");
    const std::string graph = GetAttribute(sheet, "graphsrc");
    // An empty name stays empty instead of turning into the bare data folder.
    FPoller.GraphImagePath = graph.empty() ? std::string() : GApplicationDataFolder + graph;
    FPoller.GraphId = GetAttribute(sheet, "graphid");
  }
  const TNavigationNode* grandparent = node.Parent() ? node.Parent()->Parent() : nullptr;
  FPoller.SetHistorical(grandparent && grandparent->Element() &&
                        grandparent->Element().NodeName() == "qn:historicalevents");
  FPoller.CloseGraph();
  FHost.NavigationTree().ApplyNodeConnection(&node);

  IWebBrowser& browser = FHost.CentralBrowser();
  const std::optional<std::string> lot = browser.GetElementValue(LiveEventLotIdElement);
  // A page without the lot element has nothing to follow, so polling is not started.
  if (!lot) return;
  StartPoller(element, StrToIntDef(*lot, -1));
  if (GAdministratorView ||
      GetAttribute(element.SelectSingleNode("qn:permissionset"), "permissionusertypeid") == "0")
    FPoller.SetGraphVisible(true);
}

void TLiveEventView::FocusBidAmount() {
  IWebBrowser& browser = FHost.CentralBrowser();
  if (!browser.HasDocument()) return;
  browser.SetFocus();
  if (browser.HasForm(BidForm) && browser.GetFormFieldValue(BidForm, "bidamount"))
    browser.ExecScript("try { document.forms['bidform'].elements['bidamount'].focus(); } catch (e) {}");
}

TXMLNode TLiveEventView::SelectedEventXml() const {
  TNavigationNode* selected = FHost.NavigationTree().Selected();
  return selected ? selected->Element() : TXMLNode();
}

// Also called by HandleBidForm with a null reply, which redraws from the element already in the
// tree.
void TLiveEventView::LiveEventReplied(const TXMLNode& reply) {
  if (!FHost.DocumentComplete()) return;
  TNavigationNode* selected = FHost.NavigationTree().Selected();
  // A live page keeps its own display; the poller's event document feeds only the graph.
  if (TQuarnelNavigationTree::IsLiveEvent2Node(selected)) return;
  // The user has moved on to another node, so there is no page left to keep current.
  if (!TQuarnelNavigationTree::IsLiveEventNode(selected)) {
    FPoller.Stop();
    return;
  }
  const TXMLNode first = FirstElementChild(reply);
  // A reply that starts with a pulse or pages carries no event document; any other first element
  // is taken as the new event.
  const bool newData = first && first.NodeName() != "qn:pulse" && first.NodeName() != "qn:pages";
  TXMLNode eventXml = selected->Element();
  if (newData && eventXml) {
    const TXMLNode parent = eventXml.ParentNode();
    if (parent) {
      // Inserted before the old element is removed, so the new one takes over its place among the
      // siblings. The tree node id is carried over, and the tree node is then pointed at the copy.
      const TXMLNode copy = parent.InsertBefore(first, eventXml);
      const std::string treeNodeId = eventXml.GetAttribute("treenodeid");
      if (!treeNodeId.empty()) copy.SetAttribute("treenodeid", treeNodeId);
      parent.RemoveChild(eventXml);
      selected->Data().SetXmlNode(copy);
      eventXml = copy;
    }
  }
  if (!eventXml) return;
  EnsureQnSelection(eventXml);
  const bool full = newData || FHost.ForceFullRedisplay();
  IWebBrowser& browser = FHost.CentralBrowser();
  if (FPoller.ParserStyleSheet()) {
    std::string text;
    FPoller.RenderParseElements(eventXml, &browser, text, full);
    FPoller.Renderer().SetContextDocument(eventXml);
    FPoller.Renderer().UpdateBrowser(text, browser, full);
  }
  CallPuffBids();
  if (reply) {
    MergePulse(reply, eventXml);
    const TXMLNode pages = reply.SelectSingleNode("qn:pages");
    if (pages && OnPages) OnPages(pages, eventXml);
  }
  if (full && OnItemBids) OnItemBids(eventXml);
  // Reached only after a redraw: the early returns above leave the flag set, so the next reply
  // that gets through still draws everything.
  FHost.SetForceFullRedisplay(false);
}

void TLiveEventView::CallPuffBids() {
  // The interval is in milliseconds. With 5000 the time lies 5 + 7 = 12 seconds back, so at
  // 10:00:20 the page is given 10:00:08.
  const TDateTime time = FPoller.ServerClock() - (FPoller.GetRefreshInterval() / 1000 + 7) / SecondsPerDay;
  try {
    FHost.CentralBrowser().ExecScript(
        "try { if (typeof PuffBids === 'function') PuffBids(" +
        ScriptStringLiteral(FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", time)) + "); } catch (e) {}");
  } catch (const std::exception&) {
  }
}

// The new pulse takes the old one's place, or is appended when the event has none yet. A reply
// without a pulse leaves the event's own untouched.
void TLiveEventView::MergePulse(const TXMLNode& reply, const TXMLNode& eventXml) {
  EnsureQnSelection(reply);
  const TXMLNode pulse = reply.SelectSingleNode("qn:pulse");
  if (!pulse) return;
  const TXMLNode own = eventXml.SelectSingleNode("qn:pulse");
  const TXMLNode copy = own ? eventXml.InsertBefore(pulse, own) : eventXml.AppendChild(pulse);
  if (own) eventXml.RemoveChild(own);
  copy.SetAttribute("live", FPoller.IsPollingWindowOpen() ? "true" : "false");
  copy.SetAttribute("servertime", reply.GetAttribute("td"));
  for (const TXMLNode& beat : copy.SelectNodes("qn:beat")) {
    const std::string at = beat.GetAttribute("datetime");
    if (at.empty()) continue;
    // Age of the beat in seconds by the server's clock, positive for the past. Rounded because a
    // fraction of a day may come out as 11.9999 seconds, which the cast alone would cut to 11.
    const double seconds = (FPoller.ServerClock() - ISOToDateTime(at)) * SecondsPerDay;
    beat.SetAttribute("timediff", IntToStr(static_cast<int>(std::round(seconds))));
  }
  if (FHost.PulseViewVisible() && FPoller.GetPulse()) FHost.RefreshPulseView(eventXml);
}

// One sound at most per change, messages first. Going from 3 messages and 10 bids to 4 and 11
// plays the message sound and leaves the bid count at 10, so the next change plays the bid sound.
// With sounds off neither count moves.
void TLiveEventView::LiveEventSound(const TXMLNode& newEventXml) {
  if (!FHost.SoundsEnabled()) return;
  const int messages = LiveEventMessageCount(newEventXml);
  if (messages > FMessageCount) {
    FMessageCount = messages;
    FHost.PlaySound(true);
    return;
  }
  const int bids = LiveEventBidCount(newEventXml);
  if (bids > FBidCount) {
    FBidCount = bids;
    FHost.PlaySound(false);
  }
}

void TLiveEventView::RefreshGraphImage() {
  if (FPoller.GraphId.empty()) return;
  // As the other page images: the local path, which the page's browser resolves to its own
  // address and serves from the graph folder (pages never reach file addresses).
  const std::string file = PathToFileUrl(FPoller.GraphImagePath);
  // The time makes each address different, so the browser loads the redrawn image instead of
  // showing its cached one.
  const std::string source = file.substr(std::string("file://").size()) + "?time=" + FloatToStr(Now());
  FHost.CentralBrowser().ExecScript("try { var image = document.getElementById(" + ScriptStringLiteral(FPoller.GraphId) +
                                    "); if (image) image.src = " + ScriptStringLiteral(source) + "; } catch (e) {}");
}

Extended TLiveEventView::ParseBidAmount(const std::string& text) {
  Extended value = 0;
  if (!TryParseTypedAmount(text, value)) throw EQuarnelError(ViewText(SErrorBidNotValidNumber));
  return value;
}

// An empty attendeeId means the attendee of the logged-in user. Without a server or a confirmation
// dialog no bid is sent and the result is null.
TXMLNode TLiveEventView::SubmitPageBid(const TXMLNode& eventXml, const std::string& lotId, Extended amount,
                                       const std::string& attendeeId) {
  if (!GQuarnelServer) return {};
  const std::string attendee = attendeeId.empty() ? AttendeeIdOfUser(eventXml, GQuarnelServer->UserId()) : attendeeId;
  if (!ConfirmationFactory) return {};
  const std::unique_ptr<IBidConfirmationDialog> dialog = ConfirmationFactory();
  return SubmitLotBid(*GQuarnelServer, eventXml, lotId, attendee, amount, *dialog);
}

void TLiveEventView::HandleBidForm(TNavigationNode& node) {
  IWebBrowser& browser = FHost.CentralBrowser();
  const std::string form = FPoller.ParserFormName;
  bool processing = false;
  std::string lotId;
  std::string amount;
  try {
    processing = browser.SetFormFieldValue(form, "processing", "true");
    lotId = browser.GetFormFieldValue(form, "internallotid").value_or(std::string());
    amount = browser.GetFormFieldValue(form, "bidamount").value_or(std::string());
  } catch (const std::exception&) {
    // A form that could not be read completely must not lead to a bid; with the amount empty the
    // code falls through to the redisplay.
    amount.clear();
  }
  // Takes the processing mark off on every way out, also when ParseBidAmount throws. Its
  // destructor swallows errors, since one escaping during unwinding would end the program.
  struct TReset {
    IWebBrowser& Browser;
    const std::string& Form;
    bool Found;
    ~TReset() {
      if (!Found) return;
      try {
        Browser.SetFormFieldValue(Form, "processing", "false");
      } catch (...) {
      }
    }
  } reset{browser, form, processing};
  if (!Trim(amount).empty()) {
    // Emptied before parsing, so a rejected amount does not stay in the field either.
    browser.SetFormFieldValue(form, "bidamount", "");
    // Declared after reset and so destroyed first: the focus returns to the field before the
    // processing mark is taken off.
    struct TFocus {
      TLiveEventView& View;
      ~TFocus() {
        try {
          View.FocusBidAmount();
        } catch (...) {
        }
      }
    } focus{*this};
    const Extended value = ParseBidAmount(amount);
    SubmitPageBid(node.Element(), lotId, value, {});
    return;
  }
  // No amount was typed, so the form only selects a lot: the graph follows it and the page is
  // redrawn in full without waiting for the next poll.
  FHost.SetForceFullRedisplay(true);
  if (!lotId.empty()) FPoller.SetGraphLot(StrToIntDef(lotId, -1));
  LiveEventReplied(TXMLNode());
}
