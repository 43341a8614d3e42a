#pragma once
// The auction engine: an in-memory model of one live event, filled by the loaders and asked what
// lots are worth, how bidders rank and whether a bid may be submitted. It holds no XML.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/liveauction/LiveEventNumbers.h"
#include "client/liveauction/ObjectIndexList.h"
#include "platform/rtl/SysUtils.h"

class TLiveEvent;
class TLiveEventBids;
class TLiveEventInstantMessenger;
class TLiveEventMessenger;
class TLiveEventProposedBid;

// Engine errors are literals; what is raised is the text after the first "|".
inline constexpr const char* SNoDefaultValue =
    "_CNoDefaultValue|This bid value has no default value.  Please check for a default value using "
    "HasDefaultValue().";
inline constexpr const char* SNoOriginalValue =
    "_CNoOriginalValue|This bid value has no original value.  Please check for a original value using "
    "HasOriginalValue().";
inline constexpr const char* SEventNotPaused = "_CEventNotPaused|The event is currently not paused";
inline constexpr const char* SBidderDisabled =
    "_CBidderDisabled|The bid cannot be submitted because the bidder is disabled.";

class TLiveEventBidUnit : public TUnitOfMeasurement {
public:
  const std::string& GetId() const { return FId; }
  void SetId(std::string value) { FId = std::move(value); }

private:
  std::string FId;
};

class TLiveEventBidValueUnit : public TUnitOfMeasurement {
public:
  const std::string& GetId() const { return FId; }
  void SetId(std::string value) { FId = std::move(value); }

private:
  std::string FId;
};

// One input that bidders bid on; lot formulas use it as %FieldName%.
class TLiveEventBidValue : public TLiveEventObject {
public:
  TLiveEventBidValue() = default;

  const std::string& GetId() const { return FId; }
  void SetId(std::string value) { FId = std::move(value); }
  const std::string& GetDisplayName() const { return FDisplayName; }
  void SetDisplayName(std::string value) { FDisplayName = std::move(value); }
  const std::string& GetFieldName() const { return FFieldName; }
  void SetFieldName(std::string value) { FFieldName = std::move(value); }
  Extended GetQuantity() const { return FQuantity; }
  void SetQuantity(Extended value) { FQuantity = value; }
  TLiveEventBidUnit* GetBidUnit() const { return FBidUnit; }
  void SetBidUnit(TLiveEventBidUnit* value) { FBidUnit = value; }
  TLiveEventBidValueUnit* GetBidValueUnit() const { return FBidValueUnit; }
  void SetBidValueUnit(TLiveEventBidValueUnit* value) { FBidValueUnit = value; }
  Extended GetQuantityPerBidValue() const { return FQuantityPerBidValue; }
  void SetQuantityPerBidValue(Extended value) { FQuantityPerBidValue = value; }

  bool HasOriginalValue() const { return FHasOriginalValue; }
  void SetHasOriginalValue(bool value) { FHasOriginalValue = value; }
  // Raise when the flag is false.
  Extended GetOriginalValue() const;
  void SetOriginalValue(Extended value) { FOriginalValue = value; FHasOriginalValue = true; }
  bool HasMinValue() const { return FHasMinValue; }
  void SetHasMinValue(bool value) { FHasMinValue = value; }
  Extended GetMinValue() const { return FMinValue; }
  void SetMinValue(Extended value) { FMinValue = value; FHasMinValue = true; }
  bool HasMaxValue() const { return FHasMaxValue; }
  void SetHasMaxValue(bool value) { FHasMaxValue = value; }
  Extended GetMaxValue() const { return FMaxValue; }
  void SetMaxValue(Extended value) { FMaxValue = value; FHasMaxValue = true; }
  bool HasDefaultValue() const { return FHasDefaultValue; }
  void SetHasDefaultValue(bool value) { FHasDefaultValue = value; }
  Extended GetDefaultValue() const;
  void SetDefaultValue(Extended value) { FDefaultValue = value; FHasDefaultValue = true; }

  int GetSignificantDigits() const { return FSignificantDigits; }
  void SetSignificantDigits(int value) { FSignificantDigits = value; }
  bool GetBiddersCanView() const { return FBiddersCanView; }
  void SetBiddersCanView(bool value) { FBiddersCanView = value; }
  bool GetBiddersCanModify() const { return FBiddersCanModify; }
  void SetBiddersCanModify(bool value) { FBiddersCanModify = value; }
  bool GetAlwaysUseNewestBid() const { return FAlwaysUseNewestBid; }
  void SetAlwaysUseNewestBid(bool value) { FAlwaysUseNewestBid = value; }
  int GetBidValueIndex() const { return FBidValueIndex; }
  void SetBidValueIndex(int value) { FBidValueIndex = value; }

  // The bid's amount against the minimum and the maximum at significant digits.
  virtual bool ValidateBid(TLiveEventProposedBid& bid);

private:
  std::string FId;
  std::string FDisplayName;
  std::string FFieldName;
  Extended FQuantity = 0;
  TLiveEventBidUnit* FBidUnit = nullptr;
  TLiveEventBidValueUnit* FBidValueUnit = nullptr;
  Extended FQuantityPerBidValue = 0;
  bool FHasOriginalValue = false;
  Extended FOriginalValue = 0;
  bool FHasMinValue = false;
  Extended FMinValue = 0;
  bool FHasMaxValue = false;
  Extended FMaxValue = 0;
  bool FHasDefaultValue = false;
  Extended FDefaultValue = 0;
  int FSignificantDigits = 0;
  bool FBiddersCanView = true;
  bool FBiddersCanModify = true;
  bool FAlwaysUseNewestBid = false;
  int FBidValueIndex = 1;
};

class TLiveEventAttendee : public TLiveEventObject {
public:
  TLiveEventAttendee() = default;

  const std::string& GetId() const { return FId; }
  void SetId(std::string value) { FId = std::move(value); }
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool value) { FEnabled = value; }
  // The company name, " (", the first name, " ", the last name and ")".
  const std::string& GetDisplayName() const { return FDisplayName; }
  void SetDisplayName(std::string value) { FDisplayName = std::move(value); }

private:
  friend class TLiveEventBids;
  std::string FId;
  bool FEnabled = true;
  std::string FDisplayName;
  // The attendee's column in the bid store that last filed or read his bids: a question reads
  // every bidder's cells, and a look-up by address per bidder grew faster than the store. The
  // store trusts it only where its own column of that number is this attendee.
  mutable size_t FBidsColumn = SIZE_MAX;
};

// An attendee who may bid.
class TLiveEventBidder : public TLiveEventAttendee {
public:
  TLiveEventBidder() = default;

  int GetBidderNumber() const { return FBidderNumber; }
  const std::string& GetAlias() const { return FAlias; }
  // Sets the number and the alias made from it (1 A, 26 Z, 27 AA, ...).
  void SetBidderNumber(int value);
  // True when enabled; otherwise raises EBidSubmissionException.
  virtual bool CheckEnabled() const;

  static std::string AliasOf(int bidderNumber);

private:
  int FBidderNumber = 1;
  std::string FAlias;
};

// Every attendee keyed by Id, and the bidders among them, in the order of addition.
class TLiveEventAttendees : public TLiveEventObject {
public:
  TLiveEventAttendees();

  TLiveEventAttendee* Add(std::unique_ptr<TLiveEventAttendee> attendee);
  int Count() const { return FAll.Count(); }
  TLiveEventAttendee* GetAttendee(int index) const { return FAll.GetItem(index); }
  // Requires an existing Id (letter case ignored); any other is the list-index error.
  TLiveEventAttendee* FindByID(const std::string& id) const;
  TLiveEventBidder* GetBidder(int index) const;
  int BidderCount() const { return static_cast<int>(FBidders.size()); }
  void Clear();

private:
  TTypedIndexList<TLiveEventAttendee> FAll;
  std::vector<TLiveEventBidder*> FBidders;
};

// One lot: a formula over bid values and other lots.
class TLiveEventLot : public TLiveEventObject {
public:
  explicit TLiveEventLot(TLiveEvent& event) : FEvent(&event) {}

  TLiveEvent& GetEvent() const { return *FEvent; }
  const std::string& GetId() const { return FId; }
  void SetId(std::string value) { FId = std::move(value); }
  int GetLotIndex() const { return FLotIndex; }
  void SetLotIndex(int value) { FLotIndex = value; }
  const std::string& GetDisplayName() const { return FDisplayName; }
  void SetDisplayName(std::string value) { FDisplayName = std::move(value); }
  const std::string& GetFieldName() const { return FFieldName; }
  void SetFieldName(std::string value) { FFieldName = std::move(value); }
  const std::string& GetFormula() const { return FFormula; }
  void SetFormula(std::string value) { FFormula = std::move(value); }
  TLiveEventBidValueUnit* GetBidValueUnit() const { return FBidValueUnit; }
  void SetBidValueUnit(TLiveEventBidValueUnit* value) { FBidValueUnit = value; }
  TLiveEventBidValue* GetTransparentBidValue() const { return FTransparentBidValue; }
  void SetTransparentBidValue(TLiveEventBidValue* value) { FTransparentBidValue = value; }
  // 0 lower values are better, 1 higher values are better.
  uint8_t GetBidDirection() const { return FBidDirection; }
  void SetBidDirection(uint8_t value) { FBidDirection = value; }
  int GetSignificantDigits() const { return FSignificantDigits; }
  void SetSignificantDigits(int value) { FSignificantDigits = value; }

  virtual bool ReferencesBidValue(const TLiveEventBidValue& bidValue) const;
  // Always true for a plain lot.
  virtual bool ValidateBid(TLiveEventProposedBid& bid);

  // "%" + name + "%" occurs in Formula (letter case counts).
  bool ReferencesField(const std::string& name) const;
  bool ReferencesLot(const TLiveEventLot& lot) const;
  // The attendee's own formula when there is one, otherwise Formula.
  const std::string& FormulaFor(const TLiveEventAttendee* attendee) const;
  void SetFormulaOverride(const TLiveEventAttendee* attendee, std::string formula);

private:
  TLiveEvent* FEvent;
  std::string FId;
  int FLotIndex = 1;
  std::string FDisplayName;
  std::string FFieldName;
  std::string FFormula;
  TLiveEventBidValueUnit* FBidValueUnit = nullptr;
  TLiveEventBidValue* FTransparentBidValue = nullptr;
  uint8_t FBidDirection = 0;
  int FSignificantDigits = 0;
  std::unique_ptr<std::unordered_map<const TLiveEventAttendee*, std::string>> FFormulaOverrides;
};

class TLiveEventBid : public TLiveEventObject {
public:
  TLiveEventBid() : FBidTime(UTCNow()) {}

  int GetNumber() const { return FNumber; }
  void SetNumber(int value) { FNumber = value; }
  TLiveEventAttendee* GetAttendee() const { return FAttendee; }
  void SetAttendee(TLiveEventAttendee* value) { FAttendee = value; }
  TLiveEventBidValue* GetBidValue() const { return FBidValue; }
  void SetBidValue(TLiveEventBidValue* value) { FBidValue = value; }
  TLiveEventBidUnit* GetBidUnit() const { return FBidUnit; }
  void SetBidUnit(TLiveEventBidUnit* value) { FBidUnit = value; }
  TLiveEventBidValueUnit* GetBidValueUnit() const { return FBidValueUnit; }
  void SetBidValueUnit(TLiveEventBidValueUnit* value) { FBidValueUnit = value; }
  Extended GetAmount() const { return FAmount; }
  void SetAmount(Extended value) { FAmount = value; }
  TDateTime GetBidTime() const { return FBidTime; }
  void SetBidTime(TDateTime value) { FBidTime = value; }
  Extended GetBaseAmount() const { return ToBaseUnits(FBidUnit, FBidValueUnit, FAmount); }

private:
  int FNumber = 0;
  TLiveEventAttendee* FAttendee = nullptr;
  TLiveEventBidValue* FBidValue = nullptr;
  TLiveEventBidUnit* FBidUnit = nullptr;
  TLiveEventBidValueUnit* FBidValueUnit = nullptr;
  Extended FAmount = 0;
  TDateTime FBidTime;
};

// The keyed lists of the engine. Bid values, lots and windows sort by their index.
class TLiveEventBidValues : public TTypedIndexList<TLiveEventBidValue> {
public:
  using TTypedIndexList::TTypedIndexList;
  int Compare(const TLiveEventObject& a, const TLiveEventObject& b) const override;
  TLiveEventBidValue* Add(std::unique_ptr<TLiveEventBidValue> item);
  TLiveEventBidValue* Add(TLiveEventBidValue& item);
  TLiveEventBidValue* FindByFieldName(const std::string& name) const;
};

class TLiveEventLots : public TTypedIndexList<TLiveEventLot> {
public:
  using TTypedIndexList::TTypedIndexList;
  int Compare(const TLiveEventObject& a, const TLiveEventObject& b) const override;
  TLiveEventLot* Add(std::unique_ptr<TLiveEventLot> item);
  TLiveEventLot* Add(TLiveEventLot& item);
  TLiveEventLot* GetLot(int index) const { return GetItem(index); }
  TLiveEventLot* FindByFieldName(const std::string& name) const;
};

class TLiveEventBidWindow;

class TLiveEventBidWindows : public TTypedIndexList<TLiveEventBidWindow> {
public:
  using TTypedIndexList::TTypedIndexList;
  int Compare(const TLiveEventObject& a, const TLiveEventObject& b) const override;
  TLiveEventBidWindow* Add(std::unique_ptr<TLiveEventBidWindow> item);
  TLiveEventBidWindow* GetWindow(int index) const { return GetItem(index); }
};

class TLiveEventBidUnits : public TTypedIndexList<TLiveEventBidUnit> {
public:
  using TTypedIndexList::TTypedIndexList;
  TLiveEventBidUnit* Add(std::unique_ptr<TLiveEventBidUnit> item);
};

class TLiveEventBidValueUnits : public TTypedIndexList<TLiveEventBidValueUnit> {
public:
  using TTypedIndexList::TTypedIndexList;
  TLiveEventBidValueUnit* Add(std::unique_ptr<TLiveEventBidValueUnit> item);
};

// A period in which some lots and bid values are open. Only the Dutch window knows its times;
// asking a plain window is the abstract-method error.
class TLiveEventBidWindow : public TLiveEventObject {
public:
  explicit TLiveEventBidWindow(TLiveEvent& event);

  TLiveEvent& GetEvent() const { return *FEvent; }
  const std::string& GetId() const { return FId; }
  void SetId(std::string value) { FId = std::move(value); }
  int GetWindowIndex() const { return FWindowIndex; }
  void SetWindowIndex(int value) { FWindowIndex = value; }
  int GetPendingSeconds() const { return FPendingSeconds; }
  void SetPendingSeconds(int value) { FPendingSeconds = value; }
  Extended GetSecondsPaused() const { return FSecondsPaused; }
  void SetSecondsPaused(Extended value) { FSecondsPaused = value; }
  TLiveEventBidValues& GetBidValues() { return FBidValues; }
  const TLiveEventBidValues& GetBidValues() const { return FBidValues; }
  TLiveEventLots& GetLots() { return FLots; }
  const TLiveEventLots& GetLots() const { return FLots; }

  virtual TDateTime GetStartTime() const;
  virtual TDateTime GetCloseTime() const;
  virtual TDateTime GetPendingEndTime() const;
  virtual bool ContainsTime(TDateTime t) const;
  virtual bool ValidateBid(TLiveEventProposedBid& bid);
  // Start time <= now <= close time.
  bool IsOpen() const;
  bool HoldsBidValue(const TLiveEventBidValue& bidValue) const;

private:
  TLiveEvent* FEvent;
  std::string FId;
  int FWindowIndex = 1;
  int FPendingSeconds = 0;
  Extended FSecondsPaused = 0;
  TLiveEventBidValues FBidValues{false};
  TLiveEventLots FLots{false};
};

class TLiveEvent : public TLiveEventObject {
public:
  TLiveEvent();
  ~TLiveEvent() override;

  TLiveEventAttendees& GetAttendees() { return *FAttendees; }
  TLiveEventBids& GetBids() { return *FBids; }
  TLiveEventBidUnits& GetBidUnits() { return *FBidUnits; }
  TLiveEventBidValues& GetBidValues() { return *FBidValues; }
  TLiveEventBidValueUnits& GetBidValueUnits() { return *FBidValueUnits; }
  TLiveEventBidWindows& GetBidWindows() { return *FBidWindows; }
  TLiveEventLots& GetLots() { return *FLots; }
  TLiveEventMessenger& GetMessenger() { return *FMessenger; }
  TLiveEventInstantMessenger& GetInstantMessenger() { return *FInstantMessenger; }

  TDateTime GetStartTime() const { return FStartTime; }
  void SetStartTime(TDateTime value) { FStartTime = value; }
  bool GetPaused() const { return FPaused; }
  void SetPaused(bool value) { FPaused = value; }
  // Raises while the event is not paused.
  TDateTime GetPauseTime() const;
  void SetPauseTime(TDateTime value) { FPauseTime = value; }

  // Called by the loader once everything is loaded.
  virtual void Loaded() {}
  // True when the bid may be submitted; otherwise raises EBidSubmissionException.
  virtual bool ValidateBid(TLiveEventProposedBid& bid);

private:
  TDateTime FStartTime;
  bool FPaused = false;
  TDateTime FPauseTime = 0;
  std::unique_ptr<TLiveEventInstantMessenger> FInstantMessenger;
  std::unique_ptr<TLiveEventBidValues> FBidValues;
  std::unique_ptr<TLiveEventLots> FLots;
  std::unique_ptr<TLiveEventBids> FBids;
  std::unique_ptr<TLiveEventBidUnits> FBidUnits;
  std::unique_ptr<TLiveEventBidValueUnits> FBidValueUnits;
  std::unique_ptr<TLiveEventBidWindows> FBidWindows;
  std::unique_ptr<TLiveEventAttendees> FAttendees;
  std::unique_ptr<TLiveEventMessenger> FMessenger;
};
