// What a new user meets on a first walk through sourcing projects: a bid submitted as a bidder's
// workbook, and the texts the project pages and windows show.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/driver/UserDriver.h"
#include "tests/roads/RoadSteps.h"
#include "tests/roads/RoadReaders.h"

namespace {

namespace fs = std::filesystem;
using road_steps::OpenProject;
using user_driver::TUser;

// What a Python script prints for the argument (stdout and stderr together).
using road_readers::RunPython;

class FirstRunRoad : public user_driver::TUserRoad {
protected:
};

// A bidder's bids for the spreadsheet bid project as the bidder fills in its workbook: the sheet
// Bids with the folding cartons (C4) and the labels (C8).
constexpr const char* WriteBidWorkbook =
    "import sys, openpyxl\nbook = openpyxl.Workbook()\nsheet = book.active\nsheet.title = \"Bids\"\n"
    "sheet[\"C4\"] = 180\nsheet[\"C8\"] = 75.5\nbook.save(sys.argv[1])\nprint(\"written\")";

TEST_F(FirstRunRoad, ABiddersWorkbookSubmittedInBidManagementIsSeenInTheNextSession) {
  const std::string workbook = Folder() + "/northwind-bids.xlsx";
  ASSERT_NE(RunPython(WriteBidWorkbook, {workbook}).find("written"), std::string::npos);
  const std::string notWorkbook = Folder() + "/notes.xlsx";
  std::ofstream(notWorkbook) << "Folding cartons: 180\n";

  Session([&](TUser& user) {
    OpenProject(user, "P-610 Packaging tender", "P-610");
    user.ChooseMenu({"Action", "Bid Management"});
    user.WaitForWindow("Bid");
    user.Click("Submit Excel File");
    user.WaitForWindow("Import Excel Bids");
    // Finish waits for a bidder and a workbook, and says so.
    EXPECT_FALSE(user.IsEnabled("Finish"));
    user.WaitForText("Choose the bidder");
    user.Choose("Bidder:", "Northwind Packaging (Nora North)");
    EXPECT_FALSE(user.IsEnabled("Finish"));
    user.WaitForText("Choose the bidder's Excel workbook");
    user.TypeInto("Excel File:", Folder() + "/missing.xlsx");
    user.WaitForText("There is no file");
    EXPECT_FALSE(user.IsEnabled("Finish"));

    // A file that is not a workbook is refused with a word, and the dialog stays for another.
    user.TypeInto("Excel File:", notWorkbook);
    user.Click("Finish");
    user.WaitForText("is not an Excel workbook");
    EXPECT_NE(user.ShownTextContaining("is not an Excel workbook").find(notWorkbook), std::string::npos);
    user.Click("OK");
    user.WaitForWindow("Import Excel Bids");

    user.TypeInto("Excel File:", workbook);
    user.Click("Finish");
    user.WaitForWindowGone("Import Excel Bids");
    user.WaitForRow("Lot 6: Labels");
    EXPECT_EQ(user.CellText("Lot 6: Labels", 1), "Northwind Packaging");
    user.Click("Finish");
    user.WaitForWindowGone("Bid Management");
  });
  Session([&](TUser& user) {
    OpenProject(user, "P-610 Packaging tender", "P-610");
    user.ChooseMenu({"Action", "Bid Management"});
    user.WaitForWindow("Bid");
    user.WaitForRow("Lot 6: Labels");
    EXPECT_EQ(user.CellText("Lot 6: Labels", 1), "Northwind Packaging");
    EXPECT_NE(user.CellText("Lot 6: Labels", 3).find("$75.50"), std::string::npos) << user.CellText("Lot 6: Labels", 3);
    user.Click("Cancel");
    user.WaitForWindowGone("Bid Management");
  });
}

// A bid's amount reads as the lot's amounts do: in the lot's digits, as the bid list shows it.
TEST_F(FirstRunRoad, ABidsAmountShowsInTheLotsDigits) {
  Session([&](TUser& user) {
    OpenProject(user, "P-610 Packaging tender", "P-610");
    user.ChooseMenu({"Action", "Bid Management"});
    user.WaitForWindow("Bid");
    EXPECT_EQ(user.CellText("Lot 1: Folding cartons", 3), "$200.00");
    user.ClickRow("Lot 1: Folding cartons");
    user.Click("Edit Bid");
    user.WaitForWindow("Bid Properties");
    EXPECT_EQ(user.FieldText("Amount:"), "200.00");
    user.Click("Cancel");
    user.WaitForWindowGone("Bid Properties");
    user.Click("Cancel");
    user.WaitForWindowGone("Bid Management");
  });
}

// The project page's activity times read as the bid list's times do: the user's short date and
// long time, not the service's ISO text.
TEST_F(FirstRunRoad, AProjectPagesTimesShowInTheUsersFormat) {
  Session([&](TUser& user) {
    OpenProject(user, "P-101 Steel tender", "P-101");
    user.WaitForPageText("Drawing review");
    const std::string page = user.PageText();
    EXPECT_EQ(page.find("2026-12-14 08:00:00"), std::string::npos) << page;
    EXPECT_NE(page.find("12/14/2026"), std::string::npos) << page;
    EXPECT_NE(page.find("12/23/2026"), std::string::npos) << page;
  });
}

}  // namespace
