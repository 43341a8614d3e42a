/*
 * Defines the descriptors that map the item classes to their XML elements, with the item first
 * because the list descriptor uses it and the parent uses the list.
 */
#include "client/projects/UnitQVItem.h"

const TQVDataObjectClass TQVItem::ClassInfo =
    TQVDataObjectClass::Of<TQVItem>("TQVItem").WithElementName("qn:item");
const TQVDataObjectListClass TQVItemList::ClassInfo =
    TQVDataObjectListClass::Of<TQVItemList>("TQVItemList").WithItemClass(TQVItem::ClassInfo);
const TQVDataObjectClass TQVItems::ClassInfo = TQVDataObjectClass::Of<TQVItems>("TQVItems")
                                                   .WithElementName("qn:items")
                                                   .WithList(TQVItemList::ClassInfo, "qn:item");
