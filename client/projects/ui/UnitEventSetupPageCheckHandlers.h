#pragma once
// The page checks bound to the project wizard's controls: the setup, settings and attendees
// pages get their checks through the wizard's page handlers, and the attendees page is made in
// its tab with the same handler entering it. The lots page's handler belongs to that page, which
// calls ValidateLotsPage itself.

#include <functional>
#include <string>

#include "client/projects/UnitEventSetupExcelBidding.h"
#include "client/projects/UnitEventSetupPageChecks.h"

class TFormEventSetupWizard;

void InstallEventSetupPageChecks(TFormEventSetupWizard& form);
// The checks and the timeline page, as the program's wizard flows install them, and the Dutch
// lots page when the live-auction windows put its installer in place.
void InstallEventSetupChecksAndTimeline(TFormEventSetupWizard& form);
void SetDutchLotsPageInstaller(std::function<void(TFormEventSetupWizard&)> installer);
const std::function<void(TFormEventSetupWizard&)>& GetDutchLotsPageInstaller();

// "Enable Excel Bidding...": the bid-cell mapper dialog on the document and the map (the runner
// TEventSetupExcelBidding::Enable takes).
TExcelBidMapperResult RunExcelBidMapperDialog(const std::string& eventXml, const std::string& excelBidCellsXml);
// The lot group properties dialog on a group lacking its times: the edited group's XML, or
// empty on Cancel.
std::string RunLotGroupTimesDialog(const std::string& groupXml, const std::string& eventXml);
// The lots page's check hooks with the program's dialogs and the wizard's one bid-cell map; the
// page adds LotGroupReplaced to rebind its tree.
TLotsPageCheckHooks ProgramLotsPageCheckHooks(TEventSetupExcelBidding& bidding);
