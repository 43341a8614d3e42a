#pragma once
// "Survey Response Management": a survey administrator follows one survey's respondents and
// evaluators over TQuestionnaireResponseManagementModel: the attendees with their check boxes and
// states, the survey's questions with theirs, the report tabs, and the commands that edit a
// response or an evaluation, change their states and lock or unlock the responses.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/questionnaires/UnitQuestionnaireResponseManagement.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class IWebBrowser;
class TGraphXMLReader;
class QAction;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TQuarnelServer;

class TFormQuestionnaireResponseManagement : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormQuestionnaireResponseManagement(QWidget* owner = nullptr, TQuarnelServer* server = nullptr);
  ~TFormQuestionnaireResponseManagement() override;

  // Shown modally; true when the window closed with the OK result, which none of its own
  // controls sets.
  bool Execute(int questionnaireId);
  // What Execute does before the window shows.
  void Load(int questionnaireId);

  TQuestionnaireResponseManagementModel& Model() { return *FModel; }
  std::vector<int> SelectedRows() const;
  void SelectRows(const std::vector<int>& rows);
  void UpdateActions();
  // The row's or node's check box clicked.
  void ToggleRow(int row);
  void ToggleNode(int node);
  void RenderReport();
  int RenderCount() const { return FRenderCount; }
  const std::vector<TResponseReport>& Reports() const { return FReports; }
  // The data exports; without a file name the save dialog asks.
  void ExportData(bool withAttachments, const std::string& fileName = {});
  // Custom reports: a template run on the survey, the survey's report database saved.
  void RunCustomReport();
  void ExportCustomReportDatabase();

  QTreeWidget* ListView;
  QTreeWidget* TreeView;
  QTabWidget* PageControl;
  QSpinBox* EditSignificantDigits;
  QSpinBox* EditTotalScore;
  QSpinBox* EditZoomAmount;
  QToolButton* ButtonLock;
  QToolButton* ButtonPause;
  std::vector<IWebBrowser*> Browsers;
  QAction* ActionCheckAllQuestions;
  QAction* ActionCheckAllAttachmentQuestions;
  QAction* ActionUncheckAllQuestions;
  QAction* ActionCheckAllAttendees;
  QAction* ActionUncheckAllAttendees;
  QAction* ActionPause;
  QAction* ActionResume;
  QAction* ActionEditResponse;
  QAction* ActionNotSubmitted;
  QAction* ActionSubmitted;
  QAction* ActionLockResponses;
  QAction* ActionUnlockResponses;
  QAction* ActionCopy;
  QAction* ActionExportDataToExcel;
  QAction* ActionExportDataWithAttachmentsToExcel;
  QAction* ActionExportToWord;
  QAction* ActionExportToExcel;
  QAction* ActionSendEmail;
  QAction* ActionRunReport;
  QAction* ActionExportCustomReportDatabase;
  QToolButton* ButtonCustomReports;
  QAction* ActionZoomIn;
  QAction* ActionZoomOut;
  QAction* ActionPrintPreview;
  QAction* ActionPrint;
  QAction* ActionHelp;
  QAction* ActionClose;

private:
  std::string Tr(const char* literal) const;
  TQuarnelServer& Server() const;
  void FillList();
  void FillTree();
  void Run(const std::function<void()>& command);
  void EditResponse();
  void ChangeStatus(int state);
  void Lock(bool locked);
  void Pause(bool paused);
  void SetZoom(int zoom);
  // Wait form, list, tree and toolbars off for the length of a report or an export.
  template <class F>
  void Busy(const char* caption, const char* text, F&& work);
  TReportParameters Parameters(bool exporting) const;

  TQuarnelServer* FServer;
  std::unique_ptr<TQuestionnaireResponseManagementModel> FModel;
  std::vector<std::unique_ptr<IWebBrowser>> FOwnedBrowsers;
  std::vector<TResponseReport> FReports;
  std::unique_ptr<TGraphXMLReader> FGraphs;
  bool FFilling = false;
  bool FPaused = false;
  int FRenderCount = 0;
  int FZoom = 100;
};

// Puts the window in place as the main window's and the survey management window's response
// management.
void InstallQuestionnaireResponseManagement();
