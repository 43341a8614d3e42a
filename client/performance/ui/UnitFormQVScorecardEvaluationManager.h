#pragma once
// "Manage Evaluations": the evaluators of one session with their submission states and times;
// the administrator sets a submission state (sent at once) or opens an evaluation to edit or view.

#include <memory>
#include <vector>

#include "client/performance/UnitScorecardEvaluationManagement.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QAction;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TQVPermissionRoles;

inline constexpr int EvaluationManagerHelpContext = 4706;

class TFormQVScorecardEvaluationManager : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormQVScorecardEvaluationManager(QWidget* owner = nullptr, TQVPermissionRoles* roles = nullptr);
  ~TFormQVScorecardEvaluationManager() override;

  // Works on the caller's objects; true when something changed.
  bool Execute(TQVScorecardSession& session, TQVScorecard& scorecard, TQVSchemaFieldDefinitions* definitions);
  void Load(TQVScorecardSession& session, TQVScorecard& scorecard, TQVSchemaFieldDefinitions* definitions);
  TScorecardEvaluationManagerModel& Model() { return *FModel; }

  void UpdateActions();
  void SetStatus(bool submitted);
  void EditEvaluation(bool editable);
  void SortBy(int column, bool ascending);
  TQVScorecardAttendee* SelectedAttendee() const;
  std::vector<TQVScorecardAttendee*> RowAttendees() const;
  void SelectRow(int row);

  QToolBar* Toolbar;
  QTreeWidget* ListView;
  QAction* ActionStatus;
  QAction* ActionStatusNotSubmitted;
  QAction* ActionStatusSubmitted;
  QAction* ActionEdit;
  QAction* ActionView;
  QAction* ActionHelp;
  QAction* ActionClose;

private:
  void FillList();
  void RefreshRow(QTreeWidgetItem* item);
  void Run(const std::function<void()>& command);

  std::unique_ptr<TScorecardEvaluationManagerModel> FModel;
  TQVScorecardSession* FSession = nullptr;
  TQVScorecard* FScorecard = nullptr;
  TQVSchemaFieldDefinitions* FDefinitions = nullptr;
  TQVPermissionRoles* FRoles;
  int FSortColumn = 0;
  bool FAscending = true;
};
