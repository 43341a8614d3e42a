// The library's shared rules without a window: kinds, roots per mode, rights, the enabling of
// the commands, and the request elements.

#include <gtest/gtest.h>

#include <set>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/documents/UnitLibraryDocumentRules.h"

namespace {

// Feeds small hand-written XML elements and plain values to the library's free rule functions and
// compares what comes back, so no model object takes part. Element and Qn turn a short text into
// the node a rule reads. Ctx and Letters do the same job for the command states: one packs the
// input, the other flattens the result into a string. The state shared between tests is the
// permission hook: TPermissionFake installs its set of granted numbers and clears the hook when it
// goes out of scope, so it must live as long as the checks that rely on it.
class TPermissionFake {
public:
  explicit TPermissionFake(std::set<int> granted) : FGranted(std::move(granted)) {
    // The hook keeps a pointer to this object, so the fake has to stay where it was built, as a
    // local that is neither copied nor moved.
    SetLibraryPermissionTest([this](int permission) { return FGranted.count(permission) > 0; });
  }
  // An empty function takes the hook away. The destructor's body runs before FGranted is
  // destroyed, so the hook is gone before the set it reads.
  ~TPermissionFake() { SetLibraryPermissionTest({}); }

private:
  std::set<int> FGranted;
};

// The prefix is registered on the node's own document, so that a query written with qn: can find
// elements of this namespace.
TXMLNode Element(const std::string& xml) {
  const TXMLNode node = LoadXML(xml);
  SetDocumentSelectionNamespaces(node.OwnerDocument(), "xmlns:qn=\"quarnel-node-2.2\"");
  return node;
}

// The attributes are pasted in as they stand, so the caller quotes and escapes them. The element
// closes itself; a test that needs children has to write out its XML.
std::string Qn(const std::string& name, const std::string& attributes) {
  return "<qn:" + name + " xmlns:qn=\"quarnel-node-2.2\" " + attributes + "/>";
}

struct TKindCase {
  // Not XML yet: the element's name, then a blank and the attributes, if there are any. The loop
  // in the test splits it and passes both parts to Qn.
  const char* Xml;
  int Kind;
};

TEST(LibraryKinds, EachElementHasTheKindOfItsTypeLinkAndFileTypeSet) {
  // A link moves an element to another kind of the same type: folder 8 becomes 10 and document 12
  // becomes 13. The link wins over the file type set, as the row with type 12, a link and set 1
  // gives 51 and not 67. Without a link, set 1 gives 67, while set 0 or no set gives 66. A
  // document without a type id gets 37, the same as type 9.
  const TKindCase cases[] = {
      {"librarydocuments librarydocumenttypeid=\"0\"", 7},
      {"librarydocuments librarydocumenttypeid=\"1\"", 0},
      {"librarydocuments librarydocumenttypeid=\"14\"", 59},
      {"librarydocuments librarydocumenttypeid=\"9\"", 36},
      {"librarydocumentsearch", 14},
      {"librarydocumentfolder librarydocumenttypeid=\"0\"", 8},
      {"librarydocumentfolder librarydocumenttypeid=\"0\" linkdocumentfolderid=\"5\"", 10},
      {"librarydocumentfolder librarydocumenttypeid=\"12\"", 46},
      {"librarydocumentfolder librarydocumenttypeid=\"9\"", 30},
      {"librarydocumentfolder librarydocumenttypeid=\"9\" linkdocumentfolderid=\"5\"", 32},
      {"librarydocument librarydocumenttypeid=\"0\"", 12},
      {"librarydocument librarydocumenttypeid=\"0\" linkdocumentid=\"3\"", 13},
      {"librarydocument librarydocumenttypeid=\"4\"", 20},
      {"librarydocument librarydocumenttypeid=\"6\"", 34},
      {"librarydocument librarydocumenttypeid=\"11\" librarydocumentfiletypesetid=\"1\"", 67},
      {"librarydocument librarydocumenttypeid=\"11\" librarydocumentfiletypesetid=\"0\"", 66},
      {"librarydocument librarydocumenttypeid=\"13\"", 66},
      {"librarydocument librarydocumenttypeid=\"12\" linkdocumentid=\"3\" librarydocumentfiletypesetid=\"1\"", 51},
      {"librarydocument librarydocumenttypeid=\"9\"", 37},
      {"librarydocument librarydocumenttypeid=\"9\" linkdocumentid=\"3\"", 35},
      {"librarydocument", 37},
  };
  for (const TKindCase& c : cases) {
    const std::string xml = c.Xml;
    const size_t blank = xml.find(' ');
    const std::string name = xml.substr(0, blank);
    // Without a blank, find returns npos: substr(0, npos) has then taken the whole text as the
    // name, and the attributes stay empty.
    const std::string attributes = blank == std::string::npos ? "" : xml.substr(blank + 1);
    EXPECT_EQ(LibraryKindOfElement(Element(Qn(name, attributes))), c.Kind) << c.Xml;
  }
}

TEST(LibraryKinds, SetsCoverEveryRunAndTheSpecialKinds) {
  std::set<int> documents, folders, containers;
  // The numbers fit nine runs of seven kinds, each with a root, four folder kinds and two document
  // kinds. In the run that starts at 7, the folders are 8 to 11 and the documents 12 and 13. Nine
  // times four gives the 36 folders expected below. Kinds 66 and 67 are documents outside these
  // runs, and 14, 36 and 37 stand apart too.
  for (int kind = 0; kind < LibraryKind::Count; ++kind) {
    if (IsLibraryDocumentKind(kind)) documents.insert(kind);
    if (IsLibraryFolderKind(kind)) folders.insert(kind);
    // Folders are filtered out here, so that the set lists just the roots and the other
    // containers.
    if (IsLibraryContainerKind(kind) && !IsLibraryFolderKind(kind)) containers.insert(kind);
  }
  EXPECT_EQ(documents, (std::set<int>{5, 6, 12, 13, 20, 21, 27, 28, 34, 35, 43, 44, 50, 51, 57, 58, 64, 65, 66, 67}));
  EXPECT_EQ(folders.size(), 36u);
  EXPECT_EQ(containers, (std::set<int>{0, 7, 14, 15, 22, 29, 36, 38, 45, 52, 59}));
  EXPECT_TRUE(IsLibraryPageKind(37));
  EXPECT_FALSE(IsLibraryDocumentKind(37));
  // Every folder kind opens and closes within its run.
  for (int kind : folders) {
    // Holds from either state: 8 opens to 9, which closes to 8 again, and a kind that is open
    // already must still close to the same partner.
    EXPECT_EQ(ClosedFolderKind(OpenFolderKind(kind)), ClosedFolderKind(kind)) << kind;
    EXPECT_TRUE(IsOpenFolderKind(OpenFolderKind(kind))) << kind;
  }
  EXPECT_EQ(OpenFolderKind(8), 9);
  EXPECT_EQ(OpenFolderKind(10), 11);
  // Links have an open and a closed kind of their own: in the run from 59, 62 is the closed linked
  // folder and 63 the open one.
  EXPECT_EQ(ClosedFolderKind(63), 62);
  EXPECT_EQ(LibraryListFolderKind(14, false), 30) << "outside the runs the e-mail run's pictures";
  // An open folder as the starting point makes no difference to the entry: from 9 a linked folder
  // is listed with 10, the closed link of the same run.
  EXPECT_EQ(LibraryListFolderKind(9, true), 10);
}

TEST(LibraryRoots, EachModeShowsItsTypesAndReportsNeedPermission516) {
  struct TCase {
    int Mode;
    // Stands for the outcome of the permission check, which the caller makes; the function itself
    // is handed a plain bool.
    bool Reports;
    std::vector<int> Types;
  };
  // The order inside a row counts, because vectors are compared. The flag adds the four report
  // types in mode 0, but changes nothing for mode 1, which stays at type 0. Mode 6 without the
  // flag is empty, as its one type is a report type. Modes 5 and 10 give an empty list, not an
  // error.
  const TCase cases[] = {
      {0, false, {0, 5, 6, 4}},     {0, true, {0, 5, 6, 4, 11, 12, 13, 14}},
      {1, true, {0}},               {2, false, {4}},
      {3, false, {5}},              {4, false, {6}},
      {6, false, {}},               {6, true, {11}},
      {7, true, {13}},              {8, true, {12}},
      {9, true, {14}},              {5, true, {}},
      {10, true, {}},
  };
  for (const TCase& c : cases) EXPECT_EQ(LibraryRootTypes(c.Mode, c.Reports), c.Types) << c.Mode << " " << c.Reports;
}

TEST(LibraryRights, MasksSetsAndFullControl) {
  EXPECT_EQ(RightsToSet(0x7F | 0x80), (TLibraryRights{0, 1, 2, 3, 4, 5, 6})) << "only seven bits";
  // Each right is a bit number: Read is 1 and Delete is 3, so the mask is 2 + 8. The 9 lies
  // outside the seven bits and adds nothing.
  EXPECT_EQ(RightsFromSet({lrRead, lrDelete, 9}), 2 | 8);
  // 37 is 32 + 4 + 1, a mask with gaps, so a conversion that filled up the lower bits would show.
  EXPECT_EQ(RightsFromSet(RightsToSet(37)), 37);
  // The mask 6 is 2 + 4, Read and Modify without Visible or Delete. A set is granted only if all
  // its rights are there, and an empty set asks for nothing, so it holds for an existing element.
  const TXMLNode element = Element(Qn("librarydocument", "userpermissions=\"6\""));
  EXPECT_TRUE(HasRights(element, {lrRead, lrModify}));
  EXPECT_FALSE(HasRights(element, {lrRead, lrDelete}));
  EXPECT_TRUE(HasRights(element, {}));
  EXPECT_FALSE(HasRights(Element(Qn("librarydocument", "userpermissions=\"x\"")), {lrVisible})) << "not a number";
  EXPECT_FALSE(HasRights(TXMLNode(), {}));
  // In force from here to the end of the test, so the checks above depend on the masks alone. With
  // permission 511 even an element without a userpermissions attribute has the rights asked for.
  TPermissionFake fullControl({511});
  EXPECT_TRUE(HasRights(Element(Qn("librarydocument", "")), {lrDelete, lrChangePermissions}));
  EXPECT_FALSE(HasRights(TXMLNode(), {lrVisible})) << "no element stays false";
}

// The enabling table: the command's name, the context and whether it is on.
struct TActionCase {
  const char* Name;
  TLibraryActionContext Context;
  // Grants permission 511 while the row is checked, which overrides the two masks in the context.
  bool FullControl;
  const char* On;  // the commands enabled, by initial: see Letters
};

// The letters come out in the order of this table, whatever the context, so an expected string has
// to keep to F N R A E V T P D O C X S. Cut is X and Paste is S, because C and P belong to Copy
// and Permissions.
std::string Letters(const TLibraryActionStates& s) {
  std::string on;
  const std::pair<bool, char> flags[] = {{s.Refresh, 'F'},       {s.NewFolder, 'N'},    {s.Rename, 'R'},
                                         {s.NewAttachment, 'A'}, {s.EditDocument, 'E'}, {s.Revisions, 'V'},
                                         {s.ViewTemplates, 'T'}, {s.Permissions, 'P'},  {s.Delete, 'D'},
                                         {s.OpenEditor, 'O'},    {s.Copy, 'C'},         {s.Cut, 'X'},
                                         {s.Paste, 'S'}};
  for (const auto& [flag, letter] : flags)
    if (flag) on += letter;
  return on;
}

// Own is the rights mask of the selected element and Container that of the place it lies in, both
// as sums of bits. The defaults describe mode 0, outside a search, with an empty buffer.
TLibraryActionContext Ctx(int kind, int own, int container, int mode = 0, bool underSearch = false,
                          bool buffer = false, bool inRoot = false) {
  TLibraryActionContext c;
  c.HasItem = true;
  c.Kind = kind;
  c.Own = own;
  c.Container = container;
  c.Mode = mode;
  c.UnderSearch = underSearch;
  c.BufferFilled = buffer;
  c.InBufferRoot = inRoot;
  return c;
}

TEST(LibraryActions, EnablingFollowsKindRightsModeSearchAndBuffer) {
  // Read the rows in pairs that differ in one input. Container mask 59 is 63 without Modify (4),
  // which costs an attachment N and A but none of the commands on the element itself. For a
  // folder, own mask 5 gives no P, C or X, while 36, Modify plus Change Permissions (4 + 32),
  // gives all three. Being under a search takes P and D away. Paste needs a filled buffer from the
  // same root and Modify on the container.
  const TActionCase cases[] = {
      {"nothing selected", TLibraryActionContext{}, false, ""},
      {"nothing selected, full control", TLibraryActionContext{}, true, ""},
      {"attachments root, all rights", Ctx(7, 63, 63), false, "FNAP"},
      {"plain attachment, all rights", Ctx(12, 63, 63), false, "FNAEVTPDCX"},
      {"attachment, container without Modify", Ctx(12, 63, 59), false, "FEVTPDCX"},
      {"attachment, only Visible", Ctx(12, 1, 63), false, "FNA"},
      {"attachment, Set Current Revision only", Ctx(12, 16, 0), false, "FE"},
      {"attachment, Read only, in a picker mode", Ctx(12, 2, 0, 1), false, "F"},
      {"linked attachment: no View Templates", Ctx(13, 63, 63), false, "FNAEVPDCX"},
      {"folder, Modify without Change Permissions", Ctx(9, 5, 5), false, "FNRA"},
      {"folder, Modify and Change Permissions", Ctx(9, 36, 36), false, "FNRAPCX"},
      {"found by a search", Ctx(12, 63, 63, 0, true), false, "FNAEVTCX"},
      {"search root (no rights of its own)", Ctx(14, 0, 0), false, ""},
      {"other library's document", Ctx(37, 63, 63), false, "F"},
      {"other library's root", Ctx(36, 63, 63), false, "F"},
      {"report template in mode 0", Ctx(67, 63, 63), false, "FNEVPDCX"},
      {"report template in mode 6", Ctx(67, 63, 63, 6), false, "FNAEVPDOCX"},
      {"report root in mode 0: no New Attachment", Ctx(38, 63, 63), false, "FNP"},
      {"survey template root", Ctx(22, 63, 63), false, "FNP"},
      {"document template in mode 2", Ctx(20, 63, 63, 2), false, "FNPDCX"},
      {"paste: buffer from this root", Ctx(8, 63, 63, 0, false, true, true), false, "FNRAPDCXS"},
      {"paste: buffer from another root", Ctx(8, 63, 63, 0, false, true, false), false, "FNRAPDCX"},
      {"paste: no Modify on the container", Ctx(8, 59, 59, 0, false, true, true), false, "FPDC"},
      {"full control beats an empty mask", Ctx(12, 0, 0), true, "FNAEVTPDCX"},
  };
  for (const TActionCase& c : cases) {
    // Built anew for each row and cleared at its end. The empty set matters as well: it installs a
    // hook that denies every permission, so the result follows from the masks.
    TPermissionFake permissions(c.FullControl ? std::set<int>{511} : std::set<int>{});
    EXPECT_EQ(Letters(LibraryActionStates(c.Context)), c.On) << c.Name;
  }
}

TEST(LibraryRequests, NewDocumentsAndFoldersTakeTheContainersIds) {
  const TXMLNode folder = Element(Qn("librarydocumentfolder",
                                     "librarydocumentfolderid=\"101\" librarydocumentrootid=\"1\" name=\"F\""));
  // The folder has no type id of its own. The 0 expected below comes from kind 9, which lies in
  // the run of type 0; in the same way 15 gives type 4 and 60 gives type 14.
  const TXMLNode document = NewDocumentXML(folder, 9, "42");
  EXPECT_EQ(document.GetAttribute("librarydocumentfolderid"), "101");
  EXPECT_EQ(document.GetAttribute("librarydocumentrootid"), "1");
  EXPECT_EQ(document.GetAttribute("owneruserid"), "42");
  EXPECT_EQ(document.GetAttribute("librarydocumenttypeid"), "0");
  const TXMLNode root = Element(Qn("librarydocuments", "librarydocumentrootid=\"3\" librarydocumenttypeid=\"4\""));
  const TXMLNode inRoot = NewDocumentXML(root, 15, "42");
  EXPECT_FALSE(inRoot.HasAttribute("librarydocumentfolderid"));
  EXPECT_EQ(inRoot.GetAttribute("librarydocumenttypeid"), "4");
  EXPECT_EQ(NewDocumentXML(Element(Qn("librarydocuments", "")), 60, "1").GetAttribute("librarydocumenttypeid"), "14");
  // A null container gives a null node back and no half-filled request.
  EXPECT_FALSE(NewDocumentXML(TXMLNode(), 7, "42"));

  const TXMLNode newFolder = NewFolderXML(folder, 9, "42", "A \"new\" <folder> & co");
  EXPECT_EQ(newFolder.GetAttribute("parentfolderid"), "101");
  // Writing the element out and parsing it again shows that quotes, angle brackets and the
  // ampersand survive the way through the XML text.
  EXPECT_EQ(LoadXML(newFolder.Xml()).GetAttribute("name"), "A \"new\" <folder> & co") << "escaped through the DOM";
  // A root has no folder id to pass on, so the attribute is left out and not written as empty.
  EXPECT_FALSE(NewFolderXML(root, 15, "42", "x").HasAttribute("parentfolderid"));

  const TXMLNode withChildren = Element(
      "<qn:librarydocumentfolder xmlns:qn=\"quarnel-node-2.2\" librarydocumentfolderid=\"7\"><qn:librarydocument/>"
      "</qn:librarydocumentfolder>");
  // The request is a separate node without the children. Marking the original itself would change
  // the tree that is still on display.
  const TXMLNode deletion = DeleteRequestXML(withChildren);
  EXPECT_EQ(deletion.GetAttribute("isdeleted"), "1");
  EXPECT_FALSE(deletion.HasChildNodes());
  EXPECT_TRUE(withChildren.HasChildNodes()) << "the original keeps its children";
}

struct TPasteCase {
  const char* Name;
  bool WasCut;
  const char* Item;
  const char* Container;
  const char* Expected;  // the request's item as XML
};

// A move keeps the element's id and replaces its folder id. A link drops the id, names the
// original in linkdocumentid or linkdocumentfolderid, sets hascustompermissions to 0 and loses the
// two permission masks. Pasting link 1004 points at 1001, so links don't form chains. At a root
// the folder attribute goes away, and for folders it is parentfolderid that changes.
TEST(LibraryRequests, PasteMovesOrLinksIntoTheContainer) {
  const std::string doc =
      "<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" librarydocumentid=\"1001\" librarydocumentfolderid=\"102\" "
      "name=\"Pipe\" hascustompermissions=\"1\" subdomainadminpermissions=\"x\" eventadminpermissions=\"y\">"
      "<qn:librarydocumentrevisions/></qn:librarydocument>";
  const std::string link =
      "<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" librarydocumentid=\"1004\" linkdocumentid=\"1001\" "
      "librarydocumentfolderid=\"103\" name=\"Pipe\"/>";
  const std::string folder =
      "<qn:librarydocumentfolder xmlns:qn=\"quarnel-node-2.2\" librarydocumentfolderid=\"102\" parentfolderid=\"101\" "
      "name=\"Steel\"/>";
  const std::string target = Qn("librarydocumentfolder", "librarydocumentfolderid=\"103\" librarydocumentrootid=\"1\"");
  const std::string root = Qn("librarydocuments", "librarydocumentrootid=\"1\"");
  const TPasteCase cases[] = {
      {"move a document", true, doc.c_str(), target.c_str(),
       "<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" librarydocumentid=\"1001\" librarydocumentfolderid=\"103\" "
       "name=\"Pipe\" hascustompermissions=\"1\" subdomainadminpermissions=\"x\" eventadminpermissions=\"y\"/>"},
      {"link a document", false, doc.c_str(), target.c_str(),
       "<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" librarydocumentfolderid=\"103\" name=\"Pipe\" "
       "hascustompermissions=\"0\" linkdocumentid=\"1001\"/>"},
      {"link of a link points at the original", false, link.c_str(), target.c_str(),
       "<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" linkdocumentid=\"1001\" librarydocumentfolderid=\"103\" "
       "name=\"Pipe\" hascustompermissions=\"0\"/>"},
      {"move a document to the root", true, doc.c_str(), root.c_str(),
       "<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" librarydocumentid=\"1001\" name=\"Pipe\" "
       "hascustompermissions=\"1\" subdomainadminpermissions=\"x\" eventadminpermissions=\"y\"/>"},
      {"link a folder at the root", false, folder.c_str(), root.c_str(),
       "<qn:librarydocumentfolder xmlns:qn=\"quarnel-node-2.2\" name=\"Steel\" linkdocumentfolderid=\"102\" "
       "hascustompermissions=\"0\"/>"},
      {"move a folder", true, folder.c_str(), target.c_str(),
       "<qn:librarydocumentfolder xmlns:qn=\"quarnel-node-2.2\" librarydocumentfolderid=\"102\" parentfolderid=\"103\" "
       "name=\"Steel\"/>"},
  };
  for (const TPasteCase& c : cases) {
    const std::string buffer = LibraryBufferText({Element(c.Item), Element("<other/>")}, c.WasCut);
    // Starts as the opposite of the expected value, so the check fails if the call leaves the
    // variable alone.
    bool moves = !c.WasCut;
    const TXMLNode request = LibraryPasteRequest(buffer, Element(c.Container), moves);
    EXPECT_EQ(moves, c.WasCut) << c.Name;
    EXPECT_EQ(request.NodeName(), "qn:updatelibrarydocuments") << c.Name;
    // ASSERT, because FirstChild is read next and would be null for an empty request. A failure
    // ends the test, rows not yet run included.
    ASSERT_EQ(request.ChildNodes().Length(), 1) << c.Name << ": other elements are skipped";
    // Compare as parsed elements: the attribute order is the DOM's.
    const TXMLNode got = request.FirstChild();
    const TXMLNode want = Element(c.Expected);
    // Sets of name=value texts make a missing or surplus attribute show up as well as a wrong
    // value.
    std::set<std::string> gotAttributes, wantAttributes;
    for (const TXMLNode& a : got.Attributes()) gotAttributes.insert(a.NodeName() + "=" + a.NodeValue());
    for (const TXMLNode& a : want.Attributes()) wantAttributes.insert(a.NodeName() + "=" + a.NodeValue());
    EXPECT_EQ(gotAttributes, wantAttributes) << c.Name;
    EXPECT_FALSE(got.HasChildNodes()) << c.Name;
  }
}

TEST(LibraryRequests, TheBufferBecomesLinksOnlyWhenAsked) {
  const std::string cut = LibraryBufferText({Element(Qn("librarydocument", "librarydocumentid=\"5\""))}, true);
  EXPECT_EQ(LoadXML(cut).GetAttribute("wascut"), "1");
  // After a move the elements are already in their new place, so the buffer turns into one that
  // was copied: pasting it again makes links.
  const std::string after = LibraryBufferAfterMove(cut);
  EXPECT_EQ(LoadXML(after).GetAttribute("wascut"), "0");
  bool moves = true;
  LibraryPasteRequest(after, Element(Qn("librarydocuments", "")), moves);
  EXPECT_FALSE(moves);
  // The text breaks off inside a tag; unreadable buffer text raises an exception.
  EXPECT_THROW(LibraryPasteRequest("<copy", Element(Qn("librarydocuments", "")), moves), std::exception);
}

TEST(LibraryRequests, SearchLeavesOutEmptyTextsAndRevisionFileNamesAreSafe) {
  TLibrarySearchCriteria criteria;
  criteria.Name = "Pipe <&>";
  criteria.LastName = "Tester";
  criteria.RevisedBefore = "2026-03-31T22:00:00";
  // Searching documents but not contracts is the default of the criteria, as neither was set
  // above.
  const TXMLNode request = LibrarySearchRequest(criteria);
  EXPECT_EQ(request.GetAttribute("name"), "Pipe <&>");
  EXPECT_EQ(request.GetAttribute("searchdocuments"), "1");
  EXPECT_EQ(request.GetAttribute("searchcontracts"), "0");
  EXPECT_FALSE(request.HasAttribute("firstname"));
  EXPECT_FALSE(request.HasAttribute("revisedafter"));
  EXPECT_EQ(request.GetAttribute("revisedbefore"), "2026-03-31T22:00:00");

  // Only the part after the last slash or backslash is kept, so a stored name can't choose the
  // directory to save in. A name of just two dots would still mean a directory and becomes an
  // underscore.
  EXPECT_EQ(RevisionSaveFileName(Element(Qn("librarydocumentrevision", "filename=\"../../etc/passwd\""))), "passwd");
  EXPECT_EQ(RevisionSaveFileName(Element(Qn("librarydocumentrevision", "filename=\"C:\\docs\\drawing.pdf\""))),
            "drawing.pdf");
  EXPECT_EQ(RevisionSaveFileName(Element(Qn("librarydocumentrevision", "filename=\"..\""))), "_");
}

TEST(LibraryListOrder, FoldersFirstThenKeysAndDescendingReversesAll) {
  // The last argument is true for ascending. Folder "z" comes before document "a", because the
  // folder test is made before the names are compared.
  EXPECT_LT(CompareLibraryListEntries(true, "z", false, "a", true), 0);
  EXPECT_GT(CompareLibraryListEntries(true, "z", false, "a", false), 0) << "documents before folders";
  EXPECT_EQ(CompareLibraryListEntries(false, "Pipe", false, "pipe", true), 0);
  // Compared without regard to case: by byte values "Beta" would come first, as B is 66 and a is
  // 97.
  EXPECT_LT(CompareLibraryListEntries(false, "alpha", false, "Beta", true), 0);
  EXPECT_GT(CompareLibraryListEntries(false, "alpha", false, "Beta", false), 0);
}

}  // namespace
