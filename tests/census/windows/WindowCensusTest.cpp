// The census of the program's windows on the sample subdomain: each window is opened through the
// menu, tool button, tree node or page link a user opens it by, walked control by control (every
// edit typed into, every check box clicked on its mark, every drop-down opened and an item picked,
// every grid cell's editor opened, every tab shown) and cancelled. Nothing may crash, the main thread
// may not stall, a typed value shows back as typed, no text shows markup, and a second session that
// opens the window again sees what the first saw before it typed: Cancel kept the stored object.
// Each group writes its table to the build folder (window-census/<group>.tsv).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "client/core/UnitQuarnelCipher.h"
#include "client/optimization/UnitBidOptimizationConstraintEditors.h"
#include "platform/os/Registry.h"
#include "tests/TestPaths.h"
#include "tests/driver/UserDriver.h"
#include "tests/driver/WindowCensus.h"
#include "tests/roads/RoadSteps.h"

namespace {

namespace fs = std::filesystem;
using road_steps::OpenProject;
using user_driver::TUser;

// One line of a census table. It stays an aggregate, so the tables below can fill it with braces
// and leave out the trailing members: an entry that names only a window, an entry point and a
// function gets no windows to close afterwards and no wizard pages.
struct TEntry {
  const char* Window;  // a part of its caption
  // Says in words how a user reaches the window. It goes into the table's row and into the watch's
  // step, so a stall while opening reads as "opening Audit Log by Action > View Audit Log on
  // P-101". It steers nothing.
  const char* EntryPoint;
  // Does the steps up to the one that makes the window open and may return before it shows,
  // because Census waits for the caption itself. It runs once in each of the two sessions, so it
  // must lead to the same window with the same values both times.
  std::function<void(TUser&)> Open;
  // The windows the entry point passed through, closed again after the census's window (by Cancel).
  std::vector<std::string> Through = {};
  // A wizard: each page its Next button turns to is walked too.
  bool WizardPages = false;
};

// Takes the path from the menu bar's caption down, and the captions must be written as the menu
// shows them, with their dots: "Surveys..." and "Activity Attendees. . ." are both in use below.
void Menu(TUser& user, const std::vector<std::string>& path) { user.ChooseMenu(path); }

// Opens the project first, because the menu command then works on that project. It does not wait
// for the window the command opens: a function that goes on inside that window has to wait for it,
// and otherwise Census does.
void OnProject(TUser& user, const std::string& row, const std::string& id, const std::vector<std::string>& menu) {
  OpenProject(user, row, id);
  user.ChooseMenu(menu);
}

// Shows the connection's page and waits for its text, so that a page link or an Action command
// used next meets the connection's page and not the one shown before.
void OnConnection(TUser& user) {
  user.ClickRow("Local stand-in");
  user.WaitForPageText("Subdomain version");
}

// The row's whole caption in the tree. OpenProject takes the bare number "P-101" beside it as a
// second argument, so the two have to name the same project.
const std::string P101 = "P-101 Steel tender";

// A workspace's tab; the last one lies past the tab bar's right edge until the bar is scrolled.
void ShowWorkspace(TUser& user, const std::string& workspace, bool last = false) {
  // The scroll button is asked for before its enabled state, and it is clicked only when both
  // hold. With a bar wide enough to show no button, or one already scrolled to its end by an
  // earlier entry, the tab is clicked straight away.
  if (last && user.ControlShown("Scroll Right") && user.IsEnabled("Scroll Right")) user.Click("Scroll Right");
  user.Click(workspace);
}

// Leaves Companies and Users open and already waited for, so that the next menu choice meets that
// window's own menu. An entry that starts here has to name the window in Through, or it would stay
// open under the entries that follow.
void OpenCompaniesAndUsers(TUser& user) {
  OnConnection(user);
  Menu(user, {"Action", "Companies and Users"});
  user.WaitForWindow("Companies and Users");
}

// The workspace is the last tab, hence the true. The wait for a row of its tree comes before the
// button, since the click on the tab may return before the workspace has filled. The window that
// opens is not waited for here.
void OpenMetricAdministration(TUser& user) {
  ShowWorkspace(user, "Supplier Performance Management", true);
  user.WaitForRow("My Scorecards");
  user.Click("Metric Administration...");
}

// Returns without waiting for the window. The entry for Contract Administration itself leaves that
// to Census, and the functions that work inside the window call WaitForWindow first.
void OpenContractAdministration(TUser& user) {
  ShowWorkspace(user, "Contract Management");
  Menu(user, {"File", "Contract Administration..."});
}

// Selects the row in the tree as well as showing the workspace. The callers go on to the
// workspace's menu, to a button or to one of the companies, and each starts from this same
// selection.
void OnSteelSuppliers(TUser& user) {
  ShowWorkspace(user, "Supplier Information Management");
  user.WaitForRow("Steel suppliers");
  user.ClickRow("Steel suppliers");
}

// Administration > command... on a project's live page, once its poller offers the command.
void OnLivePage(TUser& user, const std::string& project, const std::string& title, const std::string& command) {
  // The rows are expanded from the outside in, as a child can be clicked only once its parent
  // shows it. The project's own Live Event row is then the one clicked.
  user.ExpandRow("Projects");
  user.ExpandRow("Current Projects");
  user.ExpandRow(project);
  user.ClickRow("Live Event");
  user.WaitForPageText(title);
  // The command is passed without its dots, which the next line adds: "Graph Settings" is chosen
  // as "Graph Settings...". If the item never comes, the assertion fails the test and leaves this
  // function before the menu is touched, and the caller runs on from there.
  ASSERT_TRUE(road_steps::WaitForMenuItem(user, "Administration", command));
  Menu(user, {"Administration", command + "..."});
}

// Leaves the Project Management window open with its activities listed. The caption is waited for
// only up to the "#", and the entries that start here close it by that same part, so the project's
// number is not needed in either place.
void OnP102Activities(TUser& user) {
  OnProject(user, "P-102 Paper tender", "P-102", {"Action", "Project Management..."});
  user.WaitForWindow("Project Management -- Project #");
  user.ExpandRow("Activities");
}

// The fixture the tests below share. They differ in their tables and, in two cases, in what they
// prepare before they call Census.
class WindowCensus : public user_driver::TUserRoad {
protected:
  // Runs the table twice, in two sessions of the program. The first writes down what each window
  // shows, then types into it and cancels; the second only opens each window again and compares.
  // The sessions share nothing in memory but the table and the folder's path: what was seen passes
  // between them in files named by the entry's index.
  void Census(const std::string& group, const std::vector<TEntry>& entries) {
    // The group names the file, so two tests must not use the same group: the later one would
    // remove the earlier one's table.
    const std::string table = std::string(test_paths::BuiltPath("census")) + "/" + group + ".tsv";
    fs::create_directories(fs::path(table).parent_path());
    // Rows are added one at a time as the windows are walked, so a table left by an earlier run
    // has to go first or its rows would stand above the new ones. Removing a file that is not
    // there is no error.
    fs::remove(table);
    // The windows' states go under the fixture's own folder and not beside the table, since they
    // serve only the comparison within this test.
    const std::string states = Folder() + "/states";
    fs::create_directories(states);

    Session([&](TUser& user) {
      // One watch serves the whole session. SetStep tells it what is being done, so a stall is
      // reported under the step it fell in and not just under the test's name.
      user_driver::TMainThreadWatch watch(user);
      // The entries follow one another in a single session, so each starts from the main window as
      // the one before left it: with its row selected, its workspace shown and its tree expanded.
      // An entry that needs another starting point has to go there itself.
      for (size_t i = 0; i < entries.size(); ++i) {
        const TEntry& entry = entries[i];
        watch.SetStep(std::string("opening ") + entry.Window + " by " + entry.EntryPoint);
        entry.Open(user);
        user.WaitForWindow(entry.Window);
        // Must come before the walk, which types into the controls: taken later, the state would
        // hold the walk's values and not the stored ones. The stream is a temporary, so the file
        // is closed at the end of this statement and complete when the second session reads it.
        std::ofstream(states + "/" + std::to_string(i), std::ios::binary) << user_driver::WindowState(user, entry.Window);
        // The walk gets the watch as well, and for a wizard it is told to go on through the pages
        // behind Next. What it finds comes back as figures, with notes and faults that are added
        // to below.
        const user_driver::TWindowFigures figures = user_driver::WalkWindow(user, entry.Window, watch, entry.WizardPages);
        watch.SetStep(std::string("cancelling ") + entry.Window);
        // A window that asks before it lets go of changes is no fault. The question's text comes
        // back and goes into the row as a note; an empty string means that it closed without
        // asking.
        const std::string asked = user_driver::CancelWindow(user, entry.Window);
        // A copy, because the figures are const and the row takes the note and the stalls in
        // addition to what the walk found.
        user_driver::TWindowFigures row = figures;
        if (!asked.empty()) row.Notes.push_back("Cancel asked " + asked);
        // Taken after the cancel, so a stall while the window was opened, walked or cancelled
        // counts as a fault of this entry and stands in its row.
        for (const std::string& stall : watch.TakeStalls()) row.Faults.push_back(stall);
        // The row is written before the failures are raised and holds the same faults, so the
        // table can be read without the test's output. ADD_FAILURE does not end the test: the
        // remaining windows are still walked after a fault in this one.
        user_driver::AppendCensusRow(table, entry.Window, entry.EntryPoint, row);
        for (const std::string& fault : row.Faults) ADD_FAILURE() << entry.Window << ": " << fault;
        // Closed in the order listed, which therefore has to run from the innermost window out.
        // For Allocation Properties that is first Allocation Constraint and then Analysis, the
        // reverse of how they were opened.
        for (const std::string& through : entry.Through) user_driver::CancelWindow(user, through);
      }
    });
    // A new session, so the values come from what was stored and not from what the first one still
    // held in memory. Nothing is typed by the census here; the entries' own steps are the same as
    // before.
    Session([&](TUser& user) {
      for (size_t i = 0; i < entries.size(); ++i) {
        const TEntry& entry = entries[i];
        // The same function as in the first session, over the same table in the same order. Both
        // matter: the index finds the file, and the entries before this one leave the main window
        // in the same place.
        entry.Open(user);
        user.WaitForWindow(entry.Window);
        const std::string again = user_driver::WindowState(user, entry.Window);
        // Read in binary as it was written, so line ends are not translated on one side only and
        // the comparison is of the exact text. A file that is missing or empty gives an empty
        // string, which then differs from any window that shows something.
        std::ifstream in(states + "/" + std::to_string(i), std::ios::binary);
        std::stringstream before;
        before << in.rdbuf();
        // An expectation and not an assertion: after a difference the window and those it was
        // opened through still have to be cancelled, or the next entry would find them in its way.
        EXPECT_EQ(again, before.str()) << entry.Window << " shows other values after the census's Cancel";
        user_driver::CancelWindow(user, entry.Window);
        for (const std::string& through : entry.Through) user_driver::CancelWindow(user, through);
      }
    });
  }
};

// The three entries under Administration click no row first. They rely on the first entry, which
// selected the connection and whose window has been cancelled by then. The order of the table is
// thus part of the test.
TEST_F(WindowCensus, TheConnectionsWindows) {
  Census("connection",
         {
             {"Bidvane Connection Properties", "the connection page's link Connection properties",
              [](TUser& user) {
                // The helper has waited for the page's text, so the link is looked for on a page
                // that has already come.
                OnConnection(user);
                user.ClickPage("Connection properties");
              }},
             {"Subdomain Options", "Administration > Subdomain Options",
              [](TUser& user) { Menu(user, {"Administration", "Subdomain Options"}); }},
             {"Report Manager", "Administration > Report Manager",
              [](TUser& user) { Menu(user, {"Administration", "Report Manager"}); }},
             {"Document Library", "Administration > Document Library",
              [](TUser& user) { Menu(user, {"Administration", "Document Library"}); }},
             {"Permissions and Roles", "Companies and Users' File > Permissions and Roles",
              [](TUser& user) {
                // Permissions and Roles is in the File menu of the Companies and Users window and
                // not of the main window, so that window has to be open and on top before the menu
                // is chosen.
                OpenCompaniesAndUsers(user);
                Menu(user, {"File", "Permissions and Roles"});
              },
              {"Companies and Users"}},
             {"Companies and Users", "Action > Companies and Users",
              [](TUser& user) {
                // The same steps as OpenCompaniesAndUsers without its wait: here the window is the
                // census's own, and Census waits for it and cancels it, so it must not be named in
                // Through too.
                OnConnection(user);
                Menu(user, {"Action", "Companies and Users"});
              }},
             {"Project Wizard", "Action > Create Project",
              [](TUser& user) {
                OnConnection(user);
                Menu(user, {"Action", "Create Project"});
              }},
         });
}

// These windows open straight from the main window's Action menu, so none of them lists a window
// to close afterwards. Each entry opens P-101 anew and does not count on the one before having
// left it selected.
TEST_F(WindowCensus, AProjectsWindows) {
  Census("project",
         {
             {"Project Fields Setup", "Action > Project Fields on P-101",
              [](TUser& user) { OnProject(user, P101, "P-101", {"Action", "Project Fields"}); }},
             {"Project Attendee Setup", "Action > Project Attendees on P-101",
              [](TUser& user) { OnProject(user, P101, "P-101", {"Action", "Project Attendees"}); }},
             {"Lots and Items Setup", "Action > Lots and Items on P-101",
              [](TUser& user) { OnProject(user, P101, "P-101", {"Action", "Lots and Items"}); }},
             {"Bid Management", "Action > Bid Management on P-101",
              [](TUser& user) { OnProject(user, P101, "P-101", {"Action", "Bid Management"}); }},
             {"Award Management", "Action > Award Management on P-101",
              [](TUser& user) { OnProject(user, P101, "P-101", {"Action", "Award Management"}); }},
             {"Audit Log", "Action > View Audit Log on P-101",
              [](TUser& user) { OnProject(user, P101, "P-101", {"Action", "View Audit Log"}); }},
             {"Survey Management", "Action > Surveys... on P-101",
              [](TUser& user) { OnProject(user, P101, "P-101", {"Action", "Surveys..."}); }},
         });
}

// Most of these windows open from another window, which stays open beneath them and is closed
// after them through the entry's Through.
TEST_F(WindowCensus, WindowsOpenedFromOtherWindowsAndTheTree) {
  Census("details",
         {
             {"Bid Properties", "a double click on a bid in Bid Management of P-610",
              [](TUser& user) {
                OnProject(user, "P-610 Packaging tender", "P-610", {"Action", "Bid Management"});
                user.WaitForWindow("Bid Management");
                // The bid is found by its amount, as the list shows it. The window may be there
                // before its rows are, so the row gets its own wait before the double click.
                user.WaitForRow("$220.00");
                user.DoubleClickRow("$220.00");
              },
              {"Bid Management"}},
             {"Attendee Properties", "a double click on an attendee in Project Attendee Setup of P-101",
              [](TUser& user) {
                // The attendee is listed under the surname first, and the row is matched by that
                // text. The setup window has to be waited for, since OnProject returns as soon as
                // the command is chosen.
                OnProject(user, P101, "P-101", {"Action", "Project Attendees"});
                user.WaitForWindow("Project Attendee Setup");
                user.DoubleClickRow("Bidder, Bea");
              },
              {"Project Attendee Setup"}},
             {"Project Management -- Project #P-102", "Action > Project Management... on P-102",
              [](TUser& user) { OnProject(user, "P-102 Paper tender", "P-102", {"Action", "Project Management..."}); }},
             {"Survey Editor - Supplier qualification", "the survey page's link Edit Questionnaire",
              [](TUser& user) {
                // The link's caption is given here as well as to the click that follows, and the
                // two have to agree: the page is asked for together with the link that is about to
                // be used on it.
                road_steps::ShowSurveyPage(user, "Supplier qualification", "Edit Questionnaire");
                user.ClickPage("Edit Questionnaire");
              }},
             {"Send Instant Message", "Administration > Send Instant Message... on P-630's live page",
              [](TUser& user) {
                // The command is named without its dots, which OnLivePage adds. The title "(live)"
                // is enough to tell the live page, as the project has just been chosen in the
                // tree.
                OnLivePage(user, "P-630 Corrugated sheets auction", "(live)", "Send Instant Message");
              }},
             {"User Properties", "Edit > Edit Properties on a user in Companies and Users",
              [](TUser& user) {
                OpenCompaniesAndUsers(user);
                // The company is clicked before the user, who is listed under it. Edit Properties
                // then works on the row clicked last; with the company still selected it would not
                // be the user's properties that are asked for.
                user.ClickRow("Buyer Ltd");
                user.ClickRow("Tester, Tess");
                Menu(user, {"Edit", "Edit Properties"});
              },
              {"Companies and Users"}},
         });
}

// Each entry picks its workspace itself, because the File menu and the buttons used here belong to
// the workspace shown and the entry before may have left another one open.
TEST_F(WindowCensus, TheWorkspacesWindows) {
  Census("workspaces",
         {
             {"Profile Administration", "File > Profile Administration... in Supplier Information Management",
              [](TUser& user) {
                OnSteelSuppliers(user);
                Menu(user, {"File", "Profile Administration..."});
              }},
             {"Contract Administration", "File > Contract Administration... in Contract Management",
              [](TUser& user) { OpenContractAdministration(user); }},
             {"Contract Type Editor", "Contract Types > Edit in Contract Administration",
              [](TUser& user) {
                OpenContractAdministration(user);
                user.WaitForWindow("Contract Administration");
                // The page is chosen before the row that stands on it, and the row before Edit,
                // which works on the selected type.
                user.Click("Contract Types");
                user.ClickRow("Master services agreement");
                user.Click("Edit");
              },
              {"Contract Administration"}},
             {"Contract Properties", "New Contract in Contract Management",
              [](TUser& user) {
                ShowWorkspace(user, "Contract Management");
                user.Click("New Contract");
              }},
             {"Metric Administration", "Metric Administration... in Supplier Performance Management",
              [](TUser& user) { OpenMetricAdministration(user); }},
             {"Input Metric Properties", "New > Input Metric... in Metric Administration",
              [](TUser& user) {
                // The New menu is the one in Metric Administration. The helper returns before that
                // window shows, so the wait below it is what keeps the menu choice from going to
                // the main window.
                OpenMetricAdministration(user);
                user.WaitForWindow("Metric Administration");
                Menu(user, {"New", "Input Metric..."});
              },
              {"Metric Administration"}},
             {"Scorecard Properties Wizard", "New Scorecard... in Supplier Performance Management",
              [](TUser& user) {
                // The first two steps are those of OpenMetricAdministration; only the button
                // differs, and this one opens its window directly from the workspace.
                ShowWorkspace(user, "Supplier Performance Management", true);
                user.WaitForRow("My Scorecards");
                user.Click("New Scorecard...");
              }},
         });
}

// The windows here are reached through a live page or from a window of a project. The captions and
// the commands differ in places: the command Submit Proxy Bid opens a window captioned "Submit a
// Proxy Bid".
TEST_F(WindowCensus, WindowsOfLiveEventsSurveysWorkflowAndLots) {
  Census("more",
         {
             {"Submit a Proxy Bid", "Administration > Submit Proxy Bid... on P-620's Dutch live page",
              [](TUser& user) {
                OnLivePage(user, "P-620 Steel auction", "Steel tender auction (live)", "Submit Proxy Bid");
              }},
             {"Survey Properties --  Step 1 of 2", "Create New Survey in Survey Management of P-101",
              [](TUser& user) {
                OnProject(user, P101, "P-101", {"Action", "Surveys..."});
                user.WaitForWindow("Survey Management");
                // The wait is for a survey the project already has. Once it is listed the window
                // has filled, and a new survey is created from there and given up again by Cancel.
                user.WaitForRow("Supplier qualification");
                user.Click("Create New Survey. . .");
              },
              {"Survey Management"}},
             {"Project Activity -- Preliminary bids", "Edit > Activity Attendees in Project Management of P-102",
              [](TUser& user) {
                OnP102Activities(user);
                // The activity is selected among the rows the helper has expanded, and Activity
                // Attendees then opens for that one. Its name is also in the caption the entry
                // expects.
                user.ClickRow("Preliminary bids");
                Menu(user, {"Edit", "Activity Attendees. . ."});
              },
              {"Project Management -- Project #"}},
             {"Lot Group Properties", "a double click on a lot group in Lots and Items Setup of P-101",
              [](TUser& user) {
                OnProject(user, P101, "P-101", {"Action", "Lots and Items"});
                user.WaitForWindow("Lots and Items Setup");
                user.DoubleClickRow("Lot Group 1");
              },
              {"Lots and Items Setup"}},
         });
}

TEST_F(WindowCensus, WindowsOfScorecardsCompaniesAndActivities) {
  // Ends on the scorecard's own page, selected in the tree and waited for by its title. The row is
  // expanded as well as clicked, because the entry for Session Properties goes on to the Sessions
  // row beneath it.
  const auto openLogistics = [](TUser& user) {
    ShowWorkspace(user, "Supplier Performance Management", true);
    user.WaitForRow("My Scorecards");
    user.ExpandRow("My Scorecards");
    user.ExpandRow("SC-2026-02 - Logistics partner review");
    user.ClickRow("SC-2026-02 - Logistics partner review");
    user.WaitForPageText("Logistics partner review");
  };
  Census("scorecards",
         {
             {"Nordwerk Components GmbH", "Edit > Edit Properties on a company in Supplier Information Management",
              [](TUser& user) {
                // The properties window carries the company's name as its caption, so the same
                // text serves for the tree row and for the window.
                OnSteelSuppliers(user);
                user.ClickRow("Nordwerk Components GmbH");
                Menu(user, {"Edit", "Edit Properties. . ."});
              }},
             {"Reminders and Notifications", "Reminders... on a scorecard's page",
              [openLogistics](TUser& user) {
                openLogistics(user);
                user.Click("Reminders...");
              }},
             {"Session Properties", "the session page's link Session properties",
              [openLogistics](TUser& user) {
                openLogistics(user);
                // Sessions is a child of the scorecard that openLogistics expanded. The session
                // has to be clicked for its page to show, and the link is on that page.
                user.ExpandRow("Sessions");
                user.ClickRow("Second half 2026");
                user.ClickPage("Session properties");
              }},
         });
}

TEST_F(WindowCensus, WindowsOfSurveyResponsesGraphsAndActivityTimes) {
  Census("responses",
         {
             {"Survey Response Management", "the survey page's link View Responses",
              [](TUser& user) {
                road_steps::ShowSurveyPage(user, "Site safety", "View Responses");
                user.ClickPage("View Responses");
              }},
             {"Adjust Activity Times", "Edit > Adjust Activity Times in Project Management of P-102",
              [](TUser& user) {
                // No activity is clicked here, unlike in the entry for Activity Attendees: the
                // command is chosen with just the Activities row expanded.
                OnP102Activities(user);
                Menu(user, {"Edit", "Adjust Activity Times. . ."});
              },
              {"Project Management -- Project #"}},
             {"Graph", "Administration > Graph Settings... on P-620's Dutch live page",
              [](TUser& user) {
                OnLivePage(user, "P-620 Steel auction", "Steel tender auction (live)", "Graph Settings");
              }},
         });
}

TEST_F(WindowCensus, TheOptimisationWindows) {
  const auto openAnalysis = [](TUser& user) {
    OnProject(user, P101, "P-101", {"Action", "Optimization..."});
    // The text waited for includes the tab that follows the word, so "Items" standing alone
    // somewhere on the page does not end the wait before the table is there.
    user.WaitForPageText("Items\t");
  };
  Census("optimisation",
         {
             {"Solver Options", "File > Solver Options... in the bid optimisation of P-101",
              [openAnalysis](TUser& user) {
                openAnalysis(user);
                Menu(user, {"File", "Solver Options..."});
              },
              {"Analysis"}},
             {"Scenario Properties", "Edit > Edit... on a scenario in the bid optimisation of P-101",
              [openAnalysis](TUser& user) {
                openAnalysis(user);
                // The row is waited for, expanded and then clicked. The click comes last because
                // Edit... works on the selected row, and the scenario itself is wanted here, not
                // one of the rules beneath it.
                const std::string scenario = "At most two bidders, Bids Inc 30 %";
                user.WaitForRow(scenario);
                user.ExpandRow(scenario);
                user.ClickRow(scenario);
                Menu(user, {"Edit", "Edit..."});
              },
              {"Analysis"}},
         });
}

// ---- Supplier management's trigger, profile and import windows; contract documents' clause
// library, template editor and documents page.

const std::string CompanyNordwerk = "Nordwerk Components GmbH";

// A page of Nordwerk's company properties (Triggers, Profiles), with the row of that caption
// clicked on it.
void OnNordwerkPage(TUser& user, const std::string& page, const std::string& row) {
  // Goes from the workspace to a company's properties, then to one page of them and a row on it.
  // The properties window has a list of pages of its own, so its caption is waited for before the
  // page's name is clicked. The row is left selected for the command the caller clicks next.
  OnSteelSuppliers(user);
  user.WaitForRow(CompanyNordwerk);
  user.ClickRow(CompanyNordwerk);
  Menu(user, {"Edit", "Edit Properties. . ."});
  user.WaitForWindow(CompanyNordwerk);
  user.ClickRow(page);
  // The page may show before its rows have come, so the row is waited for separately.
  user.WaitForRow(row);
  user.ClickRow(row);
}

// The same button, Edit..., opens a different window according to the selected trigger: the e-mail
// trigger, found by the row "Date", has an editor of its own, while the field-change trigger opens
// the wizard. The row passed to the helper thus decides which window the entry gets.
TEST_F(WindowCensus, CompanyTriggerAndProfileWindows) {
  Census("company-triggers",
         {
             {"Company Trigger: Send E-mail", "Edit... on an e-mail trigger on a company's Triggers page",
              [](TUser& user) {
                OnNordwerkPage(user, "Triggers", "Date");
                user.Click("Edit...");
              },
              {CompanyNordwerk}},
             {"Company Trigger Wizard", "Edit... on a field-change trigger on a company's Triggers page",
              [](TUser& user) {
                OnNordwerkPage(user, "Triggers", "Change value of field \"DiverseSupplier\"");
                user.Click("Edit...");
              },
              {CompanyNordwerk}},
             {"Assign Company Profile", "Assign Profile... on a company's Profiles page",
              [](TUser& user) {
                OnNordwerkPage(user, "Profiles", "Quality");
                user.Click("Assign Profile...");
              },
              {CompanyNordwerk}},
             {"Quality", "View Profile... on a company's Profiles page",
              [](TUser& user) {
                // The profile's row and the window that View Profile... opens carry the same
                // caption, "Quality". The company's properties window remains open underneath and
                // is closed afterwards.
                OnNordwerkPage(user, "Profiles", "Quality");
                user.Click("View Profile...");
              },
              {CompanyNordwerk}},
         });
}

TEST_F(WindowCensus, SupplierWizardsAndImports) {
  Census("supplier-wizards",
         {
             {"Buyer profile Wizard -- Step 1 of", "Edit Profile. . . on a user's properties, a profile type chosen",
              [](TUser& user) {
                OpenCompaniesAndUsers(user);
                user.ClickRow("Buyer Ltd");
                user.ClickRow("Tester, Tess");
                Menu(user, {"Edit", "Edit Properties"});
                user.WaitForWindow("User Properties");
                // The question below comes only when the type really changes. The second session
                // meets it again because User Properties, cancelled in the first, did not store
                // the new type.
                user.Choose("Profile Type:", "Buyer profile");
                // A new type clears what the user's profile held: asked first.
                user.WaitForText("Changing the profile type");
                user.Click("OK");
                user.Click("Edit Profile. . .");
              },
              {"User Properties", "Companies and Users"}},
             {"Company Profile -  Step 1 of 3", "a double click on a profile type in Profile Administration",
              [](TUser& user) {
                OnSteelSuppliers(user);
                Menu(user, {"File", "Profile Administration..."});
                user.WaitForWindow("Profile Administration");
                user.Click("Profile Design");
                // The profile types are on the Profile Design page, and the double click has to
                // wait until they are listed there.
                user.WaitForRow("Quality");
                user.DoubleClickRow("Quality");
              },
              {"Profile Administration"}},
             {"Import Companies and Users", "File > Import Companies and Users. . . in Supplier Information Management",
              [](TUser& user) {
                OnSteelSuppliers(user);
                Menu(user, {"File", "Import Companies and Users. . ."});
              }},
             {"Import from Dezuveze Zazazaroz", "Import Checked Suppliers... in the supplier network's results, its profile options shown",
              [](TUser& user) {
                OnSteelSuppliers(user);
                user.Click("Dezuveze Zazazaroz...");
                user.WaitForWindow("Quarnel Dezuveze Zazazaroz");
                // The search's one clause: Company Name contains "Castings".
                user.ClickCell("<click to select>", 3);
                user.ChooseListItem("Company Name");
                user.ClickCell("Company Name", 4);
                user.ChooseListItem("contains");
                user.ClickCell("Company Name", 5);
                user.Type("Castings");
                // Ends the typing in the cell's editor before the search is run.
                user.Press("Return");
                user.Click("Execute");
                // Check All has rows to work on only when the results are in, and the status text
                // tells when they are. Without checked suppliers the import would have nothing to
                // bring in.
                user.WaitForStatusText("results found");
                user.Click("Check All");
                user.Click("Import Checked Suppliers...");
                // The profiles to assign and their fields' columns are shown on request.
                user.WaitForWindow("Import from Dezuveze Zazazaroz");
                // Opened before the census takes the window's state, so the controls behind the
                // button are walked and compared too.
                user.Click("Profile Options >>");
                user.WaitForText("Assign Profiles");
              },
              {"Quarnel Dezuveze Zazazaroz"}},
         });
}

// Page and row go together: the row must be one that the page lists. It is left selected, because
// the Edit buttons clicked next work on the selected type or clause.
void OnContractAdministrationPage(TUser& user, const std::string& page, const std::string& row) {
  OpenContractAdministration(user);
  user.WaitForWindow("Contract Administration");
  user.Click(page);
  user.WaitForRow(row);
  user.ClickRow(row);
}

// Leaves three windows open, one above the other: Contract Administration, Contract Type Editor
// and the template's editor. An entry that starts here has to close those of them that are not its
// own window.
void OnSupplyAgreementTemplate(TUser& user) {
  OnContractAdministrationPage(user, "Contract Types", "Supply agreement");
  user.Click("Edit");
  user.WaitForWindow("Contract Type Editor");
  user.Click("Document Template...");
  user.WaitForWindow("Contract Document Template Editor -- Supply agreement");
  // A row of the template's content, so the editor has loaded the template and not merely shown
  // its frame.
  user.WaitForRow("(Page Break)");
}

TEST_F(WindowCensus, ContractDocumentsWindows) {
  Census("contract-documents",
         {
             {"Contract Clause Properties", "New on the Clause Library page of Contract Administration",
              [](TUser& user) {
                OnContractAdministrationPage(user, "Clause Library", "Payment terms");
                user.Click("New");
              },
              {"Contract Administration"}},
             {"Contract Clause Editor -- Payment terms", "Edit on a clause of the Clause Library page",
              [](TUser& user) {
                OnContractAdministrationPage(user, "Clause Library", "Payment terms");
                user.Click("Edit");
              },
              {"Contract Administration"}},
             {"Contract Document Template Editor -- Supply agreement", "Document Template... in a type's editor",
              [](TUser& user) { OnSupplyAgreementTemplate(user); },
              {"Contract Type Editor", "Contract Administration"}},
             {"Clause Selection", "Preview in Word... in a type's template editor",
              [](TUser& user) {
                OnSupplyAgreementTemplate(user);
                user.Click("Preview in Word...");
                // Answered with OK, which closes this window and leads on to Clause Selection.
                // That is why it does not appear among the windows the entry closes afterwards.
                user.WaitForWindow("Select Contract Fields");
                user.Click("OK");
              },
              {"Contract Document Template Editor", "Contract Type Editor", "Contract Administration"}},
             {"Contract Properties", "the Document page of Edit Contract... on a contract with revisions",
              [](TUser& user) {
                ShowWorkspace(user, "Contract Management");
                user.WaitForRow("My Contracts");
                user.ExpandRow("All Contracts");
                user.ClickRow("Inbox");
                user.ClickRow("Northwind Packaging - corrugated cartons 2026");
                Menu(user, {"Edit", "Edit Contract..."});
                user.WaitForWindow("Contract Properties");
                // The census takes the window as it finds it, so the page is turned and its text
                // waited for here. The state then compared is that of the Document page.
                user.ClickRow("Document");
                user.WaitForText("Contract Document");
              }},
         });
}

// --- The optimisation scenario's rule editors, the survey windows, the library's templates and a
// company's attachments.

void OpenP101Analysis(TUser& user) {
  // Does for the two helpers below what the local openAnalysis does in TheOptimisationWindows,
  // including the tab in the text waited for.
  OnProject(user, P101, "P-101", {"Action", "Optimization..."});
  user.WaitForPageText("Items\t");
}

// A rule of a scenario of P-101's bid optimisation, found in the tree under its groups and opened
// by Edit > Edit....
void OnScenarioRule(TUser& user, const std::string& scenario, const std::vector<std::string>& groups,
                    const std::string& rule) {
  OpenP101Analysis(user);
  user.WaitForRow(scenario);
  user.ExpandRow(scenario);
  // The groups are given from the outside in, as {"Constraints", "Discount Constraints"}: the
  // inner row can be found only after the outer one is expanded. A single group, as for the
  // adjustments, takes one turn.
  for (const std::string& group : groups) user.ExpandRow(group);
  user.ClickRow(rule);
  Menu(user, {"Edit", "Edit..."});
}

// A new rule of a kind on a scenario of P-101's bid optimisation, from Edit > New Constraint.
void NewScenarioRule(TUser& user, const std::string& scenario, const std::string& kind) {
  // The scenario is selected but not expanded, as the new rule belongs to the scenario and not to
  // one of its groups. Cancel gives the rule up again, so the second session starts from the same
  // scenario.
  OpenP101Analysis(user);
  user.WaitForRow(scenario);
  user.ClickRow(scenario);
  Menu(user, {"Edit", "New Constraint", kind});
}

// These captions must match the tree's rows to the letter, since the helpers wait for them, expand
// them and click them by this text.
const std::string QualityScenario = "Quality floor and volume discount";
const std::string TwoBiddersScenario = "At most two bidders, Bids Inc 30 %";

// The installation keeps the custom constraints' password, enciphered as its administrator's
// setting writes it, in the user's folders that the sessions run in.
void KeepCustomConstraintPassword(const std::string& password) {
  // The key is loaded before anything is enciphered with it. A failed assertion leaves only this
  // function, with nothing written, and the test then goes on into Census.
  ASSERT_TRUE(LoadPacketKey(BuiltPath("programs")));
  TRegistry registry(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(registry.OpenKey(std::string("\\") + CustomConstraintPasswordKey, true));
  registry.WriteString(CustomConstraintPasswordValue, EncryptText(password, true));
}

// The scenario's attribute, adjustment and constraint editors, of every constraint kind and of the
// parts a constraint holds; the custom constraint's editor behind its warning and password.
TEST_F(WindowCensus, TheOptimisationScenariosRuleEditors) {
  // Before Census starts its sessions, as the password dialog of the last entry needs a password
  // to compare with. The text has to be the one typed there; it is given in plain form here and
  // enciphered by the helper.
  KeepCustomConstraintPassword("mip expert");
  // The entries marked true are walked page by page through their Next button. The custom
  // constraint's window is not, and its entry is last because it has to answer a warning and a
  // password first.
  Census("optimisation-rules",
         {
             {"Attribute Properties", "Edit > Edit... on a bidder attribute of a scenario of P-101",
              [](TUser& user) { OnScenarioRule(user, QualityScenario, {"Attributes", "Bidder Attributes"}, "Audited mills"); },
              {"Analysis"},
              true},
             {"Adjustment Properties", "Edit > Edit... on an adjustment of a scenario of P-101",
              [](TUser& user) { OnScenarioRule(user, QualityScenario, {"Adjustments"}, "Audited mills bonus"); },
              {"Analysis"},
              true},
             {"Qualitative Constraint", "Edit > Edit... on a qualitative constraint of a scenario of P-101",
              [](TUser& user) {
                OnScenarioRule(user, QualityScenario, {"Constraints", "Qualitative Constraints"},
                               "Quality score of at least 3.5");
              },
              {"Analysis"},
              true},
             {"Discount / Fixed Cost Constraint", "Edit > Edit... on a discount constraint of a scenario of P-101",
              [](TUser& user) {
                OnScenarioRule(user, QualityScenario, {"Constraints", "Discount Constraints"}, "Paper Co volume discount");
              },
              {"Analysis"},
              true},
             {"Discount Factor Properties", "a double click on a factor in a discount constraint of a scenario of P-101",
              [](TUser& user) {
                // Opens the discount constraint as the entry before does, then goes one window
                // deeper. The factor is found by its percentage, and both the constraint's window
                // and Analysis are closed afterwards.
                OnScenarioRule(user, QualityScenario, {"Constraints", "Discount Constraints"}, "Paper Co volume discount");
                user.WaitForWindow("Discount / Fixed Cost Constraint");
                user.DoubleClickRow("-3%");
              },
              {"Discount / Fixed Cost Constraint", "Analysis"},
              true},
             {"Allocation Constraint", "Edit > Edit... on an allocation constraint of a scenario of P-101",
              [](TUser& user) {
                OnScenarioRule(user, TwoBiddersScenario, {"Constraints", "Allocation Constraints"}, "Bids Inc share");
              },
              {"Analysis"},
              true},
             {"Allocation Properties", "a double click on an allocation in an allocation constraint of a scenario of P-101",
              [](TUser& user) {
                OnScenarioRule(user, TwoBiddersScenario, {"Constraints", "Allocation Constraints"}, "Bids Inc share");
                user.WaitForWindow("Allocation Constraint");
                // The allocations are listed on the wizard's second page, so the row can be
                // double-clicked only after Next.
                user.Click("Next >");
                user.DoubleClickRow("Bids Inc (Bea Bidder)");
              },
              {"Allocation Constraint", "Analysis"},
              true},
             {"Exclusion Constraint", "Edit > Edit... on an exclusion constraint of a scenario of P-101",
              [](TUser& user) {
                OnScenarioRule(user, TwoBiddersScenario, {"Constraints", "Exclusion Constraints"}, "At most two bidders");
              },
              {"Analysis"},
              true},
             {"Limit Constraint", "Edit > New Constraint > New Limit Constraint... on a scenario of P-101",
              [](TUser& user) { NewScenarioRule(user, TwoBiddersScenario, "New Limit Constraint..."); },
              {"Analysis"},
              true},
             {"Custom Constraint Properties",
              "Edit > New Constraint > New Custom Constraint... on a scenario of P-101, its warning and password answered",
              [](TUser& user) {
                NewScenarioRule(user, TwoBiddersScenario, "New Custom Constraint...");
                // Two questions stand before the editor, and each is waited for before it is
                // answered: first the warning's text, then the password dialog. Both are closed by
                // OK, so only Analysis is left for Through.
                user.WaitForText("Are you sure you want to continue?");
                user.Click("OK");
                user.WaitForWindow("Password Dialog");
                user.TypeInto("Enter the Password:", "mip expert");
                user.Click("OK");
              },
              {"Analysis"}},
         });
}

// A command of the survey editor's tool bar, or of its overflow menu where the bar lacks room.
void SurveyEditorCommand(TUser& user, const std::string& command) {
  road_steps::ShowSurveyPage(user, "Supplier qualification", "Edit Questionnaire");
  user.ClickPage("Edit Questionnaire");
  user.WaitForWindow("Survey Editor - Supplier qualification");
  // A question of the survey, so the questionnaire has loaded before a command is given that works
  // on it.
  user.WaitForRow("Company");
  // Asked at the time of use, because where a command stands depends on the room the bar has and
  // not on the command. Either way the caption is the same.
  if (user.ControlShown(command)) user.Click(command);
  else user.ChooseOverflowCommand(command);
}

// A company's attachment on the Attachments page of its properties, selected for a command.
void OnNordwerksAttachment(TUser& user, const std::string& command) {
  // The command is clicked last, with the attachment selected. The function does not wait for the
  // window this opens, as it differs with the command: Attachment Properties... gives File
  // Properties, Manage Revisions... gives Attachment Revisions.
  OnSteelSuppliers(user);
  user.ClickRow("Nordwerk Components GmbH");
  Menu(user, {"Edit", "Edit Properties. . ."});
  user.WaitForWindow("Nordwerk Components GmbH");
  user.ClickRow("Attachments");
  user.WaitForRow("Quality certificate");
  user.ClickRow("Quality certificate");
  user.Click(command);
}

// The survey editor's windows, the respondent's and the evaluator's; the library's templates of a
// document and a company's attachment windows.
TEST_F(WindowCensus, TheSurveyLibraryAndAttachmentWindows) {
  // The window the first three entries pass through, written once. It is the whole caption, the
  // one SurveyEditorCommand waits for.
  const std::vector<std::string> editor = {"Survey Editor - Supplier qualification"};
  Census("surveys-library-attachments",
         {
             // With a custom type's option selected, its name and score are offered.
             {"Survey Custom Types", "Custom Types... in the survey editor, an option of a type selected",
              [](TUser& user) {
                SurveyEditorCommand(user, "Custom Types...");
                user.WaitForWindow("Survey Custom Types");
                user.ClickRow("Certification level");
                user.WaitForRow("National");
                user.ClickRow("National");
              },
              editor},
             // With every question selected, the properties they share are offered.
             {"Edit Multiple Questions", "Edit Multiple Questions... in the survey editor, every question selected",
              [](TUser& user) {
                // The window opens with the command and the questions are selected inside it, so
                // it has to be there first. Census then finds it with the selection already made.
                SurveyEditorCommand(user, "Edit Multiple Questions...");
                user.WaitForWindow("Edit Multiple Questions");
                user.Click("Select All");
              },
              editor},
             {"Survey Evaluator Weighting", "Evaluator Weighting... in the survey editor",
              [](TUser& user) { SurveyEditorCommand(user, "Evaluator Weighting..."); }, editor},
             {"Survey Evaluator", "the survey page's link Evaluate",
              [](TUser& user) {
                // Evaluate and Respond to Survey open from the survey's page and not from the
                // survey editor, so these two entries have no window to close afterwards.
                road_steps::ShowSurveyPage(user, "Site safety", "Evaluate");
                user.ClickPage("Evaluate");
              }},
             {"Survey Response Editor", "the survey page's link Respond to Survey",
              [](TUser& user) {
                road_steps::ShowSurveyPage(user, "Supplier qualification", "Respond to Survey");
                user.ClickPage("Respond to Survey");
              }},
             {"Templates", "Edit > View Templates on a document in the Document Library",
              [](TUser& user) {
                Menu(user, {"Administration", "Document Library"});
                user.WaitForWindow("Document Library");
                user.ExpandRow("Datasheets");
                // Datasheets is expanded to reach Steel, and the click on Steel lists its
                // documents. The document is waited for on its own because that list is filled
                // after the click.
                user.ClickRow("Steel");
                user.WaitForRow("Pipe Datasheet");
                user.ClickRow("Pipe Datasheet");
                Menu(user, {"Edit", "View Templates"});
              },
              {"Document Library"}},
             {"File Properties", "Attachment Properties... on a company's Attachments page",
              [](TUser& user) { OnNordwerksAttachment(user, "Attachment Properties..."); },
              {"Nordwerk Components GmbH"}},
             {"Attachment Revisions", "Manage Revisions... on a company's Attachments page",
              [](TUser& user) { OnNordwerksAttachment(user, "Manage Revisions..."); },
              {"Nordwerk Components GmbH"}},
             {"Revision Properties", "Edit Properties... on a revision in a company attachment's revisions",
              [](TUser& user) {
                OnNordwerksAttachment(user, "Manage Revisions...");
                user.WaitForWindow("Attachment Revisions");
                // The revision is found by its file's name. Two windows lie beneath its properties
                // by then, and they are closed from the attachment's revisions out to the company.
                user.ClickRow("iso9001-2025.pdf");
                user.Click("Edit Properties...");
              },
              {"Attachment Revisions", "Nordwerk Components GmbH"}},
         });
}

// ---- The help menu's windows (the about box, the portal window on the library and the help) and
// the edit-lock question
TEST_F(WindowCensus, TheHelpWindowsAndTheEditLockQuestion) {
  const auto editQuestionnaire = [](TUser& user) {
    road_steps::ShowSurveyPage(user, "Supplier qualification", "Edit Questionnaire");
    user.ClickPage("Edit Questionnaire");
  };
  // The two lambdas are captured by value, so each entry's function carries its own copy of the
  // steps it calls. This one waits for the question itself, as the editor's window is not what
  // opens this time.
  const auto askedAboutTheLock = [editQuestionnaire](TUser& user) {
    editQuestionnaire(user);
    user.WaitForText("You already have a lock on this editor.");
  };
  // A crash with the survey in its editor leaves the editor's lock on the service: the next
  // sessions are asked about it each time they open the editor.
  Session([&](TUser& user) {
    // The editor must really be open before the crash, hence the wait: ended earlier, the session
    // might leave no lock behind, and the last entry would wait for a question that is not asked.
    editQuestionnaire(user);
    user.WaitForWindow("Survey Editor - Supplier qualification");
    user.Crash();
  });
  // The lock has to outlast both sessions of the census, since the second must be asked the same
  // question to compare it with the first. The census answers by Cancel each time.
  Census("help",
         {
             {"About", "Help > About...",
              [](TUser& user) {
                Menu(user, {"Help", "About..."});
                // What this window shows is a page, which may load after the window has opened.
                // Its text is awaited so that the state taken in each session is of the loaded
                // page; the two entries that follow do the same.
                user.WaitForPageText("Version");
              }},
             {"Resource Library", "Help > Resource Library",
              [](TUser& user) {
                Menu(user, {"Help", "Resource Library"});
                user.WaitForPageText("Guides and templates for the sample subdomain.");
              }},
             {"Bidvane Help", "Help > Help Contents",
              [](TUser& user) {
                Menu(user, {"Help", "Help Contents"});
                user.WaitForPageText("Contents of the desktop client's help");
              }},
             {"Warning", "the survey page's link Edit Questionnaire while a crashed session holds the editor's lock",
              askedAboutTheLock},
         });
}

// ---- Windows of project pages, live pages, scorecards and contracts
TEST_F(WindowCensus, WindowsOfProjectPagesLivePagesScorecardsAndContracts) {
  // The command Lots and Items gives the window "Dutch Lots and Items Setup" on P-620, where on
  // P-101 it gives "Lots and Items Setup". The project chosen decides which window the entry is
  // about.
  Census("pages",
         {
             {"Activity Status", "P-101's page link Respond...",
              [](TUser& user) {
                // Only the project is opened, with no menu command after it: the window comes from
                // a link on the project's page, which is waited for by the text of one of its
                // activities.
                OpenProject(user, P101, "P-101");
                user.WaitForPageText("Drawing review");
                user.ClickPage("Respond...");
              }},
             {"Triggers -- Project #P-101", "Action > Project Triggers... on P-101",
              [](TUser& user) { OnProject(user, P101, "P-101", {"Action", "Project Triggers..."}); }},
             {"Dutch Lots and Items Setup", "Action > Lots and Items on P-620",
              [](TUser& user) { OnProject(user, "P-620 Steel auction", "P-620", {"Action", "Lots and Items"}); }},
             {"Bid Confirmation", "Submit Bid on P-630's live page",
              [](TUser& user) {
                // The way to the live page is that of OnLivePage, written out because the bid is
                // made on the page itself and no Administration command has to be waited for.
                user.ExpandRow("Projects");
                user.ExpandRow("Current Projects");
                user.ExpandRow("P-630 Corrugated sheets auction");
                user.ClickRow("Live Event");
                // The stand-in's scripted bidder bids meanwhile: the lot's figures change.
                user.WaitForPageText("Your bid on Corrugated sheets:");
                // The click goes to the text in front of the field and puts the typing into it.
                // The field is then read back before Submit Bid, so the bid confirmed is 900 and
                // not a part of it.
                user.ClickPage("Your bid on Corrugated sheets:");
                user.Type("900");
                user.WaitForPageFieldText("900");
                user.ClickPage("Submit Bid");
              }},
             {"Scorecard Editor: SC-2026-02", "Edit Scorecard... on a scorecard's page",
              [](TUser& user) {
                ShowWorkspace(user, "Supplier Performance Management", true);
                user.WaitForRow("My Scorecards");
                user.ExpandRow("My Scorecards");
                // Its subjects, attendees and sessions come with the row's children.
                user.ExpandRow("SC-2026-02 - Logistics partner review");
                // The row is selected after it has been expanded, and the page is waited for by
                // the scorecard's title: Edit Scorecard... works on the scorecard shown.
                user.ClickRow("SC-2026-02 - Logistics partner review");
                user.WaitForPageText("Logistics partner review");
                user.Click("Edit Scorecard...");
                // A metric's properties are shown while it is selected.
                user.WaitForWindow("Scorecard Editor: SC-2026-02");
                // Selected before the census looks, so that the metric's properties are among the
                // controls that are walked and compared.
                user.ClickRow("1.1. DeliveryScore");
              }},
             {"External Document Link Properties",
              "Edit Properties... on a link in a contract's attachments in Contract Properties",
              [](TUser& user) {
                ShowWorkspace(user, "Contract Management");
                user.WaitForRow("My Contracts");
                user.ExpandRow("All Contracts");
                user.ClickRow("Inbox");
                user.ClickRow("Northwind Packaging - corrugated cartons 2026");
                Menu(user, {"Edit", "Edit Contract..."});
                user.WaitForWindow("Contract Properties");
                // Contract Properties is only passed through here, unlike in the entry for its
                // Document page. The link is selected on the Attachments page, and Edit
                // Properties... opens for that link.
                user.ClickRow("Attachments");
                user.WaitForRow("Terms and conditions");
                user.ClickRow("Terms and conditions");
                user.Click("Edit Properties...");
              },
              {"Contract Properties"}},
         });
}

}  // namespace
