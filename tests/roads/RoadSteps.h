#pragma once
// Steps that many roads walk the same way, made of what a user does.

#include <string>

#include "tests/driver/UserDriver.h"

namespace road_steps {

// The tree down to a current project, and its page.
inline void OpenProject(user_driver::TUser& user, const std::string& row, const std::string& id) {
  user.ExpandRow("Projects");
  user.ExpandRow("Current Projects");
  user.ClickRow(row);
  user.WaitForPageText("Project id\t" + id);
}

}  // namespace road_steps
