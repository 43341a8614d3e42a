// The bids roads as the sample buyer walks them: on the bid project P-610 a bidder's workbook taken
// into Bid Management and awarded, the project's data written to a workbook, Bid Management's own
// edits and deletions, and a lot's cell moved in the bid-cell mapper; and the award page of P-102
// exported with its chart. What the program writes is read by an independent reader (openpyxl,
// python-docx, zipfile); each road that saves ends in a second session that sees the result.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/driver/UserDriver.h"

namespace {

namespace fs = std::filesystem;
using user_driver::TUser;

class BidsRoad : public user_driver::TUserRoad {
protected:
  void SetUp() override {
    TUserRoad::SetUp();
    if (HasFatalFailure()) return;
    // The desktop's default program: it notes each file the program hands it, one a line.
    const fs::path bin = fs::path(Folder()) / "desktop-bin";
    fs::create_directories(bin);
    FOpenedList = Folder() + "/opened.txt";
    {
      std::ofstream script(bin / "xdg-open");
      script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << FOpenedList << "'\n";
    }
    fs::permissions(bin / "xdg-open", fs::perms::owner_all, fs::perm_options::replace);
    const char* path = std::getenv("PATH");
    FSavedPath = path ? path : "";
    ::setenv("PATH", (bin.string() + ":" + FSavedPath).c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", FSavedPath.c_str(), 1);
    TUserRoad::TearDown();
  }

  // The files the desktop was asked to open so far.
  std::vector<std::string> Opened() const {
    std::vector<std::string> files;
    std::ifstream in(FOpenedList);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) files.push_back(line);
    return files;
  }

  // Runs a Python script on the arguments; what it prints (errors included).
  std::string Python(const std::string& code, const std::vector<std::string>& arguments) {
    const std::string script = Folder() + "/script-" + std::to_string(++FScripts) + ".py";
    std::ofstream(script) << code;
    std::string command = "/usr/bin/python3 '" + script + "'";
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    std::string out;
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
      char buffer[512];
      while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
      ::pclose(pipe);
    }
    return out;
  }

  // A bidder's workbook as a bidder fills it in: the bid in C4 of the sheet Bids (lot 1 of the
  // project's cell map) and, when given, another amount in D4.
  std::string BidWorkbook(const std::string& name, int amount, int d4 = 0) {
    const std::string file = Folder() + "/" + name;
    const std::string out = Python(
        "import sys, openpyxl\n"
        "book = openpyxl.Workbook()\n"
        "sheet = book.active\n"
        "sheet.title = 'Bids'\n"
        "sheet['C4'] = int(sys.argv[2])\n"
        "if int(sys.argv[3]): sheet['D4'] = int(sys.argv[3])\n"
        "book.save(sys.argv[1])\n",
        {file, std::to_string(amount), std::to_string(d4)});
    EXPECT_EQ(out, "");
    return file;
  }

  // The rows of a sheet of a workbook the program wrote, as openpyxl reads them: the cells of each
  // row joined by "|" (empty cells as "").
  std::vector<std::string> SheetRows(const std::string& file, const std::string& sheet) {
    const std::string out = Python(
        "import sys, openpyxl\n"
        "book = openpyxl.load_workbook(sys.argv[1])\n"
        "for row in book[sys.argv[2]].iter_rows(values_only=True):\n"
        "    print('|'.join('' if v is None else str(v) for v in row))\n",
        {file, sheet});
    std::vector<std::string> rows;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
  }

  static bool Has(const std::vector<std::string>& rows, const std::string& row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
  }

  // The tree down to the bid project, and its page.
  static void OpenBidProject(TUser& user) {
    user.ExpandRow("Projects");
    user.ExpandRow("Current Projects");
    user.ClickRow("P-610 Packaging tender");
    user.WaitForPageText("Project id\tP-610");
  }

  // A file picked in the program's file dialog by typing its name, as a user does.
  // The dialog opens with the caret in its file name; Return takes the name (the list of names
  // completing what is typed may be open by then).
  static void PickFile(TUser& user, const std::string& title, const std::string& file) {
    user.WaitForWindow(title);
    user.Type(file);
    user.Press("Return");
    user.WaitForWindowGone(title);
  }

  // The project's data written by "Export Data to Excel" to the file typed into its save dialog.
  void ExportData(TUser& user, const std::string& file) {
    const size_t before = Opened().size();
    user.ChooseMenu({"Administration", "Export", "Export Data to Excel"});
    PickFile(user, "Save", file);
    // Written, the workbook is opened on the desktop.
    for (int i = 0; i < 600 && Opened().size() == before; ++i) ::usleep(100000);
    ASSERT_GT(Opened().size(), before) << "the workbook was not opened";
    EXPECT_EQ(Opened().back(), file);
  }

  std::string FOpenedList;
  std::string FSavedPath;
  int FScripts = 0;
};

// Northwind's workbook taken into Bid Management, its bid awarded in Award Management, and both
// seen again in the next session; the sample's package bid of Northwind stays as it was.
TEST_F(BidsRoad, ASpreadsheetBidIsAwardedAndBothAreSeenInTheNextSession) {
  const std::string workbook = BidWorkbook("northwind-bid.xlsx", 180);
  Session([&](TUser& user) {
    OpenBidProject(user);
    user.ChooseMenu({"Action", "Bid Management"});
    user.WaitForWindow("Bid Management");
    user.WaitForRow("Lot 4: Cartons and wrap");
    EXPECT_EQ(user.CellText("Lot 4: Cartons and wrap", 1), "Northwind Packaging");
    EXPECT_EQ(user.CellText("Lot 4: Cartons and wrap", 3), "5.0% ($5.00)");
    EXPECT_FALSE(user.RowShown("$180.00"));

    user.Click("Submit Excel File");
    user.WaitForWindow("Import Excel Bids");
    EXPECT_FALSE(user.IsEnabled("Finish")) << "no bidder and no workbook yet";
    user.Click("...");
    PickFile(user, "Select Excel File", workbook);
    EXPECT_EQ(user.FieldText("Excel File"), workbook);
    user.Choose("Bidder", "Northwind Packaging (Nora North)");
    user.Click("Finish");
    user.WaitForWindowGone("Import Excel Bids");

    // The workbook's bid joins the list in the lot's currency.
    user.WaitForRow("$180.00");
    EXPECT_EQ(user.CellText("$180.00", 0), "Lot 1: Folding cartons");
    EXPECT_EQ(user.CellText("$180.00", 1), "Northwind Packaging");
    user.Click("Finish");
    user.WaitForWindowGone("Bid Management");

    user.ChooseMenu({"Action", "Award Management"});
    user.WaitForWindow("Award Management");
    user.WaitForRow("Northwind Packaging");
    for (const char* company : {"Northwind Packaging", "Harbor Box Co.", "Lakeside Films", "Credit Pack Ltd."}) {
      EXPECT_FALSE(user.RowChecked(company, 0)) << company << ": nobody is awarded yet";
      EXPECT_EQ(user.CellText(company, 4), "$0.00") << company;
    }
    // The amount typed on the selected cell replaces the one shown and ticks the row.
    user.ClickCell("Northwind Packaging", 4);
    user.Type("180");
    user.Press("Return");
    user.WaitForText("$180.00");
    EXPECT_EQ(user.CellText("Northwind Packaging", 4), "$180.00");
    EXPECT_TRUE(user.RowChecked("Northwind Packaging", 0)) << "the amount ticks the row";
    user.Click("Next >");
    user.Click("Finish");
    user.WaitForWindowGone("Award Management");
  });
  Session([&](TUser& user) {
    OpenBidProject(user);
    user.ChooseMenu({"Action", "Bid Management"});
    user.WaitForWindow("Bid Management");
    user.WaitForRow("$180.00");
    EXPECT_EQ(user.CellText("$180.00", 0), "Lot 1: Folding cartons");
    EXPECT_EQ(user.CellText("$180.00", 1), "Northwind Packaging");
    // Saving the list kept Northwind's package bid of 5 % on lot 4.
    EXPECT_EQ(user.CellText("Lot 4: Cartons and wrap", 1), "Northwind Packaging");
    EXPECT_EQ(user.CellText("Lot 4: Cartons and wrap", 3), "5.0% ($5.00)");
    user.Click("Cancel");
    user.WaitForWindowGone("Bid Management");

    user.ChooseMenu({"Action", "Award Management"});
    user.WaitForWindow("Award Management");
    user.WaitForRow("Northwind Packaging");
    EXPECT_TRUE(user.RowChecked("Northwind Packaging", 0)) << "the bidder stays awarded";
    EXPECT_EQ(user.CellText("Northwind Packaging", 4), "$180.00");
    for (const char* company : {"Harbor Box Co.", "Lakeside Films", "Credit Pack Ltd."}) {
      EXPECT_FALSE(user.RowChecked(company, 0)) << company;
      EXPECT_EQ(user.CellText(company, 4), "$0.00") << company;
    }
    user.Click("Cancel");
    user.WaitForWindowGone("Award Management");
  });
}

// "Export Data to Excel" writes the file typed into its save dialog, with each bid in its lot's
// currency: lot 3's bid of 5 is stored in dollars and written in euros at the lot's rate 2.
TEST_F(BidsRoad, DataToExcelWritesEachBidInItsLotsCurrency) {
  const std::string file = Folder() + "/packaging-tender.xlsx";
  Session([&](TUser& user) {
    OpenBidProject(user);
    ExportData(user, file);
  });
  ASSERT_TRUE(fs::exists(file));
  const std::vector<std::string> rows = SheetRows(file, "Bids");
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], "Lot ID|Lot Name|Company|Bid Amount|Currency|Bid Date");
  const auto bid = [&](const std::string& lot, const std::string& amount, const std::string& currency) {
    for (const std::string& row : rows)
      if (row.find("|" + lot + "|") != std::string::npos &&
          row.find("|" + amount + "|" + currency + "|") != std::string::npos)
        return true;
    return false;
  };
  EXPECT_TRUE(bid("Pallet wrap", "10", "EUR")) << testing::PrintToString(rows);
  EXPECT_FALSE(bid("Pallet wrap", "5", "EUR")) << "the stored amount is converted";
  EXPECT_TRUE(bid("Folding cartons", "200", "USD"));
  EXPECT_TRUE(bid("Folding cartons", "205", "USD"));
  EXPECT_TRUE(bid("Shipping boxes", "110", "USD"));
  EXPECT_GE(rows.size(), 8u) << "every bid of the sample";
}

// Bid Management's own commands on the sample's bids: a bid viewed and changed in its properties,
// another deleted after the confirmation, one that a package bid holds refused; the next session
// shows the list as it was finished, and a list closed with Cancel keeps nothing.
TEST_F(BidsRoad, BidManagementEditsAndDeletesBidsSeenInTheNextSession) {
  Session([](TUser& user) {
    OpenBidProject(user);
    user.ChooseMenu({"Action", "Bid Management"});
    user.WaitForWindow("Bid Management");
    user.WaitForRow("$220.00");
    EXPECT_FALSE(user.IsEnabled("Edit Bid")) << "no bid is selected";

    // Harbor's bid on lot 1, opened by a double click, shows its bidder, lot and amount.
    user.DoubleClickRow("$220.00");
    user.WaitForWindow("Bid Properties");
    EXPECT_EQ(user.FieldText("Bidder").rfind("Harbor Box Co.", 0), 0u) << user.FieldText("Bidder");
    EXPECT_EQ(user.FieldText("Lot").find("Folding cartons") != std::string::npos, true) << user.FieldText("Lot");
    EXPECT_EQ(user.FieldText("Amount").rfind("220", 0), 0u) << user.FieldText("Amount");
    user.Click("Cancel");
    user.WaitForWindowGone("Bid Properties");

    // Changed through Edit Bid.
    user.ClickRow("$220.00");
    user.Click("Edit Bid");
    user.WaitForWindow("Bid Properties");
    user.TypeInto("Amount", "230");
    user.Click("Finish");
    user.WaitForWindowGone("Bid Properties");
    user.WaitForRow("$230.00");
    EXPECT_EQ(user.CellText("$230.00", 1), "Harbor Box Co.");
    EXPECT_FALSE(user.RowShown("$220.00"));

    // Lakeside's only bid, deleted once the question is answered with OK.
    const std::string question = "Are you sure you want to delete the selected bid(s)?";
    user.ClickRow("Lakeside Films");
    user.Click("Delete");
    user.WaitForText(question);
    user.Click("OK");
    user.WaitForTextGone("Lakeside Films");
    user.Click("Finish");
    user.WaitForWindowGone("Bid Management");

    user.ChooseMenu({"Action", "Bid Management"});
    user.WaitForWindow("Bid Management");
    // Saving gave every bidder on lot 1 a package bid on lot 7, which packages lot 1 alone: Credit
    // Pack's bid on lot 1 is part of it and cannot be deleted.
    user.WaitForRow("Lot 7: Cartons alone");
    user.ClickRow("$205.00");
    user.Click("Delete");
    user.WaitForText(question);
    user.Click("OK");
    user.WaitForText("This bid cannot be deleted because it is part of a package bid.");
    user.Click("OK");
    user.WaitForTextGone("This bid cannot be deleted");
    EXPECT_TRUE(user.RowShown("$205.00"));
    // A deletion in a list closed with Cancel is not kept: Harbor's bid on lot 2.
    user.ClickRow("$0.00");
    user.Click("Delete");
    user.WaitForText(question);
    user.Click("OK");
    user.WaitForTextGone(question);
    user.Click("Cancel");
    user.WaitForWindowGone("Bid Management");
  });
  Session([](TUser& user) {
    OpenBidProject(user);
    user.ChooseMenu({"Action", "Bid Management"});
    user.WaitForWindow("Bid Management");
    user.WaitForRow("$230.00");
    EXPECT_EQ(user.CellText("$230.00", 0), "Lot 1: Folding cartons");
    EXPECT_EQ(user.CellText("$230.00", 1), "Harbor Box Co.");
    EXPECT_FALSE(user.RowShown("$220.00"));
    EXPECT_FALSE(user.RowShown("Lakeside Films")) << "the deleted bid stays deleted";
    EXPECT_TRUE(user.RowShown("$205.00"));
    EXPECT_EQ(user.CellText("$0.00", 0), "Lot 2: Shipping boxes") << "the cancelled deletion is not kept";
    user.Click("Cancel");
    user.WaitForWindowGone("Bid Management");
  });
}

// The lot's cell moved in the bid-cell mapper of the project's lots (typed into its Cell edit and
// taken with Return) is where the next session's import reads the lot's bid. Saving the lots asks
// for what the sample leaves open: the package lots without a cell and the lot group's end time.
TEST_F(BidsRoad, ALotMappedToAnotherCellTakesItsBidFromThereInTheNextSession) {
  const std::string workbook = BidWorkbook("northwind-moved.xlsx", 180, 190);
  Session([](TUser& user) {
    OpenBidProject(user);
    user.ChooseMenu({"Action", "Lots and Items"});
    user.WaitForWindow("Lots and Items Setup");
    user.WaitForRow("1. Folding cartons");
    user.RightClickRow("1. Folding cartons");
    user.ChooseOpenMenuItem("Excel Bidding (Enabled)");
    user.ChooseOpenMenuItem("Enable Excel Bidding");
    user.WaitForWindow("Map Excel Cells to Bids");
    user.WaitForRow("Lot 1: Folding cartons");
    EXPECT_EQ(user.CellText("Lot 1: Folding cartons", 1), "Bids");
    EXPECT_EQ(user.CellText("Lot 1: Folding cartons", 2), "C4");
    user.ClickRow("Lot 1: Folding cartons");
    user.TypeInto("Cell", "D4");
    user.Press("Return");
    EXPECT_EQ(user.CellText("Lot 1: Folding cartons", 2), "D4");
    EXPECT_EQ(user.CellText("Lot 3: Pallet wrap", 2), "C5") << "the other lots keep their cells";
    user.Click("Finish");
    user.WaitForWindowGone("Map Excel Cells to Bids");
    user.Click("Finish");
    user.WaitForText("do not have a corresponding Excel cell");
    user.Click("OK");
    user.WaitForText("have not been set");
    user.Click("OK");
    user.WaitForWindow("Lot Group Properties");
    // The end a day after the start: the day of the end date one up.
    EXPECT_EQ(user.FieldText("End Time"), "15 Dec 2026");
    user.ClickInto("End Time");
    user.Press("Up");
    EXPECT_EQ(user.FieldText("End Time"), "16 Dec 2026");
    user.Click("Finish");
    user.WaitForWindowGone("Lot Group Properties");
    user.WaitForWindowGone("Lots and Items Setup");
  });
  Session([&](TUser& user) {
    OpenBidProject(user);
    user.ChooseMenu({"Action", "Bid Management"});
    user.WaitForWindow("Bid Management");
    user.WaitForRow("Lot 4: Cartons and wrap");
    user.Click("Submit Excel File");
    user.WaitForWindow("Import Excel Bids");
    user.Click("...");
    PickFile(user, "Select Excel File", workbook);
    user.Choose("Bidder", "Northwind Packaging (Nora North)");
    user.Click("Finish");
    user.WaitForWindowGone("Import Excel Bids");
    user.WaitForRow("$190.00");
    EXPECT_EQ(user.CellText("$190.00", 0), "Lot 1: Folding cartons");
    EXPECT_EQ(user.CellText("$190.00", 1), "Northwind Packaging");
    EXPECT_FALSE(user.RowShown("$180.00")) << "C4 is no longer the lot's cell";
    user.Click("Cancel");
    user.WaitForWindowGone("Bid Management");
  });
}

// The award page of P-102 draws its award by supplier as a chart: "Export Page to Word" and
// "Export Page to Excel" hand the desktop documents that carry the chart as a picture of its
// size (read back with python-docx and zipfile), and the page shown stays as it was.
TEST_F(BidsRoad, ThePageExportsCarryTheAwardPagesChartAsAPicture) {
  Session([&](TUser& user) {
    user.ExpandRow("Projects");
    user.ExpandRow("Current Projects");
    user.ExpandRow("P-102 Paper tender");
    user.ClickRow("Award");
    user.WaitForPageText("Award by supplier");
    const std::string shown = user.PageText();
    EXPECT_NE(shown.find("Paper Co"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Reams Ltd"), std::string::npos) << shown;
    for (const char* item : {"Export Page to Word", "Export Page to Excel"}) {
      const size_t before = Opened().size();
      user.ChooseMenu({"Administration", "Export", item});
      for (int i = 0; i < 600 && Opened().size() == before; ++i) ::usleep(100000);
      ASSERT_GT(Opened().size(), before) << item << ": nothing was opened";
    }
    EXPECT_EQ(user.PageText(), shown) << "the page is untouched";
  });
  const std::vector<std::string> opened = Opened();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(Python("import sys, docx\n"
                   "for shape in docx.Document(sys.argv[1]).inline_shapes:\n"
                   "    print('picture', shape.width, shape.height)\n",
                   {opened[0]}),
            "picture 4572000 1905000\n")
      << "480 x 200 pixels";
  EXPECT_EQ(Python("import sys, zipfile\n"
                   "print([n for n in zipfile.ZipFile(sys.argv[1]).namelist() if n.startswith('xl/media/')])\n",
                   {opened[1]}),
            "['xl/media/image1.png']\n");
}

}  // namespace
