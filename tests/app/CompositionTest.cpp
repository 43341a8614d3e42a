// The program's own composition: the start-up main() runs, offscreen against the stand-in, and
// then every seam that tests fill with a fake holds the program's implementation.
//
//   seam (setter)                          the program's implementation, installed by
//   InstallQuarnelPrompt                   TQtPrompt                      TTarvixBrowserStartup
//   TQtPrompt::SetWaitFormFactory          TFormWait                      InstallFormWait
//   InstallHttpWait                        TQtNetworkWait                 TTarvixBrowserStartup
//   SetUiTranslationHook                   the translation manager        InstallFormTranslation
//   SetTranslationManager                  the installation's languages   the hub
//   SetLanguageSwitchCallbacks             forms, cursor, title           the hub (start-up options)
//   TQuarnelServer::SetUI                  TShellQuarnelServerUI          InstallShellQuarnelServerUI
//   SetMainWindowHooks                     the main window                TFormTarvixBrowser
//   SetQuarnelUserLockUI                   TFormQuarnelUserLock           InstallQuarnelUserLockUI
//   SetPortalBrowserOpener                 TFormPortalBrowser             InstallPortalBrowser
//   SetLumivaxFrameFactory                 TFrameLumivax                  InstallLumivaxFrame
//   SetAboutBrowserFactory                 the embedded browser           InstallAboutBrowser
//   SetNxHTMLItemBrowserFactory            the embedded browser           the default (none set)
//   SetBidConfirmationBrowserFactory       the embedded browser           the default (none set)
//   SetFormulaWexelsBrowserFactory         the embedded browser           the default (none set)
//   SetEventSetupLotsBrowserFactory        the embedded browser           the default (none set)
//   SetSchemaEntryPoints                   TQVSchema                      InstallSchemaEntryPoints
//   SetSpreadsheetEntryPoints              the projects module            InstallExcelUtilitiesEntryPoints
//   SetAdminCommandEntryPoints             audit log, permissions, reports InstallAdminCommandEntryPoints
//   UpdateModuleCommandEntryPoints         audit-log window, subdomain    InstallAdminModuleCommands,
//                                          options, awards, optimisation  InstallProjectModuleCommands,
//                                          (TFormBidOptimizationAnalysis) InstallOptimizationModuleCommands,
//                                          TFormWorkflowAdministrator,    InstallWorkflowModuleCommands
//                                          TFormWorkflowAttendeeStatusResponse
//   SetBidOptimizationAnalysisBrowserFactory the embedded browser         the default (none set)
//   SetWorkflowAdministratorBrowserFactory the embedded browser           the default (none set)
//   TBidOptimizationAnalysis::             the program's report library   the default (empty)
//     ReportLibraryFileName                (custom reports of scenarios)
//   SetWorkflowActivityTimesBrowserFactory the embedded browser           the default (none set)
//   TBidOptimizationAnalysis::             TFormBidOptimizationScenario-  TFormBidOptimizationAnalysis
//     ScenarioEditor                       Properties
//   TBidOptimizationAnalysis::             the constraint editors         TFormBidOptimizationAnalysis
//     ConstraintEditor                     (CreateConstraintEditor)
//   TBidOptimizationAnalysis::             TFormBidOptimizationAttribute- TFormBidOptimizationAnalysis
//     AttributeEditor, AdjustmentEditor    Properties, ...Adjustment...
//   TConstraintBidderList                  SelectBiddingAttendees         the default
//   TAttributePropertiesEdit::             SelectBiddingAttendees         the default
//     DefaultBidders                       (disabled attendees too)
//   TFormBidOptimizationCustomConstraint:: the installation's setting,    the defaults
//     StoredPassword, Wait                 a real wait
//   TScenarioPropertiesServices,           the session, UserHasPermission the defaults
//     TFreightSelectionServices
//   SetHtmlToPlainText                     the documents module           TTarvixBrowserStartup
//   RegisterHtmlNodeClass                  the Word conversion's nodes    TTarvixBrowserStartup
//   SetWordDocumentExporter                SaveXhtmlAsDocx                TTarvixBrowserStartup
//   SetEventSetupLiveEventFactory          TEventSetupLiveEvent           InstallEventSetupLiveEvent
//   SetLiveEventCommandEntryPoints         pause, bid management, proxy   InstallLiveEventCommandEntryPoints
//   SetDutchProxyBidFormFactory            TFormDutchProxyBidProperties   InstallLiveEventCommandEntryPoints
//   SetDutchLotsPageInstaller              TFrameDutchLotsAndItems        InstallDutchLotsAndItemsEntryPoints
//   SetDutchLotsAndItemsBrowserFactory     the embedded browser           the default (none set)
//   TFormQVScorecardEditor::SetBrowserFactory the embedded browser       the default (none set)
//   TQuarnelLiveEvent::SetGraphFactory     TLiveEventGraphWindow          InstallLiveEventWindows
//   SetLiveEventViewFactory                TLiveEventView (bid dialog:    InstallLiveEventWindows
//                                          TFormBidConfirmation)
//   SetExternalLinkFormFactory             TFormExternalLink              InstallExternalLinkForm
//   SetLibraryDocumentTemplatesFormFactory TFormLibraryDocumentTemplates  InstallLibraryDocumentTemplatesForm
//   SetCustomReportsUI                     library window, wait form      InstallCustomReportsUI
//   SetProjectExportEntryPoints            TEventCustomReports, bid and   InstallProjectExportEntryPoints
//                                          project fields of the projects module
//   SetLibraryItemEditors                  document editor, composer,     the default (none set)
//                                          the window's report handler
//   SetQuestionnaireEditorDialogs          TFormQuestionnaireOptionSets,  InstallQuestionnaireEditorDialogs
//                                          ...EditorMultipleQuestions;    and InstallQuestionnaireEditor
//                                          the library picker of "Save
//                                          Template As", TFormQuestionnaire-
//                                          Properties, ...EvaluatorWeighting
//   SetSurveyTemplateEditor                TFormQuestionnaireEditor on a  InstallQuestionnaireEditor
//                                          library survey template
//   SetSurveyEditorEntryPoint              TFormQuestionnaireEditor on a  InstallQuestionnaireEditor
//                                          project's survey
//   SetSurveyManagementEntryPoint          TFormQuestionnaireManagement   InstallQuestionnaireManagement
//                                          on a project's surveys
//   SetSurveyResponseEditorEntryPoint      TFormQuestionnaireResponse-    InstallQuestionnaireResponseEditor
//                                          Editor on the user's response
//   SetSurveyEvaluatorEntryPoint           TFormQuestionnaireEvaluator    InstallQuestionnaireEvaluator
//   SetSurveyResponseManagementEntryPoint  TFormQuestionnaireResponse-    InstallQuestionnaireResponseManagement
//                                          Management on a survey's id
//   SetSurveyPropertiesEntryPoint          TFormQuestionnaireProperties   InstallQuestionnaireProperties
//                                          (read-only properties)
//   TFrameQVCompanyPropertiesTriggers      TFormQVCompanyEmailTrigger-    the page's defaults, hosted by
//     EditEmailTrigger, ...FieldChange...  Properties, TFormCompany-      TFormQVCompanyManagement (the
//                                          TriggerWizard                  profile-type wizard comes later)
//   TFrameQVProfiles, TFrameQVCompany-     TFormQVCompanyAssignProfiles,  the frames' defaults in
//     Attachments: their dialogs           TFormCompanyProfileEditor,     TFormQVCompanyManagement, opened
//                                          TFormQVSchemaAttachment...     by the workspace's company commands
//   SetProfileWizardFactory                TFormProfileWizard             InstallProfileWizard
//   TFormSMTypeProperties::RunWizard       TFormContractTypeWizard        the dialog's default, opened by
//                                                                         the workspace's "P&rofile Administration..."
//   SetContractManagementFrameFactory      TFrameContractManagement (tree, InstallContractManagementFrame
//                                          grid, pages in the WebEngine
//                                          browser; administration window)
//   TFrameQVContractPropertiesLocked       the permission cache's user    the banner's defaults; the dialog
//     CurrentUser, HasUnlockPermission;    and right 312; its contract    opened by "&New Contract..." and
//     ...Attendees CreateRights            roles (module 3)               "&Edit Contract..."
//   SetCompanyImportForProject             TFormQVCompanyImport (bidders  InstallCompanyImport, run by the
//                                          with users), no duplicates     project wizard's attendees page
//                                          dialog
//   TFormQVImportSupplierNetwork-          TFrameCompaniesAndUsers::      the form's default, opened from the
//     Companies::Upload                    UploadImportedCompanies        workspace's "Dezuveze Zazazaroz..."
//   SetContractClauseEditors               TFormQVContractClauseProperties InstallContractClausePropertiesEditor
//     (EditClauseProperties)               (clause name and description)
//   SetContractClauseEditors (EditClause), TFormQVContractDocumentTemplate- InstallContractDocumentTemplateEditor
//     SetContractDocumentTemplateEditor    Editor (clause and template mode)
//   SetContractClauseLibraryPage           TFrameQVContractAdministration- InstallContractClauseLibraryWindows
//                                          Clauses (or ...ClausesDisabled)
//   SetContractClauseSelectionWizard       TFormQVContractDocumentClause- InstallContractDocumentClauseSelection
//                                          Selection
//   SetContractDocumentsEntryPoints        TFrameQVContractProperties-    InstallContractDocumentsEntryPoints
//                                          Documents; a rejection's
//                                          revision (contract documents)
//   SetUserNoticeHandler                   a message box                  TTarvixBrowserStartup
//   SetWebRootFolder / AddServedFolder     web root, GraphImagesFolder    TFormTarvixBrowser
//   the upload record                      file dialogs, written files    QuarnelPrompt, the writers
//   TQuarnelUpgrade::SetUpdaterSource      updrift.update beside program  the build and the install
//   SetDefaultProgramOpener, SetBeepHandler  none: xdg-open and the system beep are the program's
//
// Seams of modules this build does not have yet keep their stand-ins (the last row): the user
// and company editors and the profile wizard.

#include <gtest/gtest.h>

#include "client/liveauction/UnitEventSetupLiveEvent.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "client/suppliers/ui/UnitFrameQVCompanyPropertiesTriggers.h"
#include "client/suppliers/ui/UnitFormSMTypeProperties.h"
#include "client/questionnaires/UnitQuestionnaireEditorDialogs.h"
#include "client/documents/ui/UnitSurveyTemplateEditor.h"
#include "client/shell/UnitQuestionnaireCommandEntryPoints.h"
#include "platform/ui/UnitForms.h"
#include "client/liveauction/ui/UnitFrameDutchLotsAndItems.h"
#include "client/projects/ui/UnitEventSetupPageCheckHandlers.h"
#include "client/liveauction/LiveEventView.h"
#include "client/liveauction/UnitQuarnelLiveEvent.h"
#include "client/liveauction/ui/UnitFormQuarnelGraph.h"
#include "client/liveauction/ui/UnitFormItemBidProperties.h"
#include "client/liveauction/ui/UnitFrameItemBidProperties.h"
#include "client/liveauction/ui/UnitLiveEventWindows.h"
#include "client/projects/UnitItemBidDialogEntryPoint.h"
#include "client/shell/UnitLiveEventViewEntryPoint.h"
#include "client/projects/UnitProjectExportEntryPoints.h"
#include "tests/TestPaths.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include <algorithm>
#include <map>

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "GLOBAL/Streams.h"
#include "app/UnitTarvixBrowserStartup.h"
#include "client/contractdocs/UnitDocxPageExport.h"
#include "client/contractdocs/UnitHtmlToDocx.h"
#include "client/contractdocs/UnitQVContractClauseUtilities.h"
#include "client/contracts/UnitContractTypeEditing.h"
#include "client/contractdocs/UnitQVContractDocumentCreation.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractTriggers.h"
#include "client/core/UnitCompanyImportEntryPoint.h"
#include "client/suppliers/ui/UnitFormQVImportSupplierNetworkCompanies.h"
#include "client/core/UnitCompanyPickerEntryPoint.h"
#include "client/suppliers/UnitClassificationTreeViewHandler.h"
#include "client/core/UnitWordDocumentExporter.h"
#include "client/shell/ui/UnitModuleFrames.h"
#include "client/suppliers/ui/UnitFrameCompaniesAndUsers.h"
#include "client/suppliers/ui/UnitFrameSupplierManagement.h"
#include "client/performance/ui/UnitFrameQVLumivax.h"
#include "client/performance/ui/UnitFormQVScorecardEditor.h"
#include "client/performance/ui/UnitFormQVScorecardEvaluationEditor.h"
#include "client/performance/ui/UnitFormQVScorecardReports.h"
#include "client/performance/ui/UnitFormQVScorecardTriggerManagement.h"
#include "client/performance/ui/UnitFormQVScorecardMetricAdministration.h"
#include "client/performance/ui/UnitFrameQVScorecardMetricAdministration.h"
#include "client/performance/ui/UnitFrameQVScorecardMetricWebBrowser.h"
#include "client/performance/ui/UnitFrameQVSupplierPerformanceManagement.h"
#include "client/suppliers/ui/UnitFormQVCompanyManagement.h"
#include "client/admin/ui/UnitFormPermissions.h"
#include "client/liveauction/ui/UnitFormLiveEventBids.h"
#include "client/projects/ui/UnitFormQVAwardManagement.h"
#include "client/projects/ui/UnitFormAttendeeBids.h"
#include "client/projects/ui/UnitFormDorvikBids.h"
#include "client/suppliers/ui/UnitFormQVSchemaAttachments.h"
#include "client/suppliers/ui/UnitFormQVMergeCompanies.h"
#include "client/suppliers/ui/UnitFormCompanyTriggerWizard.h"
#include "client/schemas/ui/UnitFormSchemaVisibilityRules.h"
#include "client/suppliers/ui/UnitFrameQVCompanyAttachments.h"
#include "client/suppliers/ui/UnitFrameQVCompanyPropertiesTriggers.h"
#include "client/suppliers/ui/UnitFrameQVProfiles.h"
#include "client/core/UnitModuleEntryPoints.h"
#include "client/projects/UnitEventCustomReports.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/UnitQuarnelUpgrade.h"
#include "client/core/UnitQuarnelUserLocks.h"
#include "client/documents/UnitQuarnelEmailMessages.h"
#include "client/documents/UnitQuarnelEmailUtilities.h"
#include "client/documents/ui/UnitFormFindReplace.h"
#include "client/liveauction/UnitQuarnelLiveEvent.h"
#include "client/shell/UnitAdminCommandEntryPoints.h"
#include "client/shell/UnitModuleCommands.h"
#include "client/documents/ui/UnitFormExternalLinkDialog.h"
#include "client/documents/ui/UnitFormLibraryDocumentTemplates.h"
#include "client/core/UnitEmailEntryPoints.h"
#include "client/documents/UnitDocumentsPrompt.h"
#include "client/shell/UnitProjectCommandEntryPoints.h"
#include "client/shell/UnitForumCommands.h"
#include "client/suppliers/UnitQVCompany.h"
#include "client/performance/UnitQVScorecard.h"
#include "client/suppliers/ui/UnitFormCompaniesAndUsers.h"
#include "client/shell/UnitQVCustomSearch.h"
#include "client/contractdocs/UnitContractClauseVariationSelection.h"
#include "client/contracts/UnitContractAttendeesEditing.h"
#include "client/contractdocs/UnitContractClauseRulesEditing.h"
#include "client/contractdocs/ui/UnitFrameQVContractPropertiesDocuments.h"
#include "client/contracts/ui/UnitContractDocumentsEntryPoints.h"
#include "client/contracts/ui/UnitFormQVContractAdministration.h"
#include "client/contracts/ui/UnitFormQVContractPropertiesWizard.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesAttendees.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesLocked.h"
#include "client/contracts/ui/UnitFormQVContractApprovalRuleProperties.h"
#include "client/contracts/ui/UnitFormQVContractTriggers.h"
#include "client/contracts/ui/UnitFormQVContractTypeEditor.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesTriggers.h"
#include "client/contracts/ui/UnitFrameQVContractAdministrationContractTypes.h"
#include "client/contracts/ui/UnitFrameQVContractAdministrationFields.h"
#include "client/contracts/ui/UnitFrameQVContractFieldDefinitionsTreeView.h"
#include "client/contracts/ui/UnitFrameContractManagement.h"
#include "client/contracts/ui/UnitFrameQVContractAdministrationApprovals.h"
#include "client/shell/ui/UnitLongLivedForms.h"
#include "client/liveauction/ui/UnitFormDutchProxyBidProperties.h"
#include "client/shell/UnitLiveEventCommandEntryPoints.h"
#include "client/shell/ui/UnitFormAbout.h"
#include "client/shell/ui/UnitFormHTMLEditorPrompt.h"
#include "client/shell/ui/UnitFrameHTMLEditor.h"
#include "client/shell/ui/UnitNextPropertyPanelItems.h"
#include "client/shell/ui/UnitFormQuarnelUserLock.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "client/shell/ui/UnitFormWait.h"
#include "client/shell/ui/UnitTarvixBrowserActions.h"
#include "client/shell/ui/UnitGraphXMLReader.h"
#include "client/shell/ui/UnitShellQuarnelServerUI.h"
#include "platform/browser/qt/QtWebEngineBrowser.h"
#include "client/projects/ui/UnitFormBidConfirmation.h"
#include "client/projects/ui/UnitFormFormulaWexels.h"
#include "platform/http/HttpClient.h"
#include "platform/ui/QtNetworkWait.h"
#include "platform/ui/QtPrompt.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/app/AppTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "client/optimization/UnitBidOptimizationAnalysis.h"
#include "client/optimization/UnitBidOptimizationFreightSelection.h"
#include "client/optimization/UnitBidOptimizationScenarioProperties.h"
#include "client/optimization/UnitBidOptimizationRuleEditors.h"
#include "client/optimization/ui/UnitBidOptimizationConstraintEditorForms.h"
#include "client/optimization/ui/UnitFormBidOptimizationAnalysis.h"
#include "client/optimization/ui/UnitFormBidOptimizationCustomConstraint.h"
#include "client/optimization/UnitBidOptimizationScenarioQueue.h"
#include "client/projects/UnitAwardManagement.h"
#include "client/admin/ui/UnitAdminModuleCommands.h"
#include "client/shell/UnitQuarnelNavigation.h"

namespace {

namespace fs = std::filesystem;

const std::string ProgramFolder = std::string(BuiltPath("programs")) + "/";

// The program's start-up over a throwaway user folder, and a session on the stand-in.
class CompositionEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    Instance = this;
    char pattern[] = "/tmp/test_composition.XXXXXX";
    Folder = mkdtemp(pattern);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
      const std::string path = Folder + "/" + name;
      fs::create_directories(path);
      setenv(name, path.c_str(), 1);
    }
    const char* argv[] = {"TarvixBrowser", nullptr};
    ASSERT_TRUE(Startup.Start(1, argv, ProgramFolder));
    Service = StartTestService(false);
    ASSERT_TRUE(GQuarnelServer);
    GQuarnelServer->LoadConnection(LoadXML(
        "<qn:connection xmlns:qn=\"quarnel-node-2.2\" name=\"Local\" server=\"" + Service->Host() +
        "\" username=\"tester\" password=\"" + EncryptString("secret") +
        "\" userid=\"42\" subdomain=\"acme\" transport=\"XMLHTTP\" encryption=\"Native\"/>"));
  }
  void TearDown() override {
    Service.reset();
    Startup.Finish();
    // Runs left by closed windows have ended with the teardown.
    EXPECT_EQ(RunningScenarioThreadCount(), 0);
    fs::remove_all(Folder);
  }
  static inline CompositionEnvironment* Instance = nullptr;
  static inline std::string Folder;
  static inline std::unique_ptr<TLocalService> Service;
  TTarvixBrowserStartup Startup;
};

const auto* const Environment = ::testing::AddGlobalTestEnvironment(new CompositionEnvironment);

using app_test::WaitFor;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Composition, PromptsAndDialogsAreTheProgramsWindows) {
  // Message boxes, file dialogs and modal loops.
  auto* prompt = dynamic_cast<TQtPrompt*>(&AnsweringQuarnelPrompt());
  ASSERT_NE(prompt, nullptr);
  // The wait form of the shell.
  ASSERT_TRUE(prompt->WaitFormFactory());
  const std::unique_ptr<IWaitForm> wait = prompt->WaitFormFactory()();
  EXPECT_NE(dynamic_cast<TFormWait*>(wait.get()), nullptr);
  // The main thread's wait while the service answers, with its Cancel.
  EXPECT_NE(dynamic_cast<TQtNetworkWait*>(InstalledHttpWait()), nullptr);
  // What the session asks of the shell.
  EXPECT_NE(dynamic_cast<TShellQuarnelServerUI*>(&GQuarnelServer->UI()), nullptr);
  // The edit-lock question.
  EXPECT_NE(dynamic_cast<TShellQuarnelUserLockUI*>(&QuarnelUserLockUI()), nullptr);
  // Translations.
  EXPECT_NE(TranslationManager(), nullptr);
}

TEST(Composition, ModuleEntryPointsAreTheModules) {
  // Custom fields.
  EXPECT_NE(CreateSchemaObject(), nullptr);
  // Spreadsheets of the projects module.
  EXPECT_TRUE(SpreadsheetIsExcelFileName("prices.xlsx"));
  // The documents module's plain text.
  const std::string html = "<p>One&nbsp;two</p><ul><li>three</li></ul>";
  EXPECT_EQ(HtmlToPlainText(html), DocumentsHtmlToPlainText(html));
  // The portal window of the account services.
  EXPECT_TRUE(HasPortalBrowserOpener());
  // The document library window, and the project commands' dialogs.
  EXPECT_TRUE(HasDocumentLibraryViewer());
  EXPECT_TRUE(HasAwardDocumentOpeners());
  // Custom reports' templates from the document library.
  EXPECT_TRUE(HasCustomReportsUI());
  // The analysis window's custom reports load the program's own report library.
  EXPECT_TRUE(TBidOptimizationAnalysis().ReportLibraryFileName.empty());
  // The analysis window opens the scenario wizard; the wizard and its freight dialog ask the
  // session and the permissions.
  EXPECT_TRUE(static_cast<bool>(TFormBidOptimizationAnalysis().Analysis().ScenarioEditor));
  // It opens the constraint editors of the kinds this version has; the frames list the bidders
  // through the permissions, and the custom editor asks the installation's password.
  EXPECT_TRUE(static_cast<bool>(TFormBidOptimizationAnalysis().Analysis().ConstraintEditor));
  for (const int type : {0, 1, 2, 3, 5, 8}) EXPECT_TRUE(CreateConstraintEditor(type, nullptr) != nullptr) << type;
  EXPECT_TRUE(static_cast<bool>(DefaultConstraintBidderList()));
  // It opens the attribute and adjustment dialogs; the attribute dialog lists disabled bidders too.
  EXPECT_TRUE(static_cast<bool>(TFormBidOptimizationAnalysis().Analysis().AttributeEditor));
  EXPECT_TRUE(static_cast<bool>(TFormBidOptimizationAnalysis().Analysis().AdjustmentEditor));
  EXPECT_TRUE(static_cast<bool>(TAttributePropertiesEdit::DefaultBidders()));
  {
    TFormBidOptimizationCustomConstraint custom;
    EXPECT_TRUE(custom.StoredPassword && custom.Wait);
  }
  EXPECT_TRUE(DefaultScenarioPropertiesServices().UserId && DefaultScenarioPropertiesServices().AttendeePermission);
  EXPECT_TRUE(DefaultFreightSelectionServices().Carriers && DefaultFreightSelectionServices().AttendeePermission);
  // The e-mail composer (ShowSendEmailForm, TFormSendEmail.Execute, EditEmailDocument) and the
  // prompt its model asks through.
  EXPECT_TRUE(HasEmailEntryPoints());
  EXPECT_TRUE(HasDocumentsPrompt());
  // The main window's spreadsheet bid (ActionSubmitProxyBid on a node taking spreadsheet bids).
  EXPECT_TRUE(static_cast<bool>(GetProjectCommandEntryPoints().SubmitSpreadsheetBid));
  // The developer items' bid-cell mapper and data-object test, and the module commands' windows.
  EXPECT_TRUE(static_cast<bool>(GetProjectCommandEntryPoints().TestExcelBids));
  EXPECT_TRUE(static_cast<bool>(GetProjectCommandEntryPoints().DataObjectTest));
  EXPECT_TRUE(static_cast<bool>(GetModuleCommandEntryPoints().OpenAwardDocument));
  // The main window's "Edit Selected Attendee" runs the projects module's attendee dialog.
  EXPECT_TRUE(static_cast<bool>(GetProjectCommandEntryPoints().EditSelectedAttendee));
  EXPECT_TRUE(static_cast<bool>(GetForumDialogEntryPoints().OpenLibraryDocument));
  // The administration module's audit log, and its audit-log classes.
  EXPECT_TRUE(static_cast<bool>(GetAdminCommandEntryPoints().ViewAuditLog));
  EXPECT_TRUE(static_cast<bool>(GetAdminCommandEntryPoints().ViewUserActivityAuditLog));
  EXPECT_GE(QVDataObjectRegistry().IndexOf("qn:auditlogsearch"), 0);
  // The Word conversion's node classes, the contract ones after the generic ones, and the
  // page export to Word through the contract documents' converter.
  EXPECT_EQ(HtmlNodeToDocxObjectFactory().Keys().IndexOf("p"), 0);
  EXPECT_EQ(HtmlNodeToDocxObjectFactory().Keys().IndexOf("div.contractclause"), 15);
  {
    using TSave = void (*)(const std::string&, const std::string&, const std::vector<std::string>&);
    const TSave* exporter = WordDocumentExporter().target<TSave>();
    EXPECT_TRUE(exporter != nullptr && *exporter == &SaveXhtmlAsDocx);
  }
  // The contract documents' data objects.
  EXPECT_GE(QVDataObjectRegistry().IndexOf("qn:contractclauselibrary"), 0);
  EXPECT_GE(QVDataObjectRegistry().IndexOf("qn:textstyles"), 0);
  // The contracts' data objects; a contract's revisions and a transition's revision are the
  // contract documents' classes.
  {
    std::unique_ptr<TQVDataObject> object = CreateRegisteredDataObject(
        "<qn:contract xmlns:qn=\"quarnel-node-2.2\" contractid=\"1\"><qn:contractstatetransitions>"
        "<qn:contractstatetransition contractstatetransitionid=\"2\"/></qn:contractstatetransitions></qn:contract>");
    auto* contract = dynamic_cast<TQVContract*>(object.get());
    ASSERT_NE(contract, nullptr);
    EXPECT_NE(dynamic_cast<TQVContractDocumentRevisions*>(&contract->GetDocumentRevisions()), nullptr);
    EXPECT_NE(dynamic_cast<TQVContractDocumentRevision*>(
                  &contract->GetStateTransitions().GetList().GetItem(0).GetDocumentRevision()),
              nullptr);
    EXPECT_GE(QVDataObjectRegistry().IndexOf("qn:contractsbyids"), 0);
    EXPECT_GE(QVDataObjectRegistry().IndexOf("qn:contractadministration"), 0);
    EXPECT_GE(QVDataObjectRegistry().IndexOf("qn:contractdashboard"), 0);
    EXPECT_GE(QVDataObjectRegistry().IndexOf("qn:contractmanagementusersettings"), 0);
    EXPECT_GE(QVDataObjectRegistry().IndexOf("qn:contractapprovalrules"), 0);
    // A trigger is made as the class of its kind.
    EXPECT_NE(dynamic_cast<TQVContractFieldChangeTrigger*>(
                  CreateRegisteredDataObject("<qn:contracttrigger xmlns:qn=\"quarnel-node-2.2\" contracttriggertypeid=\"2\"/>").get()),
              nullptr);
  }
  // The live-event document and its records.
  EXPECT_GE(QVDataObjectRegistry().IndexOf("qn:liveevent2"), 0);
  EXPECT_GE(QVDataObjectRegistry().IndexOf("qn:liveeventbidsubmission"), 0);
  // The spreadsheet bids' field definitions and final workbooks.
  EXPECT_GE(QVDataObjectRegistry().IndexOf("qn:eventexcelbidfields"), 0);
  EXPECT_GE(QVDataObjectRegistry().IndexOf("qn:finalexcelbids"), 0);
  EXPECT_GE(QVDataObjectRegistry().IndexOf("qn:eventforumquestionattachments"), 0);
  // The optimisation's spreadsheet bid maps and its bid re-import.
  EXPECT_GE(QVDataObjectRegistry().IndexOf("qn:boexcelmaps"), 0);
  EXPECT_GE(QVDataObjectRegistry().IndexOf("qn:boexcelmap"), 0);
  EXPECT_GE(QVDataObjectRegistry().IndexOf("qn:bidoptimizationimportbids"), 0);
  // The live-event poller and the main loop it runs on.
  EXPECT_NE(QuarnelLiveEvent(), nullptr);
  EXPECT_NE(InstalledMainLoop(), nullptr);
  // Its bid graph: the null graph until the graph window comes.
  EXPECT_TRUE(QuarnelLiveEvent()->HasGraphFactory());
  // The modules' search clauses.
  EXPECT_TRUE(TQVSearchClauseFactory::HasChooser("qn:schemasearchclause"));
  EXPECT_TRUE(TQVSearchClauseFactory::HasChooser("qn:companysearchclause"));
  // A stored schema search read by the shell's own classes: the date clause comes through the
  // schema module's chooser and writes its offset into the text.
  {
    std::unique_ptr<TQVDataObject> search = CreateRegisteredDataObject(
        "<qn:schemasearch xmlns:qn=\"quarnel-node-2.2\"><qn:searchclausegroup><qn:searchclauses>"
        "<qn:schemasearchclause schemafieldtypeid=\"7\"/></qn:searchclauses></qn:searchclausegroup></qn:schemasearch>");
    ASSERT_NE(dynamic_cast<TQVCustomSearch*>(search.get()), nullptr);
    EXPECT_NE(search->GetXML().find("timezoneoffset="), std::string::npos);
  }
  // The classification handler of supplier management, for the shell's and administration's trees.
  {
    struct TNoTree : IClassificationTree {
      TClassTreeNode AddChildNode(TClassTreeNode, const std::string&, int) override { return nullptr; }
      void DeleteNode(TClassTreeNode) override {}
      void DeleteChildNodes(TClassTreeNode) override {}
      bool IsDeleting(TClassTreeNode) const override { return false; }
      TClassTreeNode ParentNode(TClassTreeNode) const override { return nullptr; }
      int ChildCount(TClassTreeNode) const override { return 0; }
      TClassTreeNode ChildNode(TClassTreeNode, int) const override { return nullptr; }
      std::string NodeText(TClassTreeNode) const override { return {}; }
      void SetNodeText(TClassTreeNode, const std::string&) override {}
      int ImageIndex(TClassTreeNode) const override { return 0; }
      bool HasChildrenFlag(TClassTreeNode) const override { return false; }
      void SetHasChildrenFlag(TClassTreeNode, bool) override {}
      int StateIndex(TClassTreeNode) const override { return 0; }
      void SetStateIndex(TClassTreeNode, int) override {}
      void Expand(TClassTreeNode) override {}
      TClassTreeNode Selected() const override { return nullptr; }
      void BeginUpdate() override {}
      void EndUpdate() override {}
    } tree;
    EXPECT_TRUE(HasClassificationTreeViewHandler());
    EXPECT_NE(dynamic_cast<TClassificationTreeViewHandler*>(CreateClassificationTreeViewHandler(tree, false, 0).get()), nullptr);
  }
  // The company and user picker, and the company objects in the registry.
  EXPECT_NE(dynamic_cast<TFormCompaniesAndUsers*>(CreateCompanyPicker().get()), nullptr);
  EXPECT_NE(dynamic_cast<TQVCompany*>(CreateRegisteredDataObject("<qn:company xmlns:qn=\"quarnel-node-2.2\"/>").get()),
            nullptr);
  // The scorecard objects in the registry; an alert action read on its own is the plain one.
  EXPECT_NE(dynamic_cast<TQVScorecard*>(CreateRegisteredDataObject("<qn:scorecard xmlns:qn=\"quarnel-node-2.2\"/>").get()),
            nullptr);
  EXPECT_EQ(&CreateRegisteredDataObject("<qn:triggeralertaction xmlns:qn=\"quarnel-node-2.2\"/>")->ClassType(),
            &TQVTriggerAlertAction::ClassInfo);
  // The long-lived find-and-replace form is the documents module's dialog.
  {
    TLongLivedForms forms;
    EXPECT_NE(dynamic_cast<TFormFindReplace*>(FormFindReplace), nullptr);
    // And the external link window is the documents module's.
    EXPECT_NE(dynamic_cast<TFormExternalLink*>(FormExternalLink), nullptr);
    // And the library document templates window.
    EXPECT_NE(dynamic_cast<TFormLibraryDocumentTemplates*>(FormLibraryDocumentTemplates), nullptr);
  }
  // The program's automation server has no objects: there is no type library on this platform.
  EXPECT_EQ(GetAutomationObjectCount(), 0);
}

// Each entry point a command reaches opens its module's own window (answered with Cancel here),
// on the stand-in's sample project.
TEST(Composition, EntryPointsOpenTheirModulesWindows) {
  auto window = CompositionEnvironment::Instance->Startup.CreateMainWindow();
  TQuarnelNavigationTree& tree = window->NavigationTree();
  TNavigationNode project(nullptr, nkEvent);
  project.Data().SetXmlNode(LoadXML("<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\" eventid=\"P-101\" "
                                    "name=\"Steel tender\" received=\"false\"/>"));
  const TProjectCommandEntryPoints projects = GetProjectCommandEntryPoints();
  const TForumDialogEntryPoints forum = GetForumDialogEntryPoints();
  const TAdminCommandEntryPoints admin = GetAdminCommandEntryPoints();
  const TModuleCommandEntryPoints modules = GetModuleCommandEntryPoints();
  const TXMLNode root = LoadXML("<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\" isforumenabled=\"1\"/>");
  std::string result;
  const struct {
    const char* Name;
    const char* Form;
    std::function<void()> Run;
  } cases[] = {
      {"EventMessages", "TFormEventMessages", [&] { projects.EventMessages(tree, project); }},
      {"CloneEvent", "TFormCloneEvent", [&] { projects.CloneEvent(tree, project); }},
      {"NewEvent", "TFormEventSetupWizard", [&] { projects.NewEvent(tree); }},
      {"EditEvent", "TFormEventSetupWizard", [&] { projects.EditEvent(tree, project, 1); }},
      {"EventBids", "TFormEventBids", [&] { projects.EventBids(tree, project); }},
      {"ImportItemsAndBids", "TFormImportItemsAndBids", [&] { projects.ImportItemsAndBids(tree, project); }},
      {"SubmitQuestion", "TFormSubmitForumQuestion", [&] { forum.SubmitQuestion(root, result); }},
      {"EditQuestion", "TFormEditForumQuestion",
       [&] { forum.EditQuestion(root.Xml(), "<qn:eventforumquestion xmlns:qn=\"quarnel-node-2.2\"/>", result); }},
      {"MultipleAttachments", "TFormMultipleAttachments",
       [&] { forum.MultipleAttachments("<qn:attachments xmlns:qn=\"quarnel-node-2.2\"/>", false, result); }},
      {"PublishAttachments", "TFormPublishAttachments",
       [&] { forum.PublishAttachments("<qn:attachments xmlns:qn=\"quarnel-node-2.2\"/>", TXMLNode(), result); }},
      {"AttachmentProperties", "TFormAttachmentProperties",
       [&] { forum.AttachmentProperties("<qn:attachment xmlns:qn=\"quarnel-node-2.2\"/>", result); }},
      {"UploadAttachments", "TFormUploadAttachments", [&] { forum.UploadAttachments(result); }},
      {"DocumentEditor", "TFormDocumentEditor",
       [&] { forum.DocumentEditor(root, "<qn:document xmlns:qn=\"quarnel-node-2.2\" eventdocumentid=\"3\"/>"); }},
      {"EditPermissionRoles", "TFormPermissions", [&] { admin.EditPermissionRoles(); }},
      {"ReportManager", "TFormReportManager", [&] { admin.ReportManager(); }},
      {"SubdomainOptions", "TFormSubdomainOptions", [&] { modules.SubdomainOptions([] {}); }},
      {"AwardManagement", "TFormQVAwardManagement", [&] { modules.AwardManagement(root); }},
      {"WorkflowManagement", "TFormWorkflowAdministrator", [&] { modules.WorkflowManagement(root); }},
      {"EventTriggers", "TFormWorkflowAdministrator", [&] { modules.EventTriggers(root); }},
      {"EditActivityResponse", "TFormWorkflowAttendeeStatusResponse",
       [&] {
         const TXMLNode answering = LoadXML(
             "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\"><qn:attendees><qn:attendee eventattendeeid=\"500\" "
             "userid=\"" + GlobalSession().UserId() + "\"/></qn:attendees><qn:eventworkflow><qn:workflowactivity "
             "workflowactivityid=\"201\" name=\"Drawing review\"/></qn:eventworkflow></qn:event>");
         modules.EditActivityResponse(answering, "201");
       }},
      {"DecisionAnalysis", "TFormBidOptimizationAnalysis", [&] { modules.DecisionAnalysis(root, false); }},
  };
  for (const auto& c : cases) {
    TScriptedQuarnelPrompt scripted;
    TQuarnelPromptScope scope(scripted);
    std::vector<std::string> unexpected;
    scripted.OnUnexpected = [&unexpected](const std::string& problem) { unexpected.push_back(problem); };
    scripted.ExpectModal(c.Form, [](IModalForm&) { return mrCancel; });
    try {
      c.Run();
    } catch (const std::exception& error) {
      unexpected.push_back(error.what());
    }
    EXPECT_TRUE(scripted.Done()) << c.Name << ": " << (unexpected.empty() ? std::string() : unexpected.front());
  }
  // The audit log is a window of its own, not modal: the module's routine itself.
  using TShow = void (*)(const TAuditLogRequest&, QWidget*);
  const TShow* show = modules.ShowAuditLog.target<TShow>();
  EXPECT_TRUE(show != nullptr && *show == &ShowAuditLogWindow);
}

// A library clause's properties are edited in the program's clause properties dialog.
TEST(Composition, ClausePropertiesAreEditedInTheClausePropertiesDialog) {
  TScriptedQuarnelPrompt scripted;
  TQuarnelPromptScope scope(scripted);
  std::vector<std::string> unexpected;
  scripted.OnUnexpected = [&unexpected](const std::string& problem) { unexpected.push_back(problem); };
  scripted.ExpectModal("TFormQVContractClauseProperties", [](IModalForm&) { return mrCancel; });
  std::unique_ptr<TQVContractClause> clause = TQVContractClause::Create();
  EXPECT_FALSE(TQVContractClauseUtilities::EditClauseProperties(*clause));
  EXPECT_TRUE(scripted.Done()) << (unexpected.empty() ? std::string() : unexpected.front());
}

// The survey editor opens these windows through its seams; the library and the main window open
// the editor.
TEST(Composition, TheSurveyEditorsSeamsOpenTheSurveyWindows) {
  ASSERT_TRUE(HasQuestionnaireEditorDialogs());
  const std::string questionnaire = QuestionnaireRoot(LoadQuestionnaireXML(EmptySurveyXml())).Xml();
  TScriptedQuarnelPrompt scripted;
  TQuarnelPromptScope scope(scripted);
  scripted.ExpectModal("TFormQuestionnaireOptionSets", [](IModalForm&) { return mrCancel; })
      .ExpectModal("TFormQuestionnaireEditorMultipleQuestions", [](IModalForm&) { return mrCancel; })
      .ExpectModal("TFormLibraryDocuments", [](IModalForm&) { return mrCancel; });
  TQuestionnaireOptionSetsResult result;
  EXPECT_FALSE(QuestionnaireEditorDialogs().EditOptionSets(questionnaire, 2, result));
  std::string edited;
  EXPECT_FALSE(QuestionnaireEditorDialogs().EditMultipleQuestions(questionnaire, 2, edited));
  std::string document;
  EXPECT_FALSE(QuestionnaireEditorDialogs().ChooseTemplateDocument(document));
  EXPECT_TRUE(scripted.Done());
  // The weighting window refuses a survey without sections before it shows; the wizard asks the
  // service first, which is not there.
  const auto refusal = [](const std::function<void()>& open) {
    try {
      open();
    } catch (const std::exception& error) {
      return std::string(error.what());
    }
    return std::string();
  };
  std::string weighted;
  EXPECT_EQ(refusal([&] {
              QuestionnaireEditorDialogs().EditEvaluatorWeighting(EmptySurveyXml(), "", weighted);
            }).rfind("Evaluator weighting is based on sections", 0),
            0u);
  std::string wrapper, attendees;
  const std::string wizard = refusal([&] {
    QuestionnaireEditorDialogs().EditProperties(0, EmptySurveyXml(), "<qn:event xmlns:qn=\"quarnel-node-2.2\"/>", "",
                                                wrapper, attendees);
  });
  EXPECT_FALSE(wizard.empty());
  EXPECT_EQ(wizard.find("not installed"), std::string::npos) << wizard;
}

TEST(Composition, TheLibraryAndTheMainWindowOpenTheSurveyEditor) {
  ASSERT_TRUE(HasSurveyEditorEntryPoint());
  ASSERT_TRUE(HasSurveyManagementEntryPoint());
  ASSERT_TRUE(HasSurveyResponseEditorEntryPoint());
  ASSERT_TRUE(HasSurveyEvaluatorEntryPoint());
  ASSERT_TRUE(HasSurveyPreviewEntryPoint());
  ASSERT_TRUE(HasSurveyResponseManagementEntryPoint());
  ASSERT_TRUE(HasSurveyPropertiesEntryPoint());
  ASSERT_TRUE(static_cast<bool>(SurveyTemplateEditor()));
  TScriptedQuarnelPrompt scripted;
  TQuarnelPromptScope scope(scripted);
  // Without a signed-in subdomain surveys are not enabled: the editor says so and opens.
  scripted.ExpectMessageDlg(
              "Surveys are not enabled for this domain.  Any changes you make cannot be saved.  To enable surveys, "
              "please contact your account representative.",
              mrOk)
      .ExpectModal("TFormQuestionnaireEditor", [](IModalForm& form) {
        EXPECT_EQ(dynamic_cast<TForm&>(form).Caption(), "Survey Editor - ");
        return mrCancel;
      });
  SurveyTemplateEditor()(
      "<qn:questionnairetemplate xmlns:qn=\"quarnel-node-2.2\" eventquestionnairetemplateid=\"\" "
      "includetemplate=\"false\"/>",
      true);
  EXPECT_TRUE(scripted.Done());
}

// The Triggers page, as company management hosts it, opens the program's trigger windows.
TEST(Composition, TheTriggersPageOpensTheProgramsTriggerWindows) {
  TFrameQVCompanyPropertiesTriggers page;
  ASSERT_TRUE(page.EditEmailTrigger);
  ASSERT_TRUE(page.EditFieldChangeTrigger);
  TScriptedQuarnelPrompt scripted;
  TQuarnelPromptScope scope(scripted);
  scripted.ExpectModal("TFormCompanyTriggerWizard", [](IModalForm&) { return mrCancel; });
  std::string result;
  EXPECT_FALSE(page.EditFieldChangeTrigger("<qn:companytrigger xmlns:qn=\"quarnel-node-2.2\" companytriggertypeid=\"1\"/>", result));
  EXPECT_TRUE(scripted.Done());
}

TEST(Composition, NoticesReachTheUserInAMessageBox) {
  TScriptedQuarnelPrompt scripted;
  TQuarnelPromptScope scope(scripted);
  scripted.ExpectMessageDlg("The settings were repaired.", mrOk);
  PostUserNotice("The settings were repaired.");
  EXPECT_TRUE(scripted.Done());
}

TEST(Composition, AnEditLockHeldElsewhereAsksInTheLockDialog) {
  CompositionEnvironment::Service->SetAnswer(
      "userlock", "<qn:userlock xmlns:qn=\"quarnel-node-2.2\" success=\"false\" userid=\"42\" firstname=\"T\" "
                  "lastname=\"Tester\"/>");
  TScriptedQuarnelPrompt scripted;
  TQuarnelPromptScope scope(scripted);
  std::string message;
  scripted.ExpectModal("TFormQuarnelUserLock", [&](IModalForm& form) {
    message = dynamic_cast<TFormQuarnelUserLock&>(form).LabelErrorMessage->text().toStdString();
    return mrCancel;
  });
  TQuarnelUserLock lock(ultDocument, 8);
  EXPECT_EQ(lock.Lock(), lcCancel);
  EXPECT_EQ(message, lock.TextLockedSelf());
  EXPECT_TRUE(scripted.Done());
}

TEST(Composition, TheAboutBoxShowsItsPage) {
  auto about = CreateForm<TFormAbout>();
  auto* browser = dynamic_cast<QtWebEngineBrowser*>(about->WebBrowser);
  ASSERT_NE(browser, nullptr);
  about->Show();
  EXPECT_TRUE(browser->WaitForDocument(20000));
  EXPECT_TRUE(WaitFor([&] { return !Trim(browser->GetBodyText()).empty(); }, 20000));
  about->Close();
}

TEST(Composition, TheInspectorsHTMLEditorWindowEmbedsTheProgramsBrowser) {
  std::unique_ptr<TFormHTMLEditorPrompt> form = CreateNxHTMLEditorWindow();
  EXPECT_NE(dynamic_cast<QtWebEngineBrowser*>(form->FrameHTMLEditor->Browser()), nullptr);
}

TEST(Composition, TheMainWindowsBrowserServesTheChartImages) {
  const std::string folder = GraphImagesFolder(GApplicationDataFolder);
  ForceDirectories(folder);
  QImage(4, 4, QImage::Format_RGB32).save(QString::fromStdString(folder + "chart.png"));
  auto window = CompositionEnvironment::Instance->Startup.CreateMainWindow();
  ASSERT_NE(window->WebBrowser, nullptr);
  EXPECT_EQ(window->WebBrowser->ServedFilePath(folder + "chart.png"), std::optional<std::string>(folder + "chart.png"));
  EXPECT_TRUE(window->WebBrowser->ServedFilePath(GWebRootFolder + "blank.html").has_value());
  EXPECT_FALSE(window->WebBrowser->ServedFilePath(GApplicationDataFolder + "chart.png").has_value());
  // A page shows the chart through the path the style sheets are given.
  window->WebBrowser->LoadHTML("<html><body><img id=\"chart\" src=\"" + folder + "chart.png\"></body></html>",
                               GWebRootFolder);
  ASSERT_TRUE(window->WebBrowser->WaitForDocument(20000));
  EXPECT_TRUE(WaitFor(
      [&] {
        return window->WebBrowser->EvaluateScript("String(document.getElementById('chart').naturalWidth)")
                   .value_or("") == "4";
      },
      10000));
}

TEST(Composition, ChosenAndWrittenFilesMayBeSentOthersNot) {
  const std::string folder = CompositionEnvironment::Folder + "/files/";
  ForceDirectories(folder);
  const std::string picked = folder + "picked.pdf";
  const std::string written = folder + "written.csv";
  const std::string named = folder + "named.txt";
  for (const std::string& path : {picked, named}) std::ofstream(path) << "data";

  TScriptedQuarnelPrompt scripted;
  TQuarnelPromptScope scope(scripted);
  scripted.ExpectFileName(picked);
  TFileDialogRequest request;
  ASSERT_TRUE(QuarnelPrompt().PromptForFileName(request));
  { TFileStream(written, fmCreate).WriteString("a;b"); }

  // One record: the upload's and the mail attachments' answers agree.
  for (const std::string& path : {picked, written, folder + "./sub/../written.csv"}) {
    EXPECT_TRUE(IsUploadFileAllowed(path)) << path;
    EXPECT_TRUE(IsRegisteredAttachmentFile(path)) << path;
  }
  EXPECT_FALSE(IsUploadFileAllowed(named));
  EXPECT_FALSE(IsRegisteredAttachmentFile(named));
  // Only what the program wrote opens with the desktop's programs.
  EXPECT_TRUE(IsClientWrittenFile(written));
  EXPECT_FALSE(IsClientWrittenFile(picked));
}

TEST(Composition, TheUpdateLauncherIsWhereTheUpgradeTakesItFrom) {
  TQuarnelUpgrade upgrade(*GQuarnelServer);
  // The offer takes the launcher from beside the running program; here that is the build's
  // program folder.
  EXPECT_EQ(ExtractFileName(upgrade.UpdaterSource()), UpdaterSourceFileName);
  const std::string launcher = ProgramFolder + UpdaterSourceFileName;
  EXPECT_TRUE(IsRunnableProgram(launcher));
  EXPECT_EQ(ReadBytes(launcher), ReadBytes(BuiltPath("updrift")));
}

TEST(Composition, TheInstallPutsTheLauncherBesideTheProgram) {
  const std::string prefix = CompositionEnvironment::Folder + "/install";
  const std::string command = std::string("'") + BuiltPath("cmake") + "' --install '" + BuiltPath("build") +
                              "' --component program --prefix '" + prefix + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::string programFolder;
  for (const auto& entry : fs::recursive_directory_iterator(prefix))
    if (entry.path().filename() == "TarvixBrowser" && entry.is_regular_file())
      programFolder = entry.path().parent_path().string() + "/";
  ASSERT_FALSE(programFolder.empty());
  EXPECT_TRUE(IsRunnableProgram(programFolder + UpdaterSourceFileName));
  EXPECT_EQ(ReadBytes(programFolder + UpdaterSourceFileName), ReadBytes(BuiltPath("updrift")));
  EXPECT_TRUE(fs::exists(programFolder + "data")) << "the installation data beside it";
}

TEST(Composition, TheUserEditorIsTheAdministrationsWizard) {
  // The stand-in editor answers nothing; the wizard first needs a connection.
  EXPECT_THROW(EditUserProperties(LoadXML("<qn:user xmlns:qn=\"quarnel-node-2.2\"/>")), EQuarnelError);
}

TEST(Composition, TheLiveEventViewAndItsGraphWindowAreTheLiveAuctions) {
  ASSERT_NE(QuarnelLiveEvent(), nullptr);
  ASSERT_TRUE(QuarnelLiveEvent()->HasGraphFactory());
  ASSERT_TRUE(static_cast<bool>(LiveEventViewFactory()));
  auto window = CompositionEnvironment::Instance->Startup.CreateMainWindow();
  auto* windows = dynamic_cast<TLiveEventWindowsView*>(window->LiveEventView());
  ASSERT_NE(windows, nullptr) << "the main window's live-event view is the module's";
  TLiveEventView* view = &windows->View();
  ASSERT_TRUE(static_cast<bool>(view->ConfirmationFactory));
  EXPECT_NE(dynamic_cast<TFormBidConfirmation*>(view->ConfirmationFactory().get()), nullptr);
  EXPECT_TRUE(static_cast<bool>(view->OnPages)) << "paged messages go to the window's messengers";
  EXPECT_TRUE(static_cast<bool>(view->OnItemBids)) << "polled documents go to the item-bids panel";
  auto* frame = dynamic_cast<TFrameItemBidProperties*>(window->FrameItemBidView);
  ASSERT_NE(frame, nullptr) << "the ItemBids panel is the module's";
  EXPECT_NE(dynamic_cast<QtWebEngineBrowser*>(frame->WebBrowser), nullptr);
  EXPECT_TRUE(static_cast<bool>(frame->Panel().OnSubmitBid)) << "its bids go through the bid confirmation";
  EXPECT_TRUE(static_cast<bool>(frame->Panel().OnMessage));
  EXPECT_FALSE(frame->Panel().ViewStyleSheetPath().empty()) << "the installation's biditem sheets";
  EXPECT_FALSE(frame->Panel().ParserStyleSheetPath().empty());
}

// RunProfileWizard shows supplier management's "Profile Wizard".
TEST(Composition, TheProfileWizardIsSupplierManagements) {
  std::unique_ptr<IProfileWizard> wizard;
  EXPECT_NO_THROW(wizard = CreateProfileWizard());
  ASSERT_NE(wizard, nullptr);
  EXPECT_NO_THROW(wizard->SetFormName("ProfileWizardForm"));
}

// The navigation tree's company editing opens "Company Properties".
TEST(Composition, CompanyEditingOpensTheCompanyPropertiesDialog) {
  EXPECT_TRUE(HasCompanyPropertiesEditor());
}

TEST(Composition, TheBidConfirmationShowsItsPageInTheProgramsBrowser) {
  TFormBidConfirmation form;
  EXPECT_NE(dynamic_cast<QtWebEngineBrowser*>(form.WebBrowser), nullptr);
}

// Without "/lpsolve" the service solves; a scenario runs on the program's main loop with the
// installed style sheets.
TEST(Composition, ScenariosAreSolvedByTheServiceWithTheInstalledStyleSheets) {
  EXPECT_EQ(SolverChoice(), SolverChoiceService);
  TBidOptimizationScenarioQueue queue;
  std::string ended;
  queue.OnStateChange = [&](TBidOptimizationScenarioQueue&, int, uint8_t state, const std::string& error) {
    if (state == ScenarioJobEnded) ended = "ended " + error;
  };
  const std::string model = GQuarnelServer->SendRequest(
      "<op:event xmlns:op=\"quarnel-optimization-1.0\" internaleventid=\"101\" forceupdate=\"0\" updatebidsonly=\"0\" />");
  const int job = queue.AddJob(GQuarnelServer->ParseReply(model).Xml(),
                               "<qn:scenario xmlns:qn=\"quarnel-node-2.2\" xmlns:op=\"quarnel-optimization-1.0\" "
                               "boscenarioid=\"9001\"><op:scenario boscenarioid=\"9001\"/></qn:scenario>");
  queue.GetJobHandler(job).Wait = [](int, const std::atomic<bool>&) {};
  queue.StartNext();
  ASSERT_TRUE(WaitFor([&] { return !ended.empty(); }, 60000));
  EXPECT_EQ(ended, "ended ");
  EXPECT_NE(queue.GetJobHandler(job).ResultText.find("op:award"), std::string::npos);
}

// The selected attendee's commands: its dialog, its user's editor and its company's "Company
// Properties" are there.
TEST(Composition, TheMainWindowsAttendeeCommandsAreBound) {
  auto window = CompositionEnvironment::Instance->Startup.CreateMainWindow();
  EXPECT_FALSE(IsUnavailableCommand(window->ActionList->FindAction("ActionEditSelectedAttendee", true)));
  EXPECT_FALSE(IsUnavailableCommand(window->ActionList->FindAction("ActionEditSelectedUser", true)));
  EXPECT_FALSE(IsUnavailableCommand(window->ActionList->FindAction("ActionEditSelectedCompany", true)));
  EXPECT_FALSE(IsUnavailableCommand(window->ActionList->FindAction("ActionSubmitProxyBid", true)));
  // The report manager is the administration module's, and no rule holds it back.
  TAction* reports = window->ActionList->FindAction("ActionReportManager", true);
  EXPECT_FALSE(IsUnavailableCommand(reports));
  window->UpdateCommandStates();
  EXPECT_TRUE(reports->Enabled());
  // Without a connection the module tabs stay hidden, whatever their commands say.
  window->ResetModuleFrames(true);
  for (TTabSheet* sheet : {window->TabsheetContractManagement, window->TabsheetLumivax})
    EXPECT_FALSE(sheet->TabVisible()) << sheet->Caption();
}

// The supplier performance tab and its own window hold the scorecard frame with the program's browser.
TEST(Composition, TheSupplierPerformanceTabIsTheScorecardFrame) {
  QWidget parent;
  auto* frame = dynamic_cast<TFrameSupplierPerformanceManagement*>(CreateSupplierPerformanceFrame(&parent));
  ASSERT_NE(frame, nullptr);
  EXPECT_NE(dynamic_cast<QtWebEngineBrowser*>(frame->WebBrowser), nullptr);
  auto window = CompositionEnvironment::Instance->Startup.CreateMainWindow();
  EXPECT_FALSE(IsUnavailableCommand(window->ActionList->FindAction("ActionSupplierPerformanceManagement", true)));
  // Sessions and evaluations open their windows; the evaluator shows the service's page in the
  // program's browser.
  for (QAction* command : {frame->ActionManageSessions, frame->ActionManageEvaluations, frame->ActionManageTriggers})
    EXPECT_NE(command->statusTip(), QString::fromStdString(UnavailableCommandText(command->text().toStdString())))
        << command->objectName().toStdString();
  // The reminders window's pages show their templates in the program's browser.
  auto reminders = CreateForm<TFormQVScorecardTriggerManagement>();
  EXPECT_NE(dynamic_cast<QtWebEngineBrowser*>(reminders->FrameQVScorecardTriggerReminders->WebBrowser), nullptr);
  EXPECT_NE(dynamic_cast<QtWebEngineBrowser*>(reminders->FrameQVScorecardTriggerNotifications->WebBrowser), nullptr);
  auto evaluator = CreateForm<TFormQVScorecardEvaluationEditor>();
  EXPECT_NE(dynamic_cast<QtWebEngineBrowser*>(evaluator->WebBrowser), nullptr);
  // New and edit open the properties wizard and the editor, whose preview is the program's browser.
  for (QAction* command : {frame->ActionNewScorecard, frame->ActionEditScorecard})
    EXPECT_NE(command->statusTip(), QString::fromStdString(UnavailableCommandText(command->text().toStdString())))
        << command->objectName().toStdString();
  TQuarnelServer rulesSession("composition-scorecard-rules");
  std::unique_ptr<IScorecardRoleRules> rules = CreateConnectionScorecardRoleRules(rulesSession);
  auto editor = CreateForm<TFormQVScorecardEditor>(nullptr, *rules, false);
  EXPECT_NE(dynamic_cast<QtWebEngineBrowser*>(editor->WebBrowserPreview), nullptr);
  EXPECT_NE(dynamic_cast<TQVScorecardTriggerAlertActionEvaluationStatuses*>(
                CreateRegisteredDataObject("<qn:scorecardtriggeralertactionevaluationstatuses xmlns:qn=\"quarnel-node-2.2\"/>")
                    .get()),
            nullptr);
}

// "Metric Administration..." opens the metric administration, whose metric view is the
// program's browser.
TEST(Composition, MetricAdministrationShowsMetricsInTheProgramsBrowser) {
  QWidget parent;
  auto* frame = dynamic_cast<TFrameSupplierPerformanceManagement*>(CreateSupplierPerformanceFrame(&parent));
  ASSERT_NE(frame, nullptr);
  EXPECT_NE(frame->ActionMetricAdministration->statusTip(),
            QString::fromStdString(UnavailableCommandText(frame->ActionMetricAdministration->text().toStdString())));
  auto window = CreateForm<TFormQVScorecardMetricAdministration>();
  EXPECT_NE(dynamic_cast<QtWebEngineBrowser*>(window->FrameMetricAdministration->FrameBrowser->WebBrowser), nullptr);
}

// "Scorecard Reporting..." and the session page's report link open the reports window, which
// shows the report site in the program's browser.
TEST(Composition, ScorecardReportingOpensTheReportsWindow) {
  QWidget parent;
  auto* frame = dynamic_cast<TFrameSupplierPerformanceManagement*>(CreateSupplierPerformanceFrame(&parent));
  ASSERT_NE(frame, nullptr);
  EXPECT_NE(frame->ActionScorecardReporting->statusTip(),
            QString::fromStdString(UnavailableCommandText(frame->ActionScorecardReporting->text().toStdString())));
  auto* link = frame->findChild<QAction*>("ActionWebBrowserViewSessionReports");
  ASSERT_NE(link, nullptr);
  EXPECT_NE(link->statusTip(), QString::fromStdString(UnavailableCommandText(link->text().toStdString())));
  auto reports = CreateForm<TFormQVScorecardReports>();
  EXPECT_NE(dynamic_cast<QtWebEngineBrowser*>(reports->WebBrowser), nullptr);
  EXPECT_EQ(reports->Caption(), "Supplier Performance Management Reports");
}

// The portal tab holds the analytics portal's frame with the program's browser.
TEST(Composition, ThePortalTabIsTheLumivaxFrame) {
  QWidget parent;
  auto* frame = dynamic_cast<TFrameLumivax*>(CreateLumivaxFrame(&parent));
  ASSERT_NE(frame, nullptr);
  EXPECT_NE(dynamic_cast<QtWebEngineBrowser*>(frame->WebBrowser), nullptr);
  EXPECT_TRUE(frame->IsBlank());
}

TEST(Composition, TheSupplierTabIsTheCompaniesAndUsersWorkspace) {
  QWidget parent;
  TFrameQVSupplierManagement* frame = CreateSupplierManagementFrame(&parent);
  auto* tab = dynamic_cast<TFrameSupplierManagement*>(frame);
  ASSERT_NE(tab, nullptr);
  EXPECT_TRUE(tab->Workspace->ShowDashboard);
  // "P&rofile Administration..." opens the administration dialog.
  EXPECT_FALSE(tab->Workspace->ActionProfileAdministration->property("quarnelUnavailable").isValid());
  EXPECT_TRUE(static_cast<bool>(tab->Workspace->ActionProfileAdministration->OnExecute));
  TFormSMTypeProperties administration;
  EXPECT_TRUE(static_cast<bool>(administration.RunWizard)) << "types are edited in the profile-type wizard";
  // "&Import Companies and Users. . ." runs the import wizard and the upload.
  EXPECT_FALSE(tab->Workspace->ActionImportUsers->property("quarnelUnavailable").isValid());
  EXPECT_TRUE(static_cast<bool>(tab->Workspace->ActionImportUsers->OnExecute));
  // The project wizard's attendees page imports through the same wizard and upload.
  EXPECT_TRUE(HasCompanyImportForProject());
  // "Dezuveze Zazazaroz..." opens the supplier network window; its import uploads through the
  // workspace's pipeline.
  EXPECT_FALSE(tab->Workspace->ActionSupplierNetwork->property("quarnelUnavailable").isValid());
  EXPECT_TRUE(static_cast<bool>(tab->Workspace->ActionSupplierNetwork->OnExecute));
  TFormQVImportSupplierNetworkCompanies networkImport;
  EXPECT_TRUE(static_cast<bool>(networkImport.Upload));
}

// The contract tab is the contract module with the program's browsers, its grid's quick search
// on the program's main loop, and the main window's contract commands open its host window. It
// opens the program's contract administration with its fields, types and Approvals pages, whose
// rules open the program's rule dialog, and the start-up registered the contract searches.
TEST(Composition, TheContractTabIsTheContractModuleAndOpensContractAdministration) {
  QWidget parent;
  auto* tab = dynamic_cast<TFrameContractManagement*>(CreateContractManagementFrame(&parent));
  ASSERT_NE(tab, nullptr);
  EXPECT_TRUE(tab->OpenAdministration && tab->HasPermission && tab->AskExportFileName && tab->ChildSubdomainViewed);
  for (IWebBrowser* browser : {tab->WebBrowserContractList, tab->WebBrowserReport, tab->WebBrowserDashboard})
    EXPECT_NE(dynamic_cast<QtWebEngineBrowser*>(browser), nullptr);
  EXPECT_FALSE(static_cast<bool>(tab->OpenAuditLog)) << "the administration module's audit log";
  EXPECT_TRUE(static_cast<bool>(GetModuleCommandEntryPoints().ShowAuditLog));
  tab->FrameContractGrid->Model().SetQuickSearchText("north");
  EXPECT_TRUE(tab->FrameContractGrid->Model().QuickSearchPending()) << "the timer runs on the program's loop";
  {
    auto window = CompositionEnvironment::Instance->Startup.CreateMainWindow();
    for (const char* name : {"ActionContractManagement", "ActionWebBrowserContractManagement", "ActionWebBrowserContractSearch"}) {
      TAction* action = window->ActionList->FindAction(name, true);
      if (!action) action = window->ActionListWebBrowser->FindAction(name, true);
      ASSERT_NE(action, nullptr) << name;
      EXPECT_FALSE(IsUnavailableCommand(action)) << name;
    }
  }
  TFormQVContractAdministration administration;
  EXPECT_TRUE(administration.FrameApprovals->EditRule && administration.FrameApprovals->SaveFieldDefinitions);
  // The fields and types pages open the program's field dialog and type editor, and show the
  // program's own browser.
  EXPECT_TRUE(static_cast<bool>(administration.FrameContractTypes->EditType)) << "the Contract Type Editor";
  EXPECT_TRUE(static_cast<bool>(administration.FrameFields->FrameTreeView->EditDialog)) << "the Contract Field dialog";
  EXPECT_FALSE(static_cast<bool>(administration.FrameFields->BrowserFactory)) << "the WebEngine browser";
  EXPECT_FALSE(static_cast<bool>(administration.FrameContractTypes->BrowserFactory)) << "the WebEngine browser";
  TFormQVContractTypeEditor editor;
  EXPECT_TRUE(static_cast<bool>(editor.HasPermission));
  EXPECT_TRUE(static_cast<bool>(editor.FrameAvailableFields->EditDialog));
  EXPECT_FALSE(static_cast<bool>(editor.FrameDetails->BrowserFactory)) << "the WebEngine browser";
  // The type's document template and library clauses open the program's template editor.
  EXPECT_TRUE(static_cast<bool>(GetContractDocumentTemplateEditor())) << "the Contract Document Template Editor";
  EXPECT_TRUE(editor.ActionDocumentTemplate->isEnabled());
  EXPECT_EQ(editor.ActionDocumentTemplate->toolTip().toStdString().find("not available in this version"), std::string::npos);
  EXPECT_TRUE(static_cast<bool>(GetContractClauseEditors().EditClause)) << "clause mode of the template editor";
  {
    TScriptedQuarnelPrompt scripted;
    TQuarnelPromptScope scope(scripted);
    scripted.ExpectModal("TFormQVContractDocumentTemplateEditor", [](IModalForm&) { return mrCancel; });
    scripted.ExpectMessageDlg("Would you like to save your changes?", mrNo);
    std::unique_ptr<TQVContractType> type = TQVContractType::Create();
    EXPECT_FALSE(GetContractDocumentTemplateEditor()(*type, nullptr, nullptr));
    EXPECT_TRUE(scripted.Done());
  }
  // "&Triggers..." opens the type's Triggers window, whose frame shows the program's browser;
  // the trigger e-mail and the contract e-mail merge helper open the program's composer.
  EXPECT_TRUE(editor.ActionTriggers->isEnabled());
  TFormQVContractTriggers triggers;
  EXPECT_FALSE(static_cast<bool>(triggers.FrameTriggers->BrowserFactory)) << "the WebEngine browser";
  EXPECT_TRUE(HasEmailEntryPoints()) << "the composer of the trigger e-mail and the contract e-mails";
  TFormQVContractApprovalRuleProperties rule;
  EXPECT_TRUE(static_cast<bool>(rule.RequestUser));
  EXPECT_TRUE(TQVSearchClauseFactory::HasChooser("qn:contractsearchclause"));
  EXPECT_TRUE(static_cast<bool>(GetContractRuleConditionEvaluator())) << "clause rules decide their conditions";
  // The administration window's "Clause &Library" page and the variation wizard of previews and
  // generated documents.
  EXPECT_TRUE(GetContractClauseLibraryPage().Create && GetContractClauseLibraryPage().Fill) << "the clause library page";
  EXPECT_TRUE(static_cast<bool>(GetContractClauseSelectionWizard())) << "the clause selection wizard";
}

// "&New Contract..." and "&Edit Contract..." open the contract properties dialog, whose tabs show
// the program's browser, ask the permission cache for the signed-in user, the unlock right and
// the contract roles, and open the program's company picker.
TEST(Composition, TheContractCommandsOpenTheContractPropertiesDialog) {
  QWidget parent;
  auto* tab = dynamic_cast<TFrameContractManagement*>(CreateContractManagementFrame(&parent));
  ASSERT_NE(tab, nullptr);
  EXPECT_FALSE(IsUnavailableCommand(tab->ActionNewContract));
  EXPECT_FALSE(IsUnavailableCommand(tab->ActionEditContract));
  EXPECT_TRUE(static_cast<bool>(tab->FrameContractGrid->OnDblClick)) << "a double click edits the row";
  TFormQVContractPropertiesWizard dialog;
  EXPECT_TRUE(static_cast<bool>(TFrameQVContractPropertiesLocked::CurrentUser()));
  EXPECT_TRUE(static_cast<bool>(TFrameQVContractPropertiesLocked::HasUnlockPermission()));
  EXPECT_TRUE(dialog.FrameAttendees->CreateRights && dialog.FrameAttendees->ChildSubdomainViewed);
  EXPECT_NE(dynamic_cast<TContractAttendeeCacheRights*>(dialog.FrameAttendees->CreateRights().get()), nullptr);
  EXPECT_FALSE(static_cast<bool>(dialog.FrameTriggers->FrameTriggers->BrowserFactory)) << "the WebEngine browser";
  EXPECT_NE(dynamic_cast<TFrameQVContractPropertiesDocuments*>(dialog.FrameDocuments), nullptr)
      << "the Document tab comes from contract documents";
  EXPECT_TRUE(static_cast<bool>(GetContractDocumentsEntryPoints().AttachRevisionFile)) << "a rejection's revision";
  EXPECT_NE(dynamic_cast<TFormCompaniesAndUsers*>(CreateCompanyPicker().get()), nullptr) << "parties and attendees are picked there";
}

// Company management shows the program's browser and opens the program's windows.
// The keys and captions of one window as it is shown now, over every action list inside it.
// A key bound by a shown command runs one command: that of the innermost shown list binding it
// (a module frame's before the window's own), found by the window system's own shortcut handling
// with every command stubbed; a list that binds one key twice, or two lists side by side that
// bind it, leave the key to chance. No caption is a raw text key ("_CName|Text").
std::vector<std::string> KeyAndCaptionFaults(QWidget* window, const std::string& state) {
  std::vector<std::string> faults;
  const auto ownerOf = [](TActionList* list) -> QWidget* {
    for (QObject* owner = list->parent(); owner; owner = owner->parent())
      if (auto* widget = qobject_cast<QWidget*>(owner)) return widget;
    return nullptr;
  };
  const auto depthOf = [](QWidget* widget) {
    int depth = 0;
    for (; widget; widget = widget->parentWidget()) ++depth;
    return depth;
  };
  const QList<TActionList*> lists = window->findChildren<TActionList*>();
  struct TStub {
    TAction* Action;
    TAction::TNotifyEvent Execute, Update;
    bool Enabled;
  };
  std::vector<TStub> stubs;
  std::vector<std::string> ran;
  struct TBinder {
    int Depth;
    TActionList* List;
    TAction* Action;
  };
  std::map<QKeySequence, std::vector<TBinder>> binders;
  for (TActionList* list : lists) {
    QWidget* owner = ownerOf(list);
    const bool shown = owner && owner->isVisible();
    for (TAction* action : list->AllActions()) {
      const std::string caption = action->text().toStdString();
      if (caption.rfind("_C", 0) == 0 || caption.find('|') != std::string::npos)
        faults.push_back(state + ": " + action->Name() + " shows the raw caption \"" + caption + "\"");
      stubs.push_back({action, action->OnExecute, action->OnUpdate, action->Enabled()});
      action->OnUpdate = nullptr;
      action->OnExecute = [&ran](TAction* a) { ran.push_back(a->Name()); };
      action->SetEnabled(true);
      if (!shown || !action->isVisible()) continue;
      for (const QKeySequence& key : action->shortcuts()) binders[key].push_back({depthOf(owner), list, action});
    }
  }
  // What menus, tool bars and their overflow show: every action of the window, the items bound
  // to the commands included.
  for (QAction* shown : window->findChildren<QAction*>()) {
    if (qobject_cast<TAction*>(shown)) continue;
    const std::string caption = shown->text().toStdString();
    if (caption.rfind("_C", 0) == 0 || caption.find('|') != std::string::npos)
      faults.push_back(state + ": " + shown->objectName().toStdString() + " shows the raw caption \"" + caption + "\"");
  }
  // Keys go where the window put the focus (a module frame focuses its tree when shown).
  QWidget* focus = QApplication::focusWidget();
  if (!focus || focus->window() != window) {
    window->setFocusPolicy(Qt::StrongFocus);
    window->setFocus(Qt::OtherFocusReason);
    focus = window;
  }
  for (const auto& [key, all] : binders) {
    const std::string keyText = key.toString(QKeySequence::PortableText).toStdString();
    const int deepest = std::max_element(all.begin(), all.end(), [](const TBinder& a, const TBinder& b) {
                          return a.Depth < b.Depth;
                        })->Depth;
    std::vector<const TBinder*> inner;
    for (const TBinder& b : all)
      if (b.Depth == deepest) inner.push_back(&b);
    if (inner.size() > 1) {
      std::string names;
      for (const TBinder* b : inner) names += " " + b->List->Name() + "." + b->Action->Name();
      faults.push_back(state + ": " + keyText + " is bound by" + names);
      continue;
    }
    ran.clear();
    QTest::keyClick(focus, key[0].key(), key[0].keyboardModifiers());
    QCoreApplication::processEvents();
    const std::string expected = inner.front()->Action->Name();
    if (ran != std::vector<std::string>{expected}) {
      std::string got;
      for (const std::string& name : ran) got += " " + name;
      faults.push_back(state + ": " + keyText + " runs" + (got.empty() ? " nothing" : got) + " instead of " + expected);
    }
  }
  for (const TStub& stub : stubs) {
    stub.Action->OnExecute = stub.Execute;
    stub.Action->OnUpdate = stub.Update;
    stub.Action->SetEnabled(stub.Enabled);
  }
  return faults;
}

std::string Lines(const std::vector<std::string>& faults) {
  std::string text;
  for (const std::string& fault : faults) text += fault + "\n";
  return text;
}

// Every window's action table: the main window with each of its tabs shown, and the windows its
// commands open.
TEST(Composition, EachKeyRunsOneCommandAndNoCaptionIsATextKey) {
  auto window = CompositionEnvironment::Instance->Startup.CreateMainWindow();
  {
    // Without a saved connection the window opens the connection wizard as it is shown.
    TScriptedQuarnelPrompt scripted;
    TQuarnelPromptScope scope(scripted);
    scripted.ExpectModal("TFormTarvixConnectionWizard", [](IModalForm&) { return mrCancel; });
    window->show();
  }
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  std::vector<std::string> faults;
  // Every module tab this build has, as a user with the rights to all of them sees it.
  for (int i = 0; i < window->PageControl->PageCount(); ++i) {
    TTabSheet* sheet = window->PageControl->Pages(i);
    sheet->SetTabVisible(true);
    {
      TScriptedQuarnelPrompt scripted;
      TQuarnelPromptScope scope(scripted);
      scripted.OnUnexpected = [](const std::string&) {};
      // As a click on the tab: the page shown, then its module frame made.
      window->PageControl->SetActivePage(sheet);
      if (window->PageControl->OnChange) window->PageControl->OnChange(window->PageControl);
      QCoreApplication::processEvents();
    }
    for (const std::string& fault : KeyAndCaptionFaults(window.get(), "main window, " + sheet->Caption())) faults.push_back(fault);
  }
  window->hide();
  // The windows with commands of their own that open without data.
  const std::vector<std::function<std::unique_ptr<QWidget>()>> dialogs = {
      [] { return std::make_unique<TFormQVCompanyManagement>(); },
      [] { return std::make_unique<TFormPermissions>(); },
      [] { return std::make_unique<TFormLiveEventBids>(); },
      [] { return std::make_unique<TFormQVAwardManagement>(); },
      [] { return std::make_unique<TFormQVContractTypeEditor>(); },
      [] { return std::make_unique<TFormAttendeeBids>(); },
      [] { return std::make_unique<TFormDorvikBids>(); },
      [] { return std::make_unique<TFormQVSchemaAttachmentRevisions>(); },
      [] { return std::make_unique<TFormQVMergeCompanies>(); },
      [] { return std::make_unique<TFormCompanyTriggerWizard>(); },
      [] { return std::make_unique<TFormSchemaVisibilityRules>(); },
  };
  for (const auto& make : dialogs) {
    std::unique_ptr<QWidget> dialog = make();
    {
      // A window that asks for its data as it shows gets no answer here; its commands remain.
      TScriptedQuarnelPrompt scripted;
      TQuarnelPromptScope scope(scripted);
      scripted.OnUnexpected = [](const std::string&) {};
      dialog->show();
      QCoreApplication::processEvents();
    }
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog.get())) {
      faults.push_back(dialog->objectName().toStdString() + " did not become active");
      continue;
    }
    for (const std::string& fault : KeyAndCaptionFaults(dialog.get(), dialog->objectName().toStdString())) faults.push_back(fault);
    dialog->hide();
  }
  EXPECT_TRUE(faults.empty()) << Lines(faults);
}

TEST(Composition, CompanyManagementOpensTheProgramsWindows) {
  QWidget parent;
  auto* tab = dynamic_cast<TFrameSupplierManagement*>(CreateSupplierManagementFrame(&parent));
  ASSERT_NE(tab, nullptr);
  EXPECT_FALSE(static_cast<bool>(tab->Workspace->CompanyBrowserFactory)) << "the WebEngine browser";
  TFormQVCompanyManagement dialog;
  EXPECT_FALSE(static_cast<bool>(dialog.FrameProfiles->BrowserFactory));
  EXPECT_TRUE(dialog.FrameProfiles->AssignProfiles && dialog.FrameProfiles->OpenProfileEditor &&
              dialog.FrameProfiles->SendEmail);
  EXPECT_TRUE(dialog.FrameAttachments->EditAttachment && dialog.FrameAttachments->ManageRevisions);
  EXPECT_TRUE(dialog.FrameTriggers->EditEmailTrigger && dialog.FrameTriggers->EditFieldChangeTrigger);
}

}  // namespace

TEST(Composition, TheProjectWizardsDutchProjectsHoldTheLiveAuctionsLiveEvent) {
  ASSERT_TRUE(GetEventSetupLiveEventFactory());
  const std::unique_ptr<IEventSetupLiveEvent> live = GetEventSetupLiveEventFactory()();
  EXPECT_NE(dynamic_cast<TEventSetupLiveEvent*>(live.get()), nullptr);
}

TEST(Composition, TheBidPropertiesItemBidsOpenTheLiveAuctionsItemBidDialog) {
  ASSERT_TRUE(static_cast<bool>(ItemBidDialogFactory()));
  const std::unique_ptr<IItemBidDialog> dialog = ItemBidDialogFactory()();
  auto* form = dynamic_cast<TFormItemBidProperties*>(dialog.get());
  ASSERT_NE(form, nullptr);
  EXPECT_NE(dynamic_cast<QtWebEngineBrowser*>(form->FrameItemBidProperties->WebBrowser), nullptr);
  EXPECT_TRUE(static_cast<bool>(GetProjectCommandEntryPoints().ProxyBidProperties))
      << "a proxy bid on any other node opens the bid-properties window";
}

TEST(Composition, TheLiveEventCommandsReachTheLiveAuctionModule) {
  const TLiveEventCommandEntryPoints live = GetLiveEventCommandEntryPoints();
  EXPECT_TRUE(live.PauseLiveEvent);
  EXPECT_TRUE(live.LiveEventBids);
  EXPECT_TRUE(live.DutchProxyBid);
  EXPECT_TRUE(live.InstallConnectionFailurePrompts);
  TLongLivedForms forms;
  EXPECT_NE(dynamic_cast<TFormDutchProxyBidProperties*>(FormDutchProxyBidProperties), nullptr);
}

TEST(Composition, TheProjectWizardsDutchLotsPageIsTheLiveAuctionsEditor) {
  const auto& installer = GetDutchLotsPageInstaller();
  ASSERT_TRUE(installer);
  auto* const* target = installer.target<void (*)(TFormEventSetupWizard&)>();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(*target, &InstallDutchLotsAndItemsPage);
}

TEST(Composition, TheFormulaWexelPreviewsShowInTheProgramsBrowser) {
  TFormFormulaWexels form;
  EXPECT_NE(dynamic_cast<QtWebEngineBrowser*>(form.FieldsBrowser), nullptr);
  EXPECT_NE(dynamic_cast<QtWebEngineBrowser*>(form.FormulasBrowser), nullptr);
}

TEST(Composition, TheMainWindowsExportsAndCustomReportsReachTheProjectsModule) {
  const TProjectExportEntryPoints& points = GetProjectExportEntryPoints();
  ASSERT_TRUE(points.CreateReportBuilder);
  EXPECT_NE(points.CreateReportBuilder(), nullptr);
  EXPECT_TRUE(static_cast<bool>(points.FinalBidFields));
  EXPECT_TRUE(static_cast<bool>(points.ProjectFields));
}

// A window closed while its scenario runs leaves the run to its thread; the program's teardown
// ends it before it frees the globals the run uses (checked after Finish, in TearDown;
// the last test, so that the run is still busy then).
TEST(Composition, AScenarioRunOfAClosedWindowIsLeftToTheTeardown) {
  auto queue = std::make_unique<TBidOptimizationScenarioQueue>();
  const std::string model = GQuarnelServer->SendRequest(
      "<op:event xmlns:op=\"quarnel-optimization-1.0\" internaleventid=\"101\" forceupdate=\"0\" updatebidsonly=\"0\" />");
  const int job = queue->AddJob(GQuarnelServer->ParseReply(model).Xml(),
                                "<qn:scenario xmlns:qn=\"quarnel-node-2.2\" xmlns:op=\"quarnel-optimization-1.0\" "
                                "boscenarioid=\"9001\"><op:scenario boscenarioid=\"9001\"/></qn:scenario>");
  // A step of the run that does not look at stop requests (a long request to the service, say)
  // is still under way at the teardown.
  std::atomic<bool> waiting{false};
  queue->GetJobHandler(job).Wait = [&waiting](int, const std::atomic<bool>&) {
    waiting = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  };
  queue->StartNext();
  ASSERT_TRUE(WaitFor([&] { return waiting.load(); }, 60000));
  queue.reset();
  EXPECT_EQ(RunningScenarioThreadCount(), 1);
}
