// Roads of the supplier performance tab as the demo user walks them on the sample subdomain: the
// logistics scorecard's attendees written to from their page (the message read back by Python's
// email package), the scorecard editor's preview of the scorecard, a new scorecard made with the
// wizard, weighted, and counted on the dashboard there and in the next session, and a new input
// metric's typed prompt as the metric page shows it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/client/documents/MailTestSupport.h"
#include "tests/driver/UserDriver.h"

namespace {

using user_driver::TUser;

constexpr const char* Logistics = "SC-2026-02 - Logistics partner review";

class SupplierPerformanceRoad : public user_driver::TUserRoad {
protected:
  // The module's tab is beyond the window's edge at first.
  static void OpenModule(TUser& user) {
    user.Click("Scroll Right");
    user.Click("Supplier Performance Management");
    user.WaitForRow("My Scorecards");
  }
  static void OpenLogistics(TUser& user) {
    OpenModule(user);
    user.ExpandRow("My Scorecards");
    user.ExpandRow(Logistics);
    user.ClickRow(Logistics);
    user.WaitForPageText("Logistics partner review");
  }
  static bool HasColumn(TUser& user, const std::string& caption) {
    const std::vector<std::string> columns = user.ColumnCaptions();
    return std::find(columns.begin(), columns.end(), caption) != columns.end();
  }
};

// Every attendee of the scorecard gets the message as a blind copy; nobody sees the others.
TEST_F(SupplierPerformanceRoad, TheAttendeesOfAScorecardAreWrittenToFromTheirPage) {
  Session([](TUser& user) {
    OpenLogistics(user);
    user.ClickRow("Attendees");
    user.WaitForPageText("l.brandt@rhein.example");
    user.ClickPage("E-mail the attendees");
    user.WaitForText("Send an E-mail");
    user.WaitForRow("l.brandt@rhein.example");
    EXPECT_EQ(user.CellText("l.brandt@rhein.example", 0), "BCC:");
    EXPECT_EQ(user.CellText("tess@buyer.example", 0), "BCC:");
    user.TypeInto("Subject:", "Second-half evaluations are open");
    user.Click("Send");
    user.WaitForText("The e-mail has been sent.");
    user.Click("OK");
    user.WaitForTextGone("Send an E-mail");
  });
  const std::string delivered = StandIn().Mailbox() + "/1.eml";
  ASSERT_TRUE(std::filesystem::exists(delivered));
  EXPECT_FALSE(std::filesystem::exists(StandIn().Mailbox() + "/2.eml")) << "one message";
  mailtest::TReadMail mail = mailtest::ReadMailWithPython(delivered);
  EXPECT_EQ(mail.Defects, 0);
  EXPECT_EQ(mail.Headers["subject"], "Second-half evaluations are open");
  EXPECT_NE(mail.Headers["bcc"].find("l.brandt@rhein.example"), std::string::npos) << mail.Headers["bcc"];
  EXPECT_NE(mail.Headers["bcc"].find("tess@buyer.example"), std::string::npos) << mail.Headers["bcc"];
  EXPECT_EQ(mail.Headers["to"].find("rhein"), std::string::npos) << mail.Headers["to"];
}

// The preview tab shows the scorecard's sections and metrics as the service lays them out.
TEST_F(SupplierPerformanceRoad, TheScorecardEditorsPreviewShowsTheScorecard) {
  Session([](TUser& user) {
    OpenLogistics(user);
    user.Click("Edit Scorecard...");
    user.WaitForWindow("Scorecard Editor: SC-2026-02 - Logistics partner review");
    user.Click("Preview");
    user.WaitForPageText("1. Delivery");
    const std::string page = user.PageText();
    EXPECT_NE(page.find("Delivery (1 to 5)"), std::string::npos) << page;
    EXPECT_NE(page.find("Remarks"), std::string::npos) << page;
    user.CloseWindow("Scorecard Editor");
    user.WaitForWindowGone("Scorecard Editor");
  });
}

// A scorecard made with the wizard: its author's weight column names the author's user type, and
// the dashboard counts it at once and in the next session.
TEST_F(SupplierPerformanceRoad, ANewScorecardIsWeightedByItsAuthorAndCountedOnTheDashboard) {
  Session([&](TUser& user) {
    OpenModule(user);
    user.WaitForPageText("My scorecards\t2");
    user.Click("New Scorecard...");
    user.WaitForWindow("Scorecard Properties Wizard");
    user.TypeInto("Scorecard Name:", "Warehouse partners 2027");
    user.Click("Next >");
    user.Click("Next >");
    user.WaitForRow("Tess Tester");
    user.Click("Next >");
    user.WaitForRow("OverallScore");
    user.ClickRowCheck("OverallScore");
    user.Click("Finish");
    user.WaitForText("will be automatically added or enabled");
    user.Click("OK");
    user.WaitForWindow("Scorecard Editor: Warehouse partners 2027");
    user.Click("Save");
    user.Click("Weightings...");
    user.WaitForWindow("Evaluator Weightings");
    EXPECT_TRUE(HasColumn(user, "Tess Tester (Sponsor)")) << "columns: " << ::testing::PrintToString(user.ColumnCaptions());
    user.Click("OK");
    user.WaitForWindowGone("Evaluator Weightings");
    user.Click("Save");
    user.CloseWindow("Scorecard Editor");
    user.WaitForText("Do you want to create sessions at this time?");
    user.Click("No");
    user.WaitForWindowGone("Scorecard Editor");
    // The new scorecard is selected among the user's, and the dashboard counts it.
    user.WaitForPageText("SC-2026-03 - Warehouse partners 2027");
    EXPECT_TRUE(user.RowHighlighted("SC-2026-03 - Warehouse partners 2027"));
    user.ClickRow("Supplier Performance Management");
    user.WaitForPageText("My scorecards\t3");
  });
  Session([](TUser& user) {
    OpenModule(user);
    user.WaitForPageText("My scorecards\t3");
    user.ExpandRow("My Scorecards");
    user.WaitForRow("SC-2026-03 - Warehouse partners 2027");
  });
}

// A prompt typed into the new input metric's inspector reads on the metric's page as typed, in
// this session and the next.
TEST_F(SupplierPerformanceRoad, APromptTypedForANewInputMetricShowsAsTyped) {
  const auto openPriceScore = [](TUser& user) {
    OpenModule(user);
    user.Click("Metric Administration...");
    user.WaitForWindow("Metric Administration");
    user.WaitForRow("PriceScore");
    user.ClickRow("PriceScore");
    user.WaitForPageText("Price < 10 & \"fair\"");
    const std::string page = user.PageText();
    EXPECT_EQ(page.find("plaintext"), std::string::npos) << page;
    EXPECT_EQ(page.find("&lt;"), std::string::npos) << page;
    user.CloseWindow("Metric Administration");
    user.WaitForWindowGone("Metric Administration");
  };
  Session([](TUser& user) {
    OpenModule(user);
    user.Click("Metric Administration...");
    user.WaitForWindow("Metric Administration");
    user.ChooseMenu({"New", "Input Metric..."});
    user.WaitForWindow("Input Metric Properties");
    user.ClickCell("Name", 1);
    user.Type("PriceScore");
    user.Press("Return");
    user.ClickCell("Prompt", 1);
    user.Type("Price < 10 & \"fair\"");
    user.Press("Return");
    user.Click("OK");
    user.WaitForWindowGone("Input Metric Properties");
    user.CloseWindow("Metric Administration");
    user.WaitForWindowGone("Metric Administration");
  });
  Session(openPriceScore);
}

}  // namespace
