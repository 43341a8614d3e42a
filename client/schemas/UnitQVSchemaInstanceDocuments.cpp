/*
 * Builds the attachment side of a schema instance: documents hang under the instance, revisions
 * under each document, and each document or revision wraps a child library element. Wrappers and
 * lists are made on first access and held by their owner, so references to them last only until
 * ClearCache. The add methods copy the parent's ids into a new item before handing it to its list.
 * Choosing the current revision and numbering a new one both read the wrapped library revision for
 * its flags and number.
 */
#include "client/schemas/UnitQVSchemaInstanceDocuments.h"

#include "client/schemas/UnitQVSchemaInstance.h"
#include "platform/rtl/SysUtils.h"

const TQVDataObjectClass TQVSchemaInstanceDocumentRevision::ClassInfo =
    TQVDataObjectClass::Of<TQVSchemaInstanceDocumentRevision>("TQVSchemaInstanceDocumentRevision")
        .WithElementName("qn:schemainstancedocumentrevision");
// Statics in one source file are initialized from top to bottom, so each item class must stay
// above the list class that refers to it.
const TQVDataObjectListClass TQVSchemaInstanceDocumentRevisionList::ClassInfo =
    TQVDataObjectListClass::Of<TQVSchemaInstanceDocumentRevisionList>("TQVSchemaInstanceDocumentRevisionList")
        .WithItemClass(TQVSchemaInstanceDocumentRevision::ClassInfo);
const TQVDataObjectClass TQVSchemaInstanceDocument::ClassInfo =
    TQVDataObjectClass::Of<TQVSchemaInstanceDocument>("TQVSchemaInstanceDocument")
        .WithElementName("qn:schemainstancedocument");
const TQVDataObjectListClass TQVSchemaInstanceDocumentList::ClassInfo =
    TQVDataObjectListClass::Of<TQVSchemaInstanceDocumentList>("TQVSchemaInstanceDocumentList")
        .WithItemClass(TQVSchemaInstanceDocument::ClassInfo);

// ---- Revisions --------------------------------------------------------------------------------------

void TQVSchemaInstanceDocumentRevision::ClearCache() {
  // References obtained from GetLibraryDocumentRevision dangle after this; the next call builds a
  // fresh wrapper and copies the id again.
  FLibraryDocumentRevision.reset();
  TQVDataObject::ClearCache();
}

TQVLibraryDocumentRevision& TQVSchemaInstanceDocumentRevision::GetLibraryDocumentRevision() {
  // The id is copied only while the wrapper is being built, so a later change to this revision's
  // id does not pass through here until the cache is cleared.
  if (FLibraryDocumentRevision == nullptr) {
    auto wrapper = TQVLibraryDocumentRevision::CreateChild(*this);
    // A new revision's temporary id goes to both elements, so the service's id replaces both.
    wrapper->GetLibraryDocumentRevisionID().SetAsString(GetLibraryDocumentRevisionID().GetAsString());
    // Stored last, so an exception while the id is copied leaves the member null and the next call
    // starts again.
    FLibraryDocumentRevision = std::move(wrapper);
  }
  return *FLibraryDocumentRevision;
}

bool TQVSchemaInstanceDocumentRevision::Validate() {
  TQVDateTimeProperty& effective = GetEffectiveTime();
  TQVDateTimeProperty& expiration = GetExpirationTime();
  // A missing date leaves that side open and passes. Equal times pass too: 10:00 to 10:00 is
  // accepted, 10:01 to 10:00 raises. Both sides are read as UTC so that they compare on one scale.
  if (effective.HasValue() && expiration.HasValue() &&
      effective.GetAsUTCDateTime() > expiration.GetAsUTCDateTime())
    throw EQuarnelError(Translate(SErrorExpirationDateBeforeEffectiveDate));
  return true;
}

// ---- Documents --------------------------------------------------------------------------------------

void TQVSchemaInstanceDocument::ClearCache() {
  FLibraryDocument.reset();
  FRevisions.reset();
  TQVDataObject::ClearCache();
}

TQVSchemaInstanceDocumentRevisionList& TQVSchemaInstanceDocument::GetRevisions() {
  if (FRevisions == nullptr)
    FRevisions = TQVSchemaInstanceDocumentRevisionList::Create(*this, lsBuildAll, "qn:schemainstancedocumentrevision");
  return *FRevisions;
}

TQVLibraryDocument& TQVSchemaInstanceDocument::GetLibraryDocument() {
  if (FLibraryDocument == nullptr) {
    auto wrapper = TQVLibraryDocument::CreateChild(*this);
    // Without an id of our own the wrapped element keeps its id rather than losing it.
    const std::string id = GetLibraryDocumentID().GetText();
    if (!id.empty()) wrapper->GetLibraryDocumentID().SetAsString(id);
    FLibraryDocument = std::move(wrapper);
  }
  return *FLibraryDocument;
}

TQVSchemaInstanceDocumentRevision* TQVSchemaInstanceDocument::GetCurrentRevision() {
  TQVSchemaInstanceDocumentRevisionList& revisions = GetRevisions();
  // The current flag outranks everything, including the deleted flag, which this pass does not
  // look at. Reading the flag builds the library wrapper of every revision it visits.
  for (int i = 0; i < revisions.Count(); ++i) {
    TQVSchemaInstanceDocumentRevision& revision = revisions.GetItem(i);
    if (revision.GetLibraryDocumentRevision().GetIsCurrent().GetAsBoolean()) return &revision;
  }
  TQVSchemaInstanceDocumentRevision* best = nullptr;
  // Starting at 0 means an id that does not parse (read as -1) or is not positive can never win;
  // if only such saved revisions remain, the result is nullptr.
  int bestId = 0;
  for (int i = 0; i < revisions.Count(); ++i) {
    TQVSchemaInstanceDocumentRevision& revision = revisions.GetItem(i);
    if (revision.GetLibraryDocumentRevision().GetIsDeleted().GetAsBoolean()) continue;
    // Returned at once, even if a saved revision with a large id came earlier in the list. The
    // deleted test stands before it, so a new but deleted revision is skipped.
    if (revision.IsNew()) return &revision;
    const int id = StrToIntDef(revision.GetLibraryDocumentRevisionID().GetAsString(), -1);
    // With ids 12, 40 and 31 the second is kept; on equal ids the strict comparison keeps the
    // earlier one.
    if (id > bestId) {
      best = &revision;
      bestId = id;
    }
  }
  return best;
}

int TQVSchemaInstanceDocument::GetNextRevisionNumber() {
  TQVSchemaInstanceDocumentRevisionList& revisions = GetRevisions();
  // Revisions without a number are skipped and gaps are not refilled: 1, 2, unset and 5 give 6.
  int highest = 0;
  for (int i = 0; i < revisions.Count(); ++i) {
    TQVIntegerProperty& number = revisions.GetItem(i).GetLibraryDocumentRevision().GetRevision();
    if (number.HasValue() && number.GetAsInteger() > highest) highest = number.GetAsInteger();
  }
  return highest + 1;
}

TQVSchemaInstanceDocumentRevision& TQVSchemaInstanceDocument::AddRevision() {
  TQVSchemaInstanceDocumentRevisionList& revisions = GetRevisions();
  // Two calls in a row give consecutive numbers, say 3 and then 4, because the first revision
  // enters the list with its number already set.
  const int number = GetNextRevisionNumber();
  const std::string libraryDocumentId = GetLibraryDocumentID().GetText();
  auto revision = TQVSchemaInstanceDocumentRevision::CreateNewChild(*this);
  TQVLibraryDocumentRevision& library = revision->GetLibraryDocumentRevision();
  if (!libraryDocumentId.empty()) library.GetLibraryDocumentID().SetAsString(libraryDocumentId);
  library.GetRevision().SetAsInteger(number);
  // The move leaves the local pointer null, so the revision has to be fetched back through its
  // index.
  const int index = revisions.Add(std::move(revision));
  return revisions.GetItem(index);
}

// Problems are reported by exception, the missing instance before the missing field, so a caller
// sees one at a time. Revision dates are not compared here; that is the work of the revision's own
// Validate.
bool TQVSchemaInstanceDocument::Validate() {
  if (GetSchemaInstanceID().GetText().empty()) throw EQuarnelError(Translate(SErrorNoSchemaInstance));
  if (GetSchemaFieldDefinitionID().GetText().empty()) throw EQuarnelError(Translate(SErrorNoSchemaFieldDefinition));
  GetLibraryDocument().Validate();
  return true;
}

// ---- The instance's attachments ---------------------------------------------------------------------

TQVSchemaInstanceDocumentList& TQVSchemaInstance::GetDocuments() {
  if (FDocuments == nullptr)
    FDocuments = TQVSchemaInstanceDocumentList::Create(*this, lsBuildAll, "qn:schemainstancedocument");
  return *FDocuments;
}

TQVSchemaInstanceDocument& TQVSchemaInstance::AddDocument() {
  TQVSchemaInstanceDocumentList& documents = GetDocuments();
  const std::string instanceId = GetSchemaInstanceID().GetAsString();
  auto document = TQVSchemaInstanceDocument::CreateNewChild(*this);
  // Only the instance link is filled in. The caller still has to set the field definition id, or
  // the document's Validate raises.
  document->GetSchemaInstanceID().SetAsString(instanceId);
  const int index = documents.Add(std::move(document));
  return documents.GetItem(index);
}
