#pragma once
// The live-event poller: while a project with a live event is shown, a main-loop timer posts a
// qn:eventrequest on a download thread (each with its own copy of the session) and hands the
// reply back on the main thread, where the clock follows the server, a changed event replaces
// the held one and the owner is told through its callbacks.

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/core/UnitQuarnelServer.h"
#include "client/liveauction/LiveEventGraph.h"
#include "platform/rtl/MainLoop.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* SLiveEventErrorInvalidEventID =
    "_CErrorInvalidEventID|An invalid project ID was specified.  Please try again.";
inline constexpr const char* SLiveEventErrorNotInvited = "_CErrorNotInvited|You are no longer invited to this project.";
inline constexpr const char* SLiveEventErrorServer =
    "_CErrorServer|The server returned the following error:\r\n\r\n%s\r\n\r\nPlease try again.";
inline constexpr const char* SLiveEventErrorCountExceeded =
    "_CErrorCountExceeded|The request could not complete.  Please try again.";

// The poller's clocks; tests set both.
struct TLiveEventClocks {
  std::function<TDateTime()> Local = [] { return Now(); };
  std::function<TDateTime()> UTC = [] { return NowUTC(); };
};

// One poll on a worker thread. What the main thread reads while it runs (requesting, when the
// request began) is atomic; its results are read only after
// its end handler has been queued.
class TQuarnelDownloadThread {
public:
  TQuarnelDownloadThread(TMainLoop& loop, const TQuarnelServer& session, int refreshInterval, std::string request,
                         std::function<TDateTime()> clock, std::function<void(TQuarnelDownloadThread&)> finished);

  // The request counts from here, as seen by the main thread's clock.
  void Start();
  // Told to terminate: it finishes its request and hands nothing back.
  void Terminate() { FThread.Cancel(); }
  bool Terminated() const { return FThread.IsCancelled(); }
  bool IsRunning() const { return FThread.IsRunning(); }
  void Join() { FThread.Join(); }
  void SetRefreshInterval(int ms) { FRefreshInterval = ms; }
  // True while not requesting; otherwise while the request began less than ten refresh
  // intervals ago.
  bool IsConnectionActive() const;

  TQuarnelServer& Session() { return *FSession; }
  const std::string& ReplyText() const { return FReplyText; }
  const std::string& ErrorText() const { return FErrorText; }
  bool Succeeded() const { return FSucceeded; }

private:
  void Execute();

  std::string FReplyText;
  std::string FErrorText;
  std::string FRequestText;
  bool FSucceeded = false;
  std::unique_ptr<TQuarnelServer> FSession;
  std::atomic<bool> FRequesting{false};
  std::atomic<int> FRefreshInterval;
  std::atomic<double> FRequestStart{0};
  std::function<TDateTime()> FClock;
  TWorkerThread FThread;
};

class IWebBrowser;
class TProcessXMLDisplayWebBrowser;

class TQuarnelLiveEvent {
public:
  explicit TQuarnelLiveEvent(TMainLoop& loop, TLiveEventClocks clocks = {});
  // Stops, then cancels and joins every thread still running.
  ~TQuarnelLiveEvent();
  TQuarnelLiveEvent(const TQuarnelLiveEvent&) = delete;
  TQuarnelLiveEvent& operator=(const TQuarnelLiveEvent&) = delete;

  // Polls the event (its element is copied) through a copy of the session.
  void Start(const TQuarnelServer& session, const TXMLNode& event);
  void Stop();
  bool IsRunning() const { return FTimer.Enabled(); }
  bool IsPollingWindowOpen() const;
  bool IsInPollingTimeWindow() const;
  void Poll(bool forced);

  int GetRefreshInterval() const { return FTimer.Interval(); }
  void SetRefreshInterval(int ms);
  void SetGetPulse(bool value);
  bool GetPulse() const { return FGetPulse; }
  // Set by the main window before Start.
  void SetHistorical(bool value) { FHistorical = value; }
  void SetEnabled(bool value) { FEnabled = value; }
  void SetAdministratorView(bool value) { FAdministratorView = value; }

  // The page's values of the event: the qn:parseelements parameters (with the fields of the
  // page's parser form when updateAll) through the parser style sheet. Writes "servertime" onto
  // the event element.
  void RenderParseElements(const TXMLNode& event, IWebBrowser* browser, std::string& text, bool updateAll);
  TProcessXMLDisplayWebBrowser& Renderer() { return *FRenderer; }
  void SetParserStyleSheet(const TXMLNode& document) { FParserStyleSheet = document; }
  const TXMLNode& ParserStyleSheet() const { return FParserStyleSheet; }
  std::string ParserStyleSheetPath;
  std::string ParserFormName;
  std::string GraphImagePath;
  std::string GraphId;

  // The bid graph window, made through the factory while the graph is shown.
  void SetGraphFactory(TLiveEventGraphFactory factory) { FGraphFactory = std::move(factory); }
  bool HasGraphFactory() const { return static_cast<bool>(FGraphFactory); }
  void SetGraphVisible(bool value);
  void SetGraphLot(int lotId);
  void SetGraphWidth(int width);
  void SetGraphHelpHandler(std::function<void()> handler);
  void ShowGraphWindow();
  void CloseGraph();
  bool GraphVisible() const { return FGraphVisible; }
  bool GraphShownByUser() const { return FGraphShownByUser; }
  int GraphLotId() const { return FGraphLotId; }
  int GraphWidth() const { return FGraphWidth; }
  ILiveEventGraph* Graph() const { return FGraph.get(); }

  TXMLNode EventXml() const { return FEventXml; }
  TXMLNode AttendeeNode() const { return FAttendeeNode; }
  int InternalEventId() const { return FInternalEventId; }
  int EventAttendeeId() const { return FEventAttendeeId; }
  int Revision() const { return FRevision; }
  int EventType() const { return FEventType; }
  bool Paused() const { return FPaused; }
  bool Sealed() const { return FSealed; }
  bool Enabled() const { return FEnabled; }
  const std::string& PulseAccess() const { return FPulseAccess; }
  TDateTime ServerClock() const { return FServerClock; }
  int FailureCount() const { return FFailureCount; }

  // The owner's callbacks, each optional. OnResponse gets the reply root, or an empty node for a
  // skipped poll. OnError shows a message that stopped the poller (the notice handler when unset).
  std::function<void(TXMLNode& request)> OnBeforeRequest;
  std::function<void(const TXMLNode& reply)> OnResponse;
  std::function<void(const TXMLNode& event)> OnEventChanged;
  std::function<void(TQuarnelLiveEvent&)> OnGraphImageSaved;
  std::function<void(TQuarnelLiveEvent&)> OnStopped;
  std::function<void(TQuarnelLiveEvent&)> OnStalled;
  std::function<void(TQuarnelLiveEvent&)> OnFailures;
  std::function<void(const std::string& message)> OnError;

private:
  void LoadEvent(const TXMLNode& event);
  void ShowGraph();
  void Tick();
  std::string BuildRequest() const;
  void HandleResponse(TQuarnelDownloadThread& thread);
  void CountFailure();
  void RetireSlots();
  void ReapRetired();
  std::string Translate(const char* literal) const;

  TMainLoop* FLoop;
  TLiveEventClocks FClocks;
  TLoopTimer FTimer;
  int FInternalEventId = 0;
  int FEventAttendeeId = 0;
  int FRevision = -1;
  TDateTime FStartTime = 0;
  TDateTime FLatestPendingTime = 0;
  TDateTime FServerClock = 0;
  TDateTime FLastResponseTime = 0;
  bool FPaused = false;
  bool FHistorical = false;
  bool FEnabled = true;
  bool FSealed = false;
  bool FAdministratorView = false;
  bool FGetPulse = false;
  std::string FPulseAccess;
  TXMLNode FEventXml;
  TXMLNode FAttendeeNode;
  std::unique_ptr<TQuarnelServer> FSession;
  std::array<std::unique_ptr<TQuarnelDownloadThread>, 2> FThreads;
  // Threads no longer in a slot, kept until they have ended so that they are joined.
  std::vector<std::unique_ptr<TQuarnelDownloadThread>> FRetired;
  int FEventType = 0;
  int FFailureCount = 0;
  int FGraphLotId = -1;
  int FGraphWidth = -1;
  bool FGraphVisible = false;
  bool FGraphShownByUser = false;
  std::function<void()> FGraphHelpHandler;
  TLiveEventGraphFactory FGraphFactory = [] { return std::make_unique<TNullLiveEventGraph>(); };
  std::unique_ptr<ILiveEventGraph> FGraph;
  TXMLNode FParserStyleSheet;
  std::unique_ptr<TProcessXMLDisplayWebBrowser> FRenderer;
};

// The one poller of the program, made and freed by the start-up hub.
TQuarnelLiveEvent* QuarnelLiveEvent();
void CreateQuarnelLiveEvent(TMainLoop& loop);
void FreeQuarnelLiveEvent();
