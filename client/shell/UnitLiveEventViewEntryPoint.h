#pragma once
// The main window's live-event view, which the live-auction module puts in place at start: the
// shell hands it the window's parts it works with and forwards the page's call-backs to it.

#include <functional>
#include <memory>
#include <string>

#include "client/shell/UnitQuarnelCommandRules.h"
#include "platform/xml/XmlDom.h"

class IWebBrowser;
class TNavigationNode;
class TQuarnelNavigationTree;

// What the view needs of the main window.
class ILiveEventViewHost {
public:
  virtual ~ILiveEventViewHost() = default;
  virtual TQuarnelNavigationTree& NavigationTree() = 0;
  virtual IWebBrowser& CentralBrowser() = 0;
  // The force-full-redisplay and document-complete flags of the window.
  virtual bool ForceFullRedisplay() = 0;
  virtual void SetForceFullRedisplay(bool value) = 0;
  virtual bool DocumentComplete() = 0;
  // The browser's width in pixels.
  virtual int BrowserWidth() = 0;
  virtual bool SoundsEnabled() = 0;
  // The system's warning (new message) or information (new bid) sound.
  virtual void PlaySound(bool warning) = 0;
  virtual bool PulseViewVisible() = 0;
  virtual void RefreshPulseView(const TXMLNode& eventXml) = 0;
  // The live-event help of the bid graph (help context 4370).
  virtual void ShowLiveEventHelp() = 0;
};

class ILiveEventView {
public:
  virtual ~ILiveEventView() = default;
  // The page of a selected live-event node finished loading: the poller starts for it.
  virtual void StartLiveEventView(TNavigationNode& node) = 0;
  virtual void FocusBidAmount() = 0;
  // A completed download on a live-event page: the page's bid form is read.
  virtual void HandleBidForm(TNavigationNode& node) = 0;
  virtual void Stop() = 0;
  // "Graph Settings": the bid graph window shown.
  virtual void ShowGraphSettings() = 0;
  virtual TLiveEventPollerInfo PollerInfo() const = 0;
  // "Send Instant Message" on the selected live event: another messenger window on its XML.
  virtual void SendInstantMessage(TNavigationNode& node) { (void)node; }
  // Where the view hands every new event document with the graph lot, for the item-bids panel.
  virtual void SetItemBidsTarget(std::function<void(const TXMLNode& eventXml, int lotId)> target) { (void)target; }
  // The main window closes: the view's windows of their own (the instant messages) close with it,
  // so that the program ends.
  virtual void CloseWindows() {}
};

using TLiveEventViewFactory = std::function<std::unique_ptr<ILiveEventView>(ILiveEventViewHost& host)>;
void SetLiveEventViewFactory(TLiveEventViewFactory factory);
// Empty until the module put one in place.
const TLiveEventViewFactory& LiveEventViewFactory();
