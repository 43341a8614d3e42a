// Tree helpers under the offscreen platform: node helpers and their factory, moves, deletion,
// copy, cut and paste through the program's clipboard format, check boxes, multi-selection and
// the start of drags.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>

#include <memory>
#include <string>
#include <vector>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/shell/ui/UnitCheckBoxImageList.h"
#include "client/shell/ui/UnitTreeViewHelper.h"

namespace {

// Builds small trees of folder objects and drives a tree helper over them with direct calls, the
// clipboard and synthetic mouse events. Each folder is owned by the fixture and shown by a node
// helper; tests find nodes by caption and compare the whole tree as one string. The test classes
// record what the tree helper asks for, namely pastes, moves and drag starts, and supply its clock
// and sort order. The clipboard, the paste record and the XML namespaces outlive a single test, so
// SetUp resets them before the tree is made.
class TTreeFolder : public TQVDataObject {
  QV_DATA_OBJECT(TTreeFolder, TQVDataObject)
public:
  // The key that FindChildByID searches by. It also appears in copied XML, as the attribute
  // folderid.
  TQVIDProperty* GetIDProperty() override { return &GetPropertyNoDefault<TQVIDProperty>("folderid"); }
  TQVStringProperty& GetName() { return GetProperty<TQVStringProperty>("name", ""); }
};

}  // namespace

// The class name given here is the one the missing-helper error reports, and the qn prefix of the
// element name is bound by kNamespaces.
const TQVDataObjectClass TTreeFolder::ClassInfo =
    TQVDataObjectClass::Of<TTreeFolder>("TTreeFolder").WithElementName("qn:treefolder");

namespace {

// Without this binding the prefix in "qn:treefolder" would be undeclared in the XML that copy and
// paste exchange.
constexpr const char* kNamespaces = "xmlns:qn=\"quarnel-node-2.2\"";

// One paste as seen by the receiving helper: the caption of the node pasted on and the object's
// XML. Text is kept instead of a pointer, so the record stays readable whatever becomes of the
// object.
struct TPasted {
  std::string Target;
  std::string Xml;
};

class TFolderHelper : public TTreeNodeHelper {
public:
  int GetImageIndex() override { return 6; }
  std::string GetText() override {
    // The cast is unchecked, so these helpers may be given TTreeFolder objects only; the fixture's
    // Folder makes nothing else.
    return static_cast<TTreeFolder*>(DataObject())->GetName().GetAsString();
  }
  // The state image is derived from the flag, which is why ToggleCheck refreshes the node after
  // changing it.
  int GetStateIndex() override { return Checked ? CBSCHECKED : CBSUNCHECKED; }
  void ToggleCheck() override {
    Checked = !Checked;
    RefreshNode();
  }
  // Records the paste and returns null without making a node, so pasting leaves the layout as it
  // was. The check on beforeNode pins down that a paste names no node to insert before.
  TTreeNode* InsertDataObject(TQVDataObject* dataObject, TTreeNode* beforeNode) override {
    EXPECT_EQ(beforeNode, nullptr);
    Pasted.push_back({GetText(), dataObject->GetXML()});
    return nullptr;
  }
  bool Checked = false;
  // Static, because the tree creates the helpers itself and a paste may land on any of them. SetUp
  // empties it, or pastes from an earlier test would be counted.
  static inline std::vector<TPasted> Pasted;
};

// Adds nothing but a distinct type. A search for TFolderHelper finds these too, while a search for
// TOtherHelper passes plain folder helpers by.
class TOtherHelper : public TFolderHelper {};

// A clock the test sets, a record of started drags and of moves.
class TTestTreeHelper : public TTreeViewHelper {
public:
  using TTreeViewHelper::TTreeViewHelper;
  // Notes the move as "a2>C", with "-" for a null target, and reports success while the tree stays
  // unchanged. Tests can therefore still find the node in its old place afterwards.
  bool MoveNode(TTreeNode* source, TTreeNode* target) override {
    Moves.push_back(source->Text() + ">" + (target ? target->Text() : std::string("-")));
    return true;
  }
  // With ByName off the base compare decides, so one test can sort the same tree both ways.
  int CompareHelpers(TTreeNodeHelper* a, TTreeNodeHelper* b) override {
    if (!ByName) return TTreeViewHelper::CompareHelpers(a, b);
    return a->GetText().compare(b->GetText());
  }
  // Counted in days, so adding 0.5 / 86400 is half a second. It advances only when a test changes
  // it, which keeps the drag timing independent of the machine's speed.
  TDateTime Clock = 45000.0;
  int Drags = 0;
  bool ByName = false;
  std::vector<std::string> Moves;

protected:
  TDateTime CurrentTime() const override { return Clock; }
  // Counts the request instead of starting a drag, so a test can go on sending mouse events.
  void StartDrag() override { ++Drags; }
};

class TreeViewHelperTest : public ::testing::Test {
protected:
  // The parameterized suite inherits this, so a full run registers the class once for each of the
  // two suites, and registration has to accept the repeat.
  static void SetUpTestSuite() { RegisterDataObjectClass(TTreeFolder::ClassInfo); }

  void SetUp() override {
    SetPacketKey("TreeHelperTestKey-9Rk2");
    // The namespaces are a global; the former value is kept so that TearDown can put it back for
    // other tests.
    FSavedNamespaces = GQVDataObjectXMLNamespaces;
    GQVDataObjectXMLNamespaces = kNamespaces;
    // The clipboard belongs to the application, so content left by an earlier test would otherwise
    // still be there to paste.
    QGuiApplication::clipboard()->clear();
    TFolderHelper::Pasted.clear();
    Tree = std::make_unique<TTreeView>();
    Tree->resize(300, 400);
    Tree->show();
    Helper = std::make_unique<TTestTreeHelper>(Tree.get());
  }
  void TearDown() override {
    // The helper goes first because it hands its handlers back to the tree, which must still
    // exist. The data objects live in the fixture and go last, after the nodes that refer to them.
    Helper.reset();
    Tree.reset();
    GQVDataObjectXMLNamespaces = FSavedNamespaces;
    ClearPacketKey();
  }

  // Makes a folder that the fixture owns. The returned pointer stays valid when Objects grows,
  // since only the unique_ptrs move and not the folders. An empty id leaves the key property
  // untouched.
  TQVDataObject* Folder(const std::string& name, const std::string& id = {}) {
    auto folder = TTreeFolder::Create();
    folder->GetName().SetAsString(name);
    if (!id.empty()) folder->GetIDProperty()->SetAsString(id);
    Objects.push_back(std::move(folder));
    return Objects.back().get();
  }
  TTreeNode* Root(const std::string& name) {
    return Helper->AddRootNode(Folder(name), TreeNodeHelperClassOf<TFolderHelper>());
  }
  // The parent must already carry a helper, as the result of FromNode is used unchecked.
  TTreeNode* Child(TTreeNode* parent, const std::string& name) {
    return TTreeNodeHelper::FromNode(parent)->AddChild(Folder(name), TreeNodeHelperClassOf<TFolderHelper>());
  }

  // The tree as "A(a1,a2),B" in captions.
  std::string Layout() const {
    std::string text;
    for (int i = 0; i < Tree->TopLevelCount(); ++i) {
      if (i) text += ",";
      text += LayoutOf(Tree->TopLevelNode(i));
    }
    return text;
  }
  // Goes down depth first and writes a leaf as its bare caption, so nesting shows as brackets: a3
  // placed under a2 gives "A(a1,a2(a3))".
  static std::string LayoutOf(TTreeNode* node) {
    std::string text = node->Text();
    if (node->Count() == 0) return text;
    text += "(";
    for (int i = 0; i < node->Count(); ++i) text += (i ? "," : "") + LayoutOf(node->Item(i));
    return text + ")";
  }
  // Walks the nodes in tree order and returns the first match, or null if there is none. Captions
  // need to be unique within a tree for this to name one node.
  TTreeNode* Find(const std::string& caption) const {
    for (TTreeNode* node = Tree->GetFirstNode(); node; node = node->GetNext())
      if (node->Text() == caption) return node;
    return nullptr;
  }
  // A tree A(a1,a2,a3),B(b1),C(c1).
  void BuildSample() {
    TTreeNode* a = Root("A");
    Child(a, "a1");
    Child(a, "a2");
    Child(a, "a3");
    Child(Root("B"), "b1");
    Child(Root("C"), "c1");
    Tree->expandAll();
  }
  // Aims at a point given from the item's left edge at half its height, by default 30 pixels in.
  // The node's parents must be expanded, since Qt gives an empty rectangle for an item that is not
  // shown; BuildSample sees to that.
  void Mouse(QEvent::Type type, TTreeNode* node, Qt::MouseButton button,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier, QPoint offset = {30, 0}) {
    const QRect rect = Tree->visualItemRect(node);
    MouseAt(type, QPoint(rect.left(), rect.center().y()) + offset, button, modifiers);
  }
  void MouseAt(QEvent::Type type, QPoint point, Qt::MouseButton button,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Qt keeps the button that caused an event apart from the buttons held during it. A press has
    // the button in both, a move has it only among those held, and a release has it only as the
    // cause.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(point), Tree->viewport()->mapToGlobal(QPointF(point)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, buttons, modifiers);
    // Item views take their mouse input through the viewport. sendEvent delivers at once, so the
    // effects can be checked on the next line.
    QCoreApplication::sendEvent(Tree->viewport(), &event);
  }

  std::vector<std::unique_ptr<TQVDataObject>> Objects;
  std::unique_ptr<TTreeView> Tree;
  std::unique_ptr<TTestTreeHelper> Helper;

private:
  std::string FSavedNamespaces;
};

TEST_F(TreeViewHelperTest, NodesCarryHelpersThatShowTheirObjects) {
  BuildSample();
  EXPECT_EQ(Layout(), "A(a1,a2,a3),B(b1),C(c1)");
  TTreeNode* a2 = Find("a2");
  auto* helper = dynamic_cast<TFolderHelper*>(TTreeViewHelper::NodeHelper(a2));
  ASSERT_NE(helper, nullptr);
  EXPECT_EQ(helper->Node(), a2);
  EXPECT_EQ(helper->TreeHelper(), Helper.get());
  EXPECT_EQ(a2->ImageIndex(), 6);
  EXPECT_EQ(a2->SelectedIndex(), 6);

  // Other data in a node is no helper.
  TTreeNode* plain = Tree->AddChild(nullptr, "plain");
  // Nodes may hold data of any type, so NodeHelper has to recognise a helper by its type and give
  // null for the rest.
  plain->SetData(std::make_shared<int>(5));
  EXPECT_EQ(TTreeViewHelper::NodeHelper(plain), nullptr);
  EXPECT_EQ(TTreeViewHelper::NodeHelper(nullptr), nullptr);

  // A helper's own data replaced by other data no longer counts either.
  TTreeNode* c1 = Find("c1");
  c1->SetData(std::make_shared<int>(7));
  EXPECT_EQ(TTreeViewHelper::NodeHelper(c1), nullptr);

  Tree->SetSelected(a2);
  // The path joins the captions from the root down to the selected node; a root gives its caption
  // alone.
  EXPECT_EQ(Helper->SelectedPath("/"), "A/a2");
  Tree->SetSelected(Find("B"));
  EXPECT_EQ(Helper->SelectedPath("/"), "B");
}

TEST_F(TreeViewHelperTest, FindsHelpersByClassAndKey) {
  TTreeNode* a = Root("A");
  TTreeNodeHelper::FromNode(a)->AddChild(Folder("x", "12"), TreeNodeHelperClassOf<TFolderHelper>());
  TTreeNode* other =
      TTreeNodeHelper::FromNode(a)->AddChild(Folder("y", "13"), TreeNodeHelperClassOf<TOtherHelper>());
  Helper->AddRootNode(Folder("R"), TreeNodeHelperClassOf<TOtherHelper>());

  TTreeNodeHelper* root = TTreeNodeHelper::FromNode(a);
  // x comes first but is a plain folder helper, so the search by class passes over it to y.
  EXPECT_EQ(root->FindChild<TOtherHelper>(), TTreeNodeHelper::FromNode(other));
  EXPECT_EQ(root->FindChildByID<TFolderHelper>("13"), TTreeNodeHelper::FromNode(other));
  // Key and class must both match: "12" exists, but on a helper that is not a TOtherHelper.
  EXPECT_EQ(root->FindChildByID<TOtherHelper>("12"), nullptr);
  EXPECT_EQ(root->FindChildByID<TFolderHelper>(""), nullptr);
  EXPECT_EQ(Helper->FindRootHelper<TOtherHelper>()->GetText(), "R");
  // The search for an ancestor begins with the helper itself, not with its parent.
  EXPECT_EQ(TTreeNodeHelper::FromNode(other)->FindAncestor<TOtherHelper>(), TTreeNodeHelper::FromNode(other));
  auto* plainOnly = TTreeNodeHelper::FromNode(other)->FindAncestor<TFolderHelper>();
  EXPECT_EQ(plainOnly, TTreeNodeHelper::FromNode(other));  // an other helper is a folder helper too
}

TEST_F(TreeViewHelperTest, BaseFactoryHasNoHelperClass) {
  TQVDataObject* folder = Folder("A");
  try {
    // No helper class is passed, so the base factory has to choose one, and it throws for every
    // type it cannot serve.
    Helper->AddRootNode(folder);
    FAIL() << "no error";
  } catch (const EQuarnelError& error) {
    EXPECT_EQ(error.Message(), "No helper class available for data type: TTreeFolder");
  }
  // The failed call must leave the tree empty; the text is printed only if this check fails.
  EXPECT_EQ(Tree->TopLevelCount(), 0) << "the node without a helper stays behind";
}

// One row of the move table: the caption to find, the method to call on its helper and the layout
// expected afterwards. The member pointer lets one test body serve each kind of move.
struct TMoveCase {
  const char* Node;
  void (TTreeNodeHelper::*Move)();
  const char* Expected;
};

class TreeViewHelperMoves : public TreeViewHelperTest, public ::testing::WithParamInterface<TMoveCase> {};

TEST_P(TreeViewHelperMoves, MoveAsTheyShould) {
  BuildSample();
  TTreeNode* node = Find(GetParam().Node);
  Tree->SetSelected(node);
  (TTreeNodeHelper::FromNode(node)->*GetParam().Move)();
  EXPECT_EQ(Layout(), GetParam().Expected);
  // The comparison is by pointer, so a move must keep the same node and not put a new one in its
  // place.
  EXPECT_EQ(Tree->Selected(), node) << "the moved node stays selected";
  EXPECT_EQ(TTreeNodeHelper::FromNode(node)->Node(), node);
}

// Moving up or down swaps a node with its neighbour and takes its children along. Outdent puts the
// node right after its former parent, so a2 lands between A and B. Indent makes it the last child
// of its previous sibling, so B with b1 goes behind a3 under A.
INSTANTIATE_TEST_SUITE_P(
    Moves, TreeViewHelperMoves,
    ::testing::Values(TMoveCase{"a2", &TTreeNodeHelper::MoveUp, "A(a2,a1,a3),B(b1),C(c1)"},
                      TMoveCase{"a1", &TTreeNodeHelper::MoveDown, "A(a2,a1,a3),B(b1),C(c1)"},
                      TMoveCase{"a2", &TTreeNodeHelper::MoveDown, "A(a1,a3,a2),B(b1),C(c1)"},
                      TMoveCase{"B", &TTreeNodeHelper::MoveDown, "A(a1,a2,a3),C(c1),B(b1)"},
                      TMoveCase{"a2", &TTreeNodeHelper::Outdent, "A(a1,a3),a2,B(b1),C(c1)"},
                      TMoveCase{"c1", &TTreeNodeHelper::Outdent, "A(a1,a2,a3),B(b1),C,c1"},
                      TMoveCase{"B", &TTreeNodeHelper::Indent, "A(a1,a2,a3,B(b1)),C(c1)"},
                      TMoveCase{"a3", &TTreeNodeHelper::Indent, "A(a1,a2(a3)),B(b1),C(c1)"}));

TEST_F(TreeViewHelperTest, MoveAbilitiesFollowThePosition) {
  BuildSample();
  TTreeNodeHelper* a1 = TTreeNodeHelper::FromNode(Find("a1"));
  TTreeNodeHelper* a3 = TTreeNodeHelper::FromNode(Find("a3"));
  TTreeNodeHelper* root = TTreeNodeHelper::FromNode(Find("A"));
  EXPECT_FALSE(a1->CanMoveUp());
  EXPECT_TRUE(a1->CanMoveDown());
  // The first child has no previous sibling that could become its parent.
  EXPECT_FALSE(a1->CanIndent());
  EXPECT_TRUE(a1->CanOutdent());
  EXPECT_TRUE(a3->CanMoveUp());
  EXPECT_FALSE(a3->CanMoveDown());
  EXPECT_FALSE(root->CanOutdent());
  // TFolderHelper overrides none of these calls, so the answers are those of the base class, which
  // refuses both the move and the drop.
  EXPECT_FALSE(root->MoveTo(Find("B")));
  EXPECT_FALSE(root->CanAcceptDrop(a1));
  EXPECT_FALSE(root->AcceptDrop(a1));
}

TEST_F(TreeViewHelperTest, DeletingMovesTheSelectionOffFirst) {
  BuildSample();
  TTreeNode* a2 = Find("a2");
  Tree->SetSelected(a2);
  Helper->DeleteNode(TTreeNodeHelper::FromNode(a2));
  // A deleted child passes the selection to its parent, even though a1 and a3 are still there as
  // siblings.
  EXPECT_EQ(Tree->Selected(), Find("A"));

  Helper->DeleteNode(TTreeNodeHelper::FromNode(Find("a3")));
  EXPECT_EQ(Tree->Selected(), Find("A")) << "an unselected node leaves the selection alone";
  EXPECT_EQ(Layout(), "A(a1),B(b1),C(c1)");

  // A root with the selection below it: its previous sibling, else the next.
  Tree->SetSelected(Find("c1"));
  Helper->DeleteNode(TTreeNodeHelper::FromNode(Find("C")));
  EXPECT_EQ(Tree->Selected(), Find("B"));
  Tree->SetSelected(Find("A"));
  // A is the first root and has no previous sibling, so the selection, which is on A itself this
  // time, goes forward to B.
  Helper->DeleteNode(TTreeNodeHelper::FromNode(Find("A")));
  EXPECT_EQ(Tree->Selected(), Find("B"));

  // Deleting the children of a node whose descendant is selected selects the node.
  Tree->SetSelected(Find("b1"));
  TTreeNodeHelper::FromNode(Find("B"))->DeleteChildren();
  EXPECT_EQ(Tree->Selected(), Find("B"));
  EXPECT_EQ(Layout(), "B");
}

TEST_F(TreeViewHelperTest, CopyAndPastePassCopiesToTheSelectedNode) {
  BuildSample();
  // Gives the copied object a key, so that the checks below can see it come through the clipboard
  // along with the name.
  static_cast<TTreeFolder*>(TTreeNodeHelper::FromNode(Find("a1"))->DataObject())->GetIDProperty()->SetAsString("41");
  Tree->SetSelected(Find("a1"));
  Helper->CopySelected();
  EXPECT_TRUE(Helper->Clipboard().HasData());
  EXPECT_TRUE(Helper->Clipboard().IsOwnData());

  Tree->SetSelected(Find("B"));
  Helper->Paste();
  ASSERT_EQ(TFolderHelper::Pasted.size(), 1u);
  EXPECT_EQ(TFolderHelper::Pasted[0].Target, "B");
  // Looks for single attributes instead of comparing the whole text, so attribute order and
  // further content do not matter.
  EXPECT_NE(TFolderHelper::Pasted[0].Xml.find("name=\"a1\""), std::string::npos);
  EXPECT_NE(TFolderHelper::Pasted[0].Xml.find("folderid=\"41\""), std::string::npos);
  // MoveNode is used for cut nodes only; a copied one arrives through InsertDataObject.
  EXPECT_TRUE(Helper->Moves.empty());

  // Pasting again pastes again; the set stays on the clipboard.
  Helper->Paste();
  EXPECT_EQ(TFolderHelper::Pasted.size(), 2u);

  // Copying without a selection empties the clipboard, and paste then does nothing.
  Tree->SetSelected(nullptr);
  Helper->CopySelected();
  EXPECT_FALSE(Helper->Clipboard().HasData());
  Tree->SetSelected(Find("B"));
  Helper->Paste();
  EXPECT_EQ(TFolderHelper::Pasted.size(), 2u);
}

TEST_F(TreeViewHelperTest, CutAndPasteMovesTheCutNode) {
  BuildSample();
  Tree->SetSelected(Find("a1"));
  Helper->CutSelected();
  EXPECT_EQ(Helper->CutNode(), Find("a1"));
  EXPECT_TRUE(TTreeViewHelper::IsNodeCut(Find("a1")));

  // Cutting another node clears the first one's cut state.
  Tree->SetSelected(Find("a2"));
  Helper->CutSelected();
  EXPECT_FALSE(TTreeViewHelper::IsNodeCut(Find("a1")));
  EXPECT_TRUE(TTreeViewHelper::IsNodeCut(Find("a2")));

  Tree->SetSelected(Find("C"));
  Helper->Paste();
  // The clipboard still holds this tree's own cut, so Paste calls MoveNode and passes no copy to
  // C's helper.
  EXPECT_EQ(Helper->Moves, std::vector<std::string>{"a2>C"});
  EXPECT_TRUE(TFolderHelper::Pasted.empty());
  // The first paste uses the cut up. If the node stayed marked, the next paste would move it a
  // second time.
  EXPECT_EQ(Helper->CutNode(), nullptr);
  EXPECT_FALSE(TTreeViewHelper::IsNodeCut(Find("a2")));

  // The cut set is pasted as copies from then on.
  Helper->Paste();
  EXPECT_EQ(Helper->Moves.size(), 1u);
  EXPECT_EQ(TFolderHelper::Pasted.size(), 1u);
}

TEST_F(TreeViewHelperTest, CutDataReplacedOnTheClipboardIsPastedAsCopies) {
  BuildSample();
  Tree->SetSelected(Find("a1"));
  Helper->CutSelected();
  // Another tree copies its own node: the clipboard no longer holds this tree's cut.
  TTreeView otherTree;
  // Shares the application's clipboard with the first helper but keeps its own selection and cut
  // node. Declared after its tree, it is destroyed before it.
  TTestTreeHelper other(&otherTree);
  other.AddRootNode(Folder("elsewhere"), TreeNodeHelperClassOf<TFolderHelper>());
  otherTree.SetSelected(otherTree.GetFirstNode());
  other.CopySelected();

  Tree->SetSelected(Find("B"));
  Helper->Paste();
  // A remembered cut node is not enough for a move: the clipboard must still hold that cut.
  // Otherwise a1 would be moved here although the user last copied "elsewhere".
  EXPECT_TRUE(Helper->Moves.empty());
  ASSERT_EQ(TFolderHelper::Pasted.size(), 1u);
  EXPECT_NE(TFolderHelper::Pasted[0].Xml.find("elsewhere"), std::string::npos);
  // The outdated cut is dropped as well, so a later paste cannot move a1 either.
  EXPECT_EQ(Helper->CutNode(), nullptr);
}

TEST_F(TreeViewHelperTest, ACutNodeThatIsDeletedIsForgotten) {
  BuildSample();
  Tree->SetSelected(Find("b1"));
  Helper->CutSelected();
  Helper->DeleteNode(TTreeNodeHelper::FromNode(Find("b1")));
  // Deleting the node must clear the reference to it, or the next paste would work on a node that
  // no longer exists.
  EXPECT_EQ(Helper->CutNode(), nullptr);
  Tree->SetSelected(Find("C"));
  Helper->Paste();
  EXPECT_TRUE(Helper->Moves.empty());
  // The object's XML went to the clipboard with the cut, so it can still be pasted as a copy after
  // its node is gone.
  EXPECT_EQ(TFolderHelper::Pasted.size(), 1u);
}

TEST_F(TreeViewHelperTest, ForeignClipboardContentIsNotPasted) {
  BuildSample();
  auto* mime = new QMimeData();
  mime->setText("plain text");
  // The clipboard takes ownership of the data, so it is not deleted here.
  QGuiApplication::clipboard()->setMimeData(mime);
  Tree->SetSelected(Find("B"));
  Helper->Paste();
  EXPECT_TRUE(TFolderHelper::Pasted.empty());
}

TEST_F(TreeViewHelperTest, CheckBoxesShowStateImagesAndToggleOnTheirIcon) {
  BuildSample();
  TTreeNode* b = Find("B");
  EXPECT_EQ(Helper->StateImages(), nullptr);
  EXPECT_TRUE(Helper->StateIconRect(b).isEmpty()) << "no state image with check boxes off";

  Helper->SetCheckBoxes(true);
  TImageListCheckBoxState* images = Helper->StateImages();
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(images->Count(), 5);
  Helper->SetCheckBoxes(false);
  Helper->SetCheckBoxes(true);
  EXPECT_EQ(Helper->StateImages(), images) << "the list is made once";

  std::vector<TTreeNode*> changed;
  Helper->OnCheckStateChanged = [&](TTreeViewHelper*, TTreeNode* node) { changed.push_back(node); };
  // Read only after check boxes are on, because the rectangle is empty without state images.
  const QRect icon = Helper->StateIconRect(b);
  ASSERT_FALSE(icon.isEmpty());
  MouseAt(QEvent::MouseButtonPress, icon.center(), Qt::LeftButton);
  MouseAt(QEvent::MouseButtonRelease, icon.center(), Qt::LeftButton);
  EXPECT_TRUE(static_cast<TFolderHelper*>(TTreeNodeHelper::FromNode(b))->Checked);
  // Press and release together make one toggle and one notification; a second toggle would also
  // set Checked back to false.
  EXPECT_EQ(changed, std::vector<TTreeNode*>{b});

  // A press on the caption is no toggle.
  Mouse(QEvent::MouseButtonPress, b, Qt::LeftButton, Qt::NoModifier, QPoint(icon.width() + 40, 0));
  EXPECT_EQ(changed.size(), 1u);
}

TEST_F(TreeViewHelperTest, RightPressSelectsAndPressesSetTheAnchor) {
  BuildSample();
  Mouse(QEvent::MouseButtonPress, Find("b1"), Qt::RightButton);
  EXPECT_EQ(Tree->Selected(), Find("b1"));
  Mouse(QEvent::MouseButtonPress, Find("a2"), Qt::LeftButton);
  EXPECT_EQ(Tree->Selected(), Find("a2"));
  EXPECT_EQ(Helper->AnchorNode(), Find("a2"));
}

TEST_F(TreeViewHelperTest, MultiSelectionFlagsRangesAndTogglesTheAnchor) {
  BuildSample();
  Helper->SetMultiSelect(true);
  // A plain press makes a2 the anchor from which the shift press below extends the range.
  Mouse(QEvent::MouseButtonPress, Find("a2"), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, Find("a2"), Qt::LeftButton);
  ASSERT_EQ(Helper->AnchorNode(), Find("a2"));

  Mouse(QEvent::MouseButtonPress, Find("b1"), Qt::LeftButton, Qt::ShiftModifier);
  std::string flagged;
  for (TTreeNode* node = Tree->GetFirstNode(); node; node = node->GetNext())
    if (TTreeNodeHelper::FromNode(node)->IsSelected()) flagged += node->Text() + " ";
  // The range follows the order on screen and crosses parents: from a2 through a3 and the root B
  // down to b1. A and a1 lie before the anchor and C after the end, so they stay unflagged.
  EXPECT_EQ(flagged, "a2 a3 B b1 ");

  // Switching off leaves only the tree's own selection flagged.
  Helper->SetMultiSelect(false);
  flagged.clear();
  for (TTreeNode* node = Tree->GetFirstNode(); node; node = node->GetNext())
    if (TTreeNodeHelper::FromNode(node)->IsSelected()) flagged += node->Text() + " ";
  EXPECT_EQ(flagged, Tree->Selected()->Text() + " ");

  // Without multi-select, selecting a helper selects its node.
  TTreeNodeHelper::FromNode(Find("C"))->SetSelected(true);
  EXPECT_EQ(Tree->Selected(), Find("C"));
  Helper->SetMultiSelect(true);
  TTreeNodeHelper::FromNode(Find("a1"))->SetSelected(true);
  EXPECT_TRUE(TTreeNodeHelper::FromNode(Find("a1"))->IsSelected());
  // With multi-select on, SetSelected changes only the helper's flag, and the tree's own selection
  // stays where it was.
  EXPECT_EQ(Tree->Selected(), Find("C"));

  // Ctrl on the anchor (the selected node) inverts its flag.
  Mouse(QEvent::MouseButtonPress, Find("a1"), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, Find("a1"), Qt::LeftButton);
  ASSERT_EQ(Helper->AnchorNode(), Find("a1"));
  ASSERT_TRUE(TTreeNodeHelper::FromNode(Find("a1"))->IsSelected());
  // The flag goes from set to cleared here and back to set at the second Ctrl press, with a
  // release between them so that each counts as a press of its own.
  Mouse(QEvent::MouseButtonPress, Find("a1"), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_FALSE(TTreeNodeHelper::FromNode(Find("a1"))->IsSelected());
  Mouse(QEvent::MouseButtonRelease, Find("a1"), Qt::LeftButton, Qt::ControlModifier);
  Mouse(QEvent::MouseButtonPress, Find("a1"), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_TRUE(TTreeNodeHelper::FromNode(Find("a1"))->IsSelected());
}

TEST_F(TreeViewHelperTest, DragsStartOnlySoonAfterThePressAndPastTheThreshold) {
  BuildSample();
  TTreeNode* a1 = Find("a1");
  const QRect rect = Tree->visualItemRect(a1);
  const QPoint press(rect.left() + 30, rect.center().y());

  // Dragging off: nothing.
  MouseAt(QEvent::MouseButtonPress, press, Qt::LeftButton);
  MouseAt(QEvent::MouseMove, press + QPoint(10, 0), Qt::LeftButton);
  MouseAt(QEvent::MouseMove, press + QPoint(20, 0), Qt::LeftButton);
  MouseAt(QEvent::MouseButtonRelease, press + QPoint(20, 0), Qt::LeftButton);
  EXPECT_EQ(Helper->Drags, 0);

  Helper->SetDragEnabled(true);
  MouseAt(QEvent::MouseButtonPress, press, Qt::LeftButton);
  // Half a second, within the one second during which a press can still become a drag.
  Helper->Clock += 0.5 / 86400;
  MouseAt(QEvent::MouseMove, press + QPoint(1, 0), Qt::LeftButton);
  EXPECT_EQ(Helper->Drags, 0) << "not before the mouse went 3 pixels on";
  MouseAt(QEvent::MouseMove, press + QPoint(2, 0), Qt::LeftButton);
  EXPECT_EQ(Helper->Drags, 0);
  // The distance counts from the press and not from the last move: this step is only 2 pixels, but
  // the mouse is now 4 pixels away, past the threshold of 3.
  MouseAt(QEvent::MouseMove, press + QPoint(4, 0), Qt::LeftButton);
  EXPECT_EQ(Helper->Drags, 1);
  MouseAt(QEvent::MouseButtonRelease, press + QPoint(4, 0), Qt::LeftButton);

  // More than a second after the press: no drag.
  MouseAt(QEvent::MouseButtonPress, press, Qt::LeftButton);
  Helper->Clock += 1.5 / 86400;
  // The distance is ample at each step, so only the 1.5 seconds that have passed can hold the drag
  // back. The count stays at the 1 from before.
  for (int dx : {5, 10, 20}) MouseAt(QEvent::MouseMove, press + QPoint(dx, 0), Qt::LeftButton);
  MouseAt(QEvent::MouseButtonRelease, press + QPoint(20, 0), Qt::LeftButton);
  EXPECT_EQ(Helper->Drags, 1);

  // After a release the old press no longer counts.
  Helper->Clock += 0.1 / 86400;
  for (int dx : {5, 10, 20}) MouseAt(QEvent::MouseMove, press + QPoint(dx, 0), Qt::LeftButton);
  EXPECT_EQ(Helper->Drags, 1);
}

TEST_F(TreeViewHelperTest, SortingKeepsTheOrderWithTheBaseCompare) {
  TTreeNode* z = Root("Z");
  Child(z, "z2");
  Child(z, "z1");
  Root("M");
  Root("A");
  Helper->Sort();
  EXPECT_EQ(Layout(), "Z(z2,z1),M,A");
  // Sorting now goes by caption on each level separately: the roots become A, M, Z and the
  // children of Z become z1, z2.
  Helper->ByName = true;
  Helper->Sort();
  EXPECT_EQ(Layout(), "A,M,Z(z1,z2)");
}

TEST_F(TreeViewHelperTest, LookAndItemHeight) {
  Root("A");
  EXPECT_EQ(Tree->indentation(), 10);
  const int textHeight = QFontMetrics(Tree->font()).boundingRect("Wg").height();
  // Without images the text alone sets the height, with 4 pixels added.
  EXPECT_EQ(TTreeViewHelper::ItemHeight(Tree.get()), textHeight + 4);
  TImageList images(nullptr, 20, 20);
  Tree->SetImages(&images);
  // The 20 pixel images now decide, giving 20 + 4 = 24. This expects a font whose text is no
  // taller than the images.
  EXPECT_EQ(TTreeViewHelper::ItemHeight(Tree.get()), 24);
  // The image list is a local that goes before the tree does, so the tree must let go of it first.
  Tree->SetImages(nullptr);
}

TEST_F(TreeViewHelperTest, ReplacingAChildsHelperKeepsTheNode) {
  BuildSample();
  TTreeNode* a2 = Find("a2");
  TTreeNodeHelper::FromNode(Find("A"))->ReplaceHelper(a2, Folder("renamed"), TreeNodeHelperClassOf<TOtherHelper>());
  // The helper is fetched from the node again, because a pointer to the former one may not outlive
  // the replacement.
  EXPECT_NE(dynamic_cast<TOtherHelper*>(TTreeNodeHelper::FromNode(a2)), nullptr);
  EXPECT_EQ(a2->Text(), "renamed");
  // Replacing a node's own helper from itself is safe too.
  TTreeNodeHelper::FromNode(a2)->ReplaceHelper(a2, Folder("again"), TreeNodeHelperClassOf<TFolderHelper>());
  EXPECT_EQ(a2->Text(), "again");
}

TEST_F(TreeViewHelperTest, HelperDestroyedBeforeTheTreeGivesTheHandlersBack) {
  int changes = 0;
  // Set before the new helper is made, so that the helper finds it in place and passes changes on
  // to it.
  Tree->OnChange = [&](TTreeView*, TTreeNode*) { ++changes; };
  auto helper = std::make_unique<TTestTreeHelper>(Tree.get());
  helper->AddRootNode(Folder("A"), TreeNodeHelperClassOf<TFolderHelper>());
  Tree->SetSelected(Tree->GetFirstNode());
  EXPECT_EQ(changes, 1) << "the earlier handler is chained";
  helper.reset();
  Tree->SetSelected(nullptr);
  // With the helper gone the tree calls the first handler directly. One more change raises the
  // count by exactly one, so it was neither lost nor called twice.
  EXPECT_EQ(changes, 2);
  // The node helpers belong to the nodes and outlive the tree helper, so their pointer back to it
  // has to be cleared.
  EXPECT_EQ(TTreeNodeHelper::FromNode(Tree->GetFirstNode())->TreeHelper(), nullptr);
  Tree->ClearNodes();
}

}  // namespace
