/*
 * Presents a contract's document revisions as grid rows and carries out the actions on them, with
 * the permission tests and temporary files these need. A revision added from a chosen file keeps
 * that local path as its URL until UploadPendingRevisions passes it to the upload routine; stored
 * revisions are downloaded by GetLocalFile into folders that TContractTempFiles cleans up. Rows
 * hold bare pointers to the contract's revisions and are kept sorted by version, an order on which
 * the delete check relies. Adding a revision to the contract does not add its row, whereas Delete
 * updates both.
 */
#include "client/contractdocs/UnitContractDocumentRevisionRows.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractEmailUtilities.h"
#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/documents/UnitLibraryDocumentRevisions.h"
#include "client/documents/UnitQuarnelEmailMessages.h"
#include "platform/os/Folders.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/RunFiles.h"
#include "platform/rtl/SysUtils.h"

// ---- Temporary files ----------------------------------------------------------------------------

TContractTempFiles::~TContractTempFiles() { Clear(); }

// The result ends in a slash because callers append the file name directly. A new GUID is drawn
// until the folder does not exist yet.
std::string TContractTempFiles::MakeTempFolder() {
  const std::string temp = GetTempFolder();
  std::string folder;
  do {
    folder = temp + NewGuidString() + "/";
  } while (std::filesystem::exists(folder));
  std::filesystem::create_directories(folder);
  // Replaces whatever mode the process defaults gave the folder, leaving access to the owner
  // alone.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  return folder;
}

void TContractTempFiles::DeleteTempFile(const std::string& path) {
  if (path.empty()) return;
  std::error_code ignored;
  // The error_code overloads put a failed test or removal into a variable instead of throwing,
  // which matters because the destructor gets here through Clear.
  if (std::filesystem::exists(path, ignored)) {
    ::chmod(path.c_str(), S_IRUSR | S_IWUSR);
    std::filesystem::remove(path, ignored);
  }
  // The folder is dealt with even if the file was already gone. When the temp folder cannot be
  // determined, it is left in place.
  const std::string folder = ExtractFilePath(path);
  std::string temp;
  try {
    temp = GetTempFolder();
  } catch (const std::exception&) {
    return;
  }
  // Only a folder strictly below the temp folder goes: for "/tmp/G/a.docx" that is "/tmp/G/",
  // while for "/tmp/a.docx" the folder is no longer than the temp path and stays. remove does not
  // recurse, so a folder still holding other files stays too.
  if (folder.size() > temp.size() && folder.rfind(temp, 0) == 0) std::filesystem::remove(folder, ignored);
}

// Paths may be remembered before the file exists, since DeleteTempFile copes with a missing one.
// Empty and repeated paths are ignored.
void TContractTempFiles::Remember(const std::string& path) {
  if (!path.empty() && std::find(FPaths.begin(), FPaths.end(), path) == FPaths.end()) FPaths.push_back(path);
}

void TContractTempFiles::Clear() {
  for (const std::string& path : FPaths) DeleteTempFile(path);
  FPaths.clear();
}

// ---- Rows -----------------------------------------------------------------------------------------

std::string TContractDocumentRevisionRows::Tr(const char* literal) { return Translate(NsContractDocuments, literal); }

// Discards the old rows, so earlier row indexes no longer apply. The list may come in any order,
// as Add finds the place for each revision; those marked deleted get no row.
void TContractDocumentRevisionRows::Load(TQVContractDocumentRevisions& revisions) {
  FRows.clear();
  TQVContractDocumentRevisionList& list = revisions.GetList();
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean()) Add(list.GetItem(i));
}

// A link row carries its major revision and therefore resolves to it directly. An index outside
// the rows gives nullptr, as the loop never starts.
TQVContractDocumentRevision* TContractDocumentRevisionRows::GroupRevision(int index) const {
  // The nearest major revision at or above the row.
  for (int i = index; i >= 0 && i < Count(); --i) {
    TQVContractDocumentRevision* revision = FRows.at(static_cast<size_t>(i)).Revision;
    if (revision && revision->IsMajorRevision()) return revision;
  }
  return nullptr;
}

// Returns the index of the revision's own row, not of the link row that a major revision gets as
// well.
int TContractDocumentRevisionRows::Add(TQVContractDocumentRevision& revision) {
  const int major = revision.GetMajorVersionNumber().GetAsInteger();
  const int minor = revision.GetMinorVersionNumber().GetAsInteger();
  size_t at = FRows.size();
  for (size_t i = 0; i < FRows.size(); ++i) {
    // A link row counts as the revision above it.
    TQVContractDocumentRevision* other = FRows[i].Revision;
    if (!other) continue;
    const int otherMajor = other->GetMajorVersionNumber().GetAsInteger();
    // Stops at the first row that must follow the new one. With rows 1.0, 1.1, link of 1, 2.0, a
    // new 1.2 passes 1.0 and 1.1 and stops at the link, so it lands at index 2. Only a greater
    // minor number stops the search, so equal versions keep the order in which they were added.
    if (otherMajor > major || (otherMajor == major && (FRows[i].IsLink || other->GetMinorVersionNumber().GetAsInteger() > minor))) {
      at = i;
      break;
    }
  }
  FRows.insert(FRows.begin() + static_cast<long>(at), TContractRevisionRow{&revision, false});
  if (revision.IsMajorRevision()) {
    // Below the whole group: minor revisions placed before their major one stay above the link.
    size_t link = at + 1;
    // If 1.1 was added before its major 1.0, the rows are now 1.0, 1.1; the walk moves link from 1
    // to 2 and the link row goes below 1.1.
    while (link < FRows.size() && !FRows[link].IsLink && FRows[link].Revision &&
           FRows[link].Revision->GetMajorVersionNumber().GetAsInteger() == major)
      ++link;
    FRows.insert(FRows.begin() + static_cast<long>(link), TContractRevisionRow{&revision, true});
  }
  // Still correct after the second insertion, because the link row goes in at a later index.
  return static_cast<int>(at);
}

void TContractDocumentRevisionRows::Remove(TQVContractDocumentRevision& revision) {
  // A major revision's link row holds the same pointer, so both rows go in one pass.
  FRows.erase(std::remove_if(FRows.begin(), FRows.end(),
                             [&](const TContractRevisionRow& row) { return row.Revision == &revision; }),
              FRows.end());
}

// Link rows are skipped because they share the major revision's pointer and would otherwise count
// as its row.
int TContractDocumentRevisionRows::IndexOf(const TQVContractDocumentRevision* revision) const {
  for (size_t i = 0; i < FRows.size(); ++i)
    if (!FRows[i].IsLink && FRows[i].Revision == revision) return static_cast<int>(i);
  return -1;
}

// Sorting gives the revisions in grid order whatever order the rows were selected in. Link rows
// and indexes out of range drop out silently; an index given twice yields its revision twice.
std::vector<TQVContractDocumentRevision*> TContractDocumentRevisionRows::RevisionsOf(const std::vector<int>& rows) const {
  std::vector<int> sorted = rows;
  std::sort(sorted.begin(), sorted.end());
  std::vector<TQVContractDocumentRevision*> result;
  for (int index : sorted)
    if (index >= 0 && index < Count() && !Row(index).IsLink && Row(index).Revision) result.push_back(Row(index).Revision);
  return result;
}

// Minor revisions are indented by four blanks to show them beneath their major one, as in "1.0"
// and "    1.1".
std::string TContractDocumentRevisionRows::RevisionText(TQVContractDocumentRevision& revision) {
  std::string text = IntToStr(revision.GetMajorVersionNumber().GetAsInteger()) + "." +
                     IntToStr(revision.GetMinorVersionNumber().GetAsInteger());
  return revision.IsMajorRevision() ? text : "    " + text;
}

std::string TContractDocumentRevisionRows::NameText(TQVContractDocumentRevision& revision) {
  return revision.GetLibraryDocumentRevision().GetFileName().GetAsString();
}

std::string TContractDocumentRevisionRows::ModifiedText(TQVContractDocumentRevision& revision) {
  TQVLibraryDocumentRevision& file = revision.GetLibraryDocumentRevision();
  return file.GetRevisionDateTime().HasValue() ? file.GetRevisionDateTime().GetDisplayText() : std::string();
}

std::string TContractDocumentRevisionRows::ModifiedByText(TQVContractDocumentRevision& revision) {
  TQVLibraryDocumentRevision& file = revision.GetLibraryDocumentRevision();
  return file.GetRevisedByFirstName().GetAsString() + " " + file.GetRevisedByLastName().GetAsString();
}

// Both kinds of row yield six cells, and the upload text of a link row stands in the column of the
// file name. A row that is not a link must have a revision, as it is dereferenced unchecked; Add
// guarantees this.
std::vector<std::string> TContractDocumentRevisionRows::RowTexts(int index) const {
  const TContractRevisionRow& row = Row(index);
  if (row.IsLink) return {"", "", "", Tr(SUploadNewRevision), "", ""};
  TQVContractDocumentRevision& revision = *row.Revision;
  return {revision.GetIsFinalRevision().GetAsBoolean() ? "1" : "0", revision.IsMajorRevision() ? "2" : "3",
          RevisionText(revision), NameText(revision), ModifiedText(revision), ModifiedByText(revision)};
}

// ---- Rules ------------------------------------------------------------------------------------------

namespace {
std::string TrDocuments(const char* literal) { return Translate(NsContractDocuments, literal); }
}  // namespace

// Here and in the upload and delete rules, either the right held by the user's own attendee on
// this contract or the wider permission is enough.
bool TContractDocumentRevisionRules::CanViewRevisions(const TContractAccess& access, TQVContract& contract) {
  return access.MyAttendeeHolds(contract, ContractObjectViewDocuments) || access.Holds(ContractPermissionViewAll);
}

// ContractPermissionDocuments is required in both cases, so even ContractPermissionEditAll does
// not suffice alone.
bool TContractDocumentRevisionRules::CanGenerateDocuments(const TContractAccess& access, TQVContract& contract) {
  return access.Holds(ContractPermissionDocuments) &&
         (access.MyAttendeeHolds(contract, ContractObjectGenerateDocuments) || access.Holds(ContractPermissionEditAll));
}

bool TContractDocumentRevisionRules::CanUploadRevisions(const TContractAccess& access, TQVContract& contract) {
  return access.MyAttendeeHolds(contract, ContractObjectUploadDocuments) || access.Holds(ContractPermissionEditAll);
}

bool TContractDocumentRevisionRules::CanDeleteRevisions(const TContractAccess& access, TQVContract& contract) {
  return access.MyAttendeeHolds(contract, ContractObjectDeleteDocuments) || access.Holds(ContractPermissionEditAll);
}

// The cast is needed because the contract returns its revisions under a more general type; another
// class there raises an error. A missing contract id is filled in as soon as the contract has one,
// and an id already present is never overwritten.
TQVContractDocumentRevisions& TContractDocumentRevisionRules::RevisionsOf(TQVContract& contract) {
  auto* revisions = dynamic_cast<TQVContractDocumentRevisions*>(&contract.GetDocumentRevisions());
  if (!revisions) throw EQVContractError(TrDocuments(SErrorNoDocumentTemplateClass));
  if (!revisions->GetContractID().HasValue() && contract.GetContractID().HasValue())
    revisions->GetContractID().SetAsString(contract.GetContractID().GetAsString());
  return *revisions;
}

void TContractDocumentRevisionRules::FillRevisionFromFile(TQVContractDocumentRevision& revision, const std::string& path) {
  TQVLibraryDocument& document = revision.GetLibraryDocument();
  // Without a server or a signed-in user the owner is left as it was.
  if (GQuarnelServer && !GQuarnelServer->UserId().empty()) document.GetOwnerUserID().SetAsString(GQuarnelServer->UserId());
  document.GetName().SetAsString(TContractAttachments::NameFromFileName(path));
  TQVLibraryDocumentRevision& file = revision.GetLibraryDocumentRevision();
  file.GetRevision().SetAsInteger(1);
  // The local path must be in the URL before the routine below runs, since that receives only the
  // revision object and has no other way to find the file. GetLocalFile later returns this same
  // path for a new revision.
  file.GetURL().SetAsString(path);
  file.GetIsCurrent().SetAsBoolean(true);
  // Reviser, time, file name and size (left out when the file cannot be read).
  TQVLibraryDocumentRevisionRoutines::FillRevisionFromFile(file);
  TQVLibraryDocumentRevisionRoutines::RecordChosenFile(path);
}

TQVContractDocumentRevision& TContractDocumentRevisionRules::AddMajorFromFile(TQVContract& contract,
                                                                              const std::string& path) {
  // Nothing is uploaded here; the file waits for UploadPendingRevisions, and a caller showing a
  // grid has to add the row itself.
  TQVContractDocumentRevision& revision = RevisionsOf(contract).AddMajorRevision();
  FillRevisionFromFile(revision, path);
  return revision;
}

TQVContractDocumentRevision& TContractDocumentRevisionRules::AddMinorFromFile(TQVContract& contract,
                                                                              TQVContractDocumentRevision& major,
                                                                              const std::string& path) {
  TQVContractDocumentRevision& revision = RevisionsOf(contract).AddMinorRevision(major);
  FillRevisionFromFile(revision, path);
  return revision;
}

void TContractDocumentRevisionRules::CheckDeletable(const TContractDocumentRevisionRows& rows,
                                                    TQVContractDocumentRevision& revision) {
  if (!revision.IsMajorRevision()) return;
  // Relies on the order kept by Add: a major revision without minor ones is followed directly by
  // its link row. Rows 1.0, link may lose 1.0, but with 1.0, 1.1, link the next row is a revision
  // and the deletion is refused. A revision that has no row passes.
  const int index = rows.IndexOf(&revision);
  if (index >= 0 && index + 1 < rows.Count() && !rows.Row(index + 1).IsLink && rows.Row(index + 1).Revision)
    throw EQVContractError(TrDocuments(SErrorCannotDeleteMajorRevision));
}

void TContractDocumentRevisionRules::Delete(TQVContract& contract, TContractDocumentRevisionRows& rows,
                                            TQVContractDocumentRevision& revision) {
  // Checked before anything changes, so a refusal leaves both rows and contract as they were.
  CheckDeletable(rows, revision);
  rows.Remove(revision);
  TQVContractDocumentRevisions& revisions = RevisionsOf(contract);
  // A new revision is simply taken out of the list, while a stored one stays there with its
  // deleted mark, which Load and UploadPendingRevisions skip. The rows let go of their pointers
  // first, so none is left to a removed revision.
  if (revision.IsNew())
    RemoveContractChild(revisions.GetList(), revision);
  else
    revision.GetIsDeleted().SetAsBoolean(true);
}

// Clearing the others first keeps at most one final revision per contract. Toggling the one that
// is already final leaves none. Only flags that are set get written, so the remaining revisions
// are not touched.
void TContractDocumentRevisionRules::ToggleFinal(TQVContract& contract, TQVContractDocumentRevision& revision) {
  TQVContractDocumentRevisionList& list = RevisionsOf(contract).GetList();
  for (int i = 0; i < list.Count(); ++i) {
    TQVContractDocumentRevision& other = list.GetItem(i);
    if (&other != &revision && other.GetIsFinalRevision().GetAsBoolean()) other.GetIsFinalRevision().SetAsBoolean(false);
  }
  revision.GetIsFinalRevision().SetAsBoolean(!revision.GetIsFinalRevision().GetAsBoolean());
}

void TContractDocumentRevisionRules::CheckComparable(const std::vector<TQVContractDocumentRevision*>& selected) {
  if (selected.size() != 2) throw EQVContractError(TrDocuments(SErrorMustSelectTwoForComparison));
  for (TQVContractDocumentRevision* revision : selected) {
    const std::string name = LowerCase(revision->GetLibraryDocumentRevision().GetFileName().GetAsString());
    // The length tests must come first: for a name of three characters, size() - 4 would wrap
    // around and compare would throw. Lower case lets "A.DOCX" pass.
    const bool word = (name.size() >= 4 && name.compare(name.size() - 4, 4, ".doc") == 0) ||
                      (name.size() >= 5 && name.compare(name.size() - 5, 5, ".docx") == 0);
    if (!word) throw EQVContractError(TrDocuments(SErrorMustCompareWordDocuments));
  }
}

void TContractDocumentRevisionRules::AttachTransitionRevision(TQVContract& contract, TQVContractStateTransition& transition,
                                                             const std::string& path) {
  auto* revision = dynamic_cast<TQVContractDocumentRevision*>(&transition.GetDocumentRevision());
  if (!revision) throw EQuarnelError(Translate(NsContractDocuments, SErrorNoDocumentRevisionClass));
  FillRevisionFromFile(*revision, path);
  // Numbered as the next minor revision of the current one, so that it sorts after it and takes
  // no number another revision has.
  TQVContractDocumentRevisions& revisions = RevisionsOf(contract);
  // Without a current revision the version numbers stay as they are.
  if (TQVContractDocumentRevision* current = revisions.GetCurrentRevision()) {
    const int major = current->GetMajorVersionNumber().GetAsInteger();
    // Takes one more than the highest minor number within this major version. With 2.0, 2.1 and
    // 2.3 in the list the result is 2.4, and with 2.0 alone it is 2.1. Revisions marked deleted
    // count too, so their numbers are not given out again.
    int minor = 1;
    TQVContractDocumentRevisionList& list = revisions.GetList();
    for (int i = 0; i < list.Count(); ++i)
      if (list.GetItem(i).GetMajorVersionNumber().GetAsInteger() == major)
        minor = std::max(minor, list.GetItem(i).GetMinorVersionNumber().GetAsInteger() + 1);
    revision->GetMajorVersionNumber().SetAsInteger(major);
    revision->GetMinorVersionNumber().SetAsInteger(minor);
  }
  // Uploaded at once, because this method does not add the transition's revision to the contract's
  // list, the only one UploadPendingRevisions walks.
  TQVLibraryDocumentRevisionRoutines::UploadRevisionFile(revision->GetLibraryDocumentRevision());
}

std::string TContractDocumentRevisionRules::GetLocalFile(const TContractAccess& access, TQVContract& contract,
                                                         TQVContractDocumentRevision& revision, TContractTempFiles& temp) {
  if (!CanViewRevisions(access, contract)) throw EQVContractError(TrDocuments(SErrorCannotViewRevisions));
  TQVLibraryDocumentRevision& file = revision.GetLibraryDocumentRevision();
  // The URL of a new revision is the file the user chose. It is not handed to temp, whose cleanup
  // would delete the user's own file.
  if (revision.IsNew() || file.IsNew()) return file.GetURL().GetAsString();
  if (!GQuarnelServer) throw EQVContractError(TrDocuments(SErrorCannotViewRevisions));
  const std::string folder = TContractTempFiles::MakeTempFolder();
  // The name comes from the service: a plain base name inside the fresh folder.
  const std::string path = folder + SafeFileName(file.GetFileName().GetAsString());
  // Remembered before the download starts, so that a failed transfer still has its folder and any
  // partial file cleaned up.
  temp.Remember(path);
  DownloadToFile(*GQuarnelServer, TQVLibraryDocumentRevisionRoutines::DownloadAddress(file), path);
  ::chmod(path.c_str(), S_IRUSR);
  RegisterClientWrittenFile(path);
  RecordWrittenFile(path);
  return path;
}

// Lists every attendee not marked deleted, of every party not marked deleted, as a recipient, then
// attaches the selected revisions. Downloaded copies belong to temp and disappear when it is
// cleared or destroyed.
TXMLNode TContractDocumentRevisionRules::BuildEmail(const TContractAccess& access, TQVContract& contract,
                                                    const std::vector<TQVContractDocumentRevision*>& selected,
                                                    TContractTempFiles& temp) {
  if (selected.empty()) throw EQVContractError(TrDocuments(SErrorSelectARevisionToEmail));
  TXMLNode email = NewEmailXML(13, "", "", "");
  TQVPermissionsCache* cache = GQVPermissionsCache.get();
  TQVContractPartyList& parties = contract.GetParties().GetList();
  for (int p = 0; p < parties.Count(); ++p) {
    TQVContractParty& party = parties.GetItem(p);
    if (party.GetIsDeleted().GetAsBoolean()) continue;
    TQVContractPartyAttendeeList& attendees = party.GetAttendees();
    for (int a = 0; a < attendees.Count(); ++a) {
      TQVContractPartyAttendee& attendee = attendees.GetItem(a);
      if (attendee.GetIsDeleted().GetAsBoolean()) continue;
      TXMLNode recipient = AddEmailRecipient(email, 3, attendee.GetContractPartyAttendeeID().GetAsString(),
                                             attendee.GetEmail().GetAsString());
      recipient.SetAttribute("firstname", attendee.GetFirstName().GetAsString());
      recipient.SetAttribute("lastname", attendee.GetLastName().GetAsString());
      recipient.SetAttribute("companyname", attendee.GetCompanyName().GetAsString());
      // Hides the parameter of the same name within the loop body; the GetLocalFile call further
      // down gets the parameter again. It stays empty when there is no permissions cache, no role
      // id or no matching role.
      std::string access;
      if (TQVConnectionPermissionsCache* connection = cache ? cache->GetSubdomainCache() : nullptr) {
        const std::string roleId = attendee.GetPermissions().Parser().GetAttribute("permissionroleid");
        if (TQVPermissionRole* role = roleId.empty() ? nullptr : connection->FindRole(roleId))
          access = role->GetName().GetAsString();
      }
      recipient.SetAttribute("access", access);
    }
  }
  for (TQVContractDocumentRevision* revision : selected) {
    // Repeats the view check for each revision and throws if it fails, in which case no mail is
    // returned.
    const std::string path = GetLocalFile(access, contract, *revision, temp);
    TQVContractEmailUtilities::AddAttachment(path, email);
    // Selected anew after each attachment, so that the last node is the one just added. An unknown
    // file size is written as "0".
    const TXMLNodeList listed = email.SelectNodes("qn:attachments/qn:attachment");
    if (!listed.Empty()) {
      TQVLibraryDocumentRevision& file = revision->GetLibraryDocumentRevision();
      listed.Nodes().back().SetAttribute("filesize", file.GetFileSize().HasValue() ? IntToStr(file.GetFileSize().GetAsInteger()) : "0");
    }
  }
  return email;
}

// Covers only revisions that are new and not marked deleted; stored ones are left alone.
void TContractDocumentRevisionRules::UploadPendingRevisions(TQVContract& contract) {
  TQVContractDocumentRevisionList& list = RevisionsOf(contract).GetList();
  for (int i = 0; i < list.Count(); ++i) {
    TQVContractDocumentRevision& revision = list.GetItem(i);
    if (revision.IsNew() && !revision.GetIsDeleted().GetAsBoolean())
      TQVLibraryDocumentRevisionRoutines::UploadRevisionFile(revision.GetLibraryDocumentRevision());
  }
}

TQVContractDocumentTemplate& TContractDocumentRevisionRules::PrepareTemplate(TQVContractType& type) {
  // The type has to be received before its template is read. Without a server the method works
  // with what is already loaded.
  if (GQuarnelServer && !type.IsNew() && !type.GetReceived().GetAsBoolean()) RequestDataObject(*GQuarnelServer, type);
  auto* documentTemplate = dynamic_cast<TQVContractDocumentTemplate*>(&type.GetDocumentTemplate());
  // A template that is still new counts as none, because there is nothing stored to fetch. The
  // template is then requested separately, as receiving the type need not have received it.
  if (!documentTemplate || documentTemplate->IsNew()) throw EQVContractError(TrDocuments(SErrorContractTypeHasNoTemplate));
  if (GQuarnelServer && !documentTemplate->GetReceived().GetAsBoolean()) RequestDataObject(*GQuarnelServer, *documentTemplate);
  return *documentTemplate;
}
