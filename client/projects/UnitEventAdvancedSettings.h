#pragma once
// The less common settings of a project, or of one of its lots, as the advanced settings dialog
// edits them: read from the project element (and a lot element over it), written back by the
// carrying rules (a project change goes down to the lots and lot groups that held the old value;
// a lot keeps only what differs from its project), and the user's defaults request.

#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* SErrorPreliminaryBidTooLate =
    "_CErrorPreliminaryBidTooLate|The preliminary bid due date must occur at or before the start time of the event.";

enum TAdvancedSettingsMode { asmProject = 0, asmLot = 1 };

// Project types by eventtype.
inline constexpr int etReverseAuction = 0;
inline constexpr int etSealedReverse = 1;
inline constexpr int etForwardAuction = 2;
inline constexpr int etSealedForward = 3;
inline constexpr int etNoLiveEvent = 4;
inline constexpr int etDutchAuction = 9;

// Live time settings apply to the live project types only.
bool HasLiveTimeSettings(int eventType);

struct TAdvancedSettingValues {
  bool AllBids = false;  // autoextendtype 2
  int AutoExtendSeconds = 60;
  int SpotlightSeconds = 120;
  int PendingSeconds = 120;
  int RefreshEventSeconds = 1;
  int ContractLength = 12;
  int SignificantDigits = 2;
  double ExchangeRate = 1;
  std::string TSName, TSContact, AdminName, AdminContact;
  int DecisionPeriod = 30;
  int ShipmentDate = 60;
  std::string PaymentTerms, Destination;
  std::string TimeZoneID;  // empty: none chosen
  std::string CurrencyID;  // empty: none chosen
  int SafetyNetPercent = 20;
  bool SafetyNetOn = true;
  bool AcceptPreliminaryBids = false;
  // Local times.
  TDateTime PreliminaryBidDue = 0;
  bool ForumEndSet = false;
  TDateTime ForumEnd = 0;
  TDateTime Creation = 0, Publish = 0, Close = 0;
  bool HasPublish = false, HasClose = false;
};

// Which of the settings are written: the exchange rate and the safety net only while their
// editors are enabled, the forum end only while its "set" button is chosen, the preliminary due
// date only with Accept chosen and its pickers enabled, publish and close dates only while
// their pickers are enabled.
struct TAdvancedSettingsWriteState {
  bool ExchangeRateEnabled = false;
  bool SafetyNetEnabled = true;
  bool PreliminaryDueEnabled = false;
};

// A number as the service stores it: "." and no exponent, up to eight decimals.
std::string SettingNumberText(double value);

class TEventAdvancedSettings {
public:
  // Parses the project (and in lot mode the lot) element and loads the values: defaults, then
  // the project's settings, then the lot's. The dates come from the project element; now is the
  // local time used for dates the project does not carry.
  void Load(TAdvancedSettingsMode mode, const std::string& projectXml, const std::string& lotXml,
            const TXMLNode& localeDefinitions, TDateTime now);
  const TAdvancedSettingValues& Loaded() const { return FLoaded; }
  TAdvancedSettingsMode Mode() const { return FMode; }
  int EventType() const { return FEventType; }
  TXMLNode Project() const { return FProject; }
  TXMLNode Lot() const { return FLot; }
  std::string ProjectAttribute(const char* name) const;
  std::string LotAttribute(const char* name) const;

  // The zones' display texts and the currencies' names, sorted, from the locale definitions.
  const std::vector<std::string>& TimeZoneNames() const { return FTimeZoneNames; }
  const std::vector<std::string>& CurrencyNames() const { return FCurrencyNames; }
  std::string TimeZoneIDOfName(const std::string& display) const;
  std::string TimeZoneNameOfID(const std::string& id) const;
  std::string CurrencyIDOfName(const std::string& name) const;
  std::string CurrencyNameOfID(const std::string& id) const;

  // The preliminary due date refused by the earliest lot-group start (UTC ISO texts compared as
  // text); false when one of them is missing.
  bool PreliminaryDueTooLate(const TAdvancedSettingValues& values, const TAdvancedSettingsWriteState& state) const;
  // Writes every setting by the carrying rules, then (project mode) the historical dates.
  void Write(const TAdvancedSettingValues& values, const TAdvancedSettingsWriteState& state);
  // The user's defaults request for the values.
  std::string DefaultsXML(const TAdvancedSettingValues& values, const TAdvancedSettingsWriteState& state) const;

  std::string GetEventXML() const { return FProject.Xml(); }
  std::string GetLotXML() const { return FLot.IsEmpty() ? std::string() : FLot.Xml(); }

private:
  void LoadFrom(const TXMLNode& element, TAdvancedSettingValues& values) const;
  void LoadDates(TAdvancedSettingValues& values, TDateTime now) const;
  // The settings in writing order, as attribute and text.
  std::vector<std::pair<std::string, std::string>> SettingTexts(const TAdvancedSettingValues& values,
                                                                const TAdvancedSettingsWriteState& state,
                                                                bool defaults) const;
  void WriteSetting(const std::string& name, const std::string& value);
  void WriteHistoricalDate(const char* name, const std::string& value);

  TAdvancedSettingsMode FMode = asmProject;
  int FEventType = 0;
  TXMLNode FProject;
  TXMLNode FLot;
  TXMLNode FLocale;
  TAdvancedSettingValues FLoaded;
  std::vector<std::string> FTimeZoneNames;
  std::vector<std::string> FCurrencyNames;
};
