#pragma once
// What the item, lot and lot-group properties dialogs compute, without widgets: each works on
// private parsed copies, loads the values the controls show and writes the controls' values
// back into its element. Amounts shown in the lot's currency are stored in the project's.

#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* ItemPropertiesTextNamespace = "TFormItemProperties";
inline constexpr const char* LotPropertiesTextNamespace = "TFormLotProperties";
inline constexpr const char* LotGroupPropertiesTextNamespace = "TFormLotGroupProperties";

// A Finish refusal; Focus names the control that takes the focus (empty for none).
class EPropertiesFinishError : public EQuarnelError {
public:
  EPropertiesFinishError(std::string message, std::string focus)
      : EQuarnelError(std::move(message)), Focus(std::move(focus)) {}
  std::string Focus;
};

// A float attribute read with "." ; nothing when absent. Not a number reads as 0.
std::optional<Extended> ReadOptionalFloat(const TXMLNode& element, const char* attribute);
// Whether now lies in the window start..end, both ends included; all three are ISO UTC texts of
// one form. An empty one (no server time, no start or no end) makes no running window.
bool IsInTimeWindow(const std::string& now, const std::string& start, const std::string& end);
// A registry-form GUID ("{...}").
std::string NewRegistryGuid();

// ---- Item -----------------------------------------------------------------------------------------

// What the item dialog's controls show; amounts in the lot's currency.
struct TItemValues {
  std::string Name, PartNumber, Description;  // the description with line breaks
  std::optional<Extended> Weight, Volume, OriginalPrice, StartPrice, CeilingPrice, QualificationPrice;
  std::optional<Extended> PricedPer, Quantity;
  std::string PricedPerUnits;
};

class TItemProperties {
public:
  void SetItemXML(const std::string& xml);
  // Raises EConvertError when the project's eventtype is empty or not a number.
  void SetEventXML(const std::string& xml);
  void SetExchangeRate(Extended rate);
  // Loads the blank item when none is loaded yet.
  void EnsureItem();
  bool HasItem() const { return !FItem.IsEmpty(); }
  bool IsForward() const { return FForward; }
  Extended Rate() const { return FRate; }

  std::string CeilingCaption() const;
  std::string CeilingHint() const;
  TItemValues Values() const;
  // Raises EPropertiesFinishError for a start price beyond the ceiling (or below the floor) and
  // for a priced-per value of 0.
  void CheckFinish(const TItemValues& values) const;
  std::string GetItemXML(const TItemValues& values, bool changed);

private:
  TXMLNode FItem;
  bool FForward = false;
  Extended FRate = 1;
};

// ---- Lot ------------------------------------------------------------------------------------------

// True when every item of the lot has the first item's quantity text; at the first difference
// writes perunitpricing="0" on the lot and returns false.
bool ItemsHaveEqualQuantity(const TXMLNode& lot);

struct TLotValues {
  std::string Name;
  bool DoNotOpen = false;
  bool AllowFirstPlaceTies = false;
  bool BidDecrementPercent = false;
  bool BidderDecrementPercent = false;
  Extended BidDecrement = 0;  // shown: nominal in the lot's currency
  Extended BidderDecrement = 0;
  bool PerUnitPricing = false;
  std::vector<bool> MemberChecks;  // one per candidate
};

struct TLotCandidate {
  std::string Caption;
  std::string InternalLotID;
};

class TLotProperties {
public:
  // lotXml empty for a new lot; lotType 1 standard, 2 ItemBid, 3 Pakkor, 4 Lumora.
  void Load(const std::string& lotXml, const std::string& eventXml, int lotType);
  int LotType() const { return FLotType; }
  bool IsPackage() const { return FLotType == 3 || FLotType == 4; }
  std::string Caption() const;
  int HelpTopic() const;
  std::string StepWord() const;
  std::string DecrementsLabel() const;
  std::string BidDecrementLabel() const;
  std::string BidderDecrementLabel() const;
  bool PerUnitEnabled() const { return FPerUnitEnabled; }
  const std::vector<TLotCandidate>& Candidates() const { return FCandidates; }
  const TLotValues& Values() const { return FValues; }
  Extended Rate() const { return FRate; }

  void CheckFinish(const TLotValues& values) const;
  std::string GetLotXML(const TLotValues& values, bool changed);
  // The elements as they stand, for the advanced settings dialog, and the lot it edited.
  std::string LotElementXML() const { return FLot.Xml(); }
  std::string EventElementXML() const { return FEvent.Xml(); }
  void SetLotElementXML(const std::string& xml);

private:
  std::vector<TXMLNode> CandidateNodes() const;
  TXMLNode MemberOf(const TXMLNode& candidate) const;

  TXMLNode FLot;
  TXMLNode FEvent;
  int FLotType = 1;
  Extended FRate = 1;
  bool FForward = false;
  bool FPerUnitEnabled = false;
  TLotValues FValues;
  std::vector<TLotCandidate> FCandidates;
};

// ---- Lot group ------------------------------------------------------------------------------------

struct TLotGroupValues {
  std::string Name;
  TDateTime Start = 0;  // local
  TDateTime End = 0;
  bool Locked = false;
  int AutoExtendSeconds = 120;
  int SpotlightSeconds = 300;
  int PendingSeconds = 300;
  int AutoExtendType = 1;
};

class TLotGroupProperties {
public:
  // groupXml empty for a new group.
  void Load(const std::string& groupXml, const std::string& eventXml);
  // The proposed times (the group's own, after the last group's, or today 12:00-12:30); sets
  // the duration.
  void InitialiseTimes(TLotGroupValues& values);
  // The end for a moved start: the start plus the duration of the last initialisation.
  TDateTime EndForStart(TDateTime start) const { return start + FDuration; }
  int EventType() const { return FEventType; }
  bool IsLive() const { return FLive; }
  bool LockedVisible() const { return FEventType == 4 || FLive; }
  std::string LockedCaption() const;
  bool AutoExtendEnabled() const { return FEventType != 1 && FEventType != 3 && FEventType != 4; }
  // The changed flag at start: set for a new group and one without both times.
  bool ChangedAtStart() const { return FChangedAtStart; }
  const TLotGroupValues& Values() const { return FValues; }

  // The re-open question is due (sealed-bid project, bids published, the end after the server
  // time and no group re-opened yet).
  bool NeedsReopenQuestion(const TLotGroupValues& values) const;
  std::string ReopenQuestion() const;
  void SetReopened() { FReopened = true; }
  // Raises EPropertiesFinishError when the start is after the end.
  void CheckFinish(const TLotGroupValues& values) const;
  std::string GetLotGroupXML(const TLotGroupValues& values, bool changed);

private:
  TXMLNode FGroup;
  TXMLNode FEvent;
  bool FNew = true;
  int FEventType = 0;
  bool FLive = false;
  bool FChangedAtStart = true;
  bool FReopened = false;
  TDateTime FDuration = 0;
  TLotGroupValues FValues;
};
