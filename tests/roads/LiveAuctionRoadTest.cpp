// The live auctions' roads as the demo buyer walks them on the sample subdomain: the Dutch
// auction's lots saved through its wizard and seen again in the next session, the live pages of
// both auctions with their Navigation pane and bid graph, and the Dutch set-up window's layout.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/driver/UserDriver.h"
#include "tests/roads/RoadSteps.h"

namespace {

using road_steps::OpenProject;
using user_driver::TUser;

class LiveAuctionRoad : public user_driver::TUserRoad {
protected:
  static constexpr const char* DutchProject = "P-620 Steel auction";
  static constexpr const char* Wizard = "Dutch Lots and Items Setup";

  static void OpenLivePage(TUser& user, const std::string& project, const std::string& title) {
    user.ExpandRow("Projects");
    user.ExpandRow("Current Projects");
    user.ExpandRow(project);
    user.ClickRow("Live Event");
    user.WaitForPageText(title);
  }
  static bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
  // Until the page in the panel shows the text (or the wait runs out); what it shows last.
  static std::string WaitForPanelText(TUser& user, const std::string& panel, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TUser::WaitMs);
    std::string shown = user.PanelPageText(panel);
    while (!Contains(shown, text) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      shown = user.PanelPageText(panel);
    }
    return shown;
  }
  // The Dutch lots page of the project's wizard: a lot renamed in its properties, then Finish.
  static void RenameALot(TUser& user, const std::string& lot, const std::string& name) {
    user.ChooseMenu({"Action", "Lots and Items"});
    user.WaitForWindow(Wizard);
    user.WaitForRow(lot);
    user.DoubleClickRow(lot);
    user.WaitForWindow("Lot Properties");
    user.TypeInto("Lot Name", name);
    user.Click("OK");
    user.WaitForWindowGone("Lot Properties");
    user.WaitForRow(name);
    user.Click("Finish");
    // Nobody else changed the project meanwhile: no warning stands in the way.
    user.WaitForWindowGone(Wizard, 15000);
  }
};

// Saving the Dutch lots writes them into the project's own lot group: the project keeps its two
// lots, stays listed and shown, and a later Finish finds it unchanged since it was opened.
TEST_F(LiveAuctionRoad, TheDutchLotsSavedThroughTheWizardAreTheProjectsOwn) {
  Session([](TUser& user) {
    OpenProject(user, DutchProject, "P-620");
    user.WaitForPageText("Lots (2)");
    RenameALot(user, "Sheets", "Sheets and plates");
    user.WaitForRow(DutchProject);
    // The page shown again after the save, once it has loaded: two lots still.
    user.WaitForPageText("Project id\tP-620");
    user.WaitForPageText("Lots (2)");
    // The project is still there to work with, and a second save meets no warning either.
    user.ClickRow("Current Projects");
    user.WaitForPageText("Steel auction");
    user.ClickRow(DutchProject);
    user.WaitForPageText("Project id\tP-620");
    RenameALot(user, "Coils", "Hot coils");
    // The page shown again after the save, once it has loaded: two lots still.
    user.WaitForPageText("Project id\tP-620");
    user.WaitForPageText("Lots (2)");
  });
  Session([](TUser& user) {
    OpenProject(user, DutchProject, "P-620");
    user.WaitForPageText("Lots (2)");
    // The project's own lots carry the new names.
    user.ClickPage("Lots (2)");
    user.WaitForPageText("Hot coils");
    user.WaitForPageText("Sheets and plates");
    user.ClickRow(DutchProject);
    user.WaitForPageText("Project id\tP-620");
    user.ChooseMenu({"Action", "Lots and Items"});
    user.WaitForWindow(Wizard);
    user.WaitForRow("Hot coils");
    user.WaitForRow("Sheets and plates");
    user.Click("Cancel");
    user.WaitForWindowGone(Wizard);
  });
}

// The Dutch set-up window lays its commands out in a tool bar of plain captions above the tree,
// and previews the selected lot in a pane wide enough for its amounts.
TEST_F(LiveAuctionRoad, TheDutchSetUpWindowShowsAToolBarAndAWidePreview) {
  Session([](TUser& user) {
    OpenProject(user, DutchProject, "P-620");
    user.ChooseMenu({"Action", "Lots and Items"});
    user.WaitForWindow(Wizard);
    user.ClickRow("Coils");
    user.WaitForPageText("Coils");
    for (const char* caption : {"Create Lot", "Create Item", "Edit Properties", "Delete", "Move Up", "Move Down"})
      EXPECT_TRUE(user.TextShown(caption)) << caption;
    EXPECT_GE(user.PageViewSize().first, 360) << "the preview's width";
    user.Screenshot("dutch-set-up");
    user.Click("Cancel");
    user.WaitForWindowGone(Wizard);
  });
}

// The Dutch auction's live page: the Navigation pane offers the live event's commands (and no
// longer the connection's), the pause command once the page has answered, and a proxy bid from it.
TEST_F(LiveAuctionRoad, TheLivePagesNavigationOffersTheLiveEventsCommands) {
  Session([](TUser& user) {
    OpenLivePage(user, DutchProject, "Steel tender auction (live)");
    std::string pane = WaitForPanelText(user, "Navigation", "Submit a proxy bid");
    EXPECT_TRUE(Contains(pane, "Live event")) << pane;
    EXPECT_TRUE(Contains(pane, "Submit a proxy bid")) << pane;
    EXPECT_FALSE(Contains(pane, "New server connection")) << pane;
    // Once the page has told whether the event runs.
    pane = WaitForPanelText(user, "Navigation", "Pause or resume the event");
    EXPECT_TRUE(Contains(pane, "Pause or resume the event")) << pane;
    user.ClickPage("Submit a proxy bid");
    user.WaitForWindow("Submit a Proxy Bid");
    user.Click("Close");
    user.WaitForWindowGone("Submit a Proxy Bid");
  });
}

// The same live page reached by the page links, as a user reading the pages goes: the tree keeps
// the Live Event row shown and selected, and the Navigation pane offers the live event's commands
// as it does when the rows were expanded by hand.
TEST_F(LiveAuctionRoad, TheLivePageReachedByPageLinksKeepsTheTreeAndItsCommands) {
  Session([](TUser& user) {
    user.ClickPage("Current Projects");
    user.WaitForPageText("Steel auction");
    user.ClickPage("Steel auction");
    user.WaitForPageText("Project id\tP-620");
    user.WaitForRow("Live Event");
    user.ClickRow("Live Event");
    user.WaitForPageText("Steel tender auction (live)");
    const std::string pane = WaitForPanelText(user, "Navigation", "Submit a proxy bid");
    EXPECT_TRUE(Contains(pane, "Live event")) << pane;
    EXPECT_TRUE(Contains(pane, "Submit a proxy bid")) << pane;
    EXPECT_TRUE(user.RowShown("Live Event"));
    EXPECT_TRUE(user.RowHighlighted("Live Event"));
    EXPECT_TRUE(user.RowShown(DutchProject));
  });
}

// The polled live auction's page shows its bid graph, written by the program and served to the page.
TEST_F(LiveAuctionRoad, TheLivePageShowsItsBidGraph) {
  Session([](TUser& user) {
    OpenLivePage(user, "P-630 Corrugated sheets auction", "(live)");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TUser::WaitMs);
    std::vector<std::pair<int, int>> sizes = user.PageImageSizes("bidgraph");
    while ((sizes.empty() || sizes.front().first == 0) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      sizes = user.PageImageSizes("bidgraph");
    }
    ASSERT_EQ(sizes.size(), 1u) << "the page's graph image points at the graph";
    EXPECT_GT(sizes.front().first, 100) << "the graph is loaded";
    EXPECT_GT(sizes.front().second, 100);
  });
}

}  // namespace
