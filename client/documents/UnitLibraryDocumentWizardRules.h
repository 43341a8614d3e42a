#pragma once
// The rules of the library document wizard on the item XML, without a window: the item's kind
// and rights, its revisions (adding, deleting, locking, setting the current one and the enabling
// of those commands) and its permissions (where inherited ones come from, the grid's rows and
// masks, resetting to inherited, copying them into custom ones and adding users).

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

inline constexpr const char* LibraryDocumentWizardNamespace = "TFormLibraryDocumentWizard";

inline constexpr const char* SFormTextTemplate = "_CFormTextTemplate|Template";
inline constexpr const char* SFormTextAttachment = "_CFormTextAttachment|Attachment";
inline constexpr const char* SPromptAtLeastOneRevision =
    "_CPromptAtLeastOneRevision|There must be at least one revision to advance to the next page";
inline constexpr const char* SErrorRevisionLocked =
    "_CErrorRevisionLocked|The document is locked by another user (%s %s).  You cannot add a new revision to this "
    "document until the user has unlocked it.";
inline constexpr const char* SPromptRevisionLocked =
    "_CPromptRevisionLocked|This document is locked by another user (%s %s).  Adding a new revision will unlock this "
    "user's lock.  Are you sure you want to add a new revision?";
inline constexpr const char* SErrorDeleteLocked =
    "_CErrorDeleteLocked|This revision cannot be deleted because it is locked by another user.";
inline constexpr const char* SErrorDeleteCurrentRevision =
    "_CErrorDeleteCurrentRevision|You do not have permission to delete the current revision.";
inline constexpr const char* SErrorCannotAddSubdomainAdmins =
    "_CErrorCannotAddSubdomainAdmins|Users who are granted full control of the Document Library cannot be manually "
    "added to the permissions list.";
inline constexpr const char* SHeaderSubdomainAdmin = "_CHeaderSubdomainAdmin|Full Control of Document Library";
inline constexpr const char* SHeaderEventAdmin = "_CHeaderEventAdmin|Default Sponsor Permissions";
inline constexpr const char* SHeaderCreator = "_CHeaderCreator|%s, %s (Owner)";

// The subdomain permission that lets a user take over other users' locks.
inline constexpr int PermissionTakeOverLocks = 509;
// The rights a new item gets, and the inherited defaults without any source.
inline constexpr int NewItemRights = 63;
inline constexpr int DefaultFullControlRights = 63;
inline constexpr int DefaultSponsorRights = 23;

// Helpers the library windows share: the element children of a node with that name, the file
// name part of a path (either slash), and a UTC ISO time as local date and time text (empty
// when absent or not a time).
std::vector<TXMLNode> LibraryChildElements(const TXMLNode& parent, const char* name);
std::string LibraryFileNamePart(const std::string& path);
std::string LibraryLocalTimeText(const std::string& iso);

// Whether a picked user holds full control of the library (511) in the permissions its own XML
// carries; by default the session's permission service. Tests put theirs in place; an empty
// function restores the default.
using TLibraryUserPermissionTest = std::function<bool(const TXMLNode& user, int permission)>;
void SetLibraryUserPermissionTest(TLibraryUserPermissionTest test);

struct TRevisionActionStates {
  bool AddRevision = false;
  bool OpenFile = false;
  bool CurrentRevision = false;
  bool LockUnlock = false;
  bool DeleteRevision = false;
  bool DocumentProperties = false;
  bool ViewTemplates = false;
};

// One row of the permission grid below the header.
struct TPermissionRow {
  std::string Caption;
  std::string UserId;
  int Mask = 0;
  bool ReadOnly = false;
  bool Hidden = false;  // the owner of a library root
};

class TLibraryDocumentWizardModel {
public:
  // Kinds of items.
  static constexpr int KindDocument = 0;
  static constexpr int KindContractDocument = 1;
  static constexpr int KindFolder = 2;
  static constexpr int KindRoot = 3;

  // An empty itemXml makes a new document (new GUID id). A new item gets all rights and the user
  // as owner. The parent and user elements are kept as given (not copied).
  void Load(const std::string& itemXml, bool isNew, const TXMLNode& user, const TXMLNode& parent);

  const TXMLNode& Item() const { return FItem; }
  const TXMLNode& Parent() const { return FParent; }
  const TXMLNode& User() const { return FUser; }
  bool IsNew() const { return FNew; }
  int Kind() const { return FKind; }
  int Rights() const { return FRights; }
  bool Has(int bit) const;
  std::string UserId() const;
  // "Template" or "Attachment" (literals, not translated).
  const char* ItemWordLiteral() const;

  // ---- Revisions ----
  // Every qn:librarydocumentrevision element, in document order.
  std::vector<TXMLNode> Revisions() const;
  // The revisions the list shows (isdeleted "0"), highest number first.
  std::vector<TXMLNode> ListedRevisions() const;
  bool HasUndeletedRevision() const;
  // The first lockedbyuserid among the revisions is set and is another user's.
  bool LockedByOther() const;
  // The first revision locked by a user other than the signed-in one; null when none.
  TXMLNode RevisionLockedByOther() const;
  TRevisionActionStates RevisionActions(const TXMLNode& selected, bool takeOverLocks) const;
  // "Lock Revision", "Unlock Revision" or "Lock / Unlock" (literals).
  static const char* LockCaptionLiteral(const TXMLNode& selected);

  int NextRevisionNumber() const;
  // The element the revision dialog starts from.
  std::string NewRevisionXml() const;
  // Appends the dialog's revision to the item: stamped with now and the user, current when it is
  // the first, naming an unnamed item, and releasing other users' locks. The appended element.
  TXMLNode AppendRevision(const std::string& revisionXml);
  // Raises the refusals of deleting the revision (other user's lock without 509, current without
  // Set Current Revision).
  void CheckDeletable(const TXMLNode& revision, bool takeOverLocks) const;
  // Deletes it (a revision the service does not know leaves the XML) and makes the first listed
  // remaining revision current when it was. The revision made current, or null.
  TXMLNode DeleteRevision(const TXMLNode& revision);
  // Toggles the selected revisions' locks and removes every other lock.
  void ToggleLocks(const std::vector<TXMLNode>& selected);
  // The selected revisions become current, all others not.
  void SetCurrent(const std::vector<TXMLNode>& selected);
  // The request locating the templates that contain the revisions (only those the service knows).
  static std::string TemplatesRequestXml(const std::vector<TXMLNode>& revisions);

  // The item's XML with hascustompermissions written and, for report templates, the file-type
  // set taken from the name's extension.
  std::string GetLibraryDocumentXML(bool customPermissions, bool reportTemplates) const;

  // ---- Permissions ----
  // The element whose permissions apply: the item with custom permissions, else the nearest
  // ancestor (from the parent up) with custom permissions or the library root; null when none.
  TXMLNode PermissionSource(bool customPermissions) const;
  // Rows 1 to 3 and one per user (sorted, duplicates dropped); readOnly for the rows that are not
  // the fixed ones follows editable (grid enabled and Change Permissions).
  std::vector<TPermissionRow> PermissionRows(bool customPermissions) const;
  // Toggles a rights cell (column 1..6, row index into PermissionRows + 1); writes the row's mask
  // to the item when it changed. True when something was written.
  bool ClickPermissionCell(bool customPermissions, int col, int row);
  // Back to inherited: attendees deleted, masks removed (a root gets 63 and 23).
  void ResetToInherited();
  // Custom permissions starting from the inherited ones: masks and attendees copied.
  void CopyInheritedToCustom();
  // Adds the picked users (<qn:users>...) as attendees with Visible and Read; the owner and
  // present attendees are skipped; a full-control user raises (those before it stay). True when
  // any was added.
  bool AddUsers(const std::string& usersXml);
  // Marks the attendee of a user row deleted. True when one was.
  bool DeleteUser(const std::string& userId);

  // Helpers the windows share.
  static int IntAttribute(const TXMLNode& element, const char* name, int fallback = 0);
  static std::string Tr(const char* literal);

private:
  TXMLNode RevisionList(bool create) const;
  TXMLNode Attendees(const TXMLNode& element, bool create) const;
  std::vector<TXMLNode> LiveAttendees(const TXMLNode& element) const;
  TXMLNode FindLiveAttendee(const std::string& userId) const;
  bool CellsEditable(bool customPermissions) const;

  TXMLNode FItem;
  TXMLNode FParent;
  TXMLNode FUser;
  bool FNew = false;
  int FKind = KindDocument;
  int FRights = 0;
};
