// Descriptors of the test classes of DataObjectTestSupport.h.

#include "DataObjectTestSupport.h"

namespace dataobject_test {

// Builds the static class descriptors that tie each test class to an XML element name, permission
// hooks or list item class. The hooks are plain functions that receive a descriptor and return
// permission numbers. Definition order matters, because list and container descriptors take
// references to ones defined above them.
const TQVDataObjectClass TTestLot::ClassInfo = TQVDataObjectClass::Of<TTestLot>("TTestLot").WithElementName("qn:lot");
namespace {
TPermissionConsts ItemView(const TQVDataObjectClass&) { return {600}; }
TPermissionConsts ItemEdit(const TQVDataObjectClass&) { return {601, 602}; }
TPermissionConsts SpecialCreate(const TQVDataObjectClass&) { return {603}; }
// The answer depends on the descriptor passed in: TTestItem's yields 1, TTestSpecialItem's yields
// 2.
TPermissionConsts ObjectEditBySelf(const TQVDataObjectClass& self) {
  return {self.ClassName() == "TTestSpecialItem" ? 2 : 1};
}
}  // namespace

const TQVDataObjectClass TTestItem::ClassInfo = TQVDataObjectClass::Of<TTestItem>("TTestItem")
                                                    .WithElementName("qn:item")
                                                    .WithPermissions(TQVDataObjectClass::psView, &ItemView)
                                                    .WithPermissions(TQVDataObjectClass::psEdit, &ItemEdit)
                                                    .WithPermissions(TQVDataObjectClass::psObjectEdit, &ObjectEditBySelf);
// Sets just the create hook; no element name or other permission hook is given at this level.
const TQVDataObjectClass TTestSpecialItem::ClassInfo =
    TQVDataObjectClass::Of<TTestSpecialItem>("TTestSpecialItem")
        .WithPermissions(TQVDataObjectClass::psCreate, &SpecialCreate);
const TQVDataObjectListClass TTestItemList::ClassInfo =
    TQVDataObjectListClass::Of<TTestItemList>("TTestItemList").WithItemClass(TTestItem::ClassInfo);
// No item class is set here; GetItemClassForNode picks TTestSpecialItem for kind 1 and otherwise
// returns the class it was handed.
const TQVDataObjectListClass TTestMixedItemList::ClassInfo =
    TQVDataObjectListClass::Of<TTestMixedItemList>("TTestMixedItemList");
const TQVDataObjectClass TTestItems::ClassInfo = TQVDataObjectClass::Of<TTestItems>("TTestItems")
                                                     .WithElementName("qn:items")
                                                     .WithList(TTestItemList::ClassInfo, "qn:item");
const TQVDataObjectClass TTestKeyless::ClassInfo =
    TQVDataObjectClass::Of<TTestKeyless>("TTestKeyless").WithElementName("qn:keyless");
const TQVDataObjectClass TTestForeign::ClassInfo =
    TQVDataObjectClass::Of<TTestForeign>("TTestForeign").WithElementName("zz:foreign");

// A parent that is not a TTestLot leaves lotid untouched. The key is copied as text because the
// two properties have different types.
void TTestItem::InitNewChild(TQVDataObject& parent) {
  if (auto* lot = dynamic_cast<TTestLot*>(&parent)) GetLotID().SetAsString(lot->GetLotID().GetAsString());
}

}  // namespace dataobject_test
