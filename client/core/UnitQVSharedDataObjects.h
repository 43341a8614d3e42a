#pragma once
// Small data objects every module shares: strings and the service's validation problems. A
// validation answer is a "qn:exceptions" element with one "qn:exception" per problem; each
// carries its text in "message" and may hold a "qn:exceptiondata" whose "qn:string" children
// carry further lines in "value".

#include <memory>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"

class TQVString : public TQVDataObject {
  QV_DATA_OBJECT(TQVString, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVStringProperty& GetValue() { return GetProperty<TQVStringProperty>("value", ""); }
};

class TQVStringList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVStringList, TQVDataObjectList)

public:
  TQVString& GetItem(int index) override { return ItemAs<TQVString>(index); }
};

class TQVExceptionData : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVExceptionData, TQVDataObjectListParent)

public:
  TQVStringList& GetStrings() { return GetItemsAs<TQVStringList>(); }
};

class TQVException : public TQVDataObject {
  QV_DATA_OBJECT(TQVException, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void ClearCache() override;
  TQVStringProperty& GetMessage() { return GetProperty<TQVStringProperty>("message", ""); }
  // The "qn:exceptiondata" child, appended when missing the first time it is asked for.
  TQVExceptionData& GetExceptionData();

private:
  std::unique_ptr<TQVExceptionData> FExceptionData;
};

class TQVExceptionList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVExceptionList, TQVDataObjectList)

public:
  TQVException& GetItem(int index) override { return ItemAs<TQVException>(index); }
};

class TQVExceptions : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVExceptions, TQVDataObjectListParent)

public:
  TQVExceptionList& GetExceptionList() { return GetItemsAs<TQVExceptionList>(); }
};

// Registers TQVString, TQVException, TQVExceptions and TQVExceptionData.
void RegisterSharedDataObjects();
