/*
 * Tells the data object registry which class to create for the schema objects: definitions,
 * schemas, instances with their values, and reviews. It is one straight run of calls without
 * conditions or results, and it has to run before data of these kinds is loaded through the
 * registry.
 */
#include "client/schemas/UnitSchemaDataObjects.h"

#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/schemas/UnitQVQuickSchemaInstance.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitQVSchemaInstance.h"
#include "client/schemas/UnitQVSchemaInstanceReviews.h"

void RegisterSchemaDataObjects() {
  RegisterDataObjectClass(TQVSchemaFieldDefinitionOption::ClassInfo);
  // Definitions are registered with a selector instead of one fixed class, because the concrete
  // class depends on the definition being loaded. Registering the base class directly, like the
  // neighbouring lines do, would lose that choice.
  RegisterDataObjectClassSelector(TQVSchemaFieldDefinition::ClassInfo, GQVSchemaFieldDefinitionFactory);
  RegisterDataObjectClass(TQVSchemaFieldDefinitions::ClassInfo);

  RegisterDataObjectClass(TQVSchemaField::ClassInfo);
  RegisterDataObjectClass(TQVSchemaFieldDefinitionFolder::ClassInfo);
  RegisterDataObjectClass(TQVSchemaFieldDefinitionRootFolderContractManagement::ClassInfo);
  RegisterDataObjectClass(TQVSchemaFieldDefinitionRootFolderSupplierManagement::ClassInfo);
  RegisterDataObjectClass(TQVSchemaPage::ClassInfo);
  RegisterDataObjectClass(TQVSchema::ClassInfo);
  RegisterDataObjectClass(TQVSchemas::ClassInfo);
  RegisterDataObjectClass(TQVSchemaAndFieldDefinitions::ClassInfo);

  // Values outside an instance load as the base class: typed values exist only in value lists.
  RegisterDataObjectClass(TQVSchemaInstanceValue::ClassInfo);
  // Option values have their own registration next to the base value class, so they keep their own
  // type when created through the registry.
  RegisterDataObjectClass(TQVSchemaInstanceOptionValue::ClassInfo);
  RegisterDataObjectClass(TQVSchemaInstance::ClassInfo);
  RegisterDataObjectClass(TQVSchemaInstanceDocumentRevision::ClassInfo);
  RegisterDataObjectClass(TQVSchemaInstanceDocument::ClassInfo);
  RegisterDataObjectClass(TQVQuickSchemaInstance::ClassInfo);

  RegisterDataObjectClass(TQVSchemaInstanceReviewValue::ClassInfo);
  RegisterDataObjectClass(TQVSchemaInstanceReview::ClassInfo);
  RegisterDataObjectClass(TQVSchemaInstanceReviews::ClassInfo);
}
