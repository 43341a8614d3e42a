// The pages of a project's parts as the demo user walks them on the sample subdomain: the attendee
// list refreshed from its own page, its names followed to the attendees' pages, and the entries
// the tree shows no node for offered as links that cannot be followed, with the reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/driver/PageCensus.h"
#include "tests/driver/UserDriver.h"

namespace {

using user_driver::TPageControl;
using user_driver::TUser;

class ProjectPartLinksRoad : public user_driver::TUserRoad {
protected:
  static void OpenPart(TUser& user, const std::string& part, const std::string& shows) {
    user.ExpandRow("Projects");
    user.ExpandRow("Current Projects");
    user.ExpandRow("P-101 Steel tender");
    user.ClickRow(part);
    user.WaitForPageText(shows);
  }
  static TPageControl Control(TUser& user, const std::string& text) {
    const std::vector<TPageControl> controls = user_driver::ShownPageControls(user);
    auto found = std::find_if(controls.begin(), controls.end(), [&](const TPageControl& c) { return c.Text == text; });
    if (found == controls.end()) user.Fail("the page offers no \"" + text + "\"", user_driver::TWhere::current());
    return *found;
  }
  static void ExpectOfferedDisabled(TUser& user, const std::string& text) {
    const TPageControl control = Control(user, text);
    EXPECT_FALSE(control.Enabled) << text;
    EXPECT_NE(control.Reason, "") << text;
  }
  // Clicks the page's Refresh; whether the page was loaded again within 10 s.
  static bool RefreshPage(TUser& user) {
    const std::string before = user_driver::ShownPageIdentity(user);
    user.ClickPage("Refresh");
    for (int i = 0; i < 100 && user_driver::ShownPageIdentity(user) == before; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return user_driver::ShownPageIdentity(user) != before;
  }
};

TEST_F(ProjectPartLinksRoad, TheAttendeeListRefreshesFromItsPageAndItsBiddersLeadToTheirPages) {
  Session([](TUser& user) {
    OpenPart(user, "Attendees", "Bea Bidder");
    // The list is asked for again and shown again, without an error on the way.
    RefreshPage(user);
    user.WaitForPageText("Bea Bidder");
    EXPECT_FALSE(user.TextShown("is not a number"));
    EXPECT_EQ(user.WindowCaptions().size(), 1u) << "a message opened on the refresh";

    user.ClickPage("Bea Bidder");
    user.WaitForPageText("E-mail\tbea@bids.example");
    EXPECT_TRUE(user.RowHighlighted("Bids Inc (Bea Bidder)"));
  });
}

TEST_F(ProjectPartLinksRoad, EntriesTheTreeDoesNotShowAreOfferedDisabledWithTheReason) {
  Session([](TUser& user) {
    OpenPart(user, "Attendees", "Bea Bidder");
    // The buyer and the disabled attendee have no node of their own.
    ExpectOfferedDisabled(user, "Tess Tester");
    ExpectOfferedDisabled(user, "Dis Abled");
    EXPECT_TRUE(Control(user, "Bea Bidder").Enabled);

    user.ClickRow("Attachments");
    user.WaitForPageText("Published");
    ExpectOfferedDisabled(user, "Private");
    EXPECT_TRUE(Control(user, "Draft").Enabled);
  });
}

TEST_F(ProjectPartLinksRoad, TheSurveysFolderListsItsSurveysAndLeadsToThem) {
  Session([](TUser& user) {
    OpenPart(user, "Surveys", "Site safety");
    EXPECT_NE(user.PageText().find("Supplier qualification"), std::string::npos);
    user.ClickPage("Site safety");
    user.WaitForPageText("Edit Questionnaire");
    EXPECT_TRUE(user.RowHighlighted("Site safety"));
    // Its trail leads back to the folder.
    user.ClickPage("Surveys");
    user.WaitForPageText("Supplier qualification");
    EXPECT_TRUE(user.RowHighlighted("Surveys"));
  });
}

// A report's page is drawn again from the project's data on its Refresh.
TEST_F(ProjectPartLinksRoad, AReportsRefreshShowsTheReportAgain) {
  Session([](TUser& user) {
    OpenPart(user, "Reports", "Project Summary");
    user.ExpandRow("Reports");
    user.ClickRow("Project Summary");
    user.WaitForPageText("Project Summary: P-101 Steel tender");
    EXPECT_TRUE(RefreshPage(user)) << "the report was not shown again";
    user.WaitForPageText("Project Summary: P-101 Steel tender");
    EXPECT_TRUE(user.RowHighlighted("Project Summary"));
  });
}

}  // namespace
