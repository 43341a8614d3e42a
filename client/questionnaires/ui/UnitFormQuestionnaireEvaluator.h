#pragma once
// "Survey Evaluator": an evaluator scores and comments the respondents' answers over
// TQuestionnaireEvaluatorModel: the respondents with their check boxes across the top, the
// survey's tree on the left, one tab per view of the style-sheet definitions on the right. Pages
// ask for the window's commands through their "ActionForm" forms.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/questionnaires/UnitQuestionnaireEvaluator.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class IWebBrowser;
class QAction;
class QLabel;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TQuarnelServer;

class TFormQuestionnaireEvaluator : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormQuestionnaireEvaluator(QWidget* owner = nullptr, TQuarnelServer* server = nullptr);
  ~TFormQuestionnaireEvaluator() override;

  // The evaluation of the evaluator (a project attendee id); shown modally. True when it was
  // saved at least once; RecordText then holds the evaluator's record as last saved.
  bool Execute(const std::string& surveyXml, const std::string& evaluatorId, bool showAllPages, bool administrator);
  // What Execute does before the window shows; the load notices are shown.
  void Load(const std::string& surveyXml, const std::string& evaluatorId, bool showAllPages, bool administrator);
  std::string RecordText() const { return FModel ? FModel->RecordText() : std::string(); }

  TQuestionnaireEvaluatorModel& Model() { return *FModel; }
  // The scores and comments of the active page into the evaluation; false (after telling the
  // user and focusing the field) when a value is rejected.
  bool CollectPageInput();
  bool SaveEvaluation();
  void SubmitEvaluation(bool confirm);
  bool CanSave() const;
  // Runs a command of the window by name; false when there is none of that name or it is disabled.
  bool RunAction(const std::string& name);
  void UpdateActions();
  // The active view rendered again (nothing while the update counter is above zero).
  void RenderActiveView();
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();

  QTreeWidgetItem* TreeItemOf(int node) const;
  int CurrentNode() const { return FCurrent; }
  int ActiveView() const;
  IWebBrowser* ActiveBrowser() const;
  // Toggles the check box of the respondent row (the list's row index).
  void ToggleRespondent(int row);
  void SetZoom(int zoom);
  int Zoom() const { return FZoom; }

  QTreeWidget* ListView;
  QTreeWidget* TreeView;
  QTabWidget* PageControl;
  QSpinBox* EditZoomLevel;
  std::vector<IWebBrowser*> Browsers;
  QAction* ActionCheckAllAttendees;
  QAction* ActionUncheckAllAttendees;
  QAction* ActionPreviousQuestion;
  QAction* ActionNextQuestion;
  QAction* ActionHideAutoScoreQuestions;
  QAction* ActionSave;
  QAction* ActionPublish;
  QAction* ActionCopy;
  QAction* ActionZoomIn;
  QAction* ActionZoomOut;
  QAction* ActionPrintPreview;
  QAction* ActionPrint;
  QAction* ActionExportToWord;
  QAction* ActionExportToExcel;
  QAction* ActionExportAttachmentsToExcel;
  QAction* ActionModified;
  QAction* ActionHelp;
  QAction* ActionClose;

  void FormCloseQuery(bool& canClose) override;

private:
  std::string Tr(const char* literal) const;
  TQuarnelServer& Server() const;
  void CreateViews();
  void RebuildTree(int select);
  void FillList();
  void ApplyPageMode();
  void SelectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
  void TabChanged(int index);
  void Run(const std::function<void()>& command);
  void FocusField(const std::string& name);
  void ExportAttachments();
  void PageRequest(const std::string& postData, bool& cancel);

  TQuarnelServer* FServer;
  std::unique_ptr<TQuestionnaireEvaluatorModel> FModel;
  std::vector<std::unique_ptr<IWebBrowser>> FOwnedBrowsers;
  std::vector<QWidget*> FSheets;
  int FCurrent = -1;
  int FActiveView = -1;
  int FUpdateCount = 0;
  int FZoom = 100;
  bool FSelecting = false;
  // Set by a tree change: the next loaded page gets its first field focused.
  bool FFocusFirstField = false;
};

// LoadSurveyResponseData under an hourglass, with a wait window naming each step; the texts are
// translated in translationNamespace.
TSurveyResponseData LoadSurveyResponseDataWaiting(TQuarnelServer& server, const std::string& surveyXml,
                                                  const std::string& translationNamespace);

// Puts the window in place as the main window's and the survey windows' evaluator.
// A survey archive: the service's answer to the request downloaded into the file; then the user
// is told how to unpack it and asked whether to open it (texts under the namespace).
void DownloadSurveyArchive(TQuarnelServer& server, const std::string& request, const std::string& fileName);
void OfferSurveyArchive(const std::string& fileName, const char* textNamespace);

void InstallQuestionnaireEvaluator();
