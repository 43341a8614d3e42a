/*
 * Holds the library's rules as functions over numbers and XML elements: which kind an entry has,
 * what the user may do with it, and which request carries out a change. Kinds are arithmetic, a
 * run's start plus an offset from 0 to 6, so most tests first find the run and then look at the
 * offset. Rights are bit masks read from the elements, and the command states combine them with
 * the kind and mode. Copy, cut and paste pass through a text buffer whose wascut flag decides
 * between moving and linking. The permission test is the one piece of state shared between calls.
 */
#include "client/documents/UnitLibraryDocumentRules.h"

#include <algorithm>
#include <utility>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "platform/os/Folders.h"
#include "platform/rtl/SysUtils.h"

namespace {

// A run is seven consecutive kinds. From Start the offsets are 0 for the root, 1 and 2 for a
// closed and an open folder, 3 and 4 for the same with a linked folder, 5 for a document and 6 for
// a linked document.
struct TLibraryRun {
  int Start;
  int Type;
  const char* Caption;
};

// The starts are not evenly spaced: 14, 36 and 37 belong to no run, and the last run ends at 65.
// Changing a start also affects the literal kinds in LibraryActionStates and
// LibraryListFolderKind.
constexpr TLibraryRun Runs[] = {
    {0, 1, SCaptionContractLibrary},
    {7, 0, SCaptionDocumentLibrary},
    {15, 4, SCaptionDocumentTemplateLibrary},
    {22, 5, SCaptionSurveyTemplateLibrary},
    {29, 6, SCaptionEmailTemplateLibrary},
    {38, 11, SCaptionProjectReportTemplateLibrary},
    {45, 12, SCaptionOptimizationReportTemplateLibrary},
    {52, 13, SCaptionContractManagementReportTemplateLibrary},
    {59, 14, SCaptionSurveyReportTemplateLibrary},
};

bool IsReportType(int type) { return type >= 11 && type <= 14; }

TLibraryPermissionTest& PermissionTest() {
  // Created on first use, so it is ready even when called during static initialization. It stays
  // empty until a test is set.
  static TLibraryPermissionTest test;
  return test;
}

// The element's attribute moved to the copy's, or removed when the source has none.
void CopyOrRemove(const TXMLNode& source, const std::string& from, const TXMLNode& target, const std::string& to) {
  const std::string value = source.GetAttribute(from);
  if (value.empty())
    target.RemoveAttribute(to);
  else
    target.SetAttribute(to, value);
}

void MakeLink(const TXMLNode& copy, const char* linkAttribute, const char* idAttribute, const std::string& id) {
  // The copy points to the original through its link attribute and gives up its own id, so the two
  // are not taken for the same entry. The custom permission attributes are reset along with it.
  copy.SetAttribute(linkAttribute, id);
  copy.RemoveAttribute(idAttribute);
  copy.SetAttribute("hascustompermissions", "0");
  copy.RemoveAttribute("subdomainadminpermissions");
  copy.RemoveAttribute("eventadminpermissions");
}

}  // namespace

// ---- Kinds ------------------------------------------------------------------------------------

int LibraryRunStart(int libraryType) {
  for (const TLibraryRun& run : Runs)
    if (run.Type == libraryType) return run.Start;
  // Not 0, because 0 is the start of a real run.
  return -1;
}

int LibraryRunOfKind(int kind) {
  for (const TLibraryRun& run : Runs)
    if (kind >= run.Start && kind < run.Start + 7) return run.Start;
  return -1;
}

int LibraryTypeOfKind(int kind) {
  const int run = LibraryRunOfKind(kind);
  // Kinds outside the runs share type 0 with the run at 7, so the result alone does not tell them
  // apart.
  if (run < 0 || run == 7) return 0;
  for (const TLibraryRun& r : Runs)
    if (r.Start == run) return r.Type;
  return 0;
}

bool IsLibraryDocumentKind(int kind) {
  if (kind == LibraryKind::SpreadsheetTemplate || kind == LibraryKind::ReportTemplate) return true;
  const int run = LibraryRunOfKind(kind);
  // Offsets 5 and 6 are the documents, so 12 and 13 qualify in the run at 7.
  return run >= 0 && (kind - run == 5 || kind - run == 6);
}

bool IsLibraryFolderKind(int kind) {
  const int run = LibraryRunOfKind(kind);
  return run >= 0 && kind - run >= 1 && kind - run <= 4;
}

bool IsLibraryItemKind(int kind) { return IsLibraryDocumentKind(kind) || IsLibraryFolderKind(kind); }

bool IsLibraryRootKind(int kind) {
  if (kind == LibraryKind::SearchRoot || kind == LibraryKind::OtherRoot) return true;
  return LibraryRunOfKind(kind) == kind;
}

bool IsLibraryContainerKind(int kind) { return IsLibraryRootKind(kind) || IsLibraryFolderKind(kind); }

bool IsLibraryPageKind(int kind) { return IsLibraryDocumentKind(kind) || kind == LibraryKind::OtherDocument; }

bool IsOtherLibraryKind(int kind) { return kind == LibraryKind::OtherRoot || kind == LibraryKind::OtherDocument; }

bool IsOpenFolderKind(int kind) {
  const int run = LibraryRunOfKind(kind);
  return run >= 0 && (kind - run == 2 || kind - run == 4);
}

int OpenFolderKind(int kind) {
  const int run = LibraryRunOfKind(kind);
  // An open folder is its closed kind plus one: 8 becomes 9 and 10 becomes 11. Kinds that are
  // already open, or are not folders, come back unchanged.
  return run >= 0 && (kind - run == 1 || kind - run == 3) ? kind + 1 : kind;
}

int ClosedFolderKind(int kind) { return IsOpenFolderKind(kind) ? kind - 1 : kind; }

int LibraryKindOfElement(const TXMLNode& element) {
  if (!element) return -1;
  const std::string name = element.NodeName();
  // A missing or unreadable type becomes -1, which has no run, so the element falls to one of the
  // Other kinds.
  const int type = StrToIntDef(element.GetAttribute("librarydocumenttypeid"), -1);
  const int run = LibraryRunStart(type);
  if (name == "qn:librarydocuments") return run >= 0 ? run : LibraryKind::OtherRoot;
  if (name == "qn:librarydocumentsearch") return LibraryKind::SearchRoot;
  if (name == "qn:librarydocumentfolder") {
    const bool linked = !element.GetAttribute("linkdocumentfolderid").empty();
    if (run < 0) return linked ? LibraryKind::OtherLinkedFolder : LibraryKind::OtherFolder;
    // For type 4 the run is 15, so a plain folder gives 16 and a linked one 18. Both are closed
    // kinds.
    return run + (linked ? 3 : 1);
  }
  if (name == "qn:librarydocument") {
    // The link is tested before the report types, so a linked report template gets its run's
    // offset 6 whatever its file type set is.
    if (!element.GetAttribute("linkdocumentid").empty())
      return run >= 0 ? run + 6 : LibraryKind::OtherLinkedDocument;
    if (IsReportType(type)) {
      // A missing file type set counts as 2, which makes the entry a spreadsheet template.
      const int fileTypeSet = StrToIntDef(element.GetAttribute("librarydocumentfiletypesetid"), 2);
      return fileTypeSet == 1 ? LibraryKind::ReportTemplate : LibraryKind::SpreadsheetTemplate;
    }
    return run >= 0 ? run + 5 : LibraryKind::OtherDocument;
  }
  return -1;
}

int LibraryListFolderKind(int containerKind, bool linked) {
  int run = LibraryRunOfKind(containerKind);
  // A container outside the runs, such as search results, borrows the run at 29, giving 30 for a
  // plain folder and 32 for a linked one.
  if (run < 0) run = 29;
  return run + (linked ? 3 : 1);
}

const char* LibraryRootCaption(int kind) {
  if (kind == LibraryKind::SearchRoot) return SCaptionSearchResults;
  if (kind == LibraryKind::OtherRoot) return SCaptionResourceLibrary;
  for (const TLibraryRun& run : Runs)
    if (run.Start == kind) return run.Caption;
  return "";
}

std::vector<int> LibraryRootTypes(int mode, bool customReports) {
  // Report types appear only with customReports. Mode 5 and unlisted modes give an empty list.
  switch (mode) {
    case 0: {
      std::vector<int> types = {0, 5, 6, 4};
      if (customReports) types.insert(types.end(), {11, 12, 13, 14});
      return types;
    }
    case 1: return {0};
    case 2: return {4};
    case 3: return {5};
    case 4: return {6};
    case 6: return customReports ? std::vector<int>{11} : std::vector<int>{};
    case 7: return customReports ? std::vector<int>{13} : std::vector<int>{};
    case 8: return customReports ? std::vector<int>{12} : std::vector<int>{};
    case 9: return customReports ? std::vector<int>{14} : std::vector<int>{};
    default: return {};
  }
}

bool IsLibraryReportMode(int mode) { return mode >= 6 && mode <= 9; }

// Modes 0 and 5 are in neither range.
bool IsLibraryPickerMode(int mode) { return (mode >= 1 && mode <= 4) || IsLibraryReportMode(mode); }

// ---- Rights -----------------------------------------------------------------------------------

void SetLibraryPermissionTest(TLibraryPermissionTest test) { PermissionTest() = std::move(test); }

bool LibrarySubdomainPermission(int permission) {
  // A test that has been set replaces the real permission check completely; setting an empty one
  // brings the real check back.
  if (PermissionTest()) return PermissionTest()(permission);
  return HasSubdomainPermission(permission);
}

int LibraryRightsMask(const TXMLNode& element) {
  if (!element) return 0;
  // A missing or unreadable mask means no rights.
  return StrToIntDef(element.GetAttribute("userpermissions"), 0);
}

// The range check keeps the shift defined and away from the sign bit.
bool HasRight(int mask, int bit) { return bit >= 0 && bit < 31 && (mask & (1 << bit)) != 0; }

TLibraryRights RightsToSet(int mask) {
  TLibraryRights rights;
  // Only bits 0 to 6 are rights, so mask 133 (128 + 4 + 1) gives {0, 2} and bit 7 is dropped.
  for (int bit = 0; bit <= 6; ++bit)
    if (HasRight(mask, bit)) rights.insert(bit);
  return rights;
}

int RightsFromSet(const TLibraryRights& rights) {
  int mask = 0;
  for (int bit : rights)
    if (bit >= 0 && bit <= 6) mask |= 1 << bit;
  return mask;
}

bool MaskHasRights(int mask, const TLibraryRights& rights) {
  // Full control outweighs the mask. Otherwise every wanted bit must be there: mask 5 against {0,
  // 1} leaves 1 of the wanted 3 and fails. An empty set is met by any mask.
  if (LibrarySubdomainPermission(PermissionLibraryFullControl)) return true;
  const int wanted = RightsFromSet(rights);
  return (mask & wanted) == wanted;
}

bool HasRights(const TXMLNode& element, const TLibraryRights& rights) {
  // Tested before the mask, so even full control gives no rights on a missing element.
  if (!element) return false;
  return MaskHasRights(LibraryRightsMask(element), rights);
}

// ---- Command enabling -------------------------------------------------------------------------

TLibraryActionStates LibraryActionStates(const TLibraryActionContext& c) {
  // Both helpers require an item, so full control alone does not enable a command when nothing is
  // selected. Own looks at the entry's rights and container at those of the place that would
  // receive something new.
  const auto own = [&](const TLibraryRights& rights) { return c.HasItem && MaskHasRights(c.Own, rights); };
  const auto container = [&](const TLibraryRights& rights) { return c.HasItem && MaskHasRights(c.Container, rights); };
  const int k = c.Kind;
  const bool other = IsOtherLibraryKind(k);
  const bool document = IsLibraryDocumentKind(k);
  const bool item = IsLibraryItemKind(k);
  const bool editMode = c.Mode == 0 || IsLibraryReportMode(c.Mode);

  TLibraryActionStates s;
  s.Refresh = c.HasItem && k != LibraryKind::SearchRoot;
  s.NewFolder = c.HasItem && container({lrModify}) && !other;
  s.Rename = IsLibraryFolderKind(k) && own({lrModify}) && !other;
  // Kinds 15 to 37, the template runs, never take an attachment. Kinds 38 to 67, the report
  // templates, take one only outside mode 0: kind 38 is refused in mode 0 and allowed in mode 6.
  s.NewAttachment = c.HasItem && container({lrModify}) && (k < 15 || k > 37) && (c.Mode != 0 || k < 38 || k > 67);
  // Either right is enough, so a user who may only set the current revision can still open the
  // document's properties.
  s.EditDocument = document && (own({lrModify}) || own({lrSetCurrentRevision})) && !other && editMode;
  s.Revisions = document && (own({lrRead}) || own({lrModify})) && !other && editMode;
  // 12 is the run at 7 plus 5, a plain document; the linked document, 13, is left out.
  s.ViewTemplates = k == 12 && (own({lrRead}) || own({lrModify})) && !other && c.Mode == 0;
  s.Permissions = c.HasItem && !c.UnderSearch && own({lrChangePermissions}) && !other;
  s.Delete = item && !c.UnderSearch && own({lrDelete}) && !other;
  // 43, 50, 57 and 64 are offset 5 of the four report runs, and 66 and 67 lie beyond the last run.
  // Linked documents are not in the list.
  s.OpenEditor = own({lrModify}) && (k == 43 || k == 50 || k == 57 || k == 64 || k == 66 || k == 67) && c.Mode != 0;
  s.Copy = item && own({lrChangePermissions}) && !other;
  // Cut needs both rights together, while Copy needs only the right to change permissions.
  s.Cut = item && own({lrModify, lrChangePermissions}) && !other;
  s.Paste = c.HasItem && c.BufferFilled && container({lrModify}) && c.InBufferRoot && !other;
  return s;
}

// ---- Requests ---------------------------------------------------------------------------------

TXMLNode NewDocumentXML(const TXMLNode& containerElement, int containerKind, const std::string& userId) {
  if (!containerElement) return {};
  const TXMLNode document = LoadXML("<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" />");
  // Only attributes the container has are copied, so a root without a folder id gives a document
  // without one.
  for (const char* name : {"librarydocumentfolderid", "librarydocumentrootid"})
    if (containerElement.HasAttribute(name)) document.SetAttribute(name, containerElement.GetAttribute(name));
  document.SetAttribute("owneruserid", userId);
  document.SetAttribute("librarydocumenttypeid", IntToStr(LibraryTypeOfKind(containerKind)));
  return document;
}

TXMLNode NewFolderXML(const TXMLNode& containerElement, int containerKind, const std::string& userId,
                      const std::string& name) {
  if (!containerElement) return {};
  // Created in the container's document but not attached, so the visible tree stays unchanged
  // until the caller inserts it.
  const TXMLNode folder =
      containerElement.OwnerDocument().CreateElement("qn:librarydocumentfolder", QuarnelLibraryNamespace);
  folder.SetAttribute("name", name);
  folder.SetAttribute("librarydocumenttypeid", IntToStr(LibraryTypeOfKind(containerKind)));
  if (containerElement.HasAttribute("librarydocumentrootid"))
    folder.SetAttribute("librarydocumentrootid", containerElement.GetAttribute("librarydocumentrootid"));
  folder.SetAttribute("owneruserid", userId);
  // Under a root the folder gets no parentfolderid, which places it at the top level.
  if (IsLibraryFolderKind(containerKind))
    folder.SetAttribute("parentfolderid", containerElement.GetAttribute("librarydocumentfolderid"));
  return folder;
}

TXMLNode ShallowElementCopy(const TXMLNode& element) {
  if (!element) return {};
  // Into a document of its own, so the copy carries its namespace declarations.
  return LoadXML(element.CloneNode(false).Xml());
}

TXMLNode DeleteRequestXML(const TXMLNode& element) {
  // The mark goes on a copy without children, so the element on display is not altered. A missing
  // element gives an empty node.
  const TXMLNode copy = ShallowElementCopy(element);
  if (copy) copy.SetAttribute("isdeleted", "1");
  return copy;
}

std::string LibraryBufferText(const std::vector<TXMLNode>& elements, bool wasCut) {
  // Built through the DOM, so whatever the elements hold stays inside them.
  const TXMLNode copy = LoadXML("<copy/>");
  copy.SetAttribute("wascut", wasCut ? "1" : "0");
  // Elements may come from different documents, so each is imported as a deep copy and the
  // originals stay where they are.
  for (const TXMLNode& element : elements)
    if (element) copy.AppendChild(copy.OwnerDocument().ImportNode(element, true));
  return copy.Xml();
}

TXMLNode LibraryPasteRequest(const std::string& buffer, const TXMLNode& containerElement, bool& moves) {
  const TXMLNode copy = LoadXML(buffer);
  moves = copy.GetAttribute("wascut") == "1";
  const TXMLNode request = LoadXML("<qn:updatelibrarydocuments xmlns:qn=\"quarnel-node-2.2\" />");
  for (TXMLNode child = copy.FirstChild(); child; child = child.NextSibling()) {
    if (child.NodeType() != NODE_ELEMENT) continue;
    const std::string name = child.NodeName();
    const bool document = name == "qn:librarydocument";
    if (!document && name != "qn:librarydocumentfolder") continue;
    // Imported without children, so a pasted folder is sent as a single element and its contents
    // are not listed.
    const TXMLNode item = request.OwnerDocument().ImportNode(child, false);
    if (document) {
      std::string id = item.GetAttribute("linkdocumentid");
      // A link is resolved to its target: copying an entry with linkdocumentid 4 and
      // librarydocumentid 9 gives a link to 4, not to 9. A move keeps the ids and changes only the
      // place.
      if (id.empty()) id = item.GetAttribute("librarydocumentid");
      if (!moves) MakeLink(item, "linkdocumentid", "librarydocumentid", id);
      // A container without a folder id removes the old one, so the document lands at the top
      // level instead of staying in its former folder.
      CopyOrRemove(containerElement, "librarydocumentfolderid", item, "librarydocumentfolderid");
    } else {
      std::string id = item.GetAttribute("linkdocumentfolderid");
      if (id.empty()) id = item.GetAttribute("librarydocumentfolderid");
      if (!moves) MakeLink(item, "linkdocumentfolderid", "librarydocumentfolderid", id);
      // A folder's librarydocumentfolderid is its own id, so the new place goes into
      // parentfolderid.
      CopyOrRemove(containerElement, "librarydocumentfolderid", item, "parentfolderid");
    }
    request.AppendChild(item);
  }
  return request;
}

std::string LibraryBufferAfterMove(const std::string& buffer) {
  const TXMLNode copy = LoadXML(buffer);
  // After this, pasting the same buffer again creates links instead of repeating the move.
  copy.SetAttribute("wascut", "0");
  return copy.Xml();
}

TXMLNode LibrarySearchRequest(const TLibrarySearchCriteria& criteria) {
  const TXMLNode request = LoadXML("<qn:librarydocumentsearch xmlns:qn=\"quarnel-node-2.2\" />");
  const auto text = [&](const char* name, const std::string& value) {
    // Empty criteria are left out of the request, while the two search flags below are written in
    // either state.
    if (!value.empty()) request.SetAttribute(name, value);
  };
  text("name", criteria.Name);
  request.SetAttribute("searchdocuments", criteria.SearchDocuments ? "1" : "0");
  request.SetAttribute("searchcontracts", criteria.SearchContracts ? "1" : "0");
  text("firstname", criteria.FirstName);
  text("lastname", criteria.LastName);
  text("companyname", criteria.CompanyName);
  text("revisedafter", criteria.RevisedAfter);
  text("revisedbefore", criteria.RevisedBefore);
  return request;
}

std::string RevisionSaveFileName(const TXMLNode& revision) {
  return SafeFileName(revision ? revision.GetAttribute("filename") : std::string());
}

// ---- List order -------------------------------------------------------------------------------

int CompareLibraryListEntries(bool folder1, const std::string& key1, bool folder2, const std::string& key2,
                              bool ascending) {
  int result;
  if (folder1 != folder2)
    result = folder1 ? -1 : 1;
  else
    result = AnsiCompareText(key1, key2);
  // The whole result is negated, so descending order also puts folders after documents. Equal keys
  // of the same sort give 0 in both directions.
  return ascending ? result : -result;
}
