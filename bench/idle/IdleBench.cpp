// The program at rest: each module's main page opened through the user's driver, then 30 s with
// nothing clicked, measuring the program's own CPU time, its idle passes and the requests it
// sends. Goal: at most 1 % of a core and no request on the quiet pages; on the live pages only
// the poller's work (at most one poll a second). Prints one row a page.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "tests/driver/UserDriver.h"

namespace {

using user_driver::TUser;

constexpr int MeasureSeconds = 30;

struct TPage {
  const char* Name;
  bool Live;
  std::function<void(TUser&)> Open;
};

void OpenCurrentProjects(TUser& user) {
  user.ExpandRow("Projects");
  user.ExpandRow("Current Projects");
}

class IdleBench : public user_driver::TUserRoad {};

TEST_F(IdleBench, EachMainPageAtRest) {
  const TPage pages[] = {
      {"connection page", false, [](TUser&) {}},
      {"project page", false,
       [](TUser& user) {
         OpenCurrentProjects(user);
         user.ClickRow("P-101 Steel tender");
         user.WaitForPageText("Project id\tP-101");
       }},
      {"supplier tab", false,
       [](TUser& user) {
         user.ClickRow("Local stand-in");
         user.Click("Supplier Information Management");
         user.WaitForPageText("Supplier Management Dashboard");
       }},
      {"contract module", false,
       [](TUser& user) {
         user.Click("Contract Management");
         user.WaitForRow("My Contracts");
       }},
      {"P-630 live event", true,
       [](TUser& user) {
         user.Click("Sourcing");
         user.ExpandRow("P-630 Corrugated sheets auction");
         user.ClickRow("Live Event");
         user.WaitForPageText("(live)");
       }},
  };
  std::printf("%-22s %10s %10s %12s\n", "page", "cpu %", "requests", "idle passes");
  Session([&](TUser& user) {
    OpenCurrentProjects(user);
    user.ClickRow("Local stand-in");
    user.WaitForPageText("Subdomain\tsample");
    for (const TPage& page : pages) {
      page.Open(user);
      std::this_thread::sleep_for(std::chrono::seconds(3));
      const TUser::TRestFigures before = user.RestFigures();
      std::this_thread::sleep_for(std::chrono::seconds(MeasureSeconds));
      const TUser::TRestFigures after = user.RestFigures();
      const double cpu = 100.0 * (after.CpuSeconds - before.CpuSeconds) / MeasureSeconds;
      const long long requests = after.RequestsSent - before.RequestsSent;
      std::printf("%-22s %10.2f %10lld %12llu\n", page.Name, cpu, requests,
                  static_cast<unsigned long long>(after.IdlePasses - before.IdlePasses));
      std::fflush(stdout);
      if (page.Live) {
        EXPECT_LE(requests, MeasureSeconds + 1) << page.Name;
      } else {
        EXPECT_EQ(requests, 0) << page.Name;
        EXPECT_LE(cpu, 1.0) << page.Name;
      }
    }
  });
  // The Dutch live page, in a session of its own (its tree row is above P-630's).
  Session([&](TUser& user) {
    OpenCurrentProjects(user);
    user.ExpandRow("P-620 Steel auction");
    user.ClickRow("Live Event");
    user.WaitForPageText("(live)");
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const TUser::TRestFigures before = user.RestFigures();
    std::this_thread::sleep_for(std::chrono::seconds(MeasureSeconds));
    const TUser::TRestFigures after = user.RestFigures();
    const long long requests = after.RequestsSent - before.RequestsSent;
    std::printf("%-22s %10.2f %10lld %12llu\n", "P-620 Dutch live page",
                100.0 * (after.CpuSeconds - before.CpuSeconds) / MeasureSeconds, requests,
                static_cast<unsigned long long>(after.IdlePasses - before.IdlePasses));
    EXPECT_LE(requests, MeasureSeconds + 1);
  });
}

}  // namespace
