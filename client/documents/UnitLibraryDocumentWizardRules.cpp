/*
 * Edits one library item directly in its XML element and derives from it what the wizard shows.
 * Load must come first: it parses or builds the element and sets the kind and rights that the
 * other methods read. Revision and permission calls then change the same tree, mostly marking
 * entries as modified or deleted, and lists and grid rows are computed afresh from it on each
 * call. GetLibraryDocumentXML finally returns the tree as text with the choice between custom and
 * inherited permissions written in.
 */
#include "client/documents/UnitLibraryDocumentWizardRules.h"

#include <algorithm>
#include <map>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/shell/UnitProcessXMLDisplay.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/documents/UnitLibraryDocumentRules.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr const char* RevisionsName = "qn:librarydocumentrevisions";
constexpr const char* RevisionName = "qn:librarydocumentrevision";
constexpr const char* AttendeesName = "qn:attendees";
constexpr const char* AttendeeName = "qn:attendee";
constexpr const char* RootName = "qn:librarydocuments";
constexpr const char* FolderName = "qn:librarydocumentfolder";
// Grid columns 1 to 6 stand for rights bits 0 to 5; bit 6 (lrReserved) has no column and so cannot
// be toggled by a click.
constexpr int RightsColumns = 6;

// The function-local static is built on first use, so setting a test does not depend on the order
// in which units initialise their globals.
TLibraryUserPermissionTest& UserPermissionTest() {
  static TLibraryUserPermissionTest test;
  return test;
}

// A test put in place decides alone. Otherwise the session's permission service is asked, and
// without such a service the answer is false.
bool UserHolds(const TXMLNode& user, int permission) {
  if (const TLibraryUserPermissionTest& test = UserPermissionTest()) return test(user, permission);
  return GQuarnelPermissions && GQuarnelPermissions->HasPermissionInNode(user, permission, pmAccess);
}

std::vector<TXMLNode> ChildrenNamed(const TXMLNode& parent, const char* name) {
  return LibraryChildElements(parent, name);
}

TXMLNode FirstChildNamed(const TXMLNode& parent, const char* name) {
  const std::vector<TXMLNode> found = ChildrenNamed(parent, name);
  return found.empty() ? TXMLNode() : found.front();
}

// Only the exact text "1" counts as set; "true", which the modified mark uses, would not.
bool IsSet(const TXMLNode& element, const char* name) { return element.GetAttribute(name) == "1"; }

// Writes the attribute and the modified mark when the value changes.
void SetModified(const TXMLNode& element, const char* name, const std::string& value) {
  // The old value is not compared here, so a caller that wants to skip unchanged values has to
  // test first, as ClickPermissionCell does.
  element.SetAttribute(name, value);
  element.SetAttribute("modified", "true");
}

// The attendee id pair of an item by its element.
std::pair<const char*, const char*> AttendeeIdNames(const TXMLNode& item) {
  // The first name is the attendee's own id attribute, the second the id of the item it belongs
  // to. Any element that is neither root nor folder gets the document pair.
  const std::string name = item.NodeName();
  if (name == RootName) return {"librarydocumentrootattendeeid", "librarydocumentrootid"};
  if (name == FolderName) return {"librarydocumentfolderattendeeid", "librarydocumentfolderid"};
  return {"librarydocumentattendeeid", "librarydocumentid"};
}

}  // namespace

// Looks at direct children only and compares the full name with its prefix. A null parent gives an
// empty list, which lets callers pass the result of a failed lookup straight in.
std::vector<TXMLNode> LibraryChildElements(const TXMLNode& parent, const char* name) {
  std::vector<TXMLNode> found;
  if (!parent) return found;
  for (TXMLNode child = parent.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && child.NodeName() == name) found.push_back(child);
  return found;
}

// Cuts after the last slash of either kind: "C:\docs/plan.doc" gives "plan.doc", a bare name comes
// back unchanged and a path ending in a slash gives an empty text.
std::string LibraryFileNamePart(const std::string& path) {
  const std::string::size_type slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string LibraryLocalTimeText(const std::string& iso) {
  if (iso.empty()) return {};
  const TDateTime utc = ISOToDateTime(iso);
  // Zero stands for "no time" and has to be caught before the shift to local time, which could
  // turn it into a nonzero value that would be shown as a real date.
  if (utc == 0) return {};
  return DisplayLocalDateTimeText(UTCToLocalDateTime(utc));
}

void SetLibraryUserPermissionTest(TLibraryUserPermissionTest test) { UserPermissionTest() = std::move(test); }

std::string TLibraryDocumentWizardModel::Tr(const char* literal) {
  return Translate(LibraryDocumentWizardNamespace, literal);
}

// A null element gives the fallback just as text that is not a number does, so callers need not
// test the element first.
int TLibraryDocumentWizardModel::IntAttribute(const TXMLNode& element, const char* name, int fallback) {
  return element ? StrToIntDef(element.GetAttribute(name), fallback) : fallback;
}

void TLibraryDocumentWizardModel::Load(const std::string& itemXml, bool isNew, const TXMLNode& user,
                                       const TXMLNode& parent) {
  FUser = user;
  FParent = parent;
  FNew = isNew;
  // Empty text forces the new state even when isNew is false, so that the rights and owner below
  // are filled in for the element built here.
  if (itemXml.empty()) {
    FItem = LoadXML("<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" librarydocumentid=\"" + NewGuidString() +
                    "\" />");
    FNew = true;
  } else {
    FItem = LoadXML(itemXml);
  }
  // Runs before the rights are read at the end: a new item is given mask 63 (bits 0 to 5), which
  // then becomes FRights. An existing item keeps the mask and owner it arrived with.
  if (FNew) {
    FItem.SetAttribute("userpermissions", IntToStr(NewItemRights));
    for (auto [to, from] : {std::pair{"owneruserid", "userid"}, {"ownerfirstname", "firstname"},
                            {"ownerlastname", "lastname"}})
      SetAttribute(FItem, to, FUser ? FUser.GetAttribute(from) : std::string());
  }
  const std::string name = FItem.NodeName();
  if (name == RootName)
    FKind = KindRoot;
  else if (name == FolderName)
    FKind = KindFolder;
  else {
    // Types 1 and 3 both make a contract document; any other type, or an unknown element name,
    // ends up as a plain document. The kind later decides the type id that NewRevisionXml writes.
    const std::string type = FItem.GetAttribute("librarydocumenttypeid");
    FKind = type == "1" || type == "3" ? KindContractDocument : KindDocument;
  }
  // The mask is cached here, so a later change of userpermissions in the XML has no effect on Has
  // until the item is loaded again.
  FRights = IntAttribute(FItem, "userpermissions");
}

bool TLibraryDocumentWizardModel::Has(int bit) const { return HasRight(FRights, bit); }

std::string TLibraryDocumentWizardModel::UserId() const { return FUser ? FUser.GetAttribute("userid") : std::string(); }

const char* TLibraryDocumentWizardModel::ItemWordLiteral() const {
  return FItem.GetAttribute("librarydocumenttypeid") == "0" ? SFormTextAttachment : SFormTextTemplate;
}

// ---- Revisions -----------------------------------------------------------------------------------

TXMLNode TLibraryDocumentWizardModel::RevisionList(bool create) const {
  // Readers pass create as false so that merely looking at an item without revisions does not add
  // an empty list element to its XML.
  TXMLNode list = FirstChildNamed(FItem, RevisionsName);
  if (!list && create) list = AppendElement(FItem, RevisionsName);
  return list;
}

std::vector<TXMLNode> TLibraryDocumentWizardModel::Revisions() const {
  return ChildrenNamed(RevisionList(false), RevisionName);
}

// The filter wants exactly "0" in isdeleted, so a revision without that attribute is not listed.
// The stable sort keeps document order among equal revision numbers.
std::vector<TXMLNode> TLibraryDocumentWizardModel::ListedRevisions() const {
  std::vector<TXMLNode> listed;
  for (const TXMLNode& revision : Revisions())
    if (revision.GetAttribute("isdeleted") == "0") listed.push_back(revision);
  std::stable_sort(listed.begin(), listed.end(), [](const TXMLNode& a, const TXMLNode& b) {
    return IntAttribute(a, "revision") > IntAttribute(b, "revision");
  });
  return listed;
}

bool TLibraryDocumentWizardModel::HasUndeletedRevision() const { return !ListedRevisions().empty(); }

bool TLibraryDocumentWizardModel::LockedByOther() const {
  for (const TXMLNode& revision : Revisions())
    if (revision.HasAttribute("lockedbyuserid")) {
      const std::string locker = revision.GetAttribute("lockedbyuserid");
      return !locker.empty() && locker != UserId();
    }
  return false;
}

TXMLNode TLibraryDocumentWizardModel::RevisionLockedByOther() const {
  for (const TXMLNode& revision : Revisions())
    if (revision.HasAttribute("lockedbyuserid") && revision.GetAttribute("lockedbyuserid") != UserId())
      return revision;
  return {};
}

TRevisionActionStates TLibraryDocumentWizardModel::RevisionActions(const TXMLNode& selected,
                                                                   bool takeOverLocks) const {
  // Another user's lock is judged for the whole document, not for the selected revision, so it
  // disables most commands whichever revision is selected.
  const bool foreignLock = LockedByOther();
  const bool live = selected && selected.GetAttribute("isdeleted") != "1";
  const bool locked = selected && !selected.GetAttribute("lockedbyuserid").empty();
  TRevisionActionStates states;
  states.AddRevision = Has(lrModify) && !foreignLock;
  states.OpenFile = selected && Has(lrRead);
  states.CurrentRevision = live && !IsSet(selected, "iscurrent") && !foreignLock && Has(lrSetCurrentRevision);
  // Without a foreign lock, any live revision can be locked or unlocked. With one, only a revision
  // that is itself locked qualifies, and only for a user who may take over locks.
  states.LockUnlock = live && Has(lrModify) && (!foreignLock || (takeOverLocks && locked));
  states.DeleteRevision = live && !foreignLock && Has(lrModify) && Has(lrDelete);
  // The reserved right opens the properties even while another user holds the lock; the modify
  // right does not.
  states.DocumentProperties = (Has(lrModify) && !foreignLock) || Has(lrReserved);
  states.ViewTemplates = static_cast<bool>(selected);
  return states;
}

const char* TLibraryDocumentWizardModel::LockCaptionLiteral(const TXMLNode& selected) {
  if (!selected) return "_CCaptionLockUnlockRevision|Lock / Unlock";
  return selected.GetAttribute("lockedbyuserid").empty() ? "_CCaptionLockRevision|Lock Revision"
                                                         : "_CCaptionUnlockRevision|Unlock Revision";
}

// Goes through deleted revisions too, so a number still present in the XML is not given out twice:
// with 1, 2 and a deleted 3 the next is 4. An item without revisions starts at 1.
int TLibraryDocumentWizardModel::NextRevisionNumber() const {
  int highest = 0;
  for (const TXMLNode& revision : Revisions()) highest = std::max(highest, IntAttribute(revision, "revision"));
  return highest + 1;
}

// Builds a detached element and leaves the item unchanged; the revision joins the item only
// through AppendRevision.
std::string TLibraryDocumentWizardModel::NewRevisionXml() const {
  const TXMLNode revision = LoadXML("<qn:librarydocumentrevision xmlns:qn=\"quarnel-node-2.2\" />");
  revision.SetAttribute("librarydocumenttypeid", FKind == KindContractDocument ? "1" : "0");
  revision.SetAttribute("revision", IntToStr(NextRevisionNumber()));
  // Needed for the revision to appear later, since ListedRevisions accepts only "0" here.
  revision.SetAttribute("isdeleted", "0");
  return revision.Xml();
}

TXMLNode TLibraryDocumentWizardModel::AppendRevision(const std::string& revisionXml) {
  // Has to be read before the append, because the new revision would otherwise count itself and
  // the first one would not be made current.
  const bool wasEmpty = ListedRevisions().empty();
  const TXMLNode list = RevisionList(true);
  // The parsed element is copied into the item's tree, and all stamping below goes to that copy,
  // which is also what the caller gets back.
  const TXMLNode revision = AppendNodeCopy(LoadXML(revisionXml), list);
  // In this format "nn" is the minutes, and the quoted T is a literal. The time is UTC but is
  // written without a zone suffix.
  revision.SetAttribute("revisiondatetime", FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", NowUTC()));
  SetAttribute(revision, "revisedbyuserid", UserId());
  for (auto [to, from] : {std::pair{"firstname", "firstname"}, {"lastname", "lastname"},
                          {"revisedbyfirstname", "firstname"}, {"revisedbylastname", "lastname"}})
    SetAttribute(revision, to, FUser ? FUser.GetAttribute(from) : std::string());
  if (wasEmpty) revision.SetAttribute("iscurrent", "1");
  // An item that already has a name keeps it; otherwise the file name without its folders is
  // taken, so "C:\docs\plan.doc" names the item "plan.doc".
  if (FItem.GetAttribute("name").empty())
    SetAttribute(FItem, "name", LibraryFileNamePart(revision.GetAttribute("filename")));
  revision.SetAttribute("modified", "true");
  // The new revision is skipped so that a lock it brought along survives, and the user's own locks
  // stay as well. Only revisions whose lock was really removed get the modified mark.
  for (const TXMLNode& other : ListedRevisions()) {
    if (other == revision || other.GetAttribute("lockedbyuserid").empty()) continue;
    if (other.GetAttribute("lockedbyuserid") == UserId()) continue;
    other.RemoveAttribute("lockedbyuserid");
    other.SetAttribute("modified", "true");
  }
  return revision;
}

// Changes nothing and only throws. DeleteRevision makes no such checks itself, so this has to be
// called before it. The two tests are independent: taking over locks does not lift the refusal for
// the current revision.
void TLibraryDocumentWizardModel::CheckDeletable(const TXMLNode& revision, bool takeOverLocks) const {
  const std::string locker = revision.GetAttribute("lockedbyuserid");
  if (!takeOverLocks && !locker.empty() && locker != UserId()) throw EQuarnelError(Tr(SErrorDeleteLocked));
  if (IsSet(revision, "iscurrent") && !Has(lrSetCurrentRevision))
    throw EQuarnelError(Tr(SErrorDeleteCurrentRevision));
}

TXMLNode TLibraryDocumentWizardModel::DeleteRevision(const TXMLNode& revision) {
  const bool wasCurrent = IsSet(revision, "iscurrent");
  revision.SetAttribute("isdeleted", "1");
  // A revision with an id stays in the XML, flagged as deleted and modified, so the deletion is
  // part of the item's text. One without an id was never stored and is taken out of the tree
  // entirely.
  if (revision.HasAttribute("librarydocumentrevisionid")) {
    revision.RemoveAttribute("lockedbyuserid");
    revision.SetAttribute("modified", "true");
  } else {
    revision.ParentNode().RemoveChild(revision);
  }
  if (!wasCurrent) return {};
  revision.SetAttribute("iscurrent", "0");
  // The deleted revision is no longer listed at this point, so the front is the highest remaining
  // number: deleting current revision 3 of 1, 2 and 3 makes 2 current.
  const std::vector<TXMLNode> listed = ListedRevisions();
  if (listed.empty()) return {};
  SetModified(listed.front(), "iscurrent", "1");
  return listed.front();
}

// With revision 1 locked and only the unlocked revision 2 selected, 1 loses its lock, 2 gets the
// user's, and both are marked modified. Whose lock is removed is not checked here; that decision
// lies in the LockUnlock state of RevisionActions.
void TLibraryDocumentWizardModel::ToggleLocks(const std::vector<TXMLNode>& selected) {
  for (const TXMLNode& revision : ListedRevisions()) {
    const bool isSelected = std::find(selected.begin(), selected.end(), revision) != selected.end();
    const bool locked = !revision.GetAttribute("lockedbyuserid").empty();
    if (isSelected) {
      if (locked)
        revision.RemoveAttribute("lockedbyuserid");
      else
        revision.SetAttribute("lockedbyuserid", UserId());
    } else if (locked) {
      revision.RemoveAttribute("lockedbyuserid");
    } else {
      // An unselected revision without a lock does not change, so it must skip the modified mark
      // below.
      continue;
    }
    revision.SetAttribute("modified", "true");
  }
}

// Several selected revisions all become current, and an empty selection clears the mark
// everywhere. Unselected revisions are touched only if they were current, which keeps the others
// free of the modified mark.
void TLibraryDocumentWizardModel::SetCurrent(const std::vector<TXMLNode>& selected) {
  for (const TXMLNode& revision : ListedRevisions()) {
    if (std::find(selected.begin(), selected.end(), revision) != selected.end())
      SetModified(revision, "iscurrent", "1");
    else if (IsSet(revision, "iscurrent"))
      SetModified(revision, "iscurrent", "0");
  }
}

std::string TLibraryDocumentWizardModel::TemplatesRequestXml(const std::vector<TXMLNode>& revisions) {
  const TXMLNode request =
      LoadXML("<qn:questionnairetemplates xmlns:qn=\"quarnel-node-2.2\" viewtemplateswithrevisions=\"true\" />");
  for (const TXMLNode& revision : revisions) {
    const std::string id = revision.GetAttribute("librarydocumentrevisionid");
    // A revision without an id cannot be named in the request. If none has one, the request goes
    // back without any revision elements.
    if (id.empty()) continue;
    AppendElement(request, RevisionName).SetAttribute("librarydocumentrevisionid", id);
  }
  return request.Xml();
}

std::string TLibraryDocumentWizardModel::GetLibraryDocumentXML(bool customPermissions, bool reportTemplates) const {
  // Although the method is const, it writes into the item's own tree, so the attributes set here
  // remain after the call.
  FItem.SetAttribute("hascustompermissions", customPermissions ? "1" : "0");
  if (reportTemplates) {
    // Upper-casing makes the comparison ignore case: "Report.xls" gives ".XLS" and file-type set
    // "0". With any other extension the attribute keeps the value it had.
    const std::string extension = AnsiUpperCase(ExtractFileExt(FItem.GetAttribute("name")));
    if (extension == ".XLS")
      FItem.SetAttribute("librarydocumentfiletypesetid", "0");
    else if (extension == ".FR3")
      FItem.SetAttribute("librarydocumentfiletypesetid", "1");
  }
  return FItem.Xml();
}

// ---- Permissions ---------------------------------------------------------------------------------

TXMLNode TLibraryDocumentWizardModel::Attendees(const TXMLNode& element, bool create) const {
  TXMLNode list = FirstChildNamed(element, AttendeesName);
  if (!list && create) list = AppendElement(element, AttendeesName);
  return list;
}

std::vector<TXMLNode> TLibraryDocumentWizardModel::LiveAttendees(const TXMLNode& element) const {
  std::vector<TXMLNode> live;
  for (const TXMLNode& attendee : ChildrenNamed(Attendees(element, false), AttendeeName))
    if (!attendee.HasAttribute("deleted")) live.push_back(attendee);
  return live;
}

// Deleted entries are not found, which is why a user who was removed can be added again and then
// gets a new attendee element.
TXMLNode TLibraryDocumentWizardModel::FindLiveAttendee(const std::string& userId) const {
  for (const TXMLNode& attendee : LiveAttendees(FItem))
    if (attendee.GetAttribute("userid") == userId) return attendee;
  return {};
}

TXMLNode TLibraryDocumentWizardModel::PermissionSource(bool customPermissions) const {
  if (customPermissions) return FItem;
  // The item is parsed into a document of its own, so its ancestors can be reached only through
  // FParent. The node-type test ends the walk at the document node, and a library root ends it
  // even without custom permissions.
  for (TXMLNode element = FParent; element && element.NodeType() == NODE_ELEMENT; element = element.ParentNode())
    if (IsSet(element, "hascustompermissions") || element.NodeName() == RootName) return element;
  return {};
}

bool TLibraryDocumentWizardModel::CellsEditable(bool customPermissions) const {
  return customPermissions && Has(lrChangePermissions);
}

// The first three rows have fixed positions that ClickPermissionCell relies on when it maps a row
// number to an attribute, so their order must change in both places together.
std::vector<TPermissionRow> TLibraryDocumentWizardModel::PermissionRows(bool customPermissions) const {
  const TXMLNode source = PermissionSource(customPermissions);
  const bool editable = CellsEditable(customPermissions);
  std::vector<TPermissionRow> rows(3);
  rows[0].Caption = Tr(SHeaderSubdomainAdmin);
  // The default applies only when no source element exists at all; a source that lacks the
  // attribute gives mask 0.
  rows[0].Mask = source ? IntAttribute(source, "subdomainadminpermissions") : DefaultFullControlRights;
  rows[0].ReadOnly = true;
  rows[1].Caption = Tr(SHeaderEventAdmin);
  rows[1].Mask = source ? IntAttribute(source, "eventadminpermissions") : DefaultSponsorRights;
  rows[1].ReadOnly = !editable;
  rows[2].Caption =
      Format(Tr(SHeaderCreator), {FItem.GetAttribute("ownerlastname"), FItem.GetAttribute("ownerfirstname")});
  rows[2].UserId = FItem.GetAttribute("owneruserid");
  rows[2].Mask = NewItemRights;
  rows[2].ReadOnly = true;
  // The row is only flagged, not left out, so that user rows start at number 4 for roots as well.
  rows[2].Hidden = FKind == KindRoot;
  std::map<std::string, TPermissionRow> users;
  if (source)
    for (const TXMLNode& attendee : LiveAttendees(source)) {
      const std::string last = attendee.GetAttribute("lastname");
      const std::string first = attendee.GetAttribute("firstname");
      // The map sorts by this lower-case key, last name first. The user id at its end keeps
      // namesakes apart, while entries equal in both name and id are shown once, the first one
      // winning.
      const std::string key = AnsiLowerCase(last + ", " + first + "|" + attendee.GetAttribute("userid"));
      if (users.count(key)) continue;
      TPermissionRow row;
      row.Caption = last + ", " + first;
      row.UserId = attendee.GetAttribute("userid");
      row.Mask = IntAttribute(attendee, "permissions");
      row.ReadOnly = !editable;
      users.emplace(key, row);
    }
  for (auto& [key, row] : users) rows.push_back(row);
  return rows;
}

bool TLibraryDocumentWizardModel::ClickPermissionCell(bool customPermissions, int col, int row) {
  // Row 0 is the grid's header and column 0 lies before the rights, so neither can be toggled.
  if (col < 1 || col > RightsColumns || row < 1) return false;
  const std::vector<TPermissionRow> rows = PermissionRows(customPermissions);
  if (row > static_cast<int>(rows.size())) return false;
  const TPermissionRow& clicked = rows[row - 1];
  if (clicked.ReadOnly) return false;
  // Flips the single bit of the column: column 3 is bit 2, value 4, so mask 3 becomes 7 and a
  // second click brings back 3.
  const int mask = clicked.Mask ^ (1 << (col - 1));
  TXMLNode target;
  const char* attribute = nullptr;
  if (row == 1) {
    target = FItem;
    attribute = "subdomainadminpermissions";
  } else if (row == 2) {
    target = FItem;
    attribute = "eventadminpermissions";
  } else if (row > 3) {
    // A user row can be edited only with custom permissions, when the rows come from the item
    // itself, so the attendee is looked up there by user id.
    target = FindLiveAttendee(clicked.UserId);
    attribute = "permissions";
  }
  // The fallback of -1 keeps a missing attribute from being mistaken for a stored mask of 0. The
  // target is tested first because the attribute name is null when no row matched.
  if (!target || IntAttribute(target, attribute, -1) == mask) return false;
  SetModified(target, attribute, IntToStr(mask));
  return true;
}

void TLibraryDocumentWizardModel::ResetToInherited() {
  // The attendees are flagged rather than removed, so the XML still tells which ones were dropped.
  for (const TXMLNode& attendee : LiveAttendees(FItem)) attendee.SetAttribute("deleted", "true");
  // The search for inherited permissions ends at a root, so a root needs masks of its own; without
  // them the rows would read 0. The sponsor default 23 is 1 + 2 + 4 + 16: visible, read, modify
  // and set current revision.
  if (FKind == KindRoot) {
    FItem.SetAttribute("subdomainadminpermissions", IntToStr(DefaultFullControlRights));
    FItem.SetAttribute("eventadminpermissions", IntToStr(DefaultSponsorRights));
  } else {
    FItem.RemoveAttribute("subdomainadminpermissions");
    FItem.RemoveAttribute("eventadminpermissions");
  }
}

void TLibraryDocumentWizardModel::CopyInheritedToCustom() {
  // Passing false starts the search at the parent, so the item's own permissions are not taken as
  // the source. Without a source the item just gets an attendee list.
  const TXMLNode source = PermissionSource(false);
  const TXMLNode attendees = Attendees(FItem, true);
  if (!source) return;
  CopyAttribute(source, "subdomainadminpermissions", FItem);
  CopyAttribute(source, "eventadminpermissions", FItem);
  for (const TXMLNode& attendee : LiveAttendees(source))
    AppendNodeCopy(attendee, attendees).SetAttribute("attendeetypeid", "1");
}

bool TLibraryDocumentWizardModel::AddUsers(const std::string& usersXml) {
  if (usersXml.empty()) return false;
  const TXMLNode users = LoadXML(usersXml);
  const TXMLNode attendees = Attendees(FItem, true);
  const auto [attendeeId, itemId] = AttendeeIdNames(FItem);
  bool added = false;
  for (const TXMLNode& user : ChildrenNamed(users, "qn:user")) {
    const std::string id = user.GetAttribute("userid");
    // The lookup sees the attendees appended in earlier rounds, so a user picked twice is added
    // once. Because the skip comes first, someone already present does not trigger the
    // full-control refusal below.
    if (id == FItem.GetAttribute("owneruserid") || FindLiveAttendee(id)) continue;
    if (UserHolds(user, PermissionLibraryFullControl)) throw EQuarnelError(Tr(SErrorCannotAddSubdomainAdmins));
    const TXMLNode attendee = AppendElement(attendees, AttendeeName);
    attendee.SetAttribute("modified", "true");
    // Mask 3 is bits 0 and 1, visible and read.
    attendee.SetAttribute("permissions", "3");
    attendee.SetAttribute("attendeetypeid", "1");
    for (const char* name : {"userid", "firstname", "lastname"}) CopyAttribute(user, name, attendee);
    // The attendee gets a fresh id of its own under the name that fits the item's element, and
    // next to it the id of the item.
    attendee.SetAttribute(attendeeId, NewGuidString());
    CopyAttribute(FItem, itemId, attendee);
    added = true;
  }
  return added;
}

bool TLibraryDocumentWizardModel::DeleteUser(const std::string& userId) {
  const TXMLNode attendee = FindLiveAttendee(userId);
  if (!attendee) return false;
  // The element stays in the XML with this mark, and LiveAttendees leaves it out from now on, so
  // its row disappears from the grid.
  attendee.SetAttribute("deleted", "true");
  return true;
}
