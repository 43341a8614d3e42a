// The administration roads as the demo user walks them on the sample subdomain: a user's
// properties kept for the next session, the audit log of a project, the report manager's report
// and its page exported as a workbook (read back by openpyxl), a project's custom-report database
// written where the user chose (read back by sqlite3), and the analytics portal tab signed on.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/driver/UserDriver.h"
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

}  // namespace
