#pragma once
// The main window's running auction view: a selected live-event node (kinds 22 and 23) starts the
// global poller (a Dutch live page, kind 51, polls its project for the bid graph only); each reply is merged into the tree node and the page's parts are rendered again
// in place; new messages and bids beep when sounds are on; the bid graph's image is reloaded; a
// bid typed into the page's bid form is read, confirmed and sent. No widgets: the main window is
// reached through its host interface, the confirmation dialog through a factory.

#include <functional>
#include <memory>
#include <string>

#include "client/projects/UnitBidSubmission.h"
#include "client/shell/UnitLiveEventViewEntryPoint.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

class TQuarnelLiveEvent;

inline constexpr const char* LiveEventViewTextNamespace = "TFormTarvixBrowser";
inline constexpr const char* SErrorBidNotValidNumber =
    "_CErrorBidNotValidNumber|Your bid was not submitted because it is not a valid number. Please try again.";
inline constexpr const char* LiveEventLotIdElement = "quarnelvariables_internallotid";

class TLiveEventView : public ILiveEventView {
public:
  TLiveEventView(ILiveEventViewHost& host, TQuarnelLiveEvent& poller);
  ~TLiveEventView() override;
  TLiveEventView(const TLiveEventView&) = delete;
  TLiveEventView& operator=(const TLiveEventView&) = delete;

  void StartLiveEventView(TNavigationNode& node) override;
  void FocusBidAmount() override;
  void HandleBidForm(TNavigationNode& node) override;
  void Stop() override;
  void ShowGraphSettings() override;
  TLiveEventPollerInfo PollerInfo() const override;

  // The poller's call-backs.
  void LiveEventReplied(const TXMLNode& reply);
  void LiveEventSound(const TXMLNode& newEventXml);
  void RefreshGraphImage();

  // The amount in the user's locale (thousand separators dropped); raises SErrorBidNotValidNumber.
  static Extended ParseBidAmount(const std::string& text);
  // Confirms and sends the bid on a private copy of the global session; the answer, or nothing
  // when the bidder cancelled. An error answer raises its message.
  TXMLNode SubmitPageBid(const TXMLNode& eventXml, const std::string& lotId, Extended amount,
                         const std::string& attendeeId);
  // The live-event id of a node: its own, its qn:liveevent2 child's, or asked of the service.
  static std::string GetLiveEventId(const TXMLNode& nodeXml);

  // Made for every bid; the program's is the bid confirmation window.
  std::function<std::unique_ptr<IBidConfirmationDialog>()> ConfirmationFactory;
  // Where the item-bids panel takes every new event document, and the messengers the paged messages.
  std::function<void(const TXMLNode& eventXml)> OnItemBids;
  std::function<void(const TXMLNode& pages, const TXMLNode& eventXml)> OnPages;

  int MessageCount() const { return FMessageCount; }
  int BidCount() const { return FBidCount; }

private:
  void StartLivePagePolling(TNavigationNode& node);
  // Both views' poller: the event's lot in the graph, started unless the event is disabled.
  void StartPoller(const TXMLNode& element, int graphLot);
  void MergePulse(const TXMLNode& reply, const TXMLNode& eventXml);
  void CallPuffBids();
  TXMLNode SelectedEventXml() const;

  ILiveEventViewHost& FHost;
  TQuarnelLiveEvent& FPoller;
  int FMessageCount = 0;
  int FBidCount = 0;
};

// Counts of the event document.
int LiveEventMessageCount(const TXMLNode& eventXml);
int LiveEventBidCount(const TXMLNode& eventXml);
// A JavaScript string literal (single quotes) of the text.
std::string ScriptStringLiteral(const std::string& text);
