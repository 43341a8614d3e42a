// The tree, list and control helpers: node kinds, the binding of nodes and items to XML, the XML
// following a moved node, enabling controls, hit-testing and the stay-on-top message box.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelSessionHelpers.h"
#include "client/shell/ui/UnitQuarnelControlHelpers.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

// Checks the helpers that bind tree nodes and list items to XML elements, and those that enable,
// colour and locate Qt controls. SetTreeNodeXml binds an element and writes a new treenodeid on
// it; SyncTreeNodeXmlPosition later puts that element where its node now stands, so the move tests
// bind first, move second and sync last. Their fixture keeps a tree and a document of the same
// shape and compares the ids of the document's children after each move. Failure returns the text
// of the std::exception a call throws, or an empty string if it throws nothing, so that error
// texts can be compared.
template <class F>
std::string Failure(F&& call) {
  try {
    call();
  } catch (const std::exception& error) {
    return error.what();
  }
  return {};
}

// ---- Node kinds and data --------------------------------------------------------------------------

TEST(TreeNodeHelpers, KindLivesInTheImageIndex) {
  TTreeView tree;
  TTreeNode* node = tree.AddChild(nullptr, "Project");
  SetTreeNodeImage(node, 6);
  EXPECT_EQ(node->ImageIndex(), 6);
  EXPECT_EQ(node->SelectedIndex(), 6);
  EXPECT_EQ(GetTreeNodeKind(node), 6);
  // 0x126 is 294; the 0x100 is dropped and 0x26, or 38, remains as the kind.
  node->SetImageIndex(0x126);
  EXPECT_EQ(GetTreeNodeKind(node), 0x26) << "the low byte";
  // A kind is one byte, 0 to 255, so -1 for a null node cannot be mistaken for one.
  EXPECT_EQ(GetTreeNodeKind(nullptr), -1);
}

TEST(TreeNodeHelpers, BindingGivesEveryBindANewId) {
  TTreeView tree;
  TTreeNode* node = tree.AddChild(nullptr, "Node");
  const TXMLNode xml = LoadXML("<qn:project xmlns:qn=\"quarnel-node-2.2\" projectid=\"5\"/>");
  SetTreeNodeXml(node, xml);
  EXPECT_EQ(GetTreeNodeXml(node), xml);
  const std::string first = GetTreeNodeId(node);
  EXPECT_EQ(first.size(), 36u);
  EXPECT_EQ(xml.GetAttribute("treenodeid"), first);
  // Binding the same element again still replaces the id, in the node and in the attribute alike,
  // so an id kept from before the call no longer finds the node.
  SetTreeNodeXml(node, xml);
  EXPECT_NE(GetTreeNodeId(node), first);
  EXPECT_EQ(xml.GetAttribute("treenodeid"), GetTreeNodeId(node));

  SetTreeNodeDataPath(node, "qn:lots");
  SetTreeNodeOwnerLevel(node, 2);
  EXPECT_EQ(GetTreeNodeDataPath(node), "qn:lots");
  EXPECT_EQ(GetTreeNodeOwnerLevel(node), 2);

  // Data paths and levels make the data when a node has none.
  TTreeNode* other = tree.AddChild(nullptr, "Other");
  SetTreeNodeOwnerLevel(other, 1);
  EXPECT_NE(GetTreeNodeData(other), nullptr);
  EXPECT_FALSE(GetTreeNodeXml(other));

  // Detaching does not unbind: the node still gives the same element afterwards. FreeTreeNodeData
  // is the step that clears the node's data and with it the link to the XML.
  DetachTreeNodeXml(node);
  EXPECT_EQ(GetTreeNodeXml(node), xml);
  FreeTreeNodeData(node);
  EXPECT_EQ(node->Data(), nullptr);
  EXPECT_FALSE(GetTreeNodeXml(node));
}

TEST(TreeNodeHelpers, GettersNeverRaise) {
  TTreeView tree;
  TTreeNode* bare = tree.AddChild(nullptr, "Bare");
  TTreeNode* foreign = tree.AddChild(nullptr, "Foreign");
  foreign->SetData(std::make_shared<int>(7));  // data of another kind
  // The casts give the braced list one element type; a bare nullptr beside TTreeNode pointers
  // would not compile here.
  for (TTreeNode* node : {static_cast<TTreeNode*>(nullptr), bare, foreign}) {
    EXPECT_FALSE(GetTreeNodeXml(node));
    EXPECT_EQ(GetTreeNodeDataPath(node), "");
    EXPECT_EQ(GetTreeNodeId(node), "");
    EXPECT_EQ(GetTreeNodeOwnerLevel(node), 0);
    EXPECT_NO_THROW(DetachTreeNodeXml(node));
  }
  // The foreign data must come through untouched: neither the getters nor the detaching may
  // replace what they do not recognise.
  EXPECT_EQ(*foreign->DataAs<int>(), 7);
}

TEST(TreeNodeHelpers, LongCaptionsAreShortened) {
  TTreeView tree;
  TTreeNode* node = tree.AddChild(nullptr, "");
  const std::string exact(255, 'a');
  SetTreeNodeCaption(node, exact);
  EXPECT_EQ(node->Text(), exact);
  // 256 characters are one over the limit: 252 are kept and the three dots bring the caption back
  // to 255.
  SetTreeNodeCaption(node, std::string(256, 'b'));
  EXPECT_EQ(node->Text(), std::string(252, 'b') + "...");
}

// ---- The XML following a moved node ---------------------------------------------------------------

class SyncPositionTest : public ::testing::Test {
protected:
  // Builds node a with a1 and a2 below it, then b, and a document of the same shape. Each tag name
  // equals its id attribute, so "a/a1" picks an element by path and Ids names the same element in
  // a result.
  void SetUp() override {
    Root = LoadXML("<root><a id=\"a\"><a1 id=\"a1\"/><a2 id=\"a2\"/></a><b id=\"b\"/></root>");
    A = Tree.AddChild(nullptr, "a");
    A1 = Tree.AddChild(A, "a1");
    A2 = Tree.AddChild(A, "a2");
    B = Tree.AddChild(nullptr, "b");
    Bind(A, "a");
    Bind(A1, "a/a1");
    Bind(A2, "a/a2");
    Bind(B, "b");
  }
  // The path is relative to Root, so it must name the place where the element stands at the time
  // of the call.
  void Bind(TTreeNode* node, const std::string& path) { SetTreeNodeXml(node, Root.SelectSingleNode(path)); }
  // The ids of an element's children, in order.
  static std::string Ids(const TXMLNode& element) {
    std::string ids;
    // The comma goes before each id but the first: a1 and a2 give "a1,a2", and an element without
    // children gives an empty string.
    for (TXMLNode child = element.FirstChild(); child; child = child.NextSibling())
      ids += (ids.empty() ? "" : ",") + child.GetAttribute("id");
    return ids;
  }

  TTreeView Tree;
  TXMLNode Root;
  // These pointers refer to nodes of Tree and stay usable after MoveTo, which the tests rely on
  // when they sync a node they have just moved.
  TTreeNode* A = nullptr;
  TTreeNode* A1 = nullptr;
  TTreeNode* A2 = nullptr;
  TTreeNode* B = nullptr;
};

TEST_F(SyncPositionTest, AMovedNodesXmlFollowsItsNewPlace) {
  // a2 before a1 among its siblings.
  A2->MoveTo(A1, TNodeAttachMode::naInsert);
  // Read after the move and before the sync, so that a changed id can be put down to the sync.
  const std::string oldId = GetTreeNodeId(A2);
  SyncTreeNodeXmlPosition(A2);
  EXPECT_EQ(Ids(Root.SelectSingleNode("a")), "a2,a1");
  EXPECT_NE(GetTreeNodeId(A2), oldId) << "bound again";

  // a1 under b.
  A1->MoveTo(B, TNodeAttachMode::naAddChild);
  SyncTreeNodeXmlPosition(A1);
  EXPECT_EQ(Ids(Root.SelectSingleNode("b")), "a1");
  EXPECT_EQ(Ids(Root.SelectSingleNode("a")), "a2");

  // a2 to the top level, last: beside the XML of its new previous sibling.
  A2->MoveTo(B, TNodeAttachMode::naAdd);
  // The node's new previous sibling is b, whose element stands directly under the root, so a2
  // leaves a and goes in after b.
  SyncTreeNodeXmlPosition(A2);
  EXPECT_EQ(Ids(Root), "a,b,a2");
  EXPECT_EQ(GetTreeNodeXml(A2).GetAttribute("id"), "a2");
}

TEST_F(SyncPositionTest, WithoutANewParentTheXmlStaysWhereItIs) {
  // A node moved to the top level of a tree with no other top-level node keeps its XML.
  TTreeView lone;
  TTreeNode* parent = lone.AddChild(nullptr, "parent");
  TTreeNode* child = lone.AddChild(parent, "child");
  const TXMLNode doc = LoadXML("<p><c id=\"c\"/></p>");
  SetTreeNodeXml(parent, doc);
  SetTreeNodeXml(child, doc.FirstChild());
  const std::string id = GetTreeNodeId(child);
  // naAdd first makes the child a sibling of its parent, so that deleting the parent leaves it in
  // the tree. It is then the single top-level node, with neither parent nor sibling to tell where
  // its XML belongs.
  child->MoveTo(parent, TNodeAttachMode::naAdd);
  parent->Delete();
  ASSERT_EQ(lone.TopLevelCount(), 1);
  SyncTreeNodeXmlPosition(child);
  EXPECT_EQ(GetTreeNodeXml(child).ParentNode(), doc) << "the XML keeps its place";
  // The id is unchanged because nothing was moved: the new binding seen above belongs to a sync
  // that finds a new place.
  EXPECT_EQ(GetTreeNodeId(child), id);

  // A new parent node without XML.
  TTreeNode* empty = Tree.AddChild(nullptr, "no xml");
  A1->MoveTo(empty, TNodeAttachMode::naAddChild);
  // The new parent has no element to receive a1, so a1 stays in a, still in front of a2.
  SyncTreeNodeXmlPosition(A1);
  EXPECT_EQ(Ids(Root.SelectSingleNode("a")), "a1,a2");

  // Beside a top-level node whose XML is a document's root: no element to go into.
  TTreeView roots;
  TTreeNode* first = roots.AddChild(nullptr, "first");
  TTreeNode* second = roots.AddChild(nullptr, "second");
  const TXMLNode own = LoadXML("<own><x id=\"x\"/></own>");
  SetTreeNodeXml(first, LoadXML("<first/>"));
  SetTreeNodeXml(second, own.FirstChild());
  // The previous sibling's element is the root of its document, and a document can have just one
  // root element, so x has nowhere to go beside it and stays in its own document.
  SyncTreeNodeXmlPosition(second);
  EXPECT_EQ(GetTreeNodeXml(second).ParentNode(), own);
}

TEST_F(SyncPositionTest, AParentInsideTheNodesOwnXmlIsRefused) {
  // b's XML holds a1's; b's node moves under a1's node: its XML would have to go inside itself.
  Root.SelectSingleNode("b").AppendChild(Root.SelectSingleNode("a/a1"));
  // Appending an element that is already in the document moves it, so a1 is now found under b and
  // has to be bound by its new path.
  Bind(A1, "b/a1");
  B->MoveTo(A1, TNodeAttachMode::naAddChild);
  // The refusal is silent: the node of b stays under that of a1 while the document keeps a1 inside
  // b. Tree and document differ after this call, and the caller gets no exception to tell it so.
  EXPECT_NO_THROW(SyncTreeNodeXmlPosition(B));
  EXPECT_EQ(Ids(Root), "a,b");
  EXPECT_EQ(Ids(Root.SelectSingleNode("b")), "a1");
}

TEST_F(SyncPositionTest, XmlOfAnotherDocumentArrivesAsACopy) {
  TTreeNode* guest = Tree.AddChild(nullptr, "guest");
  const TXMLNode other = LoadXML("<other><g id=\"g\"/></other>");
  SetTreeNodeXml(guest, other.FirstChild());
  guest->MoveTo(A1, TNodeAttachMode::naInsert);
  SyncTreeNodeXmlPosition(guest);
  EXPECT_EQ(Ids(Root.SelectSingleNode("a")), "g,a1,a2");
  // The node must be bound to the copy under a; if it kept its old element, later edits would go
  // to XML outside this document.
  EXPECT_EQ(GetTreeNodeXml(guest).ParentNode(), Root.SelectSingleNode("a"));
  EXPECT_FALSE(other.HasChildNodes()) << "the original left its old place";
}

// ---- List items ---------------------------------------------------------------------------------

TEST(ListItemHelpers, ItemsCarryTheirXml) {
  TListView list;
  TListItem* item = list.AddItem("row");
  EXPECT_FALSE(GetListItemXml(item));
  const TXMLNode root = LoadXML("<r><row id=\"1\"/></r>");
  SetListItemXml(item, root.FirstChild());
  EXPECT_EQ(GetListItemXml(item), root.FirstChild());
  EXPECT_FALSE(root.FirstChild().HasAttribute("treenodeid")) << "no tree-node id for items";
  // For an item, detaching takes the element out of its parent, which leaves r empty. Releasing
  // the item's data is a separate step, and after it the getter gives no XML.
  DetachListItemXml(item);
  EXPECT_FALSE(root.HasChildNodes());
  FreeListItemData(item);
  EXPECT_FALSE(GetListItemXml(item));
  EXPECT_FALSE(GetListItemXml(nullptr));
}

// ---- Controls -----------------------------------------------------------------------------------

TEST(ControlHelpers, ChildControlsTakeTheContainersEnabled) {
  QWidget container;
  auto* edit = new QLineEdit(&container);
  auto* group = new QGroupBox(&container);
  auto* inner = new QCheckBox(group);
  auto* combo = new QComboBox(&container);
  container.setEnabled(false);
  EnableChildControls(&container);
  // Qt sets WA_ForceDisabled on a widget that was itself disabled, not on one that is merely
  // greyed through its parent. The attribute therefore shows that the helper reached each control,
  // which isEnabled() could not.
  EXPECT_TRUE(edit->testAttribute(Qt::WA_ForceDisabled));
  EXPECT_TRUE(group->testAttribute(Qt::WA_ForceDisabled));
  EXPECT_TRUE(inner->testAttribute(Qt::WA_ForceDisabled)) << "containers among them pass it on";
  EXPECT_TRUE(combo->testAttribute(Qt::WA_ForceDisabled));
  container.setEnabled(true);
  // Enabling the container alone would leave these children disabled, since each was disabled
  // explicitly; the second call is what releases them.
  EnableChildControls(&container);
  EXPECT_TRUE(edit->isEnabled());
  EXPECT_TRUE(inner->isEnabled());
  EXPECT_TRUE(combo->isEnabled());
}

TEST(ControlHelpers, EditControlsGetTheirColours) {
  QWidget parent;
  QWidget* edits[] = {new QLineEdit(&parent), new QComboBox(&parent), new QPlainTextEdit(&parent),
                      new QSpinBox(&parent), new TFloatSpinEdit(&parent), new QDateTimeEdit(&parent),
                      new TListView(&parent), new TTreeView(&parent)};
  for (QWidget* control : edits) {
    // Disabled controls of these kinds take the button-face colour and enabled ones the window
    // colour, so both directions are checked on the same control.
    EnableEditControl(control, false);
    EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    EXPECT_EQ(ControlColor(control), clBtnFace) << control->metaObject()->className();
    EnableEditControl(control, true);
    EXPECT_TRUE(control->isEnabled());
    EXPECT_EQ(ControlColor(control), clWindow) << control->metaObject()->className();
  }
  for (QWidget* control : {static_cast<QWidget*>(new QCheckBox(&parent)), static_cast<QWidget*>(new QRadioButton(&parent)),
                           static_cast<QWidget*>(new QPushButton(&parent))}) {
    // No fixed colour is expected of these three kinds; the colour from before the call is the
    // reference.
    const TColor before = ControlColor(control);
    EnableEditControl(control, false);
    EXPECT_FALSE(control->isEnabled());
    EXPECT_EQ(ControlColor(control), before) << "only Enabled changes";
  }
  auto* label = new QLabel(&parent);
  // A control of an unsupported kind raises an error, but the label is disabled by then, so a
  // caller that catches the error does not get the old state back.
  EXPECT_EQ(Failure([&] { EnableEditControl(label, false); }),
            "This control type is not supported in EnableEditControl.  Please support it!");
  EXPECT_FALSE(label->isEnabled()) << "Enabled was set before the error";
}

TEST(ControlHelpers, TheDeepestControlAtAPointIsFound) {
  QWidget container;
  container.setGeometry(0, 0, 300, 200);
  auto* group = new QGroupBox(&container);
  group->setGeometry(10, 10, 200, 150);
  auto* edit = new QLineEdit(group);
  edit->setGeometry(20, 30, 100, 24);
  edit->setEnabled(false);
  auto* combo = new QComboBox(&container);
  combo->setGeometry(220, 10, 70, 24);
  container.show();

  // FindControlAtPoint takes a screen position, so the container's own coordinates are converted
  // first.
  auto at = [&](int x, int y) { return FindControlAtPoint(&container, container.mapToGlobal(QPoint(x, y))); };
  // The edit lies at (20, 30) in a group at (10, 10), so it starts at (30, 40) in the container
  // and is 100 by 24 in size; (40, 50) is inside it.
  EXPECT_EQ(at(40, 50), edit) << "inside the group box, disabled as it is";
  // The group spans 10 to 209 across and 10 to 159 down, so (15, 150) hits it, to the left of the
  // edit and below it.
  EXPECT_EQ(at(15, 150), group);
  EXPECT_EQ(at(230, 20), combo) << "not one of the combo box's own parts";
  EXPECT_EQ(at(290, 190), &container);
  EXPECT_EQ(FindControlAtPoint(nullptr, QPoint(1, 1)), nullptr);
}

class MessageOnTopTest : public UiTest {};

TEST_F(MessageOnTopTest, TheStandardBoxThroughThePrompt) {
  // The answer has to be queued before the call, because the scripted prompt replies in place of a
  // user.
  Prompt.ExpectMessageDlg("Delete the file?", mrYes);
  EXPECT_EQ(MessageDlgOnTop("Delete the file?", TMsgDlgType::mtConfirmation, mbYesNo, 12), mrYes);
  ASSERT_EQ(Prompt.Calls.size(), 1u);
  EXPECT_EQ(Prompt.Calls[0].Type, TMsgDlgType::mtConfirmation);
  EXPECT_EQ(Prompt.Calls[0].Buttons, mbYesNo);
  TTreeView tree;
  EXPECT_NO_THROW(TreeLoadDoneHook(tree.AddChild(nullptr, "x")));
  EXPECT_NO_THROW(WizardFormCreateHook(nullptr));
}

}  // namespace
