/*
 * Links each forum question attachment to a library document and its revisions. NewAttachment
 * creates the attachment under its question, GetLibraryDocument builds and caches the document
 * object, and GetRevision goes through that document to its first revision. The document object is
 * not built until one of the last two is called.
 */
#include "client/projects/UnitQVForum.h"

#include "client/core/UnitQVDataObjectRegistry.h"

const TQVDataObjectClass TQVForumQuestionAttachment::ClassInfo =
    TQVDataObjectClass::Of<TQVForumQuestionAttachment>("TQVForumQuestionAttachment")
        .WithElementName("qn:eventforumquestionattachment");
const TQVDataObjectListClass TQVForumQuestionAttachmentList::ClassInfo =
    TQVDataObjectListClass::Of<TQVForumQuestionAttachmentList>("TQVForumQuestionAttachmentList")
        .WithItemClass(TQVForumQuestionAttachment::ClassInfo);
const TQVDataObjectClass TQVForumQuestionAttachments::ClassInfo =
    TQVDataObjectClass::Of<TQVForumQuestionAttachments>("TQVForumQuestionAttachments")
        .WithElementName("qn:eventforumquestionattachments")
        .WithList(TQVForumQuestionAttachmentList::ClassInfo, "qn:eventforumquestionattachment");

void TQVForumQuestionAttachment::ClearCache() {
  inherited::ClearCache();
  // References returned earlier by GetLibraryDocument dangle after this; the next call builds a
  // new object.
  FLibraryDocument.reset();
}

TQVLibraryDocument& TQVForumQuestionAttachment::GetLibraryDocument() {
  if (!FLibraryDocument) {
    FLibraryDocument = TQVLibraryDocument::CreateChild(*this);
    FLibraryDocument->GetLibraryDocumentTypeID().SetEnumValue(ForumQuestionAttachmentDocumentType);
    // For a document that already exists, librarydocumentid is left as it is.
    if (FLibraryDocument->IsNew())
      GetLibraryDocumentID().SetAsString(FLibraryDocument->GetLibraryDocumentID().GetAsString());
  }
  return *FLibraryDocument;
}

TQVLibraryDocumentRevision& TQVForumQuestionAttachment::GetRevision() {
  TQVLibraryDocumentRevisions& revisions = GetLibraryDocument().GetRevisions();
  // Item 0 is read next, so an empty list needs a revision first.
  if (revisions.GetList().Count() == 0) revisions.AddRevision().GetIsCurrent().SetAsBoolean(true);
  return revisions.GetList().GetItem(0);
}

TQVForumQuestionAttachment& TQVForumQuestionAttachments::NewAttachment() {
  auto item = TQVForumQuestionAttachment::CreateNewChild(*this);
  // The reference is taken now because item is null once it has been moved into AddItem.
  TQVForumQuestionAttachment& attachment = *item;
  attachment.GetEventForumQuestionID().SetAsString(GetEventForumQuestionID().GetAsString());
  AddItem(std::move(item));
  return attachment;
}

void RegisterForumDataObjects() { RegisterDataObjectClass(TQVForumQuestionAttachments::ClassInfo); }
