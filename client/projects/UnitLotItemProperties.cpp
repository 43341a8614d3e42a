/*
 * Turns the XML of an auction item, lot or lot group into the plain values a dialog edits, and
 * turns the edited values back into XML. Each class first takes its element and the surrounding
 * event, since the event type and times decide captions, price checks and defaults. The caller
 * then edits a copy of the values, runs CheckFinish, which throws with the control to focus, and
 * calls the Get...XML method, which makes no checks of its own. The exchange rate found at loading
 * must still be in place at writing, because amounts are converted on the way in and back on the
 * way out.
 */
#include "client/projects/UnitLotItemProperties.h"

#include <cmath>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/UnitSMUtilities.h"

namespace {

constexpr const char* BlankItem = "<qn:item xmlns:qn=\"quarnel-node-2.2\" />";
// canopen="1" matters here: TLotProperties::Load treats any other value, including a missing one,
// as "do not open", so a new lot without it would start with that box ticked.
constexpr const char* BlankLot = "<qn:lot xmlns:qn=\"quarnel-node-2.2\" canopen=\"1\" />";
constexpr const char* BlankLotGroup = "<qn:lotgroup xmlns:qn=\"quarnel-node-2.2\" />";
constexpr const char* QnNamespace = "quarnel-node-2.2";

const char* SCaptionFloorPrice = "_CCaptionFloorPrice|&Floor Price:";
const char* SHintFloorPrice = "_CHintFloorPrice|The minimum amount a bidder may bid on the item";
const char* SCaptionCeilingPrice = "_CCaptionCeilingPrice|&Ceiling Price:";
const char* SHintCeilingPrice = "_CHintCeilingPrice|The maximum amount a bidder may bid on the item";
const char* SFloorTooHigh =
    "_CFloorTooHigh|The floor price must be less than or equal to the amount of the start price.  Please adjust the "
    "setting and try again.";
const char* SCeilingTooLow =
    "_CCeilingTooLow|The ceiling price must be at least the amount of the start price.  Please adjust the setting "
    "and try again.";
const char* SPricedPerCannotBeZero =
    "_CPricedPerCannotBeZero|The \"priced per\" field cannot be zero.  If you are unsure, enter a \"1\".";

// Indexed by lot type minus 1, in the same order as LotHelpTopics, so type 3 uses index 2 in both.
// A new lot type needs an entry in each, and the range tests in Caption and HelpTopic need
// widening.
const char* SLotCaptions[] = {"_CTitleCaptions|Standard Lot Properties", "_CTitleCaptions|ItemBid Lot Properties",
                              "_CTitleCaptions|Pakkor Lot Properties", "_CTitleCaptions|Lumora Lot Properties"};
constexpr int LotHelpTopics[] = {4131, 4132, 4129, 4127};
const char* SCaptionIncrement = "_CCaptionIncrement|Increment";
const char* SCaptionDecrement = "_CCaptionDecrement|Decrement";
// The second "s" is literal text after the %s placeholder: with "Increment" filled in, this reads
// "Minimum Bid Increments".
const char* SCaptionMinimumBidDecrements = "_CCaptionMinimumBidDecrements|Minimum Bid %ss";
const char* SCaptionMinimumBidDecrement = "_CCaptionMinimumBidDecrement|Minimum &Winning Bid %s:";
const char* SCaptionMinimumBidderDecrement = "_CCaptionMinimumBidderDecrement|Minimum &Bidder %s:";
const char* SLotDisplayLot = "_CLotDisplayLot|Lot";
const char* SErrorNoMetaLots =
    "_CErrorNoMetaLots|A Pakkor lot must contain at least one lot.  Please check at least one lot in \"Packaged "
    "Lots\" before continuing.";

const char* SCaptionLocked = "_KCaptionLocked|&Locked";
const char* SCaptionUndeterminedDate = "_KCaptionUndeterminedDate|&Undetermined Date";
const char* SReOpenSealedBidLotPrompt =
    "_CReOpenSealedBidLotPrompt|You have set this lot group to re-open, but the bids have already been published. "
    "Re-opening a sealed bid event will unpublish the bids. Are you sure you want to continue?";
const char* SErrorEndTimeBeforeStartTime =
    "_CErrorEndTimeBeforeStartTime|The lot's end time must be after its start time.  Please adjust the start or end "
    "time and try again.";

// EnsureQnSelection is applied to each parsed element because the lookups in this code use qn:
// prefixed paths.
TXMLNode ParseElement(const std::string& xml) {
  TXMLNode node = LoadXML(xml);
  EnsureQnSelection(node);
  return node;
}

// Uses the strict StrToInt, so an event whose eventtype is empty or not a number raises instead of
// counting as not forward. IntegerAttribute is the lenient counterpart.
bool IsForwardEventType(const TXMLNode& event) {
  const int type = StrToInt(GetAttribute(event, "eventtype"));
  return type == 2 || type == 3;
}

// A missing or unreadable rate counts as 1, not 0, because the rate is later used as a divisor in
// Stored and GetLotXML.
Extended RateOf(const TXMLNode& element, const char* attribute) {
  const std::string text = GetAttribute(element, attribute);
  return text.empty() ? 1 : XmlStrToFloatDef(text, 1);
}

// An absent value is written as an empty attribute, which ReadOptionalFloat reads back as absent.
// Clearing a field therefore survives a round trip and does not turn into 0.
void WriteOptionalFloat(const TXMLNode& element, const char* attribute, const std::optional<Extended>& value) {
  SetAttribute(element, attribute, value ? FloatToXmlStr(*value) : std::string());
}

// Converts a stored project amount to the lot's currency for display; Stored is the way back. Both
// leave an absent amount absent, so an empty price never becomes a price of 0.
std::optional<Extended> Shown(std::optional<Extended> stored, Extended rate) {
  if (stored) *stored = ApplyExchangeRate(true, rate, *stored);
  return stored;
}

std::optional<Extended> Stored(std::optional<Extended> shown, Extended rate) {
  if (shown) *shown = DivideByExchangeRate(*shown, rate);
  return shown;
}

// The fallback is returned explicitly on failure, so the result does not depend on what
// TryStrToInt leaves in value for text that is not a number.
int IntegerAttribute(const TXMLNode& element, const char* attribute, int fallback) {
  int value = fallback;
  return TryStrToInt(GetAttribute(element, attribute), value) ? value : fallback;
}

// The whole part of a TDateTime counts days and the fraction is the time of day, so rounding down
// gives local midnight.
TDateTime Today() { return std::floor(LocalNow()); }

}  // namespace

std::optional<Extended> ReadOptionalFloat(const TXMLNode& element, const char* attribute) {
  const std::string text = GetAttribute(element, attribute);
  if (text.empty()) return std::nullopt;
  return XmlStrToFloatDef(text, 0);
}

std::string NewRegistryGuid() { return "{" + NewGuidString() + "}"; }

// ---- Item -----------------------------------------------------------------------------------------

void TItemProperties::SetItemXML(const std::string& xml) {
  // Loading an item also replaces the rate with the item's own, or 1 if it has none. A rate given
  // through SetExchangeRate lasts only if that call comes afterwards.
  FItem = ParseElement(xml);
  FRate = RateOf(FItem, "exchangerate");
}

void TItemProperties::SetEventXML(const std::string& xml) { FForward = IsForwardEventType(ParseElement(xml)); }

void TItemProperties::SetExchangeRate(Extended rate) {
  // Only a blank item created here gets the rate as an attribute. For an item already loaded, just
  // the working rate changes and its exchangerate attribute stays as it was.
  if (!FItem) {
    FItem = ParseElement(BlankItem);
    SetAttribute(FItem, "exchangerate", FloatToXmlStr(rate));
  }
  FRate = rate;
}

void TItemProperties::EnsureItem() {
  if (!FItem) FItem = ParseElement(BlankItem);
}

// The ceilingprice attribute serves both directions: in a forward event it holds the floor price,
// otherwise the ceiling. Caption, hint and the comparison in CheckFinish must switch together on
// FForward.
std::string TItemProperties::CeilingCaption() const {
  return Translate(ItemPropertiesTextNamespace, FForward ? SCaptionFloorPrice : SCaptionCeilingPrice);
}

std::string TItemProperties::CeilingHint() const {
  return Translate(ItemPropertiesTextNamespace, FForward ? SHintFloorPrice : SHintCeilingPrice);
}

TItemValues TItemProperties::Values() const {
  TItemValues v;
  v.Name = GetAttribute(FItem, "name");
  v.PartNumber = GetAttribute(FItem, "partnumber");
  v.Description = ReplaceBr(GetAttribute(FItem, "description"), "\n");
  v.Weight = ReadOptionalFloat(FItem, "weight");
  v.Volume = ReadOptionalFloat(FItem, "volume");
  // Prices pass through the rate, while weight, volume and quantity do not. GetItemXML has to
  // convert exactly the same four prices back, or a field would drift each time it is saved.
  v.OriginalPrice = Shown(ReadOptionalFloat(FItem, "originalprice"), FRate);
  v.StartPrice = Shown(ReadOptionalFloat(FItem, "startprice"), FRate);
  v.CeilingPrice = Shown(ReadOptionalFloat(FItem, "ceilingprice"), FRate);
  v.QualificationPrice = Shown(ReadOptionalFloat(FItem, "qualificationprice"), FRate);
  const std::string pricedPer = GetAttribute(FItem, "pricedper");
  // Missing and unreadable text both give 1 here, unlike the prices, where unreadable text gives
  // 0. A stored "0" is still shown as 0 and is then refused by CheckFinish.
  v.PricedPer = pricedPer.empty() ? 1 : XmlStrToFloatDef(pricedPer, 1);
  v.PricedPerUnits = GetAttribute(FItem, "pricedperunits");
  const std::string quantity = GetAttribute(FItem, "quantity");
  v.Quantity = quantity.empty() ? 1 : XmlStrToFloatDef(quantity, 1);
  return v;
}

void TItemProperties::CheckFinish(const TItemValues& values) const {
  // The prices are compared only when both are filled in, and equal prices pass. With a start
  // price of 100, a forward event refuses a floor of 120, and any other event refuses a ceiling of
  // 90.
  if (values.CeilingPrice && values.StartPrice) {
    if (FForward && *values.StartPrice < *values.CeilingPrice)
      throw EPropertiesFinishError(Translate(ItemPropertiesTextNamespace, SFloorTooHigh), "EditCeilingPrice");
    if (!FForward && *values.StartPrice > *values.CeilingPrice)
      throw EPropertiesFinishError(Translate(ItemPropertiesTextNamespace, SCeilingTooLow), "EditCeilingPrice");
  }
  // An empty field passes this test because GetItemXML writes 1 for it; only an entered 0 is
  // refused.
  if (values.PricedPer && *values.PricedPer == 0)
    throw EPropertiesFinishError(Translate(ItemPropertiesTextNamespace, SPricedPerCannotBeZero), "EditPricedPer");
}

std::string TItemProperties::GetItemXML(const TItemValues& values, bool changed) {
  EnsureItem();
  // The id is created once and then kept, so an item edited repeatedly keeps its identity.
  if (GetAttribute(FItem, "internalitemid").empty()) SetAttribute(FItem, "internalitemid", NewRegistryGuid());
  SetAttribute(FItem, "name", values.Name);
  SetAttribute(FItem, "partnumber", values.PartNumber);
  SetAttribute(FItem, "description", ReplaceWithBr(values.Description, "\n"));
  WriteOptionalFloat(FItem, "weight", values.Weight);
  WriteOptionalFloat(FItem, "volume", values.Volume);
  WriteOptionalFloat(FItem, "startprice", Stored(values.StartPrice, FRate));
  WriteOptionalFloat(FItem, "originalprice", Stored(values.OriginalPrice, FRate));
  WriteOptionalFloat(FItem, "ceilingprice", Stored(values.CeilingPrice, FRate));
  WriteOptionalFloat(FItem, "qualificationprice", Stored(values.QualificationPrice, FRate));
  // Always written; an emptied edit keeps the default of 1.
  SetAttribute(FItem, "pricedper", FloatToXmlStr(values.PricedPer.value_or(1)));
  SetAttribute(FItem, "pricedperunits", values.PricedPerUnits);
  SetAttribute(FItem, "quantity", FloatToXmlStr(values.Quantity.value_or(1)));
  // The flag is only ever set here. Passing changed as false leaves an earlier modified="true" in
  // place.
  if (changed) SetAttribute(FItem, "modified", "true");
  return FItem.Xml();
}

// ---- Lot ------------------------------------------------------------------------------------------

bool ItemsHaveEqualQuantity(const TXMLNode& lot) {
  EnsureQnSelection(lot);
  const TXMLNodeList items = lot.SelectNodes("qn:items/qn:item");
  // Each item is compared with the first, so a lot with no items or a single one counts as equal.
  // The comparison is on text, which means "1" and "1.0" count as different quantities.
  for (int i = 1; i < items.Length(); ++i) {
    if (GetAttribute(items[i], "quantity") != GetAttribute(items[0], "quantity")) {
      // This writes to the caller's lot despite the const reference, so a mere check can change
      // the element that GetLotXML later returns.
      SetAttribute(lot, "perunitpricing", "0");
      return false;
    }
  }
  return true;
}

void TLotProperties::Load(const std::string& lotXml, const std::string& eventXml, int lotType) {
  FLotType = lotType;
  FEvent = ParseElement(eventXml);
  FForward = IsForwardEventType(FEvent);
  FLot = ParseElement(lotXml.empty() ? std::string(BlankLot) : lotXml);
  // The lot's rate comes from originalexchangerate, whereas an item's comes from exchangerate.
  FRate = RateOf(FLot, "originalexchangerate");
  FValues = TLotValues();
  FValues.Name = GetAttribute(FLot, "name");
  FValues.BidDecrementPercent = IntegerAttribute(FLot, "isminimumbiddecrementpercent", 0) == 1;
  FValues.BidderDecrementPercent = IntegerAttribute(FLot, "isminimumbidderdecrementpercent", 0) == 1;
  const Extended bid = XmlStrToFloatDef(GetAttribute(FLot, "minimumbiddecrement"), 0);
  const Extended bidder = XmlStrToFloatDef(GetAttribute(FLot, "minimumbidderdecrement"), 0);
  // A percentage is not an amount of money and skips the conversion, so the percent flags must be
  // read first. A stored 5 marked as percent shows as 5 at any rate; a nominal 5 goes through the
  // exchange rate.
  FValues.BidDecrement = FValues.BidDecrementPercent ? bid : ApplyExchangeRate(true, FRate, bid);
  FValues.BidderDecrement = FValues.BidderDecrementPercent ? bidder : ApplyExchangeRate(true, FRate, bidder);
  const bool equal = ItemsHaveEqualQuantity(FLot);
  // Per-unit pricing is on when the attribute is missing, but type 2 and lots with unequal
  // quantities force it off. Only type 1 lets the user change it, so the package types keep a
  // stored value the user cannot edit.
  FValues.PerUnitPricing = FLotType != 2 && equal && IntegerAttribute(FLot, "perunitpricing", 1) != 0;
  FPerUnitEnabled = FLotType == 1 && equal;
  FValues.DoNotOpen = GetAttribute(FLot, "canopen") != "1";
  FValues.AllowFirstPlaceTies = GetAttribute(FLot, "bidtietype") == "0";
  FCandidates.clear();
  // FCandidates and MemberChecks grow together, one entry each per candidate, and GetLotXML later
  // pairs the checks with the lots by position. Skipping a candidate in just one of them would
  // tick the wrong lots. A lotid that is not a number makes StrToInt raise and ends the load.
  for (const TXMLNode& candidate : CandidateNodes()) {
    FCandidates.push_back({Translate(LotPropertiesTextNamespace, SLotDisplayLot) + " " +
                               std::to_string(StrToInt(GetAttribute(candidate, "lotid"))) + ": " +
                               GetAttribute(candidate, "name"),
                           GetAttribute(candidate, "internallotid")});
    FValues.MemberChecks.push_back(!MemberOf(candidate).IsEmpty());
  }
}

// Lists the event's lots that a package may contain; other lot types get an empty list. FEvent is
// replaced only by Load, so repeated calls give the same lots in the same order, which the pairing
// by index relies on.
std::vector<TXMLNode> TLotProperties::CandidateNodes() const {
  std::vector<TXMLNode> nodes;
  if (!IsPackage()) return nodes;
  // Type 3 tests whether the package attribute is present at all, not what its value is. Type 4
  // instead accepts only lots whose lottypeid is "1".
  const char* query = FLotType == 3 ? "qn:lotgroups/qn:lotgroup/qn:lot[not(@package)]"
                                    : "qn:lotgroups/qn:lotgroup/qn:lot[@lottypeid = \"1\"]";
  for (const TXMLNode& node : FEvent.SelectNodes(query)) nodes.push_back(node);
  return nodes;
}

// Finds the lot's metalot entry for a candidate by internallotid, or gives an empty node.
// XPathStringLiteral quotes the id so that its characters cannot break the query.
TXMLNode TLotProperties::MemberOf(const TXMLNode& candidate) const {
  return FLot.SelectSingleNode("qn:metalots/qn:metalot[@internallotid = " +
                               XPathStringLiteral(GetAttribute(candidate, "internallotid")) + "]");
}

std::string TLotProperties::Caption() const {
  // A type outside 1 to 4 falls back to the first entry, so the array is never read out of bounds.
  const int index = FLotType >= 1 && FLotType <= 4 ? FLotType - 1 : 0;
  return Translate(LotPropertiesTextNamespace, SLotCaptions[index]);
}

int TLotProperties::HelpTopic() const { return LotHelpTopics[FLotType >= 1 && FLotType <= 4 ? FLotType - 1 : 0]; }

std::string TLotProperties::StepWord() const {
  return Translate(LotPropertiesTextNamespace, FForward ? SCaptionIncrement : SCaptionDecrement);
}

std::string TLotProperties::DecrementsLabel() const {
  return Format(Translate(LotPropertiesTextNamespace, SCaptionMinimumBidDecrements), {StepWord()});
}
std::string TLotProperties::BidDecrementLabel() const {
  return Format(Translate(LotPropertiesTextNamespace, SCaptionMinimumBidDecrement), {StepWord()});
}
std::string TLotProperties::BidderDecrementLabel() const {
  return Format(Translate(LotPropertiesTextNamespace, SCaptionMinimumBidderDecrement), {StepWord()});
}

void TLotProperties::CheckFinish(const TLotValues& values) const {
  // Only packages need members. A package for which the event offers no candidates is refused too,
  // since there is no check that could be set.
  if (!IsPackage()) return;
  for (const bool checked : values.MemberChecks)
    if (checked) return;
  throw EPropertiesFinishError(Translate(LotPropertiesTextNamespace, SErrorNoMetaLots), "ListViewLots");
}

// Only the element is replaced. The values, rate and per-unit state from Load stay, and GetLotXML
// then writes its values over this new element, so attributes it does not write keep what the
// advanced settings gave them.
void TLotProperties::SetLotElementXML(const std::string& xml) { FLot = ParseElement(xml); }

std::string TLotProperties::GetLotXML(const TLotValues& values, bool changed) {
  SetAttribute(FLot, "name", values.Name);
  SetAttribute(FLot, "internaleventid", GetAttribute(FEvent, "internaleventid"));
  if (GetAttribute(FLot, "internallotid").empty()) SetAttribute(FLot, "internallotid", NewRegistryGuid());
  SetAttribute(FLot, "canopen", values.DoNotOpen ? "0" : "1");
  SetAttribute(FLot, "bidtietype", values.AllowFirstPlaceTies ? "0" : "1");
  // Reverses the conversion made in Load and follows the percent flag in the values passed in,
  // which may differ from the loaded one. Switching from nominal to percent therefore stores the
  // number as typed.
  const Extended bid =
      values.BidDecrementPercent ? values.BidDecrement : DivideByExchangeRate(values.BidDecrement, FRate);
  const Extended bidder =
      values.BidderDecrementPercent ? values.BidderDecrement : DivideByExchangeRate(values.BidderDecrement, FRate);
  SetAttribute(FLot, "minimumbiddecrement", FloatToXmlStr(bid));
  SetAttribute(FLot, "minimumbidderdecrement", FloatToXmlStr(bidder));
  SetAttribute(FLot, "isminimumbiddecrementpercent", values.BidDecrementPercent ? "1" : "0");
  SetAttribute(FLot, "isminimumbidderdecrementpercent", values.BidderDecrementPercent ? "1" : "0");
  SetAttribute(FLot, "perunitpricing", values.PerUnitPricing ? "1" : "0");
  SetAttribute(FLot, "package", IsPackage() ? "true" : "");
  SetAttribute(FLot, "lottypeid", std::to_string(FLotType));
  if (changed) SetAttribute(FLot, "modified", "true");
  // A lot that is not a package may still hold members from before. They are marked deleted, not
  // removed, so the returned XML still shows which entries went away.
  if (!IsPackage()) {
    for (const TXMLNode& member : FLot.SelectNodes("qn:metalots/qn:metalot")) SetAttribute(member, "deleted", "true");
    return FLot.Xml();
  }
  TXMLNode metalots = FLot.SelectSingleNode("qn:metalots");
  if (!metalots) metalots = AppendElementNS(FLot, "qn:metalots", {}, QnNamespace);
  const std::vector<TXMLNode> candidates = CandidateNodes();
  // Check i belongs to candidate i of the list built in Load. The second bound covers a shorter
  // MemberChecks: candidates beyond its end keep their membership as it is.
  for (size_t i = 0; i < candidates.size() && i < values.MemberChecks.size(); ++i) {
    const TXMLNode member = MemberOf(candidates[i]);
    // A checked lot without an entry gets a new one, an unchecked lot with an entry is marked
    // deleted, and a checked lot with an entry has its deleted mark cleared, so ticking it again
    // restores the old entry instead of adding a second. An unchecked lot without an entry needs
    // nothing.
    if (values.MemberChecks[i] && !member) {
      TXMLNode added = AppendElementNS(metalots, "qn:metalot", {}, QnNamespace);
      SetAttribute(added, "internallotid", GetAttribute(candidates[i], "internallotid"));
      SetAttribute(added, "modified", "true");
    } else if (!values.MemberChecks[i] && member) {
      SetAttribute(member, "deleted", "true");
    } else if (member) {
      SetAttribute(member, "deleted", "");
    }
  }
  return FLot.Xml();
}

// ---- Lot group ------------------------------------------------------------------------------------

bool IsInTimeWindow(const std::string& now, const std::string& start, const std::string& end) {
  if (now.empty() || start.empty() || end.empty()) return false;
  // Plain text comparison gives time order only because the texts share one fixed-width form with
  // the largest unit first: hour "09" sorts before "10", whereas "9" would not.
  return start <= now && now <= end;
}

void TLotGroupProperties::Load(const std::string& groupXml, const std::string& eventXml) {
  FEvent = ParseElement(eventXml);
  FNew = groupXml.empty();
  FGroup = ParseElement(FNew ? std::string(BlankLotGroup) : groupXml);
  FEventType = IntegerAttribute(FEvent, "eventtype", 0);
  FValues = TLotGroupValues();
  // Needs FGroup and FEvent to be set already. It fills only the times and FDuration; the
  // remaining values follow below.
  InitialiseTimes(FValues);
  FValues.Name = GetAttribute(FGroup, "name");
  // Live refers to the whole event's window, not this group's. It must be known before
  // LockedVisible is asked, as must FEventType.
  FLive = IsInTimeWindow(GetAttribute(FEvent, "servertime"), GetAttribute(FEvent, "starttime"),
                         GetAttribute(FEvent, "endtime"));
  const bool hasStart = !GetAttribute(FGroup, "starttime").empty();
  // An existing group without a start time is one saved with undetermined dates, so it loads as
  // locked; a new group also lacks a start but is not. The next line drops the lock where the
  // control is hidden, so it cannot act unseen.
  FValues.Locked = (!FNew && !hasStart) || GetAttribute(FGroup, "timelocked") == "true";
  if (!LockedVisible()) FValues.Locked = false;
  // A new group inherits its timings from the event, an existing one uses its own. The numbers
  // below apply when the chosen element has no readable value.
  const TXMLNode defaults = FNew ? FEvent : FGroup;
  FValues.AutoExtendSeconds = IntegerAttribute(defaults, "autoextendseconds", 120);
  FValues.SpotlightSeconds = IntegerAttribute(defaults, "spotlightseconds", 300);
  FValues.PendingSeconds = IntegerAttribute(defaults, "pendingseconds", 300);
  FValues.AutoExtendType = IntegerAttribute(defaults, "autoextendtype", 1) == 2 ? 2 : 1;
  FChangedAtStart = FNew || !hasStart || GetAttribute(FGroup, "endtime").empty();
  FReopened = false;
}

// A group with its own start keeps its times. Otherwise the last group of the event is the model
// and the proposal follows it with equal length: after 10:00 to 10:30 comes 10:30 to 11:00. If the
// model has no start either, today at noon is used.
void TLotGroupProperties::InitialiseTimes(TLotGroupValues& values) {
  const bool own = !GetAttribute(FGroup, "starttime").empty();
  const TXMLNode model = own ? FGroup : FEvent.SelectSingleNode("qn:lotgroups/qn:lotgroup[last()]");
  if (!GetAttribute(model, "starttime").empty()) {
    const TDateTime start = ISOUTCToLocalDateTime(GetAttribute(model, "starttime"));
    const std::string endText = GetAttribute(model, "endtime");
    // A model without an end counts as having zero length, so start and end are then proposed as
    // the same moment.
    const TDateTime end = endText.empty() ? start : ISOUTCToLocalDateTime(endText);
    values.Start = own ? start : end;
    values.End = own ? end : end + (end - start);
  } else {
    values.Start = Today() + 12.0 / 24;
    // The fraction is hours divided by 24, so 12.5 / 24 is 12:30.
    values.End = Today() + 12.5 / 24;
  }
  FDuration = values.End - values.Start;
}

// One control has two meanings: in a live event it locks the times, otherwise it marks them as
// undetermined. GetLotGroupXML makes the same distinction.
std::string TLotGroupProperties::LockedCaption() const {
  return Translate(LotGroupPropertiesTextNamespace, FLive ? SCaptionLocked : SCaptionUndeterminedDate);
}

// The answer depends on the event and the entered end, not on FReopened, so it can stay true after
// SetReopened. A caller that asks again has to remember that the question was already answered.
bool TLotGroupProperties::NeedsReopenQuestion(const TLotGroupValues& values) const {
  if (FEventType != 1 && FEventType != 3) return false;
  const std::string server = GetAttribute(FEvent, "servertime");
  if (server.empty() || values.End <= ISOUTCToLocalDateTime(server)) return false;
  if (GetAttribute(FEvent, "havebidspublished") != "1") return false;
  return !NodeExists(FEvent, "qn:lotgroups/qn:lotgroup[@isreopensealedbidlots = 1]");
}

std::string TLotGroupProperties::ReopenQuestion() const {
  return Translate(LotGroupPropertiesTextNamespace, SReOpenSealedBidLotPrompt);
}

void TLotGroupProperties::CheckFinish(const TLotGroupValues& values) const {
  if (values.Start > values.End)
    throw EPropertiesFinishError(Translate(LotGroupPropertiesTextNamespace, SErrorEndTimeBeforeStartTime),
                                 "DateTimePickerStartDate");
}

std::string TLotGroupProperties::GetLotGroupXML(const TLotGroupValues& values, bool changed) {
  // The user's consent reaches the XML only here. Without SetReopened the attribute is left
  // untouched, so a flag stored earlier remains.
  if (FReopened) SetAttribute(FGroup, "isreopensealedbidlots", "1");
  if (GetAttribute(FGroup, "internallotgroupid").empty()) SetAttribute(FGroup, "internallotgroupid", NewRegistryGuid());
  SetAttribute(FGroup, "name", values.Name);
  const bool locked = LockedVisible() && values.Locked;
  // Outside a live event, locked means undetermined, and this is stored as empty times, which Load
  // recognises by the missing start. In a live event the times are kept and timelocked carries the
  // lock instead.
  if (locked && !FLive) {
    SetAttribute(FGroup, "starttime", "");
    SetAttribute(FGroup, "endtime", "");
  } else {
    SetAttribute(FGroup, "starttime", LocalDateTimeToISOUTC(values.Start));
    SetAttribute(FGroup, "endtime", LocalDateTimeToISOUTC(values.End));
  }
  SetAttribute(FGroup, "timelocked", locked && FLive ? "true" : "");
  SetAttribute(FGroup, "autoextendseconds", std::to_string(values.AutoExtendSeconds));
  SetAttribute(FGroup, "spotlightseconds", std::to_string(values.SpotlightSeconds));
  SetAttribute(FGroup, "pendingseconds", std::to_string(values.PendingSeconds));
  // A TDateTime counts days, so seconds are divided by the 86400 in a day. With 300 pending
  // seconds, an end of 12:30 gives 12:35.
  SetAttribute(FGroup, "pendingtime", LocalDateTimeToISOUTC(values.End + values.PendingSeconds / 86400.0));
  SetAttribute(FGroup, "autoextendtype", values.AutoExtendType == 2 ? "2" : "1");
  if (changed) SetAttribute(FGroup, "modified", "true");
  return FGroup.Xml();
}
