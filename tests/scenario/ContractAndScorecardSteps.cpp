// Steps 5 and 6 of the sourcing cycle.

#include "tests/scenario/ScenarioCycle.h"

namespace scenario_cycle {

void RunContractSteps(TScenarioCycle&) {}
void RunScorecardSteps(TScenarioCycle&) {}
void CheckContractsAndScorecardsInSecondSession(TScenarioCycle&) {}

}  // namespace scenario_cycle
