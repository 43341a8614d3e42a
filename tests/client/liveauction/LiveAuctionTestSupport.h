/*
 * Keeps the engine's tests independent of the wall clock and short to set up. The Add functions
 * build an object, fill in the few fields a test needs and move it into the event's own
 * collection; the pointer they return is for use only, since the event keeps ownership. Bid
 * values, lots and attendees come before the bids that refer to them.
 */
#pragma once
// A set clock and a small engine builder for the auction engine's tests.

#include <functional>
#include <memory>
#include <string>

#include "client/liveauction/LiveEvent.h"
#include "client/liveauction/LiveEventBids.h"
#include "client/liveauction/LiveEventNumbers.h"

// The engine's clock stands at a set time for the scope.
class TTestClock {
public:
  explicit TTestClock(TDateTime now) : FNow(now) {
    // The installed function captures this object's address, so it must stay where it was created;
    // a later Set takes effect at the next clock reading.
    SetUTCClock([this] { return FNow; });
  }
  // An empty function is installed, not the clock that was there before, so nested test clocks do
  // not bring back the outer one.
  ~TTestClock() { SetUTCClock({}); }
  void Set(TDateTime now) { FNow = now; }

private:
  TDateTime FNow;
};

// Plain windows have no times; this one is given them.
class TTestBidWindow : public TLiveEventBidWindow {
public:
  TTestBidWindow(TLiveEvent& event, TDateTime start, TDateTime close)
      : TLiveEventBidWindow(event), FStart(start), FClose(close) {}
  TDateTime GetStartTime() const override { return FStart; }
  TDateTime GetCloseTime() const override { return FClose; }

private:
  TDateTime FStart;
  TDateTime FClose;
};

// Runs the action and returns the text of an exception of type T. Exceptions of other types pass
// through to the test.
template <class T>
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const T& e) {
    return e.what();
  }
  return "(nothing raised)";
}

inline TLiveEventBidValue* AddBidValue(TLiveEvent& event, const std::string& id, const std::string& fieldName,
                                       int index = 1) {
  auto bidValue = std::make_unique<TLiveEventBidValue>();
  bidValue->SetId(id);
  bidValue->SetFieldName(fieldName);
  bidValue->SetBidValueIndex(index);
  return event.GetBidValues().Add(std::move(bidValue));
}

inline TLiveEventLot* AddLot(TLiveEvent& event, const std::string& id, const std::string& fieldName,
                             const std::string& formula, int index = 1) {
  auto lot = std::make_unique<TLiveEventLot>(event);
  lot->SetId(id);
  lot->SetFieldName(fieldName);
  lot->SetFormula(formula);
  lot->SetLotIndex(index);
  return event.GetLots().Add(std::move(lot));
}

inline TLiveEventBidder* AddBidder(TLiveEvent& event, const std::string& id, int number) {
  auto bidder = std::make_unique<TLiveEventBidder>();
  bidder->SetId(id);
  bidder->SetBidderNumber(number);
  // The downcast holds because the object just added is the bidder created above.
  return static_cast<TLiveEventBidder*>(event.GetAttendees().Add(std::move(bidder)));
}

inline TLiveEventAttendee* AddAttendee(TLiveEvent& event, const std::string& id) {
  auto attendee = std::make_unique<TLiveEventAttendee>();
  attendee->SetId(id);
  return event.GetAttendees().Add(std::move(attendee));
}

inline TLiveEventBid* AddBid(TLiveEvent& event, int number, TLiveEventAttendee* attendee,
                             TLiveEventBidValue* bidValue, Extended amount, TDateTime time = 45000.0) {
  return event.GetBids().AddBid(number, attendee, bidValue, time, amount, nullptr, nullptr);
}
