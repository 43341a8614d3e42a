// The scenario wizard's model on the stand-in's sample model and small item trees: the owner of
// a new scenario, the freight choice read and written, check states across the two
// arrangements, the filter, the page checks, deleting a constraint and the element handed back.

#include <gtest/gtest.h>

#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/optimization/UnitBidOptimizationScenarioProperties.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/optimization/ScenarioTestSupport.h"

namespace {

// Item 7 Pallets in group 2 Depot inside group 1 North, and in group 3 South.
constexpr const char* Nested = R"(<op:event xmlns:op="quarnel-optimization-1.0" internaleventid="5" bomodeltypeid="0">
  <op:items><op:item boitemid="7" id="7" name="Pallets"/><op:item boitemid="8" id="8" name="Crates"/></op:items>
  <op:itemgroups>
    <op:itemgroup boitemgroupid="1" id="1" name="North">
      <op:itemgroup boitemgroupid="2" id="2" name="Depot">
        <op:itemgroupitem boitemgroupitemid="21" boitemid="7" quantity="5"/>
      </op:itemgroup>
    </op:itemgroup>
    <op:itemgroup boitemgroupid="3" id="3" name="South">
      <op:itemgroupitem boitemgroupitemid="31" boitemid="7" quantity="2"/>
      <op:itemgroupitem boitemgroupitemid="32" boitemid="8" quantity="9"/>
    </op:itemgroup>
  </op:itemgroups>
  <op:attendees><op:attendee eventattendeeid="60" userid="9" isowner="1"/></op:attendees>
</op:event>)";

// Stands in for the program's services, so the wizard runs without a signed-in user. Both
// callbacks are set here; userId is captured by value because the lambda outlives this call.
// Permission 801 is granted to an attendee whose permissions element has role id 1, and any other
// number is refused whatever the role.
TScenarioPropertiesServices Services(const std::string& userId) {
  TScenarioPropertiesServices services;
  services.UserId = [userId] { return userId; };
  services.AttendeePermission = [](const TXMLNode& attendee, int permission) {
    // The sample's administrator role holds every right but a bidder's.
    return permission == 801 && GetNodeText(attendee, "*[local-name()='permissions']/@permissionroleid") == "1";
  };
  return services;
}

// The op prefix has to be registered on the loaded node before it is used, because the tests'
// XPath queries such as "op:scenario" select by that prefix.
TXMLNode Parse(const std::string& xml) {
  const TXMLNode node = LoadXML(xml);
  EnsureSelectionNamespace(node, "op", "xmlns:op='quarnel-optimization-1.0'");
  return node;
}

// Writes the check states of a tree in preorder: a node's digit, then its children in parentheses,
// and nothing more for a leaf. 0 is unchecked, 1 checked and 2 partly checked, so "2(01)" is a
// partly checked node with one unchecked and one checked leaf. A single string thus compares both
// the states and the shape of the tree.
std::string States(const TScenarioTreeNode* node) {
  std::string text = std::to_string(static_cast<int>(node->State));
  if (!node->Children.empty()) {
    text += "(";
    for (const auto& child : node->Children) text += States(child.get());
    text += ")";
  }
  return text;
}

TEST(ScenarioProperties, ANewScenarioBelongsToTheUserWhoMayCreateScenariosOrElseToTheOwner) {
  struct TCase {
    const char* UserId;
    bool WithOwner;
    const char* Expected;
  };
  // With an owner present, all three users end up with attendee 500, even 999. Only user 43 in a
  // model stripped of its owner gets none.
  const TCase cases[] = {{"42", true, "500"}, {"43", true, "500"}, {"999", true, "500"}, {"43", false, ""}};
  for (const TCase& c : cases) {
    const TXMLNode model = Parse(scenario_test::SampleModel());
    if (!c.WithOwner) RemoveNodes(model, "op:attendees/op:attendee[@isowner = '1']");
    TBidOptimizationScenarioProperties wizard(Services(c.UserId));
    wizard.Load("", model);
    EXPECT_EQ(wizard.Scenario().GetAttribute("eventattendeeid"), c.Expected) << c.UserId;
    // GetAttribute alone can't tell a missing attribute from an empty one. Testing the first
    // character of Expected demands that the attribute is absent when no attendee was found.
    EXPECT_EQ(wizard.Scenario().HasAttribute("eventattendeeid"), *c.Expected != 0) << c.UserId;
    EXPECT_EQ(wizard.Scenario().GetAttribute("internaleventid"), "101");
    EXPECT_EQ(wizard.Scenario().GetAttribute("scenariotypeid"), "0");
  }
}

TEST(ScenarioProperties, ANewScenarioNamedOnlyHasEmptyListsAndTheDefaultFreight) {
  TBidOptimizationScenarioProperties wizard(Services("42"));
  // An empty scenario text makes Load start a new scenario instead of reading a stored one.
  wizard.Load("", Parse(Nested));
  EXPECT_FALSE(wizard.FreightModel());
  EXPECT_EQ(wizard.LastPage(), 3) << "no freight page in a simple model";
  EXPECT_THROW(wizard.ValidatePage(0), EQuarnelError) << "no name yet";
  wizard.Name = "Base";
  wizard.Description = "two\nlines";
  wizard.ValidatePage(0);
  wizard.ValidatePage(1);
  const TXMLNode scenario = Parse(wizard.GetScenarioXml());
  EXPECT_EQ(scenario.GetAttribute("name"), "Base");
  // The line break typed in the description is stored as markup text inside the attribute.
  EXPECT_EQ(scenario.GetAttribute("description"), "two<br />lines");
  const TXMLNode model = scenario.SelectSingleNode("op:scenario");
  // Name and description sit on the outer element, while freight and the three lists belong to the
  // scenario element inside it.
  ASSERT_TRUE(model);
  EXPECT_EQ(model.GetAttribute("freightselectiontypeid"), "1");
  EXPECT_EQ(model.GetAttribute("shipmentcount"), "1");
  for (const char* list : {"op:excludeitems", "op:constraints", "op:adjustments"}) {
    // Each list must be present though empty; the assertion also stops the test before the next
    // line would use a missing node.
    ASSERT_TRUE(model.SelectSingleNode(list)) << list;
    EXPECT_FALSE(model.SelectSingleNode(list).FirstChild()) << list;
  }
}

TEST(ScenarioProperties, FreightChoicesAreReadAndWritten) {
  struct TCase {
    const char* Stored;
    int Shown;
    const char* Written;
  };
  // 0, 2 and 3 survive the round trip. An unknown number, a text that is no number and a missing
  // attribute all show as choice 1, and 1 is what gets written back.
  const TCase cases[] = {{"0", 0, "0"}, {"2", 2, "2"}, {"3", 3, "3"}, {"7", 1, "1"}, {"x", 1, "1"}, {nullptr, 1, "1"}};
  for (const TCase& c : cases) {
    TBidOptimizationScenarioProperties wizard(Services("42"));
    const std::string attribute = c.Stored ? std::string(" freightselectiontypeid=\"") + c.Stored + "\"" : "";
    wizard.Load(scenario_test::ScenarioXml("", "Freight", attribute + " shipmentcount=\"12.5\""),
                Parse(scenario_test::SampleModel()));
    EXPECT_TRUE(wizard.FreightModel());
    EXPECT_EQ(wizard.LastPage(), 4);
    EXPECT_EQ(wizard.FreightChoice, c.Shown) << (c.Stored ? c.Stored : "absent");
    EXPECT_DOUBLE_EQ(wizard.ShipmentCount, 12.5);
    const TXMLNode model = Parse(wizard.GetScenarioXml()).SelectSingleNode("op:scenario");
    EXPECT_EQ(model.GetAttribute("freightselectiontypeid"), c.Written);
    EXPECT_EQ(model.GetAttribute("shipmentcount"), "12.5");
  }
}

TEST(ScenarioProperties, AnItemUncheckedByTypeIsUncheckedInEveryGroup) {
  TBidOptimizationScenarioProperties wizard(Services("42"));
  wizard.Load("", Parse(Nested));
  wizard.Arrange(false);
  TScenarioTreeNode* root = wizard.ItemsRoot();
  EXPECT_EQ(root->Caption, "All Item Types");
  TScenarioTreeNode* pallets = root->Children[0].get();
  ASSERT_EQ(pallets->Children.size(), 2u);
  // A caption in the arrangement by type spells out the whole group path, which tells apart the
  // two entries of the same item.
  EXPECT_EQ(pallets->Children[0]->Caption, "1. North > 2. Depot > 7. Pallets");
  EXPECT_EQ(pallets->Children[1]->Caption, "3. South > 7. Pallets");
  wizard.Toggle(pallets);
  EXPECT_TRUE(wizard.Modified);
  // Pallets takes both its entries, 21 and 31, to 0. Crates and its entry 32 stay at 1, so the
  // root has mixed children and becomes 2.
  EXPECT_EQ(States(wizard.ItemsRoot()), "2(0(00)1(1))") << "root partly checked";
  wizard.Arrange(true);
  // The root is fetched anew after the rearrangement; the earlier pointers into the tree are not
  // used again.
  root = wizard.ItemsRoot();
  EXPECT_EQ(root->Caption, "All Item Groups");
  EXPECT_EQ(States(root), "2(0(0(0))2(01))") << "North unchecked, South partly";
  const TXMLNode model = Parse(wizard.GetScenarioXml()).SelectSingleNode("op:scenario");
  // Exclusions are stored per group entry and not per item type: one toggle of Pallets writes two,
  // for 21 and 31.
  EXPECT_EQ(model.SelectNodes("op:excludeitems/op:excludeitem").Length(), 2);
  wizard.CheckAll(true);
  EXPECT_EQ(States(wizard.ItemsRoot()), "1(1(1(1))1(11))");
}

TEST(ScenarioProperties, EntriesHiddenByTheFilterKeepTheirExclusion) {
  TBidOptimizationScenarioProperties wizard(Services("42"));
  wizard.Load(scenario_test::ScenarioXml("<op:excludeitems><op:excludeitem boitemgroupitemid=\"32\"/></op:excludeitems>"),
              Parse(Nested));
  wizard.ApplyFilter("NOTHING");
  EXPECT_TRUE(wizard.ItemsRoot()->Children.empty()) << "only the root is left";
  // The filter ignores case, and a match in the nested group Depot keeps its parent North in the
  // tree.
  wizard.ApplyFilter("depot");
  ASSERT_EQ(wizard.ItemsRoot()->Children.size(), 1u);
  EXPECT_EQ(wizard.ItemsRoot()->Children[0]->Caption, "1. North");
  // Toggling North reaches entry 21 through Depot, while 32 in South is out of view and was
  // excluded from the start.
  wizard.Toggle(wizard.ItemsRoot()->Children[0].get());
  const TXMLNode model = Parse(wizard.GetScenarioXml()).SelectSingleNode("op:scenario");
  EXPECT_TRUE(model.SelectSingleNode("op:excludeitems/op:excludeitem[@boitemgroupitemid = '32']")) << "hidden, kept";
  EXPECT_TRUE(model.SelectSingleNode("op:excludeitems/op:excludeitem[@boitemgroupitemid = '21']"));
}

TEST(ScenarioProperties, TheItemsPageNeedsAnIncludedEntryDirectlyInATopLevelGroup) {
  TBidOptimizationScenarioProperties wizard(Services("42"));
  wizard.Load("", Parse(Nested));
  // Only the nested entry stays included.
  for (auto& group : wizard.ItemsRoot()->Children)
    if (group->Caption == "3. South") wizard.Toggle(group.get());
  // Entry 21 is still checked, but it lies in Depot, one level below North, and South's 31 and 32
  // are off. No top-level group has an included entry of its own, so the page is refused. The
  // exception is caught by hand to compare its exact message.
  try {
    wizard.ValidatePage(1);
    ADD_FAILURE() << "passed";
  } catch (const EQuarnelError& error) {
    EXPECT_EQ(std::string(error.what()),
              "A scenario must have at least one included item.  Please check at least one item and try again.");
  }
}

TEST(ScenarioProperties, DeletingAConstraintAsksFirst) {
  TScriptedQuarnelPrompt prompt;
  // Declared after the prompt, the scope is destroyed first, so the scripted prompt outlives its
  // use.
  TQuarnelPromptScope scope(prompt);
  TBidOptimizationScenarioProperties wizard(Services("42"));
  wizard.Load(scenario_test::SampleConstrainedScenario(), Parse(scenario_test::SampleModel()));
  TScenarioTreeNode* root = wizard.ConstraintsRoot();
  ASSERT_EQ(root->Children.size(), 5u);
  std::string kinds;
  for (const auto& category : root->Children) kinds += std::to_string(category->Kind) + " ";
  EXPECT_EQ(kinds, "1 2 3 8 5 ");
  TScenarioTreeNode* allocation = root->Children[0]->Children.at(0).get();
  EXPECT_EQ(allocation->Kind, 9);
  // The caption is copied into the question before the deletion, so the second round needs nothing
  // from the node afterwards.
  const std::string question = "Are you sure you want to delete the constraint \"" + allocation->Caption + "\"?";
  // Cancel must return false and leave both constraints in the written scenario; only the OK below
  // brings the count from 2 to 1.
  prompt.ExpectMessageDlg(question, mrCancel);
  EXPECT_FALSE(wizard.DeleteConstraint(allocation));
  EXPECT_EQ(Parse(wizard.GetScenarioXml()).SelectNodes("op:scenario/op:constraints/op:constraint").Length(), 2);
  prompt.ExpectMessageDlg(question, mrOk);
  EXPECT_TRUE(wizard.DeleteConstraint(allocation));
  EXPECT_TRUE(wizard.Modified);
  EXPECT_EQ(Parse(wizard.GetScenarioXml()).SelectNodes("op:scenario/op:constraints/op:constraint").Length(), 1);
  // Confirms that both scripted questions were really asked.
  EXPECT_TRUE(prompt.Done());
}

TEST(ScenarioProperties, TheSummaryPageShowsTheSelectedNode) {
  scenario_test::TScenarioGlobals globals{SolverChoiceLocal};
  TBidOptimizationScenarioProperties wizard(Services("42"));
  wizard.Load(scenario_test::ScenarioXml("<op:excludeitems><op:excludeitem boitemgroupitemid=\"32\"/></op:excludeitems>"),
              Parse(Nested));
  const std::string all = wizard.PageHtml(wizard.ItemsRoot());
  EXPECT_NE(all.find("All Item Groups"), std::string::npos);
  // Of the entries 21, 31 and 32 the last is excluded, which gives 2 of 3. The line break and the
  // spaces are part of the searched text, so a change of the page's layout breaks this match.
  EXPECT_NE(all.find("2 of\n          3 individual items"), std::string::npos) << all.substr(0, 2000);
  const std::string constraints = wizard.PageHtml(wizard.ConstraintsRoot()->Children[1].get());
  EXPECT_NE(constraints.find("Limit Constraints"), std::string::npos);
  EXPECT_NE(constraints.find("There are no constraints of this kind"), std::string::npos);
}

}  // namespace
