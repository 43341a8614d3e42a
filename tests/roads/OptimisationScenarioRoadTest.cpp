// The bid optimisation's scenario roads as the demo user walks them on the steel tender: a new
// scenario set up in its wizard, solved by the service and found with its settings in the next
// session; an exclusion constraint that changes a scenario's award; and a sealed project refused.

#include <gtest/gtest.h>

#include <string>

#include "tests/driver/UserDriver.h"
#include "tests/roads/RoadSteps.h"

namespace {

using road_steps::OpenProject;
using user_driver::TUser;

class OptimisationScenarioRoad : public user_driver::TUserRoad {
protected:
  static void OpenSteelAnalysis(TUser& user) {
    OpenProject(user, "P-101 Steel tender", "P-101");
    user.ChooseMenu({"Action", "Optimization..."});
    user.WaitForPageText("Items\t");
  }
  static void CloseAnalysis(TUser& user) {
    user.ChooseMenu({"File", "Close"});
    user.WaitForWindowGone("Analysis");
  }
};

// A new scenario under My Scenarios: a name (needed), one entry left out, freight left out with a
// bracket forced for the carrier; the service solves it, its award report shows the cost, and the
// next session lists it with its award and shows its settings again in "Edit...".
TEST_F(OptimisationScenarioRoad, ANewScenarioIsSolvedAndFoundWithItsSettingsInTheNextSession) {
  Session([](TUser& user) {
    OpenSteelAnalysis(user);
    EXPECT_TRUE(user.RowShown("Lowest cost")) << "the published scenario";
    // "Solver Options..." shows the model's settings; Cancel keeps them.
    user.ChooseMenu({"File", "Solver Options..."});
    user.WaitForWindow("Solver Options");
    user.Click("Cancel");
    user.WaitForWindowGone("Solver Options");

    user.ClickRow("My Scenarios");
    user.ChooseMenu({"Edit", "New Scenario..."});
    user.WaitForWindow("Scenario Properties");
    user.Click("Next >");
    user.WaitForText("Please specify a name for the scenario before continuing.");
    user.Click("OK");
    user.TypeInto("Name:", "Road scenario");
    user.TypeInto("Description:", "Made on the road");
    user.Click("Next >");
    user.WaitForText("Specify Items");
    user.WaitForRow("All Item Groups");
    // Plant South's bars (entry 505: 800 at 688.20) are left out.
    user.ClickRowCheck("3. Reinforcing bar");
    EXPECT_FALSE(user.RowChecked("3. Reinforcing bar"));
    user.ClickRow("2. Plant South");
    user.WaitForPageText("3 of 4 individual items");
    user.Click("Next >");
    user.WaitForText("Constraints");
    user.Click("Next >");
    user.WaitForText("Adjustments");
    user.Click("Next >");
    user.WaitForText("Freight Properties");
    EXPECT_TRUE(user.IsChecked("Estimate Freight Conservatively"));
    // The sample's only carrier bids no goods: freight is left out, its override kept for later.
    user.Click("Exclude freight from this scenario");
    user.Click("Advanced...");
    user.WaitForWindow("Freight Selection");
    EXPECT_FALSE(user.IsEnabled("Finish")) << "nothing changed yet";
    user.Choose("Bidder:", "Harbor Box Co. (Hal Harbor)");
    user.WaitForText("1. Plant North");
    EXPECT_EQ(user.CellText(1, 0), "1. Plant North");
    EXPECT_EQ(user.CellText(1, 2), "\u20ac38.00");
    // Plant North: the bracket from 0 units in place of the chosen one.
    user.ClickCell(1, 1);
    EXPECT_FALSE(user.IsEnabled("Reset Bracket"));
    user.Click("Use Bracket");
    EXPECT_TRUE(user.IsEnabled("Reset Bracket"));
    user.Click("Finish");
    user.WaitForWindowGone("Freight Selection");
    user.Click("Finish");
    user.WaitForWindowGone("Scenario Properties");
    user.WaitForRow("Road scenario");
    user.ClickRow("Road scenario");
    user.WaitForPageText("Status\tNot run");
    EXPECT_NE(user.PageText().find("Excluded entries\t1"), std::string::npos) << user.PageText();

    user.ChooseMenu({"Edit", "Run Scenario"});
    user.WaitForPageText("Status\tOptimal", 120000);
    // Without entry 505 (800 bars at 688.20).
    user.WaitForPageText("Total cost\t\u20ac2,954,683.20");
    user.ExpandRow("Road scenario");
    user.ClickRow("Award Report");
    user.WaitForPageText("Award Report: Road scenario");
    user.WaitForPageText("2,954,683.20");
    EXPECT_NE(user.PageText().find("Lakeside Films"), std::string::npos);
    CloseAnalysis(user);
  });
  Session([](TUser& user) {
    OpenSteelAnalysis(user);
    user.WaitForRow("Road scenario");
    // Listed without its content: expanding it loads it.
    user.ExpandRow("Road scenario");
    user.WaitForRow("Award Report");
    user.ClickRow("Road scenario");
    user.WaitForPageText("Made on the road");
    const std::string page = user.PageText();
    EXPECT_NE(page.find("Status\tOptimal"), std::string::npos) << page;
    EXPECT_NE(page.find("Total cost\t\u20ac2,954,683.20"), std::string::npos) << page;
    EXPECT_NE(page.find("Plant East\tHex bolt M16\tLakeside Films\t15,000"), std::string::npos) << "with its award";
    user.ChooseMenu({"Edit", "Edit..."});
    user.WaitForWindow("Scenario Properties");
    EXPECT_EQ(user.FieldText("Name:"), "Road scenario");
    EXPECT_EQ(user.FieldText("Description:"), "Made on the road");
    user.Click("Next >");
    user.WaitForRow("3. Reinforcing bar");
    EXPECT_FALSE(user.RowChecked("3. Reinforcing bar"));
    EXPECT_TRUE(user.RowChecked("1. Hot-rolled coil"));
    user.Click("Next >");
    user.WaitForText("Constraints");
    user.Click("Next >");
    user.WaitForText("Adjustments");
    user.Click("Next >");
    user.WaitForText("Freight Properties");
    EXPECT_TRUE(user.IsChecked("Exclude freight from this scenario"));
    // The carrier's forced bracket is kept.
    user.Click("Advanced...");
    user.WaitForWindow("Freight Selection");
    user.Choose("Bidder:", "Harbor Box Co. (Hal Harbor)");
    user.WaitForText("1. Plant North");
    user.ClickCell(1, 1);
    EXPECT_TRUE(user.IsEnabled("Reset Bracket"));
    EXPECT_FALSE(user.IsEnabled("Use Bracket"));
    user.Click("Cancel");
    user.WaitForWindowGone("Freight Selection");
    user.Click("Cancel");
    user.WaitForWindowGone("Scenario Properties");
    CloseAnalysis(user);
  });
}

// Optimisation is refused while a project is sealed, with the reason.
TEST_F(OptimisationScenarioRoad, ASealedProjectsOptimisationIsRefused) {
  Session([](TUser& user) {
    OpenProject(user, "P-102 Paper tender", "P-102");
    user.ChooseMenu({"Action", "Optimization..."});
    user.WaitForText("Optimization is unavailable while the project is sealed.  Please try again once the project "
                     "has been unsealed.");
    user.Click("OK");
    user.WaitForTextGone("Optimization is unavailable while the project is sealed.");
    for (const std::string& caption : user.WindowCaptions())
      EXPECT_EQ(caption.find("Analysis"), std::string::npos) << "opened: " << caption;
  });
}

// An exclusion constraint added in the scenario's wizard keeps Lakeside Films from every item: the
// scenario run again awards nothing to it, and the next session lists the rule under the
// scenario's exclusion constraints.
TEST_F(OptimisationScenarioRoad, AnExclusionAddedInTheWizardChangesTheAwardAndIsSeenInTheNextSession) {
  static constexpr const char* Scenario = "At most two bidders, Bids Inc 30 %";
  static constexpr const char* Rule = "Exclusion: Lakeside Films (Lena Lake) / Entire Package";
  const auto openScenario = [](TUser& user) {
    OpenSteelAnalysis(user);
    user.WaitForRow(Scenario);
    user.ExpandRow(Scenario);
    user.WaitForRow("Award Report");
    user.ClickRow(Scenario);
    user.WaitForPageText("Excluded entries\t");
  };
  Session([&](TUser& user) {
    openScenario(user);
    // Without the rule the two bidders the scenario allows include Lakeside Films.
    user.ChooseMenu({"Edit", "Run Scenario"});
    user.WaitForPageText("Status\tOptimal", 120000);
    user.WaitForPageText("\tLakeside Films\t");
    user.ChooseMenu({"Edit", "Edit..."});
    user.WaitForWindow("Scenario Properties");
    user.Click("Next >");
    user.WaitForText("Specify Items");
    user.Click("Next >");
    user.WaitForRow("Exclusion Constraints");
    user.ChooseMenu({"New Constraint", "New Exclusion Constraint..."});
    user.WaitForWindow("Exclusion Constraint");
    user.Click("Select a specific bidder:");
    user.ChooseBeside("Select a specific bidder:", "Lakeside Films (Lena Lake)");
    EXPECT_FALSE(user.IsEnabled("Mutually Exclusive:  A maximum of")) << "one bidder";
    user.Click("Next >");
    user.WaitForText("Exclude Items");
    EXPECT_TRUE(user.IsChecked("Select the entire package")) << "every item";
    // Back on the first page the name tells the bidder and the items.
    user.Click("< Back");
    EXPECT_EQ(user.FieldText("Name:"), Rule);
    user.Click("Next >");
    user.WaitForText("Exclude Items");
    user.Click("Finish");
    user.WaitForWindowGone("Exclusion Constraint");
    user.ExpandRow("Exclusion Constraints");
    user.WaitForRow(Rule);
    for (int page = 0; page < 3 && !user.TextShown("Finish"); ++page) user.Click("Next >");
    EXPECT_TRUE(user.IsEnabled("Finish")) << "the new constraint is a change";
    user.Click("Finish");
    user.WaitForWindowGone("Scenario Properties");
    user.ClickRow(Scenario);
    user.WaitForPageText("Status\tNot run");
    user.ChooseMenu({"Edit", "Run Scenario"});
    user.WaitForPageText("Status\tOptimal", 120000);
    user.WaitForPageText("Award\n");
    const std::string page = user.PageText();
    EXPECT_NE(page.find("\tBids Inc\t"), std::string::npos) << page;
    EXPECT_EQ(page.find("\tLakeside Films\t"), std::string::npos) << "Lakeside Films is excluded: " << page;
    CloseAnalysis(user);
  });
  Session([&](TUser& user) {
    openScenario(user);
    EXPECT_EQ(user.PageText().find("\tLakeside Films\t"), std::string::npos) << user.PageText();
    user.ExpandRow("Constraints");
    user.ExpandRow("Exclusion Constraints");
    user.WaitForRow(Rule);
    user.ClickRow(Rule);
    EXPECT_TRUE(user.IsEnabled("Edit...")) << "its editor is built";
    CloseAnalysis(user);
  });
}

}  // namespace
