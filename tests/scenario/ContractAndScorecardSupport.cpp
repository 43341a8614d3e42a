// The contract and scorecard steps' shared moves.

#include "tests/scenario/ContractAndScorecardSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTabBar>

#include "client/contracts/ui/UnitFrameContractManagement.h"
#include "client/performance/ui/UnitFrameQVSupplierPerformanceManagement.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "client/suppliers/ui/UnitFormCompaniesAndUsers.h"
#include "client/suppliers/ui/UnitFrameCompaniesAndUsers.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitPageControl.h"
#include "tests/app/RoadTestSupport.h"

namespace scenario_cycle {

// Gives the scenario steps companies to work on, module frames to work in, and helpers for the
// company picker, for waiting and for Python scripts. Companies recorded in the cycle take
// precedence over built-in samples, and an open window is reused. To reach a frame, the window is
// found or opened, the tree node selected and the tab switched, in that order, before the frame is
// cast to its type. PickCompanies relies on WaitFor, and RunPython on StepFolder.
TCompanyChoice Winner(const TScenarioCycle& cycle) {
  // The name alone decides, so a recorded winner without an id is returned with an empty Id.
  if (!cycle.WinningCompanyName.empty()) return {cycle.WinningCompanyId, cycle.WinningCompanyName};
  return {"9202", "Atlas Freight"};
}

std::vector<TCompanyChoice> CycleSuppliers(const TScenarioCycle& cycle) {
  std::vector<TCompanyChoice> suppliers;
  // Names set the length and ids are matched by position: two names with one id give a second
  // supplier whose Id is empty.
  for (size_t i = 0; i < cycle.SupplierCompanyNames.size(); ++i)
    suppliers.push_back({i < cycle.SupplierCompanyIds.size() ? cycle.SupplierCompanyIds[i] : std::string(),
                         cycle.SupplierCompanyNames[i]});
  if (suppliers.empty()) suppliers = {{"9202", "Atlas Freight"}, {"9203", "Hollow Works"}};
  return suppliers;
}

namespace {

TFormTarvixBrowser& ShownWindow(TScenarioCycle& cycle) {
  TFormTarvixBrowser* window = cycle.Window();
  if (!window) window = &cycle.OpenWindow();
  // Shown first when screenshots are asked for: showing the window later makes its module frames anew.
  if (!cycle.ShotFolder.empty() && !window->isVisible()) {
    window->setGeometry(0, 0, 1400, 900);
    window->show();
    QApplication::processEvents();
  }
  // The subdomain's node: the module tabs are its.
  window->FrameQuarnelTreeView->SelectNode(window->FrameQuarnelTreeView->Root()->Child(0));
  return *window;
}

// A caption that matches no tab leaves the current one in place without an error.
void ClickTab(TFormTarvixBrowser& window, const char* caption) {
  QTabBar* bar = window.PageControl->TabBar();
  for (int i = 0; i < bar->count(); ++i)
    if (bar->tabText(i).trimmed() == caption) bar->setCurrentIndex(i);
}

}  // namespace

TFrameContractManagement& ContractTab(TScenarioCycle& cycle) {
  TFormTarvixBrowser& window = ShownWindow(cycle);
  ClickTab(window, "Contract Management");
  // The cast gives null both for an absent frame and for one of another type, so one check covers
  // both.
  auto* tab = dynamic_cast<TFrameContractManagement*>(window.ContractManagementFrame());
  if (!tab) throw std::runtime_error("the contract tab holds no contract frame");
  tab->UpdateActions();
  return *tab;
}

TFrameSupplierPerformanceManagement& PerformanceTab(TScenarioCycle& cycle) {
  TFormTarvixBrowser& window = ShownWindow(cycle);
  ClickTab(window, "Supplier Performance Management");
  auto* frame = dynamic_cast<TFrameSupplierPerformanceManagement*>(window.SupplierPerformanceFrame());
  if (!frame) throw std::runtime_error("the supplier performance tab holds no scorecard frame");
  return *frame;
}

TModalResult PickCompanies(IModalForm& modal, const std::vector<std::string>& names) {
  TFrameCompaniesAndUsers& frame = *dynamic_cast<TFormCompaniesAndUsers&>(modal).Frame;
  auto* list = frame.ListViewCompanies;
  // Gives the first matching row or -1. Placeholders are skipped before their XML is read.
  const auto rowOf = [&frame](const std::string& name) {
    for (int i = 0; i < frame.Rows().Count(); ++i)
      if (!frame.Rows().IsPlaceholder(i) && frame.Rows().RowXml(i).GetAttribute("name") == name) return i;
    return -1;
  };
  // A company the first list does not show is searched for by its name, as the user would.
  for (const std::string& name : names)
    if (rowOf(name) < 0) {
      frame.EditCompanyName->setText(QString::fromStdString(name));
      frame.ButtonSearch->click();
      // A timeout is not reported here; the name's row check below fails instead.
      WaitFor([&] { return rowOf(name) >= 0; }, 5000);
    }
  list->selectionModel()->clearSelection();
  // Rows are looked up afresh, since a search may have changed the list after an earlier lookup.
  for (const std::string& name : names) {
    const int row = rowOf(name);
    EXPECT_GE(row, 0) << name << " is not offered by the picker";
    // EXPECT_GE records the failure but does not stop the function, so it must return before -1 is
    // used as a row.
    if (row < 0) return mrCancel;
    list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  QCoreApplication::processEvents();
  frame.window()->show();
  for (int pass = 0; pass < 5; ++pass) QCoreApplication::processEvents();
  // The OK rule's update queues the load of the selection, which the loop runs before a click.
  TActionList::UpdateShownLists();
  QCoreApplication::processEvents();
  // The first update queued the load and the event loop ran it; this one lets the OK rule see the
  // result.
  TActionList::UpdateShownLists();
  EXPECT_TRUE(frame.ButtonOK->isEnabled());
  if (!frame.ButtonOK->isEnabled()) return mrCancel;
  frame.ButtonOK->click();
  return mrOk;
}

// The condition is tested before the clock, so one that already holds succeeds even with a limit
// of 0. Events are processed between tests, as the awaited change may depend on them.
bool WaitFor(const std::function<bool()>& done, int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > milliseconds) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

std::string StepFolder(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(road_test::Folder()) / name;
  std::filesystem::create_directories(folder);
  return folder.string();
}

std::string RunPython(const std::string& script, const std::vector<std::string>& arguments) {
  const std::string file = StepFolder("python") + "/read.py";
  // The temporary stream closes at the end of this statement, so the script is fully written
  // before Python opens it.
  std::ofstream(file) << script;
  // Arguments are this run's own paths; each is quoted for the shell with its quotes escaped.
  std::string command = "/usr/bin/python3 '" + file + "'";
  for (const std::string& argument : arguments) {
    std::string quoted;
    // Each quote closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    for (char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += " '" + quoted + "'";
  }
  std::string output;
  // If the pipe cannot be opened the result is empty. The exit status is dropped, so a script's
  // failure shows only in the returned text.
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
  }
  return output;
}

}  // namespace scenario_cycle
