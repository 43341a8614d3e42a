// The page census: one node of each kind the navigation shows on the sample subdomain, reached by
// clicks in the tree; on its page every link and button a user sees is clicked, and what happened is
// written to a table in the build folder (page-census.tsv). A link that does nothing, or that answers
// with "not found", "not available" or an error, fails its kind; one the page offers disabled passes
// when the page says why.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/TestPaths.h"
#include "tests/driver/PageCensus.h"
#include "tests/driver/UserDriver.h"
#include "tests/roads/RoadSteps.h"

namespace {

namespace fs = std::filesystem;
using user_driver::TPageControl;
using user_driver::TUser;
using Clock = std::chrono::steady_clock;

// Where a kind's node is and how it is known: the rows expanded on the way to it (once per session),
// the row clicked, a text its page shows; and a row of the same tree whose page shows another text,
// to leave the node's page and come back to it.
struct TNode {
  std::string Kind = {};
  std::vector<std::string> Expand = {};
  std::string Row = {};
  std::string Shows = {};
  std::string AwayRow = "Local stand-in";
  std::string AwayShows = "Subdomain version";
  // Opens the window whose tree holds the node, from the main window's page of the node before;
  // and closes it again after the node's links.
  std::function<void(TUser&)> OpenWindow = {};
  std::function<void(TUser&)> CloseWindow = {};
  // Links left out, by their text, with the reason a click on them shows nothing new.
  std::map<std::string, std::string> Skip = {};
};

// What a click did, as a user tells it.
struct TOutcome {
  // "window", "file", "page", "view" (lists in place of a page), "action", "disabled", "left out",
  // "gone" (a control of a state the clicks before ended), "nothing".
  std::string What;
  std::string Detail;  // the window's caption, the file, the page's title, the status text
  bool Fault = false;
};

// Texts that a page or window shows for a link that did not work.
const std::vector<std::string> FaultTexts = {"not found", "not available", "cannot be followed", "cannot be read",
                                             "Service error", "service error", "Access violation", "Error"};

// The page's text without figures, so that a clock or countdown on a live page is not a change.
std::string Steady(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c < '0' || c > '9') out += c;
  return out;
}

// The page's title: its first line after the trail of the pages above it ("A › B ›").
std::string PageTitle(const std::string& text) {
  std::istringstream in(text);
  std::string first;
  for (std::string line; std::getline(in, line);) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    if (first.empty()) first = line;
    if (line.find("\u203a") == std::string::npos) return line.substr(0, 80);
  }
  return first.substr(0, 80);
}

// The fault texts a text shows that the text before did not.
std::string NewFaultText(const std::string& before, const std::string& after) {
  for (const std::string& fault : FaultTexts) {
    size_t at = after.find(fault);
    if (at == std::string::npos || before.find(fault) != std::string::npos) continue;
    const size_t start = after.rfind('\n', at);
    const size_t end = after.find('\n', at);
    return after.substr(start == std::string::npos ? 0 : start + 1,
                        (end == std::string::npos ? after.size() : end) - (start == std::string::npos ? 0 : start + 1));
  }
  return {};
}

std::string Cell(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

class PageCensus : public user_driver::TUserRoad {
protected:
  // The table's rows of this test; the whole table is made again from every test's rows.
  struct TRow {
    std::string Kind, Node, Link, What, Detail;
  };

  static std::string TableFolder() { return std::string(test_paths::BuiltPath("census")); }

  // The rows of this test go to a file of their own (the shards run side by side); the table is
  // made of all of them, its rows in the order of the kinds' files.
  void WriteTable(const std::string& name, const std::vector<TRow>& rows) {
    const fs::path folder = fs::path(TableFolder()) / "page-census.d";
    fs::create_directories(folder);
    {
      std::ofstream out(folder / (name + ".tsv"), std::ios::binary);
      for (const TRow& row : rows)
        out << Cell(row.Kind) << '\t' << Cell(row.Node) << '\t' << Cell(row.Link) << '\t' << Cell(row.What) << '\t'
            << Cell(row.Detail) << '\n';
    }
    std::vector<fs::path> parts;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() == ".tsv") parts.push_back(entry.path());
    std::sort(parts.begin(), parts.end());
    const fs::path table = fs::path(TableFolder()) / "page-census.tsv";
    const fs::path part = fs::path(TableFolder()) / ("page-census.tsv." + name);
    {
      std::ofstream out(part, std::ios::binary);
      out << "page kind\tnode\tlink\twhat happened\tdetail\n";
      for (const fs::path& file : parts) {
        std::ifstream in(file, std::ios::binary);
        out << std::string(std::istreambuf_iterator<char>(in), {});
      }
    }
    fs::rename(part, table);
  }

  // What is shown before a click, to tell what the click changed.
  struct TSeen {
    std::string Page;
    std::string Identity;
    std::multiset<std::string> Windows;
    std::string Status;
    size_t Opened = 0;
  };

  TSeen Look(TUser& user) {
    TSeen seen;
    seen.Page = user_driver::ShownPageText(user);
    seen.Identity = user_driver::ShownPageIdentity(user);
    const std::vector<std::string> captions = user.WindowCaptions();
    seen.Windows = {captions.begin(), captions.end()};
    seen.Status = user.StatusText();
    seen.Opened = OpenedFiles(0, 0).size();
    return seen;
  }

  static std::string NewWindow(const std::multiset<std::string>& before, const std::vector<std::string>& now) {
    std::multiset<std::string> left = before;
    for (const std::string& caption : now) {
      auto at = left.find(caption);
      if (at != left.end()) left.erase(at);
      else return caption.empty() ? std::string("(untitled)") : caption;
    }
    return {};
  }

  // Closes what the click opened as a user does: Escape (a dialog's Cancel, a question's No), else
  // the title bar's close button of the window.
  void CloseOpened(TUser& user, const TSeen& before) {
    for (int attempt = 0; attempt < 6; ++attempt) {
      const std::string opened = NewWindow(before.Windows, user.WindowCaptions());
      if (opened.empty()) return;
      if (attempt % 2 == 0) user.Press("Escape");
      else user.CloseWindow(opened);
      const auto deadline = Clock::now() + std::chrono::seconds(3);
      while (Clock::now() < deadline && NewWindow(before.Windows, user.WindowCaptions()) == opened)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const std::string left = NewWindow(before.Windows, user.WindowCaptions());
    if (!left.empty()) user.Fail("the window \"" + left + "\" a page link opened does not close", user_driver::TWhere::current());
  }

  // Clicks the link and waits until something shows that it did something (or the wait ends).
  TOutcome ClickAndSee(TUser& user, const TNode& node, const TPageControl& control) {
    const TSeen before = Look(user);
    user.ClickPage(control.Text);
    auto deadline = Clock::now() + std::chrono::seconds(15);
    TOutcome outcome{"nothing", "", true};
    bool actionSeen = false;
    std::string actionStatus;
    while (Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const std::string opened = NewWindow(before.Windows, user.WindowCaptions());
      if (!opened.empty()) {
        // A window shows its first words a moment after it opens.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        outcome = {"window", opened, false};
        for (const std::string& fault : FaultTexts) {
          const std::string shown = user.ShownTextContaining(fault);
          if (!shown.empty() && before.Page.find(shown) == std::string::npos) {
            outcome = {"window", opened + ": " + shown, true};
            break;
          }
        }
        CloseOpened(user, before);
        break;
      }
      const std::string identity = user_driver::ShownPageIdentity(user);
      if (identity.empty()) {
        outcome = {"view", "a view of lists instead of a page", false};
        break;
      }
      if (OpenedFiles(0, 0).size() > before.Opened) {
        const std::vector<std::string> files = OpenedFiles(0, 0);
        outcome = {"file", fs::path(files.back()).filename().string(), false};
        break;
      }
      const std::string page = user_driver::ShownPageText(user);
      // A page being replaced reads empty for a moment.
      if (page.empty()) continue;
      if (Steady(page) != Steady(before.Page)) {
        const std::string fault = NewFaultText(before.Page, page);
        outcome = {"page", fault.empty() ? PageTitle(page) : fault, !fault.empty()};
        break;
      }
      if (identity != before.Identity) {
        // Loaded again: its text is told from the old one once it shows.
        std::string again = user_driver::ShownPageText(user);
        for (int i = 0; i < 50 && again.empty(); ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          again = user_driver::ShownPageText(user);
        }
        const std::string fault = NewFaultText(before.Page, again);
        outcome = {"page", (fault.empty() ? "loaded again: " + PageTitle(again) : fault), !fault.empty()};
        break;
      }
      // The status bar tells of a request on its way ("Receiving..."); what the action shows
      // follows it, so it counts only once nothing else has shown.
      const std::string status = user.StatusText();
      if (status != before.Status && !actionSeen) {
        actionSeen = true;
        actionStatus = status;
        const auto settle = Clock::now() + std::chrono::seconds(6);
        if (settle < deadline) deadline = settle;
      }
    }
    if (outcome.What == "nothing" && actionSeen) {
      const std::string fault = NewFaultText(before.Status, actionStatus);
      outcome = {"action", actionStatus, !fault.empty()};
    }
    // A window may open a moment after the first sign of the action (a request answered first).
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (!NewWindow(before.Windows, user.WindowCaptions()).empty()) {
      if (outcome.What != "window") outcome = {"window", NewWindow(before.Windows, user.WindowCaptions()), false};
      CloseOpened(user, before);
    }
    // Back to the node's page where the click left it.
    if (user_driver::ShownPageIdentity(user).empty() || Steady(user_driver::ShownPageText(user)) != Steady(before.Page))
      Return(user, node);
    return outcome;
  }

  static bool Shown(TUser& user, const std::string& text) {
    for (const TPageControl& control : user_driver::ShownPageControls(user))
      if (control.Text == text) return true;
    return false;
  }

  void Return(TUser& user, const TNode& node) {
    Show(user, node.AwayRow, node.AwayShows);
    Show(user, node.Row, node.Shows);
  }

  // A click on the row and its page: the page before may show the text too, so the row's page is
  // the one loaded after the click.
  static void Show(TUser& user, const std::string& row, const std::string& shows) {
    const std::string before = user_driver::ShownPageIdentity(user);
    user.ClickRow(row);
    for (int i = 0; i < 50 && user_driver::ShownPageIdentity(user) == before; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Empty: the row shows a view of lists, no page.
    if (!shows.empty()) user.WaitForPageText(shows);
  }

  // One session walks the kinds of the group in order, each from where the one before left.
  void Walk(const std::string& name, const std::vector<TNode>& nodes) {
    std::vector<TRow> rows;
    const std::string partial = TableFolder() + "/page-census.d/.session-" + name;
    fs::create_directories(TableFolder() + "/page-census.d");
    Session([&](TUser& user) {
      std::ofstream log(partial, std::ios::binary | std::ios::trunc);
      for (const TNode& node : nodes) {
        if (node.OpenWindow) node.OpenWindow(user);
        for (const std::string& row : node.Expand) user.ExpandRow(row);
        Show(user, node.Row, node.Shows);
        const std::vector<TPageControl> controls = user_driver::ShownPageControls(user);
        if (controls.empty()) log << Cell(node.Kind) << '\t' << Cell(node.Row) << "\t\t(no links)\t\n" << std::flush;
        for (const TPageControl& control : controls) {
          TOutcome outcome;
          if (auto skip = node.Skip.find(control.Text); skip != node.Skip.end())
            outcome = {"left out", skip->second, false};
          else if (!Shown(user, control.Text))
            // A control of a state the clicks before left (an in-page form they closed).
            outcome = {"gone", "not shown any more", false};
          else if (!control.Enabled)
            outcome = {"disabled", control.Reason, control.Reason.empty()};
          else
            outcome = ClickAndSee(user, node, control);
          log << Cell(node.Kind) << '\t' << Cell(node.Row) << '\t' << Cell(control.Text) << '\t' << outcome.What << '\t'
              << Cell(outcome.Detail) << '\n'
              << std::flush;
          EXPECT_FALSE(outcome.Fault) << node.Kind << " (" << node.Row << "): the " << control.Kind << " \""
                                      << control.Text << "\" " << (outcome.What == "nothing" ? "did nothing" : outcome.What)
                                      << (outcome.Detail.empty() ? "" : ": " + outcome.Detail);
        }
        if (node.CloseWindow) node.CloseWindow(user);
      }
    });
    // The session's process wrote its rows as it went; what it reached is in the table even when
    // it failed on the way.
    std::ifstream in(partial, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> cells;
      std::istringstream split(line);
      for (std::string cell; std::getline(split, cell, '\t');) cells.push_back(cell);
      cells.resize(5);
      rows.push_back({cells[0], cells[1], cells[2], cells[3], cells[4]});
    }
    WriteTable(name, rows);
  }
};

// The connection, the project lists and a project.
TEST_F(PageCensus, ConnectionAndProjects) {
  Walk("1-connection-and-projects",
       {{.Kind = "connection", .Expand = {"Projects", "Current Projects"}, .Row = "Local stand-in", .Shows = "Subdomain version",
         .AwayRow = "Current Projects", .AwayShows = "Corrugated sheets auction"},
        {.Kind = "projects", .Row = "Current Projects", .Shows = "Corrugated sheets auction"},
        {.Kind = "historical projects", .Row = "Historical Projects", .Shows = "Historical Projects"},
        {.Kind = "task list", .Row = "Task List", .Shows = "Task List"},
        {.Kind = "project", .Row = "P-101 Steel tender", .Shows = "Project id\tP-101"}});
}

// The parts of a project under its node.
TEST_F(PageCensus, ProjectParts) {
  const std::vector<std::string> toProject = {"Projects", "Current Projects", "P-101 Steel tender"};
  Walk("2-project-parts",
       {{.Kind = "lots", .Expand = toProject, .Row = "Lots", .Shows = "Coils"},
        {.Kind = "attendees", .Row = "Attendees", .Shows = "Bea Bidder"},
        {.Kind = "documents", .Row = "Documents", .Shows = "Internal"},
        {.Kind = "attachments", .Row = "Attachments", .Shows = "Published"},
        {.Kind = "forum", .Row = "Forum", .Shows = "Ask a question"},
        {.Kind = "surveys", .Row = "Surveys", .Shows = "Supplier qualification"},
        {.Kind = "reports", .Row = "Reports", .Shows = "Project Summary"}});
}

// One element of each part of a project: a lot, an attendee, a document, an attachment, a survey and
// a report.
TEST_F(PageCensus, ProjectPartEntries) {
  const std::vector<std::string> toProject = {"Projects", "Current Projects", "P-101 Steel tender", "Lots"};
  Walk("3-project-part-entries",
       {{.Kind = "lot", .Expand = toProject, .Row = "1: Coils", .Shows = "Coils"},
        {.Kind = "attendee", .Expand = {"Attendees"}, .Row = "Bids Inc (Bea Bidder)", .Shows = "bea@bids.example"},
        {.Kind = "document", .Expand = {"Documents"}, .Row = "Internal", .Shows = "Internal"},
        {.Kind = "attachment", .Expand = {"Attachments"}, .Row = "Published", .Shows = "Published"},
        {.Kind = "survey", .Expand = {"Surveys"}, .Row = "Supplier qualification", .Shows = "Edit Questionnaire"},
        {.Kind = "report", .Expand = {"Reports"}, .Row = "Project Summary", .Shows = "Project Summary: P-101"}});
}

// The Dutch auction's live page and a project's award.
TEST_F(PageCensus, DutchLivePageAndAward) {
  Walk("4-dutch-live-page-and-award",
       {{.Kind = "Dutch live page", .Expand = {"Projects", "Current Projects", "P-620 Steel auction"},
         .Row = "Live Event", .Shows = "Steel tender auction (live)"},
        {.Kind = "award", .Expand = {"P-102 Paper tender"}, .Row = "Award", .Shows = "Award by supplier"}});
}

// A live event's page, polled by the program.
TEST_F(PageCensus, LiveEvent) {
  Walk("5-live-event", {{.Kind = "live event",
                         .Expand = {"Projects", "Current Projects", "P-630 Corrugated sheets auction"},
                         .Row = "Live Event", .Shows = "Corrugated sheets",
                         .Skip = {{"Corrugated sheets", "the lot the bid form shows already"},
                                  {"Submit Bid", "an empty bid: the page is shown again, as for a change of lot"}}}});
}

// The workflow window of a project, and the optimisation window's scenario and report pages.
TEST_F(PageCensus, WorkflowAndOptimisation) {
  const auto openWorkflow = [](TUser& user) {
    road_steps::OpenProject(user, "P-102 Paper tender", "P-102");
    user.ChooseMenu({"Action", "Project Management..."});
    user.WaitForWindow("Project Management -- Project #P-102");
    user.WaitForRow("Award decision");
  };
  const auto closeWorkflow = [](TUser& user) {
    user.ChooseMenu({"File", "Close"});
    user.WaitForWindowGone("Project Management -- Project #P-102");
  };
  const auto openOptimisation = [](TUser& user) {
    user.ClickRow("P-101 Steel tender");
    user.WaitForPageText("Project id\tP-101");
    user.ChooseMenu({"Action", "Optimization..."});
    user.WaitForPageText("Items\t");
  };
  Walk("6-workflow-and-optimisation",
       {{.Kind = "workflow", .Row = "Award decision", .Shows = "Award decision", .AwayRow = "Preliminary bids",
         .AwayShows = "Preliminary bids", .OpenWindow = openWorkflow, .CloseWindow = closeWorkflow},
        {.Kind = "optimisation scenario", .Row = "Lowest cost", .Shows = "Status\t", .AwayRow = "My Scenarios",
         .AwayShows = "Lowest cost", .OpenWindow = openOptimisation},
        {.Kind = "optimisation report", .Expand = {"Lowest cost"}, .Row = "Award Report",
         .Shows = "Award Report: Lowest cost", .AwayRow = "My Scenarios", .AwayShows = "Lowest cost",
         .CloseWindow = [](TUser& user) { user.ChooseMenu({"File", "Close"}); }}});
}

// The supplier information module's page (its categories and companies are lists, and a company
// opens in a window of its own: the dashboard's links open them).
TEST_F(PageCensus, CompanyPages) {
  const auto openModule = [](TUser& user) {
    user.Click("Supplier Information Management");
    user.WaitForRow("Steel suppliers");
  };
  Walk("7-company-pages",
       {{.Kind = "supplier dashboard", .Row = "Dashboard", .Shows = "Supplier Management Dashboard",
         .AwayRow = "Classifications", .AwayShows = "", .OpenWindow = openModule}});
}

// The contract pages: the dashboard, a folder and a contract.
TEST_F(PageCensus, ContractPages) {
  const auto openModule = [](TUser& user) {
    user.Click("Contract Management");
    user.WaitForRow("My Contracts");
  };
  Walk("8-contract-pages",
       {{.Kind = "contract dashboard", .Row = "My Contracts", .Shows = "Dashboard", .AwayRow = "Contracts Assigned to Me",
         .AwayShows = "Contracts Assigned to Me", .OpenWindow = openModule},
        {.Kind = "contract folder", .Expand = {"All Contracts"}, .Row = "Inbox", .Shows = "All Contracts > Inbox",
         .AwayRow = "My Contracts", .AwayShows = "Dashboard"},
        // A contract is a row of its folder's list.
        {.Kind = "contract", .Row = "Northwind Packaging - corrugated cartons 2026", .Shows = "Contract Type",
         .AwayRow = "Inbox", .AwayShows = "All Contracts > Inbox"}});
}

// The supplier performance pages: the module's page, a scorecard, a session and a report of the
// reports window.
TEST_F(PageCensus, ScorecardPages) {
  const auto openModule = [](TUser& user) {
    user.Click("Scroll Right");
    user.Click("Supplier Performance Management");
    user.WaitForRow("My Scorecards");
  };
  const std::string logistics = "SC-2026-02 - Logistics partner review";
  const std::string steel = "SC-2026-01 - Steel supplier performance 2026";
  const std::string away = "Supplier Performance Management", awayShows = "Future sessions";
  Walk("9-scorecard-pages",
       {{.Kind = "performance dashboard", .Row = away, .Shows = awayShows, .AwayRow = "My Scorecards",
         .AwayShows = "Logistics partner review", .OpenWindow = openModule},
        {.Kind = "scorecard", .Expand = {"My Scorecards", logistics}, .Row = logistics,
         .Shows = "Logistics partner review", .AwayRow = away, .AwayShows = awayShows},
        {.Kind = "session", .Expand = {"Sessions"}, .Row = "Q1 2026 review", .Shows = "Manage evaluations",
         .AwayRow = away, .AwayShows = awayShows},
        {.Kind = "scorecard report", .Expand = {"Subject detail"}, .Row = "Nordwerk Components GmbH",
         .Shows = "Sheffield Sheet Ltd", .AwayRow = "Subject detail", .AwayShows = "",
         .OpenWindow = [steel](TUser& user) {
           user.ClickRow(steel);
           user.WaitForPageText("Quarterly rating of the sheet and coil suppliers");
           user.Click("Scorecard Reporting...");
           user.WaitForWindow("Supplier Performance Management Reports");
           user.WaitForPageText("Choose a report in the tree to see the current results.");
         },
         .CloseWindow = [](TUser& user) {
           user.CloseWindow("Supplier Performance Management Reports");
           user.WaitForWindowGone("Supplier Performance Management Reports");
         }}});
}

}  // namespace

