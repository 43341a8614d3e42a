/*
 * Turns the attachments of a company's profile instance into list rows and dialog values, and
 * writes dialog values back. A dialog reads an edit struct, stores it into the attachment and
 * revision objects and then validates those objects; storing has to come first, because the file
 * checks read the path from the stored URL and not from the struct. Nothing is kept between calls:
 * the returned pointers refer to items of the lists passed in, so they last no longer than those
 * items.
 */
#include "client/suppliers/UnitCompanyAttachments.h"

#include <algorithm>
#include <cmath>

#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/documents/UnitLibraryDocumentRevisions.h"

namespace {

constexpr const char* Ns = "TFrameQVCompanyAttachments";
constexpr const char* NsDialog = "TFormQVSchemaAttachmentProperties";

// A property that has a value but an empty text counts as unset, so the date readers below test
// this before they convert.
bool Has(TQVProperty& property) { return property.HasValue() && !property.GetText().empty(); }

// The ddddd picture is the locale's short date, so the lists show no time of day.
std::string ShortDate(TDateTime value) { return FormatDateTime("ddddd", value); }

}  // namespace

// Works in two passes: first the schemas behind the company's live profiles, then every definition
// against them. The result keeps the order of the definitions.
std::vector<TQVSchemaFieldDefinition*> OfferedAttachmentFields(TQVSchemaFieldDefinitions& definitions,
                                                               TQVSchemaInstanceDocument* attachment,
                                                               TQVCompany& company, TQVSchemaList& schemas) {
  std::vector<TQVSchema*> profileSchemas;
  TQVCompanyProfileList& profiles = company.GetProfiles().GetList();
  for (int i = 0; i < profiles.Count(); ++i) {
    TQVCompanyProfile& profile = profiles.GetItem(i);
    if (profile.GetIsDeleted().GetAsBoolean()) continue;
    // A profile whose schema is not in the list adds no fields and raises nothing.
    if (auto* schema = static_cast<TQVSchema*>(schemas.FindByKey(profile.GetSchemaID().GetAsString())))
      profileSchemas.push_back(schema);
  }
  // Stays empty for a new attachment, which therefore has no field of its own to keep.
  const std::string own = attachment ? attachment->GetSchemaFieldDefinitionID().GetAsString() : std::string();
  std::vector<TQVSchemaFieldDefinition*> offered;
  TQVSchemaFieldDefinitionList& list = definitions.GetDefinitions();
  for (int i = 0; i < list.Count(); ++i) {
    TQVSchemaFieldDefinition& definition = list.GetItem(i);
    if (definition.GetSchemaFieldTypeID().GetAsInteger() != AttachmentFieldType) continue;
    // An attachment's own field remains on offer even when no live profile places it any more.
    // With own field 7 and no live profiles, just 7 is offered. The test for an empty id stops a
    // definition without an id from matching a new attachment.
    bool keep = !own.empty() && definition.GetSchemaFieldDefinitionID().GetAsString() == own;
    for (TQVSchema* schema : profileSchemas) keep = keep || schema->FindFieldByDefinition(definition) != nullptr;
    if (keep) offered.push_back(&definition);
  }
  return offered;
}

// There is no default: a schema type other than 0 and 1 raises, so supporting another type means
// adding it here.
int LibraryDocumentTypeFor(int schemaType) {
  if (schemaType == 1) return 2;
  if (schemaType == 0) return 3;
  throw EQVCompanyAttachmentError(Translate(NsDialog, SErrorUnknownDocumentType));
}

std::vector<TQVSchemaInstanceDocument*> ShownAttachments(TQVSchemaInstance& instance) {
  std::vector<TQVSchemaInstanceDocument*> shown;
  TQVSchemaInstanceDocumentList& list = instance.GetDocuments();
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetLibraryDocument().GetIsDeleted().GetAsBoolean()) shown.push_back(&list.GetItem(i));
  return shown;
}

TAttachmentRow AttachmentRowOf(TQVSchemaInstanceDocument& attachment, TQVSchemaFieldDefinitions* definitions) {
  TAttachmentRow row;
  row.Name = attachment.GetLibraryDocument().GetName().GetText();
  // Without definitions, or when the id is not found among them, the field column stays blank.
  if (definitions)
    if (TQVSchemaFieldDefinition* field = definitions->FindByID(attachment.GetSchemaFieldDefinitionID().GetAsString()))
      row.Field = field->GetFieldName().GetText();
  row.Revisions = std::to_string(attachment.GetRevisions().Count());
  // With no current revision both date columns stay blank. The text for never expiring therefore
  // appears only when a current revision exists and has no expiration.
  if (TQVSchemaInstanceDocumentRevision* current = attachment.GetCurrentRevision()) {
    // The flag is set within the test so that it agrees with the date. AttachmentRowLess relies on
    // it, since a time of 0 alone cannot tell a missing date.
    if ((row.HasEffective = Has(current->GetEffectiveTime()))) {
      row.EffectiveTime = current->GetEffectiveTime().GetAsDateTime();
      row.Effective = ShortDate(row.EffectiveTime);
    }
    if ((row.HasExpiration = Has(current->GetExpirationTime()))) {
      row.ExpirationTime = current->GetExpirationTime().GetAsDateTime();
      row.Expires = ShortDate(row.ExpirationTime);
    } else {
      row.Expires = Translate(Ns, SNeverExpires);
    }
  }
  return row;
}

// A strict less-than, so equal rows give false both ways as sorting requires. Any column above 3
// sorts by expiration.
bool AttachmentRowLess(const TAttachmentRow& a, const TAttachmentRow& b, int column) {
  const auto byDate = [](bool hasA, TDateTime x, bool hasB, TDateTime y) {
    // When just one side has a date, the side without it comes first. When neither has one, the
    // next line gives false and the rows count as equal.
    if (hasA != hasB) return !hasA;
    return hasA && x < y;
  };
  switch (column) {
    case 0: return CompareText(a.Name, b.Name) < 0;
    case 1: return CompareText(a.Field, b.Field) < 0;
    // Compared as numbers, so 9 sorts before 10. std::stoi raises on blank text, so a row needs
    // its count filled in, as AttachmentRowOf does.
    case 2: return std::stoi(a.Revisions) < std::stoi(b.Revisions);
    case 3: return byDate(a.HasEffective, a.EffectiveTime, b.HasEffective, b.EffectiveTime);
    default: return byDate(a.HasExpiration, a.ExpirationTime, b.HasExpiration, b.ExpirationTime);
  }
}

std::vector<TQVSchemaInstanceDocumentRevision*> ShownRevisions(TQVSchemaInstanceDocument& attachment) {
  std::vector<TQVSchemaInstanceDocumentRevision*> shown;
  TQVSchemaInstanceDocumentRevisionList& list = attachment.GetRevisions();
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetLibraryDocumentRevision().GetIsDeleted().GetAsBoolean()) shown.push_back(&list.GetItem(i));
  // The stable sort leaves revisions with the same number in their list order.
  std::stable_sort(shown.begin(), shown.end(), [](TQVSchemaInstanceDocumentRevision* a, TQVSchemaInstanceDocumentRevision* b) {
    return a->GetLibraryDocumentRevision().GetRevision().GetAsInteger() <
           b->GetLibraryDocumentRevision().GetRevision().GetAsInteger();
  });
  return shown;
}

TRevisionRow RevisionRowOf(TQVSchemaInstanceDocumentRevision& revision, TQVSchemaInstanceDocument&) {
  TRevisionRow row;
  TQVLibraryDocumentRevision& library = revision.GetLibraryDocumentRevision();
  row.Number = library.GetRevision().HasValue() ? std::to_string(library.GetRevision().GetAsInteger()) : std::string();
  row.FileName = library.GetFileName().GetText();
  // Trimming drops the joining blank when either name is empty.
  row.UploadedBy = Trim(library.GetRevisedByFirstName().GetText() + " " + library.GetRevisedByLastName().GetText());
  row.UploadedAt = Has(library.GetRevisionDateTime()) ? library.GetRevisionDateTime().GetDisplayText() : std::string();
  row.Effective = Has(revision.GetEffectiveTime()) ? ShortDate(revision.GetEffectiveTime().GetAsDateTime()) : std::string();
  row.Expires = Has(revision.GetExpirationTime()) ? ShortDate(revision.GetExpirationTime().GetAsDateTime())
                                                  : Translate(Ns, SNeverExpires);
  row.Current = library.GetIsCurrent().GetAsBoolean();
  return row;
}

TRevisionEdit ReadRevisionEdit(TQVSchemaInstanceDocumentRevision& revision, TDateTime today) {
  TRevisionEdit edit;
  TQVLibraryDocumentRevision& library = revision.GetLibraryDocumentRevision();
  // A new revision keeps the local path of its file in the URL, where StoreRevisionEdit puts it;
  // other revisions show the stored file name.
  edit.File = revision.IsNew() ? library.GetURL().GetText() : library.GetFileName().GetText();
  edit.Effective = Has(revision.GetEffectiveTime()) ? revision.GetEffectiveTime().GetAsDateTime() : today;
  edit.NeverExpires = !Has(revision.GetExpirationTime());
  // With no expiration the date is filled with today merely as a starting value; StoreRevisionEdit
  // ignores it as long as NeverExpires is set.
  edit.Expiration = edit.NeverExpires ? today : revision.GetExpirationTime().GetAsDateTime();
  edit.Notes = TQVLibraryDocumentRevisionRoutines::DescriptionToText(library.GetNotes().GetText());
  return edit;
}

TAttachmentEdit ReadAttachmentEdit(TQVSchemaInstanceDocument& attachment, TQVSchemaInstanceDocumentRevision& revision,
                                   TDateTime today) {
  TAttachmentEdit edit;
  edit.Revision = ReadRevisionEdit(revision, today);
  edit.Revision.File = revision.GetLibraryDocumentRevision().GetFileName().GetText();
  edit.FieldID = attachment.GetSchemaFieldDefinitionID().GetAsString();
  edit.Name = attachment.GetLibraryDocument().GetName().GetText();
  edit.Description = TQVLibraryDocumentRevisionRoutines::DescriptionToText(attachment.GetLibraryDocument().GetDescription().GetText());
  return edit;
}

void StoreRevisionEdit(TQVSchemaInstanceDocumentRevision& revision, bool newRevision, const TRevisionEdit& edit) {
  TQVLibraryDocumentRevision& library = revision.GetLibraryDocumentRevision();
  if (newRevision) {
    // The URL goes in before the file details are filled, because FillRevisionFromFile is handed
    // nothing but the library revision. A path that does not exist is stored all the same and
    // refused later by ValidateRevisionEdit.
    library.GetURL().SetAsString(edit.File);
    if (!edit.File.empty() && FileExists(edit.File)) TQVLibraryDocumentRevisionRoutines::FillRevisionFromFile(library);
    library.GetIsCurrent().SetAsBoolean(true);
  }
  revision.GetEffectiveTime().SetAsDateTime(edit.Effective);
  // Clearing the property is how never expiring is represented; the readers above take an unset
  // expiration as exactly that.
  if (edit.NeverExpires)
    revision.GetExpirationTime().Clear();
  else
    revision.GetExpirationTime().SetAsDateTime(edit.Expiration);
  library.GetNotes().SetAsString(TQVLibraryDocumentRevisionRoutines::TextToDescription(edit.Notes));
  // The edit spans two objects, dates on the instance's revision and notes on the library's, so
  // both are marked as modified.
  revision.SetModified(true);
  library.SetModified(true);
}

void StoreAttachmentEdit(TQVSchemaInstanceDocument& attachment, TQVSchemaInstanceDocumentRevision& revision,
                         bool newRevision, const TAttachmentEdit& edit) {
  // This marks the two revision objects; the attachment and its library document are marked at the
  // end.
  StoreRevisionEdit(revision, newRevision, edit.Revision);
  attachment.GetSchemaFieldDefinitionID().SetAsString(edit.FieldID);
  attachment.GetLibraryDocument().GetName().SetAsString(edit.Name);
  attachment.GetLibraryDocument().GetDescription().SetAsString(
      TQVLibraryDocumentRevisionRoutines::TextToDescription(edit.Description));
  attachment.SetModified(true);
  attachment.GetLibraryDocument().SetModified(true);
}

void ValidateRevisionEdit(TQVSchemaInstanceDocumentRevision& revision, bool newRevision) {
  // Only a new revision has a local file to check. The empty path is tested first so that it gets
  // its own message instead of a not-found one with a blank name.
  if (newRevision) {
    const std::string file = revision.GetLibraryDocumentRevision().GetURL().GetText();
    if (file.empty()) throw EQVCompanyAttachmentError(Translate(NsDialog, SErrorFileRequired));
    if (!FileExists(file)) throw EQVCompanyAttachmentError(Format(Translate(NsDialog, SErrorFileNotFound), {file}));
  }
  revision.Validate();
}

void ValidateAttachmentEdit(TQVSchemaInstanceDocument& attachment, TQVSchemaInstanceDocumentRevision& revision,
                            bool newRevision) {
  if (newRevision) {
    const std::string file = revision.GetLibraryDocumentRevision().GetURL().GetText();
    if (file.empty()) throw EQVCompanyAttachmentError(Translate(NsDialog, SErrorFileRequired));
    if (!FileExists(file)) throw EQVCompanyAttachmentError(Format(Translate(NsDialog, SErrorFileNotFound), {file}));
  }
  // The attachment's rules run before the revision's, so when both would refuse, the user sees the
  // attachment's message.
  attachment.Validate();
  revision.Validate();
}

// Only the last extension goes: Terms.v2.pdf gives Terms.v2.
std::string NameFromFile(const std::string& path) { return ChangeFileExt(ExtractFileName(path), ""); }

void ToggleCurrentRevision(TQVSchemaInstanceDocument& attachment, TQVSchemaInstanceDocumentRevision& selected) {
  // Read before the loop, which clears the selected revision's flag too. Read afterwards it would
  // be false for a listed revision, and a current one could never be switched off.
  const bool wasCurrent = selected.GetLibraryDocumentRevision().GetIsCurrent().GetAsBoolean();
  for (TQVSchemaInstanceDocumentRevision* revision : ShownRevisions(attachment)) {
    TQVLibraryDocumentRevision& library = revision->GetLibraryDocumentRevision();
    // Revisions that were not current are left alone, so they are not marked as modified without a
    // change.
    if (!library.GetIsCurrent().GetAsBoolean()) continue;
    library.GetIsCurrent().SetAsBoolean(false);
    library.SetModified(true);
    revision->SetModified(true);
  }
  selected.GetLibraryDocumentRevision().GetIsCurrent().SetAsBoolean(!wasCurrent);
  selected.GetLibraryDocumentRevision().SetModified(true);
  selected.SetModified(true);
}

std::vector<TQVSchemaInstanceDocumentRevision*> PendingRevisions(TQVSchemaInstance& instance) {
  std::vector<TQVSchemaInstanceDocumentRevision*> pending;
  TQVSchemaInstanceDocumentList& documents = instance.GetDocuments();
  for (int i = 0; i < documents.Count(); ++i) {
    TQVSchemaInstanceDocumentRevisionList& revisions = documents.GetItem(i).GetRevisions();
    for (int j = 0; j < revisions.Count(); ++j) {
      TQVSchemaInstanceDocumentRevision& revision = revisions.GetItem(j);
      // An uploaded file name takes a revision off this list, so a repeated call returns just
      // those still without one.
      if (revision.IsNew() && revision.GetLibraryDocumentRevision().GetUploadedFileName().GetText().empty())
        pending.push_back(&revision);
    }
  }
  return pending;
}
