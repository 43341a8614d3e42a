// The program at rest on the sample subdomain's main pages: with nothing clicked it sends no
// request (a live page only its polls) and its idle pass sleeps; and on the pages that once held
// it busy, a click opens the Action menu at once and a click on another tree row changes the page.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "tests/driver/UserDriver.h"

namespace {

using user_driver::TUser;
using Clock = std::chrono::steady_clock;

class AtRestRoad : public user_driver::TUserRoad {
protected:
  static constexpr int RestSeconds = 10;

  // What the program did over the rest, after what opening the page asked has settled.
  static TUser::TRestFigures Rest(TUser& user) {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const TUser::TRestFigures before = user.RestFigures();
    std::this_thread::sleep_for(std::chrono::seconds(RestSeconds));
    const TUser::TRestFigures after = user.RestFigures();
    return {after.IdlePasses - before.IdlePasses, after.RequestsSent - before.RequestsSent,
            after.CpuSeconds - before.CpuSeconds};
  }
  static void OpenLivePage(TUser& user, const std::string& project, const std::string& title) {
    user.ExpandRow("Projects");
    user.ExpandRow("Current Projects");
    user.ExpandRow(project);
    user.ClickRow("Live Event");
    user.WaitForPageText(title);
  }
  // The Action menu opens by a click, whatever the page keeps doing, well within a wait a frozen
  // window never meets.
  static void ActionMenuOpens(TUser& user) {
    const auto start = Clock::now();
    EXPECT_FALSE(user.MenuItems("Action").empty());
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count(), 10);
  }
};

TEST_F(AtRestRoad, QuietPagesSendNothingAndTheirIdlePassSleeps) {
  struct TPage {
    const char* Name;
    std::function<void(TUser&)> Open;
  };
  const TPage pages[] = {
      {"the connection page", [](TUser&) {}},
      {"a project page",
       [](TUser& user) {
         user.ExpandRow("Projects");
         user.ExpandRow("Current Projects");
         user.ClickRow("P-101 Steel tender");
         user.WaitForPageText("Project id\tP-101");
       }},
      {"the supplier tab",
       [](TUser& user) {
         user.ClickRow("Local stand-in");
         user.Click("Supplier Information Management");
         user.WaitForPageText("Supplier Management Dashboard");
       }},
      {"the contract module",
       [](TUser& user) {
         user.Click("Contract Management");
         user.WaitForRow("My Contracts");
       }},
  };
  Session([&](TUser& user) {
    for (const TPage& page : pages) {
      page.Open(user);
      const TUser::TRestFigures rest = Rest(user);
      EXPECT_EQ(rest.RequestsSent, 0) << page.Name;
      // A pass after each of the few outside events (a page's caret, a clock); a spinning pass
      // runs thousands.
      EXPECT_LE(rest.IdlePasses, 10u * RestSeconds) << page.Name;
      std::printf("at rest on %s: %llu idle passes, %.3f s CPU in %d s\n", page.Name,
                  static_cast<unsigned long long>(rest.IdlePasses), rest.CpuSeconds, RestSeconds);
    }
  });
}

TEST_F(AtRestRoad, LivePagesOnlyPollAndTakeClicksAtOnce) {
  const struct {
    const char* Project;
    const char* Title;
  } lives[] = {{"P-620 Steel auction", "(live)"}, {"P-630 Corrugated sheets auction", "(live)"}};
  for (const auto& live : lives) {
    Session([&](TUser& user) {
      OpenLivePage(user, live.Project, live.Title);
      const TUser::TRestFigures rest = Rest(user);
      // The poller asks once a second at most.
      EXPECT_LE(rest.RequestsSent, RestSeconds + 2) << live.Project;
      EXPECT_LE(rest.IdlePasses, 100u * RestSeconds) << live.Project;
      std::printf("at rest on %s's live page: %lld requests, %llu idle passes, %.3f s CPU in %d s\n", live.Project,
                  static_cast<long long>(rest.RequestsSent), static_cast<unsigned long long>(rest.IdlePasses),
                  rest.CpuSeconds, RestSeconds);
      ActionMenuOpens(user);
      user.ClickRow("P-101 Steel tender");
      user.WaitForPageText("Project id\tP-101");
    });
  }
}

TEST_F(AtRestRoad, TheSupplierTabTakesClicksAtOnce) {
  Session([](TUser& user) {
    user.Click("Supplier Information Management");
    user.WaitForPageText("Supplier Management Dashboard");
    user.WaitForRow("Steel suppliers");
    const auto start = Clock::now();
    EXPECT_FALSE(user.MenuItems("File").empty());
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count(), 10);
    user.ClickRow("Steel suppliers");
    user.Click("Sourcing");
    user.ClickRow("Local stand-in");
    user.WaitForPageText("Subdomain\tsample");
  });
}

}  // namespace
