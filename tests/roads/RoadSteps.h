#pragma once
// Steps that many roads walk the same way, made of what a user does.

#include <chrono>
#include <string>
#include <thread>

#include "tests/driver/UserDriver.h"

namespace road_steps {

// The tree down to a current project, and its page.
inline void OpenProject(user_driver::TUser& user, const std::string& row, const std::string& id) {
  user.ExpandRow("Projects");
  user.ExpandRow("Current Projects");
  user.ClickRow(row);
  user.WaitForPageText("Project id\t" + id);
}

// The tree down to a survey of the steel tender, and its page once it shows that text.
inline void ShowSurveyPage(user_driver::TUser& user, const std::string& survey, const std::string& shows) {
  user.ExpandRow("Projects");
  user.ExpandRow("Current Projects");
  user.ExpandRow("P-101 Steel tender");
  user.ExpandRow("Surveys");
  user.ClickRow(survey);
  user.WaitForPageText(shows);
}

// Until the menu shows an enabled item of that caption (the commands follow what the page and
// the poller report); whether it did.
inline bool WaitForMenuItem(user_driver::TUser& user, const std::string& menu, const std::string& caption) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(user_driver::TUser::WaitMs);
  while (true) {
    for (const user_driver::TUser::TShownItem& item : user.MenuItems(menu))
      if (item.Caption == caption && item.Enabled) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
}

}  // namespace road_steps
