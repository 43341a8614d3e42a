// Saves that fail because the service has gone or answers with an error: the window that was
// saving stays open with what the user typed and says what failed; once the service answers again
// the same window saves, and the next session sees the object stored once.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/driver/UserDriver.h"
#include "tests/roads/RoadSteps.h"

namespace {

using road_steps::OpenProject;
using user_driver::TUser;

// How the service fails the save.
enum class TSaveFailure { Stopped, Answers500 };

// Each road runs once for every TSaveFailure value, and the helpers read GetParam() to act on it.
// A save is walked in a fixed order: arm the failure, click the saving button, answer the message,
// check what was kept, bring the service back, click again. FinishThroughTheFailure does this for
// windows that save by "Finish"; the road whose window saves by "OK" calls the smaller helpers
// itself.
class SaveFailureRoad : public user_driver::TUserRoad, public ::testing::WithParamInterface<TSaveFailure> {
protected:
  // The next save meets the failure: the service stops, or its next answer is HTTP 500.
  void FailTheNextSave() {
    // Call this directly before the saving click: a queued 500 goes to the next answer, so another
    // request in between would use it up and the save would go through.
    if (GetParam() == TSaveFailure::Stopped)
      StopStandIn();
    else
      StandIn().QueueFault("500");
  }

  // The service answers again (an error answer is met once).
  void BringTheServiceBack() {
    // With Answers500 nothing is left to undo, as the failed save has already taken the one queued
    // fault.
    if (GetParam() == TSaveFailure::Stopped) RestartStandIn();
  }

  // The failed save's message, which names the cause, read and answered; the window it came from
  // is still there.
  void AnswerTheFailure(TUser& user, const std::string& window) {
    // A stopped service sends no HTTP status, so the message can only carry the connection error;
    // otherwise the status number itself is looked for.
    const std::string cause = GetParam() == TSaveFailure::Stopped ? "Couldn't connect to server" : "500";
    user.WaitForText("The system cannot communicate with the server.");
    // The whole text is fetched by its fixed sentence and has to be read before "OK" closes the
    // message.
    const std::string shown = user.ShownTextContaining("The system cannot communicate with the server.");
    EXPECT_NE(shown.find(cause), std::string::npos) << shown;
    user.Click("OK");
    // The message must be gone before the road goes on: Manage Sessions has an "OK" of its own,
    // and the next click on that caption is meant for it.
    user.WaitForTextGone("The system cannot communicate with the server.");
    user.WaitForWindow(window);
  }

  // Finish fails, the window keeps what was typed (checked by keeps), and Finish again saves once
  // the service answers.
  void FinishThroughTheFailure(TUser& user, const std::string& window, const std::function<void()>& keeps) {
    FailTheNextSave();
    user.Click("Finish");
    AnswerTheFailure(user, window);
    // Runs before the retry, so it sees what the failed save left in the window.
    keeps();
    BringTheServiceBack();
    // Returns right after the click; the caller waits for the window to close.
    user.Click("Finish");
  }
};

TEST_P(SaveFailureRoad, ANewContractStaysInItsWindowUntilTheServiceAnswers) {
  const std::string name = "Harbor Box Co. - strapping 2027";
  Session([&](TUser& user) {
    user.Click("Contract Management");
    user.WaitForRow("My Contracts");
    user.Click("New Contract");
    user.WaitForWindow("Contract Properties");
    user.Choose("Contract Type: *", "Master services agreement");
    user.TypeInto("Contract Name: *", name);
    user.TypeInto("Contract Description:", "Steel strapping, two sites.");
    FinishThroughTheFailure(user, "Contract Properties", [&] {
      EXPECT_EQ(user.FieldText("Contract Name: *"), name);
      EXPECT_EQ(user.FieldText("Contract Description:"), "Steel strapping, two sites.");
      EXPECT_EQ(user.FieldText("Contract Type: *"), "Master services agreement");
    });
    user.WaitForWindowGone("Contract Properties");
    user.WaitForRow(name);
  });
  Session([&](TUser& user) {
    user.Click("Contract Management");
    user.ExpandRow("My Contracts");
    user.ClickRow("Inbox");
    user.WaitForRow(name);
    // Had the failed attempt been stored as well as the retry, the name would show in two rows.
    EXPECT_EQ(user.RowsShowing(name), 1);
  });
}

TEST_P(SaveFailureRoad, AProjectsFieldsStayInTheirWindowUntilTheServiceAnswers) {
  Session([&](TUser& user) {
    OpenProject(user, "P-101 Steel tender", "P-101");
    user.ChooseMenu({"Action", "Project Fields"});
    user.WaitForWindow("Project Fields Setup");
    user.WaitForRow("Cost centre: *");
    user.ClickCell("Cost centre: *", 1);
    user.Type("CC-5150");
    // Ends the typing in the cell before "Finish" is clicked.
    user.Press("Return");
    FinishThroughTheFailure(user, "Project Fields Setup",
                            [&] { EXPECT_EQ(user.CellText("Cost centre: *", 1), "CC-5150"); });
    user.WaitForWindowGone("Project Fields Setup");
  });
  Session([&](TUser& user) {
    OpenProject(user, "P-101 Steel tender", "P-101");
    user.ChooseMenu({"Action", "Project Fields"});
    user.WaitForWindow("Project Fields Setup");
    user.WaitForRow("Cost centre: *");
    EXPECT_EQ(user.CellText("Cost centre: *", 1), "CC-5150");
    user.Click("Cancel");
    user.WaitForWindowGone("Project Fields Setup");
  });
}

TEST_P(SaveFailureRoad, ANewCompanyStaysInItsWindowUntilTheServiceAnswers) {
  Session([&](TUser& user) {
    user.ChooseMenu({"Action", "Companies and Users"});
    user.WaitForWindow("Companies and Users");
    user.ChooseMenu({"Insert", "New Company"});
    user.WaitForText("Company Information");
    user.TypeInto("Company Name:", "Kestrel Pallets");
    user.TypeInto("Keywords:", "pallets crates");
    // The road waits for this window by its text "Company Information", but the failure check
    // needs its title, "New Company".
    FinishThroughTheFailure(user, "New Company", [&] {
      EXPECT_EQ(user.FieldText("Company Name:"), "Kestrel Pallets");
      EXPECT_EQ(user.FieldText("Keywords:"), "pallets crates");
    });
    user.WaitForTextGone("Company Information");
    user.WaitForRow("Kestrel Pallets");
    user.ChooseMenu({"File", "Exit"});
    user.WaitForWindowGone("Companies and Users");
  });
  Session([&](TUser& user) {
    user.ChooseMenu({"Action", "Companies and Users"});
    user.WaitForWindow("Companies and Users");
    user.WaitForRow("Kestrel Pallets");
    EXPECT_EQ(user.RowsShowing("Kestrel Pallets"), 1);
    user.ChooseMenu({"File", "Exit"});
    user.WaitForWindowGone("Companies and Users");
  });
}

TEST_P(SaveFailureRoad, ARenamedSessionStaysInManageSessionsUntilTheServiceAnswers) {
  // Shared by both sessions, so the second looks for the new name on the same scorecard where the
  // first changed it.
  const auto openLogistics = [](TUser& user) {
    user.Click("Scroll Right");
    user.Click("Supplier Performance Management");
    user.ExpandRow("My Scorecards");
    user.ExpandRow("SC-2026-02 - Logistics partner review");
    user.ClickRow("SC-2026-02 - Logistics partner review");
    user.WaitForPageText("Logistics partner review");
  };
  Session([&](TUser& user) {
    openLogistics(user);
    user.Click("Manage Sessions...");
    user.WaitForWindow("Manage Sessions");
    user.DoubleClickRow("Second half 2026");
    user.WaitForWindow("Session Properties");
    user.TypeInto("Name:", "Second half 2026, carriers");
    user.Click("OK");
    user.WaitForWindowGone("Session Properties");
    // Armed only after Session Properties has closed, so its "OK" meets a working service and the
    // failure falls on the "OK" of Manage Sessions, which saves the rename.
    FailTheNextSave();
    user.Click("OK");
    AnswerTheFailure(user, "Manage Sessions");
    EXPECT_TRUE(user.RowShown("Second half 2026, carriers"));
    BringTheServiceBack();
    user.Click("OK");
    user.WaitForWindowGone("Manage Sessions");
  });
  Session([&](TUser& user) {
    openLogistics(user);
    user.ExpandRow("Sessions");
    user.WaitForRow("Second half 2026, carriers");
    EXPECT_EQ(user.RowsShowing("Second half 2026, carriers"), 1);
  });
}

// The empty prefix keeps the suite's name plain, giving names such as
// SaveFailureRoad.ANewContractStaysInItsWindowUntilTheServiceAnswers/ServiceStopped.
INSTANTIATE_TEST_SUITE_P(, SaveFailureRoad, ::testing::Values(TSaveFailure::Stopped, TSaveFailure::Answers500),
                         [](const ::testing::TestParamInfo<TSaveFailure>& info) {
                           // Names must be unique within the suite; a third TSaveFailure value
                           // would also get "ServiceAnswers500" here, so it needs its own branch.
                           return info.param == TSaveFailure::Stopped ? "ServiceStopped" : "ServiceAnswers500";
                         });

}  // namespace
