# Units and targets kept out of unity batches (QUARNEL_UNITY, the ci preset). A batch compiles
# about 16 units of a target as one, so what a unit keeps to itself (a file-local helper, a
# constant of a header, a `using namespace`, a macro) meets the next units of its batch. A unit
# whose file-local names clash with another unit of its target goes here, by its path from the
# source root; a whole target goes in QUARNEL_UNITY_SKIP_TARGETS. See cmake/BuildTimes.md.

set(QUARNEL_UNITY_SKIP_TARGETS
)

set(QUARNEL_UNITY_SKIP_UNITS
  GLOBAL/FastXMLReader.cpp  # TrimBlanks()
  GLOBAL/FastXMLWriter.cpp  # kCRLF
  GLOBAL/GlobalXMLUtilities.cpp  # IsBlankChar(), RequireNode()
  client/admin/UnitSubdomainOptions.cpp  # Text()
  client/admin/UnitUserProperties.cpp  # Session()
  client/admin/ui/UnitFormReportManager.cpp  # BrowserFactory()
  client/admin/ui/UnitFormUserProperties.cpp  # NewButton()
  client/contracts/UnitQVContractFolders.cpp  # NewItem()
  client/contracts/UnitQVContracts.cpp  # NewItem()
  client/contracts/ui/UnitFormQVContractImport.cpp  # SCaptionFinish (two headers)
  client/contracts/ui/UnitFrameContractManagement.cpp  # CachedPermission
  client/core/LZHCodec.cpp  # MaxMatch, TBitReader, Threshold, WindowSize
  client/core/UnitQVDateTime.cpp  # kMSecsPerDay, kUnixDateDelta
  client/core/UnitQuarnelPermissions.cpp  # CheckMethod()
  client/core/UnitQuarnelQVPermissionsCache.cpp  # OrdinalOf()
  client/core/UnitQuarnelShellUtilities.cpp  # QuarnelNodeNamespace
  client/documents/UnitEmailGlobalFields.cpp  # NewQnElement()
  client/documents/UnitProjectDocument.cpp  # NewQnElement()
  client/documents/UnitQuarnelEmailMessages.cpp  # Child()
  client/documents/ui/UnitFormLibraryDocumentProperties.cpp  # HelpContextDocumentProperties
  client/documents/ui/UnitFormLibraryDocuments.cpp  # BrowserFactory(), Text()
  client/documents/ui/UnitFormSendEmail.cpp  # SPromptSpellCheckComplete
  client/documents/ui/UnitHTMLEditor.cpp  # SPromptSpellCheckComplete
  client/liveauction/LiveEventBidGraph.cpp  # ExchangeRateOf
  client/liveauction/LiveEventLoaders.cpp  # #define LIVE_EVENT_ENGINE_CLASSES
  client/liveauction/LiveEventView.cpp  # SecondsPerDay
  client/liveauction/UnitItemBidPanel.cpp  # FirstElementChild()
  client/liveauction/UnitMediatorQVDutchLotsAndItems.cpp  # EngineWindow()
  client/liveauction/UnitQVLiveEventRecords.cpp  # #define QV_LIVE_EVENT_LIST_CLASS
  client/liveauction/ui/UnitFormLiveEventProperties.cpp  # PickerDate(), PickerTime()
  client/optimization/UnitBidOptimizationAnalysisCustomReports.cpp  # Text
  client/optimization/UnitBidOptimizationScenarioProperties.cpp  # EnsureSelection(), Lit()
  client/optimization/UnitBidOptimizationSolverOptions.cpp  # Text()
  client/optimization/UnitPivotGridData.cpp  # ChildrenNamed, Text
  client/optimization/UnitQuarnelBidOptimizationUtilities.cpp  # Text
  client/optimization/ui/UnitFormBidOptimizationScenarioProperties.cpp  # SCaptionFinish, SCaptionNext
  client/performance/UnitScorecardSectionOrganizer.cpp  # Contains
  client/performance/UnitWeightedAverageFormulaBuilder.cpp  # Tr
  client/projects/UnitBidProperties.cpp  # LotTypeOf()
  client/projects/UnitEventAdvancedSettings.cpp  # LocalOfISO()
  client/projects/UnitEventBids.cpp  # LocalOfISO(), Refuse()
  client/projects/UnitEventCustomReports.cpp  # TranslateText()
  client/projects/UnitEventMessages.cpp  # TranslateText()
  client/projects/UnitEventSetupAttendees.cpp  # RoleById()
  client/projects/UnitEventSetupLots.cpp  # QnNamespaceURI (also in UnitQuarnelBidConfirmation.h)
  client/projects/UnitExcelBidFieldExtractor.cpp  # QnNamespace
  client/projects/UnitExcelBidMapper.cpp  # IsItemBidLot()
  client/projects/UnitItemImport.cpp  # QnNamespace, SErrorNoLotGroup, SWarningInvalidRecord, SWarningInvalidRecords
  client/projects/UnitLotItemProperties.cpp  # RateOf()
  client/projects/UnitProjectAttachments.cpp  # Select()
  client/projects/UnitWexelFormulas.cpp  # Lit()
  client/projects/ui/UnitEventSetupLotsPage.cpp  # Text()
  client/projects/ui/UnitEventSetupPageCheckHandlers.cpp  # SPromptBeforePublish
  client/projects/ui/UnitFormEditForumQuestion.cpp  # NewLabel()
  client/projects/ui/UnitFormEventBids.cpp  # NewLabel()
  client/projects/ui/UnitFormEventMessages.cpp  # SPromptDeleteMany, SPromptDeleteOne
  client/projects/ui/UnitFormEventSetupWizard.cpp  # NewCheckBox()
  client/projects/ui/UnitFormImportItems.cpp  # SCaptionFinish, SCaptionNext, SErrorFileDoesNotExist, SErrorInvalidExcelFile
  client/projects/ui/UnitFormLotItemProperties.cpp  # AddRow(), PickerDate(), PickerTime()
  client/projects/ui/UnitProjectEntryPoints.cpp  # SErrorFileDoesNotExist, SPromptDeleteMany, SPromptDeleteOne
  client/questionnaires/UnitQuestionnaireResponseEditor.cpp  # SErrorInvalidReply, SPromptNoSurveys, SPromptSubmitted
  client/questionnaires/UnitQuestionnaireResponseManagement.cpp  # Caption(), IsPast(), Plain(), SCaptionHiddenName, SErrorInvalidReply
  client/questionnaires/ui/UnitFormQuestionnaireEvaluator.cpp  # SMessageNotAvailable
  client/questionnaires/ui/UnitFormQuestionnaireResponseEditor.cpp  # SMessageNotAvailable, SPromptAfter, SPromptBefore, SPromptClose, SPromptSave, SurveysEnabledFlag
  client/questionnaires/ui/UnitFormQuestionnaireResponseManagement.cpp  # PermissionCustomReports, SWaitCaptionExporting, SWaitExporting
  client/schemas/ui/UnitFormCompanySearches.cpp  # NewLabel()
  client/schemas/ui/UnitFormNumericFieldFormat.cpp  # NewLabel()
  client/schemas/ui/UnitFormSchemaFieldDefinitionProperties.cpp  # NewEdit(), NewLabel()
  client/schemas/ui/UnitFrameCompanySearch.cpp  # PickerDate()
  client/schemas/ui/UnitFrameQVContractPropertyPanel.cpp  # SFieldName
  client/schemas/ui/UnitFrameQVSchemaInstancePropertyPanel.cpp  # #define VALUE_HELPER_CLASS
  client/schemas/ui/UnitFrameSchemaFieldDefinitions.cpp  # SchemaType()
  client/schemas/ui/UnitFrameSchemas.cpp  # Ask(), SchemaType()
  client/schemas/ui/UnitFrameSearchGridHelper.cpp  # Text()
  client/shell/UnitForumCommands.cpp  # Points()
  client/shell/UnitImportFiles.cpp  # IsValidUtf8
  client/shell/UnitLiveEventCommandEntryPoints.cpp  # Points()
  client/shell/UnitProjectCommandEntryPoints.cpp  # Lock(), Points()
  client/shell/UnitQuarnelNavigation.cpp  # IsConnectionKind()
  client/shell/UnitQuarnelWindowRoutines.cpp  # IsConnectionKind()
  client/shell/UnitQuestionnaireCommandEntryPoints.cpp  # Refuse()
  client/shell/ui/UnitFormEventSearch.cpp  # QuarnelNodeNamespace
  client/shell/ui/UnitFormTarvixConnectionWizard.cpp  # NewEdit(), NewLabel()
  client/shell/ui/UnitFormUserWizard.cpp  # NewEdit(), NewLabel()
  client/shell/ui/UnitImportWizardPages.cpp  # NewLabel()
  client/shell/ui/UnitListViewHelper.cpp  # StateImageWidth
  client/shell/ui/UnitNextPropertyPanelHelper.cpp  # #define DEFINE_HELPER_CLASS
  client/shell/ui/UnitTarvixBrowserConnections.cpp  # WaitAnimation
  client/suppliers/UnitCompanyTriggerWizard.cpp  # ChildElements, IsTrue
  client/suppliers/ui/UnitFormCompanyTriggerWizard.cpp  # SCaptionFinish, SCaptionNext (the trigger wizard's header and the import wizard's)
  client/suppliers/ui/UnitFrameQVCompanyPropertiesTriggers.cpp  # SCaptionFinish, SCaptionNext (the trigger wizard's header and the import wizard's)
  client/workflow/UnitWorkflowActivityEditor.cpp  # SAnyObject, SCaptionAllDisabledAttendees, SCaptionProjectOwner
  client/workflow/UnitWorkflowTriggerWizard.cpp  # StatusColor
  platform/rtl/DateFormat.cpp  # Number()
  platform/rtl/RtlText.cpp  # AsciiLower(), IsBlank()
  platform/rtl/RunFiles.cpp  # Insert
  platform/rtl/SysUtils.cpp  # IsBlank()
  platform/xml/XmlDom.cpp  # RequireNode()
  platform/xml/XmlXslt.cpp  # X(), Z()
  reportlib/Tabulary.cpp  # #define TABULARY_EXPORT
  tests/GLOBAL/FastXMLReaderTest.cpp  # kDocument
  tests/GLOBAL/StringUtilitiesTest.cpp  # PrintTo()
  tests/client/admin/ui/UserWizardWindowTest.cpp  # Classes
  tests/client/contractdocs/ContractClauseVariationSelectionTest.cpp  # Ids(), MakeClause(), Rule()
  tests/client/contractdocs/ContractDocumentsServiceTest.cpp  # IsIntegerId()
  tests/client/contractdocs/DocxFileTest.cpp  # Lines
  tests/client/contractdocs/TextStylesTest.cpp  # Plain()
  tests/client/contracts/ContractPropertiesEditingTest.cpp  # WithQn()
  tests/client/contracts/ContractRecordsTest.cpp  # Object()
  tests/client/contracts/ContractWorkflowTest.cpp  # Object()
  tests/client/contracts/ContractWorkspaceServiceTest.cpp  # ErrorOf
  tests/client/core/CompressionFixturesTest.cpp  # using namespace compression_test
  tests/client/core/CompressionLZHTest.cpp  # using namespace compression_test
  tests/client/core/CompressionTest.cpp  # using namespace compression_test
  tests/client/core/DataFilesTest.cpp  # using namespace startup_test
  tests/client/core/DataObjectListTest.cpp  # kQN
  tests/client/core/DataObjectTest.cpp  # TReadCase, kQN
  tests/client/core/QuarnelServerTest.cpp  # using namespace quarnel_server_test
  tests/client/core/RequestsTest.cpp  # KindName()
  tests/client/core/ShellUtilitiesSMTest.cpp  # Failure
  tests/client/core/ShellUtilitiesTest.cpp  # Failure()
  tests/client/core/StartupGlobalsTest.cpp  # using namespace startup_test
  tests/client/documents/LibraryDocumentRulesTest.cpp  # Qn
  tests/client/documents/ZorvaneProcessorTest.cpp  # FieldSet
  tests/client/documents/ui/SendEmailWindowTest.cpp  # Project
  tests/client/liveauction/LiveEventApplyTest.cpp  # At()
  tests/client/liveauction/LiveEventBidGraphTest.cpp  # EventXml()
  tests/client/liveauction/LiveEventLoadersTest.cpp  # EventXml()
  tests/client/liveauction/LiveEventPollerViewTest.cpp  # Noon
  tests/client/liveauction/LiveEventViewTest.cpp  # EventXml()
  tests/client/optimization/AnalysisTest.cpp  # using namespace scenario_test
  tests/client/optimization/ConstraintAwardTest.cpp  # using namespace scenario_test
  tests/client/optimization/RuleAwardTest.cpp  # using namespace scenario_test
  tests/client/optimization/RuleEditorsTest.cpp  # file-local Attr, Parse, Qualified
  tests/client/optimization/FreightSelectionTest.cpp  # Model()
  tests/client/optimization/OptimizationModelTest.cpp  # Op
  tests/client/optimization/ScenarioModelBuilderTest.cpp  # Model, using namespace scenario_test
  tests/client/optimization/ScenarioPropertiesTest.cpp  # Services()
  tests/client/optimization/ScenarioQueueTest.cpp  # PumpUntil()
  tests/client/optimization/ScenarioSolvingTest.cpp  # using namespace scenario_test
  tests/client/performance/MetricDefinitionTest.cpp  # Rule
  tests/client/performance/SectionOrganizerTest.cpp  # Field
  tests/client/projects/AttendeeBidsTest.cpp  # using namespace permission_test
  tests/client/projects/DorvikBidsTest.cpp  # CommaDecimals()
  tests/client/projects/EventSetupDocumentTest.cpp  # SubdomainInfoXml
  tests/client/projects/ExcelBidFieldExtractorTest.cpp  # using namespace projects_test
  tests/client/projects/ExcelBidMapperTest.cpp  # Qn
  tests/client/projects/ImportItemsAndBidsTest.cpp  # Project
  tests/client/projects/ItemImportTest.cpp  # WriteFile()
  tests/client/projects/ProjectCommandsTest.cpp  # IsIntegerText, using namespace permission_test
  tests/client/projects/WorkbookBidsTest.cpp  # WriteWorkbook()
  tests/client/projects/ui/AttendeeBidsFormTest.cpp  # ProjectXml
  tests/client/projects/ui/AttendeePropertiesFormTest.cpp  # using namespace attendee_test
  tests/client/projects/ui/ExcelBidMapperFormTest.cpp  # ProjectXml(), SampleWorkbook()
  tests/client/questionnaires/QuestionnaireEvaluatorTest.cpp  # Page, Permissions
  tests/client/questionnaires/QuestionnaireOptionSetsTest.cpp  # OptionSets, Questionnaire
  tests/client/questionnaires/QuestionnaireReportsTest.cpp  # Answers, Questionnaire
  tests/client/questionnaires/SampleQuestionnaireReadersTest.cpp  # Permissions, Source
  tests/client/schemas/ui/SchemaDefinitionFramesTest.cpp  # Headless()
  tests/client/shell/ForumCommandsTest.cpp  # ErrorOf
  tests/client/shell/ImportDataTest.cpp  # MessageOf
  tests/client/shell/ModuleCommandsTest.cpp  # Qn
  tests/client/shell/NavigationTreeTest.cpp  # TFakeHost
  tests/client/shell/ui/ImportFramesTest.cpp  # Failure()
  tests/client/shell/ui/MainWindowActionsTest.cpp  # MessageOf
  tests/client/shell/ui/PlacementHelpersTest.cpp  # Failure()
  tests/client/shell/ui/PropertyPanelHelperTest.cpp  # PrintTo()
  tests/client/shell/ui/SharedDialogsTest.cpp  # Failure()
  tests/client/suppliers/CompanyCommandsTest.cpp  # Xml()
  tests/client/suppliers/ui/CompanyTriggersPageTest.cpp  # Screenshot(), Shown(), ShownDialog()
  tests/client/suppliers/ui/ProfileAdministrationWindowTest.cpp  # Headless, Screenshot
  tests/client/workflow/WorkflowActivityTimesTest.cpp  # WorkflowXml
  tests/client/workflow/WorkflowDocumentTest.cpp  # Project
  tests/client/workflow/WorkflowTriggerDialogsTest.cpp  # Project, Workflow
  tests/client/workflow/WorkflowViewDataTest.cpp  # Workflow, ZoneScope
  tests/reportlib/XMLToSQLTest.cpp  # Table()
  tests/tools/localservice/LocalServiceTest.cpp  # AfterHead(), HeadOf()
  tools/localservice/handlers/BidManagement.cpp  # Event(), ProjectIdOf(), Publish(), RequestObject(), StoredBid()
  tools/localservice/handlers/ContractDocuments.cpp  # Contains()
  tools/localservice/handlers/Contracts.cpp  # FirstChildNamed(), RequestContractObject(), UpdateContractObject(), Whole()
  tools/localservice/handlers/Forum.cpp  # EnsureSeeded(), HighestRevisionId()
  tools/localservice/handlers/Library.cpp  # Contains(), Node()
  tools/localservice/handlers/LiveEvents.cpp  # ChildNamed(), NowText()
  tools/localservice/handlers/Questionnaires.cpp  # Stored()
  tools/localservice/handlers/Schemas.cpp  # Schema
  tools/localservice/handlers/Workflow.cpp  # NextId(), SaveTemplate(), TemplateFile(), Templates()
)
