/*
 * Edits one Dutch lot with its window and item, and computes how the auction would run with the
 * values stored at that moment. The setters write into the model; the preview methods load an
 * engine from the live event and look up the window in it by id, so edits must be stored before a
 * preview is asked for. The estimated start is the exception: the constructor takes it once, and
 * the estimated length is measured from it. The mediator holds references to the event, lot and
 * window, which must outlive it because the destructor may still change them.
 */
#include "client/liveauction/UnitMediatorQVDutchLotProperties.h"

#include <cmath>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/liveauction/DutchLiveEvent.h"
#include "client/liveauction/UnitMediatorQVDutchLotsAndItems.h"

namespace {

// Finds the engine's counterpart of an edited window by their common id. The result is null when
// the id is unknown or the window is of another kind, so callers test it. They also keep the
// engine in a local variable while they use the pointer.
TDutchLiveEventBidWindow* EngineWindow(TLiveEvent& engine, TQVLiveEventBidWindow& window) {
  return dynamic_cast<TDutchLiveEventBidWindow*>(
      engine.GetBidWindows().FindByID(window.GetLiveEventBidWindowID().GetAsString()));
}

}  // namespace

TMediatorQVDutchLotProperties::TMediatorQVDutchLotProperties(TQVLiveEventLot& lot, const TXMLNode& projectElement,
                                                             TQVLiveEvent& liveEvent, TQVLiveEventBidWindow& window,
                                                             TQVLiveEventBidValue* item)
    : FLiveEvent(liveEvent), FLot(lot), FItem(item), FWindow(window), FProjectElement(projectElement) {
  if (FItem == nullptr) {
    FItem = &FLiveEvent.AddBidValue();
    FTemporaryItem = true;
    FItem->GetBidDirectionID().SetAsInteger(FLot.GetBidDirectionID().GetAsInteger());
    // The formula ties the lot to the item by field name: a field named X gives "%X%". It is set
    // before the lot's bid values are added to the window.
    FLot.GetFormula().SetAsString("%" + FItem->GetFieldName().GetAsString() + "%");
    FLiveEvent.AddLotBidValuesToBidWindow(&FWindow, &FLot);
    // ComputeIntervals formats prices with the item's unit and digits, so both are filled from the
    // event and the lot.
    FItem->GetLiveEventBidValueUnitID().SetAsString(FLiveEvent.GetLiveEventBidValueUnitID().GetAsString());
    FItem->GetSignificantDigits().SetAsInteger(FLot.GetSignificantDigits().GetAsInteger());
  }
  try {
    const std::unique_ptr<TLiveEvent> engine = LoadDutchEngine(FLiveEvent);
    // A window the engine does not hold raises nothing; the flag then stays false and the start
    // and length read "---".
    if (TDutchLiveEventBidWindow* engineWindow = EngineWindow(*engine, FWindow)) {
      FEstimatedStart = UTCToLocalDateTime(engineWindow->GetStartTime());
      FHasEstimatedStart = true;
    }
  } catch (const std::exception&) {
    // The estimates then read "---".
  }
}

TMediatorQVDutchLotProperties::~TMediatorQVDutchLotProperties() {
  // An item handed in by the caller is left alone.
  if (!FTemporaryItem) return;
  try {
    // Undoes the constructor's linking in reverse: the window links go while the formula still
    // names the item, then the formula becomes "0", and the item is deleted last, when the lot no
    // longer refers to it.
    FLiveEvent.RemoveLotBidValuesFromBidWindow(&FWindow, &FLot);
    FLot.GetFormula().SetAsString("0");
    FLiveEvent.DeleteBidValue(FItem);
  } catch (...) {
    // A destructor raises nothing; the item then stays as a bid value of no lot.
  }
}

std::string TMediatorQVDutchLotProperties::Text(const std::string& literal) const {
  return ::Translate(std::string(ClassName()), literal);
}

TQVDutchLiveEventLotHelper& TMediatorQVDutchLotProperties::LotHelper() const {
  // The Dutch prices live in the lot's helper, not in the lot. The cast is to a reference, so a
  // lot with another kind of helper raises std::bad_cast instead of giving null.
  return dynamic_cast<TQVDutchLiveEventLotHelper&>(FLot.GetHelper());
}

TQVDutchLiveEventBidWindowHelper& TMediatorQVDutchLotProperties::WindowHelper() const {
  return dynamic_cast<TQVDutchLiveEventBidWindowHelper&>(FWindow.GetHelper());
}

std::string TMediatorQVDutchLotProperties::GetLotName() const { return FLot.GetDisplayName().GetAsString(); }
void TMediatorQVDutchLotProperties::SetLotName(const std::string& value) { FLot.GetDisplayName().SetAsString(value); }
double TMediatorQVDutchLotProperties::GetMinimumPrice() const { return LotHelper().GetMinPrice().GetAsFloat(); }
void TMediatorQVDutchLotProperties::SetMinimumPrice(double value) { LotHelper().GetMinPrice().SetAsFloat(value); }
double TMediatorQVDutchLotProperties::GetMaximumPrice() const { return LotHelper().GetMaxPrice().GetAsFloat(); }
void TMediatorQVDutchLotProperties::SetMaximumPrice(double value) { LotHelper().GetMaxPrice().SetAsFloat(value); }
double TMediatorQVDutchLotProperties::GetPriceInterval() const { return LotHelper().GetPriceInterval().GetAsFloat(); }
void TMediatorQVDutchLotProperties::SetPriceInterval(double value) {
  LotHelper().GetPriceInterval().SetAsFloat(value);
}

int TMediatorQVDutchLotProperties::GetTimeIntervalMinutes() const {
  // The window stores one number of seconds; 150 is shown as 2 minutes here and 30 seconds by the
  // method below.
  return WindowHelper().GetTimeIntervalSeconds().GetAsInteger() / 60;
}

int TMediatorQVDutchLotProperties::GetTimeIntervalSeconds() const {
  return WindowHelper().GetTimeIntervalSeconds().GetAsInteger() % 60;
}

void TMediatorQVDutchLotProperties::SetTimeInterval(double minutes, double seconds) {
  // Each part is truncated before they are added: 2.9 and 30.7 give 2 * 60 + 30 = 150. Seconds
  // above 59 carry over, so 1 and 90 also store 150 and read back as 2 and 30.
  WindowHelper().GetTimeIntervalSeconds().SetAsInteger(static_cast<int>(std::trunc(minutes)) * 60 +
                                                       static_cast<int>(std::trunc(seconds)));
}

int TMediatorQVDutchLotProperties::GetCloseType() const { return WindowHelper().GetCloseTypeID().GetAsInteger(); }
void TMediatorQVDutchLotProperties::SetCloseType(int value) { WindowHelper().GetCloseTypeID().SetAsInteger(value); }

std::string TMediatorQVDutchLotProperties::GetCloseTypeName(int index) const {
  // An id without a name is shown as its number, which also keeps the index inside the name table.
  if (index < 0 || index > 2) return std::to_string(index);
  return Text(SCloseTypeNames[index]);
}

void TMediatorQVDutchLotProperties::ComputeIntervals() {
  // Cleared first, so the early returns below leave an empty preview and not the rows of earlier
  // settings.
  FIntervals.clear();
  const std::unique_ptr<TLiveEvent> engine = LoadDutchEngine(FLiveEvent);
  TDutchLiveEventBidWindow* window = EngineWindow(*engine, FWindow);
  if (window == nullptr) return;
  const TLiveEventBidValueUnit* unit =
      engine->GetBidValueUnits().FindByID(FItem->GetLiveEventBidValueUnitID().GetAsString());
  const int digits = FItem->GetSignificantDigits().GetAsInteger();
  int count = 0;
  try {
    // Just the two price errors are absorbed here; other exceptions, those from loading the engine
    // included, go to the caller.
    count = window->GetIntervalCount();
  } catch (const EInvalidPriceRangeException&) {
    return;
  } catch (const EInvalidPriceIntervalException&) {
    return;
  }
  // The engine numbers its intervals from 1 and the rows count from 0, so GetInterval(0) is the
  // engine's interval 1.
  for (int i = 1; i <= count; ++i) {
    TBidInterval row;
    row.StartTime = UTCToLocalDateTime(window->GetIntervalStartTime(i));
    row.EndTime = UTCToLocalDateTime(window->GetIntervalEndTime(i));
    row.LowerPrice = Trim(FormatUnitValue(unit, true, digits, window->GetIntervalMinPrice(i)));
    row.UpperPrice = Trim(FormatUnitValue(unit, true, digits, window->GetIntervalMaxPrice(i)));
    FIntervals.push_back(std::move(row));
  }
}

bool TMediatorQVDutchLotProperties::GetEstimatedLengthSeconds(long long& seconds) {
  if (!FHasEstimatedStart) return false;
  try {
    const std::unique_ptr<TLiveEvent> engine = LoadDutchEngine(FLiveEvent);
    TDutchLiveEventBidWindow* window = EngineWindow(*engine, FWindow);
    if (window == nullptr) return false;
    // The close time comes from a fresh engine and follows the edits, while the start is the one
    // kept by the constructor.
    const double days = UTCToLocalDateTime(window->GetCloseTime()) - FEstimatedStart;
    // Date values count in days, hence the factor 86400: a difference of 0.0625 gives 5400
    // seconds. Anything under a millisecond either way is taken as zero.
    const double value = std::fabs(days) * 86400.0 < 0.001 ? 0.0 : days * 86400.0;
    seconds = std::llround(value);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string TMediatorQVDutchLotProperties::GetEstimatedLength() {
  long long seconds = 0;
  if (!GetEstimatedLengthSeconds(seconds)) return SNoEstimate;
  std::string text = Text(SLotLengthFormat);
  const std::string minutes = std::to_string(seconds / 60);
  const std::string rest = std::to_string(seconds % 60);
  const size_t first = text.find("%s");
  if (first != std::string::npos) text.replace(first, 2, minutes);
  // The search goes on behind the inserted minutes, so the second token is found and the first
  // number is not scanned again. With 125 seconds the text becomes "2 minutes, 5 seconds"; a
  // translation with a single token shows the minutes alone.
  const size_t second = text.find("%s", first == std::string::npos ? 0 : first + minutes.size());
  if (second != std::string::npos) text.replace(second, 2, rest);
  return text;
}

std::string TMediatorQVDutchLotProperties::GetEstimatedStart() const {
  return FHasEstimatedStart ? DateTimeToStr(FEstimatedStart) : std::string(SNoEstimate);
}

std::string TMediatorQVDutchLotProperties::GetEstimatedEnd() {
  try {
    const std::unique_ptr<TLiveEvent> engine = LoadDutchEngine(FLiveEvent);
    TDutchLiveEventBidWindow* window = EngineWindow(*engine, FWindow);
    // The end does not depend on the stored start, so one of the two can be shown while the other
    // reads "---".
    if (window == nullptr) return SNoEstimate;
    return DateTimeToStr(UTCToLocalDateTime(window->GetCloseTime()));
  } catch (const std::exception&) {
    return SNoEstimate;
  }
}

bool TMediatorQVDutchLotProperties::Validate(std::string& message) const {
  message.clear();
  // The first failing check decides the message. With a minimum of 5 and a maximum of 0 the user
  // is told that the minimum is too high; the zero maximum is reported when the minimum is 0 too.
  if (Trim(GetLotName()).empty())
    message = Text(SLotNoName);
  else if (GetMaximumPrice() < GetMinimumPrice())
    message = Text(SLotMinTooHigh);
  else if (GetMaximumPrice() == 0)
    message = Text(SLotMaxIsZero);
  else if (GetPriceInterval() <= 0)
    message = Text(SLotZeroBidInterval);
  return message.empty();
}

bool TMediatorQVDutchLotProperties::IsModified() const {
  return FLiveEvent.IsModified() || FLot.IsModified() || FItem->IsModified() || FWindow.IsModified();
}

// ---- Advanced settings ---------------------------------------------------------------------------

std::string TMediatorQVDutchLotProperties::GetProjectXML() const {
  return FProjectElement ? FProjectElement.Xml() : std::string();
}

std::string TMediatorQVDutchLotProperties::GetAdvancedLotXML() const {
  TXMLNode lotNode;
  const std::string internalLotId = FLot.GetInternalLotID().GetAsString();
  // Without an internal id there is nothing to search for, and the empty element below is used.
  if (!internalLotId.empty() && FProjectElement) {
    // The path below uses the "qn" prefix, so the selection is prepared for it first.
    EnsureQnSelection(FProjectElement);
    const TXMLNode found = FProjectElement.SelectSingleNode("qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = " +
                                                            XPathStringLiteral(internalLotId) + "]");
    // The lot is parsed again from its own text, so the attributes set below go into a separate
    // document and the project element stays as it is.
    if (found) lotNode = LoadXML(found.Xml());
  }
  // A lot the project does not hold yet gets an empty lot element.
  if (!lotNode) lotNode = LoadXML("<qn:lot xmlns:qn=\"quarnel-node-2.2\"></qn:lot>");
  TQVLiveEventBidValueUnit* unit =
      FLiveEvent.GetBidValueUnits().FindByID(FItem->GetLiveEventBidValueUnitID().GetAsString());
  // These attributes replace what the project's lot may carry, so the dialog starts from the
  // current state of the edit. A unit that is not found gives currency 0, and a temporary item
  // counts as no item.
  lotNode.SetAttribute("significantdigits", std::to_string(FLot.GetSignificantDigits().GetAsInteger()));
  lotNode.SetAttribute("currencyid", std::to_string(unit ? unit->GetCurrencyID().GetAsInteger() : 0));
  lotNode.SetAttribute("haslotitem", FTemporaryItem ? "0" : "1");
  return lotNode.Xml();
}

void TMediatorQVDutchLotProperties::ApplyAdvancedSettings(const TXMLNode& result) {
  int digits = 0;
  // Digits fall back to the project when the answer is missing or not a number; the currency below
  // falls back only when it is empty, and other text goes to StrToInt.
  if (!TryStrToInt(GetAttribute(result, "significantdigits"), digits))
    digits = StrToInt(GetAttribute(FProjectElement, "significantdigits"));
  FLot.GetSignificantDigits().SetAsInteger(digits);
  std::string currency = GetAttribute(result, "currencyid");
  if (currency.empty()) currency = GetAttribute(FProjectElement, "currencyid");
  SetItemCurrency(StrToInt(currency));
}

// Goes through the five places that can refer to a unit: the event itself, lots, bids, lot
// overrides and bid values. Deletion marks are not looked at, so a lot marked deleted still holds
// its unit. Another kind of record with a unit id must be added here, or SetItemCurrency could
// drop a unit still referred to.
bool TMediatorQVDutchLotProperties::UnitInUse(const std::string& unitId) const {
  if (FLiveEvent.GetLiveEventBidValueUnitID().GetAsString() == unitId) return true;
  TQVLiveEventLotList& lots = FLiveEvent.GetLots();
  for (int i = 0; i < lots.Count(); ++i)
    if (lots.GetItem(i).GetLiveEventBidValueUnitID().GetAsString() == unitId) return true;
  TQVLiveEventBidList& bids = FLiveEvent.GetBids();
  for (int i = 0; i < bids.Count(); ++i)
    if (bids.GetItem(i).GetLiveEventBidValueUnitID().GetAsString() == unitId) return true;
  TQVLiveEventLotOverrideList& overrides = FLiveEvent.GetLotOverrides();
  for (int i = 0; i < overrides.Count(); ++i)
    if (overrides.GetItem(i).GetBidValueUnitID().GetAsString() == unitId) return true;
  TQVLiveEventBidValueList& values = FLiveEvent.GetBidValues();
  for (int i = 0; i < values.Count(); ++i)
    if (values.GetItem(i).GetLiveEventBidValueUnitID().GetAsString() == unitId) return true;
  return false;
}

void TMediatorQVDutchLotProperties::SetItemCurrency(int currencyId) {
  const std::string previousId = FItem->GetLiveEventBidValueUnitID().GetAsString();
  TQVLiveEventBidValueUnitList& units = FLiveEvent.GetBidValueUnits();
  TQVLiveEventBidValueUnit* previous = previousId.empty() ? nullptr : units.FindByID(previousId);
  // The same currency leaves the unit, and with it its prefix and suffix, untouched.
  if (previous != nullptr && previous->GetCurrencyID().GetAsInteger() == currencyId) return;
  TQVLiveEventBidValueUnit* unit = nullptr;
  for (int i = 0; i < units.Count() && unit == nullptr; ++i)
    if (units.GetItem(i).GetCurrencyID().GetAsInteger() == currencyId) unit = &units.GetItem(i);
  // A unit dropped earlier in this edit is in use again.
  if (unit != nullptr && unit->GetIsDeleted().GetAsBoolean()) unit->GetIsDeleted().Clear();
  if (unit == nullptr) {
    unit = &FLiveEvent.AddBidValueUnit();
    unit->GetCurrencyID().SetAsInteger(currencyId);
    ApplyCurrencySymbol(*unit, currencyId);
  }
  const std::string unitId = unit->GetLiveEventBidValueUnitID().GetAsString();
  // Item and lot must both point to the new unit before UnitInUse is asked, or they would
  // themselves keep the previous one in use.
  FItem->GetLiveEventBidValueUnitID().SetAsString(unitId);
  FLot.GetLiveEventBidValueUnitID().SetAsString(unitId);
  // The unit is marked and not removed, so that it can be taken up again. If nothing else uses the
  // units, going from currency 1 to 2 marks the first one, and going back clears that mark and
  // marks the second.
  if (previous != nullptr && !UnitInUse(previousId)) previous->GetIsDeleted().SetAsBoolean(true);
}
