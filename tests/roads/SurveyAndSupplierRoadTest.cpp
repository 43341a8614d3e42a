// Roads of the survey editor and the supplier tab as the demo user walks them on the sample
// subdomain: the survey exported to a workbook that another reader opens, and the export's
// revision kept by the service for the next session; a company's profile filled in on the
// service's editor page from company management.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "tests/driver/UserDriver.h"
#include "tests/roads/RoadReaders.h"
#include "tests/roads/RoadSteps.h"

namespace {

using user_driver::TUser;

// What a short Python program prints (its standard output).
using road_readers::RunPython;

class SurveyAndSupplierRoad : public user_driver::TUserRoad {
protected:
  static void ShowSurveyPage(TUser& user) { road_steps::ShowSurveyPage(user, "Supplier qualification", "Edit Questionnaire"); }
  static void OpenSurveyEditor(TUser& user) {
    ShowSurveyPage(user);
    user.ClickPage("Edit Questionnaire");
    user.WaitForWindow("Survey Editor - Supplier qualification");
  }
  static void ExportSurvey(TUser& user, const std::string& file) {
    user.ChooseMenu({"Export to Excel", "Export Survey to Excel..."});
    user.WaitForWindow("Name of Excel file to Export");
    user.TypeInto("File name:", file);
    user.Press("Return");
    user.WaitForWindowGone("Name of Excel file to Export");
  }
  // Company management of the sample supplier, on its Profiles page with the Quality profile chosen.
  static void ShowNordwerkProfiles(TUser& user) {
    user.Click("Supplier Information Management");
    user.WaitForRow("Steel suppliers");
    user.ClickRow("Steel suppliers");
    user.WaitForRow("Nordwerk Components GmbH");
    user.ClickRow("Nordwerk Components GmbH");
    user.ChooseMenu({"Edit", "Edit Properties. . ."});
    user.WaitForWindow("Nordwerk Components GmbH");
    user.ClickRow("Profiles");
    user.WaitForRow("Quality");
    user.ClickRow("Quality");
  }
  // The survey windows' tool bars hold more than the window's width shows.
  static void CloseThroughOverflow(TUser& user) { user.ChooseOverflowCommand("Close"); }
  // The sheet names, and the export revision and survey id the first reference sheet keeps.
  static std::string ReadWorkbook(const std::string& file) {
    return RunPython("import xlrd\n"
                     "b = xlrd.open_workbook(\"" + file + "\")\n"
                     "print(\"|\".join(b.sheet_names()))\n"
                     "r = b.sheet_by_name(\"Company_REF\")\n"
                     "print(r.cell_value(3, 0), r.cell_value(4, 0))\n"
                     "s = b.sheet_by_name(\"Company\")\n"
                     "print(s.cell_value(1, 2), \"/\", s.cell_value(2, 1))\n");
  }
};

// The survey workbook is the Excel 97-2003 binary format, so xlrd is the independent reader here.
TEST_F(SurveyAndSupplierRoad, TheSurveyEditorExportsTheSurveyToAWorkbookAndCountsTheExports) {
  const std::string first = Folder() + "/survey-first.xls";
  const std::string second = Folder() + "/survey-second.xls";
  Session([&](TUser& user) {
    OpenSurveyEditor(user);
    ExportSurvey(user, first);
    user.WaitForWindow("Survey Editor - Supplier qualification");
    CloseThroughOverflow(user);
    user.WaitForWindowGone("Survey Editor - Supplier qualification");
  });
  const std::string book = ReadWorkbook(first);
  EXPECT_NE(book.find("Company|"), std::string::npos) << book;
  EXPECT_NE(book.find("Company_REF"), std::string::npos) << book;
  EXPECT_NE(book.find("5 1"), std::string::npos) << "survey id and first revision: " << book;
  EXPECT_NE(book.find("Question / 1.1"), std::string::npos) << book;
  // The next session's export counts on from the revision the service kept.
  Session([&](TUser& user) {
    OpenSurveyEditor(user);
    ExportSurvey(user, second);
    CloseThroughOverflow(user);
    user.WaitForWindowGone("Survey Editor - Supplier qualification");
  });
  const std::string again = ReadWorkbook(second);
  EXPECT_NE(again.find("5 2"), std::string::npos) << again;
}

// The survey page's preview shows the survey as a respondent would see it, with nothing to save.
TEST_F(SurveyAndSupplierRoad, TheSurveyPageOpensThePreviewOfTheSurvey) {
  Session([](TUser& user) {
    ShowSurveyPage(user);
    user.ClickPage("Preview Survey");
    user.WaitForWindow("Survey Preview");
    user.WaitForRow("1. Company");
    // Nothing to save or submit in a preview.
    EXPECT_FALSE(user.TextShown("Save"));
    EXPECT_FALSE(user.TextShown("Submit Response"));
    user.Click("Close");
    user.WaitForWindowGone("Survey Preview");
  });
}

// A number the response editor cannot read keeps the user on the page, and the tree keeps
// highlighting the page's row rather than the row that was clicked.
TEST_F(SurveyAndSupplierRoad, AfterARefusedLeaveTheResponseTreeHighlightsTheShownPage) {
  Session([](TUser& user) {
    ShowSurveyPage(user);
    user.ClickPage("Respond to Survey");
    user.WaitForWindow("Survey Response Editor");
    user.ClickRow("1. Company");
    user.WaitForPageText("Number of employees");
    user.ClickPage("Answer 1.3");
    user.Type("many");
    user.WaitForPageFieldText("many");
    user.ClickRow("2. Quality");
    user.WaitForText("is not a valid number", TUser::WaitMs);
    user.Click("OK");
    user.WaitForTextGone("is not a valid number");
    user.WaitForPageText("Number of employees");
    EXPECT_TRUE(user.RowHighlighted("1. Company"));
    EXPECT_FALSE(user.RowHighlighted("2. Quality"));
    // With a number it reads the user goes on and leaves without saving.
    user.ClickPage("Answer 1.3");
    user.Press("Ctrl+A");
    user.Type("120");
    user.WaitForPageFieldText("120");
    user.ClickRow("2. Quality");
    user.WaitForPageText("Quality");
    EXPECT_TRUE(user.RowHighlighted("2. Quality"));
    CloseThroughOverflow(user);
    user.WaitForText("Would you like to save your changes before closing?");
    user.Click("No");
    user.WaitForWindowGone("Survey Response Editor");
  });
}

// Edit Profile opens the service's editor page for the profile; what the user types there and
// submits is the company's answer, and the next session's View Profile shows it.
TEST_F(SurveyAndSupplierRoad, AProfileEditedFromCompanyManagementIsKeptForTheNextSession) {
  Session([](TUser& user) {
    ShowNordwerkProfiles(user);
    // The submitted profile is locked until it is unlocked.
    user.Click("Unlock");
    user.Click("Edit Profile...");
    user.WaitForWindow("Quality");
    user.WaitForPageText("D-U-N-S number");
    user.ClickPage("D-U-N-S number");
    user.WaitForPageFieldText("315224870");
    user.Press("Ctrl+A");
    user.Type("31522");
    user.WaitForPageFieldText("31522");
    // Too short for the field: the page says so and keeps what was typed.
    user.ClickPage("Submit");
    user.WaitForPageText("D-U-N-S number takes 9 characters");
    user.ClickPage("D-U-N-S number");
    user.Press("End");
    user.Type("4999");
    user.WaitForPageFieldText("315224999");
    user.ClickPage("Submit");
    user.WaitForWindowGone("Quality");
    user.WaitForText("Submitted by Tess Tester");
    user.Click("Finish");
    user.WaitForWindowGone("Nordwerk Components GmbH");
  });
  Session([](TUser& user) {
    ShowNordwerkProfiles(user);
    user.WaitForText("Submitted by Tess Tester");
    user.Click("View Profile...");
    user.WaitForWindow("Quality");
    user.WaitForPageText("315224999");
    EXPECT_EQ(user.PageText().find("315224870"), std::string::npos);
    user.Click("Close");
    user.WaitForWindowGone("Quality");
    user.Click("Cancel");
    user.WaitForWindowGone("Nordwerk Components GmbH");
  });
}

}  // namespace
