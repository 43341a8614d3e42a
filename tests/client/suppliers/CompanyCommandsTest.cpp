// The workspace's company, user and folder commands without widgets: enable rules, drag rules,
// the requests and the mirroring of answers in the tree's XML.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/suppliers/UnitCompanyCommands.h"
#include "platform/rtl/Exceptions.h"

namespace {

using K = TWorkspaceNodeKind;
using F = TWorkspaceFocus;

// Binding the qn prefix right after parsing is what lets the tests select with paths such as
// qn:company. The result is the outermost element itself, so NodeName and GetAttribute can be read
// from it directly.
TXMLNode Xml(const std::string& text) {
  TXMLNode node = LoadXML(text);
  EnsureQnSelection(node);
  return node;
}

// The root category: folder 1 (with sub-folder 3), folder 2, and companies 7 and 8 at the root.
TXMLNode Tree() {
  // Company 5 sits only inside folder 1, while 7 and 8 are direct children of the root. A root
  // list of 7, 8, 5 therefore shows that company 5 was moved up.
  return Xml(
      "<qn:companycategory xmlns:qn=\"quarnel-node-2.2\" received=\"true\">"
      "<qn:companycategory categoryid=\"1\" name=\"Steel\"><qn:companycategory categoryid=\"3\" name=\"Sheet\"/>"
      "<qn:company companyid=\"5\" name=\"Five\"/></qn:companycategory>"
      "<qn:companycategory categoryid=\"2\" name=\"Logistics\"/>"
      "<qn:company companyid=\"7\" name=\"Seven\"/><qn:company companyid=\"8\" name=\"Eight\"/>"
      "</qn:companycategory>");
}

// The path starts with //, so the search covers the whole document at any depth and still finds a
// folder after it has been moved. The id is put between double quotes unescaped, so callers must
// pass ids without quotes.
TXMLNode Folder(const TXMLNode& root, const std::string& id) {
  return root.SelectSingleNode("//qn:companycategory[@categoryid = \"" + id + "\"]");
}

// A plain element name as path selects direct children only, in document order. The result
// therefore checks both the parent and the position: with the untouched tree, asking the root for
// companies gives 7, 8 and leaves out the nested 5.
std::vector<std::string> ChildIds(const TXMLNode& element, const char* name, const char* key) {
  std::vector<std::string> ids;
  for (const TXMLNode& child : element.SelectNodes(name)) ids.push_back(child.GetAttribute(key));
  return ids;
}

// ---- Enable rules ---------------------------------------------------------------------------------

struct TEnableCase {
  const char* Name;
  TWorkspaceState State;
  std::set<int> Permissions;
  // A pointer to member lets each row name the one flag it checks, so a single loop covers
  // different commands.
  bool TWorkspaceEnables::*Flag;
  bool Expected;
};

// Builds a selection that is either all companies or has none: rows 2 with companyFirst true gives
// SelectedCompanies 2, and with false gives 0. Fields not set here, such as ClipboardEmpty or
// SelectedUsers, keep their defaults, so a case that depends on them has to set them afterwards.
TWorkspaceState State(F focus, K node, int rows, bool companyFirst, bool canEdit) {
  TWorkspaceState s;
  s.Focus = focus;
  s.Node = node;
  s.SelectedRows = rows;
  s.FirstSelectedIsCompany = companyFirst;
  s.AnySelectedCompany = companyFirst;
  s.SelectedCompanies = companyFirst ? rows : 0;
  s.CanEditSelection = canEdit;
  return s;
}

TEST(CompanyCommandRules, EnableByFocusSelectionNodeAndPermission) {
  // The four paste states are copies of this one and differ only in the node, so a different Paste
  // result can come only from the kind of target.
  TWorkspaceState pasteFolder = State(F::wfTree, K::wnFolder, 0, false, false);
  pasteFolder.ClipboardEmpty = false;
  TWorkspaceState pasteClass = pasteFolder;
  pasteClass.Node = K::wnClass;
  TWorkspaceState pasteRoot = pasteFolder;
  pasteRoot.Node = K::wnRootCategory;
  TWorkspaceState pasteCategory = pasteFolder;
  pasteCategory.Node = K::wnClassCategory;
  TWorkspaceState oneCategoryRow = State(F::wfList, K::wnFolder, 1, false, true);
  oneCategoryRow.SingleSelectedIsCategory = true;
  TWorkspaceState users = State(F::wfUsers, K::wnFolder, 1, true, true);
  users.SelectedUsers = 1;
  users.CanGrantSelectedUser = true;
  users.Bidders = true;
  // This state and its copy below differ only in EverySelectedIsEnabledCompany, and both rows
  // grant 1401 and 1405. The change of AssignProfile from false to true is thus caused by that one
  // flag.
  TWorkspaceState inactive = State(F::wfList, K::wnFolder, 2, true, true);
  TWorkspaceState enabled = inactive;
  enabled.EverySelectedIsEnabledCompany = true;

  // Many rows come in pairs that change a single input, which shows the cause when one fails. In
  // search results, for example, the same state refuses Cut but allows Copy, and the user activity
  // log stays off with 502 and 114 until 208 is added.
  const TEnableCase cases[] = {
      {"new folder under root", State(F::wfTree, K::wnRootCategory, 0, false, false), {}, &TWorkspaceEnables::NewCategory, true},
      {"new folder under class", State(F::wfTree, K::wnClassCategory, 0, false, false), {}, &TWorkspaceEnables::NewCategory, false},
      {"rename root in tree", State(F::wfTree, K::wnRootCategory, 0, false, false), {}, &TWorkspaceEnables::Rename, false},
      {"rename folder in tree", State(F::wfTree, K::wnFolder, 0, false, false), {}, &TWorkspaceEnables::Rename, true},
      {"rename one category row", oneCategoryRow, {}, &TWorkspaceEnables::Rename, true},
      {"rename a company row", State(F::wfList, K::wnFolder, 1, true, true), {}, &TWorkspaceEnables::Rename, false},
      {"cut in search results", State(F::wfList, K::wnSearchResults, 1, true, true), {}, &TWorkspaceEnables::Cut, false},
      {"copy in search results", State(F::wfList, K::wnSearchResults, 1, true, true), {}, &TWorkspaceEnables::Copy, true},
      {"copy without permission", State(F::wfList, K::wnFolder, 1, true, false), {}, &TWorkspaceEnables::Copy, false},
      {"copy with tree focused", State(F::wfTree, K::wnFolder, 1, true, true), {}, &TWorkspaceEnables::Copy, false},
      {"paste into folder", pasteFolder, {}, &TWorkspaceEnables::Paste, true},
      {"paste into root", pasteRoot, {}, &TWorkspaceEnables::Paste, false},
      {"paste into class", pasteClass, {}, &TWorkspaceEnables::Paste, false},
      {"paste into class category", pasteCategory, {}, &TWorkspaceEnables::Paste, true},
      {"remove at root", State(F::wfList, K::wnRootCategory, 1, true, true), {}, &TWorkspaceEnables::RemoveFromCategory, false},
      {"remove in folder", State(F::wfList, K::wnFolder, 1, true, true), {}, &TWorkspaceEnables::RemoveFromCategory, true},
      {"delete saved search node", State(F::wfTree, K::wnSavedSearch, 0, false, false), {}, &TWorkspaceEnables::DeleteFromDatabase, false},
      {"delete without permission", State(F::wfList, K::wnFolder, 1, true, false), {}, &TWorkspaceEnables::DeleteFromDatabase, false},
      {"delete saved search", State(F::wfTree, K::wnSavedSearch, 0, false, false), {}, &TWorkspaceEnables::DeleteSavedSearch, true},
      {"merge needs 519", State(F::wfList, K::wnFolder, 1, true, true), {}, &TWorkspaceEnables::MergeCompanies, false},
      {"merge with 519", State(F::wfList, K::wnFolder, 1, true, true), {519}, &TWorkspaceEnables::MergeCompanies, true},
      {"assign to an inactive company", inactive, {1401, 1405}, &TWorkspaceEnables::AssignProfile, false},
      {"assign to enabled companies", enabled, {1401, 1405}, &TWorkspaceEnables::AssignProfile, true},
      {"toggle on dashboard", State(F::wfTree, K::wnDashboard, 0, false, false), {}, &TWorkspaceEnables::ToggleInactive, false},
      {"user csv with users focused", users, {}, &TWorkspaceEnables::ExportUserCSV, true},
      {"user audit log with 502", users, {502}, &TWorkspaceEnables::ViewAuditLog, true},
      {"user audit log without 502", users, {501}, &TWorkspaceEnables::ViewAuditLog, false},
      {"activity log lacks 208", users, {502, 114}, &TWorkspaceEnables::ViewUserActivityAuditLog, false},
      {"activity log", users, {502, 114, 208}, &TWorkspaceEnables::ViewUserActivityAuditLog, true},
      {"permissions and roles", State(F::wfNone, K::wnNone, 0, false, false), {505}, &TWorkspaceEnables::PermissionsAndRoles, true},
  };
  for (const TEnableCase& c : cases) {
    // The table is const, so the permission callback is set on a copy of the row's state.
    TWorkspaceState state = c.State;
    const std::set<int> granted = c.Permissions;
    // Each row answers permission questions from its own set, which the callback holds by value.
    // An empty set refuses every number, so rows that expect true with {} also prove that the
    // command needs no permission.
    state.HasPermission = [granted](int p) { return granted.count(p) > 0; };
    // The flag named by the row is read from the freshly computed result. EXPECT does not end the
    // test, so all rows run and the row's name identifies a failure.
    EXPECT_EQ(WorkspaceEnables(state).*c.Flag, c.Expected) << c.Name;
  }
}

// ---- Drag and drop --------------------------------------------------------------------------------

TEST(CompanyCommandRules, DragRefusalsAndDropMenu) {
  // The drag values are given by position: target node, whether the target is the selected node,
  // the node the rows come from, and whether a dragged folder would land on itself or below. A new
  // field in TDragFromList must keep this order or the rows change meaning.
  struct TListCase {
    const char* Name;
    TDragFromList Drag;
    bool Accepted;
  } listCases[] = {
      {"onto another folder", {K::wnFolder, false, K::wnFolder, false}, true},
      {"onto the selected node", {K::wnFolder, true, K::wnFolder, false}, false},
      {"onto search results", {K::wnSearchResults, false, K::wnFolder, false}, false},
      {"onto a class category", {K::wnClassCategory, false, K::wnFolder, false}, false},
      {"onto root from a class category", {K::wnRootCategory, false, K::wnClassCategory, false}, false},
      {"onto root from a folder", {K::wnRootCategory, false, K::wnFolder, false}, true},
      {"a folder row onto itself or below", {K::wnFolder, false, K::wnFolder, true}, false},
  };
  for (const TListCase& c : listCases) EXPECT_EQ(AcceptsDragFromList(c.Drag), c.Accepted) << c.Name;

  // Here the positions are target kind, dragged kind, then three flags for the target being the
  // dragged node itself, one of its descendants, or its present parent. Dropping on the present
  // parent is refused because nothing would change.
  struct TTreeCase {
    const char* Name;
    TDragFromTree Drag;
    bool Accepted;
  } treeCases[] = {
      {"folder onto a sibling", {K::wnFolder, K::wnFolder, false, false, false}, true},
      {"folder onto itself", {K::wnFolder, K::wnFolder, true, false, false}, false},
      {"folder onto its child", {K::wnFolder, K::wnFolder, false, true, false}, false},
      {"folder onto its parent", {K::wnRootCategory, K::wnFolder, false, false, true}, false},
      {"folder onto saved searches", {K::wnSavedSearches, K::wnFolder, false, false, false}, false},
      {"class onto a folder", {K::wnFolder, K::wnClass, false, false, false}, false},
  };
  for (const TTreeCase& c : treeCases) EXPECT_EQ(AcceptsDragFromTree(c.Drag), c.Accepted) << c.Name;

  // The root takes part in moves only: a company dragged from a folder to the root, or back, can
  // be moved but not copied. Search results are the reverse, as a hit has no folder there to be
  // moved out of, so only Copy is offered.
  struct TMenuCase {
    K Selected, Target;
    bool AllCompanies, Move, Copy;
  } menuCases[] = {
      {K::wnFolder, K::wnFolder, true, true, true},
      {K::wnFolder, K::wnRootCategory, true, true, false},
      {K::wnRootCategory, K::wnFolder, true, true, false},
      {K::wnRootCategory, K::wnClassCategory, false, false, false},
      {K::wnClassCategory, K::wnClassCategory, true, true, true},
      {K::wnSearchResults, K::wnFolder, true, false, true},
  };
  for (const TMenuCase& c : menuCases) {
    const TDropMenu menu = DropMenuFromList(c.Selected, c.Target, c.AllCompanies);
    EXPECT_EQ(menu.Move, c.Move);
    EXPECT_EQ(menu.Copy, c.Copy);
  }
  // A drag that starts in the tree offers Move alone, whatever the target, since the function
  // takes no arguments. Whether the target is acceptable has to be settled before, by
  // AcceptsDragFromTree.
  EXPECT_TRUE(DropMenuFromTree().Move);
  EXPECT_FALSE(DropMenuFromTree().Copy);
}

// ---- Folders ------------------------------------------------------------------------------------------

TEST(CompanyCommandFolders, NewFolderFirstThenReplacedByTheAnswer) {
  const TXMLNode root = Tree();
  const TXMLNode steel = Folder(root, "1");
  // The new element is put in front of sub-folder 3 and has no categoryid yet. It is a placeholder
  // until the answer to the save request arrives.
  const TXMLNode created = AddNewCategoryElement(steel, "1", "New Category");
  EXPECT_EQ(steel.FirstChild(), created);
  const TXMLNode sent = Xml(CategorySaveRequest(created));
  // The absent categoryid marks the request as a new folder, and parentid says where it belongs.
  // After the save, the same function sends categoryid 44 instead.
  EXPECT_FALSE(sent.HasAttribute("categoryid"));
  EXPECT_EQ(sent.GetAttribute("parentid"), "1");
  // The answer takes the placeholder's position, giving 44, 3 with no element left without an id.
  // Code that goes on working with the folder must use the returned node, not the one it passed
  // in.
  const TXMLNode fresh = ApplyCategorySaveReply(
      created, Xml("<qn:companycategory xmlns:qn=\"quarnel-node-2.2\" categoryid=\"44\" parentid=\"1\" name=\"New Category\"/>"));
  EXPECT_EQ(ChildIds(steel, "qn:companycategory", "categoryid"), (std::vector<std::string>{"44", "3"}));
  fresh.SetAttribute("name", "Renamed");
  EXPECT_EQ(Xml(CategorySaveRequest(fresh)).GetAttribute("categoryid"), "44");
  // An error element in place of a folder throws, so a failed save does not put the error element
  // into the tree as if it were a folder.
  EXPECT_THROW(ApplyCategorySaveReply(fresh, Xml("<qn:error xmlns:qn=\"quarnel-node-2.2\"/>")), EQuarnelError);
}

TEST(CompanyCommandFolders, DeleteRequestEscapesTheCaptionAndRefusesSubFolders) {
  // The caption holds all five characters that XML treats specially. Parsing the request again and
  // getting the same text back proves the escaping, as a raw quote or < would break the attribute.
  const TXMLNode request = Xml(DeleteCategoryRequest("2", "A\"b<c>&'"));
  EXPECT_EQ(request.NodeName(), "qn:deletecategory");
  EXPECT_EQ(request.GetAttribute("name"), "A\"b<c>&'");
  // Folder 1 contains sub-folder 3 and is refused, while the empty folder 2 passes.
  EXPECT_THROW(CheckCategoryDeletable(Folder(Tree(), "1")), EQuarnelError);
  EXPECT_NO_THROW(CheckCategoryDeletable(Folder(Tree(), "2")));
}

// ---- Remove ---------------------------------------------------------------------------------------------

TEST(CompanyCommandRemove, AnswersPairedInOrderAndShorterListStops) {
  // Answers are matched to companies by position. In the first row company 5 gets categorized
  // false, so it has no folder left and returns to the root, while 6 gets true and just leaves
  // this folder. A company without an answer counts as not removed, surplus answers are ignored,
  // and an answer that names another id, 99 for 5, leaves that company alone.
  struct TCase {
    const char* Name;
    const char* Answer;
    std::vector<bool> Removed;
    std::vector<std::string> AtRoot;
  } cases[] = {
      {"false then true",
       "<a><qn:removecompany categorized=\"false\"/><qn:removecompany categorized=\"true\"/></a>",
       {true, true}, {"7", "8", "5"}},
      {"shorter answer", "<a><qn:removecompany categorized=\"true\"/></a>", {true, false}, {"7", "8"}},
      {"longer answer",
       "<a><qn:removecompany categorized=\"true\"/><qn:removecompany categorized=\"true\"/>"
       "<qn:removecompany categorized=\"false\"/></a>",
       {true, true}, {"7", "8"}},
      {"answer naming another company",
       "<a><qn:removecompany companyid=\"99\" categorized=\"false\"/><qn:removecompany categorized=\"true\"/></a>",
       {false, true}, {"7", "8"}},
  };
  for (const TCase& c : cases) {
    // Applying an answer changes the tree, so each row starts from a fresh one.
    const TXMLNode root = Tree();
    const TXMLNode steel = Folder(root, "1");
    const TXMLNode five = steel.SelectSingleNode("qn:company");
    // Folder 1 holds just company 5, so a second one is added to make the pairing by order
    // visible.
    const TXMLNode extra = AppendElement(steel, "qn:company");
    extra.SetAttribute("companyid", "6");
    const std::vector<TXMLNode> companies{five, extra};
    const TXMLNode request = Xml(RemoveFromCategoryRequest(false, "1", companies));
    EXPECT_EQ(request.GetAttribute("categoryid"), "1") << c.Name;
    EXPECT_EQ(ChildIds(request, "qn:removecompany", "companyid"), (std::vector<std::string>{"5", "6"})) << c.Name;
    std::string answer = c.Answer;
    // Position 2 is directly behind the opening <a, so <a> becomes <a xmlns:qn=...> and the qn
    // prefix is bound. This works only while each answer starts with that one-letter root element.
    answer.insert(2, " xmlns:qn=\"quarnel-node-2.2\"");
    EXPECT_EQ(ApplyRemoveReply(companies, Xml(answer), root), c.Removed) << c.Name;
    EXPECT_EQ(ChildIds(root, "qn:company", "companyid"), c.AtRoot) << c.Name;
  }
  // With true as first argument the request is a different element, and it is built even for an
  // empty company list.
  EXPECT_EQ(Xml(RemoveFromCategoryRequest(true, "12", {})).NodeName(), "qn:classifycompanies");
}

// ---- Paste ------------------------------------------------------------------------------------------------

TEST(CompanyCommandPaste, CopiedFolderMovesAndCompaniesLeaveTheRoot) {
  const TXMLNode root = Tree();
  const TXMLNode logistics = Folder(root, "2");
  // The clipboard is text, so after parsing it is a document of its own. Pasting has to find the
  // real folder and company in the tree by id instead of moving the clipboard's nodes.
  const std::string clip = CopyText("", {Folder(root, "1"), root.SelectSingleNode("qn:company[@companyid='7']")});
  const TXMLNode clipboard = Xml(clip);
  EXPECT_FALSE(PasteWouldNestFolderInItself(clipboard, logistics));
  const TXMLNode request = Xml(PasteRequest(clipboard, "2", ""));
  EXPECT_EQ(request.GetAttribute("categoryid"), "2");
  // ASSERT is used because the next checks read items 0 and 1, which must exist. The request keeps
  // the clipboard's order: folder 1 first, then company 7.
  ASSERT_EQ(request.SelectNodes("*").Count(), 2);
  EXPECT_EQ(request.SelectNodes("*").Item(0).NodeName(), "qn:movecategory");
  EXPECT_EQ(request.SelectNodes("*").Item(1).GetAttribute("companyid"), "7");
  const TPasteOutcome outcome = ApplyPasteReply(
      clipboard,
      Xml("<qn:categorize xmlns:qn=\"quarnel-node-2.2\"><qn:movecategory categoryid=\"1\"/>"
          "<qn:insertcompany companyid=\"7\" processed=\"true\" categorized=\"false\"/></qn:categorize>"),
      logistics, root, false);
  EXPECT_EQ(outcome.FoldersMoved, 1);
  EXPECT_EQ(outcome.CompaniesAdded, 1);
  // Searching the whole tree for exactly one folder 1 proves a move: a copy left at the old place
  // would give 2.
  EXPECT_EQ(root.SelectNodes("//qn:companycategory[@categoryid='1']").Count(), 1);
  EXPECT_EQ(Folder(root, "1").ParentNode(), logistics);
  EXPECT_EQ(ChildIds(root, "qn:company", "companyid"), (std::vector<std::string>{"8"}));
  EXPECT_EQ(ChildIds(logistics, "qn:company", "companyid"), (std::vector<std::string>{"7"}));
}

TEST(CompanyCommandPaste, AnswersOfAnotherLengthOrUnknownIdsMoveNothingWrong) {
  // The clipboard holds 7 and 8, and here answers are matched by company id. A repeated 8 is added
  // once, and 5 is ignored because it was not on the clipboard although it is in the tree. The id
  // with a quote would match every company if it were joined into a path unescaped, so it must
  // match none.
  struct TCase {
    const char* Name;
    const char* Answer;
    std::vector<std::string> Received;
  } cases[] = {
      {"shorter", "<qn:insertcompany companyid=\"7\"/>", {"7"}},
      {"longer", "<qn:insertcompany companyid=\"7\"/><qn:insertcompany companyid=\"8\"/><qn:insertcompany companyid=\"8\"/>",
       {"7", "8"}},
      {"unknown id", "<qn:insertcompany companyid=\"5\"/><qn:insertcompany companyid=\"8\"/>", {"8"}},
      {"quote in the id", "<qn:insertcompany companyid='7\" or \"1\"=\"1'/>", {}},
      {"not processed", "<qn:insertcompany companyid=\"7\" processed=\"false\"/>", {}},
  };
  for (const TCase& c : cases) {
    const TXMLNode root = Tree();
    const TXMLNode target = Folder(root, "2");
    const TXMLNode clipboard = Xml(CopyText("", {root.SelectSingleNode("qn:company[@companyid='7']"),
                                                 root.SelectSingleNode("qn:company[@companyid='8']")}));
    ApplyPasteReply(clipboard, Xml(std::string("<qn:categorize xmlns:qn=\"quarnel-node-2.2\">") + c.Answer + "</qn:categorize>"),
                    target, root, false);
    EXPECT_EQ(ChildIds(target, "qn:company", "companyid"), c.Received) << c.Name;
  }
}

TEST(CompanyCommandPaste, FolderIntoItselfOrItsSubFolderIsRefused) {
  const TXMLNode root = Tree();
  const TXMLNode clipboard = Xml(CopyText("", {Folder(root, "1")}));
  // Refused are the folder itself and its sub-folder 3. The sibling folder 2 shows that the check
  // does not refuse every target.
  EXPECT_TRUE(PasteWouldNestFolderInItself(clipboard, Folder(root, "1")));
  EXPECT_TRUE(PasteWouldNestFolderInItself(clipboard, Folder(root, "3")));
  EXPECT_FALSE(PasteWouldNestFolderInItself(clipboard, Folder(root, "2")));
  // Even when the service agrees, the answer cannot hang a folder below itself.
  ApplyPasteReply(clipboard, Xml("<a xmlns:qn=\"quarnel-node-2.2\"><qn:movecategory/></a>"), Folder(root, "3"), root, false);
  // Moving folder 1 into its own descendant 3 would cut both off from the root, so its parent must
  // be unchanged.
  EXPECT_EQ(Folder(root, "1").ParentNode(), root);
}

// ---- Deletes ----------------------------------------------------------------------------------------------

TEST(CompanyCommandDelete, OwnCompanyRefusedUnaskedAndCancelDeletesNone) {
  const TXMLNode root = Tree();
  // A row carries its node, a company flag, a folder flag and the caption shown in the question.
  // The id doubles as caption, so the recorded prompts show which rows were asked about.
  const auto company = [&](const char* id) {
    return TDeleteRow{root.SelectSingleNode(std::string("qn:company[@companyid='") + id + "']"), true, false, id};
  };
  const TXMLNode five = Folder(root, "1").SelectSingleNode("qn:company");
  const std::vector<TDeleteRow> three{company("7"), {five, true, false, "5"}, company("8")};
  int asked = 0;
  // The own company 8 is last in the list, yet no question is asked before the exception. All rows
  // must therefore be checked before the first prompt, or the user would confirm 7 and 5 for
  // nothing.
  EXPECT_THROW(PlanCompanyListDelete(three, "8", [&](const std::string&) { return ++asked, true; }), EQuarnelError);
  EXPECT_EQ(asked, 0);
  std::vector<std::string> prompts;
  // Refusing 5 ends the questions, so 8 is never asked, and the plan is empty although 7 had been
  // confirmed. Deleting is all or nothing.
  EXPECT_TRUE(PlanCompanyListDelete(three, "420", [&](const std::string& caption) {
                prompts.push_back(caption);
                return caption != "5";
              }).empty());
  EXPECT_EQ(prompts, (std::vector<std::string>{"7", "5"}));
  // The plan holds row positions in the given list, not company ids: 0, 1, 2 stand for companies
  // 7, 5, 8.
  EXPECT_EQ(PlanCompanyListDelete(three, "420", [](const std::string&) { return true; }), (std::vector<int>{0, 1, 2}));
  // One folder that still has a sub-folder makes the whole plan throw, even though company 7
  // beside it could be deleted.
  const std::vector<TDeleteRow> withFolder{{Folder(root, "1"), false, true, "Steel"}, company("7")};
  EXPECT_THROW(PlanCompanyListDelete(withFolder, "420", [](const std::string&) { return true; }), EQuarnelError);
  EXPECT_THROW(CheckUsersDeletable({Xml("<qn:user xmlns:qn=\"quarnel-node-2.2\" userid=\"42\"/>")}, "42"), EQuarnelError);
}

TEST(CompanyCommandLinks, DashboardIdsAreIntegers) {
  // The whole text has to be an integer: trailing characters as in 1x, a leading blank and an
  // empty text all throw. This also keeps out texts that would change the meaning of a path they
  // were joined into.
  EXPECT_EQ(DashboardLinkId("17"), 17);
  for (const char* bad : {"", "1x", "1 or 1=1", "\"]|//*", " 3"}) EXPECT_THROW(DashboardLinkId(bad), EQuarnelError) << bad;
}

}  // namespace
