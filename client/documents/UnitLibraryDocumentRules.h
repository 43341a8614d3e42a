#pragma once
// What the document library window and the library-document wizard share without a window:
// the kinds of library elements (which are also the pictures' indexes), the roots each mode
// shows, the user's rights on an element, the enabling of the library commands, the request
// elements (new documents and folders, deletes, pastes, searches) and the clipboard buffer.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

inline constexpr const char* SCaptionContractLibrary = "_CCaptionContractLibrary|Contracts";
inline constexpr const char* SCaptionDocumentLibrary = "_CCaptionDocumentLibrary|Attachments";
inline constexpr const char* SCaptionDocumentTemplateLibrary = "_CCaptionDocumentTemplateLibrary|Document Templates";
inline constexpr const char* SCaptionSurveyTemplateLibrary = "_CCaptionSurveyTemplateLibrary|Survey Templates";
inline constexpr const char* SCaptionEmailTemplateLibrary = "_CCaptionEmailTemplateLibrary|E-mail Templates";
inline constexpr const char* SCaptionProjectReportTemplateLibrary =
    "_CCaptionProjectReportTemplateLibrary|Project Report Templates";
inline constexpr const char* SCaptionOptimizationReportTemplateLibrary =
    "_CCaptionOptimizationReportTemplateLibrary|Optimization Report Templates";
inline constexpr const char* SCaptionContractManagementReportTemplateLibrary =
    "_CCaptionContractManagementReportTemplateLibrary|Contract Management Report Templates";
inline constexpr const char* SCaptionSurveyReportTemplateLibrary =
    "_CCaptionSurveyReportTemplateLibrary|Survey Report Templates";
inline constexpr const char* SCaptionSearchResults = "_CCaptionSearchResults|Search Results";
inline constexpr const char* SCaptionResourceLibrary = "_CCaptionResourceLibrary|Resources";

inline constexpr const char* QuarnelLibraryNamespace = "quarnel-node-2.2";

// ---- Kinds ------------------------------------------------------------------------------------

// Runs of seven per library type: root, folder closed/open, linked folder closed/open, document,
// linked document.
namespace LibraryKind {
inline constexpr int SearchRoot = 14;
inline constexpr int OtherRoot = 36;
inline constexpr int OtherDocument = 37;
inline constexpr int OtherFolder = 30;
inline constexpr int OtherLinkedFolder = 32;
inline constexpr int OtherLinkedDocument = 35;
inline constexpr int SpreadsheetTemplate = 66;
inline constexpr int ReportTemplate = 67;
// The kind an action sees when nothing is selected.
inline constexpr int NoItem = 7;
inline constexpr int Count = 68;
}  // namespace LibraryKind

// The run start of a library type; -1 for a type outside the table.
int LibraryRunStart(int libraryType);
// The library type a kind's run belongs to (0-6 -> 1, 15-21 -> 4, ... 59-65 -> 14); 0 otherwise.
int LibraryTypeOfKind(int kind);
// The run start of the run a kind lies in; -1 outside the runs.
int LibraryRunOfKind(int kind);
bool IsLibraryDocumentKind(int kind);
bool IsLibraryFolderKind(int kind);
bool IsLibraryItemKind(int kind);
bool IsLibraryContainerKind(int kind);
bool IsLibraryRootKind(int kind);
// Documents and kind 37: shown as a page, not as a list.
bool IsLibraryPageKind(int kind);
bool IsOtherLibraryKind(int kind);
// A folder's open picture (closed + 1) and back; other kinds stay.
int OpenFolderKind(int kind);
int ClosedFolderKind(int kind);
bool IsOpenFolderKind(int kind);

// The kind of an element as the tree shows it (root, folder, search root or document).
int LibraryKindOfElement(const TXMLNode& element);
// The closed folder kind a list shows a folder with, by the run of the selected node's kind
// (the run of 29 outside the tables).
int LibraryListFolderKind(int containerKind, bool linked);
// The literal of a root's caption by its kind; empty for other kinds.
const char* LibraryRootCaption(int kind);

// The library types a mode shows, in order; the report types only with the custom-reports
// permission (516). An unknown mode shows none.
std::vector<int> LibraryRootTypes(int mode, bool customReports);
bool IsLibraryReportMode(int mode);
// Modes with the Finish button (pickers).
bool IsLibraryPickerMode(int mode);

// ---- Rights -----------------------------------------------------------------------------------

enum TLibraryRight {
  lrVisible = 0,
  lrRead = 1,
  lrModify = 2,
  lrDelete = 3,
  lrSetCurrentRevision = 4,
  lrChangePermissions = 5,
  lrReserved = 6,
};
using TLibraryRights = std::set<int>;

// The subdomain permissions the library asks about.
inline constexpr int PermissionLibraryFullControl = 511;
inline constexpr int PermissionCustomReports = 516;

// The test of a subdomain permission of the signed-in user; by default HasSubdomainPermission.
// Tests put theirs in place; an empty function restores the default.
using TLibraryPermissionTest = std::function<bool(int permission)>;
void SetLibraryPermissionTest(TLibraryPermissionTest test);
bool LibrarySubdomainPermission(int permission);

// The mask an element carries (userpermissions; absent or not a number reads 0).
int LibraryRightsMask(const TXMLNode& element);
bool HasRight(int mask, int bit);
// Bits 0 to 6 present in the mask, and back.
TLibraryRights RightsToSet(int mask);
int RightsFromSet(const TLibraryRights& rights);
// False without an element; true with full control of the library (511); else every requested
// bit among 0 to 6 is set in the element's mask.
bool HasRights(const TXMLNode& element, const TLibraryRights& rights);
// The same test on a mask (full control still passes).
bool MaskHasRights(int mask, const TLibraryRights& rights);

// ---- Command enabling -------------------------------------------------------------------------

struct TLibraryActionContext {
  bool HasItem = false;
  int Kind = LibraryKind::NoItem;
  int Own = 0;        // the item's own mask
  int Container = 0;  // its parent's mask for a document, else its own
  bool UnderSearch = false;
  int Mode = 0;
  bool BufferFilled = false;
  bool InBufferRoot = false;
};

struct TLibraryActionStates {
  bool Refresh = false;
  bool NewFolder = false;
  bool Rename = false;
  bool NewAttachment = false;
  bool EditDocument = false;
  bool Revisions = false;
  bool ViewTemplates = false;
  bool Permissions = false;
  bool Delete = false;
  bool OpenEditor = false;
  bool Copy = false;
  bool Cut = false;
  bool Paste = false;
};

TLibraryActionStates LibraryActionStates(const TLibraryActionContext& context);

// ---- Requests ---------------------------------------------------------------------------------

// A new qn:librarydocument for the container (its folder and root ids, the user as owner, the
// type of the container's run); nothing without a container.
TXMLNode NewDocumentXML(const TXMLNode& containerElement, int containerKind, const std::string& userId);
// A new folder named name under the container (detached, in the container's document).
TXMLNode NewFolderXML(const TXMLNode& containerElement, int containerKind, const std::string& userId,
                      const std::string& name);
// The element without its children (a request for the element itself).
TXMLNode ShallowElementCopy(const TXMLNode& element);
// The delete request of an element: its shallow copy marked isdeleted="1".
TXMLNode DeleteRequestXML(const TXMLNode& element);

// The window's cut/copy buffer: "<copy wascut=\"1|0\">elements</copy>".
std::string LibraryBufferText(const std::vector<TXMLNode>& elements, bool wasCut);
// The qn:updatelibrarydocuments request that pastes a buffer into a container: moves when the
// buffer was cut (moves is set), else links to the original items (a link of a link points at
// the original). Raises EXMLParseError for a buffer that is not XML.
TXMLNode LibraryPasteRequest(const std::string& buffer, const TXMLNode& containerElement, bool& moves);
// The buffer after a move succeeded: the same items, to be linked from now on.
std::string LibraryBufferAfterMove(const std::string& buffer);

struct TLibrarySearchCriteria {
  std::string Name;
  bool SearchDocuments = true;
  bool SearchContracts = false;
  std::string FirstName;
  std::string LastName;
  std::string CompanyName;
  std::string RevisedAfter;   // ISO UTC text; empty: not asked
  std::string RevisedBefore;
};
TXMLNode LibrarySearchRequest(const TLibrarySearchCriteria& criteria);

// The file name SaveRevisionAs proposes: the revision's filename as a safe base name.
std::string RevisionSaveFileName(const TXMLNode& revision);

// ---- List order -------------------------------------------------------------------------------

// Folders before documents, then the keys without regard to case; descending reverses the
// whole result.
int CompareLibraryListEntries(bool folder1, const std::string& key1, bool folder2, const std::string& key2,
                              bool ascending);
