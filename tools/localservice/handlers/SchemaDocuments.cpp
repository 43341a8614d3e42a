// Attachment answers of schema instances and the reviews of instances. The client moves them
// as data objects (an instance with its documents and revisions, the review collection), so the
// data-object road of CoreObjects.cpp serves them from the store: this module names the kinds
// it keeps and seeds them. New reviews, values, documents and revisions get their ids there, and
// every attribute that held a temporary id takes the new one.

#include "tools/localservice/handlers/Handlers.h"

TServiceModule SchemaDocumentsModule() {
  return {
      "schemadocuments",
      {
          {"qn:schemainstance", "schemainstanceid"},
          {"qn:schemainstancedocument", "schemadocumentid"},
          {"qn:schemainstancedocumentrevision", "librarydocumentrevisionid"},
          {"qn:schemainstancereviews", ""},
          {"qn:schemainstancereview", "schemainstancereviewid"},
      },
      {},
      {"schemainstancedocuments", "schemainstancereviews"},
      {},
  };
}
