#pragma once
// What the sourcing steps share: the project folders of the tree, a project picked as a click
// picks it, a command clicked only when the window enabled it, and the event loop turned until a
// condition holds.

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include <QCoreApplication>

#include "client/shell/UnitQuarnelNavigation.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "platform/ui/UnitActions.h"
#include "tests/scenario/ScenarioCycle.h"

namespace scenario_cycle {

// Steps 3 and 4 and their part of the second session, in a file of their own.
void RunBidSteps(TScenarioCycle& cycle);
void RunOptimizationAndAwardSteps(TScenarioCycle& cycle);
void CheckBidsInSecondSession(TScenarioCycle& cycle);

template <class Condition>
bool TurnUntil(Condition condition, int seconds = 30) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

inline TNavigationNode* ChildOfKind(TNavigationNode* node, int kind) {
  for (int i = 0; node && i < node->Count(); ++i)
    if (node->Child(i)->Kind() == kind) return node->Child(i);
  return nullptr;
}

// Current Projects, under the connection or in its Projects folder, opened.
inline TNavigationNode* CurrentProjects(TScenarioCycle& cycle) {
  TFrameQuarnelTreeView& view = *cycle.Window()->FrameQuarnelTreeView;
  TNavigationNode* connection = view.Root()->Child(0);
  TNavigationNode* current = ChildOfKind(connection, nkCurrentEvents);
  if (!current) {
    TNavigationNode* projects = ChildOfKind(connection, nkProjects);
    if (projects && !projects->Expanded()) view.ExpandNode(projects);
    current = ChildOfKind(projects, nkCurrentEvents);
  }
  if (current && !current->Expanded()) view.ExpandNode(current);
  return current;
}

// The project of that id under Current Projects, or null.
inline TNavigationNode* ListedProject(TScenarioCycle& cycle, const std::string& projectId) {
  TNavigationNode* current = CurrentProjects(cycle);
  for (int i = 0; current && i < current->Count(); ++i)
    if (current->Child(i)->Element().GetAttribute("internaleventid") == projectId) return current->Child(i);
  return nullptr;
}

// The project opened in the tree and picked; the commands follow. Throws when it is not listed.
inline TNavigationNode& PickProject(TScenarioCycle& cycle, const std::string& projectId) {
  TNavigationNode* project = ListedProject(cycle, projectId);
  if (!project) throw std::runtime_error("project " + projectId + " is not listed under Current Projects");
  cycle.Window()->FrameQuarnelTreeView->ExpandNode(project);
  cycle.Window()->FrameQuarnelTreeView->SelectNode(project);
  cycle.Window()->UpdateCommandStates();
  return *project;
}

// The command as a click reaches it: only when the window enabled it.
inline bool Click(TScenarioCycle& cycle, const char* name) {
  cycle.Window()->UpdateCommandStates();
  TAction& action = cycle.Command(name);
  EXPECT_TRUE(action.Enabled()) << name << ": " << action.Hint();
  return action.Enabled() && action.Execute();
}

}  // namespace scenario_cycle
