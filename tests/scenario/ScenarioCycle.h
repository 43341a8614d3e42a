#pragma once
// The sourcing cycle's scenario: one stand-in over HTTPS, one buyer's first session walking every
// step through the program's own commands, then a second login that sees what was saved. The steps
// hand each other what they made through TScenarioCycle.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/RoadTestSupport.h"

class QWidget;
class TLocalService;

namespace scenario_cycle {

// What one step leaves for the next ones and for the second session.
struct TScenarioCycle {
  // The fixture's pieces: the scripted prompt (ExpectModal, ExpectMessage, Done), the session's
  // main window, opening it (signed in to the stand-in) and closing it, and its commands by name.
  TScriptedQuarnelPrompt* Prompt = nullptr;
  std::function<TFormTarvixBrowser&()> OpenWindow;
  std::function<TFormTarvixBrowser*()> Window;
  std::function<void()> Close;
  std::function<TAction&(const char*)> Command;
  TLocalService* Service = nullptr;  // the stand-in both sessions reach
  std::string ShotFolder;            // where screenshots go; empty when none are asked for

  // Sourcing: the project made in the wizard, its suppliers and the award.
  std::string ProjectId, ProjectName;
  std::vector<std::string> SupplierCompanyIds, SupplierCompanyNames;
  std::string SurveyId;
  std::vector<std::string> SurveyRespondentIds;  // the project attendees who answered it
  std::string AuctionProjectId;
  std::string OptimizationScenarioId;
  std::string WinningCompanyId, WinningCompanyName;

  // Contracts and scorecards.
  std::string ContractId, ContractName;
  std::string DocumentPath;  // the generated .docx
  std::string ScorecardId, ScorecardName;
  std::string ResultsWorkbookPath;
};

// Steps 1-4: project wizard, survey answered and scored, sealed bids and a Dutch auction,
// optimisation in two scenarios and the award.
void RunSourcingSteps(TScenarioCycle& cycle);
// Step 5: a contract for the winner, its workflow and its generated document.
void RunContractSteps(TScenarioCycle& cycle);
// Step 6: a scorecard over the suppliers, a session, evaluations, results to a workbook.
void RunScorecardSteps(TScenarioCycle& cycle);
// Step 7, in a new login: every object as saved.
void CheckSourcingInSecondSession(TScenarioCycle& cycle);
void CheckContractsAndScorecardsInSecondSession(TScenarioCycle& cycle);

// Under SCENARIO_SHOTS (a folder) the window is shown and saved there as name.png.
void Shot(TScenarioCycle& cycle, QWidget& window, const std::string& name);

}  // namespace scenario_cycle
