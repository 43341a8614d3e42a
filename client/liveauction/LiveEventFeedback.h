#pragma once
// What one lot or one bid window shows to a viewer: the bidders' values of a lot, one bidder's
// value and history, the original value and a value's distance from it, and a window's status.
// Each question makes its own evaluator with the feedback's event and viewer and frees it.

#include <cstdint>
#include <memory>

#include "client/liveauction/BidderValueList.h"
#include "client/liveauction/LiveEvent.h"

inline constexpr const char* SFeedbackNotImplemented = "not implemented yet";

// The statuses of a bid window.
inline constexpr uint8_t BidWindowNotYetOpen = 0;
inline constexpr uint8_t BidWindowOpen = 1;
inline constexpr uint8_t BidWindowPending = 2;
inline constexpr uint8_t BidWindowClosed = 3;
inline constexpr uint8_t BidWindowPaused = 4;

class TBaseLiveEventFeedback : public TLiveEventObject {
public:
  TBaseLiveEventFeedback(TLiveEvent& event, const TLiveEventAttendee* viewer) : FEvent(&event), FViewer(viewer) {}

  TLiveEvent& GetEvent() const { return *FEvent; }
  const TLiveEventAttendee* GetViewer() const { return FViewer; }

private:
  TLiveEvent* FEvent;
  const TLiveEventAttendee* FViewer;
};

class TLiveEventLotFeedback : public TBaseLiveEventFeedback {
public:
  TLiveEventLotFeedback(TLiveEvent& event, const TLiveEventLot& lot, const TLiveEventAttendee* viewer)
      : TBaseLiveEventFeedback(event, viewer), FLot(&lot) {}

  const TLiveEventLot& GetLot() const { return *FLot; }

  // Only the Dutch feedback knows its order; here the abstract-method error.
  virtual void SortValues(TBidderValueList& list);
  // Every bidder's valid value, in bidder order, unsorted.
  virtual std::unique_ptr<TBidderValueList> GetValues();
  [[noreturn]] virtual void NotImplemented();
  // The lot over the bid values' original values.
  virtual bool GetOriginalValue(Extended& value);
  virtual bool GetExtendedOriginalValue(Extended& value);
  // A failed evaluation leaves the record cleared.
  virtual void GetBidderValue(const TLiveEventAttendee* attendee, TBidderValue& record);
  // One entry per bid that changed the attendee's lot value, the value right after it, oldest
  // first.
  virtual std::unique_ptr<TBidderValueList> GetBidderHistory(const TLiveEventAttendee* attendee);
  virtual void GetBidderExtendedValue(const TLiveEventAttendee* attendee, TBidderValue& record);
  virtual void GetBidderExtendedHistoricalValue(const TLiveEventAttendee* attendee, int bidNumber,
                                                TBidderValue& record);
  // Extended original value - record value; false (value untouched) for an invalid record or
  // without an original value.
  virtual bool GetOriginalDifference(const TBidderValue& record, Extended& value);
  // The difference over the extended original value, with the platform's division errors.
  virtual bool GetOriginalDifferenceRatio(const TBidderValue& record, Extended& value);

protected:
  // A bidder's valid record joins GetValues only when this says so.
  virtual bool AcceptsValue(const TBidderValue&) { return true; }

private:
  const TLiveEventLot* FLot;
};

class TLiveEventBidWindowFeedback : public TBaseLiveEventFeedback {
public:
  TLiveEventBidWindowFeedback(TLiveEvent& event, const TLiveEventBidWindow& window, const TLiveEventAttendee* viewer)
      : TBaseLiveEventFeedback(event, viewer), FWindow(&window) {}

  const TLiveEventBidWindow& GetWindow() const { return *FWindow; }
  // 0 not yet open, 1 open, 2 pending, 3 closed, 4 paused; the clock is read once.
  virtual uint8_t GetStatus();

private:
  const TLiveEventBidWindow* FWindow;
};
