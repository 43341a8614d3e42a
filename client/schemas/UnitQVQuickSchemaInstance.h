#pragma once
// Quick schema instances (qn:quickschemainstance): the flat form of a schema instance, one
// attribute per answered field plus the current file of each attachment, which company and
// contract records carry and which lists, exports and searches read. The completion status of
// a filled-in instance is in UnitQVSchemaStatusProperties.h.

#include <memory>
#include <string>
#include <string_view>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVProperties.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitQVSchemaInstance.h"
#include "client/schemas/UnitQVSchemaStatusProperties.h"

inline constexpr const char* SQuickSafeFieldName = "Field_%s";

// How a field's flat attribute is read, by field type.
enum class TQVQuickValueKind { qvkString, qvkBoolean, qvkInteger, qvkFloat, qvkDateTime };

class TQVQuickSchemaInstanceDocument : public TQVDataObject {
  QV_DATA_OBJECT(TQVQuickSchemaInstanceDocument, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVStringProperty& GetFieldName() { return GetPropertyNoDefault<TQVStringProperty>("fieldname"); }
  TQVStringProperty& GetFileName() { return GetPropertyNoDefault<TQVStringProperty>("filename"); }
  TQVForeignIDProperty& GetLibraryDocumentRevisionID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("librarydocumentrevisionid");
  }
  TQVStringProperty& GetURL() { return GetPropertyNoDefault<TQVStringProperty>("url"); }
};

class TQVQuickSchemaInstanceDocumentList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVQuickSchemaInstanceDocumentList, TQVDataObjectList)

public:
  TQVQuickSchemaInstanceDocument& GetItem(int index) override { return ItemAs<TQVQuickSchemaInstanceDocument>(index); }
};

class TQVQuickSchemaInstance : public TQVDataObject {
  QV_DATA_OBJECT(TQVQuickSchemaInstance, TQVDataObject)

public:
  void ClearCache() override;
  TQVIDProperty* GetIDProperty() override { return &GetSchemaInstanceID(); }

  // Fills this element from the full instance: every answered field whose definition the
  // collection holds, then the current file of each attachment in place of the old list.
  // A value of another class than its definition's type raises EInvalidCast.
  void Assign(TQVSchemaInstance& instance, TQVSchemaFieldDefinitions& definitions);

  TQVQuickSchemaInstanceDocumentList& GetDocuments();
  TQVQuickSchemaInstanceDocument& AddDocument();

  std::string GetAttributeName(std::string_view definitionId, std::string_view fieldName);
  std::string GetAttributeNameForDefinition(TQVSchemaFieldDefinition& definition);
  // The flat value of the field, of the kind its type gives; nullptr when the field's
  // attribute name is no XML name or is one of the element's own attributes (such a field is
  // never written).
  TQVProperty* GetValuePropertyForDefinition(TQVSchemaFieldDefinition& definition);
  TQVStringProperty& GetStringAttribute(std::string_view name);

  TQVIDProperty& GetSchemaInstanceID() { return GetPropertyNoDefault<TQVIDProperty>("schemainstanceid"); }
  TQVBooleanProperty& GetHasSafeFieldNames() { return GetProperty<TQVBooleanProperty>("hassafefieldnames", false); }

  static std::string MakeSafeAttributeName(std::string_view definitionId);
  static std::string MakeAttributeName(std::string_view definitionId, std::string_view fieldName, bool safe);
  static TQVQuickValueKind GetPropertyClassForDefinition(TQVSchemaFieldDefinition& definition);
  // A name an attribute may carry: a letter or "_" first, then letters, digits, "_", "-" and
  // "."; characters beyond ASCII count as letters. No ":", which would name a namespace.
  static bool IsAttributeName(std::string_view name);

private:
  std::unique_ptr<TQVQuickSchemaInstanceDocumentList> FDocuments;
};
