/*
 * Sends the commands that pause or resume a live event, and serves the dialogs that list, edit and
 * submit its bids. Edits to the bid list gather in a management object, which is requested when
 * its mediator is constructed and goes back to the server only on Save. The properties mediator
 * changes one bid in place and takes its choices from the live event. The Dutch proxy mediator
 * owns its event and fills one submission step by step: first the bidder, then one of that
 * bidder's lots, then SaveBid.
 */
#include "client/liveauction/LiveEventCommands.h"

#include <algorithm>

#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"

const TQVDataObjectClass TQVPauseLiveEvent::ClassInfo =
    TQVDataObjectClass::Of<TQVPauseLiveEvent>("TQVPauseLiveEvent").WithElementName("qn:pauseliveevent");
const TQVDataObjectClass TQVResumeLiveEvent::ClassInfo =
    TQVDataObjectClass::Of<TQVResumeLiveEvent>("TQVResumeLiveEvent").WithElementName("qn:resumeliveevent");
const TQVDataObjectClass TQVLiveEventBidManagement::ClassInfo =
    TQVDataObjectClass::Of<TQVLiveEventBidManagement>("TQVLiveEventBidManagement")
        .WithElementName("qn:liveeventbidmanagement");

namespace {

std::string Text(const char* ns, const char* literal) { return Translate(ns, literal); }

// Without a bid value the digits are 0, so such a bid is still formatted and rounded.
int DigitsOf(TQVLiveEventBidValue* value) { return value ? value->GetSignificantDigits().GetAsInteger() : 0; }

}  // namespace

// ---- Pause and resume --------------------------------------------------------------------------

void SendLiveEventPause(TQuarnelServer& server, const std::string& liveEventId, bool pause) {
  // Pausing and resuming are separate request classes, each carrying just the event's id, rather
  // than one class with a flag.
  if (pause) {
    auto request = TQVPauseLiveEvent::Create();
    request->GetLiveEventID().SetAsString(liveEventId);
    UpdateDataObject(server, *request);
  } else {
    auto request = TQVResumeLiveEvent::Create();
    request->GetLiveEventID().SetAsString(liveEventId);
    UpdateDataObject(server, *request);
  }
}

// ---- Bid management ----------------------------------------------------------------------------

void TQVLiveEventBidManagement::ClearCache() {
  // Drops the list object, and GetBids makes a new one on the next call, so a list reference
  // obtained earlier must not be kept across this.
  inherited::ClearCache();
  FBids.reset();
}

TQVLiveEventBidList& TQVLiveEventBidManagement::GetBids() {
  if (!FBids) FBids = TQVLiveEventBidList::Create(*this, lsBuildAll, "qn:liveeventbid");
  return *FBids;
}

TQVLiveEventBid& TQVLiveEventBidManagement::AddBid() {
  auto bid = TQVLiveEventBid::CreateNewChild(*this);
  // The reference is taken before the move, because the pointer is empty once the list has the
  // bid.
  TQVLiveEventBid& result = *bid;
  GetBids().Add(std::move(bid));
  return result;
}

void TQVLiveEventBidManagement::DeleteBid(TQVLiveEventBid& bid) {
  // A new bid simply leaves the list. Any other stays in it, marked as deleted, so that the mark
  // is part of what Save sends.
  if (bid.IsNew()) GetBids().Remove(bid);
  else bid.GetIsDeleted().SetAsBoolean(true);
}

TMediatorQVLiveEventBids::TMediatorQVLiveEventBids(TQuarnelServer& server, TQVLiveEvent& liveEvent)
    : FServer(server), FLiveEvent(liveEvent), FManagement(TQVLiveEventBidManagement::Create()) {
  // The id has to be set before the request, which identifies the event by it.
  FManagement->GetLiveEventID().SetAsString(liveEvent.GetLiveEventID().GetAsString());
  RequestDataObject(FServer, *FManagement);
}

void TMediatorQVLiveEventBids::Save() { UpdateDataObject(FServer, *FManagement); }

TQVLiveEventBid& TMediatorQVLiveEventBids::CreateBid() {
  // The bid starts with amount 0 and the current UTC time; attendee and bid value are left for the
  // caller to set, and nothing reaches the server before Save.
  TQVLiveEventBid& bid = FManagement->AddBid();
  bid.GetAmount().SetAsFloat(0);
  bid.GetBidDateTime().SetAsUTCDateTime(NowUTC());
  return bid;
}

TQVLiveEventLot* TMediatorQVLiveEventBids::GetLot(TQVLiveEventBid& bid) {
  // A bid refers to a bid value, not to a lot, so the lot is found through the value. If several
  // lots share the value, the first one counts.
  const std::vector<TQVLiveEventLot*> lots = FLiveEvent.GetLotsOfBidValue(GetBidValue(bid));
  return lots.empty() ? nullptr : lots.front();
}

std::string TMediatorQVLiveEventBids::FormatAmount(TQVLiveEventBid& bid) {
  const int digits = DigitsOf(GetBidValue(bid));
  const double amount = bid.GetAmount().GetAsFloat();
  // The bid value's unit does the formatting when there is one; otherwise a plain mask is built
  // from the digits alone.
  if (TQVLiveEventBidValueUnit* unit = GetBidValueUnit(bid)) return unit->FormatAmount(digits, amount);
  return FormatFloat(BuildAmountFormatMask(digits, false), amount);
}

double TMediatorQVLiveEventBids::GetRoundedAmount(TQVLiveEventBid& bid) {
  return static_cast<double>(RoundToDigits(DigitsOf(GetBidValue(bid)), bid.GetAmount().GetAsFloat()));
}

TMediatorQVLiveEventBids::TRow TMediatorQVLiveEventBids::RowOf(TQVLiveEventBid& bid) {
  TRow row;
  TQVLiveEventLot* lot = GetLot(bid);
  // A bid whose value belongs to no lot shows as lot 1 without a name.
  row.Lot = lot ? LiveEventLotDisplay(lot)
                : Format(Text(LiveEventBidsTextNamespace, SLiveEventFormatLotDisplay),
                         {Text(LiveEventBidsTextNamespace, SLiveEventLotDisplayLot), 1, std::string()});
  // The company stays empty when the bid's attendee is not found.
  if (TQVLiveEventAttendee* attendee = GetAttendee(bid)) row.Company = attendee->GetCompanyName().GetAsString();
  const TDateTime local = bid.GetBidDateTime().GetAsDateTime();
  row.Time = FormatDateTime("ddddd tt", local);
  row.Amount = FormatAmount(bid);
  // The fallback matches the lot 1 shown in the Lot column for a bid without a lot.
  row.LotIndex = lot ? IntToStr(lot->GetLotIndex().GetAsInteger()) : "1";
  // Fields run from year to millisecond at fixed width, so comparing these as text gives time
  // order, which the display format above does not promise. Minutes are nn because mm is the
  // month.
  row.SortTime = FormatDateTime("yyyy/mm/dd hh:nn:ss:zzz", local);
  row.RoundedAmount = FloatToStr(GetRoundedAmount(bid));
  return row;
}

// Needs a lot; RowOf builds the text itself for a bid that has none.
std::string LiveEventLotDisplay(TQVLiveEventLot* lot) {
  return Format(Text(LiveEventBidsTextNamespace, SLiveEventFormatLotDisplay),
                {Text(LiveEventBidsTextNamespace, SLiveEventLotDisplayLot), lot->GetLotIndex().GetAsInteger(),
                 lot->GetDisplayName().GetAsString()});
}

TQVLiveEventLot* TMediatorQVLiveEventBidProperties::GetLot() {
  const std::vector<TQVLiveEventLot*> lots = FLiveEvent.GetLotsOfBidValue(FLiveEvent.GetBidValueOfBid(&FBid));
  return lots.empty() ? nullptr : lots.front();
}

void TMediatorQVLiveEventBidProperties::SetAttendee(TQVLiveEventAttendee* attendee) {
  // Passing no attendee empties the id rather than leaving the previous bidder in place.
  if (attendee) FBid.GetLiveEventAttendeeID().SetAsString(attendee->GetLiveEventAttendeeID().GetAsString());
  else FBid.GetLiveEventAttendeeID().Clear();
}

void TMediatorQVLiveEventBidProperties::SetLot(TQVLiveEventLot* lot) {
  // The bid stores no lot, so choosing one means taking its first bid value. A lot without bid
  // values clears the bid's value and unit.
  const std::vector<TQVLiveEventBidValue*> values = FLiveEvent.GetBidValuesOfLot(lot);
  SetBidValue(values.empty() ? nullptr : values.front());
}

void TMediatorQVLiveEventBidProperties::SetBidValue(TQVLiveEventBidValue* bidValue) {
  // Value and unit are set or cleared together, so the bid does not keep the unit of a value
  // chosen earlier.
  if (bidValue) {
    FBid.GetLiveEventBidValueID().SetAsString(bidValue->GetLiveEventBidValueID().GetAsString());
    FBid.GetLiveEventBidValueUnitID().SetAsString(bidValue->GetLiveEventBidValueUnitID().GetAsString());
  } else {
    FBid.GetLiveEventBidValueID().Clear();
    FBid.GetLiveEventBidValueUnitID().Clear();
  }
}

std::vector<TLiveEventChoice> TMediatorQVLiveEventBidProperties::FillBidders() {
  std::vector<TLiveEventChoice> result;
  TQVLiveEventAttendeeList& attendees = FLiveEvent.GetAttendees();
  for (int i = 0; i < attendees.Count(); ++i) {
    TQVLiveEventAttendee& attendee = attendees.GetItem(i);
    // Bidders are recognised here by a non-empty bidderid, whereas FillNonBidders goes by the bid
    // permission, so neither list can be derived from the other.
    if (!attendee.Parser().GetAttribute("bidderid").empty())
      result.push_back({attendee.GetCompanyName().GetAsString(), &attendee, nullptr});
  }
  // Captions compare by character code, so "Zeta" comes before "alpha"; companies with equal names
  // keep their order in the event.
  std::stable_sort(result.begin(), result.end(),
                   [](const TLiveEventChoice& a, const TLiveEventChoice& b) { return a.Caption < b.Caption; });
  // The placeholder has a caption but no attendee, so a caller must check the pointer before using
  // a choice.
  if (result.empty()) result.push_back({Text(LiveEventBidPropertiesTextNamespace, SLiveEventNoBidders)});
  return result;
}

// Keeps the event's order and may return an empty list; unlike the other two fills it adds no
// placeholder.
std::vector<TQVLiveEventAttendee*> TMediatorQVLiveEventBidProperties::FillNonBidders() {
  std::vector<TQVLiveEventAttendee*> result;
  TQVLiveEventAttendeeList& attendees = FLiveEvent.GetAttendees();
  for (int i = 0; i < attendees.Count(); ++i)
    if (!attendees.GetItem(i).HasPermission(LiveEventBidPermission)) result.push_back(&attendees.GetItem(i));
  return result;
}

std::vector<TLiveEventChoice> TMediatorQVLiveEventBidProperties::FillLots(TQVLiveEventAttendee* attendee) {
  // The result has at least one entry in each case: a prompt without an attendee, a notice when
  // the attendee has no lots, or the lots themselves.
  if (!attendee) return {{Text(LiveEventBidPropertiesTextNamespace, SLiveEventSelectAttendee)}};
  std::vector<TLiveEventChoice> result;
  for (TQVLiveEventLot* lot : FLiveEvent.GetLotsOfAttendee(attendee)) result.push_back({LiveEventLotDisplay(lot), nullptr, lot});
  if (result.empty()) result.push_back({Text(LiveEventBidPropertiesTextNamespace, SLiveEventNoLots)});
  return result;
}

// ---- The Dutch proxy bid -----------------------------------------------------------------------

TMediatorQVDutchProxyBidProperties::TMediatorQVDutchProxyBidProperties(std::unique_ptr<TQVLiveEvent> liveEvent)
    : FLiveEvent(std::move(liveEvent)), FSubmission(TQVLiveEventBidSubmission::Create()) {
  // Reads the member, since the constructor's parameter was emptied by the move. The pointers in
  // FBidders lead into this event and hold only as long as it does.
  TQVLiveEventAttendeeList& attendees = FLiveEvent->GetAttendees();
  for (int i = 0; i < attendees.Count(); ++i)
    if (attendees.GetItem(i).HasPermission(LiveEventBidPermission)) FBidders.push_back(&attendees.GetItem(i));
  FSubmission->GetLiveEventID().SetAsString(FLiveEvent->GetLiveEventID().GetAsString());
}

void TMediatorQVDutchProxyBidProperties::SelectBidder(TQVLiveEventAttendee& attendee) {
  FSubmission->GetLiveEventAttendeeID().SetAsString(attendee.GetLiveEventAttendeeID().GetAsString());
  // Lot indexes given to LotName, SelectLot and GetBestBidAmount count in this list, so a bidder
  // must be selected first, and indexes from an earlier bidder no longer apply.
  FBidderLots = FLiveEvent->GetLotsOfAttendee(&attendee);
}

std::string TMediatorQVDutchProxyBidProperties::LotName(int index) {
  // An index out of range throws; a negative one becomes a huge size_t and throws as well.
  return LiveEventLotDisplay(FBidderLots.at(static_cast<size_t>(index)));
}

void TMediatorQVDutchProxyBidProperties::SelectLot(int index) {
  const std::vector<TQVLiveEventBidValue*> values =
      FLiveEvent->GetBidValuesOfLot(FBidderLots.at(static_cast<size_t>(index)));
  // A lot without a bid value cannot be bid on: the choice stays open.
  if (values.empty()) ClearLot();
  else FSubmission->GetLiveEventBidValueID().SetAsString(values.front()->GetLiveEventBidValueID().GetAsString());
}

// Returns the attendee's best amount on the lot's first bid value. The result is 0 for no
// attendee, a bad index, a lot without a bid value or no matching bid, so 0 alone does not prove
// that a bid exists. The index refers to the lots of the bidder last selected, whichever attendee
// is passed.
double TMediatorQVDutchProxyBidProperties::GetBestBidAmount(TQVLiveEventAttendee* attendee, int lotIndex) {
  if (!attendee || lotIndex < 0 || lotIndex >= LotCount()) return 0;
  const std::vector<TQVLiveEventBidValue*> values =
      FLiveEvent->GetBidValuesOfLot(FBidderLots[static_cast<size_t>(lotIndex)]);
  if (values.empty()) return 0;
  TQVLiveEventBidValue& value = *values.front();
  // With direction 0 the lowest amount is best, otherwise the highest: bids of 120, 95 and 110
  // give 95 or 120.
  const bool reverse = value.GetBidDirectionID().GetAsInteger() == 0;
  const std::string attendeeId = attendee->GetLiveEventAttendeeID().GetAsString();
  const std::string valueId = value.GetLiveEventBidValueID().GetAsString();
  bool found = false;
  double best = 0;
  TQVLiveEventBidList& bids = FLiveEvent->GetBids();
  for (int i = 0; i < bids.Count(); ++i) {
    TQVLiveEventBid& bid = bids.GetItem(i);
    if (bid.GetLiveEventAttendeeID().GetAsString() != attendeeId || bid.GetLiveEventBidValueID().GetAsString() != valueId)
      continue;
    const double amount = bid.GetAmount().GetAsFloat();
    // The first matching bid is taken whatever its amount; compared with the initial 0, no
    // positive amount could ever win in the reverse direction.
    if (!found || (reverse ? amount < best : amount > best)) best = amount;
    found = true;
  }
  return best;
}

bool TMediatorQVDutchProxyBidProperties::CanSave() {
  // Both a bidder and a bid value are needed, so the answer is false until SelectBidder and a
  // successful SelectLot have run.
  return FSubmission->GetLiveEventAttendeeID().HasValue() && FSubmission->GetLiveEventBidValueID().HasValue();
}

void TMediatorQVDutchProxyBidProperties::SaveBid(TQuarnelServer& server, std::string& message, bool& accepted) {
  // The answer goes into a copy: a failed request leaves the submission as it was.
  auto sent = TQVLiveEventBidSubmission::CreateCopy(*FSubmission);
  UpdateDataObject(server, *sent);
  message = sent->GetMessageText().GetAsString();
  accepted = sent->GetAccepted().GetAsBoolean();
  // The verdict and message are handed to the caller and then cleared, so they do not go out again
  // with the next bid.
  sent->GetAccepted().Clear();
  sent->GetMessageText().Clear();
  // Reached for a refused bid too, since refusal is reported through accepted; the previous
  // submission survives only if the request throws. A reference to the old submission is invalid
  // after this.
  FSubmission = std::move(sent);
}

void RegisterLiveEventCommandDataObjects() {
  // Lists the ClassInfo constants defined at the top, so a new command class needs an entry in
  // both places.
  for (const TQVDataObjectClass* cls :
       {&TQVPauseLiveEvent::ClassInfo, &TQVResumeLiveEvent::ClassInfo, &TQVLiveEventBidManagement::ClassInfo})
    RegisterDataObjectClass(*cls);
}
