#pragma once
// The award of a project: whom the business went to (one detail per awarded attendee), the
// award's documents (library documents or external links) and its dated notes.

#include <memory>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVProperties.h"
#include "client/documents/UnitQVLibraryDocuments.h"
#include "platform/rtl/SysUtils.h"

class TQVUser;

inline constexpr const char* SErrorNoInternalEventID = "_CErrorNoInternalEventID|Please specify an internal event ID.";
inline constexpr const char* SErrorNoEventAwardID = "_CErrorNoEventAwardID|Please specify an event award ID.";
inline constexpr const char* SErrorNoEventAttendeeID = "_CErrorNoEventAttendeeID|Please specify an attendee.";
inline constexpr const char* SErrorDocumentInternalAndExternal =
    "_CErrorDocumentInternalAndExternal|A document cannot refer to both an internal document and an external URL.";
inline constexpr const char* SErrorDocumentNotDefined =
    "_CErrorDocumentNotDefined|Please define an internal or external document for this event award document.";
inline constexpr const char* SErrorNoSubmitter = "_CErrorNoSubmitter|Please specify a submitter for this note.";
inline constexpr const char* SErrorNoNote = "_CErrorNoNote|Please specify the contents of the note.";

// The library document type of award attachments.
inline constexpr int AwardLibraryDocumentType = 15;

QUARNEL_DECLARE_ERROR(EQVAwardError, EQuarnelError)

class TQVEventAwardDetail : public TQVDataObject {
  QV_DATA_OBJECT(TQVEventAwardDetail, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetEventAwardDetailID(); }
  bool Validate() override;

  TQVIDProperty& GetEventAwardDetailID() { return GetPropertyNoDefault<TQVIDProperty>("eventawarddetailid"); }
  TQVForeignIDProperty& GetEventAwardID() { return GetPropertyNoDefault<TQVForeignIDProperty>("eventawardid"); }
  TQVForeignIDProperty& GetEventAttendeeID() { return GetPropertyNoDefault<TQVForeignIDProperty>("eventattendeeid"); }
  TQVFloatProperty& GetAwardAmount() { return GetPropertyNoDefault<TQVFloatProperty>("awardamount"); }
  TQVStringProperty& GetComment() { return GetPropertyNoDefault<TQVStringProperty>("comment"); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
};

class TQVEventAwardDetailList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVEventAwardDetailList, TQVDataObjectList)
public:
  TQVEventAwardDetail& GetItem(int index) override { return ItemAs<TQVEventAwardDetail>(index); }
};

class TQVEventAwardDetails : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVEventAwardDetails, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetEventAwardID() { return GetPropertyNoDefault<TQVForeignIDProperty>("eventawardid"); }
  TQVEventAwardDetailList& GetList() { return GetItemsAs<TQVEventAwardDetailList>(); }
  // The first detail of the attendee in list order, deleted ones skipped unless included; an
  // attendee id that is not an integer raises the conversion error.
  TQVEventAwardDetail* FindByAttendee(int attendeeId, bool includeDeleted);
  TQVEventAwardDetail& NewDetail();
};

class TQVEventAwardDocument : public TQVDataObject {
  QV_DATA_OBJECT(TQVEventAwardDocument, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetEventAwardDocumentID(); }
  void ClearCache() override;
  bool Validate() override;

  TQVIDProperty& GetEventAwardDocumentID() { return GetPropertyNoDefault<TQVIDProperty>("eventawarddocumentid"); }
  TQVForeignIDProperty& GetEventAwardID() { return GetPropertyNoDefault<TQVForeignIDProperty>("eventawardid"); }
  TQVStringProperty& GetExternalLinkText() { return GetPropertyNoDefault<TQVStringProperty>("externallinktext"); }
  TQVStringProperty& GetExternalLinkURL() { return GetPropertyNoDefault<TQVStringProperty>("externallinkurl"); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
  TQVForeignIDProperty& GetLibraryDocumentID() { return GetPropertyNoDefault<TQVForeignIDProperty>("librarydocumentid"); }

  bool IsInternalDocument() { return GetLibraryDocumentID().HasValue(); }
  // The qn:librarydocument child, made on first use as an award attachment; a new one's
  // temporary id becomes the document's librarydocumentid.
  TQVLibraryDocument& GetLibraryDocument();
  // The library document of an internal document; nullptr for a link.
  TQVLibraryDocument* GetInternalDocument() { return IsInternalDocument() ? &GetLibraryDocument() : nullptr; }
  // The library document's name for an internal document, else externallinktext.
  TQVStringProperty& GetDisplayNameProperty();

private:
  std::unique_ptr<TQVLibraryDocument> FLibraryDocument;
};

class TQVEventAwardDocumentList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVEventAwardDocumentList, TQVDataObjectList)
public:
  TQVEventAwardDocument& GetItem(int index) override { return ItemAs<TQVEventAwardDocument>(index); }
};

class TQVEventAwardDocuments : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVEventAwardDocuments, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetEventAwardID() { return GetPropertyNoDefault<TQVForeignIDProperty>("eventawardid"); }
  TQVEventAwardDocumentList& GetList() { return GetItemsAs<TQVEventAwardDocumentList>(); }
  TQVEventAwardDocument& NewDocument();
};

class TQVEventAwardNote : public TQVDataObject {
  QV_DATA_OBJECT(TQVEventAwardNote, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetEventAwardNoteID(); }
  bool Validate() override;

  TQVIDProperty& GetEventAwardNoteID() { return GetPropertyNoDefault<TQVIDProperty>("eventawardnoteid"); }
  TQVForeignIDProperty& GetEventAwardID() { return GetPropertyNoDefault<TQVForeignIDProperty>("eventawardid"); }
  TQVStringProperty& GetCompanyName() { return GetPropertyNoDefault<TQVStringProperty>("companyname"); }
  TQVStringProperty& GetFirstName() { return GetPropertyNoDefault<TQVStringProperty>("firstname"); }
  TQVStringProperty& GetLastName() { return GetPropertyNoDefault<TQVStringProperty>("lastname"); }
  // Line breaks are kept as "<br />".
  TQVStringProperty& GetNotes() { return GetPropertyNoDefault<TQVStringProperty>("notes"); }
  TQVDateTimeProperty& GetNoteTime() { return GetPropertyNoDefault<TQVDateTimeProperty>("notetime"); }
  TQVForeignIDProperty& GetUserID() { return GetPropertyNoDefault<TQVForeignIDProperty>("userid"); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }

  // The user's id, first and last name and company become the note's submitter.
  void SetSubmitter(TQVUser& user);
};

class TQVEventAwardNoteList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVEventAwardNoteList, TQVDataObjectList)
};

class TQVEventAwardNotes : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVEventAwardNotes, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetEventAwardID() { return GetPropertyNoDefault<TQVForeignIDProperty>("eventawardid"); }
  TQVEventAwardNoteList& GetList() { return GetItemsAs<TQVEventAwardNoteList>(); }
  TQVEventAwardNote& NewNote();
};

class TQVEventAward : public TQVDataObject {
  QV_DATA_OBJECT(TQVEventAward, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetEventAwardID(); }
  void ClearCache() override;
  // The award's own fields, then every detail in list order (deleted ones included).
  bool Validate() override;

  TQVIDProperty& GetEventAwardID() { return GetPropertyNoDefault<TQVIDProperty>("eventawardid"); }
  TQVForeignIDProperty& GetInternalEventID() { return GetPropertyNoDefault<TQVForeignIDProperty>("internaleventid"); }
  // Stored as UTC, read and written in local time.
  TQVDateTimeProperty& GetAwardDate() { return GetPropertyNoDefault<TQVDateTimeProperty>("awarddate"); }
  TQVFloatProperty& GetCostAvoidance() { return GetPropertyNoDefault<TQVFloatProperty>("costavoidance"); }
  TQVFloatProperty& GetTotalAward() { return GetPropertyNoDefault<TQVFloatProperty>("totalaward"); }

  // Made on first use (their element appended when missing) with the award's id.
  TQVEventAwardDetails& GetDetails();
  TQVEventAwardDocuments& GetDocuments();
  TQVEventAwardNotes& GetNotes();

  bool HasDetailForAttendee(int attendeeId) { return GetDetails().FindByAttendee(attendeeId, false) != nullptr; }
  // The amounts of the details not deleted; false (total 0) when none has one.
  bool GetDetailsTotal(Extended& total);
  // originalValue - the award's total (totalaward, else the details' total); false, savings
  // untouched, when there is neither.
  bool GetSavings(Extended originalValue, Extended& savings);

private:
  std::unique_ptr<TQVEventAwardDetails> FDetails;
  std::unique_ptr<TQVEventAwardDocuments> FDocuments;
  std::unique_ptr<TQVEventAwardNotes> FNotes;
};

// The award classes, entered into the registry in this order by RegisterProjectDataObjects.
void RegisterEventAwardDataObjects();
