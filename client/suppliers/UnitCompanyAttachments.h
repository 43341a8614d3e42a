#pragma once
// Profile attachments without widgets: the attachment fields a company may fill, the rows of the
// attachment and revision lists, what the attachment and revision dialogs store and refuse, the
// current-revision toggle and the revisions still to upload.

#include <string>
#include <vector>

#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitQVSchemaInstance.h"
#include "client/schemas/UnitQVSchemaInstanceDocuments.h"
#include "client/suppliers/UnitQVCompany.h"
#include "platform/rtl/SysUtils.h"

inline constexpr const char* SNeverExpires = "_CNeverExpires|(never)";
inline constexpr const char* SErrorUnknownDocumentType = "_CErrorUnknownDocumentType|Unknown document type.";
inline constexpr const char* SNoAttachmentProfileFields =
    "_CNoAttachmentProfileFields|An attachment cannot be added because there are no attachment profile fields "
    "assigned.  Please assign a profile containing an attachment field and try again.";
inline constexpr const char* SErrorNoRevisions = "_CErrorNoRevisions|This attachment has no revisions.";
inline constexpr const char* SErrorFileRequired = "_CErrorFileRequired|Please select a file to upload";
inline constexpr const char* SErrorFileNotFound = "_CErrorFileNotFound|The file \"%s\" does not exist";
inline constexpr const char* SUploadWaitCaption = "_CUploadWaitCaption|Please Wait";
inline constexpr const char* SUploadingWaitText = "_CUploadingWaitText|Uploading %s...";

QUARNEL_DECLARE_ERROR(EQVCompanyAttachmentError, EQuarnelError)

inline constexpr int AttachmentFieldType = 11;

// The attachment fields offered for an attachment (nullptr: a new one): of type 11, and the
// attachment's own field or one placed on the type of a live company profile.
std::vector<TQVSchemaFieldDefinition*> OfferedAttachmentFields(TQVSchemaFieldDefinitions& definitions,
                                                               TQVSchemaInstanceDocument* attachment,
                                                               TQVCompany& company, TQVSchemaList& schemas);
// 2 for company-profile definitions (schema type 1), 3 for contract ones (0); raises otherwise.
int LibraryDocumentTypeFor(int schemaType);

struct TAttachmentRow {
  std::string Name, Field, Revisions, Effective, Expires;
  bool HasEffective = false, HasExpiration = false;
  TDateTime EffectiveTime = 0, ExpirationTime = 0;
};
// The attachments shown: those whose library document is not deleted.
std::vector<TQVSchemaInstanceDocument*> ShownAttachments(TQVSchemaInstance& instance);
TAttachmentRow AttachmentRowOf(TQVSchemaInstanceDocument& attachment, TQVSchemaFieldDefinitions* definitions);
// Column order of the list: by text (case-insensitive), count, or date with none first.
bool AttachmentRowLess(const TAttachmentRow& a, const TAttachmentRow& b, int column);

struct TRevisionRow {
  std::string Number, FileName, UploadedBy, UploadedAt, Effective, Expires;
  bool Current = false;
};
// The revisions shown (library revision not deleted), by revision number.
std::vector<TQVSchemaInstanceDocumentRevision*> ShownRevisions(TQVSchemaInstanceDocument& attachment);
TRevisionRow RevisionRowOf(TQVSchemaInstanceDocumentRevision& revision, TQVSchemaInstanceDocument& attachment);

// What the attachment and revision dialogs hold.
struct TRevisionEdit {
  std::string File;  // the path of a new revision
  TDateTime Effective = 0;
  bool NeverExpires = true;
  TDateTime Expiration = 0;
  std::string Notes;  // with line breaks
};
struct TAttachmentEdit {
  TRevisionEdit Revision;
  std::string FieldID;
  std::string Name;
  std::string Description;  // with line breaks
};
TRevisionEdit ReadRevisionEdit(TQVSchemaInstanceDocumentRevision& revision, TDateTime today);
TAttachmentEdit ReadAttachmentEdit(TQVSchemaInstanceDocument& attachment, TQVSchemaInstanceDocumentRevision& revision,
                                   TDateTime today);
// Stores what the dialog holds; a new revision takes the file (url, file details, current).
void StoreRevisionEdit(TQVSchemaInstanceDocumentRevision& revision, bool newRevision, const TRevisionEdit& edit);
void StoreAttachmentEdit(TQVSchemaInstanceDocument& attachment, TQVSchemaInstanceDocumentRevision& revision,
                         bool newRevision, const TAttachmentEdit& edit);
// The refusals, in order: a new revision's file missing or not there, then the objects' own rules.
void ValidateRevisionEdit(TQVSchemaInstanceDocumentRevision& revision, bool newRevision);
void ValidateAttachmentEdit(TQVSchemaInstanceDocument& attachment, TQVSchemaInstanceDocumentRevision& revision,
                            bool newRevision);
// The name a chosen file gives an unnamed attachment: the file name without folder or extension.
std::string NameFromFile(const std::string& path);

// Clears every listed revision's current flag, then gives the selected one the opposite of what
// it had: choosing the current revision leaves none current.
void ToggleCurrentRevision(TQVSchemaInstanceDocument& attachment, TQVSchemaInstanceDocumentRevision& selected);

// Every new revision of the instance's attachments whose file was not uploaded yet, in order.
std::vector<TQVSchemaInstanceDocumentRevision*> PendingRevisions(TQVSchemaInstance& instance);
