// The live auctions' roads as the demo buyer walks them on the sample subdomain: the Dutch
// auction's lots saved through its wizard and seen again in the next session, the live pages of
// both auctions with their Navigation pane and bid graph, the Dutch set-up window's layout, the
// Dutch event paused and resumed, its bid history corrected, bids typed into the polled auction's
// page, entered item by item in a proxy bid and in the ItemBids panel of a lot picked on the page,
// a poller that loses the service, and a bidder's workbook sent as the spreadsheet auction's proxy
// bid. Each road that saves ends in a second session that sees it.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/driver/UserDriver.h"
#include "tests/roads/RoadReaders.h"
#include "tests/roads/RoadSteps.h"

namespace {

using road_steps::OpenProject;
using road_steps::WaitForMenuItem;
using user_driver::TUser;
using user_driver::TWhere;

class LiveAuctionRoad : public user_driver::TUserRoad {
protected:
  static constexpr const char* DutchProject = "P-620 Steel auction";
  static constexpr const char* DutchLivePage = "Steel tender auction (live)";
  static constexpr const char* PolledProject = "P-630 Corrugated sheets auction";
  static constexpr const char* SpreadsheetProject = "P-640 Carton board auction";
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
    RenameInWizard(user, lot, "Lot Properties", "Lot Name", name);
  }
  // The same for a row of the wizard (a lot or an item) in its properties window.
  static void RenameInWizard(TUser& user, const std::string& row, const std::string& window, const std::string& label,
                             const std::string& name) {
    user.ChooseMenu({"Action", "Lots and Items"});
    user.WaitForWindow(Wizard);
    user.WaitForRow(row);
    user.DoubleClickRow(row);
    user.WaitForWindow(window);
    user.TypeInto(label, name);
    user.Click("OK");
    user.WaitForWindowGone(window);
    user.WaitForRow(name);
    user.Click("Finish");
    // Nobody else changed the project meanwhile: no warning stands in the way.
    user.WaitForWindowGone(Wizard, 15000);
  }
  // A file picked in the program's file dialog by typing its name; Return takes it.
  static void PickFile(TUser& user, const std::string& title, const std::string& file) {
    user.WaitForWindow(title);
    user.Type(file);
    user.Press("Return");
    user.WaitForWindowGone(title);
  }
  // The selected project's data written by "Export Data to Excel" to the file typed into its save
  // dialog; the copy the desktop was handed to open.
  std::string ExportData(TUser& user, const std::string& file) {
    const size_t before = OpenedFiles(0, 0).size();
    user.ChooseMenu({"Administration", "Export", "Export Data to Excel"});
    PickFile(user, "Save", file);
    const std::vector<std::string> opened = OpenedFiles(before + 1);
    if (opened.size() <= before) user.Fail("the exported workbook was not opened", TWhere::current());
    return opened.back();
  }
  // The rows of a workbook's sheet as openpyxl reads them, the cells joined by "|"; "no sheet"
  // when the workbook has none of that name.
  static std::vector<std::string> SheetRows(const std::string& file, const std::string& sheet) {
    const std::string out = road_readers::RunPython(
        "import sys, openpyxl\n"
        "book = openpyxl.load_workbook(sys.argv[1])\n"
        "if sys.argv[2] not in book.sheetnames: print('no sheet')\n"
        "else:\n"
        "    for row in book[sys.argv[2]].iter_rows(values_only=True):\n"
        "        print('|'.join('' if v is None else str(v) for v in row))\n",
        {file, sheet});
    std::vector<std::string> rows;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
  }
};

// Saving the Dutch lots and items writes them into the project's own lot group: the project keeps
// its two lots, stays listed and shown, and a later Finish finds it unchanged since it was opened.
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
    // An item of a lot, renamed and saved the same way, leaves the lots as they were.
    RenameInWizard(user, "Coil price", "Item Properties", "Item Name", "Hot coil price");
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
    user.WaitForRow("Hot coil price");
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

// The spreadsheet auction's Submit Proxy Bid takes a bidder's workbook: the import picks the
// bidder and the file, the confirmation shows the file, and only a confirmed submission reaches
// the service. The project's data exported in the next session carries the workbook's lead time
// as the bidder's.
TEST_F(LiveAuctionRoad, ABiddersWorkbookIsSentAsTheProxyBidAfterTheConfirmation) {
  const std::string workbook = Folder() + "/harbor-bid.xlsx";
  ASSERT_EQ(road_readers::RunPython("import sys, openpyxl\n"
                                    "book = openpyxl.Workbook()\n"
                                    "sheet = book.active\n"
                                    "sheet.title = 'Bids'\n"
                                    "sheet['C4'] = 455\n"
                                    "sheet['D4'] = 21\n"
                                    "book.save(sys.argv[1])\n",
                                    {workbook}),
            "");
  const auto submit = [&](TUser& user, bool chooseFile, bool confirm) {
    user.ChooseMenu({"Administration", "Submit Proxy Bid..."});
    user.WaitForWindow("Import Excel Bids");
    if (chooseFile) {
      user.Click("...");
      PickFile(user, "Select Excel File", workbook);
    }
    EXPECT_EQ(user.FieldText("Excel File"), workbook) << (chooseFile ? "chosen" : "the last workbook is offered again");
    user.Choose("Bidder", "Harbor Box Co. (Hal Harbor)");
    user.Click("Finish");
    user.WaitForWindowGone("Import Excel Bids");
    user.WaitForWindow("Bid Confirmation");
    user.WaitForPageText("Please confirm your bid submission");
    user.WaitForPageText("harbor-bid.xlsx");
    user.ClickPage(confirm ? "OK" : "Cancel");
    if (confirm) {
      user.WaitForPageText("Your bid has been received");
      user.WaitForPageText("harbor-bid.xlsx");
      user.ClickPage("OK");
    }
    user.WaitForWindowGone("Bid Confirmation");
  };
  Session([&](TUser& user) {
    OpenLivePage(user, SpreadsheetProject, "(live)");
    submit(user, true, false);
    user.ClickRow(SpreadsheetProject);
    user.WaitForPageText("Project id\tP-640");
    EXPECT_EQ(SheetRows(ExportData(user, Folder() + "/cancelled.xlsx"), "Spreadsheet Bid Fields"),
              std::vector<std::string>{"no sheet"})
        << "nothing is sent without the confirmation";
    user.ClickRow("Live Event");
    user.WaitForPageText("(live)");
    submit(user, false, true);
  });
  Session([&](TUser& user) {
    OpenProject(user, SpreadsheetProject, "P-640");
    const std::vector<std::string> rows = SheetRows(ExportData(user, Folder() + "/sent.xlsx"), "Spreadsheet Bid Fields");
    ASSERT_EQ(rows.size(), 2u) << testing::PrintToString(rows);
    EXPECT_EQ(rows[0], "Bidder|Field|Identifier|Value");
    EXPECT_EQ(rows[1].rfind("92|Lead time (days)|", 0), 0u) << rows[1] << ": Harbor Box Co.'s workbook";
    EXPECT_EQ(rows[1].substr(rows[1].rfind('|') + 1), "21") << rows[1];
  });
}

// The Dutch live page asks the service whether its event runs, and the pause command follows:
// Cancel on the question keeps the event running, OK pauses it; the next session finds it paused
// and resumes it.
TEST_F(LiveAuctionRoad, TheLiveEventPausesAfterTheConfirmationAndTheNextSessionResumesIt) {
  Session([](TUser& user) {
    OpenLivePage(user, DutchProject, DutchLivePage);
    ASSERT_TRUE(WaitForMenuItem(user, "Administration", "Pause Event")) << "the page reports a running event";
    user.ChooseMenu({"Administration", "Pause Event"});
    user.WaitForText("Are you sure you want to pause this event?");
    user.Click("Cancel");
    user.WaitForTextGone("Are you sure you want to pause this event?");
    user.ChooseMenu({"Administration", "Pause Event"});
    user.WaitForText("Are you sure you want to pause this event?");
    user.Click("OK");
    user.WaitForTextGone("Are you sure you want to pause this event?");
    EXPECT_TRUE(WaitForMenuItem(user, "Administration", "Resume Event")) << "the page's next question finds the pause";
  });
  Session([](TUser& user) {
    OpenLivePage(user, DutchProject, DutchLivePage);
    ASSERT_TRUE(WaitForMenuItem(user, "Administration", "Resume Event")) << "the pause was kept";
    user.ChooseMenu({"Administration", "Resume Event"});
    user.WaitForText("Are you sure you want to resume this event?");
    user.Click("OK");
    user.WaitForTextGone("Are you sure you want to resume this event?");
    EXPECT_TRUE(WaitForMenuItem(user, "Administration", "Pause Event"));
  });
  Session([](TUser& user) {
    OpenLivePage(user, DutchProject, DutchLivePage);
    EXPECT_TRUE(WaitForMenuItem(user, "Administration", "Pause Event")) << "the event runs again";
  });
}

// The Dutch auction's Bid Management corrects its history: a bid added for Paper Co through the
// bid dialog, Bids Inc's bid deleted after the question, a new bid closed unsent. A Finish that
// cannot reach the service keeps the window and every change for another try; the next session
// shows the history as finished.
TEST_F(LiveAuctionRoad, BidManagementCorrectsTheLiveHistoryOnFinish) {
  Session([this](TUser& user) {
    OpenProject(user, DutchProject, "P-620");
    user.ChooseMenu({"Action", "Bid Management..."});
    user.WaitForWindow("Bid Management");
    user.WaitForRow("Bids Inc");
    EXPECT_EQ(user.CellText(0, 0), "Lot 1: Coils");
    EXPECT_EQ(user.CellText(0, 1), "Bids Inc") << "the earliest bid first";

    user.Click("New Bid. . .");
    user.WaitForWindow("Bid Properties");
    EXPECT_FALSE(user.IsEnabled("Submit Bid")) << "no bidder yet";
    user.Choose("Bidder", "Paper Co");
    user.Choose("Lot", "Lot 1: Coils");
    user.TypeInto("Bid Amount", "527");
    user.Click("Submit Bid");
    user.WaitForWindowGone("Bid Properties");
    user.WaitForRow("EUR 527.00");
    EXPECT_EQ(user.CellText("EUR 527.00", 1), "Paper Co");

    user.ClickRow("Bids Inc");
    user.Click("Delete");
    user.WaitForText("Are you sure you want to delete the selected bid(s)?");
    user.Click("OK");
    user.WaitForTextGone("Bids Inc");

    // A new bid closed in its dialog leaves no row.
    user.Click("New Bid. . .");
    user.WaitForWindow("Bid Properties");
    user.Click("Close");
    user.WaitForWindowGone("Bid Properties");
    EXPECT_FALSE(user.RowShown("(select a bidder)"));

    // The service cannot be reached: the window stays with its changes.
    StopStandIn();
    user.Click("Finish");
    user.WaitForWindow("Error", 60000);
    user.Click("OK");
    user.WaitForWindow("Bid Management");
    EXPECT_TRUE(user.RowShown("EUR 527.00"));
    EXPECT_FALSE(user.RowShown("Bids Inc"));
    RestartStandIn();
    user.Click("Finish");
    user.WaitForWindowGone("Bid Management");
  });
  Session([](TUser& user) {
    OpenProject(user, DutchProject, "P-620");
    user.ChooseMenu({"Action", "Bid Management..."});
    user.WaitForWindow("Bid Management");
    user.WaitForRow("EUR 527.00");
    EXPECT_EQ(user.CellText("EUR 527.00", 1), "Paper Co");
    EXPECT_FALSE(user.RowShown("Bids Inc")) << "the deleted bid is gone";
    user.Click("Cancel");
    user.WaitForWindowGone("Bid Management");
  });
}

// The polled auction's page follows its polls: the stand-in's scripted bidder undercuts the last
// bid, a bid typed into the page is confirmed and becomes the lot's, a bid that does not undercut
// the lowest one is refused with the service's message; the next session's Bid Management lists
// the page's bid.
TEST_F(LiveAuctionRoad, APageBidIsConfirmedAndARefusedOneShowsTheServicesMessage) {
  Session([](TUser& user) {
    OpenLivePage(user, PolledProject, "(live)");
    user.WaitForPageText("Corrugated sheets\t4\t940");
    user.ClickPage("Your bid on Corrugated sheets:");
    user.Type("900");
    user.WaitForPageFieldText("900");
    user.ClickPage("Submit Bid");
    user.WaitForWindow("Bid Confirmation");
    user.WaitForPageText("Please confirm your bid");
    user.ClickPage("OK");
    user.WaitForPageText("Your bid has been received");
    user.ClickPage("OK");
    user.WaitForWindowGone("Bid Confirmation");
    user.WaitForPageText("\t900.00");

    // The scripted bidder may have undercut it meanwhile: the refusal names the lowest bid.
    user.ClickPage("Your bid on Corrugated sheets:");
    user.Type("899");
    user.WaitForPageFieldText("899");
    user.ClickPage("Submit Bid");
    user.WaitForWindow("Bid Confirmation");
    user.WaitForPageText("Please confirm your bid");
    user.ClickPage("OK");
    user.WaitForText("Your bid must be at least 5.00 below the lowest bid of");
    const std::string refusal = user.ShownTextContaining("Your bid must be at least");
    EXPECT_NE(refusal.find("Please try again."), std::string::npos) << refusal;
    user.Click("OK");
    user.WaitForTextGone("Your bid must be at least");
  });
  // The project's bids, written by "Export Data to Excel" (Bid Management shows them sealed).
  Session([&](TUser& user) {
    OpenProject(user, PolledProject, "P-630");
    const std::vector<std::string> rows = SheetRows(ExportData(user, Folder() + "/bids.xlsx"), "Bids");
    const auto has = [&](const std::string& part) {
      for (const std::string& row : rows)
        if (row.find(part) != std::string::npos) return true;
      return false;
    };
    EXPECT_TRUE(has("|Corrugated sheets|Buyer Ltd|900|")) << testing::PrintToString(rows);
    EXPECT_FALSE(has("|Corrugated sheets|Buyer Ltd|899|")) << "the refused bid is not stored";
  });
}

// A proxy bid on the polled auction's item lot waits for its item prices, typed item by item into
// the ItemBid page of its dialog; sent after the confirmation, the next session lists it.
TEST_F(LiveAuctionRoad, AProxyBidOnTheItemLotIsEnteredItemByItem) {
  Session([](TUser& user) {
    OpenLivePage(user, PolledProject, "(live)");
    user.ChooseMenu({"Administration", "Submit Proxy Bid..."});
    user.WaitForWindow("Submit a Proxy Bid");
    user.Choose("Bidder", "Northwind Packaging");
    user.Choose("Lot", "Lot 2: Edge protectors");
    EXPECT_FALSE(user.IsEnabled("Submit Bid")) << "an ItemBid lot waits for its item prices";
    user.Click("ItemBids. . .");
    user.WaitForWindow("ItemBid Properties");
    user.WaitForPageText("Corner boards 50 mm");
    // Each price typed and left with Tab at once, faster than the page answers; the page totals
    // every one of them and the lot.
    user.ClickPage("Corner boards 50 mm");
    user.Type("44");
    user.Press("Tab");
    user.Type("61.5");
    user.Press("Tab");
    user.Type("3.5");
    user.Press("Tab");
    user.WaitForPageText("$176.00");
    user.WaitForPageText("$153.75");
    user.WaitForPageText("$420.00");
    user.WaitForPageText("$749.75");
    user.Click("Finish");
    user.WaitForWindowGone("ItemBid Properties");
    user.Click("Submit Bid");
    user.WaitForWindow("Bid Confirmation");
    user.WaitForPageText("Please confirm your bid");
    user.ClickPage("OK");
    user.WaitForPageText("Your bid has been received");
    user.ClickPage("OK");
    user.WaitForWindowGone("Bid Confirmation");
    user.WaitForWindow("Submit a Proxy Bid");
    user.Click("Close");
    user.WaitForWindowGone("Submit a Proxy Bid");
  });
  Session([&](TUser& user) {
    OpenProject(user, PolledProject, "P-630");
    const std::vector<std::string> rows = SheetRows(ExportData(user, Folder() + "/bids.xlsx"), "Bids");
    bool found = false;
    for (const std::string& row : rows) found = found || row.find("|Edge protectors|Northwind Packaging|749.75|") != std::string::npos;
    EXPECT_TRUE(found) << "176 + 153.75 + 420: " << testing::PrintToString(rows);
  });
}

// A poller that cannot reach the service stops and asks whether to reconnect: OK, with the service
// back, polls again; Cancel leaves the page unpolled, and no question follows.
TEST_F(LiveAuctionRoad, APollerThatLosesTheServiceAsksWhetherToReconnect) {
  static constexpr const char* Question = "An error occurred during the request to the server.";
  Session([this](TUser& user) {
    OpenLivePage(user, PolledProject, "(live)");
    user.WaitForPageText("Corrugated sheets\t4\t940");
    StopStandIn();
    user.WaitForText(Question, 60000);
    EXPECT_NE(user.ShownTextContaining(Question).find("Press OK to attempt to re-connect, or Cancel to stop."),
              std::string::npos);
    RestartStandIn();
    user.Click("OK");
    user.WaitForTextGone(Question);
    // Polled again: the scripted bidder's next bid reaches the page.
    user.WaitForPageText("Corrugated sheets\t5\t935", 60000);

    StopStandIn();
    user.WaitForText(Question, 60000);
    user.Click("Cancel");
    user.WaitForTextGone(Question);
    // Three polls' time and more: the stopped poller asks nothing again.
    std::this_thread::sleep_for(std::chrono::seconds(10));
    EXPECT_FALSE(user.TextShown(Question));
    RestartStandIn();
  });
}

// The running Dutch auction's bid graph, opened from Graph Settings on its live page, lists the
// bidders; the page stays the live page, and leaving it closes the graph.
TEST_F(LiveAuctionRoad, TheDutchLivePageOpensItsGraphAndLeavingItClosesTheGraph) {
  Session([](TUser& user) {
    OpenLivePage(user, DutchProject, DutchLivePage);
    ASSERT_TRUE(WaitForMenuItem(user, "Administration", "Graph Settings")) << "once the event's bids are open";
    user.ChooseMenu({"Administration", "Graph Settings..."});
    user.WaitForWindow("Graph");
    user.Click("Settings");
    user.WaitForRow("Bids Inc");
    user.WaitForRow("Paper Co");
    user.Screenshot("dutch-graph");
    EXPECT_NE(user.PageText().find(DutchLivePage), std::string::npos) << "the page is the live page still";
    user.ClickRow(DutchProject);
    user.WaitForPageText("Project id\tP-620");
    user.WaitForWindowGone("Graph");
  });
}

// The Dutch proxy-bid window takes a bid for a bidder's lot: a price of a later interval is held
// until the interval opens, and the window stays for the next bid; a price below the held one
// opens after the window closes and is refused.
TEST_F(LiveAuctionRoad, TheDutchProxyBidWindowHoldsABidForALaterInterval) {
  Session([](TUser& user) {
    OpenLivePage(user, DutchProject, DutchLivePage);
    user.ChooseMenu({"Administration", "Submit Proxy Bid..."});
    user.WaitForWindow("Submit a Proxy Bid");
    EXPECT_FALSE(user.IsEnabled("Save Bid")) << "no bidder and lot yet";
    // Paper Co is kept off the sheets: one lot.
    user.Choose("Bidder", "Paper Co");
    user.Choose("Lot", "Lot 1: Coils");
    EXPECT_TRUE(user.IsEnabled("Save Bid"));
    user.TypeInto("Bid Amount", "545");
    user.Click("Save Bid");
    user.WaitForText("The bid has been saved and will be submitted when its interval opens.");
    user.Click("OK");
    user.WaitForTextGone("The bid has been saved");
    user.WaitForWindow("Submit a Proxy Bid");
    user.TypeInto("Bid Amount", "530");
    user.Click("Save Bid");
    user.WaitForText("The bid falls within an interval that opens after the bid window closes.");
    user.Click("OK");
    user.WaitForTextGone("The bid falls within");
    user.Click("Close");
    user.WaitForWindowGone("Submit a Proxy Bid");
  });
}

// The buyer pages a bidder of the polled auction: the message goes at once into the thread, the
// window then belongs to that bidder's thread, and leaving the event tells the thread so.
TEST_F(LiveAuctionRoad, AnInstantMessageGoesToTheChosenBidder) {
  Session([](TUser& user) {
    OpenLivePage(user, PolledProject, "(live)");
    user.ChooseMenu({"Administration", "Send Instant Message..."});
    user.WaitForWindow("Send Instant Message");
    user.Choose("To", "Northwind Packaging (Nora North)");
    user.TypeInto("Message Text", "Can you hold 940 until Friday?");
    user.Click("Send Message");
    user.WaitForWindow("Northwind Packaging (Nora North) -- Send Instant Message");
    user.WaitForText("Can you hold 940 until Friday?");
    EXPECT_EQ(user.FieldText("Message Text"), "") << "the sent text leaves the edit";
    EXPECT_EQ(user.FieldText("To"), "Northwind Packaging (Nora North)");
    user.Screenshot("instant-message");
    user.ClickRow(PolledProject);
    user.WaitForPageText("Project id\tP-630");
    user.WaitForText("(left event)");
  });
}


// The bidder picks the item lot at once (the service is slow to answer the first poll) by a click
// on its name in the live page's list of lots, in the next session in the bid form's drop-down,
// and opens the ItemBids panel from the View menu: the panel shows that lot with the bidder's last
// bid. A typed price that is no amount is refused naming its item; a new lot amount lowers the
// last bid's item prices, and the bid sent after the confirmation is the lot's last bid in the
// next session.
TEST_F(LiveAuctionRoad, TheItemBidsPanelShowsThePickedLotAndSendsItsBidItemByItem) {
  // The lot picked by its name in the list of lots, or in the bid form's Lot drop-down by the
  // first letters of its name.
  const auto showItemLot = [this](TUser& user, bool inTheDropDown) {
    OpenLivePage(user, PolledProject, "(live)");
    StandIn().QueueFault("delay", 4000);
    user.WaitForPageText("Corrugated sheets\t");
    if (inTheDropDown) {
      user.ClickPage("Lot:");
      user.Type("Edge");
    } else {
      user.ClickPage("Edge protectors");
    }
    // The bid form follows the picked lot.
    user.WaitForPageText("Your bid on Edge protectors:");
    ASSERT_TRUE(WaitForMenuItem(user, "View", "ItemBids")) << "a bidder in a running live event";
    user.ChooseMenu({"View", "ItemBids"});
    user.WaitForWindow("ItemBids");
  };
  Session([&](TUser& user) {
    showItemLot(user, false);
    user.WaitForPageText("Lot 2: Edge protectors");
    user.WaitForPageText("Your last bid\t$771.95");
    // Each price typed and left with Tab; the page totals the ones that are amounts.
    user.ClickPanelPage("ItemBids", "Corner boards 50 mm");
    user.Type("44");
    user.Press("Tab");
    user.Type("sixty");
    user.Press("Tab");
    user.Type("3.5");
    user.Press("Tab");
    user.WaitForPageText("$176.00");
    user.WaitForPageText("$420.00");
    user.ClickPanelPage("ItemBids", "Submit Bid");
    user.WaitForText("The price \"sixty\" of the item \"Corner boards 80 mm\" is not a valid amount.");
    user.Click("OK");
    user.WaitForTextGone("is not a valid amount");
    EXPECT_FALSE(user.TextShown("Bid Confirmation")) << "nothing is sent";

    // Ten percent below the last bid: the last bid's prices lowered and rounded to the lot's digits.
    user.ClickPanelPage("ItemBids", "New lot amount");
    user.Type("694.755");
    user.ClickPanelPage("ItemBids", "Apply");
    user.WaitForPageText("$162.00");
    user.WaitForPageText("$390.00");
    user.WaitForPageText("Lot total\t$694.88");
    user.ClickPanelPage("ItemBids", "Submit Bid");
    user.WaitForWindow("Bid Confirmation");
    user.WaitForPageText("Please confirm your bid");
    user.ClickPage("OK");
    user.WaitForPageText("Your bid has been received");
    user.ClickPage("OK");
    user.WaitForWindowGone("Bid Confirmation");
    user.WaitForPageText("Your last bid\t$694.88");
  });
  Session([&](TUser& user) {
    showItemLot(user, true);
    user.WaitForPageText("Lot 2: Edge protectors");
    user.WaitForPageText("Your last bid\t$694.88");
  });
}

}  // namespace
