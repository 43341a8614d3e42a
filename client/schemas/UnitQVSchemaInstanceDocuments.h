#pragma once
// Attachment answers of schema instances (qn:schemainstancedocument): a field of type 11 is
// answered by library documents, each with its revisions, every revision standing for one
// library document revision and carrying an effective and an expiration date.

#include <memory>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVProperties.h"
#include "client/documents/UnitQVLibraryDocuments.h"

inline constexpr const char* SErrorNoSchemaInstance =
    "_CErrorNoSchemaInstance|No schema instance has been specified for this attachment.";
inline constexpr const char* SErrorNoSchemaFieldDefinition =
    "_CErrorNoSchemaFieldDefinition|Please specify the profile field for this attachment.";
inline constexpr const char* SErrorExpirationDateBeforeEffectiveDate =
    "_CErrorExpirationDateBeforeEffectiveDate|The effective date must be before the expiration date.";

class TQVSchemaInstanceDocumentRevision : public TQVDataObject {
  QV_DATA_OBJECT(TQVSchemaInstanceDocumentRevision, TQVDataObject)

public:
  void ClearCache() override;
  TQVIDProperty* GetIDProperty() override { return &GetLibraryDocumentRevisionID(); }
  // Raises when both dates are set and the effective time is after the expiration time.
  bool Validate() override;

  // The child qn:librarydocumentrevision, made when missing, carrying this revision's id.
  TQVLibraryDocumentRevision& GetLibraryDocumentRevision();

  TQVIDProperty& GetLibraryDocumentRevisionID() {
    return GetPropertyNoDefault<TQVIDProperty>("librarydocumentrevisionid");
  }
  TQVDateTimeProperty& GetEffectiveTime() { return GetPropertyNoDefault<TQVDateTimeProperty>("effectivetime"); }
  TQVDateTimeProperty& GetExpirationTime() { return GetPropertyNoDefault<TQVDateTimeProperty>("expirationtime"); }

private:
  std::unique_ptr<TQVLibraryDocumentRevision> FLibraryDocumentRevision;
};

class TQVSchemaInstanceDocumentRevisionList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVSchemaInstanceDocumentRevisionList, TQVDataObjectList)

public:
  TQVSchemaInstanceDocumentRevision& GetItem(int index) override {
    return ItemAs<TQVSchemaInstanceDocumentRevision>(index);
  }
};

class TQVSchemaInstanceDocument : public TQVDataObject {
  QV_DATA_OBJECT(TQVSchemaInstanceDocument, TQVDataObject)

public:
  void ClearCache() override;
  TQVIDProperty* GetIDProperty() override { return &GetSchemaDocumentID(); }
  // The instance and the field must be named; then the library document validates itself.
  bool Validate() override;

  TQVSchemaInstanceDocumentRevisionList& GetRevisions();
  // The child qn:librarydocument, made when missing, carrying this document's library id.
  TQVLibraryDocument& GetLibraryDocument();
  // The revision to show: the first current one; else, among those not deleted, the first new
  // one or the one with the greatest id; nullptr when none qualifies.
  TQVSchemaInstanceDocumentRevision* GetCurrentRevision();
  // One above the greatest library revision number, deleted revisions included; 1 for none.
  int GetNextRevisionNumber();
  // A new revision of this document's library document with the next number; the caller fills
  // the dates and uploads the file.
  TQVSchemaInstanceDocumentRevision& AddRevision();

  TQVIDProperty& GetSchemaDocumentID() { return GetPropertyNoDefault<TQVIDProperty>("schemadocumentid"); }
  TQVForeignIDProperty& GetSchemaInstanceID() { return GetPropertyNoDefault<TQVForeignIDProperty>("schemainstanceid"); }
  TQVForeignIDProperty& GetSchemaFieldDefinitionID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("schemafielddefinitionid");
  }
  TQVForeignIDProperty& GetLibraryDocumentID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("librarydocumentid");
  }

private:
  std::unique_ptr<TQVLibraryDocument> FLibraryDocument;
  std::unique_ptr<TQVSchemaInstanceDocumentRevisionList> FRevisions;
};

class TQVSchemaInstanceDocumentList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVSchemaInstanceDocumentList, TQVDataObjectList)

public:
  TQVSchemaInstanceDocument& GetItem(int index) override { return ItemAs<TQVSchemaInstanceDocument>(index); }
};
