// A seeded random walk through the program on the sample subdomain: menu items, tree rows, the
// pages' links, the workspace tabs, and every window that opens answered by OK or Cancel. After each
// step the program must answer: its main thread may not stall (the turn of its event loop is
// measured on its own time, not the machine's). The seed is printed; QUARNEL_WALK_SEED replays a
// walk and QUARNEL_WALK_SECONDS sets its length (three minutes when unset). The steps taken go to
// the build folder (walk-steps.txt).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/TestPaths.h"
#include "tests/driver/PageCensus.h"
#include "tests/driver/UserDriver.h"
#include "tests/driver/WindowCensus.h"

namespace {

using user_driver::TUser;

// What a walk leaves alone: what ends the program or the session, deletes, sends or prints, and
// what hands the user to another program.
bool LeftAlone(const std::string& caption) {
  static const char* const Words[] = {"Exit",    "Delete",  "Remove",  "Log Off",  "Log Out", "Sign Out", "Disconnect",
                                      "Print",   "Close",   "Minimize", "Restore", "Upgrade", "Update",   "Publish",
                                      "Submit",  "Send",    "Award",   "Archive",  "Lock",    "Unlock",   "Clone",
                                      "Import",  "Export",  "Save",    "Purge",    "Reset",   "Withdraw", "Terminate",
                                      "Pause",   "Resume",  "Start",   "Stop",     "Contents", "Online",  "Web",
                                      "Language", "Excel",  "Word",    "E-mail",   "Email",   "Mail",     "Download",
                                      "Upload",  "Open in", "Sounds",  "Offline",  "Cancel"};
  for (const char* word : Words)
    if (caption.find(word) != std::string::npos) return true;
  return false;
}

unsigned SeedOfRun() {
  if (const char* seed = std::getenv("QUARNEL_WALK_SEED"); seed && *seed) return static_cast<unsigned>(std::strtoul(seed, nullptr, 10));
  return std::random_device()();
}

int SecondsOfRun() {
  if (const char* seconds = std::getenv("QUARNEL_WALK_SECONDS"); seconds && *seconds) return std::max(5, std::atoi(seconds));
  return 180;
}

std::string Joined(const std::vector<std::string>& path) {
  std::string out;
  for (const std::string& part : path) out += (out.empty() ? "" : " > ") + part;
  return out;
}

class RandomWalk : public user_driver::TUserRoad {};

TEST_F(RandomWalk, AnswersEveryStepOfASeededWalk) {
  const unsigned seed = SeedOfRun();
  const int seconds = SecondsOfRun();
  std::printf("random walk: seed %u, %d s (replay with QUARNEL_WALK_SEED=%u)\n", seed, seconds, seed);
  std::fflush(stdout);
  const std::string log = test_paths::BuiltPath("walk");
  Session([&](TUser& user) {
    std::mt19937 random(seed);
    const auto pick = [&random](size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random); };
    std::ofstream steps(log, std::ios::trunc);
    steps << "seed " << seed << "\n";
    user_driver::TMainThreadWatch watch(user);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (int step = 1; std::chrono::steady_clock::now() < deadline; ++step) {
      // What the last step opens may come a moment later (a page's link answers through the page,
      // after a request): the walk looks until the looks of over a second agree (several seconds
      // under a sanitizer, where a window a page link opens comes that much later).
      const int agreeingLooks = user_driver::SanitizerScaled(1200) / 400;
      user_driver::TOffered offered = user_driver::Offered(user);
      for (int look = 0, agreeing = 0; look < 10 * agreeingLooks && agreeing < agreeingLooks; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        const user_driver::TOffered again = user_driver::Offered(user);
        agreeing = again.WindowOver == offered.WindowOver && again.Over == offered.Over ? agreeing + 1 : 0;
        offered = again;
      }
      std::string what;
      if (offered.WindowOver) {
        const bool ok = pick(3) == 0;
        what = std::string(ok ? "OK" : "Cancel") + " on \"" + offered.Over + "\"";
        watch.SetStep("step " + std::to_string(step) + ": " + what);
        steps << step << "\t" << what << std::flush;
        for (const std::string& answer : user_driver::AnswerWindowsOver(user, ok)) steps << "; " << answer;
        steps << "\n";
      } else {
        std::vector<std::vector<std::string>> menus;
        for (const auto& path : offered.MenuPaths)
          if (std::none_of(path.begin(), path.end(), LeftAlone)) menus.push_back(path);
        std::vector<std::string> rows, tabs;
        std::copy_if(offered.Rows.begin(), offered.Rows.end(), std::back_inserter(rows), [](const std::string& r) { return !LeftAlone(r); });
        std::copy_if(offered.Tabs.begin(), offered.Tabs.end(), std::back_inserter(tabs), [](const std::string& t) { return !LeftAlone(t); });
        const size_t kind = pick(10);
        if (kind < 3 && !menus.empty()) {
          const std::vector<std::string> path = menus[pick(menus.size())];
          what = "menu " + Joined(path);
          watch.SetStep("step " + std::to_string(step) + ": " + what);
          steps << step << "\t" << what << "\n" << std::flush;
          user.ChooseMenu(path);
        } else if (kind < 5 && !rows.empty()) {
          const std::string row = rows[pick(rows.size())];
          what = "tree row " + row;
          watch.SetStep("step " + std::to_string(step) + ": " + what);
          steps << step << "\t" << what << "\n" << std::flush;
          user.ClickRow(row);
        } else if (kind < 6 && !offered.Expandable.empty()) {
          const std::string row = offered.Expandable[pick(offered.Expandable.size())];
          what = "expand " + row;
          watch.SetStep("step " + std::to_string(step) + ": " + what);
          steps << step << "\t" << what << "\n" << std::flush;
          user.ExpandRow(row);
        } else if (kind < 7 && !tabs.empty()) {
          const std::string tab = tabs[pick(tabs.size())];
          what = "tab " + tab;
          watch.SetStep("step " + std::to_string(step) + ": " + what);
          steps << step << "\t" << what << "\n" << std::flush;
          user.Click(tab);
        } else {
          std::vector<std::string> links;
          for (const user_driver::TPageControl& control : user_driver::ShownPageControls(user))
            links.push_back(control.Text);
          links.erase(std::remove_if(links.begin(), links.end(), LeftAlone), links.end());
          if (links.empty()) continue;
          const std::string link = links[pick(links.size())];
          what = "page link " + link;
          watch.SetStep("step " + std::to_string(step) + ": " + what);
          steps << step << "\t" << what << "\n" << std::flush;
          user.ClickPage(link);
        }
      }
      for (const std::string& stall : watch.TakeStalls())
        ADD_FAILURE() << stall << " (seed " << seed << ", replay with QUARNEL_WALK_SEED=" << seed << ")";
    }
    // The walk ends where a user can leave.
    user_driver::AnswerWindowsOver(user, false);
    steps << "longest turn of the main thread: " << watch.LongestTurnMs() << " ms\n";
  });
}

// The watch is no formality: a main thread held for longer than the limit is reported with the
// step it was held in, and one that turns freely is not.
TEST_F(RandomWalk, TheWatchReportsAMainThreadHeldPastItsLimit) {
  Session([](TUser& user) {
    user_driver::TMainThreadWatch watch(user, 500);
    watch.SetStep("at rest");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(watch.TakeStalls().empty());
    watch.SetStep("held");
    // below-user: the fault the watch exists to find, made on purpose
    // Past the limit also where a sanitizer scales it five times.
    user.LookAtShown([] { std::this_thread::sleep_for(std::chrono::milliseconds(3000)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::vector<std::string> stalls = watch.TakeStalls();
    ASSERT_EQ(stalls.size(), 1u);
    EXPECT_EQ(stalls[0].rfind("held: ", 0), 0u) << stalls[0];
  });
}

}  // namespace
