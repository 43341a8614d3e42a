/*
 * Wraps the XML of a project's award in typed objects: the award holds collections of details,
 * documents and notes, and each collection holds its items in a list. The award's id travels down
 * this chain: AwardCollection copies it from the award into a collection, and NewAwardItem copies
 * it from the collection into a new item. Validate raises a translated EQVAwardError at the first
 * broken rule and otherwise returns true. The child objects are made on first use and dropped by
 * ClearCache.
 */
#include "client/projects/UnitQVEventAward.h"

#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVUsers.h"

// These definitions run from item to list to collection because statics in one source file are
// initialized in the order they stand. Moved above its item class, a list would be given a
// ClassInfo whose constructor had not run yet.
const TQVDataObjectClass TQVEventAwardDetail::ClassInfo =
    TQVDataObjectClass::Of<TQVEventAwardDetail>("TQVEventAwardDetail").WithElementName("qn:eventawarddetail");
const TQVDataObjectListClass TQVEventAwardDetailList::ClassInfo =
    TQVDataObjectListClass::Of<TQVEventAwardDetailList>("TQVEventAwardDetailList")
        .WithItemClass(TQVEventAwardDetail::ClassInfo);
const TQVDataObjectClass TQVEventAwardDetails::ClassInfo =
    TQVDataObjectClass::Of<TQVEventAwardDetails>("TQVEventAwardDetails")
        .WithElementName("qn:eventawarddetails")
        .WithList(TQVEventAwardDetailList::ClassInfo, "qn:eventawarddetail");
const TQVDataObjectClass TQVEventAwardDocument::ClassInfo =
    TQVDataObjectClass::Of<TQVEventAwardDocument>("TQVEventAwardDocument").WithElementName("qn:eventawarddocument");
const TQVDataObjectListClass TQVEventAwardDocumentList::ClassInfo =
    TQVDataObjectListClass::Of<TQVEventAwardDocumentList>("TQVEventAwardDocumentList")
        .WithItemClass(TQVEventAwardDocument::ClassInfo);
const TQVDataObjectClass TQVEventAwardDocuments::ClassInfo =
    TQVDataObjectClass::Of<TQVEventAwardDocuments>("TQVEventAwardDocuments")
        .WithElementName("qn:eventawarddocuments")
        .WithList(TQVEventAwardDocumentList::ClassInfo, "qn:eventawarddocument");
const TQVDataObjectClass TQVEventAwardNote::ClassInfo =
    TQVDataObjectClass::Of<TQVEventAwardNote>("TQVEventAwardNote").WithElementName("qn:eventawardnote");
const TQVDataObjectListClass TQVEventAwardNoteList::ClassInfo =
    TQVDataObjectListClass::Of<TQVEventAwardNoteList>("TQVEventAwardNoteList").WithItemClass(TQVEventAwardNote::ClassInfo);
const TQVDataObjectClass TQVEventAwardNotes::ClassInfo =
    TQVDataObjectClass::Of<TQVEventAwardNotes>("TQVEventAwardNotes")
        .WithElementName("qn:eventawardnotes")
        .WithList(TQVEventAwardNoteList::ClassInfo, "qn:eventawardnote");
const TQVDataObjectClass TQVEventAward::ClassInfo =
    TQVDataObjectClass::Of<TQVEventAward>("TQVEventAward").WithElementName("qn:eventaward");

// ---- Details --------------------------------------------------------------------------------------

bool TQVEventAwardDetail::Validate() {
  if (!GetEventAwardID().HasValue()) throw EQVAwardError(Translate(SErrorNoEventAwardID));
  if (!GetEventAttendeeID().HasValue()) throw EQVAwardError(Translate(SErrorNoEventAttendeeID));
  return true;
}

TQVEventAwardDetail* TQVEventAwardDetails::FindByAttendee(int attendeeId, bool includeDeleted) {
  TQVEventAwardDetailList& list = GetList();
  for (int i = 0; i < list.Count(); ++i) {
    TQVEventAwardDetail& detail = list.GetItem(i);
    if (detail.GetEventAttendeeID().GetAsInteger() != attendeeId) continue;
    // A deleted detail does not end the search. If attendee 7 has a deleted detail at index 0 and
    // a live one at index 2, the result is index 2, or index 0 with includeDeleted.
    if (includeDeleted || !detail.GetIsDeleted().GetAsBoolean()) return &detail;
  }
  return nullptr;
}

namespace {

// A new item appended under the collection, carrying its award id, held by its list.
template <class T, class TCollection>
T& NewAwardItem(TCollection& collection) {
  std::unique_ptr<T> item = T::CreateNewChild(collection);
  // The reference is taken before the pointer is moved away; the object itself stays where it is,
  // now owned by the list.
  T& added = *item;
  added.GetEventAwardID().SetAsString(collection.GetEventAwardID().GetAsString());
  collection.AddItem(std::move(item));
  return added;
}

}  // namespace

TQVEventAwardDetail& TQVEventAwardDetails::NewDetail() { return NewAwardItem<TQVEventAwardDetail>(*this); }

// ---- Documents ------------------------------------------------------------------------------------

void TQVEventAwardDocument::ClearCache() {
  inherited::ClearCache();
  // The next GetLibraryDocument makes a new wrapper; references to the old one are invalid from
  // here on.
  FLibraryDocument.reset();
}

bool TQVEventAwardDocument::Validate() {
  const bool internal = GetLibraryDocumentID().HasValue();
  // Either link field alone clashes with a library document, so an id together with just a link
  // text is refused. Without an id the URL is what counts: a text without a URL is refused below,
  // a URL without a text passes.
  if (internal && (GetExternalLinkURL().HasValue() || GetExternalLinkText().HasValue()))
    throw EQVAwardError(Translate(SErrorDocumentInternalAndExternal));
  if (!internal && !GetExternalLinkURL().HasValue()) throw EQVAwardError(Translate(SErrorDocumentNotDefined));
  return true;
}

TQVLibraryDocument& TQVEventAwardDocument::GetLibraryDocument() {
  if (!FLibraryDocument) {
    FLibraryDocument = TQVLibraryDocument::CreateChild(*this);
    FLibraryDocument->GetLibraryDocumentTypeID().SetEnumValue(AwardLibraryDocumentType);
    // An existing library document keeps the id already stored. On a document that holds a link, a
    // new child's id makes it internal as well, and Validate then refuses it; GetInternalDocument
    // avoids this by returning nullptr for links.
    if (FLibraryDocument->IsNew())
      GetLibraryDocumentID().SetAsString(FLibraryDocument->GetLibraryDocumentID().GetAsString());
  }
  return *FLibraryDocument;
}

TQVStringProperty& TQVEventAwardDocument::GetDisplayNameProperty() {
  // Tested first so that asking for the name of a link makes no library document. The property
  // itself is returned, so writing to it renames the library document or changes the link text.
  if (IsInternalDocument()) return GetLibraryDocument().GetName();
  return GetExternalLinkText();
}

TQVEventAwardDocument& TQVEventAwardDocuments::NewDocument() { return NewAwardItem<TQVEventAwardDocument>(*this); }

// ---- Notes ----------------------------------------------------------------------------------------

bool TQVEventAwardNote::Validate() {
  if (!GetEventAwardID().HasValue()) throw EQVAwardError(Translate(SErrorNoEventAwardID));
  if (!GetUserID().HasValue()) throw EQVAwardError(Translate(SErrorNoSubmitter));
  if (!GetNotes().HasValue()) throw EQVAwardError(Translate(SErrorNoNote));
  return true;
}

void TQVEventAwardNote::SetSubmitter(TQVUser& user) {
  // The values are copied, so later changes to the user do not reach the note. Validate needs the
  // user id but not the names or company.
  GetUserID().SetAsString(user.GetUserID().GetAsString());
  GetFirstName().SetAsString(user.GetFirstName().GetAsString());
  GetLastName().SetAsString(user.GetLastName().GetAsString());
  GetCompanyName().SetAsString(user.GetCompanyName().GetAsString());
}

TQVEventAwardNote& TQVEventAwardNotes::NewNote() { return NewAwardItem<TQVEventAwardNote>(*this); }

// ---- The award ------------------------------------------------------------------------------------

void TQVEventAward::ClearCache() {
  inherited::ClearCache();
  // References handed out earlier by GetDetails, GetDocuments or GetNotes are invalid after this;
  // the next call makes the collection again.
  FDetails.reset();
  FDocuments.reset();
  FNotes.reset();
}

bool TQVEventAward::Validate() {
  if (!GetInternalEventID().HasValue()) throw EQVAwardError(Translate(SErrorNoInternalEventID));
  TQVEventAwardDetailList& details = GetDetails().GetList();
  // The result is ignored because a bad detail raises, which ends the award's validation too.
  // Documents and notes are not visited here.
  for (int i = 0; i < details.Count(); ++i) details.GetItem(i).Validate();
  return true;
}

namespace {

template <class T>
T& AwardCollection(std::unique_ptr<T>& held, TQVEventAward& award) {
  if (!held) {
    held = T::CreateChild(award);
    // Copied once, when the collection is made. An award id changed later reaches neither a held
    // collection nor the items it makes until ClearCache drops that collection.
    held->GetEventAwardID().SetAsString(award.GetEventAwardID().GetAsString());
  }
  return *held;
}

}  // namespace

TQVEventAwardDetails& TQVEventAward::GetDetails() { return AwardCollection(FDetails, *this); }
TQVEventAwardDocuments& TQVEventAward::GetDocuments() { return AwardCollection(FDocuments, *this); }
TQVEventAwardNotes& TQVEventAward::GetNotes() { return AwardCollection(FNotes, *this); }

bool TQVEventAward::GetDetailsTotal(Extended& total) {
  total = 0;
  bool found = false;
  TQVEventAwardDetailList& details = GetDetails().GetList();
  for (int i = 0; i < details.Count(); ++i) {
    TQVEventAwardDetail& detail = details.GetItem(i);
    // An amount of 0 still counts as found. Amounts of 100, none and a deleted 50 give a total of
    // 100 and true.
    if (!detail.GetAwardAmount().HasValue() || detail.GetIsDeleted().GetAsBoolean()) continue;
    total += detail.GetAwardAmount().GetAsFloat();
    found = true;
  }
  return found;
}

bool TQVEventAward::GetSavings(Extended originalValue, Extended& savings) {
  Extended awarded = 0;
  bool found = false;
  // A stored total wins over the details, even when it is 0; the details are added up just when it
  // is missing.
  if (GetTotalAward().HasValue()) {
    awarded = GetTotalAward().GetAsFloat();
    found = true;
  } else {
    found = GetDetailsTotal(awarded);
  }
  // With an original value of 1000, an award of 800 gives 200 and one of 1200 gives -200.
  if (found) savings = originalValue - awarded;
  return found;
}

// The list classes are not registered themselves; each is reached through the WithList of its
// collection's ClassInfo.
void RegisterEventAwardDataObjects() {
  RegisterDataObjectClass(TQVEventAward::ClassInfo);
  RegisterDataObjectClass(TQVEventAwardDetail::ClassInfo);
  RegisterDataObjectClass(TQVEventAwardDetails::ClassInfo);
  RegisterDataObjectClass(TQVEventAwardDocument::ClassInfo);
  RegisterDataObjectClass(TQVEventAwardDocuments::ClassInfo);
  RegisterDataObjectClass(TQVEventAwardNote::ClassInfo);
  RegisterDataObjectClass(TQVEventAwardNotes::ClassInfo);
}
