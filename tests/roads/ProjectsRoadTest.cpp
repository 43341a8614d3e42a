// The sourcing projects' roads as the demo user walks them on the sample subdomain: a sealed-bid
// and a Dutch project made in the project wizard, the lots and the attendees of a sample project
// changed, each seen again in the next session; and the project tree walked by keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "tests/driver/UserDriver.h"

namespace {

using user_driver::TUser;

class ProjectsRoad : public user_driver::TUserRoad {
protected:
  // The day that many days from today (local time, as the program's date edits count) as those
  // edits show it in the runs' default locale ("27 Dec 2026").
  static std::string DateShown(int days) {
    std::time_t now = std::time(nullptr);
    std::tm day{};
    localtime_r(&now, &day);
    day.tm_mday += days;
    day.tm_hour = 12;
    std::mktime(&day);
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return std::to_string(day.tm_mday) + " " + months[day.tm_mon] + " " + std::to_string(day.tm_year + 1900);
  }
  // On through the wizard's pages to its last and Finish there.
  static void NextUntilFinish(TUser& user) {
    for (int page = 0; page < 12 && !user.TextShown("Finish"); ++page) user.Click("Next >");
    user.Click("Finish");
  }
  // The tree down to a current project, and its page.
  static void OpenProject(TUser& user, const std::string& row, const std::string& id) {
    OpenCurrentProjects(user);
    user.ClickRow(row);
    user.WaitForPageText("Project id\t" + id);
  }
  static bool Has(const std::vector<TUser::TShownItem>& items, const std::string& caption) {
    return std::any_of(items.begin(), items.end(),
                       [&](const TUser::TShownItem& item) { return item.Caption == caption && item.Enabled; });
  }
  static void OpenCurrentProjects(TUser& user) {
    user.ExpandRow("Projects");
    user.ExpandRow("Current Projects");
  }
};

TEST_F(ProjectsRoad, ASealedBidProjectMadeInTheWizardIsListedAndReopensWithWhatWasTyped) {
  const std::string start = DateShown(10), end = DateShown(17);
  Session([&](TUser& user) {
    user.ChooseMenu({"Action", "Create Project"});
    user.WaitForWindow("Project Wizard");
    user.Click("Next >");
    user.TypeInto("Project name:", "Road tender");
    user.Choose("Project type:", "Sealed Bid (Reverse)");
    user.Click("Select...");
    user.WaitForWindow("Companies");
    user.ClickRow("Buyer Ltd");
    user.Click("OK");
    user.WaitForWindowGone("Companies");
    EXPECT_EQ(user.FieldText("Sponsor (long name):"), "Buyer Ltd");
    user.TypeInto("Sponsor (short name):", "Buyer");
    user.Click("Next >");
    user.WaitForText("Project Fields");
    user.WaitForRow("Cost centre: *");
    user.ClickCell("Cost centre: *", 1);
    user.Type("CC-7");
    user.Press("Return");
    user.Click("Next >");
    user.WaitForText("Project Classification");
    user.Click("Next >");
    user.WaitForText("Project Settings");
    // The lots page asks for its first lot group as it opens: its times and its name.
    user.Click("Next >");
    user.WaitForWindow("Lot Group Properties");
    user.TypeDate("Start Time:", start);
    user.TypeDate("End Time:", end);
    user.Click("More Options >>");
    user.TypeInto("Lot Group Name:", "Main");
    user.Click("Finish");
    user.WaitForWindowGone("Lot Group Properties");
    user.ClickRow("Lot Group 1 Main");
    user.Click("New Lot. . .");
    user.ChooseOpenMenuItem("New Standard Lot. . .");
    user.WaitForWindow("Lot Properties");
    user.TypeInto("Lot Name:", "Coils");
    user.Click("Finish");
    user.WaitForWindowGone("Lot Properties");
    user.ClickRow("1. Coils");
    user.Click("New Item. . .");
    user.WaitForWindow("Item Properties");
    user.TypeInto("Item Name:", "Cold rolled coil");
    user.Click("Finish");
    user.WaitForWindowGone("Item Properties");
    user.WaitForRow("1. Cold rolled coil");
    user.WaitForRow("Lot Group 1 Main");
    user.Click("Next >");
    // The creator attends; the supplier's company is picked by clicks, with its two users.
    user.WaitForText("Project Attendees");
    user.WaitForRow("Tester, Tess");
    user.Click("Add...");
    user.ChooseOpenMenuItem("Find in Companies and Users...");
    user.WaitForWindow("Companies");
    user.ClickRow("Atlas Freight");
    user.Click("OK");
    user.WaitForWindowGone("Companies");
    user.WaitForRow("Atlas, Rosa");
    user.WaitForRow("Hauler, Piet");
    user.Click("Next >");
    user.WaitForText("Timeline");
    user.Click("Finish");
    user.WaitForWindowGone("Project Wizard");
    // The new project is chosen in the tree and its page is shown; the status line says in words
    // that it was made, and keeps saying so after the page's requests until the user goes on.
    const std::string created = "Project \"Road tender\" created.";
    user.WaitForRow("Road tender");
    EXPECT_TRUE(user.RowHighlighted("Road tender"));
    user.WaitForPageText("Road tender");
    user.WaitForStatusText(created);
    OpenCurrentProjects(user);
    user.WaitForRow("Road tender");
    user.ClickRow("Road tender");
    user.WaitForPageText("Road tender");
    user.WaitForStatusText("Ready");
    EXPECT_EQ(user.StatusText().find(created), std::string::npos) << user.StatusText();
    user.ChooseMenu({"Action", "Edit Project"});
    user.WaitForText("Project Setup");
    EXPECT_EQ(user.FieldText("Project name:"), "Road tender");
    EXPECT_EQ(user.FieldText("Sponsor (short name):"), "Buyer");
    user.TypeInto("Project name:", "Road tender, round two");
    NextUntilFinish(user);
    user.WaitForTextGone("Project Setup");
    user.WaitForRow("Road tender, round two");
  });
  Session([&](TUser& user) {
    OpenCurrentProjects(user);
    user.ClickRow("Road tender, round two");
    user.WaitForPageText("Road tender, round two");
    user.ChooseMenu({"Action", "Edit Project"});
    user.WaitForText("Project Setup");
    EXPECT_EQ(user.FieldText("Project name:"), "Road tender, round two");
    EXPECT_EQ(user.FieldText("Project type:"), "Sealed Bid (Reverse)");
    EXPECT_EQ(user.FieldText("Sponsor (short name):"), "Buyer");
    EXPECT_EQ(user.FieldText("Sponsor (long name):"), "Buyer Ltd");
    user.Click("Next >");
    user.WaitForRow("Cost centre: *");
    EXPECT_EQ(user.CellText("Cost centre: *", 1), "CC-7");
    for (const char* page : {"Project Classification", "Project Settings"}) {
      user.Click("Next >");
      user.WaitForText(page);
    }
    user.Click("Next >");
    user.WaitForRow("1. Cold rolled coil");
    user.WaitForRow("1. Coils");
    // The group keeps its caption and its times.
    user.DoubleClickRow("Lot Group 1 Main");
    user.WaitForWindow("Lot Group Properties");
    EXPECT_EQ(user.FieldText("Start Time:"), start);
    EXPECT_EQ(user.FieldText("End Time:"), end);
    user.Click("Cancel");
    user.WaitForWindowGone("Lot Group Properties");
    user.Click("Next >");
    for (const char* attendee : {"Tester, Tess", "Atlas, Rosa", "Hauler, Piet"}) user.WaitForRow(attendee);
    user.Click("Cancel");
    user.WaitForTextGone("Project Attendees");
  });
}

TEST_F(ProjectsRoad, ADutchProjectMadeInTheWizardKeepsItsLotsItemsAndTimes) {
  const std::string day = DateShown(10);
  Session([&](TUser& user) {
    user.ChooseMenu({"Action", "Create Project"});
    user.WaitForWindow("Project Wizard");
    user.Click("Next >");
    user.TypeInto("Project name:", "Dutch plate tender");
    user.Choose("Project type:", "Dutch Auction");
    user.TypeInto("Sponsor (short name):", "Buyer");
    user.Click("Next >");
    user.WaitForRow("Cost centre: *");
    user.ClickCell("Cost centre: *", 1);
    user.Type("CC-9");
    user.Press("Return");
    user.Click("Next >");
    user.WaitForText("Project Classification");
    user.Click("Next >");
    user.WaitForText("Project Settings");
    // Entering the Dutch lots page of a new live event opens its properties first.
    user.Click("Next >");
    user.WaitForWindow("Event Properties");
    user.Choose("Direction:", "Forward - Desired Outcome High Bid");
    user.Click("Next >");
    user.WaitForWindow("Event Properties - Times");
    // The date shows a prompt until a day is chosen: stepped on day by day.
    user.ClickInto("Start Time:");
    for (int i = 0; i < 10; ++i) user.Press("Up");
    EXPECT_EQ(user.FieldText("Start Time:"), day);
    // Tab goes on through the date's month and year to the time beside it.
    for (int i = 0; i < 3; ++i) user.Press("Tab");
    // A full section moves on by itself: the hour, then the minutes.
    user.Type("0930");
    EXPECT_TRUE(user.TextShown("09:30:00"));
    user.Click("Finish");
    user.WaitForWindowGone("Event Properties");
    user.ClickRow("Live Event");
    user.Click("Create Lot");
    user.WaitForWindow("Lot Properties");
    user.TypeInto("Lot Name:", "Plates");
    user.TypeInto("Minimum Price:", "100");
    user.TypeInto("Maximum Price:", "150");
    user.TypeInto("Bid Interval:", "10");
    user.Click("OK");
    user.WaitForWindowGone("Lot Properties");
    user.ClickRow("Plates");
    user.Click("Create Item");
    user.WaitForWindow("Item Properties");
    user.TypeInto("Item Name:", "Steel plate");
    user.TypeInto("Units:", "t");
    user.TypeInto("Est. Units:", "40");
    user.Click("OK");
    user.WaitForWindowGone("Item Properties");
    user.WaitForRow("Steel plate");
    NextUntilFinish(user);
    user.WaitForWindowGone("Project Wizard");
    OpenCurrentProjects(user);
    user.WaitForRow("Dutch plate tender");
  });
  // The live event comes back with its lot, item and times.
  Session([&](TUser& user) {
    OpenCurrentProjects(user);
    user.ClickRow("Dutch plate tender");
    // The project's own lots follow the live event's.
    user.WaitForPageText("Lots (1)");
    user.ExpandRow("Dutch plate tender");
    user.ExpandRow("Lots");
    user.WaitForRow("1: Plates");
    user.ChooseMenu({"Action", "Edit Project"});
    user.WaitForText("Project Setup");
    EXPECT_EQ(user.FieldText("Project type:"), "Dutch Auction");
    for (int page = 0; page < 8 && !user.TextShown("Dutch Lots and Items"); ++page) user.Click("Next >");
    for (const char* row : {"Live Event", "Plates", "Steel plate"}) user.WaitForRow(row);
    user.DoubleClickRow("Plates");
    user.WaitForWindow("Lot Properties");
    EXPECT_EQ(user.FieldText("Lot Name:"), "Plates");
    EXPECT_EQ(user.FieldText("Minimum Price:"), "100.00");
    EXPECT_EQ(user.FieldText("Maximum Price:"), "150.00");
    EXPECT_EQ(user.FieldText("Bid Interval:"), "10.00");
    user.Click("Cancel");
    user.WaitForWindowGone("Lot Properties");
    if (!user.RowShown("Steel plate")) user.ExpandRow("Plates");
    user.DoubleClickRow("Steel plate");
    user.WaitForWindow("Item Properties");
    EXPECT_EQ(user.FieldText("Item Name:"), "Steel plate");
    EXPECT_EQ(user.FieldText("Units:"), "t");
    EXPECT_EQ(user.FieldText("Est. Units:"), "40");
    user.Click("Cancel");
    user.WaitForWindowGone("Item Properties");
    user.DoubleClickRow("Live Event");
    user.WaitForWindow("Event Properties");
    EXPECT_EQ(user.FieldText("Direction:"), "Forward - Desired Outcome High Bid");
    user.Click("Next >");
    user.WaitForWindow("Event Properties - Times");
    EXPECT_EQ(user.FieldText("Start Time:"), day);
    EXPECT_TRUE(user.TextShown("09:30:00")) << "the start's time";
    user.Click("Cancel");
    user.WaitForWindowGone("Event Properties");
    user.Click("Cancel");
    user.WaitForWindow("Confirm");
    user.Click("OK");
    user.WaitForTextGone("Dutch Lots and Items");
  });
}

TEST_F(ProjectsRoad, ALotAndItemAddedToASampleProjectAreSeenInTheNextSession) {
  const std::string start = DateShown(5), end = DateShown(12);
  Session([&](TUser& user) {
    OpenProject(user, "P-101 Steel tender", "P-101");
    user.ChooseMenu({"Action", "Lots and Items"});
    user.WaitForWindow("Lots and Items Setup");
    for (const char* row : {"Lot Group 1", "1. Coils", "2. Sheets", "3. Bars"}) user.WaitForRow(row);
    EXPECT_FALSE(user.IsEnabled("Finish")) << "nothing changed yet";
    user.ClickRow("Lot Group 1");
    user.Click("New Lot. . .");
    user.ChooseOpenMenuItem("New Standard Lot. . .");
    user.WaitForWindow("Lot Properties");
    user.TypeInto("Lot Name:", "Wire rod");
    user.Click("Finish");
    user.WaitForWindowGone("Lot Properties");
    user.ClickRow("4. Wire rod");
    user.Click("New Item. . .");
    user.WaitForWindow("Item Properties");
    user.TypeInto("Item Name:", "Rod 5.5 mm");
    user.Click("Finish");
    user.WaitForWindowGone("Item Properties");
    user.WaitForRow("1. Rod 5.5 mm");
    // The sample's first lot has no item yet, which a lot of its type needs before saving.
    user.ClickRow("1. Coils");
    user.Click("New Item. . .");
    user.WaitForWindow("Item Properties");
    user.TypeInto("Item Name:", "Cold rolled coil");
    user.Click("Finish");
    user.WaitForWindowGone("Item Properties");
    user.Click("Finish");
    // The sample project bids by workbook, whose cells the new lot lacks: saved anyway.
    user.WaitForWindow("Warning");
    user.Click("OK");
    // Nor has its lot group times yet, which are asked for then.
    user.WaitForWindow("Information");
    user.Click("OK");
    user.WaitForWindow("Lot Group Properties");
    user.TypeDate("Start Time:", start);
    user.TypeDate("End Time:", end);
    user.Click("Finish");
    user.WaitForWindowGone("Lots and Items Setup");
    user.WaitForPageText("Lots (4)");
  });
  Session([&](TUser& user) {
    OpenProject(user, "P-101 Steel tender", "P-101");
    user.WaitForPageText("Lots (4)");
    user.ChooseMenu({"Action", "Lots and Items"});
    user.WaitForWindow("Lots and Items Setup");
    for (const char* row : {"1. Coils", "2. Sheets", "3. Bars", "4. Wire rod"}) user.WaitForRow(row);
    if (!user.RowShown("1. Rod 5.5 mm")) user.ExpandRow("4. Wire rod");
    user.WaitForRow("1. Rod 5.5 mm");
    if (!user.RowShown("1. Cold rolled coil")) user.ExpandRow("1. Coils");
    user.WaitForRow("1. Cold rolled coil");
    user.DoubleClickRow("Lot Group 1");
    user.WaitForWindow("Lot Group Properties");
    EXPECT_EQ(user.FieldText("Start Time:"), start);
    EXPECT_EQ(user.FieldText("End Time:"), end);
    user.Click("Cancel");
    user.WaitForWindowGone("Lot Group Properties");
    user.Click("Cancel");
    user.WaitForWindowGone("Lots and Items Setup");
  });
}

TEST_F(ProjectsRoad, AnAttendeeAddedByThePickerAndOneRemovedAreSeenInTheNextSession) {
  Session([](TUser& user) {
    OpenProject(user, "P-101 Steel tender", "P-101");
    user.ChooseMenu({"Action", "Project Attendees"});
    user.WaitForWindow("Project Attendee Setup");
    for (const char* row : {"Abled, Dis", "Bidder, Bea", "Tester, Tess"}) user.WaitForRow(row);
    user.Click("Add...");
    user.ChooseOpenMenuItem("Find in Companies and Users...");
    user.WaitForWindow("Companies");
    user.ClickRow("Atlas Freight");
    user.Click("OK");
    user.WaitForWindowGone("Companies");
    user.WaitForRow("Atlas, Rosa");
    user.WaitForRow("Hauler, Piet");
    user.ClickRow("Abled, Dis");
    user.Click("Remove");
    user.WaitForWindow("Confirm");
    user.Click("OK");
    // He answered the sample's "Site safety" survey: his response goes with him.
    user.WaitForText("has a saved survey response");
    user.Click("OK");
    user.WaitForTextGone("Abled, Dis");
    // The sample project has no owner yet, and a project needs exactly one.
    user.ClickRow("Tester, Tess");
    user.Click("Access");
    user.ChooseOpenMenuItem("Owner");
    user.Click("Finish");
    // The new bidders are not asked into the project's surveys.
    user.WaitForWindow("Confirm");
    user.Click("No");
    user.WaitForWindowGone("Project Attendee Setup");
  });
  Session([](TUser& user) {
    OpenProject(user, "P-101 Steel tender", "P-101");
    user.ChooseMenu({"Action", "Project Attendees"});
    user.WaitForWindow("Project Attendee Setup");
    for (const char* row : {"Atlas, Rosa", "Hauler, Piet", "Bidder, Bea", "Tester, Tess"}) user.WaitForRow(row);
    EXPECT_FALSE(user.RowShown("Abled, Dis"));
    user.Click("Cancel");
    user.WaitForWindowGone("Project Attendee Setup");
  });
}

// Keys pressed while a project loads wait until it has loaded; then each takes the next project,
// and the Action menu and the navigation pane are those of the project shown.
TEST_F(ProjectsRoad, DownKeysInTheTreeMoveProjectByProjectAndTheCommandsFollow) {
  Session([](TUser& user) {
    OpenCurrentProjects(user);
    user.ClickRow("Current Projects");
    user.WaitForPageText("Steel tender");
    for (int i = 0; i < 3; ++i) user.Press("Down");
    user.WaitForPageText("Project id\tP-610");
    EXPECT_NE(user.PageText().find("Name\tPackaging tender"), std::string::npos);
    user.WaitForPageText("Edit project");
    EXPECT_TRUE(Has(user.MenuItems("Action"), "Edit Project")) << "Edit Project follows the project shown";
    user.Press("Down");
    user.WaitForPageText("Project id\tP-620");
    EXPECT_FALSE(user.MenuItems("Action").empty());
    user.Press("Up");
    user.WaitForPageText("Project id\tP-610");
    // Up to the folder: its page, and the project's commands gone from the menu.
    for (int i = 0; i < 3; ++i) user.Press("Up");
    user.WaitForPageText("Corrugated sheets auction");
    EXPECT_FALSE(Has(user.MenuItems("Action"), "Edit Project"));
  });
}

// The lots page's preview in the wizard's smallest window shows each header whole.
TEST_F(ProjectsRoad, TheLotsPreviewShowsItsHeadersWholeInTheSmallestWizard) {
  Session([](TUser& user) {
    OpenCurrentProjects(user);
    user.ClickRow("P-101 Steel tender");
    user.WaitForPageText("P-101");
    user.ChooseMenu({"Action", "Lots and Items..."});
    user.WaitForRow("1. Coils");
    user.ClickRow("1. Coils");
    user.WaitForPageText("Start Price");
    const std::vector<std::string> cut = user.CutPageHeaders();
    std::string shown;
    for (const std::string& header : cut) shown += " [" + header + "]";
    EXPECT_TRUE(cut.empty()) << shown;
    user.Click("Cancel");
    user.WaitForWindowGone("Lots and Items Setup");
  });
}

}  // namespace
