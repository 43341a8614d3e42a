/*
 * Binds the records of a live event to their XML element names and list item types, and implements
 * what they do beyond plain property access. Helpers, items and child lists are built on first use
 * and dropped by ClearCache, so a reference taken from such a getter must not be kept across that
 * call. Bid windows reach their lots and bid values through link records that carry a deletion
 * flag, while a lot reaches its bid values through the field names in its formula. Searches by
 * identifier scan a list for the first match and ignore the deletion flag, so callers must check
 * it themselves.
 */
#include "client/liveauction/UnitQVLiveEventRecords.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/liveauction/UnitQVLiveEvent.h"
#include "platform/rtl/SysUtils.h"

// ---- Class descriptors -----------------------------------------------------------------------------

const TQVDataObjectClass TQVLiveEventRecord::ClassInfo = TQVDataObjectClass::Of<TQVLiveEventRecord>("TQVLiveEventRecord");

// The three base helpers have no element name of their own; the Dutch descriptors below add one.
// The helper factories choose between a base descriptor and its Dutch counterpart.
const TQVDataObjectClass TQVLiveEventHelper::ClassInfo = TQVDataObjectClass::Of<TQVLiveEventHelper>("TQVLiveEventHelper");
const TQVDataObjectClass TQVLiveEventLotHelper::ClassInfo =
    TQVDataObjectClass::Of<TQVLiveEventLotHelper>("TQVLiveEventLotHelper");
const TQVDataObjectClass TQVLiveEventBidWindowHelper::ClassInfo =
    TQVDataObjectClass::Of<TQVLiveEventBidWindowHelper>("TQVLiveEventBidWindowHelper");
const TQVDataObjectClass TQVDutchLiveEventHelper::ClassInfo =
    TQVDataObjectClass::Of<TQVDutchLiveEventHelper>("TQVDutchLiveEventHelper").WithElementName("qn:dutchliveevent");
const TQVDataObjectClass TQVDutchLiveEventLotHelper::ClassInfo =
    TQVDataObjectClass::Of<TQVDutchLiveEventLotHelper>("TQVDutchLiveEventLotHelper")
        .WithElementName("qn:dutchliveeventlot");
const TQVDataObjectClass TQVDutchLiveEventBidWindowHelper::ClassInfo =
    TQVDataObjectClass::Of<TQVDutchLiveEventBidWindowHelper>("TQVDutchLiveEventBidWindowHelper")
        .WithElementName("qn:dutchliveeventbidwindow");

const TQVDataObjectClass TQVLiveEventUnit::ClassInfo =
    TQVDataObjectClass::Of<TQVLiveEventUnit>("TQVLiveEventUnit").WithElementName("qn:liveeventunit");
const TQVDataObjectClass TQVLiveEventBidValueUnit::ClassInfo =
    TQVDataObjectClass::Of<TQVLiveEventBidValueUnit>("TQVLiveEventBidValueUnit")
        .WithElementName("qn:liveeventbidvalueunit");
const TQVDataObjectClass TQVLiveEventAttendee::ClassInfo =
    TQVDataObjectClass::Of<TQVLiveEventAttendee>("TQVLiveEventAttendee").WithElementName("qn:liveeventattendee");
const TQVDataObjectClass TQVLiveEventBidValue::ClassInfo =
    TQVDataObjectClass::Of<TQVLiveEventBidValue>("TQVLiveEventBidValue").WithElementName("qn:liveeventbidvalue");
const TQVDataObjectClass TQVLiveEventLot::ClassInfo =
    TQVDataObjectClass::Of<TQVLiveEventLot>("TQVLiveEventLot").WithElementName("qn:liveeventlot");
const TQVDataObjectClass TQVLiveEventBidWindowLot::ClassInfo =
    TQVDataObjectClass::Of<TQVLiveEventBidWindowLot>("TQVLiveEventBidWindowLot")
        .WithElementName("qn:liveeventbidwindowlot");
const TQVDataObjectClass TQVLiveEventBidWindowBidValue::ClassInfo =
    TQVDataObjectClass::Of<TQVLiveEventBidWindowBidValue>("TQVLiveEventBidWindowBidValue")
        .WithElementName("qn:liveeventbidwindowbidvalue");
const TQVDataObjectClass TQVLiveEventBidWindow::ClassInfo =
    TQVDataObjectClass::Of<TQVLiveEventBidWindow>("TQVLiveEventBidWindow").WithElementName("qn:liveeventbidwindow");
const TQVDataObjectClass TQVLiveEventBid::ClassInfo =
    TQVDataObjectClass::Of<TQVLiveEventBid>("TQVLiveEventBid").WithElementName("qn:liveeventbid");

// Static objects in one source file are constructed in the order they are defined, so the
// descriptor of an item class has to stand above the list descriptor that passes it to
// WithItemClass.
const TQVDataObjectListClass TQVLiveEventBidWindowLotList::ClassInfo =
    TQVDataObjectListClass::Of<TQVLiveEventBidWindowLotList>("TQVLiveEventBidWindowLotList")
        .WithItemClass(TQVLiveEventBidWindowLot::ClassInfo);
const TQVDataObjectListClass TQVLiveEventBidWindowBidValueList::ClassInfo =
    TQVDataObjectListClass::Of<TQVLiveEventBidWindowBidValueList>("TQVLiveEventBidWindowBidValueList")
        .WithItemClass(TQVLiveEventBidWindowBidValue::ClassInfo);

// Defines a list's descriptor and its FindByID together, with #ListClass turning the class name
// into the registered string. FindByID returns null for an empty identifier, so a record that has
// no identifier yet is not found by accident. The pointer it returns belongs to the list.
#define QV_LIVE_EVENT_LIST_CLASS(ListClass, ItemClass)                                                   \
  const TQVDataObjectListClass ListClass::ClassInfo =                                                    \
      TQVDataObjectListClass::Of<ListClass>(#ListClass).WithItemClass(ItemClass::ClassInfo);             \
  ItemClass* ListClass::FindByID(std::string_view id) {                                                  \
    if (id.empty()) return nullptr;                                                                      \
    for (int i = 0; i < Count(); ++i)                                                                    \
      if (GetItem(i).GetIDProperty()->GetAsString() == id) return &GetItem(i);                           \
    return nullptr;                                                                                      \
  }

// These lists get the shared FindByID. The two link lists above are written out by hand because
// their lookups compare the identifier of the linked lot or bid value, not that of the link
// itself.
QV_LIVE_EVENT_LIST_CLASS(TQVLiveEventUnitList, TQVLiveEventUnit)
QV_LIVE_EVENT_LIST_CLASS(TQVLiveEventBidValueUnitList, TQVLiveEventBidValueUnit)
QV_LIVE_EVENT_LIST_CLASS(TQVLiveEventBidValueList, TQVLiveEventBidValue)
QV_LIVE_EVENT_LIST_CLASS(TQVLiveEventLotList, TQVLiveEventLot)
QV_LIVE_EVENT_LIST_CLASS(TQVLiveEventBidWindowList, TQVLiveEventBidWindow)
QV_LIVE_EVENT_LIST_CLASS(TQVLiveEventBidList, TQVLiveEventBid)
QV_LIVE_EVENT_LIST_CLASS(TQVLiveEventAttendeeList, TQVLiveEventAttendee)

const TQVDataObjectClass TQVLiveEventInstantMessage::ClassInfo =
    TQVDataObjectClass::Of<TQVLiveEventInstantMessage>("TQVLiveEventInstantMessage")
        .WithElementName("qn:liveeventinstantmessage");
const TQVDataObjectListClass TQVLiveEventInstantMessageList::ClassInfo =
    TQVDataObjectListClass::Of<TQVLiveEventInstantMessageList>("TQVLiveEventInstantMessageList")
        .WithItemClass(TQVLiveEventInstantMessage::ClassInfo);
// WithList ties the container to its list class and to the element name of the entries, so the
// name given here must stay equal to the one in the item's own descriptor.
const TQVDataObjectClass TQVLiveEventInstantMessages::ClassInfo =
    TQVDataObjectClass::Of<TQVLiveEventInstantMessages>("TQVLiveEventInstantMessages")
        .WithElementName("qn:liveeventinstantmessages")
        .WithList(TQVLiveEventInstantMessageList::ClassInfo, "qn:liveeventinstantmessage");
const TQVDataObjectClass TQVLiveEventMessage::ClassInfo =
    TQVDataObjectClass::Of<TQVLiveEventMessage>("TQVLiveEventMessage").WithElementName("qn:message");
const TQVDataObjectListClass TQVLiveEventMessageList::ClassInfo =
    TQVDataObjectListClass::Of<TQVLiveEventMessageList>("TQVLiveEventMessageList")
        .WithItemClass(TQVLiveEventMessage::ClassInfo);
const TQVDataObjectClass TQVLiveEventMessages::ClassInfo =
    TQVDataObjectClass::Of<TQVLiveEventMessages>("TQVLiveEventMessages")
        .WithElementName("qn:messages")
        .WithList(TQVLiveEventMessageList::ClassInfo, "qn:message");
const TQVDataObjectClass TQVLiveEventLotExclusion::ClassInfo =
    TQVDataObjectClass::Of<TQVLiveEventLotExclusion>("TQVLiveEventLotExclusion")
        .WithElementName("qn:liveeventlotexclusion");
const TQVDataObjectListClass TQVLiveEventLotExclusionList::ClassInfo =
    TQVDataObjectListClass::Of<TQVLiveEventLotExclusionList>("TQVLiveEventLotExclusionList")
        .WithItemClass(TQVLiveEventLotExclusion::ClassInfo);
const TQVDataObjectClass TQVLiveEventLotOverride::ClassInfo =
    TQVDataObjectClass::Of<TQVLiveEventLotOverride>("TQVLiveEventLotOverride").WithElementName("qn:liveeventlotoverride");
const TQVDataObjectListClass TQVLiveEventLotOverrideList::ClassInfo =
    TQVDataObjectListClass::Of<TQVLiveEventLotOverrideList>("TQVLiveEventLotOverrideList")
        .WithItemClass(TQVLiveEventLotOverride::ClassInfo);
const TQVDataObjectClass TQVLiveEventHeartbeat::ClassInfo =
    TQVDataObjectClass::Of<TQVLiveEventHeartbeat>("TQVLiveEventHeartbeat").WithElementName("qn:liveeventheartbeat");
const TQVDataObjectListClass TQVLiveEventHeartbeatList::ClassInfo =
    TQVDataObjectListClass::Of<TQVLiveEventHeartbeatList>("TQVLiveEventHeartbeatList")
        .WithItemClass(TQVLiveEventHeartbeat::ClassInfo);
// No list is declared here, unlike the two message containers: the heartbeats are loaded by
// GetHeartbeats through a path of its own.
const TQVDataObjectClass TQVLiveEventHeartbeats::ClassInfo =
    TQVDataObjectClass::Of<TQVLiveEventHeartbeats>("TQVLiveEventHeartbeats").WithElementName("qn:liveeventheartbeats");
const TQVDataObjectClass TQVLiveEventRevision::ClassInfo =
    TQVDataObjectClass::Of<TQVLiveEventRevision>("TQVLiveEventRevision").WithElementName("qn:liveeventrevision");
const TQVDataObjectClass TQVLiveEventBidValueExclusion::ClassInfo =
    TQVDataObjectClass::Of<TQVLiveEventBidValueExclusion>("TQVLiveEventBidValueExclusion")
        .WithElementName("qn:liveeventbidvalueexclusion");
const TQVDataObjectClass TQVLiveEventBidSubmission::ClassInfo =
    TQVDataObjectClass::Of<TQVLiveEventBidSubmission>("TQVLiveEventBidSubmission")
        .WithElementName("qn:liveeventbidsubmission");

// ---- Shared ----------------------------------------------------------------------------------------

std::string BuildAmountFormat(int significantDigits) {
  // The comma asks for thousands separators and the 0 keeps one digit before the decimal point.
  // Zero or negative digit counts leave the format at this whole-number form.
  std::string format = ",#0";
  // From two digits on, two decimals are fixed and the rest are optional. With 4 the format is
  // ",#0.00##", so 1234.5 shows two decimals and 1234.5678 shows four. The subtraction cannot go
  // below zero in this branch, which keeps the cast to size_t valid.
  if (significantDigits == 1) format += ".0";
  else if (significantDigits >= 2) format += ".00" + std::string(static_cast<size_t>(significantDigits - 2), '#');
  return format;
}

// Copies the event's identifier into a record created directly under a live event. With another
// kind of parent the cast gives null and the identifier stays unset here.
void TQVLiveEventRecord::InitNewChild(TQVDataObject& parent) {
  if (auto* liveEvent = dynamic_cast<TQVLiveEvent*>(&parent))
    GetLiveEventID().SetAsString(liveEvent->GetLiveEventID().GetAsString());
}

// ---- Helper factories ------------------------------------------------------------------------------

std::unique_ptr<TQVLiveEventHelper> TQVLiveEventHelperFactory::CreateHelper(TQVLiveEvent& liveEvent) {
  // The type is read once, when the helper is made. A later change of the event's type does not
  // alter a helper that already exists.
  const TQVDataObjectClass& cls = liveEvent.GetLiveEventTypeID().GetAsInteger() == LiveEventTypeDutch
                                      ? TQVDutchLiveEventHelper::ClassInfo
                                      : TQVLiveEventHelper::ClassInfo;
  return TQVDataObject::As<TQVLiveEventHelper>(cls.CreateChild(liveEvent));
}

// Dutch is type 0 for a lot but type 2 for the event, so the two numbers must not be mixed: a 0
// gives a Dutch helper here and the base helper in the event's factory.
std::unique_ptr<TQVLiveEventLotHelper> TQVLiveEventLotHelperFactory::CreateHelper(TQVLiveEventLot& lot) {
  const TQVDataObjectClass& cls = lot.GetLiveEventLotTypeID().GetAsInteger() == 0
                                      ? TQVDutchLiveEventLotHelper::ClassInfo
                                      : TQVLiveEventLotHelper::ClassInfo;
  return TQVDataObject::As<TQVLiveEventLotHelper>(cls.CreateChild(lot));
}

// Uses the lot numbering, where 0 means Dutch. The window caches the result, so a changed window
// type takes effect on the helper after ClearCache.
std::unique_ptr<TQVLiveEventBidWindowHelper> TQVLiveEventBidWindowHelperFactory::CreateHelper(
    TQVLiveEventBidWindow& window) {
  const TQVDataObjectClass& cls = window.GetLiveEventBidWindowTypeID().GetAsInteger() == 0
                                      ? TQVDutchLiveEventBidWindowHelper::ClassInfo
                                      : TQVLiveEventBidWindowHelper::ClassInfo;
  return TQVDataObject::As<TQVLiveEventBidWindowHelper>(cls.CreateChild(window));
}

// ---- Units and attendees ---------------------------------------------------------------------------

std::string TQVLiveEventBidValueUnit::FormatAmount(int significantDigits, double amount) {
  // Prefix and suffix are joined without a space, so a wanted space has to be part of the unit's
  // own text.
  return GetPrefix().GetAsString() + FormatFloat(BuildAmountFormat(significantDigits), amount) +
         GetSuffix().GetAsString();
}

// The permission is looked up in the attendee's XML node, which can be reached only through the
// MSXML parser. With another parser, or before the global permissions object exists, the answer is
// false, so the attendee is treated as not permitted.
bool TQVLiveEventAttendee::HasPermission(int permission) {
  auto* parser = dynamic_cast<TQVDataParserMSXML*>(&Parser());
  if (parser == nullptr || GQuarnelPermissions == nullptr) return false;
  return GQuarnelPermissions->HasPermissionInNode(parser->GetNode(), permission, pmAccess);
}

TQVLiveEventAttendee* TQVLiveEventAttendeeList::FindByUserID(std::string_view userId) {
  // Without this test an empty user ID would match an attendee whose own user ID is empty.
  if (userId.empty()) return nullptr;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i).GetUserID().GetAsString() == userId) return &GetItem(i);
  return nullptr;
}

// ---- Bid values ------------------------------------------------------------------------------------

void TQVLiveEventBidValue::ClearCache() {
  inherited::ClearCache();
  // Frees the item, so references from GetItem end here; the next GetItem call reads
  // "internalitemid" again.
  FItem.reset();
}

// Builds the item on first use and gives it the identifier from this record's "internalitemid"
// attribute. That is a one-time copy: if the attribute changes later, the cached item keeps the
// old identifier until ClearCache.
TQVItem& TQVLiveEventBidValue::GetItem() {
  if (!FItem) {
    FItem = TQVItem::CreateChild(*this);
    FItem->GetInternalItemID().SetAsString(Parser().GetAttribute("internalitemid"));
  }
  return *FItem;
}

// Climbs two levels from this bid value to the event element, then selects from its bids those
// that carry this bid value's identifier. The list is not cached: each call builds a new one that
// the caller owns. Bids flagged as deleted are not filtered out.
std::unique_ptr<TQVLiveEventBidList> TQVLiveEventBidValue::GetBids() {
  // The identifier goes in as a literal, never as XPath text.
  const std::string xpath = "../../qn:liveeventbids/qn:liveeventbid[@liveeventbidvalueid = " +
                            XPathStringLiteral(GetLiveEventBidValueID().GetAsString()) + "]";
  return TQVLiveEventBidList::Create(*this, lsBuildAll, xpath);
}

// ---- Lots ------------------------------------------------------------------------------------------

void TQVLiveEventLot::ClearCache() {
  inherited::ClearCache();
  // The next GetHelper call goes through the factory again and so picks up a changed lot type.
  FHelper.reset();
}

// A lot also counts as modified when its helper does. GetHelper may have to create the helper,
// which is why const is cast away; asking a const lot can therefore fill its cache. The lot's own
// state is tested first, which avoids that work when it already settles the answer.
bool TQVLiveEventLot::IsModified() const {
  if (inherited::IsModified()) return true;
  return const_cast<TQVLiveEventLot*>(this)->GetHelper().IsModified();
}

TQVLiveEventLotHelper& TQVLiveEventLot::GetHelper() {
  if (!FHelper) FHelper = TQVLiveEventLotHelperFactory::CreateHelper(*this);
  return *FHelper;
}

// A formula names its bid values between percent signs. Searching with the signs keeps a name from
// matching inside a longer one: "A1" becomes "%A1%", which is not found in "%A10%*2". The
// comparison is case-sensitive.
bool TQVLiveEventLot::UsesFieldName(std::string_view name) {
  const std::string token = "%" + std::string(name) + "%";
  return GetFormula().GetAsString().find(token) != std::string::npos;
}

// The tie between lot and bid value is not stored but follows from the formula, so renaming a bid
// value's field without changing the formula breaks it.
bool TQVLiveEventLot::UsesBidValue(TQVLiveEventBidValue* bidValue) {
  return bidValue != nullptr && UsesFieldName(bidValue->GetFieldName().GetAsString());
}

// Keeps the order of the given list and adds a bid value once, however often the formula names it.
// The pointers belong to that list and become invalid when it is freed. Flagged bid values are
// included.
std::vector<TQVLiveEventBidValue*> TQVLiveEventLot::GetBidValuesFrom(TQVLiveEventBidValueList& bidValues) {
  std::vector<TQVLiveEventBidValue*> result;
  for (int i = 0; i < bidValues.Count(); ++i)
    if (UsesBidValue(&bidValues.GetItem(i))) result.push_back(&bidValues.GetItem(i));
  return result;
}

// ---- Bid windows -----------------------------------------------------------------------------------

TQVLiveEventBidWindowLot* TQVLiveEventBidWindowLotList::FindByLotID(std::string_view lotId) {
  // Also returns links flagged as deleted; AddLot relies on this to revive an old link instead of
  // adding a second one.
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i).GetLiveEventLotID().GetAsString() == lotId) return &GetItem(i);
  return nullptr;
}

TQVLiveEventBidWindowBidValue* TQVLiveEventBidWindowBidValueList::FindByBidValueID(std::string_view bidValueId) {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i).GetLiveEventBidValueID().GetAsString() == bidValueId) return &GetItem(i);
  return nullptr;
}

void TQVLiveEventBidWindow::ClearCache() {
  inherited::ClearCache();
  FHelper.reset();
  // Both link lists go with the helper, so link pointers from FindLotLink and FindBidValueLink
  // must not be used after this.
  FLotLinks.reset();
  FBidValueLinks.reset();
}

// Works like the lot's version: the window's own state first, then the helper, which may be
// created by the question.
bool TQVLiveEventBidWindow::IsModified() const {
  if (inherited::IsModified()) return true;
  return const_cast<TQVLiveEventBidWindow*>(this)->GetHelper().IsModified();
}

TQVLiveEventBidWindowHelper& TQVLiveEventBidWindow::GetHelper() {
  if (!FHelper) FHelper = TQVLiveEventBidWindowHelperFactory::CreateHelper(*this);
  return *FHelper;
}

// Loads the links from the same container element in which AddLot creates new ones, so the path
// here and the name used there must stay in step.
TQVLiveEventBidWindowLotList& TQVLiveEventBidWindow::GetLotLinks() {
  if (!FLotLinks)
    FLotLinks = TQVLiveEventBidWindowLotList::Create(*this, lsBuildAll,
                                                     "qn:liveeventbidwindowlots/qn:liveeventbidwindowlot");
  return *FLotLinks;
}

TQVLiveEventBidWindowBidValueList& TQVLiveEventBidWindow::GetBidValueLinks() {
  if (!FBidValueLinks)
    FBidValueLinks = TQVLiveEventBidWindowBidValueList::Create(
        *this, lsBuildAll, "qn:liveeventbidwindowbidvalues/qn:liveeventbidwindowbidvalue");
  return *FBidValueLinks;
}

// A null lot gives a null link, which lets ContainsLot and RemoveLot accept null without a test of
// their own.
TQVLiveEventBidWindowLot* TQVLiveEventBidWindow::FindLotLink(TQVLiveEventLot* lot) {
  return lot == nullptr ? nullptr : GetLotLinks().FindByLotID(lot->GetLiveEventLotID().GetAsString());
}

TQVLiveEventBidWindowBidValue* TQVLiveEventBidWindow::FindBidValueLink(TQVLiveEventBidValue* bidValue) {
  return bidValue == nullptr ? nullptr
                             : GetBidValueLinks().FindByBidValueID(bidValue->GetLiveEventBidValueID().GetAsString());
}

// A flagged link stays in the list but no longer counts as membership, so after RemoveLot the
// answer is false whether the link was flagged or taken out.
bool TQVLiveEventBidWindow::ContainsLot(TQVLiveEventLot* lot) {
  TQVLiveEventBidWindowLot* link = FindLotLink(lot);
  return link != nullptr && !link->GetIsDeleted().GetAsBoolean();
}

bool TQVLiveEventBidWindow::ContainsBidValue(TQVLiveEventBidValue* bidValue) {
  TQVLiveEventBidWindowBidValue* link = FindBidValueLink(bidValue);
  return link != nullptr && !link->GetIsDeleted().GetAsBoolean();
}

// Leaves at most one new link per lot, whatever the starting state: an active link is left alone,
// a flagged one is revived and a missing one is created. Removing a saved lot and adding it again
// therefore ends with the same single link, its flag cleared.
void TQVLiveEventBidWindow::AddLot(TQVLiveEventLot* lot) {
  if (lot == nullptr) return;
  if (TQVLiveEventBidWindowLot* link = FindLotLink(lot)) {
    // The flag is written only when it is set, so adding a lot that is already in the window
    // changes nothing.
    if (link->GetIsDeleted().GetAsBoolean()) link->GetIsDeleted().SetAsBoolean(false);
    return;
  }
  auto link = TQVLiveEventBidWindowLot::CreateNewChildAt(*this, "qn:liveeventbidwindowlots");
  // The link stores the identifiers as they are at this moment; they are what FindByLotID compares
  // later.
  link->GetLiveEventBidWindowID().SetAsString(GetLiveEventBidWindowID().GetAsString());
  link->GetLiveEventLotID().SetAsString(lot->GetLiveEventLotID().GetAsString());
  // The list takes ownership, and the local pointer is empty after the move, so the identifiers
  // have to be set before this line.
  GetLotLinks().Add(std::move(link));
}

// Follows the same three cases as AddLot, with the links kept in their own container and list.
void TQVLiveEventBidWindow::AddBidValue(TQVLiveEventBidValue* bidValue) {
  if (bidValue == nullptr) return;
  if (TQVLiveEventBidWindowBidValue* link = FindBidValueLink(bidValue)) {
    if (link->GetIsDeleted().GetAsBoolean()) link->GetIsDeleted().SetAsBoolean(false);
    return;
  }
  auto link = TQVLiveEventBidWindowBidValue::CreateNewChildAt(*this, "qn:liveeventbidwindowbidvalues");
  link->GetLiveEventBidWindowID().SetAsString(GetLiveEventBidWindowID().GetAsString());
  link->GetLiveEventBidValueID().SetAsString(bidValue->GetLiveEventBidValueID().GetAsString());
  GetBidValueLinks().Add(std::move(link));
}

// A lot that is not linked, or is null, leaves the window unchanged. The test for a temporary
// identifier looks at the lot's identifier in the link, not at the link's own.
void TQVLiveEventBidWindow::RemoveLot(TQVLiveEventLot* lot) {
  TQVLiveEventBidWindowLot* link = FindLotLink(lot);
  if (link == nullptr) return;
  // A link to a lot never saved has nothing to delete at the service.
  if (link->GetLiveEventLotID().IsTemporaryID()) GetLotLinks().Remove(*link);
  else link->GetIsDeleted().SetAsBoolean(true);
}

void TQVLiveEventBidWindow::RemoveBidValue(TQVLiveEventBidValue* bidValue) {
  TQVLiveEventBidWindowBidValue* link = FindBidValueLink(bidValue);
  if (link == nullptr) return;
  // As in RemoveLot, a link to an unsaved bid value is dropped from the list, while one to a saved
  // bid value stays there with its flag set.
  if (link->GetLiveEventBidValueID().IsTemporaryID()) GetBidValueLinks().Remove(*link);
  else link->GetIsDeleted().SetAsBoolean(true);
}

// ---- Bids ------------------------------------------------------------------------------------------

void TQVLiveEventBid::InitNewChild(TQVDataObject& parent) {
  // A new bid takes one identifier from its parent: the bid value's or the attendee's. The other
  // one is not filled in here, so whoever creates the bid has to supply it.
  if (auto* bidValue = dynamic_cast<TQVLiveEventBidValue*>(&parent))
    GetLiveEventBidValueID().SetAsString(bidValue->GetLiveEventBidValueID().GetAsString());
  else if (auto* attendee = dynamic_cast<TQVLiveEventAttendee*>(&parent))
    GetLiveEventAttendeeID().SetAsString(attendee->GetLiveEventAttendeeID().GetAsString());
}

// ---- Auxiliary records -----------------------------------------------------------------------------

bool TQVLiveEventLotExclusionList::IsExcluded(std::string_view lotId, std::string_view attendeeId) {
  // An exclusion needs both a lot and an attendee; with either missing the answer is false, so
  // records with blank identifiers cannot match.
  if (lotId.empty() || attendeeId.empty()) return false;
  for (int i = 0; i < Count(); ++i) {
    TQVLiveEventLotExclusion& exclusion = GetItem(i);
    // The first record for the pair decides and ends the search. If its state lacks the tested
    // bit, the attendee is not excluded, even if a later record for the same pair has it.
    if (exclusion.GetLiveEventLotID().GetAsString() == lotId &&
        exclusion.GetLiveEventAttendeeID().GetAsString() == attendeeId)
      return exclusion.GetExclusionState().IsBitSet(1);
  }
  return false;
}

// Stops at the first changed heartbeat; an empty list counts as unmodified.
bool TQVLiveEventHeartbeatList::AnyModified() {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i).IsModified()) return true;
  return false;
}

void TQVLiveEventHeartbeats::ClearCache() {
  inherited::ClearCache();
  FHeartbeats.reset();
}

// A change in a single heartbeat marks the whole container as modified. The question may load the
// list, hence the cast from const.
bool TQVLiveEventHeartbeats::IsModified() const {
  if (inherited::IsModified()) return true;
  return const_cast<TQVLiveEventHeartbeats*>(this)->GetHeartbeats().AnyModified();
}

TQVLiveEventHeartbeatList& TQVLiveEventHeartbeats::GetHeartbeats() {
  if (!FHeartbeats)
    FHeartbeats = TQVLiveEventHeartbeatList::Create(*this, lsBuildAll, "qn:liveeventheartbeats/qn:liveeventheartbeat");
  return *FHeartbeats;
}

void TQVLiveEventRevision::ClearCache() {
  inherited::ClearCache();
  // Frees the container together with the heartbeat list it owns, so references to either end
  // here.
  FHeartbeats.reset();
}

// Passes the question down: the revision asks its container, which in turn asks its heartbeats
// through AnyModified. An edited heartbeat thus makes the revision modified as well.
bool TQVLiveEventRevision::IsModified() const {
  if (inherited::IsModified()) return true;
  return const_cast<TQVLiveEventRevision*>(this)->GetHeartbeats().IsModified();
}

// The container stays owned by the revision and is made once, so repeated calls return the same
// object until ClearCache.
TQVLiveEventHeartbeats& TQVLiveEventRevision::GetHeartbeats() {
  if (!FHeartbeats) FHeartbeats = TQVLiveEventHeartbeats::CreateChild(*this);
  return *FHeartbeats;
}
