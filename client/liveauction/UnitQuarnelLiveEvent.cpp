/*
 * Keeps a held live event in step with the server by polling. Start copies the session and event,
 * forces a first poll and turns on the timer; Tick then advances the server clock and calls Poll,
 * which runs a request on a download thread in one of two slots. HandleResponse takes the result
 * on the main thread, sets the clock, loads a changed event and empties both slots for the next
 * poll. The same object renders the event through the parser style sheet and drives the bid graph
 * from the held event.
 */
#include "client/liveauction/UnitQuarnelLiveEvent.h"

#include <exception>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/shell/UnitProcessXMLDisplay.h"
#include "client/shell/UnitQuarnelTLB.h"
#include "GLOBAL/UnitMSXMLCache.h"
#include "platform/browser/IWebBrowser.h"

namespace {

// A TDateTime counts in days, so seconds are divided by this: 5.0 / 86400 is five seconds.
constexpr double SecondsPerDay = 86400.0;
// Permissions that let an attendee read, or only add, the pulse.
constexpr int PermissionPulseGet = 610;
constexpr int PermissionPulseAdd = 1205;

// Text that does not parse as an integer, empty text included, yields the fallback instead of an
// error.
int IntegerOr(const std::string& text, int fallback) {
  int value = 0;
  return TryStrToInt(text, value) ? value : fallback;
}

}  // namespace

// ---- TQuarnelDownloadThread ------------------------------------------------------------------------

TQuarnelDownloadThread::TQuarnelDownloadThread(TMainLoop& loop, const TQuarnelServer& session, int refreshInterval,
                                               std::string request, std::function<TDateTime()> clock,
                                               std::function<void(TQuarnelDownloadThread&)> finished)
    : FRequestText(std::move(request)),
      FSession(std::make_unique<TQuarnelServer>()),
      FRefreshInterval(refreshInterval),
      FClock(std::move(clock)),
      FThread(
          loop, [this] { Execute(); }, [this, finished = std::move(finished)] { finished(*this); }) {
  // The worker gets a session object of its own, so a request under way is untouched when Start
  // replaces the poller's session.
  FSession->CopyFrom(session, TQuarnelServerCopyMode::cmWorkerThread);
  FSession->SetBusyCursor(false);
}

// The start time and the flag are set before the thread runs. Were the flag set afterwards, a
// quick worker could clear it first, and the finished request would look as if it were still
// going.
void TQuarnelDownloadThread::Start() {
  FRequestStart = FClock();
  FRequesting = true;
  FThread.Start();
}

// Runs on the worker. A std::exception becomes FErrorText, which HandleResponse counts as a
// failure, so it does not leave the thread. The results are written before FRequesting drops.
void TQuarnelDownloadThread::Execute() {
  FErrorText.clear();
  try {
    FReplyText = FSession->SendRequest(FRequestText, FSession->AllowGet());
    FSucceeded = true;
  } catch (const std::exception& error) {
    FReplyText.clear();
    FErrorText = error.what();
  }
  FRequesting = false;
}

// A request that has ended still counts as active, because its reply is waiting to be handled on
// the main thread and Poll must not send another one before that.
bool TQuarnelDownloadThread::IsConnectionActive() const {
  // The session's own busy count is not consulted: the worker raises it only once it has got
  // into the request, so right after the start it would read as "finished".
  if (!FRequesting) return true;
  // Seconds become milliseconds to match the interval. At 1000 ms the limit is 10 s: a request 9 s
  // old is active, one 10 s old is not, and Poll may start a second beside it.
  return SecondsDifference(FClock(), FRequestStart.load()) * 1000.0 < 10.0 * FRefreshInterval;
}

// ---- TQuarnelLiveEvent -----------------------------------------------------------------------------

TQuarnelLiveEvent::TQuarnelLiveEvent(TMainLoop& loop, TLiveEventClocks clocks)
    : FLoop(&loop), FClocks(std::move(clocks)), FTimer(loop),
      FRenderer(std::make_unique<TProcessXMLDisplayWebBrowser>(GLocaleDefinitions)) {
  FTimer.OnTimer = [this] { Tick(); };
  FRenderer->SetOnlyChanged(true);
}

TQuarnelLiveEvent::~TQuarnelLiveEvent() {
  OnStopped = nullptr;
  Stop();
  // Every thread is cancelled by now; each is joined as it is freed.
  FRetired.clear();
}

std::string TQuarnelLiveEvent::Translate(const char* literal) const {
  return ::Translate("UnitQuarnelLiveEvent", literal);
}

void TQuarnelLiveEvent::Start(const TQuarnelServer& session, const TXMLNode& event) {
  FSession = std::make_unique<TQuarnelServer>();
  FSession->CopyFrom(session);
  // Polling never changes the mouse cursor; the threads' copies inherit that.
  FSession->SetBusyCursor(false);
  const TXMLNode copy = LoadXML(event.Xml());
  EnsureQnSelection(copy);
  LoadEvent(copy);
  // LoadEvent has just read the event's own revision; -1 replaces it, so the first request does
  // not claim to hold that revision.
  FRevision = -1;
  FServerClock = FClocks.UTC();
  FRenderer->ClearCache();
  Poll(true);
  FTimer.SetEnabled(true);
}

// Serves both Start and HandleResponse, so a throw here ends the start or, through the handler's
// catch, stops a running poller.
void TQuarnelLiveEvent::LoadEvent(const TXMLNode& event) {
  FEventXml = event;
  int id = 0;
  if (!TryStrToInt(event.GetAttribute("internaleventid"), id)) throw EQuarnelError(Translate(SLiveEventErrorInvalidEventID));
  FInternalEventId = id;
  FRevision = IntegerOr(event.GetAttribute("revision"), -1);
  FStartTime = ISOToDateTime(event.GetAttribute("starttime"));
  FEventType = StrToInt(event.GetAttribute("eventtype"));
  std::string latest;
  // Pending times are compared as text, which gives time order while they share one ISO layout:
  // "T09:30:00" sorts before "T10:00:00". With no pending time the result is 0, and the window
  // stays closed unless the event is paused.
  for (const TXMLNode& group : event.SelectNodes("qn:lotgroups/qn:lotgroup")) {
    const std::string pending = group.GetAttribute("pendingtime");
    if (pending > latest) latest = pending;
  }
  FLatestPendingTime = latest.empty() ? 0 : ISOToDateTime(latest);
  FPaused = !event.GetAttribute("pausedatetime").empty();
  FSealed = event.GetAttribute("unsealeddatetime").empty();
  // The attribute is in seconds, the timer in milliseconds: "5" gives 5000, a missing value 1000.
  SetRefreshInterval(IntegerOr(event.GetAttribute("refresheventseconds"), 1) * 1000);
  // An administrator needs no entry among the attendees, so the invitation check below is skipped.
  if (FAdministratorView) {
    FPulseAccess = "get";
    FAttendeeNode = {};
    return;
  }
  TXMLNode attendee;
  for (const TXMLNode& candidate : event.SelectNodes("qn:attendees/qn:attendee"))
    if (candidate.GetAttribute("userid") == FSession->UserId()) {
      attendee = candidate;
      break;
    }
  if (!attendee) throw EQuarnelError(Translate(SLiveEventErrorNotInvited));
  FAttendeeNode = attendee;
  FEventAttendeeId = StrToInt(attendee.GetAttribute("eventattendeeid"));
  // Reading wins when a user holds both permissions; with neither, the request carries an empty
  // value.
  FPulseAccess = UserHasPermission(attendee, PermissionPulseGet)   ? "get"
                 : UserHasPermission(attendee, PermissionPulseAdd) ? "add"
                                                                   : "";
}

void TQuarnelLiveEvent::Stop() {
  // A repeated call finds the timer off and does not raise OnStopped again.
  const bool wasRunning = FTimer.Enabled();
  FTimer.SetEnabled(false);
  CloseGraph();
  RetireSlots();
  if (wasRunning && OnStopped) OnStopped(*this);
}

// The window has five seconds of slack at both ends: from a start at 10:00:00 to a latest pending
// time of 10:30:00 it is open from 09:59:55 to 10:30:05. A paused event counts as inside at any
// time.
bool TQuarnelLiveEvent::IsInPollingTimeWindow() const {
  if (FPaused) return true;
  const TDateTime margin = 5.0 / SecondsPerDay;
  return FServerClock >= FStartTime - margin && FServerClock <= FLatestPendingTime + margin;
}

bool TQuarnelLiveEvent::IsPollingWindowOpen() const {
  return FEventType != 1 && FEventType != 3 && IsInPollingTimeWindow();
}

// Requests under way get the new interval too, because IsConnectionActive measures their age
// against it.
void TQuarnelLiveEvent::SetRefreshInterval(int ms) {
  FTimer.SetInterval(ms);
  for (auto& thread : FThreads)
    if (thread) thread->SetRefreshInterval(ms);
}

// Inside the window the next tick sends the new flag; outside it that could take about a minute,
// so a poll is forced.
void TQuarnelLiveEvent::SetGetPulse(bool value) {
  FGetPulse = value;
  if (value && !IsPollingWindowOpen()) Poll(true);
}

// Between replies the server clock moves on by one interval per tick, 1000 ms adding 1/86400 of a
// day, until HandleResponse sets it from the next reply.
void TQuarnelLiveEvent::Tick() {
  FServerClock += FTimer.Interval() / 1000.0 / SecondsPerDay;
  Poll(false);
}

std::string TQuarnelLiveEvent::BuildRequest() const {
  const TXMLNode request = LoadXML("<qn:eventrequest xmlns:qn=\"quarnel-node-2.2\"/>");
  request.SetAttribute("internaleventid", IntToStr(FInternalEventId));
  request.SetAttribute("revision", IntToStr(FRevision));
  request.SetAttribute("type", FEventXml.NodeName());
  request.SetAttribute("eventattendeeid", IntToStr(FEventAttendeeId));
  request.SetAttribute("pulseaccess", FPulseAccess);
  request.SetAttribute("getpulse", FGetPulse ? "true" : "false");
  request.SetAttribute("browserid", GSessionId);
  return request.Xml();
}

void TQuarnelLiveEvent::Poll(bool forced) {
  ReapRetired();
  // Outside the window, unforced polls wait until 60 seconds after the last good reply: with a
  // 1000 ms timer the ticks up to 59 s are skipped. Forcing lifts this limit, but not the one for
  // a historical event.
  const bool skip = FHistorical || (!forced && !IsPollingWindowOpen() &&
                                    SecondsDifference(FClocks.Local(), FLastResponseTime) < 60);
  if (skip) {
    if (OnResponse) OnResponse(TXMLNode());
    return;
  }
  try {
    for (auto& thread : FThreads)
      if (thread && thread->IsConnectionActive()) return;
    // Both slots hold requests past their time limit, so nothing more is sent until the slots are
    // emptied.
    if (FThreads[0] && FThreads[1]) {
      if (OnStalled) OnStalled(*this);
      return;
    }
    std::string request = BuildRequest();
    if (OnBeforeRequest) {
      TXMLNode document = LoadXML(request);
      OnBeforeRequest(document);
      request = document.Xml();
    }
    auto thread = std::make_unique<TQuarnelDownloadThread>(
        *FLoop, *FSession, GetRefreshInterval(), request, FClocks.Local,
        [this](TQuarnelDownloadThread& sender) { HandleResponse(sender); });
    // The reference is taken before the pointer moves into its slot. The thread starts only once
    // it is stored, so Stop can find and retire it.
    TQuarnelDownloadThread& started = *thread;
    (FThreads[0] ? FThreads[1] : FThreads[0]) = std::move(thread);
    started.Start();
  } catch (...) {
    Stop();
    throw;
  }
}

// The first two failures pass quietly. From the third in a row on, OnFailures is called if set;
// without it the throw is caught in HandleResponse, which stops the poller and reports the
// message. A good reply sets the count back to 0.
void TQuarnelLiveEvent::CountFailure() {
  ++FFailureCount;
  if (FFailureCount >= 3 && OnFailures) {
    OnFailures(*this);
    return;
  }
  if (FFailureCount >= 3) throw EQuarnelError(Translate(SLiveEventErrorCountExceeded));
}

void TQuarnelLiveEvent::HandleResponse(TQuarnelDownloadThread& thread) {
  // A result that arrives after Stop, or from a retired thread, is dropped.
  if (!IsRunning() || thread.Terminated()) return;
  try {
    if (!thread.ErrorText().empty()) {
      CountFailure();
    } else if (thread.Succeeded()) {
      TXMLNode root;
      bool parsed = true;
      try {
        root = thread.Session().ParseReply(thread.ReplyText(), true);
      } catch (const std::exception&) {
        parsed = false;
      }
      if (!parsed || !root) {
        CountFailure();
      } else {
        EnsureQnSelection(root);
        FServerClock = ISOToDateTime(root.GetAttribute("td"));
        if (root.GetAttribute("error") == "true")
          throw EQuarnelError(Format(Translate(SLiveEventErrorServer), {root.Text()}));
        FFailureCount = 0;
        if (OnResponse) OnResponse(root);
        // OnResponse may have stopped the poller; then the held event is not replaced and no
        // change is announced.
        if (IsRunning()) {
          FLastResponseTime = FClocks.Local();
          TXMLNode first = root.FirstChild();
          while (first && first.NodeType() != NODE_ELEMENT) first = first.NextSibling();
          // A first element that is a pulse or pages leaves the held event alone; any other is
          // taken as the complete event and replaces it.
          if (first && first.NodeName() != "qn:pulse" && first.NodeName() != "qn:pages") {
            LoadEvent(first);
            if (FGraphVisible && FGraph) {
              FGraph->CheckNamePermission(FEventXml);
              FGraph->CheckBidsPermission(FEventXml);
              FGraph->UpdateGraph(FEventXml);
            }
            if (OnEventChanged) OnEventChanged(FEventXml);
          }
          for (auto& other : FThreads)
            if (other && other.get() != &thread) {
              other->Terminate();
              break;
            }
        }
      }
    }
  } catch (const std::exception& error) {
    RetireSlots();
    Stop();
    if (OnError) OnError(error.what());
    else PostUserNotice(error.what());
    return;
  }
  // Both slots are emptied after a handled result, so a slower, older request cannot overwrite
  // newer state and the next tick can poll again.
  RetireSlots();
}

// Every thread leaves its slot terminated, so that none hands anything back later (the sender,
// whose reply is being handled, has nothing left to hand back).
void TQuarnelLiveEvent::RetireSlots() {
  for (auto& thread : FThreads) {
    if (!thread) continue;
    thread->Terminate();
    // The thread is kept because destroying it would join it and hold up the main loop until its
    // request ended. It may also be the sender whose handler is still running.
    FRetired.push_back(std::move(thread));
  }
}

void TQuarnelLiveEvent::ReapRetired() {
  std::erase_if(FRetired, [](const std::unique_ptr<TQuarnelDownloadThread>& thread) { return !thread->IsRunning(); });
}

// ---- The global poller -----------------------------------------------------------------------------

namespace {
std::unique_ptr<TQuarnelLiveEvent> GQuarnelLiveEvent;
}

// Null before CreateQuarnelLiveEvent and after FreeQuarnelLiveEvent, so callers have to check.
TQuarnelLiveEvent* QuarnelLiveEvent() { return GQuarnelLiveEvent.get(); }
void CreateQuarnelLiveEvent(TMainLoop& loop) { GQuarnelLiveEvent = std::make_unique<TQuarnelLiveEvent>(loop); }
void FreeQuarnelLiveEvent() { GQuarnelLiveEvent.reset(); }

// ---- Rendering ---------------------------------------------------------------------------------

namespace {

// A page field's name becomes an attribute name only when it is one.
bool IsValidXMLName(const std::string& name) {
  if (name.empty()) return false;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(name[0])) return false;
  // The colon is not accepted, so a field cannot bring in a namespace prefix: "lot-12.price"
  // passes, "12lot" and "qn:lot" do not.
  for (char c : name)
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
  return true;
}

}  // namespace

void TQuarnelLiveEvent::RenderParseElements(const TXMLNode& event, IWebBrowser* browser, std::string& text,
                                            bool updateAll) {
  if (!FParserStyleSheet) throw EQuarnelError("The live event has no parser style sheet to be shown with.");
  const TXMLNode parameters = LoadXML("<qn:parseelements xmlns:qn=\"quarnel-node-2.2\"/>");
  const std::string userId = FSession ? FSession->UserId() : std::string();
  const std::string companyId = FSession ? FSession->CompanyId() : std::string();
  SetAttribute(parameters, "servertime", DateTimeToISO(FServerClock));
  SetAttribute(parameters, "actiontime", DateTimeToISO(FServerClock - 7.0 / SecondsPerDay));
  SetAttribute(parameters, "userid", userId);
  SetAttribute(parameters, "companyid", companyId);
  SetAttribute(parameters, "updateall", updateAll ? "true" : "false");
  SetAttribute(parameters, "workingdirectory",
               "file://" + StringReplace(ExtractFilePath(ParserStyleSheetPath), "\\", "/", rfReplaceAll));
  if (updateAll && browser) {
    const TBrowserSnapshot page = browser->Snapshot();
    int form = -1;
    for (size_t i = 0; i < page.Forms.size() && form < 0; ++i)
      if (page.Forms[i].Name == ParserFormName) form = static_cast<int>(i);
    // The id is tried only when no form has the name, since the loop ends as soon as form is set.
    for (size_t i = 0; i < page.Forms.size() && form < 0; ++i)
      if (page.Forms[i].Id == ParserFormName) form = static_cast<int>(i);
    if (form >= 0)
      for (const TBrowserField& field : page.Fields)
        if (field.Form == form && IsValidXMLName(field.Name)) SetAttribute(parameters, field.Name, field.Value);
  }
  SetAttribute(event, "servertime", DateTimeToISO(FServerClock));

  const TXSLTemplate sheet = GMSXMLCache ? GMSXMLCache->GetTemplate(ParserStyleSheetPath, FParserStyleSheet)
                                         : CreateXSLTemplate(FParserStyleSheet);
  TXSLProcessor processor = GMSXMLCache ? GMSXMLCache->CreateProcessor(sheet) : sheet.CreateProcessor();
  processor.AddParameter("event", event);
  const TXMLNode roles = GQuarnelPermissions ? GQuarnelPermissions->GetRoles() : TXMLNode();
  processor.AddParameter("GPermissionsXML", roles ? TXSLValue(roles) : TXSLValue(std::string()));
  // Both documents need the prefix declarations so that XPath selections with prefixes resolve in
  // either.
  SetDocumentSelectionNamespaces(parameters.OwnerDocument(), QuarnelDataNamespaceDeclarations);
  SetDocumentSelectionNamespaces(event.OwnerDocument(), QuarnelDataNamespaceDeclarations);
  processor.AddObject(CreateXformixExtensionObject(), QuarnelExtensionsNamespace);
  // The parameters document is the input of the transformation; the event reaches the sheet only
  // as a parameter.
  text = processor.Transform(parameters.OwnerDocument());
}

// ---- The bid graph -----------------------------------------------------------------------------

void TQuarnelLiveEvent::SetGraphVisible(bool value) {
  FGraphVisible = value;
  if (value)
    ShowGraph();
  else
    CloseGraph();
}

// Does nothing while the poller is stopped, as there may be no event to draw. With a window
// already there it renews the path, handlers and lot instead of making another.
void TQuarnelLiveEvent::ShowGraph() {
  if (!IsRunning()) return;
  if (!FGraph) {
    FGraph = FGraphFactory();
    if (FGraphWidth > 0) FGraph->SetWidth(FGraphWidth);
  }
  FGraph->SetImageFileName(GraphImagePath);
  FGraph->SetOnHelp(FGraphHelpHandler);
  FGraph->SetOnImageSaved([this] {
    if (OnGraphImageSaved) OnGraphImageSaved(*this);
  });
  FGraph->CheckNamePermission(FEventXml);
  FGraph->ShowLot(FEventXml, FGraphLotId);
}

void TQuarnelLiveEvent::SetGraphLot(int lotId) {
  if (lotId == FGraphLotId) return;
  // The lot is remembered even without a window, and ShowGraph uses it when one is made.
  FGraphLotId = lotId;
  if (FGraphVisible && FGraph) FGraph->SetLot(lotId);
}

void TQuarnelLiveEvent::SetGraphWidth(int width) {
  // The user's own size of the window wins over the page's.
  if (FGraphShownByUser) return;
  FGraphWidth = width;
  if (FGraph) FGraph->SetWidth(width);
}

void TQuarnelLiveEvent::SetGraphHelpHandler(std::function<void()> handler) {
  FGraphHelpHandler = std::move(handler);
  if (FGraph) FGraph->SetOnHelp(FGraphHelpHandler);
}

void TQuarnelLiveEvent::ShowGraphWindow() {
  FGraphShownByUser = true;
  if (!FGraph) ShowGraph();
  if (FGraph) FGraph->ShowAndBringToFront();
}

void TQuarnelLiveEvent::CloseGraph() {
  if (!FGraph) return;
  // Clearing this lets the page's width apply again to the next window.
  FGraphShownByUser = false;
  FGraph.reset();
}
