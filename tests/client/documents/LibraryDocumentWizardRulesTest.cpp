// The wizard's rules on the item XML: revision commands and their enabling, locks, deleting and
// the current revision; the permission source walk, the grid's rows and masks, reset, custom
// copy and adding users.

#include <gtest/gtest.h>

#include <set>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/documents/UnitLibraryDocumentRules.h"
#include "client/documents/UnitLibraryDocumentWizardRules.h"
#include "client/core/UnitQVDateTime.h"
#include "client/shell/UnitProcessXMLDisplay.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Loads an item as XML into TLibraryDocumentWizardModel, calls its commands and reads the effect
// from the same item's attributes. WizardRules supplies the user 42, who also owns the sample
// documents, and replaces the full control check; WizardPermissions adds a small library tree
// whose folders serve as parents to inherit from. Nodes returned by the model belong to its live
// item, so tests edit them directly to prepare a state, and each table row starts with a fresh
// Load. The last test stands alone and compares the list's time text with that of the pages.
constexpr const char* Tester = "<qn:user xmlns:qn=\"quarnel-node-2.2\" userid=\"42\" firstname=\"Tess\" lastname=\"Tester\"/>";

// A document with a stored current revision 2 (locked by lockedBy when given) and a stored 1.
std::string Document(int rights, const std::string& lockedBy = {}, const std::string& type = "0") {
  // Without a lock the attribute is left out altogether, since its presence is what the tests read
  // as a lock. With "43", only revision 5002 gets lockedbyuserid="43".
  const std::string lock = lockedBy.empty() ? std::string() : " lockedbyuserid=\"" + lockedBy + "\"";
  return "<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" librarydocumentid=\"1001\" name=\"Pipe\" "
         "librarydocumenttypeid=\"" + type + "\" owneruserid=\"42\" ownerfirstname=\"Tess\" ownerlastname=\"Tester\" "
         "userpermissions=\"" + std::to_string(rights) + "\"><qn:librarydocumentrevisions>"
         "<qn:librarydocumentrevision librarydocumentrevisionid=\"5001\" revision=\"1\" filename=\"a.pdf\" "
         "iscurrent=\"0\" isdeleted=\"0\"/>"
         "<qn:librarydocumentrevision librarydocumentrevisionid=\"5002\" revision=\"2\" filename=\"b.pdf\" "
         "iscurrent=\"1\" isdeleted=\"0\" firstname=\"Bea\" lastname=\"Bidder\"" + lock + "/>"
         "</qn:librarydocumentrevisions></qn:librarydocument>";
}

// The tests share the user, the model and the hook through this fixture; GoogleTest builds a new
// one for each test, so no item is carried over.
class WizardRules : public ::testing::Test {
protected:
  void SetUp() override {
    User = LoadXML(Tester);
    // Answers by the user element it is given, not for the user at the screen. Tester has no
    // fullcontrol attribute, so his rights come from the masks, while a picked user can be made an
    // administrator by adding fullcontrol="1".
    SetLibraryUserPermissionTest([](const TXMLNode& user, int permission) {
      return permission == PermissionLibraryFullControl && user.GetAttribute("fullcontrol") == "1";
    });
  }
  // The hook outlives the fixture unless it is cleared, and would then answer for other tests in
  // the same program.
  void TearDown() override { SetLibraryUserPermissionTest({}); }

  // Replaces the whole item. Nodes fetched earlier belong to the previous one, so look them up
  // again after a Load. Without a parent there is nothing to inherit permissions from.
  TLibraryDocumentWizardModel& Load(const std::string& xml, const TXMLNode& parent = {}) {
    Model.Load(xml, false, User, parent);
    return Model;
  }
  // Searches all revisions, those marked as deleted included, so a test can look at one after
  // deleting it. An empty or unknown id gives a null node, which the tables use for "nothing
  // selected".
  TXMLNode Revision(const std::string& id) const {
    for (const TXMLNode& revision : Model.Revisions())
      if (revision.GetAttribute("librarydocumentrevisionid") == id) return revision;
    return {};
  }

  TXMLNode User;
  TLibraryDocumentWizardModel Model;
};

struct TEnablingCase {
  const char* Name;
  int Rights;
  const char* LockedBy;
  // Whether the user may take over locks held by others.
  bool TakeOver;
  const char* Selected;  // revision id, or empty
  // add, open, current, lock, delete, properties
  bool Expected[6];
};

TEST_F(WizardRules, RevisionCommandsFollowRightsForeignLocksAndTakeOver) {
  // Rights are sums of bits. 3 is Visible and Read, enough to open a file. 7 adds Modify and with
  // it adding, locking and the properties, but neither delete (8) nor set current (16). 64 opens
  // the properties without Modify. The lock sits on 5002, yet it blocks changes with 5001 selected
  // too; the right to take over gives back the lock command alone, and only on the locked
  // revision.
  const TEnablingCase cases[] = {
      {"all rights, nothing selected", 63, "", false, "", {true, false, false, false, false, true}},
      {"all rights, the old revision", 63, "", false, "5001", {true, true, true, true, true, true}},
      {"all rights, the current one", 63, "", false, "5002", {true, true, false, true, true, true}},
      {"read only", 3, "", false, "5001", {false, true, false, false, false, false}},
      {"modify without delete", 7, "", false, "5001", {true, true, false, true, false, true}},
      {"properties right alone", 64 | 2, "", false, "5001", {false, true, false, false, false, true}},
      {"own lock", 63, "42", false, "5002", {true, true, false, true, true, true}},
      {"foreign lock", 63, "43", false, "5002", {false, true, false, false, false, false}},
      {"foreign lock, may take over the locked one", 63, "43", true, "5002", {false, true, false, true, false, false}},
      {"foreign lock, take over, unlocked selected", 63, "43", true, "5001", {false, true, false, false, false, false}},
  };
  for (const TEnablingCase& c : cases) {
    Load(Document(c.Rights, c.LockedBy));
    const TRevisionActionStates s = Model.RevisionActions(Revision(c.Selected), c.TakeOver);
    // The order has to match the comment at Expected, as the loop compares by position.
    const bool actual[6] = {s.AddRevision, s.OpenFile, s.CurrentRevision, s.LockUnlock, s.DeleteRevision,
                            s.DocumentProperties};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(actual[i], c.Expected[i]) << c.Name << " #" << i;
  }
}

TEST_F(WizardRules, ANewItemGetsAllRightsTheUserAsOwnerRevisionOneAsCurrentAndItsName) {
  // An empty text means a new item, and the rights are then the six lower bits, 63, without any
  // mask being read.
  Model.Load("", false, User, {});
  EXPECT_TRUE(Model.IsNew());
  EXPECT_EQ(Model.Rights(), 63);
  EXPECT_EQ(Model.Item().GetAttribute("owneruserid"), "42");
  EXPECT_EQ(Model.Item().GetAttribute("ownerlastname"), "Tester");
  EXPECT_EQ(Model.Item().GetAttribute("librarydocumentid").size(), 36u) << "a GUID without braces";
  EXPECT_FALSE(Model.HasUndeletedRevision());

  // Plays the part of the dialog: the model proposes a revision with the next number, the file
  // name is filled in, and the result goes back to AppendRevision as text.
  const TXMLNode dialogResult = LoadXML(Model.NewRevisionXml());
  EXPECT_EQ(dialogResult.GetAttribute("revision"), "1");
  dialogResult.SetAttribute("filename", "/home/tess/offers/offer.pdf");
  const TXMLNode revision = Model.AppendRevision(dialogResult.Xml());
  EXPECT_EQ(revision.GetAttribute("iscurrent"), "1");
  EXPECT_EQ(revision.GetAttribute("revisedbyuserid"), "42");
  EXPECT_EQ(revision.GetAttribute("firstname"), "Tess");
  // 19 characters is a date and time down to the second, such as 2026-05-02T09:00:00.
  EXPECT_EQ(revision.GetAttribute("revisiondatetime").size(), 19u);
  // The item had no name, so it takes that of the first file, without the directories.
  EXPECT_EQ(Model.Item().GetAttribute("name"), "offer.pdf");
  EXPECT_EQ(LoadXML(Model.NewRevisionXml()).GetAttribute("revision"), "2");
}

TEST_F(WizardRules, AddingARevisionReleasesOtherUsersLocksButNotTheOwn) {
  Load(Document(63, "43"));
  // Now 5001 is locked by the user himself and 5002 by user 43, so both cases are tested in one
  // call.
  Revision("5001").SetAttribute("lockedbyuserid", "42");
  EXPECT_EQ(Model.RevisionLockedByOther(), Revision("5002"));
  const TXMLNode added = Model.AppendRevision(Model.NewRevisionXml());
  EXPECT_EQ(added.GetAttribute("revision"), "3");
  EXPECT_NE(added.GetAttribute("iscurrent"), "1") << "only the first revision becomes current by itself";
  EXPECT_FALSE(Revision("5002").HasAttribute("lockedbyuserid"));
  // Releasing a lock is a change to that revision too, so it is marked like any other edit.
  EXPECT_EQ(Revision("5002").GetAttribute("modified"), "true");
  EXPECT_EQ(Revision("5001").GetAttribute("lockedbyuserid"), "42");
  EXPECT_FALSE(Model.RevisionLockedByOther());
}

struct TDeleteRefusal {
  const char* Name;
  int Rights;
  const char* LockedBy;
  bool TakeOver;
  const char* Selected;
  bool Refused;
};

// Mask 15 has Delete (8) but lacks Set Current Revision (16). Deleting the current revision makes
// another one current, so it needs that right as well; the old revision 5001 can go without it.
// The check reports a refusal by throwing EQuarnelError.
TEST_F(WizardRules, DeletingIsRefusedForForeignLocksAndTheCurrentRevisionWithoutTheRight) {
  const TDeleteRefusal cases[] = {
      {"current with the right", 63, "", false, "5002", false},
      {"current without Set Current Revision", 15, "", false, "5002", true},
      {"old one without Set Current Revision", 15, "", false, "5001", false},
      {"locked by another user", 63, "43", false, "5002", true},
      {"locked by another user, may take over", 63, "43", true, "5002", false},
  };
  for (const TDeleteRefusal& c : cases) {
    Load(Document(c.Rights, c.LockedBy));
    if (c.Refused)
      EXPECT_THROW(Model.CheckDeletable(Revision(c.Selected), c.TakeOver), EQuarnelError) << c.Name;
    else
      EXPECT_NO_THROW(Model.CheckDeletable(Revision(c.Selected), c.TakeOver)) << c.Name;
  }
}

TEST_F(WizardRules, DeletingTheCurrentMakesTheHighestRemainingCurrentAndAnUnsentOneLeavesNoTrace) {
  Load(Document(63, "42"));
  const TXMLNode fresh = Model.AppendRevision(Model.NewRevisionXml());  // revision 3, not stored
  // The return value is the revision to select next, the first one left in the list. With 5002
  // gone that is the fresh revision 3, which also becomes current.
  EXPECT_EQ(Model.DeleteRevision(Revision("5002")), fresh) << "the first listed: the highest number";
  // A stored revision stays in the XML with a mark, because the deletion still has to be sent. Its
  // lock goes with it.
  EXPECT_EQ(Revision("5002").GetAttribute("isdeleted"), "1");
  EXPECT_FALSE(Revision("5002").HasAttribute("lockedbyuserid"));
  EXPECT_EQ(fresh.GetAttribute("iscurrent"), "1");

  // The fresh revision was never stored, so there is nothing to report and its node is taken out.
  // That leaves 5001 as the one to select.
  EXPECT_EQ(Model.DeleteRevision(fresh), Revision("5001"));
  EXPECT_EQ(Model.Revisions().size(), 2u) << "the unsent revision is gone from the XML";
  EXPECT_EQ(Revision("5001").GetAttribute("iscurrent"), "1");
  // Revisions still counts the deleted 5002, two in all, while the list shows just 5001.
  EXPECT_EQ(Model.ListedRevisions().size(), 1u);
  Model.DeleteRevision(Revision("5001"));
  EXPECT_FALSE(Model.HasUndeletedRevision());
}

TEST_F(WizardRules, LockingTogglesTheSelectedAndReleasesEveryOtherLock) {
  Load(Document(63, "43"));
  // Nobody holds a lock on 5001, so toggling locks it for user 42; the second call below finds
  // that lock and releases it.
  Model.ToggleLocks({Revision("5001")});
  EXPECT_EQ(Revision("5001").GetAttribute("lockedbyuserid"), "42");
  EXPECT_FALSE(Revision("5002").HasAttribute("lockedbyuserid")) << "another user's lock taken away";
  EXPECT_EQ(Revision("5002").GetAttribute("modified"), "true");
  Model.ToggleLocks({Revision("5001")});
  EXPECT_FALSE(Revision("5001").HasAttribute("lockedbyuserid"));
  EXPECT_STREQ(TLibraryDocumentWizardModel::LockCaptionLiteral(Revision("5001")), "_CCaptionLockRevision|Lock Revision");
  // With no revision at hand the lock state is unknown, so the caption names both actions.
  EXPECT_STREQ(TLibraryDocumentWizardModel::LockCaptionLiteral({}), "_CCaptionLockUnlockRevision|Lock / Unlock");
}

TEST_F(WizardRules, SetAsCurrentMovesTheMarkAndAReportTemplateTakesItsFileTypeFromTheName) {
  Load(Document(63));
  Model.SetCurrent({Revision("5001")});
  EXPECT_EQ(Revision("5001").GetAttribute("iscurrent"), "1");
  // The old mark is set to 0 and the revision flagged as modified, so that just one revision is
  // current.
  EXPECT_EQ(Revision("5002").GetAttribute("iscurrent"), "0");
  EXPECT_EQ(Revision("5002").GetAttribute("modified"), "true");

  // The ending is compared as a whole and without regard to case: .FR3 gives 1 and .xls gives 0,
  // but .xlsx matches neither and yields no type.
  for (auto [name, expected] : {std::pair{"Sales.xls", "0"}, {"Sales.FR3", "1"}, {"Sales.xlsx", ""}}) {
    Load(Document(63));
    Model.Item().SetAttribute("name", name);
    const TXMLNode xml = LoadXML(Model.GetLibraryDocumentXML(true, true));
    EXPECT_EQ(xml.GetAttribute("librarydocumentfiletypesetid"), expected) << name;
    EXPECT_EQ(xml.GetAttribute("hascustompermissions"), "1");
  }
  EXPECT_FALSE(LoadXML(Model.GetLibraryDocumentXML(false, false)).HasAttribute("librarydocumentfiletypesetid"));
}

TEST_F(WizardRules, TheTemplatesRequestNamesOnlyStoredRevisions) {
  Load(Document(63));
  const TXMLNode fresh = Model.AppendRevision(Model.NewRevisionXml());
  const TXMLNode request = LoadXML(TLibraryDocumentWizardModel::TemplatesRequestXml(Model.Revisions()));
  EXPECT_EQ(request.GetAttribute("viewtemplateswithrevisions"), "true");
  std::vector<std::string> ids;
  for (TXMLNode child = request.FirstChild(); child; child = child.NextSibling())
    ids.push_back(child.GetAttribute("librarydocumentrevisionid"));
  // The ids come in document order, oldest first, unlike the list, which starts with the highest
  // number. The fresh revision is left out because its id isn't known to the service yet.
  EXPECT_EQ(ids, (std::vector<std::string>{"5001", "5002"}));
}

// ---- Permissions ---------------------------------------------------------------------------------

// A root with masks and two users (one twice), a folder without and one with custom permissions.
constexpr const char* Library =
    "<qn:librarydocuments xmlns:qn=\"quarnel-node-2.2\" librarydocumentrootid=\"1\" subdomainadminpermissions=\"61\" "
    "eventadminpermissions=\"7\" userpermissions=\"63\"><qn:attendees>"
    "<qn:attendee userid=\"44\" firstname=\"Carl\" lastname=\"Clerk\" permissions=\"3\"/>"
    "<qn:attendee userid=\"43\" firstname=\"Bea\" lastname=\"Bidder\" permissions=\"7\"/>"
    "<qn:attendee userid=\"43\" firstname=\"Bea\" lastname=\"Bidder\" permissions=\"7\"/>"
    "<qn:attendee userid=\"45\" firstname=\"Old\" lastname=\"Gone\" permissions=\"1\" deleted=\"true\"/>"
    "</qn:attendees>"
    "<qn:librarydocumentfolder librarydocumentfolderid=\"101\" hascustompermissions=\"0\">"
    "<qn:librarydocumentfolder librarydocumentfolderid=\"102\" hascustompermissions=\"1\" "
    "subdomainadminpermissions=\"63\" eventadminpermissions=\"1\"><qn:attendees>"
    "<qn:attendee userid=\"46\" firstname=\"Dora\" lastname=\"Deputy\" permissions=\"15\"/></qn:attendees>"
    "</qn:librarydocumentfolder></qn:librarydocumentfolder></qn:librarydocuments>";

class WizardPermissions : public WizardRules {
protected:
  void SetUp() override {
    // The base goes first: it sets User, which Load passes to the model, and the full control
    // hook, which decides about picked users.
    WizardRules::SetUp();
    Tree = LoadXML(Library);
  }
  TXMLNode Folder(const std::string& id) const {
    // Matching by local-name finds folders at any depth without a registered prefix.
    for (const TXMLNode& folder : Tree.SelectNodes("//*[local-name() = 'librarydocumentfolder']"))
      if (folder.GetAttribute("librarydocumentfolderid") == id) return folder;
    return {};
  }
  // The item carries no masks or users of its own, so what a test sees was inherited, copied or
  // added.
  std::string Item(int rights, const std::string& custom = "0") const {
    return "<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" librarydocumentid=\"1001\" owneruserid=\"42\" "
           "ownerfirstname=\"Tess\" ownerlastname=\"Tester\" hascustompermissions=\"" + custom +
           "\" userpermissions=\"" + std::to_string(rights) + "\"/>";
  }
  static std::vector<std::string> Captions(const std::vector<TPermissionRow>& rows) {
    std::vector<std::string> captions;
    for (const TPermissionRow& row : rows) captions.push_back(row.Caption);
    return captions;
  }

  TXMLNode Tree;
};

// Folder 101 has no custom permissions, so the walk goes on to the root and finds 61 and 7; 102
// has its own and ends the walk at once with 63 and 1. Neither source is merged with the other:
// Dora stands alone in the second case.
TEST_F(WizardPermissions, InheritedRowsComeFromTheNearestCustomAncestorOrTheRootAndAreReadOnly) {
  struct TCase {
    const char* Parent;
    int FullControl;
    int Sponsor;
    std::vector<std::string> Users;
  };
  const TCase cases[] = {
      {"101", 61, 7, {"Bidder, Bea", "Clerk, Carl"}},
      {"102", 63, 1, {"Deputy, Dora"}},
  };
  for (const TCase& c : cases) {
    Load(Item(63), Folder(c.Parent));
    const std::vector<TPermissionRow> rows = Model.PermissionRows(false);
    // Three fixed rows come first, full control, sponsors and owner, then the users. ASSERT
    // protects the indexing below from a list that is too short.
    ASSERT_EQ(rows.size(), 3 + c.Users.size()) << c.Parent;
    EXPECT_EQ(rows[0].Caption, "Full Control of Document Library");
    EXPECT_EQ(rows[0].Mask, c.FullControl);
    EXPECT_EQ(rows[1].Mask, c.Sponsor);
    EXPECT_EQ(rows[2].Caption, "Tester, Tess (Owner)");
    EXPECT_EQ(rows[2].Mask, 63);
    const std::vector<std::string> captions = Captions(rows);
    // In the XML Carl stands before Bea, Bea appears twice and Gone is marked as deleted, which
    // leaves two rows in the order of their captions.
    EXPECT_EQ(std::vector<std::string>(captions.begin() + 3, captions.end()), c.Users)
        << "sorted, duplicates and deleted users dropped";
    for (const TPermissionRow& row : rows) EXPECT_TRUE(row.ReadOnly) << row.Caption;
    EXPECT_FALSE(Model.ClickPermissionCell(false, 1, 2)) << "inherited rows are not edited";
  }
  // Without any source: the defaults.
  Load(Item(63), TXMLNode());
  const std::vector<TPermissionRow> rows = Model.PermissionRows(false);
  EXPECT_EQ(rows.size(), 3u);
  // The defaults are 63, all six rights, and 23, which is 1 + 2 + 4 + 16: no Delete and no Change
  // Permissions.
  EXPECT_EQ(rows[0].Mask, 63);
  EXPECT_EQ(rows[1].Mask, 23);
}

TEST_F(WizardPermissions, CustomCopyThenClicksWriteMasksAndTheFixedRowsStayAlone) {
  Load(Item(63), Folder("101"));
  // Folder 101 inherits from the root, so it is the root's masks and users that end up in the
  // item.
  Model.CopyInheritedToCustom();
  const std::vector<TPermissionRow> rows = Model.PermissionRows(true);
  EXPECT_EQ(Captions(rows), (std::vector<std::string>{"Full Control of Document Library", "Default Sponsor Permissions",
                                                      "Tester, Tess (Owner)", "Bidder, Bea", "Clerk, Carl"}));
  EXPECT_EQ(Model.Item().GetAttribute("subdomainadminpermissions"), "61");
  EXPECT_TRUE(rows[0].ReadOnly);
  EXPECT_TRUE(rows[2].ReadOnly);
  EXPECT_FALSE(rows[1].ReadOnly);
  EXPECT_FALSE(rows[3].ReadOnly);

  // The arguments are the custom flag, the column and the row, with both counts starting at 1: row
  // 1 is rows[0] and row 3 the owner.
  EXPECT_FALSE(Model.ClickPermissionCell(true, 1, 1)) << "full control";
  EXPECT_FALSE(Model.ClickPermissionCell(true, 1, 3)) << "owner";
  EXPECT_EQ(Model.Item().GetAttribute("subdomainadminpermissions"), "61");
  // Column 5 is bit 4, so a click on the sponsors' row turns 7 into 7 + 16 = 23.
  EXPECT_TRUE(Model.ClickPermissionCell(true, 5, 2));  // sponsors get Set Current Revision
  EXPECT_EQ(Model.Item().GetAttribute("eventadminpermissions"), "23");
  // A click toggles: column 2 is bit 1, which Bea has, so 7 becomes 7 - 2 = 5. Row 4 is rows[3],
  // the first row after the fixed ones.
  EXPECT_TRUE(Model.ClickPermissionCell(true, 2, 4));  // Bea loses Read
  TXMLNode bea;
  // The users lie one level down inside a wrapper element, hence the two steps of the path. The
  // first match is kept.
  for (const TXMLNode& attendee : Model.Item().SelectNodes("*/*"))
    if (!bea && attendee.GetAttribute("userid") == "43") bea = attendee;
  ASSERT_TRUE(bea);
  EXPECT_EQ(bea.GetAttribute("permissions"), "5");
  EXPECT_EQ(bea.GetAttribute("modified"), "true");
  EXPECT_EQ(bea.GetAttribute("attendeetypeid"), "1");

  // Without Change Permissions nothing is editable, even custom.
  Load(Item(31, "1"), Folder("101"));
  for (const TPermissionRow& row : Model.PermissionRows(true)) EXPECT_TRUE(row.ReadOnly) << row.Caption;
}

TEST_F(WizardPermissions, ResettingMarksUsersDeletedAndRemovesMasksButARootTakesTheDefaults) {
  Load(Item(63), Folder("101"));
  Model.CopyInheritedToCustom();
  Model.ResetToInherited();
  // With the masks gone the item inherits again. The users stay in the XML, marked as deleted, so
  // that their removal can be passed on.
  EXPECT_FALSE(Model.Item().HasAttribute("subdomainadminpermissions"));
  EXPECT_FALSE(Model.Item().HasAttribute("eventadminpermissions"));
  for (const TXMLNode& attendee : Model.Item().SelectNodes("*/*"))
    EXPECT_EQ(attendee.GetAttribute("deleted"), "true");

  // A root has nothing above it to inherit from. Its own 61 and 7 are therefore replaced by the
  // defaults instead of being removed.
  Model.Load(Tree.Xml(), false, User, TXMLNode());
  EXPECT_EQ(Model.Kind(), TLibraryDocumentWizardModel::KindRoot);
  // The owner's row is hidden and not dropped, so the positions of the rows below it are the same
  // for each kind of item.
  EXPECT_TRUE(Model.PermissionRows(true)[2].Hidden) << "a root has no owner row";
  Model.ResetToInherited();
  EXPECT_EQ(Model.Item().GetAttribute("subdomainadminpermissions"), "63");
  EXPECT_EQ(Model.Item().GetAttribute("eventadminpermissions"), "23");
}

TEST_F(WizardPermissions, AddingUsersSkipsTheOwnerAndPresentOnesAndRefusesFullControl) {
  Load(Item(63, "1"), Folder("101"));
  const std::string picked =
      "<qn:users xmlns:qn=\"quarnel-node-2.2\">"
      "<qn:user userid=\"42\" firstname=\"Tess\" lastname=\"Tester\"/>"
      "<qn:user userid=\"47\" firstname=\"Eve\" lastname=\"Expert\"/>"
      "<qn:user userid=\"47\" firstname=\"Eve\" lastname=\"Expert\"/>"
      "<qn:user userid=\"48\" firstname=\"Al\" lastname=\"Admin\" fullcontrol=\"1\"/>"
      "<qn:user userid=\"49\" firstname=\"Never\" lastname=\"Reached\"/></qn:users>";
  // The users are taken in order: 42 is the owner, 47 is added, her second entry is skipped, and
  // 48 has full control and raises the error. What was added before the error stays, so the rows
  // below still hold Eve.
  EXPECT_THROW(Model.AddUsers(picked), EQuarnelError);
  const std::vector<TPermissionRow> rows = Model.PermissionRows(true);
  EXPECT_EQ(Captions(rows).back(), "Expert, Eve");
  EXPECT_EQ(rows.size(), 4u) << "the owner and the duplicate skipped, the admin refused, the rest not reached";
  const TXMLNode eve = Model.Item().SelectNodes("*/*").Item(0);
  // New users start with 3, Visible and Read.
  EXPECT_EQ(eve.GetAttribute("permissions"), "3");
  EXPECT_EQ(eve.GetAttribute("librarydocumentid"), "1001");
  EXPECT_EQ(eve.GetAttribute("librarydocumentattendeeid").size(), 36u);
  // False means that nobody was added, since 47 is already there.
  EXPECT_FALSE(Model.AddUsers("<qn:users xmlns:qn=\"quarnel-node-2.2\"><qn:user userid=\"47\"/></qn:users>"));

  EXPECT_TRUE(Model.DeleteUser("47"));
  // Just the three fixed rows are left, and a second attempt to delete finds no one.
  EXPECT_EQ(Model.PermissionRows(true).size(), 3u);
  EXPECT_FALSE(Model.DeleteUser("47"));
}

}  // namespace

namespace {

// The library's lists show a service time as the pages of the same window write it: the user's
// short date and long time, the time kept at midnight too; nothing for an absent or bad time.
TEST(LibraryTimes, ListTimesReadAsThePagesWriteThemInTheUsersFormat) {
  TFormatSettings german;
  german.DateSeparator = '.';
  german.ShortDateFormat = "dd.mm.yyyy";
  // In these formats nn stands for minutes, as mm is the month.
  german.LongTimeFormat = "hh:nn:ss";
  const struct {
    TFormatSettings Settings;
    const char* Iso;
    const char* Shown;
  } cases[] = {
      {TFormatSettings(), "2026-05-02T09:00:00", "5/2/2026 9:00:00 AM"},
      {TFormatSettings(), "2026-05-02T00:00:00", "5/2/2026 12:00:00 AM"},
      {german, "2026-05-02T00:00:00", "02.05.2026 00:00:00"},
      {german, "2026-12-17T18:05:09", "17.12.2026 18:05:09"},
      {TFormatSettings(), "", ""},
      {TFormatSettings(), "not a time", ""},
  };
  // The zone is a setting of the whole program. UTC makes the shown hour equal to the one in the
  // input, wherever the test runs.
  const std::string savedZone = GetLocalTimeZone();
  SetLocalTimeZone("UTC");
  for (const auto& c : cases) {
    // Puts the row's formats in force until the end of this pass, for the list's text and the
    // page's alike.
    const TFormatSettingsScope settings(c.Settings);
    EXPECT_EQ(LibraryLocalTimeText(c.Iso), c.Shown) << c.Iso;
    // Rows without a shown text end here: the comparison with the page is made for valid times
    // only.
    if (*c.Shown == 0) continue;
    TProcessXMLDisplay display(TXMLNode{});
    EXPECT_EQ(display.ProcessText(std::string("<qn:process type=\"datetime\">") + c.Iso + "</qn:process>", false),
              c.Shown)
        << "the page's text of " << c.Iso;
  }
  // The checks above are EXPECT, which don't leave the test on failure, so the saved zone is put
  // back then too.
  SetLocalTimeZone(savedZone);
}

}  // namespace
