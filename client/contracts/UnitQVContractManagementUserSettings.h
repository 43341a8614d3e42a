#pragma once
// What the contract module remembers per user and subdomain on the service: the grid's columns
// (order, visibility, widths, sorting) and the contract filters switched on.
//
// The stored values come back as the user left them, or damaged by another program: the
// column readers below answer a value that does not read as its kind with the default, so one
// bad attribute costs only itself.

#include <memory>
#include <string>
#include <string_view>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVProperties.h"

class TQVGridColumnSettings : public TQVDataObject {
  QV_DATA_OBJECT(TQVGridColumnSettings, TQVDataObject)
public:
  // The grid column's number as decimal text.
  TQVIDProperty* GetIDProperty() override { return &GetColumnID(); }
  TQVIDProperty& GetColumnID() { return GetPropertyNoDefault<TQVIDProperty>("columnid"); }
  TQVBooleanProperty& GetVisible() { return GetProperty<TQVBooleanProperty>("visible", true); }
  TQVIntegerProperty& GetWidth() { return GetPropertyNoDefault<TQVIntegerProperty>("width"); }
  TQVBooleanProperty& GetSorted() { return GetPropertyNoDefault<TQVBooleanProperty>("sorted"); }
  TQVBooleanProperty& GetSortAscending() { return GetPropertyNoDefault<TQVBooleanProperty>("sortascending"); }

  // Tolerant readers: absent or damaged values give the default.
  bool IsVisible();
  // 0 when the width is absent, damaged or negative.
  int WidthOrZero();
  bool IsSorted();
  bool IsSortAscending();
};

class TQVGridColumnSettingsList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVGridColumnSettingsList, TQVDataObjectList)
public:
  TQVGridColumnSettings& GetItem(int index) override { return ItemAs<TQVGridColumnSettings>(index); }
};

class TQVGridSettings : public TQVDataObject {
  QV_DATA_OBJECT(TQVGridSettings, TQVDataObject)
public:
  ~TQVGridSettings() override;
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void ClearCache() override;
  // In display order.
  TQVGridColumnSettingsList& GetColumns();
  TQVGridColumnSettings& AddColumn();

private:
  std::unique_ptr<TQVGridColumnSettingsList> FColumns;
};

class TQVContractManagementEnabledFilter : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractManagementEnabledFilter, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVForeignIDProperty& GetContractFilterID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractfilterid"); }
};

// Keyed by each item's contractfilterid.
class TQVContractManagementEnabledFilterList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractManagementEnabledFilterList, TQVDataObjectList)
public:
  TQVContractManagementEnabledFilter& GetItem(int index) override {
    return ItemAs<TQVContractManagementEnabledFilter>(index);
  }
  std::string GetKey(int index) override { return GetItem(index).GetContractFilterID().GetText(); }
};

class TQVContractManagementEnabledFilters : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVContractManagementEnabledFilters, TQVDataObjectListParent)
public:
  TQVContractManagementEnabledFilterList& GetList() { return GetItemsAs<TQVContractManagementEnabledFilterList>(); }
  TQVContractManagementEnabledFilter& AddFilter();
};

class TQVContractManagementUserSettings : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractManagementUserSettings, TQVDataObject)
public:
  ~TQVContractManagementUserSettings() override;
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void ClearCache() override;
  TQVForeignIDProperty& GetUserID() { return GetPropertyNoDefault<TQVForeignIDProperty>("userid"); }
  TQVForeignIDProperty& GetSubdomainID() { return GetPropertyNoDefault<TQVForeignIDProperty>("subdomainid"); }
  TQVGridSettings& GetGridSettings();
  TQVContractManagementEnabledFilters& GetEnabledFilters();

private:
  std::unique_ptr<TQVGridSettings> FGridSettings;
  std::unique_ptr<TQVContractManagementEnabledFilters> FEnabledFilters;
};
