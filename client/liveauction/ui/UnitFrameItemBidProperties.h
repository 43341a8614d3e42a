#pragma once
// The item-bids panel: one lot's items in an embedded browser, rendered by the installation's
// "biditem" sheets, with the prices typed into the page read back, totalled and handed on. The
// main window docks it as "ItemBids" beside a running live event; the item-bid dialog hosts it.

#include <memory>
#include <string>

#include "client/liveauction/UnitItemBidPanel.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "client/shell/ui/UnitModuleFrames.h"

class IWebBrowser;

inline constexpr int ItemBidViewHelpContext = 4202;

class TFrameItemBidProperties : public TFrameItemBidView {
  Q_OBJECT

public:
  // Without a factory the frame shows the program's embedded browser.
  explicit TFrameItemBidProperties(QWidget* parent = nullptr, const TFrameBrowserFactory& factory = {});
  ~TFrameItemBidProperties() override;

  IWebBrowser* WebBrowser = nullptr;
  TItemBidPanel& Panel() { return *FPanel; }

  void ShowLot(const TXMLNode& eventXml, int lotId, int refreshCode) override;
  void ClearItemBids() override { FPanel->ClearItemBids(); }
  void FocusPage() override { FPanel->FocusPage(); }
  void LoadBid(const TXMLNode& eventXml, int lotId, bool displayEvaluator, bool amountsAsEntered,
               const std::string& bidXml);
  std::string GetBidXML() { return FPanel->GetBidXML(); }
  std::string GetCurrentBidXML() { return FPanel->GetCurrentBidXML(); }
  void Translate() override;

private:
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  std::unique_ptr<TItemBidPanel> FPanel;
};

// The main window's bid submission for the panel: confirmed in the bid confirmation window and
// sent through the program's session; false when the bidder cancelled.
bool SubmitItemBidThroughConfirmation(const TXMLNode& eventXml, const TXMLNode& request);
