#pragma once
// Contracts from the rows of a workbook or delimited file: the import's fields for a contract
// type, the owner every imported contract gets, one contract per row (name, description,
// custom-field values, file attachments, the type's triggers), and the upload of the collected
// contracts in batches of ten. No widgets: the import window binds this to the import frame.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TFrameQVImportFieldList;
class TFrameQVImportRecord;
class TQVImportListModel;
class TQVContractParty;
class TQVContractType;
class TQVSchemaFieldDefinitions;
class TQVUpdateContracts;
class TQVUser;

inline constexpr const char* SContractImportNamespace = "TFormQVContractImport";
inline constexpr const char* SCaptionContractImport = "Import Contracts";
inline constexpr const char* SArrayTitlesContractName = "_CArrayTitles|Contract Name";
inline constexpr const char* SArrayTitlesContractDescription = "_CArrayTitles|Contract Description";
inline constexpr const char* SArrayTitlesAttachmentFilePath = "_CArrayTitles|Attachment File Path";
inline constexpr const char* ContractImportKeyName = "-1";
inline constexpr const char* ContractImportKeyDescription = "-2";
inline constexpr const char* ContractImportKeyAttachments = "-3";
inline constexpr const char* SErrorOnlyOneContractOwner =
    "_CErrorOnlyOneOwner|Only one user may be selected as the contract owner.  Please try again.";
inline constexpr const char* SErrorUserNotSponsor =
    "_CErrorUserNotSponsor|The user \"%s\" cannot be the contract owner because this user is not a sponsor.";
inline constexpr const char* SErrorCannotGrantOwnerRole =
    "_CErrorCannotGrantRole|You cannot make %s the owner. Either you have insufficient grant permissions or the user is "
    "not eligible to receive the permissions associated with the role.";
inline constexpr const char* SErrorImportNoContractType = "_CErrorNoContractType|Please specify a contract type.";
inline constexpr const char* SErrorNoContractOwner = "_CErrorNoContractOwner|Please specify a contract owner.";
inline constexpr const char* SErrorImportedFileDoesNotExist =
    "_CErrorImportedFileDoesNotExist|The file \"%s\" does not exist.  Please ensure that the field contains the full path "
    "to the file.";
inline constexpr const char* SErrorDuringContractImport =
    "_CErrorDuringContractImport|The import could not complete successfully due to the error below.  The error occurred "
    "while attempting to import contract records %d to %d.  The preceding contracts were imported successfully, but no "
    "contracts from this point were imported.\r\n\r\n%s";

inline constexpr int ContractImportBatchSize = 10;

// The confirmation of the files the rows name, before anything is sent.
inline constexpr const char* SCaptionConfirmAttachmentFiles = "_CCaptionConfirmAttachmentFiles|Confirm Attachment Files";
inline constexpr const char* SPromptConfirmAttachmentFiles =
    "_CPromptConfirmAttachmentFiles|The records name the files below as attachments.  Only the files you confirm "
    "here are sent to the service with the imported contracts; a file that does not exist makes its record "
    "invalid.";
inline constexpr const char* SColumnAttachmentFile = "_CColumnAttachmentFile|File";
inline constexpr const char* SColumnAttachmentRecord = "_CColumnAttachmentRecord|Record";
inline constexpr const char* SColumnAttachmentExists = "_CColumnAttachmentExists|Exists";
inline constexpr const char* SAttachmentExistsYes = "_CAttachmentExistsYes|Yes";
inline constexpr const char* SAttachmentExistsNo = "_CAttachmentExistsNo|No";
inline constexpr const char* SButtonConfirmAttachmentFiles = "_CButtonConfirmAttachmentFiles|&Confirm";

std::string ContractImportText(const char* literal);

// The fixed fields, then the type's schema fields; the type (and its schema) must be received.
void BuildContractImportFieldList(TFrameQVImportFieldList& fields, TQVContractType& type,
                                  TQVSchemaFieldDefinitions& definitions);

// The owner of the imported contracts: a party of the user's company with the user as its one
// attendee, holding the role given to the owner.
class TContractImportOwner {
public:
  TContractImportOwner();
  ~TContractImportOwner();

  // Raises SErrorUserNotSponsor for a user who is not a sponsor, SErrorCannotGrantOwnerRole when
  // roleId is empty; the previous owner stays then.
  void SetOwner(TQVUser& user, const std::string& roleId);
  void Clear();
  bool HasOwner() const { return FParty != nullptr; }
  TQVContractParty* Party() const { return FParty.get(); }
  const std::string& DisplayName() const { return FDisplayName; }

private:
  std::unique_ptr<TQVContractParty> FParty;
  std::string FDisplayName;
};

// A file an attachment cell names: the part as the cell has it, the record number the
// invalid-records list gives the row (from 1), and whether it names an existing file.
struct TContractImportFile {
  std::string Path;
  int Record = 0;
  bool Exists = false;
};

// Whether a path names an existing regular file.
bool ContractImportFileExists(const std::string& path);

// The files the rows' attachment cells name, row by row and in cell order; empty parts are left
// to the row check. exists answers for the paths (ContractImportFileExists when empty).
std::vector<TContractImportFile> ContractImportFiles(const TQVImportListModel& rows,
                                                     const std::function<bool(const std::string&)>& exists = {});

// The files the user confirmed may be sent during one import: each one not allowed already joins
// the upload allow-list, and leaves it again when the grant ends, on every path out. Files the
// user chose elsewhere stay allowed.
class TContractImportFileGrant {
public:
  explicit TContractImportFileGrant(const std::vector<std::string>& files);
  ~TContractImportFileGrant();
  TContractImportFileGrant(const TContractImportFileGrant&) = delete;
  TContractImportFileGrant& operator=(const TContractImportFileGrant&) = delete;

private:
  std::vector<std::string> FAdded;
};

// One contract per accepted row, appended to the batch.
class TContractImportBuilder {
public:
  TContractImportBuilder(TQVUpdateContracts& batch, TQVContractType& type, TContractImportOwner& owner,
                         const TFrameQVImportFieldList& fields, TQVSchemaFieldDefinitions& definitions)
      : FBatch(batch), FType(type), FOwner(owner), FFields(fields), FDefinitions(definitions) {}

  // Whether a path names an existing file; tests may answer for their own paths.
  std::function<bool(const std::string& path)> FileExists;

  // Raises the row's first error (nothing is appended then); false when the contract does not
  // validate.
  bool ImportRecord(const TFrameQVImportRecord& record);

private:
  TQVUpdateContracts& FBatch;
  TQVContractType& FType;
  TContractImportOwner& FOwner;
  const TFrameQVImportFieldList& FFields;
  TQVSchemaFieldDefinitions& FDefinitions;
};

// Sends the contracts in batches of ten, from the start on; the answer's contracts replace the
// sent ones by position. A failed batch raises SErrorDuringContractImport with its records and
// nothing after it is sent.
void UploadContractsInBatches(TQVUpdateContracts& contracts, const std::function<void(TQVUpdateContracts& batch)>& send,
                              const std::function<void(int percent)>& progress);
