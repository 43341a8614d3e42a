/*
 * Keeps the lots, items and bid windows of a Dutch live event in step while they are created,
 * moved, swapped, pasted and deleted, and builds their previews. The constructor reads the project
 * XML and makes sure the event has a bid value unit, which new and pasted lots then take over. A
 * lot finds its item through its formula and its window through a link; AttachBidValue and
 * DetachBidValues change the formula and the window's bid values together. Several changes, such
 * as swapping or deleting lots, also call ResetPauseState. Prices and intervals come from an
 * engine loaded from the live event.
 */
#include "client/liveauction/UnitMediatorQVDutchLotsAndItems.h"

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/liveauction/DutchLiveEvent.h"
#include "client/liveauction/LiveEventLoaders.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string ReplaceFirstS(const std::string& format, const std::string& value) {
  // The value is the user's text: it is put in place of the token, never used as a format.
  const size_t at = format.find("%s");
  // A format without the token comes back unchanged and the value is dropped. "Copy of %s" with
  // the value "A%s" gives "Copy of A%s": a token inside the value stays as typed.
  return at == std::string::npos ? format : format.substr(0, at) + value + format.substr(at + 2);
}

// Leads from the edited window to the engine's window of the same id. Null stands for an unknown
// id as well as a window of another kind; the callers turn it into "-" or a count of 0.
TDutchLiveEventBidWindow* EngineWindow(TLiveEvent& engine, TQVLiveEventBidWindow& window) {
  return dynamic_cast<TDutchLiveEventBidWindow*>(
      engine.GetBidWindows().FindByID(window.GetLiveEventBidWindowID().GetAsString()));
}

// Picks a price setting by number: 0 is the minimum, 1 the maximum and anything else the interval.
// This lets ReplaceLot compare all three in a loop. A lot whose helper is not the Dutch one raises
// std::bad_cast.
double DutchValue(TQVLiveEventLot& lot, int which) {
  auto& helper = dynamic_cast<TQVDutchLiveEventLotHelper&>(lot.GetHelper());
  switch (which) {
    case 0: return helper.GetMinPrice().GetAsFloat();
    case 1: return helper.GetMaxPrice().GetAsFloat();
    default: return helper.GetPriceInterval().GetAsFloat();
  }
}

}  // namespace

// The caller owns the engine and has to keep it while using windows or units found in it. If
// loading raises, the partly filled engine is freed on the way out.
std::unique_ptr<TLiveEvent> LoadDutchEngine(TQVLiveEvent& liveEvent) {
  auto engine = std::make_unique<TDutchLiveEvent>();
  TDutchLiveEventLoader loader(*engine, liveEvent);
  loader.Load(liveEvent, *engine);
  return engine;
}

void ApplyCurrencySymbol(TQVLiveEventBidValueUnit& unit, int currencyId) {
  TXMLNode currency;
  if (GLocaleDefinitions)
    currency = GLocaleDefinitions.SelectSingleNode("qn:currencies/qn:currency[@currencyid=" +
                                                   XPathStringLiteral(std::to_string(currencyId)) + "]");
  std::string text = GetAttribute(currency, "currencysymbol");
  // A currency without a symbol is shown by its code. The text then goes before or after the
  // amount, as the locale definitions say; without that attribute it goes after.
  if (text.empty()) text = GetAttribute(currency, "currencycode");
  if (GetAttribute(currency, "currencybeforeamount") == "1")
    unit.GetPrefix().SetAsString(text);
  else
    unit.GetSuffix().SetAsString(text);
}

bool ProjectSignificantDigits(const TXMLNode& project, int& digits) {
  // False leaves the caller's number untouched, so a project without the attribute is told apart
  // from one that asks for 0 digits.
  if (!project || !project.HasAttribute("significantdigits")) return false;
  digits = StrToInt(project.GetAttribute("significantdigits"));
  return true;
}

TMediatorQVDutchLotsAndItems::TMediatorQVDutchLotsAndItems(TQVLiveEvent& liveEvent, const std::string& eventXml,
                                                           IQVClipboard& clipboard)
    : FLiveEvent(liveEvent) {
  // Blank text, text that does not parse and an empty result all end in the same translated error,
  // so the caller has one failure to handle.
  if (Trim(eventXml).empty()) throw EQuarnelError(Text(SInvalidEventData));
  try {
    FProjectElement = LoadXML(eventXml);
  } catch (const std::exception&) {
    throw EQuarnelError(Text(SInvalidEventData));
  }
  if (!FProjectElement) throw EQuarnelError(Text(SInvalidEventData));
  EnsureQnSelection(FProjectElement);
  // Needs the project element loaded above, because the unit's currency is read from it.
  SetupBidValueUnit();
  FClipboard = std::make_unique<TQVDataObjectClipboard>(clipboard);
}

TMediatorQVDutchLotsAndItems::~TMediatorQVDutchLotsAndItems() = default;

std::string TMediatorQVDutchLotsAndItems::Text(const std::string& literal) const {
  return ::Translate(std::string(ClassName()), literal);
}

void TMediatorQVDutchLotsAndItems::SetupBidValueUnit() {
  TQVLiveEventBidValueUnit* unit = nullptr;
  const std::string unitId = FLiveEvent.GetLiveEventBidValueUnitID().GetAsString();
  if (!unitId.empty()) unit = FLiveEvent.GetBidValueUnits().FindByID(unitId);
  // Covers both an event without a unit id and one whose id is not in the list. In either case the
  // event is pointed to the new unit, so later lookups succeed.
  if (unit == nullptr) {
    unit = &FLiveEvent.AddBidValueUnit();
    FLiveEvent.GetLiveEventBidValueUnitID().SetAsString(unit->GetLiveEventBidValueUnitID().GetAsString());
  }
  // An absent currency is the default one; any other text that is no integer is refused.
  const std::string currency = FProjectElement.GetAttribute("currencyid");
  unit->GetCurrencyID().SetAsInteger(currency.empty() ? 0 : StrToInt(currency));
  ApplyCurrencySymbol(*unit, unit->GetCurrencyID().GetAsInteger());
}

std::vector<TQVLiveEventLot*> TMediatorQVDutchLotsAndItems::LiveLots() const { return FLiveEvent.LiveLots(); }

void TMediatorQVDutchLotsAndItems::ApplyProjectDigits(TQVDataObject&, TQVIntegerProperty& digits) {
  int value = 0;
  // Without digits in the project the record keeps the ones it has.
  if (ProjectSignificantDigits(FProjectElement, value)) digits.SetAsInteger(value);
}

// Gives the new lot a window of its own and the event's unit and bid direction. It makes no item,
// so Validate refuses the event until one is attached to the lot.
TQVLiveEventLot& TMediatorQVDutchLotsAndItems::CreateLot() {
  TQVLiveEventLot& lot = FLiveEvent.AddLot();
  lot.GetLiveEventBidValueUnitID().SetAsString(FLiveEvent.GetLiveEventBidValueUnitID().GetAsString());
  lot.GetBidDirectionID().SetAsInteger(FLiveEvent.GetBidDirectionID().GetAsInteger());
  ApplyProjectDigits(lot, lot.GetSignificantDigits());
  TQVLiveEventBidWindow& window = FLiveEvent.AddBidWindow();
  window.AddLot(&lot);
  return lot;
}

void TMediatorQVDutchLotsAndItems::CheckLotHasNoItem(TQVLiveEventLot& lot) {
  // A lot holds at most one item here, and attaching a second would overwrite the formula that
  // names the first.
  if (GetLotBidValue(lot) != nullptr) throw EQuarnelError(Text(SLotHasBidValue));
}

// The event is a parameter so that an item can also be made in a copy. The item belongs to no lot
// until AttachBidValue, and its unit is set separately by SetBidValueUnit.
TQVLiveEventBidValue& TMediatorQVDutchLotsAndItems::CreateBidValue(TQVLiveEvent& liveEvent) {
  TQVLiveEventBidValue& bidValue = liveEvent.AddBidValue();
  bidValue.GetBiddersCanModify().SetAsBoolean(true);
  ApplyProjectDigits(bidValue, bidValue.GetSignificantDigits());
  return bidValue;
}

TQVLiveEventBidValue* TMediatorQVDutchLotsAndItems::GetLotBidValue(TQVLiveEvent& liveEvent, TQVLiveEventLot& lot) {
  const std::vector<TQVLiveEventBidValue*> values = lot.GetBidValuesFrom(liveEvent.GetBidValues());
  // Should a formula yield several values, the first one counts as the lot's item; null means the
  // lot has none.
  return values.empty() ? nullptr : values.front();
}

TQVLiveEventBidWindow* TMediatorQVDutchLotsAndItems::GetLotBidWindow(TQVLiveEvent& liveEvent, TQVLiveEventLot& lot) {
  const std::vector<TQVLiveEventBidWindow*> windows = liveEvent.GetBidWindowsOfLot(&lot);
  return windows.empty() ? nullptr : windows.front();
}

std::unique_ptr<TQVLiveEvent> TMediatorQVDutchLotsAndItems::CopyLiveEvent(TQVLiveEvent& liveEvent) const {
  return TQVLiveEvent::CreateCopy(liveEvent);
}

void TMediatorQVDutchLotsAndItems::ReplaceLiveEvent(TQVLiveEvent& source, TQVLiveEvent& target) {
  target.Replace(source);
}

void TMediatorQVDutchLotsAndItems::ReplaceLot(TQVLiveEventLot& source, TQVLiveEventLot& target) {
  bool changed = false;
  // The comparison has to come before Replace, after which both lots hold the same prices. A
  // changed name or description alone does not reset the pause state.
  for (int which = 0; which < 3; ++which)
    if (DutchValue(source, which) != DutchValue(target, which)) changed = true;
  target.Replace(source);
  if (changed) ResetPauseState();
}

void TMediatorQVDutchLotsAndItems::ReplaceBidValue(TQVLiveEventBidValue* source, TQVLiveEventBidValue* target) {
  // Either side may be null, so a lot without an item can go through the same calls as one with an
  // item.
  if (source == nullptr || target == nullptr) return;
  target->Replace(*source);
}

void TMediatorQVDutchLotsAndItems::ReplaceBidWindow(TQVLiveEventBidWindow& source, TQVLiveEventBidWindow& target) {
  auto& a = dynamic_cast<TQVDutchLiveEventBidWindowHelper&>(source.GetHelper());
  auto& b = dynamic_cast<TQVDutchLiveEventBidWindowHelper&>(target.GetHelper());
  // Compared before Replace for the same reason as in ReplaceLot; here the time interval and the
  // close type are what count.
  const bool changed = a.GetTimeIntervalSeconds().GetText() != b.GetTimeIntervalSeconds().GetText() ||
                       a.GetCloseTypeID().GetAsInteger() != b.GetCloseTypeID().GetAsInteger();
  target.Replace(source);
  if (changed) ResetPauseState();
}

void TMediatorQVDutchLotsAndItems::ReplaceBidValueUnit(TQVLiveEventBidValueUnit& source,
                                                       TQVLiveEventBidValueUnit& target) {
  target.Replace(source);
}

void TMediatorQVDutchLotsAndItems::AttachBidValue(TQVLiveEventLot& lot, TQVLiveEventBidValue& bidValue) {
  // The formula comes first, since it says which bid values belong to the lot when they are added
  // to the window on the next line.
  lot.GetFormula().SetAsString("%" + bidValue.GetFieldName().GetAsString() + "%");
  FLiveEvent.AddLotBidValuesToBidWindow(GetLotBidWindow(lot), &lot);
}

void TMediatorQVDutchLotsAndItems::DetachBidValues(TQVLiveEventLot& lot) {
  // The opposite order to AttachBidValue: the window's entries are removed while the formula still
  // names the item, and "0" then leaves the lot with no item.
  FLiveEvent.RemoveLotBidValuesFromBidWindow(GetLotBidWindow(lot), &lot);
  lot.GetFormula().SetAsString("0");
}

void TMediatorQVDutchLotsAndItems::MoveBidValue(TQVLiveEventBidValue& bidValue, TQVLiveEventLot& targetLot) {
  // Taken before attaching, because afterwards the target lot would be in the list as well.
  const std::vector<TQVLiveEventLot*> before = FLiveEvent.GetLotsOfBidValue(&bidValue);
  AttachBidValue(targetLot, bidValue);
  // The target is skipped, so moving an item onto the lot it already has does not detach it. The
  // loop ends after the first other lot.
  for (TQVLiveEventLot* lot : before)
    if (!lot->IsSameNode(targetLot)) {
      DetachBidValues(*lot);
      break;
    }
}

void TMediatorQVDutchLotsAndItems::SetBidValueUnit(TQVLiveEventBidValue& bidValue) {
  bidValue.GetLiveEventBidValueUnitID().SetAsString(FLiveEvent.GetLiveEventBidValueUnitID().GetAsString());
}

void TMediatorQVDutchLotsAndItems::SwapLots(TQVLiveEventLot& a, TQVLiveEventLot& b) {
  TQVLiveEventBidWindow* wa = GetLotBidWindow(a);
  TQVLiveEventBidWindow* wb = GetLotBidWindow(b);
  const int ia = a.GetLotIndex().GetAsInteger();
  const int ib = b.GetLotIndex().GetAsInteger();
  a.GetLotIndex().SetAsInteger(ib);
  b.GetLotIndex().SetAsInteger(ia);
  // The windows trade places along with their lots, so both orders stay alike: lots at 2 and 5
  // become 5 and 2, and so do windows with those indexes. If one lot has no window, the window
  // order is left as it is.
  if (wa != nullptr && wb != nullptr) {
    const int xa = wa->GetBidWindowIndex().GetAsInteger();
    wa->GetBidWindowIndex().SetAsInteger(wb->GetBidWindowIndex().GetAsInteger());
    wb->GetBidWindowIndex().SetAsInteger(xa);
  }
  ResetPauseState();
}

void TMediatorQVDutchLotsAndItems::SetLotIndex(TQVLiveEventLot& lot, int index) {
  lot.GetLotIndex().SetAsInteger(index);
  // The window takes the same index as its lot, to keep the two orders together.
  if (TQVLiveEventBidWindow* window = GetLotBidWindow(lot)) window->GetBidWindowIndex().SetAsInteger(index);
}

void TMediatorQVDutchLotsAndItems::DeleteLot(TQVLiveEventLot* lot) {
  if (lot == nullptr) return;
  // Window and item are looked up through the lot, so this must happen before anything is unlinked
  // or deleted.
  TQVLiveEventBidWindow* window = GetLotBidWindow(*lot);
  TQVLiveEventBidValue* item = GetLotBidValue(*lot);
  // The lot leaves its window first, then item, lot and window are deleted, so the window goes
  // when it no longer holds the lot.
  if (window != nullptr) window->RemoveLot(lot);
  if (item != nullptr) FLiveEvent.DeleteBidValue(item);
  FLiveEvent.DeleteLot(lot);
  if (window != nullptr) FLiveEvent.DeleteBidWindow(window);
  ResetPauseState();
}

void TMediatorQVDutchLotsAndItems::DeleteBidValue(TQVLiveEventBidValue* bidValue) {
  if (bidValue == nullptr) return;
  const std::vector<TQVLiveEventLot*> lots = FLiveEvent.GetLotsOfBidValue(bidValue);
  // The lot is detached before the item goes, or its formula would name a field that no longer
  // exists.
  if (!lots.empty()) DetachBidValues(*lots.front());
  FLiveEvent.DeleteBidValue(bidValue);
}

// ---- Clipboard -------------------------------------------------------------------------------

void TMediatorQVDutchLotsAndItems::Copy(TQVDataObject& object) {
  TQVClipboardData data;
  data.Add(&object);
  // A lot travels with its window and item, as Paste keeps a lot only when a window comes with it.
  // Other objects are copied alone.
  if (auto* lot = dynamic_cast<TQVLiveEventLot*>(&object)) {
    if (TQVLiveEventBidWindow* window = GetLotBidWindow(*lot)) data.Add(window);
    if (TQVLiveEventBidValue* item = GetLotBidValue(*lot)) data.Add(item);
  }
  FClipboard->Copy(data);
}

bool TMediatorQVDutchLotsAndItems::CanPaste(TQVDataObject* target) {
  if (!FClipboard->HasData()) return false;
  TQVClipboardData data;
  FClipboard->Paste(data);
  bool lot = false;
  bool bidValue = false;
  for (int i = 0; i < data.Count(); ++i) {
    // The try block sits inside the loop, so one unreadable entry does not hide a lot or an item
    // elsewhere in the data.
    try {
      const TQVDataObjectClass& cls = data.GetItemClass(i);
      // Classes are compared by the address of their class record, so the match is exact and takes
      // no account of inheritance.
      if (&cls == &TQVLiveEventLot::ClassInfo) lot = true;
      if (&cls == &TQVLiveEventBidValue::ClassInfo) bidValue = true;
    } catch (const EQuarnelError&) {
      // What this page cannot read it does not offer to paste.
    }
  }
  // A lot can be pasted whatever is selected. An item alone needs a selected lot that has none; a
  // null target fails the cast and gives false.
  if (lot) return true;
  auto* targetLot = dynamic_cast<TQVLiveEventLot*>(target);
  return bidValue && targetLot != nullptr && GetLotBidValue(*targetLot) == nullptr;
}

bool TMediatorQVDutchLotsAndItems::Paste(TQVDataObject* target) {
  TQVClipboardData data;
  FClipboard->Paste(data);
  TQVLiveEventLot* lot = nullptr;
  TQVLiveEventBidWindow* window = nullptr;
  TQVLiveEventBidValue* bidValue = nullptr;
  // New records are made for the first lot, window and item in the data; further ones of the same
  // class are skipped. Whether they are kept is decided after the loop, when it is known what came
  // together.
  for (int i = 0; i < data.Count(); ++i) {
    const TQVDataObjectClass& cls = data.GetItemClass(i);
    if (&cls == &TQVLiveEventLot::ClassInfo && lot == nullptr) {
      const auto source = TQVDataObject::As<TQVLiveEventLot>(data.CreateObject(i));
      lot = &FLiveEvent.AddLot();
      // Replace overwrites everything with the source's values, so the field name and index that
      // the new record was given are saved here and put back afterwards.
      const std::string fieldName = lot->GetFieldName().GetAsString();
      const int index = lot->GetLotIndex().GetAsInteger();
      ReplaceLot(*source, *lot);
      lot->GetFieldName().SetAsString(fieldName);
      lot->GetLotIndex().SetAsInteger(index);
    } else if (&cls == &TQVLiveEventBidWindow::ClassInfo && window == nullptr) {
      const auto source = TQVDataObject::As<TQVLiveEventBidWindow>(data.CreateObject(i));
      window = &FLiveEvent.AddBidWindow();
      const int index = window->GetBidWindowIndex().GetAsInteger();
      ReplaceBidWindow(*source, *window);
      window->GetBidWindowIndex().SetAsInteger(index);
    } else if (&cls == &TQVLiveEventBidValue::ClassInfo && bidValue == nullptr) {
      const auto source = TQVDataObject::As<TQVLiveEventBidValue>(data.CreateObject(i));
      bidValue = &FLiveEvent.AddBidValue();
      const std::string fieldName = bidValue->GetFieldName().GetAsString();
      const int index = bidValue->GetBidValueIndex().GetAsInteger();
      ReplaceBidValue(source.get(), bidValue);
      // AttachBidValue builds the formula from this name. With the source's name left in place,
      // the pasted lot could refer to the original item.
      bidValue->GetFieldName().SetAsString(fieldName);
      bidValue->GetBidValueIndex().SetAsInteger(index);
    }
  }
  bool done = false;
  TQVLiveEventLot* receiver = nullptr;
  int digits = 0;
  const bool projectDigits = ProjectSignificantDigits(FProjectElement, digits);
  if (lot != nullptr && window != nullptr) {
    done = true;
    receiver = lot;
    // The ids came over with Replace and are cleared so that the copy does not pass for the
    // original lot.
    lot->GetLiveEventLotID().Clear();
    lot->GetInternalLotID().Clear();
    lot->GetLiveEventID().SetAsString(FLiveEvent.GetLiveEventID().GetAsString());
    lot->GetLiveEventBidValueUnitID().SetAsString(FLiveEvent.GetLiveEventBidValueUnitID().GetAsString());
    lot->GetBidDirectionID().SetAsInteger(FLiveEvent.GetBidDirectionID().GetAsInteger());
    if (projectDigits) lot->GetSignificantDigits().SetAsInteger(digits);
    lot->GetDisplayName().SetAsString(ReplaceFirstS(Text(SCopyOf), lot->GetDisplayName().GetAsString()));
    // The copied formula names the original's item. AttachBidValue writes a new one below if an
    // item was pasted too.
    lot->GetFormula().Clear();
    window->GetLiveEventBidWindowID().Clear();
    // The copy is a window of its own: it belongs to no project lot group yet and holds none of
    // the original's bid values (the pasted item is linked below).
    window->GetInternalLotGroupID().Clear();
    TQVLiveEventBidWindowBidValueList& valueLinks = window->GetBidValueLinks();
    while (valueLinks.Count() > 0) valueLinks.Remove(valueLinks.GetItem(0));
    // Links after the first are dropped, so that the pasted window holds a single lot.
    TQVLiveEventBidWindowLotList& lotLinks = window->GetLotLinks();
    while (lotLinks.Count() > 1) lotLinks.Remove(lotLinks.GetItem(1));
    if (lotLinks.Count() == 0) {
      window->AddLot(lot);
    } else {
      TQVLiveEventBidWindowLot& link = lotLinks.GetItem(0);
      // The remaining link is reused: its deletion mark is cleared and it is pointed to the pasted
      // window and lot. The ids were cleared above, so the link does not carry over the
      // original's.
      link.GetIsDeleted().Clear();
      link.GetLiveEventBidWindowID().SetAsString(window->GetLiveEventBidWindowID().GetAsString());
      link.GetLiveEventLotID().SetAsString(lot->GetLiveEventLotID().GetAsString());
    }
    ResetPauseState();
  } else {
    // A lot without its window (not what Copy makes) is not kept.
    if (lot != nullptr) FLiveEvent.DeleteLot(lot);
    if (window != nullptr) FLiveEvent.DeleteBidWindow(window);
    // The receiver is still null at this point, so an item in the same data can go to the selected
    // lot.
    lot = nullptr;
  }
  if (bidValue != nullptr) {
    // An item that came with a lot goes to that lot, and otherwise to the target, provided the
    // target is a lot without an item.
    if (receiver == nullptr) {
      auto* targetLot = dynamic_cast<TQVLiveEventLot*>(target);
      if (targetLot != nullptr && GetLotBidValue(*targetLot) == nullptr) {
        receiver = targetLot;
        done = true;
      }
    }
    if (receiver == nullptr) {
      // The loop has already added the item to the event, so it is taken out again when no lot can
      // receive it; done is still false here.
      FLiveEvent.DeleteBidValue(bidValue);
      return done;
    }
    // The item follows the bid direction of the lot that receives it, not that of the lot it was
    // copied from.
    bidValue->GetBidDirectionID().SetAsInteger(receiver->GetBidDirectionID().GetAsInteger());
    bidValue->GetLiveEventBidValueID().Clear();
    bidValue->GetInternalItemID().Clear();
    bidValue->GetLiveEventID().SetAsString(FLiveEvent.GetLiveEventID().GetAsString());
    bidValue->GetDisplayName().SetAsString(ReplaceFirstS(Text(SCopyOf), bidValue->GetDisplayName().GetAsString()));
    if (projectDigits) bidValue->GetSignificantDigits().SetAsInteger(digits);
    // Comes after the item's fields are set and puts it into both the formula and the window of
    // the receiving lot.
    AttachBidValue(*receiver, *bidValue);
  }
  return done;
}

// ---- Preview ---------------------------------------------------------------------------------

std::string TMediatorQVDutchLotsAndItems::FormatLotAmount(TLiveEvent& engine, TQVLiveEventLot& lot, double amount) {
  TLiveEventBidValueUnit* unit = engine.GetBidValueUnits().FindByID(lot.GetLiveEventBidValueUnitID().GetAsString());
  // A lot whose unit the engine does not hold shows the bare number, without currency text or the
  // lot's digits.
  if (unit == nullptr) return FloatToStr(amount);
  return unit->FormatValue(true, lot.GetSignificantDigits().GetAsInteger(), amount);
}

std::string TMediatorQVDutchLotsAndItems::FormatLotAmount(TQVLiveEventLot& lot, double amount) {
  // Loads an engine for this one amount. Code that formats several amounts passes its own engine
  // to the overload above and saves the repeated loading.
  const std::unique_ptr<TLiveEvent> engine = LoadDutchEngine(FLiveEvent);
  return FormatLotAmount(*engine, lot, amount);
}

std::string TMediatorQVDutchLotsAndItems::GetIntervalRange(TLiveEvent& engine, TQVLiveEventLot& lot, int interval) {
  // With no maximum price there is no range to show, and the engine is not asked for its
  // intervals.
  if (DutchValue(lot, 1) == 0) return "-";
  TQVLiveEventBidWindow* window = GetLotBidWindow(lot);
  TDutchLiveEventBidWindow* engineWindow = window ? EngineWindow(engine, *window) : nullptr;
  if (engineWindow == nullptr) return "-";
  return FormatLotAmount(engine, lot, static_cast<double>(engineWindow->GetIntervalMinPrice(interval))) + "-" +
         FormatLotAmount(engine, lot, static_cast<double>(engineWindow->GetIntervalMaxPrice(interval)));
}

std::string TMediatorQVDutchLotsAndItems::GetIntervalRange(TQVLiveEventLot& lot, int interval) {
  const std::unique_ptr<TLiveEvent> engine = LoadDutchEngine(FLiveEvent);
  return GetIntervalRange(*engine, lot, interval);
}

int TMediatorQVDutchLotsAndItems::GetIntervalCount(TQVLiveEventBidWindow& window) {
  const std::unique_ptr<TLiveEvent> engine = LoadDutchEngine(FLiveEvent);
  TDutchLiveEventBidWindow* engineWindow = EngineWindow(*engine, window);
  // A window missing from the engine counts as 0 intervals. Errors the engine raises for a bad
  // price range or interval are not caught here.
  return engineWindow ? engineWindow->GetIntervalCount() : 0;
}

std::string TMediatorQVDutchLotsAndItems::GetCloseTypeName(TQVLiveEventBidWindow& window) const {
  const int type = dynamic_cast<TQVDutchLiveEventBidWindowHelper&>(window.GetHelper()).GetCloseTypeID().GetAsInteger();
  // Guards the name table, which is read for 0 to 2; another id is shown as its number.
  if (type < 0 || type > 2) return std::to_string(type);
  return Text(SCloseTypeNames[type]);
}

std::string TMediatorQVDutchLotsAndItems::GetExchangeRate() const { return FProjectElement.GetAttribute("exchangerate"); }

std::string TMediatorQVDutchLotsAndItems::GetPreviewXML(TQVDataObject& object) {
  if (dynamic_cast<TQVLiveEvent*>(&object) != nullptr) return object.GetXML();
  // The attributes are added to a separate element parsed from the object's text, so the preview
  // leaves the object itself unchanged.
  const TXMLNode element = LoadXML(object.GetXML());
  const auto put = [&element](const char* name, const std::string& value) {
    // An empty value leaves the attribute out altogether instead of writing it blank.
    if (!value.empty()) element.SetAttribute(name, value);
  };
  if (auto* lot = dynamic_cast<TQVLiveEventLot*>(&object)) {
    TQVLiveEventBidWindow* window = GetLotBidWindow(*lot);
    if (window != nullptr) {
      // One engine serves the whole preview and is freed with it.
      const std::unique_ptr<TLiveEvent> engine = LoadDutchEngine(FLiveEvent);
      TDutchLiveEventBidWindow* engineWindow = EngineWindow(*engine, *window);
      const int count = engineWindow ? engineWindow->GetIntervalCount() : 0;
      put("startingrange", GetIntervalRange(*engine, *lot, 1));
      // Intervals count from 1, so the number of intervals is also the number of the last one:
      // with 4 intervals the two ranges are those of 1 and 4.
      put("finalrange", GetIntervalRange(*engine, *lot, count));
      put("bidinterval", FormatLotAmount(*engine, *lot, DutchValue(*lot, 2)));
      put("numberofintervals", std::to_string(count));
      put("timeinterval", std::to_string(dynamic_cast<TQVDutchLiveEventBidWindowHelper&>(window->GetHelper())
                                             .GetTimeIntervalSeconds()
                                             .GetAsInteger()));
      put("closetype", GetCloseTypeName(*window));
    }
  } else if (auto* bidValue = dynamic_cast<TQVLiveEventBidValue*>(&object)) {
    const std::string unitId = bidValue->GetLiveEventUnitID().GetAsString();
    // An empty id is not looked up, and without a unit the preview carries neither prefix nor
    // suffix.
    if (TQVLiveEventUnit* unit = unitId.empty() ? nullptr : FLiveEvent.GetUnits().FindByID(unitId)) {
      put("prefix", unit->GetPrefix().GetAsString());
      put("suffix", unit->GetSuffix().GetAsString());
    }
  }
  return element.Xml();
}

bool TMediatorQVDutchLotsAndItems::Validate(std::string& message) const {
  message.clear();
  int counted = 0;
  TQVLiveEventLotList& lots = FLiveEvent.GetLots();
  for (int i = 0; i < lots.Count(); ++i) {
    TQVLiveEventLot& lot = lots.GetItem(i);
    // Deleted lots stay in the list with a mark. They need no item and do not count as lots.
    if (lot.GetIsDeleted().GetAsBoolean()) continue;
    ++counted;
    // Stops at the first lot without an item and names it, so several such lots are reported one
    // at a time.
    if (GetLotBidValue(lot) == nullptr) {
      message = ReplaceFirstS(Text(SErrorDutchLotMustContainItem), lot.GetDisplayName().GetAsString());
      return false;
    }
  }
  // An event whose lots are all marked deleted is refused just like one that never had a lot.
  if (counted == 0) {
    message = Text(SErrorNoDutchLots);
    return false;
  }
  return true;
}
