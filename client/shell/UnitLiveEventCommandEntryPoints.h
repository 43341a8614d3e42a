#pragma once
// What the main window's live-event commands call in the live-auction module, which puts them in
// place when the program links it in; until then the commands stay unavailable. Also the
// window's own parts of those commands that need no module: the live-event id of a node and the
// pause state a live-event page reports.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/xml/XmlDom.h"

class IWebBrowser;
class TQuarnelServer;

// What the poller's connection-failure prompts do in the main window: OK reconnects (the
// window's refresh), Cancel marks the selected node's connection as failed and shows it again.
// Owner is the window whose actions they are: a window going takes off only its own.
struct TLiveEventFailureActions {
  std::function<void()> Reconnect;
  std::function<void()> GiveUp;
  const void* Owner = nullptr;
};

struct TLiveEventCommandEntryPoints {
  // ActionPauseEvent on a live-event page: the pause (or resume) request for the live event.
  std::function<void(const std::string& liveEventId, bool pause)> PauseLiveEvent;
  // ActionEventBids on a Dutch project: the live event's bid management (modal).
  std::function<void(const std::string& liveEventId)> LiveEventBids;
  // ActionSubmitProxyBid on a live-event page: the run's one proxy-bid window, set up with the
  // live event (none for an empty id).
  std::function<void(const std::string& liveEventId)> DutchProxyBid;
  // Puts the failure prompts on the run's poller with the newest window's actions; empty
  // actions take them off again when they are still the owner's (the window is going).
  std::function<void(TLiveEventFailureActions actions)> InstallConnectionFailurePrompts;
};

void SetLiveEventCommandEntryPoints(TLiveEventCommandEntryPoints points);
TLiveEventCommandEntryPoints GetLiveEventCommandEntryPoints();

inline constexpr const char* SPromptPauseEvent = "_CPromptPause|Are you sure you want to pause this event?";
inline constexpr const char* SPromptResumeEvent = "_CPromptResume|Are you sure you want to resume this event?";

// The node's liveeventid; else that of its qn:liveevent2 child; else, when that child was not
// received yet, the liveeventid of the service's answer to it. Empty when none gives one.
std::string LiveEventIdOfNode(TQuarnelServer& server, const TXMLNode& nodeXml);

// The pause state a live page's frame reports, as the window's watch reads it: from a timer and
// from the command-state updates, so never waiting on the page. One read at a time: a page that
// does not answer keeps the state it reported last and gets no second read meanwhile.
class TLivePagePauseWatch {
public:
  TLivePagePauseWatch();
  ~TLivePagePauseWatch();
  TLivePagePauseWatch(const TLivePagePauseWatch&) = delete;
  TLivePagePauseWatch& operator=(const TLivePagePauseWatch&) = delete;

  // Asks the page unless an earlier read is still out; the answer comes later.
  void Ask(IWebBrowser& browser);
  // Another page is shown: an answer still out is dropped and the next Ask reads again.
  void Reset();
  bool ReadOut() const;
  // The state the page in its "riaIFrame" frame reported last through qvInterop.isPaused: 4
  // paused, 3 running, 2 another answer, 1 no answer; 0 before any (or without the frame).
  int State() const;
  // An answer changed the state (a page that cannot say changes nothing).
  std::function<void(int state)> OnChange;

private:
  struct TShared;
  std::shared_ptr<TShared> FShared;
};

// The pause request of a project polled by its id (not a live-event page).
std::string PauseEventRequest(bool pause, int internalEventId);
