#pragma once
// The custom reports of one scenario and of all compared scenarios. Before the project reports'
// base takes the table data, the scenario's parts get the keys that join them in the report
// tables (scenario, attributes, adjustments, constraints with their allocations and factors,
// excluded items, solutions with their awards, freight selection), and a copy of the model
// document follows the scenarios.

#include <string>

#include "client/projects/UnitEventCustomReports.h"
#include "platform/xml/XmlDom.h"

// The report contexts of the optimisation: the model, one scenario, the compared scenarios.
inline constexpr int CustomReportContextOptimizationProject = 4;
inline constexpr int CustomReportContextSingleScenario = 5;
inline constexpr int CustomReportContextComparedScenarios = 6;

inline constexpr const char* SWaitPreparingDatabase =
    "_CWaitPreparingDatabase|Preparing database for custom reports...\r\nCan take a few minutes.";

class TBidOptimizationAnalysisCustomReports : public TEventCustomReports {
public:
  using TEventCustomReports::TEventCustomReports;

  // The model document's text; an empty text keeps the model there was.
  void SetModel(const std::string& modelText);
  TXMLNode ModelRoot() const { return FModelRoot; }

  void SetTableData(const std::string& data) override;

  // The keyed copy of the data of the context (a qn:scenario, or a qn:scenariocomparison of
  // them), with its freight selections; the data itself is not changed.
  TXMLNode KeyedCopy(const TXMLNode& data);

private:
  void AddKeys(const TXMLNode& scenarioNode, const TXMLNode& keyedRoot);

  TXMLNode FModelRoot;
};
