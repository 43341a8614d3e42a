#pragma once
// What the scenario roads share: waiting on the event loop, finding nodes in the analysis tree, a
// screenshot, and a fixture that runs the local solver and reads a stored scenario back.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <QCoreApplication>
#include <QWidget>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/optimization/UnitBidOptimizationAnalysis.h"
#include "tests/app/RoadTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/LocalStore.h"

namespace scenario_road {

template <class Condition>
bool WaitUntil(Condition condition) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

inline TOptimizationNode* FindScenarioNode(TOptimizationNode* node, const std::string& id) {
  if (!node) return nullptr;
  if (IsScenarioKind(node->Kind) && node->Element.GetAttribute("boscenarioid") == id) return node;
  for (auto& child : node->Children)
    if (TOptimizationNode* found = FindScenarioNode(child.get(), id)) return found;
  return nullptr;
}

inline TOptimizationNode* FindNamed(TOptimizationNode* node, int kind, const std::string& name) {
  if (!node) return nullptr;
  if (node->Kind == kind && node->Element && node->Element.GetAttribute("name") == name) return node;
  for (auto& child : node->Children)
    if (TOptimizationNode* found = FindNamed(child.get(), kind, name)) return found;
  return nullptr;
}

inline void Shot(QWidget& window, const std::string& folder, const std::string& name) {
  window.show();
  QCoreApplication::processEvents();
  std::filesystem::create_directories(folder);
  window.grab().save(QString::fromStdString(folder + "/" + name));
}

class TScenarioRoad : public road_test::TSuiteServiceRoad {
protected:
  void SetUp() override {
    TSuiteServiceRoad::SetUp();
    FChoice = SolverChoice();
    ApplySolverChoiceArguments({"/lpsolve"});
  }
  void TearDown() override {
    SetSolverChoice(FChoice);
    TRoad::TearDown();
  }
  TXMLNode Stored(const std::string& id) {
    const std::optional<std::string> xml = Service->Store().ObjectXml({"qn:scenario", id});
    if (!xml) return {};
    const TXMLNode scenario = LoadXML(*xml);
    EnsureSelectionNamespace(scenario, "op", "xmlns:op='quarnel-optimization-1.0'");
    return scenario;
  }

private:
  uint8_t FChoice = SolverChoiceService;
};

}  // namespace scenario_road
