/*
 * Adds, lists, finds, removes, uploads and mails the attachments of a contract, and decides who
 * may view or change them. An attachment is either a library document with a file revision or an
 * external link. Adding a file only creates its document and revision; UploadPendingFiles is the
 * separate step that uploads. Mailing builds an XML email with local copies of the files, hands it
 * to the send form and deletes the copies afterwards. Rights are asked through the TContractAccess
 * that the caller passes in.
 */
#include "client/contracts/UnitContractAttachments.h"

#include <filesystem>
#include <system_error>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/contracts/UnitQVContractEmailUtilities.h"
#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/core/UnitEmailEntryPoints.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/documents/UnitLibraryDocumentRevisions.h"
#include "client/documents/UnitQVLibraryDocuments.h"
#include "platform/os/Folders.h"
#include "platform/rtl/RunFiles.h"
#include "platform/rtl/SysUtils.h"

// The user's ID is taken once, at this call, but the two permission functions look up the cache
// each time they run. Without a cache they answer no.
TContractAccess TContractAccess::Current() {
  TContractAccess access;
  if (GQuarnelServer) access.UserId = GQuarnelServer->UserId();
  access.HasPermission = [](int permission) {
    return GQVPermissionsCache && GQVPermissionsCache->HasPermission(permission, 0);
  };
  access.HasObjectPermission = [](TQVPermissions& permissions, int permission) {
    return GQVPermissionsCache && GQVPermissionsCache->HasObjectPermission(&permissions, permission, 0);
  };
  return access;
}

TQVContractPartyAttendee* TContractAccess::MyAttendee(TQVContract& contract) const {
  // A caller without an ID is nobody's attendee, so an attendee whose user ID is empty cannot
  // match.
  if (UserId.empty()) return nullptr;
  TQVContractPartyList& parties = contract.GetParties().GetList();
  for (int p = 0; p < parties.Count(); ++p) {
    TQVContractParty& party = parties.GetItem(p);
    if (party.GetIsDeleted().GetAsBoolean()) continue;
    if (TQVContractPartyAttendee* attendee = party.FindAttendeeByUserID(UserId, false)) return attendee;
  }
  return nullptr;
}

bool TContractAccess::MyAttendeeHolds(TQVContract& contract, int permission) const {
  TQVContractPartyAttendee* attendee = MyAttendee(contract);
  // An unset HasObjectPermission counts as no; calling an empty std::function would throw.
  return attendee && HasObjectPermission && HasObjectPermission(attendee->GetPermissions(), permission);
}

std::string TContractAttachments::Tr(const char* literal) { return Translate(NsContractAttachments, literal); }

bool TContractAttachments::CanModifyAttachments(const TContractAccess& access, TQVContract& contract) {
  return access.Holds(ContractPermissionEditAll) || access.MyAttendeeHolds(contract, ContractObjectModifyAttachments);
}

bool TContractAttachments::CanModifyRevisions(const TContractAccess& access, TQVContract& contract) {
  return access.Holds(ContractPermissionEditAll) || access.MyAttendeeHolds(contract, ContractObjectModifyRevisions);
}

bool TContractAttachments::CanViewAttachments(const TContractAccess& access, TQVContract& contract, bool raiseErrors) {
  // The user's ID must not be empty, or a user without one would pass as the assignee of a
  // contract whose assignee ID reads empty.
  const bool assignee = !access.UserId.empty() && contract.GetAssigneeID().GetAsString() == access.UserId;
  const bool allowed = access.Holds(ContractPermissionViewAll) || assignee ||
                       access.MyAttendeeHolds(contract, ContractObjectViewAttachments);
  if (!allowed && raiseErrors) throw EQVContractError(Tr(SErrorCannotViewAttachment));
  return allowed;
}

void TContractAttachments::CheckModifyAttachments(const TContractAccess& access, TQVContract& contract) {
  if (!CanModifyAttachments(access, contract)) throw EQVContractError(Tr(SErrorCannotUploadAttachment));
}

std::vector<TQVContractDocument*> TContractAttachments::Listed(TQVContract& contract) {
  std::vector<TQVContractDocument*> listed;
  TQVContractDocumentList& list = contract.GetDocuments().GetList();
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean()) listed.push_back(&list.GetItem(i));
  return listed;
}

std::string TContractAttachments::DisplayName(TQVContractDocument& attachment) {
  return attachment.GetNameProperty().GetAsString();
}

void TContractAttachments::SetDisplayName(TQVContractDocument& attachment, const std::string& name) {
  attachment.GetNameProperty().SetAsString(name);
}

std::string TContractAttachments::NameFromFileName(std::string_view path) {
  std::string name = ExtractFileName(std::string(path));
  // Cuts at the first dot, not the last: "lease.signed.pdf" becomes "lease". A name without a dot
  // stays whole.
  const size_t dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

TQVContractDocument& TContractAttachments::AddFileAttachment(TQVContract& contract, const std::string& path) {
  TQVContractDocuments& documents = contract.GetDocuments();
  // The collection takes the contract's ID only when it has none yet; a contract without an ID
  // leaves it unset.
  if (!documents.GetContractID().HasValue() && contract.GetContractID().HasValue())
    documents.GetContractID().SetAsString(contract.GetContractID().GetAsString());
  TQVContractDocument& attachment = documents.AddDocument();
  TQVLibraryDocument& document = attachment.GetLibraryDocument();
  if (GQuarnelServer && !GQuarnelServer->UserId().empty()) document.GetOwnerUserID().SetAsString(GQuarnelServer->UserId());
  document.GetName().SetAsString(NameFromFileName(path));
  // LocalCopyOfAttachment reads the URL of a revision that is still new as a path on this machine,
  // so the file must stay in place for mailing before the upload.
  TQVLibraryDocumentRevision& revision = TQVLibraryDocumentRevisionRoutines::AddRevisionFromPath(document, path);
  revision.GetIsCurrent().SetAsBoolean(true);
  return attachment;
}

void TContractAttachments::CheckLinkAddress(const std::string& url) {
  const std::string lower = LowerCase(Trim(url));
  const bool web = (lower.rfind("http://", 0) == 0 && lower.size() > 7) || (lower.rfind("https://", 0) == 0 && lower.size() > 8);
  if (!web) throw EQVContractError(Tr(SErrorLinkNotWebAddress));
}

TQVContractDocument& TContractAttachments::AddLinkAttachment(TQVContract& contract, const std::string& name,
                                                             const std::string& url) {
  // Checked before AddDocument, so a refused address adds nothing to the contract.
  CheckLinkAddress(url);
  TQVContractDocuments& documents = contract.GetDocuments();
  if (!documents.GetContractID().HasValue() && contract.GetContractID().HasValue())
    documents.GetContractID().SetAsString(contract.GetContractID().GetAsString());
  TQVContractDocument& attachment = documents.AddDocument();
  attachment.GetExternalLinkText().SetAsString(name);
  attachment.GetExternalLinkURL().SetAsString(Trim(url));
  return attachment;
}

void TContractAttachments::Remove(TQVContract& contract, TQVContractDocument& attachment) {
  RemoveContractChild(contract.GetDocuments().GetList(), attachment);
}

TQVContractDocument& TContractAttachments::FindAttachment(TQVContract& contract, const std::string& contractDocumentId) {
  TQVContractDocumentList& list = contract.GetDocuments().GetList();
  // An empty ID matches nothing, so an attachment that has no ID yet is not returned by mistake.
  // Unlike Listed, the search also finds attachments flagged deleted.
  for (int i = 0; i < list.Count(); ++i)
    if (!contractDocumentId.empty() && list.GetItem(i).GetContractDocumentID().GetAsString() == contractDocumentId)
      return list.GetItem(i);
  throw EQVContractError(Tr(SErrorContractAttachmentNotFound));
}

// One selected attachment gives a copy of itself and several give a collection of copies. No
// selection stands for everything Listed returns, and that is a collection even when it holds a
// single entry. The caller owns the result.
std::unique_ptr<TQVDataObject> TContractAttachments::PageObject(TQVContract& contract,
                                                                const std::vector<TQVContractDocument*>& selected) {
  if (selected.size() == 1) return TQVContractDocument::CreateCopy(*selected.front());
  const std::vector<TQVContractDocument*> shown = selected.empty() ? Listed(contract) : selected;
  std::unique_ptr<TQVContractDocuments> collection = TQVContractDocuments::Create();
  if (contract.GetContractID().HasValue()) collection->GetContractID().SetAsString(contract.GetContractID().GetAsString());
  for (TQVContractDocument* attachment : shown) collection->AddDocument().SetXML(attachment->GetXML());
  return collection;
}

namespace {

// The current revision's file in a folder of its own under the run's temporary folder, so that
// two attachments of the same file name do not meet.
std::string LocalCopyOfAttachment(TQVContractDocument& attachment) {
  // Looked up before the folder is made, so that a document without a current revision leaves
  // nothing on disk.
  TQVLibraryDocumentRevision* revision = attachment.GetLibraryDocument().GetCurrentRevision();
  if (!revision) throw EQVContractError(Translate(LibraryDocumentPropertiesNamespace, SErrorDocumentHasNoCurrentRevision));
  const std::string folder = MakePrivateTempSubfolder("mail-");
  std::string fileName = revision->GetFileName().GetAsString();
  // A new revision is named after its path on disk, a saved one after its file name property.
  if (revision->IsNew()) fileName = ExtractFileName(revision->GetURL().GetAsString());
  const std::string target = folder + SafeFileName(fileName);
  try {
    if (revision->IsNew()) {
      std::filesystem::copy_file(revision->GetURL().GetAsString(), target);
    } else {
      if (!GQuarnelServer) throw EQVContractError(Translate(NsContractAttachments, SErrorCannotDownloadAttachmentsForEmail));
      DownloadToFile(*GQuarnelServer, TQVLibraryDocumentRevisionRoutines::DownloadAddress(*revision), target);
    }
  } catch (...) {
    // The folder goes with whatever was partly written. The error code keeps a failed cleanup from
    // throwing in place of the first error, which is passed on.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    throw;
  }
  RecordWrittenFile(target);
  return target;
}

}  // namespace

TXMLNode TContractAttachments::BuildEmail(const TContractAccess& access, TQVContract& contract,
                                          const std::vector<TQVContractDocument*>& selected) {
  // Passing false leaves the throwing to this line, which gives the mail's own message instead of
  // the viewing one.
  if (!CanViewAttachments(access, contract, false)) throw EQVContractError(Tr(SErrorCannotDownloadAttachmentsForEmail));
  TXMLNode email = TQVContractEmailUtilities::NewEmail();
  TQVContractEmailUtilities::AddAllRecipients(contract, email, 2);
  try {
    for (TQVContractDocument* attachment : selected) {
      if (attachment->IsInternal())
        TQVContractEmailUtilities::AddAttachment(LocalCopyOfAttachment(*attachment), email);
      else
        TQVContractEmailUtilities::AddDocumentLink(*attachment, email);
    }
  } catch (...) {
    // When the third of three files fails, the copies of the first two are already named in the
    // email and would stay on disk without this.
    DeleteEmailFiles(email);
    throw;
  }
  return email;
}

void TContractAttachments::DeleteEmailFiles(const TXMLNode& email) {
  if (!email) return;
  // The folders are noted before the files are deleted and removed after, since
  // std::filesystem::remove takes a folder only when it is empty. Entries without a file name are
  // passed over.
  std::vector<std::string> folders;
  for (const TXMLNode& attachment : email.SelectNodes("qn:attachments/qn:attachment"))
    if (!attachment.GetAttribute("filename").empty()) folders.push_back(ExtractFilePath(attachment.GetAttribute("filename")));
  TQVContractEmailUtilities::DeleteAttachmentFiles(email);
  const std::string temp = GetTempFolder();
  for (const std::string& folder : folders) {
    // Only the folders made for the mail, never the temporary folder itself.
    if (folder.size() <= temp.size() || folder.rfind(temp, 0) != 0) continue;
    std::error_code ignored;
    std::filesystem::remove(folder, ignored);
  }
}

bool TContractAttachments::Email(const TContractAccess& access, TQVContract& contract,
                                 const std::vector<TQVContractDocument*>& selected) {
  TXMLNode email = BuildEmail(access, contract, selected);
  email.SetAttribute("emailtemplatetypeid", "13");
  bool sent = false;
  try {
    // The form gets the contract as a separate document parsed from its XML, so changes to that
    // document do not reach the contract object.
    sent = ShowSendEmailForm(LoadXML(contract.GetXML()), email, 13);
  } catch (...) {
    DeleteEmailFiles(email);
    throw;
  }
  // The copies go whether or not the form reports the mail as sent.
  DeleteEmailFiles(email);
  return sent;
}

void TContractAttachments::UploadPendingFiles(TQVContract& contract) {
  // Listed leaves out deleted attachments, so their files are not uploaded, and links have no file
  // to send.
  for (TQVContractDocument* attachment : Listed(contract))
    if (attachment->IsInternal()) TQVLibraryDocumentRevisionRoutines::UploadNewRevisionFiles(attachment->GetLibraryDocument());
}
