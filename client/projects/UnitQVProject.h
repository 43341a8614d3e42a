#pragma once
// A sourcing project as the modules that read a loaded one see it: the project (qn:event) with
// its lots, attendees and settings, and the request object that seals or unseals a sealed-bid
// project.

#include <memory>
#include <string>
#include <string_view>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQVProperties.h"
#include "client/projects/UnitQVEventAward.h"
#include "client/projects/UnitQVLot.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* SErrorSettingAlreadyExists =
    "_CErrorSettingAlreadyExists|The new setting specified already exists for this project.";
inline constexpr const char* SErrorInvalidSettingTypeName =
    "_CErrorInvalidSettingTypeName|The setting type name provided is invalid.";
inline constexpr const char* SErrorNoSettingApplicationType = "_CErrorNoApplicationType|Please specify an application type.";
inline constexpr const char* SErrorNoSettingApplicationID = "_CErrorNoApplicationID|Please specify an application ID.";
inline constexpr const char* SErrorNoSettingTypeID =
    "_CErrorNoEventSettingTypeID|Please specify an event setting type ID.";

QUARNEL_DECLARE_ERROR(EQVProjectError, EQuarnelError)

// The application type of the settings a project carries.
inline constexpr int ProjectSettingApplicationType = 3;

class TEnumEventSettingApplicationTypeProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
};

// The names of the setting types; a type's id is its 1-based position.
inline constexpr const char* EventSettingTypeNames[] = {
    "autoextendseconds", "spotlightseconds", "contractlength",  "significantdigits",     "deleted",
    "timezoneid",        "tsname",           "tscontact",       "adminname",             "admincontact",
    "paymentterms",      "decisionperiod",   "shipmentdate",    "destination",           "pendingseconds",
    "currencyid",        "safetynetpercent", "forumenddatetime", "autoextendtype",       "acceptpreliminarybids",
    "exchangerate",      "refresheventseconds"};

class TQVEventSetting : public TQVDataObject {
  QV_DATA_OBJECT(TQVEventSetting, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetInternalEventSettingID(); }
  // The application type, the application id and the setting type must be there.
  bool Validate() override;

  TQVIDProperty& GetInternalEventSettingID() { return GetPropertyNoDefault<TQVIDProperty>("internaleventsettingid"); }
  TQVForeignIDProperty& GetApplicationID() { return GetPropertyNoDefault<TQVForeignIDProperty>("applicationid"); }
  TEnumEventSettingApplicationTypeProperty& GetApplicationTypeID() {
    return GetPropertyNoDefault<TEnumEventSettingApplicationTypeProperty>("applicationtypeid");
  }
  TQVStringProperty& GetSettingValue() { return GetPropertyNoDefault<TQVStringProperty>("settingvalue"); }
  TQVIntegerProperty& GetEventSettingTypeID() { return GetPropertyNoDefault<TQVIntegerProperty>("eventsettingtypeid"); }
  TQVStringProperty& GetName() { return GetPropertyNoDefault<TQVStringProperty>("name"); }
};

class TQVEventSettingList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVEventSettingList, TQVDataObjectList)
public:
  TQVEventSetting& GetItem(int index) override { return ItemAs<TQVEventSetting>(index); }
};

class TQVEventSettings : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVEventSettings, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetApplicationID() { return GetPropertyNoDefault<TQVForeignIDProperty>("applicationid"); }
  TEnumEventSettingApplicationTypeProperty& GetApplicationTypeID() {
    return GetPropertyNoDefault<TEnumEventSettingApplicationTypeProperty>("applicationtypeid");
  }
  TQVEventSettingList& GetList() { return GetItemsAs<TQVEventSettingList>(); }

  // The first setting of that name, without regard to case; nullptr when none.
  TQVEventSetting* FindByName(std::string_view name);
  // The type id of a setting name (case-insensitive); false for a name not in the table.
  static bool FindSettingTypeID(std::string_view name, int& id);
  // A new setting of a known type that the project does not have yet, with the collection's
  // application keys; raises (and appends nothing) otherwise.
  TQVEventSetting& AddSetting(std::string_view name);
};

class TQVEventAttendee : public TQVDataObject {
  QV_DATA_OBJECT(TQVEventAttendee, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetEventAttendeeID(); }
  void ClearCache() override;

  TQVIDProperty& GetEventAttendeeID() { return GetPropertyNoDefault<TQVIDProperty>("eventattendeeid"); }
  TQVStringProperty& GetCompanyName() { return GetPropertyNoDefault<TQVStringProperty>("companyname"); }
  TQVStringProperty& GetFirstName() { return GetPropertyNoDefault<TQVStringProperty>("firstname"); }
  TQVStringProperty& GetLastName() { return GetPropertyNoDefault<TQVStringProperty>("lastname"); }
  TQVPermissions& GetPermissions();

  // "First Last", with " (Company)" after it when asked.
  std::string GetDisplayName(bool withCompany);

private:
  std::unique_ptr<TQVPermissions> FPermissions;
};

class TQVEventAttendeeList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVEventAttendeeList, TQVDataObjectList)
public:
  TQVEventAttendee& GetItem(int index) override { return ItemAs<TQVEventAttendee>(index); }
};

class TQVEventAttendees : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVEventAttendees, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetInternalEventID() { return GetPropertyNoDefault<TQVForeignIDProperty>("internaleventid"); }
  TQVEventAttendeeList& GetList() { return GetItemsAs<TQVEventAttendeeList>(); }
};

// How a project shows its amounts.
struct TCurrencyFormatData {
  std::string CurrencySymbol;
  // The code, then a blank and the symbol when there is one.
  std::string CurrencyCode;
  bool SymbolBeforeAmount = true;
  int SignificantDigits = 0;
};

// The symbol of a currency element: currencychar is a Windows-1252 character code (its low 8
// bits), given as UTF-8; without a usable code, currencysymbol.
std::string CurrencySymbolOf(const TXMLNode& currency);
// implemented - projected.
Extended CalcSavingsVariance(Extended projected, Extended implemented);

class TQVProject : public TQVDataObject {
  QV_DATA_OBJECT(TQVProject, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetInternalEventID(); }
  void ClearCache() override;

  TQVIDProperty& GetInternalEventID() { return GetPropertyNoDefault<TQVIDProperty>("internaleventid"); }
  TQVFloatProperty& GetOriginalValue() { return GetPropertyNoDefault<TQVFloatProperty>("originalvalue"); }
  TQVFloatProperty& GetProjectedSavings() { return GetPropertyNoDefault<TQVFloatProperty>("projectedsavings"); }
  TQVFloatProperty& GetImplementedSavings() { return GetPropertyNoDefault<TQVFloatProperty>("implementedsavings"); }

  // Children made on first use (their element appended when missing) with the project's id.
  TQVLots& GetLots();
  TQVEventAttendees& GetAttendees();
  TQVEventSettings& GetSettings();
  // The award carries the project's internaleventid.
  TQVEventAward& GetAward();

  // Computed on the first call from the currency table of the locale definitions (their
  // qn:currencies) and kept for the object's life. A "significantdigits" setting that is not an
  // integer raises the conversion error.
  TCurrencyFormatData GetCurrencyFormat(const TXMLNode& localeDefinitions);
  // The sum of originalprice x quantity over the items that have both; false (0) when none has.
  bool GetItemsOriginalValue(Extended& total);
  // implemented - projected; false (0) when either is missing.
  bool GetSavingsVariance(Extended& variance);
  // Whether some lot is priced in a currency other than the project's.
  bool HasForeignCurrencyLots();

private:
  std::unique_ptr<TQVLots> FLots;
  std::unique_ptr<TQVEventAttendees> FAttendees;
  std::unique_ptr<TQVEventSettings> FSettings;
  std::unique_ptr<TQVEventAward> FAward;
  bool FCurrencyFormatComputed = false;
  TCurrencyFormatData FCurrencyFormat;
};

// The sealed state of a sealed-bid project, as bid management and the audit log send it.
class TQVProjectSealedBidState : public TQVDataObject {
  QV_DATA_OBJECT(TQVProjectSealedBidState, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }

  TQVForeignIDProperty& GetInternalEventID() { return GetPropertyNoDefault<TQVForeignIDProperty>("internaleventid"); }
  // UTC on the wire, local time in the program.
  TQVDateTimeProperty& GetUnsealedDateTime() { return GetPropertyNoDefault<TQVDateTimeProperty>("unsealeddatetime"); }

  bool IsSealed() { return !GetUnsealedDateTime().HasValue(); }
  // Unsealing stamps the current time; a call that would not change the state writes nothing.
  void SetSealed(bool sealed);
};

// The projects module's data-object classes, entered into the registry by the hub at start-up.
void RegisterProjectDataObjects();
