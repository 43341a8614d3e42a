#pragma once
// The contract module's commands that change contracts outside the properties dialog: the
// contract view's workflow links (perform a transition, override the state, assign, add a
// note), linking and unlinking, deleting, importing, and running changed contracts through the
// user's enabled filters with a notice.

#include <string>
#include <vector>

class TFrameContractManagement;
class TQVContract;
class TQVContractStateTransition;
class TQVUpdateContracts;

inline constexpr const char* SMessageContractsLinked =
    "_CMessageContractsLinked|The selected contracts have been successfully linked.";
inline constexpr const char* SMessageContractsUnlinked =
    "_CMessageContractsUnlinked|The selected contracts have been successfully unlinked.";
inline constexpr const char* SErrorTooManyLinkedContracts =
    "_CErrorTooManyLinkedContracts|A maximum of %d contracts can be linked at one time.  Please reduce your selection and "
    "try again.";
inline constexpr const char* SCaptionUploadingContracts = "_CCaptionUploadingContracts|Uploading Contracts";
inline constexpr const char* STextUploadingContracts = "_CTextUploadingContracts|Please wait while the contracts are uploading...";
inline constexpr const char* SCaptionUploadingAttachments = "_CCaptionUploadingAttachments|Uploading Attachments";
inline constexpr const char* STextUploadingAttachments =
    "_CTextUploadingAttachments|Please wait while the attachments are uploading...";

inline constexpr const char* SErrorOnlyEmailOneContract =
    "_CErrorOnlyEmailOneContract|Please select one and only one contract to be e-mailed.";
inline constexpr const char* SErrorAttachmentNoContractSelected = "_CErrorAttachmentNoContractSelected|No contract is selected.";
inline constexpr const char* SErrorDocumentNoContractSelected = "_CErrorDocumentNoContractSelected|No contract is selected.";
inline constexpr const char* SErrorContractDocumentRevisionNotFound =
    "_CErrorContractDocumentRevisionNotFound|The specified contract document was not found.";
inline constexpr const char* SErrorEmailAttendeeNoContractSelected =
    "_CErrorEmailAttendeeNoContractSelected|No contract is selected.";
inline constexpr const char* SErrorEmailAttendeeNotFound = "_CErrorEmailAttendeeNotFound|The specified attendee was not found.";

inline constexpr int MaximumLinkedContracts = 100;
inline constexpr int PermissionDeleteContracts = 305;
inline constexpr int PermissionDeleteContract = 1003;

class TContractManagementCommands {
public:
  explicit TContractManagementCommands(TFrameContractManagement& frame) : FFrame(frame) {}

  // The workflow links on the grid's single selected contract (nothing without one).
  void PerformTransition(int action);
  void OverrideState();
  void AssignContract();
  void AddNote();

  // "&E-mail...": the single selected contract's attendees as blind copies in the composer, with
  // the contract's merge fields.
  void EmailContract();
  // The contract view's links on the single selected contract: an attachment or a document
  // revision opened (viewOnly) or downloaded, an attendee e-mailed.
  void OpenAttachment(const std::string& contractDocumentId, bool viewOnly);
  void OpenDocumentRevision(const std::string& revisionId, bool viewOnly);
  void EmailAttendee(const std::string& contractPartyAttendeeId);

  void LinkSelectedContracts(bool unlink);
  bool CanDelete();
  void DeleteSelected();
  // The changed contracts through the enabled move and hide filters, with their notices.
  void ApplyFiltersToContracts(const std::vector<TQVContract*>& contracts);
  // The import window, then the upload of its contracts in batches; true when contracts came in.
  bool ImportContracts();
  // The batch uploaded behind the wait form; raises naming the batch that failed.
  // confirmedFiles: the attachment files the user confirmed for this import, allowed to be sent
  // until the upload ends.
  void UploadImportedContracts(TQVUpdateContracts& batch, const std::vector<std::string>& confirmedFiles = {});

private:
  // The reject prompt's file as the transition's new document revision, its file uploaded.
  void AttachRejectRevision(TQVContract& contract, TQVContractStateTransition& transition, const std::string& path);
  TQVContract* Selected();
  void Finish(TQVContract& contract);
  bool NoteLoop(const char* caption, const char* prompt, const char* warning, std::string& note);
  std::string Text(const char* literal) const;

  TFrameContractManagement& FFrame;
};
