#pragma once
// "Survey Management": the surveys of one project over TQuestionnaireManagementModel, with the
// commands to create, edit and delete surveys; response management and the evaluator are not
// part of this version and say so.

#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "client/questionnaires/UnitQuestionnaireManagement.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QAction;
class QMenu;
class QToolBar;
class TListView;
class TQuarnelServer;


class TFormQuestionnaireManagement : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormQuestionnaireManagement(QWidget* owner = nullptr, TQuarnelServer* server = nullptr);
  ~TFormQuestionnaireManagement() override;

  // Loads both documents, fills the list and shows the window modally; whether anything changed.
  bool Execute(const std::string& questionnairesXml, const std::string& projectXml);
  // What Execute does before the window shows.
  void Load(const std::string& questionnairesXml, const std::string& projectXml);

  TQuestionnaireManagementModel& Model() { return *FModel; }
  // The rows again, the same surveys selected.
  void FillList();
  void FillListSelecting(const std::vector<TXMLNode>& selected);
  void UpdateActions();
  // The survey editor on the row (or a new survey for -1).
  void EditSurvey(int row);
  void ActionDeleteSurveyExecute();

  TListView* ListView;
  QToolBar* ToolBar;
  QMenu* PopupMenu;
  QAction* ActionCreateNewSurvey;
  QAction* ActionSurveyProperties;
  QAction* ActionEvaluate;
  QAction* ActionSurveyResponses;
  QAction* ActionDeleteSurvey;
  QAction* ActionFinish;
  QAction* ActionHelp;

private:
  void Run(const std::function<void()>& command);
  std::string Tr(const char* literal) const;

  std::unique_ptr<TQuestionnaireManagementModel> FModel;
  bool FDestroying = false;
};

// Fills the main window's "&Surveys..." seam with this window.
void InstallQuestionnaireManagement();
