#pragma once
// The attachments of one contract as its Attachments tab works on them: who may see and change
// them, new file and link attachments, removal, the page of the selected ones and the e-mail
// that carries them. Rights come in through TContractAccess so that tests can answer them.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/contracts/UnitQVContract.h"

inline constexpr const char* NsContractAttachments = "TFrameQVContractPropertiesAttachments";
inline constexpr const char* SContractAttachmentsStyleSheet = "contracts/qvcontractattachments.xsl";

inline constexpr const char* SErrorCannotViewAttachment =
    "_CErrorCannotViewAttachment|You do not have permision to view any attachments of this contract.";
inline constexpr const char* SErrorCannotUploadAttachment =
    "_CErrorCannotUploadAttachment|You do not have permission to modify the attachments of this contract.";
inline constexpr const char* SPromptRemoveContractAttachments =
    "_CPromptRemove|Are you sure you want to remove the selected attachment(s)?";
inline constexpr const char* SErrorNoContractAttachmentName =
    "_CErrorNoAttachmentName|Please specify a name for this attachment.";
inline constexpr const char* SErrorContractAttachmentNotFound =
    "_CErrorContractDocumentNotFound|The specified contract attachment was not found.";
inline constexpr const char* SErrorCannotDownloadAttachmentsForEmail =
    "_CErrorCannotDownloadAttachmentsForEmail|You cannot e-mail attachments because you do not have permission to "
    "view them.";
inline constexpr const char* SErrorLinkNotWebAddress =
    "_CErrorLinkNotWebAddress|Only web addresses beginning with http:// or https:// can be attached as links.";

// Rights the contract tabs test.
inline constexpr int ContractPermissionViewAll = 303;
inline constexpr int ContractPermissionEditAll = 304;
inline constexpr int ContractPermissionDocuments = 308;
inline constexpr int ContractObjectViewAttachments = 1004;
inline constexpr int ContractObjectModifyAttachments = 1005;
inline constexpr int ContractObjectModifyRevisions = 1006;
inline constexpr int ContractObjectViewDocuments = 1007;
inline constexpr int ContractObjectGenerateDocuments = 1008;
inline constexpr int ContractObjectUploadDocuments = 1009;
inline constexpr int ContractObjectDeleteDocuments = 1010;

// The signed-in user's rights on contracts: subdomain rights in the home subdomain, object
// rights on an attendee's permissions in the viewed one. By default the permission cache and
// the session's user id.
struct TContractAccess {
  std::string UserId;
  std::function<bool(int permission)> HasPermission;
  std::function<bool(TQVPermissions& permissions, int permission)> HasObjectPermission;

  static TContractAccess Current();
  // The contract's attendee (not deleted) of the user, or nullptr.
  TQVContractPartyAttendee* MyAttendee(TQVContract& contract) const;
  bool Holds(int permission) const { return HasPermission && HasPermission(permission); }
  bool MyAttendeeHolds(TQVContract& contract, int permission) const;
};

class TContractAttachments {
public:
  static std::string Tr(const char* literal);

  static bool CanModifyAttachments(const TContractAccess& access, TQVContract& contract);
  static bool CanModifyRevisions(const TContractAccess& access, TQVContract& contract);
  // Raising SErrorCannotViewAttachment when asked to.
  static bool CanViewAttachments(const TContractAccess& access, TQVContract& contract, bool raiseErrors);
  static void CheckModifyAttachments(const TContractAccess& access, TQVContract& contract);

  // The attachments not flagged deleted, in list order.
  static std::vector<TQVContractDocument*> Listed(TQVContract& contract);
  // The library document's name for a file, the link text otherwise.
  static std::string DisplayName(TQVContractDocument& attachment);
  static void SetDisplayName(TQVContractDocument& attachment, const std::string& name);
  // The file name without folder, cut at its first "."; a name without "." is kept whole.
  static std::string NameFromFileName(std::string_view path);

  // A new file attachment for a local file: its library document owned by the user, one
  // current revision pointing at the file (uploaded later), the size left out when unreadable.
  static TQVContractDocument& AddFileAttachment(TQVContract& contract, const std::string& path);
  // A new link; only http and https addresses are taken.
  static TQVContractDocument& AddLinkAttachment(TQVContract& contract, const std::string& name,
                                                const std::string& url);
  static void CheckLinkAddress(const std::string& url);
  // A new attachment leaves the contract; a stored one is flagged deleted.
  static void Remove(TQVContract& contract, TQVContractDocument& attachment);
  static TQVContractDocument& FindAttachment(TQVContract& contract, const std::string& contractDocumentId);

  // What the page shows: a copy of the one selected attachment, else a collection of copies of
  // the selected ones (all listed ones when none is selected).
  static std::unique_ptr<TQVDataObject> PageObject(TQVContract& contract,
                                                   const std::vector<TQVContractDocument*>& selected);

  // The e-mail of the selected attachments to every attendee as blind copy: files copied or
  // downloaded into the temporary folder, links in the body. The caller shows it and then
  // deletes its files (DeleteEmailFiles), whatever happened.
  static TXMLNode BuildEmail(const TContractAccess& access, TQVContract& contract,
                             const std::vector<TQVContractDocument*>& selected);
  static void DeleteEmailFiles(const TXMLNode& email);
  // BuildEmail, the composer in send mode (template type 13), the files deleted afterwards.
  static bool Email(const TContractAccess& access, TQVContract& contract,
                    const std::vector<TQVContractDocument*>& selected);

  // The files of new revisions of every file attachment, uploaded.
  static void UploadPendingFiles(TQVContract& contract);
};
