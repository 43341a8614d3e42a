/*
 * Supplies the main window with functions for the live-event commands and sets the factory of the
 * long-lived proxy-bid window. A command gets a live event's id, requests the event through the
 * session and hands it to a form. The connection prompts hang on the poller's two failure
 * callbacks and belong to the window that installed them last.
 */
#include "client/liveauction/ui/UnitLiveEventCommandsUI.h"

#include <memory>
#include <string>

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/liveauction/LiveEventCommands.h"
#include "client/liveauction/UnitQuarnelLiveEvent.h"
#include "client/liveauction/ui/UnitFormDutchProxyBidProperties.h"
#include "client/liveauction/ui/UnitFormLiveEventBids.h"
#include "client/shell/UnitLiveEventCommandEntryPoints.h"
#include "client/shell/ui/UnitLongLivedForms.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Only the id is filled in before the request; RequestDataObject completes the object from the
// session.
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
  // The window is the shared long-lived one, not made here. The cast gives null both when it does
  // not exist and when it is of another class, and both end in the error.
  auto* form = dynamic_cast<TFormDutchProxyBidProperties*>(FormDutchProxyBidProperties);
  if (!form) throw EQuarnelError("The proxy-bid window is not available.");
  // An empty id sets the window up without a live event and sends no request.
  form->Setup(liveEventId.empty() ? nullptr : RequestedLiveEvent(liveEventId));
}

const char* const SErrorRequestsTimedOut =
    "_CErrorRequestsTimedOut|The request timed out while waiting for the response from the server.  Please check "
    "your Internet connection.  Press OK to attempt to re-connect, or Cancel to stop.  If you continue to "
    "experience problems, please contact your project administrator.";
const char* const SErrorRequestsErrored =
    "_CErrorRequestsErrored|An error occurred during the request to the server. Please check your Internet "
    "connection.  Press OK to attempt to re-connect, or Cancel to stop.  If you continue to experience problems, "
    "please contact your project administrator.";
// The main window's texts: the prompts are its own.
const char* const MainWindowTextNamespace = "TFormTarvixBrowser";

// The poller stops first, so that no further failure comes while the box is up.
void PromptAfterFailure(TQuarnelLiveEvent& poller, const char* literal, const TLiveEventFailureActions& actions) {
  // Stopping also means that polling resumes only if the chosen action starts it again.
  poller.Stop();
  const TModalResult answer = QuarnelPrompt().MessageDlg(Translate(MainWindowTextNamespace, literal),
                                                         TMsgDlgType::mtWarning,
                                                         TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel});
  // Closing the box in a way other than OK counts as Cancel.
  if (answer == mrOk) {
    if (actions.Reconnect) actions.Reconnect();
  } else if (actions.GiveUp) {
    actions.GiveUp();
  }
}

// The window whose actions the prompts run. Each new main window takes the prompts over; an
// older one closing afterwards must not take them from the newer.
const void* GFailurePromptsOwner = nullptr;

void InstallConnectionFailurePrompts(TLiveEventFailureActions actions) {
  TQuarnelLiveEvent* poller = QuarnelLiveEvent();
  if (!poller) return;
  // Two empty actions are the request to withdraw the prompts. If window A installed them and
  // window B then took them over, A's withdrawal finds B as owner and changes nothing.
  if (!actions.Reconnect && !actions.GiveUp) {
    if (actions.Owner != GFailurePromptsOwner) return;
    GFailurePromptsOwner = nullptr;
    poller->OnStalled = nullptr;
    poller->OnFailures = nullptr;
    return;
  }
  GFailurePromptsOwner = actions.Owner;
  // The actions are captured by value, since the callbacks outlive this call.
  poller->OnStalled = [actions](TQuarnelLiveEvent& p) { PromptAfterFailure(p, SErrorRequestsTimedOut, actions); };
  poller->OnFailures = [actions](TQuarnelLiveEvent& p) { PromptAfterFailure(p, SErrorRequestsErrored, actions); };
}

}  // namespace

void InstallLiveEventCommandEntryPoints() {
  TLiveEventCommandEntryPoints points;
  points.PauseLiveEvent = [](const std::string& liveEventId, bool pause) {
    SendLiveEventPause(GlobalSession(), liveEventId, pause);
  };
  points.LiveEventBids = LiveEventBids;
  points.DutchProxyBid = DutchProxyBid;
  points.InstallConnectionFailurePrompts = InstallConnectionFailurePrompts;
  SetLiveEventCommandEntryPoints(std::move(points));
  // The factory returns the base form type, which is why DutchProxyBid casts back to the proxy-bid
  // form.
  SetDutchProxyBidFormFactory(
      [] { return std::unique_ptr<TQuarnelForm>(CreateForm<TFormDutchProxyBidProperties>()); });
}
