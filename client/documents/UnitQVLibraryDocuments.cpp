/*
 * Implements library documents and their numbered revisions over typed properties. A document
 * builds its revisions container on first use and gives it the document's id, and AddRevision
 * passes that id on to the new revision. Validation runs from the document down: first the name,
 * then the revisions, which need exactly one current, undeleted revision once they are marked as
 * received. A refusal is raised as an error, so the Validate methods here return nothing but true.
 */
#include "client/documents/UnitQVLibraryDocuments.h"

#include <fstream>

#include "client/core/UnitQVUsers.h"
#include "platform/rtl/SysUtils.h"

const TQVDataObjectClass TQVLibraryDocumentRevision::ClassInfo =
    TQVDataObjectClass::Of<TQVLibraryDocumentRevision>("TQVLibraryDocumentRevision")
        .WithElementName("qn:librarydocumentrevision");
// Static objects of one source file are initialized in the order of their definition, so the item
// class stays above the list that takes it, and the list above its container.
const TQVDataObjectListClass TQVLibraryDocumentRevisionList::ClassInfo =
    TQVDataObjectListClass::Of<TQVLibraryDocumentRevisionList>("TQVLibraryDocumentRevisionList")
        .WithItemClass(TQVLibraryDocumentRevision::ClassInfo);
const TQVDataObjectClass TQVLibraryDocumentRevisions::ClassInfo =
    TQVDataObjectClass::Of<TQVLibraryDocumentRevisions>("TQVLibraryDocumentRevisions")
        .WithElementName("qn:librarydocumentrevisions")
        .WithList(TQVLibraryDocumentRevisionList::ClassInfo, "qn:librarydocumentrevision");
const TQVDataObjectClass TQVLibraryDocument::ClassInfo =
    TQVDataObjectClass::Of<TQVLibraryDocument>("TQVLibraryDocument").WithElementName("qn:librarydocument");

// With both names missing the result is a single blank, not an empty text.
std::string TQVLibraryDocumentRevision::GetRevisedByName() {
  return GetRevisedByFirstName().GetAsString() + " " + GetRevisedByLastName().GetAsString();
}

// Copies the user's details into the revision itself, so it keeps them as they are at this call.
void TQVLibraryDocumentRevision::SetRevisedBy(TQVUser& user) {
  GetRevisedByUserID().SetAsString(user.GetUserID().GetAsString());
  GetRevisedByFirstName().SetAsString(user.GetFirstName().GetAsString());
  GetRevisedByLastName().SetAsString(user.GetLastName().GetAsString());
  GetRevisedByCompanyName().SetAsString(user.GetCompanyName().GetAsString());
}

bool TQVLibraryDocumentRevision::ReadLocalFileSize(const std::string& path, long long& size) {
  size = 0;
  try {
    // Opening at the end lets tellg give the size without reading the content. An empty file
    // returns true with size 0, so only the result tells a failure.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return false;
    const auto end = file.tellg();
    if (end < 0) return false;
    size = static_cast<long long>(end);
    return true;
  } catch (...) {
    size = 0;
    return false;
  }
}

// A deleted revision marked as current is still returned; Validate is what refuses it.
TQVLibraryDocumentRevision* TQVLibraryDocumentRevisions::GetCurrentRevision() {
  TQVLibraryDocumentRevisionList& list = GetList();
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetItem(i).GetIsCurrent().GetAsBoolean()) return &list.GetItem(i);
  return nullptr;
}

TQVLibraryDocumentRevision& TQVLibraryDocumentRevisions::AddRevision() {
  TQVLibraryDocumentRevisionList& list = GetList();
  int highest = 0;
  for (int i = 0; i < list.Count(); ++i) {
    TQVIntegerProperty& number = list.GetItem(i).GetRevision();
    // Revisions 1, 2 and 5 give 6 for the new one, not 4, and an empty list gives 1. Entries
    // without a number are passed over.
    if (number.HasValue() && number.GetAsInteger() > highest) highest = number.GetAsInteger();
  }
  auto item = TQVLibraryDocumentRevision::CreateNewChild(*this);
  // Taken before the move below, after which item no longer holds the revision.
  TQVLibraryDocumentRevision& revision = *item;
  revision.GetLibraryDocumentID().SetAsString(GetLibraryDocumentID().GetAsString());
  revision.GetRevision().SetAsInteger(highest + 1);
  AddItem(std::move(item));
  return revision;
}

bool TQVLibraryDocumentRevisions::Validate() {
  // A list not marked as received passes unchecked, while a received list without revisions fails
  // below with a count of 0.
  if (!GetReceived().GetAsBoolean()) return true;
  TQVLibraryDocumentRevisionList& list = GetList();
  int current = 0;
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetItem(i).GetIsCurrent().GetAsBoolean()) ++current;
  if (current == 0) throw EQVDocumentsError(Translate(SErrorNoCurrentRevision));
  if (current > 1) throw EQVDocumentsError(Translate(SErrorMultipleCurrentRevisions));
  // The count is exactly 1 here, so the pointer cannot be null.
  if (GetCurrentRevision()->GetIsDeleted().GetAsBoolean())
    throw EQVDocumentsError(Translate(SErrorCurrentRevisionIsDeleted));
  return true;
}

void TQVLibraryDocument::ClearCache() {
  inherited::ClearCache();
  // References handed out by GetRevisions end here; its next call builds the container again.
  FRevisions.reset();
}

TQVLibraryDocumentRevisions& TQVLibraryDocument::GetRevisions() {
  if (!FRevisions) {
    FRevisions = TQVLibraryDocumentRevisions::CreateChild(*this);
    // Copied at creation only: a later change of the document's id does not reach a container that
    // already exists.
    FRevisions->GetLibraryDocumentID().SetAsString(GetLibraryDocumentID().GetAsString());
  }
  return *FRevisions;
}

std::string TQVLibraryDocument::GetCurrentRevisionURL() {
  TQVLibraryDocumentRevision* current = GetCurrentRevision();
  return current != nullptr ? current->GetURL().GetAsString() : std::string();
}

std::string TQVLibraryDocument::NameFromFileName(std::string_view path) {
  return ChangeFileExt(ExtractFileName(path), "");
}

bool TQVLibraryDocument::Validate() {
  if (!GetName().HasValue()) throw EQVDocumentsError(Translate(SErrorNoDocumentName));
  GetRevisions().Validate();
  return true;
}
