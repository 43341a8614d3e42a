/*
 * Registers the module's data-object classes through their ClassInfo. Collections such as
 * TQVEmailGlobalFields get an entry of their own beside that of their item class, so a new pair
 * needs two lines here.
 */
#include "client/documents/UnitDocumentDataObjects.h"

#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/documents/UnitQVLibraryDocuments.h"
#include "client/documents/UnitQVZorvaneProcessor.h"

void RegisterDocumentDataObjects() {
  RegisterDataObjectClass(TQVEmailDocument::ClassInfo);
  RegisterDataObjectClass(TQVEmailTemplate::ClassInfo);
  RegisterDataObjectClass(TQVEmailGlobalField::ClassInfo);
  RegisterDataObjectClass(TQVEmailGlobalFields::ClassInfo);
  RegisterDataObjectClass(TQVLibraryDocument::ClassInfo);
  RegisterDataObjectClass(TQVLibraryDocumentRevision::ClassInfo);
  RegisterDataObjectClass(TQVLibraryDocumentRevisions::ClassInfo);
}
