#pragma once
// Contract types (qn:contracttype) with their custom-field schema, document template, place in
// the list and naming field; the list of types; and the administration record that the
// administration window loads and saves as one unit. The document template belongs to a higher
// folder: it is made through the data-object registry by its element name.

#include <memory>
#include <string>

#include "client/contracts/UnitQVContractApprovalRules.h"
#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/contracts/UnitQVContractTriggers.h"
#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVProperties.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"

inline constexpr const char* SErrorNoContractTypeName =
    "_CErrorNoContractTypeName|Please specify a name for this contract type.";
inline constexpr const char* SErrorAutoNameFieldNotInSchema =
    "_CErrorAutoNameFieldNotInSchema|The Contract Name field is currently set to a field that is not in this contract "
    "type.  The field has probably been removed from this contract type.  Please select a different field and try "
    "again.";

// Schema type of contract fields.
inline constexpr int SchemaTypeContract = 0;

// A contract type's schema: a plain schema made as a contract schema.
class TQVContractSchema : public TQVSchema {
  QV_DATA_OBJECT(TQVContractSchema, TQVSchema)
};

class TQVContractType : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractType, TQVDataObject)
public:
  ~TQVContractType() override;
  TQVIDProperty* GetIDProperty() override { return &GetContractTypeID(); }
  void ClearCache() override;

  TQVIDProperty& GetContractTypeID() { return GetPropertyNoDefault<TQVIDProperty>("contracttypeid"); }
  TQVStringProperty& GetName() { return GetProperty<TQVStringProperty>("name", ""); }
  TQVStringProperty& GetDescription() { return GetProperty<TQVStringProperty>("description", ""); }
  TQVForeignIDProperty& GetSchemaID() { return GetPropertyNoDefault<TQVForeignIDProperty>("schemaid"); }
  TQVIntegerProperty& GetSortOrder() { return GetPropertyNoDefault<TQVIntegerProperty>("sortorder"); }
  // The field whose value names the type's contracts; empty when names are typed by hand.
  TQVForeignIDProperty& GetAutoNameSchemaFieldDefinitionID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("autonameschemafielddefinitionid");
  }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }

  // Schema type 0, its id kept in step with schemaid.
  TQVContractSchema& GetSchema();
  // The triggers new contracts of the type receive.
  TQVContractTriggers& GetTriggers();
  // The qn:contractdocumenttemplate child, of the class registered for that element; opening
  // it does not mark it changed.
  TQVDataObject& GetDocumentTemplate();
  bool Validate() override;

private:
  std::unique_ptr<TQVContractSchema> FSchema;
  std::unique_ptr<TQVContractTriggers> FTriggers;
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
  TQVContractType& AddType();
};

// The field definitions, the contract types and the approval rules, sent back whole in one
// update; it validates none of the types it holds.
class TQVContractAdministration : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractAdministration, TQVDataObject)
public:
  ~TQVContractAdministration() override;
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void ClearCache() override;
  // Contract field definitions (schema type 0).
  TQVSchemaFieldDefinitions& GetFieldDefinitions();
  TQVContractTypes& GetContractTypes();
  TQVContractApprovalRules& GetApprovalRules();

private:
  std::unique_ptr<TQVSchemaFieldDefinitions> FFieldDefinitions;
  std::unique_ptr<TQVContractTypes> FContractTypes;
  std::unique_ptr<TQVContractApprovalRules> FApprovalRules;
};
