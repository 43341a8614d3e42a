// The bid optimisation's roads as the demo user walks them on the steel tender: a new scenario set
// up in its wizard, solved by the service and found with its settings in the next session; an
// exclusion constraint that changes a scenario's award; a sealed project refused; the pivot grid,
// the exports and a data reset; the setup wizard's import and edits; and bids entered through a new
// spreadsheet bid map. What the program writes is read by an independent reader (openpyxl, sqlite3).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/driver/UserDriver.h"
#include "tests/roads/RoadReaders.h"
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
  // A file typed into the save dialog that a command opened.
  static void SaveAs(TUser& user, const std::string& file) {
    user.WaitForWindow("Save As");
    user.TypeInto("File name:", file);
    user.Press("Return");
    user.WaitForWindowGone("Save As");
  }
  // A file picked in the open dialog by typing its name: the dialog opens with the caret there.
  static void OpenFile(TUser& user, const std::string& file, const std::string& title = "Open") {
    user.WaitForWindow(title);
    user.Type(file);
    user.Press("Return");
    user.WaitForWindowGone(title);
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

// The published scenario's pivot grid and its solution written to workbooks, its report database
// written where the user saves it, then "Reset Data and Scenarios": the model is built again and
// no scenario is left, in this session and the next.
TEST_F(OptimisationScenarioRoad, ThePivotGridExportsAndADataResetSeenInTheNextSession) {
  const std::string pivotBook = Folder() + "/pivot.xlsx";
  const std::string solutionBook = Folder() + "/solution.xlsx";
  const std::string database = Folder() + "/scenario.dat";
  // The cells of a workbook's first sheet that hold something, as openpyxl reads them.
  const auto cells = [](const std::string& book) {
    return road_readers::RunPython("import openpyxl, sys\n"
                                   "sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                   "for row in sheet.iter_rows():\n"
                                   "    for c in row:\n"
                                   "        if c.value is not None: print(c.coordinate + '=' + str(c.value))\n",
                                   {book});
  };
  Session([&](TUser& user) {
    OpenSteelAnalysis(user);
    user.ExpandRow("Lowest cost");
    user.WaitForRow("Award Report");
    user.ClickRow("Lowest cost");
    user.WaitForPageText("Status\tOptimal");
    user.Click("Pivot Grid...");
    user.WaitForWindow("Pivot Grid (Project #P-101: Steel tender -- Lowest cost)");
    user.WaitForText("3,505,243.20");
    user.ChooseMenu({"Export", "Export to Excel"});
    SaveAs(user, pivotBook);
    user.CloseWindow("Pivot Grid (Project #P-101: Steel tender -- Lowest cost)");
    user.WaitForWindowGone("Pivot Grid (");

    user.ChooseMenu({"Export", "Export Data to Excel..."});
    SaveAs(user, solutionBook);
    EXPECT_EQ(OpenedFiles(1).size(), 1u) << "the workbook is opened on the desktop";

    user.ChooseMenu({"Custom Reports", "Export Database", "Export Single Scenario"});
    SaveAs(user, database);

    // The project's data changed since the analysis was built: reset it.
    user.ChooseMenu({"File", "Reset Data and Scenarios"});
    user.WaitForText("WARNING: Re-importing the project data into decision optimization will delete ALL scenarios!");
    user.Click("OK");
    user.WaitForTextGone("WARNING: Re-importing");
    user.WaitForTextGone("Lowest cost");
    EXPECT_FALSE(user.RowShown("At most two bidders, Bids Inc 30 %"));
    bool resetEnabled = true;
    for (const TUser::TShownItem& item : user.MenuItems("File"))
      if (item.Caption.find("Reset Data and Scenarios") != std::string::npos) resetEnabled = item.Enabled;
    EXPECT_FALSE(resetEnabled) << "the data is up to date";
    CloseAnalysis(user);
  });
  const std::string pivot = cells(pivotBook);
  EXPECT_NE(pivot.find("A1=Project #P-101: Steel tender -- Lowest cost\n"), std::string::npos) << pivot;
  EXPECT_NE(pivot.find("A5=1. Plant North\n"), std::string::npos) << pivot;
  const std::string solution = cells(solutionBook);
  EXPECT_NE(solution.find("B2=Lowest cost\n"), std::string::npos) << solution;
  EXPECT_NE(solution.find("B4=3505243.2\n"), std::string::npos) << solution;
  // Read by Python's sqlite3: the 22 awards join their solution.
  EXPECT_EQ(road_readers::RunPython("import sqlite3, sys\n"
                                    "c = sqlite3.connect(sys.argv[1])\n"
                                    "print(c.execute('SELECT count(*) FROM ScenarioAward a JOIN ScenarioSolution s "
                                    "USING (boscenarioid, scenariosolutionid)').fetchone()[0])\n",
                                    {database}),
            "22\n");
  Session([&](TUser& user) {
    OpenSteelAnalysis(user);
    user.WaitForRow("My Scenarios");
    EXPECT_FALSE(user.RowShown("Lowest cost"));
    EXPECT_FALSE(user.RowShown("Quality floor and volume discount"));
    for (const TUser::TShownItem& item : user.MenuItems("File"))
      if (item.Caption.find("Reset Data and Scenarios") != std::string::npos) EXPECT_FALSE(item.Enabled);
    CloseAnalysis(user);
  });
}

// "Setup...": items with their groups and quantities imported from a workbook that openpyxl
// wrote, a quantity of Plant North changed in "Item Group Properties", a partial-load bracket added
// to the road freight sheet; the next session's wizard lists all of it.
TEST_F(OptimisationScenarioRoad, TheSetupWizardsImportsAndEditsAreSeenInTheNextSession) {
  const std::string book = Folder() + "/quantities.xlsx";
  ASSERT_EQ(road_readers::RunPython("import openpyxl, sys\n"
                                    "b = openpyxl.Workbook(); s = b.active; s.title = 'Quantities'\n"
                                    "s.append(['Plant', 'Item', 'Quantity', 'Weight'])\n"
                                    "s.append(['Plant West', 'Wire mesh roll', 120, 45.5])\n"
                                    "s.append(['Plant West', 'Steel strapping', 800, 0.3])\n"
                                    "s.append(['Yard East', 'Steel strapping', 50, 0.3])\n"
                                    "b.save(sys.argv[1])\n",
                                    {book}),
            "");
  const auto openSetup = [](TUser& user) {
    OpenSteelAnalysis(user);
    user.ChooseMenu({"Edit", "Setup..."});
    user.WaitForWindow("Bid Optimization Setup Wizard");
    user.WaitForRow("Hot-rolled coil");
  };
  const auto editPlantNorth = [](TUser& user) {
    user.ClickRow("Plant North");
    user.Click("Edit Destination...");
    user.WaitForWindow("Item Group Properties");
    user.WaitForRow("Hot-rolled coil");
  };
  const auto editRoadFreight = [](TUser& user) {
    user.ClickRow("Road freight");
    user.Click("Edit Freight Sheet...");
    user.WaitForWindow("Freight Sheet Properties");
    user.Click("Next >");
    user.WaitForText("Freight Brackets");
  };
  Session([&](TUser& user) {
    openSetup(user);
    user.Click("Import...");
    user.WaitForWindow("Import Items");
    user.Click("Import item groups and items as specified in the spreadsheet");
    user.TypeInto("File Name:", book);
    user.Click("Next >");
    user.WaitForText("Start Import at Row:");
    user.TypeInto("Start Import at Row:", "2");
    user.Press("Tab");
    // Each column's field from its header's menu.
    for (const char* field : {"Item Group Name", "Item Name", "Quantity", "Weight"}) {
      user.ClickHeader("< Ignore >");
      user.ChooseOpenMenuItem(field);
    }
    user.WaitForText("Wire mesh roll");
    user.Click("Finish");
    user.WaitForWindowGone("Import Items");
    user.WaitForRow("Wire mesh roll");
    EXPECT_EQ(user.CellText("Wire mesh roll", 5), "45.5");
    EXPECT_TRUE(user.RowShown("Steel strapping"));

    user.Click("Next >");
    user.WaitForRow("Plant West");
    EXPECT_TRUE(user.RowShown("Yard East"));
    EXPECT_TRUE(user.TextShown("New Destination...")) << "a freight model";
    // Plant North: 750 tonnes of hot-rolled coil instead of 700.
    editPlantNorth(user);
    EXPECT_EQ(user.CellText("Hot-rolled coil", 1), "700");
    EXPECT_FALSE(user.IsEnabled("Finish")) << "nothing changed yet";
    user.TypeIntoCell("Hot-rolled coil", 1, "750");
    user.Press("Tab");
    EXPECT_EQ(user.CellText("Hot-rolled coil", 1), "750");
    user.Click("Finish");
    user.WaitForWindowGone("Item Group Properties");

    user.Click("Next >");
    user.WaitForRow("Road freight");
    // Road freight: a bracket from 5,000 units.
    editRoadFreight(user);
    user.ChooseMenu({"New Freight Bracket", "Partial Load..."});
    user.WaitForText("Please enter the minimum freight units");
    user.Type("5000");
    user.Click("OK");
    user.WaitForRow("5,000 +");
    EXPECT_TRUE(user.RowShown("(fixed load rate)"));
    user.Click("Next >");
    user.WaitForText("Map the Brackets to an Excel sheet");
    user.Click("Finish");
    user.WaitForWindowGone("Freight Sheet Properties");
    user.Click("Finish");
    user.WaitForWindowGone("Bid Optimization Setup Wizard");
    user.WaitForPageText("Items\t22");
    CloseAnalysis(user);
  });
  Session([&](TUser& user) {
    openSetup(user);
    EXPECT_TRUE(user.RowShown("Wire mesh roll"));
    EXPECT_EQ(user.CellText("Wire mesh roll", 5), "45.5");
    user.Click("Next >");
    user.WaitForRow("Yard East");
    editPlantNorth(user);
    EXPECT_EQ(user.CellText("Hot-rolled coil", 1), "750");
    user.Click("Cancel");
    user.WaitForWindowGone("Item Group Properties");
    user.Click("Next >");
    user.WaitForRow("Road freight");
    editRoadFreight(user);
    EXPECT_TRUE(user.RowShown("5,000 +"));
    user.Click("Cancel");
    user.WaitForWindowGone("Freight Sheet Properties");
    user.Click("Cancel");
    user.WaitForWindowGone("Bid Optimization Setup Wizard");
    CloseAnalysis(user);
  });
}

// "Bids...": a new spreadsheet bid map made in the map editor over a workbook that openpyxl wrote,
// Bids Inc's returned workbook read through it and one price typed; Finish sends the bids. The
// next session shows the bids, and the map deleted there is gone from the session after.
TEST_F(OptimisationScenarioRoad, BidsEnteredThroughANewMapAreSeenInTheNextSession) {
  const std::string book = Folder() + "/returned.xlsx";
  ASSERT_EQ(road_readers::RunPython("import openpyxl, sys\n"
                                    "b = openpyxl.Workbook(); s = b.active; s.title = 'Prices'\n"
                                    "s.append(['Item', 'Part', 'Price'])\n"
                                    "s.append(['Hot-rolled coil', 'HRC-2', 601.25])\n"
                                    "s.append(['Cold-rolled sheet', 'CRS-1', '1460'])\n"
                                    "s.append(['Reinforcing bar', 'RB-16', 655.5])\n"
                                    "b.save(sys.argv[1])\n",
                                    {book}),
            "");
  const auto openBids = [](TUser& user) {
    OpenSteelAnalysis(user);
    user.ChooseMenu({"Edit", "Bids..."});
    user.WaitForWindow("Bid Management");
    user.WaitForRow("Bids Inc (Bea Bidder)");
  };
  const auto editBidsInc = [](TUser& user) {
    user.ClickRow("Bids Inc (Bea Bidder)");
    user.Click("Edit Bids...");
    user.WaitForWindow("Item Bid Properties -- Bids Inc (Bea Bidder)");
    user.WaitForRow("1. Hot-rolled coil");
  };
  Session([&](TUser& user) {
    openBids(user);
    EXPECT_FALSE(user.IsEnabled("Edit Bids...")) << "no bidder selected";
    user.Click("Excel Bidding...");
    user.WaitForWindow("Excel Bidding");
    user.WaitForRow("Steel tender price sheet");
    user.Click("New Excel Map...");
    user.WaitForWindow("Excel Map Properties");
    user.Click("Open Excel File...");
    OpenFile(user, book);
    user.WaitForRow("HRC-2");
    // Three prices down column C, linked from the first item on.
    user.ClickCell("HRC-2", 2);
    user.Press("Shift+Down");
    user.Press("Shift+Down");
    user.ClickCell("1. Hot-rolled coil", 1);
    EXPECT_FALSE(user.IsEnabled("Link Horizontally")) << "one column";
    user.Click("Link Vertically");
    EXPECT_EQ(user.CellText("1. Hot-rolled coil", 1), "'Prices'!C2");
    EXPECT_EQ(user.CellText("3. Reinforcing bar", 1), "'Prices'!C4");
    EXPECT_EQ(user.CellText("4. Galvanised coil", 1), "");
    user.Click("OK");
    user.WaitForText("The Excel map does not have a name.");
    user.Click("OK");
    user.WaitForTextGone("The Excel map does not have a name.");
    user.TypeInto("Name:", "Returned price sheet");
    user.Click("OK");
    user.WaitForWindowGone("Excel Map Properties");
    user.WaitForRow("Returned price sheet");
    user.Click("Close");
    user.WaitForWindowGone("Excel Bidding");
    EXPECT_FALSE(user.RowShown("Buyer Ltd (Tess Tester)")) << "the buyer is no bidder";
    editBidsInc(user);
    EXPECT_EQ(user.CellText("1. Hot-rolled coil", 1), "598.4");
    EXPECT_FALSE(user.IsEnabled("Finish"));
    user.Choose("Excel Map:", "Returned price sheet");
    user.Click("Import Excel File...");
    OpenFile(user, book, "Select Excel File");
    user.WaitForText("601.25");
    EXPECT_EQ(user.CellText("1. Hot-rolled coil", 1), "601.25");
    EXPECT_EQ(user.CellText("2. Cold-rolled sheet", 1), "1460");
    EXPECT_EQ(user.CellText("3. Reinforcing bar", 1), "655.5");
    user.TypeIntoCell("4. Galvanised coil", 1, "650");
    user.Press("Tab");
    EXPECT_EQ(user.CellText("4. Galvanised coil", 1), "650");
    user.Click("Finish");
    user.WaitForWindowGone("Item Bid Properties");
    user.Click("Finish");
    user.WaitForWindowGone("Bid Management");
    CloseAnalysis(user);
  });
  Session([&](TUser& user) {
    openBids(user);
    editBidsInc(user);
    EXPECT_EQ(user.CellText("1. Hot-rolled coil", 1), "601.25");
    EXPECT_EQ(user.CellText("2. Cold-rolled sheet", 1), "1460");
    EXPECT_EQ(user.CellText("4. Galvanised coil", 1), "650");
    EXPECT_EQ(user.CellText("5. Stainless sheet 304", 1), "82.99") << "the bids not changed stay";
    user.Click("Cancel");
    user.WaitForWindowGone("Item Bid Properties");
    user.Click("Excel Bidding...");
    user.WaitForWindow("Excel Bidding");
    user.WaitForRow("Returned price sheet");
    user.ClickRow("Returned price sheet");
    user.Click("Delete Excel Map");
    user.WaitForText("Are you sure you want to delete the selected Excel map(s)?");
    user.Click("OK");
    user.WaitForTextGone("Returned price sheet");
    EXPECT_TRUE(user.RowShown("Steel tender price sheet"));
    user.Click("Close");
    user.WaitForWindowGone("Excel Bidding");
    user.Click("Cancel");
    user.WaitForWindowGone("Bid Management");
    CloseAnalysis(user);
  });
  Session([&](TUser& user) {
    openBids(user);
    user.Click("Excel Bidding...");
    user.WaitForWindow("Excel Bidding");
    user.WaitForRow("Steel tender price sheet");
    EXPECT_FALSE(user.RowShown("Returned price sheet")) << "deleted for good";
    user.Click("Close");
    user.WaitForWindowGone("Excel Bidding");
    user.Click("Cancel");
    user.WaitForWindowGone("Bid Management");
    CloseAnalysis(user);
  });
}

// An allocation's share typed into its properties stays as typed while the dialog's buttons follow
// the typing (a value below nothing is taken as none only once the user leaves the field); the
// share typed with decimals is kept by the constraint (whose name, not typed by the user, tells the
// new shares) and seen in the next session.
TEST_F(OptimisationScenarioRoad, AnAllocationsShareStaysAsTypedAndIsKeptWithItsDecimals) {
  static constexpr const char* Scenario = "At most two bidders, Bids Inc 30 %";
  const auto openAllocations = [](TUser& user, const std::string& rule) {
    OpenSteelAnalysis(user);
    user.WaitForRow(Scenario);
    user.ExpandRow(Scenario);
    user.ExpandRow("Constraints");
    user.ExpandRow("Allocation Constraints");
    user.ClickRow(rule);
    user.ChooseMenu({"Edit", "Edit..."});
    user.WaitForWindow("Allocation Constraint");
    user.Click("Next >");
    user.WaitForRow("Bids Inc (Bea Bidder)");
  };
  Session([&](TUser& user) {
    openAllocations(user, "Bids Inc share");
    EXPECT_EQ(user.CellText("Bids Inc (Bea Bidder)", 0), "25 - 35%");
    user.DoubleClickRow("Bids Inc (Bea Bidder)");
    user.WaitForWindow("Allocation Properties");
    user.TypeInto("Award Percent:", "-2.5");
    user.WaitForText("Finish");
    EXPECT_EQ(user.FieldText("Award Percent:"), "-2.5") << "what is typed stays as typed";
    user.TypeInto("Award Percent:", "32.5");
    EXPECT_EQ(user.FieldText("Award Percent:"), "32.5");
    user.Click("Finish");
    user.WaitForWindowGone("Allocation Properties");
    user.WaitForRow("27.5 - 37.5%");
    user.Click("Finish");
    user.WaitForWindowGone("Allocation Constraint");
    CloseAnalysis(user);
  });
  Session([&](TUser& user) {
    openAllocations(user, "Entire Package Allocation (67.5 / 32.5)");
    EXPECT_EQ(user.CellText("Bids Inc (Bea Bidder)", 0), "27.5 - 37.5%");
    user.DoubleClickRow("Bids Inc (Bea Bidder)");
    user.WaitForWindow("Allocation Properties");
    EXPECT_EQ(user.FieldText("Award Percent:"), "32.5");
    user.Click("Cancel");
    user.WaitForWindowGone("Allocation Properties");
    user.Click("Cancel");
    user.WaitForWindowGone("Allocation Constraint");
    CloseAnalysis(user);
  });
}

}  // namespace
