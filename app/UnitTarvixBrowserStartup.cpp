#include "app/UnitTarvixBrowserStartup.h"

#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QIcon>
#include <QToolTip>
#include <QWidget>

#include "client/suppliers/UnitClassificationTreeViewHandler.h"
#include "client/suppliers/ui/UnitFormCompanyProperties.h"
#include "client/suppliers/ui/UnitFormProfileWizard.h"
#include "client/admin/UnitQVAuditLog.h"
#include "client/admin/ui/UnitAdminEntryPoints.h"
#include "client/admin/ui/UnitAdminModuleCommands.h"
#include "client/projects/ui/UnitProjectModuleCommands.h"
#include "client/admin/ui/UnitFormUserProperties.h"
#include "client/core/UnitModuleEntryPoints.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/UnitSMUtilities.h"
#include "client/documents/UnitDocumentDataObjects.h"
#include "client/documents/UnitQuarnelEmailUtilities.h"
#include "client/documents/ui/UnitFormFindReplace.h"
#include "client/documents/ui/UnitFormExternalLinkDialog.h"
#include "client/documents/ui/UnitFormLibraryDocumentTemplates.h"
#include "client/documents/ui/UnitFormLibraryDocuments.h"
#include "client/contractdocs/UnitQVContractDocumentCreation.h"
#include "client/contractdocs/UnitQVTextStyle.h"
#include "client/contractdocs/UnitDocxPageExport.h"
#include "client/contractdocs/UnitHtmlToDocx.h"
#include "client/contractdocs/UnitHtmlToDocxContract.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractDashboard.h"
#include "client/contractdocs/UnitContractClauseVariationSelection.h"
#include "client/contractdocs/ui/UnitFormQVContractClauseProperties.h"
#include "client/contractdocs/ui/UnitFormQVContractDocumentTemplateEditor.h"
#include "client/contractdocs/ui/UnitFormQVContractDocumentClauseSelection.h"
#include "client/contractdocs/ui/UnitFrameQVContractAdministrationClauses.h"
#include "client/contractdocs/ui/UnitFrameQVContractPropertiesDocuments.h"
#include "client/contracts/UnitContractSearchEvaluator.h"
#include "client/contracts/ui/UnitFrameContractManagement.h"
#include "client/performance/UnitQVScorecard.h"
#include "client/core/UnitWordDocumentExporter.h"
#include "client/documents/ui/UnitFormSendEmail.h"
#include "client/liveauction/UnitQVLiveEvent.h"
#include "client/liveauction/UnitQuarnelLiveEvent.h"
#include "client/liveauction/UnitEventSetupLiveEvent.h"
#include "client/liveauction/ui/UnitFrameDutchLotsAndItems.h"
#include "client/liveauction/ui/UnitLiveEventCommandsUI.h"
#include "client/liveauction/ui/UnitLiveEventWindows.h"
#include "client/optimization/UnitBidOptimizationHandler.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireEditor.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireManagement.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireEvaluator.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireProperties.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireResponseEditor.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireResponseManagement.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireOptionSets.h"
#include "client/workflow/ui/UnitWorkflowModuleCommands.h"
#include "client/optimization/UnitBidOptimizationScenarioQueue.h"
#include "client/optimization/ui/UnitFormBidOptimizationAnalysis.h"
#include "platform/rtl/qt/QtMainLoop.h"
#include "client/projects/UnitQVProject.h"
#include "client/projects/UnitQuarnelExcelUtilities.h"
#include "client/projects/ui/UnitProjectEntryPoints.h"
#include "client/projects/ui/UnitEventCustomReportsPicker.h"
#include "client/projects/UnitProjectExportEntryPoints.h"
#include "client/projects/ui/UnitForumEntryPoints.h"
#include "client/projects/UnitQVForum.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaSearch.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "client/schemas/UnitSchemaUtilities.h"
#include "client/shell/UnitQVCustomSearch.h"
#include "client/shell/UnitQVFusionCharts.h"
#include "client/suppliers/UnitQVCompanySearch.h"
#include "client/suppliers/UnitQVCompany.h"
#include "client/suppliers/ui/UnitFormCompaniesAndUsers.h"
#include "client/suppliers/ui/UnitFormQVCompanyImport.h"
#include "client/suppliers/ui/UnitFrameSupplierManagement.h"
#include "client/performance/ui/UnitFrameQVLumivax.h"
#include "client/performance/ui/UnitFrameQVSupplierPerformanceManagement.h"
#include "client/shell/ui/UnitFormAbout.h"
#include "client/shell/ui/UnitFormLogin.h"
#include "client/shell/ui/UnitFormPortalBrowser.h"
#include "client/shell/ui/UnitFormQuarnelUserLock.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "client/shell/ui/UnitFormTranslation.h"
#include "client/shell/ui/UnitFormWait.h"
#include "client/shell/ui/UnitShellQuarnelServerUI.h"
#include "client/documents/ui/UnitFrameQVLibraryDocumentProperties.h"
#include "client/projects/UnitAwardManagement.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "platform/os/NamedMutex.h"
#include "platform/ui/QtNetworkWait.h"
#include "platform/ui/QtPrompt.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Hints stay on screen for 30 seconds.
class THintHidePause : public QObject {
public:
  explicit THintHidePause(QObject* parent) : QObject(parent) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTip) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->toolTip().isEmpty()) return false;
    auto* help = static_cast<QHelpEvent*>(event);
    QToolTip::showText(help->globalPos(), widget->toolTip(), widget, QRect(), 30000);
    return true;
  }
};

}  // namespace

TTarvixBrowserStartup::TTarvixBrowserStartup() = default;

namespace {
// The main loop model code schedules on, over Qt's; it lives from Start to Finish.
std::unique_ptr<TQtMainLoop> GStartupMainLoop;
// The windows keep painting while the main thread waits on the service, and the wait can be
// cancelled; from Start to Finish.
std::unique_ptr<TQtNetworkWait> GStartupNetworkWait;
}  // namespace

TTarvixBrowserStartup::~TTarvixBrowserStartup() { Finish(); }

bool TTarvixBrowserStartup::Start(int argc, const char* const* argv, const std::string& applicationFolder) {
  if (FStarted) return true;
  InstallFormTranslation();
  auto prompt = std::make_unique<TQtPrompt>();
  InstallFormWait(*prompt);
  InstallQuarnelPrompt(std::move(prompt));
  GStartupNetworkWait = std::make_unique<TQtNetworkWait>();
  InstallHttpWait(GStartupNetworkWait.get());

  // The custom fields' named XML cache and schema aid come before the permission cache and go
  // after it.
  InitializeSchemaUtilities();
  // The permission cache's unit initialises before the hub, the permission service after it.
  InitializeQVPermissionsCache();
  FStarted = true;
  try {
    TQuarnelStartupOptions options;
    options.ApplicationFolder = applicationFolder;
    options.DataObjectRegistrations = {RegisterUserDataObjects, RegisterPermissionDataObjects,
                                       RegisterFusionChartsDataObjects, RegisterDocumentDataObjects,
                                       RegisterSchemaDataObjects, RegisterSearchDataObjects,
                                       RegisterSchemaSearchDataObjects, RegisterCompanySearchDataObjects,
                                       RegisterProjectDataObjects, RegisterContractDocumentDataObjects,
                                       RegisterTextStyleDataObjects};
    options.DataObjectRegistrations.push_back(RegisterAuditLogDataObjects);
    options.DataObjectRegistrations.push_back(RegisterCompanyDataObjects);
    options.DataObjectRegistrations.push_back(RegisterLiveEventDataObjects);
    options.DataObjectRegistrations.push_back(RegisterForumDataObjects);
    options.DataObjectRegistrations.push_back(RegisterContractDataObjects);
    options.DataObjectRegistrations.push_back(RegisterContractDashboardDataObjects);
    options.DataObjectRegistrations.push_back(RegisterContractSearchDataObjects);
    // Scorecards, their sessions, metrics and triggers.
    options.DataObjectRegistrations.push_back(RegisterScorecardDataObjects);
    SetHtmlToPlainText(DocumentsHtmlToPlainText);
    // The Word conversion's node classes, the generic ones first, and the page export to Word.
    RegisterHtmlToDocxNodeClasses();
    RegisterContractHtmlNodeClasses();
    SetWordDocumentExporter(SaveXhtmlAsDocx);
    options.ShellLanguageCallbacks.RefreshAllForms = RefreshAllQuarnelForms;
    options.ShellLanguageCallbacks.ShowHourglass = [] { QApplication::setOverrideCursor(Qt::WaitCursor); };
    options.ShellLanguageCallbacks.RestoreCursor = [] { QApplication::restoreOverrideCursor(); };
    options.ShellLanguageCallbacks.SetApplicationTitle = [](const std::string& title) {
      if (auto* app = Application()) app->SetTitle(title);
    };
    options.LocalLogin = ExecuteLocalLogin;
    FGlobals.Initialise(argc, argv, std::move(options));
    InitializeQuarnelPermissions();
    InitializeSupplierManager();
    // The solver of the run: "/lpsolve" on the command line chooses the local lp_solve.
    ApplySolverChoiceArguments(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  } catch (const std::exception& error) {
    std::cerr << error.what() << std::endl;
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    // The hub frees what it made; the program ends.
    FFinished = true;
    return false;
  }
  InstallShellQuarnelServerUI();
  GStartupMainLoop = std::make_unique<TQtMainLoop>();
  InstallMainLoop(GStartupMainLoop.get());
  CreateQuarnelLiveEvent(*GStartupMainLoop);
  InstallLiveEventWindows();
  InstallEventSetupLiveEvent();
  InstallDutchLotsAndItemsEntryPoints();
  InstallLiveEventCommandEntryPoints();
  InstallQuarnelUserLockUI();
  InstallPortalBrowser();
  InstallAboutBrowser();
  InstallSchemaEntryPoints();
  InstallExcelUtilitiesEntryPoints();
  InstallProjectCommandEntryPoints();
  InstallForumEntryPoints();
  InstallAdminCommandEntryPoints();
  // The module commands' audit log, subdomain options and awards.
  InstallAdminModuleCommands();
  InstallProjectModuleCommands();
  // "Project Management...": the workflow window.
  InstallWorkflowModuleCommands();
  // "Optimization...": the analysis window of bid optimisation.
  InstallOptimizationModuleCommands();
  // The service-user wizard, which GetAuthorizedUserCopy reaches.
  InstallUserPropertiesEditor();
  // "Company Properties", which GetAuthorizedCompanyCopy reaches.
  InstallCompanyPropertiesEditor();
  // "Profile Wizard", which RunProfileWizard runs (company and user profiles).
  InstallProfileWizard();
  InstallFindReplaceForm();
  InstallExternalLinkForm();
  // The survey editor, its custom types and several-questions windows.
  InstallQuestionnaireEditorDialogs();
  InstallQuestionnaireEditor();
  InstallQuestionnaireManagement();
  InstallQuestionnaireProperties();
  InstallQuestionnaireResponseEditor();
  InstallQuestionnaireEvaluator();
  InstallQuestionnaireResponseManagement();
  InstallDocumentLibraryViewer();
  InstallLibraryDocumentTemplatesForm();
  // Custom reports pick their templates in the document library.
  InstallCustomReportsUI();
  // The main window's custom reports, bid fields and project fields of the data workbook.
  InstallProjectExportEntryPoints();
  InstallCompanyPicker();
  // The navigation tree, the report manager and the classification picker show the classification
  // through supplier management's handler.
  InstallClassificationTreeViewHandler();
  // The project wizard's attendees page imports bidder companies with their users.
  InstallCompanyImport();
  InstallSupplierManagementFrame();
  InstallContractManagementFrame();
  // Clause rules of contract documents decide their conditions with the contract search evaluator.
  SetContractRuleConditionEvaluator(ContractMeetsCriteria);
  // A library clause's name and description are edited in the clause properties dialog.
  InstallContractClausePropertiesEditor();
  // Document templates and library clauses are edited in the template editor.
  InstallContractDocumentTemplateEditor();
  // The clause library's page of the contract administration window and the variation wizard.
  InstallContractClauseLibraryWindows();
  InstallContractDocumentClauseSelection();
  // A contract's Document tab and the revision a rejection carries.
  InstallContractDocumentsEntryPoints();
  InstallSupplierPerformanceFrame();
  InstallLumivaxFrame();
  // Award documents: library revisions through the document library, links through the desktop.
  SetAwardRevisionOpener([](TQVLibraryDocument& document, bool viewOnly) {
    return TFrameQVLibraryDocumentProperties::OpenCurrentRevision(document, viewOnly, true);
  });
  SetAwardLinkOpener([](const std::string& url) {
    std::string error;
    if (!OpenWithDefaultProgram(url, error)) throw EQVAwardError(error);
    return true;
  });
  // The e-mail composer's entry points and its model's questions.
  InstallSendEmailForm();
  SetUserNoticeHandler([](const std::string& text) {
    MessageDlg(text, TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  });

  ApplyApplicationTitle();
  if (qApp) {
    qApp->installEventFilter(new THintHidePause(qApp));
    const QString icon = QString::fromStdString(GApplicationFolder + "app.ico");
    if (QFile::exists(icon)) {
      const QIcon loaded(icon);
      if (!loaded.isNull()) QApplication::setWindowIcon(loaded);
    }
  }
  CreateNamedMutex(CClientMutexName);
  return true;
}

void TTarvixBrowserStartup::Finish() {
  if (!FStarted || FFinished) return;
  FFinished = true;
  // Scenario runs left by closed windows use the style-sheet cache, the sessions and the loop:
  // they end before any of those goes.
  CancelAndJoinScenarioThreads();
  ReleasePortalBrowser();
  SetQuarnelUserLockUI(nullptr);
  FinalizeSupplierManager();
  // Its threads are joined before the sessions and the loop go.
  FreeQuarnelLiveEvent();
  InstallMainLoop(nullptr);
  GStartupMainLoop.reset();
  InstallHttpWait(nullptr);
  GStartupNetworkWait.reset();
  FinalizeQuarnelPermissions();
  FGlobals.Finalise();
  FinalizeQVPermissionsCache();
  FinalizeSchemaUtilities();
}

std::unique_ptr<TFormTarvixBrowser> TTarvixBrowserStartup::CreateMainWindow() {
  return CreateForm<TFormTarvixBrowser>();
}
