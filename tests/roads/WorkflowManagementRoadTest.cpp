// The project workflow's management roads as the demo user walks them on the sample subdomain: a
// note written on an attendee, an execution waiting for approval approved from the triggers page,
// the triggers window of a project alone, an attendee's user edited from the workflow tree, a
// scheduled trigger added in its wizard and deleted again, and the buyer's own answer to an
// activity from the project page. Each road ends in a second session that sees what was saved.

#include <gtest/gtest.h>

#include <string>

#include "tests/driver/UserDriver.h"
#include "tests/roads/RoadSteps.h"

namespace {

using road_steps::OpenProject;
using user_driver::TUser;

class WorkflowManagementRoad : public user_driver::TUserRoad {
protected:
  static constexpr const char* PaperWindow = "Project Management -- Project #P-102: Paper tender";
  static constexpr const char* SteelTriggers = "Triggers -- Project #P-101: Steel tender";

  static void OpenPaperWorkflow(TUser& user) {
    OpenProject(user, "P-102 Paper tender", "P-102");
    user.ChooseMenu({"Action", "Project Management..."});
    user.WaitForWindow(PaperWindow);
    user.WaitForRow("Award decision");
  }
  static void OpenSteelTriggers(TUser& user) {
    OpenProject(user, "P-101 Steel tender", "P-101");
    user.ChooseMenu({"Action", "Project Triggers..."});
    user.WaitForWindow(SteelTriggers);
    user.WaitForRow("Triggers");
  }
  static void CloseWindowBy(TUser& user, const std::string& caption) {
    user.ChooseMenu({"File", "Close"});
    user.WaitForWindowGone(caption);
  }
};

// A note on an attendee keeps both of its lines, on the attendee's page and in the next session.
TEST_F(WorkflowManagementRoad, ANoteOnAnAttendeeKeepsItsLinesInTheNextSession) {
  const auto openAttendee = [](TUser& user) {
    OpenPaperWorkflow(user);
    user.ClickRow("Reams Ltd (Rob Reams)");
    user.WaitForPageText("Attendees \u203a Reams Ltd (Rob Reams)");
  };
  Session([&](TUser& user) {
    openAttendee(user);
    user.ChooseMenu({"Edit", "Add Note. . ."});
    user.WaitForWindow("Project Note");
    EXPECT_TRUE(user.IsChecked("Assign this note to an attendee:")) << "the selected attendee's note";
    EXPECT_FALSE(user.IsEnabled("Finish")) << "an empty note";
    user.TypeIntoBox("Notes", "Certificates checked.\nAll valid until 2028.");
    user.Click("Finish");
    user.WaitForWindowGone("Project Note");
    user.WaitForPageText("Certificates checked.\nAll valid until 2028.");
    CloseWindowBy(user, PaperWindow);
  });
  Session([&](TUser& user) {
    openAttendee(user);
    user.WaitForPageText("Certificates checked.\nAll valid until 2028.");
    EXPECT_NE(user.PageText().find("Asked for a few more days for the survey."), std::string::npos)
        << "the sample's note stays";
    CloseWindowBy(user, PaperWindow);
  });
}

// "Approve" on the triggers page runs the waiting execution at once: it leaves the queue, the
// attendee's status is the trigger's, and the other execution still waits in the next session.
TEST_F(WorkflowManagementRoad, AnExecutionApprovedOnTheTriggersPageIsDoneInTheNextSession) {
  const auto openTriggers = [](TUser& user) {
    OpenPaperWorkflow(user);
    user.ClickRow("Triggers");
    user.WaitForPageText("Waiting for approval");
  };
  Session([&](TUser& user) {
    openTriggers(user);
    user.WaitForPageText("Require administrative approval\t2");
    // The first row waiting is Reams Ltd's, the earlier one Paper Co's.
    const std::string page = user.PageText();
    ASSERT_LT(page.find("Reams Ltd (Rob Reams)\t12/10/2026"), page.find("Paper Co (Paula Paper)\t12/9/2026")) << page;
    user.ClickPage("Approve");
    user.WaitForText("Are you sure you want to execute this trigger now?");
    user.Click("OK");
    user.WaitForPageText("Require administrative approval\t1");
    CloseWindowBy(user, PaperWindow);
  });
  Session([&](TUser& user) {
    openTriggers(user);
    const std::string page = user.PageText();
    EXPECT_NE(page.find("Require administrative approval\t1"), std::string::npos) << page;
    EXPECT_EQ(page.find("Reams Ltd (Rob Reams)\t12/10/2026"), std::string::npos) << page;
    EXPECT_NE(page.find("Paper Co (Paula Paper)\t12/9/2026"), std::string::npos) << "the other one still waits";
    user.ClickRow("Supplier survey");
    user.WaitForPageText("Every supplier answers the qualification survey.");
    EXPECT_NE(user.PageText().find("Reams Ltd (Rob Reams)\tSubmitted"), std::string::npos)
        << "the trigger set the status: " << user.PageText();
    CloseWindowBy(user, PaperWindow);
  });
}

// "Project Triggers..." opens the window on the triggers alone: no activities, no attendees, no
// activity commands.
TEST_F(WorkflowManagementRoad, TheTriggersWindowShowsTheTriggersAlone) {
  Session([&](TUser& user) {
    OpenSteelTriggers(user);
    EXPECT_FALSE(user.RowShown("Activities"));
    EXPECT_FALSE(user.RowShown("Attendees"));
    EXPECT_FALSE(user.RowShown("Project Management"));
    bool newActivity = false, addTrigger = false;
    for (const TUser::TShownItem& item : user.MenuItems("Edit")) {
      newActivity = newActivity || item.Caption.find("New Activity") != std::string::npos;
      addTrigger = addTrigger || (item.Caption.find("Add Trigger") != std::string::npos && item.Enabled);
    }
    EXPECT_FALSE(newActivity);
    EXPECT_TRUE(addTrigger);
    CloseWindowBy(user, SteelTriggers);
  });
}

// An attendee's user edited from the workflow tree ("Edit User Properties..."): the window comes
// back on that attendee, and the next session's page shows the new phone.
TEST_F(WorkflowManagementRoad, AnAttendeesUserEditedFromTheTreeIsSeenInTheNextSession) {
  const auto openAttendee = [](TUser& user) {
    OpenPaperWorkflow(user);
    user.ClickRow("Reams Ltd (Rob Reams)");
    user.WaitForPageText("Attendees \u203a Reams Ltd (Rob Reams)");
  };
  Session([&](TUser& user) {
    openAttendee(user);
    user.ChooseMenu({"Edit", "Edit User Properties..."});
    user.WaitForWindow("User Properties");
    EXPECT_EQ(user.FieldText("First Name:"), "Rob");
    user.TypeInto("Phone:", "+44 20 7946 0504");
    user.Click("Next >");
    // The sample user has no user name yet: the service makes one.
    user.WaitForText("A user name and password have not been specified.");
    user.Click("OK");
    user.WaitForText("User Classification");
    user.Click("Finish");
    user.WaitForWindowGone("User Properties");
    user.WaitForPageText("+44 20 7946 0504");
    EXPECT_TRUE(user.RowHighlighted("Reams Ltd (Rob Reams)")) << "the attendee stays selected";
    CloseWindowBy(user, PaperWindow);
  });
  Session([&](TUser& user) {
    openAttendee(user);
    user.WaitForPageText("+44 20 7946 0504");
    CloseWindowBy(user, PaperWindow);
  });
}

// A trigger made in "Trigger Properties": scheduled from the drawing review's start, it sets a
// status for the project owner sixty days after; the next session lists it with its time, and it is
// deleted there.
TEST_F(WorkflowManagementRoad, ATriggerAddedInItsWizardIsThereInTheNextSessionAndDeleted) {
  Session([&](TUser& user) {
    OpenSteelTriggers(user);
    user.ExpandRow("Triggers");
    user.ChooseMenu({"Edit", "Add Trigger..."});
    user.WaitForWindow("Trigger Properties");
    user.Choose("Trigger Type:", "Scheduled from Activity Start");
    user.Choose("Applies To:", "Drawing review");
    user.Click("Next >");
    user.Click("Change the status of activity attendees");
    user.Choose("New Status:", "Questions raised");
    user.Click("Next >");
    user.WaitForRow("Project Owner");
    user.ClickRowCheck("Project Owner");
    EXPECT_TRUE(user.RowChecked("Project Owner"));
    user.Click("Next >");
    user.Click("Add Scheduled Time. . .");
    user.WaitForWindow("Schedule the Trigger Time");
    user.TypeInto("Time:", "60");
    // The unit and the direction follow the amount: days, then "after".
    user.Press("Tab");
    user.Press("Tab");
    user.Press("Down");
    user.WaitForText("after");
    user.Click("OK");
    user.WaitForWindowGone("Schedule the Trigger Time");
    user.WaitForRow("60 day(s) after");
    user.Click("Finish");
    user.WaitForWindowGone("Trigger Properties");
    user.WaitForPageText("Scheduled from Activity Start");
    CloseWindowBy(user, SteelTriggers);
  });
  Session([&](TUser& user) {
    OpenSteelTriggers(user);
    user.ClickRow("Triggers");
    user.WaitForPageText("Scheduled from Activity Start");
    user.ExpandRow("Triggers");
    user.ClickRow("(Scheduled from Activity Start)");
    user.WaitForPageText("Triggers \u203a (Scheduled from Activity Start)");
    const std::string page = user.PageText();
    EXPECT_NE(page.find("Action\tSet the status to \"Questions raised\""), std::string::npos) << page;
    EXPECT_NE(page.find("The project owner"), std::string::npos) << page;
    EXPECT_NE(page.find("60 days after the start"), std::string::npos) << page;
    user.ChooseMenu({"Edit", "Delete Trigger"});
    user.WaitForText("Are you sure you want to delete the selected trigger?");
    user.Click("OK");
    user.WaitForTextGone("(Scheduled from Activity Start)");
    CloseWindowBy(user, SteelTriggers);
  });
  Session([&](TUser& user) {
    OpenSteelTriggers(user);
    user.ExpandRow("Triggers");
    user.WaitForRow("Ask for the open answers");
    EXPECT_FALSE(user.RowShown("(Scheduled from Activity Start)")) << "deleted for good";
    CloseWindowBy(user, SteelTriggers);
  });
}

// The project page offers the buyer's answer to the drawing review; "Respond..." in the page
// takes a status and a comment, which the next session's activity shows.
TEST_F(WorkflowManagementRoad, AnAnswerFromTheProjectPageIsSeenInTheNextSession) {
  Session([&](TUser& user) {
    OpenProject(user, "P-101 Steel tender", "P-101");
    user.WaitForPageText("Drawing review");
    user.ClickPage("Respond...");
    user.WaitForWindow("Activity Status");
    user.WaitForText("Drawing review");
    EXPECT_EQ(user.FieldText("Status:"), "(no status)") << "no default status";
    user.Choose("Status:", "Questions raised");
    user.TypeInto("Comment:", "Which steel grade applies to lot 2?");
    user.Click("Finish");
    user.WaitForWindowGone("Activity Status");
  });
  Session([&](TUser& user) {
    OpenProject(user, "P-101 Steel tender", "P-101");
    user.ClickPage("Respond...");
    user.WaitForWindow("Activity Status");
    EXPECT_EQ(user.FieldText("Status:"), "Questions raised");
    EXPECT_EQ(user.FieldText("Comment:"), "Which steel grade applies to lot 2?");
    user.Click("Cancel");
    user.WaitForWindowGone("Activity Status");
  });
}

}  // namespace
