/*
 * Manages the records of a live event: lots, bid windows, bid values, units, bids, attendees and
 * messages. Each collection is built from the event's XML on first use and cached until
 * ClearCache. Adding creates a child element, fills its defaults and hands the record to the
 * cached list; deleting sets a flag, and for numbered records also closes the gap in the numbering
 * and drops records that were never stored. Relations between records are worked out on each call
 * by scanning these lists. Pointers and references given out are borrowed from the cache and do
 * not outlive it.
 */
#include "client/liveauction/UnitQVLiveEvent.h"

#include <algorithm>

#include "client/liveauction/LiveEventCommands.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "platform/rtl/SysUtils.h"

// Ties the class to its XML element name; RegisterLiveEventDataObjects passes this description to
// the registry.
const TQVDataObjectClass TQVLiveEvent::ClassInfo =
    TQVDataObjectClass::Of<TQVLiveEvent>("TQVLiveEvent").WithElementName("qn:liveevent2");

namespace {

// Builds the list on the first call only; later calls reuse it, so the records handed out earlier
// stay the same objects. The path is relative to the parent's element.
template <class L>
void MakeList(std::unique_ptr<L>& list, TQVDataObject& parent, const char* xpath) {
  if (!list) list = L::Create(parent, lsBuildAll, xpath);
}

// Returns 0 for an empty list, which makes the first added record number 1. Deleted records are
// passed over: with live indexes 1 and 2 and a deleted 5 the result is 2, and the next record gets
// 3.
template <class L, class IndexOf>
int MaxLiveIndex(L& list, IndexOf indexOf) {
  int result = 0;
  for (int i = 0; i < list.Count(); ++i) {
    auto& item = list.GetItem(i);
    // A record without an index does not take part in the numbering.
    if (item.GetIsDeleted().GetAsBoolean() || !indexOf(item).HasValue()) continue;
    result = std::max(result, indexOf(item).GetAsInteger());
  }
  return result;
}

// Moves the live records behind the given index down by one. After index 2 is deleted from 1, 2,
// 3, 4 the remaining 1, 3, 4 become 1, 2, 3. Deleted records keep their old number.
template <class L, class IndexOf>
void CloseGap(L& list, int index, IndexOf indexOf) {
  for (int i = 0; i < list.Count(); ++i) {
    auto& item = list.GetItem(i);
    auto& property = indexOf(item);
    if (item.GetIsDeleted().GetAsBoolean() || !property.HasValue()) continue;
    if (property.GetAsInteger() > index) property.SetAsInteger(property.GetAsInteger() - 1);
  }
}

// These accessors return the property itself, not its value, so that the templates above can test
// whether it is set and CloseGap can write to it.
auto LotIndexOf = [](TQVLiveEventLot& lot) -> TQVIntegerProperty& { return lot.GetLotIndex(); };
auto WindowIndexOf = [](TQVLiveEventBidWindow& window) -> TQVIntegerProperty& { return window.GetBidWindowIndex(); };
auto BidValueIndexOf = [](TQVLiveEventBidValue& value) -> TQVIntegerProperty& { return value.GetBidValueIndex(); };

}  // namespace

// Everything dropped here is rebuilt by its getter on the next use. Lists, helper and message
// objects obtained before the call are destroyed, so callers must fetch them again. A collection
// added to the class needs its reset here, or it would go on showing the old state.
void TQVLiveEvent::ClearCache() {
  inherited::ClearCache();
  FBidValues.reset();
  FLots.reset();
  FBidWindows.reset();
  FAttendees.reset();
  FBidValueUnits.reset();
  FBids.reset();
  FUnits.reset();
  FLotExclusions.reset();
  FLotOverrides.reset();
  FInstantMessages.reset();
  FMessages.reset();
  FHelper.reset();
}

// ---- Collections -----------------------------------------------------------------------------------

TQVLiveEventBidValueList& TQVLiveEvent::GetBidValues() {
  MakeList(FBidValues, *this, "qn:liveeventbidvalues/qn:liveeventbidvalue");
  return *FBidValues;
}
TQVLiveEventLotList& TQVLiveEvent::GetLots() {
  MakeList(FLots, *this, "qn:liveeventlots/qn:liveeventlot");
  return *FLots;
}
TQVLiveEventBidWindowList& TQVLiveEvent::GetBidWindows() {
  MakeList(FBidWindows, *this, "qn:liveeventbidwindows/qn:liveeventbidwindow");
  return *FBidWindows;
}
TQVLiveEventAttendeeList& TQVLiveEvent::GetAttendees() {
  MakeList(FAttendees, *this, "qn:liveeventattendees/qn:liveeventattendee");
  return *FAttendees;
}
TQVLiveEventBidValueUnitList& TQVLiveEvent::GetBidValueUnits() {
  MakeList(FBidValueUnits, *this, "qn:liveeventbidvalueunits/qn:liveeventbidvalueunit");
  return *FBidValueUnits;
}
TQVLiveEventBidList& TQVLiveEvent::GetBids() {
  MakeList(FBids, *this, "qn:liveeventbids/qn:liveeventbid");
  return *FBids;
}
TQVLiveEventUnitList& TQVLiveEvent::GetUnits() {
  MakeList(FUnits, *this, "qn:liveeventunits/qn:liveeventunit");
  return *FUnits;
}
TQVLiveEventLotExclusionList& TQVLiveEvent::GetLotExclusions() {
  MakeList(FLotExclusions, *this, "qn:liveeventlotexclusions/qn:liveeventlotexclusion");
  return *FLotExclusions;
}
TQVLiveEventLotOverrideList& TQVLiveEvent::GetLotOverrides() {
  MakeList(FLotOverrides, *this, "qn:liveeventlotoverrides/qn:liveeventlotoverride");
  return *FLotOverrides;
}
// The two message containers are single child objects rather than lists, so they bypass MakeList
// but follow the same create-once rule.
TQVLiveEventInstantMessages& TQVLiveEvent::GetInstantMessages() {
  if (!FInstantMessages) FInstantMessages = TQVLiveEventInstantMessages::CreateChild(*this);
  return *FInstantMessages;
}
TQVLiveEventMessages& TQVLiveEvent::GetMessages() {
  if (!FMessages) FMessages = TQVLiveEventMessages::CreateChild(*this);
  return *FMessages;
}
TQVLiveEventHelper& TQVLiveEvent::GetHelper() {
  // The factory runs once and its result is kept, so a later change of event type shows in the
  // helper only after ClearCache.
  if (!FHelper) FHelper = TQVLiveEventHelperFactory::CreateHelper(*this);
  return *FHelper;
}

// ---- Adding ----------------------------------------------------------------------------------------

TQVLiveEventBidValue& TQVLiveEvent::AddBidValue() {
  // Taking the maximum first also builds the list, so the list exists before the new element is
  // appended, as in AddBidValueUnit.
  const int n = GetMaxBidValueIndex();
  auto record = TQVLiveEventBidValue::CreateNewChildAt(*this, "qn:liveeventbidvalues");
  // The reference is taken before the record is moved into the list, because the unique_ptr is
  // empty afterwards while the record itself lives on.
  TQVLiveEventBidValue& value = *record;
  value.GetFieldName().SetAsString(NextBidValueFieldName());
  value.GetBidValueIndex().SetAsInteger(n + 1);
  // A copy of the event's direction at this moment; later changes of direction must be written to
  // the bid values as well.
  value.GetBidDirectionID().SetAsInteger(GetBidDirectionID().GetAsInteger());
  GetBidValues().Add(std::move(record));
  return value;
}

// Numbers the lot behind the last live one and gives it a free field name. It gets neither a bid
// window nor a bid value here; the caller has to create and link them.
TQVLiveEventLot& TQVLiveEvent::AddLot() {
  const int n = GetMaxLotIndex();
  auto record = TQVLiveEventLot::CreateNewChildAt(*this, "qn:liveeventlots");
  TQVLiveEventLot& lot = *record;
  lot.GetFieldName().SetAsString(NextLotFieldName());
  lot.GetLotIndex().SetAsInteger(n + 1);
  lot.GetBidDirectionID().SetAsInteger(GetBidDirectionID().GetAsInteger());
  GetLots().Add(std::move(record));
  return lot;
}

// A window gets only its number here, with no field name or direction. Lots and bid values are
// linked to it separately.
TQVLiveEventBidWindow& TQVLiveEvent::AddBidWindow() {
  const int n = GetMaxBidWindowIndex();
  auto record = TQVLiveEventBidWindow::CreateNewChildAt(*this, "qn:liveeventbidwindows");
  TQVLiveEventBidWindow& window = *record;
  window.GetBidWindowIndex().SetAsInteger(n + 1);
  GetBidWindows().Add(std::move(record));
  return window;
}

TQVLiveEventBidValueUnit& TQVLiveEvent::AddBidValueUnit() {
  // The list exists before the append so that its selection already holds the new element.
  TQVLiveEventBidValueUnitList& list = GetBidValueUnits();
  auto record = TQVLiveEventBidValueUnit::CreateNewChildAt(*this, "qn:liveeventbidvalueunits");
  TQVLiveEventBidValueUnit& unit = *record;
  list.Add(std::move(record));
  return unit;
}

// Units carry no index, so no maximum is read and the list has to be fetched explicitly before the
// element is created.
TQVLiveEventUnit& TQVLiveEvent::AddUnit() {
  TQVLiveEventUnitList& list = GetUnits();
  auto record = TQVLiveEventUnit::CreateNewChildAt(*this, "qn:liveeventunits");
  TQVLiveEventUnit& unit = *record;
  list.Add(std::move(record));
  return unit;
}

// ---- Deleting --------------------------------------------------------------------------------------

void TQVLiveEvent::DeleteBidValue(TQVLiveEventBidValue* bidValue) {
  if (bidValue == nullptr) return;
  bidValue->GetIsDeleted().SetAsBoolean(true);
  {
    // This list is a temporary one that belongs to this block. Each bid is looked up by ID in the
    // event's own list, so the flag is set on the object other callers see; an ID not found there
    // gives null, which DeleteBid ignores.
    std::unique_ptr<TQVLiveEventBidList> bids = bidValue->GetBids();
    for (int i = 0; i < bids->Count(); ++i)
      DeleteBid(GetBids().FindByID(bids->GetItem(i).GetLiveEventBidID().GetAsString()));
  }
  // A record without an index took no place in the numbering, so there is no gap to close.
  if (bidValue->GetBidValueIndex().HasValue()) CloseBidValueIndexGap(bidValue->GetBidValueIndex().GetAsInteger());
  if (bidValue->IsNew()) GetBidValues().Remove(*bidValue);
}

// Handles the lot record alone. Its bid windows, bid values and overrides are not touched, so a
// caller that wants them gone must delete them itself, and must look them up while the lot still
// exists.
void TQVLiveEvent::DeleteLot(TQVLiveEventLot* lot) {
  if (lot == nullptr) return;
  lot->GetIsDeleted().SetAsBoolean(true);
  if (lot->GetLotIndex().HasValue()) CloseLotIndexGap(lot->GetLotIndex().GetAsInteger());
  if (lot->IsNew()) GetLots().Remove(*lot);
}

void TQVLiveEvent::DeleteBidWindow(TQVLiveEventBidWindow* window) {
  if (window == nullptr) return;
  window->GetIsDeleted().SetAsBoolean(true);
  if (window->GetBidWindowIndex().HasValue()) CloseBidWindowIndexGap(window->GetBidWindowIndex().GetAsInteger());
  // As with lots, only a window that was never stored leaves the list; the pointer must not be
  // used after that.
  if (window->IsNew()) GetBidWindows().Remove(*window);
}

// Units have no numbering to repair, and the record stays in the list even when it is new; the
// flag alone marks it as deleted.
void TQVLiveEvent::DeleteBidValueUnit(TQVLiveEventBidValueUnit* unit) {
  if (unit != nullptr) unit->GetIsDeleted().SetAsBoolean(true);
}

void TQVLiveEvent::DeleteBid(TQVLiveEventBid* bid) {
  if (bid != nullptr) bid->GetIsDeleted().SetAsBoolean(true);
}

// ---- Indexes and field names -----------------------------------------------------------------------

int TQVLiveEvent::GetMaxLotIndex() { return MaxLiveIndex(GetLots(), LotIndexOf); }
int TQVLiveEvent::GetMaxBidWindowIndex() { return MaxLiveIndex(GetBidWindows(), WindowIndexOf); }
int TQVLiveEvent::GetMaxBidValueIndex() { return MaxLiveIndex(GetBidValues(), BidValueIndexOf); }
void TQVLiveEvent::CloseLotIndexGap(int index) { CloseGap(GetLots(), index, LotIndexOf); }
void TQVLiveEvent::CloseBidWindowIndexGap(int index) { CloseGap(GetBidWindows(), index, WindowIndexOf); }
void TQVLiveEvent::CloseBidValueIndexGap(int index) { CloseGap(GetBidValues(), index, BidValueIndexOf); }

// Tries the numbers from 1 upwards and returns the first name no record carries, so gaps are
// filled: with Lot1 and Lot3 present the result is Lot2. The name is not reserved; the caller must
// write it to its record before asking for another one.
std::string TQVLiveEvent::NextFieldName(const TQVDataObjectListClass& listClass, const char* pattern,
                                        const char* xpath) {
  for (int n = 1;; ++n) {
    const std::string name = Format(pattern, {n});
    const std::string query = std::string(xpath) + "[@fieldname = " + XPathStringLiteral(name) + "]";
    // Deleted records count: their names stay taken.
    auto probe = listClass.Create(*this, lsReuse, query);
    if (probe->Count() == 0) return name;
  }
}

std::string TQVLiveEvent::NextLotFieldName() {
  return NextFieldName(TQVLiveEventLotList::ClassInfo, "Lot%d", "qn:liveeventlots/qn:liveeventlot");
}
std::string TQVLiveEvent::NextBidValueFieldName() {
  return NextFieldName(TQVLiveEventBidValueList::ClassInfo, "BidValue%d", "qn:liveeventbidvalues/qn:liveeventbidvalue");
}

// ---- Relations -------------------------------------------------------------------------------------

std::vector<TQVLiveEventBidValue*> TQVLiveEvent::GetBidValuesOfLot(TQVLiveEventLot* lot) {
  if (lot == nullptr) return {};
  return lot->GetBidValuesFrom(GetBidValues());
}

std::vector<TQVLiveEventLot*> TQVLiveEvent::GetLotsOfBidValue(TQVLiveEventBidValue* bidValue) {
  std::vector<TQVLiveEventLot*> result;
  if (bidValue == nullptr) return result;
  TQVLiveEventLotList& lots = GetLots();
  for (int i = 0; i < lots.Count(); ++i)
    if (lots.GetItem(i).UsesBidValue(bidValue)) result.push_back(&lots.GetItem(i));
  return result;
}

// The link is held by the window, so each window is asked whether it contains the lot.
std::vector<TQVLiveEventBidWindow*> TQVLiveEvent::GetBidWindowsOfLot(TQVLiveEventLot* lot) {
  std::vector<TQVLiveEventBidWindow*> result;
  if (lot == nullptr) return result;
  TQVLiveEventBidWindowList& windows = GetBidWindows();
  for (int i = 0; i < windows.Count(); ++i)
    if (windows.GetItem(i).ContainsLot(lot)) result.push_back(&windows.GetItem(i));
  return result;
}

std::vector<TQVLiveEventLot*> TQVLiveEvent::GetLotsOfBidWindow(TQVLiveEventBidWindow* window) {
  std::vector<TQVLiveEventLot*> result;
  if (window == nullptr) return result;
  TQVLiveEventLotList& lots = GetLots();
  for (int i = 0; i < lots.Count(); ++i)
    if (window->ContainsLot(&lots.GetItem(i))) result.push_back(&lots.GetItem(i));
  return result;
}

// Lots are open to an attendee unless an exclusion names the pair, so an attendee without
// exclusions gets every lot in the list. The deleted flag is not looked at here.
std::vector<TQVLiveEventLot*> TQVLiveEvent::GetLotsOfAttendee(TQVLiveEventAttendee* attendee) {
  std::vector<TQVLiveEventLot*> result;
  if (attendee == nullptr) return result;
  const std::string attendeeId = attendee->GetLiveEventAttendeeID().GetAsString();
  TQVLiveEventLotList& lots = GetLots();
  for (int i = 0; i < lots.Count(); ++i)
    if (!GetLotExclusions().IsExcluded(lots.GetItem(i).GetLiveEventLotID().GetAsString(), attendeeId))
      result.push_back(&lots.GetItem(i));
  return result;
}

std::vector<TQVLiveEventLotOverride*> TQVLiveEvent::GetLotOverridesOfLot(TQVLiveEventLot* lot) {
  std::vector<TQVLiveEventLotOverride*> result;
  if (lot == nullptr) return result;
  const std::string lotId = lot->GetLiveEventLotID().GetAsString();
  TQVLiveEventLotOverrideList& overrides = GetLotOverrides();
  for (int i = 0; i < overrides.Count(); ++i)
    if (overrides.GetItem(i).GetLiveEventLotID().GetAsString() == lotId) result.push_back(&overrides.GetItem(i));
  return result;
}

TQVLiveEventBidValue* TQVLiveEvent::GetBidValueOfBid(TQVLiveEventBid* bid) {
  return bid == nullptr ? nullptr : GetBidValues().FindByID(bid->GetLiveEventBidValueID().GetAsString());
}

// Gives a unit only when the bid's bid value can be found. That check also covers a null bid, for
// which GetBidValueOfBid returns null, so the next line may dereference it.
TQVLiveEventBidValueUnit* TQVLiveEvent::GetBidValueUnitOfBid(TQVLiveEventBid* bid) {
  if (GetBidValueOfBid(bid) == nullptr) return nullptr;
  return GetBidValueUnits().FindByID(bid->GetLiveEventBidValueUnitID().GetAsString());
}

TQVLiveEventAttendee* TQVLiveEvent::GetAttendeeOfBid(TQVLiveEventBid* bid) {
  return bid == nullptr ? nullptr : GetAttendees().FindByID(bid->GetLiveEventAttendeeID().GetAsString());
}

// Works from the bid values the lot has at the time of the call; values attached to the lot later
// do not reach the window by themselves.
void TQVLiveEvent::AddLotBidValuesToBidWindow(TQVLiveEventBidWindow* window, TQVLiveEventLot* lot) {
  if (window == nullptr) return;
  for (TQVLiveEventBidValue* value : GetBidValuesOfLot(lot)) window->AddBidValue(value);
}

// Must run while the bid values still belong to the lot. Once they are detached, GetBidValuesOfLot
// no longer finds them and they would stay in the window.
void TQVLiveEvent::RemoveLotBidValuesFromBidWindow(TQVLiveEventBidWindow* window, TQVLiveEventLot* lot) {
  if (window == nullptr) return;
  for (TQVLiveEventBidValue* value : GetBidValuesOfLot(lot)) window->RemoveBidValue(value);
}

// A pause is kept in two places, the event's pause time and the paused seconds of each window, and
// both have to be reset together. The time becomes absent, while the seconds become an explicit 0.
void TQVLiveEvent::ClearPause() {
  GetPauseDateTime().Clear();
  TQVLiveEventBidWindowList& windows = GetBidWindows();
  for (int i = 0; i < windows.Count(); ++i) windows.GetItem(i).GetSecondsPaused().SetAsFloat(0);
}

// ---- Registration ----------------------------------------------------------------------------------

void RegisterLiveEventDataObjects() {
  for (const TQVDataObjectClass* cls :
       {&TQVLiveEvent::ClassInfo, &TQVLiveEventUnit::ClassInfo, &TQVLiveEventBidValueUnit::ClassInfo,
        &TQVLiveEventAttendee::ClassInfo, &TQVLiveEventBidValue::ClassInfo, &TQVLiveEventLot::ClassInfo,
        &TQVLiveEventBidWindow::ClassInfo, &TQVLiveEventBidWindowLot::ClassInfo,
        &TQVLiveEventBidWindowBidValue::ClassInfo, &TQVLiveEventBid::ClassInfo,
        &TQVLiveEventInstantMessage::ClassInfo, &TQVLiveEventInstantMessages::ClassInfo,
        &TQVLiveEventMessage::ClassInfo, &TQVLiveEventMessages::ClassInfo, &TQVLiveEventLotExclusion::ClassInfo,
        &TQVLiveEventLotOverride::ClassInfo, &TQVLiveEventRevision::ClassInfo, &TQVLiveEventHeartbeats::ClassInfo,
        &TQVLiveEventHeartbeat::ClassInfo, &TQVLiveEventBidValueExclusion::ClassInfo,
        &TQVLiveEventBidSubmission::ClassInfo, &TQVDutchLiveEventHelper::ClassInfo,
        &TQVDutchLiveEventLotHelper::ClassInfo, &TQVDutchLiveEventBidWindowHelper::ClassInfo})
    RegisterDataObjectClass(*cls);
  RegisterLiveEventCommandDataObjects();
}

// Leaves out the deleted lots and returns borrowed pointers in a fresh vector, so sorting does not
// change the order of the cached list.
std::vector<TQVLiveEventLot*> TQVLiveEvent::LiveLots() {
  std::vector<TQVLiveEventLot*> lots;
  TQVLiveEventLotList& list = GetLots();
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean()) lots.push_back(&list.GetItem(i));
  // The stable sort keeps list order among equal indexes: lots A, B, C with indexes 2, 1, 2 come
  // out as B, A, C.
  std::stable_sort(lots.begin(), lots.end(), [](TQVLiveEventLot* a, TQVLiveEventLot* b) {
    return a->GetLotIndex().GetAsInteger() < b->GetLotIndex().GetAsInteger();
  });
  return lots;
}
