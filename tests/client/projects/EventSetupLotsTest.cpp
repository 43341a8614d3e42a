// The lots-and-items page's rules over a plain tree: action states, new lots and items with the
// ItemBid question, renumbering, moves and drops that keep groups ordered by end time, deletion
// with package memberships, cut, copy and paste, import and publishing.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/UnitSMUtilities.h"
#include "client/projects/UnitEventSetupLots.h"
#include "tests/client/projects/ProjectsTestSupport.h"

// Drives the rules of the lots page through an in-memory tree and a scripted host, and checks tree
// and event XML together after each action. A test loads a project, selects a node by its caption,
// runs one action and compares captions, attributes and the reported changes. Each node owns its
// children and points back to its parent, so a move has to carry the subtree along and reset that
// pointer. A node also holds the XML element it stands for, and both orders must agree. The struct
// stands outside the unnamed namespace because TLotNode, as the page's header uses it, points to
// this type.
struct TLotsTreeNode {
  TLotsTreeNode* Parent = nullptr;
  std::vector<std::unique_ptr<TLotsTreeNode>> Children;
  int Kind = -1;
  TXMLNode Xml;
  std::string Caption;
  bool Expanded = false;
};

namespace {

using projects_test::ErrorOf;
using projects_test::Qn;

// A message as the user sees it.
std::string ShownInLots(const char* literal) { return Translate(EventSetupTextNamespace, literal); }

class TPlainTree : public ILotsTree {
public:
  // The invisible parent of the groups. It is not handed out through the interface, where null
  // stands for the top level; ListOf, AddChild and MoveLast turn null into Root, and Parent turns
  // it back.
  TLotsTreeNode Root;
  TLotNode Current = nullptr;

  // Null gives the list of groups. The const_cast lets the const readers and the changing methods
  // share this lookup, so it returns a modifiable list even for a const tree.
  std::vector<std::unique_ptr<TLotsTreeNode>>& ListOf(TLotNode parent) const {
    return (parent ? parent : const_cast<TLotsTreeNode*>(&Root))->Children;
  }
  int ChildCount(TLotNode parent) const override { return static_cast<int>(ListOf(parent).size()); }
  // The index must lie below ChildCount for the same parent.
  TLotNode Child(TLotNode parent, int index) const override { return ListOf(parent)[index].get(); }
  TLotNode Parent(TLotNode node) const override { return node->Parent == &Root ? nullptr : node->Parent; }
  TLotNode AddChild(TLotNode parent, const std::string& text) override {
    auto node = std::make_unique<TLotsTreeNode>();
    node->Parent = parent ? parent : &Root;
    node->Caption = text;
    ListOf(parent).push_back(std::move(node));
    // The vector may relocate its unique_ptrs as it grows, but the nodes themselves stay put, so
    // pointers held by the page or in Current remain valid after further additions.
    return ListOf(parent).back().get();
  }
  // Unlinks a node with everything below it and passes ownership to the caller. The node's Parent
  // still names the old parent until the caller sets it, and dropping the result destroys the
  // subtree, which is how DeleteNode works.
  std::unique_ptr<TLotsTreeNode> Take(TLotNode node) {
    auto& list = node->Parent->Children;
    for (auto it = list.begin(); it != list.end(); ++it)
      if (it->get() == node) {
        auto owned = std::move(*it);
        list.erase(it);
        return owned;
      }
    return nullptr;
  }
  // The node is taken out before the sibling is looked up. If both share a parent, the removal
  // shifts the list, and a position found earlier would no longer fit. The two must be different
  // nodes, and the sibling must not lie below the moved one.
  void MoveBefore(TLotNode node, TLotNode sibling) override {
    auto owned = Take(node);
    auto& list = sibling->Parent->Children;
    owned->Parent = sibling->Parent;
    for (auto it = list.begin(); it != list.end(); ++it)
      if (it->get() == sibling) {
        list.insert(it, std::move(owned));
        return;
      }
  }
  // Because the node is taken out first, passing its present parent moves it to the end of the
  // same list.
  void MoveLast(TLotNode node, TLotNode parent) override {
    auto owned = Take(node);
    owned->Parent = parent ? parent : &Root;
    ListOf(parent).push_back(std::move(owned));
  }
  // Walks up the parents from node, and counts a node as contained in itself.
  bool Contains(TLotNode outer, TLotNode node) const {
    for (TLotNode n = node; n; n = n->Parent)
      if (n == outer) return true;
    return false;
  }
  void DeleteNode(TLotNode node) override {
    // Must run before the node is destroyed, since Contains follows the parent pointers. Otherwise
    // Current could be left pointing at a freed node.
    if (Current && Contains(node, Current)) Current = nullptr;
    Take(node);
  }
  void DeleteChildren(TLotNode node) override {
    // Contains is true for the node itself, so it is excluded here: the node survives and may stay
    // selected, while a selection below it is dropped.
    if (Current && Current != node && Contains(node, Current)) Current = nullptr;
    node->Children.clear();
  }
  void Clear() override {
    Root.Children.clear();
    Current = nullptr;
  }
  int Kind(TLotNode node) const override { return node->Kind; }
  void SetKind(TLotNode node, int kind) override { node->Kind = kind; }
  // Accepts null and returns an empty element, so the XML of an empty selection can be asked for.
  // Kind, Caption and Expanded need a real node.
  TXMLNode Xml(TLotNode node) const override { return node ? node->Xml : TXMLNode(); }
  void SetXml(TLotNode node, const TXMLNode& element) override { node->Xml = element; }
  std::string Caption(TLotNode node) const override { return node->Caption; }
  void SetCaption(TLotNode node, const std::string& text) override { node->Caption = text; }
  bool Expanded(TLotNode node) const override { return node->Expanded; }
  void Expand(TLotNode node, bool) override { node->Expanded = true; }
  TLotNode Selected() const override { return Current; }
  void Select(TLotNode node) override { Current = node; }
};

// Plays the user. Questions take their answers from a queue, dialogs run a function supplied by
// the test, and the counters record what was opened, previewed or reported as changed.
class TFakeLotsHost : public ILotsPageHost {
public:
  std::deque<TModalResult> Answers;
  std::vector<std::string> Questions;
  std::function<bool(const std::string&, std::string&)> GroupDialog;
  std::function<bool(const std::string&, int, std::string&)> LotDialog;
  std::function<bool(const std::string&, Extended, bool, std::string&)> ItemDialog;
  std::function<bool(const std::string&, bool, TLotsImportResult&)> ImportDialog;
  std::string Clipboard;
  bool Active = true;
  int Changes = 0;
  int Previews = 0;
  int Dialogs = 0;

  TModalResult Ask(const std::string& text, TMsgDlgType, TMsgDlgButtons) override {
    Questions.push_back(text);
    // A question the test did not foresee fails it, and the answer is Cancel so that the action
    // stops there and does not go on to change the project.
    if (Answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << text;
      return mrCancel;
    }
    const TModalResult answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  bool EditLotGroup(const std::string& groupXml, const std::string&, std::string& result) override {
    ++Dialogs;
    // With no function supplied the dialog counts as opened and cancelled. The test for a function
    // comes first because calling an empty std::function throws.
    return GroupDialog && GroupDialog(groupXml, result);
  }
  bool EditLot(const std::string& lotXml, const std::string&, int lotType, std::string& result) override {
    ++Dialogs;
    return LotDialog && LotDialog(lotXml, lotType, result);
  }
  bool EditItem(const std::string& itemXml, const std::string&, Extended rate, bool quantityEditable,
                std::string& result) override {
    ++Dialogs;
    return ItemDialog && ItemDialog(itemXml, rate, quantityEditable, result);
  }
  bool ImportItems(const std::string& lotXml, int, bool noLotGroup, TLotsImportResult& result) override {
    ++Dialogs;
    return ImportDialog && ImportDialog(lotXml, noLotGroup, result);
  }
  std::string ClipboardText() override { return Clipboard; }
  void SetClipboardText(const std::string& text) override { Clipboard = text; }
  bool PageActive() const override { return Active; }
  void ShowPreview() override { ++Previews; }
  void SetChanged() override { ++Changes; }
};

// Two groups: G1 (10:00) with a standard lot L1 of one item and an ItemBid lot L2 whose two
// items carry bids; G2 (11:00) with a standard lot L3 of two items and a Pakkor lot P holding
// L1 and L3.
std::string LotsProjectXml(int eventType = 0) {
  // Later tests lean on a few details here. L3 has no lottypeid and counts as a standard lot. L1
  // is in G1 while the package listing it is in G2. L1 has a bid without an itembid, L2 a bid with
  // one, and just the latter freezes a lot's items. Between the groups lies a gap from 10:00 to
  // 10:30.
  return "<qn:event " + Qn + " internaleventid=\"77\" eventtype=\"" + std::to_string(eventType) +
         "\"><qn:lotgroups>"
         "<qn:lotgroup internallotgroupid=\"G1\" name=\"First\" starttime=\"2026-01-01T09:00:00Z\" "
         "endtime=\"2026-01-01T10:00:00Z\">"
         "<qn:lot internallotid=\"L1\" internallotgroupid=\"G1\" lottypeid=\"1\" name=\"Bolts\">"
         "<qn:items><qn:item internalitemid=\"I1\" internallotid=\"L1\" name=\"M6\"/></qn:items>"
         "<qn:bidhistory><qn:bid bidid=\"1\"/></qn:bidhistory><qn:exclude eventattendeeid=\"4\"/></qn:lot>"
         "<qn:lot internallotid=\"L2\" internallotgroupid=\"G1\" lottypeid=\"2\" name=\"Nuts\">"
         "<qn:items><qn:item internalitemid=\"I2\" internallotid=\"L2\" name=\"N1\"/>"
         "<qn:item internalitemid=\"I3\" internallotid=\"L2\" name=\"N2\"/></qn:items>"
         "<qn:bidhistory><qn:bid bidid=\"2\"><qn:itembid internalitemid=\"I2\"/></qn:bid></qn:bidhistory></qn:lot>"
         "</qn:lotgroup>"
         "<qn:lotgroup internallotgroupid=\"G2\" name=\"Second\" starttime=\"2026-01-01T10:30:00Z\" "
         "endtime=\"2026-01-01T11:00:00Z\">"
         "<qn:lot internallotid=\"L3\" internallotgroupid=\"G2\" name=\"Washers\">"
         "<qn:items><qn:item internalitemid=\"I4\" internallotid=\"L3\" name=\"W1\"/>"
         "<qn:item internalitemid=\"I5\" internallotid=\"L3\" name=\"W2\"/></qn:items></qn:lot>"
         "<qn:lot internallotid=\"P\" internallotgroupid=\"G2\" lottypeid=\"3\" package=\"true\" name=\"Kit\">"
         "<qn:metalots><qn:metalot internallotid=\"L1\"/><qn:metalot internallotid=\"L3\"/></qn:metalots></qn:lot>"
         "</qn:lotgroup></qn:lotgroups></qn:event>";
}

class EventSetupLots : public projects_test::TDataObjectTest {
protected:
  // A missing or unreadable eventtype counts as 0. Entering the page comes last, because it builds
  // the tree from the loaded XML and opens the group dialog if there is no group.
  void Load(const std::string& xml) {
    Document.LoadEventXML(xml);
    Document.SetEventType(StrToIntDef(GetAttribute(Document.EventXML(), "eventtype"), 0));
    Lots.EnterLotsPage();
  }
  void SetUp() override {
    TDataObjectTest::SetUp();
    Load(LotsProjectXml());
  }
  void TearDown() override {
    EXPECT_TRUE(Host.Answers.empty()) << "questions not asked";
    TDataObjectTest::TearDown();
  }
  // The node whose caption is text ("1. Bolts", "Lot Group 2 Second").
  TLotNode Node(const std::string& caption) {
    // Searches depth first in display order, so the first of several equal captions wins. It is a
    // std::function captured by reference because a lambda has no name by which to call itself.
    std::function<TLotNode(TLotNode)> find = [&](TLotNode parent) -> TLotNode {
      for (int i = 0; i < Tree.ChildCount(parent); ++i) {
        TLotNode child = Tree.Child(parent, i);
        if (child->Caption == caption) return child;
        if (TLotNode found = find(child)) return found;
      }
      return nullptr;
    };
    TLotNode node = find(nullptr);
    // Not an ASSERT, because those return without a value and cannot be used in a function that
    // returns one. A missing caption is reported here, and null goes back to the caller.
    EXPECT_NE(node, nullptr) << caption;
    return node;
  }
  // The tree's own Select sends no notice, so SelectionChanged is called here by hand. Tests that
  // call Tree.Select directly leave that notice out.
  TLotNode Select(const std::string& caption) {
    TLotNode node = Node(caption);
    Tree.Select(node);
    Lots.SelectionChanged();
    return node;
  }
  // Captions in display order, one level indented by blanks.
  std::string Outline() {
    // A bar closes each caption, so "Lot Group 1 First| 1. Bolts|" reads as a group with one lot
    // under it.
    std::string result;
    std::function<void(TLotNode, int)> walk = [&](TLotNode parent, int depth) {
      for (int i = 0; i < Tree.ChildCount(parent); ++i) {
        TLotNode child = Tree.Child(parent, i);
        result += std::string(depth, ' ') + child->Caption + "|";
        walk(child, depth + 1);
      }
    };
    walk(nullptr, 0);
    return result;
  }
  TXMLNode Event() { return Document.EventXML(); }
  TXMLNode At(const std::string& xpath) { return Event().SelectSingleNode(xpath); }

  TEventSetupDocument Document;
  TPlainTree Tree;
  TFakeLotsHost Host;
  // Built on the three members above, so it has to be declared after them; it is also destroyed
  // before them.
  TEventSetupLots Lots{Tree, Host, Document};
};

// Lots are numbered through the whole project and not within their group: Washers is the first lot
// of the second group but gets 3, and the kit gets lotid 4. Items start again at 1 in each lot.
// The members of a package do not appear as children of its node.
TEST_F(EventSetupLots, EnteringBuildsNumberedTreeOfKinds) {
  EXPECT_EQ(Outline(),
            "Lot Group 1 First| 1. Bolts|  1. M6| 2. Nuts|  1. N1|  2. N2|Lot Group 2 Second| 3. Washers|  1. W1|"
            "  2. W2| 4. Kit|");
  EXPECT_EQ(Node("4. Kit")->Kind, lnkPakkorLot);
  EXPECT_EQ(Node("2. Nuts")->Kind, lnkItemBidLot);
  EXPECT_EQ(Node("3. Washers")->Kind, lnkStandardLot);  // lottypeid absent
  EXPECT_EQ(GetAttribute(At("qn:lotgroups/qn:lotgroup[2]/qn:lot[2]"), "lotid"), "4");
  EXPECT_TRUE(Lots.HasItems());
  EXPECT_EQ(Tree.Selected(), Node("Lot Group 1 First"));
}

// For the first load no group dialog is supplied, so the one that opens counts as cancelled: no
// node, one preview, no change. The second load gets a group from the dialog, which receives empty
// text because the group is new.
TEST_F(EventSetupLots, ProjectWithoutGroupsAsksForOneAndCancelLeavesEmptyPreview) {
  Load("<qn:event " + Qn + " internaleventid=\"5\" eventtype=\"0\"/>");
  EXPECT_EQ(Host.Dialogs, 1);
  EXPECT_EQ(Tree.ChildCount(nullptr), 0);
  EXPECT_EQ(Host.Previews, 1);
  EXPECT_EQ(Host.Changes, 0);

  Host.GroupDialog = [](const std::string& groupXml, std::string& result) {
    EXPECT_TRUE(groupXml.empty());
    result = "<qn:lotgroup " + Qn + " internallotgroupid=\"N\" name=\"Only\" endtime=\"2026-01-01T10:00:00Z\"/>";
    return true;
  };
  Load("<qn:event " + Qn + " internaleventid=\"5\" eventtype=\"0\"/>");
  EXPECT_EQ(Outline(), "Lot Group 1 Only|");
  EXPECT_EQ(GetAttribute(At("qn:lotgroups/qn:lotgroup"), "lotgroupid"), "1");
  EXPECT_EQ(Host.Changes, 1);
}

struct TStateCase {
  const char* Selected;  // caption, or "" for none
  int EventType;
  bool NewLot, NewItem, NewPackaged, Properties;
};

// A new lot needs some selection, a new item needs an item or a lot that is no package, and types
// 2 and 3 offer no packaged lots. Delete and Copy are compared with the Properties column, since
// in these cases the three go together.
TEST_F(EventSetupLots, ActionStatesFollowKindAndType) {
  const TStateCase cases[] = {
      {"", 0, false, false, true, false},
      {"Lot Group 1 First", 0, true, false, true, true},
      {"1. Bolts", 0, true, true, true, true},
      {"2. Nuts", 1, true, true, true, true},
      {"4. Kit", 9, true, false, true, true},
      {"1. M6", 0, true, true, true, true},
      {"1. M6", 2, true, true, false, true},
      {"1. Bolts", 3, true, true, false, true},
  };
  for (const TStateCase& c : cases) {
    Document.SetEventType(c.EventType);
    if (*c.Selected)
      Select(c.Selected);
    else
      Tree.Select(nullptr);
    // The argument is the time by which publishing is judged; 0 will do because no case here looks
    // at that state.
    const TLotsActionStates states = Lots.ActionStates(0);
    const std::string label = std::string(c.Selected) + " type " + std::to_string(c.EventType);
    EXPECT_TRUE(states.NewLotGroup) << label;
    EXPECT_TRUE(states.ImportItems) << label;
    EXPECT_EQ(states.NewLot, c.NewLot) << label;
    EXPECT_EQ(states.NewItem, c.NewItem) << label;
    EXPECT_EQ(states.NewPackagedLot, c.NewPackaged) << label;
    EXPECT_EQ(states.Properties, c.Properties) << label;
    EXPECT_EQ(states.Delete, c.Properties) << label;
    EXPECT_EQ(states.Copy, c.Properties) << label;
  }
  Select("1. Bolts");
  Host.Active = false;
  EXPECT_FALSE(Lots.ActionStates(0).Cut);
}

// Type 0 offers packaged lots in the table of states, so the lack of items in the project is what
// turns the action off here.
TEST_F(EventSetupLots, PackagedLotsNeedItems) {
  Load("<qn:event " + Qn +
       " internaleventid=\"5\" eventtype=\"0\"><qn:lotgroups><qn:lotgroup internallotgroupid=\"G\">"
       "<qn:lot internallotid=\"L\" name=\"Empty\"/></qn:lotgroup></qn:lotgroups></qn:event>");
  EXPECT_FALSE(Lots.HasItems());
  EXPECT_FALSE(Lots.ActionStates(0).NewPackagedLot);
}

struct TItemBidCase {
  const char* Name;
  const char* LotAttributes;  // of the lot with one item
  const char* Extra;          // more of the event (Wexel factors)
  bool Asked;
  TModalResult Answer;
  bool DialogOpens;
  const char* LotTypeAfter;  // lottypeid after the action
  int KindAfter;
};

// A second item on a lot of type 1 asks whether to make it an ItemBid lot. Yes changes the type to
// 2, No adds the item and keeps type 1, and Cancel opens no dialog. Nothing is asked if the lot
// has no lottypeid or if a factor with ispercent 0 names this very lot; a percent factor, or a
// nominal one for lot X, does not prevent the question.
TEST_F(EventSetupLots, SecondItemOnStandardLotAsksForItemBid) {
  const TItemBidCase cases[] = {
      {"yes", "lottypeid=\"1\"", "", true, mrYes, true, "2", lnkItemBidLot},
      {"no", "lottypeid=\"1\"", "", true, mrNo, true, "1", lnkStandardLot},
      {"cancel", "lottypeid=\"1\"", "", true, mrCancel, false, "1", lnkStandardLot},
      {"absent type", "", "", false, mrNone, true, "", lnkStandardLot},
      {"nominal factor", "lottypeid=\"1\"",
       "<qn:eventwexels><qn:eventwexel ispercent=\"0\"><qn:attendeewexel internallotid=\"L\"/></qn:eventwexel>"
       "</qn:eventwexels>",
       false, mrNone, true, "1", lnkStandardLot},
      {"percent factor of another lot", "lottypeid=\"1\"",
       "<qn:eventwexels><qn:eventwexel ispercent=\"1\"><qn:attendeewexel/></qn:eventwexel>"
       "<qn:eventwexel ispercent=\"0\"><qn:attendeewexel internallotid=\"X\"/></qn:eventwexel></qn:eventwexels>",
       true, mrNo, true, "1", lnkStandardLot},
  };
  for (const TItemBidCase& c : cases) {
    // Clears answers, dialogs and counters left by the case before. It must come before Load, and
    // as it assigns to the same object, the reference held by Lots stays valid.
    Host = TFakeLotsHost();
    Load("<qn:event " + Qn + " internaleventid=\"5\" eventtype=\"0\"><qn:lotgroups><qn:lotgroup internallotgroupid=\"G\">"
         "<qn:lot internallotid=\"L\" name=\"Pipes\" originalexchangerate=\"2.5\" " + c.LotAttributes +
         "><qn:items><qn:item internalitemid=\"A\" name=\"One\"/></qn:items></qn:lot></qn:lotgroup></qn:lotgroups>" +
         c.Extra + "</qn:event>");
    if (c.Asked) Host.Answers.push_back(c.Answer);
    Extended rate = 0;
    Host.ItemDialog = [&](const std::string& itemXml, Extended r, bool, std::string& result) {
      EXPECT_TRUE(itemXml.empty());
      // The conversion happened before the dialog opened.
      EXPECT_EQ(GetAttribute(At("qn:lotgroups/qn:lotgroup/qn:lot"), "lottypeid"), c.LotTypeAfter) << c.Name;
      rate = r;
      result = "<qn:item " + Qn + " internalitemid=\"B\" name=\"Two\"/>";
      return true;
    };
    Select("1. Pipes");
    Lots.NewItem();
    EXPECT_EQ(Host.Questions.size(), c.Asked ? 1u : 0u) << c.Name;
    EXPECT_EQ(Host.Dialogs, c.DialogOpens ? 1 : 0) << c.Name;
    const TXMLNode lot = At("qn:lotgroups/qn:lotgroup/qn:lot");
    EXPECT_EQ(GetAttribute(lot, "lottypeid"), c.LotTypeAfter) << c.Name;
    EXPECT_EQ(Node("1. Pipes")->Kind, c.KindAfter) << c.Name;
    if (c.Answer == mrYes) EXPECT_EQ(GetAttribute(lot, "perunitpricing"), "0");
    if (c.DialogOpens) {
      // The item dialog is handed the lot's originalexchangerate as its rate.
      EXPECT_DOUBLE_EQ(rate, 2.5) << c.Name;
      const TXMLNode item = At("qn:lotgroups/qn:lotgroup/qn:lot/qn:items/qn:item[2]");
      EXPECT_EQ(GetAttribute(item, "name"), "Two") << c.Name;
      EXPECT_EQ(GetAttribute(item, "itemid"), "2") << c.Name;
      EXPECT_EQ(Tree.Selected(), Node("2. Two")) << c.Name;
      EXPECT_EQ(Host.Changes, 1) << c.Name;
    } else {
      EXPECT_EQ(lot.SelectNodes("qn:items/qn:item").Length(), 1) << c.Name;
      EXPECT_EQ(Host.Changes, 0) << c.Name;
    }
  }
}

// The bid on Nuts holds an itembid, so the lot's items may no longer be added, deleted, cut or
// pasted. Each attempt must raise before it touches anything; comparing the whole document text
// would also reveal a stray number or modified mark.
TEST_F(EventSetupLots, ItemBidsRefuseItemChanges) {
  const std::string before = Event().Xml();
  struct TRefusal {
    const char* Selected;
    std::function<void()> Action;
    const char* Message;
  } refusals[] = {
      {"2. Nuts", [&] { Lots.NewItem(); }, SCannotCreateNewLineItem},
      {"1. N1", [&] { Lots.NewItem(); }, SCannotCreateNewLineItem},
      {"1. N1", [&] { Lots.Delete(); }, SCannotDeleteLineItem},
      {"2. N2", [&] { Lots.Cut(); }, SCannotDeleteLineItem},
      {"2. Nuts", [&] {
         Host.Clipboard = "<qn:item " + Qn + " internalitemid=\"Z\" name=\"Extra\"/>";
         Lots.Paste();
       }, SCannotCreateNewLineItem},
  };
  for (const TRefusal& r : refusals) {
    Select(r.Selected);
    // The refusal raises the translated message, so the expected literal has to pass through the
    // same translation.
    EXPECT_EQ(ErrorOf(r.Action), ShownInLots(r.Message)) << r.Selected;
  }
  Host.Clipboard.clear();
  EXPECT_EQ(Event().Xml(), before);
  EXPECT_EQ(Host.Dialogs, 0);
  EXPECT_EQ(Host.Changes, 0);
}

// Selecting an item is enough to choose the group: the new lot goes after the last lot of the
// group around it. As the numbering runs on through the groups, Washers moves from 3 to 4 and the
// kit from 4 to 5, and the renumbered lot is marked as modified.
TEST_F(EventSetupLots, NewLotGoesIntoSelectedGroupAndRenumbersAfterIt) {
  Host.LotDialog = [](const std::string& lotXml, int lotType, std::string& result) {
    EXPECT_TRUE(lotXml.empty());
    EXPECT_EQ(lotType, 2);
    result = "<qn:lot " + Qn + " internallotid=\"NEW\" lottypeid=\"2\" name=\"Caps\"/>";
    return true;
  };
  Select("1. N1");
  Lots.NewLot(2);
  EXPECT_EQ(Outline(),
            "Lot Group 1 First| 1. Bolts|  1. M6| 2. Nuts|  1. N1|  2. N2| 3. Caps|Lot Group 2 Second| 4. Washers|"
            "  1. W1|  2. W2| 5. Kit|");
  const TXMLNode lot = At("qn:lotgroups/qn:lotgroup[1]/qn:lot[3]");
  EXPECT_EQ(GetAttribute(lot, "internallotgroupid"), "G1");
  EXPECT_EQ(GetAttribute(lot, "lotid"), "3");
  EXPECT_EQ(GetAttribute(At("qn:lotgroups/qn:lotgroup[2]/qn:lot[1]"), "modified"), "true");  // renumbered
  EXPECT_EQ(Node("3. Caps")->Kind, lnkItemBidLot);
}

// A member taken out of a package is at first just flagged as deleted inside it. Creating a
// packaged lot moves such members to the deletions, and each must then carry the id of its
// package, here P, because its position no longer shows where it belonged.
TEST_F(EventSetupLots, NewPackagedLotMovesTakenOutMembersToDeletions) {
  Host.LotDialog = [](const std::string&, int lotType, std::string& result) {
    EXPECT_EQ(lotType, 4);
    result = "<qn:lot " + Qn + " internallotid=\"LU\" lottypeid=\"4\" package=\"true\" name=\"Bundle\">"
             "<qn:metalots><qn:metalot internallotid=\"L3\"/></qn:metalots></qn:lot>";
    return true;
  };
  At("qn:lotgroups/qn:lotgroup[2]/qn:lot[2]/qn:metalots/qn:metalot[1]").SetAttribute("deleted", "true");
  Select("Lot Group 2 Second");
  Lots.NewPackagedLot(4);
  // The new package lists L3 as a member, yet its node has no children.
  EXPECT_EQ(Tree.ChildCount(Node("5. Bundle")), 0);
  EXPECT_EQ(Node("5. Bundle")->Kind, lnkLumoraLot);
  const TXMLNode moved = At("qn:deletions/qn:metalot");
  ASSERT_TRUE(moved);
  EXPECT_EQ(GetAttribute(moved, "internallotpackageid"), "P");
}

// L1 is also a member of the kit in the other group. Deleting the lot has to take that entry out
// as well, or the package would list a lot that is gone. The kit goes from two members to one, and
// the removed entry names both the lot and its package.
TEST_F(EventSetupLots, DeletingPackagedMemberTakesItOutOfThePackage) {
  Select("1. Bolts");
  Host.Answers = {mrOk};
  Lots.Delete();
  EXPECT_EQ(Host.Questions[0], ShownInLots(SPromptDeleteLot) + "\r\n" + ShownInLots(SPromptDeleteLotWithChildren));
  EXPECT_FALSE(At("qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = 'L1']"));
  EXPECT_EQ(GetAttribute(At("qn:deletions/qn:lot"), "deleted"), "true");
  const TXMLNode member = At("qn:deletions/qn:metalot");
  ASSERT_TRUE(member);
  EXPECT_EQ(GetAttribute(member, "internallotid"), "L1");
  EXPECT_EQ(GetAttribute(member, "internallotpackageid"), "P");
  EXPECT_EQ(At("qn:lotgroups/qn:lotgroup[2]/qn:lot[2]/qn:metalots").SelectNodes("qn:metalot").Length(), 1);
  EXPECT_EQ(Tree.Selected(), Node("1. Nuts"));  // the next sibling, renumbered
  EXPECT_EQ(Host.Changes, 1);
}

// The kit survives in the second group while its member L1 goes with the first, so deleting a
// group has to look for its lots in packages elsewhere. What remains is numbered from 1 again,
// groups and lots alike.
TEST_F(EventSetupLots, DeletingGroupTakesItsLotsOutOfOtherPackages) {
  Select("Lot Group 1 First");
  Host.Answers = {mrOk};
  Lots.Delete();
  EXPECT_EQ(Outline(), "Lot Group 1 Second| 1. Washers|  1. W1|  2. W2| 2. Kit|");
  EXPECT_TRUE(At("qn:deletions/qn:metalot[@internallotid = 'L1']"));
  EXPECT_TRUE(At("qn:deletions/qn:lotgroup[@internallotgroupid = 'G1']"));
}

// The text of the whole document is compared, so a modified mark or a renumbering left behind by
// the cancelled action would be noticed too.
TEST_F(EventSetupLots, DeleteCancelledChangesNothing) {
  const std::string before = Event().Xml();
  Select("1. W1");
  Host.Answers = {mrCancel};
  Lots.Delete();
  EXPECT_EQ(Host.Questions[0], ShownInLots(SPromptDeleteItem));
  EXPECT_EQ(Event().Xml(), before);
}

// Groups stand in ascending order of end time, and a group can trade places only with a neighbour
// that ends at the same moment. The two ending at 10:00 may swap, while the one ending at 11:00
// can move neither way.
TEST_F(EventSetupLots, GroupsKeepEndTimeOrder) {
  // Three groups ending 10:00, 10:00 and 11:00.
  At("qn:lotgroups/qn:lotgroup[2]").SetAttribute("endtime", "2026-01-01T10:00:00Z");
  Host.GroupDialog = [](const std::string&, std::string& result) {
    result = "<qn:lotgroup " + Qn + " internallotgroupid=\"G3\" name=\"Third\" endtime=\"2026-01-01T11:00:00Z\"/>";
    return true;
  };
  Lots.NewLotGroup();
  EXPECT_EQ(Outline().substr(Outline().rfind("Lot Group")), "Lot Group 3 Third|");
  struct TMoveCase {
    const char* Group;
    bool Up, Down;
  } cases[] = {{"Lot Group 1 First", false, true}, {"Lot Group 2 Second", true, false}, {"Lot Group 3 Third", false, false}};
  for (const TMoveCase& c : cases) {
    Select(c.Group);
    EXPECT_EQ(Lots.MoveUpEnabled(), c.Up) << c.Group;
    EXPECT_EQ(Lots.MoveDownEnabled(), c.Down) << c.Group;
  }
  // The first two swap places.
  Select("Lot Group 1 First");
  Lots.MoveDown();
  EXPECT_EQ(Tree.Child(nullptr, 0)->Caption, "Lot Group 1 Second");
  EXPECT_EQ(GetAttribute(At("qn:lotgroups/qn:lotgroup[1]"), "internallotgroupid"), "G2");
  // The swap renumbers the lots as well: Washers, third before, is now the first lot of the
  // project.
  EXPECT_EQ(GetAttribute(At("qn:lotgroups/qn:lotgroup[1]/qn:lot[1]"), "lotid"), "1");

  // The third edited to end at 09:00 goes to the top.
  Host.GroupDialog = [](const std::string& groupXml, std::string& result) {
    TXMLNode group = LoadXML(groupXml);
    EXPECT_EQ(GetAttribute(group, "internallotgroupid"), "G3");
    group.SetAttribute("endtime", "2026-01-01T09:00:00Z");
    result = group.Xml();
    return true;
  };
  Select("Lot Group 3 Third");
  Lots.EditProperties();
  EXPECT_EQ(Tree.Child(nullptr, 0)->Caption, "Lot Group 1 Third");
  EXPECT_EQ(GetAttribute(At("qn:lotgroups/qn:lotgroup[1]"), "internallotgroupid"), "G3");
  EXPECT_EQ(GetAttribute(At("qn:lotgroups/qn:lotgroup[1]"), "lotgroupid"), "1");
  EXPECT_EQ(GetAttribute(At("qn:lotgroups/qn:lotgroup[3]"), "lotgroupid"), "3");
  // The selection follows the edited group to its new place and does not stay at the old position.
  EXPECT_EQ(Tree.Selected(), Tree.Child(nullptr, 0));
}

// A node at the edge of its parent moves on into the neighbouring one. Tree node and XML element
// have to move together, and the element must take over the id of its new parent, or it would
// still refer to the old group or lot.
TEST_F(EventSetupLots, MovesCarryLotsAndItemsAcrossParents) {
  // The last lot of G1 moves down into G2 as its first lot.
  Select("2. Nuts");
  EXPECT_TRUE(Lots.MoveDownEnabled());
  Lots.MoveDown();
  EXPECT_EQ(Outline(),
            "Lot Group 1 First| 1. Bolts|  1. M6|Lot Group 2 Second| 2. Nuts|  1. N1|  2. N2| 3. Washers|  1. W1|"
            "  2. W2| 4. Kit|");
  TXMLNode lot = At("qn:lotgroups/qn:lotgroup[2]/qn:lot[1]");
  EXPECT_EQ(GetAttribute(lot, "internallotid"), "L2");
  EXPECT_EQ(GetAttribute(lot, "internallotgroupid"), "G2");
  EXPECT_EQ(GetAttribute(lot, "modified"), "true");

  // The first item of Washers moves up: Nuts has item bids, so it goes to Bolts.
  Select("1. W1");
  EXPECT_TRUE(Lots.MoveUpEnabled());
  Lots.MoveUp();
  EXPECT_EQ(Tree.Parent(Tree.Selected())->Caption, "1. Bolts");
  const TXMLNode item = At("qn:lotgroups/qn:lotgroup[1]/qn:lot[1]/qn:items/qn:item[2]");
  EXPECT_EQ(GetAttribute(item, "internalitemid"), "I4");
  EXPECT_EQ(GetAttribute(item, "internallotid"), "L1");
  EXPECT_EQ(GetAttribute(item, "itemid"), "2");
  // Washers has lost its first item, so W2 closes the gap and goes from itemid 2 to 1.
  EXPECT_EQ(GetAttribute(At("qn:lotgroups/qn:lotgroup[2]/qn:lot[2]/qn:items/qn:item"), "itemid"), "1");

  // Items of a lot with item bids stay in it.
  Select("1. N1");
  // N1 is the first item of its lot, so moving up would take it out of a lot with item bids and is
  // refused. Moving down merely swaps it with N2 inside the lot and stays possible.
  EXPECT_FALSE(Lots.MoveUpEnabled());
  EXPECT_TRUE(Lots.MoveDownEnabled());
  Select("2. N2");
  EXPECT_FALSE(Lots.MoveDownEnabled());
}

struct TDropCase {
  const char* Source;
  const char* Target;
  bool Allowed;
};

// CanDropLotNode answers without moving anything, so the cases can share one tree. A group drops
// on a group, a lot on another group or lot, an item on another lot or on an item. A lot with item
// bids may neither gain nor lose an item, though its items may change order among themselves. A
// drop on the node's own parent is refused.
TEST_F(EventSetupLots, DropRules) {
  At("qn:lotgroups/qn:lotgroup[2]").SetAttribute("endtime", "2026-01-01T10:00:00Z");
  const TDropCase cases[] = {
      {"Lot Group 1 First", "Lot Group 1 First", false},
      {"Lot Group 1 First", "Lot Group 2 Second", true},   // equal end times
      {"Lot Group 1 First", "3. Washers", false},
      {"1. M6", "1. Bolts", false},                         // its own lot
      {"1. M6", "3. Washers", true},
      {"1. M6", "2. Nuts", false},                          // item bids there
      {"1. N1", "3. Washers", false},                       // item bids here
      {"1. N1", "2. N2", true},                             // same lot
      {"1. M6", "1. W1", true},
      {"1. M6", "2. N2", false},
      {"1. M6", "Lot Group 2 Second", false},
      {"1. Bolts", "Lot Group 1 First", false},             // its own group
      {"1. Bolts", "Lot Group 2 Second", true},
      {"1. Bolts", "4. Kit", true},
      {"1. Bolts", "1. W1", false},
  };
  for (const TDropCase& c : cases)
    EXPECT_EQ(Lots.CanDropLotNode(Node(c.Source), Node(c.Target)), c.Allowed) << c.Source << " -> " << c.Target;
  EXPECT_FALSE(Lots.CanDropLotNode(Node("1. Bolts"), nullptr));

  // A group ending later may not drop before one ending earlier.
  At("qn:lotgroups/qn:lotgroup[2]").SetAttribute("endtime", "2026-01-01T11:00:00Z");
  EXPECT_FALSE(Lots.CanDropLotNode(Node("Lot Group 1 First"), Node("Lot Group 2 Second")));
  EXPECT_FALSE(Lots.CanDropLotNode(Node("Lot Group 2 Second"), Node("Lot Group 1 First")));
}

// The direction of the drag decides the place inside the target: a node coming from above is put
// first, one coming from below is put last. The source and target nodes must be looked up anew for
// each drop, since the captions are renumbered in between.
TEST_F(EventSetupLots, DropsPlaceNodesAndElements) {
  // An item dropped downwards on another lot becomes its first item.
  Tree.Select(Node("1. M6"));
  Lots.DropLotNode(Node("1. M6"), Node("3. Washers"));
  EXPECT_EQ(Outline(),
            "Lot Group 1 First| 1. Bolts| 2. Nuts|  1. N1|  2. N2|Lot Group 2 Second| 3. Washers|  1. M6|  2. W1|"
            "  3. W2| 4. Kit|");
  // The position among the XML siblings is checked as well as the outline, because entering the
  // page builds the tree from the element order.
  const TXMLNode first = At("qn:lotgroups/qn:lotgroup[2]/qn:lot[1]/qn:items/qn:item[1]");
  EXPECT_EQ(GetAttribute(first, "internalitemid"), "I1");
  EXPECT_EQ(GetAttribute(first, "internallotid"), "L3");

  // A lot dropped upwards on a group becomes its last lot.
  Tree.Select(Node("4. Kit"));
  Lots.DropLotNode(Node("4. Kit"), Node("Lot Group 1 First"));
  EXPECT_EQ(Outline(),
            "Lot Group 1 First| 1. Bolts| 2. Nuts|  1. N1|  2. N2| 3. Kit|Lot Group 2 Second| 4. Washers|  1. M6|"
            "  2. W1|  3. W2|");
  EXPECT_EQ(GetAttribute(At("qn:lotgroups/qn:lotgroup[1]/qn:lot[3]"), "internallotid"), "P");
  EXPECT_EQ(GetAttribute(At("qn:lotgroups/qn:lotgroup[1]/qn:lot[3]"), "internallotgroupid"), "G1");
  EXPECT_EQ(Host.Changes, 2);
}

// A pasted lot must be independent of its source. The lot and its item get new ids, the item
// points to the new lot, and the event and the target group are written in. Bid history and
// exclusions belong to the source, and Copy already leaves them off the clipboard.
TEST_F(EventSetupLots, CopyPasteGivesNewIdentitiesAndLeavesSourceAlone) {
  // Taken before Copy, so the later comparison shows that the bid history was stripped from a copy
  // and not from the project's own lot.
  const std::string source = At("qn:lotgroups/qn:lotgroup[1]/qn:lot[1]").Xml();
  Select("1. Bolts");
  Lots.Copy();
  EXPECT_EQ(TEventSetupLots::ClipboardRootName(Host.Clipboard), "qn:lot");
  EXPECT_EQ(Host.Clipboard.find("bidhistory"), std::string::npos);
  EXPECT_EQ(Host.Clipboard.find("exclude"), std::string::npos);
  // With an item selected, the pasted lot goes to the end of the group around that item, which
  // makes it the fifth lot of the project.
  Select("2. W2");
  EXPECT_TRUE(Lots.ActionStates(0).Paste);
  Lots.Paste();
  EXPECT_EQ(At("qn:lotgroups/qn:lotgroup[1]/qn:lot[1]").Xml(), source);
  const TXMLNode copy = At("qn:lotgroups/qn:lotgroup[2]/qn:lot[3]");
  ASSERT_TRUE(copy);
  const std::string id = GetAttribute(copy, "internallotid");
  EXPECT_FALSE(id.empty());
  EXPECT_NE(id, "L1");
  EXPECT_EQ(GetAttribute(copy, "internallotgroupid"), "G2");
  EXPECT_EQ(GetAttribute(copy, "internaleventid"), "77");
  EXPECT_EQ(GetAttribute(copy, "modified"), "true");
  EXPECT_FALSE(copy.SelectSingleNode("qn:bidhistory"));
  const TXMLNode item = copy.SelectSingleNode("qn:items/qn:item");
  EXPECT_NE(GetAttribute(item, "internalitemid"), "I1");
  EXPECT_EQ(GetAttribute(item, "internallotid"), id);
  EXPECT_EQ(GetAttribute(item, "modified"), "true");
  EXPECT_EQ(Tree.Selected()->Caption, "5. Bolts");
  EXPECT_EQ(Host.Changes, 1);
}

// The group is cut from project 77 and pasted into project 88 on the same page. Cutting moves it
// to the deletions of the first project; the second must get it with a new id, its own event id,
// and lots that refer to the new group.
TEST_F(EventSetupLots, CutAndPasteGroupIntoAnotherProject) {
  Select("Lot Group 2 Second");
  Lots.Cut();
  EXPECT_EQ(Outline(), "Lot Group 1 First| 1. Bolts|  1. M6| 2. Nuts|  1. N1|  2. N2|");
  EXPECT_TRUE(At("qn:deletions/qn:lotgroup[@internallotgroupid = 'G2']"));
  const std::string clipboard = Host.Clipboard;

  Load("<qn:event " + Qn + " internaleventid=\"88\" eventtype=\"0\"><qn:lotgroups><qn:lotgroup "
       "internallotgroupid=\"H\" endtime=\"2026-01-01T12:00:00Z\"/></qn:lotgroups></qn:event>");
  Host.Clipboard = clipboard;
  // A group goes in at the top level, so it can be pasted with nothing selected. Its place follows
  // from the end time: 11:00 comes before the 12:00 of the group already there.
  Tree.Select(nullptr);
  EXPECT_TRUE(Lots.ActionStates(0).Paste);
  Lots.Paste();
  // The pasted group ends earlier and goes first; the package lost members that do not exist here.
  EXPECT_EQ(Outline(), "Lot Group 1 Second| 1. Washers|  1. W1|  2. W2| 2. Kit|Lot Group 2 |");
  const TXMLNode group = At("qn:lotgroups/qn:lotgroup[1]");
  EXPECT_NE(GetAttribute(group, "internallotgroupid"), "G2");
  EXPECT_EQ(GetAttribute(group, "internaleventid"), "88");
  EXPECT_EQ(GetAttribute(group.SelectSingleNode("qn:lot"), "internallotgroupid"),
            GetAttribute(group, "internallotgroupid"));
  // Both members are gone, even L3, although the lot it named was pasted along in the same group.
  EXPECT_EQ(group.SelectNodes("qn:lot/qn:metalots/qn:metalot").Length(), 0);
  // Members dropped during the paste are not recorded as deletions, since this project did not
  // hold them before.
  EXPECT_FALSE(At("qn:deletions"));
}

// The counterpart of pasting into another project: L1 and L3 exist in this one, so the copied
// package keeps both members.
TEST_F(EventSetupLots, PastedPackageKeepsMembersThatExistHere) {
  Select("4. Kit");
  Lots.Copy();
  Lots.Paste();
  const TXMLNode copy = At("qn:lotgroups/qn:lotgroup[2]/qn:lot[3]");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy.SelectNodes("qn:metalots/qn:metalot").Length(), 2);
  EXPECT_EQ(Tree.ChildCount(Tree.Selected()), 0);
}

struct TClipboardCase {
  const char* Name;
  std::string Text;
  bool Enabled;
  bool Raises;
};

// The offer to paste looks at the name of the root element, while the paste itself reads the whole
// text. A broken lot, or one with a missing or foreign namespace, is therefore offered and then
// raises. With an unsuitable root, Paste is not offered, and calling it anyway neither raises nor
// changes the document.
TEST_F(EventSetupLots, ForeignOrBrokenClipboardText) {
  const TClipboardCase cases[] = {
      {"empty", "", false, false},
      {"plain text", "shopping list", false, false},
      {"lots container", "<qn:lots " + Qn + "><qn:lot internallotid=\"X\"/></qn:lots>", false, false},
      {"other element", "<qn:lotx " + Qn + "/>", false, false},
      {"broken lot", "<qn:lot " + Qn + " name=\"x\">", true, true},
      {"undeclared prefix", "<qn:lot name=\"x\"/>", true, true},
      {"other namespace", "<qn:lot xmlns:qn=\"urn:other\" name=\"x\"/>", true, true},
      {"item", "<qn:item " + Qn + " name=\"Pin\"><qn:bidhistory/>text</qn:item>", true, false},
  };
  for (const TClipboardCase& c : cases) {
    Select("1. W1");
    Host.Clipboard = c.Text;
    EXPECT_EQ(Lots.ActionStates(0).Paste, c.Enabled) << c.Name;
    const std::string before = Event().Xml();
    const std::string error = ErrorOf([&] { Lots.Paste(); });
    EXPECT_EQ(error, c.Raises ? ShownInLots(SErrorPaste) : "") << c.Name;
    if (c.Enabled && !c.Raises) {
      const TXMLNode item = At("qn:lotgroups/qn:lotgroup[2]/qn:lot[1]/qn:items/qn:item[3]");
      EXPECT_EQ(GetAttribute(item, "name"), "Pin");
      EXPECT_EQ(GetAttribute(item, "internallotid"), "L3");
      // Both the bid history and the loose text inside the pasted item have been left out.
      EXPECT_FALSE(item.HasChildNodes());
    } else {
      EXPECT_EQ(Event().Xml(), before) << c.Name;
    }
  }
  // The selected lot is a package, which takes no items, so a sound item on the clipboard is not
  // offered either.
  Select("4. Kit");
  Host.Clipboard = "<qn:item " + Qn + "/>";
  EXPECT_FALSE(Lots.ActionStates(0).Paste);
  Host.Active = false;
  Select("1. W1");
  EXPECT_FALSE(Lots.ActionStates(0).Paste);
}

// An import can return four shapes: a lot that replaces the current one, a container with several
// lots, a single lot, or whole groups. An item is selected at first, and the dialog is given the
// lot around it.
TEST_F(EventSetupLots, ImportResultsAreInserted) {
  Select("1. W1");
  Host.ImportDialog = [](const std::string& lotXml, bool noLotGroup, TLotsImportResult& result) {
    EXPECT_NE(lotXml.find("Washers"), std::string::npos);
    EXPECT_FALSE(noLotGroup);
    result.LotsXML = "<qn:lot " + Qn + " internallotid=\"L3\" name=\"Washers\"><qn:items>"
                     "<qn:item name=\"W9\"/></qn:items></qn:lot>";
    // With this flag the returned lot takes the place of the selected one and is not added to it,
    // so W1 and W2 disappear and W9 stands alone.
    result.IntoCurrentLot = true;
    return true;
  };
  Lots.ImportItems();
  EXPECT_EQ(Outline().substr(Outline().find("Lot Group 2")), "Lot Group 2 Second| 3. Washers|  1. W9| 4. Kit|");

  Host.ImportDialog = [](const std::string&, bool, TLotsImportResult& result) {
    result.LotsXML = "<qn:lots " + Qn + "><qn:lot name=\"A\"/><qn:lot name=\"B\"/></qn:lots>";
    return true;
  };
  Select("Lot Group 1 First");
  Lots.ImportItems();
  EXPECT_EQ(Outline().substr(0, Outline().find("Lot Group 2")),
            "Lot Group 1 First| 1. Bolts|  1. M6| 2. Nuts|  1. N1|  2. N2| 3. A| 4. B|");
  EXPECT_EQ(GetAttribute(At("qn:lotgroups/qn:lotgroup[1]/qn:lot[4]"), "internallotgroupid"), "G1");

  Host.ImportDialog = [](const std::string&, bool, TLotsImportResult& result) {
    result.LotsXML = "<qn:lot " + Qn + " name=\"C\"/>";
    return true;
  };
  Lots.ImportItems();
  EXPECT_EQ(GetAttribute(At("qn:lotgroups/qn:lotgroup[1]/qn:lot[5]"), "name"), "C");

  Host.ImportDialog = [](const std::string& lotXml, bool noLotGroup, TLotsImportResult& result) {
    EXPECT_TRUE(lotXml.empty());
    // Nothing is selected, so there is neither a lot to pass in nor a group to receive lots, and
    // the import has to bring its own group. That group ends at 08:00, before the 10:00 of the
    // first one, and so goes to the top.
    EXPECT_TRUE(noLotGroup);
    result.LotGroupsXML = "<qn:lotgroups " + Qn + "><qn:lotgroup name=\"Early\" endtime=\"2026-01-01T08:00:00Z\">"
                          "<qn:lot name=\"D\"/></qn:lotgroup></qn:lotgroups>";
    return true;
  };
  Tree.Select(nullptr);
  Lots.ImportItems();
  EXPECT_EQ(Tree.Child(nullptr, 0)->Caption, "Lot Group 1 Early");
  EXPECT_EQ(Tree.Child(Tree.Child(nullptr, 0), 0)->Caption, "1. D");
  EXPECT_GE(Host.Changes, 4);
}

TEST_F(EventSetupLots, PublishingWithAGroupOpen) {
  // havelotspublished absent counts as published.
  const TDateTime during = ISOUTCToLocalDateTime("2026-01-01T10:15:00");
  const TDateTime after = ISOUTCToLocalDateTime("2026-01-01T11:30:00");
  const TDateTime before = ISOUTCToLocalDateTime("2026-01-01T08:00:00");
  EXPECT_TRUE(Lots.LotsPublished());
  EXPECT_EQ(Lots.ActionStates(0).PublishCaption, ShownInLots(SCaptionUnpublishLots));
  // At 10:15 the first group has ended and the second does not open until 10:30, yet withdrawing
  // the lots is refused. The span in which it is blocked therefore covers the gap between groups
  // and not just their own hours.
  EXPECT_FALSE(Lots.ActionStates(during).PublishLots);
  EXPECT_TRUE(Lots.ActionStates(after).PublishLots);
  EXPECT_TRUE(Lots.ActionStates(before).PublishLots);

  // The answers are used in this order: the first call is cancelled and must leave the lots
  // published, the second goes through and withdraws them.
  Host.Answers = {mrCancel, mrOk};
  Lots.PublishLots();
  EXPECT_TRUE(Lots.LotsPublished());
  Lots.PublishLots();
  EXPECT_EQ(Host.Questions[1], ShownInLots(SPromptBeforeUnpublish));
  EXPECT_EQ(GetAttribute(Event(), "havelotspublished"), "0");
  // Unpublished lots can be published at any time.
  EXPECT_TRUE(Lots.ActionStates(during).PublishLots);
  EXPECT_EQ(Lots.ActionStates(during).PublishCaption, ShownInLots(SCaptionPublishLots));
  Host.Answers = {mrOk};
  Lots.PublishLots();
  EXPECT_EQ(Host.Questions[2], ShownInLots(SPromptBeforePublish));
  EXPECT_EQ(GetAttribute(Event(), "havelotspublished"), "1");
  // Three questions but two changes, since the cancelled one must not mark the project as changed.
  EXPECT_EQ(Host.Changes, 2);
}

// An edit replaces the whole element with the one the dialog returned, so the node and the nodes
// below it must end up on the new element. Washers therefore still has to show its two items after
// being renamed.
TEST_F(EventSetupLots, EditingLotAndItemReplacesElements) {
  Host.LotDialog = [](const std::string& lotXml, int lotType, std::string& result) {
    EXPECT_EQ(lotType, 1);  // absent lottypeid
    TXMLNode lot = LoadXML(lotXml);
    lot.SetAttribute("name", "Big Washers");
    result = lot.Xml();
    return true;
  };
  Select("3. Washers");
  Lots.EditProperties();
  EXPECT_EQ(GetAttribute(At("qn:lotgroups/qn:lotgroup[2]/qn:lot[1]"), "name"), "Big Washers");
  EXPECT_EQ(Tree.ChildCount(Node("3. Big Washers")), 2);

  Host.ItemDialog = [](const std::string& itemXml, Extended, bool quantityEditable, std::string& result) {
    EXPECT_FALSE(quantityEditable);  // bids on the lot's items
    TXMLNode item = LoadXML(itemXml);
    item.SetAttribute("name", "N1b");
    result = item.Xml();
    return true;
  };
  Select("1. N1");
  Lots.EditProperties();
  EXPECT_EQ(GetAttribute(At("qn:lotgroups/qn:lotgroup[1]/qn:lot[2]/qn:items/qn:item[1]"), "name"), "N1b");
  EXPECT_EQ(Tree.Selected()->Caption, "1. N1b");
  EXPECT_EQ(Host.Changes, 2);
}

}  // namespace

#include "client/core/UnitQuarnelServer.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace {

// A structure built on the page of a new project, saved through the stand-in and read back.
TEST(EventSetupLotsService, BuiltProjectIsSavedAndReloaded) {
  permission_test::TSignedInWorld world;
  TEventSetupDocument document;
  document.LoadNewEventTemplate();
  document.EventXML().SetAttribute("name", "Fasteners");
  TPlainTree tree;
  TFakeLotsHost host;
  TEventSetupLots lots(tree, host, document);
  host.GroupDialog = [](const std::string&, std::string& result) {
    result = "<qn:lotgroup " + Qn + " internallotgroupid=\"{6B000000-0000-0000-0000-000000000001}\" "
             "name=\"Main\" starttime=\"2030-01-01T09:00:00\" endtime=\"2030-01-01T10:00:00\"/>";
    return true;
  };
  // The new project has no group yet, so entering the page opens the group dialog and adds Main;
  // NewLotGroup is not needed.
  lots.EnterLotsPage();
  host.LotDialog = [](const std::string&, int, std::string& result) {
    result = "<qn:lot " + Qn + " internallotid=\"{6B000000-0000-0000-0000-000000000002}\" lottypeid=\"1\" "
             "name=\"Screws\"/>";
    return true;
  };
  lots.NewLot(1);
  int items = 0;
  host.ItemDialog = [&](const std::string&, Extended, bool, std::string& result) {
    // Counting up gives the two items ids ending in 11 and 12 and the names Screw 1 and Screw 2,
    // which are recognised again after the reload.
    const std::string n = std::to_string(++items);
    result = "<qn:item " + Qn + " internalitemid=\"{6B000000-0000-0000-0000-00000000001" + n + "}\" name=\"Screw " +
             n + "\"/>";
    return true;
  };
  // The first item goes into the empty lot without a question. The second would raise the ItemBid
  // question, as the lot has type 1, so its answer is queued just before that call.
  lots.NewItem();
  host.Answers = {mrNo};  // the second item keeps the lot standard
  lots.NewItem();
  // Adding an item leaves the selection on it, so the lot has to be selected again for Copy to
  // take the lot with both items.
  tree.Select(tree.Child(nullptr, 0)->Children[0].get());
  lots.Copy();
  lots.Paste();
  ASSERT_EQ(tree.Child(nullptr, 0)->Children.size(), 2u);

  document.SendFinishedDocument();
  // Read after sending, because a new project has no id before it is saved.
  const std::string id = GetAttribute(document.EventXML(), "internaleventid");
  ASSERT_FALSE(id.empty());

  TEventSetupDocument reloaded;
  // Just the id and a dummy name are passed in, so the group, lots and items found below must have
  // come back from the saved project.
  reloaded.LoadProjectForEdit(LoadXML("<qn:event " + Qn + " internaleventid=\"" + id + "\" name=\"x\"/>"));
  TPlainTree again;
  TFakeLotsHost quiet;
  TEventSetupLots view(again, quiet, reloaded);
  view.EnterLotsPage();
  // No dialog means that the page found a group in the reloaded project.
  EXPECT_EQ(quiet.Dialogs, 0);
  ASSERT_EQ(again.ChildCount(nullptr), 1);
  const TLotNode group = again.Child(nullptr, 0);
  EXPECT_EQ(group->Caption, "Lot Group 1 Main");
  ASSERT_EQ(again.ChildCount(group), 2);
  for (int i = 0; i < 2; ++i) {
    const TLotNode lot = again.Child(group, i);
    EXPECT_EQ(lot->Caption, std::to_string(i + 1) + ". Screws");
    EXPECT_EQ(lot->Kind, lnkStandardLot);
    ASSERT_EQ(again.ChildCount(lot), 2);
    EXPECT_EQ(again.Child(lot, 1)->Caption, "2. Screw 2");
    const TXMLNode item = again.Child(lot, 1)->Xml;
    // Holds for the pasted lot too, so its items must have been given the id of the copy before
    // saving.
    EXPECT_EQ(GetAttribute(item, "internallotid"), GetAttribute(lot->Xml, "internallotid"));
  }
  EXPECT_FALSE(again.Child(group, 1)->Xml.HasAttribute("internaleventid")) << "a new project has no id to copy";
  EXPECT_NE(GetAttribute(again.Child(group, 0)->Xml, "internallotid"),
            GetAttribute(again.Child(group, 1)->Xml, "internallotid"));
}

}  // namespace
