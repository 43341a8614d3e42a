// What may be dropped where in the contract tree, as a table over two small folder trees (the
// user's own and the shared one), and what a drop sends: the contracts' moves and a folder under
// its new parent, a refused move leaving the folder as it was.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/contracts/UnitContractTreeDragDrop.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractFolders.h"
#include "client/contracts/UnitQVContracts.h"
#include "tests/client/core/DataObjectTestSupport.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace {

using ContractTreeDragDrop = dataobject_test::TDataObjectTest;
using K = TContractTreeNodeKind;

// The literals below use the qn: prefix without declaring it, so each goes through WithQn before
// it is parsed.
template <class T>
std::unique_ptr<T> DragObject(const std::string& xml) {
  return TQVDataObjectFactory::CreateObjectFromXML<T>(permission_test::WithQn(xml), true);
}

// My Contracts: Inbox > A > A1, Inbox > B. All Contracts: Inbox > X.
struct TTrees {
  // B is marked as received though it has no contractfolders element, and the move test relies on
  // this: its sub-folders count as loaded, so a folder moved there can join the list at once.
  std::unique_ptr<TQVContractRootFolder> My = DragObject<TQVContractRootFolder>(
      "<qn:contractrootfolder accesslevel=\"1\" received=\"1\"><qn:contractfolders accesslevel=\"1\">"
      "<qn:contractfolder contractfolderid=\"11\" name=\"A\" accesslevel=\"1\" received=\"1\">"
      "<qn:contractfolders parentcontractfolderid=\"11\" accesslevel=\"1\">"
      "<qn:contractfolder contractfolderid=\"111\" name=\"A1\" parentcontractfolderid=\"11\" accesslevel=\"1\"/>"
      "</qn:contractfolders></qn:contractfolder>"
      "<qn:contractfolder contractfolderid=\"12\" name=\"B\" accesslevel=\"1\" received=\"1\"/>"
      "</qn:contractfolders></qn:contractrootfolder>");
  // X lacks the received attribute that A and B carry. The move test uses it as the folder whose
  // sub-folders have not been loaded, so adding the attribute here would change what that test
  // checks.
  std::unique_ptr<TQVContractRootFolder> All = DragObject<TQVContractRootFolder>(
      "<qn:contractrootfolder accesslevel=\"0\" received=\"1\"><qn:contractfolders accesslevel=\"0\">"
      "<qn:contractfolder contractfolderid=\"21\" name=\"X\" accesslevel=\"0\"/>"
      "</qn:contractfolders></qn:contractrootfolder>");

  // Finds a direct child by name and throws when there is none, so a wrong name ends the test at
  // once instead of handing on a null.
  TQVContractFolder& Sub(TQVContractFolderBase& parent, const std::string& name) {
    TQVContractFolderList& list = parent.GetFolders().GetList();
    for (int i = 0; i < list.Count(); ++i)
      if (list.GetItem(i).GetName().GetAsString() == name) return list.GetItem(i);
    throw std::runtime_error("no folder " + name);
  }
  TQVContractFolder& A() { return Sub(*My, "A"); }
  // Looks under A on each call. Once the move test has put A1 under B this would throw, which is
  // why that test then goes through Sub with B.
  TQVContractFolder& A1() { return Sub(A(), "A1"); }
  TQVContractFolder& B() { return Sub(*My, "B"); }
  TQVContractFolder& X() { return Sub(*All, "X"); }

  // The path runs from the root folder down to the node itself, both included. It holds plain
  // pointers, so the trees must outlive the place. Nodes outside both trees get an empty path and
  // level -1.
  static TContractTreePlace Place(K kind, std::vector<const TQVContractFolderBase*> path, int level) {
    TContractTreePlace place;
    place.Kind = kind;
    place.Path = std::move(path);
    place.AccessLevel = level;
    return place;
  }
  // An Inbox has no folder object of its own: its path is just the tree's root folder.
  TContractTreePlace MyInbox() { return Place(K::ctnInbox, {My.get()}, 1); }
  TContractTreePlace PlaceA() { return Place(K::ctnFolder, {My.get(), &A()}, 1); }
  TContractTreePlace PlaceA1() { return Place(K::ctnFolder, {My.get(), &A(), &A1()}, 1); }
  TContractTreePlace PlaceB() { return Place(K::ctnFolder, {My.get(), &B()}, 1); }
  TContractTreePlace AllInbox() { return Place(K::ctnInbox, {All.get()}, 0); }
  TContractTreePlace PlaceX() { return Place(K::ctnFolder, {All.get(), &X()}, 0); }
};

// A drop needs the same root, a target that is neither the dragged folder nor below it, and a
// parent that really changes. A1 has the path My, A, A1: its parent A refuses it, while B and the
// Inbox take it.
TEST_F(ContractTreeDragDrop, FoldersDropOnlyOnAnotherParentOfTheirOwnTree) {
  TTrees trees;
  const TContractTreePlace savedSearch = TTrees::Place(K::ctnSavedSearch, {}, -1);
  const TContractTreePlace myRoot = TTrees::Place(K::ctnMyContracts, {}, -1);
  // A default-constructed place stands for a drop where there is no node.
  const TContractTreePlace nothing;
  struct TCase {
    const char* What;
    TContractTreePlace Dragged, Target;
    bool Accepted;
  } cases[] = {
      {"onto a sibling", trees.PlaceA(), trees.PlaceB(), true},
      {"a sub-folder up to the Inbox", trees.PlaceA1(), trees.MyInbox(), true},
      {"a sub-folder onto another branch", trees.PlaceA1(), trees.PlaceB(), true},
      {"onto its own parent", trees.PlaceA(), trees.MyInbox(), false},
      {"a sub-folder onto its own parent", trees.PlaceA1(), trees.PlaceA(), false},
      {"onto itself", trees.PlaceA(), trees.PlaceA(), false},
      {"onto its own sub-folder", trees.PlaceA(), trees.PlaceA1(), false},
      {"onto the shared Inbox", trees.PlaceA(), trees.AllInbox(), false},
      {"onto a shared folder", trees.PlaceA(), trees.PlaceX(), false},
      {"a shared folder onto its own Inbox", trees.PlaceX(), trees.AllInbox(), false},
      {"an Inbox dragged", trees.MyInbox(), trees.PlaceB(), false},
      {"onto a saved search", trees.PlaceA(), savedSearch, false},
      {"onto the root", trees.PlaceA(), myRoot, false},
      {"onto no node", trees.PlaceA(), nothing, false},
  };
  // EXPECT with the row's text lets the remaining rows run after a failure and names the one that
  // failed.
  for (const TCase& c : cases)
    EXPECT_EQ(TContractTreeDragDrop::CanDropFolder(c.Dragged, c.Target), c.Accepted) << c.What;
}

// Contracts have no sub-tree of their own, so unlike a folder they may go from the Inbox to any
// depth, such as A1. Within one tree only the folder already selected refuses them; lists without
// a folder path cannot be a source.
TEST_F(ContractTreeDragDrop, GridRowsDropOnAnotherFolderOfTheSelectedFoldersTree) {
  TTrees trees;
  struct TCase {
    const char* What;
    TContractTreePlace Selected, Target;
    bool Accepted;
  } cases[] = {
      {"folder to folder", trees.PlaceA(), trees.PlaceB(), true},
      {"Inbox to folder", trees.MyInbox(), trees.PlaceA1(), true},
      {"folder to its Inbox", trees.PlaceA1(), trees.MyInbox(), true},
      {"onto the folder they are shown for", trees.PlaceA(), trees.PlaceA(), false},
      {"into the other tree", trees.PlaceA(), trees.PlaceX(), false},
      {"from the shared tree into the own", trees.AllInbox(), trees.PlaceB(), false},
      {"from a root's flat list", TTrees::Place(K::ctnMyContracts, {}, -1), trees.PlaceB(), false},
      {"from search results", TTrees::Place(K::ctnSearchResults, {}, -1), trees.PlaceB(), false},
      {"onto the filters", trees.PlaceA(), TTrees::Place(K::ctnFilters, {}, -1), false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TContractTreeDragDrop::CanDropContracts(c.Selected, c.Target), c.Accepted) << c.What;
}

TEST_F(ContractTreeDragDrop, AMoveNamesEachContractWithTheTargetsLevelAndFolder) {
  TTrees trees;
  auto contracts = DragObject<TQVContracts>(
      "<qn:contracts><qn:contract contractid=\"7001\" name=\"One\"/><qn:contract contractid=\"7002\" name=\"Two\"/></qn:contracts>");
  // Picked in reverse, 7002 before 7001, so that the test can tell the given order from the order
  // in the loaded list. The pointers refer into contracts, which has to stay alive.
  std::vector<TQVContract*> picked{&contracts->GetList().GetItem(1), &contracts->GetList().GetItem(0)};
  auto intoFolder = TQVMoveContracts::Create();
  TContractTreeDragDrop::FillMoveContracts(*intoFolder, picked, trees.B());
  ASSERT_EQ(intoFolder->GetList().Count(), 2);
  EXPECT_EQ(intoFolder->GetList().GetItem(0).GetContractID().GetAsString(), "7002") << "in the order given";
  EXPECT_EQ(intoFolder->GetList().GetItem(0).GetContractFolderID().GetAsString(), "12");
  EXPECT_EQ(intoFolder->GetList().GetItem(1).GetAccessLevel().GetText(), "1");
  auto intoInbox = TQVMoveContracts::Create();
  // With a root as target, the move carries that tree's access level, 0 here, and leaves the
  // folder id unset.
  TContractTreeDragDrop::FillMoveContracts(*intoInbox, picked, *trees.All);
  EXPECT_FALSE(intoInbox->GetList().GetItem(0).GetContractFolderID().HasValue()) << "a root's Inbox has no folder id";
  EXPECT_EQ(intoInbox->GetList().GetItem(0).GetAccessLevel().GetText(), "0");
}

// A move takes two steps in this order: SendFolderMove passes the change to the callback and sets
// the new parent id, then TransferFolder moves the folder between the two lists. A callback that
// throws stops the first step, and the old parent id 11 remains.
TEST_F(ContractTreeDragDrop, AMovedFolderChangesParentOnlyWhenTheServiceTookIt) {
  TTrees trees;
  TQVContractFolder& a1 = trees.A1();
  // Refused: the folder keeps its parent and stays in its list.
  EXPECT_THROW(TContractTreeDragDrop::SendFolderMove(a1, trees.B(), [](TQVDataObject&) { throw EQuarnelError("refused"); }),
               EQuarnelError);
  EXPECT_EQ(a1.GetParentContractFolderID().GetAsString(), "11");
  EXPECT_EQ(trees.A().GetFolders().GetList().Count(), 1);

  std::string sent;
  // The XML is copied out inside the callback, so the test needs nothing of the sent object
  // afterwards.
  TContractTreeDragDrop::SendFolderMove(a1, trees.B(), [&](TQVDataObject& object) { sent = object.GetXML(); });
  EXPECT_NE(sent.find("parentcontractfolderid=\"12\""), std::string::npos) << sent;
  // Both parents are passed in, since the folder's own parent id already names the new one by now.
  // The result is the folder as it stands in B's list, and the checks go on with that instead of
  // a1.
  TQVContractFolder* moved = TContractTreeDragDrop::TransferFolder(a1, trees.A(), trees.B());
  ASSERT_NE(moved, nullptr) << "B's sub-folders are loaded: the folder joins them";
  EXPECT_EQ(moved->GetName().GetAsString(), "A1");
  EXPECT_EQ(moved->GetContractFolderID().GetAsString(), "111");
  EXPECT_EQ(trees.A().GetFolders().GetList().Count(), 0);
  EXPECT_EQ(trees.B().GetFolders().GetList().Count(), 1);

  // Up to the Inbox: no parent id at all.
  TQVContractFolder& again = trees.Sub(trees.B(), "A1");
  // No transfer follows this accepted move, so the folder has lost its parent id but still sits in
  // B's list, where the last step picks it up.
  TContractTreeDragDrop::SendFolderMove(again, *trees.My, [](TQVDataObject&) {});
  EXPECT_FALSE(again.GetParentContractFolderID().HasValue());
  // Into a folder whose sub-folders were never loaded: it is found there when they are.
  TContractTreeDragDrop::SendFolderMove(again, trees.X(), [](TQVDataObject&) {});
  // Null means that no folder was added under X, yet the folder still leaves B's list. X belongs
  // to the other tree: these two calls do not apply the rule of CanDropFolder, so a caller has to
  // ask that first.
  EXPECT_EQ(TContractTreeDragDrop::TransferFolder(again, trees.B(), trees.X()), nullptr);
  EXPECT_EQ(trees.B().GetFolders().GetList().Count(), 0);
}

}  // namespace
