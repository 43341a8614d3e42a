// The administration roads as the demo user walks them on the sample subdomain: a user's
// properties kept for the next session, the audit log of a project, the report manager's report
// and its page exported as a workbook (read back by openpyxl), a project's custom-report database
// written where the user chose (read back by sqlite3), the library's Bid Sheet report run over a
// project (its workbook read back by xlrd), a role's right changed in the permissions editor, the
// analytics portal tab signed on, and the service's help signed on in the portal window.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/driver/UserDriver.h"
#include "tests/roads/RoadReaders.h"
#include "tests/roads/RoadSteps.h"

namespace {

using road_steps::OpenProject;
using user_driver::TUser;

class AdministrationRoad : public user_driver::TUserRoad {
protected:
  // The users of a company, in the companies and users window.
  static void OpenCompanyUsers(TUser& user, const std::string& company) {
    user.ChooseMenu({"Action", "Companies and Users"});
    user.WaitForWindow("Companies and Users");
    user.ClickRow(company);
  }
  static void CloseCompanies(TUser& user) {
    user.ChooseMenu({"File", "Exit"});
    user.WaitForWindowGone("Companies and Users");
  }
  // What a program prints on its standard output (run without a shell).
  static std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      size_t n = 0;
      while ((n = ::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
      ::pclose(pipe);
    }
    return text;
  }
};

TEST_F(AdministrationRoad, AUsersEditedPhoneIsSeenInTheNextSession) {
  Session([](TUser& user) {
    OpenCompanyUsers(user, "Buyer Ltd");
    user.ClickRow("Tester, Tess");
    user.ChooseMenu({"Edit", "Edit Properties"});
    user.WaitForWindow("User Properties");
    user.TypeInto("Phone:", "+44 20 7946 0321");
    user.Click("Next >");
    user.Click("Finish");
    user.WaitForWindowGone("User Properties");
    user.WaitForText("+44 20 7946 0321");
    CloseCompanies(user);
  });
  Session([](TUser& user) {
    OpenCompanyUsers(user, "Buyer Ltd");
    user.WaitForRow("Tester, Tess");
    EXPECT_EQ(user.CellText("Tester, Tess", 1), "+44 20 7946 0321");
    CloseCompanies(user);
  });
}

TEST_F(AdministrationRoad, TheAuditLogOfAProjectShowsItsEntries) {
  Session([](TUser& user) {
    OpenProject(user, "P-101 Steel tender", "P-101");
    user.ChooseMenu({"Action", "View Audit Log"});
    user.WaitForWindow("Audit Log");
    user.WaitForText("7 results returned");
    user.WaitForRow("Proxy Bid Placed");
    user.WaitForRow("Lot 1 bid");
  });
}

TEST_F(AdministrationRoad, TheReportManagerShowsAReportOfTheSubdomainsProjects) {
  Session([this](TUser& user) {
    user.ChooseMenu({"Administration", "Report Manager"});
    user.WaitForWindow("Report Manager");
    user.WaitForRow("My Reports");
    user.ClickRow("Project Summary");
    user.WaitForPageText("RFQ-2026-014");
    const std::string page = user.PageText();
    EXPECT_NE(page.find("2 projects"), std::string::npos) << page;
    EXPECT_NE(page.find("Aluminium sheet"), std::string::npos) << page;
    // Its page as a workbook, opened in the desktop's spreadsheet program.
    user.ChooseMenu({"Export", "Export Page to Excel"});
    EXPECT_EQ(OpenedFiles(1).size(), 1u) << "the workbook is opened";
    user.Click("Close");
    user.WaitForWindowGone("Report Manager");
  });
  const std::vector<std::string> opened = OpenedFiles();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(std::filesystem::path(opened[0]).extension(), ".xlsx");
  const std::string cells = Output("/usr/bin/python3 -c 'import openpyxl,sys; wb = openpyxl.load_workbook(sys.argv[1]); "
                                   "print(\"\\n\".join(str(c.value) for ws in wb for row in ws.iter_rows() for c in row "
                                   "if c.value is not None))' '" + opened[0] + "'");
  EXPECT_NE(cells.find("RFQ-2026-014"), std::string::npos) << cells;
  EXPECT_NE(cells.find("Aluminium sheet"), std::string::npos) << cells;
}

// Custom Reports > Export Project writes the project's report database where the user saves it.
TEST_F(AdministrationRoad, AProjectsReportDatabaseIsWrittenWhereTheUserSavesIt) {
  const std::string file = Folder() + "/packaging-tender.dat";
  Session([&](TUser& user) {
    OpenProject(user, "P-610 Packaging tender", "P-610");
    user.ChooseMenu({"Administration", "Edit Project", "Custom Reports", "Export Project"});
    user.WaitForWindow("Save As");
    user.TypeInto("File name:", file);
    user.Press("Return");
    user.WaitForWindowGone("Save As");
  });
  ASSERT_TRUE(std::filesystem::exists(file));
  const std::string tables = Output("/usr/bin/sqlite3 '" + file + "' .tables");
  EXPECT_FALSE(tables.empty());
  const std::string dump = Output("/usr/bin/sqlite3 '" + file + "' .dump");
  EXPECT_NE(dump.find("Packaging tender"), std::string::npos) << tables;
}

// Every sheet's cells of a workbook as "sheet!row,col=value" lines, read by xlrd (.xls) or
// openpyxl (.xlsx).
constexpr const char* WorkbookCells =
    "import sys\n"
    "path = sys.argv[1]\n"
    "if path.lower().endswith('.xlsx'):\n"
    "    import openpyxl\n"
    "    book = openpyxl.load_workbook(path)\n"
    "    for ws in book:\n"
    "        for row in ws.iter_rows():\n"
    "            for c in row:\n"
    "                if c.value is not None: print('%s!%d,%d=%s' % (ws.title, c.row - 1, c.column - 1, c.value))\n"
    "else:\n"
    "    import xlrd\n"
    "    book = xlrd.open_workbook(path)\n"
    "    for ws in book.sheets():\n"
    "        for r in range(ws.nrows):\n"
    "            for c in range(ws.ncols):\n"
    "                v = ws.cell_value(r, c)\n"
    "                if v != '': print('%s!%d,%d=%s' % (ws.name, r, c, v))\n";

// Custom Reports > View Project Report: the user picks the library's "Bid Sheet" template and the
// workbook it fills from the project opens: the project's id and name, its lots and bidders.
TEST_F(AdministrationRoad, AProjectReportFillsTheLibrarysBidSheetWithTheProjectsBids) {
  const auto runBidSheet = [](TUser& user) {
    user.ChooseMenu({"Administration", "Edit Project", "Custom Reports", "View Project Report"});
    user.WaitForWindow("Document Library");
    user.WaitForRow("Bid Sheet");
    user.ClickRow("Bid Sheet");
    user.Click("Finish");
    user.WaitForWindowGone("Document Library");
  };
  Session([&](TUser& user) {
    OpenProject(user, "P-610 Packaging tender", "P-610");
    runBidSheet(user);
    ASSERT_EQ(OpenedFiles(1).size(), 1u) << "the filled workbook is opened";
  });
  std::vector<std::string> opened = OpenedFiles();
  ASSERT_EQ(opened.size(), 1u);
  const std::string cells = road_readers::RunPython(WorkbookCells, {opened[0]});
  // A row per bid, its lot and bidder by name (the amounts stay hidden while the project's node
  // says it is sealed).
  for (const char* expected : {"Bid Sheet!0,1=P-610", "Bid Sheet!0,2=Packaging tender", "Bid Sheet!2,1=Bidder",
                               "Bid Sheet!3,0=Folding cartons", "Bid Sheet!3,1=Northwind Packaging",
                               "Bid Sheet!4,1=Harbor Box Co.", "Bid Sheet!7,0=Shipping boxes"})
    EXPECT_NE(cells.find(expected), std::string::npos) << expected << " in\n" << cells;
  EXPECT_EQ(cells.find("##"), std::string::npos) << "every tag filled:\n" << cells;

  // A project whose lot type is no number cannot make the report's database: the library says
  // which value, the program that the database failed, and nothing is opened.
  Session([&](TUser& user) {
    OpenProject(user, "P-101 Steel tender", "P-101");
    user.ChooseMenu({"Administration", "Edit Project", "Custom Reports", "View Project Report"});
    user.WaitForText("'x' is not a valid integer value");
    user.Click("OK");
    user.WaitForText("Failed to create and/or load the SQLite database");
    user.Click("OK");
    user.WaitForTextGone("Failed to create and/or load the SQLite database");
    user.WaitForWindowGone("Please Wait");
    EXPECT_FALSE(user.TextShown("Document Library")) << "no template is asked for";
  });
  EXPECT_EQ(OpenedFiles().size(), 1u) << "nothing more was opened";
}

// A right changed in the permissions editor by a click on its picture and saved with Finish is
// the role's in the next session: a bidder of that role no longer holds it.
TEST_F(AdministrationRoad, ARoleRightChangedInThePermissionsEditorIsTheBiddersNextSession) {
  Session([&](TUser& user) {
    // The main window keeps the command hidden; the companies and users window offers it.
    user.ChooseMenu({"Action", "Companies and Users"});
    user.WaitForWindow("Companies and Users");
    user.ChooseMenu({"File", "Permissions and Roles"});
    user.WaitForWindow("Permissions and Roles");
    user.Click("Bidder Permissions");
    user.Click("Projects");
    EXPECT_EQ(user.TableCellText("Post to the forum", "Project Bidder", "Access"), "Granted");
    EXPECT_EQ(user.TableCellText("Spectator", "Project Bidder", "Access"), "Denied");
    EXPECT_FALSE(user.IsEnabled("Finish")) << "nothing changed yet";
    // Out of edit mode a click changes nothing and says why.
    user.ClickTableCell("Post to the forum", "Project Bidder", "Access");
    user.WaitForText("you must first be in edit mode");
    user.Click("OK");
    EXPECT_EQ(user.TableCellText("Post to the forum", "Project Bidder", "Access"), "Granted");
    // Edit mode, without the offered export first.
    user.Click("Edit");
    user.WaitForText("export the current configuration to Excel");
    user.Click("No");
    user.ClickTableCell("Post to the forum", "Project Bidder", "Access");
    EXPECT_EQ(user.TableCellText("Post to the forum", "Project Bidder", "Access"), "Denied");
    EXPECT_EQ(user.TableCellText("Access the project", "Project Bidder", "Access"), "Granted") << "only that right";
    user.Click("Finish");
    user.WaitForWindowGone("Permissions and Roles");
    CloseCompanies(user);
  });
  // A bidder of the role, as the project's attendee properties show his rights.
  Session([&](TUser& user) {
    OpenProject(user, "P-101 Steel tender", "P-101");
    user.ChooseMenu({"Action", "Project Attendees"});
    user.WaitForWindow("Project Attendee Setup");
    user.WaitForRow("Bidder, Bea");
    user.DoubleClickRow("Bidder, Bea");
    user.WaitForWindow("Attendee Properties");
    user.Click("Permissions");
    user.WaitForWindow("Permission Overrides");
    EXPECT_EQ(user.TableCellText("Post to the forum", "Override Permissions", "Access"), "Denied by the role");
    EXPECT_EQ(user.TableCellText("Access the project", "Override Permissions", "Access"), "Granted by the role");
    user.Click("Cancel");
    user.WaitForWindowGone("Permission Overrides");
    user.Click("Cancel");
    user.WaitForWindowGone("Attendee Properties");
    user.Click("Cancel");
    user.WaitForWindowGone("Project Attendee Setup");
  });
}

// The portal tab signs on by itself and shows the portal without its own log-out link.
TEST_F(AdministrationRoad, TheAnalyticsTabSignsOnAndShowsThePortalTidied) {
  for (int session = 0; session < 2; ++session)
    Session([](TUser& user) {
      // The tab is beyond the tab bar's width: the user scrolls the bar first.
      user.Click("Scroll Right");
      user.Click("Scroll Right");
      user.Click("Analytics");
      user.WaitForPageText("Supplier scorecards 2026");
      const std::string page = user.PageText();
      EXPECT_EQ(page.find("Log out"), std::string::npos) << page;
      // Back to the sourcing tab, whose menus hold File > Exit.
      user.Click("Scroll Left");
      user.Click("Scroll Left");
      user.Click("Sourcing");
      user.WaitForRow("Projects");
    });
}

// Help Contents opens the service's help in the portal window, signed on, and its Close closes it;
// the next time opens it again.
TEST_F(AdministrationRoad, HelpContentsShowsTheServicesHelpSignedOn) {
  Session([](TUser& user) {
    for (int time = 0; time < 2; ++time) {
      user.ChooseMenu({"Help", "Help Contents"});
      user.WaitForWindow("Bidvane Help");
      user.WaitForPageText("Contents of the desktop client's help");
      EXPECT_FALSE(user.TextShown("This page is not served here."));
      user.Click("Close");
      user.WaitForWindowGone("Bidvane Help");
    }
  });
}

}  // namespace
