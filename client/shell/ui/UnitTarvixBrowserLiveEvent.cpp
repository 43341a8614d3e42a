// The main window's side of the live-event view: the parts of the window the view works with, the
// page call-backs forwarded to it, and its "Graph Settings" command.

#include <QApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/shell/UnitLiveEventViewEntryPoint.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "client/shell/ui/UnitModuleFrames.h"
#include "client/shell/ui/UnitTarvixBrowserActions.h"
#include "platform/browser/qt/QtWebEngineBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {

constexpr int LiveEventHelpContext = 4370;
constexpr int ItemBidPanelWidth = 680;
constexpr int ItemBidPanelHeight = 440;

// Passes each call straight on to the window, so the view reads the window's state as it is at
// that moment and the host keeps no copy that could go stale. It holds only a reference, so the
// window must outlive it; HookLiveEvent stores the host in a member of that same window.
class TMainWindowLiveEventHost : public ILiveEventViewHost {
public:
  explicit TMainWindowLiveEventHost(TFormTarvixBrowser& window) : FWindow(window) {}
  TQuarnelNavigationTree& NavigationTree() override { return FWindow.NavigationTree(); }
  IWebBrowser& CentralBrowser() override { return FWindow.CentralBrowser(); }
  bool ForceFullRedisplay() override { return FWindow.DisplayFlags().ForceFullRedisplay; }
  void SetForceFullRedisplay(bool value) override { FWindow.DisplayFlags().ForceFullRedisplay = value; }
  bool DocumentComplete() override { return FWindow.DisplayFlags().DocumentComplete; }
  // The view may ask before the window has its browser widget, and then gets width 0 instead of a
  // call through a null pointer.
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

// Can be called again without harm: an existing view ends the call at once. Without a registered
// factory nothing is created, and the live-event actions are left as they were.
void TFormTarvixBrowser::HookLiveEvent() {
  if (FLiveEventView || !LiveEventViewFactory()) return;
  // The host has to exist first, because the factory takes a reference to it and the view goes on
  // calling it. If the factory returns null, the host stays but no action is bound, and a later
  // call tries again with a new host.
  FLiveEventHost = std::make_unique<TMainWindowLiveEventHost>(*this);
  FLiveEventView = LiveEventViewFactory()(*FLiveEventHost);
  if (!FLiveEventView) return;
  // The handlers bound from here on use FLiveEventView without a null check. That holds because
  // they are bound only once the view exists.
  if (TAction* action = ActionList->FindAction("ActionGraphSettings", true))
    MakeCommandAvailable(action, [this](TAction*) { FLiveEventView->ShowGraphSettings(); });
  // Must come after the view is created, since it registers the item-bids target on
  // FLiveEventView.
  HookItemBidView();
  if (TAction* action = ActionList->FindAction("ActionSendInstantMessage", true))
    MakeCommandAvailable(action, [this](TAction*) {
      if (TNavigationNode* node = SelectedNode()) FLiveEventView->SendInstantMessage(*node);
    });
}

// The module's item-bids frame on its panel, refreshed with every new event document while shown.
void TFormTarvixBrowser::HookItemBidView() {
  if (FrameItemBidView || !HasItemBidViewFrame()) return;
  QWidget* client = PanelItemBidView->widget();
  FrameItemBidView = CreateItemBidViewFrame(client);
  if (!FrameItemBidView) return;
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FrameItemBidView);
  PanelItemBidView->setToolTip("ItemBid View");
  // A poll keeps what the bidder is typing; only showing the panel refreshes the fields.
  FLiveEventView->SetItemBidsTarget([this](const TXMLNode& eventXml, int lotId) {
    if (FrameItemBidView && !PanelItemBidView->isHidden()) FrameItemBidView->ShowLot(eventXml, lotId, 1);
  });
  Hooks.ClearItemBids = [this] { FrameItemBidView->ClearItemBids(); };
  if (TAction* action = ActionList->FindAction("ActionShowItemBidView", true))
    MakeCommandAvailable(action, [this](TAction* sender) { ActionShowItemBidViewExecute(sender); });
  if (TAction* action = ActionList->FindAction("ActionActivateItemBidView", true))
    MakeCommandAvailable(action, [this](TAction*) {
      if (!PanelItemBidView->isHidden()) {
        FrameItemBidView->FocusPage();
      } else if (TAction* show = ActionList->FindAction("ActionShowItemBidView", true)) {
        ActionShowItemBidViewExecute(show);
      }
    });
}

void TFormTarvixBrowser::ActionShowItemBidViewExecute(TAction* sender) {
  if (!FrameItemBidView) return;
  // A checked sender means the command is being used to close the panel. A null sender counts as
  // unchecked and shows it.
  if (sender && sender->Checked()) {
    PanelItemBidView->hide();
    return;
  }
  PanelItemBidView->setFloating(true);
  // A panel never docked before floats at a size that shows a lot's items.
  if (PanelItemBidView->width() < ItemBidPanelWidth || PanelItemBidView->height() < ItemBidPanelHeight)
    PanelItemBidView->resize(ItemBidPanelWidth, ItemBidPanelHeight);
  if (const QScreen* screen = PanelItemBidView->screen()) {
    const QRect area = screen->availableGeometry();
    // With an available area of 1920 by 1040 and a panel of 680 by 440, the panel moves to 1140,
    // 500. The size must be settled before this, as the position is worked out from it.
    PanelItemBidView->move(area.width() - PanelItemBidView->width() - 100,
                           area.height() - PanelItemBidView->height() - 100);
  }
  PanelItemBidView->show();
  TNavigationNode* node = SelectedNode();
  // Only a selected live event that has its data fills the frame, starting at the lot the poller's
  // graph is on. For any other selection the panel still opens and takes the focus, but ShowLot is
  // not called.
  if (node && node->Kind() == nkLiveEvent && node->Element() && FLiveEventView)
    FrameItemBidView->ShowLot(node->Element(), FLiveEventView->PollerInfo().GraphLot, 0);
  FrameItemBidView->FocusPage();
}

void TFormTarvixBrowser::StartLiveEventView(TNavigationNode& node) {
  if (FLiveEventView) FLiveEventView->StartLiveEventView(node);
}

void TFormTarvixBrowser::FocusBidAmount() {
  if (FLiveEventView) FLiveEventView->FocusBidAmount();
}

// A bid the service refuses, or one that is no number, is shown to the bidder here.
void TFormTarvixBrowser::HandleLiveEventBidForm(TNavigationNode& node) {
  // The handler runs inside SafeCall, with the window as its first argument, so that a failed bid
  // is dealt with there. Without a view the form is ignored.
  if (FLiveEventView) SafeCall(this, [&] { FLiveEventView->HandleBidForm(node); });
}
