// The whole sourcing cycle on the sample subdomain, walked through the user's driver by its buyer
// and its suppliers, each in sessions of their own: the buyer sets up a project with its lots and
// suppliers and a survey from the library's template; the suppliers' users sign in as themselves
// to answer it; the buyer sees the responses, enters the sealed bids the suppliers sent once
// unsealed, optimises and awards them, and runs the Dutch auction live from its menus (paused,
// resumed, a proxy bid, its graph); a supplier bids on the polled auction's page as themselves and
// the buyer watches the bid and the page's graph arrive; the buyer writes the winner's contract
// through its workflow and a scorecard over the suppliers with a session. A last session finds the
// cycle as it was saved. Each step leaves a screenshot of every window the user sees
// (build/ci/scenario-shots; scripts/scenario-shots takes them on a 1400x900 screen).

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>
#include <tuple>
#include <string>
#include <vector>

#include "tests/driver/UserDriver.h"
#include "tests/roads/RoadReaders.h"
#include "tests/roads/RoadSteps.h"

namespace {

using user_driver::TUser;

constexpr const char* Project = "Coil and plate tender";
constexpr const char* Survey = "Supplier capability";
constexpr const char* DutchProject = "P-620 Steel auction";
constexpr const char* DutchLivePage = "Steel tender auction (live)";
constexpr const char* PolledProject = "P-630 Corrugated sheets auction";
constexpr const char* Contract = "Rhein Logistik AG - coils 2027";
constexpr const char* Scorecard = "Coil and plate suppliers";
constexpr const char* SessionName = "First quarter 2027";

class SourcingCycle : public user_driver::TUserRoad {
protected:
  // The day that many days from today as the program's date edits show it ("27 Dec 2026").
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
  // The same day as the scorecards' date pickers show it ("1/17/2027").
  static std::string UsDate(int days) {
    std::time_t now = std::time(nullptr);
    std::tm day{};
    localtime_r(&now, &day);
    day.tm_mday += days;
    day.tm_hour = 12;
    std::mktime(&day);
    return std::to_string(day.tm_mon + 1) + "/" + std::to_string(day.tm_mday) + "/" + std::to_string(day.tm_year + 1900);
  }
  // The module's tab lies beyond the window's edge on a narrow screen.
  static void OpenPerformanceModule(TUser& user) {
    if (user.ControlShown("Scroll Right")) user.Click("Scroll Right");
    user.Click("Supplier Performance Management");
    user.WaitForRow("My Scorecards");
  }
  static void OpenCycleProject(TUser& user) {
    user.ExpandRow("Projects");
    user.ExpandRow("Current Projects");
    user.WaitForRow(Project);
    user.ClickRow(Project);
    user.WaitForPageText(Project);
  }
  static void ShowSurveyPage(TUser& user) {
    OpenCycleProject(user);
    user.ExpandRow(Project);
    user.ExpandRow("Surveys");
    user.ClickRow(Survey);
    user.WaitForPageText("Respond to Survey");
  }
  // A supplier's users, picked by their company in the companies window.
  static void AddSupplier(TUser& user, const std::string& company, const std::string& contact,
                          const std::string& folder = {}) {
    user.Click("Add...");
    user.ChooseOpenMenuItem("Find in Companies and Users...");
    user.WaitForWindow("Companies");
    if (!folder.empty()) user.ClickRow(folder);
    user.WaitForRow(company);
    user.ClickRow(company);
    // The company's users are listed before OK takes them.
    user.WaitForRow(contact);
    user.Click("OK");
    user.WaitForWindowGone("Companies");
  }

  // Step 1: the project in the project wizard, its lots and items, its suppliers.
  static void SetUpProject(TUser& user) {
    user.ChooseMenu({"Action", "Create Project"});
    user.WaitForWindow("Project Wizard");
    user.Click("Next >");
    user.TypeInto("Project name:", Project);
    user.Choose("Project type:", "Sealed Bid (Reverse)");
    user.Click("Select...");
    user.WaitForWindow("Companies");
    user.ClickRow("Buyer Ltd");
    user.Click("OK");
    user.WaitForWindowGone("Companies");
    user.TypeInto("Sponsor (short name):", "Buyer");
    user.Click("Next >");
    user.WaitForRow("Cost centre: *");
    user.ClickCell("Cost centre: *", 1);
    user.Type("CC-141");
    user.Press("Return");
    user.Click("Next >");
    user.WaitForText("Project Classification");
    user.Click("Next >");
    user.WaitForText("Project Settings");
    user.Click("Next >");
    user.WaitForWindow("Lot Group Properties");
    user.TypeDate("Start Time:", DateShown(-1));
    user.TypeDate("End Time:", DateShown(14));
    user.Click("More Options >>");
    user.TypeInto("Lot Group Name:", "Flat steel");
    user.Click("Finish");
    user.WaitForWindowGone("Lot Group Properties");
    for (const auto& [lot, item] : {std::pair{"Coils", "Cold rolled coil"}, std::pair{"Plates", "Heavy plate"}}) {
      user.ClickRow("Lot Group 1 Flat steel");
      user.Click("New Lot. . .");
      user.ChooseOpenMenuItem("New Standard Lot. . .");
      user.WaitForWindow("Lot Properties");
      user.TypeInto("Lot Name:", lot);
      user.Click("Finish");
      user.WaitForWindowGone("Lot Properties");
      const std::string lotRow = std::string(lot == std::string("Coils") ? "1. " : "2. ") + lot;
      user.ClickRow(lotRow);
      user.Click("New Item. . .");
      user.WaitForWindow("Item Properties");
      user.TypeInto("Item Name:", item);
      user.Click("Finish");
      user.WaitForWindowGone("Item Properties");
      user.WaitForRow(std::string("1. ") + item);
    }
    user.Screenshot("project-lots");
    user.Click("Next >");
    user.WaitForText("Project Attendees");
    AddSupplier(user, "Atlas Freight", "Atlas, Rosa");
    user.WaitForRow("Atlas, Rosa");
    AddSupplier(user, "Rhein Logistik AG", "Brandt, Lena", "Logistics");
    user.WaitForRow("Brandt, Lena");
    user.Screenshot("project-attendees");
    user.Click("Next >");
    user.WaitForText("Timeline");
    user.Click("Finish");
    user.WaitForWindowGone("Project Wizard");
    user.WaitForRow(Project);
    user.WaitForPageText(Project);
    user.Screenshot("project-page");
  }

  // Step 2: the project's survey from the library's survey template, both suppliers' users its
  // respondents, published.
  static void SetUpSurvey(TUser& user) {
    OpenCycleProject(user);
    user.ChooseMenu({"Action", "Surveys..."});
    user.WaitForWindow("Survey Management");
    user.Click("Create New Survey. . .");
    user.WaitForWindow("Survey Properties");
    user.Click("...");
    user.WaitForWindow("Document Library");
    user.ClickRow("Supplier Survey");
    user.Screenshot("survey-template");
    user.Click("Finish");
    user.WaitForWindowGone("Document Library");
    // The template's own name.
    EXPECT_EQ(user.FieldText("Survey Template:"), "Pipe Supply Survey");
    user.TypeInto("Survey Name:", Survey);
    user.Click("Next >");
    user.WaitForText("Survey Attendees");
    // The suppliers' users are its respondents once enabled.
    for (const char* respondent : {"Rosa Atlas", "Lena Brandt"}) {
      EXPECT_EQ(user.CellText(respondent, 3), "Survey Respondent (Disabled)");
      user.ClickRow(respondent);
      user.Click("Enable");
      EXPECT_EQ(user.CellText(respondent, 3), "Survey Respondent");
    }
    user.Screenshot("survey-attendees");
    user.Click("Finish");
    user.WaitForWindow(std::string("Survey Editor - ") + Survey);
    user.Screenshot("survey-editor");
    user.ChooseMenu({"Save", "Save Survey"});
    user.ChooseMenu({"Publish", "Publish to All"});
    user.WaitForText("The survey has been published.");
    user.Click("OK");
    user.WaitForTextGone("The survey has been published.");
    user.ChooseOverflowCommand("Close");
    user.WaitForWindowGone("Survey Editor");
    user.WaitForRow(Survey);
    EXPECT_EQ(user.CellText(Survey, 1), "Published to All");
    user.Click("Finish");
    user.WaitForWindowGone("Survey Management");
  }

  // Step 3: a supplier's user answers the survey in the response editor and submits the answers.
  static void AnswerSurvey(TUser& user, const std::string& who, const std::string& rating, const std::string& diameter,
                           const std::string& delivery) {
    ShowSurveyPage(user);
    user.ClickPage("Respond to Survey");
    user.WaitForWindow("Survey Response Editor");
    user.ClickRow("1. Pipes");
    user.WaitForPageText("Largest diameter");
    user.ClickPage(rating);
    user.ClickPage("Answer 1.2");
    user.Type(diameter);
    user.WaitForPageFieldText(diameter);
    user.ClickRow("2. Delivery");
    user.WaitForPageText("Describe your d");
    user.ClickPage("Answer 2.1");
    user.Type(delivery);
    user.WaitForPageFieldText(delivery);
    user.ClickRow("1. Pipes");
    user.WaitForPageText("Largest diameter");
    user.Screenshot(who + "-survey-response");
    user.Click("Save");
    user.Click("Submit Response");
    user.WaitForText("Are you sure you would like to submit your response now?");
    user.Click("OK");
    user.WaitForText("Your response has been submitted for review.");
    // Closing the editor now.
    user.Click("OK");
    user.WaitForWindowGone("Survey Response Editor");
  }

  // Step 4: the suppliers' sealed bids as they sent them, entered in Bid Management once
  // unsealed.
  static void EnterBid(TUser& user, const std::string& bidder, const std::string& lot, const std::string& amount) {
    user.Click("New Bid...");
    user.WaitForWindow("Bid Properties");
    user.Choose("Bidder:", bidder);
    user.Choose("Lot:", lot);
    user.TypeInto("Amount:", amount);
    user.Click("Finish");
    user.WaitForWindowGone("Bid Properties");
  }
  static void TakeSealedBids(TUser& user) {
    OpenCycleProject(user);
    user.ChooseMenu({"Action", "Bid Management"});
    user.WaitForWindow("Bid Management");
    user.Click("Unseal Bids");
    user.WaitForText("Would you like to unseal the bids now?");
    user.Click("OK");
    user.WaitForTextGone("Would you like to unseal the bids now?");
    EnterBid(user, "Atlas Freight", "Lot 1: Coils", "1250");
    EnterBid(user, "Atlas Freight", "Lot 2: Plates", "2150");
    EnterBid(user, "Rhein Logistik AG", "Lot 1: Coils", "1190");
    EnterBid(user, "Rhein Logistik AG", "Lot 2: Plates", "2240");
    user.Screenshot("bid-management");
    user.Click("Finish");
    user.WaitForWindowGone("Bid Management");
  }
  // Step 5: the unsealed bids optimised in a new scenario that the service solves.
  static void Optimise(TUser& user) {
    OpenCycleProject(user);
    user.ChooseMenu({"Action", "Optimization..."});
    user.WaitForPageText("Items\t");
    user.ClickRow("My Scenarios");
    user.ChooseMenu({"Edit", "New Scenario..."});
    user.WaitForWindow("Scenario Properties");
    user.TypeInto("Name:", "Lowest cost");
    for (int page = 0; page < 8 && !user.TextShown("Finish"); ++page) user.Click("Next >");
    user.Click("Finish");
    user.WaitForWindowGone("Scenario Properties");
    user.WaitForRow("Lowest cost");
    user.ClickRow("Lowest cost");
    user.WaitForPageText("Status\tNot run");
    user.ChooseMenu({"Edit", "Run Scenario"});
    user.WaitForPageText("Status\tOptimal", 120000);
    // Rhein's coils and Atlas's plates.
    user.WaitForPageText("Total cost\t3,340.00");
    const std::string page = user.PageText();
    EXPECT_NE(page.find("Coils\tCold rolled coil\tRhein Logistik AG\t1\t1,190.00"), std::string::npos) << page;
    EXPECT_NE(page.find("Plates\tHeavy plate\tAtlas Freight\t1\t2,150.00"), std::string::npos) << page;
    user.Screenshot("optimisation");
    user.ChooseMenu({"File", "Close"});
    user.WaitForWindowGone("Analysis");
  }

  // The survey's responses as the buyer sees them: each supplier's submitted.
  static void SeeResponses(TUser& user, const std::string& shot) {
    OpenCycleProject(user);
    user.ChooseMenu({"Action", "Surveys..."});
    user.WaitForWindow("Survey Management");
    user.ClickRow(Survey);
    user.Click("View Responses. . .");
    user.WaitForWindow("Survey Response Management");
    if (user.TextShown("Unlock Responses")) {
      user.Click("Unlock Responses");
      user.WaitForText("Are you sure you want to unlock the responses?");
      user.Click("OK");
      user.WaitForText("The responses have been unlocked.");
      user.Click("OK");
      user.WaitForTextGone("The responses have been unlocked.");
    }
    for (const char* respondent : {"Rosa Atlas", "Lena Brandt"}) {
      user.WaitForRow(respondent);
      EXPECT_EQ(user.CellText(respondent, 2), "Submitted") << respondent;
    }
    user.Screenshot(shot);
    user.CloseWindow("Survey Response Management");
    user.WaitForWindowGone("Survey Response Management");
    user.Click("Finish");
    user.WaitForWindowGone("Survey Management");
  }

  // Step 6: the optimised award booked in Award Management.
  static void Award(TUser& user) {
    OpenCycleProject(user);
    user.ChooseMenu({"Action", "Award Management"});
    user.WaitForWindow("Award Management");
    for (const auto& [attendee, amount, shown] :
         {std::tuple{"Lena Brandt", "1190", "1,190"}, std::tuple{"Rosa Atlas", "2150", "2,150"}}) {
      user.WaitForRow(attendee);
      user.ClickCell(attendee, 4);
      user.Type(amount);
      user.Press("Return");
      user.WaitForText(shown);
      EXPECT_TRUE(user.RowChecked(attendee, 0)) << attendee << ": the amount ticks the row";
    }
    EXPECT_TRUE(user.TextShown("Total Award:"));
    user.WaitForText("3,340");
    user.Screenshot("award");
    user.Click("Next >");
    user.Click("Finish");
    user.WaitForWindowGone("Award Management");
  }

  static void OpenLivePage(TUser& user, const std::string& project, const std::string& title) {
    user.ExpandRow("Projects");
    user.ExpandRow("Current Projects");
    user.ExpandRow(project);
    user.ClickRow("Live Event");
    user.WaitForPageText(title);
  }

  // Step 7: the Dutch auction run live from the menus: paused and resumed after their
  // questions, a proxy bid held for a later interval in its window, the bid graph's window.
  static void RunDutchAuction(TUser& user) {
    OpenLivePage(user, DutchProject, DutchLivePage);
    ASSERT_TRUE(road_steps::WaitForMenuItem(user, "Administration", "Pause Event")) << "the page reports a running event";
    user.ChooseMenu({"Administration", "Pause Event"});
    user.WaitForText("Are you sure you want to pause this event?");
    user.Click("OK");
    user.WaitForTextGone("Are you sure you want to pause this event?");
    ASSERT_TRUE(road_steps::WaitForMenuItem(user, "Administration", "Resume Event")) << "the page finds the pause";
    user.Screenshot("dutch-paused");
    user.ChooseMenu({"Administration", "Resume Event"});
    user.WaitForText("Are you sure you want to resume this event?");
    user.Click("OK");
    user.WaitForTextGone("Are you sure you want to resume this event?");
    ASSERT_TRUE(road_steps::WaitForMenuItem(user, "Administration", "Pause Event")) << "the event runs again";

    user.ChooseMenu({"Administration", "Submit Proxy Bid..."});
    user.WaitForWindow("Submit a Proxy Bid");
    user.Choose("Bidder", "Paper Co");
    user.Choose("Lot", "Lot 1: Coils");
    user.TypeInto("Bid Amount", "545");
    user.Screenshot("dutch-proxy-bid");
    user.Click("Save Bid");
    user.WaitForText("The bid has been saved and will be submitted when its interval opens.");
    user.Click("OK");
    user.WaitForTextGone("The bid has been saved");
    user.Click("Close");
    user.WaitForWindowGone("Submit a Proxy Bid");

    ASSERT_TRUE(road_steps::WaitForMenuItem(user, "Administration", "Graph Settings")) << "once the event's bids are open";
    user.ChooseMenu({"Administration", "Graph Settings..."});
    user.WaitForWindow("Graph");
    user.Click("Settings");
    // Both bidders are graphed.
    user.WaitForRow("Bids Inc");
    user.WaitForRow("Paper Co");
    user.Screenshot("dutch-graph");
    user.ClickRow(DutchProject);
    user.WaitForPageText("Project id\tP-620");
    user.WaitForWindowGone("Graph");
  }

  // Step 8: a supplier bids on the polled auction's page in their own session.
  static void BidOnThePage(TUser& user, const std::string& amount) {
    OpenLivePage(user, PolledProject, "(live)");
    user.WaitForPageText("Your bid on Corrugated sheets:");
    user.ClickPage("Your bid on Corrugated sheets:");
    user.Type(amount);
    user.WaitForPageFieldText(amount);
    user.ClickPage("Submit Bid");
    user.WaitForWindow("Bid Confirmation");
    user.WaitForPageText("Please confirm your bid");
    user.ClickPage("OK");
    user.WaitForPageText("Your bid has been received");
    user.ClickPage("OK");
    user.WaitForWindowGone("Bid Confirmation");
    user.WaitForPageText("\t" + amount + ".00");
    user.Screenshot("supplier-live-bid");
  }
  // The buyer's live page of the polled auction: the supplier's bid in its history and the bid
  // graph's picture loaded on the page.
  static void WatchTheAuction(TUser& user, const std::string& amount) {
    OpenLivePage(user, PolledProject, "(live)");
    user.WaitForPageText("\t" + amount + ".00");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TUser::WaitMs);
    std::vector<std::pair<int, int>> sizes = user.PageImageSizes("bidgraph");
    while ((sizes.empty() || sizes.front().first == 0) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      sizes = user.PageImageSizes("bidgraph");
    }
    ASSERT_EQ(sizes.size(), 1u) << "the page's graph image";
    EXPECT_GT(sizes.front().first, 0) << "the graph is loaded";
    user.Screenshot("buyer-live-page");
  }

  // Step 9: the winner's contract, its party chosen in the companies window, through its
  // workflow from the contract page's links.
  static void WriteContract(TUser& user) {
    user.Click("Contract Management");
    user.WaitForRow("My Contracts");
    user.ChooseMenu({"Edit", "New Contract..."});
    user.WaitForWindow("Contract Properties");
    user.Choose("Contract Type: *", "Supply agreement");
    user.TypeInto("Contract Name: *", Contract);
    user.Click("Next >");
    user.WaitForText("Contract Attendees");
    user.Click("Add Party...");
    user.WaitForWindow("Companies");
    user.ClickRow("Logistics");
    user.WaitForRow("Rhein Logistik AG");
    user.ClickRow("Rhein Logistik AG");
    user.WaitForRow("Brandt, Lena");
    user.Click("OK");
    user.WaitForWindowGone("Companies");
    user.WaitForRow("Rhein Logistik AG");
    user.Screenshot("contract-party");
    user.Click("Finish");
    user.WaitForWindowGone("Contract Properties");
    user.WaitForPageText(Contract);
    user.ClickPage("Submit for Approval");
    user.WaitForPageText("Status\tApproval");
    user.Screenshot("contract-submitted");
    user.ClickPage("Approve");
    user.WaitForPageText("Status\tApproved");
    user.ClickPage("Implement");
    user.WaitForPageText("Status\tImplemented");
    user.Screenshot("contract-implemented");
  }

  // Step 10: a scorecard over the project's suppliers, with a session for their evaluations.
  static void ScoreSuppliers(TUser& user) {
    OpenPerformanceModule(user);
    user.Click("New Scorecard...");
    user.WaitForWindow("Scorecard Properties Wizard");
    user.TypeInto("Scorecard Name:", Scorecard);
    user.Click("Next >");
    for (const auto& [folder, company, contact] :
         {std::tuple{"", "Atlas Freight", "Atlas, Rosa"}, std::tuple{"Logistics", "Rhein Logistik AG", "Brandt, Lena"}}) {
      user.Click("Add...");
      user.WaitForWindow("Companies");
      if (*folder) user.ClickRow(folder);
      user.WaitForRow(company);
      user.ClickRow(company);
      user.WaitForRow(contact);
      user.Click("OK");
      user.WaitForWindowGone("Companies");
      user.WaitForRow(company);
    }
    user.Screenshot("scorecard-subjects");
    user.Click("Next >");
    user.WaitForRow("Tess Tester");
    user.Click("Next >");
    user.WaitForRow("OverallScore");
    user.ClickRowCheck("OverallScore");
    user.Click("Finish");
    user.WaitForText("will be automatically added or enabled");
    user.Click("OK");
    user.WaitForWindow(std::string("Scorecard Editor: ") + Scorecard);
    user.Click("Save");
    user.Screenshot("scorecard-editor");
    user.CloseWindow("Scorecard Editor");
    user.WaitForText("Do you want to create sessions at this time?");
    user.Click("Yes");
    user.WaitForWindow("Manage Sessions");
    user.Click("Add Session...");
    user.WaitForWindow("Session Properties");
    user.TypeInto("Name:", SessionName);
    user.TypeDate("Evaluation Period Ends:", UsDate(30));
    user.Screenshot("scorecard-session");
    user.Click("OK");
    user.WaitForWindowGone("Session Properties");
    user.WaitForRow(SessionName);
    user.Click("OK");
    user.WaitForText("Would you like to save your changes?");
    user.Click("Yes");
    user.WaitForWindowGone("Scorecard Editor");
    user.WaitForPageText(Scorecard);
    user.Screenshot("scorecard-page");
  }
  // The last session: what the cycle saved, as the buyer finds it again.
  static void SeeAwardAndScenario(TUser& user) {
    OpenCycleProject(user);
    user.WaitForPageText("Lots (2)");
    user.ChooseMenu({"Action", "Award Management"});
    user.WaitForWindow("Award Management");
    user.WaitForRow("Lena Brandt");
    EXPECT_TRUE(user.RowChecked("Lena Brandt", 0));
    EXPECT_EQ(user.CellText("Lena Brandt", 4), "1,190");
    EXPECT_TRUE(user.RowChecked("Rosa Atlas", 0));
    EXPECT_EQ(user.CellText("Rosa Atlas", 4), "2,150");
    user.Click("Cancel");
    user.WaitForWindowGone("Award Management");
    user.ChooseMenu({"Action", "Optimization..."});
    user.WaitForRow("Lowest cost");
    user.ExpandRow("Lowest cost");
    user.ClickRow("Lowest cost");
    user.WaitForPageText("Status\tOptimal");
    EXPECT_NE(user.PageText().find("Total cost\t3,340.00"), std::string::npos) << user.PageText();
    user.ChooseMenu({"File", "Close"});
    user.WaitForWindowGone("Analysis");
  }
  // The polled auction's bids as "Export Data to Excel" writes them (read with openpyxl): the
  // supplier's page bid is their company's.
  void SeeSupplierBid(TUser& user, const std::string& amount) {
    road_steps::OpenProject(user, PolledProject, "P-630");
    const size_t before = OpenedFiles(0, 0).size();
    user.ChooseMenu({"Administration", "Export", "Export Data to Excel"});
    user.WaitForWindow("Save");
    user.Type(Folder() + "/auction-bids.xlsx");
    user.Press("Return");
    user.WaitForWindowGone("Save");
    const std::vector<std::string> opened = OpenedFiles(before + 1);
    ASSERT_GT(opened.size(), before) << "the exported workbook is opened";
    const std::string rows = road_readers::RunPython(
        "import sys, openpyxl\n"
        "for row in openpyxl.load_workbook(sys.argv[1])['Bids'].iter_rows(values_only=True):\n"
        "    print('|'.join('' if v is None else str(v) for v in row))\n",
        {opened.back()});
    EXPECT_NE(rows.find("|Corrugated sheets|Northwind Packaging|" + amount + "|"), std::string::npos) << rows;
  }
  static void SeeContract(TUser& user) {
    user.Click("Contract Management");
    user.WaitForRow("My Contracts");
    user.ExpandRow("My Contracts");
    user.ClickRow("Inbox");
    user.WaitForRow(Contract);
    user.ClickRow(Contract);
    user.WaitForPageText("Status\tImplemented");
    EXPECT_NE(user.PageText().find("Contract Type\tSupply agreement"), std::string::npos) << user.PageText();
    user.ChooseMenu({"Edit", "Edit Contract..."});
    user.WaitForWindow("Contract Properties");
    user.ClickRow("Parties and Attendees *");
    user.WaitForRow("Rhein Logistik AG");
    user.Click("Cancel");
    user.WaitForWindowGone("Contract Properties");
  }
  static void SeeScorecard(TUser& user) {
    OpenPerformanceModule(user);
    user.ExpandRow("My Scorecards");
    user.ClickRow(std::string("SC-2026-03 - ") + Scorecard);
    user.WaitForPageText(Scorecard);
    user.ExpandRow(std::string("SC-2026-03 - ") + Scorecard);
    user.ExpandRow("Sessions");
    user.WaitForRow(SessionName);
    user.ClickRow("Subjects");
    user.WaitForPageText("Rhein Logistik AG");
    EXPECT_NE(user.PageText().find("Atlas Freight"), std::string::npos) << user.PageText();
  }
};

TEST_F(SourcingCycle, ABuyerAndItsSuppliersWalkTheWholeCycleAndALastSessionSeesItAll) {
  // The buyer.
  Session([](TUser& user) {
    user.Screenshot("start");
    SetUpProject(user);
    SetUpSurvey(user);
  });
  // The suppliers' users, at their own desks.
  SessionAs("ratlas", "atlas", [](TUser& user) {
    AnswerSurvey(user, "rosa", "Good", "610", "Free delivery within five days");
  });
  SessionAs("lbrandt", "rhein", [](TUser& user) {
    AnswerSurvey(user, "lena", "Fair", "480", "Delivery ex works, two weeks");
  });
  Session([](TUser& user) {
    SeeResponses(user, "survey-responses");
    TakeSealedBids(user);
    Optimise(user);
    Award(user);
    RunDutchAuction(user);
  });
  // A bidder of the polled auction.
  SessionAs("nnorth", "north", [](TUser& user) { BidOnThePage(user, "900"); });
  Session([](TUser& user) {
    WatchTheAuction(user, "900");
    WriteContract(user);
    ScoreSuppliers(user);
  });
  // The buyer's next session.
  Session([this](TUser& user) {
    SeeResponses(user, "survey-responses-seen-again");
    SeeSupplierBid(user, "900");
    SeeAwardAndScenario(user);
    SeeContract(user);
    SeeScorecard(user);
  });
}

}  // namespace
