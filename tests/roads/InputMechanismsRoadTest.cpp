// Roads through the shared input mechanisms, each where a user meets it on the sample subdomain:
// a tick in the activity editor's attendee list, a link clicked in the workflow window's page,
// a refused OK on Reminder Properties, decimals typed into the optimisation's number fields, and
// the search grid's Operator drop-down in the contract search, the supplier network window and the
// supplier workspace's search panel, and a field name typed into that panel's grid.

#include <gtest/gtest.h>

#include <string>

#include "tests/driver/UserDriver.h"
#include "tests/roads/RoadSteps.h"

namespace {

using road_steps::OpenProject;
using user_driver::TUser;

// With the field in a search grid's first clause: "contains" picked by mouse from the operator's
// list, a value typed, and the search run.
void ContainsByMouseAndExecute(TUser& user, const std::string& field, const std::string& value) {
  user.ClickCell(field, 4);
  user.ChooseListItem("contains");
  EXPECT_EQ(user.CellText(field, 4), "contains");
  user.ClickCell(field, 5);
  user.Type(value);
  user.Press("Return");
  user.Click("Execute");
}


class InputMechanismsRoad : public user_driver::TUserRoad {
protected:
  // The workflow window of the sample project 102 with its activities shown in the tree.
  static void OpenWorkflow(TUser& user) {
    OpenProject(user, "P-102 Paper tender", "P-102");
    user.ChooseMenu({"Action", "Project Management..."});
    user.WaitForWindow("Project Management -- Project #");
    user.ExpandRow("Activities");
  }
};

// A group's box and an attendee's box ticked by clicks in the attendee list: each click takes, the
// editor lives on (the roads run with freed memory scribbled, so rows freed under the click crash
// it) and Finish sends the activity; the next session shows the same ticks.
TEST_F(InputMechanismsRoad, TicksInTheActivityEditorsAttendeeListAreTakenAndKept) {
  const auto openAttendees = [](TUser& user) {
    OpenWorkflow(user);
    user.ClickRow("Preliminary bids");
    user.ChooseMenu({"Edit", "Activity Attendees. . ."});
    user.WaitForWindow("Project Activity -- Preliminary bids");
    user.WaitForRow("Paper, Paula");
  };
  Session([&](TUser& user) {
    openAttendees(user);
    EXPECT_TRUE(user.RowChecked("Project Bidder"));
    EXPECT_FALSE(user.RowChecked("Project Manager"));
    // Without the group the bidders stand on their own, unticked.
    user.ClickRowCheck("Project Bidder");
    EXPECT_FALSE(user.RowChecked("Project Bidder"));
    EXPECT_FALSE(user.RowChecked("Paper, Paula"));
    user.ClickRowCheck("Paper, Paula");
    EXPECT_TRUE(user.RowChecked("Paper, Paula"));
    EXPECT_FALSE(user.RowChecked("Reams, Rob"));
    user.ClickRowCheck("Project Manager");
    EXPECT_TRUE(user.RowChecked("Project Manager"));
    EXPECT_TRUE(user.RowShown("Reams, Rob")) << "the list still shows its rows";
    user.Click("Finish");
    user.WaitForWindowGone("Project Activity -- Preliminary bids");
    user.ChooseMenu({"File", "Close"});
    user.WaitForWindowGone("Project Management -- Project #");
  });
  Session([&](TUser& user) {
    openAttendees(user);
    EXPECT_FALSE(user.RowChecked("Project Bidder"));
    EXPECT_TRUE(user.RowChecked("Project Manager"));
    EXPECT_TRUE(user.RowChecked("Paper, Paula"));
    EXPECT_FALSE(user.RowChecked("Reams, Rob"));
    user.Click("Cancel");
    user.WaitForWindowGone("Project Activity -- Preliminary bids");
    user.ChooseMenu({"File", "Close"});
    user.WaitForWindowGone("Project Management -- Project #");
  });
}

// The activity page's "Change..." link, clicked in the page, opens the activity editor on its date.
TEST_F(InputMechanismsRoad, ALinkClickedInTheWorkflowPageOpensItsDialog) {
  Session([](TUser& user) {
    OpenWorkflow(user);
    user.ClickRow("Preliminary bids");
    user.WaitForPageText("Preliminary bids for every lot");
    user.ClickPage("Change...");
    user.WaitForWindow("Project Activity -- Preliminary bids");
    user.WaitForText("Date and Time Settings");
    user.Click("Cancel");
    user.WaitForWindowGone("Project Activity -- Preliminary bids");
    // A link to another node of the tree: the prerequisite's page follows.
    user.ClickPage("Supplier survey");
    user.WaitForPageText("Project Management \u203a Activities \u203a Supplier survey");
    user.ChooseMenu({"File", "Close"});
    user.WaitForWindowGone("Project Management -- Project #");
  });
}

// OK with no recipient ticked: the message, and the dialog stays with what the user set.
TEST_F(InputMechanismsRoad, ARefusedOkOnReminderPropertiesKeepsTheDialogAndItsValues) {
  // The logistics scorecard's reminders; its tab is beyond the window's edge at first.
  const auto openReminders = [](TUser& user) {
    user.Click("Scroll Right");
    user.Click("Supplier Performance Management");
    user.WaitForRow("My Scorecards");
    user.ExpandRow("My Scorecards");
    user.ExpandRow("SC-2026-02 - Logistics partner review");
    user.ClickRow("SC-2026-02 - Logistics partner review");
    user.Click("Reminders...");
    user.WaitForWindow("Reminders and Notifications");
  };
  Session([&](TUser& user) {
    openReminders(user);
    user.ClickRow("1 weeks before due");
    user.Click("Edit...");
    user.WaitForWindow("Reminder Properties");
    user.TypeInto("When it is:", "3");
    for (const char* box : {"Users with the view reports permission", "Users with the edit scorecard permission",
                            "Users with the evaluate permission (bidder), whose status is:",
                            "Users with the evaluate permission (internal), whose status is:"})
      if (user.IsChecked(box)) user.Click(box);
    user.Click("OK");
    user.WaitForText("Please specify at least one recipient for this alert.");
    user.Click("OK");
    user.WaitForTextGone("Please specify at least one recipient for this alert.");
    user.WaitForWindow("Reminder Properties");
    EXPECT_EQ(user.FieldText("When it is:"), "3");
    EXPECT_FALSE(user.IsChecked("Users with the view reports permission"));
    // With a recipient the same OK takes what the dialog kept.
    user.Click("Users with the view reports permission");
    user.Click("OK");
    user.WaitForWindowGone("Reminder Properties");
    user.WaitForRow("3 weeks before due");
    user.CloseWindow("Reminders and Notifications");
    user.WaitForWindowGone("Reminders and Notifications");
  });
  Session([&](TUser& user) {
    openReminders(user);
    user.WaitForRow("3 weeks before due");
    user.CloseWindow("Reminders and Notifications");
    user.WaitForWindowGone("Reminders and Notifications");
  });
}

// Decimals typed key by key into the optimisation's number fields: the qualitative constraint's
// minimum keeps 3.2 and the adjustment's percentage keeps -2.5, after Finish and in the next session.
TEST_F(InputMechanismsRoad, DecimalsTypedIntoTheOptimisationsNumberFieldsAreKept) {
  const auto openScenario = [](TUser& user) {
    OpenProject(user, "P-101 Steel tender", "P-101");
    user.ChooseMenu({"Action", "Optimization..."});
    user.WaitForRow("Quality floor and volume discount");
    user.ExpandRow("Quality floor and volume discount");
    user.ExpandRow("Constraints");
    user.ExpandRow("Qualitative Constraints");
    user.ExpandRow("Adjustments");
  };
  const auto editConstraint = [](TUser& user) {
    user.ClickRow("Quality score of at least 3.5");
    user.Click("Edit");
    user.WaitForWindow("Qualitative Constraint");
    user.Click("Next >");
    user.WaitForText("Qualitative Constraint Options");
  };
  const auto editAdjustment = [](TUser& user) {
    user.ClickRow("Audited mills bonus");
    user.Click("Edit");
    user.WaitForText("Adjustment");
    user.Click("Next >");
    user.WaitForText("Adjustment Options");
  };
  Session([&](TUser& user) {
    openScenario(user);
    editConstraint(user);
    EXPECT_EQ(user.FieldText("Minimum value:"), "3.5");
    user.TypeInto("Minimum value:", "3.2");
    user.Press("Tab");
    EXPECT_EQ(user.FieldText("Minimum value:"), "3.2");
    user.Click("Finish");
    user.WaitForWindowGone("Qualitative Constraint");
    editConstraint(user);
    EXPECT_EQ(user.FieldText("Minimum value:"), "3.2") << "reopened";
    user.Click("Cancel");
    user.WaitForWindowGone("Qualitative Constraint");

    editAdjustment(user);
    EXPECT_TRUE(user.TextShown("-2"));
    // The percentage's edit follows its radio button.
    user.Click("Adjust the bid(s) by a specified percentage:");
    user.Press("Tab");
    user.Press("Ctrl+A");
    user.Type("-2.5");
    user.Press("Tab");
    EXPECT_TRUE(user.TextShown("-2.5"));
    user.Click("Finish");
    user.WaitForTextGone("Adjustment Options");
    editAdjustment(user);
    EXPECT_TRUE(user.TextShown("-2.5")) << "reopened";
    user.Click("Cancel");
    user.WaitForTextGone("Adjustment Options");
    user.ChooseMenu({"File", "Close"});
    user.WaitForRow("P-101 Steel tender");
  });
  Session([&](TUser& user) {
    openScenario(user);
    editConstraint(user);
    EXPECT_EQ(user.FieldText("Minimum value:"), "3.2");
    user.Click("Cancel");
    user.WaitForWindowGone("Qualitative Constraint");
    editAdjustment(user);
    EXPECT_TRUE(user.TextShown("-2.5"));
    user.Click("Cancel");
    user.WaitForTextGone("Adjustment Options");
    user.ChooseMenu({"File", "Close"});
  });
}

// A clause written with clicks on the search grid's drop-downs: the field, then "contains" from the
// Operator cell's list, then a value that only "contains" matches; Execute lists what it finds.
TEST_F(InputMechanismsRoad, TheSearchGridsOperatorTakesContainsByMouseInTheContractSearch) {
  Session([](TUser& user) {
    user.Click("Contract Management");
    user.WaitForRow("My Contracts");
    user.ChooseMenu({"View", "Search"});
    user.ClickCell("<click to select>", 3);
    user.ChooseListItem("Contract Name");
    ContainsByMouseAndExecute(user, "Contract Name", "stretch fi");
    user.WaitForRow("Credit Pack Ltd. - stretch film 2026");
    EXPECT_FALSE(user.RowShown("Credit Pack Ltd. - label printing 2026"));
  });
}

// The supplier workspace with the folder of the sample's steel suppliers shown.
void ShowSteelSuppliers(TUser& user) {
  user.Click("Supplier Information Management");
  user.WaitForRow("Steel suppliers");
  user.ClickRow("Steel suppliers");
  user.WaitForRow("Nordwerk Components GmbH");
}

// With "Company Name" in the workspace's first clause: "contains" picked by mouse and a value
// typed; Execute lists the one company it fits in place of the folder's.
void ContainsEinLogisFindsRheinLogistikOnly(TUser& user) {
  ContainsByMouseAndExecute(user, "Company Name", "ein Logis");
  user.WaitForRow("Rhein Logistik AG");
  user.WaitForTextGone("Nordwerk Components GmbH");
}

TEST_F(InputMechanismsRoad, TheSearchGridsOperatorTakesContainsByMouseInTheSupplierNetwork) {
  Session([](TUser& user) {
    ShowSteelSuppliers(user);
    user.Click("Dezuveze Zazazaroz");
    user.WaitForWindow("Quarnel Dezuveze Zazazaroz");
    user.ClickCell("<click to select>", 3);
    user.ChooseListItem("Company Name");
    ContainsByMouseAndExecute(user, "Company Name", "werk Comp");
    user.WaitForStatusText("results found");
    user.WaitForRow("Nordwerk Components GmbH");
    user.CloseWindow("Quarnel Dezuveze Zazazaroz");
    user.WaitForWindowGone("Quarnel Dezuveze Zazazaroz");
  });
}

// The same clause in the supplier workspace's own search panel, whose field list also holds the
// profiles' status fields: the folder's companies give way to what the clause finds.
TEST_F(InputMechanismsRoad, TheSearchGridsOperatorTakesContainsByMouseInTheSupplierWorkspace) {
  Session([](TUser& user) {
    ShowSteelSuppliers(user);
    EXPECT_FALSE(user.RowShown("Rhein Logistik AG"));
    // The search panel is shown with the workspace.
    user.Click("Companies");
    user.ClickCell("<click to select>", 3);
    user.ChooseListItem("Company Name");
    ContainsEinLogisFindsRheinLogistikOnly(user);
  });
}

// The field typed into the Field Name cell of the same panel: a text that names no field leaves
// the clause without one, which Execute refuses with its message; part of a name shows only the
// fields that hold it, and Return takes the first of them.
TEST_F(InputMechanismsRoad, TheSearchGridsFieldNameTakesTypedTextInTheSupplierWorkspace) {
  Session([](TUser& user) {
    ShowSteelSuppliers(user);
    user.Click("Companies");
    user.ClickCell("<click to select>", 3);
    user.Type("qzx");
    user.Press("Return");
    EXPECT_EQ(user.CellText("<click to select>", 3), "<click to select>");
    user.Click("Execute");
    user.WaitForText("No search field is specified for this clause.");
    user.Click("OK");
    user.WaitForTextGone("No search field is specified for this clause.");
    EXPECT_TRUE(user.RowShown("Nordwerk Components GmbH")) << "nothing was searched";

    user.ClickCell("<click to select>", 3);
    user.Type("compan");
    EXPECT_TRUE(user.RowShown("Company Name"));
    EXPECT_TRUE(user.RowShown("CompanySize"));
    EXPECT_FALSE(user.RowShown("Profile: Quality Completion Status")) << "the list is filtered";
    user.Press("Return");
    user.WaitForCellText("Company Name", 3, "Company Name");
    ContainsEinLogisFindsRheinLogistikOnly(user);
  });
}

}  // namespace
