#pragma once
// "Scorecard Evaluator": signs the user in to the service's evaluation page through a post page
// held in memory (the password never reaches the disk), shows the page and drives it: the tree of
// sections and metrics and the check list of subjects call the page's script, Save and Submit
// call its save and submit functions. The session is read again after a save for the statuses.

#include <memory>
#include <string>
#include <vector>

#include "client/performance/UnitScorecardEvaluationEditing.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class IWebBrowser;
class QAction;
class QDockWidget;
class QSpinBox;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TQVPermissionRoles;

inline constexpr int EvaluationEditorHelpContext = 4708;

class TFormQVScorecardEvaluationEditor : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormQVScorecardEvaluationEditor(QWidget* owner = nullptr, TQVPermissionRoles* roles = nullptr);
  ~TFormQVScorecardEvaluationEditor() override;

  // Whether the attendee may still change the evaluation; the reason shown when asked.
  static bool CanEdit(TQVScorecard& scorecard, TQVScorecardSession& session, bool showMessage,
                      TQVScorecardAttendee& attendee);
  // Shown maximised and modally; true when Save or Submit was used.
  bool Execute(TQVScorecard& scorecard, TQVScorecardSession& session, bool editable,
               TQVSchemaFieldDefinitions* definitions, TQVScorecardAttendee& attendee);
  // What Execute does before the window shows.
  void Load(TQVScorecard& scorecard, TQVScorecardSession& session, bool editable,
            TQVSchemaFieldDefinitions* definitions, TQVScorecardAttendee& attendee);

  // Tests put a headless browser in place; the program shows the WebEngine one.
  static void SetBrowserFactory(TFrameBrowserFactory factory);

  bool PageLoaded() const { return FPageLoaded; }
  bool Result() const { return FResult; }
  bool IsSelfAssessor() const { return FSelfAssessor; }
  const std::string& EvaluationURL() const { return FEvaluationURL; }
  TQVScorecardSession& Session() { return *FSession; }
  std::vector<TQVScorecardSubject*> Subjects() const;
  std::vector<std::string> CheckedSubjectIDs() const;
  const std::vector<TEvaluationTreeNode>& TreeNodes() const { return FTreeNodes; }
  void SetZoom(int level);
  int Zoom() const { return FZoom; }
  void UpdateActions();
  void CheckAll(bool checked);
  void CheckByStatus(int status);
  void SelectTreeNode(int index);

  IWebBrowser* WebBrowser = nullptr;
  QToolBar* Toolbar;
  QTreeWidget* ListViewSubjects;
  QTreeWidget* TreeView;
  QDockWidget* PanelTree;
  QSpinBox* EditZoomLevel;
  QAction* ActionCheckSubjects;
  QAction* ActionCheckAllSubjects;
  QAction* ActionUncheckAllSubjects;
  QAction* ActionCheckCompleteSubjects;
  QAction* ActionCheckIncompleteSubjects;
  QAction* ActionCheckNotStartedSubjects;
  QAction* ActionGoToPreviousMetric;
  QAction* ActionGoToNextMetric;
  QAction* ActionSaveEvaluations;
  QAction* ActionSubmitEvaluations;
  QAction* ActionCopy;
  QAction* ActionPrintPreview;
  QAction* ActionPrint;
  QAction* ActionZoom;
  QAction* ActionZoomIn;
  QAction* ActionZoomOut;
  QAction* ActionExport;
  QAction* ActionExportPageToWord;
  QAction* ActionExportPageToExcel;
  QAction* ActionHelp;
  QAction* ActionClose;

protected:
  void FormClose(TCloseAction& action) override;

private:
  void LoadSubjects();
  void LoadTree();
  void LoadEvaluationPage();
  void DownloadComplete();
  void TreeChange();
  void CheckStateChanged();
  void GoToMetric(int direction);
  int SelectedNodeIndex() const;
  int NeighbourMetric(int direction) const;
  void Run(const std::function<void()>& command);
  void Call(const std::string& script);

  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  std::unique_ptr<TQVScorecard> FScorecard;
  std::unique_ptr<TQVScorecardSession> FSession;
  std::unique_ptr<TQVScorecardAttendee> FAttendee;
  std::unique_ptr<TQVScorecardURLs> FURLs;
  TQVSchemaFieldDefinitions* FDefinitions = nullptr;
  TQVPermissionRoles* FRoles;
  std::vector<TEvaluationTreeNode> FTreeNodes;
  std::string FEvaluationURL;
  bool FEditable = false;
  bool FPageLoaded = false;
  bool FSavePending = false;
  bool FResult = false;
  bool FSelfAssessor = false;
  bool FLoadingSubjects = false;
  bool FSignedOut = false;
  int FZoom = 100;
};
