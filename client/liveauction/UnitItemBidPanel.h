#pragma once
// The item-bids panel without its widgets: one lot of the event document rendered into a page by
// the installation's "biditem" sheets (the event wrapped in a root element that carries the
// panel's settings, the current bid appended while rendering), the item prices typed into the
// page read back in the user's number format, the lot total, a new lot amount or a percentage
// applied to the bidder's last bid, and the finished bid handed to the caller.
//
// Page contract: inputs "EditItemBid_<internalitemid>", "EditNewLotBid" and "EditPercentOffLot",
// a link "LinkUpdateItemBids" the page's script refreshes itself with, and a form "ActionForm"
// with "ActionName" and "ActionValue" through which the page asks for one of the actions.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "client/projects/UnitItemBidUtilities.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

class IWebBrowser;
class TProcessXMLDisplayWebBrowser;

inline constexpr const char* ItemBidPanelTextNamespace = "TFrameItemBidProperties";
inline constexpr const char* SMessageNotAvailable = "_CMessageNotAvailable|This action is not available at this time.";
// %s: the typed text, the item.
inline constexpr const char* SErrorItemPriceNotValid =
    "_CErrorItemPriceNotValid|The price \"%s\" of the item \"%s\" is not a valid amount.  Please enter a number of "
    "zero or more.";
inline constexpr const char* ItemBidFormName = "biditem";

// The caller's bid submission (confirmation and sending); false when the bid was not sent.
using TItemBidSubmitter = std::function<bool(const TXMLNode& eventXml, const TXMLNode& request)>;

class TItemBidPanel {
public:
  // Takes the sheets from the "biditem" form definition; without one the panel shows nothing.
  TItemBidPanel();
  ~TItemBidPanel();
  TItemBidPanel(const TItemBidPanel&) = delete;
  TItemBidPanel& operator=(const TItemBidPanel&) = delete;

  void SetBrowser(IWebBrowser* browser) { FBrowser = browser; }
  IWebBrowser* Browser() const { return FBrowser; }

  // Renders the lot of the event node (or of the kept wrapper); refreshCode 0 also refreshes the
  // page's fields. Nothing without a node or a browser.
  void ShowLot(const TXMLNode& eventNode, int lotId, int refreshCode);
  // Forgets the current bid.
  void ClearItemBids();
  // ShowLot of the kept wrapper and lot with code 0, then the page's focus.
  void Refresh();
  void FocusPage();
  // Wizard mode: the bid (XML text, may be empty) of the bidder it names, loaded for editing.
  void LoadBid(const TXMLNode& eventNode, int lotId, bool displayEvaluator, bool amountsAsEntered,
               const std::string& bidXml);
  // The finished bid with both amounts and the loaded bid's ids; empty without a current bid.
  std::string GetBidXML();
  // The bid request of the current bid; EItemBidError while the lot total is missing.
  std::string GetCurrentBidXML();

  // The page's action form, read after every download: the action named is run and the fields
  // emptied; one that is not available is refused with SMessageNotAvailable.
  void RunPageAction();
  // false when there is no such action or it is not available.
  bool ExecuteActionByName(const std::string& name);

  void ActionItemBidChange();
  void ActionSubmitBid();
  void ActionResetBids();
  void ActionApplyNewLotBid();
  void ActionApplyPercentOffLot();
  void ActionExtendItemInformation();
  void ActionReduceItemInformation();

  // Reads the typed prices into a new current bid and totals it. Strict (before a bid goes out):
  // a typed price that is no number in the user's format, or below zero, raises
  // SErrorItemPriceNotValid naming the item and the current bid stays as it was; otherwise such
  // a price is left out.
  void ReadItemBidsFromPage(bool strict = false);
  // A new current bid from the bidder's last bid with every item lowered by p (a fraction).
  void ApplyPercentToItemBids(bool negate, Extended p);
  // The bidder: the loaded bid's in wizard mode, else the session user's attendee.
  std::string GetAttendeeID() const;

  TItemBidSubmitter OnSubmitBid;
  // A message box: the information that an action is not available, or a rendering's error.
  std::function<void(const std::string& text, bool error)> OnMessage;
  std::string UserId;  // the session user's id; the program's session when empty

  const TXMLNode& Wrapper() const { return FWrapper; }
  TXMLNode EventElement() const;
  const TXMLNode& CurrentBid() const { return FCurrentBid; }
  bool HasTotal() const { return FHasTotal; }
  int LotId() const { return FLotId; }
  bool WizardMode() const { return FWizard; }
  const std::string& ViewStyleSheetPath() const { return FViewPath; }
  const std::string& ParserStyleSheetPath() const { return FParserPath; }
  TItemBidUtilities& Utilities() { return FUtilities; }

  std::string Translate(const char* literal) const;

private:
  std::string SessionUserId() const;
  void Tell(const std::string& text, bool error) const;
  void WrapEvent(const TXMLNode& eventNode);
  void ConvertAmountForEntry(const TXMLNode& element) const;
  std::string Transform(const std::string& path, bool withExtensions) const;
  void WriteField(const std::string& id, const std::string& value);
  std::optional<std::string> ReadField(const std::string& id) const;

  IWebBrowser* FBrowser = nullptr;
  TXMLNode FWrapper;
  TXMLNode FCurrentBid;
  TXMLNode FLoadedBid;
  std::string FLoadedAttendeeId;
  int FLotId = 0;
  bool FWizard = false;
  int FEventType = 0;
  bool FHasTotal = false;
  bool FDisplayEvaluator = true;
  bool FDisplayExtendedItemInfo = false;
  bool FAmountsAsEntered = false;
  Extended FWexelPercent = 0;
  Extended FWexelNominal = 0;
  std::string FViewPath;
  std::string FParserPath;
  std::string FWorkingDirectory;
  std::string FBaseFolder;
  std::string FPageToken;
  TItemBidUtilities FUtilities;
  std::unique_ptr<TProcessXMLDisplayWebBrowser> FRenderer;
};

// A typed amount read with the user's number format (thousand separators dropped); false when it
// is empty or no number.
bool TryParseTypedAmount(const std::string& text, Extended& value);
