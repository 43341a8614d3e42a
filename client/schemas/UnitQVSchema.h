#pragma once
// Schemas (qn:schema): the pages and placed fields that lay out the custom fields of one schema
// type, the collections the service sends them in, the schema answered together with its
// definitions, and the folders the service files definitions under. Display order comes from
// sortorder and rownumber; lists follow element order.

#include <memory>
#include <string>
#include <string_view>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVProperties.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"

inline constexpr const char* SErrorNoSchemaName = "_CErrorNoSchemaName|Please specify a name.";
inline constexpr const char* SErrorPageNameRequired = "_CErrorPageNameRequired|Please specify a name for this section.";
inline constexpr const char* SRootFolderContractManagement = "_CM|Contract Management";
inline constexpr const char* SRootFolderSupplierManagement = "_SM|Supplier Management";

class TQVSchemaPage;

class TQVSchemaField : public TQVDataObject {
  QV_DATA_OBJECT(TQVSchemaField, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return &GetSchemaFieldID(); }

  // 1 + the visible, not deleted fields of the page with a smaller row number; -1 for a field
  // that is hidden or deleted.
  int GetVisiblePosition(TQVSchemaPage& page);
  // Shown: visible and not deleted.
  bool IsShown() { return GetIsVisible().GetAsBoolean() && !GetIsDeleted().GetAsBoolean(); }

  TQVIDProperty& GetSchemaFieldID() { return GetPropertyNoDefault<TQVIDProperty>("schemafieldid"); }
  TQVForeignIDProperty& GetSchemaPageID() { return GetPropertyNoDefault<TQVForeignIDProperty>("schemapageid"); }
  TQVForeignIDProperty& GetSchemaFieldDefinitionID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("schemafielddefinitionid");
  }
  TQVIntegerProperty& GetRowNumber() { return GetProperty<TQVIntegerProperty>("rownumber", 0); }
  TQVBooleanProperty& GetIsVisible() { return GetProperty<TQVBooleanProperty>("isvisible", true); }
  TQVBooleanProperty& GetIsRequired() { return GetProperty<TQVBooleanProperty>("isrequired", false); }
  TQVBooleanProperty& GetAllowComment() { return GetProperty<TQVBooleanProperty>("allowcomment", false); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }

protected:
  // Under a page: the page's id.
  void InitNewChild(TQVDataObject& parent) override;
};

class TQVSchemaFieldList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVSchemaFieldList, TQVDataObjectList)

public:
  TQVSchemaField& GetItem(int index) override { return ItemAs<TQVSchemaField>(index); }
};

class TQVSchema;

class TQVSchemaPage : public TQVDataObject {
  QV_DATA_OBJECT(TQVSchemaPage, TQVDataObject)

public:
  void ClearCache() override;
  TQVIDProperty* GetIDProperty() override { return &GetSchemaPageID(); }
  bool Validate() override;

  TQVSchemaFieldList& GetFields();
  // The first field, not deleted, placing the definition (exact id).
  TQVSchemaField* FindFieldByDefinition(TQVSchemaFieldDefinition& definition);
  TQVSchemaField* FindFieldByDefinitionID(std::string_view definitionId);
  TQVSchemaField* FindFieldByID(std::string_view id);
  // As the field's, with the pages' flags and sortorder.
  int GetVisiblePosition(TQVSchema& schema);
  bool IsShown() { return GetIsVisible().GetAsBoolean() && !GetIsDeleted().GetAsBoolean(); }

  TQVIDProperty& GetSchemaPageID() { return GetPropertyNoDefault<TQVIDProperty>("schemapageid"); }
  TQVForeignIDProperty& GetSchemaID() { return GetPropertyNoDefault<TQVForeignIDProperty>("schemaid"); }
  TQVStringProperty& GetName() { return GetPropertyNoDefault<TQVStringProperty>("name"); }
  TQVIntegerProperty& GetSortOrder() { return GetProperty<TQVIntegerProperty>("sortorder", 0); }
  TQVBooleanProperty& GetStartExpanded() { return GetProperty<TQVBooleanProperty>("startexpanded", true); }
  TQVBooleanProperty& GetIsVisible() { return GetProperty<TQVBooleanProperty>("isvisible", true); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }

protected:
  // Under a schema: the schema's id (a schema without one gets a temporary id first).
  void InitNewChild(TQVDataObject& parent) override;

private:
  std::unique_ptr<TQVSchemaFieldList> FFields;
};

class TQVSchemaPageList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVSchemaPageList, TQVDataObjectList)

public:
  TQVSchemaPage& GetItem(int index) override { return ItemAs<TQVSchemaPage>(index); }
};

class TQVSchema : public TQVDataObject {
  QV_DATA_OBJECT(TQVSchema, TQVDataObject)

public:
  void ClearCache() override;
  TQVIDProperty* GetIDProperty() override { return &GetSchemaID(); }
  bool Validate() override;

  TQVSchemaPageList& GetPages();
  // Asks the pages that are not deleted, in list order.
  TQVSchemaPage* FindPageOfDefinition(TQVSchemaFieldDefinition& definition);
  TQVSchemaField* FindFieldByDefinition(TQVSchemaFieldDefinition& definition);
  TQVSchemaField* FindFieldByID(std::string_view id);
  // True when a visible page that is not deleted holds a visible field that is not deleted.
  bool HasVisibleFields();

  TQVIDProperty& GetSchemaID() { return GetPropertyNoDefault<TQVIDProperty>("schemaid"); }
  TQVSchemaTypeProperty& GetSchemaTypeID() { return GetPropertyNoDefault<TQVSchemaTypeProperty>("schematypeid"); }
  TQVStringProperty& GetName() { return GetPropertyNoDefault<TQVStringProperty>("name"); }
  TQVStringProperty& GetDescription() { return GetPropertyNoDefault<TQVStringProperty>("description"); }
  TQVIntegerProperty& GetSortOrder() { return GetPropertyNoDefault<TQVIntegerProperty>("sortorder"); }
  TQVBooleanProperty& GetIsRequired() { return GetProperty<TQVBooleanProperty>("isrequired", false); }
  TQVBooleanProperty& GetLockUponSubmission() { return GetPropertyNoDefault<TQVBooleanProperty>("lockuponsubmission"); }
  // The element carries the complete schema (pages and fields).
  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }

private:
  std::unique_ptr<TQVSchemaPageList> FPages;
};

class TQVSchemaList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVSchemaList, TQVDataObjectList)

public:
  TQVSchema& GetItem(int index) override { return ItemAs<TQVSchema>(index); }
};

class TQVSchemas : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVSchemas, TQVDataObjectListParent)

public:
  virtual TQVSchemaList& GetList() { return GetItemsAs<TQVSchemaList>(); }
  virtual TQVSchemaTypeProperty& GetSchemaTypeID() { return GetPropertyNoDefault<TQVSchemaTypeProperty>("schematypeid"); }
  // A new schema of the collection's type, added to the list.
  virtual TQVSchema& AddSchema();
  // Set in a request to have the pages and fields of every schema sent.
  TQVBooleanProperty& GetReturnCompleteSchemas() { return GetProperty<TQVBooleanProperty>("returncompleteschemas", false); }
};

class TQVSchemaFields : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVSchemaFields, TQVDataObjectListParent)

public:
  TQVSchemaFieldList& GetList() { return GetItemsAs<TQVSchemaFieldList>(); }
  // A new field, added to the list; no page id (the collection is no page).
  TQVSchemaField& AddField();
  TQVForeignIDProperty& GetSchemaID() { return GetPropertyNoDefault<TQVForeignIDProperty>("schemaid"); }
};

// A schema with the definitions of its schema type.
class TQVSchemaAndFieldDefinitions : public TQVDataObject {
  QV_DATA_OBJECT(TQVSchemaAndFieldDefinitions, TQVDataObject)

public:
  void ClearCache() override;
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  // Over the child element, created empty when missing.
  TQVSchema& GetSchema();
  TQVSchemaFieldDefinitions& GetFieldDefinitions();

private:
  std::unique_ptr<TQVSchema> FSchema;
  std::unique_ptr<TQVSchemaFieldDefinitions> FFieldDefinitions;
};

class TQVSchemaFieldDefinitionFolder : public TQVDataObject {
  QV_DATA_OBJECT(TQVSchemaFieldDefinitionFolder, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return &GetSchemaFieldDefinitionFolderID(); }
  virtual TQVSchemaTypeProperty& GetSchemaTypeID() { return GetPropertyNoDefault<TQVSchemaTypeProperty>("schematypeid"); }
  virtual TQVStringProperty& GetName() { return GetPropertyNoDefault<TQVStringProperty>("name"); }

  TQVIDProperty& GetSchemaFieldDefinitionFolderID() {
    return GetPropertyNoDefault<TQVIDProperty>("schemafielddefinitionfolderid");
  }
};

class TQVSchemaFieldDefinitionRootFolder : public TQVSchemaFieldDefinitionFolder {
  QV_DATA_OBJECT(TQVSchemaFieldDefinitionRootFolder, TQVSchemaFieldDefinitionFolder)
};

// The root folders read and write their own caption and type whatever the service sent.
class TQVSchemaFieldDefinitionRootFolderContractManagement : public TQVSchemaFieldDefinitionRootFolder {
  QV_DATA_OBJECT(TQVSchemaFieldDefinitionRootFolderContractManagement, TQVSchemaFieldDefinitionRootFolder)

public:
  TQVSchemaTypeProperty& GetSchemaTypeID() override;
  TQVStringProperty& GetName() override;
};

class TQVSchemaFieldDefinitionRootFolderSupplierManagement : public TQVSchemaFieldDefinitionRootFolder {
  QV_DATA_OBJECT(TQVSchemaFieldDefinitionRootFolderSupplierManagement, TQVSchemaFieldDefinitionRootFolder)

public:
  TQVSchemaTypeProperty& GetSchemaTypeID() override;
  TQVStringProperty& GetName() override;
};

// Puts the schema's entry points (UnitModuleEntryPoints.h) in place; the start-up calls it.
void InstallSchemaEntryPoints();
