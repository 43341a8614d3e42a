#pragma once
// Contracts with their parties and custom-field values, and contract types with their schema and
// document template. The document template belongs to a higher folder: it is made through the
// data-object registry by its element name, so this folder does not depend on it.

#include <memory>
#include <string>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVProperties.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaInstance.h"

QUARNEL_DECLARE_ERROR(EQVContractError, EQuarnelError)

inline constexpr const char* SErrorNoDocumentTemplateClass =
    "_CErrorNoDocumentTemplateClass|Contract document templates are not available in this program.";

// 0 the customer's own side, 1 a supplier side.
enum TQVContractPartyUserType : int { cputInternal = 0, cputExternal = 1 };

class TQVContractPartyAttendee : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractPartyAttendee, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetContractPartyAttendeeID(); }
  TQVIDProperty& GetContractPartyAttendeeID() { return GetPropertyNoDefault<TQVIDProperty>("contractpartyattendeeid"); }
  TQVForeignIDProperty& GetContractPartyID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractpartyid"); }
  TQVForeignIDProperty& GetUserID() { return GetPropertyNoDefault<TQVForeignIDProperty>("userid"); }
  TQVStringProperty& GetFirstName() { return GetProperty<TQVStringProperty>("firstname", ""); }
  TQVStringProperty& GetLastName() { return GetProperty<TQVStringProperty>("lastname", ""); }
  TQVBooleanProperty& GetIsOwner() { return GetProperty<TQVBooleanProperty>("isowner", false); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
};

class TQVContractPartyAttendeeList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractPartyAttendeeList, TQVDataObjectList)
public:
  TQVContractPartyAttendee& GetItem(int index) override { return ItemAs<TQVContractPartyAttendee>(index); }
};

class TQVContractParty : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractParty, TQVDataObject)
public:
  ~TQVContractParty() override;
  TQVIDProperty* GetIDProperty() override { return &GetContractPartyID(); }
  void ClearCache() override;
  TQVIDProperty& GetContractPartyID() { return GetPropertyNoDefault<TQVIDProperty>("contractpartyid"); }
  TQVForeignIDProperty& GetContractID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractid"); }
  TQVForeignIDProperty& GetCompanyID() { return GetPropertyNoDefault<TQVForeignIDProperty>("companyid"); }
  TQVStringProperty& GetName() { return GetProperty<TQVStringProperty>("name", ""); }
  TQVIntegerProperty& GetPermissionUserTypeID() { return GetPropertyNoDefault<TQVIntegerProperty>("permissionusertypeid"); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
  TQVContractPartyAttendeeList& GetAttendees();

private:
  std::unique_ptr<TQVContractPartyAttendeeList> FAttendees;
};

class TQVContractPartyList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractPartyList, TQVDataObjectList)
public:
  TQVContractParty& GetItem(int index) override { return ItemAs<TQVContractParty>(index); }
};

class TQVContractParties : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVContractParties, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetContractID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractid"); }
  TQVContractPartyList& GetList() { return GetItemsAs<TQVContractPartyList>(); }
  // In each party not deleted, its first owner not deleted; the last party's that has one wins.
  TQVContractPartyAttendee* GetOwner();
};

class TQVContract : public TQVDataObject {
  QV_DATA_OBJECT(TQVContract, TQVDataObject)
public:
  ~TQVContract() override;
  TQVIDProperty* GetIDProperty() override { return &GetContractID(); }
  void ClearCache() override;

  TQVIDProperty& GetContractID() { return GetPropertyNoDefault<TQVIDProperty>("contractid"); }
  TQVForeignIDProperty& GetContractTypeID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contracttypeid"); }
  TQVStringProperty& GetName() { return GetProperty<TQVStringProperty>("name", ""); }
  TQVForeignIDProperty& GetSchemaInstanceID() { return GetPropertyNoDefault<TQVForeignIDProperty>("schemainstanceid"); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }

  TQVContractParties& GetParties();
  // Linked through schemainstanceid in both directions.
  TQVSchemaInstance& GetSchemaInstance();
  TQVContractPartyAttendee* GetOwner() { return GetParties().GetOwner(); }

private:
  std::unique_ptr<TQVContractParties> FParties;
  std::unique_ptr<TQVSchemaInstance> FSchemaInstance;
};

class TQVContractType : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractType, TQVDataObject)
public:
  ~TQVContractType() override;
  TQVIDProperty* GetIDProperty() override { return &GetContractTypeID(); }
  void ClearCache() override;

  TQVIDProperty& GetContractTypeID() { return GetPropertyNoDefault<TQVIDProperty>("contracttypeid"); }
  TQVStringProperty& GetName() { return GetProperty<TQVStringProperty>("name", ""); }
  TQVForeignIDProperty& GetSchemaID() { return GetPropertyNoDefault<TQVForeignIDProperty>("schemaid"); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }

  TQVSchema& GetSchema();
  // The qn:contractdocumenttemplate child, of the class registered for that element.
  TQVDataObject& GetDocumentTemplate();

private:
  std::unique_ptr<TQVSchema> FSchema;
  std::unique_ptr<TQVDataObject> FDocumentTemplate;
};

class TQVContractTypeList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractTypeList, TQVDataObjectList)
public:
  TQVContractType& GetItem(int index) override { return ItemAs<TQVContractType>(index); }
};

class TQVContractTypes : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVContractTypes, TQVDataObjectListParent)
public:
  TQVContractTypeList& GetList() { return GetItemsAs<TQVContractTypeList>(); }
};

void RegisterContractDataObjects();
