// The classification handler over a plain in-memory tree: class filters, browse drill-down,
// check states and the XML the handler gives back.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/suppliers/UnitClassificationTreeViewHandler.h"
#include "tests/client/core/CoreTestSupport.h"

namespace {

// Runs TClassificationTreeViewHandler over a tree of plain structs and compares node texts, check
// states and the XML it returns. The handler adds its nodes through the tree interface, and the
// tree calls back into the handler when a node is expanded. Browse mode relies on that call to
// load children on demand, while check mode builds the whole tree during Load. Reloading deletes
// the nodes below the root, so tests look child nodes up again by their text after a Load.
struct TFakeNode {
  TFakeNode* Parent = nullptr;
  std::string Text;
  int Image = -1;
  bool HasChildren = false;
  int State = 0;
  bool Expanded = false;
  std::vector<std::unique_ptr<TFakeNode>> Children;
};

// A node handle is the TFakeNode pointer itself, recast here and back again by C. Null stays null,
// and the tree takes a null handle to mean the level above the top nodes.
TFakeNode* F(TClassTreeNode node) { return reinterpret_cast<TFakeNode*>(node); }
TClassTreeNode C(TFakeNode* node) { return reinterpret_cast<TClassTreeNode>(node); }

// Parents own their children through unique_ptr, so erasing one entry frees its whole subtree and
// leaves the handles into it dangling. Because nodes live on the heap, handles stay valid when a
// Children vector grows.
class TFakeTree : public IClassificationTree {
public:
  TFakeNode Top;  // the invisible level above the top-level nodes
  TFakeNode* SelectedNode = nullptr;
  // Goes up with BeginUpdate and down with EndUpdate, so 0 after a Load shows that the calls were
  // paired.
  int UpdateDepth = 0;
  IClassificationTreeViewHandler* Hooked = nullptr;

  // Turns the null handle into Top, so adding or clearing at the top level needs no special case.
  TFakeNode* Own(TClassTreeNode node) { return node ? F(node) : &Top; }

  TClassTreeNode AddChildNode(TClassTreeNode parent, const std::string& text, int imageIndex) override {
    TFakeNode* p = Own(parent);
    p->Children.push_back(std::make_unique<TFakeNode>());
    TFakeNode* node = p->Children.back().get();
    // For a top-level node this is &Top and not null, which lets DeleteNode find the siblings in
    // the same way at any level.
    node->Parent = p;
    node->Text = text;
    node->Image = imageIndex;
    return C(node);
  }
  // Takes a real node, not the null handle. The selection is dropped before the erase, because
  // IsBelow follows Parent links that no longer exist afterwards. The handler is not told about
  // the deletion; a test that needs this calls NodeDeleted itself.
  void DeleteNode(TClassTreeNode node) override {
    TFakeNode* n = F(node);
    if (SelectedNode && (SelectedNode == n || IsBelow(SelectedNode, n))) SelectedNode = nullptr;
    auto& siblings = n->Parent->Children;
    siblings.erase(std::find_if(siblings.begin(), siblings.end(), [&](const auto& p) { return p.get() == n; }));
  }
  // Removes from the back until nothing is left, looking the list up afresh on each turn. A null
  // handle clears the top level.
  void DeleteChildNodes(TClassTreeNode node) override {
    while (!Own(node)->Children.empty()) DeleteNode(C(Own(node)->Children.back().get()));
  }
  // Deletion here is complete as soon as DeleteNode returns, so there is no in-between state to
  // report.
  bool IsDeleting(TClassTreeNode) const override { return false; }
  // Hides Top from the handler: a top-level node reports null as its parent, the same value that
  // AddChildNode accepts for that level.
  TClassTreeNode ParentNode(TClassTreeNode node) const override {
    return F(node)->Parent == &Top ? nullptr : C(F(node)->Parent);
  }
  int ChildCount(TClassTreeNode node) const override {
    return static_cast<int>((node ? F(node) : &Top)->Children.size());
  }
  // The index has to be below ChildCount, as the vector access does not check it.
  TClassTreeNode ChildNode(TClassTreeNode node, int index) const override {
    return C((node ? F(node) : &Top)->Children[static_cast<size_t>(index)].get());
  }
  std::string NodeText(TClassTreeNode node) const override { return F(node)->Text; }
  void SetNodeText(TClassTreeNode node, const std::string& text) override { F(node)->Text = text; }
  int ImageIndex(TClassTreeNode node) const override { return F(node)->Image; }
  bool HasChildrenFlag(TClassTreeNode node) const override { return F(node)->HasChildren; }
  void SetHasChildrenFlag(TClassTreeNode node, bool on) override { F(node)->HasChildren = on; }
  int StateIndex(TClassTreeNode node) const override { return F(node)->State; }
  void SetStateIndex(TClassTreeNode node, int state) override { F(node)->State = state; }
  // The hook runs before the node is marked as expanded, which gives the handler the chance to add
  // children first. HasChildren is not consulted, so expanding a node without an expander reaches
  // the handler as well.
  void Expand(TClassTreeNode node) override {
    if (Hooked) Hooked->HookedExpanding(node);
    F(node)->Expanded = true;
  }
  TClassTreeNode Selected() const override { return C(SelectedNode); }
  void BeginUpdate() override { ++UpdateDepth; }
  void EndUpdate() override { --UpdateDepth; }
  void HookEvents(IClassificationTreeViewHandler& handler) override { Hooked = &handler; }
  // Clears the hook only if it belongs to this handler, so another handler hooked later keeps its
  // events.
  void UnhookEvents(IClassificationTreeViewHandler& handler) override {
    if (Hooked == &handler) Hooked = nullptr;
  }

  // The walk begins at the parent, so a node does not count as below itself; DeleteNode therefore
  // compares the node separately.
  static bool IsBelow(const TFakeNode* node, const TFakeNode* ancestor) {
    for (const TFakeNode* p = node->Parent; p; p = p->Parent)
      if (p == ancestor) return true;
    return false;
  }
};

// Region (admin required, hidden from events) with North > Highlands and South; Trade (hidden
// from bidders, required for events) with Steel; Hidden for nobody but "all", without categories.
const char* ClassesXml =
    "<qn:subdomainclasses xmlns:qn=\"quarnel-node-2.2\">"
    "<qn:subdomainclass subdomainclassid=\"1\" name=\"Region\" adminsetting=\"0\" biddersetting=\"1\" eventsetting=\"2\">"
    "<qn:subdomaincategory subdomaincategoryid=\"11\" name=\"North\">"
    "<qn:subdomaincategory subdomaincategoryid=\"111\" name=\"Highlands\"/></qn:subdomaincategory>"
    "<qn:subdomaincategory subdomaincategoryid=\"12\" name=\"South\"/></qn:subdomainclass>"
    "<qn:subdomainclass subdomainclassid=\"2\" name=\"Trade\" adminsetting=\"1\" biddersetting=\"2\" eventsetting=\"0\">"
    "<qn:subdomaincategory subdomaincategoryid=\"21\" name=\"Steel\"/></qn:subdomainclass>"
    "<qn:subdomainclass subdomainclassid=\"3\" name=\"Hidden\" adminsetting=\"2\" biddersetting=\"2\" eventsetting=\"2\"/>"
    "</qn:subdomainclasses>";

// Not zero, so that the expected images 5 for the root and 6 for a class prove that the handler
// adds the base.
constexpr int ImageBase = 5;

class ClassificationHandler : public ::testing::Test {
protected:
  void SetUp() override {
    Classes = LoadXML(ClassesXml);
    Handler = std::make_unique<TClassificationTreeViewHandler>(Tree, true, ImageBase);
  }

  TClassTreeNode Root() { return Handler->RootNode(); }
  // Finds the first child with this text. If there is none the test is marked as failed but runs
  // on with null, which the tree would read as its top level. The node itself must not be null,
  // since the failure message reads its text.
  TClassTreeNode Child(TClassTreeNode node, const std::string& text) {
    for (int i = 0; i < Tree.ChildCount(node); ++i)
      if (Tree.NodeText(Tree.ChildNode(node, i)) == text) return Tree.ChildNode(node, i);
    ADD_FAILURE() << "no child " << text << " under " << Tree.NodeText(node);
    return nullptr;
  }
  // Expands through the hook and returns the child texts.
  std::string Expand(TClassTreeNode node) {
    Tree.Expand(node);
    return Texts(node);
  }
  // Joins the child texts in tree order, with commas only in between; a node without children
  // gives an empty string.
  std::string Texts(TClassTreeNode node) {
    std::string texts;
    for (int i = 0; i < Tree.ChildCount(node); ++i) texts += (i ? "," : "") + Tree.NodeText(Tree.ChildNode(node, i));
    return texts;
  }
  int State(TClassTreeNode node) { return Tree.StateIndex(node); }
  // The flag says that the click hit the state icon. With false the handler is told of a click
  // beside it, which must not toggle anything.
  void Click(TClassTreeNode node) { Handler->HookedMouseDown(node, true); }

  TFakeTree Tree;
  TXMLNode Classes;
  // Declared after Tree so that it is destroyed first: its destructor still removes nodes from the
  // tree and unhooks itself there.
  std::unique_ptr<TClassificationTreeViewHandler> Handler;
};

// A setting of 2 hides a class. The admin settings are 0, 1, 2 for Region, Trade and Hidden, which
// gives the result of modes 0 and 2. Mode 1 goes by the bidder settings 1, 2, 2 and leaves Region;
// mode 3 goes by the event settings 2, 0, 2 and leaves Trade. Mode 4 shows all three, and so does
// 9, a mode with no filter.
TEST_F(ClassificationHandler, TheFilterModeChoosesTheClasses) {
  struct {
    int Mode;
    const char* Classes;
  } cases[] = {{0, "Region,Trade"}, {1, "Region"}, {2, "Region,Trade"}, {3, "Trade"}, {4, "Region,Trade,Hidden"},
               {9, "Region,Trade,Hidden"}};
  for (const auto& c : cases) {
    Handler->Load(nullptr, TClassificationTreeViewHandler::cmBrowse, c.Mode, Classes, "");
    EXPECT_EQ(Tree.NodeText(Root()), "Classifications");
    EXPECT_EQ(Tree.ImageIndex(Root()), ImageBase);
    EXPECT_EQ(Expand(Root()), c.Classes) << c.Mode;
    EXPECT_EQ(Tree.ImageIndex(Tree.ChildNode(Root(), 0)), ImageBase + 1);
  }
  EXPECT_EQ(Tree.ChildCount(nullptr), 1) << "reloading reuses the one root";
  EXPECT_EQ(Tree.UpdateDepth, 0);
}

TEST_F(ClassificationHandler, AnEmptyClassificationShowsARootWithoutExpander) {
  // An element without classes and an empty node must behave alike. The node is expanded although
  // it has no expander, to show that the hook adds nothing either.
  for (const TXMLNode& classes : {LoadXML("<qn:subdomainclasses xmlns:qn=\"quarnel-node-2.2\"/>"), TXMLNode()}) {
    Handler->Load(nullptr, TClassificationTreeViewHandler::cmBrowse, 0, classes, "");
    EXPECT_FALSE(Tree.HasChildrenFlag(Root()));
    EXPECT_EQ(Expand(Root()), "");
    Handler->ExpandClasses();
    EXPECT_EQ(Tree.ChildCount(Root()), 0);
  }
}

TEST_F(ClassificationHandler, BrowsingDrillsDownThroughTheClassesNotYetOnThePath) {
  std::vector<int> addedKinds;
  // The notice is also sent for the root, which is why the first recorded kind below is nkRoot.
  Handler->SetOnNodeAdded([&](IClassificationTreeViewHandler& sender, TClassTreeNode node) {
    addedKinds.push_back(sender.GetNodeKind(node));
    EXPECT_TRUE(sender.GetNodeXml(node)) << "bound before the notice";
  });
  Handler->Load(nullptr, TClassificationTreeViewHandler::cmBrowse, 0, Classes,
                "<qn:subdomainclassification xmlns:qn=\"quarnel-node-2.2\" objectid=\"7\"/>");
  EXPECT_EQ(Tree.ChildCount(Root()), 0) << "browse mode loads on expansion only";
  Handler->ExpandClasses();
  EXPECT_EQ(Texts(Root()), "Region,Trade");
  const TClassTreeNode region = Child(Root(), "Region");
  EXPECT_EQ(Texts(region), "North,South");
  EXPECT_TRUE(Handler->DrawsBold(region));
  const TClassTreeNode south = Child(region, "South");
  EXPECT_FALSE(Handler->DrawsBold(south));
  EXPECT_TRUE(Tree.HasChildrenFlag(south)) << "a leaf can be narrowed by another class";
  // Region is already on the path to South, so Trade is the one visible class left to narrow by.
  // Hidden stays out in mode 0.
  EXPECT_EQ(Expand(south), "Trade");
  const TClassTreeNode north = Child(region, "North");
  // North has a subcategory of its own, which comes before the classes offered for narrowing.
  EXPECT_EQ(Expand(north), "Highlands,Trade");
  const TClassTreeNode trade = Child(south, "Trade");
  EXPECT_EQ(Expand(trade), "Steel");
  const TClassTreeNode steel = Child(trade, "Steel");
  EXPECT_FALSE(Tree.HasChildrenFlag(steel)) << "both classes are on the path";
  EXPECT_EQ(Expand(steel), "");
  EXPECT_EQ(Handler->GetNodeKind(steel), TClassificationTreeViewHandler::nkCategory);
  EXPECT_EQ(addedKinds.front(), TClassificationTreeViewHandler::nkRoot);

  // The path of the selection, top of the tree first.
  const TXMLNode pairs = LoadXML(Handler->GetSelectedCategoryXml(steel));
  // The prefix is registered per document, so this has to come before the qn: paths are used on
  // the freshly loaded XML.
  SetDocumentSelectionNamespaces(pairs.OwnerDocument(), "xmlns:qn=\"quarnel-node-2.2\"");
  const auto classes = pairs.SelectNodes("qn:subdomainclass").Nodes();
  ASSERT_EQ(classes.size(), 2u) << pairs.Xml();
  EXPECT_EQ(classes[0].GetAttribute("name"), "Region");
  EXPECT_EQ(GetAttribute(classes[0].SelectSingleNode("qn:subdomaincategory"), "name"), "South");
  EXPECT_EQ(classes[1].GetAttribute("name"), "Trade");
  EXPECT_EQ(GetAttribute(classes[1].SelectSingleNode("qn:subdomaincategory"), "subdomaincategoryid"), "21");

  // Trade sits below South, so South is the one category above it; the class Region on the same
  // path is not listed.
  const TXMLNode parents = LoadXML(Handler->GetParentCategoriesXml(trade));
  EXPECT_EQ(parents.NodeName(), "qn:parentsubdomaincategories");
  ASSERT_EQ(parents.ChildNodes().Nodes().size(), 1u);
  EXPECT_EQ(parents.FirstChild().GetAttribute("name"), "South");
  EXPECT_FALSE(LoadXML(Handler->GetParentCategoriesXml(region)).HasChildNodes()) << "a top class has none";

  // Browse mode's class data: the categories on the selection's path, with the data's attributes.
  Tree.SelectedNode = F(steel);
  const TXMLNode path = LoadXML(Handler->GetClassDataXml());
  EXPECT_EQ(path.GetAttribute("objectid"), "7");
  std::string ids;
  for (const TXMLNode& entry : path.ChildNodes()) ids += entry.GetAttribute("subdomaincategoryid") + ";";
  // Runs from the selected node upwards, Steel (21) before South (12), the reverse of the order in
  // GetSelectedCategoryXml.
  EXPECT_EQ(ids, "21;12;");
}

TEST_F(ClassificationHandler, CheckStatesFollowTheTickedCategoriesUpAndDown) {
  Handler->Load(nullptr, TClassificationTreeViewHandler::cmCheck, 0, Classes,
                "<qn:subdomainclassification xmlns:qn=\"quarnel-node-2.2\">"
                "<qn:classdata subdomaincategoryid=\"11\" subdomainclassdataid=\"5\"/></qn:subdomainclassification>");
  // Check mode builds everything at once.
  const TClassTreeNode region = Child(Root(), "Region");
  const TClassTreeNode north = Child(region, "North");
  const TClassTreeNode highlands = Child(north, "Highlands");
  const TClassTreeNode south = Child(region, "South");
  const TClassTreeNode trade = Child(Root(), "Trade");
  const TClassTreeNode steel = Child(trade, "Steel");
  EXPECT_EQ(Texts(north), "Highlands") << "no drill-down in check mode";
  // The saved entry for category 11 ticks North, which implies Highlands below it and Region above
  // it. Trade has no tick beneath it and shows the empty-class state, while categories without a
  // tick are plainly unchecked.
  EXPECT_EQ((std::vector<int>{State(region), State(north), State(highlands), State(south), State(trade), State(steel)}),
            (std::vector<int>{csImplied, csChecked, csImplied, csUnchecked, csClassEmpty, csUnchecked}));
  // Showing the ticks that came with the data does not count as a change.
  EXPECT_FALSE(Handler->Changed());

  Click(steel);
  EXPECT_EQ(State(steel), csChecked);
  EXPECT_EQ(State(trade), csImplied);
  EXPECT_TRUE(Handler->Changed());
  // Implied and empty-class states do not toggle.
  Click(highlands);
  Click(trade);
  EXPECT_EQ(State(highlands), csImplied);
  EXPECT_EQ(State(trade), csImplied);
  Handler->HookedMouseDown(south, false);
  EXPECT_EQ(State(south), csUnchecked) << "a click beside the state icon";

  // Removes the last tick in Region, so both implied states go with it: Highlands becomes
  // unchecked and Region falls back to the empty-class state.
  Click(north);
  EXPECT_EQ(State(north), csUnchecked);
  EXPECT_EQ(State(highlands), csUnchecked);
  EXPECT_EQ(State(region), csClassEmpty);

  // North was saved: flagged deleted. Steel is new: added as modified.
  TXMLNode data = LoadXML(Handler->GetClassDataXml());
  SetDocumentSelectionNamespaces(data.OwnerDocument(), "xmlns:qn=\"quarnel-node-2.2\"");
  EXPECT_EQ(GetAttribute(data.SelectSingleNode("qn:classdata[@subdomaincategoryid = '11']"), "deleted"), "true");
  EXPECT_EQ(GetAttribute(data.SelectSingleNode("qn:classdata[@subdomaincategoryid = '21']"), "modified"), "true");

  // Unchecking the unsaved one removes it; checking North again drops the flag, no second entry.
  Click(steel);
  Click(north);
  // The earlier data was parsed from a text copy and does not follow later clicks, so the XML is
  // fetched again and its new document needs the prefix once more.
  data = LoadXML(Handler->GetClassDataXml());
  SetDocumentSelectionNamespaces(data.OwnerDocument(), "xmlns:qn=\"quarnel-node-2.2\"");
  EXPECT_FALSE(data.SelectSingleNode("qn:classdata[@subdomaincategoryid = '21']"));
  ASSERT_EQ(data.SelectNodes("qn:classdata[@subdomaincategoryid = '11']").Nodes().size(), 1u);
  EXPECT_FALSE(data.SelectSingleNode("qn:classdata[@subdomaincategoryid = '11']").HasAttribute("deleted"));
  EXPECT_EQ(Handler->GetCheckState(north), csChecked);
}

// A class is required when its setting for the mode is 0: Region by its admin setting in mode 0,
// Trade by its event setting in mode 3. Category 111 lies two levels down and still satisfies
// Region, but does nothing for Trade. Mode 2 shows the same classes as mode 0 yet requires none,
// and mode 4 requires none either. An empty Error stands for a check that passes.
TEST_F(ClassificationHandler, RequiredClassesNeedACheckedCategory) {
  struct {
    int Mode;
    const char* ClassData;
    const char* Error;
  } cases[] = {
      {0, "", "The class \"Region\" is required to have at least one checked category.  Please check one of the "
              "categories and try again."},
      {0, "<qn:classdata subdomaincategoryid=\"111\"/>", ""},
      {3, "<qn:classdata subdomaincategoryid=\"111\"/>",
       "The class \"Trade\" is required to have at least one checked category.  Please check one of the categories "
       "and try again."},
      {3, "<qn:classdata subdomaincategoryid=\"21\"/>", ""},
      {2, "", ""},
      {4, "", ""},
  };
  for (const auto& c : cases) {
    Handler->Load(nullptr, TClassificationTreeViewHandler::cmCheck, c.Mode, Classes,
                  std::string("<qn:subdomainclassification xmlns:qn=\"quarnel-node-2.2\">") + c.ClassData +
                      "</qn:subdomainclassification>");
    EXPECT_EQ(MessageOf([&] { Handler->ValidateRequiredClasses(); }), c.Error) << c.Mode << c.ClassData;
  }
}

TEST_F(ClassificationHandler, TheSubtreeMovesWithItsParentAndGoesWithTheHandler) {
  const TClassTreeNode first = Tree.AddChildNode(nullptr, "first", 0);
  const TClassTreeNode second = Tree.AddChildNode(nullptr, "second", 0);
  // No Load has run yet, so the hook must have been set by the constructor.
  EXPECT_EQ(Tree.Hooked, static_cast<IClassificationTreeViewHandler*>(Handler.get()));
  Handler->Load(first, TClassificationTreeViewHandler::cmBrowse, 0, Classes, "");
  const TClassTreeNode root = Root();
  Handler->ExpandClasses();
  EXPECT_TRUE(Handler->IsOwnNode(Child(Child(root, "Region"), "North")));
  EXPECT_FALSE(Handler->IsOwnNode(first));
  Handler->Load(first, TClassificationTreeViewHandler::cmBrowse, 0, Classes, "");
  EXPECT_EQ(Root(), root) << "the same parent keeps the root";
  EXPECT_EQ(Tree.ChildCount(root), 0) << "its children are built again";

  // Moving to another parent deletes the old root, so the handle in root is dangling from here on
  // and the code below asks Root() again.
  Handler->Load(second, TClassificationTreeViewHandler::cmBrowse, 0, Classes, "");
  EXPECT_EQ(Tree.ChildCount(first), 0) << "no orphan root under the old parent";
  ASSERT_EQ(Tree.ChildCount(second), 1);
  // A node the tree deletes on its own loses its binding.
  Handler->ExpandClasses();
  const TClassTreeNode region = Child(Root(), "Region");
  // Only the binding is dropped. The node stays in the tree, so its handle may still be used for
  // the query that follows.
  Handler->NodeDeleted(region);
  EXPECT_FALSE(Handler->GetNodeXml(region));

  // The handler's destructor takes its root out from under second and unhooks itself; first and
  // second belong to the tree and remain.
  Handler.reset();
  EXPECT_EQ(Tree.ChildCount(second), 0);
  EXPECT_EQ(Tree.Hooked, nullptr);
}

}  // namespace
