#include "client/shell/UnitLiveEventCommandEntryPoints.h"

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
  if (id.empty() && child.GetAttribute("received") == "false")
    id = GetAttribute(server.ParseReply(server.SendRequest(child.Xml())), "liveeventid");
  return id;
}

int QueryLivePagePauseState(IWebBrowser& browser) {
  try {
    // A page without the frame answers nothing to the frame's own test.
    if (!browser.EvaluateScript("1", LivePageFrame)) return 0;
    const std::optional<std::string> answer = browser.EvaluateScript(
        "(window.qvInterop && typeof window.qvInterop.isPaused === 'function') ? "
        "String(window.qvInterop.isPaused()) : null",
        LivePageFrame);
    if (!answer) return 1;
    if (*answer == "1") return 4;
    if (*answer == "0") return 3;
    return 2;
  } catch (const std::exception&) {
    return 0;
  }
}

std::string PauseEventRequest(bool pause, int internalEventId) {
  return Format("<qn:pauseevent xmlns:qn=\"quarnel-node-2.2\" paused=\"%s\" internaleventid=\"%d\" />",
                {pause ? "true" : "false", internalEventId});
}
