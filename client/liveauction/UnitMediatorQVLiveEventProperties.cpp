/*
 * Reads and writes the settings of one live event on behalf of its properties dialog, holding no
 * state beyond the reference to the event. The first class handles the general fields, the second
 * the timetable, which it reaches mostly through the event's Dutch helper. A change to direction,
 * start time, lot buffer, start lot or start interval also clears the event's pause. Setters store
 * what they are given without range checks, so Validate is the step that reports missing or
 * out-of-range fields. ApplyDefaults should come before the times page, because the Dutch helper
 * depends on the event type.
 */
#include "client/liveauction/UnitMediatorQVLiveEventProperties.h"

#include <algorithm>
#include <cmath>

#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelTranslationManager.h"

namespace {

// Puts the field list in place of the first %s, so "(%s)" with "'Start At'" becomes "('Start
// At')". A translated format without a placeholder is returned unchanged.
std::string BlankFieldsMessage(const std::string& format, const std::string& fields) {
  const size_t at = format.find("%s");
  return at == std::string::npos ? format : format.substr(0, at) + fields + format.substr(at + 2);
}

}  // namespace

// ---- First page --------------------------------------------------------------------------------

std::string TMediatorQVLiveEventProperties::Text(const std::string& literal) const {
  return ::Translate(std::string(ClassName()), literal);
}

void TMediatorQVLiveEventProperties::ApplyDefaults() {
  if (FLiveEvent.GetName().GetAsString().empty()) FLiveEvent.GetName().SetAsString(Text(SLiveEventName));
  if (!FLiveEvent.GetLiveEventTypeID().HasValue()) {
    // Only an absent type is filled in; a type already stored is kept. Clearing the cache destroys
    // the event's lists, so references taken from them earlier must not be used after this call.
    FLiveEvent.GetLiveEventTypeID().SetAsInteger(LiveEventTypeDutch);
    // The helper follows the type only after the cache is cleared.
    FLiveEvent.ClearCache();
  }
}

std::string TMediatorQVLiveEventProperties::GetName() const { return FLiveEvent.GetName().GetAsString(); }
void TMediatorQVLiveEventProperties::SetName(const std::string& value) { FLiveEvent.GetName().SetAsString(value); }
int TMediatorQVLiveEventProperties::GetType() const { return FLiveEvent.GetLiveEventTypeID().GetAsInteger(); }
void TMediatorQVLiveEventProperties::SetType(int value) { FLiveEvent.GetLiveEventTypeID().SetAsInteger(value); }
int TMediatorQVLiveEventProperties::GetDirection() const { return FLiveEvent.GetBidDirectionID().GetAsInteger(); }

// Setting the present direction again does nothing, so the pause survives. Lots and bid values
// hold their own copy of the direction: AddLot and AddBidValue take it from the event on creation,
// and these loops keep the existing ones in step.
void TMediatorQVLiveEventProperties::SetDirection(int value) {
  if (value == GetDirection()) return;
  FLiveEvent.ClearPause();
  FLiveEvent.GetBidDirectionID().SetAsInteger(value);
  TQVLiveEventLotList& lots = FLiveEvent.GetLots();
  for (int i = 0; i < lots.Count(); ++i) lots.GetItem(i).GetBidDirectionID().SetAsInteger(value);
  TQVLiveEventBidValueList& values = FLiveEvent.GetBidValues();
  for (int i = 0; i < values.Count(); ++i) values.GetItem(i).GetBidDirectionID().SetAsInteger(value);
}

bool TMediatorQVLiveEventProperties::IsNew() const { return FLiveEvent.IsNew(); }

bool TMediatorQVLiveEventProperties::Validate(std::string& message) const {
  message.clear();
  if (!GetName().empty()) return true;
  // A new event gets the general setup message, a stored one the message that names the field.
  message = IsNew() ? Text(SErrorInitialSetup) : BlankFieldsMessage(Text(SErrorBlankFields), Text(SEventNameField));
  return false;
}

// ---- Times page --------------------------------------------------------------------------------

std::string TMediatorQVDutchLiveEventProperties::Text(const std::string& literal) const {
  return ::Translate(std::string(ClassName()), literal);
}

// The cast is to a reference, so an event whose helper is not the Dutch one raises std::bad_cast
// here instead of yielding null.
TQVDutchLiveEventHelper& TMediatorQVDutchLiveEventProperties::Helper() const {
  return dynamic_cast<TQVDutchLiveEventHelper&>(FLiveEvent.GetHelper());
}

bool TMediatorQVDutchLiveEventProperties::HasStartTime() const { return FLiveEvent.GetStartTime().HasValue(); }
TDateTime TMediatorQVDutchLiveEventProperties::GetStartTime() const {
  return FLiveEvent.GetStartTime().GetAsDateTime();
}
void TMediatorQVDutchLiveEventProperties::SetStartTime(TDateTime local) {
  FLiveEvent.GetStartTime().SetAsDateTime(local);
  FLiveEvent.ClearPause();
}

// The buffer is stored as one number of seconds and split for display: 135 shows as 2 minutes and
// 15 seconds.
int TMediatorQVDutchLiveEventProperties::GetLotBufferMinutes() const {
  return Helper().GetPreBufferSeconds().GetAsInteger() / 60;
}
int TMediatorQVDutchLiveEventProperties::GetLotBufferSeconds() const {
  return Helper().GetPreBufferSeconds().GetAsInteger() % 60;
}

// Each bid window carries its own copy of the buffer, so the value goes into the event's helper
// and into all windows; writing only one place would let them differ.
void TMediatorQVDutchLiveEventProperties::StoreLotBuffer(int seconds) {
  Helper().GetPreBufferSeconds().SetAsInteger(seconds);
  TQVLiveEventBidWindowList& windows = FLiveEvent.GetBidWindows();
  for (int i = 0; i < windows.Count(); ++i)
    dynamic_cast<TQVDutchLiveEventBidWindowHelper&>(windows.GetItem(i).GetHelper())
        .GetPreBufferSeconds()
        .SetAsInteger(seconds);
  FLiveEvent.ClearPause();
}

// Fractions are cut off and the stored seconds part is kept: with 75 seconds stored, 2.9 minutes
// gives 2 * 60 + 15 = 135.
void TMediatorQVDutchLiveEventProperties::SetLotBufferMinutes(double minutes) {
  StoreLotBuffer(static_cast<int>(std::trunc(minutes)) * 60 + GetLotBufferSeconds());
}

// Keeps the stored whole minutes. Input of 60 or more carries over: 90 entered beside 2 minutes
// stores 210, which then reads back as 3 minutes and 30 seconds.
void TMediatorQVDutchLiveEventProperties::SetLotBufferSeconds(double seconds) {
  StoreLotBuffer(GetLotBufferMinutes() * 60 + static_cast<int>(std::trunc(seconds)));
}

int TMediatorQVDutchLiveEventProperties::GetStartLotIndex() const {
  return Helper().GetStartBidWindowIndex().GetAsInteger();
}
void TMediatorQVDutchLiveEventProperties::SetStartLotIndex(int value) {
  Helper().GetStartBidWindowIndex().SetAsInteger(value);
  FLiveEvent.ClearPause();
}
int TMediatorQVDutchLiveEventProperties::GetStartInterval() const { return Helper().GetStartInterval().GetAsInteger(); }
void TMediatorQVDutchLiveEventProperties::SetStartInterval(int value) {
  Helper().GetStartInterval().SetAsInteger(value);
  FLiveEvent.ClearPause();
}

bool TMediatorQVDutchLiveEventProperties::HasAutomaticBidsStart() const {
  return Helper().GetAutomaticBidStartTime().HasValue();
}
TDateTime TMediatorQVDutchLiveEventProperties::GetAutomaticBidsStart() const {
  return Helper().GetAutomaticBidStartTime().GetAsDateTime();
}
// Unlike the other timetable setters, this one leaves the pause as it is.
void TMediatorQVDutchLiveEventProperties::SetAutomaticBidsStart(TDateTime local) {
  Helper().GetAutomaticBidStartTime().SetAsDateTime(local);
}
void TMediatorQVDutchLiveEventProperties::ClearAutomaticBidsStart() { Helper().GetAutomaticBidStartTime().Clear(); }

// The start time must be present before it is compared; a new event is not locked even when its
// start lies in the past.
bool TMediatorQVDutchLiveEventProperties::IsLocked() const {
  return !FLiveEvent.IsNew() && HasStartTime() && Now() > GetStartTime();
}

std::vector<TQVLiveEventLot*> TMediatorQVDutchLiveEventProperties::LiveLots() const { return FLiveEvent.LiveLots(); }

int TMediatorQVDutchLiveEventProperties::GetLotCount() const { return static_cast<int>(LiveLots().size()); }

std::vector<std::string> TMediatorQVDutchLiveEventProperties::GetLotNames() const {
  std::vector<std::string> names;
  for (TQVLiveEventLot* lot : LiveLots()) names.push_back(lot->GetDisplayName().GetAsString());
  return names;
}

// Takes a zero-based position in LiveLots, so start lot index 1 is position 0. A position outside
// the list gives 0.
int TMediatorQVDutchLiveEventProperties::EstimateIntervalCount(int lotPosition) const {
  const std::vector<TQVLiveEventLot*> lots = LiveLots();
  if (lotPosition < 0 || lotPosition >= static_cast<int>(lots.size())) return 0;
  auto& helper = dynamic_cast<TQVDutchLiveEventLotHelper&>(lots[static_cast<size_t>(lotPosition)]->GetHelper());
  const double minimum = helper.GetMinPrice().GetAsFloat();
  const double maximum = helper.GetMaxPrice().GetAsFloat();
  const double step = helper.GetPriceInterval().GetAsFloat();
  // A step of zero or less would make the division meaningless, so such lots, like those with a
  // negative price limit, count as having no intervals.
  if (minimum < 0 || maximum < 0 || step <= 0) return 0;
  // A last partial step counts as a whole interval: from 10 to 100 in steps of 20 is 4.5, hence 5.
  return static_cast<int>(std::ceil((maximum - minimum) / step));
}

bool TMediatorQVDutchLiveEventProperties::Validate(std::string& message, bool acceptingAutomaticBids,
                                                    bool automaticBidsStartChosen) const {
  message.clear();
  std::string fields;
  if (!HasStartTime()) fields += Text(SStartTimeField);
  if (FLiveEvent.GetPendingSeconds().GetAsInteger() < 0) fields += Text(SLotBufferField);
  // Lot and interval numbers start at 1, so 0 counts as not filled in.
  if (GetStartLotIndex() < 1) fields += Text(SStartAtField);
  if (GetStartInterval() < 1) fields += Text(SIntervalField);
  if (!fields.empty()) {
    message = FLiveEvent.IsNew() ? Text(SErrorIntialSetup) : BlankFieldsMessage(Text(SErrorBlankFields), fields);
    return false;
  }
  // Reached only when the field checks have passed, so the user sees one message at a time.
  if (acceptingAutomaticBids && !automaticBidsStartChosen) {
    message = Text(SEnterDateProxyBids);
    return false;
  }
  return true;
}
