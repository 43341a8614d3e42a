// The program ended by the desktop (a logout, `kill`) while a dialog is open: it ends, the dialog
// as cancelled and the main window as closed by the user, whose layout the next session shows.

#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "tests/driver/UserDriver.h"

namespace {

using user_driver::TUser;

class EndRoad : public user_driver::TUserRoad {
protected:
  EndRoad() { EndsOnTerminationSignals = true; }
};

TEST_F(EndRoad, ASignalEndsTheProgramWithADialogOpenAndTheLayoutIsKept) {
  // The session sees the Navigation pane as the last one left it, turns it over, opens a dialog,
  // types into it and is ended by the signal; the dialog's edit was never saved.
  const auto walk = [](TUser& user, bool navigationShown, int signal) {
    user.WaitForRow("Projects");
    EXPECT_EQ(user.TextShown("Navigation"), navigationShown);
    user.ExpandRow("Projects");
    user.ExpandRow("Current Projects");
    user.ClickRow("P-101 Steel tender");
    user.WaitForPageText("Project id\tP-101");
    user.ChooseMenu({"Action", "Project Fields"});
    user.WaitForWindow("Project Fields Setup");
    user.WaitForRow("Cost centre: *");
    EXPECT_EQ(user.CellText("Cost centre: *", 1), "");
    if (signal == 0) return;
    user.Click("Cancel");
    user.WaitForWindowGone("Project Fields Setup");
    user.ChooseMenu({"View", "Navigation"});
    if (navigationShown)
      user.WaitForTextGone("Navigation");
    else
      user.WaitForText("Navigation");
    user.ChooseMenu({"Action", "Project Fields"});
    user.WaitForWindow("Project Fields Setup");
    user.ClickCell("Cost centre: *", 1);
    user.Type("CC-unsaved");
    user.EndBySignal(signal);
  };
  Session([&](TUser& user) { walk(user, true, SIGTERM); });
  Session([&](TUser& user) { walk(user, false, SIGINT); });
  Session([&](TUser& user) {
    walk(user, true, 0);
    user.Click("Cancel");
    user.WaitForWindowGone("Project Fields Setup");
  });
}

}  // namespace
