#pragma once
// What the Dutch lots-and-items page edits: the live event of a Dutch project as lots, each
// with one bid window of its own and at most one item (bid value). Every change goes into the
// live event; dialogs work on a copy that replace operations take over on OK. The project
// element is a private snapshot of the wizard's project taken when the page is set up.

#include <memory>
#include <string>
#include <vector>

#include "client/core/UnitQVClipboard.h"
#include "client/core/UnitQVMediator.h"
#include "client/liveauction/UnitQVLiveEvent.h"
#include "platform/xml/XmlDom.h"

class TLiveEvent;

inline constexpr const char* SInvalidEventData = "_CInvalidEventData|The event data is invalid.";
inline constexpr const char* SLotHasBidValue = "_CLotHasBidValue|This lot already has an item.";
inline constexpr const char* SErrorDutchLotMustContainItem =
    "_CErrorLotMustContainItem|Lot \"%s\" must contain an item before continuing.";
inline constexpr const char* SErrorNoDutchLots =
    "_CErrorNoDutchLots|The project must have at least one Dutch lot.  Please try again.";
inline constexpr const char* SCopyOf = "_CCopyOf|Copy of %s";
inline constexpr const char* SCloseTypeNames[] = {"_CCloseTypeArray|Immediate with Bid",
                                                  "_CCloseTypeArray|End of Interval with Bid",
                                                  "_CCloseTypeArray|End of Final Interval"};

// The Dutch engine of the live event, loaded for one computation; the caller frees it.
std::unique_ptr<TLiveEvent> LoadDutchEngine(TQVLiveEvent& liveEvent);
// The currency's symbol (its code when it has none) from the locale definitions, written as the
// unit's prefix when the currency stands before amounts, else as its suffix.
void ApplyCurrencySymbol(TQVLiveEventBidValueUnit& unit, int currencyId);
// The project's "significantdigits" as an integer, when it has the attribute (the conversion
// error otherwise).
bool ProjectSignificantDigits(const TXMLNode& project, int& digits);

class TMediatorQVDutchLotsAndItems : public TQVMediator {
public:
  // The clipboard is not owned and must outlive the mediator.
  TMediatorQVDutchLotsAndItems(TQVLiveEvent& liveEvent, const std::string& eventXml, IQVClipboard& clipboard);
  ~TMediatorQVDutchLotsAndItems() override;

  std::string_view ClassName() const override { return "TMediatorQVDutchLotsAndItems"; }
  std::string Text(const std::string& literal) const;

  TQVLiveEvent& LiveEvent() const { return FLiveEvent; }
  const TXMLNode& ProjectElement() const { return FProjectElement; }

  // The live lots in lot-index order (equal indexes keep list order).
  std::vector<TQVLiveEventLot*> LiveLots() const;

  TQVLiveEventLot& CreateLot();
  void CheckLotHasNoItem(TQVLiveEventLot& lot);
  TQVLiveEventBidValue& CreateBidValue(TQVLiveEvent& liveEvent);
  TQVLiveEventBidValue* GetLotBidValue(TQVLiveEventLot& lot) const { return GetLotBidValue(FLiveEvent, lot); }
  TQVLiveEventBidWindow* GetLotBidWindow(TQVLiveEventLot& lot) const { return GetLotBidWindow(FLiveEvent, lot); }
  static TQVLiveEventBidValue* GetLotBidValue(TQVLiveEvent& liveEvent, TQVLiveEventLot& lot);
  static TQVLiveEventBidWindow* GetLotBidWindow(TQVLiveEvent& liveEvent, TQVLiveEventLot& lot);

  std::unique_ptr<TQVLiveEvent> CopyLiveEvent(TQVLiveEvent& liveEvent) const;
  void ReplaceLiveEvent(TQVLiveEvent& source, TQVLiveEvent& target);
  void ReplaceLot(TQVLiveEventLot& source, TQVLiveEventLot& target);
  void ReplaceBidValue(TQVLiveEventBidValue* source, TQVLiveEventBidValue* target);
  void ReplaceBidWindow(TQVLiveEventBidWindow& source, TQVLiveEventBidWindow& target);
  void ReplaceBidValueUnit(TQVLiveEventBidValueUnit& source, TQVLiveEventBidValueUnit& target);

  void AttachBidValue(TQVLiveEventLot& lot, TQVLiveEventBidValue& bidValue);
  void DetachBidValues(TQVLiveEventLot& lot);
  void MoveBidValue(TQVLiveEventBidValue& bidValue, TQVLiveEventLot& targetLot);
  void SetBidValueUnit(TQVLiveEventBidValue& bidValue);

  void SwapLots(TQVLiveEventLot& a, TQVLiveEventLot& b);
  void SetLotIndex(TQVLiveEventLot& lot, int index);
  // A new lot (or item) is freed: drop the reference.
  void DeleteLot(TQVLiveEventLot* lot);
  void DeleteBidValue(TQVLiveEventBidValue* bidValue);
  void ResetPauseState() { FLiveEvent.ClearPause(); }
  void SetModified() { FLiveEvent.SetModified(true); }

  // A lot travels with its window and item, in that order.
  void Copy(TQVDataObject& object);
  bool CanPaste(TQVDataObject* target);
  bool Paste(TQVDataObject* target);

  // The lot's amount formatted with the lot's bid-value unit and significant digits.
  std::string FormatLotAmount(TQVLiveEventLot& lot, double amount);
  std::string GetIntervalRange(TQVLiveEventLot& lot, int interval);
  int GetIntervalCount(TQVLiveEventBidWindow& window);
  std::string GetCloseTypeName(TQVLiveEventBidWindow& window) const;
  std::string GetExchangeRate() const;
  // The XML the preview style sheet renders for the object shown in the tree.
  std::string GetPreviewXML(TQVDataObject& object);

  bool Validate(std::string& message) const;

private:
  void SetupBidValueUnit();
  std::string FormatLotAmount(TLiveEvent& engine, TQVLiveEventLot& lot, double amount);
  std::string GetIntervalRange(TLiveEvent& engine, TQVLiveEventLot& lot, int interval);
  void ApplyProjectDigits(TQVDataObject& object, TQVIntegerProperty& digits);

  TQVLiveEvent& FLiveEvent;
  TXMLNode FProjectElement;
  std::unique_ptr<TQVDataObjectClipboard> FClipboard;
};
