#pragma once
// The lots of a project. A new lot made on a project goes into its first lot group.

#include <memory>
#include <string_view>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVProperties.h"
#include "client/projects/UnitQVItem.h"

class TQVLot : public TQVDataObject {
  // QV_DATA_OBJECT without its CreateNewChild: a lot picks its own place.
public:
  using inherited = TQVDataObject;
  static const TQVDataObjectClass ClassInfo;
  explicit TQVLot(const TQVDataObjectConstruction& construction) : TQVDataObject(construction) {}
  static std::unique_ptr<TQVLot> Create() { return TQVDataObject::As<TQVLot>(ClassInfo.Create()); }
  static std::unique_ptr<TQVLot> CreateFromParser(std::unique_ptr<TQVDataParser> parser) {
    return TQVDataObject::As<TQVLot>(ClassInfo.CreateFromParser(std::move(parser)));
  }
  static std::unique_ptr<TQVLot> CreateChild(TQVDataObject& parent) {
    return TQVDataObject::As<TQVLot>(ClassInfo.CreateChild(parent));
  }
  static std::unique_ptr<TQVLot> CreateNewChildAt(TQVDataObject& parent, std::string_view xpath) {
    return TQVDataObject::As<TQVLot>(ClassInfo.CreateNewChildAt(parent, xpath));
  }
  // Under a project: appended to "qn:lotgroups/qn:lotgroup" (created when missing); under any
  // other parent: appended to the parent's element.
  static std::unique_ptr<TQVLot> CreateNewChild(TQVDataObject& parent);

  TQVIDProperty* GetIDProperty() override { return &GetInternalLotID(); }
  void ClearCache() override;

  TQVIDProperty& GetInternalLotID() { return GetPropertyNoDefault<TQVIDProperty>("internallotid"); }
  TQVIntegerProperty& GetInternalEventID() { return GetPropertyNoDefault<TQVIntegerProperty>("internaleventid"); }
  // The lot number users see.
  TQVIntegerProperty& GetLotID() { return GetPropertyNoDefault<TQVIntegerProperty>("lotid"); }
  TQVStringProperty& GetName() { return GetPropertyNoDefault<TQVStringProperty>("name"); }
  TQVIntegerProperty& GetCurrencyID() { return GetPropertyNoDefault<TQVIntegerProperty>("currencyid"); }
  TQVBooleanProperty& GetCanOpen() { return GetProperty<TQVBooleanProperty>("canopen", true); }

  // Made on first use (with the element when missing), carrying the lot's id.
  TQVItems& GetItems();

private:
  std::unique_ptr<TQVItems> FItems;
};

class TQVLotList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVLotList, TQVDataObjectList)
public:
  TQVLot& GetItem(int index) override { return ItemAs<TQVLot>(index); }
};

class TQVLots : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVLots, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetInternalEventID() { return GetPropertyNoDefault<TQVForeignIDProperty>("internaleventid"); }
  TQVLotList& GetList() { return GetItemsAs<TQVLotList>(); }
};
