/*
 * Defines the class descriptors of the stored grid and filter settings, and the code that reads
 * and grows them. Child objects are made on first request, kept in the parent and dropped again by
 * ClearCache. Column values pass through readers that work on the raw text, so damaged data gives
 * a default.
 */
#include "client/contracts/UnitQVContractManagementUserSettings.h"

#include "platform/rtl/SysUtils.h"

namespace {
using Cls = TQVDataObjectClass;
using ListCls = TQVDataObjectListClass;

// A stored flag: "1"/"0" as written, "true"/"false" as another writer may put it; anything
// else is the default.
bool FlagOr(const TQVProperty& property, bool fallback) {
  const std::string text = property.GetText();
  if (text == "1" || SameText(text, "true")) return true;
  if (text == "0" || SameText(text, "false")) return false;
  return fallback;
}
}  // namespace

// Descriptors in one source file are initialised from top to bottom, so an item class stands above
// the list that takes its ClassInfo, and a list above its parent.
const Cls TQVGridColumnSettings::ClassInfo =
    Cls::Of<TQVGridColumnSettings>("TQVGridColumnSettings").WithElementName("qn:gridcolumnsettings");
const ListCls TQVGridColumnSettingsList::ClassInfo =
    ListCls::Of<TQVGridColumnSettingsList>("TQVGridColumnSettingsList").WithItemClass(TQVGridColumnSettings::ClassInfo);
const Cls TQVGridSettings::ClassInfo = Cls::Of<TQVGridSettings>("TQVGridSettings").WithElementName("qn:gridsettings");
const Cls TQVContractManagementEnabledFilter::ClassInfo =
    Cls::Of<TQVContractManagementEnabledFilter>("TQVContractManagementEnabledFilter")
        .WithElementName("qn:contractmanagementenabledfilter");
const ListCls TQVContractManagementEnabledFilterList::ClassInfo =
    ListCls::Of<TQVContractManagementEnabledFilterList>("TQVContractManagementEnabledFilterList")
        .WithItemClass(TQVContractManagementEnabledFilter::ClassInfo);
const Cls TQVContractManagementEnabledFilters::ClassInfo =
    Cls::Of<TQVContractManagementEnabledFilters>("TQVContractManagementEnabledFilters")
        .WithElementName("qn:contractmanagementenabledfilters")
        .WithList(TQVContractManagementEnabledFilterList::ClassInfo, "qn:contractmanagementenabledfilter");
const Cls TQVContractManagementUserSettings::ClassInfo =
    Cls::Of<TQVContractManagementUserSettings>("TQVContractManagementUserSettings")
        .WithElementName("qn:contractmanagementusersettings");

// An unreadable flag leaves the column visible, the same default GetVisible uses; the two sort
// flags fall back to false.
bool TQVGridColumnSettings::IsVisible() { return FlagOr(GetVisible(), true); }
bool TQVGridColumnSettings::IsSorted() { return FlagOr(GetSorted(), false); }
bool TQVGridColumnSettings::IsSortAscending() { return FlagOr(GetSortAscending(), false); }

// The parse result is tested before the number is used: "120" gives 120, while "abc" and "-5" both
// give 0.
int TQVGridColumnSettings::WidthOrZero() {
  int width = 0;
  return TryStrToInt(GetWidth().GetText(), width) && width >= 0 ? width : 0;
}

TQVGridSettings::~TQVGridSettings() = default;

// Destroys the cached list, so a reference obtained earlier from GetColumns must not be used
// afterwards.
void TQVGridSettings::ClearCache() { FColumns.reset(); }

TQVGridColumnSettingsList& TQVGridSettings::GetColumns() {
  if (!FColumns) FColumns = TQVGridColumnSettingsList::Create(*this, lsBuildAll, "qn:gridcolumnsettings");
  return *FColumns;
}

// The list is fetched before the child is made, so a list built here for the first time is built
// before the new column exists. Add then appends the column and gives the index for GetItem.
TQVGridColumnSettings& TQVGridSettings::AddColumn() {
  TQVGridColumnSettingsList& columns = GetColumns();
  return columns.GetItem(columns.Add(TQVGridColumnSettings::CreateNewChild(*this)));
}

TQVContractManagementEnabledFilter& TQVContractManagementEnabledFilters::AddFilter() {
  return GetList().GetItem(AddItem(TQVContractManagementEnabledFilter::CreateNewChild(*this)));
}

TQVContractManagementUserSettings::~TQVContractManagementUserSettings() = default;

// References from GetGridSettings and GetEnabledFilters end here; the next call to either makes a
// new object.
void TQVContractManagementUserSettings::ClearCache() {
  FGridSettings.reset();
  FEnabledFilters.reset();
}

TQVGridSettings& TQVContractManagementUserSettings::GetGridSettings() {
  if (!FGridSettings) FGridSettings = TQVGridSettings::CreateChild(*this);
  return *FGridSettings;
}

TQVContractManagementEnabledFilters& TQVContractManagementUserSettings::GetEnabledFilters() {
  if (!FEnabledFilters) FEnabledFilters = TQVContractManagementEnabledFilters::CreateChild(*this);
  return *FEnabledFilters;
}
