/*
 * Implements a project's settings, attendees, currency format and value sums on top of data
 * objects bound to XML elements, plus the sealed state of a sealed bid. The project builds its
 * child collections on first use, stamps them with its own id and owns them until ClearCache drops
 * them. The calculations go through those same accessors, so asking for a sum or a currency can
 * create the lots or settings child. Currency questions start at the currencyid setting, whose
 * value is then matched against the locale definitions or compared with the lots.
 */
#include "client/projects/UnitQVProject.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVDateTime.h"
#include "client/projects/UnitQVEventExcelBidFields.h"
#include "platform/rtl/SysUtils.h"

const TQVDataObjectClass TQVEventSetting::ClassInfo =
    TQVDataObjectClass::Of<TQVEventSetting>("TQVEventSetting").WithElementName("qn:eventsetting");
// Item, list and parent descriptions stand in this order because each uses the one before it, and
// objects in one source file are dynamically initialized in order of definition.
const TQVDataObjectListClass TQVEventSettingList::ClassInfo =
    TQVDataObjectListClass::Of<TQVEventSettingList>("TQVEventSettingList").WithItemClass(TQVEventSetting::ClassInfo);
const TQVDataObjectClass TQVEventSettings::ClassInfo =
    TQVDataObjectClass::Of<TQVEventSettings>("TQVEventSettings")
        .WithElementName("qn:eventsettings")
        .WithList(TQVEventSettingList::ClassInfo, "qn:eventsetting");
const TQVDataObjectClass TQVEventAttendee::ClassInfo =
    TQVDataObjectClass::Of<TQVEventAttendee>("TQVEventAttendee").WithElementName("qn:eventattendee");
const TQVDataObjectListClass TQVEventAttendeeList::ClassInfo =
    TQVDataObjectListClass::Of<TQVEventAttendeeList>("TQVEventAttendeeList")
        .WithItemClass(TQVEventAttendee::ClassInfo);
const TQVDataObjectClass TQVEventAttendees::ClassInfo =
    TQVDataObjectClass::Of<TQVEventAttendees>("TQVEventAttendees")
        .WithElementName("qn:eventattendees")
        .WithList(TQVEventAttendeeList::ClassInfo, "qn:eventattendee");
const TQVDataObjectClass TQVProject::ClassInfo =
    TQVDataObjectClass::Of<TQVProject>("TQVProject").WithElementName("qn:event");
const TQVDataObjectClass TQVProjectSealedBidState::ClassInfo =
    TQVDataObjectClass::Of<TQVProjectSealedBidState>("TQVProjectSealedBidState")
        .WithElementName("qn:projectsealedbidstate");

// ---- Settings -------------------------------------------------------------------------------------

bool TQVEventSetting::Validate() {
  // A missing key raises its own message instead of returning false, so true is the only value a
  // caller gets back.
  if (!GetApplicationTypeID().HasValue()) throw EQVProjectError(Translate(SErrorNoSettingApplicationType));
  if (!GetApplicationID().HasValue()) throw EQVProjectError(Translate(SErrorNoSettingApplicationID));
  if (!GetEventSettingTypeID().HasValue()) throw EQVProjectError(Translate(SErrorNoSettingTypeID));
  return true;
}

TQVEventSetting* TQVEventSettings::FindByName(std::string_view name) {
  TQVEventSettingList& list = GetList();
  // The list keeps ownership of the setting returned; the pointer must not outlive it.
  for (int i = 0; i < list.Count(); ++i)
    if (SameText(list.GetItem(i).GetName().GetAsString(), name)) return &list.GetItem(i);
  return nullptr;
}

bool TQVEventSettings::FindSettingTypeID(std::string_view name, int& id) {
  int position = 0;
  for (const char* known : EventSettingTypeNames) {
    // Counted before the comparison, which makes the ids 1-based: "significantdigits" gives 4 and
    // "currencyid" gives 16. Inserting a name in the middle of the table would therefore shift the
    // id of each later one. On failure id is left untouched.
    ++position;
    if (SameText(known, name)) {
      id = position;
      return true;
    }
  }
  return false;
}

TQVEventSetting& TQVEventSettings::AddSetting(std::string_view name) {
  // Both checks run before anything is created, so a refused name leaves the list unchanged. The
  // duplicate check ignores case, as FindByName does.
  if (FindByName(name) != nullptr) throw EQVProjectError(Translate(SErrorSettingAlreadyExists));
  int typeId = 0;
  if (!FindSettingTypeID(name, typeId)) throw EQVProjectError(Translate(SErrorInvalidSettingTypeName));
  std::unique_ptr<TQVEventSetting> item = TQVEventSetting::CreateNewChild(*this);
  // Taken before the move below, which empties item; the setting itself then belongs to the list.
  TQVEventSetting& setting = *item;
  // Copied only when the collection has a type, so that a missing one is not turned into a number
  // here.
  if (GetApplicationTypeID().HasValue()) setting.GetApplicationTypeID().SetAsInteger(GetApplicationTypeID().GetAsInteger());
  setting.GetApplicationID().SetAsString(GetApplicationID().GetAsString());
  setting.GetEventSettingTypeID().SetAsInteger(typeId);
  setting.GetName().SetAsString(name);
  AddItem(std::move(item));
  return setting;
}

// ---- Attendees ------------------------------------------------------------------------------------

void TQVEventAttendee::ClearCache() {
  inherited::ClearCache();
  FPermissions.reset();
}

TQVPermissions& TQVEventAttendee::GetPermissions() {
  if (!FPermissions) FPermissions = TQVPermissions::CreateChild(*this);
  return *FPermissions;
}

std::string TQVEventAttendee::GetDisplayName(bool withCompany) {
  std::string name = GetFirstName().GetAsString() + " " + GetLastName().GetAsString();
  if (withCompany) name += " (" + GetCompanyName().GetAsString() + ")";
  return name;
}

// ---- Currency -------------------------------------------------------------------------------------

std::string CurrencySymbolOf(const TXMLNode& currency) {
  const std::string code = GetAttribute(currency, "currencychar");
  int value = 0;
  // An empty, non-numeric, zero or unassigned code falls through to currencysymbol. As an example,
  // "128" is byte 0x80, the euro sign in Windows-1252, and "384" gives the same byte because only
  // the low 8 bits count.
  if (!code.empty() && TryStrToInt(code, value)) {
    const auto byte = static_cast<unsigned char>(value & 0xFF);
    if (byte != 0 && IsWindows1252Assigned(byte)) {
      std::string symbol;
      AppendUtf8(symbol, Windows1252ToCodePoint(byte));
      return symbol;
    }
  }
  return GetAttribute(currency, "currencysymbol");
}

namespace {

// The settingvalue of the "currencyid" setting; "0" without one.
std::string ProjectCurrencyID(TQVEventSettings& settings) {
  TQVEventSetting* setting = settings.FindByName("currencyid");
  return setting ? setting->GetSettingValue().GetAsString() : "0";
}

}  // namespace

// Negative when less was saved than projected: 1000 projected and 800 implemented give -200.
Extended CalcSavingsVariance(Extended projected, Extended implemented) { return implemented - projected; }

// ---- The project ----------------------------------------------------------------------------------

void TQVProject::ClearCache() {
  // Destroys the children, so references handed out earlier by GetLots, GetAttendees, GetSettings
  // or GetAward are dead after this call. The next access builds them anew.
  inherited::ClearCache();
  FLots.reset();
  FAttendees.reset();
  FSettings.reset();
  FAward.reset();
}

TQVEventAward& TQVProject::GetAward() {
  if (!FAward) {
    FAward = TQVEventAward::CreateChild(*this);
    // The id is copied once, when the child is made; a later change of the project's id reaches
    // the child only after ClearCache. The same holds for the other three children.
    FAward->GetInternalEventID().SetAsString(GetInternalEventID().GetAsString());
  }
  return *FAward;
}

TQVLots& TQVProject::GetLots() {
  if (!FLots) {
    FLots = TQVLots::CreateChild(*this);
    FLots->GetInternalEventID().SetAsString(GetInternalEventID().GetAsString());
  }
  return *FLots;
}

TQVEventAttendees& TQVProject::GetAttendees() {
  if (!FAttendees) {
    FAttendees = TQVEventAttendees::CreateChild(*this);
    FAttendees->GetInternalEventID().SetAsString(GetInternalEventID().GetAsString());
  }
  return *FAttendees;
}

TQVEventSettings& TQVProject::GetSettings() {
  if (!FSettings) {
    FSettings = TQVEventSettings::CreateChild(*this);
    // Settings are keyed by a general application id and type rather than an event id; AddSetting
    // passes both on to each new setting.
    FSettings->GetApplicationID().SetAsString(GetInternalEventID().GetAsString());
    FSettings->GetApplicationTypeID().SetAsInteger(ProjectSettingApplicationType);
  }
  return *FSettings;
}

TCurrencyFormatData TQVProject::GetCurrencyFormat(const TXMLNode& localeDefinitions) {
  // The first successful call decides: later calls ignore their localeDefinitions, even if the
  // first one was given none and kept the default symbol and code.
  if (FCurrencyFormatComputed) return FCurrencyFormat;
  TCurrencyFormatData format;
  TQVEventSettings& settings = GetSettings();
  const std::string currencyId = ProjectCurrencyID(settings);
  TXMLNode currency;
  if (localeDefinitions) {
    EnsureQnSelection(localeDefinitions);
    // The id comes from the project: it enters the query only as a string literal.
    currency = localeDefinitions.SelectSingleNode("qn:currencies/qn:currency[@currencyid = " +
                                                  XPathStringLiteral(currencyId) + "]");
  }
  if (currency) {
    format.CurrencySymbol = CurrencySymbolOf(currency);
    format.CurrencyCode = GetAttribute(currency, "currencycode");
    // Code "EUR" with symbol "€" becomes "EUR €"; without a symbol the code stands alone.
    if (!format.CurrencySymbol.empty()) format.CurrencyCode += " " + format.CurrencySymbol;
    // A missing or non-integer attribute counts as 1, symbol first; another integer, such as 0,
    // puts it after the amount.
    format.SymbolBeforeAmount = StrToIntDef(GetAttribute(currency, "currencybeforeamount"), 1) == 1;
  }
  if (TQVEventSetting* digits = settings.FindByName("significantdigits"))
    if (digits->GetSettingValue().HasValue()) format.SignificantDigits = StrToInt(digits->GetSettingValue().GetAsString());
  // Stored only at the end, so a conversion error above leaves nothing cached and the next call
  // tries again.
  FCurrencyFormat = format;
  FCurrencyFormatComputed = true;
  return FCurrencyFormat;
}

bool TQVProject::GetItemsOriginalValue(Extended& total) {
  total = 0;
  bool found = false;
  TQVLotList& lots = GetLots().GetList();
  for (int l = 0; l < lots.Count(); ++l) {
    TQVItemList& items = lots.GetItem(l).GetItems().GetList();
    for (int i = 0; i < items.Count(); ++i) {
      TQVItem& item = items.GetItem(i);
      // An item lacking either value is skipped, not counted as zero. Prices 10.5 and 7 with
      // quantities 4 and none give 42.
      if (!item.GetOriginalPrice().HasValue() || !item.GetQuantity().HasValue()) continue;
      total += item.GetOriginalPrice().GetAsFloat() * item.GetQuantity().GetAsFloat();
      // Tells a real sum of zero from a project where no item could be counted.
      found = true;
    }
  }
  if (!found) total = 0;
  return found;
}

bool TQVProject::GetSavingsVariance(Extended& variance) {
  variance = 0;
  if (!GetImplementedSavings().HasValue() || !GetProjectedSavings().HasValue()) return false;
  variance = CalcSavingsVariance(GetProjectedSavings().GetAsFloat(), GetImplementedSavings().GetAsFloat());
  return true;
}

bool TQVProject::HasForeignCurrencyLots() {
  const std::string projectCurrency = ProjectCurrencyID(GetSettings());
  TQVLotList& lots = GetLots().GetList();
  for (int l = 0; l < lots.Count(); ++l) {
    const std::string currency = lots.GetItem(l).GetCurrencyID().GetText();
    // An empty or "0" lot currency means the lot follows the project. If the project has no
    // currencyid setting, its own id is "0", so a lot with currency "5" counts as foreign.
    if (!currency.empty() && currency != "0" && currency != projectCurrency) return true;
  }
  return false;
}

// ---- Sealed state ---------------------------------------------------------------------------------

void TQVProjectSealedBidState::SetSealed(bool sealed) {
  // Keeps the first unsealing time when unsealing is asked for twice. The state is nothing but the
  // presence of that time, so a fresh object without one is already sealed.
  if (sealed == IsSealed()) return;
  if (sealed)
    GetUnsealedDateTime().Clear();
  else
    GetUnsealedDateTime().SetAsUTCDateTime(TQVDateTime().GetUTC());
}

// A new data-object class of this module has to be added here to be in the registry; the award and
// Excel bid field classes bring their own registration functions.
void RegisterProjectDataObjects() {
  RegisterDataObjectClass(TQVItem::ClassInfo);
  RegisterDataObjectClass(TQVItems::ClassInfo);
  RegisterDataObjectClass(TQVProject::ClassInfo);
  RegisterDataObjectClass(TQVEventAttendee::ClassInfo);
  RegisterDataObjectClass(TQVEventAttendees::ClassInfo);
  RegisterDataObjectClass(TQVEventSetting::ClassInfo);
  RegisterDataObjectClass(TQVEventSettings::ClassInfo);
  RegisterDataObjectClass(TQVProjectSealedBidState::ClassInfo);
  RegisterDataObjectClass(TQVLot::ClassInfo);
  RegisterDataObjectClass(TQVLots::ClassInfo);
  RegisterEventAwardDataObjects();
  RegisterEventExcelBidFieldDataObjects();
}
