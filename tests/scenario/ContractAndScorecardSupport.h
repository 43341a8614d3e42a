#pragma once
// What the contract and scorecard steps share: the winner and the suppliers (the sourcing steps'
// or, when those made none, the stand-in's sample companies), the module tabs opened as the user
// clicks them, the company picker's choice, waiting on the event loop and Python read-backs.

#include <functional>
#include <string>
#include <vector>

#include "tests/scenario/ScenarioCycle.h"

class IModalForm;
class TFrameContractManagement;
class TFrameSupplierPerformanceManagement;

namespace scenario_cycle {

struct TCompanyChoice {
  std::string Id, Name;
};

// The awarded supplier: the cycle's, else the sample's Atlas Freight.
TCompanyChoice Winner(const TScenarioCycle& cycle);
// The project's suppliers: the cycle's, else two sample companies.
std::vector<TCompanyChoice> CycleSuppliers(const TScenarioCycle& cycle);

// The session's main window (opened when there is none) with its module tab clicked.
TFrameContractManagement& ContractTab(TScenarioCycle& cycle);
TFrameSupplierPerformanceManagement& PerformanceTab(TScenarioCycle& cycle);

// The picker's companies chosen by name and its OK clicked, as the user does.
TModalResult PickCompanies(IModalForm& modal, const std::vector<std::string>& names);

bool WaitFor(const std::function<bool()>& done, int milliseconds = 30000);

// /usr/bin/python3 runs the script with the arguments; its output (stderr too).
std::string RunPython(const std::string& script, const std::vector<std::string>& arguments);

// A folder of this run's own for the files the steps write.
std::string StepFolder(const std::string& name);

}  // namespace scenario_cycle
