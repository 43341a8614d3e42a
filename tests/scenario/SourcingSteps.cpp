// Steps 1-4 of the sourcing cycle.

#include "tests/scenario/ScenarioCycle.h"

namespace scenario_cycle {

void RunSourcingSteps(TScenarioCycle&) {}
void CheckSourcingInSecondSession(TScenarioCycle&) {}

}  // namespace scenario_cycle
