#include "client/liveauction/ui/UnitLiveEventWindows.h"

#include "client/liveauction/LiveEventView.h"
#include "client/liveauction/UnitQuarnelLiveEvent.h"
#include "client/liveauction/ui/UnitFormQuarnelGraph.h"
#include "client/projects/ui/UnitFormBidConfirmation.h"

void InstallLiveEventWindows() {
  if (TQuarnelLiveEvent* poller = QuarnelLiveEvent())
    poller->SetGraphFactory([] { return std::make_unique<TLiveEventGraphWindow>(); });
  SetLiveEventViewFactory([](ILiveEventViewHost& host) -> std::unique_ptr<ILiveEventView> {
    TQuarnelLiveEvent* poller = QuarnelLiveEvent();
    if (!poller) return nullptr;
    auto view = std::make_unique<TLiveEventView>(host, *poller);
    view->ConfirmationFactory = []() -> std::unique_ptr<IBidConfirmationDialog> {
      auto form = std::make_unique<TFormBidConfirmation>();
      form->AfterConstruction();
      return form;
    };
    return view;
  });
}
