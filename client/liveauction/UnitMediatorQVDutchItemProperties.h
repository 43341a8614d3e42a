#pragma once
// What the Dutch item dialog edits: the bid value of a lot and its embedded item record,
// written at once (the caller works on a copy of the live event). The original price is shown
// in the project's currency through the exchange rate and stored as the service keeps it.

#include <optional>
#include <string>

#include "client/core/UnitQVMediator.h"
#include "client/liveauction/UnitQVLiveEvent.h"

inline constexpr const char* SPricedPerCannotBeZero =
    "_CPricedPerCannotBeZero|The \"priced per\" field cannot be zero.  If you are unsure, enter a \"1\".";
inline constexpr const char* SItemNoName =
    "_CNoName|The \"name\" field cannot be blank.  Please enter a \"name\" and try again.";

class TMediatorQVDutchItemProperties : public TQVMediator {
public:
  TMediatorQVDutchItemProperties(TQVLiveEvent& liveEvent, TQVLiveEventBidValue& bidValue);

  std::string_view ClassName() const override { return "TMediatorQVDutchItemProperties"; }
  std::string Text(const std::string& literal) const;

  std::string GetItemName() const;
  void SetItemName(const std::string& value);
  std::string GetPartNumber() const;
  void SetPartNumber(const std::string& value);
  // Line breaks of the memo ("\r\n", "\n") and the stored "<br />".
  std::string GetDescription() const;
  void SetDescription(const std::string& value);
  double GetPricedPer() const;
  void SetPricedPer(double value);
  double GetEstimatedUnits() const;
  void SetEstimatedUnits(double value);
  // The stored original value in the project's terms: value * rate, rounded at 8 decimals.
  double GetOriginalPrice(double exchangeRate) const;
  void SetOriginalPrice(double shown, double exchangeRate);
  std::optional<double> GetWeight() const;
  void SetWeight(double value);
  std::optional<double> GetVolume() const;
  void SetVolume(double value);
  // The unit's suffix; a bid value without unit gets a new, empty one.
  std::string GetUnitSuffix();
  // The first unit of exactly this suffix, else a new one with it.
  void SetUnitSuffix(const std::string& text);

  bool Validate(std::string& message) const;
  bool IsModified() const;

  TQVLiveEventBidValue& BidValue() const { return FBidValue; }

private:
  TQVLiveEvent& FLiveEvent;
  TQVLiveEventBidValue& FBidValue;
};

// The exchange-rate text of the project: its number, or 1 when empty or not a number.
double ExchangeRateOf(const std::string& text);
