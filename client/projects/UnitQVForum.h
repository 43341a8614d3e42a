#pragma once
// The attachments of forum questions: each one a library document of the subdomain (type 16)
// below its qn:eventforumquestionattachment element. The questions themselves stay XML.

#include <memory>
#include <string>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVProperties.h"
#include "client/documents/UnitQVLibraryDocuments.h"

inline constexpr int ForumQuestionAttachmentDocumentType = 16;

class TQVForumQuestionAttachment : public TQVDataObject {
  QV_DATA_OBJECT(TQVForumQuestionAttachment, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetEventForumQuestionAttachmentID(); }
  void ClearCache() override;

  TQVIDProperty& GetEventForumQuestionAttachmentID() {
    return GetPropertyNoDefault<TQVIDProperty>("eventforumquestionattachmentid");
  }
  TQVForeignIDProperty& GetEventForumQuestionID() { return GetPropertyNoDefault<TQVForeignIDProperty>("eventforumquestionid"); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
  TQVForeignIDProperty& GetLibraryDocumentID() { return GetPropertyNoDefault<TQVForeignIDProperty>("librarydocumentid"); }

  // Made on first use over the qn:librarydocument child (appended when missing), of type 16; a
  // new document's temporary id is copied into librarydocumentid.
  TQVLibraryDocument& GetLibraryDocument();
  // The document's first revision, added as the current one when it has none.
  TQVLibraryDocumentRevision& GetRevision();

private:
  std::unique_ptr<TQVLibraryDocument> FLibraryDocument;
};

class TQVForumQuestionAttachmentList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVForumQuestionAttachmentList, TQVDataObjectList)
public:
  TQVForumQuestionAttachment& GetItem(int index) override { return ItemAs<TQVForumQuestionAttachment>(index); }
};

class TQVForumQuestionAttachments : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVForumQuestionAttachments, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetEventForumQuestionID() { return GetPropertyNoDefault<TQVForeignIDProperty>("eventforumquestionid"); }
  TQVForumQuestionAttachmentList& GetList() { return GetItemsAs<TQVForumQuestionAttachmentList>(); }
  // A new attachment element of this question, registered with the list.
  TQVForumQuestionAttachment& NewAttachment();
};

// Enters the collection class into the registry (the attachment is reached through its list).
void RegisterForumDataObjects();
