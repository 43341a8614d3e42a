#pragma once
// The live-event document (qn:liveevent2): the set-up and running state of one live or Dutch
// auction of a project. Lists and child objects are made on first use and live until
// ClearCache (which SetXML and Replace call). Lots, bid windows and bid values stay numbered
// 1..n among the live (not flagged) records.

#include <memory>
#include <vector>
#include <string>
#include <vector>

#include "client/liveauction/UnitQVLiveEventRecords.h"

inline constexpr int LiveEventTypeDutch = 2;
inline constexpr const char* SApplyWindowNotDutch =
    "_CErrorApplyWindowNotDutch|The bid window %s is not a Dutch bid window; only Dutch live events can be written "
    "into their project.";
inline constexpr const char* SApplyLotNotDutch =
    "_CErrorApplyLotNotDutch|The lot %s is not a Dutch lot; only Dutch live events can be written into their "
    "project.";

class TLiveEvent;

class TQVLiveEvent : public TQVDataObject {
  QV_DATA_OBJECT(TQVLiveEvent, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetLiveEventID(); }
  void ClearCache() override;

  TQVIDProperty& GetLiveEventID() { return GetPropertyNoDefault<TQVIDProperty>("liveeventid"); }
  TQVForeignIDProperty& GetSubdomainID() { return GetPropertyNoDefault<TQVForeignIDProperty>("subdomainid"); }
  TQVForeignIDProperty& GetInternalEventID() { return GetPropertyNoDefault<TQVForeignIDProperty>("internaleventid"); }
  TQVStringProperty& GetName() { return GetProperty<TQVStringProperty>("name", ""); }
  TQVEnumerationProperty& GetLiveEventTypeID() { return GetProperty<TQVEnumerationProperty>("liveeventtypeid", 0); }
  TQVBidDirectionProperty& GetBidDirectionID() { return GetProperty<TQVBidDirectionProperty>("biddirectionid", 0); }
  TQVDateTimeProperty& GetStartTime() { return GetPropertyNoDefault<TQVDateTimeProperty>("starttime"); }
  TQVBooleanProperty& GetInstantMessengerEnabled() {
    return GetProperty<TQVBooleanProperty>("instantmessengerenabled", false);
  }
  TQVDateTimeProperty& GetPauseDateTime() { return GetPropertyNoDefault<TQVDateTimeProperty>("pausedatetime"); }
  TQVForeignIDProperty& GetLiveEventBidValueUnitID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("liveeventbidvalueunitid");
  }
  TQVIntegerProperty& GetPendingSeconds() { return GetProperty<TQVIntegerProperty>("pendingseconds", 0); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }

  TQVLiveEventBidValueList& GetBidValues();
  TQVLiveEventLotList& GetLots();
  // The lots not flagged deleted, in lot-index order.
  std::vector<TQVLiveEventLot*> LiveLots();
  TQVLiveEventBidWindowList& GetBidWindows();
  TQVLiveEventAttendeeList& GetAttendees();
  TQVLiveEventBidValueUnitList& GetBidValueUnits();
  TQVLiveEventBidList& GetBids();
  TQVLiveEventUnitList& GetUnits();
  TQVLiveEventLotExclusionList& GetLotExclusions();
  TQVLiveEventLotOverrideList& GetLotOverrides();
  TQVLiveEventInstantMessages& GetInstantMessages();
  TQVLiveEventMessages& GetMessages();
  // Dutch events only; other types raise EAbstractError.
  TQVLiveEventHelper& GetHelper();

  TQVLiveEventBidValue& AddBidValue();
  TQVLiveEventLot& AddLot();
  TQVLiveEventBidWindow& AddBidWindow();
  TQVLiveEventBidValueUnit& AddBidValueUnit();
  TQVLiveEventUnit& AddUnit();

  // A deleted new bid value, lot or window is freed: drop the reference.
  void DeleteBidValue(TQVLiveEventBidValue* bidValue);
  void DeleteLot(TQVLiveEventLot* lot);
  void DeleteBidWindow(TQVLiveEventBidWindow* window);
  void DeleteBidValueUnit(TQVLiveEventBidValueUnit* unit);
  void DeleteBid(TQVLiveEventBid* bid);

  int GetMaxLotIndex();
  int GetMaxBidWindowIndex();
  int GetMaxBidValueIndex();
  void CloseLotIndexGap(int index);
  void CloseBidWindowIndexGap(int index);
  void CloseBidValueIndexGap(int index);

  std::string NextLotFieldName();
  std::string NextBidValueFieldName();

  std::vector<TQVLiveEventBidValue*> GetBidValuesOfLot(TQVLiveEventLot* lot);
  std::vector<TQVLiveEventLot*> GetLotsOfBidValue(TQVLiveEventBidValue* bidValue);
  std::vector<TQVLiveEventBidWindow*> GetBidWindowsOfLot(TQVLiveEventLot* lot);
  std::vector<TQVLiveEventLot*> GetLotsOfBidWindow(TQVLiveEventBidWindow* window);
  std::vector<TQVLiveEventLot*> GetLotsOfAttendee(TQVLiveEventAttendee* attendee);
  std::vector<TQVLiveEventLotOverride*> GetLotOverridesOfLot(TQVLiveEventLot* lot);

  TQVLiveEventBidValue* GetBidValueOfBid(TQVLiveEventBid* bid);
  TQVLiveEventBidValueUnit* GetBidValueUnitOfBid(TQVLiveEventBid* bid);
  TQVLiveEventAttendee* GetAttendeeOfBid(TQVLiveEventBid* bid);

  void AddLotBidValuesToBidWindow(TQVLiveEventBidWindow* window, TQVLiveEventLot* lot);
  void RemoveLotBidValuesFromBidWindow(TQVLiveEventBidWindow* window, TQVLiveEventLot* lot);

  // Removes "pausedatetime" and sets every window's "secondspaused" to 0.
  void ClearPause();

  // Writes the windows, lots and bid values into the project's qn:event element as its lot
  // groups, lots and items, with the windows' times from the auction engine; a deleted live
  // event instead moves its lot groups and Wexel data to the project's deletions. The keys made
  // for new records stay in the live event.
  void ApplyToEventXML(const TXMLNode& eventNode);

private:
  void RemoveDeletedParts(const TXMLNode& eventNode);
  void WriteLotGroups(const TXMLNode& eventNode, TLiveEvent& engineEvent);
  void WriteLot(const TXMLNode& eventNode, TQVLiveEventLot& lot, const TXMLNode& lotGroup);
  void WriteItem(const TXMLNode& eventNode, TQVLiveEventBidValue& bidValue, const TXMLNode& lotNode);
  std::string NextFieldName(const TQVDataObjectListClass& listClass, const char* pattern, const char* xpath);

  std::unique_ptr<TQVLiveEventBidValueList> FBidValues;
  std::unique_ptr<TQVLiveEventLotList> FLots;
  std::unique_ptr<TQVLiveEventBidWindowList> FBidWindows;
  std::unique_ptr<TQVLiveEventAttendeeList> FAttendees;
  std::unique_ptr<TQVLiveEventBidValueUnitList> FBidValueUnits;
  std::unique_ptr<TQVLiveEventBidList> FBids;
  std::unique_ptr<TQVLiveEventUnitList> FUnits;
  std::unique_ptr<TQVLiveEventLotExclusionList> FLotExclusions;
  std::unique_ptr<TQVLiveEventLotOverrideList> FLotOverrides;
  std::unique_ptr<TQVLiveEventInstantMessages> FInstantMessages;
  std::unique_ptr<TQVLiveEventMessages> FMessages;
  std::unique_ptr<TQVLiveEventHelper> FHelper;
};

// Registers the live event, its records, the auxiliary records and the Dutch helpers.
void RegisterLiveEventDataObjects();
