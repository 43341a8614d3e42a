#pragma once
// Contracts from the rows of a workbook or delimited file: the import's fields for a contract
// type, the owner every imported contract gets, one contract per row (name, description,
// custom-field values, file attachments, the type's triggers), and the upload of the collected
// contracts in batches of ten. No widgets: the import window binds this to the import frame.

#include <functional>
#include <memory>
#include <string>

class TFrameQVImportFieldList;
class TFrameQVImportRecord;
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
