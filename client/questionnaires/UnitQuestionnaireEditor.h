#pragma once
// The survey editor without widgets: one survey of a project or one survey template held in
// memory while the window is open, with its tree and properties panel; opening (the attendee
// document, the edit lock, the check that surveys are enabled), saving as a survey, as the
// template it came from and as a new template, the publish states, the hand-offs to the custom
// types and several-questions windows, the rendered pages and closing. Errors of the service and
// of validation are raised; the window that started the command shows them, and the document
// and the modified flags stay as they were.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "client/questionnaires/UnitQuestionnairePanel.h"
#include "client/questionnaires/UnitQuestionnaireSurveyTree.h"

class TQuarnelServer;
class TQuarnelUserLock;

inline constexpr const char* SCaptionSurveyEditor = "_CCaptionSurveyEditor|Survey Editor - %s";
inline constexpr const char* SPromptSurveysDisabled =
    "_CPrompt|Surveys are not enabled for this domain.  Any changes you make cannot be saved.  To enable surveys, "
    "please contact your account representative.";
inline constexpr const char* SWarningNoQuestionsChecked =
    "_CWarningNoQuestionsChecked|WARNING: At least one question must be checked before saving a questionnaire";
inline constexpr const char* SWarningPublished =
    "_CWarning|WARNING: This survey has already been published.  Any changes to questions or the addition of new "
    "questions may invalidate responses.  Are you sure you want to save the survey?";
inline constexpr const char* SErrorReadOnlyTemplate =
    "_CErrorReadOnly|This template is read-only and cannot be overwritten.  Please save the template under a new name.";
inline constexpr const char* SPromptOverwriteSurveyTemplate =
    "_CPromptSaveTemplate|Are you sure you want to overwrite the existing template with this one?";
inline constexpr const char* SPromptSaveSurveyBeforePublish =
    "_CSavePrompt|You must save your changes before publishing.  Would you like to save your changes and publish the "
    "survey?";
inline constexpr const char* SPromptPublished = "_CPublishedPrompt|The survey has been %s.";
inline constexpr const char* SPublishTypeNames[3] = {"_CPublishTypes|unpublished", "_CPublishTypes|submitted for approval",
                                                     "_CPublishTypes|published"};
inline constexpr const char* SPromptCloseTemplate = "_CPromptTemplate|Would you like to save your changes to the template?";
inline constexpr const char* SPromptCloseSurvey = "_CPromptSurvey|Would you like to save your changes to the survey?";
inline constexpr const char* SErrorCannotAttachToTemplate =
    "_CErrorCannotAttachFileToTemplate|You cannot attach a file directly to a template.  Attachments can only be "
    "added to a survey and then saved as a template.  If you want to attach a file to a template, you must do it "
    "within the context of editing a survey.";
inline constexpr const char* SPromptSaveBeforeAttaching =
    "_CPromptSaveBeforeAttaching|You must first save the questionnaire before attaching a file.  Would you like to "
    "save the questionnaire?";
inline constexpr const char* SPromptMustSaveBeforeWeighting =
    "_CPromptMustSave|You must save the questionnaire before continuing.  Would you like to save now?";
inline constexpr const char* SErrorAttachmentListReply =
    "_CErrorAttachmentListReply|The service did not answer with the project's attachments; the upload may not have "
    "completed.";
inline constexpr const char* SWarningSaveBeforeExcelExport =
    "_CCaptionEventQuestionnaireID|Must first save the survey before exporting it.  Please, try again.";
inline constexpr const char* SWarningBlankSectionNameForExcel =
    "_CErrorSectionNameTooLong|Due to Excel formatting rules, if you plan on exporting the questionnaire to Excel, "
    "section names should not be blank.";
inline constexpr const char* SErrorInvalidSurveyExcelFile =
    "_CErrorInvalidExcelExportFile|Must specify a valid Excel file path and name.  Please, try again.";
inline constexpr const char* SCaptionSurveyExcelFileName = "_CCaptionExcelExportFileName|Name of Excel file to Export";

// The tabs of the editor's page control.
enum class TEditorTab { Design, Preview, Report, EvaluatorWeighting };

// One entry of the attachment group of "Add Hyperlink".
struct TSurveyAttachmentItem {
  std::string AttachmentId;
  std::string Name;
};

class TQuestionnaireEditorModel {
public:
  explicit TQuestionnaireEditorModel(TQuarnelServer& server);
  ~TQuestionnaireEditorModel();

  // Loads, takes the edit lock and checks that surveys are enabled; false when the user cancelled
  // at the lock (nothing is to be shown then).
  bool Open(bool isTemplate, const std::string& questionnaireXml, bool isNew, const std::string* eventXml,
            const std::string* attendeesXml);
  // Replaces the questionnaire (the custom types and several-questions windows) and rebuilds.
  void ReplaceQuestionnaire(const std::string& questionnaireXml);
  std::string Caption() const;

  // ---- Selection and the panel ----
  TSurveyTree& Tree() { return FTree; }
  TQuestionPanel& Panel() { return FPanel; }
  const TQuestionPanel& Panel() const { return FPanel; }
  TSurveyNode* Selected() const { return FSelected; }
  // Writes the panel into the selected element first (refused while it does not validate, unless
  // the deletion guard is set); the panel then shows the node.
  bool Select(TSurveyNode* node);
  // The panel into the selected element and its node refreshed; false after showing the error.
  bool SaveSelectedNode();
  // Called before the panel is written, so that the window hands over what it shows (the
  // question text editor's HTML).
  std::function<void()> OnCollectPanel;
  // Called when the tree's structure changed (the window rebuilds its control).
  std::function<void()> OnTreeChanged;
  // Called when the panel was loaded again.
  std::function<void()> OnPanelChanged;

  // ---- Tree commands ----
  bool NewSection(bool insert);
  bool NewQuestion(bool subQuestion, bool insert);
  // A node just made (its element cannot be stored yet): selected without storing the panel;
  // the flags set and the window's tree rebuilt.
  void SelectCreated(TSurveyNode* node);
  // ask: the confirmation first.
  void Delete(bool ask);
  void MoveUp();
  void MoveDown();
  void MoveRight();
  void MoveLeft();
  bool Drop(TSurveyNode* target);
  void ToggleCheck(TSurveyNode* node);
  // The end of an in-place caption edit of a section; a clash raises.
  void RenameSection(TSurveyNode* node, const std::string& text);
  void Renumber(bool savePanel);
  // The section imported questions go to: the selected one, or the one holding the selected
  // item; null otherwise. The panel is written first.
  TSurveyNode* ImportTargetSection();
  // Adds the eq:importedquestions document: its sections after the last one, its bare questions
  // into the target section, each with a new question id; then renumbers.
  void AddImportedQuestions(const std::string& importedXml, TSurveyNode* target);

  // ---- Saving and publishing ----
  bool SaveSurvey();
  // The survey as its project lists it: the wrapper's attributes with the attendees' records
  // (without their answers).
  std::string GetXMLWithAttendees() const;
  // The "Save Survey" command: asks first when a published survey's questions changed.
  bool SaveSurveyCommand();
  // head: the template's head, or nothing for the template the survey came from.
  bool SaveTemplate(const TXMLNode& head = {});
  // The "Save Template" command: the overwrite question, then SaveTemplate.
  bool SaveTemplateCommand();
  bool SaveTemplateAs();
  bool Publish(int publishType, bool interactive);
  // "Export Survey to Excel...": false, after its warning, when the survey was never saved or an
  // exported section has no name (the workbook names its sheets after them).
  bool CanExportSurveyToExcel() const;
  // Raises the export revision, saves the survey and writes the workbook; a name that is no
  // workbook's raises and leaves the revision as it was.
  void ExportSurveyToExcel(const std::string& fileName);
  // The custom types and several-questions windows through the editor's seams.
  void EditOptionSets();
  void EditMultipleQuestions();
  // "Survey Properties..." (wizard mode 0) and "Attendees..." (mode 2): the wizard's wrapper and
  // attendee document replace the editor's; false when it was cancelled.
  bool EditProperties(int mode);
  // "Evaluator Weighting...": a survey whose properties changed is saved first (after asking);
  // the dialog's per-evaluator weights replace the sections'. False when nothing was taken.
  bool EditEvaluatorWeighting();
  // Closing: false keeps the window open.
  bool CloseQuery();

  // ---- Pages ----
  // The selected element rendered for a browser tab; empty on "Design".
  std::string RenderTab(TEditorTab tab) const;
  // The design details of the selected element for a workbook, and (surveys only) the evaluator
  // weightings as exported; empty without a selection.
  std::string RenderDesignDetails() const;
  std::string RenderDesignWeightings() const;
  static std::string PageBaseFolder();

  // ---- Links ----
  std::vector<TSurveyAttachmentItem> AttachmentItems() const;
  // The link address of the project's attachment; empty when it has none.
  std::string AttachmentLink(const std::string& attachmentId, std::string* name = nullptr,
                             std::string* fileName = nullptr) const;
  // Attach File's checks before the upload: raises in a template, asks to save a new survey;
  // false when the user declined or the save failed.
  bool PrepareAttachment();
  // Takes the project's new attachment list after an upload (the reply's root) and returns the
  // attachment added with that file name.
  TXMLNode TakeAttachmentList(const TXMLNode& reply, const std::string& fileName);
  // Sends one attachment of the attachment dialogs to the project (the file uploaded when it is a
  // new local one) with the survey's private rule; the project's list of the answer replaces the
  // event's. The attachment added, or null.
  TXMLNode UploadSurveyAttachment(const TXMLNode& attachment);

  // ---- State ----
  // The next question id of this window's counter.
  int NextQuestionId() { return FQuestionIds.Next(FQuestionnaire); }
  void SetModified(bool questions = true);
  bool TemplateMode() const { return FTemplateMode; }
  bool ReadOnly() const { return FReadOnly; }
  bool NoProject() const { return FNoProject; }
  bool SurveysEnabled() const { return FSurveysEnabled; }
  int PublishType() const { return FPublishType; }
  int SignificantDigits() const { return FSignificantDigits; }
  // The panel's changes count before they are written back.
  bool Modified() const { return FModified || FPanel.Modified; }
  bool QuestionsModified() const { return FQuestionsModified || FPanel.QuestionsModified; }
  bool PropertiesModified() const { return FPropertiesModified; }
  bool AnyModified() const { return Modified() || QuestionsModified() || FPropertiesModified; }
  bool Saved() const { return FSaved; }
  bool DeletionGuard() const { return FDeletionGuard; }
  const TXMLNode& Wrapper() const { return FWrapper; }
  const TXMLNode& Questionnaire() const { return FQuestionnaire; }
  const TXMLNode& Attendees() const { return FAttendees; }
  const TXMLNode& Event() const { return FEvent; }
  TQuarnelUserLock* Lock() const { return FLock.get(); }
  double SubdomainVersion() const { return FSubdomainVersion; }

  // What the commands' enabled states follow.
  bool CanSave() const { return FSurveysEnabled; }
  bool CanSaveSurvey() const { return !FTemplateMode && !FReadOnly && AnyModified(); }
  bool CanSaveTemplate() const { return !FTemplateMode || AnyModified(); }
  bool CanPublish() const { return FSurveysEnabled && !FTemplateMode; }

private:
  void LoadDocument(const std::string& questionnaireXml);
  void BuildTree();
  void TakeReplyAsWrapper(const TXMLNode& reply);
  bool MovePrepare();
  void AfterMove(bool questions);

  TQuarnelServer& FServer;
  TXMLNode FWrapper;
  TXMLNode FQuestionnaire;
  TXMLNode FAttendees;
  TXMLNode FEvent;
  std::unique_ptr<TQuarnelUserLock> FLock;
  TSurveyTree FTree;
  TQuestionPanel FPanel;
  TSurveyNode* FSelected = nullptr;
  TQuestionIdAllocator FQuestionIds;
  bool FTemplateMode = false;
  bool FIsNew = false;
  bool FReadOnly = false;
  bool FNoProject = true;
  bool FSurveysEnabled = true;
  int FPublishType = 0;
  int FSignificantDigits = DefaultSurveySignificantDigits;
  bool FModified = false;
  bool FQuestionsModified = false;
  bool FPropertiesModified = false;
  bool FSaved = false;
  bool FDeletionGuard = false;
  double FSubdomainVersion = 0;
};
