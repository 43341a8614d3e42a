#include "client/liveauction/ui/UnitLiveEventCommandsUI.h"

#include <memory>
#include <string>

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/liveauction/LiveEventCommands.h"
#include "client/liveauction/ui/UnitFormDutchProxyBidProperties.h"
#include "client/liveauction/ui/UnitFormLiveEventBids.h"
#include "client/shell/UnitLiveEventCommandEntryPoints.h"
#include "client/shell/ui/UnitLongLivedForms.h"
#include "platform/rtl/Exceptions.h"

namespace {

std::unique_ptr<TQVLiveEvent> RequestedLiveEvent(const std::string& liveEventId) {
  auto liveEvent = TQVLiveEvent::Create();
  liveEvent->GetLiveEventID().SetAsString(liveEventId);
  RequestDataObject(GlobalSession(), *liveEvent);
  return liveEvent;
}

void LiveEventBids(const std::string& liveEventId) {
  std::unique_ptr<TQVLiveEvent> liveEvent = RequestedLiveEvent(liveEventId);
  auto form = CreateForm<TFormLiveEventBids>();
  form->Execute(GlobalSession(), *liveEvent);
}

void DutchProxyBid(const std::string& liveEventId) {
  auto* form = dynamic_cast<TFormDutchProxyBidProperties*>(FormDutchProxyBidProperties);
  if (!form) throw EQuarnelError("The proxy-bid window is not available.");
  form->Setup(liveEventId.empty() ? nullptr : RequestedLiveEvent(liveEventId));
}

}  // namespace

void InstallLiveEventCommandEntryPoints() {
  TLiveEventCommandEntryPoints points;
  points.PauseLiveEvent = [](const std::string& liveEventId, bool pause) {
    SendLiveEventPause(GlobalSession(), liveEventId, pause);
  };
  points.LiveEventBids = LiveEventBids;
  points.DutchProxyBid = DutchProxyBid;
  SetLiveEventCommandEntryPoints(std::move(points));
  SetDutchProxyBidFormFactory(
      [] { return std::unique_ptr<TQuarnelForm>(CreateForm<TFormDutchProxyBidProperties>()); });
}
