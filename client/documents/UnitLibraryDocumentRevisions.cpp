/*
 * Moves revision files between the service and the local disk and keeps the document's revision
 * list in step. Opening picks the local file for a new revision and a download for a stored one.
 * Adding sets the url first, since the user, date, name and size are filled in from it or beside
 * it, and uploading later reads the same url. Failures reach the caller as exceptions, while a
 * cancelled dialog gives false or nullptr.
 */
#include "client/documents/UnitLibraryDocumentRevisions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/os/Folders.h"
#include "platform/os/OsError.h"
#include "platform/rtl/SysUtils.h"

std::string TQVLibraryDocumentRevisionRoutines::Tr(const char* literal) {
  return Translate(LibraryDocumentPropertiesNamespace, literal);
}

void TQVLibraryDocumentRevisionRoutines::RecordChosenFile(const std::string& path) {
  AllowUploadFile(path);
  RegisterClientWrittenFile(path);
}

std::string TQVLibraryDocumentRevisionRoutines::DownloadAddress(TQVLibraryDocumentRevision& revision) {
  const std::string url = revision.GetURL().GetAsString();
  if (!url.empty()) return url;
  return revision.Parser().GetAttribute("href");
}

bool TQVLibraryDocumentRevisionRoutines::OpenRevisionFile(const std::string& fileName, const std::string& address,
                                                          bool view, bool open, const TRevisionFileDialog& dialog) {
  std::string path;
  if (view) {
    // The name is reserved before the download, so a failure must delete the file again. The copy
    // becomes read-only only after the download, which has to write to it.
    path = ReserveUniqueTempFile(fileName);
    try {
      DownloadToFile(*GQuarnelServer, address, path);
    } catch (...) {
      DeleteFile(path);
      throw;
    }
    ::chmod(path.c_str(), S_IRUSR);
  } else {
    TFileDialogRequest request;
    request.Save = true;
    request.OverwritePrompt = true;
    request.FileName = SafeFileName(fileName);
    const std::string extension = ExtractFileExt(request.FileName);
    // The dialog takes the extension without its dot: "report.pdf" gives "pdf", and a name without
    // an extension gives an empty default.
    request.DefaultExt = extension.empty() ? std::string() : extension.substr(1);
    request.Filter = "All files (*.*)|*.*";
    // An empty dialog function counts as a cancelled dialog.
    if (!dialog || !dialog(request)) return false;
    path = request.FileName;
    // A read-only file is refused even where the process could write it anyway.
    struct stat info {};
    // A path that does not exist yet makes stat fail and so passes this test; only an existing
    // file is checked for write permission.
    if (::stat(path.c_str(), &info) == 0 && ((info.st_mode & S_IWUSR) == 0 || ::access(path.c_str(), W_OK) != 0))
      throw EQVDocumentsError(Format(Tr(SErrorCannotWriteRevisionFile), {path}));
    // An exception here leaves the function before the path is registered or opened.
    DownloadToFile(*GQuarnelServer, address, path);
  }
  // The client wrote it, so it may be opened.
  RegisterClientWrittenFile(path);
  if (open) ShellOpen(path);
  return true;
}

bool TQVLibraryDocumentRevisionRoutines::OpenRevision(TQVLibraryDocumentRevision& revision, bool view, bool open,
                                                      const TRevisionFileDialog& dialog) {
  if (!revision.IsNew())
    return OpenRevisionFile(revision.GetFileName().GetAsString(), DownloadAddress(revision), view, open, dialog);
  // Not uploaded yet: the file the user chose for it.
  const std::string path = revision.GetURL().GetAsString();
  // Nothing is downloaded or copied for a new revision, so view and the dialog have no effect, and
  // without open the call just returns true.
  if (open) ShellOpen(path);
  return true;
}

bool TQVLibraryDocumentRevisionRoutines::OpenCurrentRevision(TQVLibraryDocument& document, bool view, bool open,
                                                             const TRevisionFileDialog& dialog) {
  TQVLibraryDocumentRevision* current = document.GetCurrentRevision();
  if (current == nullptr) throw EQVDocumentsError(Tr(SErrorDocumentHasNoCurrentRevision));
  return OpenRevision(*current, view, open, dialog);
}

TQVLibraryDocumentRevision* TQVLibraryDocumentRevisionRoutines::AddRevisionFromFile(
    TQVLibraryDocument& document, const TRevisionFileDialog& dialog) {
  TFileDialogRequest request;
  request.FileMustExist = true;
  request.Filter = Tr(SUploadFilter);
  if (!dialog || !dialog(request) || request.FileName.empty()) return nullptr;
  // AddRevisionFromPath does not record the path, so it is done here, before the revision takes
  // it.
  RecordChosenFile(request.FileName);
  return &AddRevisionFromPath(document, request.FileName);
}

TQVLibraryDocumentRevision& TQVLibraryDocumentRevisionRoutines::AddRevisionFromPath(TQVLibraryDocument& document,
                                                                                   const std::string& path) {
  TQVLibraryDocumentRevisions& revisions = document.GetRevisions();
  TQVLibraryDocumentRevision& revision = revisions.AddRevision();
  // The url must be set first, because FillRevisionFromFile reads the file name and size from it.
  revision.GetURL().SetAsString(path);
  FillRevisionFromFile(revision);
  TQVLibraryDocumentRevisionList& list = revisions.GetList();
  // The new revision is already in the list, so its flag is cleared with the others and set
  // afterwards. This leaves exactly one revision flagged as current.
  for (int i = 0; i < list.Count(); ++i) list.GetItem(i).GetIsCurrent().SetAsBoolean(false);
  revision.GetIsCurrent().SetAsBoolean(true);
  return revision;
}

void TQVLibraryDocumentRevisionRoutines::FillRevisionFromFile(TQVLibraryDocumentRevision& revision) {
  // Without the permissions cache, the server or a subdomain cache, the reviser is left as it was
  // and the other fields are still filled.
  if (GQVPermissionsCache && GQuarnelServer)
    if (TQVConnectionPermissionsCache* cache = GQVPermissionsCache->GetSubdomainCache())
      revision.SetRevisedBy(cache->GetCurrentUser());
  revision.GetRevisionDateTime().SetAsDateTime(Now());
  const std::string url = revision.GetURL().GetAsString();
  revision.GetFileName().SetAsString(ExtractFileName(url));
  long long size = 0;
  // If the size cannot be read, any earlier size is cleared so that it does not describe the wrong
  // file.
  if (TQVLibraryDocumentRevision::ReadLocalFileSize(url, size))
    revision.Parser().SetAttribute("filesize", IntToStr(size));
  else
    revision.GetFileSize().Clear();
}

void TQVLibraryDocumentRevisionRoutines::UploadRevisionFile(TQVLibraryDocumentRevision& revision) {
  const TXMLNode attachment = LoadXML(
      "<qn:dataobjectattachment xmlns:qn=\"quarnel-node-2.2\" sendmode=\"none\" updatedfile=\"true\" />");
  attachment.SetAttribute("filename", revision.GetURL().GetAsString());
  std::string reply;
  UploadAttachment(*GQuarnelServer, attachment, reply);
  // UploadAttachment reports the stored name through the attachment element, so it can be read
  // only after the call.
  revision.GetUploadedFileName().SetAsString(attachment.GetAttribute("uploadedfilename"));
}

void TQVLibraryDocumentRevisionRoutines::UploadNewRevisionFiles(TQVLibraryDocument& document) {
  TQVLibraryDocumentRevisionList& list = document.GetRevisions().GetList();
  // An error in one upload ends the loop, and the revisions before it keep the uploaded names they
  // already received.
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetItem(i).IsNew()) UploadRevisionFile(list.GetItem(i));
}

void TQVLibraryDocumentRevisionRoutines::CheckRemovable(TQVLibraryDocument& document,
                                                        TQVLibraryDocumentRevision& revision) {
  // Either sign is enough: being the object the document returns as current, or carrying the
  // current flag itself.
  if (&revision == document.GetCurrentRevision() || revision.GetIsCurrent().GetAsBoolean())
    throw EQVDocumentsError(Tr(SErrorCannotRemoveCurrentRevision));
}

bool TQVLibraryDocumentRevisionRoutines::RemoveRevision(TQVLibraryDocument& document,
                                                        TQVLibraryDocumentRevision& revision) {
  // Checked before anything changes, so a refused removal leaves both the list and the deleted
  // flag untouched.
  CheckRemovable(document, revision);
  if (revision.IsNew()) {
    document.GetRevisions().GetList().Remove(revision);
    return true;
  }
  revision.GetIsDeleted().SetAsBoolean(true);
  return false;
}

std::string TQVLibraryDocumentRevisionRoutines::DescriptionToText(std::string_view description) {
  return ReplaceBr(description, "\n");
}

std::string TQVLibraryDocumentRevisionRoutines::TextToDescription(std::string_view text) {
  // The pair "\r\n" has to go first. With "\n" replaced first, "a\r\nb" would keep a stray "\r"
  // before its break. Converting back gives "\n" for every break, so the original "\r\n" does not
  // return.
  return ReplaceWithBr(ReplaceWithBr(text, "\r\n"), "\n");
}
