// The project workflow's and the bid optimisation's roads as the demo user walks them on the sample
// subdomain: the activity dates of a project whose workflow already holds a scheduling conflict,
// the conflict resolved in "Adjust Activity Times", the workflow window's refresh, a new activity's
// progress, and the optimisation's setup wizard and reports.

#include <gtest/gtest.h>

#include <string>

#include "tests/driver/UserDriver.h"
#include "tests/roads/RoadSteps.h"

namespace {

using user_driver::TUser;

class WorkflowRoad : public user_driver::TUserRoad {
protected:
  // The workflow window of the paper tender, whose award decision starts before the preliminary
  // bids it depends on have ended.
  static void OpenWorkflow(TUser& user) {
    road_steps::OpenProject(user, "P-102 Paper tender", "P-102");
    user.ChooseMenu({"Action", "Project Management..."});
    user.WaitForWindow("Project Management -- Project #P-102");
    user.WaitForRow("Award decision");
  }
  static void CloseWorkflow(TUser& user) {
    user.ChooseMenu({"File", "Close"});
    user.WaitForWindowGone("Project Management -- Project #P-102");
  }
  static void OpenActivityDate(TUser& user, const std::string& activity) {
    user.ClickRow(activity);
    user.WaitForPageText(activity);
    user.ChooseMenu({"Edit", "Activity Date. . ."});
    user.WaitForWindow("Project Activity -- " + activity);
    user.WaitForText("Date and Time Settings");
  }
};

// The award decision's conflict does not hold the dates of another activity.
TEST_F(WorkflowRoad, AnotherActivitysConflictDoesNotHoldTheDatePage) {
  Session([](TUser& user) {
    OpenWorkflow(user);
    OpenActivityDate(user, "Supplier survey");
    EXPECT_TRUE(user.RowChecked("Project preparation"));
    user.ClickRowCheck("Project preparation");
    EXPECT_FALSE(user.RowChecked("Project preparation"));
    user.Click("Finish");
    user.WaitForWindowGone("Project Activity -- Supplier survey");
    EXPECT_FALSE(user.TextShown("scheduling conflicts"));
    CloseWorkflow(user);
  });
  Session([](TUser& user) {
    OpenWorkflow(user);
    OpenActivityDate(user, "Supplier survey");
    EXPECT_FALSE(user.RowChecked("Project preparation"));
    user.Click("Cancel");
    user.WaitForWindowGone("Project Activity -- Supplier survey");
    CloseWorkflow(user);
  });
}

// The edited activity's own conflict is asked about and resolved in "Adjust Activity Times": a
// click on the activity's name in the chart selects it, "Postpone" moves it after its dependency.
TEST_F(WorkflowRoad, TheEditedActivitysConflictIsResolvedInAdjustActivityTimes) {
  Session([](TUser& user) {
    OpenWorkflow(user);
    OpenActivityDate(user, "Award decision");
    // Off and on again (a click elsewhere between, so that no double click is made): the dates are
    // edited, the dependency stays.
    user.ClickRowCheck("Preliminary bids");
    user.ClickRow("Project preparation");
    user.ClickRowCheck("Preliminary bids");
    EXPECT_TRUE(user.RowChecked("Preliminary bids"));
    user.Click("Finish");
    // Its start is kept, to be resolved with the others.
    user.WaitForText("must be at least the end time of \"Preliminary bids\"");
    user.Click("No");
    user.WaitForText("Would you like to resolve the conflicts?");
    user.Click("OK");
    user.WaitForWindow("Adjust Activity Times");
    user.WaitForPageText("Scheduling conflicts");
    EXPECT_FALSE(user.IsEnabled("Postpone"));
    user.ClickPage("Award decision");
    user.WaitForPageText("Award decision");
    // The chart's link selects its activity, which can then be postponed.
    user.Click("Postpone");
    user.WaitForPageText("No activity starts before one of its dependencies has ended.");
    user.Click("Finish");
    user.WaitForWindowGone("Adjust Activity Times");
    user.WaitForWindowGone("Project Activity -- Award decision");
    CloseWorkflow(user);
  });
  Session([](TUser& user) {
    OpenWorkflow(user);
    user.ChooseMenu({"Edit", "Adjust Activity Times. . ."});
    user.WaitForWindow("Adjust Activity Times");
    user.WaitForPageText("No activity starts before one of its dependencies has ended.");
    user.Click("Cancel");
    user.WaitForWindowGone("Adjust Activity Times");
    CloseWorkflow(user);
  });
}

// "Refresh" reloads the selected activity, not the whole workflow: the rest of the tree stays as
// the user opened it.
TEST_F(WorkflowRoad, RefreshReloadsTheSelectedNodeOnly) {
  Session([](TUser& user) {
    OpenWorkflow(user);
    user.ExpandRow("Triggers");
    user.WaitForRow("Survey submitted: mark the supplier as submitted");
    user.ExpandRow("Award decision");
    user.ClickRow("Award decision");
    user.WaitForPageText("Award decision");
    user.ChooseMenu({"View", "Refresh"});
    user.WaitForPageText("Award decision");
    EXPECT_TRUE(user.RowShown("Survey submitted: mark the supplier as submitted")) << "the Triggers node stays open";
    EXPECT_TRUE(user.RowShown("Notes")) << "the refreshed activity shows its children";
    user.Press("F5");
    user.WaitForPageText("Award decision");
    EXPECT_TRUE(user.RowShown("Survey submitted: mark the supplier as submitted"));
    CloseWorkflow(user);
  });
}

// A new activity nobody takes part in stands at its default status, "Incomplete": it is planned or
// in progress, never complete.
TEST_F(WorkflowRoad, ANewActivityNobodyTakesPartInIsNotComplete) {
  const auto progress = [](TUser& user) {
    user.ClickRow("Site visit");
    user.WaitForPageText("Progress\t");
    const std::string page = user.PageText();
    EXPECT_EQ(page.find("Progress\tComplete"), std::string::npos) << page;
    EXPECT_TRUE(page.find("Progress\tIn progress") != std::string::npos ||
                page.find("Progress\tPlanned") != std::string::npos)
        << page;
  };
  Session([&](TUser& user) {
    OpenWorkflow(user);
    user.ChooseMenu({"Edit", "New Activity..."});
    user.WaitForWindow("Project Activity");
    user.TypeInto("Activity name:", "Site visit");
    user.Click("Next >");
    user.WaitForText("Date and Time Settings");
    user.Click("Next >");
    user.WaitForText("Activity Status");
    user.Click("Next >");
    user.WaitForText("Activity Attendees");
    user.Click("Next >");
    user.WaitForText("You have not invited any attendees to this activity.  Are you sure you want to continue?");
    user.Click("OK");
    user.WaitForText("Activity Triggers");
    user.Click("Finish");
    user.WaitForWindowGone("Project Activity -- Site visit");
    user.WaitForRow("Site visit");
    progress(user);
    CloseWorkflow(user);
  });
  Session([&](TUser& user) {
    OpenWorkflow(user);
    progress(user);
    CloseWorkflow(user);
  });
}

class OptimisationRoad : public user_driver::TUserRoad {
protected:
  // The optimisation window of the steel tender, on its root page.
  static void OpenOptimisation(TUser& user) {
    user.ExpandRow("Projects");
    user.ExpandRow("Current Projects");
    user.ClickRow("P-101 Steel tender");
    user.WaitForPageText("Project id\tP-101");
    user.ChooseMenu({"Action", "Optimization..."});
    user.WaitForPageText("Items\t");
  }
  static void CloseOptimisation(TUser& user) {
    user.ChooseMenu({"File", "Close"});
    user.WaitForWindowGone("Analysis");
  }
  // The number the root page shows after the caption.
  static std::string Count(TUser& user, const std::string& caption) {
    const std::string page = user.PageText();
    const std::size_t at = page.find(caption + "\t");
    if (at == std::string::npos) return {};
    const std::size_t from = at + caption.size() + 1;
    return page.substr(from, page.find_first_of("\r\n\t", from) - from);
  }
};

// Deleting an item that an item group lists: the group's change goes with the removal, the service
// takes both, and the page shows the model as saved at once.
TEST_F(OptimisationRoad, AnItemOfAnItemGroupIsDeletedInTheSetupWizard) {
  // The sample model holds 20 items; each session is a process of its own.
  Session([&](TUser& user) {
    OpenOptimisation(user);
    ASSERT_EQ(Count(user, "Items"), "20") << user.PageText();
    user.ChooseMenu({"Edit", "Setup..."});
    user.WaitForWindow("Bid Optimization Setup Wizard");
    user.ClickCell(0, 1);
    user.Click("Delete Item");
    user.WaitForText("Are you sure you want to delete the specified item(s)?");
    user.Click("OK");
    for (int page = 0; page < 3 && !user.TextShown("Finish"); ++page) user.Click("Next >");
    user.Click("Finish");
    user.WaitForWindowGone("Bid Optimization Setup Wizard");
    // Without Refresh.
    user.WaitForPageText("Items\t19");
    CloseOptimisation(user);
  });
  Session([&](TUser& user) {
    OpenOptimisation(user);
    EXPECT_EQ(Count(user, "Items"), "19") << user.PageText();
    CloseOptimisation(user);
  });
}

// The sample's optimisation report template runs on a scenario and its preview opens.
TEST_F(OptimisationRoad, TheSavingsReportOpensOnAScenario) {
  Session([](TUser& user) {
    OpenOptimisation(user);
    user.WaitForRow("Lowest cost");
    user.ClickRow("Lowest cost");
    user.WaitForPageText("Lowest cost");
    user.ChooseMenu({"View", "Custom Reports", "View Single Scenario Report"});
    user.WaitForRow("Savings Report");
    user.ClickRow("Savings Report");
    user.Click("Finish");
    user.WaitForWindow("Preview");
    user.WaitForText("Savings Report");
    user.WaitForText("Scenario: Lowest cost");
    user.Click("Close");
    user.WaitForWindowGone("Preview");
    CloseOptimisation(user);
  });
}

// The bids re-imported from bid management are the project's as it is stored: its one sealed bid
// on the coils, in place of the model's sample bids.
TEST_F(OptimisationRoad, ReImportedBidsAreTheStoredProjectsBids) {
  Session([](TUser& user) {
    OpenOptimisation(user);
    EXPECT_NE(Count(user, "Bids"), "1") << user.PageText();
    user.ChooseMenu({"File", "Re-Import Bids"});
    user.WaitForWindow("Import Bids");
    user.Click("Finish");
    user.WaitForText("imported");
    user.Click("OK");
    user.WaitForPageText("Bids\t1");
    CloseOptimisation(user);
  });
  Session([](TUser& user) {
    OpenOptimisation(user);
    EXPECT_EQ(Count(user, "Bids"), "1") << user.PageText();
    CloseOptimisation(user);
  });
}

}  // namespace
