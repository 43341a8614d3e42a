/*
 * Holds the process-wide table of live-event commands and the window's own helpers for finding a
 * node's live-event id and watching a page's pause state. The table is replaced and copied under
 * one mutex. The watch sends a script to the page's frame, and the later answer is matched by read
 * number before it may change the state and fire OnChange.
 */
#include "client/shell/UnitLiveEventCommandEntryPoints.h"

#include <cstdint>
#include <exception>
#include <mutex>
#include <utility>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

// A function-local static is built on first use, so the table can be filled even during static
// initialisation.
TLiveEventCommandEntryPoints& Points() {
  static TLiveEventCommandEntryPoints points;
  return points;
}

constexpr const char* LivePageFrame = "riaIFrame";

}  // namespace

void SetLiveEventCommandEntryPoints(TLiveEventCommandEntryPoints points) {
  std::lock_guard<std::mutex> guard(Lock());
  Points() = std::move(points);
}

// Hands out a copy, so callers run the functions without holding the mutex and one of them may set
// the table again without deadlock. Members not yet put in place are empty and must be tested
// before a call.
TLiveEventCommandEntryPoints GetLiveEventCommandEntryPoints() {
  std::lock_guard<std::mutex> guard(Lock());
  return Points();
}

std::string LiveEventIdOfNode(TQuarnelServer& server, const TXMLNode& nodeXml) {
  if (!nodeXml) return {};
  std::string id = nodeXml.GetAttribute("liveeventid");
  if (!id.empty()) return id;
  EnsureQnSelection(nodeXml);
  const TXMLNode child = nodeXml.SelectSingleNode("qn:liveevent2");
  if (!child) return {};
  id = child.GetAttribute("liveeventid");
  // The child's own XML serves as the request. Only an exact received="false" causes the round
  // trip; a missing attribute sends nothing and the id stays empty.
  if (id.empty() && child.GetAttribute("received") == "false")
    id = GetAttribute(server.ParseReply(server.SendRequest(child.Xml())), "liveeventid");
  return id;
}

struct TLivePagePauseWatch::TShared {
  int State = 0;
  bool Out = false;
  uint64_t Read = 0;  // the read whose answer is awaited
};

namespace {

// The frame's test and the page object's answer in one read: absent without the frame, "n"
// without an answer, else "p" and the answer.
constexpr const char* LivePagePauseScript =
    "(function () { try { return (window.qvInterop && typeof window.qvInterop.isPaused === 'function') ? "
    "'p' + String(window.qvInterop.isPaused()) : 'n'; } catch (e) { return 'n'; } })()";

// Only "p1" and "p0" count as paused and running. A page returning the boolean true answers
// "ptrue", which becomes 2.
int PauseStateOfAnswer(const std::optional<std::string>& answer) {
  if (!answer || answer->empty()) return 0;
  if (answer->front() != 'p') return 1;
  if (*answer == "p1") return 4;
  if (*answer == "p0") return 3;
  return 2;
}

}  // namespace

TLivePagePauseWatch::TLivePagePauseWatch() : FShared(std::make_shared<TShared>()) {}
TLivePagePauseWatch::~TLivePagePauseWatch() { OnChange = nullptr; }

void TLivePagePauseWatch::Ask(IWebBrowser& browser) {
  if (FShared->Out) return;
  FShared->Out = true;
  const uint64_t read = ++FShared->Read;
  std::weak_ptr<TShared> shared = FShared;
  // The answer may come after the watch went: it then reaches nothing.
  browser.EvaluateScriptLater(LivePagePauseScript, LivePageFrame,
                              [this, shared, read](std::optional<std::string> answer) {
                                // The shared block is owned by the watch alone, so a successful
                                // lock shows that the captured this still exists.
                                const std::shared_ptr<TShared> alive = shared.lock();
                                // With reads 1 and 3 asked around a Reset, the late answer to 1
                                // finds Read at 3 and is dropped without clearing Out, which now
                                // belongs to read 3.
                                if (!alive || alive->Read != read) return;
                                alive->Out = false;
                                const int state = PauseStateOfAnswer(answer);
                                // A page that cannot say keeps the state reported last.
                                if (state == 0 || state == alive->State) return;
                                // Stored before the call, so a handler that asks State() sees the
                                // new value.
                                alive->State = state;
                                if (OnChange) OnChange(state);
                              });
}

// State is kept, so a new page that reports the same state as the previous one does not fire
// OnChange.
void TLivePagePauseWatch::Reset() {
  FShared->Out = false;
  ++FShared->Read;
}
bool TLivePagePauseWatch::ReadOut() const { return FShared->Out; }
int TLivePagePauseWatch::State() const { return FShared->State; }

std::string PauseEventRequest(bool pause, int internalEventId) {
  return Format("<qn:pauseevent xmlns:qn=\"quarnel-node-2.2\" paused=\"%s\" internaleventid=\"%d\" />",
                {pause ? "true" : "false", internalEventId});
}
