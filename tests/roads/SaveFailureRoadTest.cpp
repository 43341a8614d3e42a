// Saves that fail because the service has gone: the window that was saving stays open with what
// the user typed and says what failed; once the service is back the same window saves, and the
// next session sees the object stored once.

#include <gtest/gtest.h>

#include <string>

#include "tests/driver/UserDriver.h"
#include "tests/roads/RoadSteps.h"

namespace {

using road_steps::OpenProject;
using user_driver::TUser;

class SaveFailureRoad : public user_driver::TUserRoad {
protected:
  // The failed save's message, read and answered; the window it came from is still there.
  static void AnswerTheFailure(TUser& user, const std::string& window) {
    user.WaitForText("Couldn't connect to server");
    user.Click("OK");
    user.WaitForTextGone("Couldn't connect to server");
    user.WaitForWindow(window);
  }
};

TEST_F(SaveFailureRoad, ANewContractStaysInItsWindowUntilTheServiceIsBack) {
  const std::string name = "Harbor Box Co. - strapping 2027";
  Session([&](TUser& user) {
    user.Click("Contract Management");
    user.WaitForRow("My Contracts");
    user.Click("New Contract");
    user.WaitForWindow("Contract Properties");
    user.Choose("Contract Type: *", "Master services agreement");
    user.TypeInto("Contract Name: *", name);
    user.TypeInto("Contract Description:", "Steel strapping, two sites.");
    StopStandIn();
    user.Click("Finish");
    AnswerTheFailure(user, "Contract Properties");
    EXPECT_EQ(user.FieldText("Contract Name: *"), name);
    EXPECT_EQ(user.FieldText("Contract Description:"), "Steel strapping, two sites.");
    EXPECT_EQ(user.FieldText("Contract Type: *"), "Master services agreement");

    RestartStandIn();
    user.Click("Finish");
    user.WaitForWindowGone("Contract Properties");
    user.WaitForRow(name);
  });
  Session([&](TUser& user) {
    user.Click("Contract Management");
    user.ExpandRow("My Contracts");
    user.ClickRow("Inbox");
    user.WaitForRow(name);
    EXPECT_EQ(user.RowsShowing(name), 1);
  });
}

TEST_F(SaveFailureRoad, AProjectsFieldsStayInTheirWindowUntilTheServiceIsBack) {
  Session([&](TUser& user) {
    OpenProject(user, "P-101 Steel tender", "P-101");
    user.ChooseMenu({"Action", "Project Fields"});
    user.WaitForWindow("Project Fields Setup");
    user.WaitForRow("Cost centre: *");
    user.ClickCell("Cost centre: *", 1);
    user.Type("CC-5150");
    user.Press("Return");
    StopStandIn();
    user.Click("Finish");
    AnswerTheFailure(user, "Project Fields Setup");
    EXPECT_EQ(user.CellText("Cost centre: *", 1), "CC-5150");

    RestartStandIn();
    user.Click("Finish");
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

TEST_F(SaveFailureRoad, ANewCompanyStaysInItsWindowUntilTheServiceIsBack) {
  Session([&](TUser& user) {
    user.ChooseMenu({"Action", "Companies and Users"});
    user.WaitForWindow("Companies and Users");
    user.ChooseMenu({"Insert", "New Company"});
    user.WaitForText("Company Information");
    user.TypeInto("Company Name:", "Kestrel Pallets");
    user.TypeInto("Keywords:", "pallets crates");
    StopStandIn();
    user.Click("Finish");
    AnswerTheFailure(user, "New Company");
    EXPECT_EQ(user.FieldText("Company Name:"), "Kestrel Pallets");
    EXPECT_EQ(user.FieldText("Keywords:"), "pallets crates");

    RestartStandIn();
    user.Click("Finish");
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

}  // namespace
