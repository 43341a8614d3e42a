// The schema layout tree offscreen over a small schema and the sample subdomain's contract field
// definitions: display order, numbers and captions, visibility toggles, adding and deleting
// pages and fields, drops inside the tree and the owner's say over external drops.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/schemas/UnitSchemaTreeRules.h"
#include "client/schemas/ui/UnitFrameQVSchemaTreeView.h"
#include "client/shell/ui/UnitCheckBoxImageList.h"
#include "tests/client/schemas/SchemaTestSupport.h"

using namespace schema_test;

namespace {

// Pages A..D in document order with sort orders 3, 1, 1, 2; page C is hidden; page B holds two
// fields of equal row number and a deleted one.
constexpr const char* SchemaXml = R"(<qn:schema xmlns:qn="quarnel-node-2.2" schemaid="7" schematypeid="0" name="Layout">
  <qn:schemapage schemapageid="1" schemaid="7" name="A" sortorder="3" isvisible="1" isdeleted="0">
    <qn:schemafield schemafieldid="11" schemapageid="1" schemafielddefinitionid="101" rownumber="1" isvisible="1" isdeleted="0"/>
  </qn:schemapage>
  <qn:schemapage schemapageid="2" schemaid="7" name="B" sortorder="1" isvisible="1" isdeleted="0">
    <qn:schemafield schemafieldid="21" schemapageid="2" schemafielddefinitionid="102" rownumber="2" isvisible="1" isdeleted="0"/>
    <qn:schemafield schemafieldid="22" schemapageid="2" schemafielddefinitionid="103" rownumber="1" isvisible="0" isdeleted="0"/>
    <qn:schemafield schemafieldid="23" schemapageid="2" schemafielddefinitionid="104" rownumber="2" isvisible="1" isdeleted="0"/>
    <qn:schemafield schemafieldid="24" schemapageid="2" schemafielddefinitionid="105" rownumber="3" isvisible="1" isdeleted="1"/>
  </qn:schemapage>
  <qn:schemapage schemapageid="3" schemaid="7" name="C" sortorder="1" isvisible="0" isdeleted="0">
    <qn:schemafield schemafieldid="31" schemapageid="3" schemafielddefinitionid="106" rownumber="1" isvisible="1" isdeleted="0"/>
  </qn:schemapage>
  <qn:schemapage schemapageid="4" schemaid="7" name="D" sortorder="2" isvisible="1" isdeleted="0">
    <qn:schemafield schemafieldid="41" schemapageid="4" schemafielddefinitionid="107" rownumber="1" isvisible="1" isdeleted="0"/>
  </qn:schemapage>
</qn:schema>)";

class SchemaTreeView : public ::testing::Test {
public:
  void SetUp() override {
    Schema = TQVDataObjectFactory::CreateObjectFromXML<TQVSchema>(SchemaXml, true);
    Definitions =
        TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaFieldDefinitions>(Fixture("schemafielddefinitions.xml"), true);
    Frame.resize(320, 600);
    Frame.SetSchema(Schema.get(), Definitions.get());
  }
  // Every node's caption in tree order, indented by level; state images in brackets.
  std::vector<std::string> Captions(bool states = false) {
    std::vector<std::string> result;
    for (TTreeNode* node = Frame.TreeView->GetFirstNode(); node; node = node->GetNext()) {
      std::string line = std::string(static_cast<size_t>(node->Level()) * 2, ' ') + node->Text();
      if (states) line += " [" + std::to_string(Frame.NodeHelper(node)->GetStateIndex()) + "]";
      result.push_back(line);
    }
    return result;
  }
  TTreeNode* NodeOf(const std::string& text) {
    for (TTreeNode* node = Frame.TreeView->GetFirstNode(); node; node = node->GetNext())
      if (node->Text() == text) return node;
    ADD_FAILURE() << "no node " << text;
    return nullptr;
  }
  TQVSchemaPage& Page(const char* id) {
    TQVSchemaPageList& pages = Schema->GetPages();
    for (int i = 0; i < pages.Count(); ++i)
      if (pages.GetItem(i).GetSchemaPageID().GetText() == id) return pages.GetItem(i);
    throw std::runtime_error("no page");
  }
  // A drag of one node onto another as the tree's own drag delivers it.
  bool Drag(const std::string& from, const std::string& onto) {
    Frame.TreeView->SetSelected(NodeOf(from));
    const QRect rect = Frame.TreeView->visualItemRect(NodeOf(onto));
    if (!Frame.TreeViewDragOver(Frame.TreeView, rect.center().x(), rect.center().y())) return false;
    Frame.TreeViewDragDrop(Frame.TreeView, rect.center().x(), rect.center().y());
    return true;
  }
  std::vector<std::string> SortOrders() {
    std::vector<std::string> result;
    for (TQVSchemaPage* page : SchemaPagesInDisplayOrder(*Schema)) {
      std::string line = page->GetName().GetAsString() + "=" + std::to_string(page->GetSortOrder().GetAsInteger());
      for (TQVSchemaField* field : SchemaFieldsInDisplayOrder(*page))
        line += " " + field->GetSchemaFieldID().GetText() + "=" + std::to_string(field->GetRowNumber().GetAsInteger());
      result.push_back(line);
    }
    return result;
  }

  TNamespaceScope Namespaces;
  std::unique_ptr<TQVSchema> Schema;
  std::unique_ptr<TQVSchemaFieldDefinitions> Definitions;
  TFrameQVSchemaTreeView Frame;
};

TEST_F(SchemaTreeView, OrdersNumbersAndStatesFollowTheSchema) {
  // Ties keep document order; the hidden page and its fields show "---" and the grey state, and
  // the next visible page takes its number; the hidden field is unchecked without a number.
  EXPECT_EQ(Captions(true), (std::vector<std::string>{
                                "Layout [0]",
                                "  1. B [2]",
                                "    ---. AutoRenewal [1]",
                                "    1.1. ScopeOfWork [2]",
                                "    1.2. PaymentTerms [2]",
                                "  ---. C [1]",
                                "    ---. NoticeDays [3]",
                                "  2. D [2]",
                                "    2.1. AnnualValue [2]",
                                "  3. A [2]",
                                "    3.1. ContractNumber [2]",
                            }));
  // Renumbering wrote the shown order back.
  EXPECT_EQ(SortOrders(), (std::vector<std::string>{"B=1 22=1 21=2 23=3", "C=2 31=1", "D=3 41=1", "A=4 11=1"}));
  EXPECT_EQ(Frame.NodeHelper(NodeOf("1.1. ScopeOfWork"))->GetImageIndex(), 4);
  EXPECT_EQ(Frame.NodeHelper(NodeOf("1.2. PaymentTerms"))->GetImageIndex(), 6);

  Frame.SetShowNumbers(false);
  Frame.SetShowDisplayNames(true);
  EXPECT_EQ(Captions()[2], "    Renews automatically");
  EXPECT_EQ(Captions()[1], "  B");
}

TEST_F(SchemaTreeView, FieldWithoutDefinitionShowsNoNameAndItsOwnImage) {
  Page("4").GetFields().GetItem(0).GetSchemaFieldDefinitionID().SetAsString("999");
  Frame.Rebuild();
  TTreeNode* node = NodeOf("2.1. ");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(Frame.NodeHelper(node)->GetImageIndex(), SchemaImageFieldWithoutDefinition);
}

TEST_F(SchemaTreeView, TogglingStateImagesHidesAndShowsAndRenumbersNeighbours) {
  Frame.NodeHelper(NodeOf("1. B"))->ToggleCheck();
  EXPECT_FALSE(Page("2").GetIsVisible().GetAsBoolean());
  EXPECT_EQ(Captions(true)[1], "  ---. B [1]");
  EXPECT_EQ(Captions(true)[3], "    ---. ScopeOfWork [3]");
  EXPECT_EQ(Captions()[7], "  1. D");  // the sibling took the number

  // A field on a hidden page does not toggle; on a shown page it does.
  Frame.NodeHelper(NodeOf("---. ScopeOfWork"))->ToggleCheck();
  EXPECT_TRUE(Page("2").GetFields().GetItem(0).GetIsVisible().GetAsBoolean());
  Frame.NodeHelper(NodeOf("---. C"))->ToggleCheck();
  EXPECT_EQ(Captions()[5], "  1. C");
  EXPECT_EQ(Captions()[6], "    1.1. NoticeDays");
  Frame.NodeHelper(NodeOf("1.1. NoticeDays"))->ToggleCheck();
  EXPECT_EQ(Captions(true)[6], "    ---. NoticeDays [1]");

  // A click on the state image toggles and reaches the owner.
  Frame.show();
  TTreeNode* clicked = nullptr;
  Frame.OnCheckBoxStateChanged = [&](QObject*, TTreeNode* node) { clicked = node; };
  TTreeNode* page = NodeOf("2. D");
  const QRect box = Frame.Helper().StateIconRect(page);
  ASSERT_FALSE(box.isEmpty());
  Frame.Helper().DoMouseDown(TMouseButton::mbLeft, {}, box.center().x(), box.center().y());
  EXPECT_EQ(clicked, page);
  EXPECT_FALSE(Page("4").GetIsVisible().GetAsBoolean());
}

TEST_F(SchemaTreeView, AddsPagesAndFieldsWhereTheSelectionSays) {
  Definitions->FindByID("108");
  TQVSchemaFieldDefinition& expiry = *Definitions->FindByID("108");
  // A field selected on another page: the new field goes into that page, just before it.
  Frame.TreeView->SetSelected(NodeOf("3.1. ContractNumber"));
  TTreeNodeHelperSchemaField* added = Frame.AddField(expiry);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->Node()->Parent(), NodeOf("3. A"));
  EXPECT_EQ(added->Node()->Index(), 0);
  EXPECT_EQ(added->Field().GetSchemaPageID().GetText(), "1");
  EXPECT_EQ(added->Field().GetSchemaFieldID().GetText(), "");
  EXPECT_EQ(added->Field().GetRowNumber().GetAsInteger(), 1);
  EXPECT_EQ(Captions()[10], "    3.1. ExpiryDate");
  EXPECT_EQ(Captions()[11], "    3.2. ContractNumber");
  // Definition flags carried onto the placement.
  TTreeNodeHelperSchemaField* required = Frame.AddField(*Definitions->FindByID("101"), NodeOf("3. A"));
  EXPECT_TRUE(required->Field().GetIsRequired().GetAsBoolean());
  EXPECT_EQ(required->Node()->Index(), 2);
  // The schema node holds no page to add to.
  EXPECT_EQ(Frame.AddField(expiry, NodeOf("Layout")), nullptr);

  TTreeNodeHelperSchemaPage* page = Frame.AddPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Node()->Index(), 4);
  EXPECT_EQ(page->Page().GetSortOrder().GetAsInteger(), 5);
  EXPECT_EQ(page->Page().GetSchemaID().GetText(), "7");
  EXPECT_EQ(Schema->GetPages().Count(), 5);
  EXPECT_EQ(Frame.FindFieldNode(expiry), added);

  TFrameQVSchemaTreeView empty;
  EXPECT_EQ(empty.AddPage(), nullptr);
}

TEST_F(SchemaTreeView, DeletingNewObjectsDropsThemAndStoredOnesAreFlagged) {
  TTreeNodeHelperSchemaField* added = Frame.AddField(*Definitions->FindByID("108"), NodeOf("2. D"));
  ASSERT_EQ(Page("4").GetFields().Count(), 2);
  Frame.TreeView->SetSelected(added->Node());
  Frame.DeleteField(added);
  EXPECT_EQ(Page("4").GetFields().Count(), 1);
  EXPECT_EQ(Frame.TreeView->Selected(), NodeOf("2. D"));

  Frame.DeleteField(static_cast<TTreeNodeHelperSchemaField*>(Frame.NodeHelper(NodeOf("2.1. AnnualValue"))));
  ASSERT_EQ(Page("4").GetFields().Count(), 1);
  EXPECT_TRUE(Page("4").GetFields().GetItem(0).GetIsDeleted().GetAsBoolean());
  EXPECT_EQ(NodeOf("2. D")->Count(), 0);

  TTreeNodeHelperSchemaPage* page = Frame.AddPage();
  Frame.DeletePage(page);
  EXPECT_EQ(Schema->GetPages().Count(), 4);
  Frame.DeletePage(static_cast<TTreeNodeHelperSchemaPage*>(Frame.NodeHelper(NodeOf("1. B"))));
  EXPECT_EQ(Schema->GetPages().Count(), 4);
  EXPECT_TRUE(Page("2").GetIsDeleted().GetAsBoolean());
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Layout", "  ---. C", "    ---. NoticeDays", "  1. D",
                                                  "  2. A", "    2.1. ContractNumber"}));
}

TEST_F(SchemaTreeView, DropsMovePagesByDirectionAndFieldsIntoPagesAndAroundFields) {
  struct Case {
    const char* From;
    const char* Onto;
    std::vector<std::string> Orders;
  };
  const Case cases[] = {
      // The first page onto the last goes after it; the last onto the first goes before it.
      {"1. B", "3. A", {"C=1 31=1", "D=2 41=1", "A=3 11=1", "B=4 22=1 21=2 23=3"}},
      {"3. A", "1. B", {"A=1 11=1", "B=2 22=1 21=2 23=3", "C=3 31=1", "D=4 41=1"}},
      // A field onto a page goes last into it and keeps its id.
      {"1.1. ScopeOfWork", "2. D", {"B=1 22=1 23=2", "C=2 31=1", "D=3 41=1 21=2", "A=4 11=1"}},
      // Onto a field from below: in front of it; from above: after it.
      {"3.1. ContractNumber", "1.1. ScopeOfWork", {"B=1 22=1 11=2 21=3 23=4", "C=2 31=1", "D=3 41=1", "A=4"}},
      {"1.1. ScopeOfWork", "1.2. PaymentTerms", {"B=1 22=1 23=2 21=3", "C=2 31=1", "D=3 41=1", "A=4 11=1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.From) + " onto " + c.Onto);
    SetUp();
    ASSERT_TRUE(Drag(c.From, c.Onto));
    EXPECT_EQ(SortOrders(), c.Orders);
  }
  SetUp();
  // A moved field's element lives in its new page only, with that page's id.
  ASSERT_TRUE(Drag("2.1. AnnualValue", "3. A"));
  EXPECT_EQ(Page("4").GetFields().Count(), 0);
  ASSERT_EQ(Page("1").GetFields().Count(), 2);
  EXPECT_EQ(Page("1").GetFields().GetItem(1).GetSchemaFieldID().GetText(), "41");
  EXPECT_EQ(Page("1").GetFields().GetItem(1).GetSchemaPageID().GetText(), "1");
  EXPECT_EQ(Captions()[10], "    3.2. AnnualValue");
}

TEST_F(SchemaTreeView, DragsTheTreeRefusesAndTheOwnersVeto) {
  // Fields take no page, the schema takes no field, a node is no target for itself.
  EXPECT_FALSE(Drag("1. B", "1.1. ScopeOfWork"));
  EXPECT_FALSE(Drag("1.1. ScopeOfWork", "Layout"));
  EXPECT_FALSE(Drag("1. B", "1. B"));

  bool asked = false;
  Frame.OnChanging = [&](QObject*, TTreeNode*, bool& allow) {
    asked = true;
    allow = false;
  };
  EXPECT_TRUE(Drag("1. B", "3. A"));
  EXPECT_TRUE(asked);
  EXPECT_EQ(Captions()[1], "  1. B");

  // From elsewhere: refused unless the owner accepts; the drop goes to the owner.
  QObject outside;
  const QRect rect = Frame.TreeView->visualItemRect(NodeOf("2. D"));
  EXPECT_FALSE(Frame.TreeViewDragOver(&outside, rect.center().x(), rect.center().y()));
  Frame.OnExternalDragOver = [&](QObject*, QObject* source, int, int, bool& accept) { accept = source == &outside; };
  int dropped = 0;
  Frame.OnExternalDragDrop = [&](QObject*, QObject* source, int x, int y) {
    ++dropped;
    Frame.AddField(*Definitions->FindByID("108"), TTreeView::NodeOf(Frame.TreeView->itemAt(x, y)));
    EXPECT_EQ(source, &outside);
  };
  EXPECT_TRUE(Frame.TreeViewDragOver(&outside, rect.center().x(), rect.center().y()));
  Frame.TreeViewDragDrop(&outside, rect.center().x(), rect.center().y());
  EXPECT_EQ(dropped, 1);
  EXPECT_EQ(NodeOf("2. D")->Count(), 2);
}

TEST_F(SchemaTreeView, CutAndPasteMovesThroughTheNodeHelpers) {
  TTreeNode* field = NodeOf("1.2. PaymentTerms");
  ASSERT_TRUE(Frame.Helper().MoveNode(field, NodeOf("2.1. AnnualValue")));
  EXPECT_EQ(SortOrders()[2], "D=3 23=1 41=2");
  EXPECT_FALSE(Frame.Helper().MoveNode(NodeOf("1. B"), NodeOf("2.2. AnnualValue")));
  ASSERT_TRUE(Frame.Helper().MoveNode(NodeOf("1. B"), NodeOf("Layout")));
  EXPECT_EQ(SortOrders()[3], "B=4 22=1 21=2");
}

}  // namespace
