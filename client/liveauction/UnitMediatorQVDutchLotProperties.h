#pragma once
// What the Dutch lot dialog edits: one lot, its window and its item, written at once into the
// objects given (the caller keeps or drops them). The interval preview and the estimates come
// from a Dutch engine loaded from the live event for each computation and freed after it.

#include <string>
#include <vector>

#include "client/core/UnitQVMediator.h"
#include "client/liveauction/UnitQVLiveEvent.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* SLotNoName = "_CNoName|The lot name cannot be blank. Please set the lot name and try again.";
inline constexpr const char* SLotMinTooHigh =
    "_CMinTooHigh|The minimum price must be less than or equal to the amount of the maximum price.  Please adjust "
    "the setting and try again.";
inline constexpr const char* SLotMaxIsZero =
    "_CMaxIsZero|The maximum price cannot be zero. Please adjust the setting and try again.";
inline constexpr const char* SLotZeroBidInterval =
    "_CZeroBidInterval|The bid interval must be greater than zero.  Please adjust the setting and try again.";
inline constexpr const char* SLotLengthFormat = "_CFormat|%s minutes, %s seconds";
inline constexpr const char* SNoEstimate = "---";

// One row of the interval preview; times are local.
struct TBidInterval {
  TDateTime StartTime = 0;
  TDateTime EndTime = 0;
  std::string LowerPrice;
  std::string UpperPrice;
};

class TMediatorQVDutchLotProperties : public TQVMediator {
public:
  // Without an item the mediator makes a temporary one for the computations and removes it
  // again when it is destroyed.
  TMediatorQVDutchLotProperties(TQVLiveEventLot& lot, const TXMLNode& projectElement, TQVLiveEvent& liveEvent,
                                TQVLiveEventBidWindow& window, TQVLiveEventBidValue* item);
  ~TMediatorQVDutchLotProperties() override;

  std::string_view ClassName() const override { return "TMediatorQVDutchLotProperties"; }
  std::string Text(const std::string& literal) const;

  std::string GetLotName() const;
  void SetLotName(const std::string& value);
  double GetMinimumPrice() const;
  void SetMinimumPrice(double value);
  double GetMaximumPrice() const;
  void SetMaximumPrice(double value);
  double GetPriceInterval() const;
  void SetPriceInterval(double value);
  int GetTimeIntervalMinutes() const;
  int GetTimeIntervalSeconds() const;
  // Truncated minutes * 60 + truncated seconds.
  void SetTimeInterval(double minutes, double seconds);
  int GetCloseType() const;
  void SetCloseType(int value);
  std::string GetCloseTypeName(int index) const;

  // Rebuilds the rows; a price range or bid interval the engine refuses leaves them empty.
  void ComputeIntervals();
  int GetIntervalCount() const { return static_cast<int>(FIntervals.size()); }
  const TBidInterval& GetInterval(int index) const { return FIntervals.at(static_cast<size_t>(index)); }
  // The estimates as shown; "---" for one that could not be computed.
  std::string GetEstimatedLength();
  std::string GetEstimatedStart() const;
  std::string GetEstimatedEnd();
  bool GetEstimatedLengthSeconds(long long& seconds);

  bool Validate(std::string& message) const;
  bool IsModified() const;

  // The advanced settings of the lot: the XML the advanced dialog is given, and its answer.
  std::string GetAdvancedLotXML() const;
  std::string GetProjectXML() const;
  void ApplyAdvancedSettings(const TXMLNode& result);
  void SetItemCurrency(int currencyId);

  TQVLiveEventLot& Lot() const { return FLot; }
  TQVLiveEventBidValue& Item() const { return *FItem; }
  TQVLiveEventBidWindow& Window() const { return FWindow; }
  bool HasTemporaryItem() const { return FTemporaryItem; }

private:
  TQVDutchLiveEventLotHelper& LotHelper() const;
  TQVDutchLiveEventBidWindowHelper& WindowHelper() const;
  bool UnitInUse(const std::string& unitId) const;

  TQVLiveEvent& FLiveEvent;
  TQVLiveEventLot& FLot;
  TQVLiveEventBidValue* FItem;
  TQVLiveEventBidWindow& FWindow;
  std::vector<TBidInterval> FIntervals;
  TXMLNode FProjectElement;
  bool FHasEstimatedStart = false;
  TDateTime FEstimatedStart = 0;
  bool FTemporaryItem = false;
};
