#pragma once
// The live-auction windows the program puts in place at start: the poller's bid graph window and
// the main window's live-event view with its bid confirmation, instant messengers and item-bids
// panel, and the item-bid dialog of the bid properties window.

#include <memory>
#include <string>

#include "client/liveauction/LiveEventView.h"
#include "client/liveauction/ui/UnitFormInstantMessenger.h"

// The main window's live-event view with the windows it hands the polls to: the messengers of
// the window (paged messages, the entered and left notices).
class TLiveEventWindowsView : public ILiveEventView {
public:
  TLiveEventWindowsView(ILiveEventViewHost& host, TQuarnelLiveEvent& poller);
  ~TLiveEventWindowsView() override;

  void StartLiveEventView(TNavigationNode& node) override;
  void FocusBidAmount() override { FView.FocusBidAmount(); }
  void HandleBidForm(TNavigationNode& node) override { FView.HandleBidForm(node); }
  void Stop() override;
  void ShowGraphSettings() override { FView.ShowGraphSettings(); }
  TLiveEventPollerInfo PollerInfo() const override { return FView.PollerInfo(); }
  void SendInstantMessage(TNavigationNode& node) override;
  void SetItemBidsTarget(std::function<void(const TXMLNode& eventXml, int lotId)> target) override;
  void CloseWindows() override { FMessengers.CloseAll(); }

  TLiveEventView& View() { return FView; }
  TInstantMessengers& Messengers() { return FMessengers; }

private:
  TLiveEventView FView;
  TQuarnelLiveEvent& FPoller;
  TInstantMessengers FMessengers;
  std::string FEnteredEventId;
  std::function<void(const TXMLNode& eventXml, int lotId)> FItemBids;
};

void InstallLiveEventWindows();
