// Roads of the supplier tab as the demo user walks them on the sample subdomain: a network search
// built in the grid by mouse whose ticked companies are imported into a folder; companies and
// users imported from a workbook written by
// openpyxl and picked in the program's file dialog; two companies compared and one merged into
// the other; an e-mail trigger added in company management; profile administration. Then the
// windows of other tabs that hold supplier data: a quality floor over a bidder field in the
// optimisation's scenario wizard, and metric administration. Each road that saves ends in a
// second session that sees what was saved.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/driver/UserDriver.h"
#include "tests/roads/RoadReaders.h"
#include "tests/roads/RoadSteps.h"

namespace {

using road_readers::RunPython;
using road_steps::OpenProject;
using user_driver::TUser;

constexpr const char* Nordwerk = "Nordwerk Components GmbH";
constexpr const char* Network = "Quarnel Dezuveze Zazazaroz";

class SupplierManagementRoad : public user_driver::TUserRoad {
protected:
  // The supplier tab's workspace on a folder; "Steel suppliers/Sheet metal" expands on the way.
  static void ShowFolder(TUser& user, const std::string& folder, const std::string& sub = {}) {
    user.Click("Supplier Information Management");
    user.WaitForRow(folder);
    if (!sub.empty()) {
      user.ExpandRow(folder);
      user.ClickRow(sub);
    } else {
      user.ClickRow(folder);
    }
  }
  // The users the workspace lists for the company clicked in its list.
  static void ExpectUsers(TUser& user, const std::string& company, const std::vector<std::string>& users) {
    user.ClickRow(company);
    for (const std::string& name : users) user.WaitForRow(name);
  }
  // The network window opened from the workspace and searched for "Company Name contains Castings".
  static void SearchNetworkForCastings(TUser& user) {
    user.Click("Dezuveze Zazazaroz...");
    user.WaitForWindow(Network);
    WriteContainsClause(user, "Company Name", "Castings");
    user.Click("Execute");
    user.WaitForStatusText("results found");
  }
  // A clause "<field> contains <value>" written by clicks on the search grid's drop-downs.
  static void WriteContainsClause(TUser& user, const std::string& field, const std::string& value) {
    user.ClickCell("<click to select>", 3);
    user.ChooseListItem(field);
    user.ClickCell(field, 4);
    user.ChooseListItem("contains");
    user.ClickCell(field, 5);
    user.Type(value);
    user.Press("Return");
  }
};

// Two castings suppliers found in the network by a clause written by mouse, ticked in the results
// and imported into "Steel suppliers" with the Quality profile and the network's D-U-N-S numbers
// mapped onto the subdomain's field; the folder lists them at once, and the next session lists them
// with their users, shows the mapped number in the profile, and their boxes in the network no
// longer tick.
TEST_F(SupplierManagementRoad, ANetworkSearchsTickedCompaniesAreImportedAndSeenInTheNextSession) {
  static constexpr const char* Pioneer = "Pioneer Castings BV";
  static constexpr const char* Orbit = "Orbit Castings AS";
  const auto search = [](TUser& user) {
    SearchNetworkForCastings(user);
    user.WaitForRow(Pioneer);
    user.WaitForRow(Orbit);
  };
  Session([&](TUser& user) {
    ShowFolder(user, "Steel suppliers");
    user.WaitForRow(Nordwerk);
    EXPECT_FALSE(user.RowShown(Pioneer));
    search(user);
    user.ClickCell(Pioneer, 0);
    user.ClickCell(Orbit, 0);
    // The details of the company clicked.
    user.ClickRow(Pioneer);
    user.WaitForPageText("Contacts");
    user.Click("Import Checked Suppliers...");
    user.WaitForWindow("Import from Dezuveze Zazazaroz");
    EXPECT_EQ(user.FieldText("Import into Folder:"), "Steel suppliers");
    user.Click("Profile Options >>");
    user.WaitForText("Assign Profiles");
    user.WaitForRow("Quality");
    user.ClickRowCheck("Quality");
    // The column headers name the fields the columns go to; the second column holds the numbers.
    user.Click("Import Profile Fields");
    user.WaitForRow("DunsNumber");
    user.ClickHeader("< Ignore >", 1);
    user.ChooseOpenMenuItem("DunsNumber *");
    user.Click("OK");
    user.WaitForText("The import has completed.");
    user.Click("OK");
    user.WaitForWindowGone("Import from Dezuveze Zazazaroz");
    user.CloseWindow(Network);
    user.WaitForWindowGone(Network);
    user.WaitForRow(Pioneer);
    user.WaitForRow(Orbit);
  });
  Session([&](TUser& user) {
    ShowFolder(user, "Steel suppliers");
    user.WaitForRow(Pioneer);
    ExpectUsers(user, Pioneer, {"Kowalski, Pekka", "Vos, Ines"});
    ExpectUsers(user, Orbit, {"Rossi, Elif"});
    // The network's number is the company's own D-U-N-S number in its Quality profile.
    user.ClickRow(Pioneer);
    user.ChooseMenu({"Edit", "Edit Properties. . ."});
    user.WaitForWindow(Pioneer);
    user.ClickRow("Profiles");
    user.WaitForRow("Quality");
    user.ClickRow("Quality");
    user.Click("View Profile...");
    user.WaitForWindow("Quality");
    user.WaitForPageText("310118785");
    user.Click("Close");
    user.WaitForWindowGone("Quality");
    user.Click("Cancel");
    user.WaitForWindowGone(Pioneer);
    // Imported, their boxes no longer tick.
    search(user);
    user.ClickCell(Pioneer, 0);
    user.Click("Import Checked Suppliers...");
    user.WaitForText("Please check the companies you would like to import");
    user.Click("OK");
    user.CloseWindow(Network);
    user.WaitForWindowGone(Network);
  });
}

// A workbook as a spreadsheet program writes it (a cover sheet, then the suppliers) picked in the
// import wizard's file dialog: its second worksheet, the Quality profile ticked, the columns taken
// from the header row; the service finds Jonas Keller's address taken and "Duplicate Users" adds
// him anyway. The next session lists both companies with their users and the imported D-U-N-S
// number in Baltic Castings' Quality profile.
TEST_F(SupplierManagementRoad, CompaniesImportedFromAWorkbookAreSeenInTheNextSession) {
  const std::string workbook = Folder() + "/new-suppliers.xlsx";
  const std::string written = RunPython(
      "import openpyxl, sys\n"
      "book = openpyxl.Workbook()\n"
      "cover = book.active\n"
      "cover.title = 'Read me'\n"
      "cover['A1'] = 'Suppliers met at the trade fair'\n"
      "sheet = book.create_sheet('Suppliers')\n"
      "sheet.append(['Company Name', 'Keywords', 'First Name', 'Last Name', 'Email Address', 'Phone', 'DunsNumber'])\n"
      "sheet.append(['Baltic Castings', 'castings foundry', 'Eva', 'Lind', 'eva.lind@baltic.example', "
      "'+46 31 555 0142', '318554210'])\n"
      "sheet.append(['Baltic Castings', None, 'Jonas', 'Keller', 'j.keller@nordwerk.example', None, '318554210'])\n"
      "sheet.append(['Cedar Packaging', 'cartons', 'Tom', 'Reed', 'tom.reed@cedar.example', None, '502117389'])\n"
      "book.save(sys.argv[1])\n",
      {workbook});
  ASSERT_EQ(written, "") << "openpyxl writes the workbook";
  Session([&](TUser& user) {
    ShowFolder(user, "Steel suppliers");
    user.WaitForRow(Nordwerk);
    EXPECT_FALSE(user.RowShown("Baltic Castings"));
    user.ChooseMenu({"File", "Import Companies and Users. . ."});
    user.WaitForWindow("Import Companies and Users");
    EXPECT_TRUE(user.IsChecked("Import companies and users"));
    user.Click("...");
    user.WaitForWindow("Import File");
    user.Type(workbook);
    user.Press("Return");
    user.WaitForWindowGone("Import File");
    user.Choose("Worksheet:", "Suppliers");
    user.Click("Next >");
    user.WaitForText("Select the Profiles to Assign to the Companies");
    user.ClickRowCheck("Quality");
    user.Click("Next >");
    user.WaitForText("Specify the Parameters for the Importation");
    user.TypeInto("Start Import at Row:", "2");
    user.Press("Tab");
    user.Click("Finish");
    user.WaitForWindow("Duplicate Users");
    user.WaitForRow("Jonas Keller (Baltic Castings)");
    user.Click("Check All");
    user.Click("OK");
    user.WaitForText("The import has completed.");
    user.Click("OK");
    user.WaitForRow("Baltic Castings");
  });
  Session([&](TUser& user) {
    ShowFolder(user, "Steel suppliers");
    user.WaitForRow("Cedar Packaging");
    ExpectUsers(user, "Baltic Castings", {"Keller, Jonas", "Lind, Eva"});
    ExpectUsers(user, "Cedar Packaging", {"Reed, Tom"});
    user.ClickRow("Baltic Castings");
    user.ChooseMenu({"Edit", "Edit Properties. . ."});
    user.WaitForWindow("Baltic Castings");
    user.ClickRow("Profiles");
    user.WaitForRow("Quality");
    user.ClickRow("Quality");
    user.Click("View Profile...");
    user.WaitForWindow("Quality");
    user.WaitForPageText("318554210");
    user.Click("Close");
    user.WaitForWindowGone("Quality");
    user.Click("Cancel");
    user.WaitForWindowGone("Baltic Castings");
  });
}

// The network keeps a long text's line breaks as "<br />": the import's field list shows Pioneer's
// two certifications on one line, as the results grid does, and never the break's markup.
TEST_F(SupplierManagementRoad, ANetworkLongTextShowsOnOneLineInTheImportsFieldList) {
  static constexpr const char* Pioneer = "Pioneer Castings BV";
  Session([](TUser& user) {
    ShowFolder(user, "Steel suppliers");
    SearchNetworkForCastings(user);
    user.WaitForRow(Pioneer);
    EXPECT_GT(user.RowsShowing("ISO 9001 ISO 14001"), 0) << "the results grid";
    user.ClickCell(Pioneer, 0);
    user.Click("Import Checked Suppliers...");
    user.WaitForWindow("Import from Dezuveze Zazazaroz");
    user.Click("Profile Options >>");
    user.WaitForRow("Quality");
    user.Click("Import Profile Fields");
    user.WaitForRow("DunsNumber");
    EXPECT_EQ(user.RowsShowing("ISO 9001 ISO 14001"), 1) << "the import's field list";
    EXPECT_EQ(user.ShownTextContaining("<br"), "");
    user.Click("Cancel");
    user.WaitForWindowGone("Import from Dezuveze Zazazaroz");
    user.CloseWindow(Network);
    user.WaitForWindowGone(Network);
  });
}

// Sheffield Sheet Limited is Sheffield Sheet Ltd entered twice: the two compared side by side,
// then the second merged into the first, picked in the company picker; the next session lists only
// the first in the folder, with the users of both.
TEST_F(SupplierManagementRoad, TwoCompaniesComparedAndOneMergedIntoTheOtherAreOneInTheNextSession) {
  static constexpr const char* Ltd = "Sheffield Sheet Ltd";
  static constexpr const char* Limited = "Sheffield Sheet Limited";
  Session([&](TUser& user) {
    ShowFolder(user, "Steel suppliers", "Sheet metal");
    user.WaitForRow(Limited);
    // The two are listed one below the other: a click, then Shift+Down takes both.
    user.ClickRow(Ltd);
    user.Press("Shift+Down");
    EXPECT_TRUE(user.RowHighlighted(Limited));
    user.ChooseOverflowCommand("Compare Companies...");
    user.WaitForWindow("Compare Companies");
    user.WaitForPageText("Sheffield Sheet insurance.pdf");
    const std::string page = user.PageText();
    EXPECT_NE(page.find(Ltd), std::string::npos) << page;
    EXPECT_NE(page.find(Limited), std::string::npos) << page;
    user.CloseWindow("Compare Companies");
    user.WaitForWindowGone("Compare Companies");

    user.ClickRow(Limited);
    user.ChooseMenu({"Edit", "Delete Options", "Merge into Another Company..."});
    user.WaitForWindow("Merging Companies");
    user.WaitForText("<Select Company to Continue>");
    user.Click("Select Company...");
    user.WaitForRow("Steel suppliers");
    user.ExpandRow("Steel suppliers");
    user.ClickRow("Sheet metal");
    user.ClickRow(Ltd);
    user.Click("OK");
    user.WaitForTextGone("<Select Company to Continue>");
    user.Click("OK");
    user.WaitForText(std::string("moving all data from ") + Limited + " to " + Ltd);
    user.Click("Yes");
    user.WaitForWindowGone("Merging Companies");
    user.WaitForTextGone(Limited);
  });
  Session([&](TUser& user) {
    ShowFolder(user, "Steel suppliers", "Sheet metal");
    user.WaitForRow(Ltd);
    EXPECT_FALSE(user.RowShown(Limited));
    ExpectUsers(user, Ltd, {"Marsh, Alan", "Ashby, Gwen"});
  });
}

// An e-mail trigger added on Nordwerk's Triggers page in company management: its document written in
// the composer, sent when the review status changes; Finish keeps it for the next session.
TEST_F(SupplierManagementRoad, ATriggerAddedInCompanyManagementIsSeenInTheNextSession) {
  const auto openTriggers = [](TUser& user) {
    ShowFolder(user, "Steel suppliers");
    user.ClickRow(Nordwerk);
    user.ChooseMenu({"Edit", "Edit Properties. . ."});
    user.WaitForWindow(Nordwerk);
    user.ClickRow("Triggers");
  };
  Session([&](TUser& user) {
    openTriggers(user);
    user.Click("New Trigger...");
    user.WaitForWindow("Company Trigger: Send E-mail");
    user.Click("...");
    user.WaitForText("Subject:");
    user.TypeInto("Subject:", "Profile verified");
    user.Click("Save");
    user.WaitForTextGone("Subject:");
    EXPECT_EQ(user.FieldText("E-mail Document:"), "Profile verified");
    user.Click("Review status becomes:");
    user.ChooseBeside("Review status becomes:", "Verified");
    user.Click("OK");
    user.WaitForWindowGone("Company Trigger: Send E-mail");
    user.WaitForRow("Review status");
    user.Click("Finish");
    user.WaitForWindowGone(Nordwerk);
  });
  Session([&](TUser& user) {
    openTriggers(user);
    user.WaitForRow("Review status");
    user.Click("Cancel");
    user.WaitForWindowGone(Nordwerk);
  });
}

// Profile administration from the workspace's File menu: the Quality type opens in its wizard with
// its trigger and a Cancel changes nothing; Safety moved to the top and self-registration turned
// off are what the next session shows.
TEST_F(SupplierManagementRoad, ProfileAdministrationIsSeenInTheNextSession) {
  const auto open = [](TUser& user) {
    ShowFolder(user, "Steel suppliers");
    user.ChooseMenu({"File", "Profile Administration..."});
    user.WaitForWindow("Profile Administration");
    user.Click("Profile Design");
    user.WaitForRow("Safety");
  };
  Session([&](TUser& user) {
    open(user);
    EXPECT_EQ(user.CellText(0, 0), "Quality");
    // The type's wizard walks its three pages; Cancel leaves the type as it was.
    user.DoubleClickRow("Quality");
    user.WaitForWindow("Company Profile -  Step 1 of 3");
    EXPECT_EQ(user.FieldText("Name*:"), "Quality");
    user.Click("Next >");
    user.WaitForWindow("Step 2 of 3");
    user.Click("Next >");
    user.WaitForWindow("Step 3 of 3");
    user.Click("Cancel");
    user.WaitForWindowGone("Step 3 of 3");
    EXPECT_FALSE(user.IsEnabled("OK")) << "a cancelled wizard changes nothing";
    user.ClickRow("Safety");
    user.Click("Move Up");
    EXPECT_EQ(user.CellText(0, 0), "Safety");
    // The tool bar names its command as the tab is named: the keys go to the next tab.
    user.Press("Ctrl+Tab");
    user.WaitForText("Self-Registration is:");
    EXPECT_TRUE(user.IsChecked("Enabled"));
    user.Click("Disabled");
    user.Click("OK");
    user.WaitForWindowGone("Profile Administration");
  });
  Session([&](TUser& user) {
    open(user);
    EXPECT_EQ(user.CellText(0, 0), "Safety");
    user.ClickRow("Safety");
    user.Press("Ctrl+Tab");
    user.WaitForText("Self-Registration is:");
    EXPECT_TRUE(user.IsChecked("Disabled"));
    user.Click("Cancel");
    user.WaitForWindowGone("Profile Administration");
  });
}

// A quality floor over the bidders' "Quality score" field added in the scenario's wizard: applied to
// each bidder, it leaves Lakeside Films (no score: the field's default 3) out of the award, and the
// next session's editor shows the rule's values.
TEST_F(SupplierManagementRoad, AQualityFloorAddedInTheWizardLeavesOutTheBidderBelowIt) {
  static constexpr const char* Scenario = "At most two bidders, Bids Inc 30 %";
  static constexpr const char* Rule = "Qualitative: Any Bidder / Entire Package";
  const auto openScenario = [](TUser& user) {
    OpenProject(user, "P-101 Steel tender", "P-101");
    user.ChooseMenu({"Action", "Optimization..."});
    user.WaitForRow(Scenario);
    user.ExpandRow(Scenario);
    user.ClickRow(Scenario);
    user.WaitForPageText("Excluded entries\t");
  };
  Session([&](TUser& user) {
    openScenario(user);
    user.ChooseMenu({"Edit", "Edit..."});
    user.WaitForWindow("Scenario Properties");
    user.Click("Next >");
    user.WaitForText("Specify Items");
    user.Click("Next >");
    user.WaitForRow("Qualitative Constraints");
    user.ChooseMenu({"New Constraint", "New Qualitative Constraint..."});
    user.WaitForWindow("Qualitative Constraint");
    EXPECT_TRUE(user.IsChecked("Select the entire package"));
    user.Click("Next >");
    user.WaitForText("Qualitative Constraint Options");
    EXPECT_FALSE(user.IsEnabled("Finish")) << "nothing chosen yet";
    user.Click("Apply to each bidder individually");
    user.Choose("Select the custom field to use as the quality:", "Quality score");
    user.TypeInto("Minimum value:", "3.8");
    user.Press("Tab");
    EXPECT_EQ(user.FieldText("Name:"), Rule);
    user.Click("Finish");
    user.WaitForWindowGone("Qualitative Constraint");
    user.ExpandRow("Qualitative Constraints");
    user.WaitForRow(Rule);
    for (int page = 0; page < 3 && !user.TextShown("Finish"); ++page) user.Click("Next >");
    user.Click("Finish");
    user.WaitForWindowGone("Scenario Properties");
    user.ClickRow(Scenario);
    user.ChooseMenu({"Edit", "Run Scenario"});
    user.WaitForPageText("Status\tOptimal", 120000);
    user.WaitForPageText("Award\n");
    const std::string page = user.PageText();
    EXPECT_EQ(page.find("\tLakeside Films\t"), std::string::npos) << "below the floor: " << page;
    user.ChooseMenu({"File", "Close"});
    user.WaitForWindowGone("Analysis");
  });
  Session([&](TUser& user) {
    openScenario(user);
    EXPECT_EQ(user.PageText().find("\tLakeside Films\t"), std::string::npos) << user.PageText();
    user.ExpandRow("Constraints");
    user.ExpandRow("Qualitative Constraints");
    user.ClickRow(Rule);
    user.Click("Edit...");
    user.WaitForWindow("Qualitative Constraint");
    user.Click("Next >");
    user.WaitForText("Qualitative Constraint Options");
    EXPECT_EQ(user.FieldText("Minimum value:"), "3.8");
    EXPECT_EQ(user.FieldText("Maximum value:"), "");
    EXPECT_TRUE(user.IsChecked("Apply to each bidder individually"));
    EXPECT_EQ(user.FieldText("Select the custom field to use as the quality:"), "Quality score");
    user.Click("Cancel");
    user.WaitForWindowGone("Qualitative Constraint");
    user.ChooseMenu({"File", "Close"});
  });
}

// Metric administration: a new input metric, a calculated metric over it as a custom formula with a
// rule for a missing value; renaming the input metric rewrites the formula and the rule, and a
// metric a formula uses cannot be deleted. The next session shows all of it.
TEST_F(SupplierManagementRoad, MetricsMadeAndRenamedInMetricAdministrationAreSeenInTheNextSession) {
  const auto open = [](TUser& user) {
    user.Click("Scroll Right");
    user.Click("Supplier Performance Management");
    user.WaitForRow("My Scorecards");
    user.Click("Metric Administration...");
    user.WaitForWindow("Metric Administration");
    user.WaitForRow("OverallScore");
  };
  const auto close = [](TUser& user) {
    user.CloseWindow("Metric Administration");
    user.WaitForWindowGone("Metric Administration");
  };
  Session([&](TUser& user) {
    open(user);
    user.ClickRow("OverallScore");
    user.WaitForPageText("Weights");

    user.ChooseMenu({"New", "Input Metric..."});
    user.WaitForWindow("Input Metric Properties");
    user.ClickCell("Name", 1);
    user.Type("PriceScore");
    user.Press("Return");
    user.ClickCell("Prompt", 1);
    user.Type("Price (0 to 10)");
    user.Press("Return");
    user.Click("OK");
    user.WaitForWindowGone("Input Metric Properties");
    user.WaitForRow("PriceScore");

    user.ChooseMenu({"New", "Calculated Metric..."});
    user.WaitForWindow("Calculated Metric Properties");
    EXPECT_TRUE(user.IsChecked("Weighted Average")) << "a new metric starts as a weighted average";
    user.TypeInto("Name:", "ValueScore");
    user.TypeInto("Prompt:", "Value for money");
    user.Click("Custom Formula");
    user.TypeInto("Formula:", "%PriceScore% * 10");
    user.Click("Rules...");
    user.WaitForWindow("Calculated Metric Rules");
    user.Click("Add...");
    user.WaitForWindow("Rule Properties");
    // The condition's operator follows its formula; "is undefined" is the last of its list.
    user.TypeInto("If the following condition is true:", "%PriceScore%");
    user.Press("Tab");
    user.Press("End");
    user.TypeInto("Field Name:", "%PriceScore%");
    user.TypeInto("Value:", "0");
    user.Click("OK");
    user.WaitForWindowGone("Rule Properties");
    user.WaitForRow("If %PriceScore% is undefined, then set %PriceScore% = 0");
    user.Click("OK");
    user.WaitForWindowGone("Calculated Metric Rules");
    user.Click("OK");
    user.WaitForWindowGone("Calculated Metric Properties");
    user.WaitForRow("ValueScore");

    // The input metric renamed: the formula and the rule that use it follow.
    user.ClickRow("PriceScore");
    user.ChooseMenu({"Edit"});
    user.WaitForWindow("Input Metric Properties");
    user.ClickCell("Name", 1);
    user.Press("Ctrl+A");
    user.Type("PriceIndex");
    user.Press("Return");
    user.Click("OK");
    user.WaitForWindowGone("Input Metric Properties");
    user.WaitForRow("PriceIndex");
    user.ClickRow("ValueScore");
    user.WaitForPageText("%PriceIndex% * 10");

    user.ClickRow("PriceIndex");
    user.ChooseMenu({"Delete"});
    user.WaitForText("cannot be deleted because it is in use");
    user.Click("OK");
    user.WaitForRow("PriceIndex");
    close(user);
  });
  Session([&](TUser& user) {
    open(user);
    user.WaitForRow("PriceIndex");
    EXPECT_FALSE(user.RowShown("PriceScore"));
    user.ClickRow("PriceIndex");
    user.WaitForPageText("Price (0 to 10)");
    user.ClickRow("ValueScore");
    user.WaitForPageText("%PriceIndex% * 10");
    user.WaitForPageText("If %PriceIndex% is undefined, then set %PriceIndex% = 0");
    close(user);
  });
}

}  // namespace
