/*
 * Ties the shared string and validation classes to their element names and item lists, and
 * registers them by those names. The definitions run from item to list to parent because globals
 * in one source file are initialised top to bottom and each refers to the one before.
 */
#include "client/core/UnitQVSharedDataObjects.h"

#include "client/core/UnitQVDataObjectRegistry.h"

const TQVDataObjectClass TQVString::ClassInfo =
    TQVDataObjectClass::Of<TQVString>("TQVString").WithElementName("qn:string");

const TQVDataObjectListClass TQVStringList::ClassInfo =
    TQVDataObjectListClass::Of<TQVStringList>("TQVStringList").WithItemClass(TQVString::ClassInfo);

const TQVDataObjectClass TQVExceptionData::ClassInfo = TQVDataObjectClass::Of<TQVExceptionData>("TQVExceptionData")
                                                           .WithElementName("qn:exceptiondata")
                                                           .WithList(TQVStringList::ClassInfo, "qn:string");

const TQVDataObjectClass TQVException::ClassInfo =
    TQVDataObjectClass::Of<TQVException>("TQVException").WithElementName("qn:exception");

const TQVDataObjectListClass TQVExceptionList::ClassInfo =
    TQVDataObjectListClass::Of<TQVExceptionList>("TQVExceptionList").WithItemClass(TQVException::ClassInfo);

const TQVDataObjectClass TQVExceptions::ClassInfo = TQVDataObjectClass::Of<TQVExceptions>("TQVExceptions")
                                                        .WithElementName("qn:exceptions")
                                                        .WithList(TQVExceptionList::ClassInfo, "qn:exception");

void TQVException::ClearCache() {
  TQVDataObject::ClearCache();
  // The child goes with the rest of the cache, so GetExceptionData makes a new one next time.
  // References it returned earlier are then invalid.
  FExceptionData.reset();
}

TQVExceptionData& TQVException::GetExceptionData() {
  if (FExceptionData == nullptr) FExceptionData = TQVExceptionData::CreateChild(*this);
  return *FExceptionData;
}

// The two list classes are not registered; they are named through WithList of their parents.
void RegisterSharedDataObjects() {
  RegisterDataObjectClass(TQVString::ClassInfo);
  RegisterDataObjectClass(TQVException::ClassInfo);
  RegisterDataObjectClass(TQVExceptions::ClassInfo);
  RegisterDataObjectClass(TQVExceptionData::ClassInfo);
}
