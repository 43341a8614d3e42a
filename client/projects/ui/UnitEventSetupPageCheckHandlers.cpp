/*
 * Connects the wizard's pages to their enter and leave steps. A page handler is a pair: the first
 * function runs on entry and may be empty, the second gets the direction and returns whether the
 * page may be left. The leave steps copy values out of the controls or the document and hand them
 * to the check functions. InstallEventSetupChecksAndTimeline is the entry point that sets up a
 * whole wizard, and the dialog helpers at the end are what the lots page passes on as hooks and
 * callbacks.
 */
#include "client/projects/ui/UnitEventSetupPageCheckHandlers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/projects/UnitEventSetupNavigation.h"
#include "client/projects/UnitEventSetupPageChecks.h"
#include "platform/ui/UnitForms.h"
#include "client/projects/ui/UnitEventSetupAttendeesPage.h"
#include "client/projects/ui/UnitEventSetupLotsPage.h"
#include "client/projects/ui/UnitEventSetupTimelinePage.h"
#include "client/projects/ui/UnitFormExcelBidMapper.h"
#include "client/projects/ui/UnitFormLotItemProperties.h"
#include "client/projects/ui/UnitFormEventSetupWizard.h"

namespace {

std::string Utf8(const QString& text) { return text.toStdString(); }

}  // namespace

void InstallEventSetupPageChecks(TFormEventSetupWizard& form) {
  // The handlers capture this pointer and are given to the same form, so the form must stay at its
  // address for as long as they can be called.
  TFormEventSetupWizard* wizard = &form;
  // Names are checked on the way forward only, so a user can go back with a field still empty. The
  // handler returns true whatever the check finds, so a refusal can reach the wizard only as an
  // exception.
  form.SetPageHandler(PageEventSetup, {{}, [wizard](bool forward) {
                                         if (forward)
                                           CheckRequiredNames(Utf8(wizard->EditEventName->text()),
                                                              Utf8(wizard->EditLongCompanyName->text()),
                                                              Utf8(wizard->EditShortCompanyName->text()));
                                         return true;
                                       }});
  form.SetPageHandler(PageEventSettings, {{}, [wizard](bool forward) {
                                            // The checks work on this copy of the control values
                                            // and need no widgets. Qt gives an index of -1 for a
                                            // combo box without a choice, and a checked id of -1
                                            // for a group with no button checked.
                                            TEventSettingsPageState state;
                                            state.WexelFormulasEnabled = wizard->CheckBoxWexelFormulasEnabled->isChecked();
                                            state.BidDisplayIndex = wizard->ComboBoxBidDisplayType->currentIndex();
                                            state.BidRankIndex = wizard->ComboBoxBidRankType->currentIndex();
                                            state.Ordella = wizard->CheckBoxOrdella->isChecked();
                                            state.CompetitorDisplayChanged = wizard->Wizard().CompetitorDisplayChanged();
                                            state.CompanyDisplayIndex = wizard->RadioGroupCompanyDisplayType->checkedId();
                                            // This check and the permission check run in both
                                            // directions; the rank type check below waits for a
                                            // forward move.
                                            CheckWexelFormulas(wizard->Document(), state);
                                            CheckCompetitorDisplayPermission(state, HasSubdomainPermission(119));
                                            if (forward) CheckOrdellaRankType(state, wizard->Document().EventType());
                                            return true;
                                          }});
  // The pointer is read now and captured, so the form's lots page must exist before the checks are
  // installed.
  TEventSetupLotsPage* lots = form.LotsPage;
  form.SetPageHandler(PageLotsAndItems, {[lots] { lots->EnterLotsPage(); },
                                         [lots](bool forward) { return lots->ValidateLotsPageChecks(forward); }});
  // The attendees page fills the tab; its leave check runs the project's checks.
  TEventSetupAttendeesPage* attendees = InstallEventSetupAttendeesPage(form);
  // Going back skips all checks. Going forward, the owner comes first, then the message manager if
  // the attribute is exactly "1"; a missing attribute skips that step. The survey offer is last,
  // and its answer decides whether the page is left.
  form.SetPageHandler(PageAttendees, {[attendees] { attendees->EnterAttendeesPage(); }, [wizard](bool forward) {
                                        if (!forward) return true;
                                        const TXMLNode& event = wizard->Document().EventXML();
                                        CheckOwner(event);
                                        if (GetAttribute(event, "isinstantmessengerenabled") == "1")
                                          CheckMessageManager(event);
                                        return OfferSurveyInvitations(event, DefaultSurveyInvitationRights());
                                      }});
}

namespace {

// One installer is shared by all wizards of the program. It starts out empty, and a wizard set up
// before it is assigned does without it.
std::function<void(TFormEventSetupWizard&)>& DutchLotsPageInstaller() {
  static std::function<void(TFormEventSetupWizard&)> installer;
  return installer;
}

}  // namespace

void SetDutchLotsPageInstaller(std::function<void(TFormEventSetupWizard&)> installer) {
  DutchLotsPageInstaller() = std::move(installer);
}

const std::function<void(TFormEventSetupWizard&)>& GetDutchLotsPageInstaller() { return DutchLotsPageInstaller(); }

void InstallEventSetupChecksAndTimeline(TFormEventSetupWizard& form) {
  InstallEventSetupPageChecks(form);
  InstallEventSetupTimelinePage(form);
  // The optional installer runs last, so it finds the page handlers and the timeline page already
  // in place.
  if (DutchLotsPageInstaller()) DutchLotsPageInstaller()(form);
}

TExcelBidMapperResult RunExcelBidMapperDialog(const std::string& eventXml, const std::string& excelBidCellsXml) {
  auto mapper = CreateForm<TFormExcelBidMapper>();
  TExcelBidMapperResult result;
  result.Ok = mapper->Execute(eventXml, excelBidCellsXml);
  // The texts are fetched while the mapper still exists. After a cancel they are left unfilled, so
  // callers must look at Ok first.
  if (result.Ok) {
    result.ExcelBidCellsXml = mapper->GetExcelBidCellsXML();
    result.EventExcelBidFieldsXml = mapper->GetEventExcelBidFieldsXML();
  }
  return result;
}

std::string RunLotGroupTimesDialog(const std::string& groupXml, const std::string& eventXml) {
  auto dialog = CreateForm<TFormLotGroupProperties>();
  // An empty string means that the dialog was cancelled, so no separate flag is returned.
  return dialog->Execute(groupXml, eventXml) ? dialog->GetLotGroupXML() : std::string();
}

TLotsPageCheckHooks ProgramLotsPageCheckHooks(TEventSetupExcelBidding& bidding) {
  TLotsPageCheckHooks hooks;
  // The hook holds a reference, so bidding must outlive the returned hooks. LotGroupReplaced is
  // not set here; the lots page adds its own.
  hooks.ExcelBidCells = [&bidding] { return bidding.GetExcelBidCells(); };
  hooks.EditLotGroupTimes = RunLotGroupTimesDialog;
  return hooks;
}
