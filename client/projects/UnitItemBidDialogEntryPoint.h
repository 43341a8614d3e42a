#pragma once
// The item-bid dialog the bid properties window opens for an ItemBid lot: the live-auction
// module's item-bids panel in a dialog of its own. The module sits above the projects, so it puts
// its factory in place at start; until then the window's ItemBids command stays unavailable.

#include <functional>
#include <memory>
#include <string>

#include "platform/xml/XmlDom.h"

class IItemBidDialog {
public:
  virtual ~IItemBidDialog() = default;
  // Loads the bid (XML text, may be empty) of the lot and shows the dialog modally; true when it
  // closed with Finish.
  virtual bool Execute(const TXMLNode& project, int lotId, bool proxyMode, bool maySubmit,
                       const std::string& bidXml) = 0;
  // The bid with both amounts and the loaded bid's ids.
  virtual std::string GetCompletedBid() = 0;
  // The item-level bid request.
  virtual std::string GetBidRequest() = 0;
};

using TItemBidDialogFactory = std::function<std::unique_ptr<IItemBidDialog>()>;
void SetItemBidDialogFactory(TItemBidDialogFactory factory);
// Empty until the module put one in place.
const TItemBidDialogFactory& ItemBidDialogFactory();
