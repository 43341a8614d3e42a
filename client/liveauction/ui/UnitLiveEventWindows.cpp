/*
 * Joins the live-event view to the windows fed by its polls: paged messages go to the messengers,
 * item bids to a target set from outside together with the poller's current lot. Entering and
 * leaving an event is tracked by one remembered id, so the messengers get paired notices. The
 * install function at the end registers the factories through which the main window obtains these
 * parts.
 */
#include "client/liveauction/ui/UnitLiveEventWindows.h"

#include "client/liveauction/LiveEventView.h"
#include "client/liveauction/UnitQuarnelLiveEvent.h"
#include "client/liveauction/ui/UnitFormInstantMessenger.h"
#include "client/liveauction/ui/UnitFormItemBidProperties.h"
#include "client/liveauction/ui/UnitFrameItemBidProperties.h"
#include "client/liveauction/ui/UnitFormQuarnelGraph.h"
#include "client/projects/ui/UnitFormBidConfirmation.h"
#include "client/shell/UnitQuarnelNavigation.h"

TLiveEventWindowsView::TLiveEventWindowsView(ILiveEventViewHost& host, TQuarnelLiveEvent& poller)
    : FView(host, poller), FPoller(poller) {
  FView.ConfirmationFactory = []() -> std::unique_ptr<IBidConfirmationDialog> {
    auto form = std::make_unique<TFormBidConfirmation>();
    form->AfterConstruction();
    return form;
  };
  FView.OnPages = [this](const TXMLNode& pages, const TXMLNode& eventXml) { FMessengers.HandlePages(pages, eventXml); };
  FView.OnItemBids = [this](const TXMLNode& eventXml) {
    // The lot id is read at each call, so a lot chosen later in the graph is followed. Without a
    // target the bids are dropped.
    if (FItemBids) FItemBids(eventXml, FPoller.GraphLotId());
  };
}

void TLiveEventWindowsView::SetItemBidsTarget(std::function<void(const TXMLNode& eventXml, int lotId)> target) {
  FItemBids = std::move(target);
}

TLiveEventWindowsView::~TLiveEventWindowsView() = default;

void TLiveEventWindowsView::StartLiveEventView(TNavigationNode& node) {
  FView.StartLiveEventView(node);
  // A view that did not start the poller counts as no visit.
  if (!FPoller.IsRunning()) return;
  // The page loads again on every refresh: the notice goes once per visit.
  const std::string id = IntToStr(FPoller.InternalEventId());
  if (id == FEnteredEventId) return;
  // Going from event 12 straight to event 15 sends "left 12" before "entered 15".
  if (!FEnteredEventId.empty()) FMessengers.LeftEvent(FEnteredEventId);
  FEnteredEventId = id;
  FMessengers.EnteredEvent(FEnteredEventId);
}

void TLiveEventWindowsView::Stop() {
  FView.Stop();
  if (FEnteredEventId.empty()) return;
  // The id is cleared before the notice, so a Stop called again meanwhile finds nothing to leave.
  const std::string left = FEnteredEventId;
  FEnteredEventId.clear();
  FMessengers.LeftEvent(left);
}

void TLiveEventWindowsView::SendInstantMessage(TNavigationNode& node) {
  if (node.Element()) FMessengers.OpenNew(node.Element().Xml());
}

void InstallLiveEventWindows() {
  InstallItemBidDialog();
  SetItemBidViewFrameFactory([](QWidget* parent) -> TFrameItemBidView* {
    auto* frame = new TFrameItemBidProperties(parent);
    frame->Panel().OnSubmitBid = SubmitItemBidThroughConfirmation;
    return frame;
  });
  if (TQuarnelLiveEvent* poller = QuarnelLiveEvent())
    poller->SetGraphFactory([] { return std::make_unique<TLiveEventGraphWindow>(); });
  SetLiveEventViewFactory([](ILiveEventViewHost& host) -> std::unique_ptr<ILiveEventView> {
    TQuarnelLiveEvent* poller = QuarnelLiveEvent();
    // A null view tells the caller that there is no poller to show.
    if (!poller) return nullptr;
    return std::make_unique<TLiveEventWindowsView>(host, *poller);
  });
}
