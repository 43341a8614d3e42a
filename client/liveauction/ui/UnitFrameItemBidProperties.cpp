/*
 * Shows one lot's items in an embedded browser and leaves the work to a panel object that the
 * frame owns. Calls to show a lot, load a bid or change the language pass to the panel, and a
 * finished page load runs the action the page asked for. The free function at the end submits a
 * bid once a confirmation window has been put before the bidder.
 */
#include "client/liveauction/ui/UnitFrameItemBidProperties.h"

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/projects/UnitBidSubmission.h"
#include "client/projects/ui/UnitFormBidConfirmation.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

TFrameItemBidProperties::TFrameItemBidProperties(QWidget* parent, const TFrameBrowserFactory& factory)
    : TFrameItemBidView(parent), FPanel(std::make_unique<TItemBidPanel>()) {
  SetName("FrameItemBidProperties");
  setToolTip("ItemBid View");
  WebBrowser = EmbedFrameBrowser(this, factory, FOwnedBrowser);
  FPanel->SetBrowser(WebBrowser);
  FPanel->OnMessage = [](const std::string& text, bool error) {
    MessageDlg(text, error ? TMsgDlgType::mtError : TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
  };
  // SafeCall wraps the page action because this runs as a browser callback.
  if (WebBrowser) WebBrowser->OnDownloadComplete = [this] { SafeCall(this, [this] { FPanel->RunPageAction(); }); };
}

TFrameItemBidProperties::~TFrameItemBidProperties() {
  // The callback captures this frame and its panel, and FPanel is destroyed before FOwnedBrowser,
  // so it is detached first.
  if (WebBrowser) WebBrowser->OnDownloadComplete = nullptr;
}

void TFrameItemBidProperties::ShowLot(const TXMLNode& eventXml, int lotId, int refreshCode) {
  FPanel->ShowLot(eventXml, lotId, refreshCode);
}

void TFrameItemBidProperties::LoadBid(const TXMLNode& eventXml, int lotId, bool displayEvaluator,
                                      bool amountsAsEntered, const std::string& bidXml) {
  FPanel->LoadBid(eventXml, lotId, displayEvaluator, amountsAsEntered, bidXml);
}

void TFrameItemBidProperties::Translate() {
  TFrameItemBidView::Translate();
  // An empty language counts as English. Refresh follows because the page shown was rendered in
  // the earlier language.
  FPanel->Utilities().SetLanguage(GCurrentLanguage.empty() ? "en" : GCurrentLanguage);
  FPanel->Refresh();
}

bool SubmitItemBidThroughConfirmation(const TXMLNode& eventXml, const TXMLNode& request) {
  // Without a session nothing can be sent, so no dialog opens.
  if (!GQuarnelServer) return false;
  TFormBidConfirmation dialog;
  dialog.AfterConstruction();
  return static_cast<bool>(SubmitBidRequest(*GQuarnelServer, eventXml, request, dialog));
}
