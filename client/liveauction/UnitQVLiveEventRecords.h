/*
 * Gives typed access to the elements of a live event: an accessor asks the data object for a
 * property by its lower-case name, and passes a fallback value where one applies. The records
 * point at one another by identifier, not by pointer: a bid names its attendee and bid value, a
 * link joins a window to a lot or a bid value, and the typed lists turn such identifiers back into
 * objects. Lots and windows also own a helper whose class depends on their type property, so that
 * type has to be set before the helper is asked for. Objects that keep children in members
 * override ClearCache, and those whose children can hold unsaved changes override IsModified too.
 */
#pragma once
// The records of a live event (qn:liveevent2): units, attendees, bid values, lots, bid windows
// with their links, bids, the smaller auxiliary records and the Dutch helper elements. Each is a
// data object over one element of the live-event document; deleting a saved record only flags
// it ("isdeleted") so that the service deletes it on the next update.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVProperties.h"
#include "client/projects/UnitQVItem.h"

// Declared ahead because TQVLiveEventBidValue and TQVLiveEventLot name these lists in their
// signatures, while the list macro further down can define them only after the item classes.
class TQVLiveEventBidList;
class TQVLiveEventBidValueList;

// This and the next three classes add no behaviour to the enumeration property. Being separate
// types, they keep a bid direction from being passed where, say, a lot type is expected, and they
// tell GetProperty which kind to hand out.
class TQVBidDirectionProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
};
class TQVLiveEventLotTypeProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
};
class TQVLiveEventBidWindowTypeProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
};
class TQVDutchLiveEventWindowCloseTypeProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
};
// A set of flags, not a single choice: test it bit by bit, since comparing the whole value with
// one flag fails as soon as a second bit is set.
class TQVLiveEventExclusionState : public TQVBitwiseProperty {
public:
  using TQVBitwiseProperty::TQVBitwiseProperty;
};

// The number pattern of an amount shown with n significant digits: ",#0", ",#0.0", ",#0.00##"...
std::string BuildAmountFormat(int significantDigits);

// Records that carry the live event's "liveeventid": a new one appended under a live event
// takes the event's identifier.
class TQVLiveEventRecord : public TQVDataObject {
  QV_DATA_OBJECT(TQVLiveEventRecord, TQVDataObject)
public:
  // No fallback is given, so a record that was not appended under a live event has to have this
  // set by hand.
  TQVForeignIDProperty& GetLiveEventID() { return GetPropertyNoDefault<TQVForeignIDProperty>("liveeventid"); }
  // Falls back to false, so a record without the element counts as live.
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }

protected:
  // A subclass that overrides this has to call it as well, or its new records miss the event's
  // identifier.
  void InitNewChild(TQVDataObject& parent) override;
};

// ---- Dutch helpers ---------------------------------------------------------------------------------

// The abstract bases: no element name, so they cannot be made. A helper never counts as new.
class TQVLiveEventHelper : public TQVDataObject {
  // The lot and window bases below repeat this class instead of sharing it, so that each factory
  // returns its own kind and a lot helper cannot end up in a window.
  QV_DATA_OBJECT(TQVLiveEventHelper, TQVDataObject)
public:
  // Null means there is no identifier at all, so generic code that goes through GetIDProperty must
  // test the pointer before using it.
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  bool IsNew() override { return false; }
};
class TQVLiveEventLotHelper : public TQVDataObject {
  QV_DATA_OBJECT(TQVLiveEventLotHelper, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  bool IsNew() override { return false; }
};
class TQVLiveEventBidWindowHelper : public TQVDataObject {
  QV_DATA_OBJECT(TQVLiveEventBidWindowHelper, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  bool IsNew() override { return false; }
};

class TQVDutchLiveEventHelper : public TQVLiveEventHelper {
  QV_DATA_OBJECT(TQVDutchLiveEventHelper, TQVLiveEventHelper)
public:
  // Has no fallback, unlike the other settings here: there is no start time that could stand in
  // for a missing one.
  TQVDateTimeProperty& GetAutomaticBidStartTime() {
    return GetPropertyNoDefault<TQVDateTimeProperty>("automaticbidstarttime");
  }
  TQVIntegerProperty& GetStartBidWindowIndex() { return GetProperty<TQVIntegerProperty>("startbidwindowindex", 1); }
  TQVIntegerProperty& GetStartInterval() { return GetProperty<TQVIntegerProperty>("startinterval", 1); }
  // The event-level buffer falls back to 30 seconds in the accessor itself. The bid window helper
  // has a property of the same name whose accessor gives no fallback, so the two are not
  // interchangeable when the element is absent.
  TQVIntegerProperty& GetPreBufferSeconds() { return GetProperty<TQVIntegerProperty>("prebufferseconds", 30); }
};

class TQVDutchLiveEventLotHelper : public TQVLiveEventLotHelper {
  QV_DATA_OBJECT(TQVDutchLiveEventLotHelper, TQVLiveEventLotHelper)
public:
  TQVFloatProperty& GetMinPrice() { return GetProperty<TQVFloatProperty>("minprice", 0.0); }
  TQVFloatProperty& GetMaxPrice() { return GetProperty<TQVFloatProperty>("maxprice", 0.0); }
  // Falls back to 1.0 while the other prices fall back to 0.0, so a missing interval does not turn
  // into a price step of zero.
  TQVFloatProperty& GetPriceInterval() { return GetProperty<TQVFloatProperty>("priceinterval", 1.0); }
  TQVFloatProperty& GetPriceGap() { return GetProperty<TQVFloatProperty>("pricegap", 0.0); }
};

class TQVDutchLiveEventBidWindowHelper : public TQVLiveEventBidWindowHelper {
  QV_DATA_OBJECT(TQVDutchLiveEventBidWindowHelper, TQVLiveEventBidWindowHelper)
public:
  // The fallback of 180 seconds is three minutes.
  TQVIntegerProperty& GetTimeIntervalSeconds() { return GetProperty<TQVIntegerProperty>("timeintervalseconds", 180); }
  // The engine load reads 30 when absent.
  TQVIntegerProperty& GetPreBufferSeconds() { return GetPropertyNoDefault<TQVIntegerProperty>("prebufferseconds"); }
  TQVDutchLiveEventWindowCloseTypeProperty& GetCloseTypeID() {
    return GetProperty<TQVDutchLiveEventWindowCloseTypeProperty>("closetypeid", 0);
  }
};

// The factories below only take references to these classes, so the declarations are enough here
// and the full classes can follow later.
class TQVLiveEvent;
class TQVLiveEventLot;
class TQVLiveEventBidWindow;

// Each factory reads its parent's current type; other types pick the abstract base, which
// raises EAbstractError.
struct TQVLiveEventHelperFactory {
  // The caller owns the result. The choice is made once, at the call: a helper already made keeps
  // its class when the parent's type is changed afterwards.
  static std::unique_ptr<TQVLiveEventHelper> CreateHelper(TQVLiveEvent& liveEvent);
};
struct TQVLiveEventLotHelperFactory {
  static std::unique_ptr<TQVLiveEventLotHelper> CreateHelper(TQVLiveEventLot& lot);
};
struct TQVLiveEventBidWindowHelperFactory {
  static std::unique_ptr<TQVLiveEventBidWindowHelper> CreateHelper(TQVLiveEventBidWindow& window);
};

// ---- Records ---------------------------------------------------------------------------------------

class TQVLiveEventUnit : public TQVLiveEventRecord {
  QV_DATA_OBJECT(TQVLiveEventUnit, TQVLiveEventRecord)
public:
  // Hands out the same property as the typed accessor, so an identifier set through either one is
  // seen through both. The records below that have an identifier follow the same pattern.
  TQVIDProperty* GetIDProperty() override { return &GetLiveEventUnitID(); }
  TQVIDProperty& GetLiveEventUnitID() { return GetPropertyNoDefault<TQVIDProperty>("liveeventunitid"); }
  TQVStringProperty& GetPrefix() { return GetPropertyNoDefault<TQVStringProperty>("prefix"); }
  TQVStringProperty& GetSuffix() { return GetPropertyNoDefault<TQVStringProperty>("suffix"); }
};

// A unit for money amounts, with the same affixes as TQVLiveEventUnit plus a currency. With prefix
// "$", suffix "/t" and one digit, FormatAmount turns 1234.5 into "$1,234.5/t" where the user's
// format groups thousands by comma and uses a decimal point.
class TQVLiveEventBidValueUnit : public TQVLiveEventRecord {
  QV_DATA_OBJECT(TQVLiveEventBidValueUnit, TQVLiveEventRecord)
public:
  TQVIDProperty* GetIDProperty() override { return &GetLiveEventBidValueUnitID(); }
  TQVIDProperty& GetLiveEventBidValueUnitID() { return GetPropertyNoDefault<TQVIDProperty>("liveeventbidvalueunitid"); }
  TQVStringProperty& GetPrefix() { return GetPropertyNoDefault<TQVStringProperty>("prefix"); }
  TQVStringProperty& GetSuffix() { return GetPropertyNoDefault<TQVStringProperty>("suffix"); }
  TQVIntegerProperty& GetCurrencyID() { return GetProperty<TQVIntegerProperty>("currencyid", 0); }
  // prefix + amount in the user's number format + suffix.
  std::string FormatAmount(int significantDigits, double amount);
};

// An attendee has two keys: its own identifier, which bids, exclusions and overrides refer to, and
// the identifier of the user behind it. Passing one where the other is expected compiles, as both
// are texts, but finds nothing.
class TQVLiveEventAttendee : public TQVLiveEventRecord {
  QV_DATA_OBJECT(TQVLiveEventAttendee, TQVLiveEventRecord)
public:
  TQVIDProperty* GetIDProperty() override { return &GetLiveEventAttendeeID(); }
  TQVIDProperty& GetLiveEventAttendeeID() { return GetPropertyNoDefault<TQVIDProperty>("liveeventattendeeid"); }
  TQVForeignIDProperty& GetUserID() { return GetPropertyNoDefault<TQVForeignIDProperty>("userid"); }
  TQVIntegerProperty& GetBidderID() { return GetProperty<TQVIntegerProperty>("bidderid", 0); }
  // Falls back to false, so an attendee without the element counts as not enabled.
  TQVBooleanProperty& GetIsEnabled() { return GetProperty<TQVBooleanProperty>("isenabled", false); }
  TQVStringProperty& GetCompanyName() { return GetPropertyNoDefault<TQVStringProperty>("companyname"); }
  TQVStringProperty& GetFirstName() { return GetPropertyNoDefault<TQVStringProperty>("firstname"); }
  TQVStringProperty& GetLastName() { return GetPropertyNoDefault<TQVStringProperty>("lastname"); }
  // The attendee's effective permissions (role with override) grant the access bit; false
  // without permission data.
  bool HasPermission(int permission);
};

class TQVLiveEventBidValue : public TQVLiveEventRecord {
  QV_DATA_OBJECT(TQVLiveEventBidValue, TQVLiveEventRecord)
public:
  TQVIDProperty* GetIDProperty() override { return &GetLiveEventBidValueID(); }
  // The base class knows nothing of FItem, so the cached item has to be dealt with in this
  // override. A further cached member would need the same.
  void ClearCache() override;

  TQVIDProperty& GetLiveEventBidValueID() { return GetPropertyNoDefault<TQVIDProperty>("liveeventbidvalueid"); }
  TQVIntegerProperty& GetBidValueIndex() { return GetPropertyNoDefault<TQVIntegerProperty>("bidvalueindex"); }
  TQVStringProperty& GetDisplayName() { return GetPropertyNoDefault<TQVStringProperty>("displayname"); }
  // The name by which a lot's formula refers to this value, written there between percent signs.
  // Renaming it without changing the formulas breaks that tie.
  TQVStringProperty& GetFieldName() { return GetPropertyNoDefault<TQVStringProperty>("fieldname"); }
  // This and the quantity per bid value both fall back to 1.0, the neutral factor: an amount of 50
  // scaled by a missing quantity stays 50 instead of becoming 0.
  TQVFloatProperty& GetQuantity() { return GetProperty<TQVFloatProperty>("quantity", 1.0); }
  TQVForeignIDProperty& GetLiveEventUnitID() { return GetPropertyNoDefault<TQVForeignIDProperty>("liveeventunitid"); }
  TQVFloatProperty& GetQuantityPerBidValue() { return GetProperty<TQVFloatProperty>("quantityperbidvalue", 1.0); }
  TQVForeignIDProperty& GetLiveEventBidValueUnitID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("liveeventbidvalueunitid");
  }
  TQVBidDirectionProperty& GetBidDirectionID() { return GetProperty<TQVBidDirectionProperty>("biddirectionid", 0); }
  TQVFloatProperty& GetOriginalValue() { return GetProperty<TQVFloatProperty>("originalvalue", 0.0); }
  // The limits and the default value have no fallback, unlike the original value above. A missing
  // limit is therefore not the same as a limit of 0, and callers have to tell the two apart.
  TQVFloatProperty& GetMinValue() { return GetPropertyNoDefault<TQVFloatProperty>("minvalue"); }
  TQVFloatProperty& GetMaxValue() { return GetPropertyNoDefault<TQVFloatProperty>("maxvalue"); }
  TQVFloatProperty& GetDefaultValue() { return GetPropertyNoDefault<TQVFloatProperty>("defaultvalue"); }
  TQVIntegerProperty& GetSignificantDigits() { return GetProperty<TQVIntegerProperty>("significantdigits", 0); }
  // Viewing and modifying are separate flags and both fall back to false, so bidders get neither
  // right unless the document grants it.
  TQVBooleanProperty& GetBiddersCanView() { return GetProperty<TQVBooleanProperty>("bidderscanview", false); }
  TQVBooleanProperty& GetBiddersCanModify() { return GetProperty<TQVBooleanProperty>("bidderscanmodify", false); }
  TQVForeignIDProperty& GetInternalItemID() { return GetPropertyNoDefault<TQVForeignIDProperty>("internalitemid"); }
  TQVBooleanProperty& GetAlwaysUseNewestBid() { return GetProperty<TQVBooleanProperty>("alwaysusenewestbid", false); }

  // The project item behind the value (qn:item, created when missing).
  TQVItem& GetItem();
  // A new list, the caller's, of the event's bids on this value.
  std::unique_ptr<TQVLiveEventBidList> GetBids();

private:
  // Owned here, so the item dies with the bid value; do not keep a reference to it beyond that or
  // across ClearCache.
  std::unique_ptr<TQVItem> FItem;
};

// A lot does not store which bid values it depends on. That follows from its formula: with
// "%Price% * %Tons%" the names Price and Tons are in use, while "price" differs in case and "Pri"
// lacks its closing percent sign, so neither matches.
class TQVLiveEventLot : public TQVLiveEventRecord {
  QV_DATA_OBJECT(TQVLiveEventLot, TQVLiveEventRecord)
public:
  TQVIDProperty* GetIDProperty() override { return &GetLiveEventLotID(); }
  void ClearCache() override;
  // Own element modified, else the helper's (Dutch lots only).
  bool IsModified() const override;

  TQVIDProperty& GetLiveEventLotID() { return GetPropertyNoDefault<TQVIDProperty>("liveeventlotid"); }
  TQVIntegerProperty& GetLotIndex() { return GetPropertyNoDefault<TQVIntegerProperty>("lotindex"); }
  // Decides which helper the factory makes, so set it before the first call of GetHelper.
  TQVLiveEventLotTypeProperty& GetLiveEventLotTypeID() {
    return GetProperty<TQVLiveEventLotTypeProperty>("liveeventlottypeid", 0);
  }
  TQVStringProperty& GetDisplayName() { return GetPropertyNoDefault<TQVStringProperty>("displayname"); }
  TQVStringProperty& GetFieldName() { return GetPropertyNoDefault<TQVStringProperty>("fieldname"); }
  TQVStringProperty& GetFormula() { return GetPropertyNoDefault<TQVStringProperty>("formula"); }
  TQVForeignIDProperty& GetLiveEventBidValueUnitID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("liveeventbidvalueunitid");
  }
  TQVForeignIDProperty& GetTransparentBidValueID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("transparentbidvalueid");
  }
  TQVBidDirectionProperty& GetBidDirectionID() { return GetProperty<TQVBidDirectionProperty>("biddirectionid", 0); }
  TQVIntegerProperty& GetSignificantDigits() { return GetProperty<TQVIntegerProperty>("significantdigits", 0); }
  TQVForeignIDProperty& GetInternalLotID() { return GetPropertyNoDefault<TQVForeignIDProperty>("internallotid"); }

  // Returned as the base type, so the Dutch prices are reached by a cast to
  // TQVDutchLiveEventLotHelper. Check the lot type first, because other types have no concrete
  // helper.
  TQVLiveEventLotHelper& GetHelper();
  // The formula holds "%" + name + "%" (letter case counts).
  bool UsesFieldName(std::string_view name);
  bool UsesBidValue(TQVLiveEventBidValue* bidValue);
  // The pointers are borrowed: the objects still belong to the list passed in, and the vector must
  // not outlive them.
  std::vector<TQVLiveEventBidValue*> GetBidValuesFrom(TQVLiveEventBidValueList& bidValues);

private:
  std::unique_ptr<TQVLiveEventLotHelper> FHelper;
};

// Joins one window to one lot by their two identifiers. It has no identifier of its own, so the
// pair is what tells links apart. It does not derive from TQVLiveEventRecord, therefore carries no
// "liveeventid" and declares its deletion flag itself.
class TQVLiveEventBidWindowLot : public TQVDataObject {
  QV_DATA_OBJECT(TQVLiveEventBidWindowLot, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVForeignIDProperty& GetLiveEventBidWindowID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("liveeventbidwindowid");
  }
  TQVForeignIDProperty& GetLiveEventLotID() { return GetPropertyNoDefault<TQVForeignIDProperty>("liveeventlotid"); }
  // A saved link that was deleted stays in the list with this flag set, so code that walks the
  // links has to look at the flag and not just at the link's presence.
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
};

// The counterpart of the lot link for bid values: same shape, same deletion flag, and again the
// two foreign identifiers serve as the key.
class TQVLiveEventBidWindowBidValue : public TQVDataObject {
  QV_DATA_OBJECT(TQVLiveEventBidWindowBidValue, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVForeignIDProperty& GetLiveEventBidWindowID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("liveeventbidwindowid");
  }
  TQVForeignIDProperty& GetLiveEventBidValueID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("liveeventbidvalueid");
  }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
};

class TQVLiveEventBidWindowLotList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVLiveEventBidWindowLotList, TQVDataObjectList)
public:
  // Narrows the return type of the base's method, so callers that hold the typed list need no
  // cast. The other lists do the same.
  TQVLiveEventBidWindowLot& GetItem(int index) override { return ItemAs<TQVLiveEventBidWindowLot>(index); }
  // Searches by the lot's identifier alone. That is enough within the links of a single window,
  // but would be ambiguous in a list that mixed several windows.
  TQVLiveEventBidWindowLot* FindByLotID(std::string_view lotId);
};

class TQVLiveEventBidWindowBidValueList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVLiveEventBidWindowBidValueList, TQVDataObjectList)
public:
  TQVLiveEventBidWindowBidValue& GetItem(int index) override { return ItemAs<TQVLiveEventBidWindowBidValue>(index); }
  TQVLiveEventBidWindowBidValue* FindByBidValueID(std::string_view bidValueId);
};

// Holds links to lots and bid values, not the objects themselves. The same lot can thus be linked
// from more than one window, and taking it out of a window concerns the link and leaves the lot in
// the event.
class TQVLiveEventBidWindow : public TQVLiveEventRecord {
  QV_DATA_OBJECT(TQVLiveEventBidWindow, TQVLiveEventRecord)
public:
  TQVIDProperty* GetIDProperty() override { return &GetLiveEventBidWindowID(); }
  void ClearCache() override;
  // Changes can sit in the helper or in the links, which are separate objects, so the window's own
  // element does not tell the whole story.
  bool IsModified() const override;

  TQVIDProperty& GetLiveEventBidWindowID() { return GetPropertyNoDefault<TQVIDProperty>("liveeventbidwindowid"); }
  // Decides which helper the factory makes, as the lot type does for lots.
  TQVLiveEventBidWindowTypeProperty& GetLiveEventBidWindowTypeID() {
    return GetProperty<TQVLiveEventBidWindowTypeProperty>("liveeventbidwindowtypeid", 0);
  }
  TQVIntegerProperty& GetBidWindowIndex() { return GetPropertyNoDefault<TQVIntegerProperty>("bidwindowindex"); }
  TQVIntegerProperty& GetPendingSeconds() { return GetProperty<TQVIntegerProperty>("pendingseconds", 0); }
  TQVForeignIDProperty& GetInternalLotGroupID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("internallotgroupid");
  }
  // A floating-point number, unlike the pending seconds: a pause of 12.5 seconds keeps its
  // fraction here, so do not pass it through an integer.
  TQVFloatProperty& GetSecondsPaused() { return GetProperty<TQVFloatProperty>("secondspaused", 0.0); }

  TQVLiveEventBidWindowHelper& GetHelper();
  TQVLiveEventBidWindowLotList& GetLotLinks();
  TQVLiveEventBidWindowBidValueList& GetBidValueLinks();
  // Gives the link record, not the lot, which is what a caller needs to reach the deletion flag.
  TQVLiveEventBidWindowLot* FindLotLink(TQVLiveEventLot* lot);
  TQVLiveEventBidWindowBidValue* FindBidValueLink(TQVLiveEventBidValue* bidValue);
  bool ContainsLot(TQVLiveEventLot* lot);
  bool ContainsBidValue(TQVLiveEventBidValue* bidValue);
  void AddLot(TQVLiveEventLot* lot);
  void AddBidValue(TQVLiveEventBidValue* bidValue);
  void RemoveLot(TQVLiveEventLot* lot);
  void RemoveBidValue(TQVLiveEventBidValue* bidValue);

private:
  // The three children belong to the window and are destroyed with it. References obtained through
  // GetHelper, GetLotLinks or GetBidValueLinks must not be kept longer than that or across
  // ClearCache.
  std::unique_ptr<TQVLiveEventBidWindowHelper> FHelper;
  std::unique_ptr<TQVLiveEventBidWindowLotList> FLotLinks;
  std::unique_ptr<TQVLiveEventBidWindowBidValueList> FBidValueLinks;
};

// Derives straight from TQVDataObject, so a bid has no "liveeventid"; it is tied to the event
// through its attendee and bid value.
class TQVLiveEventBid : public TQVDataObject {
  QV_DATA_OBJECT(TQVLiveEventBid, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetLiveEventBidID(); }
  TQVIDProperty& GetLiveEventBidID() { return GetPropertyNoDefault<TQVIDProperty>("liveeventbidid"); }
  TQVForeignIDProperty& GetLiveEventAttendeeID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("liveeventattendeeid");
  }
  TQVForeignIDProperty& GetLiveEventBidValueID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("liveeventbidvalueid");
  }
  // A missing amount reads as 0.0 and so looks the same as a bid of zero.
  TQVFloatProperty& GetAmount() { return GetProperty<TQVFloatProperty>("amount", 0.0); }
  // The bid has its own unit identifiers beside those of its bid value, so the two can differ; for
  // a given bid, read them here.
  TQVForeignIDProperty& GetLiveEventUnitID() { return GetPropertyNoDefault<TQVForeignIDProperty>("liveeventunitid"); }
  TQVForeignIDProperty& GetLiveEventBidValueUnitID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("liveeventbidvalueunitid");
  }
  TQVDateTimeProperty& GetBidDateTime() { return GetPropertyNoDefault<TQVDateTimeProperty>("biddatetime"); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }

protected:
  // Under a bid value or an attendee the bid takes its key.
  void InitNewChild(TQVDataObject& parent) override;
};

// Typed lists with a linear finder by identifier (exact text; nullptr for none or empty text).
#define QV_LIVE_EVENT_LIST(ListClass, ItemClass)                                  \
  class ListClass : public TQVDataObjectList {                                    \
    QV_DATA_OBJECT_LIST(ListClass, TQVDataObjectList)                             \
  public:                                                                         \
    ItemClass& GetItem(int index) override { return ItemAs<ItemClass>(index); }   \
    ItemClass* FindByID(std::string_view id);                                     \
  };

// The macro ends each class with its own semicolon, so none follows these lines. It only declares
// FindByID: a list added here also needs a definition of that finder. From here on the bid list is
// a complete type, as the unique_ptr returned by GetBids needs for its deletion.
QV_LIVE_EVENT_LIST(TQVLiveEventUnitList, TQVLiveEventUnit)
QV_LIVE_EVENT_LIST(TQVLiveEventBidValueUnitList, TQVLiveEventBidValueUnit)
QV_LIVE_EVENT_LIST(TQVLiveEventBidValueList, TQVLiveEventBidValue)
QV_LIVE_EVENT_LIST(TQVLiveEventLotList, TQVLiveEventLot)
QV_LIVE_EVENT_LIST(TQVLiveEventBidWindowList, TQVLiveEventBidWindow)
QV_LIVE_EVENT_LIST(TQVLiveEventBidList, TQVLiveEventBid)

class TQVLiveEventAttendeeList : public TQVDataObjectList {
  // Written out instead of using the macro, which closes the class and leaves no room for the
  // second finder.
  QV_DATA_OBJECT_LIST(TQVLiveEventAttendeeList, TQVDataObjectList)
public:
  TQVLiveEventAttendee& GetItem(int index) override { return ItemAs<TQVLiveEventAttendee>(index); }
  TQVLiveEventAttendee* FindByID(std::string_view id);
  // Leads from a user to the attendee. Use the attendee's own identifier from there on to match
  // bids or exclusions.
  TQVLiveEventAttendee* FindByUserID(std::string_view userId);
};

// ---- Auxiliary records -----------------------------------------------------------------------------

class TQVLiveEventInstantMessage : public TQVDataObject {
  QV_DATA_OBJECT(TQVLiveEventInstantMessage, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetLiveEventInstantMessageID(); }
  TQVIDProperty& GetLiveEventInstantMessageID() {
    return GetPropertyNoDefault<TQVIDProperty>("liveeventinstantmessageid");
  }
  // Instant messages name both sides by user identifier, whereas TQVLiveEventMessage names an
  // attendee. Look these up with FindByUserID and those with FindByID.
  TQVForeignIDProperty& GetFromUserID() { return GetPropertyNoDefault<TQVForeignIDProperty>("fromuserid"); }
  TQVForeignIDProperty& GetToUserID() { return GetPropertyNoDefault<TQVForeignIDProperty>("touserid"); }
  TQVDateTimeProperty& GetMessageTime() { return GetPropertyNoDefault<TQVDateTimeProperty>("messagetime"); }
  TQVStringProperty& GetMessageText() { return GetPropertyNoDefault<TQVStringProperty>("messagetext"); }
  TQVIntegerProperty& GetInstantMessageRevision() {
    return GetProperty<TQVIntegerProperty>("instantmessagerevision", 0);
  }
};

class TQVLiveEventInstantMessageList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVLiveEventInstantMessageList, TQVDataObjectList)
public:
  TQVLiveEventInstantMessage& GetItem(int index) override { return ItemAs<TQVLiveEventInstantMessage>(index); }
};

// The element around the list: the messages are reached through GetList, which gives the items
// their typed list.
class TQVLiveEventInstantMessages : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVLiveEventInstantMessages, TQVDataObjectListParent)
public:
  TQVLiveEventInstantMessageList& GetList() { return GetItemsAs<TQVLiveEventInstantMessageList>(); }
};

class TQVLiveEventMessage : public TQVDataObject {
  QV_DATA_OBJECT(TQVLiveEventMessage, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetMessageID(); }
  TQVIDProperty& GetMessageID() { return GetPropertyNoDefault<TQVIDProperty>("messageid"); }
  // The property is called "eventattendeeid" here, without the "live" that the other records have.
  // Aligning the name with them would miss the element.
  TQVForeignIDProperty& GetEventAttendeeID() { return GetPropertyNoDefault<TQVForeignIDProperty>("eventattendeeid"); }
  // Named "messagedatetime", while the instant message uses "messagetime"; the two are not
  // interchangeable.
  TQVDateTimeProperty& GetMessageDateTime() { return GetPropertyNoDefault<TQVDateTimeProperty>("messagedatetime"); }
  TQVStringProperty& GetMessageText() { return GetPropertyNoDefault<TQVStringProperty>("messagetext"); }
};

class TQVLiveEventMessageList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVLiveEventMessageList, TQVDataObjectList)
public:
  TQVLiveEventMessage& GetItem(int index) override { return ItemAs<TQVLiveEventMessage>(index); }
};

class TQVLiveEventMessages : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVLiveEventMessages, TQVDataObjectListParent)
public:
  TQVLiveEventMessageList& GetList() { return GetItemsAs<TQVLiveEventMessageList>(); }
};

// Relates one lot to one attendee and has no identifier, so the pair serves as the key.
class TQVLiveEventLotExclusion : public TQVDataObject {
  QV_DATA_OBJECT(TQVLiveEventLotExclusion, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVForeignIDProperty& GetLiveEventLotID() { return GetPropertyNoDefault<TQVForeignIDProperty>("liveeventlotid"); }
  TQVForeignIDProperty& GetLiveEventAttendeeID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("liveeventattendeeid");
  }
  // Falls back to 0, no bits set, which means not excluded. IsExcluded looks at value 2 only:
  // states 2 and 3 exclude (3 & 2 is 2), while 1 and 4 do not. Since the first record of a pair
  // decides, a second one for the same lot and attendee has no effect.
  TQVLiveEventExclusionState& GetExclusionState() { return GetProperty<TQVLiveEventExclusionState>("exclusionstate", 0); }
};

class TQVLiveEventLotExclusionList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVLiveEventLotExclusionList, TQVDataObjectList)
public:
  TQVLiveEventLotExclusion& GetItem(int index) override { return ItemAs<TQVLiveEventLotExclusion>(index); }
  // Bit 1 (value 2) of the first exclusion of that lot and attendee; false for empty texts.
  bool IsExcluded(std::string_view lotId, std::string_view attendeeId);
};

// Gives one attendee a formula and a unit of their own for one lot. Both have no fallback here, so
// a missing one is not replaced by the lot's value in these accessors.
class TQVLiveEventLotOverride : public TQVDataObject {
  QV_DATA_OBJECT(TQVLiveEventLotOverride, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVForeignIDProperty& GetLiveEventLotID() { return GetPropertyNoDefault<TQVForeignIDProperty>("liveeventlotid"); }
  TQVForeignIDProperty& GetLiveEventAttendeeID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("liveeventattendeeid");
  }
  TQVStringProperty& GetFormula() { return GetPropertyNoDefault<TQVStringProperty>("formula"); }
  // The name is the short "bidvalueunitid", not the "liveeventbidvalueunitid" used by lots and
  // bids.
  TQVForeignIDProperty& GetBidValueUnitID() { return GetPropertyNoDefault<TQVForeignIDProperty>("bidvalueunitid"); }
};

class TQVLiveEventLotOverrideList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVLiveEventLotOverrideList, TQVDataObjectList)
public:
  TQVLiveEventLotOverride& GetItem(int index) override { return ItemAs<TQVLiveEventLotOverride>(index); }
};

// Has neither an identifier nor typed accessors, so it is reached by its position in the list.
class TQVLiveEventHeartbeat : public TQVDataObject {
  QV_DATA_OBJECT(TQVLiveEventHeartbeat, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
};

class TQVLiveEventHeartbeatList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVLiveEventHeartbeatList, TQVDataObjectList)
public:
  TQVLiveEventHeartbeat& GetItem(int index) override { return ItemAs<TQVLiveEventHeartbeat>(index); }
  bool AnyModified();
};

class TQVLiveEventHeartbeats : public TQVDataObject {
  QV_DATA_OBJECT(TQVLiveEventHeartbeats, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void ClearCache() override;
  // The heartbeats live in an owned list, one level down, where a change does not show in this
  // element itself.
  bool IsModified() const override;
  TQVLiveEventHeartbeatList& GetHeartbeats();

private:
  std::unique_ptr<TQVLiveEventHeartbeatList> FHeartbeats;
};

// The outermost of three levels: the revision owns the heartbeats element, which owns the list of
// heartbeats. It is a live event record, so it also carries the event's identifier.
class TQVLiveEventRevision : public TQVLiveEventRecord {
  QV_DATA_OBJECT(TQVLiveEventRevision, TQVLiveEventRecord)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void ClearCache() override;
  // Has to take in the owned heartbeats element, or a change made two levels down would go
  // unnoticed at this level.
  bool IsModified() const override;
  TQVLiveEventHeartbeats& GetHeartbeats();

private:
  std::unique_ptr<TQVLiveEventHeartbeats> FHeartbeats;
};

// Loaded from service documents only.
class TQVLiveEventBidValueExclusion : public TQVDataObject {
  QV_DATA_OBJECT(TQVLiveEventBidValueExclusion, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
};

// One bid placed for an attendee; the service's answer is loaded into the same object.
class TQVLiveEventBidSubmission : public TQVDataObject {
  QV_DATA_OBJECT(TQVLiveEventBidSubmission, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  // The opposite of the helpers: a submission counts as new even after the service's answer has
  // been loaded into it, so this method cannot tell whether it has been sent.
  bool IsNew() override { return true; }
  TQVForeignIDProperty& GetLiveEventID() { return GetPropertyNoDefault<TQVForeignIDProperty>("liveeventid"); }
  TQVForeignIDProperty& GetLiveEventAttendeeID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("liveeventattendeeid");
  }
  TQVForeignIDProperty& GetLiveEventBidValueID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("liveeventbidvalueid");
  }
  // No fallback, unlike the amount of a stored bid: a submission whose amount was never set is not
  // turned into a bid of 0.
  TQVFloatProperty& GetBidAmount() { return GetPropertyNoDefault<TQVFloatProperty>("bidamount"); }
  // Part of the answer, as is the message text. There is no fallback, so read it only after the
  // answer has been loaded; before that, missing does not mean refused.
  TQVBooleanProperty& GetAccepted() { return GetPropertyNoDefault<TQVBooleanProperty>("accepted"); }
  TQVStringProperty& GetMessageText() { return GetPropertyNoDefault<TQVStringProperty>("messagetext"); }
};
