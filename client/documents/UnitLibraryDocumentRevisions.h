#pragma once
// What every module does with the files of its library documents: open a revision (a read-only
// viewing copy, or a download to a file the user names), add a revision from a local file,
// upload the files of the revisions the service has not stored yet, and remove or mark
// revisions. The properties frame (client/documents/ui) offers these as its class routines; the
// file dialogs come in as a function so that this code needs no window.

#include <functional>
#include <string>
#include <string_view>

#include "client/documents/UnitQVLibraryDocuments.h"
#include "platform/ui/UnitQuarnelPrompt.h"

// The texts are the properties frame's own.
inline constexpr const char* LibraryDocumentPropertiesNamespace = "TFrameQVLibraryDocumentProperties";

inline constexpr const char* SErrorCannotEditRevisions =
    "_CErrorCannotEditRevisions|You do not have permission to modify the revisions of this document.";
inline constexpr const char* SErrorNoRevisionSelected =
    "_CErrorNoRevisionSelected|No revision is selected.  Please select a revision and try again.";
inline constexpr const char* SErrorCannotRemoveCurrentRevision =
    "_CErrorCannotRemoveCurrentRevision|The current revision cannot be removed.  To remove this revision, you must "
    "first set a different revision as the current revision.";
inline constexpr const char* SPromptRemoveRevision =
    "_CPromptRemoveRevision|Are you sure you want to remove the selected revision?";
inline constexpr const char* SErrorDocumentHasNoCurrentRevision =
    "_CErrorNoCurrentRevision|This document does not have a current revision specified.  Please edit the "
    "properties of this document to set the current revision.";
inline constexpr const char* SUploadFilter = "_CUploadFilter|Any file (*.*)|*.*";
inline constexpr const char* SErrorCannotWriteRevisionFile =
    "_CErrorCannotWriteRevisionFile|Cannot create file \"%s\". Access is denied.";

// Shows a file dialog; true on OK with the choice in the request.
using TRevisionFileDialog = std::function<bool(TFileDialogRequest& request)>;

class TQVLibraryDocumentRevisionRoutines {
public:
  // Opens (or, without view, downloads) the revision: a revision not stored yet is its local
  // file; a stored one is viewed from a new read-only copy in the temporary folder, or
  // downloaded to the file the save dialog names. Opened with the desktop's program when open is
  // set. False when the save dialog was cancelled.
  static bool OpenRevision(TQVLibraryDocumentRevision& revision, bool view, bool open,
                           const TRevisionFileDialog& dialog);
  // The same for a stored revision's file name and address: viewed from a new read-only copy in
  // the temporary folder (removed again when the download fails), or downloaded where the save
  // dialog says.
  static bool OpenRevisionFile(const std::string& fileName, const std::string& address, bool view, bool open,
                               const TRevisionFileDialog& dialog);
  static bool OpenCurrentRevision(TQVLibraryDocument& document, bool view, bool open,
                                  const TRevisionFileDialog& dialog);
  // A new revision from the file the open dialog names, made the only current one; nullptr when
  // the dialog was cancelled.
  static TQVLibraryDocumentRevision* AddRevisionFromFile(TQVLibraryDocument& document,
                                                         const TRevisionFileDialog& dialog);
  // The same for a path already chosen.
  static TQVLibraryDocumentRevision& AddRevisionFromPath(TQVLibraryDocument& document, const std::string& path);
  // Revised by the signed-in user, now, the file name and size of the revision's url.
  static void FillRevisionFromFile(TQVLibraryDocumentRevision& revision);
  // Uploads the file of the revision's url; its uploadedfilename is the name the upload got.
  static void UploadRevisionFile(TQVLibraryDocumentRevision& revision);
  // UploadRevisionFile for every revision not stored yet, in list order.
  static void UploadNewRevisionFiles(TQVLibraryDocument& document);

  // Raises when the revision is the document's current one.
  static void CheckRemovable(TQVLibraryDocument& document, TQVLibraryDocumentRevision& revision);
  // A revision not stored yet leaves the document (the object is freed); a stored one is marked
  // deleted. True when the revision object was freed.
  static bool RemoveRevision(TQVLibraryDocument& document, TQVLibraryDocumentRevision& revision);

  // The address a stored revision downloads from: url, or the library answers' href.
  static std::string DownloadAddress(TQVLibraryDocumentRevision& revision);

  // The description as a memo shows it, and back: "<br />" (any case) and line breaks.
  static std::string DescriptionToText(std::string_view description);
  static std::string TextToDescription(std::string_view text);

  // A file the user chose: it may be sent and opened.
  static void RecordChosenFile(const std::string& path);

  static std::string Tr(const char* literal);
};
