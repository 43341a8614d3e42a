#pragma once
// The Dutch auction: each lot's price moves over time along a ladder of price intervals, rising
// from the minimum (bid direction 0) or falling from the maximum (bid direction 1); a bidder
// accepts the price of the current interval. The event places its windows one after the other
// around its start window once it is loaded.

#include <cstdint>
#include <memory>

#include "client/liveauction/LiveEvent.h"
#include "client/liveauction/LiveEventFeedback.h"
#include "client/liveauction/LiveEventValueEvaluators.h"
#include "platform/rtl/Exceptions.h"

QUARNEL_DECLARE_ERROR(EInvalidPriceRangeException, EQuarnelError)
QUARNEL_DECLARE_ERROR(EInvalidPriceIntervalException, EQuarnelError)

inline constexpr const char* SDutchAutomaticBidsNotAllowed =
    "_CErrorAutomaticBidsNotAllowed|The automatic bid start time could not be determined because automatic bids are "
    "not allowed.  Please read GetAutomaticBidsAllowed before reading this property.";
inline constexpr const char* SDutchInvalidPriceRange =
    "_CErrorInvalidPriceRange|The minimum price must be less than or equal to the maximum price.";
inline constexpr const char* SDutchBidIntervalNotPositive =
    "_CErrorBidIntervalNotPositive|The bid interval must be greater than zero.";
inline constexpr const char* SDutchInvalidPriceInterval = "_CErrorInvalidPriceInterval|Invalid price interval.";
inline constexpr const char* SDutchPriceInGap =
    "_CErrorPriceInGap|The specified price falls within a price gap of the lot, not within a price interval.  "
    "Therefore, the price is invalid for this lot.";
inline constexpr const char* SDutchPriceOutOfRange =
    "_CErrorPriceOutOfRange|The specified price is not within the lot's range.";
inline constexpr const char* SDutchUnknownCloseType = "_CErrorUnknownCloseType|Unknown closing time type.";
inline constexpr const char* SErrorStartBidWindowNotDutch =
    "_CErrorStartBidWindowNotDutch|The specified starting bid window is not Dutch.";
inline constexpr const char* SDutchMaxPriceUnknown =
    "_CErrorMaxPriceUnknown|The maximum price could not be determined.";
inline constexpr const char* SDutchMinPriceUnknown =
    "_CErrorMinPriceUnknown|The minimum price could not be determined.";
inline constexpr const char* SDutchBidBelowMinPrice =
    "_CBidBelowMinPrice|This bid cannot be submitted because it is less than the minimum price of %s.";
inline constexpr const char* SDutchBidAboveMaxPrice =
    "_CBidAboveMaxPrice|This bid cannot be submitted because it exceeds the maximum price of %s.";
inline constexpr const char* SDutchBidWorseThanLast =
    "_CBidWorseThanLast|You cannot submit a bid that is worse than your last bid.";
inline constexpr const char* SDutchBidSameAsLast =
    "_CBidSameAsLast|You cannot submit a bid that is the same as your last bid.";
inline constexpr const char* SDutchBidBelowIntervalMinPrice =
    "_CBidBelowIntervalMinPrice|This bid cannot be submitted because it is less than the minimum interval price of "
    "%s.";
inline constexpr const char* SDutchBidAboveIntervalMaxPrice =
    "_CBidAboveIntervalMaxPrice|This bid cannot be submitted because it exceeds the maximum interval price of %s.";

// The window close types.
inline constexpr uint8_t DutchCloseAtBestBid = 0;
inline constexpr uint8_t DutchCloseAtBestBidIntervalEnd = 1;
inline constexpr uint8_t DutchCloseAtFinalInterval = 2;

class TDutchLiveEvent : public TLiveEvent {
public:
  TDutchLiveEvent();

  bool GetAutomaticBidsAllowed() const { return FAutomaticBidsAllowed; }
  void SetAutomaticBidsAllowed(bool value) { FAutomaticBidsAllowed = value; }
  // Raises unless automatic bids are allowed.
  TDateTime GetAutomaticBidStartTime() const;
  void SetAutomaticBidStartTime(TDateTime value) { FAutomaticBidStartTime = value; }
  int GetStartWindowIndex() const { return FStartWindowIndex; }
  void SetStartWindowIndex(int value) { FStartWindowIndex = value; }
  int GetStartInterval() const { return FStartInterval; }
  void SetStartInterval(int value) { FStartInterval = value; }
  int GetPreBufferSeconds() const { return FPreBufferSeconds; }
  void SetPreBufferSeconds(int value) { FPreBufferSeconds = value; }

  // Starts the start window at the event's start and StartInterval; the Dutch windows before it
  // end, and those after it start, one pre-buffer apart.
  void Loaded() override;
  // The first window holding the bid value, then the bid value, then the dependent lots; false
  // without an error when no window holds it.
  bool ValidateBid(TLiveEventProposedBid& bid) override;

private:
  bool FAutomaticBidsAllowed = false;
  TDateTime FAutomaticBidStartTime;
  int FStartWindowIndex = 1;
  int FStartInterval = 1;
  int FPreBufferSeconds = 0;
};

class TDutchLiveEventLot : public TLiveEventLot {
public:
  using TLiveEventLot::TLiveEventLot;

  Extended GetMinPrice() const { return FMinPrice; }
  void SetMinPrice(Extended value) { FMinPrice = value; }
  Extended GetMaxPrice() const { return FMaxPrice; }
  void SetMaxPrice(Extended value) { FMaxPrice = value; }
  Extended GetPriceInterval() const { return FPriceInterval; }
  void SetPriceInterval(Extended value) { FPriceInterval = value; }
  Extended GetPriceGap() const { return FPriceGap; }
  void SetPriceGap(Extended value) { FPriceGap = value; }

private:
  Extended FMinPrice = 0;
  Extended FMaxPrice = 0;
  Extended FPriceInterval = 0;
  Extended FPriceGap = 0;
};

class TDutchLiveEventBidWindow : public TLiveEventBidWindow {
public:
  explicit TDutchLiveEventBidWindow(TLiveEvent& event);

  // The first lot; the list-index error without lots, the invalid-cast error for a plain lot.
  TDutchLiveEventLot& GetLot() const;

  int GetIntervalSeconds() const { return FIntervalSeconds; }
  void SetIntervalSeconds(int value) { FIntervalSeconds = value; }
  bool GetPositionedByStart() const { return FPositionedByStart; }
  TDateTime GetStartTimeBase() const { return FStartTimeBase; }
  int GetStartIntervalNumber() const { return FStartIntervalNumber; }
  uint8_t GetCloseType() const { return FCloseType; }
  void SetCloseType(uint8_t value) { FCloseType = value; }
  int GetPreBufferSeconds() const { return FPreBufferSeconds; }
  void SetPreBufferSeconds(int value) { FPreBufferSeconds = value; }

  // Prices.
  Extended GetStartPrice() const;
  Extended GetFinalPrice() const;
  int GetIntervalCount() const;
  Extended GetIntervalMinPrice(int n) const;
  Extended GetIntervalMaxPrice(int n) const;
  int GetIntervalForPrice(Extended price) const;

  // Times. The window starts later by the seconds it spent paused.
  TDateTime GetStartTime() const override;
  TDateTime GetCloseTime() const override;
  // From the pre-buffer before the start up to (not including) the close.
  bool ContainsTime(TDateTime t) const override;
  TDateTime GetIntervalStartTime(int n) const;
  TDateTime GetIntervalEndTime(int n) const;
  TDateTime GetPriceIntervalStartTime(Extended price) const;
  TDateTime GetPriceIntervalEndTime(Extended price) const;
  int GetCurrentInterval() const;
  void SetStartTime(int interval, TDateTime time);
  // Placed so that the window closes at the time (without bids).
  void SetEndTime(TDateTime time);

  // Bids.
  void GetBestBidderValue(TBidderValue& record) const;
  TDateTime GetBestBidClosingTime(const TBidderValue& record) const;
  bool IsBidderValueAccepted(const TBidderValue& record) const;

  bool ValidateBid(TLiveEventProposedBid& bid) override;

private:
  uint8_t Direction() const { return GetLot().GetBidDirection(); }
  Extended Step() const { return GetLot().GetPriceInterval() + GetLot().GetPriceGap(); }

  int FIntervalSeconds = 60;
  bool FPositionedByStart = true;
  TDateTime FStartTimeBase;
  int FStartIntervalNumber = 1;
  uint8_t FCloseType = DutchCloseAtBestBid;
  int FPreBufferSeconds = 0;
};

class TDutchLotFeedback : public TLiveEventLotFeedback {
public:
  TDutchLotFeedback(TLiveEvent& event, const TDutchLiveEventLot& lot, const TLiveEventAttendee* viewer)
      : TLiveEventLotFeedback(event, lot, viewer), FDutchLot(&lot) {}

  // By bid number, bid time and value, as TBidderValueList::Sort.
  void SortValues(TBidderValueList& list) override;
  // Only values within the lot's price range as the viewer sees it.
  std::unique_ptr<TBidderValueList> GetValues() override;
  Extended GetLotMinPrice();
  Extended GetLotMaxPrice();

protected:
  bool AcceptsValue(const TBidderValue& record) override;

private:
  const TDutchLiveEventLot* FDutchLot;
  bool FRangeKnown = false;
  Extended FRangeMin = 0;
  Extended FRangeMax = 0;
};

class TDutchBidWindowFeedback : public TLiveEventBidWindowFeedback {
public:
  TDutchBidWindowFeedback(TLiveEvent& event, const TDutchLiveEventBidWindow& window, const TLiveEventAttendee* viewer)
      : TLiveEventBidWindowFeedback(event, window, viewer), FDutchWindow(&window) {}

  // Closed for a window placed by its end.
  uint8_t GetStatus() override;
  uint8_t GetCloseType() const { return FDutchWindow->GetCloseType(); }
  // Where an accepted best bid stopped the ladder, else the window's current interval.
  int GetCurrentInterval();
  Extended GetIntervalMinPrice();
  Extended GetIntervalMaxPrice();

private:
  const TDutchLiveEventBidWindow* FDutchWindow;
};

// Price evaluators: every bid value of the kept lot counts at the price, and the lot itself is
// fixed at it, so that the result is the price in the viewer's terms.
class TDutchPriceEvaluator : public TLiveEventValueEvaluator {
public:
  using TLiveEventValueEvaluator::TLiveEventValueEvaluator;
  bool EvaluateBidValue(const TLiveEventBidValue& bidValue, const TLiveEventAttendee* attendee,
                        Extended& value) override;

protected:
  void Keep(const TLiveEventLot& lot, Extended price);

private:
  const TLiveEventLot* FLot = nullptr;
  Extended FPrice = 0;
};

class TDutchLotMinPriceEvaluator : public TDutchPriceEvaluator {
public:
  using TDutchPriceEvaluator::TDutchPriceEvaluator;
  void SetLot(const TDutchLiveEventLot& lot) { Keep(lot, lot.GetMinPrice()); }
};

class TDutchLotMaxPriceEvaluator : public TDutchPriceEvaluator {
public:
  using TDutchPriceEvaluator::TDutchPriceEvaluator;
  void SetLot(const TDutchLiveEventLot& lot) { Keep(lot, lot.GetMaxPrice()); }
};

class TDutchBidWindowCurrentIntervalMinPriceEvaluator : public TDutchPriceEvaluator {
public:
  using TDutchPriceEvaluator::TDutchPriceEvaluator;
  void SetPrice(const TDutchLiveEventLot& lot, Extended price) { Keep(lot, price); }
};

class TDutchBidWindowCurrentIntervalMaxPriceEvaluator : public TDutchPriceEvaluator {
public:
  using TDutchPriceEvaluator::TDutchPriceEvaluator;
  void SetPrice(const TDutchLiveEventLot& lot, Extended price) { Keep(lot, price); }
};
