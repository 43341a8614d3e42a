#pragma once
// What the bid properties dialog decides without its widgets: the bidders and lots it offers,
// the amount and time it shows for a bid, the start value and decrement of the proxy-bid
// window, and the qn:bid element it hands back.

#include <string>
#include <vector>

#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/projects/UnitBidSubmission.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* BidPropertiesTextNamespace = "UnitFormBidProperties";
inline constexpr const char* SNoQualifiedBidders = "_CNoBidders|(no qualified bidders)";
inline constexpr const char* SSelectAttendee = "_CSelectAttendee|(select an attendee first)";
inline constexpr const char* SNoLots = "_CNoLots|(no lots for this attendee)";
inline constexpr const char* SFormatLotDisplay = "_CFormatLotDisplay|Lot %s: %s";
inline constexpr const char* SCurrencyOfLot = "_CCurrencyCaptions|(in the currency of the lot)";
inline constexpr const char* SPercentDiscount = "_CCurrencyCaptions|(percent discount)";
inline constexpr const char* SPromptAlreadyPublished =
    "_CPromptAlreadyPublished|The bids have already been published for this project, but this bid is an earlier, "
    "unpublished bid.  Changing this bid has no effect on the project or the reports.  Are you sure you want to "
    "change this bid?";

enum TBidPropertiesMode { bpmBidProperties = 0, bpmProxyBid = 1 };

// One entry of the bidder or lot list; a placeholder has no node.
struct TBidChoice {
  TXMLNode Node;
  std::string Text;
  bool Permitted = true;  // bidders: holds permission 1205 (others are drawn grey)
};

class TBidProperties {
public:
  TBidProperties(int mode, bool isModal);

  int Mode() const { return FMode; }
  bool IsModal() const { return FIsModal; }

  void UpdateEvent(const TXMLNode& event);
  const TXMLNode& Event() const { return FEvent; }
  const TXMLNode& Bid() const { return FBid; }
  // The Dorvik tool is offered only to a fixed set of projects.
  static bool IsDorvikProject(const TXMLNode& event);

  std::vector<TBidChoice> Bidders() const;
  // The lots offered to the chosen bidder, or the one placeholder.
  std::vector<TBidChoice> Lots() const;
  bool IsLotAvailable(const TXMLNode& lot) const;
  std::string FormatLotItem(const TXMLNode& lot) const;

  const TXMLNode& Bidder() const { return FBidder; }
  const TXMLNode& Lot() const { return FLot; }
  // The chosen bidder; the lot stays chosen only when it is still offered.
  void ChooseBidder(const TXMLNode& bidder);
  void ChooseLot(const TXMLNode& lot);
  TXMLNode FindBidder(const std::string& attendeeId) const;
  TXMLNode FindLot(const std::string& lotId) const;

  // Loads a bid (empty text: a new one) and chooses its bidder and lot.
  void LoadBid(const std::string& bidXml);
  // The bidder's last bid on the lot, in the proxy-bid window; amount 0 without one.
  void LoadLastBid();
  void ClearItemBids();

  Extended Amount() const { return FAmount; }
  // x rounded to the lot's significant digits when a lot is chosen.
  void SetAmount(Extended x);

  // The pickers' local date-time and the preliminary box.
  TDateTime PickerDateTime() const { return FPicker; }
  void SetPickerDateTime(TDateTime local) { FPicker = local; }
  bool Preliminary() const { return FPreliminary; }
  bool PreliminaryEnabled() const { return FPreliminaryEnabled; }
  void SetPreliminary(bool checked);
  bool PickersEnabled() const { return !FPreliminary; }

  bool IsPackageLot() const;
  bool IsItemBidLot() const;
  bool ItemBidsButtonVisible() const { return IsItemBidLot(); }
  bool CanSubmit() const { return FCanSubmit; }
  void SetCanSubmit(bool value) { FCanSubmit = value; }
  bool SubmitEnabled(bool hasSubmitHandler) const;
  // The modal editor asks before changing an earlier, unpublished bid after publication.
  bool NeedsPublishWarning() const;
  std::string CurrencyCaption() const;

  // The start (or winning) value and the minimum decrement as the bidder sees them; "---"
  // without a value. A bad decrement raises the conversion error.
  struct TBidValues {
    std::string StartLowBid;
    std::string MinBidDecrement;
  };
  TBidValues BidValues();

  // Builds the bid from the entered values; replaces the held bid in the modal editor.
  std::string GetBidXML();

  std::string Translate(const char* literal) const;

private:
  TXMLNode LotGroupStart() const;
  std::string BidDateTimeISO() const;
  void UpdatePreliminary();

  int FMode;
  bool FIsModal;
  TXMLNode FEvent;
  TXMLNode FBid;
  TXMLNode FBidder;
  TXMLNode FLot;
  Extended FAmount = 0;
  TDateTime FPicker = 0;
  bool FPreliminary = false;
  bool FPreliminaryEnabled = false;
  bool FCanSubmit = true;
  bool FLoading = false;
  TWexelFormulaTransformer FTransformer{true};
};

// The proxy window's bid sent through the bid pipeline (confirmation, post, answer shown); the
// service's answer, nothing when the bidder cancelled.
TXMLNode SubmitProxyBid(const TQuarnelServer& session, const TXMLNode& event, const std::string& bidXml,
                        IBidConfirmationDialog& dialog);
