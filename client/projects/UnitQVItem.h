/*
 * Gives typed access to the item data stored under a lot. TQVItems owns the path in: its GetList
 * returns the list, whose GetItem returns a TQVItem, and the getters there look up properties by
 * element name. TQVLot::GetItems creates the TQVItems object and fills in its lot id.
 */
#pragma once
// The items of a lot: one qn:item each, gathered under the lot's qn:items.

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVProperties.h"

class TQVItem : public TQVDataObject {
  // The macro declares the ClassInfo that the source file defines, so each class named here needs
  // a definition there.
  QV_DATA_OBJECT(TQVItem, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetInternalItemID(); }

  TQVIDProperty& GetInternalItemID() { return GetPropertyNoDefault<TQVIDProperty>("internalitemid"); }
  // A plain integer property, unlike internallotid below, which is a foreign id.
  TQVIntegerProperty& GetBOItemGroupItemID() { return GetPropertyNoDefault<TQVIntegerProperty>("boitemgroupitemid"); }
  TQVStringProperty& GetDescription() { return GetPropertyNoDefault<TQVStringProperty>("description"); }
  TQVStringProperty& GetDestination() { return GetPropertyNoDefault<TQVStringProperty>("destination"); }
  TQVStringProperty& GetName() { return GetPropertyNoDefault<TQVStringProperty>("name"); }
  TQVFloatProperty& GetOriginalPrice() { return GetPropertyNoDefault<TQVFloatProperty>("originalprice"); }
  TQVStringProperty& GetPartNumber() { return GetPropertyNoDefault<TQVStringProperty>("partnumber"); }
  // A text, not a number ("per 100 kg").
  TQVStringProperty& GetPricedPerUnits() { return GetPropertyNoDefault<TQVStringProperty>("pricedperunits"); }
  // Quantities are floating point, so fractions such as 2.5 can be held.
  TQVFloatProperty& GetQuantity() { return GetPropertyNoDefault<TQVFloatProperty>("quantity"); }
  TQVFloatProperty& GetVolume() { return GetPropertyNoDefault<TQVFloatProperty>("volume"); }
  TQVFloatProperty& GetWeight() { return GetPropertyNoDefault<TQVFloatProperty>("weight"); }
};

class TQVItemList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVItemList, TQVDataObjectList)
public:
  TQVItem& GetItem(int index) override { return ItemAs<TQVItem>(index); }
};

class TQVItems : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVItems, TQVDataObjectListParent)
public:
  // Copied from the lot as text when TQVLot::GetItems first builds this object.
  TQVForeignIDProperty& GetInternalLotID() { return GetPropertyNoDefault<TQVForeignIDProperty>("internallotid"); }
  TQVItemList& GetList() { return GetItemsAs<TQVItemList>(); }
};
