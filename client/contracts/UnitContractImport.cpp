/*
 * Turns rows of imported data into new contracts and sends them to the service in batches.
 * BuildContractImportFieldList decides which columns a row may fill, and ImportRecord then builds
 * a contract from one row, with the chosen owner and the attached files, and adds it to the batch
 * only when it is valid. UploadContractsInBatches later sends the collected contracts in slices
 * and copies the answers back over them. Contracts pass between these stages as XML, so each stage
 * works on its own objects.
 */
#include "client/contracts/UnitContractImport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "GLOBAL/GlobalStringUtilities.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/contracts/UnitQVContracts.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/documents/UnitLibraryDocumentRevisions.h"
#include "client/documents/UnitQVLibraryDocuments.h"
#include "client/schemas/UnitFrameQVImportSchemaField.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitQVSchemaInstance.h"
#include "client/shell/UnitFrameQVImportData.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

std::string ContractImportText(const char* literal) { return ::Translate(SContractImportNamespace, literal); }

void BuildContractImportFieldList(TFrameQVImportFieldList& fields, TQVContractType& type,
                                  TQVSchemaFieldDefinitions& definitions) {
  fields.ClearFields();
  const std::string autoName = type.GetAutoNameSchemaFieldDefinitionID().GetAsString();
  // A type that names its contracts from a schema field gets no name column; that field, added
  // with the schema fields below, takes over the role of the required one.
  if (autoName.empty()) fields.AddField(ContractImportKeyName, ContractImportText(SArrayTitlesContractName), true);
  fields.AddField(ContractImportKeyDescription, ContractImportText(SArrayTitlesContractDescription), false);
  fields.AddField(ContractImportKeyAttachments, ContractImportText(SArrayTitlesAttachmentFilePath), false);
  AddSchemaFields(fields, type.GetSchema(), definitions);
  if (autoName.empty()) return;
  // The naming field is required unless its definition brings a default.
  if (TFrameQVImportField* field = fields.FieldByName(autoName)) {
    bool hasDefault = !field->DefaultValue.empty();
    // A default can come from the import field itself or from its schema definition; either one
    // lets the column stay unmapped. The cast yields null for a field that is not a schema field,
    // and then only the first source counts.
    if (auto* schemaField = dynamic_cast<TFrameQVImportSchemaField*>(field); schemaField && schemaField->Definition)
      hasDefault = hasDefault || !schemaField->Definition->GetDefaultValue().GetAsString().empty();
    field->Required = !hasDefault;
  }
}

// ---- The owner ----

TContractImportOwner::TContractImportOwner() = default;
TContractImportOwner::~TContractImportOwner() = default;

// With no party held, ImportRecord adds no owner to the contracts it builds.
void TContractImportOwner::Clear() {
  FParty.reset();
  FDisplayName.clear();
}

// Both checks run and the new party is filled completely before FParty is replaced, so a refused
// user leaves the previous owner and display name in place.
void TContractImportOwner::SetOwner(TQVUser& user, const std::string& roleId) {
  const std::string name = user.GetDisplayNameWithCompany();
  // A user without a type is refused just like one whose type is not 0.
  if (!user.GetPermissionUserTypeID().HasValue() || user.GetPermissionUserTypeID().GetAsInteger() != 0)
    throw EQuarnelError(Format(ContractImportText(SErrorUserNotSponsor), {name}));
  if (roleId.empty()) throw EQuarnelError(Format(ContractImportText(SErrorCannotGrantOwnerRole), {name}));
  std::unique_ptr<TQVContractParty> party = TQVContractParty::Create();
  party->GetCompanyID().SetAsString(user.GetCompanyID().GetAsString());
  party->GetName().SetAsString(user.GetCompanyName().GetAsString());
  party->GetPermissionUserTypeID().SetAsInteger(user.GetPermissionUserTypeID().GetAsInteger());
  TQVContractPartyAttendee& attendee = party->AddAttendee();
  attendee.SetFromUser(user);
  attendee.GetPermissions().GetPermissionRoleID().SetAsString(roleId);
  FParty = std::move(party);
  FDisplayName = name;
}

// ---- Rows ----

namespace {

// Splits at every comma and trims each part; there is no quoting, so a path cannot itself contain
// a comma. Empty parts are kept for the caller to judge: "a.pdf, b.pdf" gives two parts, "a.pdf,"
// gives "a.pdf" and an empty one.
std::vector<std::string> SplitAttachmentCell(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    parts.push_back(Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return parts;
}

}  // namespace

bool ContractImportFileExists(const std::string& path) {
  std::error_code error;
  // The overload with an error code returns false for a path that cannot be examined instead of
  // throwing. A folder also counts as not existing.
  return std::filesystem::is_regular_file(path, error);
}

// Lists the files for display or checking without stopping at a missing one. Empty parts are
// skipped here, whereas ImportRecord rejects the row for them. Row numbers count from 1, so
// "a.pdf,,b.pdf" in the first row gives two entries, both with row 1.
std::vector<TContractImportFile> ContractImportFiles(const TQVImportListModel& rows,
                                                     const std::function<bool(const std::string&)>& exists) {
  std::vector<TContractImportFile> files;
  for (int row = 0; row < rows.RowCount(); ++row) {
    const std::string cell = rows.BuildRecord(row)->GetValue(ContractImportKeyAttachments);
    if (cell.empty()) continue;
    for (const std::string& part : SplitAttachmentCell(cell)) {
      if (part.empty()) continue;
      files.push_back({part, row + 1, exists ? exists(part) : ContractImportFileExists(part)});
    }
  }
  return files;
}

TContractImportFileGrant::TContractImportFileGrant(const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    // Files that were already allowed are not recorded, so the destructor withdraws only what this
    // object granted.
    if (file.empty() || IsUploadFileAllowed(file)) continue;
    AllowUploadFile(file);
    FAdded.push_back(file);
  }
}

TContractImportFileGrant::~TContractImportFileGrant() {
  for (const std::string& file : FAdded) ForgetUploadFile(file);
}

// Returns false when the contract fails validation and throws when an attachment is missing or its
// XML cannot be read back; in each case the batch keeps no contract for the row.
bool TContractImportBuilder::ImportRecord(const TFrameQVImportRecord& record) {
  std::unique_ptr<TQVContract> contract = TQVContract::Create();
  contract->GetContractTypeID().SetAsString(FType.GetContractTypeID().GetAsString());
  contract->GetSchemaInstance().GetSchemaID().SetAsString(FType.GetSchemaID().GetAsString());
  contract->GetName().SetAsString(record.GetValue(ContractImportKeyName));
  contract->GetDescription().SetAsString(record.GetValue(ContractImportKeyDescription));
  // The owner is copied value by value because one chosen owner serves many rows and each contract
  // needs a party of its own. Only the first attendee is taken, which is the one SetOwner added.
  if (TQVContractParty* owner = FOwner.Party()) {
    TQVContractParty& party = contract->GetParties().AddParty();
    party.GetCompanyID().SetAsString(owner->GetCompanyID().GetAsString());
    party.GetName().SetAsString(owner->GetName().GetAsString());
    party.GetPermissionUserTypeID().SetAsInteger(owner->GetPermissionUserTypeID().GetAsInteger());
    TQVContractPartyAttendeeList& attendees = owner->GetAttendees();
    if (attendees.Count() > 0) {
      TQVContractPartyAttendee& source = attendees.GetItem(0);
      TQVContractPartyAttendee& attendee = party.AddAttendee();
      attendee.GetUserID().SetAsString(source.GetUserID().GetAsString());
      attendee.GetFirstName().SetAsString(source.GetFirstName().GetAsString());
      attendee.GetLastName().SetAsString(source.GetLastName().GetAsString());
      attendee.GetCompanyName().SetAsString(source.GetCompanyName().GetAsString());
      attendee.GetPermissions().GetPermissionRoleID().SetAsString(source.GetPermissions().GetPermissionRoleID().GetAsString());
      attendee.GetIsOwner().SetAsBoolean(true);
    }
  }
  ApplyToSchemaInstance(record, contract->GetSchemaInstance(), FFields, FDefinitions);
  const std::string paths = record.GetValue(ContractImportKeyAttachments);
  if (!paths.empty()) {
    const std::function<bool(const std::string&)> exists =
        FileExists ? FileExists : std::function<bool(const std::string&)>(ContractImportFileExists);
    // Every part is checked before any is attached, so a bad row leaves nothing half made.
    const std::vector<std::string> parts = SplitAttachmentCell(paths);
    for (const std::string& part : parts)
      if (part.empty() || !exists(part)) throw EQuarnelError(Format(ContractImportText(SErrorImportedFileDoesNotExist), {part}));
    for (const std::string& part : parts) {
      TQVContractDocument& document = contract->GetDocuments().AddDocument();
      TQVLibraryDocument& library = document.GetLibraryDocument();
      library.GetName().SetAsString(TQVLibraryDocument::NameFromFileName(part));
      TQVLibraryDocumentRevisionRoutines::AddRevisionFromPath(library, part);
    }
  }
  // The triggers must be copied before the XML is taken, or the contract in the batch would lack
  // them.
  contract->CopyTypeTriggers(FType);
  if (!contract->Validate()) return false;
  // Text that makes no XML fails in SetXML: the batch then drops the contract it added for it.
  const std::string xml = contract->GetXML();
  TQVContract& added = FBatch.AddContract();
  try {
    added.SetXML(xml);
  } catch (...) {
    FBatch.GetList().Remove(added);
    throw;
  }
  return true;
}

// ---- Upload ----

void UploadContractsInBatches(TQVUpdateContracts& contracts, const std::function<void(TQVUpdateContracts& batch)>& send,
                              const std::function<void(int percent)>& progress) {
  // An empty list sends nothing and reports no progress, which also keeps the percentage from
  // dividing by zero.
  TQVContractList& list = contracts.GetList();
  const int count = list.Count();
  for (int start = 0; start < count; start += ContractImportBatchSize) {
    // The last batch takes what is left: with a batch size of 50, 120 contracts go out as 50, 50
    // and 20.
    const int size = std::min(ContractImportBatchSize, count - start);
    std::unique_ptr<TQVUpdateContracts> batch = TQVUpdateContracts::Create();
    for (int i = start; i < start + size; ++i) batch->AddContract().SetXML(list.GetItem(i).GetXML());
    try {
      send(*batch);
    } catch (const EAbort&) {
      // An abort passes through unchanged, so it is not reported as an import error.
      throw;
    } catch (const std::exception& error) {
      // A failure ends the upload, but earlier batches stay sent and their answers stay in the
      // list.
      throw EQuarnelError(Format(ContractImportText(SErrorDuringContractImport), {start, start + ContractImportBatchSize, std::string(error.what())}));
    }
    TQVContractList& answered = batch->GetList();
    // Answers are matched by position, so the reply must keep the order sent. If it is shorter,
    // the remaining contracts keep their old content.
    for (int i = 0; i < size && i < answered.Count(); ++i) list.GetItem(start + i).SetXML(answered.GetItem(i).GetXML());
    // Progress counts contracts, not batches: 50 of 120 reports 42, then 83, then 100.
    if (progress) progress(static_cast<int>(std::lround(static_cast<double>(start + size) / count * 100)));
  }
}
