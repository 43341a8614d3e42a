// The main window's side of the live-event view: the parts of the window the view works with, the
// page call-backs forwarded to it, and its "Graph Settings" command.

#include <QApplication>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/shell/UnitLiveEventViewEntryPoint.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "client/shell/ui/UnitTarvixBrowserActions.h"
#include "platform/browser/qt/QtWebEngineBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {

constexpr int LiveEventHelpContext = 4370;

class TMainWindowLiveEventHost : public ILiveEventViewHost {
public:
  explicit TMainWindowLiveEventHost(TFormTarvixBrowser& window) : FWindow(window) {}
  TQuarnelNavigationTree& NavigationTree() override { return FWindow.NavigationTree(); }
  IWebBrowser& CentralBrowser() override { return FWindow.CentralBrowser(); }
  bool ForceFullRedisplay() override { return FWindow.DisplayFlags().ForceFullRedisplay; }
  void SetForceFullRedisplay(bool value) override { FWindow.DisplayFlags().ForceFullRedisplay = value; }
  bool DocumentComplete() override { return FWindow.DisplayFlags().DocumentComplete; }
  int BrowserWidth() override { return FWindow.WebBrowser ? FWindow.WebBrowser->width() : 0; }
  bool SoundsEnabled() override { return GUserSettings && GUserSettings->Sounds() != 0; }
  // The platform has one system sound.
  void PlaySound(bool /*warning*/) override { QApplication::beep(); }
  bool PulseViewVisible() override { return FWindow.PulseViewVisible(); }
  void RefreshPulseView(const TXMLNode& eventXml) override { FWindow.RefreshPulseView(eventXml); }
  void ShowLiveEventHelp() override { ShowContextHelp(LiveEventHelpContext); }

private:
  TFormTarvixBrowser& FWindow;
};

}  // namespace

void TFormTarvixBrowser::HookLiveEvent() {
  if (FLiveEventView || !LiveEventViewFactory()) return;
  FLiveEventHost = std::make_unique<TMainWindowLiveEventHost>(*this);
  FLiveEventView = LiveEventViewFactory()(*FLiveEventHost);
  if (!FLiveEventView) return;
  if (TAction* action = ActionList->FindAction("ActionGraphSettings", true))
    MakeCommandAvailable(action, [this](TAction*) { FLiveEventView->ShowGraphSettings(); });
  if (TAction* action = ActionList->FindAction("ActionSendInstantMessage", true))
    MakeCommandAvailable(action, [this](TAction*) {
      if (TNavigationNode* node = SelectedNode()) FLiveEventView->SendInstantMessage(*node);
    });
}

void TFormTarvixBrowser::StartLiveEventView(TNavigationNode& node) {
  if (FLiveEventView) FLiveEventView->StartLiveEventView(node);
}

void TFormTarvixBrowser::FocusBidAmount() {
  if (FLiveEventView) FLiveEventView->FocusBidAmount();
}

// A bid the service refuses, or one that is no number, is shown to the bidder here.
void TFormTarvixBrowser::HandleLiveEventBidForm(TNavigationNode& node) {
  if (FLiveEventView) SafeCall(this, [&] { FLiveEventView->HandleBidForm(node); });
}
