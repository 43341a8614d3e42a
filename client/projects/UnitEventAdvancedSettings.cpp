/*
 * Turns project and lot attributes into one typed set of values, and turns an edited set back into
 * attribute changes on the same elements. Load has to run first: it parses the nodes, layers the
 * settings through LoadFrom and takes the dates from the project. On the way back SettingTexts
 * yields name and text pairs, which Write hands to WriteSetting and DefaultsXML puts on a fresh
 * element. Dates are UTC ISO text in the XML and local times in the values. Write changes the
 * loaded nodes, while Loaded keeps returning what Load read.
 */
#include "client/projects/UnitEventAdvancedSettings.h"

#include <algorithm>
#include <cmath>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"

namespace {

constexpr const char* QnNamespace = "quarnel-node-2.2";

// The four settings that lot groups carry as well.
bool CarriedToLotGroups(const std::string& name) {
  return name == "autoextendtype" || name == "autoextendseconds" || name == "spotlightseconds" ||
         name == "pendingseconds";
}

TDateTime LocalOfISO(const std::string& iso) { return UTCToLocalDateTime(ISOToDateTime(iso)); }
std::string ISOOfLocal(TDateTime local) { return DateTimeToISO(LocalToUTCDateTime(local)); }

// An absent or empty attribute leaves value alone, so what an earlier layer set survives. Text
// that is present but no number gives the fallback instead: a lot with autoextendseconds "abc"
// ends at 60 even if its project says 90.
void ReadInteger(const TXMLNode& element, const char* name, int fallback, int& value) {
  const std::string text = GetAttribute(element, name);
  if (text.empty()) return;
  value = StrToIntDef(text, fallback);
}

void ReadText(const TXMLNode& element, const char* name, std::string& value) {
  const std::string text = GetAttribute(element, name);
  if (!text.empty()) value = text;
}

// Duplicates and empty attributes are kept. An empty locale node gives an empty list, so Load can
// run without locale definitions.
std::vector<std::string> SortedAttributes(const TXMLNode& locale, const char* path, const char* attribute) {
  std::vector<std::string> names;
  if (locale.IsEmpty()) return names;
  for (const TXMLNode& entry : locale.SelectNodes(path)) names.push_back(GetAttribute(entry, attribute));
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
  return names;
}

}  // namespace

bool HasLiveTimeSettings(int eventType) {
  return eventType == etReverseAuction || eventType == etForwardAuction || eventType == etDutchAuction;
}

// Fixed notation with eight decimals is cut back from the right: 1.5 becomes "1.50000000" and then
// "1.5", and 2 becomes "2.00000000", "2." and then "2".
std::string SettingNumberText(double value) {
  TFormatSettings settings = FormatSettings();
  // The settings are a local copy, so the stored text does not follow the user's regional
  // separators.
  settings.DecimalSeparator = '.';
  settings.ThousandSeparator = '\0';
  std::string text = FloatToStrF(value, TFloatFormat::ffFixed, 18, 8, settings);
  // Zeros are stripped only behind a decimal point; without this test a text such as "100" would
  // shrink to "1".
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text;
}

void TEventAdvancedSettings::Load(TAdvancedSettingsMode mode, const std::string& projectXml, const std::string& lotXml,
                                  const TXMLNode& localeDefinitions, TDateTime now) {
  FMode = mode;
  FLocale = localeDefinitions;
  // This comes before the two name lists because their paths use the qn prefix. The project and
  // lot get the same call before their own qn paths are selected.
  if (!FLocale.IsEmpty()) EnsureQnSelection(FLocale);
  FTimeZoneNames = SortedAttributes(FLocale, "descendant-or-self::qn:timezones/qn:timezone", "display");
  FCurrencyNames = SortedAttributes(FLocale, "descendant-or-self::qn:currencies/qn:currency", "currencyname");
  FProject = LoadXML(projectXml);
  EnsureQnSelection(FProject);
  FEventType = StrToIntDef(GetAttribute(FProject, "eventtype"), 0);
  FLot = TXMLNode();
  // One object goes through all the layers. It starts with the defaults of the struct, and each
  // LoadFrom call overwrites just the settings its element carries, so the project must be read
  // before the lot.
  TAdvancedSettingValues values;
  LoadFrom(FProject, values);
  if (mode == asmLot) {
    FLot = LoadXML(lotXml);
    EnsureQnSelection(FLot);
    LoadFrom(FLot, values);
  }
  // LoadDates needs FProject and FEventType, both set above. It reads the project in lot mode too.
  LoadDates(values, now);
  FLoaded = values;
}

std::string TEventAdvancedSettings::ProjectAttribute(const char* name) const { return GetAttribute(FProject, name); }
std::string TEventAdvancedSettings::LotAttribute(const char* name) const {
  return FLot.IsEmpty() ? std::string() : GetAttribute(FLot, name);
}

void TEventAdvancedSettings::LoadFrom(const TXMLNode& element, TAdvancedSettingValues& values) const {
  // The flag travels as its type number so that ReadInteger can leave it unchanged when the
  // attribute is absent. Any number other than 2 turns AllBids off.
  int type = values.AllBids ? 2 : 1;
  ReadInteger(element, "autoextendtype", 1, type);
  values.AllBids = type == 2;
  ReadInteger(element, "autoextendseconds", 60, values.AutoExtendSeconds);
  ReadInteger(element, "spotlightseconds", 120, values.SpotlightSeconds);
  ReadInteger(element, "pendingseconds", 120, values.PendingSeconds);
  ReadInteger(element, "refresheventseconds", 1, values.RefreshEventSeconds);
  ReadInteger(element, "contractlength", 12, values.ContractLength);
  ReadInteger(element, "significantdigits", 2, values.SignificantDigits);
  const std::string rate = GetAttribute(element, "exchangerate");
  // A rate that is present but unreadable becomes 1 rather than keeping the rate of the earlier
  // layer. The point is set as separator to match what SettingNumberText writes.
  if (!rate.empty()) {
    TFormatSettings settings = FormatSettings();
    settings.DecimalSeparator = '.';
    Extended value = 1;
    values.ExchangeRate = TryStrToFloat(rate, value, settings) ? static_cast<double>(value) : 1;
  }
  ReadText(element, "tsname", values.TSName);
  ReadText(element, "tscontact", values.TSContact);
  ReadText(element, "adminname", values.AdminName);
  ReadText(element, "admincontact", values.AdminContact);
  ReadInteger(element, "decisionperiod", 30, values.DecisionPeriod);
  ReadInteger(element, "shipmentdate", 60, values.ShipmentDate);
  ReadText(element, "paymentterms", values.PaymentTerms);
  ReadText(element, "destination", values.Destination);
  const std::string zone = GetAttribute(element, "timezoneid");
  // The id is kept only if the locale has a name for it. An id without one clears the choice,
  // including a choice taken from the project; an absent id leaves it as it was. The currency
  // below follows the same rule.
  if (!zone.empty()) values.TimeZoneID = TimeZoneNameOfID(zone).empty() ? std::string() : zone;
  const std::string currency = GetAttribute(element, "currencyid");
  if (!currency.empty()) values.CurrencyID = CurrencyNameOfID(currency).empty() ? std::string() : currency;
  const std::string safetyNet = GetAttribute(element, "safetynetpercent");
  if (!safetyNet.empty()) {
    // A negative number means the safety net is off, and the percentage then falls back to 20 so
    // that there is a usable figure when it is turned on again. "-1" gives off and 20, "15" gives
    // on and 15, and "abc" gives on and 20.
    const int percent = StrToIntDef(safetyNet, 20);
    values.SafetyNetOn = percent >= 0;
    values.SafetyNetPercent = percent >= 0 ? percent : 20;
  }
  const std::string accept = GetAttribute(element, "acceptpreliminarybids");
  if (!accept.empty()) values.AcceptPreliminaryBids = accept == "1";
}

void TEventAdvancedSettings::LoadDates(TAdvancedSettingValues& values, TDateTime now) const {
  const TDateTime noon = DateOf(now) + EncodeTime(12, 0, 0, 0);
  const std::string forumEnd = GetAttribute(FProject, "forumenddatetime");
  // Without a stored forum end, the two open auction types fall back to the start of the event and
  // the other types to its end. If that time is missing as well, noon of the current day is used.
  const bool startsForum = FEventType == etReverseAuction || FEventType == etForwardAuction;
  const std::string eventTime = GetAttribute(FProject, startsForum ? "starttime" : "endtime");
  // The flag records whether the project really had a forum end. ForumEnd itself gets a fallback
  // in either case, and SettingTexts relies on the flag to avoid writing that fallback.
  values.ForumEndSet = !forumEnd.empty();
  values.ForumEnd = !forumEnd.empty() ? LocalOfISO(forumEnd) : !eventTime.empty() ? LocalOfISO(eventTime) : noon;
  const std::string due = GetAttribute(FProject, "preliminarybidduedate");
  const std::string start = GetAttribute(FProject, "starttime");
  values.PreliminaryBidDue = !due.empty() ? LocalOfISO(due) : !start.empty() ? LocalOfISO(start) : noon;
  const std::string creation = GetAttribute(FProject, "creationdatetime");
  values.Creation = creation.empty() ? now : LocalOfISO(creation);
  const std::string publish = GetAttribute(FProject, "publishdatetime");
  values.HasPublish = !publish.empty();
  values.Publish = publish.empty() ? now : LocalOfISO(publish);
  const std::string close = GetAttribute(FProject, "closedatetime");
  values.HasClose = !close.empty();
  values.Close = close.empty() ? now : LocalOfISO(close);
}

// The first zone with this display text wins. An unknown name gives an empty id, which the values
// treat as none chosen.
std::string TEventAdvancedSettings::TimeZoneIDOfName(const std::string& display) const {
  if (FLocale.IsEmpty() || display.empty()) return {};
  for (const TXMLNode& zone : FLocale.SelectNodes("descendant-or-self::qn:timezones/qn:timezone"))
    if (GetAttribute(zone, "display") == display) return GetAttribute(zone, "timezoneid");
  return {};
}

std::string TEventAdvancedSettings::TimeZoneNameOfID(const std::string& id) const {
  if (FLocale.IsEmpty() || id.empty()) return {};
  for (const TXMLNode& zone : FLocale.SelectNodes("descendant-or-self::qn:timezones/qn:timezone"))
    if (GetAttribute(zone, "timezoneid") == id) return GetAttribute(zone, "display");
  return {};
}

std::string TEventAdvancedSettings::CurrencyIDOfName(const std::string& name) const {
  if (FLocale.IsEmpty() || name.empty()) return {};
  for (const TXMLNode& currency : FLocale.SelectNodes("descendant-or-self::qn:currencies/qn:currency"))
    if (GetAttribute(currency, "currencyname") == name) return GetAttribute(currency, "currencyid");
  return {};
}

std::string TEventAdvancedSettings::CurrencyNameOfID(const std::string& id) const {
  if (FLocale.IsEmpty() || id.empty()) return {};
  for (const TXMLNode& currency : FLocale.SelectNodes("descendant-or-self::qn:currencies/qn:currency"))
    if (GetAttribute(currency, "currencyid") == id) return GetAttribute(currency, "currencyname");
  return {};
}

// Produces the texts for both Write and DefaultsXML. With defaults true it stops before the forum
// end and the preliminary due date, which belong to a single project.
std::vector<std::pair<std::string, std::string>> TEventAdvancedSettings::SettingTexts(
    const TAdvancedSettingValues& values, const TAdvancedSettingsWriteState& state, bool defaults) const {
  std::vector<std::pair<std::string, std::string>> texts = {
      {"autoextendtype", values.AllBids ? "2" : "1"},
      {"autoextendseconds", IntToStr(values.AutoExtendSeconds)},
      {"spotlightseconds", IntToStr(values.SpotlightSeconds)},
      {"pendingseconds", IntToStr(values.PendingSeconds)},
      {"refresheventseconds", IntToStr(values.RefreshEventSeconds)},
      {"contractlength", IntToStr(values.ContractLength)},
      {"significantdigits", IntToStr(values.SignificantDigits)},
  };
  // A disabled exchange rate is left out of the list, so the stored attribute stays untouched. The
  // safety net differs: when disabled it is still listed, as "-1".
  if (state.ExchangeRateEnabled) texts.emplace_back("exchangerate", SettingNumberText(values.ExchangeRate));
  texts.insert(texts.end(), {{"tsname", values.TSName},
                             {"tscontact", values.TSContact},
                             {"adminname", values.AdminName},
                             {"admincontact", values.AdminContact},
                             {"decisionperiod", IntToStr(values.DecisionPeriod)},
                             {"shipmentdate", IntToStr(values.ShipmentDate)},
                             {"paymentterms", values.PaymentTerms},
                             {"destination", values.Destination},
                             {"timezoneid", values.TimeZoneID}});
  TXMLNode currency;
  if (!values.CurrencyID.empty() && !FLocale.IsEmpty())
    for (const TXMLNode& entry : FLocale.SelectNodes("descendant-or-self::qn:currencies/qn:currency"))
      if (GetAttribute(entry, "currencyid") == values.CurrencyID) currency = entry;
  // The five currency attributes are written as a group from the locale entry of the chosen id, so
  // code, symbol and name cannot drift apart from the id. With no matching entry all five become
  // empty.
  for (const char* name : {"currencyid", "currencyname", "currencycode", "currencysymbol", "currencybeforeamount"})
    texts.emplace_back(name, currency.IsEmpty() ? std::string() : GetAttribute(currency, name));
  texts.emplace_back("safetynetpercent",
                     state.SafetyNetEnabled && values.SafetyNetOn ? IntToStr(values.SafetyNetPercent) : "-1");
  if (defaults) {
    texts.emplace_back("acceptpreliminarybids", values.AcceptPreliminaryBids ? "1" : "0");
    return texts;
  }
  std::string forumEnd;
  // In lot mode the project's own forum end is passed on, so WriteSetting finds no difference and
  // removes the attribute from the lot.
  if (FMode == asmProject)
    forumEnd = values.ForumEndSet ? ISOOfLocal(values.ForumEnd) : std::string();
  else
    forumEnd = ProjectAttribute("forumenddatetime");
  texts.emplace_back("forumenddatetime", forumEnd);
  texts.emplace_back("acceptpreliminarybids", values.AcceptPreliminaryBids ? "1" : "0");
  const bool writeDue = FMode == asmProject && values.AcceptPreliminaryBids && state.PreliminaryDueEnabled;
  texts.emplace_back("preliminarybidduedate", writeDue ? ISOOfLocal(values.PreliminaryBidDue) : std::string());
  return texts;
}

// The check applies only when Write would store a due date, and not to the sealed project types. A
// due time equal to the earliest start is accepted.
bool TEventAdvancedSettings::PreliminaryDueTooLate(const TAdvancedSettingValues& values,
                                                   const TAdvancedSettingsWriteState& state) const {
  if (FMode != asmProject || !values.AcceptPreliminaryBids || !state.PreliminaryDueEnabled) return false;
  if (FEventType == etSealedReverse || FEventType == etSealedForward) return false;
  std::string earliest;
  for (const TXMLNode& group : FProject.SelectNodes("qn:lotgroups/qn:lotgroup")) {
    // A group without a start time sets no bound.
    const std::string start = GetAttribute(group, "starttime");
    if (!start.empty() && (earliest.empty() || start < earliest)) earliest = start;
  }
  if (earliest.empty()) return false;
  // The start text is parsed and formatted again so that both sides have the form DateTimeToISO
  // gives; comparing them as text depends on that.
  return ISOOfLocal(values.PreliminaryBidDue) > DateTimeToISO(ISOToDateTime(earliest));
}

void TEventAdvancedSettings::WriteSetting(const std::string& name, const std::string& value) {
  // The old project text is read before anything is set, since the loops below use it to find the
  // lots and groups that still follow the project.
  const std::string projectValue = GetAttribute(FProject, name);
  if (FMode == asmLot) {
    // If the project holds "60", a lot value of "60" removes the lot's attribute and "90" stores
    // it.
    if (value != projectValue)
      FLot.SetAttribute(name, value);
    else
      FLot.RemoveAttribute(name);
    return;
  }
  if (value == projectValue) return;
  FProject.SetAttribute(name, value);
  // Changing the project from "60" to "90" moves a lot holding "60" to "90" and leaves one holding
  // "45" alone. A lot without the attribute compares as empty text, so it is set only if the
  // project's old value was empty too.
  for (const TXMLNode& lot : FProject.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot"))
    if (GetAttribute(lot, name) == projectValue) lot.SetAttribute(name, value);
  if (CarriedToLotGroups(name))
    for (const TXMLNode& group : FProject.SelectNodes("qn:lotgroups/qn:lotgroup"))
      if (GetAttribute(group, name) == projectValue) group.SetAttribute(name, value);
}

void TEventAdvancedSettings::WriteHistoricalDate(const char* name, const std::string& value) {
  // An unchanged date returns before the marker is set, so creationdatetimemodified and its
  // siblings appear only for dates whose text really changed.
  if (GetAttribute(FProject, name) == value) return;
  FProject.SetAttribute(name, value);
  FProject.SetAttribute(std::string(name) + "modified", "true");
}

void TEventAdvancedSettings::Write(const TAdvancedSettingValues& values, const TAdvancedSettingsWriteState& state) {
  for (const auto& [name, value] : SettingTexts(values, state, false)) WriteSetting(name, value);
  // The historical dates belong to the project, so a lot write ends here.
  if (FMode != asmProject) return;
  WriteHistoricalDate("creationdatetime", ISOOfLocal(values.Creation));
  WriteHistoricalDate("publishdatetime", values.HasPublish ? ISOOfLocal(values.Publish) : std::string());
  WriteHistoricalDate("closedatetime", values.HasClose ? ISOOfLocal(values.Close) : std::string());
}

std::string TEventAdvancedSettings::DefaultsXML(const TAdvancedSettingValues& values,
                                                const TAdvancedSettingsWriteState& state) const {
  // The request is built on its own element, so asking for defaults changes neither the project
  // nor the lot.
  const TXMLNode defaults = LoadXML(std::string("<qn:useradvancedsettings xmlns:qn=\"") + QnNamespace + "\" />");
  for (const auto& [name, value] : SettingTexts(values, state, true)) defaults.SetAttribute(name, value);
  return defaults.Xml();
}
