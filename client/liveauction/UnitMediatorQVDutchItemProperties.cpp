/*
 * Moves the values of one bid value and the item record inside it to and from an edit form,
 * converting some on the way: line breaks in the description, an exchange rate on the price, a
 * suffix text for the unit. Nothing is cached, so a getter sees what the last setter stored. The
 * unit methods also reach into the live event and may add a unit there, which makes GetUnitSuffix
 * a read that can change the model. Validate looks at the stored values, so the setters have to
 * run before it.
 */
#include "client/liveauction/UnitMediatorQVDutchItemProperties.h"

#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"

double ExchangeRateOf(const std::string& text) {
  Extended rate = 1;
  // Zero falls back to 1 like empty or unreadable text, because SetOriginalPrice divides by a
  // rate: "0" gives 1, " 2 " is trimmed and gives 2.
  if (Trim(text).empty() || !TryStrToFloatDot(Trim(text), rate) || rate == 0) return 1;
  return static_cast<double>(rate);
}

TMediatorQVDutchItemProperties::TMediatorQVDutchItemProperties(TQVLiveEvent& liveEvent,
                                                               TQVLiveEventBidValue& bidValue)
    : FLiveEvent(liveEvent), FBidValue(bidValue) {}

std::string TMediatorQVDutchItemProperties::Text(const std::string& literal) const {
  return ::Translate(std::string(ClassName()), literal);
}

std::string TMediatorQVDutchItemProperties::GetItemName() const { return FBidValue.GetDisplayName().GetAsString(); }
void TMediatorQVDutchItemProperties::SetItemName(const std::string& value) {
  FBidValue.GetDisplayName().SetAsString(value);
}
std::string TMediatorQVDutchItemProperties::GetPartNumber() const {
  return FBidValue.GetItem().GetPartNumber().GetAsString();
}
void TMediatorQVDutchItemProperties::SetPartNumber(const std::string& value) {
  FBidValue.GetItem().GetPartNumber().SetAsString(value);
}

std::string TMediatorQVDutchItemProperties::GetDescription() const {
  return ReplaceBr(FBidValue.GetItem().GetDescription().GetAsString(), "\r\n");
}

void TMediatorQVDutchItemProperties::SetDescription(const std::string& value) {
  // The memo may give bare line feeds; both kinds become one "<br />" each.
  const std::string text = StringReplace(value, "\r\n", "\n", rfReplaceAll);
  // Without the folding above, the "\r" of each pair would stay in the stored text next to the
  // tag.
  FBidValue.GetItem().GetDescription().SetAsString(ReplaceWithBr(text, "\n"));
}

double TMediatorQVDutchItemProperties::GetPricedPer() const { return FBidValue.GetQuantityPerBidValue().GetAsFloat(); }
void TMediatorQVDutchItemProperties::SetPricedPer(double value) {
  FBidValue.GetQuantityPerBidValue().SetAsFloat(value);
}
double TMediatorQVDutchItemProperties::GetEstimatedUnits() const { return FBidValue.GetQuantity().GetAsFloat(); }
void TMediatorQVDutchItemProperties::SetEstimatedUnits(double value) { FBidValue.GetQuantity().SetAsFloat(value); }

double TMediatorQVDutchItemProperties::GetOriginalPrice(double exchangeRate) const {
  // A stored 10 at a rate of 1.5 shows as 15; the rounding removes the binary noise of the
  // product.
  return static_cast<double>(RoundToDigits(8, exchangeRate * FBidValue.GetOriginalValue().GetAsFloat()));
}

void TMediatorQVDutchItemProperties::SetOriginalPrice(double shown, double exchangeRate) {
  // The inverse of GetOriginalPrice: 15 shown at a rate of 1.5 is stored as 10. A rate of 0 counts
  // as 1 to avoid the division by zero.
  FBidValue.GetOriginalValue().SetAsFloat(shown / (exchangeRate == 0 ? 1 : exchangeRate));
}

std::optional<double> TMediatorQVDutchItemProperties::GetWeight() const {
  TQVFloatProperty& weight = FBidValue.GetItem().GetWeight();
  // The empty optional keeps a weight that was not given apart from a stored 0.
  if (!weight.HasValue()) return std::nullopt;
  return weight.GetAsFloat();
}
void TMediatorQVDutchItemProperties::SetWeight(double value) { FBidValue.GetItem().GetWeight().SetAsFloat(value); }

std::optional<double> TMediatorQVDutchItemProperties::GetVolume() const {
  TQVFloatProperty& volume = FBidValue.GetItem().GetVolume();
  if (!volume.HasValue()) return std::nullopt;
  return volume.GetAsFloat();
}
void TMediatorQVDutchItemProperties::SetVolume(double value) { FBidValue.GetItem().GetVolume().SetAsFloat(value); }

std::string TMediatorQVDutchItemProperties::GetUnitSuffix() {
  const std::string unitId = FBidValue.GetLiveEventUnitID().GetAsString();
  if (!unitId.empty()) {
    // A unit the live event does not hold shows as no text; OK then chooses one by its suffix.
    TQVLiveEventUnit* unit = FLiveEvent.GetUnits().FindByID(unitId);
    return unit ? unit->GetSuffix().GetAsString() : std::string();
  }
  TQVLiveEventUnit& unit = FLiveEvent.AddUnit();
  // Storing the new unit's id makes a later call take the lookup above instead of adding another
  // unit.
  FBidValue.GetLiveEventUnitID().SetAsString(unit.GetLiveEventUnitID().GetAsString());
  return unit.GetSuffix().GetAsString();
}

void TMediatorQVDutchItemProperties::SetUnitSuffix(const std::string& text) {
  TQVLiveEventUnitList& units = FLiveEvent.GetUnits();
  for (int i = 0; i < units.Count(); ++i) {
    TQVLiveEventUnit& unit = units.GetItem(i);
    // The match is exact, case and blanks included, so "Kg" does not find "kg".
    if (unit.GetSuffix().GetAsString() == text) {
      FBidValue.GetLiveEventUnitID().SetAsString(unit.GetLiveEventUnitID().GetAsString());
      return;
    }
  }
  // The current unit is not renamed, since other bid values may refer to it and would change their
  // suffix too.
  TQVLiveEventUnit& unit = FLiveEvent.AddUnit();
  FBidValue.GetLiveEventUnitID().SetAsString(unit.GetLiveEventUnitID().GetAsString());
  unit.GetSuffix().SetAsString(text);
}

bool TMediatorQVDutchItemProperties::Validate(std::string& message) const {
  message.clear();
  if (GetPricedPer() == 0)
    message = Text(SPricedPerCannotBeZero);
  else if (GetItemName().empty())
    message = Text(SItemNoName);
  // The message is also the verdict, so a check that fails has to leave a text in it.
  return message.empty();
}

bool TMediatorQVDutchItemProperties::IsModified() const {
  return FBidValue.IsModified() || FBidValue.GetItem().IsModified();
}
