// The shell's roads as the demo user walks them on the sample subdomain: signing in, the tree down
// to a project's page and on by its links, the Action menu and the tree's context menu of that page,
// two saves seen again after a restart (the project's fields on the stand-in, the connection's name
// in the user's settings), a live auction's page and the supplier tab.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/driver/UserDriver.h"
#include "tests/roads/RoadSteps.h"

namespace {

using road_steps::OpenProject;
using user_driver::TUser;

class ShellRoad : public user_driver::TUserRoad {
protected:
  static bool Has(const std::vector<TUser::TShownItem>& items, const std::string& caption, bool enabled = true) {
    return std::any_of(items.begin(), items.end(),
                       [&](const TUser::TShownItem& item) { return item.Caption == caption && item.Enabled == enabled; });
  }
};

TEST_F(ShellRoad, SignsInWithTheSavedPasswordAndSeesTheConnectionPage) {
  Session([this](TUser& user) {
    const std::string page = user.PageText();
    EXPECT_NE(page.find(ConnectionName), std::string::npos) << page;
    EXPECT_NE(page.find("Server\t" + StandIn().Host()), std::string::npos) << page;
    EXPECT_NE(page.find("Subdomain\tsample"), std::string::npos) << page;
    EXPECT_NE(page.find("User name\tdemo"), std::string::npos) << page;
    // Over HTTPS with the run's certificate.
    user.WaitForStatusText("128-bit SSL Encryption Security");
    user.WaitForRow(ConnectionName);
    user.WaitForRow("Projects");
  });
}

TEST_F(ShellRoad, BrowsesFromTheTreeToAProjectPageAndOnByItsLinks) {
  Session([](TUser& user) {
    user.ExpandRow("Projects");
    user.ExpandRow("Current Projects");
    for (const char* project : {"P-101 Steel tender", "P-102 Paper tender", "P-610 Packaging tender",
                                "P-620 Steel auction", "P-630 Corrugated sheets auction", "P-640 Carton board auction"})
      user.WaitForRow(project);
    user.ClickRow("P-610 Packaging tender");
    user.WaitForPageText("Project id\tP-610");
    EXPECT_NE(user.PageText().find("Name\tPackaging tender"), std::string::npos);

    // The page's own links: up to the project list, and down to another project.
    user.ClickPage("Current Projects");
    user.WaitForPageText("Corrugated sheets auction");
    user.ClickPage("Steel tender");
    user.WaitForPageText("Project id\tP-101");
    EXPECT_NE(user.PageText().find("Drawing review"), std::string::npos);
  });
}

TEST_F(ShellRoad, TheActionMenuOfAProjectPageOpensByAClickAndRunsItsCommands) {
  Session([](TUser& user) {
    // On the connection's page the menu holds the connection's commands only.
    const auto onConnection = user.MenuItems("Action");
    EXPECT_TRUE(Has(onConnection, "Create Project"));
    EXPECT_TRUE(Has(onConnection, "Edit Properties"));
    EXPECT_FALSE(Has(onConnection, "Edit Project"));

    OpenProject(user, "P-101 Steel tender", "P-101");
    const auto onProject = user.MenuItems("Action");
    for (const char* command : {"Edit Project", "Project Fields", "Lots and Items", "Project Attendees",
                                "Edit Project Timeline", "Bid Management", "Award Management", "Clone Project"})
      EXPECT_TRUE(Has(onProject, command)) << command;

    // An item opens its window, which closes again on Cancel.
    user.ChooseMenu({"Action", "Project Fields"});
    user.WaitForWindow("Project Fields Setup");
    user.WaitForRow("Cost centre: *");
    user.Click("Cancel");
    user.WaitForWindowGone("Project Fields Setup");

    // The tree's context menu offers the same commands.
    user.RightClickRow("P-101 Steel tender");
    user.ChooseOpenMenuItem("Project Fields");
    user.WaitForWindow("Project Fields Setup");
    user.Click("Cancel");
    user.WaitForWindowGone("Project Fields Setup");
  });
}

TEST_F(ShellRoad, ProjectFieldsSavedOnTheServiceAreSeenInTheNextSession) {
  Session([](TUser& user) {
    OpenProject(user, "P-101 Steel tender", "P-101");
    user.ChooseMenu({"Action", "Project Fields"});
    user.WaitForWindow("Project Fields Setup");
    EXPECT_EQ(user.CellText("Cost centre: *", 1), "");
    EXPECT_FALSE(user.IsEnabled("Finish"));
    // The required field's editor opens on a click into its value.
    user.ClickCell("Cost centre: *", 1);
    user.Type("CC-4711");
    user.Press("Return");
    EXPECT_TRUE(user.RowChecked("Normal", 1));
    EXPECT_FALSE(user.RowChecked("High", 1));
    user.ClickRowCheck("High", 1);
    user.Click("Finish");
    user.WaitForWindowGone("Project Fields Setup");
  });
  Session([](TUser& user) {
    OpenProject(user, "P-101 Steel tender", "P-101");
    user.ChooseMenu({"Action", "Project Fields"});
    user.WaitForWindow("Project Fields Setup");
    user.WaitForRow("Cost centre: *");
    EXPECT_EQ(user.CellText("Cost centre: *", 1), "CC-4711");
    EXPECT_TRUE(user.RowChecked("High", 1));
    EXPECT_FALSE(user.RowChecked("Normal", 1));
    user.Click("Cancel");
    user.WaitForWindowGone("Project Fields Setup");
  });
}

TEST_F(ShellRoad, ARenamedConnectionIsSeenInTheNextSession) {
  Session([](TUser& user) {
    user.ClickPage("Connection properties");
    user.WaitForWindow("Bidvane Connection Properties");
    EXPECT_EQ(user.FieldText("Connection Name"), ConnectionName);
    user.TypeInto("Connection Name", "Sample subdomain");
    user.Click("Next >");
    user.Click("Finish");
    user.WaitForWindowGone("Bidvane Connection Properties");
    user.WaitForRow("Sample subdomain");
  });
  Session([](TUser& user) {
    user.WaitForRow("Sample subdomain");
    EXPECT_FALSE(user.RowShown(ConnectionName));
    user.WaitForPageText("Sample subdomain");
  });
}

// The live auction's page keeps taking input while its events arrive.
TEST_F(ShellRoad, ALiveAuctionPageTakesInput) {
  Session([](TUser& user) {
    OpenProject(user, "P-620 Steel auction", "P-620");
    const auto items = user.MenuItems("Action");
    EXPECT_FALSE(items.empty());
    user.ClickRow("P-630 Corrugated sheets auction");
    user.WaitForPageText("Project id\tP-630");
    EXPECT_FALSE(user.MenuItems("Action").empty());
    user.ClickRow("P-610 Packaging tender");
    user.WaitForPageText("Project id\tP-610");
  });
}

// The supplier tab opens by a click on its tab with its own menus, a folder lists its companies and
// the users' search takes what is typed.
TEST_F(ShellRoad, TheSupplierTabOpensAndItsSearchFindsACompany) {
  Session([](TUser& user) {
    user.Click("Supplier Information Management");
    user.WaitForPageText("Supplier Management Dashboard");
    user.WaitForRow("Steel suppliers");
    EXPECT_FALSE(user.MenuItems("File").empty());
    // A folder lists its companies.
    user.ClickRow("Steel suppliers");
    user.WaitForRow("Nordwerk Components GmbH");
    // The users' search by what is typed.
    user.Click("Users");
    user.TypeInto("Company Name", "Nordwerk");
    user.Click("Search");
    user.WaitForText("Nordwerk");
    user.Click("Sourcing");
    user.WaitForRow("Projects");
  });
}

// The connection's transport, chosen by its radio button in the advanced settings, is the one the
// next session signs in with and shows.
TEST_F(ShellRoad, AConnectionsTransportChosenInItsAdvancedSettingsIsKept) {
  const auto openAdvanced = [](TUser& user) {
    user.ClickPage("Connection properties");
    user.WaitForWindow("Bidvane Connection Properties");
    user.Click("Advanced Connection Settings");
    user.WaitForText("Advanced Connection / Firewall Settings");
  };
  Session([&](TUser& user) {
    openAdvanced(user);
    EXPECT_TRUE(user.IsChecked("Use your Advanced Internet Explorer settings (recommended)"));
    EXPECT_TRUE(user.IsChecked("SSL"));
    user.Click("Use the Basic Internet Explorer settings");
    EXPECT_TRUE(user.IsChecked("Use the Basic Internet Explorer settings"));
    user.Click("Finish");
    user.WaitForTextGone("Advanced Connection / Firewall Settings");
    user.Click("Advanced Connection Settings");
    user.WaitForText("Advanced Connection / Firewall Settings");
    EXPECT_TRUE(user.IsChecked("Use the Basic Internet Explorer settings")) << "again in the same dialog";
    user.Click("Finish");
    user.WaitForTextGone("Advanced Connection / Firewall Settings");
    user.Click("Next >");
    user.Click("Finish");
    user.WaitForWindowGone("Bidvane Connection Properties");
  });
  Session([&](TUser& user) {
    openAdvanced(user);
    EXPECT_TRUE(user.IsChecked("Use the Basic Internet Explorer settings"));
    EXPECT_FALSE(user.IsChecked("Use your Advanced Internet Explorer settings (recommended)"));
    user.Click("Cancel");
    user.WaitForTextGone("Advanced Connection / Firewall Settings");
    user.Click("Cancel");
    user.WaitForWindowGone("Bidvane Connection Properties");
  });
}

class ShellRoadTypedPassword : public user_driver::TUserRoad {
protected:
  ShellRoadTypedPassword() { KeepsPassword = false; }
};

// Without a kept password the user types it into the program's prompt, in each session; the
// prompt's "Save Password" is left unchecked, so the next session asks again.
TEST_F(ShellRoadTypedPassword, SignsInWithTheTypedPasswordInEachSession) {
  for (int session = 0; session < 2; ++session)
    Session([this](TUser& user) {
      EXPECT_NE(user.PageText().find("Server\t" + StandIn().Host()), std::string::npos);
      user.WaitForStatusText("128-bit SSL Encryption Security");
    });
}

}  // namespace
