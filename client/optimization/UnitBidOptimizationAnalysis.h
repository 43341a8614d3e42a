#pragma once
// The analysis window's model: the event document, the scenario listing and the tree of model,
// scenario and report nodes built from them; fetching and saving scenarios; the page each node
// shows; the enabled and checked states of the commands; and the scenario commands (delete,
// clipboard, order, run and stop through the scenario queue, publish, baseline and comparison).
// The window (ui/UnitFormBidOptimizationAnalysis) mirrors the tree and draws the pages.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/optimization/UnitBidOptimizationScenarioQueue.h"
#include "client/optimization/UnitOptimizationModel.h"
#include "client/shell/UnitPageActionForm.h"
#include "platform/xml/XmlDom.h"

class TQuarnelUserLock;
class TMainLoop;

inline constexpr const char* BidOptimizationAnalysisNamespace = "TFormBidOptimizationAnalysis";
inline constexpr int BidOptimizationAnalysisHelpContext = 2000;
// The folder of the pages' style sheets under the language's style-sheet folder, and of their
// pictures under the web root.
inline constexpr const char* OptimizationViewsFolder = "optimization/";

// ---- Texts ------------------------------------------------------------------------------------
inline constexpr const char* SPromptDeleteAttribute = "_CPromptDeleteAttribute|Are you sure you want to delete the selected attribute \"%s\"?";
inline constexpr const char* SPromptDeleteAdjustment = "_CPromptDeleteAdjustment|Are you sure you want to delete the selected adjustment \"%s\"?";
inline constexpr const char* SPromptDeleteConstraint = "_CPromptDeleteConstraint|Are you sure you want to delete the selected constraint \"%s\"?";
inline constexpr const char* SPromptDeleteScenario = "_CPromptDeleteScenario|Are you sure you want to delete the selected scenario \"%s\"?";
inline constexpr const char* SErrorInvalidClipboardData = "_CErrorInvalidClipboardData|The contents of the clipboard could not be pasted.";
inline constexpr const char* SErrorCannotCreateScenarios = "_CErrorCannotCreateScenarios|You do not have permission to create scenarios.";
inline constexpr const char* SErrorNoAttendeesCanCreateScenarios =
    "_CErrorNoAttendeesCanCreateScenarios|The scenario cannot be created, because there are no attendees in this project "
    "that have permission to create scenarios.  At least one attendee must be able to create scenarios.";
inline constexpr const char* SPromptStopScenario = "_CPromptStopScenario|Are you sure you want to stop the currently running scenario?";
inline constexpr const char* SPromptPublish =
    "_CPromptPublish|By publishing this scenario, all project administrators and spectators can see this scenario, and the "
    "scenario cannot be modified unless it is unpublished.  Are you sure you would like to publish this scenario?";
inline constexpr const char* SPromptUnpublish =
    "_CPromptUnpublish|By unpublishing this scenario, the scenario can be modified, but project administrators and "
    "spectators can no longer see it.  Are you sure you would like to unpublish this scenario?";
inline constexpr const char* SArrayFeasibleSolutionFoundYes = "_CArrayFeasibleSolutionFound|Yes";
inline constexpr const char* SArrayFeasibleSolutionFoundNo = "_CArrayFeasibleSolutionFound|No";
inline constexpr const char* SFormatExecutionSeconds = "_CFormatExecutionSeconds|%s sec";
inline constexpr const char* SCaptionNewScenario = "_CCaptionNewScenario|New Scenario";
// What a finished run reports when its solver did not find an optimum.
inline constexpr const char* SErrorScenarioInfeasible =
    "_CErrorScenarioInfeasible|The scenario \"%s\" has no solution: its constraints cannot all be met.";
inline constexpr const char* SErrorScenarioUnbounded =
    "_CErrorScenarioUnbounded|The scenario \"%s\" has no finite optimum: its model is unbounded.";
inline constexpr const char* SErrorScenarioSolverFailed = "_CErrorScenarioSolverFailed|The scenario \"%s\" could not be solved: %s";

// The lock texts the window gives its lock.
inline constexpr const char* SAnalysisErrorNeverLocked = "_CErrorNeverLocked|You cannot run a scenario because you do not have a lock.";
inline constexpr const char* SAnalysisErrorOwnedElsewhere =
    "You cannot run scenarios in this instance of the application, because another instance of the application with "
    "this user account has taken ownership.";
inline constexpr const char* SAnalysisLockedQuestion =
    "Another instance of the application with this user account is already accessing optimization.  This can be caused "
    "by either a system / internet crash, or you may be attempting to use two instances of the software.  Would you like "
    "to take ownership of this lock within this instance of the application?  Select \"Take Ownership\" to take ownership "
    "or \"No\" to cancel.";

// ---- Node kinds ---------------------------------------------------------------------------------
enum : int {
  okRoot = 0,
  okAttributes = 1,
  okBidderAttributes = 2,
  okItemAttributes = 3,
  okItemGroupAttributes = 4,
  okEntryAttributes = 5,
  okAttribute = 6,
  okAdjustments = 7,
  okAdjustment = 8,
  okConstraints = 9,
  okAllocationConstraints = 10,
  okCustomConstraints = 15,
  okConstraint = 16,
  okPublished = 17,
  okUnpublished = 18,
  okMyScenarios = 19,
  okAttendee = 20,
  okScenario = 21,
  okScenarioRunning = 22,
  okScenarioQueued = 23,
  okAwardReport = 24,
  okComparisonOverview = 26,
  okOriginalPriceReport = 34,
  okScenarioComparison = 33,
  OptimizationNodeKindCount = 35,
};

bool IsScenarioKind(int kind);
bool IsReportKind(int kind);
bool IsGroupKind(int kind);
// The page's style sheet and the caption literal of a kind ("" for kinds captioned by their element).
const char* OptimizationStyleSheetOfKind(int kind);
const char* OptimizationCaptionOfKind(int kind);

// ---- Permission pairs (subdomain / project) --------------------------------------------------------
struct TPermissionPair {
  int Subdomain;
  int Project;
};
inline constexpr TPermissionPair PermCreateScenarios{402, 801};
inline constexpr TPermissionPair PermSeeUnpublished{403, 802};
inline constexpr TPermissionPair PermEditOthers{404, 803};
inline constexpr TPermissionPair PermDeleteOthers{405, 804};
inline constexpr TPermissionPair PermSetup{415, 806};
inline constexpr TPermissionPair PermBids{416, 807};
inline constexpr int PermissionQualifiedBidder = 1205;

// The bidder colours, by position mod 31.
extern const char* const OptimizationAttendeeColors[31];

// ---- The tree ----------------------------------------------------------------------------------
struct TOptimizationNode {
  int Kind = 0;
  TXMLNode Element;
  std::string Path;        // re-selects the element under the parent node's element
  int OwnerSteps = 0;
  std::string Caption;
  bool HasChildren = false;  // children not loaded yet
  bool Expanded = false;
  TOptimizationNode* Parent = nullptr;
  std::vector<std::unique_ptr<TOptimizationNode>> Children;

  int Index() const;
  TOptimizationNode* PreviousSibling() const;
  TOptimizationNode* NextSibling() const;
};

// ---- Services ------------------------------------------------------------------------------------
struct TBidOptimizationAnalysisServices {
  // A request's parsed answer (the first child of the answer's root; service errors raise).
  std::function<TXMLNode(const std::string& request)> Request;
  // An update sent inside qn:update; the parsed answer as for Request.
  std::function<TXMLNode(const std::string& fragment)> Update;
  std::function<std::string()> UserId;
  std::function<bool()> InsideSubdomain;
  std::function<bool(int permission)> SubdomainPermission;
  // The project permission on the window's project.
  std::function<bool(int permission, int internalEventId)> ProjectPermission;
  // The access bit of an attendee's effective permission set.
  std::function<bool(const TXMLNode& attendee, int permission)> AttendeePermission;
};
TBidOptimizationAnalysisServices DefaultBidOptimizationAnalysisServices();

// The enabled (and checked) states of the window's commands, as UpdateActions sets them.
struct TOptimizationActionStates {
  bool Setup = false, Bids = false;
  bool SingleScenarioReport = false, AllComparedReport = false;
  bool NewScenario = false, Edit = false, Delete = false, NewModelElement = false;
  bool RunScenario = false, StopScenario = false;
  bool Copy = false, Cut = false, Paste = false;
  bool ExportData = false, PivotGrid = false;
  bool Publish = false, PublishScenario = false, PublishChecked = false;
  bool UnpublishScenario = false, UnpublishChecked = false;
  bool MoveUp = false, MoveDown = false, SaveOrder = false;
  bool ResetData = false, ReimportBids = false;
};

// One item of the baseline or compare menu; a separator has an empty id.
struct TScenarioMenuItem {
  std::string Caption;
  std::string ScenarioId;
  bool Checked = false;
  bool Enabled = true;
  bool Separator = false;
};

class TBidOptimizationAnalysis {
public:
  explicit TBidOptimizationAnalysis(TBidOptimizationAnalysisServices services = DefaultBidOptimizationAnalysisServices(),
                                    TMainLoop* loop = nullptr);
  ~TBidOptimizationAnalysis();
  TBidOptimizationAnalysis(const TBidOptimizationAnalysis&) = delete;
  TBidOptimizationAnalysis& operator=(const TBidOptimizationAnalysis&) = delete;

  // Opening: the MSXML 4 mode on, the lock taken, the data loaded and the tree built. False when
  // the lock was not obtained (everything is switched back). Close undoes what Open did.
  bool Open(const TXMLNode& projectElement);
  void Close();
  bool IsOpen() const { return FOpen; }

  void LoadProject(const TXMLNode& element);
  void LoadEvent(bool forceUpdate, bool updateBidsOnly);
  void LoadScenarios();
  void BuildTree();

  // ---- The tree ----
  TOptimizationNode* Root() const { return FRoot.get(); }
  TOptimizationNode* Selected() const { return FSelected; }
  // Selecting shows the node's page and updates the commands.
  void Select(TOptimizationNode* node);
  // Expanding a node whose scenario is not loaded loads it.
  void Expand(TOptimizationNode* node);
  TOptimizationNode* AddNode(TOptimizationNode* parent, int kind, const TXMLNode& element);
  void PopulateNode(TOptimizationNode* node, bool rebuild);
  void FetchNode(TOptimizationNode* node, bool rebuild);
  TXMLNode SendScenario(const std::string& text, bool asUpdate);
  TXMLNode SaveScenario(const TXMLNode& element, bool keepSolution);
  void SaveScenarioNode(TOptimizationNode* node, bool keepSolution);
  void RefreshChildElements(TOptimizationNode* node, const TXMLNode& element);
  void DeleteTreeNode(TOptimizationNode* node);
  TOptimizationNode* FindScenarioNode(TOptimizationNode* node = nullptr) const;
  TOptimizationNode* FindGroupNode(TOptimizationNode* node = nullptr) const;
  TOptimizationNode* FindNodeByTreeNodeId(TOptimizationNode* start, const TXMLNode& element) const;
  TOptimizationNode* FindNodeOfKind(int kind) const;
  void Refresh();
  bool IsFreightScenario(const TXMLNode& scenarioModel) const;
  void PrepareFreightSelection(TOptimizationNode* node);

  // ---- Views ----
  // The page of the selected node as HTML (empty without a selection).
  std::string RenderSelected();
  // Listed: the scenarios a group or attendee page lists (GListedScenarios).
  std::string TransformNode(const TXMLNode& element, const TXMLNode& scenarioElement, const std::string& styleSheet,
                            const TXMLNodeList& listed = {});
  // A page call-back: an XPath selects a node, an action name runs the action (RunAction).
  void ExecuteWebAction(const std::string& name, const std::string& data);
  // Runs the window's action of that name: 0 there is none, 1 it ran, 2 it did not run (disabled
  // or without handler). Set by the window.
  std::function<int(const std::string& name)> RunAction;
  std::string WebActionData;

  // ---- Command states ----
  TOptimizationActionStates ActionStates() const;
  bool Permitted(TPermissionPair pair) const;
  const TBidOptimizationAnalysisServices& Services() const { return FServices; }

  // ---- Scenario commands ----
  // A new scenario with default settings, without the dialog.
  void NewScenario();
  // The scenario dialog: the scenario's XML (empty for a new one) and the model in, true with
  // the edited scenario's XML on OK. Set by the window.
  std::function<bool(const std::string& scenarioXml, const TXMLNode& model, std::string& result)> ScenarioEditor;
  // New (nullptr) or the scenario of the node, through ScenarioEditor; false when cancelled.
  bool EditScenario(TOptimizationNode* node);
  void DeleteSelected();
  void CopySelected();
  void CutSelected();
  void Paste();
  void MoveSelected(bool up);
  void SaveScenarioOrder();
  void RunScenario(TOptimizationNode* node);
  void StopScenario();
  void PublishSelected();
  void UnpublishSelected();
  TOptimizationNode* FindTargetGroup(const TXMLNode& element);
  std::vector<TScenarioMenuItem> BaselineMenu() const;
  std::vector<TScenarioMenuItem> CompareMenu() const;
  void ChooseBaseline(const std::string& scenarioId);
  void ToggleCompared(const std::string& scenarioId);
  void WriteComparison(const TXMLNode& scenarioElement);
  TXMLNode BuildComparisonDocument();
  // The queue's notifications (main thread).
  void ScenarioStatusChanged(int jobId, const std::string& errorText, uint8_t status);
  void ScenarioProgress(int jobId, const TScenarioProgress& progress);
  // The progress fields of the shown page: element id → text.
  std::vector<std::pair<std::string, std::string>> ProgressTexts() const;

  // ---- Constraints ----
  // The editor of a constraint type: the rule's XML, the event document and the scenario node in,
  // true with the edited rule's XML on OK. Set by the window.
  std::function<bool(int type, const std::string& constraintXml, const TXMLNode& event, const TXMLNode& scenario,
                     std::string& result)>
      ConstraintEditor;
  // A new rule of the type for the selection's scenario, through ConstraintEditor.
  bool NewConstraint(int type);
  // The rule (new: not yet in the scenario) edited and saved with its scenario, which must be run
  // again; false when cancelled. A type without an editor raises.
  bool EditConstraintElement(const TXMLNode& element, bool isNew);
  // The rule a page names (WebActionData: its constraintid) under the selection's scenario; the
  // information that the action is not available when there is none.
  bool EditConstraintWeb();
  // The rule of the selected constraint node, when its type has an editor in this version.
  bool CanEditSelectedConstraint() const;

  // ---- Attributes and adjustments ----
  // The attribute and adjustment dialogs: the element's XML (empty for a new one), the event
  // document and the scenario node in, true with the edited element's XML on OK. Set by the window.
  std::function<bool(const std::string& xml, const TXMLNode& event, const TXMLNode& scenario, std::string& result)>
      AttributeEditor, AdjustmentEditor;
  // Edits the element (none: a new one) under the selection's scenario and saves the scenario,
  // which must be run again; false when cancelled.
  bool EditAttributeElement(const TXMLNode& element);
  bool EditAdjustmentElement(const TXMLNode& element);
  // The attribute or adjustment a page names (WebActionData: its id).
  bool EditAttributeWeb();
  bool EditAdjustmentWeb();
  using TScenarioChildEditor =
      std::function<bool(const std::string& xml, const TXMLNode& event, const TXMLNode& scenario, std::string& result)>;

  // ---- Model commands ----
  // The model's op:solveroptions as XML text (empty when it has none).
  std::string SolverOptionsXml() const;
  // Sends the dialog's options as an update; the answer takes the place of the model's options.
  void SaveSolverOptions(const std::string& optionsXml);
  // The setup wizard's update document sent; the model is loaded again from the answer.
  void SaveSetup(const std::string& updateXml);
  // The model's op:customfields as XML text (an empty list when it has none).
  std::string CustomFieldsXml();
  // The custom-field list's update sent inside a copy of the model's root; the model is loaded
  // again from the answer.
  void SaveCustomFields(const std::string& customFieldsXml);
  // Rebuilds the optimisation data from the project (every scenario goes), after the checks and
  // the warning; false when refused or cancelled.
  bool ResetDataAndScenarios();
  // The pivot document of the selected node's solved scenario, with its title.
  std::string PivotGridText(std::string& title);
  // Asks for the workbook of the solution summary; false when cancelled. A file that another
  // program holds open is refused.
  bool ChooseExportFile(std::string& fileName);
  // Writes the selected scenario's solution summary into the workbook and opens it.
  void ExportDataToFile(const std::string& fileName);
  // Writes the solution summary of the scenario element to the workbook file.
  void WriteSolutionWorkbook(const TXMLNode& scenarioElement, const std::string& fileName);
  // Custom report 0 (the model), 1 (the selected scenario) or 2 (the compared scenarios): run
  // with a template the user picks, or its database exported.
  void CustomReport(int report, bool run);
  // The table data of a custom report (empty: nothing to report) and its context.
  std::string CustomReportData(int report, int& context);
  // The report library the custom reports load (empty: the program's own).
  std::string ReportLibraryFileName;
  // The status bar's text (the developer's timings).
  std::function<void(const std::string& text)> OnStatusText;

  // ---- State ----
  TXMLNode EventXml;
  TXMLNode ScenarioListXml;
  int InternalEventId = 0;
  std::string MyAttendeeId;
  bool IsAttendee = false;
  int BaselineScenarioId = -1;
  std::vector<std::string> ComparedScenarioIds;
  int RunningJobId = -1;
  std::string ClipboardXml;
  bool ScenarioOrderChanged = false;
  bool CustomReportsVisible = false;
  // Where the pages' graphs are drawn (the window's graph-image folder).
  std::string GraphImagesPath;
  TBidOptimizationScenarioQueue& Queue() { return *FQueue; }
  TQuarnelUserLock& UserLock() { return *FUserLock; }

  // The window's side: the tree's shape changed, another node was selected, the selected page
  // must be drawn again, the commands must be updated, the shown page's progress fields
  // changed, an error to show.
  std::function<void()> OnTreeChanged;
  std::function<void()> OnSelected;
  std::function<void()> OnShowView;
  std::function<void()> OnUpdateActions;
  std::function<void()> OnShowProgress;
  std::function<void(const std::string& text)> OnError;

private:
  bool EditScenarioChild(const TXMLNode& element, const char* listName, const TScenarioChildEditor& editor);
  TXMLNode FindWebElement(const std::string& path, const char* idName, const char* prompt);
  std::string Text(const char* literal) const;
  void Attach(TOptimizationNode* node, const TXMLNode& element);
  void DeleteChildren(TOptimizationNode* node);
  void RemoveNode(TOptimizationNode* node);
  void ForgetNode(TOptimizationNode* node);
  void AddChildren(TOptimizationNode* node, bool rebuild);
  void AddSelected(TOptimizationNode* node, int kind, const TXMLNode& from, const std::string& xpath, bool rebuild);
  void FindMyAttendee();
  void WriteAttendeeColors();
  void SyncFreightReportNodes();
  bool IsOwn(TOptimizationNode* scenario) const;
  bool ScenarioEditable() const;
  bool SelectedIsOrBelow(TOptimizationNode* node) const;
  void DeleteScenario(TOptimizationNode* node);
  void MoveNodeTo(TOptimizationNode* node, TOptimizationNode* parent);
  void SyncElementPosition(TOptimizationNode* node);
  TXMLNode LoadedScenario(const TXMLNode& listed);
  void TreeChanged();
  void ShowView();
  void UpdateActions();
  TOptimizationNode* FindJobNode(int jobId) const;
  std::string OutcomeError(const TXMLNode& scenario) const;

  TBidOptimizationAnalysisServices FServices;
  std::unique_ptr<TBidOptimizationScenarioQueue> FQueue;
  std::unique_ptr<TQuarnelUserLock> FUserLock;
  std::unique_ptr<TOptimizationNode> FRoot;
  TOptimizationNode* FSelected = nullptr;
  bool FOpen = false;
  bool FMsxml4On = false;
  bool FSavedMsxml4 = false;
  std::string FSavedNamespaces;
};
