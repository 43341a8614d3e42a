#pragma once
// What the live-event properties dialog edits, written at once into the live event (the caller
// works on a copy): name, type and direction on the first page; on the times page the start,
// the lot buffer, the lot and interval the auction starts at and the automatic proxy bids, kept
// in the event's Dutch settings.

#include <string>
#include <vector>

#include "client/core/UnitQVMediator.h"
#include "client/liveauction/UnitQVLiveEvent.h"
#include "platform/rtl/SysUtils.h"

inline constexpr const char* SLiveEventName = "_CLiveEventName|Live Event";
inline constexpr const char* SEventNameField = "_CEventNameField|'Event Name' ";
inline constexpr const char* SErrorInitialSetup = "_CErrorInitialSetup|You must complete this initial setup";
inline constexpr const char* SErrorIntialSetup = "_CErrorIntialSetup|You must complete this initial setup";
inline constexpr const char* SErrorBlankFields = "_CErrorBlankFields|The following fields are required: (%s).";
inline constexpr const char* SStartTimeField = "_CStartTimeField|'Start Time' ";
inline constexpr const char* SLotBufferField = "_CLotBufferField|'Lot Buffer' ";
inline constexpr const char* SStartAtField = "_CStartAtField|'Start At'";
inline constexpr const char* SIntervalField = "_CIntervalField|'Interval'";
inline constexpr const char* SEnterDateProxyBids = "_CEnterDateProxyBids|Enter a start date for automatic proxy bids.";

class TMediatorQVLiveEventProperties : public TQVMediator {
public:
  explicit TMediatorQVLiveEventProperties(TQVLiveEvent& liveEvent) : FLiveEvent(liveEvent) {}
  std::string_view ClassName() const override { return "TMediatorQVLiveEventProperties"; }
  std::string Text(const std::string& literal) const;

  // An empty name becomes the translated default, an absent type the Dutch auction.
  void ApplyDefaults();
  std::string GetName() const;
  void SetName(const std::string& value);
  int GetType() const;
  void SetType(int value);
  int GetDirection() const;
  // A new direction resets the pause and goes into every lot and bid value.
  void SetDirection(int value);
  bool IsNew() const;
  bool Validate(std::string& message) const;

private:
  TQVLiveEvent& FLiveEvent;
};

class TMediatorQVDutchLiveEventProperties : public TQVMediator {
public:
  explicit TMediatorQVDutchLiveEventProperties(TQVLiveEvent& liveEvent) : FLiveEvent(liveEvent) {}
  std::string_view ClassName() const override { return "TMediatorQVDutchLiveEventProperties"; }
  std::string Text(const std::string& literal) const;

  bool HasStartTime() const;
  // Local times.
  TDateTime GetStartTime() const;
  void SetStartTime(TDateTime local);
  int GetLotBufferMinutes() const;
  int GetLotBufferSeconds() const;
  void SetLotBufferMinutes(double minutes);
  void SetLotBufferSeconds(double seconds);
  int GetStartLotIndex() const;
  void SetStartLotIndex(int value);
  int GetStartInterval() const;
  void SetStartInterval(int value);
  bool HasAutomaticBidsStart() const;
  TDateTime GetAutomaticBidsStart() const;
  void SetAutomaticBidsStart(TDateTime local);
  void ClearAutomaticBidsStart();
  // Stored, with a start time that now has passed.
  bool IsLocked() const;

  // The live lots in lot-index order: list position + 1 is the start lot index.
  int GetLotCount() const;
  std::vector<std::string> GetLotNames() const;
  int EstimateIntervalCount(int lotPosition) const;

  // The field rules, then the proxy-bid date when accepting without one chosen.
  bool Validate(std::string& message, bool acceptingAutomaticBids, bool automaticBidsStartChosen) const;

private:
  TQVDutchLiveEventHelper& Helper() const;
  void StoreLotBuffer(int seconds);
  std::vector<TQVLiveEventLot*> LiveLots() const;

  TQVLiveEvent& FLiveEvent;
};
