#pragma once
// The contract document's revisions as the Document tab lists them, and what the tab does with
// them without a window: the rows (each major revision's group, then an "upload new revision..."
// row), the rights, new revisions from files, deletion, the final flag, local copies of stored
// files in folders of their own that go when the tab closes, and the e-mail of revisions.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/contractdocs/UnitQVContractDocumentCreation.h"
#include "client/contracts/UnitContractAttachments.h"
#include "platform/xml/XmlDom.h"

class TQVContract;
class TQVContractStateTransition;
class TQVContractType;

inline constexpr const char* NsContractDocuments = "TFrameQVContractPropertiesDocuments";

inline constexpr const char* SUploadNewRevision = "_CUploadNewRevision|upload new revision...";
inline constexpr const char* SErrorCannotViewDocumentRevision =
    "_CErrorCannotViewDocumentRevision|You do not have permision to view any documents or attachments of this "
    "contract.";
inline constexpr const char* SErrorCannotViewRevisions =
    "_CErrorCannotViewRevisions|You do not have permission to view these documents and revisions.";
inline constexpr const char* SErrorCannotUploadExistingDocument =
    "_CErrorCannotUploadExistingDocument|You do not have permission to upload an existing document.";
inline constexpr const char* SErrorCannotUploadNewRevision =
    "_CErrorCannotUploadNewRevision|You do not have permission to upload a new revision.";
inline constexpr const char* SErrorContractTypeHasNoTemplate =
    "_CErrorNoTemplate|A document cannot be generated for this contract because the contract type does not have a "
    "template associated with it.  Please either select a different contract type or create the template for this "
    "contract type and try again.";
inline constexpr const char* SErrorCannotDeleteRevisions =
    "_CErrorCannotDeleteRevisions|You do not have permission to delete these documents and revisions.";
inline constexpr const char* SErrorCannotDeleteMajorRevision =
    "_CErrorCannotDeleteMajorRevision|The selected major revision cannot be deleted because it has minor revisions "
    "associated with it.  To delete this major revision, you must first delete all of its minor revisions.";
inline constexpr const char* SPromptDeleteRevision =
    "_CPromptDelete|Are you sure you would like to delete the selected revision?";
inline constexpr const char* SErrorMustSelectTwoForComparison =
    "_CErrorMustSelectTwoForComparision|Please select two revisions to compare.  Use the Shift and Ctrl keys to "
    "select multiple revisions.";
inline constexpr const char* SErrorMustCompareWordDocuments =
    "_CErrorMustCompareWordDocuments|Only Word documents can be compared.  Please select two Word documents and try "
    "again.";
inline constexpr const char* SErrorCouldNotLaunchComparison =
    "_CErrorCouldNotLaunchComparison|An error occurred while launching Microsoft Word to compare the two files.  "
    "Please ensure that a compatible version of Word is installed.";
inline constexpr const char* SErrorSelectARevisionToEmail =
    "_CErrorSelectARevisionToEmail|Please select one or more revisions to e-mail and try again.";
inline constexpr const char* SUploadDocumentTitle = "Select a File to Upload";
inline constexpr const char* SUploadDocumentFilter =
    "Documents (*.doc, *.docx, *.pdf)|*.doc;*.docx;*.pdf|All Files (*.*)|*.*";

// Fresh folders for single files under the run's temporary folder, and the files to delete
// with their folders when the owner goes.
class TContractTempFiles {
public:
  TContractTempFiles() = default;
  ~TContractTempFiles();
  TContractTempFiles(const TContractTempFiles&) = delete;
  TContractTempFiles& operator=(const TContractTempFiles&) = delete;

  // The temporary folder + a new GUID without braces + "/", made (formed again while it exists).
  static std::string MakeTempFolder();
  // The file (its write protection taken off) and then its folder; failures are ignored. The
  // folder goes only when it lies inside the temporary folder.
  static void DeleteTempFile(const std::string& path);
  void Remember(const std::string& path);
  const std::vector<std::string>& Remembered() const { return FPaths; }
  // Every remembered file with its folder, now.
  void Clear();

private:
  std::vector<std::string> FPaths;
};

// One row of the grid: a revision, or the link row after a major revision's group.
struct TContractRevisionRow {
  TQVContractDocumentRevision* Revision = nullptr;
  bool IsLink = false;
};

class TContractDocumentRevisionRows {
public:
  static std::string Tr(const char* literal);

  // Every revision not flagged deleted, placed in list order.
  void Load(TQVContractDocumentRevisions& revisions);
  // Places a revision's row (and for a major one its link row below it); the row's index.
  int Add(TQVContractDocumentRevision& revision);
  // The row and, for a major revision, its link row.
  void Remove(TQVContractDocumentRevision& revision);
  int Count() const { return static_cast<int>(FRows.size()); }
  const TContractRevisionRow& Row(int index) const { return FRows.at(static_cast<size_t>(index)); }
  int IndexOf(const TQVContractDocumentRevision* revision) const;
  // The revision a row stands for: a link row's is the group's major revision above it.
  TQVContractDocumentRevision* GroupRevision(int index) const;
  // The revisions of the rows, link rows left out, top first.
  std::vector<TQVContractDocumentRevision*> RevisionsOf(const std::vector<int>& rows) const;

  // The cells: "%d.%d" (a minor one after four spaces), the file name, the time, the reviser.
  static std::string RevisionText(TQVContractDocumentRevision& revision);
  static std::string NameText(TQVContractDocumentRevision& revision);
  static std::string ModifiedText(TQVContractDocumentRevision& revision);
  static std::string ModifiedByText(TQVContractDocumentRevision& revision);
  // The row's texts in column order (final, icon, revision, name, modified, modified by).
  std::vector<std::string> RowTexts(int index) const;

private:
  std::vector<TContractRevisionRow> FRows;
};

class TContractDocumentRevisionRules {
public:
  static bool CanViewRevisions(const TContractAccess& access, TQVContract& contract);
  static bool CanGenerateDocuments(const TContractAccess& access, TQVContract& contract);
  static bool CanUploadRevisions(const TContractAccess& access, TQVContract& contract);
  static bool CanDeleteRevisions(const TContractAccess& access, TQVContract& contract);

  // The contract's qn:contractdocumentrevisions, carrying its id.
  static TQVContractDocumentRevisions& RevisionsOf(TQVContract& contract);
  // A new revision's library document and its one revision filled from a local file.
  static void FillRevisionFromFile(TQVContractDocumentRevision& revision, const std::string& path);
  static TQVContractDocumentRevision& AddMajorFromFile(TQVContract& contract, const std::string& path);
  static TQVContractDocumentRevision& AddMinorFromFile(TQVContract& contract, TQVContractDocumentRevision& major,
                                                       const std::string& path);
  // The revision a transition carries (a rejection's marked-up document) filled from a file,
  // numbered as the next minor revision of the current one, and its file uploaded.
  static void AttachTransitionRevision(TQVContract& contract, TQVContractStateTransition& transition,
                                       const std::string& path);
  // Refuses a major revision that still has minor revisions (a revision row right below it).
  static void CheckDeletable(const TContractDocumentRevisionRows& rows, TQVContractDocumentRevision& revision);
  // Out of the rows, and out of the list when new or flagged deleted when stored.
  static void Delete(TQVContract& contract, TContractDocumentRevisionRows& rows, TQVContractDocumentRevision& revision);
  // Every other final revision loses the flag; this one's flag is toggled.
  static void ToggleFinal(TQVContract& contract, TQVContractDocumentRevision& revision);
  // The checks before a comparison: two revisions, both Word files.
  static void CheckComparable(const std::vector<TQVContractDocumentRevision*>& selected);

  // The file of a revision on this machine: a new one's own source file; a stored one
  // downloaded (read-only) into a fresh folder that the temporary files remember.
  static std::string GetLocalFile(const TContractAccess& access, TQVContract& contract,
                                  TQVContractDocumentRevision& revision, TContractTempFiles& temp);
  // The e-mail (template type 13) to every attendee with the selected revisions' local files.
  static TXMLNode BuildEmail(const TContractAccess& access, TQVContract& contract,
                             const std::vector<TQVContractDocumentRevision*>& selected, TContractTempFiles& temp);
  // The files of the new revisions, uploaded.
  static void UploadPendingRevisions(TQVContract& contract);
  // The type and its template requested when not received; raises SErrorContractTypeHasNoTemplate without one.
  static TQVContractDocumentTemplate& PrepareTemplate(TQVContractType& type);
};
